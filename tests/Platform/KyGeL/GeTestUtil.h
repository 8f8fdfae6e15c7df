// Comparisons of geometry values for the tests, with readable failure output.
#pragma once

#include <KyGeL.h>

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

// Gives the geometry tests one way to print and compare points and vectors: each Near overload
// streams both values through the operators here, round brackets for points and angle brackets for
// vectors, when they differ.
inline std::ostream& operator<<(std::ostream& out, const KyGePoint3d& p) {
  return out << "(" << p.x << ", " << p.y << ", " << p.z << ")";
}
inline std::ostream& operator<<(std::ostream& out, const KyGeVector3d& v) {
  return out << "<" << v.x << ", " << v.y << ", " << v.z << ">";
}

// The tolerance applies to each coordinate separately and is inclusive, so 0 asks for exact
// equality; a NaN coordinate fails because its comparison is false.
inline testing::AssertionResult Near(const KyGePoint3d& a, const KyGePoint3d& b, double tol = 1e-9) {
  if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << a << " is not " << b;
}
inline testing::AssertionResult Near(const KyGeVector3d& a, const KyGeVector3d& b, double tol = 1e-9) {
  if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << a << " is not " << b;
}
inline bool Finite(const KyGePoint3d& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
inline bool Finite(const KyGeVector3d& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
