// The routing command and the route's 3D sketch: the route is compared with the snapshot the
// assembly was last given, the lists of added, changed and removed points and segments are
// handed over with both states, and the references of new sketch items come back into the
// route.
#include "RouteCmd/kyrCmdPiping.h"

#include "PipeVocabulary.h"
#include "resource.h"

#include <KyManagers.h>
#include <KyrDebug.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_map>

namespace {

const char kSource[] = "Src/Ductora/RouteCmd";
constexpr double kTol = 1e-4;
constexpr int kLockBit = static_cast<int>(0x80000000u);

void TraceText(const WCHAR* text, int line) {
  KyrTraceW(text, KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, kSource, line);
}

bool SamePoint(const KyGePoint3d& a, const KyGePoint3d& b) { return a.distanceTo(b) <= kTol; }
bool SameVector(const KyGeVector3d& a, const KyGeVector3d& b) { return (a - b).length() <= kTol; }

// Lines by their ends, arcs by centre, normal, radius and ends (kinds already equal).
bool SameSegmentGeometry(const KyrEntityGeometry& a, const KyrEntityGeometry& b) {
  KyGePoint3d as, ae, bs, be;
  if (a.getLine(as, ae) && b.getLine(bs, be))
    return SamePoint(as, bs) && SamePoint(ae, be);
  KyGeCircArc3d aa, ba;
  if (a.getArc(aa) && b.getArc(ba))
    return SamePoint(aa.center(), ba.center()) && SameVector(aa.normal(), ba.normal()) &&
           std::fabs(aa.radius() - ba.radius()) <= kTol && SamePoint(aa.startPoint(), ba.startPoint()) &&
           SamePoint(aa.endPoint(), ba.endPoint());
  return false;
}

template <class Entry> const Entry* FindById(const KyrArray<Entry, const Entry&>& sorted, int id) {
  int low = 0;
  int high = sorted.GetSize();
  while (low < high) {
    const int mid = low + (high - low) / 2;
    if (sorted.GetData()[mid].m_nId < id)
      low = mid + 1;
    else
      high = mid;
  }
  return low < sorted.GetSize() && sorted.GetData()[low].m_nId == id ? &sorted.GetData()[low] : nullptr;
}

// Finds entries of a list for ids asked in rising order: a list in id order is walked once
// instead of searched for every id; any other list, or an id below the last one asked, is
// searched as FindById does.
template <class Entry> class EntryCursor {
public:
  explicit EntryCursor(const KyrArray<Entry, const Entry&>& list)
      : m_list(list), m_sorted(std::is_sorted(list.GetData(), list.GetData() + list.GetSize(),
                                              [](const Entry& a, const Entry& b) { return a.m_nId < b.m_nId; })) {}
  const Entry* Find(int id) {
    if (!m_sorted || id < m_last)
      return FindById(m_list, id);
    m_last = id;
    const Entry* data = m_list.GetData();
    while (m_at < m_list.GetSize() && data[m_at].m_nId < id)
      ++m_at;
    return m_at < m_list.GetSize() && data[m_at].m_nId == id ? &data[m_at] : nullptr;
  }

private:
  const KyrArray<Entry, const Entry&>& m_list;
  bool m_sorted;
  int m_at = 0;
  int m_last = INT_MIN;
};

// Takes out of the list, for each id, as many of its first entries as counted, keeping the order
// of the rest: one move of the list for all of them.
template <class Entry>
void RemoveFirstEntries(KyrArray<Entry, const Entry&>& list, std::unordered_map<int, int>& counts) {
  Entry* data = list.GetData();
  int kept = 0;
  for (int i = 0; i < list.GetSize(); ++i) {
    const auto found = counts.find(data[i].m_nId);
    if (found != counts.end() && found->second > 0) {
      --found->second;
      continue;
    }
    if (kept != i)
      data[kept] = data[i];
    ++kept;
  }
  list.SetSize(kept);
}

bool HasActiveDocument() {
  IKyDocument* document = nullptr;
  if (!gpKyDocManager || FAILED(gpKyDocManager->getActiveDocument(&document)) || !document)
    return false;
  document->Release();
  return true;
}

} // namespace

