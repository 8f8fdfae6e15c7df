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

using kytest::Relocated;

kytest::KyhostRun Play(const fs::path& session, const std::string& prefix) {
  const fs::path dir = kytest::TestFolder(prefix);
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string script = kytest::ReadWholeFile(session);
  EXPECT_FALSE(script.empty()) << session;
  // Numbers as a user reads them (no --exact).
  std::ofstream(dir / "example.kys", std::ios::binary) << Relocated(script, dir);
  kytest::KyhostRun run = kytest::RunKyhostIn(
      dir, "", kytest::ShellWords({"--trace", "--out", dir.string(), (dir / "example.kys").string()}));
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
    {"refused-gear-runs.kys",
     {"The result kyr_R = -49854.65558146252 is not above zero.\n",
      "grade 99 lies outside the grades 4 to 11",
      "kyr_m_i = undefined\n",
      "kyr_s_c1_Valid = -\n",
      "kyr_a_w = inf\n",
      "kyr_Scheme_i = 9 is none of",
      "kyr_FullAcc = 9-8-8-B\n",
      "kyr_FullAcc = 7-7-12-B\n",
      "kyr_s7_e1_max = -0.07\n",
      "kyr_SIG_Flimb1_i = -100 is not a finite number above zero.\n",
      "kyr_H_01_i = 0 is not a finite number above zero.\n",
      "kyr_d'_ae1_i = -300 lies outside (0, 100000].\n",
      "The result kyr_h_e = -23.2 is not above zero.\n",
      "kyr_s_te2 = -0.1118396: Warning: the tooth thickness is not above zero",
      "kyr_s_nae2 = -1.761128: Warning: the tooth thickness is not above zero",
      "kyr_z_W1 = 0\nkyr_W1 = -\nkyr_W1_Valid = not recommended\nkyr_z_W2 = 4\n",
      "kyr_z_W2 = 0\nkyr_W2 = 0\nkyr_W2_Valid = not recommended\n",
      "kyr_d'_ae1_i = 155.366563146 puts the measured section off the tooth: it lies above the tip diameter",
      "kyr_d'_ae1_i = 88 puts the measured section off the tooth",
      "kyr_R_x1_i = 160 puts the measured section",
      "kyr_R_x1_i = 100 puts the measured section",
      "kyr_d'_ae2_i = 100000.001 lies outside (0, 100000].\n",
      "Warning: without a value: kyr_K_a1, kyr_K_a2,",
      "kyr_h*_g_i = 5 lies outside [0, 2].\n",
      "kyr_d_ae1 = 89.0148\nkyr_d_ae2 = 215.229\ncalculate 0: ok\nkyr_l_x1 = 0\nkyr_l_x2 = 0\nkyr_R_x2 = "
      "114.086042091\n",
      "kyr_d'_ae2_i = 216 puts the measured section off the tooth: it lies above the tip diameter kyr_d_ae2 = "
      "215.22873908486199, and blunting only takes material off.\n",
      "kyr_H_KU1_i = 7 is none of 0, 1, 2.\n",
      "Hardness of heart of gears\t\t400 HV\t\t",
      "kyr_n_R2_i = -5 lies outside [0, 1e+06].\nnote: the calculation was refused: the values it leaves are not a "
      "result\nkyr_n_R1 = undefined\n",
      "Average angle of teeth inclination: -°.\n",
      "Average normal pitch, mm: -.\n",
      "Method of finishing of gear teeth: -.\n",
      "Outer tangent pitch, mm: 7.61.\n",
      "kyr_l_x2 = 0\n",
      "kyr_l_x2 = -0.0007999999999981355 lies outside [-0.0007425000000000001, 15.6607425]",
      "calculate 127: ok\n",
      "Face widths - and 51.\n",
      "calculate 126: 0x80070057 Incorrect data. kyr_b1_i = -5 lies outside (0, 100000].\n"}},
    {"gear-dialogs.kys",
     {"materials: result 0x0, row 1\n", "  row 1: \"12Х2Н4ВА\" 3 58 400 820 0.75 1 1.55 2800 0 850 ",
      "40Х | Rolled products | Hardening by high frequency current | 50 | HRC",
      "12Х2Н4ВА | Forging | Carburizing | 58 | HRC", "calc run: 0x00000000\n", "kyr_m = 4\n", "kyr_a_w = 120\n",
      "kyr_z1 = 14\n", "kyr_z2 = 43\n", "kyr_Quality1_i = 12Х2Н4ВА\nkyr_Quality2_i = 40Х\n"}},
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
    // Every bend a corner of r 150 in a tube, where its tangents meet (worked out in the header).
    {"pdms-plant.kys",
     {"3 branches read, 3 routes made, 4 tubes built, 0 items skipped.",
      "    1: (0, 0, 0) r 0 ucs 0\n    2: (650, 0, 0) r 150 ucs 0\n    3: (650, 300, 0) r 150 ucs 0\n    4: (1500, "
      "300, "
      "0) r 0 ucs 0\n",
      "    1: (0, 0, 0) r 0 ucs 0\n    2: (400, 0, 0) r 0 ucs 0\n",
      "    1: (0, 0, 0) r 0 ucs 0\n    2: (150, 0, 0) r 150 ucs 0\n    3: (150, 800, 0) r 0 ucs 0\n",
      "    2: (650, 0, 0) r 150 ucs 0\n    3: (650, 650, 0) r 150 ucs 0\n    4: (800, 650, 0) r 0 ucs 0\n"}},
    // Numbers rounded to 0.1 mm: every bend built, at the corner the file writes, of the file's R.
    {"pdms-plant-rounded.kys",
     {"3 branches read, 3 routes made, 3 tubes built, 0 items skipped.",
      "    1: (0, 0, 0) r 0 ucs 0\n    2: (2000, 0, 0) r 150 ucs 0\n    3: (2500, 866, 0) r 0 ucs 0\n",
      "    2: (847.342203599, 0, 0) r 114.3 ucs 0\n", " r 114.3 ucs 0\n    4: ",
      "    1: (0, 0, 0) r 0 ucs 0\n    2: (1571, 0, 0) r 76.2 ucs 0\n    3: (-173.1, 307.5, 0) r 0 ucs 0\n"}},
};

