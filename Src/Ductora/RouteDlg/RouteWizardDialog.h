// The "Pipeline designing master": the modeless frame (dialog 1118) through which the user
// drives a routing command. It shows one of five pages at a time, moves between them with Back
// and Next (asking the command to apply what the page left changed), ends the run with OK or
// Cancel and, while it lives, keeps a thread keyboard hook for undo, redo, Tab, Enter and
// numbers typed anywhere. It is the routing command's wizard seam; page 2 is the RoutingPage,
// the dimension popup the DimensionValuePopup.
#pragma once

#include "RouteCmd/RouteWizardCallbacks.h"
#include "RouteDlg/DimensionValuePopup.h"
#include "RouteDlg/PipelineSettingsPage.h"
#include "RouteDlg/RoutePageMetrics.h"
#include "RouteDlg/RouteWizardPages.h"
#include "RouteDlg/RoutingPage.h"

#include <commctrl.h>

#include <memory>

class RouteWizardCommand;

// Messages of the wizard and its pages.
constexpr UINT WM_ROUTE_TYPED_KEY = 0x0802;
constexpr UINT WM_ROUTE_EDIT_KEY = 0x0803;
constexpr UINT WM_ROUTE_STANDARD_VALUES = 0x0804;
constexpr UINT WM_ROUTE_RELAYOUT = 0x5075;

// The control id every page window gets; the shown page is the wizard's child of that id.
constexpr int kRouteWizardPageId = 10001;

// Module-wide values shared by the wizard and its pages.
extern bool gbFittingCodeSwitch; // "EnableSetFittingCode" of the core profile: page 0 reachable
// The page margins and the page minimum size are in RoutePageMetrics.h.
extern HHOOK ghRouteKeyboardHook;

bool InstallRouteKeyboardHook();
bool RemoveRouteKeyboardHook();
LRESULT CALLBACK RouteKeyboardHookProc(int code, WPARAM wParam, LPARAM lParam);

class RouteWizardDialog final : public RouteWizardCallbacks {
public:
  explicit RouteWizardDialog(RouteWizardCommand& command);
  ~RouteWizardDialog() override;
  RouteWizardDialog(const RouteWizardDialog&) = delete;
  RouteWizardDialog& operator=(const RouteWizardDialog&) = delete;

  // -1 without a command; else dialog 1118 made modeless under parent, starting on startPage.
  int Create(RouteWizardCommand* command, HWND parent, int startPage);
  int ShowPage();
  int GoNext();
  int GoBack();
  bool CanLeavePage(int from, int to);
  void ShowHelp();
  void LayoutToolbars();
  void OnMove();

  HWND GetPageWindow(int page) const;
  HWND GetNavigationBar() const { return m_hNavBar; }
  HWND GetHelpBar() const { return m_hHelpBar; }
  HWND GetSizeGrip() const { return m_hGrip; }
  int GetPreviousPage() const { return m_nPreviousPage; }
  SIZE GetMinTrackSize() const { return {m_nMinWidth, m_nMinHeight}; }
  DimensionValuePopup& Popup() { return m_popup; }
  RoutingPage& GetRoutingPage() { return m_routingPage; }
  PipelineSettingsPage& SettingsPage() { return m_settingsPage; }
  SelectArmaturePage& ArmaturePage() { return m_armaturePage; }
  PlaceFittingsPage& PlacePage() { return m_placePage; }

  // ---- The seam ----
  bool CreateWizard(HWND parent, int firstPage) override;
  void DestroyWizard() override;
  bool IsWizardVisible() override;
  HWND GetWizardWindow() override { return m_hWnd; }
  int GetActivePage() override { return m_nPage; }
  int GetWizardState() override { return m_nPage; }
  void GetSettingsSnapshot(PipelineSettings& snapshot) override;
  void SetSettingsSnapshot(const PipelineSettings& snapshot) override;
  bool UpdateWarningButton(DWORD routeFlags) override;

