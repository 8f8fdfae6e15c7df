// The small value records that neighbours of the route builder keep in arrays: the
// elements, nodes and branches of a PDMS pipe import, the queued notifications of the
// route command, and the pending changes of a route's pipe parts. Every record is a value
// that stays valid when an array moves its bytes: the copy constructor is the default
// construction followed by the assignment, and lists are copied deep.
#pragma once

#include <windows.h>

#include <KyGePoint3d.h>
#include <KyGeVector3d.h>
#include <KyrAlloc.h>
#include <KyrArray.h>
#include <KyrString.h>
#include <kyrWorkID.h>

// ---------------------------------------------------------------------------------
// PDMS import

// The kinds of imported elements (0 none or unknown).
enum PdmsElementKind {
  kPdmsNone = 0,
  kPdmsTube = 1,
  kPdmsBend = 2,
  kPdmsValve = 3,
  kPdmsTee = 4,
  kPdmsCap = 5,
  kPdmsOlet = 6,
  kPdmsReducer = 7
};

struct PdmsElement {
  PdmsElement() = default;
  explicit PdmsElement(int kind) : m_nKind(kind) {}
  PdmsElement(const PdmsElement& src) : PdmsElement() { *this = src; }
  PdmsElement& operator=(const PdmsElement& src);

  int m_nKind = kPdmsNone;
  KyGePoint3d m_start = KyGePoint3d::kOrigin;
  KyGePoint3d m_end = KyGePoint3d::kOrigin;
};

// A tube, valve or olet: diameter and wall.
struct PdmsSizedElement : PdmsElement {
  explicit PdmsSizedElement(int kind) : PdmsElement(kind) {}
  PdmsSizedElement(const PdmsSizedElement& src) : PdmsSizedElement(src.m_nKind) { *this = src; }
  PdmsSizedElement& operator=(const PdmsSizedElement& src);

  double m_dDiameter = 0.0;
  double m_dWall = 0.0;
};

struct PdmsTube : PdmsSizedElement {
  PdmsTube() : PdmsSizedElement(kPdmsTube) {}
};
struct PdmsValve : PdmsSizedElement {
  PdmsValve() : PdmsSizedElement(kPdmsValve) {}
};
struct PdmsOlet : PdmsSizedElement {
  PdmsOlet() : PdmsSizedElement(kPdmsOlet) {}
};

struct PdmsBend : PdmsElement {
  PdmsBend() : PdmsElement(kPdmsBend) {}
  PdmsBend(const PdmsBend& src) : PdmsBend() { *this = src; }
  PdmsBend& operator=(const PdmsBend& src);

  KyGePoint3d m_corner; // where the tangents at start and end meet ("Pos")
  double m_dDiameter = 0.0;
  double m_dWall = 0.0;
  double m_dRadius = 0.0; // "radi"
};

struct PdmsTee : PdmsElement {
  PdmsTee() : PdmsElement(kPdmsTee) {}
  PdmsTee(const PdmsTee& src) : PdmsTee() { *this = src; }
  PdmsTee& operator=(const PdmsTee& src);

  KyGePoint3d m_outlet; // "PosOut"
  double m_dDiameter = 0.0;
  double m_dWall = 0.0;
  double m_dOutletDiameter = 0.0; // "diaOut"
  double m_dOutletWall = 0.0;     // "thkOut"
};

struct PdmsCap : PdmsElement {
  PdmsCap() : PdmsElement(kPdmsCap) {}
  PdmsCap(const PdmsCap& src) : PdmsCap() { *this = src; }
  PdmsCap& operator=(const PdmsCap& src);

  double m_dDiameter = 0.0;
};

struct PdmsReducer : PdmsElement {
  PdmsReducer() : PdmsElement(kPdmsReducer) {}
  PdmsReducer(const PdmsReducer& src) : PdmsReducer() { *this = src; }
  PdmsReducer& operator=(const PdmsReducer& src);

  double m_dInletDiameter = 0.0;  // "india"
  double m_dInletWall = 0.0;      // "inthk"
  double m_dOutletDiameter = 0.0; // "dia"
  double m_dOutletWall = 0.0;     // "outthk"
};

// One element that ends at a node: its kind and its index in the branch's list of that kind.
struct PdmsNodeRef {
  int m_nKind = 0;
  int m_nIndex = 0;
};

