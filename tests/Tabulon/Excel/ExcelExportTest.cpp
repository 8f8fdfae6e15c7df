// The workbook exporter against the spreadsheet stand-in: the saved workbooks read back with
// openpyxl and compared with cells worked out by hand from the forms' layouts.

#include "../Records/SpecificationTestSupport.h"
#include "ExcelTestSupport.h"

#include "Export/ExcelSpecificationExport.h"
#include "Export/SpcExportDriver.h"
#include "TabulonModule.h"
#include "Specification/SpcFields.h"

#include <KyTypHost.h>
#include <kyexcel/excel.h>

namespace excel_export_test {

using excel_test::ReadBack;

// Returns a copy that owns its characters, because the KyrStringW is destroyed when the function
// returns and callers pass c_str() of the result on to the exporter.
std::u16string Key(int field) {
  const KyrStringW key = GetFieldKeyName(field);
  return std::u16string(static_cast<const WCHAR*>(key));
}

class ExcelExport : public RecordTest {
protected:
  void SetUp() override {
    RecordTest::SetUp();
    // A null name yields the handle of the running program, so the test executable takes the place
    // of the module.
    gTabulonModule = ::GetModuleHandleW(nullptr);
    kyexcel::ResetApplication();
    kyexcel::RegisterApplication();
    // The ids are the folder path entries under which the exporter looks up its templates. Form 1
    // uses entry 33, which BeginFailures relies on when it takes that path away.
    const std::pair<int, const char*> forms[] = {
        {33, "Simple.xlsx"}, {34, "Form5.xlsx"}, {35, "GroupB.xlsx"}, {101, "Plaz.xlsx"}};
    for (const auto& [id, file] : forms) {
      const std::string path = excel_test::FormPath(file);
      // Each char becomes one UTF-16 unit without any decoding, so the path has to be plain ASCII.
      kytyp::SetFolderPath(id, std::u16string(path.begin(), path.end()));
    }
    // Comes last, so that MessageBoxes and the other checks of host calls see only what the test
    // itself caused.
    kytyp::ClearHostCalls();
  }
  void TearDown() override {
    // The exporter is let go before the application and the base fixture it ran against are taken
    // down.
    exporter.Release();
    kyexcel::ResetApplication();
    RecordTest::TearDown();
  }
  // Replaces the current exporter with a fresh one that has its settings but no workbook yet;
  // Begin is left to the test. The member keeps the reference, so the returned pointer is good
  // only until the next Make or TearDown.
  ExcelSpecificationExport* Make(int form, int firstNumber = 1) {
    exporter.Release();
    // Attach takes over the reference that the new object starts with, where an assignment would
    // add a second one and leak the exporter.
    exporter.Attach(new ExcelSpecificationExport);
    // A local, gone by the time Begin runs.
    SpcTableExportSettings settings;
    settings.nExcelForm = form;
    settings.nFirstSheetNumber = firstNumber;
    exporter->SetTableSettings(&settings, u"Style");
    return exporter;
  }
  // Writes to the current line and passes the field's key for both names WriteCell takes. The
  // result is 0 when the cell is accepted and -1 when it is refused or no book is open. A 0
  // doesn't prove that the workbook took the value: a failed put shows only in RefusedCells.
  int Write(int field, const char16_t* text, int format = -1) {
    const std::u16string key = Key(field);
    return exporter->WriteCell(key.c_str(), key.c_str(), text, format);
  }
  void Lines(int n) {
    for (int i = 0; i < n; ++i)
      exporter->NextLine();
  }
  // Takes the recorded calls as it counts, so a second call counts only what came after the first.
  int MessageBoxes() {
    int n = 0;
    for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
      n += kytyp::FormatHostCall(call).rfind("IKyContext::showMessageBox", 0) == 0;
    return n;
  }
  MObjPtr<ExcelSpecificationExport> exporter;
};

// A form's cells and columns as its layout names them, worked out by hand.
struct FormCase {
  int form;
  int firstRow;
  const char* position; // column letters
  const char* mark;
  const char* name;
  int firstLines;
  // How many lines each later sheet holds; more than the first in all of these forms.
  int otherLines;
  // cell0 holds the designation and cell1 the drawing's name. cell2 is the first sheet's own
  // number, cell3 the number on a later sheet, and cell4, on the first sheet, the number of the
  // last sheet, which is not a count: one sheet numbered from 3 gives 3.
  const char* cell0;
  const char* cell1;
  const char* cell2;
  const char* cell3;
  const char* cell4;
  const char* author;
  // The "Original#" field has one cell on the first sheet and another on later ones; forms 3 and 4
  // use A2 for both.
  const char* originalFirst;
  const char* originalOther;
};

// Form 4 has the same cell for cell2 and cell4, so tests that expect different values in the two
// must treat it apart.
const FormCase kForms[] = {
    {1, 6, "I", "L", "AG", 26, 28, "Z58", "Z61", "AY62", "BG63", "BD62", "K61", "C60", "C59"},
    {2, 6, "I", "L", "AG", 26, 28, "Z58", "Z61", "AY62", "BG63", "BD62", "K61", "C60", "C59"},
    {3, 7, "E", "H", "AC", 10, 17, "AY36", "AY39", "BX40", "CF42", "CC40", "AJ39", "A2", "A2"},
    {4, 6, "C", "D", "H", 15, 19, "Q38", "Q41", "X422", "Z42", "Z42", "L41", "A2", "A2"},
};

std::string At(const char* column, int row) { return std::string(column) + std::to_string(row); }

TEST_F(ExcelExport, OneSheetPerForm) {
  for (const FormCase& c : kForms) {
    SCOPED_TRACE("form " + std::to_string(c.form));
    kyexcel::ResetApplication();
    Make(c.form);
    ASSERT_EQ(exporter->Begin(u"Drawing", u"AB.123", 0, u""), 0);
    // Title block fields are matched to cells by name. "Nobody" has no cell in these forms and its
    // value has to vanish without disturbing the others.
    exporter->AddTitleBlockField(u"Author", u"Author", u"Ivanov");
    exporter->AddTitleBlockField(u"Original#", u"Original", u"77");
    exporter->AddTitleBlockField(u"Nobody", u"Nobody", u"never");
    EXPECT_EQ(Write(SPC_FIELD_POSITION, u"1"), 0);
    EXPECT_EQ(Write(SPC_FIELD_MARK, u"12"), 0);
    EXPECT_EQ(Write(SPC_FIELD_NAME, u"Plate"), 0);
    EXPECT_EQ(exporter->NextLine(), 2);
    EXPECT_EQ(Write(SPC_FIELD_POSITION, u"05"), -1);
    Lines(2);
    EXPECT_EQ(Write(SPC_FIELD_NAME, u"Line four"), 0);
    EXPECT_EQ(exporter->End(), 0);
    EXPECT_TRUE(kyexcel::ApplicationVisible());
    const ReadBack read = excel_test::SaveAndReadOpenWorkbook("one");
    EXPECT_TRUE(read.Has("sheets: Sheet1")) << read.text;
    // Value gives a letter for the kind, a colon and the content: "s:" is text, "n:" a number, and
    // an empty string means an empty cell. Cell adds the format, font and alignment.
    EXPECT_EQ(read.Value(1, c.cell0), "s:AB.123");
    EXPECT_EQ(read.Value(1, c.cell1), "s:Drawing");
    EXPECT_EQ(read.Value(1, c.cell4), "n:1");
    // With a single sheet numbered 1 the first sheet's number is not written. Form 4 is skipped
    // because there the same cell receives the last sheet's number.
    if (std::string(c.cell2) != c.cell4) {
      EXPECT_EQ(read.Value(1, c.cell2), "") << "cell 2 stays as the form has it";
    }
    EXPECT_EQ(read.Value(1, At(c.position, c.firstRow)), "n:1");
    EXPECT_EQ(read.Value(1, At(c.position, c.firstRow + 2)), "") << "a Position beginning with 0";
    const std::string mark = read.Cell(1, At(c.mark, c.firstRow));
    // Mark stays text even when it is all digits, while Position "1" above becomes a number. The
    // space after @ makes sure that the format is exactly @.
    EXPECT_NE(mark.find("s:12 fmt=@ "), std::string::npos) << mark;
    const std::string name = read.Cell(1, At(c.name, c.firstRow));
    EXPECT_NE(name.find("s:Plate fmt=@ "), std::string::npos) << name;
    EXPECT_NE(name.find("font=Arial/10"), std::string::npos) << "the form's font stays: " << name;
    EXPECT_EQ(read.Value(1, At(c.name, c.firstRow + 6)), "s:Line four") << "line 4 is row first + 6";
    EXPECT_EQ(read.Value(1, c.author), "s:Ivanov");
    EXPECT_EQ(read.Value(1, c.originalFirst), "n:77");
    // Searches the whole dump, since a field without a cell gives no address to look at.
    EXPECT_EQ(read.text.find("never"), std::string::npos);
  }
}

TEST_F(ExcelExport, FirstSheetNumberThreeOnOneSheet) {
  for (const FormCase& c : kForms) {
    SCOPED_TRACE("form " + std::to_string(c.form));
    kyexcel::ResetApplication();
    Make(c.form, 3);
    ASSERT_EQ(exporter->Begin(u"Drawing", u"AB.123", 0, u""), 0);
    Write(SPC_FIELD_NAME, u"Plate");
    ASSERT_EQ(exporter->End(), 0);
    const ReadBack read = excel_test::SaveAndReadOpenWorkbook("three");
    // Unlike a first sheet numbered 1, this one shows its number even when it is alone.
    EXPECT_EQ(read.Value(1, c.cell2), "n:3");
    EXPECT_EQ(read.Value(1, c.cell4), "n:3");
  }
}

TEST_F(ExcelExport, ThreeSheets) {
  for (const FormCase& c : kForms) {
    SCOPED_TRACE("form " + std::to_string(c.form));
    kyexcel::ResetApplication();
    Make(c.form);
    ASSERT_EQ(exporter->Begin(u"Drawing", u"AB.123", 0, u""), 0);
    // Given while only sheet 1 is in use, yet expected on sheets 2 and 3 as well, so the value has
    // to outlast the sheet it was added on.
    exporter->AddTitleBlockField(u"Original#", u"Original", u"77");
    Write(SPC_FIELD_NAME, u"A");
    Lines(c.firstLines);
    EXPECT_EQ(exporter->SheetNumber(), 2);
    EXPECT_EQ(exporter->CurrentLine(), 1);
    Write(SPC_FIELD_NAME, u"B");
    Lines(c.otherLines);
    Write(SPC_FIELD_NAME, u"C");
    ASSERT_EQ(exporter->End(), 0);
    const ReadBack read = excel_test::SaveAndReadOpenWorkbook("three-sheets");
    // The third sheet is a copy of the form's second, and the name "Sheet2 (2)" is the one Excel
    // gives such a copy.
    EXPECT_TRUE(read.Has("sheets: Sheet1,Sheet2,Sheet2 (2)")) << read.text;
    EXPECT_EQ(read.Value(2, c.cell3), "n:2");
    EXPECT_EQ(read.Value(3, c.cell3), "n:3");
    EXPECT_EQ(read.Value(1, c.cell4), "n:3");
    // In form 4 the last sheet's number, 3, takes the place of the first sheet's 1 in the shared
    // cell.
    EXPECT_EQ(read.Value(1, c.cell2), std::string(c.cell2) == c.cell4 ? "n:3" : "n:1");
    EXPECT_EQ(read.Value(2, At(c.name, c.firstRow)), "s:B");
    EXPECT_EQ(read.Value(3, At(c.name, c.firstRow)), "s:C");
    EXPECT_EQ(read.Value(1, c.originalFirst), "n:77");
    EXPECT_EQ(read.Value(2, c.originalOther), "n:77");
    EXPECT_EQ(read.Value(3, c.originalOther), "n:77");
  }
}

// The style's first sheet number as stored: the sheets after the highest int are numbered past it.
TEST_F(ExcelExport, SheetNumbersGoOnPastTheHighestInt) {
  const FormCase& c = kForms[0];
  Make(c.form, 2147483647);
  ASSERT_EQ(exporter->Begin(u"Drawing", u"AB.123", 0, u""), 0);
  Write(SPC_FIELD_NAME, u"A");
  Lines(c.firstLines);
  Write(SPC_FIELD_NAME, u"B");
  ASSERT_EQ(exporter->End(), 0);
  const ReadBack read = excel_test::SaveAndReadOpenWorkbook("highest");
  EXPECT_EQ(read.Value(1, c.cell2), "n:2147483647");
  // 2147483647 + 1 doesn't fit an int and would come out negative there, so this number has to be
  // computed in a wider type.
  EXPECT_EQ(read.Value(2, c.cell3), "n:2147483648");
  EXPECT_EQ(read.Value(1, c.cell4), "n:2147483648");
}

TEST_F(ExcelExport, AnEmptyLastSheetIsDeletedAndNotCounted) {
  for (const FormCase& c : kForms) {
    SCOPED_TRACE("form " + std::to_string(c.form));
    kyexcel::ResetApplication();
    Make(c.form);
    ASSERT_EQ(exporter->Begin(u"Drawing", u"AB.123", 0, u""), 0);
    Write(SPC_FIELD_NAME, u"A");
    Lines(c.firstLines);
    // Makes sure that sheet 2 was really opened; otherwise a single sheet at the end would prove
    // nothing.
    ASSERT_EQ(exporter->SheetNumber(), 2);
    ASSERT_EQ(exporter->End(), 0);
    const ReadBack read = excel_test::SaveAndReadOpenWorkbook("empty-last");
    EXPECT_TRUE(read.Has("sheets: Sheet1")) << read.text;
    EXPECT_EQ(read.Value(1, c.cell4), "n:1");
  }
}

TEST_F(ExcelExport, PartitionTitleAndNewSheet) {
  struct Case {
    int form;
    const char* title;
    const char* merge;
  };
  // Format and Note columns: simple E and BC, plaz A and Y; line 5 is row 14; the last line is
  // 26 (simple, rows 56 and 57) or 15 (plaz, rows 34 and 35).
  for (const Case& c : {Case{1, "AG6", "E14:BC57"}, Case{4, "H6", "A14:Y35"}}) {
    SCOPED_TRACE("form " + std::to_string(c.form));
    kyexcel::ResetApplication();
    Make(c.form);
    ASSERT_EQ(exporter->Begin(u"Drawing", u"AB.123", 0, u""), 0);
    EXPECT_EQ(exporter->BeginPartition(u"Parts", u"", u""), 0);
    EXPECT_EQ(exporter->CurrentLine(), 2);
    Lines(3);
    Write(SPC_FIELD_NAME, u"Before the break");
    EXPECT_TRUE(exporter->NewSheet());
    // NewSheet closes off the rest of the sheet and stays on its last line; the book still has one
    // sheet, and the next NextLine would be the step that leaves it.
    EXPECT_EQ(exporter->CurrentLine(), c.form == 1 ? 26 : 15);
    ASSERT_EQ(exporter->End(), 0);
    const ReadBack read = excel_test::SaveAndReadOpenWorkbook("partition");
    const std::string title = read.Cell(1, c.title);
    EXPECT_NE(title.find("s:Parts fmt=@ u=single h=center"), std::string::npos) << title;
    EXPECT_TRUE(read.Has(std::string("merge S1 ") + c.merge)) << read.text;
    // The merged area's top left corner carries the border. Three characters are enough because
    // both corners, E14 and A14, have a one-letter column and a two-digit row.
    const std::string top = read.Cell(1, std::string(c.merge).substr(0, 3));
    EXPECT_NE(top.find("top=thick"), std::string::npos) << top;
  }
}

// Text between bars is a stack: base, upper part, lower part. With only one part filled the cell
// gets raised or lowered characters; with both it gets plain text with the parts set apart by
// spaces. The three lines land on rows 6, 8 and 10.
TEST_F(ExcelExport, StackedTextsInCells) {
  Make(1);
  ASSERT_EQ(exporter->Begin(u"Drawing", u"AB.123", 0, u""), 0);
  Write(SPC_FIELD_NAME, u"M10|+0.1||");
  exporter->NextLine();
  Write(SPC_FIELD_NAME, u"M10|+0.1|-0.2|");
  exporter->NextLine();
  Write(SPC_FIELD_NAME, u"H||2|O", 5);
  ASSERT_EQ(exporter->End(), 0);
  const ReadBack read = excel_test::SaveAndReadOpenWorkbook("stacked");
  EXPECT_EQ(read.Value(1, "AG6"), "s:M10+0.1");
  EXPECT_TRUE(read.Has("rich M10[^+0.1]")) << read.text;
  EXPECT_EQ(read.Value(1, "AG8"), "s:M10 +0.1 -0.2 ");
  // The trailing space tells the two-part text from the "M10[" of the first line, which is meant
  // to be rich.
  EXPECT_EQ(read.text.find("rich M10 "), std::string::npos);
  EXPECT_TRUE(read.Has("rich H[_2]O")) << read.text;
  EXPECT_NE(read.Cell(1, "AG10").find("h=center"), std::string::npos) << "an odd format centres";
}

TEST(ExcelStackedText, RenderingAndPreparing) {
  struct Case {
    const char16_t* text;
    const char16_t* rendered;
    // Start counts from 1 in the rendered text: in "M10+0.1" the raised part begins at character 4
    // and is 4 long. An empty part yields no run.
    std::vector<StackedRun> runs;
    // A text with one stacked part keeps its bars and is completed to three of them, so "A|b"
    // becomes "A|b||". A text with both parts is replaced by its rendering, and one without bars
    // is left alone.
    const char16_t* prepared;
  };
  const Case cases[] = {
      {u"M10|+0.1||", u"M10+0.1", {{4, 4, true}}, u"M10|+0.1||"},
      {u"M10|+0.1|-0.2|", u"M10 +0.1 -0.2 ", {}, u"M10 +0.1 -0.2 "},
      {u"M10|+0.1|-0.2", u"M10 +0.1 -0.2 ", {}, u"M10 +0.1 -0.2 "},
      {u"H||2|O", u"H2O", {{2, 1, false}}, u"H||2|O"},
      {u"A|1||B|2||C", u"A1B2C", {{2, 1, true}, {4, 1, true}}, u"A|1||B|2||C"},
      {u"plain", u"plain", {}, u"plain"},
      {u"A|", u"A", {}, u"A|||"},
      {u"A|b", u"Ab", {{2, 1, true}}, u"A|b||"},
      {u"|||", u"", {}, u"|||"},
  };
  for (const Case& c : cases) {
    std::vector<StackedRun> runs;
    EXPECT_EQ(RenderStackedText(c.text, &runs), c.rendered);
    // Stops here on a mismatch, because the loop below indexes the expected runs by the actual
    // count.
    ASSERT_EQ(runs.size(), c.runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].start, c.runs[i].start);
      EXPECT_EQ(runs[i].length, c.runs[i].length);
      EXPECT_EQ(runs[i].superscript, c.runs[i].superscript);
    }
    EXPECT_EQ(PrepareStackedText(c.text), c.prepared);
  }
  ExcelSpecificationExport exporter;
  EXPECT_EQ(exporter.PrepareText(nullptr), nullptr);
  // Copied into a string so that the characters are compared and not the pointers.
  EXPECT_EQ(std::u16string(exporter.PrepareText(u"M10|+0.1|-0.2|")), u"M10 +0.1 -0.2 ");
}

