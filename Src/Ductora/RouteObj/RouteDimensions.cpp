// The route's dimensions: the segment dimension of every segment (a line's length, an arc's
// radius), the angle dimensions where two straight segments meet at a point or across a
// bend, the lock rules that make an angle a reference or decide which edit modes it allows,
// and their placement, labels and colours in the preview.
#include "RouteObj/RouteManager.h"

#include "PipeSettings.h"
#include "RouteObj/RouteManagerUtil.h"

#include <KyrTolerance.h>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <unordered_set>

namespace {

constexpr double kAngleTol = 1e-4;
// An angle dimension's m_nFlags packs three things: bits 0 to 5 say which edit modes the locks
// allow, bits 8 to 15 hold the active mode, and bit 16 marks the highlight. An active bit is its
// allowed bit shifted left by 8, so allowed 0x4 belongs to active 0x400.
constexpr DWORD kAllowedMask = 0x3F;
constexpr DWORD kActiveMask = 0xFF00;
constexpr DWORD kDimensionHighlight = 0x10000;

PreviewEntityPtr NewDimensionEntity(IKyPreview* preview, int type) {
  PreviewEntityPtr held;
  IKyPreviewEntity* raw = nullptr;
  if (SUCCEEDED(preview->createEntity(type, &raw)) && raw) {
    // The holder takes its own reference first, then the one that came with creation is released,
    // so the returned pointer is the sole owner here. A failed creation returns an empty pointer,
    // which callers test.
    held = raw;
    raw->Release();
  }
  return held;
}

std::u16string Widen(const char* text) {
  std::u16string wide;
  // Each byte passes through unsigned char so that one above 0x7F is not sign-extended: 0xA0
  // becomes 0x00A0, not 0xFFA0.
  for (const char* c = text; *c; ++c)
    wide += static_cast<char16_t>(static_cast<unsigned char>(*c));
  return wide;
}

// The pointer is good only while the string lives. Passing a temporary straight into a call works
// because it lasts until the end of that full expression.
const WCHAR* W(const std::u16string& text) { return reinterpret_cast<const WCHAR*>(text.c_str()); }

// "%.3lf" of the value as snprintf writes it into 64 chars, the locale's decimal point
// included. Every segment and angle of a route is labelled: to_chars writes the same digits
// (both round exactly) without printf's parsing and work buffers; anything it cannot write
// in the room goes through snprintf as before.
std::u16string Fixed3(double value) {
  char text[64];
  const std::lconv* conventions = std::localeconv();
  const char* point = conventions ? conventions->decimal_point : nullptr;
  const size_t pointLength = point ? std::strlen(point) : 0;
  const auto [end, error] = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::fixed, 3);
  // The last test leaves room for a decimal point longer than one byte. A value such as 1e70 has
  // too many digits for the buffer, so to_chars reports an error and snprintf writes the text cut
  // to 63 characters.
  if (error != std::errc() || pointLength == 0 || static_cast<size_t>(end - text) + pointLength > sizeof text) {
    std::snprintf(text, sizeof text, "%.3lf", value);
    return Widen(text);
  }
  std::u16string wide;
  wide.reserve(static_cast<size_t>(end - text) + pointLength + 3);
  for (const char* c = text; c != end; ++c) {
    // to_chars writes a dot whatever the locale, so the dot is swapped for the locale's own point:
    // 12.5 is written as 12.500 and comes out as 12,500 where the locale uses a comma.
    if (*c != '.') {
      wide += static_cast<char16_t>(static_cast<unsigned char>(*c));
      continue;
    }
    for (const char* p = point; *p; ++p)
      wide += static_cast<char16_t>(static_cast<unsigned char>(*p));
  }
  return wide;
}

// "%.3lf" of the value, in parentheses for a reference.
std::u16string LengthText(double value, bool reference) {
  const std::u16string number = Fixed3(value);
  return reference ? u"(" + number + u")" : number;
}

BYTE TextHeightByte() { return static_cast<BYTE>(PipeDisplaySettings.routeTextHeight); }

// The closest approach of two infinite lines; true with the meeting point when they meet.
bool LinesMeet(const KyGePoint3d& p1, const KyGeVector3d& d1, const KyGePoint3d& p2, const KyGeVector3d& d2,
               KyGePoint3d& at) {
  // Solves for the parameters t and s at which the two lines are closest. With p1 (0,0,0), d1
  // (1,0,0), p2 (5,-2,0) and d2 (0,1,0), t is 5 and s is 2, and both give the point (5,0,0).
  const KyGeVector3d w = p1 - p2;
  const double a = d1.dotProduct(d1), b = d1.dotProduct(d2), c = d2.dotProduct(d2);
  const double d = d1.dotProduct(w), e = d2.dotProduct(w);
  const double denominator = a * c - b * b;
  // The denominator is a * c times the squared sine of the angle between the lines, so scaling the
  // limit by a * c makes the parallel test independent of the vectors' lengths. A zero-length
  // direction gives 0 on both sides and is also turned away before the division.
  if (std::fabs(denominator) <= 1e-12 * a * c)
    return false;
  const double t = (b * e - c * d) / denominator;
  const double s = (a * e - b * d) / denominator;
  const KyGePoint3d q1 = p1 + d1 * t;
  const KyGePoint3d q2 = p2 + d2 * s;
  // Lines that pass each other in space have a closest approach but no common point, so the gap is
  // held against the module's point tolerance.
  if (q1.distanceTo(q2) > gModuleTol.equalPoint())
    return false;
  at = MidPoint(q1, q2);
  return true;
}

// The angle between the dimension's two lines, each from its first point to its second.
double DimensionAngle(const RouteDimension& dimension) {
  return (dimension.m_points[1] - dimension.m_points[0]).angleTo(dimension.m_points[3] - dimension.m_points[2]);
}

bool SameKey(const DimensionKey& a, const DimensionKey& b) { return a == b; }

