// What the route needs before fittings and tubes are built: the fitting kinds that can
// stand at each point, the points still without a fitting, the division into tube runs
// between fitting points, and (after loading) the check of route ends attached to the
// ports of placed parts.
#include "RouteObj/RouteManager.h"

#include "RouteObj/RouteManagerUtil.h"

#include <KyrDebug.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Angles, cross products and distances of this check are compared within this.
constexpr double kTol = 1e-4;

int SegmentCount(const KyRoutePoint& point) { return point.m_outgoing.GetSize() + point.m_incoming.GetSize(); }

bool HasKind(const KyrIntArray& kinds, int kind) {
  for (int i = 0; i < kinds.GetSize(); ++i)
    if (kinds.GetData()[i] == kind)
      return true;
  return false;
}

bool IsLine(const KyRouteSegment& segment) {
  KyGePoint3d a, b;
  return segment.m_geometry.getLine(a, b);
}

bool IsStraightAngle(double angle) { return angle <= kTol || std::fabs(angle - std::numbers::pi) <= kTol; }
bool IsRightAngle(double angle) { return std::fabs(angle - std::numbers::pi / 2.0) <= kTol; }
bool IsDiagonalAngle(double angle) { return std::fabs(angle - std::numbers::pi / 4.0) <= kTol; }

bool IsZero(const KyGeVector3d& v) { return v.length() <= kTol; }
bool AreParallel(const KyGeVector3d& a, const KyGeVector3d& b) { return a.isParallelTo(b, KyGeTol(kTol, kTol)); }

// Of three cross products: one is zero and the other two are parallel.
bool OneZeroOthersParallel(const KyGeVector3d& a, const KyGeVector3d& b, const KyGeVector3d& c) {
  if (IsZero(a))
    return !IsZero(b) && !IsZero(c) && AreParallel(b, c);
  if (IsZero(b))
    return !IsZero(c) && AreParallel(a, c);
  if (IsZero(c))
    return AreParallel(a, b);
  return false;
}

// The kinds a point admits by the unit directions of its segments, before the pipeline's
// choice of kinds.
void KindsByDirections(const std::vector<KyGeVector3d>& d, KyrIntArray& kinds) {
  auto add = [&](std::initializer_list<int> list) {
    for (int kind : list)
      kinds.Add(kind);
  };
  switch (d.size()) {
  case 1: add({6, 5, 4, 26, 25, 40, 3, 2}); break;
  case 2: {
    const double angle = d[0].angleTo(d[1]);
    if (IsStraightAngle(angle))
      add({6, 3, 2, 39, 40, 41});
    else if (IsDiagonalAngle(angle))
      add({5, 26, 38});
    else if (IsRightAngle(angle))
      add({4, 26, 38, 3, 2});
    else
      add({26, 38});
    add({27});
    break;
  }
  case 3: {
    int right = 0, straight = 0;
    const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (const auto& pair : pairs) {
      const double angle = d[pair[0]].angleTo(d[pair[1]]);
      right += IsRightAngle(angle);
      straight += IsStraightAngle(angle);
    }
    if (right == 2 && straight == 1 &&
        OneZeroOthersParallel(d[0].crossProduct(d[1]), d[0].crossProduct(d[2]), d[1].crossProduct(d[2])))
      add({3, 2});
    add({27});
    break;
  }
  case 4: {
    int right = 0, straight = 0;
    for (size_t i = 0; i < 4; ++i)
      for (size_t j = i + 1; j < 4; ++j) {
        const double angle = d[i].angleTo(d[j]);
        right += IsRightAngle(angle);
        straight += IsStraightAngle(angle);
      }
    if (right == 4 && straight == 2 &&
        OneZeroOthersParallel(d[0].crossProduct(d[1]), d[0].crossProduct(d[2]), d[0].crossProduct(d[3])))
      add({2});
    add({27});
    break;
  }
  default: break; // no segment, or five and more
  }
}

} // namespace

