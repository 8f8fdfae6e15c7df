// The records of what a build placed for the route: part records, elements at points,
// assembled bends, joints of tubes, flange joints, cutting-ins, connections and the tubes
// between points (part links), with the cascades that erase what they name in the host.
#include "RouteObj/RouteManager.h"

#include "RouteTypes/RouteRecordUtils.h"
#include "RouteObj/RouteManagerUtil.h"

#include <KyrDebug.h>

#include <type_traits>

namespace {

// Get and Set of the keyed records: false, with nothing changed, when the key is absent.
template <class K, class AK, class V, class AV>
bool GetRecord(const KyrMapEx<K, AK, V, AV>& map, std::type_identity_t<AK> key, V& out) {
  const V* stored = map.Lookup(key);
  if (!stored)
    return false;
  out = *stored;
  return true;
}
// type_identity_t keeps the key argument out of template deduction, so the map alone fixes AK and
// the key converts to it. Without it a key of a slightly different type would fail to deduce.
template <class K, class AK, class V, class AV>
bool SetRecord(KyrMapEx<K, AK, V, AV>& map, std::type_identity_t<AK> key, const V& record) {
  V* stored = map.Lookup(key);
  if (!stored)
    return false;
  *stored = record;
  return true;
}

// Empties the list after the host objects are erased, so a second call for the same end finds
// nothing to erase. Null ids are skipped, and without an object manager the list is still emptied.
void EraseItems(RouteElementEnd& end) {
  for (int i = 0; i < end.m_objects.GetSize(); ++i)
    if (!kyrIsNullWorkID(end.m_objects.GetData()[i].m_idObject) && gpKyObjManager)
      gpKyObjManager->eraseObjectById(end.m_objects.GetData()[i].m_idObject);
  end.m_objects.RemoveAll();
}

// Drops null ids, so the Collect methods built on it can count what they gathered and never pass
// on a null id.
void AddId(kyrWorkIDArray& ids, const kyrWorkID& id) {
  if (!kyrIsNullWorkID(id))
    ids.Add(id);
}

void AddIds(kyrWorkIDArray& ids, const kyrWorkIDArray& list) {
  for (int i = 0; i < list.GetSize(); ++i)
    AddId(ids, list[i]);
}

} // namespace

void KyRouteManager::EraseObject(const kyrWorkID& id) {
  if (!kyrIsNullWorkID(id) && gpKyObjManager)
    gpKyObjManager->eraseObjectById(id);
}

// A tube whose two ends lie on one point passes that id once: (5, 9) gives the list 5, 9, but (5,
// 5) gives just 5.
void KyRouteManager::UpdateTubeSketchPoints(int first, int last) {
  KyrIntArray ids;
  ids.Add(first);
  if (last != first)
    ids.Add(last);
  UpdateSketchPoints(ids);
}

// ---- Part records ----

bool KyRouteManager::AddPartRecord(const PartRecord& record) {
  // The record is keyed by its own host object id, so m_idObject must be set before the call.
  // Nothing here checks for a null id or for a record already stored under it.
  m_fittings.m_partRecords.SetAt(record.m_idObject, record);
  return true;
}

bool KyRouteManager::GetPartRecord(const kyrWorkID& key, PartRecord& record) const {
  return GetRecord(m_fittings.m_partRecords, key, record);
}

bool KyRouteManager::SetPartRecord(const kyrWorkID& key, const PartRecord& record) {
  return SetRecord(m_fittings.m_partRecords, key, record);
}

// Erases a part and its record together. The result of RemoveKey is ignored on purpose of the
// flow: an object that has no part record is still erased in the host, and false is returned for a
// null id only.
bool KyRouteManager::EraseHostObject(const kyrWorkID& part) {
  if (kyrIsNullWorkID(part))
    return false;
  m_fittings.m_partRecords.RemoveKey(part);
  EraseObject(part);
  return true;
}

