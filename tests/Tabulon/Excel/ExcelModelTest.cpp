// The spreadsheet stand-in itself: the .xlsx reader on the form templates, round trips through
// the writer, damaged files, and the automation layer's answers.

#include "ExcelTestSupport.h"
#include "FileSizeLimit.h"
#include "KyhostRun.h"

#include <afxdisp.h>
#include <kyexcel/excel.h>
#include <objbase.h>
#include <oleauto.h>
#include <zip.h>

#include <fstream>
#include <iterator>

namespace excel_model_test {

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A zip archive of the parts given (name, content).
std::string Zip(const std::vector<std::pair<std::string, std::string>>& parts) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  zip_source_keep(buffer);
  for (const auto& [name, content] : parts) {
    zip_source_t* part = zip_source_buffer(archive, content.data(), content.size(), 0);
    zip_file_add(archive, name.c_str(), part, ZIP_FL_OVERWRITE);
  }
  zip_close(archive);
  std::string out;
  zip_stat_t stat;
  if (zip_source_stat(buffer, &stat) == 0 && zip_source_open(buffer) == 0) {
    out.resize(static_cast<size_t>(stat.size));
    zip_source_read(buffer, out.data(), stat.size);
    zip_source_close(buffer);
  }
  zip_source_free(buffer);
  zip_error_fini(&error);
  return out;
}

const std::string kWorkbook = R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
                              R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
                              R"(<sheets><sheet name="One" sheetId="1" r:id="rId1"/></sheets></workbook>)";
const std::string kRelations = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                               R"(<Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>)";
std::string SheetWith(const std::string& data) {
  return R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" + data +
         "</sheetData></worksheet>";
}

TEST(ExcelWorkbookFile, FormTemplateIsReadAsMade) {
  kyexcel::Workbook book;
  std::string error;
  ASSERT_TRUE(kyexcel::ReadWorkbookFile(excel_test::FormPath("Simple.xlsx"), book, &error)) << error;
  ASSERT_EQ(book.sheets.size(), 2u);
  EXPECT_EQ(book.sheets[0]->name, u"Sheet1");
  EXPECT_EQ(book.sheets[1]->name, u"Sheet2");
  // Seven merged column cells and one single column a line: 26 lines, 28 on the other sheets.
  EXPECT_EQ(book.sheets[0]->merges.size(), 26u * 8);
  EXPECT_EQ(book.sheets[1]->merges.size(), 28u * 8);
  EXPECT_DOUBLE_EQ(book.sheets[0]->ColumnWidth(33), 12.0 / 7);
  const kyexcel::Cell* name = book.sheets[0]->Find(6, 33);
  ASSERT_TRUE(name);
  EXPECT_EQ(name->font.name, u"Arial");
  EXPECT_DOUBLE_EQ(name->font.size, 10);
  const kyexcel::Merge* merge = book.sheets[0]->MergeAt(7, 40);
  ASSERT_TRUE(merge);
  EXPECT_EQ(merge->firstRow, 6);
  EXPECT_EQ(merge->firstColumn, 33);
  EXPECT_EQ(merge->lastRow, 7);
  EXPECT_EQ(merge->lastColumn, 51);
}

