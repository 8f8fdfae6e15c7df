// kyhost loads the gear plug-in: the registrations it records, in order, and the parser
// constant, which exists only when the host has its script parser.

#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

using RunResult = kytest::KyhostRun;

class KyHostCogwise : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("kyhost-cogwise-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  RunResult Run(const std::string& script) { return kytest::RunKyhostIn(dir_, script); }

  fs::path dir_;
};

const std::string kPrintedClassesAndRegistry =
    "host: IKyObjManager::registerClass({00000004-000A-AAAA-AAAA-050B00000000}, ptr, null, -1, null, 0x0)\n"
    "host: IKyObjManager::registerClass({00000006-000A-AAAA-AAAA-050B00000000}, ptr, null, -1, null, 0x0)\n"
    "host: IKyObjManager::registerClass({00000007-000A-AAAA-AAAA-050B00000000}, ptr, null, -1, null, 0x0)\n"
    "host: IKyObjManager::registerClass({00000008-000A-AAAA-AAAA-050B00000000}, ptr, null, -1, null, 0x0)\n"
    "host: IKyObjManager::registerClass({00000009-000A-AAAA-AAAA-050B00000000}, ptr, null, -1, null, 0x0)\n"
    "host: IKyObjManager::createObject({00000005-000A-AAAA-AAAA-050B00000000}, 0x0)\n"
    "host: IKyCalculatorRegistry::registerCalculator(\"Bevel gear transmissions analysis\", \"One-stage bevel "
    "gear transmission strength analysis\", 0x49850EA56175CFFD, {00000006-000A-AAAA-AAAA-050B00000000})\n"
    "host: IKyCalculatorRegistry::registerCalculator(\"Bevel gear transmissions analysis\", \"One-stage bevel "
    "gear transmission geometric analysis\", 0x4B63948888925199, {00000007-000A-AAAA-AAAA-050B00000000})\n"
    "host: IKyCalculatorRegistry::registerCalculator(null, null, 0x44F3F69FF83E4F54, "
    "{00000008-000A-AAAA-AAAA-050B00000000})\n"
    "host: IKyCalculatorRegistry::registerCalculator(null, null, 0x52DDAFC1E7D12E47, "
    "{00000009-000A-AAAA-AAAA-050B00000000})\n";

TEST_F(KyHostCogwise, LoadRegistersInOrderAndDefinesTheConstant) {
  const RunResult r = Run("calls-clear\n"
                          "load Cogwise\n"
                          "calls\n"
                          "const-print KYRCLC_UNDEFINED\n"
                          "unload Cogwise\n"
                          "calls\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "debug: COGWISE.DLL process attach\n"
                   "host: RegisterStdFunction2(ptr, \"KYRSpurGearDlg\")\n"
                   "host: RegisterStdFunction2(ptr, \"KYRBevelGearDlg\")\n" +
                       kPrintedClassesAndRegistry +
                       "host: CreateIParser(ptr)\n"
                       "host: IKyParser::defineConstant(\"KYRCLC_UNDEFINED\", -7777777)\n"
                       "const KYRCLC_UNDEFINED = -7777777\n"
                       "debug: COGWISE.DLL process detach\n");
}

TEST_F(KyHostCogwise, WithoutTheParserNoScriptFunctionsAndNoConstant) {
  const RunResult r = Run("absent kyrparser\n"
                          "calls-clear\n"
                          "load Cogwise\n"
                          "calls\n"
                          "const-print KYRCLC_UNDEFINED\n");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out,
            "debug: COGWISE.DLL process attach\n" + kPrintedClassesAndRegistry + "debug: COGWISE.DLL process detach\n");
  EXPECT_NE(r.err.find(":5: the parser has no constant 'KYRCLC_UNDEFINED'"), std::string::npos) << r.err;
}

