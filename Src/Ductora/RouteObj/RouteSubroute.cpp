// What a new dimension value moves: the subroute. A mode chooses the rule (1 to 5 for a
// segment dimension, 6 to 11 for an angle); the result is a flat list of point and segment
// ids, shown in its own colour, and chains of snapshots from the moving end outward that
// the reshape works through. The walks keep their own stack, so that a route of any length
// is walked without deep recursion.
#include "RouteObj/RouteManager.h"

#include "PipeSettings.h"
#include "RouteObj/RouteManagerUtil.h"

#include <KyrTolerance.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace {

constexpr double kHalfTurnTol = 1e-4;

// An arc whose sweep is a half turn.
bool IsHalfCircle(const KyrEntityGeometry& geometry) {
  KyGeCircArc3d arc;
  return geometry.getArc(arc) && std::fabs((arc.endAng() - arc.startAng()) - std::numbers::pi) <= kHalfTurnTol;
}

bool IsLine(const KyrEntityGeometry& geometry) { return geometry.getType() == KYRGEOM_LINE; }

} // namespace

// ---- The subroute list ----

namespace {

// Ids below this are counted in the flat table; a route gives its ids from 0 upward.
constexpr int kFlatSubrouteIds = 1 << 22;

// How far ahead HighlightSubroute asks for memory, in ids: an object's record first, then
// its preview entity (whose address the record holds) once the record came in. Each is a
// read that would otherwise wait on the one before it, for every object of a long subroute.
constexpr int kHighlightAhead = 16;
constexpr int kEntityAhead = 8;

} // namespace

void KyRouteManager::AddSubrouteId(int id) {
  m_subrouteIds.Add(id);
  if (id >= 0 && id < kFlatSubrouteIds) {
    if (static_cast<size_t>(id) >= m_subrouteIdCounts.size())
      m_subrouteIdCounts.resize(
          std::min(std::max(static_cast<size_t>(id) + 1, 2 * m_subrouteIdCounts.size()), size_t{kFlatSubrouteIds}), 0);
    ++m_subrouteIdCounts[static_cast<size_t>(id)];
  } else {
    ++m_otherSubrouteIdCounts[id];
  }
}

bool KyRouteManager::InSubroute(int id) const {
  if (id >= 0 && id < kFlatSubrouteIds)
    return static_cast<size_t>(id) < m_subrouteIdCounts.size() && m_subrouteIdCounts[static_cast<size_t>(id)] != 0;
  return m_otherSubrouteIdCounts.count(id) != 0;
}

void KyRouteManager::RemoveSubrouteId(int id) {
  for (int i = 0; i < m_subrouteIds.GetSize(); ++i)
    if (m_subrouteIds.GetData()[i] == id) {
      m_subrouteIds.RemoveAt(i);
      if (id >= 0 && id < kFlatSubrouteIds) {
        --m_subrouteIdCounts[static_cast<size_t>(id)]; // listed, so counted
      } else {
        auto found = m_otherSubrouteIdCounts.find(id);
        if (found != m_otherSubrouteIdCounts.end() && --found->second == 0)
          m_otherSubrouteIdCounts.erase(found);
      }
      return;
    }
}

void KyRouteManager::ClearSubroute() {
  TrimFirstChain();
  // Only the listed ids have counts: the table is cleared in the time of the list.
  for (int i = 0; i < m_subrouteIds.GetSize(); ++i) {
    const int id = m_subrouteIds.GetData()[i];
    if (id >= 0 && id < kFlatSubrouteIds)
      m_subrouteIdCounts[static_cast<size_t>(id)] = 0;
  }
  m_otherSubrouteIdCounts.clear();
  m_subrouteIds.SetSize(0);
  if (m_subrouteChains.GetSize() > 0) {
    SubrouteChain& first = m_subrouteChains.GetData()[0];
    // The snapshots stay made: the next selection writes over them (AppendPointSnapshot).
    first.m_directions.SetSize(0);
    first.m_geometry.SetSize(0);
    m_spareChain.m_points.Swap(first.m_points);
    m_spareChain.m_segments.Swap(first.m_segments);
    m_spareChain.m_directions.Swap(first.m_directions);
    m_spareChain.m_geometry.Swap(first.m_geometry);
  }
  m_subrouteChains.RemoveAll();
}

