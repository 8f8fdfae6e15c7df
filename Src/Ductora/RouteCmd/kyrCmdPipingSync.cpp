// The routing command after the user edited a built route: the route is compared with the
// state the last synchronisation kept, and what changed is carried into the built parts.
// Fittings that lost their place are erased, moved ones are re-placed or replaced by another
// catalogue fitting, and those that cannot follow stay detached where they were and are
// listed; the tubes of changed segments take their new path.
#include "PipeVocabulary.h"
#include "PipeTools/PipeTemplate.h"
#include "RouteCmd/RouteUtils.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "RouteObj/RouteManagerUtil.h"
#include "RouteTools/TubeJointCatalogue.h"
#include "resource.h"

#include <3dRoute.h>
#include <KyrDebug.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_set>
#include <vector>

namespace {

constexpr double kSamePlace = 1e-6;
constexpr DWORD kVirtual = 0x40;
// The fitting bits that make a point an element's point (bend, joint, catalogue fitting).
constexpr DWORD kElementBits = 0x3F00;
constexpr DWORD kElementErased = 0x3A00;
constexpr DWORD kLinkBits = 0x18540;
constexpr DWORD kPartsAdded = 0x200;
constexpr DWORD kFittingMask = 0x3BF40;

typedef KyrArray<KyGePoint3d, const KyGePoint3d&> PointArray;
typedef KyrArray<KyGeVector3d, const KyGeVector3d&> VectorArray;

void Trace(const WCHAR* text, int line) {
  KyrTraceW(text, KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, "kyrCmdPipingSync", line);
}

bool Has(const std::unordered_set<int>& ids, int id) { return ids.count(id) != 0; }

const RouteChangeItem* Find(const std::vector<RouteChangeItem>& items, int id) {
  auto it = std::lower_bound(items.begin(), items.end(), id,
                             [](const RouteChangeItem& item, int key) { return item.m_nId < key; });
  return it != items.end() && it->m_nId == id ? &*it : nullptr;
}

// Finds items of a list in id order for ids asked in rising order, walking the list once
// instead of searching it for every id; an id below the last one asked is searched for.
class ItemCursor {
public:
  explicit ItemCursor(const std::vector<RouteChangeItem>& items) : m_items(items) {}
  const RouteChangeItem* Find(int id) {
    if (id < m_last)
      return ::Find(m_items, id);
    m_last = id;
    while (m_at < m_items.size() && m_items[m_at].m_nId < id)
      ++m_at;
    return m_at < m_items.size() && m_items[m_at].m_nId == id ? &m_items[m_at] : nullptr;
  }

private:
  const std::vector<RouteChangeItem>& m_items;
  size_t m_at = 0;
  int m_last = INT_MIN;
};

// The route's points and segments as they now lie (world coordinates), in id order. The
// stored records are read in place, the items made in id order and the items (and their
// lists) of the last take written over: every synchronisation takes the whole route twice.
void TakeState(const KyRouteManager& manager, std::vector<RouteChangeItem>& points,
               std::vector<RouteChangeItem>& segments) {
  const KyGeMatrix3d& toWorld = manager.GetRouteToWorld();
  const auto next = [](std::vector<RouteChangeItem>& items, size_t& used) -> RouteChangeItem& {
    if (used == items.size())
      items.emplace_back();
    RouteChangeItem& item = items[used++];
    item.m_nChanges = 0;
    return item;
  };
  points.reserve(static_cast<size_t>(manager.GetPointCount()));
  size_t used = 0;
  manager.ForEachStoredPointById([&](int, const KyRoutePoint& point) {
    RouteChangeItem& item = next(points, used);
    item.m_nId = point.m_nId;
    item.m_dwFlags = point.m_dwFlags;
    item.m_geometry = point.m_geometry;
    item.m_geometry.transformBy(toWorld);
    item.m_nStart = -1;
    item.m_nEnd = -1;
    item.m_outgoing.assign(point.m_outgoing.GetData(), point.m_outgoing.GetData() + point.m_outgoing.GetSize());
    item.m_incoming.assign(point.m_incoming.GetData(), point.m_incoming.GetData() + point.m_incoming.GetSize());
  });
  points.resize(used);
  segments.reserve(static_cast<size_t>(manager.GetSegmentCount()));
  used = 0;
  manager.ForEachStoredSegmentById([&](int, const KyRouteSegment& segment) {
    RouteChangeItem& item = next(segments, used);
    item.m_nId = segment.m_nId;
    item.m_dwFlags = segment.m_dwFlags;
    item.m_geometry = segment.m_geometry;
    item.m_geometry.transformBy(toWorld);
    item.m_nStart = segment.m_nStart;
    item.m_nEnd = segment.m_nEnd;
    item.m_outgoing.clear();
    item.m_incoming.clear();
  });
  segments.resize(used);
}

bool SamePosition(const KyrEntityGeometry& a, const KyrEntityGeometry& b) {
  KyGePoint3d pa, pb;
  if (a.getPoint(pa) && b.getPoint(pb))
    return pa.distanceTo(pb) <= kSamePlace;
  return a == b;
}

bool SameGeometry(const KyrEntityGeometry& a, const KyrEntityGeometry& b) {
  KyGePoint3d as, ae, bs, be;
  if (a.getType() != b.getType())
    return false;
  if (a.getLine(as, ae) && b.getLine(bs, be))
    return as.distanceTo(bs) <= kSamePlace && ae.distanceTo(be) <= kSamePlace;
  KyGeCircArc3d aa, ba;
  if (a.getArc(aa) && b.getArc(ba))
    return aa.center().distanceTo(ba.center()) <= kSamePlace && std::fabs(aa.radius() - ba.radius()) <= kSamePlace &&
           aa.startPoint().distanceTo(ba.startPoint()) <= kSamePlace &&
           aa.endPoint().distanceTo(ba.endPoint()) <= kSamePlace;
  return a == b;
}

MObjPtr<IKyObject> ObjectOf(IKyPartObject* part) {
  IKyObject* object = nullptr;
  MObjPtr<IKyObject> held;
  if (part && SUCCEEDED(part->QueryInterface(IID_IKyObject, reinterpret_cast<void**>(&object))))
    held.Attach(object);
  return held;
}

PipePartPtr PartById(const kyrWorkID& id) {
  MObjPtr<IKyObject> object;
  if (kyrIsNullWorkID(id) || !gpKyObjManager || FAILED(gpKyObjManager->getObject(object, id)) || !object)
    return PipePartPtr();
  return PipePartPtr(static_cast<IKyObject*>(object));
}

// The part's name; a part the host has not named goes by its catalogue name ("strTheName").
KyrStringW PartName(const kyrWorkID& id) {
  KyrStringW name;
  PipePartPtr part = PartById(id);
  if (!part || (SUCCEEDED(part->getPartName(name)) && name.GetLength() > 0))
    return name;
  EntityParamArray params;
  EntityParam text;
  if (SUCCEEDED(part->getParameters(params, 0)) && params.Lookup(u"strTheName", text))
    name = text.m_strText;
  return name;
}

// Lets go of everything the part is bound to or refers to: it stays in the assembly, free.
void Detach(IKyPartObject* part) {
  part->getLinks().RemoveAll();
  part->getLinkRecords().RemoveAll();
}

// The one group message of each kind an update adds, made with its first child.
struct GroupMessages {
  LONGLONG misplaced = 0;
  LONGLONG changed = 0;

