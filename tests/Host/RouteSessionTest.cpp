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
      "  last sync: points 0 -> 2, segments 0 -> 1\n"
      "    points removed [] changed [] added []\n"
      "    segments removed [] changed [] added []\n"
      "sketch {A55E0000-0000-0000-0000-000000000004}: shown, 2 points, 1 segments\n"
      "  point 1 (0 0 0) A {00000000-0000-0000-0000-000000000000} B {00000000-0000-0000-0000-000000000000}\n"
      "  point 2 (100 50 0) A {A55E0000-0000-0000-0000-000000000006} B {A55E0000-0000-0000-0000-000000000005}\n"
      "  segment 3 1-2\n"
      "  last sync: points 0 -> 2, segments 0 -> 1\n"
      "    points removed [] changed [] added []\n"
      "    segments removed [] changed [] added []\n"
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

// What a sketch's geometry reads as is scripted field by field; a bad field or a sketch the
// document's assembly lacks ends the script with an error naming it.
TEST(KyhostRouteSession, SketchGeometryFieldsAreCheckedOneByOne) {
  const std::string start = "doc-new Model\nassembly on\nassembly sketch {00000000-0000-0000-0000-0000000000AB}\n";
  const std::string good = "assembly sketch-geometry {00000000-0000-0000-0000-0000000000AB} x=1,0,0 y=0,1,0 "
                           "point=1:0,0,0 point=2:10,0,0 line=3:1-2 arc=4:2-1:5,5,0\n";
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-sketch-geometry", start + good);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const struct {
    const char* fields;
    const char* error;
  } bad[] = {
      {"point=1:0,0", "bad field 'point=1:0,0'"}, {"point=x:0,0,0", "bad field 'point=x:0,0,0'"},
      {"line=3:1", "bad field 'line=3:1'"},       {"line=3:1-2:5,5,0", "bad field 'line=3:1-2:5,5,0'"},
      {"arc=4:2-1", "bad field 'arc=4:2-1'"},     {"z=0,0,1", "bad field 'z=0,0,1'"},
  };
  for (const auto& k : bad) {
    SCOPED_TRACE(k.fields);
    const kytest::KyhostRun e =
        kytest::RunKyhost("kyhost-sketch-geometry-bad",
                          start + "assembly sketch-geometry {00000000-0000-0000-0000-0000000000AB} " + k.fields + "\n");
    EXPECT_NE(e.exitCode, 0);
    EXPECT_NE(e.err.find(k.error), std::string::npos) << e.err;
  }
  const kytest::KyhostRun missing =
      kytest::RunKyhost("kyhost-sketch-geometry-missing",
                        "doc-new Model\nassembly sketch-geometry {00000000-0000-0000-0000-0000000000CD}\n");
  EXPECT_NE(missing.exitCode, 0);
  EXPECT_NE(missing.err.find("needs a sketch of the active document"), std::string::npos) << missing.err;
}

