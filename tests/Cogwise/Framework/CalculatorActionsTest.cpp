// kyhost's calculator actions on the test calculator, registered as a class of the host:
// made by its class, set and printed by script name, calculated from an id, and its
// report filled from the host's report list.

#include "FrameworkTestSupport.h"

#include "CalculatorActions.h"
#include "Session.h"

#include <KyManagers.h>
#include <KyReportList.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

class CalculatorActions : public CogwiseFramework {
protected:
  void SetUp() override {
    CogwiseFramework::SetUp();
    gpKyObjManager->registerClass(IID_ITestGearCalc, CTestGearCalc::CreateInstance, nullptr, -1, nullptr, 0);
  }
  void TearDown() override {
    kyhost::ReleaseCalculator();
    CogwiseFramework::TearDown();
  }
  // Runs the actions, one per line, and answers what they printed.
  std::string Run(const std::string& lines) {
    std::ostringstream out;
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);)
      kyhost::CalculatorAction(out, line);
    return out.str();
  }
  static constexpr const char* kNew = "new {0000000F-000A-AAAA-AAAA-050B00000000}\n";
  // kyr_c1 is a result: kyhost sets it only where the results dialog lets the user overwrite
  // it, which the debug mode does for every parameter.
  static void OverwriteResults() {
    kytyp::ImportSettings({{u"Cogwise.dll", {{u"CalculatorDebugMode", true, 1, u"", false, {}}}}});
  }
};

TEST_F(CalculatorActions, SetCalculatePrintAndReport) {
  EXPECT_EQ(Run(std::string(kNew) +
                "set kyr_a_i 2\n"
                "set kyr_n_i 1\n"
                "set kyr_Steel_i \"12Х2Н4ВА\"\n"
                "set kyr_Flag_i true\n"
                "set kyr_Comment \"b = [kyr_b], c1 = [kyr_c1]\\nсталь [kyr_Steel_i], heat [kyr_Heat_i] [kyr_x]\"\n"
                "print kyr_b\n"
                "calculate\n"
                "print kyr_b kyr_c1 kyr_c2 kyr_Version kyr_Steel_i kyr_Flag_i kyr_StringType\n"
                "show kyr_Heat_i kyr_a_i\n"
                "report\n"),
            "kyr_b = undefined\n" // not calculated yet: the calculators' mark of no value
            "calculate 0: ok\n"
            "kyr_b = 4\n"
            "kyr_c1 = 5\n"
            "kyr_c2 = 2.5\n"
            "kyr_Version = 4\n"
            "kyr_Steel_i = 12Х2Н4ВА\n"
            "kyr_Flag_i = 1\n"
            "kyr_StringType = Test analysis\n"
            "kyr_Heat_i = Carburizing\n"
            "kyr_a_i = 2\n"
            "b = 4, c1 = 5\n"
            "сталь 12Х2Н4ВА, heat Carburizing [kyr_x]\n");
}

// The report list shows the filled template as the host's "report" messages, a line each,
// the same text `report` prints; without a template nothing is shown.
TEST_F(CalculatorActions, TheReportListShowsTheFilledTemplate) {
  kyhost::RegisterReportList();
  auto make = [] {
    IKyObject* object = nullptr;
    EXPECT_EQ(gpKyObjManager->createObject(&object, CLSID_KyReportList, 0), S_OK);
    IKyReportListPtr list = object;
    object->Release();
    return list;
  };
  IKyReportListPtr list = make();
  ASSERT_TRUE(static_cast<IKyReportList*>(list));
  list->add(u"kyr_a_i", u"2");
  list->add(u"kyr_Comment", u"a = [kyr_a_i]\r\n\n[kyr_nope] [kyr_a_i]]");
  list->add(u"kyr_a_i", u"3"); // the first text of a name counts
  kytyp::TakeHostMessages();
  EXPECT_EQ(list->showReport(nullptr, 0, 0), S_OK);
  std::vector<std::string> shown;
  for (const kytyp::HostMessage& message : kytyp::TakeHostMessages())
    shown.push_back(message.kind + ": " + std::string(message.text.begin(), message.text.end()));
  EXPECT_EQ(shown, (std::vector<std::string>{"report: a = 2", "report: ", "report: [kyr_nope] 2]"}));

  IKyReportListPtr empty = make();
  empty->add(u"kyr_a_i", u"2");
  EXPECT_EQ(empty->showReport(nullptr, 0, 0), E_FAIL);
  EXPECT_TRUE(kytyp::TakeHostMessages().empty());
}

TEST_F(CalculatorActions, CalculateFromAnIdAndFailures) {
  OverwriteResults();
  EXPECT_EQ(Run(std::string(kNew) + "calculate\n"
                                    "set kyr_c1 10\n"
                                    "calculate 21\n"
                                    "print kyr_b kyr_c1 kyr_c2\n"
                                    "set kyr_a_i 0\n"
                                    "calculate 0\n"
                                    "show kyr_c2\n"),
            "calculate 0: ok\n"
            "calculate 21: ok\n"
            "kyr_b = 3\n"
            "kyr_c1 = 10\n"
            "kyr_c2 = 6.66666666667\n" // 20 / 3 to 12 significant digits
            "calculate 0: 0x80070057 Incorrect data. The result kyr_c2 = inf is not a finite number.\n"
            "note: the calculation was refused: the values it leaves are not a result\n"
            "kyr_c2 = Error\n");
}

