// The pipe display settings: colours, the two size ratios of a pipe, the look of the
// compass and the colours and text height of the route graphics, kept as plain module
// values so that drawing code never asks the host. The user sets them as host
// parameters; start-up gives them their defaults and registers the parameter reactor,
// which copies the pipe part whenever the host reports a change and refuses bad route
// text heights. The route part is read afresh from the host at the start of every
// routing run. The host's default parameters by number and its settings pages are read and
// opened here too.
#pragma once

#include <windows.h>

#include <KYRTypes.h>
#include <KYRVariant.h>

// Host parameter ids of the settings.
enum PipeSettingParam : int {
  PIPEPRM_ROUTING_STEP = 14154,          // double
  PIPEPRM_ROUTING_SWITCH = 14155,        // bool
  PIPEPRM_MIN_BEND_RATIO = 16001,        // double, x nominal diameter
  PIPEPRM_MIN_STRAIGHT_RATIO = 16002,    // double, x nominal diameter
  PIPEPRM_PREVIEW_COLOR = 16003,         // int
  PIPEPRM_COMPASS_COLOR = 16005,         // int
  PIPEPRM_COMPASS_DIAMETER = 16006,      // double
  PIPEPRM_COMPASS_TICK_ANGLE = 16007,    // int, degrees
  PIPEPRM_COMPASS_LABELS = 16008,        // bool
  PIPEPRM_COMPASS_SWITCH = 16009,        // bool
  PIPEPRM_ROUTE_COLOR = 16010,           // int
  PIPEPRM_ROUTE_PREVIEW_COLOR = 16011,   // int
  PIPEPRM_ROUTE_FLAG8_COLOR = 16012,     // int
  PIPEPRM_ROUTE_FLAG4_COLOR = 16013,     // int
  PIPEPRM_ROUTE_FLAG10_COLOR = 16014,    // int
  PIPEPRM_ROUTE_TEXT_COLOR = 16015,      // int
  PIPEPRM_ROUTE_ARROW_COLOR = 16016,     // int
  PIPEPRM_ROUTE_ARROW2_COLOR = 16017,    // int
  PIPEPRM_FITTING_MARKER_COLOR = 16018,  // int
  PIPEPRM_FITTING_MARKER2_COLOR = 16019, // int
  PIPEPRM_ROUTE_PREVIEW2_COLOR = 16020,  // int
  PIPEPRM_ROUTE_TEXT_HEIGHT = 16022,     // int, 1 to 255
};

// The settings. Colours are handed to the host's preview geometry as they are. All zero
// at load; InitPipeSettings gives every field but the two routing values its default.
struct PipeDisplaySettingsData {
  int previewColor;        // 16003: pipe preview curves of the pipe tools
  int compassColor;        // 16005
  double minFilletAngle;   // one degree in radians; no parameter changes it
  double minStraightRatio; // 16002: minimum straight = ratio x nominal diameter x scale
  double minBendRatio;     // 16001: minimum bend radius = ratio x nominal diameter x scale
  double compassDiameter;  // 16006
  int compassTickAngle;    // 16007, degrees; see PipeCompassTickAngle
  bool compassLabels;      // 16008: the compass shows its angle labels
  bool compassSwitch;      // 16009
  bool routingSwitch;      // 14155, read by the routing command
  int routeColor;          // 16010: route object, normal state
  int routePreviewColor;   // 16011: preview of the routing command
  int routeFlag8Color;     // 16012: route object with state flag 8; the current segment
  int routeFlag4Color;     // 16013: route object with state flag 4
  int routeFlag10Color;    // 16014: route object with state flag 0x10; highlighted sub-route
  int routeTextColor;      // 16015: route texts and dimensions
  int routeArrowColor;     // 16016: arrows and dimensions of the routing command
  int routeArrow2Color;    // 16017: second arrow colour
  int fittingMarkerColor;  // 16018
  int fittingMarker2Color; // 16019
  int routePreview2Color;  // 16020: further preview colour of the routing command
  int routeTextHeight;     // 16022, 1 to 255
  double routingStep;      // 14154, read by the routing command
};

extern PipeDisplaySettingsData PipeDisplaySettings;

// The compass tick angle as the compass uses it: the setting limited to 1 to 180 degrees.
int PipeCompassTickAngle();

// The host's parameter reactor of the settings. The host passes the parameter as a key
// whose first field is the parameter id.
class CPipeParamReactor final : public IKyEventsSink {
public:
  CPipeParamReactor() noexcept = default;

  // Vets a new value: only the route text height (16022) is checked, and only an integer
  // from 1 to 255 is accepted. A refusal leaves *pResult at E_FAIL and answers E_FAIL, or
  // E_INVALIDARG for a value that is no integer.
  HRESULT OnParamChanging(IKyObject* pSource, const int& nParamKey, DWORD dwFlags, HRESULT* pResult,
                          const KYRVariant& newValue) override;
  // Copies a changed pipe parameter (14154, 14155, 16001 to 16003, 16005 to 16009) into
  // the settings; the route parameters are read by the routing run. Answers 0.
  HRESULT OnParamChanged(IKyObject* pSource, const int& nParamKey, const KYRVariant& value) override;
};

extern CPipeParamReactor gPipeParamReactor;

// The parameter id of the host's parameter key.
inline int GetParamId(const int& nParamKey) { return nParamKey; }

// Gives every setting its default (all but 14154 and 14155), then registers the reactor
// with the host, on every call. Answers the host's result (E_FAIL without a host context).
HRESULT InitPipeSettings();
// Unregisters the reactor. Called by KYRUnInit.
void UnregisterPipeParamReactor();

// The host's boolean default parameter (false when the host has none).
bool GetDefaultParamValue(int id, DWORD flags, int reserved);
HRESULT SetDefaultParamValue(int id, const KYRVariant& value, DWORD flags, int reserved);
// Opens a host settings page; its answer (IDOK 1), IDCANCEL without a host.
int EditDefaultParamPage(HWND parent, const WCHAR* pageId, int reserved);
