// A plug-in with an MFC dialog that carries the host's tool bars as the specification dialogs do:
// the help bar (tool-bar resource 30033, the one button "Contents") over the static 9306, and an
// editor bar (resource 3008, disabled pictures 3013) over the static 3003, edited after creation
// (the auto-sort button takes the second picture, "Move down" starts disabled, auto-sort checked).
// Tips are the string-table texts of the buttons' commands; the status line shows the picture
// counts of the bars and of the host's shared 16 x 16 lists.
//
// "ToolBarFixtureDialog" (parent, out text): parent 0 the host's main window, 1 the desktop. OK
// answers 1 and writes the commands the user clicked, "-" for none; Cancel answers 2.
#include <CommonImageLists.h>
#include <CxToolBar.h>
#include <KyManagers.h>
#include <KyrGeometry.h>
#include <KyrHostUtils.h>
#include <afxwin.h>

#include <string>

namespace {

HINSTANCE gModule = nullptr;

constexpr UINT IDD_FIXTURE = 3200;
enum : UINT {
  IDC_HELP_PLACE = 9306,
  IDC_BAR_PLACE = 3003,
  IDC_STATUS = 1012,
  IDR_HELP_BAR = 30033,
  IDR_EDITOR_BAR = 3008,
  IDB_EDITOR_DISABLED = 3013,
  ID_CONTENTS = 57670,
  ID_ADD = 32775,
  ID_PASTE = 32783,
  ID_MOVE_DOWN = 32777,
  ID_MOVE_UP = 32778,
  ID_AUTOSORT = 27760,
  ID_AUTOSORT_PICTURE = 27761,
};
constexpr COLORREF kMask = RGB(192, 192, 192);

const KyWinDialogItem kItems[] = {
    {u"STATIC", u"", IDC_BAR_PLACE, WS_VISIBLE, 0, 0, 0, 200, 10, nullptr},
    {u"STATIC", u"", IDC_STATUS, WS_VISIBLE | SS_LEFT, 0, 4, 40, 190, 10, nullptr},
    {u"STATIC", u"", IDC_HELP_PLACE, WS_VISIBLE, 0, 4, 72, 10, 8, nullptr},
    {u"BUTTON", u"OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 90, 72, 50, 14, nullptr},
    {u"BUTTON", u"Cancel", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 0, 145, 72, 50, 14, nullptr},
};
const KyWinDialogTemplate kDialog = {DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT,
                                     0,
                                     0,
                                     0,
                                     200,
                                     90,
                                     u"Tool bars",
                                     u"MS Shell Dlg",
                                     8,
                                     kItems,
                                     static_cast<int>(std::size(kItems))};

const WORD kHelpButtons[] = {ID_CONTENTS};
const WORD kEditorButtons[] = {ID_ADD, ID_PASTE, 0, ID_MOVE_DOWN, ID_MOVE_UP, 0, ID_AUTOSORT, ID_AUTOSORT_PICTURE};

std::u16string Number(long long n) {
  const std::string text = std::to_string(n);
  return std::u16string(text.begin(), text.end());
}

class CToolBarFixtureDlg : public CDialog {
public:
  CToolBarFixtureDlg(CWnd* parent, std::u16string& clicked) : CDialog(IDD_FIXTURE, parent), m_clicked(clicked) {}

  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    std::u16string status;
    if (m_help.Create(this, IDC_HELP_PLACE, IDR_HELP_BAR) && m_help.LoadIDR(IDR_HELP_BAR, kMask))
      m_help.Reposition();
    else
      status += u"no help bar; ";
    if (m_bar.Create(this, IDC_BAR_PLACE, IDR_EDITOR_BAR) &&
        m_bar.LoadIDR(IDR_EDITOR_BAR, kMask, IDB_EDITOR_DISABLED, kMask)) {
      // The auto-sort button shows the second picture.
      m_bar.DeleteButton(ID_AUTOSORT);
      UINT id = 0, style = 0;
      int image = 0;
      const int at = m_bar.CommandToIndex(ID_AUTOSORT_PICTURE);
      m_bar.GetButtonInfo(at, id, style, image);
      m_bar.SetButtonInfo(at, ID_AUTOSORT, style, image);
      m_bar.GetToolBarCtrl().EnableButton(ID_MOVE_DOWN, FALSE);
      m_bar.GetToolBarCtrl().CheckButton(ID_AUTOSORT, TRUE);
      m_bar.Reposition();
      status += u"pictures " + Number(m_bar.GetImages().GetImageCount()) + u"/" +
                Number(m_bar.GetDisabledImages().GetImageCount());
    } else {
      status += u"no editor bar";
    }
    status += u", shared " + Number(ImageList_GetImageCount(GetCommonImageList16x16())) + u"/" +
              Number(ImageList_GetImageCount(GetCommonImageListDisabled16x16()));
    SetDlgItemText(IDC_STATUS, status.c_str());
    return TRUE;
  }

protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    const UINT command = LOWORD(wParam);
    if (command == ID_CONTENTS) {
      if (gpKyContext)
        gpKyContext->showHelp(u"KYR_HELP_TOOLBAR_FIXTURE", m_hWnd);
      return TRUE;
    }
    if (command == ID_ADD || command == ID_PASTE || command == ID_MOVE_DOWN || command == ID_MOVE_UP ||
        command == ID_AUTOSORT) {
      m_clicked += (m_clicked.empty() ? u"" : u" ") + Number(command);
      SetDlgItemText(IDC_STATUS, (u"clicked " + m_clicked).c_str());
      return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
  }
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
    if (info->hdr.code == TTN_NEEDTEXTW) {
      // The tip of a button is the text of the string of its command, cut to the buffer.
      info->szText[0] = 0;
      ::LoadStringW(gModule, static_cast<UINT>(info->hdr.idFrom), info->szText,
                    static_cast<int>(std::size(info->szText)));
      info->lpszText = info->szText;
      *pResult = 0;
      return TRUE;
    }
    return CDialog::OnNotify(wParam, lParam, pResult);
  }

private:
  std::u16string& m_clicked;
  CxToolBar m_help;
  CxToolBar m_bar;
};

