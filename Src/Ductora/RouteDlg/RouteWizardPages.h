// The route wizard's pages other than the routing page and the fitting types page
// (FittingTypesPage.h), as far as the frame needs them now:
// each creates its dialog modeless under the wizard and keeps its window handle first. Their
// controls and operations come with the pages themselves; the settings page already keeps the
// snapshot of the route's settings that the routing command compares with.
#pragma once

#include "RouteDlg/FittingPreviewWindow.h"
#include "RouteDlg/FittingTypesPage.h"
#include "RouteDlg/SelectArmaturePage.h"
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

// Page 1: the pipeline settings (dialog 1104) and the snapshot of the route's settings.
class PipelineSettingsPage : public RouteWizardPage {
public:
  int Create(kyrCmdPiping* command, HWND parent);
  PipelineSettings m_snapshot;
  bool m_bSnapshotSet = false;
};

// Page 4: placing the fittings (dialog 1119).
class PlaceFittingsPage : public RouteWizardPage {
public:
  int Create(kyrCmdPiping* command, HWND parent);
  // The fitting mode (29 to 37, or 4 for none) into the routing state.
  void SetMode(int mode);
  void ShowWeldButtons() {}
  void ApplySuppressState() {}
};
