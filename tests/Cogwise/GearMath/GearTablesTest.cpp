// Table files of the accuracy standards: the reader, and the lookups with files that
// are missing, refused, or filled with values that name their own cell.

#include "Accuracy/GearTables.h"
#include "Accuracy/GearTolerances.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <numbers>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Writes small table files into a temporary folder and checks that the gear accuracy lookups and
// the text reader beneath them return the expected cells, statuses and errors. The generator
// functions build each file from numbers that encode their own row and column, so a wrong band or
// class shows up as a different number. The fixture points the process-wide data folder at its own
// folder, and tests write files before calling the lookups. Setting that folder also discards
// tables already read, so it has to follow every change on disk. The reader tests at the end pass
// text straight to the parser and use no folder.
constexpr double kOneDegree = std::numbers::pi / 180;
constexpr double kU = KYRCLC_UNDEFINED;

// A section whose values come from a function of their index ("-" for NaN).
std::string Section(const char* name, int count, const std::function<double(int)>& value) {
  // Each section is a bracketed name followed by its values, eight to a line. std::to_string
  // prints six decimals, enough for the generated numbers, which have at most three; a finer value
  // would be rounded in the file and no longer match its expectation.
  std::string text = std::string("[") + name + "]\n";
  for (int i = 0; i < count; ++i) {
    const double v = value(i);
    text += std::isnan(v) ? std::string("-") : std::to_string(v);
    text += (i % 8 == 7) ? "\n" : " ";
  }
  // The closing line break keeps the next section's heading off the last line of values when
  // sections are concatenated.
  return text + "\n";
}

// NaN stands for a cell without a value: Section writes it as "-", and the reader gives it back as
// NaN.
constexpr double kEmpty = std::numeric_limits<double>::quiet_NaN();

// Values that name their cell, so that a lookup's result shows which cell it read.
std::string RunoutFile() {
  // 72 cells are 9 band rows of 8 grades, with k = (d band * 3 + m band) * 8 + grade - 4. Grade 7
  // with both middle bands is k = 4 * 8 + 3 = 35, which holds 355.
  return "# runout tolerance base, rows d band x m band, columns grades 4-11\n" +
         Section("values", 72, [](int k) { return 10.0 * k + 5; });
}

std::string DiameterLimits() {
  // Eight upper limits separate nine diameter bands, the ninth taking whatever lies above 630.
  // That is why the tables indexed by diameter have rows of nine.
  return Section("d_limits", 8, [](int i) {
    const double limits[8] = {80, 125, 180, 250, 315, 400, 500, 630};
    return limits[i];
  });
}

std::string ChordFile() {
  // E has 23 mating classes of 9 diameter bands, and its very last cell, class 22 at band 8, is
  // left empty. T has 15 runout classes of 8 tolerance letters, one class more than the 14 limits.
  return DiameterLimits() +
         Section("E", 207, [](int k) { return k == 22 * 9 + 8 ? kEmpty : (k / 9) * 10 + (k % 9) + 0.5; }) +
         Section("runout_limits", 14, [](int i) { return 50.0 * (i + 1); }) +
         Section("T", 120, [](int k) { return 1000.0 + (k / 8) * 10 + (k % 8); });
}

std::string NormalFile() {
  // Here the runout has 15 limits and so 16 classes. The last two sections run the other way round
  // from T in the chord file: 8 letters as rows, each with 16 classes.
  return DiameterLimits() + Section("o1", 207, [](int k) { return 2000.0 + (k / 9) * 10 + (k % 9); }) +
         Section("runout_limits", 15, [](int i) { return 50.0 * (i + 1); }) +
         Section("o2", 16, [](int k) { return 3000.0 + k; }) +
         Section("o3", 128, [](int k) { return 4000.0 + (k / 16) * 100 + (k % 16); }) +
         Section("o4", 128, [](int k) { return 5000.0 + (k / 16) * 100 + (k % 16); });
}

std::string BevelThicknessFile() {
  // E_base is 9 rows by 3 cone angle bands and E_factor is 6 grade classes by 6 mating letters.
  // The runout section is ordered by grade first, then module, then diameter, unlike the separate
  // runout file, so the same k names a different cell in each.
  return Section("E_base", 27, [](int k) { return 10.0 * (k / 3) + (k % 3) + 1; }) +
         Section("E_factor", 36, [](int k) { return 1 + (k / 6) * 0.1 + (k % 6) * 0.01; }) +
         Section("runout", 72, [](int k) { return 10.0 * k + 5; }) +
         Section("runout_limits", 14, [](int i) { return 50.0 * (i + 1); }) +
         Section("T", 75, [](int k) { return 100.0 * (k / 15) + (k % 15) + 1; });
}

