// The measurement data of the test gears: constant chord, common normal (span) with
// its teeth-count search, measurement over rollers with the roller choice, and their
// limit deviations, each checked against the relations of the involute it measures.

#include "SpurTestGearSupport.h"

#include "GearMath/GearMath.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

class SpurTestGearMeasure : public SpurTestGearFixture {};

double Inv(double a) { return std::tan(a) - a; }

// The angle whose involute is x, by bisection (independent of the plug-in's solver).
double ArcInv(double x) {
  double low = 0, high = 1.5;
  for (int i = 0; i < 200; ++i) {
    const double mid = (low + high) / 2;
    (Inv(mid) < x ? low : high) = mid;
  }
  return (low + high) / 2;
}

bool IsMultipleOf0001(double x) { return std::fabs(x * 1000 - std::round(x * 1000)) < 1e-6; }

// External spur and helical gears, with and without displacement, meshed without
// backlash; the tip radii of curvature of unmodified heads.
const TestPair kPairs[] = {
    {21, 42, 3, 0, 0, 0, 40, 36, 0},      {21, 42, 3, 0.17, 0, 0, 40, 36, 0}, {18, 55, 2, 0.4, -0.2, 0, 30, 26, 0},
    {40, 81, 4, -0.1, 0.3, 0, 50, 45, 0}, {25, 78, 2.5, 0, 0, 12, 45, 40, 1}, {25, 78, 2.5, 0.3, -0.1, 12, 45, 40, 1},
    {31, 62, 2, 0.2, 0.2, 20, 60, 55, 2}, {17, 34, 5, 0.5, 0, 30, 80, 75, 1},
};

