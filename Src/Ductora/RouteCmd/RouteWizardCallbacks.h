// What the routing command asks of the pipeline design wizard, its routing page, the
// dimension value popup and the wizard's other pages. The wizard's module implements it;
// a module factory makes one for each routing command (none is installed until the
// routing loop exists, and the command then runs without a wizard). Tests and RouteProbe
// install a recording double (RouteDlg/RouteWizardRecorder.h).
#pragma once

#include <windows.h>

#include <KYRTypes.h>
#include <KyrString.h>
#include <KyrWorkId.h>

#include <memory>

class kyrCmdPiping;
struct PipelineSettings;

// Control ids of the routing page and the popup that the command reads.
enum RouteWizardControl : int {
  RWC_SQUARE_XY = 1061, // base-plane buttons: the UCS glyph's squares follow them
  RWC_SQUARE_XZ = 1062,
  RWC_SQUARE_YZ = 1063,
  RWC_ARROW_X = 1064, // axis buttons: the UCS glyph's arrows follow them
  RWC_ARROW_Y = 1065,
  RWC_ARROW_Z = 1066,
  RWC_HOLD_FIRST = 1285, // the measure hold buttons 1285 to 1289
  RWC_HOLD_LAST = 1289,
  RWC_SHOW_ALL_UCS = 1645,
  RWC_SHOW_ALL_DIMENSIONS = 1658,
  RWC_EDIT_X = 1013, // coordinates, length, angle (degrees) and bend radius
  RWC_EDIT_Y = 1016,
  RWC_EDIT_Z = 1022,
  RWC_EDIT_LENGTH = 1025,
  RWC_EDIT_ANGLE = 1028,
  RWC_EDIT_RADIUS = 1031,
  RWC_POPUP_VALUE = 1267,    // the popup's value edit
  RWC_POPUP_MEASURE = 57842, // the popup's "Measure distance" tool-bar button
};

class RouteWizardCallbacks {
public:
  virtual ~RouteWizardCallbacks() = default;

  // ---- The wizard (RouteWizardDialog) ----
  virtual bool CreateWizard(HWND parent, int firstPage) = 0;
  virtual void DestroyWizard() = 0;
  virtual bool IsWizardVisible() = 0;
  virtual HWND GetWizardWindow() = 0;
  virtual int GetActivePage() = 0;
  // The wizard's state value (kept in the route header) and its settings snapshot.
  virtual int GetWizardState() = 0;
  virtual void GetSettingsSnapshot(PipelineSettings& snapshot) = 0;
  // The settings page keeps the snapshot the command compares the route's settings with.
  virtual void SetSettingsSnapshot(const PipelineSettings& snapshot) = 0;
  // Enables button 1705; true when a route warning bit from 0x4000000 up is set.
  virtual bool UpdateWarningButton(DWORD routeFlags) = 0;

  // ---- The routing page (RoutingPage) ----
  virtual void SetMode(int mode) = 0;
  virtual void ToggleShowAllUcs() = 0;
  virtual void ToggleShowAllDimensions() = 0;
  virtual void UpdatePointInfo() = 0;
  // The candidate's readouts: X, Y and Z in the UCS; the length and the angle in degrees.
  virtual void ShowDirection(double x, double y, double z) = 0;
  virtual void ShowCoordinates(double length, double angle) = 0;
  virtual void ShowLength(double length, bool empty) = 0;
  virtual void UncheckCoordinateButtons() = 0;
  virtual void UpdateOptionButtons() = 0;
  virtual void UpdateUndoButtons() = 0;
  virtual void SetBasePlaneXY() = 0;
  virtual void SetBasePlaneXZ() = 0;
  virtual void SetBasePlaneYZ() = 0;
  virtual void SetAxisDirectionX() = 0;
  virtual void SetAxisDirectionY() = 0;
  virtual void SetAxisDirectionZ() = 0;
  // The check state of a button (1061 to 1066, 1645, 1658, 1285 to 1289).
  virtual bool IsButtonChecked(int id) = 0;
  // Latches or releases a tool-bar button (1061 to 1066).
  virtual void SetButtonChecked(int id, bool checked) = 0;
  // The number in an edit (1013, 1016, 1022, 1025, 1028, 1031); 0 when empty.
  virtual double GetEditValue(int id) = 0;

  // ---- The dimension value popup (DimensionValuePopup) ----
  virtual bool CreatePopup(HWND parent) = 0;
  // Shows or hides the popup; answers whether it is shown.
  virtual bool ShowForDimension(bool show) = 0;
  virtual bool IsPopupVisible() = 0;
  virtual void SetPopupPosition(POINT position) = 0;
  virtual void SetValueText(const WCHAR* text) = 0;
  virtual void UpdateLayout() = 0;
  // Whether tool-bar button 57842 ("Measure distance") is down, and the value of edit 1267.
  virtual bool IsMeasureDown() = 0;
  virtual double GetPopupValue() = 0;

  // ---- The other pages ----
  // PipelineSettingsPage
  virtual void UpdateBendRadius() = 0;
  virtual void FillParameterList() = 0;
  // PlaceFittingsPage: fitting mode 29 to 37, or 4 for none.
  virtual void SetFittingMode(int mode) = 0;
  virtual bool ChooseFitting(int pointId, int& kind, DbId& partKey) = 0;
  virtual void UpdateButtons(bool enable) = 0;
  // SelectArmaturePage
  virtual void RefreshArmature() = 0;
  virtual void RefreshArmatureLists() = 0;
};

// The module's factory of the wizard seam: one object per routing command; null makes none.
using RouteWizardFactory = std::unique_ptr<RouteWizardCallbacks> (*)(kyrCmdPiping& command);
void SetRouteWizardFactory(RouteWizardFactory factory);
RouteWizardFactory GetRouteWizardFactory();
