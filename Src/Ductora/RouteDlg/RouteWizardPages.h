// What the route wizard's pages share: each creates its dialog modeless under the wizard and
// keeps its window handle first; the page object lives in the window's user data.
#pragma once

#include "RouteDlg/FittingPreviewWindow.h"
#include "RouteDlg/FittingTypesPage.h"
#include "RouteDlg/PlaceFittingsPage.h"
#include "RouteDlg/SelectArmaturePage.h"
#include "RouteTypes/RouteTypes.h"

#include <windows.h>

// What every page has: its window (null until the dialog is made) and a dialog procedure that
// keeps the page object in the window's user data.
class RouteWizardPage {
public:
  RouteWizardPage() = default;
  RouteWizardPage(const RouteWizardPage&) = delete;
  RouteWizardPage& operator=(const RouteWizardPage&) = delete;
  virtual ~RouteWizardPage();

  HWND m_hWnd = nullptr;

protected:
  // The dialog made modeless under parent.
  void CreatePage(UINT templateId, HWND parent);
  virtual INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam);

private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
};

// Page 1 is PipelineSettingsPage (RouteDlg/PipelineSettingsPage.h).
// Page 3 is SelectArmaturePage (RouteDlg/SelectArmaturePage.h), page 4 PlaceFittingsPage
// (RouteDlg/PlaceFittingsPage.h).
