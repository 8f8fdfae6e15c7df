// GetPipeEnd and the part actions in kyhost sessions: a pipe part placed on the 3D host,
// its path written through the loaded plug-in's manager, the end asked through the
// parser, a pipe without path and an unknown id; part-path without the plug-in.

#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Result = kytest::KyhostRun;

Result RunKyhost(const std::string& script) { return kytest::RunKyhost("pipe-session", script); }

const char* const kPipe = "{3E1B1D00-0000-4000-8000-0000000000A1}";

std::string PipeScript() {
  return std::string("host kind 1\nhost type 8192\ndoc-new Pipes\nload Ductora\n") + "object-add " + kPipe +
         " {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5} strTheName=\"PipeWithInternalCone\" strTheType=\"Pipe\" "
         "strTheSubType=\"S\" rDn=20 rW=2 pntEnd=point:0,0,0 vecEnd=vector:1,0,0\n" +
         "part-set " + kPipe + " placement 1000,0,0 0,1,0 -1,0,0\n";
}

TEST(PipeSession, GetPipeEndAnswersWorldCoordinates) {
  const Result r =
      RunKyhost(PipeScript() + "echo no path\ncall GetPipeEnd on " + kPipe + " point:0,0,0 vector:0,0,0\npart-path " +
                kPipe + " 2 dn=20 wall=2 0,0,0 100,0,0,50 100,50,0\necho path\ncall GetPipeEnd on " + kPipe +
                " point:0,0,0 vector:0,0,0\necho unknown\n"
                "call GetPipeEnd on {3E1B1D00-0000-4000-8000-0000000000FF} point:0,0,0 vector:0,0,0\n"
                "doc-close\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("no path\ncall GetPipeEnd -> 0\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("path\ncall GetPipeEnd -> 1\n  1: point (950, 100, 0)\n  2: vector (1, 0, 0)\n"),
            std::string::npos)
      << r.out;
  // The bare code of a call on an id no document holds comes with the id it was.
  EXPECT_NE(r.out.find("unknown\ncall GetPipeEnd -> -2147467261\n  1: point (0, 0, 0)\n  2: vector (0, 0, 0)\n"
                       "note: no open document has an object {3E1B1D00-0000-4000-8000-0000000000FF}, so GetPipeEnd "
                       "had none to work on\n"),
            std::string::npos)
      << r.out;
  // Only that call: the pipe's own calls are on an object there is.
  EXPECT_EQ(r.out.find("note: no open document has an object " + std::string(kPipe)), std::string::npos) << r.out;
}

TEST(PipeSession, PartPrintDecodesTheBlock) {
  const Result r = RunKyhost(
      PipeScript() + "part-set " + kPipe + " links none {3E1B1D00-0000-4000-8000-0000000000A2}\n" + "part-set " +
      kPipe + " view \"Front\"\npart-set " + kPipe + " scale 2\npart-set " + kPipe + " marker 0x40000\npart-path " +
      kPipe + " 3 start=6 end=1 dn=20 wall=2 0,0,0 10,0,0,5,0.4,10,5,0,2 20,5,0\npart-print " + kPipe +
      "\ndoc-close\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("  links none {3E1B1D00-0000-4000-8000-0000000000A2}\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  view \"Front\", end marker 0x40000, flags 0x0, scale 2\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  path version 3, end codes 6 1, diameter 20, wall 2"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("    2: (10, 0, 0) r 5 bulge 0.4 centre (10, 5, 0) ucs 2\n"), std::string::npos) << r.out;
}

// Fixture F on the 2D drafting host: one left bend of radius 50.
std::string DraftingScript(const std::string& view) {
  return std::string("host kind 1\nhost type 4096\ndoc-new Pipes\nload Ductora\n") + "object-add " + kPipe +
         " {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5} strTheName=\"PipeWithInternalCone\" strTheType=\"Pipe\" "
         "strTheSubType=\"S\" rDn=20 rW=2 pntEnd=point:150,200,0 vecEnd=vector:0,-1,0\n" +
         "part-set " + kPipe + " view \"" + view + "\"\n";
}
const char* const kPathF = " 3 dn=20 wall=2 0,0,0 100,0,0,50,0.41421356237309503,100,50,0 150,50,0 150,200,0\n";

