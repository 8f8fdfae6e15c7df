// Tolerance compares, point helpers and the decimal point.
#include <KyrTolerance.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct CompareCase {
  double a, b, tol;
  bool nearlyEqual, equal, greaterOrEqual, greater;
};

// The negated forms follow from the plain ones; the table checks them too.
const CompareCase kCompareCases[] = {
    {1.0, 1.0, 0.0, true, true, true, false},
    {1.0, 1.0 + 1e-12, 0.0, false, false, false, false}, // tol 0: exact
    {1.0 + 1e-12, 1.0, 0.0, false, false, true, true},   // tol 0: greater is a > b
    {1.0, 1.00005, 1e-4, true, true, true, false},
    {1.0, 1.0002, 1e-4, false, false, false, false},
    {1.0002, 1.0, 1e-4, false, false, true, true},
    {1.0, 1.0, -1e-4, false, false, false, true}, // negative tol: never equal
    // At the boundary the forms round differently: |1.1 - 1.0| is a little above 0.1,
    // while 1.0 + 0.1 is exactly 1.1.
    {1.0, 1.1, 0.1, false, true, true, false},
    {0.3, 0.2, 0.1, true, true, true, false}, // 0.3 - 0.1 is just below 0.2: not greater
    {kNaN, 1.0, 1e-4, false, false, false, false},
    {1.0, kNaN, 1e-4, false, false, false, false},
    {1.0, 1.0, kNaN, false, false, false, false},
};

TEST(ToleranceCompares, TableOfCases) {
  for (const CompareCase& c : kCompareCases) {
    SCOPED_TRACE(testing::Message() << "a=" << c.a << " b=" << c.b << " tol=" << c.tol);
    EXPECT_EQ(IsNearlyEqual(c.a, c.b, c.tol), c.nearlyEqual);
    EXPECT_EQ(IsEqualTol(c.a, c.b, c.tol), c.equal);
    EXPECT_EQ(IsNotEqualTol(c.a, c.b, c.tol), !c.equal);
    EXPECT_EQ(IsGreaterOrEqualTol(c.a, c.b, c.tol), c.greaterOrEqual);
    EXPECT_EQ(IsGreaterTol(c.a, c.b, c.tol), c.greater);
    EXPECT_EQ(IsLessOrEqualTol(c.a, c.b, c.tol), !c.greater);
    EXPECT_EQ(IsLessTol(c.a, c.b, c.tol), !c.greaterOrEqual);
  }
}

TEST(ToleranceCompares, PointsAndVectorsCompareEachCoordinate) {
  struct Case {
    KyGePoint3d p, q;
    double tol;
    bool equal;
  };
  const Case cases[] = {
      {{0, 0, 0}, {1e-4, 1e-4, 1e-4}, 1e-4, true}, // every coordinate at the limit
      {{0, 0, 0}, {0, 0, 2e-4}, 1e-4, false},      // only z differs
      {{5, -3, 2}, {5, -3, 2}, 0.0, true},         {{0, 0, 0}, {kNaN, 0, 0}, 1e-4, false},
      {{1, 2, 3}, {1, 2.00005, 3}, 1e-4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.q.x << "," << c.q.y << "," << c.q.z);
    EXPECT_EQ(IsEqualPointTol(c.p, c.q, c.tol), c.equal);
    EXPECT_EQ(IsEqualVectorTol(c.p.asVector(), c.q.asVector(), c.tol), c.equal);
  }
}

TEST(ToleranceCompares, PlanAnglesCompareOnTheCircle) {
  struct Case {
    KyGePoint3d p, q;
    bool different;
  };
  const KyGePoint3d r(10, 10, 0);
  const Case cases[] = {
      {{11, 10, 0}, {12, 10, 5}, false},             // same direction; z does not count
      {{11, 10, 0}, {10, 11, 0}, true},              // a quarter turn
      {{11, 10, 0}, {11, 10.00005, 0}, false},       // 5e-5 rad
      {{11, 10, 0}, {11, 10.0002, 0}, true},         // 2e-4 rad
      {{9, 10 + 1e-9, 0}, {9, 10 - 1e-9, 0}, false}, // just below pi and just above -pi
      {{9, 10 + 3e-5, 0}, {9, 10 - 3e-5, 0}, false}, // 6e-5 rad apart across the cut
      {{9, 10 + 1e-4, 0}, {9, 10 - 1e-4, 0}, true},  // 2e-4 rad apart across the cut
      {{10, 10, 0}, {11, 10, 0}, false},             // p on r: angle 0, no NaN
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y << " / " << c.q.x << "," << c.q.y);
    EXPECT_EQ(IsPlanAngleDifferent(c.p, c.q, r), c.different);
    EXPECT_EQ(IsPlanAngleDifferent(c.q, c.p, r), c.different);
  }
}