bool KyRouteManager::UpdatePointFittingKinds() {
  const KyrIntArray& available = m_settings.m_elementKinds;
  ForEachValue(m_points, [&](int, KyRoutePoint& point) {
    point.m_fittingKinds.RemoveAll();
    if (SegmentCount(point) == 1 && (point.m_dwFlags & (KYRROUTE_PORT_CONNECTION | KYRROUTE_CONNECTION)))
      return;
    std::vector<KyGeVector3d> directions;
    const KyrIntArray* lists[2] = {&point.m_outgoing, &point.m_incoming};
    for (const KyrIntArray* list : lists)
      for (int i = 0; i < list->GetSize(); ++i) {
        const KyRouteSegment* segment = FindSegment(list->GetData()[i]);
        KyGePoint3d a, b;
        if (!segment || !segment->m_geometry.getLine(a, b))
          return; // an arc (or a lost segment): no fitting stands here
        const KyGeVector3d direction = m_routeToWorld * (b - a);
        if (IsZero(direction))
          return;
        directions.push_back(direction.normal());
      }
    KyrIntArray kinds;
    KindsByDirections(directions, kinds);
    for (int i = 0; i < kinds.GetSize(); ++i)
      if (HasKind(available, kinds.GetData()[i]))
        point.m_fittingKinds.Add(kinds.GetData()[i]);
  });
  return true;
}

bool KyRouteManager::CollectPointsWithoutFitting(KyrIntArray& ids) const {
  ids.RemoveAll();
  ForEachValue(m_points, [&](int id, const KyRoutePoint& point) {
    if ((point.m_dwFlags & KYRROUTE_RUN_END_MASK) || point.m_fittingKinds.GetSize() == 0)
      return;
    const int count = SegmentCount(point);
    if (count == 1)
      return;
    if (count == 2 && (HasKind(point.m_fittingKinds, 6) || HasKind(point.m_fittingKinds, 39)))
      return;
    ids.Add(id);
  });
  return ids.GetSize() > 0;
}

bool KyRouteManager::FindEndSegment(int& segment, int& start, int& end) const {
  segment = start = end = -1;
  const KyRouteSegment* second = FindSegment(2);
  const KyRoutePoint* zero = FindPoint(0);
  if (second && second->m_nStart == 0 && second->m_nEnd == 1 && zero && SegmentCount(*zero) == 1) {
    segment = 2, start = 0, end = 1;
    return true;
  }
  int firstStraight = -1;
  KYRPOSITION pos = m_segments.GetStartPosition();
  while (pos) {
    const int* key = nullptr;
    KyRouteSegment* candidate = nullptr;
    m_segments.GetNextAssoc(pos, key, candidate);
    if (!key || !candidate || !IsLine(*candidate))
      continue;
    const KyRoutePoint* a = FindPoint(candidate->m_nStart);
    const KyRoutePoint* b = FindPoint(candidate->m_nEnd);
    if (!a || !b)
      continue;
    if (SegmentCount(*a) == 1 || SegmentCount(*b) == 1) {
      firstStraight = *key;
      break;
    }
    if (firstStraight == -1)
      firstStraight = *key;
  }
  if (firstStraight == -1)
    return false;
  const KyRouteSegment* found = FindSegment(firstStraight);
  segment = firstStraight, start = found->m_nStart, end = found->m_nEnd;
  return true;
}