std::string HeadAngleFile() {
  // Thresholds are 10, 12, 14 and so on. Six, seven and eight of them give 7, 8 and 9 rows,
  // stacked in that order: rows 0-6 below 15°, 7-14 above 29° and 15-23 between, 24 rows of 5
  // columns in all.
  const auto limits = [](int i) { return 10.0 + 2 * i; };
  // Row 3, column 2 holds a zero and row 4, column 2 nothing.
  return Section("z_limits_below15", 6, limits) + Section("z_limits_above29", 7, limits) +
         Section("z_limits_between", 8, limits) +
         Section("K_a1", 120,
                 [](int k) {
                   return k == 3 * 5 + 2 ? 0.0 : (k == 4 * 5 + 2 ? kEmpty : 1 + (k / 5) * 0.01 + (k % 5) * 0.001);
                 }) +
         Section("K_a2", 120, [](int k) { return 2 + (k / 5) * 0.01 + (k % 5) * 0.001; });
}

// Gives each test an empty folder of its own as the gear data folder. Process id and test name are
// both part of the folder name, so test processes running side by side do not overwrite each
// other's files.
class GearTableFiles : public ::testing::Test {
protected:
  void SetUp() override {
    m_folder = fs::temp_directory_path() / ("cogwise-tables-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears leftovers of an earlier run that had the same process id and was stopped before
    // TearDown.
    fs::remove_all(m_folder);
    fs::create_directories(m_folder);
    SetGearDataFolder(m_folder);
  }
  void TearDown() override {
    // The folder setting outlives the fixture, so it is reset here; later tests would otherwise
    // look in a deleted folder.
    SetGearDataFolder({});
    fs::remove_all(m_folder);
  }
  void Write(const char* name, const std::string& text) {
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the folder is set again. Binary mode keeps the bytes exactly as given.
    std::ofstream(m_folder / name, std::ios::binary) << text;
    SetGearDataFolder(m_folder); // forget what was read before
  }
  void WriteAll() {
    Write("RunoutToleranceBase.txt", RunoutFile());
    Write("ConstantChordDeviations.txt", ChordFile());
    Write("CommonNormalDeviations.txt", NormalFile());
    Write("BevelToothThicknessTolerances.txt", BevelThicknessFile());
    Write("BevelHeadAngleCoefficients.txt", HeadAngleFile());
  }

  fs::path m_folder;
};

// The first grade selects the runout cell in the cylindrical lookups; the second selects the
// mating class and, for bevel gears, the runout as well. The capital letter is the mating letter,
// the small one the tolerance letter.
const AccuracyGrade k7B = {7, 7, 7, u'B', u'b'};

TEST_F(GearTableFiles, WithoutFilesEveryLookupHasNoValue) {
  EXPECT_EQ(RunoutToleranceBase(k7B, 4, 200), kU);
  // The outputs start at 0 so that the undefined marker can only come from the lookup writing it.
  double E = 0, T = 0;
  ConstantChordDeviations(E, T, k7B, 4, 200);
  EXPECT_EQ(E, kU);
  EXPECT_EQ(T, kU);
  double o[4] = {};
  CommonNormalDeviations(o[0], o[1], o[2], o[3], k7B, 4, 200);
  for (double v : o)
    EXPECT_EQ(v, kU);

  // In range the bevel lookups say "no value"; the range statuses still come first.
  EXPECT_EQ(BevelToothThicknessTolerances(E, k7B, 4, 200, 30 * kOneDegree), kGearToleranceNoValue);
  EXPECT_EQ(E, kU);
  EXPECT_EQ(BevelToothThicknessTolerances(E, k7B, 0.5, 200, 30 * kOneDegree), -1);
  EXPECT_EQ(E, kU);
  // The overload without a cone angle yields the tolerance T, the one with it the thinning E.
  EXPECT_EQ(BevelToothThicknessTolerances(T, k7B, 4, 200), kGearToleranceNoValue);
  EXPECT_EQ(T, kU);
  EXPECT_EQ(BevelToothThicknessTolerances(T, k7B, 4, 900), -2);

  double Ka1 = 0, Ka2 = 0;
  EXPECT_FALSE(BevelHeadAngleCoefficients(Ka1, Ka2, 2, 20 * kOneDegree, 20));
  EXPECT_EQ(Ka1, kU);
  EXPECT_EQ(Ka2, kU);
}

TEST_F(GearTableFiles, RunoutToleranceBaseIndexing) {
  Write("RunoutToleranceBase.txt", RunoutFile());
  struct Case {
    int grade1;
    double m, d;
    int row, column;
  };
  // Row is d band * 3 + m band. Diameters of exactly 125 and 400 stay in the lower band, whereas
  // modules of exactly 3.5 and 6.3 move to the upper one; grades above 11 count as 11.
  const std::vector<Case> cases = {
      {7, 4, 200, 4, 3},    {4, 1, 50, 0, 0},      {11, 8, 500, 8, 7},
      {2, 3.49, 125, 0, 0}, // grade below 4 counts as 4
      {15, 6.3, 400, 5, 7}, {5, 3.5, 400.5, 7, 1}, {6, 6.29, 125.5, 4, 2},
  };
  for (const Case& c : cases) {
    // The second grade is 1, so a lookup reading it instead of the first would end up in the grade
    // 4 column.
    const AccuracyGrade record = {static_cast<BYTE>(c.grade1), 1, 1, u'B', u'b'};
    EXPECT_EQ(RunoutToleranceBase(record, c.m, c.d), 10.0 * (c.row * 8 + c.column) + 5)
        << c.grade1 << " " << c.m << " " << c.d;
  }
}

TEST(GearTolerances, MatingLetterClasses) {
  struct Case {
    WCHAR letter;
    int grades[7]; // classes for grade 2 = 5, 6, 7, 9, 10, 11, 12
  };
  // Grades up to 6 share a letter's first class and each further grade adds one until the letter's
  // last class, which higher grades keep. For B, grade 7 is 12, grade 9 is 14, and grades 11 and
  // 12 are both 16. An unknown letter returns the third argument, here -9.
  const std::vector<Case> cases = {
      {u'A', {17, 17, 18, 20, 21, 22, 22}}, {u'B', {11, 11, 12, 14, 15, 16, 16}}, {u'C', {7, 7, 8, 10, 10, 10, 10}},
      {u'D', {4, 4, 5, 6, 6, 6, 6}},        {u'E', {2, 2, 3, 3, 3, 3, 3}},        {u'H', {0, 0, 1, 1, 1, 1, 1}},
      {u'X', {-9, -9, -9, -9, -9, -9, -9}},
  };
  const int grades[7] = {5, 6, 7, 9, 10, 11, 12};
  for (const Case& c : cases) {
    for (int i = 0; i < 7; ++i)
      EXPECT_EQ(MatingLetterClass(c.letter, grades[i], -9), c.grades[i]) << static_cast<char>(c.letter) << grades[i];
  }
  EXPECT_EQ(MatingLetterClass(u'C', 8, 0), 9);
}

TEST_F(GearTableFiles, ConstantChordIndexing) {
  WriteAll();
  struct Case {
    const char* name;
    AccuracyGrade record;
    double m, d;
    double E, T;
  };
  // Expected values are divided by 1000 because the files hold thousandths of the returned unit.
  // The diameter also moves the runout and so T: d 700 gives cell 59, runout 595, which is class
  // 11. The last case shows that an empty E cell does not stop T from being found.
  const std::vector<Case> cases = {
      // B at grade 2 = 7 is class 12; d 200 is band 3; runout 355 is class 7; 'b' is column 3.
      {"7-B", k7B, 4, 200, (120 + 3 + 0.5) / 1000, (1000 + 70 + 3) / 1000.0},
      {"diameter past the last limit", k7B, 4, 700, (120 + 8 + 0.5) / 1000, (1000 + 110 + 3) / 1000.0},
      {"diameter on a limit", k7B, 4, 80, (120 + 0 + 0.5) / 1000, (1000 + 20 + 3) / 1000.0},
      {"runout past every limit", {11, 7, 7, u'B', u'h'}, 8, 500, (120 + 6 + 0.5) / 1000, (1000 + 140 + 0) / 1000.0},
      {"other mating letter: class 0", {7, 7, 7, u'X', u'x'}, 4, 200, (0 + 3 + 0.5) / 1000, (1000 + 70 + 7) / 1000.0},
      {"tolerance letter without a column", {7, 7, 7, u'B', u'q'}, 4, 200, (120 + 3 + 0.5) / 1000, kU},
      {"empty cell", {7, 12, 7, u'A', u'a'}, 4, 700, kU, (1000 + 110 + 4) / 1000.0},
  };
  for (const Case& c : cases) {
    double E = 0, T = 0;
    // The runout base is looked up inside this call, so T needs two files while E needs just the
    // chord file.
    ConstantChordDeviations(E, T, c.record, c.m, c.d);
    EXPECT_DOUBLE_EQ(E, c.E) << c.name;
    EXPECT_DOUBLE_EQ(T, c.T) << c.name;
  }
}

TEST_F(GearTableFiles, CommonNormalIndexing) {
  WriteAll();
  double o1 = 0, o2 = 0, o3 = 0, o4 = 0;
  CommonNormalDeviations(o1, o2, o3, o4, k7B, 4, 200);
  EXPECT_DOUBLE_EQ(o1, (2000 + 123) / 1000.0);
  EXPECT_DOUBLE_EQ(o2, (3000 + 7) / 1000.0);
  EXPECT_DOUBLE_EQ(o3, (4000 + 300 + 7) / 1000.0);
  EXPECT_DOUBLE_EQ(o4, (5000 + 300 + 7) / 1000.0);

  // Another mating letter is class 22 here; runout 715 is class 14 of 15 limits.
  CommonNormalDeviations(o1, o2, o3, o4, {11, 7, 7, u'X', u'a'}, 8, 500);
  // d 500 lies on the seventh limit and is therefore band 6: 22 * 10 + 6 = 226.
  EXPECT_DOUBLE_EQ(o1, (2000 + 226) / 1000.0);
  EXPECT_DOUBLE_EQ(o2, (3000 + 14) / 1000.0);
  EXPECT_DOUBLE_EQ(o3, (4000 + 400 + 14) / 1000.0);
  EXPECT_DOUBLE_EQ(o4, (5000 + 400 + 14) / 1000.0);

  // Without the runout base table the runout class is unknown.
  fs::remove(m_folder / "RunoutToleranceBase.txt");
  // Deleting the file is not enough, since the table read earlier would still be in use; setting
  // the folder again drops it.
  SetGearDataFolder(m_folder);
  CommonNormalDeviations(o1, o2, o3, o4, k7B, 4, 200);
  // The first value depends on mating class and diameter alone, so it survives the loss of the
  // runout table.
  EXPECT_DOUBLE_EQ(o1, (2000 + 123) / 1000.0);
  EXPECT_EQ(o2, kU);
  EXPECT_EQ(o3, kU);
  EXPECT_EQ(o4, kU);
}

TEST_F(GearTableFiles, BevelThinningAndStatus) {
  WriteAll();
  // m 4 and d 200 are band 1 each: base row 4; δ 30° is band 1: base 42.
  const auto expectedE = [](int baseRow, int deltaBand, int gradeClass, int letter) {
    // Base cell times factor cell, scaled by 0.001. For 7-B at 30° that is 42 * (1 + 0.1 + 0.04) =
    // 47.88, so 0.04788. The base row is m band * 3 + d band.
    return 0.001 * (10.0 * baseRow + deltaBand + 1) * (1 + gradeClass * 0.1 + letter * 0.01);
  };
  struct Case {
    const char* name;
    AccuracyGrade record;
    double m, d, deltaDeg;
    int status;
    double E;
  };
  // Out-of-range input still gets a value from the nearest band, and the status tells what was out
  // of range: -1 module, -2 diameter, -3 cone angle, -4 a grade the mating letter does not cover.
  // An unknown letter also gives -4, but without a value.
  const std::vector<Case> cases = {
      {"7-B", k7B, 4, 200, 30, 0, expectedE(4, 1, 1, 4)},
      {"cone angle band 0", k7B, 4, 200, 20, 0, expectedE(4, 0, 1, 4)},
      {"cone angle past 45", k7B, 4, 200, 46, -3, expectedE(4, 2, 1, 4)},
      {"module below 1", k7B, 0.5, 200, 30, -1, expectedE(1, 1, 1, 4)},
      {"module above 10", k7B, 10.5, 200, 30, -1, expectedE(7, 1, 1, 4)},
      {"diameter above 800", k7B, 4, 801, 30, -2, expectedE(5, 1, 1, 4)},
      {"module and diameter: module first", k7B, 11, 900, 30, -1, expectedE(8, 1, 1, 4)},
      {"grade 2 below 4", {7, 3, 7, u'A', u'a'}, 2, 100, 10, -4, expectedE(0, 0, 0, 5)},
      {"grade 2 above 11", {7, 12, 7, u'A', u'a'}, 2, 100, 10, -4, expectedE(0, 0, 5, 5)},
      {"H at grade 7", {7, 7, 7, u'H', u'h'}, 2, 100, 10, 0, expectedE(0, 0, 1, 0)},
      {"H at grade 8", {7, 8, 7, u'H', u'h'}, 2, 100, 10, -4, expectedE(0, 0, 2, 0)},
      {"E at grade 8", {7, 8, 7, u'E', u'h'}, 2, 100, 10, -4, expectedE(0, 0, 2, 1)},
      {"D at grade 8", {7, 8, 7, u'D', u'd'}, 2, 100, 10, 0, expectedE(0, 0, 2, 2)},
      {"D at grade 9", {7, 9, 7, u'D', u'd'}, 2, 100, 10, -4, expectedE(0, 0, 3, 2)},
      {"C at grade 10", {7, 10, 7, u'C', u'c'}, 2, 100, 10, -4, expectedE(0, 0, 4, 3)},
      {"B at grade 10", {7, 10, 7, u'B', u'b'}, 2, 100, 10, 0, expectedE(0, 0, 4, 4)},
      {"B at grade 11", {7, 11, 7, u'B', u'b'}, 2, 100, 10, -4, expectedE(0, 0, 5, 4)},
      {"A at grade 11", {7, 11, 7, u'A', u'a'}, 2, 100, 10, 0, expectedE(0, 0, 5, 5)},
      {"grade 5 is class 0", {7, 5, 7, u'A', u'a'}, 2, 100, 10, 0, expectedE(0, 0, 0, 5)},
      {"unknown mating letter", {7, 7, 7, u'X', u'a'}, 2, 100, 10, -4, kU},
  };
  for (const Case& c : cases) {
    double E = 0;
    EXPECT_EQ(BevelToothThicknessTolerances(E, c.record, c.m, c.d, c.deltaDeg * kOneDegree), c.status) << c.name;
    // The undefined marker has to match exactly, while computed values are allowed the few units
    // of rounding that EXPECT_DOUBLE_EQ accepts.
    if (c.E == kU)
      EXPECT_EQ(E, kU) << c.name;
    else
      EXPECT_DOUBLE_EQ(E, c.E) << c.name;
  }
}

TEST_F(GearTableFiles, BevelThicknessToleranceAndStatus) {
  WriteAll();
  struct Case {
    const char* name;
    AccuracyGrade record;
    double m, d;
    int status;
    double T;
  };
  // Runout cell k = (grade - 4) * 9 + m band * 3 + d band holds 10 k + 5; its class is
  // the first limit 50 (i + 1) it does not exceed; T cell holds 100 letter + class + 1.
  const std::vector<Case> cases = {
      {"7-B", k7B, 4, 200, 0, (100 * 3 + 6 + 1) / 1000.0}, // k 31, 315: class 6
      {"grade clamped to 4", {7, 2, 7, u'B', u'h'}, 1, 100, 0, (0 + 0 + 1) / 1000.0},
      {"grade clamped to 11, runout past the limits", {7, 14, 7, u'A', u'a'}, 8, 500, 0, (400 + 14 + 1) / 1000.0},
      {"module above 10", k7B, 11, 200, -1, (100 * 3 + 6 + 1) / 1000.0}, // k 34, 345: class 6
      {"diameter above 800", k7B, 4, 900, -2, (100 * 3 + 6 + 1) / 1000.0},
      {"letter without a column", {7, 7, 7, u'B', u'x'}, 4, 200, kGearToleranceNoValue, kU},
  };
  for (const Case& c : cases) {
    double T = 0;
    // The second grade picks the runout here: grade 2 counts as 4, cell 0 holds 5, and that is
    // class 0. Reading the first grade, 7, would give cell 27, 275 and class 5.
    EXPECT_EQ(BevelToothThicknessTolerances(T, c.record, c.m, c.d), c.status) << c.name;
    if (c.T == kU)
      EXPECT_EQ(T, kU) << c.name;
    else
      EXPECT_DOUBLE_EQ(T, c.T) << c.name;
  }
}

TEST_F(GearTableFiles, BevelHeadAngleCoefficients) {
  WriteAll();
  struct Case {
    const char* name;
    double uvb, betaDeg, zvb1;
    bool ok;
    double Ka1, Ka2;
  };
  const auto cell = [](double base, int row, int column) { return base + row * 0.01 + column * 0.001; };
  // The row is the group's first row plus the number of thresholds that zvb1 reaches: 13 reaches
  // 10 and 12, hence row 2. Both 15° and 29° belong to the middle group. A zero coefficient fails
  // with both outputs 1, an empty one with both undefined, even though K_a2 has a value in that
  // cell.
  const std::vector<Case> cases = {
      {"below 15°, two thresholds", 2, 10, 13, true, cell(1, 2, 2), cell(2, 2, 2)},
      {"below 15°, none reached", 1.2, 10, 9, true, cell(1, 0, 0), cell(2, 0, 0)},
      {"below 15°, all six", 1.25, 10, 40, true, cell(1, 6, 1), cell(2, 6, 1)},
      {"above 29°, all seven", 5, 35, 30, true, cell(1, 14, 4), cell(2, 14, 4)},
      {"above 29°, threshold reached exactly", 3.99, 30, 10, true, cell(1, 8, 3), cell(2, 8, 3)},
      {"between at 15°", 1.6, 15, 9, true, cell(1, 15, 2), cell(2, 15, 2)},
      {"between at 29°, all eight", 4, 29, 24, true, cell(1, 23, 4), cell(2, 23, 4)},
      {"a zero in the table", 2, 10, 14, false, 1, 1},
      {"an empty cell", 2, 10, 16, false, kU, kU},
  };
  for (const Case& c : cases) {
    double Ka1 = 0, Ka2 = 0;
    EXPECT_EQ(BevelHeadAngleCoefficients(Ka1, Ka2, c.uvb, c.betaDeg * kOneDegree, c.zvb1), c.ok) << c.name;
    EXPECT_DOUBLE_EQ(Ka1, c.Ka1) << c.name;
    EXPECT_DOUBLE_EQ(Ka2, c.Ka2) << c.name;
  }
}

TEST_F(GearTableFiles, RefusedFileLeavesTheTableEmpty) {
  // Three values where the layout asks for 72: the whole file is refused, not read in part.
  Write("RunoutToleranceBase.txt", "[values]\n1 2 3\n");
  EXPECT_EQ(RunoutToleranceBase(k7B, 4, 200), kU);
  // A corrected file is read after the folder is set again.
  Write("RunoutToleranceBase.txt", RunoutFile());
  EXPECT_EQ(RunoutToleranceBase(k7B, 4, 200), 355);
}

TEST_F(GearTableFiles, OversizedFileIsRefused) {
  std::string text = RunoutFile();
  // The generated text ends in a line break, so the padding forms a comment of its own and the
  // content stays well formed. Size is then the sole reason for refusal, at 1048577 bytes.
  text += std::string((1 << 20) + 1 - text.size(), '#'); // one comment, just past the limit
  Write("RunoutToleranceBase.txt", text);
  GearTable table;
  std::string error;
  EXPECT_FALSE(LoadGearTable(m_folder, kRunoutToleranceBaseLayout, table, &error));
  EXPECT_NE(error.find("1 MiB"), std::string::npos) << error;
  EXPECT_FALSE(table.IsLoaded());
  EXPECT_FALSE(LoadGearTable(m_folder / "absent", kRunoutToleranceBaseLayout, table, &error));
}

TEST(GearTableReader, AcceptsCommentsSeparatorsAndAnyOrder) {
  static const GearTableSection sections[] = {{"a", 3}, {"b", 2}};
  const GearTableLayout layout = {"x.txt", sections, 2};
  // Covers a byte order mark, both kinds of line ending, commas, tabs and trailing comments. A
  // dash on its own is an empty cell, while a dash joined to digits is a sign.
  const std::string text = "\xEF\xBB\xBF# heading\r\n[b] 7,8 # trailing\r\n[a]\n+1.5e1 -\t-2.25\n";
  GearTable table;
  std::string error;
  ASSERT_TRUE(ParseGearTable(text, layout, table, &error)) << error;
  // Section numbers follow the layout, not the text: "a" is section 0 although "b" comes first
  // here.
  EXPECT_EQ(table.Value(0, 0), 15);
  EXPECT_TRUE(std::isnan(table.Value(0, 1)));
  EXPECT_EQ(table.Value(0, 2), -2.25);
  EXPECT_EQ(table.Value(1, 0), 7);
  EXPECT_EQ(table.Value(1, 1), 8);
  // Positions outside the sections have no value.
  EXPECT_TRUE(std::isnan(table.Value(0, 3)));
  EXPECT_TRUE(std::isnan(table.Value(2, 0)));
  EXPECT_TRUE(std::isnan(table.Value(-1, 0)));
  EXPECT_TRUE(std::isnan(table.Value(1, -1)));
}

TEST(GearTableReader, RefusesMalformedText) {
  static const GearTableSection sections[] = {{"a", 2}, {"b", 1}};
  const GearTableLayout layout = {"x.txt", sections, 2};
  // Each text breaks one rule. Infinity, nan and hexadecimal are listed because strtod-style
  // conversion would accept them, and the reader must not.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty text", ""},
      {"missing section", "[a] 1 2"},
      {"unknown section", "[a] 1 2 [b] 3 [c] 4"},
      {"section twice", "[a] 1 2 [b] 3 [a] 1 2"},
      {"too few values", "[a] 1 [b] 3"},
      {"too many values", "[a] 1 2 3 [b] 3"},
      {"value before a section", "0 [a] 1 2 [b] 3"},
      {"unfinished section name", "[a 1 2 [b] 3"},
      {"section name across lines", "[a\n] 1 2 [b] 3"},
      {"not a number", "[a] 1 x [b] 3"},
      {"number with junk", "[a] 1 2.5.1 [b] 3"},
      {"infinity", "[a] 1 inf [b] 3"},
      {"not-a-number", "[a] 1 nan [b] 3"},
      {"overflow", "[a] 1 1e999 [b] 3"},
      {"hexadecimal", "[a] 1 0x10 [b] 3"},
      {"sign alone", "[a] 1 + [b] 3"},
      {"double dash", "[a] 1 -- [b] 3"},
  };
  for (const auto& [name, text] : cases) {
    GearTable table;
    std::string error;
    EXPECT_FALSE(ParseGearTable(text, layout, table, &error)) << name;
    EXPECT_FALSE(error.empty()) << name;
    EXPECT_FALSE(table.IsLoaded()) << name;
  }
}

