// A typed length, radius or angle applied to the route through the selected subroute.
// The edited segment or corner takes the value; the chains of the subroute (snapshots
// taken at selection, in world coordinates) tell what moves with it and how: straight
// segments keep their directions, bends keep their radii and stay tangent, locked
// elements stay. Every change goes through SetPoint and SetSegment, so the open undo
// step records it and a tentative step can take it back.
#include "RouteObj/RouteManager.h"

#include "PipeVocabulary.h"
#include "PipeTools/PipeGeometry.h"
#include "resource.h"

#include <KyrDebug.h>
#include <KyrTolerance.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kValueTol = 1e-4; // values against the pipeline minimums, angles
constexpr double kFarTol = 1e-5;   // which of two candidates is farther

KyGePoint3d At(const KyRoutePoint& point) {
  KyGePoint3d at;
  point.m_geometry.getPoint(at);
  return at;
}

KyGePoint3d StartOf(const KyrEntityGeometry& geometry) {
  KyGePoint3d a, b;
  KyGeCircArc3d arc;
  if (geometry.getLine(a, b))
    return a;
  if (geometry.getArc(arc))
    return arc.startPoint();
  return a;
}

KyGePoint3d EndOf(const KyrEntityGeometry& geometry) {
  KyGePoint3d a, b;
  KyGeCircArc3d arc;
  if (geometry.getLine(a, b))
    return b;
  if (geometry.getArc(arc))
    return arc.endPoint();
  return b;
}

bool IsLine(const KyrEntityGeometry& geometry) { return geometry.getType() == KYRGEOM_LINE; }
bool IsArc(const KyrEntityGeometry& geometry) { return geometry.getType() == KYRGEOM_ARC; }

KyGeVector3d Unit(const KyGeVector3d& v) {
  const double length = v.length();
  return length > 0.0 ? v / length : KyGeVector3d();
}

// The same circle run from the arc's end back to its start, angles from 0.
KyGeCircArc3d Reversed(const KyGeCircArc3d& arc) {
  return KyGeCircArc3d(arc.center(), arc.normal() * -1.0, arc.endPoint() - arc.center(), arc.radius(), 0.0,
                       arc.endAng() - arc.startAng());
}

// The same arc with its angles counted from its start.
KyGeCircArc3d FromStart(const KyGeCircArc3d& arc) {
  return KyGeCircArc3d(arc.center(), arc.normal(), arc.startPoint() - arc.center(), arc.radius(), 0.0,
                       arc.endAng() - arc.startAng());
}

// The crossing of the infinite lines of two straight geometries.
bool Corner(const KyrEntityGeometry& a, const KyrEntityGeometry& b, KyGePoint3d& at) {
  KyGePoint3d a1, a2, b1, b2;
  return a.getLine(a1, a2) && b.getLine(b1, b2) && IntersectLines(a1, a2, b1, b2, at, 0);
}

KyGeVector3d DirectionOf(const KyrEntityGeometry& line) { return Unit(EndOf(line) - StartOf(line)); }

double RadiusOf(const KyrEntityGeometry& geometry) {
  KyGeCircArc3d arc;
  return geometry.getArc(arc) ? arc.radius() : 0.0;
}

// The tangent length of a bend of radius r between legs at the angle.
double TangentLength(double r, double angle) {
  return r * std::fabs(std::cos(angle / 2.0)) / std::fabs(std::sin(angle / 2.0));
}

// A chain read the other way: points and segments in reverse order, direction flags
// and oriented geometries rebuilt so that each segment follows on from the one before.
// A chain's point i is where its segment i ends, so the last segment's far end, where a
// walk listed it, is the fixed end of the chain read back and no point of it.
bool ReverseChain(SubrouteChain& chain) {
  const int n = chain.m_segments.GetSize();
  if (n == 0 || chain.m_directions.GetSize() != n)
    return false;
  const bool first = chain.m_directions.GetData()[n - 1] == 0;
  KyRoutePointArray points;
  KyRouteSegmentArray segments;
  for (int i = std::min(chain.m_points.GetSize(), n - 1); i-- > 0;)
    points.Add(chain.m_points.GetData()[i]);
  for (int i = n; i-- > 0;)
    segments.Add(chain.m_segments.GetData()[i]);
  chain.m_points = points;
  chain.m_segments = segments;
  chain.m_directions.RemoveAll();
  chain.m_geometry.RemoveAll();
  std::u16string pattern;
  KyGePoint3d reached;
  for (int i = 0; i < n; ++i) {
    const KyrEntityGeometry& stored = chain.m_segments.GetData()[i].m_geometry;
    const bool forward = i == 0 ? first : StartOf(stored).isEqualTo(reached, gModuleTol);
    KyrEntityGeometry oriented;
    KyGePoint3d a, b;
    KyGeCircArc3d arc;
    if (stored.getLine(a, b)) {
      pattern += u'L';
      oriented.setLine(forward ? a : b, forward ? b : a);
    } else if (stored.getArc(arc)) {
      pattern += std::fabs((arc.endAng() - arc.startAng()) - kPi) <= kValueTol ? u'T' : u'B';
      oriented.setArc(forward ? arc : Reversed(arc));
    } else {
      return false;
    }
    reached = EndOf(oriented);
    chain.m_directions.Add(forward ? 1 : 0);
    chain.m_geometry.Add(oriented);
  }
  chain.m_strPattern = reinterpret_cast<const WCHAR*>(pattern.c_str());
  return true;
}

std::u16string PatternOf(const SubrouteChain& chain) {
  return std::u16string(static_cast<const WCHAR*>(chain.m_strPattern));
}

// ---- Writing back ----

bool StorePoint(KyRouteManager& m, int id, const KyGePoint3d& at) {
  KyRoutePoint point;
  if (!m.GetPoint(id, point))
    return false;
  point.m_geometry.setPoint(at);
  return m.SetPoint(id, point);
}

bool StoreGeometry(KyRouteManager& m, int id, const KyrEntityGeometry& geometry) {
  KyRouteSegment segment;
  if (!m.GetSegment(id, segment))
    return false;
  segment.m_geometry = geometry;
  return m.SetSegment(id, segment);
}

// A straight segment from A to B in chain order, stored in its own direction.
bool StoreLine(KyRouteManager& m, int id, const KyGePoint3d& a, const KyGePoint3d& b, bool forward) {
  KyrEntityGeometry line;
  line.setLine(forward ? a : b, forward ? b : a);
  return StoreGeometry(m, id, line);
}

// An arc in chain order, stored in its own direction.
bool StoreArc(KyRouteManager& m, int id, const KyGeCircArc3d& arc, bool forward) {
  KyrEntityGeometry geometry;
  geometry.setArc(forward ? arc : Reversed(arc));
  return StoreGeometry(m, id, geometry);
}

KyrEntityGeometry Transformed(const KyrEntityGeometry& geometry, const KyGeMatrix3d& matrix) {
  KyrEntityGeometry copy = geometry;
  copy.transformBy(matrix);
  return copy;
}

struct ChainView {
  SubrouteChain& c;
  const KyRoutePoint& P(int i) const { return c.m_points.GetData()[i]; }
  const KyRouteSegment& S(int i) const { return c.m_segments.GetData()[i]; }
  const KyrEntityGeometry& G(int i) const { return c.m_geometry.GetData()[i]; }
  bool f(int i) const { return c.m_directions.GetData()[i] != 0; }
  int points() const { return c.m_points.GetSize(); }
  int segments() const { return c.m_segments.GetSize(); }
};

// Every chain point from index `fromPoint` and every segment from index `fromSegment`
// through the matrix (points first, so that each segment finds its ends in place).
bool MoveChain(KyRouteManager& m, const ChainView& v, int fromPoint, int fromSegment, const KyGeMatrix3d& matrix,
               int toSegment = -1) {
  for (int i = fromPoint; i < v.points(); ++i) {
    KyGePoint3d at = At(v.P(i));
    at.transformBy(matrix);
    if (!StorePoint(m, v.P(i).m_nId, at))
      return false;
  }
  const int end = toSegment < 0 ? v.segments() : toSegment;
  for (int i = fromSegment; i < end; ++i)
    if (!StoreGeometry(m, v.S(i).m_nId, Transformed(v.S(i).m_geometry, matrix)))
      return false;
  return true;
}