bool KyRouteManager::CollectTubeRuns(TubeRunArray& runs) const {
  runs.RemoveAll();
  if (IsEmpty())
    return false;
  KyrHashsetEx<int> visitedPoints;
  KyrHashsetEx<int> visitedSegments;
  visitedPoints.InitHashTable(1021);
  visitedSegments.InitHashTable(1021);
  // The runs being grown are the output's runs from this index on: they are grown one by
  // one in the order they were opened, which is also the order in which they complete.
  int growing = 0;

  // A run of one segment from the point to the segment's other end.
  auto open = [&](int from, const KyRouteSegment& segment) {
    const int index = runs.Add(TubeRun());
    TubeRun& run = runs.GetData()[index];
    // Room for a run of some length at once, not one slot and then ten.
    run.m_points.SetSize(0, 16);
    run.m_segments.SetSize(0, 16);
    run.m_points.Add(from);
    run.m_points.Add(segment.m_nStart == from ? segment.m_nEnd : segment.m_nStart);
    run.m_segments.Add(segment.m_nId);
    visitedPoints.AddKey(run.m_points.GetData()[0]);
    visitedPoints.AddKey(run.m_points.GetData()[1]);
    visitedSegments.AddKey(segment.m_nId);
  };
  // The point's unvisited segments that exist, outgoing first.
  auto unvisited = [&](const KyRoutePoint& point, std::vector<const KyRouteSegment*>& out) {
    out.clear();
    const KyrIntArray* lists[2] = {&point.m_outgoing, &point.m_incoming};
    for (const KyrIntArray* list : lists)
      for (int i = 0; i < list->GetSize(); ++i) {
        const int id = list->GetData()[i];
        if (visitedSegments.Contains(id))
          continue;
        const KyRouteSegment* segment = FindSegment(id);
        if (!segment)
          continue;
        bool listed = false;
        for (const KyRouteSegment* s : out)
          listed = listed || s == segment;
        if (!listed)
          out.push_back(segment);
      }
  };

  const int total = m_segments.GetCount();
  std::vector<const KyRouteSegment*> next;
  bool firstPass = true;
  while (visitedSegments.GetCount() < total) {
    if (firstPass) {
      firstPass = false;
      int segment, start, end;
      if (!FindEndSegment(segment, start, end))
        return false;
      open(start, *FindSegment(segment));
    }
    // A route end whose segment is still to be run.
    for (KYRPOSITION pos = m_points.GetStartPosition(); growing == runs.GetSize() && pos;) {
      const int* id = nullptr;
      KyRoutePoint* point = nullptr;
      m_points.GetNextAssoc(pos, id, point);
      if (!id || !point || visitedPoints.Contains(*id) || SegmentCount(*point) != 1)
        continue;
      unvisited(*point, next);
      if (next.size() == 1)
        open(*id, *next[0]);
    }
    // A point that no tube passes through.
    for (KYRPOSITION pos = m_points.GetStartPosition(); growing == runs.GetSize() && pos;) {
      const int* id = nullptr;
      KyRoutePoint* point = nullptr;
      m_points.GetNextAssoc(pos, id, point);
      if (!id || !point || visitedPoints.Contains(*id))
        continue;
      if (SegmentCount(*point) == 2 && (HasKind(point->m_fittingKinds, 6) || HasKind(point->m_fittingKinds, 39)))
        continue;
      unvisited(*point, next);
      if (!next.empty())
        open(*id, *next[0]);
    }
    // Segments no start point reaches (between visited points, or a ring of in-line
    // points): each starts a run of its own, so that the division ends.
    for (KYRPOSITION pos = m_segments.GetStartPosition(); growing == runs.GetSize() && pos;) {
      const int* id = nullptr;
      KyRouteSegment* segment = nullptr;
      m_segments.GetNextAssoc(pos, id, segment);
      if (id && segment && !visitedSegments.Contains(*id))
        open(segment->m_nStart, *segment);
    }
    if (growing == runs.GetSize())
      break;

    for (; growing < runs.GetSize(); ++growing) {
      for (;;) {
        // Fetched anew each step: opening runs may move the array.
        TubeRun& run = runs.GetData()[growing];
        const int last = run.m_points.GetData()[run.m_points.GetSize() - 1];
        const KyRoutePoint* point = FindPoint(last);
        if (point)
          unvisited(*point, next);
        else
          next.clear();
        const bool fitting = point && (point->m_dwFlags & KYRROUTE_RUN_END_MASK);
        if (fitting || next.size() > 1) {
          if (!fitting)
            KyrTraceW(u"Alert! No RPFitting at this point!", KYR_TRACE_WARNING_FLAGS, KYR_TRACE_WARNING_COLOR,
                      "Src/Ductora/RouteMgr", __LINE__);
          // The runs beyond start here, whichever way their segments point.
          for (const KyRouteSegment* segment : next)
            open(last, *segment);
          break;
        }
        if (next.empty())
          break;
        const KyRouteSegment& segment = *next[0];
        const int far = segment.m_nStart == last ? segment.m_nEnd : segment.m_nStart;
        // The next step looks the far point up: its chain is asked from memory meanwhile.
        m_points.PrefetchChain(far);
        run.m_points.Add(far);
        run.m_segments.Add(segment.m_nId);
        visitedSegments.AddKey(segment.m_nId);
        // Back at a point some run holds already (a ring): the run ends there.
        if (!visitedPoints.AddKey(far))
          break;
      }
    }
  }

  // Arcs at the ends of a run are no tube: trimmed off with their outer points.
  auto isArc = [&](int id) {
    const KyRouteSegment* segment = FindSegment(id);
    return segment && !IsLine(*segment);
  };
  for (int r = runs.GetSize() - 1; r >= 0; --r) {
    TubeRun& run = runs.GetData()[r];
    while (run.m_segments.GetSize() > 0 && isArc(run.m_segments.GetData()[0])) {
      run.m_segments.RemoveAt(0);
      run.m_points.RemoveAt(0);
    }
    while (run.m_segments.GetSize() > 1 && isArc(run.m_segments.GetData()[run.m_segments.GetSize() - 1])) {
      run.m_segments.RemoveAt(run.m_segments.GetSize() - 1);
      run.m_points.RemoveAt(run.m_points.GetSize() - 1);
    }
    if (run.m_segments.GetSize() == 0)
      runs.RemoveAt(r);
  }
  return runs.GetSize() > 0;
}

