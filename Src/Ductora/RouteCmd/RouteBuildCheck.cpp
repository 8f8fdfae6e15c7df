// The check of a route's build as a whole: each recorded tube read back from its stored path
// and laid against its run, and every segment of the route counted once.
#include "RouteCmd/RouteBuildCheck.h"

#include "PipeTools/PipeTools.h"

#include <KyGeCircArc3d.h>
#include <KyManagers.h>
#include <KyrTolerance.h>

#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

namespace {

// The fittings whose ports a tube ends at (element, assembled bend, joint of tubes, flange).
constexpr DWORD kPortEndFlags = 0x3F00;

// One piece of a path or of a run, in world coordinates: a straight from a to b, or a bend
// from a to b about the centre.
struct Piece {
  bool bend = false;
  KyGePoint3d a;
  KyGePoint3d b;
  KyGePoint3d centre;
  double radius = 0.0;
};

bool Near(const KyGePoint3d& p, const KyGePoint3d& q) { return p.distanceTo(q) <= kTubeFollowTol; }

// The distance of the point from the infinite line through a and b (from a when they meet).
double FromLine(const KyGePoint3d& p, const KyGePoint3d& a, const KyGePoint3d& b) {
  const KyGeVector3d d = b - a;
  const double length = d.length();
  if (!(length > 0.0))
    return p.distanceTo(a);
  return (p - a).crossProduct(d).length() / length;
}

bool Codirectional(const Piece& first, const Piece& second) {
  const KyGeVector3d u = first.b - first.a;
  const KyGeVector3d v = second.b - second.a;
  return u.dotProduct(v) > 0.0 && u.isParallelTo(v, KyGeTol(1e-4, 1e-4));
}

// Straights that run on in one direction make one.
void AppendPiece(std::vector<Piece>& pieces, const Piece& piece) {
  if (!piece.bend && !pieces.empty() && !pieces.back().bend && Near(pieces.back().b, piece.a) &&
      Codirectional(pieces.back(), piece)) {
    pieces.back().b = piece.b;
    return;
  }
  pieces.push_back(piece);
}

KyrStringW Text(const char* format, double a = 0, double b = 0, double c = 0) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, format, a, b, c);
  KyrStringW out;
  for (const char* p = buffer; *p; ++p)
    out += static_cast<WCHAR>(*p);
  return out;
}

bool Fail(KyrStringW* why, const KyrStringW& text) {
  if (why)
    *why = text;
  return false;
}

// The run as pieces, with whether each of its ends is the run's own point (no fitting or link
// there, so the tube must end on it). False when a point or segment is missing.
bool RunPieces(const KyRouteManager& route, const TubeRun& run, std::vector<Piece>& pieces, bool plain[2]) {
  pieces.clear();
  if (run.m_segments.GetSize() == 0 || run.m_points.GetSize() < run.m_segments.GetSize() + 1)
    return false;
  for (int i = 0; i < run.m_segments.GetSize(); ++i) {
    KyRoutePoint point;
    KyRouteSegment segment;
    KyGePoint3d entry;
    if (!route.GetPoint(run.m_points[i], point) || !point.m_geometry.getPoint(entry) ||
        !route.GetSegment(run.m_segments[i], segment))
      return false;
    Piece piece;
    KyGePoint3d a, b;
    KyGeCircArc3d arc;
    if (segment.m_geometry.getLine(a, b)) {
      // A line no longer than the tolerance beside other pieces is no straight of the tube
      // (TubePieces passes over such a straight): judged alike on both sides.
      if (run.m_segments.GetSize() > 1 && !(a.distanceTo(b) > kTubeFollowTol))
        continue;
      const bool forward = entry.distanceTo(a) <= entry.distanceTo(b);
      piece.a = forward ? a : b;
      piece.b = forward ? b : a;
    } else if (segment.m_geometry.getArc(arc)) {
      const bool forward = entry.distanceTo(arc.startPoint()) <= entry.distanceTo(arc.endPoint());
      piece.bend = true;
      piece.a = forward ? arc.startPoint() : arc.endPoint();
      piece.b = forward ? arc.endPoint() : arc.startPoint();
      piece.centre = arc.center();
      piece.radius = arc.radius();
    } else {
      return false;
    }
    AppendPiece(pieces, piece);
  }
  const auto& links = route.GetFittingData().m_ports;
  const int ends[2] = {run.m_points[0], run.m_points[run.m_points.GetSize() - 1]};
  for (int e = 0; e < 2; ++e) {
    const KyRoutePoint* point = route.FindPoint(ends[e]);
    plain[e] = point && !(point->m_dwFlags & kPortEndFlags);
    for (int i = 0; i < links.GetSize() && plain[e]; ++i)
      plain[e] = links[i].m_nPoint != ends[e];
  }
  return true;
}

