// A 4 x 4 transformation matrix of the geometry library, acting on column vectors:
// a point p becomes M p, with the translation in the last column.
#pragma once

#include <KyGeLApi.h>
#include <KyGePoint3d.h>
#include <KyGeTol.h>
#include <KyGeVector3d.h>

class KYGEL_API KyGeMatrix3d {
public:
  static const KyGeMatrix3d kIdentity;

  // The identity.
  constexpr KyGeMatrix3d() noexcept
      : entry{{1.0, 0.0, 0.0, 0.0}, {0.0, 1.0, 0.0, 0.0}, {0.0, 0.0, 1.0, 0.0}, {0.0, 0.0, 0.0, 1.0}} {}

  // Entry of row and column, both 0 to 3.
  double operator()(unsigned int row, unsigned int column) const noexcept { return entry[row & 3][column & 3]; }
  double& operator()(unsigned int row, unsigned int column) noexcept { return entry[row & 3][column & 3]; }

  // this * m: m is applied first, then this.
  KyGeMatrix3d operator*(const KyGeMatrix3d& m) const noexcept;
  KyGeMatrix3d& operator*=(const KyGeMatrix3d& m) noexcept;
  KyGeMatrix3d& preMultBy(const KyGeMatrix3d& left) noexcept;   // this = left * this
  KyGeMatrix3d& postMultBy(const KyGeMatrix3d& right) noexcept; // this = this * right

  KyGeMatrix3d& setToIdentity() noexcept;
  KyGeMatrix3d& setToTranslation(const KyGeVector3d& v) noexcept;
  // Rotation by angle (radians, right-hand rule) about the axis through center. A
  // zero axis gives the identity.
  KyGeMatrix3d& setToRotation(double angle, const KyGeVector3d& axis,
                              const KyGePoint3d& center = KyGePoint3d::kOrigin) noexcept;
  // The matrix that carries the system (fromOrigin, fromX, fromY, fromZ) onto the
  // system (toOrigin, toX, toY, toZ): the point fromOrigin + a fromX + b fromY + c fromZ
  // goes to toOrigin + a toX + b toY + c toZ. Aligning a system onto the world system
  // (origin, unit axes) thus gives a point's coordinates in that system. When the from
  // axes span no volume only the origins are aligned (a pure translation).
  KyGeMatrix3d& setToAlignCoordSys(const KyGePoint3d& fromOrigin, const KyGeVector3d& fromX, const KyGeVector3d& fromY,
                                   const KyGeVector3d& fromZ, const KyGePoint3d& toOrigin, const KyGeVector3d& toX,
                                   const KyGeVector3d& toY, const KyGeVector3d& toZ) noexcept;
  // The matrix from the system (origin, x, y, z) to the world: its columns are the
  // axes and the origin.
  KyGeMatrix3d& setCoordSystem(const KyGePoint3d& origin, const KyGeVector3d& xAxis, const KyGeVector3d& yAxis,
                               const KyGeVector3d& zAxis) noexcept;
  void getCoordSystem(KyGePoint3d& origin, KyGeVector3d& xAxis, KyGeVector3d& yAxis,
                      KyGeVector3d& zAxis) const noexcept;
  // The translation column.
  KyGeVector3d translation() const noexcept;

  double det() const noexcept;
  // Singular when the determinant is at most equalVector in size (or not a number).
  bool isSingular(const KyGeTol& tol = KyGeContext::gTol) const noexcept;
  // The inverse. A matrix that has none (elimination meets a zero pivot, or the
  // result is not finite) gives the identity.
  KyGeMatrix3d inverse() const noexcept;
  KyGeMatrix3d& invert() noexcept;

  // Equal when no two entries differ by more than equalVector.
  bool isEqualTo(const KyGeMatrix3d& m, const KyGeTol& tol = KyGeContext::gTol) const noexcept;
  bool operator==(const KyGeMatrix3d& m) const noexcept { return isEqualTo(m); }
  bool operator!=(const KyGeMatrix3d& m) const noexcept { return !isEqualTo(m); }

  static KyGeMatrix3d translation(const KyGeVector3d& v) noexcept;
  static KyGeMatrix3d rotation(double angle, const KyGeVector3d& axis,
                               const KyGePoint3d& center = KyGePoint3d::kOrigin) noexcept;
  static KyGeMatrix3d alignCoordSys(const KyGePoint3d& fromOrigin, const KyGeVector3d& fromX, const KyGeVector3d& fromY,
                                    const KyGeVector3d& fromZ, const KyGePoint3d& toOrigin, const KyGeVector3d& toX,
                                    const KyGeVector3d& toY, const KyGeVector3d& toZ) noexcept;

  double entry[4][4];
};
static_assert(sizeof(KyGeMatrix3d) == 128, "a matrix is sixteen doubles");

// The matrix applied to a point or a vector.
inline KyGePoint3d operator*(const KyGeMatrix3d& m, const KyGePoint3d& p) noexcept {
  KyGePoint3d q = p;
  return q.transformBy(m);
}
inline KyGeVector3d operator*(const KyGeMatrix3d& m, const KyGeVector3d& v) noexcept {
  KyGeVector3d w = v;
  return w.transformBy(m);
}

inline constexpr KyGeMatrix3d KyGeMatrix3d::kIdentity{};
