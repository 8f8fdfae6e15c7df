// What the route needs before fittings and tubes are built: the fitting kinds that can
// stand at each point, the points still without a fitting, the division into tube runs
// between fitting points, and (after loading) the check of route ends attached to the
// ports of placed parts.
#include "RouteObj/RouteManager.h"

#include "RouteObj/RouteManagerUtil.h"

#include <KyrDebug.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>
#include <unordered_set>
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
  m_bValidated = true;
  // The kinds are written in place: the markers are shown anew in full.
  ForgetShownState();
  const KyrIntArray& available = m_settings.m_elementKinds;
  // Every point of the route is walked on every build and synchronisation: the work lists are
  // kept between points, and a point's list is only written when its kinds changed.
  std::vector<KyGeVector3d> directions;
  KyrIntArray kinds;
  ForEachValue(m_points, [&](int, KyRoutePoint& point) {
    KyrIntArray& kept = point.m_fittingKinds;
    if (SegmentCount(point) == 1 && (point.m_dwFlags & (KYRROUTE_PORT_CONNECTION | KYRROUTE_CONNECTION))) {
      kept.RemoveAll();
      return;
    }
    directions.clear();
    const KyrIntArray* lists[2] = {&point.m_outgoing, &point.m_incoming};
    for (const KyrIntArray* list : lists)
      for (int i = 0; i < list->GetSize(); ++i) {
        const KyRouteSegment* segment = FindSegment(list->GetData()[i]);
        KyGePoint3d a, b;
        if (!segment || !segment->m_geometry.getLine(a, b)) {
          kept.RemoveAll();
          return; // an arc (or a lost segment): no fitting stands here
        }
        const KyGeVector3d direction = m_routeToWorld * (b - a);
        if (IsZero(direction)) {
          kept.RemoveAll();
          return;
        }
        directions.push_back(direction.normal());
      }
    kinds.SetSize(0, -1);
    KindsByDirections(directions, kinds);
    int same = 0;
    bool unchanged = true;
    for (int i = 0; i < kinds.GetSize() && unchanged; ++i)
      if (HasKind(available, kinds.GetData()[i]))
        unchanged = same < kept.GetSize() && kept.GetData()[same++] == kinds.GetData()[i];
    if (unchanged && same == kept.GetSize())
      return;
    kept.RemoveAll();
    for (int i = 0; i < kinds.GetSize(); ++i)
      if (HasKind(available, kinds.GetData()[i]))
        kept.Add(kinds.GetData()[i]);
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

namespace {

// Ids of a route (points or segments) to the places 0..n-1 of a compact copy. The manager's
// ids come from one counter, so a table by id is small; ids read from a stream may lie far
// apart, and then a hash map holds them.
class IdPlaces {
public:
  void Reset(int count, int smallest, int largest) {
    dense_ = count == 0 || (smallest >= 0 && static_cast<long long>(largest) <= 4ll * count + 1024);
    table_.assign(dense_ && count > 0 ? static_cast<size_t>(largest) + 1 : 0, -1);
    sparse_.clear();
    if (!dense_)
      sparse_.reserve(static_cast<size_t>(count));
  }
  void Set(int id, int place) {
    if (dense_)
      table_[static_cast<size_t>(id)] = place;
    else
      sparse_.emplace(id, place);
  }
  // The place of the id, or -1.
  int Find(int id) const {
    if (dense_)
      return id >= 0 && static_cast<size_t>(id) < table_.size() ? table_[static_cast<size_t>(id)] : -1;
    const auto found = sparse_.find(id);
    return found == sparse_.end() ? -1 : found->second;
  }

private:
  bool dense_ = true;
  std::vector<int> table_;
  std::unordered_map<int, int> sparse_;
};

// What the division into tube runs reads of a point, side by side for all points: the
// records themselves are large and lie apart, so walking a long route through them waits on
// memory at every step.
struct RunPoint {
  int id;
  DWORD flags;
  int segmentCount; // SegmentCount: both lists as they are
  int firstSegment; // its segments that exist, outgoing first, each once: places in the
  int endSegment;   // segment copy, in RunCopy::adjacent[firstSegment, endSegment)
  // A tube runs on through the point: two segments and no fitting that ends a run (a point in
  // line, the ends of a bend, a corner left without a fitting). A run begins and ends only at
  // the other points, so that no bend is cut off at a run's end it need not lie at.
  bool PassedThrough() const { return segmentCount == 2 && !(flags & KYRROUTE_RUN_END_MASK); }
};

struct RunSegment {
  int id;
  int start;
  int end;
  bool line;
};

// How many records ahead of its use a record's fields are asked from memory.
constexpr size_t kFieldsAhead = 8;

struct RunCopy {
  std::vector<RunPoint> points;     // in the map's iteration order
  std::vector<RunSegment> segments; // likewise
  std::vector<int> adjacent;
  IdPlaces pointPlaces;
  IdPlaces segmentPlaces;
};

// The segments' fields side by side: the records' addresses first (a walk over the chains),
// then their fields, each record's lines asked from memory some records ahead of their use.
void CopySegments(const RouteObjectStore<KyRouteSegment>& store, RunCopy& copy) {
  std::vector<int> ids;
  std::vector<const KyRouteSegment*> records;
  ids.reserve(static_cast<size_t>(store.GetCount()));
  records.reserve(static_cast<size_t>(store.GetCount()));
  store.ForEachAhead([&](int id, const KyRouteSegment& segment) {
    ids.push_back(id);
    records.push_back(&segment);
  });
  copy.segments.reserve(records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    if (i + kFieldsAhead < records.size()) {
      const KyRouteSegment* ahead = records[i + kFieldsAhead];
      __builtin_prefetch(&ahead->m_nId);
      __builtin_prefetch(&ahead->m_geometry);
      __builtin_prefetch(&ahead->m_nStart);
    }
    const KyRouteSegment& segment = *records[i];
    copy.segments.push_back({segment.m_nId, segment.m_nStart, segment.m_nEnd, IsLine(segment)});
  }
  const auto [smallest, largest] = std::minmax_element(ids.begin(), ids.end());
  copy.segmentPlaces.Reset(static_cast<int>(ids.size()), ids.empty() ? 0 : *smallest, ids.empty() ? 0 : *largest);
  for (size_t i = 0; i < ids.size(); ++i)
    copy.segmentPlaces.Set(ids[i], static_cast<int>(i));
}

// The points' fields side by side, with their segments as places in the segment copy (made
// first), each once.
void CopyPoints(const RouteObjectStore<KyRoutePoint>& store, RunCopy& copy) {
  std::vector<int> ids;
  std::vector<const KyRoutePoint*> records;
  ids.reserve(static_cast<size_t>(store.GetCount()));
  records.reserve(static_cast<size_t>(store.GetCount()));
  store.ForEachAhead([&](int id, const KyRoutePoint& point) {
    ids.push_back(id);
    records.push_back(&point);
  });
  copy.points.reserve(records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    if (i + 2 * kFieldsAhead < records.size()) {
      const KyRoutePoint* ahead = records[i + 2 * kFieldsAhead];
      __builtin_prefetch(&ahead->m_dwFlags);
      __builtin_prefetch(&ahead->m_outgoing);
      __builtin_prefetch(&ahead->m_incoming);
    }
    if (i + kFieldsAhead < records.size()) {
      const KyRoutePoint* ahead = records[i + kFieldsAhead];
      __builtin_prefetch(ahead->m_outgoing.GetData());
      __builtin_prefetch(ahead->m_incoming.GetData());
    }
    const KyRoutePoint& point = *records[i];
    RunPoint entry{ids[i], point.m_dwFlags, SegmentCount(point), static_cast<int>(copy.adjacent.size()), 0};
    const KyrIntArray* lists[2] = {&point.m_outgoing, &point.m_incoming};
    for (const KyrIntArray* list : lists)
      for (int k = 0; k < list->GetSize(); ++k) {
        // As FindSegment: -1 names no segment.
        const int segment = list->GetData()[k] == -1 ? -1 : copy.segmentPlaces.Find(list->GetData()[k]);
        if (segment < 0)
          continue;
        bool listed = false;
        for (size_t j = static_cast<size_t>(entry.firstSegment); j < copy.adjacent.size(); ++j)
          listed = listed || copy.adjacent[j] == segment;
        if (!listed)
          copy.adjacent.push_back(segment);
      }
    entry.endSegment = static_cast<int>(copy.adjacent.size());
    copy.points.push_back(entry);
  }
  const auto [smallest, largest] = std::minmax_element(ids.begin(), ids.end());
  copy.pointPlaces.Reset(static_cast<int>(ids.size()), ids.empty() ? 0 : *smallest, ids.empty() ? 0 : *largest);
  for (size_t i = 0; i < ids.size(); ++i)
    copy.pointPlaces.Set(ids[i], static_cast<int>(i));
}

// The division of the copied route into runs: what was visited, and the runs still to grow.
class RunWalk {
public:
  RunWalk(const RunCopy& copy, TubeRunArray& runs)
      : copy_(copy), runs_(runs), visitedPoints_(copy.points.size(), 0), visitedSegments_(copy.segments.size(), 0) {}

  bool AllSegmentsVisited() const { return visitedSegmentCount_ >= static_cast<int>(copy_.segments.size()); }
  // A run is open that has not been grown yet.
  bool Growing() const { return growing_ != runs_.GetSize(); }

  // A run of one segment from the point to the segment's other end.
  void Open(int from, int segmentPlace) {
    const RunSegment& segment = copy_.segments[static_cast<size_t>(segmentPlace)];
    const int index = runs_.Add(TubeRun());
    TubeRun& run = runs_.GetData()[index];
    // Room for a run of some length at once, not one slot and then ten.
    run.m_points.SetSize(0, 16);
    run.m_segments.SetSize(0, 16);
    run.m_points.Add(from);
    run.m_points.Add(segment.start == from ? segment.end : segment.start);
    run.m_segments.Add(segment.id);
    VisitPoint(run.m_points.GetData()[0]);
    VisitPoint(run.m_points.GetData()[1]);
    VisitSegment(segmentPlace);
  }

  // The first run, on the segment the route's end search found: opened from its route end (or
  // from an end no tube passes through), so that it grows along the route and not off its
  // end. A segment both of whose ends a tube passes through opens nothing here: the search
  // for the next run finds where its run begins.
  void OpenFirst(int segmentPlace) {
    if (segmentPlace < 0)
      return;
    const RunSegment& segment = copy_.segments[static_cast<size_t>(segmentPlace)];
    const auto point = [this](int id) -> const RunPoint* {
      const int place = id == -1 ? -1 : copy_.pointPlaces.Find(id);
      return place < 0 ? nullptr : &copy_.points[static_cast<size_t>(place)];
    };
    const RunPoint* start = point(segment.start);
    const RunPoint* end = point(segment.end);
    const auto routeEnd = [](const RunPoint* p) { return p && p->segmentCount == 1; };
    const auto runEnd = [](const RunPoint* p) { return !p || !p->PassedThrough(); };
    if (routeEnd(end) && !routeEnd(start))
      Open(segment.end, segmentPlace);
    else if (routeEnd(start) || runEnd(start))
      Open(segment.start, segmentPlace);
    else if (runEnd(end))
      Open(segment.end, segmentPlace);
  }

  // With no run left to grow, opens the next one where a run may start; false when there is
  // none (the division is over).
  bool FindRunToGrow() {
    // A route end whose segment is still to be run.
    for (size_t i = 0; growing_ == runs_.GetSize() && i < copy_.points.size(); ++i) {
      const RunPoint& point = copy_.points[i];
      if (PointVisited(static_cast<int>(i)) || point.segmentCount != 1)
        continue;
      Unvisited(point, next_);
      if (next_.size() == 1)
        Open(point.id, next_[0]);
    }
    // A point that no tube passes through: a fitting, a fork.
    for (size_t i = 0; growing_ == runs_.GetSize() && i < copy_.points.size(); ++i) {
      const RunPoint& point = copy_.points[i];
      if (point.PassedThrough())
        continue;
      Unvisited(point, next_);
      if (!next_.empty())
        Open(point.id, next_[0]);
    }
    // Segments no start point reaches (a ring that no fitting breaks): a run of its own,
    // begun on a line where the ring has one, so that it begins and ends in a straight.
    for (int pass = 0; pass < 2; ++pass)
      for (size_t i = 0; growing_ == runs_.GetSize() && i < copy_.segments.size(); ++i)
        if (!visitedSegments_[i] && (pass == 1 || copy_.segments[i].line))
          Open(copy_.segments[i].start, static_cast<int>(i));
    return growing_ != runs_.GetSize();
  }

  // Grows the runs one by one in the order they were opened, which is also the order in
  // which they complete; the runs beyond a fitting or a fork open as they are met.
  void GrowRuns() {
    for (; growing_ < runs_.GetSize(); ++growing_) {
      for (;;) {
        // Fetched anew each step: opening runs may move the array.
        TubeRun& run = runs_.GetData()[growing_];
        const int last = run.m_points.GetData()[run.m_points.GetSize() - 1];
        const int place = last == -1 ? -1 : copy_.pointPlaces.Find(last);
        const RunPoint* point = place < 0 ? nullptr : &copy_.points[static_cast<size_t>(place)];
        if (point)
          Unvisited(*point, next_);
        else
          next_.clear();
        const bool fitting = point && (point->flags & KYRROUTE_RUN_END_MASK);
        if (fitting || next_.size() > 1) {
          if (!fitting)
            KyrTraceW(u"Alert! No RPFitting at this point!", KYR_TRACE_WARNING_FLAGS, KYR_TRACE_WARNING_COLOR,
                      "Src/Ductora/RouteMgr", __LINE__);
          // The runs beyond start here, whichever way their segments point.
          for (const int segment : next_)
            Open(last, segment);
          break;
        }
        if (next_.empty())
          break;
        const RunSegment& segment = copy_.segments[static_cast<size_t>(next_[0])];
        const int far = segment.start == last ? segment.end : segment.start;
        run.m_points.Add(far);
        run.m_segments.Add(segment.id);
        VisitSegment(next_[0]);
        // Back at a point some run holds already (a ring): the run ends there.
        if (!VisitPoint(far))
          break;
      }
    }
  }

private:
  // Marks the point visited; false when it was already.
  bool VisitPoint(int id) {
    const int place = copy_.pointPlaces.Find(id);
    if (place < 0)
      return visitedAbsentPoints_.insert(id).second;
    if (visitedPoints_[static_cast<size_t>(place)])
      return false;
    visitedPoints_[static_cast<size_t>(place)] = 1;
    return true;
  }
  bool PointVisited(int place) const { return visitedPoints_[static_cast<size_t>(place)] != 0; }
  void VisitSegment(int place) {
    if (!visitedSegments_[static_cast<size_t>(place)]) {
      visitedSegments_[static_cast<size_t>(place)] = 1;
      ++visitedSegmentCount_;
    }
  }
  // The point's unvisited segments that exist, outgoing first.
  void Unvisited(const RunPoint& point, std::vector<int>& out) const {
    out.clear();
    for (int k = point.firstSegment; k < point.endSegment; ++k) {
      const int segment = copy_.adjacent[static_cast<size_t>(k)];
      if (!visitedSegments_[static_cast<size_t>(segment)])
        out.push_back(segment);
    }
  }

  const RunCopy& copy_;
  TubeRunArray& runs_;
  // Visited points by place; ids a segment names without a point behind them are kept aside.
  std::vector<char> visitedPoints_;
  std::unordered_set<int> visitedAbsentPoints_;
  std::vector<char> visitedSegments_;
  int visitedSegmentCount_ = 0;
  // The runs being grown are the output's runs from this index on.
  int growing_ = 0;
  std::vector<int> next_;
};

} // namespace

bool KyRouteManager::CollectTubeRuns(TubeRunArray& runs) const {
  runs.RemoveAll();
  if (IsEmpty())
    return false;
  // The copy of the route the walk reads.
  RunCopy copy;
  CopySegments(m_segments, copy);
  CopyPoints(m_points, copy);

  // Every segment lands in one run, a bend at a run's end too: a tube may begin or end with
  // its bend, and a route of bends alone still has its runs.
  RunWalk walk(copy, runs);
  int segment, start, end;
  if (FindEndSegment(segment, start, end))
    walk.OpenFirst(copy.segmentPlaces.Find(segment));
  while (!walk.AllSegmentsVisited() || walk.Growing()) {
    if (!walk.Growing() && !walk.FindRunToGrow())
      break;
    walk.GrowRuns();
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
      NoteShownPoint(id);
    }
  });
  return true;
}
