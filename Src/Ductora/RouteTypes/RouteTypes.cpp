/*
 * Implements how the route's records are copied, erased, kept for undo, cached and stored.
 * Graphics pointers are shared between copies, while parameter streams are copied by content
 * through CopyStreamContent, so each record can change its own. The undo states take over the
 * plain data of points and segments through Assign and give it back through CopyTo, leaving
 * graphics aside. The two caches pair an array with an index from key to position, and both must
 * change together.
 */
#include "RouteTypes/RouteTypes.h"

#include "PipeVocabulary.h"
#include "resource.h"
#include <KyrDebug.h>

#include <cmath>

// Gives the target the source's content in a stream of its own, creating that stream when there is
// none. A null source leaves the target with a cleared or new stream.
void CopyStreamContent(StreamPtr& target, IKyrStream* source) {
  // Clearing the target would wipe the source when both are one stream. Two null pointers pass
  // this test on purpose of the second condition, so the target still gets a stream.
  if (static_cast<IKyrStream*>(target) == source && source)
    return;
  // An empty stream copied onto an empty one leaves both as they are; the catalogue copies
  // thousands of entries whose streams are empty.
  if (target && source && source->isEmpty() && target->isEmpty())
    return;
  if (target)
    target->clear(0);
  else
    kyrCreateStream(target, 0);
  if (source && target)
    source->copyTo(target);
}

// Takes the entity out of the document and then drops the pointer, which is null for the caller
// afterwards; a second call does nothing. Without an object manager the pointer is just dropped.
void EraseEntity(PreviewEntityPtr& entity) {
  if (!entity)
    return;
  if (gpKyObjManager)
    gpKyObjManager->eraseObject(entity);
  entity.Release();
}

// ---- Route objects ----

KyRouteObject& KyRouteObject::operator=(const KyRouteObject& src) {
  if (this == &src)
    return *this;
  m_nId = src.m_nId;
  m_idGraphics = src.m_idGraphics;
  // Copies share the entity and the label with their source, so erasing through one of them
  // removes the drawing of both.
  m_pGraphics = src.m_pGraphics;
  m_geometry = src.m_geometry;
  m_pLabel = src.m_pLabel;
  m_dwFlags = src.m_dwFlags;
  m_idRefA = src.m_idRefA;
  m_idRefB = src.m_idRefB;
  return *this;
}

// Only the entity is erased through the object manager; the label is merely released. Clearing the
// id keeps the record from naming an object that is gone.
void KyRouteObject::EraseGraphics() {
  EraseEntity(m_pGraphics);
  m_pLabel.Release();
  m_idGraphics.setNull();
}

// The counterpart of EraseGraphics for a record that gives up its graphics while the drawing stays
// in the document.
void KyRouteObject::DetachGraphics() {
  m_pGraphics.Release();
  m_pLabel.Release();
  m_idGraphics.setNull();
}

KyRoutePoint& KyRoutePoint::operator=(const KyRoutePoint& src) {
  if (this == &src)
    return *this;
  KyRouteObject::operator=(src);
  m_outgoing = src.m_outgoing;
  m_incoming = src.m_incoming;
  m_xAxis = src.m_xAxis;
  m_yAxis = src.m_yAxis;
  m_zAxis = src.m_zAxis;
  m_idAxesGraphics = src.m_idAxesGraphics;
  m_pAxesGraphics = src.m_pAxesGraphics;
  m_fittingKinds = src.m_fittingKinds;
  // The marker stays with the record that made it: a copy only knows its id.
  m_pMarkerGraphics.Release();
  m_idMarkerGraphics = src.m_idMarkerGraphics;
  return *this;
}

// The marker is erased but the axes are only released. A copied point holds no marker pointer, so
// on a copy this clears the marker's id and leaves the marker itself to the record that made it.
void KyRoutePoint::EraseGraphics() {
  KyRouteObject::EraseGraphics();
  m_pAxesGraphics.Release();
  EraseEntity(m_pMarkerGraphics);
  m_idAxesGraphics.setNull();
  m_idMarkerGraphics.setNull();
}

void KyRoutePoint::DetachGraphics() {
  KyRouteObject::DetachGraphics();
  m_pAxesGraphics.Release();
  m_pMarkerGraphics.Release();
  m_idAxesGraphics.setNull();
  m_idMarkerGraphics.setNull();
}

