// The records of the route model: route points and segments, the fitting, joint,
// connection and part records, the records of the routing command's editing, the start
// record of a routing run, the route manager's member records, the pipeline settings
// with the catalogue records and the two caches of database look-ups.
//
// Every record is a value: the default constructor gives the initial values noted at the
// fields; assignment copies every field (arrays element by element, texts by value, host
// holders by sharing the held object, streams by content into the target's own stream);
// the copy constructor is the default construction followed by the assignment. No record
// points into itself, so arrays may move them bitwise. The records the host exchanges
// (listing entries, element and part records, the route header) come from 3dRoute.h.
#pragma once

#include <windows.h>

#include <3dRoute.h>
#include <KyDbTypes.h>
#include <KyGeCircArc3d.h>
#include <KyGeMatrix3d.h>
#include <KyGePlane.h>
#include <KyManagers.h>
#include <KyrAlloc.h>
#include <KyrEntityGeometry.h>
#include <KyrGeometry.h>
#include <KyrMap.h>
#include <KyrPtr.h>
#include <KyrStream.h>
#include <KyrString.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

typedef MObjPtr<IKyPreviewEntity> PreviewEntityPtr;
typedef MComQIPtr<IKyrStream, &IID_IKyrStream> StreamPtr;

// Copies the source's stream content into target's own stream: target is emptied first,
// or gets a new stream when it has none; a source without a stream leaves it empty.
void CopyStreamContent(StreamPtr& target, IKyrStream* source);
// Erases a preview entity from the document (and its preview) when held, then releases it.
void EraseEntity(PreviewEntityPtr& entity);

// Every entry of source into target, which is emptied first.
template <class K, class AK, class V, class AV>
void CopyMap(KyrMapEx<K, AK, V, AV>& target, const KyrMapEx<K, AK, V, AV>& source) {
  if (&target == &source)
    return;
  target.RemoveAll();
  KYRPOSITION pos = source.GetStartPosition();
  while (pos) {
    const K* key = nullptr;
    V* value = nullptr;
    source.GetNextAssoc(pos, key, value);
    if (key && value)
      target.SetAt(*key, *value);
  }
}

// ---------------------------------------------------------------------------------
// Route objects

// The base of route points and segments: id, graphics, geometry in route coordinates,
// state bits and the two sketch references.
class KyRouteObject {
public:
  DECLARE_KYRMEM_OPERATORS()

  KyRouteObject() : m_nId(-1), m_dwFlags(0) {}
  KyRouteObject(const KyRouteObject& src) : KyRouteObject() { *this = src; }
  KyRouteObject& operator=(const KyRouteObject& src);
  virtual ~KyRouteObject() = default;

  // Erases the main entity from the document and releases it, releases the label entity
  // and nulls the graphics id (a point or segment also its own entities).
  virtual void EraseGraphics();
  // Lets go of every entity without erasing it, and nulls the ids (copies that must not
  // own graphics).
  virtual void DetachGraphics();

  int m_nId;                    // -1; points and segments share one id counter
  kyrWorkID m_idGraphics;       // the main preview entity's id
  PreviewEntityPtr m_pGraphics; // the main preview entity
  KyrEntityGeometry m_geometry; // a point, or a line or arc
  PreviewEntityPtr m_pLabel;    // the preview text entity
  DWORD m_dwFlags;              // 0x4 locked, 0x8 highlighted, 0x10 in the selected subroute, ...
  kyrWorkID m_idRefA;           // the first sketch reference
  kyrWorkID m_idRefB;           // the second
};

class KyRoutePoint : public KyRouteObject {
public:
  KyRoutePoint() : m_xAxis(1.0, 0.0, 0.0), m_yAxis(0.0, 1.0, 0.0), m_zAxis(0.0, 0.0, 1.0) {}
  KyRoutePoint(const KyRoutePoint& src) : KyRoutePoint() { *this = src; }
  // Copies everything and shares the axes entity; lets go of its own marker entity
  // without taking the source's (whose id it copies).
  KyRoutePoint& operator=(const KyRoutePoint& src);

  void EraseGraphics() override;
  void DetachGraphics() override;

  KyrIntArray m_outgoing; // ids of the segments that start here
  KyrIntArray m_incoming; // ids of the segments that end here
  KyGeVector3d m_xAxis;   // (1,0,0)
  KyGeVector3d m_yAxis;   // (0,1,0)
  KyGeVector3d m_zAxis;   // (0,0,1)
  kyrWorkID m_idAxesGraphics;
  PreviewEntityPtr m_pAxesGraphics;
  KyrIntArray m_fittingKinds; // the fitting kinds placed here
  PreviewEntityPtr m_pMarkerGraphics;
  kyrWorkID m_idMarkerGraphics;
};

