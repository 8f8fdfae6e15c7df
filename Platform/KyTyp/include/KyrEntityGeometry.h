// The host's geometry records: one geometry item (KyrEntityGeometry) with its extended
// properties, arrays of items (kyrGeomEntArray) that previews and drawings hand to the
// host, polylines, preview texts, bounding blocks and the picked-geometry parameter.
#pragma once

#include <cmath>

#include <windows.h>

#include <KyGeCircArc3d.h>
#include <KyGeMatrix3d.h>
#include <KyGePoint3d.h>
#include <KyGeVector3d.h>
#include <KyTypApi.h>
#include <KyrString.h>
#include <KyrTolerance.h>
#include <kyrWorkID.h>
#include <kyrtempl.h>

#include <memory>

// Geometry types. The numbers are the host's; pick filters are sums of them.
enum KyrGeometryType : int {
  KYRGEOM_NONE = 0,
  KYRGEOM_POINT = 1,
  KYRGEOM_DIMENSION = 16, // a dimension arrow
  KYRGEOM_LINE = 256,     // a line segment
  KYRGEOM_ARC = 512,      // a circular arc
  KYRGEOM_HATCH = 4096,
  KYRGEOM_FACE = 0x10000, // a plane face
  KYRGEOM_CYLINDER = 0x20000,
  KYRGEOM_CONE = 0x40000,
  KYRGEOM_TORUS = 0x80000,
  KYRGEOM_SPHERE = 0x100000,
  KYRGEOM_TRIANGLE = 0x200000,
  KYRGEOM_TEXT = 0x2000000,
  KYRGEOM_POLYLINE = 0x4000000,
  KYRGEOM_ARROW = 0x8000000,
};

// Extended properties the host reads from a geometry item.
inline constexpr int KYRGEOM_PROP_TRANSPARENCY = 259; // 100 transparent, 0 opaque

// Integer properties of a geometry item, by property number; setting a number again
// replaces its value.
class KYTYP_API KyGeomExtendedPropArray {
public:
  KyGeomExtendedPropArray() noexcept = default;

  void setIProperty(int property, int value);
  // False, with value untouched, when the item has no such property.
  bool getIProperty(int property, int* value) const noexcept;
  int getCount() const noexcept { return m_items.GetSize(); }
  // The property number and value at an index below getCount, in the order they were
  // first set (stored streams keep that order).
  void getAt(int index, int* property, int* value) const noexcept;

  bool operator==(const KyGeomExtendedPropArray& other) const noexcept;

  struct Item {
    int property;
    int value;
    bool operator==(const Item&) const = default;
  };

private:
  KyrArray<Item, const Item&> m_items;
};

// A 3D polyline: points, one bulge per point (tan(sweep / 4) of the segment that
// starts there, 0 for a straight), a normal (+Z at first) and whether it is closed.
class KYTYP_API kyrPline3d {
public:
  kyrPline3d() noexcept;

  // The points and bulges (a missing bulge counts as 0, extra ones are dropped).
  void set(const KyrArray<KyGePoint3d, const KyGePoint3d&>& points, const KyrArray<double, double>& bulges,
           const KyGeVector3d& normal, bool closed);
  int numVerts() const noexcept { return m_points.GetSize(); }
  // The vertex and bulge at an index below numVerts; the origin and 0 otherwise.
  KyGePoint3d vertexAt(int index) const noexcept;
  double bulgeAt(int index) const noexcept;
  KyGeVector3d normal() const noexcept { return m_normal; }
  bool isClosed() const noexcept { return m_closed; }

  // Same points, bulges, normal and closing (exactly).
  bool operator==(const kyrPline3d& other) const noexcept;

private:
  KyrArray<KyGePoint3d, const KyGePoint3d&> m_points;
  KyrArray<double, double> m_bulges;
  KyGeVector3d m_normal;
  bool m_closed;
};

