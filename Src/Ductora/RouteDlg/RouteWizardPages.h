// The route wizard's pages other than the routing page, the fitting types page
// (FittingTypesPage.h) and the place fittings page (PlaceFittingsPage.h), as far as the frame
// needs them now: each creates its dialog modeless under the wizard and keeps its window handle first. Their
// controls and operations come with the pages themselves; the settings page already keeps the
// snapshot of the route's settings that the routing command compares with.
#pragma once

#include "RouteDlg/FittingPreviewWindow.h"
#include "RouteDlg/FittingTypesPage.h"
#include "RouteDlg/PlaceFittingsPage.h"
#include "RouteTypes/RouteTypes.h"

#include <windows.h>

class kyrCmdPiping;

// What every page has: its window (null until the dialog is made), the routing command, and
// a dialog procedure that keeps the page object in the window's user data.
class RouteWizardPage {
public:
  RouteWizardPage() = default;
  RouteWizardPage(const RouteWizardPage&) = delete;
  RouteWizardPage& operator=(const RouteWizardPage&) = delete;
  virtual ~RouteWizardPage();

  HWND m_hWnd = nullptr;
  kyrCmdPiping* m_pCommand = nullptr;

protected:
  // -1 without a command; else the dialog made modeless under parent and 0.
  int CreatePage(UINT templateId, kyrCmdPiping* command, HWND parent);
  virtual INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam);

private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
};

// Page 1 is PipelineSettingsPage (RouteDlg/PipelineSettingsPage.h).

// Page 3: the fittings to choose from (dialog 1137); the index of the routing command's
// catalogue entry for the route's pipeline type (-1 when none).
class SelectArmaturePage : public RouteWizardPage {
public:
  int Create(kyrCmdPiping* command, HWND parent);
  int m_nCatalogueIndex = -1;
  // The fitting's picture window; the wizard moves it along with itself.
  FittingPreviewWindow m_preview;
};
