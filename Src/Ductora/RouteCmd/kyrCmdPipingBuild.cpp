// The routing command's whole build: the length check that splits long runs, then the build
// steps in their fixed order (the parts before the tubes must exist when the tubes look for the
// last part of each chain, and the parts after the tubes need the tube ids the tubes wrote), and
// an account of what could not be built.
#include "PipeVocabulary.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "resource.h"

#include <KyrDebug.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

constexpr DWORD kCheckBeforeBuild = 0x1000;
constexpr DWORD kModified = 0x100;
constexpr DWORD kTooLongRuns = 0x4000000;
constexpr DWORD kRunEndBits = 0x23F40;
constexpr DWORD kVirtualFitting = 0x40;
constexpr DWORD kSplitPoint = 0x20000;
constexpr double kTol = 1e-4;

void Trace(const WCHAR* text, int line) {
  KyrTraceW(text, KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, "kyrCmdPipingBuild", line);
}

// A segment's length: a line's, an arc's radius times its swept angle; -1 for anything else.
double SegmentLength(const KyrEntityGeometry& geometry) {
  KyGePoint3d s, e;
  if (geometry.getLine(s, e))
    return s.distanceTo(e);
  KyGeCircArc3d arc;
  if (geometry.getArc(arc))
    return std::fabs(arc.radius() * (arc.endAng() - arc.startAng()));
  return -1.0;
}

bool IsLine(const KyrEntityGeometry& geometry) { return geometry.getType() == KYRGEOM_LINE; }

// What the length check reads of a stored segment and of the point it starts from, in world
// coordinates as GetSegment and GetPoint give them. Read in place: copying whole records (a
// point with its lists) asked the heap for blocks at every segment, which on a long route
// cost more than the check itself.
struct SegmentRead {
  int id = -1;
  KyrEntityGeometry geometry;
  double length = -1.0;
};

bool ReadSegment(const KyRouteManager& manager, int id, SegmentRead& read) {
  const KyRouteSegment* stored = manager.FindSegment(id);
  if (!stored)
    return false;
  read.id = stored->m_nId;
  read.geometry = stored->m_geometry;
  read.geometry.transformBy(manager.GetRouteToWorld());
  read.length = SegmentLength(read.geometry);
  return true;
}

// A record without a point's geometry reads as the default position, as before.
bool ReadPoint(const KyRouteManager& manager, int id, int& pointId, KyGePoint3d& at) {
  const KyRoutePoint* stored = manager.FindPoint(id);
  if (!stored)
    return false;
  pointId = stored->m_nId;
  at = KyGePoint3d();
  if (stored->m_geometry.getPoint(at))
    at.transformBy(manager.GetRouteToWorld());
  return true;
}

// Marks the point as a joint point: its run-end bits cleared, 0x20000 set.
bool MarkJointPoint(KyRouteManager& manager, int pointId) {
  KyRoutePoint point;
  if (!manager.GetPoint(pointId, point))
    return false;
  point.m_dwFlags = (point.m_dwFlags & ~kRunEndBits) | kSplitPoint;
  return manager.SetPoint(pointId, point);
}

// Splits the line segment at the point (which lies inside it): the segment keeps its start and
// ends at a new point there; a new segment runs on from it to the old end. The new point's id,
// or -1.
int SplitLine(KyRouteManager& manager, int segmentId, const KyGePoint3d& at) {
  KyRouteSegment segment;
  KyGePoint3d s, e;
  if (!manager.GetSegment(segmentId, segment) || !segment.m_geometry.getLine(s, e) || at.distanceTo(s) <= kTol ||
      at.distanceTo(e) <= kTol)
    return -1;
  const int endId = segment.m_nEnd;
  KyrIntArray taken;
  taken.Add(segmentId);
  int newId = -1;
  if (!manager.SplitPoint(endId, newId, taken))
    return -1;
  KyRoutePoint created;
  if (!manager.GetPoint(newId, created))
    return -1;
  created.m_geometry.setPoint(at);
  if (!manager.SetPoint(newId, created) || !manager.GetSegment(segmentId, segment))
    return -1;
  segment.m_geometry.setLine(s, at);
  KyRouteSegment second;
  second.m_nStart = newId;
  second.m_nEnd = endId;
  second.m_geometry.setLine(at, e);
  if (!manager.SetSegment(segmentId, segment) || !manager.AddSegment(second))
    return -1;
  return newId;
}