class Example : public ::testing::TestWithParam<ExampleCase> {};

// The folder of a test whose suite or name holds '/' (a parameterised one) lies right in the
// temporary folder, so that removing it leaves nothing behind.
class TestFolderOf : public ::testing::TestWithParam<int> {};

TEST_P(TestFolderOf, AParameterisedTestLiesInTheTemporaryFolder) {
  const fs::path dir = kytest::TestFolder("kyhost-folder");
  EXPECT_EQ(dir.parent_path(), fs::temp_directory_path()) << dir;
  EXPECT_EQ(dir.filename().string().find('/'), std::string::npos) << dir;
}

INSTANTIATE_TEST_SUITE_P(Named, TestFolderOf, ::testing::Values(1));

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

// The two runs of the PDMS import after reopening, with one run folder: the first keeps the
// catalogue in the run folder's kyhost.db, the second opens the document and builds both tubes
// from what it kept (the size tables' column names and the catalogue templates), which it did not.
TEST(ExamplePdmsReopened, TheSecondRunBuildsTheTubesFromTheKeptCatalogue) {
  const fs::path dir = kytest::TestFolder("kyhost-example-reopened");
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::vector<kytest::KyhostRun> runs;
  for (const char* file : {"pdms-catalogue-save.kys", "pdms-import-reopened.kys"}) {
    std::ofstream(dir / file, std::ios::binary) << Relocated(kytest::ReadWholeFile(kSource / "examples" / file), dir);
    runs.push_back(
        kytest::RunKyhostIn(dir, "", kytest::ShellWords({"--out", (dir / "run").string(), (dir / file).string()})));
  }
  fs::remove_all(dir);
  ASSERT_EQ(runs[0].exitCode, 0) << runs[0].err;
  EXPECT_NE(runs[0].out.find("/run/kyhost.db\n"), std::string::npos) << runs[0].out;
  ASSERT_EQ(runs[1].exitCode, 0) << runs[1].err;
  EXPECT_EQ(runs[1].err, "");
  for (const char* shown :
       {"7 points, 4 segments", "\"Tube\" part origin (0 0 0)", "\"Tube\" part origin (1100 1200 0)"})
    EXPECT_NE(runs[1].out.find(shown), std::string::npos) << shown << "\n" << runs[1].out;
}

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
      kytest::RunKyhostIn(dir, "", kytest::ShellWords({"--out", dir.string(), (dir / "readme.kys").string()}));
  fs::remove_all(dir);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("calc params: "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  kyr_u_i 167 input - "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("calculate 0: ok\n"), std::string::npos) << run.out;
}

