// The shipped cylindrical-gear tolerance files against the standard's tables as transcribed
// (tests/data/Cogwise/spur-gear-tolerances.md). The transcription is read here with a
// parser of its own, not the plug-in's loader, and every cell of the three files, as the
// loader hands them to the lookups, is compared with the cell of the table it comes from.
// Then the lookups on the shipped files at the band edges, beyond the last bands and
// with grades outside the tables.
#include "Accuracy/GearTables.h"
#include "Accuracy/GearTolerances.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos)
    return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The body rows of the first markdown table after the heading that starts with `heading`
// (header and separator rows left out), each cell trimmed.
Rows MarkdownTable(const std::string& text, const std::string& heading) {
  std::istringstream in(text);
  std::string line;
  bool found = false;
  Rows rows;
  int tableLine = 0;
  while (std::getline(in, line)) {
    if (!found) {
      found = line.rfind("## " + heading, 0) == 0 || line.rfind("### " + heading, 0) == 0;
      continue;
    }
    if (line.rfind("|", 0) != 0) {
      if (tableLine > 0)
        break;
      continue;
    }
    if (++tableLine <= 2)
      continue;
    Row row;
    std::string cell;
    std::istringstream cells(line.substr(1));
    while (std::getline(cells, cell, '|'))
      row.push_back(Trim(cell));
    rows.push_back(row);
  }
  EXPECT_TRUE(found) << heading;
  return rows;
}

double Number(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  EXPECT_TRUE(!text.empty() && *end == 0) << '"' << text << '"';
  return value;
}

// The upper limit of a band written "≤ 80" or "80–125".
double UpperLimit(const std::string& band) {
  const std::string dash = "\xE2\x80\x93", le = "\xE2\x89\xA4 ";
  if (band.rfind(le, 0) == 0)
    return Number(band.substr(le.size()));
  const size_t at = band.find(dash);
  EXPECT_NE(at, std::string::npos) << band;
  return Number(band.substr(at + dash.size()));
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;)
    words.push_back(word);
  return words;
}

class ShippedSpurTolerances : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    std::ifstream in(std::filesystem::path(KY_SOURCE_DIR) / "tests" / "data" / "Cogwise" / "spur-gear-tolerances.md");
    ASSERT_TRUE(in) << "the transcribed tables are missing";
    std::ostringstream text;
    text << in.rdbuf();
    s_text = text.str();
  }
  void SetUp() override { SetGearDataFolder(std::filesystem::path(KY_SOURCE_DIR) / "data" / "Cogwise"); }
  void TearDown() override { SetGearDataFolder({}); }

  static const GearTable& Loaded(const GearTableLayout& layout) {
    const GearTable& table = GetGearTable(layout);
    EXPECT_TRUE(table.IsLoaded()) << layout.fileName;
    return table;
  }
  static Rows Table(const std::string& heading) { return MarkdownTable(s_text, heading); }

  static AccuracyGrade Grade(int g1, int g2, char16_t mating, char16_t tolerance) {
    return {static_cast<BYTE>(g1), static_cast<BYTE>(g2), static_cast<BYTE>(g2), mating, tolerance};
  }

  static std::string s_text;
};

std::string ShippedSpurTolerances::s_text;

// A section of a file against the values the transcription gives for it, cell by cell.
void ExpectSection(const GearTable& table, int section, const std::vector<double>& expected, const char* name) {
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(table.Value(section, static_cast<int>(i)), expected[i]) << name << " cell " << i;
}

constexpr const char* kMatingHeading = "Class index";
constexpr int kClasses = 23, kDBands = 9, kLetters = 8;

// A table by diameter (rows) and mating class (columns 1..23), turned into the files'
// rows of mating class by the first nine diameter bands.
std::vector<double> ByClassAndDiameter(const Rows& rows) {
  std::vector<double> cells;
  for (int c = 0; c < kClasses; ++c)
    for (int d = 0; d < kDBands; ++d)
      cells.push_back(Number(rows.at(d).at(c + 1)));
  return cells;
}

