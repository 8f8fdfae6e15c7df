// The actions that take a path read it as typed: the rest of the line, or one quoted text
// without its quotes. A quoted path used to keep its quotes, so `doc-save "a b/c d.kyd"` made a
// folder named `"a b` and `doc-save ""` a file named `""`, without a word.
#include <gtest/gtest.h>

#include "KyhostRun.h"
#include "ShellQuoted.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A folder of the test's own with the inputs the cases read, each in a folder whose name holds
// a blank; kyhost runs in it, so that a relative path and a stray file land there.
class QuotedPaths : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = kytest::TestFolder("kyhost-quoted");
    Fresh();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The folder as each case finds it: the inputs, and nothing an earlier case wrote.
  void Fresh() {
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "sp ace");
    std::ofstream(dir_ / "sp ace" / "e.kys") << "echo played\n";
    fs::create_directories(dir_ / "s t");
    fs::copy_file(fs::path(KY_SOURCE_DIR) / "examples" / "drafting-standards.xml", dir_ / "s t" / "standards.xml");
    fs::create_directories(dir_ / "f f");
    fs::copy_file(fs::path(KY_FORMS_DIR) / "Simple.xlsx", dir_ / "f f" / "Simple.xlsx");
    fs::create_directories(dir_ / "d d");
  }

  kytest::KyhostRun Run(const std::string& script) {
    const fs::path file = dir_ / "session.kys";
    std::ofstream(file, std::ios::binary) << script;
    const std::string cmd = "cd " + kytest::ShellQuoted(dir_.string()) + " && " +
                            kytest::ShellQuoted((fs::path(KY_BIN_DIR) / "kyhost").string()) + " --out " +
                            kytest::ShellQuoted((dir_ / "run").string()) + " session.kys >out 2>err";
    const int status = std::system(cmd.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, kytest::ReadWholeFile(dir_ / "out"),
            kytest::ReadWholeFile(dir_ / "err"), dir_.string()};
  }

  // The files and folders under the test's folder that a run made: none may hold a quote.
  std::vector<std::string> NamesWithQuotes() const {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir_))
      if (entry.path().filename().string().find('"') != std::string::npos)
        names.push_back(entry.path().string());
    return names;
  }

  fs::path dir_;
};

// A path as one quoted text of a script, its backslashes and quotes escaped, wherever the tree
// and the temporary folder are.
std::string Quoted(const fs::path& path) {
  std::string text = "\"";
  for (const char c : path.string()) {
    if (c == '\\' || c == '"')
      text += '\\';
    text += c;
  }
  return text + '"';
}

// A drawing with a specification of one record, which the two exports write.
const std::string kSpecification = "host kind 1\nhost type 32768\nhost flags 0x400000\n"
                                   "host standards " +
                                   std::string(KY_SOURCE_DIR) +
                                   "/examples/drafting-standards.xml\n"
                                   "doc-new Pump drawing\nload Tabulon\nspc doc\nspc record 1\n"
                                   "spc set 1 Partition 4\nspc set 1 Name \"Washer 10\"\n";