// The array is emptied first, so the caller's old contents are lost even when there are no records
// and the result is false.
bool KyRouteManager::GetAllPartRecords(PartRecordArray& records) const {
  records.RemoveAll();
  ForEachValue(m_fittings.m_partRecords, [&](const kyrWorkID&, const PartRecord& record) { records.Add(record); });
  return records.GetSize() > 0;
}

bool KyRouteManager::HasPartRecords() const { return !m_fittings.m_partRecords.IsEmpty(); }

// ---- Elements ----

int KyRouteManager::ElementEndCount(int kind) { return IsMultiPortElement(kind) ? GetElementPortCount(kind) : 4; }

// Both positions and directions are converted, in place. Multi-port kinds have their own count of
// ends; for other kinds all four are converted, whether or not they are in use.
void KyRouteManager::TransformElementEnds(RouteElement& element, const KyGeMatrix3d& matrix) {
  const int count = ElementEndCount(element.m_part.m_nKind);
  for (int i = 0; i < count; ++i) {
    element.m_ends[i].m_position.transformBy(matrix);
    element.m_ends[i].m_direction.transformBy(matrix);
  }
}

// Elements are stored in route coordinates under their point id. With world set, the conversion is
// done on the caller's own element, which therefore comes back in route coordinates; passing it
// again with world set would convert it twice.
bool KyRouteManager::AddElement(RouteElement& element, bool world) {
  if (world)
    TransformElementEnds(element, m_worldToRoute);
  m_fittings.m_elements.SetAt(element.m_part.m_nPoint, element);
  return true;
}

// Converts the copy handed out, not the stored element, so the map stays in route coordinates.
bool KyRouteManager::GetElement(int id, RouteElement& element, bool world) const {
  if (!GetRecord(m_fittings.m_elements, id, element))
    return false;
  if (world)
    TransformElementEnds(element, m_routeToWorld);
  return true;
}

// Unlike AddElement, this leaves the caller's element as it was: the stored copy is the one
// converted. The key stays id even if the element's own point number differs from it.
bool KyRouteManager::SetElement(int id, const RouteElement& element, bool world) {
  RouteElement* stored = m_fittings.m_elements.Lookup(id);
  if (!stored)
    return false;
  *stored = element;
  if (world)
    TransformElementEnds(*stored, m_worldToRoute);
  return true;
}

// Deletes an element with what hangs on its ends: for an end that names a tube, the fittings at
// the tube's other end, the tube with its link, then the end's own items. The element's own host
// object goes last.
bool KyRouteManager::DeleteElement(int id) {
  const RouteElement* stored = m_fittings.m_elements.Lookup(id);
  if (!stored)
    return false;
  // The cascades below change other elements (and may come back to this one): work on a copy.
  RouteElement element = *stored;
  for (RouteElementEnd& end : element.m_ends) {
    if (kyrIsNullWorkID(end.m_idObject))
      continue;
    KyrStringW key;
    PartLinkRecord link;
    // Two lookups are needed, from the tube's object id to the link key and from the key to the
    // link. They must come before RemovePartLinkByObject, which drops both entries.
    if (FindPartLinkKey(end.m_idObject, key) && FindPartLink(key, link)) {
      const bool atFirst = link.m_nFirstPoint == id;
      const bool atLast = link.m_nLastPoint == id;
      // Finds the end of the tube that lies on the other element. For a link from 5 to 9, deleting
      // 9 clears the end at 5, and deleting 5 clears the end at 9. A tube with both ends here has
      // no other element to clear; this loop handles its ends itself.
      if (!(atFirst && atLast)) {
        if (atLast)
          EraseElementEndParts(link.m_nFirstPoint, link.m_nFirstEnd);
        else
          EraseElementEndParts(link.m_nLastPoint, link.m_nLastEnd);
      }
    }
    RemovePartLinkByObject(end.m_idObject);
    EraseItems(end);
  }
  // The record goes before the host object, so the map no longer holds the element while the host
  // erases it. The id is read from the copy, which outlives the record.
  m_fittings.m_elements.RemoveKey(id);
  EraseObject(element.m_part.m_idObject);
  return true;
}