void RemoveKeyFrom(KyrArray<DimensionKey, const DimensionKey&>& keys, const DimensionKey& key) {
  // Walking from the end keeps the indices still to be visited valid after a removal.
  for (int i = keys.GetSize() - 1; i >= 0; --i)
    if (SameKey(keys.GetData()[i], key))
      keys.RemoveAt(i);
}

// The label of an angle in degrees: "%.3lf" without trailing zeros and without a trailing
// decimal point (the one the number was formatted with), then the degree sign.
std::u16string FormatAngleLabel(double degrees, bool reference) {
  std::u16string number = Fixed3(degrees);
  // Stripping zeros relies on Fixed3 having written three decimals: the point stops the loop, so
  // 100.000 becomes 100 and not 1, and 22.500 becomes 22.5.
  while (!number.empty() && number.back() == u'0')
    number.pop_back();
  if (!number.empty() && number.back() == static_cast<char16_t>(GetDecimalPoint()))
    number.pop_back();
  number += u'\u00B0';
  return reference ? u"(" + number + u")" : number;
}

} // namespace

// Segments keep their geometry in route coordinates. The transform is applied to a copy, so the
// stored geometry stays as it is.
KyrEntityGeometry KyRouteManager::WorldGeometry(const KyRouteSegment& segment) const {
  KyrEntityGeometry world = segment.m_geometry;
  world.transformBy(m_routeToWorld);
  return world;
}

// ---- Segment dimensions ----

bool KyRouteManager::CreateSegmentDimensionGraphics(KyRouteSegment* segment) {
  // Makes the two preview entities of a segment's dimension, one for the dimension itself and one
  // for the extension lines, and then lets BuildSegmentDimensionGeometry fill them. It refuses a
  // segment that already has either entity, and geometry other than a line or an arc.
  if (!segment || !m_pPreview || segment->m_pDimGraphics || segment->m_pExtGraphics)
    return false;
  int count = 0;
  switch (segment->m_geometry.getType()) {
  case KYRGEOM_LINE: count = 2; break;
  case KYRGEOM_ARC: count = 1; break;
  default: return false;
  }
  PreviewEntityPtr dimension = NewDimensionEntity(m_pPreview, KYRGEOM_DIMENSION);
  if (!dimension)
    return false;
  PreviewEntityPtr extension = NewDimensionEntity(m_pPreview, KYRGEOM_LINE);
  if (!extension) {
    // A segment gets both entities or neither. The dimension is not yet stored in the segment at
    // this point, so it has to be erased here or nothing would refer to it.
    EraseEntity(dimension);
    return false;
  }
  SetUpEntity(dimension, count, KYRGEOM_DIMENSION, true, &segment->m_idDimGraphics,
              RouteGraphicsRef{segment->m_nId, KYRROUTE_GRAPHICS_DIMENSION, DimensionKey()});
  segment->m_pDimGraphics = dimension;
  SetUpEntity(extension, count, KYRGEOM_LINE, false, nullptr, RouteGraphicsRef());
  segment->m_pExtGraphics = extension;
  return BuildSegmentDimensionGeometry(segment);
}

// Rebuilds both entities from the segment's current geometry and flags. It can be called
// repeatedly, since the item arrays are emptied first and colour, visibility and transparency are
// applied again to the new items.
bool KyRouteManager::BuildSegmentDimensionGeometry(KyRouteSegment* segment) {
  if (!segment || !segment->m_pDimGraphics || !segment->m_pExtGraphics)
    return false;
  const KyrEntityGeometry world = WorldGeometry(*segment);
  KyGePoint3d p, q;
  KyGeCircArc3d arc;
  const bool line = world.getLine(p, q);
  if (!line && !world.getArc(arc))
    return false;
  const KyRoutePoint* start = FindPoint(segment->m_nStart);
  const KyRoutePoint* end = FindPoint(segment->m_nEnd);
  // With both end points locked the value cannot be edited, so it becomes a reference: the text
  // goes into parentheses and the dimension cannot be selected.
  const bool reference = start && end && (start->m_dwFlags & KYRROUTE_LOCKED) && (end->m_dwFlags & KYRROUTE_LOCKED);
  // This flag chooses which end moves when the value is edited, the start when set and the end
  // otherwise. FlipArcDimension toggles it.
  const bool startMoves = (segment->m_dwFlags & KYRROUTE_DIM_BIT) != 0;
  kyrGeomEntArray& items = segment->m_pDimGraphics->geometry(true);
  kyrGeomEntArray& extension = segment->m_pExtGraphics->geometry(true);
  items.RemoveAll();
  extension.RemoveAll();
  std::u16string text;
  if (line) {
    // o leads sideways from the line by the dimension offset, and n is the normal of the plane in
    // which the line and its dimension lie.
    const KyGeVector3d o = (q - p).perpVector().normal() * m_dDimensionOffset;
    const KyGeVector3d n = (q - p).crossProduct(o).normal();
    extension.init(2, KYRGEOM_LINE);
    extension.GetData()[0].setLine(p, p + o);
    extension.GetData()[1].setLine(q, q + o);
    items.init(2, KYRGEOM_DIMENSION);
    KyrEntityGeometry& first = items.GetData()[0];
    first.setDimLine(p + o, q + o, n);
    first.setDimSwitches(true, true, true);
    // The second item marks the moving end, at twice the offset and over the outer quarter of the
    // length. For a line from 0 to 100 it runs from 75 to 100 when the end moves and from 25 to 0
    // when the start moves.
    const KyGePoint3d p2 = p + o * 2.0, q2 = q + o * 2.0;
    const KyGePoint3d middle = MidPoint(p2, q2);
    KyrEntityGeometry& side = items.GetData()[1];
    if (startMoves)
      side.setDimLine(MidPoint(middle, p2), p2, n);
    else
      side.setDimLine(MidPoint(middle, q2), q2, n);
    side.setDimSwitches(true, false, true);
    side.setDimText(u"");
    text = LengthText(p.distanceTo(q), reference);
  } else {
    const KyGePoint3d centre = arc.center();
    const KyGeVector3d normal = arc.normal();
    // Towards the arc's middle, whatever its reference vector.
    const double sweep = arc.endAng() - arc.startAng();
    // Taking the point at half the sweep puts the radius dimension on the arc itself: for an arc
    // from 0 to 90 degrees, m points along 45.
    const KyGeVector3d m = (arc.evalPoint(arc.startAng() + sweep / 2.0) - centre).normal();
    const KyGePoint3d a = centre + m * arc.radius();
    const KyGePoint3d b = a + m * m_dDimensionOffset;
    // An arc has its second item, the line from the moving end to the centre, only in subroute
    // mode 2. The item count therefore changes with the mode, and code that touches item 1 must
    // check the size first.
    const bool second = m_nSubrouteMode == 2;
    items.init(second ? 2 : 1, KYRGEOM_DIMENSION);
    KyrEntityGeometry& first = items.GetData()[0];
    first.setDimLine(a, b, normal);
    first.setDimSwitches(true, true, false);
    if (second) {
      const KyRoutePoint* moving = startMoves ? start : end;
      // If the moving point is not found, the arc's own end stands in for it.
      const KyGePoint3d from = moving ? WorldPosition(*moving) : (startMoves ? arc.startPoint() : arc.endPoint());
      KyrEntityGeometry& side = items.GetData()[1];
      side.setDimLine(from, centre, normal);
      side.setDimSwitches(true, true, false);
    }
    text = LengthText(arc.radius(), reference);
  }
  items.GetData()[0].setDimText(W(text));
  items.GetData()[0].setDimTextHeight(TextHeightByte());
  UpdateDimensionColour(segment->m_nId);
  items.setVisible(m_bShowDimensions);
  extension.setVisible(m_bShowDimensions);
  if (m_bShowDimensions && items.GetSize() > 1)
    items.GetData()[1].setIProperty(KYRGEOM_PROP_TRANSPARENCY, (segment->m_dwFlags & KYRROUTE_HIGHLIGHT) ? 100 : 0);
  segment->m_pDimGraphics->setSelectable(!reference);
  return true;
}