// ---- End connections ----

double KyRouteManager::GetMatchDistance() const { return 2.0 * m_settings.GetOuterDiameter(); }

bool KyRouteManager::PortConnectionHolds(const KyRoutePoint& point, const PortConnection& connection) const {
  const int count = SegmentCount(point);
  if (count > 1 || !gpKyObjManager)
    return false;
  MObjPtr<IKyObject> part;
  if (FAILED(gpKyObjManager->getObject(part, connection.m_idPart)) || !part)
    return false;
  MComQIPtr<IKyParamObject, &IID_IKyParamObject> params(static_cast<IKyObject*>(part));
  if (!params)
    return false;
  KyrNamedValueList list;
  if (FAILED(params->getParams(list, 1)))
    return false;
  const int type = m_settings.m_nPipelineType;
  const bool fittingBody = connection.m_nKind >= 2 && connection.m_nKind <= 6;
  const int offset = (type == 5 || type == 6) && fittingBody ? 11 : 1;
  KyrStringW name;
  name.Format(u"WP%d", connection.m_nPort + offset);
  EntityParam workplane;
  if (!list.Lookup(name, workplane) || workplane.m_nType != KYRPARAM_POINT_DIRECTION)
    return false;
  const KyGePoint3d origin = workplane.m_point;
  const KyGePoint3d at = WorldPosition(point);
  if (at.distanceTo(origin) > GetMatchDistance() + kTol)
    return false;
  if (count == 0)
    return true;
  const int segmentId = point.m_outgoing.GetSize() ? point.m_outgoing.GetData()[0] : point.m_incoming.GetData()[0];
  const KyRouteSegment* segment = FindSegment(segmentId);
  KyGePoint3d a, b;
  if (!segment || !segment->m_geometry.getLine(a, b))
    return false;
  a = m_routeToWorld * a;
  b = m_routeToWorld * b;
  if (!AreParallel(b - a, workplane.m_vector))
    return false;
  // The workplane's origin lies on the segment's line.
  const KyGeVector3d toA = a - origin, toB = b - origin;
  return IsZero(toA) || IsZero(toB) || AreParallel(toA, toB);
}

bool KyRouteManager::CheckEndConnections() {
  KyrArray<PortConnection, const PortConnection&>& ports = m_fittings.m_ports;
  ForEachValue(m_points, [&](int id, KyRoutePoint& point) {
    if (!(point.m_dwFlags & KYRROUTE_PORT_CONNECTION))
      return;
    int index = -1;
    for (int i = 0; i < ports.GetSize() && index == -1; ++i)
      if (ports.GetData()[i].m_nPoint == id)
        index = i;
    if (index == -1 || !PortConnectionHolds(point, ports.GetData()[index])) {
      if (index != -1)
        ports.RemoveAt(index);
      point.m_dwFlags &= ~static_cast<DWORD>(KYRROUTE_PORT_CONNECTION);
    }
  });
  return true;
}