// Strips the ends but keeps the element's record and its own host object, unlike DeleteElement.
// Fittings at the far end of a removed tube also stay. An id of -1 stands for no element.
bool KyRouteManager::EraseElementParts(int id) {
  RouteElement* element = id == -1 ? nullptr : m_fittings.m_elements.Lookup(id);
  if (!element)
    return false;
  const int count = ElementEndCount(element->m_part.m_nKind);
  for (int i = 0; i < count; ++i) {
    // The link removal may reach other elements, never this map's shape: the pointer stays.
    RouteElementEnd& end = element->m_ends[i];
    EraseItems(end);
    if (!kyrIsNullWorkID(end.m_idObject))
      RemovePartLinkByObject(end.m_idObject);
    // Cleared only after the link is removed, because RemovePartLinkByObject takes this very id by
    // reference and still uses it in its last step.
    end.m_idObject.setNull();
  }
  return true;
}

// Erases the items of one end and leaves its tube and link alone. DeleteElement relies on this to
// clear the far end of a tube while it removes the tube itself. Valid indexes are 0 to 3.
bool KyRouteManager::EraseElementEndParts(int id, int index) {
  if (id == -1 || index < 0 || index > 3)
    return false;
  RouteElement* element = m_fittings.m_elements.Lookup(id);
  if (!element)
    return false;
  EraseItems(element->m_ends[index]);
  return true;
}

// ---- Assembled bends, joints, cutting-ins and connections ----

bool KyRouteManager::AddAssembledBend(const AssembledBendRecord& record) {
  // The first of the record's ids is the key, so Get, Set and Delete find the bend by that id and
  // by none of its others. Tube joints are keyed the same way.
  m_fittings.m_bends.SetAt(record.m_nIds[0], record);
  return true;
}
bool KyRouteManager::GetAssembledBend(int id, AssembledBendRecord& record) const {
  return GetRecord(m_fittings.m_bends, id, record);
}
bool KyRouteManager::SetAssembledBend(int id, const AssembledBendRecord& record) {
  return SetRecord(m_fittings.m_bends, id, record);
}
bool KyRouteManager::DeleteAssembledBend(int id) {
  const AssembledBendRecord* stored = m_fittings.m_bends.Lookup(id);
  if (!stored)
    return false;
  // A full copy, because the bend's object id is still needed after RemoveKey has taken the stored
  // record away.
  const AssembledBendRecord bend = *stored;
  for (int i = 0; i < bend.m_sections.GetSize(); ++i)
    EraseObject(bend.m_sections.GetData()[i].m_idSecond);
  m_fittings.m_bends.RemoveKey(id);
  EraseObject(bend.m_idBend);
  return true;
}

bool KyRouteManager::AddTubeJoint(const TubeJointRecord& record) {
  m_fittings.m_tubeJoints.SetAt(record.m_nIds[0], record);
  return true;
}
bool KyRouteManager::GetTubeJoint(int id, TubeJointRecord& record) const {
  return GetRecord(m_fittings.m_tubeJoints, id, record);
}
bool KyRouteManager::SetTubeJoint(int id, const TubeJointRecord& record) {
  return SetRecord(m_fittings.m_tubeJoints, id, record);
}
bool KyRouteManager::DeleteTubeJoint(int id) {
  const TubeJointRecord* stored = m_fittings.m_tubeJoints.Lookup(id);
  if (!stored)
    return false;
  // Only the object id is needed past the removal, so it alone is copied before RemoveKey ends the
  // life of the stored record.
  const kyrWorkID joint = stored->m_idJoint;
  m_fittings.m_tubeJoints.RemoveKey(id);
  EraseObject(joint);
  return true;
}

