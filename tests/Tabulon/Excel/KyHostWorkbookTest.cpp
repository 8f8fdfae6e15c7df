// kyhost plays the workbook export section of the example session: a specification made with
// the spc actions, exported as kind 1, saved by the user's action and read back with openpyxl.

#include "ExcelTestSupport.h"

#include "KyhostRun.h"

#include <filesystem>

namespace kyhost_workbook_test {

namespace fs = std::filesystem;

TEST(KyHostWorkbook, ExampleSessionSavesTheFilledForm) {
  std::string script = kytest::ReadWholeFile(fs::path(KY_SOURCE_DIR) / "tests" / "data" / "Host" / "tour.kys");
  const size_t start = script.find("# ---- Tabulon: workbook export");
  ASSERT_NE(start, std::string::npos);
  const size_t end = script.find("# ----", start + 10);
  script = script.substr(start, end == std::string::npos ? std::string::npos : end - start);
  const fs::path dir = kytest::TestFolder("kyhost-workbook");
  fs::create_directories(dir);
  const std::string saved = (dir / "workbook.xlsx").string();
  const std::pair<std::string, std::string> paths[] = {
      {"/tmp/kyhost-tabulon-workbook.xlsx", saved},
      {"examples/drafting-standards.xml", (fs::path(KY_SOURCE_DIR) / "examples" / "drafting-standards.xml").string()},
  };
  for (const auto& [example, mine] : paths)
    for (size_t at = script.find(example); at != std::string::npos; at = script.find(example, at + mine.size()))
      script.replace(at, example.size(), mine);
  const kytest::KyhostRun run = kytest::RunKyhostIn(dir, script);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("spc: export 1 result 1\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("box: \"Can't create Excel instance.\\nMicrosoft Excel don't installed.\""), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("box: \"Error exporting specification\""), std::string::npos) << run.out;
  const excel_test::ReadBack read = excel_test::ReadWorkbookBack(saved);
  fs::remove_all(dir);
  ASSERT_EQ(read.status, 0) << read.text;
  EXPECT_TRUE(read.Has("sheets: Sheet1")) << read.text;
  // The simple form: line 1 is left empty, the partition title is line 2 (row 8), the records
  // lines 4 and 5 (rows 12 and 14): Position I, Mark L, Name AG, Count AZ.
  EXPECT_NE(read.Cell(1, "AG8").find("s:Parts fmt=@ u=single h=center"), std::string::npos) << read.text;
  EXPECT_EQ(read.Value(1, "I12"), "n:1");
  EXPECT_NE(read.Cell(1, "L12").find("s:AB.01 fmt=@"), std::string::npos);
  EXPECT_EQ(read.Value(1, "AG12"), "s:Bolt M10");
  EXPECT_EQ(read.Value(1, "AZ12"), "n:2");
  EXPECT_NE(read.Cell(1, "L14").find("s:12 fmt=@"), std::string::npos) << "a Mark of digits stays text";
  EXPECT_EQ(read.Value(1, "AG14"), "s:Nut");
  EXPECT_EQ(read.Value(1, "Z58"), "s:AB.123");
  EXPECT_EQ(read.Value(1, "BD62"), "n:1");
}

} // namespace kyhost_workbook_test
