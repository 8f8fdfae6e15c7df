// kyhost plays the export sessions kept beside this file as a user plays them: the order of the
// records in a group type A document's workbook and dBASE file (read back with openpyxl and
// dbfread), the sheet area dragged from its first corner, records given a partition the style
// lacks, and what each export covers: every wiring set, the records of performances the style
// lacks, a record without a Count; and every writer of the specification as a user plays it.

#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace kyhost_export_session_test {

namespace fs = std::filesystem;

const fs::path kHere = fs::path(KY_SOURCE_DIR) / "tests/Tabulon/Export";

// The script with the paths it writes moved into dir.
std::string Script(const std::string& name, const fs::path& dir,
                   const std::vector<std::pair<std::string, std::string>>& paths) {
  std::string script = kytest::ReadWholeFile(kHere / name);
  EXPECT_FALSE(script.empty()) << name;
  for (const auto& [example, file] : paths) {
    const std::string mine = (dir / file).string();
    for (size_t at = script.find(example); at != std::string::npos; at = script.find(example, at + mine.size()))
      script.replace(at, example.size(), mine);
  }
  return script;
}

// What a reader script prints for a file, line by line; empty when it failed.
std::vector<std::string> ReadBack(const std::string& reader, const fs::path& file) {
  const std::string command =
      kytest::ShellWords({KY_PYTHON3, std::string(KY_SOURCE_DIR) + "/tests/Tabulon/" + reader, file.string()}) +
      " 2>&1";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return {};
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
    out.append(buffer, n);
  const int status = pclose(pipe);
  EXPECT_EQ(status, 0) << out;
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return status == 0 ? lines : std::vector<std::string>();
}

std::vector<std::string> Columns(const std::string& row) {
  std::vector<std::string> columns(1);
  for (const char c : row) {
    if (c == '|')
      columns.emplace_back();
    else
      columns.back() += c;
  }
  return columns;
}

// A group type A specification of five parts (Washer 1, Bolt 2 in performances 1 and 2, Plate 3,
// Nut 4: SortOrder and Position alike) exported to a workbook and then to a dBASE file. Worked out
// by hand from the SortOrders: in every section of the file and every block of the workbook the
// parts follow 1, 2, 3, 4, whether they belong to all performances or to one.
TEST(KyHostExportSession, GroupTypeARecordsComeOutInTheirSortOrderInEverySection) {
  const fs::path dir = kytest::TestFolder("kyhost-export-sort-order");
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string script = Script("export_sort_order.kys", dir,
                                    {{"/tmp/kyhost-tabulon-sort-order.xlsx", "sort-order.xlsx"},
                                     {"/tmp/kyhost-tabulon-sort-order.dbf", "sort-order.dbf"}});
  const kytest::KyhostRun run = kytest::RunKyhostIn(dir, script);
  const std::vector<std::string> dbf = ReadBack("Export/read_dbf.py", dir / "sort-order.dbf");
  const std::vector<std::string> workbook = ReadBack("Excel/read_forms.py", dir / "sort-order.xlsx");
  fs::remove_all(dir);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("spc: export 1 result 1\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("spc: export 3 result 1\nwrote " + (dir / "sort-order.dbf").string() +
                         "\nbox: \"Specification exported successfully\""),
            std::string::npos)
      << run.out;

  // The dBASE file: a section per performance and one for all (title rows, S6 the designation);
  // S7 of the item rows; each item of a performance followed by its performance rows (S6).
  ASSERT_GE(dbf.size(), 2u);
  std::vector<std::pair<std::string, std::vector<std::string>>> sections;
  for (size_t i = 2; i < dbf.size(); ++i) {
    const std::vector<std::string> c = Columns(dbf[i]);
    ASSERT_EQ(c.size(), 17u) << dbf[i];
    if (c[1] == "ZGL")
      sections.push_back({c[6], {}});
    else if (c[1] == "RZD" && !sections.empty())
      sections.back().second.push_back(c[5] + " " + c[7]);
    else if (c[1] == "ISP" && !sections.empty())
      sections.back().second.push_back("  " + c[6] + " " + c[9]);
  }
  using Items = std::vector<std::string>;
  const std::vector<std::pair<std::string, Items>> expected = {
      {"D-1", {"1 Washer", "3 Plate"}},
      {"D-1-01", {"1 Washer", "2 Bolt", "  -01 1", "3 Plate", "4 Nut", "  -01 2"}},
      {"D-1-02", {"1 Washer", "2 Bolt", "  -02 3", "3 Plate"}},
      {"*D-1", {"1 Washer", "2 Bolt", "  -01 1", "  -02 3", "3 Plate", "4 Nut", "  -01 2"}},
  };
  EXPECT_EQ(sections, expected);

  // The workbook: the Name (column AG) of each row with a Position (column I), in blocks that the
  // performance headings begin.
  std::map<int, std::map<std::string, std::string>> rows;
  const std::regex cell(R"(^S1 ([A-Z]+)([0-9]+) [nse]:(.*?) fmt=)");
  for (const std::string& line : workbook) {
    std::smatch m;
    if (std::regex_search(line, m, cell))
      rows[std::stoi(m[2])][m[1]] = m[3];
  }
  std::vector<Items> blocks(1);
  for (const auto& [row, cells] : rows) {
    const auto name = cells.find("AG");
    if (name == cells.end())
      continue;
    if (name->second == "D-1-01" || name->second == "D-1-02")
      blocks.emplace_back();
    else if (cells.count("I"))
      blocks.back().push_back(cells.at("I") + " " + name->second);
  }
  EXPECT_EQ(blocks, (std::vector<Items>{{"1 Washer", "3 Plate"}, {"2 Bolt", "4 Nut"}, {"2 Bolt"}}));

  // The exports read the order and leave it: records 1 to 5 keep their SortOrders.
  const size_t after = run.out.find("== after the exports\n");
  ASSERT_NE(after, std::string::npos) << run.out;
  std::vector<std::string> orders;
  const std::string printed = run.out.substr(after);
  const std::regex order(R"re(field 18: type 1 "([0-9-]+)")re");
  for (std::sregex_iterator it(printed.begin(), printed.end(), order), end; it != end; ++it)
    orders.push_back((*it)[1]);
  EXPECT_EQ(orders, (std::vector<std::string>{"3", "2", "2", "1", "4"})) << printed;
}

