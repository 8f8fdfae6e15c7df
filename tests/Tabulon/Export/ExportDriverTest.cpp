// The export driver through the recording exporter: whole call streams of small specifications
// against texts worked out by hand, line by line.

#include "../Records/SpecificationTestSupport.h"
#include "RecordingExporter.h"

#include "Export/SpcExportCoverage.h"
#include "Export/SpcExportDriver.h"
#include "Export/SpcExportSupport.h"
#include "TabulonModule.h"
#include "Specification/SpcFields.h"
#include "Specification/SpcStyleBlocks.h"

#include <KyTypHost.h>

#include <set>
#include <sstream>
#include <tuple>
#include <vector>

namespace export_driver_test {

KYRVariant Txt(const char16_t* text) { return KYRVariant(text); }
KYRVariant Num(LONG value) { return KYRVariant(value); }

class ExportDriver : public RecordTest {
protected:
  void SetUp() override {
    RecordTest::SetUp();
    gTabulonModule = ::GetModuleHandleW(nullptr);
    spc = SpecificationWithStyle();
  }
  // A record in the partition with the fields given.
  int Add(int partition, std::initializer_list<std::pair<int, KYRVariant>> fields) {
    const int id = spc->AddRecord(-1);
    KYRVariant p = Num(partition);
    spc->SetRecordValue(id, SPC_FIELD_PARTITION, p);
    for (const auto& [field, value] : fields) {
      KYRVariant copy = value;
      spc->SetRecordValue(id, field, copy);
    }
    return id;
  }
  void Settings(const SpcExportSettings& settings) {
    StyleOf(spc)->SetExportBlock(SPC_EXPORT_BLOCK_SETTINGS, &settings, sizeof(settings));
  }
  // The calls of a run, one a line, after Begin (which every stream starts with).
  std::string Run(RecordingExporter& exporter, bool expected = true) {
    EXPECT_EQ(RunSpecificationExport(spc, &exporter), expected);
    std::string out;
    for (const std::string& call : exporter.calls)
      out += call + "\n";
    return out;
  }
  MObjPtr<CSpecification> spc;
};

// A style's performances replaced by these (number, letter).
void SetPerformances(CSpecification* spc, std::initializer_list<StylePerformance> entries) {
  MObjPtr<ISpecificationStyle> style = StyleOf(spc);
  while (style->GetPerformanceCount() > 0)
    style->RemovePerformance(0);
  for (const StylePerformance& entry : entries)
    style->InsertPerformance(style->GetPerformanceCount(), &entry);
}

void SetDesignation(CSpecification* spc, const std::u16string& text) {
  SpcProperty property;
  property.strKey = u"Designation";
  property.strValue = text.c_str();
  spc->SetProperty(property);
}

TEST_F(ExportDriver, WithoutAStyleOnlyTheFrameIsSent) {
  spc = NewSpecification();
  RecordingExporter exporter(1, 10);
  EXPECT_EQ(Run(exporter), "Begin ||0\nNextLine 2\nSetExportSettings 0\nEnd\n");
}

// The style's defaults: three blank lines between partitions, headings with a blank line after
// them, lines 1 and the last left empty, wrapping, Format and Zone lists moved into the Note. The
// partitions without records write nothing.
TEST_F(ExportDriver, DefaultSettings) {
  Add(3, {{SPC_FIELD_POSITION, Num(1)},
          {SPC_FIELD_FORMAT, Txt(u"A3,A4,A3")},
          {SPC_FIELD_NAME, Txt(u"Plate")},
          {SPC_FIELD_NOTE, Txt(u"old")}});
  Add(3, {{SPC_FIELD_POSITION, Num(1)}, {SPC_FIELD_ZONE, Txt(u"B2")}, {SPC_FIELD_NAME, Txt(u"Rib")}});
  Add(3, {{SPC_FIELD_POSITION, Num(2)}, {SPC_FIELD_ZONE, Txt(u"A1,C3")}, {SPC_FIELD_NAME, Txt(u"Pin")}});
  Add(5, {{SPC_FIELD_POSITION, Num(3)}, {SPC_FIELD_NAME, Txt(u"Oil")}});
  RecordingExporter exporter(1, 30);
  EXPECT_EQ(Run(exporter), R"(Begin ||0
NextLine 2
SetExportSettings 0
BeginPartition Parts
NextLine 3
NextLine 4
WriteCell Partition|Parts|-1
WriteCell Position|1|-1
WriteCell Format|*)|-1
WriteCell Name|Plate|4
WriteCell Note|*) A3,A4|-1
NextLine 5
WriteCell Partition|Parts|-1
WriteCell Note|old|-1
NextLine 6
WriteCell Partition|Parts|-1
WriteCell Zone|B2|-1
WriteCell Name|Rib|4
NextLine 7
WriteCell Partition|Parts|-1
WriteCell Position|2|-1
WriteCell Zone|*)|-1
WriteCell Name|Pin|4
WriteCell Note|*) A1,C3|-1
NextLine 8
NextLine 9
NextLine 10
NextLine 11
BeginPartition Others
NextLine 12
NextLine 13
WriteCell Partition|Others|-1
WriteCell Position|3|-1
WriteCell Name|Oil|4
NextLine 14
End
)");
}

