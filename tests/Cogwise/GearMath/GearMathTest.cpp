// Gear math: hardness, involute and its inverse, angle text, standard series, and the
// strength factors given by formulas.

#include "GearMath/GearMath.h"

#include "KyStringText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Degrees times this factor give radians, the unit the angle functions under test take and return.
constexpr double kDeg = kPi / 180;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// ---- Hardness ----

TEST(GearHardness, PolynomialsAtKnownPoints) {
  struct Case {
    const char* name;
    double (*convert)(double);
    double h;
    double expected;
  };
  // The expected digits are fixed numbers and not calls to other converters, so a changed
  // polynomial coefficient shows up here. The unit test below relies on these six functions for
  // its own expected values.
  const std::vector<Case> cases = {
      {"HrcToHb", HrcToHb, 50, 484.05448954999997},  {"HrcToHv", HrcToHv, 50, 536.7326759000001},
      {"HvToHrc", HvToHrc, 500, 47.809997149999994}, {"HvToHb", HvToHb, 500, 457.47235917499995},
      {"HbToHrc", HbToHrc, 300, 32.7750681853},      {"HbToHv", HbToHv, 300, 302.50620890000005},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(c.convert(c.h), c.expected, 1e-9) << c.name;
}

TEST(GearHardness, ConversionByUnit) {
  struct Case {
    const char* name;
    double (*convert)(double, int);
    int unit;
    double h;
    double expected;
  };
  // Unit 0 is HRC, 1 is HB and 2 is HV. Conversion to the same scale returns the input, and so
  // does an unknown unit: 41 with unit 3, -1 or 7 comes back as 41, with no error reported.
  const std::vector<Case> cases = {
      {"HRC from HRC", HardnessToHrc, 0, 50, 50},           {"HRC from HB", HardnessToHrc, 1, 300, HbToHrc(300)},
      {"HRC from HV", HardnessToHrc, 2, 500, HvToHrc(500)}, {"HV from HRC", HardnessToHv, 0, 50, HrcToHv(50)},
      {"HV from HB", HardnessToHv, 1, 300, HbToHv(300)},    {"HV from HV", HardnessToHv, 2, 500, 500},
      {"HB from HRC", HardnessToHb, 0, 50, HrcToHb(50)},    {"HB from HB", HardnessToHb, 1, 300, 300},
      {"HB from HV", HardnessToHb, 2, 500, HvToHb(500)},    {"HRC unknown unit", HardnessToHrc, 3, 41, 41},
      {"HV negative unit", HardnessToHv, -1, 41, 41},       {"HB unknown unit", HardnessToHb, 7, 41, 41},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(c.convert(c.h, c.unit), c.expected) << c.name;
}

// ---- Involute ----

TEST(GearInvolute, KnownValue) { EXPECT_NEAR(Involute(20 * kDeg), 0.014904383867336446, 1e-17); }

TEST(GearInverseInvolute, InvertsInvoluteOverTheGearRange) {
  // Working pressure angles and roller contact angles of the calculators lie well
  // inside 5° to 60°; the sweep takes odd steps so that it hits no special values.
  double worst = 0;
  // The sweep covers about 3,180 angles. Only the largest error is kept, so a failure gives one
  // message instead of thousands.
  for (double deg = 5; deg <= 60; deg += 0.0173) {
    const double angle = deg * kDeg;
    worst = std::max(worst, std::fabs(InverseInvolute(Involute(angle)) - angle));
  }
  EXPECT_LE(worst, 1e-8);
  EXPECT_NEAR(InverseInvolute(Involute(0.349)), 0.349, 1e-8);
}

TEST(GearInverseInvolute, ZeroNegativeAndSteepArguments) {
  // Zero is compared exactly, without the 1e-8 allowed elsewhere.
  EXPECT_EQ(InverseInvolute(0), 0);
  // The involute is odd: a negative argument gives the negative angle.
  for (double angle : {-0.01, -0.3, -0.9, -1.4}) {
    EXPECT_NEAR(InverseInvolute(Involute(angle)), angle, 1e-8) << angle;
  }
  // Arguments above inv(pi/4) send a plain Newton step from pi/4 past pi/2, onto
  // another branch of tan; the result must stay the principal angle.
  for (double x : {0.5, 2.0, 10.0, 100.0, 1000.0}) {
    // Two checks are needed. tan(a) - a = x also has solutions on other branches of tan, so the
    // round trip alone would accept a wrong angle. The range 0 to π/2 singles out the principal
    // one.
    const double angle = InverseInvolute(x);
    EXPECT_GT(angle, 0) << x;
    EXPECT_LT(angle, kPi / 2) << x;
    EXPECT_NEAR(Involute(angle), x, 1e-8) << x;
  }
  // These mirror the steep positive arguments, so the lower limit is now -π/2. The smallest tested
  // size, 2, is again well beyond inv(π/4), which is about 0.215.
  for (double x : {-2.0, -1000.0}) {
    const double angle = InverseInvolute(x);
    EXPECT_GT(angle, -kPi / 2) << x;
    EXPECT_NEAR(Involute(angle), x, 1e-8) << x;
  }
}

TEST(GearInverseInvolute, FailsWithNaNInsteadOfLoopingForever) {
  // Beyond about 1e4 the angle sits so close to pi/2 that no double meets the
  // tolerance: the step limit ends the iteration and the result says so.
  for (double x : {1e6, 1e12, 1e300, -1e300, std::numeric_limits<double>::max(), kInf, -kInf, kNaN}) {
    EXPECT_TRUE(std::isnan(InverseInvolute(x))) << x;
  }
}

// ---- Angle text ----

TEST(GearFormatAngleDMS, Texts) {
  struct Case {
    const char* name;
    double angle;
    int decimals;
    std::u16string expected;
  };
  // The nearest double below 30° must not be shown as 30° or as 29°59'60". The seconds are cut
  // off, not rounded up, which gives 29°59'59".
  const double hairBelow30 = std::nextafter(30 * kDeg, 0.0);
  // The fraction 0.015625° is 0.9375', so the minutes are 0 and the seconds 56.25. Zero minutes
  // are still written when seconds follow, whereas a whole degree drops both parts. The last case,
  // 1e12 radians, is about 5.7e13 degrees, far beyond what an int holds, and gives the same
  // "Error" as NaN and infinity.
  const std::vector<Case> cases = {
      {"30.5 degrees", 30.5 * kPi / 180, 0, u"30°30'"},
      {"-10.25 degrees", -10.25 * kPi / 180, 0, u"-10°15'"},
      {"whole degrees", 45 * kPi / 180, 0, u"45°"},
      {"zero", 0, 0, u"0°"},
      {"seconds", 10.015625 * kPi / 180, 0, u"10°0'56\""},
      {"seconds with decimals", 10.015625 * kPi / 180, 2, u"10°0'56.25\""},
      {"decimals without a fraction", 10.015625 * kPi / 180, 1, u"10°0'56.2\""},
      {"hair below a whole degree", hairBelow30, 0, u"29°59'59\""},
      {"not a number", kNaN, 0, u"Error"},
      {"infinite", -kInf, 0, u"Error"},
      {"beyond int degrees", 1e12, 0, u"Error"},
  };
  for (const Case& c : cases) {
    // The text starts with other content, so a case passes only if the function replaces it, on
    // the "Error" path as well.
    KyrStringW text = u"stale";
    FormatAngleDMS(text, c.angle, c.decimals);
    EXPECT_EQ(Text(text), c.expected) << c.name;
  }
}

// ---- Standard series ----

TEST(GearStandardSeries, NearestStandardModule) {
  // Values halfway between two modules go to the larger: 2.25 gives 2.5, 7 gives 8 and 90 gives
  // 100. Values outside the series take its nearest end, so -3 gives 1 and 250 gives 100.
  const std::vector<std::pair<double, double>> cases = {
      {2.25, 2.5}, {0.5, 1},   {1.125, 1.25}, {1, 1},    {-3, 1},  {100, 100}, {250, 100},
      {2.2, 2},    {2.3, 2.5}, {7, 8},        {90, 100}, {3.5, 4}, {14, 16},   {1.3, 1.25},
  };
  for (const auto& [m, expected] : cases)
    EXPECT_DOUBLE_EQ(NearestStandardModule(m), expected) << m;
  // NaN compares false with everything, so a nearest-value search could silently settle on some
  // member. The result must stay NaN instead.
  EXPECT_TRUE(std::isnan(NearestStandardModule(kNaN)));
}

TEST(GearStandardSeries, NearestCutterPointWidth) {
  // Ties go the other way than for modules: a value halfway between two widths takes the smaller.
  // 5.6 lies midway between 5.2 and 6.0 and gives 5.2, while 5.61 gives 6.0. Values outside the
  // series are clamped to 0.2 or 20.
  const std::vector<std::pair<double, double>> cases = {
      {0.225, 0.2}, {0.1, 0.2}, {0.2, 0.2}, {25, 20}, {20, 20},   {0.23, 0.25},
      {1.2, 1.1},   {2.4, 2.2}, {11, 10},   {15, 14}, {5.6, 5.2}, {5.61, 6.0},
  };
  for (const auto& [w, expected] : cases)
    EXPECT_DOUBLE_EQ(NearestCutterPointWidth(w), expected) << w;
}

TEST(GearStandardSeries, NearestRollerIndex) {
  // The expected numbers are indices into the diameter array, not diameters. The midpoint of the
  // first two rollers is 1.3715, so 1.37 stays at index 0 and 1.4 moves to 1. Diameters beyond the
  // largest roller, such as 30, take the last index, 39.
  const std::vector<std::pair<double, int>> cases = {
      {0, 0},    {1.302, 0},    {1.3, 0},     {1.37, 0},
      {1.4, 1},  {30, 39},      {26.231, 39}, {25.259, 39}, // exactly halfway between 24.287 and 26.231: the larger
      {5.1, 24}, {1.7 * 3, 24},
  };
  for (const auto& [d, expected] : cases)
    EXPECT_EQ(NearestRollerIndex(d), expected) << d;
  // Each stored diameter must find its own position, which also requires that the array holds no
  // duplicates.
  for (size_t i = 0; i < kMeasuringRollerDiameters.size(); ++i)
    EXPECT_EQ(NearestRollerIndex(kMeasuringRollerDiameters[i]), static_cast<int>(i));
}

// ---- Durability factors ----

TEST(GearDurability, ContactFactorStaysWithinItsLimits) {
  // Both counts grow by a constant factor, so few steps cover many powers of ten. The sweep runs
  // through ratios far above and far below 1 and so reaches the floor as well as both caps.
  for (double NHlim = 1e5; NHlim <= 1.2e8; NHlim *= 3.1) {
    for (double NHE = 1; NHE <= 1e13; NHE *= 2.7) {
      for (bool homogeneous : {true, false}) {
        const double z = ContactDurabilityFactor(NHlim, NHE, homogeneous);
        EXPECT_GE(z, 0.75) << NHlim << " " << NHE;
        // The cap depends on the structure, 2.6 for homogeneous and 1.8 otherwise, while the floor
        // of 0.75 is the same for both.
        EXPECT_LE(z, homogeneous ? 2.6 : 1.8) << NHlim << " " << NHE;
      }
    }
  }
  // A cycle count of 0 is an infinite ratio, capped.
  EXPECT_DOUBLE_EQ(ContactDurabilityFactor(1e7, 0, true), 2.6);
  EXPECT_DOUBLE_EQ(ContactDurabilityFactor(1e7, 1e7, false), 1);
  // The exponent changes at a ratio of 1. Below the base count, 1e7 / 1e6 = 10 is raised to
  // 0.166667, about 1.468. Above it, the ratio 0.1 is raised to 0.05, about 0.891.
  EXPECT_NEAR(ContactDurabilityFactor(1e7, 1e6, true), std::pow(10.0, 0.166667), 1e-12);
  EXPECT_NEAR(ContactDurabilityFactor(1e6, 1e7, true), std::pow(0.1, 0.05), 1e-12);
}

TEST(GearDurability, BendingFactorNeverBelowOne) {
  for (double qF : {6.0, 9.0}) {
    // The sweep passes the base count of 4e6. Beyond it the ratio is below 1, and the floor of 1
    // has to hold the factor up.
    for (double NFE = 1; NFE <= 1e13; NFE *= 1.9) {
      const double y = BendingDurabilityFactor(qF, 4e6, NFE);
      EXPECT_GE(y, 1) << qF << " " << NFE;
      EXPECT_LE(y, qF == 6 ? 4 : 2.5) << qF << " " << NFE;
    }
  }
  // A cycle count of 0 must give the cap, 4 for q_F 6 and 2.5 for 9, and not an infinity from the
  // division.
  EXPECT_DOUBLE_EQ(BendingDurabilityFactor(6, 4e6, 0), 4);
  EXPECT_DOUBLE_EQ(BendingDurabilityFactor(9, 4e6, 0), 2.5);
  EXPECT_NEAR(BendingDurabilityFactor(6, 4e6, 4e5), std::pow(10.0, 1.0 / 6), 1e-12);
}

// ---- Factors by rule ----

TEST(GearFactors, ContactEnduranceLimitBase) {
  struct Case {
    int treatment;
    double h;
    int unit;
    double expected;
  };
  // The hardness is first converted to the scale its formula needs. Treatments 0 and 1 use HB: 2 ×
  // 200 + 70 = 470. Treatments 2 and 6 use HRC in different formulas, 17 × 45 + 200 = 965 for the
  // former; 3 and 5 use 23 × HRC, so 60 gives 1380. Treatment 4 and the unknown codes 7 and -1
  // give a flat 1050.
  const std::vector<Case> cases = {
      {0, 200, 1, 470},
      {1, 250, 1, 570},
      {0, 50, 0, 2 * HrcToHb(50) + 70},
      {2, 45, 0, 17 * 45 + 200},
      {6, 50, 0, 1050},
      {6, 300, 1, 17 * HbToHrc(300) + 200},
      {3, 60, 0, 1380},
      {5, 600, 2, 23 * HvToHrc(600)},
      {4, 60, 0, 1050},
      {7, 60, 0, 1050},
      {-1, 60, 0, 1050},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(ContactEnduranceLimitBase(c.treatment, c.h, c.unit), c.expected) << c.treatment;
}

TEST(GearFactors, BendingCurveExponentAndStructure) {
  // The loop goes one step past the treatments 0 to 6 at both ends, and the outside codes must
  // give 6. The flag changes the result only for treatments 3 to 5, from 9 to 6; treatment 6 stays
  // at 9.
  for (int t = -1; t <= 7; ++t) {
    const double expectedWithGrinding = t == 6 ? 9 : 6;
    const double expectedPlain = (t == 6 || (t >= 3 && t <= 5)) ? 9 : 6;
    EXPECT_EQ(BendingCurveExponent(t, true), expectedWithGrinding) << t;
    EXPECT_EQ(BendingCurveExponent(t, false), expectedPlain) << t;
  }
  struct Case {
    int treatment;
    double m;
    bool expected;
  };
  // Treatment 6 is the one whose answer is shown to depend on m: true at 3.9, false at 4. A
  // negative m must give false as well, so a plain "below 4" test would not be enough.
  const std::vector<Case> cases = {{0, 10, true},  {1, 10, true}, {2, 10, true},  {3, 1, false},
                                   {4, 1, false},  {5, 1, false}, {6, 3.9, true}, {6, 4, false},
                                   {6, -1, false}, {7, 1, false}, {-1, 1, false}};
  for (const Case& c : cases)
    EXPECT_EQ(IsHomogeneousStructure(c.treatment, c.m), c.expected) << c.treatment << " " << c.m;
}

TEST(GearFactors, AllowableContactStress) {
  struct Case {
    bool oblique;
    double s1, s2;
    double spur, bevel;
  };
  // Here s is the smaller stress and t is 0.45 times the sum. For 400 and 900, t = 585 exceeds
  // both caps, 500 and 460. For 500 and 700, t = 540 lies under 625 and 575 and is used as it is.
  // The last case swaps the larger and smaller stress to show that their order does not matter.
  const std::vector<Case> cases = {
      {false, 500, 600, 500, 500}, {true, 500, 600, 500, 500}, // t = 495 below s: s
      {true, 400, 900, 500, 460},                              // t = 585: min(t, 1.25 s) and min(t, 1.15 s)
      {true, 500, 700, 540, 540},                              // t = 540 within both caps
      {true, 900, 400, 500, 460},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(AllowableContactStress(c.oblique, c.s1, c.s2), c.spur) << c.s1 << " " << c.s2;
    EXPECT_DOUBLE_EQ(BevelAllowableContactStress(c.oblique, c.s1, c.s2), c.bevel) << c.s1 << " " << c.s2;
  }
}

TEST(GearFactors, AccuracyBySpeed) {
  struct Case {
    bool oblique;
    double v;
    int spur, bevel;
  };
  // A higher speed asks for a lower grade number. The bevel limits are inclusive: with oblique
  // teeth 8 still gives grade 8 and 8.01 gives 7, and 16 gives 7 but 16.5 gives 6. The spur grade
  // changes at other speeds, so both are checked at the same v. At the highest speeds spur gears
  // reach grade 5, while bevel gears stop at 6.
  const std::vector<Case> cases = {
      {true, 0, 9, 9},  {true, 4.99, 9, 8}, {true, 5, 8, 8},     {true, 8, 8, 8},   {true, 8.01, 8, 7},
      {true, 10, 7, 7}, {true, 16, 7, 7},   {true, 16.5, 7, 6},  {true, 20, 6, 6},  {true, 30, 5, 6},
      {false, 2, 9, 9}, {false, 2.5, 9, 8}, {false, 3, 8, 8},    {false, 5, 8, 8},  {false, 5.5, 8, 7},
      {false, 6, 7, 7}, {false, 10, 7, 7},  {false, 10.5, 7, 6}, {false, 12, 6, 6}, {false, 20, 5, 6},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SpurAccuracyBySpeed(c.oblique, c.v), c.spur) << c.oblique << " " << c.v;
    EXPECT_EQ(BevelAccuracyBySpeed(c.oblique, c.v), c.bevel) << c.oblique << " " << c.v;
  }
}

TEST(GearFactors, HalfProductRootRoughnessAndPeakGrinding) {
  // Kinds 2 and 3 reduce the factor; the others listed, including the codes 4 and -1, leave it at
  // 1.
  const std::vector<std::pair<int, double>> halfProducts = {{0, 1}, {1, 1}, {2, 0.9}, {3, 0.8}, {4, 1}, {-1, 1}};
  for (const auto& [kind, expected] : halfProducts)
    EXPECT_DOUBLE_EQ(HalfProductFactor(kind), expected) << kind;

  struct Roughness {
    int treatment;
    bool polished, root;
    double expected;
  };
  // Without polishing the factor is 1. With it, treatments 0 and 2 give 1.2 and treatments 3 to 5
  // give 1.05. Treatment 6 depends on the root flag: 1.05 when set, 1.2 when not.
  const std::vector<Roughness> roughness = {
      {0, false, false, 1},  {3, false, true, 1},    {0, true, false, 1.2},
      {2, true, true, 1.2},  {3, true, false, 1.05}, {4, true, false, 1.05},
      {5, true, true, 1.05}, {6, true, true, 1.05},  {6, true, false, 1.2},
  };
  for (const Roughness& r : roughness)
    EXPECT_DOUBLE_EQ(RootRoughnessFactor(r.treatment, r.polished, r.root), r.expected) << r.treatment;

  struct Peak {
    int treatment;
    double Yg;
    bool finished;
    double m;
    double expected;
  };
  // For treatments 3 and 5 a finished root takes the mean of 1 and Yg: 1.1 gives 1.05 and 0.9
  // gives 0.95. Unfinished, it takes the smaller of the two. Treatment 6 keeps Yg = 1.1 at m = 3
  // but gives 1 at m = 5, in line with its change of structure at 4.
  const std::vector<Peak> peaks = {
      {3, 1, true, 2, 1},      {3, 1.1, true, 2, 1.05}, {3, 1.1, false, 2, 1},    {5, 0.9, true, 2, 0.95},
      {5, 0.9, false, 2, 0.9}, {0, 1.1, true, 2, 1.1},  {1, 1.1, false, 2, 0.95}, {6, 1.1, true, 3, 1.1},
      {6, 1.1, true, 5, 1},    {4, 1.1, true, 2, 1},
  };
  for (const Peak& p : peaks)
    EXPECT_DOUBLE_EQ(PeakGrindingFactor(p.treatment, p.Yg, p.finished, p.m), p.expected) << p.treatment;
}

TEST(GearFactors, MaxAllowableContactStress) {
  // Treatments 0 and 2 use only the last argument, 2.8 × 600 = 1680. The others tested use the
  // hardness: 3 × HV for treatment 4, with HRC converted first, and 44 × HRC for treatments 3 and
  // 6, so 50 gives 2200.
  EXPECT_DOUBLE_EQ(MaxAllowableContactStress(0, 50, 600), 1680);
  EXPECT_DOUBLE_EQ(MaxAllowableContactStress(2, 50, 600), 1680);
  EXPECT_DOUBLE_EQ(MaxAllowableContactStress(4, 50, 600), 3 * HrcToHv(50));
  EXPECT_DOUBLE_EQ(MaxAllowableContactStress(3, 58, 600), 44 * 58);
  EXPECT_DOUBLE_EQ(MaxAllowableContactStress(6, 50, 600), 2200);
}

TEST(GearFactors, ReverseLoadFactor) {
  // a = T / Y_N = 100, b = T_R / Y_NR = 80: min / max = 0.8.
  struct Case {
    bool reverse;
    int treatment;
    double HRC;
    double T, TR;
    double expected;
  };
  // The coefficient before the ratio depends on the treatment: 0.1 for 4 and 0.25 for 3. Treatment
  // 0 takes 0.3 or 0.35 according to its hardness in HV. For the last case that makes 1 - 0.35 ×
  // 0.8 = 0.72.
  const std::vector<Case> cases = {
      {false, 0, 30, 100, 80, 1},
      {true, 0, 30, 100, 60, 1}, // T_R ≤ 0.6 T
      {true, 4, 60, 100, 80, 1 - 0.1 * 0.8},
      {true, 3, 50, 100, 80, 1 - 0.25 * 0.8},
      {true, 0, 40, 100, 80, 1 - 0.3 * 0.8}, // HrcToHv(40) ≥ 350
      {true, 0, 20, 100, 80, 1 - 0.35 * 0.8},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(ReverseLoadFactor(c.reverse, c.treatment, c.HRC, c.T, 1, c.TR, 1), c.expected, 1e-12)
        << c.treatment << " " << c.HRC;
  // The smaller over the larger, whichever side it is.
  EXPECT_NEAR(ReverseLoadFactor(true, 0, 20, 100, 2, 90, 1), 1 - 0.35 * 50 / 90.0, 1e-12);
}

TEST(GearFactors, StressGradientFactor) {
  // The test computes g itself, because the value of g decides which formula applies, and the two
  // ASSERT checks below use it to confirm the chosen inputs fall on the intended side of 7.
  const auto g = [](double m, double x, double z) {
    return m * (x * (0.036 * x - 0.071 + (6.03 * x - 10.34) / z) + 4.32 / z + 0.417);
  };
  const double plain = 1.082 - 0.172 * std::log10(3.0);
  // g ≤ 7 for a small module.
  ASSERT_LE(g(3, 0, 30), 7);
  // With x = 0 and z = 30, g is 3 × (0.144 + 0.417) = 1.683. The plain logarithmic formula then
  // applies, and the strength of 800 does not enter.
  EXPECT_DOUBLE_EQ(StressGradientFactor(3, true, 3, 0, 30, 60, 800), plain);

  const double m = 20, x = 0, z = 30;
  // At m = 20 the same x and z give g = 11.22. Without this check the cases below could all fall
  // into the small-g branch, where treatment and hardness are not told apart.
  ASSERT_GT(g(m, x, z), 7);
  const double r = 2.3 / g(m, x, z);
  const double hard = 1.082 - 0.172 * std::log10(m);
  // This is the one formula that uses the strength, passed as 700 in the calls below. The power of
  // ten is -(0.8 + 0.47) = -1.27.
  const double soft = (1 + std::pow(r, 0.55) * std::pow(10.0, -(700 / 875.0 + 0.47))) * (1 - 0.07 * std::log10(m));
  const double surface = (1 + std::pow(r, 0.55) * std::pow(10.0, -0.72)) * 0.84;
  struct Case {
    const char* name;
    int treatment;
    bool root;
    double HRC;
    double expected;
  };
  // Treatment alone does not fix the formula. Treatment 6 takes the soft one without the root flag
  // and the surface one with it, while treatment 3 takes the surface one even without it.
  const std::vector<Case> cases = {
      {"homogeneous, hard", 2, true, 50, hard},
      {"homogeneous, soft", 0, true, 20, soft},
      {"not homogeneous, no root", 6, false, 50, soft},
      {"nitrided, no root", 4, false, 60, soft},
      {"carburized", 3, false, 60, surface},
      {"nitro-carburized", 5, true, 60, surface},
      {"surface hardened with root", 6, true, 50, surface},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(StressGradientFactor(c.treatment, c.root, m, x, z, c.HRC, 700), c.expected, 1e-12) << c.name;
}

TEST(GearFactors, ToothLoadDistributionFactor) {
  EXPECT_DOUBLE_EQ(ToothLoadDistributionFactor(8, 10, false), 1);
  // With the flag off the grade must not be looked at, so even NaN gives 1. With the flag on, NaN
  // has no table line and has to come through as NaN.
  EXPECT_DOUBLE_EQ(ToothLoadDistributionFactor(kNaN, 10, false), 1);
  EXPECT_TRUE(std::isnan(ToothLoadDistributionFactor(kNaN, 10, true)));
}

TEST(GearBevelFactors, LoadConcentration) {
  const double psi = 0.5;
  // Coefficients go from the cube to the constant. The soft rows below are written out the other
  // way round, constant first, so take care when moving numbers between the two forms.
  const auto cubic = [psi](double c3, double c2, double c1, double c0) {
    return ((c3 * psi + c2) * psi + c1) * psi + c0;
  };
  struct Case {
    const char* name;
    int gearType, scheme, bearing;
    double HV1, HV2;
    double expected;
  };
  // One gear at 300 HV is enough for the soft rules, on either side. Soft circular teeth give
  // exactly 1 without a cubic, and so do soft straight teeth with schemes 0 and 6, which lie
  // outside the curves.
  const std::vector<Case> cases = {
      {"hard, straight, ball", 0, 1, 0, 400, 400, cubic(-0.6481481, 0.8789683, 0.6626323, 1.0001587)},
      {"hard, straight, roller", 0, 1, 1, 400, 400, cubic(-0.2119883, 0.4066416, 0.3474206, 1.0005263)},
      {"hard, straight, scheme 4", 0, 4, 1, 400, 400, cubic(0.0328283, 0.0522727, 0.1539899, 1.0006364)},
      {"hard, circular, ball", 3, 2, 0, 400, 400, cubic(-0.1287879, 0.3108225, 0.334881, 1.0003939)},
      {"hard, circular, roller", 3, 2, 1, 400, 400, cubic(-0.0530417, 0.1842315, 0.1576009, 1.0022756)},
      {"hard, circular, scheme 5", 3, 5, 0, 400, 400, cubic(-0.0042278, 0.0535171, 0.0673315, 1.000429)},
      {"soft, circular", 3, 2, 1, 300, 400, 1},
      {"soft, straight, roller", 0, 2, 1, 300, 400,
       1.0000596 + 0.17425 * psi + 0.0659529 * psi * psi - 0.0063971 * psi * psi * psi},
      {"soft, straight, ball", 0, 3, 0, 400, 300,
       1.0001412 + 0.3173177 * psi + 0.0735477 * psi * psi + 0.0651215 * psi * psi * psi},
      {"soft, straight, scheme 4", 0, 4, 1, 300, 300,
       0.9998333 + 0.0416865 * psi + 0.0619048 * psi * psi - 0.0034722 * psi * psi * psi},
      {"soft, straight, scheme 0", 0, 0, 1, 300, 300, 1},
      {"soft, straight, scheme 6", 0, 6, 1, 300, 300, 1},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(BevelLoadConcentrationFactor(psi, c.gearType, c.scheme, c.bearing, c.HV1, c.HV2), c.expected, 1e-12)
        << c.name;
}

TEST(GearBevelFactors, StrengthFactors) {
  const double u = 3;
  // HV 600 is above 45 HRC; HV 400 is not.
  ASSERT_GE(HvToHrc(600), 45);
  ASSERT_LT(HvToHrc(400), 45);
  struct Case {
    bool nonStraight;
    double HV1, HV2;
    double contact, bending;
  };
  // Straight teeth give 0.85 for both factors. For the others the pair decides: both at most 350,
  // one above 45 HRC with a soft partner, or any other mix. With u = 3 the contact factors are
  // 1.85, 1.52 and 1.26. Two gears at 600 HV share the last formula with 400 and 300.
  const std::vector<Case> cases = {
      {false, 600, 300, 0.85, 0.85},
      {true, 300, 350, 1.22 + 0.21 * u, 0.94 + 0.08 * u},
      {true, 600, 300, 1.13 + 0.13 * u, 0.85 + 0.043 * u},
      {true, 400, 300, 0.81 + 0.15 * u, 0.65 + 0.11 * u},
      {true, 600, 600, 0.81 + 0.15 * u, 0.65 + 0.11 * u},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(BevelContactStrengthFactor(c.nonStraight, u, c.HV1, c.HV2), c.contact) << c.HV1;
    EXPECT_DOUBLE_EQ(BevelBendingStrengthFactor(c.nonStraight, u, c.HV1, c.HV2), c.bending) << c.HV1;
  }
}

TEST(GearBevelFactors, ThicknessChangeCoefficient) {
  struct Case {
    int gearType;
    double u, betaDeg;
    bool reducing;
    double expected;
  };
  // The multiplier at the end of each sum is u - 2.5, so 3.0 gives 0.5 and 3.5 gives 1. The angle
  // selects the coefficients for types 3 and 1, but type 0 keeps 0.03 and 0.008 even at 35°.
  // Without reducing, type 3 gives 0, and type 0 gives 0 at u = 3.2 though not at 3.0.
  const std::vector<Case> cases = {
      {0, 2.4, 0, true, 0},
      {3, 3.0, 35, false, 0},
      {0, 3.2, 0, false, 0},
      {0, 3.0, 0, false, 0.03 + 0.008 * 0.5},
      {0, 3.5, 35, true, 0.03 + 0.008 * 1},
      {3, 3.5, 10, true, 0.03 + 0.008 * 1},
      {3, 3.5, 20, true, 0.07 + 0.01 * 1},
      {3, 3.5, 35, true, 0.11 + 0.01 * 1},
      {3, 3.5, 42, true, 0.15 + 0.12 * 1},
      {1, 3.5, 20, false, 0.07 + 0.01 * 1}, // other kinds are not held back without reducing
  };
  for (const Case& c : cases)
    EXPECT_NEAR(BevelThicknessChangeCoefficient(c.gearType, c.u, c.betaDeg * kDeg, c.reducing), c.expected, 1e-12)
        << c.gearType << " " << c.u << " " << c.betaDeg;
}

TEST(GearBevelFactors, MinGearTeeth) {
  struct Case {
    bool nonStraight;
    double z1, betaDeg;
    int expected;
  };
  // A result of 0 means that the combination has no permitted tooth count. For z1 = 10 the angle
  // moves through three results: 27° gives 0, 28° and 31° give 32, and 32° gives 30. Straight
  // teeth have entries for z1 from 12 to 17 only, so 11 and 18 both give 0.
  const std::vector<Case> cases = {
      {true, 6, 42, 34},  {true, 6, 41, 0},     {true, 7, 40, 33},  {true, 8, 38, 32},  {true, 9, 35, 31},
      {true, 9, 34, 0},   {true, 10, 28, 32},   {true, 10, 31, 32}, {true, 10, 32, 30}, {true, 10, 27, 0},
      {true, 11, 25, 30}, {true, 11, 28.5, 30}, {true, 11, 29, 28}, {true, 11, 44, 28}, {true, 11, 24, 0},
      {true, 12, 10, 30}, {true, 12, 20, 28},   {true, 12, 29, 26}, {true, 13, 10, 26}, {true, 13, 20, 24},
      {true, 13, 30, 22}, {true, 14, 30, 20},   {true, 14, 46, 0},  {true, 6, 50, 34},  {true, 17, 10, 17},
      {false, 12, 0, 30}, {false, 13, 0, 26},   {false, 14, 0, 20}, {false, 15, 0, 19}, {false, 16, 0, 18},
      {false, 17, 0, 17}, {false, 18, 0, 0},    {false, 11, 0, 0},  {false, 6, 50, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BevelMinGearTeeth(c.nonStraight, c.z1, c.betaDeg * kDeg), c.expected)
        << c.nonStraight << " z1 " << c.z1 << " beta " << c.betaDeg;
}

TEST(GearFactors, IndicesOutsideTheirTablesGiveNaN) {
  EXPECT_TRUE(std::isnan(ContactLoadFactorMuH(-1)));
  EXPECT_TRUE(std::isnan(ContactLoadFactorMuH(5)));
  EXPECT_TRUE(std::isnan(BendingLoadFactorMuF(5, 6)));
  EXPECT_TRUE(std::isnan(BendingLoadFactorMuF(-1, 9)));
  EXPECT_TRUE(std::isnan(LoadConcentrationFactor(9, 0.5, 300, 300)));
  EXPECT_TRUE(std::isnan(LoadConcentrationFactor(-1, 0.5, 300, 300)));
  EXPECT_TRUE(std::isnan(RecommendedWidthRatio(9, 300, 300).first));
  EXPECT_TRUE(std::isnan(RecommendedWidthRatio(-1, 300, 300).second));
  // The grade loses its fraction before the range check, so 3.9 counts as 3 and falls below the
  // first column, 4. The last valid grade is 11.
  EXPECT_TRUE(std::isnan(PitchDeviationLimit(100, 2, 3.9)));
  EXPECT_TRUE(std::isnan(PitchDeviationLimit(100, 2, 12)));
  EXPECT_TRUE(std::isnan(PitchDeviationLimit(100, 2, kNaN)));
  // This lookup clamps ordinary grades to its end columns, but NaN has no nearest column. It must
  // be caught before the grade becomes an integer, since converting NaN to int is undefined in
  // C++.
  EXPECT_TRUE(std::isnan(AccuracyFactorG0(2, kNaN)));
  EXPECT_TRUE(std::isnan(MaxSpecificDynamicForce(2, kNaN)));
}

} // namespace