// The fillet of the radius at the corner, oriented from the A leg to the B leg.
bool Fillet(const KyGePoint3d& a, const KyGePoint3d& corner, const KyGePoint3d& b, double r, KyGeCircArc3d& arc) {
  return FilletArc(a, corner, b, r, arc);
}

// Mode 3 lays the elements of a chain again, and may move a point where a line of no chain leaves
// it (a tee at the end of a bend the chain takes the first line beyond): that line, and whatever
// hangs on it, goes with its point as mode 5 carries a branch, moved by the point's offset. False,
// for the step to be refused whole, where what hangs on it reaches a chain again (a ring) or two
// points that moved by different offsets.
bool CarryBranchesOfMovedPoints(KyRouteManager& m, const SubrouteChainArray& chains, int edited,
                                KyrIntArray& carriedIds) {
  std::set<int> chainPoints, chainSegments{edited};
  for (int c = 0; c < chains.GetSize(); ++c) {
    const SubrouteChain& chain = chains.GetData()[c];
    for (int i = 0; i < chain.m_points.GetSize(); ++i)
      chainPoints.insert(chain.m_points.GetData()[i].m_nId);
    for (int i = 0; i < chain.m_segments.GetSize(); ++i)
      chainSegments.insert(chain.m_segments.GetData()[i].m_nId);
  }
  const auto linesAt = [&m](int pointId) {
    std::vector<int> ids;
    if (const KyRoutePoint* point = m.FindPoint(pointId))
      for (const KyrIntArray* list : {&point->m_outgoing, &point->m_incoming})
        for (int i = 0; i < list->GetSize(); ++i)
          if (m.FindSegment(list->GetData()[i]))
            ids.push_back(list->GetData()[i]);
    return ids;
  };
  std::set<int> carried; // points and segments moved already (their ids are one series)
  for (int c = 0; c < chains.GetSize(); ++c) {
    const SubrouteChain& chain = chains.GetData()[c];
    for (int i = 0; i < chain.m_points.GetSize(); ++i) {
      const KyRoutePoint& was = chain.m_points.GetData()[i];
      KyRoutePoint now;
      if (!m.GetPoint(was.m_nId, now))
        return false;
      const KyGeVector3d offset = At(now) - At(was);
      if (offset.isZeroLength(gModuleTol))
        continue;
      for (const int first : linesAt(was.m_nId)) {
        KyRouteSegment line;
        if (chainSegments.count(first) || carried.count(first) || !m.GetSegment(first, line))
          continue;
        const KyGePoint3d end = line.m_nStart == was.m_nId ? StartOf(line.m_geometry) : EndOf(line.m_geometry);
        if (end.isEqualTo(At(now), gModuleTol))
          continue;
        // The branch: its segments and the points beyond the moved one, to a route end.
        std::vector<int> points, segments{first};
        std::set<int> seen{first}, reached;
        for (size_t k = 0; k < segments.size(); ++k) {
          KyRouteSegment each;
          if (!m.GetSegment(segments[k], each))
            return false;
          for (const int beyond : {each.m_nStart, each.m_nEnd}) {
            if (beyond == was.m_nId || !reached.insert(beyond).second)
              continue;
            if (chainPoints.count(beyond) || carried.count(beyond))
              return false;
            points.push_back(beyond);
            for (const int next : linesAt(beyond))
              if (seen.insert(next).second) {
                if (chainSegments.count(next) || carried.count(next))
                  return false;
                segments.push_back(next);
              }
          }
        }
        const KyGeMatrix3d shift = KyGeMatrix3d::translation(offset);
        for (const int id : points) {
          KyRoutePoint point;
          if (!m.GetPoint(id, point) || !StorePoint(m, id, At(point) + offset))
            return false;
        }
        for (const int id : segments) {
          KyRouteSegment each;
          if (!m.GetSegment(id, each) || !StoreGeometry(m, id, Transformed(each.m_geometry, shift)))
            return false;
        }
        carried.insert(points.begin(), points.end());
        carried.insert(segments.begin(), segments.end());
        for (const int id : points)
          carriedIds.Add(id);
        for (const int id : segments)
          carriedIds.Add(id);
      }
    }
  }
  return true;
}

// Of the two tangents from E to the circle, the one whose line meets the line through
// F and N on N's side of F; of two such the one meeting it farther from F.
bool ChooseTangent(const KyGeCircArc3d& circle, const KyGePoint3d& e, const KyGePoint3d& fixed,
                   const KyGePoint3d& moved, KyGePoint3d& tangent, KyGePoint3d& corner) {
  KyGePoint3d t[2];
  // The whole circle: a tangent point may lie beyond the bend's old sweep.
  if (TangentPointsFromPoint(KyGeCircArc3d(circle.center(), circle.normal(), circle.radius()), e, t[0], t[1]) != 0)
    return false;
  const KyGeVector3d side = moved - fixed;
  int found = 0;
  KyGePoint3d tp[2], xp[2];
  for (const KyGePoint3d& each : t) {
    KyGePoint3d x;
    if (!IntersectLines(e, each, fixed, moved, x, 0) || (x - fixed).dotProduct(side) <= 0.0)
      continue;
    tp[found] = each;
    xp[found] = x;
    ++found;
  }
  if (found == 0)
    return false;
  int pick = 0;
  if (found == 2)
    pick = xp[0].distanceTo(fixed) > xp[1].distanceTo(fixed) + kFarTol ? 0 : 1;
  tangent = tp[pick];
  corner = xp[pick];
  return true;
}

} // namespace

// ---- Messages ----

void KyRouteManager::ShowRouteMessage(UINT id, double value, bool withValue) const {
  if (m_bTentative || !gpKyContext)
    return;
  KyrStringW text;
  LoadResString(text, id);
  if (withValue) {
    KyrStringW format = text;
    text.Format(format, value);
  }
  gpKyContext->showMessage(text, 0);
}

// ---- Entry points ----

bool KyRouteManager::SetSegmentDimensionValue(int segmentId, double value) {
  return ApplyValueStep(false, segmentId, DimensionKey(), value);
}

bool KyRouteManager::SetDimensionValue(const DimensionKey& key, double value) {
  return ApplyValueStep(true, -1, key, value);
}