// The text of the code block that follows `marker` in a document.
std::string BlockAfter(const std::string& document, const std::string& marker) {
  const size_t at = document.find(marker);
  if (at == std::string::npos)
    return {};
  const size_t open = document.find("```\n", at);
  const size_t close = open == std::string::npos ? open : document.find("```", open + 4);
  return close == std::string::npos ? std::string() : document.substr(open + 4, close - open - 4);
}

kytest::KyhostRun PlayText(const std::string& script, const std::string& prefix) {
  const fs::path dir = kytest::TestFolder(prefix);
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "sample.kys", std::ios::binary) << Relocated(script, dir);
  kytest::KyhostRun run =
      kytest::RunKyhostIn(dir, "", kytest::ShellWords({"--out", dir.string(), (dir / "sample.kys").string()}));
  fs::remove_all(dir);
  return run;
}

// The sample sessions of the reference, as they stand there.
TEST(ReferenceSamples, TheSessionFileSamplePlays) {
  const std::string reference = kytest::ReadWholeFile(kSource / "docs" / "kyhost.md");
  const std::string sample = BlockAfter(reference, "## Session files");
  ASSERT_EQ(sample.rfind("# A drawing with a host pipe object, its parameters printed.\n", 0), 0u) << sample;
  const kytest::KyhostRun run = PlayText(sample, "kyhost-reference-session");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("document \"Example drawing\"\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("    Name: text \"pipe 1\"\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("kyr_m = "), std::string::npos) << run.out;
}

TEST(ReferenceSamples, TheCatalogueLinesBuildTheCatalogue) {
  const std::string reference = kytest::ReadWholeFile(kSource / "docs" / "kyhost.md");
  const std::string sample = BlockAfter(reference, "The lines that build a catalogue:");
  ASSERT_EQ(sample.rfind("db-folder \"KYR System\"", 0), 0u) << sample;
  const kytest::KyhostRun run = PlayText(sample, "kyhost-reference-catalogue");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  for (const char* shown : {"External cone", "Tube GOST 8734", "Elbow 10"})
    EXPECT_NE(run.out.find(shown), std::string::npos) << shown << "\n" << run.out;
}

// The steel table of the reference, made as it stands there: the material list takes its steels
// from it, and kyhost prints the table after the list.
TEST(ReferenceSamples, TheSteelTableLinesMakeTheTableTheMaterialListShows) {
  const std::string reference = kytest::ReadWholeFile(kSource / "docs" / "kyhost.md");
  const std::string sample = BlockAfter(reference, "#### The steel table");
  ASSERT_EQ(sample.rfind("load Cogwise\ndb-table 42B1EA0DCFE18300 18\n", 0), 0u) << sample;
  const kytest::KyhostRun run = PlayText(sample, "kyhost-reference-steels");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("materials: result 0x0, row 1\n"
                         "table 0x42B1EA0DCFE18300 \"Table\": 18 columns, 2 rows\n"
                         "  row 0: \"40Х\" 6 50 269 600 1 1.1 1.7 2000 2 640 \"\" \"\" \"\" \"\" \"\" 0 1\n"
                         "  row 1: \"12Х2Н4ВА\" 3 58 400 820 0.75 1 1.55 2800 0 850 \"\" \"\" \"\" \"\" \"\" 0 1\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("note:"), std::string::npos) << run.out;
}

// The sample of spc set: its second line is refused as its comment says; the others are taken.
TEST(ReferenceSamples, TheSpcSetSampleEndsWhereItsCommentSays) {
  const std::string reference = kytest::ReadWholeFile(kSource / "docs" / "kyhost.md");
  const std::string sample = BlockAfter(reference, "takes any value.");
  ASSERT_EQ(sample.rfind("spc set 1 Count 0.75", 0), 0u) << sample;
  const std::string comment = "# script error: ";
  const size_t error = sample.find(comment);
  ASSERT_NE(error, std::string::npos) << sample;
  const std::string message = sample.substr(error + comment.size(), sample.find('\n', error) - error - comment.size());
  const std::string setUp = "load Tabulon\ndoc-new D\nspc doc\nspc record 1\n";
  const kytest::KyhostRun run = PlayText(setUp + sample, "kyhost-reference-spc");
  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_NE(run.err.find("sample.kys:6: " + message + "\n"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("spc: set 1\n"), std::string::npos) << run.out;
  // Without the refused line the rest is taken.
  std::string rest = sample;
  rest.erase(rest.find("spc set 1 Position"),
             rest.find('\n', rest.find("spc set 1 Position")) + 1 - rest.find("spc set 1 Position"));
  const kytest::KyhostRun taken = PlayText(setUp + rest, "kyhost-reference-spc-rest");
  EXPECT_EQ(taken.exitCode, 0) << taken.err;
}

// The PDMS file of the reference, imported as examples/pdms-import.kys imports its own file.
TEST(ReferenceSamples, ThePdmsFileImports) {
  const std::string reference = kytest::ReadWholeFile(kSource / "docs" / "kyhost.md");
  const std::string file = BlockAfter(reference, "## PDMS files");
  ASSERT_EQ(file.rfind("<?xml", 0), 0u) << file;
  const fs::path dir = kytest::TestFolder("kyhost-reference-pdms");
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "reference.xml", std::ios::binary) << file;
  std::string session = kytest::ReadWholeFile(kSource / "examples" / "pdms-import.kys");
  const std::string answer = "answer file examples/pipes/line.xml";
  ASSERT_NE(session.find(answer), std::string::npos);
  session = Relocated(session, dir);
  const size_t line = session.find("answer file ");
  session.replace(line, session.find('\n', line) - line, "answer file " + (dir / "reference.xml").string());
  std::ofstream(dir / "sample.kys", std::ios::binary) << session;
  const kytest::KyhostRun run =
      kytest::RunKyhostIn(dir, "", kytest::ShellWords({"--out", dir.string(), (dir / "sample.kys").string()}));
  fs::remove_all(dir);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // Three nodes apart from the bend's: four points, a line, an arc and a line.
  EXPECT_NE(run.out.find("4 points, 3 segments"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"Tube\" part origin (0 0 0)"), std::string::npos) << run.out;
}

// The sketch of an imported branch holds its points in a tenth of the file's millimetres: 1000.5 mm
// is 100.05 there, which the product with 0.1 leaves as 100.05000000000001. kyhost prints the
// assembly's points as it prints its numbers: 12 significant digits, or every bit with --exact.
TEST(AssemblyPoints, PrintWithTwelveDigitsOrExact) {
  const fs::path dir = kytest::TestFolder("kyhost-assembly-points");
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "branch.xml", std::ios::binary)
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Pipe><Branch name=\"P-1\"><element type=\"TUBI\">"
         "<start X=\"0\" Y=\"0\" Z=\"0\"/><end X=\"1000.5\" Y=\"0\" Z=\"0\"/><dia d=\"57\"/><thk s=\"3\"/>"
         "</element></Branch></Pipe>\n";
  std::string session = kytest::ReadWholeFile(kSource / "examples" / "pdms-import.kys");
  const std::string answer = "answer file examples/pipes/line.xml";
  ASSERT_NE(session.find(answer), std::string::npos);
  session = Relocated(session, dir);
  const size_t line = session.find("answer file ");
  session.replace(line, session.find('\n', line) - line, "answer file " + (dir / "branch.xml").string());
  std::ofstream(dir / "points.kys", std::ios::binary) << session;
  const kytest::KyhostRun rounded =
      kytest::RunKyhostIn(dir, "", kytest::ShellWords({"--out", dir.string(), (dir / "points.kys").string()}));
  const kytest::KyhostRun exact = kytest::RunKyhostIn(
      dir, "", kytest::ShellWords({"--exact", "--out", dir.string(), (dir / "points.kys").string()}));
  fs::remove_all(dir);
  ASSERT_EQ(rounded.exitCode, 0) << rounded.err;
  ASSERT_EQ(exact.exitCode, 0) << exact.err;
  EXPECT_NE(rounded.out.find(" (100.05 0 0) A "), std::string::npos) << rounded.out;
  EXPECT_EQ(rounded.out.find("100.05000000000001"), std::string::npos) << rounded.out;
  EXPECT_NE(exact.out.find(" (100.05000000000001 0 0) A "), std::string::npos) << exact.out;
}

// What the reference says of a PDMS file with no pipelines and of a branch without tubes: nothing
// is imported and the import shows nothing; the branch's error trace is noted.
TEST(PdmsImport, NoPipelinesShowNothingAndABranchWithoutTubesIsNoted) {
  const struct {
    const char* what;
    const char* file;
    const char* note; // after the run line; empty: none
  } cases[] = {
      {"another root",
       "<?xml version=\"1.0\"?>\n<Pipes><Branch name=\"X\"><element type=\"TUBI\"><start X=\"0\" "
       "Y=\"0\" Z=\"0\"/><end X=\"1\" Y=\"0\" Z=\"0\"/><dia d=\"5\"/><thk s=\"1\"/></element>"
       "</Branch></Pipes>\n",
       ""},
      {"no tubes",
       "<?xml version=\"1.0\"?>\n<Pipe><Branch name=\"V-1\"><element type=\"VALVE\"><start X=\"0\" "
       "Y=\"0\" Z=\"0\"/><end X=\"100\" Y=\"0\" Z=\"0\"/><dia d=\"57\"/><thk s=\"3\"/></element>"
       "</Branch></Pipe>\n",
       "note: ImportPDMStubes ended with 1 error trace(s); --trace shows them\n"},
  };
  const std::string reference = kytest::ReadWholeFile(kSource / "docs" / "kyhost.md");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = kytest::TestFolder("kyhost-pdms-silent");
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "file.xml", std::ios::binary) << c.file;
    std::string session = Relocated(kytest::ReadWholeFile(kSource / "examples" / "pdms-import.kys"), dir);
    const size_t line = session.find("answer file ");
    ASSERT_NE(line, std::string::npos);
    session.replace(line, session.find('\n', line) - line, "answer file " + (dir / "file.xml").string());
    std::ofstream(dir / "import.kys", std::ios::binary) << session;
    const kytest::KyhostRun run =
        kytest::RunKyhostIn(dir, "", kytest::ShellWords({"--out", dir.string(), (dir / "import.kys").string()}));
    fs::remove_all(dir);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, std::string(c.note) + "assembly: on\n");
  }
  EXPECT_NE(
      reference.find("A file with another root has no pipelines: it imports nothing and\n  the user sees nothing"),
      std::string::npos);
}