int KyRouteManager::AddSubrouteChain() {
  const int at = m_subrouteChains.Add(SubrouteChain());
  if (at == 0) {
    SubrouteChain& first = m_subrouteChains.GetData()[0];
    first.m_points.Swap(m_spareChain.m_points);
    first.m_segments.Swap(m_spareChain.m_segments);
    first.m_directions.Swap(m_spareChain.m_directions);
    first.m_geometry.Swap(m_spareChain.m_geometry);
    m_nFirstChainPoints = 0;
    m_nFirstChainSegments = 0;
  }
  return at;
}

void KyRouteManager::TrimFirstChain() {
  if (m_nFirstChainPoints < 0)
    return;
  if (m_subrouteChains.GetSize() > 0) {
    SubrouteChain& first = m_subrouteChains.GetData()[0];
    if (first.m_points.GetSize() > m_nFirstChainPoints)
      first.m_points.SetSize(m_nFirstChainPoints);
    if (first.m_segments.GetSize() > m_nFirstChainSegments)
      first.m_segments.SetSize(m_nFirstChainSegments);
  }
  m_nFirstChainPoints = -1;
  m_nFirstChainSegments = -1;
}

KyRoutePoint* KyRouteManager::ReusedSnapshot(KyRoutePointArray& points) {
  if (m_nFirstChainPoints < 0 || m_subrouteChains.GetSize() == 0 || &points != &m_subrouteChains.GetData()[0].m_points)
    return nullptr;
  if (m_nFirstChainPoints < points.GetSize())
    return &points.GetData()[m_nFirstChainPoints++];
  // Past the kept ones: appended, and counted so that the trim keeps it.
  ++m_nFirstChainPoints;
  return nullptr;
}

KyRouteSegment* KyRouteManager::ReusedSnapshot(KyRouteSegmentArray& segments) {
  if (m_nFirstChainSegments < 0 || m_subrouteChains.GetSize() == 0 ||
      &segments != &m_subrouteChains.GetData()[0].m_segments)
    return nullptr;
  if (m_nFirstChainSegments < segments.GetSize())
    return &segments.GetData()[m_nFirstChainSegments++];
  ++m_nFirstChainSegments;
  return nullptr;
}

// Snapshots in world coordinates. They own no graphics and are made field by field: a copy
// of the record would take and let go of a reference on each of its preview entities.
void KyRouteManager::FillPointSnapshot(KyRoutePoint& point, const KyRoutePoint& stored) const {
  point.m_nId = stored.m_nId;
  point.m_geometry = stored.m_geometry;
  point.m_dwFlags = stored.m_dwFlags;
  point.m_idRefA = stored.m_idRefA;
  point.m_idRefB = stored.m_idRefB;
  point.m_outgoing = stored.m_outgoing;
  point.m_incoming = stored.m_incoming;
  point.m_xAxis = stored.m_xAxis;
  point.m_yAxis = stored.m_yAxis;
  point.m_zAxis = stored.m_zAxis;
  point.m_fittingKinds = stored.m_fittingKinds;
  PointToWorld(point);
}

void KyRouteManager::FillSegmentSnapshot(KyRouteSegment& segment, const KyRouteSegment& stored) const {
  segment.m_nId = stored.m_nId;
  segment.m_geometry = stored.m_geometry;
  segment.m_dwFlags = stored.m_dwFlags;
  segment.m_idRefA = stored.m_idRefA;
  segment.m_idRefB = stored.m_idRefB;
  segment.m_nStart = stored.m_nStart;
  segment.m_nEnd = stored.m_nEnd;
  SegmentToWorld(segment);
}