// Both entry points: the value applied, checked and shown. A caller without an undo
// step gets one of its own here, so that a refusal takes back what was changed.
bool KyRouteManager::ApplyValueStep(bool angle, int segmentId, const DimensionKey& key, double value) {
  m_movedPoints.RemoveAll();
  m_reshapedSegments.RemoveAll();
  m_carriedIds.RemoveAll();
  const bool quiet = m_bTentative;
  const bool ownStep = !m_bStepOpen && !m_bApplying;
  const RoutingState routing = m_state;
  if (ownStep && !BeginUndoStep(routing, false))
    return false;
  const SubrouteChainArray chains = m_subrouteChains;
  bool done = false;
  bool halfTurn = false;
  RouteDimension dimension;
  if (angle) {
    const RouteDimension* stored = m_dimensions.Lookup(key);
    if (stored) {
      dimension = *stored;
      halfTurn = std::fabs(value - 180.0) <= kValueTol;
    }
  }
  const bool found = angle ? m_dimensions.Lookup(key) != nullptr : FindSegment(segmentId) != nullptr;
  if (!found) {
    ShowRouteMessage(IDS_ROUTE_INVALID_DIMENSION);
  } else {
    // The subroute as it was: points and segments, the latter in route coordinates for
    // the check.
    std::vector<int> beforePoints;
    RouteSegmentEntryArray before;
    // The lists grow by the subroute's size: past a megabyte an array's own growth stops
    // doubling, and a long subroute would copy itself over and over.
    const int listed = m_subrouteIds.GetSize();
    before.SetSize(0, listed + 1);
    m_reshapedSegments.SetSize(0, listed + 2);
    m_movedPoints.SetSize(0, listed + 1);
    for (int i = 0; i < m_subrouteIds.GetSize(); ++i) {
      const int id = m_subrouteIds.GetData()[i];
      if (const KyRouteSegment* segment = FindSegment(id)) {
        RouteSegmentEntry entry;
        entry.m_nId = id;
        entry.m_nStart = segment->m_nStart;
        entry.m_nEnd = segment->m_nEnd;
        entry.m_geometry = segment->m_geometry;
        entry.m_nFlags = static_cast<int>(segment->m_dwFlags);
        before.Add(entry);
      } else if (FindPoint(id)) {
        beforePoints.push_back(id);
      }
    }
    bool applied = false;
    if (angle) {
      applied = ApplyDimensionValueToSubroute(dimension, value);
    } else {
      KyRouteSegment segment;
      GetSegment(segmentId, segment);
      applied = ApplySegmentValue(segment, value);
    }
    if (!applied) {
      ShowRouteMessage(IDS_ROUTE_INVALID_DIMENSION);
    } else {
      RouteSegmentEntryArray after;
      after.SetSize(0, before.GetSize() + 1);
      for (int i = 0; i < before.GetSize(); ++i) {
        const KyRouteSegment* segment = FindSegment(before.GetData()[i].m_nId);
        if (!segment)
          continue;
        RouteSegmentEntry entry;
        entry.m_nId = segment->m_nId;
        entry.m_nStart = segment->m_nStart;
        entry.m_nEnd = segment->m_nEnd;
        entry.m_geometry = segment->m_geometry;
        entry.m_nFlags = static_cast<int>(segment->m_dwFlags);
        after.Add(entry);
        RouteObjectState state(*segment);
        state.m_nValues[0] = segment->m_nStart;
        state.m_nValues[1] = segment->m_nEnd;
        state.m_geometry = WorldGeometry(*segment);
        m_reshapedSegments.Add(state);
      }
      // What the value carried with its points (a tee's line beyond a bend) is shown with them.
      for (int i = 0; i < m_carriedIds.GetSize(); ++i) {
        const int id = m_carriedIds.GetData()[i];
        if (const KyRouteSegment* segment = FindSegment(id)) {
          RouteObjectState state(*segment);
          state.m_nValues[0] = segment->m_nStart;
          state.m_nValues[1] = segment->m_nEnd;
          state.m_geometry = WorldGeometry(*segment);
          m_reshapedSegments.Add(state);
        } else if (FindPoint(id)) {
          beforePoints.push_back(id);
        }
      }
      const bool checked = ValidateEditedSegments(before, after);
      const int activeModes = dimension.m_nFlags & 0x3000;
      // No mode takes a route whose segments left their points: the step is taken back whole.
      const bool accepted =
          EditedSegmentsMeetTheirPoints(after) && (checked || (angle ? activeModes != 0 : m_nSubrouteMode == 2));
      if (!accepted) {
        ShowRouteMessage(IDS_ROUTE_INVALID_DIMENSION);
      } else if (quiet) {
        for (int id : beforePoints) {
          const KyRoutePoint* point = FindPoint(id);
          RouteObjectState state(*point);
          state.m_geometry.setPoint(WorldPosition(*point));
          m_movedPoints.Add(state);
        }
        if (const KyRouteSegment* edited = FindSegment(angle ? m_nDimensionedSegment : segmentId)) {
          RouteObjectState state(*edited);
          state.m_nValues[0] = edited->m_nStart;
          state.m_nValues[1] = edited->m_nEnd;
          state.m_geometry = WorldGeometry(*edited);
          m_reshapedSegments.Add(state);
        }
        done = true;
      } else {
        RefreshSubrouteSnapshots();
        if (!angle || !halfTurn)
          HighlightSubroute(true);
        RebuildGraphics();
        if (angle) {
          if (halfTurn) {
            EraseDimension(key);
          } else if (RouteDimension* stored = m_dimensions.Lookup(key)) {
            stored->m_nFlags = dimension.m_nFlags;
            HighlightDimension(key, true);
          }
        }
        m_movedPoints.RemoveAll();
        m_reshapedSegments.RemoveAll();
        done = true;
      }
    }
  }
  if (!done && !quiet) {
    m_movedPoints.RemoveAll();
    m_reshapedSegments.RemoveAll();
  }
  if (!done)
    m_subrouteChains = chains;
  if (ownStep) {
    if (done) {
      CommitUndoStep();
    } else {
      RollbackUndoStep(routing);
      // The rollback leaves the restored objects unmarked; the selection still holds.
      HighlightSubroute(true);
    }
  }
  return done;
}

bool KyRouteManager::EditedSegmentsMeetTheirPoints(const RouteSegmentEntryArray& edited) const {
  const auto meets = [this](int segmentId) {
    const KyRouteSegment* segment = FindSegment(segmentId);
    if (!segment)
      return true;
    const KyRoutePoint* start = FindPoint(segment->m_nStart);
    const KyRoutePoint* end = FindPoint(segment->m_nEnd);
    KyGePoint3d s, e;
    return start && end && start->m_geometry.getPoint(s) && end->m_geometry.getPoint(e) &&
           EndsMatch(segment->m_geometry, s, e);
  };
  const auto allMeet = [&meets](const KyrIntArray& ids) {
    for (int i = 0; i < ids.GetSize(); ++i)
      if (!meets(ids.GetData()[i]))
        return false;
    return true;
  };
  for (int i = 0; i < edited.GetSize(); ++i) {
    const RouteSegmentEntry& entry = edited.GetData()[i];
    for (const int pointId : {entry.m_nStart, entry.m_nEnd}) {
      const KyRoutePoint* point = FindPoint(pointId);
      if (point && (!allMeet(point->m_outgoing) || !allMeet(point->m_incoming)))
        return false;
    }
  }
  return true;
}

void KyRouteManager::RefreshSubrouteSnapshots() {
  for (int c = 0; c < m_subrouteChains.GetSize(); ++c) {
    SubrouteChain& chain = m_subrouteChains.GetData()[c];
    for (int i = 0; i < chain.m_points.GetSize(); ++i) {
      KyRoutePoint& copy = chain.m_points.GetData()[i];
      if (FindPoint(copy.m_nId))
        copy = PointSnapshot(copy.m_nId);
    }
    for (int i = 0; i < chain.m_segments.GetSize(); ++i) {
      KyRouteSegment& copy = chain.m_segments.GetData()[i];
      if (FindSegment(copy.m_nId))
        copy = SegmentSnapshot(copy.m_nId);
    }
    // The oriented geometries follow the segments: the reshapes read corners, bend circles
    // and lines from them, and a second value on this selection must see the route as it
    // now lies. A reshape never turns a segment round, so the direction flags still hold.
    if (chain.m_geometry.GetSize() != chain.m_segments.GetSize() ||
        chain.m_directions.GetSize() != chain.m_segments.GetSize())
      continue;
    for (int i = 0; i < chain.m_segments.GetSize(); ++i) {
      const KyrEntityGeometry& stored = chain.m_segments.GetData()[i].m_geometry;
      const bool forward = chain.m_directions.GetData()[i] != 0;
      KyrEntityGeometry& oriented = chain.m_geometry.GetData()[i];
      KyGePoint3d a, b;
      KyGeCircArc3d arc;
      if (stored.getLine(a, b))
        oriented.setLine(forward ? a : b, forward ? b : a);
      else if (stored.getArc(arc))
        oriented.setArc(forward ? arc : Reversed(arc));
    }
  }
}

bool KyRouteManager::ApplySegmentValue(KyRouteSegment segment, double value) {
  if (IsLine(segment.m_geometry)) {
    if (value < m_settings.m_dMinStraight - kValueTol) {
      ShowRouteMessage(IDS_PIPE2D_MIN_LENGTH, m_settings.m_dMinStraight, true);
      return false;
    }
    if (m_nSubrouteMode >= 3 && m_nSubrouteMode <= 5)
      return ReshapeLineSubroute(segment, value);
  } else if (IsArc(segment.m_geometry)) {
    if (value < m_settings.m_dMinBendRadius - kValueTol) {
      ShowRouteMessage(IDS_PIPE_BEND_RADIUS_LIMIT, m_settings.m_dMinBendRadius, true);
      return false;
    }
    if (m_nSubrouteMode == 1 || m_nSubrouteMode == 2)
      return ReshapeArcSubroute(segment, value);
  } else {
    return false;
  }
  KyrTraceW(u"Incorrect subroute mode!", KYR_TRACE_WARNING_FLAGS, KYR_TRACE_WARNING_COLOR, "Src/Ductora/RouteMgr",
            __LINE__);
  return false;
}

