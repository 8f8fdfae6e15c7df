// The route wizard walked page by page in one run: kyhost plays route_wizard_walk.kys and what
// it prints is compared with the expected text kept beside it.
#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::filesystem::path kHere = std::filesystem::path(KY_SOURCE_DIR) / "tests/Ductora/RouteWizard";

// The route's displayed geometry as kyhost prints it after "displayed geometry: N items": one line
// per item, its kind ("line" or "arc") and its numbers in order (kyhost prints every bit, so the
// arithmetic's last digits show; the cases compare within 1e-6).
struct Item {
  std::string kind;
  std::vector<double> numbers;
};
std::vector<Item> DisplayedGeometry(const std::string& out) {
  std::vector<Item> items;
  const size_t at = out.find("  displayed geometry: ");
  if (at == std::string::npos)
    return items;
  size_t line = out.find('\n', at) + 1;
  while (line < out.size() && out.compare(line, 4, "    ") == 0) {
    const size_t end = out.find('\n', line);
    const std::string text = out.substr(line, end - line);
    Item item;
    item.kind = text.substr(4, text.find(' ', 4) - 4);
    for (size_t i = 0; i < text.size();) {
      const char c = text[i];
      // The numbers of the coordinates and the radius; "colour 0x..." ends the item.
      if (text.compare(i, 7, "colour ") == 0)
        break;
      if ((c >= '0' && c <= '9') || ((c == '-') && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9')) {
        size_t used = 0;
        item.numbers.push_back(std::stod(text.substr(i), &used));
        i += used;
      } else {
        ++i;
      }
    }
    items.push_back(item);
    line = end + 1;
  }
  return items;
}

// Whether the item is of the kind and holds the numbers, within 1e-6.
testing::AssertionResult Holds(const Item& item, const std::string& kind, const std::vector<double>& numbers) {
  bool same = item.kind == kind && item.numbers.size() == numbers.size();
  for (size_t i = 0; same && i < numbers.size(); ++i)
    same = std::fabs(item.numbers[i] - numbers[i]) <= 1e-6;
  if (same)
    return testing::AssertionSuccess();
  std::string got = item.kind;
  for (double v : item.numbers)
    got += " " + std::to_string(v);
  return testing::AssertionFailure() << "the item is " << got;
}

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
// nothing routed shows "Nothing is routed yet: …" and keeps no route object (before, an empty one
// of 608 bytes was kept without a word); in B the steps typed before it, "abc", 0, -600 and "nan",
// are each refused with a box that says why (before, none said anything), "abc" kept in dX. C: branch legs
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
  EXPECT_NE(r.out.find("A\n" + nothing + "B\nui: print 1013 EDIT \"abc\" focus sel 0-3\n" +
                       "box: \"The step is not made: dX holds \\\"abc\\\", which is no number.\" [kyhost] -> 1\n"
                       "box: \"The step is not made: it would end where it starts, at (0, 0, 0). Type a step of some "
                       "length.\" [kyhost] -> 1\n"
                       "box: \"The step is not made: the route starts along (1, 0, 0) from its first point, and the "
                       "step would run straight back against it.\" [kyhost] -> 1\n"
                       "box: \"The step is not made: dX holds \\\"nan\\\", which is no number.\" [kyhost] -> 1\n" +
                       nothing + "C\n"),
            std::string::npos)
      << r.out;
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

// The bend radius typed in edit 1031 and the corners left sharp (route_wizard_bend_radius.kys):
// 1e9 becomes the radius in use, no bend of it fits between legs of 1000, and the step is made
// with the corner sharp and named in the message list (before, it was refused with a box); 0, -1,
// "abc", "0x100", "100abc" and "120mm" show the edit red and keep 1e9 (before, the last three
// were black though not taken); 560.0002 is named as typed where 39.9998 of the leg would be left
// beside it; 100 (black) makes the bend, by hand from (0, 500) about (100, 500) to (100, 400); a
// leg of 130 after it is made with its corner sharp, 30 being below the minimal straight of 40.
TEST(RouteWizardWalkSession, ACornerWhoseBendDoesNotFitStaysSharpAndIsSaid) {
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
                            "ui: print 1031 EDIT \"0x100\" focus colours #FF0000 on #FFFFFF",
                            "ui: print 1031 EDIT \"100abc\" focus colours #FF0000 on #FFFFFF",
                            "ui: print 1031 EDIT \"120mm\" focus colours #FF0000 on #FFFFFF",
                            "ui: print 1031 EDIT \"560.0002\" focus colours #000000 on #FFFFFF",
                            "ui: print 1031 EDIT \"100\" focus colours #000000 on #FFFFFF"}) {
    at = r.out.find(print, at);
    ASSERT_NE(at, std::string::npos) << print << "\n" << r.out;
  }
  const std::string tail = " does not fit between its straights, each of which must keep at least the minimal "
                           "straight length.\n";
  EXPECT_NE(r.out.find("notice: The corner at (1000, 0, 0) stays sharp: a bend of radius 1e+09" + tail +
                       "notice: The corner at (1000, 1000, 0) stays sharp: a bend of radius 1e+09" + tail +
                       "notice: The corner at (0, 1000, 0) stays sharp: a bend of radius 560.0002" + tail +
                       "notice: The corner at (1000, 400, 0) stays sharp: a bend of radius 100" + tail),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("box: "), std::string::npos) << r.out;
  // Its lines and the one bend, each line a point and a point, the bend its centre, normal, radius, start and end.
  const std::vector<Item> items = DisplayedGeometry(r.out);
  ASSERT_EQ(items.size(), 7u) << r.out;
  EXPECT_TRUE(Holds(items[0], "line", {0, 0, 0, 1000, 0, 0}));
  EXPECT_TRUE(Holds(items[1], "line", {1000, 0, 0, 1000, 1000, 0}));
  EXPECT_TRUE(Holds(items[2], "line", {1000, 1000, 0, 0, 1000, 0}));
  EXPECT_TRUE(Holds(items[3], "line", {0, 1000, 0, 0, 500, 0}));
  EXPECT_TRUE(Holds(items[4], "arc", {100, 500, 0, 0, 0, 1, 100, 0, 500, 0, 100, 400, 0}));
  EXPECT_TRUE(Holds(items[5], "line", {100, 400, 0, 1000, 400, 0}));
  EXPECT_TRUE(Holds(items[6], "line", {1000, 400, 0, 1000, 530, 0}));
}