TEST_F(CalculatorActions, ScriptErrors) {
  struct Case {
    std::string lines;
    std::string error;
  };
  const Case cases[] = {
      {"print kyr_b\n", "no calculator: make one with calc new CLASS"},
      {"new 12\n", "'12' is no calculator: a class (a braced GUID) or one of spur-design, test-gear, bevel-strength, "
                   "bevel-geometry"},
      {std::string(kNew) + "params x\n", "calc params takes nothing"},
      {"new {0000000E-000A-AAAA-AAAA-050B00000000}\n",
       "no calculator of class {0000000E-000A-AAAA-AAAA-050B00000000} (0x80040154)"},
      {std::string(kNew) + "set KYR_A_I 2\n", "the calculator has no parameter 'KYR_A_I'"},
      {std::string(kNew) + "set kyr_StringType x\n",
       "the calculator refused 'kyr_StringType' = x (0x00000001): Incorrect data. kyr_StringType cannot take \"x\". "
       "(the values of each enumerated input: "
       "docs/kyhost.md, \"Values of the calculators' inputs\")"},
      {std::string(kNew) + "set kyr_a_i\n", "calc set needs a name and a value"},
      {std::string(kNew) + "print\n", "calc print needs parameter names"},
      {std::string(kNew) + "calculate x\n", "'x' is no parameter id"},
      // Ids beyond int: taken as they stood, 4294967297 would calculate from 1.
      {std::string(kNew) + "calculate 4294967297\n", "'4294967297' is no parameter id"},
      {std::string(kNew) + "calculate -2147483649\n", "'-2147483649' is no parameter id"},
      {std::string(kNew) + "release\nreport\n", "no calculator: make one with calc new CLASS"},
      {"frobnicate\n", "unknown calc action 'frobnicate'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    try {
      Run(c.lines);
      ADD_FAILURE() << "no error";
    } catch (const kyhost::ScriptError& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
    kyhost::ReleaseCalculator();
  }
}

TEST_F(CalculatorActions, ReportVariablesPairEveryRowWithItsDisplayText) {
  CalcRef calc;
  EXPECT_FALSE(static_cast<IKyReportList*>(calc->getReportVariables())); // the host has no report list yet

  kyhost::RegisterReportList();
  EXPECT_TRUE(static_cast<IKyReportList*>(calc->getReportVariables()));
  OverwriteResults();
  std::ostringstream out;
  kyhost::CalculatorAction(out, kNew);
  kyhost::CalculatorAction(out, "set kyr_c1 10");
  kyhost::CalculatorAction(out, "set kyr_Heat_i 12");
  kyhost::CalculatorAction(out, "calculate 21");
  kyhost::CalculatorAction(out, "show kyr_a_i kyr_n_i kyr_Flag_i kyr_Steel_i kyr_Heat_i kyr_b kyr_c2 kyr_Name");
  EXPECT_EQ(out.str(),
            "calculate 21: ok\n"
            "kyr_a_i = 1.5\n"
            "kyr_n_i = 3\n"
            "kyr_Flag_i = 0\n"
            "kyr_Steel_i = \n"
            "kyr_Heat_i = 12\n" // outside the word table: the number
            "kyr_b = -\n"
            "kyr_c2 = 6.66667\n"
            "kyr_Name = Analysis\n");
}

TEST_F(CalculatorActions, ReportListIsRegisteredOnce) {
  Run(kNew);
  Run(kNew);
  int registrations = 0;
  for (const kytyp::ClassInfo& c : kytyp::Classes())
    registrations += c.classId == CLSID_KyReportList;
  EXPECT_EQ(registrations, 1);
}

// calc params: every row in table order with its id, input (the inputs group), result (computed
// only), override (a result the user may overwrite: kyr_b) or other (the framework's rows), a unit (none here: the
// captions name none) and its caption; the values are the same afterwards.
TEST_F(CalculatorActions, ParamsListTheTableInOrder) {
  const std::string before = Run(std::string(kNew) + "set kyr_a_i 1.25\nprint kyr_a_i kyr_n_i kyr_b kyr_c2\n");
  const std::string listed = Run("params\nprint kyr_a_i kyr_n_i kyr_b kyr_c2\n");
  const std::string values = "kyr_a_i = 1.25\nkyr_n_i = 3\nkyr_b = undefined\nkyr_c2 = undefined\n";
  EXPECT_EQ(before, values);
  ASSERT_GE(listed.size(), values.size());
  EXPECT_EQ(listed.substr(listed.size() - values.size()), values);
  const std::string table = listed.substr(0, listed.size() - values.size());
  std::vector<std::string> lines;
  std::istringstream in(table);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line.substr(0, line.find(" \"")));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "calc params: 12", "  kyr_a_i 10 input -", "  kyr_n_i 11 input -", "  kyr_Flag_i 12 input -",
                       "  kyr_Steel_i 13 input -", "  kyr_Heat_i 30 input -", "  kyr_b 20 override -",
                       "  kyr_c1 21 result -", "  kyr_c2 22 result -", "  kyr_Version 1000 other -",
                       "  kyr_Name 1001 other -", "  kyr_StringType 1003 other -", "  kyr_Comment 1006 other -"}));
}

} // namespace