// As with points, the graphics pointers are shared with the source, those of m_pDimGraphics and
// m_pExtGraphics included. Unlike a point's marker, they can therefore be erased through a copy.
KyRouteSegment& KyRouteSegment::operator=(const KyRouteSegment& src) {
  if (this == &src)
    return *this;
  KyRouteObject::operator=(src);
  m_nStart = src.m_nStart;
  m_nEnd = src.m_nEnd;
  m_idDimGraphics = src.m_idDimGraphics;
  m_pDimGraphics = src.m_pDimGraphics;
  m_pExtGraphics = src.m_pExtGraphics;
  return *this;
}

void KyRouteSegment::EraseGraphics() {
  KyRouteObject::EraseGraphics();
  EraseEntity(m_pDimGraphics);
  EraseEntity(m_pExtGraphics);
  m_idDimGraphics.setNull();
}

void KyRouteSegment::DetachGraphics() {
  KyRouteObject::DetachGraphics();
  m_pDimGraphics.Release();
  m_pExtGraphics.Release();
  m_idDimGraphics.setNull();
}

// ---- What undo keeps of points and segments ----

void RoutePointLists::SetIds(KyrIntArray& list, const int* ids, int count) {
  list.SetSize(count, -1);
  for (int i = 0; i < count; ++i)
    list.GetData()[i] = ids[i];
}

// Packs the three lists one behind the other into a single buffer, with m_counts marking where
// each ends. Two outgoing ids, one incoming and one kind give the counts 2, 1, 1 and fill places 0
// to 3 in that order.
void RoutePointLists::Assign(const KyrIntArray& outgoing, const KyrIntArray& incoming, const KyrIntArray& kinds) {
  const KyrIntArray* lists[3] = {&outgoing, &incoming, &kinds};
  int total = 0;
  for (int l = 0; l < 3; ++l) {
    m_counts[l] = lists[l]->GetSize();
    total += m_counts[l];
  }
  int* to = m_inPlace;
  // Up to kInPlace numbers stay inside the object and need no array. The spill array is emptied
  // when they fit, so that the ids of a longer earlier state do not linger.
  if (total > kInPlace) {
    m_spill.SetSize(total, -1);
    to = m_spill.GetData();
  } else if (m_spill.GetSize()) {
    m_spill.RemoveAll();
  }
  for (const KyrIntArray* list : lists)
    for (int i = 0; i < list->GetSize(); ++i)
      *to++ = list->GetData()[i];
}

// Walks the buffer in the order Assign packed it; the lists here must stand in the same order, or
// ids would land in the wrong list.
void RoutePointLists::CopyTo(KyrIntArray& outgoing, KyrIntArray& incoming, KyrIntArray& kinds) const {
  const int* ids = Ids();
  KyrIntArray* lists[3] = {&outgoing, &incoming, &kinds};
  for (int l = 0; l < 3; ++l) {
    SetIds(*lists[l], ids, m_counts[l]);
    ids += m_counts[l];
  }
}

// Keeps an empty, point or line geometry as a type and two positions, and anything richer as a
// full item. One form is in force at a time, and a set m_full tells which.
void RouteStateGeometry::Assign(const KyrEntityGeometry& geometry) {
  const int type = geometry.getType();
  KyGePoint3d start, end;
  bool plain = type == KYRGEOM_NONE || geometry.getPoint(start) || geometry.getLine(start, end);
  if (plain) {
    // Plain when the item made anew from the positions is the same in every field.
    KyrEntityGeometry made;
    // For a geometry of another type made stays empty, so the comparison below fails and the full
    // item is kept.
    if (type == KYRGEOM_POINT)
      made.setPoint(start);
    else if (type == KYRGEOM_LINE)
      made.setLine(start, end);
    plain = made == geometry;
  }
  if (plain) {
    m_type = type;
    m_points[0] = start;
    m_points[1] = end;
    m_full.reset();
  } else {
    m_type = KYRGEOM_NONE;
    m_points[0] = m_points[1] = KyGePoint3d();
    // The full item is constant and shared, so copies of this state can refer to it without
    // copying the geometry again.
    m_full = std::make_shared<const KyrEntityGeometry>(geometry);
  }
}

void RouteStateGeometry::CopyTo(KyrEntityGeometry& geometry) const {
  if (m_full) {
    geometry = *m_full;
    return;
  }
  // Clearing first makes the empty type come out as an empty geometry and removes whatever the
  // target held before.
  geometry.setNull();
  if (m_type == KYRGEOM_POINT)
    geometry.setPoint(m_points[0]);
  else if (m_type == KYRGEOM_LINE)
    geometry.setLine(m_points[0], m_points[1]);
}

