// kyrCmdPiping, the routing command: one object per run of the "route" command, and the
// short-lived command that the pipeline commander and the route services use for its route
// manager and its load, merge, synchronisation and build steps.
//
// This is the command's stand-in until the interactive routing command and the route builder
// exist: it owns the real route manager, route entity holder, start record copy, catalogue
// and 3D assembly, but its run and its build steps only write a debug line
// ("kyrCmdPiping stand-in: ...") and answer success, or what a test scripted
// (RoutingCommandScript).
#pragma once

#include <windows.h>

#include "RouteObj/RouteEntity.h"
#include "RouteObj/RouteManager.h"
#include "RouteTypes/RouteTypes.h"
#include "RouteTools/PendingPipeChange.h"

#include <KyPartObject.h>
#include <KyRouteAssembly.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

typedef MComQIPtr<IKyRouteEntity, &IID_IKyRouteEntity> RouteEntityHolder;

class kyrCmdPiping {
public:
  DECLARE_KYRMEM_OPERATORS()

  // Takes the active assembly as IKy3dAssembly (empty when none is active).
  kyrCmdPiping();
  kyrCmdPiping(const kyrCmdPiping&) = delete;
  kyrCmdPiping& operator=(const kyrCmdPiping&) = delete;
  ~kyrCmdPiping();

  // One run with a copy of the start record (a default one of mode 1 when null).
  int Execute(const RouteStartRecord* start);
  // Points the catalogue holder at the catalogue array and fills it.
  HRESULT LoadJointCatalogue();
  // The five streams (any may be empty) into the command; always 0.
  HRESULT LoadRoute(IKyrStream* header, IKyrStream* geometry, IKyrStream* settings, IKyrStream* fittings,
                    IKyrStream* extra);
  bool MergePipelineSettings();
  // Hands the route to the 3D assembly's sketch.
  HRESULT SyncWithHost();
  // Every point position and segment geometry of the two lists through the matrix; false when
  // both are empty.
  bool TransformPointsAndSegments(const KyGeMatrix3d& matrix, RoutePointEntryArray& points,
                                  RouteSegmentEntryArray& segments);
  // The tube type's index in the command's tube cache; negative when not found.
  int FindTubeType(const DbId& key);
  bool BuildTubes();
  bool FindTubes();
  bool UpdateFittings(bool reposition);
  bool UpdateReferencePipes();

  KyRouteManager m_routeManager;
  RouteEntityHolder m_pRouteEntity;
  RouteStartRecord m_startRecord;
  SketchAdapterPtr m_p3dAssembly;
  KyrArray<PipelineSettings>* m_pCatalogue = nullptr;
  KyrArray<PipelineSettings> m_catalogue;
  // The sketch snapshot's points and segments as last handed to the assembly (host units).
  RoutePointEntryArray m_pointsBefore;
  RouteSegmentEntryArray m_segmentsBefore;
  KyrStringW m_caption;

  // ---- Route script functions, events sink and notification reactor ----
  // The catalogue tube of the pipeline type, tube type and series (the stand-in's tube table):
  // its name, and its "B", "s" and "Passage" into the three sizes and its parameters ("B", "s",
  // "D" when it has one, "Passage") into params. False, nothing changed, when none is found.
  bool ReadTubeTypeParameters(const kyrWorkID& part, KyrStringW& name, int pipelineType, int tubeType, int series,
                              double& diameter, double& wall, double& passage, KyrNamedValueList& params);
  // The tube's outer diameter for the joint kind and the nominal passage.
  double GetTubeDiameter(int jointKind, double passage);
  // Applies a pending pipe change to its stored route: 0 done, 1 rolled back, else a failure.
  int ApplyNewDiameter(const PendingPipeChange* change);
  // Records the route's placed parts in its part records after the fittings were read.
  void RecordPlacedParts();
  // Takes the preview down: the container and the space are let go and their ids forgotten.
  HRESULT ClearGraphics();
  // The run's preview container and the graphics space it draws in (the 3D server shows the
  // space's array), with the ids kept for them.
  typedef MComQIPtr<IKyPreview, &IID_IKyPreview> PreviewHolder;
  PreviewHolder m_pPreviewContainer;
  kyrWorkID m_idPreviewContainer;
  kyrGeomEntArray m_previewSpace;
  kyrWorkID m_idPreviewSpace;
  // ---- Fitting parameters and the pipeline size match (RouteCmd/kyrCmdPipingBuilder.cpp) ----

  // Writes the pipeline's options (mode 1) or the port sizes (mode 2) into a placed
  // fitting's parameters; params is filled from the part when it is empty. A value is
  // written only when it differs. When something was written the part is marked changed
  // (flags 0x2003), the list written back and read again, and the answer is whether the
  // write succeeded; true when nothing was written (and for other modes).
  bool SetFittingParameters(IKyPartObject* part, EntityParamArray& params, int elementKind, int mode);
  // Whether a port of that size (and, for the weld joint, that wall) suits the pipeline.
  bool MatchesPipelineDiameter(double size, double wall);
};

// The sketch snapshot's lists in the order of their ids.
void SortRoutePoints(RoutePointEntryArray& points);
void SortRouteSegments(RouteSegmentEntryArray& segments);

// What the stand-in answers and what it saw; tests set and read it, RoutingCommandScript()
// gives the one instance. A failing operation answers its code (HRESULT operations) or false.
struct RoutingCommandScript {
  int executeResult = 0;
  // Each run takes the front id (when any) as its follow-up route.
  std::deque<kyrWorkID> followUps;
  // Operation name (as in the debug line) to the code it answers.
  std::map<std::string, HRESULT> failures;
  // Called by every stand-in operation with its command, after its debug line.
  std::function<void(kyrCmdPiping&, const std::string&)> onCall;
  // Called inside every run, while the command is the active one.
  std::function<void(kyrCmdPiping&)> duringExecute;
  // The start records of the runs, and the operations called in order.
  std::vector<RouteStartRecord> runs;
  std::vector<std::string> calls;
  // The sketch snapshot's points (id, position) at the last SyncWithHost.
  std::vector<std::pair<int, KyGePoint3d>> syncedPoints;
  // The catalogue tubes ReadTubeTypeParameters finds by pipeline type, tube type and series
  // (the first that matches); D 0 is a tube without "D".
  struct Tube {
    int pipelineType = 0;
    int tubeType = 0;
    int series = 0;
    std::u16string name;
    double B = 0.0;
    double s = 0.0;
    double D = 0.0;
    double passage = 0.0;
  };
  std::vector<Tube> tubes;
  // What GetTubeDiameter answers (-1: the nominal passage it is given).
  double tubeDiameter = -1.0;
  // What ApplyNewDiameter answers, and the changes it was given, in order.
  int applyNewDiameterResult = 0;
  std::vector<PendingPipeChange> appliedChanges;

  void Reset() { *this = RoutingCommandScript(); }
};
RoutingCommandScript& RoutingCommandStandIn();