TEST_F(SpurTestGearMeasure, MeasuresFollowTheInvoluteRelations) {
  for (const TestPair& p : kPairs) {
    SCOPED_TRACE(testing::Message() << "z " << p.z1 << "/" << p.z2 << " x " << p.x1 << "/" << p.x2 << " beta "
                                    << p.betaDeg);
    TestCalc calc;
    SetPair(calc, p);
    calc.SetFlag(170, false);
    ASSERT_EQ(calc->calculate(0), S_OK);
    const double m = p.m, beta = p.betaDeg * kDeg;
    const double at = std::atan(std::tan(kAlpha) / std::cos(beta));
    const double betaB = std::asin(std::sin(beta) * std::cos(kAlpha));
    EXPECT_NEAR(calc.Real(310), kPi * m * std::cos(kAlpha), 1e-12); // base pitch
    if (p.type != 0) {
      EXPECT_NEAR(calc.Real(311), kPi * m / std::sin(beta), 1e-9);
      EXPECT_NEAR(calc.Real(312), kPi * m / std::sin(beta) * p.z1, 1e-9);
    } else {
      for (int id : {311, 312, 313})
        EXPECT_EQ(calc.Text(id), u"-") << id;
    }
    const double z[2] = {p.z1, p.z2}, x[2] = {p.x1, p.x2}, b[2] = {p.b1, p.b2};
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(i ? "gear" : "pinion");
      const double d = m * z[i] / std::cos(beta), db = d * std::cos(at);
      const double da = calc.Real(72 + i);
      // Tooth thickness and constant chord: s = m (π/2 + 2 x tan α), s_c = m (π/2 cos²α + x sin 2α),
      // h_c = (d_a − d − s_c tan α) / 2, both to 0.001 mm.
      EXPECT_NEAR(calc.Real(314 + i), m * (kPi / 2 + 2 * x[i] * std::tan(kAlpha)), 1e-12);
      const double sc = m * (kPi / 2 * std::cos(kAlpha) * std::cos(kAlpha) + x[i] * std::sin(2 * kAlpha));
      EXPECT_NEAR(calc.Real(320 + i), sc, 0.0005);
      EXPECT_TRUE(IsMultipleOf0001(calc.Real(320 + i)));
      const int ha = i ? 333 : 322;
      EXPECT_NEAR(calc.Real(ha), 0.5 * (da - d - calc.Real(320 + i) * std::tan(kAlpha)), 0.0005);
      EXPECT_TRUE(IsMultipleOf0001(calc.Real(ha)));
      // Radius of curvature at the tip of an unmodified head.
      EXPECT_NEAR(calc.Real(316 + i), 0.5 * std::sqrt(da * da - db * db), 1e-9);

      // Span: k = z/π (tan α_x / cos²β_b − 2 x tan α / z − inv α_t) + 0.5 with
      // cos α_x = z cos α_t / (z + 2 x cos β), rounded; W = m cos α [π (k − 0.5) + z inv α_t] + 2 x m sin α.
      const double ax = std::acos(z[i] * std::cos(at) / (z[i] + 2 * x[i] * std::cos(beta)));
      const double k = std::round(
          z[i] / kPi *
              (std::tan(ax) / (std::cos(betaB) * std::cos(betaB)) - 2 * x[i] * std::tan(kAlpha) / z[i] - Inv(at)) +
          0.5);
      EXPECT_EQ(calc.Real(340 + i), k);
      auto span = [&](double teeth) {
        return m * std::cos(kAlpha) * (kPi * (teeth - 0.5) + z[i] * Inv(at)) + 2 * x[i] * m * std::sin(kAlpha);
      };
      EXPECT_NEAR(calc.Real(342 + i), span(k), 1e-9);
      ASSERT_TRUE(calc.Value(352 + i).GetBool()) << "no span fits";
      const double kw = calc.Real(346 + i), w = calc.Real(348 + i);
      EXPECT_NEAR(w, span(kw), 1e-9);
      EXPECT_LE(std::fabs(kw - k), 2);
      const double roW = 0.5 * w * std::cos(betaB);
      EXPECT_LT(calc.Real(318 + i), roW); // touches the active profile
      EXPECT_LT(roW, calc.Real(316 + i));
      if (p.type != 0) {
        EXPECT_LT(w, b[i] / std::sin(betaB)); // the span fits on the face
      }
      EXPECT_EQ(calc.Real(380 + i), w);

      // Rollers: the standard diameter nearest to 1.7 m,
      // inv α_D = D/(m z cos α) − π/(2z) + inv α_t + 2 x tan α / z,
      // M = d_b / cos α_D (cos(90°/z) for odd z) + D.
      const double* rollers = CKySpurGearTest::RollerDiameters();
      const double nearest = *std::min_element(
          rollers, rollers + 40, [&](double l, double r) { return std::fabs(l - 1.7 * m) < std::fabs(r - 1.7 * m); });
      EXPECT_EQ(calc.Real(i ? 370 : 355), nearest);
      ASSERT_TRUE(calc.Value(363 + i).GetBool()) << "no roller fits";
      const double D = calc.Real(i ? 371 : 358);
      const double aD =
          ArcInv(D / (m * z[i] * std::cos(kAlpha)) - kPi / (2 * z[i]) + Inv(at) + 2 * x[i] * std::tan(kAlpha) / z[i]);
      EXPECT_NEAR(calc.Real(359 + i), aD, 1e-9);
      const double odd = std::fmod(z[i], 2) == 1 ? std::cos(kPi / (2 * z[i])) : 1;
      EXPECT_NEAR(calc.Real(367 + i), db / std::cos(aD) * odd + D, 1e-8);
      const double roM = calc.Real(361 + i);
      EXPECT_NEAR(roM, 0.5 * (db * std::tan(aD) - D * std::cos(betaB)), 1e-8);
      EXPECT_LT(calc.Real(318 + i), roM);
      EXPECT_LT(roM, calc.Real(316 + i));
      // The tables are missing: no limit has a value.
      for (int id : {i ? 374 : 372, i ? 375 : 373, i ? 378 : 376, i ? 379 : 377, i ? 384 : 382, i ? 385 : 383,
                     i ? 388 : 386, i ? 389 : 387})
        EXPECT_EQ(calc.Real(id), KYRCLC_UNDEFINED) << id;
    }
  }
}

// A known spur gear: z 30, m 5, x 0: four teeth in the span, W = 5 cos 20° (3.5 π +
// 30 inv 20°) = 5 · 10.7526 = 53.763 (the unit-module span of the standard's table).
TEST_F(SpurTestGearMeasure, SpanOfAKnownGear) {
  TestCalc calc;
  SetPair(calc, {30, 60, 5, 0, 0, 0, 50, 50, 0});
  calc.SetFlag(170, false);
  ASSERT_EQ(calc->calculate(0), S_OK);
  EXPECT_EQ(calc.Real(346), 4);
  EXPECT_NEAR(calc.Real(348), 53.763, 5e-4);
  EXPECT_NEAR(calc.Real(320), 6.935, 0.0005); // 1.3871 m
}

