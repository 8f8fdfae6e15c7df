// kyrCmdPiping, the routing command: one object per run of the "route" command, and the
// short-lived command that the pipeline commander and the route services use for its route
// manager and its load, merge, synchronisation and build steps.
//
// A run loads the route entity's five streams (or, for a new route, the settings kept in
// the host settings section "KYR_Ductora"), runs the routing loop, and writes the route
// back or rolls the host transaction back. Tests may install a RoutingCommandScript to script
// the loop and the route from a tube instead of answering their picks, and to see the
// command's steps; a normal run has none.
#pragma once

#include <windows.h>

#include "RouteCmd/RouteBuildCheck.h"
#include "RouteCmd/RouteWizardCallbacks.h"
#include "RouteCmd/RouteWizardCommand.h"
#include "RouteObj/RouteEntity.h"
#include "RouteObj/RouteManager.h"
#include "RouteTypes/RouteRecordUtils.h"
#include "RouteTypes/RouteTypes.h"
#include "RouteTools/PendingPipeChange.h"
#include "PipeTools/PipeTools.h"

#include <KyManagers.h>
#include <KyPartObject.h>
#include <KyRouteAssembly.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct BendPlacement; // RouteTools/AssembledBendGeometry.h

// The host ids kept for binding again: the space, the container and the items.
inline constexpr int kRoutePreviewIdCount = 38;
inline constexpr int kRoutePreviewSpaceId = 0;
inline constexpr int kRoutePreviewContainerId = 1;
inline constexpr int kRoutePreviewFirstItemId = 2;

// The popup value while none is being applied.
inline constexpr double kNoPopupValue = 1e308;

// The compass's tick size: the ticks' radius, their length 6t and the labels' offset 8t.
inline constexpr double kCompassTickSize = 1.0;

// What the touch test read of an object the route starts or ends at; a null record has no
// object and pipeline type 0.
struct TouchRecord {
  kyrWorkID object;
  int pipelineType = 0;
  double outerDiameter = 0.0;
  double passage = 0.0;
  double wall = 0.0;
  int ioItem = 0;
  KyGePoint3d point;
  KyGeVector3d direction;
};

// The builder's fixed database elements.
inline constexpr ULONGLONG kStraightTubeTemplateId = 0x568D865CF0A2F1FFull;
inline constexpr ULONGLONG kDiameterTemplate1Id = 0x42B1C58F08700A00ull;
inline constexpr ULONGLONG kDiameterTemplate3Id = 0x4D933ED22BBB349Cull;

// What a bend at a route point would be (PrepareBending): the two straight segments at the
// point, their far ends (the side of the smaller far id first), the tangent points and the arc.
struct RouteBendRecord {
  int m_nPoint = -1;
  double m_dRadius = 0.0;
  double m_dMinStraight = 0.0;
  int m_nSegments[2] = {-1, -1};
  int m_nFarPoints[2] = {-1, -1};
  KyGePoint3d m_farPoints[2];
  KyGePoint3d m_tangentPoints[2];
  KyGeCircArc3d m_arc;
};

// What removing a bend would do (PrepareBendRemoval): the arc's two straight neighbours, their
// far ends (the side of the smaller far id first) and the corner where their lines meet.
struct RouteBendRemovalRecord {
  int m_nArc = -1;
  int m_nNeighbours[2] = {-1, -1};
  int m_nArcStart = -1;
  int m_nArcEnd = -1;
  int m_nFarPoints[2] = {-1, -1};
  KyGePoint3d m_farPoints[2];
  KyGePoint3d m_arcStart;
  KyGePoint3d m_arcEnd;
  KyGePoint3d m_corner;
};

// Adds a 3D sketch (positions in host units, divided by scale) to the route: every sketch point
// becomes a new route point with the sketch's X and Y axes and Z = X x Y, every line or arc a
// segment between the points its ends name. The sketch is checked first (unique ids, segment
// ends among its points, finite values, each segment's geometry ending on its points, usable
// axes); a bad sketch adds nothing and answers false. ids maps sketch point ids to route ids.
bool AddSketchToRoute(KyRouteManager& manager, const KyGeMatrix3d& matrix, const RoutePointEntryArray& points,
                      const RouteSegmentEntryArray& segments, double scale, std::map<int, int>* ids = nullptr);

// One route point or segment as the last synchronisation saw it (world coordinates): its
// geometry, ends (segments), segments (points), route flags and what changed since (1 new,
// 2 moved or geometry changed, 4 bit 31 of the flags changed).
struct RouteChangeItem {
  int m_nId = -1;
  int m_nChanges = 0;
  DWORD m_dwFlags = 0;
  KyrEntityGeometry m_geometry;
  int m_nStart = -1;
  int m_nEnd = -1;
  std::vector<int> m_outgoing;
  std::vector<int> m_incoming;
};

// The route as the last synchronisation left it and as it is now, each list in id order,
// and the ids of what was removed, moved, added, re-connected and changed in between.
struct RouteChangeSet {
  bool m_bTaken = false; // a previous state exists
  std::vector<RouteChangeItem> m_pointsBefore, m_pointsNow, m_segmentsBefore, m_segmentsNow;
  std::vector<int> m_removedPoints, m_movedPoints, m_addedPoints;
  std::vector<int> m_removedSegments, m_changedSegments, m_addedSegments;
  bool Changed() const {
    return !m_removedPoints.empty() || !m_movedPoints.empty() || !m_addedPoints.empty() || !m_removedSegments.empty() ||
           !m_changedSegments.empty() || !m_addedSegments.empty();
  }
};
// The routing command's state. kyrCmdPiping holds it as a private base, so that only the command's
// own members (and, through RouteCmd/kyrCmdPipingInternal.h, the helpers in its own files) read or
// write it; tests reach it through their seam, kyrCmdPipingTestAccess. The members keep the order
// in which they are made and destroyed; each group names the part of the command it belongs to.
struct kyrCmdPipingFields {
  // ---- Graphics: the preview space, the preview and its items, the host ids kept for binding ----
  MObjPtr<IUnknown> m_pPreviewSpace;
  MObjPtr<IKyPreview> m_pPreview;
  PreviewEntityPtr m_previewItems[RPI_COUNT];
  kyrWorkID m_previewIds[kRoutePreviewIdCount];
  // The compass's labels as last written and the tick angle they are for: they depend on
  // nothing else, and the compass is drawn again on every axis button.
  double m_dCompassLabelAngle = 0.0;
  KyrArray<KyrStringW> m_compassLabels;
  // ---- The run: host, route, wizard, catalogue, stored entity and the sketch snapshot ----
  int m_nHostKind = 0;
  int m_nHostType = 0;
  KyRouteManager m_routeManager;
  std::unique_ptr<RouteWizardCallbacks> m_pWizard; // null without a wizard
  KyrArray<PipelineSettings>* m_pCatalogue = nullptr;
  KyrArray<PipelineSettings> m_catalogue;
  RouteEntityHolder m_pRouteEntity;
  BYTE m_bNewRoute = 1;
  BYTE m_bStartCancelled = 0;
  // The sketch snapshot: the route as last handed to the assembly and as it is now (host
  // units, by id) and the change lists between them; the four state arrays by their names.
  RouteSketchSnapshot m_sketch;
  RoutePointEntryArray& m_pointsBefore = m_sketch.m_pointsBefore;
  RoutePointEntryArray& m_pointsAfter = m_sketch.m_pointsAfter;
  RouteSegmentEntryArray& m_segmentsBefore = m_sketch.m_segmentsBefore;
  RouteSegmentEntryArray& m_segmentsAfter = m_sketch.m_segmentsAfter;
  SketchAdapterPtr m_p3dAssembly;
  MObjPtr<IKyObject> m_pCommander;
  MObjPtr<IKyObject> m_pTubeService;
  // ---- The loop: start data, loop flags, bend radius, the pending change, connections, start
  // record, the built-parts switches, caption and the routing state ----
  // Start data of modes 2 and 3 and of the UCS modes: the picked plane (origin, normal) and
  // the picked object's bounding block.
  KyGePoint3d m_planeOrigin;
  KyGeVector3d m_planeNormal{0.0, 0.0, 1.0};
  kyrBoundBlock m_pickedBlock;
  KyGePoint3d m_startPoint;
  KyGeVector3d m_startDirection;
  bool m_bStartDirectionKnown = false;
  // Loop flags: the wizard ended the running pick (its restart request), leave the loop (its
  // stop), a popup value completes the pick (its typed direction), write back at the end.
  BYTE m_bInterrupt = 0;
  BYTE m_bFinish = 0;
  BYTE m_bValueTyped = 0;
  BYTE m_bCommit = 0;
  BYTE m_bPageChanged = 0; // set by the wizard; the loop does not read it
  double m_dBendRadius = 0.0;
  MObjPtr<IKyTextStyle> m_pTextStyle;
  PendingPipelineChange m_pendingChange;
  TubeReference m_startConnection;
  TubeReference m_endConnection;
  RouteStartRecord m_startRecord;
  BYTE m_bFittingsSuppressed = 0;
  BYTE m_bBuiltPartsShown = 1;
  KyrStringW m_caption;
  RoutingState m_state;
  // ---- Graphics: the fitting picture ----
  // The fitting picture: sizes s1 and s2, placement kind (1: left of the anchor), short
  // outline, anchor and facing direction; its array is made on first use.
  double m_dPictureSize1 = 0.0;
  double m_dPictureSize2 = 0.0;
  int m_nPictureKind = 0;
  BYTE m_bPictureShort = 0;
  KyGePoint3d m_pictureAnchor;
  KyGeVector3d m_pictureDirection{1.0, 0.0, 0.0};
  PreviewEntityPtr m_pPictureItem;