// Reads the position straight from the compact form without building a geometry. On false the
// caller's point is unchanged in that form.
bool RouteStateGeometry::getPoint(KyGePoint3d& point) const noexcept {
  if (m_full)
    return m_full->getPoint(point);
  if (m_type != KYRGEOM_POINT)
    return false;
  point = m_points[0];
  return true;
}

// Takes the numbers, geometry, references, axes and lists. Graphics ids and pointers are left out,
// so a kept state does not hold drawings alive.
void RoutePointState::Assign(const KyRoutePoint& point) {
  m_nId = point.m_nId;
  m_dwFlags = point.m_dwFlags;
  m_geometry.Assign(point.m_geometry);
  m_idRefA = point.m_idRefA;
  m_idRefB = point.m_idRefB;
  m_xAxis = point.m_xAxis;
  m_yAxis = point.m_yAxis;
  m_zAxis = point.m_zAxis;
  m_lists.Assign(point.m_outgoing, point.m_incoming, point.m_fittingKinds);
}

// Writes back just what Assign took. The point's graphics fields stay as they are, so they still
// belong to the state before the restore and the caller has to deal with them.
void RoutePointState::CopyTo(KyRoutePoint& point) const {
  point.m_nId = m_nId;
  point.m_dwFlags = m_dwFlags;
  m_geometry.CopyTo(point.m_geometry);
  point.m_idRefA = m_idRefA;
  point.m_idRefB = m_idRefB;
  point.m_xAxis = m_xAxis;
  point.m_yAxis = m_yAxis;
  point.m_zAxis = m_zAxis;
  m_lists.CopyTo(point.m_outgoing, point.m_incoming, point.m_fittingKinds);
}

// Stores the end points by number, not by pointer, so the state stays meaningful when the point
// records are moved or restored.
void RouteSegmentState::Assign(const KyRouteSegment& segment) {
  m_nId = segment.m_nId;
  m_dwFlags = segment.m_dwFlags;
  m_geometry.Assign(segment.m_geometry);
  m_idRefA = segment.m_idRefA;
  m_idRefB = segment.m_idRefB;
  m_nStart = segment.m_nStart;
  m_nEnd = segment.m_nEnd;
}

// As with points, the segment's graphics fields are not touched. A field added to the state has to
// appear both here and in Assign, or undo would not bring it back.
void RouteSegmentState::CopyTo(KyRouteSegment& segment) const {
  segment.m_nId = m_nId;
  segment.m_dwFlags = m_dwFlags;
  m_geometry.CopyTo(segment.m_geometry);
  segment.m_idRefA = m_idRefA;
  segment.m_idRefB = m_idRefB;
  segment.m_nStart = m_nStart;
  segment.m_nEnd = m_nEnd;
}

// ---- Connection and cutting-in records ----

ConnectionRecord::ConnectionRecord() : m_nKind(-1), m_nPoint(-1), m_nSegment(-1) { kyrCreateStream(m_pData, 0); }

ConnectionRecord& ConnectionRecord::operator=(const ConnectionRecord& src) {
  if (this == &src)
    return *this;
  m_nKind = src.m_nKind;
  m_idConnected = src.m_idConnected;
  m_idSecond = src.m_idSecond;
  m_nPoint = src.m_nPoint;
  m_nSegment = src.m_nSegment;
  m_idThird = src.m_idThird;
  // The content is copied, not the pointer: with a shared stream, a write through one record would
  // change the other.
  CopyStreamContent(m_pData, src.m_pData);
  return *this;
}

// The stream exists from the start, and -1 marks the point and the value as not set.
CuttingInRecord::CuttingInRecord() : m_nPoint(-1), m_nValue(-1) { kyrCreateStream(m_pData, 0); }

CuttingInRecord& CuttingInRecord::operator=(const CuttingInRecord& src) {
  if (this == &src)
    return *this;
  m_nPoint = src.m_nPoint;
  m_idObject = src.m_idObject;
  m_nValue = src.m_nValue;
  m_idSecond = src.m_idSecond;
  m_idThird = src.m_idThird;
  CopyStreamContent(m_pData, src.m_pData);
  return *this;
}

// ---- Editing records ----

