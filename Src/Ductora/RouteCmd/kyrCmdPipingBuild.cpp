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
#include <limits>
#include <string>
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

// The most tube runs the length check cuts a route into. Every run becomes a tube, with a
// joint and its connection parts, so a thousand runs are already thousands of parts in one
// route. And the check cuts one piece per pass, each pass over the whole route, so its time
// grows faster than the square of the runs: about a second for 1000 runs, 20 seconds for 3000
// and 4 minutes for 10000. A route longer than this many maximal tube lengths is refused
// before the first cut.
constexpr double kMaxTubeRuns = 1000.0;

// The length of the whole route in world units; a segment of no finite length counts as one
// without end.
double RouteLength(const KyRouteManager& manager) {
  double total = 0.0;
  KyRouteSegmentArray segments;
  manager.GetAllSegments(segments);
  for (int i = 0; i < segments.GetSize(); ++i) {
    KyrEntityGeometry geometry = segments[i].m_geometry;
    geometry.transformBy(manager.GetRouteToWorld());
    const double length = SegmentLength(geometry);
    if (!std::isfinite(length))
      return std::numeric_limits<double>::infinity();
    if (length > 0.0)
      total += length;
  }
  return total;
}

// Whether the route is longer than the runs it may be cut into can hold.
bool NeedsTooManyRuns(const KyRouteManager& manager, double limit) {
  return limit > 0.0 && std::isfinite(limit) && !(RouteLength(manager) / limit <= kMaxTubeRuns);
}

// How many passes the length check may take before it counts as one that never stops. Every
// pass that splits cuts a piece of the limit's length off a run, or makes a segment's start a
// joint, so a route needs no more passes than its length over the limit plus its segments.
int MaxCheckPasses(const KyRouteManager& manager, double limit) {
  const double total = RouteLength(manager);
  const double cuts = limit > 0.0 && std::isfinite(limit) ? std::min(total / limit, kMaxTubeRuns) : 0.0;
  return 64 + 4 * (manager.GetPointCount() + manager.GetSegmentCount()) + 2 * static_cast<int>(std::ceil(cuts));
}

std::string RunKey(const TubeRun& run) {
  if (run.m_points.GetSize() == 0 || run.m_segments.GetSize() == 0)
    return std::string();
  return std::to_string(run.m_points[0]) + " " + std::to_string(run.m_points[run.m_points.GetSize() - 1]) + " " +
         std::to_string(run.m_segments[0]) + " " + std::to_string(run.m_segments[run.m_segments.GetSize() - 1]);
}

KyrStringW Wide(const std::string& text) {
  KyrStringW out;
  for (char c : text)
    out += static_cast<WCHAR>(c);
  return out;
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
  if (inserted > 0) {
    m_state = kept;
    if (m_pPreview)
      RebuildCompass(true);
  }
  if (splitCount)
    *splitCount = inserted;
  return answer;
}

bool kyrCmdPiping::BuildAll() {
  ClearUndoStack();
  m_buildFailedPoints.RemoveAll();
  m_buildFailedRuns.RemoveAll();
  RouteHeader& header = m_routeManager.GetHeader();
  if (header.m_dwFlags & kCheckBeforeBuild) {
    int inserted = 0;
    int total = 0;
    bool passed = false;
    // A pass that splits answers false; the check is repeated until a pass splits nothing. A
    // pass that neither splits nor passes refused the route. A check still splitting past the
    // passes any route can need would never stop: the route is refused.
    // A route that would need more runs than any route may have is refused as such a check is,
    // before the first cut.
    const double limit = m_routeManager.GetPipelineSettings().m_dMaxPipeLength;
    const bool tooManyRuns = NeedsTooManyRuns(m_routeManager, limit);
    const int maxPasses = MaxCheckPasses(m_routeManager, limit);
    int passes = 0;
    if (!tooManyRuns) {
      do {
        passed = CheckRouteBeforeBuild(&inserted);
        total += inserted;
      } while (inserted > 0 && ++passes < maxPasses);
    }
    const bool broken = tooManyRuns || inserted > 0;
    if (broken)
      Trace(u"ERRBREAK : ", __LINE__);
    passed = passed && !broken;
    if (!passed) {
      ReportWarnings();
      return false;
    }
    if (total != 0 && FAILED(SyncWithHost()))
      return false;
    header.m_dwFlags &= ~(kModified | kTooLongRuns);
  }
  m_routeManager.UpdatePointFittingKinds();
  ConnectRouteEnds();
  PlaceTubeJoints();
  PlacePointFittings();
  // A point that still needs a fitting got not even a virtual one.
  m_routeManager.CollectPointsWithoutFitting(m_buildFailedPoints);
  PlaceJointPartsBeforeTubes();
  BuildTubes();
  PlaceJointPartsAfterTubes();
  if (gpKyObjManager)
    gpKyObjManager->regenerateAll();
  FindTubes();

  // The runs a tube can follow (straight at both ends) that have none.
  TubeRunArray runs;
  m_routeManager.CollectTubeRuns(runs);
  for (int r = 0; r < runs.GetSize(); ++r) {
    const TubeRun& run = runs[r];
    KyRouteSegment first, last;
    if (run.m_segments.GetSize() == 0 || !m_routeManager.GetSegment(run.m_segments[0], first) ||
        !m_routeManager.GetSegment(run.m_segments[run.m_segments.GetSize() - 1], last) || !IsLine(first.m_geometry) ||
        !IsLine(last.m_geometry))
      continue;
    PartLinkKeyArray keys;
    if (m_routeManager.CollectPartLinksOf(run.m_segments, keys) && keys.GetSize() > 0)
      continue;
    m_buildFailedRuns.Add(Wide(RunKey(run)));
  }
  if (m_buildFailedPoints.GetSize() == 0 && m_buildFailedRuns.GetSize() == 0)
    return true;

  // One message for the build, one line under it for each item, in the user's language. The
  // build still answers true: what could be built is built, and the wizard and the import go on.
  std::sort(m_buildFailedPoints.GetData(), m_buildFailedPoints.GetData() + m_buildFailedPoints.GetSize());
  if (gpKyNotificator) {
    KyrStringW title, pointFormat, runFormat;
    LoadResString(title, IDS_BUILD_ITEMS_FAILED);
    LoadResString(pointFormat, IDS_BUILD_FAILED_POINT);
    LoadResString(runFormat, IDS_BUILD_FAILED_RUN);
    const LONGLONG parent = gpKyNotificator->addMessage(title, 1, 0, nullptr, 0);
    for (int i = 0; i < m_buildFailedPoints.GetSize(); ++i) {
      KyrStringW line;
      line.Format(pointFormat, m_buildFailedPoints[i]);
      gpKyNotificator->addMessage(line, 1, parent, nullptr, 0);
    }
    for (int i = 0; i < m_buildFailedRuns.GetSize(); ++i) {
      KyrStringW line;
      line.Format(runFormat, static_cast<const WCHAR*>(m_buildFailedRuns[i]));
      gpKyNotificator->addMessage(line, 1, parent, nullptr, 0);
    }
  }
  return true;
}

bool kyrCmdPiping::BuildPointFittings() {
  ClearUndoStack();
  m_routeManager.UpdatePointFittingKinds();
  PlacePointFittings();
  if (gpKyObjManager)
    gpKyObjManager->regenerateAll();
  return true;
}