  static KyrStringW Text(UINT id) {
    KyrStringW text;
    LoadResString(text, id);
    return text;
  }
  void NotRepositioned(const KyrStringW& name) {
    if (!gpKyNotificator)
      return;
    if (misplaced == 0)
      misplaced = gpKyNotificator->addMessage(Text(IDS_FITTINGS_MISPLACED), 4, 0, nullptr, 0);
    KyrStringW text;
    text.Format(Text(IDS_FITTING_NOT_REPOSITIONED), static_cast<const WCHAR*>(name));
    gpKyNotificator->addMessage(text, 4, misplaced, nullptr, 0);
  }
  void Replaced(const KyrStringW& before, const KyrStringW& after) {
    if (!gpKyNotificator)
      return;
    if (changed == 0)
      changed = gpKyNotificator->addMessage(Text(IDS_FITTINGS_CHANGED), 1, 0, nullptr, 0);
    KyrStringW text;
    text.Format(Text(IDS_FITTING_REPLACED), static_cast<const WCHAR*>(before), static_cast<const WCHAR*>(after));
    gpKyNotificator->addMessage(text, 1, changed, nullptr, 0);
  }
};

} // namespace

void kyrCmdPiping::KeepRouteState() {
  TakeState(m_routeManager, m_changes.m_pointsBefore, m_changes.m_segmentsBefore);
  m_changes.m_bTaken = true;
}