TEST_F(ExportDriver, NothingOnTheFirstOrLastLineOfASheet) {
  for (int i = 1; i <= 5; ++i)
    Add(3, {{SPC_FIELD_POSITION, Num(i)}, {SPC_FIELD_NAME, Txt(u"P")}});
  RecordingExporter exporter(1, 6);
  Run(exporter);
  EXPECT_EQ(exporter.Dump(), R"(sheet 1
  2: Name=Parts
  4: Partition=Parts Position=1 Name=P
  5: Partition=Parts Position=2 Name=P
sheet 2
  2: Partition=Parts Position=3 Name=P
  3: Partition=Parts Position=4 Name=P
  4: Partition=Parts Position=5 Name=P
)");
}

TEST_F(ExportDriver, BlankLinesAtANumberingBreak) {
  const struct {
    int mode, step;
    int blanks;
  } cases[] = {{-1, 1, 3}, {-1, 2, 1}, {-1, 0, 3}, {1, 1, 1}, {0, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " step " + std::to_string(c.step));
    spc = SpecificationWithStyle();
    SpcExportSettings settings;
    settings.nSkipLinesAtNumberingBreak = c.mode;
    settings.bShowPartitionNames = 0;
    Settings(settings);
    PartitionNumbering numbering;
    numbering.nIncrease = c.step;
    StyleOf(spc)->SetPartitionNumbering(3, &numbering);
    Add(3, {{SPC_FIELD_POSITION, Num(3)}, {SPC_FIELD_NAME, Txt(u"A")}});
    Add(3, {{SPC_FIELD_POSITION, Num(7)}, {SPC_FIELD_NAME, Txt(u"B")}});
    Add(3, {{SPC_FIELD_NAME, Txt(u"C")}}); // no position: never a gap
    RecordingExporter exporter(1, 30);
    Run(exporter);
    std::ostringstream expected;
    expected << "sheet 1\n  2: Partition=Parts Position=3 Name=A\n"
             << "  " << 3 + c.blanks << ": Partition=Parts Position=7 Name=B\n"
             << "  " << 4 + c.blanks << ": Partition=Parts Name=C\n";
    EXPECT_EQ(exporter.Dump(), expected.str());
  }
}

// A Position of the highest int is followed by no number: whatever comes next is a break.
TEST_F(ExportDriver, AfterTheHighestIntPositionComesABreak) {
  SpcExportSettings settings;
  settings.nSkipLinesAtNumberingBreak = 1;
  settings.bShowPartitionNames = 0;
  Settings(settings);
  Add(3, {{SPC_FIELD_POSITION, Num(2147483647)}, {SPC_FIELD_NAME, Txt(u"A")}});
  Add(3, {{SPC_FIELD_POSITION, Num(1)}, {SPC_FIELD_NAME, Txt(u"B")}});
  RecordingExporter exporter(1, 30);
  Run(exporter);
  EXPECT_EQ(exporter.Dump(), "sheet 1\n  2: Partition=Parts Position=2147483647 Name=A\n"
                             "  4: Partition=Parts Position=1 Name=B\n");
}