// A hatch: the area inside a closed polyline, filled with the line pattern at an angle
// (radians) and scale, or solid. A new hatch is solid with no boundary.
class KYTYP_API kyrHatch {
public:
  kyrHatch() noexcept : m_angle(0.0), m_scale(0.0), m_pattern(false) {}

  // pattern true: the line pattern at the angle and scale; false: solid (angle and scale
  // kept as given). False, with the hatch unchanged, when the boundary is not closed.
  bool set(const kyrPline3d& boundary, double angle, double scale, bool pattern);
  const kyrPline3d& boundary() const noexcept { return m_boundary; }
  double angle() const noexcept { return m_angle; }
  double scale() const noexcept { return m_scale; }
  bool isSolid() const noexcept { return !m_pattern; }

  bool operator==(const kyrHatch& other) const noexcept;

private:
  kyrPline3d m_boundary;
  double m_angle;
  double m_scale;
  bool m_pattern;
};

// One geometry item: its type, a colour word, an attribute word, whether it is shown,
// and its shape. A new item has type KYRGEOM_NONE, colour and attributes 0, and is
// visible. The shape setters set the type; the getters answer false for an item of
// another type and leave their outputs untouched.
class KYTYP_API KyrEntityGeometry {
public:
  KyrEntityGeometry() noexcept;
  // Copies carry their own texts and properties; hatches and polylines stay shared.
  KyrEntityGeometry(const KyrEntityGeometry& other);
  KyrEntityGeometry& operator=(const KyrEntityGeometry& other);
  KyrEntityGeometry(KyrEntityGeometry&&) noexcept = default;
  KyrEntityGeometry& operator=(KyrEntityGeometry&&) noexcept = default;
  ~KyrEntityGeometry() = default;

  int getType() const noexcept { return m_type; }
  bool isNull() const noexcept { return m_type == KYRGEOM_NONE; }
  // Back to a new item: no type, no shape, no properties.
  void setNull();
  // An item of type with an empty shape (as the host's array init makes them).
  void setType(int type);

  void setPoint(const KyGePoint3d& point);
  bool getPoint(KyGePoint3d& point) const noexcept;
  void setLine(const KyGePoint3d& start, const KyGePoint3d& end);
  bool getLine(KyGePoint3d& start, KyGePoint3d& end) const noexcept;
  void setArc(const KyGeCircArc3d& arc);
  bool getArc(KyGeCircArc3d& arc) const noexcept;
  // A text at a position with a height.
  void setText(const KyGePoint3d& position, const WCHAR* text, double height);
  bool getText(KyGePoint3d& position, KyrStringW& text, double& height) const;
  // A hatch (KYRGEOM_HATCH) or a polyline (KYRGEOM_POLYLINE), kept by value.
  void setHatch(const kyrHatch& hatch);
  bool getHatch(kyrHatch& hatch) const;
  void setPolyline(const kyrPline3d& polyline);
  bool getPolyline(kyrPline3d& polyline) const;

  // A text's style name and direction (the direction is +X until set); the setters leave
  // an item of another type alone and answer false.
  bool setTextStyle(const WCHAR* styleName);
  bool getTextStyle(KyrStringW& styleName) const;
  bool setTextDirection(const KyGeVector3d& direction);
  bool getTextDirection(KyGeVector3d& direction) const noexcept;

