// The shipped bevel tooth-thickness tolerance file, read by the plug-in's own lookups:
// a handful of cells against the standard's tables as published (the values below are
// copied from the tables, not from the file), and the file as a whole in the shape the
// lookups fix.
#include "Accuracy/GearTables.h"
#include "Accuracy/GearTolerances.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180;

class ShippedBevelTolerances : public ::testing::Test {
protected:
  void SetUp() override { SetGearDataFolder(std::filesystem::path(KY_SOURCE_DIR) / "data" / "Cogwise"); }
  void TearDown() override { SetGearDataFolder({}); }

  static AccuracyGrade Grade(int grade, char16_t mating, char16_t tolerance) {
    return {static_cast<BYTE>(grade), static_cast<BYTE>(grade), static_cast<BYTE>(grade), mating, tolerance};
  }
};

TEST_F(ShippedBevelTolerances, FileIsReadWhole) {
  const GearTable& table = GetGearTable(kBevelToothThicknessTolerancesLayout);
  ASSERT_TRUE(table.IsLoaded());
}

// Raw cells by their place in the layout (rows and columns as the README gives them).
TEST_F(ShippedBevelTolerances, CellsMatchThePublishedTables) {
  const GearTable& table = GetGearTable(kBevelToothThicknessTolerancesLayout);
  enum { EBase, EFactor, Runout, RunoutLimits, T };
  struct Cell {
    int section;
    int index;
    double expected; // NaN: a cell the tables leave empty
    const char* what;
  };
  const double none = std::nan("");
  const Cell cells[] = {
      {Runout, (7 - 4) * 9 + 0 * 3 + 0, 36, "F_r grade 7, m < 3.5, d <= 125"},
      {Runout, (11 - 4) * 9 + 2 * 3 + 2, 200, "F_r grade 11, 6.3-10, 400-800"},
      {Runout, (4 - 4) * 9 + 1 * 3 + 2, 20, "F_r grade 4, 3.5-6.3, 400-800"},
      {T, 0 * 15 + 7, 42, "T h, F_r up to 40"},
      {T, 4 * 15 + 1, 50, "T a, F_r up to 10 (below the row above, as published)"},
      {T, 4 * 15 + 14, 400, "T a, F_r up to 200"},
      {RunoutLimits, 7, 40, "limit of runout class 7"},
      {EBase, (0 * 3 + 0) * 3 + 0, 20, "E base delta <= 20, m < 3.5, d <= 125"},
      {EBase, (1 * 3 + 2) * 3 + 1, 55, "E base 20-45, 3.5-6.3, 400-800"},
      {EBase, (2 * 3 + 1) * 3 + 2, 34, "E base > 45, 6.3-10, 125-400"},
      {EFactor, 1 * 6 + 5, 5.5, "factor grade 7, kind A"},
      {EFactor, 0 * 6 + 1, 1.45, "factor grades 4-6, kind E"},
      {EFactor, 2 * 6 + 0, none, "factor grade 8, kind H (not allowed)"},
      {EFactor, 5 * 6 + 4, none, "factor grade 11, kind B (not allowed)"},
  };
  for (const Cell& cell : cells) {
    const double value = table.Value(cell.section, cell.index);
    if (std::isnan(cell.expected))
      EXPECT_TRUE(std::isnan(value)) << cell.what;
    else
      EXPECT_DOUBLE_EQ(value, cell.expected) << cell.what;
  }
}

// Through the lookups the geometry calls: E = base × factor and T by the runout class.
TEST_F(ShippedBevelTolerances, LookupsGiveTheTablesValues) {
  double E = 0;
  // Grade 7, kind H, m 3, d 100, delta 15°: base 20 µm × 1.0.
  EXPECT_EQ(BevelToothThicknessTolerances(E, Grade(7, u'H', u'h'), 3, 100, 15 * kDegree), 0);
  EXPECT_NEAR(E, 0.020, 1e-12);
  // Grade 7, kind A: 20 µm × 5.5.
  EXPECT_EQ(BevelToothThicknessTolerances(E, Grade(7, u'A', u'a'), 3, 100, 15 * kDegree), 0);
  EXPECT_NEAR(E, 0.110, 1e-12);
  // Grade 8, kind C, m 5, d 300, delta 30°: base 32 µm × 3.0.
  EXPECT_EQ(BevelToothThicknessTolerances(E, Grade(8, u'C', u'c'), 5, 300, 30 * kDegree), 0);
  EXPECT_NEAR(E, 0.096, 1e-12);

  double T = 0;
  // Grade 7, m 3, d 100: F_r 36, class up to 40; type h 42 µm, type a 110 µm.
  EXPECT_EQ(BevelToothThicknessTolerances(T, Grade(7, u'H', u'h'), 3, 100), 0);
  EXPECT_NEAR(T, 0.042, 1e-12);
  EXPECT_EQ(BevelToothThicknessTolerances(T, Grade(7, u'A', u'a'), 3, 100), 0);
  EXPECT_NEAR(T, 0.110, 1e-12);
  // Grade 9, m 8, d 500: F_r 125, class up to 125; type b 200 µm.
  EXPECT_EQ(BevelToothThicknessTolerances(T, Grade(9, u'B', u'b'), 8, 500), 0);
  EXPECT_NEAR(T, 0.200, 1e-12);
}

TEST_F(ShippedBevelTolerances, KindNotAllowedForTheGradeHasNoValue) {
  double E = 0;
  // Grade 8, kind H: the tables have no factor; the lookup says the kind is not allowed.
  EXPECT_EQ(BevelToothThicknessTolerances(E, Grade(8, u'H', u'h'), 3, 100, 15 * kDegree), -4);
  EXPECT_EQ(E, KYRCLC_UNDEFINED);
}

} // namespace