// The blank lines between partitions as the style stores them, with or without the through line,
// which takes a line of its own in place of one of them: none below 1, the lowest int included.
TEST_F(ExportDriver, BlankLinesBetweenPartitionsAsStored) {
  const struct {
    int stored;
    bool through;
    int othersAt; // the line of the second partition's record
  } cases[] = {
      {3, false, 6},
      {3, true, 6},
      {1, true, 4},
      {0, false, 3},
      {-2147483647 - 1, false, 3},
      {-2147483647 - 1, true, 4},
      {-2147483647, true, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.stored) + (c.through ? " through" : ""));
    spc = SpecificationWithStyle();
    SpcExportSettings settings;
    settings.nEmptyLinesBetweenPartitions = c.stored;
    settings.bOutputThroughLine = c.through ? 1 : 0;
    settings.bShowPartitionNames = 0;
    Settings(settings);
    Add(3, {{SPC_FIELD_POSITION, Num(1)}, {SPC_FIELD_NAME, Txt(u"A")}});
    Add(5, {{SPC_FIELD_POSITION, Num(2)}, {SPC_FIELD_NAME, Txt(u"B")}});
    RecordingExporter exporter(1, 30);
    Run(exporter);
    EXPECT_EQ(exporter.Dump(), "sheet 1\n  2: Partition=Parts Position=1 Name=A\n  " + std::to_string(c.othersAt) +
                                   ": Partition=Others Position=2 Name=B\n");
  }
}

TEST_F(ExportDriver, EqualItemsUnderOneHeading) {
  SpcExportSettings settings;
  settings.bGroupByGost = 1;
  Settings(settings);
  Add(4, {{SPC_FIELD_POSITION, Num(1)}, {SPC_FIELD_NAME, Txt(u"Bolt $M12x60$ GOST 7798-70")}});
  Add(4, {{SPC_FIELD_POSITION, Num(2)}, {SPC_FIELD_NAME, Txt(u"Bolt $M16x80$ GOST 7798-70")}});
  Add(4, {{SPC_FIELD_POSITION, Num(3)}, {SPC_FIELD_NAME, Txt(u"Nut $M12$ GOST 5915-70")}});
  RecordingExporter exporter(1, 30);
  EXPECT_EQ(Run(exporter), R"(Begin ||0
NextLine 2
SetExportSettings 0
BeginPartition Standard parts
NextLine 3
NextLine 4
WriteCell Partition|Standard parts|-1
WriteCell Name|Bolt GOST 7798-70|4
NextLine 5
WriteCell Partition|Standard parts|-1
WriteCell Position|1|-1
WriteCell Name|M12x60|4
NextLine 6
WriteCell Partition|Standard parts|-1
WriteCell Position|2|-1
WriteCell Name|M16x80|4
NextLine 7
NextLine 8
WriteCell Partition|Standard parts|-1
WriteCell Position|3|-1
WriteCell Name|Nut M12 GOST 5915-70|4
NextLine 9
End
)");
}

TEST_F(ExportDriver, AGroupRepeatsItsHeadingOnTheNextSheet) {
  SpcExportSettings settings;
  settings.bGroupByGost = 1;
  settings.bShowPartitionNames = 0;
  Settings(settings);
  for (int i = 1; i <= 4; ++i) {
    const std::u16string name = u"Screw $M" + std::u16string(1, static_cast<char16_t>(u'0' + i)) + u"$ GOST 1491-80";
    Add(4, {{SPC_FIELD_POSITION, Num(i)}, {SPC_FIELD_NAME, Txt(name.c_str())}});
  }
  RecordingExporter exporter(1, 5);
  Run(exporter);
  EXPECT_EQ(exporter.Dump(), R"(sheet 1
  2: Partition=Standard parts Name=Screw GOST 1491-80
  3: Partition=Standard parts Position=1 Name=M1
  4: Partition=Standard parts Position=2 Name=M2
sheet 2
  2: Partition=Standard parts Name=Screw GOST 1491-80
  3: Partition=Standard parts Position=3 Name=M3
  4: Partition=Standard parts Position=4 Name=M4
sheet 3
)");
}

