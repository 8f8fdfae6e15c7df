// The host's geometry records.
#include <KyrEntityGeometry.h>
#include <KyrStream.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

// ---- Extended properties ----

void KyGeomExtendedPropArray::setIProperty(int property, int value) {
  // The first entry with this id is overwritten, so an id set twice through here stays one entry
  // holding the later value; an id not yet present is appended, which makes the array's order the
  // order of first setting.
  for (int i = 0; i < m_items.GetSize(); ++i)
    if (m_items[i].property == property) {
      m_items[i].value = value;
      return;
    }
  m_items.Add(Item{property, value});
}

// A null value pointer is allowed and turns the call into a plain test for presence. When the
// property is absent, false is returned and *value is left as the caller had it.
bool KyGeomExtendedPropArray::getIProperty(int property, int* value) const noexcept {
  for (int i = 0; i < m_items.GetSize(); ++i)
    if (m_items.GetData()[i].property == property) {
      if (value)
        *value = m_items.GetData()[i].value;
      return true;
    }
  return false;
}

// An index out of range leaves both outputs untouched and reports nothing, so callers initialise
// them or check the index first. Either pointer may be null when only the other half is wanted.
void KyGeomExtendedPropArray::getAt(int index, int* property, int* value) const noexcept {
  if (index < 0 || index >= m_items.GetSize())
    return;
  if (property)
    *property = m_items.GetData()[index].property;
  if (value)
    *value = m_items.GetData()[index].value;
}

// Entries are compared by position, so order counts: {1=5, 2=7} and {2=7, 1=5} answer the same
// lookups but are not equal.
bool KyGeomExtendedPropArray::operator==(const KyGeomExtendedPropArray& other) const noexcept {
  if (m_items.GetSize() != other.m_items.GetSize())
    return false;
  for (int i = 0; i < m_items.GetSize(); ++i)
    if (!(m_items.GetData()[i] == other.m_items.GetData()[i]))
      return false;
  return true;
}

// ---- One geometry item ----

namespace {

// Equal shared shapes: the same one, or equal ones (an absent one equals a new one).
template <class Shape> bool SameShape(const std::shared_ptr<const Shape>& a, const std::shared_ptr<const Shape>& b) {
  // One pointer test settles both the shared shape and the case where neither side has one,
  // without walking vertices. It also means a shape holding a NaN equals itself here, which a
  // comparison by value would deny.
  if (a == b)
    return true;
  return (a ? *a : Shape()) == (b ? *b : Shape());
}

} // namespace

// Shape slots: points[0] position / start / centre / base, points[1] end, points[2] a
// triangle's third corner; vectors[0] normal or axis, vectors[1] reference direction,
// vectors[2] a text's or a dimension arrow's direction; values radius, start angle, end
// angle (or a text's height, the second radius, an arrow's sizes).

KyrEntityGeometry::KyrEntityGeometry() noexcept
    : m_type(KYRGEOM_NONE), m_color(0), m_attributes(0), m_visible(true), m_textHeight(0), m_switches(0),
      m_dimArc(false), m_points(), m_vectors(), m_values() {}

// Delegating to the default constructor first gives the assignment initialised fields and no
// extras block to work on, so the copying rules live in operator= alone.
KyrEntityGeometry::KyrEntityGeometry(const KyrEntityGeometry& other) : KyrEntityGeometry() { *this = other; }

KyrEntityGeometry& KyrEntityGeometry::operator=(const KyrEntityGeometry& other) {
  // Beyond saving work, this keeps std::copy within its rules: its destination may not begin
  // inside the source range, as it would if an item were copied onto itself.
  if (this == &other)
    return *this;
  m_type = other.m_type;
  m_color = other.m_color;
  m_attributes = other.m_attributes;
  m_visible = other.m_visible;
  m_textHeight = other.m_textHeight;
  m_switches = other.m_switches;
  m_dimArc = other.m_dimArc;
  std::copy(std::begin(other.m_points), std::end(other.m_points), m_points);
  std::copy(std::begin(other.m_vectors), std::end(other.m_vectors), m_vectors);
  std::copy(std::begin(other.m_values), std::end(other.m_values), m_values);
  // A missing block and an empty one mean the same. A source with nothing in its block therefore
  // never causes an allocation here; it just empties the block this item may already own, so that
  // no old text or shape survives the copy.
  if (other.m_extras && !other.m_extras->IsEmpty()) {
    if (m_extras)
      *m_extras = *other.m_extras; // its room kept
    else
      m_extras = std::make_unique<Extras>(*other.m_extras);
  } else if (m_extras && !m_extras->IsEmpty()) {
    *m_extras = Extras();
  }
  return *this;
}