bool KyRouteManager::UpdateSegmentDimensionGeometry(KyRouteSegment* segment) {
  return segment && segment->m_pDimGraphics && BuildSegmentDimensionGeometry(segment);
}

bool KyRouteManager::UpdateSegmentDimensionGraphics(int segmentId) {
  return UpdateSegmentDimensionGeometry(FindSegment(segmentId));
}

// Creates the graphics on first use, so segments need no separate creation pass before
// ShowDimensions. Geometry that is neither a line nor an arc still has none afterwards and gives
// false.
bool KyRouteManager::ShowSegmentDimensionGraphics(KyRouteSegment* segment, bool show) {
  if (!segment || !m_pPreview)
    return false;
  if (!segment->m_pDimGraphics)
    CreateSegmentDimensionGraphics(segment);
  if (!segment->m_pDimGraphics || !segment->m_pExtGraphics)
    return false;
  UpdateDimensionColour(segment->m_nId);
  kyrGeomEntArray& items = segment->m_pDimGraphics->geometry(true);
  items.setVisible(show);
  segment->m_pExtGraphics->geometry(true).setVisible(show);
  // The colour tells whether the segment is highlighted, because UpdateDimensionColour has just
  // set it. In the text colour the marker's transparency is reset to 0; in the arrow colour it
  // stays as it was.
  if (show && items.GetSize() > 1 &&
      items.GetData()[0].getColor() == static_cast<DWORD>(PipeDisplaySettings.routeTextColor))
    items.GetData()[1].setIProperty(KYRGEOM_PROP_TRANSPARENCY, 0);
  return true;
}

bool KyRouteManager::UpdateDimensionColour(int segmentId) {
  KyRouteSegment* segment = FindSegment(segmentId);
  if (!segment || !segment->m_pDimGraphics)
    return false;
  const DWORD colour =
      static_cast<DWORD>((segment->m_dwFlags & KYRROUTE_HIGHLIGHT) ? PipeDisplaySettings.routeArrowColor
                                                                   : PipeDisplaySettings.routeTextColor);
  segment->m_pDimGraphics->geometry(true).setColor(colour);
  if (segment->m_pExtGraphics)
    segment->m_pExtGraphics->geometry(true).setColor(colour);
  return true;
}

// Renews only the label and whether the dimension can be selected, leaving the drawn lines where
// they are. The locks are read again because a changed lock can turn the value into a reference or
// back.
bool KyRouteManager::RefreshSegmentDimensionText(KyRouteSegment* segment) {
  if (!segment || !segment->m_pDimGraphics)
    return false;
  kyrGeomEntArray& items = segment->m_pDimGraphics->geometry(true);
  if (items.GetSize() == 0)
    return false;
  const KyrEntityGeometry world = WorldGeometry(*segment);
  KyGePoint3d p, q;
  KyGeCircArc3d arc;
  double value = 0.0;
  if (world.getLine(p, q))
    value = p.distanceTo(q);
  else if (world.getArc(arc))
    value = arc.radius();
  else
    return false;
  const KyRoutePoint* start = FindPoint(segment->m_nStart);
  const KyRoutePoint* end = FindPoint(segment->m_nEnd);
  const bool reference = start && end && (start->m_dwFlags & KYRROUTE_LOCKED) && (end->m_dwFlags & KYRROUTE_LOCKED);
  items.GetData()[0].setDimText(W(LengthText(value, reference)));
  segment->m_pDimGraphics->setSelectable(!reference);
  return true;
}

