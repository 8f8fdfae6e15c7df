// The design calculation: the default analyses, the mesh of straight and helical
// gears against the involute relations, the entry points after a user's override,
// the result codes, and analyses kept in the parameter stream.

#include "SpurTestSupport.h"

#include "GearMath/GearMath.h"
#include "SpurGear/KySpurGearCalc.h"

#include <algorithm>
#include <map>
#include <numbers>

namespace {

using Calc = CalcRef<CKySpurGearCalc>;

constexpr double kDeg = std::numbers::pi / 180;
constexpr double kAlpha = 20 * kDeg;
constexpr HRESULT kNoHelixAngle = static_cast<HRESULT>(0x8004BA18u);
constexpr HRESULT kNoPressureAngle = static_cast<HRESULT>(0x8004BA22u);

class SpurDesignCalculation : public SpurFixture {};

bool IsStandardModule(double m) {
  return std::find(kStandardModules.begin(), kStandardModules.end(), m) != kStandardModules.end();
}

bool IsMultipleOf0001(double x) { return std::fabs(x * 1000 - std::round(x * 1000)) < 1e-6; }

// What every finished design satisfies, whatever its inputs.
void ExpectConsistentDesign(const Calc& calc) {
  const double m = calc.Real(41), aw = calc.Real(45), z1 = calc.Real(54), z2 = calc.Real(55);
  const double beta = calc.Real(52), x1 = calc.Real(49), x2 = calc.Real(50), atw = calc.Real(48);
  EXPECT_TRUE(IsStandardModule(m)) << m;
  EXPECT_EQ(std::fmod(aw, 5), 0) << aw;
  EXPECT_EQ(z1 + z2, calc.Real(47));
  EXPECT_EQ(calc.Real(51), x1 + x2);
  EXPECT_DOUBLE_EQ(calc.Real(59), z2 / z1);
  // The pitch circles of the working mesh roll on each other at the centre distance.
  EXPECT_NEAR(calc.Real(62) + calc.Real(63), 2 * aw, 2.5e-6); // the helix search stops within 1e-6
  // inv α_tw = 2 x_Σ tan α / z_Σ + inv α_t, and the centre distance of that angle.
  const double at = std::atan(std::tan(kAlpha) / std::cos(beta));
  EXPECT_NEAR(calc.Real(56), at, 1e-15);
  EXPECT_NEAR(Involute(atw), 2 * (x1 + x2) * std::tan(kAlpha) / (z1 + z2) + Involute(at), 2e-5);
  EXPECT_NEAR(m * (z1 + z2) * std::cos(at) / (2 * std::cos(beta) * std::cos(atw)), aw, 1e-2);
  EXPECT_NEAR(calc.Real(69), m * z1 / std::cos(beta), 1e-9);
  EXPECT_NEAR(calc.Real(74), calc.Real(69) * std::cos(at), 1e-9);
  EXPECT_NEAR(calc.Real(84), 2000 * calc.Real(61) / calc.Real(62), 1e-6);
  EXPECT_NEAR(calc.Real(53), std::asin(std::sin(beta) * std::cos(kAlpha)), 1e-15);
  EXPECT_EQ(calc.Real(1000), 4.0);
}

TEST_F(SpurDesignCalculation, DefaultStraightAnalysis) {
  Calc calc;
  ASSERT_EQ(calc->calculate(0), S_OK);
  ExpectConsistentDesign(calc);
  EXPECT_EQ(calc.Real(52), 0);
  EXPECT_EQ(calc.Real(53), 0);
  EXPECT_EQ(calc.Real(42), 0);
  EXPECT_EQ(calc.Real(220), 0.3490658503988659);
  // The whole displacement goes to one gear, in steps of 0.001.
  const double x1 = calc.Real(49), x2 = calc.Real(50);
  EXPECT_TRUE(IsMultipleOf0001(x1) && IsMultipleOf0001(x2));
  EXPECT_TRUE(x1 == 0 || x2 == 0);
  // The chain's numbers for these inputs. Straight teeth have no helix (BETA_f 0 although
  // the helix input keeps its 15°): z_SUM = floor(2 · 95 / 3 + 0.5) = 63, z2 = 42, z1 = 21.
  EXPECT_EQ(calc.Real(43), 0);
  EXPECT_EQ(calc.Real(166), 15 * kDeg);
  EXPECT_EQ(calc.Real(41), 3);
  EXPECT_EQ(calc.Real(45), 95);
  EXPECT_EQ(calc.Real(47), 63);
  EXPECT_EQ(calc.Real(54), 21);
  EXPECT_EQ(calc.Real(55), 42);
  EXPECT_EQ(calc.Real(64), 51);
  EXPECT_EQ(calc.Real(67), 55);
  EXPECT_EQ(calc.Real(68), 51);
  EXPECT_EQ(calc.Text(1000), u"4.00");
}

TEST_F(SpurDesignCalculation, HelicalAnalysesFindTheHelixAngle) {
  const struct {
    LONG type;
    double ratio, torque, x1, x2, beta;
  } cases[] = {
      {1, 2.0, 600, 0, 0, 15},      {2, 2.0, 600, 0, 0, 15}, {1, 3.15, 250, 0.3, -0.1, 12},
      {1, 5.0, 2000, 0.2, 0.2, 30}, {1, 1.0, 100, 0, 0, 8},  {3, 4.0, 800, 0.5, 0, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " u " << c.ratio << " T " << c.torque);
    Calc calc;
    calc.SetInt(165, c.type);
    calc.Set(167, c.ratio);
    calc.Set(173, c.torque);
    calc.Set(176, c.x1);
    calc.Set(177, c.x2);
    calc.Set(166, c.beta * kDeg);
    ASSERT_EQ(calc->calculate(0), S_OK);
    ExpectConsistentDesign(calc);
    const double beta = calc.Real(52);
    EXPECT_GE(beta, 8 * kDeg);
    EXPECT_LE(beta, 40 * kDeg);
    double alphaTw = 0, a = 0;
    calc->ComputeWorkingCenterDistance(calc.Real(47), calc.Real(51), beta, calc.Real(41), alphaTw, a);
    EXPECT_LE(std::fabs(calc.Real(45) - a), 1e-6);
    EXPECT_NEAR(calc.Real(48), alphaTw, 1e-12);
    // The displacements are the user's.
    EXPECT_EQ(calc.Real(49), c.x1);
    EXPECT_EQ(calc.Real(50), c.x2);
    EXPECT_GT(calc.Real(66), 0);
  }
}

TEST_F(SpurDesignCalculation, StraightAnalysesOfOtherInputs) {
  const struct {
    double ratio, torque, speed, x1, x2;
    LONG regime, scheme, treatment, unit;
    double hardness;
    bool reverse;
  } cases[] = {
      {2.0, 600, 200, 0, 0, 1, 8, 3, 0, 58, false},     {4.0, 1500, 100, 0.3, 0, 0, 2, 3, 0, 58, true},
      {1.6, 300, 1000, 0, 0.2, 3, 0, 0, 1, 240, false}, {6.3, 5000, 50, 0.5, 0.1, 4, 5, 6, 0, 48, true},
      {2.5, 800, 300, 0, 0, 2, 7, 4, 2, 600, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "u " << c.ratio << " T " << c.torque << " tt " << c.treatment);
    Calc calc;
    calc.Set(167, c.ratio);
    calc.Set(173, c.torque);
    calc.Set(168, c.speed);
    calc.Set(176, c.x1);
    calc.Set(177, c.x2);
    calc.SetInt(172, c.regime);
    calc.SetInt(174, c.scheme);
    for (int id : {190, 203})
      calc.SetInt(id, c.treatment);
    for (int id : {192, 205})
      calc.SetInt(id, c.unit);
    for (int id : {191, 204})
      calc.Set(id, c.hardness);
    calc.SetFlag(171, c.reverse);
    ASSERT_EQ(calc->calculate(0), S_OK);
    ExpectConsistentDesign(calc);
    const double dx1 = calc.Real(49) - c.x1, dx2 = calc.Real(50) - c.x2;
    EXPECT_TRUE(std::fabs(dx1) < 5e-4 || std::fabs(dx2) < 5e-4); // one gear takes the difference
    if (!c.reverse) {
      for (int id : {221, 224, 225, 17, 18, 215, 216, 226, 222, 227})
        EXPECT_EQ(calc.Real(id), 0) << id;
    } else {
      EXPECT_NEAR(calc.Real(222), 200 * calc.Real(59), 1e-9); // n_R2 keeps its 200 1/min
    }
    EXPECT_LE(calc.Real(30), 0.4 * 820 * 4 + 1e-9);
    EXPECT_LE(calc.Real(7), 1.2e8);
    // K_Ha is at least 1 unless its cap EPS_y / (Z_EPS² EPS_a) is lower.
    const double cap = calc.Real(81) / (calc.Real(91) * calc.Real(91) * calc.Real(80));
    EXPECT_DOUBLE_EQ(calc.Real(105), std::min(std::max(calc.Real(302), 1.0), cap));
    EXPECT_GE(calc.Real(125), 0.7);
    EXPECT_EQ(calc.Real(126), 1.0); // straight teeth
  }
}

// inv α_tw = 2 x tan α / z + inv α_t and a_w = m z cos α_t / (2 cos β cos α_tw).
TEST_F(SpurDesignCalculation, WorkingCenterDistanceFollowsTheInvoluteRelations) {
  Calc calc;
  calc.Set(220, kAlpha);
  const struct {
    double z, x, betaDeg, m;
  } cases[] = {{36, 0.96, 0, 3},   {36, 0, 0, 3},     {61, -0.5, 0, 2},
               {52, 0.4, 12.5, 3}, {120, 1.2, 30, 5}, {17, 0.1, 8, 1.25}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "z " << c.z << " x " << c.x << " beta " << c.betaDeg);
    const double beta = c.betaDeg * kDeg;
    double alphaTw = 0, a = 0;
    calc->ComputeWorkingCenterDistance(c.z, c.x, beta, c.m, alphaTw, a);
    const double at = std::atan(std::tan(kAlpha) / std::cos(beta));
    EXPECT_NEAR(std::tan(alphaTw) - alphaTw, 2 * c.x * std::tan(kAlpha) / c.z + std::tan(at) - at, 1e-9);
    // The reference centre distance m z / (2 cos β), moved by the working angle.
    const double reference = c.m * c.z / (2 * std::cos(beta));
    EXPECT_NEAR(a, reference * std::cos(at) / std::cos(alphaTw), 1e-9);
    if (c.x == 0) {
      EXPECT_NEAR(a, reference, 1e-9);
    }
  }
  // The textbook pair: z 36, x 0.96, straight, m 3: inv α_tw = 0.034316, α_tw = 26°05',
  // a_w = 54 cos 20° / cos α_tw = 56.5.
  double alphaTw = 0, a = 0;
  calc->ComputeWorkingCenterDistance(36, 0.96, 0, 3, alphaTw, a);
  EXPECT_NEAR(std::tan(alphaTw) - alphaTw, 0.034316, 1e-6);
  EXPECT_NEAR(alphaTw / kDeg, 26.09, 0.005);
  EXPECT_NEAR(a, 56.5, 0.001);
}

