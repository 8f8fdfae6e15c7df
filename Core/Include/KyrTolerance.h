// Tolerance compares of numbers, points and vectors, small point and vector helpers,
// the module's two geometry tolerances and the decimal point of the C locale.
//
// One tolerance rule for the whole system: pipes, paths, routes and field values
// all compare through these. Each compare is computed exactly in the form written
// (the forms round differently at the boundary), and a NaN argument makes the
// plain compares false and their negations true.
#pragma once

#include <windows.h>

#include <KyGePoint3d.h>
#include <KyGeTol.h>
#include <KyGeVector3d.h>

#include <clocale>
#include <cmath>
#include <numbers>

// State that every plug-in keeps for itself (plug-ins build with hidden visibility
// anyway; this keeps a default-visibility module from sharing it by interposition).
#ifndef KYR_MODULE_LOCAL
#define KYR_MODULE_LOCAL __attribute__((visibility("hidden")))
#endif

// The module's tolerances for host geometry operations that take one: the library's
// defaults until start-up gives gModuleTol 1e-4 and gModuleFineTol 1e-8 for points
// and for vectors.
inline KYR_MODULE_LOCAL KyGeTol gModuleTol;
inline KYR_MODULE_LOCAL KyGeTol gModuleFineTol;

// tol >= |b - a|.
inline bool IsNearlyEqual(double a, double b, double tol) noexcept { return tol >= std::fabs(b - a); }

// a - tol <= b <= a + tol, both bounds inclusive.
inline bool IsEqualTol(double a, double b, double tol) noexcept { return a - tol <= b && b <= a + tol; }

inline bool IsNotEqualTol(double a, double b, double tol) noexcept { return !IsEqualTol(a, b, tol); }

// a >= b - tol.
inline bool IsGreaterOrEqualTol(double a, double b, double tol) noexcept { return a >= b - tol; }

// a - tol > b.
inline bool IsGreaterTol(double a, double b, double tol) noexcept { return a - tol > b; }

inline bool IsLessOrEqualTol(double a, double b, double tol) noexcept { return !IsGreaterTol(a, b, tol); }

inline bool IsLessTol(double a, double b, double tol) noexcept { return !IsGreaterOrEqualTol(a, b, tol); }

// IsNearlyEqual on x, then y, then z; stops at the first coordinate that differs.
inline bool IsEqualPointTol(const KyGePoint3d& p, const KyGePoint3d& q, double tol) noexcept {
  return IsNearlyEqual(p.x, q.x, tol) && IsNearlyEqual(p.y, q.y, tol) && IsNearlyEqual(p.z, q.z, tol);
}

inline bool IsEqualVectorTol(const KyGeVector3d& u, const KyGeVector3d& v, double tol) noexcept {
  return IsNearlyEqual(u.x, v.x, tol) && IsNearlyEqual(u.y, v.y, tol) && IsNearlyEqual(u.z, v.z, tol);
}

// Whether the plan directions from r to p and from r to q differ by more than 1e-4
// radians. The directions are compared on the circle, so angles just above -pi and
// just below pi (both close to the negative x axis) are the same direction.
inline bool IsPlanAngleDifferent(const KyGePoint3d& p, const KyGePoint3d& q, const KyGePoint3d& r) noexcept {
  const double toP = std::atan2(p.y - r.y, p.x - r.x);
  const double toQ = std::atan2(q.y - r.y, q.x - r.x);
  // The difference taken into [-pi, pi].
  const double difference = std::remainder(toP - toQ, 2.0 * std::numbers::pi);
  return !IsNearlyEqual(difference, 0.0, 1e-4);
}

// sqrt((dy^2 + dx^2) + dz^2), the coordinates read through the index operator.
inline double PointDistance(const KyGePoint3d& p, const KyGePoint3d& q) noexcept {
  const double dx = q[0] - p[0];
  const double dy = q[1] - p[1];
  const double dz = q[2] - p[2];
  return std::sqrt(dy * dy + dx * dx + dz * dz);
}

// The distance of the projections onto the XY plane.
inline double PointDistanceXY(const KyGePoint3d& p, const KyGePoint3d& q) noexcept {
  const double dx = q[0] - p[0];
  const double dy = q[1] - p[1];
  return std::sqrt(dy * dy + dx * dx);
}

inline KyGeVector3d ScaleVector(double s, const KyGeVector3d& v) noexcept { return {s * v.x, s * v.y, s * v.z}; }

inline KyGePoint3d MidPoint(const KyGePoint3d& p, const KyGePoint3d& q) noexcept { return (p + q.asVector()) * 0.5; }

// The unit normal (p1 - p2) x (p3 - p2) of the plane through the three points, by the
// right-hand rule from the leg towards p1 to the leg towards p3; normalised with the
// geometry library's global tolerance (so three points on one line give the zero vector).
inline KyGeVector3d PlaneNormal(const KyGePoint3d& p1, const KyGePoint3d& p2, const KyGePoint3d& p3) noexcept {
  return (p1 - p2).crossProduct(p3 - p2).normal(KyGeContext::gTol);
}

// The first character of the C runtime locale's decimal point, '.' when it has none.
// Formatted numbers are shortened with it: "%.3lf", then TrimRight('0') and
// TrimRight(GetDecimalPoint()).
inline WCHAR GetDecimalPoint() noexcept {
  const std::lconv* conventions = std::localeconv();
  if (!conventions || !conventions->decimal_point || !conventions->decimal_point[0])
    return u'.';
  return static_cast<WCHAR>(static_cast<unsigned char>(conventions->decimal_point[0]));
}
