// The pipe engine: one object per pipe being created, edited or read. It binds the host's
// part object of the pipe, reads the pipe's parameters, keeps the pipe path in world
// coordinates (the path block in the part's extended data holds pipe-local ones), and
// holds the derived sizes and the end codes.
//
// Callers build it in one order: construct, SetupCoordinateSystem, ReadPipeParameters,
// then the path operations (LoadPath, SavePath, GetPathEnd) and, on the 2D drafting
// hosts, the drawing (BuildPipeDrawing) and the rebuild of the risers (RebuildPath).
#pragma once

#include <windows.h>

#include <KYRTypes.h>
#include <KyGeL.h>
#include <KyManagers.h>
#include <KyPartObject.h>
#include <KyrGeometry.h>
#include <KyrPtr.h>
#include <kyrtempl.h>

#include <IDuctoraExDataManager.h>

// One row of the pipe path (the path list's row too); all zero when made.
struct PathRow {
  PathRow() noexcept : number(0), ucsLink(0), x(0.0), y(0.0), z(0.0), distance(0.0), radius(0.0), flags(0) {}
  PathRow(const PathRow& src) noexcept = default;
  PathRow& operator=(const PathRow& src) noexcept {
    if (this == &src)
      return *this;
    number = src.number;
    ucsLink = src.ucsLink;
    x = src.x;
    y = src.y;
    z = src.z;
    distance = src.distance;
    radius = src.radius;
    flags = src.flags;
    return *this;
  }

  int32_t number;  // from 1
  int32_t ucsLink; // below 1: not linked
  double x;
  double y;
  double z;
  double distance; // kept for the path list
  double radius;   // bend radius of the axis
  int32_t flags;   // PATHROW_FIXED, PATHROW_END
};

// Row flags: a point the user may not move (an end, or a point without a UCS link), and an
// end point without a bend.
inline constexpr int32_t PATHROW_FIXED = 0x2;
inline constexpr int32_t PATHROW_END = 0x40;

// The pipe kinds the engine knows.
enum PipeEngineKind : int {
  PIPE_KIND_UNKNOWN = 0,
  PIPE_KIND_EXTERNAL_CONE = 1,
  PIPE_KIND_INTERNAL_CONE = 2,
  PIPE_KIND_VOSS = 4,
  PIPE_KIND_ROUTE_REFERENCE = 5,
};

using PipePartPtr = MComQIPtr<IKyPartObject, &IID_IKyPartObject>;

// The rules a path breaks that no block may hold (CheckPathShape).
constexpr HRESULT kPathBeyondReach = E_BOUNDS;
constexpr HRESULT kPathBendCollapsed = static_cast<HRESULT>(0x80040201u);
constexpr HRESULT kPathPointsTogether = static_cast<HRESULT>(0x80040202u);
constexpr HRESULT kPathBendMisshapen = static_cast<HRESULT>(0x80040203u);
constexpr HRESULT kPathMalformed = static_cast<HRESULT>(0x80040204u);
constexpr HRESULT kPathTooManyRows = static_cast<HRESULT>(0x80040205u);
// A stored block whose Dn and wall make no pipe (PipeSizesSound), which the store never writes.
constexpr HRESULT kPathSizesNoPipe = static_cast<HRESULT>(0x80040206u);
// A bend whose axis radius is below half the pipe's Dn: its inner wall would fold into itself.
constexpr HRESULT kPathBendTooTight = static_cast<HRESULT>(0x80040207u);

// The rows a block of versions 1 and 2 holds at most; versions 3 and 4 have no limit.
constexpr int kShortBlockRows = 21;

// What the pipe a path is stored in adds to the path's own rules: its block version, whose count
// limit the rows must keep (0: no version known, no limit held), and the normal of its plane,
// about which a bend's bulge turns counter-clockwise when positive (zero: the sign is not held);
// whether the points' reach is judged here (false: where the path is drawn, by the caller); and
// the pipe's Dn, half of which is the least axis radius of a bend (0: no Dn known, none held).
struct PathBlockTerms {
  int version = 0;
  KyGeVector3d normal = KyGeVector3d(0, 0, 0);
  bool reach = true;
  double diameter = 0.0;
};

