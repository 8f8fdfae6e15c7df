// A 3D point of the geometry library.
#pragma once

#include <KyGeLApi.h>
#include <KyGeTol.h>
#include <KyGeVector3d.h>
#include <KyrElements.h>

class KyGeMatrix3d;
class KyGePlane;

class KYGEL_API KyGePoint3d {
public:
  static const KyGePoint3d kOrigin;

  constexpr KyGePoint3d() noexcept : x(0.0), y(0.0), z(0.0) {}
  constexpr KyGePoint3d(double xx, double yy, double zz) noexcept : x(xx), y(yy), z(zz) {}

  // Coordinates 0, 1 and 2; any larger index reaches z.
  constexpr double operator[](unsigned int i) const noexcept { return i == 0 ? x : i == 1 ? y : z; }
  constexpr double& operator[](unsigned int i) noexcept { return i == 0 ? x : i == 1 ? y : z; }

  KyGePoint3d& set(double xx, double yy, double zz) noexcept {
    x = xx;
    y = yy;
    z = zz;
    return *this;
  }

  constexpr KyGePoint3d operator+(const KyGeVector3d& v) const noexcept { return {x + v.x, y + v.y, z + v.z}; }
  constexpr KyGePoint3d operator-(const KyGeVector3d& v) const noexcept { return {x - v.x, y - v.y, z - v.z}; }
  // The vector from p to this point.
  constexpr KyGeVector3d operator-(const KyGePoint3d& p) const noexcept { return {x - p.x, y - p.y, z - p.z}; }
  // Scaling about the origin.
  constexpr KyGePoint3d operator*(double s) const noexcept { return {x * s, y * s, z * s}; }
  KyGePoint3d& operator+=(const KyGeVector3d& v) noexcept { return set(x + v.x, y + v.y, z + v.z); }
  KyGePoint3d& operator-=(const KyGeVector3d& v) noexcept { return set(x - v.x, y - v.y, z - v.z); }
  KyGePoint3d& operator*=(double s) noexcept { return set(x * s, y * s, z * s); }

  // The vector from the origin to this point.
  constexpr KyGeVector3d asVector() const noexcept { return {x, y, z}; }

  double distanceTo(const KyGePoint3d& p) const noexcept;
  // Equal when the distance is at most equalPoint.
  bool isEqualTo(const KyGePoint3d& p, const KyGeTol& tol = KyGeContext::gTol) const noexcept;

  KyGePoint3d& transformBy(const KyGeMatrix3d& matrix) noexcept;
  // Turns the point by angle (radians, right-hand rule) about the axis through
  // wrtPoint. A zero axis leaves it unchanged.
  KyGePoint3d& rotateBy(double angle, const KyGeVector3d& axis, const KyGePoint3d& wrtPoint = kOrigin) noexcept;
  // The foot of the perpendicular from this point on the plane.
  KyGePoint3d orthoProject(const KyGePlane& plane) const noexcept;

  // By isEqualTo with the global tolerance.
  bool operator==(const KyGePoint3d& p) const noexcept { return isEqualTo(p); }
  bool operator!=(const KyGePoint3d& p) const noexcept { return !isEqualTo(p); }

  double x;
  double y;
  double z;
};
static_assert(sizeof(KyGePoint3d) == 24, "a point is three doubles");

inline constexpr KyGePoint3d KyGePoint3d::kOrigin{0.0, 0.0, 0.0};

// The array element operations of the host for points: construct gives the origin.
template <> KYGEL_API void KyrConstructElements<KyGePoint3d>(KyGePoint3d* elements, LONGLONG count);
template <>
KYGEL_API void KyrCopyElements<KyGePoint3d>(KyGePoint3d* destination, const KyGePoint3d* source, LONGLONG count);
template <> KYGEL_API void KyrDestructElements<KyGePoint3d>(KyGePoint3d* elements, LONGLONG count);
