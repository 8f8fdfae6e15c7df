// The route wizard's "Preview" window: the picture of the fitting chosen on the select
// armature page, drawn by a host image view attached to its picture control. The page owns
// it; the wizard moves it along when it moves.
#pragma once

#include <windows.h>

#include <KyDbTypes.h>

struct IKyPreviewView;

class FittingPreviewWindow {
public:
  FittingPreviewWindow() = default;
  // Releases the view; a window still open is closed without notifying anyone.
  ~FittingPreviewWindow();
  FittingPreviewWindow(const FittingPreviewWindow&) = delete;
  FittingPreviewWindow& operator=(const FittingPreviewWindow&) = delete;

  // Remembers the window to notify and creates dialog 1126 modeless (hidden) under parent:
  // 0. A window that is still open is kept (0); -1 when no window could be made.
  int Create(HWND parent, HWND notify);
  // The picture into the view (the empty picture clears it): false without a view.
  bool ShowImage(const CxImage& picture);

  // Null until the window is made and again once it is destroyed.
  HWND m_hWnd = nullptr;
  HWND m_hPicture = nullptr;
  HWND m_hNotify = nullptr;
  IKyPreviewView* m_pView = nullptr;

private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
  void OnInitDialog();
  void OnSize(int width, int height);
  void OnDestroy();
  void ReleaseView();
};