// The bend of the routed example's pipeline is an arc in the XY plane whose normal comes out as
// (-0, 0, 1): the -0 is a component below 1e-12 of the length and prints as 0; --exact keeps the
// sign.
TEST(RouteArcs, ANormalComponentOfMinusZeroPrintsAsZero) {
  const fs::path dir = kytest::TestFolder("kyhost-route-arc");
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "route.kys", std::ios::binary)
      << Relocated(kytest::ReadWholeFile(kSource / "examples" / "route-wizard.kys"), dir);
  const kytest::KyhostRun rounded =
      kytest::RunKyhostIn(dir, "", kytest::ShellWords({"--out", dir.string(), (dir / "route.kys").string()}));
  const kytest::KyhostRun exact = kytest::RunKyhostIn(
      dir, "", kytest::ShellWords({"--exact", "--out", dir.string(), (dir / "route.kys").string()}));
  fs::remove_all(dir);
  ASSERT_EQ(rounded.exitCode, 0) << rounded.err;
  ASSERT_EQ(exact.exitCode, 0) << exact.err;
  EXPECT_NE(rounded.out.find("arc centre (950, 50, 0) normal (0, 0, 1) radius 50 "), std::string::npos) << rounded.out;
  EXPECT_EQ(rounded.out.find("normal (-0"), std::string::npos) << rounded.out;
  EXPECT_NE(exact.out.find(" normal (-0, 0, 1) "), std::string::npos) << exact.out;
}