  // A plane face: a point on it and its normal.
  void setPlane(const KyGePoint3d& origin, const KyGeVector3d& normal);
  bool getPlane(KyGePoint3d& origin, KyGeVector3d& normal) const noexcept;
  // A cylinder: the centre of its base, its axis (whose length is the height) and radius.
  void setCylinder(const KyGePoint3d& base, const KyGeVector3d& axis, double radius);
  bool getCylinder(KyGePoint3d& base, KyGeVector3d& axis, double& radius) const noexcept;
  // A cone: base centre, axis to the top, base and top radii.
  void setCone(const KyGePoint3d& base, const KyGeVector3d& axis, double baseRadius, double topRadius);
  bool getCone(KyGePoint3d& base, KyGeVector3d& axis, double& baseRadius, double& topRadius) const noexcept;
  // A torus: centre, normal of its ring, ring radius and tube radius.
  void setTorus(const KyGePoint3d& center, const KyGeVector3d& normal, double ringRadius, double tubeRadius);
  bool getTorus(KyGePoint3d& center, KyGeVector3d& normal, double& ringRadius, double& tubeRadius) const noexcept;
  void setSphere(const KyGePoint3d& center, double radius);
  bool getSphere(KyGePoint3d& center, double& radius) const noexcept;
  void setTriangle(const KyGePoint3d& a, const KyGePoint3d& b, const KyGePoint3d& c);
  bool getTriangle(KyGePoint3d& a, KyGePoint3d& b, KyGePoint3d& c) const noexcept;
  // An arrow from start along vector; size is its length field, headSize its head's.
  void setArrow(const KyGePoint3d& start, const KyGeVector3d& vector, double size, double headSize);
  bool getArrow(KyGePoint3d& start, KyGeVector3d& vector, double& size, double& headSize) const noexcept;

  // A dimension arrow: two defining points, or an arc; a direction vector, a text, a text
  // height byte and three display switches. setDimLine and setDimArc set the type and
  // clear the rest; the other setters leave an item of another type alone (false).
  void setDimLine(const KyGePoint3d& first, const KyGePoint3d& second, const KyGeVector3d& direction);
  void setDimArc(const KyGeCircArc3d& arc, const KyGeVector3d& direction);
  // True for a dimension arrow that was given an arc.
  bool isDimArc() const noexcept { return m_type == KYRGEOM_DIMENSION && m_dimArc; }
  bool getDimLine(KyGePoint3d& first, KyGePoint3d& second) const noexcept;
  bool getDimArc(KyGeCircArc3d& arc) const noexcept;
  bool setDimDirection(const KyGeVector3d& direction);
  bool getDimDirection(KyGeVector3d& direction) const noexcept;
  bool setDimText(const WCHAR* text);
  bool getDimText(KyrStringW& text) const;
  bool setDimTextHeight(BYTE height);
  bool getDimTextHeight(BYTE& height) const noexcept;
  bool setDimSwitches(bool first, bool second, bool third);
  bool getDimSwitches(bool& first, bool& second, bool& third) const noexcept;

  DWORD getColor() const noexcept { return m_color; }
  void setColor(DWORD color) noexcept { m_color = color; }
  DWORD getAttributes() const noexcept { return m_attributes; }
  void setAttributes(DWORD attributes) noexcept { m_attributes = attributes; }
  bool isVisible() const noexcept { return m_visible; }
  void setVisible(bool visible) noexcept { m_visible = visible; }

  // An integer extended property, kept in the item's property array.
  void setIProperty(int property, int value) { MakeExtras().properties.setIProperty(property, value); }
  bool getIProperty(int property, int* value) const noexcept {
    return m_extras && m_extras->properties.getIProperty(property, value);
  }
  KyGeomExtendedPropArray& getExtendedProperties() { return MakeExtras().properties; }
  const KyGeomExtendedPropArray& getExtendedProperties() const noexcept { return ExtrasOrNone().properties; }

  // Moves the shape by the matrix (an arc as the geometry library transforms arcs).
  void transformBy(const KyGeMatrix3d& matrix);

  // Same type, colour, attributes, visibility, properties and shape (exactly).
  bool operator==(const KyrEntityGeometry& other) const noexcept;
  bool operator!=(const KyrEntityGeometry& other) const noexcept { return !(*this == other); }

private:
  // What few items have: a text item's or a dimension's text and style, a hatch or polyline
  // (shared between copies and never changed in place) and the extended properties. Kept
  // apart, so that the points and lines that make up most of a model carry one empty pointer
  // for them: an item is 192 bytes, three cache lines' worth.
  struct Extras {
    KyrStringW text;
    KyrStringW style;
    std::shared_ptr<const kyrHatch> hatch;
    std::shared_ptr<const kyrPline3d> polyline;
    KyGeomExtendedPropArray properties;