std::vector<double> DiameterLimits(const Rows& rows) {
  std::vector<double> limits;
  for (int d = 0; d < kDBands - 1; ++d)
    limits.push_back(UpperLimit(rows.at(d).at(0)));
  return limits;
}

// A table by runout class (rows, the F_r band in column 1) and tolerance letter
// (columns 2..9): the first `classes` limits, and the cells by class × letter or by
// letter × class.
std::vector<double> RunoutLimits(const Rows& rows, int count) {
  std::vector<double> limits;
  for (int c = 0; c < count; ++c)
    limits.push_back(UpperLimit(rows.at(c).at(1)));
  return limits;
}
std::vector<double> ByClassAndLetter(const Rows& rows, int classes) {
  std::vector<double> cells;
  for (int c = 0; c < classes; ++c)
    for (int l = 0; l < kLetters; ++l)
      cells.push_back(Number(rows.at(c).at(2 + l)));
  return cells;
}
std::vector<double> ByLetterAndClass(const Rows& rows, int classes) {
  std::vector<double> cells;
  for (int l = 0; l < kLetters; ++l)
    for (int c = 0; c < classes; ++c)
      cells.push_back(Number(rows.at(c).at(2 + l)));
  return cells;
}

TEST_F(ShippedSpurTolerances, TranscriptionNamesTheMatingClassesInColumnOrder) {
  // The column headers that the class numbers of the lookups count.
  const std::string header = "| d, mm | H ≤6 | H 7 | E ≤6 | E 7 | D ≤6 | D 7 | D 8 | C ≤6 | C 7 | C 8 | C 9 | B ≤6 | "
                             "B 7 | B 8 | B 9 | B 10 | B 11 | A ≤6 | A 7 | A 8 | A 9 | A 10 | A 11 | A 12 |";
  size_t count = 0;
  for (size_t at = s_text.find(header); at != std::string::npos; at = s_text.find(header, at + 1))
    ++count;
  EXPECT_EQ(count, 3u); // E_Hs, E_Ws / E_Wms I, E_cs
  EXPECT_NE(s_text.find(kMatingHeading), std::string::npos);
}

TEST_F(ShippedSpurTolerances, RunoutBaseIsTheStandardsTableInItsShape) {
  const GearTable& table = Loaded(kRunoutToleranceBaseLayout);
  const Rows shape = Table("In the shape of");
  const Rows full = Table("Full table as in the source");
  ASSERT_EQ(shape.size(), 8u);
  std::vector<double> expected(72);
  for (const Row& row : shape) {
    const int grade = static_cast<int>(Number(row.at(0)));
    for (int dBand = 0; dBand < 3; ++dBand) {
      const std::vector<std::string> byModule = Words(row.at(1 + dBand));
      ASSERT_EQ(byModule.size(), 3u);
      for (int mBand = 0; mBand < 3; ++mBand) {
        // The shaped table is the full one's first three module and diameter bands.
        const Row& source = full.at((grade - 3) * 7 + dBand);
        EXPECT_EQ(Number(source.at(0)), grade);
        EXPECT_EQ(byModule[mBand], source.at(2 + mBand)) << "grade " << grade;
        expected[(dBand * 3 + mBand) * 8 + grade - 4] = Number(byModule[mBand]);
      }
    }
  }
  ExpectSection(table, 0, expected, "values");
}

TEST_F(ShippedSpurTolerances, ConstantChordIsTablesTwentyAndTwentyOne) {
  const GearTable& table = Loaded(kConstantChordDeviationsLayout);
  const Rows E = Table("1h.");
  const Rows T = Table("1i.");
  ExpectSection(table, 0, DiameterLimits(E), "d_limits");
  ExpectSection(table, 1, ByClassAndDiameter(E), "E");
  ExpectSection(table, 2, RunoutLimits(T, 14), "runout_limits");
  ExpectSection(table, 3, ByClassAndLetter(T, 15), "T");
}