TEST(ExcelWorkbookFile, RoundTrip) {
  kyexcel::Workbook book;
  auto sheet = std::make_shared<kyexcel::Sheet>();
  sheet->name = u"Таблица";
  kyexcel::Cell& text = sheet->At(2, 3);
  text.kind = kyexcel::Cell::Text;
  text.text = u"M10+0.1";
  text.numberFormat = u"@";
  text.runs.push_back({4, 4, true, false});
  text.horizontalAlignment = -4108;
  text.font.name = u"Arial";
  text.font.size = 12;
  kyexcel::Cell& number = sheet->At(5, 1);
  number.kind = kyexcel::Cell::Number;
  number.number = 2.5;
  sheet->columnWidths[3] = 12.0 / 7;
  sheet->merges.push_back({2, 3, 3, 6});
  book.sheets.push_back(sheet);
  const std::string path = (std::filesystem::temp_directory_path() / "ky-excel-round-trip.xlsx").string();
  std::string error;
  ASSERT_TRUE(kyexcel::SaveWorkbook(book, path, &error)) << error;
  kyexcel::Workbook back;
  ASSERT_TRUE(kyexcel::ReadWorkbookFile(path, back, &error)) << error;
  const excel_test::ReadBack read = excel_test::ReadWorkbookBack(path);
  std::filesystem::remove(path);
  ASSERT_EQ(back.sheets.size(), 1u);
  EXPECT_EQ(back.sheets[0]->name, u"Таблица");
  const kyexcel::Cell* t = back.sheets[0]->Find(2, 3);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->text, u"M10+0.1");
  EXPECT_EQ(t->numberFormat, u"@");
  EXPECT_EQ(t->horizontalAlignment, -4108);
  EXPECT_EQ(t->font.name, u"Arial");
  EXPECT_DOUBLE_EQ(t->font.size, 12);
  const kyexcel::Cell* n = back.sheets[0]->Find(5, 1);
  ASSERT_TRUE(n);
  EXPECT_EQ(n->kind, kyexcel::Cell::Number);
  EXPECT_DOUBLE_EQ(n->number, 2.5);
  EXPECT_DOUBLE_EQ(back.sheets[0]->ColumnWidth(3), 12.0 / 7);
  ASSERT_EQ(back.sheets[0]->merges.size(), 1u);
  EXPECT_EQ(back.sheets[0]->merges[0].lastColumn, 6);
  EXPECT_TRUE(read.Has("rich M10[^+0.1]")) << read.text;
  EXPECT_TRUE(read.Has("merge S1 C2:F3")) << read.text;
}