TEST_F(ExportDriver, ReferencesSplitsAndCutDesignations) {
  SpcExportSettings settings;
  settings.bShowPartitionNames = 0;
  settings.bComponentReferencesToNote = 1;
  settings.bGroupComponentReferences = 1;
  Settings(settings);
  Add(3, {{SPC_FIELD_POSITION, Num(2)}, {SPC_FIELD_NAME, Txt(u"Cover\\nplate with a long name")}});
  Add(3, {{SPC_FIELD_POSITION, Num(3)}, {SPC_FIELD_NAME, Txt(u"Supercalifragilistic word")}});
  Add(3, {{SPC_FIELD_POSITION, Num(4)}, {SPC_FIELD_MARK, Txt(u"AB.100-01")}, {SPC_FIELD_NAME, Txt(u"X")}});
  Add(3, {{SPC_FIELD_POSITION, Num(5)}, {SPC_FIELD_MARK, Txt(u"AB.100-02")}, {SPC_FIELD_NAME, Txt(u"Y")}});
  Add(5,
      {{SPC_FIELD_POSITION, Num(1)}, {SPC_FIELD_NAME, Txt(u"Resistor")}, {SPC_FIELD_COMPREF, Txt(u"R3, R1, R2, R5")}});
  RecordingExporter exporter(1, 30);
  exporter.widths[u"Name"] = 8;
  Run(exporter);
  EXPECT_EQ(exporter.Dump(), "sheet 1\n"
                             "  2: Partition=Parts Position=2 Name=Cover\n"
                             "  3: Partition=Parts Name=plate with a long name\n"
                             "  4: Partition=Parts Position=3 Name=Supercalifragilistic\n"
                             "  5: Partition=Parts Name=word\n"
                             "  6: Partition=Parts Position=4 Mark=AB.100-01 Name=X\n"
                             "  7: Partition=Parts Position=5 Mark=\t\t\t-02 Name=Y\n"
                             "  11: Partition=Others Position=1 Name=Resistor Component references=R3, R1, R2, R5 "
                             "Note=R1...R3, R5\n");
}

TEST_F(ExportDriver, PerformanceHeadingsOfGroupTypeA) {
  spc = SpecificationWithStyle(SPC_DOC_GROUP_A);
  SpcExportSettings settings;
  settings.bShowPartitionNames = 0;
  Settings(settings);
  SetPerformances(spc, {{1, u'B'}, {5, 0}, {12, 0}});
  SetDesignation(spc, u"AB.123");
  Add(3, {{SPC_FIELD_POSITION, Num(1)}, {SPC_FIELD_NAME, Txt(u"Common")}});
  Add(3, {{SPC_FIELD_POSITION, Num(2)}, {SPC_FIELD_NAME, Txt(u"One")}, {SPC_FIELD_PERFORMANCE, Num(1)}});
  Add(3, {{SPC_FIELD_POSITION, Num(3)}, {SPC_FIELD_NAME, Txt(u"Five")}, {SPC_FIELD_PERFORMANCE, Num(5)}});
  Add(3, {{SPC_FIELD_POSITION, Num(4)}, {SPC_FIELD_NAME, Txt(u"Twelve")}, {SPC_FIELD_PERFORMANCE, Num(12)}});
  RecordingExporter exporter(1, 40);
  EXPECT_EQ(Run(exporter), R"(Begin |AB.123|0
NextLine 2
SetExportSettings 0
WriteCell Partition|Parts|-1
WriteCell Position|1|-1
WriteCell Name|Common|4
NextLine 3
NextLine 4
NextLine 5
NextLine 6
BeginPartition Alternating performance data
NextLine 7
NextLine 8
BeginPartition AB.123-01
NextLine 9
WriteCell Name|Lit. "B"|5
NextLine 10
NextLine 11
SetExportSettings 1
WriteCell Partition|Parts|-1
WriteCell Position|2|-1
WriteCell Name|One|4
WriteCell Performance|1|-1
NextLine 12
NextLine 13
NextLine 14
NextLine 15
BeginPartition AB.123-05
NextLine 16
SetExportSettings 2
WriteCell Partition|Parts|-1
WriteCell Position|3|-1
WriteCell Name|Five|4
WriteCell Performance|5|-1
NextLine 17
NextLine 18
NextLine 19
NextLine 20
BeginPartition AB.123-12
NextLine 21
SetExportSettings 3
WriteCell Partition|Parts|-1
WriteCell Position|4|-1
WriteCell Name|Twelve|4
WriteCell Performance|12|-1
NextLine 22
End
)");

  // A designation of 300 characters: the heading is cut to 254.
  spc = SpecificationWithStyle(SPC_DOC_GROUP_A);
  SetPerformances(spc, {{5, 0}});
  SetDesignation(spc, std::u16string(300, u'D'));
  Add(3, {{SPC_FIELD_NAME, Txt(u"Five")}, {SPC_FIELD_PERFORMANCE, Num(5)}});
  RecordingExporter cut(1, 40);
  Run(cut);
  EXPECT_EQ(std::count(cut.calls.begin(), cut.calls.end(), "BeginPartition " + std::string(254, 'D')), 1) << Run(cut);
}

