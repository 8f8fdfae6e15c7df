// Dialog 1006 in a kyhost session on the 3D modelling host, played as a user plays it: the
// cursor and a pick fix (300,0,0) along X, the direction bar switches to Y, a second pick
// fixes (300,200,0) with the bend of radius 50, and OK stores the path. The answers of
// ExecuteCreatePipeDialog are worked out by hand: the end (300,200,0) entered along -Y, and
// the length 300 + 200 - 2 x 50 + 50 pi / 2 = 478.539816.
#include <gtest/gtest.h>

#include "KyhostRun.h"
#include "Pipe3DSessionScript.h"

#include <string>

namespace {

bool Has(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }

const std::string kPipe = "{3E1B1D00-0000-4000-8000-000000000075}";

TEST(Pipe3DCreateSession, TwoPointsAndOk) {
  const std::string script = Pipe3DSessionScript(kPipe, "answer move c=300,40,0\nanswer pick p=300,40,0\n"
                                                        "ui click 1006/tb:1064\nui click 1006/tb:1065\n"
                                                        "answer move c=310,200,0\nanswer pick p=310,200,0\n"
                                                        "ui print 1006/1237\nui click 1006/1\n");
  const kytest::KyhostRun r = kytest::RunKyhost("pipe3d-create", script);
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_TRUE(Has(r.out, "call ExecuteCreatePipeDialog -> 1\n  1: point (0, 0, 0)\n  2: vector (1, 0, 0)\n"
                         "  3: point (300, 200, 0)\n  4: vector (0, -1, 0)\n  5: number 0\n"
                         "  6: number 478.53981"))
      << r.out;
  EXPECT_TRUE(Has(r.out, "ui: print 1237 STATIC \" Full Length : 478.540 \"")) << r.out;
  EXPECT_TRUE(Has(r.out, "path version 4")) << r.out;
}

// Typed points: 300 along X, then in the plane mode XY the offset (200, 300) as two points,
// the larger first: (300,300,0) and (500,300,0), both corners bent by 50. The length is
// 300 + 300 + 200 - 4 x 50 + 2 x 50 pi / 2 = 757.079633, the end entered along -X.
TEST(Pipe3DCreateSession, TypedPointsInAPlane) {
  const std::string pipe = "{3E1B1D00-0000-4000-8000-000000000076}";
  const std::string script =
      Pipe3DSessionScript(pipe, "ui set 1006/1013 300\nui click 1006/tb:1070\nui click 1006/tb:1065\n"
                                "ui set 1006/1013 200\nui set 1006/1016 300\nui click 1006/tb:1070\nui click 1006/1\n");
  const kytest::KyhostRun r = kytest::RunKyhost("pipe3d-typed", script);
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_TRUE(Has(r.out, "call ExecuteCreatePipeDialog -> 1\n  1: point (0, 0, 0)\n  2: vector (1, 0, 0)\n"
                         "  3: point (500, 300, 0)\n  4: vector (-1, 0, 0)\n  5: number 0\n"
                         "  6: number 757.07963"))
      << r.out;
}

// Typed in the plane mode XY along one axis only, 200 along Y after (300,0,0): one step, to
// (300,200,0) with the bend of 50. The other leg has no length; no message may claim that
// the segments have no fillet angle. Length 300 + 200 - 2 x 50 + 50 pi / 2 = 478.539816.
TEST(Pipe3DCreateSession, TypedStepAlongOneAxisOfAPlane) {
  const std::string pipe = "{3E1B1D00-0000-4000-8000-00000000007E}";
  const std::string script =
      Pipe3DSessionScript(pipe, "ui set 1006/1013 300\nui click 1006/tb:1070\nui click 1006/tb:1065\n"
                                "ui set 1006/1016 200\nui click 1006/tb:1070\nui click 1006/1\n");
  const kytest::KyhostRun r = kytest::RunKyhost("pipe3d-typed-leg", script);
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_FALSE(Has(r.out, "There is no fillet angle between segments.")) << r.out;
  EXPECT_TRUE(Has(r.out, "call ExecuteCreatePipeDialog -> 1\n  1: point (0, 0, 0)\n  2: vector (1, 0, 0)\n"
                         "  3: point (300, 200, 0)\n  4: vector (0, -1, 0)\n  5: number 0\n"
                         "  6: number 478.53981"))
      << r.out;
}

// The axis extension after (300,0,0): the cylinder's axis through (600,0,0) along Y picked
// at (600,300,0), the direction towards +Y; two bends of 50 reach (600,300,0) from
// (600,233.168556,0), and a pick at (600,450,0) moves the last point along the axis.
TEST(Pipe3DCreateSession, ExtensionAlongAnAxis) {
  const std::string pipe = "{3E1B1D00-0000-4000-8000-000000000077}";
  const std::string script =
      Pipe3DSessionScript(pipe, "ui set 1006/1013 300\nui click 1006/tb:1070\nui click 1006/tb:1080\n"
                                "answer pick p=600,300,0 g=131072 ax=600,0,0,0,1,0\nanswer pick p=600,400,0\n"
                                "answer move c=600,450,0\nanswer pick p=600,450,0\nui click 1006/1\n");
  const kytest::KyhostRun r = kytest::RunKyhost("pipe3d-axis", script);
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_TRUE(Has(r.out, "  3: point (600, 450, 0)\n  4: vector (0, -1, 0)\n")) << r.out;
}

// The pipe of the examples, typed to (300,0,0), then "Connect to fitting": the cursor over
// an object shows its port and picking it ends the path there (as the unit tests work it
// out: bends of 50 at (300,0,0) and (600,233.168556,0); length 742.107356 by summing the
// straights less the tangents and the arcs).
std::string ConnectScript(const std::string& pipe, const std::string& objects, const std::string& picked,
                          const std::string& at) {
  return "host kind 1\nhost type 8192\nload Ductora\ndoc-new Pipes\n" + objects + "object-add " + pipe +
         " {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5} strTheName=\"PipeWithInternalCone\" strTheType=\"Pipe\" "
         "strTheSubType=\"Standard\" rDn=20 rW=2 pntEnd=point:0,0,0 vecEnd=vector:1,0,0\n"
         "part-set " +
         pipe +
         " placement 0,0,0 1,0,0 0,1,0\n"
         "ui set 1006/1013 300\nui click 1006/tb:1070\nui click 1006/tb:1069\n"
         "answer move o=" +
         picked + " p=" + at + "\nanswer object o=" + picked + " p=" + at + "\ncall ExecuteCreatePipeDialog on " +
         pipe + " point:0,0,0 vector:0,0,0 point:0,0,0 vector:0,0,0 0 0\npart-print " + pipe + "\n";
}

TEST(Pipe3DCreateSession, ConnectionToAFitting) {
  const std::string pipe = "{3E1B1D00-0000-4000-8000-000000000078}";
  const std::string fitting = "{3E1B1D00-0000-4000-8000-000000000079}";
  const std::string objects = "object-add " + fitting +
                              " {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5} strTheName=\"X\" strTheType=\"Pipe2Pipe\" "
                              "strTheSubType=\"S\" rDtr1=20 WP1=pointdir:600,300,0,0,-1,0\n";
  const kytest::KyhostRun r = kytest::RunKyhost("pipe3d-connect", ConnectScript(pipe, objects, fitting, "600,300,0"));
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_TRUE(Has(r.out, "Connection successfully completed.")) << r.out;
  EXPECT_TRUE(Has(r.out, "call ExecuteCreatePipeDialog -> 1\n  1: point (0, 0, 0)\n  2: vector (1, 0, 0)\n"
                         "  3: point (600, 300, 0)\n  4: vector (0, -1, 0)\n  5: number 0\n"
                         "  6: number 742.10735"))
      << r.out;
  EXPECT_TRUE(Has(r.out, "  links none " + fitting + "\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "    3: (600, 233.16855")) << r.out;
  EXPECT_TRUE(Has(r.out, " r 50 ucs 4\n    4: (600, 300, 0) r 0 ucs 0\n")) << r.out;
}

// Joining pipe W ((900,600,0); (900,300,0) r 50; (600,300,0), its start linked to valve
// K): picked at its end, the new pipe runs on along W to W's start and W goes. Bends of 50
// at (300,0,0), (533.168556,300,0) and (900,300,0); length 1318.478957.
TEST(Pipe3DCreateSession, JoiningAnotherPipe) {
  const std::string pipe = "{3E1B1D00-0000-4000-8000-00000000007A}";
  const std::string w = "{3E1B1D00-0000-4000-8000-00000000007B}";
  const std::string k = "{3E1B1D00-0000-4000-8000-00000000007C}";
  const std::string objects =
      "object-add " + k + " {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5} strTheType=\"Valve\" strTheName=\"K\"\n" +
      "object-add " + w +
      " {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5} strTheName=\"PipeWithInternalCone\" strTheType=\"Pipe\" "
      "strTheSubType=\"Standard\" rDn=20 rW=2 rIOitem2=0 pntEnd=point:600,300,0 vecEnd=vector:1,0,0\n"
      "part-set " +
      w + " placement 0,0,0 1,0,0 0,1,0\npart-set " + w + " links " + k + "\npart-path " + w +
      " 4 dn=20 wall=2 900,600,0 900,300,0,50 600,300,0\n";
  const kytest::KyhostRun r = kytest::RunKyhost("pipe3d-join", ConnectScript(pipe, objects, w, "600,300,0"));
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_TRUE(Has(r.out, "  3: point (900, 600, 0)\n  4: vector (0, -1, 0)\n  5: number 0\n"
                         "  6: number 1318.478956"))
      << r.out;
  // Linked at its end to what W's start was linked to; the rows before the last carry the
  // count of rows as their UCS link.
  EXPECT_TRUE(Has(r.out, "  links none " + k + "\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "    3: (533.16855")) << r.out;
  EXPECT_TRUE(Has(r.out, "    4: (900, 300, 0) r 50 ucs 5\n    5: (900, 600, 0) r 0 ucs 0\n")) << r.out;
}

// A version-2 path (the host's native version 10) holds at most 21 points. The first point
// (300,0,0) along X, then with no axis button the free mode 0 and its compass: a zigzag of
// 300 steps along +Y and +X. The 21st pick would make a 22nd point, which a version-2
// block cannot store: without the limit in mode 0 too, OK could not save the path and the
// whole drawing would be lost. With it the pick is refused and OK stores the 21 points.
TEST(Pipe3DCreateSession, FreeModeKeepsTheVersionTwoPointLimit) {
  const std::string pipe = "{3E1B1D00-0000-4000-8000-00000000007D}";
  std::string picks = "answer move c=300,40,0\nanswer pick p=300,40,0\nui click 1006/tb:1064\n";
  for (int j = 2; j <= 21; ++j) {
    const std::string at = std::to_string(300 * ((j + 1) / 2)) + "," + std::to_string(300 * (j / 2)) + ",0";
    picks += "answer move c=" + at + "\nanswer pick p=" + at + "\n";
  }
  const std::string script =
      "host kind 1\nhost type 8192\nhost native 0A000000\nload Ductora\ndoc-new Pipes\n"
      "object-add " +
      pipe +
      " {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5} strTheName=\"PipeWithInternalCone\" strTheType=\"Pipe\" "
      "strTheSubType=\"Standard\" rDn=20 rW=2 pntEnd=point:0,0,0 vecEnd=vector:1,0,0\n"
      "part-set " +
      pipe + " placement 0,0,0 1,0,0 0,1,0\n" + picks + "ui click 1006/1\ncall ExecuteCreatePipeDialog on " + pipe +
      " point:0,0,0 vector:0,0,0 point:0,0,0 vector:0,0,0 0 0\npart-print " + pipe + "\n";
  const kytest::KyhostRun r = kytest::RunKyhost("pipe3d-limit", script);
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_TRUE(Has(r.out, "Too many points in Pipe's path. Now supported 21 points.")) << r.out;
  // The last point kept is the 20th pick, (3000,3000,0). Twenty straights of 300 and 19
  // bends of 90 degrees, radius 50: 6000 - 19 x (100 - 25 pi) = 5592.256510.
  EXPECT_TRUE(Has(r.out, "  5: number 0\n  6: number 5592.25651")) << r.out;
  EXPECT_TRUE(Has(r.out, "path version 2")) << r.out;
  EXPECT_TRUE(Has(r.out, "    21: (3000.0000")) << r.out;
  EXPECT_FALSE(Has(r.out, "    22: (")) << r.out;
}

// A pick at 1e30 answered with a pipe 1e30 long. Now the dialog places no point beyond the
// drawing's reach: the pick is refused and noted at the pick's prompt (blank on this host), the
// cursor's move there is refused too (a pick the dialog could not follow would fix the point the
// cursor last reached, or be refused with a length box that names no fault of the user's), and
// the pick at (300,0,0) after it is taken: OK stores a pipe of 300 ending at (300,0,0), entered
// along -X.
TEST(Pipe3DCreateSession, APickBeyondTheReachIsNotTaken) {
  const std::string pipe = "{3E1B1D00-0000-4000-8000-00000000007A}";
  const std::string script = Pipe3DSessionScript(pipe, "answer move c=1e30,0,0\nanswer pick p=1e30,0,0\n"
                                                       "answer pick p=300,0,0\nui click 1006/1\n");
  const kytest::KyhostRun r = kytest::RunKyhost("pipe3d-create-reach", script);
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_FALSE(Has(r.out, "box:")) << r.out;
  EXPECT_TRUE(Has(r.out, "note: move refused: p=1e+30,0,0 c=1e+30,0,0\n"
                         "note: pick refused: p=1e+30,0,0 (prompt \" \")\n"))
      << r.out;
  EXPECT_TRUE(Has(r.out, "call ExecuteCreatePipeDialog -> 1\n  1: point (0, 0, 0)\n  2: vector (1, 0, 0)\n"
                         "  3: point (300, 0, 0)\n  4: vector (-1, 0, 0)\n  5: number 0\n  6: number 300\n"))
      << r.out;
}

// The creation dialog says why it takes no point (before, each of these did nothing without a
// word): after (300,0,0) and (300,200,0), along Z, a radius of 1e30 in 1031 (no number: the edits
// take no exponent) refuses the pick at (300,200,300) with a box quoting it, and with 40 the same
// pick is taken; "abc" in dX (1013), a direction button (X) and Insert: a box quoting "abc";
// 200000000000 in dX and Insert: the point would lie beyond the drawing's reach, and the box says
// so. OK stores the path with the bend out of the plane, 800 - 4 x 50 + 2 x 25 pi long.
TEST(Pipe3DCreateSession, ARefusedTypedValueIsExplained) {
  const std::string pipe = "{3E1B1D00-0000-4000-8000-00000000007C}";
  const std::string user = "answer move c=300,0,0\nanswer pick p=300,0,0\nui click 1006/tb:1065\n"
                           "answer move c=300,200,0\nanswer pick p=300,200,0\n"
                           "ui click 1006/tb:1062\nui click 1006/tb:1066\nui click 1006/tb:1064\n"
                           "ui set 1006/1031 1e30\n"
                           "answer move c=300,200,300 v=-1,-1,-1\nanswer pick p=300,200,300 v=-1,-1,-1\n"
                           "ui set 1006/1031 40\nanswer pick p=300,200,300 v=-1,-1,-1\n"
                           "ui set 1006/1013 abc\nui click 1006/tb:1064\nui click 1006/tb:1070\n"
                           "ui set 1006/1013 200000000000\nui click 1006/tb:1070\nui click 1006/1\n";
  const kytest::KyhostRun r = kytest::RunKyhost("pipe3d-create-explained", Pipe3DSessionScript(pipe, user));
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_TRUE(Has(r.out, "box: \"\\\"1e30\\\" is not a number: type digits with one decimal point or comma, "
                         "without an exponent.\" [kyhost] -> 1\n"
                         "box: \"\\\"abc\\\" is not a number: type digits with one decimal point or comma, "
                         "without an exponent.\" [kyhost] -> 1\n"
                         "box: \"The point would lie more than 100000000000 from the origin on an axis.\" [kyhost] "
                         "-> 1\ncall ExecuteCreatePipeDialog -> 1\n"))
      << r.out;
  EXPECT_TRUE(Has(r.out, "  3: point (300, 200, 300)\n  4: vector (0, 0, -1)\n  5: number 0\n  6: number 757.07963"))
      << r.out;
}

// A bend out of the XY plane (examples/pipe-3d-two-planes.kys): after (300,0,0) and (300,200,0)
// the dialog's Z axis is the world's, and mode 3 (base plane XZ, Z on, X off) runs along it. A
// pick is put on that line as seen along its view direction; looking down -Z, kyhost's default,
// the line has no direction on the screen, so the cursor leaves the moving row on the last point
// and the pick is refused: the two segments have no angle (1538). Seen from (1,1,1) the same pick
// fixes (300,200,300).
TEST(Pipe3DCreateSession, ABendOutOfThePlaneNeedsAViewThatSeesTheLine) {
  const std::string user = "answer move c=300,0,0\nanswer pick p=300,0,0\nui click 1006/tb:1065\n"
                           "answer move c=300,200,0\nanswer pick p=300,200,0\n"
                           "ui click 1006/tb:1062\nui click 1006/tb:1066\nui click 1006/tb:1064\n";
  const struct {
    const char* view;
    const char* shows;
  } cases[] = {
      {"", "box: \"There is no fillet angle between segments.\" [kyhost] -> 1\n"},
      {" v=-1,-1,-1", "  3: point (300, 200, 300)\n  4: vector (0, 0, -1)\n  5: number 0\n  6: number 757.07963"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.view);
    const std::string pipe = "{3E1B1D00-0000-4000-8000-00000000007B}";
    const std::string script =
        Pipe3DSessionScript(pipe, user + "answer move c=300,200,300" + c.view + "\nanswer pick p=300,200,300" + c.view +
                                      "\nui click 1006/1\n");
    const kytest::KyhostRun r = kytest::RunKyhost("pipe3d-create-planes", script);
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_TRUE(Has(r.out, c.shows)) << r.out;
  }
}

} // namespace
