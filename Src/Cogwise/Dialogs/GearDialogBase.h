// The conventions every gear dialog follows, whether it derives from CKyrDialog or from
// CDialog: resources from the plug-in's module, the parent of a dialog, the steps of
// OnInitDialog and of every way out, help, tool-tip texts, message-box captions and the set-up
// of tree lists.
#pragma once

#include <afxwin.h>
#include <kycalculator.h>

#include <functional>

#include <CxTreeListCtrl.h>
#include <KyManagers.h>

// The settings section of the gear dialogs' placements and states.
constexpr const WCHAR* kGearSettingsSection = u"Cogwise.dll";
// The host's icon of the gear dialogs, and the tool-bar command that opens the help.
constexpr int kGearDialogIcon = 101;
constexpr UINT ID_GEAR_HELP = 35000;

// While it lives, dialog resources come from the plug-in's module; the handle it found is back
// when it goes, however the scope is left.
class GearResourceScope {
public:
  GearResourceScope();
  ~GearResourceScope();
  GearResourceScope(const GearResourceScope&) = delete;
  GearResourceScope& operator=(const GearResourceScope&) = delete;

private:
  HINSTANCE m_saved;
};

// The parent of a dialog an entry point shows: the caller's window when it is one, else the
// host's main window when there is a host and it has one, else none.
HWND GearDialogParent(HWND given);

// How a dialog is attached to the host's layout service.
enum class GearLayout { Plain, Extended };

// The common steps of OnInitDialog, after CDialog::OnInitDialog: the caption from string
// titleId (0: the template's), tool tips on, the host's icon as the small icon, the host told
// a modal dialog is open, the dialog attached to the layout service with its template id, and
// the placement restored under key (and list's columns under the list key, when list is given).
void InitGearDialog(CWnd& dialog, UINT templateId, UINT titleId, const WCHAR* key, GearLayout layout,
                    CWnd* list = nullptr, const WCHAR* listKey = nullptr);
// What every way out does first: the host told the modal dialog closes, list's columns and the
// placement stored.
void SaveGearDialogPlacement(CWnd& dialog, const WCHAR* key, CWnd* list = nullptr, const WCHAR* listKey = nullptr);

// Opens a help topic: window is the dialog for WM_HELP, null for the tool-bar command.
void ShowGearHelp(const WCHAR* topic, HWND window);

// Fills a TTN_NEEDTEXTW request from the string table of module (null: the plug-in's) by the
// command id, or by the control id of a tool given as a window; at most 79 characters and the
// terminator. False, with no text, for an id without a text or another request.
BOOL GearToolTipText(NMHDR* pNMHDR, LRESULT* pResult, HINSTANCE module = nullptr);

// Whether tree lists show label tips: only with a common-controls library newer than
// 5.7.65535.65535.
bool GearTreeListLabelTips();
// The set-up of a gear dialog's tree list: the selected line in the system's highlight colour,
// Enter and Esc left to the dialog, and label tips where the common controls have them.
void SetupGearTreeList(CxTreeListCtrl& list);

// The caption of the gear dialogs' message boxes: the host's title, or "Cogwise.dll" without a
// host.
const WCHAR* GearMessageCaption();
// A message box over owner: an error (MB_ICONERROR) or a notice (MB_ICONINFORMATION).
int GearMessageBox(HWND owner, const WCHAR* text, bool error);
// Runs store, which writes a dialog's values into calculator. When it fails the parameters come
// back as they were before it and the calculator's error text (else IDS_ERROR) is shown over
// owner; a calculator that cannot be saved beforehand shows IDS_ERROR and stores nothing. True
// when the values are stored.
bool StoreOrRestore(HWND owner, IKyGearCalculator* calculator, const std::function<HRESULT()>& store);