// What the length check will do to a route, counted before it cuts: every pass cuts each run
// that is still too long once and walks the whole route, which grows by every cut. So the
// passes are the most cuts one run needs, and the growth is the cuts of all runs.
struct CheckCost {
  long long passes = 0;
  long long growth = 0;
  KyrIntArray worst; // the segments of the run that needs the most cuts
};

// The most segment visits the cuts may cost: the check's passes times the route as it grows,
// and the build of every piece the cuts add (a tube, a joint of tubes, their records and
// synchronisation), which costs about as much as kBuildVisitsPerPiece visits of the check. One
// run cut into a thousand tubes (about a second) is within it; a run needing a cut per pass for
// minutes, or a thousand runs of 44 cuts each (the check's passes within the visits, but 43 000
// pieces to build), is not. A route whose runs need one cut each costs two passes whatever its
// size: its pieces cost what the same route drawn in pieces does.
constexpr long long kMaxCheckVisits = 2000000;
constexpr long long kBuildVisitsPerPiece = 32;

bool TooCostly(const CheckCost& cost, long long segments) {
  return cost.passes > 1 &&
         cost.passes * (segments + cost.growth) + kBuildVisitsPerPiece * cost.growth > kMaxCheckVisits;
}

struct RunPiece {
  bool line = false;
  double length = -1.0;
};

// The cuts the check's passes make in one run, walked as they walk it: a cut ends a pass's walk
// of the run, and the next pass walks on from the cut. Stops counting once the route is too
// costly. False when the run cannot be cut (the check refuses it on its first pass).
bool CountRunCuts(const std::vector<RunPiece>& run, double limit, long long segments, CheckCost& cost,
                  long long& cuts) {
  cuts = 0;
  size_t from = 0;
  double fromLength = run.empty() ? 0.0 : run[0].length;
  for (;;) {
    double sum = 0.0;
    bool cut = false;
    for (size_t i = from; i < run.size() && !cut; ++i) {
      const double length = i == from ? fromLength : run[i].length;
      if (!(length >= 0.0))
        return true;
      while (sum + length > limit + kTol) {
        const double along = limit - sum;
        size_t cutAt = i;
        double rest = length - along;
        if (!run[i].line) {
          // As the check: an arc right after a line of the run, itself shorter than the limit, is
          // cut on that line; any other arc cannot be cut.
          if (i == from || length >= limit - kTol || !run[i - 1].line)
            return false;
          const double before = i - 1 == from ? fromLength : run[i - 1].length;
          if (along > before + kTol)
            return false;
          if (!(along > kTol && along < before - kTol)) {
            sum = 0.0; // the arc's start ends the tube
            continue;
          }
          cutAt = i - 1;
          rest = before - along;
        } else if (!(along > kTol)) {
          sum = 0.0; // the limit falls on the segment's start
          continue;
        }
        ++cuts;
        ++cost.growth;
        cost.passes = std::max(cost.passes, cuts);
        if (TooCostly(cost, segments))
          return true;
        from = cutAt;
        fromLength = rest;
        cut = true;
        break;
      }
      if (!cut)
        sum += length;
    }
    if (!cut)
      return true;
  }
}

