// Every constant table of the gear math, cell by cell, reached through the function
// that reads it. The expected values are written out here as the strength method
// gives them, apart from the code's own copies.

#include "GearMath/GearMath.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(GearFactorTables, StandardSeriesMapOntoThemselves) {
  const std::vector<double> modules = {1,  1.25, 1.5, 2,  2.5, 3,  4,  5,  6,  8,  10,
                                       12, 16,   20,  25, 32,  40, 50, 60, 80, 100};
  // The loops below index the program's array by the size of the local list, so the sizes must
  // agree before any element is read.
  ASSERT_EQ(modules.size(), kStandardModules.size());
  for (size_t i = 0; i < modules.size(); ++i) {
    EXPECT_EQ(kStandardModules[i], modules[i]);
    // A member of the series has distance zero to itself, so the lookup must return it exactly.
    // The comparison is therefore exact, with no tolerance.
    EXPECT_EQ(NearestStandardModule(modules[i]), modules[i]);
  }
  const std::vector<double> widths = {0.2, 0.25, 0.32, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.1, 1.3,
                                      1.4, 1.6,  1.8,  2.0, 2.2, 2.6, 2.8, 3.2, 3.6, 4.0, 4.6, 5.2,
                                      6.0, 6.5,  7.0,  8.0, 9.0, 10,  12,  13,  14,  16,  18,  20};
  ASSERT_EQ(widths.size(), kCutterPointWidths.size());
  for (size_t i = 0; i < widths.size(); ++i) {
    EXPECT_EQ(kCutterPointWidths[i], widths[i]);
    EXPECT_EQ(NearestCutterPointWidth(widths[i]), widths[i]);
  }
  const std::vector<double> rollers = {1.302,  1.441, 1.553,  1.591,  1.732,  1.833,  2.02,   2.071,  2.217,  2.311,
                                       2.595,  2.866, 3.106,  3.177,  3.287,  3.31,   3.468,  3.58,   3.666,  4.091,
                                       4.141,  4.211, 4.4,    4.773,  5.176,  5.493,  6.212,  6.585,  8.282,  8.767,
                                       10.353, 10.95, 12.423, 13.133, 16.565, 17.362, 20.706, 21.863, 24.287, 26.231};
  // Only the array is compared here. The roller lookup returns an index instead of a diameter, so
  // it cannot be checked in the same way as the two series above.
  ASSERT_EQ(rollers.size(), kMeasuringRollerDiameters.size());
  for (size_t i = 0; i < rollers.size(); ++i)
    EXPECT_EQ(kMeasuringRollerDiameters[i], rollers[i]);
}

TEST(GearFactorTables, LoadFactorsMu) {
  const double muH[5] = {0.5, 0.25, 0.18, 0.125, 0.063};
  const double muF6[5] = {0.3, 0.143, 0.065, 0.038, 0.013};
  const double muF9[5] = {0.2, 0.1, 0.063, 0.016, 0.004};
  // The regime is the column index, 0 to 4, and q_F only selects between the two bending rows.
  for (int regime = 0; regime < 5; ++regime) {
    EXPECT_EQ(ContactLoadFactorMuH(regime), muH[regime]) << regime;
    EXPECT_EQ(BendingLoadFactorMuF(regime, 6), muF6[regime]) << regime;
    EXPECT_EQ(BendingLoadFactorMuF(regime, 9), muF9[regime]) << regime;
    // Any q_F other than 6 takes the second row.
    EXPECT_EQ(BendingLoadFactorMuF(regime, 7), muF9[regime]) << regime;
  }
}

TEST(GearFactorTables, ToothErrorFactor) {
  struct Case {
    bool helical, modified;
    double soft, hard;
  };
  // The modified flag matters for teeth that are not helical: 0.06 drops to 0.04 and 0.14 to 0.10.
  // Helical teeth give 0.02 and 0.04 with either flag value.
  const std::vector<Case> cases = {
      {false, false, 0.06, 0.14}, {false, true, 0.04, 0.10}, {true, false, 0.02, 0.04}, {true, true, 0.02, 0.04}};
  for (const Case& c : cases) {
    EXPECT_EQ(ToothErrorFactor(c.helical, c.modified, 300, 400), c.soft);
    EXPECT_EQ(ToothErrorFactor(c.helical, c.modified, 400, 350), c.soft); // 350 is not above 350
    // The hard value needs both gears above 350. The pair 351 and 400 qualifies, while 300 with
    // 400 and 400 with 350 stay on the soft value.
    EXPECT_EQ(ToothErrorFactor(c.helical, c.modified, 351, 400), c.hard);
  }
}

