// kyhost loads the gear plug-in: the registrations it records, in order, and the parser
// constant, which exists only when the host has its script parser.

#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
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

} // namespace