// Changes which end moves for a line as well as for an arc. An arc outside subroute mode 2 has a
// single item, so its flag stays unchanged, but its subroute is still selected and the answer is
// true.
bool KyRouteManager::FlipArcDimension(int segmentId) {
  KyRouteSegment* segment = FindSegment(segmentId);
  if (!m_pPreview || !segment)
    return false;
  if (segment->m_pDimGraphics && segment->m_pDimGraphics->geometry(false).GetSize() > 1) {
    SegmentChange change;
    change.m_nSegment = segmentId;
    // The copy before the change must be taken ahead of the toggle and the other after it, so that
    // the recorded pair differs in the flag.
    change.m_before = *segment;
    segment->m_dwFlags ^= KYRROUTE_DIM_BIT;
    change.m_after = *segment;
    RecordSegmentChange(change);
    BuildSegmentDimensionGeometry(segment);
  }
  SelectSegmentSubroute(segmentId, false);
  m_pPreview->update(0, 1);
  return true;
}

// ---- Angle dimensions: records and index ----

bool KyRouteManager::AddDimension(const RouteDimension& dimension, const DimensionKey& key) {
  // Stores a copy of the record and lists its key under each id it names, which lets
  // RemoveDimensionsOf and UpdateSegmentDimensions find it from any of them. The lists are
  // appended to without looking for duplicates, so callers first make sure the key is not present.
  RouteDimension stored = dimension;
  stored.m_key = key;
  m_dimensions.SetAt(key, stored);
  const int ids[3] = {key.m_nFirst, key.m_nSecond, key.m_nThird};
  // Key {4, 7, 12} is listed under 4, 7 and 12. An id of -1 is skipped, and a third id equal to
  // the first is not listed twice.
  for (int i = 0; i < 3; ++i)
    if (ids[i] != -1 && (i < 2 || ids[i] != ids[0]))
      m_dimensionsByObject[ids[i]].Add(key);
  return true;
}

// The key must not refer to an element of the index lists or to the stored record, since both are
// removed while it is still being read. RemoveDimensionsOf passes keys from its own copy for this
// reason.
void KyRouteManager::EraseDimension(const DimensionKey& key) {
  if (RouteDimension* dimension = m_dimensions.Lookup(key)) {
    // The graphics id and entity are given up while the record still holds them; after RemoveKey
    // the pointer to the record is no longer valid.
    ForgetGraphics(dimension->m_idGraphics);
    EraseEntity(dimension->m_pGraphics);
    m_dimensions.RemoveKey(key);
  }
  // The key leaves the lists of all its ids; an emptied list leaves the index.
  const int ids[3] = {key.m_nFirst, key.m_nSecond, key.m_nThird};
  for (int id : ids) {
    if (id == -1)
      continue;
    if (KyrArray<DimensionKey, const DimensionKey&>* keys = m_dimensionsByObject.Lookup(id)) {
      RemoveKeyFrom(*keys, key);
      if (keys->GetSize() == 0)
        m_dimensionsByObject.RemoveKey(id);
    }
  }
}

bool KyRouteManager::RemoveDimensionsOf(int id) {
  const KyrArray<DimensionKey, const DimensionKey&>* listed = m_dimensionsByObject.Lookup(id);
  if (!listed)
    return false;
  // EraseDimension shortens this very list and drops it once empty, so the loop runs over a copy.
  const KyrArray<DimensionKey, const DimensionKey&> keys = *listed;
  for (int i = 0; i < keys.GetSize(); ++i)
    EraseDimension(keys.GetData()[i]);
  m_dimensionsByObject.RemoveKey(id);
  return true;
}

// Erases the angle dimensions of every segment at the point and appends those segments' ids for
// the caller. This reaches further than the point, because a segment also loses its angles at its
// other end. Ids may be appended more than once.
bool KyRouteManager::DropPointDimensions(int pointId, KyrIntArray& segmentIds) {
  const KyRoutePoint* point = FindPoint(pointId);
  if (!point)
    return false;
  const KyrIntArray at[2] = {point->m_outgoing, point->m_incoming};
  for (const KyrIntArray& list : at)
    for (int i = 0; i < list.GetSize(); ++i) {
      RemoveDimensionsOf(list.GetData()[i]);
      segmentIds.Add(list.GetData()[i]);
    }
  return true;
}

// Works in two passes: first the dimensions around all touched segments are dropped, then they are
// made anew. Take points A to E joined by segments 1 to 4. Changing segment 2 lists B and C and
// drops the angles of segments 1, 2 and 3, including the one at D between 3 and 4. The second pass
// therefore adds A and D before the points are rebuilt.
bool KyRouteManager::RebuildGraphics() {
  KyrIntArray points;
  std::unordered_set<int> listed;
  auto addPoint = [&](int id) {
    if (id != -1 && listed.insert(id).second)
      points.Add(id);
  };
  KyrIntArray segments;
  const KyrIntArray* touched[2] = {&m_createdSegments, &m_changedSegments};
  for (const KyrIntArray* list : touched)
    for (int i = 0; i < list->GetSize(); ++i) {
      const KyRouteSegment* segment = FindSegment(list->GetData()[i]);
      if (!segment)
        continue;
      const int start = segment->m_nStart, end = segment->m_nEnd;
      addPoint(start);
      addPoint(end);
      DropPointDimensions(start, segments);
      DropPointDimensions(end, segments);
    }
  m_createdSegments.RemoveAll();
  m_changedSegments.RemoveAll();
  // The index is searched by id alone, so the dimensions of a segment that FindSegment no longer
  // knows can still be removed.
  for (int i = 0; i < m_deletedSegments.GetSize(); ++i)
    RemoveDimensionsOf(m_deletedSegments.GetData()[i]);
  m_deletedSegments.RemoveAll();
  std::unordered_set<int> bent;
  for (int i = 0; i < segments.GetSize(); ++i) {
    const int id = segments.GetData()[i];
    const KyRouteSegment* segment = FindSegment(id);
    // DropPointDimensions may have listed a segment several times; the set lets each through once.
    if (!segment || !bent.insert(id).second)
      continue;
    const int start = segment->m_nStart, end = segment->m_nEnd;
    CreateBendDimension(id);
    addPoint(start);
    addPoint(end);
  }
  // Points come last, when the dropping is over and the list is complete. CreatePointDimensions
  // skips pairs that still have a dimension.
  for (int i = 0; i < points.GetSize(); ++i)
    CreatePointDimensions(points.GetData()[i]);
  return true;
}

