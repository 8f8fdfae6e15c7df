// The joint-of-tubes dialog's record work without a window, for tubes D 57, s 3.
#include "RouteTools/TubeJointDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::u16string JointText(const KyrStringW& text) { return std::u16string(static_cast<const WCHAR*>(text)); }

class JointDialog : public ::testing::Test {
protected:
  void SetUp() override {
    TubeJointRecord r;
    r.m_nValue = 1;
    r.m_dValues[kJointTubeD] = 57;
    r.m_dValues[kJointTubeWall] = 3;
    dialog.SetRecord(r);
  }
  const TubeJointRecord& R() const { return dialog.Record(); }
  std::vector<int> Rows() const {
    KyrIntArray rows;
    dialog.GetRows(rows);
    return std::vector<int>(rows.GetData(), rows.GetData() + rows.GetSize());
  }
  TubeJointDialog dialog;
};

TEST_F(JointDialog, KindDefaults) {
  struct Case {
    int kind;
    double wall, gap, length;
    std::vector<int> rows;
    const char16_t* lengthLabel;
  };
  const Case cases[] = {
      {2, 3, 3, 114, {1, 3, 4, 2, 6, 5}, u"Butt strap length"},    // s, s, 2·D
      {3, 3, 3, 114, {1, 3, 4, 2, 6, 5}, u"Insert length"},        //
      {4, 0, 0, 15, {1, 4, 3, 7, 6, 5}, u"Flared section length"}, // 5·s
      {1, 0, 0, 0, {1, 6, 5}, u"Butt strap length"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    ASSERT_TRUE(dialog.ChangeKind(c.kind));
    EXPECT_EQ(R().m_nValue, c.kind);
    EXPECT_EQ(R().m_dValues[kJointStripWall], c.wall);
    EXPECT_EQ(R().m_dValues[kJointGap], c.gap);
    EXPECT_EQ(R().m_dValues[kJointPartLength], c.length);
    EXPECT_EQ(Rows(), c.rows);
    EXPECT_EQ(JointText(dialog.RowLabel(kJointRowPartLength)), c.lengthLabel);
  }
  EXPECT_FALSE(dialog.ChangeKind(1)); // no change
  EXPECT_FALSE(dialog.ChangeKind(5)); // the direction row chooses backward
  EXPECT_FALSE(dialog.ChangeKind(0));
}

TEST_F(JointDialog, FlaringDirection) {
  ASSERT_TRUE(dialog.ChangeKind(4));
  EXPECT_EQ(JointText(dialog.RowValue(kJointRowDirection)), u"Forward");
  EXPECT_EQ(JointText(dialog.RowValue(kJointRowKind)), u"Joint with flaring");
  ASSERT_TRUE(dialog.ChangeDirection(true));
  EXPECT_EQ(R().m_nValue, 5);
  EXPECT_EQ(R().m_dValues[kJointPartLength], 15);
  EXPECT_EQ(JointText(dialog.RowValue(kJointRowDirection)), u"Backward");
  EXPECT_EQ(JointText(dialog.RowValue(kJointRowKind)), u"Joint with flaring");
  EXPECT_FALSE(dialog.ChangeDirection(true));
  // Choosing flaring again from backward is no change of kind.
  EXPECT_FALSE(dialog.ChangeKind(4));
  ASSERT_TRUE(dialog.ChangeDirection(false));
  EXPECT_EQ(R().m_nValue, 4);
  ASSERT_TRUE(dialog.ChangeKind(2));
  EXPECT_FALSE(dialog.ChangeDirection(true)); // a strap flares nothing
}

TEST_F(JointDialog, Edits) {
  ASSERT_TRUE(dialog.ChangeKind(2));
  struct Case {
    int row;
    const char16_t* text;
    bool applied;
    double gap;
  };
  const Case cases[] = {
      {kJointRowGap, u"-2", false, 3},
      {kJointRowGap, u"abc", false, 3},
      {kJointRowGap, u"", false, 3},
      {kJointRowGap, u"0", true, 0},
      {kJointRowGap, u"2,5", true, 2.5},
      {kJointRowGap, u"-0.000001", true, -0.000001},
      {kJointRowTubeD, u"60", false, -0.000001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    EXPECT_EQ(dialog.ApplyEdit(c.row, c.text), c.applied);
    EXPECT_EQ(R().m_dValues[kJointGap], c.gap);
  }
  EXPECT_EQ(R().m_dValues[kJointTubeD], 57);
  EXPECT_TRUE(dialog.ApplyEdit(kJointRowStripWall, u"4"));
  EXPECT_EQ(R().m_dValues[kJointStripWall], 4);
  EXPECT_TRUE(dialog.ApplyEdit(kJointRowPartLength, u"100"));
  EXPECT_EQ(R().m_dValues[kJointPartLength], 100);
}

TEST_F(JointDialog, LabelsAndChoices) {
  ASSERT_TRUE(dialog.ChangeKind(3));
  EXPECT_EQ(JointText(dialog.RowLabel(kJointRowStripWall)), u"Insert wallthickness");
  EXPECT_TRUE(dialog.IsRowReadOnly(kJointRowTubeD));
  EXPECT_TRUE(dialog.IsRowReadOnly(kJointRowTubeWall));
  EXPECT_FALSE(dialog.IsRowReadOnly(kJointRowGap));
  KyrArray<KyrStringW> choices;
  dialog.GetChoices(kJointRowKind, choices);
  ASSERT_EQ(choices.GetSize(), 4);
  EXPECT_EQ(JointText(choices[1]), u"Joint with butt strap");
  dialog.GetChoices(kJointRowDirection, choices);
  ASSERT_EQ(choices.GetSize(), 2);
  EXPECT_EQ(JointText(choices[1]), u"Backward");
}

} // namespace
