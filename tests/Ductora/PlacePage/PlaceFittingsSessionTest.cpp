// The place fittings page end to end: kyhost plays place_fittings.kys and what it prints is
// compared with the expected text kept beside it.
#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

const std::filesystem::path kHere = std::filesystem::path(KY_SOURCE_DIR) / "tests/Ductora/PlacePage";

// A fitting chosen from the menu at the corner's marker, then everything built, then OK.
TEST(PlaceFittingsSession, AFittingIsPlacedFromTheMenuAndTheRouteBuilt) {
  std::string script = kytest::ReadWholeFile(kHere / "place_fittings.kys");
  ASSERT_FALSE(script.empty());
  const std::string data = (std::filesystem::path(KY_SOURCE_DIR) / "tests/data/Ductora").string();
  for (size_t at = script.find("@DATA@"); at != std::string::npos; at = script.find("@DATA@"))
    script.replace(at, 6, data);
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-place-fittings", script);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The host gives route entities new ids in every run.
  const std::string out = std::regex_replace(
      r.out, std::regex(R"(\{(?!00000000-0000-0000-0000-000000000000)[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F-]{21}\})"),
      "{ID}");
  EXPECT_EQ(out, kytest::ReadWholeFile(kHere / "place_fittings.expected"));
}

// A route typed on the routing page of the wizard and built by the place fittings page's
// "Build all": the maximal pipe length and "Divide long segments" set on the settings page, the
// first segment typed along X, then each along `directions` ('X' or 'Y'), `length` each; Next
// twice, "Build all", OK; the stored route printed. With `printPreviews` the previews are printed
// after the typing and after the build, and the document and the assembly at the end.
std::string TypedRouteSession(double maxLength, const std::string& directions, double length,
                              bool printPreviews = false) {
  const std::string data = (std::filesystem::path(KY_SOURCE_DIR) / "tests/data/Ductora").string();
  std::ostringstream s;
  s << "host kind 1\nhost type 8192\nload Ductora\nload RouteProbe\ndoc-new Model\nhost doc3d 4\nassembly on\n"
    << "play " << data << "/fittings.kys\nplay " << data << "/weld-tube.kys\nplay " << data
    << "/route-settings.kys\nanswer pick p=0,0,0\n"
    << "ui cell 1104/1244 5 1\nui set focus " << maxLength << "\nui key enter\nui cell 1104/1244 6 1\nui menu Yes\n"
    << "ui click 1118/tb:1671\nui set 1107/1013 " << length << "\nui key enter\n";
  // The axis buttons latch each on its own: the one of the last direction is released, the
  // other pressed, so that only the typed coordinate's edit is taken.
  for (const char d : directions)
    s << (d == 'Y' ? "ui click 1107/tb:1064\nui click 1107/tb:1065\nui set 1107/1016 "
                   : "ui click 1107/tb:1065\nui click 1107/tb:1064\nui set 1107/1013 ")
      << length << "\nui key enter\n";
  const char* print = printPreviews ? "answer print preview\n" : "";
  s << print << "ui click 1118/tb:1671\nui click 1118/tb:1671\nui click 1119/tb:1694\n"
    << print << "ui click 1118/tb:1675\nrun route\n"
    << (printPreviews ? "doc-print\nassembly print\n" : "") << "call RP_LoadEntity\ncall RP_Print\n";
  return s.str();
}

// The host gives route entities new ids in every run.
std::string WithoutEntityIds(const std::string& out) {
  return std::regex_replace(
      out, std::regex(R"(\{(?!00000000-0000-0000-0000-000000000000)[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F-]{21}\})"), "{ID}");
}