  // ---- Steps ----
  // The undo stack, the open step and its flags, the display switches as they were before
  // an undo, redo or cancel.
  RoutingEditStep m_openStep;
  KyrArray<RoutingEditStep, const RoutingEditStep&> m_undoStack;
  int m_nUndoPosition = 0;
  BYTE m_bStepOpen = 0;
  BYTE m_bApplying = 0;
  BYTE m_bSavedShowAllUcs = 0;
  BYTE m_bSavedShowAllDimensions = 0;
  // The last candidate snapped to a preview marker; the next mode-8 commit ends on the
  // snapped point; the object of the last pick; the line the user picked for a new X axis.
  BYTE m_bSnapped = 0;
  BYTE m_bJoin = 0;
  // The corners of the candidate that ask for a bend (bending on, two straights that turn) that
  // its radius cannot make between them: they stay sharp, and the commit says so in words.
  KyGePoint3d m_sharpCorners[2];
  int m_nSharpCorners = 0;
  // Why the last candidate was refused, and the direction a step folding back ran against; a
  // refusal of the running step was said in a box.
  enum class CandidateRefusal { None, OnCurrentPoint, FoldsBack, NotDrawable };
  CandidateRefusal m_candidateRefusal = CandidateRefusal::None;
  KyGeVector3d m_refusedDirection;
  BYTE m_bStepRefusalSaid = 0;
  kyrWorkID m_idPicked;
  KyGeVector3d m_pickedLineDirection{1.0, 0.0, 0.0};
  // The host's input monitor of the running pick loop; it knows the object picked last.
  MObjPtr<IEntityMonitor> m_pMonitor;

  // ---- Monitor ----
  // What the monitor found: the UCS glyph part under the cursor; the picked plane (flag); the
  // move target with its axes, whether the pick is valid and a route point (mode 7); the axis
  // line chosen in mode 8 (1 X, 2 Y, 3 Z); the hovered fitting marker's point, the hovered
  // fitting's record and point (mode 35); the popup's text.
  kyrWorkID m_idHoveredGlyph;
  BYTE m_bPlanePicked = 0;
  KyGePoint3d m_moveTarget;
  KyGeVector3d m_moveAxes[3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
  BYTE m_bPickValid = 0;
  BYTE m_bRoutePointPicked = 0;
  int m_nChosenAxis = 0;
  int m_nHoveredMarker = -1;
  PartRecord m_hoveredFitting;
  int m_nHoveredFittingPoint = -1;
  KyrStringW m_popupText;

  // ---- Steps: values typed into the dimension popup ----
  // The value being applied (kNoPopupValue when none) and whether one is; the direction along
  // which mode 8 measures the typed length (the chosen axis, zero when none).
  double m_dPopupValue = kNoPopupValue;
  BYTE m_bPopupValueActive = 0;
  KyGeVector3d m_offsetDirection{0.0, 0.0, 0.0};

  // ---- The loop: the running pick ----
  PickResult m_pick;
  PickOptions m_pickOptions;
  HRESULT m_lastPick = 0; // the previous pick's answer
  BYTE m_bObjectPick = 1; // the object-pick option as last registered
  bool m_bPickConsumed = false;

  // ---- Build: joints of tubes, flange joints and cutting-ins ----
  // What the flange-joint editor is given, kept while it runs: point, direction, diameter,
  // wall and the point's segment count.
  KyGePoint3d m_flangePoint;
  KyGeVector3d m_flangeDirection;
  double m_dFlangeDiameter = 0.0;
  double m_dFlangeWall = 0.0;
  int m_nFlangeSegments = 0;
  // The branch route the last cutting-in made.
  kyrWorkID m_idBranchRoute;

  // The runs of the route between fitting points, as the clean-up after a placement lists them.
  TubeRunArray m_pointFittings;

  // ---- Build: assembled welded bends ----
  // The section template's database node, opened on first use.
  MObjPtr<IKyDbNode> m_pBendSectionTemplate;

  // ---- Build: what the last build could not build ----
  // The points left without a fitting, the runs left without a tube with why, and what the
  // check of the whole build found beyond them (a fault of the builder, named all the same).
  KyrIntArray m_buildFailedPoints;
  std::vector<BuildGap> m_buildGaps;
  std::vector<BuildFault> m_buildFaults;
  // The corners where the tubes turn with no fitting (a virtual one breaks them), with why.
  std::vector<std::pair<int, KyrStringW>> m_bareCorners;
  // BuildAll names what it left out in one host message; a caller that names it its own way
  // (the PDMS import, by branch) turns that off.
  bool m_bReportBuild = true;

  // ---- Build: editing the placed fittings ----
  // The wizard's place-fittings page sets the selection: the chosen fitting's record (object,
  // kind, point) and the chosen route point (-1 none).
  PartRecord m_selectedFitting;
  int m_nSelectedPoint = -1;
  // The placements ChangeFittingPlacement has shown for the fitting it turned last.
  struct ShownPlacement {
    KyGePoint3d origin;
    KyGeVector3d xAxis;
    KyGeVector3d yAxis;
  };
  kyrWorkID m_idTurnedFitting;
  std::vector<ShownPlacement> m_shownPlacements;

  // ---- Build: part descriptions, tube types, touch records and the builder's own parts ----
  PartInfoCache m_partInfos;
  TubeTypeCache m_tubeTypes;
  // What the routing loop is doing: its state (5: picking the route's start) and the stored
  // reference pipe of the route from a tube (mode 2). The routing mode is m_state.m_nMode.
  int m_nRoutingState = 0;
  DbId m_referencePipeKey;
  TouchRecord m_startTouch;
  TouchRecord m_targetTouch;
  // Made on first use and kept for the command's life.
  PipePartPtr m_pTouchTester;
  PipePartPtr m_pDiameterTemplate1; // pipeline type 1
  PipePartPtr m_pDiameterTemplate3; // pipeline type 3

  // ---- Sync: the changes the last comparison found ----
  RouteChangeSet m_changes;
};

// The routing command, in six parts, each declared below with its own methods (its state is
// kyrCmdPipingFields, grouped the same way): the run and the routing loop, the input monitor,
// the drawing steps and route edits, the preview graphics, the building of the parts and the
// synchronisation with the host's sketch and the built parts. The command is the input
// monitor's sink of its own routing loop. The wizard dialog sees it as a RouteWizardCommand,
// its pages and the popup as the roles they use (RouteCmd/RouteCommandRoles.h); it is final, so
// its own calls of those operations stay direct.
class kyrCmdPiping final : public IUniEntMonitorSink, public RouteWizardCommand, private kyrCmdPipingFields {
  // The helpers in the command's own files (RouteCmd/kyrCmdPipingInternal.h) and the tests'
  // seam (tests/Support/kyrCmdPipingTestAccess.h) reach the state of a command.
  friend struct kyrCmdPipingInternal;
  friend struct kyrCmdPipingTestAccess;

public:
  DECLARE_KYRMEM_OPERATORS()

  // Reads the host kind and type, sets the caption, makes or takes the preview text style,
  // takes the active assembly as IKy3dAssembly and makes the commander and tube service.
  kyrCmdPiping();
  kyrCmdPiping(const kyrCmdPiping&) = delete;
  kyrCmdPiping& operator=(const kyrCmdPiping&) = delete;
  // Erases the preview items that the object manager keeps, then the members.
  virtual ~kyrCmdPiping();

  using ShownPlacement = kyrCmdPipingFields::ShownPlacement;

