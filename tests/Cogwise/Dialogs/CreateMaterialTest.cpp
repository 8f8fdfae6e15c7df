// The strength assistant: its recommendations against values worked out by hand from the
// recommendation table and the hardness conversions, and the dialog as the user works it (the
// labels always, the edits only with "Automatic filling", the refusal of an empty value, the
// heights of the word-wrapped items, the red focus frame and the separators it paints).
#include "Dialogs/DialogToolbar.h"
#include "Materials/MaterialDialogs.h"
#include "Resources/resource.h"

#include <kymfc/testing.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

GearMaterial Hardness(double surface, LONG surfaceUnit, double core, LONG coreUnit) {
  GearMaterial m;
  m.surfaceHardness = surface;
  m.surfaceUnit = surfaceUnit;
  m.coreHardness = core;
  m.coreUnit = coreUnit;
  return m;
}

TEST(StrengthRecommendation, GroupsStartWhereTheirClassBegins) {
  EXPECT_EQ(FirstSteelGroup(0), 0);
  EXPECT_EQ(FirstSteelGroup(1), 7);
  EXPECT_EQ(FirstSteelGroup(2), 9);
  EXPECT_EQ(FirstSteelGroup(3), 16);
  EXPECT_EQ(FirstSteelGroup(3) + kSteelGroupCount[3], kSteelGroupTotal);
}

// The stresses computed from the hardness: round10(1.75 HB) and round10(6.5 HB) for group 9,
// round10(12 HRC + 290) for groups 14 and 15. Conversions by hand: 30 HRC = 272.466 HB,
// 250 HV = 254.250 HB, 300 HB = 32.775 HRC.
TEST(StrengthRecommendation, StressesFromTheHardness) {
  struct Case {
    const char* what;
    int group;
    GearMaterial record;
    double limit;
    double peak;
  } cases[] = {
      {"200 HB, group 9", 9, Hardness(200, 1, 0, 0), 350, 1300},
      {"30 HRC, group 9", 9, Hardness(30, 0, 0, 0), 480, 1770},
      {"250 HV, group 9", 9, Hardness(250, 2, 0, 0), 440, 1650},
      {"core 30 HRC, group 14", 14, Hardness(0, 0, 30, 0), 650, 2000},
      {"core 300 HB, group 15", 15, Hardness(0, 0, 300, 1), 680, 1800},
      // Hardness plays no part in the other groups.
      {"group 0", 0, Hardness(200, 1, 30, 0), 950, 2800},
      {"group 23", 23, Hardness(200, 1, 30, 0), 390, 1800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const StrengthRecommendation r = RecommendStrength(c.group, c.record, {});
    EXPECT_DOUBLE_EQ(r.bendingLimit, c.limit);
    EXPECT_DOUBLE_EQ(r.peakLimit, c.peak);
  }
}

// Y_g by the grinding guarantee; Y_d by the treatment after grinding and, where the group gives
// electro-chemical values, by the kind of treatment.
TEST(StrengthRecommendation, CoefficientsByTheOptions) {
  struct Case {
    const char* what;
    int group;
    StrengthOptions options;
    double grinding, low, high, safety;
  } cases[] = {
      {"group 0, shot", 0, {false, false, false}, 0.6, 1, 1.05, 1.55},
      {"group 0, shot, treated", 0, {true, true, false}, 0.75, 1.1, 1.3, 1.55},
      {"group 0, electro-chemical", 0, {false, false, true}, 0.6, 1, 1, 1.55},
      {"group 0, electro-chemical, treated", 0, {false, true, true}, 0.6, 1.2, 1.2, 1.55},
      {"group 3, electro-chemical", 3, {true, false, true}, 0.8, 1.2, 1.2, 1.65},
      {"group 7, electro-chemical: the ranges", 7, {false, false, true}, 0.7, 1, 1, 1.55},
      {"group 7, electro-chemical, treated", 7, {false, true, true}, 0.7, 1, 1.35, 1.55},
      {"group 16", 16, {false, false, false}, 0.55, 1, 1, 1.7},
      {"group 23, treated", 23, {true, true, false}, 1, 1.1, 1.3, 1.7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const StrengthRecommendation r = RecommendStrength(c.group, GearMaterial(), c.options);
    EXPECT_DOUBLE_EQ(r.grinding, c.grinding);
    EXPECT_DOUBLE_EQ(r.strengtheningLow, c.low);
    EXPECT_DOUBLE_EQ(r.strengtheningHigh, c.high);
    EXPECT_DOUBLE_EQ(r.safety, c.safety);
  }
}

TEST(StrengthRecommendation, NoRowOutsideTheTable) {
  for (int group : {-1, 24, 1000}) {
    const StrengthRecommendation r = RecommendStrength(group, GearMaterial(), {});
    EXPECT_TRUE(std::isnan(r.bendingLimit) && std::isnan(r.peakLimit) && std::isnan(r.safety)) << group;
  }
}

// ---- The dialog ----

// The assistant with a look at its state when OK is pressed, before OK does its work.
class ProbedAssistant : public CdlgCreateMat {
public:
  using CdlgCreateMat::CdlgCreateMat;
  std::function<void(ProbedAssistant&)> probe;

protected:
  void OnOK() override {
    if (probe) {
      probe(*this);
      probe = nullptr;
    }
    CdlgCreateMat::OnOK();
  }
};

std::u16string TextOf(CWnd& dialog, UINT id) {
  WCHAR text[256] = {};
  dialog.GetDlgItemText(static_cast<int>(id), text, 256);
  return text;
}

class Assistant : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    FreeSharedToolbarImages();
  }
  void TearDown() override {
    kywin::TakeLeftoverUi();
    FreeSharedToolbarImages(); // the plug-in's unload

    AfxUnlockTempMaps();
    EXPECT_EQ(kymfc::Live(), kymfc::LiveObjects{});
    EXPECT_EQ(kywin::Live(), kywin::LiveCounts{});
    kywin::ResetAll();
  }
  static void Queue(kywin::UiKind kind, UINT control, int value = 0, std::u16string text = {}) {
    kywin::QueueUi({kind, {IDD_CREATE_MATERIAL, static_cast<int>(control), 0, nullptr}, std::move(text), value, 0});
  }
  static void Ok() { Queue(kywin::UiKind::Click, IDOK); }
};

