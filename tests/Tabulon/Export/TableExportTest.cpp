// The drawing-table exporter against the stand-in host's table object: sheets from templates,
// lines over merged rows, title blocks, sheet numbers, performances, fitting, placement and the
// refresh of earlier exports. Expected tables are worked out by hand from the templates below.

#include "Export/KYRTableSpcExport.h"
#include "TabulonModule.h"
#include "Specification/SpcFields.h"
#include "Specification/SpcStyleBlocks.h"

#include <KyManagers.h>
#include <KyTable.h>
#include <KyTableHost.h>
#include <KyTypHost.h>
#include <KyTypHostParts.h>
#include <KyrGeometry.h>
#include <KyrPtr.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <afx.h>

#include <ostream>
#include <string>
#include <vector>

namespace table_export_test {

constexpr ULONGLONG kFixed = 0x51;     // three data lines, a title-block row
constexpr ULONGLONG kFixedNext = 0x52; // the same layout for later sheets
constexpr ULONGLONG kMerged = 0x53;
constexpr ULONGLONG kPerf = 0x54;
constexpr ULONGLONG kRepeat = 0x55;
constexpr ULONGLONG kRussian = 0x56;

// Three data lines: the Position marker's row 0 has three rows below it (row count 4 - 1 - 0).
const char kFixedText[] = "columns 10 40 20\n"
                          "row 8 | $HEADER_Position | $HEADER_Name | $HEADER_Note\n"
                          "row 8\n"
                          "row 8\n"
                          "row 8 | $STAMP_SheetNum | $STAMP_Designation | $STAMP_Sheets\n";

class TableExportTest : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    kytyp::ResetHost();
    kytyp::SetHostKind(1);
    kytyp::SetHostType(4096);
    gTabulonModule = ::GetModuleHandleW(nullptr);
    AfxSetResourceHandle(::GetModuleHandleW(nullptr));
    kytyp::NewDocument(u"Drawing");
    AddTemplate(kFixed, kFixedText);
    AddTemplate(kFixedNext, kFixedText);
  }
  void TearDown() override {
    kytyp::CloseAllDocuments();
    kytyp::ResetHost();
    kywin::ResetAll();
  }
  static void AddTemplate(ULONGLONG id, const std::string& text) {
    kytyp::TableGrid grid;
    std::string error;
    ASSERT_TRUE(kytyp::ParseTableTemplateText(text, &grid, &error)) << error;
    kytyp::SetTableTemplateGrid(id, grid);
  }
  static SpcTableExportSettings Settings(ULONGLONG first, ULONGLONG next = 0) {
    SpcTableExportSettings settings;
    SetTemplateId(settings.idFirstSheetTemplate, first);
    SetTemplateId(settings.idNextSheetTemplate, next);
    return settings;
  }
  static MObjPtr<KYRTableSpcExport> Exporter(const SpcTableExportSettings& settings, bool changed = false) {
    MObjPtr<KYRTableSpcExport> exporter;
    exporter.Attach(NewTableSpcExportFor(Owner(), changed));
    exporter->SetTableSettings(&settings, u"");
    return exporter;
  }
  static kyrWorkID Owner() {
    kyrWorkID id;
    id.id.Data1 = 0x1234;
    id.subId = 0;
    return id;
  }
  static void PickAt(double x, double y) {
    kytyp::PickAnswer answer;
    answer.point = KyGePoint3d(x, y, 0);
    kytyp::PushPick(answer);
  }
  static void PickCancel() {
    kytyp::PickAnswer answer;
    answer.kind = kytyp::PickAnswer::Cancel;
    kytyp::PushPick(answer);
  }
  // The tables of the active drawing, in the order they joined it.
  static std::vector<kytyp::TableImage> DrawingTables(std::vector<kyrWorkID>* ids = nullptr) {
    ObjectQuery query;
    query.m_classIds.Add(CLSID_KyTable);
    kyrWorkIDArray found;
    gpKyObjManager->queryObjects(query, found);
    std::vector<kytyp::TableImage> images;
    for (int i = 0; i < found.GetSize(); ++i) {
      IKyObject* object = nullptr;
      gpKyObjManager->getObject(&object, found[i]);
      kytyp::TableImage image;
      if (object && kytyp::GetTableImage(object, &image)) {
        images.push_back(image);
        if (ids)
          ids->push_back(found[i]);
      }
      if (object)
        object->Release();
    }
    return images;
  }
  static kytyp::TableImage Sheet(KYRTableSpcExport* exporter, int index) {
    kytyp::TableImage image;
    IKyTable* table = GetSheetTable(exporter, index);
    if (table) {
      kytyp::GetTableImage(table, &image);
      table->Release();
    }
    return image;
  }
  static std::string Cell(const kytyp::TableImage& image, int row, int column) {
    if (row < 0 || column < 0 || static_cast<size_t>(row) >= image.grid.cells.size() ||
        static_cast<size_t>(column) >= image.grid.widths.size())
      return "<none>";
    const std::u16string& text = image.grid.cells[static_cast<size_t>(row)][static_cast<size_t>(column)].text;
    std::string out;
    for (const char16_t c : text)
      out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
  }
  static std::vector<std::string> Row(const kytyp::TableImage& image, int row) {
    std::vector<std::string> cells;
    for (size_t c = 0; c < image.grid.widths.size(); ++c)
      cells.push_back(Cell(image, row, static_cast<int>(c)));
    return cells;
  }
  static std::string Property(const kytyp::TableImage& image, const std::u16string& name) {
    for (const auto& [key, value] : image.properties)
      if (key == name)
        return std::string(value.begin(), value.end());
    return "<none>";
  }
  static std::vector<std::u16string> Boxes() {
    std::vector<std::u16string> boxes;
    for (const kytyp::HostCall& call : kytyp::HostCalls())
      if (call.call == "IKyContext::showMessageBox" && call.args.size() == 2 && call.args[1] == u"0x30")
        boxes.push_back(call.args[0]);
    return boxes;
  }
  using Rows = std::vector<std::vector<std::string>>;
};