// The check's cost on the route as it stands, its runs taken as the check takes them (the
// points that will get fittings end runs). A run that cannot be cut adds nothing: the check's
// first pass refuses it.
CheckCost CountCheckCost(KyRouteManager& manager, double limit) {
  CheckCost cost;
  manager.UpdatePointFittingKinds();
  KyrIntArray marked;
  manager.CollectPointsWithoutFitting(marked);
  for (int i = 0; i < marked.GetSize(); ++i)
    if (KyRoutePoint* point = manager.FindPoint(marked[i]))
      point->m_dwFlags |= kVirtualFitting;
  manager.ForgetShownState();
  TubeRunArray runs;
  manager.CollectTubeRuns(runs);
  const long long segments = manager.GetSegmentCount();
  std::vector<RunPiece> pieces;
  for (int r = 0; r < runs.GetSize() && !TooCostly(cost, segments); ++r) {
    pieces.clear();
    for (int i = 0; i < runs[r].m_segments.GetSize(); ++i) {
      SegmentRead read;
      RunPiece piece;
      if (ReadSegment(manager, runs[r].m_segments[i], read)) {
        piece.line = IsLine(read.geometry);
        piece.length = read.length;
      }
      pieces.push_back(piece);
    }
    const long long most = cost.passes;
    long long cuts = 0;
    CountRunCuts(pieces, limit, segments, cost, cuts);
    if (cost.passes > most) {
      cost.worst.RemoveAll();
      cost.worst.Append(runs[r].m_segments);
    }
  }
  for (int i = 0; i < marked.GetSize(); ++i)
    if (KyRoutePoint* point = manager.FindPoint(marked[i]))
      point->m_dwFlags &= ~kVirtualFitting;
  manager.ForgetShownState();
  return cost;
}

} // namespace

bool kyrCmdPiping::CheckRouteBeforeBuild(int* splitCount) {
  int inserted = 0;
  if (splitCount)
    *splitCount = 0;
  RouteHeader& header = m_routeManager.GetHeader();
  if (!(header.m_dwFlags & kCheckBeforeBuild))
    return true;
  const PipelineSettings& settings = m_routeManager.GetPipelineSettings();
  const double limit = settings.m_dMaxPipeLength;
  if (!std::isfinite(limit) || limit <= settings.m_dWall + kTol)
    return false;

  const RoutingState kept = m_state;
  m_routeManager.UpdatePointFittingKinds();
  // The points that will get fittings end runs while the check runs.
  KyrIntArray marked;
  m_routeManager.CollectPointsWithoutFitting(marked);
  for (int i = 0; i < marked.GetSize(); ++i)
    if (KyRoutePoint* point = m_routeManager.FindPoint(marked[i]))
      point->m_dwFlags |= kVirtualFitting;
  m_routeManager.ForgetShownState();

  bool answer = true;
  TubeRunArray runs;
  m_routeManager.CollectTubeRuns(runs);
  for (int r = 0; r < runs.GetSize(); ++r) {
    const TubeRun& run = runs[r];
    double sum = 0.0; // the length of the run's current tube up to the segment's start
    bool done = false;
    for (int i = 0; i < run.m_segments.GetSize() && !done; ++i) {
      SegmentRead segment;
      int fromId = -1;
      KyGePoint3d start;
      if (!ReadSegment(m_routeManager, run.m_segments[i], segment) || i >= run.m_points.GetSize() ||
          !ReadPoint(m_routeManager, run.m_points[i], fromId, start))
        break;
      const double length = segment.length;
      if (length < 0.0)
        break;
      while (!done && sum + length > limit + kTol) {
        const double along = limit - sum; // where the limit lies in this segment
        done = true;
        if (!IsLine(segment.geometry)) {
          // An arc right after a line of the run, itself shorter than the limit: the cut goes
          // on that line; any other arc cannot be cut.
          // A cut that would lie beyond that line's end (a short line before a long arc) would
          // split outside its segment: such a run cannot be cut either.
          SegmentRead before;
          int beforeFromId = -1;
          KyGePoint3d a;
          if (i == 0 || length >= limit - kTol || !ReadSegment(m_routeManager, run.m_segments[i - 1], before) ||
              !IsLine(before.geometry) || !ReadPoint(m_routeManager, run.m_points[i - 1], beforeFromId, a) ||
              along > before.length + kTol) {
            header.m_dwFlags |= kTooLongRuns;
            IdList list;
            list.m_ids.Append(run.m_segments);
            m_routeManager.GetWarningLists().m_runs.Add(list);
            answer = false;
            break;
          }
          const double beforeLength = before.length;
          const KyGePoint3d b = start;
          const int created = along > kTol && along < beforeLength - kTol
                                  ? SplitLine(m_routeManager, before.id, a + (b - a) / beforeLength * along)
                                  : -1;
          if (created >= 0) {
            MarkJointPoint(m_routeManager, created);
            ++inserted;
            answer = false;
          } else {
            // The cut would lie at the line's end: the arc's start ends the tube.
            MarkJointPoint(m_routeManager, fromId);
            sum = 0.0;
            done = false;
          }
          continue;
        }
        KyGePoint3d s, e;
        segment.geometry.getLine(s, e);
        const KyGePoint3d far = s.distanceTo(start) <= kTol ? e : s;
        if (along > kTol) {
          const int created = SplitLine(m_routeManager, segment.id, start + (far - start) / length * along);
          if (created < 0) {
            Trace(u"ERRCONTINUE : ", __LINE__);
            break;
          }
          MarkJointPoint(m_routeManager, created);
          ++inserted;
          answer = false;
          break;
        }
        // The limit falls on the segment's start: that point ends the tube and the next tube is
        // measured from it (counting on from the limit would put a joint at every later point).
        if (!MarkJointPoint(m_routeManager, fromId))
          break;
        sum = 0.0;
        done = false;
      }
      sum += length;
    }
  }

  for (int i = 0; i < marked.GetSize(); ++i)
    if (KyRoutePoint* point = m_routeManager.FindPoint(marked[i]))
      point->m_dwFlags &= ~kVirtualFitting;
  m_routeManager.ForgetShownState();
  if (inserted > 0) {
    m_state = kept;
    if (m_pPreview)
      RebuildCompass(true);
  }
  if (splitCount)
    *splitCount = inserted;
  return answer;
}