TEST(GearTableReader, TruncatedFilesAreRefused) {
  const std::string text = ChordFile();
  GearTable table;
  // Loading the full text first means that the refusals below must also empty a table that already
  // held values. The null error pointer shows that the message is optional.
  ASSERT_TRUE(ParseGearTable(text, kConstantChordDeviationsLayout, table, nullptr));
  // Every cut that drops at least the last value leaves a section short.
  const size_t lastValue = text.find_last_of("0123456789") - 12;
  for (size_t cut = 0; cut < lastValue; cut += 7) {
    EXPECT_FALSE(ParseGearTable(std::string_view(text).substr(0, cut), kConstantChordDeviationsLayout, table, nullptr))
        << cut;
    EXPECT_FALSE(table.IsLoaded()) << cut;
  }
}

TEST(GearTableReader, DefaultFoldersLieBesideTheModule) {
  // An empty path removes the override, which brings back the default folders.
  SetGearDataFolder({});
  const std::vector<fs::path> folders = GearDataFolders();
  ASSERT_EQ(folders.size(), 2u);
  const fs::path bin = fs::canonical(KY_BIN_DIR);
  // weakly_canonical also resolves paths whose last parts do not exist, so the data folder need
  // not be present beside the binaries; canonical above requires the bin folder itself to exist.
  EXPECT_EQ(fs::weakly_canonical(folders[0]), bin / "data" / "Cogwise");
  // The second is the repository's own data folder, seen from build/<preset>/bin.
  EXPECT_EQ(fs::weakly_canonical(folders[1]), fs::weakly_canonical(fs::path(KY_SOURCE_DIR) / "data" / "Cogwise"));
}

} // namespace
