/*
 * Answers the routing command's wizard calls without any window and writes each call as a line of
 * text into a RouteWizardLog. The answers come from the same log: its owner presets button states,
 * edit values and the active page, and a few setters write back, so a later query sees them. Once
 * installed, the factory gives every command a new recorder, and all of them share the one log of
 * RouteWizardRecording. Lines therefore add up across commands until the log is reset.
 */
#include "RouteDlg/RouteWizardRecorder.h"

#include "RouteTypes/RouteTypes.h"

#include <cstdio>

namespace {

std::string Number(double value) {
  char text[32];
  // %g keeps six significant digits and drops trailing zeros: 2.50 is logged as "2.5", 1234567 as
  // "1.23457e+06".
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::unique_ptr<RouteWizardCallbacks> MakeRecorder(kyrCmdPiping&) {
  return std::make_unique<RouteWizardRecorder>(RouteWizardRecording());
}

} // namespace

RouteWizardLog& RouteWizardRecording() {
  // Made on the first call and kept until the program ends, so the references held by recorders
  // stay valid. A reset assigns into this same object.
  static RouteWizardLog log;
  return log;
}

void InstallRouteWizardRecorder(bool install) { SetRouteWizardFactory(install ? MakeRecorder : nullptr); }

bool RouteWizardRecorder::CreateWizard(HWND, int firstPage) {
  Log("CreateWizard " + std::to_string(firstPage));
  m_created = true;
  return true;
}
void RouteWizardRecorder::DestroyWizard() {
  Log("DestroyWizard");
  m_created = false;
}
bool RouteWizardRecorder::IsWizardVisible() {
  Log("IsWizardVisible");
  // m_created belongs to this recorder and hidden to the shared log, so a new recorder is not
  // visible before its own CreateWizard.
  return m_created && !m_log.hidden;
}
HWND RouteWizardRecorder::GetWizardWindow() {
  Log("GetWizardWindow");
  return nullptr;
}
int RouteWizardRecorder::GetActivePage() {
  Log("GetActivePage");
  return m_log.activePage;
}
int RouteWizardRecorder::GetWizardState() {
  Log("GetWizardState");
  return 0;
}
void RouteWizardRecorder::GetSettingsSnapshot(PipelineSettings& snapshot) {
  Log("GetSettingsSnapshot");
  if (m_log.snapshotSet)
    snapshot = m_log.snapshot;
}
void RouteWizardRecorder::SetSettingsSnapshot(const PipelineSettings& snapshot) {
  Log("SetSettingsSnapshot");
  m_log.snapshot = snapshot;
  m_log.snapshotSet = true;
}
bool RouteWizardRecorder::UpdateWarningButton(DWORD routeFlags) {
  Log("UpdateWarningButton");
  // True as soon as bit 26 or a higher one is set: 0x3FFFFFF gives false, 0x4000000 gives true.
  return routeFlags >= 0x4000000;
}

void RouteWizardRecorder::SetMode(int mode) { Log("SetMode " + std::to_string(mode)); }
void RouteWizardRecorder::ToggleShowAllUcs() { Log("ToggleShowAllUcs"); }
void RouteWizardRecorder::ToggleShowAllDimensions() { Log("ToggleShowAllDimensions"); }
void RouteWizardRecorder::UpdatePointInfo() { Log("UpdatePointInfo"); }
void RouteWizardRecorder::ShowDirection(double x, double y, double z) {
  Log("ShowDirection " + Number(x) + " " + Number(y) + " " + Number(z));
}
void RouteWizardRecorder::ShowCoordinates(double length, double angle) {
  Log("ShowCoordinates " + Number(length) + " " + Number(angle));
}
void RouteWizardRecorder::ShowLength(double length, bool empty) {
  Log("ShowLength " + (empty ? std::string("empty") : Number(length)));
}
void RouteWizardRecorder::UncheckCoordinateButtons() { Log("UncheckCoordinateButtons"); }
void RouteWizardRecorder::UpdateOptionButtons() { Log("UpdateOptionButtons"); }
void RouteWizardRecorder::UpdateUndoButtons() { Log("UpdateUndoButtons"); }
void RouteWizardRecorder::SetBasePlaneXY() { Log("SetBasePlaneXY"); }
void RouteWizardRecorder::SetBasePlaneXZ() { Log("SetBasePlaneXZ"); }
void RouteWizardRecorder::SetBasePlaneYZ() { Log("SetBasePlaneYZ"); }
void RouteWizardRecorder::SetAxisDirectionX() { Log("SetAxisDirectionX"); }
void RouteWizardRecorder::SetAxisDirectionY() { Log("SetAxisDirectionY"); }
void RouteWizardRecorder::SetAxisDirectionZ() { Log("SetAxisDirectionZ"); }
bool RouteWizardRecorder::IsButtonChecked(int id) {
  Log("IsButtonChecked " + std::to_string(id));
  // Looked up with find, because operator[] would add an entry to the log for every button merely
  // asked about.
  const auto it = m_log.buttons.find(id);
  return it != m_log.buttons.end() && it->second;
}
void RouteWizardRecorder::SetButtonChecked(int id, bool checked) {
  Log("SetButtonChecked " + std::to_string(id) + (checked ? " true" : " false"));
  m_log.buttons[id] = checked;
}
double RouteWizardRecorder::GetEditValue(int id) {
  Log("GetEditValue " + std::to_string(id));
  const auto it = m_log.values.find(id);
  return it == m_log.values.end() ? 0.0 : it->second;
}

bool RouteWizardRecorder::CreatePopup(HWND) {
  Log("CreatePopup");
  return true;
}
bool RouteWizardRecorder::ShowForDimension(bool show) {
  Log(std::string("ShowForDimension ") + (show ? "true" : "false"));
  // Kept in the shared log, where IsPopupVisible reads it; CreatePopup alone does not make the
  // popup visible.
  m_log.popupShown = show;
  return show;
}
bool RouteWizardRecorder::IsPopupVisible() {
  Log("IsPopupVisible");
  return m_log.popupShown;
}
void RouteWizardRecorder::SetPopupPosition(POINT position) {
  Log("SetPopupPosition " + std::to_string(position.x) + " " + std::to_string(position.y));
}
void RouteWizardRecorder::SetValueText(const WCHAR* text) {
  std::string narrow;
  // A null text is logged as empty quotes. Each UTF-16 unit above 0x7F becomes one question mark,
  // so a surrogate pair gives two.
  for (const WCHAR* p = text; p && *p; ++p)
    narrow += *p < 0x80 ? static_cast<char>(*p) : '?';
  Log("SetValueText \"" + narrow + "\"");
}
void RouteWizardRecorder::UpdateLayout() { Log("UpdateLayout"); }
bool RouteWizardRecorder::IsMeasureDown() {
  Log("IsMeasureDown");
  return m_log.measureDown;
}
double RouteWizardRecorder::GetPopupValue() {
  Log("GetPopupValue");
  // The popup's value sits among the edit values under its own id, and reads as 0 until the owner
  // sets it.
  const auto it = m_log.values.find(RWC_POPUP_VALUE);
  return it == m_log.values.end() ? 0.0 : it->second;
}

void RouteWizardRecorder::UpdateBendRadius() { Log("UpdateBendRadius"); }
void RouteWizardRecorder::FillParameterList() { Log("FillParameterList"); }
void RouteWizardRecorder::SetFittingMode(int mode) { Log("SetFittingMode " + std::to_string(mode)); }
bool RouteWizardRecorder::ChooseFitting(int pointId, int&, DbId&) {
  Log("ChooseFitting " + std::to_string(pointId));
  // Nothing is chosen, and the caller's kind and part key stay as they were.
  return false;
}
void RouteWizardRecorder::UpdateButtons(bool enable) {
  Log(std::string("UpdateButtons ") + (enable ? "true" : "false"));
}
void RouteWizardRecorder::RefreshArmature() { Log("RefreshArmature"); }
void RouteWizardRecorder::RefreshArmatureLists() { Log("RefreshArmatureLists"); }