bool KyRouteManager::AddFlangeJoint(const FlangeJointRecord& record) {
  m_fittings.m_flangeJoints.SetAt(record.m_nPoint, record);
  return true;
}
bool KyRouteManager::GetFlangeJoint(int id, FlangeJointRecord& record) const {
  return GetRecord(m_fittings.m_flangeJoints, id, record);
}
bool KyRouteManager::SetFlangeJoint(int id, const FlangeJointRecord& record) {
  return SetRecord(m_fittings.m_flangeJoints, id, record);
}
bool KyRouteManager::DeleteFlangeJoint(int id) {
  const FlangeJointRecord* stored = m_fittings.m_flangeJoints.Lookup(id);
  if (!stored)
    return false;
  // Works on a copy, so the id lists being walked do not depend on the stored record while the
  // host erases objects. The flanges go through EraseHostObject, which also drops their part
  // records; the objects in the two lists are only erased in the host.
  const FlangeJointData joint = stored->m_data;
  EraseHostObject(joint.m_idFlange1);
  EraseHostObject(joint.m_idFlange2);
  for (int i = 0; i < joint.m_ids1.GetSize(); ++i)
    EraseObject(joint.m_ids1[i]);
  for (int i = 0; i < joint.m_ids2.GetSize(); ++i)
    EraseObject(joint.m_ids2[i]);
  m_fittings.m_flangeJoints.RemoveKey(id);
  return true;
}

bool KyRouteManager::AddCuttingIn(const CuttingInRecord& record) {
  m_fittings.m_cuttingIns.SetAt(record.m_nPoint, record);
  return true;
}
bool KyRouteManager::GetCuttingIn(int id, CuttingInRecord& record) const {
  return GetRecord(m_fittings.m_cuttingIns, id, record);
}
bool KyRouteManager::SetCuttingIn(int id, const CuttingInRecord& record) {
  return SetRecord(m_fittings.m_cuttingIns, id, record);
}
// Removes the record alone and erases nothing in the host, as DeleteConnection does. The result is
// false when there was no such record.
bool KyRouteManager::DeleteCuttingIn(int id) { return m_fittings.m_cuttingIns.RemoveKey(id); }

bool KyRouteManager::AddConnection(const ConnectionRecord& record) {
  m_fittings.m_connections.SetAt(record.m_nPoint, record);
  return true;
}
bool KyRouteManager::GetConnection(int id, ConnectionRecord& record) const {
  return GetRecord(m_fittings.m_connections, id, record);
}
bool KyRouteManager::SetConnection(int id, const ConnectionRecord& record) {
  return SetRecord(m_fittings.m_connections, id, record);
}
bool KyRouteManager::DeleteConnection(int id) { return m_fittings.m_connections.RemoveKey(id); }

bool KyRouteManager::ClearPointFittingFlags() {
  ForgetShownState();
  ForEachValue(m_points, [&](int, KyRoutePoint& point) {
    // The mask is widened to DWORD before it is inverted, so the flags outside the fitting mask
    // are kept. The marker call follows, so that it gets the point with its flags already cleared.
    point.m_dwFlags &= ~static_cast<DWORD>(KYRROUTE_FITTING_MASK);
    UpdateFittingMarkerColour(&point);
  });
  return true;
}

// ---- Part links ----

bool KyRouteManager::AddPartLink(const KyrStringW& key, const PartLinkRecord& record) {
  // Stores the link under its key only. The way back from the tube's object id is a second map,
  // filled by AddPartLinkKey; until that is done, RemovePartLinkByObject and FindPartLinkKey do
  // not find the tube.
  m_fittings.m_partLinks.SetAt(key, record);
  return true;
}

bool KyRouteManager::FindPartLink(const KyrStringW& key, PartLinkRecord& record) const {
  return GetRecord(m_fittings.m_partLinks, key, record);
}

