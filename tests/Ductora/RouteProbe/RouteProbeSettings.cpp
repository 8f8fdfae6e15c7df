// RouteProbe's application of the wizard's settings pages to the probe command's route
// (RP_Command; its wizard is the recording double, whose snapshot is the settings page's):
//
//   RP_HeaderFlags "hex"             the route header's flag word (hexadecimal text)
//   RP_Settings "size" n value       one of the route's six sizes (0 diameter, 1 wall, 2 minimal
//                                    bending radius, 3 minimal straight length, 4 minimal and 5
//                                    maximal pipe length), as the settings page edits it
//   RP_Settings "pipeline" type      the route's pipeline type alone
//   RP_Settings "load"               the settings page's snapshot taken from the route
//   RP_Settings "type" [page]        ApplyPipelineType with the wizard on that page (2)
//   RP_Settings "apply" [page]       ApplySettingsPage (the wizard's OK) on that page (2)
//   RP_Settings "sync" 0|1           SyncModifiedRoute with force
//   RP_Settings "points"             ApplyPointFlags
//   RP_Settings "catalogue"          RefreshPartCatalogue
//   RP_Settings "page"               EditRouteSettings (the host page "15003", answered by
//                                    kyhost "answer dialog N")
// Each logs the answer and the header's flag word, and answers 1 when done, 2 when the step
// answered false, 0 for arguments it does not take.
#include "RouteCmd/kyrCmdPiping.h"
#include "kyrCmdPipingTestAccess.h"
#include "RouteDlg/RouteWizardRecorder.h"

#include <KyrHostUtils.h>
#include <kyrparser.h>

#include <cstdio>
#include <cstdlib>
#include <string>

kyrCmdPiping* RouteProbeCommand();
void RouteProbeLog(const std::string& line);
void RegisterRouteProbeSettings();

namespace {
namespace probe_settings {

bool IsText(const EntityParam& arg, const char16_t* text) {
  return arg.m_nType == KYRPARAM_TEXT && std::u16string(static_cast<const WCHAR*>(arg.m_strText)) == text;
}

std::string Hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
  return text;
}

void LogResult(kyrCmdPiping& c, const std::string& step, const std::string& answer) {
  RouteProbeLog(step + " " + answer + ", header " + Hex(TestFields(c).m_routeManager.GetHeader().m_dwFlags));
}

int RP_SetHeaderFlags(int argc, EntityParam* args, const kyrWorkID&, void*) {
  kyrCmdPiping* c = RouteProbeCommand();
  if (!c || argc != 1 || args[0].m_nType != KYRPARAM_TEXT)
    return 0;
  std::string text;
  for (const WCHAR* p = args[0].m_strText; *p; ++p) {
    if (*p >= 0x80)
      return 0;
    text += static_cast<char>(*p);
  }
  char* end = nullptr;
  const unsigned long value = std::strtoul(text.c_str(), &end, 16);
  if (text.empty() || *end || value > 0xFFFFFFFFul)
    return 0;
  TestFields(c).m_routeManager.GetHeader().m_dwFlags = static_cast<DWORD>(value);
  return 1;
}

int RP_Settings(int argc, EntityParam* args, const kyrWorkID&, void*) {
  kyrCmdPiping* c = RouteProbeCommand();
  if (!c || argc < 1 || argc > 3 || args[0].m_nType != KYRPARAM_TEXT)
    return 0;
  PipelineSettings& settings = TestFields(c).m_routeManager.GetPipelineSettings();
  if (IsText(args[0], u"size")) {
    if (argc != 3 || args[1].m_nType != KYRPARAM_NUMBER || args[2].m_nType != KYRPARAM_NUMBER)
      return 0;
    double* sizes[] = {&settings.m_dDiameter,    &settings.m_dWall,          &settings.m_dMinBendRadius,
                       &settings.m_dMinStraight, &settings.m_dMinPipeLength, &settings.m_dMaxPipeLength};
    const double n = args[1].m_dValue;
    if (!(n >= 0 && n <= 5) || n != static_cast<int>(n))
      return 0;
    *sizes[static_cast<int>(n)] = args[2].m_dValue;
    return 1;
  }
  if (argc == 3)
    return 0;
  if (IsText(args[0], u"pipeline")) {
    if (argc != 2 || args[1].m_nType != KYRPARAM_NUMBER)
      return 0;
    settings.m_nPipelineType = static_cast<int>(args[1].m_dValue);
    return 1;
  }
  if (argc == 2 && args[1].m_nType != KYRPARAM_NUMBER)
    return 0;
  const int number = argc == 2 ? static_cast<int>(args[1].m_dValue) : -1;
  RouteWizardRecording().activePage = number >= 0 ? number : 2;
  bool ok = true;
  if (IsText(args[0], u"load") && argc == 1) {
    ok = c->LoadSettingsPage();
    LogResult(*c, "load", ok ? "true" : "false");
  } else if (IsText(args[0], u"type")) {
    ok = c->ApplyPipelineType(true);
    LogResult(*c, "type", ok ? "true" : "false");
  } else if (IsText(args[0], u"apply")) {
    ok = c->ApplySettingsPage();
    LogResult(*c, "apply", ok ? "true" : "false");
    RouteProbeLog("  page " + std::to_string(TestFields(c).m_routeManager.GetHeader().m_nState) + ", commit " +
                  std::to_string(TestFields(c).m_bCommit) + ", finish " + std::to_string(TestFields(c).m_bFinish));
  } else if (IsText(args[0], u"sync") && argc == 2) {
    ok = c->SyncModifiedRoute(number != 0);
    LogResult(*c, "sync", ok ? "true" : "false");
  } else if (IsText(args[0], u"points") && argc == 1) {
    ok = c->ApplyPointFlags();
    LogResult(*c, "points", ok ? "true" : "false");
  } else if (IsText(args[0], u"catalogue") && argc == 1) {
    ok = c->RefreshPartCatalogue();
    LogResult(*c, "catalogue", ok ? "true" : "false");
  } else if (IsText(args[0], u"page") && argc == 1) {
    const int answer = c->EditRouteSettings();
    LogResult(*c, "page", std::to_string(answer));
  } else {
    return 0;
  }
  RouteWizardRecording().activePage = 0;
  return ok ? 1 : 2;
}

} // namespace probe_settings
} // namespace

void RegisterRouteProbeSettings() {
  using namespace probe_settings;
  RegisterParserFunction(RP_Settings, u"RP_Settings");
  RegisterParserFunction(RP_SetHeaderFlags, u"RP_HeaderFlags");
}