bool kyrCmdPiping::CompareRouteSnapshots() {
  RouteSketchSnapshot& s = m_sketch;
  s.m_removedPoints.RemoveAll();
  s.m_changedPoints.RemoveAll();
  s.m_addedPoints.RemoveAll();
  s.m_removedSegments.RemoveAll();
  s.m_changedSegments.RemoveAll();
  s.m_addedSegments.RemoveAll();

  // A first synchronisation, or one for a route whose sketch is not known: everything is new.
  const bool nothingBefore = s.m_pointsBefore.GetSize() == 0 && s.m_segmentsBefore.GetSize() == 0;
  if (nothingBefore || kyrIsNullWorkID(m_routeManager.GetHeader().m_idSketch)) {
    for (int i = 0; i < s.m_pointsAfter.GetSize(); ++i) {
      s.m_pointsAfter.GetData()[i].m_nFlags |= KYRSKETCH_ENTRY_ADDED;
      s.m_addedPoints.Add(s.m_pointsAfter.GetData()[i]);
    }
    for (int i = 0; i < s.m_segmentsAfter.GetSize(); ++i) {
      s.m_segmentsAfter.GetData()[i].m_nFlags |= KYRSKETCH_ENTRY_ADDED;
      s.m_addedSegments.Add(s.m_segmentsAfter.GetData()[i]);
    }
    return true;
  }

  EntryCursor<RoutePointEntry> pointsAfter(s.m_pointsAfter), pointsBefore(s.m_pointsBefore);
  EntryCursor<RouteSegmentEntry> segmentsAfter(s.m_segmentsAfter), segmentsBefore(s.m_segmentsBefore);
  // The entries of each id in the changed list, and how many of them a new start or end takes
  // out: the list is compacted once at the end, as many cuts each move its rest.
  std::unordered_map<int, int> changedCount, remade;
  for (int i = 0; i < s.m_pointsBefore.GetSize(); ++i) {
    const RoutePointEntry& before = s.m_pointsBefore.GetData()[i];
    RoutePointEntry* after = const_cast<RoutePointEntry*>(pointsAfter.Find(before.m_nId));
    if (!after) {
      s.m_removedPoints.Add(before);
    } else if (!SamePoint(before.m_position, after->m_position)) {
      after->m_nFlags |= KYRSKETCH_ENTRY_CHANGED;
      s.m_changedPoints.Add(*after);
    } else if ((before.m_nFlags ^ after->m_nFlags) & kLockBit) {
      after->m_nFlags |= KYRSKETCH_ENTRY_LOCK;
      s.m_changedPoints.Add(*after);
    }
  }
  for (int i = 0; i < s.m_segmentsBefore.GetSize(); ++i) {
    const RouteSegmentEntry& before = s.m_segmentsBefore.GetData()[i];
    RouteSegmentEntry* after = const_cast<RouteSegmentEntry*>(segmentsAfter.Find(before.m_nId));
    if (!after) {
      s.m_removedSegments.Add(before);
      continue;
    }
    const int was = before.m_geometry.getType();
    const int now = after->m_geometry.getType();
    KyrStringW text;
    if (was != now) {
      text.Format(u"Segment [%d] has been change geometry type from [%d] to [%d]", before.m_nId, was, now);
      TraceText(text, __LINE__);
      continue;
    }
    if (now != KYRGEOM_LINE && now != KYRGEOM_ARC) {
      text.Format(u"Segment [%d] has unsupported geometry type [%d]", before.m_nId, now);
      TraceText(text, __LINE__);
      continue;
    }
    if (!SameSegmentGeometry(before.m_geometry, after->m_geometry)) {
      after->m_nFlags |= KYRSKETCH_ENTRY_CHANGED;
      s.m_changedSegments.Add(*after);
      ++changedCount[after->m_nId];
    } else if ((before.m_nFlags ^ after->m_nFlags) & kLockBit) {
      after->m_nFlags |= KYRSKETCH_ENTRY_LOCK;
      s.m_changedSegments.Add(*after);
      ++changedCount[after->m_nId];
    }
  }
  for (int i = 0; i < s.m_pointsAfter.GetSize(); ++i) {
    RoutePointEntry& after = s.m_pointsAfter.GetData()[i];
    if (!pointsBefore.Find(after.m_nId)) {
      after.m_nFlags |= KYRSKETCH_ENTRY_ADDED;
      s.m_addedPoints.Add(after);
    }
  }
  for (int i = 0; i < s.m_segmentsAfter.GetSize(); ++i) {
    RouteSegmentEntry& after = s.m_segmentsAfter.GetData()[i];
    const RouteSegmentEntry* before = segmentsBefore.Find(after.m_nId);
    if (before && before->m_nStart == after.m_nStart && before->m_nEnd == after.m_nEnd)
      continue;
    if (before) {
      // Other end points: the sketch item cannot be changed in place, it is made again.
      const auto changed = changedCount.find(after.m_nId);
      if (changed != changedCount.end() && changed->second > 0) {
        after.m_nFlags &= ~KYRSKETCH_ENTRY_CHANGED;
        --changed->second;
        ++remade[after.m_nId];
      }
    }
    after.m_nFlags |= KYRSKETCH_ENTRY_ADDED;
    if (before)
      s.m_removedSegments.Add(after);
    s.m_addedSegments.Add(after);
  }
  if (!remade.empty())
    RemoveFirstEntries(s.m_changedSegments, remade);
  return true;
}

