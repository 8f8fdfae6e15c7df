// KyRouteManager: one 3D route in memory. It keeps the route's base coordinate system,
// its points and segments (in route coordinates, relative to the base system), the
// pipeline settings, the fitting and part records of a build, the warning lists of the
// last checks, the undo history of its edits and the preview graphics of its objects.
//
// Geometry handed in and out is in world coordinates unless an operation says "as
// stored". Points and segments share one id counter that only grows. Every edit of a
// point or segment made while an undo step is open is recorded in that step; edits
// outside a step cannot be undone.
//
// The sources: RouteManager.cpp (construction, base system, sketch, warnings, graphics
// attachment), RouteUndo.cpp (the history), RouteEdit.cpp (point and segment editing),
// RouteGraphics.cpp (the preview entities), RouteDimensions.cpp (segment and
// angle dimensions), RouteSubroute.cpp (what a dimension edit moves), RouteFittings.cpp (fitting kinds, tube runs, end
// connections) and RouteParts.cpp (the records of what a build placed).
#pragma once

#include <windows.h>

#include "RouteObj/RouteManagerUtil.h"
#include "RouteObj/RouteObjectStore.h"
#include "RouteTypes/RouteTypes.h"

#include <KyrMap.h>

#include <cmath>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

typedef KyrArray<KyRoutePoint, const KyRoutePoint&> KyRoutePointArray;
typedef KyrArray<KyRouteSegment, const KyRouteSegment&> KyRouteSegmentArray;
typedef KyrArray<KyrEntityGeometry, const KyrEntityGeometry&> KyrEntityGeometryArray;
typedef KyrArray<RouteObjectState, const RouteObjectState&> RouteObjectStateArray;
typedef KyrArray<SubrouteChain, const SubrouteChain&> SubrouteChainArray;
typedef KyrArray<RouteUndoStep, const RouteUndoStep&> RouteUndoStepArray;
typedef MComQIPtr<IKy3dAssembly, &IID_IKy3dAssembly> SketchAdapterPtr;
typedef KyrArray<TubeRun, const TubeRun&> TubeRunArray;
typedef KyrArray<PartRecord, const PartRecord&> PartRecordArray;
typedef KyrArray<PartLinkRecord, const PartLinkRecord&> PartLinkRecordArray;
typedef KyrArray<KyrStringW, const KyrStringW&> PartLinkKeyArray;

// Point and segment flags.
enum KyRouteObjectFlag : DWORD {
  KYRROUTE_HOLD = 0x1,   // an unlock leaves the lock bit set
  KYRROUTE_MARK = 0x2,   // the routing command's mark; a merge keeps the marked point
  KYRROUTE_LOCKED = 0x4, // kept on its line or arc by dimension edits
  KYRROUTE_HIGHLIGHT = 0x8,
  KYRROUTE_SUBROUTE = 0x10,
  KYRROUTE_DIM_BIT = 0x20,           // a change refreshes the segment's dimensions
  KYRROUTE_VIRTUAL_FITTING = 0x40,   // a virtual fitting (a break of the tube)
  KYRROUTE_PORT_CONNECTION = 0x4000, // a route end attached to a port of a placed part
  KYRROUTE_CUTTING_IN = 0x8000,
  KYRROUTE_CONNECTION = 0x10000,   // a route end attached to another object
  KYRROUTE_RUN_END_MASK = 0x23F40, // a fitting that ends a tube run
  KYRROUTE_FITTING_MASK = 0x3BF40, // every fitting bit of a point
};

// Route header flags the manager itself reads or sets.
enum KyRouteHeaderFlag : DWORD {
  KYRROUTE_MODIFIED = 0x100,
  KYRROUTE_WARN_LONG_PATHS = 0x4000000,
  KYRROUTE_WARN_POSITION = 0x10000000,
  KYRROUTE_PENDING_RESET = 0x40000000, // the pending start record is to be reset
  KYRROUTE_WARN_DIAMETER = 0x80000000,
};

// Kinds of the graphics map's entries besides the geometry types of points and segments.
inline constexpr int KYRROUTE_GRAPHICS_DIMENSION = 16;
inline constexpr int KYRROUTE_GRAPHICS_FITTING_MARKER = 0x100000;

// The lock marker's glyph and text style, the fitting marker's radius, the axis arrows' length.
inline constexpr WCHAR KYRROUTE_LOCK_GLYPH[] = u"\uE738";
inline constexpr WCHAR KYRROUTE_TEXT_STYLE[] = u"kyRouting_TextStyle_Drawing";
inline constexpr double KYRROUTE_MARKER_RADIUS = 15.0;
inline constexpr double KYRROUTE_AXIS_LENGTH = 25.0;

// The scale of positions handed to the host's 3D sketch: 0.1 when the active document
// reports a scaled model, else 1.0 (also without a document). Everything that writes
// sketch positions (the manager, the pipeline commander, the routing command) uses it.
double RouteSketchScale();

// Where a point or segment of a route lies, in world coordinates: the origin of the route's base
// system and, for a segment, the positions of the two points it joins (none given: not asked).
struct RouteGeometryPlace {
  KyGePoint3d base{0.0, 0.0, 0.0};
  std::optional<KyGePoint3d> start;
  std::optional<KyGePoint3d> end;
};

