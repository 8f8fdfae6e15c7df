// Bending data from dialog 1006 in a kyhost session: a pick along X fixes (300,0,0); then, in
// the XY plane mode, a pick at (300,200,0) makes the bend of axis radius 50. That pick lies on
// the first leg of the L-step, so its second leg has no length. The export, once in each format, must
// carry the three points of the pipe (not the corner and moving rows that coincide with the
// last point), and no pick may claim that the segments have no fillet angle. The files left in
// the session's temporary folder are compared with golden texts formatted independently from
// hand-worked values (tests/data/bending).
#include <gtest/gtest.h>

#include "KyhostRun.h"
#include "Pipe3DSessionScript.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

bool Shows(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }

const std::filesystem::path kData = std::filesystem::path(KY_SOURCE_DIR) / "tests/data/bending";

TEST(Pipe3DCreateBendingSession, PlaneModePicksExportThePipesOwnPoints) {
  const std::string pipe = "{3E1B1D00-0000-4000-8000-00000000007D}";
  // Along X, then X and Y checked: the XY plane mode with its corner row.
  const std::string script =
      Pipe3DSessionScript(pipe, "answer move c=300,0,0\nanswer pick p=300,0,0\n"
                                "ui click 1006/tb:1065\n"
                                "answer move c=300,200,0\nanswer pick p=300,200,0\n"
                                // Step format, then point format in world coordinates, both as text files.
                                "ui click 1006/tb:1617\nui click 1102/1210\nui click 1102/1\n"
                                "ui click 1006/tb:1617\nui click 1102/1\n"
                                "ui click 1006/1\n");

  const std::filesystem::path dir = kytest::TestFolder("kyhost-pipe3d-bending");
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "machine");
  setenv("KYWIN_MACHINE", (dir / "machine").c_str(), 1);
  const kytest::KyhostRun r = kytest::RunKyhostIn(dir, script);
  unsetenv("KYWIN_MACHINE");
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_FALSE(Shows(r.out, "There is no fillet angle between segments.")) << r.out;
  EXPECT_FALSE(Shows(r.out, "Export of Bending Machine Data failed.")) << r.out;
  // The stored pipe is the same three points: end (300,200,0) entered along -Y.
  EXPECT_TRUE(Shows(r.out, "call ExecuteCreatePipeDialog -> 1\n  1: point (0, 0, 0)\n  2: vector (1, 0, 0)\n"
                           "  3: point (300, 200, 0)\n  4: vector (0, -1, 0)\n  5: number 0\n"
                           "  6: number 478.53981"))
      << r.out;

  std::vector<std::filesystem::path> texts;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "machine" / "Temp"))
    if (entry.path().extension() == ".txt")
      texts.push_back(entry.path());
  ASSERT_EQ(texts.size(), 2u) << r.out;
  // Two files of one session: told apart by their contents, not their names.
  std::vector<std::string> got;
  for (const auto& text : texts)
    got.push_back(kytest::ReadWholeFile(text));
  const std::string steps = kytest::ReadWholeFile(kData / "steps_l_bend.txt");
  const std::string points = kytest::ReadWholeFile(kData / "points_l_bend.txt");
  EXPECT_EQ(std::count(got.begin(), got.end(), steps), 1);
  EXPECT_EQ(std::count(got.begin(), got.end(), points), 1);
  std::filesystem::remove_all(dir);
}

} // namespace
