// A recording double of the wizard seam: every call is kept as a line ("SetMode 8",
// "IsButtonChecked 1061"), button states and edit values are what its owner set. Tests and
// RouteProbe install it as the module's wizard factory (InstallRouteWizardRecorder), so that
// every routing command gets one that writes into the shared log.
#pragma once

#include "RouteCmd/RouteWizardCallbacks.h"
#include "RouteTypes/RouteTypes.h"

#include <map>
#include <string>
#include <vector>

struct RouteWizardLog {
  std::vector<std::string> calls;
  std::map<int, bool> buttons;  // check states by control id; unchecked when absent
  std::map<int, double> values; // edit values by control id; 0 when absent
  bool popupShown = false;
  bool measureDown = false;
  bool hidden = false; // a created wizard is visible unless this is set
  int activePage = 0;  // what GetActivePage answers
  // The settings page's snapshot; GetSettingsSnapshot leaves its argument alone until set.
  bool snapshotSet = false;
  PipelineSettings snapshot;

  void Reset() { *this = RouteWizardLog(); }
};

// The log every recorder writes into.
RouteWizardLog& RouteWizardRecording();

class RouteWizardRecorder final : public RouteWizardCallbacks {
public:
  explicit RouteWizardRecorder(RouteWizardLog& log) : m_log(log) {}

  bool CreateWizard(HWND parent, int firstPage) override;
  void DestroyWizard() override;
  bool IsWizardVisible() override;
  HWND GetWizardWindow() override;
  int GetActivePage() override;
  int GetWizardState() override;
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
  void SetBasePlaneXY() override;
  void SetBasePlaneXZ() override;
  void SetBasePlaneYZ() override;
  void SetAxisDirectionX() override;
  void SetAxisDirectionY() override;
  void SetAxisDirectionZ() override;
  bool IsButtonChecked(int id) override;
  void SetButtonChecked(int id, bool checked) override;
  double GetEditValue(int id) override;

  bool CreatePopup(HWND parent) override;
  bool ShowForDimension(bool show) override;
  bool IsPopupVisible() override;
  void SetPopupPosition(POINT position) override;
  void SetValueText(const WCHAR* text) override;
  void UpdateLayout() override;
  bool IsMeasureDown() override;
  double GetPopupValue() override;

  void UpdateBendRadius() override;
  void FillParameterList() override;
  void SetFittingMode(int mode) override;
  bool ChooseFitting(int pointId, int& kind, DbId& partKey) override;
  void UpdateButtons(bool enable) override;
  void RefreshArmature() override;
  void RefreshArmatureLists() override;

private:
  void Log(const std::string& line) { m_log.calls.push_back(line); }

  RouteWizardLog& m_log;
  bool m_created = false;
};

// Makes every later routing command get a recorder writing into RouteWizardRecording();
// false takes the factory away again.
void InstallRouteWizardRecorder(bool install);