// Setters that need text, style, a hatch or a polyline come through here, so the block is
// allocated on first use and a plain point or line does without one.
KyrEntityGeometry::Extras& KyrEntityGeometry::MakeExtras() {
  if (!m_extras)
    m_extras = std::make_unique<Extras>();
  return *m_extras;
}

// The reading counterpart of MakeExtras: it never allocates, and lends one shared, constant empty
// block when the item has none. Getters can thus read a text or style without testing for null.
const KyrEntityGeometry::Extras& KyrEntityGeometry::ExtrasOrNone() const noexcept {
  static const Extras none;
  return m_extras ? *m_extras : none;
}

// Field by field: a new item's every field, without building one (shapes are set often).
void KyrEntityGeometry::setNull() {
  // These values have to match the default constructor's. A field added to the class needs a line
  // here as well as in operator= and operator==, or the previous shape's value would leak into the
  // next one.
  m_type = KYRGEOM_NONE;
  m_color = 0;
  m_attributes = 0;
  m_visible = true;
  m_points[0] = m_points[1] = m_points[2] = KyGePoint3d();
  m_vectors[0] = m_vectors[1] = m_vectors[2] = KyGeVector3d();
  m_values[0] = m_values[1] = m_values[2] = 0.0;
  m_textHeight = 0;
  m_switches = 0;
  m_dimArc = false;
  // The block stays for the next shape that needs one: shapes are set often.
  if (m_extras && !m_extras->IsEmpty())
    *m_extras = Extras();
}

// Colour, attributes and visibility are carried across the reset; all else goes, even when the
// type stays the same. That includes the extras block's contents, so text, style and extended
// properties have to be set after the shape, not before it.
void KyrEntityGeometry::setType(int type) {
  const DWORD color = m_color;
  const DWORD attributes = m_attributes;
  const bool visible = m_visible;
  setNull();
  m_type = type;
  m_color = color;
  m_attributes = attributes;
  m_visible = visible;
}

void KyrEntityGeometry::setPoint(const KyGePoint3d& point) {
  // The type comes first in this and the other shape setters, because setType clears every slot
  // and would wipe a point stored before it.
  setType(KYRGEOM_POINT);
  m_points[0] = point;
}

// The getters follow one pattern: when the item is of another type they return false and leave the
// outputs untouched, since the slots would then hold some other shape's data.
bool KyrEntityGeometry::getPoint(KyGePoint3d& point) const noexcept {
  if (m_type != KYRGEOM_POINT)
    return false;
  point = m_points[0];
  return true;
}

void KyrEntityGeometry::setLine(const KyGePoint3d& start, const KyGePoint3d& end) {
  setType(KYRGEOM_LINE);
  m_points[0] = start;
  m_points[1] = end;
}

bool KyrEntityGeometry::getLine(KyGePoint3d& start, KyGePoint3d& end) const noexcept {
  if (m_type != KYRGEOM_LINE)
    return false;
  start = m_points[0];
  end = m_points[1];
  return true;
}

// The arc is taken apart into one point, two vectors and three values. getArc hands the same six
// to KyGeCircArc3d::set in this order, so the two methods must change together.
void KyrEntityGeometry::setArc(const KyGeCircArc3d& arc) {
  setType(KYRGEOM_ARC);
  m_points[0] = arc.center();
  m_vectors[0] = arc.normal();
  m_vectors[1] = arc.refVec();
  m_values[0] = arc.radius();
  m_values[1] = arc.startAng();
  m_values[2] = arc.endAng();
}

