/*
 * Shows one picture in a modeless dialog, drawn by a host preview view attached to the dialog's
 * picture control. Creating the dialog runs OnInitDialog, which sizes the control and makes the
 * view, so a picture can be shown as soon as Create has returned. Resizing carries the control and
 * the view's own window along together. Destroying the dialog releases the view, clears the
 * handles and then tells the notify window, after which the same object can create a new dialog.
 */
#include "RouteDlg/FittingPreviewWindow.h"

#include "PipeVocabulary.h"
#include "DuctoraModule.h"
#include "RouteDlg/RoutePageMetrics.h"
#include "resource.h"

#include <KyManagers.h>
#include <KyPreviewView.h>

#include <algorithm>

namespace {

constexpr DWORD kPictureStyle = WS_CHILD | WS_VISIBLE | SS_SUNKEN | SS_CENTERIMAGE | SS_BITMAP;

} // namespace

// DestroyWindow runs OnDestroy before it returns, so m_hNotify has to be null by then or the
// message would still go out. The ReleaseView at the end does nothing when OnDestroy has already
// released the view.
FittingPreviewWindow::~FittingPreviewWindow() {
  m_hNotify = nullptr;
  if (m_hWnd && IsWindow(m_hWnd))
    DestroyWindow(m_hWnd);
  ReleaseView();
}

// The notify window is replaced even when the open dialog is kept; the new parent is ignored in
// that case. m_hWnd is set by DialogProc during WM_INITDIALOG, not from the returned handle.
int FittingPreviewWindow::Create(HWND parent, HWND notify) {
  m_hNotify = notify;
  if (m_hWnd && IsWindow(m_hWnd))
    return 0;
  m_hWnd = nullptr;
  ModuleResourceScope resources;
  const HWND window = CreateDialogParamW(ModuleInstance, MAKEINTRESOURCEW(IDD_FITTING_PREVIEW), parent,
                                         &FittingPreviewWindow::DialogProc, reinterpret_cast<LPARAM>(this));
  return window ? 0 : -1;
}

bool FittingPreviewWindow::ShowImage(const CxImage& picture) {
  if (!m_pView)
    return false;
  m_pView->setPicture(picture);
  m_pView->fitPicture();
  m_pView->setViewMode(2, -1, -1);
  m_pView->redraw(0, true);
  return true;
}

INT_PTR CALLBACK FittingPreviewWindow::DialogProc(HWND window, UINT msg, WPARAM /*wParam*/, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    auto* preview = reinterpret_cast<FittingPreviewWindow*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, lParam);
    if (preview) {
      preview->m_hWnd = window;
      preview->OnInitDialog();
    }
    return TRUE;
  }
  // Messages that arrive before WM_INITDIALOG or after OnDestroy find zero here and get the
  // default handling.
  auto* preview = reinterpret_cast<FittingPreviewWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!preview)
    return FALSE;
  switch (msg) {
  case WM_DESTROY: preview->OnDestroy(); return 0;
  case WM_SIZE: preview->OnSize(LOWORD(lParam), HIWORD(lParam)); return 0;
  case WM_CLOSE: DestroyWindow(window); return 0;
  default: return 0;
  }
}

void FittingPreviewWindow::OnInitDialog() {
  const int side = RoutePageMinimumSize().cy;
  SetWindowPos(m_hWnd, nullptr, 0, 0, side, side, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  KyrStringW caption;
  LoadResString(caption, IDS_FITTING_PREVIEW);
  SetWindowTextW(m_hWnd, caption);
  if (gpKyContext)
    if (HICON icon = gpKyContext->getIcon(101))
      SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));

  m_hPicture = GetDlgItem(m_hWnd, IDC_FPW_PICTURE);
  if (!m_hPicture)
    return;
  RECT client{};
  GetClientRect(m_hWnd, &client);
  const int doubleMargin = RoutePageDoubleMargin();
  SetWindowPos(m_hPicture, nullptr, 0, 0, std::max<int>(client.right - doubleMargin, 0),
               std::max<int>(client.bottom - doubleMargin, 0), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The whole style is replaced, not merged, so a bit missing from kPictureStyle is lost,
  // WS_VISIBLE included.
  SetWindowLongPtrW(m_hPicture, GWL_STYLE, kPictureStyle);

  if (m_pView || !gpKyObjManager)
    return;
  IKyObject* object = nullptr;
  if (FAILED(gpKyObjManager->createObject(&object, CLSID_KyPreviewView, 0)) || !object)
    return;
  IKyPreviewView* view = nullptr;
  const HRESULT found = object->QueryInterface(IID_IKyPreviewView, reinterpret_cast<void**>(&view));
  // The view keeps the reference from QueryInterface. Dropping the creation reference here also
  // frees the object when the interface was not found.
  object->Release();
  if (FAILED(found) || !view)
    return;
  if (FAILED(view->attach(m_hPicture, 3, 6, 0))) {
    // The window stays empty; ShowImage answers false.
    view->Release();
    return;
  }
  view->setColors(0xFFFFFF, 0xEE010101);
  // Stored only after attach has succeeded, so a non-null m_pView is attached to the picture
  // control.
  m_pView = view;
}

void FittingPreviewWindow::OnSize(int width, int height) {
  if (!m_hPicture)
    return;
  const int doubleMargin = RoutePageDoubleMargin();
  // Clamped because a window smaller than its margins would give a negative size: width 10 with a
  // double margin of 16 gives 0, not -6.
  const int cx = std::max(width - doubleMargin, 0);
  const int cy = std::max(height - doubleMargin, 0);
  SetWindowPos(m_hPicture, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (!m_pView)
    return;
  if (HWND viewWindow = m_pView->getWindow())
    SetWindowPos(viewWindow, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  m_pView->redraw(0, true);
}

// The notification goes last, so its receiver already sees m_hWnd null and the view released. A
// hidden notify window is not told.
void FittingPreviewWindow::OnDestroy() {
  ReleaseView();
  // The window is gone for good: the next Create makes a new one.
  SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, 0);
  m_hWnd = nullptr;
  m_hPicture = nullptr;
  if (m_hNotify && IsWindow(m_hNotify) && IsWindowVisible(m_hNotify))
    SendMessageW(m_hNotify, WM_ROUTE_PREVIEW_CLOSED, 0, 0);
}

void FittingPreviewWindow::ReleaseView() {
  if (m_pView) {
    m_pView->Release();
    m_pView = nullptr;
  }
}