bool kyrCmdPiping::RunLengthCheck(int* splitCount) {
  int inserted = 0;
  int total = 0;
  if (splitCount)
    *splitCount = 0;
  RouteHeader& header = m_routeManager.GetHeader();
  if (!(header.m_dwFlags & kCheckBeforeBuild))
    return true;
  // A route whose cuts would cost more than any route may is refused as a run that cannot be
  // cut is, before the first cut: its longest run is listed under the too-long warning. A limit
  // not above the wall is the check's own refusal, left to its first pass.
  const PipelineSettings& settings = m_routeManager.GetPipelineSettings();
  const double limit = settings.m_dMaxPipeLength;
  long long maxPasses = 0;
  if (std::isfinite(limit) && limit > settings.m_dWall + kTol) {
    const CheckCost cost = CountCheckCost(m_routeManager, limit);
    if (TooCostly(cost, m_routeManager.GetSegmentCount())) {
      Trace(u"ERRBREAK : ", __LINE__);
      header.m_dwFlags |= kTooLongRuns;
      IdList list;
      list.m_ids.Append(cost.worst);
      m_routeManager.GetWarningLists().m_runs.Add(list);
      return false;
    }
    maxPasses = cost.passes;
  }
  // A pass that splits answers false; the check is repeated until a pass splits nothing. A pass
  // that neither splits nor passes refused the route. The passes counted above and one that
  // finds nothing left to cut are all a route needs; a check still splitting well past them
  // would never stop, and refuses the route.
  bool passed = false;
  long long passes = 0;
  do {
    passed = CheckRouteBeforeBuild(&inserted);
    total += inserted;
  } while (inserted > 0 && ++passes < maxPasses + 64);
  if (splitCount)
    *splitCount = total;
  if (inserted > 0) {
    Trace(u"ERRBREAK : ", __LINE__);
    header.m_dwFlags |= kTooLongRuns;
    return false;
  }
  return passed;
}

