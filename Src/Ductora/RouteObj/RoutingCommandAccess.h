// What the route model and the route tools ask of the routing command. The command
// (kyrCmdPiping, RouteCmd) is built on the route model and its tools, so they do not include
// it: they reach a command through the interface below, and make, wrap and run one through
// the service the command's side installs at start-up (RoutingCommandService). The functions
// at the end forward to that service, and answer "nothing" (null, E_UNEXPECTED) while none is
// installed. The start record registry and the global that says which command runs are owned
// here.
#pragma once

#include <windows.h>

#include "PipeTools/PipeTools.h"
#include "RouteObj/RouteEntity.h"
#include "RouteObj/RouteManager.h"
#include "RouteTypes/RouteTypes.h"

#include <memory>

class KYRVariant;
class kyrCmdPiping;
struct RouteChangeRecord;
using PendingPipeChange = RouteChangeRecord;

// The routing command that is running, or null. At most one runs at a time: the route
// entity's edit request, the commander, the script functions and the events sink start
// nothing and leave stored routes alone while it is set.
extern kyrCmdPiping* gpActiveRoutingCommand;

// One routing command as the code below it sees it: the members and operations of
// kyrCmdPiping that the commander, the notification reactor, the events sink, the script
// functions and the route services use, under the command's own names.
class RoutingCommandAccess {
public:
  virtual ~RoutingCommandAccess() = default;

  // The command itself (to make it the active one).
  virtual kyrCmdPiping* Command() = 0;

  // ---- Members ----
  virtual KyRouteManager& RouteManager() = 0;
  virtual IKy3dAssembly* Assembly() = 0;
  virtual IKyPreview* Preview() = 0;
  // The host ids of the preview space and of the preview container.
  virtual const kyrWorkID& PreviewSpaceId() = 0;
  virtual const kyrWorkID& PreviewContainerId() = 0;
  virtual IKyRouteEntity* RouteEntity() = 0;

  // ---- Operations ----
  virtual HRESULT LoadJointCatalogue() = 0;
  virtual HRESULT LoadRoute(IKyrStream* header, IKyrStream* geometry, IKyrStream* settings, IKyrStream* fittings,
                            IKyrStream* extra) = 0;
  virtual bool MergePipelineSettings() = 0;
  virtual HRESULT SyncWithHost() = 0;
  // Keeps the route as it now lies (sketch units) as the state the next synchronisation
  // compares with.
  virtual void KeepSketchBaseline() = 0;
  // Stores a new route entity in the command; null when the host makes none.
  virtual IKyRouteEntity* MakeRouteEntity() = 0;
  virtual int FindTubeType(const DbId& key) = 0;
  virtual bool BuildTubes() = 0;
  virtual bool FindTubes() = 0;
  virtual bool UpdateFittings(bool checkOnly) = 0;
  virtual bool UpdateReferencePipes() = 0;
  virtual HRESULT ClearGraphics() = 0;
  virtual int ApplyNewDiameter(const PendingPipeChange* change) = 0;
  virtual bool RecordPlacedParts() = 0;
  virtual double GetTubeDiameter(int pipelineType, double nominal) = 0;
  virtual bool ReadTubeTypeParameters(const DbId& elementId, MObjPtr<IDBElement>& element, PipePartPtr& part,
                                      int pipelineType, int tubeMaking, int series, double& diameter, double& wall,
                                      double& passage, EntityParamArray& params) = 0;
};

// How the route model makes, wraps and runs a routing command: the command's side
// implements it and installs it at start-up (InstallRoutingCommand, RouteCmd), and takes it
// away at unload.
class RoutingCommandService {
public:
  virtual ~RoutingCommandService() = default;

  // A new routing command of its own (not the active one), for work on a stored route.
  virtual std::unique_ptr<RoutingCommandAccess> NewCommand() = 0;
  // The command, which stays the caller's.
  virtual std::unique_ptr<RoutingCommandAccess> Access(kyrCmdPiping& command) = 0;
  // Runs "route" as RunRouteCommandWithResult says.
  virtual HRESULT Run(KYRVariant* pArg) = 0;
};

// The service in use (null: none); it stays the installer's. Returns the one it replaced.
RoutingCommandService* SetRoutingCommandService(RoutingCommandService* service);
RoutingCommandService* GetRoutingCommandService();

// A new routing command of its own (not the active one), for work on a stored route; null
// while no service is installed.
std::unique_ptr<RoutingCommandAccess> NewRoutingCommand();
// The command, which stays the caller's; null while no service is installed.
std::unique_ptr<RoutingCommandAccess> AccessRoutingCommand(kyrCmdPiping& command);

// "route": runs the routing command, then each follow-up route it names, one command object
// per run. Without an argument, or with an empty one, the run starts from a default record
// (mode 1, no entity); otherwise the argument must be a 64-bit integer that is the handle of
// a registered start record (RegisterRouteStartRecord). Anything else is refused with a debug
// line and nothing runs.
void RunRouteCommand(KYRVariant* pArg);
// The same, answering: S_FALSE when a routing command is active already (nothing runs),
// E_INVALIDARG for a refused argument, E_UNEXPECTED (with a debug line, nothing runs) while
// no service is installed, else the first run's failure code, or S_OK for a run that
// succeeded (0 or 1).
HRESULT RunRouteCommandWithResult(KYRVariant* pArg);

// Start records are handed to the "route" handler by handle, never by address: a number
// that arrives in a command argument (from a script, say) then finds a live record or
// nothing. A handle is never given out twice; 0 is no handle.
LONGLONG RegisterRouteStartRecord(RouteStartRecord* record);
// The record of the handle while it is registered; null otherwise.
RouteStartRecord* FindRouteStartRecord(LONGLONG handle);
void UnregisterRouteStartRecord(LONGLONG handle);