class KyRouteSegment : public KyRouteObject {
public:
  KyRouteSegment() : m_nStart(-1), m_nEnd(-1) {}
  KyRouteSegment(const KyRouteSegment& src) : KyRouteSegment() { *this = src; }
  // Copies everything and shares both entities.
  KyRouteSegment& operator=(const KyRouteSegment& src);

  void EraseGraphics() override;
  void DetachGraphics() override;

  int m_nStart; // -1
  int m_nEnd;   // -1
  kyrWorkID m_idDimGraphics;
  PreviewEntityPtr m_pDimGraphics;
  PreviewEntityPtr m_pExtGraphics; // the extension lines
};

// ---------------------------------------------------------------------------------
// Fitting, tube and part records

struct PortConnection {
  kyrWorkID m_idPart;
  int m_nKind = 0;
  int m_nPoint = -1;
  int m_nPort = -1;
  RouteElementEnd m_end;

  // Compared by point id.
  bool operator==(const PortConnection& other) const noexcept { return m_nPoint == other.m_nPoint; }
};

// Ids in a list, compared element by element.
struct IdList {
  KyrIntArray m_ids;
  bool operator==(const IdList& other) const { return KyrArraysEqual(m_ids, other.m_ids); }
};

// A joint of tubes: point id and the two segment ids, the joint kind (1 simple, 2 with butt
// strap, 3 with insert, 4 and 5 with flaring forward and backward), the joint's own part.
struct TubeJointRecord {
  // The chosen values as one chunk (version 1, kind 1): kind, strap wall, gap, part length.
  // E_FAIL for a null stream; else the first failing call's result.
  HRESULT Write(IKyrStream* stream) const;
  // Reads such a chunk. E_FAIL for a null stream, readChunk's error for an empty one,
  // E_UNEXPECTED for a version above 1, KYRSTM_E_CORRUPT for a kind outside 1 to 5 or a
  // size that is negative or not finite. The record changes only when all is read.
  HRESULT Read(IKyrStream* stream);

  int m_nIds[3] = {-1, -1, -1};
  int m_nValue = 0; // the joint kind
  kyrWorkID m_idJoint;
  // Strap or insert wall, gap and part length (the stored values), then the outer
  // diameter, wall thickness, three times the wall thickness and the minimal straight
  // length that the fittings reader refreshes.
  double m_dValues[7] = {0, 0, 0, 0, 0, 0, 0};
  kyrWorkIDArray m_ids1;
  kyrWorkIDArray m_ids2;
  ULONGLONG m_ullValue = 0;
  int m_nTrailing = 0;
};

struct FlangeJointRecord {
  FlangeJointData m_data;
  int m_nPoint = -1; // the key in the route manager
  int m_nValues[2] = {-1, -1};
};

struct BendSectionRecord {
  kyrWorkID m_idSection;
  kyrWorkID m_idSecond;
  double m_dValues[4] = {0, 0, 0, 0}; // the first two are stored with the route
  KyGePoint3d m_points[4];
  WORD m_wValue = 0;
  int m_nValue = 0;
};

struct AssembledBendRecord {
  int m_nIds[3] = {-1, -1, -1};
  int m_nValue = 0;
  kyrWorkID m_idBend;
  KyrStringW m_strName;
  double m_dValues[6] = {0, 0, 0, 0, 0, 0};
  int m_nSections = 0;
  KyrArray<BendSectionRecord, const BendSectionRecord&> m_sections;
  kyrWorkID m_idObjects[2];
  KyGePlane m_planes[2];
  kyrWorkIDArray m_ids1;
  kyrWorkIDArray m_ids2;
  int m_nTrailing = 0;
  ULONGLONG m_ullValues[5] = {0, 0, 0, 0, 0};
};

// The names the route builder uses for the records above (one definition each).
typedef PartRecord RoutePartRecord;
typedef RouteElementEnd RouteElementPort;
typedef PortConnection RouteEndLink;
typedef PartLinkRecord PartLink;
typedef BendSectionRecord BendSection;

// A route end attached to another object.
struct ConnectionRecord {
  ConnectionRecord();
  ConnectionRecord(const ConnectionRecord& src) : ConnectionRecord() { *this = src; }
  ConnectionRecord& operator=(const ConnectionRecord& src);

  int m_nKind;
  kyrWorkID m_idConnected;
  kyrWorkID m_idSecond;
  int m_nPoint;   // -1, the key
  int m_nSegment; // -1
  kyrWorkID m_idThird;
  StreamPtr m_pData; // a new empty stream
};