// Why a path cannot be stored: the rule it breaks (S_OK: none) and the first point at fault,
// numbered from 1 as the path list and the stored rows number them (0: the path as a whole), and
// for a bend too tight, its radius.
struct PathShapeFault {
  HRESULT code = S_OK;
  int point = 0;
  double radius = 0.0;
};

class CManipulationTools : public IMObject {
public:
  // Binds the pipe's part object (null: no pipe; every operation then fails) and the
  // path block manager, reads the parameters and the path version (see m_version).
  explicit CManipulationTools(IUnknown* pipe);
  ~CManipulationTools() override;
  CManipulationTools(const CManipulationTools&) = delete;
  CManipulationTools& operator=(const CManipulationTools&) = delete;

  // ---- Parameters, coordinates and end codes ----

  // Reads the pipe's parameters. A non-zero value (beyond 1e-4) of an argument replaces
  // the pipe's own diameter, cone diameter or wall. E_FAIL, with every field as it was,
  // when a required parameter is missing, the kind is unknown or a size or the scale is
  // unusable; E_POINTER without a pipe.
  HRESULT ReadPipeParameters(double diameter, double coneDiameter, double wall);
  // The pipe's own diameter and wall as its parameters hold them, usable or not; false when
  // the pipe, its kind or one of the two is missing.
  bool ReadNominalSizes(double& diameter, double& wall) const;
  // The first of those two parameters that holds no number (a text, a point, ...), whose
  // number is only the unset mark -0.12345, or that the pipe does not hold (missing): its name
  // and what it holds. False when both hold numbers, or the pipe or its kind is missing.
  bool FindSizeNotNumber(KyrStringW& name, EntityParam& held, bool& missing) const;
  // Sets m_localToWorld and m_worldToLocal from the pipe's placement (3D host) or from its
  // transform (the other hosts, after ComputeEndCodes).
  HRESULT SetupCoordinateSystem();
  // direction 1: pipe-local to world; 0: world to pipe-local; others: nothing.
  void TransformPoint(int direction, KyGePoint3d& point) const;
  void TransformRows(int direction, KyrArray<PathRow>* rows) const;
  void TransformPoints(int direction, KyrArray<KyGePoint3d>* points) const;
  void TransformArcVertices(int direction, KyrArray<PathArcVertex>* records) const;
  void TransformVertices(int direction, KyrArray<PathVertex>* vertices) const;
  // Sets the end codes and m_planeNormal (and, on the 2D hosts, the pipe's end marker and
  // changed flag for a linked start along Z). Always 0.
  HRESULT ComputeEndCodes();
  // The port of the picked fitting, kit or pipe that the pipe's end would connect to.
  // E_POINTER when the picked object does not exist, E_FAIL when it has no usable port.
  HRESULT ReadFittingPort(IEntityMonitor* monitor, const PickResult& pick, bool& connectable);
  // A "2IntCone" node of an internal-cone pipe whose working points run the other way.
  bool IsFlippedTwoPortNode(IKyObject* node);

  // ---- The fitting kit at internal-cone ends ----

  // Places the kit (nipple, sleeve nut and, with a spherical head, a ring) on the connected
  // ends of an internal-cone pipe: startLink (null or empty: not connected) and endLink are
  // the objects at the start and the end. flags 1 asks with dialog 1103 for the start; the
  // flag word (less 8 for the start) goes to the dialogs with the environment preset. The
  // pipe is re-linked to the nipples and its script told ("OnManualConnect"). 1 nothing
  // done; 0 done; E_UNEXPECTED a template or a kit parameter is missing (nothing made);
  // E_FAIL a part of an end could not be made or linked (that end's parts erased, the pipe
  // as it was before that end); the failing commit's code (likewise); the failing
  // regeneration's code. A kit finished at the start stays when the end fails.
  HRESULT ChooseKit(const kyrWorkID* startLink, const kyrWorkID& endLink, int flags, int environmentPreset);

  double GetTurnLength() const { return m_minBendRadius + m_minStraight; }
  double GetRiserLength() const { return 3.0 * m_minBendRadius + 2.0 * m_minStraight; }
  double GetRiserReach() const { return 4.0 * m_minBendRadius + 3.0 * m_minStraight; }
  // The shortest straight at an end of that direction and point: room for the riser the rebuild
  // adds there (along Z, or off the plane), else the minimal straight.
  double EndStraightRoom(const KyGeVector3d& direction, const KyGePoint3d& point) const;