// Two places of a route are one join when each coordinate differs by at most 1e-4: a segment's
// end and the point it joins, as two ends of a PDMS file are one node. The store and the import
// judge a join by this one rule.
inline constexpr double kRouteJoinTol = 1e-4;
inline bool RouteJoins(const KyGePoint3d& a, const KyGePoint3d& b) {
  return std::fabs(a.x - b.x) <= kRouteJoinTol && std::fabs(a.y - b.y) <= kRouteJoinTol &&
         std::fabs(a.z - b.z) <= kRouteJoinTol;
}

// The first rule of the route's test of the whole a point or segment breaks (None: none).
enum class RouteGeometryFault {
  None,
  BaseBeyondReach, // the route's base origin lies beyond the drawing's reach
  NoShape,         // neither a point, a line nor an arc
  BeyondReach,     // a coordinate (an arc's centre too) not a number within the drawing's reach
  NoLength,        // the two ends lie within 1e-4 of each other, or an arc's radius is not above it
  StartOffPoint,   // the start does not meet the point it starts at
  EndOffPoint,     // the end does not meet the point it ends at
};

// The route's test of the whole, for a point or segment it stores (world coordinates): a point,
// or a line or an arc whose two ends lie more than 1e-4 apart (an arc neither of no sweep nor a
// full circle), every coordinate a number within the drawing's reach, an arc's centre too, and an
// arc's radius above 1e-4 (its ends lie at that radius from its centre as the arc is kept); a
// segment's start and end each a join (RouteJoins) with the position of the point it joins; and
// the route's base origin within the reach, since every position is kept relative to it. The
// route's store (AddPoint, SetPoint, AddSegment, SetSegment) takes no other, whoever computed it:
// no pipe could be built and stored along it.
RouteGeometryFault RouteGeometryCheck(const KyrEntityGeometry& geometry, const RouteGeometryPlace& place = {});
inline bool RouteGeometrySound(const KyrEntityGeometry& geometry, const RouteGeometryPlace& place = {}) {
  return RouteGeometryCheck(geometry, place) == RouteGeometryFault::None;
}

class KyRouteManager {
public:
  DECLARE_KYRMEM_OPERATORS()

  KyRouteManager();
  KyRouteManager(const KyRouteManager&) = delete;
  KyRouteManager& operator=(const KyRouteManager&) = delete;
  ~KyRouteManager();

  // ---- The route as a whole ----

  bool IsEmpty() const;
  // Moves the route's frame; every object keeps its world position. Not recorded, and
  // the modified bit stays as it was. An origin beyond the drawing's reach is refused (false,
  // nothing changed): a position kept relative to it would lose its digits.
  bool SetBaseCoordinateSystem(const KyGePoint3d& origin, const KyGeVector3d& xAxis, const KyGeVector3d& yAxis,
                               const KyGeVector3d& zAxis);
  bool GetBaseCoordinateSystem(KyGePoint3d& origin, KyGeVector3d& xAxis, KyGeVector3d& yAxis,
                               KyGeVector3d& zAxis) const;
  // Holds the assembly adapter through which the route's sketch follows (may be null).
  bool SetSketch(IKy3dAssembly* adapter);
  // Moves the sketch points of the listed points (world positions times RouteSketchScale)
  // and takes back the references of those the assembly moved. False without an adapter
  // or when the assembly fails.
  bool UpdateSketchPoints(const KyrIntArray& ids);
  // Clears the warning bits whose lists are empty.
  bool ClearStaleWarnings();
  // Drops warning entries whose host object no longer exists.
  bool PruneWarningLists();

  // ---- The stored chunks (RouteStreams.cpp) ----
  // Writers: a null stream is E_FAIL; the first primitive that fails ends the write with
  // its result, the chunk left open. WriteHeader stamps the times (created once, then
  // modified); WriteGeometry hands back the segments in world coordinates in the route
  // colour, which the route entity shows.
  HRESULT WriteHeader(IKyrStream* stream);
  HRESULT WriteGeometry(IKyrStream* stream, kyrGeomEntArray& geometry);
  HRESULT WritePipelineSettings(IKyrStream* stream);
  HRESULT WriteFittings(IKyrStream* stream);
  HRESULT WriteExtra(IKyrStream* stream);
  // Readers: a null stream is E_INVALIDARG; newer data is E_FAIL; a chunk of major 0
  // reads as its members reset. Any failure leaves the manager as it was. Read in the
  // order header, geometry, settings, extra, fittings: the fittings reader updates the
  // points and takes tube sizes from the settings.
  HRESULT ReadHeader(IKyrStream* stream);
  HRESULT ReadGeometry(IKyrStream* stream);
  HRESULT ReadPipelineSettings(IKyrStream* stream);
  HRESULT ReadFittings(IKyrStream* stream);
  HRESULT ReadExtra(IKyrStream* stream);

