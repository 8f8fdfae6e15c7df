// Matrix products, the standard transforms, coordinate systems and the inverse.
#include <KyGeMatrix3d.h>

#include <cmath>
#include <utility>

namespace {

// Determinant of the 4 x 4 matrix by elimination with partial pivoting.
double Determinant(const double (&m)[4][4]) noexcept {
  // Elimination overwrites its rows, so it works on a copy and leaves the caller's matrix intact.
  double a[4][4];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      a[r][c] = m[r][c];
  double det = 1.0;
  for (int col = 0; col < 4; ++col) {
    int pivot = col;
    for (int r = col + 1; r < 4; ++r)
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col]))
        pivot = r;
    // The pivot is the largest remaining entry of the column, so zero here means the whole rest is
    // zero and the determinant is exactly 0.
    if (a[pivot][col] == 0.0)
      return 0.0;
    if (pivot != col) {
      for (int c = 0; c < 4; ++c)
        std::swap(a[pivot][c], a[col][c]);
      // Swapping two rows reverses the sign of a determinant.
      det = -det;
    }
    det *= a[col][col];
    for (int r = col + 1; r < 4; ++r) {
      const double f = a[r][col] / a[col][col];
      // Columns left of col are already eliminated, so the subtraction can start at col.
      for (int c = col; c < 4; ++c)
        a[r][c] -= f * a[col][c];
    }
  }
  return det;
}

} // namespace

// Points are transformed as columns, so in a * b the matrix b acts first and a second. The sums go
// into a separate result because the assigning forms below pass *this as an operand.
KyGeMatrix3d KyGeMatrix3d::operator*(const KyGeMatrix3d& m) const noexcept {
  KyGeMatrix3d result;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      double sum = 0.0;
      for (int k = 0; k < 4; ++k)
        sum += entry[r][k] * m.entry[k][c];
      result.entry[r][c] = sum;
    }
  return result;
}

KyGeMatrix3d& KyGeMatrix3d::operator*=(const KyGeMatrix3d& m) noexcept { return *this = *this * m; }
// The left matrix acts after the transform already held, whereas postMultBy makes its argument act
// before it.
KyGeMatrix3d& KyGeMatrix3d::preMultBy(const KyGeMatrix3d& left) noexcept { return *this = left * *this; }
KyGeMatrix3d& KyGeMatrix3d::postMultBy(const KyGeMatrix3d& right) noexcept { return *this = *this * right; }

KyGeMatrix3d& KyGeMatrix3d::setToIdentity() noexcept { return *this = KyGeMatrix3d(); }

KyGeMatrix3d& KyGeMatrix3d::setToTranslation(const KyGeVector3d& v) noexcept {
  // Resets the entries that the next three lines do not write, so nothing of the former matrix
  // survives.
  setToIdentity();
  entry[0][3] = v.x;
  entry[1][3] = v.y;
  entry[2][3] = v.z;
  return *this;
}

// Builds the turn about the world origin first and then adds the shift that brings the centre
// back. A quarter turn about Z with centre (1, 0, 0) carries the centre to (0, 1, 0), so the shift
// is (1, -1, 0).
KyGeMatrix3d& KyGeMatrix3d::setToRotation(double angle, const KyGeVector3d& axis, const KyGePoint3d& center) noexcept {
  setToIdentity();
  const double length = axis.length();
  // An axis without length defines no turn, and the matrix stays as setToIdentity left it.
  if (!(length > 0.0))
    return *this;
  // The columns are the turned unit axes; the centre stays where it is.
  KyGeVector3d columns[3] = {KyGeVector3d::kXAxis, KyGeVector3d::kYAxis, KyGeVector3d::kZAxis};
  for (int c = 0; c < 3; ++c) {
    columns[c].rotateBy(angle, axis);
    for (int r = 0; r < 3; ++r)
      entry[r][c] = columns[c][static_cast<unsigned>(r)];
  }
  // This must run while the translation column is still zero, since it needs the effect of the
  // turn alone. The centre is copied because transformBy changes its object in place.
  const KyGePoint3d turned = KyGePoint3d(center).transformBy(*this);
  const KyGeVector3d shift = center - turned;
  entry[0][3] = shift.x;
  entry[1][3] = shift.y;
  entry[2][3] = shift.z;
  return *this;
}

// The axes become columns, so the matrix carries (1, 0, 0) to origin + xAxis. They are stored as
// given, without normalising or checking that they are perpendicular.
KyGeMatrix3d& KyGeMatrix3d::setCoordSystem(const KyGePoint3d& origin, const KyGeVector3d& xAxis,
                                           const KyGeVector3d& yAxis, const KyGeVector3d& zAxis) noexcept {
  setToIdentity();
  for (unsigned r = 0; r < 3; ++r) {
    entry[r][0] = xAxis[r];
    entry[r][1] = yAxis[r];
    entry[r][2] = zAxis[r];
    entry[r][3] = origin[r];
  }
  return *this;
}

// Reads back the columns that setCoordSystem writes; the last row is not looked at.
void KyGeMatrix3d::getCoordSystem(KyGePoint3d& origin, KyGeVector3d& xAxis, KyGeVector3d& yAxis,
                                  KyGeVector3d& zAxis) const noexcept {
  for (unsigned r = 0; r < 3; ++r) {
    xAxis[r] = entry[r][0];
    yAxis[r] = entry[r][1];
    zAxis[r] = entry[r][2];
    origin[r] = entry[r][3];
  }
}

