// "PosAlign": the balloons of picked leaders lined up in a column, a row, along a line or round a
// rectangle, with crossings swapped; the offsets that put a balloon's far side on the row; the box
// sink's preview. Expected points are worked out by hand from the leaders' extents.

#include "Frame/TabulonCommands.h"
#include "KYRSpcLeader/KYRSpcLeaderAlign.h"

#include "LeaderTestSupport.h"

#include <KyHostRecords.h>
#include <KyrGeometry.h>

#include <gtest/gtest.h>

using namespace leadertest;

namespace {

constexpr int kAlignDraftingHost = 4096;

struct AlignLeader {
  KyGePoint3d origin;
  double width;
  double height;
  double textHeight;
};

class PosAlign : public ::testing::Test {
protected:
  void SetUp() override {
    kytyp::SetHostType(kAlignDraftingHost);
    KYRInit();
    kytyp::ClearHostCalls();
  }
  void TearDown() override { KYRUnInit(); }

  // A leader with a framed head, the text in the middle (no offsets) and known extents.
  kyrWorkID Add(const AlignLeader& spec) {
    MObjPtr<CKySpcLeader> leader = m_host.NewLeader();
    leader->SetOriginPoint(spec.origin);
    leader->SetBalloonPoint(spec.origin);
    leader->SetHeadShape(1);
    leader->SetTextPosition(1);
    leader->SetTextHeight(spec.textHeight);
    leader->SetExtents(spec.width, spec.height);
    const kyrWorkID id = leader->getWorkId();
    m_ids.push_back(id);
    return id;
  }
  static std::string Balloon(const kyrWorkID& id) {
    KyGePoint3d point;
    LeaderHost::Leader(id)->GetBalloonPoint(point);
    return PointText(point);
  }
  static std::string Guid(const kyrWorkID& id) { return Narrow(kytyp::ArgGuid(id.id).c_str()); }
  static void Queue(kytyp::PickAnswer::Kind kind, const std::string& text = std::string()) {
    const std::optional<kytyp::PickAnswer> answer =
        kytyp::ParsePickAnswer(kind, std::u16string(text.begin(), text.end()));
    ASSERT_TRUE(answer) << text;
    kytyp::PushPick(*answer);
  }
  // The user picks every leader made so far, then Enter.
  void QueueSelection() {
    for (const kyrWorkID& id : m_ids)
      Queue(kytyp::PickAnswer::Object, "o=" + Guid(id) + " p=0,0,0");
    Queue(kytyp::PickAnswer::Enter);
  }
  static void Point(const std::string& at) { Queue(kytyp::PickAnswer::Point, "p=" + at); }
  static void Option(const std::string& number) { Queue(kytyp::PickAnswer::Keyword, number); }

