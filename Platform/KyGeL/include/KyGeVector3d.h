// A 3D vector of the geometry library.
#pragma once

#include <KyGeLApi.h>
#include <KyGeTol.h>
#include <KyrElements.h>

class KyGeMatrix3d;

class KYGEL_API KyGeVector3d {
public:
  static const KyGeVector3d kXAxis;
  static const KyGeVector3d kYAxis;
  static const KyGeVector3d kZAxis;

  constexpr KyGeVector3d() noexcept : x(0.0), y(0.0), z(0.0) {}
  constexpr KyGeVector3d(double xx, double yy, double zz) noexcept : x(xx), y(yy), z(zz) {}

  // Components 0, 1 and 2; any larger index reaches z.
  constexpr double operator[](unsigned int i) const noexcept { return i == 0 ? x : i == 1 ? y : z; }
  constexpr double& operator[](unsigned int i) noexcept { return i == 0 ? x : i == 1 ? y : z; }

  KyGeVector3d& set(double xx, double yy, double zz) noexcept {
    x = xx;
    y = yy;
    z = zz;
    return *this;
  }

  constexpr KyGeVector3d operator+(const KyGeVector3d& v) const noexcept { return {x + v.x, y + v.y, z + v.z}; }
  constexpr KyGeVector3d operator-(const KyGeVector3d& v) const noexcept { return {x - v.x, y - v.y, z - v.z}; }
  constexpr KyGeVector3d operator-() const noexcept { return {-x, -y, -z}; }
  constexpr KyGeVector3d operator*(double s) const noexcept { return {x * s, y * s, z * s}; }
  constexpr KyGeVector3d operator/(double s) const noexcept { return {x / s, y / s, z / s}; }
  KyGeVector3d& operator+=(const KyGeVector3d& v) noexcept { return set(x + v.x, y + v.y, z + v.z); }
  KyGeVector3d& operator-=(const KyGeVector3d& v) noexcept { return set(x - v.x, y - v.y, z - v.z); }
  KyGeVector3d& operator*=(double s) noexcept { return set(x * s, y * s, z * s); }
  KyGeVector3d& operator/=(double s) noexcept { return set(x / s, y / s, z / s); }

  constexpr double dotProduct(const KyGeVector3d& v) const noexcept { return x * v.x + y * v.y + z * v.z; }
  constexpr KyGeVector3d crossProduct(const KyGeVector3d& v) const noexcept {
    return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
  }
  double length() const noexcept;
  constexpr double lengthSqrd() const noexcept { return x * x + y * y + z * z; }

  // The unit vector of the same direction. A vector not longer than the tolerance's
  // equalVector has no direction: it is returned (or left) as it is.
  KyGeVector3d normal(const KyGeTol& tol = KyGeContext::gTol) const noexcept;
  KyGeVector3d& normalize(const KyGeTol& tol = KyGeContext::gTol) noexcept;
  bool isZeroLength(const KyGeTol& tol = KyGeContext::gTol) const noexcept;
  bool isUnitLength(const KyGeTol& tol = KyGeContext::gTol) const noexcept;

  // The unsigned angle to v in [0, pi]; 0 when either vector is zero.
  double angleTo(const KyGeVector3d& v) const noexcept;
  // The angle to v counter-clockwise about reference, in [0, 2 pi): the unsigned
  // angle when the cross product of the two points to the reference's side (or is
  // zero), else 2 pi minus it.
  double angleTo(const KyGeVector3d& v, const KyGeVector3d& reference) const noexcept;

  // A unit vector perpendicular to this one (the zero vector for a zero vector):
  // the world Z axis crossed with this one, or the world Y axis crossed with it when
  // this vector lies close to the Z axis. The X axis gives the Y axis, the Z axis the X axis.
  KyGeVector3d perpVector() const noexcept;

  // Turns the vector by angle (radians, right-hand rule) about axis through the
  // origin. A zero axis leaves it unchanged.
  KyGeVector3d& rotateBy(double angle, const KyGeVector3d& axis) noexcept;
  // Applies the linear part of the matrix; vectors do not move with a translation.
  KyGeVector3d& transformBy(const KyGeMatrix3d& matrix) noexcept;

  // Equal when the difference is at most equalVector long.
  bool isEqualTo(const KyGeVector3d& v, const KyGeTol& tol = KyGeContext::gTol) const noexcept;
  // Direction tests on the unit vectors within equalVector. A zero vector has no
  // direction: every test with one answers false.
  bool isParallelTo(const KyGeVector3d& v, const KyGeTol& tol = KyGeContext::gTol) const noexcept;
  bool isCodirectionalTo(const KyGeVector3d& v, const KyGeTol& tol = KyGeContext::gTol) const noexcept;
  bool isPerpendicularTo(const KyGeVector3d& v, const KyGeTol& tol = KyGeContext::gTol) const noexcept;

  // By isEqualTo with the global tolerance.
  bool operator==(const KyGeVector3d& v) const noexcept { return isEqualTo(v); }
  bool operator!=(const KyGeVector3d& v) const noexcept { return !isEqualTo(v); }

  double x;
  double y;
  double z;
};
static_assert(sizeof(KyGeVector3d) == 24, "a vector is three doubles");

inline constexpr KyGeVector3d operator*(double s, const KyGeVector3d& v) noexcept { return v * s; }

inline constexpr KyGeVector3d KyGeVector3d::kXAxis{1.0, 0.0, 0.0};
inline constexpr KyGeVector3d KyGeVector3d::kYAxis{0.0, 1.0, 0.0};
inline constexpr KyGeVector3d KyGeVector3d::kZAxis{0.0, 0.0, 1.0};

// The array element operations of the host for vectors: construct gives zero vectors.
template <> KYGEL_API void KyrConstructElements<KyGeVector3d>(KyGeVector3d* elements, LONGLONG count);
template <>
KYGEL_API void KyrCopyElements<KyGeVector3d>(KyGeVector3d* destination, const KyGeVector3d* source, LONGLONG count);
template <> KYGEL_API void KyrDestructElements<KyGeVector3d>(KyGeVector3d* elements, LONGLONG count);
