// The route records that the host and the pipe plug-in exchange through the host's 3D
// assembly, and the assembly's interface IKy3dAssembly.
//
// The records are values: a default one has the initial values given with its fields,
// a copy copies every field (arrays element by element). None points into itself, so
// arrays of them may move them bitwise. The assembly's operations answer a result code
// (negative on failure) unless they answer a bool.
#pragma once

#include <unknwn.h>
#include <windows.h>

#include <KyGeLineSeg3d.h>
#include <KyGeMatrix3d.h>
#include <KyGePlane.h>
#include <KyGePoint3d.h>
#include <KyGeVector3d.h>
#include <KyTypApi.h>
#include <KyrEntityGeometry.h>
#include <KyrString.h>
#include <KyrWorkId.h>
#include <kyrWorkID.h>
#include <kyrtempl.h>

#include <cstring>

// Equal sizes and equal elements in order.
template <class T, class A> inline bool KyrArraysEqual(const KyrArray<T, A>& a, const KyrArray<T, A>& b) {
  if (a.GetSize() != b.GetSize())
    return false;
  for (int i = 0; i < a.GetSize(); ++i)
    if (!(a.GetData()[i] == b.GetData()[i]))
      return false;
  return true;
}

// The state record of a route, kept by the route manager and handed to the assembly.
struct RouteHeader {
  RouteHeader() : m_idSketch(), m_dwFlags(0), m_nCurrentPoint(-1), m_nCurrentSegment(-1), m_nState(1) {
    std::memset(&m_timeCreated, 0, sizeof(m_timeCreated));
    std::memset(&m_timeModified, 0, sizeof(m_timeModified));
  }

  kyrWorkID m_idSketch;      // the route's 3D sketch in the assembly; null while it has none
  DWORD m_dwFlags;           // 0x100 modified, 0x1000 divide long segments, warning bits
  int m_nCurrentPoint;       // -1
  int m_nCurrentSegment;     // -1
  int m_nState;              // 1
  SYSTEMTIME m_timeCreated;  // zero until the route is first written
  SYSTEMTIME m_timeModified; // zero
};

// One entry of the flat lists of route points and segments.
struct RouteItemEntry {
  int m_nId = -1;
  int m_nFlags = 0;
  kyrWorkID m_idRefA; // the first sketch reference
  kyrWorkID m_idRefB; // the second

  // Listing entries compare by id (the sorted lists are searched by it).
  bool operator==(const RouteItemEntry& other) const noexcept { return m_nId == other.m_nId; }
};

struct RoutePointEntry : RouteItemEntry {
  KyGePoint3d m_position;
  KyrIntArray m_outgoing; // ids of the segments that start at the point
  KyrIntArray m_incoming; // ids of the segments that end there
  int m_nExtra = 0;
};

struct RouteSegmentEntry : RouteItemEntry {
  KyrEntityGeometry m_geometry; // a line or an arc; null at first
  int m_nStart = -1;
  int m_nEnd = -1;
};

// An object with an integer: the objects at an element's end, the warnings of a route.
struct WarningEntry {
  kyrWorkID m_idObject;
  int m_nValue = 0;

  // Compared by the integer.
  bool operator==(const WarningEntry& other) const noexcept { return m_nValue == other.m_nValue; }
};

// The host part of a placed element: its object, element kind and route point.
struct PartRecord {
  kyrWorkID m_idObject;
  int m_nKind = 0;
  int m_nPoint = -1;
};

// One connection end (port) of a placed element.
struct RouteElementEnd {
  KyGePoint3d m_position;
  KyGeVector3d m_direction{1.0, 0.0, 0.0};
  double m_dValue = 0.0;
  int m_nValue = -1;
  KyrArray<WarningEntry, const WarningEntry&> m_objects; // objects at the end
  kyrWorkID m_idObject;
};

// A placed element: its part, its four ends (the kind's port count says how many are used)
// and the ids of the objects made for it.
struct RouteElement {
  PartRecord m_part;
  RouteElementEnd m_ends[4];
  kyrWorkIDArray m_ids;
};