TEST_F(ExcelExport, GroupTypeBPerformanceHeader) {
  struct Case {
    // The tens digit of the performances shown: group 1 heads its ten columns from 10 upward.
    int group;
    // Headings stop after this performance: group 1 with 14 fills five columns and leaves five
    // empty. With -1 there is no limit and all ten are filled.
    int highest;
    std::vector<const char*> header; // AT5 AW5 AZ5 BC5 BF5 BI5 BL5 BO5 BR5 BU5
  };
  const Case cases[] = {
      {0, 5, {"s:-", "s:01", "s:02", "s:03", "s:04", "s:05", "", "", "", ""}},
      {1, 14, {"s:10", "s:11", "s:12", "s:13", "s:14", "", "", "", "", ""}},
      {0, -1, {"s:-", "s:01", "s:02", "s:03", "s:04", "s:05", "s:06", "s:07", "s:08", "s:09"}},
  };
  const char* columns[] = {"AT", "AW", "AZ", "BC", "BF", "BI", "BL", "BO", "BR", "BU"};
  for (const Case& c : cases) {
    SCOPED_TRACE("group " + std::to_string(c.group) + " highest " + std::to_string(c.highest));
    kyexcel::ResetApplication();
    Make(3);
    exporter->SetMaxPerformance(c.highest);
    exporter->SetDesignation(u"AB.123");
    ASSERT_EQ(exporter->Begin(u"Drawing", u"AB.123", 0, u""), 0);
    exporter->SetExportSettings(nullptr, c.group);
    EXPECT_EQ(Write(SPC_FIELD_NAME, u"Plate"), 0);
    EXPECT_EQ(exporter->WriteCell(u"00", u"00", u"4", -1), 0);
    EXPECT_EQ(exporter->WriteCell(u"03", u"03", u"2", -1), 0);
    // The keys 00 to 09 name a column within the group and not a performance number, so "10" is
    // refused even in group 1, whose first heading is 10.
    EXPECT_EQ(exporter->WriteCell(u"10", u"10", u"9", -1), -1);
    // Form 3 holds 10 lines on its first sheet, so this opens sheet 2, where the headings must be
    // repeated.
    Lines(10);
    Write(SPC_FIELD_NAME, u"On sheet 2");
    ASSERT_EQ(exporter->End(), 0);
    const ReadBack read = excel_test::SaveAndReadOpenWorkbook("group-b");
    for (int i = 0; i < 10; ++i) {
      EXPECT_EQ(read.Value(1, At(columns[i], 5)), c.header[i]) << columns[i];
      EXPECT_EQ(read.Value(2, At(columns[i], 5)), c.header[i]) << columns[i] << " on sheet 2";
    }
    EXPECT_EQ(read.Value(1, "AT3"), "s:AB.123-");
    EXPECT_EQ(read.Value(2, "AT3"), "s:AB.123-");
    EXPECT_EQ(read.Value(1, "AT7"), "n:4");
    EXPECT_EQ(read.Value(1, "BC7"), "n:2");
  }
}

