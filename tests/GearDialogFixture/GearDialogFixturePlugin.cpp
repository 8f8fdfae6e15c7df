// A plug-in with a gear dialog on the Cogwise dialog base behind a script function, written as
// the gear dialogs are: a CKyrDialog with a numeric edit that has the standard edit menu with the
// module series, a combo box, two radio buttons, a tool bar with help and a pick that hides the
// dialog while the user picks in the drawing, and a scheme button that opens the scheme popup.
//
// "GearFixtureDialog" (module, material text, teeth, scheme, out point text): OK answers 1 and
// writes the module, the material, the teeth (0 straight, 1 helical), the scheme and the picked
// point back; Cancel answers 2.
#include "Frame/CogwiseModule.h"
#include "Dialogs/DialogToolbar.h"
#include "Dialogs/DialogValues.h"
#include "Dialogs/GearDialogBase.h"
#include "Resources/CogwiseDialogs.h"
#include "Dialogs/StandardMenu.h"
#include "Dialogs/dlgToolBar.h"

#include <KyManagers.h>
#include <KyrDialog.h>
#include <KyrGeometry.h>
#include <KyrHostUtils.h>
#include <kywin/module.h>

#include <cstdio>
#include <string>

namespace {

constexpr UINT IDD_FIXTURE = 3100;
enum : UINT {
  IDC_MODULE = 1001,
  IDC_MATERIAL = 1002,
  IDC_STRAIGHT = 1003,
  IDC_HELICAL = 1004,
  IDC_TOOLS = 1010,
  IDC_SCHEME = 1011,
  IDC_STATUS = 1012,
  IDC_PLACE = 1013,
  ID_PICK = 35001,
};
constexpr const WCHAR* kKey = u"dlgGearFixture";
constexpr const WCHAR* kTopic = u"KYR_HELP_GEARS_FIXTURE";

const char16_t* const kMaterials[] = {u"Steel 45", u"Steel 40X", u"Steel 20X", nullptr};
const KyWinDialogItem kItems[] = {
    {u"EDIT", u"", IDC_MODULE, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 4, 4, 60, 12, nullptr},
    {u"COMBOBOX", u"", IDC_MATERIAL, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 0, 70, 4, 80, 60, kMaterials},
    {u"BUTTON", u"Straight", IDC_STRAIGHT, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 4, 22, 60, 10,
     nullptr},
    {u"BUTTON", u"Helical", IDC_HELICAL, WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 70, 22, 60, 10, nullptr},
    {u"STATIC", u"", IDC_TOOLS, WS_VISIBLE, 0, 4, 36, 30, 14, nullptr},
    {u"STATIC", u"", IDC_SCHEME, WS_VISIBLE, 0, 40, 36, 20, 14, nullptr},
    {u"STATIC", u"", IDC_STATUS, WS_VISIBLE | SS_LEFT, 0, 4, 56, 150, 10, nullptr},
    {u"STATIC", u"", IDC_PLACE, WS_VISIBLE | SS_LEFT, 0, 4, 66, 40, 10, nullptr},
    {u"BUTTON", u"OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 50, 72, 50, 14, nullptr},
    {u"BUTTON", u"Cancel", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 0, 105, 72, 50, 14, nullptr},
};
// Sizable, so that a placement kept by the host shows in its size.
const KyWinDialogTemplate kDialog = {WS_THICKFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT,
                                     0,
                                     0,
                                     0,
                                     160,
                                     90,
                                     u"Gear",
                                     u"MS Shell Dlg",
                                     8,
                                     kItems,
                                     10};

struct Values {
  std::u16string module;
  std::u16string material;
  int teeth = 0;
  int scheme = 0;
  std::u16string point;
};

class CdlgGearFixture : public CKyrDialog {
public:
  CdlgGearFixture(Values& values, CWnd* parent) : CKyrDialog(IDD_FIXTURE, parent), m_values(values) {}

  BOOL OnInitDialog() override {
    CKyrDialog::OnInitDialog();
    InitGearDialog(*this, IDD_FIXTURE, 0, kKey, GearLayout::Extended);
    const int images[] = {kImageHelp, kImagePickAnalysis};
    const UINT commands[] = {ID_GEAR_HELP, ID_PICK};
    CreateDialogToolbar(m_tools, this, IDC_TOOLS, 2, images, commands, nullptr, nullptr);
    CreateSingleButtonToolbar(m_schemeButton, this, IDC_SCHEME, kImageReport, ID_SPUR_SCHEME_FIRST, nullptr);
    SetDlgItemText(IDC_MODULE, m_values.module.c_str());
    SendDlgItemMessage(IDC_MODULE, EM_LIMITTEXT, 10, 0);
    SendDlgItemMessage(IDC_MATERIAL, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                       reinterpret_cast<LPARAM>(m_values.material.c_str()));
    CheckRadioButton(IDC_STRAIGHT, IDC_HELICAL, m_values.teeth ? IDC_HELICAL : IDC_STRAIGHT);
    ShowStatus();
    // Where the dialog opened, for the user to see that it came back as it was left.
    CRect place;
    GetWindowRect(&place);
    char size[32];
    std::snprintf(size, sizeof size, "%dx%d", static_cast<int>(place.Width()), static_cast<int>(place.Height()));
    const std::u16string sizeText(size, size + std::char_traits<char>::length(size));
    SetDlgItemText(IDC_PLACE, sizeText.c_str());
    return TRUE;
  }

  void OnOK() override {
    CString text;
    GetDlgItemText(IDC_MODULE, text);
    m_values.module = static_cast<const WCHAR*>(text);
    GetDlgItemText(IDC_MATERIAL, text);
    m_values.material = static_cast<const WCHAR*>(text);
    m_values.teeth = IsDlgButtonChecked(IDC_HELICAL) ? 1 : 0;
    SaveGearDialogPlacement(*this, kKey);
    CKyrDialog::OnOK();
  }
  void OnCancel() override {
    SaveGearDialogPlacement(*this, kKey);
    CKyrDialog::OnCancel();
  }

protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    switch (LOWORD(wParam)) {
    case ID_GEAR_HELP: ShowGearHelp(kTopic, nullptr); return TRUE;
    case ID_PICK: Pick(); return TRUE;
    case ID_SPUR_SCHEME_FIRST: ChooseScheme(); return TRUE;
    default: return CKyrDialog::OnCommand(wParam, lParam);
    }
  }
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
    if (GearToolTipText(reinterpret_cast<NMHDR*>(lParam), pResult))
      return TRUE;
    return CKyrDialog::OnNotify(wParam, lParam, pResult);
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_HELP) {
      ShowGearHelp(kTopic, m_hWnd);
      return TRUE;
    }
    if (message == WM_CONTEXTMENU && reinterpret_cast<HWND>(wParam) == ::GetDlgItem(m_hWnd, IDC_MODULE)) {
      EditMenu(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), lParam);
      return 0;
    }
    return CKyrDialog::WindowProc(message, wParam, lParam);
  }

