// The input's bytes, one character each, are the text value "PipelineSettings" of the host
// settings section "KYR_Ductora", from which the routing command's run on a new route
// (mode 1, no entity) loads its pipeline settings. The routing loop's stand-in gives up at
// the start. Whatever the text, the run ends without a crash; a text that is no stream's
// text form leaves the route's pipeline settings empty, and a run that ends with a result of
// 1 (the start given up) leaves no route entity behind.

#include "RouteCmd/RouteCommands.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "kyrCmdPipingTestAccess.h"
#include "RouteObj/RouteEntity.h"

#include <KyManagers.h>
#include <KyTypHost.h>
#include <KyrStream.h>
#include <kywin/testing.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_route_settings_text {

namespace {

void Check(bool ok) {
  if (!ok)
    std::abort();
}

size_t RouteEntities() {
  ObjectQuery query;
  query.m_classIds.Add(CLSID_KyRouteEntity);
  kyrWorkIDArray ids;
  gpKyObjManager->queryObjects(query, ids);
  return static_cast<size_t>(ids.GetSize());
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_route_settings_text, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  static const bool once = [] {
    // The module's start-up installs the routing command the route model reaches; here the
    // target links the plug-in's objects and installs it itself.
    InstallRoutingCommand(true);
    kytyp::ResetHost();
    kytyp::NewDocument(u"Model");
    gpKyObjManager->registerClass(CLSID_KyRouteEntity, CreateRouteEntity, u"Route", 62, u"RouteEntity", 0);
    return true;
  }();
  (void)once;
  std::u16string text;
  for (size_t i = 0; i < size; ++i)
    if (data[i])
      text += static_cast<char16_t>(data[i]);
  IKySettingsSection* section = gpKyContext->getSettingsSection(u"KYR_Ductora");
  Check(section != nullptr);
  section->setString(u"PipelineSettings", text.c_str());
  section->release();

  IKyrStream* probe = nullptr;
  Check(SUCCEEDED(kyrCreateStream(&probe, 0)));
  const bool refused = text.empty() || FAILED(probe->loadFromText(text.c_str()));
  probe->Release();

  const size_t before = RouteEntities();
  {
    kyrCmdPiping command;
    RouteStartRecord start;
    const int result = command.Execute(&start);
    if (refused)
      Check(TestFields(command).m_routeManager.GetPipelineSettings().m_nPipelineType == 0 &&
            TestFields(command).m_routeManager.GetPipelineSettings().m_categories.GetSize() == 0);
    if (result == 1)
      Check(RouteEntities() == before);
  }
  RoutingCommandStandIn().Reset();
  kywin::ClearDebugOutput();
  kytyp::ClearHostCalls();
  return 0;
}

} // namespace fuzz_route_settings_text