TEST_F(ExcelExport, CapacitiesAreMeasuredWithTheFixedMetric) {
  // The forms' columns are 12/7 units (9 points) wide; the Name cell's font is Arial 10, so the
  // 29 zeros take 29 * 6 = 174 points and W / 30 = 5.8. Simple: 2, 2, 3, 21, 19, 3 and 7
  // columns, 18 / 5.8 + 0.4 = 3.5 -> 3; 27 -> 5; 189 -> 32.98 -> 32 + 1; 171 -> 29.88 -> 29 + 1;
  // 63 -> 11.26 -> 11 + 1. Plaz: 1, 1, 1, 4, 8, 9, 9 (25 back to 17) and 1 columns; its last
  // column is not measured.
  struct Case {
    int form;
    std::vector<int> capacities;
  };
  // Plaz traced: 9 points give 9 / 5.8 + 0.4 = 1.95 -> 1, 36 give 6.6 -> 6, 72 give 12.81 -> 12 +
  // 1 and 81 give 14.37 -> 14 + 1. The closing 6 belongs to the column that is not measured and
  // keeps its default.
  const Case cases[] = {
      {1, {3, 3, 5, 33, 30, 5, 12}},
      {4, {1, 1, 1, 6, 13, 15, 15, 1, 6}},
  };
  for (const Case& c : cases) {
    kyexcel::ResetApplication();
    Make(c.form);
    ASSERT_EQ(exporter->Begin(u"Drawing", u"", 0, u""), 0);
    for (size_t i = 0; i < c.capacities.size(); ++i)
      EXPECT_EQ(exporter->Layout().capacities[i], c.capacities[i]) << "form " << c.form << " column " << i;
    const auto book = kyexcel::OpenWorkbook();
    // Column HH is 8 * 26 + 8 = 216. A cell that was never made and one that was emptied both
    // count as restored.
    const kyexcel::Cell* scratch = book->sheets[0]->Find(1, 216);
    EXPECT_TRUE(!scratch || scratch->kind == kyexcel::Cell::Empty) << "the scratch cell HH1 is emptied";
    // AutoFit changes the scratch column's width, so that has to be put back along with the
    // content.
    EXPECT_DOUBLE_EQ(book->sheets[0]->ColumnWidth(216), book->sheets[0]->defaultColumnWidth);
  }
  // The exporter is still the one from the loop's last case, so these are plaz values: 13 and 15
  // are the measured capacities of Name and Note, while Count is not held to its column.
  EXPECT_EQ(exporter->GetFittingLength(Key(SPC_FIELD_NAME).c_str(), u"", u""), 13);
  EXPECT_EQ(exporter->GetFittingLength(Key(SPC_FIELD_NOTE).c_str(), u"", u""), 15);
  EXPECT_EQ(exporter->GetFittingLength(Key(SPC_FIELD_COUNT).c_str(), u"", u""), 1000000);
  // A failing AutoFit keeps every default and puts the scratch cell back.
  kyexcel::ResetApplication();
  Make(1);
  kyexcel::FailMember(237, 1);
  ASSERT_EQ(exporter->Begin(u"Drawing", u"", 0, u""), 0);
  // Several of these differ from the measured values of form 1 (2 against 3, 4 against 5, 10
  // against 12), so a measurement that slipped through would show.
  const int defaults[] = {2, 2, 3, 33, 30, 4, 10};
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(exporter->Layout().capacities[i], defaults[i]) << i;
  const kyexcel::Cell* scratch = kyexcel::OpenWorkbook()->sheets[0]->Find(1, 216);
  EXPECT_TRUE(!scratch || scratch->kind == kyexcel::Cell::Empty);
}

