// The export support: a record's cells through a recording exporter, the performance page of a
// group type B document, the line stepping, '$' templates, the substitution file, the page of
// records and the title-block fields.

#include "../Records/SpecificationTestSupport.h"
#include "RecordingExporter.h"

#include "Export/SpcExportSupport.h"
#include "TabulonModule.h"
#include "Specification/SpcFields.h"
#include "Specification/SpcStyleBlocks.h"

#include <algorithm>

namespace export_support_test {

// Runs the export support functions on small in-memory specifications and checks what reaches the
// exporter. Most tests build a specification, add records through Record, hand them to the
// function under test with a RecordingExporter, and compare the strings it logged, where a cell is
// its parts joined by '|'. The table-driven tests feed rows of input and expected output to the
// parsers, the line stepping and the record filter. The module handle and the substitution table
// are shared by the whole program, so a test that fills the table has to empty it again.
class ExportSupportTest : public RecordTest {
protected:
  // The base fixture is set up first; the module handle is then pointed at the running test
  // program, which is what GetModuleHandleW returns for a null name.
  void SetUp() override {
    RecordTest::SetUp();
    gTabulonModule = ::GetModuleHandleW(nullptr);
  }
  // Adds one record and sets its fields in the order listed, returning the id that GetRecord
  // takes. The elements of an initializer_list are const, so each value is copied into a
  // modifiable local before it is handed to SetRecordValue.
  static int Record(CSpecification* spc, std::initializer_list<std::pair<int, KYRVariant>> fields) {
    const int id = spc->AddRecord(-1);
    for (const auto& [field, value] : fields) {
      KYRVariant copy = value;
      spc->SetRecordValue(id, field, copy);
    }
    return id;
  }
  // Compares whole cells, so the text and the trailing number must match as well as the key.
  static bool Has(const std::vector<std::string>& cells, const std::string& cell) {
    return std::find(cells.begin(), cells.end(), cell) != cells.end();
  }
  // Counts the cells that begin with the prefix; rfind with position 0 can match only at the
  // start. Callers end a key with '|' so that a longer key with the same beginning is not counted.
  static int Count(const std::vector<std::string>& cells, const std::string& prefix) {
    return static_cast<int>(
        std::count_if(cells.begin(), cells.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
  }
};

// These three helpers fix the type a variant holds: text, LONG or double. The mass tests depend on
// it, since a mass is given once as a double and once as text.
KYRVariant T(const char16_t* text) { return KYRVariant(text); }
KYRVariant I(LONG value) { return KYRVariant(value); }
KYRVariant D(double value) { return KYRVariant(value); }

// Slots are measured from Reserved1, so the test pins the order of the interface's own methods
// whatever stands before them in the table. Inserting or reordering a virtual method shifts these
// numbers and breaks callers that were built against the old order.
TEST_F(ExportSupportTest, InterfaceSlotsFollowTheExporterTable) {
  const std::ptrdiff_t first = VirtualSlot(&ISpecificationExport::Reserved1);
  EXPECT_EQ(VirtualSlot(&ISpecificationExport::Begin) - first, 5);
  EXPECT_EQ(VirtualSlot(&ISpecificationExport::SetDesignation) - first, 12);
  EXPECT_EQ(VirtualSlot(&ISpecificationExport::WriteCell) - first, 13);
  EXPECT_EQ(VirtualSlot(&ISpecificationExport::GetLineInfo) - first, 17);
  EXPECT_EQ(VirtualSlot(&ISpecificationExport::AddTitleBlockField) - first, 20);
  EXPECT_EQ(VirtualSlot(&ISpecificationExport::GetWrapFields) - first, 24);
  RecordingExporter exporter;
  ISpecificationExport& base = exporter;
  // The qualified name bypasses virtual dispatch, so the interface's default bodies run and not
  // the overrides of the recorder.
  EXPECT_EQ(base.ISpecificationExport::GetFittingLength(u"Name", u"Name", u"x"), 1000000);
  EXPECT_EQ(base.ISpecificationExport::TextFits(u"Name", u"Name", u"x", nullptr), E_NOTIMPL);
  // The values 7 and 8 are markers: the default GetLineInfo answers -1 and must leave both outputs
  // as they were.
  int line = 7;
  int last = 8;
  EXPECT_EQ(base.ISpecificationExport::GetLineInfo(&line, &last), -1);
  EXPECT_EQ(line, 7);
  EXPECT_EQ(last, 8);
}

TEST_F(ExportSupportTest, RecordCells) {
  MObjPtr<CSpecification> spc = SpecificationWithStyle();
  const int r = Record(spc, {{SPC_FIELD_POSITION, I(0)},
                             {SPC_FIELD_NAME, T(u"Bolt #M8$")},
                             {SPC_FIELD_MASS, D(1.23456)},
                             {SPC_FIELD_NOTE, T(u"note")},
                             {SPC_FIELD_FILE, T(u"a.kyd")},
                             {SPC_FIELD_GOST, D(12345678901.0)},
                             {SPC_FIELD_KOD, I(15)},
                             {SPC_FIELD_PARAM, I(16)},
                             {SPC_FIELD_FBVID, I(999)}});
  SpcExportSettings block;
  // With two digits the mass 1.23456 is written as 1.23.
  block.nMassDigits = 2;
  block.bSkipFirstAndLastLines = 0;
  RecordingExporter exporter;
  const KyrStringW prefix(u"P");
  WriteRecordCells(&exporter, spc, spc->GetRecord(r), &block, 0, &prefix);
  const std::vector<std::string> cells = exporter.Cells();
  EXPECT_EQ(Count(cells, "Position|"), 0); // Position 0: no cell
  // The prefix is joined to the name by a point and a blank, and the '#' and '$' of "Bolt #M8$" do
  // not reach the cell.
  EXPECT_TRUE(Has(cells, "Name|Name|P. Bolt M8|4")) << ::testing::PrintToString(cells);
  EXPECT_TRUE(Has(cells, "Mass|Mass|1.23|-1"));
  EXPECT_TRUE(Has(cells, "Note|Note|note|-1"));
  // The identifying fields are written with the others and then once more, in their own forms.
  for (const char* key : {"File|", "KYRGost|", "KYRKod|", "KYRParam|", "FBVID|"})
    EXPECT_EQ(Count(cells, key), 2) << key;
  // The last five cells are the second writing of the identifying fields, compared in order.
  // KYRGost is held as a double because 12345678901 exceeds 32 bits, and it must come out as plain
  // digits without exponent or decimals.
  const std::vector<std::string> tail(cells.end() - 5, cells.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"File|File|a.kyd|-1", "KYRGost|KYRGost|12345678901|-1",
                                            "KYRKod|KYRKod|15|-1", "KYRParam|KYRParam|16|-1", "FBVID|FBVID|999|-1"}))
      << ::testing::PrintToString(cells);
  // One line on at the end.
  EXPECT_EQ(exporter.calls.back(), "NextLine 2");

