// The specification editor end to end: kyhost plays editor_session.kys and what it prints is
// compared with the expected text kept beside it.
#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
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

// "Change template" (editor_change_template.kys): a template without a partition that holds a
// record is refused with a box naming the partition and its records, and the style stays group
// type A; a group type B template is taken, and the box names what group type B's rules find (two
// items under Position 3), as the settings name it, not only at the next opening.
TEST(EditorSession, ChangeTemplateHoldsThePartitionRuleAndNamesWhatTheNewTypeFinds) {
  const std::string script = kytest::ReadWholeFile(kHere / "editor_change_template.kys");
  ASSERT_FALSE(script.empty());
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-tabulon-change-template", script);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string& out = r.out;
  const size_t refused = out.find("== a template without a partition that holds a record\n");
  const size_t changed = out.find("== group type A to B\n");
  ASSERT_NE(refused, std::string::npos) << out;
  ASSERT_NE(changed, std::string::npos) << out;
  const std::string first = out.substr(refused, changed - refused);
  const std::string second = out.substr(changed);
  EXPECT_NE(first.find("box: \"Partition \\\"Part sets\\\" holds records of the specification (1), and the "
                       "template has no such partition.\\nThe specification template has not been changed. Move or "
                       "delete the partition's records first.\""),
            std::string::npos)
      << first;
  EXPECT_NE(first.find("document type 1,"), std::string::npos) << first;
  EXPECT_NE(second.find("box: \"The specification was stored with faults; a change that adds to them is not "
                        "stored:\\nItems \\\"Valve\\\" (Position 3) and \\\"Spindle\\\" (Position 3) stand "
                        "under one Position in \\\"Parts\\\".\""),
            std::string::npos)
      << second;
  EXPECT_NE(second.find("spc: style Group B, document type 2"), std::string::npos) << second;
}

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
                          kytest::ShellWords({"--out", dir.string(), (dir / "session.kys").string()}));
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

// Each row names a live record, once, and shows what is stored: a group B cut and paste keeps
// the record's performance and the item's other record keeps its row while the cut is pending;
// "Add record" on group A's label row is off in the menu, the context menu and the tool bar, and
// refused on the key; in the position editor a name typed while a row is cut is
// never relinked onto the cut record, so Close keeps the edited record and its leader entry.
TEST(EditorSession, EachRowNamesALiveRecordOnceAndShowsWhatIsStored) {
  const std::filesystem::path dir = kytest::TestFolder("kyhost-tabulon-grid-rows");
  std::filesystem::create_directories(dir);
  const std::string script = kytest::ReadWholeFile(kHere / "editor_grid_rows.kys");
  ASSERT_FALSE(script.empty());
  const kytest::KyhostRun r = kytest::RunKyhostIn(dir, script);
  std::filesystem::remove_all(dir);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(kytest::WithoutMadeIds(r.out, script), kytest::ReadWholeFile(kHere / "editor_grid_rows.expected"));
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
  const std::string command = "cd " + kytest::ShellQuoted(dir.string()) + " && " +
                              kytest::ShellQuoted((std::filesystem::path(KY_BIN_DIR) / "kyhost").string()) +
                              " --trace --out . session.kys >out 2>err";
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

// A dBASE file as dbfread (python3-dbfread, a reader that shares nothing with the export) reads
// it: one vector of field values per record, in field order; empty when the reader fails.
std::vector<std::vector<std::string>> DbfRead(const std::filesystem::path& path) {
  const std::string command =
      kytest::ShellWords(
          {KY_PYTHON3, std::string(KY_SOURCE_DIR) + "/tests/Tabulon/Export/read_dbf.py", path.string()}) +
      " 2>&1";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
      out.append(buffer, n);
    if (pclose(pipe) != 0)
      return {};
  }
  std::vector<std::vector<std::string>> records;
  std::istringstream lines(out);
  std::string line;
  for (int skip = 0; skip < 2 && std::getline(lines, line); ++skip) {
  } // the counts and the fields
  while (std::getline(lines, line)) {
    std::vector<std::string>& record = records.emplace_back();
    std::string value;
    for (size_t at = 0; at <= line.size(); ++at) {
      if (at == line.size() || line[at] == '|') {
        record.push_back(value);
        value.clear();
      } else if (line[at] == '\\' && at + 1 < line.size()) {
        value += line[++at];
      } else {
        value += line[at];
      }
    }
  }
  return records;
}

