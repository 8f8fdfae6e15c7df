// The host's dialog layout service, reached through gKyDialogLayout: a dialog attached to it
// is laid out by the host (the template id and the layout name select the host's rules), is
// sent KYDL_LAYOUT_DONE after each layout (on attaching and whenever it is sized), and can
// have its placement kept by the host between sessions.
#pragma once

#include <windows.h>

#include <KyCoreApi.h>

// Sent to an attached dialog after the service laid it out (no parameters).
#define KYDL_LAYOUT_DONE 0x5075
// getDialogMetric: the left margin of the dialog's controls, in pixels.
#define KYDL_METRIC_MARGIN 0x0F000000

struct IKyDialogLayout {
  // Attaches the dialog: S_OK, or E_INVALIDARG for a handle that is no window. The options and
  // the layout name (null: the template's own) select the host's rules; attaching again lays
  // the dialog out again.
  virtual HRESULT attachDialog(HWND dialog, UINT templateId, BOOL option1, const WCHAR* layoutName, int option2,
                               BOOL option3, int reserved) = 0;
  virtual HRESULT attachDialogEx(HWND dialog, UINT templateId, BOOL option1, BOOL option2, BOOL option3,
                                 const WCHAR* layoutName, int option4, BOOL option5, int option6, int reserved) = 0;
  // A measure of the layout for the dialog; 0 for a metric the service does not know.
  virtual int getDialogMetric(DWORD metric, HWND dialog) = 0;
  // The dialog's placement kept by the service under key: S_OK when restored, S_FALSE when
  // none is kept, E_INVALIDARG for no window or no key.
  virtual HRESULT restorePlacement(HWND dialog, const WCHAR* key) = 0;
  virtual HRESULT savePlacement(HWND dialog, const WCHAR* key) = 0;

protected:
  ~IKyDialogLayout() = default;
};

extern "C" {
// Null while the host has no layout service.
extern KYCORE_DATA IKyDialogLayout* gKyDialogLayout;
}