bool kyrCmdPiping::ComputeRouteChanges() {
  RouteChangeSet& c = m_changes;
  TakeState(m_routeManager, c.m_pointsNow, c.m_segmentsNow);
  c.m_removedPoints.clear();
  c.m_movedPoints.clear();
  c.m_addedPoints.clear();
  c.m_removedSegments.clear();
  c.m_changedSegments.clear();
  c.m_addedSegments.clear();
  // Both states are in id order (TakeState), so each list is walked once.
  ItemCursor pointsNow(c.m_pointsNow), pointsBefore(c.m_pointsBefore);
  ItemCursor segmentsNow(c.m_segmentsNow), segmentsBefore(c.m_segmentsBefore);
  for (const RouteChangeItem& before : c.m_pointsBefore)
    if (!pointsNow.Find(before.m_nId))
      c.m_removedPoints.push_back(before.m_nId);
  for (RouteChangeItem& now : c.m_pointsNow) {
    const RouteChangeItem* before = pointsBefore.Find(now.m_nId);
    if (!before) {
      now.m_nChanges |= 1;
      c.m_addedPoints.push_back(now.m_nId);
      continue;
    }
    if (!SamePosition(before->m_geometry, now.m_geometry)) {
      now.m_nChanges |= 2;
      c.m_movedPoints.push_back(now.m_nId);
    }
    if ((before->m_dwFlags ^ now.m_dwFlags) & 0x80000000u)
      now.m_nChanges |= 4;
  }
  for (const RouteChangeItem& before : c.m_segmentsBefore) {
    const RouteChangeItem* now = segmentsNow.Find(before.m_nId);
    if (!now || now->m_nStart != before.m_nStart || now->m_nEnd != before.m_nEnd)
      c.m_removedSegments.push_back(before.m_nId);
  }
  for (RouteChangeItem& now : c.m_segmentsNow) {
    const RouteChangeItem* before = segmentsBefore.Find(now.m_nId);
    if (!before) {
      now.m_nChanges |= 1;
      c.m_addedSegments.push_back(now.m_nId);
      continue;
    }
    if (!SameGeometry(before->m_geometry, now.m_geometry)) {
      now.m_nChanges |= 2;
      c.m_changedSegments.push_back(now.m_nId);
    }
    if ((before->m_dwFlags ^ now.m_dwFlags) & 0x80000000u)
      now.m_nChanges |= 4;
  }
  return c.Changed();
}

// The fitting at the point is erased with what it made; the point keeps no fitting bits.
static void EraseFittingAt(KyRouteManager& manager, int pointId) {
  RouteElement element;
  if (manager.GetElement(pointId, element, true)) {
    manager.EraseHostObject(element.m_part.m_idObject);
    manager.DeleteElement(pointId);
  }
  manager.DeleteAssembledBend(pointId);
  manager.DeleteFlangeJoint(pointId);
  manager.DeleteTubeJoint(pointId);
  KyRoutePoint point;
  if (manager.GetPoint(pointId, point) && (point.m_dwFlags & kFittingMask)) {
    point.m_dwFlags &= ~kFittingMask;
    manager.SetPoint(pointId, point);
  }
}

// The element's ports from its part, each given the segment it joins and the tube and parts
// that the old element had at that segment. False when the part's ports cannot be read.
static bool TakePorts(kyrCmdPiping& command, IKyPartObject* part, RouteElement& element,
                      const KyRouteSegmentArray& segments, const kyrCmdPiping::SegmentLineArray& lines,
                      const RouteElement& old) {
  const int kind = element.m_part.m_nKind;
  EntityParamArray read;
  PointArray points;
  VectorArray directions;
  KyrArray<double, double> sizes, seconds;
  const int ports = GetElementPortCount(kind);
  if (FAILED(part->getParameters(read, 0)) || !command.GetFittingWorkplane(read, kind, points, directions) ||
      !command.GetFittingPorts(read, kind, sizes, seconds) || points.GetSize() != ports || sizes.GetSize() != ports)
    return false;
  for (int i = 0; i < ports && i < 4; ++i) {
    RouteElementEnd& end = element.m_ends[i];
    end = RouteElementEnd();
    end.m_position = points[i];
    end.m_direction = directions[i];
    end.m_dValue = sizes[i];
    for (int s = 0; s < lines.GetSize() && end.m_nValue < 0; ++s)
      if (segments.GetSize() == 1 || OnLineBetweenEnds(points[i], lines[s]))
        end.m_nValue = segments[s].m_nId;
    for (const RouteElementEnd& before : old.m_ends)
      if (end.m_nValue >= 0 && before.m_nValue == end.m_nValue) {
        end.m_idObject = before.m_idObject;
        end.m_objects = before.m_objects;
      }
  }
  return true;
}