void KyRouteManager::AppendPointSnapshot(KyRoutePointArray& points, int id) {
  const KyRoutePoint* stored = FindPoint(id);
  if (!stored)
    return;
  if (KyRoutePoint* reused = ReusedSnapshot(points)) {
    // As a new snapshot is: no graphics (a copy made of it may have been given some).
    reused->DetachGraphics();
    FillPointSnapshot(*reused, *stored);
    return;
  }
  // Long chains grow by their own size: the array's own growth stops doubling at a
  // megabyte, which makes a chain of many thousand snapshots copy itself over and over.
  if (points.GetSize() >= 1024)
    points.SetSize(points.GetSize(), points.GetSize());
  // Made in place (no temporary record copied in); may move the block: index only after it.
  const int at = points.GetSize();
  points.SetSize(at + 1);
  FillPointSnapshot(points.GetData()[at], *stored);
}

void KyRouteManager::AppendSegmentSnapshot(KyRouteSegmentArray& segments, int id) {
  const KyRouteSegment* stored = FindSegment(id);
  if (!stored)
    return;
  if (KyRouteSegment* reused = ReusedSnapshot(segments)) {
    reused->DetachGraphics();
    FillSegmentSnapshot(*reused, *stored);
    return;
  }
  if (segments.GetSize() >= 1024)
    segments.SetSize(segments.GetSize(), segments.GetSize());
  const int at = segments.GetSize();
  segments.SetSize(at + 1);
  FillSegmentSnapshot(segments.GetData()[at], *stored);
}

KyRoutePoint KyRouteManager::PointSnapshot(int id) const {
  KyRoutePoint point;
  if (const KyRoutePoint* stored = FindPoint(id))
    FillPointSnapshot(point, *stored);
  return point;
}

KyRouteSegment KyRouteManager::SegmentSnapshot(int id) const {
  KyRouteSegment segment;
  if (const KyRouteSegment* stored = FindSegment(id))
    FillSegmentSnapshot(segment, *stored);
  return segment;
}

bool KyRouteManager::HighlightSubroute(bool on) {
  ForgetShownState();
  const DWORD subroute = static_cast<DWORD>(PipeDisplaySettings.routeFlag10Color);
  const int count = m_subrouteIds.GetSize();
  for (int i = 0; i < count; ++i) {
    // A long subroute's records and entities lie apart in memory: what the objects some
    // ids ahead need is asked for while this one is done.
    if (i + kHighlightAhead < count) {
      if (const KyRouteObject* next = FindRouteObject(m_subrouteIds.GetData()[i + kHighlightAhead])) {
        __builtin_prefetch(&next->m_dwFlags, 1);
        __builtin_prefetch(&next->m_pGraphics);
      }
    }
    if (i + kEntityAhead < count) {
      const KyRouteObject* next = FindRouteObject(m_subrouteIds.GetData()[i + kEntityAhead]);
      if (const IKyPreviewEntity* entity = next ? next->m_pGraphics.GetInterfacePtr() : nullptr) {
        const char* bytes = reinterpret_cast<const char*>(entity);
        __builtin_prefetch(bytes, 1);
        __builtin_prefetch(bytes + 64, 1);
      }
    }
    KyRouteObject* object = FindRouteObject(m_subrouteIds.GetData()[i]);
    if (!object)
      continue;
    if (on)
      object->m_dwFlags |= KYRROUTE_SUBROUTE;
    else
      object->m_dwFlags &= ~static_cast<DWORD>(KYRROUTE_SUBROUTE);
    // Off, an object goes back to the colour of its remaining state (a locked one stays
    // in the lock colour).
    if (object->m_pGraphics)
      object->m_pGraphics->geometry(true).setColor(on ? subroute : ObjectColour(object->m_dwFlags));
  }
  return m_subrouteIds.GetSize() > 0;
}

// ---- Segments ----