bool KyRouteManager::HasPartLink(const KyrStringW& key) const { return m_fittings.m_partLinks.Contains(key); }

bool KyRouteManager::HasPartLinks() const { return !m_fittings.m_partLinks.IsEmpty(); }

// Looks at the first point only: a link from 5 to 9 is found here by 5, and by 9 in
// CollectPartLinksBySecondId. To get every link at a point, call both with separate arrays, since
// each empties its array first.
bool KyRouteManager::CollectPartLinksByFirstId(int pointId, PartLinkRecordArray& links) const {
  links.RemoveAll();
  ForEachValue(m_fittings.m_partLinks, [&](const KyrStringW&, const PartLinkRecord& link) {
    if (link.m_nFirstPoint == pointId)
      links.Add(link);
  });
  return links.GetSize() > 0;
}

bool KyRouteManager::CollectPartLinksBySecondId(int pointId, PartLinkRecordArray& links) const {
  links.RemoveAll();
  ForEachValue(m_fittings.m_partLinks, [&](const KyrStringW&, const PartLinkRecord& link) {
    if (link.m_nLastPoint == pointId)
      links.Add(link);
  });
  return links.GetSize() > 0;
}

bool KyRouteManager::RemovePartLink(const KyrStringW& key) {
  const PartLinkRecord* stored = m_fittings.m_partLinks.Lookup(key);
  if (!stored)
    return false;
  const PartLinkRecord link = *stored;
  // The id-to-key entry goes before the host object, so the two maps never lead from an erased
  // tube back to this link. A link without a tube has no such entry.
  if (!kyrIsNullWorkID(link.m_idTube))
    m_fittings.m_partLinkKeys.RemoveKey(link.m_idTube);
  EraseObject(link.m_idTube);
  UpdateTubeSketchPoints(link.m_nFirstPoint, link.m_nLastPoint);
  m_fittings.m_partLinks.RemoveKey(key);
  return true;
}

// The counterpart of RemovePartLink for callers that know only the tube. An id that has no key is
// left untouched, its host object included, and the result is false.
bool KyRouteManager::RemovePartLinkByObject(const kyrWorkID& id) {
  const KyrStringW* stored = m_fittings.m_partLinkKeys.Lookup(id);
  if (!stored)
    return false;
  const KyrStringW key = *stored;
  m_fittings.m_partLinks.RemoveKey(key);
  EraseObject(id);
  // The link record is already gone here, so the point numbers are read back out of the key text.
  // If the key does not parse, the sketch points are not updated, but the removal still completes.
  PartLinkRecord numbers;
  if (ParsePartLinkKey(key, numbers))
    UpdateTubeSketchPoints(numbers.m_nFirstPoint, numbers.m_nLastPoint);
  m_fittings.m_partLinkKeys.RemoveKey(id);
  return true;
}

bool KyRouteManager::FindPartLinkKey(const kyrWorkID& id, KyrStringW& key) const {
  return GetRecord(m_fittings.m_partLinkKeys, id, key);
}

bool KyRouteManager::AddPartLinkKey(const kyrWorkID& id, const KyrStringW& key) {
  m_fittings.m_partLinkKeys.SetAt(id, key);
  return true;
}

