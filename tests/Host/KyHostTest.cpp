// kyhost end to end: scripts run through the real program, output and exit code checked.
#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using RunResult = kytest::KyhostRun;
std::string ReadFile(const fs::path& p) { return kytest::ReadWholeFile(p); }
std::string Quote(const fs::path& path) { return kytest::ShellQuoted(path.string()); }

class KyHostTest : public ::testing::Test {
protected:
  void SetUp() override {
    bin_ = KY_BIN_DIR;
    dir_ = fs::temp_directory_path() /
           ("kyhost-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  RunResult Run(const std::string& script, const std::string& extraArgs = {}) {
    return kytest::RunKyhostIn(dir_, script, extraArgs);
  }

  fs::path bin_;
  fs::path dir_;
};

// A quoted path reaches the program as one word however it is spelled: a TMPDIR with a blank
// split the script's path in two, one with a quote ended the quoting early.
TEST(ShellQuoted, TheShellPassesEveryWordOnAsItStands) {
  for (const std::string word : {"plain", "", "a b", "it's", "'", "$(id) `id` $HOME", "back\\slash \"q\"", "tab\tx"}) {
    FILE* pipe = ::popen(("printf '%s' " + kytest::ShellQuoted(word)).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string passed;
    char buffer[256];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      passed.append(buffer, n);
    EXPECT_EQ(::pclose(pipe), 0) << word;
    EXPECT_EQ(passed, word);
  }
}

TEST(ShellQuoted, EachWordOfALineReachesTheProgramAsOneArgument) {
  FILE* pipe = ::popen(("printf '[%s]' " + kytest::ShellWords({"a b", "it's", "", "$x `id`"})).c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string passed;
  char buffer[256];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    passed.append(buffer, n);
  EXPECT_EQ(::pclose(pipe), 0);
  EXPECT_EQ(passed, "[a b][it's][][$x `id`]");
}

TEST_F(KyHostTest, GoodScriptLoadsAndUnloadsThePlugin) {
  RunResult r = Run("# a comment, then a blank line\n"
                    "\n"
                    "echo start\n"
                    "load KyHostFixture\n"
                    "echo loaded\n"
                    "unload kyhostfixture.dll\n"
                    "load KyHostFixture.so\n"
                    "echo end\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "start\n"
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

// A part's port workplane is a point with its direction; object-param replaces it.
TEST_F(KyHostTest, ObjectsTakePointsWithADirectionAndHaveTheirParametersSet) {
  const std::string part = "{0000A000-0000-0000-0000-000000000000} ";
  RunResult r = Run("doc-new M\n"
                    "object-add " +
                    part +
                    "{EB98CA4F-8D76-4D9C-B792-C7A589D93EC5} WP3=pointdir:-30,0,0,1,0,0 n=5\n"
                    "object-param " +
                    part +
                    "WP3=pointdir:1,2,3,0,0,-1 m=\"x\"\n"
                    "part-print " +
                    part + "\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("  WP3: point (1, 2, 3) direction (0, 0, -1)\n"
                       "  n: number 5\n"
                       "  m: text \"x\"\n"),
            std::string::npos)
      << r.out;
  const struct {
    const char* line;
    const char* error;
  } bad[] = {
      {"object-add "
       "{0000A000-0000-0000-0000-000000000001} {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5} WP3=pointdir:1,2,3",
       "'1,2,3' is no point with a direction"},
      {"object-add {0000A000-0000-0000-0000-000000000001} {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5} "
       "WP3=pointdir:1,2,3,4,5",
       "is no point with a direction"},
      {"object-param {0000A000-0000-0000-0000-000000000009} a=1", "the document has no host object"},
      {"object-param {0000A000-0000-0000-0000-000000000009}", "object-param needs ID N=V..."},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.line);
    RunResult refused = Run(std::string("doc-new M\n") + c.line + "\n");
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find(c.error), std::string::npos) << refused.err;
  }
}

TEST_F(KyHostTest, DraftingStandardsThatAreNoXmlAreRefused) {
  const std::string path = (dir_ / "standards.xml").string();
  std::ofstream(path) << "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>";
  RunResult r = Run("host standards " + path + "\n");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("cannot take drafting standards '" + path + "': document type declarations are not accepted"),
            std::string::npos)
      << r.err;
}

// play runs another script's lines in place; an error in it names both places, and a script
// that plays itself stops at a fixed depth.
TEST_F(KyHostTest, PlayRunsAnotherScriptInPlace) {
  const std::string inner = (dir_ / "inner.kys").string();
  std::ofstream(inner) << "echo inner 1\n# a comment\ndb-folder Root caption=\"A root\"\necho inner 2\n";
  RunResult r = Run("echo before\nplay " + inner + "\ndb-folders\necho after\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "before\ninner 1\ninner 2\nfolder Root \"A root\" value 0\nafter\n");

  const std::string bad = (dir_ / "bad.kys").string();
  std::ofstream(bad) << "echo one\nfrobnicate\n";
  r = Run("play " + bad + "\necho never\n");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, (dir_ / "session.kys").string() + ":1: in " + bad + ":2: unknown action 'frobnicate'\n");
  EXPECT_EQ(r.out, "one\n");

  const std::string self = (dir_ / "self.kys").string();
  std::ofstream(self) << "play " + self + "\n";
  r = Run("play " + self + "\n");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("play nests deeper than 16 scripts"), std::string::npos) << r.err;
}

