// The fitting types page and the fitting preview window end to end: kyhost plays the session
// through the RouteProbe plug-in and what it prints is compared with the expected text kept
// beside the session.
#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <filesystem>
#include <string>

namespace {

const std::filesystem::path kPagesHere = std::filesystem::path(KY_SOURCE_DIR) / "tests/Ductora/RouteProbe";

TEST(RouteProbeSession, TheFittingPagesPlayAsExpected) {
  std::string script = kytest::ReadWholeFile(kPagesHere / "route_fitting_pages.kys");
  ASSERT_FALSE(script.empty());
  const std::string data = (std::filesystem::path(KY_SOURCE_DIR) / "tests/data/Ductora").string();
  for (size_t at = script.find("@DATA@"); at != std::string::npos; at = script.find("@DATA@"))
    script.replace(at, 6, data);
  // The saved document goes to a folder of this run's own, and is named as the session names it;
  // the run's own files (its database) by @RUN@.
  const std::filesystem::path folder = kytest::TestFolder("kyhost-route-fitting-pages-doc");
  std::filesystem::create_directories(folder);
  const std::string saved = "/tmp/kyhost-route-fitting-pages.kyd";
  const std::string mine = (folder / "pages.kyd").string();
  for (size_t at = script.find(saved); at != std::string::npos; at = script.find(saved, at + mine.size()))
    script.replace(at, saved.size(), mine);
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-route-fitting-pages", script);
  std::filesystem::remove_all(folder);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(kytest::WithoutMadeIds(kytest::WithPaths(r.out, {{mine, saved}, {r.folder, "@RUN@"}}), script),
            kytest::ReadWholeFile(kPagesHere / "route_fitting_pages.expected"));
}

} // namespace