TEST_F(ExcelExport, BeginFailures) {
  // No application: the message, -1, and the driver's failure afterwards.
  kyexcel::SetCreatable(false);
  Make(1);
  EXPECT_EQ(exporter->Begin(u"Drawing", u"", 0, u""), -1);
  bool shown = false;
  // Arguments are recorded as source literals, quotes included, which is why the line break is
  // matched as a backslash and an n.
  for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
    if (call.call == "IKyContext::showMessageBox")
      shown = call.args.size() == 2 &&
              call.args[0] == u"\"Can't create Excel instance.\\nMicrosoft Excel don't installed.\"" &&
              call.args[1] == u"0x30";
  EXPECT_TRUE(shown);
  EXPECT_EQ(Write(SPC_FIELD_NAME, u"A"), -1);
  EXPECT_EQ(exporter->NextLine(), -1);
  EXPECT_EQ(exporter->End(), -1);
  // Through the export entry: the driver reports the failed export.
  MObjPtr<CSpecification> spc = SpecificationWithStyle();
  spc->AddRecord(-1);
  // The specification's entry reports success as 1 and failure as 0, unlike the exporter's own 0
  // and -1.
  EXPECT_EQ(spc->ExportToExcel(), 0);
  int driverMessages = 0;
  for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
    driverMessages += kytyp::FormatHostCall(call).find("Error exporting specification") != std::string::npos;
  EXPECT_EQ(driverMessages, 1);
  kyexcel::SetCreatable(true);
  // No form, another value, or no template path: -1 without a message.
  for (int form : {0, 5, -1}) {
    Make(form);
    EXPECT_EQ(exporter->Begin(u"Drawing", u"", 0, u""), -1) << form;
  }
  kytyp::SetFolderPath(33, u"");
  Make(1);
  EXPECT_EQ(exporter->Begin(u"Drawing", u"", 0, u""), -1);
  EXPECT_EQ(MessageBoxes(), 0);
  // A failure after the workbook exists: -1, no exception, and nothing to write into.
  const std::string simple = excel_test::FormPath("Simple.xlsx");
  // Form 1 needs its template again, or Begin would stop before there is a workbook and the next
  // case would not be reached.
  kytyp::SetFolderPath(33, std::u16string(simple.begin(), simple.end()));
  Make(1);
  // Member 6 is the value put. The first one happens inside Begin, as the title cells are filled,
  // so the book is already open when it fails.
  kyexcel::FailMember(6, 1);
  EXPECT_EQ(exporter->Begin(u"Drawing", u"AB.123", 0, u""), -1);
  EXPECT_TRUE(kyexcel::OpenWorkbook()) << "the workbook stays open";
  EXPECT_EQ(Write(SPC_FIELD_NAME, u"A"), -1);
  EXPECT_EQ(exporter->End(), -1);
  EXPECT_EQ(MessageBoxes(), 0);
}