// A cutting-in into another tube.
struct CuttingInRecord {
  CuttingInRecord();
  CuttingInRecord(const CuttingInRecord& src) : CuttingInRecord() { *this = src; }
  CuttingInRecord& operator=(const CuttingInRecord& src);

  int m_nPoint; // -1, the key
  kyrWorkID m_idObject;
  int m_nValue; // -1
  kyrWorkID m_idSecond;
  kyrWorkID m_idThird;
  StreamPtr m_pData; // a new empty stream
};

// ---------------------------------------------------------------------------------
// Dimension and graphics records

// Three ids; as a map key it hashes to ((third << 11 | second) << 11) | first on 32 bits.
struct DimensionKey {
  int m_nFirst = -1;
  int m_nSecond = -1;
  int m_nThird = -1;
  bool operator==(const DimensionKey& other) const noexcept {
    return m_nFirst == other.m_nFirst && m_nSecond == other.m_nSecond && m_nThird == other.m_nThird;
  }
};
template <> inline UINT KyrHashKey<const DimensionKey&>(const DimensionKey& key) {
  const UINT third = static_cast<UINT>(key.m_nThird);
  const UINT second = static_cast<UINT>(key.m_nSecond);
  const UINT first = static_cast<UINT>(key.m_nFirst);
  return (((third << 11) | second) << 11) | first;
}

struct RouteGraphicsRef {
  int m_nObject = -1;
  int m_nKind = 0;
  DimensionKey m_key;
};

struct RouteDimension {
  DimensionKey m_key;
  int m_nKind = 0;
  KyGePoint3d m_points[4]; // two lines
  kyrWorkID m_idGraphics;
  PreviewEntityPtr m_pGraphics;
  double m_dScale = 1.0;
  int m_nFlags = 0;
};

// ---------------------------------------------------------------------------------
// Records of the routing command

// The compass around the current point: switches, colour, diameter, tick angle, mode,
// its plane and X axis, and its tick geometry.
struct CompassPreview {
  bool m_bEnabled = false;
  bool m_bShowText = false;
  DWORD m_dwColor = 0xFFFF00;
  double m_dDiameter = 150.0;
  double m_dTickAngle = 15.0;
  int m_nMode = 1;
  KyGePoint3d m_origin;
  KyGeVector3d m_normal{0.0, 0.0, 1.0};
  KyGeVector3d m_xAxis{1.0, 0.0, 0.0};
  kyrGeomEntArray m_ticks;
  bool m_bSnap = true;                   // polar directions snap to the nearest tick
  KyrArray<double, double> m_tickAngles; // the ticks' directions in radians
};

// The UCS glyph's record.
struct UcsPreviewRecord {
  KyrStringW m_strText1;
  KyrStringW m_strText2;
  KyGePoint3d m_point;
  KyGeVector3d m_vector;
  int m_nValues[2] = {0, 0};
  ULONGLONG m_ullValues[5] = {0, 0, 0, 0, 0};
  BYTE m_byValue = 0;
  ULONGLONG m_ullValue = 0;
  int m_nValue = 0;
  kyrGeomEntArray m_geometry;
  KyGePoint3d m_point2;
  ULONGLONG m_ullTrailing[2] = {0, 0};
};

struct BendingRecord {
  int m_nPoint = -1;
  ULONGLONG m_ullValues[2] = {0, 0};
  int m_nIds[4] = {-1, -1, -1, -1};
  KyGePoint3d m_points[4];
  KyGeCircArc3d m_arc;
};

struct BendRemovalRecord {
  int m_nIds[7] = {-1, -1, -1, -1, -1, -1, -1};
  KyGePoint3d m_points[5];
};

struct FittingPlacement {
  KyGePoint3d m_position;
  KyGeVector3d m_direction1;
  KyGeVector3d m_direction2;
  // Position and directions within the plug-in's default tolerance.
  bool operator==(const FittingPlacement& other) const noexcept {
    return m_position.isEqualTo(other.m_position, gModuleTol) &&
           m_direction1.isEqualTo(other.m_direction1, gModuleTol) &&
           m_direction2.isEqualTo(other.m_direction2, gModuleTol);
  }
};

// An entry of the update of built parts; the third id is new and unique.
struct BuiltPartRecord {
  BuiltPartRecord();

  int m_nValues[2];
  kyrWorkID m_idObjects[2];
  kyrWorkID m_idUnique; // a new GUID, int part -1
  KyrStringW m_strName;
  KyrStringW m_strTexts[2];
  int m_nTrailing; // 1
};

