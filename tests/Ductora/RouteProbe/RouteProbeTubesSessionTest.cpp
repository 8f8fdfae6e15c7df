// Tubes built along a route end to end: kyhost plays the session through the RouteProbe
// plug-in and what it prints is compared with the expected text kept beside the session.
#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <filesystem>
#include <map>
#include <regex>
#include <string>

namespace {

const std::filesystem::path kTubesHere = std::filesystem::path(KY_SOURCE_DIR) / "tests/Ductora/RouteProbe";

// The ids the host makes differ from run to run: each one the script does not name becomes
// {#1}, {#2}, ... in the order of its first appearance.
std::string WithoutMadeTubeIds(const std::string& out, const std::string& script) {
  static const std::regex guid("\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}");
  std::map<std::string, std::string> made;
  std::string result;
  std::string::const_iterator from = out.begin();
  for (std::sregex_iterator it(out.begin(), out.end(), guid), end; it != end; ++it) {
    const std::string id = it->str();
    result.append(from, out.begin() + it->position());
    if (script.find(id) != std::string::npos) {
      result += id;
    } else {
      auto [entry, added] = made.emplace(id, "");
      if (added)
        entry->second = "{#" + std::to_string(made.size()) + "}";
      result += entry->second;
    }
    from = out.begin() + it->position() + it->length();
  }
  result.append(from, out.end());
  return result;
}

// Route L with the elbow: two tubes bound to it, a second build that makes none, the assembly
// and a tube's path block.
TEST(RouteProbeSession, TubesAlongLAreBuiltBoundAndListedAsExpected) {
  std::string script = kytest::ReadWholeFile(kTubesHere / "route_tubes.kys");
  ASSERT_FALSE(script.empty());
  const std::string data = (std::filesystem::path(KY_SOURCE_DIR) / "tests/data/Ductora").string();
  for (size_t at = script.find("@DATA@"); at != std::string::npos; at = script.find("@DATA@"))
    script.replace(at, 6, data);
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-route-tubes", script);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(WithoutMadeTubeIds(r.out, script), kytest::ReadWholeFile(kTubesHere / "route_tubes.expected"));
}

} // namespace
