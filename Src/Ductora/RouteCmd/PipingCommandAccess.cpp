// The routing command behind the interface through which the route model and the route tools
// reach it (RouteObj/RoutingCommandAccess.h); the service the module installs hands these out.
#include "RouteCmd/RouteCommands.h"

#include "RouteCmd/kyrCmdPiping.h"

#include <memory>
#include <utility>

namespace {

// Forwards each interface call to one kyrCmdPiping and hands its result back unchanged, keeping no
// routing state of its own. The command is either borrowed or owned, depending on the constructor,
// and the two factory functions at the end choose between them. Calls go through m_command in both
// cases; m_owned only decides whether the command dies with this object.
class PipingCommandAccess final : public RoutingCommandAccess {
public:
  // Borrows: m_owned stays null, so the caller must keep the command alive longer than this
  // object.
  explicit PipingCommandAccess(kyrCmdPiping& command) : m_command(command) {}
  // The pointer must not be null, as it is dereferenced at once. The reference is bound before the
  // move empties the pointer.
  explicit PipingCommandAccess(std::unique_ptr<kyrCmdPiping> owned) : m_command(*owned), m_owned(std::move(owned)) {}

  // The pointer is not a transfer of ownership; deleting it would leave m_command dangling and,
  // for an owned command, free it twice.
  kyrCmdPiping* Command() override { return &m_command; }

  KyRouteManager& RouteManager() override { return m_command.RouteManager(); }
  IKy3dAssembly* Assembly() override { return m_command.Assembly(); }
  IKyPreview* Preview() override { return m_command.Preview(); }
  const kyrWorkID& PreviewSpaceId() override { return m_command.PreviewId(kRoutePreviewSpaceId); }
  const kyrWorkID& PreviewContainerId() override { return m_command.PreviewId(kRoutePreviewContainerId); }
  IKyRouteEntity* RouteEntity() override { return m_command.RouteEntity(); }

  HRESULT LoadJointCatalogue() override { return m_command.LoadJointCatalogue(); }
  // All five streams share one type, so the compiler would not notice two of them swapped; keep
  // the order the same here and in the command.
  HRESULT LoadRoute(IKyrStream* header, IKyrStream* geometry, IKyrStream* settings, IKyrStream* fittings,
                    IKyrStream* extra) override {
    return m_command.LoadRoute(header, geometry, settings, fittings, extra);
  }
  bool MergePipelineSettings() override { return m_command.MergePipelineSettings(); }
  HRESULT SyncWithHost() override { return m_command.SyncWithHost(); }
  void KeepSketchBaseline() override { m_command.KeepSketchBaseline(); }
  IKyRouteEntity* MakeRouteEntity() override { return m_command.MakeRouteEntity(); }
  int FindTubeType(const DbId& key) override { return m_command.FindTubeType(key); }
  bool BuildTubes() override { return m_command.BuildTubes(); }
  bool FindTubes() override { return m_command.FindTubes(); }
  bool UpdateFittings(bool checkOnly) override { return m_command.UpdateFittings(checkOnly); }
  bool UpdateReferencePipes() override { return m_command.UpdateReferencePipes(); }
  HRESULT ClearGraphics() override { return m_command.ClearGraphics(); }
  int ApplyNewDiameter(const PendingPipeChange* change) override { return m_command.ApplyNewDiameter(change); }
  bool RecordPlacedParts() override { return m_command.RecordPlacedParts(); }
  double GetTubeDiameter(int pipelineType, double nominal) override {
    return m_command.GetTubeDiameter(pipelineType, nominal);
  }
  // The non-const reference arguments are passed straight on, so whatever the command writes to
  // them lands in the caller's variables.
  bool ReadTubeTypeParameters(const DbId& elementId, MObjPtr<IDBElement>& element, PipePartPtr& part, int pipelineType,
                              int tubeMaking, int series, double& diameter, double& wall, double& passage,
                              EntityParamArray& params) override {
    return m_command.ReadTubeTypeParameters(elementId, element, part, pipelineType, tubeMaking, series, diameter, wall,
                                            passage, params);
  }

private:
  // Must stay declared before m_owned: members are initialised in declaration order, and the other
  // order would dereference an already emptied pointer.
  kyrCmdPiping& m_command;
  std::unique_ptr<kyrCmdPiping> m_owned;
};

} // namespace

std::unique_ptr<RoutingCommandAccess> NewPipingCommandAccess() {
  // The temporary unique_ptr selects the owning constructor and frees the command if allocating
  // the wrapper throws.
  return std::make_unique<PipingCommandAccess>(std::unique_ptr<kyrCmdPiping>(new kyrCmdPiping));
}

// Destroying the result leaves the command untouched, so several wrappers may refer to the same
// one.
std::unique_ptr<RoutingCommandAccess> PipingCommandAccessOf(kyrCmdPiping& command) {
  return std::make_unique<PipingCommandAccess>(command);
}