// The tube or other object a route starts or ends at.
struct TubeReference {
  kyrWorkID m_idObject;
  KyGePoint3d m_touch;
  int m_nPipelineType = 0;
  double m_dDiameter = 0.0;
  double m_dPassage = 0.0;
  double m_dWall = 0.0;
  KyGePoint3d m_connection;
  KyGeVector3d m_direction{1.0, 0.0, 0.0};
  int m_nKind = -1;
};

struct PendingPipelineChange {
  KyrIntArray m_lists[2];
};

// The state of the routing command (its undo stack copies it whole).
struct RoutingState {
  int m_nMode = 0;
  int m_nPreviousMode = 0;
  int m_nAxisChoice = 0; // 0 free, 1 X, 2 Y, 3 Z, 4 XY, 5 XZ, 6 YZ
  int m_nBasePlane = 0;  // 0 none, 1 XY, 2 XZ, 3 YZ
  KyGeVector3d m_currentDirection{1.0, 0.0, 0.0};
  KyGeVector3d m_ucsX{1.0, 0.0, 0.0};
  KyGeVector3d m_ucsY{1.0, 0.0, 0.0};
  KyGeVector3d m_ucsZ{1.0, 0.0, 0.0};
  KyGePoint3d m_ucsOrigin;
  KyGePoint3d m_branchPoint;
  KyrEntityGeometry m_currentSegment;
  KyrEntityGeometry m_branchSegment;
  int m_nCurrentPoint = -1;
  int m_nCurrentSegment = -1;
  int m_nPickedPoint = -1;
  int m_nPickedSegment = -1;
  int m_nPreviousPickedSegment = -1;
  int m_nSnappedPoint = -1;
  DimensionKey m_dimension;
  DimensionKey m_previousDimension;
  CompassPreview m_compass;
  BYTE m_bOrthogonalInput = 0;
  BYTE m_bPolarInput = 0;
  BYTE m_bBendingOn = 0;
  BYTE m_bShowAllUcs = 0;
  BYTE m_bShowAllDimensions = 0;
  BYTE m_bBranchFromStart = 0;
  double m_dBranchDistance = 0.0;
};

struct RoutingEditStep {
  RoutingState m_before;
  RoutingState m_after;
  int m_nValues[2] = {-1, -1};
};

// Switches the host's boolean parameters 22607 and 22604 (group 0x8000) off for a routing
// run, keeping what they were; Restore (or the end of the guard) switches back on those
// that were on. A guard is not copied: two copies would restore twice.
class RoutingSuspendGuard {
public:
  RoutingSuspendGuard();
  RoutingSuspendGuard(const RoutingSuspendGuard&) = delete;
  RoutingSuspendGuard& operator=(const RoutingSuspendGuard&) = delete;
  ~RoutingSuspendGuard() { Restore(); }
  void Restore();

  BYTE m_bFirst;  // 22607 was on
  BYTE m_bSecond; // 22604 was on

private:
  bool m_bRestored = false;
};

// What a routing run starts from.
struct RouteStartRecord {
  int m_nMode = 1; // 1 edit or create interactively, 2 route from a tube, 3 at given start parameters
  kyrWorkID m_idEntity;
  kyrWorkID m_idFollowUp;
  RouteStartParameters m_params;
  kyrWorkID m_idTube;
  StreamPtr m_pSettings; // null
  kyrWorkID m_idBuiltPart;
  kyrWorkID m_idNewRoute;
};

// ---------------------------------------------------------------------------------
// Route manager member records

struct RouteGeometryData {
  RouteGeometryData();
  RouteGeometryData(const RouteGeometryData& src) : RouteGeometryData() { *this = src; }
  RouteGeometryData& operator=(const RouteGeometryData& src);

  int m_nIdCounter;
  KyGePoint3d m_origin;
  KyGeVector3d m_xAxis;
  KyGeVector3d m_yAxis;
  KyGeVector3d m_zAxis;
  KyrMap<int, KyRoutePoint> m_points;
  KyrMap<int, KyRouteSegment> m_segments;
};

struct RouteFittingData {
  RouteFittingData();
  RouteFittingData(const RouteFittingData& src) : RouteFittingData() { *this = src; }
  RouteFittingData& operator=(const RouteFittingData& src);

  KyrMap<kyrWorkID, PartRecord> m_partRecords;
  KyrMap<int, RouteElement> m_elements;
  KyrMap<int, AssembledBendRecord> m_bends;
  KyrMap<int, TubeJointRecord> m_tubeJoints;
  KyrMap<int, FlangeJointRecord> m_flangeJoints;
  KyrMap<KyrStringW, PartLinkRecord> m_partLinks;
  KyrMap<kyrWorkID, KyrStringW> m_partLinkKeys;
  KyrMap<int, ConnectionRecord> m_connections;
  KyrMap<int, CuttingInRecord> m_cuttingIns;
  KyrArray<PortConnection, const PortConnection&> m_ports;
  BYTE m_bStored;
};