TEST(PipeSession, UpdatePipeDrawOnTheDraftingHost) {
  const Result r = RunKyhost(DraftingScript("Section view") + "echo no path\ncall UpdatePipeDraw on " + kPipe +
                             "\npart-path " + kPipe + kPathF + "calls-clear\necho drawn\ncall UpdatePipeDraw on " +
                             kPipe + "\ncalls\npart-print " + kPipe + "\ndoc-close\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("no path\ncall UpdatePipeDraw -> 0\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("drawn\ncall UpdatePipeDraw -> 1\n"), std::string::npos) << r.out;
  // The hand-over, in order.
  const size_t grips = r.out.find("IKyPartObject::getGripPoints");
  const size_t update = r.out.find("IKyPartObject::update(" + std::string(kPipe) + ", -1)");
  const size_t bind = r.out.find("IKyObjManager::bindObjectId(17, " + std::string(kPipe) + ")");
  ASSERT_NE(grips, std::string::npos) << r.out;
  ASSERT_NE(update, std::string::npos) << r.out;
  ASSERT_NE(bind, std::string::npos) << r.out;
  EXPECT_LT(grips, update);
  EXPECT_LT(update, bind);
  // The drawing: two wall hatches first, the axis after them, the outline, the grips.
  EXPECT_NE(r.out.find("flags 0x2041"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  entity geometry 17\n"), std::string::npos) << r.out;
  // The hatch at 45 degrees (pi/4 rad); a quarter bend's bulge is tan(pi/8). The outer wall's corner
  // comes out of the arithmetic a last digit below 50.
  EXPECT_NE(r.out.find("  geometry 17\n    1: hatch angle 0.7853981633974483 rad scale 1 closed (0, -10, 0) b 0 (100, "
                       "-10, 0) b 0.41421356237309503 (160, 49.99999999999999, 0) b 0"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("colour 0xFF000000 attributes 0x4 property 256=102\n    2: hatch"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("    3: line (0, 0, 0) (100, 0, 0) colour 0xFF000000 attributes 0x4\n    4: arc centre (100, "
                       "50, 0) r 50"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("  outlines 1\n    1: polyline closed (0, 10, 0) b 0 (100, 10, 0) b 0.41421356237309503 (140, "
                       "50, 0) b 0 (140, 200, 0) b 0 (160, 200, 0) b 0 (160, 50, 0) b -0.41421356237309503 (100, -10, "
                       "0) b 0 (0, -10, 0) b 0 colour 0xFF000000 attributes 0x1\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("  grips 2: (100, 0, 0) (150, 50, 0)\n"), std::string::npos) << r.out;
}

// The edits of a stored path through the parser: a grip dragged and an end reset on the 2D
// drafting host, and a refused reset on the 3D host with the pipe's display object.
TEST(PipeSession, GripMoveAndEndResetOnTheDraftingHost) {
  const std::string link = "{3E1B1D00-0000-4000-8000-0000000000A2}";
  const Result r =
      RunKyhost(DraftingScript("Front") + "part-path " + kPipe + kPathF + "echo across\ncall MovePipePathPoint on " +
                kPipe + " 0 vector:0,30,0 1\npart-print " + kPipe + "\necho dragged\ncall MovePipePathPoint on " +
                kPipe + " 0 vector:-20,0,0 1\npart-print " + kPipe + "\necho not connected\ncall ResetPipePathEnd on " +
                kPipe + " 1 point:0,-20,0 vector:1,0,0\npart-set " + kPipe + " links " + link + " none\necho end 3\n" +
                "call ResetPipePathEnd on " + kPipe + " 3 point:0,-20,0 vector:1,0,0\necho reset\ncalls-clear\n" +
                "call ResetPipePathEnd on " + kPipe + " 1 point:0,-20,0 vector:1,0,0\ncalls\npart-print " + kPipe +
                "\ndoc-close\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Refused: 1, and the block as it was.
  EXPECT_NE(r.out.find("across\ncall MovePipePathPoint -> 1\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("    2: (100, 0, 0) r 50 bulge 0.41421356237309503 centre (100, 50, 0)"), std::string::npos)
      << r.out;
  // Dragged: the bend grows to 70, its centre (80, 70) and its ends as the arithmetic gives them,
  // within a last digit of (80, 0) and (150, 70).
  const size_t dragged = r.out.find("dragged\ncall MovePipePathPoint -> 1\n");
  ASSERT_NE(dragged, std::string::npos) << r.out;
  EXPECT_NE(r.out.find("    2: arc centre (79.99999999999999, 70.00000000000001, 0) r 70 normal (0, 0, 1) from "
                       "(79.99999999999999, 1.4210854715202004e-14, 0) to (150, 70.00000000000001, 0)",
                       dragged),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("not connected\ncall ResetPipePathEnd -> 0\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("end 3\ncall ResetPipePathEnd -> 0\n"), std::string::npos) << r.out;
  // Reset: the start at (0,-20,0), the bend of 70 refitted to the corner (150,-20,0), drawn.
  const size_t reset = r.out.find("reset\ncall ResetPipePathEnd -> 1\n");
  ASSERT_NE(reset, std::string::npos) << r.out;
  EXPECT_NE(r.out.find("IKyPartObject::update(" + std::string(kPipe) + ", -1)", reset), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("    1: line (0, -20, 0) (79.99999999999999, -20, 0)", reset), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("    2: arc centre (79.99999999999999, 50.000000000000014, 0) r 70 normal (0, 0, 1) from "
                       "(79.99999999999999, -19.999999999999986, 0) to (150, 50.00000000000001, 0)",
                       reset),
            std::string::npos)
      << r.out;
}

TEST(PipeSession, RefusedEndResetOnThe3DHost) {
  const Result r = RunKyhost(PipeScript() + "part-path " + kPipe + " 4 dn=20 wall=2 0,0,0 100,0,0,50 100,50,0\n" +
                             "part-set " + kPipe + " links {3E1B1D00-0000-4000-8000-0000000000A2}\npart-set " + kPipe +
                             " display on\ncalls-clear\ncall ResetPipePathEnd on " + kPipe +
                             " 1 point:1000,0,0 vector:0,0,1\ncalls\npart-print " + kPipe + "\ndoc-close\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("call ResetPipePathEnd -> -1\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("IKyDisplayObject::setDisplayValue(" + std::string(kPipe) + ", 0.01)"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("IKyContext::showMessage(\"Cannot reset pipe's path. The end's new straight does not cross "
                       "the straight it would bend into.\", 0)"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("  display object, value 0.01\n"), std::string::npos) << r.out;
}

// Registered on the 2D drafting hosts only: the 3D host has no such function.
TEST(PipeSession, UpdatePipeDrawIsNotRegisteredOnThe3DHost) {
  const Result r = RunKyhost(PipeScript() + "call UpdatePipeDraw on " + kPipe + "\n");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("no script function 'UpdatePipeDraw' is registered"), std::string::npos) << r.err;
}

TEST(PipeSession, PartActionsRefuseBadLines) {
  const struct {
    std::string line;
    std::string error;
  } cases[] = {
      {std::string("part-path ") + kPipe + " 2 0,0,0 1,0,0", "needs the Ductora plug-in loaded"},
      {std::string("part-set ") + kPipe + " colour 1", "part-set needs placement"},
      {"part-data {3E1B1D00-0000-4000-8000-0000000000FF} 00", "no host object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const Result r = RunKyhost("doc-new Pipes\nobject-add " + std::string(kPipe) +
                               " {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5}\n" + c.line + "\n");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
  }
}

// The end reset's and the pipe functions' refusals as a host plays them (pipe_reset_refusals.kys):
// each box says "Cannot reset pipe's path." and then the rule that refused the end; an end that
// keeps a straight of exactly the minimum is reset (the first corner at (150, 10) in the world, the
// stored points at the new start's placement); a missing rW and Dn 0 are refused naming the size.
TEST(PipeSession, EachRefusalOfThePipeFunctionsNamesItsRule) {
  const std::string script =
      kytest::ReadWholeFile(std::filesystem::path(KY_SOURCE_DIR) / "tests/Ductora/PipeTools/pipe_reset_refusals.kys");
  ASSERT_FALSE(script.empty());
  const Result r = RunKyhost(script);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string cannot = "box: \"Cannot reset pipe's path. ";
  for (const std::string& step :
       {"no direction\n" + cannot + "The direction given for the end has no length.\" [kyhost] -> 1\n",
        "beyond the reach\n" + cannot +
            "The end, or a point its refit puts there, would lie more than 100000000000 from the origin on an "
            "axis.\" [kyhost] -> 1\n",
        "onto the start\n" + cannot +
            "The corner with the next straight would lie behind the new end.\" [kyhost] -> 1\n",
        "too short\n" + cannot + "A straight would be 0 long there, shorter than its shortest, 40.\" [kyhost] -> 1\n"})
    EXPECT_NE(r.out.find(step + "call ResetPipePathEnd -> -1\n"), std::string::npos) << step << r.out;
  // The L as it was.
  EXPECT_NE(r.out.find("    1: (0, 0, 0) r 0 ucs 0\n    2: (200, 0, 0) r 50 ucs 0\n    3: (200, 200, 0) r 0 ucs 0\n"),
            std::string::npos)
      << r.out;
  const size_t minimal = r.out.find("the minimal straight\ncall ResetPipePathEnd -> 1\n");
  ASSERT_NE(minimal, std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  placement (0, 10, 0) direction (1, 0, 0)", minimal), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("    2: (150, 0, 0) r 50 ucs 0\n    3: (150, 140, 0) r 50 ucs 0\n", minimal), std::string::npos)
      << r.out;
  const std::string noWall = "box: \"No pipe can be made: it has no rW, which must be a number.\" [kyhost] -> 1\n";
  EXPECT_NE(r.out.find("no rW\n" + noWall), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("call GetPipeEnd -> -2147467259\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(noWall + "call ExecuteCreatePipeDialog -> 0\n"), std::string::npos) << r.out;
  EXPECT_NE(
      r.out.find("Dn 0\nbox: \"No pipe can be made of Dn 0 and wall 2: Dn must be above 0, and the wall from 0 to "
                 "below half of Dn.\" [kyhost] -> 1\n"),
      std::string::npos)
      << r.out;
}

// The U's grip and end moved beyond the drawing's reach through the script functions, as a
// user's drag and a moved fitting reach them (pipe_reach.kys): moves of 1e11, 5e11 and 1e15
// answer 1 and store nothing (before, the first two put the middle straight at 1e11 + 500 and
// 5e11 + 500 and the third collapsed every bend onto (1e15, 0, 0)), and so does the first
// straight's end moved by 1e300 along it (before, the straight was cut to its minimum); the end
// reset along the last straight to x = -2e11, which nothing but the reach refuses, shows
// "Cannot reset pipe's path." and answers -1. Then a move of 30 and a reset to (0, 220) are
// taken: the straight at x = 530, the second bend about (480, 170).
TEST(PipeSession, EditsBeyondTheDrawingsReachAreRefused) {
  const std::string script =
      kytest::ReadWholeFile(std::filesystem::path(KY_SOURCE_DIR) / "tests/Ductora/PipeTools/pipe_reach.kys");
  ASSERT_FALSE(script.empty());
  const Result r = RunKyhost(script);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const char* move : {"1e11", "5e11", "1e15", "1e300 at grip 0"})
    EXPECT_NE(r.out.find(std::string("move by ") + move + "\ncall MovePipePathPoint -> 1\n"), std::string::npos)
        << move << "\n"
        << r.out;
  const std::string stored = "    2: (450, 0, 0) r 50 bulge 0.41421356237309503 centre (450, 50, 0) ucs 0\n"
                             "    3: (500, 50, 0) r 0 bulge 0 centre (0, 0, 0) ucs 0\n"
                             "    4: (500, 150, 0) r 50 bulge 0.41421356237309503 centre (450, 150, 0) ucs 0\n"
                             "    5: (450, 200, 0) r 0 bulge 0 centre (0, 0, 0) ucs 0\n"
                             "    6: (0, 200, 0) r 0 bulge 0 centre (0, 0, 0) ucs 0\n";
  const size_t moves = r.out.find("after the refused moves"), reset = r.out.find("after the refused reset");
  ASSERT_NE(moves, std::string::npos) << r.out;
  ASSERT_NE(reset, std::string::npos) << r.out;
  EXPECT_NE(r.out.find(stored, moves), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(stored, reset), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("reset the finish to -2e11\nbox: \"Cannot reset pipe's path. The end, or a point its refit "
                       "puts there, would lie more than 100000000000 from the origin on an axis.\" [kyhost] -> 1\n"
                       "call ResetPipePathEnd -> -1\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("reset the finish to 220\ncall ResetPipePathEnd -> 1\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("    3: (530, 50, 0) r 0 bulge 0 centre (0, 0, 0) ucs 0\n"
                       "    4: (530, 170, 0) r 50 bulge 0.41421356237309503 centre (480, 170, 0) ucs 0\n"
                       "    5: (480, 220, 0) r 0 bulge 0 centre (0, 0, 0) ucs 0\n"
                       "    6: (0, 220, 0) r 0 bulge 0 centre (0, 0, 0) ucs 0\n"),
            std::string::npos)
      << r.out;
}

// A pipe whose plane's normal is -Z (pipe_minus_z.kys), one bend turning clockwise about it round
// (100, 50). Its outline is drawn about that normal: every arc of the polyline, its centre worked
// out here from its chord, its bulge and the polyline's normal, lies about the bend's centre
// (before, drawn about +Z, the two arcs lay about (160, -10) and (140, 10)). The grip move of the
// bend 30 back along X grows it to radius 80 about (70, 80), by hand, and keeps its bulge's sign
// about the pipe's normal (before, it stored +tan 22.5 degrees, a bend against its own rows).
TEST(PipeSession, APipeAboutMinusZIsDrawnAndEditedAboutItsOwnNormal) {
  const std::string script =
      kytest::ReadWholeFile(std::filesystem::path(KY_SOURCE_DIR) / "tests/Ductora/PipeTools/pipe_minus_z.kys");
  ASSERT_FALSE(script.empty());
  const Result r = RunKyhost(script);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const size_t drawn = r.out.find("drawn\n"), moved = r.out.find("grip moved\n");
  ASSERT_NE(drawn, std::string::npos) << r.out;
  ASSERT_NE(moved, std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("box:"), std::string::npos) << r.out;
  // The outline: "(x, y, z) b bulge" per point, then the normal.
  const size_t line = r.out.find("polyline closed ", drawn);
  ASSERT_NE(line, std::string::npos) << r.out;
  const std::string outline = r.out.substr(line, r.out.find('\n', line) - line);
  ASSERT_NE(outline.find(" normal (0, 0, -1) "), std::string::npos) << outline;
  std::vector<std::array<double, 3>> points; // x, y, bulge
  for (size_t at = outline.find('('); at != std::string::npos && at < outline.find(" normal");
       at = outline.find('(', at + 1)) {
    double x = 0, y = 0, z = 0, b = 0;
    ASSERT_EQ(std::sscanf(outline.c_str() + at, "(%lf, %lf, %lf) b %lf", &x, &y, &z, &b), 4) << outline;
    points.push_back({x, y, b});
  }
  int arcs = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    const auto& p = points[i];
    const auto& q = points[(i + 1) % points.size()];
    if (p[2] == 0.0)
      continue;
    ++arcs;
    // About the normal (0, 0, -1): the left of the chord is (cy, -cx); the centre lies
    // half / tan(sweep / 2) to that side of the chord's middle, sweep = 4 atan(bulge).
    const double cx = q[0] - p[0], cy = q[1] - p[1], chord = std::hypot(cx, cy);
    const double d = chord / 2 / std::tan(2 * std::atan(p[2]));
    const double x = (p[0] + q[0]) / 2 + cy / chord * d, y = (p[1] + q[1]) / 2 - cx / chord * d;
    EXPECT_NEAR(x, 100, 1e-6) << i << " " << outline;
    EXPECT_NEAR(y, 50, 1e-6) << i << " " << outline;
  }
  EXPECT_EQ(arcs, 2) << outline;
  // The grip move's bend.
  const size_t row = r.out.find("    2: (", r.out.find("path version 3", moved));
  ASSERT_NE(row, std::string::npos) << r.out;
  double v[8] = {};
  ASSERT_EQ(std::sscanf(r.out.c_str() + row, "    2: (%lf, %lf, %lf) r %lf bulge %lf centre (%lf, %lf, %lf)", &v[0],
                        &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]),
            8);
  const double want[8] = {70, 0, 0, 80, -std::tan(std::numbers::pi / 8), 70, 80, 0};
  for (int i = 0; i < 8; ++i)
    EXPECT_NEAR(v[i], want[i], 1e-9) << i;
  const size_t end = r.out.find("    3: (", row);
  ASSERT_NE(end, std::string::npos) << r.out;
  double x = 0, y = 0;
  ASSERT_EQ(std::sscanf(r.out.c_str() + end, "    3: (%lf, %lf,", &x, &y), 2) << r.out;
  EXPECT_NEAR(x, 150, 1e-9);
  EXPECT_NEAR(y, 80, 1e-9);
}

// One bend of radius 50 between legs of 5e9, the start reset 100 back along its straight
// (pipe_long_legs.kys): for each turn the reset answers 1 and the stored rows are the new start
// and the bend and far end as they were, worked out by hand about the corner (5e9, 0): tangent
// length 50 tan(a/2), centre 50 above the first tangent point, bulge tan(a/4). Before, the 2, 10
// and 120 degree bends became half-turns and the 30 and 60 degree bends moved by thousands.
// A start reset to climb off the plane has no corner with the finish's straight: box 1606 with
// the rule that refused it, and -1, the path unchanged.
TEST(PipeSession, OneBendBetweenLongLegsStaysWhereItWasOnReset) {
  const std::string script =
      kytest::ReadWholeFile(std::filesystem::path(KY_SOURCE_DIR) / "tests/Ductora/PipeTools/pipe_long_legs.kys");
  ASSERT_FALSE(script.empty());
  const Result r = RunKyhost(script);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const int degrees : {2, 10, 30, 60, 120}) {
    SCOPED_TRACE(degrees);
    const double a = degrees * std::numbers::pi / 180, tangent = 50 * std::tan(a / 2);
    const size_t at = r.out.find(std::to_string(degrees) + " degrees\ncall ResetPipePathEnd -> 1\n");
    ASSERT_NE(at, std::string::npos) << r.out;
    const size_t path = r.out.find("  path version 3", at);
    ASSERT_NE(path, std::string::npos) << r.out;
    // The rows as printed: "    i: (x, y, z) r R bulge B centre (cx, cy, cz) ucs 0".
    std::istringstream rows(r.out.substr(r.out.find('\n', path) + 1));
    const double want[4][6] = {
        {-100, 0, 0, 0, 0, 0},
        {5e9 - tangent, 0, 50, std::tan(a / 4), 5e9 - tangent, 50},
        {5e9 + std::cos(a) * tangent, std::sin(a) * tangent, 0, 0, 0, 0},
        {5e9 + std::cos(a) * 5e9, std::sin(a) * 5e9, 0, 0, 0, 0},
    };
    for (const auto& w : want) {
      std::string line;
      ASSERT_TRUE(std::getline(rows, line));
      double x = 0, y = 0, z = 0, radius = 0, bulge = 0, cx = 0, cy = 0, cz = 0;
      int index = 0;
      ASSERT_EQ(std::sscanf(line.c_str(), " %d: (%lf, %lf, %lf) r %lf bulge %lf centre (%lf, %lf, %lf)", &index, &x, &y,
                            &z, &radius, &bulge, &cx, &cy, &cz),
                9)
          << line;
      const double got[6] = {x, y, radius, bulge, cx, cy};
      for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(got[i], w[i], i == 3 ? 1e-6 : 0.01) << line;
    }
  }
  const size_t refused = r.out.find("no corner\nbox: \"Cannot reset pipe's path. The end's new straight does not "
                                    "cross the straight it would bend into.\" [kyhost] -> 1\n"
                                    "call ResetPipePathEnd -> -1\n");
  ASSERT_NE(refused, std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  path version 3, end codes 1 1, diameter 20, wall 2, stamp 2026-01-05 10:00:00\n"
                       "    1: (0, 0, 0) r 0 bulge 0 centre (0, 0, 0) ucs 0\n"
                       "    2: (100, 0, 0) r 50 bulge 0.41421356237309503 centre (100, 50, 0) ucs 0\n"
                       "    3: (150, 50, 0) r 0 bulge 0 centre (0, 0, 0) ucs 0\n"
                       "    4: (150, 200, 0) r 0 bulge 0 centre (0, 0, 0) ucs 0\n",
                       refused),
            std::string::npos)
      << r.out;
}

// A U of a half circle (radius 50) between straights 100 apart, its start reset 20 aside along
// its own direction (pipe_half_turn.kys): the reset answers 1 and stores the half circle the
// straights now 120 apart take, by hand from (40, -20) (across from 40 along the finish's
// straight) to (40, 100) about (40, 40), with its own radius 60, which the drawing draws as an
// arc of radius 60 about that centre. The recorded radius is the half circle's own, not the old
// one: keeping the old one stored radius 50 with that centre, 60 from both ends, and the drawing
// drew a straight where the bend is. Reset 20 inwards, the straights lie 80 apart, less than two
// smallest bend radii: box 1606 and -1, the path as it was.
TEST(PipeSession, AHalfTurnResetRecordsItsOwnRadius) {
  const std::string script =
      kytest::ReadWholeFile(std::filesystem::path(KY_SOURCE_DIR) / "tests/Ductora/PipeTools/pipe_half_turn.kys");
  ASSERT_FALSE(script.empty());
  const Result r = RunKyhost(script);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const size_t out = r.out.find("outwards\ncall ResetPipePathEnd -> 1\n");
  ASSERT_NE(out, std::string::npos) << r.out;
  // The axis's arc, and the stored bend row: "    2: (x, y, z) r R bulge B centre (cx, cy, cz) ucs 0".
  const size_t drawn = r.out.find("    2: arc centre ", out);
  ASSERT_NE(drawn, std::string::npos) << r.out;
  double v[12] = {};
  ASSERT_EQ(
      std::sscanf(r.out.c_str() + drawn,
                  "    2: arc centre (%lf, %lf, %lf) r %lf normal (%lf, %lf, %lf) from (%lf, %lf, %lf) to (%lf, %lf",
                  &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11]),
      12);
  const double wantArc[12] = {40, 40, 0, 60, 0, 0, 1, 40, -20, 0, 40, 100};
  for (int i = 0; i < 12; ++i)
    EXPECT_NEAR(v[i], wantArc[i], 1e-9) << i;
  const size_t row = r.out.find("    2: (", r.out.find("path version 3", out));
  ASSERT_NE(row, std::string::npos) << r.out;
  ASSERT_EQ(std::sscanf(r.out.c_str() + row, "    2: (%lf, %lf, %lf) r %lf bulge %lf centre (%lf, %lf, %lf)", &v[0],
                        &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]),
            8);
  const double wantRow[8] = {40, -20, 0, 60, 1, 40, 40, 0};
  for (int i = 0; i < 8; ++i)
    EXPECT_NEAR(v[i], wantRow[i], 1e-9) << i;
  const size_t in = r.out.find("inwards\nbox: \"Cannot reset pipe's path. The straights are parallel and 80 apart, "
                               "less than the half turn between them needs, 100.\" [kyhost] -> 1\n"
                               "call ResetPipePathEnd -> -1\n");
  ASSERT_NE(in, std::string::npos) << r.out;
  EXPECT_NE(r.out.find("    1: (0, 0, 0) r 0 bulge 0 centre (0, 0, 0) ucs 0\n"
                       "    2: (1000, 0, 0) r 50 bulge 1 centre (1000, 50, 0) ucs 0\n"
                       "    3: (1000, 100, 0) r 0 bulge 0 centre (0, 0, 0) ucs 0\n"
                       "    4: (0, 100, 0) r 0 bulge 0 centre (0, 0, 0) ucs 0\n",
                       in),
            std::string::npos)
      << r.out;
}

// Pipes no one can make (pipe_no_bore.kys): Dn 0, a wall of 50 on Dn 20 and Dn -20 are each
// refused at the 2D pipe command with a box naming Dn and wall, answer 0 with the status 2 and
// store no path (before, the first two were drawn and stored without a word and the third answered
// the bare code -2147467259); a Dn that is the text "abc" and a wall that is a point are refused
// naming the parameter and what it holds (before, the box showed the unset mark as "Dn -0.12345");
// Dn 20 with a wall of 2 draws its straight of 100.
TEST(PipeSession, PipesWithoutABoreAreRefusedByName) {
  const std::string script =
      kytest::ReadWholeFile(std::filesystem::path(KY_SOURCE_DIR) / "tests/Ductora/PipeTools/pipe_no_bore.kys");
  ASSERT_FALSE(script.empty());
  const Result r = RunKyhost(script);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const struct {
    const char* echo;
    std::string box;
  } refused[] = {
      {"Dn 0", "No pipe can be made of Dn 0 and wall 2: Dn must be above 0, and the wall from 0 to below half of Dn."},
      {"wall 50",
       "No pipe can be made of Dn 20 and wall 50: Dn must be above 0, and the wall from 0 to below half of Dn."},
      {"Dn -20",
       "No pipe can be made of Dn -20 and wall 2: Dn must be above 0, and the wall from 0 to below half of Dn."},
      {"Dn abc", "No pipe can be made: its rDn is the text \\\"abc\\\", not a number."},
      {"wall point", "No pipe can be made: its rW is a point, not a number."},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.echo);
    const size_t at = r.out.find(std::string(c.echo) + "\nbox: \"" + c.box +
                                 "\" [kyhost] -> 1\n"
                                 "call ExecuteCreatePipeDialog -> 0\n");
    ASSERT_NE(at, std::string::npos) << r.out;
    const size_t printed = r.out.find("part {", at);
    ASSERT_NE(printed, std::string::npos) << r.out;
    EXPECT_LT(r.out.find("  5: number 2\n", at), printed) << r.out;
    const std::string part = r.out.substr(printed, r.out.find("call ExecuteCreatePipeDialog", printed) - printed);
    EXPECT_NE(part.find("  no extended data\n"), std::string::npos) << part;
    EXPECT_EQ(part.find("path version"), std::string::npos) << part;
  }
  EXPECT_NE(r.out.find("Dn 20\ncall ExecuteCreatePipeDialog -> 1\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  5: number 0\n  6: number 100\n"), std::string::npos) << r.out;
}

// Stored paths the store writes, read back through every reader with their ends and lengths worked
// by hand (pipe_stored_read.kys): a riser of three bends standing across the plan in a pipe placed
// along Z, and an L in a pipe whose matrix scales by 2, are read (before, both were refused: "its
// bend at point 2 is no arc of its radius ..."); a block of one point is no path, whose route
// model end is the placement and whose GetPipeEnd finds no end (before, URP_MakeParameters
// refused it and stored nothing, and GetPipeEnd answered E_INVALIDARG).
TEST(PipeSession, StoredPathsAreReadWhereTheBlockHoldsThem) {
  const std::string script =
      kytest::ReadWholeFile(std::filesystem::path(KY_SOURCE_DIR) / "tests/Ductora/PipeTools/pipe_stored_read.kys");
  ASSERT_FALSE(script.empty());
  const Result r = RunKyhost(script);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto part = [&](const std::string& name, const std::string& next) {
    const size_t a = r.out.find(name + "\n");
    const size_t b = next.empty() ? std::string::npos : r.out.find(next + "\n");
    EXPECT_NE(a, std::string::npos) << name;
    return a == std::string::npos ? std::string() : r.out.substr(a, b == std::string::npos ? b : b - a);
  };
  const auto has = [](const std::string& text, const std::string& what) {
    return text.find(what) != std::string::npos;
  };
  // The number printed after the n-th (from 0) `label` of the text; NaN when there is none.
  const auto number = [](const std::string& text, const std::string& label, int nth = 0) {
    size_t at = text.find(label);
    for (int i = 0; i < nth && at != std::string::npos; ++i)
      at = text.find(label, at + 1);
    return at == std::string::npos ? std::nan("") : std::stod(text.substr(at + label.size()));
  };
  const double quarter = std::numbers::pi / 2;
  const std::string riser = part("Riser", "Scaled");
  EXPECT_FALSE(has(riser, "box:")) << riser;
  EXPECT_TRUE(has(riser, "call GetPipeEnd -> 1\n  1: point (300, 0, 0)\n  2: vector (-1, 0, 0)\n")) << riser;
  // 380 of straights and three quarter bends of radius 30, each 4 atan(0.414213562) x 30.
  EXPECT_TRUE(has(riser, "call URP_MakeParameters -> 1\n")) << riser;
  EXPECT_TRUE(has(riser, "  pntEnd: point (300, 0, 0)\n  vecEnd: vector (-1, 0, 0)\n")) << riser;
  EXPECT_NEAR(number(riser, "rPipeLen: number "), 380 + 3 * 4 * std::atan(0.414213562) * 30, 1e-9) << riser;
  EXPECT_TRUE(has(riser, "call UpdatePipeDraw -> 1\n")) << riser;
  // The drawing rebuilt the riser with the pipe's own radius 50 and straights: 460 of straights
  // and three quarter bends of radius 50, read back by the dialog (cancelled).
  EXPECT_TRUE(has(riser, "    2: (0, 0, 180) r 50 bulge -0.41421356237309503 centre (50, 0, 180) ucs 0\n")) << riser;
  EXPECT_TRUE(has(riser, "call ExecuteCreatePipeDialog -> 1\n  1: point (0, 0, 0)\n  2: vector (0, 0, 1)\n  3: point "
                         "(300, 0, 0)\n  4: vector (-1, 0, 0)\n  5: number 2\n"))
      << riser;
  EXPECT_NEAR(number(riser, "  6: number "), 460 + 3 * quarter * 50, 1e-9) << riser;

  const std::string scaled = part("Scaled", "One point");
  EXPECT_FALSE(has(scaled, "box:")) << scaled;
  EXPECT_TRUE(has(scaled, "call GetPipeEnd -> 1\n  1: point (500, 400, 0)\n  2: vector (0, -1, 0)\n")) << scaled;
  // 400 + 300 of straights and a quarter bend of radius 100 in the world: 700 + 50 pi.
  EXPECT_TRUE(has(scaled, "  pntEnd: point (500, 400, 0)\n  vecEnd: vector (0, -1, 0)\n")) << scaled;
  EXPECT_NEAR(number(scaled, "rPipeLen: number "), 700 + quarter * 100, 1e-9) << scaled;
  EXPECT_TRUE(has(scaled, "call UpdatePipeDraw -> 1\n")) << scaled;
  EXPECT_TRUE(has(scaled, "  3: point (500, 400, 0)\n  4: vector (0, -1, 0)\n  5: number 2\n")) << scaled;
  EXPECT_NEAR(number(scaled, "  6: number "), 700 + quarter * 100, 1e-9) << scaled;

  const std::string one = part("One point", "");
  const std::string box = "box: \"The pipe's stored path is not used: it holds 1 point, and a path needs two.\" "
                          "[kyhost] -> 1\n";
  // A box for each reader that finds no path: GetPipeEnd, the drawing and the dialog.
  size_t boxes = 0;
  for (size_t at = one.find(box); at != std::string::npos; at = one.find(box, at + 1))
    ++boxes;
  EXPECT_EQ(boxes, 3u) << one;
  EXPECT_TRUE(has(one, "call GetPipeEnd -> -2147467259\n  1: point (1, 2, 3)\n")) << one;
  EXPECT_TRUE(has(one, "call URP_MakeParameters -> 1\n")) << one;
  // The reverse of the placement direction (1, 0, 0), its zeros negated too.
  EXPECT_TRUE(has(one, "  pntEnd: point (10, 20, 0)\n  vecEnd: vector (-1, -0, -0)\n  rPipeLen: number 0\n")) << one;
  EXPECT_TRUE(has(one, "call UpdatePipeDraw -> -2147024809\n")) << one;
  EXPECT_TRUE(has(one, "call ExecuteCreatePipeDialog -> 0\n")) << one;
  EXPECT_TRUE(has(one, "    1: (0, 0, 0) r 0 bulge 0 centre (0, 0, 0) ucs 0\n")) << one;
}

// A 2D bend at, about and below half the pipe's Dn through every reader (pipe_tight_bends.kys): an
// axis radius of 10 on Dn 20, 9.99995 (within the 1e-4 its stored number carries) and 10.001 are
// read by all, the length 400 - R + pi R / 2 worked by hand, and the reset moves the finish 50
// along Y; 9.999 and 5 are read by none, each naming the bend, and the reset stores nothing.
// Before, every reader took the bend of 5, and the reset stored it again.
TEST(PipeSession, ABendBelowHalfItsDnIsReadByNoOne) {
  const std::string script =
      kytest::ReadWholeFile(std::filesystem::path(KY_SOURCE_DIR) / "tests/Ductora/PipeTools/pipe_tight_bends.kys");
  ASSERT_FALSE(script.empty());
  const Result r = RunKyhost(script);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const struct {
    const char* name;
    const char* next;
    double radius;
    const char* written; // the radius as the box writes it; empty: read
  } cases[] = {
      {"at 10", "rounding 9.99995", 10, ""},
      {"rounding 9.99995", "above 10.001", 9.99995, ""},
      {"above 10.001", "below 9.999", 10.001, ""},
      {"below 9.999", "below 5", 9.999, "9.999"},
      {"below 5", "", 5, "5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t a = r.out.find(std::string(c.name) + "\n");
    ASSERT_NE(a, std::string::npos) << r.out;
    const size_t b = *c.next ? r.out.find(std::string(c.next) + "\n", a) : std::string::npos;
    const std::string text = r.out.substr(a, b == std::string::npos ? b : b - a);
    const auto has = [&](const std::string& what) { return text.find(what) != std::string::npos; };
    const auto number = [&](const std::string& label) {
      const size_t at = text.find(label);
      return at == std::string::npos ? std::nan("") : std::stod(text.substr(at + label.size()));
    };
    const double x = 200 + c.radius;
    if (*c.written) {
      const std::string box = "box: \"The pipe's stored path is not used: its bend at point 2 has an axis radius of " +
                              std::string(c.written) + ", below half its Dn, 10.\" [kyhost] -> 1\n";
      size_t boxes = 0;
      for (size_t at = text.find(box); at != std::string::npos; at = text.find(box, at + 1))
        ++boxes;
      EXPECT_EQ(boxes, 4u) << "GetPipeEnd, URP_MakeParameters, UpdatePipeDraw, the dialog\n" << text;
      EXPECT_TRUE(has("Cannot reset pipe's path. The pipe's stored path is not used: its bend at point 2")) << text;
      EXPECT_TRUE(has("call GetPipeEnd -> -2147220985\n")) << text;
      EXPECT_TRUE(has("call URP_MakeParameters -> -1\n")) << text;
      EXPECT_TRUE(has("call UpdatePipeDraw -> -2147220985\n")) << text;
      EXPECT_TRUE(has("call ResetPipePathEnd -> -1\n")) << text;
      EXPECT_TRUE(has("call ExecuteCreatePipeDialog -> 0\n")) << text;
      EXPECT_FALSE(has("rPipeLen")) << text;
      // The finish where it was stored.
      EXPECT_NEAR(number("    4: ("), x, 1e-9) << text;
      EXPECT_TRUE(has(", 200, 0) r 0 bulge 0 centre (0, 0, 0) ucs 0\n")) << text;
      continue;
    }
    EXPECT_FALSE(has("box:")) << text;
    EXPECT_TRUE(has("call GetPipeEnd -> 1\n")) << text;
    EXPECT_TRUE(has("call URP_MakeParameters -> 1\n")) << text;
    EXPECT_TRUE(has("call UpdatePipeDraw -> 1\n")) << text;
    EXPECT_TRUE(has("call ResetPipePathEnd -> 1\n")) << text;
    EXPECT_TRUE(has("call ExecuteCreatePipeDialog -> 1\n")) << text;
    const double length = 400 - c.radius + std::numbers::pi / 2 * c.radius;
    EXPECT_NEAR(number("rPipeLen: number "), length, 1e-9) << text;
    // Read again after the reset: the last straight 50 longer, the bend as it was.
    EXPECT_NEAR(number("  6: number "), length + 50, 1e-9) << text;
    EXPECT_NEAR(number("    4: ("), x, 1e-9) << text;
    EXPECT_TRUE(has(", 250, 0) r 0 bulge 0 centre (0, 0, 0) ucs 0\n")) << text;
  }
}

// ResetPipePathEnd's arguments (pipe_reset_arguments.kys): a text in place of a number or a point
// is named with -1 and nothing moved (before, a size that was a text answered the bare -2147467259
// with no box); a direction of (1e160,0,0) is +X (before, "has no length"), one of (1e-160,0,0)
// has none; a pipe of Dn 0 answers E_INVALIDARG with its box.
TEST(PipeSession, EachArgumentOfTheEndResetIsReadAsItIs) {
  const std::string script =
      kytest::ReadWholeFile(std::filesystem::path(KY_SOURCE_DIR) / "tests/Ductora/PipeTools/pipe_reset_arguments.kys");
  ASSERT_FALSE(script.empty());
  const Result r = RunKyhost(script);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto has = [&](const std::string& what) { return r.out.find(what) != std::string::npos; };
  const std::string cannot = "box: \"Cannot reset pipe's path. ";
  for (const std::string& step :
       {"text 4\n" + cannot + "Its argument 4 is the text \\\"abc\\\", where a number is needed.\" [kyhost] -> 1\n",
        "text 1\n" + cannot + "Its argument 1 is the text \\\"1\\\", where a number is needed.\" [kyhost] -> 1\n",
        "text 2\n" + cannot + "Its argument 2 is the text \\\"abc\\\", where a point is needed.\" [kyhost] -> 1\n",
        "tiny\n" + cannot + "The direction given for the end has no length.\" [kyhost] -> 1\n"})
    EXPECT_TRUE(has(step + "call ResetPipePathEnd -> -1\n")) << step << r.out;
  // Nothing moved by the refusals.
  EXPECT_TRUE(has("    1: (0, 0, 0) r 0 ucs 0\n    2: (300, 0, 0) r 0 ucs 0\n")) << r.out;
  // The free finish goes with the start: the pipe moved back by 50.
  EXPECT_TRUE(has("huge\ncall ResetPipePathEnd -> 1\n")) << r.out;
  EXPECT_TRUE(has("call GetPipeEnd -> 1\n  1: point (250, 0, 0)\n  2: vector (-1, 0, 0)\n")) << r.out;
  EXPECT_TRUE(has("Dn 0\nbox: \"No pipe can be made of Dn 0 and wall 2: Dn must be above 0, and the wall from 0 to "
                  "below half of Dn.\" [kyhost] -> 1\n"))
      << r.out;
  EXPECT_TRUE(has("call ResetPipePathEnd -> -2147024809\n")) << r.out;
}

} // namespace