bool KyrEntityGeometry::getArc(KyGeCircArc3d& arc) const noexcept {
  if (m_type != KYRGEOM_ARC)
    return false;
  arc.set(m_points[0], m_vectors[0], m_vectors[1], m_values[0], m_values[1], m_values[2]);
  return true;
}

void KyrEntityGeometry::setText(const KyGePoint3d& position, const WCHAR* text, double height) {
  setType(KYRGEOM_TEXT);
  m_points[0] = position;
  // setType has just zeroed this vector, so a new text gets the X axis as its direction until
  // setTextDirection replaces it.
  m_vectors[2] = KyGeVector3d(1.0, 0.0, 0.0);
  MakeExtras().text = text;
  // A text's height is a double in the first value slot; m_textHeight is a separate BYTE used for
  // dimensions.
  m_values[0] = height;
}

bool KyrEntityGeometry::getText(KyGePoint3d& position, KyrStringW& text, double& height) const {
  if (m_type != KYRGEOM_TEXT)
    return false;
  position = m_points[0];
  text = ExtrasOrNone().text;
  height = m_values[0];
  return true;
}

void KyrEntityGeometry::setHatch(const kyrHatch& hatch) {
  setType(KYRGEOM_HATCH);
  // The hatch is copied into a new constant object and the pointer is swapped. Another item still
  // holding the previous shape is unaffected, because a shared shape is replaced and never edited.
  MakeExtras().hatch = std::make_shared<const kyrHatch>(hatch);
}

bool KyrEntityGeometry::getHatch(kyrHatch& hatch) const {
  if (m_type != KYRGEOM_HATCH)
    return false;
  const Extras& extras = ExtrasOrNone();
  // The pointer is null when the item was given its type by setType alone, as
  // kyrGeomEntArray::init does; the caller then receives a default hatch and still true.
  hatch = extras.hatch ? *extras.hatch : kyrHatch();
  return true;
}

void KyrEntityGeometry::setPolyline(const kyrPline3d& polyline) {
  setType(KYRGEOM_POLYLINE);
  MakeExtras().polyline = std::make_shared<const kyrPline3d>(polyline);
}

bool KyrEntityGeometry::getPolyline(kyrPline3d& polyline) const {
  if (m_type != KYRGEOM_POLYLINE)
    return false;
  const Extras& extras = ExtrasOrNone();
  polyline = extras.polyline ? *extras.polyline : kyrPline3d();
  return true;
}

bool KyrEntityGeometry::setTextStyle(const WCHAR* styleName) {
  if (m_type != KYRGEOM_TEXT)
    return false;
  // setText empties the style along with the rest of the block, so a style has to be set again
  // after each setText.
  MakeExtras().style = styleName;
  return true;
}

bool KyrEntityGeometry::getTextStyle(KyrStringW& styleName) const {
  if (m_type != KYRGEOM_TEXT)
    return false;
  styleName = ExtrasOrNone().style;
  return true;
}

bool KyrEntityGeometry::setTextDirection(const KyGeVector3d& direction) {
  if (m_type != KYRGEOM_TEXT)
    return false;
  // The vector is stored as given, without normalising or a check for zero length.
  m_vectors[2] = direction;
  return true;
}

bool KyrEntityGeometry::getTextDirection(KyGeVector3d& direction) const noexcept {
  if (m_type != KYRGEOM_TEXT)
    return false;
  direction = m_vectors[2];
  return true;
}

void KyrEntityGeometry::setPlane(const KyGePoint3d& origin, const KyGeVector3d& normal) {
  setType(KYRGEOM_FACE);
  m_points[0] = origin;
  m_vectors[0] = normal;
}

bool KyrEntityGeometry::getPlane(KyGePoint3d& origin, KyGeVector3d& normal) const noexcept {
  if (m_type != KYRGEOM_FACE)
    return false;
  origin = m_points[0];
  normal = m_vectors[0];
  return true;
}