  // ==== What the wizard's pages, the popup, the route services, the pipeline commander and the
  // PDMS import may read and do (RouteCmd/kyrCmdPipingAccess.cpp) ====
  // The command's own objects handed out to work with: the route manager (filled and read by
  // the callers), the wizard, the preview, the 3D assembly, the catalogue and the caches of part
  // descriptions and tube types. The command's own members stay its own.
  KyRouteManager& RouteManager() override { return m_routeManager; }
  const KyRouteManager& RouteManager() const { return m_routeManager; }
  RouteWizardCallbacks* Wizard() const override { return m_pWizard.get(); }
  IKyPreview* Preview() const override { return m_pPreview; }
  IKy3dAssembly* Assembly() const override { return m_p3dAssembly; }
  KyrArray<PipelineSettings>* Catalogue() const override { return m_pCatalogue; }
  IKyRouteEntity* RouteEntity() const { return m_pRouteEntity; }
  PartInfoCache& PartInfos() override { return m_partInfos; }
  TubeTypeCache& TubeTypes() override { return m_tubeTypes; }
  // What the command holds, to read.
  const RoutingState& Routing() const override { return m_state; }
  const kyrWorkID& PreviewId(int index) const { return m_previewIds[index]; }
  const RouteStartRecord& StartRecord() const override { return m_startRecord; }
  const TubeReference& StartConnection() const override { return m_startConnection; }
  const KyrStringW& Caption() const override { return m_caption; }
  double BendRadius() const override { return m_dBendRadius; }
  bool FittingsSuppressed() const override { return m_bFittingsSuppressed != 0; }
  bool BuiltPartsShown() const override { return m_bBuiltPartsShown != 0; }
  const PartRecord& SelectedFitting() const override { return m_selectedFitting; }
  int SelectedPoint() const override { return m_nSelectedPoint; }
  // Whether the last build left points without a fitting or runs without a tube.
  bool BuildLeftParts() const {
    return m_buildFailedPoints.GetSize() > 0 || !m_buildGaps.empty() || !m_buildFaults.empty() ||
           !m_bareCorners.empty();
  }
  // The corners the last build left without their fitting: the point and why.
  const std::vector<std::pair<int, KyrStringW>>& BareCorners() const { return m_bareCorners; }
  // The runs the last build left without a tube, and what its check of the whole found.
  const std::vector<BuildGap>& BuildGaps() const { return m_buildGaps; }
  const std::vector<BuildFault>& BuildFaults() const { return m_buildFaults; }
  const KyrIntArray& BuildFailedPoints() const { return m_buildFailedPoints; }
  void SetBuildReport(bool report) { m_bReportBuild = report; }

  // The route services store the route in a new route entity; null when the host makes none.
  IKyRouteEntity* MakeRouteEntity();
  // The pipeline commander keeps the route as it now lies (sketch units) as the state the next
  // synchronisation compares with.
  void KeepSketchBaseline();
  // A route made without the wizard (the PDMS import) starts in the given UCS, outside the
  // undo stack.
  void StartInUcs(const KyGePoint3d& origin, const KyGeVector3d& x, const KyGeVector3d& y, const KyGeVector3d& z);

  // The wizard's pages set the routing mode and the input the routing page offers. A mode set
  // by a page is taken as it is; the routing page keeps the previous one unless told not to.
  void SetPageMode(int mode) override;
  void SwitchMode(int mode, bool keepPrevious) override;
  void SetBasePlane(int plane) override;
  void SetInputFrame(int basePlane, int axisChoice) override;
  // The axis constraint; a single axis also becomes the current direction.
  void ChooseAxes(int axisChoice) override;
  void SetInputKind(bool orthogonal, bool polar) override;
  void SetBending(bool on) override;
  void SetBendRadius(double radius) override { m_dBendRadius = radius; }
  void SetShowAllUcs(bool on) override;
  void SetShowAllDimensions(bool on) override;
  void EnableCompass(bool on) override;
  // The compass switched on, centred on the UCS origin with its X axis and, when the UCS's X
  // and Y are not parallel, their normal.
  void CentreCompassOnUcs() override;
  // A direction typed on the routing page completes the running pick.
  void TakeTypedDirection() override { m_bValueTyped = 1; }
  void NotePageChanged() override { m_bPageChanged = 1; }
  void SetFittingsSuppressed(bool suppressed) override { m_bFittingsSuppressed = suppressed ? 1 : 0; }
  // The settings page's choices of the reference tube's size and of the route's caption.
  void SetReferenceDiameter(double diameter) override { m_startConnection.m_dDiameter = diameter; }
  void SetReferencePassage(double passage) override { m_startConnection.m_dPassage = passage; }
  void SetCaption(const KyrStringW& caption) override { m_caption = caption; }

  // ==== The run and the routing loop: one run of the command, its loop of picks and the
  // pipeline settings the wizard applies (RouteCmd/kyrCmdPiping.cpp, kyrCmdPipingLoop.cpp,
  // kyrCmdPipingSettings.cpp) ====

  // ---- The run ----
  // One run with a copy of the start record (a default one of mode 1 when null).
  int Execute(const RouteStartRecord* start);
  // Points the catalogue holder at the catalogue array and fills it.
  HRESULT LoadJointCatalogue();
  // The five streams (any may be null or empty) into the route manager. An empty stream is
  // nothing stored; a non-empty one that fails to read is answered (and the route is left
  // as far as it was read).
  HRESULT LoadRoute(IKyrStream* header, IKyrStream* geometry, IKyrStream* settings, IKyrStream* fittings,
                    IKyrStream* extra);
  // The catalogue's settings of the route's pipeline type over the route's, keeping the
  // chosen entries; false for pipeline type 0.
  bool MergePipelineSettings();
  // Selects the start parameters' tube in the route's tube category; false when none.
  bool SelectStartTube();
  // The interactive loop (modes 1 and 3) and the route from a tube (mode 2); see the file
  // comment.
  int RunRouting();
  int RouteFromTube();

private:
  // Steps of the run.
  // The start record's route entity with its five streams and caption; without one, a new
  // route of mode 1 takes its settings stream and caption from the host settings section.
  void OpenStartRoute(RouteStreamHolder (&streams)[5]);
  void ReadSettingsSection(RouteStreamHolder& settings);
  // A stored route: its pipeline type checked against the catalogue (false when the user
  // declines to go on without its settings), the entity's own graphics hidden behind the
  // preview, the sketch hidden (noted when it was shown) and the fittings' suppressed state.
  bool PrepareStoredRoute(IKyRouteEntity* entity, bool& sketchWasShown);
  // A new route entity handed to the host; null when the host makes none.
  IKyRouteEntity* CreateRouteEntity();
  // The route's five streams, preview geometry and caption into the entity; a writer's
  // failure is answered and leaves the entity as it was.
  HRESULT WriteRouteToEntity(IKyRouteEntity* entity);
  // The pipeline settings and caption kept in the host settings section for the next route.
  void WriteSettingsSection();
  // A changed suppressed state carried to the assembly, with the fittings of every route in
  // the document when they are now suppressed; the entity is released. False without an
  // active document.
  bool ApplyFittingsSuppression(IKyRouteEntity* entity);

public:
  // ---- The routing loop (RouteCmd/kyrCmdPipingLoop.cpp) ----
  // A new input monitor with the command as its sink; E_POINTER when the host makes none.
  HRESULT StartInputMonitor();
  // The start of a new route (mode 5): 0 to go on, 1 cancelled, E_FAIL without a monitor.
  int SelectRouteStart();
  // One pass of the loop: the settings applied after a pick that ended so, the point data,
  // the object-pick option, then the routing mode's pick and what it does.
  void RunLoopStep();
  // The routing page's mode switch as far as the routing state goes: the popup hidden, the
  // previous mode kept unless the old mode is a one-shot one, 12 becomes 6 where turning by
  // 180 is not offered; the wizard is told to switch its controls.
  void SetRoutingMode(int mode) override;
  // Whether turning by 180 is offered at the current point (one straight segment, no arc).
  bool CanTurnAtCurrentPoint() override;
  // The wizard's ends of a pick: a new mode or value (interrupt), OK or Cancel (finish).
  void InterruptPick() override;
  void RequestStop() override;