  RouteWarningLists& GetWarningLists() { return m_warnings; }
  RouteHeader& GetHeader() { return m_header; }
  PipelineSettings& GetPipelineSettings() { return m_settings; }
  KyrMap<kyrWorkID, PartRecord>& GetPartRecords() { return m_fittings.m_partRecords; }
  RouteFittingData& GetFittingData() { return m_fittings; }
  const RouteFittingData& GetFittingData() const { return m_fittings; }
  int GetIdCounter() const { return m_nIdCounter; }
  int GetSubrouteMode() const { return m_nSubrouteMode; }
  double GetDimensionOffset() const { return m_dDimensionOffset; }
  const KyGeMatrix3d& GetRouteToWorld() const { return m_routeToWorld; }
  const KyGeMatrix3d& GetWorldToRoute() const { return m_worldToRoute; }
  SubrouteChainArray& GetSubrouteChains() { return m_subrouteChains; }
  const KyrIntArray& GetChangedSegmentIds() const { return m_changedSegments; }
  const KyrIntArray& GetDeletedSegmentIds() const { return m_deletedSegments; }

  // ---- Preview graphics: attachment ----

  // Holds the preview and makes the graphics of every point and segment that has none.
  bool AttachGraphics(IKyPreview* preview);
  // Erases every preview entity of the route and lets go of the preview.
  bool ReleaseGraphics();
  // After loading: finds the entities whose ids the records keep.
  bool BindGraphics(IKyPreview* preview);
  IKyPreview* GetPreview() const { return m_pPreview; }

  // ---- Undo history ----

  bool BeginUndoStep(const RoutingState& state, bool tentative);
  bool CommitUndoStep();
  bool RollbackUndoStep(const RoutingState& state);
  bool Undo(const RoutingState& state);
  bool Redo(const RoutingState& state);
  bool ClearUndoHistory();
  int GetUndoStepCount() const { return m_history.GetSize(); }
  int GetUndoPosition() const { return m_nHistoryPosition; }
  bool IsStepOpen() const { return m_bStepOpen; }
  bool IsTentativeStep() const { return m_bTentative; }
  const RouteUndoStep& GetOpenStep() const { return m_openStep; }
  bool RecordPointChange(const PointChange& change);
  bool RecordSegmentChange(const SegmentChange& change);
  bool ApplyPointChange(const KyRoutePoint& from, const KyRoutePoint& to);
  bool ApplySegmentChange(const KyRouteSegment& from, const KyRouteSegment& to);

  // ---- Points ----

  bool AddPoint(KyRoutePoint& point);
  bool GetPoint(int id, KyRoutePoint& point) const;
  bool SetPoint(int id, const KyRoutePoint& point);
  bool SetPointAxes(int id, const KyGeVector3d& xAxis, const KyGeVector3d& yAxis, const KyGeVector3d& zAxis);
  bool SetPointReferences(int id, const kyrWorkID& refB, const kyrWorkID& refA);
  bool DeletePoint(int id);
  bool SetPointLocked(int id, bool lock);
  bool ShowPoint(int id, bool show);
  bool GetPointWithSegments(int id, KyRoutePoint& point, KyRouteSegmentArray& segments) const;
  bool GetAllPoints(KyRoutePointArray& points) const;
  // The kept id, or -1 (missing point, both marked, positions apart, or a point with itself).
  int MergePoints(int a, int b);
  bool SplitPoint(int id, int& newId, const KyrIntArray& segmentIds);
  // A point to continue from after an erase: the first candidate that still exists with at most
  // one segment, else the route end (one segment) of the highest id; with its first segment
  // (outgoing first, -1 for none). False, both -1, when there is none.
  bool FindBranchPoint(const KyrIntArray& candidates, int& point, int& segment) const;
  bool RefreshPointFlags(RoutePointEntryArray& entries) const;

  // ---- Segments ----

  bool AddSegment(KyRouteSegment& segment);
  // The rule of the store's test a new segment breaks, judged as AddSegment judges it (its
  // geometry as a reader gets it back, at its points): why AddSegment refused it.
  RouteGeometryFault SegmentFault(const KyRouteSegment& segment) const;
  bool GetSegment(int id, KyRouteSegment& segment) const;
  bool SetSegment(int id, const KyRouteSegment& segment);
  bool SetSegmentReferences(int id, const kyrWorkID& refB, const kyrWorkID& refA);
  bool DeleteSegment(int id);
  bool SetSegmentLocked(int id, bool lock);
  bool ShowSegment(int id, bool show);
  bool GetAllSegments(KyRouteSegmentArray& segments) const;
  bool DeleteArcSegments();

  // ---- Queries ----

  bool GetPointsAndSegments(RoutePointEntryArray& points, RouteSegmentEntryArray& segments) const;
  // The same in id order.
  bool GetPointsAndSegmentsById(RoutePointEntryArray& points, RouteSegmentEntryArray& segments) const;
  bool CollectRouteEnds(KyRoutePointArray& points, KyrEntityGeometryArray& lines) const;
  bool AreLockedSegmentsParallel(int pointId, int segmentId) const;
  bool ValidateEditedSegments(const RouteSegmentEntryArray& before, const RouteSegmentEntryArray& edited) const;
  bool GetDimension(const DimensionKey& key, RouteDimension& dimension);
  bool CollectVisibleObjects(int kind, KyrHashsetEx<kyrWorkID>& ids) const;