bool KyRouteManager::HighlightSegment(int segmentId, bool on) {
  KyRouteSegment* segment = FindSegment(segmentId);
  if (!m_pPreview || !segment)
    return false;
  if (on)
    segment->m_dwFlags |= KYRROUTE_HIGHLIGHT;
  else
    segment->m_dwFlags &= ~static_cast<DWORD>(KYRROUTE_HIGHLIGHT);
  if (segment->m_pDimGraphics && segment->m_pDimGraphics->geometry(false).GetSize() > 1)
    segment->m_pDimGraphics->geometry(true).GetData()[1].setIProperty(KYRGEOM_PROP_TRANSPARENCY, on ? 100 : 0);
  HighlightSubroute(false);
  if (on) {
    const KyrEntityGeometry& geometry = segment->m_geometry;
    if (IsLine(geometry))
      m_nSubrouteMode = 5;
    else if (geometry.getType() == KYRGEOM_ARC)
      m_nSubrouteMode = IsHalfCircle(geometry) ? 2 : 1;
    else
      m_nSubrouteMode = 12;
    SelectSegmentSubroute(segmentId, false);
    HighlightSubroute(true);
  }
  segment = FindSegment(segmentId);
  UpdateObjectColour(segment);
  UpdateDimensionColour(segmentId);
  m_pPreview->update(0, 1);
  return true;
}

bool KyRouteManager::SetSubrouteMode(int mode, int segmentId) {
  if (mode == m_nSubrouteMode)
    return true;
  const int old = m_nSubrouteMode;
  m_nSubrouteMode = mode;
  if (SelectSegmentSubroute(segmentId, false))
    return true;
  m_nSubrouteMode = old;
  SelectSegmentSubroute(segmentId, false);
  return false;
}

bool KyRouteManager::SelectSegmentSubroute(int segmentId, bool cycle) {
  if (segmentId == -1)
    return false;
  HighlightSubroute(false);
  ClearSubroute();
  m_nDimensionedSegment = segmentId;
  KyRouteSegment* segment = FindSegment(segmentId);
  if (!segment)
    return false;
  const KyRoutePoint* start = FindPoint(segment->m_nStart);
  const KyRoutePoint* end = FindPoint(segment->m_nEnd);
  if (!start || !end)
    return false;
  const bool halfCircle = IsHalfCircle(segment->m_geometry);
  if (cycle) {
    switch (m_nSubrouteMode) {
    case 1: m_nSubrouteMode = 2; break;
    case 2:
      if (halfCircle)
        return false;
      m_nSubrouteMode = 1;
      break;
    case 3: m_nSubrouteMode = 4; break;
    case 4: m_nSubrouteMode = 5; break;
    case 5: m_nSubrouteMode = 3; break;
    default: break;
    }
  }
  const bool startMoves = (segment->m_dwFlags & KYRROUTE_DIM_BIT) != 0;
  const int startId = segment->m_nStart, endId = segment->m_nEnd;
  const int routeSize = m_points.GetCount() + m_segments.GetCount();
  switch (m_nSubrouteMode) {
  case 1: {
    UpdateSegmentDimensionGeometry(segment);
    if (halfCircle)
      return false;
    if ((segment->m_dwFlags | start->m_dwFlags | end->m_dwFlags) & KYRROUTE_LOCKED)
      break;
    AddSubrouteId(startId);
    AddSubrouteId(endId);
    for (const KyRoutePoint* point : {start, end}) {
      for (int i = 0; i < point->m_incoming.GetSize(); ++i)
        AddSubrouteId(point->m_incoming.GetData()[i]);
      for (int i = 0; i < point->m_outgoing.GetSize(); ++i)
        AddSubrouteId(point->m_outgoing.GetData()[i]);
    }
    break;
  }
  case 2: {
    UpdateSegmentDimensionGeometry(segment);
    if (segment->m_dwFlags & KYRROUTE_LOCKED)
      break;
    const int first = AddSubrouteChain(); // may move the chains: index only after it
    AppendSegmentSnapshot(m_subrouteChains.GetData()[first].m_segments, segmentId);
    CollectSubroute(routeSize, startMoves ? startId : endId, true, true, 0);
    TrimFirstChain();
    break;
  }
  case 3:
  case 4:
  case 5: {
    if (!IsLine(segment->m_geometry))
      return false;
    const int first = AddSubrouteChain(); // may move the chains: index only after it
    AppendSegmentSnapshot(m_subrouteChains.GetData()[first].m_segments, segmentId);
    // The fixed end is listed while the walk runs, so that no walk crosses it.
    const int fixed = startMoves ? endId : startId;
    AddSubrouteId(fixed);
    const int depth = m_nSubrouteMode == 3 ? 0 : m_nSubrouteMode == 4 ? 1 : routeSize;
    CollectSubroute(depth, startMoves ? startId : endId, true, true, 0);
    TrimFirstChain();
    RemoveSubrouteId(fixed);
    break;
  }
  default: break;
  }
  TrimFirstChain();
  HighlightSubroute(true);
  for (int c = 0; c < m_subrouteChains.GetSize(); ++c) {
    SubrouteChain& chain = m_subrouteChains.GetData()[c];
    for (int i = 0; i < chain.m_points.GetSize(); ++i)
      chain.m_points.GetData()[i].m_dwFlags |= KYRROUTE_SUBROUTE;
    for (int i = 1; i < chain.m_segments.GetSize(); ++i)
      chain.m_segments.GetData()[i].m_dwFlags |= KYRROUTE_SUBROUTE;
  }
  segment = FindSegment(segmentId);
  BuildSubrouteChains(segment && !(segment->m_dwFlags & KYRROUTE_DIM_BIT));
  return true;
}

