// The leader's drawing on the host's recording target (texts 0.6 text heights wide per
// character): text height 2.5, margins 2, scale 1, head diameter 0 (read as 7.5, radius 3.75).
// The expected calls and extents are worked out by hand from the layout rules.

#include "LeaderTestSupport.h"

#include <KyDrawTarget.h>

#include <gtest/gtest.h>

#include <map>

using namespace leadertest;

namespace {

// Checks what a leader draws by running it against a target that records each drawing call as a
// line of text. A table of cases sets up a new leader, draws it and compares the recorded lines,
// their order and the extents that drawing leaves on the leader. Two further tests cover the live
// preview of an edited position, which must stay on its own leader, and the layout query, which
// finds the text centres without changing the stored extents.
struct DrawCase {
  const char* what;
  int head, orientation, textPosition, originShape;
  KyGePoint3d balloon;
  std::vector<std::pair<const char16_t*, bool>> items; // text, visible; record ids 3, 5, 7...
  std::vector<std::string> calls;                      // after the settings, colour and style
  double width, height;
};

// The loop puts these three lines before the calls of each case, so the table leaves them out. The
// stroke colour 0xFF000000 is set again only when a stroke follows a text.
const char* kSetup[] = {"text settings mode 2 weight -3 height 2.5 oblique 0", "color 0xFF000000", "style \"\""};

TEST(LeaderDraw, ShapesOrientationsAndTextPositions) {
  // A character is 0.6 * 2.5 = 1.5 wide, so "1" centred on x 20 starts at 20 - 0.75 = 19.25. Six
  // characters take 9, which is 3 more than 0.8 * 7.5 = 6, so the stadium's second centre lies at
  // 23 and its width is 7.5 + 3 = 10.5. A shelf adds the margin on both sides: 1.5 + 4 = 5.5 wide
  // and 2.5 + 4 = 6.5 high. In the notched row, cells of 5.5 and 7 meet at 25.5, the tip of the
  // notch, and give 12.5.
  const DrawCase cases[] = {
      {"a circle: its line ends on the circle, the text is centred",
       2,
       0,
       0,
       0,
       KyGePoint3d(20, 0, 0),
       {{u"1", true}},
       {"leader (0, 0, 0) (16.25, 0, 0) terminator 0 size 0", "circle (20, 0, 0) r 3.75 n (0, 0, 1)",
        "color 0x00000000", "text (19.25, -1.25, 0) dir (1, 0, 0) \"1\" tag 3 align 2"},
       7.5,
       7.5},
      {"a stadium for a text wider than 0.8 diameters, growing away from the origin",
       2,
       0,
       0,
       0,
       KyGePoint3d(20, 0, 0),
       {{u"123456", true}},
       {"leader (0, 0, 0) (16.25, 0, 0) terminator 0 size 0",
        // Half turns about the two centres: pi/2 to 3 pi/2 and -pi/2 to pi/2, in radians.
        "arc (20, 0, 0) x (1, 0, 0) y (0, 1, 0) r 3.75 from 1.5707963267948966 rad to 4.71238898038469 rad",
        "arc (23, 0, 0) x (1, 0, 0) y (0, 1, 0) r 3.75 from -1.5707963267948966 rad to 1.5707963267948966 rad",
        "line (20, 3.75, 0) (23, 3.75, 0)", "line (20, -3.75, 0) (23, -3.75, 0)", "color 0x00000000",
        "text (17, -1.25, 0) dir (1, 0, 0) \"123456\" tag 3 align 2"},
       10.5,
       7.5},
      {"texts only (head 0), an origin point of size 1.5, the empty text as x",
       0,
       0,
       0,
       1,
       KyGePoint3d(20, 0, 0),
       {{u"", true}},
       {"leader (0, 0, 0) (16.25, 0, 0) terminator 2 size 1.5", "color 0x00000000",
        "text (19.25, -1.25, 0) dir (1, 0, 0) \"x\" tag 3 align 2"},
       7.5,
       7.5},
      {"a horizontal shelf draws the leader line and the stroke only",
       1,
       0,
       0,
       0,
       KyGePoint3d(20, 0, 0),
       {{u"1", true}},
       {"leader (0, 0, 0) (20, 0, 0) terminator 0 size 0", "line (20, 0, 0) (20, 6.5, 0)"},
       5.5,
       6.5},
      {"without visible positions: the leader line and the stroke",
       2,
       0,
       0,
       2,
       KyGePoint3d(20, 0, 0),
       {{u"1", false}},
       {"line (16.25, 0, 0) (16.25, 6.5, 0)"},
       0,
       6.5},
      {"stacked shelves above the origin: rows go up, a stem joins them",
       1,
       1,
       0,
       0,
       KyGePoint3d(20, 10, 0),
       {{u"1", true}, {u"2", true}},
       {"leader (0, 0, 0) (20, 10, 0) terminator 0 size 0", "line (20, 10, 0) (25.5, 10, 0)", "color 0x00000000",
        "text (22, 12, 0) dir (1, 0, 0) \"1\" tag 3 align 2", "color 0xFF000000", "line (20, 16.5, 0) (25.5, 16.5, 0)",
        "color 0x00000000", "text (22, 18.5, 0) dir (1, 0, 0) \"2\" tag 5 align 2", "color 0xFF000000",
        "line (20, 10, 0) (20, 16.5, 0)"},
       5.5,
       13},
      {"a notched row: a notch between positions, none after the last",
       3,
       0,
       0,
       0,
       KyGePoint3d(20, 0, 0),
       {{u"1", true}, {u"22", true}},
       {"leader (0, 0, 0) (20, 0, 0) terminator 0 size 0", "line (20, 0, 0) (25.25, 0, 0)",
        "line (25.25, 0, 0) (25.5, -0.625, 0)", "line (25.5, -0.625, 0) (25.75, 0, 0)", "color 0x00000000",
        "text (22, 2, 0) dir (1, 0, 0) \"1\" tag 3 align 2", "color 0xFF000000", "line (25.75, 0, 0) (32.5, 0, 0)",
        "color 0x00000000", "text (27.75, 2, 0) dir (1, 0, 0) \"22\" tag 5 align 2"},
       12.5,
       2.5},
      {"circles left of the origin go on to the left",
       2,
       0,
       0,
       0,
       KyGePoint3d(-20, 0, 0),
       {{u"1", true}, {u"2", true}},
       {"leader (0, 0, 0) (-16.25, 0, 0) terminator 0 size 0", "circle (-20, 0, 0) r 3.75 n (0, 0, 1)",
        "color 0x00000000", "text (-20.75, -1.25, 0) dir (1, 0, 0) \"1\" tag 3 align 2", "color 0xFF000000",
        "circle (-27.5, 0, 0) r 3.75 n (0, 0, 1)", "color 0x00000000",
        "text (-28.25, -1.25, 0) dir (1, 0, 0) \"2\" tag 5 align 2"},
       15,
       7.5},
  };
  for (const DrawCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Declared before the leader so that it is destroyed after it; locals go in reverse order.
    LeaderHost host;
    MObjPtr<CKySpcLeader> leader = host.NewLeader();
    leader->SetTextHeight(2.5);
    leader->SetHeadShape(c.head);
    leader->SetBalloonOrientation(c.orientation);
    leader->SetTextPosition(c.textPosition);
    leader->SetOriginShape(c.originShape);
    // Set in each case, but it shows only with origin shape 1, as "terminator 2 size 1.5"; shape 0
    // records size 0.
    leader->SetOriginPointSize(1.5);
    leader->SetOriginPoint(KyGePoint3d(0, 0, 0));
    leader->SetBalloonPoint(c.balloon);
    int record = 3;
    for (const auto& [text, visible] : c.items) {
      SpcLeaderItem item;
      // The tag of a recorded text is this record id, not the item's index: the second item is
      // drawn with tag 5.
      item.m_nRecordId = record;
      record += 2;
      item.m_strText = text;
      item.m_nVisible = visible ? 1 : 0;
      leader->AddItem(item);
    }
    IKyDrawTarget* target = kytyp::NewRecordingTarget();
    EXPECT_EQ(leader->Draw(target), S_OK);
    std::vector<std::string> expected(std::begin(kSetup), std::end(kSetup));
    expected.insert(expected.end(), c.calls.begin(), c.calls.end());
    // The whole list is compared, so an extra, missing or reordered call fails the case.
    EXPECT_EQ(kytyp::RecordedLines(target), expected);
    target->Release();
    // Draw stores the extents on the leader, so they can be checked only after it has run.
    EXPECT_DOUBLE_EQ(leader->WidthExtent(), c.width);
    EXPECT_DOUBLE_EQ(leader->HeightExtent(), c.height);
  }
}

TEST(LeaderDraw, TheEditorsPreviewShowsOnlyOnItsOwnLeader) {
  LeaderHost host;
  MObjPtr<CKySpcLeader> edited = host.NewLeader();
  MObjPtr<CKySpcLeader> other = host.NewLeader();
  // Both leaders get an item with the same record id 4, so a preview matched by record id alone
  // would show on the wrong one too.
  for (CKySpcLeader* leader : {edited.GetInterfacePtr(), other.GetInterfacePtr()}) {
    leader->SetTextHeight(2.5);
    leader->SetHeadShape(0);
    leader->SetBalloonPoint(KyGePoint3d(20, 0, 0));
    SpcLeaderItem item;
    item.m_nRecordId = 4;
    item.m_strText = u"7";
    leader->AddItem(item);
  }
  // The number in the property name is the record id. The text ending in \x0E is held as a preview
  // and answered with 1, while the item keeps its "7".
  ASSERT_EQ(edited->SetProperty(u"KyPropLeaderPos4", KYRVariant(u"9\x0E")), 1);
  auto texts = [](CKySpcLeader& leader) {
    IKyDrawTarget* target = kytyp::NewRecordingTarget();
    leader.Draw(target);
    std::string shown;
    // The opening parenthesis in the prefix keeps the "text settings" line out. From a line ending
    // in "7" tag 4 align 2, the part from the first quote up to " tag" is taken, so the quotes
    // stay in the result.
    for (const std::string& line : kytyp::RecordedLines(target))
      if (line.rfind("text (", 0) == 0)
        shown += line.substr(line.find('"'), line.find(" tag") - line.find('"'));
    target->Release();
    return shown;
  };
  // Not while the editor does not run.
  EXPECT_EQ(texts(*edited), "\"7\"");
  kytyp::SetRunningCommands({u"kyipedit"});
  EXPECT_EQ(texts(*edited), "\"9\x0E\"");
  EXPECT_EQ(texts(*other), "\"7\"");
  kytyp::SetRunningCommands({});
}

TEST(LeaderDraw, TheLayoutGivesTheCentreOfEachDrawnText) {
  LeaderHost host;
  MObjPtr<CKySpcLeader> leader = host.NewLeader();
  leader->SetTextHeight(2.5);
  leader->SetHeadShape(1);
  leader->SetBalloonOrientation(1);
  leader->SetBalloonPoint(KyGePoint3d(20, 10, 0));
  for (const char16_t* text : {u"1", u"", u"2"}) {
    SpcLeaderItem item;
    item.m_strText = text;
    // The empty middle text is hidden. It must take no row, yet still count as index 1.
    item.m_nVisible = *text ? 1 : 0;
    leader->AddItem(item);
  }
  // Marker values: a drawing would replace them with 5.5 and 13, so finding 1 and 1 at the end
  // shows that the layout query left them alone.
  leader->SetExtents(1, 1);
  std::map<int, KyGePoint3d> centres;
  ASSERT_TRUE(leader->LayoutPositions(centres));
  // The shelves' texts at (22, 12) and (22, 18.5), 1.5 wide and 2.5 high; the hidden one has none.
  ASSERT_EQ(centres.size(), 2u);
  // The keys are item indices, so the hidden item leaves a gap between 0 and 2. The size is
  // checked first because operator[] would insert a missing key. Half the text size is added to
  // its corner: 22 + 0.75 = 22.75 and 12 + 1.25 = 13.25.
  EXPECT_EQ(PointText(centres[0]), "22.75,13.25,0");
  EXPECT_EQ(PointText(centres[2]), "22.75,19.75,0");
  EXPECT_EQ(leader->WidthExtent(), 1);
  EXPECT_EQ(leader->HeightExtent(), 1);
  // Half of the width and half of the height are added to the point: 1 + 4 / 2 = 3 and 1 + 2 / 2 =
  // 2.
  EXPECT_EQ(PointText(CKySpcLeader::OffsetCorner(KyGePoint3d(1, 1, 0), 4, 2)), "3,2,0");
}

} // namespace