// There is no separate field for a height, and the axis is stored with whatever length it has, so
// getCylinder returns exactly the vector passed in.
void KyrEntityGeometry::setCylinder(const KyGePoint3d& base, const KyGeVector3d& axis, double radius) {
  setType(KYRGEOM_CYLINDER);
  m_points[0] = base;
  m_vectors[0] = axis;
  m_values[0] = radius;
}

bool KyrEntityGeometry::getCylinder(KyGePoint3d& base, KyGeVector3d& axis, double& radius) const noexcept {
  if (m_type != KYRGEOM_CYLINDER)
    return false;
  base = m_points[0];
  axis = m_vectors[0];
  radius = m_values[0];
  return true;
}

void KyrEntityGeometry::setCone(const KyGePoint3d& base, const KyGeVector3d& axis, double baseRadius,
                                double topRadius) {
  setType(KYRGEOM_CONE);
  m_points[0] = base;
  m_vectors[0] = axis;
  m_values[0] = baseRadius;
  m_values[1] = topRadius;
}

bool KyrEntityGeometry::getCone(KyGePoint3d& base, KyGeVector3d& axis, double& baseRadius,
                                double& topRadius) const noexcept {
  if (m_type != KYRGEOM_CONE)
    return false;
  base = m_points[0];
  axis = m_vectors[0];
  baseRadius = m_values[0];
  topRadius = m_values[1];
  return true;
}

// A torus fills the same slots as a cone: one point, one vector and two values. Nothing but m_type
// tells them apart, which is why getCone and getTorus must test it before reading.
void KyrEntityGeometry::setTorus(const KyGePoint3d& center, const KyGeVector3d& normal, double ringRadius,
                                 double tubeRadius) {
  setType(KYRGEOM_TORUS);
  m_points[0] = center;
  m_vectors[0] = normal;
  m_values[0] = ringRadius;
  m_values[1] = tubeRadius;
}

bool KyrEntityGeometry::getTorus(KyGePoint3d& center, KyGeVector3d& normal, double& ringRadius,
                                 double& tubeRadius) const noexcept {
  if (m_type != KYRGEOM_TORUS)
    return false;
  center = m_points[0];
  normal = m_vectors[0];
  ringRadius = m_values[0];
  tubeRadius = m_values[1];
  return true;
}

void KyrEntityGeometry::setSphere(const KyGePoint3d& center, double radius) {
  setType(KYRGEOM_SPHERE);
  m_points[0] = center;
  m_values[0] = radius;
}

bool KyrEntityGeometry::getSphere(KyGePoint3d& center, double& radius) const noexcept {
  if (m_type != KYRGEOM_SPHERE)
    return false;
  center = m_points[0];
  radius = m_values[0];
  return true;
}

void KyrEntityGeometry::setTriangle(const KyGePoint3d& a, const KyGePoint3d& b, const KyGePoint3d& c) {
  setType(KYRGEOM_TRIANGLE);
  m_points[0] = a;
  m_points[1] = b;
  m_points[2] = c;
}

bool KyrEntityGeometry::getTriangle(KyGePoint3d& a, KyGePoint3d& b, KyGePoint3d& c) const noexcept {
  if (m_type != KYRGEOM_TRIANGLE)
    return false;
  a = m_points[0];
  b = m_points[1];
  c = m_points[2];
  return true;
}

void KyrEntityGeometry::setArrow(const KyGePoint3d& start, const KyGeVector3d& vector, double size, double headSize) {
  setType(KYRGEOM_ARROW);
  m_points[0] = start;
  m_vectors[0] = vector;
  m_values[0] = size;
  m_values[1] = headSize;
}

bool KyrEntityGeometry::getArrow(KyGePoint3d& start, KyGeVector3d& vector, double& size,
                                 double& headSize) const noexcept {
  if (m_type != KYRGEOM_ARROW)
    return false;
  start = m_points[0];
  vector = m_vectors[0];
  size = m_values[0];
  headSize = m_values[1];
  return true;
}