TEST_F(KyHostTest, ScriptErrorsNameFileAndLineAndExitWithTwo) {
  struct Case {
    const char* script;
    int line;
    const char* message;
  } cases[] = {
      {"echo a\nfrobnicate now\necho never\n", 2, "unknown action 'frobnicate'"},
      {"\n\nunload KyHostFixture\n", 3, "no plug-in 'KyHostFixture' is loaded"},
      {"load KyHostFixture\nload KyHostFixture\n", 2, "plug-in 'KyHostFixture' is already loaded"},
      {"load\n", 1, "load needs a plug-in path"},
      {"load KyCore\n", 1, "'KyCore' has no KYRInit: not a plug-in"},
      {"db-record A11CE Name Type 0\n", 1, "db-record needs NODE NAME TYPE STANDARD TEXT"},
      {"db-record A11CE Name Type x \"t\"\n", 1, "'x' is no drafting standard"},
      {"db-print 12345678901234567\n", 1, "'12345678901234567' is no node id (up to 16 hexadecimal digits)"},
      {"db-print 77\n", 1, "the host database has no styles object or table 77"},
      {"db-table 77\n", 1, "db-table needs NODE COLUMNS"},
      {"db-table 77 0\n", 1, "a table has 1 to 1000 columns, not 0"},
      {"db-table 77 2\ndb-table 77 3\n", 2, "node 77 has a table already"},
      {"db-row 77 1\n", 1, "node 77 has no table"},
      {"db-table 77 2\ndb-row 77 1\n", 2, "db-row needs 2 values, one per column, not 1"},
      {"db-table 77 2\ndb-row 77 1 x\n", 2, "'x' is no cell 2"},
      {"db-table 77 2\ndb-fail 77 erase\n", 2, "db-fail takes insert, delete or write, not 'erase'"},
      {"db-fail 77 write\n", 1, "node 77 has no table"},
      {"db-table 77 2\ndb-fail 77 write -1\n", 2, "db-fail needs a count of 0 or more"},
      {"db-columns 77\n", 1, "db-columns needs NODE NAME..."},
      {"db-columns 77 a\n", 1, "node 77 has no table"},
      {"db-table 77 2\ndb-columns 77 a\n", 2, "node 77's table has 2 columns, not 1"},
      {"answer event\n", 1, "answer event needs NAME [N=V...]"},
      {"answer event a=1\n", 1, "answer event needs NAME [N=V...]"},
      {"answer event OnTouchObject x\n", 1, "a parameter needs NAME=VALUE, not 'x'"},
      {"answer edit\n", 1, "answer edit needs N=V... or cancel"},
      {"answer edit Dn\n", 1, "answer edit needs N=V... or cancel"},
      {"answer edit Dn=60 x\n", 1, "a parameter needs NAME=VALUE, not 'x'"},
      {"answer edit cancel Dn=60\n", 1, "answer edit needs N=V... or cancel"},
      {"db-folder\n", 1, "db-folder needs db-folder PATH [caption=TEXT] [value=N]"},
      {"db-folder a/b\n", 1, "cannot add folder 'a/b': it exists, its parent does not, or a name is empty"},
      {"db-folder a size=3\n", 1, "db-folder has no field 'size'"},
      {"db-folder a value=x\n", 1, "'x' is no folder value"},
      {"db-folder a\ndb-element a zz\n", 2, "'zz' is no element id (up to 16 hexadecimal digits)"},
      {"db-folder a\ndb-element a 1\ndb-element a 1\n", 3,
       "cannot add element 1: no such folder, the id is in use, or the picture size is not 0x0 or 1 to 4096 each way"},
      {"db-folder a\ndb-element a 1 picture=3\n", 2, "picture= takes WIDTHxHEIGHT, not '3'"},
      {"db-item 5 std90x2\n", 1,
       "cannot add item to element 5: there is no such element, or the picture size is not 0x0 or 1 to 4096 each way"},
      {"db-item 5\n", 1, "db-item needs db-item ID NAME [picture=WxH]"},
      {"db-folder a\ndb-element a 5\ndb-item 5 s size=1\n", 3, "db-item takes a picture= field only, not 'size=1'"},
      {"db-folder a\ndb-element a 5\ndb-item 5 s picture=0x4\n", 3,
       "cannot add item to element 5: there is no such element, or the picture size is not 0x0 or 1 to 4096 each way"},
      {"db-param\n", 1, "db-param needs db-param ID [N=V...]"},
      {"db-param 5 Dn=57\n", 1, "there is no element 5"},
      {"db-folder a\ndb-element a 5\ndb-param 5 Dn\n", 3, "a parameter needs NAME=VALUE, not 'Dn'"},
      {"db-folder a\ndb-element a 5\ndb-param 5 wp=pointdir:1,2\n", 3,
       "'1,2' is no point with a direction (x,y,z,dx,dy,dz)"},
      {"db-stamp 5 1\n", 1, "there is no element 5"},
      {"db-remove 5\n", 1, "there is no element 5"},
      {"browser-fail\n", 1, "browser-fail needs browser-fail link|remove [N]"},
      {"browser-fail erase\n", 1, "browser-fail needs browser-fail link|remove [N]"},
      {"browser-fail link -1\n", 1, "browser-fail needs a count of 0 or more, not '-1'"},
      {"answer browse\n", 1, "answer browse needs NODE... or cancel"},
      {"play\n", 1, "play needs a script path"},
      {"play /nonexistent/x.kys\n", 1, "cannot open script '/nonexistent/x.kys': No such file or directory"},
      {"materials\n", 1, "no material manager: the gear plug-in is not loaded"},
      {"materials x\n", 1, "'x' is no row"},
      {"materials 1 2\n", 1, "materials takes at most a ROW"},
      {"host standards /nonexistent/standards.xml\n", 1,
       "cannot open drafting standards '/nonexistent/standards.xml': No such file or directory"},
      {"doc-new A\ndoc-relate \"Nope\" 1\n", 2, "no open document 'Nope'"},
      {"doc-new A\ndoc-relate {zz} 1\n", 2, "'{zz}' is no document id (a braced GUID)"},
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

// A plug-in that does not load is named with the reason: the loader's for a file it refused, a
// folder, or the places where there is no such library.
TEST_F(KyHostTest, PluginsThatDoNotLoadSayWhy) {
  fs::create_directories(dir_ / "folder");
  std::ofstream(dir_ / "text.so") << "not a library\n";
  const std::string beside = fs::path(KY_BIN_DIR).string();
  const struct {
    std::string script;
    std::string message;
  } cases[] = {
      {"load NoSuchPlugin\n", "cannot load plug-in 'NoSuchPlugin': no library NoSuchPlugin or NoSuchPlugin.so beside "
                              "kyhost (" +
                                  beside + ")"},
      {"load " + (dir_ / "absent").string() + "\n", "cannot load plug-in '" + (dir_ / "absent").string() +
                                                        "': there is no file " + (dir_ / "absent").string() + " (nor " +
                                                        (dir_ / "absent").string() + ".so)"},
      {"load " + (dir_ / "folder").string() + "\n", "cannot load plug-in '" + (dir_ / "folder").string() + "': " +
                                                        (dir_ / "folder").string() + " is a folder, not a library"},
      {"load " + (dir_ / "text.so").string() + "\n",
       "cannot load plug-in '" + (dir_ / "text.so").string() + "': it is no library that loads here ("},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    RunResult r = Run(c.script, "--out " + Quote(dir_) + " " + Quote(dir_ / "session.kys"));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err.rfind((dir_ / "session.kys").string() + ":1: " + c.message, 0), 0u) << r.err;
  }
}

// A list of texts set by setting-list prints entry by entry and is kept in the settings file
// in the run folder when a document is saved; setting-list with no text makes an empty list.
TEST_F(KyHostTest, SettingListsAreKeptInTheRunFolder) {
  const std::string doc = (dir_ / "a.kyd").string();
  RunResult first = Run("setting-list Cogwise.dll SetsList_{X} \"Forces;41;54;55;\" \"\" \"Ось 1;7;\"\n"
                        "setting-list Cogwise.dll Active_{X}\n"
                        "setting Cogwise.dll CalculatorDebugMode 1\n"
                        "doc-new A\n"
                        "doc-save " +
                        doc + "\n");
  ASSERT_EQ(first.exitCode, 0) << first.err;
  RunResult second = Run("doc-open " + doc + "\nsettings-print\n");
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(second.out, "section \"Cogwise.dll\"\n"
                        "  Active_{X} = list of 0\n"
                        "  CalculatorDebugMode = 1\n"
                        "  SetsList_{X} = list of 3\n"
                        "    \"Forces;41;54;55;\"\n"
                        "    \"\"\n"
                        "    \"Ось 1;7;\"\n");
  RunResult bad = Run("setting-list Cogwise.dll\n");
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_NE(bad.err.find("setting-list needs SECTION NAME"), std::string::npos) << bad.err;
}

// The host profile's lists print newest first as the plug-ins read them; an unknown key has
// none. A host folder takes an id and a path.
TEST_F(KyHostTest, ProfileListsPrintAndHostFoldersAreSet) {
  RunResult r = Run("setting-list Specification NameParts \"Bolt\" \"Nut\"\n"
                    "profile-print Specification NameParts\n"
                    "profile-print Specification NameNone\n"
                    "host folder 41 /tmp/names.txt\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "profile \"Specification\" \"NameParts\": 2\n"
                   "  \"Bolt\"\n"
                   "  \"Nut\"\n"
                   "profile \"Specification\" \"NameNone\": 0\n");
  for (const char* bad : {"profile-print Specification\n", "host folder 41\n", "host folder x /tmp\n"}) {
    RunResult failed = Run(bad);
    EXPECT_EQ(failed.exitCode, 2) << bad;
  }
}

// Tables of the host database: rows by db-row, kept in the run folder's kyhost.db with a saved document
// and back after doc-open in a new run; a refused write leaves the table as it was.
TEST_F(KyHostTest, DatabaseTablesAreKeptInTheRunFolder) {
  const std::string doc = (dir_ / "a.kyd").string();
  RunResult first = Run("db-table A1 3\n"
                        "db-row A1 \"40Х\" 6 2.5\n"
                        "db-row A1 \"\" -1e-3 \"two words\"\n"
                        "db-record 2D0F6A8B3C5E7194 S T 1 \"x\"\n"
                        "doc-new A\n"
                        "doc-save " +
                        doc + "\n");
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_TRUE(fs::exists(dir_ / "kyhost.db"));
  RunResult second = Run("db-print\n"
                         "doc-open " +
                         doc +
                         "\n"
                         "db-print\n"
                         "db-print 2D0F6A8B3C5E7194\n");
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(second.out, "no tables\n"
                        "table 0xA1 \"Table\": 3 columns, 2 rows\n"
                        "  row 0: \"40Х\" 6 2.5\n"
                        "  row 1: \"\" -0.001 \"two words\"\n"
                        "db 0x2D0F6A8B3C5E7194: 1 records\n"
                        "  record \"S\" type \"T\" standard 0x1: \"x\"\n");

  std::ofstream(dir_ / "kyhost.db", std::ios::binary) << "KYHOSTDB";
  RunResult bad = Run("doc-open " + doc + "\n");
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_NE(
      bad.err.find("cannot read the database '" + (dir_ / "kyhost.db").string() + "': not a database file: 8 bytes"),
      std::string::npos)
      << bad.err;
}

// An element's child items and its template parameter set print with the folders and are
// kept in the run folder's kyhost.db when a document is saved; a set given again replaces the one
// before.
TEST_F(KyHostTest, ElementItemsAndParameterSetsAreKeptInTheRunFolder) {
  const std::string doc = (dir_ / "a.kyd").string();
  RunResult first =
      Run("db-folder T caption=Templates\n"
          "db-element T 49b23509cb5dfba9 name=\"Standard bends\"\n"
          "db-item 49b23509cb5dfba9 std90x2 picture=16x8\n"
          "db-item 49b23509cb5dfba9 \"std 45\"\n"
          "db-param 49b23509cb5dfba9 Dn=1\n"
          "db-param 49b23509cb5dfba9 Dn=57 strName=\"Bend\" wpEnd=pointdir:0,0,-2.5,0,0,1 pntA=point:1,2,3\n"
          "db-folders\n"
          "doc-new A\n"
          "doc-save " +
          doc + "\n");
  ASSERT_EQ(first.exitCode, 0) << first.err;
  const std::string listing = "folder T \"Templates\" value 0\n"
                              "  element 49b23509cb5dfba9 \"Standard bends\" text \"\" stamp 0 picture 0x0\n"
                              "item of 49b23509cb5dfba9 \"std90x2\" picture 16x8\n"
                              "item of 49b23509cb5dfba9 \"std 45\" picture 0x0\n"
                              "parameters of 49b23509cb5dfba9: Dn=57 strName=\"Bend\" wpEnd=pointdir:0,0,-2.5,0,0,1 "
                              "pntA=point:1,2,3\n";
  EXPECT_EQ(first.out, listing + "wrote " + doc + "\nwrote " + (dir_ / "kyhost.settings").string() + "\nwrote " +
                           (dir_ / "kyhost.db").string() + "\n");
  RunResult second = Run("doc-open " + doc + "\ndb-folders\n");
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(second.out, listing);
  // Removing the element takes its items and set with it.
  RunResult third = Run("doc-open " + doc + "\ndb-remove 49b23509cb5dfba9\ndb-folders\n");
  ASSERT_EQ(third.exitCode, 0) << third.err;
  EXPECT_EQ(third.out, "folder T \"Templates\" value 0\n");
}

TEST_F(KyHostTest, PluginStillLoadedAfterAnErrorIsUnloaded) {
  RunResult r = Run("load KyHostFixture\nbogus\n");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "debug: fixture: process attach\ndebug: fixture: KYRInit\n"
                   "debug: fixture: KYRUnInit\ndebug: fixture: process detach\n");
}

TEST_F(KyHostTest, HelpListsTheActions) {
  RunResult r = Run("", "--help");
  EXPECT_EQ(r.exitCode, 0);
  for (const char* action : {"load PATH",
                             "unload NAME",
                             "echo TEXT",
                             "doc-new TITLE",
                             "doc-open PATH",
                             "doc-save PATH",
                             "doc-print",
                             "doc-param ID VALUE",
                             "data-set NAME HEX",
                             "object-add ID CLASS",
                             "setting SECTION NAME VALUE",
                             "param ID VALUE",
                             "run COMMAND [VALUE]",
                             "call FUNCTION [on ID] ARGS",
                             "answer KIND",
                             "calls",
                             "absent MODULE",
                             "host kind",
                             "db-item ID NAME [picture=WxH]",
                             "db-param ID [N=V...]",
                             "answer print preview",
                             "answer select o=REF[,REF...]|cancel",
                             "answer file PATH|cancel",
                             "g=512 a=CENTRE s=START e=END n=NORMAL",
                             "g=1048576 a=CENTRE r=R",
                             "100 of them in a row end the script with an error"})
    EXPECT_NE(r.out.find(action), std::string::npos) << action;
  // The 3D view's line names the preview views and the model's preview entities.
  EXPECT_NE(r.out.find("view print"), std::string::npos);
  EXPECT_NE(r.out.find("the preview views (images, colours, bounds, dimension texts, view matrix)"), std::string::npos)
      << r.out;
}