  LeaderHost m_host;
  std::vector<kyrWorkID> m_ids;
};

TEST_F(PosAlign, VerticalStacksBalloonsDownFromThePointHighestOriginFirst) {
  // Gap: twice the tallest text, 2 × 3.5 = 7.
  const kyrWorkID a = Add({{0, 10, 0}, 10, 4, 2.5});
  const kyrWorkID b = Add({{0, 30, 0}, 12, 6, 3.5});
  const kyrWorkID c = Add({{5, 20, 0}, 8, 5, 3.0});
  QueueSelection();
  Point("100,50,0");
  PosAlignCommand(nullptr);
  // b at 50; then 50 - (6 + 7) = 37 for c; then 37 - (5 + 7) = 25 for a.
  EXPECT_EQ(Balloon(b), "100,50,0");
  EXPECT_EQ(Balloon(c), "100,37,0");
  EXPECT_EQ(Balloon(a), "100,25,0");
  EXPECT_EQ(kytyp::TakePrompts(), (std::vector<std::u16string>{u"Select entities", u"Select first point"}));
}

TEST_F(PosAlign, HorizontalLinesBalloonsUpRightFromThePointLeftmostOriginFirst) {
  const kyrWorkID a = Add({{0, 0, 0}, 10, 4, 2.5});
  const kyrWorkID b = Add({{30, 5, 0}, 12, 6, 3.5});
  const kyrWorkID c = Add({{15, -5, 0}, 8, 5, 3.0});
  QueueSelection();
  Option("2");
  Point("0,50,0");
  PosAlignCommand(nullptr);
  // a at 0; 0 + 10 + 7 = 17 for c; 17 + 8 + 7 = 32 for b.
  EXPECT_EQ(Balloon(a), "0,50,0");
  EXPECT_EQ(Balloon(c), "17,50,0");
  EXPECT_EQ(Balloon(b), "32,50,0");
  // "Horizontal" asks for the point again, the list now naming mode 2.
  EXPECT_EQ(kytyp::TakePrompts(),
            (std::vector<std::u16string>{u"Select entities", u"Select first point", u"Select first point"}));
  std::vector<std::string> lists;
  for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
    if (call.call == "IEntityMonitor::setKeywords")
      lists.push_back(Narrow(call.args[1].c_str()).substr(0, 5));
  EXPECT_EQ(lists, (std::vector<std::string>{"\"1;1;", "\"1;2;"}));
}

TEST_F(PosAlign, LineSharesTheFreeLengthEvenlyBetweenTheLeaders) {
  kytyp::SetHostParam(5055, KYRVariant(static_cast<LONG>(3))); // number order and orientation too
  const kyrWorkID a = Add({{0, 50, 0}, 10, 4, 2.5});
  const kyrWorkID b = Add({{0, 30, 0}, 10, 6, 2.5});
  const kyrWorkID c = Add({{0, 10, 0}, 10, 5, 2.5});
  QueueSelection();
  Option("3");
  Point("100,60,0");
  Point("100,0,0");
  PosAlignCommand(nullptr);
  // Vertical: free length 60 - (4 + 6 + 5) = 45, gap 45 / 2 = 22.5. a at 60, b at
  // 60 - 4 - 22.5 = 33.5, c at 33.5 - 6 - 22.5 = 5 (its bottom on the line's end).
  EXPECT_EQ(Balloon(a), "100,60,0");
  EXPECT_EQ(Balloon(b), "100,33.5,0");
  EXPECT_EQ(Balloon(c), "100,5,0");
  // Drawn downwards: number order 1; a column: orientation 1.
  for (const kyrWorkID& id : m_ids) {
    EXPECT_EQ(LeaderHost::Leader(id)->GetNumberOrder(), 1);
    EXPECT_EQ(LeaderHost::Leader(id)->GetBalloonOrientation(), 1);
  }
  EXPECT_EQ(kytyp::TakePrompts(), (std::vector<std::u16string>{u"Select entities", u"Select first point",
                                                               u"Select first point", u"Select next point"}));
}

TEST_F(PosAlign, LineWithOneLeaderPutsItAtTheStartPoint) {
  const kyrWorkID a = Add({{0, 0, 0}, 10, 4, 2.5});
  QueueSelection();
  Option("Line");
  Point("70,81,0");
  Point("10,80,0");
  PosAlignCommand(nullptr);
  // Horizontal (|dx| 60 > |dy| 1); the start is the top-left corner (10, 81).
  EXPECT_EQ(Balloon(a), "10,81,0");
  // Without the head-shape default 3 the leader keeps its number order and orientation.
  EXPECT_EQ(LeaderHost::Leader(a)->GetNumberOrder(), 0);
  EXPECT_EQ(LeaderHost::Leader(a)->GetBalloonOrientation(), 0);
}

TEST_F(PosAlign, RectangleSendsEachLeaderToItsNearestEdge) {
  const kyrWorkID top1 = Add({{50, 90, 0}, 20, 10, 2.5});
  const kyrWorkID top2 = Add({{120, 95, 0}, 30, 10, 2.5});
  const kyrWorkID bottom = Add({{100, 3, 0}, 20, 8, 2.5});
  const kyrWorkID left = Add({{10, 40, 0}, 10, 20, 2.5});
  const kyrWorkID right = Add({{190, 50, 0}, 10, 30, 2.5});
  QueueSelection();
  Option("4");
  Point("200,0,0");
  Point("0,100,0");
  PosAlignCommand(nullptr);
  // Top: free 200 - 50 = 150, gap 150 / 3 = 50: 50, then 50 + 20 + 50 = 120.
  EXPECT_EQ(Balloon(top1), "50,100,0");
  EXPECT_EQ(Balloon(top2), "120,100,0");
  // Bottom: gap (200 - 20) / 2 = 90. Left: gap (100 - 20) / 2 = 40, from 100 - 40.
  // Right: gap (100 - 30) / 2 = 35, from 100 - 35.
  EXPECT_EQ(Balloon(bottom), "90,0,0");
  EXPECT_EQ(Balloon(left), "0,60,0");
  EXPECT_EQ(Balloon(right), "200,65,0");
}

TEST_F(PosAlign, ALeaderEquallyNearTwoEdgesEndsOnTheLaterOne) {
  kytyp::SetHostParam(5055, KYRVariant(static_cast<LONG>(3)));
  const kyrWorkID corner = Add({{195, 5, 0}, 10, 10, 2.5});
  QueueSelection();
  Option("4");
  Point("0,100,0");
  Point("200,0,0");
  kytyp::ClearHostCalls();
  PosAlignCommand(nullptr);
  // 5 from the bottom and from the right: first to the bottom at (95, 0), then to the right at
  // (200, 100 - 45). The right edge's number order and orientation stay.
  EXPECT_EQ(Balloon(corner), "200,55,0");
  EXPECT_EQ(LeaderHost::Leader(corner)->GetNumberOrder(), 1);
  EXPECT_EQ(LeaderHost::Leader(corner)->GetBalloonOrientation(), 1);
  // Redrawn once, when its orientation changed (bottom kept 0, right made it 1).
  int redraws = 0;
  for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
    redraws += call.call == "IKyHostRecord::redraw";
  EXPECT_EQ(redraws, 1);
}

TEST_F(PosAlign, CrossingLeadersAreSwappedAndTheColumnArrangedAgain) {
  // Arranged by origin y, a (higher) gets 50 and b 50 - 4 - 6 = 40; their lines then cross
  // near (94.6, 39.2). Swapped, b takes 50 and a follows b's height: 50 - 6 - 6 = 38.
  const kyrWorkID a = Add({{90, 30, 0}, 10, 4, 3.0});
  const kyrWorkID b = Add({{0, 25, 0}, 10, 6, 3.0});
  QueueSelection();
  Point("100,50,0");
  PosAlignCommand(nullptr);
  EXPECT_EQ(Balloon(b), "100,50,0");
  EXPECT_EQ(Balloon(a), "100,38,0");
}

TEST_F(PosAlign, UntangleReportsWhetherItSwapped) {
  MObjPtr<CKySpcLeader> a = m_host.NewLeader();
  MObjPtr<CKySpcLeader> b = m_host.NewLeader();
  for (CKySpcLeader* leader : {static_cast<CKySpcLeader*>(a), static_cast<CKySpcLeader*>(b)}) {
    leader->SetHeadShape(1);
    leader->SetTextPosition(1);
    leader->SetExtents(10, 5);
  }
  // A row at y 10 in the order a, b: a from (30,0) to (0,10), b from (0,0) to (12,10) (width 10,
  // gap 2); they cross near (8.6, 7.1).
  a->SetOriginPoint(KyGePoint3d(30, 0, 0));
  a->SetBalloonPoint(KyGePoint3d(0, 10, 0));
  b->SetOriginPoint(KyGePoint3d(0, 0, 0));
  b->SetBalloonPoint(KyGePoint3d(12, 10, 0));
  PosAlignList list{static_cast<CKySpcLeader*>(a), static_cast<CKySpcLeader*>(b)};
  EXPECT_TRUE(UntangleLeaders(list, 2.0));
  // b first now, the row arranged again from (0, 10): b there, a at 0 + 10 + 2.
  EXPECT_EQ(list[0], static_cast<IKySpcLeader*>(static_cast<CKySpcLeader*>(b)));
  KyGePoint3d pa, pb;
  a->GetBalloonPoint(pa);
  b->GetBalloonPoint(pb);
  EXPECT_EQ(PointText(pb), "0,10,0");
  EXPECT_EQ(PointText(pa), "12,10,0");
  EXPECT_FALSE(UntangleLeaders(list, 2.0));
}

TEST_F(PosAlign, OffsetsPutTheBalloonsFarSideOnTheRow) {
  // Origin (10, 10), extents 20 × 12, margin y 1, text height 2.5, scale 1.
  const struct {
    const char* what;
    int head;
    int textPosition;
    int orientation;
    double diameter;
    KyGePoint3d target;
    bool vertical;
    const char* offset;
  } cases[] = {
      {"row, framed, text auto, origin right of the point", 1, 0, 0, 8, {0, 50, 0}, false, "20,0,0"},
      {"row, framed, text auto, origin left of the point", 1, 0, 0, 8, {50, 50, 0}, false, "0,0,0"},
      {"row, framed (3), text at the end", 3, 2, 0, 8, {50, 50, 0}, false, "20,0,0"},
      {"row, round, text at the end: width less the head", 0, 2, 0, 8, {50, 50, 0}, false, "12,0,0"},
      {"row, round head wider than the leader", 2, 2, 0, 25, {50, 50, 0}, false, "0,0,0"},
      {"row, text in the middle", 1, 1, 0, 8, {0, 50, 0}, false, "0,0,0"},
      {"column, framed, point above the origin", 1, 0, 1, 8, {0, 30, 0}, true, "0,-7.5,0"},
      {"column, framed, point below the origin", 3, 0, 1, 8, {0, 0, 0}, true, "0,0,0"},
      {"column, balloons side by side", 1, 2, 0, 8, {0, 30, 0}, true, "0,0,0"},
      {"column, round: height less the head", 0, 2, 1, 8, {0, 30, 0}, true, "0,-4,0"},
  };
  MObjPtr<CKySpcLeader> leader = m_host.NewLeader();
  leader->SetOriginPoint(KyGePoint3d(10, 10, 0));
  leader->SetExtents(20, 12);
  leader->SetTextMarginY(1);
  leader->SetTextHeight(2.5);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    leader->SetHeadShape(c.head);
    leader->SetTextPosition(c.textPosition);
    leader->SetBalloonOrientation(c.orientation);
    leader->SetHeadDiameter(c.diameter);
    const KyGeVector3d offset = PosAlignOffset(c.target, leader, c.vertical);
    EXPECT_EQ(PointText(KyGePoint3d(offset.x, offset.y, offset.z)), c.offset);
  }
}