  // ---- The pipeline settings applied (RouteCmd/kyrCmdPipingSettings.cpp) ----
  // The wizard's OK (and the leaving of a page): the pipeline type and sizes, the route's
  // synchronisation, the tube change and the point flags, each only after the one before
  // succeeded; the warnings listed when a step failed or one is pending; the header's page,
  // point and segment stored, commit and finish set and the pick ended. Always true.
  bool ApplySettingsPage() override;
  // Compares the route's pipeline settings with the wizard's snapshot, marks the changes in
  // the header (0x1 type, 0x2 tube type, 0x4 a limit, 0x8 diameter, 0x10 wall, 0x20
  // categories) and carries each through; a step that fails answers false and leaves its bit
  // and those of the later steps for the next call. On the pipeline settings page a pending
  // 0x20000000 refuses at once. The argument only tells who calls.
  bool ApplyPipelineType(bool fromWizard) override;
  // With force, synchronises when the route was modified (0x100) or has no sketch yet;
  // without, only a modified route that has one (a modified one without clears 0x100).
  bool SyncModifiedRoute(bool force);
  bool AcknowledgeTubeChange();
  // With 0x200 or 0x800: the kept sketch points take the route's fitting flags, the second
  // list takes them too, and both bits are cleared. Always true.
  bool ApplyPointFlags() override;
  // The wizard's snapshot of the route's pipeline type, six sizes, option integers, fitting
  // categories (the tube type is their chosen tube) and reference pipe. Always true.
  bool LoadSettingsPage() override;
  // An empty caption, or one another route entity of the document carries as its "Name",
  // becomes the first free text of the caption (the string "Route" when empty) followed by
  // 1, 2, ...
  void MakeRouteName() override;
  // Part descriptions reloaded (empty cache or 0x40) and the categories' parts loaded, with a
  // recheck after a reload or with 0x80; true when every joint-end category has a fitting.
  bool RefreshPartCatalogue() override;
  // The host's settings page "15003" over the wizard: an answer other than 1 is returned as
  // it is; after OK the display settings are read again (preview recoloured when they
  // changed), the compass redrawn when it is on, and the preview's redraw answered.
  int EditRouteSettings() override;
  // The wizard's names of two of the steps.
  bool ApplyPipelineSizes(bool force) override { return SyncModifiedRoute(force); }
  bool ApplyRouteHeader(bool) override { return AcknowledgeTubeChange(); }
  // With header bit 0x400 set: every through-pass category (element kinds 2 to 6 and 26) needs
  // a chosen fitting whose ports all have the size of its first; the kinds that have none go
  // into the warning lists' id list and set bit 0x8000000 (false). A port without a size never
  // matches. True, 0x400 cleared, when every category passes.
  bool CheckThroughPassFittings() override;
  // The branch distance typed in a dimension text: '.' or ',' as decimal separator; false
  // for a text that holds no finite number (or anything after it).
  static bool ReadBranchDistance(const WCHAR* text, double& distance);

  // ==== The input monitor: what lies under the cursor while a pick runs ====

  // ---- Input monitor (RouteCmd/kyrCmdPipingMonitor.cpp) ----
  // Every cursor move of a pick: by routing mode, what lies under the cursor, whether a click
  // there would be taken (accept), and the preview redrawn.
  void OnMonitorInput(PickResult* pick, BYTE* accept) override;
  void OnMonitorIdle() override {}
  // 1645 and 1658 flip the show-all-UCSs and show-all-dimensions switches; always false.
  bool OnMonitorCommand(int id);
  bool OnMonitorCommand(int id, const WCHAR*) override { return OnMonitorCommand(id); }

private:
  // Steps of the input monitor, one for each routing mode that looks under the cursor; each
  // says through accept whether a click there would be taken.
  // What one cursor move hands the monitor, read once.
  struct MonitorPick;
  // Whether the object is the preview item's host entity.
  bool IsPreviewItem(const kyrWorkID& object, int item) const;
  // Every mode first: whether the object is an arrow or square of the UCS glyph (then kept as
  // the hovered glyph).
  bool HoverUcsGlyph(const kyrWorkID& object);
  // Mode 5: the start point and, where the geometry gives one, the start direction; a tube
  // touched there gives both; Ctrl reverses the direction. False, with the start as it was, for
  // a start beyond the drawing's reach.
  bool MonitorRouteStart(const MonitorPick& in);
  // Modes 6, 12 and 14: the candidate next segment towards the cursor; mode 6 takes no click
  // on the route's own points and segments. False when nothing is to be redrawn.
  bool MonitorNextSegment(const MonitorPick& in, BYTE& accept);
  // Mode 7: the point to pass through (a picked point, arc, plane, cylinder or cone end, or a
  // route point free for going on from) with its axes, or a tube touched there.
  void MonitorPassPoint(const MonitorPick& in);
  // The moved-point sphere and the first lineCount axis lines at the move target.
  void ShowMoveTarget(int lineCount);
  // Mode 8: the handle under the cursor, then the distance moved along the chosen axis with
  // its dimension and the candidate made from it; without a chosen axis the candidate follows
  // the cursor.
  void MonitorMoveAlongAxis(const MonitorPick& in, BYTE& accept);
  // Which handle of the moved point lies under the cursor: its sphere, a plane sphere or an
  // axis line (which becomes the chosen axis), as the base plane and axis choice allow.
  void MonitorMoveHandle(const MonitorPick& in, BYTE& accept);
  // The moved distance's extension lines and dimension, offset from the axis, and the popup.
  void ShowMoveMeasure(const KyGePoint3d& centre, const KyGePoint3d& moved, const KyGeVector3d& offset,
                       double distance);
  // Mode 9: a picked plane kept as the plane to pass along.
  void MonitorPassPlane(const MonitorPick& in, BYTE& accept);
  // Mode 10: the target plane at the cursor's (or the popup's) offset from the picked plane.
  void MonitorPlaneOffset(const MonitorPick& in);
  // Mode 11: a plane sphere or a point, and the candidate towards the cursor.
  void MonitorTargetPlane(const MonitorPick& in, BYTE& accept);
  // Modes 13 and 22: the straight segment under the cursor and the branch point on it, kept at
  // least the minimal straight length from both ends.
  void MonitorBranchPoint(const MonitorPick& in, BYTE& accept);
  // The branch point's extension lines, its two dimensions (the one from the switch's end
  // active), the measure point and the popup.
  void ShowBranchMeasure(const KyGePoint3d& s, const KyGePoint3d& candidate, const KyGePoint3d& e, double t,
                         double length, const KyGeVector3d& across);
  // Modes 15 and 27: a route point (in mode 15 only one free for going on from).
  void MonitorRoutePoint(const MonitorPick& in, BYTE& accept);
  // Modes 19 to 21: the bend to remove (20) or the point to bend or combine at, and the
  // current-segment preview shown while a click would be taken.
  void MonitorShapeEdit(const MonitorPick& in, BYTE& accept);
  // The arc whose bend can be removed, its corner's legs into the segment lines.
  void MonitorBendToRemove(int arcId, BYTE& accept, kyrGeomEntArray* lines);
  // A point of two straight segments: parallel ones to combine (21), a bend to make (19), its
  // arc into the segment arcs.
  void MonitorBendPoint(const MonitorPick& in, BYTE& accept, kyrGeomEntArray* arcs);
  // Mode 28: a picked point (nothing to edit) or a route dimension, by segment or by key.
  void MonitorDimension(const MonitorPick& in, BYTE& accept);
  // Modes 30 to 34: a fitting marker whose point admits the mode's fitting kind.
  void MonitorFittingMarker(const MonitorPick& in, BYTE& accept);
  // Mode 35: a placed fitting's part (an assembled bend as its own object) or a marked fitting
  // point, highlighted while hovered.
  void MonitorPlacedFitting(const MonitorPick& in, BYTE& accept);

public:
  // ==== The drawing steps: the candidate segment, the undo stack, the route's shape edits and
  // the values typed into the dimension popup (RouteCmd/kyrCmdPipingSteps.cpp,
  // kyrCmdPipingEdits.cpp, kyrCmdPipingValues.cpp) ====

  // The command's undo stack: every edit made while the wizard is shown is one step that
  // pairs the route manager's history with copies of the routing state. All of them do
  // nothing and answer 0 or false while the wizard is hidden.
  int GetUndoStepCount() override;
  int GetUndoPosition() override;
  bool BeginEditStep();
  bool CommitEditStep();
  bool CancelEditStep();
  bool Undo() override;
  bool Redo() override;
  bool ClearUndoStack();

  // The candidate next segment (the candidate line and bend arrays of the preview) for a
  // cursor point, view direction and the object under the cursor. Values that are not
  // finite give no candidate.
  bool ComputeNextSegment(const KyGePoint3d& cursor, const KyGeVector3d& view, const kyrWorkID& object);