// A zigzag of 12 lines of 1000 typed with a maximal pipe length of 750 (every line cut once by
// the build's length check, a bend placed at every corner): what the preview draws after the
// typing and after "Build all" (every entity, its items, colours and visibility, and the count
// of redraws), the document, the assembly's sketch and the stored route are what they were
// before the typing and the build redid only what each step changed (written by the code as it
// was then; KY_WRITE_FIXTURES=1 writes the file anew).
TEST(PlaceFittingsSession, AZigzagTypedAndBuiltIsDrawnStoredAndBuiltAsBefore) {
  std::string turns;
  for (int i = 1; i < 12; ++i)
    turns += i % 2 ? 'Y' : 'X';
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-zigzag-drawn", TypedRouteSession(750, turns, 1000, true));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string out = WithoutEntityIds(r.out);
  const std::filesystem::path expected = kHere / "zigzag_typed_built.expected";
  if (const char* write = std::getenv("KY_WRITE_FIXTURES"); write && std::strcmp(write, "1") == 0)
    std::ofstream(expected, std::ios::binary) << out;
  EXPECT_EQ(out, kytest::ReadWholeFile(expected));
}

int LinesStartingWith(const std::string& out, const std::string& start) {
  int count = 0;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    count += line.starts_with(start) ? 1 : 0;
  return count;
}

// A zigzag of 1300 lines of 1000 with a fitting at every corner and a maximal pipe length of
// 1250 needs no cut: every line is a run of its own. It was refused, without a word, because
// the route is longer than 1000 maximal pipe lengths; it is built: every run gets its tube (the
// catalogue's tube has no sizes, so each of the 1300 runs is named as not built).
TEST(PlaceFittingsSession, AZigzagOfRunsNeedingNoCutIsBuiltByBuildAll) {
  std::string turns;
  for (int i = 1; i < 1300; ++i)
    turns += i % 2 ? 'Y' : 'X';
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-zigzag-build", TypedRouteSession(1250, turns, 1000));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(LinesStartingWith(r.out, "log: segment"), 1300);
  EXPECT_EQ(LinesStartingWith(r.out, "log: point"), 1301) << "no cut";
  EXPECT_EQ(LinesStartingWith(r.out, "notice: There are too long tube paths"), 0);
  EXPECT_EQ(LinesStartingWith(r.out, "notice: Some parts of the route could not be built"), 1) << "the build ran";
  EXPECT_EQ(LinesStartingWith(r.out, "notice: The tube from point "), 1300);
}

// One line of 1 500 000 with a maximal pipe length of 1000 needs 1499 cuts, one per pass, each
// pass over the route as it grows: refused before the first cut, and "Build all" shows why.
TEST(PlaceFittingsSession, ARouteTooCostlyToCutIsRefusedWithItsWarningShown) {
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-refused-build", TypedRouteSession(1000, "", 1500000));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(LinesStartingWith(r.out, "log: point"), 2) << "no cut";
  // The wizard shows the route's warnings again as it goes on; each time with the run listed.
  const int shown = LinesStartingWith(r.out, "notice: There are too long tube paths");
  EXPECT_GE(shown, 1) << r.out;
  EXPECT_EQ(LinesStartingWith(r.out, "notice: Long tube path 1"), shown);
  EXPECT_NE(r.out.find("log: route: flags 0x4001400"), std::string::npos) << "the warning bit is kept with the route";
  EXPECT_EQ(LinesStartingWith(r.out, "notice: Some parts of the route could not be built"), 0) << "nothing built";
}

} // namespace

namespace {

// "Build all" is a tool-bar button, 1119/tb:1694. Named as a control (1119/1694) the click finds
// no window: that is the script's slip, not the user's, and the session ends after the line that
// played it (`run route`) with the error and exit code 2, instead of passing as if the route had
// been built.
TEST(PlaceFittingsSession, BuildAllNamedWithoutTbEndsTheScript) {
  std::string script = TypedRouteSession(1250, "Y", 1000);
  const std::string button = "ui click 1119/tb:1694\n";
  const size_t at = script.find(button);
  ASSERT_NE(at, std::string::npos);
  script.replace(at, button.size(), "ui click 1119/1694\n");
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-build-all-no-tb", script);
  EXPECT_EQ(r.exitCode, 2) << r.out;
  EXPECT_NE(r.err.find(": ui: refused click 1119/1694: no such window: the action names a window or control that "
                       "does not exist (a dialog and a control by their ids, DIALOG/CONTROL; a tool-bar button by its "
                       "command, DIALOG/tb:COMMAND)\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(LinesStartingWith(r.out, "notice: Some parts of the route could not be built"), 0) << "no build ran";
}

} // namespace