// The point and segment ids of a run of tube.
struct TubeRun {
  KyrIntArray m_points;
  KyrIntArray m_segments;
};

// A tube built between two points (the assembly is asked where a link's tube lies).
struct PartLinkRecord {
  kyrWorkID m_idTube;
  int m_nFirstPoint = -1;
  int m_nLastPoint = -1;
  int m_nFirstSegment = -1;
  int m_nLastSegment = -1;
  int m_nFirstEnd = -1; // end index at the first point's element
  int m_nLastEnd = -1;  // at the last point's element
  kyrWorkIDArray m_ids;
  TubeRun m_run; // the resolved point and segment ids
};

// A flange joint as the host's flange serializer writes and reads it whole.
struct FlangeJointData {
  FlangeJointData() : m_id1(), m_id2(), m_ullValue1(0), m_ullValue2(0), m_byValue1(0), m_byValue2(0) {}

  DbId m_id1;
  DbId m_id2;
  KyGeMatrix3d m_matrix;
  KyrStringW m_strText1;
  KyrStringW m_strText2;
  kyrWorkID m_idObjects[3];
  kyrWorkID m_idFlange1; // the two flange parts
  kyrWorkID m_idFlange2;
  kyrWorkIDArray m_ids1;
  kyrWorkIDArray m_ids2;
  kyrWorkID m_idObject;
  KyGePoint3d m_position;
  KyGeVector3d m_direction;
  ULONGLONG m_ullValue1;
  ULONGLONG m_ullValue2;
  BYTE m_byValue1;
  BYTE m_byValue2;
};

typedef KyrArray<RoutePointEntry, const RoutePointEntry&> RoutePointEntryArray;
typedef KyrArray<RouteSegmentEntry, const RouteSegmentEntry&> RouteSegmentEntryArray;

// The flags a route sketch synchronisation sets on the entries of its change lists.
enum RouteSketchEntryFlag : int {
  KYRSKETCH_ENTRY_ADDED = 1,   // new (the assembly writes its references into the entry)
  KYRSKETCH_ENTRY_CHANGED = 2, // moved, or another geometry
  KYRSKETCH_ENTRY_LOCK = 4,    // only the most significant flag bit changed
};

// The route as the sketch last showed it and as it is now (host units, sorted by id), and
// what changed in between. Handed to the assembly whole, the arrays in this order.
struct RouteSketchSnapshot {
  RoutePointEntryArray m_pointsBefore;
  RoutePointEntryArray m_pointsAfter;
  RouteSegmentEntryArray m_segmentsBefore;
  RouteSegmentEntryArray m_segmentsAfter;
  RoutePointEntryArray m_removedPoints;
  RoutePointEntryArray m_changedPoints;
  RoutePointEntryArray m_addedPoints;
  RouteSegmentEntryArray m_removedSegments; // also those whose end points changed
  RouteSegmentEntryArray m_changedSegments;
  RouteSegmentEntryArray m_addedSegments; // also those whose end points changed
};

// {F0EE0004-0005-AAAA-AAAA-050B00000000}
inline constexpr IID IID_IKy3dAssembly = {0xF0EE0004, 0x0005, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0x00, 0x00, 0x00, 0x00}};

// The flag an assembly sets on a route point entry whose sketch point it moved.
inline constexpr int KYRROUTE_ENTRY_MOVED = 8;

