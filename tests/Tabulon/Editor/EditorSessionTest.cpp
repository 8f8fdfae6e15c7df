// The specification editor end to end: kyhost plays editor_session.kys and what it prints is
// compared with the expected text kept beside it.
#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::filesystem::path kHere = std::filesystem::path(KY_SOURCE_DIR) / "tests/Tabulon/Editor";

TEST(EditorSession, WaysOutKeepTheEditsAndAnEmptyDrawingShowsTheWarning) {
  std::string script = kytest::ReadWholeFile(kHere / "editor_session.kys");
  ASSERT_FALSE(script.empty());
  // The saved drawing goes to this run's own folder, apart from a run of the other build.
  const std::filesystem::path dir = kytest::TestFolder("kyhost-tabulon-editor");
  std::filesystem::create_directories(dir);
  const std::string saved = "/tmp/kyhost-tabulon-editor-session.kyd";
  const std::string mine = (dir / "entities.kyd").string();
  for (size_t at = script.find(saved); at != std::string::npos; at = script.find(saved, at))
    script.replace(at, saved.size(), mine);
  const kytest::KyhostRun r = kytest::RunKyhostIn(dir, script);
  std::filesystem::remove_all(dir);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Documents and objects get new ids in every run. The saved drawing is named as the session
  // names it, the run's own files by @RUN@.
  const std::string out = std::regex_replace(
      kytest::WithPaths(r.out, {{mine, saved}, {r.folder, "@RUN@"}}),
      std::regex(R"(\{(?!00000000-0000-0000-0000-000000000000)[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F-]{21}\})"), "{ID}");
  EXPECT_EQ(out, kytest::ReadWholeFile(kHere / "editor_session.expected"));
}

// The editors' commands from their menus: sorting, numbering, a PDM item, a material, a heading's
// page mark, the specification settings and the main performance.
TEST(EditorSession, TheMenuCommandsChangeTheSpecification) {
  const std::filesystem::path dir = kytest::TestFolder("kyhost-tabulon-commands");
  std::filesystem::create_directories(dir);
  const kytest::KyhostRun r = kytest::RunKyhostIn(dir, kytest::ReadWholeFile(kHere / "editor_commands.kys"));
  std::filesystem::remove_all(dir);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, kytest::ReadWholeFile(kHere / "editor_commands.expected"));
}

// Without --trace the same session prints what the user saw: the same lines without the debug
// output, the monitor's lines and the menu choices that only retell the session's own ui actions.
TEST(EditorSession, WithoutTraceTheMenuChoicesAndTheDebugOutputAreLeftOut) {
  const std::filesystem::path dir = kytest::TestFolder("kyhost-tabulon-commands-quiet");
  std::filesystem::create_directories(dir);
  const kytest::KyhostRun r =
      kytest::RunKyhostIn(dir, kytest::ReadWholeFile(kHere / "editor_commands.kys"),
                          "--out '" + dir.string() + "' '" + (dir / "session.kys").string() + "'");
  std::filesystem::remove_all(dir);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::string shown;
  int left = 0;
  std::istringstream expected(kytest::ReadWholeFile(kHere / "editor_commands.expected"));
  for (std::string line; std::getline(expected, line);) {
    if (line.rfind("debug: ", 0) == 0 || line.rfind("trace: ", 0) == 0 || line.rfind("ui: menu chose ", 0) == 0)
      ++left;
    else
      shown += line + "\n";
  }
  EXPECT_GT(left, 0) << "the session has lines to leave out";
  EXPECT_NE(shown.find("ui: print "), std::string::npos) << "what the session asked for stays";
  EXPECT_EQ(r.out, shown);
}

// A right click on a cell opens the "Edit" menu as the grid's context menu: "Change Partition"
// moves the record under the chosen heading, and Add record, Cut, Paste and Move down act on the
// grid from the same menu.
TEST(EditorSession, TheContextMenuChangesThePartitionAndRunsTheGridCommands) {
  const std::filesystem::path dir = kytest::TestFolder("kyhost-tabulon-context");
  std::filesystem::create_directories(dir);
  const kytest::KyhostRun r = kytest::RunKyhostIn(dir, kytest::ReadWholeFile(kHere / "editor_context_menu.kys"));
  std::filesystem::remove_all(dir);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, kytest::ReadWholeFile(kHere / "editor_context_menu.expected"));
}