bool KyRouteManager::CreateDimensions() {
  KyrIntArray points, segments;
  ForEachValue(m_points, [&](int id, KyRoutePoint&) { points.Add(id); });
  ForEachValue(m_segments, [&](int id, KyRouteSegment&) { segments.Add(id); });
  for (int i = 0; i < points.GetSize(); ++i)
    CreatePointDimensions(points.GetData()[i]);
  for (int i = 0; i < segments.GetSize(); ++i)
    CreateBendDimension(segments.GetData()[i]);
  return true;
}

// Makes an angle dimension for each pair of straight segments at the point, leaves out pairs
// without a real corner and angles that follow from others, and stores the rest. Arcs at the point
// are ignored, and with fewer than two or more than four straight segments nothing is made.
bool KyRouteManager::CreatePointDimensions(int pointId) {
  const KyRoutePoint* point = FindPoint(pointId);
  if (!point || point->m_outgoing.GetSize() + point->m_incoming.GetSize() < 2)
    return false;
  struct Straight {
    int id;
    KyGePoint3d near, far;
  };
  std::vector<Straight> straight;
  const KyrIntArray* lists[2] = {&point->m_outgoing, &point->m_incoming};
  for (const KyrIntArray* list : lists)
    for (int i = 0; i < list->GetSize(); ++i) {
      const KyRouteSegment* segment = FindSegment(list->GetData()[i]);
      KyGePoint3d a, b;
      if (!segment || !WorldGeometry(*segment).getLine(a, b))
        continue;
      // Each line is turned to run away from the point, whichever way the segment is stored, so
      // that DimensionAngle measures the angle between the legs.
      if (segment->m_nStart == pointId)
        straight.push_back({segment->m_nId, a, b});
      else
        straight.push_back({segment->m_nId, b, a});
    }
  if (straight.size() < 2 || straight.size() > 4)
    return false;
  // Sorting by id puts the smaller id first in each key, so a pair has one key whatever the order
  // of the point's lists. The Contains test and the lookup below depend on it.
  std::sort(straight.begin(), straight.end(), [](const Straight& x, const Straight& y) { return x.id < y.id; });
  std::vector<RouteDimension> made;
  for (size_t i = 0; i < straight.size(); ++i)
    for (size_t j = i + 1; j < straight.size(); ++j) {
      RouteDimension record;
      record.m_key = DimensionKey{straight[i].id, straight[j].id, pointId};
      record.m_nKind = 1;
      record.m_points[0] = straight[i].near;
      record.m_points[1] = straight[i].far;
      record.m_points[2] = straight[j].near;
      record.m_points[3] = straight[j].far;
      const double angle = DimensionAngle(record);
      // An angle near 0 or 180 degrees means that the segments overlap or run straight on, which
      // leaves no corner to dimension.
      if (angle <= kAngleTol || angle >= std::numbers::pi - kAngleTol || m_dimensions.Contains(record.m_key))
        continue;
      made.push_back(record);
    }
  if (straight.size() >= 3) {
    // The returned pointer leads into made and is invalid after an erase. The loop below therefore
    // leaves its inner search as soon as it has erased a record.
    auto find = [&](int a, int b) -> const RouteDimension* {
      const DimensionKey key{std::min(a, b), std::max(a, b), pointId};
      for (const RouteDimension& record : made)
        if (record.m_key == key)
          return &record;
      return nullptr;
    };
    // An angle that is the sum of two others at the point says nothing new.
    for (size_t at = 0; at < made.size();) {
      // For legs at 0, 30 and 90 degrees the pairs give 30, 90 and 60; 90 equals 30 + 60 and is
      // dropped. The index then stays put, because the next record has moved into its place.
      const int a = made[at].m_key.m_nFirst, b = made[at].m_key.m_nSecond;
      const double angle = DimensionAngle(made[at]);
      bool dropped = false;
      for (const Straight& c : straight) {
        if (c.id == a || c.id == b)
          continue;
        const RouteDimension* ac = find(a, c.id);
        const RouteDimension* bc = find(b, c.id);
        if (ac && bc && std::fabs(angle - (DimensionAngle(*ac) + DimensionAngle(*bc))) <= kAngleTol) {
          made.erase(made.begin() + static_cast<std::ptrdiff_t>(at));
          dropped = true;
          break;
        }
      }
      if (!dropped)
        ++at;
    }
  }
  for (size_t i = 0; i < made.size(); ++i) {
    RouteDimension& record = made[i];
    // Successive dimensions at one point get scales of 1.0, 1.1, 1.2 and so on, which
    // BuildDimensionGeometry turns into growing radii so that their arcs do not lie on each other.
    record.m_dScale = 1.0 + 0.1 * static_cast<double>(i);
    // The graphics come first because AddDimension stores a copy of the record, which must already
    // hold the entity.
    CreateDimensionGraphics(record);
    AddDimension(record, record.m_key);
  }
  return true;
}

