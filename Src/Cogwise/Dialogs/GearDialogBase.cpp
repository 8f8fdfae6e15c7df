/*
 * Gives every gear dialog the same start, end and error handling around a host that may be absent.
 * InitGearDialog and SaveGearDialogPlacement are a pair: the first reports a modal dialog to the
 * host and restores the placement, the second takes the report back and stores the placement, so
 * each call of the first needs one of the second. Both reach the stored values through
 * GearSection, whose reference they release themselves. Shared state is the host context, the
 * layout service and the plug-in's module handle; the first two are tested before use, and the
 * steps that need them are skipped when they are null.
 */
#include "Dialogs/GearDialogBase.h"

#include "Frame/CogwiseModule.h"
#include "Resources/resource.h"

#include <KyCore.h>
#include <KyDialogLayout.h>
#include <KyrStream.h>
#include <commctrl.h>

#include <string>

// The initializer reads the current handle before the body replaces it. Nested scopes therefore
// unwind correctly, provided they end in reverse order.
GearResourceScope::GearResourceScope() : m_saved(AfxGetResourceHandle()) { AfxSetResourceHandle(gCogwiseModule); }

GearResourceScope::~GearResourceScope() { AfxSetResourceHandle(m_saved); }

HWND GearDialogParent(HWND given) {
  if (given && ::IsWindow(given))
    return given;
  if (gpKyContext) {
    HWND main = gpKyContext->getMainWindow();
    if (main && ::IsWindow(main))
      return main;
  }
  return nullptr;
}

namespace {

// The section of the gear dialogs, with its reference; null without a host.
IKySettingsSection* GearSection() {
  return gpKyContext ? gpKyContext->getSettingsSection(kGearSettingsSection) : nullptr;
}

} // namespace

void InitGearDialog(CWnd& dialog, UINT templateId, UINT titleId, const WCHAR* key, GearLayout layout, CWnd* list,
                    const WCHAR* listKey) {
  // An empty string counts as no title, so a missing text leaves the template's caption instead of
  // blanking it.
  if (titleId) {
    const KyrStringW title = LoadKyrString(titleId);
    if (!title.IsEmpty())
      dialog.SetWindowText(title);
  }
  dialog.EnableToolTips(TRUE);
  if (gpKyContext) {
    dialog.SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(gpKyContext->getIcon(kGearDialogIcon)));
    gpKyContext->enterModalDialog(0);
  }
  if (gKyDialogLayout) {
    if (layout == GearLayout::Extended)
      gKyDialogLayout->attachDialogEx(dialog.GetSafeHwnd(), templateId, TRUE, TRUE, TRUE, nullptr, 0, TRUE, 1, 0);
    else
      gKyDialogLayout->attachDialog(dialog.GetSafeHwnd(), templateId, TRUE, nullptr, 1, TRUE, 0);
  }
  if (IKySettingsSection* section = GearSection()) {
    if (key)
      section->restoreWindowPlacement(key, &dialog);
    if (list && listKey)
      section->restoreListColumns(listKey, list);
    section->release();
  }
}

void SaveGearDialogPlacement(CWnd& dialog, const WCHAR* key, CWnd* list, const WCHAR* listKey) {
  if (!gpKyContext)
    return;
  // Comes before the section is asked for, so the enterModalDialog of InitGearDialog is balanced
  // even when there is no settings section.
  gpKyContext->leaveModalDialog();
  if (IKySettingsSection* section = GearSection()) {
    if (list && listKey)
      section->saveListColumns(listKey, list);
    if (key)
      section->saveWindowPlacement(key, &dialog);
    section->release();
  }
}

void ShowGearHelp(const WCHAR* topic, HWND window) {
  if (gpKyContext)
    gpKyContext->showHelp(topic, window);
}

BOOL GearToolTipText(NMHDR* pNMHDR, LRESULT* pResult, HINSTANCE module) {
  if (!pNMHDR || pNMHDR->code != TTN_NEEDTEXTW)
    return FALSE;
  auto* info = reinterpret_cast<NMTTDISPINFOW*>(pNMHDR);
  UINT_PTR id = pNMHDR->idFrom;
  // With TTF_IDISHWND idFrom holds a window handle, not an id. GetDlgCtrlID answers 0 when it
  // fails, which the test for id 0 below turns away.
  if (info->uFlags & TTF_IDISHWND)
    id = static_cast<UINT_PTR>(::GetDlgCtrlID(reinterpret_cast<HWND>(pNMHDR->idFrom)));
  info->szText[0] = 0;
  info->lpszText = info->szText;
  if (pResult)
    *pResult = 0;
  // LoadString keeps at most 79 characters and the terminator in the 80 of the buffer.
  if (id == 0 || id > 0xFFFF ||
      ::LoadStringW(module ? module : gCogwiseModule, static_cast<UINT>(id), info->szText,
                    static_cast<int>(std::size(info->szText))) <= 0) {
    info->szText[0] = 0;
    return FALSE;
  }
  return TRUE;
}

// The version is compared as one 64-bit number with the major part highest: 5.82 passes because 82
// exceeds 7, while no 5.7 build can, as its last two parts end at 65535.
bool GearTreeListLabelTips() { return KyCoreGetDllVersion(u"comctl32.dll") > MAKEDLLVERULL(5, 7, 65535, 65535); }

void SetupGearTreeList(CxTreeListCtrl& list) {
  XTL_SELECTIONTYPE selection{1, ::GetSysColor(COLOR_HIGHLIGHT), 0};
  list.SetSelectionType(selection);
  list.SetDialogKeys(TRUE);
  if (GearTreeListLabelTips() && list.GetSafeHwnd())
    list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_LABELTIP);
}

const WCHAR* GearMessageCaption() {
  if (gpKyContext)
    if (const WCHAR* title = gpKyContext->getAppTitle(0))
      return title;
  return u"Cogwise.dll";
}

int GearMessageBox(HWND owner, const WCHAR* text, bool error) {
  return ::MessageBoxW(owner, text, GearMessageCaption(), MB_OK | (error ? MB_ICONERROR : MB_ICONINFORMATION));
}

bool StoreOrRestore(HWND owner, IKyGearCalculator* calculator, const std::function<HRESULT()>& store) {
  // The parameters as they were, for a value the calculator refuses half-way.
  IKyrStream* saved = nullptr;
  if (FAILED(kyrCreateStream(&saved, 0)) || !saved || FAILED(calculator->save(saved))) {
    if (saved)
      saved->Release();
    GearMessageBox(owner, LoadKyrString(IDS_ERROR), true);
    return false;
  }
  // From here the stream is the way back. On failure it is rewound, because saving left its
  // position behind the data, and loaded before the message box opens, since the box pumps
  // messages while the calculator is in use. hr stays that of store, so the text explains the
  // original refusal.
  const HRESULT hr = store();
  if (FAILED(hr)) {
    saved->seek(0, KYRSTM_SEEK_START);
    calculator->load(saved);
    saved->Release();
    KyrStringW text;
    if (!calculator->getErrorText(&text, hr) || text.IsEmpty())
      text = LoadKyrString(IDS_ERROR);
    GearMessageBox(owner, text, true);
    return false;
  }
  saved->Release();
  return true;
}