  // The candidate arrays made again for the routing state: as many lines and bends as the
  // mode and the direction constraint want, each line from the current point to itself and
  // each bend the placeholder arc there; then the mode's preview.
  void ResetCandidateSegments();
  // The wizard's pages ask for the current step's preview again: the candidate arrays reset.
  void UpdateStepDialog() override;
  bool RunEditStep();
  // Typed UCS values (or a length and an angle in radians for polar input) committed at
  // once; false, both candidate arrays as they were, when refused.
  bool ApplyTypedCoordinates(double x, double y, double z, double length, double angle) override;
  bool ApplyPickedUcsMarker();

  // The UCS and the compass.
  bool SetCurrentUcs(const KyGePoint3d& origin, const KyGeVector3d& x, const KyGeVector3d& y, const KyGeVector3d& z);
  bool AlignUcsToSegment(bool redraw) override;
  bool TakeUcsFromPoint(bool usePosition);
  bool SetAxisFromLine();
  bool StoreUcsAtPoint();
  HRESULT SwitchCoordinateMode(bool toggle, bool redraw) override;

  // ---- Route shape edits (RouteCmd/kyrCmdPipingEdits.cpp) ----
  // Each edit is one undo step; all do nothing and answer false while the wizard is hidden.

  // Refused with a message when nothing would be left of the route. A listed point is erased
  // only when all its segments are listed too.
  bool EraseSubroute(const KyrIntArray& points, const KyrIntArray& segments);
  bool LockSubroute(bool lock, const KyrIntArray& points, const KyrIntArray& segments);
  bool PrepareBending(RouteBendRecord& record);
  bool MakeBending(int pointId);
  bool PrepareBendRemoval(RouteBendRemovalRecord& record);
  bool RemoveBending(int arcId);
  bool CombineCollinearSegments(int pointId);
  // Answers true (with the wizard shown) whether or not the split was made.
  bool SplitSegmentAt(int segmentId, const KyGePoint3d& point, bool branch);
  // The 3D sketch picked last (the input monitor's picked object); answers true (with the wizard shown) whether or not
  // it could be read; a bad sketch leaves the route as it was.
  bool BuildFromSketch();

  // ---- Values typed into the dimension popup (RouteCmd/kyrCmdPipingValues.cpp) ----
  // Mode 28 only: the value tried on the selected segment or angle dimension and taken back at
  // once; the dimension preview shows the moved points and reshaped segments when the value
  // can be applied. The route and both undo histories are left as they were.
  bool PreviewDimensionValue(double value) override;
  // The value in the mode that asked for it: a length along the moved point's axis (8), the
  // target plane's offset (10), a split position (13, 22) or a new length, radius or angle
  // (28, SetSegmentValue). False in any other mode or when the value cannot be applied.
  bool ApplyPopupValue(double value) override;
  // Modes 13 and 22: the split position measured from the segment's other end (the place
  // kept); mode 28: the selected dimension on its other side, or the arc's dimension in its
  // other form. False in other modes.
  bool ChangeDimensionSide() override;

private:
  // BuildTubes without the check of the whole, which BuildAll makes once at its end.
  bool BuildTubeRuns();
  // Steps of the operations above, for the command's own members.
  bool RefreshAfterUndo();
  bool BuildCandidateSegment(const KyGePoint3d& target, KyGePoint3d& corner);
  void AlignNextDirection(bool dominant, const KyGePoint3d& target, KyGePoint3d& corner);
  bool ComputeSegmentUcs(KyGePoint3d& end, KyGeVector3d& direction);
  bool CheckMinimumSizes();
  // The steps of ComputeNextSegment (RouteCmd/kyrCmdPipingSteps.cpp): the point the direction
  // constraint takes from the cursor line (false: no candidate), the snap to the preview's
  // markers of modes 8 and 11 (sets the snapped flag), the typed, held and grid values, and
  // the routing page's readouts of the candidate.
  bool ConstrainedCandidate(const KyGePoint3d& cursor, const KyGeVector3d& view, KyGePoint3d& candidate);
  void SnapToMarkers(const KyGePoint3d& cursor, const kyrWorkID& object, KyGePoint3d& candidate);
  void ApplyHeldValues(KyGePoint3d& candidate);
  void ShowCandidateReadouts(const KyGePoint3d& candidate);
  // The candidate turned into route points and segments.
  bool CommitCandidateSegments();
  // The steps of CommitCandidateSegments; what one commit adds, and the axes its points take,
  // is its SegmentCommit.
  struct SegmentCommit;
  bool StartRoute(const kyrGeomEntArray& lineItems, SegmentCommit& commit);
  bool ExtendRoute(const kyrGeomEntArray& lineItems, const kyrGeomEntArray& arcItems, int mode, SegmentCommit& commit);
  bool JoinsSnappedPoint(int mode, int lines, int bends, SegmentCommit& commit);
  bool AddCandidateBend(const KyGeCircArc3d& arc, SegmentCommit& commit, KyGePoint3d& bendEnd);
  bool AddCandidateLine(const KyGePoint3d& from, const KyGePoint3d& to, bool join, SegmentCommit& commit);
  bool FinishCommit(const kyrGeomEntArray& lineItems, int mode, const SegmentCommit& commit);
  // The notice of a corner the commit left sharp: where it is and the radius that did not fit.
  void SaySharpCorner(const KyGePoint3d& corner) const;
  // A step asked for by a typed value: the candidate to the target and its commit in one undo
  // step; a refusal is said in a box (why the candidate was refused, or what the commit or the
  // route's store refused). False when the step is not made.
  bool BuildAndCommitStep(const KyGePoint3d& target);
  void SayStepRefusal(const KyrStringW& text);
  // A connection record of the object at the point and segment.
  void AddPortConnection(const TubeReference& object, int pointId, int segmentId);
  // Mode 28 as one step of the undo stack; a refused value leaves the route as it was and the
  // popup where it was.
  bool SetSegmentValue(double value);
  // The selected angle dimension (when keyed) or segment takes the value; false for neither.
  bool ApplySelectedDimensionValue(double value);
  // The point handed to the input monitor as if picked on the selected straight segment.
  void PassBranchPoint(const KyGePoint3d& at);

public:
  // ==== The preview graphics (RouteCmd/RouteCmdGraphics.cpp) ====

  // ---- Preview graphics ----
  HRESULT InitGraphics();
  HRESULT ClearGraphics();
  HRESULT ShowMarkerPreview();
  HRESULT ShowAllPreview(bool visible);
  HRESULT ShowCurrentSegment(bool visible, bool redraw) override;
  HRESULT ShowPickPreview(bool visible, bool redraw) override;
  HRESULT ShowAxesPreview(bool visible, bool redraw) override;
  HRESULT ShowPlanePreview(bool visible, bool redraw);
  HRESULT ShowBranchPreview(bool visible, bool redraw) override;
  HRESULT ShowDimensionPreview(bool visible, bool redraw) override;
  // Draws the compass from its record as it stands (DrawCompass first fills it from the
  // display settings).
  HRESULT RebuildCompass(bool redraw);
  HRESULT DrawUcsGlyph(bool redraw);
  HRESULT DrawPlaneGrid(double offset, bool redraw);
  // The wizard's names of the same operations.
  HRESULT ShowCompass(bool redraw) override { return DrawCompass(redraw); }
  HRESULT ShowUcsPreview(bool redraw) override { return DrawUcsGlyph(redraw); }

  // ---- Preview colours, mode preview and the fitting picture ----
  HRESULT ApplyPreviewColours();
  HRESULT ResetArrowColours();
  void UpdateModePreview() override;
  bool ShowPreview(bool show);
  // E_FAIL without the preview container; E_INVALIDARG for sizes that are not finite or a
  // zero facing direction.
  HRESULT ShowFittingImage(bool show, bool redraw) override;

  // The preview item's array (for writing), or null when the item is not made.
  kyrGeomEntArray* PreviewArray(int item, bool forWriting = true) override;

private:
  // Steps of the operations above, for the command's own members.
  HRESULT BindRouteObjects();
  HRESULT ShowPointPreview(bool visible, bool redraw);
  HRESULT ShowTargetPlanePreview(bool visible, bool redraw);
  HRESULT ShowDirectionPreview(bool visible, bool redraw);
  // E_INVALIDARG, nothing drawn, for a diameter that is not finite or not above 0.
  HRESULT DrawCompass(bool redraw);

public:
  // ==== The build: the catalogue's parts, the fittings, joints, bends, connection parts and
  // tubes placed along the route, and their edits ====

  // ---- Fitting parameters and the pipeline size match (RouteCmd/kyrCmdPipingBuilder.cpp) ----

