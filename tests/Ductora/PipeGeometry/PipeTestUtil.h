// The module tolerances as start-up sets them, and comparisons of geometry values.
#pragma once

#include "PipeTools/PipeGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

inline std::ostream& operator<<(std::ostream& out, const KyGePoint3d& p) {
  return out << "(" << p.x << ", " << p.y << ", " << p.z << ")";
}

inline testing::AssertionResult Near(const KyGePoint3d& a, const KyGePoint3d& b, double tol = 1e-9) {
  if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << a << " is not " << b;
}

// Start-up gives the module tolerances 1e-4 and 1e-8; the helpers rely on them.
class PipeGeometry : public testing::Test {
protected:
  void SetUp() override {
    gModuleTol = KyGeTol(1e-4, 1e-4);
    gModuleFineTol = KyGeTol(1e-8, 1e-8);
  }
  void TearDown() override {
    gModuleTol = KyGeTol();
    gModuleFineTol = KyGeTol();
  }
};

inline KyrArray<KyGePoint3d> Points(std::initializer_list<KyGePoint3d> list) {
  KyrArray<KyGePoint3d> points;
  for (const KyGePoint3d& p : list)
    points.Add(p);
  return points;
}