void KyrEntityGeometry::setDimLine(const KyGePoint3d& first, const KyGePoint3d& second, const KyGeVector3d& direction) {
  setType(KYRGEOM_DIMENSION);
  m_points[0] = first;
  m_points[1] = second;
  // The direction goes to the third vector even though a linear dimension leaves the first two
  // free. An arc dimension needs those for its normal and reference vector, and one common slot
  // lets setDimDirection and getDimDirection serve both kinds.
  m_vectors[2] = direction;
}

void KyrEntityGeometry::setDimArc(const KyGeCircArc3d& arc, const KyGeVector3d& direction) {
  setType(KYRGEOM_DIMENSION);
  // This has to follow setType, which resets the flag to false; setDimLine relies on that reset
  // and never touches the flag itself.
  m_dimArc = true;
  m_points[0] = arc.center();
  m_vectors[0] = arc.normal();
  m_vectors[1] = arc.refVec();
  m_values[0] = arc.radius();
  m_values[1] = arc.startAng();
  m_values[2] = arc.endAng();
  m_vectors[2] = direction;
}

bool KyrEntityGeometry::getDimLine(KyGePoint3d& first, KyGePoint3d& second) const noexcept {
  // An arc dimension is refused as well, because its first point is the arc's centre and its
  // second point is unused.
  if (m_type != KYRGEOM_DIMENSION || m_dimArc)
    return false;
  first = m_points[0];
  second = m_points[1];
  return true;
}

bool KyrEntityGeometry::getDimArc(KyGeCircArc3d& arc) const noexcept {
  if (!isDimArc())
    return false;
  arc.set(m_points[0], m_vectors[0], m_vectors[1], m_values[0], m_values[1], m_values[2]);
  return true;
}

bool KyrEntityGeometry::setDimDirection(const KyGeVector3d& direction) {
  if (m_type != KYRGEOM_DIMENSION)
    return false;
  m_vectors[2] = direction;
  return true;
}

bool KyrEntityGeometry::getDimDirection(KyGeVector3d& direction) const noexcept {
  if (m_type != KYRGEOM_DIMENSION)
    return false;
  direction = m_vectors[2];
  return true;
}

bool KyrEntityGeometry::setDimText(const WCHAR* text) {
  if (m_type != KYRGEOM_DIMENSION)
    return false;
  // Dimension text shares its field with the text of a text item; the type check in each accessor
  // keeps the two uses apart. A later setDimLine or setDimArc clears it.
  MakeExtras().text = text;
  return true;
}

bool KyrEntityGeometry::getDimText(KyrStringW& text) const {
  if (m_type != KYRGEOM_DIMENSION)
    return false;
  text = ExtrasOrNone().text;
  return true;
}

bool KyrEntityGeometry::setDimTextHeight(BYTE height) {
  if (m_type != KYRGEOM_DIMENSION)
    return false;
  m_textHeight = height;
  return true;
}

bool KyrEntityGeometry::getDimTextHeight(BYTE& height) const noexcept {
  if (m_type != KYRGEOM_DIMENSION)
    return false;
  height = m_textHeight;
  return true;
}

bool KyrEntityGeometry::setDimSwitches(bool first, bool second, bool third) {
  if (m_type != KYRGEOM_DIMENSION)
    return false;
  // Each switch takes one bit: 1, 2 and 4. For example (true, false, true) is stored as 5, and
  // getDimSwitches finds bits 1 and 4 set and bit 2 clear, giving the same three values back.
  m_switches = static_cast<BYTE>((first ? 1 : 0) | (second ? 2 : 0) | (third ? 4 : 0));
  return true;
}

bool KyrEntityGeometry::getDimSwitches(bool& first, bool& second, bool& third) const noexcept {
  if (m_type != KYRGEOM_DIMENSION)
    return false;
  first = (m_switches & 1) != 0;
  second = (m_switches & 2) != 0;
  third = (m_switches & 4) != 0;
  return true;
}