  // Writes the pipeline's options (mode 1) or the port sizes (mode 2) into a placed
  // fitting's parameters; params is filled from the part when it is empty. A value is
  // written only when it differs. When something was written the part is marked changed
  // (flags 0x2003), the list written back and read again, and the answer is whether the
  // write succeeded; true when nothing was written (and for other modes).
  bool SetFittingParameters(IKyPartObject* part, EntityParamArray& params, int elementKind, int mode);
  // Whether a port of that size (and, for the weld joint, that wall) suits the pipeline.
  bool MatchesPipelineDiameter(double size, double wall);

  // ---- Part descriptions and tube types (RouteCmd/kyrCmdPipingParts.cpp) ----
  // Descriptions are made once from their database element and kept in the command's caches
  // and in the module's process-wide ones, which are reused while the element's stamp stays.

  // The description's index in the command's part cache (found, reused or read); -1 when the
  // element, its table of sizes or the template part cannot be had.
  int FindPartInfo(const DbId& key, int elementKind, bool check) override;
  // Whether the fitting suits the pipeline's size; sets the description's fits flag.
  bool MakePartInfo(PartInfo& info);
  // Empties the command's part cache and finds every entry of the non-tube categories again;
  // answers the cache's size.
  int ReloadPartInfos();
  // The joint-end categories of the pipeline type in which no entry fits (recheck: every
  // cached description is tested again first).
  int LoadCategoryParts(bool recheck);
  // Normalises the entry states of the category; false when none fits.
  bool FindPartsOfKind(FittingCategory& category) override;
  // The tube type's index in the command's tube cache; -1 when it is no straight tube or
  // cannot be read.
  int FindTubeType(const DbId& key) override;
  // Writes the pipeline's tube values into the tube type's template; false without one.
  bool GetTubeLengthLimits(TubeTypeInfo& tube) override;
  // Takes the tube type's values into the pipeline settings.
  bool GetTubeThreadData(const TubeTypeInfo& tube) override;
  // The cached tube type's passages, diameters, or walls (of the settings' size), each once,
  // ascending; false when the list is empty.
  bool GetTubePassages(const DbId& key, KyrArray<double, double>& values) override;
  bool GetTubeDiameters(const DbId& key, KyrArray<double, double>& values) override;
  bool GetTubeWalls(const DbId& key, KyrArray<double, double>& values) override;
  // The outer diameter of a tube of that nominal size: through the pipeline type's template
  // (types 1 and 3), else the size plus 1.
  double GetTubeDiameter(int pipelineType, double nominal);
  // The first chosen tube entry's key (also into key), or 0.
  DbId FindCategoryFittings(DbId& key) override;
  // A tube part at the point along the direction carrying the pipeline's reference pipe data;
  // false (part empty unless it was made) when the template or tube type is missing.
  bool SetReferencePipeParameters(const KyGePoint3d& point, const KyGeVector3d& direction, PipePartPtr& part);
  // The name of the built tube's reference pipe ("" when it cannot be read). The template part
  // made to read it is erased again.
  KyrStringW ReadReferencePipe(KyrStringW& name, IKyPartObject* tube);
  // The catalogue tube: opens the reference element, makes its template part and writes the
  // tube's making, series and sizes into it (mode 3), so that the part takes the catalogue's
  // row; the sizes then hold the part's "B", "s" and "Passage", params all its values. False
  // when the element or its part cannot be had. Element and part are the caller's to release
  // (and the part to erase from the document).
  bool ReadTubeTypeParameters(const DbId& elementId, MObjPtr<IDBElement>& element, PipePartPtr& part, int pipelineType,
                              int tubeMaking, int series, double& diameter, double& wall, double& passage,
                              EntityParamArray& params);
  // Reads the pipe data of the object at the point into the start record (routing state 5)
  // or the target record (mode 7); whether the route may start at it or end at it.
  bool TestTouchObject(const kyrWorkID& object, const KyGePoint3d& point);

  // Erases the touch tester and the outer-diameter templates (the command's end).
  void ReleaseBuilderParts();

  // ---- Cuts and fixes at a point (RouteCmd/kyrCmdPipingTrim.cpp) ----
  // The host ids of what is made go into the caller's record; a removal that the host
  // refuses keeps its ids, so that a later removal tries again. False only for a null
  // record or a point without its element record.

  // Applies (cuts of the two tubes, fixes to the sections or tube to tube for kind 3) or
  // removes the cuts and fixes of an assembled bend.
  bool TrimAndFix(AssembledBendRecord* bend, bool apply);
  // Applies or removes the fixes of a joint of tubes.
  bool FixObjects(TubeJointRecord* joint, bool apply);
  // Removes the tubes built through the point, the connection parts at their ends and the
  // cuts and fixes of kind-3 bends at those ends, so that the next build makes them again.
  bool FixPlacedPart(int pointId, int elementKind);

  // ---- Placing a catalogue fitting (RouteCmd/kyrCmdPipingPlace.cpp) ----
  // The lines of the segments that meet at a point: a line segment as it runs, an arc as its
  // tangent at the point (in the arc's own sense).
  typedef KyrArray<KyGeLineSeg3d, const KyGeLineSeg3d&> SegmentLineArray;

  // Copies the catalogue part (its description must be in the command's part cache) to the
  // point, sizes it for the pipeline, turns it until its ports meet the segments and records
  // it; a virtual fitting (kind 27) only marks the point. A failure leaves no part behind.
  bool PlaceFitting(const DbId& fittingId, int elementKind, int pointId, bool interactive);
  // Whether the fitting suits the point: only an angled fitting (kind 26) is checked, by the
  // angle between the point's two segments.
  bool FittingFitsPoint(int elementKind, int pointId, const DbId& fittingId);
  // Turns and moves a placed part until its ports lie on the segments (searching the turns
  // about the route's plane), or keeps its orientation and only moves it.
  bool RepositionFitting(IKyPartObject* part, EntityParamArray& params, int elementKind, const SegmentLineArray& lines,
                         const KyGePoint3d& point);
  bool RepositionFittingOnSegments(IKyPartObject* part, EntityParamArray& params, int elementKind,
                                   const SegmentLineArray& lines, const KyGePoint3d& point);
  // Writes the angle between the point's two segments into the angled fitting's "Ug".
  bool MatchPortDirection(IKyPartObject* part, EntityParamArray& params, const SegmentLineArray& lines,
                          const KyGePoint3d& point);
  // The ports' points and directions (from the workplanes) and their sizes.
  bool GetFittingWorkplane(const EntityParamArray& params, int elementKind,
                           KyrArray<KyGePoint3d, const KyGePoint3d&>& points,
                           KyrArray<KyGeVector3d, const KyGeVector3d&>& directions);
  bool GetFittingPorts(const EntityParamArray& params, int elementKind, KyrArray<double, double>& sizes,
                       KyrArray<double, double>& seconds);
  // The point of the element's port that joins the segment.
  bool StoreElementEnd(int elementId, int segmentId, KyGePoint3d& point);
  // The lines of the segments at the point, in the segments' order.
  static SegmentLineArray SegmentLines(const KyRouteSegmentArray& segments, const KyGePoint3d& point);

  // ---- Joints of tubes, flange joints and cutting-ins (RouteCmd/kyrCmdPipingJoints.cpp) ----
  // Each sits on a straight-through point (two segments in line; the flange joint also on a
  // route end). Both records given is an edit: the results go into them and the route is not
  // changed. A cancel or failure answers false and leaves the route as it was.

  // The joint record alone is a build (its kind, s, gap and L are taken); rebuild places
  // without the dialog.
  bool PlaceTubeJoint(int pointId, RouteElement* element, TubeJointRecord* joint, bool rebuild);
  // Places the stored joint again with the new kind and sizes; the old part is erased.
  bool RebuildTubeJoint(TubeJointRecord* stored, const TubeJointRecord& values);
  bool PlaceFlangeJoint(int pointId, RouteElement* element, FlangeJointRecord* flange);
  // The flanges of the new values: sizes written, moved onto the point, tubes re-bound when the
  // flanges are others; stored takes the new values.
  bool RebuildFlangeJoint(FlangeJointRecord* stored, const FlangeJointRecord& values);
  // A new cutting-in (stored null) starts a branch route; an edit rebuilds the branch when its
  // start changed.
  bool InsertCuttingIn(int pointId, CuttingInRecord* stored);
  // The host's connection service (made in the constructor), without a reference; null when
  // the host has none.
  struct IKyConnectionService* connectionService();

  // ---- Connection parts and route-end links (RouteCmd/kyrCmdPipingConnect.cpp) ----
  // A connection part is copied from the first chosen catalogue entry of its kind to the port,
  // sized, committed and bound to the part before it; it is listed at the port only once all
  // of that succeeded, and erased again on any failure, so the route knows every part it
  // leaves in the assembly. A part already listed at a port is not placed again.