  // ---- Preview graphics: showing and updating ----

  bool ShowAll(bool show);
  bool ShowPointAxes(bool show, bool redraw);
  bool ShowFittingMarkers(bool show, bool redraw, int placementKind);
  bool ShowPointFittingMarker(int pointId, bool show);
  // ShowAll(true) and ShowFittingMarkers(true, redraw, 1) with the same result, redoing only the
  // points and segments changed since the last such call when nothing else showed, hid or
  // coloured the route's objects meanwhile (else everything, as those calls do): a step adds a
  // segment or places a fitting on a route that may be long.
  bool ShowChanged();
  bool ShowChangedFittingMarkers(bool redraw);
  // The next ShowChanged and ShowChangedFittingMarkers redo every object: for callers that
  // change records in place (FindPoint).
  void ForgetShownState();
  bool FindObjectByGraphics(const kyrWorkID& id, RouteGraphicsRef& ref) const;
  bool UpdateTexts();

  bool UpdatePointGraphics(KyRoutePoint* point, bool show);
  bool UpdateSegmentGraphics(KyRouteSegment* segment, bool show);
  bool ShowPointAxesGraphics(KyRoutePoint* point, bool show);
  bool ShowFittingMarkerGraphics(KyRoutePoint* point, bool show, int kind);
  bool CreateObjectGraphics(KyRouteObject* object);
  bool CreatePointAxesGraphics(KyRoutePoint* point);
  bool CreateFittingMarkerGraphics(KyRoutePoint* point);
  bool UpdateObjectGeometry(KyRouteObject* object);
  bool UpdatePointAxesGeometry(KyRoutePoint* point);
  bool UpdateFittingMarkerGeometry(KyRoutePoint* point);
  bool UpdateObjectColour(KyRouteObject* object);
  bool UpdateFittingMarkerColour(KyRoutePoint* point);
  bool UpdateMatrices();
  // 1 route to world, 0 world to route; false for another direction.
  bool TransformAllGeometry(int direction);

  // ---- Dimensions (RouteDimensions.cpp) ----
  // Every segment has a segment dimension (a line's length, an arc's radius); two straight
  // segments meeting at an angle, at a point or across a bend, have an angle dimension.

  // Brings the angle dimensions in step with the segments created, changed and deleted
  // since the last rebuild, and empties those three lists.
  bool RebuildGraphics();
  bool CreatePointDimensions(int pointId);
  bool CreateBendDimension(int segmentId);
  // The segment dimension placed anew, when the segment has one.
  bool UpdateSegmentDimensionGraphics(int segmentId);
  // Every angle dimension naming the segment refreshed and placed anew.
  bool UpdateSegmentDimensions(int segmentId);
  bool RefreshDimension(RouteDimension& dimension);
  bool UpdateDimensionColour(int segmentId);

  bool CreateSegmentDimensionGraphics(KyRouteSegment* segment);
  bool BuildSegmentDimensionGeometry(KyRouteSegment* segment);
  bool UpdateSegmentDimensionGeometry(KyRouteSegment* segment);
  bool ShowSegmentDimensionGraphics(KyRouteSegment* segment, bool show);
  bool RefreshSegmentDimensionText(KyRouteSegment* segment);
  bool FlipArcDimension(int segmentId);
  bool AddDimension(const RouteDimension& dimension, const DimensionKey& key);
  bool RemoveDimensionsOf(int id);
  bool DropPointDimensions(int pointId, KyrIntArray& segmentIds);
  bool CreateDimensions();
  bool ShowDimensions(bool show, bool redraw);
  bool CreateDimensionGraphics(RouteDimension& dimension);
  bool BuildDimensionGeometry(RouteDimension& dimension);
  bool HighlightDimension(const DimensionKey& key, bool on);
  bool FlipDimensionSide(const DimensionKey& key);
  bool SetDimensionEditMode(int mode, const DimensionKey& key);
  // The stored dimension as it is (GetDimension refreshes it first); null when absent.
  const RouteDimension* FindDimension(const DimensionKey& key) const { return m_dimensions.Lookup(key); }
  int GetDimensionCount() const { return m_dimensions.GetCount(); }
  // The keys listed under a segment or point id in the dimension index; null when none.
  const KyrArray<DimensionKey, const DimensionKey&>* GetDimensionKeysOf(int id) const {
    return m_dimensionsByObject.Lookup(id);
  }
  int GetDimensionIndexCount() const { return m_dimensionsByObject.GetCount(); }
  bool AreFittingMarkersShown() const { return m_bShowFittingMarkers; }

  // ---- Subroutes (RouteSubroute.cpp) ----
  // What a new dimension value moves: a flat list of point and segment ids and chains
  // running from the moving end outward.