// ---- Bends ----

bool KyRouteManager::ReshapeArcSubroute(KyRouteSegment segment, double r) {
  KyGeCircArc3d arc;
  const KyRoutePoint* start = FindPoint(segment.m_nStart);
  const KyRoutePoint* end = FindPoint(segment.m_nEnd);
  if (!segment.m_geometry.getArc(arc) || !start || !end || !(r > 0.0))
    return false;
  if (m_nSubrouteMode == 2) {
    if (segment.m_dwFlags & KYRROUTE_LOCKED)
      return false;
    const bool startMoves = (segment.m_dwFlags & KYRROUTE_DIM_BIT) != 0;
    KyGeCircArc3d sized = arc;
    sized.setRadius(r);
    const KyGePoint3d fixedOld = startMoves ? arc.endPoint() : arc.startPoint();
    const KyGePoint3d fixedNew = startMoves ? sized.endPoint() : sized.startPoint();
    sized.setCenter(sized.center() + (fixedOld - fixedNew));
    const KyGeVector3d d = startMoves ? sized.startPoint() - arc.startPoint() : sized.endPoint() - arc.endPoint();
    const KyGeMatrix3d shift = KyGeMatrix3d::translation(d);
    for (int c = 0; c < m_subrouteChains.GetSize(); ++c) {
      const ChainView v{m_subrouteChains.GetData()[c]};
      if (!MoveChain(*this, v, 0, 1, shift))
        return false;
    }
    KyrEntityGeometry geometry;
    geometry.setArc(sized);
    return StoreGeometry(*this, segment.m_nId, geometry);
  }
  if (m_nSubrouteMode != 1)
    return false;
  if ((segment.m_dwFlags | start->m_dwFlags | end->m_dwFlags) & KYRROUTE_LOCKED)
    return false;
  const KyRoutePoint* ends[2] = {start, end};
  int neighbours[2] = {-1, -1};
  for (int k = 0; k < 2; ++k) {
    const KyRoutePoint* point = ends[k];
    if (point->m_incoming.GetSize() + point->m_outgoing.GetSize() > 2)
      return false;
    for (const KyrIntArray* list : {&point->m_incoming, &point->m_outgoing})
      for (int i = 0; i < list->GetSize() && neighbours[k] == -1; ++i)
        if (list->GetData()[i] != segment.m_nId && FindSegment(list->GetData()[i]))
          neighbours[k] = list->GetData()[i];
  }
  const int startId = segment.m_nStart, endId = segment.m_nEnd;
  const KyGePoint3d oldStart = arc.startPoint(), oldEnd = arc.endPoint();
  if (neighbours[0] != -1 && neighbours[1] != -1) {
    KyRouteSegment a, b;
    GetSegment(neighbours[0], a);
    GetSegment(neighbours[1], b);
    if (!IsLine(a.m_geometry) || !IsLine(b.m_geometry))
      return false;
    KyGePoint3d g;
    if (!Corner(a.m_geometry, b.m_geometry, g))
      return false;
    auto farEnd = [&](const KyrEntityGeometry& line) {
      const KyGePoint3d s = StartOf(line), e = EndOf(line);
      return s.distanceTo(g) > e.distanceTo(g) + kFarTol ? s : e;
    };
    const KyGePoint3d farA = farEnd(a.m_geometry), farB = farEnd(b.m_geometry);
    double length = 0.0;
    if (!FilletFits(farA, g, farB, r, m_settings.m_dMinStraight, length))
      return false;
    KyGePoint3d t1, t2;
    KyGeCircArc3d fillet;
    if (FilletTangentPoint(farA, g, farB, r, 1, t1) != 0 || FilletTangentPoint(farA, g, farB, r, 2, t2) != 0 ||
        !Fillet(farA, g, farB, r, fillet))
      return false;
    if (!StorePoint(*this, startId, t1) || !StorePoint(*this, endId, t2))
      return false;
    // Each neighbour's end at the arc's old point follows the tangent point.
    auto relay = [&](const KyRouteSegment& line, int pointId, const KyGePoint3d& to) {
      const KyGePoint3d s = StartOf(line.m_geometry), e = EndOf(line.m_geometry);
      return line.m_nStart == pointId ? StoreLine(*this, line.m_nId, to, e, true)
                                      : StoreLine(*this, line.m_nId, s, to, true);
    };
    if (!relay(a, startId, t1) || !relay(b, endId, t2))
      return false;
    const KyGeVector3d towards = Unit(g - arc.center());
    const KyGePoint3d middle = fillet.center() + towards * r;
    KyGeCircArc3d reshaped;
    KyGe::ErrorCondition error = KyGe::kOk;
    reshaped.set(t1, middle, t2, error);
    if (error != KyGe::kOk)
      return false;
    KyrEntityGeometry geometry;
    geometry.setArc(reshaped);
    return StoreGeometry(*this, segment.m_nId, geometry);
  }
  if (neighbours[0] == -1 && neighbours[1] == -1)
    return false;
  // One neighbour: the end on it stays, the free end follows the new radius.
  KyRouteSegment neighbour;
  GetSegment(neighbours[0] != -1 ? neighbours[0] : neighbours[1], neighbour);
  if (!IsLine(neighbour.m_geometry))
    return false;
  const bool startStays = neighbours[0] != -1;
  KyGeCircArc3d sized = arc;
  sized.setRadius(r);
  const KyGePoint3d keptOld = startStays ? oldStart : oldEnd;
  const KyGePoint3d keptNew = startStays ? sized.startPoint() : sized.endPoint();
  sized.setCenter(sized.center() + (keptOld - keptNew));
  if (!StorePoint(*this, startStays ? endId : startId, startStays ? sized.endPoint() : sized.startPoint()))
    return false;
  KyrEntityGeometry geometry;
  geometry.setArc(sized);
  return StoreGeometry(*this, segment.m_nId, geometry);
}

// ---- Straight segments ----

bool KyRouteManager::ReshapeLineSubroute(KyRouteSegment segment, double x) {
  KyGePoint3d p, q;
  if (!segment.m_geometry.getLine(p, q))
    return false;
  const KyGeVector3d u = Unit(q - p);
  const bool startMoves = (segment.m_dwFlags & KYRROUTE_DIM_BIT) != 0;
  const KyGePoint3d n = startMoves ? q - u * x : p + u * x;
  const KyGePoint3d fixed = startMoves ? q : p;
  const KyGeVector3d d = n - (startMoves ? p : q);
  const KyGePoint3d a = startMoves ? n : p, b = startMoves ? q : n;
  if (!(x > 0.0) || (b - a).dotProduct(u) <= 0.0)
    return false;
  if (!StorePoint(*this, startMoves ? segment.m_nStart : segment.m_nEnd, n))
    return false;
  KyrEntityGeometry line;
  line.setLine(a, b);
  if (!StoreGeometry(*this, segment.m_nId, line))
    return false;
  for (int c = 0; c < m_subrouteChains.GetSize(); ++c)
    if (!AdaptLineChain(m_subrouteChains.GetData()[c], fixed, n, d))
      return false;
  return m_nSubrouteMode != 3 || CarryBranchesOfMovedPoints(*this, m_subrouteChains, segment.m_nId, m_carriedIds);
}