// Makes the angle dimension across an arc that joins exactly two straight segments, one at each
// end. The key holds the segment at the arc's start, the one at its end and the arc itself, and
// its first two ids are not sorted.
bool KyRouteManager::CreateBendDimension(int segmentId) {
  const KyRouteSegment* arc = FindSegment(segmentId);
  if (!arc || arc->m_geometry.getType() != KYRGEOM_ARC)
    return false;
  const KyRoutePoint* start = FindPoint(arc->m_nStart);
  const KyRoutePoint* end = FindPoint(arc->m_nEnd);
  auto segmentCount = [](const KyRoutePoint* p) { return p->m_outgoing.GetSize() + p->m_incoming.GetSize(); };
  if (!start || !end || segmentCount(start) != 2 || segmentCount(end) != 2)
    return false;
  auto other = [&](const KyRoutePoint* p) {
    for (const KyrIntArray* list : {&p->m_outgoing, &p->m_incoming})
      for (int i = 0; i < list->GetSize(); ++i)
        if (list->GetData()[i] != segmentId)
          return list->GetData()[i];
    return -1;
  };
  const KyRouteSegment* d = FindSegment(other(start));
  const KyRouteSegment* e = FindSegment(other(end));
  if (!d || !e)
    return false;
  const DimensionKey key{d->m_nId, e->m_nId, segmentId};
  if (m_dimensions.Contains(key))
    return false;
  KyGePoint3d d0, d1, e0, e1;
  if (!WorldGeometry(*d).getLine(d0, d1) || !WorldGeometry(*e).getLine(e0, e1))
    return false;
  // The stored directions will do here, since reversing one line turns the angle into 180 degrees
  // minus itself and the limits are symmetrical.
  const double angle = (d1 - d0).angleTo(e1 - e0);
  if (angle <= kAngleTol || angle >= std::numbers::pi - kAngleTol)
    return false;
  KyGePoint3d u;
  if (!LinesMeet(d0, d1 - d0, e0, e1 - e0, u))
    return false;
  RouteDimension record;
  record.m_key = key;
  record.m_nKind = 2;
  // The points are ordered outward from the virtual corner, as for a plain corner. Lines from
  // (0,0) to (90,0) and from (100,10) to (100,50) meet at (100,0), so the legs start at (90,0) and
  // (100,10) and the angle is 90 degrees. A bend that turns by 45 degrees shows 135.
  const bool dStartNear = d0.distanceTo(u) <= d1.distanceTo(u);
  record.m_points[0] = dStartNear ? d0 : d1;
  record.m_points[1] = dStartNear ? d1 : d0;
  const bool eStartNear = e0.distanceTo(u) <= e1.distanceTo(u);
  record.m_points[2] = eStartNear ? e0 : e1;
  record.m_points[3] = eStartNear ? e1 : e0;
  CreateDimensionGraphics(record);
  AddDimension(record, key);
  return true;
}

// ---- Angle dimensions: graphics, locks and labels ----

bool KyRouteManager::CreateDimensionGraphics(RouteDimension& dimension) {
  if (!m_pPreview || dimension.m_pGraphics)
    return false;
  PreviewEntityPtr entity = NewDimensionEntity(m_pPreview, KYRGEOM_DIMENSION);
  if (!entity)
    return false;
  SetUpEntity(entity, 2, KYRGEOM_DIMENSION, true, &dimension.m_idGraphics,
              RouteGraphicsRef{-1, KYRROUTE_GRAPHICS_DIMENSION, dimension.m_key});
  dimension.m_pGraphics = entity;
  // This must run before the geometry is built: BuildDimensionGeometry reads the mode flags set
  // here and carries over the label written into the first item.
  RefreshDimension(dimension);
  return BuildDimensionGeometry(dimension);
}

// Works out from the locks whether the angle is a reference, which edit modes it allows and which
// one is active, then writes the label. It uses the stored points and does not move them.
bool KyRouteManager::RefreshDimension(RouteDimension& dimension) {
  if (!dimension.m_pGraphics || dimension.m_pGraphics->geometry(false).GetSize() != 2)
    return false;
  const KyRouteSegment* s1 = FindSegment(dimension.m_key.m_nFirst);
  const KyRouteSegment* s2 = FindSegment(dimension.m_key.m_nSecond);
  if (!s1 || !s2)
    return false;
  const KyRoutePoint* ends[4] = {FindPoint(s1->m_nStart), FindPoint(s1->m_nEnd), FindPoint(s2->m_nStart),
                                 FindPoint(s2->m_nEnd)};
  for (const KyRoutePoint* end : ends)
    if (!end)
      return false;
  // Clears the allowed and active modes but keeps the highlight bit above them. A mode the user
  // had chosen is lost here unless KeepEditedDimensionMode puts it back.
  dimension.m_nFlags &= ~0xFFFF;
  auto locked = [](const KyRouteObject* object) { return (object->m_dwFlags & KYRROUTE_LOCKED) != 0; };
  // The segment's end at the corner and its far end.
  auto cornerFirst = [&](const KyRouteSegment* segment, const KyRoutePoint* start, const KyGePoint3d& far) {
    // At a plain corner the third id is the shared point, so comparing ids is enough. Across a
    // bend it is the arc, so the start counts as the corner end when it does not lie on the leg's
    // far point.
    if (dimension.m_nKind == 1)
      return segment->m_nStart == dimension.m_key.m_nThird;
    return !WorldPosition(*start).isEqualTo(far, gModuleTol);
  };
  const bool c1 = cornerFirst(s1, ends[0], dimension.m_points[1]);
  const bool c2 = cornerFirst(s2, ends[2], dimension.m_points[3]);
  const bool S1 = locked(s1), S2 = locked(s2);
  const bool N1 = locked(c1 ? ends[0] : ends[1]), F1 = locked(c1 ? ends[1] : ends[0]);
  const bool N2 = locked(c2 ? ends[2] : ends[3]), F2 = locked(c2 ? ends[3] : ends[2]);
  // A leg is fixed when its segment is locked or both its ends are, and two fixed legs make a
  // reference. Across a bend, one locked segment together with the other leg's locked corner end
  // is enough.
  const bool reference = (S1 && (S2 || (N2 && F2))) || (S2 && N1 && F1) || (N1 && F1 && N2 && F2) ||
                         (dimension.m_nKind == 2 && ((S1 && N2) || (S2 && N1)));
  if (!reference) {
    // A mode is allowed when the leg's segment and the end it concerns are both unlocked. With
    // only the first segment locked, allowed is 0x2 | 0x8 | 0x20, or 0x2A, and active becomes
    // 0x200. An angle that is no reference has at least one allowed bit.
    int allowed = 0;
    if (!S1 && !N1)
      allowed |= 0x1;
    if (!S2 && !N2)
      allowed |= 0x2;
    if (!S1 && !F1)
      allowed |= 0x4 | 0x10;
    if (!S2 && !F2)
      allowed |= 0x8 | 0x20;
    int active = 0;
    if (allowed & 0x1)
      active = 0x100;
    else if (allowed & 0x2)
      active = 0x200;
    else if (allowed & 0x4)
      active = 0x400;
    else if (allowed & 0x8)
      active = 0x800;
    dimension.m_nFlags |= allowed | active;
  }
  double angle = DimensionAngle(dimension);
  // A straight angle is labelled by its difference from 180 degrees, so exactly 180 reads 0.
  if (angle >= std::numbers::pi - kAngleTol)
    angle -= std::numbers::pi;
  const std::u16string label = FormatAngleLabel(angle * 180.0 / std::numbers::pi, reference);
  kyrGeomEntArray& items = dimension.m_pGraphics->geometry(true);
  items.GetData()[0].setDimText(W(label));
  items.GetData()[1].setDimText(u"");
  dimension.m_pGraphics->setSelectable(!reference);
  return true;
}

