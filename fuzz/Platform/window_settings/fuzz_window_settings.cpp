// The input is the text kept under a placement key and a list key (split at the first line
// feed), as a settings file may bring it: restoring must either take it whole or leave the
// window as it was, and a placement taken must be one the window can show.
#include <KyManagers.h>
#include <KyTypHost.h>
#include <commctrl.h>
#include <kywin/testing.h>
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_window_settings {

namespace {

const KyWinDialogItem kList[] = {{WC_LISTVIEWW, u"", 1001, LVS_REPORT, 0, 4, 4, 150, 80, nullptr}};
const KyWinDialogTemplate kDialog = {
    WS_POPUP | WS_CAPTION | WS_THICKFRAME, 0, 0, 0, 200, 120, u"Fuzz", nullptr, 0, kList, 1};

INT_PTR CALLBACK Proc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_window_settings, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  std::u16string placement, columns;
  bool second = false;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n' && !second) {
      second = true;
      continue;
    }
    (second ? columns : placement) += static_cast<char16_t>(data[i]);
  }
  HWND dialog = CreateDialogIndirectParamW(nullptr, &kDialog, nullptr, Proc, 0);
  HWND list = GetDlgItem(dialog, 1001);
  for (int i = 0; i < 3; ++i) {
    LVCOLUMNW c{};
    c.mask = LVCF_WIDTH;
    c.cx = 40;
    SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&c));
  }
  IKySettingsSection* section = gpKyContext->getSettingsSection(u"Fuzz");
  section->setString(u"dlg", placement.c_str());
  section->setString(u"dlgList", columns.c_str());
  RECT before{}, after{};
  GetWindowRect(dialog, &before);
  const HRESULT placed = section->restoreWindowPlacementHwnd(u"dlg", dialog);
  GetWindowRect(dialog, &after);
  if (placed == S_FALSE && !Same(before, after))
    std::abort();
  if (placed == S_OK && (after.right <= after.left || after.bottom <= after.top))
    std::abort();
  const HRESULT restored = section->restoreListColumnsHwnd(u"dlgList", list);
  for (int i = 0; i < 3; ++i) {
    const LRESULT width = SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(i), 0);
    if (restored == S_FALSE && width != 40)
      std::abort();
    if (width < 0)
      std::abort();
  }
  section->release();
  DestroyWindow(dialog);
  kytyp::ResetHost();
  kywin::ResetAll();
  return 0;
}

} // namespace fuzz_window_settings
