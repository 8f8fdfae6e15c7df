// The host's 3D assembly in a kyhost session: switched on, given a sketch and scripted
// answers, driven by a plug-in that hands it a route, then printed with the calls it got.
#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <string>

namespace {

TEST(KyhostRouteSession, TheAssemblyKeepsSketchesAnswersAsScriptedAndRecordsItsCalls) {
  const kytest::KyhostRun r =
      kytest::RunKyhost("kyhost-route", "load KyHostRoute\n"
                                        "doc-new Model\n"
                                        "run fixroute\n"
                                        "calls-clear\n"
                                        "assembly on\n"
                                        "assembly sketch {00000000-0000-0000-0000-0000000000AB}\n"
                                        "assembly answer isObjectCurrent "
                                        "{12345678-1234-1234-1234-123456789ABC} false\n"
                                        "run fixroute id:{12345678-1234-1234-1234-123456789ABC}\n"
                                        "run fixroute id:{12345678-1234-1234-1234-0000000000FF}\n"
                                        "assembly print\n"
                                        "calls\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The first run finds no assembly (the site is off). Each later run makes a sketch (ids
  // are numbered: sketch 1, then B 2 and A 3 for the moved point), moves only point 2, and
  // finds the object current unless it is the one scripted false.
  EXPECT_EQ(
      r.out,
      "debug: fixroute: no assembly\n"
      "debug: fixroute: sync 0, sketch exists 1\n"
      "debug: fixroute: update 0, moved 1, flags 0 8\n"
      "debug: fixroute: current 0\n"
      "debug: fixroute: sync 0, sketch exists 1\n"
      "debug: fixroute: update 0, moved 1, flags 0 8\n"
      "debug: fixroute: current 1\n"
      "assembly: on\n"
      "sketch {00000000-0000-0000-0000-0000000000AB}: shown, 0 points, 0 segments\n"
      "sketch {A55E0000-0000-0000-0000-000000000001}: shown, 2 points, 1 segments\n"
      "  point 1 (0 0 0) A {00000000-0000-0000-0000-000000000000} B {00000000-0000-0000-0000-000000000000}\n"
      "  point 2 (100 50 0) A {A55E0000-0000-0000-0000-000000000003} B {A55E0000-0000-0000-0000-000000000002}\n"
      "  segment 3 1-2\n"
      "sketch {A55E0000-0000-0000-0000-000000000004}: shown, 2 points, 1 segments\n"
      "  point 1 (0 0 0) A {00000000-0000-0000-0000-000000000000} B {00000000-0000-0000-0000-000000000000}\n"
      "  point 2 (100 50 0) A {A55E0000-0000-0000-0000-000000000006} B {A55E0000-0000-0000-0000-000000000005}\n"
      "  segment 3 1-2\n"
      "answer isObjectCurrent {12345678-1234-1234-1234-123456789ABC} 0\n"
      "host: IKy3dSite::getActiveAssembly()\n"
      "host: IKy3dAssembly::syncRouteSketch(null, 0, 2, 0, 1, {00000000-0000-0000-0000-000000000000}, \"Route\")\n"
      "host: IKy3dAssembly::sketchExists({A55E0000-0000-0000-0000-000000000001})\n"
      "host: IKy3dAssembly::updateSketchPoints({A55E0000-0000-0000-0000-000000000001}, 2, ptr)\n"
      "host: IKy3dAssembly::isObjectCurrent({12345678-1234-1234-1234-123456789ABC})\n"
      "host: IKy3dSite::getActiveAssembly()\n"
      "host: IKy3dAssembly::syncRouteSketch(null, 0, 2, 0, 1, {00000000-0000-0000-0000-000000000000}, \"Route\")\n"
      "host: IKy3dAssembly::sketchExists({A55E0000-0000-0000-0000-000000000004})\n"
      "host: IKy3dAssembly::updateSketchPoints({A55E0000-0000-0000-0000-000000000004}, 2, ptr)\n"
      "host: IKy3dAssembly::isObjectCurrent({12345678-1234-1234-1234-0000000000FF})\n");
}

TEST(KyhostRouteSession, BadAssemblyLinesAreScriptErrors) {
  struct Case {
    const char* line;
    const char* message;
  } cases[] = {
      {"assembly\n", "assembly needs assembly on|off|sketch ID|answer OP [ID] V|print"},
      {"assembly sketch {00000000-0000-0000-0000-0000000000AB}\n", "assembly sketch needs an open document"},
      {"assembly answer frobnicate 1\n", "the assembly has no operation 'frobnicate'"},
      {"assembly answer isObjectCurrent maybe\n", "bad assembly answer 'maybe' (a result code, true or false)"},
      {"assembly answer isObjectCurrent 0x100000000\n", "bad assembly answer '0x100000000'"},
      {"assembly answer isObjectCurrent nope 1\n", "object id"},
      {"assembly on off\n", "assembly needs"},
      {"preview show\n", "preview needs preview print"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const kytest::KyhostRun r = kytest::RunKyhost("kyhost-route-bad", c.line);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find(":1: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

TEST(KyhostRouteSession, PreviewPrintWithoutPreviewsPrintsNothing) {
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-route-preview", "preview print\necho done\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "done\n");
}

} // namespace
