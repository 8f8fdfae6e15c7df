// Words are taken as typed. A backslash inside quotes escapes a quote, a backslash or an n (a line
// feed) and nothing else: before, `"C:\parts\new\table"` lost its backslashes and stored a line
// feed without a word. The paths among words (`table-template NODE file PATH`, `spc view PATH`)
// are read as the rest-of-line paths are, and a `file` without a path is refused rather than
// taken for a template of one cell. A message box of a choice that no `answer box` answered
// took its default button silently; a note now says so.
#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

const fs::path kWordsSource = KY_SOURCE_DIR;

// A folder of the test's own (its name holds a blank) with a table template in a folder whose
// name holds one too; kyhost runs in it.
class QuotedWords : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = kytest::TestFolder("kyhost words");
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "t t");
    fs::copy_file(kWordsSource / "examples" / "tables" / "spec-first.txt", dir_ / "t t" / "first.txt");
  }
  void TearDown() override { fs::remove_all(dir_); }

  kytest::KyhostRun Run(const std::string& script) {
    return kytest::RunKyhostIn(dir_, script,
                               "--out " + kytest::ShellQuoted((dir_ / "run").string()) + " " +
                                   kytest::ShellQuoted((dir_ / "session.kys").string()));
  }

  fs::path dir_;
};

const std::string kHeld = "doc-new D\nload Tabulon\nspc doc\nspc record 1\n";