struct RouteWarningLists {
  KyrArray<WarningEntry, const WarningEntry&> m_lists[3];
  IdList m_ids;
  KyrArray<IdList, const IdList&> m_runs;
};

// The state of one route object for undo.
struct RouteObjectState {
  RouteObjectState() = default;
  explicit RouteObjectState(const KyRouteObject& object)
      : m_nObject(object.m_nId), m_geometry(object.m_geometry), m_nFlags(static_cast<int>(object.m_dwFlags)) {}

  int m_nObject = -1;
  int m_nValues[2] = {-1, -1};
  KyrEntityGeometry m_geometry;
  int m_nFlags = 0;
};

struct SubrouteChain {
  KyrArray<KyRoutePoint, const KyRoutePoint&> m_points;
  KyrArray<KyRouteSegment, const KyRouteSegment&> m_segments;
  KyrIntArray m_directions; // per segment
  kyrGeomEntArray m_geometry;
  KyrStringW m_strPattern;
};

struct PointChange {
  int m_nPoint = -1;
  KyRoutePoint m_before;
  KyRoutePoint m_after;
};

struct SegmentChange {
  int m_nSegment = -1;
  KyRouteSegment m_before;
  KyRouteSegment m_after;
};

struct GeometryBackup {
  int m_nObject = -1;
  KyrEntityGeometry m_old;
  KyrEntityGeometry m_new;
};

// What an undo step keeps of a point: its fields without the graphics. The three id
// lists share one small buffer in place (a route point seldom has more than a few
// segments), so that keeping a point costs no heap request of its own.
class RoutePointLists {
public:
  static constexpr int kInPlace = 6;

  void Assign(const KyrIntArray& outgoing, const KyrIntArray& incoming, const KyrIntArray& kinds);
  void CopyTo(KyrIntArray& outgoing, KyrIntArray& incoming, KyrIntArray& kinds) const;
  // Sets the list to the ids; the list's grow-by stays.
  static void SetIds(KyrIntArray& list, const int* ids, int count);

private:
  const int* Ids() const noexcept { return m_spill.GetSize() ? m_spill.GetData() : m_inPlace; }

  int m_counts[3] = {0, 0, 0};
  int m_inPlace[kInPlace] = {0, 0, 0, 0, 0, 0};
  KyrIntArray m_spill; // every id, when they are more than fit in place
};

// A geometry as an undo step keeps it: a plain point or line (a new item given only its
// positions, what nearly every change holds) by those positions alone, anything else whole
// and shared between copies. A step of thousands of changes then keeps a fraction of the
// memory whole items take, and undo and redo read that much less.
class RouteStateGeometry {
public:
  void Assign(const KyrEntityGeometry& geometry);
  // The item as it was given, exactly.
  void CopyTo(KyrEntityGeometry& geometry) const;
  int getType() const noexcept { return m_full ? m_full->getType() : m_type; }
  bool getPoint(KyGePoint3d& point) const noexcept;

private:
  int m_type = KYRGEOM_NONE; // of a plain item; a new item (no type) is plain too
  KyGePoint3d m_points[2];
  std::shared_ptr<const KyrEntityGeometry> m_full; // any item that is not plain
};

struct RoutePointState {
  RoutePointState() = default;
  // The point's fields, graphics left out.
  explicit RoutePointState(const KyRoutePoint& point) { Assign(point); }
  void Assign(const KyRoutePoint& point);
  // A point record of these fields, without graphics.
  void CopyTo(KyRoutePoint& point) const;

  int m_nId = -1; // -1: no point (not yet made, or deleted)
  DWORD m_dwFlags = 0;
  RouteStateGeometry m_geometry;
  kyrWorkID m_idRefA;
  kyrWorkID m_idRefB;
  KyGeVector3d m_xAxis{1.0, 0.0, 0.0};
  KyGeVector3d m_yAxis{0.0, 1.0, 0.0};
  KyGeVector3d m_zAxis{0.0, 0.0, 1.0};
  RoutePointLists m_lists; // outgoing, incoming, fitting kinds
};

// What an undo step keeps of a segment: its fields without the graphics.
struct RouteSegmentState {
  RouteSegmentState() = default;
  explicit RouteSegmentState(const KyRouteSegment& segment) { Assign(segment); }
  void Assign(const KyRouteSegment& segment);
  void CopyTo(KyRouteSegment& segment) const;