// "Add leader" gives a group type B record Position 0. Its own count under "00" is taken (it was
// refused with "Set position number before" until numbering); a count under "01", another
// performance's, is refused and makes no record (it made one per edit, and two records of one
// performance). After "Do numbering" the counts under "01" and "02", typed twice each, leave one
// record per performance: the export's blocks (one per performance, then "*" with all) name each
// performance once, with the count typed last.
TEST(EditorSession, ANewLeadersRecordTakesItsOwnCountAndTheOthersAfterNumbering) {
  const std::filesystem::path dir = kytest::TestFolder("kyhost-tabulon-leader-counts");
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string script = kytest::ReadWholeFile(kHere / "editor_leader_counts.kys");
  ASSERT_FALSE(script.empty());
  // Played in its folder, which is also the run's: the exported file goes there.
  std::ofstream(dir / "session.kys", std::ios::binary) << script;
  const std::string command = "cd " + kytest::ShellQuoted(dir.string()) + " && " +
                              kytest::ShellQuoted((std::filesystem::path(KY_BIN_DIR) / "kyhost").string()) +
                              " --trace --out . session.kys >out 2>err";
  const int status = std::system(command.c_str());
  const kytest::KyhostRun r{WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                            kytest::WithoutSourceLines(kytest::ReadWholeFile(dir / "out")),
                            kytest::ReadWholeFile(dir / "err"), dir.string()};
  const std::vector<std::vector<std::string>> records = DbfRead(dir / "counts.dbf");
  std::filesystem::remove_all(dir);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(kytest::WithoutMadeIds(kytest::WithPaths(r.out, {{dir.string(), "@RUN@"}}), script),
            kytest::ReadWholeFile(kHere / "editor_leader_counts.expected"));
  // Fields: S1 the line's kind, S5 Position, S6 the performance, S7 Name, S9 Count. A block starts
  // with its title line (kind "ZGL").
  using Lines = std::vector<std::pair<std::string, std::string>>;
  std::vector<Lines> blocks;
  std::vector<std::string> bolts;
  for (const std::vector<std::string>& record : records) {
    ASSERT_GE(record.size(), 10u);
    if (record[1] == "ZGL")
      blocks.emplace_back();
    else if (record[1] == "RZD" && record[7] == "Bolt")
      bolts.push_back(record[5]);
    else if (record[1] == "ISP" && !blocks.empty())
      blocks.back().emplace_back(record[6], record[9]);
  }
  EXPECT_EQ(blocks, (std::vector<Lines>{
                        {{"--", "4"}}, {{"-01", "5"}}, {{"-02", "7"}}, {{"--", "4"}, {"-01", "5"}, {"-02", "7"}}}));
  EXPECT_EQ(bolts, std::vector<std::string>(4, "1")) << "one line per block, numbered 1";
}

// Group type B: the first of two equal records M is cut, the second deleted (Yes), which deletes
// its equal copies, the cut one too. Paste then showed a row for the cut record although it was
// gone, and after Close M was not in the stored specification. Now the deletion ends the cut, and
// Paste makes the cut record again, with its values, as a new record: every record the grid shows
// last is stored.
TEST(EditorSession, ACutRecordDeletedWithItsEqualCopyIsPastedAsANewRecord) {
  const std::filesystem::path dir = kytest::TestFolder("kyhost-tabulon-cut-deleted");
  std::filesystem::create_directories(dir);
  const kytest::KyhostRun r = kytest::RunKyhostIn(dir, kytest::ReadWholeFile(kHere / "editor_cut_deleted.kys"));
  std::filesystem::remove_all(dir);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, kytest::ReadWholeFile(kHere / "editor_cut_deleted.expected"));
  const size_t lastGrid = r.out.rfind("ui: print 3004 ");
  const size_t stored = r.out.find("spc: style ");
  ASSERT_NE(lastGrid, std::string::npos);
  ASSERT_NE(stored, std::string::npos);
  const std::string grid = r.out.substr(lastGrid, r.out.find("grid column", lastGrid) - lastGrid);
  const std::string specification = r.out.substr(stored);
  const std::regex rowOfRecord(R"(\| ([^|]*) \|[^|]*\|[^|]*\|[^|]*\|   data (\d+)\n)");
  int rows = 0;
  for (std::sregex_iterator it(grid.begin(), grid.end(), rowOfRecord), end; it != end; ++it) {
    if ((*it)[2] == "4294967295")
      continue; // a heading
    ++rows;
    EXPECT_NE(specification.find("  record " + (*it)[2].str() + "\n"), std::string::npos)
        << "the grid shows record " << (*it)[2] << " (" << (*it)[1] << "), which is not stored";
  }
  EXPECT_EQ(rows, 2); // N and the pasted M
  EXPECT_NE(specification.find("field 5: type 9 \"M\""), std::string::npos);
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

