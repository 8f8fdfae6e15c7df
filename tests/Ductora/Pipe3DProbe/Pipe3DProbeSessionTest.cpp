// The 3D pipe command's pick loop end to end: kyhost plays a session through the Pipe3DProbe
// plug-in, whose logging dialogs print every call the command makes to them, and what it
// prints is compared with the expected text kept beside the session.
#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <filesystem>
#include <string>

namespace {

const std::filesystem::path kHere = std::filesystem::path(KY_SOURCE_DIR) / "tests/Ductora/Pipe3DProbe";

TEST(Pipe3DProbeSession, PickLoopAndPreviewPrintAsExpected) {
  const std::string script = kytest::ReadWholeFile(kHere / "pipe3d_probe.kys");
  ASSERT_FALSE(script.empty());
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-pipe3d-probe", script);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, kytest::ReadWholeFile(kHere / "pipe3d_probe.expected"));
}

} // namespace