TEST(GeometryValues, DistancesScaleMidPoint) {
  EXPECT_DOUBLE_EQ(PointDistance({0, 0, 0}, {3, 4, 12}), 13.0);
  EXPECT_DOUBLE_EQ(PointDistance({1, 1, 1}, {1, 1, 1}), 0.0);
  EXPECT_DOUBLE_EQ(PointDistanceXY({0, 0, 0}, {3, 4, 100}), 5.0);
  EXPECT_DOUBLE_EQ(PointDistanceXY({-1, -1, 7}, {2, 3, -7}), 5.0);

  const KyGeVector3d scaled = ScaleVector(-2.0, {1, -2, 0.5});
  EXPECT_EQ(scaled.x, -2.0);
  EXPECT_EQ(scaled.y, 4.0);
  EXPECT_EQ(scaled.z, -1.0);

  const KyGePoint3d mid = MidPoint({1, 2, 3}, {3, -2, 4});
  EXPECT_EQ(mid.x, 2.0);
  EXPECT_EQ(mid.y, 0.0);
  EXPECT_EQ(mid.z, 3.5);
}

TEST(GeometryValues, PlaneNormalFollowsTheRightHandRule) {
  struct Case {
    KyGePoint3d p1, p2, p3;
    KyGeVector3d normal;
  };
  const Case cases[] = {
      {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {0, 0, -1}}, // legs swapped: the other side
      {{5, 0, 2}, {0, 0, 2}, {0, 0, 9}, {0, -1, 0}}, // not unit legs
      {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {0, 0, 0}},  // on one line: zero, no NaN
      {{1, 1, 1}, {1, 1, 1}, {3, 0, 0}, {0, 0, 0}},  // coincident points
  };
  for (const Case& c : cases) {
    const KyGeVector3d n = PlaneNormal(c.p1, c.p2, c.p3);
    EXPECT_TRUE(IsEqualVectorTol(n, c.normal, 1e-12)) << n.x << "," << n.y << "," << n.z;
  }
}

TEST(ModuleTolerances, StartWithTheLibraryDefaults) {
  const KyGeTol defaults;
  EXPECT_EQ(gModuleTol.equalPoint(), defaults.equalPoint());
  EXPECT_EQ(gModuleTol.equalVector(), defaults.equalVector());
  EXPECT_EQ(gModuleFineTol.equalPoint(), defaults.equalPoint());
  EXPECT_EQ(gModuleFineTol.equalVector(), defaults.equalVector());
}

// The shortening callers apply to "%.3lf": trailing zeros, then a trailing point.
std::u16string Shortened(double value) {
  KyrStringW text;
  text.Format(u"%.3lf", value);
  text.TrimRight(u'0');
  text.TrimRight(GetDecimalPoint());
  return std::u16string(static_cast<const WCHAR*>(text));
}

TEST(DecimalPoint, CLocaleGivesPointAndTrimmingShortensNumbers) {
  ASSERT_NE(std::setlocale(LC_NUMERIC, "C"), nullptr);
  EXPECT_EQ(GetDecimalPoint(), u'.');
  const struct {
    double value;
    const char16_t* text;
  } cases[] = {
      {2.5, u"2.5"}, {3.0, u"3"}, {10.0, u"10"}, {100.0, u"100"}, {0.0, u"0"}, {0.125, u"0.125"}, {-1.2504, u"-1.25"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Shortened(c.value), c.text) << c.value;
}

TEST(DecimalPoint, FollowsACommaLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = previous ? previous : "C";
  const char* names[] = {"de_DE.UTF-8", "ru_RU.UTF-8", "fr_FR.UTF-8", "es_ES.UTF-8"};
  bool found = false;
  for (const char* name : names)
    if (std::setlocale(LC_NUMERIC, name)) {
      found = true;
      break;
    }
  if (!found)
    GTEST_SKIP() << "no locale with a decimal comma is installed";
  EXPECT_EQ(GetDecimalPoint(), u',');
  std::setlocale(LC_NUMERIC, saved.c_str());
}

} // namespace