// The slots to move are chosen by type because unused ones must stay zero. Moving a sphere's idle
// second point by a translation, say, would make it differ under operator== from an equal sphere
// built directly in the new place.
void KyrEntityGeometry::transformBy(const KyGeMatrix3d& matrix) {
  switch (m_type) {
  case KYRGEOM_POINT:
  case KYRGEOM_SPHERE: m_points[0].transformBy(matrix); break;
  case KYRGEOM_TEXT:
    m_points[0].transformBy(matrix);
    // The direction turns with the text, while its height in the first value slot is left alone.
    m_vectors[2].transformBy(matrix);
    break;
  case KYRGEOM_LINE:
    m_points[0].transformBy(matrix);
    m_points[1].transformBy(matrix);
    break;
  case KYRGEOM_TRIANGLE:
    for (KyGePoint3d& point : m_points)
      point.transformBy(matrix);
    break;
  // Radii and sizes stay: the callers move these items rigidly.
  case KYRGEOM_FACE:
  case KYRGEOM_CYLINDER:
  case KYRGEOM_CONE:
  case KYRGEOM_TORUS:
  case KYRGEOM_ARROW:
    m_points[0].transformBy(matrix);
    m_vectors[0].transformBy(matrix);
    break;
  case KYRGEOM_DIMENSION:
    // An arc's angles are measured from its reference vector, so centre, vectors, radius and
    // angles are handed to KyGeCircArc3d to be transformed together and then read back as one
    // consistent set.
    if (m_dimArc) {
      KyGeCircArc3d arc;
      getDimArc(arc);
      arc.transformBy(matrix);
      // In place: the text, its height and the switches stay.
      m_points[0] = arc.center();
      m_vectors[0] = arc.normal();
      m_vectors[1] = arc.refVec();
      m_values[0] = arc.radius();
      m_values[1] = arc.startAng();
      m_values[2] = arc.endAng();
    } else {
      m_points[0].transformBy(matrix);
      m_points[1].transformBy(matrix);
    }
    // Shared by both kinds of dimension, since each keeps its direction in the third vector.
    m_vectors[2].transformBy(matrix);
    break;
  case KYRGEOM_ARC: {
    KyGeCircArc3d arc;
    getArc(arc);
    arc.transformBy(matrix);
    setArc(arc);
    break;
  }
  default: break;
  }
}

// Coordinates and values are compared exactly, with no tolerance: 0.1 + 0.2 and 0.3 count as
// different, and an item holding a NaN in a slot is not equal even to itself.
bool KyrEntityGeometry::operator==(const KyrEntityGeometry& other) const noexcept {
  if (m_type != other.m_type || m_color != other.m_color || m_attributes != other.m_attributes ||
      m_visible != other.m_visible || m_textHeight != other.m_textHeight || m_switches != other.m_switches ||
      m_dimArc != other.m_dimArc)
    return false;
  // Entered when either side has a block, with ExtrasOrNone standing in for a missing one. An item
  // whose block was emptied by setNull, but kept, thus still equals an item that never had one.
  if (m_extras || other.m_extras) {
    const Extras& mine = ExtrasOrNone();
    const Extras& theirs = other.ExtrasOrNone();
    if (!(mine.properties == theirs.properties) || !(mine.text == theirs.text) || !(mine.style == theirs.style) ||
        !SameShape(mine.hatch, theirs.hatch) || !SameShape(mine.polyline, theirs.polyline))
      return false;
  }
  // All slots are compared whatever the type, which works because setType zeroes those the shape
  // does not fill.
  for (int i = 0; i < 3; ++i)
    if (m_points[i].x != other.m_points[i].x || m_points[i].y != other.m_points[i].y ||
        m_points[i].z != other.m_points[i].z || m_vectors[i].x != other.m_vectors[i].x ||
        m_vectors[i].y != other.m_vectors[i].y || m_vectors[i].z != other.m_vectors[i].z)
      return false;
  for (int i = 0; i < 3; ++i)
    if (m_values[i] != other.m_values[i])
      return false;
  return true;
}

// ---- Arrays of items ----

void kyrGeomEntArray::init(int count, int type) {
  // The array is emptied first because setType keeps colour, attributes and visibility; items left
  // from before would carry theirs into the new set. It also means a count of zero or less leaves
  // the array empty.
  RemoveAll();
  if (count <= 0)
    return;
  SetSize(count);
  for (int i = 0; i < count; ++i)
    GetData()[i].setType(type);
}