// Performance numbers and partition ids as the style stores them, beyond 16 bits: the keys of the
// headings and sections pack them as the grid's keys do. 40000 is 0x9C40. A performance's records
// are taken by their own number, which a key holds only 16 bits of: the group of 40000 once held
// the record of -25536 (40000 - 65536) and never its own.
TEST_F(ExportDriver, NumbersBeyondSixteenBitsInTheKeys) {
  spc = SpecificationWithStyle(SPC_DOC_GROUP_A);
  SpcExportSettings settings;
  settings.bShowPartitionNames = 0;
  Settings(settings);
  SetPerformances(spc, {{40000, 0}, {-40000, 0}});
  ASSERT_EQ(StyleOf(spc)->AddPartition(StyleOf(spc)->GetPartitionCount(), -2147483647 - 1, u"Lowest", 1),
            -2147483647 - 1);
  SetDesignation(spc, u"AB");
  spc->SetNewSheet(static_cast<int>(0x9C40FFFFu), true);
  spc->SetMergeToPageEnd(static_cast<int>(0x9C40FFFFu), true);
  Add(0, {{SPC_FIELD_NAME, Txt(u"Drawing")}});
  Add(3, {{SPC_FIELD_POSITION, Num(1)}, {SPC_FIELD_NAME, Txt(u"Common")}});
  Add(3, {{SPC_FIELD_POSITION, Num(2)}, {SPC_FIELD_NAME, Txt(u"High")}, {SPC_FIELD_PERFORMANCE, Num(40000)}});
  Add(3, {{SPC_FIELD_POSITION, Num(5)}, {SPC_FIELD_NAME, Txt(u"Wrapped")}, {SPC_FIELD_PERFORMANCE, Num(-25536)}});
  Add(3, {{SPC_FIELD_POSITION, Num(3)}, {SPC_FIELD_NAME, Txt(u"Low")}, {SPC_FIELD_PERFORMANCE, Num(-40000)}});
  Add(-2147483647 - 1, {{SPC_FIELD_POSITION, Num(4)}, {SPC_FIELD_NAME, Txt(u"Lowest")}});
  RecordingExporter exporter(1, 40);
  const std::string calls = Run(exporter);
  // The heading of 40000 starts the sheet its key marks, and its group, the record of 40000,
  // closes the sheet as marked. The records of -25536 and -40000 have no performance (a negative
  // number is none): they are common to every performance, written before the alternating data.
  // The partition of the lowest int shares its section with partition 0 (16 bits again) and its
  // common key is packed the same way.
  EXPECT_NE(calls.find("NextLine 40\nNextLine 1\nNextLine 2\nBeginPartition AB-40000\n"), std::string::npos) << calls;
  EXPECT_NE(calls.find("WriteCell Name|High|4\nWriteCell Performance|40000|-1\nNextLine 4\nNewSheet\n"),
            std::string::npos)
      << calls;
  const size_t alternating = calls.find("BeginPartition Alternating performance data");
  for (const char* common : {"Name|Common|", "Name|Wrapped|", "Name|Low|"})
    EXPECT_LT(calls.find(common), alternating) << common << "\n" << calls;
  EXPECT_EQ(calls.find("Name|Wrapped|", alternating), std::string::npos) << calls;
  EXPECT_EQ(calls.substr(calls.size() - 4), "End\n") << calls;

  // An additional partition of a wiring document numbered 40000, its heading marked to close
  // the sheet. A section key holds 16 bits of it: the set's records are taken by their own
  // number (the record of -25536, 40000 - 65536, was in it, and the set's own never).
  spc = SpecificationWithStyle(SPC_DOC_WIRING);
  Settings(settings);
  StyleHeaderItem item;
  item.nKey = 40000;
  item.strText = u"Set";
  ASSERT_TRUE(StyleOf(spc)->SetHeaderItem(&item));
  spc->SetMergeToPageEnd(static_cast<int>(0x9C40FFFFu), true);
  Add(3, {{SPC_FIELD_POSITION, Num(1)}, {SPC_FIELD_NAME, Txt(u"Common")}});
  Add(3, {{SPC_FIELD_POSITION, Num(2)}, {SPC_FIELD_NAME, Txt(u"Wire")}, {SPC_FIELD_ADDITIONAL_PARTITION, Num(40000)}});
  Add(3,
      {{SPC_FIELD_POSITION, Num(3)}, {SPC_FIELD_NAME, Txt(u"Wrapped")}, {SPC_FIELD_ADDITIONAL_PARTITION, Num(-25536)}});
  RecordingExporter wiring(1, 40);
  const std::string wired = Run(wiring);
  EXPECT_NE(wired.find("WriteCell Name|Wire|4\nWriteCell Additional partition|40000|-1\nNextLine 6\nNewSheet\nEnd\n"),
            std::string::npos)
      << wired;
  EXPECT_EQ(wired.find("Wrapped"), std::string::npos) << wired;
}

