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

#include <KyGeMatrix3d.h>
#include <KyGePoint3d.h>
#include <KyGeVector3d.h>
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
  // Brings the route's sketch in step: the points before and after, the segments before
  // and after, in host units; a header without a sketch gets one. caption may be null.
  virtual HRESULT syncRouteSketch(HWND parent, const KyGeMatrix3d& routeToWorld,
                                  const RoutePointEntryArray& pointsBefore, const RoutePointEntryArray& pointsAfter,
                                  const RouteSegmentEntryArray& segmentsBefore,
                                  const RouteSegmentEntryArray& segmentsAfter, RouteHeader& header,
                                  const WCHAR* caption) = 0;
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

protected:
  ~IKy3dAssembly() = default;
};