TEST_F(TableExportTest, OneSheetGetsItsLinesTitleBlockNumbersAndProperties) {
  MObjPtr<KYRTableSpcExport> exporter = Exporter(Settings(kFixed));
  ASSERT_EQ(exporter->Begin(nullptr, nullptr, 0, nullptr), 0);
  int line = 0;
  int last = 0;
  exporter->GetLineInfo(&line, &last);
  EXPECT_EQ(line, 1);
  EXPECT_EQ(last, 3);
  EXPECT_EQ(exporter->WriteCell(u"Position", u"Pos.", u"1", -1), 0);
  EXPECT_EQ(exporter->WriteCell(u"Name", u"Name", u"Bolt", 2), 0);
  EXPECT_EQ(exporter->NextLine(), 2);
  EXPECT_EQ(exporter->WriteCell(u"Name", u"Name", u"Nut", -1), 0);
  exporter->AddTitleBlockField(u"Designation", u"Designation", u"AB.01");
  PickAt(100, 200);
  EXPECT_EQ(exporter->End(), 0);

  const std::vector<kytyp::TableImage> tables = DrawingTables();
  ASSERT_EQ(tables.size(), 1u);
  const kytyp::TableImage& t = tables[0];
  // The unused column marker is emptied; one sheet numbered from 1 leaves SheetNum empty.
  EXPECT_EQ(Row(t, 0), (std::vector<std::string>{"1", "Bolt", ""}));
  EXPECT_EQ(Row(t, 1), (std::vector<std::string>{"", "Nut", ""}));
  EXPECT_EQ(Row(t, 2), (std::vector<std::string>{"", "", ""}));
  EXPECT_EQ(Row(t, 3), (std::vector<std::string>{"", "AB.01", "1"}));
  EXPECT_EQ(t.position.x, 100);
  EXPECT_EQ(t.position.y, 200);
  EXPECT_EQ(t.grid.cells[0][1].alignment, 2);
  EXPECT_EQ(t.grid.cells[0][1].code1, 1);
  EXPECT_EQ(t.grid.cells[0][1].code2, 2); // the Name column
  EXPECT_EQ(t.grid.cells[0][0].code2, 0);
  EXPECT_EQ(Property(t, u"Table was exported from specification"), "1");
  EXPECT_EQ(Property(t, u"Specification Sheet Number"), "1");
  EXPECT_EQ(Property(t, u"Specification Sheet Height"), "0");
  EXPECT_EQ(Property(t, u"SolidWorks refresh spec tables"), "0");
  EXPECT_NE(Property(t, u"Specification object ID"), "<none>");
  EXPECT_NE(Property(t, u"Specification table template UID"), "<none>");
  EXPECT_EQ(Property(t, u"SolidWorkds export fontname"), "<none>");
  EXPECT_EQ(GetSheetCount(exporter), 1);
}

TEST_F(TableExportTest, SheetNumbersFollowTheSheetCountAndTheFirstNumber) {
  struct Case {
    const char* name;
    int lines;
    int firstNumber;
    std::vector<std::string> sheetNum; // per sheet
    std::string sheets;
  };
  const Case cases[] = {
      {"one sheet from 1", 2, 1, {""}, "1"},
      {"two sheets", 5, 1, {"1", "2"}, "2"},
      {"one sheet from 3", 1, 3, {"3"}, "3"},
      // The style's first number as stored; the numbers after the highest int go on past it.
      {"two sheets from the highest int", 5, 2147483647, {"2147483647", "2147483648"}, "2147483648"},
      {"two sheets from the lowest int", 5, -2147483647 - 1, {"-2147483648", "-2147483647"}, "-2147483647"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpcTableExportSettings settings = Settings(kFixed, kFixedNext);
    settings.nFirstSheetNumber = c.firstNumber;
    MObjPtr<KYRTableSpcExport> exporter = Exporter(settings);
    for (int i = 0; i < 3; ++i)
      PickAt(10.0 * i, 0);
    ASSERT_EQ(exporter->Begin(nullptr, nullptr, 0, nullptr), 0);
    for (int i = 1; i <= c.lines; ++i) {
      exporter->WriteCell(u"Name", u"Name", (u"N" + std::u16string(1, static_cast<char16_t>(u'0' + i))).c_str(), -1);
      if (i < c.lines)
        exporter->NextLine();
    }
    exporter->End();
    ASSERT_EQ(GetSheetCount(exporter), static_cast<int>(c.sheetNum.size()));
    for (size_t s = 0; s < c.sheetNum.size(); ++s) {
      const kytyp::TableImage sheet = Sheet(exporter, static_cast<int>(s));
      EXPECT_EQ(Cell(sheet, 3, 0), c.sheetNum[s]) << "sheet " << s;
      EXPECT_EQ(Cell(sheet, 3, 2), c.sheets) << "sheet " << s;
      EXPECT_EQ(Property(sheet, u"Specification Sheet Number"), std::to_string(s + 1));
    }
    kytyp::CloseAllDocuments();
    kytyp::NewDocument(u"Drawing");
  }
}

TEST_F(TableExportTest, LinesFillSheetsInOrderAndTheNextTemplateServesLaterSheets) {
  MObjPtr<KYRTableSpcExport> exporter = Exporter(Settings(kFixed, kFixedNext));
  kytyp::SetHostParam(5062, KYRVariant(static_cast<LONG>(1)));
  PickAt(0, 100);
  ASSERT_EQ(exporter->Begin(nullptr, nullptr, 0, nullptr), 0);
  const char16_t* names[] = {u"A", u"B", u"C", u"D"};
  const int lines[] = {2, 3, 1, 2};
  for (int i = 0; i < 4; ++i) {
    exporter->WriteCell(u"Name", u"Name", names[i], -1);
    EXPECT_EQ(exporter->NextLine(), lines[i]) << i;
  }
  exporter->End();
  const kytyp::TableImage first = Sheet(exporter, 0);
  const kytyp::TableImage second = Sheet(exporter, 1);
  EXPECT_EQ(Cell(first, 0, 1), "A");
  EXPECT_EQ(Cell(first, 2, 1), "C");
  EXPECT_EQ(Cell(second, 0, 1), "D");
  // Parameter 5062 = 1: the second sheet stands right of the first (width 70).
  EXPECT_EQ(first.position.x, 0);
  EXPECT_EQ(second.position.x, 70);
  EXPECT_EQ(second.position.y, 100);
  // The second sheet came from the next-sheet template and carries no refresh setting.
  EXPECT_EQ(Property(second, u"SolidWorks refresh spec tables"), "<none>");
  EXPECT_NE(Property(first, u"Specification table template UID"),
            Property(second, u"Specification table template UID"));
}

TEST_F(TableExportTest, AFirstSheetTemplateOfZeroStopsTheRunWithItsMessage) {
  MObjPtr<KYRTableSpcExport> exporter = Exporter(Settings(0, kFixed));
  EXPECT_EQ(exporter->Begin(nullptr, nullptr, 0, nullptr), -1);
  EXPECT_EQ(Boxes(), (std::vector<std::u16string>{u"\"KyTable need for export not defined\""}));
  EXPECT_EQ(GetSheetCount(exporter), 0);
  EXPECT_EQ(exporter->WriteCell(u"Name", u"Name", u"x", -1), -1);
}

TEST_F(TableExportTest, AMissingTemplateGivesItsMessageAndNoTable) {
  MObjPtr<KYRTableSpcExport> exporter = Exporter(Settings(0x99));
  EXPECT_EQ(exporter->Begin(nullptr, nullptr, 0, nullptr), -1);
  EXPECT_EQ(Boxes(), (std::vector<std::u16string>{u"\"KyTable need for export not found\""}));
}

TEST_F(TableExportTest, ANextSheetTemplateOfZeroTakesTheFirstForEverySheet) {
  MObjPtr<KYRTableSpcExport> exporter = Exporter(Settings(kFixed, 0));
  PickAt(0, 0);
  PickAt(0, 0);
  ASSERT_EQ(exporter->Begin(nullptr, nullptr, 0, nullptr), 0);
  for (int i = 0; i < 4; ++i) {
    exporter->WriteCell(u"Name", u"Name", u"x", -1);
    exporter->NextLine();
  }
  exporter->End();
  ASSERT_EQ(GetSheetCount(exporter), 2);
  const std::string first = Property(Sheet(exporter, 0), u"Specification table template UID");
  EXPECT_EQ(Property(Sheet(exporter, 1), u"Specification table template UID"), first);
}

TEST_F(TableExportTest, AMissingColumnIsReportedByEveryCellOperation) {
  MObjPtr<KYRTableSpcExport> exporter = Exporter(Settings(kFixed));
  ASSERT_EQ(exporter->Begin(nullptr, nullptr, 0, nullptr), 0);
  EXPECT_EQ(exporter->WriteCell(u"Mass", u"Mass", u"1", -1), -1);
  EXPECT_EQ(exporter->GetFittingLength(u"Mass", u"Mass", u"1"), 100000);
  bool fits = true;
  EXPECT_EQ(exporter->TextFits(u"Mass", u"Mass", u"1", &fits), E_FAIL);
  EXPECT_EQ(exporter->TextFits(u"Name", u"Name", nullptr, &fits), E_INVALIDARG);
}

// Every character advances 0.6 x 2.5 = 1.5 (the table text height 2.5, width factor 1); the Name
// cell is 40 wide, so 26 characters fit (39) and 27 do not (40.5).
TEST_F(TableExportTest, FittingLengthsAreTheLongestFittingPrefix) {
  AddTemplate(0x60, "columns 40 1 20\nrow 8 | $HEADER_Name | $HEADER_Narrow | $HEADER_Note\nrow 8\n"
                    "format 0 2 - 2.5 0 5\n");
  struct Case {
    const char16_t* key;
    std::u16string text;
    int expected;
  };
  const Case cases[] = {
      {u"Name", u"", 0},
      {u"Name", u"Bolt M8", 7},
      {u"Name", std::u16string(26, u'x'), 26},
      {u"Name", std::u16string(27, u'x'), 26},
      {u"Name", std::u16string(10000, u'x'), 26},
      {u"Narrow", u"ab", 0},
      // Margin 5 on both sides leaves 10: six characters (9).
      {u"Note", std::u16string(20, u'y'), 6},
  };
  MObjPtr<KYRTableSpcExport> exporter = Exporter(Settings(0x60));
  ASSERT_EQ(exporter->Begin(nullptr, nullptr, 0, nullptr), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key, c.key + std::char_traits<char16_t>::length(c.key)) + " " +
                 std::to_string(c.text.size()));
    EXPECT_EQ(exporter->GetFittingLength(c.key, c.key, c.text.c_str()), c.expected);
    bool fits = false;
    ASSERT_EQ(exporter->TextFits(c.key, c.key, c.text.c_str(), &fits), 0);
    EXPECT_EQ(fits, static_cast<int>(c.text.size()) <= c.expected || c.text.empty());
  }
}