bool KyRouteManager::BuildDimensionGeometry(RouteDimension& dimension) {
  if (!dimension.m_pGraphics || dimension.m_pGraphics->geometry(false).GetSize() != 2)
    return false;
  const KyGePoint3d* p = dimension.m_points;
  const KyGeVector3d u1 = (p[1] - p[0]).normal();
  const KyGeVector3d u2 = (p[3] - p[2]).normal();
  KyGePoint3d corner = p[0];
  // The arc's radius is a quarter of the shorter leg times the scale: legs of 100 and 40 give 10
  // at scale 1.0 and 11 at 1.1.
  double d = std::min(p[0].distanceTo(p[1]), p[2].distanceTo(p[3])) * 0.25 * dimension.m_dScale;
  KyGePoint3d meet;
  // Across a bend the arc is centred on the virtual corner, and the distance from there to the
  // first leg's near end is added so that the arc starts beyond the bend. If the lines do not
  // meet, the first leg's near point remains the centre.
  if (dimension.m_nKind == 2 && LinesMeet(p[0], u1, p[2], u2, meet)) {
    corner = meet;
    d += p[0].distanceTo(corner);
  }
  const KyGeVector3d axis = u1.crossProduct(u2);
  const double g = u1.angleTo(u2);
  KyGeVector3d bisector = u1;
  bisector.rotateBy(g >= std::numbers::pi - kAngleTol ? (g - std::numbers::pi) / 2.0 : g / 2.0, axis);
  const KyGePoint3d a = corner + u1 * d, b = corner + bisector * d, c = corner + u2 * d;
  KyGeCircArc3d arc;
  KyGe::ErrorCondition error = KyGe::kOk;
  // The arc is set through three points, and the middle one on the bisector selects the side
  // between the legs. On failure the items keep their former shape.
  arc.set(a, b, c, error);
  if (error != KyGe::kOk)
    return false;
  const KyGeVector3d normal = arc.normal();
  kyrGeomEntArray& items = dimension.m_pGraphics->geometry(true);
  KyrEntityGeometry& first = items.GetData()[0];
  KyrStringW label;
  // The label is read out before the item gets its new arc and written back afterwards, so this
  // method need not work it out again.
  first.getDimText(label);
  first.setDimArc(arc, normal);
  first.setDimSwitches(false, true, true);
  first.setDimText(label);
  first.setDimTextHeight(TextHeightByte());
  KyrEntityGeometry& side = items.GetData()[1];
  const int active = dimension.m_nFlags & kActiveMask;
  bool firstSwitch = false;
  if (active & (0x400 | 0x800 | 0x1000 | 0x2000)) {
    const double middle = (arc.startAng() + arc.endAng()) / 2.0;
    const bool firstSide = (active & (0x400 | 0x1000)) != 0;
    // The marker covers the half of the arc next to the leg being edited, one offset further out:
    // for an arc from 0 to 90 degrees, 0 to 45 for the first leg and 45 to 90 for the second. It
    // reuses the arc's normal and reference vector so that the angles keep their meaning.
    const KyGeCircArc3d marker(arc.center(), normal, arc.refVec(), arc.radius() + m_dDimensionOffset,
                               firstSide ? arc.startAng() : middle, firstSide ? middle : arc.endAng());
    side.setDimArc(marker, normal);
  } else if (active & (0x100 | 0x200)) {
    // In these modes the marker is a straight line beside the other leg: 0x100 draws it along the
    // second leg and 0x200 along the first.
    const KyGePoint3d base = (active & 0x100) ? p[2] : p[0];
    const KyGePoint3d far = (active & 0x100) ? p[3] : p[1];
    const KyGePoint3d middle = MidPoint(base, far);
    KyGeVector3d shift = normal * (2.0 * m_dDimensionOffset);
    // Turning the normal by 90 degrees about the leg brings the shift into the plane of the angle
    // and square to the leg.
    shift.rotateBy(std::numbers::pi / 2.0, middle - base);
    side.setDimLine(base + shift, middle + shift, normal);
    firstSwitch = true;
  } else {
    // Without an active mode, as for a reference, the second item keeps the shape it had, and its
    // first switch is carried over.
    bool s1 = false, s2 = false, s3 = false;
    side.getDimSwitches(s1, s2, s3);
    firstSwitch = s1;
  }
  side.setDimText(u"");
  side.setDimDirection(normal);
  side.setDimSwitches(firstSwitch, true, true);
  items.setColor(static_cast<DWORD>(PipeDisplaySettings.routeTextColor));
  items.setVisible(m_bShowDimensions);
  side.setIProperty(KYRGEOM_PROP_TRANSPARENCY, (dimension.m_nFlags & kDimensionHighlight) ? 100 : 0);
  dimension.m_pGraphics->setSelectable((dimension.m_nFlags & kAllowedMask) != 0);
  return true;
}