void kyrGeomEntArray::setColor(DWORD color) {
  for (int i = 0; i < GetSize(); ++i)
    GetData()[i].setColor(color);
}

void kyrGeomEntArray::setTransparency(bool transparent) {
  // Switching transparency off writes an explicit 0 and does not remove the property.
  for (int i = 0; i < GetSize(); ++i)
    GetData()[i].setIProperty(KYRGEOM_PROP_TRANSPARENCY, transparent ? 100 : 0);
}

void kyrGeomEntArray::setVisible(bool visible) {
  for (int i = 0; i < GetSize(); ++i)
    GetData()[i].setVisible(visible);
}

void kyrGeomEntArray::transformBy(const KyGeMatrix3d& matrix) {
  for (int i = 0; i < GetSize(); ++i)
    GetData()[i].transformBy(matrix);
}

// ---- Polylines ----

kyrPline3d::kyrPline3d() noexcept : m_normal(0.0, 0.0, 1.0), m_closed(false) {}

// Afterwards there is exactly one bulge per point, whatever length was passed in. With four
// points, bulges {0.5} become {0.5, 0, 0, 0}, while six bulges lose their last two.
void kyrPline3d::set(const KyrArray<KyGePoint3d, const KyGePoint3d&>& points, const KyrArray<double, double>& bulges,
                     const KyGeVector3d& normal, bool closed) {
  m_points = points;
  m_bulges.SetSize(points.GetSize());
  for (int i = 0; i < points.GetSize(); ++i)
    m_bulges[i] = i < bulges.GetSize() ? bulges[i] : 0.0;
  m_normal = normal;
  m_closed = closed;
}

// Vertices are compared in order, so the same closed outline started at another vertex is not
// equal.
bool kyrPline3d::operator==(const kyrPline3d& other) const noexcept {
  if (m_points.GetSize() != other.m_points.GetSize() || m_closed != other.m_closed || m_normal.x != other.m_normal.x ||
      m_normal.y != other.m_normal.y || m_normal.z != other.m_normal.z)
    return false;
  for (int i = 0; i < m_points.GetSize(); ++i) {
    const KyGePoint3d& a = m_points.GetData()[i];
    const KyGePoint3d& b = other.m_points.GetData()[i];
    // Reading a bulge at a point's index needs no check of its own, because set keeps both arrays
    // the same length.
    if (a.x != b.x || a.y != b.y || a.z != b.z || m_bulges.GetData()[i] != other.m_bulges.GetData()[i])
      return false;
  }
  return true;
}

// ---- Hatches ----

bool kyrHatch::set(const kyrPline3d& boundary, double angle, double scale, bool pattern) {
  // An open boundary is refused before any field is written, so a failed call leaves the previous
  // hatch whole.
  if (!boundary.isClosed())
    return false;
  m_boundary = boundary;
  m_angle = angle;
  m_scale = scale;
  m_pattern = pattern;
  return true;
}

bool kyrHatch::operator==(const kyrHatch& other) const noexcept {
  return m_boundary == other.m_boundary && m_angle == other.m_angle && m_scale == other.m_scale &&
         m_pattern == other.m_pattern;
}

// A bad index yields the origin, which cannot be told from a real vertex there; callers who need
// the difference check the index against the point count.
KyGePoint3d kyrPline3d::vertexAt(int index) const noexcept {
  return index >= 0 && index < m_points.GetSize() ? m_points.GetData()[index] : KyGePoint3d::kOrigin;
}

// Out of range gives 0.0, the same value set uses to fill in missing bulges.
double kyrPline3d::bulgeAt(int index) const noexcept {
  return index >= 0 && index < m_bulges.GetSize() ? m_bulges.GetData()[index] : 0.0;
}

// ---- Bounding blocks ----

