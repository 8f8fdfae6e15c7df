// The routing command end to end: kyhost plays route_cmd.kys and what it prints is compared
// with the expected text kept beside it.
#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <filesystem>
#include <regex>
#include <string>

namespace {

const std::filesystem::path kHere = std::filesystem::path(KY_SOURCE_DIR) / "tests/Ductora/RouteCmd";

TEST(RouteCmdSession, EditsRunsAndPreviewPrintAsExpected) {
  const std::string script = kytest::ReadWholeFile(kHere / "route_cmd.kys");
  ASSERT_FALSE(script.empty());
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-route-cmd", script);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The host gives route entities new ids in every run.
  const std::string out = std::regex_replace(
      r.out, std::regex(R"(\{(?!00000000-0000-0000-0000-000000000000)[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F-]{21}\})"),
      "{ID}");
  EXPECT_EQ(out, kytest::ReadWholeFile(kHere / "route_cmd.expected"));
}

// A pipeline routed through the wizard's stand-in: typed, bent, picked, undone and redone,
// committed with OK and read back; a run cancelled at its start and one whose input runs out.
TEST(RouteCmdSession, TheWizardRoutesAPipelineEndToEnd) {
  std::string script = kytest::ReadWholeFile(kHere / "route_wizard.kys");
  ASSERT_FALSE(script.empty());
  const std::string data = (std::filesystem::path(KY_SOURCE_DIR) / "tests/data/Ductora").string();
  for (size_t at = script.find("@DATA@"); at != std::string::npos; at = script.find("@DATA@"))
    script.replace(at, 6, data);
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-route-wizard", script);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string out = std::regex_replace(
      r.out, std::regex(R"(\{(?!00000000-0000-0000-0000-000000000000)[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F-]{21}\})"),
      "{ID}");
  EXPECT_EQ(out, kytest::ReadWholeFile(kHere / "route_wizard.expected"));
}

// Values typed into the dimension popup: a length previewed and applied, a split placed from
// its end, OK with the 3D sketch, then a pending pipe change applied by "matchProperties".
TEST(RouteCmdSession, TypedDimensionValuesEndToEnd) {
  std::string script = kytest::ReadWholeFile(kHere / "route_popup.kys");
  ASSERT_FALSE(script.empty());
  const std::string data = (std::filesystem::path(KY_SOURCE_DIR) / "tests/data/Ductora").string();
  for (size_t at = script.find("@DATA@"); at != std::string::npos; at = script.find("@DATA@"))
    script.replace(at, 6, data);
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-route-popup", script);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string out = std::regex_replace(
      r.out, std::regex(R"(\{(?!00000000-0000-0000-0000-000000000000)[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F-]{21}\})"),
      "{ID}");
  EXPECT_EQ(out, kytest::ReadWholeFile(kHere / "route_popup.expected"));
}

// Texts that are no numbers typed into the dimension popup (route_popup_typed.kys): "abc" and
// "0x10" are each named in a box and nothing is applied (before, both were dropped without a
// word); 1200 is applied as typed, the route stored with point 1 at (1200, 0, 0).
TEST(RouteCmdSession, APopupValueThatIsNoNumberIsNamed) {
  std::string script = kytest::ReadWholeFile(kHere / "route_popup_typed.kys");
  ASSERT_FALSE(script.empty());
  const std::string data = (std::filesystem::path(KY_SOURCE_DIR) / "tests/data/Ductora").string();
  for (size_t at = script.find("@DATA@"); at != std::string::npos; at = script.find("@DATA@"))
    script.replace(at, 6, data);
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-route-popup-typed", script);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("box: \"The value \\\"abc\\\" is no number: nothing is applied.\" [kyhost] -> 1\n"
                       "box: \"The value \\\"0x10\\\" is no number: nothing is applied.\" [kyhost] -> 1\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("log: point 1 (1200 0 0) flags 0x0 out 4 in 2\n"), std::string::npos) << r.out;
}

// The wizard's frame: page 1 of a new route, Back to page 0 with the fitting-code switch, F1,
// Next twice to the routing page, the hook's undo key and the close box.
TEST(RouteCmdSession, TheWizardFrameMovesBetweenPagesEndToEnd) {
  std::string script = kytest::ReadWholeFile(kHere / "route_wizard_frame.kys");
  ASSERT_FALSE(script.empty());
  const std::string data = (std::filesystem::path(KY_SOURCE_DIR) / "tests/data/Ductora").string();
  for (size_t at = script.find("@DATA@"); at != std::string::npos; at = script.find("@DATA@"))
    script.replace(at, 6, data);
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-route-wizard-frame", script);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string out = std::regex_replace(
      r.out, std::regex(R"(\{(?!00000000-0000-0000-0000-000000000000)[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F-]{21}\})"),
      "{ID}");
  EXPECT_EQ(out, kytest::ReadWholeFile(kHere / "route_wizard_frame.expected"));
}

// The routing page: typed and keyed coordinates, bending, a direction, a cancelled measure,
// a dimension edited through the popup, undo and redo, OK; the route read back.
TEST(RouteCmdSession, TheRoutingPageRoutesAPipelineEndToEnd) {
  std::string script = kytest::ReadWholeFile(kHere / "route_routing_page.kys");
  ASSERT_FALSE(script.empty());
  const std::string data = (std::filesystem::path(KY_SOURCE_DIR) / "tests/data/Ductora").string();
  for (size_t at = script.find("@DATA@"); at != std::string::npos; at = script.find("@DATA@"))
    script.replace(at, 6, data);
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-routing-page", script);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string out = std::regex_replace(
      r.out, std::regex(R"(\{(?!00000000-0000-0000-0000-000000000000)[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F-]{21}\})"),
      "{ID}");
  EXPECT_EQ(out, kytest::ReadWholeFile(kHere / "route_routing_page.expected"));
}

} // namespace