// The host's active 3D assembly, as the route code uses it: the route's 3D sketch, the
// suppression of fittings and the re-placement of built parts.
struct IKy3dAssembly : IUnknown {
  // Whether the document (the active 3D document) can hold routes.
  virtual bool isRoutingDocument(IUnknown* document) = 0;
  // The bounds of an object (the one whose plane was picked).
  virtual HRESULT getObjectBoundingBlock(const kyrWorkID& object, kyrBoundBlock* block) = 0;
  // 0 when the object gives a direction.
  virtual HRESULT getObjectDirection(const kyrWorkID& object, KyGeVector3d* direction) = 0;
  // Brings the route's sketch in step with the snapshot (host units); a header without a
  // sketch gets one. Every after-entry flagged KYRSKETCH_ENTRY_ADDED gets the references of
  // its new sketch item. caption may be null.
  virtual HRESULT syncRouteSketch(HWND parent, const KyGeMatrix3d& routeToWorld, RouteSketchSnapshot& snapshot,
                                  RouteHeader& header, const WCHAR* caption) = 0;
  virtual bool sketchExists(const kyrWorkID& sketch) = 0;
  // Re-places an element's parts (the segments at its point; its objects).
  virtual HRESULT updateElementParts(const RouteElement& element, const RouteHeader& header,
                                     const RouteSegmentEntryArray& segments, kyrWorkIDArray& objects) = 0;
  // Re-places the parts of a part link between two segments and two points.
  virtual HRESULT updatePartLinkParts(const kyrWorkID& partLink, const RouteHeader& header,
                                      const RouteSegmentEntry& firstSegment, const RouteSegmentEntry& lastSegment,
                                      const RoutePointEntry& firstPoint, const RoutePointEntry& lastPoint,
                                      kyrWorkIDArray& objects) = 0;
  // Moves the sketch points of the listed route points; each moved entry gets the flag
  // KYRROUTE_ENTRY_MOVED (and its references); count gets how many moved.
  virtual HRESULT updateSketchPoints(const kyrWorkID& sketch, RoutePointEntryArray& points, int* count) = 0;
  // False makes the caller recompute the element or part link that owns the object.
  virtual bool isObjectCurrent(const kyrWorkID& object) = 0;
  virtual HRESULT suppressRouteFittings(const RouteHeader& header, const kyrWorkIDArray& elementObjects,
                                        const kyrWorkIDArray& partLinkObjects, bool suppress) = 0;
  virtual bool areFittingsSuppressed(const RouteHeader& header) = 0;
  virtual HRESULT setSketchShown(const RouteHeader& header, bool shown) = 0;
  virtual bool isSketchShown(const RouteHeader& header) = 0;
  // An interface of the assembly object with that id, with a reference, through out.
  virtual HRESULT queryObjectInterface(const kyrWorkID& object, REFIID iid, void** out) = 0;
  // A 3D sketch read for building a route from it.
  virtual HRESULT readSketchGeometry(const kyrWorkID& sketchObject, KyGeMatrix3d* matrix, RoutePointEntryArray& points,
                                     RouteSegmentEntryArray& segments, KyrStringW* text) = 0;

  // ---- What the route builder does with the parts it places ----
  // Ids unknown to the assembly (parts, cuts, fixes, constraints, sub-assemblies) make
  // these fail with E_INVALIDARG and change nothing.