// ---- Angles ----

bool KyRouteManager::SelectDimensionSubroute(const DimensionKey& key, bool cycle) {
  HighlightSubroute(false);
  ClearSubroute();
  m_currentDimension = key;
  RouteDimension* dimension = m_dimensions.Lookup(key);
  if (!dimension || !(dimension->m_nFlags & 0x3F))
    return false;
  int mode = 0;
  for (int i = 0; i < 6 && !mode; ++i)
    if (dimension->m_nFlags & (0x100 << i))
      mode = 6 + i;
  if (!mode)
    return false;
  m_nSubrouteMode = mode;
  const KyRouteSegment* s1 = FindSegment(key.m_nFirst);
  const KyRouteSegment* s2 = FindSegment(key.m_nSecond);
  if (!s1 || !s2 || !FindPoint(s1->m_nStart) || !FindPoint(s1->m_nEnd) || !FindPoint(s2->m_nStart) ||
      !FindPoint(s2->m_nEnd))
    return false;
  const KyRouteSegment* bend = nullptr;
  if (dimension->m_nKind == 1 && !FindPoint(key.m_nThird))
    return false;
  if (dimension->m_nKind == 2 && !(bend = FindSegment(key.m_nThird)))
    return false;
  if (cycle) {
    const int allowed = dimension->m_nFlags & 0x3F;
    auto pick = [&](int a, int b) {
      if (allowed & (1 << (a - 6)))
        return a;
      if (allowed & (1 << (b - 6)))
        return b;
      return mode;
    };
    int next = mode;
    switch (mode) {
    case 6: next = pick(8, 9); break;
    case 7: next = pick(9, 8); break;
    case 8: next = pick(10, 11); break;
    case 9: next = pick(11, 10); break;
    case 10: next = pick(6, 7); break;
    case 11: next = pick(7, 6); break;
    default: break;
    }
    if (next != mode) {
      dimension->m_nFlags = (dimension->m_nFlags & ~0xFF00) | (0x100 << (next - 6));
      mode = next;
      m_nSubrouteMode = mode;
    }
  }
  BuildDimensionGeometry(*dimension);
  // Each segment's end at the corner and its far end (the end at its line's far point).
  const KyGePoint3d far1 = dimension->m_points[1], far2 = dimension->m_points[3];
  auto ends = [&](const KyRouteSegment* s, const KyGePoint3d& far, int& corner, int& bound) {
    const bool startFar = WorldPosition(*FindPoint(s->m_nStart)).isEqualTo(far, gModuleTol);
    corner = startFar ? s->m_nEnd : s->m_nStart;
    bound = startFar ? s->m_nStart : s->m_nEnd;
  };
  int corner1 = -1, bound1 = -1, corner2 = -1, bound2 = -1;
  ends(s1, far1, corner1, bound1);
  ends(s2, far2, corner2, bound2);
  const int id1 = s1->m_nId, id2 = s2->m_nId;
  const bool s1StartsAtCorner = s1->m_nStart == corner1;
  const bool s2StartsAtCorner = s2->m_nStart == corner2;
  const int routeSize = m_points.GetCount() + m_segments.GetCount();
  // Modes 7, 8 and 10 work on the first segment, 6, 9 and 11 on the second.
  const int own = (mode == 7 || mode == 8 || mode == 10) ? id1 : id2;
  const int ownChain = AddSubrouteChain(); // may move the chains: index only after it
  AppendSegmentSnapshot(m_subrouteChains.GetData()[ownChain].m_segments, own);
  m_nDimensionedSegment = own;
  auto addUnique = [&](int id) {
    if (id != -1 && !InSubroute(id))
      AddSubrouteId(id);
  };
  switch (mode) {
  case 6:
  case 7: {
    // The corner slides along the other segment: one step of mode 3 from it.
    const int corner = mode == 6 ? corner2 : corner1;
    const bool starting = mode == 6 ? true : !s1StartsAtCorner;
    const bool ending = mode == 6 ? true : s1StartsAtCorner;
    m_nSubrouteMode = 3;
    CollectSubroute(0, corner, starting, ending, 0);
    TrimFirstChain();
    m_nSubrouteMode = mode;
    addUnique(id1);
    addUnique(id2);
    if (dimension->m_nKind == 1)
      addUnique(key.m_nThird);
    break;
  }
  default: {
    const bool first = mode == 8 || mode == 10;
    const int bound = first ? bound1 : bound2;
    if (mode == 8 || mode == 9)
      CollectDimensionSubroute(bound, true, true, 0);
    else
      CollectSubroute(routeSize, bound, true, true, 0);
    TrimFirstChain();
    addUnique(bound);
    addUnique(own);
    if (dimension->m_nKind == 2) {
      const int other = first ? id2 : id1;
      addUnique(other);
      // The bend and the other straight go in front, so that the chain reads from the
      // other straight over the bend into the turned one.
      SubrouteChain& c = m_subrouteChains.GetData()[0];
      c.m_segments.InsertAt(0, SegmentSnapshot(bend->m_nId));
      c.m_segments.InsertAt(0, SegmentSnapshot(other));
      const int boundSide = first ? corner1 : corner2;
      const int otherSide = first ? corner2 : corner1;
      c.m_points.InsertAt(0, PointSnapshot(boundSide));
      c.m_points.InsertAt(0, PointSnapshot(otherSide));
      addUnique(bend->m_nId);
      addUnique(bend->m_nStart);
      addUnique(bend->m_nEnd);
      if (mode == 10 || mode == 11) {
        const KyRouteSegment* dropped = mode == 10 ? s2 : s1;
        for (int id : {dropped->m_nId, dropped->m_nStart, dropped->m_nEnd})
          while (InSubroute(id))
            RemoveSubrouteId(id);
      }
    }
    break;
  }
  }
  TrimFirstChain();
  HighlightSubroute(true);
  for (int c = 0; c < m_subrouteChains.GetSize(); ++c) {
    SubrouteChain& each = m_subrouteChains.GetData()[c];
    for (int i = 0; i < each.m_points.GetSize(); ++i)
      each.m_points.GetData()[i].m_dwFlags |= KYRROUTE_SUBROUTE;
    for (int i = 0; i < each.m_segments.GetSize(); ++i)
      each.m_segments.GetData()[i].m_dwFlags |= KYRROUTE_SUBROUTE;
  }
  const bool flag = (mode == 6 || mode == 9 || mode == 11) ? s2StartsAtCorner : s1StartsAtCorner;
  BuildSubrouteChains(flag);
  return true;
}

