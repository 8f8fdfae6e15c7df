// The route wizard's stand-in until the real wizard lands: the frame (dialog 1118) with its
// navigation bar, the routing page (dialog 1107) and the dimension value popup (dialog 1122),
// headless windows with the real ones' control ids, so that kyhost's `ui` actions drive the
// routing command as they will the real wizard. It does only what drives the command: page
// changes with their entry and leave calls, OK and Cancel, the routing page's modes, plane,
// direction, coordinate kind, bending, typed values, read-outs, hold buttons, undo and the
// display toggles, the popup's value, and the fitting choice (kyhost `answer dialog KIND
// "KEY"`). Only page 2 has a window; the other pages are page numbers. The routing page
// shows the command's undo position and step count in a static ("undo 2/2").
#pragma once

#include "RouteCmd/RouteWizardCallbacks.h"
#include "RouteTypes/RouteTypes.h"

#include <commctrl.h>

#include <memory>

class kyrCmdPiping;

class RouteWizardStandIn final : public RouteWizardCallbacks {
public:
  explicit RouteWizardStandIn(kyrCmdPiping& command);
  ~RouteWizardStandIn() override;
  RouteWizardStandIn(const RouteWizardStandIn&) = delete;
  RouteWizardStandIn& operator=(const RouteWizardStandIn&) = delete;

  bool CreateWizard(HWND parent, int firstPage) override;
  void DestroyWizard() override;
  bool IsWizardVisible() override;
  HWND GetWizardWindow() override { return m_wizard; }
  int GetActivePage() override { return m_nPage; }
  int GetWizardState() override { return m_nPage; }
  void GetSettingsSnapshot(PipelineSettings& snapshot) override;
  void SetSettingsSnapshot(const PipelineSettings& snapshot) override;
  bool UpdateWarningButton(DWORD routeFlags) override;

  void SetMode(int mode) override;
  void ToggleShowAllUcs() override;
  void ToggleShowAllDimensions() override;
  void UpdatePointInfo() override;
  void ShowDirection(double x, double y, double z) override;
  void ShowCoordinates(double length, double angle) override;
  void ShowLength(double length, bool empty) override;
  void UncheckCoordinateButtons() override;
  void UpdateOptionButtons() override;
  void UpdateUndoButtons() override;
  void SetBasePlaneXY() override { SetBasePlane(1); }
  void SetBasePlaneXZ() override { SetBasePlane(2); }
  void SetBasePlaneYZ() override { SetBasePlane(3); }
  void SetAxisDirectionX() override { ApplyDirectionButtons(); }
  void SetAxisDirectionY() override { ApplyDirectionButtons(); }
  void SetAxisDirectionZ() override { ApplyDirectionButtons(); }
  bool IsButtonChecked(int id) override;
  void SetButtonChecked(int id, bool checked) override;
  double GetEditValue(int id) override;

  bool CreatePopup(HWND parent) override;
  bool ShowForDimension(bool show) override;
  bool IsPopupVisible() override;
  void SetPopupPosition(POINT) override {}
  void SetValueText(const WCHAR* text) override;
  void UpdateLayout() override {}
  bool IsMeasureDown() override;
  double GetPopupValue() override;

  void UpdateBendRadius() override {}
  void FillParameterList() override {}
  void SetFittingMode(int mode) override;
  bool ChooseFitting(int pointId, int& kind, DbId& partKey) override;
  void UpdateButtons(bool) override {}
  void RefreshArmature() override {}
  void RefreshArmatureLists() override {}

  // Next and Back: the page's leave call first; -1 when there is no page that way.
  int GoNext();
  int GoBack();
  // The command's call for leaving page from for page to (true when none is needed).
  bool CanLeavePage(int from, int to);
  // The entry actions of the current page; -1 when the page cannot be shown.
  int ShowPage();
  HWND GetPageWindow() const { return m_page; }
  HWND GetPopupWindow() const { return m_popup; }

  // What the windows' messages do.
  INT_PTR OnWizardMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  INT_PTR OnPageMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  INT_PTR OnPopupMessage(UINT msg, WPARAM wParam, LPARAM lParam);

private:
  void OnPageCommand(int id, int code);
  void OnPopupCommand(int id, int code);
  // A mode button: the mode switched through the command and its pick restarted.
  void SetRoutingMode(int mode);
  void SetBasePlane(int plane);
  void ApplyDirectionButtons();
  void SetCoordinateKind(bool orthogonal, bool polar);
  void OnBendingToggled();
  void OnEnter();
  void OnBendRadiusChanged();
  // The mode button of a routing mode (0 for none).
  static int ModeButton(int mode);
  HWND BarOf(int command) const;
  bool Checked(int command) const;
  void Check(int command, bool checked);
  void WriteEdit(HWND window, int id, const WCHAR* text);
  // An edit's number ('.' or ','); 0 for an empty or unreadable text.
  static double ReadNumber(HWND window, int id);
  double MinBendRadius() const;
  void SaveControlState();
  void RestoreControlState();

  kyrCmdPiping& m_command;
  HWND m_wizard = nullptr;
  HWND m_page = nullptr;
  HWND m_popup = nullptr;
  HWND m_navBar = nullptr;
  HWND m_helpBar = nullptr;
  HWND m_popupBar = nullptr;
  HWND m_modeBar = nullptr;
  HWND m_planeBar = nullptr;
  HWND m_directionBar = nullptr;
  HWND m_toolsBar = nullptr;
  HWND m_holdBars[6] = {};
  HIMAGELIST m_images = nullptr;
  int m_nPage = 1;
  int m_nPreviousPage = 1;
  int m_nShownMode = -1; // the mode the page's controls were set up for
  bool m_bShown = false;
  bool m_bDetached = false; // the command destroys the windows itself: no stop request
  bool m_bWriting = false;  // the stand-in writes an edit: not the user's typing
  bool m_bSnapshotSet = false;
  PipelineSettings m_snapshot;
  bool m_savedChecks[6] = {};
  BYTE m_bSavedOrthogonal = 0;
  BYTE m_bSavedPolar = 0;
};

// The module's factory of the stand-in, and its installation as the module's wizard factory
// (false takes it away again).
std::unique_ptr<RouteWizardCallbacks> MakeRouteWizardStandIn(kyrCmdPiping& command);
void InstallRouteWizardStandIn(bool install);

// The timer id of the popup's delayed value (100 ms after the last change).
inline constexpr UINT_PTR kPopupValueTimer = 100;