namespace {

// The ids of the segments added, changed and removed (or re-connected) since the last
// synchronisation, to be asked about for every point of the route.
struct SegmentChangeSets {
  explicit SegmentChangeSets(const RouteChangeSet& c)
      : added(c.m_addedSegments.begin(), c.m_addedSegments.end()),
        changed(c.m_changedSegments.begin(), c.m_changedSegments.end()),
        removed(c.m_removedSegments.begin(), c.m_removedSegments.end()) {}
  std::unordered_set<int> added, changed, removed;
};

// How a point's segments changed since the last synchronisation.
struct SegmentChanges {
  bool added = false;
  bool changed = false;
  bool removed = false;
  bool arc = false; // a segment now at the point is an arc
};

// The point's class by its segments: the first of its segments now (outgoing, then incoming)
// that was added or changed decides; else one it had before that was removed or re-connected.
// False for a point whose segments did not change.
bool ClassifyPoint(const RouteChangeSet& c, const SegmentChangeSets& sets, const RouteChangeItem& now,
                   const RouteChangeItem& before, SegmentChanges& change) {
  // Walked in place, as every point of the route is looked at.
  const std::vector<int>* current[2] = {&now.m_outgoing, &now.m_incoming};
  for (const std::vector<int>* list : current) {
    for (int id : *list) {
      if (Has(sets.added, id)) {
        change.added = true;
        break;
      }
      if (Has(sets.changed, id)) {
        change.changed = true;
        break;
      }
    }
    if (change.added || change.changed)
      break;
  }
  if (!change.added && !change.changed) {
    for (const std::vector<int>* list : {&before.m_outgoing, &before.m_incoming})
      for (int id : *list)
        change.removed |= Has(sets.removed, id);
    if (!change.removed)
      return false;
  }
  for (const std::vector<int>* list : current)
    for (int id : *list)
      if (const RouteChangeItem* segment = Find(c.m_segmentsNow, id))
        change.arc |= segment->m_geometry.getType() == KYRGEOM_ARC;
  return true;
}

// The kind a fitting at the point should have: its own when the point's candidate list holds it
// and the point has enough segments for its ports (or fewer than two), else the point's first
// candidate kind.
int FittingKindFor(int kind, const KyrIntArray& candidates, int segmentCount) {
  bool listed = false;
  for (int i = 0; i < candidates.GetSize(); ++i)
    listed |= candidates[i] == kind;
  return listed && (segmentCount >= GetElementPortCount(kind) || segmentCount < 2) ? kind : candidates[0];
}

// The frame a replacement fitting is copied to: along the first segment, and towards the
// second one (a perpendicular when there is none or it runs in line).
void ReplacementAxes(const kyrCmdPiping::SegmentLineArray& lines, KyGeVector3d& xAxis, KyGeVector3d& yAxis) {
  xAxis = (lines[0].endPoint() - lines[0].startPoint()).normal();
  if (lines.GetSize() >= 2) {
    const KyGeVector3d second = (lines[1].endPoint() - lines[1].startPoint()).normal();
    yAxis = (second - xAxis * second.dotProduct(xAxis)).normal();
  }
  if (yAxis.isZeroLength(gModuleTol))
    yAxis = xAxis.perpVector();
}

// What was bound to the old fitting at the new element's ports is bound to the new one.
void RebindToReplacement(const RouteElement& made, const kyrWorkID& oldId, const kyrWorkID& newId) {
  for (const RouteElementEnd& end : made.m_ends) {
    std::vector<kyrWorkID> bound{end.m_idObject};
    for (int i = 0; i < end.m_objects.GetSize(); ++i)
      bound.push_back(end.m_objects[i].m_idObject);
    for (const kyrWorkID& id : bound)
      if (PipePartPtr linked = PartById(id)) {
        kyrWorkIDArray& links = linked->getLinks();
        for (int l = 0; l < links.GetSize(); ++l)
          if (links[l] == oldId)
            links[l] = newId;
      }
  }
}

} // namespace

// What one UpdateBuiltParts call gathers on its way through the points: its two message groups,
// the fittings it lists as misplaced and the segments whose tubes follow their new path at the
// end.
struct kyrCmdPiping::BuiltPartsUpdate {
  BuiltPartsUpdate(KyRouteManager& manager, const RouteChangeSet& changes)
      : header(manager.GetHeader()), misplaced(manager.GetWarningLists().m_lists[2]), segments(changes) {}

  RouteHeader& header;
  KyrArray<WarningEntry, const WarningEntry&>& misplaced;
  GroupMessages messages;
  // Every point asks whether its segments are among those that changed.
  const SegmentChangeSets segments;
  std::vector<int> repath; // in the order first asked
  std::unordered_set<int> repathListed;
  // The segments some tube followed before the edit: only those are owed a tube after it.
  std::unordered_set<int> linkedBefore;
  // The runs whose tubes the update erased, and the tubes left on their earlier path, each with
  // why.
  std::vector<BuildGap> erased;
  std::vector<BuildGap> kept;

  void Repath(int segmentId) {
    if (repathListed.insert(segmentId).second)
      repath.push_back(segmentId);
  }
  // A fitting is listed as misplaced once, and no longer once it is back on the route.
  int Listed(const kyrWorkID& id) const {
    for (int i = 0; i < misplaced.GetSize(); ++i)
      if (misplaced[i].m_idObject == id)
        return i;
    return -1;
  }
  void Misplace(const kyrWorkID& id, int elementKind, const KyrStringW& name) {
    messages.NotRepositioned(name);
    if (Listed(id) < 0) {
      WarningEntry entry;
      entry.m_idObject = id;
      entry.m_nValue = elementKind;
      misplaced.Add(entry);
    }
    header.m_dwFlags |= KYRROUTE_WARN_POSITION;
  }
  void Unlist(const kyrWorkID& id) {
    for (int i = Listed(id); i >= 0; i = Listed(id))
      misplaced.RemoveAt(i);
  }
};