// Three parts given what the route builder gives them (constraints, a cut, a fix, a
// sub-assembly of two, a reference, a suppression), listed, then freed again: the second
// removal of the cut and a fix with an unknown part fail (E_INVALIDARG), the section and the
// sub-assembly are gone after their regeneration.
TEST(KyhostRouteSession, TheAssemblyListsWhatTheBuilderLeftOnItsPartsAndForgetsItWhenFreed) {
  const kytest::KyhostRun r = kytest::RunKyhost(
      "kyhost-route-parts",
      "load KyHostRoute\n"
      "doc-new Model\n"
      "assembly on\n"
      "object-add {0000A000-0000-0000-0000-000000000001} {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5} pntEnd=point:100,0,0 "
      "name=Tube\n"
      "object-add {0000A000-0000-0000-0000-000000000002} {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5} name=Elbow\n"
      "part-set {0000A000-0000-0000-0000-000000000002} placement 100,0,0 0,1,0 -1,0,0\n"
      "object-add {0000A000-0000-0000-0000-000000000003} {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5}\n"
      "part-set {0000A000-0000-0000-0000-000000000003} placement 100,20,0 0,1,0 -1,0,0\n"
      "run fixparts\n"
      "assembly print\n"
      "calls-clear\n"
      "run freeparts\n"
      "assembly print\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "debug: parts: constraints 0x00000000\n"
            "debug: parts: cut 0x00000000\n"
            "debug: parts: fix 0x00000000\n"
            "debug: parts: fix unknown 0x80070057\n"
            "debug: parts: sub-assembly parts 0x00000000\n"
            "debug: parts: regenerate 0x00000000\n"
            "debug: parts: component parts 0x00000000\n"
            "debug: parts: instance 0 0x00000000 {0000A000-0000-0000-0000-000000000002}\n"
            "debug: parts: instance 1 0x00000000 {0000A000-0000-0000-0000-000000000003}\n"
            "debug: parts: instance 2 0x00000000 {A55E0000-0000-0000-0000-000000000007}\n"
            "debug: parts: name 0x00000000\n"
            "debug: parts: link 0x00000000\n"
            "debug: parts: references 0x00000000\n"
            "debug: parts: suppressed 0x00000000\n"
            "debug: parts: tube at point 0x00000000, 1 found\n"
            "assembly: on\n"
            "part {0000A000-0000-0000-0000-000000000001} \"Tube\" part origin (0 0 0) x (1 0 0) y (0 1 0)\n"
            "  reference rPart 1 {0000A000-0000-0000-0000-000000000002}\n"
            "  cut {A55E0000-0000-0000-0000-000000000003} (10 0 0) (-1 0 0)\n"
            "  fix {A55E0000-0000-0000-0000-000000000004} {A55E0000-0000-0000-0000-000000000005} "
            "{A55E0000-0000-0000-0000-000000000006} with {0000A000-0000-0000-0000-000000000002}\n"
            "part {0000A000-0000-0000-0000-000000000002} \"Elbow\" part origin (100 0 0) x (0 1 0) y (-1 0 0)\n"
            "  fix {A55E0000-0000-0000-0000-000000000004} {A55E0000-0000-0000-0000-000000000005} "
            "{A55E0000-0000-0000-0000-000000000006} with {0000A000-0000-0000-0000-000000000001}\n"
            "  constraint {A55E0000-0000-0000-0000-000000000001} segment 3\n"
            "  constraint {A55E0000-0000-0000-0000-000000000002} segment 4\n"
            "part {0000A000-0000-0000-0000-000000000003} \"\" part origin (100 20 0) x (0 1 0) y (-1 0 0)\n"
            "  suppressed\n"
            "sub-assembly {A55E0000-0000-0000-0000-000000000007} \"Assembled Bend\" file \"Assembled Bend.iam\" parts "
            "[{A55E0000-0000-0000-0000-000000000008}={0000A000-0000-0000-0000-000000000002} "
            "{A55E0000-0000-0000-0000-000000000009}={0000A000-0000-0000-0000-000000000003}] first "
            "{0000A000-0000-0000-0000-000000000002}\n"
            "debug: parts: release 0x00000000\n"
            "debug: parts: uncut 0x00000000\n"
            "debug: parts: uncut again 0x80070057\n"
            "debug: parts: unfix 0x00000000\n"
            "debug: parts: erase sub-assembly 0x00000000\n"
            "debug: parts: erase section 0x00000000\n"
            "assembly: on\n"
            "part {0000A000-0000-0000-0000-000000000001} \"Tube\" part origin (0 0 0) x (1 0 0) y (0 1 0)\n"
            "  reference rPart 1 {0000A000-0000-0000-0000-000000000002}\n"
            "part {0000A000-0000-0000-0000-000000000002} \"Elbow\" part origin (100 0 0) x (0 1 0) y (-1 0 0)\n");
}

TEST(KyhostRouteSession, BadAssemblyLinesAreScriptErrors) {
  struct Case {
    const char* line;
    const char* message;
  } cases[] = {
      {"assembly\n", "assembly needs assembly on|off|sketch ID|sketch-geometry ID x=X,Y,Z y=X,Y,Z [point=ID:X,Y,Z...] "
                     "[line=ID:A-B...] [arc=ID:A-B:MX,MY,MZ...]|answer OP [ID] V|print"},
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