// Renews lock state, label and graphics of each angle that involves the segment. Both helpers work
// from the record's stored points, so moved geometry must already be in m_points. The active mode
// falls back to the default.
bool KyRouteManager::UpdateSegmentDimensions(int segmentId) {
  const KyrArray<DimensionKey, const DimensionKey&>* listed = m_dimensionsByObject.Lookup(segmentId);
  if (!listed)
    return false;
  const KyrArray<DimensionKey, const DimensionKey&> keys = *listed;
  for (int i = 0; i < keys.GetSize(); ++i)
    if (RouteDimension* dimension = m_dimensions.Lookup(keys.GetData()[i])) {
      RefreshDimension(*dimension);
      BuildDimensionGeometry(*dimension);
    }
  return true;
}

// ---- Showing, highlighting and edit modes ----

bool KyRouteManager::ShowDimensions(bool show, bool redraw) {
  if (!m_pPreview)
    return false;
  // The flag is set before anything is created because the building methods read it to decide
  // whether new items are visible.
  m_bShowDimensions = show;
  if (show && m_dimensions.IsEmpty())
    CreateDimensions();
  ForEachValue(m_dimensions, [&](const DimensionKey&, RouteDimension& dimension) {
    if (!dimension.m_pGraphics)
      return;
    kyrGeomEntArray& items = dimension.m_pGraphics->geometry(true);
    items.setVisible(show);
    if (items.GetSize() > 1)
      items.GetData()[1].setIProperty(KYRGEOM_PROP_TRANSPARENCY, (dimension.m_nFlags & kDimensionHighlight) ? 100 : 0);
  });
  ForEachValue(m_segments, [&](int, KyRouteSegment& segment) { ShowSegmentDimensionGraphics(&segment, show); });
  if (redraw)
    m_pPreview->update(0, 1);
  return true;
}

bool KyRouteManager::HighlightDimension(const DimensionKey& key, bool on) {
  RouteDimension* dimension = m_dimensions.Lookup(key);
  if (!m_pPreview || !dimension)
    return false;
  if (on)
    dimension->m_nFlags |= kDimensionHighlight;
  else
    dimension->m_nFlags &= ~static_cast<int>(kDimensionHighlight);
  if (dimension->m_pGraphics && dimension->m_pGraphics->geometry(false).GetSize() == 2)
    dimension->m_pGraphics->geometry(true).GetData()[1].setIProperty(KYRGEOM_PROP_TRANSPARENCY, on ? 100 : 0);
  // The old highlight is taken off before the selection changes, and a new one is put on only if
  // the dimension's subroute could be selected.
  HighlightSubroute(false);
  if (on && SelectDimensionSubroute(key, false))
    HighlightSubroute(true);
  m_pPreview->update(0, 1);
  return true;
}

bool KyRouteManager::FlipDimensionSide(const DimensionKey& key) {
  RouteDimension* dimension = m_dimensions.Lookup(key);
  if (!m_pPreview || !dimension)
    return false;
  if (dimension->m_pGraphics && dimension->m_pGraphics->geometry(false).GetSize() > 1) {
    // Each row moves the active mode to its counterpart on the other leg; needs is the allowed bit
    // of the mode moved to.
    static const struct {
      int from, to, needs;
    } flips[] = {{0x100, 0x200, 0x2}, {0x200, 0x100, 0x1},    {0x400, 0x800, 0x8},
                 {0x800, 0x400, 0x4}, {0x1000, 0x2000, 0x20}, {0x2000, 0x1000, 0x10}};
    // The search must stop after one flip, since the rows come in opposite pairs: flags 0x103
    // become 0x203 by the first row, and the second would turn them straight back.
    for (const auto& flip : flips)
      if ((dimension->m_nFlags & flip.from) && (dimension->m_nFlags & flip.needs)) {
        dimension->m_nFlags = (dimension->m_nFlags & ~flip.from) | flip.to;
        break;
      }
    BuildDimensionGeometry(*dimension);
  }
  SelectDimensionSubroute(key, false);
  m_pPreview->update(0, 1);
  return true;
}

// Together with KeepEditedDimensionMode this carries the chosen mode over a refresh: read it
// before RefreshDimension resets the flags and hand it back afterwards. It gives 0 when there is
// no current dimension.
int KyRouteManager::EditedDimensionMode() const {
  const RouteDimension* dimension = m_dimensions.Lookup(m_currentDimension);
  return dimension ? static_cast<int>(dimension->m_nFlags & kActiveMask) : 0;
}

void KyRouteManager::KeepEditedDimensionMode(int active) {
  RouteDimension* dimension = m_dimensions.Lookup(m_currentDimension);
  if (!dimension || !active)
    return;
  for (int i = 0; i < 6; ++i)
    if (active == (0x100 << i)) {
      // The mode is restored only if the locks still allow it; otherwise the default from
      // RefreshDimension stands. Only the flags change, and the marker follows at the next
      // BuildDimensionGeometry.
      if (dimension->m_nFlags & (1 << i))
        dimension->m_nFlags = (dimension->m_nFlags & ~static_cast<int>(kActiveMask)) | active;
      return;
    }
}

// A mode equal to the current one returns true at once, before the key is looked at. A reference,
// which allows no mode, is refused, and m_nSubrouteMode changes only after the checks have passed.
bool KyRouteManager::SetDimensionEditMode(int mode, const DimensionKey& key) {
  if (mode == m_nSubrouteMode)
    return true;
  RouteDimension* dimension = m_dimensions.Lookup(key);
  if (!dimension || !(dimension->m_nFlags & kAllowedMask))
    return false;
  // Modes 6 to 11 correspond to allowed bits 0 to 5: mode 8 needs 0x4 and activates 0x400. Other
  // modes leave the dimension's flags alone.
  if (mode >= 6 && mode <= 11) {
    const int allowed = 1 << (mode - 6);
    if (!(dimension->m_nFlags & allowed))
      return false;
    dimension->m_nFlags = (dimension->m_nFlags & ~static_cast<int>(kActiveMask)) | (0x100 << (mode - 6));
  }
  m_nSubrouteMode = mode;
  return SelectDimensionSubroute(key, false);
}
