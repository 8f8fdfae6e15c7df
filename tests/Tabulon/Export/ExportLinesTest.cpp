// The export's line operations over the recording exporter's line model, the exporter queries and
// the drawing-table export block (its stored bytes and its two copies).

#include "RecordingExporter.h"

#include "Export/SpcExportSupport.h"
#include "Specification/SpcStyleBlocks.h"

#include <gtest/gtest.h>

#include <cstring>

namespace export_lines_test {

TEST(ExportLines, EnsureFreeLinesKeepsARunOnOneSheet) {
  const struct {
    int line, last, lines;
    bool paired;
    int result;
    std::vector<std::string> calls;
  } cases[] = {
      {5, 30, 3, false, 5, {}},   // room enough: nothing moves
      {28, 30, 3, false, 28, {}}, // lines 28, 29, 30 are free
      {29, 30, 3, false, 1, {"NextLine 30", "NextLine 1"}},
      {27, 30, 3, true, 27, {}}, // 27 to 29; the last line is not used
      {28, 30, 3, true, 2, {"NextLine 29", "NextLine 30", "NextLine 1", "NextLine 2"}},
      {1, 3, 5, false, 1, {"NextLine 2", "NextLine 3", "NextLine 1"}}, // more than a sheet: one new sheet
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    RecordingExporter exporter(c.line, c.last);
    EXPECT_EQ(EnsureFreeLines(&exporter, c.lines, c.paired), c.result);
    EXPECT_EQ(exporter.calls, c.calls);
  }
  // Without a line model nothing is stepped (the DBF exporter's NextLine never answers 1).
  RecordingDbfExporter dbf;
  EXPECT_EQ(EnsureFreeLines(&dbf, 5, false), 0);
  EXPECT_EQ(dbf.line, 0);
  EXPECT_EQ(EnsureFreeLines(nullptr, 5, false), 0);
}

TEST(ExportLines, IsAtSheetStart) {
  const struct {
    int line;
    bool paired, result;
  } cases[] = {{1, false, true}, {2, false, false}, {2, true, true}, {3, true, false}, {30, false, false}};
  for (const auto& c : cases) {
    RecordingExporter exporter(c.line, 30);
    EXPECT_EQ(IsAtSheetStart(&exporter, c.paired), c.result) << c.line << " " << c.paired;
  }
}

TEST(ExportLines, ApplyTableExporterOptionStartsANewSheetUnlessATemplateLaysThemOut) {
  RecordingExporter plain(5, 8);
  ApplyTableExporterOption(&plain, false);
  EXPECT_EQ(plain.calls, (std::vector<std::string>{"NextLine 6", "NextLine 7", "NextLine 8", "NextLine 1"}));
  RecordingExporter paired(8, 8);
  ApplyTableExporterOption(&paired, true);
  EXPECT_EQ(paired.calls, (std::vector<std::string>{"NextLine 1", "NextLine 2"}));

  RecordingTableExporter withTemplate(5, 8);
  withTemplate.tableTemplate = true;
  ApplyTableExporterOption(&withTemplate, true);
  EXPECT_TRUE(withTemplate.calls.empty());
  RecordingTableExporter withoutTemplate(7, 8);
  ApplyTableExporterOption(&withoutTemplate, false);
  EXPECT_EQ(withoutTemplate.calls, (std::vector<std::string>{"NextLine 8", "NextLine 1"}));

  RecordingDbfExporter dbf;
  ApplyTableExporterOption(&dbf, false);
  EXPECT_EQ(dbf.line, 0);
}

TEST(ExportLines, ExporterQueries) {
  RecordingExporter plain;
  RecordingExcelExporter excel;
  RecordingTableExporter table;
  RecordingDbfExporter dbf;
  EXPECT_FALSE(IsExcelExporter(&plain));
  EXPECT_TRUE(IsExcelExporter(&excel));
  EXPECT_FALSE(IsExcelExporter(&table));
  EXPECT_TRUE(IsDbfExporter(&dbf));
  EXPECT_FALSE(IsDbfExporter(&excel));
  EXPECT_FALSE(HasTableTemplate(&table));
  table.tableTemplate = true;
  EXPECT_TRUE(HasTableTemplate(&table));
  EXPECT_FALSE(HasTableTemplate(&plain));
  EXPECT_FALSE(HasTableTemplate(nullptr));
}

// The 152 stored bytes of a default block, written out by hand from the block's layout.
std::vector<unsigned char> DefaultTableBlockBytes() {
  std::vector<unsigned char> bytes(152, 0);
  auto put = [&](size_t at, int value) {
    for (int i = 0; i < 4; ++i)
      bytes[at + i] = static_cast<unsigned char>(static_cast<unsigned>(value) >> (8 * i));
  };
  put(28, 1); // Excel form: simple
  put(36, 1); // cut designations
  put(40, 3); // three tabs
  put(44, 1); // first sheet number
  return bytes;
}

TEST(TableExportSettings, DefaultBytesRoundTripAndTheHeadCopy) {
  const SpcTableExportSettings defaults;
  std::vector<unsigned char> stored(sizeof(defaults));
  std::memcpy(stored.data(), &defaults, sizeof(defaults));
  EXPECT_EQ(stored, DefaultTableBlockBytes());

  // Template ids are the host's 8-byte node ids held as doubles: the bits survive the double.
  SpcTableExportSettings block;
  SetTemplateId(block.idFirstSheetTemplate, 0x0123456789ABCDEFull);
  SetTemplateId(block.idNextSheetTemplate, 0xFFF8000000000001ull); // a NaN pattern
  block.nExcelForm = 4;
  block.nFirstSheetNumber = 7;
  std::memcpy(block.szFontName, u"Arial", 6 * sizeof(WCHAR));
  block.bSeparateSheets = 1;
  std::vector<unsigned char> bytes(sizeof(block));
  std::memcpy(bytes.data(), &block, sizeof(block));
  EXPECT_EQ(bytes[0], 0xEF);
  EXPECT_EQ(bytes[7], 0x01);
  EXPECT_EQ(bytes[8], 0x01);
  EXPECT_EQ(bytes[15], 0xFF);
  SpcTableExportSettings read;
  std::memcpy(static_cast<void*>(&read), bytes.data(), bytes.size());
  EXPECT_EQ(TemplateIdBits(read.idFirstSheetTemplate), 0x0123456789ABCDEFull);
  EXPECT_EQ(TemplateIdBits(read.idNextSheetTemplate), 0xFFF8000000000001ull);
  EXPECT_EQ(read.nExcelForm, 4);
  EXPECT_EQ(std::u16string(read.szFontName), u"Arial");
  EXPECT_EQ(read.bSeparateSheets, 1);

  // The whole copy takes everything; the head copy the first 48 bytes only.
  SpcTableExportSettings whole;
  whole = block;
  EXPECT_EQ(std::memcmp(&whole, &block, sizeof(block)), 0);
  SpcTableExportSettings head;
  std::memcpy(head.szFontName, u"GOST", 5 * sizeof(WCHAR));
  head.CopyHeadFrom(block);
  EXPECT_EQ(std::memcmp(&head, &block, 48), 0);
  EXPECT_EQ(std::u16string(head.szFontName), u"GOST");
  EXPECT_EQ(head.bSeparateSheets, 0);
}

} // namespace export_lines_test