namespace {

bool Has(const ChainView& v, int points, int segments) { return v.points() >= points && v.segments() >= segments; }

// P1 and the U-turn S1 moved by d, S2 from the moved P1 to its far end.
bool MoveUTurn(KyRouteManager& m, const ChainView& v, const KyGeVector3d& d, const KyGeMatrix3d& shift) {
  if (!Has(v, 2, 3))
    return false;
  const KyGePoint3d p1 = At(v.P(1)) + d;
  return StorePoint(m, v.P(1).m_nId, p1) && StoreGeometry(m, v.S(1).m_nId, Transformed(v.S(1).m_geometry, shift)) &&
         StoreLine(m, v.S(2).m_nId, p1, EndOf(v.G(2)), v.f(2));
}

// A straight G_line beyond a bend of radius r re-filleted at its corner with the line N-C.
bool Refillet(KyRouteManager& m, const ChainView& v, int bend, int line, const KyGePoint3d& from,
              const KyGePoint3d& corner) {
  if (!Has(v, bend + 1, line + 1))
    return false;
  const KyGePoint3d far = EndOf(v.G(line));
  KyGeCircArc3d fillet;
  if (!Fillet(from, corner, far, RadiusOf(v.G(bend)), fillet))
    return false;
  const KyGePoint3d t1 = fillet.startPoint(), t2 = fillet.endPoint();
  return StorePoint(m, v.P(bend - 1).m_nId, t1) && StorePoint(m, v.P(bend).m_nId, t2) &&
         StoreLine(m, v.S(bend - 1).m_nId, from, t1, v.f(bend - 1)) &&
         StoreArc(m, v.S(bend).m_nId, fillet, v.f(bend)) && StoreLine(m, v.S(line).m_nId, t2, far, v.f(line));
}

// Whether the plane of the straights a and b is parallel to the plane of b and c.
bool ParallelPlanes(const ChainView& v, int a, int b, int c) {
  const KyGeVector3d n1 = DirectionOf(v.G(a)).crossProduct(DirectionOf(v.G(b)));
  const KyGeVector3d n2 = DirectionOf(v.G(b)).crossProduct(DirectionOf(v.G(c)));
  return n1.isParallelTo(n2, gModuleTol);
}

// Mode 3, "LBL" and "LBLBL": the first bend's circle moves by d, and the straight beyond it
// is laid again as the tangent from its far end (or from its corner with G4).
bool RetangentBend(KyRouteManager& m, const ChainView& v, const std::u16string& pattern, const KyGePoint3d& fixed,
                   const KyGePoint3d& n, const KyGeVector3d& d) {
  if (!Has(v, pattern.size() == 3 ? 2 : 4, v.segments()))
    return false;
  KyGePoint3d e;
  if (pattern == u"LBL") {
    e = EndOf(v.G(2));
  } else {
    KyGePoint3d c1;
    if (!Corner(v.G(0), v.G(2), c1) || !Corner(v.G(2), v.G(4), e))
      return false;
  }
  KyGeCircArc3d circle;
  v.G(1).getArc(circle);
  circle.setCenter(circle.center() + d);
  KyGePoint3d tangent, x;
  if (!ChooseTangent(circle, e, fixed, n, tangent, x))
    return false;
  if (!StorePoint(m, v.P(1).m_nId, tangent))
    return false;
  if (pattern == u"LBL") {
    KyGeCircArc3d bend;
    return StoreLine(m, v.S(2).m_nId, tangent, e, v.f(2)) && Fillet(fixed, x, e, circle.radius(), bend) &&
           StoreArc(m, v.S(1).m_nId, bend, v.f(1));
  }
  // The second bend re-filleted at the corner of the new middle line and G4.
  const KyGePoint3d far4 = EndOf(v.G(4));
  KyGeCircArc3d bend1, bend3;
  if (!Fillet(tangent, e, far4, RadiusOf(v.G(3)), bend3))
    return false;
  const KyGePoint3d p2 = bend3.startPoint(), p3 = bend3.endPoint();
  if (!StorePoint(m, v.P(2).m_nId, p2) || !StorePoint(m, v.P(3).m_nId, p3) ||
      !StoreLine(m, v.S(2).m_nId, tangent, p2, v.f(2)) || !StoreArc(m, v.S(3).m_nId, bend3, v.f(3)) ||
      !StoreLine(m, v.S(4).m_nId, p3, far4, v.f(4)))
    return false;
  return Fillet(fixed, x, e, circle.radius(), bend1) && StoreArc(m, v.S(1).m_nId, bend1, v.f(1));
}

// Mode 3: P0 moved along the edited segment; the elements beyond adapt to it.
bool AdaptFollowingElements(KyRouteManager& m, const ChainView& v, const std::u16string& pattern,
                            const KyGePoint3d& fixed, const KyGePoint3d& n, const KyGeVector3d& d,
                            const KyGeMatrix3d& shift) {
  if (pattern == u"LL")
    return StoreLine(m, v.S(1).m_nId, n, EndOf(v.G(1)), v.f(1));
  if (pattern == u"LB" || pattern == u"LT")
    return MoveChain(m, v, 1, 1, shift);
  if (pattern == u"LBL" || pattern == u"LBLBL")
    return RetangentBend(m, v, pattern, fixed, n, d);
  if (pattern == u"LTL" || pattern == u"LTLTL" || pattern == u"LTLBL")
    return MoveUTurn(m, v, d, shift);
  if (pattern == u"LLTL") {
    if (!DirectionOf(v.G(0)).isParallelTo(DirectionOf(v.G(1)), gModuleTol))
      return false;
    return StoreLine(m, v.S(1).m_nId, n, EndOf(v.G(1)), v.f(1));
  }
  if (pattern == u"LLBL") {
    KyGePoint3d c, corner;
    if (!Corner(v.G(1), v.G(3), c))
      return false;
    if (!IntersectLines(n, c, StartOf(v.G(3)), EndOf(v.G(3)), corner, 0))
      return false;
    return Refillet(m, v, 2, 3, n, corner);
  }
  return false;
}

// Mode 4: the next straight segment moves parallel to itself.
bool AdaptParallelStraight(KyRouteManager& m, const ChainView& v, const std::u16string& pattern, const KyGePoint3d& n,
                           const KyGeVector3d& d, const KyGeMatrix3d& shift) {
  if (pattern == u"LLL") {
    if (!Has(v, 2, 3))
      return false;
    const KyGeVector3d g0 = DirectionOf(v.G(0)), g1 = DirectionOf(v.G(1));
    if (DirectionOf(v.G(2)).isPerpendicularTo(g0, gModuleTol))
      return false;
    const KyGeVector3d normal = g0.crossProduct(g1);
    if (normal.isZeroLength(gModuleTol))
      return false;
    const KyGePoint3d p0 = At(v.P(0)), p1old = At(v.P(1));
    const KyGePlane plane(p0 + d, p1old + d, p0 + d + normal);
    KyGePoint3d p1;
    if (!plane.intersectWith(KyGeLine3d(StartOf(v.G(2)), EndOf(v.G(2))), p1))
      return false;
    return StorePoint(m, v.P(1).m_nId, p1) && StoreLine(m, v.S(1).m_nId, n, p1, v.f(1)) &&
           StoreLine(m, v.S(2).m_nId, p1, EndOf(v.G(2)), v.f(2));
  }
  if (pattern == u"LLBL") {
    KyGePoint3d c, corner;
    if (!ParallelPlanes(v, 0, 1, 3) || !Corner(v.G(1), v.G(3), c))
      return false;
    const KyGeVector3d g1 = DirectionOf(v.G(1));
    if (!IntersectLines(n, n + g1, StartOf(v.G(3)), EndOf(v.G(3)), corner, 0))
      return false;
    return Refillet(m, v, 2, 3, n, corner);
  }
  if (pattern == u"LBLL") {
    KyGePoint3d c;
    if (!Has(v, 3, 4) || !ParallelPlanes(v, 0, 2, 3) || !Corner(v.G(0), v.G(2), c))
      return false;
    const KyGePoint3d p1 = At(v.P(1)) + d;
    KyGePoint3d p2;
    if (!IntersectLines(p1, p1 + DirectionOf(v.G(2)), StartOf(v.G(3)), EndOf(v.G(3)), p2, 0))
      return false;
    return StorePoint(m, v.P(1).m_nId, p1) && StorePoint(m, v.P(2).m_nId, p2) &&
           StoreGeometry(m, v.S(1).m_nId, Transformed(v.S(1).m_geometry, shift)) &&
           StoreLine(m, v.S(2).m_nId, p1, p2, v.f(2)) && StoreLine(m, v.S(3).m_nId, p2, EndOf(v.G(3)), v.f(3));
  }
  if (pattern == u"LBLBL") {
    KyGePoint3d c1, c2;
    if (!Has(v, 4, 5) || !ParallelPlanes(v, 0, 2, 4) || !Corner(v.G(0), v.G(2), c1) || !Corner(v.G(2), v.G(4), c2))
      return false;
    KyrEntityGeometry moved = Transformed(v.G(2), shift);
    if (!Corner(v.G(0), moved, c1) || !Corner(moved, v.G(4), c2))
      return false;
    KyGeCircArc3d bend1, bend3;
    const KyGePoint3d far4 = EndOf(v.G(4));
    if (!Fillet(StartOf(v.G(0)), c1, c2, RadiusOf(v.G(1)), bend1) || !Fillet(c1, c2, far4, RadiusOf(v.G(3)), bend3))
      return false;
    const KyGePoint3d p1 = bend1.endPoint(), p2 = bend3.startPoint(), p3 = bend3.endPoint();
    return StorePoint(m, v.P(1).m_nId, p1) && StorePoint(m, v.P(2).m_nId, p2) && StorePoint(m, v.P(3).m_nId, p3) &&
           StoreArc(m, v.S(1).m_nId, bend1, v.f(1)) && StoreLine(m, v.S(2).m_nId, p1, p2, v.f(2)) &&
           StoreArc(m, v.S(3).m_nId, bend3, v.f(3)) && StoreLine(m, v.S(4).m_nId, p3, far4, v.f(4));
  }
  if (pattern == u"LL" || pattern == u"LBL" || pattern == u"LB" || pattern == u"LT")
    return MoveChain(m, v, 1, 1, shift);
  if (pattern == u"LTL" || pattern == u"LTLL" || pattern == u"LTLBL")
    return MoveUTurn(m, v, d, shift);
  return false;
}

bool ChainHasPoint(const ChainView& v, int id) {
  for (int i = 0; i < v.points(); ++i)
    if (v.P(i).m_nId == id)
      return true;
  return false;
}

// Mode 5: the attached branch moves with P0.
bool AdaptAttachedBranch(KyRouteManager& m, const ChainView& v, const KyGeMatrix3d& shift) {
  // A last segment that reaches a point outside the chain closes a loop: a bend there
  // cannot follow, a straight one is re-laid between its two points.
  const int ns = v.segments();
  const KyRouteSegment& last = v.S(ns - 1);
  const bool open = ns > 1 && (!ChainHasPoint(v, last.m_nStart) || !ChainHasPoint(v, last.m_nEnd));
  if (open && IsArc(last.m_geometry))
    return false;
  if (!MoveChain(m, v, 1, 1, shift, open ? ns - 1 : ns))
    return false;
  if (!open)
    return true;
  KyRoutePoint a, b;
  if (!m.GetPoint(last.m_nStart, a) || !m.GetPoint(last.m_nEnd, b))
    return false;
  KyrEntityGeometry line;
  line.setLine(At(a), At(b));
  return StoreGeometry(m, last.m_nId, line);
}

} // namespace