TEST(ExcelWorkbookFile, DamagedFilesAreRefused) {
  const std::string good = Bytes(excel_test::FormPath("Simple.xlsx"));
  ASSERT_FALSE(good.empty());
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"truncated", good.substr(0, good.size() / 2)},
      {"not a zip", "PK\x03\x04 not really"},
      {"no workbook part", Zip({{"xl/other.xml", "<a/>"}})},
      {"workbook not XML", Zip({{"xl/workbook.xml", "<workbook"}, {"xl/_rels/workbook.xml.rels", kRelations}})},
      {"no sheets", Zip({{"xl/workbook.xml", "<workbook/>"}, {"xl/_rels/workbook.xml.rels", kRelations}})},
      {"no relations", Zip({{"xl/workbook.xml", kWorkbook}})},
      {"sheet part missing", Zip({{"xl/workbook.xml", kWorkbook}, {"xl/_rels/workbook.xml.rels", kRelations}})},
      {"bad cell address", Zip({{"xl/workbook.xml", kWorkbook},
                                {"xl/_rels/workbook.xml.rels", kRelations},
                                {"xl/worksheets/sheet1.xml", SheetWith(R"(<row><c r="ZZZZ1"><v>1</v></c></row>)")}})},
      {"shared string outside the table",
       Zip({{"xl/workbook.xml", kWorkbook},
            {"xl/_rels/workbook.xml.rels", kRelations},
            {"xl/worksheets/sheet1.xml", SheetWith(R"(<row><c r="A1" t="s"><v>3</v></c></row>)")}})},
      {"number without a number",
       Zip({{"xl/workbook.xml", kWorkbook},
            {"xl/_rels/workbook.xml.rels", kRelations},
            {"xl/worksheets/sheet1.xml", SheetWith(R"(<row><c r="A1"><v>x</v></c></row>)")}})},
  };
  for (const Case& c : cases) {
    kyexcel::Workbook book;
    std::string error;
    EXPECT_FALSE(kyexcel::ReadWorkbook(c.bytes.data(), c.bytes.size(), book, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
  // The smallest workbook that is whole reads.
  const std::string whole =
      Zip({{"xl/workbook.xml", kWorkbook},
           {"xl/_rels/workbook.xml.rels", kRelations},
           {"xl/worksheets/sheet1.xml", SheetWith(R"(<row><c r="B2" t="inlineStr"><is><t>hi</t></is></c></row>)")}});
  kyexcel::Workbook book;
  std::string error;
  ASSERT_TRUE(kyexcel::ReadWorkbook(whole.data(), whole.size(), book, &error)) << error;
  ASSERT_TRUE(book.sheets[0]->Find(2, 2));
  EXPECT_EQ(book.sheets[0]->Find(2, 2)->text, u"hi");
}

// A disk that fills up while the library writes a part into its temporary file cuts that part
// short; the library does not check those writes and packs the cut part into a zip that is
// itself whole. The save fails naming the part, and leaves no file. One sheet of 30 000 numbers
// makes a part of about 800 kB that packs into less than 100 kB: under a limit of 300 kB only
// the part is cut. Under no limit the same save is whole.
TEST(ExcelWorkbookFile, APartCutShortFailsTheSave) {
  kyexcel::Workbook book;
  auto sheet = std::make_shared<kyexcel::Sheet>();
  sheet->name = u"Numbers";
  for (int row = 1; row <= 10000; ++row)
    for (int column = 1; column <= 3; ++column) {
      kyexcel::Cell& cell = sheet->At(row, column);
      cell.kind = kyexcel::Cell::Number;
      cell.number = row * 3 + column;
    }
  book.sheets.push_back(sheet);
  const std::filesystem::path folder = kytest::TestFolder("ky-excel-cut-part");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "cut.xlsx").string();
  struct Case {
    size_t limit;
    int code; // 0 saved, 1 failed naming the cut sheet part, 2 anything else
  };
  for (const Case c : {Case{300000, 1}, Case{RLIM_INFINITY, 0}}) {
    SCOPED_TRACE(c.limit);
    const int code = kytest::RunUnderFileSizeLimit(c.limit, kytest::AtLimit::Fails, [&] {
      std::string error;
      if (kyexcel::SaveWorkbook(book, path, &error))
        return 0;
      return error == "cannot write '" + path + "': its part xl/worksheets/sheet1.xml was cut short" ? 1 : 2;
    });
    EXPECT_EQ(code, c.code);
    if (c.code == 0) {
      kyexcel::Workbook back;
      std::string error;
      ASSERT_TRUE(kyexcel::ReadWorkbookFile(path, back, &error)) << error;
      ASSERT_TRUE(back.sheets[0]->Find(10000, 3));
      EXPECT_DOUBLE_EQ(back.sheets[0]->Find(10000, 3)->number, 30003);
      std::filesystem::remove(path);
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << "nothing left behind";
  }
  std::filesystem::remove_all(folder);
}

// The automation layer as a client sees it.
class ExcelAutomation : public ::testing::Test {
protected:
  void SetUp() override {
    kyexcel::ResetApplication();
    kyexcel::RegisterApplication();
    CoInitialize(nullptr);
    ASSERT_TRUE(app.CreateDispatch(u"Excel.Application"));
  }
  void TearDown() override {
    app.ReleaseDispatch();
    CoUninitialize();
    kyexcel::ResetApplication();
  }
  COleDispatchDriver app;
};

TEST_F(ExcelAutomation, ConvertFormulaAndUnknownMembers) {
  static const BYTE params[] = VTS_BSTR VTS_I4 VTS_I4;
  struct Case {
    const char16_t* r1c1;
    const char16_t* a1;
  };
  for (const Case& c : {Case{u"R1C1", u"$A$1"}, Case{u"R422C24", u"$X$422"}, Case{u"R5C216", u"$HH$5"},
                        Case{u"R1048576C16384", u"$XFD$1048576"}}) {
    CString out;
    app.InvokeHelper(325, DISPATCH_METHOD, VT_BSTR, &out, params, c.r1c1, -4150, 1);
    EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(out)), c.a1);
  }
  for (const char16_t* bad : {u"R0C1", u"R1C16385", u"A1", u"R1C1x", u""}) {
    CString out;
    EXPECT_THROW(
        {
          try {
            app.InvokeHelper(325, DISPATCH_METHOD, VT_BSTR, &out, params, bad, -4150, 1);
          } catch (COleDispatchException* e) {
            e->Delete();
            throw 1;
          }
        },
        int);
  }
  bool notFound = false;
  try {
    app.InvokeHelper(99999, DISPATCH_PROPERTYGET, VT_I4, nullptr, reinterpret_cast<const BYTE*>(VTS_NONE));
  } catch (COleException* e) {
    notFound = e->m_sc == DISP_E_MEMBERNOTFOUND;
    e->Delete();
  }
  EXPECT_TRUE(notFound);
  // An omitted argument: the member says which.
  bool missing = false;
  try {
    static const BYTE one[] = VTS_BSTR;
    CString out;
    app.InvokeHelper(325, DISPATCH_METHOD, VT_BSTR, &out, one, u"R1C1");
  } catch (COleException* e) {
    missing = e->m_sc == DISP_E_PARAMNOTFOUND;
    e->Delete();
  }
  EXPECT_TRUE(missing);
}