void kyrBoundBlock::set(const KyGePoint3d& corner1, const KyGePoint3d& corner2) noexcept {
  // The corners may come in any order, as each axis is sorted separately: (5, 0, 2) and (1, 3, 2)
  // give the minimum (1, 0, 2) and the maximum (5, 3, 2). If one of two coordinates is a NaN, fmin
  // and fmax take the other.
  m_min.set(std::fmin(corner1.x, corner2.x), std::fmin(corner1.y, corner2.y), std::fmin(corner1.z, corner2.z));
  m_max.set(std::fmax(corner1.x, corner2.x), std::fmax(corner1.y, corner2.y), std::fmax(corner1.z, corner2.z));
  m_empty = false;
}

void kyrBoundBlock::extend(const KyGePoint3d& point) noexcept {
  // An empty block has no meaningful corners, so the first point becomes both of them. Merging
  // with the stored ones would stretch the block towards a place nobody added. Later points only
  // widen it: (0, 0, 0)-(1, 1, 1) extended by (3, -1, 0.5) becomes (0, -1, 0)-(3, 1, 1).
  if (m_empty) {
    set(point, point);
    return;
  }
  set(KyGePoint3d(std::fmin(m_min.x, point.x), std::fmin(m_min.y, point.y), std::fmin(m_min.z, point.z)),
      KyGePoint3d(std::fmax(m_max.x, point.x), std::fmax(m_max.y, point.y), std::fmax(m_max.z, point.z)));
}

bool kyrBoundBlock::contains(const KyGePoint3d& point) const noexcept {
  // The faces belong to the block, so one made from a single point contains that point. An empty
  // block contains nothing, whatever its stored corners are.
  return !m_empty && point.x >= m_min.x && point.x <= m_max.x && point.y >= m_min.y && point.y <= m_max.y &&
         point.z >= m_min.z && point.z <= m_max.z;
}

// ---- Work ids ----

kyrWorkID kyrGenerateWorkID() {
  GUID guid{};
  CoCreateGuid(&guid);
  return kyrWorkID(guid);
}

KyrStringW kyrWorkIDToString(const kyrWorkID& id) {
  // StringFromGUID2 writes 38 characters, braces and hyphens included, and a terminating null, so
  // 39 are needed; with too small a buffer it would write no usable text.
  WCHAR text[40] = {};
  StringFromGUID2(id.id, text, 40);
  return KyrStringW(text);
}

// The layout is the object id, the path length, the path ids and the item id, and read depends on
// that exact order. The first failing write stops the rest and its code is returned; what was
// already written stays in the stream.
HRESULT KyGeometryParam::write(IKyrStream* stream) const {
  if (!stream)
    return E_POINTER;
  HRESULT hr = stream->writeWorkId(m_idObject);
  const kyrWorkIDArray& path = m_path.getPath();
  if (SUCCEEDED(hr))
    hr = stream->writeInt(path.GetSize());
  for (int i = 0; i < path.GetSize() && SUCCEEDED(hr); ++i)
    hr = stream->writeWorkId(path[i]);
  if (SUCCEEDED(hr))
    hr = stream->writeWorkId(m_idItem);
  return hr;
}

HRESULT KyGeometryParam::read(IKyrStream* stream) {
  if (!stream)
    return E_POINTER;
  // Everything is read into a local object and assigned at the very end, so a stream that fails
  // halfway leaves this one as it was.
  KyGeometryParam read;
  HRESULT hr = stream->readWorkId(&read.m_idObject);
  LONG count = 0;
  if (SUCCEEDED(hr))
    hr = stream->readInt(&count);
  // A negative length would simply skip the loop below, and the item id would then be read as if
  // the path were empty; it is rejected as corrupt instead.
  if (SUCCEEDED(hr) && count < 0)
    hr = KYRSTM_E_CORRUPT;
  // Each id is read before the next is added, so a count beyond the data ends at the data.
  for (LONG i = 0; i < count && SUCCEEDED(hr); ++i) {
    kyrWorkID id;
    hr = stream->readWorkId(&id);
    if (SUCCEEDED(hr))
      read.m_path.getPath().Add(id);
  }
  if (SUCCEEDED(hr))
    hr = stream->readWorkId(&read.m_idItem);
  if (SUCCEEDED(hr))
    *this = read;
  return hr;
}
