// The stand-ins of the route wizard's routing page (dialog 1107) and dimension value popup
// (dialog 1122) until the real ones land, hosted by the wizard (RouteWizardDialog) as its page
// 2: headless windows with the real ones' control ids, so that kyhost's `ui` actions drive the
// routing command as they will the real pages. They do only what drives the command: the
// routing page's modes, plane, direction, coordinate kind, bending, typed values, read-outs,
// hold buttons, undo and the display toggles, the popup's value, and the fitting choice
// (kyhost `answer dialog KIND "KEY"`). The routing page shows the command's undo position and
// step count in a static ("undo 2/2").
#pragma once

#include "RouteCmd/RouteWizardCallbacks.h"
#include "RouteTypes/RouteTypes.h"

#include <commctrl.h>

#include <memory>

class kyrCmdPiping;

class RouteWizardStandIn final {
public:
  explicit RouteWizardStandIn(kyrCmdPiping& command);
  ~RouteWizardStandIn();
  RouteWizardStandIn(const RouteWizardStandIn&) = delete;
  RouteWizardStandIn& operator=(const RouteWizardStandIn&) = delete;

  // The routing page made under the wizard's window (null when it cannot be made).
  HWND CreatePage(HWND wizard);
  // The popup's and the page's windows taken down.
  void DestroyWindows();

  void SetMode(int mode);
  void ToggleShowAllUcs();
  void ToggleShowAllDimensions();
  void UpdatePointInfo();
  void ShowDirection(double x, double y, double z);
  void ShowCoordinates(double length, double angle);
  void ShowLength(double length, bool empty);
  void UncheckCoordinateButtons();
  void UpdateOptionButtons();
  void UpdateUndoButtons();
  void SetBasePlaneXY() { SetBasePlane(1); }
  void SetBasePlaneXZ() { SetBasePlane(2); }
  void SetBasePlaneYZ() { SetBasePlane(3); }
  void SetAxisDirectionX() { ApplyDirectionButtons(); }
  void SetAxisDirectionY() { ApplyDirectionButtons(); }
  void SetAxisDirectionZ() { ApplyDirectionButtons(); }
  bool IsButtonChecked(int id);
  void SetButtonChecked(int id, bool checked);
  double GetEditValue(int id);

  bool CreatePopup(HWND parent);
  bool ShowForDimension(bool show);
  bool IsPopupVisible();
  void SetPopupPosition(POINT) {}
  void SetValueText(const WCHAR* text);
  void UpdateLayout() {}
  bool IsMeasureDown();
  double GetPopupValue();

  void UpdateBendRadius() {}
  void FillParameterList() {}
  bool ChooseFitting(int pointId, int& kind, DbId& partKey);
  HWND GetPageWindow() const { return m_page; }
  HWND GetPopupWindow() const { return m_popup; }

  // What the windows' messages do.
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
  HWND m_popupBar = nullptr;
  HWND m_modeBar = nullptr;
  HWND m_planeBar = nullptr;
  HWND m_directionBar = nullptr;
  HWND m_toolsBar = nullptr;
  HWND m_holdBars[6] = {};
  HIMAGELIST m_images = nullptr;
  int m_nShownMode = -1;   // the mode the page's controls were set up for
  bool m_bWriting = false; // the stand-in writes an edit: not the user's typing
  bool m_savedChecks[6] = {};
  BYTE m_bSavedOrthogonal = 0;
  BYTE m_bSavedPolar = 0;
};

// The timer id of the popup's delayed value (100 ms after the last change).
inline constexpr UINT_PTR kPopupValueTimer = 100;