TEST_F(ExcelExport, InjectedFailuresLetTheExportGoOn) {
  // A failing value put skips that cell only, and is counted.
  Make(1);
  ASSERT_EQ(exporter->Begin(u"Drawing", u"AB.123", 0, u""), 0);
  // Set after Begin on purpose: the count starts when the failure is set, so call 1 is the Name
  // cell below and not one of Begin's own puts.
  kyexcel::FailMember(6, 1);
  EXPECT_EQ(Write(SPC_FIELD_NAME, u"Lost"), 0);
  EXPECT_EQ(exporter->RefusedCells(), 1) << "counted, so the export names the record";
  EXPECT_EQ(Write(SPC_FIELD_MARK, u"Kept"), 0);
  EXPECT_EQ(exporter->RefusedCells(), 1);
  ASSERT_EQ(exporter->End(), 0);
  ReadBack read = excel_test::SaveAndReadOpenWorkbook("failed-cell");
  EXPECT_EQ(read.Value(1, "AG6"), "");
  EXPECT_EQ(read.Value(1, "L6"), "s:Kept");

  // A failing sheet copy: writing goes on on the new sheet, which is the last.
  kyexcel::ResetApplication();
  Make(1);
  // Member 551 is the sheet copy. Without the copy there is no spare sheet to delete at End, and
  // the last number, 2, still goes to the first sheet.
  kyexcel::FailMember(551, 1);
  ASSERT_EQ(exporter->Begin(u"Drawing", u"AB.123", 0, u""), 0);
  Write(SPC_FIELD_NAME, u"A");
  Lines(26);
  Write(SPC_FIELD_NAME, u"B");
  ASSERT_EQ(exporter->End(), 0);
  read = excel_test::SaveAndReadOpenWorkbook("failed-copy");
  EXPECT_TRUE(read.Has("sheets: Sheet1,Sheet2")) << read.text;
  EXPECT_EQ(read.Value(2, "AG6"), "s:B");
  EXPECT_EQ(read.Value(1, "BD62"), "n:2");

  // A failing sheet deletion at End: the rest of End still runs.
  kyexcel::ResetApplication();
  Make(1);
  ASSERT_EQ(exporter->Begin(u"Drawing", u"AB.123", 0, u""), 0);
  exporter->AddTitleBlockField(u"Author", u"Author", u"Ivanov");
  Write(SPC_FIELD_NAME, u"A");
  // Member 117 is the deletion. One sheet of text leaves the form's second sheet unused, so End
  // has something to delete.
  kyexcel::FailMember(117, 1);
  EXPECT_EQ(exporter->End(), 0);
  EXPECT_TRUE(kyexcel::ApplicationVisible());
  // Alerts left off after a failed deletion would silence the application for the user it is then
  // shown to.
  EXPECT_TRUE(kyexcel::ApplicationDisplayAlerts()) << "the alerts are switched back on";
  read = excel_test::SaveAndReadOpenWorkbook("failed-delete");
  EXPECT_EQ(read.Value(1, "BD62"), "n:1");
  EXPECT_EQ(read.Value(1, "K61"), "s:Ivanov");
}