TEST_F(SpurDesignCalculation, FirstStepOfEachEntry) {
  const struct {
    int from;
    int step;
  } cases[] = {{0, 1},   {1, 2},   {221, 3}, {3, 4},   {224, 6},  {27, 18},  {215, 20},  {220, 22},  {226, 29},
               {40, 31}, {45, 36}, {46, 37}, {47, 38}, {52, 39},  {48, 40},  {49, 40},   {50, 40},   {51, 42},
               {67, 55}, {68, 55}, {66, 54}, {69, 57}, {300, 77}, {302, 88}, {304, 100}, {158, 125}, {159, 125},
               {160, 0}, {164, 0}, {167, 0}, {189, 0}, {1000, 0}, {1006, 0}, {2, 0},     {-5, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(CKySpurGearCalc::FirstStep(c.from), c.step) << c.from;
}

// The step that computes each result, as the chain runs from the start.
int ComputedBy(int id) {
  switch (id) {
  case 48:
  case 49:
  case 50: return 37; // the mesh, then kept or adjusted by 38 and 39
  case 67:
  case 68: return 54;
  case 160:
  case 161:
  case 162:
  case 163:
  case 164: return 125;
  default: return CKySpurGearCalc::FirstStep(id) - 1;
  }
}

// calculate(from) leaves every value computed before its start step exactly as it
// is (the overridden one too), and recomputes every value from that step on.
TEST_F(SpurDesignCalculation, EachEntryRunsOnlyItsSteps) {
  for (LONG type : {0, 1}) {
    Calc reference;
    reference.SetInt(165, type);
    for (int from : reference.Group(KYRCLC_GROUP_ALL)) {
      SCOPED_TRACE(testing::Message() << "type " << type << " from " << from);
      Calc calc;
      calc.SetInt(165, type);
      ASSERT_EQ(calc->calculate(0), S_OK);
      const int first = CKySpurGearCalc::FirstStep(from);
      const std::vector<int> computed = calc.Group(KYRCLC_GROUP_COMPUTED);
      std::map<int, double> before;
      for (int id : computed) {
        const double value = calc.Real(id);
        const bool earlier = first == 0 || ComputedBy(id) < first;
        // The teeth-sum entry reads the teeth numbers, the displacement sum and the
        // helix angle that later steps compute; they keep their values.
        const bool readFirst = first == 38 && (id == 54 || id == 55 || id == 51 || id == 52);
        const double marked = earlier ? std::nextafter(value, INFINITY) : (readFirst ? value : NAN);
        calc.Set(id, marked);
        before[id] = marked;
      }
      EXPECT_EQ(calc->calculate(from), S_OK);
      for (int id : computed) {
        const double after = calc.Real(id);
        const bool earlier = first == 0 || ComputedBy(id) < first;
        // Values that a later step may adjust in place.
        const bool adjusted = (id == 48 && (first == 38 || first == 39)) || ((id == 49 || id == 50) && first == 38) ||
                              ((id == 64 || id == 65) && first == 55);
        if (earlier && !adjusted) {
          EXPECT_EQ(after, before[id]) << "id " << id << " was recomputed";
        } else if (!earlier) {
          EXPECT_FALSE(std::isnan(after)) << "id " << id << " was not recomputed";
        }
      }
      EXPECT_EQ(calc.Real(1000), 4.0);
    }
  }
}

// The user's overrides of the results dialog, recalculated from their ids.
TEST_F(SpurDesignCalculation, OverridesRecalculateFromTheirIds) {
  {
    SCOPED_TRACE("a module of exactly 1.125 takes the larger neighbour");
    Calc calc;
    ASSERT_EQ(calc->calculate(0), S_OK);
    calc.Set(40, 1.125);
    ASSERT_EQ(calc->calculate(40), S_OK);
    EXPECT_EQ(calc.Real(41), 1.25);
    EXPECT_EQ(calc.Real(40), 1.125);
  }
  {
    SCOPED_TRACE("an edited face width: b_w is b2, EPS_BETA stays");
    Calc calc;
    calc.SetInt(165, 1);
    ASSERT_EQ(calc->calculate(0), S_OK);
    const double epsBeta = calc.Real(66);
    calc.Set(67, 47);
    calc.Set(68, 40);
    ASSERT_EQ(calc->calculate(67), S_OK);
    EXPECT_EQ(calc.Real(64), 40);
    EXPECT_DOUBLE_EQ(calc.Real(65), 40 / calc.Real(62));
    EXPECT_EQ(calc.Real(66), epsBeta);
    EXPECT_EQ(calc.Real(67), 47);
  }
  for (LONG type : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "an edited teeth sum, type " << type);
    Calc calc;
    calc.SetInt(165, type);
    ASSERT_EQ(calc->calculate(0), S_OK);
    // One tooth less in the same distance: a larger helix angle, or more displacement.
    const double aw = calc.Real(45), zSum = calc.Real(47) - 1, beta = calc.Real(52);
    const double x1 = calc.Real(49), x2 = calc.Real(50);
    calc.Set(47, zSum);
    ASSERT_EQ(calc->calculate(47), S_OK);
    EXPECT_EQ(calc.Real(47), zSum);
    EXPECT_EQ(calc.Real(45), aw);
    ExpectConsistentDesign(calc);
    if (type) {
      EXPECT_GT(calc.Real(52), beta);
      double alphaTw = 0, a = 0;
      calc->ComputeWorkingCenterDistance(zSum, calc.Real(51), calc.Real(52), calc.Real(41), alphaTw, a);
      EXPECT_LE(std::fabs(aw - a), 1e-6);
    } else {
      EXPECT_GT(calc.Real(49) + calc.Real(50), x1 + x2);
      EXPECT_TRUE(calc.Real(49) == x1 || calc.Real(50) == x2); // on one gear only
      EXPECT_TRUE(IsMultipleOf0001(calc.Real(49)) && IsMultipleOf0001(calc.Real(50)));
    }
  }
}

TEST_F(SpurDesignCalculation, ResultCodes) {
  {
    // A loading regime without a factor used to spoil the design before the mesh and end
    // in kNoPressureAngle; it is now refused by name before any step.
    SCOPED_TRACE("a loading regime out of its range");
    Calc calc;
    calc.SetInt(172, 9);
    EXPECT_EQ(calc->calculate(0), E_INVALIDARG);
    KyrStringW text;
    EXPECT_TRUE(calc->getErrorText(&text, E_INVALIDARG));
    EXPECT_EQ(text, u"Incorrect data. kyr_LoadingRegime_i = 9 is none of 0, 1, 2, 3, 4.");
    EXPECT_EQ(calc.Real(47), KYRCLC_UNDEFINED); // no step ran
    EXPECT_EQ(calc.Real(54), KYRCLC_UNDEFINED);
  }
  {
    SCOPED_TRACE("the same from the displacement sum");
    Calc calc;
    ASSERT_EQ(calc->calculate(0), S_OK);
    calc.Set(46, NAN);
    EXPECT_EQ(calc->calculate(46), kNoPressureAngle);
  }
  {
    SCOPED_TRACE("a teeth sum that no helix angle of 8° to 40° fits");
    Calc calc;
    calc.SetInt(165, 1);
    ASSERT_EQ(calc->calculate(0), S_OK);
    calc.Set(47, 20);
    EXPECT_EQ(calc->calculate(47), kNoHelixAngle);
  }
  {
    SCOPED_TRACE("a centre distance beyond any teeth search");
    Calc calc;
    calc.SetInt(165, 1);
    ASSERT_EQ(calc->calculate(0), S_OK);
    calc.Set(45, 1e12);
    EXPECT_EQ(calc->calculate(45), E_INVALIDARG);
  }
  // Enumerations out of their range (they used to spoil the design before the mesh and
  // end in kNoPressureAngle) are refused by name before any step: no version is set.
  const struct {
    int id;
    LONG value;
  } incorrect[] = {{172, 7}, {174, 12}};
  for (const auto& c : incorrect) {
    SCOPED_TRACE(testing::Message() << "incorrect input " << c.id);
    Calc calc;
    calc.SetInt(c.id, c.value);
    EXPECT_EQ(calc->calculate(0), E_INVALIDARG);
    EXPECT_EQ(calc.Real(1000), KYRCLC_UNDEFINED);
  }
  // Inputs without a physical meaning are refused by name before any step.
  const struct {
    int id;
    double value;
    const char16_t* named;
  } refused[] = {{168, -200, u"kyr_n2_i = -200 lies outside (0, 1e+06]"},
                 {180, -1, u"kyr_T_max_T_nom_i = -1 lies outside (0, 100]"},
                 {166, 90 * kDeg, u"kyr_BETA_i = 90° lies outside [0°, 45°]"},
                 {167, NAN, u"kyr_u_i = nan"},
                 {176, INFINITY, u"kyr_x1_i = inf"}};
  for (const auto& c : refused) {
    SCOPED_TRACE(testing::Message() << "refused input " << c.id);
    Calc calc;
    calc.SetInt(165, 1); // helical teeth, which read the helix angle
    calc.Set(c.id, c.value);
    EXPECT_EQ(calc->calculate(0), E_INVALIDARG);
    KyrStringW text;
    ASSERT_TRUE(calc->getErrorText(&text, E_INVALIDARG));
    EXPECT_NE(std::u16string(text).find(c.named), std::u16string::npos);
    EXPECT_EQ(calc.Real(41), KYRCLC_UNDEFINED); // nothing computed
  }
}

// An analysis saved with its results, loaded into a new calculator, shows the same
// values, and recalculating both gives the same values again.
TEST_F(SpurDesignCalculation, StoredAnalysisRecalculatesToTheSameValues) {
  for (LONG type : {0, 1}) {
    SCOPED_TRACE(type);
    Calc original;
    original.SetInt(165, type);
    original.SetFlag(171, true);
    original.Set(167, 3.15);
    original.Set(191, 260);
    original.SetInt(192, 1);
    original.SetInt(190, 0);
    original.SetFlag(185, true);
    EXPECT_EQ(original->setValue(KYRVariant(u"40ХН"), 202), S_OK);
    EXPECT_EQ(original->setValue(KYRVariant(u"pair 7"), 1001), S_OK);
    ASSERT_EQ(original->calculate(0), S_OK);
    IKyrStreamPtr stream = NewStream();
    ASSERT_EQ(original->save(stream), S_OK);
    ASSERT_EQ(stream->seek(0, KYRSTM_SEEK_START), S_OK);
    Calc copy;
    ASSERT_EQ(copy->load(stream), S_OK);
    const std::vector<int> all = original.Group(KYRCLC_GROUP_ALL);
    for (int id : all)
      EXPECT_TRUE(SameValue(original.Value(id), copy.Value(id))) << id;
    ASSERT_EQ(copy->calculate(0), S_OK);
    ASSERT_EQ(original->calculate(0), S_OK);
    for (int id : all)
      EXPECT_TRUE(SameValue(original.Value(id), copy.Value(id))) << id;
  }
}

} // namespace