bool kyrCmdPiping::UpdateBuiltParts() {
  m_routeManager.UpdatePointFittingKinds();
  if (m_partInfos.GetSize() == 0) {
    ReloadPartInfos();
    LoadCategoryParts(true);
  }
  BuiltPartsUpdate update(m_routeManager, m_changes);
  m_routeManager.CollectLinkedSegments(update.linkedBefore);
  DropRemovedPoints();
  DropRemovedSegmentTubes(update);
  for (const RouteChangeItem& now : m_changes.m_pointsNow)
    UpdatePointParts(now, update);
  RepathChangedTubes(update);

  // A warning whose list emptied (a fitting back on the route) no longer stands.
  m_routeManager.ClearStaleWarnings();
  if (m_pWizard && m_pWizard->UpdateWarningButton(update.header.m_dwFlags))
    ReportWarnings();
  if (gpKyObjManager)
    gpKyObjManager->regenerateAll();
  FindTubes();
  AccountForUpdate(update);
  return true;
}

void kyrCmdPiping::AccountForUpdate(const BuiltPartsUpdate& update) {
  // A route that had no tube yet is owed none: there is nothing to check or to say.
  if (update.linkedBefore.empty())
    return;
  std::vector<BuildGap> gaps = update.erased;
  // What no tube followed before the edit (never built, or new) is the next build's to make.
  BuildGap unbuilt;
  m_routeManager.ForEachStoredSegmentById([&](int id, const KyRouteSegment&) {
    if (!update.linkedBefore.count(id))
      unbuilt.segments.push_back(id);
  });
  if (!unbuilt.segments.empty())
    gaps.push_back(std::move(unbuilt));
  const std::vector<BuildFault> faults = CheckRouteBuild(m_routeManager, gaps);
  for (const BuildFault& fault : faults) {
    KyrStringW text(u"ERRCONTINUE : ");
    text += fault.what;
    Trace(text, __LINE__);
  }
  if (!m_bReportBuild || !gpKyNotificator || (update.erased.empty() && update.kept.empty() && faults.empty()))
    return;
  // One message for the update, one line under it for each tube and each fault, as a build's.
  const LONGLONG parent = gpKyNotificator->addMessage(GroupMessages::Text(IDS_REPATH_ITEMS), 1, 0, nullptr, 0);
  const auto run = [&](UINT id, const BuildGap& gap) {
    KyrStringW line;
    line.Format(GroupMessages::Text(id), gap.firstPoint, gap.lastPoint, static_cast<const WCHAR*>(gap.reason));
    gpKyNotificator->addMessage(line, 1, parent, nullptr, 0);
  };
  for (const BuildGap& gap : update.erased)
    run(IDS_REPATH_ERASED, gap);
  for (const BuildGap& gap : update.kept)
    run(IDS_REPATH_KEPT, gap);
  for (const BuildFault& fault : faults) {
    KyrStringW line;
    line.Format(GroupMessages::Text(IDS_BUILD_FAULT), static_cast<const WCHAR*>(fault.what));
    gpKyNotificator->addMessage(line, 1, parent, nullptr, 0);
  }
}

void kyrCmdPiping::EraseRunTube(const KyrStringW& key, const KyrStringW& why, BuiltPartsUpdate& update) {
  PartLinkRecord link;
  if (m_routeManager.FindPartLink(key, link)) {
    if (link.m_run.m_segments.GetSize() == 0)
      m_routeManager.ResolvePartLinkRun(link);
    BuildGap gap;
    gap.firstPoint = link.m_nFirstPoint;
    gap.lastPoint = link.m_nLastPoint;
    gap.segments.assign(link.m_run.m_segments.GetData(),
                        link.m_run.m_segments.GetData() + link.m_run.m_segments.GetSize());
    gap.reason = why;
    update.erased.push_back(std::move(gap));
  }
  m_routeManager.RemovePartLink(key);
}