// A copy is named after its sheet without " (n)", with the smallest n from 2 that no sheet has,
// cut to 31 characters at the end of the base; a deleted copy's number is taken again.
TEST_F(ExcelAutomation, CopiesTakeTheSmallestFreeNumber) {
  const auto get = [](COleDispatchDriver& from, DISPID member) {
    LPDISPATCH out = nullptr;
    from.InvokeHelper(member, DISPATCH_PROPERTYGET, VT_DISPATCH, &out, reinterpret_cast<const BYTE*>(VTS_NONE));
    return COleDispatchDriver(out);
  };
  COleDispatchDriver books = get(app, 572);
  LPDISPATCH made = nullptr;
  books.InvokeHelper(181, DISPATCH_METHOD, VT_DISPATCH, &made, reinterpret_cast<const BYTE*>(VTS_NONE));
  COleDispatchDriver book(made);
  COleDispatchDriver sheets = get(book, 485);
  const auto item = [&](long index) {
    static const BYTE params[] = VTS_I4;
    LPDISPATCH out = nullptr;
    sheets.InvokeHelper(170, DISPATCH_PROPERTYGET, VT_DISPATCH, &out, params, index);
    return COleDispatchDriver(out);
  };
  // Copies the sheet at index behind the sheet at after.
  const auto copy = [&](long index, long after) {
    COleDispatchDriver sheet = item(index);
    COleDispatchDriver place = item(after);
    static const BYTE params[] = VTS_VARIANT VTS_VARIANT;
    VARIANT before, behind;
    VariantInit(&before);
    before.vt = VT_ERROR;
    before.scode = DISP_E_PARAMNOTFOUND;
    VariantInit(&behind);
    behind.vt = VT_DISPATCH;
    behind.pdispVal = place.m_lpDispatch;
    sheet.InvokeHelper(551, DISPATCH_METHOD, VT_EMPTY, nullptr, params, &before, &behind);
  };
  const auto names = [&] {
    std::string out;
    for (const auto& sheet : kyexcel::OpenWorkbook()->sheets)
      out += (out.empty() ? "" : ",") + std::string(sheet->name.begin(), sheet->name.end());
    return out;
  };
  copy(1, 1);
  copy(2, 2);
  copy(1, 3);
  EXPECT_EQ(names(), "Sheet1,Sheet1 (2),Sheet1 (3),Sheet1 (4)");
  COleDispatchDriver second = item(2);
  second.InvokeHelper(117, DISPATCH_METHOD, VT_EMPTY, nullptr, reinterpret_cast<const BYTE*>(VTS_NONE));
  copy(3, 3);
  EXPECT_EQ(names(), "Sheet1,Sheet1 (3),Sheet1 (4),Sheet1 (2)") << "the freed number 2 is taken again";
  copy(1, 4);
  EXPECT_EQ(names(), "Sheet1,Sheet1 (3),Sheet1 (4),Sheet1 (2),Sheet1 (5)");
  // A long name: the base is cut so that the name keeps 31 characters.
  kyexcel::OpenWorkbook()->sheets[0]->name = u"A name of exactly thirty-one ch";
  copy(1, 5);
  copy(1, 6);
  EXPECT_EQ(kyexcel::OpenWorkbook()->sheets[5]->name, u"A name of exactly thirty-on (2)");
  EXPECT_EQ(kyexcel::OpenWorkbook()->sheets[6]->name, u"A name of exactly thirty-on (3)");
}

TEST_F(ExcelAutomation, UncreatableAndFailingMembers) {
  kyexcel::SetCreatable(false);
  COleDispatchDriver other;
  COleException error;
  EXPECT_FALSE(other.CreateDispatch(u"Excel.Application", &error));
  EXPECT_TRUE(FAILED(error.m_sc));
  kyexcel::SetCreatable(true);
  kyexcel::FailMember(558, 2);
  static const BYTE params[] = VTS_BOOL;
  EXPECT_NO_THROW(app.InvokeHelper(558, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, params, TRUE));
  bool raised = false;
  try {
    app.InvokeHelper(558, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, params, TRUE);
  } catch (COleDispatchException* e) {
    raised = true;
    e->Delete();
  }
  EXPECT_TRUE(raised);
  EXPECT_EQ(kyexcel::CallCount(558), 2);
}

} // namespace excel_model_test