  int m_nId = -1; // -1: no segment
  DWORD m_dwFlags = 0;
  RouteStateGeometry m_geometry;
  kyrWorkID m_idRefA;
  kyrWorkID m_idRefB;
  int m_nStart = -1;
  int m_nEnd = -1;
};

// A change of an undo step: the object's state after it, and where the step keeps its
// state before (-1: the object was made in the step). Objects made in a step have no
// state before, and a step that makes thousands of them keeps none.
struct PointChangeRecord {
  int m_nPoint = -1;
  int m_nBefore = -1;
  RoutePointState m_after;
};

struct SegmentChangeRecord {
  int m_nSegment = -1;
  int m_nBefore = -1;
  RouteSegmentState m_after;
};

// How many changes a block of an undo step holds.
inline constexpr size_t kRouteChangeBlock = 64;

// Blocks of changes that dropped steps gave up, emptied and kept for the steps to come: a
// step of thousands of changes then fills memory the manager already had, instead of
// asking the heap for as much again (which, once the heap gave a large step's memory back
// to the system, costs a page fault for every few changes). It keeps at most as many
// blocks as the largest list it was given held, so it never holds more than one step.
template <class T> class RouteSpareBlocks {
public:
  // An empty block with room for a block's changes: a kept one when there is one.
  std::vector<T> Take() {
    std::vector<T> block;
    if (m_blocks.empty()) {
      block.reserve(kRouteChangeBlock);
    } else {
      block.swap(m_blocks.back());
      m_blocks.pop_back();
    }
    return block;
  }
  // Empties the blocks (their changes destroyed) and keeps those of full room; blocks is
  // left empty.
  void Keep(std::vector<std::vector<T>>& blocks) {
    m_nLimit = std::max(m_nLimit, blocks.size());
    for (std::vector<T>& block : blocks) {
      block.clear();
      if (block.capacity() == kRouteChangeBlock && m_blocks.size() < m_nLimit)
        m_blocks.push_back(std::move(block));
    }
    blocks.clear();
  }
  // Gives every kept block back to the heap.
  void Release() {
    std::vector<std::vector<T>>().swap(m_blocks);
    m_nLimit = 0;
  }
  size_t GetCount() const noexcept { return m_blocks.size(); }

private:
  std::vector<std::vector<T>> m_blocks;
  size_t m_nLimit = 0;
};

// The changes of one step in blocks of a fixed count: a step of thousands of changes
// grows without moving what it holds.
template <class T> class RouteChangeList {
public:
  int GetSize() const noexcept { return m_nSize; }
  T& operator[](int i) noexcept { return m_blocks[static_cast<size_t>(i) >> kShift][static_cast<size_t>(i) & kMask]; }
  const T& operator[](int i) const noexcept {
    return m_blocks[static_cast<size_t>(i) >> kShift][static_cast<size_t>(i) & kMask];
  }
  // Appends a default change; answers its index. A new block comes from spare when given.
  int AppendDefault(RouteSpareBlocks<T>* spare = nullptr) {
    if ((static_cast<size_t>(m_nSize) & kMask) == 0) {
      if (spare) {
        m_blocks.push_back(spare->Take());
      } else {
        m_blocks.emplace_back();
        m_blocks.back().reserve(kBlock);
      }
    }
    m_blocks.back().emplace_back();
    return m_nSize++;
  }
  void Swap(RouteChangeList& other) noexcept {
    m_blocks.swap(other.m_blocks);
    std::swap(m_nSize, other.m_nSize);
  }
  // Gives back the room of the last block beyond what it holds.
  void FreeExtra() {
    if (!m_blocks.empty())
      m_blocks.back().shrink_to_fit();
  }
  // Empties the list, its blocks handed to spare.
  void GiveBlocksTo(RouteSpareBlocks<T>& spare) {
    spare.Keep(m_blocks);
    m_nSize = 0;
  }

private:
  static constexpr size_t kShift = 6;
  static constexpr size_t kBlock = size_t(1) << kShift;
  static constexpr size_t kMask = kBlock - 1;
  static_assert(kBlock == kRouteChangeBlock);

  std::vector<std::vector<T>> m_blocks;
  int m_nSize = 0;
};

// The spare blocks of the four change lists of a step.
struct RouteSpareChanges {
  RouteSpareBlocks<PointChangeRecord> m_points;
  RouteSpareBlocks<SegmentChangeRecord> m_segments;
  RouteSpareBlocks<RoutePointState> m_pointsBefore;
  RouteSpareBlocks<RouteSegmentState> m_segmentsBefore;