BuiltPartRecord::BuiltPartRecord() : m_nValues{0, 0}, m_nTrailing(1) {
  GUID guid{};
  // A fresh GUID sets each newly built record apart. If none can be made, m_idUnique keeps its
  // default value.
  if (CoCreateGuid(&guid) == S_OK)
    m_idUnique = kyrWorkID(guid); // int part -1
}

namespace {
// The order matches m_bFirst and m_bSecond; the constructor and Restore pair them by position.
constexpr int kSuspendParams[2] = {22607, 22604};
constexpr DWORD kSuspendGroup = 0x8000;
} // namespace

// Switches off the two parameters that are on and remembers which ones those were. A parameter
// that is already off or cannot be read is left alone, and Restore will not turn it on.
RoutingSuspendGuard::RoutingSuspendGuard() : m_bFirst(0), m_bSecond(0) {
  BYTE* const was[2] = {&m_bFirst, &m_bSecond};
  for (int i = 0; i < 2; ++i) {
    bool on = false;
    if (gpKyDefParamManager && SUCCEEDED(gpKyDefParamManager->getParamBool(kSuspendParams[i], &on, kSuspendGroup, 0)))
      *was[i] = on ? 1 : 0;
    // The manager needs no test here, because the mark can only be set after a successful read
    // through it.
    if (*was[i])
      gpKyDefParamManager->setParam(kSuspendParams[i], KYRVariant(false), kSuspendGroup);
  }
}

// Turns back on just what the constructor switched off: with the first parameter on and the second
// off at the start, only the first is set. The flag makes a second call do nothing, so a value
// changed in between is not overwritten.
void RoutingSuspendGuard::Restore() {
  if (m_bRestored)
    return;
  m_bRestored = true;
  const BYTE was[2] = {m_bFirst, m_bSecond};
  for (int i = 0; i < 2; ++i)
    if (was[i] && gpKyDefParamManager)
      gpKyDefParamManager->setParam(kSuspendParams[i], KYRVariant(true), kSuspendGroup);
}

// ---- Route manager member records ----

RouteGeometryData::RouteGeometryData()
    : m_nIdCounter(0), m_xAxis(1.0, 0.0, 0.0), m_yAxis(0.0, 1.0, 0.0), m_zAxis(0.0, 0.0, 1.0) {
  // The bucket counts are set while the maps are still empty. 1021 is a prime, which spreads
  // regularly spaced keys better over the buckets.
  m_points.InitHashTable(1021);
  m_segments.InitHashTable(1021);
}

RouteGeometryData& RouteGeometryData::operator=(const RouteGeometryData& src) {
  if (this == &src)
    return *this;
  m_nIdCounter = src.m_nIdCounter;
  m_origin = src.m_origin;
  m_xAxis = src.m_xAxis;
  m_yAxis = src.m_yAxis;
  m_zAxis = src.m_zAxis;
  CopyMap(m_points, src.m_points);
  CopyMap(m_segments, src.m_segments);
  return *this;
}

RouteFittingData::RouteFittingData() : m_bStored(0) {
  // Maps given 1021 buckets are laid out for many entries, those with 101 for fewer; the number
  // affects speed, not how much a map can hold.
  m_partRecords.InitHashTable(1021);
  m_elements.InitHashTable(1021);
  m_bends.InitHashTable(101);
  m_tubeJoints.InitHashTable(101);
  m_flangeJoints.InitHashTable(101);
  m_partLinks.InitHashTable(1021);
  m_partLinkKeys.InitHashTable(1021);
  m_connections.InitHashTable(101);
  m_cuttingIns.InitHashTable(101);
}

// Each map of the record must be listed here. One left out would keep the target's old entries
// beside the new ones of the other maps.
RouteFittingData& RouteFittingData::operator=(const RouteFittingData& src) {
  if (this == &src)
    return *this;
  CopyMap(m_partRecords, src.m_partRecords);
  CopyMap(m_elements, src.m_elements);
  CopyMap(m_bends, src.m_bends);
  CopyMap(m_tubeJoints, src.m_tubeJoints);
  CopyMap(m_flangeJoints, src.m_flangeJoints);
  CopyMap(m_partLinks, src.m_partLinks);
  CopyMap(m_partLinkKeys, src.m_partLinkKeys);
  CopyMap(m_connections, src.m_connections);
  CopyMap(m_cuttingIns, src.m_cuttingIns);
  m_ports = src.m_ports;
  m_bStored = src.m_bStored;
  return *this;
}