  // Position 3 and a Name without a prefix; a mass given as text, not rounded without a block.
  RecordingExporter plain;
  const int s = Record(spc, {{SPC_FIELD_POSITION, I(3)}, {SPC_FIELD_NAME, T(u"Nut")}, {SPC_FIELD_MASS, T(u"2.5")}});
  WriteRecordCells(&plain, spc, spc->GetRecord(s), nullptr, 0, nullptr);
  EXPECT_TRUE(Has(plain.Cells(), "Position|Position|3|-1")) << ::testing::PrintToString(plain.Cells());
  EXPECT_TRUE(Has(plain.Cells(), "Name|Name|Nut|4"));
}

// With the restriction on, the material needs both partition 3 and format WD. The second row
// changes only the format and the third only the partition, so each condition is shown to matter
// by itself.
TEST_F(ExportSupportTest, MaterialOnlyForStandardPartsWithoutDrawingWhenRestricted) {
  MObjPtr<CSpecification> spc = SpecificationWithStyle();
  SpcTableExportSettings table;
  table.bMaterialOnlyForWD = 1;
  StyleOf(spc)->SetExportBlock(SPC_EXPORT_BLOCK_TABLE, &table, sizeof(table));
  const struct {
    LONG partition;
    const char16_t* format;
    bool written;
  } cases[] = {{3, u"WD", true}, {3, u"A4", false}, {4, u"WD", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.partition);
    const int r = Record(spc, {{SPC_FIELD_FORMAT, T(c.format)}, {SPC_FIELD_MATERIAL, T(u"Steel")}});
    spc->GetRecord(r)->SetValue(SPC_FIELD_PARTITION, I(c.partition));
    RecordingExporter exporter;
    WriteRecordCells(&exporter, spc, spc->GetRecord(r), nullptr, 0, nullptr);
    EXPECT_EQ(Count(exporter.Cells(), "Material|"), c.written ? 1 : 0);
  }
}

// One record with count 5 goes to two exporters: the plain one gets the partition's text in place
// of the count, while the dBASE one still gets 5.
TEST_F(ExportSupportTest, PartitionTextReplacesTheCountButNotForTheDbfExporter) {
  MObjPtr<CSpecification> spc = SpecificationWithStyle();
  StyleOf(spc)->SetPartitionText(4, KyrStringW(u"as needed"));
  const int r = Record(spc, {{SPC_FIELD_COUNT, I(5)}});
  spc->GetRecord(r)->SetValue(SPC_FIELD_PARTITION, I(4));
  RecordingExporter exporter;
  WriteRecordCells(&exporter, spc, spc->GetRecord(r), nullptr, 0, nullptr);
  EXPECT_TRUE(Has(exporter.Cells(), "Count|Count|as needed|-1")) << ::testing::PrintToString(exporter.Cells());
  RecordingDbfExporter dbf;
  WriteRecordCells(&dbf, spc, spc->GetRecord(r), nullptr, 0, nullptr);
  EXPECT_TRUE(Has(dbf.cells, "Count|Count|5|-1")) << ::testing::PrintToString(dbf.cells);
}

// Performance 12 on page 1 comes out under the key "02", in line with ten performances a page: 12
// = 1 * 10 + 2. The cell's text is the record's count, 7.
TEST_F(ExportSupportTest, GroupTypeBWritesThePerformanceCountsOfThePage) {
  MObjPtr<CSpecification> spc = SpecificationWithStyle(SPC_DOC_GROUP_B);
  const int r = Record(spc, {{SPC_FIELD_NAME, T(u"Bolt")}, {SPC_FIELD_COUNT, I(7)}, {SPC_FIELD_PERFORMANCE, I(12)}});
  RecordingExporter exporter;
  WriteRecordCells(&exporter, spc, spc->GetRecord(r), nullptr, 1, nullptr);
  EXPECT_TRUE(Has(exporter.Cells(), "02|02|7|-1")) << ::testing::PrintToString(exporter.Cells());
  RecordingExporter other;
  WriteRecordCells(&other, spc, spc->GetRecord(r), nullptr, 0, nullptr); // performance 12 is not on page 0
  // The prefix "0" catches every performance key that starts with a zero, so a count written under
  // a wrong column would be found too.
  EXPECT_EQ(Count(other.Cells(), "0"), 0);
}

// Each row gives the starting line, the sheet's last line and the request, then the line reached
// and the steps taken. From 29 of 30, paired, one line asked: 30 is the last line and 1 is not
// allowed, so it goes 30, 1, 2 in three steps. Unpaired with three asked and "always" off, it goes
// 30, 1 and stops there after two.
TEST_F(ExportSupportTest, SkipExportLinesFollowsTheLineModel) {
  struct Case {
    int line, last;
    bool paired;
    int count;
    bool always;
    int result;
    int steps;
  } cases[] = {
      {5, 30, false, 1, true, 6, 1},   // one line on
      {1, 30, false, 1, false, 1, 0},  // at the top of a sheet already
      {2, 30, true, 1, false, 2, 0},   // paired: line 2 is the top
      {5, 30, false, 0, true, 5, 0},   // nothing asked
      {29, 30, true, 1, true, 2, 3},   // paired: never on the last line nor on line 1
      {29, 30, false, 3, false, 1, 2}, // a run stops early at the top of a new sheet
      {5, 30, false, 3, false, 8, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    RecordingExporter exporter(c.line, c.last);
    EXPECT_EQ(SkipExportLines(&exporter, c.paired, c.count, c.always), c.result);
    // Every logged call counts as a step here. Rows with no steps still return the current line,
    // so the recorder must not log the line queries.
    EXPECT_EQ(static_cast<int>(exporter.calls.size()), c.steps);
  }
  // An exporter without a line model is not stepped.
  RecordingDbfExporter none;
  EXPECT_EQ(SkipExportLines(&none, false, 2, true), 0);
  EXPECT_EQ(none.line, 0);
}

// Text before the first '$', between the two, and after the second is split apart, and a missing
// second '$' lets the inside run to the end. Blanks around the outer parts go. A line break mark
// (backslash and n) is dropped at the end of the part before, yet kept at the start of the part
// after.
TEST_F(ExportSupportTest, ParseDollarTemplateTable) {
  const struct {
    const char16_t* text;
    bool ok;
    const char16_t* before;
    const char16_t* inside;
    const char16_t* after;
  } cases[] = {
      {u"no dollar", false, u"-", u"-", u"-"},
      {u"Mass $Mass$ kg", true, u"Mass", u"Mass", u"kg"},
      {u"Sheet $N", true, u"Sheet", u"N", u""},
      {u"A\\n  $X$ \\nB", true, u"A", u"X", u"\\nB"},
      {u"$$", true, u"", u"", u""},
  };
  for (const auto& c : cases) {
    // The outputs start as "-" so that an untouched one can be told from one set to empty: "no
    // dollar" must leave all three alone, "$$" must empty them.
    KyrStringW before(u"-");
    KyrStringW inside(u"-");
    KyrStringW after(u"-");
    EXPECT_EQ(ParseDollarTemplate(KyrStringW(c.text), &before, &inside, &after), c.ok) << Utf8(c.text);
    EXPECT_EQ(S(before), c.before) << Utf8(c.text);
    EXPECT_EQ(S(inside), c.inside) << Utf8(c.text);
    EXPECT_EQ(S(after), c.after) << Utf8(c.text);
  }
  KyrStringW out;
  // The text is well formed; the call fails because one output pointer is null.
  EXPECT_FALSE(ParseDollarTemplate(KyrStringW(u"$a$"), &out, nullptr, &out));
}

// Lines are taken two at a time as key and value, after comment lines are skipped and quotes
// removed. A key without a value is dropped. In the third row "a" meets a line that is empty once
// unquoted, so that pair is given up and reading starts afresh with "b" and "c".
TEST_F(ExportSupportTest, SubstitutionFileTable) {
  const struct {
    const char* what;
    std::string bytes;
    std::vector<std::pair<std::u16string, std::u16string>> pairs;
  } cases[] = {
      {"example", "key\r\nvalue\r\n;comment\r\n\"qkey\"\r\n\"qvalue\"\r\n", {{u"key", u"value"}, {u"qkey", u"qvalue"}}},
      {"odd last key", "a\nb\nc\n", {{u"a", u"b"}}},
      {"emptied line ends a pair", "a\n\"\"\nb\nc", {{u"b", u"c"}}},
      {"ANSI text", "\xC1\xEE\xEB\xF2\n\xE2\xE8\xED\xF2", {{u"Болт", u"винт"}}},
      {"empty", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExportSubstitutions table;
    ParseExportSubstitutions(reinterpret_cast<const BYTE*>(c.bytes.data()), c.bytes.size(), table);
    std::vector<std::pair<std::u16string, std::u16string>> got;
    for (const auto& [key, value] : table)
      got.emplace_back(S(key), S(value));
    // Both sides are sorted, so the test does not depend on the order in which the table yields
    // its entries.
    std::sort(got.begin(), got.end());
    auto expected = c.pairs;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
  }
  // Over the cap: nothing is read.
  std::string big(kMaxSubstitutionFileSize + 1, 'a');
  // The line break makes the buffer a valid pair, "a" and a long value. An empty table therefore
  // shows that the size limit stopped the reading, not a lack of pairs.
  big[1] = '\n';
  ExportSubstitutions table;
  // An entry from before must vanish as well: refused input clears the table and does not leave
  // the old one standing.
  table[KyrStringW(u"old")] = KyrStringW(u"kept?");
  ParseExportSubstitutions(reinterpret_cast<const BYTE*>(big.data()), big.size(), table);
  EXPECT_TRUE(table.empty());
}

TEST_F(ExportSupportTest, SubstitutionFileFromTheHostFolder) {
  const std::string path = ::testing::TempDir() + "h39-substitutions.txt";
  {
    // Binary mode keeps the "\r\n" bytes exactly as written on every platform.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("from\r\nto\r\n", file);
    std::fclose(file);
  }
  std::u16string widePath(path.begin(), path.end());
  kytyp::SetFolderPath(126, widePath);
  LoadExportSubstitutions();
  ASSERT_EQ(GetExportSubstitutions().size(), 1u);
  EXPECT_EQ(S(GetExportSubstitutions().begin()->second), u"to");
  // Loading with no path empties the table, which also keeps this test's pair from reaching tests
  // that run later.
  kytyp::SetFolderPath(126, u"");
  LoadExportSubstitutions();
  EXPECT_TRUE(GetExportSubstitutions().empty());
  std::remove(path.c_str());
}

// The range is one of performance numbers. 0 to 3 keeps performance 1 and drops 5; a record with
// no performance or with -1 belongs to none, so it stays unless only performances are asked for. A
// range that is reversed or starts below zero leaves the list untouched, even with that flag set.
TEST_F(ExportSupportTest, CollectExportRecordsTable) {
  MObjPtr<CSpecification> spc = SpecificationWithStyle(SPC_DOC_GROUP_B);
  const int p1 = Record(spc, {{SPC_FIELD_NAME, T(u"A")}, {SPC_FIELD_PERFORMANCE, I(1)}});
  const int p5 = Record(spc, {{SPC_FIELD_NAME, T(u"B")}, {SPC_FIELD_PERFORMANCE, I(5)}});
  const int none = Record(spc, {{SPC_FIELD_NAME, T(u"C")}});
  const int negative = Record(spc, {{SPC_FIELD_NAME, T(u"D")}, {SPC_FIELD_PERFORMANCE, I(-1)}});
  const struct {
    int first, last;
    bool performancesOnly;
    std::vector<int> kept;
  } cases[] = {
      {0, 3, false, {p1, none, negative}},     {0, 3, true, {p1}}, {4, 9, true, {p5}},
      {3, 2, true, {p1, p5, none, negative}}, // a bad range changes nothing
      {-1, 2, true, {p1, p5, none, negative}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    // The list is filtered in place, so every row needs a freshly filled one.
    KyrIntArray ids;
    for (int id : {p1, p5, none, negative})
      ids.Add(id);
    CollectExportRecords(spc, ids, c.first, c.last, false, c.performancesOnly);
    std::vector<int> kept;
    for (int i = 0; i < ids.GetSize(); ++i)
      kept.push_back(ids[i]);
    EXPECT_EQ(kept, c.kept);
  }
}

// A name without a property is still passed on, with empty caption and value, so the title block
// gets a call for each name. The result 1 is not a count, as two fields were sent; without an
// exporter it is 0.
TEST_F(ExportSupportTest, ExportPropertiesPassesNameCaptionAndValue) {
  MObjPtr<CSpecification> spc = SpecificationWithStyle();
  SpcProperty property;
  property.strKey = u"Author";
  property.strCaption = u"Developed";
  property.strDisplayCaption = u"Developed";
  property.strValue = u"Ivanov";
  spc->SetProperty(property);
  KyrArray<KyrStringW> names;
  names.Add(KyrStringW(u"Author"));
  names.Add(KyrStringW(u"Approve"));
  RecordingExporter exporter;
  EXPECT_EQ(ExportProperties(spc, &exporter, names), 1);
  EXPECT_EQ(exporter.calls,
            (std::vector<std::string>{"AddTitleBlockField Author|Developed|Ivanov", "AddTitleBlockField Approve||"}));
  EXPECT_EQ(ExportProperties(spc, nullptr, names), 0);
}

TEST_F(ExportSupportTest, PdmDocumentIdentifiersAreStoredWithTheSpecification) {
  MObjPtr<CSpecification> spc = SpecificationWithStyle();
  spc->SetPdmDocument(41, 42);
  MComQIPtr<IKyrStream, &IID_IKyrStream> stream;
  kyrCreateStream(stream, 0);
  ASSERT_EQ(spc->Save(stream), S_OK);
  MObjPtr<CSpecification> loaded = NewSpecification();
  // Saving leaves the stream positioned behind the data it wrote, so it is rewound before the
  // second specification reads it.
  stream->seek(0, KYRSTM_SEEK_START);
  ASSERT_EQ(loaded->Load(stream, nullptr, nullptr), S_OK);
  EXPECT_EQ(loaded->GetPdmDocumentFirst(), 41);
  EXPECT_EQ(loaded->GetPdmDocumentSecond(), 42);
}

} // namespace export_support_test