// The tube's stored path as pieces in world coordinates; false when it cannot be read, with the
// rule of the store it breaks in rule when its reader refused it.
bool TubePieces(IKyPartObject* tube, std::vector<Piece>& pieces, KyrStringW& rule) {
  pieces.clear();
  MObjPtr<CManipulationTools> engine;
  engine.Attach(new CManipulationTools(tube));
  if (!engine || !engine->m_pPipe || !engine->m_pExDataMgr || FAILED(engine->SetupCoordinateSystem()))
    return false;
  if (FAILED(engine->LoadPath())) {
    if (FAILED(engine->m_loadFault.fault.code))
      rule = engine->StoredPathRefusalText();
    return false;
  }
  KyrArray<PathArcVertex> records;
  if (engine->m_arcVertices.GetSize() > 0)
    records = engine->m_arcVertices;
  else if (FAILED(engine->m_pExDataMgr->ConvertToArcs(&engine->m_vertices, &records)))
    return false;
  for (int i = 0; i + 1 < records.GetSize(); ++i) {
    const PathArcVertex& r = records[i];
    Piece piece;
    piece.a = KyGePoint3d(r.x, r.y, r.z);
    piece.b = KyGePoint3d(records[i + 1].x, records[i + 1].y, records[i + 1].z);
    if (r.bulge != 0.0) {
      piece.bend = true;
      piece.centre = KyGePoint3d(r.cx, r.cy, r.cz);
      piece.radius = r.radius;
    } else if (!(piece.a.distanceTo(piece.b) > kTubeFollowTol)) {
      continue; // no straight between two bends that touch, or before a bend that begins the path
    }
    AppendPiece(pieces, piece);
  }
  return !pieces.empty();
}

bool SameCircle(const Piece& a, const Piece& b) {
  return a.bend && Near(a.centre, b.centre) && std::fabs(a.radius - b.radius) <= kTubeFollowTol;
}

} // namespace

bool TubeFollowsRun(const KyRouteManager& route, IKyPartObject* tube, const TubeRun& run, KyrStringW* why,
                    bool* unread) {
  if (unread)
    *unread = false;
  std::vector<Piece> expected;
  bool plain[2] = {true, true};
  if (!RunPieces(route, run, expected, plain))
    return Fail(why, KyrStringW(u"a point or segment of its run is missing from the route"));
  std::vector<Piece> pieces;
  KyrStringW rule;
  if (!tube || !TubePieces(tube, pieces, rule)) {
    if (rule.IsEmpty())
      return Fail(why, KyrStringW(u"its path cannot be read"));
    // The reader's own words, which say the path is not used and by what rule.
    if (unread)
      *unread = true;
    return Fail(why, KyrStringW(u"its path cannot be read (") + rule + u")");
  }
  size_t k = 0;
  for (size_t j = 0; j < expected.size(); ++j) {
    const Piece& want = expected[j];
    const bool first = j == 0;
    const bool last = j + 1 == expected.size();
    if (k >= pieces.size())
      return Fail(why, Text("it ends before the run's piece %g", static_cast<double>(j + 1)));
    if (!want.bend) {
      const Piece& got = pieces[k++];
      if (got.bend)
        return Fail(why, Text("it bends where the run's piece %g is straight", static_cast<double>(j + 1)));
      if (FromLine(want.a, got.a, got.b) > kTubeFollowTol || FromLine(want.b, got.a, got.b) > kTubeFollowTol ||
          (want.b - want.a).dotProduct(got.b - got.a) <= 0.0)
        return Fail(why, Text("its straight %g is off the run's line", static_cast<double>(k)));
      if ((!first || plain[0]) && !Near(got.a, want.a))
        return Fail(why, Text("its straight %g begins off the run's point (%g from it)", static_cast<double>(k),
                              got.a.distanceTo(want.a)));
      if ((!last || plain[1]) && !Near(got.b, want.b))
        return Fail(why, Text("its straight %g ends off the run's point (%g from it)", static_cast<double>(k),
                              got.b.distanceTo(want.b)));
      continue;
    }
    // A bend: one bend of the tube, or bends of its circle one after the other (a half circle).
    const Piece& start = pieces[k];
    if (!SameCircle(start, want) || !Near(start.a, want.a))
      return Fail(why, Text("the run's bend %g (radius %g) is not a bend of the tube about its centre",
                            static_cast<double>(j + 1), want.radius));
    KyGePoint3d reached = start.b;
    ++k;
    while (!Near(reached, want.b) && k < pieces.size() && SameCircle(pieces[k], want) && Near(pieces[k].a, reached)) {
      reached = pieces[k].b;
      ++k;
    }
    if (!Near(reached, want.b))
      return Fail(why, Text("the tube's bend for the run's bend %g ends %g from its end", static_cast<double>(j + 1),
                            reached.distanceTo(want.b)));
  }
  if (k != pieces.size())
    return Fail(why, Text("it runs on beyond its run (%g pieces more)", static_cast<double>(pieces.size() - k)));
  return true;
}

