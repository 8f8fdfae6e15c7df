// A plug-in that places Tabulon's exported grid control in a dialog of its own: the list control
// of the template is subclassed by CTableCtrl, whose columns carry the plug-in's exported editors
// (a text editor in a window, a windowless yes/no editor) and whose rows each hold a counting linked
// object. Buttons send the grid its record commands, as a tool bar would.
//
// "GridFixtureDialog" (out notes, out counts): OK answers 1, with the notifications the dialog
// heard and, after the grid is gone, the counts of linked objects made, released and alive;
// Cancel answers 2 with the counts only.
#include <KyrGeometry.h>
#include <KyrHostUtils.h>
#include <afxwin.h>

#include "Editor/IPBoolEdit.h"
#include "Editor/IPTextEdit.h"
#include "Editor/TableCtrl.h"

#include <string>

namespace {

HINSTANCE gModule = nullptr;

constexpr UINT IDD_GRID_FIXTURE = 3300;
enum : UINT {
  IDC_GRID = 1001,
  IDC_STATUS = 1002,
};

const KyWinDialogItem kItems[] = {
    {u"SysListView32", u"", IDC_GRID, WS_VISIBLE | WS_TABSTOP | LVS_REPORT, 0, 4, 4, 260, 120, nullptr},
    {u"STATIC", u"", IDC_STATUS, WS_VISIBLE | SS_LEFT, 0, 4, 128, 260, 10, nullptr},
    {u"BUTTON", u"Add", 32775, WS_VISIBLE, 0, 4, 142, 30, 14, nullptr},
    {u"BUTTON", u"Delete", 32776, WS_VISIBLE, 0, 36, 142, 30, 14, nullptr},
    {u"BUTTON", u"Down", 32777, WS_VISIBLE, 0, 68, 142, 30, 14, nullptr},
    {u"BUTTON", u"Up", 32778, WS_VISIBLE, 0, 100, 142, 30, 14, nullptr},
    {u"BUTTON", u"Cut", 32781, WS_VISIBLE, 0, 132, 142, 30, 14, nullptr},
    {u"BUTTON", u"Copy", 32782, WS_VISIBLE, 0, 164, 142, 30, 14, nullptr},
    {u"BUTTON", u"Paste", 32783, WS_VISIBLE, 0, 196, 142, 30, 14, nullptr},
    {u"BUTTON", u"OK", IDOK, WS_VISIBLE | BS_DEFPUSHBUTTON, 0, 160, 160, 50, 14, nullptr},
    {u"BUTTON", u"Cancel", IDCANCEL, WS_VISIBLE, 0, 214, 160, 50, 14, nullptr},
};
const KyWinDialogTemplate kDialog = {DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT,
                                     0,
                                     0,
                                     0,
                                     270,
                                     180,
                                     u"Grid",
                                     u"MS Shell Dlg",
                                     8,
                                     kItems,
                                     static_cast<int>(std::size(kItems))};

std::u16string Number(long long n) {
  const std::string text = std::to_string(n);
  return std::u16string(text.begin(), text.end());
}

struct Counts {
  int made = 0;
  int released = 0;
  int alive = 0;
} gCounts;

// A linked object that counts; deleted at its last reference.
class CountedRecord : public TableLinkedData {
public:
  CountedRecord() {
    ++gCounts.made;
    ++gCounts.alive;
  }
  ~CountedRecord() override { --gCounts.alive; }
  void Release() override {
    ++gCounts.released;
    if (--m_nRefCount == 0)
      delete this;
  }
};

class CGridFixtureDlg : public CDialog {
public:
  explicit CGridFixtureDlg(CWnd* parent) : CDialog(IDD_GRID_FIXTURE, parent) {}
  std::u16string m_notes;

  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    m_grid.SubclassDlgItem(IDC_GRID, this);
    // Each column keyed by its own sub-item, so that the list shows the cells of its column.
    m_grid.AddColumn(-1, u"Pos", 40, &m_text, 0);
    m_grid.AddColumn(-1, u"Name", 160, &m_text, 1);
    m_grid.AddColumn(-1, u"Done", 40, &m_yesNo, 2);
    const char16_t* rows[][3] = {
        {u"", u"Fasteners", u""}, {u"1", u"Bolt M12", u"x"}, {u"2", u"Nut M12", u" "}, {u"3", u"Washer", u" "}};
    for (int r = 0; r < 4; ++r) {
      m_grid.InsertItem(r, -1, rows[r][0]);
      m_grid.SetItemText(r, 1, rows[r][1]);
      m_grid.SetItemText(r, 2, rows[r][2]);
      m_grid.SetRecordLinkedData(r, static_cast<unsigned>(100 + r), new CountedRecord);
    }
    m_grid.SetRecordAttributes(0, RECATTR_ACTION | RECATTR_FIXED | RECATTR_READONLY);
    m_grid.SelectItem(1, 1);
    Status();
    return TRUE;
  }

protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    const UINT id = LOWORD(wParam);
    if (id >= 32775 && id <= 32783) {
      m_grid.SendMessage(WM_COMMAND, id);
      Status();
      return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    const char16_t* name = nullptr;
    switch (message) {
    case WM_TABLE_RECORDACTION: name = u"action"; break;
    case WM_TABLE_RECORDINSERTED: name = u"inserted"; break;
    case WM_TABLE_DELETEITEM: name = u"deleted"; break;
    case WM_TABLE_AFTEREDIT: name = u"edited"; break;
    case WM_TABLE_MOVERECORD: name = u"moved"; break;
    case WM_TABLE_BEFOREEDIT: name = u"edit"; break;
    case WM_TABLE_SELCHANGE: Status(); return 0;
    default: break;
    }
    if (!name)
      return CDialog::WindowProc(message, wParam, lParam);
    if (message == WM_TABLE_BEFOREEDIT)
      m_notes += std::u16string(m_notes.empty() ? u"" : u"; ") + name + u" " + Number(wParam / 65536) + u"," +
                 Number(wParam % 65536);
    else
      m_notes += std::u16string(m_notes.empty() ? u"" : u"; ") + name + u" " + Number(static_cast<long long>(wParam)) +
                 u"," + Number(static_cast<long long>(lParam));
    if (message == WM_TABLE_DELETEITEM || message == WM_TABLE_MOVERECORD)
      Status();
    return 0;
  }

private:
  void Status() {
    SetDlgItemText(IDC_STATUS, (u"rows " + Number(m_grid.GetItemCount()) + u", records made " + Number(gCounts.made) +
                                u", alive " + Number(gCounts.alive))
                                   .c_str());
  }