// calc new takes a calculator's short name as well as its class id: each name makes the class the
// plug-in registers for that analysis (its interface id), as calc list shows once it is in the
// drawing.
TEST_F(KyHostCogwise, CalculatorsAreMadeByShortNameOrByClassId) {
  const struct {
    const char* name;
    const char* classId;
  } cases[] = {
      {"spur-design", "{00000008-000A-AAAA-AAAA-050B00000000}"},
      {"test-gear", "{00000009-000A-AAAA-AAAA-050B00000000}"},
      {"bevel-strength", "{00000006-000A-AAAA-AAAA-050B00000000}"},
      {"bevel-geometry", "{00000007-000A-AAAA-AAAA-050B00000000}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult byName = Run(std::string("load Cogwise\ndoc-new D\ncalc new ") + c.name +
                                 "\ncalc print kyr_StringType\ncalc add {0000D000-0000-0000-0000-000000000001}\n"
                                 "calc list\ncalc release\ndoc-close\n");
    ASSERT_EQ(byName.exitCode, 0) << byName.err;
    EXPECT_NE(byName.out.find("{0000D000-0000-0000-0000-000000000001} " + std::string(c.classId)), std::string::npos)
        << byName.out;
    const RunResult byClass = Run(std::string("load Cogwise\ndoc-new D\ncalc new ") + c.classId +
                                  "\ncalc print kyr_StringType\ncalc add {0000D000-0000-0000-0000-000000000001}\n"
                                  "calc list\ncalc release\ndoc-close\n");
    EXPECT_EQ(byClass.out, byName.out);
  }
  const RunResult unknown = Run("load Cogwise\ncalc new spur\n");
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_NE(unknown.err.find("'spur' is no calculator: a class (a braced GUID) or one of spur-design, test-gear, "
                             "bevel-strength, bevel-geometry"),
            std::string::npos)
      << unknown.err;
}