// One rule for every quoted word: the action that read it is named, with the word as typed.
TEST_F(QuotedWords, ABackslashThatEscapesNothingIsRefusedNamingTheAction) {
  const std::string rule = "a backslash inside quotes stands before \\\" (a quote), \\\\ (a backslash) or \\n (a line "
                           "feed) only, not '\\";
  const struct {
    std::string line;
    std::string message;
  } cases[] = {
      {"spc set 1 Name \"C:\\parts\\new\\table\"",
       "spc: " + rule + "p' as in '\"C:\\parts\\new\\table\"': write \\\\ for a backslash"},
      // A character of two bytes is named whole.
      {"spc set 1 Name \"a\\ж\"", "spc: " + rule + "ж' as in '\"a\\ж\"': write \\\\ for a backslash"},
      {"spc prop DrawingName \"a\\b\"", "spc: " + rule + "b' as in '\"a\\b\"': write \\\\ for a backslash"},
      {"object-add {3E1B1D00-0000-4000-8000-000000000001} {00000001-0016-AAAA-AAAA-050B00000000} "
       "Name=\"d:\\temp\\x\"",
       "object-add: " + rule + "t' as in '\"d:\\temp\\x\"': write \\\\ for a backslash"},
      {"doc-new \"a\\qb\"", "doc-new: " + rule + "q' as in '\"a\\qb\"': write \\\\ for a backslash"},
      {"load Cogwise\ncalc new spur-design\ncalc set kyr_Name \"My\\gear\"",
       "calc set: " + rule + "g' as in '\"My\\gear\"': write \\\\ for a backslash"},
      // The paths among words, as the rest-of-line paths.
      {"table-template 1 file \"a\\b.txt\"",
       "table-template: a backslash in a quoted path is written \\\\ (or leave the path unquoted), not '\\b' as in "
       "'\"a\\b.txt\"'"},
      {"spc view \"a\\b.kyd\"",
       "spc view: a backslash in a quoted path is written \\\\ (or leave the path unquoted), not '\\b' as in "
       "'\"a\\b.kyd\"'"},
      {"table-template 1 file", "table-template needs NODE file PATH"},
      {"table-template 1 file \"\"", "table-template needs NODE file PATH, not an empty text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const kytest::KyhostRun run = Run(kHeld + c.line + "\necho never\n");
    EXPECT_EQ(run.exitCode, 2) << run.out;
    const int line = 5 + static_cast<int>(std::count(c.line.begin(), c.line.end(), '\n'));
    EXPECT_EQ(run.err, (dir_ / "session.kys").string() + ":" + std::to_string(line) + ": " + c.message + "\n");
    EXPECT_EQ(run.out.find("never"), std::string::npos) << run.out;
  }
}

// Doubled backslashes and unquoted words keep every backslash; \n stays a line feed.
TEST_F(QuotedWords, BackslashesAreKeptAsTyped) {
  const kytest::KyhostRun run = Run(kHeld + "spc set 1 Name \"C:\\\\parts\\\\table\"\n"
                                            "spc record 2\nspc set 2 Name C:\\parts\\new\n"
                                            "spc record 3\nspc set 3 Name \"C:\\new\"\n"
                                            "spc print\n"
                                            "doc-new C:\\a\\b\ndoc-print\n"
                                            "load Cogwise\ncalc new spur-design\ncalc set kyr_Name \"My\\\\gear\"\n"
                                            "calc print kyr_Name\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("field 5: type 9 \"C:\\parts\\table\"\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("field 5: type 9 \"C:\\parts\\new\"\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("field 5: type 9 \"C:\new\"\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("document \"C:\\\\a\\\\b\"\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("kyr_Name = My\\gear\n"), std::string::npos) << run.out;
}

// The path after `file` is the rest of the line, blanks and all, or one quoted text; a quoted
// "file" is the cells of a template.
TEST_F(QuotedWords, ATemplateFilePathIsTheRestOfTheLine) {
  const std::string file = (dir_ / "t t" / "first.txt").string();
  std::string quoted = "\"";
  for (const char c : file)
    quoted += std::string(c == '\\' || c == '"' ? "\\" : "") + c;
  const kytest::KyhostRun run = Run("table-template 1 file " + file + "\ntable-template 2 file " + quoted +
                                    "\"\ntable-template 3 \"file\"\necho done\n");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("done\n"), std::string::npos) << run.out;
}

// The 3D pipe dialog's "Delete last segment?" (yes and no, Yes the default): unanswered it takes
// Yes and a note says so; an answer queued takes no note, nor does a box of one button.
TEST_F(QuotedWords, ABoxOfAChoiceNobodyAnsweredSaysSo) {
  const std::string made =
      "host kind 1\nhost type 8192\nload Ductora\ndoc-new Pipes 3D\n"
      "object-add {3E1B1D00-0000-4000-8000-00000000007E} {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5} "
      "strTheName=\"PipeWithInternalCone\" strTheType=\"Pipe\" strTheSubType=\"Standard\" rDn=20 rW=2 "
      "pntEnd=point:0,0,0 vecEnd=vector:1,0,0\n"
      "part-set {3E1B1D00-0000-4000-8000-00000000007E} placement 0,0,0 1,0,0 0,1,0\n";
  const std::string pipe = made + "answer move c=300,0,0\nanswer pick p=300,0,0\nui click 1006/tb:1065\n"
                                  "answer move c=300,200,0\nanswer pick p=300,200,0\n";
  const std::string call = "ui click 1006/tb:1081\nui click 1006/2\ncall ExecuteCreatePipeDialog on "
                           "{3E1B1D00-0000-4000-8000-00000000007E} point:0,0,0 vector:0,0,0 point:0,0,0 "
                           "vector:0,0,0 0 0\n";
  const std::string box = "box: \"Delete last segment?\" [Velmara] -> ";
  const struct {
    const char* answer;
    std::string shows;
  } cases[] = {
      {"", box + "6\nnote: no answer box was queued: the box took its default button, Yes (6)\n"},
      {"answer box yes\n", box + "6\ncall "},
      {"answer box no\n", box + "7\ncall "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    const kytest::KyhostRun run = Run(pipe + c.answer + call);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find(c.shows), std::string::npos) << run.out;
  }
  // A box of one button has nothing to choose: a first segment below the minimum straight.
  const kytest::KyhostRun ok =
      Run(made + "answer move c=10,0,0\nanswer pick p=10,0,0\nui click 1006/2\n" + call.substr(call.find("call ")));
  EXPECT_NE(ok.out.find("box: \"The length of segment must be not less than 40.0000 .\" [kyhost] -> 1\n"),
            std::string::npos)
      << ok.out;
  EXPECT_EQ(ok.out.find("note: no answer box"), std::string::npos) << ok.out;
  const std::string reference = kytest::ReadWholeFile(kWordsSource / "docs" / "kyhost.md");
  EXPECT_NE(reference.find("(`note: no answer box was queued: the box took its default button, Yes (6)`)"),
            std::string::npos);
}

// A value is one quoted text or none: `calc set kyr_Name "Pinion" "and gear"` set the name to
// "Pinion" and dropped the rest without a word; it is refused now, naming what was typed. A title
// is the rest of the line as typed unless it opens with a quote: `doc-new Flange 2" pipe` keeps its
// inch mark, where reading it as words refused it for a quote that closes nothing.
TEST_F(QuotedWords, AValueIsOneQuotedTextAndATitleIsTakenAsTyped) {
  const kytest::KyhostRun two =
      Run("load Cogwise\ncalc new spur-design\ncalc set kyr_Name \"Pinion\" \"and gear\"\ncalc print kyr_Name\n");
  EXPECT_EQ(two.exitCode, 2) << two.out;
  EXPECT_NE(two.err.find(":3: calc set: '\"Pinion\" \"and gear\"' is no one quoted text: write a quote inside it as "
                         "\\\""),
            std::string::npos)
      << two.err;
  const kytest::KyhostRun one =
      Run("load Cogwise\ncalc new spur-design\ncalc set kyr_Name \"Pinion \\\"and\\\" gear\"\ncalc print kyr_Name\n"
          "doc-new Flange 2\" pipe\ndoc-print\ndoc-new \"Flange 2\\\" pipe\"\ndoc-print\n");
  EXPECT_EQ(one.exitCode, 0) << one.err;
  EXPECT_NE(one.out.find("kyr_Name = Pinion \"and\" gear\n"), std::string::npos) << one.out;
  const std::string title = "document \"Flange 2\\\" pipe\"";
  const size_t first = one.out.find(title);
  EXPECT_NE(first, std::string::npos) << one.out;
  EXPECT_NE(one.out.find(title, first + 1), std::string::npos) << "the quoted title alike: " << one.out;
}

} // namespace