// kyhost prints a number as the shortest text that reads back as the same double: whole numbers in
// full, never rounded to a few digits and an exponent ("2e+01"), and as many digits as the value
// needs. Both an object's parameters (doc-print) and the host database's table cells (db-print).
// With --exact, the numbers kyhost formats itself read back as the same double.
TEST_F(KyHostTest, ExactNumbersPrintInTheShortestFormThatReadsBackTheSameDouble) {
  const struct {
    const char* typed;
    const char* printed;
  } cases[] = {
      {"20", "20"},
      {"1500", "1500"},
      {"0.1", "0.1"},
      {"1e-7", "1e-07"},
      {"1e300", "1e+300"},
      {"-0", "-0"},
      {"0.30000000000000004", "0.30000000000000004"}, // 17 significant digits: 0.1 + 0.2
      {"1.2345678901234567", "1.2345678901234567"},
      {"2.5e1", "25"},
      {"123456789012345678", "123456789012345680"}, // the double nearest, in full: shorter than with an exponent
  };
  std::string object = "object-add {0000C000-0000-0000-0000-000000000001} {0000C000-0000-0000-0000-0000000000FF}";
  std::string row = "db-row C0FFEE";
  std::string cells = "  row 0:";
  for (size_t i = 0; i < std::size(cases); ++i) {
    object += " n" + std::to_string(i) + "=" + cases[i].typed;
    row += std::string(" ") + cases[i].typed;
    cells += std::string(" ") + cases[i].printed;
  }
  const std::string script =
      "doc-new Numbers\n" + object +
      " p=point:0.1,1500,-0\ndoc-param 22 double:69.99999999999997\ndoc-print\ndb-table C0FFEE " +
      std::to_string(std::size(cases)) + "\n" + row + "\ndb-print C0FFEE\n";
  std::ofstream(dir_ / "numbers.kys") << script;
  RunResult r = Run(script, "--exact --out " + Quote(dir_) + " " + Quote(dir_ / "numbers.kys"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].typed);
    EXPECT_NE(r.out.find("    n" + std::to_string(i) + ": number " + cases[i].printed + "\n"), std::string::npos)
        << r.out;
    // The printed text reads back as the typed value, bit for bit (-0 is not 0).
    const double typed = std::strtod(cases[i].typed, nullptr);
    const double printed = std::strtod(cases[i].printed, nullptr);
    EXPECT_EQ(std::memcmp(&typed, &printed, sizeof typed), 0);
  }
  EXPECT_NE(r.out.find("    p: point (0.1, 1500, -0)\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  param 22 = double:69.99999999999997\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(cells + "\n"), std::string::npos) << r.out;
}

// By default a number kyhost formats itself has at most 12 significant digits, trailing zeros cut,
// and a component of a point below 1e-12 of its length is 0: what floating-point arithmetic
// leaves in the last bits does not show.
TEST_F(KyHostTest, NumbersPrintWithAtMostTwelveSignificantDigits) {
  const struct {
    const char* typed;
    const char* printed;
  } cases[] = {
      {"69.99999999999997", "70"},
      {"-0.24000000000000002", "-0.24"},
      {"150.00000000000003", "150"},
      {"0.30000000000000004", "0.3"},
      {"20", "20"},
      {"0.1", "0.1"},
      {"1e-7", "1e-07"},
      {"1e300", "1e+300"},
      {"-0", "-0"},
      {"1.2345678901234567", "1.23456789012"},           // rounded down at the 12th digit
      {"2.7182818284590452", "2.71828182846"},           // rounded up at the 12th digit
      {"123456789012345678", "1.23456789012e+17"},       // more digits than 12: with an exponent
      {"-1.8947806286936006e-16", "-1.89478062869e-16"}, // a number alone keeps its size
  };
  std::string object = "object-add {0000C000-0000-0000-0000-000000000001} {0000C000-0000-0000-0000-0000000000FF}";
  for (size_t i = 0; i < std::size(cases); ++i)
    object += " n" + std::to_string(i) + "=" + cases[i].typed;
  object += " p=point:150.00000000000003,200,0 v=vector:-1.8947806286936006e-16,-1,0 t=point:1e-13,0,0"
            " z=point:0,0,0";
  // The document's parameters are numbers kyhost formats too.
  std::ofstream(dir_ / "numbers.kys") << "doc-new Numbers\n" + object +
                                             "\ndoc-param 22 double:69.99999999999997\ndoc-param 23 int64:9000000000\n"
                                             "doc-param 24 doubles:0.30000000000000004;150.00000000000003\ndoc-print\n";
  RunResult r = Run("", "--out " + Quote(dir_) + " " + Quote(dir_ / "numbers.kys"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].typed);
    EXPECT_NE(r.out.find("    n" + std::to_string(i) + ": number " + cases[i].printed + "\n"), std::string::npos)
        << r.out;
  }
  EXPECT_NE(r.out.find("    p: point (150, 200, 0)\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("    v: vector (0, -1, 0)\n"), std::string::npos) << r.out;
  // A point whose length is its one component, and the origin, lose nothing.
  EXPECT_NE(r.out.find("    t: point (1e-13, 0, 0)\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("    z: point (0, 0, 0)\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  param 22 = double:70\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  param 23 = int64:9000000000\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  param 24 = doubles:0.3;150\n"), std::string::npos) << r.out;
}

// A '#' after a blank and before a blank or the line's end starts a comment; "#1" (an object by
// number) and a '#' inside a quoted text do not.
TEST_F(KyHostTest, CommentsEndLinesWhereAHashStandsAlone) {
  const struct {
    const char* line;
    const char* printed;
  } cases[] = {
      {"echo a # b", "a"},
      {"echo a\t#\tb", "a"},
      {"echo a #", "a"},
      {"echo a #b", "a #b"},
      {"echo a#b # c", "a#b"},
      {"echo a# b", "a# b"},
      {"echo \"x # y\" # z", "\"x # y\""},
      {"echo \"say \\\" # \" # z", "\"say \\\" # \""},
      {"   # a whole line", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    RunResult r = Run(std::string(c.line) + "\necho end\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, (c.printed ? std::string(c.printed) + "\n" : std::string()) + "end\n");
  }
  const std::string id = "{0000A000-0000-0000-0000-000000000000}";
  RunResult objects = Run("doc-new M   # a drawing\n"
                          "object-add " +
                          id +
                          " {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5} Name=\"pipe # 1\" n=5 # the pipe\n"
                          "object-print #1 # the first object\n"
                          "doc-print # with its parameters\n");
  ASSERT_EQ(objects.exitCode, 0) << objects.err;
  EXPECT_NE(objects.out.find("object #1 class {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5}\n"), std::string::npos)
      << objects.out;
  EXPECT_NE(objects.out.find(id), std::string::npos) << objects.out;
  EXPECT_NE(objects.out.find("Name: text \"pipe # 1\""), std::string::npos) << objects.out;
  EXPECT_NE(objects.out.find("n: number 5\n"), std::string::npos) << objects.out;
}

// kyhost makes the folders of the files it writes itself.
TEST_F(KyHostTest, DocumentSaveMakesItsFolder) {
  const fs::path saved = dir_ / "new" / "sub" / "a.kyd";
  RunResult r = Run("doc-new A\ndoc-save " + saved.string() + "\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(fs::is_regular_file(saved));
  EXPECT_NE(r.out.find("wrote " + saved.string() + "\n"), std::string::npos) << r.out;
  // A folder that cannot be made is named.
  std::ofstream(dir_ / "file") << "x";
  RunResult blocked = Run("doc-new A\ndoc-save " + (dir_ / "file" / "a.kyd").string() + "\n");
  EXPECT_EQ(blocked.exitCode, 2);
  EXPECT_NE(blocked.err.find("cannot make the folder '" + (dir_ / "file").string() + "'"), std::string::npos)
      << blocked.err;
}

// With no document and no dialog open there is nothing to print; a bad view line is a script error.
TEST_F(KyHostTest, ViewPrintWithNothingLiveAndBadLines) {
  RunResult r = Run("view print\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "no 3D view\n");
  r = Run("view show\n");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("view needs view print"), std::string::npos) << r.err;
}

// ---- The host's services, driven through the services fixture plug-in ----

TEST_F(KyHostTest, CommandRunsWithItsArgumentAndTakesTheQueuedAnswer) {
  RunResult r = Run("load KyHostServices\n"
                    "doc-new Drawing\n"
                    "answer box yes\n"
                    "run fixcmd \"hello\"\n"
                    "answer box no\n"
                    "run fixcmd int:5\n"
                    "data-print FixtureData\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "box: \"Apply hello?\" [kyhost] -> 6\n"
                   "debug: fixcmd: applied hello\n"
                   "box: \"Apply 5?\" [kyhost] -> 7\n"
                   "debug: fixcmd: declined 5\n"
                   // the stream of the named data: one text field, "hello"
                   "data \"FixtureData\": 0405000000680065006C006C006F00\n");
}

TEST_F(KyHostTest, ScriptFunctionIsCalledWithArgumentsAndWritesItsAnswersBack) {
  RunResult r = Run("load KyHostServices\n"
                    "answer box ok\n"
                    "call FixtureFunction 21 unset\n"
                    "answer box cancel\n"
                    "call FixtureFunction 1.5 \"keep\"\n"
                    "call FixtureFunction 1\n"
                    "const-print FIXTURE_ANSWER\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "box: \"Double 21?\" [kyhost] -> 1\n"
                   "call FixtureFunction -> 1\n"
                   "  1: number 42\n"
                   "  2: text \"doubled\"\n"
                   "box: \"Double 1.5?\" [kyhost] -> 2\n"
                   "call FixtureFunction -> 2\n"
                   "  1: number 1.5\n"
                   "  2: text \"keep\"\n"
                   "call FixtureFunction -> 0\n"
                   "  1: number 1\n"
                   "const FIXTURE_ANSWER = 42\n");
}

TEST_F(KyHostTest, RegistrationsAndServiceCallsAreRecordedInOrder) {
  RunResult r = Run("load KyHostServices\n"
                    "calls\n"
                    "doc-new Drawing\n"
                    "answer box yes\n"
                    "run fixcmd \"x\"\n"
                    "calls\n"
                    "unload KyHostServices\n"
                    "calls\n");
  EXPECT_EQ(r.exitCode, 2) << "the document still holds the plug-in's object";
  EXPECT_NE(r.err.find(":7: 'KyHostServices' still has 1 object(s) in open documents"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "host: IKyContext::addCommand(\"fixcmd\", 0x0)\n"
                   "host: IKyContext::addCommand(\"fixpick\", 0x10)\n"
                   "host: RegisterStdFunction2(ptr, \"FixtureFunction\")\n"
                   "host: IKyObjManager::registerClass({5E4F0001-0000-4000-8000-00000000A001}, ptr, \"Fixture\", -1, "
                   "\"FixtureEntity\", 0x0)\n"
                   "host: IKyContext::addEventsSink(ptr, 0x0, module:KyHostServices)\n"
                   "host: CreateIParser(ptr)\n"
                   "host: IKyParser::defineConstant(\"FIXTURE_ANSWER\", 42)\n"
                   "box: \"Apply x?\" [kyhost] -> 6\n"
                   "debug: fixcmd: applied x\n"
                   "host: IKyContext::askMessageBox(0x24, \"Apply x?\")\n"
                   "host: IKyDocManager::getActiveDocument()\n"
                   "host: IKyDocument::writeNamedData(\"FixtureData\", ptr, 1)\n"
                   "host: IKyObjManager::createObject({5E4F0001-0000-4000-8000-00000000A001}, 0x0)\n"
                   "host: IKyObjManager::addObject(ptr)\n");
}

TEST_F(KyHostTest, WithoutTheParserLibraryThePluginRegistersNoScriptFunction) {
  RunResult r = Run("absent kyrparser\n"
                    "load KyHostServices\n"
                    "calls\n"
                    "call FixtureFunction 1 2\n");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out.find("RegisterStdFunction2"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("CreateIParser"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("IKyContext::addEventsSink"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find(":4: no script function 'FixtureFunction' is registered"), std::string::npos) << r.err;
}

TEST_F(KyHostTest, ParametersGoThroughTheSinksThatMayRefuseThem) {
  RunResult r = Run("param-print 777\n"
                    "load KyHostServices\n"
                    "param 777 50\n"
                    "param 777 500\n"
                    "param-print 777\n"
                    "doc-new D\n"
                    "doc-param 777 \"document's own\"\n"
                    "param-print 777\n"
                    "unload KyHostServices\n"
                    "param 777 500\n"
                    "doc-close\n"
                    "param-print 777\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "param 777 is not set\n"
                   "debug: fixture: parameter 777 is 50\n"
                   "param 777 refused: 0x80004005\n"
                   "param 777 = int:50\n"
                   "param 777 = string:\"document's own\"\n"
                   "param 777 = int:500\n");
}

TEST_F(KyHostTest, PicksTypedTextsAndKeywordsReachTheInputSink) {
  RunResult r = Run("load KyHostServices\n"
                    "answer pick p=1,-1,0\n"
                    "answer text \"12.5\"\n"
                    "run fixpick\n"
                    "answer pick p=3,4,5 c=3,4,6\n"
                    "run fixpick\n"
                    "answer keyword X\n"
                    "answer keyword D\n"
                    "run fixpick\n"
                    "answer enter\n"
                    "run fixpick\n"
                    "run fixpick\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "debug: fixpick: command -1 \"12.5\"\n"
                   "debug: fixpick: 1 at 0,0,0\n"
                   "note: pick refused: p=1,-1,0 (prompt \"Pick a point\")\n"
                   "debug: fixpick: 0 at 3,4,5\n"
                   "debug: fixpick: command 2 \"Done\"\n"
                   "debug: fixpick: 1 at 0,0,0\n"
                   "note: keyword not offered: X (prompt \"Pick a point\")\n"
                   "debug: fixpick: 524288 at 0,0,0\n"
                   // Nothing queued for the last: the input runs out and is cancelled.
                   "ui: input ran out\n"
                   "debug: fixpick: -1 at 0,0,0\n");
}

// Arcs (counter-clockwise about their normal), spheres, dimensions, a cylinder's length apart
// from its axis, and the object of the pick as the input monitor keeps it.
TEST_F(KyHostTest, PickAnswersGiveArcsSpheresDimensionsAndAxisLengths) {
  RunResult r = Run("load KyHostServices\n"
                    "answer pick p=100,0,0 g=512 a=0,0,0 s=100,0,0 e=0,100,0 n=0,0,1\n"
                    "run fixpick\n"
                    "answer pick p=100,0,0 g=512 a=0,0,0 s=100,0,0 e=0,100,0 n=0,0,-1\n"
                    "run fixpick\n"
                    "answer pick p=1,2,13 g=1048576 a=1,2,3 r=10\n"
                    "run fixpick\n"
                    "answer pick p=0,0,0 g=131072 ax=0,0,0,0,0,2 l=200\n"
                    "run fixpick\n"
                    "answer pick p=5,5,0 g=16\n"
                    "run fixpick\n"
                    "doc-new D\n"
                    "object-add {0000A000-0000-0000-0000-000000000001} {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5}\n"
                    "answer object o={0000A000-0000-0000-0000-000000000001} p=1,1,1 g=1\n"
                    "run fixpick\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "debug: fixpick: 0 at 100,0,0\n"
                   "debug: fixpick: arc centre 0,0,0 radius 100 from 100,0,0 sweep 90.0 normal 0,0,1\n"
                   "debug: fixpick: 0 at 100,0,0\n"
                   "debug: fixpick: arc centre 0,0,0 radius 100 from 100,0,0 sweep 270.0 normal 0,0,-1\n"
                   "debug: fixpick: 0 at 1,2,13\n"
                   "debug: fixpick: sphere centre 1,2,3 radius 10\n"
                   "debug: fixpick: 0 at 0,0,0\n"
                   "debug: fixpick: cylinder base 0,0,0 axis 0,0,200\n"
                   "debug: fixpick: 0 at 5,5,0\n"
                   "debug: fixpick: geometry 16\n"
                   "debug: fixpick: 0 at 1,1,1\n"
                   "debug: fixpick: geometry 1\n"
                   "debug: fixpick: picked {0000A000-0000-0000-0000-000000000001}\n");
  const char* bad[] = {
      "answer pick p=0,0,0 g=512 a=0,0,0 s=100,0,0 e=0,90,0 n=0,0,1", // ends at two radii
      "answer pick p=0,0,0 g=512 a=0,0,0 s=100,0,0 e=0,100,0",        // no normal
      "answer pick p=0,0,0 g=1048576 a=1,2,3",                        // no radius
      "answer pick p=0,0,0 g=1048576 a=1,2,3 r=0",                    //
      "answer pick p=0,0,0 g=1 l=5",                                  // a length without an axis
      "answer print previews",                                        // only the previews print
      "answer select o=",                                             // a selection of nothing
      "answer select o={42}",                                         //
  };
  for (const char* line : bad) {
    SCOPED_TRACE(line);
    RunResult refused = Run(std::string(line) + "\n");
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find(":1: bad answer "), std::string::npos) << refused.err;
  }
  RunResult good = Run("answer print preview\nanswer select o=preview:2,{0000A000-0000-0000-0000-000000000001}\n"
                       "answer select cancel\n");
  EXPECT_EQ(good.exitCode, 0) << good.err;
}

// A script that gives no more answers: each input records that input ran out and is cancelled;
// the hundredth in a row ends the script with an error. An answer taken starts the count again.
TEST_F(KyHostTest, InputRunningOutAHundredTimesInARowEndsTheScript) {
  std::string script = "load KyHostServices\n";
  for (int i = 0; i < 99; ++i)
    script += "run fixpick\n";
  script += "answer pick p=1,2,3\nrun fixpick\n";
  for (int i = 0; i < 99; ++i)
    script += "run fixpick\n";
  RunResult kept = Run(script);
  EXPECT_EQ(kept.exitCode, 0) << kept.err;
  script += "run fixpick\necho not reached\n";
  RunResult ended = Run(script);
  EXPECT_EQ(ended.exitCode, 2);
  EXPECT_NE(ended.err.find(":202: input ran out 100 times in a row"), std::string::npos) << ended.err;
  EXPECT_EQ(ended.out.find("not reached"), std::string::npos);
  // What the last input showed is still printed.
  const std::string tail = "ui: input ran out\n";
  ASSERT_GE(ended.out.size(), tail.size());
  EXPECT_EQ(ended.out.substr(ended.out.size() - tail.size()), tail) << ended.out.substr(ended.out.size() - 200);
}

TEST_F(KyHostTest, SavedDocumentOpensWithItsObjectsDataAndParametersByteForByte) {
  const std::string a = (dir_ / "a.kyd").string();
  const std::string b = (dir_ / "b.kyd").string();
  const std::string c = (dir_ / "c.kyd").string();
  RunResult r = Run("load KyHostServices\n"
                    "doc-new \"Чертёж\"\n"
                    "answer box yes\n"
                    "run fixcmd \"kept\"\n"
                    "object-add {11111111-2222-3333-4444-555555555555} {00000001-0016-AAAA-AAAA-050B00000000} rDn=25 "
                    "Name=\"pipe one\" pntEnd=point:1,2,3\n"
                    "data-set Raw 00FF10\n"
                    "doc-param 5042 \"style\"\n"
                    "doc-param 16001 2.5\n"
                    "setting KYR_Ductora RouteCaption \"Route 1\"\n"
                    "echo ---\n"
                    "doc-print\n"
                    "doc-save " +
                    a +
                    "\n"
                    "doc-close\n"
                    "echo ---\n"
                    "doc-open " +
                    a +
                    "\n"
                    "doc-print\n"
                    "doc-save " +
                    b +
                    "\n"
                    "doc-close\n"
                    "unload KyHostServices\n"
                    "echo ---\n"
                    "doc-open " +
                    a +
                    "\n"
                    "doc-save " +
                    c +
                    "\n"
                    "settings-print\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Each save ends in its own save number, a little-endian int in the file's last four bytes (the
  // run's first, second and third save here); the rest is the document, byte for byte.
  const auto numbered = [](const std::string& file, unsigned char number) {
    EXPECT_GE(file.size(), 4u);
    EXPECT_EQ(file.substr(file.size() - 4), std::string({static_cast<char>(number), 0, 0, 0}));
    return file.substr(0, file.size() - 4);
  };
  const std::string fileA = numbered(ReadFile(a), 1);
  ASSERT_FALSE(fileA.empty());
  EXPECT_EQ(numbered(ReadFile(b), 2), fileA) << "opened with the plug-in: its object loads and saves again";
  EXPECT_EQ(numbered(ReadFile(c), 3), fileA) << "opened without the plug-in: its object is kept as stored";
  const size_t first = r.out.find("---\n");
  const size_t second = r.out.find("---\n", first + 4);
  const size_t third = r.out.find("---\n", second + 4);
  ASSERT_NE(third, std::string::npos) << r.out;
  const std::string savedA = r.out.substr(first + 4, second - first - 4);
  const std::string savedB = r.out.substr(second + 4, third - second - 4);
  // Each save names the files it wrote: the document and the run's settings and database.
  const std::string before = savedA.substr(0, savedA.find("wrote "));
  const std::string after = savedB.substr(0, savedB.find("wrote "));
  const std::string kept =
      "wrote " + (dir_ / "kyhost.settings").string() + "\nwrote " + (dir_ / "kyhost.db").string() + "\n";
  EXPECT_EQ(savedA.substr(before.size()), "wrote " + a + "\n" + kept);
  EXPECT_EQ(savedB.substr(after.size()), "wrote " + b + "\n" + kept);
  EXPECT_EQ(before, after);
  for (const char* line :
       {"document \"Чертёж\"\n", "class {5E4F0001-0000-4000-8000-00000000A001} state 0x0, plug-in object",
        "  object {11111111-2222-3333-4444-555555555555} class {00000001-0016-AAAA-AAAA-050B00000000} "
        "state 0x0, host object\n    rDn: number 25\n    Name: text \"pipe one\"\n"
        "    pntEnd: point (1, 2, 3)\n",
        "  data \"FixtureData\", 13 bytes\n  data \"Raw\", 3 bytes\n",
        "  param 5042 = string:\"style\"\n  param 16001 = double:2.5\n"})
    EXPECT_NE(before.find(line), std::string::npos) << line << "\n" << before;
  EXPECT_NE(r.out.find("note: class {5E4F0001-0000-4000-8000-00000000A001} is not registered (kept as stored)"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("section \"KYR_Ductora\"\n  RouteCaption = \"Route 1\"\n"), std::string::npos) << r.out;
  EXPECT_FALSE(ReadFile((dir_ / "kyhost.settings").string()).empty()) << "settings live in the run folder";
}

// Formats go into the sheet chain behind the format named by prev, or after the last; the chain
// order is what format-print lists and what a saved document keeps.
TEST_F(KyHostTest, FormatsFollowTheirPredecessorInTheSheetChain) {
  const std::string file = (dir_ / "formats.kyd").string();
  RunResult r = Run("doc-new Sheets\n"
                    "format-add {0000000A-0000-0000-0000-000000000001} A3\n"
                    "format-add {0000000A-0000-0000-0000-000000000002} A4\n"
                    "format-add {0000000A-0000-0000-0000-000000000003} A2 prev={0000000A-0000-0000-0000-000000000001}\n"
                    "format-add {0000000A-0000-0000-0000-000000000004} A1 prev={0000000A-0000-0000-0000-000000000002}\n"
                    "format-print\n"
                    "doc-save " +
                    file +
                    "\n"
                    "doc-close\n"
                    "doc-open " +
                    file +
                    "\n"
                    "echo reopened\n"
                    "format-print\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string chain = "format \"A3\" standard 0\n"
                            "format \"A2\" standard 0\n"
                            "format \"A4\" standard 0\n"
                            "format \"A1\" standard 0\n";
  const std::string saved = "wrote " + file + "\nwrote " + (dir_ / "kyhost.settings").string() + "\nwrote " +
                            (dir_ / "kyhost.db").string() + "\n";
  EXPECT_NE(r.out.find(chain + saved + "reopened\n" + chain), std::string::npos) << r.out;
}

TEST_F(KyHostTest, ServiceActionErrorsNameFileAndLine) {
  const char badHeader[16] = {'K', 'Y', 'H', 'O', 'S', 'T', 'D', 'C', 2, 0, 0, 0, 0, 0, 0, 0};
  std::ofstream(dir_ / "bad.kyd", std::ios::binary).write(badHeader, sizeof badHeader);
  const std::string bad = (dir_ / "bad.kyd").string();
  struct Case {
    std::string script;
    std::string message;
  } cases[] = {
      {"run nothing\n", "no command 'nothing' is registered; no loaded plug-in registered a command"},
      {"call Nothing 1\n", "no script function 'Nothing' is registered; no loaded plug-in registered a function"},
      {"load KyHostServices\nrun nothing\n", "no command 'nothing' is registered; the commands are "},
      {"load KyHostServices\ncall Nothing 1\n", "no script function 'Nothing' is registered; the functions are "},
      {"doc-save x.kyd\n", "doc-save needs an open document"},
      {"doc-open " + (dir_ / "absent.kyd").string() + "\n", "cannot open document"},
      {"doc-open " + bad + "\n", "unsupported document file version 2"},
      {"doc-new d\nobject-add {1} {2}\n", "'{1}' is no object id"},
      {"doc-new d\nformat-add {0000000A-0000-0000-0000-000000000001} A3 prev={0000000A-0000-0000-0000-000000000002}\n",
       "the document has no format {0000000A-0000-0000-0000-000000000002}"},
      {"doc-new d\nformat-add {0000000A-0000-0000-0000-000000000001} A3 prev=x\n", "'x' is no format id"},
      {"doc-new d\nobject-add {11111111-2222-3333-4444-555555555555} {22222222-2222-3333-4444-555555555555} name=x\n",
       "name=, dbid=, set=, flags= and prop: are for part objects only"},
      {"doc-new d\nobject-add {11111111-2222-3333-4444-555555555555} {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5} flags=1\n",
       "flags needs two words A,B, not '1'"},
      {"doc-new d\nobject-add {11111111-2222-3333-4444-555555555555} {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5} "
       "flags=1,0x100000000\n",
       "out of range for second flag word"},
      {"doc-new d\nobject-add {11111111-2222-3333-4444-555555555555} {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5} "
       "dbid=12345678901234567\n",
       "is no node id"},
      {"doc-new d\nobject-add {11111111-2222-3333-4444-555555555555} {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5} set=x\n",
       "'x' is no parameter-set index"},
      {"doc-new d\nobject-add {11111111-2222-3333-4444-555555555555} {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5} prop:=1\n",
       "a property needs prop:NAME=VALUE"},
      {"doc-new d\nobject-add {11111111-2222-3333-4444-555555555555} {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5} "
       "prop:massa\n",
       "a property needs prop:NAME=VALUE"},
      {"doc-new d\ndata-set Name 0G\n", "'0G' is no hex byte string"},
      {"param 5 wrong:1\n", "unknown value type 'wrong'"},
      {"param 5 int:x\n", "'int:x' is no int value"},
      {"answer box maybe\n", "'maybe' is no message box answer"},
      {"answer pick p=1,2\n", "bad answer pick 'p=1,2'"},
      {"answer shrug\n", "answer needs box, dialog, pick"},
      {"answer dialog maybe\n", "'maybe' is no dialog answer"},
      {"answer file\n", "answer file needs a path or cancel"},
      {"answer flange\n", "answer flange needs NODE [NODE2] [parts N] or cancel"},
      {"answer flange parts 2\n", "answer flange needs NODE [NODE2] [parts N] or cancel"},
      {"answer flange f1 parts\n", "answer flange needs NODE [NODE2] [parts N] or cancel"},
      {"answer flange f1 f2 f3\n", "answer flange needs NODE [NODE2] [parts N] or cancel"},
      {"answer flange f1 parts -1\n", "the part count cannot be negative"},
      {"answer flange zz\n", "is no node id"},
      {"answer measure\n", "'' is no measured value"},
      {"answer measure 12 mm\n", "'12 mm' is no measured value"},
      {"answer measure 1e999\n", "'1e999' is out of range for measured value"},
      {"host colour 5\n", "host needs kind, type, flags, objflags, title, scaled, dll, standard, standards, drive, "
                          "folder, time, fbv, view3d on|off, doc3d N, rebind on|off, profile or native"},
      {"host native\n", "host native needs up to 8 hexadecimal digits, not ''"},
      {"host native 0x\n", "host native needs up to 8 hexadecimal digits, not '0x'"},
      {"host native 160000000\n", "host native needs up to 8 hexadecimal digits, not '160000000'"},
      {"host native 16g\n", "host native needs up to 8 hexadecimal digits, not '16g'"},
      {"host profile Ductora\n", "host profile needs SECTION KEY VALUE"},
      {"host profile Ductora EnableSetFittingCode\n", "host profile needs SECTION KEY VALUE"},
      {"host profile Ductora EnableSetFittingCode x\n", "'x' is no"},
      {"host time 2024-03-05 10:20:30\n", "host time needs YYYY-MM-DDTHH:MM:SS.mmm"},
      {"host time 2024-13-05T10:20:30.400\n", "host time needs YYYY-MM-DDTHH:MM:SS.mmm"},
      {"param 5 int64:1.5\n", "'int64:1.5' is no int64 value"},
      {"doc-new d\nobject-print {11111111-2222-3333-4444-555555555555}\n", "the active document has no object"},
      {"doc-new d\nobject-print #1\n", "the active document has no object #1"},
      {"doc-new d\nobject-set #1 Name\n", "object-set needs object-set ID PROPERTY VALUE"},
      {"doc-new d\nobject-add {11111111-2222-3333-4444-555555555555} {22222222-2222-3333-4444-555555555555}\n"
       "object-edit {11111111-2222-3333-4444-555555555555}\n",
       "is no entity"},
      {"host drive C\n", "host drive needs a drive letter and a folder"},
      {"host drive CD /tmp\n", "host drive needs a drive letter and a folder"},
      {"host drive 1 /tmp\n", "'1' is no drive letter (A to Z)"},
      {"host dll\n", "host dll needs a file name and a version"},
      {"host dll comctl32.dll 6\n", "'6' is no version"},
      {"host dll comctl32.dll 6.0.0.0.1\n", "is no version"},
      {"host dll comctl32.dll 6.70000\n", "parts 0 to 65535"},
      {"host dll comctl32.dll 6.-1\n", "parts 0 to 65535"},
      {"echo a \"\nrun \"open\n", "a quoted text has no closing quote"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    RunResult r = Run(c.script);
    EXPECT_EQ(r.exitCode, 2);
    const int line = static_cast<int>(std::count(c.script.begin(), c.script.end(), '\n'));
    const std::string prefix = (dir_ / "session.kys").string() + ":" + std::to_string(line) + ": ";
    EXPECT_EQ(r.err.rfind(prefix, 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

// Number texts of a script: each is taken with its exact value or refused as a script error
// naming the file and line, never converted out of its range. A pick's geometry type is an int
// in decimal; a host kind is an integer in the C forms (0x10 is 16); a parameter value is an int
// when it fits one, else a finite double.
TEST_F(KyHostTest, NumberTextsAreTakenExactlyOrRefusedWithFileAndLine) {
  const std::string refused;
  struct Case {
    std::string number;
    bool pick;         // the answer is taken
    bool hostKind;     // the host kind is taken
    std::string param; // what param-print shows, or refused
  } cases[] = {
      {"3e9", false, false, "double:3e+09"},
      {"-3e9", false, false, "double:-3e+09"},
      {"1e999", false, false, refused},
      {"nan", false, false, refused},
      {"2147483647", true, true, "int:2147483647"},
      {"2147483648", false, false, "double:2147483648"},
      {"0x10", false, true, "double:16"},
  };
  const std::string prefix = (dir_ / "session.kys").string() + ":";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    RunResult pick = Run("echo pick\nanswer pick p=0,0,0 g=" + c.number + "\n");
    EXPECT_EQ(pick.exitCode, c.pick ? 0 : 2);
    if (!c.pick) {
      EXPECT_EQ(pick.err.rfind(prefix + "2: bad answer pick 'p=0,0,0 g=" + c.number + "'", 0), 0u) << pick.err;
    }

    RunResult kind = Run("host kind " + c.number + "\n");
    EXPECT_EQ(kind.exitCode, c.hostKind ? 0 : 2);
    if (!c.hostKind) {
      EXPECT_EQ(kind.err.rfind(prefix + "1: '" + c.number + "' is ", 0), 0u) << kind.err;
    }

    RunResult param = Run("param 5 " + c.number + "\nparam-print 5\n");
    if (c.param.empty()) {
      EXPECT_EQ(param.exitCode, 2);
      EXPECT_EQ(param.err.rfind(prefix + "1: '" + c.number + "' is out of range", 0), 0u) << param.err;
    } else {
      EXPECT_EQ(param.exitCode, 0) << param.err;
      EXPECT_EQ(param.out, "param 5 = " + c.param + "\n");
    }
  }
}

// A flag value is bool:1 or bool:0, as docs/kyhost.md gives it, wherever an action takes a value
// (one reader serves them all: param, doc-param and the rest). The value's own reader would take
// any number but 0 (2, -1), a word in any case (TRUE, true) or a longer number (01, 1.0) as a
// flag: each is refused naming the word, where bool:2 was taken as Yes.
TEST_F(KyHostTest, FlagValuesAreBoolOneOrZero) {
  const std::string refused;
  const struct {
    std::string word;
    std::string printed; // what param-print shows, or refused
  } cases[] = {
      {"bool:1", "bool:1"},   {"bool:0", "bool:0"},   {"bool:2", refused},     {"bool:-1", refused},
      {"bool:TRUE", refused}, {"bool:true", refused}, {"bool:false", refused}, {"bool:01", refused},
      {"bool:1.0", refused},  {"bool:", refused},
  };
  const std::string prefix = (dir_ / "session.kys").string() + ":";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    for (const std::string& action :
         {"param 5 " + c.word + "\nparam-print 5\n", "doc-new d\ndoc-param 22 " + c.word + "\ndoc-print\n"}) {
      RunResult r = Run(action);
      if (!c.printed.empty()) {
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.out.find("param " + std::string(action[0] == 'p' ? "5" : "22") + " = " + c.printed + "\n"),
                  std::string::npos)
            << r.out;
        continue;
      }
      EXPECT_EQ(r.exitCode, 2);
      EXPECT_EQ(r.err,
                prefix + (action[0] == 'p' ? "1" : "2") + ": '" + c.word + "' is no bool value (bool:1 or bool:0)\n");
    }
  }
}

TEST_F(KyHostTest, MissingScriptFileIsAnError) {
  RunResult r = Run("", Quote(dir_ / "absent.kys"));
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("cannot open script"), std::string::npos);
}

// Without --trace kyhost prints what the user sees: the boxes, what a session asks for (calls)
// and the errors, never the debug output the plug-ins write; --trace adds it.
TEST_F(KyHostTest, DefaultOutputShowsWhatTheUserSeesAndTraceAddsTheDebugOutput) {
  const std::string script = "load KyHostServices\n"
                             "doc-new D\n"
                             "answer box no\n"
                             "run fixcmd \"x\"\n"
                             "param 777 5\n"
                             "calls IKyContext::askMessageBox\n"
                             "frobnicate\n";
  const std::string shown = "box: \"Apply x?\" [kyhost] -> 7\n";
  const std::string asked = "host: IKyContext::askMessageBox(0x24, \"Apply x?\")\n";
  const std::string error = (dir_ / "session.kys").string() + ":7: unknown action 'frobnicate'\n";

  RunResult quiet = Run(script, "--out " + Quote(dir_) + " " + Quote(dir_ / "session.kys"));
  EXPECT_EQ(quiet.exitCode, 2);
  EXPECT_EQ(quiet.out, shown + asked);
  EXPECT_EQ(quiet.err, error);

  RunResult traced = Run(script, "--trace --out " + Quote(dir_) + " " + Quote(dir_ / "session.kys"));
  EXPECT_EQ(traced.exitCode, 2);
  EXPECT_EQ(traced.out, shown + "debug: fixcmd: declined x\ndebug: fixture: parameter 777 is 5\n" + asked);
  EXPECT_EQ(traced.err, error);
}

// The run's own files (the settings and database of a saved document) go to the folder --out
// names, made when missing, or to a new folder of the run's own that kyhost prints first; never
// beside the document, where another run would overwrite them. Every file written is named by
// its absolute path.
TEST_F(KyHostTest, KeptFilesGoToTheRunFolder) {
  // Paths relative to the folder kyhost runs in.
  const std::string kyhost = Quote(fs::path(KY_BIN_DIR) / "kyhost");
  fs::create_directories(dir_ / "docs");
  std::ofstream(dir_ / "relative.kys") << "setting Section Name \"first\"\ndoc-new A\ndoc-save docs/a.kyd\n";
  const std::string relative = "cd " + Quote(dir_) + " && " + kyhost + " --out runs/one relative.kys >relative.out";
  ASSERT_EQ(std::system(relative.c_str()), 0);
  const fs::path out = dir_ / "runs" / "one";
  EXPECT_EQ(ReadFile(dir_ / "relative.out"), "wrote " + (dir_ / "docs/a.kyd").string() + "\nwrote " +
                                                 (out / "kyhost.settings").string() + "\nwrote " +
                                                 (out / "kyhost.db").string() + "\n");
  EXPECT_TRUE(fs::exists(out / "kyhost.settings"));
  EXPECT_TRUE(fs::exists(out / "kyhost.db"));
  EXPECT_FALSE(fs::exists(dir_ / "docs" / "kyhost.db"));

  // Two runs at once, each in a folder made for it.
  for (const char* name : {"first", "second"}) {
    std::ofstream(dir_ / (std::string(name) + ".kys"))
        << "setting Section Name \"" << name << "\"\ndoc-new A\ndoc-save " << (dir_ / name).string() << ".kyd\n";
  }
  const std::string both = "cd " + Quote(dir_) + " && { " + kyhost + " first.kys >first.out 2>&1 & " + kyhost +
                           " second.kys >second.out 2>&1; wait; }";
  ASSERT_EQ(std::system(both.c_str()), 0);
  std::vector<fs::path> folders;
  for (const char* name : {"first", "second"}) {
    SCOPED_TRACE(name);
    const std::string printed = ReadFile(dir_ / (std::string(name) + ".out"));
    ASSERT_EQ(printed.rfind("run folder: ", 0), 0u) << printed;
    const fs::path folder = printed.substr(12, printed.find('\n') - 12);
    EXPECT_EQ(folder.parent_path(), fs::temp_directory_path());
    EXPECT_NE(printed.find("\nwrote " + (folder / "kyhost.settings").string() + "\n"), std::string::npos) << printed;
    RunResult reopened = Run("doc-open " + (dir_ / name).string() + ".kyd\nsettings-print\n",
                             "--out " + Quote(folder) + " " + Quote(dir_ / "session.kys"));
    EXPECT_EQ(reopened.out, std::string("section \"Section\"\n  Name = \"") + name + "\"\n");
    folders.push_back(folder);
  }
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_NE(folders[0], folders[1]);
  EXPECT_FALSE(fs::exists(dir_ / "kyhost.settings")) << "nothing kept beside the documents";
  for (const fs::path& folder : folders)
    fs::remove_all(folder);

  // What a run saved itself it holds already: opening a document does not take the run folder's
  // files back over what changed since (the row added after the save stays).
  const std::string held = (dir_ / "held.kyd").string();
  RunResult again =
      Run("db-table A1 1\ndoc-new A\ndoc-save " + held + "\ndb-row A1 5\ndoc-open " + held + "\ndb-print A1\n");
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_NE(again.out.find("table 0xA1 \"Table\": 1 columns, 1 rows\n  row 0: 5\n"), std::string::npos) << again.out;

  // A run that kept nothing leaves no folder behind.
  RunResult empty = Run("echo nothing\n", Quote(dir_ / "session.kys"));
  ASSERT_EQ(empty.out.rfind("run folder: ", 0), 0u) << empty.out;
  EXPECT_FALSE(fs::exists(empty.out.substr(12, empty.out.find('\n') - 12)));

  RunResult blocked = Run("echo never\n", "--out " + Quote(dir_ / "session.kys") + " " + Quote(dir_ / "session.kys"));
  EXPECT_EQ(blocked.exitCode, 2);
  EXPECT_EQ(blocked.out, "");
  EXPECT_NE(blocked.err.find("kyhost: cannot make the run folder '" + (dir_ / "session.kys").string() + "'"),
            std::string::npos)
      << blocked.err;

  // A run folder through a missing folder and back out of it ('a/../b') made the folder a and left
  // it there; it is refused as a save's folder is, with nothing made. Through a folder that is
  // there, the same words make the run folder.
  const std::string through = (dir_ / "a" / ".." / "b").string();
  RunResult back = Run("echo never\n", "--out " + Quote(through) + " " + Quote(dir_ / "session.kys"));
  EXPECT_EQ(back.exitCode, 2);
  EXPECT_EQ(back.out, "");
  EXPECT_EQ(back.err, "kyhost: cannot make the run folder '" + through + "': its folder '" + (dir_ / "a").string() +
                          "' is missing, and '..' leaves it again; nothing was made\n");
  EXPECT_FALSE(fs::exists(dir_ / "a"));
  EXPECT_FALSE(fs::exists(dir_ / "b"));
  fs::create_directories(dir_ / "a");
  RunResult made = Run("echo made\n", "--out " + Quote(through) + " " + Quote(dir_ / "session.kys"));
  EXPECT_EQ(made.exitCode, 0) << made.err;
  EXPECT_TRUE(fs::is_directory(dir_ / "b"));
}

// A script that is a folder or cannot be read ends the run with the reason and exit code 2,
// before anything is played; a UTF-8 byte-order mark is no part of a script's first line.
TEST_F(KyHostTest, ScriptsThatCannotBeReadEndWithTheReasonAndMarksAreSkipped) {
  const struct {
    fs::path path;
    const char* reason;
  } cases[] = {{dir_, "it is a folder"}, {dir_ / "absent.kys", "No such file or directory"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    RunResult r = Run("", "--out " + Quote(dir_) + " " + Quote(c.path));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "kyhost: cannot open script '" + c.path.string() + "': " + c.reason + "\n");
    RunResult played = Run("play " + c.path.string() + "\necho never\n");
    EXPECT_EQ(played.exitCode, 2);
    EXPECT_EQ(played.err,
              (dir_ / "session.kys").string() + ":1: cannot open script '" + c.path.string() + "': " + c.reason + "\n");
  }
  std::ofstream(dir_ / "inner.kys", std::ios::binary) << "\xEF\xBB\xBF"
                                                         "echo inner\n";
  RunResult marked = Run("\xEF\xBB\xBF"
                         "echo outer\nplay " +
                         (dir_ / "inner.kys").string() + "\n");
  EXPECT_EQ(marked.exitCode, 0) << marked.err;
  EXPECT_EQ(marked.out, "outer\ninner\n");
}

// An answer that no box, dialog or input took is named at the end of the session, in the order
// the answers were queued; one that was taken is not (each queue takes its first).
TEST_F(KyHostTest, AnswersNeverTakenAreNamedAtTheEnd) {
  RunResult r = Run("load KyHostServices\n"
                    "doc-new D\n"
                    "answer box no\n"
                    "answer file /tmp/never.dbf\n"
                    "answer pick p=1,2,3\n"
                    "answer event OnTouch a=1\n"
                    "answer material \"Steel\"\n"
                    "answer browse 1A\n"
                    "answer box yes\n"
                    "run fixcmd \"x\"\n"
                    "echo end\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("debug: fixcmd: declined x\n"), std::string::npos) << r.out;
  const std::string notes = "note: answer never taken: file /tmp/never.dbf\n"
                            "note: answer never taken: pick p=1,2,3\n"
                            "note: answer never taken: event OnTouch a=1\n"
                            "note: answer never taken: material \"Steel\"\n"
                            "note: answer never taken: browse 1A\n"
                            "note: answer never taken: box yes\n";
  ASSERT_GE(r.out.size(), notes.size()) << r.out;
  EXPECT_EQ(r.out.substr(r.out.size() - notes.size()), notes) << r.out;

  RunResult taken = Run("load KyHostServices\ndoc-new D\nanswer box no\nrun fixcmd \"x\"\n");
  EXPECT_EQ(taken.out.find("never taken"), std::string::npos) << taken.out;
}

// Files a session names that cannot be read or written end the run with the reason, and a folder
// opened as a document no longer ends the process with a stream exception: the run folder line
// comes first as always.
TEST_F(KyHostTest, DocumentsThatCannotBeOpenedOrSavedSayWhy) {
  fs::create_directories(dir_ / "folder");
  std::ofstream(dir_ / "plain") << "x";
  const struct {
    std::string script;
    std::string message;
  } cases[] = {
      {"doc-open " + (dir_ / "folder").string() + "\n",
       "cannot open document '" + (dir_ / "folder").string() + "': it is a folder"},
      {"doc-open " + (dir_ / "absent.kyd").string() + "\n",
       "cannot open document '" + (dir_ / "absent.kyd").string() + "': No such file or directory"},
      // A missing folder is made (DocumentSaveMakesItsFolder); one that a file stands in for is not.
      {"doc-new A\ndoc-save " + (dir_ / "plain" / "a.kyd").string() + "\n",
       "cannot make the folder '" + (dir_ / "plain").string() + "' for '" + (dir_ / "plain" / "a.kyd").string() +
           "': Not a directory"},
      {"doc-new A\ndoc-save " + (dir_ / "folder").string() + "\n",
       "cannot write '" + (dir_ / "folder").string() + "': it is a folder; a file path is needed; nothing was written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    // Without --out: kyhost makes its run folder and prints it first.
    RunResult r = Run(c.script + "echo never\n", Quote(dir_ / "session.kys"));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out.rfind("run folder: ", 0), 0u) << r.out;
    EXPECT_EQ(r.out.find("never"), std::string::npos);
    EXPECT_NE(r.err.find(":" + std::to_string(static_cast<int>(std::count(c.script.begin(), c.script.end(), '\n'))) +
                         ": " + c.message + "\n"),
              std::string::npos)
        << r.err;
  }
}

// A command line kyhost cannot run names what was wrong before the usage.
TEST_F(KyHostTest, CommandLinesThatCannotRunNameTheirFault) {
  const struct {
    std::string arguments;
    std::string message;
  } cases[] = {
      {"--frob " + Quote(dir_ / "session.kys"),
       "kyhost: unknown option '--frob': the options are --help (-h), --trace, --exact and --out DIR\n"},
      {"-x " + Quote(dir_ / "session.kys"),
       "kyhost: unknown option '-x': the options are --help (-h), --trace, --exact and --out DIR\n"},
      {"--out", "kyhost: --out needs a folder (--out DIR)\n"},
      // An option word is a forgotten folder, not a folder to make.
      {"--out --trace " + Quote(dir_ / "session.kys"),
       "kyhost: --out needs a folder (--out DIR), not the option '--trace'; a folder named so is written ./--trace\n"},
      {"--trace", "kyhost: no script given\n"},
      {Quote(dir_ / "session.kys") + " " + Quote(dir_ / "other.kys"),
       "kyhost: one script a run: '" + (dir_ / "session.kys").string() + "' and '" + (dir_ / "other.kys").string() +
           "' were given\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    RunResult r = Run("echo never\n", c.arguments);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind(c.message + "usage: kyhost ", 0), 0u) << r.err;
  }
  EXPECT_FALSE(fs::exists("--trace"));
}

// What the user queued and nothing took is named: a typed text the prompt ignored, with the prompt
// (it goes on waiting, and the next answer is its own), and ui actions left after the session's
// last action.
TEST_F(KyHostTest, TextsNotTakenAndUiActionsLeftAtTheEndAreNoted) {
  RunResult r = Run("load KyHostServices\n"
                    "answer text \"abc\"\n"
                    "answer text \"12.5\"\n"
                    "run fixpick\n"
                    "ui click 1150/1\n"
                    "ui key enter\n"
                    "echo end\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "debug: fixpick: command -1 \"abc\"\n"
                   "debug: fixpick: command -1 \"12.5\"\n"
                   "debug: fixpick: 1 at 0,0,0\n"
                   "note: answer not taken: text abc (prompt \"Pick a point\")\n"
                   "end\n"
                   "note: ui action left over: click 1150/1\n"
                   "note: ui action left over: key 0x0d\n");
}

// A run folder kyhost made for itself goes at the end, with what the stand-ins kept in it (the
// machine's record of a message box among them), unless the run announced a file it wrote there;
// a folder named with --out always stays.
TEST_F(KyHostTest, AMadeRunFolderGoesUnlessItHoldsAFileTheRunWrote) {
  const auto folderOf = [](const RunResult& r) { return fs::path(r.out.substr(12, r.out.find('\n') - 12)); };
  RunResult boxed =
      Run("load KyHostServices\ndoc-new A\nanswer box yes\nrun fixcmd \"box\"\n", Quote(dir_ / "session.kys"));
  ASSERT_EQ(boxed.exitCode, 0) << boxed.err;
  ASSERT_EQ(boxed.out.rfind("run folder: ", 0), 0u) << boxed.out;
  EXPECT_NE(boxed.out.find("box: "), std::string::npos) << boxed.out;
  EXPECT_FALSE(fs::exists(folderOf(boxed))) << boxed.out;

  RunResult saved = Run("doc-new A\ndoc-save " + (dir_ / "a.kyd").string() + "\n", Quote(dir_ / "session.kys"));
  ASSERT_EQ(saved.exitCode, 0) << saved.err;
  const fs::path kept = folderOf(saved);
  EXPECT_NE(saved.out.find("wrote " + (kept / "kyhost.db").string() + "\n"), std::string::npos) << saved.out;
  EXPECT_TRUE(fs::exists(kept / "kyhost.db"));
  fs::remove_all(kept);

  fs::create_directories(dir_ / "named");
  RunResult named = Run("load KyHostServices\ndoc-new A\nanswer box yes\nrun fixcmd \"box\"\n",
                        "--out " + Quote(dir_ / "named") + " " + Quote(dir_ / "session.kys"));
  ASSERT_EQ(named.exitCode, 0) << named.err;
  EXPECT_TRUE(fs::exists(dir_ / "named"));
}

} // namespace

// A format's rectangle and zone grid are checked; moving and erasing need an object of the
// document, and a leader's link needs a held specification.
TEST_F(KyHostTest, FormatZonesAndObjectActionsRefuseBadInput) {
  const struct {
    const char* line;
    const char* error;
  } bad[] = {
      {"format-add {F0000000-0000-0000-0000-000000000001} A4 rect=0,0,210", "format rect needs X0,Y0,X1,Y1"},
      {"format-add {F0000000-0000-0000-0000-000000000001} A4 rect=0,0,210,297,1", "format rect needs X0,Y0,X1,Y1"},
      {"format-add {F0000000-0000-0000-0000-000000000001} A4 rect=10,0,10,297", "X0 < X1 and Y0 < Y1"},
      {"format-add {F0000000-0000-0000-0000-000000000001} A4 zones=8", "format zones needs CxR"},
      {"format-add {F0000000-0000-0000-0000-000000000001} A4 zones=0x4", "1 or more columns and 1 to 26 rows"},
      {"format-add {F0000000-0000-0000-0000-000000000001} A4 zones=4x27", "1 or more columns and 1 to 26 rows"},
      {"object-move {0000A000-0000-0000-0000-000000000009} 1,2", "the document has no object"},
      {"object-move {0000A000-0000-0000-0000-000000000009}", "object-move needs ID DX,DY"},
      {"object-erase {0000A000-0000-0000-0000-000000000009}", "the document has no object"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.line);
    RunResult refused = Run(std::string("doc-new M\n") + c.line + "\n");
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find(c.error), std::string::npos) << refused.err;
  }
  // An object without dependents is simply erased.
  RunResult r = Run("doc-new M\n"
                    "object-add {0000A000-0000-0000-0000-000000000001} {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5}\n"
                    "object-move {0000A000-0000-0000-0000-000000000001} 1,2\n"
                    "object-erase {0000A000-0000-0000-0000-000000000001}\n"
                    "object-erase {0000A000-0000-0000-0000-000000000001}\n");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.out.find("object-move {0000A000-0000-0000-0000-000000000001} -> 0x0\n"
                       "object-erase {0000A000-0000-0000-0000-000000000001}\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.err.find("the document has no object"), std::string::npos) << r.err;
}

namespace {

// kyhost run as a child under an address-space limit (where the build is not a sanitizer's,
// whose shadow memory needs more), its output in dir/NAME.out and NAME.err; the exit code and the
// most memory the run held, in KiB (0 when unknown).
struct Limited {
  int code = -1;
  long maxKiB = 0;
  std::string out, err;
};
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif
Limited RunUnderMemoryLimit(const fs::path& dir, const std::string& name, const std::vector<std::string>& arguments,
                            rlim_t limit) {
  const std::string kyhost = (fs::path(KY_BIN_DIR) / "kyhost").string(), out = (dir / (name + ".out")).string(),
                    err = (dir / (name + ".err")).string();
  std::vector<const char*> argv{kyhost.c_str()};
  for (const std::string& argument : arguments)
    argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    const rlimit memory{limit, limit};
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if ((!kSanitized && ::setrlimit(RLIMIT_AS, &memory) != 0) || o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0)
      ::_exit(120);
    ::execv(kyhost.c_str(), const_cast<char* const*>(argv.data()));
    ::_exit(127);
  }
  Limited run;
  int status = 0;
  rusage usage{};
  if (child > 0 && ::wait4(child, &status, 0, &usage) == child) {
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    run.maxKiB = usage.ru_maxrss;
  }
  run.out = ReadFile(out);
  run.err = ReadFile(err);
  return run;
}

// Every reader of a file a session names read it whole into memory, whatever its size: doc-open,
// host standards and table-template of /dev/zero or of a file larger than memory ended in an
// uncaught std::bad_alloc (exit 134), and play of /dev/zero under a memory limit played nothing and
// ended with 0. Each reads at most 64 MiB now: a regular file above it is refused before anything
// is read, a device that holds more once 64 MiB and a byte are read, and doc-open takes a regular
// file only. Each refusal names the path and ends the run with 2, here under a limit of 1 GiB.
TEST_F(KyHostTest, EveryReaderOfANamedFileRefusesWhatIsLargerThanItReads) {
  const fs::path sparse = dir_ / "sparse 3 GB.bin";
  { std::ofstream(sparse, std::ios::binary) << "x"; }
  fs::resize_file(sparse, 3ull << 30); // no disk: a hole
  const std::string larger = "it is larger than 64 MiB (3221225472 bytes), the most that is read of it",
                    more = "it holds more than 64 MiB, the most that is read of it";
  const struct Case {
    std::string line, path, error, reason;
  } cases[] = {
      {"doc-open ", "/dev/zero", "cannot open document '/dev/zero': ", "it is no regular file (a character device)"},
      {"doc-open ", sparse.string(), "cannot open document '" + sparse.string() + "': ", larger},
      {"host standards ", "/dev/zero", "cannot open drafting standards '/dev/zero': ", more},
      {"host standards ", sparse.string(), "cannot open drafting standards '" + sparse.string() + "': ", larger},
      {"table-template 10 file ", "/dev/zero", "table-template: cannot read /dev/zero: ", more},
      {"table-template 10 file ", "\"" + sparse.string() + "\"",
       "table-template: cannot read " + sparse.string() + ": ", larger},
      {"play ", "/dev/zero", "cannot open script '/dev/zero': ", more},
      {"play ", sparse.string(), "cannot open script '" + sparse.string() + "': ", larger},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line + c.path);
    const std::string name = "r" + std::to_string(++n);
    const fs::path script = dir_ / (name + ".kys");
    std::ofstream(script, std::ios::binary) << "echo before\n" << c.line << c.path << "\necho after\n";
    const Limited run = RunUnderMemoryLimit(dir_, name, {"--out", dir_.string(), script.string()}, rlim_t{1} << 30);
    EXPECT_EQ(run.code, 2) << run.err;
    EXPECT_EQ(run.err, script.string() + ":2: " + c.error + c.reason + "\n");
    EXPECT_EQ(run.out, "before\n") << "the run ends at the refusal";
    if (run.maxKiB > 0) {
      EXPECT_LT(run.maxKiB, 400 * 1024) << "nothing is read past the limit";
    }
  }
  // The script itself, with the same limit and the same words.
  for (const std::string& script : {std::string("/dev/zero"), sparse.string()}) {
    SCOPED_TRACE(script);
    const Limited run = RunUnderMemoryLimit(dir_, "main", {"--out", dir_.string(), script}, rlim_t{1} << 30);
    EXPECT_EQ(run.code, 2) << run.err;
    EXPECT_EQ(run.err,
              "kyhost: cannot open script '" + script + "': " + (script == "/dev/zero" ? more : larger) + "\n");
  }
  // The run folder's database, as large, is named too: not taken for a missing one.
  const fs::path run = dir_ / "run", document = dir_ / "kept.kyd";
  std::ofstream(dir_ / "save.kys") << "doc-new Kept\ndoc-save " << document.string() << "\n";
  ASSERT_EQ(
      RunUnderMemoryLimit(dir_, "save", {"--out", run.string(), (dir_ / "save.kys").string()}, rlim_t{1} << 30).code,
      0);
  fs::resize_file(run / "kyhost.db", 3ull << 30);
  std::ofstream(dir_ / "open.kys") << "doc-open " << document.string() << "\n";
  const Limited opened =
      RunUnderMemoryLimit(dir_, "open", {"--out", run.string(), (dir_ / "open.kys").string()}, rlim_t{1} << 30);
  EXPECT_EQ(opened.code, 2);
  EXPECT_EQ(opened.err, (dir_ / "open.kys").string() + ":1: cannot read the database '" + (run / "kyhost.db").string() +
                            "': " + larger + "\n");
  // A fifo is no document: refused at once, not waited on for a writer.
  ASSERT_EQ(::mkfifo((dir_ / "fifo.kyd").c_str(), 0644), 0);
  const RunResult fifo = Run("doc-open " + (dir_ / "fifo.kyd").string() + "\n");
  EXPECT_EQ(fifo.exitCode, 2);
  EXPECT_NE(
      fifo.err.find("cannot open document '" + (dir_ / "fifo.kyd").string() + "': it is no regular file (a fifo)"),
      std::string::npos)
      << fifo.err;
}

// Refusals gave reasons that did not hold: well-formed standards nested 300 deep were "not
// well-formed XML (Excessive depth in document: 256 use XML_PARSE_HUGE option)", and doc-save
// /proc/version said "No such file or directory" of a file that is there. Each names the step
// that failed now: the depth that is read, and the folder that takes no new file.
TEST_F(KyHostTest, RefusalsGiveTheReasonThatHolds) {
  std::string deep;
  for (int i = 0; i < 300; ++i)
    deep += "<a>";
  for (int i = 0; i < 300; ++i)
    deep += "</a>";
  const fs::path standards = dir_ / "deep.xml";
  std::ofstream(standards, std::ios::binary) << deep;
  const RunResult nested = Run("host standards " + standards.string() + "\n");
  EXPECT_EQ(nested.exitCode, 2);
  EXPECT_NE(nested.err.find("cannot take drafting standards '" + standards.string() +
                            "': its elements are nested deeper than 256 levels, more than is read"),
            std::string::npos)
      << nested.err;
  const RunResult proc = Run("doc-new Kept\ndoc-save /proc/version\n");
  EXPECT_EQ(proc.exitCode, 2);
  // Root may write any file, so only the folder refuses; another user is refused the file itself.
  EXPECT_NE(proc.err.find(::geteuid() == 0 ? "cannot write '/proc/version': its folder '/proc' takes no new file"
                                           : "cannot write '/proc/version': Permission denied"),
            std::string::npos)
      << proc.err;
  EXPECT_EQ(proc.err.find("'/proc/version': No such file or directory"), std::string::npos) << proc.err;
}

// A run folder and a document path through a linked folder and '..' were taken by their words:
// `--out L/../b`, where L links to a folder elsewhere, made elsewhere/b but saved into the
// folder beside L; `doc-save L/../y.kyd` wrote elsewhere/y.kyd with no `wrote` line. Each is
// taken as the system resolves it now: made, written and named where the system put it.
TEST_F(KyHostTest, APathThroughALinkedFolderAndDotDotIsWhereTheSystemPutsIt) {
  const fs::path home = dir_ / "home", elsewhere = dir_ / "elsewhere";
  fs::create_directories(home);
  fs::create_directories(elsewhere / "deep");
  fs::create_symlink(elsewhere / "deep", home / "L");
  const fs::path back = home / "L" / "..";
  const RunResult saved = Run("doc-new Kept\ndoc-save " + (back / "y.kyd").string() + "\n",
                              "--out " + kytest::ShellQuoted((back / "b").string()) + " " +
                                  kytest::ShellQuoted((dir_ / "session.kys").string()));
  EXPECT_EQ(saved.exitCode, 0) << saved.err;
  for (const fs::path& file :
       {elsewhere / "y.kyd", elsewhere / "b" / "kyhost.db", elsewhere / "b" / "kyhost.settings"}) {
    EXPECT_TRUE(fs::is_regular_file(file)) << file;
    EXPECT_NE(saved.out.find("wrote " + file.string() + "\n"), std::string::npos) << saved.out;
  }
  EXPECT_FALSE(fs::exists(home / "b")) << "nothing beside the link";
  EXPECT_FALSE(fs::exists(home / "y.kyd"));
  // The document opens again beside the run folder's files it was saved with.
  const RunResult opened = Run("doc-open " + (elsewhere / "y.kyd").string() + "\n",
                               "--out " + kytest::ShellQuoted((back / "b").string()) + " " +
                                   kytest::ShellQuoted((dir_ / "session.kys").string()));
  EXPECT_EQ(opened.exitCode, 0) << opened.err;
  EXPECT_EQ(opened.err, "");
}

// play, host standards, table-template and the script itself waited for ever on a fifo no process
// opened. Its writer is waited for within 10 seconds now, and then the fifo is named.
TEST_F(KyHostTest, AFifoNoProcessWritesIsNamedOnceItsWriterIsWaitedFor) {
  const fs::path fifo = dir_ / "script.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const RunResult played = Run("echo before\nplay " + fifo.string() + "\necho after\n");
  EXPECT_EQ(played.exitCode, 2);
  EXPECT_NE(played.err.find("cannot open script '" + fifo.string() +
                            "': no process wrote into it within 10 seconds (it is a fifo), the longest that is waited "
                            "for it"),
            std::string::npos)
      << played.err;
}

// The stand-in machine's own files were read whole with no bound: a box read machine/answers.txt
// whole at every answer (1.5 GiB took 4.6 GB of memory) and machine/machine.txt up to 1 GiB, and
// under a 1 GiB limit both ended in an out-of-memory that named no file. Each is read within its
// bound now (1 MiB for both), from a regular file only (a fifo is refused, never waited on); a
// file above it is left as it is and named, and the box takes its default answer.
TEST_F(KyHostTest, TheMachineFilesAreReadWithinTheirBoundsAndNamed) {
  const std::string script = "load KyHostServices\ndoc-new Drawing\nrun fixcmd \"x\"\n";
  std::ofstream(dir_ / "box.kys", std::ios::binary) << script;
  const struct Case {
    const char* file;
    bool fifo;
    std::string reason;
  } cases[] = {
      {"answers.txt", false, "it is larger than 1 MiB (3221225472 bytes), the most that is read of it"},
      {"machine.txt", false, "it is larger than 1 MiB (3221225472 bytes), the most that is read of it"},
      {"answers.txt", true, "it is a fifo"},
      {"machine.txt", true, "it is no regular file (a fifo)"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.fifo ? " at a fifo" : " of 3 GiB"));
    const fs::path run = dir_ / ("m" + std::to_string(++n)), at = run / "machine" / c.file;
    fs::create_directories(at.parent_path());
    if (c.fifo) {
      ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0);
    } else {
      { std::ofstream(at, std::ios::binary) << "x"; }
      fs::resize_file(at, 3ull << 30); // no disk: a hole
    }
    const Limited played = RunUnderMemoryLimit(dir_, "m" + std::to_string(n),
                                               {"--out", run.string(), (dir_ / "box.kys").string()}, rlim_t{1} << 30);
    EXPECT_EQ(played.code, 0) << played.err;
    EXPECT_NE(played.out.find("box: \"Apply x?\""), std::string::npos) << played.out;
    EXPECT_NE(played.err.find("kywin: the machine's file '" + at.string() + "' is left as it is: " + c.reason),
              std::string::npos)
        << played.err;
    EXPECT_EQ(fs::status(at).type(), c.fifo ? fs::file_type::fifo : fs::file_type::regular) << "left as it is";
    if (!c.fifo) {
      EXPECT_EQ(fs::file_size(at), 3ull << 30);
    }
    if (played.maxKiB > 0) {
      EXPECT_LT(played.maxKiB, 400 * 1024) << "nothing is read past the bound";
    }
  }
}

// What a file makes was bounded by its bytes alone: a valid 57 MiB table template of ten million
// cells ended in std::bad_alloc (exit 134) under a 1 GiB limit, and a well-formed 63 MiB standards
// file of sixteen million elements was refused as "not well-formed XML", libxml2 having run out of
// memory. A template makes at most a million cells and a standards file at most two million
// markup nodes, each refused by name beyond that; what fits is read under the same limit; and
// running out of memory is said as that, with exit 2.
TEST_F(KyHostTest, EveryReaderBoundsWhatItMakes) {
  const auto write = [this](const std::string& name, const std::function<void(std::ofstream&)>& body) {
    const fs::path path = dir_ / name;
    std::ofstream out(path, std::ios::binary);
    body(out);
    return path.string();
  };
  const auto columns = [](std::ofstream& out) {
    out << "columns";
    for (int c = 0; c < 1000; ++c)
      out << " 10";
    out << "\n";
  };
  // A million cells of 55 characters each (56 MB), and one row more of one character each.
  const std::string atTheBound = write("at the bound.txt", [&](std::ofstream& out) {
    columns(out);
    std::string row = "row 8";
    for (int c = 0; c < 1000; ++c)
      row += "|" + std::string(55, 'x');
    for (int r = 0; r < 1000; ++r)
      out << row << "\n";
  });
  const std::string beyond = write("beyond.txt", [&](std::ofstream& out) {
    columns(out);
    std::string row = "row 8";
    for (int c = 0; c < 1000; ++c)
      row += "|x";
    for (int r = 0; r < 1001; ++r)
      out << row << "\n";
  });
  // Sixteen million empty elements in 64 MB.
  const std::string elements = write("elements.xml", [](std::ofstream& out) {
    out << "<r>";
    const std::string many = [] {
      std::string text;
      for (int i = 0; i < 100000; ++i)
        text += "<a/>";
      return text;
    }();
    for (int i = 0; i < 160; ++i)
      out << many;
    out << "</r>";
  });
  // A million elements of one attribute each (60 MB): two million nodes, within the bound.
  const std::string attributes = write("attributes.xml", [](std::ofstream& out) {
    out << "<r>\n";
    const std::string line = "<e a=\"" + std::string(50, 'x') + "\"/>\n";
    for (int i = 0; i < 999990; ++i)
      out << line;
    out << "</r>\n";
  });
  const struct Case {
    std::string line, error;
    rlim_t limit;
    bool limited; // the case needs the limit itself (not run in a sanitizer's build)
  } cases[] = {
      {"table-template 10 file " + atTheBound, "", rlim_t{1} << 30, true},
      {"table-template 10 file " + beyond, "table-template: line 1002: more than 1000000 cells (rows times columns)",
       rlim_t{1} << 30, false},
      {"host standards " + elements,
       "cannot take drafting standards '" + elements +
           "': the document holds more than 2000000 elements, attributes and other markup, more than is read",
       rlim_t{1} << 30, false},
      {"table-template 10 file " + atTheBound, "out of memory", rlim_t{200} << 20, true},
      {"host standards " + attributes, "out of memory", rlim_t{600} << 20, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line + " under " + std::to_string(c.limit >> 20) + " MiB");
    if (c.limited && kSanitized)
      continue;
    const std::string name = "b" + std::to_string(++n);
    const fs::path script = dir_ / (name + ".kys");
    std::ofstream(script, std::ios::binary) << "echo before\n" << c.line << "\necho after\n";
    const Limited run = RunUnderMemoryLimit(dir_, name, {"--out", dir_.string(), script.string()}, c.limit);
    if (c.error.empty()) {
      EXPECT_EQ(run.code, 0) << run.err;
      EXPECT_EQ(run.out, "before\nafter\n");
    } else {
      EXPECT_EQ(run.code, 2) << run.err;
      EXPECT_NE(run.err.find(script.string() + ":2: "), std::string::npos) << run.err;
      EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
      EXPECT_EQ(run.out, "before\n");
    }
  }
}

} // namespace