  void Release() {
    m_points.Release();
    m_segments.Release();
    m_pointsBefore.Release();
    m_segmentsBefore.Release();
  }
};

struct RouteUndoStep {
  RouteChangeList<PointChangeRecord> m_points;
  RouteChangeList<SegmentChangeRecord> m_segments;
  RouteChangeList<RoutePointState> m_pointsBefore;
  RouteChangeList<RouteSegmentState> m_segmentsBefore;
  KyrArray<GeometryBackup, const GeometryBackup&> m_pointGeometry;
  KyrArray<GeometryBackup, const GeometryBackup&> m_segmentGeometry;

  // Empties the four change lists into the spare blocks.
  void GiveBlocksTo(RouteSpareChanges& spare) {
    m_points.GiveBlocksTo(spare.m_points);
    m_segments.GiveBlocksTo(spare.m_segments);
    m_pointsBefore.GiveBlocksTo(spare.m_pointsBefore);
    m_segmentsBefore.GiveBlocksTo(spare.m_segmentsBefore);
  }
};

// ---------------------------------------------------------------------------------
// Pipeline settings and catalogue records

// The tube chosen for a pipeline.
struct ReferencePipeInfo {
  double m_dPassage = 0.0;
  KyrArray<double, double> m_values;
  KyrStringW m_strText;
  ULONGLONG m_ullValues[3] = {0, 0, 0};
};

// One standard part that may serve in a fitting category.
struct FittingEntry {
  FittingEntry();
  FittingEntry(const FittingEntry& src) : FittingEntry() { *this = src; }
  // The texts, integers, id, picture and handle; the parameter stream by content.
  FittingEntry& operator=(const FittingEntry& src);

  KyrStringW m_strName;
  KyrStringW m_strSecond;
  int m_nCategory;
  DbId m_idReference;
  int m_nState; // 0 not chosen, 1 selected, 2 a further chosen state
  CxImage m_picture;
  StreamPtr m_pParams; // a new empty stream
  ULONGLONG m_ullHandle;
};

struct FittingCategory {
  KyrStringW m_strName;
  int m_nId = 0;
  KyrArray<FittingEntry, const FittingEntry&> m_entries;
  int m_nTrailing = 0;
  // The database folder the catalogue read the category from and how many elements it
  // held then (the catalogue's reuse check); not stored with a route.
  DbId m_idFolder;
  int m_nFolderElements = 0;
  // The folder's handle (IKyBrowser::openNodeByHandle), where new references are linked in;
  // 0 when the category was not read from a folder this session.
  int m_nFolderHandle = 0;

  // Categories compare by id.
  bool operator==(const FittingCategory& other) const noexcept { return m_nId == other.m_nId; }
};

// The pipeline of a route, or of one pipeline type in the catalogue.
struct PipelineSettings {
  DECLARE_KYRMEM_OPERATORS()

  PipelineSettings() = default;
  PipelineSettings(const PipelineSettings& src) : PipelineSettings() { *this = src; }
  PipelineSettings& operator=(const PipelineSettings& src) = default;
  // The three lists first, then the rest.
  ~PipelineSettings() {
    m_kindCombinations.RemoveAll();
    m_categories.RemoveAll();
    m_elementKinds.RemoveAll();
  }

  // The reference pipe's passage for pipeline type 9, else the diameter.
  double GetOuterDiameter() const noexcept { return m_nPipelineType == 9 ? m_referencePipe.m_dPassage : m_dDiameter; }
  // The seven option integers compare field by field.
  bool operator==(const PipelineSettings& other) const noexcept {
    return m_nMaking == other.m_nMaking && m_nSeries == other.m_nSeries && m_nMounting == other.m_nMounting &&
           m_nEnvironment == other.m_nEnvironment && m_nNippleShape == other.m_nNippleShape &&
           m_nGroup == other.m_nGroup && m_nDesign == other.m_nDesign;
  }

  int m_nPipelineType = 0; // the tube-joint kind 1 to 10; 0 none
  KyrStringW m_strName;
  KyrIntArray m_elementKinds;
  KyrArray<FittingCategory, const FittingCategory&> m_categories;
  KyrArray<KyrIntArray, const KyrIntArray&> m_kindCombinations;
  double m_dDiameter = 0.0;
  double m_dWall = 0.0;
  double m_dMinBendRadius = 0.0;
  double m_dMinStraight = 0.0;
  double m_dMinPipeLength = 0.0;
  double m_dMaxPipeLength = 0.0;
  int m_nMaking = 0;      // 1 to 5
  int m_nSeries = 0;      // 1 to 4
  int m_nMounting = 0;    // 1, 2
  int m_nEnvironment = 0; // 1, 2
  int m_nNippleShape = 0; // 1, 2
  int m_nGroup = 0;       // 1 to 3
  int m_nDesign = 0;      // 1, 2
  ReferencePipeInfo m_referencePipe;
  int m_nReserved = 0;
  DWORD m_dwParamFlags = 0; // which parameter rows apply
  // The bend angles (degrees) the pipeline's bends offer; 360 stands for custom angles.
  KyrArray<double, double> m_bendAngles;
};