TEST_F(SpurTestGearMeasure, LimitDeviationsFromTheTables) {
  WriteUniformTables();
  for (const TestPair& p : {kPairs[1], kPairs[5]}) {
    TestCalc calc;
    SetPair(calc, p);
    calc.SetFlag(170, false);
    ASSERT_EQ(calc->calculate(0), S_OK);
    using T = UniformTables;
    for (int i = 0; i < 2; ++i) {
      EXPECT_DOUBLE_EQ(calc.Real(i ? 375 : 373), -T::E);
      EXPECT_DOUBLE_EQ(calc.Real(i ? 374 : 372), -(T::E + T::T));
      EXPECT_DOUBLE_EQ(calc.Real(i ? 379 : 377), -T::o1);
      EXPECT_DOUBLE_EQ(calc.Real(i ? 378 : 376), -(T::o1 + T::o3));
      EXPECT_DOUBLE_EQ(calc.Real(i ? 385 : 383), -(T::o1 + T::o2));
      EXPECT_DOUBLE_EQ(calc.Real(i ? 384 : 382), -(T::o1 + T::o2 + T::o4));
      // Over rollers: the deviation across the rollers, to 0.001 mm, never positive.
      const double s = std::cos(calc.Real(53)) * std::sin(calc.Real(359 + i));
      const double mMax = calc.Real(i ? 389 : 387), mMin = calc.Real(i ? 388 : 386);
      EXPECT_NEAR(mMax, -(T::o1 + T::o2) / s, 0.0005);
      EXPECT_NEAR(mMin, -(T::o1 + T::o2 + T::o4) / s, 0.0005);
      EXPECT_TRUE(IsMultipleOf0001(mMax) && IsMultipleOf0001(mMin));
      EXPECT_LE(mMax, 0);
      EXPECT_LT(mMin, mMax);
    }
  }
}

// The search paths: where the span and the rollers start, where they go, and what is
// left when nothing fits.
TEST_F(SpurTestGearMeasure, SearchesAndTheirUndefinedPaths) {
  WriteUniformTables();
  {
    SCOPED_TRACE("cos α_x above 1 starts the span at 3 teeth");
    TestCalc calc;
    SetPair(calc, {30, 60, 3, -2, 2, 0, 40, 40, 0});
    calc.Set(229, 137.0);
    calc->calculate(0);
    EXPECT_GT(calc.Real(338), 1);
    EXPECT_EQ(calc.Real(340), 3);
  }
  const struct {
    const char* name;
    int from;
    std::vector<std::pair<int, double>> overrides;
    bool spanValid[2];
    double lowestTeeth[2], highestTeeth[2]; // where a failed span search ended
    bool rollerValid[2];
    double roller[2]; // the roller diameter left by a failed roller search
  } cases[] = {
      // A profile that starts above every span and roller: counts rise past 1000,
      // rollers fall to the smallest.
      {"active profile out of reach, pinion",
       318,
       {{318, 1e9}},
       {false, true},
       {1001, 0},
       {1001, 0},
       {false, true},
       {1.302, 0}},
      {"active profile out of reach, gear",
       318,
       {{319, 1e9}},
       {true, false},
       {0, 1001},
       {0, 1001},
       {true, false},
       {0, 1.302}},
      // Everything above the tip: counts fall below 1, rollers rise to the largest.
      {"profile below zero, pinion",
       318,
       {{316, -1e9}, {318, -2e9}},
       {false, true},
       {0, 0},
       {0, 0},
       {false, true},
       {26.231, 0}},
      // No tip profile at all: the count swings at the foot of the profile, within 1 to
      // 1000 teeth, until the try limit ends the search.
      {"no tip, gear", 316, {{317, 0}}, {true, false}, {0, 1}, {0, 1000}, {true, false}, {0, 26.231}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestCalc calc;
    SetPair(calc, kPairs[1]);
    calc.SetFlag(170, false);
    ASSERT_EQ(calc->calculate(0), S_OK);
    for (const auto& [id, value] : c.overrides)
      calc.Set(id, value);
    ASSERT_EQ(calc->calculate(c.from), S_OK);
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(i ? "gear" : "pinion");
      EXPECT_EQ(calc.Value(352 + i).GetBool(), c.spanValid[i]);
      if (!c.spanValid[i]) {
        // A failed search leaves the pinion's span without a value and the gear's at 0,
        // the mean span alike.
        EXPECT_EQ(calc.Real(348 + i), i ? 0 : KYRCLC_UNDEFINED);
        EXPECT_EQ(calc.Text(348 + i), i ? u"0" : u"-");
        EXPECT_EQ(calc.Real(380 + i), i ? 0 : KYRCLC_UNDEFINED);
        const double teeth = calc.Real(346 + i);
        EXPECT_GE(teeth, c.lowestTeeth[i]);
        EXPECT_LE(teeth, c.highestTeeth[i]);
      }
      EXPECT_EQ(calc.Value(363 + i).GetBool(), c.rollerValid[i]);
      if (!c.rollerValid[i]) {
        EXPECT_EQ(calc.Real(i ? 371 : 358), c.roller[i]);
        // An invalid roller measures nothing: no limits from it.
        EXPECT_EQ(calc.Real(i ? 388 : 386), KYRCLC_UNDEFINED);
        EXPECT_EQ(calc.Real(i ? 389 : 387), KYRCLC_UNDEFINED);
      } else {
        EXPECT_NE(calc.Real(i ? 388 : 386), KYRCLC_UNDEFINED);
      }
      EXPECT_EQ(calc.Text(336 + i), calc.Value(336 + i).GetBool() ? u"recommended" : u"not recommended");
    }
  }
  {
    SCOPED_TRACE("a full run without a fitting roller leaves d_D, M and the limits without value");
    TestCalc calc;
    SetPair(calc, kPairs[1]);
    calc.SetFlag(170, true);
    calc.Set(390, 1.5); // the modified head leaves almost no tip profile
    ASSERT_EQ(calc->calculate(0), S_OK);
    ASSERT_FALSE(calc.Value(363).GetBool());
    for (int id : {365, 367, 386, 387})
      EXPECT_EQ(calc.Text(id), u"-") << id;
    EXPECT_EQ(calc.Real(358), 26.231);
  }
}