// Class 2 with its first group (9) on a steel of 200 HB: the labels show the recommendation at
// once; the edits stay empty until "Automatic filling" is checked, then follow every change.
TEST_F(Assistant, LabelsRecommendAndEditsFollowOnlyWithAutomaticFilling) {
  GearMaterial record = Hardness(200, 1, 30, 0);
  ProbedAssistant dialog(&record, nullptr);
  std::vector<std::u16string> before, after;
  Queue(kywin::UiKind::Select, IDC_CREATEMAT_CLASSES, 2);
  Queue(kywin::UiKind::Print, 0); // the labels, before filling
  Queue(kywin::UiKind::Check, IDC_CREATEMAT_AUTOMATIC, 1);
  Queue(kywin::UiKind::Check, IDC_CREATEMAT_ELECTRO, 1); // group 9 has no electro-chemical values
  Queue(kywin::UiKind::Check, IDC_CREATEMAT_AFTER_GRINDING, 1);
  Queue(kywin::UiKind::Set, IDC_CREATEMAT_SAFETY, 0, u"2,5"); // the user's own value
  Ok();
  dialog.probe = [&](ProbedAssistant& d) {
    for (UINT id : {IDC_CREATEMAT_LIMIT_HINT, IDC_CREATEMAT_GRINDING_HINT, IDC_CREATEMAT_STRENGTHENING_HINT,
                    IDC_CREATEMAT_SAFETY_HINT, IDC_CREATEMAT_PEAK_HINT})
      after.push_back(TextOf(d, id));
  };
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(after, (std::vector<std::u16string>{u"350", u"1.1", u"1.1 - 1.3", u"1.7", u"1300"}));
  EXPECT_DOUBLE_EQ(record.bendingEnduranceLimit, 350);
  EXPECT_DOUBLE_EQ(record.grindingFactor, 1.1);
  EXPECT_DOUBLE_EQ(record.strengtheningFactor, 1.1);
  EXPECT_DOUBLE_EQ(record.bendingSafetyFactor, 2.5);
  EXPECT_DOUBLE_EQ(record.peakBendingLimit, 1300);
  // The hardnesses are the caller's and stay.
  EXPECT_DOUBLE_EQ(record.surfaceHardness, 200);
  EXPECT_EQ(record.surfaceUnit, 1);

  const std::vector<std::u16string> log = kywin::UiLog();
  std::u16string printed;
  for (const std::u16string& line : log)
    printed += line + u"\n";
  // Before "Automatic filling" the labels hold the recommendation and the edits nothing.
  EXPECT_NE(printed.find(u"print   1402 STATIC \"350\""), std::u16string::npos)
      << std::string(printed.begin(), printed.end());
  EXPECT_NE(printed.find(u"print   1391 EDIT \"\""), std::u16string::npos);
}

// Group 14 (class 2, third item) on a core of 30 HRC: 12 x 30 + 290 = 650.
TEST_F(Assistant, GroupFourteenFromTheCoreHardness) {
  GearMaterial record = Hardness(0, 0, 30, 0);
  ProbedAssistant dialog(&record, nullptr);
  Queue(kywin::UiKind::Select, IDC_CREATEMAT_CLASSES, 2);
  Queue(kywin::UiKind::Select, IDC_CREATEMAT_GROUPS, 5);
  Queue(kywin::UiKind::Check, IDC_CREATEMAT_AUTOMATIC, 1);
  Ok();
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_DOUBLE_EQ(record.bendingEnduranceLimit, 650);
  EXPECT_DOUBLE_EQ(record.peakBendingLimit, 2000);
  EXPECT_DOUBLE_EQ(record.grindingFactor, 1);
}