// Points that are gone take their records and parts with them; the pipeline commander hears of
// the cutting-ins and connections that went.
void kyrCmdPiping::DropRemovedPoints() {
  const RouteChangeSet& c = m_changes;
  MComQIPtr<IKyPipelineCommander, &IID_IKyPipelineCommander> commander(static_cast<IKyObject*>(m_pCommander));
  for (int id : c.m_removedPoints) {
    const RouteChangeItem* before = Find(c.m_pointsBefore, id);
    if (!before) {
      Trace(u"ERRCONTINUE : ", __LINE__);
      continue;
    }
    if (before->m_dwFlags & 0x8000) {
      CuttingInRecord record;
      if (m_routeManager.GetCuttingIn(id, record)) {
        m_routeManager.DeleteCuttingIn(id);
        if (commander)
          commander->removeCuttingIn(record.m_idSecond, record.m_nValue);
      }
    }
    if (before->m_dwFlags & 0x10000) {
      ConnectionRecord record;
      if (m_routeManager.GetConnection(id, record)) {
        m_routeManager.DeleteConnection(id);
        if (commander)
          commander->removeConnection(record.m_idConnected, record.m_nPoint);
      }
    }
    if (before->m_dwFlags & kElementErased) {
      RouteElement element;
      if (m_routeManager.GetElement(id, element, true)) {
        m_routeManager.EraseHostObject(element.m_part.m_idObject);
        m_routeManager.DeleteElement(id);
      }
      m_routeManager.DeleteAssembledBend(id);
      m_routeManager.DeleteFlangeJoint(id);
    }
  }
}

// Segments that are gone or joined to other points lose their tubes and the parts at the tubes'
// ends.
void kyrCmdPiping::DropRemovedSegmentTubes(BuiltPartsUpdate& update) {
  KyrIntArray removed;
  for (int id : m_changes.m_removedSegments)
    removed.Add(id);
  PartLinkKeyArray keys;
  if (removed.GetSize() == 0 || !m_routeManager.CollectPartLinksOf(removed, keys))
    return;
  for (int k = 0; k < keys.GetSize(); ++k) {
    PartLinkRecord link;
    const bool parsed = ParsePartLinkKey(keys[k], link);
    EraseRunTube(keys[k], GroupMessages::Text(IDS_ERASED_SEGMENT_GONE), update);
    if (!parsed)
      continue;
    if (link.m_nFirstPoint != -1 && link.m_nFirstEnd != -1)
      m_routeManager.EraseElementEndParts(link.m_nFirstPoint, link.m_nFirstEnd);
    if (link.m_nLastPoint != -1 && link.m_nLastEnd != -1)
      m_routeManager.EraseElementEndParts(link.m_nLastPoint, link.m_nLastEnd);
  }
}

// A point that was there before and whose segments changed: what it carries follows, goes or is
// listed as misplaced.
void kyrCmdPiping::UpdatePointParts(const RouteChangeItem& now, BuiltPartsUpdate& update) {
  if (now.m_nChanges & 1)
    return;
  // A virtual fitting has nothing to follow; a point that kept the virtual bit beside an
  // element's bit is handled as that element.
  if ((now.m_dwFlags & kVirtual) && !(now.m_dwFlags & kElementBits))
    return;
  const RouteChangeItem* before = Find(m_changes.m_pointsBefore, now.m_nId);
  if (!before) {
    Trace(u"ERRCONTINUE : ", __LINE__);
    return;
  }
  SegmentChanges change;
  if (!ClassifyPoint(m_changes, update.segments, now, *before, change))
    return;

  KyRoutePoint point;
  KyRouteSegmentArray segments;
  if (!m_routeManager.GetPointWithSegments(now.m_nId, point, segments))
    return;

  RouteElement element;
  if (!m_routeManager.GetElement(now.m_nId, element, true)) {
    if ((point.m_dwFlags & kLinkBits) || change.removed || change.added || change.arc) {
      KyrIntArray ids;
      for (int i = 0; i < segments.GetSize(); ++i)
        ids.Add(segments[i].m_nId);
      // The tube goes, and the user hears where its run changed.
      KyrStringW why;
      why.Format(GroupMessages::Text(change.arc                      ? IDS_ERASED_BEND_AT
                                     : (point.m_dwFlags & kLinkBits) ? IDS_ERASED_JOIN_AT
                                                                     : IDS_ERASED_SEGMENTS_AT),
                 now.m_nId);
      PartLinkKeyArray keys;
      if (m_routeManager.CollectPartLinksOf(ids, keys))
        for (int k = 0; k < keys.GetSize(); ++k)
          EraseRunTube(keys[k], why, update);
    }
    if (change.arc)
      EraseFittingAt(m_routeManager, now.m_nId);
    return;
  }
  if (change.removed || change.added || change.arc) {
    EraseFittingAt(m_routeManager, now.m_nId);
    return;
  }

  const int kind = element.m_part.m_nKind;
  if (kind == 41)
    return;
  if (kind == 40) {
    FlangeJointRecord stored;
    if (m_routeManager.GetFlangeJoint(now.m_nId, stored)) {
      FlangeJointRecord copy = stored;
      if (RebuildFlangeJoint(&copy, stored))
        m_routeManager.SetFlangeJoint(now.m_nId, copy);
    }
    return;
  }
  if (kind == 38)
    ReplaceAssembledBendAt(now.m_nId, element, update);
  else
    FollowCatalogueFitting(now.m_nId, point, segments, element, update);
}