// The first sheet's area by two corners: a move before the first corner draws nothing; after it,
// each move drags the rectangle from (10, 300) to the cursor. The table then stands at the first
// corner with the area's height, 300 - 250.
TEST(KyHostExportSession, TheSheetAreaIsDraggedFromItsFirstCorner) {
  const kytest::KyhostRun run =
      kytest::RunKyhost("kyhost-export-area", kytest::ReadWholeFile(kHere / "export_sheet_area.kys"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string& out = run.out;
  const size_t start = out.find("spc: export 0 result 1\n");
  ASSERT_NE(start, std::string::npos) << out;
  const std::string rectangle = "  entity {ID} line, 4 items, not selectable, anchor (0 0 0)\n"
                                "    0: line (10 300 0) (X 300 0), colour 0xFFFFFF, visible\n"
                                "    1: line (X 300 0) (X Y 0), colour 0xFFFFFF, visible\n"
                                "    2: line (X Y 0) (10 Y 0), colour 0xFFFFFF, visible\n"
                                "    3: line (10 Y 0) (10 300 0), colour 0xFFFFFF, visible\n";
  auto dragged = [&](const char* x, const char* y) {
    return std::regex_replace(std::regex_replace(rectangle, std::regex("X"), x), std::regex("Y"), y);
  };
  const std::string previews =
      std::regex_replace(out.substr(start), std::regex(R"(entity \{[0-9A-F-]+\})"), "entity {ID}");
  EXPECT_NE(previews.find("preview 1: attached (-1, -1), shown, updates 0, 0 entities\n"
                          "preview 1: attached (-1, -1), shown, updates 1, 1 entities\n" +
                          dragged("60", "280") + "preview 1: attached (-1, -1), shown, updates 2, 1 entities\n" +
                          dragged("110", "250")),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("table 1\n  4 rows x 2 columns, 40 x 32 at (10, 300)\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  \"Specification Sheet Height\" = 50\n"), std::string::npos) << out;
}

// The next sheet's area cancelled or not answered (export_area_cancelled.kys): the records that
// sheet would hold are in no table of the drawing. The export fails and names each of them with
// why, simple and group type B alike; the record on the sheet that was placed is not named.
TEST(KyHostExportSession, ASheetAreaCancelledOrUnansweredNamesEveryRecordNotPlaced) {
  const kytest::KyhostRun run =
      kytest::RunKyhost("kyhost-export-area-cancelled", kytest::ReadWholeFile(kHere / "export_area_cancelled.kys"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string& out = run.out;
  std::string box = "box: \"Specification exported, but these records were left out of it:";
  int record = 1;
  for (const char* name : {"Gear", "Key", "Pin", "Ring"}) {
    box += "\\n\\\"" + std::string(name) + "\\\" (Parts, record " + std::to_string(++record) +
           "): the placing of the tables was stopped before the sheet holding it was placed";
  }
  box += "\"";
  for (const char* doc : {"Simple-cancelled", "Simple-unanswered", "GroupB-cancelled", "GroupB-unanswered"}) {
    SCOPED_TRACE(doc);
    const size_t start = out.find(std::string("== ") + doc + "\n");
    ASSERT_NE(start, std::string::npos) << out;
    const size_t end = out.find("== ", start + 3);
    const std::string part = out.substr(start, end == std::string::npos ? std::string::npos : end - start);
    EXPECT_NE(part.find("spc: export 0 result 0 last error 0x10000015"), std::string::npos) << part;
    EXPECT_NE(part.find(box), std::string::npos) << part;
    EXPECT_NE(part.find("  3 [8] 1 | Shaft\n"), std::string::npos) << part;
  }
}

// Index 9 and the name "Gears" name no partition of the style: each set is taken (the record is
// left with partition -1, as the specification does) and noted; -1 asked for is not noted. The
// dBASE file then holds only the record of "Parts".
TEST(KyHostExportSession, APartitionTheStyleLacksIsNoted) {
  const fs::path dir = kytest::TestFolder("kyhost-export-partition");
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string script = Script("spc_missing_partition.kys", dir,
                                    {{"/tmp/kyhost-tabulon-missing-partition.dbf", "missing-partition.dbf"}});
  const kytest::KyhostRun run = kytest::RunKyhostIn(dir, script);
  const std::vector<std::string> dbf = ReadBack("Export/read_dbf.py", dir / "missing-partition.dbf");
  fs::remove_all(dir);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string& out = run.out;
  EXPECT_NE(out.find("spc: record 2\nspc: set 2\n"
                     "note: the style has no partition at index 9: record 2 now has partition -1, which the "
                     "exports leave out\nspc: set 2\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("spc: record 3\nspc: set 3\n"
                     "note: the style has no partition named \"Gears\": record 3 now has partition -1, which the "
                     "exports leave out\nspc: set 3\n"),
            std::string::npos)
      << out;
  // Exactly those two notes: none for "Parts" nor for -1.
  size_t notes = 0;
  for (size_t at = out.find("note:"); at != std::string::npos; at = out.find("note:", at + 1))
    ++notes;
  EXPECT_EQ(notes, 2u) << out;
  EXPECT_NE(out.find("  record 2\n    field 0: type 1 \"-1\"\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  record 3\n    field 0: type 1 \"-1\"\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  record 4\n    field 0: type 1 \"-1\"\n"), std::string::npos) << out;
  ASSERT_EQ(dbf.size(), 4u) << "counts, fields, the title row and one item";
  EXPECT_EQ(Columns(dbf[3])[1], "RZD");
  EXPECT_EQ(Columns(dbf[3])[7], "Shaft");
}

// A cancelled Save As stops the export with no error code and no box (the product's own rule), and
// kyhost printed "last error 0x00000000" and nothing more. It now says which dialog was cancelled
// and why, for each way a session cancels it; the file answered at the end is written.
TEST(KyHostExportSession, ACancelledFileDialogIsNamedWithItsReason) {
  const fs::path dir = kytest::TestFolder("kyhost-export-cancelled");
  fs::remove_all(dir);
  fs::create_directories(dir / "exports");
  const kytest::KyhostRun run =
      kytest::RunKyhostIn(dir, Script("spc_export_cancelled.kys", dir, {{"/tmp/kyhost-tabulon-cancelled", "exports"}}));
  const bool written = fs::exists(dir / "exports" / "shaft.dbf");
  const bool onlyIt = std::distance(fs::directory_iterator(dir / "exports"), fs::directory_iterator()) == 1;
  fs::remove_all(dir);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string exports = (dir / "exports").string();
  EXPECT_NE(run.out.find("spc: export 3 result 0: the save file dialog was cancelled: no file answer was queued "
                         "(answer file PATH queues one)\n"
                         "spc: export 3 result 0: the save file dialog was cancelled: the answer " +
                         exports +
                         " is a folder, not a file\n"
                         "ui: refused file dialog save \"save\": " +
                         exports +
                         " is a folder, not a file; cancelled\n"
                         "spc: export 3 result 0: the save file dialog was cancelled: the answer queued was cancel "
                         "(answer file cancel)\n"
                         "spc: export 3 result 1\nwrote " +
                         exports + "/shaft.dbf\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("last error"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("box: \"Error"), std::string::npos) << run.out;
  EXPECT_TRUE(written);
  EXPECT_TRUE(onlyIt) << "nothing written for a cancelled dialog";
}

// The dBASE file in what kyhost prints without --trace: a file written is named by its path; one
// that cannot be made fails with the product's message and nothing written.
TEST(KyHostExportSession, TheDbaseFileIsNamedWhenWrittenAndWhenItFails) {
  const fs::path dir = kytest::TestFolder("kyhost-export-named");
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string options = kytest::ShellWords({"--out", dir.string(), (dir / "session.kys").string()});
  const kytest::KyhostRun written = kytest::RunKyhostIn(
      dir, Script("spc_missing_partition.kys", dir, {{"/tmp/kyhost-tabulon-missing-partition.dbf", "named.dbf"}}),
      options);
  const kytest::KyhostRun failed = kytest::RunKyhostIn(
      dir, Script("spc_missing_partition.kys", dir, {{"/tmp/kyhost-tabulon-missing-partition.dbf", "absent/x.dbf"}}),
      options);
  const bool made = fs::exists(dir / "named.dbf");
  fs::remove_all(dir);
  ASSERT_EQ(written.exitCode, 0) << written.err;
  EXPECT_TRUE(made);
  EXPECT_NE(written.out.find("spc: export 3 result 1\nwrote " + (dir / "named.dbf").string() +
                             "\nbox: \"Specification exported successfully\" [kyhost] -> 1\n"),
            std::string::npos)
      << written.out;
  ASSERT_EQ(failed.exitCode, 0) << failed.err;
  EXPECT_NE(failed.out.find("spc: export 3 result 0 last error 0x00000003: The system cannot find the path "
                            "specified.\nbox: \"Error exporting specification\" "
                            "[kyhost] -> 1\n"),
            std::string::npos)
      << failed.out;
  EXPECT_EQ(failed.out.find("wrote "), std::string::npos) << failed.out;
}

// A group type A specification whose object list brings a part of performance 40000, and a part
// given performance -25536 (40000 - 65536). A section key holds 16 bits of a performance: the
// dBASE file had 40,002 documents, one for every number up to 40000, the Nut in none of them and
// the Pin under "D-1-40000" as if it were of that performance, and the box said the export
// succeeded. Now each performance of the style or of a record has its document: the Nut with its
// performance row in "D-1-40000" and "*D-1", the Pin (no performance: a negative number is none)
// among the records common to every document. Worked out by hand from the SortOrders 1 to 4.
TEST(KyHostExportSession, ARecordOfAPerformanceBeyondSixteenBitsIsInItsPerformancesDocument) {
  const fs::path dir = kytest::TestFolder("kyhost-export-performance-numbers");
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string script =
      Script("export_performance_numbers.kys", dir, {{"/tmp/kyhost-tabulon-performance-numbers.dbf", "numbers.dbf"}});
  const kytest::KyhostRun run = kytest::RunKyhostIn(dir, script);
  const std::vector<std::string> dbf = ReadBack("Export/read_dbf.py", dir / "numbers.dbf");
  fs::remove_all(dir);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("field 11: type 1 \"40000\""), std::string::npos) << "the update brought 40000 in";
  EXPECT_NE(run.out.find("spc: export 3 result 1\nwrote " + (dir / "numbers.dbf").string() +
                         "\nbox: \"Specification exported successfully\""),
            std::string::npos)
      << run.out;
  // Each document (its title row's S6) with the S7 of its item rows and the S6 and S9 of its
  // performance rows.
  ASSERT_GE(dbf.size(), 2u);
  std::vector<std::pair<std::string, std::vector<std::string>>> documents;
  for (size_t i = 2; i < dbf.size(); ++i) {
    const std::vector<std::string> c = Columns(dbf[i]);
    ASSERT_EQ(c.size(), 17u) << dbf[i];
    if (c[1] == "ZGL")
      documents.push_back({c[6], {}});
    else if (c[1] == "RZD" && !documents.empty())
      documents.back().second.push_back(c[7]);
    else if (c[1] == "ISP" && !documents.empty())
      documents.back().second.push_back("  " + c[6] + " " + c[9]);
  }
  using Items = std::vector<std::string>;
  const std::string drawing = "Pump. Assembly Drawing";
  const std::vector<std::pair<std::string, Items>> expected = {
      {"D-1", {drawing, "Plate", "Pin"}},
      {"D-1-01", {drawing, "Plate", "Bolt", "  -01 1", "Pin"}},
      {"D-1-02", {drawing, "Plate", "Pin"}},
      {"D-1-40000", {drawing, "Plate", "Nut", "  -40000 4", "Pin"}},
      {"*D-1", {drawing, "Plate", "Bolt", "  -01 1", "Nut", "  -40000 4", "Pin"}},
  };
  EXPECT_EQ(documents, expected);
}

} // namespace kyhost_export_session_test

namespace kyhost_export_coverage_test {

namespace fs = std::filesystem;
using kyhost_export_session_test::Columns;
using kyhost_export_session_test::ReadBack;
using kyhost_export_session_test::Script;

// Whether the Debian interpreter has a reader module; a read-back by it is skipped, with the
// reason, where it has not.
bool PythonHas(const std::string& module) {
  const std::string command = kytest::ShellWords({KY_PYTHON3, "-c", "import " + module}) + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// The documents of a dBASE file: each title row's designation (S6) with the Names (S7) of its
// item rows.
using Documents = std::vector<std::pair<std::string, std::vector<std::string>>>;

void AddRow(Documents& documents, const std::string& type, const std::string& s6, const std::string& s7) {
  if (type == "ZGL")
    documents.push_back({s6, {}});
  else if (type == "RZD" && !documents.empty())
    documents.back().second.push_back(s7);
}

// Our own reading of the file, from the dBASE III layout: rows of 891 bytes after the 577-byte
// header, S1 at 10, S6 at 70 and S7 at 120 of the row's 890 bytes (texts of ASCII here).
Documents OwnDocuments(const fs::path& file) {
  const std::string bytes = kytest::ReadWholeFile(file);
  Documents documents;
  if (bytes.size() < 578)
    return documents;
  const size_t count = static_cast<unsigned char>(bytes[4]) | (static_cast<unsigned char>(bytes[5]) << 8);
  auto column = [&](size_t row, size_t offset, size_t width) {
    std::string text = bytes.substr(577 + 891 * row + 1 + offset, width);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
      text.pop_back();
    return text;
  };
  for (size_t r = 0; r < count && 577 + 891 * (r + 1) <= bytes.size(); ++r)
    AddRow(documents, column(r, 10, 10), column(r, 70, 50), column(r, 120, 150));
  return documents;
}

// The same documents as dbfread reads them.
Documents DbfreadDocuments(const fs::path& file) {
  const std::vector<std::string> lines = ReadBack("Export/read_dbf.py", file);
  Documents documents;
  for (size_t i = 2; i < lines.size(); ++i) {
    const std::vector<std::string> c = Columns(lines[i]);
    if (c.size() == 17)
      AddRow(documents, c[1], c[6], c[7]);
  }
  return documents;
}

// The Names (column AG) of a workbook as kyhost's `excel print` shows the workbook it holds, from
// the output after marker up to the next "== " line.
std::set<std::string> OwnWorkbookNames(const std::string& out, const std::string& marker) {
  std::set<std::string> names;
  const size_t from = out.find(marker);
  const size_t to = from == std::string::npos ? from : out.find("\n== ", from + 1);
  if (from == std::string::npos)
    return names;
  const std::regex cell(R"(^  AG[0-9]+ '(.*)')");
  std::istringstream in(out.substr(from, to == std::string::npos ? std::string::npos : to - from));
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_search(line, m, cell))
      names.insert(m[1]);
  }
  return names;
}

// The Names (column AG) of a saved workbook as openpyxl reads it.
std::set<std::string> OpenpyxlNames(const fs::path& file) {
  std::set<std::string> names;
  const std::regex cell(R"(^S[0-9]+ AG[0-9]+ s:(.*?) fmt=)");
  for (const std::string& line : ReadBack("Excel/read_forms.py", file)) {
    std::smatch m;
    if (std::regex_search(line, m, cell))
      names.insert(m[1]);
  }
  return names;
}

// The Names of the drawing table `table print` shows after marker: the second column's texts.
std::set<std::string> TableNames(const std::string& out, const std::string& marker) {
  std::set<std::string> names;
  const size_t from = out.find(marker);
  if (from == std::string::npos)
    return names;
  const size_t to = out.find("\n== ", from + 1);
  const std::regex row(R"(^  [0-9]+ \[[0-9]+\] [0-9]* \| (.+)$)");
  std::istringstream in(out.substr(from, to == std::string::npos ? std::string::npos : to - from));
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_search(line, m, row))
      names.insert(m[1]);
  }
  return names;
}