  bool HighlightSegment(int segmentId, bool on);
  bool SetSubrouteMode(int mode, int segmentId);
  bool HighlightSubroute(bool on);
  bool SelectSegmentSubroute(int segmentId, bool cycle);
  bool SelectDimensionSubroute(const DimensionKey& key, bool cycle);
  bool BuildSubrouteChains(bool firstDirection);
  bool CollectSubroute(int depth, int pointId, bool followStarting, bool followEnding, int chain);
  bool CollectDimensionSubroute(int pointId, bool followStarting, bool followEnding, int chain);
  bool CollectBranch(int pointId, int chain);
  const KyrIntArray& GetSubrouteIds() const { return m_subrouteIds; }

  // ---- Dimension-driven reshape (RouteReshape.cpp) ----
  // A typed length, radius or angle applied through the selected subroute: the edited
  // element takes the value and the subroute moves or adapts so that the route stays
  // connected and tangent. Geometry is in world coordinates. The two entry points open
  // an undo step of their own when none is open, so that a refused value leaves the
  // route as it was; inside a tentative step they show no message and report the moved
  // points and reshaped segments in the result lists.

  bool SetSegmentDimensionValue(int segmentId, double value);
  bool SetDimensionValue(const DimensionKey& key, double value);
  bool ApplySegmentValue(KyRouteSegment segment, double value);
  bool ReshapeArcSubroute(KyRouteSegment arc, double radius);
  bool ReshapeLineSubroute(KyRouteSegment segment, double length);
  bool ApplyDimensionValueToSubroute(RouteDimension dimension, double degrees);
  const RouteObjectStateArray& GetMovedPoints() const { return m_movedPoints; }
  const RouteObjectStateArray& GetReshapedSegments() const { return m_reshapedSegments; }

  // ---- Fitting kinds, tube runs and end connections (RouteFittings.cpp) ----

  // Fills every point's admissible fitting kinds from the directions of its segments,
  // keeping only the kinds the pipeline settings make available.
  bool UpdatePointFittingKinds();
  // Whether UpdatePointFittingKinds ran on this manager (the markers have their kinds).
  bool IsValidated() const { return m_bValidated; }
  // The points that still need a fitting: no run-ending fitting bit, admissible kinds,
  // neither a route end nor an in-line point that an adaptor or a joint of tubes serves.
  bool CollectPointsWithoutFitting(KyrIntArray& ids) const;
  // The segment a build starts from: segment 2 from route end 0 to point 1, else the
  // first straight segment at a route end, else the first straight segment. All three
  // outputs are -1 when there is none (false).
  bool FindEndSegment(int& segment, int& start, int& end) const;
  // The route divided into tube runs between fitting points (arcs trimmed off their
  // ends). Every segment lands in at most one run. False when no run is left.
  bool CollectTubeRuns(TubeRunArray& runs) const;
  // After loading: drops the port connections of route ends that no longer meet their
  // part's port workplane, clearing the ends' connection flag.
  bool CheckEndConnections();
  // Twice the pipeline's outer diameter.
  double GetMatchDistance() const;

  // ---- Fitting and part records (RouteParts.cpp) ----
  // Add inserts or replaces under the record's key, Get copies out and Set replaces an
  // existing record (both false when the key is absent), Delete removes the record and
  // erases what it names in the host. Every erase goes through the host object manager.

  bool AddPartRecord(const PartRecord& record);
  bool GetPartRecord(const kyrWorkID& key, PartRecord& record) const;
  bool SetPartRecord(const kyrWorkID& key, const PartRecord& record);
  // Removes the part's record, if any, and erases the part; false for a null id.
  bool EraseHostObject(const kyrWorkID& part);
  bool GetAllPartRecords(PartRecordArray& records) const;
  bool HasPartRecords() const;

  // Elements are keyed by their point id; with world the ends in use are handed in and
  // out in world coordinates (AddElement leaves the caller's record converted).
  bool AddElement(RouteElement& element, bool world);
  bool GetElement(int id, RouteElement& element, bool world) const;
  bool SetElement(int id, const RouteElement& element, bool world);
  // Erases the element with its part, the objects at its ends, the tubes at its ends
  // (their part links) and the objects at the far ends of those tubes.
  bool DeleteElement(int id);
  // Every end in use loses its objects, its tube (part link) and its part id.
  bool EraseElementParts(int id);
  // One end (0 to 3) loses its objects; its part id stays.
  bool EraseElementEndParts(int id, int index);
  // The ends in use of an element of the kind: the catalogue's port count for the kinds
  // with ports, four for every other kind.
  static int ElementEndCount(int kind);

  bool AddAssembledBend(const AssembledBendRecord& record);
  bool GetAssembledBend(int id, AssembledBendRecord& record) const;
  bool SetAssembledBend(int id, const AssembledBendRecord& record);
  bool DeleteAssembledBend(int id);
  bool AddTubeJoint(const TubeJointRecord& record);
  bool GetTubeJoint(int id, TubeJointRecord& record) const;
  bool SetTubeJoint(int id, const TubeJointRecord& record);
  bool DeleteTubeJoint(int id);
  bool AddFlangeJoint(const FlangeJointRecord& record);
  bool GetFlangeJoint(int id, FlangeJointRecord& record) const;
  bool SetFlangeJoint(int id, const FlangeJointRecord& record);
  bool DeleteFlangeJoint(int id);
  bool AddCuttingIn(const CuttingInRecord& record);
  bool GetCuttingIn(int id, CuttingInRecord& record) const;
  bool SetCuttingIn(int id, const CuttingInRecord& record);
  bool DeleteCuttingIn(int id);
  bool AddConnection(const ConnectionRecord& record);
  bool GetConnection(int id, ConnectionRecord& record) const;
  bool SetConnection(int id, const ConnectionRecord& record);
  bool DeleteConnection(int id);

