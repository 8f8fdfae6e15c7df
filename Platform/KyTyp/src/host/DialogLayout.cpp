// The host's dialog layout service (gKyDialogLayout). The host's layout rules are its own
// business; what the plug-ins see of them is that an attached dialog is told after every
// layout (KYDL_LAYOUT_DONE), on attaching and after each change of its size, and that the
// service keeps placements in its settings section "KyDialogLayout".
#include "HostState.h"

#include <kywin/testing.h>

#include <map>

namespace kytyp::host {
namespace {

constexpr const char16_t* kSection = u"KyDialogLayout";

// The dialogs attached now, with the procedure each had before the service's.
std::map<HWND, WNDPROC>& Attached() {
  static auto* attached = new std::map<HWND, WNDPROC>;
  return *attached;
}

LRESULT CALLBACK LayoutProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto found = Attached().find(window);
  if (found == Attached().end())
    return DefWindowProcW(window, message, wParam, lParam);
  const WNDPROC previous = found->second;
  if (message == WM_NCDESTROY) {
    // Out of the chain before the window goes, whoever subclassed it after us.
    if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC)) == LayoutProc)
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    Attached().erase(found);
    return CallWindowProcW(previous, window, message, wParam, lParam);
  }
  const LRESULT result = CallWindowProcW(previous, window, message, wParam, lParam);
  if (message == WM_SIZE && IsWindow(window))
    SendMessageW(window, KYDL_LAYOUT_DONE, 0, 0);
  return result;
}

HRESULT Attach(HWND dialog) {
  if (!IsWindow(dialog))
    return E_INVALIDARG;
  if (!Attached().count(dialog)) {
    const auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(dialog, GWLP_WNDPROC));
    Attached()[dialog] = previous;
    SetWindowLongPtrW(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(LayoutProc));
  }
  SendMessageW(dialog, KYDL_LAYOUT_DONE, 0, 0);
  return S_OK;
}

class DialogLayout final : public IKyDialogLayout {
public:
  HRESULT attachDialog(HWND dialog, UINT templateId, BOOL option1, const WCHAR* layoutName, int option2, BOOL option3,
                       int reserved) override {
    Record("IKyDialogLayout::attachDialog", {ArgPointer(dialog), ArgInt(templateId), ArgInt(option1),
                                             ArgText(layoutName), ArgInt(option2), ArgInt(option3), ArgInt(reserved)});
    return Attach(dialog);
  }
  HRESULT attachDialogEx(HWND dialog, UINT templateId, BOOL option1, BOOL option2, BOOL option3,
                         const WCHAR* layoutName, int option4, BOOL option5, int option6, int reserved) override {
    Record("IKyDialogLayout::attachDialogEx",
           {ArgPointer(dialog), ArgInt(templateId), ArgInt(option1), ArgInt(option2), ArgInt(option3),
            ArgText(layoutName), ArgInt(option4), ArgInt(option5), ArgInt(option6), ArgInt(reserved)});
    return Attach(dialog);
  }
  int getDialogMetric(DWORD metric, HWND dialog) override {
    Record("IKyDialogLayout::getDialogMetric", {ArgHex(metric), ArgPointer(dialog)});
    if (metric != KYDL_METRIC_MARGIN)
      return 0;
    // The margin is 7 dialog units, in the dialog's own units when it has them.
    RECT margin{0, 0, 7, 7};
    if (!IsWindow(dialog) || !MapDialogRect(dialog, &margin))
      margin.right = 7 * kywin::kTextCharWidth / 4;
    return static_cast<int>(margin.right);
  }
  HRESULT restorePlacement(HWND dialog, const WCHAR* key) override {
    Record("IKyDialogLayout::restorePlacement", {ArgPointer(dialog), ArgText(key)});
    if (!key || !*key || !IsWindow(dialog))
      return E_INVALIDARG;
    const Setting* setting = FindSetting(kSection, key);
    return setting && setting->IsText() ? ApplyPlacement(dialog, setting->text) : S_FALSE;
  }
  HRESULT savePlacement(HWND dialog, const WCHAR* key) override {
    Record("IKyDialogLayout::savePlacement", {ArgPointer(dialog), ArgText(key)});
    if (!key || !*key || !IsWindow(dialog))
      return E_INVALIDARG;
    GetState().settings[kSection][key] = Setting{false, 0, PlacementText(dialog), false, {}};
    return S_OK;
  }
};

} // namespace

IKyDialogLayout* DialogLayoutService() {
  static DialogLayout service;
  return &service;
}

} // namespace kytyp::host