    bool IsEmpty() const noexcept {
      return text.IsEmpty() && style.IsEmpty() && !hatch && !polyline && properties.getCount() == 0;
    }
  };
  Extras& MakeExtras();
  const Extras& ExtrasOrNone() const noexcept;

  int m_type;
  DWORD m_color;
  DWORD m_attributes;
  bool m_visible;
  BYTE m_textHeight;
  BYTE m_switches;
  bool m_dimArc;
  // The shape: a point's position; a line's start and end; an arc's centre, normal,
  // reference direction, radius and angles; a text's position, height and direction; the
  // solids, triangles, arrows and dimension arrows as their setters say.
  KyGePoint3d m_points[3];
  KyGeVector3d m_vectors[3];
  double m_values[3];
  std::unique_ptr<Extras> m_extras; // null: none of them set
};

// The host's array of geometry items. Previews keep one array per geometry type.
class KYTYP_API kyrGeomEntArray : public KyrArray<KyrEntityGeometry, const KyrEntityGeometry&> {
public:
  // count new items of type in place of the old ones.
  void init(int count, int type);
  void setColor(DWORD color);
  // Extended property 259 of every item: 100 when transparent, 0 otherwise.
  void setTransparency(bool transparent);
  void setVisible(bool visible);
  void transformBy(const KyGeMatrix3d& matrix);
};

// An axis-aligned box, empty until it is set or extended.
class KYTYP_API kyrBoundBlock {
public:
  kyrBoundBlock() noexcept : m_min(), m_max(), m_empty(true) {}

  bool isEmpty() const noexcept { return m_empty; }
  void reset() noexcept { *this = kyrBoundBlock(); }
  // The box spanned by two corners in any order.
  void set(const KyGePoint3d& corner1, const KyGePoint3d& corner2) noexcept;
  // Grows the box to take the point in.
  void extend(const KyGePoint3d& point) noexcept;
  bool contains(const KyGePoint3d& point) const noexcept;
  // The corners; the origin for an empty box.
  KyGePoint3d getMinPoint() const noexcept { return m_min; }
  KyGePoint3d getMaxPoint() const noexcept { return m_max; }

private:
  KyGePoint3d m_min;
  KyGePoint3d m_max;
  bool m_empty;
};

// The host's preview text: text, style, position, direction, height, width factor,
// oblique angle and a flag word whose bit 31 marks the record as changed. The setters
// compare first, so an unchanged value leaves the change bit as it was.
class kyrText {
public:
  static constexpr DWORD kChanged = 0x80000000u;

  kyrText() noexcept
      : m_position(), m_direction(1.0, 0.0, 0.0), m_dHeight(0.0), m_dWidthFactor(1.0), m_dOblique(0.0), m_dwFlags(0) {}

  // Stores the text and sets the change bit when the bit is already set or the text differs.
  void SetStringIfChanged(const KyrStringW& text) {
    if ((m_dwFlags & kChanged) || m_strText != text) {
      m_strText = text;
      m_dwFlags |= kChanged;
    }
  }
  void SetStyleNameIfChanged(const KyrStringW& name) {
    if ((m_dwFlags & kChanged) || m_strStyle != name) {
      m_strStyle = name;
      m_dwFlags |= kChanged;
    }
  }
  // By the geometry library's point inequality (its global tolerance).
  void SetPointIfChanged(const KyGePoint3d& point) {
    if ((m_dwFlags & kChanged) || m_position != point) {
      m_position = point;
      m_dwFlags |= kChanged;
    }
  }
  void SetVectorIfChanged(const KyGeVector3d& vector) {
    if ((m_dwFlags & kChanged) || m_direction != vector) {
      m_direction = vector;
      m_dwFlags |= kChanged;
    }
  }
  // True, with nothing stored, when the height is within 1e-4 of the stored one;
  // otherwise stores it, sets the change bit and answers false. The bit's state does
  // not matter here.
  bool SetDoubleIfChanged(double height) {
    if (IsNearlyEqual(m_dHeight, height, 1e-4))
      return true;
    m_dHeight = height;
    m_dwFlags |= kChanged;
    return false;
  }