TEST_F(PosAlign, CancelsAndAnEmptySelectionChangeNothing) {
  const struct {
    const char* what;
    std::vector<std::string> after; // answers after the selection: "o:N" option, "p:X,Y,Z" point
    bool select;
  } cases[] = {
      {"nothing selected", {}, false},
      {"first point cancelled", {}, true},
      {"line: second point cancelled", {"o:3", "p:0,0,0"}, true},
      {"rectangle: first corner cancelled", {"o:4"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_ids.clear();
    const kyrWorkID a = Add({{5, 5, 0}, 10, 4, 2.5});
    if (c.select)
      QueueSelection();
    else
      Queue(kytyp::PickAnswer::Enter);
    for (const std::string& answer : c.after) {
      if (answer[0] == 'o')
        Option(answer.substr(2));
      else
        Point(answer.substr(2));
    }
    Queue(kytyp::PickAnswer::Cancel);
    PosAlignCommand(nullptr);
    EXPECT_EQ(Balloon(a), "5,5,0");
    kywin::ClearAnswers();
  }
}

TEST_F(PosAlign, TheBoxSinkPreviewsARectangleOrTheLongerAxisLine) {
  const struct {
    const char* what;
    int rectangle;
    const char* cursor;
    std::vector<std::string> lines;
  } cases[] = {
      {"rectangle",
       1,
       "30,20,0",
       {"line (10 10 0) (30 10 0)", "line (30 10 0) (30 20 0)", "line (30 20 0) (10 20 0)",
        "line (10 20 0) (10 10 0)"}},
      {"line, x the longer", 0, "30,15,0", {"line (10 10 0) (30 10 0)"}},
      {"line, y the longer", 0, "15,30,0", {"line (10 10 0) (10 30 0)"}},
      {"line, a tie keeps y", 0, "20,20,0", {"line (10 10 0) (20 10 0)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    KyrBoxSink sink;
    MObjPtr<IEntityMonitor> input;
    sink.StartMonitor(input);
    ASSERT_TRUE(input);
    ASSERT_TRUE(sink.m_preview); // the document has a view
    sink.m_bRectangle = c.rectangle;
    PickResult pick;
    const std::string cursor = c.cursor;
    pick.m_pntCursor = KyGePoint3d(std::stod(cursor), std::stod(cursor.substr(cursor.find(',') + 1)), 0);
    BYTE draw = 1;
    sink.OnMonitorInput(&pick, &draw); // not active yet: nothing drawn
    sink.m_first = KyGePoint3d(10, 10, 0);
    sink.m_bActive = 1;
    sink.OnMonitorInput(&pick, &draw);
    std::vector<std::string> lines;
    for (const std::string& line : kytyp::PreviewLines())
      if (line.find(": line ") != std::string::npos) {
        const size_t start = line.find("line ");
        lines.push_back(line.substr(start, line.find(", colour") - start));
        EXPECT_NE(line.find("colour 0xFFFFFF"), std::string::npos) << line;
      }
    EXPECT_EQ(lines, c.lines);
    EXPECT_NE(kytyp::PreviewLines()[0].find("attached (-1, -1)"), std::string::npos);
    input->setSink(nullptr, nullptr);
  }
}

} // namespace