int ToolBarFixtureDialog(int argc, EntityParam* args, const kyrWorkID&, void*) {
  if (argc != 2)
    return 0;
  HINSTANCE saved = AfxGetResourceHandle();
  AfxSetResourceHandle(gModule);
  HWND parent = args[0].m_dValue == 1 ? ::GetDesktopWindow() : (gpKyContext ? gpKyContext->getMainWindow() : nullptr);
  std::u16string clicked;
  INT_PTR result = IDCANCEL;
  {
    CToolBarFixtureDlg dialog(CWnd::FromHandle(parent), clicked);
    result = dialog.DoModal();
  }
  AfxSetResourceHandle(saved);
  if (result != IDOK)
    return 2;
  args[1].SetText(clicked.empty() ? u"-" : clicked.c_str());
  return 1;
}

} // namespace

KYWIN_DIALOG_TABLE = {{1033, IDD_FIXTURE, &kDialog}, {0, 0, nullptr}};
KYWIN_TOOLBAR_TABLE = {
    {1033, IDR_HELP_BAR, 16, 15, kHelpButtons, 1},
    {1033, IDR_EDITOR_BAR, 16, 15, kEditorButtons, static_cast<WORD>(std::size(kEditorButtons))},
    {0, 0, 0, 0, nullptr, 0},
};
KYWIN_BITMAP_TABLE = {
    {1033, IDR_HELP_BAR, 1, 16, 15},
    {1033, IDR_EDITOR_BAR, 6, 16, 15},
    {1033, IDB_EDITOR_DISABLED, 6, 16, 15},
    {0, 0, 0, 0, 0},
};
KYWIN_STRING_TABLE = {
    {1033, ID_CONTENTS, u"Contents"},
    {1033, ID_ADD, u"Add record"},
    {1033, ID_PASTE, u"Paste record"},
    {1033, ID_MOVE_DOWN, u"Move down"},
    {1033, ID_MOVE_UP, u"Move up"},
    {1033, ID_AUTOSORT, u"Autosort by position number"},
    {0, 0, nullptr},
};

extern "C" __declspec(dllexport) BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH)
    gModule = instance;
  return TRUE;
}
extern "C" __declspec(dllexport) void KYRInit() {
  RegisterParserFunction(ToolBarFixtureDialog, u"ToolBarFixtureDialog");
}
extern "C" __declspec(dllexport) void KYRUnInit() {}