  const KyrStringW& getText() const noexcept { return m_strText; }
  const KyGeVector3d& getDirection() const noexcept { return m_direction; }
  double getHeight() const noexcept { return m_dHeight; }
  double getWidthFactor() const noexcept { return m_dWidthFactor; }
  void setWidthFactor(double factor) noexcept { m_dWidthFactor = factor; }
  void setOblique(double angle) noexcept { m_dOblique = angle; }
  DWORD getFlags() const noexcept { return m_dwFlags; }
  void setFlags(DWORD flags) noexcept { m_dwFlags = flags; }
  // A further metric of the text's font, handed on to the layout unchanged.
  void setMetric(double metric) noexcept { m_dMetric = metric; }

  // Lays the text out at the origin into block: every character advances 0.6 x height x width
  // factor (the stand-in host's one text metric), the oblique angle (radians) adds tan(angle) x
  // height, the block is one height tall. False (block empty) for a height of 0 or less.
  bool Prepare(kyrBoundBlock& block) const {
    block.reset();
    if (!(m_dHeight > 0))
      return false;
    const double width = static_cast<double>(m_strText.GetLength()) * 0.6 * m_dHeight * m_dWidthFactor +
                         std::tan(m_dOblique) * m_dHeight;
    block.set(KyGePoint3d(0, 0, 0), KyGePoint3d(width, m_dHeight, 0));
    return true;
  }

private:
  double m_dMetric = 0.0;
  KyrStringW m_strText;
  KyrStringW m_strStyle;
  KyGePoint3d m_position;
  KyGeVector3d m_direction;
  double m_dHeight;
  double m_dWidthFactor;
  double m_dOblique;
  DWORD m_dwFlags;
};

// An id inside nested references: the ids from the outermost reference in.
class kyrComplexWorkID {
public:
  kyrComplexWorkID() noexcept = default;
  kyrWorkIDArray& getPath() noexcept { return m_path; }
  const kyrWorkIDArray& getPath() const noexcept { return m_path; }
  bool isEmpty() const noexcept { return m_path.GetSize() == 0; }
  void purge() { m_path.RemoveAll(); }

private:
  kyrWorkIDArray m_path;
};

// The picked geometry of an object: the object's id, the path to it through references,
// and the id of the item picked inside it. purge makes it empty (null ids, no path).
struct IKyrStream;

class KyGeometryParam {
public:
  KyGeometryParam() noexcept = default;
  void purge() {
    m_idObject.setNull();
    m_path.purge();
    m_idItem.setNull();
  }
  bool isEmpty() const noexcept { return m_idObject == kyrWorkID() && m_path.isEmpty() && m_idItem == kyrWorkID(); }
  // Stored as the object id, the path's length and ids, and the item id (work ids). read
  // takes the whole of it or, on a failed read, leaves the parameter as it was.
  KYTYP_API HRESULT write(IKyrStream* stream) const;
  KYTYP_API HRESULT read(IKyrStream* stream);

  kyrWorkID m_idObject;
  kyrComplexWorkID m_path;
  kyrWorkID m_idItem;
};

// Work id helpers of the host.

// A new id: 16 random bytes (a fresh GUID), sub-identifier -1.
KYTYP_API kyrWorkID kyrGenerateWorkID();
// The braced GUID text of the id's 16 bytes; the sub-identifier is not part of it.
KYTYP_API KyrStringW kyrWorkIDToString(const kyrWorkID& id);
// True when the 16 bytes are all zero.
inline bool kyrIsNullWorkID(const kyrWorkID& id) noexcept { return id == kyrWorkID(); }
