// The host's geometry records.
#include <KyrEntityGeometry.h>

#include <cmath>
#include <cstring>

// ---- Extended properties ----

void KyGeomExtendedPropArray::setIProperty(int property, int value) {
  for (int i = 0; i < m_items.GetSize(); ++i)
    if (m_items[i].property == property) {
      m_items[i].value = value;
      return;
    }
  m_items.Add(Item{property, value});
}

bool KyGeomExtendedPropArray::getIProperty(int property, int* value) const noexcept {
  for (int i = 0; i < m_items.GetSize(); ++i)
    if (m_items.GetData()[i].property == property) {
      if (value)
        *value = m_items.GetData()[i].value;
      return true;
    }
  return false;
}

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
  if (a == b)
    return true;
  return (a ? *a : Shape()) == (b ? *b : Shape());
}

} // namespace

// Shape slots: points[0] position / start / centre, points[1] end; vectors[0] normal,
// vectors[1] reference direction; values radius, start angle, end angle (or a text's height).

KyrEntityGeometry::KyrEntityGeometry() noexcept
    : m_type(KYRGEOM_NONE), m_color(0), m_attributes(0), m_visible(true), m_points(), m_vectors(), m_values() {}

// Field by field: a new item's every field, without building one (shapes are set often).
void KyrEntityGeometry::setNull() {
  m_type = KYRGEOM_NONE;
  m_color = 0;
  m_attributes = 0;
  m_visible = true;
  m_points[0] = m_points[1] = KyGePoint3d();
  m_vectors[0] = m_vectors[1] = KyGeVector3d();
  m_values[0] = m_values[1] = m_values[2] = 0.0;
  if (!m_text.IsEmpty())
    m_text.Empty();
  m_hatch.reset();
  m_polyline.reset();
  if (m_properties.getCount() != 0)
    m_properties = KyGeomExtendedPropArray();
}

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
  setType(KYRGEOM_POINT);
  m_points[0] = point;
}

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
  m_text = text;
  m_values[0] = height;
}

bool KyrEntityGeometry::getText(KyGePoint3d& position, KyrStringW& text, double& height) const {
  if (m_type != KYRGEOM_TEXT)
    return false;
  position = m_points[0];
  text = m_text;
  height = m_values[0];
  return true;
}

void KyrEntityGeometry::setHatch(const kyrHatch& hatch) {
  setType(KYRGEOM_HATCH);
  m_hatch = std::make_shared<const kyrHatch>(hatch);
}

bool KyrEntityGeometry::getHatch(kyrHatch& hatch) const {
  if (m_type != KYRGEOM_HATCH)
    return false;
  hatch = m_hatch ? *m_hatch : kyrHatch();
  return true;
}

void KyrEntityGeometry::setPolyline(const kyrPline3d& polyline) {
  setType(KYRGEOM_POLYLINE);
  m_polyline = std::make_shared<const kyrPline3d>(polyline);
}

bool KyrEntityGeometry::getPolyline(kyrPline3d& polyline) const {
  if (m_type != KYRGEOM_POLYLINE)
    return false;
  polyline = m_polyline ? *m_polyline : kyrPline3d();
  return true;
}

void KyrEntityGeometry::transformBy(const KyGeMatrix3d& matrix) {
  switch (m_type) {
  case KYRGEOM_POINT:
  case KYRGEOM_TEXT: m_points[0].transformBy(matrix); break;
  case KYRGEOM_LINE:
    m_points[0].transformBy(matrix);
    m_points[1].transformBy(matrix);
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

bool KyrEntityGeometry::operator==(const KyrEntityGeometry& other) const noexcept {
  if (m_type != other.m_type || m_color != other.m_color || m_attributes != other.m_attributes ||
      m_visible != other.m_visible || !(m_properties == other.m_properties) || !(m_text == other.m_text) ||
      !SameShape(m_hatch, other.m_hatch) || !SameShape(m_polyline, other.m_polyline))
    return false;
  for (int i = 0; i < 2; ++i)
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

void kyrPline3d::set(const KyrArray<KyGePoint3d, const KyGePoint3d&>& points, const KyrArray<double, double>& bulges,
                     const KyGeVector3d& normal, bool closed) {
  m_points = points;
  m_bulges.SetSize(points.GetSize());
  for (int i = 0; i < points.GetSize(); ++i)
    m_bulges[i] = i < bulges.GetSize() ? bulges[i] : 0.0;
  m_normal = normal;
  m_closed = closed;
}

bool kyrPline3d::operator==(const kyrPline3d& other) const noexcept {
  if (m_points.GetSize() != other.m_points.GetSize() || m_closed != other.m_closed || m_normal.x != other.m_normal.x ||
      m_normal.y != other.m_normal.y || m_normal.z != other.m_normal.z)
    return false;
  for (int i = 0; i < m_points.GetSize(); ++i) {
    const KyGePoint3d& a = m_points.GetData()[i];
    const KyGePoint3d& b = other.m_points.GetData()[i];
    if (a.x != b.x || a.y != b.y || a.z != b.z || m_bulges.GetData()[i] != other.m_bulges.GetData()[i])
      return false;
  }
  return true;
}

// ---- Hatches ----

bool kyrHatch::set(const kyrPline3d& boundary, double angle, double scale, bool pattern) {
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

KyGePoint3d kyrPline3d::vertexAt(int index) const noexcept {
  return index >= 0 && index < m_points.GetSize() ? m_points.GetData()[index] : KyGePoint3d::kOrigin;
}

double kyrPline3d::bulgeAt(int index) const noexcept {
  return index >= 0 && index < m_bulges.GetSize() ? m_bulges.GetData()[index] : 0.0;
}

// ---- Bounding blocks ----

void kyrBoundBlock::set(const KyGePoint3d& corner1, const KyGePoint3d& corner2) noexcept {
  m_min.set(std::fmin(corner1.x, corner2.x), std::fmin(corner1.y, corner2.y), std::fmin(corner1.z, corner2.z));
  m_max.set(std::fmax(corner1.x, corner2.x), std::fmax(corner1.y, corner2.y), std::fmax(corner1.z, corner2.z));
  m_empty = false;
}

void kyrBoundBlock::extend(const KyGePoint3d& point) noexcept {
  if (m_empty) {
    set(point, point);
    return;
  }
  set(KyGePoint3d(std::fmin(m_min.x, point.x), std::fmin(m_min.y, point.y), std::fmin(m_min.z, point.z)),
      KyGePoint3d(std::fmax(m_max.x, point.x), std::fmax(m_max.y, point.y), std::fmax(m_max.z, point.z)));
}

bool kyrBoundBlock::contains(const KyGePoint3d& point) const noexcept {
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
  WCHAR text[40] = {};
  StringFromGUID2(id.id, text, 40);
  return KyrStringW(text);
}
