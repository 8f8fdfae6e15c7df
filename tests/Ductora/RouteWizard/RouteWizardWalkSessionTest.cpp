// The route wizard walked page by page in one run: kyhost plays route_wizard_walk.kys and what
// it prints is compared with the expected text kept beside it.
#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <filesystem>
#include <string>

namespace {

const std::filesystem::path kHere = std::filesystem::path(KY_SOURCE_DIR) / "tests/Ductora/RouteWizard";

// A folder renamed, the weld pipeline, two typed legs with one resized in the popup, a bend
// made default, the preview, a fitting placed from the menu and the rest built; the route,
// the assembly and the host's calls printed after OK.
TEST(RouteWizardWalkSession, EveryPageInOneRunBuildsTheWeldRoute) {
  std::string script = kytest::ReadWholeFile(kHere / "route_wizard_walk.kys");
  ASSERT_FALSE(script.empty());
  const std::string data = (std::filesystem::path(KY_SOURCE_DIR) / "tests/data/Ductora").string();
  for (size_t at = script.find("@DATA@"); at != std::string::npos; at = script.find("@DATA@"))
    script.replace(at, 6, data);
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-route-wizard-walk", script);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The ids the host makes are numbered in the order they first appear.
  EXPECT_EQ(kytest::WithoutMadeIds(r.out, script), kytest::ReadWholeFile(kHere / "route_wizard_walk.expected"));
}

// A start picked at (1e30, 0, 0) is refused and noted, and the next pick, the origin, starts the
// route (route_wizard_reach.kys); before, the far start was taken and OK committed an empty route.
// The route then runs as the example's: 950 along X, a bend of 50, and up to (1000, 1000, 0).
TEST(RouteWizardWalkSession, AStartBeyondTheDrawingsReachIsRefused) {
  std::string script = kytest::ReadWholeFile(kHere / "route_wizard_reach.kys");
  ASSERT_FALSE(script.empty());
  for (size_t at = script.find("@ROOT@"); at != std::string::npos; at = script.find("@ROOT@"))
    script.replace(at, 6, KY_SOURCE_DIR);
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-route-wizard-reach", script);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("note: pick refused: p=1e+30,0,0 (prompt \"Select route start (Press CTRL for reverse "
                       "direction)\")\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("  displayed geometry: 3 items\n    line (0, 0, 0) (950, 0, 0)"), std::string::npos) << r.out;
  // The bend's end as the arithmetic gives it, a last digit above 50.
  EXPECT_NE(r.out.find("    line (1000, 50.00000000000001, 0) (1000, 1000, 0)"), std::string::npos) << r.out;
}

// What the wizard refuses, each with its reason (route_wizard_refusals.kys). A and B: OK with
// nothing routed, or only a typed step of no length, shows "Nothing is routed yet: …" and keeps
// no route object (before, an empty one of 608 bytes was kept without a word). C: branch legs
// typed along the run they branch from show "There is no fillet angle between segments." and add
// nothing (before, (400,0,0)-(700,0,0) lay on the run); a branch pick that named the straight's
// label is noted as a text, and the straight itself carries the second branch.
TEST(RouteWizardWalkSession, RefusalsSayWhy) {
  std::string script = kytest::ReadWholeFile(kHere / "route_wizard_refusals.kys");
  ASSERT_FALSE(script.empty());
  for (size_t at = script.find("@ROOT@"); at != std::string::npos; at = script.find("@ROOT@"))
    script.replace(at, 6, KY_SOURCE_DIR);
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-route-wizard-refusals", script);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string nothing = "box: \"Nothing is routed yet: add a segment to the route, or leave with Cancel.\" "
                              "[kyhost] -> 1\ndocument \"Routed pipeline\"\n";
  EXPECT_NE(r.out.find("A\n" + nothing + "B\n" + nothing + "C\n"), std::string::npos) << r.out;
  const std::string along = "box: \"There is no fillet angle between segments.\" [kyhost] -> 1\n";
  EXPECT_NE(r.out.find("C\n" + along + along + "note: pick refused: o=preview:45 p=800,300,0 (preview:45 is {"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(", a text, not selectable) (prompt \"Select straight route segment\")\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("  displayed geometry: 7 items\n"
                       "    line (0, 0, 0) (400, 0, 0) colour 0x404080\n"
                       "    arc centre (749.9999999999999, 50.00000000000011, 0) normal (-0, 0, 1) radius "
                       "50.00000000000011 from (750, 0, 0) to (800, 50.00000000000001, 0) colour 0x404080\n"
                       "    line (800, 50.00000000000001, 0) (800, 300, 0) colour 0x404080\n"
                       "    line (400, 0, 0) (750, 0, 0) colour 0x404080\n"
                       "    line (400, 0, 0) (400, 300, 0) colour 0x404080\n"
                       "    line (800, 300, 0) (800, 550, 0) colour 0x404080\n"
                       "    line (800, 300, 0) (1000, 300, 0) colour 0x404080\n"),
            std::string::npos)
      << r.out;
}

// Steps typed beyond the reach (route_wizard_typed_reach.kys): 1e30 and 2e11 are refused by the
// route's store, each with the box of the reach, and the route and the tube built from it end at
// (1000, 0, 0), the step typed after them. Before, the route held the line to 1e30, and a leg of
// 2e11 was built into a tube with a vertex at x = 2e11.
TEST(RouteWizardWalkSession, TypedStepsBeyondTheDrawingsReachAreRefused) {
  std::string script = kytest::ReadWholeFile(kHere / "route_wizard_typed_reach.kys");
  ASSERT_FALSE(script.empty());
  for (size_t at = script.find("@ROOT@"); at != std::string::npos; at = script.find("@ROOT@"))
    script.replace(at, 6, KY_SOURCE_DIR);
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-route-wizard-typed-reach", script);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string box =
      "box: \"The point would lie more than 100000000000 from the origin on an axis.\" [kyhost] -> 1\n";
  const size_t first = r.out.find(box);
  ASSERT_NE(first, std::string::npos) << r.out;
  EXPECT_NE(r.out.find(box, first + box.size()), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("object #1 class {00000001-0015-AAAA-AAAA-050B00000000}\n"
                       "  displayed geometry: 1 items\n    line (0, 0, 0) (1000, 0, 0)"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("  path version 4, end codes 1 1, diameter 20, wall 2, stamp 2026-01-05 10:00:00\n"
                       "    1: (0, 0, 0) r 0 ucs 0\n    2: (1000, 0, 0) r 0 ucs 0\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("e+30"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("e+11"), std::string::npos) << r.out;
}

// The bend radius typed in edit 1031 (route_wizard_bend_radius.kys): 1e9 becomes the radius in
// use, and no bend of it fits between legs of 1000: the step is refused with a box (before, it
// was taken with a sharp corner); 0, -1 and "abc" show the edit red and keep 1e9, so the same pick
// is refused again; 100 (black) makes the bend, by hand from (900, 0) about (900, 100) to
// (1000, 100).
TEST(RouteWizardWalkSession, ABendThatDoesNotFitIsRefusedNeverACorner) {
  std::string script = kytest::ReadWholeFile(kHere / "route_wizard_bend_radius.kys");
  ASSERT_FALSE(script.empty());
  for (size_t at = script.find("@ROOT@"); at != std::string::npos; at = script.find("@ROOT@"))
    script.replace(at, 6, KY_SOURCE_DIR);
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-route-wizard-bend-radius", script);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  size_t at = 0;
  for (const char* print : {"ui: print 1031 EDIT \"1e9\" focus colours #000000 on #FFFFFF",
                            "ui: print 1031 EDIT \"0\" focus colours #FF0000 on #FFFFFF",
                            "ui: print 1031 EDIT \"-1\" focus colours #FF0000 on #FFFFFF",
                            "ui: print 1031 EDIT \"abc\" focus colours #FF0000 on #FFFFFF",
                            "ui: print 1031 EDIT \"100\" focus colours #000000 on #FFFFFF"}) {
    at = r.out.find(print, at);
    ASSERT_NE(at, std::string::npos) << print << "\n" << r.out;
  }
  const std::string box = "box: \"A bend of radius 1e+09 does not fit between the straights at the corner: the step "
                          "is not made. Type a smaller radius, longer straights, or turn bending off for a sharp "
                          "corner.\" [kyhost] -> 1\n";
  const size_t first = r.out.find(box);
  ASSERT_NE(first, std::string::npos) << r.out;
  EXPECT_NE(r.out.find(box, first + box.size()), std::string::npos) << r.out;
  const size_t arc =
      r.out.find("    line (0, 0, 0) (900, 0, 0) colour 0x404080\n    arc centre (900, 100, 0) normal (");
  ASSERT_NE(arc, std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" radius 100 from (900, 0, 0) to (1000, 100", arc), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("line (0, 0, 0) (1000, 0, 0)"), std::string::npos) << r.out;
}

// "Build all" on a version-2 host (route_wizard_version2_build.kys): the run of 22 straights and
// 21 bends would need 23 corner points where the host's pipes hold 21; no tube is made, and the
// build's one message names the run and the limit (before, nothing was shown and no tube was
// made).
TEST(RouteWizardWalkSession, ARunTooLongForTheHostsPipeVersionIsSaid) {
  std::string script = kytest::ReadWholeFile(kHere / "route_wizard_version2_build.kys");
  ASSERT_FALSE(script.empty());
  for (size_t at = script.find("@ROOT@"); at != std::string::npos; at = script.find("@ROOT@"))
    script.replace(at, 6, KY_SOURCE_DIR);
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-route-wizard-version2", script);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const size_t notice = r.out.find("notice: Some parts of the route could not be built\nnotice: The tube from point ");
  ASSERT_NE(notice, std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" is not built: too many points in Pipe's path. Now supported 21 points.\n", notice),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("path version 2"), std::string::npos) << r.out;
}

} // namespace