// Fills link.m_run with the points and segments between the link's ends by walking the route
// graph. With segments 2 (1-3), 4 (3-5) and 6 (5-7), a link from point 1 to 7 with first segment 2
// and last 6 gives points 1, 3, 5, 7 and segments 2, 4, 6.
bool KyRouteManager::ResolvePartLinkRun(PartLinkRecord& link) const {
  TubeRun& run = link.m_run;
  run.m_points.RemoveAll();
  run.m_segments.RemoveAll();
  // -1 marks a number that is not set. The old run has been emptied by now, so a refused link
  // keeps no stale one.
  if (link.m_nFirstPoint == -1 || link.m_nLastPoint == -1 || link.m_nFirstSegment == -1 || link.m_nLastSegment == -1)
    return false;
  run.m_points.Add(link.m_nFirstPoint);
  run.m_segments.Add(link.m_nFirstSegment);
  // A link within one segment needs no walk: its two points and that segment are the whole run.
  if (link.m_nFirstSegment == link.m_nLastSegment) {
    run.m_points.Add(link.m_nLastPoint);
    return true;
  }
  // A failed walk must not leave half a run, since CollectPartLinksOf and CollectLinkedSegments
  // read m_run without knowing whether it was resolved.
  auto fail = [&run]() {
    run.m_points.RemoveAll();
    run.m_segments.RemoveAll();
    return false;
  };
  KyrHashsetEx<int> passed;
  passed.AddKey(link.m_nFirstPoint);
  int current = link.m_nFirstPoint;
  int segmentId = link.m_nFirstSegment;
  // The segment the walk came along, so that it goes on and not back.
  int remembered = link.m_nFirstSegment;
  for (;;) {
    const KyRouteSegment* segment = FindSegment(segmentId);
    if (!segment)
      return fail();
    // A segment may be stored in either direction, so the next point is whichever end is not the
    // current one. A segment that does not touch the current point breaks the walk.
    int next;
    if (segment->m_nStart == current)
      next = segment->m_nEnd;
    else if (segment->m_nEnd == current)
      next = segment->m_nStart;
    else
      return fail();
    const KyRoutePoint* point = FindPoint(next);
    // A walk that comes back to a point it passed is a loop that misses the last segment.
    if (!point || !passed.AddKey(next))
      return fail();
    run.m_points.Add(next);
    if (point->m_outgoing.GetSize() + point->m_incoming.GetSize() != 2)
      break;
    // At a point with two lines, the way on is the first listed segment other than the one just
    // walked. If both entries name that same segment, following stays -1 and the walk fails.
    int following = -1;
    const KyrIntArray* lists[2] = {&point->m_outgoing, &point->m_incoming};
    for (const KyrIntArray* list : lists)
      for (int i = 0; i < list->GetSize() && following == -1; ++i)
        if (list->GetData()[i] != remembered)
          following = list->GetData()[i];
    if (following == -1)
      return fail();
    run.m_segments.Add(following);
    remembered = following;
    // The last segment is already in the list here, and its far point is added after the loop. In
    // the example, the walk stops at point 5 on finding segment 6, and 7 is then added.
    if (following == link.m_nLastSegment)
      break;
    current = next;
    segmentId = following;
  }
  run.m_points.Add(link.m_nLastPoint);
  return true;
}

// Matches against the resolved runs, so a link whose run is empty is not found, even if its first
// or last segment is asked for.
bool KyRouteManager::CollectPartLinksOf(const KyrIntArray& segments, PartLinkKeyArray& keys) const {
  keys.RemoveAll();
  ForEachValue(m_fittings.m_partLinks, [&](const KyrStringW& key, const PartLinkRecord& link) {
    const KyrIntArray& held = link.m_run.m_segments;
    for (int i = 0; i < held.GetSize(); ++i)
      for (int j = 0; j < segments.GetSize(); ++j)
        if (held.GetData()[i] == segments.GetData()[j]) {
          keys.Add(key);
          // Leaves the lambda for this link only, so its key is added once however many segments
          // match: a run 2, 4, 6 asked for 4 and 6 gives one key.
          return;
        }
  });
  return keys.GetSize() > 0;
}

// Segments shared by several runs merge in the set, and an empty run adds nothing.
void KyRouteManager::CollectLinkedSegments(std::unordered_set<int>& segments) const {
  segments.clear();
  ForEachValue(m_fittings.m_partLinks, [&](const KyrStringW&, const PartLinkRecord& link) {
    const KyrIntArray& held = link.m_run.m_segments;
    segments.insert(held.GetData(), held.GetData() + held.GetSize());
  });
}