bool kyrCmdPiping::BuildAll() {
  ClearUndoStack();
  m_buildFailedPoints.RemoveAll();
  m_buildGaps.clear();
  m_buildFaults.clear();
  m_bareCorners.clear();
  RouteHeader& header = m_routeManager.GetHeader();
  if (header.m_dwFlags & kCheckBeforeBuild) {
    int total = 0;
    bool refused = !RunLengthCheck(&total);
    if (refused)
      ReportWarnings();
    else if (total != 0 && FAILED(SyncWithHost()))
      refused = true;
    if (refused) {
      // Nothing is built: every segment no tube follows yet lies in one gap with the refusal.
      std::unordered_set<int> linked;
      m_routeManager.CollectLinkedSegments(linked);
      BuildGap gap;
      m_routeManager.ForEachStoredSegmentById([&](int id, const KyRouteSegment&) {
        if (!linked.count(id))
          gap.segments.push_back(id);
      });
      LoadResString(gap.reason, IDS_GAP_REFUSED);
      if (!gap.segments.empty())
        m_buildGaps.push_back(std::move(gap));
      AccountForBuild();
      return false;
    }
    header.m_dwFlags &= ~(kModified | kTooLongRuns);
  }
  m_routeManager.UpdatePointFittingKinds();
  ConnectRouteEnds();
  PlaceTubeJoints();
  PlacePointFittings();
  // A point that still needs a fitting got not even a virtual one.
  m_routeManager.CollectPointsWithoutFitting(m_buildFailedPoints);
  PlaceJointPartsBeforeTubes();
  BuildTubeRuns();
  PlaceJointPartsAfterTubes();
  if (gpKyObjManager)
    gpKyObjManager->regenerateAll();
  FindTubes();
  // The build as a whole, after the tubes' ends were fixed: every segment followed once, or
  // named with why. What could be built is built; the wizard and the import go on.
  std::sort(m_buildFailedPoints.GetData(), m_buildFailedPoints.GetData() + m_buildFailedPoints.GetSize());
  AccountForBuild();
  if (m_bReportBuild)
    ReportBuildGaps();
  return true;
}

void kyrCmdPiping::AccountForBuild() {
  m_buildFaults = CheckRouteBuild(m_routeManager, m_buildGaps);
  for (const BuildFault& fault : m_buildFaults) {
    KyrStringW text(u"ERRCONTINUE : ");
    text += fault.what;
    Trace(text, __LINE__);
  }
}

void kyrCmdPiping::ReportBuildGaps() const {
  if (!BuildLeftParts() || !gpKyNotificator)
    return;
  // One message for the build, one line under it for each item, in the user's language.
  KyrStringW title, pointFormat, gapFormat, faultFormat;
  LoadResString(title, IDS_BUILD_ITEMS_FAILED);
  LoadResString(pointFormat, IDS_BUILD_FAILED_POINT);
  LoadResString(gapFormat, IDS_BUILD_GAP);
  LoadResString(faultFormat, IDS_BUILD_FAULT);
  KyrStringW cornerFormat;
  LoadResString(cornerFormat, IDS_BUILD_BARE_CORNER);
  const LONGLONG parent = gpKyNotificator->addMessage(title, 1, 0, nullptr, 0);
  for (int i = 0; i < m_buildFailedPoints.GetSize(); ++i) {
    KyrStringW line;
    line.Format(pointFormat, m_buildFailedPoints[i]);
    gpKyNotificator->addMessage(line, 1, parent, nullptr, 0);
  }
  for (const auto& [point, why] : m_bareCorners) {
    KyrStringW line;
    line.Format(cornerFormat, point, static_cast<const WCHAR*>(why));
    gpKyNotificator->addMessage(line, 1, parent, nullptr, 0);
  }
  for (const BuildGap& gap : m_buildGaps) {
    KyrStringW line;
    line.Format(gapFormat, gap.firstPoint, gap.lastPoint, static_cast<const WCHAR*>(gap.reason));
    gpKyNotificator->addMessage(line, 1, parent, nullptr, 0);
  }
  for (const BuildFault& fault : m_buildFaults) {
    KyrStringW line;
    line.Format(faultFormat, static_cast<const WCHAR*>(fault.what));
    gpKyNotificator->addMessage(line, 1, parent, nullptr, 0);
  }
}

bool kyrCmdPiping::BuildPointFittings() {
  ClearUndoStack();
  m_routeManager.UpdatePointFittingKinds();
  PlacePointFittings();
  if (gpKyObjManager)
    gpKyObjManager->regenerateAll();
  return true;
}