// What the grid shows when the editor closes is what it stores: the order the user gave the rows
// (Move down, a paste before a row or on the open heading, a drop on an open heading), no record on
// a performance heading whose key names no partition, and a group B item moved whole by a cut and
// paste. In every part the editor opened again shows the rows it showed when it closed.
TEST(EditorSession, TheStoredOrderPartitionAndItemAreThoseTheUserLeft) {
  const std::filesystem::path dir = kytest::TestFolder("kyhost-tabulon-stored-order");
  std::filesystem::create_directories(dir);
  const kytest::KyhostRun r = kytest::RunKyhostIn(dir, kytest::ReadWholeFile(kHere / "editor_stored_order.kys"));
  std::filesystem::remove_all(dir);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, kytest::ReadWholeFile(kHere / "editor_stored_order.expected"));
  // Each part's last two prints of the grid (at Close, and in the editor opened again) list the
  // same rows, the selection and the focus left aside.
  const std::regex row(R"(ui: print   \[(\d+)\]\*? +(.*data \d+)\n)");
  const std::string out = "\n" + r.out;
  int parts = 0;
  for (size_t at = out.find("\n== "); at != std::string::npos; ++parts) {
    const size_t end = out.find("\n== ", at + 1);
    const std::string part = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
    std::vector<std::string> prints;
    for (size_t p = part.find("ui: print 3004 "); p != std::string::npos; p = part.find("ui: print 3004 ", p + 1)) {
      const size_t next = part.find("ui: print 3004 ", p + 1);
      const std::string grid = part.substr(p, next == std::string::npos ? std::string::npos : next - p);
      std::string rows;
      for (std::sregex_iterator it(grid.begin(), grid.end(), row), stop; it != stop; ++it)
        rows += (*it)[1].str() + " " + (*it)[2].str() + "\n";
      prints.push_back(rows);
    }
    ASSERT_GE(prints.size(), 2u) << part;
    EXPECT_EQ(prints[prints.size() - 2], prints.back()) << part;
    at = end;
  }
  EXPECT_EQ(parts, 6);
}