bool Has(const std::set<std::string>& names, const char* name) { return names.count(name) != 0; }

// A wiring document with records in its main part and in sets 1, 2 and 3: the dBASE file took
// the main part and set 1 only (Socket and Lamp were missing while the box said the export
// succeeded); now every set is in the file, as in the workbook.
TEST(KyHostExportCoverage, EveryWiringSetIsInTheDbaseFileAndTheWorkbook) {
  const fs::path dir = kytest::TestFolder("kyhost-export-wiring-sets");
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string script = Script(
      "export_wiring_sets.kys", dir,
      {{"/tmp/kyhost-tabulon-wiring-sets.dbf", "wiring.dbf"}, {"/tmp/kyhost-tabulon-wiring-sets.xlsx", "wiring.xlsx"}});
  const kytest::KyhostRun run = kytest::RunKyhostIn(dir, script);
  const Documents own = OwnDocuments(dir / "wiring.dbf");
  const bool dbfread = PythonHas("dbfread");
  const bool openpyxl = PythonHas("openpyxl");
  const Documents read = dbfread ? DbfreadDocuments(dir / "wiring.dbf") : Documents();
  const std::set<std::string> book = openpyxl ? OpenpyxlNames(dir / "wiring.xlsx") : std::set<std::string>();
  fs::remove_all(dir);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("spc: export 3 result 1\nwrote " + (dir / "wiring.dbf").string() +
                         "\nbox: \"Specification exported successfully\""),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("spc: export 1 result 1\n"), std::string::npos) << run.out;
  const Documents expected = {{"W-2", {"Relay", "Cable", "Socket", "Lamp"}}};
  EXPECT_EQ(own, expected);
  const std::set<std::string> held = OwnWorkbookNames(run.out, "== the workbook");
  for (const char* name : {"Relay", "Cable", "Socket", "Lamp", "Set Main", "Set Panel", "Set Door"})
    EXPECT_TRUE(Has(held, name)) << name << "\n" << run.out;
  if (dbfread) {
    EXPECT_EQ(read, expected);
  }
  if (openpyxl) {
    for (const char* name : {"Relay", "Cable", "Socket", "Lamp"})
      EXPECT_TRUE(Has(book, name)) << name;
  }
  if (!dbfread || !openpyxl)
    GTEST_SKIP() << "read back by our own readers only: python3-dbfread " << (dbfread ? "is" : "is not")
                 << " installed, python3-openpyxl " << (openpyxl ? "is" : "is not");
}