// ---- Catalogue records ----

FittingEntry::FittingEntry() : m_nCategory(0), m_idReference(), m_nState(0), m_ullHandle(0) {
  kyrCreateStream(m_pParams, 0);
}

FittingEntry& FittingEntry::operator=(const FittingEntry& src) {
  if (this == &src)
    return *this;
  m_strName = src.m_strName;
  m_strSecond = src.m_strSecond;
  m_nCategory = src.m_nCategory;
  m_idReference = src.m_idReference;
  m_nState = src.m_nState;
  m_picture = src.m_picture;
  // The parameters get a stream of their own. Most of the cost of copying an entry would lie here,
  // which is why CopyStreamContent returns early for two empty streams.
  CopyStreamContent(m_pParams, src.m_pParams);
  m_ullHandle = src.m_ullHandle;
  return *this;
}

namespace {

// Erases the part object a cached record made in the document, then lets go of it.
void ErasePart(MObjPtr<IKyObject>& part) {
  if (part && gpKyObjManager)
    gpKyObjManager->eraseObject(part);
  part.Release();
}

// The index turns the key's bits into a position in the array, and the position is checked against
// the array before use. On false the caller's record is untouched.
template <class Items, class Index>
bool LookupCached(const Items& items, const Index& index, const DbId& key, auto& out) {
  int at = -1;
  if (!index.Lookup(key.AsBits(), at) || at < 0 || at >= items.GetSize())
    return false;
  out = items.GetData()[at];
  return true;
}

// A known key has its entry replaced in place, so positions handed out earlier stay valid; a new
// key is appended. In a cache of three entries a new key gets position 3, and adding it again
// returns 3 without growing the array.
template <class Items, class Index, class Info> int AddCached(Items& items, Index& index, const Info& info) {
  int at = -1;
  if (index.Lookup(info.m_key.AsBits(), at) && at >= 0 && at < items.GetSize()) {
    items.GetData()[at] = info;
    return at;
  }
  at = static_cast<int>(items.Add(info));
  index.SetAt(info.m_key.AsBits(), at);
  return at;
}

template <class Index> int IndexOfCached(const Index& index, int size, const DbId& key) {
  int at = -1;
  return index.Lookup(key.AsBits(), at) && at >= 0 && at < size ? at : -1;
}

template <class Items, class Out> bool GetCachedAt(const Items& items, int index, Out& out) {
  if (index < 0 || index >= items.GetSize())
    return false;
  out = items.GetData()[index];
  return true;
}

// Removal moves the later entries down by one, so the index is rebuilt from the array. With keys
// at 0, 1 and 2, removing the first leaves the others at 0 and 1, and positions a caller kept from
// before no longer hold.
template <class Items, class Index> bool RemoveCached(Items& items, Index& index, const DbId& key) {
  const int at = IndexOfCached(index, items.GetSize(), key);
  if (at < 0)
    return false;
  items.RemoveAt(at);
  index.RemoveAll();
  for (int i = 0; i < items.GetSize(); ++i)
    index.SetAt(items.GetData()[i].m_key.AsBits(), i);
  return true;
}

} // namespace

int PartInfoCache::IndexOf(const DbId& key) const { return IndexOfCached(m_index, m_items.GetSize(), key); }
bool PartInfoCache::GetAt(int index, PartInfo& out) const { return GetCachedAt(m_items, index, out); }
bool PartInfoCache::Remove(const DbId& key) { return RemoveCached(m_items, m_index, key); }
int TubeTypeCache::IndexOf(const DbId& key) const { return IndexOfCached(m_index, m_items.GetSize(), key); }
bool TubeTypeCache::GetAt(int index, TubeTypeInfo& out) const { return GetCachedAt(m_items, index, out); }
bool TubeTypeCache::Remove(const DbId& key) { return RemoveCached(m_items, m_index, key); }

// The part objects are erased from the document while the entries still hold them; emptying the
// array first would lose the pointers needed for that.
void PartInfoCache::RemoveAll() {
  m_index.RemoveAll();
  for (int i = 0; i < m_items.GetSize(); ++i)
    ErasePart(m_items.GetData()[i].m_pPart);
  m_items.RemoveAll();
}

bool PartInfoCache::Lookup(const DbId& key, PartInfo& out) const { return LookupCached(m_items, m_index, key, out); }

int PartInfoCache::Add(const PartInfo& info) { return AddCached(m_items, m_index, info); }