// The pipe bent in two planes of docs/kyhost.md, as it stands there, plays to its end: the pipe
// ends at (300, 200, 300) entered along -Z, 800 - 4 x 50 + 2 x 25 pi = 757.0796 long.
TEST(DocsPipeSample, PlaysAsItStands) {
  const std::string docs = kytest::ReadWholeFile(kSource / "docs" / "kyhost.md");
  const std::string sample = BlockAfter(docs, "A bend out of the XY plane, played by");
  ASSERT_FALSE(sample.empty());
  const fs::path dir = kytest::TestFolder("kyhost-docs-pipe");
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "pipe.kys", std::ios::binary) << sample;
  const kytest::KyhostRun run =
      kytest::RunKyhostIn(dir, "", kytest::ShellWords({"--out", dir.string(), (dir / "pipe.kys").string()}));
  fs::remove_all(dir);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.find("box:"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  3: point (300, 200, 300)\n  4: vector (0, 0, -1)\n  5: number 0\n  6: number 757.0796"),
            std::string::npos)
      << run.out;
}

// The reference's sample of a 3D pipe with a stored path: the creation dialog 1006 opens again
// (not the edit dialog 1000) and goes on from the stored path's last point.
TEST(DocsPipeSample, AStoredPathOpensTheCreationDialogAgain) {
  const std::string docs = kytest::ReadWholeFile(kSource / "docs" / "kyhost.md");
  const std::string sample = BlockAfter(docs, "A pipe that already has a stored path opens the same creation dialog");
  ASSERT_FALSE(sample.empty());
  const fs::path dir = kytest::TestFolder("kyhost-docs-stored-path");
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "pipe.kys", std::ios::binary) << sample;
  const kytest::KyhostRun run =
      kytest::RunKyhostIn(dir, "", kytest::ShellWords({"--out", dir.string(), (dir / "pipe.kys").string()}));
  fs::remove_all(dir);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.find("box:"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("left over"), std::string::npos) << run.out;
  // 300 + 200 - 2 x 50 + 25 pi: the second call went on from the stored straight.
  EXPECT_NE(run.out.find("  5: number 0\n  6: number 478.5398"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("ui: print 1237 STATIC \" Full Length : 478.540 \""), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("    2: (300, 0, 0) r 50 "), std::string::npos) << run.out;
}

