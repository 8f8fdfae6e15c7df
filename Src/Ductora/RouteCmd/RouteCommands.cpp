/*
 * Runs the routing command from start to finish and offers it to the route model as a service. A
 * run resolves its argument to a start record, then executes one command object after another
 * while each leaves a follow-up entity. The global pointer to the active command is set only
 * around each execution and blocks a nested run. A separate test entry starts a route with fixed
 * values through the pipeline commander.
 */
#include "RouteCmd/RouteCommands.h"

#include "RouteTypes/RouteTypes.h"

#include "RouteCmd/kyrCmdPiping.h"

#include <KYRVariant.h>
#include <KyManagers.h>

#include <cstring>
#include <memory>

namespace {

// The "route" handler's work (RunRouteCommandWithResult forwards to it).
HRESULT RunRoutingCommand(KYRVariant* pArg) {
  if (gpActiveRoutingCommand)
    return S_FALSE;
  RouteStartRecord start;
  if (pArg && pArg->GetType() != KYRVT_EMPTY) {
    const RouteStartRecord* record = pArg->GetType() == KYRVT_INT64 ? FindRouteStartRecord(pArg->GetInt64()) : nullptr;
    if (!record) {
      // Only a registered handle names a record: a number from elsewhere is never an address.
      OutputDebugStringA("Ductora: the command \"route\" takes no argument but a start record's handle\n");
      return E_INVALIDARG;
    }
    // Working on a copy keeps the registered record unchanged when the loop below resets its
    // fields.
    start = *record;
  }
  HRESULT first = S_OK;
  bool firstRun = true;
  do {
    std::unique_ptr<kyrCmdPiping> command(new kyrCmdPiping);
    gpActiveRoutingCommand = command.get();
    const int result = command->Execute(&start);
    gpActiveRoutingCommand = nullptr;
    // Only the first run's outcome reaches the caller. Its success codes collapse to S_OK, so
    // S_FALSE is left to mean that a command was already active.
    if (firstRun)
      first = FAILED(result) ? static_cast<HRESULT>(result) : S_OK;
    firstRun = false;
    start.m_idEntity = kyrWorkID();
    if (!kyrIsNullWorkID(command->StartRecord().m_idFollowUp)) {
      const kyrWorkID followUp = command->StartRecord().m_idFollowUp;
      // A follow-up starts from a fresh record holding just the entity, so the caller's other
      // start values apply to the first run alone.
      start = RouteStartRecord();
      start.m_idEntity = followUp;
    }
  } while (!kyrIsNullWorkID(start.m_idEntity));
  return first;
}

class PipingCommandService final : public RoutingCommandService {
public:
  std::unique_ptr<RoutingCommandAccess> NewCommand() override { return NewPipingCommandAccess(); }
  std::unique_ptr<RoutingCommandAccess> Access(kyrCmdPiping& command) override {
    return PipingCommandAccessOf(command);
  }
  HRESULT Run(KYRVariant* pArg) override { return RunRoutingCommand(pArg); }
};

PipingCommandService gPipingCommandService;

} // namespace

void InstallRoutingCommand(bool install) {
  // The service is a static object, so uninstalling just clears the pointer, and a different
  // service installed meanwhile stays in place.
  if (install)
    SetRoutingCommandService(&gPipingCommandService);
  else if (GetRoutingCommandService() == &gPipingCommandService)
    SetRoutingCommandService(nullptr);
}

bool TestStartPipeline() {
  if (!gpKyObjManager)
    return false;
  IKyObject* object = nullptr;
  if (FAILED(gpKyObjManager->createObject(&object, CLSID_KyPipelineCommander, 0)) || !object)
    return false;
  // The smart pointer holds its own reference, so the creation reference is dropped before the
  // test and neither outcome leaks it.
  MComQIPtr<IKyPipelineCommander, &IID_IKyPipelineCommander> commander(object);
  object->Release();
  if (!commander)
    return false;
  RouteStartParameters params;
  params.m_nPipelineType = 4;
  params.m_dDiameter = 20.0;
  params.m_dWall = 2.0;
  const ULONGLONG tubeBits = 0x52645C4596D2EF80ull;
  double tubeKey = 0.0;
  // Copying the bytes keeps the key's exact bit pattern; a numeric conversion would produce a
  // different double.
  std::memcpy(&tubeKey, &tubeBits, sizeof(tubeKey));
  params.m_tubeKey.SetFromDouble(tubeKey);
  params.m_start = KyGePoint3d(57.943, -3.106, 318.452);
  params.m_firstDirection = KyGeVector3d(0.0, 0.0, 1.0);
  params.m_secondDirection = params.m_firstDirection.perpVector();
  GUID reference{};
  if (CLSIDFromString(u"{20DB7644-A4DA-4825-9B5A-DFAAC32B638D}", &reference) == S_OK)
    params.m_idReference = kyrWorkID(reference);
  commander->startRoute(params);
  return true;
}

void TestStartPipelineCommand(KYRVariant*) { TestStartPipeline(); }