// ---- Walks ----

bool KyRouteManager::CollectSubrouteStep(int pointId, bool followStarting, bool followEnding, int chain,
                                         std::vector<std::pair<int, int>>& taken) {
  taken.clear();
  const KyRoutePoint* point = FindPoint(pointId);
  if ((!followStarting && !followEnding) || !point || (point->m_dwFlags & KYRROUTE_LOCKED) || InSubroute(pointId) ||
      chain < 0 || chain >= m_subrouteChains.GetSize())
    return false;
  AddSubrouteId(pointId);
  std::vector<int> candidates;
  auto consider = [&](const KyrIntArray& ids) {
    for (int i = 0; i < ids.GetSize(); ++i) {
      const int id = ids.GetData()[i];
      if (id == m_nDimensionedSegment || InSubroute(id))
        continue;
      AddSubrouteId(id);
      if (FindSegment(id))
        candidates.push_back(id);
    }
  };
  if (followStarting)
    consider(point->m_outgoing);
  if (followEnding)
    consider(point->m_incoming);
  AppendPointSnapshot(m_subrouteChains.GetData()[chain].m_points, pointId);
  for (size_t i = 0; i < candidates.size(); ++i) {
    int into = chain;
    if (i > 0) {
      // The copy takes the chain's snapshots only, not those kept for writing over.
      TrimFirstChain();
      // Made empty first and filled in place: one copy of the chain, not two.
      into = m_subrouteChains.Add(SubrouteChain());
      m_subrouteChains.GetData()[into] = m_subrouteChains.GetData()[chain];
    }
    taken.emplace_back(candidates[i], into);
  }
  for (const auto& [id, into] : taken)
    AppendSegmentSnapshot(m_subrouteChains.GetData()[into].m_segments, id);
  return true;
}