// The example of the PDMS import says what the user sees first: the note of the error trace of
// the element the import does not know.
TEST(PdmsImport, TheExampleHeaderNamesTheElementTheImportPassesOver) {
  const std::string session = kytest::ReadWholeFile(kSource / "examples" / "pdms-import.kys");
  const std::string header = session.substr(0, session.find("\nhost "));
  const kytest::KyhostRun run = Play(kSource / "examples" / "pdms-import.kys", "kyhost-pdms-header");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string unknown = "trace: Unknown PDMS-part : <";
  const size_t at = run.out.find(unknown);
  ASSERT_NE(at, std::string::npos) << run.out;
  const std::string element = run.out.substr(at + unknown.size(), run.out.find('>', at) - at - unknown.size());
  EXPECT_EQ(element, "FLAN");
  EXPECT_NE(header.find("(" + element + ")"), std::string::npos) << header;
  EXPECT_NE(header.find("note: ImportPDMStubes ended with 1 error trace(s); --trace shows them"), std::string::npos)
      << header;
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
    const std::string command = "cd " + kytest::ShellQuoted(root.string()) + " && " +
                                kytest::ShellWords({(fs::path(KY_BIN_DIR) / "kyhost").string(), "--out", run.string(),
                                                    "examples/" + std::string(c.file)}) +
                                " >" + kytest::ShellQuoted((root / "out").string()) + " 2>" +
                                kytest::ShellQuoted((root / "err").string());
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
      // As they happened, and as the reference says of `call`: the files the call wrote, then its
      // result.
      EXPECT_LT(out.find("wrote "), out.find("call ExecuteCreatePipeDialog -> 1\n")) << out;
      EXPECT_LT(out.rfind("wrote "), out.find("call ExecuteCreatePipeDialog -> 1\n")) << out;
      const std::string reference = kytest::ReadWholeFile(kSource / "docs" / "kyhost.md");
      EXPECT_NE(reference.find("`call` is the exception, as things happen there: what\n  the host showed during the "
                               "call (the files it wrote,"),
                std::string::npos);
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