// A standard part read from the database.
struct PartInfo {
  ULONGLONG m_ullHandle = 0;
  DbId m_key;
  DbId m_idElement;
  MObjPtr<IDBElement> m_pElement;
  MObjPtr<IKyDbTable> m_pTable;
  MObjPtr<IKyObject> m_pPart; // made in the assembly to read the part's parameters
  KyrNamedValueList m_params;
  int m_nKind = 0;
  BYTE m_bFlag = 0;
  KyrArray<double, double> m_angles;
};

// {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5}: the host part interface a tube type's part
// object is held by.
inline constexpr IID IID_IKyTubePart = {0xEB98CA4F, 0x8D76, 0x4D9C, {0xB7, 0x92, 0xC7, 0xA5, 0x89, 0xD9, 0x3E, 0xC5}};

// A tube type read from the database; its four arrays correspond by index.
struct TubeTypeInfo {
  ULONGLONG m_ullHandle = 0;
  DbId m_key;
  DbId m_idElement;
  KyrArray<double, double> m_passages;
  KyrArray<double, double> m_diameters;
  KyrArray<double, double> m_walls;
  KyrIntArray m_lines;
  MObjPtr<IDBElement> m_pElement;
  MObjPtr<IKyDbTable> m_pTable;
  MObjPtr<IKyObject> m_pPart; // the template part
  KyrNamedValueList m_params;
};

// Standard part descriptions found by their database key.
class PartInfoCache {
public:
  DECLARE_KYRMEM_OPERATORS()

  PartInfoCache() { m_index.InitHashTable(499); }
  PartInfoCache(const PartInfoCache&) = delete;
  PartInfoCache& operator=(const PartInfoCache&) = delete;
  ~PartInfoCache() { RemoveAll(); }

  // Empties the key map, erases the part objects the records hold, empties the array.
  void RemoveAll();
  // The record of that key copied out; false when absent.
  bool Lookup(const DbId& key, PartInfo& out) const;
  // Adds or replaces the record of its key; answers its index.
  int Add(const PartInfo& info);
  int GetSize() const noexcept { return m_items.GetSize(); }
  // The index of the key's record, or -1.
  int IndexOf(const DbId& key) const;
  // The record at the index copied out; false out of range.
  bool GetAt(int index, PartInfo& out) const;
  // Forgets the key's record (its part object stays: others may hold it); later records move
  // down. False when absent.
  bool Remove(const DbId& key);

  KyrArray<PartInfo, const PartInfo&> m_items;
  KyrMap<ULONGLONG, int> m_index; // key bits -> index
};

// Tube types found by their key.
class TubeTypeCache {
public:
  DECLARE_KYRMEM_OPERATORS()

  TubeTypeCache() { m_index.InitHashTable(199); }
  TubeTypeCache(const TubeTypeCache&) = delete;
  TubeTypeCache& operator=(const TubeTypeCache&) = delete;
  ~TubeTypeCache() { RemoveAll(); }

  void RemoveAll();
  bool Lookup(const DbId& key, TubeTypeInfo& out) const;
  int Add(const TubeTypeInfo& info);
  int GetSize() const noexcept { return m_items.GetSize(); }
  int IndexOf(const DbId& key) const;
  bool GetAt(int index, TubeTypeInfo& out) const;
  bool Remove(const DbId& key);

  KyrArray<TubeTypeInfo, const TubeTypeInfo&> m_items;
  KyrMap<ULONGLONG, int> m_index;
};

// ---------------------------------------------------------------------------------
// The wizard's parameter rows

// One row: the string id of its caption and the value text.
struct PipelineParamRow {
  UINT nCaption;
  KyrStringW strValue;
};

// The rows the parameter flags of the settings select, in the wizard's order; sizes as
// "%g", list values as their texts, an empty cell for a value outside its list. The
// "Divide long segments" row shows the route header's flag 0x1000.
KyrArray<PipelineParamRow, const PipelineParamRow&> GetPipelineParamRows(const PipelineSettings& settings,
                                                                         DWORD headerFlags, const WCHAR* caption);