// One chain after its P0 moved from the fixed end's line to N by d, by the mode.
bool KyRouteManager::AdaptLineChain(SubrouteChain& chain, const KyGePoint3d& fixed, const KyGePoint3d& n,
                                    const KyGeVector3d& d) {
  const ChainView v{chain};
  const std::u16string pattern = PatternOf(chain);
  if (v.segments() != static_cast<int>(pattern.size()) || static_cast<int>(chain.m_geometry.GetSize()) != v.segments())
    return false;
  const KyGeMatrix3d shift = KyGeMatrix3d::translation(d);
  switch (m_nSubrouteMode) {
  case 3: return AdaptFollowingElements(*this, v, pattern, fixed, n, d, shift);
  case 4: return AdaptParallelStraight(*this, v, pattern, n, d, shift);
  case 5: return AdaptAttachedBranch(*this, v, shift);
  default: return false;
  }
}

// ---- Angles ----

// What an angle value works with: the two lines in the roles of the mode, their corner, the
// current and the new angle.
struct KyRouteManager::AngleReshape {
  int mode = 0;
  int ownId = 0, otherId = 0, bendId = 0;
  KyGePoint3d ownCorner, ownFar, otherCorner, otherFar;
  KyRouteSegment own, other, bendSegment;
  bool kind2 = false;
  KyGeCircArc3d bend;
  KyGeVector3d u1, u2; // unit directions from the corner ends
  KyGePoint3d corner;  // V
  double phi = 0.0;    // the current angle
  double theta = 0.0;  // the new angle, radians
  double r = 0.0, t = 0.0;
  double delta = 0.0;
  KyGeVector3d axis;
};

bool KyRouteManager::ReadAngleReshape(const RouteDimension& dimension, double degrees, AngleReshape& a) const {
  if (m_subrouteChains.GetSize() == 0)
    return false;
  const SubrouteChain& first = m_subrouteChains.GetData()[0];
  for (int i = 0; i < 6 && !a.mode; ++i)
    if (dimension.m_nFlags & (0x100 << i))
      a.mode = 6 + i;
  if (first.m_strPattern.GetLength() == 0 || !a.mode)
    return false;
  const bool second = a.mode == 7 || a.mode == 9 || a.mode == 11;
  a.ownId = second ? dimension.m_key.m_nSecond : dimension.m_key.m_nFirst;
  a.otherId = second ? dimension.m_key.m_nFirst : dimension.m_key.m_nSecond;
  a.bendId = dimension.m_key.m_nThird;
  a.ownCorner = dimension.m_points[second ? 2 : 0], a.ownFar = dimension.m_points[second ? 3 : 1];
  a.otherCorner = dimension.m_points[second ? 0 : 2], a.otherFar = dimension.m_points[second ? 1 : 3];
  if (!GetSegment(a.ownId, a.own) || !GetSegment(a.otherId, a.other) || !FindPoint(a.own.m_nStart) ||
      !FindPoint(a.own.m_nEnd) || !FindPoint(a.other.m_nStart) || !FindPoint(a.other.m_nEnd))
    return false;
  a.kind2 = dimension.m_nKind == 2;
  if (a.kind2 && (!GetSegment(a.bendId, a.bendSegment) || !a.bendSegment.m_geometry.getArc(a.bend)))
    return false;
  a.u1 = Unit(a.ownFar - a.ownCorner), a.u2 = Unit(a.otherFar - a.otherCorner);
  a.corner = a.ownCorner;
  if (a.kind2 && !IntersectLines(a.ownCorner, a.ownFar, a.otherCorner, a.otherFar, a.corner, 0))
    return false;
  a.phi = a.u1.angleTo(a.u2);
  // Whole half turns off as by repeated subtraction, in one step: subtracting pi from a huge
  // angle one at a time would not end (beyond 2^53 pi the subtraction changes nothing).
  if (!std::isfinite(degrees))
    return false;
  double theta = degrees * kPi / 180.0;
  if (theta > kPi + kValueTol) {
    const double rest = std::fmod(theta, kPi);
    theta = rest <= kValueTol ? rest + kPi : rest;
  }
  if (a.mode != 10 && a.mode != 11 && theta < -kValueTol) {
    const double rest = std::fmod(theta, kPi);
    theta = rest >= -kValueTol ? rest : rest + kPi;
  }
  if (std::fabs(theta) <= kValueTol)
    return false;
  a.theta = theta;
  a.r = a.kind2 ? a.bend.radius() : 0.0;
  a.t = a.kind2 ? TangentLength(a.r, theta) : 0.0;
  a.delta = a.phi - theta;
  a.axis = Unit(a.u1.crossProduct(a.u2));
  return true;
}

// A reshape of one straight segment with the mode-3 adaptation of the chains.
bool KyRouteManager::ReshapeLineAsMode3(KyRouteSegment segment, double length, bool startMoves) {
  const int saved = m_nSubrouteMode;
  if (startMoves)
    segment.m_dwFlags |= KYRROUTE_DIM_BIT;
  else
    segment.m_dwFlags &= ~static_cast<DWORD>(KYRROUTE_DIM_BIT);
  m_nSubrouteMode = 3;
  const bool ok = ReshapeLineSubroute(segment, length);
  m_nSubrouteMode = saved;
  return ok;
}