  // ---- The path ----

  // Empties the working arrays and the highlight range.
  void ClearPath();
  // The path block into the working arrays (world coordinates). The manager's failure,
  // E_NOTIMPL for a block it finds unsound or, in version 3, for a plan path of an even
  // row count whose bends do not sit where PlanRowsSound wants them (arrays empty, the
  // block untouched),
  // E_POINTER without a pipe. A stored path is judged as it is read, by the store's own rules:
  // the block's Dn and wall (kPathSizesNoPipe) and the path's whole shape (CheckPathShape with
  // this pipe's terms); one the store would refuse is not read (arrays empty), its fault kept
  // in m_loadFault for the reader to say (ShowStoredPathRefusal), and its code returned.
  HRESULT LoadPath();
  // Why the last LoadPath did not read the stored path (code S_OK when it did, or when it
  // failed for no fault of the stored path), with the block's Dn and wall and row count.
  struct StoredPathFault {
    PathShapeFault fault;
    double diameter = 0.0;
    double wall = 0.0;
    int rows = 0;
  };
  StoredPathFault m_loadFault;
  // Whether the last LoadPath found a block of fewer than two points: no path, which the
  // readers of an end and a length answer as no end (GetPathEnd E_FAIL) and the placement
  // (GetTubeEndAndLength), and every other reader refuses by name.
  bool StoredPathTooShort() const { return m_loadFault.fault.code == E_INVALIDARG; }
  // The words that say why the stored path is not used, and the box that shows them.
  KyrStringW StoredPathRefusalText() const;
  void ShowStoredPathRefusal() const;
  // The working arrays as a new block of m_version in pipe-local coordinates. source 0:
  // m_rows; 1: m_points with the radii and UCS links of m_rows (E_INVALIDARG when there
  // are fewer points than rows); 2: m_vertices. arcs 1: m_arcVertices as a version-3
  // block. The new block replaces the old one only when every write succeeded; on
  // failure the old bytes stay. The working arrays stay in world coordinates.
  // Whoever computed the rows, no block is written whose path CheckPathShape refuses (its
  // answer's code, the fault kept in m_shapeFault): every dialog, command and script function
  // is held alike here. Nor is one written for a pipe of sizes no pipe may have
  // (PipeSizesSound: E_INVALIDARG, traced).
  HRESULT SavePath(int source, int arcs);
  // What this pipe adds to a path's rules, in the pipe-local coordinates the block holds:
  // m_version and m_planeNormal as the
  // block sees it (through m_worldToLocal, turned about when that frame is mirrored, so that a
  // bulge turns the way the drawing turns it), held only where it is the plan's, the block's Z
  // (zero otherwise: no bulge sign is held).
  PathBlockTerms StoredTerms(double diameter) const;
  // The one test of the whole a pipe's path passes to be stored, and to be read back: its shape
  // (CheckPathShape) judged where the block holds it, in pipe-local coordinates and units with
  // StoredTerms (a pipe whose matrix scales keeps its bend radii and its 1e-4 as written), and
  // every point and bend centre within the drawing's reach where it is drawn, in the world
  // (kPathBeyondReach). CheckStoredPath takes the block's own rows; CheckWorldPath the working
  // arrays in world coordinates, taken into the block's coordinates first.
  // The diameter is the Dn the block holds (or is written with), whose half no bend's axis
  // radius may fall below (kPathBendTooTight).
  PathShapeFault CheckStoredPath(const KyrArray<PathVertex>& vertices, const KyrArray<PathArcVertex>& records,
                                 double diameter) const;
  PathShapeFault CheckWorldPath(const KyrArray<PathVertex>& vertices, const KyrArray<PathArcVertex>& records,
                                double diameter) const;
  // The box that says why a path was not stored: a refusal of the path's shape by its rule and
  // the point at fault (from the last SavePath), any other failure (of the store or of the
  // rebuild before it) as a path not stored.
  void ShowPathRefusal(HRESULT failure) const;
  KyrStringW PathRefusalText(HRESULT failure) const;
  // The end point of the path and the direction from it into the pipe; E_FAIL under two
  // points (a stored block of one point too, which LoadPath does not read).
  HRESULT GetPathEnd(KyGePoint3d& point, KyGeVector3d& direction);
  // The plan path of a version-3 pipe: m_arcVertices without the end risers, z = 0.
  // 1 without records; E_FAIL when the records cannot hold the risers.
  HRESULT BuildSections();
  // Whether m_sections keeps the plan path's layout: an even count of at least 2 rows, and
  // a bulge (anything not within 1e-4 of 0) only on an odd row before the last, where a
  // bend begins. The edits rewrite the rows of a bend by this layout, so a bend elsewhere
  // would be left half moved.
  bool PlanRowsSound() const;
  // LoadPath's judgement of the path it read (the working arrays emptied when refused).
  HRESULT JudgeLoadedPath();
  // m_arcVertices anew from the plan path with fresh risers at ends that run along Z or
  // lie off the plane. 1 without sections (records emptied); E_INVALIDARG, with nothing
  // changed, for a single section with a riser; a riser builder's failure, or kPathBeyondReach
  // for a riser row beyond the drawing's reach (records emptied).
  HRESULT RebuildPath();
  // The lines and arcs of the axis, one per pair of plan rows, in pipe-local coordinates;
  // sets m_axisLength. 1 without sections.
  HRESULT BuildAxisCurves(kyrGeomEntArray& curves);