TEST_F(ExportDriver, GroupTypeAWithoutPerformanceNumbersHasNoHeadings) {
  spc = SpecificationWithStyle(SPC_DOC_GROUP_A);
  SetPerformances(spc, {{1, 0}, {2, 0}});
  Add(3, {{SPC_FIELD_POSITION, Num(1)}, {SPC_FIELD_NAME, Txt(u"Common")}});
  RecordingExporter exporter(1, 40);
  EXPECT_EQ(Run(exporter), R"(Begin ||0
NextLine 2
SetExportSettings 0
BeginPartition Parts
NextLine 3
NextLine 4
WriteCell Partition|Parts|-1
WriteCell Position|1|-1
WriteCell Name|Common|4
NextLine 5
SetExportSettings 1
SetExportSettings 2
End
)");
}

TEST_F(ExportDriver, GroupTypeBWithoutPerformancesSendsTheTitleBlockOnly) {
  spc = SpecificationWithStyle(SPC_DOC_GROUP_B);
  SetPerformances(spc, {});
  SetDesignation(spc, u"AB.1");
  Add(3, {{SPC_FIELD_POSITION, Num(1)}, {SPC_FIELD_NAME, Txt(u"Common")}});
  RecordingExporter exporter(1, 40);
  EXPECT_EQ(Run(exporter), "SetExportSettings 0\nSetMaxPerformance 0\nSetDesignation AB.1\nBegin |AB.1|2\nEnd\n");
}