// Any cell the workbook did not take ends the export with a failure naming what the file lacks: a
// record's cell names its record, a partition's heading, a sheet's number, a performance heading or
// a number format the heading's or the record's cell needs names that cell. Stepped over every value
// and number-format write of a small workbook, simple and group type B: every failed write fails
// the export, and the export that succeeds saves a book that, read back with openpyxl, holds
// everything.
TEST_F(ExcelExport, EveryCellTheWorkbookDidNotTakeFailsTheExport) {
  struct Case {
    const char* name;
    int type;
    int form;
    std::vector<std::string> values; // what the book must hold, as the reader writes a value
  };
  const Case cases[] = {
      {"simple", SPC_DOC_SIMPLE, 1, {"s:Parts", "s:Standard parts", "s:Plate", "s:PL-1", "n:1", "s:Bolt", "n:2"}},
      {"group type B",
       SPC_DOC_GROUP_B,
       3,
       {"s:Parts", "s:Standard parts", "s:Plate", "s:PL-1", "n:1", "s:Bolt", "n:2", "s:-"}},
  };
  for (const Case& c : cases) {
    MObjPtr<CSpecification> spc = SpecificationWithStyle(c.type);
    MObjPtr<ISpecificationStyle> style = StyleOf(spc);
    SpcTableExportSettings table;
    // Reads the block, changes the form and writes it back, so the style's other table settings
    // stay as they were.
    style->GetExportBlock(SPC_EXPORT_BLOCK_TABLE, &table, sizeof(table));
    table.nExcelForm = c.form;
    style->SetExportBlock(SPC_EXPORT_BLOCK_TABLE, &table, sizeof(table));
    // Adds one record. Values and fields are parallel arrays of five and have to keep the same
    // order.
    auto add = [&](int partition, int position, const char16_t* mark, const char16_t* name) {
      const int id = spc->AddRecord(-1);
      KYRVariant values[] = {KYRVariant(static_cast<LONG>(partition)), KYRVariant(static_cast<LONG>(position)),
                             KYRVariant(mark), KYRVariant(name), KYRVariant(static_cast<LONG>(1))};
      const int fields[] = {SPC_FIELD_PARTITION, SPC_FIELD_POSITION, SPC_FIELD_MARK, SPC_FIELD_NAME, SPC_FIELD_COUNT};
      for (size_t i = 0; i < 5; ++i)
        spc->SetRecordValue(id, fields[i], values[i]);
    };
    add(3, 1, u"PL-1", u"Plate");
    add(4, 2, u"", u"Bolt");
    // 6 is the value put and 193 the number format write.
    for (const int member : {6, 193}) {
      kyexcel::ResetApplication();
      kyexcel::RegisterApplication();
      ASSERT_EQ(spc->ExportToExcel(), 1) << c.name;
      // The run above had no failure, so this is the full number of writes, each of which the loop
      // below makes fail once.
      const int writes = kyexcel::CallCount(member);
      ASSERT_GT(writes, 0);
      // The extra round sets a failure that is never reached: with 20 writes, rounds 1 to 20 must
      // fail and round 21 must succeed and is the one read back.
      for (int n = 1; n <= writes + 1; ++n) {
        SCOPED_TRACE(std::string(c.name) + ", member " + std::to_string(member) + " fails on call " +
                     std::to_string(n) + " of " + std::to_string(writes));
        kyexcel::ResetApplication();
        kyexcel::RegisterApplication();
        kytyp::ClearHostCalls();
        kyexcel::FailMember(member, n);
        const int result = spc->ExportToExcel();
        std::vector<std::string> boxes;
        for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
          if (call.call == "IKyContext::showMessageBox")
            boxes.push_back(kytyp::FormatHostCall(call));
        // Every write is one of the book's: only the run where none failed succeeds.
        EXPECT_EQ(result, n > writes ? 1 : 0);
        if (result == 0 && kyexcel::OpenWorkbook()) {
          // Exactly one message for a failed export, and it must exist before boxes[0] is looked
          // at.
          ASSERT_EQ(boxes.size(), 1u);
          // A refused record cell, a cell of no record, or (the title cells of the book's start) the
          // export's own failure.
          EXPECT_TRUE(boxes[0].find("the file refused a cell of it") != std::string::npos ||
                      boxes[0].find("the file lacks these cells:") != std::string::npos ||
                      boxes[0] == "IKyContext::showMessageBox(\"Error exporting specification\", 0x10)")
              << boxes[0];
        }
        if (result != 1)
          continue;
        // Success: the book holds every cell.
        const ReadBack read = excel_test::SaveAndReadOpenWorkbook("every-cell");
        // The space before and " fmt=" after pin down the whole value, so that "n:1" is not found
        // inside "n:12".
        for (const std::string& value : c.values)
          EXPECT_NE(read.text.find(" " + value + " fmt="), std::string::npos) << value << "\n" << read.text;
      }
    }
  }
}