TEST_F(SpurTestGearMeasure, OddAndEvenTeethOverRollers) {
  for (double z1 : {20.0, 21.0, 33.0, 34.0}) {
    SCOPED_TRACE(z1);
    TestCalc calc;
    SetPair(calc, {z1, 2 * z1, 3, 0, 0, 0, 40, 40, 0});
    calc.SetFlag(170, false);
    ASSERT_EQ(calc->calculate(0), S_OK);
    ASSERT_TRUE(calc.Value(363).GetBool());
    const double factor = (calc.Real(367) - calc.Real(358)) / calc.Real(365);
    if (static_cast<int>(z1) % 2) {
      EXPECT_NEAR(factor, std::cos(kPi / (2 * z1)), 1e-12);
    } else {
      EXPECT_NEAR(factor, 1, 1e-12);
    }
  }
}

TEST_F(SpurTestGearMeasure, ModifiedHeadsAndOverriddenLimits) {
  WriteUniformTables();
  TestCalc calc;
  ASSERT_EQ(calc->calculate(0), S_OK);
  // A modified head: RO_a from h*_a = 1 and h*_g.
  const double at = calc.Real(56), d1 = calc.Real(69);
  EXPECT_EQ(calc.Real(309), 1);
  EXPECT_NEAR(calc.Real(316), (1 - 0.45 + 0.17) * 3 / std::sin(at) + 0.5 * d1 * std::sin(at), 1e-12);
  calc.Set(390, 0.3);
  ASSERT_EQ(calc->calculate(309), S_OK);
  EXPECT_NEAR(calc.Real(316), (1 - 0.3 + 0.17) * 3 / std::sin(at) + 0.5 * d1 * std::sin(at), 1e-12);
  // An overridden W1_min: the average-length limits are looked up afresh, the gear's follow.
  calc.Set(376, -1.0);
  calc.Set(382, 5.0);
  calc.Set(383, 5.0);
  calc.Set(378, 5.0);
  calc.Set(384, 5.0);
  ASSERT_EQ(calc->calculate(376), S_OK);
  EXPECT_EQ(calc.Real(376), -1.0);
  EXPECT_DOUBLE_EQ(calc.Real(383), -(UniformTables::o1 + UniformTables::o2));
  EXPECT_DOUBLE_EQ(calc.Real(382), -(UniformTables::o1 + UniformTables::o2 + UniformTables::o4));
  EXPECT_DOUBLE_EQ(calc.Real(378), -(UniformTables::o1 + UniformTables::o3));
  EXPECT_DOUBLE_EQ(calc.Real(384), -(UniformTables::o1 + UniformTables::o2 + UniformTables::o4));
}

} // namespace