void kyrCmdPiping::ToSketchUnits(RoutePointEntryArray& points, RouteSegmentEntryArray& segments) {
  const double factor = RouteSketchScale();
  KyGeMatrix3d scaling;
  scaling(0, 0) = factor;
  scaling(1, 1) = factor;
  scaling(2, 2) = factor;
  TransformPointsAndSegments(scaling, points, segments);
  SortRoutePoints(points);
  SortRouteSegments(segments);
}

HRESULT kyrCmdPiping::SyncWithHost() {
  if (RoutingCommandScript* script = RoutingCommandRecorder()) {
    script->syncedPoints.clear();
    for (int i = 0; i < m_pointsBefore.GetSize(); ++i)
      script->syncedPoints.emplace_back(m_pointsBefore[i].m_nId, m_pointsBefore[i].m_position);
  }
  RecordRoutingCall(*this, "SyncWithHost");
  if (!m_p3dAssembly || !HasActiveDocument()) {
    TraceText(u"ERRRET : ", __LINE__);
    return E_FAIL;
  }

  // The route now, in host units, with the lock bit of every point and segment.
  m_routeManager.GetPointsAndSegmentsById(m_pointsAfter, m_segmentsAfter);
  for (int i = 0; i < m_pointsAfter.GetSize(); ++i) {
    RoutePointEntry& entry = m_pointsAfter.GetData()[i];
    if (const KyRoutePoint* point = m_routeManager.FindPoint(entry.m_nId))
      entry.m_nFlags |= static_cast<int>(point->m_dwFlags & 0x80000000u);
  }
  for (int i = 0; i < m_segmentsAfter.GetSize(); ++i) {
    RouteSegmentEntry& entry = m_segmentsAfter.GetData()[i];
    if (const KyRouteSegment* segment = m_routeManager.FindSegment(entry.m_nId))
      entry.m_nFlags |= static_cast<int>(segment->m_dwFlags & 0x80000000u);
  }
  ToSketchUnits(m_pointsAfter, m_segmentsAfter);
  CompareRouteSnapshots();

  KyGePoint3d origin;
  KyGeVector3d x, y, z;
  m_routeManager.GetBaseCoordinateSystem(origin, x, y, z);
  KyGeMatrix3d routeToWorld;
  routeToWorld.setCoordSystem(origin, x, y, z);
  HWND parent = nullptr;
  if (m_startRecord.m_nMode == 2)
    parent = gpKyContext ? gpKyContext->getMainWindow() : nullptr;
  else if (m_pWizard)
    parent = m_pWizard->GetWizardWindow();
  KyrStringW routeText;
  LoadResString(routeText, IDS_ROUTE);
  const bool ownCaption = !(m_caption == routeText);
  RouteHeader& header = m_routeManager.GetHeader();
  const HRESULT hr = m_p3dAssembly->syncRouteSketch(parent, routeToWorld, m_sketch, header,
                                                    ownCaption ? static_cast<const WCHAR*>(m_caption) : nullptr);
  if (FAILED(hr)) {
    // The before arrays stay: the next synchronisation compares with the last good one.
    TraceText(u"ERRRET : ", __LINE__);
    return hr;
  }

  for (int i = m_pointsAfter.GetSize() - 1; i >= 0; --i) {
    const RoutePointEntry& entry = m_pointsAfter.GetData()[i];
    if (entry.m_nFlags & KYRSKETCH_ENTRY_ADDED)
      m_routeManager.SetPointReferences(entry.m_nId, entry.m_idRefB, entry.m_idRefA);
  }
  for (int i = m_segmentsAfter.GetSize() - 1; i >= 0; --i) {
    const RouteSegmentEntry& entry = m_segmentsAfter.GetData()[i];
    if (entry.m_nFlags & KYRSKETCH_ENTRY_ADDED)
      m_routeManager.SetSegmentReferences(entry.m_nId, entry.m_idRefB, entry.m_idRefA);
  }
  m_p3dAssembly->setSketchShown(header, false);

  // The first synchronisation only keeps the route as it lies; later ones carry what the
  // user changed since into the built parts.
  if (m_changes.m_bTaken && ComputeRouteChanges())
    UpdateBuiltParts();
  ClearUndoStack();
  KeepRouteState();
  m_pointsBefore = m_pointsAfter;
  m_segmentsBefore = m_segmentsAfter;
  return hr;
}