TEST(GearFactorTables, DynamicFactorsByModuleBandAndGrade) {
  const double g0[3][6] = {
      {2.8, 3.8, 4.7, 5.6, 7.3, 10.0}, {3.1, 4.2, 5.3, 6.1, 8.2, 11.0}, {3.7, 4.8, 6.4, 7.3, 10.0, 13.5}};
  const double force[3][6] = {
      {85, 160, 240, 380, 700, 1200}, {105, 194, 310, 410, 880, 1500}, {150, 250, 450, 590, 1050, 1800}};
  // Two modules per band, the band edges among them: below 3.55, 3.55 to 10, above 10.
  const double modules[3][2] = {{1, 3.54}, {3.55, 10}, {10.01, 20}};
  for (int band = 0; band < 3; ++band) {
    for (double m : modules[band]) {
      for (int column = 0; column < 6; ++column) {
        // Column 0 stands for grade 5 and column 5 for grade 10. In the middle band, grade 7 is
        // column 2 and gives 5.3 for the factor and 310 for the force limit.
        const double grade = 5 + column;
        EXPECT_EQ(AccuracyFactorG0(m, grade), g0[band][column]) << m << " " << grade;
        EXPECT_EQ(MaxSpecificDynamicForce(m, grade), force[band][column]) << m << " " << grade;
        // The integer part of the grade counts.
        EXPECT_EQ(AccuracyFactorG0(m, grade + 0.9), g0[band][column]) << m << " " << grade;
      }
      // Grades outside 5 to 10 take the nearest column.
      EXPECT_EQ(AccuracyFactorG0(m, 4), g0[band][0]);
      // Grade 12 lies past the last column, so it reads the grade 10 value, 1200 in the lowest
      // band. This is a clamp, unlike the pitch deviation lookup, which gives NaN outside its
      // grades.
      EXPECT_EQ(MaxSpecificDynamicForce(m, 12), force[band][5]);
    }
  }
}

TEST(GearFactorTables, ToothLoadDistributionLines) {
  // Each row holds a slope and an intercept, and the factor is v times the slope plus the
  // intercept. For grade 7 and v = 12.5 that is 12.5 × 0.005 + 1.02 = 1.0825.
  const double lines[6][2] = {{0.001, 0.996}, {0.00256, 1.0}, {0.005, 1.02},
                              {0.008, 1.052}, {0.012, 1.1},   {0.017, 1.165}};
  // The speed must not be zero, or the slopes would drop out and only the intercepts would be
  // tested.
  const double v = 12.5;
  struct Case {
    double grade;
    int line;
  };
  const std::vector<Case> cases = {{3, 0}, {5, 0}, {5.5, 0}, {6, 1},  {6.9, 1}, {7, 2},
                                   {8, 3}, {9, 4}, {9.9, 4}, {10, 5}, {12, 5}};
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(ToothLoadDistributionFactor(c.grade, v, true), v * lines[c.line][0] + lines[c.line][1]) << c.grade;
}