// "Main performance" No and Yes keep the grid's rows in step with the records they make and
// delete, and the heading marks' Yes and No items set and clear the marks.
TEST(EditorSession, MainPerformanceKeepsTheRowsInStepWithTheRecords) {
  const std::filesystem::path dir = kytest::TestFolder("kyhost-tabulon-performances");
  std::filesystem::create_directories(dir);
  const kytest::KyhostRun r = kytest::RunKyhostIn(dir, kytest::ReadWholeFile(kHere / "editor_performances.kys"));
  std::filesystem::remove_all(dir);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, kytest::ReadWholeFile(kHere / "editor_performances.expected"));
}

// The commands that reach the drawing and other files: new leaders, positions attached through
// the picker, "Find in drawing" going round three leaders, file links chosen in the host's
// dialog, the exports from the menus and another template.
TEST(EditorSession, TheCommandsReachTheDrawingAndTheFiles) {
  const std::filesystem::path dir = kytest::TestFolder("kyhost-tabulon-drawing");
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string script = kytest::ReadWholeFile(kHere / "editor_drawing.kys");
  ASSERT_FALSE(script.empty());
  // Played in its folder, which is also the run's: the drawings it saves and links and the file it
  // exports go there.
  std::ofstream(dir / "session.kys", std::ios::binary) << script;
  const std::string command = "cd '" + dir.string() + "' && '" +
                              (std::filesystem::path(KY_BIN_DIR) / "kyhost").string() +
                              "' --trace --out . session.kys >out 2>err";
  const int status = std::system(command.c_str());
  const kytest::KyhostRun r{WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                            kytest::WithoutSourceLines(kytest::ReadWholeFile(dir / "out")),
                            kytest::ReadWholeFile(dir / "err"), dir.string()};
  // The dBASE file chosen in Save As: a dBASE III header whose record count and sizes account for
  // the whole file (header, records, end mark), with the title block and both parts in it.
  const std::string dbf = kytest::ReadWholeFile(dir / "exports.dbf");
  std::filesystem::remove_all(dir);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The linked file's last-write time is the file's own; the files written are named in the folder
  // the session ran in, @RUN@.
  const std::string out =
      std::regex_replace(kytest::WithoutMadeIds(kytest::WithPaths(r.out, {{dir.string(), "@RUN@"}}), script),
                         std::regex(R"(field 17: type 5 "[^"]*")"), "field 17: type 5 \"TIME\"");
  EXPECT_EQ(out, kytest::ReadWholeFile(kHere / "editor_drawing.expected"));
  ASSERT_GE(dbf.size(), 32u);
  EXPECT_EQ(static_cast<unsigned char>(dbf[0]), 0x03);
  std::uint32_t records = 0;
  std::uint16_t header = 0, recordSize = 0;
  std::memcpy(&records, dbf.data() + 4, 4);
  std::memcpy(&header, dbf.data() + 8, 2);
  std::memcpy(&recordSize, dbf.data() + 10, 2);
  EXPECT_GT(records, 0u);
  EXPECT_EQ(dbf.size(), size_t{header} + size_t{records} * recordSize + 1);
  EXPECT_EQ(dbf.back(), '\x1A');
  for (const char* text : {"EX.000", "Gear box", "EX.001", "Housing", "EX.002", "Shaft"})
    EXPECT_NE(dbf.find(text, header), std::string::npos) << text;
}

// A dBASE III file read field by field: each record's fields by name, the texts trimmed.
std::vector<std::map<std::string, std::string>> DbfRecords(const std::string& dbf) {
  std::vector<std::map<std::string, std::string>> out;
  if (dbf.size() < 32)
    return out;
  std::uint32_t records = 0;
  std::uint16_t header = 0, recordSize = 0;
  std::memcpy(&records, dbf.data() + 4, 4);
  std::memcpy(&header, dbf.data() + 8, 2);
  std::memcpy(&recordSize, dbf.data() + 10, 2);
  std::vector<std::pair<std::string, size_t>> fields;
  for (size_t at = 32; at + 32 <= header && dbf[at] != '\x0D'; at += 32)
    fields.emplace_back(std::string(dbf.c_str() + at), static_cast<unsigned char>(dbf[at + 16]));
  for (std::uint32_t r = 0; r < records && header + (r + 1) * size_t{recordSize} <= dbf.size(); ++r) {
    size_t at = header + r * size_t{recordSize} + 1; // after the deletion mark
    std::map<std::string, std::string>& record = out.emplace_back();
    for (const auto& [name, length] : fields) {
      std::string text = dbf.substr(at, length);
      at += length;
      text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
      text.erase(text.find_last_not_of(' ') + 1);
      record[name] = text;
    }
  }
  return out;
}

// "Add leader" gives a group type B record Position 0; counts typed under another performance
// then made a record each (4 and 5 gave two records of performance 1, both in the export) and
// showed none. The count now waits for a position number: one record, and the export's
// performance lines (kind "ISP") name the main performance once per block with its Count 1.
TEST(EditorSession, CountsTypedForANewLeadersRecordWaitForItsPositionNumber) {
  const std::filesystem::path dir = kytest::TestFolder("kyhost-tabulon-leader-counts");
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string script = kytest::ReadWholeFile(kHere / "editor_leader_counts.kys");
  ASSERT_FALSE(script.empty());
  // Played in its folder, which is also the run's: the exported file goes there.
  std::ofstream(dir / "session.kys", std::ios::binary) << script;
  const std::string command = "cd '" + dir.string() + "' && '" +
                              (std::filesystem::path(KY_BIN_DIR) / "kyhost").string() +
                              "' --trace --out . session.kys >out 2>err";
  const int status = std::system(command.c_str());
  const kytest::KyhostRun r{WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                            kytest::WithoutSourceLines(kytest::ReadWholeFile(dir / "out")),
                            kytest::ReadWholeFile(dir / "err"), dir.string()};
  const std::string dbf = kytest::ReadWholeFile(dir / "counts.dbf");
  std::filesystem::remove_all(dir);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(kytest::WithoutMadeIds(kytest::WithPaths(r.out, {{dir.string(), "@RUN@"}}), script),
            kytest::ReadWholeFile(kHere / "editor_leader_counts.expected"));
  std::vector<std::pair<std::string, std::string>> performances;
  int bolts = 0;
  for (const std::map<std::string, std::string>& record : DbfRecords(dbf)) {
    bolts += record.at("S7") == "Bolt";
    if (record.at("S1") == "ISP")
      performances.emplace_back(record.at("S6"), record.at("S9"));
  }
  EXPECT_EQ(bolts, 2) << "one line in each of the two blocks";
  EXPECT_EQ(performances, (std::vector<std::pair<std::string, std::string>>{{"--", "1"}, {"--", "1"}}));
}

// The editor's placement is a host setting, saved beside the document: a new kyhost session
// that opens the document opens the editor where the user left it, and its Close saves that
// placement again (a session without those settings saves the dialog's own size instead).
TEST(EditorSession, ThePlacementComesBackInANewSession) {
  const std::filesystem::path dir = kytest::TestFolder("kyhost-tabulon-placement");
  std::filesystem::create_directories(dir);
  const std::string drawing = (dir / "placement.kyd").string();
  const std::string start = "host kind 1\nhost type 32768\nhost flags 0\nload Tabulon\n";
  const std::string close = "ui menu 32785\nrun Specification\nsettings-print\n";
  const kytest::KyhostRun first =
      kytest::RunKyhostIn(dir, start +
                                   "doc-new Placement drawing\nspc doc\nspc store\nspc release\n"
                                   "ui size 3001/ 900 700\n" +
                                   close + "doc-save " + drawing + "\n");
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_NE(first.out.find("  SpcDlg = \"0,0,900,700\"\n"), std::string::npos) << first.out;
  const kytest::KyhostRun second = kytest::RunKyhostIn(dir, start + "doc-open " + drawing + "\n" + close);
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(second.out.find("refused"), std::string::npos) << second.out;
  EXPECT_NE(second.out.find("  SpcDlg = \"0,0,900,700\"\n"), std::string::npos) << second.out;
  const kytest::KyhostRun fresh = kytest::RunKyhostIn(dir, start +
                                                               "doc-new Other drawing\nspc doc\nspc store\n"
                                                               "spc release\n" +
                                                               close);
  ASSERT_EQ(fresh.exitCode, 0) << fresh.err;
  EXPECT_NE(fresh.out.find("  SpcDlg = \""), std::string::npos) << fresh.out;
  EXPECT_EQ(fresh.out.find("  SpcDlg = \"0,0,900,700\"\n"), std::string::npos) << fresh.out;
  std::filesystem::remove_all(dir);
}

} // namespace
