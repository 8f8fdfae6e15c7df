// The joint-of-tubes dialog's record work without a window, for tubes D 57, s 3.
#include "RouteTools/TubeJointDialog.h"

#include <gtest/gtest.h>

#include <cmath>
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

// The flared end's transition in the preview: its two bends on each wall line are arcs, never a
// corner. For s = 3 the rise runs over 2s = 6 from x = -L - 6 to x = -L; two arcs of radius
// 5s/4 = 3.75 meet in its middle, each turning by atan(4/3) = 53.1301°, so an arc leaving or
// reaching the horizontal wall at -90° or 90° ends at ±36.8699° or ±143.1301° (the 3-4-5
// triangle). Tube walls: inner radius 25.5, outer 28.5. The backward flaring mirrors x.
TEST_F(JointDialog, FlaringTransitionIsDrawnWithArcs) {
  struct Arc {
    double cx, cy, startDeg, endDeg;
  };
  struct Case {
    const char* name;
    bool backward;
    const char16_t* length;
    double spanFrom, spanTo; // the transition's x range
    Arc arcs[4];
  };
  const Case cases[] = {
      {"forward, L 15",
       false,
       u"15",
       -21,
       -15,
       {{-21, 29.25, -90, -36.8699}, // inner wall leaves the tube: centre 3.75 above (rise, 25.5)
        {-15, 24.75, 143.1301, 90},  // and reaches the flared radius 28.5 at x = -L
        {-15, 27.75, 90, 143.1301},  // outer wall back from (-L, 31.5)
        {-21, 32.25, -36.8699, -90}}},
      {"backward, L 15",
       true,
       u"15",
       15,
       21,
       {{21, 29.25, -90, -143.1301}, {15, 24.75, 36.8699, 90}, {15, 27.75, 90, 36.8699}, {21, 32.25, -143.1301, -90}}},
      {"forward, L 30",
       false,
       u"30",
       -36,
       -30,
       {{-36, 29.25, -90, -36.8699},
        {-30, 24.75, 143.1301, 90},
        {-30, 27.75, 90, 143.1301},
        {-36, 32.25, -36.8699, -90}}},
  };
  constexpr double kDeg = 180 / 3.14159265358979323846;
  constexpr double R = 3.75;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(dialog.ChangeKind(4));
    ASSERT_TRUE(dialog.ApplyEdit(kJointRowPartLength, c.length));
    if (c.backward) {
      ASSERT_TRUE(dialog.ChangeDirection(true));
    }
    JointPreviewProfile profiles[3];
    dialog.PreviewProfiles(profiles);
    const JointPreviewProfile& tube1 = profiles[0];
    EXPECT_TRUE(profiles[1].arcs.empty());
    EXPECT_TRUE(profiles[2].outline.empty());

    // The arcs as drawn.
    ASSERT_EQ(tube1.arcs.size(), 4u);
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      EXPECT_NEAR(tube1.arcs[i].centre.x, c.arcs[i].cx, 1e-9);
      EXPECT_NEAR(tube1.arcs[i].centre.y, c.arcs[i].cy, 1e-9);
      EXPECT_NEAR(tube1.arcs[i].radius, R, 1e-9);
      EXPECT_NEAR(tube1.arcs[i].startAngle * kDeg, c.arcs[i].startDeg, 1e-4);
      EXPECT_NEAR(tube1.arcs[i].endAngle * kDeg, c.arcs[i].endDeg, 1e-4);
    }

    // The outline handed to the host: each arc's run of points lies on it, within its angles.
    auto onArc = [&](const KyGePoint3d& p, const Arc& a) {
      const double angle = std::atan2(p.y - a.cy, p.x - a.cx) * kDeg;
      const double lo = std::min(a.startDeg, a.endDeg) - 1e-4, hi = std::max(a.startDeg, a.endDeg) + 1e-4;
      return std::fabs(std::hypot(p.x - a.cx, p.y - a.cy) - R) < 1e-9 && angle >= lo && angle <= hi;
    };
    for (const Arc& a : c.arcs) {
      int on = 0;
      for (const KyGePoint3d& p : tube1.outline)
        on += onArc(p, a);
      EXPECT_EQ(on, kJointArcSteps + 1) << "arc centred at " << a.cx << ", " << a.cy;
    }
    // No corner inside the transition: a piece of the outline there is a chord of one arc, and
    // the outline turns at most by one step of an arc at each of its points.
    const std::vector<KyGePoint3d>& o = tube1.outline;
    const size_t n = o.size();
    const double step = std::atan(4.0 / 3.0) / kJointArcSteps;
    for (size_t i = 0; i < n; ++i) {
      const KyGePoint3d& a = o[i];
      const KyGePoint3d& b = o[(i + 1) % n];
      const double mid = (a.x + b.x) / 2;
      if (mid <= c.spanFrom + 1e-9 || mid >= c.spanTo - 1e-9)
        continue;
      bool chord = false;
      for (const Arc& arc : c.arcs)
        chord = chord || (onArc(a, arc) && onArc(b, arc));
      EXPECT_TRUE(chord) << "(" << a.x << ", " << a.y << ") to (" << b.x << ", " << b.y << ")";
      const KyGePoint3d& after = o[(i + 2) % n];
      const double turn = std::fabs(std::remainder(
          std::atan2(after.y - b.y, after.x - b.x) - std::atan2(b.y - a.y, b.x - a.x), 2 * 3.14159265358979323846));
      if (b.x > c.spanFrom + 1e-9 && b.x < c.spanTo - 1e-9) {
        EXPECT_LE(turn, step + 1e-9) << "corner at (" << b.x << ", " << b.y << ")";
      }
    }
    ASSERT_TRUE(dialog.ChangeKind(1));
  }
}

// Kinds without flaring have plain rectangular walls and no arcs.
TEST_F(JointDialog, StrapAndInsertProfilesAreRectangles) {
  for (int kind : {1, 2, 3}) {
    SCOPED_TRACE(kind);
    dialog.ChangeKind(kind);
    JointPreviewProfile profiles[3];
    dialog.PreviewProfiles(profiles);
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(profiles[i].arcs.empty());
      EXPECT_EQ(profiles[i].outline.size(), kind == 1 && i == 2 ? 0u : 4u);
    }
  }
}

} // namespace