bool KyRouteManager::CollectSubroute(int depth, int pointId, bool followStarting, bool followEnding, int chain) {
  struct Walk {
    int depth;
    int point;
    int chain;
    bool starting;
    bool ending;
    bool branch; // a CollectBranch in place of a step
  };
  std::vector<Walk> pending{{depth, pointId, chain, followStarting, followEnding, false}};
  std::vector<std::pair<int, int>> taken;
  bool first = true;
  bool answer = true;
  while (!pending.empty()) {
    const Walk walk = pending.back();
    pending.pop_back();
    if (walk.branch) {
      CollectBranch(walk.point, walk.chain);
      continue;
    }
    const bool stepped = CollectSubrouteStep(walk.point, walk.starting, walk.ending, walk.chain, taken);
    if (first)
      answer = stepped;
    first = false;
    // Pushed last to first, so that each candidate's walk ends before the next one's starts.
    for (size_t i = taken.size(); i-- > 0;) {
      const auto [id, into] = taken[i];
      const KyRouteSegment* segment = FindSegment(id);
      const int far = segment->m_nStart == walk.point ? segment->m_nEnd : segment->m_nStart;
      const int type = segment->m_geometry.getType();
      if (type == KYRGEOM_LINE) {
        if (walk.depth > 0)
          pending.push_back({walk.depth - 1, far, into, true, true, false});
        else if (walk.depth == 0 && m_nSubrouteMode == 3)
          pending.push_back({0, far, into, false, false, true});
      } else if (type == KYRGEOM_ARC && walk.depth >= 0) {
        pending.push_back({walk.depth, far, into, true, true, false});
      }
    }
  }
  return answer;
}

bool KyRouteManager::CollectDimensionSubroute(int pointId, bool followStarting, bool followEnding, int chain) {
  std::vector<std::pair<int, int>> taken;
  if (!CollectSubrouteStep(pointId, followStarting, followEnding, chain, taken))
    return false;
  for (const auto& [id, into] : taken) {
    const KyRouteSegment* segment = FindSegment(id);
    const int far = segment->m_nStart == pointId ? segment->m_nEnd : segment->m_nStart;
    if (segment->m_geometry.getType() == KYRGEOM_LINE)
      CollectBranch(far, into);
    else if (segment->m_geometry.getType() == KYRGEOM_ARC)
      CollectSubroute(-1, far, true, true, into);
  }
  return true;
}

