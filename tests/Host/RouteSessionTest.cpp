// The host's 3D assembly in a kyhost session: switched on, given a sketch and scripted
// answers, driven by a plug-in that hands it a route, then printed with the calls it got.
#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <string>

namespace {

TEST(KyhostRouteSession, TheAssemblyKeepsSketchesAnswersAsScriptedAndRecordsItsCalls) {
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-route", "load KyHostRoute\n"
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
  EXPECT_EQ(r.out, "EXPECTED");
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
