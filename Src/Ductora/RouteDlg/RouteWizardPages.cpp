/*
 * Gives each page object its modeless dialog and passes the dialog's messages on to it, finding
 * the object by the pointer that WM_INITDIALOG stores in the window's user data.
 */
#include "RouteDlg/RouteWizardPages.h"

#include "DuctoraModule.h"
#include "resource.h"

RouteWizardPage::~RouteWizardPage() {
  if (m_hWnd && ::IsWindow(m_hWnd))
    ::DestroyWindow(m_hWnd);
  m_hWnd = nullptr;
}

void RouteWizardPage::CreatePage(UINT templateId, HWND parent) {
  ModuleResourceScope resources;
  ::CreateDialogParamW(ModuleInstance, MAKEINTRESOURCEW(templateId), parent, &RouteWizardPage::DialogProc,
                       reinterpret_cast<LPARAM>(this));
}

INT_PTR RouteWizardPage::OnMessage(UINT msg, WPARAM, LPARAM) {
  // An override has to pass WM_DESTROY on to here: the cleared handle tells the destructor that
  // the dialog has already gone, for instance with its parent.
  if (msg == WM_DESTROY)
    m_hWnd = nullptr;
  return FALSE;
}

INT_PTR CALLBACK RouteWizardPage::DialogProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    auto* page = reinterpret_cast<RouteWizardPage*>(lParam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, lParam);
    if (page) {
      page->m_hWnd = window;
      page->OnMessage(msg, wParam, lParam);
    }
    return TRUE;
  }
  // Messages before WM_INITDIALOG find no page.
  auto* page = reinterpret_cast<RouteWizardPage*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  return page ? page->OnMessage(msg, wParam, lParam) : FALSE;
}
