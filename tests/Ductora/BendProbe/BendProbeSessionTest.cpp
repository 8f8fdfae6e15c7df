// The bending-data export end to end: kyhost plays a session through the BendProbe plug-in
// on a machine folder of the test's own; the files left in its temporary folder, which the session
// names as it writes them, are the text table (compared with the golden bytes) and the workbook
// (read with openpyxl).
#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::filesystem::path kHere = std::filesystem::path(KY_SOURCE_DIR) / "tests/Ductora/BendProbe";

std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
      out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

TEST(BendProbeSession, ExportWritesTheTextAndTheWorkbookAndTellsOfAMissingDriver) {
  const std::filesystem::path dir = kytest::TestFolder("kyhost-bend-probe");
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "machine");
  setenv("KYWIN_MACHINE", (dir / "machine").c_str(), 1);
  const kytest::KyhostRun r = kytest::RunKyhostIn(dir, kytest::ReadWholeFile(kHere / "bend_probe.kys"));
  unsetenv("KYWIN_MACHINE");
  EXPECT_EQ(r.exitCode, 0) << r.err;

  std::vector<std::filesystem::path> texts, books;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "machine" / "Temp"))
    (entry.path().extension() == ".txt" ? texts : books).push_back(entry.path());
  ASSERT_EQ(texts.size(), 1u);
  ASSERT_EQ(books.size(), 1u) << "no file for the workbook without a driver";
  // The exports' names are made for each run: the lines that name them name the files left.
  EXPECT_EQ(kytest::WithPaths(r.out, {{texts[0].string(), "@TEMP@/TEXT.txt"}, {books[0].string(), "@TEMP@/BOOK.xlsx"}}),
            kytest::ReadWholeFile(kHere / "bend_probe.expected"));
  EXPECT_EQ(books[0].extension(), ".xlsx");
  EXPECT_EQ(kytest::ReadWholeFile(texts[0]),
            kytest::ReadWholeFile(std::filesystem::path(KY_SOURCE_DIR) / "tests/data/bending/points_from_end.txt"));
  const std::string read =
      Output(kytest::ShellWords({KY_PYTHON3, std::string(KY_SOURCE_DIR) + "/tests/Ductora/BendingData/read_workbook.py",
                                 books[0].string()}) +
             " 2>&1");
  EXPECT_EQ(read, "Bending Machine Data\n"
                  "s:Point|s:X|s:Y|s:Z|s:Radius\n"
                  "s: |s: |s: |s: |s: \n"
                  "s:1|s:0.000|s:0.000|s:0.000|s:0.000\n"
                  "s:2|s:200.000|s:0.000|s:0.000|s:50.000\n"
                  "s:3|s:200.000|s:300.000|s:0.000|s:0.000\n"
                  "s: |s: |s: |s: |s: \n"
                  "s:Format|s:WCS|s: |s: |s: \n"
                  "s:Unit of Length|s:mm|s: |s: |s: \n"
                  "s:Number of points|s:3|s: |s: |s: \n"
                  "s:Number of straights|s:2|s: |s: |s: \n"
                  "s:End to End Length|s:478.540|s: |s: |s: \n");
  std::filesystem::remove_all(dir);
}

// Without a machine named (KYWIN_MACHINE), the Windows machine of a run is in the run's folder:
// the exports that go to its temporary folder land there, not in a folder runs share.
TEST(BendProbeSession, TheExportsOfARunGoToItsOwnFolder) {
  const std::filesystem::path dir = kytest::TestFolder("kyhost-bend-probe-run");
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const char* named = std::getenv("KYWIN_MACHINE");
  const std::string machine = named ? named : "";
  unsetenv("KYWIN_MACHINE");
  const kytest::KyhostRun r = kytest::RunKyhostIn(dir, kytest::ReadWholeFile(kHere / "bend_probe.kys"));
  if (named)
    setenv("KYWIN_MACHINE", machine.c_str(), 1);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> written;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "machine" / "Temp"))
    written.push_back("wrote " + entry.path().string() + "\n");
  std::filesystem::remove_all(dir);
  ASSERT_EQ(written.size(), 2u);
  for (const std::string& line : written)
    EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
}

} // namespace
