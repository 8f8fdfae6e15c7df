// The sessions a user meets: every example in examples/ plays alone to a good end and shows what
// its header promises, and the longer sessions kept with the tests (the tour of every plug-in and
// the two specification sessions) play to their end. Paths the sessions name from the source root
// are made absolute, and the files they write go to the test's own folder.
#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSource = KY_SOURCE_DIR;

// The session's action lines with their source-root paths made absolute and the paths it writes
// to moved into dir; comment lines stay as they are.
std::string Relocated(const std::string& script, const fs::path& dir) {
  static const std::regex written(R"((^|[ "])(/tmp/|build/examples/))");
  static const std::regex source(R"((^|[ "])(examples/|tests/data/))");
  std::string result;
  size_t from = 0;
  while (from < script.size()) {
    size_t end = script.find('\n', from);
    if (end == std::string::npos)
      end = script.size();
    std::string line = script.substr(from, end - from);
    if (line.rfind("#", 0) != 0) {
      line = std::regex_replace(line, written, "$1" + dir.string() + "/");
      line = std::regex_replace(line, source, "$1" + kSource.string() + "/$2");
    }
    result += line + '\n';
    from = end + 1;
  }
  return result;
}

kytest::KyhostRun Play(const fs::path& session, const std::string& prefix) {
  const fs::path dir = kytest::TestFolder(prefix);
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string script = kytest::ReadWholeFile(session);
  EXPECT_FALSE(script.empty()) << session;
  // Numbers as a user reads them (no --exact).
  std::ofstream(dir / "example.kys", std::ios::binary) << Relocated(script, dir);
  kytest::KyhostRun run =
      kytest::RunKyhostIn(dir, "", "--trace --out '" + dir.string() + "' '" + (dir / "example.kys").string() + "'");
  fs::remove_all(dir);
  return run;
}

struct ExampleCase {
  const char* file;
  std::vector<std::string> shows; // what the header says the user should see
};

const ExampleCase kExamples[] = {
    {"gear-design.kys",
     {"calculate 0: ok", "kyr_m = 3\n", "kyr_a_w = 110\n", "kyr_z1 = 17\n", "kyr_z2 = 54\n", "Results:"}},
    {"test-gear.kys",
     {"calculate 0: ok", "kyr_d_a1 = 70\n", "kyr_s_c1_max = -0.1\n", "kyr_W1_max = -0.1\n", "kyr_M1_max = -0.27\n",
      "kyr_M1_min = -0.5\n"}},
    {"bevel-pair.kys",
     {"kyr_z1 = 50\n", "kyr_z2 = 100\n", "kyr_m_e = 3\n", "kyr_m_e_i = -4 lies outside (0, 100]",
      "kyr_s7_e1_max = -0.107\n", "kyr_s7_e1_min = -0.247\n", "lies beyond the tolerance tables"}},
    {"specification.kys",
     {"spc: number 1", "\"Specification exported successfully\"", "excel: saved 1 sheet(s)", "/pump.xlsx\n",
      "/pump.dbf\n"}},
    {"pipe-2d.kys", {"6: number 328.5398", "6: number 478.5398", "path version 3"}},
    {"pipe-3d.kys", {"4: vector (0, -1, 0)", "6: number 478.5398", ".txt\n"}},
    {"pipe-3d-two-planes.kys",
     {"3: point (300, 200, 300)\n  4: vector (0, 0, -1)\n", "6: number 757.0796", "    2: (300, 0, 0) r 50 ",
      "    3: (300, 200, 0) r 50 "}},
    {"route-wizard.kys",
     {"plug-in object", "line (0, 0, 0) (950, 0, 0)", "radius 50", "line (1000, 50, 0) (1000, 1000, 0)"}},
    {"pdms-import.kys", {"7 points, 4 segments", "\"Tube\" part origin (0 0 0)", "\"Tube\" part origin (1100 1200 0)"}},
};

class Example : public ::testing::TestWithParam<ExampleCase> {};

