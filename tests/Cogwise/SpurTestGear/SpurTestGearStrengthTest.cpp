// The validation calculation's run protocol and strength check: the reference run,
// the factors' bounds, the entry points after an override and the result codes.

#include "SpurTestGearSupport.h"

#include "GearMath/GearMath.h"

#include <map>

namespace {

class SpurTestGearStrength : public SpurTestGearFixture {};

TEST_F(SpurTestGearStrength, ReferenceRunOfTheDefaults) {
  TestCalc calc;
  ASSERT_EQ(calc->calculate(0), S_OK);
  // The defaults are a straight pair: its pitch diameters are m z = 3 · 21 and 3 · 42.
  // (A reference that divides them by cos 15°, 65.2224 and 130.4448, gave the straight
  // pair the helix input's angle; straight teeth have none.)
  const struct {
    int id;
    double value, tolerance;
  } cases[] = {{59, 2, 0},
               {60, 400, 0},
               {61, 300, 0},
               {62, 63.3333, 5e-5},
               {63, 126.6667, 5e-5},
               {64, 51, 0},
               {69, 63, 1e-12},
               {70, 126, 1e-12},
               {84, 9473.68, 5e-3},
               {1000, 4, 0},
               {220, 0.3490658503988659, 0}};
  for (const auto& c : cases)
    EXPECT_NEAR(calc.Real(c.id), c.value, c.tolerance) << c.id;
  EXPECT_EQ(calc.Real(220), 0.3490658503988659);
  EXPECT_EQ(calc.Text(1000), u"4.00");
  // The pair's geometry follows from the inputs.
  EXPECT_DOUBLE_EQ(calc.Real(47), 63);
  EXPECT_DOUBLE_EQ(calc.Real(51), 0.17);
  EXPECT_NEAR(calc.Real(48), std::acos(std::cos(20 * kDeg) * (63 + 126) * 0.5 / 95), 1e-12);
  EXPECT_EQ(calc.Real(56), 0.3490658503988659); // a_t = α without a helix
  EXPECT_DOUBLE_EQ(calc.Real(74), calc.Real(69) * std::cos(calc.Real(56)));
  // Automatic accuracy: 9 below 3 m/s for straight teeth; FullAcc takes it as grade 1.
  EXPECT_LT(calc.Real(82), 3);
  EXPECT_EQ(calc.Real(83), 9);
  EXPECT_EQ(std::u16string(calc.Value(308).ToString()), u"9-7-7-B");
}

// What holds for any pair: the opposite-flank values without reversing, the caps and
// bounds of the factors.
TEST_F(SpurTestGearStrength, FactorsStayInTheirBounds) {
  const struct {
    TestPair pair;
    bool reverse, autoAcc;
    double hardness;
    LONG unit;
  } cases[] = {
      {{21, 42, 3, 0.17, 0, 15, 55, 51, 0}, false, true, 58, 0},
      {{21, 42, 3, 0.17, 0, 15, 55, 51, 0}, true, true, 58, 0},
      {{25, 78, 2.5, 0.3, -0.1, 12, 40, 36, 1}, true, false, 300, 1},
      {{18, 90, 4, 0.5, 0.2, 0, 60, 56, 0}, false, false, 700, 2},
      {{30, 60, 2, 0, 0, 35, 120, 110, 2}, false, true, 45, 0},
      {{40, 41, 5, 0, 0, 20, 90, 80, 1}, true, true, 1000, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "z " << c.pair.z1 << "/" << c.pair.z2 << " beta " << c.pair.betaDeg
                                    << " reverse " << c.reverse);
    TestCalc calc;
    SetPair(calc, c.pair);
    calc.SetFlag(171, c.reverse);
    calc.SetFlag(307, c.autoAcc);
    for (int id : {191, 204})
      calc.Set(id, c.hardness);
    for (int id : {192, 205})
      calc.SetInt(id, c.unit);
    ASSERT_EQ(calc->calculate(0), S_OK);
    for (int id : {222, 224, 225, 17, 18, 215, 216, 227}) {
      if (!c.reverse) {
        EXPECT_EQ(calc.Real(id), 0) << id;
      } else {
        EXPECT_GT(calc.Real(id), 0) << id;
      }
    }
    for (int id : {7, 8})
      EXPECT_LE(calc.Real(id), 1.2e8) << id;
    const double epsA = calc.Real(80), epsY = calc.Real(81), zEps = calc.Real(91);
    EXPECT_GE(calc.Real(105), std::min(1.0, epsY / (zEps * zEps * epsA)));
    EXPECT_LE(calc.Real(105), epsY / (zEps * zEps * epsA));
    EXPECT_GE(calc.Real(121), std::min(1.0, epsY));
    EXPECT_LE(calc.Real(121), epsY);
    EXPECT_GE(calc.Real(125), 0.7);
    if (c.pair.type == 0) {
      EXPECT_EQ(calc.Real(126), 1);
    }
    for (int id : {21, 22})
      EXPECT_TRUE(calc.Real(id) >= 0.75 && calc.Real(id) <= 2.6) << id;
    for (int id : {28, 29})
      EXPECT_GE(calc.Real(id), 1) << id;
    // The pinion's and the gear's own face widths carry the bending stress.
    EXPECT_NEAR(calc.Real(127) * c.pair.b1 / calc.Real(123), calc.Real(128) * c.pair.b2 / calc.Real(124), 1e-6);
    EXPECT_EQ(calc.Real(64), std::min(c.pair.b1, c.pair.b2));
    // The centre distance is that of a mesh without backlash, so the working angle is
    // the one of inv α_tw = 2 x_Σ tan α / z_Σ + inv α_t.
    EXPECT_NEAR(Involute(calc.Real(48)),
                2 * (c.pair.x1 + c.pair.x2) * std::tan(kAlpha) / (c.pair.z1 + c.pair.z2) + Involute(calc.Real(56)),
                1e-9);
    EXPECT_NEAR(calc.Real(72) - calc.Real(69), 2 * c.pair.m * (c.pair.x1 + 1 - calc.Real(71)), 1e-9);
  }
}

TEST_F(SpurTestGearStrength, EdgeCases) {
  {
    SCOPED_TRACE("N_Hlim is capped at 1.2e8");
    TestCalc calc;
    ASSERT_EQ(calc->calculate(0), S_OK); // 58 HRC: 30 HB^2.4 is above the cap
    EXPECT_GT(30 * std::pow(HrcToHb(58), 2.4), 1.2e8);
    EXPECT_EQ(calc.Real(7), 120000000);
    EXPECT_EQ(calc.Real(8), 120000000);
    calc.Set(204, 200);
    calc.SetInt(205, 1);
    ASSERT_EQ(calc->calculate(0), S_OK);
    EXPECT_DOUBLE_EQ(calc.Real(8), 30 * std::pow(200.0, 2.4));
  }
  {
    SCOPED_TRACE("Y_BETA is 0.7 for a large helix angle and overlap");
    TestCalc calc;
    SetPair(calc, {30, 60, 2, 0, 0, 35, 120, 110, 1});
    ASSERT_EQ(calc->calculate(0), S_OK);
    EXPECT_GT(35 * calc.Real(66) / 120, 0.3);
    EXPECT_EQ(calc.Real(125), 0.7);
    EXPECT_DOUBLE_EQ(calc.Real(126), 1 / calc.Real(80)); // EPS_BETA ≥ 1
  }
  {
    SCOPED_TRACE("Y_EPS is 1 for straight teeth, 0.2 + 0.8 / EPS_a for a small overlap");
    TestCalc calc;
    SetPair(calc, {25, 50, 3, 0, 0, 0, 30, 30, 0});
    ASSERT_EQ(calc->calculate(0), S_OK);
    EXPECT_EQ(calc.Real(126), 1);
    EXPECT_EQ(calc.Real(66), 0);
    EXPECT_EQ(calc.Real(125), 1);
    SetPair(calc, {25, 50, 3, 0, 0, 8, 20, 20, 1});
    ASSERT_EQ(calc->calculate(0), S_OK);
    ASSERT_LT(calc.Real(66), 1);
    EXPECT_DOUBLE_EQ(calc.Real(126), 0.8 / calc.Real(80) + 0.2);
  }
  for (int id : {230, 231}) {
    SCOPED_TRACE(testing::Message() << "no teeth: " << id);
    TestCalc calc;
    calc.Set(id, 0);
    EXPECT_EQ(calc->calculate(0), E_INVALIDARG);
    // Refused by name before any step: nothing is computed from it.
    KyrStringW text;
    ASSERT_TRUE(calc->getErrorText(&text, E_INVALIDARG));
    EXPECT_NE(std::u16string(text).find(id == 230 ? u"kyr_z1_i = 0" : u"kyr_z2_i = 0"), std::u16string::npos);
    EXPECT_EQ(calc.Real(61), KYRCLC_UNDEFINED);
  }
}

TEST_F(SpurTestGearStrength, FirstStepOfEachEntry) {
  const struct {
    int from, step;
  } cases[] = {{0, 1},     {59, 2},    {60, 3},    {222, 4},   {220, 20},  {47, 24},   {48, 32},   {82, 39},
               {83, 40},   {308, 0},   {158, 99},  {159, 99},  {160, 0},   {164, 0},   {309, 100}, {342, 115},
               {343, 115}, {344, 0},   {345, 0},   {348, 116}, {353, 116}, {381, 116}, {376, 117}, {383, 118},
               {378, 119}, {384, 120}, {371, 124}, {386, 127}, {388, 0},   {389, 0},   {230, 0},   {390, 0},
               {235, 0},   {1010, 0},  {1000, 0},  {41, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(CKySpurGearTest::FirstStep(c.from), c.step) << c.from;
}

// The step that computes each result in a full run.
int ComputedBy(int id) {
  switch (id) {
  case 160:
  case 161:
  case 162:
  case 163:
  case 164:
  case 309: return 99;
  case 344:
  case 345: return 115;
  case 388:
  case 389: return 127;
  default: return CKySpurGearTest::FirstStep(id) - 1;
  }
}

// calculate(from) leaves every value before its start step exactly as it is and
// recomputes every value from there on; an id that starts no step changes nothing.
TEST_F(SpurTestGearStrength, EachEntryRunsOnlyItsSteps) {
  for (LONG type : {0, 1}) {
    TestCalc reference;
    for (int from : reference.Group(KYRCLC_GROUP_ALL)) {
      SCOPED_TRACE(testing::Message() << "type " << type << " from " << from);
      TestCalc calc;
      calc.SetInt(165, type);
      ASSERT_EQ(calc->calculate(0), S_OK);
      const int first = CKySpurGearTest::FirstStep(from);
      std::map<int, double> before;
      for (int id : calc.Group(KYRCLC_GROUP_COMPUTED)) {
        if (calc.Value(id).GetType() != KYRVT_DOUBLE)
          continue; // the validity flags
        const bool earlier = first == 0 || ComputedBy(id) < first;
        // Straight teeth have no axial pitches: those keep "no value".
        const bool straightPitch = type == 0 && (id == 311 || id == 312 || id == 313);
        const double marked = earlier ? std::nextafter(calc.Real(id), INFINITY) : (straightPitch ? calc.Real(id) : NAN);
        calc.Set(id, marked);
        before[id] = marked;
      }
      const std::u16string fullAcc(calc.Value(308).ToString());
      EXPECT_EQ(calc->calculate(from), S_OK);
      for (const auto& [id, value] : before) {
        const double after = calc.Real(id);
        const bool earlier = first == 0 || ComputedBy(id) < first;
        if (earlier) {
          EXPECT_EQ(after, value) << "id " << id << " was recomputed";
        } else {
          EXPECT_FALSE(std::isnan(after)) << "id " << id << " was not recomputed";
        }
      }
      if (first == 0 || first > 39) {
        EXPECT_EQ(std::u16string(calc.Value(308).ToString()), fullAcc);
      }
      EXPECT_EQ(calc.Real(1000), 4);
    }
  }
}

TEST_F(SpurTestGearStrength, OverridesAndTheFinalTest) {
  {
    SCOPED_TRACE("an overridden accuracy keeps the record of the tolerances");
    TestCalc calc;
    ASSERT_EQ(calc->calculate(0), S_OK);
    EXPECT_EQ(std::u16string(calc.Value(308).ToString()), u"9-7-7-B");
    const double g0 = calc.Real(94);
    calc.Set(83, 6);
    ASSERT_EQ(calc->calculate(83), S_OK);
    EXPECT_EQ(calc.Real(83), 6);
    EXPECT_EQ(std::u16string(calc.Value(308).ToString()), u"9-7-7-B");
    EXPECT_EQ(calc.Real(94), AccuracyFactorG0(3, 6));
    EXPECT_NE(calc.Real(94), g0);
    EXPECT_EQ(calc.Real(108), 1); // Z_R of grade 6
  }
  {
    SCOPED_TRACE("the grade of the record without the automatic choice");
    TestCalc calc;
    calc.SetFlag(307, false);
    EXPECT_EQ(calc->setValue(KYRVariant(u"8-7-6-Cb"), 235), S_OK);
    ASSERT_EQ(calc->calculate(0), S_OK);
    EXPECT_EQ(calc.Real(83), 8);
    EXPECT_EQ(std::u16string(calc.Value(308).ToString()), u"8-7-6-Cb");
  }
  {
    SCOPED_TRACE("an overridden contact stress limit is kept and used");
    TestCalc calc;
    ASSERT_EQ(calc->calculate(0), S_OK);
    calc.Set(3, 1000);
    ASSERT_EQ(calc->calculate(3), S_OK);
    EXPECT_EQ(calc.Real(3), 1000);
    EXPECT_DOUBLE_EQ(calc.Real(113),
                     1000 * calc.Real(21) * calc.Real(108) * calc.Real(109) * calc.Real(111) / calc.Real(23));
  }
  for (int from : {230, 308, 160, 1000, 41}) {
    SCOPED_TRACE(testing::Message() << "a run from " << from << " only applies the final test");
    TestCalc calc;
    ASSERT_EQ(calc->calculate(0), S_OK);
    calc.Set(230, 25); // an input changed: nothing follows it
    const double u = calc.Real(59);
    EXPECT_EQ(calc->calculate(from), S_OK);
    EXPECT_EQ(calc.Real(59), u);
    calc.Set(107, NAN); // a shown result that is not finite
    EXPECT_EQ(calc->calculate(from), E_INVALIDARG);
    calc.Set(107, 1000);
    calc.Set(160, NAN); // a result that is not shown
    EXPECT_EQ(calc->calculate(from), S_OK);
  }
}

} // namespace