  // ---- Risers: rows from an end along Z or off the plane into the plane ----
  // Bends of radius m_minBendRadius, straights of m_minStraight; rows emptied first.

  // One 90-degree bend between a horizontal and a vertical direction: 4 rows.
  // E_NOTIMPL (no rows) when neither direction is horizontal.
  HRESULT BuildVerticalTurn(const PipeConnection& task, KyrArray<PathArcVertex>& rows);
  // Three bends from an end along Z back into the plane: 8 rows. E_NOTIMPL as above.
  HRESULT BuildThreeSegmentConnection(const PipeConnection& task, KyrArray<PathArcVertex>& rows);
  // An end off the plane with a horizontal direction: a vertical turn that leaves the
  // end (or reaches it) on the side away from the plane, then three bends into the
  // plane that go on in the turn's running direction: 10 rows. E_FAIL when neither end
  // is off the plane; a builder's failure as it came.
  HRESULT BuildFiveSegmentConnection(const PipeConnection& task, KyrArray<PathArcVertex>& rows);

  // ---- The drawing (2D drafting hosts) ----

  // The axis offset sideways: angle +90 or -90 degrees (radians) about m_planeNormal,
  // distance the offset; one item per axis curve. E_INVALIDARG for a zero angle or
  // distance or fewer than 2 plan rows; E_FAIL for a damaged plan path (odd row count)
  // or an axis that does not match it.
  HRESULT BuildOffsetContour(double angle, double distance, const kyrGeomEntArray& axis, kyrGeomEntArray& contour);
  // The closing geometry of the start or finish: the cone profile (code 2), a half
  // circle (codes 4 to 7) or nothing. 1 without plan rows or axis, or when a cone seat
  // line misses the inner contour; E_FAIL for a damaged plan path or a half circle that
  // cannot be built.
  HRESULT BuildEndFace(bool atStart, bool shortForm, const kyrGeomEntArray& axis, kyrGeomEntArray& curves);
  // The closed outline of one wall (side 1 or 2) for the section view; 0 with nothing
  // outside that view or with an end along Z. E_FAIL for contours that differ from each
  // other or from the plan path or hold other items; 1 when a cone seat misses.
  HRESULT BuildWallSection(int side, const kyrGeomEntArray& outer, const kyrGeomEntArray& inner, kyrPline3d& wall);
  // The closed outline around the whole pipe from the two outer contours. E_FAIL as
  // above; 1 when a cone end's contour item is not a line.
  HRESULT BuildFillContour(const kyrGeomEntArray& side1, const kyrGeomEntArray& side2, kyrPline3d& outline);
  // Builds the drawing of the view mode and hands it, the outline and the grips to the
  // pipe. flag (1 while editing, 0 otherwise) changes nothing. 0 handed over; 1 without
  // axis or for an item of an unexpected type; E_FAIL when an item has a coordinate that
  // is not finite; a builder's failure. Nothing is handed over on any of these.
  HRESULT BuildPipeDrawing(int flag);

  // ---- Grips ----

