/*
 * Holds the pipe display settings in one module-wide record and keeps part of it in step with the
 * host. InitPipeSettings writes the defaults first and registers the reactor last, so a change
 * reported later replaces a default and not the other way round. A new value meets
 * OnParamChanging, which may refuse it, while OnParamChanged copies a reported value into the
 * record. The default-parameter functions at the end leave the record alone: they forward to the
 * host's manager and give a fixed answer when there is none.
 */
#include "PipeSettings.h"

#include <algorithm>
#include <numbers>

#include "DuctoraModule.h"

PipeDisplaySettingsData PipeDisplaySettings;
CPipeParamReactor gPipeParamReactor;

// Limited on reading because OnParamChanged stores the host's number unchecked: 0 becomes 1 and
// 270 becomes 180.
int PipeCompassTickAngle() { return std::clamp(PipeDisplaySettings.compassTickAngle, 1, 180); }

HRESULT CPipeParamReactor::OnParamChanging(IKyObject*, const int& nParamKey, DWORD, HRESULT* pResult,
                                           const KYRVariant& newValue) {
  if (GetParamId(nParamKey) != PIPEPRM_ROUTE_TEXT_HEIGHT)
    return S_OK;
  // The refusal is written first, so both early returns below leave it in place and the accepted
  // path alone replaces it.
  if (pResult)
    *pResult = E_FAIL;
  // The type is checked before GetInt is used. In the unsigned range test below, 0 wraps round to
  // 4294967295, so one comparison refuses both ends, while 255 gives 254 and passes.
  if (newValue.GetType() != KYRVT_INT)
    return E_INVALIDARG;
  // 1 to 255: value - 1 at most 254 as unsigned.
  if (static_cast<DWORD>(newValue.GetInt()) - 1u > 254u)
    return E_FAIL;
  if (pResult)
    *pResult = S_OK;
  return S_OK;
}

HRESULT CPipeParamReactor::OnParamChanged(IKyObject*, const int& nParamKey, const KYRVariant& value) {
  PipeDisplaySettingsData& s = PipeDisplaySettings;
  switch (GetParamId(nParamKey)) {
  case PIPEPRM_ROUTING_STEP: s.routingStep = value.GetDouble(); break;
  case PIPEPRM_ROUTING_SWITCH: s.routingSwitch = value.GetBool(); break;
  case PIPEPRM_MIN_BEND_RATIO: s.minBendRatio = value.GetDouble(); break;
  case PIPEPRM_MIN_STRAIGHT_RATIO: s.minStraightRatio = value.GetDouble(); break;
  case PIPEPRM_PREVIEW_COLOR: s.previewColor = value.GetInt(); break;
  case PIPEPRM_COMPASS_COLOR: s.compassColor = value.GetInt(); break;
  case PIPEPRM_COMPASS_DIAMETER: s.compassDiameter = value.GetDouble(); break;
  case PIPEPRM_COMPASS_TICK_ANGLE: s.compassTickAngle = value.GetInt(); break;
  case PIPEPRM_COMPASS_LABELS: s.compassLabels = value.GetBool(); break;
  case PIPEPRM_COMPASS_SWITCH: s.compassSwitch = value.GetBool(); break;
  default:
    // The route parameters are read by the routing run itself.
    break;
  }
  return S_OK;
}

HRESULT InitPipeSettings() {
  PipeDisplaySettingsData& s = PipeDisplaySettings;
  s.previewColor = 0x00FF00;
  s.compassColor = 0xFFFF00;
  s.minFilletAngle = std::numbers::pi / 180.0;
  s.minStraightRatio = 2.0;
  s.minBendRatio = 2.0;
  s.compassDiameter = 150.0;
  s.compassTickAngle = 15;
  s.compassLabels = true;
  s.compassSwitch = true;
  s.routeColor = 0x404080;
  s.routePreviewColor = 0xFFFF80;
  s.routeFlag8Color = 0xFF00FF;
  s.routeFlag4Color = 0;
  s.routeFlag10Color = 0x4080FF;
  s.routeTextColor = 0xFFFF;
  s.routeArrowColor = 255;
  s.routeArrow2Color = 0xFF0000;
  s.fittingMarkerColor = 255;
  s.fittingMarker2Color = 0xFF0000;
  s.routePreview2Color = 0xFFFF;
  s.routeTextHeight = 20;
  // The defaults are already in place here, so the settings are usable even when registration
  // fails.
  if (!gpKyContext)
    return E_FAIL;
  return gpKyContext->addEventsSink(&gPipeParamReactor, 0, KyCoreGetModuleToken(0));
}

void UnregisterPipeParamReactor() {
  if (gpKyContext)
    gpKyContext->removeEventsSink(&gPipeParamReactor, 0);
}

bool GetDefaultParamValue(int id, DWORD flags, int reserved) {
  bool value = false;
  if (gpKyDefParamManager)
    gpKyDefParamManager->getParamBool(id, &value, flags, static_cast<DWORD>(reserved));
  return value;
}

HRESULT SetDefaultParamValue(int id, const KYRVariant& value, DWORD flags, int /*reserved*/) {
  return gpKyDefParamManager ? gpKyDefParamManager->setParam(id, value, flags) : E_POINTER;
}

int EditDefaultParamPage(HWND parent, const WCHAR* pageId, int reserved) {
  return gpKyDefParamManager ? gpKyDefParamManager->editParamPage(parent, pageId, static_cast<DWORD>(reserved))
                             : IDCANCEL;
}