  // Every point loses its fitting bits; its fitting marker follows.
  bool ClearPointFittingFlags();

  // Part links: tubes built between points, keyed by the record's six integers
  // (FormatPartLinkKey), with a reverse map from the tube object to the key.
  bool AddPartLink(const KyrStringW& key, const PartLinkRecord& record);
  bool FindPartLink(const KyrStringW& key, PartLinkRecord& record) const;
  bool HasPartLink(const KyrStringW& key) const;
  bool HasPartLinks() const;
  bool CollectPartLinksByFirstId(int pointId, PartLinkRecordArray& links) const;
  bool CollectPartLinksBySecondId(int pointId, PartLinkRecordArray& links) const;
  // Both remove the link and its reverse entry, erase the tube and bring the sketch
  // points of the tube's two points up to date.
  bool RemovePartLink(const KyrStringW& key);
  bool RemovePartLinkByObject(const kyrWorkID& id);
  bool FindPartLinkKey(const kyrWorkID& id, KyrStringW& key) const;
  bool AddPartLinkKey(const kyrWorkID& id, const KyrStringW& key);
  // Fills the link's run by walking the route from its first point and segment to its
  // last segment. False (run empty) for an incomplete link, a broken route or a walk
  // that comes back to a point it passed.
  bool ResolvePartLinkRun(PartLinkRecord& link) const;
  bool CollectPartLinksOf(const KyrIntArray& segments, PartLinkKeyArray& keys) const;
  // The ids of the segments that the run of some part link holds: one walk of the links for
  // callers that ask about every run of the route.
  void CollectLinkedSegments(std::unordered_set<int>& segments) const;
  bool CollectPartLinkObjects(kyrWorkIDArray& ids) const;
  // Every host object a build made: element parts and end objects, bend sections, flange
  // parts and lists, tubes.
  bool CollectPartObjects(kyrWorkIDArray& ids) const;

  // Lets the part read the parameters kept with the catalogue entry (category, key) of
  // the pipeline settings and lists them into params. A failing part costs the entry its
  // kept parameters.
  bool LoadFittingParameters(const DbId& key, int category, const MObjPtr<IKyObject>& part, KyrNamedValueList& params);
  // Empties the record and clears the route's pending-reset flag.
  bool ResetPendingRecord(PendingPipelineChange& record);

