// Dialog 1090 in kyhost sessions on the 2D drafting host, played through `ui` lines: a new
// pipe between two linked ends accepted as the dialog made it, a stored pipe shortened by a
// typed length, and an inner straight aligned parallel to a picked line.

#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

const std::string kHead = "host kind 1\nhost type 4096\ndoc-new Pipes\nload Ductora\n";
const std::string kPipe = "{3E1B1D00-0000-4000-8000-000000000052}";

std::string AddPipe(const std::string& end, const std::string& dir) {
  return "object-add " + kPipe +
         " {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5} strTheName=\"PipeWithInternalCone\" strTheType=\"Pipe\" "
         "strTheSubType=\"Standard\" rDn=20 rW=2 pntEnd=point:" +
         end + " vecEnd=vector:" + dir + "\n";
}
const std::string kRun =
    "call ExecuteCreatePipeDialog on " + kPipe + " point:0,0,0 vector:0,0,0 point:0,0,0 vector:0,0,0 0 0\n";

bool Has(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }

// Both ends linked, no path yet: two bends of radius 50 between (0,0,0) along +X and
// (400,200,0) entered along -X, straights of 42.469835 at the ends; the length is
// 2 x 42.469835 + 2 x 50 x 0.6174 (two bends of 35.37 degrees) + 315.09 = 461.46845.
TEST(Pipe2DDialogSession, NewPipeBetweenLinkedEndsAccepted) {
  const std::string script = kHead +
                             "object-add {3E1B1D00-0000-4000-8000-000000000050} {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5} "
                             "strTheName=\"2ExtCone\"\n"
                             "object-add {3E1B1D00-0000-4000-8000-000000000051} {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5} "
                             "strTheName=\"2ExtCone\"\n" +
                             AddPipe("400,200,0", "-1,0,0") + "part-set " + kPipe +
                             " links {3E1B1D00-0000-4000-8000-000000000050} {3E1B1D00-0000-4000-8000-000000000051}\n"
                             "ui click 1090/1\n" +
                             kRun + "part-print " + kPipe + "\n";
  const kytest::KyhostRun r = kytest::RunKyhost("pipe2d-dialog", script);
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_TRUE(Has(r.out, "call ExecuteCreatePipeDialog -> 1\n  1: point (0, 0, 0)\n  2: vector (1, 0, 0)\n"
                         "  3: point (400, 200, 0)\n  4: vector (-1, 0, 0)\n  5: number 0\n"
                         "  6: number 461.46844"))
      << r.out;
  EXPECT_TRUE(Has(r.out, "path version 3")) << r.out;
  EXPECT_TRUE(Has(r.out, "    2: (42.4698")) << r.out;
}

// F stored; the first straight typed to 80 and accepted: the bend grows to radius 70.
TEST(Pipe2DDialogSession, StoredPipeShortened) {
  const std::string script = kHead + AddPipe("150,200,0", "0,-1,0") + "part-path " + kPipe +
                             " 3 dn=20 wall=2 0,0,0 100,0,0,50,0.41421356237309503,100,50,0 150,50,0 150,200,0\n"
                             "ui click 1090/tb:1599\nui print 1090/1096\nui click 1090/tb:1598\n"
                             "ui set 1090/1095 80\nui key enter\nui print 1090/1095\nui click 1090/1\n" +
                             kRun + "part-print " + kPipe + "\n";
  const kytest::KyhostRun r = kytest::RunKyhost("pipe2d-dialog", script);
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_TRUE(Has(r.out, "ui: print 1096 EDIT \"40.000\"")) << r.out;
  EXPECT_TRUE(Has(r.out, "ui: print 1095 EDIT \"80.000\"")) << r.out;
  // 80 + 35 pi + 130.
  EXPECT_TRUE(Has(r.out, "  5: number 0\n  6: number 319.955742875")) << r.out;
  // (80, 0) and (150, 70) as the arithmetic gives them.
  EXPECT_TRUE(Has(r.out, "grips 2: (79.99999999999999, 0, 0) (150, 70.00000000000001, 0)")) << r.out;
}

