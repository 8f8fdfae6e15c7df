// The command "inshnode": inserts a node (an angle fitting chosen in the host database)
// into a straight of an external- or internal-cone pipe. The user picks the straight (the
// jig shows the distances to its ends), may type the distance, chooses the node and the
// port that meets the first part; the pipe is cut there. Everything runs in one undo group
// of the host, rolled back on failure. The far part of the pipe becomes a second pipe that
// starts at the node's other port; when it cannot be built the user may keep the rest.
#pragma once

#include <KYRTypes.h>
#include <KyManagers.h>
#include <KyrGeometry.h>
#include <KyrPtr.h>
#include <KyUndoGroup.h>

#include "PipeTools/PipeTools.h"

class KYRVariant;

void InsertNodeCommand(KYRVariant* pArg);

// The three arrays of the 3D preview.
enum InsertNodePreviewArray : int { INA_LINES, INA_ARROWS, INA_TEXTS, INA_COUNT };

class kyrCmd_InsertNodeIntoPipe final : public kyrCmd, public IUniEntMonitorSink {
public:
  kyrCmd_InsertNodeIntoPipe();
  ~kyrCmd_InsertNodeIntoPipe() override;
  kyrCmd_InsertNodeIntoPipe(const kyrCmd_InsertNodeIntoPipe&) = delete;
  kyrCmd_InsertNodeIntoPipe& operator=(const kyrCmd_InsertNodeIntoPipe&) = delete;

  // The run: 0 done (or the user kept the cut pipe), E_UNEXPECTED the user undid it, else the
  // failure that ended it; the undo group is ended on success and rolled back otherwise.
  HRESULT Execute(KYRVariant* pArg) override;
  void OnMonitorInput(PickResult* pick, BYTE* draw) override;

  HRESULT PrepareGraphics();
  // 0, or E_FAIL when erasing failed (traced); everything is let go all the same.
  HRESULT ClearGraphics();
  HRESULT ShowPreview(bool show);
  HRESULT CreateNodeObject();
  HRESULT CutSourcePipe();
  // A copy of the source pipe with the rest of its path, from the insertion point on.
  HRESULT CreateSecondPipe();
  // The second pipe's start put at the node's other port, connected and kitted there.
  HRESULT StartSecondPipe();
  // The node's second port into secondTools: by the node's "rIOitem2" for the plain
  // external cones, else picked (stage 4).
  HRESULT FindSecondPort();
  // The start refitted onto a later straight when the port does not look along it.
  HRESULT RefitSecondStart(const KyGePoint3d& port, const KyGeVector3d& portDir);
  // Step 14: the second pipe's path read, end codes, drawing, saved again, flags raised.
  HRESULT FinishSecondPipe();
  // The nipple and sleeve nut at the free ends of an external-cone second pipe, when both
  // templates exist and the user does not say No.
  void BuildEndFittings();
  // The node turned and moved so that its port k sits at the insertion point.
  HRESULT TurnNodeToPort(int k);
  // The object at the old end (internal-cone pipe) moved to the node.
  HRESULT MoveOldEndKit();

  MComQIPtr<IKy3dView, &IID_IKy3dView> view;
  MObjPtr<IKyPreview> preview;
  kyrGeomEntArray arrays[INA_COUNT];
  kyrWorkID previewId;
  kyrWorkID viewId;
  kyrWorkID arrayIds[INA_COUNT];
  kyrWorkID sourcePipe;
  kyrWorkID secondPipe;
  kyrWorkID node;
  kyrWorkID oldEndObject;
  kyrWorkID jigPipe;
  kyrWorkID kitObject;
  MObjPtr<IEntityMonitor> monitor;
  KyrArray<double, double> pathRadii;
  KyrArray<KyGePoint3d> pathLine;
  MObjPtr<CManipulationTools> tools;
  MObjPtr<CManipulationTools> jigTools;
  // Why the pipe last under the cursor was not taken: its stored path is not used (empty: no
  // such refusal); a pick on it says so.
  KyrStringW jigRefusal;
  MObjPtr<CManipulationTools> secondTools;
  KyrArray<KyGePoint3d> savedPoints;
  KyrArray<PathArcVertex> savedArcs;
  KyrArray<PathRow> savedRows;
  int cutIndex = 0;
  int stage = 0;
  int firstPort = 0;
  int portNumber = 0; // the port the jig found in stages 3 and 4
  BYTE portFound = 0;
  BYTE extCone = 0;
  BYTE intCone = 0;
  BYTE retry = 0;
  BYTE endConnected = 0;
  kyrGeomEntArray preview2D;
  KyrStringW pipeName, pipeType;
  double diameter = 0.0;
  double minStraight = 0.0;
  double startDistance = 0.0, endDistance = 0.0;
  KyGePoint3d segStart, segEnd, insertPoint;
  KyGePoint3d oldEndPoint;
  KyGePoint3d savedKitPoint;
  KyGeVector3d direction, side, savedKitDirection;
  int kitTypes[4] = {-1, -1, -1, -1};

private:
  bool JigStraight(const PickResult& pick);
  void Draw2D(BYTE* draw);
  void Draw3D();
  void JigPort(const PickResult& pick, BYTE* accept);
  void EndRun(HRESULT& result, IKyUndoGroup* group);
  // The steps of Execute, in its order; a failed result ends the run.
  HRESULT BeginUndoGroup(MObjPtr<IKyObject>& groupObject, MComQIPtr<IKyUndoGroup, &IID_IKyUndoGroup>& group);
  HRESULT OpenInput(MObjPtr<IKyDocument>& document);
  HRESULT OpenPreview(const MObjPtr<IKyDocument>& document, int hostType);
  HRESULT PickStraight(int hostType, PickOptions& options);
  void TakeTypedDistance();
  HRESULT ChooseNode();
  HRESULT SetUpSourceTools();
  HRESULT ReadKitTypes();
  HRESULT PickFirstPort();
  HRESULT PlaceKitAtNode();
  bool MakeSecondPipe(HRESULT& result);
  HRESULT AskUndoOrKeep(bool& keptByUser);
  HRESULT CompleteSecondPipe(bool started);
  void SetDisplay(const kyrWorkID& id, double value);
};

// The distance of a point along a polyline through the points, when it lies on one of its
// segments within the tolerance; 0 otherwise.
double DistanceAlongPolyline(const KyrArray<KyGePoint3d>& points, const KyGePoint3d& point, const KyGeTol& tol);