  CTableCtrl m_grid;
  CIPTextEdit m_text;
  CIPBoolEdit m_yesNo;
};

int GridFixtureDialog(int argc, EntityParam* args, const kyrWorkID&, void*) {
  if (argc != 2)
    return 0;
  HINSTANCE saved = AfxGetResourceHandle();
  AfxSetResourceHandle(gModule);
  gCounts = {};
  std::u16string notes;
  INT_PTR result = IDCANCEL;
  {
    CGridFixtureDlg dialog(CWnd::FromHandle(GetHostMainWindow()));
    result = dialog.DoModal();
    notes = dialog.m_notes;
  }
  AfxSetResourceHandle(saved);
  const std::u16string counts =
      u"made " + Number(gCounts.made) + u", released " + Number(gCounts.released) + u", alive " + Number(gCounts.alive);
  args[1].SetText(counts.c_str());
  if (result != IDOK)
    return 2;
  args[0].SetText(notes.empty() ? u"-" : notes.c_str());
  return 1;
}

} // namespace

KYWIN_DIALOG_TABLE = {{1033, IDD_GRID_FIXTURE, &kDialog}, {0, 0, nullptr}};

extern "C" __declspec(dllexport) BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH)
    gModule = instance;
  return TRUE;
}
extern "C" __declspec(dllexport) void KYRInit() { RegisterParserFunction(GridFixtureDialog, u"GridFixtureDialog"); }
extern "C" __declspec(dllexport) void KYRUnInit() {}