// The assembled bend at the point placed again on its moved segments; one that cannot be is
// listed as misplaced.
void kyrCmdPiping::ReplaceAssembledBendAt(int pointId, RouteElement& element, BuiltPartsUpdate& update) {
  const int kind = element.m_part.m_nKind;
  AssembledBendRecord stored;
  if (!m_routeManager.GetAssembledBend(pointId, stored))
    return;
  TrimAndFix(&stored, false);
  for (int s = 1; s <= 2; ++s)
    if (stored.m_nIds[s] >= 0)
      update.Repath(stored.m_nIds[s]);
  RouteElement newElement = element;
  AssembledBendRecord newBend = stored;
  if (!PlaceAssembledBend(pointId, &newElement, &newBend, false)) {
    if (stored.m_nValue == 3) {
      // The bend stays, so its cuts and fixes go back on; it is listed as misplaced.
      TrimAndFix(&stored, true);
      m_routeManager.SetAssembledBend(pointId, stored);
    } else if (m_p3dAssembly) {
      m_p3dAssembly->notifyRoutePart(element.m_ids);
      element.m_ids.RemoveAll();
      m_routeManager.SetElement(pointId, element, true);
    }
    update.Misplace(element.m_part.m_idObject, kind, stored.m_strName);
    return;
  }
  if (stored.m_nValue != 3) {
    m_routeManager.DeleteAssembledBend(pointId);
    update.messages.Replaced(stored.m_strName, newBend.m_strName);
  }
  m_routeManager.SetElement(pointId, newElement, true);
  m_routeManager.AddAssembledBend(newBend);
  update.Unlist(element.m_part.m_idObject);
}

// A catalogue fitting (or a joint of tubes) on moved segments: repositioned when it still
// suits the point, else replaced by a catalogue fitting of the kind the point wants; one that
// can do neither stays where it was, free of the route, and is listed as misplaced.
void kyrCmdPiping::FollowCatalogueFitting(int pointId, const KyRoutePoint& point, const KyRouteSegmentArray& segments,
                                          RouteElement& element, BuiltPartsUpdate& update) {
  const int kind = element.m_part.m_nKind;
  PipePartPtr oldPart = PartById(element.m_part.m_idObject);
  if (!oldPart)
    return;
  const KyrStringW oldName = PartName(element.m_part.m_idObject);
  KyGePoint3d at;
  point.m_geometry.getPoint(at);
  const SegmentLineArray lines = SegmentLines(segments, at);
  const KyrIntArray& candidates = point.m_fittingKinds;
  const int count = segments.GetSize();
  if (count >= 1 && count <= 4 && candidates.GetSize() > 1 && lines.GetSize() == count) {
    const int a = FittingKindFor(kind, candidates, count);
    if (a == kind && RepositionElement(element)) {
      update.Unlist(element.m_part.m_idObject);
      return;
    }
    PipePartPtr replacement = FindReplacementFitting(a, pointId, at, lines);
    if (replacement && SwapInReplacement(replacement, a, pointId, segments, lines, element, oldPart, oldName, update))
      return;
  }
  // It cannot follow: it stays where it was, free of the route, and is listed.
  if (oldPart) {
    Detach(oldPart);
    if (m_p3dAssembly && element.m_ids.GetSize() > 0)
      m_p3dAssembly->notifyRoutePart(element.m_ids);
    update.Misplace(element.m_part.m_idObject, kind, oldName);
  }
}

// The first catalogue fitting of the kind that fits the point once copied there, sized and
// repositioned: the chosen entries first, then the user's. A copy that does not fit is erased
// again; null when none fits.
PipePartPtr kyrCmdPiping::FindReplacementFitting(int kind, int pointId, const KyGePoint3d& at,
                                                 const SegmentLineArray& lines) {
  KyGeVector3d xAxis, yAxis;
  ReplacementAxes(lines, xAxis, yAxis);
  PipePartPtr replacement;
  for (int state = 1; state <= 2 && !replacement; ++state) {
    KyrArray<DbId, const DbId&> ids;
    if (!FindCategoryEntries(m_routeManager.GetPipelineSettings(), kind, state, ids))
      continue;
    for (int e = 0; e < ids.GetSize() && !replacement; ++e) {
      PartInfo info;
      if (!m_partInfos.GetAt(m_partInfos.IndexOf(ids[e]), info) || !info.m_pPart ||
          !FittingFitsPoint(kind, pointId, ids[e]))
        continue;
      PipePartPtr copy;
      if (FAILED(CopyPipeToPlacement(PipePartPtr(static_cast<IKyObject*>(info.m_pPart)), at, xAxis, yAxis, copy)) ||
          !copy)
        continue;
      EntityParamArray params;
      if (SetFittingParameters(copy, params, kind, 1) && SetFittingParameters(copy, params, kind, 2) &&
          RepositionFitting(copy, params, kind, lines, at)) {
        replacement = copy;
      } else if (gpKyObjManager) {
        const MObjPtr<IKyObject> object = ObjectOf(copy);
        const kyrWorkID id = object ? object->getWorkId() : kyrWorkID();
        copy.Release();
        gpKyObjManager->regenerateObject(id);
      }
      gFittingPositionFailed = false;
    }
  }
  return replacement;
}