TEST_F(ExcelExport, MergeCellsAndWrapFields) {
  Make(4);
  ASSERT_EQ(exporter->Begin(u"Drawing", u"", 0, u""), 0);
  // Plaz: Note (Y, 25) to Mass (R, 18), taken left to right.
  EXPECT_TRUE(exporter->MergeCells(SPC_FIELD_NOTE, u"", u"", SPC_FIELD_MASS, u"", u""));
  // Both calls are refused because of their first field, since Mass was accepted as an end just
  // before.
  EXPECT_FALSE(exporter->MergeCells(-1, u"", u"", SPC_FIELD_MASS, u"", u""));
  EXPECT_FALSE(exporter->MergeCells(SPC_FIELD_PURCHASE, u"", u"", SPC_FIELD_MASS, u"", u""));
  // R6 is the top left cell of the merged R6:Y7, the one whose value a merged area shows.
  Write(SPC_FIELD_MASS, u"1.5");
  ASSERT_EQ(exporter->End(), 0);
  const ReadBack read = excel_test::SaveAndReadOpenWorkbook("merge");
  EXPECT_TRUE(read.Has("merge S1 R6:Y7")) << read.text;
  EXPECT_NE(read.Cell(1, "R6").find("s:1.5 fmt=@"), std::string::npos) << "Mass is text";
  KyrHashsetEx<int> ids;
  KyrHashsetEx<KyrStringW> names;
  // Put in beforehand to show that GetWrapFields replaces the set's content and doesn't add to it.
  ids.AddKey(99);
  EXPECT_TRUE(exporter->GetWrapFields(&ids, &names));
  for (int id : {1, 2, 3, 4, 5, 6, 7, 8, 10})
    EXPECT_TRUE(ids.Contains(id)) << id;
  EXPECT_FALSE(ids.Contains(99));
  EXPECT_FALSE(ids.Contains(9));
}

} // namespace excel_export_test