  // The grip points of the plan path. E_FAIL without rows or with an odd row count.
  HRESULT CollectGripPoints(KyrArray<KyGePoint3d>& grips);
  // Grip index to (straight index, kind 0 start, 1 middle, 2 end). E_INVALIDARG out of
  // range; E_FAIL when nothing matches; CollectGripPoints' failure.
  HRESULT LocateGripPoint(int grip, int& straight, int& kind);

  // ---- Path edits ----

  // Two new bends, joined by a common tangent, between the fixed first and last straights
  // of the working task, turning as the reference task's bulges say. False with the four
  // rows T1, A, B, T4 in rows; true (refused) with rows as they were, though the working
  // task's bulges may already hold new values.
  bool FitConnection(const PipeConnection& reference, PipeConnection& work, KyrArray<PathArcVertex>& rows);

  // A new radius for one bend of the refitted pair (selector 1 the first, 2 the second)
  // in place of a grip move.
  struct RadiusRequest {
    double radius = 0.0;
    int selector = 0;
  };
  // The store (SavePath) holds every path to the drawing's reach (WithinDrawingReach,
  // PipeGeometry.h), whoever computed it. The path edits below refuse, with their own answers,
  // a grip or an end sent beyond it and the corner, window or one-bend refit they would put
  // there; what else they compute there the store refuses.

  // Moves a grip of the plan path by the vector (or, with a request, changes a bend's
  // radius) and refits the bends next to it. 0 changed; 1 refused with m_sections and
  // m_selFirst as they were (also when a row would lie beyond the reach); LocateGripPoint's
  // failure, traced.
  HRESULT MoveSegment(int grip, const KyGeVector3d& move, const RadiusRequest* request);

  // Moves one end (1 start, 2 finish) to the world point with the direction (into the
  // pipe) and refits the nearest bends, then saves. 0 saved; 1 nothing done;
  // E_INVALIDARG for another end; E_NOTIMPL when the end cannot be reached (a direction of no
  // length, a point or a record beyond the reach included); E_FAIL (message shown) when the
  // path does not suit a larger diameter; the stored path's fault (LoadPath); a save's failure.
  // A refusal leaves the pipe and its block as they were, and m_resetRefusal says which rule
  // refused it, in a sentence of its own.
  HRESULT ResetPathEnd(int end, const KyGePoint3d& point, const KyGeVector3d& direction);
  mutable KyrStringW m_resetRefusal;

  // The route model's edits: the first and/or last stored point moved (a new start also
  // moves the placement), then saved. 0 saved; 1 nothing to do; E_INVALIDARG, with nothing
  // changed, for a moved point beyond the reach; E_FAIL without any records; a load's or
  // save's failure (the placement put back), such as the store's refusal of an end of arc
  // records moved off the line of its straight.
  HRESULT MovePathEnds(bool moveStart, const KyGePoint3d& start, const KyGeVector3d& startDir, bool moveEnd,
                       const KyGePoint3d& end);
  // Where the pipe ends, the direction from there into it and its developed length in the
  // world (the placement point, the reverse placement direction and 0 without a path, or with a
  // stored block of fewer than two points).
  HRESULT GetTubeEndAndLength(KyGePoint3d& point, KyGeVector3d& direction, double& length);

  // ---- Bending-machine data ----

  // Asks for the bending-data table and its destination (the plug-in's resources current
  // while the dialog runs) and writes it as WriteBendingData does. 1 when the dialog was
  // not ended with OK; else WriteBendingData's result.
  HRESULT ExportBendingData(HWND parent);
  // The path's table, as the export dialog's choices say, written to a new file in the
  // temporary folder (a text file, or a workbook through ExcelSheetWriter) and opened with
  // the shell. 0 done (nothing written without a destination), and 0 when no Excel driver is
  // installed (the writer's notice told the user); E_FAIL when no file can be made or
  // written, the workbook's too (a partial workbook stays, unopened).
  HRESULT WriteBendingData(HWND parent, const struct BendExportOptions& options);

  // ---- State ----

