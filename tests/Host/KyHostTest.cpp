// kyhost end to end: scripts run through the real program, output and exit code checked.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct RunResult {
  int exitCode;
  std::string out;
  std::string err;
};

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class KyHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bin_ = KY_BIN_DIR;
    dir_ = fs::temp_directory_path() / ("kyhost-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                        "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  RunResult Run(const std::string& script, const std::string& extraArgs = {}) {
    fs::path file = dir_ / "session.kys";
    std::ofstream(file, std::ios::binary) << script;
    std::string cmd = (bin_ / "kyhost").string() + " " + (extraArgs.empty() ? file.string() : extraArgs) + " >" +
                      (dir_ / "out").string() + " 2>" + (dir_ / "err").string();
    int status = std::system(cmd.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(dir_ / "out"), ReadFile(dir_ / "err")};
  }

  fs::path bin_;
  fs::path dir_;
};

TEST_F(KyHostTest, GoodScriptLoadsAndUnloadsThePlugin) {
  RunResult r = Run(
      "# a comment, then a blank line\n"
      "\n"
      "echo start\n"
      "load KyHostFixture\n"
      "echo loaded\n"
      "unload kyhostfixture.dll\n"
      "load KyHostFixture.so\n"
      "echo end\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "start\n"
            "debug: fixture: process attach\n"
            "debug: fixture: KYRInit\n"
            "loaded\n"
            "debug: fixture: KYRUnInit\n"
            "debug: fixture: process detach\n"
            "debug: fixture: process attach\n"
            "debug: fixture: KYRInit\n"
            "end\n"
            "debug: fixture: KYRUnInit\n"
            "debug: fixture: process detach\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(KyHostTest, ScriptErrorsNameFileAndLineAndExitWithTwo) {
  struct Case {
    const char* script;
    int line;
    const char* message;
  } cases[] = {
      {"echo a\nfrobnicate now\necho never\n", 2, "unknown action 'frobnicate'"},
      {"load NoSuchPlugin\n", 1, "cannot load plug-in 'NoSuchPlugin'"},
      {"\n\nunload KyHostFixture\n", 3, "no plug-in 'KyHostFixture' is loaded"},
      {"load KyHostFixture\nload KyHostFixture\n", 2, "plug-in 'KyHostFixture' is already loaded"},
      {"load\n", 1, "load needs a plug-in path"},
      {"load KyCore\n", 1, "'KyCore' has no KYRInit: not a plug-in"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    RunResult r = Run(c.script);
    EXPECT_EQ(r.exitCode, 2);
    std::string expected = (dir_ / "session.kys").string() + ":" + std::to_string(c.line) + ": " + c.message + "\n";
    EXPECT_EQ(r.err, expected);
    EXPECT_EQ(r.out.find("never"), std::string::npos);
  }
}

TEST_F(KyHostTest, PluginStillLoadedAfterAnErrorIsUnloaded) {
  RunResult r = Run("load KyHostFixture\nbogus\n");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out,
            "debug: fixture: process attach\ndebug: fixture: KYRInit\n"
            "debug: fixture: KYRUnInit\ndebug: fixture: process detach\n");
}

TEST_F(KyHostTest, HelpListsTheActions) {
  RunResult r = Run("", "--help");
  EXPECT_EQ(r.exitCode, 0);
  for (const char* action : {"load PATH", "unload NAME", "echo TEXT"}) EXPECT_NE(r.out.find(action), std::string::npos) << action;
}

TEST_F(KyHostTest, MissingScriptFileIsAnError) {
  RunResult r = Run("", (dir_ / "absent.kys").string());
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("cannot open script"), std::string::npos);
}

}  // namespace