TEST_P(Example, PlaysAloneAndShowsWhatItsHeaderSays) {
  const ExampleCase& c = GetParam();
  const kytest::KyhostRun run = Play(kSource / "examples" / c.file, "kyhost-example");
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  EXPECT_EQ(run.err, "");
  for (const std::string& text : c.shows)
    EXPECT_NE(run.out.find(text), std::string::npos) << c.file << " does not show: " << text << "\n" << run.out;
}

INSTANTIATE_TEST_SUITE_P(Sessions, Example, ::testing::ValuesIn(kExamples),
                         [](const ::testing::TestParamInfo<ExampleCase>& info) {
                           std::string name = fs::path(info.param.file).stem().string();
                           for (char& c : name)
                             if (c == '-')
                               c = '_';
                           return name;
                         });

// The specification example numbers after the editor's sort: parts by mark, then standard parts by
// name, whatever order the records were typed in.
TEST(ExampleSpecification, NumbersEachPartitionInSortedOrder) {
  const kytest::KyhostRun run = Play(kSource / "examples" / "specification.kys", "kyhost-example-spc");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string listing = run.out.substr(run.out.find("spc: number 1"));
  const struct {
    const char* name;
    const char* position;
  } expected[] = {{"Body", "1"}, {"Cover", "2"}, {"Bolt M10x30", "3"}, {"Washer 10", "4"}};
  for (const auto& e : expected) {
    const std::regex record("field 5: type 9 \"" + std::string(e.name) +
                            "\"\n(    field [0-9]+: [^\n]*\n)*?    field 3: type 1 \"([0-9-]+)\"");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(listing, m, record)) << e.name << "\n" << listing;
    EXPECT_EQ(m[2].str(), e.position) << e.name;
  }
}

// The sample session of the README, as it stands there (its comments after the actions too), plays
// to its end.
TEST(ReadmeSample, PlaysAsItStands) {
  const std::string readme = kytest::ReadWholeFile(kSource / "README.md");
  const size_t intro = readme.find("A session is a text file");
  ASSERT_NE(intro, std::string::npos);
  const size_t open = readme.find("```\n", intro);
  ASSERT_NE(open, std::string::npos);
  const size_t close = readme.find("```", open + 4);
  ASSERT_NE(close, std::string::npos);
  const std::string sample = readme.substr(open + 4, close - open - 4);
  ASSERT_NE(sample.find("calc new spur-design          # or the calculator's class id"), std::string::npos) << sample;
  const fs::path dir = kytest::TestFolder("kyhost-readme");
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "readme.kys", std::ios::binary) << sample;
  const kytest::KyhostRun run =
      kytest::RunKyhostIn(dir, "", "--out '" + dir.string() + "' '" + (dir / "readme.kys").string() + "'");
  fs::remove_all(dir);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("calc params: "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  kyr_u_i 167 input - "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("calculate 0: ok\n"), std::string::npos) << run.out;
}

// The pipe bent in two planes of docs/kyhost.md, as it stands there, plays to its end: the pipe
// ends at (300, 200, 300) entered along -Z, 800 - 4 x 50 + 2 x 25 pi = 757.0796 long.
TEST(DocsPipeSample, PlaysAsItStands) {
  const std::string docs = kytest::ReadWholeFile(kSource / "docs" / "kyhost.md");
  const size_t intro = docs.find("A bend out of the XY plane, played by");
  ASSERT_NE(intro, std::string::npos);
  const size_t open = docs.find("```\n", intro);
  ASSERT_NE(open, std::string::npos);
  const size_t close = docs.find("```", open + 4);
  ASSERT_NE(close, std::string::npos);
  const fs::path dir = kytest::TestFolder("kyhost-docs-pipe");
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "pipe.kys", std::ios::binary) << docs.substr(open + 4, close - open - 4);
  const kytest::KyhostRun run =
      kytest::RunKyhostIn(dir, "", "--out '" + dir.string() + "' '" + (dir / "pipe.kys").string() + "'");
  fs::remove_all(dir);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.find("box:"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  3: point (300, 200, 300)\n  4: vector (0, 0, -1)\n  5: number 0\n  6: number 757.0796"),
            std::string::npos)
      << run.out;
}