// calc params lists every parameter in table order with its id, whether it is an input, its unit
// and its caption. The unit is the one the caption names, or rad for an angle (held in radians,
// shown in degrees); the listing leaves every value as it was.
TEST_F(KyHostCogwise, CalcParamsListsUnitsAndInputs) {
  const RunResult r = Run("load Cogwise\ncalc new spur-design\ncalc set kyr_BETA_i 0.25\ncalc set kyr_n2_i 1500\n"
                          "calc set kyr_x1_i 0.17\n"
                          "calc print kyr_BETA_i kyr_n2_i kyr_x1_i\ncalc params\n"
                          "calc print kyr_BETA_i kyr_n2_i kyr_x1_i\ncalc release\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // 232 rows in the design analysis's table.
  EXPECT_NE(r.out.find("calc params: 232\n"), std::string::npos) << r.out;
  for (const char* line : {
           "  kyr_BETA_i 166 input rad \"Angle of teeth inclination\"\n",
           "  kyr_n2_i 168 input 1/min \"Rotation frequency of driven gear shaft, 1/min\"\n",
           "  kyr_T2_i 173 input Nm \"Torque moment on driven gear shaft, Nm\"\n",
           "  kyr_u_i 167 input - \"Ratio of gears couple\"\n",
           "  kyr_d1 69 result mm \"Pitch diameter, mm\"\n",
           "  kyr_a_tw 48 result rad ",
           "  kyr_BETA 52 result rad \"Angle of teeth inclination\"\n",
           "  kyr_u 59 result - \"Ratio of gears couple\"\n",
           "  kyr_Name 1001 other - ",
       })
    EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
  // Angles and only angles are in rad: the ids the design analysis holds in radians.
  std::istringstream lines(r.out);
  int angles = 0;
  for (std::string line; std::getline(lines, line);)
    if (line.find(" rad \"") != std::string::npos) {
      ++angles;
      std::istringstream words(line);
      std::string name;
      int id = 0;
      words >> name >> id;
      EXPECT_TRUE(id == 48 || id == 52 || id == 53 || id == 56 || id == 76 || id == 77 || id == 166 || id == 220)
          << line;
    }
  EXPECT_EQ(angles, 8) << r.out;
  // The same values before and after; an angle says its unit, a length and a speed print bare.
  const std::string values = "kyr_BETA_i = 0.25 rad\nkyr_n2_i = 1500\nkyr_x1_i = 0.17\n";
  const size_t first = r.out.find(values);
  ASSERT_NE(first, std::string::npos) << r.out;
  EXPECT_NE(r.out.find(values, first + 1), std::string::npos) << r.out;
}

// calc params tells the results the user may overwrite (`override`: those the results dialog
// lets the user change) from those the calculator only computes (`result`), and calc set takes
// the one and refuses the other with a text that names both words. The test gear analysis's
// overridable results are these 29.
TEST_F(KyHostCogwise, CalcParamsTellsOverridableResultsFromComputedOnes) {
  const std::set<std::string> overridable = {
      "kyr_SIG_Hlim1", "kyr_SIG_Hlim2", "kyr_N_K1",   "kyr_N_K2",    "kyr_N_KR1",   "kyr_N_KR2",
      "kyr_S_H1",      "kyr_S_H2",      "kyr_a",      "kyr_z_SUM",   "kyr_Acc",     "kyr_K_A",
      "kyr_K_HBETA",   "kyr_K_Ha_f",    "kyr_K_Ha",   "kyr_SIG_HP1", "kyr_SIG_HP2", "kyr_SIG_HP",
      "kyr_K_Fa",      "kyr_Y_R1",      "kyr_Y_R2",   "kyr_SIG_FP1", "kyr_SIG_FP2", "kyr_Y_gSt1",
      "kyr_Y_gSt2",    "kyr_Y_dSt1",    "kyr_Y_dSt2", "kyr_S_FSt1",  "kyr_S_FSt2"};
  const RunResult r = Run("load Cogwise\ncalc new test-gear\ncalc params\ncalc release\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::istringstream lines(r.out);
  std::set<std::string> listed;
  int results = 0;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string name, kind;
    int id = 0;
    if (line.rfind("  kyr_", 0) != 0 || !(words >> name >> id >> kind))
      continue;
    if (kind == "override")
      listed.insert(name);
    results += kind == "result";
  }
  EXPECT_EQ(listed, overridable);
  EXPECT_GT(results, 100);
  const RunResult set = Run("load Cogwise\ncalc new test-gear\ncalc set kyr_K_A 1.25\ncalc print kyr_K_A\n"
                            "calc set kyr_d1 5\n");
  EXPECT_EQ(set.exitCode, 2);
  EXPECT_NE(set.out.find("kyr_K_A = 1.25\n"), std::string::npos) << set.out;
  EXPECT_NE(
      set.err.find(":5: calc set: 'kyr_d1' (id 69) is a result the calculator computes; inputs and the results "
                   "its results dialog lets the user overwrite can be set (calc params lists the one as `result`, "
                   "the other as `override`)"),
      std::string::npos)
      << set.err;
}

// The rows every calculator has (version, name, title, report template, and the parent id of
// test-gear and bevel-geometry: ids from 1000) are `other` in each calculator's list, also
// where the calculator puts them in its input group (bevel-strength used to list them as
// `input`); every other row is an input or a result.
TEST_F(KyHostCogwise, CalcParamsListsIdsFrom1000AsOtherInEveryCalculator) {
  const struct {
    const char* name;
    int others;
  } calcs[] = {{"spur-design", 4}, {"test-gear", 5}, {"bevel-strength", 4}, {"bevel-geometry", 5}};
  for (const auto& c : calcs) {
    SCOPED_TRACE(c.name);
    const RunResult r = Run(std::string("load Cogwise\ncalc new ") + c.name + "\ncalc params\ncalc release\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream lines(r.out);
    int others = 0;
    int rows = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("  kyr_", 0) != 0)
        continue;
      ++rows;
      std::istringstream words(line);
      std::string name, kind;
      int id = 0;
      words >> name >> id >> kind;
      EXPECT_EQ(kind == "other", id >= 1000) << line;
      EXPECT_TRUE(kind == "other" || kind == "input" || kind == "result" || kind == "override") << line;
      others += kind == "other";
    }
    EXPECT_GT(rows, 200);
    EXPECT_EQ(others, c.others) << r.out;
    for (const char* line : {"  kyr_Version 1000 other - ", "  kyr_Name 1001 other - ",
                             "  kyr_StringType 1003 other - ", "  kyr_Comment 1006 other - "})
      EXPECT_NE(r.out.find(line), std::string::npos) << line;
  }
}

} // namespace