// S stored; segment 2 made parallel to the picked diagonal (0,0)-(100,100) with its
// beginning fixed: the bend after moves to the centre (341.421356, 150).
TEST(Pipe2DDialogSession, AlignedToAPickedLine) {
  const std::string script =
      kHead + AddPipe("400,200,0", "-1,0,0") + "part-path " + kPipe +
      " 3 dn=20 wall=2 0,0,0 100,0,0,50,0.2360679774997897,100,50,0 140,20,0 "
      "260,180,0,50,-0.2360679774997897,300,150,0 300,200,0 400,200,0\n"
      "ui set 1090/1094 2\nui click 1090/tb:1594\nanswer pick p=50,50,0 g=256 s=0,0,0 e=100,100,0\n"
      "ui click 1090/1\n" +
      kRun + "part-print " + kPipe + "\n";
  const kytest::KyhostRun r = kytest::RunKyhost("pipe2d-dialog", script);
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_TRUE(Has(r.out, "  5: number 0\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "centre (341.42135")) << r.out;
}

} // namespace

namespace {

// "Copy pipe to file" hands the host the pipe and the objects its link records name (the
// second id of a record before the first), then the user cancels: the stored path stays.
TEST(Pipe2DDialogSession, CopyToFileFromTheLinkRecords) {
  const std::string a = "{3E1B1D00-0000-4000-8000-0000000000A1}", b = "{3E1B1D00-0000-4000-8000-0000000000A2}";
  const std::string script = kHead + AddPipe("150,200,0", "0,-1,0") + "part-path " + kPipe +
                             " 3 dn=20 wall=2 0,0,0 100,0,0,50,0.41421356237309503,100,50,0 150,50,0 150,200,0\n"
                             "part-set " +
                             kPipe + " records 7:" + a + ":" + b + " 0:none:" + a +
                             "\nui click 1090/tb:1588\nui click 1090/2\ncalls-clear\n" + kRun + "calls\n";
  const kytest::KyhostRun r = kytest::RunKyhost("pipe2d-dialog", script);
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_TRUE(
      Has(r.out, "IKyNativeGate::convertEntity([" + kPipe + " " + b + " " + a + "], \"\", \"\", 1, 0, 0x10100)"))
      << r.out;
  EXPECT_TRUE(Has(r.out, "  5: number 2\n")) << r.out;
}

TEST(Pipe2DDialogSession, ABadLinkRecordIsAScriptError) {
  const kytest::KyhostRun r = kytest::RunKyhost("pipe2d-dialog", kHead + AddPipe("150,200,0", "0,-1,0") + "part-set " +
                                                                     kPipe + " records 7:x\n");
  EXPECT_NE(r.exitCode, 0);
  EXPECT_TRUE(Has(r.err, "part-set records needs LEAD:ID:ID, not '7:x'")) << r.err;
}

} // namespace

// F stored with its bulge on the bend's end row, then a length typed and OK as the user would:
// the path is refused before the dialog opens, a box names the row at fault (before, the command
// reported "Automatic connection impossible."), and the stored path stays as it was (no
// half-moved bend written back).
TEST(Pipe2DDialogSession, BendOnItsEndRowIsRefused) {
  const std::string script = kHead + AddPipe("150,200,0", "0,-1,0") + "part-path " + kPipe +
                             " 3 dn=20 wall=2 0,0,0 100,0,0 150,50,0,50,0.41421356237309503,100,50,0 150,200,0\n"
                             "part-print " +
                             kPipe + "\nui set 1090/1095 80\nui key enter\nui click 1090/1\n" + kRun + "part-print " +
                             kPipe + "\n";
  const kytest::KyhostRun r = kytest::RunKyhost("pipe2d-dialog", script);
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_TRUE(Has(r.out, "box: \"The pipe's stored path is not used: its points do not pair into straights and bends "
                         "at point 3.\""))
      << r.out;
  // The path block as printed: from its header line to the end of its fourth record.
  const auto block = [&](size_t from) {
    const size_t head = r.out.find("path version 3", from);
    const size_t last = head == std::string::npos ? head : r.out.find("    4: ", head);
    const size_t end = last == std::string::npos ? last : r.out.find('\n', last);
    return end == std::string::npos ? std::string() : r.out.substr(head, end - head);
  };
  const std::string before = block(0);
  ASSERT_FALSE(before.empty()) << r.out;
  EXPECT_TRUE(Has(before, "2: (100, 0, 0) r 0 bulge 0 ")) << r.out;
  EXPECT_EQ(block(r.out.find("call ExecuteCreatePipeDialog")), before) << r.out;
}

namespace {

// Lengths and distances beyond the drawing's reach typed in dialog 1090 (pipe2d_dialog_reach.kys).
// A: the one straight's length of 1e12 is refused (before, it stored the end at (1e12, 0, 0));
// 250 is then taken. B: the U's middle straight aligned 1e12 from the Y axis stores nothing: OK
// stores the U as it was. The two bends refitted round a straight that far out do not fit (the fit
// holds its tolerances only some 1e9 from the origin), so B holds with or without the reach; it
// stays as the case of a far alignment, and the reach of what an edit stores is held by the store
// (PipePath.StoreRefusesRowsNoPathMayHold) and by A. C: 400 from the Y axis puts it at x = 410
// (the line, 400 and Dn/2), the bends about (360, 50) and (360, 150).
TEST(Pipe2DDialogSession, LengthsAndDistancesBeyondTheReachAreRefused) {
  const std::string script =
      kytest::ReadWholeFile(std::filesystem::path(KY_SOURCE_DIR) / "tests/Ductora/Pipe2DDlg/pipe2d_dialog_reach.kys");
  ASSERT_FALSE(script.empty());
  const kytest::KyhostRun r = kytest::RunKyhost("pipe2d-dialog", script);
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  const size_t a = r.out.find("A\n"), b = r.out.find("B\n"), c = r.out.find("C\n");
  ASSERT_NE(a, std::string::npos) << r.out;
  ASSERT_NE(b, std::string::npos) << r.out;
  ASSERT_NE(c, std::string::npos) << r.out;
  const std::string partA = r.out.substr(a, b - a), partB = r.out.substr(b, c - b), partC = r.out.substr(c);
  EXPECT_TRUE(Has(partA, "ui: print 1095 EDIT \"100.000\"")) << r.out;
  EXPECT_TRUE(Has(partA, "ui: print 1095 EDIT \"250.000\"")) << r.out;
  EXPECT_TRUE(Has(partA, "    2: (250, 0, 0) r 0 bulge 0 centre (0, 0, 0) ucs 0\n")) << r.out;
  EXPECT_TRUE(Has(partB, "  6: number 457.0796326794897\n")) << r.out; // 3 x 100 + 2 x 25 pi
  EXPECT_TRUE(Has(partB, "    3: (150, 50, 0) r 0 bulge 0 centre (0, 0, 0) ucs 0\n"
                         "    4: (150, 150, 0) r 50 bulge 0.41421356237309503 centre (100, 150, 0) ucs 0\n"))
      << r.out;
  EXPECT_TRUE(Has(partC, "    3: (410, 50, 0) r 0 bulge 0 centre (0, 0, 0) ucs 0\n"
                         "    4: (410, 150, 0) r 50 bulge 0.41421356237309503 centre (360, 150, 0) ucs 0\n"))
      << r.out;
  EXPECT_FALSE(Has(r.out, "e+12,")) << r.out;
}

// Alignment by distance of a U's middle straight standing at x = 350 (pipe2d_align_distance.kys):
// the axis goes to the typed distance + Dn/2 = 10 from the line along Y through the origin, on the
// straight's side, its bend after about (x - 50, 250); before, 400, 345, 360 and 500 were dropped
// (the straight stayed at 350) and answered 0. -100 would put it at x = -110, beyond the ends of
// the first and the last straight: a box says why (the last straight's end passed), the U stays and
// the run answers 2.
TEST(Pipe2DDialogSession, AlignmentByDistancePlacesTheStraightOrSaysWhy) {
  const std::string script =
      kytest::ReadWholeFile(std::filesystem::path(KY_SOURCE_DIR) / "tests/Ductora/Pipe2DDlg/pipe2d_align_distance.kys");
  ASSERT_FALSE(script.empty());
  const kytest::KyhostRun r = kytest::RunKyhost("pipe2d-align-distance", script);
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  const struct {
    const char* typed;
    const char* x;
    const char* centre;
    const char* answer;
  } cases[] = {{"400", "410", "360", "0"}, {"345", "355", "305", "0"}, {"360", "370", "320", "0"},
               {"500", "510", "460", "0"}, {"200", "210", "160", "0"}, {"330", "340", "290", "0"},
               {"-100", "350", "300", "2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const size_t at = r.out.find(std::string("distance ") + c.typed + "\n");
    ASSERT_NE(at, std::string::npos) << r.out;
    const size_t next = r.out.find("distance ", at + 1);
    const std::string part = r.out.substr(at, next == std::string::npos ? std::string::npos : next - at);
    EXPECT_TRUE(Has(part, std::string("  5: number ") + c.answer + "\n")) << part;
    EXPECT_TRUE(Has(part, std::string("    3: (") + c.x + ", 50, 0) r 0 bulge 0 centre (0, 0, 0) ucs 0\n    4: (" +
                              c.x + ", 250, 0) r 50 bulge 0.41421356237309503 centre (" + c.centre +
                              ", 250, 0) ucs 0\n"))
        << part;
    const bool refused = std::string(c.answer) == "2";
    EXPECT_EQ(Has(part, "box: \"The straight was not aligned -100 from the line: there it would pass the end of the "
                        "last straight.\""),
              refused)
        << part;
  }
}

// Alignment by distance of a Z's middle straight (pipe2d_align_z.kys): bends of 50 and 70, the
// straight at x = 220, the last straight ending at 500. The stored path is read back: the axis at
// d + 10, the bend before about (d - 40, 50), the bend after about (d + 80, 110) ending on the last
// straight at (d + 80, 180), the end kept. 250 leaves straights of 210, 60 and 170. Before, 230,
// 250 and 300 were refused: "its bends and the straights beside it do not fit with it there". 400
// would leave 20 of the last straight: named, the Z kept, the run answers 2.
TEST(Pipe2DDialogSession, AlignmentByDistanceSlidesBothBendsOfAZ) {
  const std::string script =
      kytest::ReadWholeFile(std::filesystem::path(KY_SOURCE_DIR) / "tests/Ductora/Pipe2DDlg/pipe2d_align_z.kys");
  ASSERT_FALSE(script.empty());
  const kytest::KyhostRun r = kytest::RunKyhost("pipe2d-align-z", script);
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  const double t = 0.41421356237309503;
  const struct {
    double typed;
    int answer;
    double x; // the straight's axis after
  } cases[] = {{150, 0, 160}, {230, 0, 240}, {250, 0, 260}, {300, 0, 310}, {400, 2, 220}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::string typed = std::to_string(static_cast<int>(c.typed));
    const size_t at = r.out.find("distance " + typed + "\n");
    ASSERT_NE(at, std::string::npos) << r.out;
    const size_t next = r.out.find("distance ", at + 1);
    const std::string part = r.out.substr(at, next == std::string::npos ? std::string::npos : next - at);
    EXPECT_TRUE(Has(part, "  5: number " + std::to_string(c.answer) + "\n")) << part;
    // The stored rows: point, radius, bulge and centre.
    const double x = c.x;
    const double want[6][6] = {{0, 0, 0, 0, 0, 0},        {x - 50, 0, 50, t, x - 50, 50},
                               {x, 50, 0, 0, 0, 0},       {x, 110, 70, -t, x + 70, 110},
                               {x + 70, 180, 0, 0, 0, 0}, {500, 180, 0, 0, 0, 0}};
    size_t from = part.find("path version 3");
    ASSERT_NE(from, std::string::npos) << part;
    for (int row = 0; row < 6; ++row) {
      SCOPED_TRACE(row + 1);
      from = part.find("    " + std::to_string(row + 1) + ": (", from);
      ASSERT_NE(from, std::string::npos) << part;
      double got[6] = {};
      ASSERT_EQ(std::sscanf(part.c_str() + from, " %*d: (%lf, %lf, %*f) r %lf bulge %lf centre (%lf, %lf", &got[0],
                            &got[1], &got[2], &got[3], &got[4], &got[5]),
                6);
      for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(got[k], want[row][k], 1e-9) << k;
    }
    EXPECT_FALSE(Has(part, "do not fit with it there")) << part;
    EXPECT_EQ(Has(part, "box: \"The straight was not aligned 400 from the line: the last straight would be 20 long "
                        "there, shorter than its shortest, 40.\""),
              c.answer == 2)
        << part;
  }
}

// Values typed in dialog 1090 on a pipe of straights 200, 150 and 120 (pipe2d_typed_values.kys):
// each one not applied as typed is named in a box with its reason, in the order typed, and OK
// answers the status 2; what was applied is stored: the first straight 40 long. Before, none of
// these said a word and OK answered 0.
TEST(Pipe2DDialogSession, EveryTypedValueIsAppliedOrNamedWithItsReason) {
  const std::string script =
      kytest::ReadWholeFile(std::filesystem::path(KY_SOURCE_DIR) / "tests/Ductora/Pipe2DDlg/pipe2d_typed_values.kys");
  ASSERT_FALSE(script.empty());
  const kytest::KyhostRun r = kytest::RunKyhost("pipe2d-typed-values", script);
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  const std::string middle =
      " is not applied: segment 2, the straight between the two bends of this pipe, keeps its length here; align it, "
      "or change the straights at the ends.";
  size_t at = 0;
  for (const std::string& box :
       {"The length 300" + middle, "The length -100" + middle,
        std::string("There is no segment 99: the pipe has segments 0 to 4, and segment 0 is shown."),
        std::string("\\\"-1\\\" is no segment number: segment 0 stays shown."),
        std::string("The length 10 is below the shortest straight of this pipe, 40: segment 0 is made 40 long."),
        std::string("The length \\\"abc\\\" is no number: segment 0 keeps its length."),
        std::string("The bend radius 1 is below the smallest of this pipe, 40: segment 1 is bent with 40."),
        std::string("The straight was not aligned 350 from the line: the last straight would be 10 long there, "
                    "shorter than its shortest, 40.")}) {
    at = r.out.find("box: \"" + box + "\" [kyhost] -> 1\n", at);
    ASSERT_NE(at, std::string::npos) << box << "\n" << r.out;
  }
  EXPECT_TRUE(Has(r.out, "  5: number 2\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "ui: print 1095 EDIT \"150.000\"")) << "the middle straight kept\n" << r.out;
  EXPECT_TRUE(Has(r.out, "ui: print 1095 EDIT \"40.000\"")) << r.out;
  EXPECT_TRUE(Has(r.out, "ui: print 1096 EDIT \"40.000\"")) << r.out;
  EXPECT_TRUE(Has(r.out, "    1: (0, 0, 0) r 0 bulge 0 centre (0, 0, 0) ucs 0\n"
                         "    2: (40, 0, 0) r 50 bulge "))
      << r.out;
  EXPECT_TRUE(Has(r.out, "    5: (300, 250, 0) r 0 bulge 0 centre (0, 0, 0) ucs 0\n"
                         "    6: (420, 250, 0) r 0 bulge 0 centre (0, 0, 0) ucs 0\n"))
      << r.out;
}

// Stored paths that cannot be drawn as a whole (pipe2d_unsound_stored.kys), each read by the
// readers a user meets: every one refuses the path by name with the store's own rule and computes
// nothing on it. Before, a U whose half circle disagrees with its radius opened in dialog 1090 and
// its reset built on it; one row, a point at 1e300 and two rows at one place answered GetPipeEnd
// with 1 (an end at (1e300, 0, 0), a zero direction), the dialog showed a length of inf, and
// UpdatePipeDraw answered bare codes.
TEST(Pipe2DDialogSession, AStoredPathThatCannotBeDrawnIsReadByNoOne) {
  const std::string script =
      kytest::ReadWholeFile(std::filesystem::path(KY_SOURCE_DIR) / "tests/Ductora/Pipe2DDlg/pipe2d_unsound_stored.kys");
  ASSERT_FALSE(script.empty());
  const kytest::KyhostRun r = kytest::RunKyhost("pipe2d-dialog", script);
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  const auto part = [&](const std::string& name, const std::string& next) {
    const size_t a = r.out.find(name + "\n");
    const size_t b = next.empty() ? std::string::npos : r.out.find(next + "\n");
    EXPECT_NE(a, std::string::npos) << name;
    return a == std::string::npos ? std::string() : r.out.substr(a, b == std::string::npos ? b : b - a);
  };
  const std::string not_used = "The pipe's stored path is not used: ";
  const std::string u = part("U", "One row");
  const std::string bend = not_used + "its bend at point 2 is no arc of its radius that joins the straights on either "
                                      "side.";
  EXPECT_TRUE(Has(u, "box: \"" + bend + "\" [kyhost] -> 1\n")) << u;
  EXPECT_TRUE(Has(u, "call ExecuteCreatePipeDialog -> 0\n")) << u;
  EXPECT_TRUE(Has(u, "  5: number 2\n")) << u;
  EXPECT_FALSE(Has(u, "#32770 1090")) << "the dialog never opened\n" << u;
  EXPECT_TRUE(Has(u, "box: \"Cannot reset pipe's path. " + bend + "\" [kyhost] -> 1\n")) << u;
  EXPECT_TRUE(Has(u, "call ResetPipePathEnd -> -1\n")) << u;
  EXPECT_TRUE(Has(u, "    2: (140, 0, 0) r 50 bulge 1 centre (140, 60, 0) ucs 0\n"
                     "    3: (140, 120, 0) r 0 bulge 0 centre (0, 0, 0) ucs 0\n"))
      << u;
  const struct {
    const char* name;
    const char* next;
    std::string why;
    const char* code; // what each script function answers
    int calls;        // the readers played
    const char* end;  // what GetPipeEnd answers
  } cases[] = {
      // One point has no end: GetPipeEnd's E_FAIL.
      {"One row", "Far", "it holds 1 point, and a path needs two.", "-2147024809", 2, "-2147467259"},
      {"Far", "Together", "its point 2 lies more than 100000000000 from the origin on an axis, or is no number.",
       "-2147483637", 3, "-2147483637"},
      {"Together", "Dn 0", "points 1 and 2 lie at one place.", "-2147220990", 2, "-2147220990"},
      {"Dn 0", "", "it is stored for Dn 0 and wall 2, which make no pipe.", "-2147220986", 2, "-2147220986"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = part(c.name, c.next);
    const std::string box = "box: \"" + not_used + c.why + "\" [kyhost] -> 1\n";
    size_t boxes = 0;
    for (size_t at = text.find(box); at != std::string::npos; at = text.find(box, at + 1))
      ++boxes;
    EXPECT_EQ(boxes, static_cast<size_t>(c.calls) + 1) << text;
    // Each call after its box (the host's traces between them aside).
    EXPECT_TRUE(
        Has(text, "call GetPipeEnd -> " + std::string(c.end) + "\n  1: point (0, 0, 0)\n  2: vector (0, 0, 0)\n"))
        << text;
    EXPECT_TRUE(Has(text, "call UpdatePipeDraw -> " + std::string(c.code) + "\n")) << text;
    EXPECT_TRUE(Has(text, "call ExecuteCreatePipeDialog -> 0\n")) << text;
    EXPECT_TRUE(Has(text, "  5: number 2\n  6: number 0\n")) << text;
    EXPECT_FALSE(Has(text, "inf")) << text;
  }
  EXPECT_TRUE(Has(part("Far", "Together"), "call MovePipePathPoint -> -2147483637\n"));
}

// Dialog 1090's base parameters giving the pipe sizes no pipe has (pipe2d_base_sizes.kys): each is
// named as it comes in and again by OK, which stores nothing and leaves the dialog open; the call
// answers the status 2 and the stored path keeps Dn 20 and wall 2. Before, OK answered success for
// Dn -20, "abc" and a wall of -1 (every function after it then refused the pipe), and said only
// "The pipe's path could not be stored." for Dn 0, Dn 2 and a wall of 15. Dn 30 is taken.
TEST(Pipe2DDialogSession, BaseParametersOfNoPipeAreRefusedByName) {
  const std::string script =
      kytest::ReadWholeFile(std::filesystem::path(KY_SOURCE_DIR) / "tests/Ductora/Pipe2DDlg/pipe2d_base_sizes.kys");
  ASSERT_FALSE(script.empty());
  const kytest::KyhostRun r = kytest::RunKyhost("pipe2d-dialog", script);
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  const std::string rule = ": Dn must be above 0, and the wall from 0 to below half of Dn.";
  const struct {
    const char* name;
    const char* next;
    std::string box; // empty: taken
  } cases[] = {
      {"Dn -20", "Dn abc", "No pipe can be made of Dn -20 and wall 2" + rule},
      {"Dn abc", "wall -1", "No pipe can be made: its rDn is the text \\\"abc\\\", not a number."},
      {"wall -1", "Dn 0", "No pipe can be made of Dn 20 and wall -1" + rule},
      {"Dn 0", "Dn 2", "No pipe can be made of Dn 0 and wall 2" + rule},
      {"Dn 2", "wall 15", "No pipe can be made of Dn 2 and wall 2" + rule},
      {"wall 15", "Dn 30", "No pipe can be made of Dn 20 and wall 15" + rule},
      {"Dn 30", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t a = r.out.find(std::string(c.name) + "\n");
    ASSERT_NE(a, std::string::npos) << r.out;
    const size_t b = *c.next ? r.out.find(std::string(c.next) + "\n", a) : std::string::npos;
    const std::string text = r.out.substr(a, b == std::string::npos ? b : b - a);
    EXPECT_FALSE(Has(text, "could not be stored")) << text;
    if (c.box.empty()) {
      EXPECT_FALSE(Has(text, "box:")) << text;
      EXPECT_TRUE(Has(text, "  5: number 0\n")) << text;
      EXPECT_TRUE(Has(text, "path version 3, end codes 1 1, diameter 30, wall 2,")) << text;
      continue;
    }
    const std::string box = "box: \"" + c.box + "\" [kyhost] -> 1\n";
    size_t boxes = 0;
    for (size_t at = text.find(box); at != std::string::npos; at = text.find(box, at + 1))
      ++boxes;
    EXPECT_EQ(boxes, 2u) << "as it came in, and on OK\n" << text;
    EXPECT_TRUE(Has(text, "  5: number 2\n")) << text;
    EXPECT_TRUE(Has(text, "path version 3, end codes 1 1, diameter 20, wall 2,")) << text;
    EXPECT_TRUE(Has(text, "    2: (300, 0, 0) r 0 bulge 0 centre (0, 0, 0) ucs 0\n")) << text;
  }
}

// The segment box reads the number typed as a whole (pipe2d_segment_box.kys): "00004" is segment
// 4; "0x2", "3.5", "" and "1e999" are named and segment 4 stays shown, so the lengths typed next
// are the last straight's, and the first straight keeps its 200. Before, "00004" and "" were read
// as segment 0, "0x2" as 0, "3.5" as 3 and "1e999" as 1, without a word.
TEST(Pipe2DDialogSession, TheSegmentBoxReadsTheNumberTyped) {
  const std::string script =
      kytest::ReadWholeFile(std::filesystem::path(KY_SOURCE_DIR) / "tests/Ductora/Pipe2DDlg/pipe2d_segment_box.kys");
  ASSERT_FALSE(script.empty());
  const kytest::KyhostRun r = kytest::RunKyhost("pipe2d-dialog", script);
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  for (const char* text : {"0x2", "3.5", "", "1e999"})
    EXPECT_TRUE(Has(r.out, "box: \"\\\"" + std::string(text) +
                               "\\\" is no segment number: segment 4 stays shown.\" [kyhost] -> 1\n"))
        << text << "\n"
        << r.out;
  EXPECT_FALSE(Has(r.out, "00004")) << r.out;
  EXPECT_TRUE(Has(r.out, "ui: print 1094 EDIT \"4\"")) << r.out;
  EXPECT_TRUE(Has(r.out, "  5: number 0\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "    1: (0, 0, 0) r 0 bulge 0 centre (0, 0, 0) ucs 0\n"
                         "    2: (200, 0, 0) r 50 "))
      << r.out;
  EXPECT_TRUE(Has(r.out, "    5: (330, 250, 0) r 0 bulge 0 centre (0, 0, 0) ucs 0\n"
                         "    6: (420, 250, 0) r 0 bulge 0 centre (0, 0, 0) ucs 0\n"))
      << r.out;
}

} // namespace
