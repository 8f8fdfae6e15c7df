// GetPipeEnd and the part actions in kyhost sessions: a pipe part placed on the 3D host,
// its path written through the loaded plug-in's manager, the end asked through the
// parser, a pipe without path and an unknown id; part-path without the plug-in.

#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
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
  EXPECT_NE(r.out.find("path\ncall GetPipeEnd -> 1\n  1: point (9.5e+02, 1e+02, 0)\n  2: vector (1, 0, 0)\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("unknown\ncall GetPipeEnd -> -2147467261\n"), std::string::npos) << r.out;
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
  EXPECT_NE(r.out.find("  path version 3, end codes 6 1, diameter 2e+01, wall 2"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("    2: (1e+01, 0, 0) r 5 bulge 0.4 centre (1e+01, 5, 0) ucs 2\n"), std::string::npos) << r.out;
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

} // namespace