bool KyRouteManager::CollectBranch(int pointId, int chain) {
  const KyRoutePoint* point = FindPoint(pointId);
  if (!point || point->m_outgoing.GetSize() + point->m_incoming.GetSize() > 2 || chain < 0 ||
      chain >= m_subrouteChains.GetSize())
    return false;
  std::vector<int> arcs;
  int far = -1;
  for (const KyrIntArray* list : {&point->m_outgoing, &point->m_incoming})
    for (int i = 0; i < list->GetSize(); ++i) {
      const int id = list->GetData()[i];
      const KyRouteSegment* segment = FindSegment(id);
      if (!segment || segment->m_geometry.getType() != KYRGEOM_ARC || InSubroute(id))
        continue;
      arcs.push_back(id);
      far = segment->m_nStart == pointId ? segment->m_nEnd : segment->m_nStart;
    }
  if (arcs.empty())
    return false;
  // A locked point, or one the subroute already holds (the fixed end on a loop), ends the
  // branch before anything is taken.
  const KyRoutePoint* farPoint = FindPoint(far);
  if ((point->m_dwFlags & KYRROUTE_LOCKED) || InSubroute(pointId) || !farPoint ||
      (farPoint->m_dwFlags & KYRROUTE_LOCKED) || InSubroute(far))
    return false;
  SubrouteChain& into = m_subrouteChains.GetData()[chain];
  for (int id : arcs) {
    AddSubrouteId(id);
    AppendSegmentSnapshot(into.m_segments, id);
  }
  AddSubrouteId(pointId);
  AppendPointSnapshot(into.m_points, pointId);
  AddSubrouteId(far);
  AppendPointSnapshot(into.m_points, far);
  for (const KyrIntArray* list : {&farPoint->m_outgoing, &farPoint->m_incoming})
    for (int i = 0; i < list->GetSize(); ++i) {
      const KyRouteSegment* segment = FindSegment(list->GetData()[i]);
      if (segment && segment->m_geometry.getType() == KYRGEOM_LINE) {
        AddSubrouteId(segment->m_nId);
        AppendSegmentSnapshot(into.m_segments, segment->m_nId);
        return true;
      }
    }
  return true;
}

bool KyRouteManager::BuildSubrouteChains(bool firstDirection) {
  if (m_subrouteChains.GetSize() == 0)
    return false;
  for (int c = 0; c < m_subrouteChains.GetSize(); ++c) {
    SubrouteChain& chain = m_subrouteChains.GetData()[c];
    // Emptied, their room kept (the first chain's comes from the last selection).
    chain.m_directions.SetSize(0);
    chain.m_geometry.SetSize(0);
    KyGePoint3d a, b;
    if (chain.m_segments.GetSize() == 0 || !chain.m_segments.GetData()[0].m_geometry.getLine(a, b))
      return false;
    std::u16string pattern = u"L";
    chain.m_directions.Add(firstDirection ? 1 : 0);
    KyrEntityGeometry geometry;
    geometry.setLine(firstDirection ? a : b, firstDirection ? b : a);
    chain.m_geometry.Add(geometry);
    for (int i = 1; i < chain.m_segments.GetSize(); ++i) {
      const KyRouteSegment& segment = chain.m_segments.GetData()[i];
      KyGePoint3d c0;
      const bool hasPoint = i - 1 < chain.m_points.GetSize() && chain.m_points.GetData()[i - 1].m_geometry.getPoint(c0);
      KyGeCircArc3d arc;
      KyrEntityGeometry oriented;
      bool forward = false;
      if (segment.m_geometry.getLine(a, b)) {
        pattern += u'L';
        forward = hasPoint && a.isEqualTo(c0, gModuleTol);
        oriented.setLine(forward ? a : b, forward ? b : a);
      } else if (segment.m_geometry.getArc(arc)) {
        const double sweep = arc.endAng() - arc.startAng();
        pattern += std::fabs(sweep - std::numbers::pi) <= kHalfTurnTol ? u'T' : u'B';
        forward = hasPoint && arc.startPoint().isEqualTo(c0, gModuleTol);
        if (forward) {
          oriented.setArc(arc);
        } else {
          // The same circle run from the end point back to the start point: the normal
          // turned over, so that the angles still grow along the way.
          const KyGePoint3d endPoint = arc.endPoint();
          oriented.setArc(
              KyGeCircArc3d(arc.center(), arc.normal() * -1.0, endPoint - arc.center(), arc.radius(), 0.0, sweep));
        }
      } else {
        oriented = segment.m_geometry;
      }
      chain.m_directions.Add(forward ? 1 : 0);
      chain.m_geometry.Add(oriented);
    }
    chain.m_strPattern = reinterpret_cast<const WCHAR*>(pattern.c_str());
  }
  return true;
}