// A copy pasted on a row stands under that row, in its section: in the simple grid, in group A
// (under "-01 / Parts", of performance 1), and in group B with the item's counts; a cut pasted on
// "Permanent performance data" keeps its partition and the workbook lists it; a Name and a Mark
// typed over a group B item rename both of its records. In every part the editor opened again
// shows the rows it showed when it closed.
TEST(EditorSession, ACopyOrACutLandsWhereItIsPastedAndATypedNameRenamesTheWholeItem) {
  const std::filesystem::path dir = kytest::TestFolder("kyhost-tabulon-pasted-typed");
  std::filesystem::create_directories(dir);
  const kytest::KyhostRun r = kytest::RunKyhostIn(dir, kytest::ReadWholeFile(kHere / "editor_pasted_and_typed.kys"));
  std::filesystem::remove_all(dir);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, kytest::ReadWholeFile(kHere / "editor_pasted_and_typed.expected"));
  const std::string out = "\n" + r.out;
  std::vector<std::string> parts;
  for (size_t at = out.find("\n== "); at != std::string::npos;) {
    const size_t end = out.find("\n== ", at + 1);
    parts.push_back(out.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end;
  }
  ASSERT_EQ(parts.size(), 5u);
  // The rows of a part's prints of the grid, each print as "row name counts | data id" lines.
  const std::regex row(R"(ui: print   \[(\d+)\]\*? +(.*data \d+)\n)");
  auto prints = [&](const std::string& part) {
    std::vector<std::string> all;
    for (size_t p = part.find("ui: print 3004 "); p != std::string::npos; p = part.find("ui: print 3004 ", p + 1)) {
      const size_t next = part.find("ui: print 3004 ", p + 1);
      const std::string grid = part.substr(p, next == std::string::npos ? std::string::npos : next - p);
      std::string rows;
      for (std::sregex_iterator it(grid.begin(), grid.end(), row), stop; it != stop; ++it)
        rows += (*it)[1].str() + " " + (*it)[2].str() + "\n";
      all.push_back(rows);
    }
    return all;
  };
  for (const std::string& part : parts) {
    const std::vector<std::string> grids = prints(part);
    ASSERT_GE(grids.size(), 2u) << part;
    EXPECT_EQ(grids[grids.size() - 2], grids.back()) << part;
  }
  // The stored records of a part (spc print), each as its fields' "id=text" joined by blanks.
  auto stored = [](const std::string& part) {
    std::vector<std::string> records;
    const std::regex field(R"re(    field (\d+): type \d+ "([^"]*)")re");
    std::istringstream lines(part.substr(part.find("spc: style ")));
    for (std::string line; std::getline(lines, line) && line.rfind("spc: released", 0) != 0;) {
      std::smatch m;
      if (line.rfind("  record ", 0) == 0)
        records.emplace_back();
      else if (!records.empty() && std::regex_match(line, m, field))
        records.back() += " " + m[1].str() + "=" + m[2].str();
    }
    return records;
  };
  auto has = [](const std::string& record, std::initializer_list<const char*> fields) {
    return std::all_of(fields.begin(), fields.end(), [&](const char* f) {
      return (record + " ").find(std::string(" ") + f + " ") != std::string::npos;
    });
  };
  auto count = [&](const std::vector<std::string>& records, std::initializer_list<const char*> fields) {
    return std::count_if(records.begin(), records.end(), [&](const std::string& rec) { return has(rec, fields); });
  };
  // Parts is partition 3, Standard parts 4.
  EXPECT_EQ(count(stored(parts[0]), {"0=3", "5=Washer", "4=W-10", "6=4"}), 1) << "the copy, in Parts";
  EXPECT_EQ(count(stored(parts[1]), {"0=3", "11=1", "5=Washer"}), 1) << "the copy, in -01 / Parts";
  EXPECT_EQ(count(stored(parts[2]), {"0=4", "3=-1", "5=Gasket", "11=0", "6=3"}), 1) << "the copy of performance 0";
  EXPECT_EQ(count(stored(parts[2]), {"0=4", "3=-1", "5=Gasket", "11=1", "6=5"}), 1) << "the copy of performance 1";
  EXPECT_EQ(count(stored(parts[3]), {"0=4", "11=-1", "5=Nut"}), 1) << "Nut in the permanent data";
  EXPECT_NE(parts[3].find("'Nut'"), std::string::npos) << "the workbook lists Nut";
  EXPECT_EQ(count(stored(parts[4]), {"5=Washer", "4=W-10", "3=1"}), 2) << "both records of the item";
  EXPECT_EQ(count(stored(parts[4]), {"5=Gasket"}), 0);
}

// A Move in a new leader's position editor is kept: the leader's link also holds the picked
// part's entry, whose record the next update makes, and the order was stored only for a link with
// one entry per row. After Close the leader lists A, C, B, the editor opened again shows them so,
// and a Move there is kept as well. The part's entry, stored without the part's values, made an
// empty record at the next opening; none is made now.
TEST(EditorSession, AMoveInANewLeadersEditorIsKeptAndNoEmptyRecordIsMade) {
  const std::filesystem::path dir = kytest::TestFolder("kyhost-tabulon-leader-order");
  std::filesystem::create_directories(dir);
  const std::string script = kytest::ReadWholeFile(kHere / "editor_leader_order.kys");
  ASSERT_FALSE(script.empty());
  const kytest::KyhostRun r = kytest::RunKyhostIn(dir, script);
  std::filesystem::remove_all(dir);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(kytest::WithoutMadeIds(r.out, script), kytest::ReadWholeFile(kHere / "editor_leader_order.expected"));
  // The grid's prints, each as its rows' names: at the start, after the Move, opened again, after
  // the Move there, opened once more.
  std::vector<std::vector<std::string>> prints;
  const std::regex row(R"(ui: print   \[\d+\]\*? +\| x \|[^|]*\|[^|]*\|[^|]*\| ([^|]*) \|)");
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("ui: print 3004 ", 0) == 0)
      prints.emplace_back();
    std::smatch m;
    if (!prints.empty() && std::regex_search(line, m, row))
      prints.back().push_back(m[1]);
  }
  using Rows = std::vector<std::string>;
  EXPECT_EQ(prints, (std::vector<Rows>{{""}, {"A", "C", "B"}, {"A", "C", "B"}, {"C", "A", "B"}, {"C", "A", "B"}}));
  // The leader's positions after the first Close: the part's entry, then A, C, B.
  const size_t leader = r.out.find("\nentity ");
  ASSERT_NE(leader, std::string::npos) << r.out;
  const std::string items = r.out.substr(leader, r.out.find("== the leader's editor") - leader);
  const std::regex text(R"re(\n      text "([^"]+)")re");
  Rows positions;
  for (std::sregex_iterator it(items.begin(), items.end(), text), end; it != end; ++it)
    positions.push_back((*it)[1]);
  EXPECT_EQ(positions, (Rows{"A", "C", "B"}));
  // Every record stored has a Name: the document's own and A, B, C, never an empty one.
  int records = 0;
  std::string record;
  bool named = true;
  std::istringstream stored(r.out + "\n");
  for (std::string line; std::getline(stored, line);) {
    const bool field = line.rfind("    field ", 0) == 0;
    if (!record.empty() && !field) {
      EXPECT_TRUE(named) << record << " has no Name";
      record.clear();
    }
    if (line.rfind("  record ", 0) == 0) {
      ++records;
      record = line;
      named = false;
    }
    named = named || line.rfind("    field 5: type 9 ", 0) == 0;
  }
  EXPECT_EQ(records, 12); // four records, printed after each of the three Closes
}

// One group B item is what its row shows, and the specification the editor stores is sound, as a
// user plays it (editor_one_item.kys): each part acts, closes, prints what is stored, exports the
// dBASE file (read back by dbfread) and the workbook, and opens the editor again.
TEST(EditorSession, OneItemIsWhatItsRowShowsAndEveryStoreIsSound) {
  const std::filesystem::path dir = kytest::TestFolder("kyhost-tabulon-one-item");
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string script = kytest::ReadWholeFile(kHere / "editor_one_item.kys");
  ASSERT_FALSE(script.empty());
  std::ofstream(dir / "session.kys", std::ios::binary) << script;
  const std::string command = "cd " + kytest::ShellQuoted(dir.string()) + " && " +
                              kytest::ShellQuoted((std::filesystem::path(KY_BIN_DIR) / "kyhost").string()) +
                              " --out . session.kys >out 2>err";
  const int status = std::system(command.c_str());
  const std::string out = kytest::ReadWholeFile(dir / "out");
  const std::string err = kytest::ReadWholeFile(dir / "err");
  std::map<std::string, std::vector<std::vector<std::string>>> dbf;
  for (const char* name : {"added", "disk", "position", "gasket", "odd", "wiring", "document", "linked", "renamed"})
    dbf[name] = DbfRead(dir / (std::string(name) + ".dbf"));
  std::filesystem::remove_all(dir);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err;
  EXPECT_EQ(err, "");
  // The lines of the last block (kind "ZGL" starts one; the last lists every performance): for each
  // item line (RZD) its section code, Position and Name, with the performance and Count of each of
  // its ISP lines.
  auto lastBlock = [](const std::vector<std::vector<std::string>>& records) {
    std::vector<std::string> lines;
    for (const std::vector<std::string>& record : records) {
      if (record.size() < 10)
        continue;
      if (record[1] == "ZGL")
        lines.clear();
      else if (record[1] == "RZD")
        lines.push_back(record[5] + " " + record[7]);
      else if (record[1] == "ISP" && !lines.empty())
        lines.back() += " | " + record[6] + " " + record[9];
    }
    return lines;
  };
  // Delete on one of two rows made by "Add record" keeps the other: one blank line is left.
  const std::vector<std::string> added = lastBlock(dbf["added"]);
  EXPECT_EQ(std::count(added.begin(), added.end(), " "), 1) << ::testing::PrintToString(added);
  // The second Disk is refused with a box, and the Materials Disk keeps its one count, 7.
  EXPECT_NE(out.find("box: \"The change is not stored. Item \\\"Disk\\\" in \\\"Materials\\\" holds two records of "
                     "performance 00.\""),
            std::string::npos);
  const std::vector<std::string> disk = lastBlock(dbf["disk"]);
  EXPECT_EQ(std::count(disk.begin(), disk.end(), " Disk | -- 7"), 1) << ::testing::PrintToString(disk);
  EXPECT_EQ(std::count(disk.begin(), disk.end(), " Disk | -- 4 | -01 5"), 1) << ::testing::PrintToString(disk);
  // Position 4 taken by Key is refused on Disk, which takes 5.
  EXPECT_NE(out.find("box: \"Record with such position number already exist\""), std::string::npos);
  const std::vector<std::string> position = lastBlock(dbf["position"]);
  EXPECT_EQ(position, (std::vector<std::string>{" Assembly Drawing", "5 Disk | -- 3", "4 Key | -- 1"}));
  // The copy of the deleted Gasket keeps its counts, 3 and 5, beside Stud.
  const std::vector<std::string> gasket = lastBlock(dbf["gasket"]);
  EXPECT_EQ(gasket, (std::vector<std::string>{" Assembly Drawing", "2 Stud | -- 1", " Gasket | -- 3 | -01 5"}));
  // Nut pasted beside Odd (of performance 40000) keeps its partition: both exports list it.
  const std::vector<std::string> odd = lastBlock(dbf["odd"]);
  EXPECT_NE(std::find(odd.begin(), odd.end(), " Nut"), odd.end()) << ::testing::PrintToString(odd);
  EXPECT_NE(out.find("  AG20 'Standard parts' format @ align -4108 underline 2\n  AG24 'Nut' format @\n"),
            std::string::npos);
  // Relay pasted on the set "Control" keeps its Performance, 2, and stands in the set (field 27,
  // its additional partition, 1); the workbook lists it under the set.
  EXPECT_NE(out.find("    field 5: type 9 \"Relay\"\n    field 11: type 1 \"2\"\n    field 27: type 1 \"1\"\n"),
            std::string::npos);
  EXPECT_NE(out.find("  AG8 'Set' format @ align -4108 underline 2\n  AG10 'Control' format @ align -4108 underline 2\n"
                     "  AG14 'Parts' format @ align -4108 underline 2\n  AG18 'Relay' format @\n"),
            std::string::npos);
  EXPECT_FALSE(dbf["wiring"].empty());
  bool relay = false;
  for (const std::vector<std::string>& record : dbf["wiring"])
    relay = relay || std::find(record.begin(), record.end(), "Relay") != record.end();
  EXPECT_TRUE(relay) << ::testing::PrintToString(dbf["wiring"]);
  // The document's record is not moved, and a box says why.
  EXPECT_NE(out.find("box: \"The record of the document \\\"Assembly Drawing\\\" stays in its section"),
            std::string::npos);
  const std::vector<std::string> document = lastBlock(dbf["document"]);
  EXPECT_EQ(document, (std::vector<std::string>{" Assembly Drawing", " Axle"}));
  // On the host whose specification links no files the File cell says so.
  EXPECT_NE(out.find("box: \"Can't link file: on this host the specification links no files to its records.\""),
            std::string::npos);
  // The drawing linked on Gasket's row names the whole item: one line of both counts, and every
  // record of it, in each performance's block (S6 Mark, S7 Name), is the drawing's "SH.001 Shaft".
  EXPECT_EQ(lastBlock(dbf["linked"]), (std::vector<std::string>{"1 Shaft | -- 3 | -01 5"}));
  std::vector<std::string> items;
  for (const std::vector<std::string>& record : dbf["linked"])
    if (record.size() >= 10 && record[1] == "RZD")
      items.push_back(record[6] + " " + record[7]);
  EXPECT_EQ(items, (std::vector<std::string>(3, "SH.001 Shaft"))) << "the blocks of 00, -01 and all";
  const size_t linked = out.find("== group B: a drawing linked through the File column names the whole item");
  const size_t renamed = out.find("== group B: the linked drawing renamed names the whole item anew");
  ASSERT_NE(linked, std::string::npos);
  ASSERT_NE(renamed, std::string::npos);
  const std::string linkedOut = out.substr(linked, renamed - linked);
  EXPECT_NE(linkedOut.find("  L12 'SH.001' format @\n  AG12 'Shaft' format @\n"), std::string::npos) << linkedOut;
  EXPECT_EQ(linkedOut.find("Gasket"), std::string::npos) << linkedOut;
  // The drawing saved again as "Axle", "AX.002": the host's update names both records anew.
  EXPECT_EQ(lastBlock(dbf["renamed"]), (std::vector<std::string>{"1 Axle | -- 3 | -01 5"}));
  items.clear();
  for (const std::vector<std::string>& record : dbf["renamed"])
    if (record.size() >= 10 && record[1] == "RZD")
      items.push_back(record[6] + " " + record[7]);
  EXPECT_EQ(items, (std::vector<std::string>(3, "AX.002 Axle"))) << "the blocks of 00, -01 and all";
  const std::string renamedOut = out.substr(renamed);
  EXPECT_NE(renamedOut.find("  L12 'AX.002' format @\n  AG12 'Axle' format @\n"), std::string::npos) << renamedOut;
  EXPECT_EQ(renamedOut.find("Shaft\""), std::string::npos) << renamedOut;
}

} // namespace