  void SetMode(int mode) override { m_routingPage.SetMode(mode); }
  void ToggleShowAllUcs() override { m_routingPage.ToggleShowAllUcs(); }
  void ToggleShowAllDimensions() override { m_routingPage.ToggleShowAllDimensions(); }
  void UpdatePointInfo() override { m_routingPage.UpdatePointInfo(); }
  void ShowDirection(double x, double y, double z) override { m_routingPage.ShowDirection(x, y, z); }
  void ShowCoordinates(double length, double angle) override { m_routingPage.ShowCoordinates(length, angle); }
  void ShowLength(double length, bool empty) override { m_routingPage.ShowLength(length, empty); }
  void UncheckCoordinateButtons() override { m_routingPage.UncheckCoordinateButtons(); }
  void UpdateOptionButtons() override { m_routingPage.UpdateOptionButtons(); }
  void UpdateUndoButtons() override { m_routingPage.UpdateUndoButtons(); }
  void SetBasePlaneXY() override { m_routingPage.SetBasePlaneXY(); }
  void SetBasePlaneXZ() override { m_routingPage.SetBasePlaneXZ(); }
  void SetBasePlaneYZ() override { m_routingPage.SetBasePlaneYZ(); }
  void SetAxisDirectionX() override { m_routingPage.SetAxisDirectionX(); }
  void SetAxisDirectionY() override { m_routingPage.SetAxisDirectionY(); }
  void SetAxisDirectionZ() override { m_routingPage.SetAxisDirectionZ(); }
  bool IsButtonChecked(int id) override { return m_routingPage.IsButtonChecked(id); }
  void SetButtonChecked(int id, bool checked) override { m_routingPage.SetButtonChecked(id, checked); }
  double GetEditValue(int id) override { return m_routingPage.GetEditValue(id); }

  bool CreatePopup(HWND parent) override;
  bool ShowForDimension(bool show) override { return m_popup.ShowForDimension(show); }
  bool IsPopupVisible() override { return m_popup.IsVisible(); }
  void SetPopupPosition(POINT) override {}
  void SetValueText(const WCHAR* text) override { m_popup.SetValueText(text); }
  void UpdateLayout() override { m_popup.UpdateLayout(); }
  bool IsMeasureDown() override { return m_popup.IsMeasureDown(); }
  double GetPopupValue() override { return m_popup.GetValue(); }

  void UpdateBendRadius() override { m_settingsPage.UpdateBendRadius(); }
  void FillParameterList() override { m_settingsPage.FillParameterList(); }
  void SetFittingMode(int mode) override { m_placePage.SetMode(mode); }
  bool ChooseFitting(int pointId, int& kind, DbId& partKey) override {
    return m_placePage.ChooseFitting(pointId, kind, partKey);
  }
  void UpdateButtons(bool enable) override { m_placePage.UpdateButtons(enable); }
  void RefreshArmature() override { m_armaturePage.Refresh(); }
  void RefreshArmatureLists() override { m_armaturePage.RefreshLists(); }

  // The keyboard hook's work for this wizard: true when the key is eaten.
  bool OnHookKey(WPARAM key, LPARAM keyData);

private:
  // Back and Next: leave the page for to, or stay where the wizard was when to refuses to show.
  int MoveToPage(int to);
  static INT_PTR CALLBACK DialogProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
  INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  BOOL OnInitDialog();
  void OnDestroy();
  void OnCommand(WPARAM wParam);
  void EnableNavigation(int command, bool enable);
  bool IsPageWindow(HWND window) const;
  bool HasBuiltParts() const;

  HWND m_hWnd = nullptr;
  int m_nPage = 1;
  int m_nPreviousPage = 1;
  FittingTypesPage m_typesPage;
  PipelineSettingsPage m_settingsPage;
  RoutingPage m_routingPage; // page 2
  DimensionValuePopup m_popup;
  SelectArmaturePage m_armaturePage;
  PlaceFittingsPage m_placePage;
  RouteWizardCommand* m_pCommand = nullptr;
  HWND m_hNavBar = nullptr;
  HWND m_hHelpBar = nullptr;
  HWND m_hGrip = nullptr;
  HIMAGELIST m_hNavImages = nullptr;
  HIMAGELIST m_hHelpImages = nullptr;
  int m_nMinWidth = 0;
  int m_nMinHeight = 0;
  bool m_bShown = false;
  // The command takes the window down itself at the end of its run: no stop request then.
  bool m_bDetached = false;
};

std::unique_ptr<RouteWizardCallbacks> MakeRouteWizardDialog(kyrCmdPiping& command);
// Installs the wizard as the module's wizard factory (false takes it away again).
void InstallRouteWizardDialog(bool install);