// With the drafting-standard bit the text is 3.5 high (2.1 a character) and the cell 1 narrower:
// 18 characters in 39.
TEST_F(TableExportTest, TheDraftingBitFitsAtHeight3Point5InACellOneNarrower) {
  kytyp::SetHostFlags(0x400001);
  MObjPtr<KYRTableSpcExport> exporter = Exporter(Settings(kFixed));
  ASSERT_EQ(exporter->Begin(nullptr, nullptr, 0, nullptr), 0);
  EXPECT_EQ(exporter->GetFittingLength(u"Name", u"Name", std::u16string(30, u'x').c_str()), 18);
}

TEST_F(TableExportTest, RussianMarkersWorkAsEnglishOnes) {
  kywin::SetUILanguage(1049);
  AddTemplate(kRussian, "columns 10 40\n"
                        "row 8 | $ЗАГОЛОВОК_Поз. | $ЗАГОЛОВОК_.Наименование\n"
                        "row 8\n"
                        "row 8 | $ШТАМП_Обозначение | $КОНЕЦ\n");
  MObjPtr<KYRTableSpcExport> exporter = Exporter(Settings(kRussian));
  ASSERT_EQ(exporter->Begin(nullptr, nullptr, 0, nullptr), 0);
  int line = 0;
  int last = 0;
  exporter->GetLineInfo(&line, &last);
  EXPECT_EQ(last, 2);
  EXPECT_EQ(exporter->WriteCell(u"Position", u"Поз.", u"7", -1), 0);
  EXPECT_EQ(exporter->WriteCell(u"Name", u"Наименование", u"Болт", -1), 0);
  exporter->AddTitleBlockField(u"Designation", u"Обозначение", u"АБВ");
  PickAt(0, 0);
  exporter->End();
  const kytyp::TableImage sheet = Sheet(exporter, 0);
  EXPECT_EQ(sheet.grid.cells[0][0].text, u"7");
  EXPECT_EQ(sheet.grid.cells[0][1].text, u"Болт");
  EXPECT_EQ(sheet.grid.cells[2][0].text, u"АБВ");
  EXPECT_EQ(sheet.grid.cells[2][1].text, u"");
}