// A point where elements of a branch meet.
struct PdmsNode {
  PdmsNode() = default;
  PdmsNode(const PdmsNode& src) : PdmsNode() { *this = src; }
  PdmsNode& operator=(const PdmsNode& src);

  // Each coordinate of the node's point within 1e-4 of the probe's, bounds included.
  static bool HasPoint(const PdmsNode* node, const PdmsNode* probe);
  // The default comparison of a node list's search.
  bool operator==(const PdmsNode& probe) const { return HasPoint(this, &probe); }

  KyGePoint3d m_point = KyGePoint3d::kOrigin;
  KyrArray<PdmsNodeRef, const PdmsNodeRef&> m_refs;
  int m_nRoutePoint = -1; // the route point made for the node
};

struct PdmsBranch {
  PdmsBranch() = default;
  PdmsBranch(const PdmsBranch& src) : PdmsBranch() { *this = src; }
  PdmsBranch& operator=(const PdmsBranch& src);
  // The eight lists from the last to the first, then the name.
  ~PdmsBranch();

  KyrStringW m_strName;
  KyrArray<PdmsTube, const PdmsTube&> m_tubes;
  KyrArray<PdmsBend, const PdmsBend&> m_bends;
  KyrArray<PdmsValve, const PdmsValve&> m_valves;
  KyrArray<PdmsTee, const PdmsTee&> m_tees;
  KyrArray<PdmsCap, const PdmsCap&> m_caps;
  KyrArray<PdmsOlet, const PdmsOlet&> m_olets;
  KyrArray<PdmsReducer, const PdmsReducer&> m_reducers;
  KyrArray<PdmsNode, const PdmsNode&> m_nodes;
};

// A block for one element record from the module's allocator; null without memory.
void* NewPdmsElement(size_t bytes);
void FreePdmsElement(void* block);

// ---------------------------------------------------------------------------------
// Route command notifications

struct RouteNotification {
  DECLARE_KYRMEM_OPERATORS()

  RouteNotification() = default;
  RouteNotification(const RouteNotification& src) : RouteNotification() { *this = src; }
  RouteNotification& operator=(const RouteNotification& src);

  // The item's message handle is the given one.
  static bool HasHandle(const RouteNotification* item, const RouteNotification* probe);
  bool operator==(const RouteNotification& probe) const { return HasHandle(this, &probe); }

  LONGLONG m_llHandle = 0;
  int m_nWarning = 0; // 0x80000000, 0x10000000 or 0x4000000
  int m_nKind = 0;    // element kind of the part
  kyrWorkID m_idPart;
  KyrIntArray m_segments;
};

// Deletes an item allocated on its own.
void FreeRouteNotification(RouteNotification* item);

// ---------------------------------------------------------------------------------
// Pending changes of pipe parts

// Change flags of a pending record.
inline constexpr int kRouteChangeSize = 0x1;
inline constexpr int kRouteChangeFirstEnd = 0x2;
inline constexpr int kRouteChangeSecondEnd = 0x4;

struct RouteChangeRecord {
  RouteChangeRecord() = default;
  RouteChangeRecord(const RouteChangeRecord& src) : RouteChangeRecord() { *this = src; }
  RouteChangeRecord& operator=(const RouteChangeRecord& src);

  // The two route ids are equal (the trailing int aside).
  static bool IsSameRoute(const RouteChangeRecord* record, const RouteChangeRecord* other);
  bool operator==(const RouteChangeRecord& other) const { return IsSameRoute(this, &other); }

  kyrWorkID m_idRoute;
  kyrWorkID m_idPart;
  int m_nFlags = 0;
  double m_dDiameter = 0.0;
  double m_dWall = 0.0;
  double m_dPassage = 0.0;
  KyGePoint3d m_firstPoint;
  KyGeVector3d m_firstDirection;
  KyGePoint3d m_secondPoint;
  KyGeVector3d m_secondDirection;
};

typedef KyrArray<RouteChangeRecord, const RouteChangeRecord&> PendingRouteChanges;

// Queues a change: appended when its route has no pending record; otherwise the pending
// record takes it in, so the latest values win: flags ORed, sizes from a change with bit
// 1, the first end from one with bit 2, the second from one with bit 4 (the part id stays
// the first change's). Answers
// whether a record was appended.
bool QueueRouteChange(PendingRouteChanges& pending, const RouteChangeRecord& change);