  // Direct access to the stored records (route coordinates), for the readers of the
  // stored form and for tests.
  KyRoutePoint* FindPoint(int id);
  KyRouteSegment* FindSegment(int id);
  const KyRoutePoint* FindPoint(int id) const;
  const KyRouteSegment* FindSegment(int id) const;
  int GetPointCount() const { return m_points.GetCount(); }
  int GetSegmentCount() const { return m_segments.GetCount(); }
  // Calls fn(id, stored record) for every point or segment, in the store's order, without
  // copying the records; the route must not gain or lose any meanwhile.
  template <class F> void ForEachStoredPoint(F&& fn) const { ForEachValue(m_points, fn); }
  // The same in rising id order.
  template <class F> void ForEachStoredPointById(F&& fn) const { m_points.ForEachById(fn); }
  template <class F> void ForEachStoredSegmentById(F&& fn) const { m_segments.ForEachById(fn); }

private:
  // Geometry of a record between the two systems.
  void PointToWorld(KyRoutePoint& point) const;
  void PointToRoute(KyRoutePoint& point) const;
  void SegmentToWorld(KyRouteSegment& segment) const;
  void SegmentToRoute(KyRouteSegment& segment) const;
  void SetModified() { m_header.m_dwFlags |= KYRROUTE_MODIFIED; }
  void TakeState(const RoutingState& state);
  // Applies the changes of a step in one direction (true: before to after). An undo or redo
  // clears the highlight and subroute bits of what it touches; a rollback (keepDisplay)
  // gives every object back as it was, those bits included.
  void ApplyStep(const RouteUndoStep& step, bool forward, bool keepDisplay = false);
  // ApplyPointChange and ApplySegmentChange on the states an undo step keeps.
  bool ApplyPointState(const RoutePointState& from, const RoutePointState& to, bool keepDisplay = false);
  bool ApplySegmentState(const RouteSegmentState& from, const RouteSegmentState& to, bool keepDisplay = false);
  void ResetOpenStep();
  // Recording in place: Begin gives the index of the object's change in the open step,
  // adding one with the "before" copy (null: created now) when it has none yet; End
  // writes the "after" copy (null: deleted). -1 and nothing done while no step is open.
  int BeginPointChange(int id, const KyRoutePoint* before);
  void EndPointChange(int index, const KyRoutePoint* after);
  int BeginSegmentChange(int id, const KyRouteSegment* before);
  void EndSegmentChange(int index, const KyRouteSegment* after);
  // Sets up a new entity (see the preview protocol): the id into idField, the array's
  // items, the document and the graphics map when selectable.
  bool SetUpEntity(IKyPreviewEntity* entity, int count, int type, bool selectable, kyrWorkID* idField,
                   const RouteGraphicsRef& ref);
  void ForgetGraphics(const kyrWorkID& id);
  void ErasePointGraphics(KyRoutePoint& point);
  void EraseSegmentGraphics(KyRouteSegment& segment);
  DWORD ObjectColour(DWORD flags) const;
  bool BuildAxesGeometry(KyRoutePoint* point);
  bool BuildFittingMarkerGeometry(KyRoutePoint* point);
  KyrEntityGeometry ReadBack(const KyrEntityGeometry& world) const;
  bool ReadsBackAt(const KyrEntityGeometry& world) const;
  KyGePoint3d WorldPosition(const KyRoutePoint& point) const;
  // Where a segment joining the two points would be judged (RouteGeometrySound); the base only
  // for a missing point.
  RouteGeometryPlace SegmentPlace(int start, int end) const;
  // The ends in use of an element through a matrix (positions and directions).
  static void TransformElementEnds(RouteElement& element, const KyGeMatrix3d& matrix);
  // Asks the host to erase the object; nothing for a null id.
  static void EraseObject(const kyrWorkID& id);
  // The sketch points of a tube's two points (UpdateSketchPoints).
  void UpdateTubeSketchPoints(int first, int last);
  // Whether the point carries a port connection that still meets its part's workplane.
  bool PortConnectionHolds(const KyRoutePoint& point, const PortConnection& connection) const;
  // Whether a geometry's ends meet two positions as joins (RouteJoins), both in the route's
  // coordinates and judged in the world's.
  bool EndsMatch(const KyrEntityGeometry& routeGeometry, const KyGePoint3d& start, const KyGePoint3d& end) const;
  // Whether every segment at an end of the listed segments still ends at its points: a reshape
  // that moved a point without its other segments left the route unsound (ApplyValueStep).
  bool EditedSegmentsMeetTheirPoints(const RouteSegmentEntryArray& edited) const;
  // The dimension's graphics erased and its record dropped from the map and the index.
  void EraseDimension(const DimensionKey& key);
  // The first steps of CollectSubroute at one point: the point and its candidates listed,
  // the point copied into the chain, a chain copy for every candidate after the first and
  // each candidate appended to its chain. taken gets (segment id, chain index) pairs.
  bool CollectSubrouteStep(int pointId, bool followStarting, bool followEnding, int chain,
                           std::vector<std::pair<int, int>>& taken);
  // The subroute list with a count per id beside it, so that the walks ask in constant time.
  void AddSubrouteId(int id);
  bool InSubroute(int id) const;
  void RemoveSubrouteId(int id);
  // Empties the list and the chains; the first chain's room is kept for the next selection.
  void ClearSubroute();
  // A new chain at the end of the chain list; the first one takes the room kept by
  // ClearSubroute. Answers its index.
  int AddSubrouteChain();
  // The segment of that id, else the point (the two share one id counter); null for neither.
  KyRouteObject* FindRouteObject(int id) {
    KyRouteObject* segment = FindSegment(id);
    return segment ? segment : FindPoint(id);
  }
  KyRoutePoint PointSnapshot(int id) const;
  KyRouteSegment SegmentSnapshot(int id) const;
  // Every point and segment snapshot of every chain taken again from the model.
  void RefreshSubrouteSnapshots();
  // The active mode bits of the dimension being edited (0 when none), and that mode given back
  // to it after the dimensions were brought up to date, while it still allows the mode.
  int EditedDimensionMode() const;
  void KeepEditedDimensionMode(int active);
  // The snapshot's fields from the stored record (the graphics left as they are).
  void FillPointSnapshot(KyRoutePoint& point, const KyRoutePoint& stored) const;
  void FillSegmentSnapshot(KyRouteSegment& segment, const KyRouteSegment& stored) const;
  // The same, made in place at the end of a chain's list; in the first chain, written over
  // a kept snapshot of the last selection while there is one.
  void AppendPointSnapshot(KyRoutePointArray& points, int id);
  void AppendSegmentSnapshot(KyRouteSegmentArray& segments, int id);
  // The next kept snapshot of the first chain to write over, when the list is the first
  // chain's and one is left; null otherwise (the caller appends).
  KyRoutePoint* ReusedSnapshot(KyRoutePointArray& points);
  KyRouteSegment* ReusedSnapshot(KyRouteSegmentArray& segments);
  // Destroys the kept snapshots that the selection did not write over; the first chain then
  // holds its own snapshots only. Every walk ends with it, and so does a chain's copy.
  void TrimFirstChain();
  // A segment's geometry in world coordinates.
  KyrEntityGeometry WorldGeometry(const KyRouteSegment& segment) const;
  // The reshape's shared steps: the mode-3/4/5 adaptation of one chain, the apply step
  // inside an undo step of its own when none is open, the message of a refusal.
  bool AdaptLineChain(SubrouteChain& chain, const KyGePoint3d& fixed, const KyGePoint3d& moved,
                      const KyGeVector3d& shift);
  bool ApplyValueStep(bool dimension, int segmentId, const DimensionKey& key, double value);
  void ShowRouteMessage(UINT id, double value = 0.0, bool withValue = false) const;
  // The steps of ApplyDimensionValueToSubroute: the two lines, their corner and the angles
  // read once (false when the value cannot apply), then the change of each pair of modes.
  struct AngleReshape;
  bool ReadAngleReshape(const RouteDimension& dimension, double degrees, AngleReshape& a) const;
  bool SlideCornerAlongOther(const AngleReshape& a); // modes 6, 7
  bool TurnOwnSegment(const AngleReshape& a);        // modes 8, 9
  bool TurnOwnAcrossBend(const AngleReshape& a, const KyGeVector3d& sideAxis, const KyGeVector3d& turned,
                         double ownLength);
  bool TurnAttachedBranch(const AngleReshape& a); // modes 10, 11
  // ReshapeLineSubroute under mode 3, the given end moving; the mode is put back after.
  bool ReshapeLineAsMode3(KyRouteSegment segment, double length, bool startMoves);