KyGeVector3d KyGeMatrix3d::translation() const noexcept { return {entry[0][3], entry[1][3], entry[2][3]}; }

KyGeMatrix3d& KyGeMatrix3d::setToAlignCoordSys(const KyGePoint3d& fromOrigin, const KyGeVector3d& fromX,
                                               const KyGeVector3d& fromY, const KyGeVector3d& fromZ,
                                               const KyGePoint3d& toOrigin, const KyGeVector3d& toX,
                                               const KyGeVector3d& toY, const KyGeVector3d& toZ) noexcept {
  // The volume of the from axes, measured against their lengths, so that the test
  // does not depend on the scale of the axes.
  const double volume = fromX.crossProduct(fromY).dotProduct(fromZ);
  const double scale = fromX.length() * fromY.length() * fromZ.length();
  // Flat or zero from axes have no inverse, so only the origins are aligned. Perpendicular axes of
  // lengths 1, 2 and 3 give volume 6 against scale 6 and pass at any size.
  if (!(std::fabs(volume) > KyGeContext::gTol.equalVector() * scale))
    return setToTranslation(toOrigin - fromOrigin);
  KyGeMatrix3d from;
  from.setCoordSystem(fromOrigin, fromX, fromY, fromZ);
  KyGeMatrix3d to;
  to.setCoordSystem(toOrigin, toX, toY, toZ);
  // Read from right to left: the inverse turns a world position into coordinates of the from
  // system, and to places those coordinates in the target system.
  return *this = to * from.inverse();
}

double KyGeMatrix3d::det() const noexcept { return Determinant(entry); }

// The limit is absolute and not scaled by the entries: a uniform scaling by 0.01 already has a
// determinant of 0.000001. A NaN determinant counts as singular.
bool KyGeMatrix3d::isSingular(const KyGeTol& tol) const noexcept { return !(std::fabs(det()) > tol.equalVector()); }

// When no inverse can be computed the result is a default-constructed matrix, with no other sign
// of failure to the caller.
KyGeMatrix3d KyGeMatrix3d::inverse() const noexcept {
  // Gauss-Jordan with partial pivoting on [this | identity].
  double a[4][8];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      a[r][c] = entry[r][c];
      // The right half receives the same row operations as the left, so it holds the inverse once
      // the left has become the identity.
      a[r][c + 4] = r == c ? 1.0 : 0.0;
    }
  for (int col = 0; col < 4; ++col) {
    int pivot = col;
    for (int r = col + 1; r < 4; ++r)
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col]))
        pivot = r;
    if (!(std::fabs(a[pivot][col]) > 0.0))
      return KyGeMatrix3d();
    if (pivot != col)
      for (int c = 0; c < 8; ++c)
        std::swap(a[pivot][c], a[col][c]);
    // The pivot is kept in a local because the loop overwrites a[col][col] while later columns
    // still need the old value.
    const double p = a[col][col];
    for (int c = 0; c < 8; ++c)
      a[col][c] /= p;
    // Rows above the pivot are cleared too, unlike in Determinant, so no back substitution is
    // needed.
    for (int r = 0; r < 4; ++r) {
      if (r == col)
        continue;
      const double f = a[r][col];
      if (f == 0.0)
        continue;
      for (int c = 0; c < 8; ++c)
        a[r][c] -= f * a[col][c];
    }
  }
  KyGeMatrix3d result;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      // A tiny but non-zero pivot can overflow the divisions; an infinity or NaN in any entry
      // discards the whole result.
      if (!std::isfinite(a[r][c + 4]))
        return KyGeMatrix3d();
      result.entry[r][c] = a[r][c + 4];
    }
  return result;
}

KyGeMatrix3d& KyGeMatrix3d::invert() noexcept { return *this = inverse(); }

// Each entry is compared on its own, the translation column also by equalVector. The negated test
// makes a NaN entry unequal.
bool KyGeMatrix3d::isEqualTo(const KyGeMatrix3d& m, const KyGeTol& tol) const noexcept {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (!(std::fabs(entry[r][c] - m.entry[r][c]) <= tol.equalVector()))
        return false;
  return true;
}

KyGeMatrix3d KyGeMatrix3d::translation(const KyGeVector3d& v) noexcept { return KyGeMatrix3d().setToTranslation(v); }

KyGeMatrix3d KyGeMatrix3d::rotation(double angle, const KyGeVector3d& axis, const KyGePoint3d& center) noexcept {
  return KyGeMatrix3d().setToRotation(angle, axis, center);
}

KyGeMatrix3d KyGeMatrix3d::alignCoordSys(const KyGePoint3d& fromOrigin, const KyGeVector3d& fromX,
                                         const KyGeVector3d& fromY, const KyGeVector3d& fromZ,
                                         const KyGePoint3d& toOrigin, const KyGeVector3d& toX, const KyGeVector3d& toY,
                                         const KyGeVector3d& toZ) noexcept {
  return KyGeMatrix3d().setToAlignCoordSys(fromOrigin, fromX, fromY, fromZ, toOrigin, toX, toY, toZ);
}
