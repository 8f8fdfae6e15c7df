// Dialog 1006 in a kyhost session on the 3D modelling host, played as a user plays it: the
// cursor and a pick fix (300,0,0) along X, the direction bar switches to Y, a second pick
// fixes (300,200,0) with the bend of radius 50, and OK stores the path. The answers of
// ExecuteCreatePipeDialog are worked out by hand: the end (300,200,0) entered along -Y, and
// the length 300 + 200 - 2 x 50 + 50 pi / 2 = 478.539816.
#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <string>

namespace {

bool Has(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }

const std::string kPipe = "{3E1B1D00-0000-4000-8000-000000000075}";

TEST(Pipe3DCreateSession, TwoPointsAndOk) {
  const std::string script =
      "host kind 1\nhost type 8192\nload Ductora\ndoc-new Pipes\n"
      "object-add " +
      kPipe +
      " {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5} strTheName=\"PipeWithInternalCone\" strTheType=\"Pipe\" "
      "strTheSubType=\"Standard\" rDn=20 rW=2 pntEnd=point:0,0,0 vecEnd=vector:1,0,0\n"
      "part-set " +
      kPipe +
      " placement 0,0,0 1,0,0 0,1,0\n"
      "answer move c=300,40,0\nanswer pick p=300,40,0\n"
      "ui click 1006/tb:1064\nui click 1006/tb:1065\n"
      "answer move c=310,200,0\nanswer pick p=310,200,0\n"
      "ui print 1006/1237\nui click 1006/1\n"
      "call ExecuteCreatePipeDialog on " +
      kPipe + " point:0,0,0 vector:0,0,0 point:0,0,0 vector:0,0,0 0 0\npart-print " + kPipe + "\n";
  const kytest::KyhostRun r = kytest::RunKyhost("pipe3d-create", script);
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_TRUE(Has(r.out, "call ExecuteCreatePipeDialog -> 1\n  1: point (0, 0, 0)\n  2: vector (1, 0, 0)\n"
                         "  3: point (3e+02, 2e+02, 0)\n  4: vector (0, -1, 0)\n  5: number 0\n"
                         "  6: number 478.53981"))
      << r.out;
  EXPECT_TRUE(Has(r.out, "ui: print 1237 STATIC \" Full Length : 478.540 \"")) << r.out;
  EXPECT_TRUE(Has(r.out, "path version 4")) << r.out;
}

} // namespace