TEST_F(QuotedPaths, AQuotedPathNamesTheFileTheUserMeant) {
  const std::string bin = Quoted(fs::path(KY_BIN_DIR) / "Cogwise.so");
  const struct {
    const char* action;
    std::string script;
    std::string shows;   // in the output
    std::string written; // a file the run made, relative to the test's folder ("" none)
  } cases[] = {
      {"doc-save", "doc-new A\ndoc-save \"a b/c d.kyd\"\n", "wrote " + (dir_ / "a b/c d.kyd").string() + "\n",
       "a b/c d.kyd"},
      {"doc-save unquoted, as it stands", "doc-new A\ndoc-save a b/u v.kyd\n", "", "a b/u v.kyd"},
      {"doc-open", "doc-new Quoted\ndoc-save \"a b/c d.kyd\"\ndoc-close\ndoc-open \"a b/c d.kyd\"\ndoc-print\n",
       "document \"Quoted\"\n", ""},
      {"play", "play \"sp ace/e.kys\"\n", "played\n", ""},
      {"load and unload", "load " + bin + "\ncalc new spur-design\nunload " + bin + "\n", "", ""},
      {"host standards", "host standards \"s t/standards.xml\"\n", "", ""},
      {"excel save", kSpecification + "spc export 1\nexcel save \"a b/w x.xlsx\"\n", "excel: saved 1 sheet(s)\n",
       "a b/w x.xlsx"},
      {"answer file", kSpecification + "answer file \"d d/e f.dbf\"\nspc export 3\n", "spc: export 3 result 1\n",
       "d d/e f.dbf"},
      {"answer file of a file named cancel", kSpecification + "answer file \"cancel\"\nspc export 3\n",
       "spc: export 3 result 1\n", "cancel.dbf"},
      {"host drive",
       kSpecification + "host drive Q " + Quoted(dir_ / "d d") + "\nanswer file Q:\\e.dbf\nspc export 3\n",
       "spc: export 3 result 1\n", "d d/e.dbf"},
      {"host folder",
       "host folder 33 " + Quoted(dir_ / "f f" / "Simple.xlsx") + "\n" + kSpecification +
           "spc export 1\nexcel save w.xlsx\n",
       "spc: export 1 result 1\n", "w.xlsx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    const kytest::KyhostRun run = Run(c.script);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.out;
    EXPECT_NE(run.out.find(c.shows), std::string::npos) << run.out;
    if (!c.written.empty()) {
      EXPECT_TRUE(fs::is_regular_file(dir_ / c.written)) << c.written;
    }
    EXPECT_EQ(NamesWithQuotes(), std::vector<std::string>());
    Fresh();
  }
}

// An empty path names no file: refused with the action's name before anything is written.
TEST_F(QuotedPaths, AnEmptyPathIsRefused) {
  const struct {
    const char* line;
    const char* message;
  } cases[] = {
      {"doc-save \"\"", "doc-save needs a path, not an empty text"},
      {"doc-open \"\"", "doc-open needs a path, not an empty text"},
      {"play \"\"", "play needs a script path, not an empty text"},
      {"load \"\"", "load needs a plug-in path, not an empty text"},
      {"unload \"\"", "unload needs a plug-in name, not an empty text"},
      {"excel save \"\"", "excel save needs PATH, not an empty text"},
      {"answer file \"\"", "answer file needs a path or cancel, not an empty text"},
      {"host standards \"\"", "host standards needs a file, not an empty text"},
      {"host drive Q \"\"", "host drive needs a drive letter and a folder, not an empty text"},
      {"host folder 33 \"\"", "host folder needs an id and a path, not an empty text"},
      {"table-template 1 file \"\"", "table-template needs NODE file PATH, not an empty text"},
      {"spc view \"\"", "spc view takes [PATH], not an empty text (without PATH it views the active document)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const kytest::KyhostRun run = Run("doc-new A\nload Tabulon\nspc doc\n" + std::string(c.line) + "\necho never\n");
    EXPECT_EQ(run.exitCode, 2) << run.out;
    EXPECT_EQ(run.err, "session.kys:4: " + std::string(c.message) + "\n");
    EXPECT_EQ(run.out.find("never"), std::string::npos) << run.out;
    EXPECT_EQ(NamesWithQuotes(), std::vector<std::string>());
    Fresh();
  }
}

// A quoted path is one text: more after it, or a backslash that is no escape (a Windows path whose
// "\n" would be a line feed), is refused rather than read as another file.
TEST_F(QuotedPaths, AQuotedPathIsOneTextWithItsBackslashesDoubled) {
  const struct {
    const char* line;
    const char* message;
  } cases[] = {
      {"doc-save \"a b\" c.kyd", "doc-save: a quoted path is the whole rest of the line, not '\"a b\" c.kyd'"},
      {"answer file \"C:\\dir\\new.dbf\"",
       "answer file: a backslash in a quoted path is written \\\\ (or leave the path unquoted), not '\\d' as in "
       "'\"C:\\dir\\new.dbf\"'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const kytest::KyhostRun run = Run("doc-new A\n" + std::string(c.line) + "\n");
    EXPECT_EQ(run.exitCode, 2) << run.out;
    EXPECT_EQ(run.err, "session.kys:2: " + std::string(c.message) + "\n");
  }
  const kytest::KyhostRun doubled =
      Run(kSpecification + "host drive Q " + Quoted(dir_ / "d d") + "\nanswer file \"Q:\\\\e f.dbf\"\nspc export 3\n");
  EXPECT_EQ(doubled.exitCode, 0) << doubled.err;
  EXPECT_TRUE(fs::is_regular_file(dir_ / "d d" / "e f.dbf"));
}

} // namespace
