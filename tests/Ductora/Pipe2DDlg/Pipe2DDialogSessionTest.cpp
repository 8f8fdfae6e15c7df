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
// the path is refused before the dialog opens, the command reports that, and the stored path
// stays as it was (no half-moved bend written back).
TEST(Pipe2DDialogSession, BendOnItsEndRowIsRefused) {
  const std::string script = kHead + AddPipe("150,200,0", "0,-1,0") + "part-path " + kPipe +
                             " 3 dn=20 wall=2 0,0,0 100,0,0 150,50,0,50,0.41421356237309503,100,50,0 150,200,0\n"
                             "part-print " +
                             kPipe + "\nui set 1090/1095 80\nui key enter\nui click 1090/1\n" + kRun + "part-print " +
                             kPipe + "\n";
  const kytest::KyhostRun r = kytest::RunKyhost("pipe2d-dialog", script);
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_TRUE(Has(r.out, "box: \"Automatic connection impossible.\"")) << r.out;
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
// (the straight stayed at 350) and answered 0. -100 would put it at x = -110, beyond where the first
// straight reaches: a box says why, the U stays and the run answers 2.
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
    EXPECT_EQ(Has(part, "box: \"The straight was not aligned -100 from the line: its bends and the straights beside "
                        "it do not fit with it there.\""),
              refused)
        << part;
  }
}

// A stored path that cannot be drawn as a whole (pipe2d_unsound_stored.kys): a U whose half circle
// is recorded with radius 50 while its centre lies 60 from both of its ends, as an earlier end
// reset stored it. A: dialog 1090 opens on it (reading a drawing takes it as it stands), and OK is
// refused by the store with a box naming the bend at point 2; the answer is 2 and the stored rows
// stay. Before, the store took it back as it was. B: the start reset 20 aside builds the half circle
// anew between the straights 140 apart, by hand from (140, -20) to (140, 120) about (140, 50) with
// its own radius 70, and stores it.
TEST(Pipe2DDialogSession, APathThatCannotBeDrawnIsNotStoredBack) {
  const std::string script =
      kytest::ReadWholeFile(std::filesystem::path(KY_SOURCE_DIR) / "tests/Ductora/Pipe2DDlg/pipe2d_unsound_stored.kys");
  ASSERT_FALSE(script.empty());
  const kytest::KyhostRun r = kytest::RunKyhost("pipe2d-dialog", script);
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  const size_t a = r.out.find("A\n"), b = r.out.find("B\n");
  ASSERT_NE(a, std::string::npos) << r.out;
  ASSERT_NE(b, std::string::npos) << r.out;
  const std::string partA = r.out.substr(a, b - a), partB = r.out.substr(b);
  EXPECT_TRUE(Has(partA, "box: \"The path was not stored: the bend at point 2 is no arc of its radius that joins the "
                         "straights on either side.\" [kyhost] -> 1\n"))
      << r.out;
  // The dialog drew the path as read: the bend as a straight, as no arc matches its record.
  EXPECT_TRUE(Has(partA, "trace: Can't create valid Arc")) << r.out;
  EXPECT_TRUE(Has(partA, "call ExecuteCreatePipeDialog -> 1\n")) << r.out;
  EXPECT_TRUE(Has(partA, "  5: number 2\n")) << r.out;
  EXPECT_TRUE(Has(partA, "    2: (140, 0, 0) r 50 bulge 1 centre (140, 60, 0) ucs 0\n"
                         "    3: (140, 120, 0) r 0 bulge 0 centre (0, 0, 0) ucs 0\n"))
      << r.out;
  ASSERT_TRUE(Has(partB, "call ResetPipePathEnd -> 1\n")) << r.out;
  const size_t row = partB.find("    2: (", partB.find("path version 3"));
  ASSERT_NE(row, std::string::npos) << r.out;
  double v[8] = {};
  ASSERT_EQ(std::sscanf(partB.c_str() + row, "    2: (%lf, %lf, %lf) r %lf bulge %lf centre (%lf, %lf, %lf)", &v[0],
                        &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]),
            8);
  const double want[8] = {140, -20, 0, 70, 1, 140, 50, 0};
  for (int i = 0; i < 8; ++i)
    EXPECT_NEAR(v[i], want[i], 1e-9) << i;
}

} // namespace