bool KyRouteManager::SlideCornerAlongOther(const AngleReshape& a) {
  const bool otherStartsAtCorner = !StartOf(a.other.m_geometry).isEqualTo(a.otherFar, gModuleTol);
  const int cornerId = otherStartsAtCorner ? a.other.m_nStart : a.other.m_nEnd;
  // Every chain is read from the corner: the other segment first, ending at the corner, then
  // what lies beyond it. A line's subroute walked across the corner from the own segment holds
  // the two the other way round; it is read back for this value only. Its walk stopped at the
  // own segment's far end, so a bend there, which the slide would have to lay again, is not
  // in it: such a value is refused rather than made with the bend left off its tangent.
  const auto fromCorner = [&](const SubrouteChain& chain) {
    return chain.m_segments.GetSize() > 0 && chain.m_segments.GetData()[0].m_nId == a.otherId &&
           chain.m_points.GetSize() > 0 && chain.m_points.GetData()[0].m_nId == cornerId;
  };
  const auto bendBeyond = [&](const SubrouteChain& chain) {
    const int n = chain.m_segments.GetSize();
    if (n < 2 || chain.m_points.GetSize() < n - 1)
      return true;
    const KyRouteSegment& last = chain.m_segments.GetData()[n - 1];
    const int far = last.m_nStart == chain.m_points.GetData()[n - 2].m_nId ? last.m_nEnd : last.m_nStart;
    const KyRoutePoint* point = FindPoint(far);
    if (!point)
      return true;
    for (const KyrIntArray* list : {&point->m_incoming, &point->m_outgoing})
      for (int i = 0; i < list->GetSize(); ++i)
        if (const KyRouteSegment* segment = FindSegment(list->GetData()[i]); segment && IsArc(segment->m_geometry))
          return true;
    return false;
  };
  struct KeepChains {
    explicit KeepChains(SubrouteChainArray& held) : chains(held), selected(held) {}
    KeepChains(const KeepChains&) = delete;
    KeepChains& operator=(const KeepChains&) = delete;
    ~KeepChains() { chains = selected; }
    SubrouteChainArray& chains;
    const SubrouteChainArray selected;
  };
  std::optional<KeepChains> keep;
  for (int c = 0; c < m_subrouteChains.GetSize(); ++c) {
    if (fromCorner(m_subrouteChains.GetData()[c]))
      continue;
    const SubrouteChain& held = m_subrouteChains.GetData()[c];
    const int n = held.m_segments.GetSize();
    // The slide's patterns have five segments at most: a longer chain is refused uncopied.
    if (n < 2 || n > 5 || held.m_segments.GetData()[n - 1].m_nId != a.otherId)
      return false;
    if (!keep)
      keep.emplace(m_subrouteChains);
    SubrouteChain& chain = m_subrouteChains.GetData()[c];
    if (!ReverseChain(chain) || !fromCorner(chain) || bendBeyond(chain))
      return false;
  }
  const SubrouteChain& first = m_subrouteChains.GetData()[0];
  const std::u16string pattern = PatternOf(first);
  if (pattern != u"LL" && pattern != u"LBL" && pattern != u"LLBL" && pattern != u"LBLBL")
    return false;
  if (a.axis.isZeroLength(gModuleTol))
    return false;
  KyGePoint3d pivot = a.ownFar;
  if (pattern == u"LLBL" && first.m_geometry.GetSize() == 4 &&
      !Corner(first.m_geometry.GetData()[1], first.m_geometry.GetData()[3], pivot))
    return false;
  if (pattern == u"LBLBL" && first.m_geometry.GetSize() == 5 &&
      !Corner(first.m_geometry.GetData()[2], first.m_geometry.GetData()[4], pivot))
    return false;
  KyGeVector3d turned = a.u1;
  turned.rotateBy(a.delta, a.axis);
  KyGePoint3d m;
  if (!IntersectLines(pivot, pivot + turned, a.corner, a.corner + a.u2, m, 0) ||
      (a.otherFar - m).dotProduct(a.u2) <= 0.0)
    return false;
  const double length = a.otherFar.distanceTo(m) - a.t;
  return ReshapeLineAsMode3(a.other, length, otherStartsAtCorner);
}

namespace {

// Where the line of G0 (from g0s along g0, through g0e) meets the directions at θ from the
// other line (through the corner along u2): a ray when G0 lies in the plane of the two
// lines, a plane at a right angle, else a cone. turned is u2 turned by θ towards the own line.
bool LocusOnFirstLine(const KyGePoint3d& g0s, const KyGePoint3d& g0e, const KyGeVector3d& g0, const KyGePoint3d& corner,
                      const KyGeVector3d& u1, const KyGeVector3d& u2, const KyGePoint3d& otherFar,
                      const KyGeVector3d& turned, double theta, KyGePoint3d& hit) {
  const KyGeVector3d planeNormal = u1.crossProduct(u2);
  const KyGePlane linesPlane(corner, planeNormal);
  const bool planar = !planeNormal.isZeroLength(gModuleTol) && g0.isPerpendicularTo(Unit(planeNormal), gModuleTol) &&
                      linesPlane.isOn(g0s, gModuleTol);
  const KyGeLine3d g0Line(g0s, g0e);
  if (planar)
    return IntersectLines(corner, corner + turned, g0s, g0e, hit, 0) && !((hit - corner).dotProduct(turned) < 0.0);
  if (std::fabs(theta - kPi / 2.0) <= kValueTol)
    return KyGePlane(corner, u2).intersectWith(g0Line, hit);
  const bool below = theta < kPi / 2.0;
  const double height = below ? corner.distanceTo(otherFar) : corner.distanceTo(g0s) + 1.0;
  KyGeCone cone;
  KyGe::ErrorCondition error = KyGe::kOk;
  cone.set(corner, below ? u2 : -u2, below ? theta : kPi - theta, height, error);
  int count = 0;
  KyGePoint3d h1, h2;
  // The cone has the one nappe on the locus's side, so a line may cross it once.
  if (error != KyGe::kOk || !cone.intersectWith(g0Line, count, h1, h2))
    return false;
  const bool h1Nearer = count < 2 || h1.distanceTo(g0s) <= h2.distanceTo(g0s);
  hit = count < 2 ? h1 : below ? (h1Nearer ? h2 : h1) : (h1Nearer ? h1 : h2);
  return true;
}

} // namespace

bool KyRouteManager::TurnOwnSegment(const AngleReshape& a) {
  SubrouteChain& first = m_subrouteChains.GetData()[0];
  // The chain is read from the bound point for this value only: the selection keeps its
  // order, so that the next value on it (or after an undo) reads it the same way.
  struct KeepSelection {
    SubrouteChainArray& chains;
    const SubrouteChain selected;
    ~KeepSelection() {
      if (chains.GetSize() > 0)
        chains.GetData()[0] = selected;
    }
  } keep{m_subrouteChains, first};
  if (first.m_segments.GetSize() > 1) {
    if (!IsLine(first.m_segments.GetData()[first.m_segments.GetSize() - 1].m_geometry) || !ReverseChain(first))
      return false;
  }
  const ChainView v{first};
  const std::u16string pattern = PatternOf(first);
  // The direction at θ from the other line, on the own line's side.
  KyGeVector3d sideAxis = Unit(a.u2.crossProduct(a.u1));
  if (sideAxis.isZeroLength(gModuleTol))
    return false;
  KyGeVector3d turned = a.u2;
  turned.rotateBy(a.theta, sideAxis);
  const double ownLength = a.ownFar.distanceTo(a.ownCorner);
  if (pattern == u"L") {
    const bool ownStartsAtCorner = !StartOf(a.own.m_geometry).isEqualTo(a.ownFar, gModuleTol);
    const int boundId = ownStartsAtCorner ? a.own.m_nEnd : a.own.m_nStart;
    const KyGePoint3d bound = a.corner + turned * ownLength;
    return StorePoint(*this, boundId, bound) && StoreLine(*this, a.ownId, a.ownCorner, bound, ownStartsAtCorner);
  }
  const bool ownBendOther =
      pattern == u"LBL" && v.S(0).m_nId == a.ownId && v.S(1).m_nId == a.bendId && v.S(2).m_nId == a.otherId;
  if (ownBendOther)
    return TurnOwnAcrossBend(a, sideAxis, turned, ownLength);
  const bool ownThird = pattern == u"LBL" && v.S(2).m_nId == a.ownId;
  if (pattern != u"LL" && pattern != u"LBLBL" && !ownThird)
    return false;
  // G0 keeps its line; S0 takes the length up to where that line meets the new direction.
  const KyGePoint3d g0s = StartOf(v.G(0)), g0e = EndOf(v.G(0));
  const KyGeVector3d g0 = Unit(g0e - g0s);
  KyGePoint3d hit;
  if (!LocusOnFirstLine(g0s, g0e, g0, a.corner, a.u1, a.u2, a.otherFar, turned, a.theta, hit))
    return false;
  if ((hit - g0s).dotProduct(g0) <= 0.0)
    return false;
  double length = hit.distanceTo(g0s);
  if (v.segments() > 1 && IsArc(v.G(1))) {
    const double alpha = (-g0).angleTo(Unit(a.corner - hit));
    if (alpha <= kValueTol || std::fabs(alpha - kPi) <= kValueTol)
      return false;
    length -= TangentLength(RadiusOf(v.G(1)), alpha);
  }
  return ReshapeLineAsMode3(v.S(0), length, !v.f(0));
}