bool KyRouteManager::CollectPartLinkObjects(kyrWorkIDArray& ids) const {
  ids.RemoveAll();
  ForEachValue(m_fittings.m_partLinks,
               [&](const KyrStringW&, const PartLinkRecord& link) { AddId(ids, link.m_idTube); });
  return ids.GetSize() > 0;
}

// Gathers ids from several maps into one list without looking for duplicates. Tubes are taken from
// the part links at the end, not from the ids held by the element ends.
bool KyRouteManager::CollectPartObjects(kyrWorkIDArray& ids) const {
  ids.RemoveAll();
  ForEachValue(m_fittings.m_elements, [&](int, const RouteElement& element) {
    AddId(ids, element.m_part.m_idObject);
    for (const RouteElementEnd& end : element.m_ends)
      for (int i = 0; i < end.m_objects.GetSize(); ++i)
        AddId(ids, end.m_objects.GetData()[i].m_idObject);
  });
  ForEachValue(m_fittings.m_bends, [&](int, const AssembledBendRecord& bend) {
    for (int i = 0; i < bend.m_sections.GetSize(); ++i)
      AddId(ids, bend.m_sections.GetData()[i].m_idSecond);
  });
  ForEachValue(m_fittings.m_flangeJoints, [&](int, const FlangeJointRecord& joint) {
    AddId(ids, joint.m_data.m_idFlange1);
    AddId(ids, joint.m_data.m_idFlange2);
    AddIds(ids, joint.m_data.m_ids1);
    AddIds(ids, joint.m_data.m_ids2);
  });
  ForEachValue(m_fittings.m_partLinks,
               [&](const KyrStringW&, const PartLinkRecord& link) { AddId(ids, link.m_idTube); });
  return ids.GetSize() > 0;
}

// ---- Catalogue parameters ----

bool KyRouteManager::LoadFittingParameters(const DbId& key, int category, const MObjPtr<IKyObject>& part,
                                           KyrNamedValueList& params) {
  if (!part)
    return false;
  FittingEntry* entry = nullptr;
  // Finding an entry ends both loops. A category with the right id but no matching entry does not
  // stop the search, so a later category with the same id is tried too.
  for (int c = 0; c < m_settings.m_categories.GetSize() && !entry; ++c) {
    FittingCategory& found = m_settings.m_categories.GetData()[c];
    if (found.m_nId != category)
      continue;
    for (int e = 0; e < found.m_entries.GetSize() && !entry; ++e)
      if (found.m_entries.GetData()[e].m_idReference == key)
        entry = &found.m_entries.GetData()[e];
  }
  if (!entry || !entry->m_pParams || entry->m_pParams->isEmpty())
    return false;
  MComQIPtr<IKyParamObject, &IID_IKyParamObject> reader(static_cast<IKyObject*>(part));
  // The order matters: the stream is rewound so that each call reads it from the start, and
  // getParams is asked only after readParams has loaded the part. The first failure skips the
  // rest.
  const bool read = reader && SUCCEEDED(RewindStream(entry->m_pParams)) &&
                    SUCCEEDED(reader->readParams(entry->m_pParams)) && SUCCEEDED(reader->getParams(params, 1));
  if (read)
    return true;
  KyrTraceW(u"ERRBREAK : ", KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, "Src/Ductora/RouteMgr", __LINE__);
  // Reached when any of the steps above failed, including a part that does not offer the parameter
  // interface. The entry itself stays in the catalogue settings; only its stream is cleared.
  entry->m_pParams->clear(0);
  return false;
}

// Clears the caller's record and the header's pending bits together, so the header does not go on
// announcing a change that the record no longer holds.
bool KyRouteManager::ResetPendingRecord(PendingPipelineChange& record) {
  record = PendingPipelineChange();
  m_header.m_dwFlags &= ~static_cast<DWORD>(KYRROUTE_PENDING_RESET);
  return true;
}
