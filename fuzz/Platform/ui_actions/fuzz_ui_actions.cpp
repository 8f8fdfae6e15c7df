// Each input line is a `ui` line: parsed, formatted and parsed again (the two must agree), then
// queued; the queue is played on a modeless dialog with every control class, and finally a modal
// run of the same dialog must end (input runs out) with nothing left alive.
#include <commctrl.h>
#include <kywin/testing.h>
#include <richole.h>
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_ui_actions {

namespace {

// Plays a list of parsed actions through one dialog twice, first modeless and pumped by hand, then
// modal. Both runs share one template and one dialog procedure, which fills the controls at
// WM_INITDIALOG, opens a popup menu, runs a timer and closes the window on OK or Cancel. The
// actions are kept in a vector because each run needs them queued afresh. The closing checks count
// what is left after both runs, so both dialogs must be gone by then.
const char16_t* const kItems[] = {u"Steel 45", u"Steel 40X", u"Titanium", nullptr};
// Proc finds controls by these ids (1001, 1009 to 1012, 1015, 1016), so renumbering one means
// changing it there too. WS_GROUP on 1004 starts the radio group and on 1006 ends it, which leaves
// 1004 and 1005 as one exclusive pair.
const KyWinDialogItem kControls[] = {
    {u"EDIT", u"12.5", 1001, WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 0, 4, 4, 80, 12, nullptr},
    {u"EDIT", u"", 1002, WS_VISIBLE | WS_TABSTOP | ES_NUMBER, 0, 4, 18, 80, 12, nullptr},
    {u"BUTTON", u"Auto", 1003, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 4, 32, 60, 10, nullptr},
    {u"BUTTON", u"One", 1004, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 4, 44, 60, 10, nullptr},
    {u"BUTTON", u"Two", 1005, WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 4, 56, 60, 10, nullptr},
    {u"COMBOBOX", u"", 1006, WS_VISIBLE | WS_TABSTOP | WS_GROUP | CBS_DROPDOWNLIST | CBS_SORT, 0, 90, 4, 80, 60,
     kItems},
    {u"COMBOBOX", u"", 1007, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN, 0, 90, 18, 80, 60, kItems},
    {u"LISTBOX", u"", 1008, WS_VISIBLE | WS_TABSTOP | LBS_NOTIFY | LBS_MULTIPLESEL, 0, 90, 32, 80, 40, kItems},
    {WC_LISTVIEWW, u"", 1009, WS_VISIBLE | WS_TABSTOP | LVS_REPORT, 0, 4, 80, 160, 60, nullptr},
    {WC_TABCONTROLW, u"", 1010, WS_VISIBLE | WS_TABSTOP, 0, 170, 4, 60, 40, nullptr},
    {TOOLBARCLASSNAMEW, u"", 1011, WS_VISIBLE | TBSTYLE_TOOLTIPS | CCS_NORESIZE, 0, 170, 50, 60, 14, nullptr},
    {TOOLTIPS_CLASSW, u"", 1012, 0, 0, 0, 0, 0, 0, nullptr},
    {u"STATIC", u"Label", 1013, WS_VISIBLE | SS_NOTIFY, 0, 170, 70, 60, 10, nullptr},
    {u"SCROLLBAR", u"", 1014, WS_VISIBLE | SBS_SIZEGRIP, 0, 230, 140, 10, 10, nullptr},
    {WC_TREEVIEWW, u"", 1015, WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_CHECKBOXES, 0, 4, 142,
     100, 40, nullptr},
    {u"RichEdit", u"3000", 1016, WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 0, 110, 142, 60, 12, nullptr},
    {u"BUTTON", u"OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 130, 170, 50, 15, nullptr},
    {u"BUTTON", u"Cancel", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 0, 185, 170, 50, 15, nullptr},
};
// WS_VISIBLE is left out: the modal call shows its dialog itself, while the modeless run adds the
// style to its own copy. The item count comes from the array, so a new control needs no change
// here.
const KyWinDialogTemplate kDialog = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT,
                                     0,
                                     0,
                                     0,
                                     241,
                                     190,
                                     u"Every control",
                                     u"MS Shell Dlg",
                                     8,
                                     kControls,
                                     static_cast<int>(sizeof kControls / sizeof kControls[0])};

// The rich edit's client: a context menu of two items, one grey; held by the edit while set.
struct Callback final : IRichEditOleCallback {
  // The 1 stands for the static object itself, so balanced AddRef and Release calls bring the
  // count back to 1, not 0.
  ULONG refs = 1;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  // Only counts and deletes nothing, since the object has static storage.
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE GetNewStorage(LPSTORAGE*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetInPlaceContext(LPOLEINPLACEFRAME*, LPOLEINPLACEUIWINDOW*,
                                              LPOLEINPLACEFRAMEINFO) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE ShowContainerUI(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryInsertObject(LPCLSID, LPSTORAGE, LONG) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DeleteObject(LPOLEOBJECT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryAcceptData(LPDATAOBJECT, CLIPFORMAT*, DWORD, BOOL, HGLOBAL) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetClipboardData(CHARRANGE*, DWORD, LPDATAOBJECT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetDragDropEffect(BOOL, DWORD, LPDWORD) override { return E_NOTIMPL; }
  // The menu passes to the rich edit, which destroys it after use. With an empty selection Copy is
  // grey and Paste stays enabled.
  HRESULT STDMETHODCALLTYPE GetContextMenu(WORD type, LPOLEOBJECT, CHARRANGE*, HMENU* menu) override {
    *menu = CreatePopupMenu();
    AppendMenuW(*menu, MF_STRING | (type == SEL_EMPTY ? MF_GRAYED : 0), 50002, u"Copy");
    AppendMenuW(*menu, MF_STRING, 50003, u"Paste");
    return S_OK;
  }
};
Callback gCallback;

INT_PTR CALLBACK Proc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
  case WM_INITDIALOG: {
    HWND tree = GetDlgItem(dlg, 1015);
    // One structure serves three inserts: Elbow and Tee go under the root, then hParent changes to
    // Elbow's handle so that Steel becomes its child.
    TVINSERTSTRUCTW in{TVI_ROOT, TVI_LAST, {}};
    in.item.mask = TVIF_TEXT;
    in.item.pszText = const_cast<LPWSTR>(u"Elbow");
    HTREEITEM elbow =
        reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in)));
    in.item.pszText = const_cast<LPWSTR>(u"Tee");
    SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in));
    in.hParent = elbow;
    in.item.pszText = const_cast<LPWSTR>(u"Steel");
    SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in));
    SendDlgItemMessageW(dlg, 1016, EM_SETOLECALLBACK, 0, reinterpret_cast<LPARAM>(&gCallback));
    HWND tip = GetDlgItem(dlg, 1012);
    // TTF_IDISHWND makes the id field a window handle, here that of edit 1001. TTF_SUBCLASS lets
    // the tooltip watch that window's mouse messages, so Proc need not relay them.
    TTTOOLINFOW ti{sizeof ti,
                   TTF_IDISHWND | TTF_SUBCLASS,
                   dlg,
                   reinterpret_cast<UINT_PTR>(GetDlgItem(dlg, 1001)),
                   {},
                   nullptr,
                   const_cast<LPWSTR>(u"Diameter"),
                   0,
                   nullptr};
    SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    HWND lv = GetDlgItem(dlg, 1009);
    SendMessageW(lv, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
    // Report view shows rows only under columns, so two are inserted before the rows, both from
    // this structure.
    LVCOLUMNW c{LVCF_WIDTH | LVCF_TEXT, 0, 60, const_cast<LPWSTR>(u"A"), 0, 0, 0, 0, 0, 0, 0};
    SendMessageW(lv, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&c));
    SendMessageW(lv, LVM_INSERTCOLUMNW, 1, reinterpret_cast<LPARAM>(&c));
    for (int i = 0; i < 4; ++i) {
      LVITEMW item{};
      item.mask = LVIF_TEXT;
      item.iItem = i;
      item.pszText = const_cast<LPWSTR>(u"row");
      SendMessageW(lv, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    TCITEMW tab{TCIF_TEXT, 0, 0, const_cast<LPWSTR>(u"Page"), 0, 0, 0};
    SendDlgItemMessageW(dlg, 1010, TCM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&tab));
    SendDlgItemMessageW(dlg, 1010, TCM_INSERTITEMW, 1, reinterpret_cast<LPARAM>(&tab));
    // The count of 2 sent with TB_ADDBUTTONSW must match this array.
    const TBBUTTON b[] = {{0, 57670, TBSTATE_ENABLED, 0, {}, 0, 0}, {1, 1744, TBSTATE_ENABLED, BTNS_CHECK, {}, 0, 0}};
    SendDlgItemMessageW(dlg, 1011, TB_ADDBUTTONSW, 2, reinterpret_cast<LPARAM>(b));
    return TRUE;
  }
  case WM_CONTEXTMENU: {
    HMENU m = CreatePopupMenu();
    AppendMenuW(m, MF_STRING, 1, u"One");
    AppendMenuW(m, MF_STRING | MF_GRAYED, 2, u"Two");
    // TPM_RETURNCMD hands the choice back as the result, dropped here, instead of sending
    // WM_COMMAND. Ids 1 and 2 equal IDOK and IDCANCEL, so without the flag picking "One" would
    // close the dialog.
    TrackPopupMenuEx(m, TPM_RETURNCMD, 0, 0, dlg, nullptr);
    DestroyMenu(m);
    return TRUE;
  }
  case WM_COMMAND:
    if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
      // EndDialog ends a modal loop but does not destroy a modeless dialog, so that run depends on
      // the DestroyWindow below.
      EndDialog(dlg, LOWORD(wParam));
      if (!IsWindowVisible(dlg) || GetParent(dlg) == nullptr)
        DestroyWindow(dlg);
    }
    // A further change within 100 ms restarts timer 100 rather than adding a second one.
    if (LOWORD(wParam) == 1001 && HIWORD(wParam) == EN_CHANGE)
      SetTimer(dlg, 100, 100, nullptr);
    return TRUE;
  // Killing the timer on its first tick makes it fire once per arming.
  case WM_TIMER: KillTimer(dlg, wParam); return TRUE;
  default: return FALSE;
  }
}