  MObjPtr<IDuctoraExDataManager> m_pExDataMgr;
  PipePartPtr m_pPipe;
  KyrNamedValueList m_params;
  KyrArray<PathRow> m_rows;
  KyrArray<KyGePoint3d> m_points;
  KyrArray<PathArcVertex> m_arcVertices;
  KyrArray<PathArcVertex> m_sections;
  KyrArray<PathVertex> m_vertices;
  KyGeVector3d m_startDir;
  KyGeVector3d m_endDir;
  KyGePoint3d m_startPoint;
  KyGePoint3d m_endPoint;
  int m_viewMode = 0;
  int m_editMode = 0;
  KyGeMatrix3d m_localToWorld;
  KyGeMatrix3d m_worldToLocal;
  KyGePoint3d m_portPoint;
  KyGeVector3d m_portDir;
  KyGeVector3d m_planeNormal;
  int m_dialogResult = 0;
  int m_portIndex = 0;
  int m_selFirst = -1;
  int m_selCount = 0;
  double m_axisLength = 0.0;
  double m_diameter = 0.0;
  double m_wall = 0.0;
  double m_coneDiameter = 0.0;
  double m_coneInset = 0.0;
  double m_coneLength = 0.0;
  double m_coneShoulder = 0.0;
  double m_coneSlant = 0.0;
  double m_portDiameter = 0.0;
  double m_minStraight = 0.0;
  double m_minBendInner = 0.0;
  double m_minBendRadius = 0.0;
  int m_startCode = 1;
  int m_endCode = 1;
  int m_pipeKind = PIPE_KIND_UNKNOWN;
  int m_pipelineType = 0;
  kyrWorkID m_startLink;
  kyrWorkID m_endLink;
  KyrStringW m_fitType;
  KyrStringW m_fitSubType;
  KyrStringW m_fitName;
  KyrStringW m_pipeName;
  KyrStringW m_pipeType;
  KyrStringW m_pipeSubType;
  KyrStringW m_pipeSeries;
  KyrStringW m_fitSeries;
  BYTE m_diameterChanged = 0;
  double m_storedDiameter = 0.0;
  // Why the last SavePath refused the path's shape (code S_OK when it did not).
  PathShapeFault m_shapeFault;
  // Path block version 1 to 4, fixed at construction: the block's, or for a pipe without
  // one by the host (3 on the 2D drafting hosts; on the 3D host 2 below native version
  // 0x0B000000, else 4); -1 when unknown.
  int m_version = -1;

private:
  bool IsConePipe() const;
  // The kit's steps at one end: the working point of the node at the end that the kit
  // meets, as m_portIndex (false, traced or shown, when the node is missing or its size
  // there is not the pipe's); the parts made, linked and committed (the failure's code,
  // with the parts erased and the pipe as it was); and the pipe linked to the nipple and
  // its script told (false after a traced failure).
  bool FindKitNodePort(const kyrWorkID& link, KyGePoint3d& point, KyGeVector3d& direction);
  HRESULT PlaceEndKit(int end, IKyDbNode* nippleTemplate, IKyDbNode* ringTemplate, IKyDbNode* nutTemplate,
                      const KyGePoint3d& point, const KyGeVector3d& direction, const kyrWorkID& link,
                      KyrNamedValueList& params);
  bool LinkPipeToKit(int end, IKyPartObject* nipple, const KyGePoint3d& nipplePoint, const KyGeVector3d& direction,
                     KyrNamedValueList& params);
  // The end reset's parts: the bends and straights checked against a larger diameter,
  // the placement moved to a new start, and the refit of point paths and arc paths.
  bool SuitsLargerDiameter() const;
  void PlaceStart(const KyGePoint3d& point, const KyGeVector3d& direction);
  // MovePathEnds without putting the placement back when it fails.
  HRESULT MoveStoredEnds(bool moveStart, const KyGePoint3d& start, bool moveEnd, const KyGePoint3d& end);
  // The pipe's placement and the engine's ends and coordinate system, and putting them back.
  struct PlacementCopy;
  PlacementCopy CopyPlacement() const;
  void RestorePlacement(const PlacementCopy& copy);
  HRESULT ResetPointPathEnd(int end, const KyGePoint3d& point, const KyGeVector3d& direction);
  // The end reset's reason, kept when it is the first found (false, or the code, returned);
  // a save that failed is said by the store's refusal.
  bool SayReset(const KyrStringW& text) const;
  HRESULT RefuseReset(const KyrStringW& text, HRESULT code = E_NOTIMPL) const;
  HRESULT SavedReset(HRESULT saved) const;
  HRESULT ResetArcPathEnd(int end, const KyGePoint3d& point, const KyGeVector3d& direction);
  // The arc path's refit: the window of records round the moved end (1 nothing to do,
  // E_NOTIMPL none fits), its ends, its one or two bends, and the moved end's riser; each
  // false when the end cannot be reached.
  struct ArcWindow;
  HRESULT ChooseArcWindow(ArcWindow& window) const;
  bool PlaceArcWindowEnds(ArcWindow& window) const;
  bool FitOneBendWindow(const ArcWindow& window, KyrArray<PathArcVertex>& rows) const;
  bool FitTwoBendWindow(const ArcWindow& window, KyrArray<PathArcVertex>& rows);
  bool BuildMovedEndRiser(const ArcWindow& window, KyrArray<PathArcVertex>& riser);
  // The grip move's steps: the line the grip moves along and where it goes (false:
  // refused), then the refit of a one-bend plan or of the two-bend window round the grip.
  struct GripMove;
  bool PlaceGripLine(GripMove& grip) const;
  bool MoveGripAlongLine(GripMove& grip, const KyGeVector3d& move, const RadiusRequest* request) const;
  HRESULT MoveOneBend(const GripMove& grip, const RadiusRequest* request);
  HRESULT MoveTwoBends(const GripMove& grip, const KyGeVector3d& move, const RadiusRequest* request);
  HRESULT RefitTwoBends(int u, const KyGePoint3d (&w)[6], const GripMove& grip, const RadiusRequest* request);
  bool PlanPathUsable(int items) const;
  bool Is3DHost() const;

