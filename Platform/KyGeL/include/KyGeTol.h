// Tolerances of the geometry library: how far apart two points, and two unit
// directions, may lie and still count as equal.
#pragma once

#include <KyGeLApi.h>

class KYGEL_API KyGeTol {
public:
  // The library's defaults, which hold until a caller sets its own values.
  constexpr KyGeTol() noexcept : m_equalPoint(1e-10), m_equalVector(1e-12) {}
  constexpr KyGeTol(double equalPoint, double equalVector) noexcept
      : m_equalPoint(equalPoint), m_equalVector(equalVector) {}

  // Two points are equal when their distance is at most equalPoint.
  constexpr double equalPoint() const noexcept { return m_equalPoint; }
  // Two vectors are equal when their difference is at most equalVector long; the
  // direction tests (parallel, perpendicular, codirectional) use it on unit vectors.
  constexpr double equalVector() const noexcept { return m_equalVector; }

  void setEqualPoint(double value) noexcept { m_equalPoint = value; }
  void setEqualVector(double value) noexcept { m_equalVector = value; }

private:
  double m_equalPoint;
  double m_equalVector;
};

// The library's process-wide settings.
struct KYGEL_API KyGeContext {
  // The global tolerance: the default of every operation that takes a tolerance.
  static KYGEL_DATA KyGeTol gTol;
};

// Why a construction from given points or values was refused.
namespace KyGe {
enum ErrorCondition : int {
  kOk = 0,
  kEqualArg1Arg2,                 // the first and second points coincide
  kEqualArg1Arg3,                 // the first and third points coincide
  kEqualArg2Arg3,                 // the second and third points coincide
  kLinearlyDependentArg1Arg2Arg3, // the three points lie on one line
  kNonFiniteApex,                 // a coordinate of a cone's apex is not finite
  kZeroAxis,                      // a cone's axis is zero (within equalVector) or not finite
  kHalfAngleOutOfRange,           // a cone's half angle is not strictly between 0 and 90 degrees
  kNonPositiveHeight,             // a cone's height is not above equalPoint, or not finite
};
} // namespace KyGe