// Records of performances 40000 and 70000, which the style lacks, in group types A and B: the
// workbook and the drawing table group by the style's performances and leave them out; they said
// nothing (the workbook answered 1). Now each names them and why and answers 0; what they hold is
// read back. The dBASE file has a document for each.
TEST(KyHostExportCoverage, RecordsOfPerformancesTheStyleLacksAreNamedByTheWorkbookAndTheTable) {
  const fs::path dir = kytest::TestFolder("kyhost-export-lacks");
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string script = Script("export_performances_the_style_lacks.kys", dir,
                                    {{"/tmp/kyhost-tabulon-lacks-a.xlsx", "a.xlsx"},
                                     {"/tmp/kyhost-tabulon-lacks-b.xlsx", "b.xlsx"},
                                     {"/tmp/kyhost-tabulon-lacks-a.dbf", "a.dbf"}});
  const kytest::KyhostRun run = kytest::RunKyhostIn(dir, script);
  const Documents own = OwnDocuments(dir / "a.dbf");
  const bool dbfread = PythonHas("dbfread");
  const bool openpyxl = PythonHas("openpyxl");
  const Documents read = dbfread ? DbfreadDocuments(dir / "a.dbf") : Documents();
  const std::set<std::string> bookA = openpyxl ? OpenpyxlNames(dir / "a.xlsx") : std::set<std::string>();
  const std::set<std::string> bookB = openpyxl ? OpenpyxlNames(dir / "b.xlsx") : std::set<std::string>();
  fs::remove_all(dir);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string named =
      "box: \"Specification exported, but these records were left out of it:\\n"
      "\\\"Nut\\\" (Parts, record 3): performance 40000 is none of the style's; this export has groups for the "
      "style's performances only\\n"
      "\\\"Pin\\\" (Parts, record 4): performance 70000 is none of the style's; this export has groups for the "
      "style's performances only\"";
  const std::string incomplete = " result 0 last error 0x10000015: the export was written, but records were left "
                                 "out of it (its box names them and why)\n";
  for (const char* group : {"A", "B"}) {
    SCOPED_TRACE(group);
    for (const auto& [kind, what] : {std::pair{"1", "the workbook"}, std::pair{"0", "the drawing table"}}) {
      const std::string marker = std::string("== group ") + group + ": " + what + "\n";
      const size_t at = run.out.find(marker);
      ASSERT_NE(at, std::string::npos) << run.out;
      EXPECT_NE(run.out.find(std::string("spc: export ") + kind + incomplete + named, at), std::string::npos)
          << run.out.substr(at, 1200);
      const std::set<std::string> names =
          *kind == '1' ? OwnWorkbookNames(run.out, marker) : TableNames(run.out, marker);
      EXPECT_TRUE(Has(names, "Plate") && Has(names, "Bolt")) << what << "\n" << run.out.substr(at, 2000);
      EXPECT_FALSE(Has(names, "Nut") || Has(names, "Pin")) << what;
    }
  }
  EXPECT_EQ(run.out.find("Specification exported successfully", run.out.find("== group B")), std::string::npos);
  // The dBASE file of group type A: a document for each performance, those of the style and
  // those the records have; a performance's own records before the common ones (no record has a
  // SortOrder to put them otherwise).
  const Documents expected = {{"D-1", {"Plate"}},
                              {"D-1-01", {"Bolt", "Plate"}},
                              {"D-1-02", {"Plate"}},
                              {"D-1-40000", {"Nut", "Plate"}},
                              {"D-1-70000", {"Pin", "Plate"}},
                              {"*D-1", {"Bolt", "Nut", "Pin", "Plate"}}};
  EXPECT_EQ(own, expected);
  if (dbfread) {
    EXPECT_EQ(read, expected);
  }
  if (openpyxl) {
    for (const std::set<std::string>* book : {&bookA, &bookB}) {
      EXPECT_TRUE(Has(*book, "Plate") && Has(*book, "Bolt"));
      EXPECT_FALSE(Has(*book, "Nut") || Has(*book, "Pin"));
    }
  }
  if (!dbfread || !openpyxl)
    GTEST_SKIP() << "read back by our own readers only: python3-dbfread " << (dbfread ? "is" : "is not")
                 << " installed, python3-openpyxl " << (openpyxl ? "is" : "is not");
}