  // The pieces of a drawing besides its axis, kept with their blocks (the contours with
  // their items) for the next drawing: a redrawn pipe reuses them instead of taking,
  // filling and making fresh memory for every piece each time.
  struct DrawingPieces {
    kyrGeomEntArray outer1, outer2, inner1, inner2, startFace, endFace, hatches;
  };
  DrawingPieces m_drawing;
};

// Whether a path, in world coordinates, may be stored: whether the pipe can be read back and
// drawn from it as a whole. The arc records of a version-3 path when there are any, else the
// corner points with bend radii of versions 1, 2 and 4. The first rule broken, in this order:
// - fewer than two points (E_INVALIDARG);
// - a point, or the centre of a bend, that is not a number within the drawing's reach
//   (kPathBeyondReach);
// - the layout the block and the drawing read: the first and the last point begin no bend
//   (bend radius 0 at the ends of a point path), and in arc records an even count with bends
//   only on odd rows, where the plan path pairs its straights and bends (kPathMalformed);
// - two neighbouring points at one place (1e-4): kPathBendCollapsed where one of them belongs
//   to a bend, kPathPointsTogether for a straight of no length, which has no direction;
// - a bend that is no arc the drawing draws as one (kPathBendMisshapen): in arc records, a
//   radius above 1e-4 at that distance from the centre to both of the bend's rows (1e-4),
//   running on from the straight before it along its tangent and ending, after the sweep its
//   bulge gives, on the next row (1e-4) with the straight after it along its tangent; at a
//   corner point, a radius that is a number not below 0, a corner that does not fold back on
//   itself, and tangent lengths that fit between the neighbouring corners together with theirs;
//   in arc records, with the terms' normal, a bend in the pipe's plane whose bulge does not turn
//   about that normal the way the bend runs (a bend standing across the plane, as a riser's,
//   keeps any sign);
// - with the terms' diameter, a bend (a radius or bulge beyond 1e-4) whose axis radius is below
//   half of it by more than 1e-4 (kPathBendTooTight, with the radius);
// - with the terms' version 1 or 2, more than kShortBlockRows rows (kPathTooManyRows, naming the
//   first row beyond them).
PathShapeFault CheckPathShape(const KyrArray<PathVertex>& vertices, const KyrArray<PathArcVertex>& records,
                              const PathBlockTerms& terms = PathBlockTerms());

// Whether the record's point and, when the record begins a bend, the bend's centre lie within
// the drawing's reach; and the same for every record of the array.
bool WithinDrawingReach(const PathArcVertex& record);
bool WithinDrawingReach(const KyrArray<PathArcVertex>& records);

// The external-cone end geometry of a cone pipe (angles in degrees; the inset is scaled).
struct ConeEndGeometry {
  double inset;
  double shoulder;
  double slant;
  double length;
};
ConeEndGeometry ComputeConeEndGeometry(double diameter, double coneDiameter, double wall, double scale);