private:
  void EditMenu(CWnd* edit, LPARAM at) {
    CStandardMenu menu;
    if (!menu.CreateEditMenu() || !menu.AddStandardValues())
      return;
    menu.UpdateEditMenu(edit);
    const UINT command = static_cast<UINT>(::TrackPopupMenuEx(menu.m_hMenu, TPM_RETURNCMD | TPM_RIGHTBUTTON,
                                                              GET_X_LPARAM(at), GET_Y_LPARAM(at), m_hWnd, nullptr));
    if (!menu.ExecuteEditCommand(command, edit))
      menu.ChooseStandardValue(command, edit);
  }

  // The pick of every gear dialog: the dialog steps aside while the user picks in the drawing.
  void Pick() {
    BeginPick();
    ShowWindow(SW_HIDE);
    IUnknown* input = nullptr;
    IEntityMonitor* monitor = nullptr;
    HRESULT hr = E_FAIL;
    PickResult result;
    if (gpKyContext && SUCCEEDED(gpKyContext->createInput(&input)) && input) {
      if (SUCCEEDED(input->QueryInterface(IID_IEntityMonitor, reinterpret_cast<void**>(&monitor))) && monitor) {
        hr = monitor->getInput(u"Pick the gear's centre", 0, &result, 0, nullptr);
        monitor->Release();
      }
      input->Release();
    }
    ShowWindow(SW_SHOW);
    EndPick();
    if (hr == S_OK) {
      char text[96];
      std::snprintf(text, sizeof text, "%g,%g,%g", result.m_pntPick.x, result.m_pntPick.y, result.m_pntPick.z);
      m_values.point.assign(text, text + std::char_traits<char>::length(text));
    }
    ShowStatus();
  }

  void ChooseScheme() {
    CdlgToolBar popup(kSpurSchemes, this, TRUE, 0, 0);
    const INT_PTR chosen = popup.DoModal();
    if (chosen >= 0) // -1: closed without a choice, the scheme stays
      m_values.scheme = static_cast<int>(chosen);
    ShowStatus();
  }

  void ShowStatus() {
    const std::u16string text = u"scheme " + std::u16string(1, static_cast<char16_t>(u'0' + m_values.scheme)) +
                                u" point " + (m_values.point.empty() ? u"-" : m_values.point);
    SetDlgItemText(IDC_STATUS, text.c_str());
  }

  Values& m_values;
  CToolBar m_tools;
  CToolBar m_schemeButton;
};

int GearFixtureDialog(int argc, EntityParam* args, const kyrWorkID&, void*) {
  if (argc != 5)
    return 0;
  GearResourceScope resources;
  Values values;
  values.module = ParserValueToString(args[0]);
  values.material = ParserValueToString(args[1]);
  values.teeth = static_cast<int>(args[2].m_dValue);
  values.scheme = static_cast<int>(args[3].m_dValue);
  HWND parent = GearDialogParent(nullptr);
  CdlgGearFixture dialog(values, CWnd::FromHandle(parent));
  const INT_PTR result = dialog.DoModal();
  if (result != IDOK)
    return 2;
  StringToParserValue(values.module.c_str(), args[0]);
  StringToParserValue(values.material.c_str(), args[1]);
  args[2].SetDouble(values.teeth);
  args[3].SetDouble(values.scheme);
  args[4].SetText(values.point.c_str());
  return 1;
}

} // namespace

KYWIN_DIALOG_TABLE = {{1033, IDD_FIXTURE, &kDialog}, {1033, IDD_SCHEME_POPUP, &kSchemePopupTemplate}, {0, 0, nullptr}};
KYWIN_STRING_TABLE = {
    {1033, 40008, u"Undo"},
    {1033, 40013, u"Cut"},
    {1033, 40014, u"Copy"},
    {1033, 40015, u"Paste"},
    {1033, 40016, u"Delete"},
    {1033, 40025, u"Select all"},
    {1033, 45062, u"First series"},
    {1033, 45063, u"Second series"},
    {1033, 35000, u"Help"},
    {1033, 35001, u"Pick the gear's centre in the drawing"},
    {1033, 35105, u"Kinematic scheme"},
    {0, 0, nullptr},
};

extern "C" __declspec(dllexport) BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH)
    gCogwiseModule = instance;
  return TRUE;
}
extern "C" __declspec(dllexport) void KYRInit() { RegisterParserFunction(GearFixtureDialog, u"GearFixtureDialog"); }
extern "C" __declspec(dllexport) void KYRUnInit() { FreeSharedToolbarImages(); }