std::vector<BuildFault> CheckRouteBuild(const KyRouteManager& route, const std::vector<BuildGap>& gaps) {
  std::vector<BuildFault> faults;
  std::unordered_map<int, int> followed;
  // The segments of a run whose tube's stored path is not read, with why: no tube follows them,
  // and that is their reason.
  std::unordered_map<int, KyrStringW> unreadRun;
  route.GetFittingData().m_partLinks.ForEachAhead([&](const KyrStringW& key, const PartLinkRecord& stored) {
    PartLinkRecord link = stored;
    if (link.m_run.m_segments.GetSize() == 0)
      route.ResolvePartLinkRun(link);
    BuildFault fault;
    fault.tube = link.m_idTube;
    MObjPtr<IKyObject> object;
    if (link.m_run.m_segments.GetSize() == 0) {
      fault.kind = BuildFaultKind::TubeMissing;
      fault.what = KyrStringW(u"the run of the tube recorded as ") + key + u" is not in the route";
      faults.push_back(fault);
      return;
    }
    if (!gpKyObjManager || FAILED(gpKyObjManager->getObject(object, link.m_idTube)) || !object) {
      fault.kind = BuildFaultKind::TubeMissing;
      fault.what = KyrStringW(u"the tube recorded as ") + key + u" is not in the document";
      faults.push_back(fault);
      return;
    }
    PipePartPtr tube(static_cast<IKyObject*>(object));
    KyrStringW why;
    bool unread = false;
    if (!TubeFollowsRun(route, tube, link.m_run, &why, &unread)) {
      fault.kind = BuildFaultKind::OffRoute;
      fault.what = KyrStringW(u"the tube recorded as ") + key + u" does not follow its run: " + why;
      faults.push_back(fault);
      if (unread)
        for (int i = 0; i < link.m_run.m_segments.GetSize(); ++i)
          unreadRun[link.m_run.m_segments[i]] =
              KyrStringW(u"its tube, recorded as ") + key + u", does not follow it: " + why;
      return;
    }
    for (int i = 0; i < link.m_run.m_segments.GetSize(); ++i)
      ++followed[link.m_run.m_segments[i]];
  });
  std::unordered_set<int> named;
  for (const BuildGap& gap : gaps)
    named.insert(gap.segments.begin(), gap.segments.end());
  route.ForEachStoredSegmentById([&](int id, const KyRouteSegment&) {
    const auto found = followed.find(id);
    const int count = found == followed.end() ? 0 : found->second;
    const bool gapped = named.count(id) != 0;
    BuildFault fault;
    fault.segment = id;
    if (count > 1 || (count == 1 && gapped)) {
      fault.kind = BuildFaultKind::CoveredTwice;
      fault.what = count > 1 ? Text("segment %g is followed by %g tubes", id, count)
                             : Text("segment %g is named as not built, but a tube follows it", id);
      faults.push_back(fault);
    } else if (count == 0 && !gapped) {
      fault.kind = BuildFaultKind::Uncovered;
      const auto unread = unreadRun.find(id);
      fault.what = unread == unreadRun.end() ? Text("no tube follows segment %g and no reason is given", id)
                                             : Text("no tube follows segment %g: ", id) + unread->second;
      faults.push_back(fault);
    }
  });
  return faults;
}