TEST(GearFactorTables, BasePitchDeviationLimits) {
  // A row is the diameter band times 3 plus the module band, and a column is the grade minus 4.
  // For d = 125.01, m = 3.5 and grade 4 that is row 4, column 0, which holds 5.5.
  const double table[9][8] = {
      {4, 6, 10, 14, 20, 28, 40, 56},   {5, 8, 13, 18, 25, 36, 50, 71},   {5.5, 10, 14, 20, 28, 40, 56, 80},
      {4.5, 7, 11, 16, 22, 32, 45, 63}, {5.5, 9, 14, 20, 28, 40, 56, 80}, {6, 10, 16, 22, 32, 45, 63, 90},
      {5, 8, 13, 18, 25, 36, 50, 71},   {5.5, 9, 14, 20, 28, 40, 56, 80}, {7, 11, 18, 25, 36, 50, 71, 100}};
  // Band members, edges included: d ≤ 125, 125 < d ≤ 400, d > 400; m < 3.5, 3.5 ≤ m < 6.3, m ≥ 6.3.
  const double diameters[3][2] = {{50, 125}, {125.01, 400}, {400.01, 2000}};
  const double modules[3][2] = {{1, 3.49}, {3.5, 6.29}, {6.3, 20}};
  for (int dBand = 0; dBand < 3; ++dBand) {
    for (double d : diameters[dBand]) {
      for (int mBand = 0; mBand < 3; ++mBand) {
        for (double m : modules[mBand]) {
          for (int grade = 4; grade <= 11; ++grade)
            EXPECT_EQ(PitchDeviationLimit(d, m, grade), table[dBand * 3 + mBand][grade - 4])
                << "d " << d << " m " << m << " grade " << grade;
        }
      }
    }
  }
  // The fraction of the grade is cut off: 7.8 reads grade 7, so row 0, column 3 gives 14 and not
  // the 20 of grade 8.
  EXPECT_EQ(PitchDeviationLimit(100, 2, 7.8), 14);
}

TEST(GearFactorTables, RecommendedWidthRatio) {
  const double softFirst[9] = {0.55, 0.6, 0.9, 0.8, 0.8, 1.1, 0.25, 1.0, 1.1};
  const double softSecond[9] = {0.7, 0.8, 1.025, 1.25, 1.25, 1.6, 1.25, 1.6, 1.6};
  const double hardFirst[9] = {0.4, 0.45, 0.65, 0.55, 0.6, 0.8, 0.25, 0.7, 0.8};
  const double hardSecond[9] = {0.55, 0.55, 0.8, 0.8, 0.8, 1.0, 1.0, 0.8, 1.0};
  for (int scheme = 0; scheme < 9; ++scheme) {
    // One gear below 350 HV is enough for the soft rows, whichever side it is on, and 349.9 tests
    // the edge. Exactly 350 already counts as hard here, while in the tooth error and load
    // concentration lookups 350 is still soft. The two comparisons must not be merged.
    for (auto [HV1, HV2] : {std::pair{300.0, 400.0}, std::pair{400.0, 349.9}}) {
      const auto [first, second] = RecommendedWidthRatio(scheme, HV1, HV2);
      EXPECT_EQ(first, softFirst[scheme]) << scheme;
      EXPECT_EQ(second, softSecond[scheme]) << scheme;
    }
    // Both at least 350 HV: the second rows.
    for (auto [HV1, HV2] : {std::pair{350.0, 350.0}, std::pair{500.0, 400.0}}) {
      const auto [first, second] = RecommendedWidthRatio(scheme, HV1, HV2);
      EXPECT_EQ(first, hardFirst[scheme]) << scheme;
      EXPECT_EQ(second, hardSecond[scheme]) << scheme;
    }
  }
}

// c3 ψ³ + c2 ψ² + c1 ψ + c0 evaluated at four ψ pins all four coefficients.
double CubicAt(const double (&c)[4], double psi) {
  // Coefficients run from the cube down to the constant, so the rows of the tables below must keep
  // that order.
  return c[0] * psi * psi * psi + c[1] * psi * psi + c[2] * psi + c[3];
}
// Two different cubics can agree at no more than three points, so four distinct values are the
// minimum. At 0 only the constant term remains, which checks c[3] on its own.
constexpr double kPsis[] = {0, 0.4, 1, 1.6};