// A group type A record of a performance without a Count (Socket, performance 1), beside records
// for all performances, none counted: no performance has a document, and the final document
// listed only the records of no performance: Socket was in no document while the box said the
// export succeeded. Now it is in the final document.
TEST(KyHostExportCoverage, AGroupARecordWithAPerformanceAndNoCountIsInTheFinalDocument) {
  const fs::path dir = kytest::TestFolder("kyhost-export-without-count");
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string script =
      Script("export_record_without_count.kys", dir, {{"/tmp/kyhost-tabulon-without-count.dbf", "q.dbf"}});
  const kytest::KyhostRun run = kytest::RunKyhostIn(dir, script);
  const Documents own = OwnDocuments(dir / "q.dbf");
  const bool dbfread = PythonHas("dbfread");
  const Documents read = dbfread ? DbfreadDocuments(dir / "q.dbf") : Documents();
  fs::remove_all(dir);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("spc: export 3 result 1\nwrote " + (dir / "q.dbf").string() +
                         "\nbox: \"Specification exported successfully\""),
            std::string::npos)
      << run.out;
  // Partitions in the style's order: Parts (3), Standard parts (4), Materials (6).
  const Documents expected = {{"*Q-5", {"Socket", "Relay", "Cable"}}};
  EXPECT_EQ(own, expected);
  if (dbfread) {
    EXPECT_EQ(read, expected);
  } else {
    GTEST_SKIP() << "read back by our own reader only: python3-dbfread is not installed";
  }
}