// "Build all" on a version-2 host (route_wizard_version2_build.kys): the run of 22 straights and
// 21 bends would need 23 corner points where the host's pipes hold 21; no tube is made, and the
// build's one message names the run and the limit (before, nothing was shown and no tube was
// made). Every typed step of the session is taken, so the route is the one its header describes:
// a staircase of steps of 200 from the origin to (2200, 2200, 0), each corner bent with a radius
// of 50 (before, five of its steps were refused as their edits were disabled, and the test saw
// only the box).
TEST(RouteWizardWalkSession, ARunTooLongForTheHostsPipeVersionIsSaid) {
  std::string script = kytest::ReadWholeFile(kHere / "route_wizard_version2_build.kys");
  ASSERT_FALSE(script.empty());
  for (size_t at = script.find("@ROOT@"); at != std::string::npos; at = script.find("@ROOT@"))
    script.replace(at, 6, KY_SOURCE_DIR);
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-route-wizard-version2", script);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.find("ui: refused"), std::string::npos) << r.out;
  const size_t notice = r.out.find("notice: Some parts of the route could not be built\nnotice: The tube from point ");
  ASSERT_NE(notice, std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" is not built: too many points in Pipe's path. Now supported 21 points.\n", notice),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("path version 2"), std::string::npos) << r.out;
  // The route's 43 segments: a line and a bend for each step but the last, in turn along X and Y.
  const std::vector<Item> items = DisplayedGeometry(r.out.substr(r.out.find("object #1")));
  ASSERT_EQ(items.size(), 43u) << r.out;
  double x = 0.0, y = 0.0;
  for (int step = 0; step < 22; ++step) {
    SCOPED_TRACE(step);
    const bool alongX = step % 2 == 0;
    // Each straight loses 50 to the bend at either end it has.
    const double start = step == 0 ? 0.0 : 50.0, end = step == 21 ? 200.0 : 150.0;
    const double ax = alongX ? x + start : x, ay = alongX ? y : y + start;
    const double bx = alongX ? x + end : x, by = alongX ? y : y + end;
    EXPECT_TRUE(Holds(items[2 * step], "line", {ax, ay, 0, bx, by, 0}));
    if (step < 21) {
      // Along X the bend turns left about (x + 150, y + 50); along Y right about (x + 50, y + 150).
      const double cx = alongX ? x + 150 : x + 50, cy = alongX ? y + 50 : y + 150;
      EXPECT_TRUE(Holds(items[2 * step + 1], "arc",
                        {cx, cy, 0, 0, 0, alongX ? 1.0 : -1.0, 50, bx, by, 0, alongX ? x + 200 : x + 50,
                         alongX ? y + 50 : y + 200, 0}));
    }
    (alongX ? x : y) += 200.0;
  }
}

