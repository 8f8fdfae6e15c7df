// Dialog 1000 in a kyhost session on the 3D modelling host, played through `ui` lines: a new
// pipe between two linked ends gets its S-shaped path, the user types 45 into the first
// bend's radius cell and accepts; the stored version-4 path and the script function's
// arguments show the bend of axis radius 55.

#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <string>

namespace {

const std::string kPipe = "{3E1B1D00-0000-4000-8000-000000000062}";

bool Has(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }

std::string Script(const std::string& ui) {
  return "host kind 1\nhost type 8192\ndoc-new Pipes\nload Ductora\n"
         "object-add {3E1B1D00-0000-4000-8000-000000000060} {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5} "
         "strTheName=\"2ExtCone\"\n"
         "object-add {3E1B1D00-0000-4000-8000-000000000061} {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5} "
         "strTheName=\"2ExtCone\"\n"
         "object-add " +
         kPipe +
         " {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5} strTheName=\"PipeWithInternalCone\" strTheType=\"Pipe\" "
         "strTheSubType=\"Standard\" rDn=20 rW=2 pntEnd=point:400,200,0 vecEnd=vector:-1,0,0\n"
         "part-set " +
         kPipe + " placement 0,0,0 1,0,0 0,1,0\npart-set " + kPipe +
         " links {3E1B1D00-0000-4000-8000-000000000060} {3E1B1D00-0000-4000-8000-000000000061}\n" + ui +
         "call ExecuteCreatePipeDialog on " + kPipe +
         " point:0,0,0 vector:0,0,0 point:0,0,0 vector:0,0,0 0 0\npart-print " + kPipe + "\n";
}

TEST(Pipe3DModifySession, RadiusTypedInTheListAndAccepted) {
  const kytest::KyhostRun r =
      kytest::RunKyhost("pipe3d-modify", Script("ui cell 1000/1238 1 6\nui set focus 45\nui key enter\n"
                                                "ui print 1000/1238\nui click 1000/1\n"));
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_TRUE(Has(r.out, "path version 4")) << r.out;
  EXPECT_TRUE(Has(r.out, "  1: point (0, 0, 0)\n  2: vector (1, 0, 0)\n  3: point (4e+02, 2e+02, 0)\n"
                         "  4: vector (-1, 0, 0)\n  5: number 0\n  6: number 461.36787"))
      << r.out;
  EXPECT_TRUE(Has(r.out, "    2: (58.33981132056604, 0, 0) r 55 ucs 1\n"
                         "    3: (341.660188679434, 2e+02, 0) r 5e+01 ucs 4\n    4: (4e+02, 2e+02, 0) r 0 ucs 1\n"))
      << r.out;
  // The list showed the typed inner radius, and the pipe length with four decimals.
  EXPECT_TRUE(Has(r.out, "ui: print   [1]* 2 | 1 | 58.3 | 0.0 | 0.0 | 58.3 | 45.0\n")) << r.out;
}

TEST(Pipe3DModifySession, CancelStoresNothing) {
  const kytest::KyhostRun r = kytest::RunKyhost("pipe3d-modify", Script("ui click 1000/2\n"));
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_TRUE(Has(r.out, "  5: number 2")) << r.out;
  EXPECT_FALSE(Has(r.out, "path version")) << r.out;
}

} // namespace