  RouteObjectStateArray m_movedPoints;
  RouteObjectStateArray m_reshapedSegments;
  // The points and segments a line's value in mode 3 carried with a chain's point (a tee's line).
  KyrIntArray m_carriedIds;
  RouteHeader m_header;
  int m_nIdCounter;
  KyGePoint3d m_origin;
  KyGeVector3d m_xAxis;
  KyGeVector3d m_yAxis;
  KyGeVector3d m_zAxis;
  RouteObjectStore<KyRoutePoint> m_points;
  RouteObjectStore<KyRouteSegment> m_segments;
  PipelineSettings m_settings;
  RouteFittingData m_fittings;
  RouteWarningLists m_warnings;
  SketchAdapterPtr m_pSketch;
  void* m_hCatalogue;
  MObjPtr<IKyPreview> m_pPreview;
  KyGeMatrix3d m_routeToWorld;
  KyGeMatrix3d m_worldToRoute;
  KyrMap<kyrWorkID, RouteGraphicsRef> m_graphics;
  int m_nSubrouteMode;
  int m_nDimensionedSegment;
  DimensionKey m_currentDimension;
  KyrIntArray m_subrouteIds;
  // How often each id is listed: by id for the ids a route gives (a flat table, so that a
  // selection of thousands of ids makes no heap request per id), in a map for any other.
  std::vector<int> m_subrouteIdCounts;
  std::unordered_map<int, int> m_otherSubrouteIdCounts;
  SubrouteChainArray m_subrouteChains;
  // The arrays of the last selection's first chain, their snapshots kept: a long selection
  // made again writes over them instead of making (and later destroying) each anew, with the
  // id lists each holds on the heap.
  SubrouteChain m_spareChain;
  // While a selection fills the first chain over the last one's snapshots: how many of its
  // points and segments are this selection's (-1: the chain holds its own only).
  int m_nFirstChainPoints = -1;
  int m_nFirstChainSegments = -1;
  SubrouteChainArray m_savedSubrouteChains;
  bool m_bTentative;
  KyrMap<DimensionKey, RouteDimension> m_dimensions;
  KyrMap<int, KyrArray<DimensionKey, const DimensionKey&>> m_dimensionsByObject;
  KyrIntArray m_createdSegments;
  KyrIntArray m_deletedSegments;
  KyrIntArray m_changedSegments;
  bool m_bShowDimensions;
  bool m_bShowFittingMarkers;
  // What the last ShowAll(true) and ShowFittingMarkers left (RouteGraphics.cpp): whether every
  // object still stands as that call left it, apart from the ids listed since (repeats and
  // removed ids allowed), and the arguments the markers were shown with.
  struct ShownState {
    bool m_bRoute = false;
    bool m_bUcs = false;
    std::vector<int> m_points, m_segments;
    bool m_bMarkers = false;
    bool m_bMarkersShown = false;
    int m_nMarkerKind = 0;
    std::vector<int> m_markerPoints;
    // The route's or the markers' state no longer known: the next showing redoes them all.
    void DropRoute() {
      m_bRoute = false;
      m_points.clear();
      m_segments.clear();
    }
    void DropMarkers() {
      m_bMarkers = false;
      m_markerPoints.clear();
    }
  } m_shown;
  void NoteShownPoint(int id);
  void NoteShownSegment(int id);
  bool m_bValidated = false;
  double m_dDimensionOffset;
  bool m_bStepOpen;
  bool m_bApplying;
  int m_nHistoryPosition;
  RouteUndoStep m_openStep;
  // Where each object of the open step has its change, so that recording stays
  // constant-time however many changes the step holds.
  RouteStepIndex m_openPointIndex;
  RouteStepIndex m_openSegmentIndex;
  // The emptied change blocks of dropped steps, which the next steps fill.
  RouteSpareChanges m_spareChanges;
  RouteUndoStepArray m_history;
  RoutingState m_state;
};
