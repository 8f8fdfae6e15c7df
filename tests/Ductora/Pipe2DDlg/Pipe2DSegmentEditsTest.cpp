// The segment edits of the 2D pipe dialog on small plan paths (Dn 20: Lmin 40, inner minimum
// 40, bend axis radius 50; t = tan 22.5 degrees). F has one left bend, S a left and a right
// bend joined by a slanted straight. Expected rows are worked out by hand: a bend that stays
// tangent to two straights has its centre at the radius from both, and a straight moved
// parallel to a line sits |t| + Dn/2 from it.

#include "Pipe2DDialogTestUtil.h"

#include "PipeTools/PipeGeometry.h"

#include <optional>

namespace {

using namespace p2dtest;

class SegmentEdits : public Pipe2DDialogHost {};

// ---- Lengths and radii on F ----

TEST_F(SegmentEdits, LengthsAndRadiiOfF) {
  struct Case {
    const char* name;
    int segment;
    bool length; // else a bend radius (the axis radius)
    double value;
    int result;
    std::vector<Plan> rows; // rows 1 and 2; empty: F unchanged
  } cases[] = {
      {"shorter first straight", 0, true, 80, 0, {{80, 0, kT, 80, 70}, {150, 70}}},
      {"first straight at its minimum", 0, true, 40, 0, {{40, 0, kT, 40, 110}, {150, 110}}},
      {"a fraction above it", 0, true, 40.5, 0, {{40.5, 0, kT, 40.5, 109.5}, {150, 109.5}}},
      {"bend radius would be 30", 0, true, 120, 1, {}},
      {"last straight shorter: the bend grows", 2, true, 100, 0, {{50, 0, kT, 50, 100}, {150, 100}}},
      {"radius 70", 1, false, 70, 0, {{80, 0, kT, 80, 70}, {150, 70}}},
      {"radius 110", 1, false, 110, 0, {{40, 0, kT, 40, 110}, {150, 110}}},
      {"radius 111 leaves 39 of straight", 1, false, 111, 1, {}},
      {"radius 50 as it is", 1, false, 50, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(PlanF());
    dialog->m_segment = c.segment;
    const int result = c.length ? dialog->SetSegmentLength(c.value) : dialog->SetBendRadius(c.value);
    EXPECT_EQ(result, c.result);
    ExpectRows(Rows(), c.rows.empty() ? std::vector<Plan>{PlanF()[1], PlanF()[2]} : c.rows);
    if (result == 0) {
      EXPECT_EQ(tools->m_selFirst, c.segment);
    }
    TearDown();
    SetUp();
  }
}

TEST_F(SegmentEdits, RefusedLengths) {
  // The middle straight of two bends.
  Open(PlanS());
  dialog->m_segment = 2;
  EXPECT_EQ(dialog->SetSegmentLength(150), 1);
  ExpectRows(Rows(), PlanS(), 0);
  // A bend is no straight, and a straight no bend.
  dialog->m_segment = 1;
  EXPECT_EQ(dialog->SetSegmentLength(150), 1);
  dialog->m_segment = 0;
  EXPECT_EQ(dialog->SetBendRadius(60), 1);
}

TEST_F(SegmentEdits, StraightPipe) {
  // Free end: the end point moves along the straight.
  Open({{0, 0}, {100, 0}});
  EXPECT_EQ(dialog->SetSegmentLength(130), 0);
  ExpectRows(Rows(), {{130, 0}});
  EXPECT_EQ(dialog->SetBendRadius(60), 1);
  TearDown();
  SetUp();
  // End linked to an object that exists: refused; to one that is not there: moved.
  Open({{0, 0}, {100, 0}});
  const kyrWorkID other = AddPart(InternalConePipe(20, 2));
  Links(id, {kyrWorkID(), other});
  EXPECT_EQ(dialog->SetSegmentLength(130), 1);
  ExpectRows(Rows(), {{100, 0}});
  Links(id, {kyrWorkID(), kyrWorkID(GUID{0x3E1B1D00, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0xAA}})});
  EXPECT_EQ(dialog->SetSegmentLength(130), 0);
  ExpectRows(Rows(), {{130, 0}});
  // The one straight's end is written by the dialog itself: a length that puts it beyond the
  // drawing's reach (1e11 from the origin) is refused as MoveSegment refuses such a move; 1e12
  // was taken before.
  EXPECT_EQ(dialog->SetSegmentLength(1e12), 1);
  EXPECT_EQ(dialog->SetSegmentLength(1e11 + 1), 1);
  ExpectRows(Rows(), {{130, 0}});
  EXPECT_EQ(dialog->SetSegmentLength(1e11), 0);
  ExpectRows(Rows(), {{1e11, 0}});
}

// ---- Alignments of S, segment 2 ----

struct AlignCase {
  const char* name;
  int mode;
  bool fixBeginning;
  KyGePoint3d l1, l2;
  int result;
  std::vector<Plan> rows; // rows 1 to 4; empty: S unchanged
};

TEST_F(SegmentEdits, AlignmentsOfS) {
  const double r2 = std::sqrt(2.0);
  const AlignCase cases[] = {
      {"vertical, beginning fixed",
       0,
       true,
       {},
       {},
       0,
       {{100, 0, kT, 100, 50}, {150, 50}, {150, 150, -kT, 200, 150}, {200, 200}}},
      {"vertical, ending fixed",
       0,
       false,
       {},
       {},
       0,
       {{200, 0, kT, 200, 50}, {250, 50}, {250, 150, -kT, 300, 150}, {300, 200}}},
      {"horizontal: the straight after is horizontal too (N 0)", 1, true, {}, {}, 1, {}},
      {"perpendicular to the diagonal",
       2,
       true,
       {0, 0, 0},
       {100, 100, 0},
       0,
       {{100, 0, 0.66817864, 100, 50},
        {135.355339, 85.355339},
        {106.066017, 114.644661, kAnyBulge, 100 * r2, 150},
        {100 * r2, 200}}},
      {"parallel to the diagonal",
       3,
       true,
       {0, 0, 0},
       {100, 100, 0},
       0,
       {{100, 0, 0.19891237, 100, 50},
        {135.355339, 14.644661},
        {306.066017, 185.355339, kAnyBulge, 341.421356, 150},
        {341.421356, 200}}},
      {"a line of no length", 3, true, {5, 5, 0}, {5, 5, 0}, 1, {}},
  };
  for (const AlignCase& c : cases) {
    SCOPED_TRACE(c.name);
    Open(PlanS());
    dialog->m_segment = 2;
    dialog->m_fixBeginning = c.fixBeginning;
    dialog->m_alignMode = c.mode;
    dialog->m_alignLineStart = c.l1;
    dialog->m_alignLineEnd = c.l2;
    EXPECT_EQ(dialog->RebuildSegment(), c.result);
    if (c.rows.empty()) {
      ExpectRows(Rows(), PlanS(), 0);
    } else {
      ExpectRows(Rows(), c.rows, 1, 1e-5);
    }
    TearDown();
    SetUp();
  }
}

TEST_F(SegmentEdits, AlignedAgainChangesNothing) {
  Open(PlanS());
  dialog->m_segment = 2;
  dialog->m_alignMode = 0;
  ASSERT_EQ(dialog->RebuildSegment(), 0);
  const std::vector<PathArcVertex> once = Rows();
  EXPECT_EQ(dialog->RebuildSegment(), 0);
  ExpectRows(Rows(), {{once[1].x, once[1].y, kT, 100, 50}, {once[2].x, once[2].y}}, 1);
  // The first and the last straight, and bends, are not aligned.
  for (int segment : {0, 1, 4}) {
    dialog->m_segment = segment;
    EXPECT_EQ(dialog->RebuildSegment(), 1);
  }
}

TEST_F(SegmentEdits, FixEndingTakesTheFactorFromTheStraightBefore) {
  // S60: the straight after runs at 60 degrees, the one before along X. Vertical with the
  // ending fixed slides the first bend along X; a factor from the straight after (cos 60)
  // would double the correction and miss.
  const std::vector<Plan> s60 = {{0, 0},
                                 {100, 0, 0.36426808, 100, 50},
                                 {149.249493, 41.369392},
                                 {194.051777, 297.028068, -0.08775366, 243.30127, 288.39746},
                                 {200, 313.39746},
                                 {250, 400}};
  Open(s60);
  dialog->m_segment = 2;
  dialog->m_fixBeginning = false;
  dialog->m_alignMode = 0;
  EXPECT_EQ(dialog->RebuildSegment(), 0);
  ExpectRows(Rows(),
             {{143.30127, 0, kT, 143.30127, 50},
              {193.30127, 50},
              {193.30127, 288.39746, -0.1316525, 243.30127, 288.39746},
              {200, 313.39746}},
             1, 1e-5);
}

// ---- Parallel at a distance: the command's modes 3, 4, 3 ----

TEST_F(SegmentEdits, ParallelAtADistance) {
  struct Case {
    const char* name;
    KyGePoint3d l1, l2;
    double distance;
    std::optional<KyGePoint3d> pick;
    HRESULT result;
    double x; // the straight's x after; NaN: S back
  } cases[] = {
      {"typed 100 from the Y axis", {0, 0, 0}, {0, 100, 0}, 100, std::nullopt, S_OK, 110},
      {"picked beside a line at 400", {400, 0, 0}, {400, 100, 0}, 0, KyGePoint3d(170, 100, 0), S_OK, 160},
      {"typed 0: the first straight would go below its minimum", {0, 0, 0}, {0, 100, 0}, 0, std::nullopt, 1, NAN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(PlanS());
    dialog->m_segment = 2;
    dialog->m_alignLineStart = c.l1;
    dialog->m_alignLineEnd = c.l2;
    dialog->SaveVertices(&dialog->m_backup);
    const HRESULT result = gPipe2DCommand.ApplyAlignmentDistance(c.distance, c.pick ? &*c.pick : nullptr);
    EXPECT_EQ(result, c.result);
    const std::vector<PathArcVertex> rows = Rows();
    if (std::isnan(c.x)) {
      ExpectRows(rows, PlanS(), 0);
    } else {
      EXPECT_NEAR(rows[2].x, c.x, 1e-5);
      EXPECT_NEAR(rows[3].x, c.x, 1e-5);
      // The bend before keeps its radius and sits on the first straight.
      EXPECT_NEAR(rows[1].cx, c.x - 50, 1e-5);
      EXPECT_NEAR(rows[1].cy, 50, 1e-5);
    }
    if (c.x == 110) {
      ExpectRows(rows, {{60, 0, kT, 60, 50}, {110, 50}, {110, 150, -kT, 160, 150}, {160, 200}}, 1, 1e-5);
    }
    TearDown();
    SetUp();
  }
}

// A U whose last straight is 60 long: its middle straight at x = 350 aligned 300 from the Y axis
// (x = 310) would leave 20 of the last straight, below the minimal 40; the alignment is refused
// naming the last straight and the length it would keep, the U back as it was. Before, the move
// went on and the command's last pass could not turn the straight parallel again: the box said
// "it cannot be turned parallel to the line", though it was parallel. 330 from the axis (x = 340)
// leaves 50 of it and is made.
TEST_F(SegmentEdits, ParallelAtADistanceNamesALastStraightTooShort) {
  const std::vector<Plan> u = {{0, 0},    {300, 0, kT, 300, 50}, {350, 50}, {350, 250, kT, 300, 250}, {300, 300},
                               {240, 300}};
  const struct {
    double distance;
    HRESULT result;
    std::vector<std::u16string> box;
    double x;
  } cases[] = {
      {300,
       1,
       {u"\"The straight was not aligned 300 from the line: the last straight would be 20 long there, shorter than "
        u"its shortest, 40.\""},
       350},
      {330, S_OK, {}, 340},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.distance);
    Open(u);
    dialog->m_segment = 2;
    dialog->m_alignLineStart = KyGePoint3d(0, 0, 0);
    dialog->m_alignLineEnd = KyGePoint3d(0, 100, 0);
    dialog->SaveVertices(&dialog->m_backup);
    kytyp::ClearHostCalls();
    EXPECT_EQ(gPipe2DCommand.ApplyAlignmentDistance(c.distance, nullptr), c.result);
    EXPECT_EQ(Shown(), c.box);
    const std::vector<PathArcVertex> rows = Rows();
    EXPECT_NEAR(rows[2].x, c.x, 1e-5);
    EXPECT_NEAR(rows[3].x, c.x, 1e-5);
    EXPECT_NEAR(rows[4].x, c.x - 50, 1e-5);
    EXPECT_NEAR(rows[5].x, 240, 1e-9);
    TearDown();
    SetUp();
  }
}

// The distance was checked only for being finite; what holds it now is the move's reach (1e11
// from the origin on an axis). On this U a distance beyond it already failed the alignment's own
// check of where the straight ended (so these cases pass without the reach too); the move that
// check undid is now never made. Within the reach the straight sits t + Dn/2 from the line.
TEST_F(SegmentEdits, ParallelAtADistanceBeyondTheReach) {
  const std::vector<Plan> u = {{0, 0},  {100, 0, kT, 100, 50}, {150, 50}, {150, 150, kT, 100, 150}, {100, 200},
                               {0, 200}};
  struct Case {
    const char* name;
    double distance;
    std::optional<KyGePoint3d> pick;
    HRESULT result;
    double x; // the straight's x after; NaN: U back
  } cases[] = {
      {"typed 1000", 1000, std::nullopt, S_OK, 1010},
      {"typed 5000", 5000, std::nullopt, S_OK, 5010},
      {"typed 1e12", 1e12, std::nullopt, 1, NAN},
      {"typed 1e11", 1e11, std::nullopt, 1, NAN},
      {"picked at 5e11", 0, KyGePoint3d(5e11, 100, 0), 1, NAN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(u);
    dialog->m_segment = 2;
    dialog->m_alignLineStart = KyGePoint3d(0, 0, 0);
    dialog->m_alignLineEnd = KyGePoint3d(0, 100, 0);
    dialog->SaveVertices(&dialog->m_backup);
    EXPECT_EQ(gPipe2DCommand.ApplyAlignmentDistance(c.distance, c.pick ? &*c.pick : nullptr), c.result);
    const std::vector<PathArcVertex> rows = Rows();
    if (std::isnan(c.x)) {
      ExpectRows(rows, u, 0);
    } else {
      EXPECT_NEAR(rows[2].x, c.x, 1e-4);
      EXPECT_NEAR(rows[3].x, c.x, 1e-4);
    }
    TearDown();
    SetUp();
  }
}

// A Z: a left bend of 50 and a right bend of 70 joined by a straight of 60 at x = 220, the last
// straight ending at x = 500. Aligned d from the Y axis the straight's axis goes to x = d + 10:
// the bend before slides along the first straight (which keeps x - 50), the bend after along the
// last (which keeps 500 - (x + 70)), and the straight between keeps its 60. Every case fits both
// straights' minimum of 40; before, 230, 250 and 300 were refused as not fitting.
TEST_F(SegmentEdits, ParallelAtADistanceAcrossAZWithBendsOfTwoRadii) {
  const std::vector<Plan> z = {{0, 0},    {170, 0, kT, 170, 50}, {220, 50}, {220, 110, -kT, 290, 110}, {290, 180},
                               {500, 180}};
  for (const double d : {150.0, 205.0, 215.0, 230.0, 250.0, 300.0}) {
    SCOPED_TRACE(d);
    Open(z);
    dialog->m_segment = 2;
    dialog->m_alignLineStart = KyGePoint3d(0, 0, 0);
    dialog->m_alignLineEnd = KyGePoint3d(0, 100, 0);
    dialog->SaveVertices(&dialog->m_backup);
    kytyp::ClearHostCalls();
    EXPECT_EQ(gPipe2DCommand.ApplyAlignmentDistance(d, nullptr), S_OK);
    EXPECT_EQ(Shown(), std::vector<std::u16string>{});
    const double x = d + 10;
    ExpectRows(Rows(),
               {{0, 0}, {x - 50, 0, kT, x - 50, 50}, {x, 50}, {x, 110, -kT, x + 70, 110}, {x + 70, 180}, {500, 180}}, 0,
               1e-5);
    TearDown();
    SetUp();
  }
}

// ---- The path a new pipe opens with ----

// The path a new pipe between two linked ends opens with. A start off the plan plane, 20 short
// of the drawing's reach along X and facing out of it, needs a riser past the reach: the
// rebuild refuses it, and the dialog is refused rather than opened on a path without it.
TEST_F(SegmentEdits, InitializeBetweenTwoLinkedEnds) {
  struct Case {
    const char* name;
    KyGePoint3d end;
    KyGeVector3d endDir;
    bool ok;
    std::vector<std::u16string> shown;
    std::vector<Plan> rows; // all rows
    KyGePoint3d start{};    // the pipe's start
  } cases[] = {
      {"S to (400,200)",
       {400, 200, 0},
       {-1, 0, 0},
       true,
       {},
       {{0, 0},
        {42.469835, 0, 0.1548923, 42.469835, 50},
        {71.304875, 9.152228},
        {328.695125, 190.847772, -0.1548923, 357.530165, 150},
        {357.530165, 200},
        {400, 200}}},
      {"facing on one line", {300, 0, 0}, {-1, 0, 0}, true, {}, {{0, 0}, {300, 0}}},
      {"facing, too close",
       {30, 0, 0},
       {-1, 0, 0},
       false,
       {u"\"The length of linear segment is less than limit.\""},
       {}},
      {"offset too little for two bends", {100, 30, 0}, {-1, 0, 0}, false, {}, {}},
      {"an end along Z", {400, 200, 0}, {0, 0, 1}, false, {}, {}},
      {"a riser past the reach", {1e11 - 20, 1000, 0}, {1, 0, 0}, false, {}, {}, {1e11 - 20, 0, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<kytyp::ParamImage> params = InternalConePipe(20, 2);
    params.push_back(Pt(u"pntEnd", c.end.x, c.end.y, c.end.z));
    params.push_back(Vec(u"vecEnd", c.endDir.x, c.endDir.y, c.endDir.z));
    id = AddPart(params);
    Place(id, c.start, {1, 0, 0}, {0, 1, 0});
    const kyrWorkID a = AddPart(InternalConePipe(20, 2)), b = AddPart(InternalConePipe(20, 2));
    Links(id, {a, b});
    tools = Ready(id);
    gPipe2DCommand.tools = tools;
    dialog = new TestDialog(nullptr);
    kytyp::ClearHostCalls();
    EXPECT_EQ(dialog->Initialize(tools->m_startDir, true, true), c.ok);
    EXPECT_EQ(Shown(), c.shown);
    if (c.ok) {
      ASSERT_EQ(Rows().size(), c.rows.size());
      ExpectRows(Rows(), c.rows, 0, 1e-5);
      EXPECT_EQ(dialog->m_initialBackup.GetSize(), static_cast<int>(c.rows.size()));
      EXPECT_EQ(tools->m_selCount, 1);
    }
    TearDown();
    SetUp();
  }
}

} // namespace