// The replacement committed in place of the old fitting: the old one's constraints, bindings and
// part go, the new element takes the old one's tubes and parts at the same segments and is
// constrained, recorded and reported. False, the replacement erased again, when the host does
// not take it; the old fitting is then still there.
bool kyrCmdPiping::SwapInReplacement(PipePartPtr& replacement, int kind, int pointId,
                                     const KyRouteSegmentArray& segments, const SegmentLineArray& lines,
                                     const RouteElement& element, PipePartPtr& oldPart, const KyrStringW& oldName,
                                     BuiltPartsUpdate& update) {
  const MObjPtr<IKyObject> object = ObjectOf(replacement);
  const kyrWorkID newId = object ? object->getWorkId() : kyrWorkID();
  bool done = false;
  do {
    ERRBREAK_IF(!gpKyObjManager || FAILED(gpKyObjManager->updateObject(object, 0)));
    ERRBREAK(replacement->update(0));
    update.header.m_dwFlags |= kPartsAdded;
    // The old fitting goes: its constraints, its bindings and its part.
    if (m_p3dAssembly && element.m_ids.GetSize() > 0)
      m_p3dAssembly->notifyRoutePart(element.m_ids);
    Detach(oldPart);
    oldPart.Release();
    m_routeManager.EraseHostObject(element.m_part.m_idObject);
    m_routeManager.DeleteAssembledBend(pointId);

    RouteElement made;
    made.m_part.m_idObject = newId;
    made.m_part.m_nKind = kind;
    made.m_part.m_nPoint = pointId;
    TakePorts(*this, replacement, made, segments, lines, element);
    RouteSegmentEntryArray entries;
    for (int i = 0; i < segments.GetSize(); ++i)
      entries.Add(SegmentEntry(segments[i]));
    if (!m_p3dAssembly || m_p3dAssembly->buildConstraints(made, update.header, entries, made.m_ids) != S_OK)
      Trace(u"Building constraints failed...", __LINE__);
    RebindToReplacement(made, element.m_part.m_idObject, newId);
    m_routeManager.SetElement(pointId, made, true);
    RoutePartRecord record;
    record.m_idObject = newId;
    record.m_nKind = kind;
    record.m_nPoint = pointId;
    m_routeManager.AddPartRecord(record);
    update.messages.Replaced(oldName, PartName(newId));
    for (int i = 0; i < segments.GetSize(); ++i)
      update.Repath(segments[i].m_nId);
    done = true;
  } while (false);
  if (!done && gpKyObjManager) {
    replacement.Release();
    gpKyObjManager->regenerateObject(newId);
  }
  return done;
}

// The tubes of the changed segments (and of the bends placed again) follow their new path.
void kyrCmdPiping::RepathChangedTubes(BuiltPartsUpdate& update) {
  for (const int id : m_changes.m_changedSegments) {
    const RouteChangeItem* segment = Find(m_changes.m_segmentsNow, id);
    if (!segment) {
      Trace(u"ERRCONTINUE : ", __LINE__);
      continue;
    }
    if (segment->m_nChanges & 2)
      update.Repath(id);
  }
  KyrIntArray ids;
  for (int id : update.repath)
    ids.Add(id);
  PartLinkKeyArray keys;
  if (ids.GetSize() == 0 || !m_routeManager.CollectPartLinksOf(ids, keys))
    return;
  for (int k = 0; k < keys.GetSize(); ++k) {
    KyrStringW why;
    if (BuildTubeRun(keys[k], &why))
      continue;
    KyrStringW text;
    text.Format(u"Can't update tube's path. Bad tube's key = [%s]", static_cast<const WCHAR*>(keys[k]));
    Trace(text, __LINE__);
    // The tube keeps its earlier path; the user is told which and why.
    PartLinkRecord link;
    BuildGap gap;
    if (ParsePartLinkKey(keys[k], link)) {
      gap.firstPoint = link.m_nFirstPoint;
      gap.lastPoint = link.m_nLastPoint;
    }
    gap.reason = why;
    update.kept.push_back(std::move(gap));
  }
}