  // Constrains the element's part to the route's segments: one constraint per segment
  // entry, whose ids are appended to constraints. S_OK when done.
  virtual HRESULT buildConstraints(const RouteElement& element, const RouteHeader& header,
                                   const RouteSegmentEntryArray& segments, kyrWorkIDArray& constraints) = 0;
  // Releases constraints: each listed id is a constraint, or a part whose constraints all
  // go. The known ones are released even when another id is unknown.
  virtual HRESULT notifyRoutePart(const kyrWorkIDArray& ids) = 0;
  HRESULT notifyRoutePart(const kyrWorkID& part) {
    kyrWorkIDArray ids;
    ids.Add(part);
    return notifyRoutePart(ids);
  }
  // The parts of a sub-assembly as they are seen inside it, in the order it was given
  // them, then the sub-assembly itself (n + 1 ids into ids, emptied first). The stand-in
  // leaves the sub-assembly's own id out when S_FALSE is scripted for it.
  virtual HRESULT getComponentParts(const kyrWorkID& subAssembly, kyrWorkIDArray& ids) = 0;
  // The id in the assembly of a part seen inside a sub-assembly; a part or a sub-assembly
  // of the assembly answers its own id.
  virtual HRESULT getPartInstance(const kyrWorkID& part, kyrWorkID* instance) = 0;
  // Names a part or a sub-assembly of the assembly.
  virtual HRESULT setComponentName(const kyrWorkID& id, const WCHAR* name) = 0;
  // Binds a sub-assembly to its first part.
  virtual HRESULT linkComponentPart(const kyrWorkID& firstPart, const kyrWorkID& subAssembly) = 0;
  // Fixes two parts (either may be a part as a sub-assembly sees it) to each other; the fix
  // is known by the three ids put into ids
  // (emptied first), which UnFixObjects takes back as they were given.
  virtual HRESULT FixObjects(const kyrWorkID& first, const kyrWorkID& second, kyrWorkIDArray& ids) = 0;
  virtual HRESULT UnFixObjects(const kyrWorkIDArray& ids) = 0;
  // Cuts a tube by a plane: a null cut id makes a new cut, a known one is moved to the
  // plane; the cut's id into newCut.
  virtual HRESULT TrimPipeByPlane(const kyrWorkID& tube, const kyrWorkID& cut, const KyGePlane& plane,
                                  kyrWorkID* newCut) = 0;
  virtual HRESULT UnTrimPipeByPlane(const kyrWorkID& cut) = 0;
  // The tubes (parts with an end point "pntEnd") whose axis from origin to end passes
  // through the point (1e-4), the link's tube first, and the point on each axis. The point
  // must lie on the line. S_OK with at least one tube, S_FALSE with none.
  virtual HRESULT findTubeAtPoint(const PartLinkRecord& link, const KyGePoint3d& point, const KyGeLineSeg3d& line,
                                  kyrWorkIDArray& objects, KyrArray<KyGePoint3d>& points) = 0;

protected:
  ~IKy3dAssembly() = default;
};

// {F0EE0004-0006-AAAA-AAAA-050B00000000}
inline constexpr IID IID_IKyComponent = {0xF0EE0004, 0x0006, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0x00, 0x00, 0x00, 0x00}};

// A part as a component of the assembly (answered by the host's part objects).
struct IKyComponent : IUnknown {
  // 1.0 suppresses the part in the assembly, 0.0 shows it again.
  virtual HRESULT setSuppressed(double value) = 0;

protected:
  ~IKyComponent() = default;
};

// The host's sub-assembly class: IKyObjManager::createObject makes one, with its own id,
// that also answers IKyPartObject (its parameters) and IKySubAssembly. It joins the assembly
// as a component at the next IKyObjManager::regenerateAll once it has its parts and its
// parameter "subasm" reads
//   "NAME" pSubAsmCO:HANDLE
// NAME the sub-assembly's file name with '"' and '\' written as \" and \\, HANDLE the
// decimal handle of a registered component holder (KyRegisterComponentHolder), which the host
// then fills with the sub-assembly's component object (one reference). Any other text, or a
// handle that is not registered, makes no component.
// {00000012-0001-AAAA-AAAA-050B00000000}
inline constexpr CLSID CLSID_KySubAssembly = {
    0x00000012, 0x0001, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0x00, 0x00, 0x00, 0x00}};
// {F0EE0004-0007-AAAA-AAAA-050B00000000}
inline constexpr IID IID_IKySubAssembly = {
    0xF0EE0004, 0x0007, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0x00, 0x00, 0x00, 0x00}};

// Holders of a sub-assembly's component object, named in "subasm" by handle and never by
// address: a text kept or copied elsewhere finds a live holder or nothing. A handle is never
// given twice; 0 is no handle (and what a null holder gets).
KYTYP_API LONGLONG KyRegisterComponentHolder(IUnknown** holder);
KYTYP_API void KyUnregisterComponentHolder(LONGLONG handle);

struct IKySubAssembly : IUnknown {
  // The parts the sub-assembly gathers (each a part of the active assembly), in order; they
  // join it when it is made (see above), or at once when it is made already. E_INVALIDARG
  // for an empty list or an unknown part, E_FAIL without a 3D assembly.
  virtual HRESULT setComponentParts(const kyrWorkIDArray& parts) = 0;
  // A point value of the sub-assembly (6: its insertion point).
  virtual HRESULT setPointValue(int which, const KyGePoint3d& point) = 0;

protected:
  ~IKySubAssembly() = default;
};