// Own segment, bend, other segment: the own segment keeps its length beyond its tangent
// point and the bend is laid again between the two new tangent points.
bool KyRouteManager::TurnOwnAcrossBend(const AngleReshape& a, const KyGeVector3d& sideAxis, const KyGeVector3d& turned,
                                       double ownLength) {
  const KyGePoint3d far = a.corner + turned * (ownLength + a.t);
  const KyGePoint3d ownTangent = a.corner + turned * a.t;
  const KyGePoint3d otherTangent = a.corner + a.u2 * a.t;
  KyGeVector3d half = a.u2;
  half.rotateBy(a.theta / 2.0, sideAxis);
  const KyGePoint3d middle = a.corner + half * (a.r / std::fabs(std::sin(a.theta / 2.0)) - a.r);
  const bool ownStartsAtCorner = !StartOf(a.own.m_geometry).isEqualTo(a.ownFar, gModuleTol);
  const bool otherStartsAtCorner = !StartOf(a.other.m_geometry).isEqualTo(a.otherFar, gModuleTol);
  const int ownFarId = ownStartsAtCorner ? a.own.m_nEnd : a.own.m_nStart;
  const int ownBendId = ownStartsAtCorner ? a.own.m_nStart : a.own.m_nEnd;
  const int otherBendId = otherStartsAtCorner ? a.other.m_nStart : a.other.m_nEnd;
  if (!StorePoint(*this, ownFarId, far) || !StorePoint(*this, ownBendId, ownTangent) ||
      !StorePoint(*this, otherBendId, otherTangent) || !StoreLine(*this, a.ownId, ownTangent, far, ownStartsAtCorner) ||
      !StoreLine(*this, a.otherId, otherTangent, a.otherFar, otherStartsAtCorner))
    return false;
  const bool bendFromOther = a.bendSegment.m_nStart == otherBendId;
  KyGeCircArc3d arc;
  KyGe::ErrorCondition error = KyGe::kOk;
  arc.set(bendFromOther ? otherTangent : ownTangent, middle, bendFromOther ? ownTangent : otherTangent, error);
  if (error != KyGe::kOk)
    return false;
  KyrEntityGeometry geometry;
  geometry.setArc(arc);
  return StoreGeometry(*this, a.bendSegment.m_nId, geometry);
}

bool KyRouteManager::TurnAttachedBranch(const AngleReshape& a) {
  KyGeVector3d w = Unit((a.ownFar - a.ownCorner).crossProduct(a.otherFar - a.otherCorner));
  if (w.isZeroLength(gModuleTol))
    return false;
  if (!a.kind2) {
    const KyGeMatrix3d turn = KyGeMatrix3d::rotation(a.delta, w, a.corner);
    for (int c = 0; c < m_subrouteChains.GetSize(); ++c)
      if (!MoveChain(*this, ChainView{m_subrouteChains.GetData()[c]}, 0, 0, turn))
        return false;
    return true;
  }
  const ChainView v{m_subrouteChains.GetData()[0]};
  if (v.segments() < 3 || v.S(1).m_nId != a.bendId || v.points() < 2)
    return false;
  // The bend in chain order, from the other line's corner end, counted from its start.
  KyGeCircArc3d oriented;
  if (!v.G(1).getArc(oriented))
    return false;
  oriented = FromStart(oriented);
  KyGeVector3d sideAxis = Unit(a.u2.crossProduct(a.u1));
  KyGeVector3d target = a.u2;
  target.rotateBy(a.theta, sideAxis);
  double sweepAngle = a.theta;
  if (a.theta < 0.0) {
    // Mirrored across the plane through the other line that holds w.
    const KyGeVector3d mirror = Unit(a.u2.crossProduct(w));
    auto reflectPoint = [&](const KyGePoint3d& p) { return p - mirror * (2.0 * (p - a.corner).dotProduct(mirror)); };
    auto reflectVector = [&](const KyGeVector3d& x) { return x - mirror * (2.0 * x.dotProduct(mirror)); };
    oriented = KyGeCircArc3d(reflectPoint(oriented.center()), reflectVector(oriented.normal()) * -1.0,
                             reflectVector(oriented.refVec()), oriented.radius(), 0.0,
                             oriented.endAng() - oriented.startAng());
    sweepAngle = -a.theta;
  }
  const KyGePoint3d oldEnd = EndOf(v.G(1));
  KyGeCircArc3d reshaped = oriented;
  reshaped.setAngles(0.0, kPi - sweepAngle);
  const KyGePoint3d newEnd = reshaped.endPoint();
  const KyGeVector3d d = newEnd - oldEnd;
  const double turnAngle = a.u1.angleTo(target, w);
  KyGeMatrix3d placed = KyGeMatrix3d::rotation(turnAngle, w, newEnd);
  placed.postMultBy(KyGeMatrix3d::translation(d));
  if (!StorePoint(*this, v.P(1).m_nId, At(v.P(1)) + d) || !MoveChain(*this, v, 2, 2, placed))
    return false;
  for (int c = 1; c < m_subrouteChains.GetSize(); ++c)
    if (!MoveChain(*this, ChainView{m_subrouteChains.GetData()[c]}, 2, 2, placed))
      return false;
  return StoreArc(*this, v.S(1).m_nId, reshaped, v.f(1));
}

bool KyRouteManager::ApplyDimensionValueToSubroute(RouteDimension dimension, double degrees) {
  AngleReshape a;
  if (!ReadAngleReshape(dimension, degrees, a))
    return false;
  if (a.mode == 6 || a.mode == 7)
    return SlideCornerAlongOther(a);
  // The turns read the own segment's subroute from its bound end outward (across a bend, the
  // other segment and the bend in front). Another selection, a line's subroute walked over the
  // corner, holds no such chain: turned from it, the value changed nothing or turned the other
  // segment, and was taken as applied. It is refused.
  const bool ownStartsAtCorner = !StartOf(a.own.m_geometry).isEqualTo(a.ownFar, gModuleTol);
  const int boundId = ownStartsAtCorner ? a.own.m_nEnd : a.own.m_nStart;
  const auto fromBound = [&](const SubrouteChain& chain, bool first) {
    const int own = a.kind2 && first ? 2 : 0;
    const auto segmentIs = [&](int i, int id) {
      return chain.m_segments.GetSize() > i && chain.m_segments.GetData()[i].m_nId == id;
    };
    if (own == 2 && (!segmentIs(0, a.otherId) || !segmentIs(1, a.bendId)))
      return false;
    return segmentIs(own, a.ownId) &&
           (chain.m_points.GetSize() <= own || chain.m_points.GetData()[own].m_nId == boundId);
  };
  if (m_subrouteChains.GetSize() == 0 || !fromBound(m_subrouteChains.GetData()[0], true))
    return false;
  if ((a.mode == 10 || a.mode == 11) && !a.kind2)
    for (int c = 1; c < m_subrouteChains.GetSize(); ++c)
      if (!fromBound(m_subrouteChains.GetData()[c], false))
        return false;
  if (a.mode == 8 || a.mode == 9)
    return TurnOwnSegment(a);
  // Modes 10 and 11: the attached branch turns about the corner.
  return TurnAttachedBranch(a);
}