  // Links every route end to the first port of an outside part that meets it; false without
  // an active document (the route then has no links). Parts and tube of an old link at the
  // same point and port are carried over while they exist.
  bool ConnectRouteEnds();
  // The parts between the fittings (and the linked outside parts) and the tubes; false only
  // when the joint chains know neither the tube nor the fitting kind before it.
  bool PlaceJointPartsBeforeTubes();
  // The parts that follow the tube at every port with a tube; false only when the joint chains
  // do not know the tube.
  bool PlaceJointPartsAfterTubes();
  // Fixes assembled bends and joints of tubes to their tubes and re-binds the connections and
  // cutting-ins to the tubes now built at their segments; always true.
  bool FindTubes();

  // ---- Point fittings and joints of tubes (RouteCmd/kyrCmdPipingPoints.cpp) ----
  // A fitting at every point that turns or branches: the first chosen, then user-added, entry
  // of the point's preferred kind that fits and can be placed, else a virtual fitting.
  // Always true.
  bool PlacePointFittings();
  // A joint of tubes at every point split off a long run, in ascending point id order, from
  // the first chosen joint entry whose parameters read. False, the split points given virtual
  // fittings, when there is no such entry.
  bool PlaceTubeJoints();

  // ---- Assembled welded bends (RouteCmd/kyrCmdPipingBend.cpp) ----
  // The bend at a point of exactly two segments: its sections (from the bend dialog's record
  // work) made from the section template at their places, gathered into a sub-assembly when
  // there are two or more, and recorded with the point flag 0x200 (0x100 for a bend without
  // sections). With both records given the call is an edit: the results go into them and the
  // route is left alone. rebuild takes the given record's kind and count without a dialog;
  // otherwise an edit chooses from the standard table and a placement of its own shows the
  // bend dialog (AssembledBendDialogRunner). A failure leaves no part and no sub-assembly.
  bool PlaceAssembledBend(int pointId, RouteElement* element, AssembledBendRecord* bend, bool rebuild);
  // Replaces the placed bend of the stored record by one of the changed record's kind and
  // section count; the stored record takes the new sections and ids and is stored again.
  bool RebuildAssembledBend(AssembledBendRecord* stored, const AssembledBendRecord* changed);

  // ---- Building the whole route (RouteCmd/kyrCmdPipingBuild.cpp) ----
  // The connections of the route ends, joints of tubes, point fittings, connection parts and
  // tubes, then the re-binding. False when the length check refused the route or the route could
  // not be synchronised after the check split it. An item that could not be built leaves the
  // answer true: the rest is built, the items are kept below and one grouped host message names
  // them.
  bool BuildAll() override;
  // The point fittings alone, without the length check; always true.
  bool BuildPointFittings() override;
  // With header flag 0x1000: splits every run longer than the pipeline's maximal pipe length by
  // a joint point (flag 0x20000) and counts the splits; true when nothing had to change. A run
  // that cannot be split sets 0x4000000 and is listed. Without the flag true at once.
  bool CheckRouteBeforeBuild(int* splitCount);
  // BuildAll's length check: CheckRouteBeforeBuild repeated until a pass splits nothing, the
  // splits of all passes counted. A route whose passes (the most cuts one run needs) times its
  // size as the cuts grow it would cost too much is refused before the first cut, as a run that
  // cannot be cut is (0x4000000, its most-cut run listed). True when the last pass passed; the
  // warnings are left for the caller to show. Without header flag 0x1000 true at once.
  bool RunLengthCheck(int* splitCount);

  // ---- Editing the placed fittings (RouteCmd/kyrCmdPipingFittingEdits.cpp) ----
  // Erases the selected fitting with what hangs at its ends (or, with none selected, the tubes
  // through the selected point); false when nothing is selected or the part is read-only.
  bool EraseSelectedPointFitting(bool redraw) override;
  // Turns the selected fitting to its next valid placement; true unchanged for kinds that are
  // never turned (26, 38 to 41).
  bool ChangeFittingPlacement() override;
  // Erases every fitting, connection part and tube of the route; false, nothing erased, when a
  // read-only part stops it.
  bool EraseAllFittings(bool rebuild) override;
  bool EraseAllTubes() override;
  // Shows (on: display factor 1.0) or hides (0.0) every built element part inside the host's
  // batch mode and keeps the choice in the built-parts-shown flag; false without any.
  bool ReleaseBuiltState(bool on) override;
  // Edits the selected fitting: assembled bend and joint of tubes through their dialogs, flange
  // joint through the host's editor, a cutting-in again; true when the edit was applied.
  bool EditPointFittingParameters() override;

  // ---- Tubes (RouteCmd/kyrCmdPipingTubes.cpp) ----
  // The missing tubes of the route's runs, each bound to what it ends at and recorded in the
  // route's part links (RouteCmd/kyrCmdPipingTubes.cpp); false only when the pipeline's joint
  // chains have no tube. A tube that cannot be bound or read back, or that would not follow its
  // run, is erased again, and its run is kept with why among the build's gaps; the build ends
  // with the check of the whole (AccountForBuild) and names what it left out in one host message
  // (ReportBuildGaps), as BuildAll does.
  bool BuildTubes();
  // The part link's tube along its run as the route now lies; false, the tube unchanged and why
  // said in the user's words, when the key is unknown, the tube is gone or the run has no path.
  // A tube that ends at a fitting left off the moved route (named by the route's warnings) is
  // laid from the fitting's port.
  bool BuildTubeRun(const KyrStringW& key, KyrStringW* why = nullptr);
  // The check of the whole build (CheckRouteBuild) against the gaps the build named: what it
  // finds is kept in the build's faults and traced.
  void AccountForBuild();
  // One host message naming the points left without a fitting, the runs left without a tube
  // and the faults of the last build; nothing when there are none.
  void ReportBuildGaps() const;

private:
  // Steps of the operations above, for the command's own members.
  // The host's part edit of the catalogue fitting at the point, then the part back onto the
  // route with its ports and tubes; an edit that cannot go back is listed as misplaced.
  bool EditCatalogueFitting(int pointId, const KyGePoint3d& at);
  // The steps of PlaceAssembledBend (RouteCmd/kyrCmdPipingBend.cpp): the section template, the
  // sections chosen (edited: the record of an edit), the section parts made, matched with their
  // parts inside the sub-assembly, and the bend stored.
  bool OpenBendSectionTemplate();
  bool ChooseBendSections(int pointId, const KyGePoint3d& p, const KyGeVector3d& u0, const KyGeVector3d& u1,
                          const AssembledBendRecord* edited, bool rebuild, AssembledBendRecord& record);
  bool MakeBendSections(const BendPlacement& placement, AssembledBendRecord& record, kyrWorkIDArray& made);
  void MatchBendSections(const BendPlacement& placement, const KyrStringW& bendName, AssembledBendRecord& record);
  void StoreAssembledBend(int pointId, RouteElement element, const BendPlacement& placement,
                          AssembledBendRecord& record, RouteElement* editElement, AssembledBendRecord* editBend);
  // RebuildFlangeJoint with other flanges (RouteCmd/kyrCmdPipingJoints.cpp): the tubes of the
  // element's ports bound to the new flanges instead of the old ones, which leave the route.
  void RebindFlangeTubes(int pointId, const FlangeJointRecord& values, const FlangeJointData& old,
                         RouteElement& element);

public:
  // ==== The synchronisation: the route handed to the host's sketch, and the built parts kept in
  // step with route edits and size changes ====

  // ---- Route sketch synchronisation (RouteCmd/kyrCmdPipingSketch.cpp) ----
  // Hands the route to the 3D assembly's sketch with what changed since the last time (host
  // units), writes the new sketch items' references back into the route, hides the sketch,
  // carries the changes into the built parts and clears the command undo stack. E_FAIL without
  // an assembly or an active document; a failing assembly is answered and the last good
  // snapshot kept for the next comparison.
  HRESULT SyncWithHost() override;
  // A new pipeline size into every fitting, connection part, joint and tube; the fittings that
  // do not take it are listed and flagged (0x80000000). With checkOnly: whether all took it.
  bool UpdateFittings(bool checkOnly);
  // A new wall into the tubes and, for weld pipelines, fittings, bend sections and joints.
  bool UpdateReferencePipes();

  // ---- Keeping the built parts in step with route edits and size changes
  // (RouteCmd/kyrCmdPipingSync.cpp, kyrCmdPipingSizes.cpp, kyrCmdPipingWarnings.cpp) ----