// OK with empty edits tells the user which value is missing and keeps the record; Cancel, too,
// leaves it as it was.
TEST_F(Assistant, OkRefusesAnEmptyOrNonNumericValue) {
  GearMaterial record = Hardness(200, 1, 30, 0);
  const GearMaterial original = record;
  ProbedAssistant dialog(&record, nullptr);
  kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDOK);
  Ok();
  Queue(kywin::UiKind::Check, IDC_CREATEMAT_AUTOMATIC, 1);
  Queue(kywin::UiKind::Set, IDC_CREATEMAT_PEAK, 0, u"12a");
  kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDOK);
  Ok();
  Queue(kywin::UiKind::Click, IDCANCEL);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  const auto boxes = kywin::MessageBoxLog();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text,
            u"Value of the field \"Fatigue strength by bending according to base number of stress cycles\" is not a "
            u"number.");
  EXPECT_EQ(boxes[1].text,
            u"Value of the field \"Base value of allowable stress by bending by maximal load\" is not a number.");
  EXPECT_DOUBLE_EQ(record.bendingEnduranceLimit, original.bendingEnduranceLimit);
  EXPECT_DOUBLE_EQ(record.grindingFactor, original.grindingFactor);
  EXPECT_DOUBLE_EQ(record.peakBendingLimit, original.peakBendingLimit);
}

// Item heights are the wrapped text's height (13 pixels a line, 6 a character, wrapped to the
// list's client width) plus 5 for classes and 10 for groups; the focused item gets a red frame,
// every group a separator 5 pixels above its bottom.
TEST_F(Assistant, ItemsAreMeasuredAndPaintedByTheDialog) {
  GearMaterial record = Hardness(200, 1, 30, 0);
  ProbedAssistant dialog(&record, nullptr);
  std::vector<int> classHeights, groupHeights;
  std::vector<std::u16string> groupPaint;
  int clientWidth = 0;
  Queue(kywin::UiKind::Select, IDC_CREATEMAT_CLASSES, 2);
  Queue(kywin::UiKind::Select, IDC_CREATEMAT_GROUPS, 6);
  Queue(kywin::UiKind::Check, IDC_CREATEMAT_AUTOMATIC, 1);
  Ok();
  dialog.probe = [&](ProbedAssistant& d) {
    HWND classes = ::GetDlgItem(d.GetSafeHwnd(), IDC_CREATEMAT_CLASSES);
    HWND groups = ::GetDlgItem(d.GetSafeHwnd(), IDC_CREATEMAT_GROUPS);
    RECT client{};
    ::GetClientRect(groups, &client);
    clientWidth = client.right;
    for (int i = 0; i < 4; ++i)
      classHeights.push_back(static_cast<int>(::SendMessageW(classes, LB_GETITEMHEIGHT, i, 0)));
    for (int i = 0; i < 7; ++i)
      groupHeights.push_back(static_cast<int>(::SendMessageW(groups, LB_GETITEMHEIGHT, i, 0)));
    ::SetFocus(groups); // OK took the focus; the frame follows it back
    ::UpdateWindow(groups);
    groupPaint = kywin::LastPaint(groups);
  };
  ASSERT_EQ(dialog.DoModal(), IDOK);
  // 150 dialog units are 225 pixels; the border leaves 223, 37 characters.
  ASSERT_EQ(clientWidth, 223);
  // "Carburized gears" and "Hardened gears by high frequency current" (40 characters: two
  // lines), "Nitrided-carburezed gears" one line, the 109 characters of class 2 three lines.
  EXPECT_EQ(classHeights, (std::vector<int>{13 + 5, 13 + 5, 3 * 13 + 5, 2 * 13 + 5}));
  // Group 14 (40057, the sixth of class 2) is "Containing aluminium." and a line of 54
  // characters that wraps once; the other descriptions are empty, one empty line each.
  EXPECT_EQ(groupHeights, (std::vector<int>{23, 23, 23, 23, 23, 3 * 13 + 10, 23}));
  std::u16string paint;
  for (const std::u16string& line : groupPaint)
    paint += line + u"\n";
  // The seventh item, selected and focused: top = 5 x 23 + 49 = 164.
  EXPECT_NE(paint.find(u"frame 0,164,223,187 brush #FF0000\n"), std::u16string::npos)
      << std::string(paint.begin(), paint.end());
  EXPECT_EQ(paint.find(u"frame 0,0,"), std::u16string::npos); // no frame on an item without the focus
  EXPECT_NE(paint.find(u"line 5,18 218,18 "), std::u16string::npos);
  EXPECT_NE(paint.find(u"line 5,182 218,182 "), std::u16string::npos);
  EXPECT_NE(paint.find(
                u"text 0,115,223,164 \"Containing aluminium.|Method of heat- or chemical-heat|treatment: nitriding.\""),
            std::u16string::npos);
}

} // namespace