void Check(bool ok) {
  if (!ok)
    std::abort();
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_ui_actions, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  kywin::ResetAll();
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<kywin::UiAction> actions;
  // The limit counts accepted actions, not lines; lines that fail to parse use up none of it.
  while (!input.empty() && actions.size() < 64) {
    const size_t end = input.find('\n');
    std::string_view line = input.substr(0, end);
    // For "a\nb" the first pass takes "a" and leaves "b"; the second finds no line feed, takes "b"
    // whole and leaves nothing, which ends the loop.
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    const kywin::UiParse p = kywin::ParseUi(line);
    if (!p.action)
      continue;
    const std::string formatted = kywin::FormatUi(*p.action);
    const kywin::UiParse again = kywin::ParseUi(formatted);
    // Compares texts rather than actions: the first formatting may normalise the spelling of the
    // line, but a second must change nothing.
    Check(again.action.has_value() && kywin::FormatUi(*again.action) == formatted);
    kywin::UiAction a = *p.action;
    // Done on a copy after the round trip, so the check above sees the full value; a wait of 2500
    // is queued as 500.
    if (a.kind == kywin::UiKind::Wait)
      a.value %= 1000; // keep runs short
    actions.push_back(a);
  }
  KyWinDialogTemplate shown = kDialog;
  shown.style |= WS_VISIBLE;
  HWND dlg = CreateDialogIndirectParamW(nullptr, &shown, nullptr, Proc, 0);
  Check(dlg != nullptr);
  for (const kywin::UiAction& a : actions)
    kywin::QueueUi(a);
  kywin::PumpUi();
  // A played OK or Cancel may already have destroyed the dialog through Proc.
  if (IsWindow(dlg))
    DestroyWindow(dlg);
  // The same actions in a modal run: it must end, and leave nothing alive.
  for (const kywin::UiAction& a : actions)
    kywin::QueueUi(a);
  // Blocks until the dialog ends, so the actions have to be queued beforehand.
  DialogBoxIndirectParamW(nullptr, &kDialog, nullptr, Proc, 0);
  // An early OK or Cancel can end the run with later actions unplayed; they are taken out and
  // dropped.
  kywin::TakeLeftoverUi();
  const kywin::LiveCounts live = kywin::Live();
  // The menu count covers both the popup made in Proc and the one given to the rich edit.
  Check(live.windows == 0 && live.timers == 0 && live.menus == 0 && live.hooks == 0);
  Check(gCallback.refs == 1); // each rich edit let its callback go
  return 0;
}

} // namespace fuzz_ui_actions