TEST(GearFactorTables, SpurLoadConcentrationCubics) {
  // The scheme number is the row index. Schemes 2 and 4 share one curve and so do 3 and 6, in both
  // sets, so the repeated rows are intended data and must be changed together.
  const double set1[9][4] = {
      {0.1010703, 0.1036486, 0.3990022, 1.0002255}, {0.0201745, 0.0990103, 0.2532484, 0.9999292},
      {0.0109606, 0.0203315, 0.123492, 0.9993332},  {0.0149357, 0.0018677, 0.0587402, 1.0000066},
      {0.0109606, 0.0203315, 0.123492, 0.9993332},  {0.0146911, -0.0179335, 0.0364357, 0.9992738},
      {0.0149357, 0.0018677, 0.0587402, 1.0000066}, {0.0181097, -0.005069, 0.0876017, 0.999841},
      {0.0028695, 0.0251805, 0.0231131, 1.0003431}};
  const double set2[9][4] = {{0, 0, 1.1111111, 1.0},
                             {0.3209718, 0.3462574, 0.4107682, 1.0002761},
                             {-0.023421, 0.165837, 0.2404394, 0.9992628},
                             {-0.0400707, 0.1750278, 0.0573566, 1.0002366},
                             {-0.023421, 0.165837, 0.2404394, 0.9992628},
                             {0.0086531, 0.0434957, 0.0083341, 0.9998402},
                             {-0.0400707, 0.1750278, 0.0573566, 1.0002366},
                             {-0.0035273, 0.1170966, 0.1609764, 0.9997154},
                             {-0.0060269, 0.097581, 0.0252749, 0.9999549}};
  for (int scheme = 0; scheme < 9; ++scheme) {
    for (double psi : kPsis) {
      // Set 1 when either gear is at most 350 HV.
      EXPECT_NEAR(LoadConcentrationFactor(scheme, psi, 350, 500), CubicAt(set1[scheme], psi), 1e-12) << scheme;
      EXPECT_NEAR(LoadConcentrationFactor(scheme, psi, 500, 200), CubicAt(set1[scheme], psi), 1e-12) << scheme;
      // Both hardnesses must exceed 350 for the second set, and 350.1 is just enough. The two
      // calls above stay on the first set with one gear at 350 or at 200.
      EXPECT_NEAR(LoadConcentrationFactor(scheme, psi, 350.1, 500), CubicAt(set2[scheme], psi), 1e-12) << scheme;
    }
  }
}

TEST(GearFactorTables, BevelBendingConcentrationCubics) {
  const double rows[12][4] = {
      {0.0138889, 0.1928571, 0.6550992, 0.9991667},  {-0.0107257, 0.1312953, 0.3460379, 0.999238},
      {-0.0399241, 0.1516728, 0.071924, 1.001273},   {0.0580808, 0.0467532, 0.3332937, 0.9993485},
      {-0.0429293, 0.1159091, 0.1527778, 0.9999091}, {0.0269094, 0.0159845, 0.0473145, 1.0000976},
      {0.1388889, 0.5297619, 1.1742063, 1.0008333},  {0.0816498, 0.1181457, 0.6844901, 0.9978889},
      {-0.0463915, 0.2206157, 0.1820613, 1.0012361}, {0, 0.125, 0.6334524, 0.9971667},
      {0.1069024, 0.0310245, 0.3382528, 0.9984949},  {-0.0444947, 0.1730426, 0.0559187, 1.0007884}};
  struct Case {
    int row;
    double HV1, HV2;
    int gearType, scheme, bearing;
  };
  // Row = 6 when both are above 350 HV, + 3 for circular teeth, + 2 for schemes 4 and 5,
  // else + 1 for roller bearings.
  const std::vector<Case> cases = {
      {0, 300, 400, 0, 1, 0},  {1, 300, 400, 0, 1, 1}, {2, 300, 300, 0, 4, 0}, {2, 300, 300, 0, 5, 1},
      {3, 400, 300, 3, 2, 0},  {4, 400, 300, 3, 2, 1}, {5, 350, 400, 3, 4, 1}, {6, 351, 400, 0, 3, 0},
      {7, 400, 400, 0, 3, 1},  {8, 400, 400, 1, 5, 0}, {9, 400, 400, 3, 1, 0}, {10, 400, 400, 3, 1, 1},
      {11, 400, 400, 3, 4, 1},
  };
  // Each case is evaluated at all four ψ, so a wrong row cannot pass by matching at a single point
  // such as ψ = 0, where the rows differ only in their constants near 1.
  for (const Case& c : cases) {
    for (double psi : kPsis)
      EXPECT_NEAR(BevelBendingConcentrationFactor(psi, c.gearType, c.scheme, c.bearing, c.HV1, c.HV2),
                  CubicAt(rows[c.row], psi), 1e-12)
          << "row " << c.row << " psi " << psi;
  }
}

} // namespace
