// Dialog 1000 in a kyhost session on the 3D modelling host, played through `ui` lines: a new
// pipe between two linked ends gets its S-shaped path, the user types 45 into the first
// bend's radius cell and accepts; the stored version-4 path and the script function's
// arguments show the bend of axis radius 55.

#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <filesystem>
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
  EXPECT_TRUE(Has(r.out, "  1: point (0, 0, 0)\n  2: vector (1, 0, 0)\n  3: point (400, 200, 0)\n"
                         "  4: vector (-1, 0, 0)\n  5: number 0\n  6: number 461.36787"))
      << r.out;
  EXPECT_TRUE(Has(r.out, "    2: (58.33981132056604, 0, 0) r 55 ucs 1\n"
                         "    3: (341.660188679434, 200, 0) r 50 ucs 4\n    4: (400, 200, 0) r 0 ucs 1\n"))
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

// On opening, once its placement is restored, the dialog puts itself under the host's layout
// service: template 1000, no layout name of its own.
TEST(Pipe3DModifySession, OpeningAttachesTheDialogToTheHostsLayout) {
  const kytest::KyhostRun r = kytest::RunKyhost("pipe3d-layout", Script("ui click 1000/2\n") + "calls\n");
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  const std::string attach = "host: IKyDialogLayout::attachDialog(ptr, 1000, 1, null, 1, 1, 0)\n";
  const size_t at = r.out.find(attach);
  ASSERT_NE(at, std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("IKyDialogLayout::attach", at + attach.size()), std::string::npos) << "attached once";
  const size_t restored =
      r.out.find("host: IKySettingsSection::restoreWindowPlacement(\"KYR_Ductora\", \"Pipe3dModifyCreateDialog\"");
  ASSERT_NE(restored, std::string::npos) << r.out;
  EXPECT_LT(restored, at);
}

// Path T stored on the pipe: "Set distance parallel to face", the face x = 500 picked, the
// cursor tracked to x 420 and 560 (readouts 80 and -60), then 100 typed into the offset edit
// with Enter: segment 2 runs from (400,0,0) to (400,300,0), and OK stores it.
std::string AlignScript(const std::string& ui) {
  const std::string pipe = "{3E1B1D00-0000-4000-8000-000000000065}";
  return "host kind 1\nhost type 8192\ndoc-new Pipes\nload Ductora\n"
         "object-add {3E1B1D00-0000-4000-8000-000000000060} {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5} "
         "strTheName=\"2ExtCone\"\n"
         "object-add {3E1B1D00-0000-4000-8000-000000000061} {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5} "
         "strTheName=\"2ExtCone\"\n"
         "object-add " +
         pipe +
         " {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5} strTheName=\"PipeWithInternalCone\" strTheType=\"Pipe\" "
         "strTheSubType=\"Standard\" rDn=20 rW=2 pntEnd=point:900,300,300 vecEnd=vector:0,0,-1\n"
         "part-set " +
         pipe + " placement 0,0,0 1,0,0 0,1,0\npart-set " + pipe +
         " links {3E1B1D00-0000-4000-8000-000000000060} {3E1B1D00-0000-4000-8000-000000000061}\n"
         "part-path " +
         pipe + " 4 dn=20 wall=2 0,0,0 300,0,0,50,1 400,300,0,50,2 900,300,0,50,5 900,300,300\n" + ui +
         "call ExecuteCreatePipeDialog on " + pipe +
         " point:0,0,0 vector:0,0,0 point:0,0,0 vector:0,0,0 0 0\npart-print " + pipe + "\n";
}

TEST(Pipe3DModifySession, SegmentShiftedParallelToAFace) {
  const kytest::KyhostRun r = kytest::RunKyhost(
      "pipe3d-align", AlignScript("ui click 1000/tb:1079\nanswer pick p=500,0,0 g=65536 n=1,0,0\n"
                                  "answer move p=420,150,0 v=0,0,-1\nui print 1000/1253\n"
                                  "answer move p=560,150,0 v=0,0,-1\nui print 1000/1253\n"
                                  "ui click 1000/1253\nui set 1000/1253 100\nui key enter\nui click 1000/1\n"));
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_TRUE(Has(r.out, "path version 4")) << r.out;
  EXPECT_TRUE(Has(r.out, "ui: print 1253 EDIT \"80.0000\"")) << r.out;
  EXPECT_TRUE(Has(r.out, "ui: print 1253 EDIT \"-60.0000\"")) << r.out;
  // Point 3 is stored as its edit offset (0,300,0) added to point 2 (printed to 17 digits).
  EXPECT_TRUE(Has(r.out, "    2: (400, 0, 0) r 50 ucs 1\n    3: (399.9999999999")) << r.out;
  EXPECT_TRUE(Has(r.out, ", 300, 0) r 50 ucs 2\n    4: (900, 300, 0) r 50 ucs 5\n")) << r.out;
}

// Segment 2 aligned beyond the drawing's reach (pipe3d_align_reach.kys): the offsets -1e12 and
// -1e15 and the face picked at x = 2e11 are refused at OK with the box of the reach, the edit counts
// as dropped (5: 2) and the stored path stays as it was; before, the first stored the segment at
// x = 1.0000000005e12, the second put both its points at (1e15, 0, 0) and the third at x = 2e11,
// each answered as done. The offset 100 is then taken: the segment at x = 400.
TEST(Pipe3DModifySession, AlignmentsBeyondTheReachAreRefusedByTheStore) {
  const std::string script =
      kytest::ReadWholeFile(std::filesystem::path(KY_SOURCE_DIR) / "tests/Ductora/Pipe3DDlg/pipe3d_align_reach.kys");
  ASSERT_FALSE(script.empty());
  const kytest::KyhostRun r = kytest::RunKyhost("pipe3d-align-reach", script);
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  const std::string stored =
      "    2: (300, 0, 0) r 50 ucs 1\n    3: (300, 300, 0) r 50 ucs 2\n    4: (0, 300, 0) r 0 ucs 0\n";
  const std::string box = "box: \"The point would lie more than 100000000000 from the origin on an axis.\"";
  const char* parts[] = {"A\n", "B\n", "C\n", "D\n"};
  size_t at[5] = {};
  for (int i = 0; i < 4; ++i) {
    at[i] = r.out.find(parts[i], i ? at[i - 1] : 0);
    ASSERT_NE(at[i], std::string::npos) << parts[i] << r.out;
  }
  at[4] = r.out.size();
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(parts[i]);
    const std::string part = r.out.substr(at[i], at[i + 1] - at[i]);
    EXPECT_TRUE(Has(part, box)) << part;
    EXPECT_TRUE(Has(part, "  5: number 2\n")) << part;
    EXPECT_TRUE(Has(part, stored)) << part;
  }
  const std::string taken = r.out.substr(at[3]);
  EXPECT_FALSE(Has(taken, box)) << taken;
  EXPECT_TRUE(Has(taken, "  5: number 0\n")) << taken;
  EXPECT_TRUE(Has(taken, "    2: (400, 0, 0) r 50 ucs 1\n    3: (400, 300, 0) r 50 ucs 2\n")) << taken;
  EXPECT_FALSE(Has(r.out, "e+12")) << r.out;
  EXPECT_FALSE(Has(r.out, "e+15")) << r.out;
  EXPECT_FALSE(Has(r.out, "e+11,")) << r.out;
}

} // namespace