// Each example as the README says to run it: from a source root as a fresh clone has it (no
// build/examples folder), by its relative path. kyhost makes the folder of the files it writes
// itself; the plug-ins' own exports go where their file answers say.
TEST(ExamplesFromAFreshSourceRoot, EachPlaysAloneAndWritesWhereTheReadmeSays) {
  const fs::path root = kytest::TestFolder("kyhost-fresh-root");
  fs::remove_all(root);
  fs::create_directories(root);
  fs::copy(kSource / "examples", root / "examples", fs::copy_options::recursive);
  ASSERT_FALSE(fs::exists(root / "build"));
  for (const ExampleCase& c : kExamples) {
    SCOPED_TRACE(c.file);
    const fs::path run = root.string() + "-run-" + fs::path(c.file).stem().string();
    const std::string command = "cd '" + root.string() + "' && '" + (fs::path(KY_BIN_DIR) / "kyhost").string() +
                                "' --out '" + run.string() + "' examples/" + c.file + " >'" + root.string() +
                                "/out' 2>'" + root.string() + "/err'";
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << kytest::ReadWholeFile(root / "err");
    EXPECT_EQ(kytest::ReadWholeFile(root / "err"), "");
    const std::string out = kytest::ReadWholeFile(root / "out");
    if (std::string(c.file) == "specification.kys") {
      EXPECT_NE(out.find("wrote " + (root / "build/examples/pump.xlsx").string() + "\n"), std::string::npos) << out;
      EXPECT_NE(out.find("wrote " + (root / "build/examples/pump.dbf").string() + "\n"), std::string::npos) << out;
    }
    if (std::string(c.file) == "pipe-3d.kys") {
      // The bending data go to the stand-in machine's temporary folder, in the run folder.
      EXPECT_NE(out.find("wrote " + (run / "machine" / "Temp").string() + "/BM"), std::string::npos) << out;
    }
    fs::remove_all(run);
  }
  fs::remove_all(root);
}

// A result the calculator has not worked out yet holds its mark of no value, which kyhost prints
// as a word.
TEST(CalculatorValues, NotYetCalculatedPrintsUndefined) {
  const fs::path dir = kytest::TestFolder("kyhost-undefined");
  fs::remove_all(dir);
  fs::create_directories(dir);
  const kytest::KyhostRun run = kytest::RunKyhostIn(
      dir, "load Cogwise\ncalc new spur-design\ncalc print kyr_m kyr_u_i\ncalc calculate\ncalc print kyr_m\n");
  fs::remove_all(dir);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("kyr_m = undefined\nkyr_u_i = 2\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("-7777777"), std::string::npos) << run.out;
}

// An enumerated input takes its number; the word the report shows is refused, and the refusal
// points to the reference's list of the values, which is there.
TEST(CalculatorValues, RefusedWordPointsToTheListOfValues) {
  const fs::path dir = kytest::TestFolder("kyhost-enum");
  fs::remove_all(dir);
  fs::create_directories(dir);
  const kytest::KyhostRun run = kytest::RunKyhostIn(
      dir, "load Cogwise\ncalc new spur-design\ncalc set kyr_GearType_i 1\ncalc show kyr_GearType_i\n"
           "calc set kyr_GearType_i \"Helical-teeth\"\n");
  fs::remove_all(dir);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.out.find("kyr_GearType_i = Helical-teeth\n"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("the calculator refused 'kyr_GearType_i' = \"Helical-teeth\""), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("docs/kyhost.md, \"Values of the calculators' inputs\""), std::string::npos) << run.err;
  const std::string reference = kytest::ReadWholeFile(kSource / "docs" / "kyhost.md");
  EXPECT_NE(reference.find("\n#### Values of the calculators' inputs\n"), std::string::npos);
  EXPECT_NE(reference.find("| `kyr_GearType_i` (gear type) | spur-design, test-gear | 0 straight teeth"),
            std::string::npos);
}

TEST(KeptSessions, PlayToTheirEnd) {
  for (const char* name : {"tour.kys", "tabulon-export.kys", "tabulon-editor.kys"}) {
    const kytest::KyhostRun run = Play(kSource / "tests" / "data" / "Host" / name, "kyhost-kept-session");
    EXPECT_EQ(run.exitCode, 0) << name << ": " << run.err;
    EXPECT_EQ(run.err, "") << name;
  }
}

} // namespace
