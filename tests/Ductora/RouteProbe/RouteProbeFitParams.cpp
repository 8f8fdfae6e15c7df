// RouteProbe: the routing command's fitting parameters on a part of the active document.
//   RP_FitParams "part" type kind mode diameter wall   writes the pipeline's options
//                (mode 1) or port sizes (mode 2) of a pipeline of the type, with its
//                default options and those sizes, into the part, and logs the answer
//                and then the part's parameters and second list as they are afterwards.
#include "RouteProbeFitParams.h"

#include "RouteCmd/kyrCmdPiping.h"
#include "kyrCmdPipingTestAccess.h"
#include "RouteTools/TubeJointCatalogue.h"

#include <KYRVariant.h>
#include <KyPartObject.h>
#include <KyrHostUtils.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {
namespace probe_fit_params {

void Log(const std::string& line) {
  std::u16string text(line.begin(), line.end());
  gpKyContext->logMessage(reinterpret_cast<const WCHAR*>(text.c_str()));
}

std::string Narrow(const WCHAR* text) {
  std::string out;
  for (const WCHAR* p = text; p && *p; ++p)
    out += *p < 0x80 ? static_cast<char>(*p) : '?';
  return out;
}

void LogList(const char* title, const EntityParamArray& list) {
  std::string line = title;
  for (int i = 0; i < list.GetSize(); ++i) {
    const EntityParam& p = list[i];
    char value[48];
    std::snprintf(value, sizeof value, "=%.10g", p.m_dValue);
    line += " " + Narrow(p.m_strName) + (p.m_nType == KYRPARAM_NUMBER ? std::string(value) : std::string());
  }
  Log(line);
}

int RP_FitParams(int argc, EntityParam* args, const kyrWorkID&, void*) {
  if (argc != 6 || args[0].m_nType != KYRPARAM_TEXT || !gpKyContext || !gpKyObjManager)
    return 0;
  for (int i = 1; i < 6; ++i)
    if (args[i].m_nType != KYRPARAM_NUMBER)
      return 0;
  KYRVariant id;
  MObjPtr<IKyObject> object;
  if (!id.FromString(KYRVT_WORKID, args[0].m_strText) || FAILED(gpKyObjManager->getObject(object, id.GetWorkId())) ||
      !object) {
    Log("fit params: no part " + Narrow(args[0].m_strText));
    return 2;
  }
  MComQIPtr<IKyPartObject, &IID_IKyPartObject> part(static_cast<IKyObject*>(object));
  if (!part) {
    Log("fit params: " + Narrow(args[0].m_strText) + " is no part");
    return 2;
  }
  const int type = static_cast<int>(args[1].m_dValue);
  const int kind = static_cast<int>(args[2].m_dValue);
  const int mode = static_cast<int>(args[3].m_dValue);
  const auto command = std::make_unique<kyrCmdPiping>();
  PipelineSettings& settings = TestFields(command).m_routeManager.GetPipelineSettings();
  FillJointDefaults(type, settings);
  settings.m_dDiameter = args[4].m_dValue;
  settings.m_dWall = args[5].m_dValue;
  EntityParamArray params;
  const bool done = command->SetFittingParameters(part, params, kind, mode);
  Log("fit params type " + std::to_string(type) + " kind " + std::to_string(kind) + " mode " + std::to_string(mode) +
      ": " + (done ? "true" : "false"));
  EntityParamArray now;
  if (SUCCEEDED(part->getParameters(now, 0)))
    LogList("  parameters", now);
  if (SUCCEEDED(part->getParameters(now, 1)))
    LogList("  second", now);
  return done ? 1 : 2;
}

} // namespace probe_fit_params
} // namespace

void RegisterFitParamsProbe() { RegisterParserFunction(probe_fit_params::RP_FitParams, u"RP_FitParams"); }