// A built route edited afterwards (route_wizard_edit_built.kys): legs of 800 with a bend of 200,
// "Build all", back to the routing page, one dimension changed, and OK. The edit changes the run
// at the bend's end, so its tube is erased, and the host's message list names it with why; no
// tube is left off the route. Before, the tube was erased and nothing was said. "Build all"
// after the edit lays the tube along the new route again.
TEST(RouteWizardWalkSession, ATubeTheEditOfABuiltRouteErasesIsNamed) {
  const std::string script = kytest::ReadWholeFile(kHere / "route_wizard_edit_built.kys");
  ASSERT_FALSE(script.empty());
  struct Case {
    const char* name;
    const char* pick; // the dimension picked: the first straight's, or the bend's radius
    const char* value;
    bool buildAgain;
    std::vector<std::vector<double>> route; // line, arc, line as the displayed geometry holds them
  };
  const Case cases[] = {
      {"a leg of 800 to 500 (its straight 600 to 300)",
       "preview:49 p=300,20,0",
       "300",
       false,
       {{0, 0, 0, 300, 0, 0}, {300, 200, 0, 0, 0, 1, 200, 300, 0, 0, 500, 200, 0}, {500, 200, 0, 500, 800, 0}}},
      {"the bend's radius 200 to 350",
       "preview:51 p=750,50,0",
       "350",
       false,
       {{0, 0, 0, 450, 0, 0}, {450, 350, 0, 0, 0, 1, 350, 450, 0, 0, 800, 350, 0}, {800, 350, 0, 800, 800, 0}}},
      {"a leg of 800 to 500, then Build all",
       "preview:49 p=300,20,0",
       "300",
       true,
       {{0, 0, 0, 300, 0, 0}, {300, 200, 0, 0, 0, 1, 200, 300, 0, 0, 500, 200, 0}, {500, 200, 0, 500, 800, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string played = script;
    const auto put = [&](const std::string& mark, const std::string& text) {
      for (size_t at = played.find(mark); at != std::string::npos; at = played.find(mark))
        played.replace(at, mark.size(), text);
    };
    put("@ROOT@", KY_SOURCE_DIR);
    put("@PICK@", c.pick);
    put("@VALUE@", c.value);
    put("@BUILD_AGAIN@", c.buildAgain ? "ui click 1119/tb:1694" : "");
    put("@PRINT_TUBE@", c.buildAgain ? "part-print #2" : "");
    const kytest::KyhostRun r = kytest::RunKyhost("kyhost-route-wizard-edit-built", played);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("notice: Some tubes do not follow the edited route\n"
                         "notice: The tube from point 0 to point 5 was erased: its run was changed at point 1, where "
                         "a bend of the route meets it.\n"),
              std::string::npos)
        << r.out;
    // What is left is checked whole: nothing else is off the route.
    EXPECT_EQ(r.out.find("The build does not follow the route"), std::string::npos) << r.out;
    const size_t objects = r.out.find("OBJECTS\n");
    ASSERT_NE(objects, std::string::npos) << r.out;
    const std::vector<Item> items = DisplayedGeometry(r.out.substr(objects));
    ASSERT_EQ(items.size(), 3u) << r.out;
    EXPECT_TRUE(Holds(items[0], "line", c.route[0]));
    EXPECT_TRUE(Holds(items[1], "arc", c.route[1]));
    EXPECT_TRUE(Holds(items[2], "line", c.route[2]));
    size_t tubes = 0;
    for (size_t at = r.out.find("class {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5}", objects); at != std::string::npos;
         at = r.out.find("class {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5}", at + 1))
      ++tubes;
    EXPECT_EQ(tubes, c.buildAgain ? 1u : 0u) << r.out;
    if (c.buildAgain) {
      // The tube along the new route: from the start to the corner of the bend of 200, and up.
      EXPECT_NE(r.out.find("  path version 4, end codes 1 1, diameter 20, wall 2, stamp 2026-01-05 10:00:00\n"
                           "    1: (0, 0, 0) r 0 ucs 0\n    2: (500, 0, 0) r 200 ucs 0\n"
                           "    3: (500, 800, 0) r 0 ucs 0\n"),
                std::string::npos)
          << r.out;
    }
  }
}

} // namespace