// Follows the same order as PartInfoCache: index, then the document objects, then the entries.
void TubeTypeCache::RemoveAll() {
  m_index.RemoveAll();
  for (int i = 0; i < m_items.GetSize(); ++i) {
    TubeTypeInfo& info = m_items.GetData()[i];
    if (info.m_pPart && gpKyObjManager)
      gpKyObjManager->eraseObject(info.m_pPart);
    info.m_pPart.Release();
  }
  m_items.RemoveAll();
}

bool TubeTypeCache::Lookup(const DbId& key, TubeTypeInfo& out) const {
  return LookupCached(m_items, m_index, key, out);
}

int TubeTypeCache::Add(const TubeTypeInfo& info) { return AddCached(m_items, m_index, info); }

// ---- Parameter rows ----

namespace {

KyrStringW Text(UINT id) {
  KyrStringW text;
  LoadResString(text, id);
  return text;
}

// %g keeps six significant digits and drops trailing zeros: 57.0 becomes 57, and 1234567 becomes
// 1.23457e+06.
KyrStringW Number(double value) {
  KyrStringW text;
  text.Format(u"%g", value);
  return text;
}

// The text of a value 1..count from a list of string ids; empty outside it.
KyrStringW ListText(int value, std::initializer_list<UINT> ids) {
  if (value < 1 || value > static_cast<int>(ids.size()))
    return KyrStringW();
  return Text(ids.begin()[value - 1]);
}

} // namespace

// Builds the rows to show, one for each set bit of m_dwParamFlags that is known here. The rows
// come in the order of the calls below, not of the bits: flags 0x8001 give the passage diameter
// first and then the diameter.
KyrArray<PipelineParamRow, const PipelineParamRow&> GetPipelineParamRows(const PipelineSettings& settings,
                                                                         DWORD headerFlags, const WCHAR* caption) {
  KyrArray<PipelineParamRow, const PipelineParamRow&> rows;
  const DWORD flags = settings.m_dwParamFlags;
  // The value's text is made before the flag is tested, so each call must cope with settings that
  // are not filled in.
  auto add = [&](DWORD flag, UINT id, const KyrStringW& value) {
    if (flags & flag)
      rows.Add(PipelineParamRow{id, value});
  };
  KyrStringW text;
  add(0x10000, IDS_ROUTE_CAPTION, KyrStringW(caption));
  add(0x40, IDS_TUBE_MAKING,
      ListText(settings.m_nMaking, {IDS_MAKING_DRAWN, IDS_MAKING_PRESSED, IDS_MAKING_HOT_ROLLED, IDS_MAKING_COLD_SHAPED,
                                    IDS_MAKING_HOT_SHAPED}));
  add(0x4000, IDS_TUBE_SERIES,
      ListText(settings.m_nSeries, {IDS_SERIES_LIGHT, IDS_SERIES_NORMAL, IDS_SERIES_FORCED, IDS_SERIES_THREAD}));
  add(0x8000, IDS_PASSAGE_DIAMETER, Number(settings.m_referencePipe.m_dPassage));
  add(0x1, IDS_DIAMETER, Number(settings.m_dDiameter));
  add(0x2, IDS_WALL_THICKNESS, Number(settings.m_dWall));
  add(0x4, IDS_MIN_BEND_RADIUS, Number(settings.m_dMinBendRadius));
  add(0x8, IDS_MIN_STRAIGHT, Number(settings.m_dMinStraight));
  add(0x10, IDS_MIN_PIPE_LENGTH, Number(settings.m_dMinPipeLength));
  add(0x20, IDS_MAX_PIPE_LENGTH, Number(settings.m_dMaxPipeLength));
  // Two flag words meet here: 0x20000 in the settings decides whether the row appears, 0x1000 in
  // headerFlags whether it says yes or no.
  add(0x20000, IDS_DIVIDE_LONG, Text((headerFlags & 0x1000) ? IDS_YES : IDS_NO));
  add(0x80, IDS_ENVIRONMENT, ListText(settings.m_nEnvironment, {IDS_ENV_AGGRESSIVE, IDS_ENV_NOT_AGGRESSIVE}));
  add(0x100, IDS_NIPPLE_SHAPE, ListText(settings.m_nNippleShape, {IDS_NIPPLE_SPHERICAL, IDS_NIPPLE_HALF_SPHERICAL}));
  add(0x400, IDS_MOUNTING, ListText(settings.m_nMounting, {IDS_MOUNTING_AXIAL, IDS_MOUNTING_RADIAL}));
  // The text is shared by the next three rows and has to be emptied before each, or a value out of
  // range would show the previous row's text. A group of 5 thus gives a row with an empty value.
  text.Empty();
  if (settings.m_nGroup >= 1 && settings.m_nGroup <= 3)
    text.Format(u"%d", settings.m_nGroup);
  add(0x800, IDS_GROUP, text);
  text.Empty();
  if (settings.m_nDesign == 1 || settings.m_nDesign == 2)
    text.Format(u"%d - %s", settings.m_nDesign,
                static_cast<const WCHAR*>(Text(settings.m_nDesign == 1 ? IDS_NIPPLE_NO_GROOVE : IDS_NIPPLE_GROOVE)));
  add(0x1000, IDS_CONIC_NIPPLE, text);
  text.Empty();
  // The same m_nDesign feeds this row and the one before it; here it appears as the bare number,
  // without the description.
  if (settings.m_nDesign == 1 || settings.m_nDesign == 2)
    text.Format(u"%d", settings.m_nDesign);
  add(0x2000, IDS_FITTING_DESIGN, text);
  return rows;
}