// Rows 1 and 2 of the Position column are one block: its lines are rows 0, 1 and 3, while the
// Name column has a line a row; the Position column limits the sheet to three lines.
TEST_F(TableExportTest, LinesMapToRowsOverMergedTemplateRows) {
  AddTemplate(kMerged, "columns 10 40\n"
                       "row 8 | $HEADER_Position | $HEADER_Name\n"
                       "row 8\nrow 8\nrow 8\nrow 8\n"
                       "merge 0 1 0 2\n");
  MObjPtr<KYRTableSpcExport> exporter = Exporter(Settings(kMerged));
  ASSERT_EQ(exporter->Begin(nullptr, nullptr, 0, nullptr), 0);
  int line = 0;
  int last = 0;
  exporter->GetLineInfo(&line, &last);
  EXPECT_EQ(last, 3);
  for (const char16_t* text : {u"1", u"2", u"3"}) {
    exporter->WriteCell(u"Position", u"Pos.", text, -1);
    exporter->WriteCell(u"Name", u"Name", text, -1);
    if (text[0] != u'3')
      exporter->NextLine();
  }
  PickAt(0, 0);
  exporter->End();
  const kytyp::TableImage sheet = Sheet(exporter, 0);
  EXPECT_EQ((std::vector<std::string>{Cell(sheet, 0, 0), Cell(sheet, 1, 0), Cell(sheet, 2, 0), Cell(sheet, 3, 0)}),
            (std::vector<std::string>{"1", "2", "", "3"}));
  EXPECT_EQ((std::vector<std::string>{Cell(sheet, 0, 1), Cell(sheet, 1, 1), Cell(sheet, 2, 1), Cell(sheet, 3, 1)}),
            (std::vector<std::string>{"1", "2", "3", ""}));
}

TEST_F(TableExportTest, MergeTopExtendsTheCellAboveAndTheNextLineGoesBelowTheBlock) {
  MObjPtr<KYRTableSpcExport> exporter = Exporter(Settings(kFixed));
  ASSERT_EQ(exporter->Begin(nullptr, nullptr, 0, nullptr), 0);
  exporter->WriteCell(u"Name", u"Name", u"Long name", -1);
  exporter->NextLine();
  EXPECT_EQ(exporter->WriteCell(u"Name", u"Name", u"!?CELL_MERGE_TOP", -1), 0);
  exporter->NextLine();
  exporter->WriteCell(u"Name", u"Name", u"Next", -1);
  PickAt(0, 0);
  exporter->End();
  const kytyp::TableImage sheet = Sheet(exporter, 0);
  EXPECT_EQ(Cell(sheet, 0, 1), "Long name");
  EXPECT_EQ(Cell(sheet, 1, 1), "");
  EXPECT_EQ(Cell(sheet, 2, 1), "Next");
  ASSERT_EQ(sheet.grid.merges.size(), 1u);
  EXPECT_EQ(sheet.grid.merges[0].left, 1);
  EXPECT_EQ(sheet.grid.merges[0].top, 0);
  EXPECT_EQ(sheet.grid.merges[0].right, 1);
  EXPECT_EQ(sheet.grid.merges[0].bottom, 1);
}

// Ten performance columns under a row for their numbers (their markers lie in row 2).
// The list of performances: its title in column 11, its lines from the title's row down in
// column 12.
const char kPerfText[] = "columns 5 5 5 5 5 5 5 5 5 5 30 30 30\n"
                         "row 8 | Title\n"
                         "row 8\n"
                         "row 8 | $HEADER_00 | $HEADER_01 | $HEADER_02 | $HEADER_03 | $HEADER_04 | $HEADER_05 | "
                         "$HEADER_06 | $HEADER_07 | $HEADER_08 | $HEADER_09 | $HEADER_Name | $STAMP_Performances\n"
                         "row 8 | | | | | | | | | | | | | $STAMP_Performances_sheets\n"
                         "row 8\n";

TEST_F(TableExportTest, PerformanceNumbersOfAGroup) {
  struct Case {
    int group;
    int highest;
    std::vector<std::string> numbers;
  };
  const Case cases[] = {
      {0, 5, {"-", "01", "02", "03", "04", "05", "", "", "", ""}},
      {1, 14, {"10", "11", "12", "13", "14", "", "", "", "", ""}},
      {2, -1, {"20", "21", "22", "23", "24", "25", "26", "27", "28", "29"}},
  };
  AddTemplate(kPerf, kPerfText);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    MObjPtr<KYRTableSpcExport> exporter = Exporter(Settings(kPerf));
    exporter->SetMaxPerformance(c.highest);
    ASSERT_EQ(exporter->Begin(nullptr, nullptr, 0, nullptr), 0);
    SpcExportSettings block;
    block.bSkipFirstAndLastLines = 0;
    exporter->SetExportSettings(&block, c.group);
    const kytyp::TableImage sheet = Sheet(exporter, 0);
    std::vector<std::string> numbers = Row(sheet, 1);
    numbers.resize(10);
    EXPECT_EQ(numbers, c.numbers);
    EXPECT_EQ(sheet.grid.cells[1][0].code2, 2);
  }
}