  // Keeps the route as it now lies as the state the next synchronisation compares with.
  void KeepRouteState();
  // Compares the route with the kept state into m_changes; whether anything changed.
  bool ComputeRouteChanges();
  // Carries the changes of m_changes into the built parts: lost fittings erased, moved ones
  // re-placed or replaced (reported under one group message per kind), fittings that cannot
  // follow detached and listed as misplaced, tubes of changed segments re-pathed. Always true.
  bool UpdateBuiltParts();
  // Moves every placed fitting back onto the route; false when any could not be moved.
  bool RepositionAllFittings();
  // Shows the header's warning bits (with their listed objects) in the host's message list.
  void ReportWarnings() override;

  // ---- Route script functions, events sink and notification reactor ----
  // Applies a pending pipe change to its stored route (RouteCmd/kyrCmdPipingDiameter.cpp):
  // with KYRPIPE_CHANGED_SIZE the three sizes go into the pipeline settings and the fittings,
  // and the header and settings streams are written back (0); fittings that cannot follow
  // get the old sizes back and the streams stay (1; E_FAIL with a log line when that fails
  // too). Otherwise, with KYRPIPE_MOVED_FIRST, the fittings are repositioned (0). E_NOTIMPL
  // for a host kind other than 1, E_POINTER for null, E_FAIL for an id that names no route
  // entity, or the failure of the load (nothing changed) or of a stream writer.
  int ApplyNewDiameter(const PendingPipeChange* change);
  // Lists the section parts of every assembled bend with two or more sections among the
  // route's part records (kind 38, by their ids in the active assembly); a section the assembly
  // does not know is traced and passed over. False when the last assembly answer failed.
  bool RecordPlacedParts();

private:
  // Steps of the operations above, for the command's own members.
  // Fills the snapshot's six change lists from its before and after arrays (both sorted by id)
  // and flags the after-entries (added, changed, lock bit); always true.
  bool CompareRouteSnapshots();
  // Every point position and segment geometry of the two lists through the matrix; false when
  // both are empty.
  bool TransformPointsAndSegments(const KyGeMatrix3d& matrix, RoutePointEntryArray& points,
                                  RouteSegmentEntryArray& segments);
  // The lists in the sketch's units (RouteSketchScale) and sorted by id, as the snapshot keeps
  // them.
  void ToSketchUnits(RoutePointEntryArray& points, RouteSegmentEntryArray& segments);
  // Releases the assembly constraints of every element and part link. Always true.
  bool UpdateElementObjects();
  // The steps of UpdateBuiltParts (RouteCmd/kyrCmdPipingSync.cpp); what one call gathers on its
  // way (messages, misplaced fittings, segments to re-path) is its BuiltPartsUpdate.
  struct BuiltPartsUpdate;
  void DropRemovedPoints();
  void DropRemovedSegmentTubes(BuiltPartsUpdate& update);
  // Erases the part link's tube and keeps its run, with why, among the update's erased runs.
  void EraseRunTube(const KyrStringW& key, const KyrStringW& why, BuiltPartsUpdate& update);
  void UpdatePointParts(const RouteChangeItem& now, BuiltPartsUpdate& update);
  void ReplaceAssembledBendAt(int pointId, RouteElement& element, BuiltPartsUpdate& update);
  void FollowCatalogueFitting(int pointId, const KyRoutePoint& point, const KyRouteSegmentArray& segments,
                              RouteElement& element, BuiltPartsUpdate& update);
  PipePartPtr FindReplacementFitting(int kind, int pointId, const KyGePoint3d& at, const SegmentLineArray& lines);
  bool SwapInReplacement(PipePartPtr& replacement, int kind, int pointId, const KyRouteSegmentArray& segments,
                         const SegmentLineArray& lines, const RouteElement& element, PipePartPtr& oldPart,
                         const KyrStringW& oldName, BuiltPartsUpdate& update);
  void RepathChangedTubes(BuiltPartsUpdate& update);
  // The update ends as a build does: the check of the whole (CheckRouteBuild) with the runs it
  // erased and the segments no tube followed before it as its gaps, and one host message that
  // names each tube erased or left on its earlier path, and what the check found.
  void AccountForUpdate(const BuiltPartsUpdate& update);
  // Moves the element's part onto its point's segments and takes its ports again.
  bool RepositionElement(RouteElement& element);
  // One warning bit of ReportWarnings.
  void ReportWarning(DWORD bit);
};

// The sketch snapshot's lists in the order of their ids.
void SortRoutePoints(RoutePointEntryArray& points);
void SortRouteSegments(RouteSegmentEntryArray& segments);
// Whether the port lies on the line strictly between its ends (at most 1e-3 off it).
bool OnLineBetweenEnds(const KyGePoint3d& port, const KyGeLineSeg3d& line);

// The tests' seam into the routing loop and the route from a tube: what a scripted run
// answers and what the command's steps saw. A normal run has none installed and records
// nothing; RoutingCommandStandIn() installs the one instance (tests only) and gives it.
// A failing scripted step answers its code.
struct RoutingCommandScript {
  // What the loop answers (unset: a user who cancels at once), and whether it sets the
  // commit flag.
  std::optional<int> loopResult;
  bool commit = false;
  // Set: the loop acts as a user who cancels at once (no answer, commit or hook needed).
  bool cancelAtOnce = false;
  // Each loop takes the front id (when any) as its follow-up route.
  std::deque<kyrWorkID> followUps;
  // Operation name (as in the debug line) to the code it answers.
  std::map<std::string, HRESULT> failures;
  // Called by every recorded operation with its command.
  std::function<void(kyrCmdPiping&, const std::string&)> onCall;
  // Called inside every loop, while the command is the active one.
  std::function<void(kyrCmdPiping&)> duringExecute;
  // The start records of the loops that ran, and the operations called in order.
  std::vector<RouteStartRecord> runs;
  std::vector<std::string> calls;
  // The sketch snapshot's points (id, position) at the last SyncWithHost.
  std::vector<std::pair<int, KyGePoint3d>> syncedPoints;
  // The changes ApplyNewDiameter was given, in order.
  std::vector<PendingPipeChange> appliedChanges;

  void Reset() { *this = RoutingCommandScript(); }
  // Whether a test scripted the run (an answer, a commit, a hook or a follow-up): the loop
  // and the route from a tube then act as scripted instead of asking the user.
  bool Scripted() const;
};
// The installed script; null (nothing recorded, nothing scripted) until a test installs it.
RoutingCommandScript* RoutingCommandRecorder();
// Installs the one script and gives it; for tests.
RoutingCommandScript& RoutingCommandStandIn();
// Installs that script, or none (null); for tests.
void SetRoutingCommandRecorder(RoutingCommandScript* script);
// Notes the operation in the installed script, if any, and runs its hook.
void RecordRoutingCall(kyrCmdPiping& command, const char* operation);
// The scripted run of the loop or the route from a tube (operation names which).
int RunScriptedRouting(kyrCmdPiping& command, const char* operation);

class AssembledBendDialog;
// Shows the assembled-bend dialog of an interactive placement modally over parent (the wizard
// window): the dialog holds the record to edit; point, first and second are the route point
// and the unit directions towards its two segments, for the preview. Answers the dialog's
// result (1 OK). RunAssembledBendDialogWindow is installed from the start; tests may put
// another in its place. While none is installed no dialog can be shown and the placement ends
// as cancelled.
typedef std::function<int(kyrCmdPiping& command, AssembledBendDialog& dialog, const KyGePoint3d& point,
                          const KyGeVector3d& first, const KyGeVector3d& second, HWND parent)>
    BendDialogRunner;
BendDialogRunner& AssembledBendDialogRunner();
// The dialog's window, modal over parent, the bend also drawn in the 3D model when the site
// has one.
int RunAssembledBendDialogWindow(kyrCmdPiping& command, AssembledBendDialog& dialog, const KyGePoint3d& point,
                                 const KyGeVector3d& first, const KyGeVector3d& second, HWND parent);

// The "subasm" text of a sub-assembly: the file name in quotes, its '"' and '\' escaped, and
// the handle of the holder the host fills with the sub-assembly's component object.
KyrStringW FormatSubAssemblyText(const WCHAR* fileName, LONGLONG holder);

// Set when the last repositioning of a fitting found no turn in which all of its ports meet
// the segments; the placement that called it reads and clears it.
extern bool gFittingPositionFailed;

// The turns (degrees, about the route's plane normal) that turning a placed fitting tries, in
// order: k(k+1)/2 steps of 45 degrees for a 135-degree angle (kind 5), else of 90, k = 1 .. n-1.
std::vector<int> FittingTurnSequence(int elementKind);