// ---- The joint-of-tubes stream ----

namespace {

// Traces the failing line and hands the code back, so a caller can report and return in one
// statement.
HRESULT JointStreamFailure(HRESULT hr, int line) {
  KyrTraceW(u"ERRRET : ", KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, "RouteTypes", line);
  return hr;
}

// Leaves the enclosing function with the code of the first call that fails. The call is evaluated
// once, and the do-while makes the macro a single statement, so it can stand as the body of a for
// loop without braces.
#define JOINT_STREAM_TRY(call)                  \
  do {                                          \
    const HRESULT hr_ = (call);                 \
    if (FAILED(hr_))                            \
      return JointStreamFailure(hr_, __LINE__); \
  } while (0)

// Zero is accepted. Infinity would pass the comparison alone, so it takes the isfinite test to
// refuse it.
bool IsJointSize(double value) { return std::isfinite(value) && value >= 0.0; }

} // namespace

// Writes one chunk: the kind, then elements 0 to 2 of m_dValues. Read expects exactly this order,
// so a change on one side needs the same on the other.
HRESULT TubeJointRecord::Write(IKyrStream* stream) const {
  if (!stream)
    return JointStreamFailure(E_FAIL, __LINE__);
  JOINT_STREAM_TRY(stream->beginChunk(1, 1, 0));
  JOINT_STREAM_TRY(stream->writeInt(m_nValue));
  for (int i = 0; i < 3; ++i)
    JOINT_STREAM_TRY(stream->writeDouble(m_dValues[i]));
  JOINT_STREAM_TRY(stream->endChunk());
  return S_OK;
}

HRESULT TubeJointRecord::Read(IKyrStream* stream) {
  if (!stream)
    return JointStreamFailure(E_FAIL, __LINE__);
  WORD version = 0;
  WORD kind = 0;
  DWORD reserved = 0;
  JOINT_STREAM_TRY(stream->readChunk(&version, &kind, &reserved));
  // Versions up to 1 share the layout read below; a higher one is refused before its data is
  // interpreted.
  if (version > 1)
    return JointStreamFailure(E_UNEXPECTED, __LINE__);
  // Read aside: a chunk that fails half way must not leave half its values in the record.
  LONG jointKind = 0;
  double sizes[3] = {0, 0, 0};
  JOINT_STREAM_TRY(stream->readInt(&jointKind));
  for (double& size : sizes)
    JOINT_STREAM_TRY(stream->readDouble(&size));
  JOINT_STREAM_TRY(stream->endReadChunk());
  // The kind and sizes are checked only after the chunk is closed, so even refused values leave
  // the stream behind the chunk.
  if (jointKind < 1 || jointKind > 5)
    return JointStreamFailure(KYRSTM_E_CORRUPT, __LINE__);
  for (double size : sizes)
    if (!IsJointSize(size))
      return JointStreamFailure(KYRSTM_E_CORRUPT, __LINE__);
  // Nothing can fail from here on, so the record changes completely or not at all. Elements of
  // m_dValues beyond the first three are not touched.
  m_nValue = jointKind;
  for (int i = 0; i < 3; ++i)
    m_dValues[i] = sizes[i];
  return S_OK;
}

#undef JOINT_STREAM_TRY