TEST_F(TableExportTest, ThePerformanceListNamesTheSheetsOfEachGroup) {
  // One data line a sheet: the Name marker of row 2 has two rows below it, so a five-row
  // template gives two lines; one line a sheet needs a shorter one.
  AddTemplate(kPerf, kPerfText);
  AddTemplate(0x57, "columns 30\nrow 8 | $HEADER_Name\nrow 8\n");
  struct Case {
    const char* name;
    int sheets;
    std::vector<std::pair<int, int>> groups; // group, sheet index where it begins
    int highest;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"the example", 5, {{1, 1}, {2, 4}}, 25, {"10...19 - see sheets 2...4", "20...25 - see sheet 5"}},
      {"two sheets", 3, {{1, 1}}, 19, {"10...19 - see sheets 2, 3"}},
      {"group 0 never", 2, {{0, 0}, {1, 1}}, 12, {"10...12 - see sheet 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MObjPtr<KYRTableSpcExport> exporter = Exporter(Settings(kPerf, 0x57));
    kytyp::SetHostParam(5062, KYRVariant(static_cast<LONG>(2)));
    exporter->SetMaxPerformance(c.highest);
    PickAt(0, 0);
    ASSERT_EQ(exporter->Begin(nullptr, nullptr, 0, nullptr), 0);
    SpcExportSettings block;
    block.bSkipFirstAndLastLines = 0;
    for (int sheet = 0; sheet < c.sheets; ++sheet) {
      for (const auto& [group, at] : c.groups)
        if (at == sheet)
          exporter->SetExportSettings(&block, group);
      exporter->WriteCell(u"Name", u"Name", u"x", -1);
      if (sheet + 1 < c.sheets)
        while (exporter->NextLine() != 1) {
        }
    }
    exporter->End();
    ASSERT_EQ(GetSheetCount(exporter), c.sheets);
    const kytyp::TableImage first = Sheet(exporter, 0);
    EXPECT_EQ(Cell(first, 2, 11), "Performances");
    std::vector<std::string> listed;
    for (size_t k = 0; k <= c.lines.size(); ++k)
      listed.push_back(Cell(first, 2 + static_cast<int>(k), 12));
    std::vector<std::string> expected = c.lines;
    expected.push_back(""); // nothing after the last group's line
    EXPECT_EQ(listed, expected);
    kytyp::CloseAllDocuments();
    kytyp::NewDocument(u"Drawing");
  }
}

// A growing template: every line from the second on copies the repeat row above it; the repeat
// row itself goes at the end.
TEST_F(TableExportTest, ARepeatRowGrowsTheTableLineByLine) {
  AddTemplate(kRepeat, "columns 10 40\n"
                       "row 8 | $HEADER_Position | $HEADER_Name\n"
                       "row 6 | $REPEAT\n"
                       "row 12 | $STAMP_Designation\n");
  MObjPtr<KYRTableSpcExport> exporter = Exporter(Settings(kRepeat));
  PickAt(0, 0);
  ASSERT_EQ(exporter->Begin(nullptr, nullptr, 0, nullptr), 0);
  EXPECT_TRUE(exporter->HasTableTemplate());
  int line = 0;
  int last = 0;
  exporter->GetLineInfo(&line, &last);
  EXPECT_EQ(last, 0x7fffffff);
  for (const char16_t* name : {u"A", u"B", u"C"}) {
    exporter->WriteCell(u"Name", u"Name", name, -1);
    EXPECT_NE(exporter->NextLine(), 1);
  }
  exporter->AddTitleBlockField(u"Designation", u"Designation", u"X.1");
  exporter->End();
  ASSERT_EQ(GetSheetCount(exporter), 1);
  const kytyp::TableImage sheet = Sheet(exporter, 0);
  const Rows expected = {{"", "A"}, {"", "B"}, {"", "C"}, {"X.1", ""}};
  Rows rows;
  for (int r = 0; r < static_cast<int>(sheet.grid.heights.size()); ++r)
    rows.push_back(Row(sheet, r));
  EXPECT_EQ(rows, expected);
  // The copies have the repeat row's height.
  EXPECT_EQ(sheet.grid.heights, (std::vector<int>{8, 6, 6, 12}));
}

// The exporter keeps the row each template cell's lines stand in, walking each line once, where it
// walked every line above again for each cell it wrote (the export's cost grew with the square
// of its lines). A row put in at the repeat row grows a merged block across it: a line of another
// column whose block grew is walked again, so every line lands where a walk from the top puts it.
// The Name column's block holds the marker's row and the repeat row: line 2 of Name lies below
// it, and each row put in for it grows the block again.
TEST_F(TableExportTest, LinesLandBelowABlockThatGrewAcrossTheRepeatRow) {
  AddTemplate(kRepeat, "columns 10 40\n"
                       "row 8 | $HEADER_Position | $HEADER_Name\n"
                       "row 6 | $REPEAT\n"
                       "row 12 | $STAMP_Designation\n"
                       "merge 1 0 1 1\n");
  MObjPtr<KYRTableSpcExport> exporter = Exporter(Settings(kRepeat));
  PickAt(0, 0);
  ASSERT_EQ(exporter->Begin(nullptr, nullptr, 0, nullptr), 0);
  for (const auto& [position, name] : {std::pair{u"1", u"A"}, std::pair{u"2", u"B"}, std::pair{u"3", u"C"}}) {
    exporter->WriteCell(u"Name", u"Name", name, -1);
    exporter->WriteCell(u"Position", u"Pos.", position, -1);
    exporter->NextLine();
  }
  exporter->End();
  ASSERT_EQ(GetSheetCount(exporter), 1);
  const kytyp::TableImage sheet = Sheet(exporter, 0);
  // Line 2 of Name lies below the block (rows 0-1): row 2, and two rows go in at the repeat row,
  // which grow the block to rows 0-3. Line 3 of Name lies below it and the stamp row: row 5, and
  // three rows more go in (the block reaches row 6, the repeat row, which goes at the end).
  // Position's lines take rows 0, 1 and 2.
  const Rows expected = {{"1", "A"}, {"2", ""}, {"3", "B"}, {"", ""}, {"", ""}, {"", "C"}, {"", ""}};
  Rows rows;
  for (int r = 0; r < static_cast<int>(sheet.grid.heights.size()); ++r)
    rows.push_back(Row(sheet, r));
  EXPECT_EQ(rows, expected);
  ASSERT_EQ(sheet.grid.merges.size(), 1u);
  const RECT& block = sheet.grid.merges[0];
  EXPECT_EQ(std::vector<long>({block.left, block.top, block.right, block.bottom}), std::vector<long>({1, 0, 1, 5}));
}

TEST_F(TableExportTest, AnEmptyLastSheetIsDroppedUnlessItIsTheFirst) {
  {
    MObjPtr<KYRTableSpcExport> exporter = Exporter(Settings(kFixed, kFixedNext));
    PickAt(0, 0);
    ASSERT_EQ(exporter->Begin(nullptr, nullptr, 0, nullptr), 0);
    for (int i = 0; i < 3; ++i) {
      exporter->WriteCell(u"Name", u"Name", u"x", -1);
      exporter->NextLine();
    }
    EXPECT_EQ(GetSheetCount(exporter), 2);
    exporter->End();
    EXPECT_EQ(GetSheetCount(exporter), 1);
    EXPECT_EQ(Cell(Sheet(exporter, 0), 3, 2), "1");
    EXPECT_EQ(DrawingTables().size(), 1u);
  }
  kytyp::CloseAllDocuments();
  kytyp::NewDocument(u"Drawing");
  MObjPtr<KYRTableSpcExport> exporter = Exporter(Settings(kFixed));
  PickAt(0, 0);
  ASSERT_EQ(exporter->Begin(nullptr, nullptr, 0, nullptr), 0);
  exporter->End();
  EXPECT_EQ(GetSheetCount(exporter), 1);
  EXPECT_EQ(DrawingTables().size(), 1u);
}

// The host flag word exactly 0x400000: no sheet is placed before End, then all in order.
TEST_F(TableExportTest, TheDraftingStandardWordPlacesEverySheetAtTheEnd) {
  kytyp::SetHostFlags(0x400000);
  kytyp::SetHostParam(5062, KYRVariant(static_cast<LONG>(1)));
  MObjPtr<KYRTableSpcExport> exporter = Exporter(Settings(kFixed, kFixedNext));
  PickAt(5, 50);
  ASSERT_EQ(exporter->Begin(nullptr, nullptr, 0, nullptr), 0);
  for (int i = 0; i < 5; ++i) {
    exporter->WriteCell(u"Name", u"Name", u"x", -1);
    if (i < 4)
      exporter->NextLine();
  }
  EXPECT_EQ(GetSheetCount(exporter), 2);
  EXPECT_TRUE(DrawingTables().empty());
  exporter->End();
  const std::vector<kytyp::TableImage> tables = DrawingTables();
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[0].position.x, 5);
  EXPECT_EQ(tables[1].position.x, 75);
  EXPECT_EQ(tables[1].position.y, 50);
}