TEST_F(ShippedSpurTolerances, CommonNormalIsTablesSixteenToNineteen) {
  const GearTable& table = Loaded(kCommonNormalDeviationsLayout);
  const Rows o1 = Table("1d.");
  const Rows o2 = Table("1e.");
  const Rows TW = Table("1g.");
  const Rows TWm = Table("1f.");
  ExpectSection(table, 0, DiameterLimits(o1), "d_limits");
  ExpectSection(table, 1, ByClassAndDiameter(o1), "o1");
  ExpectSection(table, 2, RunoutLimits(TW, 15), "runout_limits");
  // Table 17 lies across: its classes are columns, the F_r bands its first row.
  ASSERT_EQ(o2.size(), 2u);
  std::vector<double> partTwo;
  for (int c = 0; c < 16; ++c) {
    EXPECT_EQ(UpperLimit(o2[0].at(1 + c)), UpperLimit(TW.at(c).at(1))) << c;
    partTwo.push_back(Number(o2[1].at(1 + c)));
  }
  ExpectSection(table, 3, partTwo, "o2");
  ExpectSection(table, 4, ByLetterAndClass(TW, 16), "o3");
  ExpectSection(table, 5, ByLetterAndClass(TWm, 16), "o4");
}

// The lookups on the shipped files: values on the band edges fall into the lower band
// ("over a, up to and including b"), except the module, whose bands are m < 3.5 and
// 3.5 ≤ m < 6.3; what lies beyond the last band takes it; grades clamp to 4-11.
TEST_F(ShippedSpurTolerances, LookupsAtTheEdgesOfTheTables) {
  const struct {
    const char* what;
    AccuracyGrade record;
    double m, d;
    double Fr;     // µm, table 6
    double E, T;   // µm, tables 20 and 21
    double o1, o2; // µm, tables 16 and 17
    double o3, o4; // µm, tables 19 and 18
  } cases[] = {
      // d 80 on the edge: the first diameter band; F_r 36 in the class up to 40.
      {"7-C, d on the 80 edge", Grade(7, 7, u'C', u'c'), 3, 80, 36, 60, 70, 55, 9, 70, 50},
      // d 125 is still the first band of table 6 and the 80-125 band of the others.
      {"7-C, d on the 125 edge", Grade(7, 7, u'C', u'c'), 3, 125, 36, 70, 70, 70, 9, 70, 50},
      // F_r 50 exactly: the class 40-50.
      {"7-C, F_r on the 50 edge", Grade(7, 7, u'C', u'c'), 3, 150, 50, 80, 90, 70, 11, 80, 60},
      // m 3.5 is the second module band: F_r 40 (the first would give 36).
      {"7-H, m on the 3.5 edge", Grade(7, 7, u'H', u'h'), 3.5, 100, 40, 12, 45, 10, 9, 40, 25},
      // d 2000, m 20: the last rows and columns (F_r 400-800 row, 6.3-10 column; 630-800).
      {"7-B, beyond the last bands", Grade(7, 7, u'B', u'b'), 20, 2000, 80, 250, 140, 250, 18, 140, 100},
      // Grade 3 counts as 4, grade 13 as 11; smoothness 13 of A takes class 22 (A 11).
      {"grade 3", Grade(3, 6, u'H', u'h'), 2, 50, 10, 9, 22, 8, 2, 20, 16},
      {"grade 13", Grade(13, 13, u'A', u'a'), 2, 50, 125, 200, 250, 200, 25, 250, 180},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RunoutToleranceBase(c.record, c.m, c.d), c.Fr);
    double E = 0, T = 0;
    ConstantChordDeviations(E, T, c.record, c.m, c.d);
    EXPECT_NEAR(E, c.E / 1000, 1e-15);
    EXPECT_NEAR(T, c.T / 1000, 1e-15);
    double o1 = 0, o2 = 0, o3 = 0, o4 = 0;
    CommonNormalDeviations(o1, o2, o3, o4, c.record, c.m, c.d);
    EXPECT_NEAR(o1, c.o1 / 1000, 1e-15);
    EXPECT_NEAR(o2, c.o2 / 1000, 1e-15);
    EXPECT_NEAR(o3, c.o3 / 1000, 1e-15);
    EXPECT_NEAR(o4, c.o4 / 1000, 1e-15);
  }
}

} // namespace
