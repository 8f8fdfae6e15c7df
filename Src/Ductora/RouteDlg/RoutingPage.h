// Page 2 of the route wizard (dialog 1107): the control panel of the routing command's
// interactive run. The user picks a design mode, constrains the next segment to a base plane
// and axes, types or measures coordinates and a bend radius, shows all UCSs and dimensions,
// opens the route settings and undoes or redoes steps. The page never edits the route: it
// writes the command's routing state, calls its operations and breaks off the pending pick so
// that the command's loop reads the state again. The dimension popup is reached only through
// the command's wizard.
#pragma once

#include "RouteCmd/RouteCommandRoles.h"

#include <windows.h>

#include <commctrl.h>

#include <KyrString.h>

class RoutingPage {
public:
  RoutingPage();
  ~RoutingPage();
  RoutingPage(const RoutingPage&) = delete;
  RoutingPage& operator=(const RoutingPage&) = delete;

  // The routing command's roles the page uses.
  using Roles = RouteRoles<RouteSession, RouteLoopControl, RouteInputFrame, RouteSteps, RoutePreviewControl,
                           RouteBuiltState, RouteHeaderSettings>;

  // -1 without a command; else dialog 1107 made modeless under parent, and 0.
  int Create(const Roles& command, HWND parent);

  // ---- Called by the wizard and the routing command ----
  void SetMode(int mode);
  void UpdatePointInfo();
  void UpdateOptionButtons();
  void UpdateUndoButtons();
  void ShowDirection(double dX, double dY, double dZ);
  void ShowCoordinates(double length, double angle);
  // A new bend radius offered; empty forces it as on an empty route.
  void ShowLength(double radius, bool empty = false);
  void UncheckCoordinateButtons();
  void SetBasePlaneXY() { SetBasePlane(1); }
  void SetBasePlaneXZ() { SetBasePlane(2); }
  void SetBasePlaneYZ() { SetBasePlane(3); }
  void SetAxisDirectionX() { ApplyDirectionButtons(); }
  void SetAxisDirectionY() { ApplyDirectionButtons(); }
  void SetAxisDirectionZ() { ApplyDirectionButtons(); }
  void ToggleShowAllUcs();
  void ToggleShowAllDimensions();
  // The checked state of a tool-bar button of the page (false for one it lacks).
  bool IsButtonChecked(int id) const;
  void SetButtonChecked(int id, bool checked);
  // The number in one of the six edits (0 when empty, unreadable or disabled).
  double GetEditValue(int id) const;

  // ---- The page's own operations ----
  void ApplyDirectionButtons();
  void SetCoordinateKind(bool orthogonal, bool polar);
  void OnBendingToggled();
  void OnEnter();
  void OnMeasureButton(int id);
  void SetRoutingMode(int mode);
  void ClearCoordinateEdits(bool zeroRadius);
  void EnableMeasureButtons();
  void SaveControlState();
  void RestoreControlState();

  bool TurningAllowed() const { return m_bTurningAllowed; }
  bool BendingAllowed() const { return m_bBendingAllowed; }
  HWND GetModeBar() const { return m_hModeBar; }
  HWND GetPlaneBar() const { return m_hPlaneBar; }
  HWND GetDirectionBar() const { return m_hDirectionBar; }
  HWND GetToolsBar() const { return m_hToolsBar; }
  HWND GetMeasureBar(int id) const;
  // The mode's button in the mode bar (0 for none).
  static int ModeButton(int mode);
  static bool IsOneShot(int mode);

  HWND m_hWnd = nullptr;

private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
  INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  BOOL OnInitDialog();
  void OnDestroy();
  void OnCommand(WPARAM wParam, LPARAM lParam);
  void OnTypedKey(WPARAM key);
  void OnEditKey(WPARAM key);
  INT_PTR OnEditColour(HDC dc, HWND edit);
  void CreateToolbar();
  void HideMeasureBarsOnNewHosts();
  void LoadIcons();
  void SetBasePlane(int plane);
  void OnBendRadiusChanged();
  // The radius edit 1031 read as the command takes it: true, with the radius, when its whole
  // text is a number of at least the pipeline's minimal bend radius (shown black), false when it
  // is not taken (shown red).
  bool TypedBendRadius(double& radius) const;
  HWND BarOf(int command) const;
  bool Checked(int command) const;
  void Check(int command, bool checked);
  void Enable(int command, bool enable);
  bool ButtonEnabled(int command) const;
  void EnableControl(int id, bool enable);
  bool ControlEnabled(int id) const;
  bool RadioChecked(int id) const;
  void CheckRadio(int id, bool checked);
  void WriteEdit(int id, const char* text);
  double MinBendRadius() const;
  bool RouteEmpty() const;
  void HidePopup();
  void SetButtonStyle(HWND bar, int command, BYTE style);
  // Setting up the page for a mode: the mode bar, then the input the mode takes.
  void ShowModeButtons(int mode, bool empty);
  void CheckOnly(const int (&buttons)[3], int which);
  void EnablePlaneAndAxisButtons(bool enable);
  void EnableCoordinateEdits(bool enable);
  void SetUpSegmentInput(bool empty);
  void SetUpPointMove();
  void SetUpTurnInput();
  void SetUpDirectionInput();
  void SetUpPick(int mode);
  void SetUpNoInput();

  // The command's roles: all null, or all the same command's.
  RouteSession* m_pCommand = nullptr;
  RouteLoopControl* m_pLoop = nullptr;
  RouteInputFrame* m_pInput = nullptr;
  RouteSteps* m_pSteps = nullptr;
  RoutePreviewControl* m_pPreview = nullptr;
  RouteBuiltState* m_pBuilt = nullptr;
  RouteHeaderSettings* m_pHeaderSettings = nullptr;
  HWND m_hMeasureBars[6] = {};
  HWND m_hEdits[6] = {};
  HWND m_hPlaneBar = nullptr;
  HWND m_hDirectionBar = nullptr;
  HWND m_hToolsBar = nullptr;
  HWND m_hModeBar = nullptr;
  // Mode, mode disabled, plane, plane disabled, direction, direction disabled, tools, and the
  // two icon sources.
  HIMAGELIST m_hImages[9] = {};
  HICON m_hIcons[9] = {};
  COLORREF m_textColour = 0x000000;
  COLORREF m_invalidColour = 0x0000FF;
  COLORREF m_backColour = 0xFFFFFF;
  HBRUSH m_hBackBrush = nullptr;
  KyrStringW m_distanceTip;
  KyrStringW m_angleTip;
  bool m_bTurningAllowed = false;
  bool m_bBendingAllowed = false;
  // The mode the controls were last set up for: the command may have switched its state first.
  int m_nShownMode = 0;
  bool m_bWriting = false;
  struct SavedState {
    bool buttonEnabled[6] = {};
    bool buttonChecked[6] = {};
    bool radioEnabled[2] = {};
    bool editEnabled[5] = {};
    bool enterEnabled = false;
    bool radioChecked[2] = {};
  } m_saved;
};