TEST_F(TableExportTest, ACancelledPlacementStopsPlacingWhileTheSheetsAreStillFilled) {
  MObjPtr<KYRTableSpcExport> exporter = Exporter(Settings(kFixed, kFixedNext));
  PickCancel();
  ASSERT_EQ(exporter->Begin(nullptr, nullptr, 0, nullptr), 0);
  for (const char16_t* name : {u"A", u"B", u"C", u"D"}) {
    exporter->WriteCell(u"Name", u"Name", name, -1);
    exporter->NextLine();
  }
  EXPECT_EQ(exporter->End(), 0);
  EXPECT_EQ(GetSheetCount(exporter), 2);
  EXPECT_EQ(Cell(Sheet(exporter, 1), 0, 1), "D");
  EXPECT_TRUE(DrawingTables().empty());
}

TEST_F(TableExportTest, NewSheetMergesTheRestOfTheSheetUnderATopBorder) {
  MObjPtr<KYRTableSpcExport> exporter = Exporter(Settings(kFixed, kFixedNext));
  PickAt(0, 0);
  ASSERT_EQ(exporter->Begin(nullptr, nullptr, 0, nullptr), 0);
  exporter->WriteCell(u"Name", u"Name", u"A", -1);
  exporter->NextLine();
  EXPECT_TRUE(exporter->NewSheet());
  int line = 0;
  int last = 0;
  exporter->GetLineInfo(&line, &last);
  EXPECT_EQ(line, 1);
  EXPECT_EQ(GetSheetCount(exporter), 2);
  const kytyp::TableImage first = Sheet(exporter, 0);
  ASSERT_EQ(first.grid.merges.size(), 1u);
  const RECT m = first.grid.merges[0];
  EXPECT_EQ((std::vector<long>{m.left, m.top, m.right, m.bottom}), (std::vector<long>{0, 1, 2, 2}));
  for (int c = 0; c < 3; ++c) {
    EXPECT_TRUE(first.grid.cells[1][static_cast<size_t>(c)].border[1]) << c;
    EXPECT_EQ(first.grid.cells[1][static_cast<size_t>(c)].borderA[1], -11);
    EXPECT_EQ(static_cast<unsigned>(first.grid.cells[1][static_cast<size_t>(c)].borderB[1]), 0xF1000000u);
  }
  exporter->End();
}

TEST_F(TableExportTest, MergeCellsJoinsTwoColumnsOfTheCurrentLine) {
  MObjPtr<KYRTableSpcExport> exporter = Exporter(Settings(kFixed));
  ASSERT_EQ(exporter->Begin(nullptr, nullptr, 0, nullptr), 0);
  exporter->NextLine();
  EXPECT_TRUE(exporter->MergeCells(3, u"Position", nullptr, 5, nullptr, u"Name"));
  EXPECT_FALSE(exporter->MergeCells(3, nullptr, nullptr, 5, u"Name", u"Name"));
  EXPECT_FALSE(exporter->MergeCells(3, u"Mass", u"Mass", 5, u"Name", u"Name"));
  const kytyp::TableImage sheet = Sheet(exporter, 0);
  ASSERT_EQ(sheet.grid.merges.size(), 1u);
  const RECT m = sheet.grid.merges[0];
  EXPECT_EQ((std::vector<long>{m.left, m.top, m.right, m.bottom}), (std::vector<long>{0, 1, 1, 1}));
}