// The item lines of a dBASE file as dbfread reads it, block by block (a title row starts one):
// "Position Name" for each RZD row, " | performance count" for each ISP row after it.
std::vector<std::vector<std::string>> DbfreadBlocks(const fs::path& file) {
  std::vector<std::vector<std::string>> blocks;
  const std::vector<std::string> lines = ReadBack("Export/read_dbf.py", file);
  for (size_t i = 2; i < lines.size(); ++i) {
    const std::vector<std::string> c = Columns(lines[i]);
    if (c.size() != 17)
      continue;
    if (c[1] == "ZGL")
      blocks.emplace_back();
    else if (c[1] == "RZD" && !blocks.empty())
      blocks.back().push_back(c[5] + " " + c[7]);
    else if (c[1] == "ISP" && !blocks.empty() && !blocks.back().empty())
      blocks.back().back() += " | " + c[6] + " " + c[9];
  }
  return blocks;
}

// Every writer keeps the specification sound and every export says what its file holds, played
// as a user plays them (export_writers.kys): the position editor's records, one comparison making
// an item, an item stored unsound named, the settings' partition Delete, the host's update of a
// linked drawing and a drawing linked from a folder, numbering after a wiring set was deleted, a
// copy pasted beside a record of a performance the style lacks, and a leader the editor adds. The
// dBASE files are read back with dbfread, the workbooks with openpyxl.
TEST(KyHostExportSession, EveryWriterKeepsTheSpecificationSoundAndEveryExportSaysWhatItHolds) {
  const fs::path dir = kytest::TestFolder("kyhost-export-writers");
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::vector<std::pair<std::string, std::string>> paths;
  for (const char* file : {"a.dbf", "a.xlsx", "b1.dbf", "b2.dbf", "b2.xlsx", "c.dbf", "c.xlsx", "d.dbf", "d.xlsx",
                           "e.dbf", "f.dbf", "f.xlsx", "parts/", "work/"})
    paths.emplace_back(std::string("/tmp/kyhost-tabulon-writers-") + file, file);
  const std::string script = Script("export_writers.kys", dir, paths);
  const kytest::KyhostRun run = kytest::RunKyhostIn(dir, script);
  const bool dbfread = PythonHas("dbfread");
  const bool openpyxl = PythonHas("openpyxl");
  std::map<std::string, std::vector<std::vector<std::string>>> dbf;
  std::map<std::string, std::vector<std::string>> book;
  for (const char* name : {"a", "b1", "b2", "c", "d", "e", "f"})
    if (dbfread)
      dbf[name] = DbfreadBlocks(dir / (std::string(name) + ".dbf"));
  // Every text cell (the Names stand in column AG of the simple form, AC of group type B's).
  const std::regex cell(R"(^S[0-9]+ [A-Z]+[0-9]+ s:(.*?) fmt=)");
  for (const char* name : {"a", "b2", "c", "d", "f"})
    if (openpyxl)
      for (const std::string& line : ReadBack("Excel/read_forms.py", dir / (std::string(name) + ".xlsx"))) {
        std::smatch m;
        if (std::regex_search(line, m, cell))
          book[name].push_back(m[1]);
      }
  fs::remove_all(dir);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string& out = run.out;
  auto boxed = [&out](const std::string& text) { return out.find("box: \"" + text) != std::string::npos; };
  auto count = [](const std::vector<std::string>& names, const std::string& name) {
    return std::count(names.begin(), names.end(), name);
  };

  // A. The position editor's Partition that would put two items under Position 1 is refused; the
  // leader's Disk, waiting for a number, is an item of its own: two Disks in each export.
  EXPECT_TRUE(boxed("The change is not stored. Items \\\"Disk\\\" (Position 1) and \\\"Key\\\" (Position 1) "
                    "stand under one Position in \\\"Materials\\\".\""))
      << out;
  // The workbook's form has one Count column: Disk's count of 01 is named.
  EXPECT_TRUE(boxed("Specification exported, but these records were left out of it:\\n\\\"Disk\\\" (Parts, "
                    "record 2): its count, of performance 1, has no cell in the export's form\""))
      << out;
  // B. The opening names both items stored unsound; the first exports name their second records;
  // the Change Partition that joins a record of no performance to Disk's 00 is refused.
  EXPECT_TRUE(boxed("The specification was stored with faults; a change that adds to them is not stored:\\nThe "
                    "records of item \\\"Washer\\\" (Position 3) in \\\"Parts\\\" disagree on its Name.\\nItem "
                    "\\\"Disk\\\" (Position 2) in \\\"Parts\\\" holds two records of performance 00.\""))
      << out;
  EXPECT_NE(out.find("(Parts, record 12): its item was stored unsound, so the file cannot hold it as the editor "
                     "shows it"),
            std::string::npos);
  EXPECT_NE(out.find("(Parts, record 14): its item was stored unsound"), std::string::npos);
  EXPECT_TRUE(boxed("The change is not stored. Item \\\"Disk\\\" (Position 2) in \\\"Parts\\\" holds a record of "
                    "the base performance, which counts in every performance, beside one of performance 00.\""));
  // C. Materials, holding Oil, is not deleted.
  EXPECT_TRUE(boxed("Partition \\\"Materials\\\" holds records of the specification (1): it is not deleted."));
  // D. The missing file is named; the update that would join Shaft to Axle is put back.
  EXPECT_TRUE(boxed("Can't link file: \\\"" + (dir / "work/parts/missing.kyd").string() + "\\\"\""));
  EXPECT_TRUE(boxed("The linked drawing \\\"" + (dir / "parts/shaft.kyd").string() +
                    "\\\" is not taken into the specification: Item \\\"Axle\\\" in \\\"Parts\\\" holds two "
                    "records of performance 00. The records keep their values.\""))
      << out;
  // G. The leader "Add leader" placed is attached to the part and draws the number Bolt was given.
  const size_t leader = out.find("== G:");
  ASSERT_NE(leader, std::string::npos);
  EXPECT_NE(out.find("      id {B1000000-0000-4000-8000-000000000009}/-1", leader), std::string::npos);
  EXPECT_NE(out.find("  text (40, 30, 0) dir (1, 0, 0) \"1\"", leader), std::string::npos);

  if (dbfread) {
    // A: the last block (every performance): Disk of 00 and 01, the leader's Disk (written at the
    // Position of the Disk before it, as the dBASE file writes an unnumbered record of the Name
    // just written), Key.
    ASSERT_FALSE(dbf["a"].empty());
    EXPECT_EQ(dbf["a"].back(), (std::vector<std::string>{"1 Disk | -- 4 | -01 5", "1 Disk", "1 Key | -- 1"}));
    // B: Disk's two counts of 00 were both written before the fix (named in the box); after it
    // Washer holds both its counts and Disk of Parts is gone.
    EXPECT_EQ(dbf["b1"].back(), (std::vector<std::string>{" Assembly Drawing", "3 Washer | -- 2 | -01 6",
                                                          "2 Disk | -- 3 | -- 7", "2 Disk"}));
    EXPECT_EQ(dbf["b2"].back(), (std::vector<std::string>{" Assembly Drawing", "3 Washer | -- 2 | -01 6", "2 Disk"}));
    EXPECT_EQ(dbf["c"].back(), (std::vector<std::string>{" Assembly Drawing", " Oil"}));
    EXPECT_EQ(dbf["d"].back(), (std::vector<std::string>{" Shaft | -- 3", " Axle | -- 7"}));
    // E: Lamp keeps 4.
    EXPECT_EQ(dbf["e"].back(), (std::vector<std::string>{" Assembly Drawing", "1 Relay", "4 Lamp"}));
    // F: the copy of Nut is in Standard parts beside the original.
    EXPECT_EQ(dbf["f"].back(), (std::vector<std::string>{" Assembly Drawing", " Odd", " Nut", " Nut"}));
  }
  if (openpyxl) {
    EXPECT_EQ(count(book["a"], "Disk"), 2);
    EXPECT_EQ(count(book["b2"], "Washer"), 1);
    EXPECT_EQ(count(book["c"], "Oil"), 1);
    EXPECT_EQ(count(book["d"], "Shaft") + count(book["d"], "Axle"), 2);
    EXPECT_EQ(count(book["f"], "Nut"), 2);
  }
  if (!dbfread || !openpyxl)
    GTEST_SKIP() << "the files were not read back: python3-dbfread " << (dbfread ? "is" : "is not")
                 << " installed, python3-openpyxl " << (openpyxl ? "is" : "is not");
}

} // namespace kyhost_export_coverage_test
