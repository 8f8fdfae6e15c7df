// "KYRSpurGearDlg" in process, without a part object or analyses: the argument count, what the
// dialog shows of each kind of argument and what OK and Cancel write back.
#include "Frame/GearScriptFunctions.h"

#include <KyTypHost.h>
#include <KyrGeometry.h>
#include <kycalcundefined.h>
#include <kymfc/testing.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

std::vector<EntityParam> SpurGearArgs(std::initializer_list<double> numbers) {
  std::vector<EntityParam> args;
  for (const double n : numbers) {
    EntityParam p;
    p.SetDouble(n);
    args.push_back(p);
  }
  return args;
}

int RunSpurGear(std::vector<EntityParam>& args, const std::vector<std::string>& actions) {
  for (const std::string& action : actions) {
    const kywin::UiParse parsed = kywin::ParseUi(action);
    EXPECT_TRUE(parsed.action) << action << ": " << parsed.error;
    if (parsed.action)
      kywin::QueueUi(*parsed.action);
  }
  const int result =
      KYRSpurGearDlg(static_cast<int>(args.size()), args.empty() ? nullptr : args.data(), kyrWorkID(), nullptr);
  EXPECT_TRUE(kywin::TakeLeftoverUi().empty());
  return result;
}

std::string SpurGearLog() {
  std::string all;
  for (const std::u16string& line : kywin::TakeUiLog())
    for (const char16_t c : line)
      all += c < 0x80 ? static_cast<char>(c) : '?';
  return all;
}

class SpurGearEntry : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    kytyp::ResetHost();
  }
  void TearDown() override {
    AfxUnlockTempMaps();
    kytyp::ResetHost();
    kywin::ResetAll();
  }
};

TEST_F(SpurGearEntry, TheCountMustBeEightOrMoreAndEven) {
  struct Case {
    size_t count;
    int result;
  } cases[] = {{0, IDCANCEL}, {7, IDCANCEL}, {8, IDOK}, {9, IDCANCEL}, {10, IDOK}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    std::vector<EntityParam> args = SpurGearArgs({2, 30, 20, 0, 20, 0, 40, 1, 5, 6});
    args.resize(c.count);
    const std::vector<std::string> ok = {"click 215/1"};
    EXPECT_EQ(RunSpurGear(args, c.result == IDOK ? ok : std::vector<std::string>{}), c.result);
  }
}

TEST_F(SpurGearEntry, WhatOkWritesBack) {
  EntityParam point;
  point.SetPoint(KyGePoint3d(1, 2, 3));
  EntityParam odd;
  odd.m_nType = 8;
  odd.m_dValue = 42;
  EntityParam caption;
  caption.SetText(u"Tip relief");
  struct Case {
    const char* what;
    std::vector<EntityParam> args;
    std::vector<std::string> user;
    int result;
    std::vector<std::pair<size_t, double>> numbers; // argument, number after
    std::vector<std::string> shown;
  };
  std::vector<EntityParam> withOdd = SpurGearArgs({2, 30, 20, 0, 20, 0, 40, 0});
  withOdd[3] = odd;
  withOdd.push_back(point);
  withOdd.push_back(caption);
  std::vector<EntityParam> undefined = SpurGearArgs({2, KYRCLC_UNDEFINED, 20, std::nan(""), 20, 0, 40, 1, -7777777});
  undefined.push_back(caption);
  const std::vector<Case> cases = {
      // Without an analysis neither radio is checked: OK must not take "Gear" unchecked for the
      // pinion and turn the gear into one.
      {"a gear without analysis stays a gear; edits and list values written",
       SpurGearArgs({2, 30, 20, 0, 20, 0, 40, 0, 5, 6}),
       {"set 215/1300 2,5", "set 215/1303 21", "cell 215/1307 0 2", "type focus 7.5", "key enter", "click 215/1"},
       IDOK,
       {{0, 2.5}, {2, 21}, {7, 0}, {8, 7.5}, {9, 6}},
       {}},
      {"a pinion stays a pinion", SpurGearArgs({2, 30, 20, 0, 20, 0, 40, 1}), {"click 215/1"}, IDOK, {{7, 1}}, {}},
      {"another type is left as it came, its edit empty and disabled",
       withOdd,
       {"click 215/1"},
       IDOK,
       {{3, 42}, {7, 0}},
       {}},
      {"undefined values show \"-\" and stay",
       undefined,
       {"click 215/1"},
       IDOK,
       {{1, KYRCLC_UNDEFINED}, {8, KYRCLC_UNDEFINED}},
       {}},
      {"a text that is no number is refused and nothing is written",
       SpurGearArgs({2, 30, 20, 0, 20, 0, 40, 1}),
       {"set 215/1303 many", "click 215/1", "click 215/2"},
       IDCANCEL,
       {{2, 20}},
       {"Value of the field \"Number of teeth\" is not a number."}},
      {"Cancel writes nothing",
       SpurGearArgs({2, 30, 20, 0, 20, 0, 40, 1}),
       {"set 215/1300 3", "click 215/2"},
       IDCANCEL,
       {{0, 2}},
       {}},
  };
  for (Case c : cases) {
    SCOPED_TRACE(c.what);
    kywin::ClearUiLog();
    kywin::ClearMessageBoxLog();
    EXPECT_EQ(RunSpurGear(c.args, c.user), c.result);
    for (const auto& [index, number] : c.numbers) {
      if (std::isnan(number))
        EXPECT_TRUE(std::isnan(c.args[index].m_dValue)) << index;
      else
        EXPECT_EQ(c.args[index].m_dValue, number) << index;
    }
    std::string log = SpurGearLog();
    for (const auto& box : kywin::MessageBoxLog())
      for (const char16_t ch : box.text)
        log += ch < 0x80 ? static_cast<char>(ch) : '?';
    for (const std::string& text : c.shown)
      EXPECT_NE(log.find(text), std::string::npos) << text << "\n" << log;
  }
  // The other type and the point keep their types; the NaN helix stays NaN.
  std::vector<EntityParam> kept = withOdd;
  RunSpurGear(kept, {"click 215/1"});
  EXPECT_EQ(kept[3].m_nType, 8);
  EXPECT_EQ(kept[8].m_nType, KYRPARAM_POINT);
  EXPECT_EQ(kept[8].m_point.z, 3.0);
  std::vector<EntityParam> nan = undefined;
  RunSpurGear(nan, {"click 215/1"});
  EXPECT_TRUE(std::isnan(nan[3].m_dValue));
}

} // namespace