// Update mode: a second export with the same templates takes the first export's tables over in
// place (same objects, same places, no pick) and erases the surplus; a changed template, or the
// settings-changed flag, erases every earlier table.
TEST_F(TableExportTest, ASecondExportRefreshesOrReplacesTheTablesOfTheFirst) {
  struct Case {
    const char* name;
    ULONGLONG next; // the second run's next-sheet template
    bool changed;   // the settings-changed flag of the second run
    bool reused;    // the first sheet's table object is the first run's
  };
  AddTemplate(0x58, kFixedText);
  const Case cases[] = {
      {"unchanged", kFixedNext, false, true},
      {"another next-sheet template", 0x58, false, false},
      {"settings changed", kFixedNext, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpcTableExportSettings settings = Settings(kFixed, kFixedNext);
    settings.bUpdateExportedSheets = 1;
    kytyp::SetHostParam(5062, KYRVariant(static_cast<LONG>(1)));
    std::vector<kyrWorkID> before;
    {
      MObjPtr<KYRTableSpcExport> exporter = Exporter(settings);
      PickAt(20, 40);
      ASSERT_EQ(exporter->Begin(nullptr, nullptr, 0, nullptr), 0);
      for (int i = 0; i < 7; ++i) {
        exporter->WriteCell(u"Name", u"Name", u"first", -1);
        exporter->NextLine();
      }
      exporter->End();
      ASSERT_EQ(DrawingTables(&before).size(), 3u);
    }
    settings.idNextSheetTemplate = 0;
    SetTemplateId(settings.idNextSheetTemplate, c.next);
    MObjPtr<KYRTableSpcExport> exporter = Exporter(settings);
    exporter->SetRefresh(c.changed);
    if (!c.reused) {
      PickAt(20, 40);
    }
    ASSERT_EQ(exporter->Begin(nullptr, nullptr, 0, nullptr), 0);
    exporter->WriteCell(u"Name", u"Name", u"second", -1);
    exporter->End();
    std::vector<kyrWorkID> after;
    const std::vector<kytyp::TableImage> tables = DrawingTables(&after);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(after[0] == before[0], c.reused);
    EXPECT_EQ(tables[0].position.x, 20);
    EXPECT_EQ(tables[0].position.y, 40);
    // Nothing of the first run stays in the table.
    EXPECT_EQ(Row(tables[0], 0), (std::vector<std::string>{"", "second", ""}));
    EXPECT_EQ(Row(tables[0], 1), (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(Property(tables[0], u"Specification Sheet Number"), "1");
    kytyp::CloseAllDocuments();
    kytyp::NewDocument(u"Drawing");
  }
}

// A next-sheet template that cannot be loaded: its message, then the first-sheet template
// serves the sheet.
TEST_F(TableExportTest, AMissingNextSheetTemplateFallsBackToTheFirst) {
  MObjPtr<KYRTableSpcExport> exporter = Exporter(Settings(kFixed, 0x99));
  PickAt(0, 0);
  PickAt(0, 0);
  ASSERT_EQ(exporter->Begin(nullptr, nullptr, 0, nullptr), 0);
  for (const char16_t* name : {u"A", u"B", u"C", u"D"}) {
    exporter->WriteCell(u"Name", u"Name", name, -1);
    exporter->NextLine();
  }
  EXPECT_EQ(Boxes(), (std::vector<std::u16string>{u"\"KyTable need for export not found\""}));
  ASSERT_EQ(GetSheetCount(exporter), 2);
  EXPECT_EQ(Cell(Sheet(exporter, 1), 0, 1), "D");
  EXPECT_EQ(Property(Sheet(exporter, 1), u"Specification table template UID"), "node 0x51");
  exporter->End();
}

// Choosing the sheets' areas without a format: two corners a sheet. A growing table fills its
// area (50 high: the 8 of the header row, the 12 of the title-block row and five lines of 6),
// the sixth line goes on the next sheet; each sheet's upper-left corner lies on its first corner.
TEST_F(TableExportTest, ChosenRectanglesBoundTheGrowingSheets) {
  AddTemplate(kRepeat, "columns 10 40\n"
                       "row 8 | $HEADER_Position | $HEADER_Name\n"
                       "row 6 | $REPEAT\n"
                       "row 12 | $STAMP_Designation\n");
  SpcTableExportSettings settings = Settings(kRepeat);
  settings.bSelectPositionByRectangle = 1;
  MObjPtr<KYRTableSpcExport> exporter = Exporter(settings);
  PickAt(0, 100);
  PickAt(200, 50);
  PickAt(300, 100);
  PickAt(500, 50);
  ASSERT_EQ(exporter->Begin(nullptr, nullptr, 0, nullptr), 0);
  for (const char16_t* name : {u"A", u"B", u"C", u"D", u"E", u"F"}) {
    EXPECT_EQ(exporter->WriteCell(u"Name", u"Name", name, -1), 0);
    exporter->NextLine();
  }
  exporter->End();
  ASSERT_EQ(GetSheetCount(exporter), 2);
  const kytyp::TableImage first = Sheet(exporter, 0);
  const kytyp::TableImage second = Sheet(exporter, 1);
  Rows rows;
  for (int r = 0; r < static_cast<int>(first.grid.heights.size()); ++r)
    rows.push_back(Row(first, r));
  EXPECT_EQ(rows, (Rows{{"", "A"}, {"", "B"}, {"", "C"}, {"", "D"}, {"", "E"}, {"", ""}}));
  EXPECT_EQ(first.grid.heights, (std::vector<int>{8, 6, 6, 6, 6, 12}));
  rows.clear();
  for (int r = 0; r < static_cast<int>(second.grid.heights.size()); ++r)
    rows.push_back(Row(second, r));
  EXPECT_EQ(rows, (Rows{{"", "F"}, {"", ""}}));
  EXPECT_EQ(first.position.x, 0);
  EXPECT_EQ(first.position.y, 100);
  EXPECT_EQ(second.position.x, 300);
  EXPECT_EQ(second.position.y, 100);
  EXPECT_EQ(Property(first, u"Specification Sheet Height"), "50");
  EXPECT_EQ(DrawingTables().size(), 2u);
}

// A cancel at the second sheet's corners stops placing; the lines still fill the sheets.
TEST_F(TableExportTest, ACancelledAreaStopsPlacing) {
  SpcTableExportSettings settings = Settings(kFixed, kFixedNext);
  settings.bSelectPositionByRectangle = 1;
  MObjPtr<KYRTableSpcExport> exporter = Exporter(settings);
  PickAt(0, 100);
  PickAt(200, 50);
  PickCancel();
  ASSERT_EQ(exporter->Begin(nullptr, nullptr, 0, nullptr), 0);
  for (int i = 0; i < 7; ++i) {
    exporter->WriteCell(u"Name", u"Name", u"x", -1);
    exporter->NextLine();
  }
  exporter->End();
  EXPECT_EQ(GetSheetCount(exporter), 3);
  EXPECT_EQ(DrawingTables().size(), 1u) << "only the first sheet was placed";
}

// Column markers in the last row leave the line count open: no rest of the sheet to merge.
TEST_F(TableExportTest, NewSheetRefusesASheetWithoutALineCount) {
  AddTemplate(0x59, "columns 10 40\nrow 8\nrow 8 | $HEADER_Position | $HEADER_Name\n");
  MObjPtr<KYRTableSpcExport> exporter = Exporter(Settings(0x59));
  ASSERT_EQ(exporter->Begin(nullptr, nullptr, 0, nullptr), 0);
  int line = 0;
  int last = 0;
  exporter->GetLineInfo(&line, &last);
  EXPECT_EQ(last, 0x3fffffff);
  EXPECT_FALSE(exporter->NewSheet());
  EXPECT_EQ(GetSheetCount(exporter), 1);
}

// ---- separate sheets

// A drawing sheet as the tests compare it: name, size, objects held, its sheet number.
struct SheetSeen {
  std::string name;
  double width = 0;
  double height = 0;
  size_t objects = 0;
  std::string number;
  bool operator==(const SheetSeen&) const = default;
};

void PrintTo(const SheetSeen& sheet, std::ostream* out) {
  *out << sheet.name << " " << sheet.width << "x" << sheet.height << " objects " << sheet.objects << " number "
       << sheet.number;
}

std::vector<SheetSeen> DrawingSheets() {
  std::vector<SheetSeen> seen;
  for (const kytyp::SheetInfo& sheet : kytyp::Sheets(*kytyp::ActiveDocument())) {
    SheetSeen one{std::string(sheet.name.begin(), sheet.name.end()), sheet.width, sheet.height, sheet.objects.size(),
                  "<none>"};
    for (const auto& [name, value] : sheet.properties)
      if (name == u"Specification Sheet Number") {
        const std::u16string text = kytyp::ArgVariant(value);
        one.number = std::string(text.begin(), text.end());
      }
    seen.push_back(one);
  }
  return seen;
}

std::vector<std::u16string> LogLines() {
  std::vector<std::u16string> lines;
  for (const kytyp::HostMessage& message : kytyp::HostMessages())
    if (message.kind == "log")
      lines.push_back(message.text);
  return lines;
}

// Every exported sheet goes into a drawing sheet "Sp N" of its own, sized to its table (70 by 32:
// three columns of 10, 40, 20 and four rows of 8) with the table's lower-left corner on the
// sheet's origin; nothing is placed interactively. A failed resize is logged and the export goes
// on; a sheet that cannot be made leaves its table unplaced.
TEST_F(TableExportTest, SeparateSheetsGoIntoDrawingSheetsOfTheirOwn) {
  const std::u16string kResizeError = u"Error! Can't change size of specification document sheet!";
  struct Case {
    const char* name;
    const char* fail; // the host operation that fails once, or null
    int failAt;       // which call of it
    int lines;        // lines written (three a sheet)
    std::vector<SheetSeen> sheets;
    size_t placedTables;
    size_t logged; // resize errors
  };
  const Case cases[] = {
      {"one sheet", nullptr, 0, 2, {{"Sp 1", 70, 32, 1, "int:1"}}, 1, 0},
      {"three sheets",
       nullptr,
       0,
       7,
       {{"Sp 1", 70, 32, 1, "int:1"}, {"Sp 2", 70, 32, 1, "int:2"}, {"Sp 3", 70, 32, 1, "int:3"}},
       3,
       0},
      {"second resize fails",
       "IKySheet::resize",
       2,
       4,
       {{"Sp 1", 70, 32, 1, "int:1"}, {"Sp 2", 0, 0, 1, "int:2"}},
       2,
       1},
      {"first sheet cannot be made", "IKyDocument::addSheet", 1, 4, {{"Sp 2", 70, 32, 1, "int:2"}}, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kytyp::CloseAllDocuments();
    kytyp::NewDocument(u"Drawing");
    kytyp::ClearHostCalls();
    kytyp::TakeHostMessages();
    if (c.fail)
      kytyp::FailCall(c.fail, c.failAt, E_FAIL);
    SpcTableExportSettings settings = Settings(kFixed, kFixedNext);
    settings.bSeparateSheets = 1;
    MObjPtr<KYRTableSpcExport> exporter = Exporter(settings);
    ASSERT_EQ(exporter->Begin(nullptr, nullptr, 0, nullptr), 0);
    for (int i = 0; i < c.lines; ++i) {
      exporter->WriteCell(u"Name", u"Name", u"x", -1);
      exporter->NextLine();
    }
    EXPECT_EQ(exporter->End(), 0);
    EXPECT_EQ(DrawingSheets(), c.sheets);
    const std::vector<kytyp::TableImage> tables = DrawingTables();
    ASSERT_EQ(tables.size(), c.placedTables);
    for (const kytyp::TableImage& table : tables) {
      EXPECT_EQ(table.position.x, 0);
      EXPECT_EQ(table.position.y, 32);
    }
    EXPECT_EQ(LogLines(), std::vector<std::u16string>(c.logged, kResizeError));
    // No table was placed by the user.
    for (const kytyp::HostCall& call : kytyp::HostCalls())
      EXPECT_NE(call.call, "IKyTable::placeInteractive");
    kytyp::FailCall(c.fail ? c.fail : "IKySheet::resize", 0, S_OK);
  }
}

// A later export in update mode finds the drawing sheets again by their numbers: the fixed table
// of sheet 1 is refreshed in place on "Sp 1", the surplus tables are erased and their emptied
// sheets deleted; a table that was moved to another sheet is not reused; a sheet that still holds
// other objects stays.
TEST_F(TableExportTest, ALaterSeparateSheetsExportReusesAndTidiesItsSheets) {
  struct Case {
    const char* name;
    bool moveFirstTable; // the first table moved to the sheet "Layout" in between
    bool otherOnSheet3;  // another object committed on "Sp 3" in between
    bool firstReused;    // the first table object is the first run's
    std::vector<SheetSeen> sheets;
  };
  const Case cases[] = {
      {"untouched", false, false, true, {{"Layout", 0, 0, 0, "<none>"}, {"Sp 1", 70, 32, 1, "int:1"}}},
      {"first table moved", true, false, false, {{"Layout", 0, 0, 0, "<none>"}, {"Sp 1", 70, 32, 1, "int:1"}}},
      {"another object on sheet 3",
       false,
       true,
       true,
       {{"Layout", 0, 0, 0, "<none>"}, {"Sp 1", 70, 32, 1, "int:1"}, {"Sp 3", 70, 32, 1, "int:3"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kytyp::CloseAllDocuments();
    const kyrWorkID document = kytyp::NewDocument(u"Drawing");
    kytyp::AddSheet(document, u"Layout", {});
    SpcTableExportSettings settings = Settings(kFixed, kFixedNext);
    settings.bSeparateSheets = 1;
    settings.bUpdateExportedSheets = 1;
    std::vector<kyrWorkID> before;
    {
      MObjPtr<KYRTableSpcExport> exporter = Exporter(settings);
      ASSERT_EQ(exporter->Begin(nullptr, nullptr, 0, nullptr), 0);
      for (int i = 0; i < 7; ++i) {
        exporter->WriteCell(u"Name", u"Name", u"first", -1);
        exporter->NextLine();
      }
      exporter->End();
      ASSERT_EQ(DrawingTables(&before).size(), 3u);
    }
    KyrArray<IKySheet*> sheets;
    IKyDocument* doc = nullptr;
    ASSERT_EQ(gpKyDocManager->getActiveDocument(&doc), S_OK);
    doc->getSheets(sheets, 1);
    ASSERT_EQ(sheets.GetSize(), 4);
    if (c.moveFirstTable) {
      sheets[0]->activate();
      IKyObject* table = nullptr;
      gpKyObjManager->getObject(&table, before[0]);
      gpKyObjManager->updateObject(table, 0);
      table->Release();
    }
    if (c.otherOnSheet3) {
      sheets[3]->activate();
      IKyObject* other = nullptr;
      ASSERT_EQ(gpKyObjManager->createObject(&other, CLSID_KyTable, 0), S_OK);
      gpKyObjManager->updateObject(other, 0);
      other->Release();
    }
    for (int i = 0; i < sheets.GetSize(); ++i)
      sheets[i]->Release();
    doc->Release();
    MObjPtr<KYRTableSpcExport> exporter = Exporter(settings);
    ASSERT_EQ(exporter->Begin(nullptr, nullptr, 0, nullptr), 0);
    exporter->WriteCell(u"Name", u"Name", u"second", -1);
    exporter->End();
    EXPECT_EQ(DrawingSheets(), c.sheets);
    std::vector<kyrWorkID> after;
    const std::vector<kytyp::TableImage> tables = DrawingTables(&after);
    ASSERT_EQ(tables.size(), c.otherOnSheet3 ? 2u : 1u);
    EXPECT_EQ(after[0] == before[0], c.firstReused);
    EXPECT_EQ(Row(tables[0], 0), (std::vector<std::string>{"", "second", ""}));
    EXPECT_EQ(Property(tables[0], u"Specification Sheet Number"), "1");
  }
}

} // namespace table_export_test