TEST_F(ExportDriver, GroupTypeBJoinsTheZonesOfAnItemSortedWhenBothSwitchesAreOn) {
  // Two performances of one item: their zones are joined into the item's Note, sorted by sheet
  // (sheetless first) only with both zone switches on.
  const struct {
    int autofill;
    int sort;
    const char* zones;
  } cases[] = {
      {1, 1, "A1, C1, B1 sheet 2"},
      {1, 0, "B1 sheet 2, A1,A1, C1"},
      {0, 1, "B1 sheet 2, A1,A1, C1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zones);
    spc = SpecificationWithStyle(SPC_DOC_GROUP_B);
    SetPerformances(spc, {{1, 0}, {2, 0}});
    SpcExportSettings settings;
    settings.bAutofillZone = c.autofill;
    settings.bSortZones = c.sort;
    Settings(settings);
    Add(3, {{SPC_FIELD_POSITION, Num(1)},
            {SPC_FIELD_NAME, Txt(u"Bolt")},
            {SPC_FIELD_PERFORMANCE, Num(1)},
            {SPC_FIELD_ZONE, Txt(u"B1 sheet 2, A1")}});
    Add(3, {{SPC_FIELD_POSITION, Num(1)},
            {SPC_FIELD_NAME, Txt(u"Bolt")},
            {SPC_FIELD_PERFORMANCE, Num(2)},
            {SPC_FIELD_ZONE, Txt(u"A1, C1")}});
    RecordingExporter exporter(1, 40);
    const std::string out = Run(exporter);
    EXPECT_NE(out.find("WriteCell Note|*) " + std::string(c.zones) + "|-1\n"), std::string::npos) << out;
  }
}

// What the file took is what the ledger counts. A form without a column for a performance (the
// simple workbook form in a group type B document: one Count column) keeps one count of an item:
// the others' records are named, as is a record of a performance the style lacks though its item
// was written (it was covered by the item's other record, and the export answered 1). A cell the
// target refuses names its record.
TEST_F(ExportDriver, TheLedgerCountsWhatTheFileTook) {
  class Form : public RecordingExporter, public SpcRefusedCells {
  public:
    using RecordingExporter::RecordingExporter;
    std::set<std::string> columns; // the keys the form has a cell for
    std::string refusedName;       // the Name whose cell the target refuses
    int WriteCell(const WCHAR* key, const WCHAR* display, const WCHAR* text, int format) override {
      const std::string k = U8(key);
      if (!columns.count(k))
        return -1;
      if (k == "Name" && U8(text) == refusedName)
        NoteRefusedCell();
      return RecordingExporter::WriteCell(key, display, text, format);
    }
  };
  spc = SpecificationWithStyle(SPC_DOC_GROUP_B);
  SetPerformances(spc, {{0, 0}, {1, 0}});
  auto add = [&](int position, const char16_t* name, LONG performance, LONG count) {
    return Add(3, {{SPC_FIELD_POSITION, Num(position)},
                   {SPC_FIELD_NAME, Txt(name)},
                   {SPC_FIELD_PERFORMANCE, Num(performance)},
                   {SPC_FIELD_COUNT, Num(count)}});
  };
  const int gasket0 = add(1, u"Gasket", 0, 3);
  const int gasket1 = add(1, u"Gasket", 1, 5);
  const int odd = add(1, u"Gasket", 40000, 9);
  const int key = add(2, u"Key", 0, 1);
  struct Case {
    const char* what;
    std::set<std::string> columns;
    std::string refusedName;
    std::vector<std::tuple<int, SpcLeftOutReason, int>> named;
  } cases[] = {
      {"the group type B form",
       {"Name", "Position", "00", "01"},
       "",
       {{odd, SpcLeftOutReason::PerformanceNotInStyle, 40000}}},
      {"the simple form: one Count column",
       {"Name", "Position", "Count"},
       "",
       {{gasket1, SpcLeftOutReason::CountNotInFile, 1}, {odd, SpcLeftOutReason::PerformanceNotInStyle, 40000}}},
      {"a refused Name cell",
       {"Name", "Position", "00", "01"},
       "Key",
       {{odd, SpcLeftOutReason::PerformanceNotInStyle, 40000}, {key, SpcLeftOutReason::CellRefused, -1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Form form(1, 40);
    form.columns = c.columns;
    form.refusedName = c.refusedName;
    SpcExportLedger ledger;
    EXPECT_TRUE(RunSpecificationExport(spc, &form, &ledger));
    std::vector<std::tuple<int, SpcLeftOutReason, int>> named;
    for (const SpcLeftOut& item : CheckExportCoverage(*spc, SPC_EXPORT_EXCEL, ledger))
      named.emplace_back(item.id, item.reason, item.number);
    EXPECT_EQ(named, c.named);
  }
  (void)gasket0;
}

// A form with no count cell at all (a table template without counts) leaves every count out by
// its design: the rows stand for their items, and none of their records is named for its count. A
// record of a performance on none of the pages the run writes (40000, which the style lacks) has no
// column on any form, and is named though its item's row was written.
TEST_F(ExportDriver, AFormWithoutCountsNamesTheRecordOfAPerformanceWithNoColumn) {
  class Form : public RecordingExporter {
  public:
    using RecordingExporter::RecordingExporter;
    int WriteCell(const WCHAR* key, const WCHAR* display, const WCHAR* text, int format) override {
      const std::string k = U8(key);
      if (k != "Name" && k != "Position")
        return -1;
      return RecordingExporter::WriteCell(key, display, text, format);
    }
  };
  spc = SpecificationWithStyle(SPC_DOC_GROUP_B);
  SetPerformances(spc, {{0, 0}, {1, 0}});
  auto add = [&](int position, const char16_t* name, LONG performance, LONG count) {
    return Add(3, {{SPC_FIELD_POSITION, Num(position)},
                   {SPC_FIELD_NAME, Txt(name)},
                   {SPC_FIELD_PERFORMANCE, Num(performance)},
                   {SPC_FIELD_COUNT, Num(count)}});
  };
  add(1, u"Gasket", 0, 3);
  add(1, u"Gasket", 1, 5);
  const int odd = add(1, u"Gasket", 40000, 9);
  add(2, u"Key", 0, 1);
  Form form(1, 40);
  SpcExportLedger ledger;
  EXPECT_TRUE(RunSpecificationExport(spc, &form, &ledger));
  std::vector<std::tuple<int, SpcLeftOutReason, int>> named;
  for (const SpcLeftOut& item : CheckExportCoverage(*spc, SPC_EXPORT_EXCEL, ledger))
    named.emplace_back(item.id, item.reason, item.number);
  EXPECT_EQ(named, (std::vector<std::tuple<int, SpcLeftOutReason, int>>{
                       {odd, SpcLeftOutReason::PerformanceNotInStyle, 40000}}));
}

TEST_F(ExportDriver, NewSheetAndMergeToPageEndOfPartitions) {
  Add(3, {{SPC_FIELD_NAME, Txt(u"A")}});
  Add(5, {{SPC_FIELD_NAME, Txt(u"B")}});
  spc->SetMergeToPageEnd(static_cast<int>(0xFFFF0003u), true);
  spc->SetNewSheet(static_cast<int>(0xFFFF0005u), true);
  RecordingExporter exporter(1, 8);
  EXPECT_EQ(Run(exporter), R"(Begin ||0
NextLine 2
SetExportSettings 0
BeginPartition Parts
NextLine 3
NextLine 4
WriteCell Partition|Parts|-1
WriteCell Name|A|4
NextLine 5
NewSheet
NextLine 1
NextLine 2
NextLine 3
NextLine 4
NextLine 5
NextLine 6
NextLine 7
NextLine 8
NextLine 1
NextLine 2
BeginPartition Others
NextLine 3
NextLine 4
WriteCell Partition|Others|-1
WriteCell Name|B|4
NextLine 5
End
)");
}

TEST_F(ExportDriver, BeginAndEndFailures) {
  Add(3, {{SPC_FIELD_NAME, Txt(u"A")}});
  const std::string message = "IKyContext::showMessageBox(\"Error exporting specification\", 0x10)";
  auto messages = [&] {
    int n = 0;
    for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
      n += kytyp::FormatHostCall(call) == message;
    return n;
  };
  kytyp::ClearHostCalls();
  RecordingExporter failing(1, 30);
  failing.beginResult = -1;
  EXPECT_EQ(Run(failing, false), "Begin ||0\n");
  EXPECT_EQ(messages(), 1);
  RecordingExporter cancelled(1, 30);
  cancelled.beginResult = -2;
  EXPECT_EQ(Run(cancelled, false), "Begin ||0\n");
  EXPECT_EQ(messages(), 0);
  RecordingExporter ending(1, 30);
  ending.endResult = -1;
  const std::string stream = Run(ending, false);
  EXPECT_EQ(stream.substr(stream.size() - 4), "End\n");
  EXPECT_EQ(std::count(ending.calls.begin(), ending.calls.end(), "End"), 1);
  EXPECT_EQ(messages(), 1);
  RecordingExporter fine(1, 30);
  fine.endResult = 7; // anything but -1 is success
  Run(fine, true);
  EXPECT_EQ(messages(), 0);
}

TEST_F(ExportDriver, OnlyTheWrapFieldsAreSplit) {
  SpcExportSettings settings;
  settings.bShowPartitionNames = 0;
  Settings(settings);
  Add(3, {{SPC_FIELD_NAME, Txt(u"Bolt M12 with washer")}, {SPC_FIELD_NOTE, Txt(u"zinc plated")}});
  // GetWrapFields false: every text may be split.
  RecordingExporter all(1, 30);
  all.widths[u"Name"] = 10;
  all.widths[u"Note"] = 5;
  Run(all);
  // "with washer" is 11 characters: split again; the Note goes under the last Name line.
  EXPECT_EQ(all.Dump(), "sheet 1\n  2: Partition=Parts Name=Bolt M12\n  3: Partition=Parts Name=with\n"
                        "  4: Partition=Parts Name=washer Note=zinc\n  5: Partition=Parts Note=plated\n");
  // Only the Note column may be split: the Name stays on one line.
  RecordingExporter noteOnly(1, 30);
  noteOnly.widths[u"Name"] = 10;
  noteOnly.widths[u"Note"] = 5;
  noteOnly.wrapColumns = {u"Note"};
  Run(noteOnly);
  EXPECT_EQ(noteOnly.Dump(), "sheet 1\n  2: Partition=Parts Name=Bolt M12 with washer Note=zinc\n"
                             "  3: Partition=Parts Note=plated\n");
}

TEST_F(ExportDriver, PreparedTextIsCopiedAtOnce) {
  // PrepareText answers a buffer it reuses; the Name must survive the next call for the Note.
  Add(3, {{SPC_FIELD_NAME, Txt(u"Bolt")}, {SPC_FIELD_NOTE, Txt(u"note")}});
  RecordingExporter exporter(1, 30);
  exporter.prepareSuffix = u"+";
  Run(exporter);
  EXPECT_EQ(exporter.Dump(), "sheet 1\n  2: Name=Parts\n  4: Partition=Parts Name=Bolt+ Note=note+\n");
}
} // namespace export_driver_test
