// The specification grid in a test dialog (control 3004): columns per mode, rows and headings,
// opening and closing, the open headings kept in the specification, typed cells and their checks,
// copy, cut and paste, a pending cut record at the end, byte-field clicks and the document names.
#include "../DraftingStandardWords.h"
#include <gtest/gtest.h>

#include "SpcTableFixture.h"

#include "Editor/SpcColumns.h"
#include "Editor/SpcFieldText.h"
#include "Editor/SpecificationTable.h"
#include "Specification/SpcStyleBlocks.h"

#include "Frame/KySpecificationObject.h"
#include "KYRSpcLeader/KYRSpcLeader.h"
#include "Specification/SpcEqualRecords.h"
#include "Specification/SpcHost.h"
#include "Specification/LinkedFileManager.h"
#include "Specification/SpcSoundness.h"
#include "resource.h"

#include <kywin/testing.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace spc_table_test {

using namespace editor_test;

TEST_F(SpcTable, ColumnsFollowTheStyleAndTheMode) {
  Open(0);
  WCHAR caption[256] = {};
  grid_->GetColumnName(0, caption, 256);
  EXPECT_EQ(std::u16string(caption), u"Special symbol");
  EXPECT_GE(Column(SPC_FIELD_NAME), 1);
  EXPECT_EQ(grid_->FindColumnByKey(SPC_COLUMN_HIDE), -1);
  EXPECT_EQ(grid_->GetColumnKey(999), -1);
  DropGrid();

  // Group type B: the Count field becomes one column per performance, "00", "01", "05".
  spc_ = SpecificationWithStyle(2);
  MObjPtr<ISpecificationStyle> style = StyleOf(spc_);
  while (style->GetPerformanceCount() > 0)
    style->RemovePerformance(0);
  for (int number : {0, 1, 5}) {
    const StylePerformance performance{number, 0};
    style->InsertPerformance(style->GetPerformanceCount(), &performance);
  }
  MakeGrid(2);
  EXPECT_EQ(Column(SPC_FIELD_COUNT), -1);
  const char* names[] = {"00", "01", "05"};
  for (unsigned long i = 0; i < 3; ++i) {
    const int column = grid_->FindColumnByKey(SPC_COLUMN_PERFORMANCE_COUNT + i);
    ASSERT_GE(column, 0);
    grid_->GetColumnName(column, caption, 256);
    EXPECT_EQ(Narrow(caption), names[i]);
  }
  DropGrid();

  // Leader mode: "Hide" after the fixed column and "Count for leader" at the end.
  MakeGrid(3);
  EXPECT_EQ(grid_->GetColumnKey(1), static_cast<long>(SPC_COLUMN_HIDE));
  EXPECT_EQ(grid_->GetColumnKey(grid_->CountColumns() - 1), static_cast<long>(SPC_COLUMN_LEADER_COUNT));
}

TEST_F(SpcTable, ColumnWidthsComeFromTheStyleAndGoBack) {
  Open(0);
  DropGrid();
  MObjPtr<ISpecificationStyle> style = StyleOf(spc_);
  style->SetFieldWidth2(SPC_FIELD_NAME, 1, -1); // no stored width: the default of the Name field
  style->SetFieldWidth2(SPC_FIELD_MARK, 1, 77);
  MakeGrid(0);
  EXPECT_EQ(grid_->GetColumnWidth(Column(SPC_FIELD_NAME)), 240);
  EXPECT_EQ(grid_->GetColumnWidth(Column(SPC_FIELD_MARK)), 77);
  grid_->SetColumnWidth(Column(SPC_FIELD_MARK), 123);
  DropGrid(); // destruction stores the widths
  EXPECT_EQ(style->GetFieldWidth2(SPC_FIELD_MARK, 1), 123);
}

TEST_F(SpcTable, ColumnInfoByFieldAndType) {
  Open(0);
  ColumnDescriptor look;
  ASSERT_TRUE(GetColumnInfo(spc_, SPC_FIELD_NAME, &look));
  EXPECT_EQ(look.nImage, 6);
  EXPECT_EQ(look.nWidth, 240);
  ASSERT_TRUE(GetColumnInfo(spc_, SPC_FIELD_PARTITION, &look));
  EXPECT_EQ(look.nWidth, 85);
  EXPECT_FALSE(GetColumnInfo(spc_, 4242, &look));
  EXPECT_FALSE(GetColumnInfo(nullptr, SPC_FIELD_NAME, &look));
}

TEST_F(SpcTable, HeadingsOpenCloseAndAreRememberedInANewGrid) {
  Open(0);
  const int parts = spc_->GetPartitionId(0);
  const int a = AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(parts)}, {SPC_FIELD_NAME, Text(u"Bolt")}});
  const int b = AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(parts)}, {SPC_FIELD_NAME, Text(u"Nut")}});
  grid_->Reload();
  const int heading = HeadingRow(PartsKey());
  ASSERT_GE(heading, 0);
  EXPECT_EQ(grid_->GetItemImage(heading), SPC_PICTURE_CLOSED);
  EXPECT_EQ(grid_->GetRecordAttributes(heading), 0x07);
  EXPECT_EQ(RowOf(a), -1);
  // Another partition without records shows the empty picture and does not open.
  const int empty = HeadingRow(0xFFFF0000u | static_cast<unsigned int>(spc_->GetPartitionId(1)));
  ASSERT_GE(empty, 0);
  EXPECT_EQ(grid_->GetItemImage(empty), SPC_PICTURE_EMPTY);
  const int rows = grid_->GetItemCount();
  grid_->RecordAction(empty, -1, -1);
  EXPECT_EQ(grid_->GetItemCount(), rows);

  grid_->RecordAction(heading, -1, -1);
  EXPECT_EQ(grid_->GetItemImage(heading), SPC_PICTURE_OPEN);
  EXPECT_EQ(RowOf(a), heading + 1);
  EXPECT_EQ(RowOf(b), heading + 2);
  EXPECT_EQ(Cell(heading + 1, SPC_FIELD_NAME), "Bolt");
  EXPECT_EQ(grid_->GetRowPartitionKey(heading + 2), static_cast<int>(PartsKey()));
  EXPECT_EQ(grid_->GetRecordLinkedData(heading + 1), static_cast<unsigned int>(a));
  DropGrid(); // destruction stores the open headings

  unsigned char bytes[200] = {};
  const int length = spc_->GetNamedData(kOpenedPartitionsName, bytes, sizeof(bytes));
  EXPECT_EQ(ReadOpenedPartitions(bytes, static_cast<size_t>(length)), std::vector<int>{static_cast<int>(PartsKey())});
  EXPECT_EQ(length, 8); // one key and the end marker

  MakeGrid(0);
  const int again = HeadingRow(PartsKey());
  EXPECT_EQ(grid_->GetItemImage(again), SPC_PICTURE_OPEN);
  EXPECT_EQ(RowOf(a), again + 1);
  grid_->RecordAction(again, -1, -1);
  EXPECT_EQ(grid_->GetItemImage(again), SPC_PICTURE_CLOSED);
  EXPECT_EQ(RowOf(a), -1);
}

// A heading marked closed whose record left its partition behind the grid's back opens onto
// nothing: it shows empty, not open, as the editor opened again shows it. Before, it showed open
// over no rows, and Close did not remember it open.
TEST_F(SpcTable, AClosedHeadingWhoseRecordsWentOpensEmpty) {
  Open(0);
  const int a = AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(spc_->GetPartitionId(0))}, {SPC_FIELD_NAME, Text(u"A")}});
  grid_->Reload();
  const int heading = HeadingRow(PartsKey());
  ASSERT_EQ(grid_->GetItemImage(heading), SPC_PICTURE_CLOSED);
  spc_->GetRecord(a)->SetValue(SPC_FIELD_PARTITION, KYRVariant(static_cast<LONG>(spc_->GetPartitionId(1))));
  const int rows = grid_->GetItemCount();
  grid_->RecordAction(heading, -1, -1);
  EXPECT_EQ(grid_->GetItemCount(), rows);
  EXPECT_EQ(grid_->GetItemImage(heading), SPC_PICTURE_EMPTY);
}

// A heading opened and closed above another open one: its records go in and out as a block, the
// rows below keep their records, texts and headings.
TEST_F(SpcTable, AHeadingOpensAndClosesAboveAnotherOpenOne) {
  Open(0);
  const int parts = spc_->GetPartitionId(0), other = spc_->GetPartitionId(1);
  const unsigned int otherKey = 0xFFFF0000u | static_cast<unsigned int>(other);
  const int a = AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(parts)}, {SPC_FIELD_NAME, Text(u"Bolt")}});
  const int b = AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(parts)}, {SPC_FIELD_NAME, Text(u"Nut")}});
  const int c = AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(other)}, {SPC_FIELD_NAME, Text(u"Washer")}});
  const int d = AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(other)}, {SPC_FIELD_NAME, Text(u"Pin")}});
  grid_->Reload();
  ASSERT_LT(HeadingRow(PartsKey()), HeadingRow(otherKey));
  grid_->RecordAction(HeadingRow(otherKey), -1, -1);
  const int rows = grid_->GetItemCount();
  const int heading = HeadingRow(PartsKey());
  const int belowBefore = HeadingRow(otherKey);
  grid_->RecordAction(heading, -1, -1);
  EXPECT_EQ(grid_->GetItemCount(), rows + 2);
  EXPECT_EQ(RowOf(a), heading + 1);
  EXPECT_EQ(RowOf(b), heading + 2);
  EXPECT_EQ(Cell(heading + 2, SPC_FIELD_NAME), "Nut");
  const int below = HeadingRow(otherKey);
  EXPECT_EQ(below, belowBefore + 2);
  EXPECT_EQ(grid_->GetItemImage(below), SPC_PICTURE_OPEN);
  EXPECT_EQ(RowOf(c), below + 1);
  EXPECT_EQ(RowOf(d), below + 2);
  EXPECT_EQ(Cell(below + 1, SPC_FIELD_NAME), "Washer");
  EXPECT_EQ(grid_->GetRecordLinkedData(below + 2), static_cast<unsigned int>(d));
  EXPECT_EQ(grid_->GetRowPartitionKey(below + 2), static_cast<int>(otherKey));

  grid_->RecordAction(heading, -1, -1);
  EXPECT_EQ(grid_->GetItemCount(), rows);
  EXPECT_EQ(grid_->GetItemImage(heading), SPC_PICTURE_CLOSED);
  EXPECT_EQ(RowOf(a), -1);
  EXPECT_EQ(RowOf(b), -1);
  EXPECT_EQ(HeadingRow(otherKey), below - 2);
  EXPECT_EQ(RowOf(c), below - 1);
  EXPECT_EQ(Cell(below - 1, SPC_FIELD_NAME), "Washer");
  EXPECT_EQ(Cell(below, SPC_FIELD_NAME), "Pin");
  EXPECT_EQ(grid_->GetRecordAttributes(below - 2), grid_->GetRecordAttributes(heading));
  EXPECT_EQ(grid_->GetRowPartitionKey(below), static_cast<int>(otherKey));
}

TEST_F(SpcTable, OpenedPartitionsReadStopsAtTheMarkerTheLimitOrTheEnd) {
  auto bytesOf = [](const std::vector<int>& keys, size_t cut) {
    std::vector<unsigned char> out;
    for (int key : keys)
      for (int b = 0; b < 4; ++b)
        out.push_back(static_cast<unsigned char>(static_cast<unsigned>(key) >> (8 * b)));
    out.resize(std::min(out.size(), cut));
    return out;
  };
  struct Case {
    std::vector<int> keys;
    size_t cut;
    size_t expected;
  } cases[] = {
      {{1, 2, kOpenedPartitionsEnd, 3}, 100, 2}, // the marker ends it
      {{1, 2, 3}, 100, 3},                       // no marker: the data's end
      {{1, 2, 3}, 10, 2},                        // a cut value is not read
      {std::vector<int>(60, 7), 1000, 49},       // at most 49
      {{}, 0, 0},
  };
  for (const Case& c : cases) {
    const std::vector<unsigned char> bytes = bytesOf(c.keys, c.cut);
    EXPECT_EQ(ReadOpenedPartitions(bytes.data(), bytes.size()).size(), c.expected);
  }
  EXPECT_TRUE(ReadOpenedPartitions(nullptr, 8).empty());
}

TEST_F(SpcTable, APositionOfZeroOrLessShowsAnEmptyCellWhereANumberStood) {
  Open(0);
  const int a = AddRecord(spc_, {{SPC_FIELD_POSITION, Int(4)}, {SPC_FIELD_NAME, Text(u"A")}});
  grid_->Reload();
  const int row = RowOf(a);
  ASSERT_GE(row, 0);
  EXPECT_EQ(Cell(row, SPC_FIELD_POSITION), "4");
  for (const LONG position : {0, -1, 6, -5}) {
    SCOPED_TRACE(position);
    spc_->GetRecord(a)->SetValue(SPC_FIELD_POSITION, Int(position));
    grid_->FillRow(row);
    EXPECT_EQ(Cell(row, SPC_FIELD_POSITION), position > 0 ? std::to_string(position) : "");
  }
}

TEST_F(SpcTable, PositionEditsAreCheckedAndRenumberSharedPositions) {
  Open(0);
  const int a = AddRecord(spc_, {{SPC_FIELD_POSITION, Int(3)}, {SPC_FIELD_NAME, Text(u"A")}});
  const int b = AddRecord(spc_, {{SPC_FIELD_POSITION, Int(3)}, {SPC_FIELD_NAME, Text(u"B")}});
  const int c = AddRecord(spc_, {{SPC_FIELD_POSITION, Int(5)}, {SPC_FIELD_NAME, Text(u"C")}});
  grid_->Reload();
  const int row = RowOf(a);
  ASSERT_GE(row, 0);
  Boxes();
  Type(row, SPC_FIELD_POSITION, u"0");
  EXPECT_EQ(Boxes(), std::vector<std::u16string>{u"Set positive position number"});
  EXPECT_EQ(Cell(row, SPC_FIELD_POSITION), "3");
  EXPECT_EQ(Value(a, SPC_FIELD_POSITION).GetInt(), 3);
  EXPECT_TRUE(dialog_.Take().empty()); // a refusal tells the dialog nothing

  Type(row, SPC_FIELD_POSITION, u"5");
  EXPECT_EQ(Boxes(), std::vector<std::u16string>{u"Record with such position number already exist"});
  EXPECT_EQ(Value(a, SPC_FIELD_POSITION).GetInt(), 3);

  Type(row, SPC_FIELD_POSITION, u"7");
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(Value(a, SPC_FIELD_POSITION).GetInt(), 7);
  EXPECT_EQ(Value(b, SPC_FIELD_POSITION).GetInt(), 7); // the shared Position moves along
  EXPECT_EQ(Value(c, SPC_FIELD_POSITION).GetInt(), 5);
  EXPECT_EQ(Cell(RowOf(b), SPC_FIELD_POSITION), "7");
  EXPECT_EQ(dialog_.Take(), std::vector<std::string>{"afteredit " + std::to_string(row) + "," +
                                                     std::to_string(Column(SPC_FIELD_POSITION))});
}

TEST_F(SpcTable, PerformanceEditsAreCheckedAndBasePerformanceAsksFirst) {
  Open(1);
  const int a = AddRecord(spc_, {{SPC_FIELD_POSITION, Int(4)}, {SPC_FIELD_PERFORMANCE, Int(0)}});
  const int b = AddRecord(spc_, {{SPC_FIELD_POSITION, Int(4)}, {SPC_FIELD_PERFORMANCE, Int(1)}});
  grid_->Reload();
  const int row = RowOf(a);
  ASSERT_GE(row, 0);
  Boxes();
  Type(row, SPC_FIELD_PERFORMANCE, u"abc"); // never the base performance by accident
  EXPECT_EQ(Boxes(),
            std::vector<std::u16string>{u"Performance not found. Open specification dialog and add performance"});
  EXPECT_EQ(Value(a, SPC_FIELD_PERFORMANCE).GetInt(), 0);
  Type(row, SPC_FIELD_PERFORMANCE, u"9");
  EXPECT_EQ(Boxes().size(), 1u);
  Type(row, SPC_FIELD_PERFORMANCE, u"01");
  EXPECT_EQ(Boxes(), std::vector<std::u16string>{u"Performance with such number already exist"});
  EXPECT_EQ(Value(a, SPC_FIELD_PERFORMANCE).GetInt(), 0);

  kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDNO);
  Type(row, SPC_FIELD_PERFORMANCE, u"Base perf.");
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Value(a, SPC_FIELD_PERFORMANCE).GetInt(), 0);
  EXPECT_NE(spc_->GetRecord(b), nullptr);
  EXPECT_EQ(Cell(row, SPC_FIELD_PERFORMANCE), "00");

  kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDYES);
  Type(RowOf(a), SPC_FIELD_PERFORMANCE, u"Base perf.");
  EXPECT_EQ(Value(a, SPC_FIELD_PERFORMANCE).GetInt(), -1);
  EXPECT_EQ(spc_->GetRecord(b), nullptr);
  EXPECT_EQ(RowOf(b), -1);
}

// The user's way, through the layer's testing API as a kyhost `ui` line plays it: a click on the
// cell, a double click opens the grid's own text editor, the text is set and Enter ends it.
TEST_F(SpcTable, TheUserTypesAPositionIntoTheCellEditor) {
  Open(0);
  const int a = AddRecord(spc_, {{SPC_FIELD_POSITION, Int(3)}, {SPC_FIELD_NAME, Text(u"A")}});
  grid_->Reload();
  const int row = RowOf(a);
  auto play = [this](const std::string& line, bool onGrid) {
    kywin::UiParse parsed = kywin::ParseUi(line);
    ASSERT_TRUE(parsed.action) << parsed.error;
    if (onGrid)
      parsed.action->target.window = grid_->m_hWnd;
    kywin::QueueUi(*parsed.action);
    kywin::PumpUi();
  };
  const std::string cell = "cell 1/1 " + std::to_string(row) + " " + std::to_string(Column(SPC_FIELD_POSITION));
  Boxes();
  kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDOK);
  play(cell, true);
  play("dblclick 1/1", true);
  play("set focus 0", false);
  play("key enter", false);
  EXPECT_EQ(Boxes(), std::vector<std::u16string>{u"Set positive position number"});
  EXPECT_EQ(Value(a, SPC_FIELD_POSITION).GetInt(), 3);
  EXPECT_EQ(Cell(row, SPC_FIELD_POSITION), "3");
  play("dblclick 1/1", true);
  play("set focus 12", false);
  play("key enter", false);
  EXPECT_EQ(Value(a, SPC_FIELD_POSITION).GetInt(), 12);
  EXPECT_EQ(Cell(row, SPC_FIELD_POSITION), "12");
}

TEST_F(SpcTable, TypedNumbersThatDoNotReadKeepTheStoredValue) {
  Open(0);
  const int a = AddRecord(spc_, {{SPC_FIELD_COUNT, Int(4)}, {SPC_FIELD_MASS, KYRVariant(2.5)}});
  grid_->Reload();
  const int row = RowOf(a);
  struct Case {
    int field;
    const char16_t* text;
    const char* shown;
  } cases[] = {
      {SPC_FIELD_COUNT, u"abc", "4"},
      {SPC_FIELD_COUNT, u"12x", "4"},
      {SPC_FIELD_MASS, u"1,2,3", "2.5"},
      {SPC_FIELD_MASS, u"e5", "2.5"},
      // Numbers past a double's range read as no number, not as a value the record then refuses.
      {SPC_FIELD_COUNT, u" 8E8814", "4"},
      {SPC_FIELD_MASS, u"-1e999", "2.5"},
      {SPC_FIELD_MASS, u"1e-999", "2.5"},
  };
  for (const Case& c : cases) {
    Type(row, c.field, c.text);
    EXPECT_EQ(Cell(row, c.field), c.shown) << Narrow(c.text);
  }
  EXPECT_EQ(Value(a, SPC_FIELD_COUNT).GetInt(), 4);
  EXPECT_DOUBLE_EQ(Value(a, SPC_FIELD_MASS).GetDouble(), 2.5);
  EXPECT_EQ(Value(a, SPC_FIELD_FLAGS).GetInt() & 0x100, 0); // nothing was stored, no hand-set mass
  Type(row, SPC_FIELD_MASS, u" 1,5e1 ");
  EXPECT_DOUBLE_EQ(Value(a, SPC_FIELD_MASS).GetDouble(), 15.0);
  EXPECT_EQ(Value(a, SPC_FIELD_FLAGS).GetInt() & 0x100, 0x100);
  Type(row, SPC_FIELD_COUNT, u"");
  EXPECT_TRUE(Value(a, SPC_FIELD_COUNT).IsEmpty()); // an empty text still clears the number
}

TEST_F(SpcTable, NamesAndMarksGoToTheHostListsNewestFirst) {
  Open(0);
  const int a = AddRecord(spc_, {{SPC_FIELD_NAME, Text(u"x")}});
  grid_->Reload();
  const int row = RowOf(a);
  for (int i = 0; i < 25; ++i) {
    const std::u16string mark = u"M" + std::u16string(1, static_cast<char16_t>(u'A' + i));
    Type(row, SPC_FIELD_MARK, mark.c_str());
  }
  Type(row, SPC_FIELD_MARK, u"MC"); // an older value comes first again, once
  std::vector<std::string> list;
  for (int i = 0;; ++i) {
    KyrStringW value;
    if (FAILED(gpKyContext->readProfileValue(u"Specification", u"SymbolUnclassified", i, &value)))
      break;
    list.push_back(Narrow(static_cast<const WCHAR*>(value)));
  }
  ASSERT_EQ(list.size(), 20u);
  EXPECT_EQ(list[0], "MC");
  EXPECT_EQ(list[1], "MY");
  EXPECT_EQ(list[19], "MG");
}

TEST_F(SpcTable, CopyAndPasteCarryEveryValueByColumnKey) {
  Open(0);
  SpcExportSettings settings;
  settings.nMassDigits = 2;
  StyleOf(spc_)->SetExportBlock(SPC_EXPORT_BLOCK_SETTINGS, &settings, sizeof(settings));
  const int a = AddRecord(spc_, {{SPC_FIELD_POSITION, Int(8)},
                                 {SPC_FIELD_NAME, Text(u"Shaft")},
                                 {SPC_FIELD_MARK, Text(u"SH-1")},
                                 {SPC_FIELD_COUNT, Int(3)},
                                 {SPC_FIELD_MASS, KYRVariant(1.23456789)},
                                 {SPC_FIELD_NOTE, Text(u"n")}});
  grid_->Reload();
  const int row = RowOf(a);
  EXPECT_EQ(Cell(row, SPC_FIELD_MASS), "1.23");
  grid_->SelectItem(row, -1);
  grid_->OnCopyRecord();
  // The columns are laid out again in another order before the paste.
  MObjPtr<ISpecificationStyle> style = StyleOf(spc_);
  style->MoveField(0, style->FindFieldIndex(SPC_FIELD_MASS));
  grid_->Reload();
  grid_->SelectItem(RowOf(a), -1);
  grid_->OnPasteRecord();
  int pasted = -1;
  for (int r = 0; r < grid_->GetItemCount(); ++r)
    if (grid_->GetRowRecordId(r) > 0 && grid_->GetRowRecordId(r) != a)
      pasted = grid_->GetRowRecordId(r);
  ASSERT_GT(pasted, 0);
  for (int field : {SPC_FIELD_NAME, SPC_FIELD_MARK, SPC_FIELD_COUNT, SPC_FIELD_MASS, SPC_FIELD_NOTE})
    EXPECT_EQ(Value(pasted, field), Value(a, field)) << field;
  EXPECT_EQ(Value(pasted, SPC_FIELD_POSITION).GetInt(), -1);
  EXPECT_FALSE(spc_->IsRecordLinked(pasted));
}

TEST_F(SpcTable, CutAndPasteKeepsTheRecordAndAPendingCutGoesAtTheEnd) {
  Open(0);
  const int a = AddRecord(spc_, {{SPC_FIELD_NAME, Text(u"A")}});
  const int b = AddRecord(spc_, {{SPC_FIELD_NAME, Text(u"B")}});
  grid_->Reload();
  grid_->SelectItem(RowOf(a), -1);
  grid_->OnCutRecord();
  EXPECT_EQ(RowOf(a), -1);
  EXPECT_EQ(grid_->GetCutRecord(), a);
  EXPECT_NE(spc_->GetRecord(a), nullptr); // still in the specification meanwhile
  grid_->SelectItem(RowOf(b), -1);
  grid_->OnPasteRecord();
  EXPECT_GE(RowOf(a), 0);
  EXPECT_EQ(grid_->GetRecordLinkedData(RowOf(a)), static_cast<unsigned int>(a));
  EXPECT_EQ(grid_->GetCutRecord(), -1);

  // A cut that is never pasted: the record goes with the grid, its links with it.
  ObjectLink link;
  link.key = KYRVariant(LONG{77});
  ObjectLinkItem item;
  item.nRecordId = b;
  link.items.Add(item);
  spc_->SetObjectLink(link);
  grid_->SelectItem(RowOf(b), -1);
  grid_->OnCutRecord();
  dialog_.Take();
  DropGrid();
  EXPECT_EQ(spc_->GetRecord(b), nullptr);
  ObjectLink after;
  ASSERT_TRUE(spc_->GetObjectLink(link.key, after));
  EXPECT_EQ(after.items.GetSize(), 0);
  EXPECT_EQ(dialog_.Take(), std::vector<std::string>{"deleted " + std::to_string(b) + ",0"});
}

// A cut record deleted behind the grid's back (another editor of the same specification): Paste
// does not bring back a row for it, but pastes the clipboard's texts as a new record.
TEST_F(SpcTable, PasteNeverShowsACutRecordThatIsGone) {
  Open(0);
  const int a = AddRecord(spc_, {{SPC_FIELD_NAME, Text(u"A")}});
  const int b = AddRecord(spc_, {{SPC_FIELD_NAME, Text(u"B")}});
  grid_->Reload();
  grid_->SelectItem(RowOf(a), -1);
  grid_->OnCutRecord();
  ASSERT_EQ(grid_->GetCutRecord(), a);
  ASSERT_TRUE(spc_->DeleteRecord(a));
  grid_->SelectItem(RowOf(b), -1);
  grid_->OnPasteRecord();
  EXPECT_EQ(RowOf(a), -1);
  EXPECT_EQ(grid_->GetCutRecord(), -1);
  KyrIntArray all;
  spc_->GetRecordIds(all, SPC_LIST_ALL, 0);
  ASSERT_EQ(all.GetSize(), 2);
  const int pasted = all[0] == b ? all[1] : all[0];
  ASSERT_GE(RowOf(pasted), 0);
  EXPECT_EQ(Cell(RowOf(pasted), SPC_FIELD_NAME), "A");
  EXPECT_EQ(Narrow(static_cast<const WCHAR*>(Value(pasted, SPC_FIELD_NAME).ToString())), "A");
}

TEST_F(SpcTable, DeleteAsksWithTheRecordsTexts) {
  Open(0);
  const int a =
      AddRecord(spc_, {{SPC_FIELD_POSITION, Int(2)}, {SPC_FIELD_MARK, Text(u"K")}, {SPC_FIELD_NAME, Text(u"Pin#x")}});
  grid_->Reload();
  grid_->SelectItem(RowOf(a), -1);
  Boxes();
  kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDNO);
  grid_->DeleteRecord();
  EXPECT_EQ(Boxes(), std::vector<std::u16string>{u"Delete record pos. 2  (K, Pin)?"});
  EXPECT_NE(spc_->GetRecord(a), nullptr);
  kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDYES);
  grid_->DeleteRecord();
  EXPECT_EQ(spc_->GetRecord(a), nullptr);
  EXPECT_EQ(RowOf(a), -1);
}

// Group B deletes a row's item, as the row shows it: records without Name, Mark and Position are
// listed as equal but keep a row each, and Delete on one takes that record alone (it took every
// such record of the section). No row is left naming a record that is gone.
TEST_F(SpcTable, GroupBDeletesTheRowsItemAsTheRowShowsIt) {
  Open(2);
  const int parts = spc_->GetPartitionId(0);
  const int a = AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(parts)}});
  const int b = AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(parts)}, {SPC_FIELD_NAME, Text(u"Nut")}});
  const int c = AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(parts)}});
  grid_->Reload();
  const int heading = HeadingRow(PartsKey());
  grid_->RecordAction(heading, -1, -1);
  ASSERT_GE(RowOf(a), 0);
  ASSERT_GE(RowOf(c), 0) << "both equal records are on show";
  grid_->SelectItem(RowOf(a), -1);
  grid_->DeleteRecord();
  EXPECT_EQ(spc_->GetRecord(a), nullptr);
  EXPECT_NE(spc_->GetRecord(c), nullptr);
  EXPECT_GE(RowOf(c), 0);
  EXPECT_NE(spc_->GetRecord(b), nullptr);
  for (int row = 0; row < grid_->GetItemCount(); ++row) {
    const int id = grid_->GetRowRecordId(row);
    EXPECT_TRUE(id == -1 || spc_->GetRecord(id) != nullptr) << "row " << row << " names deleted record " << id;
  }
  EXPECT_GE(RowOf(b), 0);
}

// A cut record is deleted when the next cut takes its place. In group B the records equal to it
// were not cut: they keep their rows, and the records, while the cut is pending and after it.
TEST_F(SpcTable, GroupBPendingCutGoesAloneAndTheEqualRecordsKeepTheirRows) {
  Open(2);
  const int parts = spc_->GetPartitionId(0);
  const int a = AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(parts)}});
  const int b = AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(parts)}, {SPC_FIELD_NAME, Text(u"Nut")}});
  const int c = AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(parts)}});
  grid_->Reload();
  grid_->RecordAction(HeadingRow(PartsKey()), -1, -1);
  ASSERT_GE(RowOf(a), 0);
  ASSERT_GE(RowOf(c), 0) << "both equal records are on show";
  grid_->SelectItem(RowOf(a), -1);
  grid_->OnCutRecord();
  EXPECT_NE(spc_->GetRecord(a), nullptr) << "a cut record stays until it is pasted or replaced";
  EXPECT_EQ(RowOf(a), -1);
  EXPECT_GE(RowOf(c), 0) << "c was not cut";
  ASSERT_GE(RowOf(b), 0);
  grid_->SelectItem(RowOf(b), -1);
  grid_->OnCutRecord();
  EXPECT_EQ(spc_->GetRecord(a), nullptr);
  EXPECT_NE(spc_->GetRecord(c), nullptr) << "the pending cut goes alone";
  EXPECT_GE(RowOf(c), 0);
  EXPECT_NE(spc_->GetRecord(b), nullptr);
  for (int row = 0; row < grid_->GetItemCount(); ++row) {
    const int id = grid_->GetRowRecordId(row);
    EXPECT_TRUE(id == -1 || spc_->GetRecord(id) != nullptr) << "row " << row << " names deleted record " << id;
  }
}

// A typed Performance moves the record under another performance's section. Its partition heading
// there, shown while that section was open, was marked empty, which does not open: the record
// could be reached only by closing and opening the performance again. It is marked closed, and
// opens onto the record.
TEST_F(SpcTable, ARecordATypedPerformanceMovesUnderAnEmptyHeadingCanBeOpenedThere) {
  Open(1);
  MObjPtr<ISpecificationStyle> style = StyleOf(spc_);
  // Performance 01, which the typed text names.
  StylePerformance performance{};
  for (int i = 0; i < style->GetPerformanceCount() && performance.nNumber != 1; ++i)
    style->GetPerformance(i, &performance);
  ASSERT_EQ(performance.nNumber, 1);
  const int parts = spc_->GetPartitionId(0);
  const int a = AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(parts)}, {SPC_FIELD_NAME, Text(u"Pin")}});
  grid_->Reload();
  grid_->RecordAction(HeadingRow(0xFFFFFFFFu), -1, -1);
  grid_->RecordAction(HeadingRow(PartsKey()), -1, -1);
  const unsigned int other = static_cast<unsigned int>(performance.nNumber) * 65536u + 0xFFFFu;
  ASSERT_GE(HeadingRow(other), 0);
  grid_->RecordAction(HeadingRow(other), -1, -1);
  const unsigned int there = (static_cast<unsigned int>(performance.nNumber) << 16) | static_cast<unsigned int>(parts);
  ASSERT_GE(HeadingRow(there), 0);
  EXPECT_EQ(grid_->GetItemImage(HeadingRow(there)), SPC_PICTURE_EMPTY);
  ASSERT_GE(RowOf(a), 0);
  Boxes();
  Type(RowOf(a), SPC_FIELD_PERFORMANCE, u"01");
  ASSERT_EQ(Boxes(), std::vector<std::u16string>{});
  ASSERT_EQ(Value(a, SPC_FIELD_PERFORMANCE).GetInt(), performance.nNumber);
  EXPECT_EQ(RowOf(a), -1) << "the record left the permanent section";
  EXPECT_EQ(grid_->GetItemImage(HeadingRow(there)), SPC_PICTURE_CLOSED);
  grid_->RecordAction(HeadingRow(there), -1, -1);
  EXPECT_EQ(RowOf(a), HeadingRow(there) + 1);
}

// "Add record" on the plain label "Alternating performance data" of group type A: the menu, the
// tool bar (both the command 32775), Ctrl+Enter, and the commands that add a record for what they
// bring (a PDM item, a material) all end in the grid's insert, which refuses the label. The fault
// it avoids: the record took the partition of the heading above the label, its row went after the
// label, and opening that heading showed the record a second time.
TEST_F(SpcTable, AddRecordOnThePlainLabelRowIsRefusedEveryWay) {
  enum Way { kMenu, kKey, kInsert };
  const struct {
    const char* what;
    Way way;
  } ways[] = {{"menu and tool bar: command 32775", kMenu}, {"Ctrl+Enter", kKey}, {"the grid's insert", kInsert}};
  for (const auto& w : ways) {
    SCOPED_TRACE(w.what);
    Open(1);
    ASSERT_GT(StyleOf(spc_)->GetPerformanceCount(), 0) << "the label shows with performances only";
    const int parts = spc_->GetPartitionId(0);
    AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(parts)}, {SPC_FIELD_NAME, Text(u"Pin")}});
    grid_->Reload();
    // "Permanent performance data" opened, and its first partition under it.
    grid_->RecordAction(HeadingRow(0xFFFFFFFFu), -1, -1);
    const int sub = HeadingRow(PartsKey());
    ASSERT_GE(sub, 0);
    grid_->RecordAction(sub, -1, -1);
    int label = -1;
    for (int r = 0; r < grid_->GetItemCount(); ++r)
      if (grid_->GetRecordAttributes(r) == 0x0E)
        label = r;
    ASSERT_GE(label, 0);
    const int rows = grid_->GetItemCount();
    KyrIntArray before;
    spc_->GetRecordIds(before, SPC_LIST_ALL, 0);
    grid_->SelectItem(label, -1);
    dialog_.Take();
    switch (w.way) {
    case kMenu: grid_->SendMessage(WM_COMMAND, ID_CMD_ADD_RECORD, 0); break;
    case kKey:
      grid_->SetFocus();
      kywin::SetKeyHeld(VK_CONTROL, true);
      grid_->SendMessage(WM_KEYDOWN, VK_RETURN, 1);
      kywin::SetKeyHeld(VK_CONTROL, false);
      break;
    case kInsert: EXPECT_EQ(grid_->OnInsertRecord(), -1); break;
    }
    KyrIntArray after;
    spc_->GetRecordIds(after, SPC_LIST_ALL, 0);
    EXPECT_EQ(after.GetSize(), before.GetSize()) << "no record made";
    EXPECT_EQ(grid_->GetItemCount(), rows) << "no row made";
    for (const std::string& seen : dialog_.Take())
      EXPECT_NE(seen.rfind("inserted", 0), 0u) << seen;
    // The same command on the partition's heading still adds a record there.
    grid_->SelectItem(HeadingRow(PartsKey()), -1);
    grid_->SendMessage(WM_COMMAND, ID_CMD_ADD_RECORD, 0);
    spc_->GetRecordIds(after, SPC_LIST_ALL, 0);
    EXPECT_EQ(after.GetSize(), before.GetSize() + 1);
    // No record shows twice.
    std::set<int> shown;
    for (int r = 0; r < grid_->GetItemCount(); ++r) {
      if (grid_->GetRowRecordId(r) != -1) {
        EXPECT_TRUE(shown.insert(grid_->GetRowRecordId(r)).second) << "record twice, row " << r;
      }
    }
    DropGrid();
    dialog_.DestroyWindow();
  }
}

TEST_F(SpcTable, InsertMakesARecordInTheSelectedPartition) {
  Open(0);
  const int parts = spc_->GetPartitionId(0);
  AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(parts)}, {SPC_FIELD_NAME, Text(u"A")}});
  grid_->Reload();
  const int heading = HeadingRow(PartsKey());
  grid_->RecordAction(heading, -1, -1);
  grid_->SelectItem(heading + 1, -1);
  dialog_.Take();
  const int row = grid_->OnInsertRecord();
  ASSERT_GE(row, 0);
  const int id = grid_->GetRowRecordId(row);
  EXPECT_EQ(Value(id, SPC_FIELD_PARTITION).GetInt(), parts);
  EXPECT_EQ(Value(id, SPC_FIELD_POSITION).GetInt(), -1);
  EXPECT_EQ(dialog_.Take().front(), "inserted " + std::to_string(id) + ",0");
}

// The order the user gives the rows of a section (Move down, a paste before a row or on the open
// heading) is what Close stores as the records' SortOrder, so that the editor opened again, and
// every export, shows it. Before, Close stored an order only where no record of the section had
// one yet: the records came back in their old order.
TEST_F(SpcTable, TheOrderTheUserGaveTheRowsIsStoredAndShownAgain) {
  enum Way { kMoveDown, kPasteOnRow, kPasteOnHeading };
  const struct {
    const char* what;
    int type;
    Way way;
  } cases[] = {{"Move down", 0, kMoveDown},
               {"Bushing cut and pasted on Axle", 0, kPasteOnRow},
               {"Bushing cut and pasted on the open heading", 0, kPasteOnHeading},
               {"group B: Move down", 2, kMoveDown},
               {"group B: Bushing cut and pasted on the open heading", 2, kPasteOnHeading}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Open(c.type);
    const int parts = spc_->GetPartitionId(0);
    const int axle = AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(parts)}, {SPC_FIELD_NAME, Text(u"Axle")}});
    const int bushing = AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(parts)}, {SPC_FIELD_NAME, Text(u"Bushing")}});
    grid_->Reload();
    grid_->RecordAction(HeadingRow(PartsKey()), -1, -1);
    const int heading = HeadingRow(PartsKey());
    ASSERT_EQ(RowOf(axle), heading + 1);
    ASSERT_EQ(RowOf(bushing), heading + 2);
    switch (c.way) {
    case kMoveDown:
      grid_->SelectItem(RowOf(axle), -1);
      grid_->SendMessage(WM_COMMAND, 32777, 0);
      break;
    case kPasteOnRow:
    case kPasteOnHeading:
      grid_->SelectItem(RowOf(bushing), -1);
      grid_->OnCutRecord();
      grid_->SelectItem(c.way == kPasteOnRow ? RowOf(axle) : HeadingRow(PartsKey()), -1);
      grid_->OnPasteRecord();
      break;
    }
    EXPECT_EQ(RowOf(bushing), heading + 1);
    EXPECT_EQ(RowOf(axle), heading + 2);
    DropGrid();
    EXPECT_EQ(Value(bushing, SPC_FIELD_SORT_ORDER).GetInt(), 1);
    EXPECT_EQ(Value(axle, SPC_FIELD_SORT_ORDER).GetInt(), 2);
    MakeGrid(c.type);
    const int again = HeadingRow(PartsKey());
    EXPECT_EQ(grid_->GetItemImage(again), SPC_PICTURE_OPEN);
    EXPECT_EQ(RowOf(bushing), again + 1);
    EXPECT_EQ(RowOf(axle), again + 2);
    DropGrid();
    dialog_.DestroyWindow();
  }
}

// A record dropped on an open heading stands right after it, first of its section, and is stored
// there. Before, it took the place its SortOrder from the other section gave it (W, second of its
// section, landed after B, the second of Parts).
TEST_F(SpcTable, AMoveOntoAnOpenHeadingPutsTheRecordFirstUnderIt) {
  Open(0);
  const int parts = spc_->GetPartitionId(0);
  const int standard = spc_->GetPartitionId(1);
  std::vector<int> ids;
  int order = 0;
  for (const char16_t* name : {u"A", u"B", u"C"})
    ids.push_back(AddRecord(
        spc_, {{SPC_FIELD_PARTITION, Int(parts)}, {SPC_FIELD_NAME, Text(name)}, {SPC_FIELD_SORT_ORDER, Int(++order)}}));
  order = 0;
  for (const char16_t* name : {u"V", u"W"})
    ids.push_back(AddRecord(
        spc_,
        {{SPC_FIELD_PARTITION, Int(standard)}, {SPC_FIELD_NAME, Text(name)}, {SPC_FIELD_SORT_ORDER, Int(++order)}}));
  const int w = ids.back();
  grid_->Reload();
  grid_->RecordAction(HeadingRow(0xFFFF0000u | static_cast<unsigned int>(standard)), -1, -1);
  grid_->RecordAction(HeadingRow(PartsKey()), -1, -1);
  grid_->MoveRecord(RowOf(w), HeadingRow(PartsKey()), 0);
  auto names = [&] {
    std::vector<std::string> shown;
    for (int r = HeadingRow(PartsKey()) + 1; r < grid_->GetItemCount() && grid_->GetRowRecordId(r) != -1; ++r)
      shown.push_back(Cell(r, SPC_FIELD_NAME));
    return shown;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"W", "A", "B", "C"}));
  EXPECT_EQ(grid_->GetSelectedItem(), RowOf(w));
  EXPECT_EQ(Value(w, SPC_FIELD_PARTITION).GetInt(), parts);
  DropGrid();
  EXPECT_EQ(Value(w, SPC_FIELD_SORT_ORDER).GetInt(), 1);
  MakeGrid(0);
  EXPECT_EQ(names(), (std::vector<std::string>{"W", "A", "B", "C"}));
}

// Group type A: a performance heading's key (number × 0x10000 + 0xFFFF) names no partition. Add
// record there (the menu, Ctrl+Enter, the grid's insert, a paste of a copy) made a record of
// Partition 65535, a partition the style lacks, shown above the headings. Mend: the key's low half
// is read as signed, as a move reads it. On the closed heading no record and no row are made (the
// insert answers -2 and the heading stays closed), on the open one none either; a pending cut
// pasted there keeps its partition and takes the performance, as a move onto the heading does.
TEST_F(SpcTable, APerformanceHeadingTakesNoNewRecordAndAPasteThereKeepsThePartition) {
  enum Way { kMenu, kKey, kInsert, kPasteCopy, kPasteCut };
  const struct {
    const char* what;
    Way way;
    bool open;
  } ways[] = {{"menu and tool bar: command 32775", kMenu, false},
              {"Ctrl+Enter", kKey, false},
              {"the grid's insert", kInsert, false},
              {"the grid's insert on the open heading", kInsert, true},
              {"a paste of a copy", kPasteCopy, false},
              {"a paste of a cut", kPasteCut, false},
              {"a paste of a cut on the open heading", kPasteCut, true}};
  for (const auto& w : ways) {
    SCOPED_TRACE(w.what);
    Open(1);
    MObjPtr<ISpecificationStyle> style = StyleOf(spc_);
    ASSERT_GT(style->GetPerformanceCount(), 0);
    StylePerformance performance{};
    style->GetPerformance(0, &performance);
    const unsigned int key = static_cast<unsigned int>(performance.nNumber) * 65536u + 0xFFFFu;
    const int standard = spc_->GetPartitionId(1);
    const int flange = AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(standard)}, {SPC_FIELD_NAME, Text(u"Flange")}});
    grid_->Reload();
    grid_->RecordAction(HeadingRow(0xFFFFFFFFu), -1, -1);
    grid_->RecordAction(HeadingRow(0xFFFF0000u | static_cast<unsigned int>(standard)), -1, -1);
    if (w.open)
      grid_->RecordAction(HeadingRow(key), -1, -1);
    if (w.way == kPasteCopy || w.way == kPasteCut) {
      grid_->SelectItem(RowOf(flange), -1);
      if (w.way == kPasteCopy)
        grid_->OnCopyRecord();
      else
        grid_->OnCutRecord();
    }
    KyrIntArray before;
    spc_->GetRecordIds(before, SPC_LIST_ALL, 0);
    const int heading = HeadingRow(key);
    ASSERT_GE(heading, 0);
    const int rows = grid_->GetItemCount();
    grid_->SelectItem(heading, -1);
    dialog_.Take();
    switch (w.way) {
    case kMenu: grid_->SendMessage(WM_COMMAND, ID_CMD_ADD_RECORD, 0); break;
    case kKey:
      grid_->SetFocus();
      kywin::SetKeyHeld(VK_CONTROL, true);
      grid_->SendMessage(WM_KEYDOWN, VK_RETURN, 1);
      kywin::SetKeyHeld(VK_CONTROL, false);
      break;
    case kInsert: EXPECT_EQ(grid_->OnInsertRecord(), w.open ? -1 : -2); break;
    case kPasteCopy:
    case kPasteCut: grid_->OnPasteRecord(); break;
    }
    KyrIntArray after;
    spc_->GetRecordIds(after, SPC_LIST_ALL, 0);
    EXPECT_EQ(after.GetSize(), before.GetSize()) << "no record made";
    for (int i = 0; i < after.GetSize(); ++i) {
      const int partition = Value(after[i], SPC_FIELD_PARTITION).GetInt();
      EXPECT_TRUE(partition == -1 || style->FindPartitionIndex(partition) >= 0) << partition;
    }
    EXPECT_EQ(grid_->GetItemImage(HeadingRow(key)), w.open ? SPC_PICTURE_OPEN : SPC_PICTURE_CLOSED);
    if (w.way == kPasteCut) {
      EXPECT_EQ(Value(flange, SPC_FIELD_PARTITION).GetInt(), standard) << "its own partition kept";
      EXPECT_EQ(Value(flange, SPC_FIELD_PERFORMANCE).GetInt(), performance.nNumber);
      EXPECT_EQ(RowOf(flange), -1) << "its section under the heading is closed";
      if (w.open) {
        const int sub = HeadingRow((key & 0xFFFF0000u) | static_cast<unsigned int>(standard));
        EXPECT_EQ(grid_->GetItemImage(sub), SPC_PICTURE_CLOSED);
        grid_->RecordAction(sub, -1, -1);
        EXPECT_EQ(RowOf(flange), sub + 1);
      }
    } else {
      EXPECT_EQ(grid_->GetItemCount(), rows) << "no row made";
      EXPECT_GE(RowOf(flange), 0);
    }
    for (const std::string& seen : dialog_.Take())
      EXPECT_NE(seen.rfind("inserted", 0), 0u) << seen;
    DropGrid();
    dialog_.DestroyWindow();
  }
}

// Where a record stands in the grid's modes: its partition, its performance (group A) and its set
// (wiring), and the headings that show it, opened in row order.
struct Place {
  int partition;
  int performance; // group A; -1 the permanent data
  int set;         // wiring; 0 the partition headings at the top
};

std::vector<unsigned int> HeadingsOf(int mode, const Place& place) {
  const unsigned int partition = static_cast<unsigned int>(place.partition) & 0xFFFFu;
  if (mode == SPC_GRID_GROUP_A) {
    const unsigned int high = place.performance < 0 ? 0xFFFFu : static_cast<unsigned int>(place.performance);
    return {high << 16 | 0xFFFFu, high << 16 | partition};
  }
  if (mode == SPC_GRID_WIRING && place.set != 0) {
    const unsigned int set = static_cast<unsigned int>(place.set);
    return {set << 16 | 0xFFFFu, set << 16 | partition};
  }
  return {(mode == SPC_GRID_WIRING ? 0u : 0xFFFF0000u) | partition};
}

// A copy pasted on a row stands in that row's section, right under it (first under a heading it is
// pasted on), wherever it was copied from. Before, the paste took every field by its column's key,
// and the leading column ("Special symbol") has the key 0, the Partition's: the copy stood in the
// source's partition, under the source's heading in the simple grid; in group A, pasted under
// "-01 / Parts", it went into the closed "-01 / Standard parts" and nothing showed; in the wiring
// mode the AdditionalPartition column took it into the source's set as well.
TEST_F(SpcTable, APastedCopyStandsInTheSectionOfTheRowItIsPastedOn) {
  const struct {
    const char* what;
    int mode;
    Place source;
    Place target;
    bool onHeading;
  } cases[] = {
      {"simple: from Standard parts onto a row of Parts", SPC_GRID_SIMPLE, {1, -1, 0}, {0, -1, 0}, false},
      {"simple: onto the open heading Parts", SPC_GRID_SIMPLE, {1, -1, 0}, {0, -1, 0}, true},
      {"group A: from the permanent Standard parts onto -01 / Parts", SPC_GRID_GROUP_A, {1, -1, 0}, {0, 1, 0}, false},
      {"group A: from -02 / Standard parts onto the permanent Parts", SPC_GRID_GROUP_A, {1, 2, 0}, {0, -1, 0}, false},
      {"wiring: from set 2 / Standard parts onto Parts", SPC_GRID_WIRING, {1, -1, 2}, {0, -1, 0}, false},
      {"wiring: from Parts onto set 1 / Standard parts", SPC_GRID_WIRING, {0, -1, 0}, {1, -1, 1}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Open(c.mode);
    MObjPtr<ISpecificationStyle> style = StyleOf(spc_);
    for (int set : {1, 2}) {
      StyleHeaderItem item;
      item.nKey = set;
      item.strText = set == 1 ? u"A" : u"B";
      style->SetHeaderItem(&item);
    }
    auto make = [&](const char16_t* name, const Place& place) {
      const int id = AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(spc_->GetPartitionId(place.partition))},
                                      {SPC_FIELD_NAME, Text(name)},
                                      {SPC_FIELD_MARK, Text(u"M-1")},
                                      {SPC_FIELD_COUNT, Int(4)}});
      if (c.mode == SPC_GRID_GROUP_A)
        spc_->GetRecord(id)->SetValue(SPC_FIELD_PERFORMANCE, Int(place.performance));
      if (c.mode == SPC_GRID_WIRING)
        spc_->GetRecord(id)->SetValue(SPC_FIELD_ADDITIONAL_PARTITION, Int(place.set));
      return id;
    };
    Place source = c.source, target = c.target;
    source.partition = spc_->GetPartitionId(c.source.partition);
    target.partition = spc_->GetPartitionId(c.target.partition);
    const int washer = make(u"Washer", c.source);
    const int axle = make(u"Axle", c.target);
    grid_->Reload();
    for (const Place& place : {target, source}) {
      for (const unsigned int key : HeadingsOf(c.mode, place)) {
        if (grid_->GetItemImage(HeadingRow(key)) != SPC_PICTURE_OPEN)
          grid_->RecordAction(HeadingRow(key), -1, -1);
      }
    }
    ASSERT_GE(RowOf(washer), 0);
    ASSERT_GE(RowOf(axle), 0);
    grid_->SelectItem(RowOf(washer), -1);
    grid_->OnCopyRecord();
    const unsigned int targetKey = HeadingsOf(c.mode, target).back();
    grid_->SelectItem(c.onHeading ? HeadingRow(targetKey) : RowOf(axle), -1);
    KyrIntArray before;
    spc_->GetRecordIds(before, SPC_LIST_ALL, 0);
    grid_->OnPasteRecord();
    KyrIntArray after;
    spc_->GetRecordIds(after, SPC_LIST_ALL, 0);
    ASSERT_EQ(after.GetSize(), before.GetSize() + 1);
    int copy = -1;
    for (int i = 0; i < after.GetSize(); ++i)
      if (std::find(before.GetData(), before.GetData() + before.GetSize(), after[i]) ==
          before.GetData() + before.GetSize())
        copy = after[i];
    EXPECT_EQ(Value(copy, SPC_FIELD_PARTITION).GetInt(), target.partition);
    EXPECT_EQ(Value(copy, SPC_FIELD_PERFORMANCE).GetInt(), c.mode == SPC_GRID_GROUP_A ? target.performance : -1);
    if (c.mode == SPC_GRID_WIRING) {
      EXPECT_EQ(Value(copy, SPC_FIELD_ADDITIONAL_PARTITION).GetInt(), target.set);
    }
    for (const int field : {SPC_FIELD_NAME, SPC_FIELD_MARK, SPC_FIELD_COUNT})
      EXPECT_EQ(Value(copy, field), Value(washer, field)) << field;
    EXPECT_EQ(Value(washer, SPC_FIELD_PARTITION).GetInt(), source.partition) << "the source stays";
    EXPECT_EQ(RowOf(copy), c.onHeading ? HeadingRow(targetKey) + 1 : RowOf(axle) + 1);
    KyrIntArray section;
    spc_->GetRecordIds(section, SPC_LIST_SECTION, static_cast<int>(targetKey));
    EXPECT_NE(std::find(section.GetData(), section.GetData() + section.GetSize(), copy),
              section.GetData() + section.GetSize());
    DropGrid();
    dialog_.DestroyWindow();
  }
}

// Group A: a record cut and pasted on "Permanent performance data", or dropped on it, keeps its
// partition and takes the permanent data's performance (none), as on a "-NN" heading. Departure:
// the move rule, read as written, gives the record the low half of the heading's key as its
// partition, and this heading's key is 0xFFFFFFFF: the record had Partition -1, stood in no
// section (the grid showed it above every heading) and the workbook export left it out. A record
// put on a row above the headings, whose key reads the same, keeps its partition as well (those
// rows are of records no section shows, such as those of a performance the style lacks).
TEST_F(SpcTable, ARecordPutOnThePermanentPerformanceHeadingKeepsItsPartition) {
  enum Way { kPasteCut, kDrop };
  const struct {
    const char* what;
    Way way;
    bool open;   // "Permanent performance data" and its "Standard parts"
    bool topRow; // onto the record above the headings, not the heading
  } ways[] = {{"a cut pasted on the closed heading", kPasteCut, false, false},
              {"a cut pasted on the open heading", kPasteCut, true, false},
              {"dropped on the closed heading", kDrop, false, false},
              {"dropped on the open heading", kDrop, true, false},
              {"a cut pasted on the row above the headings", kPasteCut, false, true},
              {"dropped on the row above the headings", kDrop, false, true}};
  for (const auto& w : ways) {
    SCOPED_TRACE(w.what);
    Open(SPC_GRID_GROUP_A);
    const int standard = spc_->GetPartitionId(1);
    const unsigned int permanentStandard = 0xFFFF0000u | static_cast<unsigned int>(standard);
    const int nut = AddRecord(
        spc_, {{SPC_FIELD_PARTITION, Int(standard)}, {SPC_FIELD_PERFORMANCE, Int(2)}, {SPC_FIELD_NAME, Text(u"Nut")}});
    const int loose = AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(-1)}, {SPC_FIELD_NAME, Text(u"Loose")}});
    AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(standard)}, {SPC_FIELD_NAME, Text(u"Bolt")}});
    grid_->Reload();
    grid_->RecordAction(HeadingRow(0x0002FFFFu), -1, -1);
    grid_->RecordAction(HeadingRow(0x00020000u | static_cast<unsigned int>(standard)), -1, -1);
    if (w.open) {
      grid_->RecordAction(HeadingRow(0xFFFFFFFFu), -1, -1);
      grid_->RecordAction(HeadingRow(permanentStandard), -1, -1);
    }
    ASSERT_GE(RowOf(nut), 0);
    ASSERT_EQ(RowOf(loose), 0);
    const int target = w.topRow ? RowOf(loose) : HeadingRow(0xFFFFFFFFu);
    if (w.way == kPasteCut) {
      grid_->SelectItem(RowOf(nut), -1);
      grid_->OnCutRecord();
      grid_->SelectItem(w.topRow ? RowOf(loose) : HeadingRow(0xFFFFFFFFu), -1);
      grid_->OnPasteRecord();
    } else {
      grid_->MoveRecord(RowOf(nut), target, 0);
    }
    // Beside the records above the headings (of no partition, or of a performance the style lacks)
    // the record keeps its partition too: it took -1 there and left every export.
    EXPECT_EQ(Value(nut, SPC_FIELD_PARTITION).GetInt(), standard);
    EXPECT_EQ(Value(nut, SPC_FIELD_PERFORMANCE).GetInt(), -1);
    KyrIntArray section;
    spc_->GetRecordIds(section, SPC_LIST_SECTION, static_cast<int>(permanentStandard));
    EXPECT_NE(std::find(section.GetData(), section.GetData() + section.GetSize(), nut),
              section.GetData() + section.GetSize());
    // Shown under the permanent data's "Standard parts" when that is open, else nowhere.
    int shownUnder = -2;
    for (int r = RowOf(nut); r >= 0 && shownUnder == -2; --r)
      if (r == 0 || grid_->GetRowRecordId(r - 1) == -1)
        shownUnder = r == 0 ? -1 : static_cast<int>(grid_->GetRecordLinkedData(r - 1));
    EXPECT_EQ(shownUnder, w.open ? static_cast<int>(permanentStandard) : -2);
    DropGrid();
    dialog_.DestroyWindow();
  }
}

// A copy pasted above every heading, beside a record of a performance the style lacks: the insert
// names no partition there, and the copy keeps its source's, as a cut or a drag there keeps the
// record's own. The simple document and group A show such a record there (group B shows it under
// its partition, and above the headings only records of no partition, whose copies have none
// either way). Before, the copy took Partition -1 and stood in no section, left out of every
// export.
TEST_F(SpcTable, ACopyPastedAboveEveryHeadingKeepsItsSourcesPartition) {
  const struct {
    const char* what;
    int type;
  } types[] = {{"simple", SPC_DOC_SIMPLE}, {"group A", SPC_DOC_GROUP_A}};
  for (const auto& t : types) {
    SCOPED_TRACE(t.what);
    Open(t.type);
    const int parts = spc_->GetPartitionId(0);
    const int source = AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(parts)},
                                        {SPC_FIELD_POSITION, Int(3)},
                                        {SPC_FIELD_PERFORMANCE, Int(40000)},
                                        {SPC_FIELD_NAME, Text(u"M")}});
    grid_->Reload();
    ASSERT_EQ(RowOf(source), 0); // above every heading
    grid_->SelectItem(0, -1);
    grid_->OnCopyRecord();
    grid_->SelectItem(0, -1);
    grid_->OnPasteRecord();
    KyrIntArray all;
    spc_->GetRecordIds(all, SPC_LIST_ALL, 0);
    ASSERT_EQ(all.GetSize(), 2);
    const int copy = all[0] == source ? all[1] : all[0];
    EXPECT_EQ(Value(copy, SPC_FIELD_PARTITION).GetInt(), parts);
    EXPECT_EQ(Value(source, SPC_FIELD_PARTITION).GetInt(), parts);
    EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(Value(copy, SPC_FIELD_NAME).ToString())), u"M");
    EXPECT_TRUE(Boxes().empty());
    DropGrid();
    dialog_.DestroyWindow();
  }
}

TEST_F(SpcTable, ByteFieldClickTogglesOnlyWhereAnEditWouldBeAllowed) {
  Open(0);
  MObjPtr<ISpecificationStyle> style = StyleOf(spc_);
  const int free = style->AddField(style->GetFieldCount(), -1, u"Checked", KYRVT_BOOL, 0);
  const int locked = style->AddField(style->GetFieldCount(), -1, u"Locked", KYRVT_BOOL, 1);
  style->SetFieldWidth(free, 1, 1);
  style->SetFieldWidth(locked, 1, 1);
  const int a = AddRecord(spc_, {{SPC_FIELD_NAME, Text(u"A")}});
  grid_->Reload();
  const int row = RowOf(a);
  for (int field : {free, locked}) {
    CRect cell;
    grid_->GetSubItemRect(row, Column(field), cell);
    grid_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cell.left + 3, cell.top + 3));
    grid_->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(cell.left + 3, cell.top + 3));
  }
  EXPECT_TRUE(Value(a, free).GetBool());
  EXPECT_TRUE(Value(a, locked).IsEmpty());
  EXPECT_EQ(grid_->BeforeEdit(row, Column(free)), 0); // byte fields never open an editor
}

TEST_F(SpcTable, DocumentNamesFromTheFileOrBuiltIn) {
  CSpecificationTable::RegisterDocumentNames();
  KyrStringW first;
  ASSERT_EQ(gpKyContext->readProfileValue(u"Specification", u"NameДокументация", 0, &first), S_OK);
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(first)), u"Электромонтажный чертеж"); // newest first
  KyrStringW last;
  ASSERT_EQ(gpKyContext->readProfileValue(u"Specification", u"NameДокументация", 15, &last), S_OK);
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(last)), u"Ведомость держателей подлинников");
  EXPECT_NE(gpKyContext->readProfileValue(u"Specification", u"NameДокументация", 16, &last), S_OK);

  const std::string long300(300, 'a');
  const std::vector<CString> names = ParseDocumentNames("First\r\n\n" + long300 + "\nLast");
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(std::u16string(names[0].GetString()), u"First");
  EXPECT_EQ(names[1].GetLength(), 255);
  EXPECT_EQ(std::u16string(names[2].GetString()), u"Last");
  // A name ends at a zero byte; a line that starts with one gives no name.
  EXPECT_TRUE(ParseDocumentNames(std::string_view("\0x", 2)).empty());
  // ANSI is CP1251: 0xC0 reads as the Cyrillic A.
  EXPECT_EQ(std::u16string(ParseDocumentNames("\xC0").front().GetString()), u"А");

  const std::filesystem::path file = std::filesystem::temp_directory_path() / "spc_table_docnames.txt";
  {
    std::ofstream out(file, std::ios::binary);
    out << "One\n\nTwo\n";
  }
  const std::string path = file.string();
  kytyp::SetFolderPath(41, std::u16string(path.begin(), path.end()));
  kytyp::ResetHost();
  kytyp::SetFolderPath(41, std::u16string(path.begin(), path.end()));
  CSpecificationTable::RegisterDocumentNames();
  KyrStringW value;
  ASSERT_EQ(gpKyContext->readProfileValue(u"Specification", u"NameДокументация", 0, &value), S_OK);
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(value)), u"Two");
  EXPECT_NE(gpKyContext->readProfileValue(u"Specification", u"NameДокументация", 2, &value), S_OK);
  std::filesystem::remove(file);
}

TEST_F(SpcTable, LeaderModeRowsFollowTheLinkAndSkipLeftOutRecords) {
  spc_ = SpecificationWithStyle(0);
  ASSERT_TRUE(dialog_.Make());
  const int a = AddRecord(spc_, {{SPC_FIELD_NAME, Text(u"A")}});
  const int hidden = AddRecord(spc_, {{SPC_FIELD_NAME, Text(u"H")}, {SPC_FIELD_FLAGS, Int(0x200)}});
  const int b = AddRecord(spc_, {{SPC_FIELD_NAME, Text(u"B")}});
  ObjectLink link;
  link.key = KYRVariant(LONG{5});
  for (int id : {a, hidden, b}) {
    ObjectLinkItem item;
    item.nRecordId = id;
    link.items.Add(item);
  }
  spc_->SetObjectLink(link);
  grid_ = std::make_unique<CSpecificationTable>();
  ASSERT_TRUE(grid_->Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 880, 560), &dialog_, 3004));
  grid_->SetSelectionObject(&link.key);
  grid_->SetSpecification(spc_, false);
  grid_->SetMode(3);
  ASSERT_EQ(grid_->GetItemCount(), 2);
  EXPECT_EQ(grid_->GetRowRecordId(1), b);
  const int hide = grid_->FindColumnByKey(SPC_COLUMN_HIDE);
  EXPECT_EQ(Narrow(grid_->GetItemText(1, hide).GetString()), "x");
  // A click on B's "Hide" cell hides B's entry (the third), not the left-out record's.
  CRect cell;
  grid_->GetSubItemRect(1, hide, cell);
  grid_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cell.left + 3, cell.top + 3));
  grid_->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(cell.left + 3, cell.top + 3));
  ObjectLink after;
  ASSERT_TRUE(spc_->GetObjectLink(link.key, after));
  EXPECT_EQ(after.items[1].nValue, 0);
  EXPECT_NE(after.items[2].nValue, 0);
  EXPECT_EQ(Narrow(grid_->GetItemText(1, hide).GetString()), "");
}

// Leader mode: a record added after a row has its link entry right after that row's entry, so the
// leader and the editor opened again list it where the user added it. Departure: the entry is
// appended to the link; the row stood after the selected one, and after Close and reopening the
// record stood last. An entry the grid shows no row for (a left-out record) keeps its place.
TEST_F(SpcTable, ARecordAddedInLeaderModeStandsInTheLinkWhereItsRowStands) {
  const struct {
    const char* what;
    int selected; // row
    std::vector<std::string> link;
  } cases[] = {{"after the first row", 0, {"A", "", "H", "B"}},
               {"after the last row", 1, {"A", "H", "B", ""}},
               {"with no row selected", -1, {"", "A", "H", "B"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    spc_ = SpecificationWithStyle(0);
    ASSERT_TRUE(dialog_.Make());
    const int a = AddRecord(spc_, {{SPC_FIELD_NAME, Text(u"A")}});
    const int hidden = AddRecord(spc_, {{SPC_FIELD_NAME, Text(u"H")}, {SPC_FIELD_FLAGS, Int(0x200)}});
    const int b = AddRecord(spc_, {{SPC_FIELD_NAME, Text(u"B")}});
    ObjectLink link;
    link.key = KYRVariant(LONG{5});
    for (int id : {a, hidden, b}) {
      ObjectLinkItem item;
      item.nRecordId = id;
      link.items.Add(item);
    }
    spc_->SetObjectLink(link);
    auto open = [&] {
      grid_ = std::make_unique<CSpecificationTable>();
      ASSERT_TRUE(grid_->Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 880, 560), &dialog_, 3004));
      grid_->SetSelectionObject(&link.key);
      grid_->SetSpecification(spc_, false);
      grid_->SetMode(3);
    };
    open();
    grid_->SelectItem(c.selected, -1);
    ASSERT_GE(grid_->OnInsertRecord(), 0);
    auto names = [&] {
      std::vector<std::string> rows;
      for (int r = 0; r < grid_->GetItemCount(); ++r)
        rows.push_back(Cell(r, SPC_FIELD_NAME));
      return rows;
    };
    const std::vector<std::string> shown = names();
    ObjectLink after;
    ASSERT_TRUE(spc_->GetObjectLink(link.key, after));
    std::vector<std::string> entries;
    for (int n = 0; n < after.items.GetSize(); ++n)
      entries.push_back(
          Narrow(static_cast<const WCHAR*>(Value(spc_->GetObjectLinkRecordId(after, n), SPC_FIELD_NAME).ToString())));
    EXPECT_EQ(entries, c.link);
    std::vector<std::string> rows = c.link;
    rows.erase(std::find(rows.begin(), rows.end(), "H"));
    EXPECT_EQ(shown, rows);
    DropGrid();
    open();
    EXPECT_EQ(names(), shown) << "the editor opened again";
    DropGrid();
    dialog_.DestroyWindow();
  }
}

// The position editor's store is checked as each action ends, not only at Close: a group B
// specification whose drawing object shows "Shaft" (the base performance) and "Axle" (00). A Name
// typed on Axle's row that makes it Shaft's (an item of a record of the base performance beside
// one of 00), by the plain path (no source links) and by the one that relinks a source-linked row,
// is refused with a box and put back before the editor closes.
TEST_F(SpcTable, ThePositionEditorChecksWhatEachActionStores) {
  enum Action { kTypePlain, kTypeRelinked };
  const struct {
    const char* what;
    Action action;
  } cases[] = {{"a Name typed", kTypePlain}, {"a Name typed on a source-linked row", kTypeRelinked}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    spc_ = SpecificationWithStyle(SPC_DOC_GROUP_B);
    MObjPtr<ISpecificationStyle> style = StyleOf(spc_);
    for (int i = 0; i < style->GetFieldCount(); ++i)
      style->SetFieldWidth(style->GetFieldId(i), 1, 1);
    ASSERT_TRUE(dialog_.Make());
    const int parts = spc_->GetPartitionId(0);
    const int shaft = AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(parts)},
                                       {SPC_FIELD_POSITION, Int(-1)},
                                       {SPC_FIELD_NAME, Text(u"Shaft")},
                                       {SPC_FIELD_PERFORMANCE, Int(-1)}});
    const int axle = AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(parts)},
                                      {SPC_FIELD_POSITION, Int(-1)},
                                      {SPC_FIELD_NAME, Text(u"Axle")},
                                      {SPC_FIELD_PERFORMANCE, Int(0)}});
    ObjectLink link;
    link.key = KYRVariant(LONG{5});
    for (const int id : {shaft, axle}) {
      ObjectLinkItem item;
      item.nRecordId = id;
      if (c.action == kTypeRelinked) {
        SourceLink source;
        source.key = KYRVariant(static_cast<LONG>(900 + id));
        source.nRecordId = id;
        spc_->SetSourceLink(source);
        item.sourceKey = source.key;
      }
      link.items.Add(item);
    }
    spc_->SetObjectLink(link);
    ASSERT_TRUE(CheckSpecification(*spc_, SpcCheckScope{}, true).empty());
    grid_ = std::make_unique<CSpecificationTable>();
    ASSERT_TRUE(grid_->Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 880, 560), &dialog_, 3004));
    grid_->SetSelectionObject(&link.key);
    grid_->SetSpecification(spc_, false);
    grid_->SetMode(SPC_GRID_LEADER);
    ASSERT_EQ(RowOf(axle), 1);
    Boxes();
    Type(1, SPC_FIELD_NAME, u"Shaft");
    const std::vector<std::u16string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind(u"The change is not stored. ", 0), 0u) << Narrow(boxes[0]);
    ASSERT_NE(spc_->GetRecord(axle), nullptr);
    EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(Value(axle, SPC_FIELD_NAME).ToString())), u"Axle");
    EXPECT_TRUE(CheckSpecification(*spc_, SpcCheckScope{}, true).empty());
    ObjectLink after;
    ASSERT_TRUE(spc_->GetObjectLink(link.key, after));
    ASSERT_EQ(after.items.GetSize(), 2);
    EXPECT_EQ(spc_->GetObjectLinkRecordId(after, 1), axle);
    EXPECT_EQ(RowOf(axle), 1);
    DropGrid();
    dialog_.DestroyWindow();
  }
}

// The position editor stores a Delete as it ends: a later action the check refuses puts back only
// what that action wrote. Group B, the leader showing "Shaft" (the base performance), "Axle" and
// "Bolt" (00): Delete on Bolt's row deletes the record; "Shaft" typed on Axle's row is then refused.
// Bolt stays deleted and Axle keeps its Name. (Stored only at Close, the refusal took the Delete
// back too: Bolt stood in the specification, the link and the rows again.)
TEST_F(SpcTable, ThePositionEditorStoresADeleteAsItEnds) {
  spc_ = SpecificationWithStyle(SPC_DOC_GROUP_B);
  MObjPtr<ISpecificationStyle> style = StyleOf(spc_);
  for (int i = 0; i < style->GetFieldCount(); ++i)
    style->SetFieldWidth(style->GetFieldId(i), 1, 1);
  ASSERT_TRUE(dialog_.Make());
  const int parts = spc_->GetPartitionId(0);
  auto add = [&](const char16_t* name, int performance) {
    return AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(parts)},
                            {SPC_FIELD_POSITION, Int(-1)},
                            {SPC_FIELD_NAME, Text(name)},
                            {SPC_FIELD_PERFORMANCE, Int(performance)}});
  };
  const int shaft = add(u"Shaft", -1);
  const int axle = add(u"Axle", 0);
  const int bolt = add(u"Bolt", 0);
  ObjectLink link;
  link.key = KYRVariant(LONG{5});
  for (const int id : {shaft, axle, bolt}) {
    ObjectLinkItem item;
    item.nRecordId = id;
    link.items.Add(item);
  }
  spc_->SetObjectLink(link);
  grid_ = std::make_unique<CSpecificationTable>();
  ASSERT_TRUE(grid_->Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 880, 560), &dialog_, 3004));
  grid_->SetSelectionObject(&link.key);
  grid_->SetSpecification(spc_, false);
  grid_->SetMode(SPC_GRID_LEADER);
  ASSERT_EQ(RowOf(bolt), 2);
  kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDYES); // "Delete record (Bolt)?"
  grid_->SelectItem(RowOf(bolt), -1);
  grid_->DeleteRecord();
  ASSERT_EQ(spc_->GetRecord(bolt), nullptr);
  Boxes();
  Type(RowOf(axle), SPC_FIELD_NAME, u"Shaft");
  const std::vector<std::u16string> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].rfind(u"The change is not stored. ", 0), 0u) << Narrow(boxes[0]);
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(Value(axle, SPC_FIELD_NAME).ToString())), u"Axle");
  EXPECT_EQ(spc_->GetRecord(bolt), nullptr);
  ObjectLink after;
  ASSERT_TRUE(spc_->GetObjectLink(link.key, after));
  EXPECT_EQ(after.items.GetSize(), 2);
  EXPECT_EQ(grid_->GetItemCount(), 2);
}

// Move up and Move down in leader mode store the rows' order in the leader's link. A new leader's
// link also holds an entry no row shows: the picked part's, whose record is made later (its
// source link names no record yet); an existing one may hold a record left out of every list.
// The move was stored only when the link had one entry per row, so these lost it at Close. Now
// the shown entries trade places and every other entry keeps its own; each zone text goes with
// its entry. A second Move in the same editor starts from the order the first one stored.
TEST_F(SpcTable, ALeaderMoveIsStoredWhereTheLinkHoldsEntriesNoRowShows) {
  struct Case {
    const char* name;
    std::vector<const char16_t*> entries;    // "" an entry without a record, "H" a record left out
    std::vector<std::pair<int, bool>> moves; // each a row and Move up (true) or Move down on it
    std::vector<std::string> stored;         // the entries' names (and zone texts) after the move
  };
  const std::vector<Case> cases = {
      {"one entry per row", {u"A", u"B", u"C"}, {{2, true}}, {"A@0", "C@2", "B@1"}},
      {"the picked part's entry first", {u"", u"A", u"B", u"C"}, {{2, true}}, {"-@0", "A@1", "C@3", "B@2"}},
      {"a record left out between", {u"A", u"H", u"B", u"C"}, {{2, true}}, {"A@0", "H@1", "C@3", "B@2"}},
      {"Move down past the left-out record", {u"A", u"H", u"B", u"C"}, {{0, false}}, {"B@2", "H@1", "A@0", "C@3"}},
      {"two moves", {u"", u"A", u"B", u"C"}, {{2, true}, {1, true}}, {"-@0", "C@3", "A@1", "B@2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DropGrid();
    if (dialog_.m_hWnd)
      dialog_.DestroyWindow();
    spc_ = SpecificationWithStyle(0);
    ASSERT_TRUE(dialog_.Make());
    ObjectLink link;
    link.key = KYRVariant(LONG{5});
    for (size_t i = 0; i < c.entries.size(); ++i) {
      const std::u16string name = c.entries[i];
      ObjectLinkItem item;
      if (name.empty()) {
        SourceLink part;
        part.key = KYRVariant(LONG{77});
        spc_->SetSourceLink(part);
        item.nRecordId = -1;
        item.sourceKey = part.key;
      } else {
        item.nRecordId = AddRecord(spc_, {{SPC_FIELD_NAME, Text(name.c_str())}});
        if (name == u"H")
          spc_->GetRecord(item.nRecordId)->SetValue(SPC_FIELD_FLAGS, Int(0x200));
      }
      link.items.Add(item);
      const std::string digits = std::to_string(i);
      link.zoneTexts[static_cast<int>(i)] = KyrStringW(std::u16string(digits.begin(), digits.end()).c_str());
    }
    spc_->SetObjectLink(link);
    grid_ = std::make_unique<CSpecificationTable>();
    ASSERT_TRUE(grid_->Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 880, 560), &dialog_, 3004));
    grid_->SetSelectionObject(&link.key);
    grid_->SetSpecification(spc_, false);
    grid_->SetMode(3);
    ASSERT_EQ(grid_->GetItemCount(), 3);
    for (const auto& [row, up] : c.moves) {
      grid_->SelectItem(row, -1);
      if (up)
        grid_->OnUpRecord();
      else
        grid_->OnDownRecord();
    }
    std::vector<std::string> shown;
    for (int r = 0; r < grid_->GetItemCount(); ++r)
      shown.push_back(Cell(r, SPC_FIELD_NAME));
    ObjectLink after;
    ASSERT_TRUE(spc_->GetObjectLink(link.key, after));
    std::vector<std::string> stored;
    std::vector<std::string> storedShown;
    for (int n = 0; n < after.items.GetSize(); ++n) {
      const int id = spc_->GetObjectLinkRecordId(after, n);
      const std::string name = id == -1 ? "-" : Narrow(static_cast<const WCHAR*>(Value(id, SPC_FIELD_NAME).ToString()));
      const KyrStringW* zone = after.zoneTexts.Lookup(n);
      stored.push_back(name + "@" + (zone ? Narrow(static_cast<const WCHAR*>(*zone)) : "?"));
      if (id != -1 && name != "H")
        storedShown.push_back(name);
    }
    EXPECT_EQ(stored, c.stored);
    EXPECT_EQ(storedShown, shown) << "the link's shown entries follow the rows";
    // A grid opened again (the editor after Close) shows the rows where the move left them.
    DropGrid();
    grid_ = std::make_unique<CSpecificationTable>();
    ASSERT_TRUE(grid_->Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 880, 560), &dialog_, 3004));
    grid_->SetSelectionObject(&link.key);
    grid_->SetSpecification(spc_, false);
    grid_->SetMode(3);
    std::vector<std::string> again;
    for (int r = 0; r < grid_->GetItemCount(); ++r)
      again.push_back(Cell(r, SPC_FIELD_NAME));
    EXPECT_EQ(again, shown);
  }

  // A link that lost entries the rows name (written anew outside the grid) is not rebuilt from
  // entries it no longer has: the Move stores nothing. Each case: the entries, the one the link
  // loses, and the row moved up. With A's entry lost, B and C hold entries 0 and 1 while the rows
  // still name 0, 1 and 2: after B's Move up its rows name 1, 0 and 2, and storing the two the
  // link still has (entries 1 and 0, now C and B) would swap B and C.
  const struct {
    const char* name;
    std::vector<const char16_t*> entries;
    int lost;
    int moved;
    std::vector<std::string> stored;
  } lostCases[] = {
      {"the last of two entries lost", {u"A", u"B"}, 1, 1, {"A"}},
      {"the first of three entries lost", {u"A", u"B", u"C"}, 0, 1, {"B", "C"}},
  };
  for (const auto& c : lostCases) {
    SCOPED_TRACE(c.name);
    DropGrid();
    ObjectLink link;
    link.key = KYRVariant(LONG{6});
    for (const char16_t* name : c.entries) {
      ObjectLinkItem item;
      item.nRecordId = AddRecord(spc_, {{SPC_FIELD_NAME, Text(name)}});
      link.items.Add(item);
    }
    spc_->SetObjectLink(link);
    grid_ = std::make_unique<CSpecificationTable>();
    ASSERT_TRUE(grid_->Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 880, 560), &dialog_, 3004));
    grid_->SetSelectionObject(&link.key);
    grid_->SetSpecification(spc_, false);
    grid_->SetMode(3);
    ASSERT_EQ(grid_->GetItemCount(), static_cast<int>(c.entries.size()));
    link.items.RemoveAt(c.lost);
    spc_->SetObjectLink(link);
    grid_->SelectItem(c.moved, -1);
    grid_->OnUpRecord();
    ObjectLink after;
    ASSERT_TRUE(spc_->GetObjectLink(link.key, after));
    std::vector<std::string> stored;
    for (int n = 0; n < after.items.GetSize(); ++n)
      stored.push_back(Narrow(static_cast<const WCHAR*>(Value(after.items[n].nRecordId, SPC_FIELD_NAME).ToString())));
    EXPECT_EQ(stored, c.stored);
  }
}

// ---- The record owner ----

TEST_F(SpcTable, RecordsDeletedForTheMainPerformanceAreToldToTheOwner) {
  Open(1);
  RecordingOwner owner;
  grid_->SetRecordOwner(&owner);
  EXPECT_EQ(grid_->GetRecordOwner(), &owner);
  const int a = AddRecord(spc_, {{SPC_FIELD_POSITION, Int(4)}, {SPC_FIELD_PERFORMANCE, Int(0)}});
  const int b = AddRecord(spc_, {{SPC_FIELD_POSITION, Int(4)}, {SPC_FIELD_PERFORMANCE, Int(1)}});
  const int c = AddRecord(spc_, {{SPC_FIELD_POSITION, Int(4)}, {SPC_FIELD_PERFORMANCE, Int(2)}});
  grid_->Reload();
  kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDNO);
  Type(RowOf(a), SPC_FIELD_PERFORMANCE, u"Base perf.");
  EXPECT_TRUE(owner.calls.empty()); // No keeps everything, nobody is told
  kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDYES);
  Type(RowOf(a), SPC_FIELD_PERFORMANCE, u"Base perf.");
  EXPECT_EQ(owner.calls, (std::vector<std::string>{"removed " + std::to_string(b), "removed " + std::to_string(c)}));
  grid_->SetRecordOwner(nullptr);
  EXPECT_NE(grid_->GetRecordOwner(), &owner);
}

TEST_F(SpcTable, TheDefaultOwnerIsTheSpecificationsEntity) {
  ASSERT_TRUE(dialog_.Make());
  kytyp::NewDocument(u"Drawing");
  RegisterSpcEntityClass();
  IKyObject* object = nullptr;
  ASSERT_EQ(gpKyObjManager->createObject(&object, IID_IKySpecificationObject, 0), S_OK);
  ASSERT_EQ(gpKyObjManager->addObject(object), S_OK);
  void* raw = nullptr;
  object->QueryInterface(IID_IKySpecificationObject, &raw);
  object->Release();
  IKySpecificationObject* entity = static_cast<IKySpecificationObject*>(raw);
  ASSERT_NE(entity, nullptr);
  spc_.Attach(entity->GetSpecification()); // names the entity as its owner
  spc_->Initialize();
  spc_->SetStyle(MakeStyle(0));
  const int loose = AddRecord(spc_, {{SPC_FIELD_NAME, Text(u"No partition")}});
  MakeGrid(0);
  // The entity answers: a record without Partition gets no nested entity (a failure), a record
  // without nested entity has none to drop (1).
  EXPECT_EQ(grid_->GetRecordOwner()->OnRecordAdded(loose), static_cast<int>(E_FAIL));
  EXPECT_EQ(grid_->GetRecordOwner()->OnRecordRemoved(loose), 1);
  EXPECT_EQ(grid_->GetRecordOwner()->OnRecordChanged(loose, SPC_FIELD_NOTE), 0);
  DropGrid();
  entity->Release();

  // Without an owner entity nothing is told: 1.
  spc_ = SpecificationWithStyle(0);
  MakeGrid(0);
  EXPECT_EQ(grid_->GetRecordOwner()->OnRecordAdded(loose), 1);
  EXPECT_EQ(grid_->GetRecordOwner()->OnRecordRemoved(loose), 1);
}

// A specification entity that only notes when it is asked to update its links.
class LinkUpdatingEntity final : public IKySpecificationObject {
public:
  kyrWorkID id;
  std::function<void(int)> onUpdateLinks;

  LinkUpdatingEntity() { id.id.Data1 = 0x83A1; }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out && iid == IID_IKySpecificationObject) {
      *out = static_cast<IKySpecificationObject*>(this);
      AddRef();
      return S_OK;
    }
    return IKyEntity::QueryInterface(iid, out);
  }
  const kyrWorkID& getWorkId() override { return id; }
  const GUID& getKindId() override { return IID_IKySpecificationObject; }
  HRESULT SaveData(IKyrStream*) override { return S_OK; }
  HRESULT LoadData(IKyrStream*, DWORD) override { return S_OK; }
  int UpdateLinks(int mode) override {
    if (onUpdateLinks)
      onUpdateLinks(mode);
    return 1;
  }
  // The references held on it now (besides the caller's, which this takes and gives back).
  ULONG References() {
    AddRef();
    return Release() - 1;
  }

  HRESULT Edit(const KYRVariant&, int) override { return E_NOTIMPL; }
  int UpdateFromDrawing(int) override { return 0; }
  CSpecification* GetSpecification() override { return nullptr; }
  CLinkedFileManager* CreateLinkedFileManager() override { return nullptr; }
  bool PickLeaderForRecord(int) override { return false; }
  HRESULT EraseWithLinked(bool) override { return E_NOTIMPL; }
  kyrWorkID* GetParentId(kyrWorkID* out) override { return out; }
  void SetParentId(const kyrWorkID&) override {}
  int GetParentRecordId() override { return -1; }
  void SetParentRecordId(int) override {}
  BYTE IsActive() override { return 0; }
  void SetActive(int) override {}
  void GetDesignation(KyrStringW&) override {}
  void SetDesignation(const WCHAR*, bool, bool) override {}
  void GetName(KyrStringW&) override {}
  void SetName(const WCHAR*, bool, bool) override {}
  void GetFormat(KyrStringW&) override {}
  void SetFormat(const WCHAR*, bool, bool) override {}
  int GetCount() override { return 0; }
  void SetCount(int, bool) override {}
  void GetMainFormatId(kyrWorkID& out) override { out.setNull(); }
  int SetMainFormatId(const kyrWorkID&, bool, int) override { return 0; }
  double GetMass() override { return 0; }
  void SetMass(double, bool) override {}
  void GetRecordFormatId(kyrWorkID& out, int) override { out.setNull(); }
  void SetRecordFormatId(int, const kyrWorkID&, bool) override {}
  void PullFromParentRecord() override {}
  void RefreshFromFormats() override {}
  void ReadFromFormat(int) override {}
  void WriteToFormat(int) override {}
  HRESULT RemoveChildOfRecord(int) override { return 1; }
  HRESULT CreateChildForRecord(int) override { return 1; }
  HRESULT OnRecordFieldChanged(int, int, int) override { return 1; }
};

// Another specification: a pending cut record is deleted first, then the old specification's
// owner updates its links (mode 0) while the grid still shows that specification, then the grid
// lets it go; the grid holds the owner entity while it shows the specification.
TEST_F(SpcTable, AnotherSpecificationHasTheOldOwnerUpdateItsLinksFirst) {
  kytyp::NewDocument(u"Drawing");
  auto* entity = new LinkUpdatingEntity();
  ASSERT_EQ(gpKyObjManager->addObject(entity), S_OK);
  const ULONG alone = entity->References();
  spc_ = SpecificationWithStyle(0);
  spc_->SetOwnerWorkId(entity->id);
  const int cut = AddRecord(spc_, {{SPC_FIELD_NAME, Text(u"Cut")}});
  ASSERT_TRUE(dialog_.Make());
  MakeGrid(0);
  EXPECT_EQ(entity->References(), alone + 1);
  std::vector<std::string> seen;
  entity->onUpdateLinks = [&](int mode) {
    seen.push_back("links " + std::to_string(mode) +
                   (grid_->GetSpecification() == static_cast<CSpecification*>(spc_) ? " old shown" : "") +
                   (spc_->GetRecord(cut) ? "" : " cut gone"));
  };
  grid_->SelectItem(RowOf(cut), -1);
  grid_->OnCutRecord();
  ASSERT_EQ(grid_->GetCutRecord(), cut);

  MObjPtr<CSpecification> other = SpecificationWithStyle(0);
  grid_->SetSpecification(other, false);
  EXPECT_EQ(seen, std::vector<std::string>{"links 0 old shown cut gone"});
  EXPECT_EQ(grid_->GetSpecification(), static_cast<CSpecification*>(other));
  EXPECT_EQ(entity->References(), alone);
  // Leaving a specification without owner tells nobody; the same specification again is asked
  // again and stays held.
  seen.clear();
  grid_->SetSpecification(spc_, false);
  EXPECT_TRUE(seen.empty());
  grid_->SetSpecification(spc_, false);
  EXPECT_EQ(seen, std::vector<std::string>{"links 0 old shown cut gone"});
  EXPECT_EQ(entity->References(), alone + 1);
  entity->onUpdateLinks = nullptr;
  DropGrid();
  EXPECT_EQ(entity->References(), alone);
  entity->Release();
}

// The grid alone holds its specification: given it again, the grid keeps it alive.
TEST_F(SpcTable, TheSameSpecificationAgainStaysAlive) {
  Open(0);
  const int a = AddRecord(spc_, {{SPC_FIELD_NAME, Text(u"Kept")}});
  grid_->SetSpecification(spc_, false);
  spc_ = nullptr; // the grid's reference is the only one now
  grid_->SetSpecification(grid_->GetSpecification(), false);
  ASSERT_NE(grid_->GetSpecification(), nullptr);
  grid_->SetMode(0);
  ASSERT_NE(grid_->GetSpecification()->GetRecord(a), nullptr);
  KYRVariant name;
  grid_->GetSpecification()->GetRecord(a)->GetValue(SPC_FIELD_NAME, name);
  EXPECT_EQ(Narrow(static_cast<const WCHAR*>(name.ToString())), "Kept");
}

// Group type B with the performances 0, 1 and 5, their count columns "00", "01", "05".
class SpcTableGroupB : public SpcTable {
protected:
  // made: a specification already made (its style is set here).
  void OpenB(MObjPtr<CSpecification> made = {}) {
    if (made) {
      spc_ = made;
      spc_->Initialize();
      spc_->SetStyle(MakeStyle(2));
    } else {
      spc_ = SpecificationWithStyle(2);
    }
    MObjPtr<ISpecificationStyle> style = StyleOf(spc_);
    while (style->GetPerformanceCount() > 0)
      style->RemovePerformance(0);
    for (int number : {0, 1, 5}) {
      const StylePerformance performance{number, 0};
      style->InsertPerformance(style->GetPerformanceCount(), &performance);
    }
    for (int i = 0; i < style->GetFieldCount(); ++i)
      style->SetFieldWidth(style->GetFieldId(i), 1, 1);
    ASSERT_TRUE(dialog_.Make());
    MakeGrid(2);
  }
  int CountColumn(unsigned long index) { return grid_->FindColumnByKey(SPC_COLUMN_PERFORMANCE_COUNT + index); }
  // "Gasket" at Position 1 of the first section, counted 3 in 00 and 5 in 01, its row selected on a
  // File column the style shows: the item's records, and the row and column of that cell.
  struct FileCell {
    std::vector<int> item;
    int row = -1;
    int column = -1;
  };
  FileCell GasketsFileCell(MObjPtr<CSpecification> made) {
    OpenB(made);
    MObjPtr<ISpecificationStyle> style = StyleOf(spc_);
    if (style->FindFieldIndex(SPC_FIELD_FILE) < 0)
      style->AddField(style->GetFieldCount(), SPC_FIELD_FILE, u"File", KYRVT_STRING, 0);
    style->SetFieldWidth(SPC_FIELD_FILE, 1, 1);
    const int parts = spc_->GetPartitionId(0);
    FileCell cell;
    for (const auto& [performance, count] : {std::pair{0, 3}, std::pair{1, 5}})
      cell.item.push_back(AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(parts)},
                                           {SPC_FIELD_POSITION, Int(1)},
                                           {SPC_FIELD_NAME, Text(u"Gasket")},
                                           {SPC_FIELD_PERFORMANCE, Int(performance)},
                                           {SPC_FIELD_COUNT, Int(count)}}));
    DropGrid();
    MakeGrid(2);
    grid_->RecordAction(HeadingRow(PartsKey()), -1, -1);
    cell.row = HeadingRow(PartsKey()) + 1;
    cell.column = grid_->FindColumnByKey(SPC_FIELD_FILE);
    if (cell.column >= 0)
      grid_->SelectItem(cell.row, cell.column);
    return cell;
  }
  std::string CountCell(int row, unsigned long index) {
    return Narrow(grid_->GetItemText(row, CountColumn(index)).GetString());
  }
  void TypeCount(int row, unsigned long index, const char16_t* text) {
    grid_->SetItemText(row, CountColumn(index), text);
    grid_->AfterEdit(row, CountColumn(index));
  }
  // A record of the item group "Bolt", Position 3, of that performance and Count.
  int Member(int performance, int count, const char16_t* zone = nullptr) {
    const int id = AddRecord(spc_, {{SPC_FIELD_POSITION, Int(3)},
                                    {SPC_FIELD_NAME, Text(u"Bolt")},
                                    {SPC_FIELD_PERFORMANCE, Int(performance)},
                                    {SPC_FIELD_COUNT, Int(count)}});
    if (zone)
      spc_->GetRecord(id)->SetValue(SPC_FIELD_ZONE, KYRVariant(zone));
    return id;
  }
};

TEST_F(SpcTableGroupB, ACountUnderAPerformanceWithoutRecordMakesOneAndTellsTheOwner) {
  OpenB();
  RecordingOwner owner;
  grid_->SetRecordOwner(&owner);
  const int a = Member(0, 2);
  grid_->Reload();
  const int row = RowOf(a);
  ASSERT_GE(row, 0);
  EXPECT_EQ(CountCell(row, 0), "2");
  EXPECT_EQ(CountCell(row, 2), "");
  TypeCount(row, 2, u"7"); // performance 5 has no record yet
  KyrIntArray group;
  spc_->GetRecordIds(group, SPC_LIST_EQUAL, a);
  ASSERT_EQ(group.GetSize(), 2);
  const int made = group[0] == a ? group[1] : group[0];
  EXPECT_EQ(Value(made, SPC_FIELD_PERFORMANCE).GetInt(), 5);
  EXPECT_EQ(Value(made, SPC_FIELD_COUNT).GetInt(), 7);
  EXPECT_EQ(Value(made, SPC_FIELD_FLAGS).GetInt(), 0);
  EXPECT_EQ(owner.calls, std::vector<std::string>{"added " + std::to_string(made)});
  EXPECT_EQ(CountCell(RowOf(a), 2), "7");
  EXPECT_EQ(grid_->GetHighestPerformance(), 5);
  EXPECT_TRUE(dialog_.Take().empty()); // a count edit ends before the cell message

  // Cleared again: not linked, so it goes, and the owner is not asked to make anything.
  TypeCount(RowOf(a), 2, u"");
  EXPECT_EQ(spc_->GetRecord(made), nullptr);
  EXPECT_EQ(CountCell(RowOf(a), 2), "");
  EXPECT_EQ(owner.calls.size(), 1u);

  // In native-specification mode the new record is not told.
  kytyp::SetHostType(KY_HOST_NATIVE_SPECIFICATION_TYPES & 0x2000);
  TypeCount(RowOf(a), 1, u"4");
  EXPECT_EQ(owner.calls.size(), 1u);
}

// Under an open heading the section shows one record of each item. A count typed under another
// performance made the item's record of that performance, which the listing then showed for the
// item, and gave it a row of its own beside the row it was typed in: the item had two rows, one of
// a record the section no longer lists. The item keeps one row, with both counts.
TEST_F(SpcTableGroupB, ACountThatMakesARecordUnderAnOpenHeadingKeepsTheItemOnOneRow) {
  OpenB();
  const int parts = spc_->GetPartitionId(1);
  // Twenty records of another section around it: the store then lists the new record (the 22nd)
  // before the row's own (the 7th), and the section's listing keeps the new one for the item.
  int a = -1;
  for (int i = 1; i <= 21; ++i)
    if (i == 7)
      a = Member(0, 2);
    else
      AddRecord(spc_, {{SPC_FIELD_NAME, Text(u"Pin")}, {SPC_FIELD_PARTITION, Int(3)}});
  spc_->GetRecord(a)->SetValue(SPC_FIELD_PARTITION, KYRVariant(static_cast<LONG>(parts)));
  grid_->Reload();
  const unsigned int key = 0xFFFF0000u | static_cast<unsigned int>(parts);
  ASSERT_GE(HeadingRow(key), 0);
  grid_->RecordAction(HeadingRow(key), -1, -1);
  ASSERT_EQ(RowOf(a), HeadingRow(key) + 1);
  TypeCount(RowOf(a), 2, u"7");
  KyrIntArray group;
  spc_->GetRecordIds(group, SPC_LIST_EQUAL, a);
  ASSERT_EQ(group.GetSize(), 2);
  KyrIntArray listed;
  spc_->GetRecordIds(listed, SPC_LIST_SECTION, static_cast<int>(key));
  ASSERT_EQ(listed.GetSize(), 2);
  ASSERT_NE(listed[0], a) << "the case needs the new record listed first";
  int rows = 0, row = -1;
  for (int r = 0; r < grid_->GetItemCount(); ++r)
    if (grid_->GetRowRecordId(r) == group[0] || grid_->GetRowRecordId(r) == group[1])
      ++rows, row = r;
  EXPECT_EQ(rows, 1) << "one row for the item";
  ASSERT_EQ(row, HeadingRow(key) + 1);
  EXPECT_EQ(CountCell(row, 0), "2");
  EXPECT_EQ(CountCell(row, 2), "7");
}

// "Add leader" writes Position 0, and kind 5 keeps the performances of such records apart: a
// count typed under another performance would make a new record every time (4 then 5 left two
// records of performance 1). That count waits for a position number, as for a record without one.
TEST_F(SpcTableGroupB, APositionZeroRecordTakesNoCountUnderAnotherPerformance) {
  OpenB();
  const int a = AddRecord(spc_, {{SPC_FIELD_POSITION, Int(0)},
                                 {SPC_FIELD_NAME, Text(u"Bolt")},
                                 {SPC_FIELD_PERFORMANCE, Int(0)},
                                 {SPC_FIELD_COUNT, Int(1)}});
  grid_->Reload();
  const int row = RowOf(a);
  ASSERT_GE(row, 0);
  Boxes();
  EXPECT_EQ(grid_->BeforeEdit(row, CountColumn(1)), 0);
  EXPECT_EQ(Boxes(), std::vector<std::u16string>{u"Set position number before"});
  // The same texts reaching the cell without the editor change nothing either.
  TypeCount(row, 1, u"4");
  TypeCount(RowOf(a), 1, u"5");
  EXPECT_EQ(Boxes(), (std::vector<std::u16string>{u"Set position number before", u"Set position number before"}));
  KyrIntArray all;
  spc_->GetRecordIds(all, SPC_LIST_ALL, 0);
  ASSERT_EQ(all.GetSize(), 1);
  EXPECT_EQ(all[0], a);
  EXPECT_EQ(Value(a, SPC_FIELD_COUNT).GetInt(), 1);
  EXPECT_EQ(CountCell(RowOf(a), 0), "1");
  EXPECT_EQ(CountCell(RowOf(a), 1), "");
  // Numbered, the record takes the count: one new record of performance 1, whatever is typed after.
  spc_->GetRecord(a)->SetValue(SPC_FIELD_POSITION, KYRVariant(LONG{4}));
  EXPECT_NE(grid_->BeforeEdit(RowOf(a), CountColumn(1)), 0);
  TypeCount(RowOf(a), 1, u"4");
  TypeCount(RowOf(a), 1, u"5");
  spc_->GetRecordIds(all, SPC_LIST_ALL, 0);
  ASSERT_EQ(all.GetSize(), 2);
  const int made = all[0] == a ? all[1] : all[0];
  EXPECT_EQ(Value(made, SPC_FIELD_PERFORMANCE).GetInt(), 1);
  EXPECT_EQ(Value(made, SPC_FIELD_COUNT).GetInt(), 5);
}

// Position 0 is a position: the column of the record's own performance takes its count, and any
// column of a record without a performance sets the record's own Count. Typed twice, the count
// stays on the one record with the value typed last. Before, every count of a Position 0 record
// was refused with "Set position number before", so a new leader's part could not be counted.
TEST_F(SpcTableGroupB, APositionZeroRecordTakesACountInItsOwnColumn) {
  constexpr int kNoValue = -2;
  struct Case {
    const char* what;
    int performance;      // kNoValue: the record has no Performance value
    unsigned long column; // count column typed in: "00", "01", "05"
    unsigned long shown;  // the column that shows the count afterwards
  } cases[] = {
      {"performance 0 under 00", 0, 0, 0},
      {"performance 1 under 01", 1, 1, 1},
      {"performance 5 under 05", 5, 2, 2},
      // Without a performance the Count shows up to the highest performance, here 00.
      {"base performance under 01", -1, 1, 0},
      {"no performance under 05", kNoValue, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenB();
    const int a =
        AddRecord(spc_, {{SPC_FIELD_POSITION, Int(0)}, {SPC_FIELD_NAME, Text(u"Bolt")}, {SPC_FIELD_COUNT, Int(1)}});
    if (c.performance != kNoValue)
      spc_->GetRecord(a)->SetValue(SPC_FIELD_PERFORMANCE, KYRVariant(static_cast<LONG>(c.performance)));
    grid_->Reload();
    ASSERT_GE(RowOf(a), 0);
    Boxes();
    EXPECT_NE(grid_->BeforeEdit(RowOf(a), CountColumn(c.column)), 0);
    TypeCount(RowOf(a), c.column, u"4");
    TypeCount(RowOf(a), c.column, u"6");
    EXPECT_TRUE(Boxes().empty());
    KyrIntArray all;
    spc_->GetRecordIds(all, SPC_LIST_ALL, 0);
    ASSERT_EQ(all.GetSize(), 1);
    EXPECT_EQ(all[0], a);
    EXPECT_EQ(Value(a, SPC_FIELD_COUNT).GetInt(), 6);
    EXPECT_EQ(Value(a, SPC_FIELD_POSITION).GetInt(), 0);
    EXPECT_EQ(CountCell(RowOf(a), c.shown), "6");
    DropGrid();
    dialog_.DestroyWindow();
  }
}

// Records equal in every field, performance included (an older specification, or one the edit
// above spoiled), and a count typed or emptied under that performance: the performance keeps one
// record, each record on show keeps one row per section, and no row names a record that is gone.
// Before, the emptied count deleted one copy and moved its rows onto the other, which had a row
// in the same section already.
TEST_F(SpcTableGroupB, EqualCopiesOfAPerformanceLeaveOneRecordAndOneRowPerSection) {
  struct Case {
    const char* what;
    bool underHeading; // in the first partition, its heading open; else above the headings
    int copies;
    bool withOther; // the group has a record of performance 1 as well
    int linked;     // how many of the copies a drawing object shows (from the last one back)
    const char16_t* typed;
    int recordsOfPerformance; // what stays of performance 0
    const char* count;        // what its cell shows
  } cases[] = {
      // Emptied: each copy goes while the group keeps another record.
      {"emptied, copies only, above the headings", false, 2, false, 0, u"", 1, ""},
      {"emptied, copies only, under a heading", true, 2, false, 0, u"", 1, ""},
      {"emptied beside another performance", false, 2, true, 0, u"", 0, ""},
      {"emptied beside another performance, under a heading", true, 2, true, 0, u"", 0, ""},
      // Typed: one record takes the count, the other copies go.
      {"typed above the headings", false, 3, true, 0, u"6", 1, "6"},
      {"typed under a heading", true, 3, true, 0, u"6", 1, "6"},
      {"typed, one copy on a leader", false, 3, true, 1, u"6", 2, "6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenB();
    const int parts = spc_->GetPartitionId(0);
    std::vector<int> group;
    for (int i = 0; i < c.copies + (c.withOther ? 1 : 0); ++i) {
      group.push_back(Member(i < c.copies ? 0 : 1, i < c.copies ? 2 : 3));
      if (c.underHeading)
        spc_->GetRecord(group.back())->SetValue(SPC_FIELD_PARTITION, KYRVariant(static_cast<LONG>(parts)));
    }
    for (int i = 0; i < c.linked; ++i) {
      ObjectLink link;
      link.key = KYRVariant(static_cast<LONG>(70 + i));
      ObjectLinkItem item;
      item.nRecordId = group[static_cast<size_t>(c.copies - 1 - i)];
      link.items.Add(item);
      spc_->SetObjectLink(link);
    }
    grid_->Reload();
    if (c.underHeading)
      grid_->RecordAction(HeadingRow(PartsKey()), -1, -1);
    const int row = RowOf(group.front());
    ASSERT_GE(row, 0);
    TypeCount(row, 0, c.typed);
    KyrIntArray all;
    spc_->GetRecordIds(all, SPC_LIST_ALL, 0);
    int ofPerformance = 0;
    for (int i = 0; i < all.GetSize(); ++i)
      ofPerformance += Value(all[i], SPC_FIELD_PERFORMANCE).GetInt() == 0;
    EXPECT_EQ(ofPerformance, c.recordsOfPerformance);
    if (c.withOther) {
      EXPECT_NE(spc_->GetRecord(group.back()), nullptr) << "the other performance stays";
    }
    // Each row names a record that exists, none twice between two headings.
    std::vector<int> section;
    int shownRow = -1;
    for (int r = 0; r < grid_->GetItemCount(); ++r) {
      const int id = grid_->GetRowRecordId(r);
      if (id == -1) {
        if (grid_->GetRecordAttributes(r) & RECATTR_ACTION)
          section.clear();
        continue;
      }
      EXPECT_NE(spc_->GetRecord(id), nullptr) << "row " << r;
      EXPECT_EQ(std::count(section.begin(), section.end(), id), 0) << "record " << id << " twice, row " << r;
      section.push_back(id);
      if (shownRow == -1)
        shownRow = r;
    }
    ASSERT_GE(shownRow, 0) << "the group keeps a row";
    EXPECT_EQ(CountCell(shownRow, 0), c.count);
    EXPECT_EQ(CountCell(shownRow, 1), c.withOther ? "3" : "");
    DropGrid();
    dialog_.DestroyWindow();
  }
}

// A record cut and then deleted by another command: the deletion ends the cut, so Paste never
// shows a row for a record that is gone (it pastes the clipboard's texts as a new record, as
// after any ended cut), and the row of a deleted record is never handed to the cut record, which
// would show twice under one heading after its paste. Before, Delete on the cut record's equal
// copy and "Main performance: Yes" left the cut pending, and an emptied count gave its row to it.
TEST_F(SpcTableGroupB, ACutRecordThatAnotherCommandDeletesIsNotPastedAgain) {
  enum Command { kDeleteEqualCopy, kMainPerformance, kEmptiedCount };
  struct Case {
    const char* what;
    Command command;
    bool cutGone; // the command deletes the cut record
  } cases[] = {
      {"Delete on the equal copy", kDeleteEqualCopy, true},
      {"Main performance: Yes on the other performance", kMainPerformance, true},
      {"the other performance's count emptied", kEmptiedCount, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenB();
    // Above the headings (no partition), where every record has a row of its own.
    int cut = -1, other = -1;
    if (c.command == kDeleteEqualCopy) {
      auto make = [&](const char16_t* name) {
        return AddRecord(spc_,
                         {{SPC_FIELD_POSITION, Int(2)}, {SPC_FIELD_NAME, Text(name)}, {SPC_FIELD_PERFORMANCE, Int(0)}});
      };
      cut = make(u"M");
      make(u"N");
      other = make(u"M");
    } else {
      other = Member(0, 2);
      cut = Member(1, 3);
      AddRecord(spc_, {{SPC_FIELD_POSITION, Int(4)}, {SPC_FIELD_NAME, Text(u"Nut")}, {SPC_FIELD_PERFORMANCE, Int(0)}});
    }
    grid_->Reload();
    grid_->SelectItem(RowOf(cut), -1);
    grid_->OnCutRecord();
    ASSERT_EQ(grid_->GetCutRecord(), cut);
    const std::string name = Narrow(static_cast<const WCHAR*>(Value(cut, SPC_FIELD_NAME).ToString()));
    switch (c.command) {
    case kDeleteEqualCopy:
      grid_->SelectItem(RowOf(other), -1);
      kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDYES);
      grid_->DeleteRecord();
      break;
    case kMainPerformance:
      grid_->SelectItem(RowOf(other), -1);
      grid_->SetMainPerformance(true);
      break;
    case kEmptiedCount: TypeCount(RowOf(other), 0, u""); break;
    }
    EXPECT_EQ(spc_->GetRecord(cut) == nullptr, c.cutGone);
    EXPECT_EQ(grid_->GetCutRecord(), c.cutGone ? -1 : cut);
    EXPECT_EQ(RowOf(cut), -1) << "the cut record shows no row until it is pasted";
    ASSERT_NE(grid_->GetRowRecordId(0), -1);
    grid_->SelectItem(0, -1); // a record row above the headings
    grid_->OnPasteRecord();
    EXPECT_EQ(grid_->GetCutRecord(), -1);
    // Each row names a record that exists, none twice between two headings, and what the grid
    // shows under the cut record's name is in the specification.
    std::vector<int> section;
    int named = 0;
    for (int r = 0; r < grid_->GetItemCount(); ++r) {
      const int id = grid_->GetRowRecordId(r);
      if (id == -1) {
        if (grid_->GetRecordAttributes(r) & RECATTR_ACTION)
          section.clear();
        continue;
      }
      EXPECT_NE(spc_->GetRecord(id), nullptr) << "row " << r << " names deleted record " << id;
      EXPECT_EQ(std::count(section.begin(), section.end(), id), 0) << "record " << id << " twice, row " << r;
      section.push_back(id);
      named += Cell(r, SPC_FIELD_NAME) == name;
    }
    int stored = 0;
    KyrIntArray all;
    spc_->GetRecordIds(all, SPC_LIST_ALL, 0);
    for (int i = 0; i < all.GetSize(); ++i)
      stored += Narrow(static_cast<const WCHAR*>(Value(all[i], SPC_FIELD_NAME).ToString())) == name;
    EXPECT_EQ(named, stored);
    EXPECT_GE(named, 1) << "the paste shows the cut texts";
    DropGrid();
    dialog_.DestroyWindow();
  }
}

// Storing the rows' order gives the records of an item one place, and the listing then keeps the
// first of them in the store for the item's row. "Refresh" stores it: the row showed the record it
// had (performance 0, of the lower SortOrder before), one the section no longer lists, and a new
// grid would show the other. The rows show what was stored; the cells are the item's either way.
// (The editor opens with the heading open: a heading opened by the user is stored as it opens.)
TEST_F(SpcTableGroupB, RefreshStoresTheOrderAndTheItemsRowShowsTheRecordTheListingKeeps) {
  OpenB();
  const int parts = spc_->GetPartitionId(0);
  const int first = AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(parts)},
                                     {SPC_FIELD_POSITION, Int(1)},
                                     {SPC_FIELD_NAME, Text(u"Gasket")},
                                     {SPC_FIELD_PERFORMANCE, Int(1)},
                                     {SPC_FIELD_COUNT, Int(5)},
                                     {SPC_FIELD_SORT_ORDER, Int(2)}});
  const int second = AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(parts)},
                                      {SPC_FIELD_POSITION, Int(1)},
                                      {SPC_FIELD_NAME, Text(u"Gasket")},
                                      {SPC_FIELD_PERFORMANCE, Int(0)},
                                      {SPC_FIELD_COUNT, Int(3)},
                                      {SPC_FIELD_SORT_ORDER, Int(1)}});
  const int opened[2] = {static_cast<int>(PartsKey()), kOpenedPartitionsEnd};
  spc_->SetNamedData(kOpenedPartitionsName, opened, sizeof(opened));
  grid_->Reload();
  const int row = HeadingRow(PartsKey()) + 1;
  ASSERT_EQ(grid_->GetRowRecordId(row), second);
  grid_->SelectItem(row, -1);
  grid_->SendMessage(WM_COMMAND, ID_REFRESH, 0);
  EXPECT_EQ(Value(first, SPC_FIELD_SORT_ORDER).GetInt(), 1);
  EXPECT_EQ(Value(second, SPC_FIELD_SORT_ORDER).GetInt(), 1);
  EXPECT_EQ(grid_->GetRowRecordId(row), first);
  EXPECT_EQ(RowOf(second), -1);
  EXPECT_EQ(CountCell(row, 0) + " | " + CountCell(row, 1), "3 | 5");
  DropGrid();
  MakeGrid(2);
  EXPECT_EQ(grid_->GetRowRecordId(HeadingRow(PartsKey()) + 1), first);
}

// A row of group B stands for every record of its Position, Name and Mark in the section (the
// listing reads the Position as a whole number), a wider set than the performance group the store
// passes the row's number to (which tells a Position 1 from a real 1.0): "M" of performances 0 and
// 1 is one group, "M" at 1.0 without a performance another. Stored from the rows, the latter kept
// its lower number, came first in the listing and took the row; stored again, the row's record and
// the performance group tied, and the first in the store took it back: the row changed its record
// with every store, and a new grid showed another one than the grid closed. The records a row
// stands for follow its record in the stored order.
TEST_F(SpcTableGroupB, ARowKeepsItsRecordThroughEveryStore) {
  OpenB();
  const int parts = spc_->GetPartitionId(0);
  auto make = [&](const char16_t* name, int position, int performance, double order) {
    const int id = AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(parts)},
                                    {SPC_FIELD_POSITION, Int(position)},
                                    {SPC_FIELD_NAME, Text(name)},
                                    {SPC_FIELD_PERFORMANCE, Int(performance)},
                                    {SPC_FIELD_COUNT, Int(1)}});
    spc_->GetRecord(id)->SetValue(SPC_FIELD_SORT_ORDER, KYRVariant(order));
    return id;
  };
  const int m0 = make(u"M", 1, 0, 1);
  make(u"M", 1, 1, 1);
  // Position 1 as a real: the listing reads it as the whole number, the performance group not.
  spc_->GetRecord(make(u"M", 1, -1, 1.5))->SetValue(SPC_FIELD_POSITION, KYRVariant(1.0));
  const int n = make(u"N", 2, 0, 3);
  grid_->Reload();
  grid_->RecordAction(HeadingRow(PartsKey()), -1, -1);
  const int first = HeadingRow(PartsKey()) + 1;
  ASSERT_EQ(grid_->GetRowRecordId(first), m0);
  ASSERT_EQ(grid_->GetRowRecordId(first + 1), n);
  grid_->SwapRecords(first, first + 1);
  EXPECT_EQ(grid_->GetRowRecordId(first), n);
  EXPECT_EQ(grid_->GetRowRecordId(first + 1), m0);
  DropGrid();
  MakeGrid(2);
  EXPECT_EQ(grid_->GetRowRecordId(HeadingRow(PartsKey()) + 1), n);
  EXPECT_EQ(grid_->GetRowRecordId(HeadingRow(PartsKey()) + 2), m0);
}

// Records above the headings are listed one row each. Listed for the first time, a section gets
// its places stored, and equal records (the two "M" at Position 2) share the first one's: the
// list came back in its old order (M, N, M) while every later listing, a new grid's, gives M, M, N.
// The rows follow the stored order from the first fill on. Swapped apart (the second M below N),
// the equal records are stored with one place again: the rows show them together, as a new grid
// does.
TEST_F(SpcTableGroupB, TheFirstFillShowsTheOrderItsListingStored) {
  OpenB();
  std::vector<int> ids;
  for (const char16_t* name : {u"M", u"N", u"M"})
    ids.push_back(AddRecord(spc_, {{SPC_FIELD_POSITION, Int(2)}, {SPC_FIELD_NAME, Text(name)}}));
  grid_->Reload();
  auto top = [&] {
    std::vector<int> rows;
    for (int r = 0; r < grid_->GetItemCount() && grid_->GetRowRecordId(r) != -1; ++r)
      rows.push_back(grid_->GetRowRecordId(r));
    return rows;
  };
  const std::vector<int> expected{ids[0], ids[2], ids[1]};
  EXPECT_EQ(top(), expected);
  DropGrid();
  MakeGrid(2);
  EXPECT_EQ(top(), expected);
  grid_->SwapRecords(1, 2);
  EXPECT_EQ(Value(ids[0], SPC_FIELD_SORT_ORDER).GetInt(), Value(ids[2], SPC_FIELD_SORT_ORDER).GetInt());
  EXPECT_EQ(top(), expected);
  DropGrid();
  MakeGrid(2);
  EXPECT_EQ(top(), expected);
}

// Equal records that keep rows of their own (above the headings, and under a heading those
// numbered 0, which the listing does not fold into one row) get the place of the first when the
// order is stored: "M" (SortOrder 1), "N" (2) and "M" (3) were shown in that order, and the editor
// opened again after Close showed M, M, N. They stand together from the start, as stored.
TEST_F(SpcTableGroupB, EqualRecordsAboveTheHeadingsStandTogether) {
  const struct {
    const char* what;
    bool underHeading;
  } cases[] = {{"above the headings", false}, {"numbered 0 under an open heading", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OpenB();
    std::vector<int> ids;
    int order = 0;
    for (const char16_t* name : {u"M", u"N", u"M"}) {
      const int id = AddRecord(spc_, {{SPC_FIELD_POSITION, Int(c.underHeading ? 0 : 2)},
                                      {SPC_FIELD_NAME, Text(name)},
                                      {SPC_FIELD_SORT_ORDER, Int(++order)}});
      if (c.underHeading)
        spc_->GetRecord(id)->SetValue(SPC_FIELD_PARTITION, KYRVariant(static_cast<LONG>(spc_->GetPartitionId(0))));
      ids.push_back(id);
    }
    grid_->Reload();
    if (c.underHeading)
      grid_->RecordAction(HeadingRow(PartsKey()), -1, -1);
    auto rows = [&] {
      std::vector<int> shown;
      for (int r = c.underHeading ? HeadingRow(PartsKey()) + 1 : 0;
           r < grid_->GetItemCount() && grid_->GetRowRecordId(r) != -1; ++r)
        shown.push_back(grid_->GetRowRecordId(r));
      return shown;
    };
    const std::vector<int> expected{ids[0], ids[2], ids[1]};
    EXPECT_EQ(rows(), expected);
    DropGrid();
    MakeGrid(2);
    EXPECT_EQ(rows(), expected);
    DropGrid();
    dialog_.DestroyWindow();
  }
}

TEST_F(SpcTableGroupB, TheGroupsOfAFillAreThoseOfTheFullListing) {
  OpenB();
  // Groups that kind 5 tells apart by Partition, Position, Name, Mark and, for Position 0, by
  // performance; a record without Position; texts that differ only in case.
  const int parts = spc_->GetPartitionId(0);
  struct Fixture {
    int position;
    const char16_t* name;
    const char16_t* mark;
    int performance;
  } fixtures[] = {{3, u"Bolt", u"", 0}, {3, u"Bolt", u"", 1},  {3, u"bolt", u"", 2}, {0, u"Nut", u"N", 0},
                  {0, u"Nut", u"N", 1}, {0, u"Nut", u"N", -1}, {-1, u"Pin", u"", 0}, {7, u"Pin", u"P", 5}};
  std::vector<int> ids;
  for (const Fixture& f : fixtures) {
    const int id = AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(parts)},
                                    {SPC_FIELD_NAME, Text(f.name)},
                                    {SPC_FIELD_MARK, Text(f.mark)},
                                    {SPC_FIELD_PERFORMANCE, Int(f.performance)}});
    if (f.position != -1)
      spc_->GetRecord(id)->SetValue(SPC_FIELD_POSITION, KYRVariant(static_cast<LONG>(f.position)));
    ids.push_back(id);
  }
  const int noPartition = AddRecord(spc_, {{SPC_FIELD_NAME, Text(u"Bolt")}, {SPC_FIELD_POSITION, Int(3)}});
  ids.push_back(noPartition);
  SpcEqualRecords groups(spc_);
  for (const int id : ids) {
    KyrIntArray full, once;
    spc_->GetRecordIds(full, SPC_LIST_EQUAL, id);
    groups.Equal(id, once);
    ASSERT_EQ(once.GetSize(), full.GetSize()) << id;
    for (int i = 0; i < full.GetSize(); ++i)
      EXPECT_EQ(once[i], full[i]) << id;
  }
  KyrIntArray none;
  groups.Equal(424242, none);
  EXPECT_EQ(none.GetSize(), 0);
}

TEST_F(SpcTableGroupB, CountColumnsShowTheGroupAndZonesListTheGroupsZones) {
  OpenB();
  const int a = Member(0, 2, u"A1");
  const int b = Member(5, 3, u"B2");
  Member(1, 4, u"A1");
  const int lone =
      AddRecord(spc_, {{SPC_FIELD_POSITION, Int(8)}, {SPC_FIELD_NAME, Text(u"Washer")}, {SPC_FIELD_COUNT, Int(6)}});
  grid_->Reload();
  const int row = RowOf(a);
  ASSERT_GE(row, 0);
  // Each performance's record gives its Count in that performance's column.
  EXPECT_EQ(CountCell(row, 0), "2");
  EXPECT_EQ(CountCell(row, 1), "4");
  EXPECT_EQ(CountCell(row, 2), "3");
  EXPECT_EQ(Cell(row, SPC_FIELD_ZONE), "A1,B2");
  // A row of another record of the group shows the same counts.
  EXPECT_EQ(CountCell(RowOf(b), 1), "4");
  // Without performance: its Count up to the highest performance (5), in every column.
  const int loneRow = RowOf(lone);
  EXPECT_EQ(CountCell(loneRow, 0), "6");
  EXPECT_EQ(CountCell(loneRow, 2), "6");
}

TEST_F(SpcTableGroupB, ZonesAreListedBySheetWhenBothZoneSwitchesAreOn) {
  OpenB();
  SpcExportSettings settings;
  settings.bAutofillZone = 1;
  settings.bSortZones = 1;
  StyleOf(spc_)->SetExportBlock(SPC_EXPORT_BLOCK_SETTINGS, &settings, sizeof(settings));
  const int a = Member(0, 1, u"B2 sheet 2");
  Member(1, 1, u"A1");
  Member(5, 1, u"C3 sheet 2");
  grid_->Reload();
  // The sheet's zones together, sheet 1 (no word) first.
  EXPECT_EQ(Cell(RowOf(a), SPC_FIELD_ZONE), "A1, B2 sheet 2, C3 sheet 2");
}

// A flag word that is exactly the drafting-standard bit lists the zones by sheet whatever the
// style says; any other word leaves it to the style's two zone switches (here both off: the
// zones as the records give them).
TEST_F(SpcTableGroupB, ZonesAreListedBySheetWhenTheWordIsTheDraftingStandardBitAlone) {
  for (const draftingstandard::Word& w : draftingstandard::kWords) {
    SCOPED_TRACE(testing::Message() << std::hex << "flags 0x" << w.flags);
    kytyp::SetHostFlags(w.flags);
    OpenB();
    const int a = Member(0, 1, u"B2 sheet 2");
    Member(1, 1, u"A1");
    Member(5, 1, u"C3 sheet 2");
    grid_->Reload();
    EXPECT_EQ(Cell(RowOf(a), SPC_FIELD_ZONE), w.alone ? "A1, B2 sheet 2, C3 sheet 2" : "B2 sheet 2,A1,C3 sheet 2");
  }
  kytyp::SetHostFlags(0);
}

// An action stores and shows again the sections it changed, and those shown from their listings
// since they were last stored, and no other. A store gives an item's records one place and the
// item's row its first record in the store, which a fill need not show (here above the headings:
// the fill gathered the two "M", SortOrders 1 and 3, around "N", 2): the first store after the
// editor opens stores every section it shows, as when every store stored them all, so that each
// shown section lists its records in the order of its rows from then on and no later store (Close
// among them) changes a row. A later action leaves the sections it does not change as stored:
// SortOrders 40 and 50 (35 and 36 in the second section, unless the action changes it), which a
// store of their rows would number anew.
TEST_F(SpcTableGroupB, AnActionStoresTheSectionsItChangedAndThoseShownSinceTheLastStore) {
  struct Ids {
    int a, b, c, d, g, e, f;
  };
  // The last record row of the first section.
  auto lastOfFirst = [this] {
    int row = HeadingRow(PartsKey()) + 1;
    while (row + 1 < grid_->GetItemCount() && grid_->GetRowRecordId(row + 1) != -1)
      ++row;
    return row;
  };
  const struct {
    const char* what;
    std::function<void(const Ids&)> act;
    bool second; // the action changes the second section too
  } cases[] = {
      {"Add record on a row",
       [this](const Ids& ids) {
         grid_->SelectItem(RowOf(ids.a), -1);
         grid_->OnInsertRecord();
       },
       false},
      {"Move down",
       [this](const Ids& ids) {
         grid_->SelectItem(RowOf(ids.a), -1);
         grid_->SendMessage(WM_COMMAND, ID_CMD_MOVE_DOWN, 0);
       },
       false},
      {"a drag onto a row", [this](const Ids& ids) { grid_->MoveRecord(RowOf(ids.c), RowOf(ids.a), 1); }, false},
      {"a drag into the second section", [this](const Ids& ids) { grid_->MoveRecord(RowOf(ids.b), RowOf(ids.d), 1); },
       true},
      {"a cut pasted in the second section",
       [this](const Ids& ids) {
         grid_->SelectItem(RowOf(ids.a), -1);
         grid_->OnCutRecord();
         grid_->SelectItem(RowOf(ids.d), -1);
         grid_->OnPasteRecord();
       },
       true},
      {"Delete record",
       [this, lastOfFirst](const Ids&) {
         grid_->SelectItem(lastOfFirst(), -1);
         kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDYES);
         grid_->DeleteRecord();
       },
       false},
      {"the first heading closed (opened first where it is closed)",
       [this](const Ids&) {
         if (grid_->GetItemImage(HeadingRow(PartsKey())) != SPC_PICTURE_OPEN)
           grid_->RecordAction(HeadingRow(PartsKey()), -1, -1);
         grid_->RecordAction(HeadingRow(PartsKey()), -1, -1);
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OpenB();
    int partitions[3];
    unsigned int keys[3];
    for (int k = 0; k < 3; ++k) {
      partitions[k] = spc_->GetPartitionId(k);
      keys[k] = 0xFFFF0000u | static_cast<unsigned int>(partitions[k]);
    }
    auto make = [&](int section, const char16_t* name, int position, int order) {
      return AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(partitions[section])},
                              {SPC_FIELD_POSITION, Int(position)},
                              {SPC_FIELD_NAME, Text(name)},
                              {SPC_FIELD_PERFORMANCE, Int(0)},
                              {SPC_FIELD_COUNT, Int(1)},
                              {SPC_FIELD_SORT_ORDER, Int(order)}});
    };
    std::vector<int> top;
    int order = 0;
    for (const char16_t* name : {u"M", u"N", u"M"})
      top.push_back(AddRecord(
          spc_, {{SPC_FIELD_POSITION, Int(2)}, {SPC_FIELD_NAME, Text(name)}, {SPC_FIELD_SORT_ORDER, Int(++order)}}));
    const Ids ids{make(0, u"Axle", 1, 10), make(0, u"Bush", 3, 20), make(0, u"Cam", 4, 25), make(1, u"Disc", 5, 30),
                  make(1, u"Gear", 8, 35), make(2, u"Eye", 6, 40),  make(2, u"Fork", 7, 50)};
    const int opened[4] = {static_cast<int>(keys[0]), static_cast<int>(keys[1]), static_cast<int>(keys[2]),
                           kOpenedPartitionsEnd};
    spc_->SetNamedData(kOpenedPartitionsName, opened, sizeof(opened));
    grid_->Reload();
    ASSERT_EQ(grid_->GetRowRecordId(1), top[2]) << "the fill gathers the equal records";
    // Every shown section lists its records in the order of its rows.
    auto checkListings = [&](const char* when) {
      int heading = -1;
      std::vector<int> rows;
      for (int row = 0; row <= grid_->GetItemCount(); ++row) {
        const int id = row < grid_->GetItemCount() ? grid_->GetRowRecordId(row) : -1;
        if (id != -1) {
          rows.push_back(id);
          continue;
        }
        if (heading < 0 || grid_->GetItemImage(heading) == SPC_PICTURE_OPEN) {
          KyrIntArray listed;
          spc_->GetRecordIds(listed, SPC_LIST_SECTION,
                             heading < 0 ? -1 : static_cast<int>(grid_->GetRecordLinkedData(heading)));
          if (heading >= 0)
            spc_->RemoveDuplicates(listed);
          EXPECT_EQ(rows, std::vector<int>(listed.GetData(), listed.GetData() + listed.GetSize()))
              << when << ", the section of row " << heading;
        }
        rows.clear();
        heading = row;
      }
    };
    c.act(ids);
    checkListings("after the first action");
    // Stored as an earlier action may have left them, in the order of their rows.
    spc_->GetRecord(ids.e)->SetValue(SPC_FIELD_SORT_ORDER, Int(40));
    spc_->GetRecord(ids.f)->SetValue(SPC_FIELD_SORT_ORDER, Int(50));
    if (!c.second) {
      spc_->GetRecord(ids.d)->SetValue(SPC_FIELD_SORT_ORDER, Int(35));
      spc_->GetRecord(ids.g)->SetValue(SPC_FIELD_SORT_ORDER, Int(36));
    }
    c.act(ids);
    checkListings("after the second action");
    EXPECT_EQ(Value(ids.e, SPC_FIELD_SORT_ORDER).GetInt(), 40);
    EXPECT_EQ(Value(ids.f, SPC_FIELD_SORT_ORDER).GetInt(), 50);
    if (!c.second) {
      EXPECT_EQ(Value(ids.d, SPC_FIELD_SORT_ORDER).GetInt(), 35);
      EXPECT_EQ(Value(ids.g, SPC_FIELD_SORT_ORDER).GetInt(), 36);
    }
    DropGrid();
    dialog_.DestroyWindow();
  }
}

// The row of an item shows the first of its records in the store once the section is stored, and
// the record listed first before ("Gasket" of SortOrder 1, made after the one of SortOrder 2): an
// action in another section is the first store after the editor opened with the heading open, and
// stores this section too, so that its row changes there and Close, which stores every section,
// changes none. A heading the user opens is stored as it opens: its row shows the first in the
// store at once, and Close right after changes none either (it took the other record's row before).
TEST_F(SpcTableGroupB, TheFirstStoreAfterAHeadingOpenedSettlesItsRowsSoThatCloseChangesNone) {
  OpenB();
  const int parts = spc_->GetPartitionId(0);
  const int standard = spc_->GetPartitionId(1);
  auto make = [&](int partition, const char16_t* name, int position, int performance, int order) {
    return AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(partition)},
                            {SPC_FIELD_POSITION, Int(position)},
                            {SPC_FIELD_NAME, Text(name)},
                            {SPC_FIELD_PERFORMANCE, Int(performance)},
                            {SPC_FIELD_COUNT, Int(1)},
                            {SPC_FIELD_SORT_ORDER, Int(order)}});
  };
  const int first = make(parts, u"Gasket", 1, 1, 2);
  const int second = make(parts, u"Gasket", 1, 0, 1);
  const int washer = make(standard, u"Washer", 2, 0, 1);
  make(standard, u"Nut", 3, 0, 2);
  const unsigned int standardKey = 0xFFFF0000u | static_cast<unsigned int>(standard);
  auto rows = [this] {
    std::vector<int> ids;
    for (int r = 0; r < grid_->GetItemCount(); ++r)
      ids.push_back(grid_->GetRowRecordId(r));
    return ids;
  };
  {
    SCOPED_TRACE("opened with the editor");
    const int opened[3] = {static_cast<int>(PartsKey()), static_cast<int>(standardKey), kOpenedPartitionsEnd};
    spc_->SetNamedData(kOpenedPartitionsName, opened, sizeof(opened));
    grid_->Reload();
    ASSERT_EQ(grid_->GetRowRecordId(HeadingRow(PartsKey()) + 1), second) << "listed first";
    grid_->SelectItem(RowOf(washer), -1);
    grid_->SendMessage(WM_COMMAND, ID_CMD_MOVE_DOWN, 0);
    EXPECT_EQ(grid_->GetRowRecordId(HeadingRow(PartsKey()) + 1), first) << "the first in the store, once stored";
    const std::vector<int> shown = rows();
    DropGrid();
    MakeGrid(2);
    EXPECT_EQ(rows(), shown);
  }
  {
    SCOPED_TRACE("opened by the user");
    for (const int id : {first, second})
      spc_->GetRecord(id)->SetValue(SPC_FIELD_SORT_ORDER, Int(id == first ? 2 : 1));
    const int closed[1] = {kOpenedPartitionsEnd};
    spc_->SetNamedData(kOpenedPartitionsName, closed, sizeof(closed));
    grid_->Reload();
    grid_->RecordAction(HeadingRow(PartsKey()), -1, -1);
    EXPECT_EQ(grid_->GetRowRecordId(HeadingRow(PartsKey()) + 1), first);
    EXPECT_EQ(Value(second, SPC_FIELD_SORT_ORDER).GetInt(), Value(first, SPC_FIELD_SORT_ORDER).GetInt());
    const std::vector<int> shown = rows();
    DropGrid();
    MakeGrid(2);
    EXPECT_EQ(rows(), shown);
  }
}

// ---- Relinking in the position editor ----

// Group B, one item of two performances under an open heading: "Gasket" of performance 0 (Count
// 3) and of performance 1 (Count 5), one row "3 | 5"; "Shim" of performance 0 (Count 7). The row
// of Gasket is cut and pasted on the Shim row. The grid's key of a group B row carries no
// performance; taking the record's Performance from it, as the paste does for the other modes,
// made it -1: the item showed "5 | 5" (or "3 | 3") and the other count nowhere. Departure: in group B
// the pasted record keeps its own Performance. While the cut is pending the record not cut keeps
// the row, with its own count only; after every step the rows show exactly the stored counts.
// Departure too: pasted in another section ("Washer" in the second partition), the whole item
// moves, as a move of its row does; the cut record alone took the new Partition, and Gasket showed
// on two rows in two sections.
TEST_F(SpcTableGroupB, CutAndPasteKeepsTheRecordsPerformanceAndEveryRecordNotCutKeepsItsRow) {
  OpenB();
  const int parts = spc_->GetPartitionId(0);
  auto make = [&](const char16_t* name, int position, int performance, int count) {
    return AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(parts)},
                            {SPC_FIELD_POSITION, Int(position)},
                            {SPC_FIELD_NAME, Text(name)},
                            {SPC_FIELD_PERFORMANCE, Int(performance)},
                            {SPC_FIELD_COUNT, Int(count)}});
  };
  const int gasket0 = make(u"Gasket", 1, 0, 3);
  const int gasket1 = make(u"Gasket", 1, 1, 5);
  const int shim = make(u"Shim", 2, 0, 7);
  const int standard = spc_->GetPartitionId(1);
  const unsigned int standardKey = 0xFFFF0000u | static_cast<unsigned int>(standard);
  const int washer = AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(standard)},
                                      {SPC_FIELD_POSITION, Int(4)},
                                      {SPC_FIELD_NAME, Text(u"Washer")},
                                      {SPC_FIELD_PERFORMANCE, Int(0)},
                                      {SPC_FIELD_COUNT, Int(2)}});
  grid_->Reload();
  grid_->RecordAction(HeadingRow(PartsKey()), -1, -1);
  // The rows of a section, each as "Name | 00 | 01".
  auto section = [&](unsigned int key = 0) {
    std::vector<std::string> rows;
    for (int r = HeadingRow(key ? key : PartsKey()) + 1; r < grid_->GetItemCount() && grid_->GetRowRecordId(r) != -1;
         ++r)
      rows.push_back(Cell(r, SPC_FIELD_NAME) + " | " + CountCell(r, 0) + " | " + CountCell(r, 1));
    return rows;
  };
  ASSERT_EQ(section(), (std::vector<std::string>{"Gasket | 3 | 5", "Shim | 7 | "}));
  const int gasketRow = HeadingRow(PartsKey()) + 1;
  const int cut = grid_->GetRowRecordId(gasketRow);
  const int notCut = cut == gasket0 ? gasket1 : gasket0;
  grid_->SelectItem(gasketRow, -1);
  grid_->OnCutRecord();
  ASSERT_EQ(grid_->GetCutRecord(), cut);
  EXPECT_GE(RowOf(notCut), 0) << "the record not cut keeps a row while the cut is pending";
  EXPECT_EQ(RowOf(cut), -1);
  EXPECT_EQ(section(), (std::vector<std::string>{cut == gasket0 ? "Gasket |  | 5" : "Gasket | 3 | ", "Shim | 7 | "}));
  grid_->SelectItem(RowOf(shim), -1);
  grid_->OnPasteRecord();
  EXPECT_EQ(grid_->GetCutRecord(), -1);
  EXPECT_EQ(Value(gasket0, SPC_FIELD_PERFORMANCE).GetInt(), 0);
  EXPECT_EQ(Value(gasket1, SPC_FIELD_PERFORMANCE).GetInt(), 1);
  EXPECT_EQ(Value(gasket0, SPC_FIELD_PARTITION).GetInt(), parts);
  EXPECT_EQ(section(), (std::vector<std::string>{"Gasket | 3 | 5", "Shim | 7 | "})) << "one row per item";
  // In another section: the whole item moves.
  grid_->RecordAction(HeadingRow(standardKey), -1, -1);
  ASSERT_EQ(section(standardKey), (std::vector<std::string>{"Washer | 2 | "}));
  grid_->SelectItem(HeadingRow(PartsKey()) + 1, -1);
  grid_->OnCutRecord();
  grid_->SelectItem(RowOf(washer), -1);
  grid_->OnPasteRecord();
  EXPECT_EQ(Value(gasket0, SPC_FIELD_PARTITION).GetInt(), standard);
  EXPECT_EQ(Value(gasket1, SPC_FIELD_PARTITION).GetInt(), standard);
  EXPECT_EQ(Value(gasket0, SPC_FIELD_PERFORMANCE).GetInt(), 0);
  EXPECT_EQ(Value(gasket1, SPC_FIELD_PERFORMANCE).GetInt(), 1);
  EXPECT_EQ(section(), (std::vector<std::string>{"Shim | 7 | "}));
  EXPECT_EQ(section(standardKey), (std::vector<std::string>{"Gasket | 3 | 5", "Washer | 2 | "}));
  // Closing keeps both records of the item.
  DropGrid();
  EXPECT_NE(spc_->GetRecord(gasket0), nullptr);
  EXPECT_NE(spc_->GetRecord(gasket1), nullptr);
  EXPECT_EQ(Value(gasket0, SPC_FIELD_COUNT).GetInt(), 3);
  EXPECT_EQ(Value(gasket1, SPC_FIELD_COUNT).GetInt(), 5);
}

// Group B: a copy of an item's row, pasted on the row of another section, is a copy of the item:
// each of its records, with its performance and count, in the section pasted on, shown on one row
// right under the row pasted on. Departure: the paste writes the copied row's texts into one new
// record, which in group B held no count at all (the count columns are the performances', no
// field); the whole item is copied, as a cut and paste or a move of the row moves the whole item.
// Before, the one record also took the source's partition (the leading column's key is the
// Partition's) and showed under the source's heading.
TEST_F(SpcTableGroupB, ACopyOfAnItemsRowIsACopyOfTheItemWithItsCountsUnderTheRowPastedOn) {
  OpenB();
  const int parts = spc_->GetPartitionId(0);
  const int standard = spc_->GetPartitionId(1);
  const unsigned int standardKey = 0xFFFF0000u | static_cast<unsigned int>(standard);
  auto make = [&](int partition, const char16_t* name, int position, int performance, int count) {
    return AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(partition)},
                            {SPC_FIELD_POSITION, Int(position)},
                            {SPC_FIELD_NAME, Text(name)},
                            {SPC_FIELD_MARK, Text(u"G-7")},
                            {SPC_FIELD_PERFORMANCE, Int(performance)},
                            {SPC_FIELD_COUNT, Int(count)}});
  };
  const int gasket0 = make(parts, u"Gasket", 1, 0, 3);
  const int gasket1 = make(parts, u"Gasket", 1, 1, 5);
  const int shim = make(standard, u"Shim", 2, 0, 7);
  make(standard, u"Stud", 4, 0, 1);
  grid_->Reload();
  grid_->RecordAction(HeadingRow(PartsKey()), -1, -1);
  grid_->RecordAction(HeadingRow(standardKey), -1, -1);
  // The rows of a section, each as "Name | 00 | 01".
  auto section = [&](unsigned int key) {
    std::vector<std::string> rows;
    for (int r = HeadingRow(key) + 1; r < grid_->GetItemCount() && grid_->GetRowRecordId(r) != -1; ++r)
      rows.push_back(Cell(r, SPC_FIELD_NAME) + " | " + CountCell(r, 0) + " | " + CountCell(r, 1));
    return rows;
  };
  ASSERT_EQ(section(standardKey), (std::vector<std::string>{"Shim | 7 | ", "Stud | 1 | "}));
  grid_->SelectItem(HeadingRow(PartsKey()) + 1, -1);
  grid_->OnCopyRecord();
  KyrIntArray before;
  spc_->GetRecordIds(before, SPC_LIST_ALL, 0);
  grid_->SelectItem(RowOf(shim), -1);
  grid_->OnPasteRecord();
  KyrIntArray after;
  spc_->GetRecordIds(after, SPC_LIST_ALL, 0);
  std::set<std::pair<int, int>> copied; // performance, count
  for (int i = 0; i < after.GetSize(); ++i) {
    const int id = after[i];
    if (std::find(before.GetData(), before.GetData() + before.GetSize(), id) != before.GetData() + before.GetSize())
      continue;
    copied.emplace(Value(id, SPC_FIELD_PERFORMANCE).GetInt(), Value(id, SPC_FIELD_COUNT).GetInt());
    EXPECT_EQ(Value(id, SPC_FIELD_PARTITION).GetInt(), standard);
    EXPECT_EQ(Value(id, SPC_FIELD_POSITION).GetInt(), -1) << "a copy has no Position until numbered";
    EXPECT_EQ(Narrow(static_cast<const WCHAR*>(Value(id, SPC_FIELD_NAME).ToString())), "Gasket");
    EXPECT_EQ(Narrow(static_cast<const WCHAR*>(Value(id, SPC_FIELD_MARK).ToString())), "G-7");
  }
  EXPECT_EQ(copied, (std::set<std::pair<int, int>>{{0, 3}, {1, 5}}));
  EXPECT_EQ(section(standardKey), (std::vector<std::string>{"Shim | 7 | ", "Gasket | 3 | 5", "Stud | 1 | "}));
  EXPECT_EQ(section(PartsKey()), (std::vector<std::string>{"Gasket | 3 | 5"})) << "the source stays";
  EXPECT_EQ(Value(gasket0, SPC_FIELD_PARTITION).GetInt(), parts);
  EXPECT_EQ(Value(gasket1, SPC_FIELD_PARTITION).GetInt(), parts);
  // Close stores what the grid showed.
  DropGrid();
  MakeGrid(2);
  EXPECT_EQ(section(standardKey), (std::vector<std::string>{"Shim | 7 | ", "Gasket | 3 | 5", "Stud | 1 | "}));
  // The copy pasted again where it stands, on its own row, would give the item a second record of
  // each performance (one count shown, both in the dBASE file): the store refuses it with a box
  // naming the item and the performance, and the item keeps its two records.
  const int row = RowOf(shim) + 1;
  ASSERT_EQ(Cell(row, SPC_FIELD_NAME), "Gasket");
  grid_->SelectItem(row, -1);
  grid_->OnCopyRecord();
  Boxes();
  for (int paste = 0; paste < 2; ++paste) {
    grid_->SelectItem(RowOf(shim) + 1, -1);
    grid_->OnPasteRecord();
    KyrIntArray item;
    spc_->GetRecordIds(item, SPC_LIST_EQUAL, grid_->GetRowRecordId(RowOf(shim) + 1));
    EXPECT_EQ(item.GetSize(), 2);
    const std::vector<std::u16string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(Narrow(boxes[0]).find("Item \"Gasket\" in"), std::string::npos) << Narrow(boxes[0]);
    EXPECT_NE(Narrow(boxes[0]).find("holds two records of performance 0"), std::string::npos) << Narrow(boxes[0]);
  }
  EXPECT_EQ(section(standardKey), (std::vector<std::string>{"Shim | 7 | ", "Gasket | 3 | 5", "Stud | 1 | "}));
  // Records without a Name, a Mark or a Position keep a row each, though they are listed as equal:
  // the copy of one such row is one record, not one for every such record of the section.
  KyrIntArray all;
  spc_->GetRecordIds(all, SPC_LIST_ALL, 0);
  for (int i = 0; i < 3; ++i) {
    grid_->SelectItem(HeadingRow(PartsKey()), -1);
    grid_->OnInsertRecord();
  }
  const int blank = grid_->GetRowRecordId(HeadingRow(PartsKey()) + 1);
  ASSERT_EQ(Cell(RowOf(blank), SPC_FIELD_NAME), "");
  KyrIntArray equal;
  spc_->GetRecordIds(equal, SPC_LIST_EQUAL, blank);
  ASSERT_EQ(equal.GetSize(), 3) << "listed as equal";
  grid_->SelectItem(RowOf(blank), -1);
  grid_->OnCopyRecord();
  grid_->SelectItem(RowOf(blank), -1);
  grid_->OnPasteRecord();
  KyrIntArray now;
  spc_->GetRecordIds(now, SPC_LIST_ALL, 0);
  EXPECT_EQ(now.GetSize(), all.GetSize() + 3 + 1);
}

// Group B: a Name or a Mark typed on an item's row goes into every record of the item. Departure:
// a typed cell is written into the row's record alone; the item's other record kept the old text
// and stood on a row of its own ("1 | Washer | 3 |" and "1 | Gasket | | 5"), and Close stored two
// items under one Position. A typed Position already goes into every record of the old number; for
// the same reason a Position typed on an item of none, and a typed Partition, go into the whole
// item too. The owner hears of each other record the edit changed (the dialog tells it of the
// row's own).
TEST_F(SpcTableGroupB, WhatMakesTheItemTypedOnItsRowGoesIntoEveryRecordOfTheItem) {
  const struct {
    const char* what;
    int field;
    const char16_t* typed;
    int position; // the item's before the edit
    const char* name;
    const char* mark;
    int newPosition;
    bool toStandard;
  } cases[] = {
      {"a Name", SPC_FIELD_NAME, u"Washer", 1, "Washer", "G-7", 1, false},
      {"a Mark", SPC_FIELD_MARK, u"W-9", 1, "Gasket", "W-9", 1, false},
      {"an empty Mark", SPC_FIELD_MARK, u"", 1, "Gasket", "", 1, false},
      {"a Position where the item has none", SPC_FIELD_POSITION, u"6", -1, "Gasket", "G-7", 6, false},
      {"a Position of another number", SPC_FIELD_POSITION, u"6", 1, "Gasket", "G-7", 6, false},
      {"a Partition", SPC_FIELD_PARTITION, nullptr, 1, "Gasket", "G-7", 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OpenB();
    RecordingOwner owner;
    grid_->SetRecordOwner(&owner);
    const int parts = spc_->GetPartitionId(0);
    const int standard = spc_->GetPartitionId(1);
    const unsigned int standardKey = 0xFFFF0000u | static_cast<unsigned int>(standard);
    std::vector<int> gasket;
    for (const auto& [performance, count] : {std::pair{0, 3}, std::pair{1, 5}})
      gasket.push_back(AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(parts)},
                                        {SPC_FIELD_POSITION, Int(c.position)},
                                        {SPC_FIELD_NAME, Text(u"Gasket")},
                                        {SPC_FIELD_MARK, Text(u"G-7")},
                                        {SPC_FIELD_PERFORMANCE, Int(performance)},
                                        {SPC_FIELD_COUNT, Int(count)}}));
    AddRecord(spc_,
              {{SPC_FIELD_PARTITION, Int(standard)}, {SPC_FIELD_POSITION, Int(2)}, {SPC_FIELD_NAME, Text(u"Shim")}});
    grid_->Reload();
    grid_->RecordAction(HeadingRow(PartsKey()), -1, -1);
    grid_->RecordAction(HeadingRow(standardKey), -1, -1);
    const int row = HeadingRow(PartsKey()) + 1;
    ASSERT_EQ(Cell(row, SPC_FIELD_NAME), "Gasket");
    const int typedOn = grid_->GetRowRecordId(row);
    const std::u16string partitionName = spc_->GetPartitionName(standard);
    Type(row, c.field, c.typed ? c.typed : partitionName.c_str());
    for (const int id : gasket) {
      EXPECT_EQ(Narrow(static_cast<const WCHAR*>(Value(id, SPC_FIELD_NAME).ToString())), c.name) << id;
      EXPECT_EQ(Narrow(static_cast<const WCHAR*>(Value(id, SPC_FIELD_MARK).ToString())), c.mark) << id;
      EXPECT_EQ(Value(id, SPC_FIELD_POSITION).GetInt(), c.newPosition) << id;
      EXPECT_EQ(Value(id, SPC_FIELD_PARTITION).GetInt(), c.toStandard ? standard : parts) << id;
    }
    // The renumbering of a Position's records (the case of another number) tells no owner, as before.
    const int other = typedOn == gasket[0] ? gasket[1] : gasket[0];
    const bool told =
        std::find(owner.calls.begin(), owner.calls.end(),
                  "changed " + std::to_string(other) + "," + std::to_string(c.field)) != owner.calls.end();
    EXPECT_EQ(told, c.field != SPC_FIELD_POSITION || c.position == -1);
    // One row for the item, with both counts, in the section it stands in; the same after Close.
    auto itemRows = [&] {
      std::vector<std::string> rows;
      for (int r = 0; r < grid_->GetItemCount(); ++r)
        if (grid_->GetRowRecordId(r) != -1 && Cell(r, SPC_FIELD_NAME) != "Shim")
          rows.push_back(Cell(r, SPC_FIELD_NAME) + " | " + CountCell(r, 0) + " | " + CountCell(r, 1));
      return rows;
    };
    EXPECT_EQ(itemRows(), std::vector<std::string>{std::string(c.name) + " | 3 | 5"});
    grid_->SetRecordOwner(nullptr);
    DropGrid();
    MakeGrid(2);
    EXPECT_EQ(itemRows(), std::vector<std::string>{std::string(c.name) + " | 3 | 5"});
    DropGrid();
    dialog_.DestroyWindow();
  }
  // Records without a Name, a Mark or a Position keep a row each, though they are listed as equal:
  // a Name typed on one of those rows names that record alone.
  OpenB();
  for (int i = 0; i < 2; ++i)
    AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(spc_->GetPartitionId(0))}, {SPC_FIELD_POSITION, Int(-1)}});
  grid_->Reload();
  grid_->RecordAction(HeadingRow(PartsKey()), -1, -1);
  const int row = HeadingRow(PartsKey()) + 1;
  const int typed = grid_->GetRowRecordId(row);
  const int other = grid_->GetRowRecordId(row + 1);
  ASSERT_NE(other, -1);
  Type(row, SPC_FIELD_NAME, u"Washer");
  EXPECT_EQ(Value(typed, SPC_FIELD_NAME), Text(u"Washer"));
  EXPECT_TRUE(Value(other, SPC_FIELD_NAME).IsEmpty()) << "the other row's record keeps no name";
}

class SpcTableRelink : public SpcTable {
protected:
  // Leader mode over object 5, whose entries name the records through source links 900 + i.
  void OpenLeader(const std::vector<int>& records) {
    ObjectLink link;
    link.key = KYRVariant(LONG{5});
    for (size_t i = 0; i < records.size(); ++i) {
      SourceLink source;
      source.key = KYRVariant(static_cast<LONG>(900 + i));
      source.nRecordId = records[i];
      spc_->SetSourceLink(source);
      ObjectLinkItem item;
      item.nRecordId = records[i];
      item.sourceKey = source.key;
      link.items.Add(item);
    }
    spc_->SetObjectLink(link);
    grid_ = std::make_unique<CSpecificationTable>();
    ASSERT_TRUE(grid_->Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 880, 560), &dialog_, 3004));
    grid_->SetSelectionObject(&link.key);
    grid_->SetSpecification(spc_, false);
    grid_->SetMode(3);
    dialog_.Take();
  }
  int EntryRecord(int entry) {
    ObjectLink link;
    spc_->GetObjectLink(KYRVariant(LONG{5}), link);
    return entry < link.items.GetSize() ? link.items[entry].nRecordId : -1;
  }
  int SourceRecord(int key) {
    SourceLink source;
    return spc_->GetSourceLink(KYRVariant(static_cast<LONG>(key)), source) ? source.nRecordId : -1;
  }
  int Relink(int row, int field, const char16_t* text) {
    int id = grid_->GetRowRecordId(row);
    return grid_->RelinkRecordText(&id, field, text, row) ? id : -1;
  }
  void SetUp() override {
    SpcTable::SetUp();
    spc_ = SpecificationWithStyle(0);
    MObjPtr<ISpecificationStyle> style = StyleOf(spc_);
    for (int i = 0; i < style->GetFieldCount(); ++i)
      style->SetFieldWidth(style->GetFieldId(i), 0, 1);
    ASSERT_TRUE(dialog_.Make());
  }
};

TEST_F(SpcTableRelink, AnEditThatMatchesAnotherSourceRecordMovesTheEntryThere) {
  const int a =
      AddRecord(spc_, {{SPC_FIELD_NAME, Text(u"Bolt")}, {SPC_FIELD_MARK, Text(u"B")}, {SPC_FIELD_POSITION, Int(1)}});
  const int x =
      AddRecord(spc_, {{SPC_FIELD_NAME, Text(u"Screw")}, {SPC_FIELD_MARK, Text(u"B")}, {SPC_FIELD_POSITION, Int(2)}});
  SourceLink other;
  other.key = KYRVariant(LONG{777});
  other.nRecordId = x; // x is made by a source too
  spc_->SetSourceLink(other);
  OpenLeader({a});
  ASSERT_EQ(grid_->GetRowRecordId(0), a);
  Type(0, SPC_FIELD_NAME, u"Screw");
  EXPECT_EQ(grid_->GetRowRecordId(0), x);
  EXPECT_EQ(grid_->GetRecordLinkedData(0), static_cast<unsigned int>(x));
  EXPECT_EQ(EntryRecord(0), x);
  EXPECT_EQ(SourceRecord(900), x);
  EXPECT_EQ(spc_->GetRecord(a), nullptr); // its only link went: the old record goes
  EXPECT_EQ(Cell(0, SPC_FIELD_NAME), "Screw");
  EXPECT_TRUE(dialog_.Take().empty()); // a relinked edit ends before the cell message
}

TEST_F(SpcTableRelink, WithoutAMatchASingleLinkChangesInPlaceAndSharedOnesGetANewRecord) {
  const int a =
      AddRecord(spc_, {{SPC_FIELD_NAME, Text(u"Bolt")}, {SPC_FIELD_MARK, Text(u"B")}, {SPC_FIELD_POSITION, Int(1)}});
  const int shared =
      AddRecord(spc_, {{SPC_FIELD_NAME, Text(u"Nut")}, {SPC_FIELD_POSITION, Int(2)}, {SPC_FIELD_COUNT, Int(3)}});
  // Another drawing object names the shared record directly: two links.
  ObjectLink elsewhere;
  elsewhere.key = KYRVariant(LONG{6});
  ObjectLinkItem item;
  item.nRecordId = shared;
  elsewhere.items.Add(item);
  spc_->SetObjectLink(elsewhere);
  OpenLeader({a, shared});

  EXPECT_EQ(Relink(0, SPC_FIELD_NAME, u"Bolt"), a); // the record itself: nothing changes
  EXPECT_EQ(Relink(0, SPC_FIELD_MARK, u"C"), a);
  EXPECT_EQ(Value(a, SPC_FIELD_MARK), KYRVariant(u"C"));

  const int made = Relink(1, SPC_FIELD_NAME, u"Nut M8");
  ASSERT_GE(made, 0);
  EXPECT_NE(made, shared);
  EXPECT_EQ(Value(made, SPC_FIELD_NAME), KYRVariant(u"Nut M8"));
  EXPECT_EQ(Value(made, SPC_FIELD_POSITION).GetInt(), 0);
  EXPECT_EQ(Value(made, SPC_FIELD_COUNT).GetInt(), 3);
  EXPECT_EQ(Value(shared, SPC_FIELD_NAME), KYRVariant(u"Nut")); // the other link keeps its record
  EXPECT_EQ(EntryRecord(1), made);
  EXPECT_EQ(SourceRecord(901), made);

  // Performance: "Base perf." is -1; text that is no performance is left to the edit's checks.
  EXPECT_EQ(Relink(0, SPC_FIELD_PERFORMANCE, u"Base perf."), a);
  EXPECT_EQ(Value(a, SPC_FIELD_PERFORMANCE).GetInt(), -1);
  EXPECT_EQ(Relink(0, SPC_FIELD_PERFORMANCE, u"abc"), -1);
}

TEST_F(SpcTableRelink, OnlyNameMarkAndPerformanceOfSourceRecordsWithASelectionObject) {
  const int a = AddRecord(spc_, {{SPC_FIELD_NAME, Text(u"Bolt")}, {SPC_FIELD_POSITION, Int(1)}});
  const int plain = AddRecord(spc_, {{SPC_FIELD_NAME, Text(u"Pin")}, {SPC_FIELD_POSITION, Int(2)}});
  OpenLeader({a});
  EXPECT_EQ(Relink(0, SPC_FIELD_NOTE, u"x"), -1);
  int id = plain; // a record no source made
  EXPECT_EQ(grid_->RelinkRecordText(&id, SPC_FIELD_NAME, u"Pin 2", 0), 0);
  EXPECT_EQ(id, plain);
  grid_->SetSelectionObject(nullptr);
  id = a;
  EXPECT_EQ(grid_->RelinkRecordText(&id, SPC_FIELD_NAME, u"Bolt 2", 0), 0);
  EXPECT_EQ(grid_->RelinkRecordText(nullptr, SPC_FIELD_NAME, u"Bolt 2", 0), 0);
}

// The position editor: the row of b ("Screw") is cut, then "Screw" is typed into a's Name (a
// "Bolt", Mark and Performance equal to b's). The lookup that relinks a typed name passes over the
// pending cut. The loss it avoids: a's row and its entries pointed at b, a was deleted as its only
// link had moved, and Close deleted the pending cut with both entries: the specification and the
// leader ended empty. Another record of that name that is not cut is still found.
TEST_F(SpcTableRelink, ATypedNameNeverRelinksOntoThePendingCut) {
  for (const bool another : {false, true}) {
    SCOPED_TRACE(another ? "another Screw, not cut" : "the cut Screw alone");
    spc_ = SpecificationWithStyle(0);
    MObjPtr<ISpecificationStyle> style = StyleOf(spc_);
    for (int i = 0; i < style->GetFieldCount(); ++i)
      style->SetFieldWidth(style->GetFieldId(i), 0, 1);
    const int a = AddRecord(spc_, {{SPC_FIELD_NAME, Text(u"Bolt")}, {SPC_FIELD_MARK, Text(u"K")}});
    const int b = AddRecord(spc_, {{SPC_FIELD_NAME, Text(u"Screw")}, {SPC_FIELD_MARK, Text(u"K")}});
    int other = -1;
    if (another) {
      other = AddRecord(spc_, {{SPC_FIELD_NAME, Text(u"Screw")}, {SPC_FIELD_MARK, Text(u"K")}});
      SourceLink source;
      source.key = KYRVariant(LONG{777});
      source.nRecordId = other;
      spc_->SetSourceLink(source);
    }
    OpenLeader({a, b});
    grid_->SelectItem(RowOf(b), -1);
    grid_->OnCutRecord();
    ASSERT_EQ(grid_->GetCutRecord(), b);
    ASSERT_EQ(RowOf(a), 0);
    Type(0, SPC_FIELD_NAME, u"Screw");
    const int now = another ? other : a;
    EXPECT_EQ(grid_->GetRowRecordId(0), now);
    EXPECT_EQ(EntryRecord(0), now);
    EXPECT_EQ(SourceRecord(900), now);
    EXPECT_EQ(Value(now, SPC_FIELD_NAME), KYRVariant(u"Screw"));
    DropGrid(); // Close: the pending cut goes
    EXPECT_EQ(spc_->GetRecord(b), nullptr);
    ASSERT_NE(spc_->GetRecord(now), nullptr) << "the edited row's record survives the close";
    ObjectLink link;
    ASSERT_TRUE(spc_->GetObjectLink(KYRVariant(LONG{5}), link));
    ASSERT_EQ(link.items.GetSize(), 1) << "the leader keeps the edited entry";
    EXPECT_EQ(link.items[0].nRecordId, now);
    if (another) {
      EXPECT_EQ(spc_->GetRecord(a), nullptr) << "a's only link moved to the other Screw";
    }
  }
}

// "Add position/performance" while a row is cut: the picker lists the cut record's position, but
// choosing it links nothing. The entry it would have added went with the cut record at Close.
TEST_F(SpcTableRelink, ThePickedPendingCutIsNotLinkedAgain) {
  const int b = AddRecord(spc_, {{SPC_FIELD_NAME, Text(u"Screw")}, {SPC_FIELD_POSITION, Int(1)}});
  const int a = AddRecord(spc_, {{SPC_FIELD_NAME, Text(u"Bolt")}, {SPC_FIELD_POSITION, Int(2)}});
  OpenLeader({a, b});
  grid_->SelectItem(RowOf(b), -1);
  grid_->OnCutRecord();
  ASSERT_EQ(grid_->GetCutRecord(), b);
  grid_->SelectItem(RowOf(a), -1);
  for (const char* line : {"cell 30032/3004 0 0", "click 30032/1"}) {
    const kywin::UiParse parsed = kywin::ParseUi(line);
    ASSERT_TRUE(parsed.action.has_value()) << line;
    kywin::QueueUi(*parsed.action);
  }
  Boxes();
  grid_->SendMessage(WM_COMMAND, ID_ADD_POSITION, 0);
  EXPECT_EQ(kywin::PendingUi(), 0u) << "the picker took the choice";
  EXPECT_EQ(Boxes(), std::vector<std::u16string>{u"The record chosen is cut: paste it first, then link it."})
      << "the refusal is told";
  ObjectLink link;
  ASSERT_TRUE(spc_->GetObjectLink(KYRVariant(LONG{5}), link));
  EXPECT_EQ(link.items.GetSize(), 2) << "no entry for the pending cut";
  DropGrid();
  ASSERT_TRUE(spc_->GetObjectLink(KYRVariant(LONG{5}), link));
  ASSERT_EQ(link.items.GetSize(), 1);
  EXPECT_EQ(link.items[0].nRecordId, a);
}

// ---- Drawing ----

std::u16string Hex(COLORREF c) {
  char text[16];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
  return std::u16string(text, text + 7);
}
std::u16string Num(long value) {
  const std::string text = std::to_string(value);
  return std::u16string(text.begin(), text.end());
}
std::u16string Rect(const CRect& r) {
  return Num(r.left) + u"," + Num(r.top) + u"," + Num(r.right) + u"," + Num(r.bottom);
}

class SpcTableDrawing : public SpcTable {
protected:
  // The grid drawn by its owner, as the editor dialogs make it.
  void MakeDrawnGrid(int mode) {
    grid_ = std::make_unique<CSpecificationTable>();
    ASSERT_TRUE(
        grid_->Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED, CRect(0, 0, 880, 560), &dialog_, 3004));
    grid_->SetSpecification(spc_, false);
    grid_->SetMode(mode);
  }
  // The lines of a paint of the whole grid (no current cell, whose frame draws on its own).
  std::vector<std::u16string> Paint() {
    grid_->SelectItem(-1, -1);
    grid_->SendMessage(WM_PAINT);
    return kywin::LastPaint(grid_->m_hWnd);
  }
  static bool Has(const std::vector<std::u16string>& lines, const std::u16string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  static std::string All(const std::vector<std::u16string>& lines) {
    std::string out;
    for (const std::u16string& l : lines)
      out += Narrow(l) + "\n";
    return out;
  }
  CRect Bounds(int row, int column) {
    CRect r;
    grid_->GetSubItemRect(row, column, r);
    return r;
  }
};

TEST_F(SpcTableDrawing, HeadingsRecordsRulesChecksAndRedTexts) {
  Open(0);
  DropGrid();
  MObjPtr<ISpecificationStyle> style = StyleOf(spc_);
  const int checked = style->AddField(style->GetFieldCount(), -1, u"Checked", KYRVT_BOOL, 0);
  style->SetFieldWidth(checked, 1, 1);
  const int parts = spc_->GetPartitionId(0);
  style->SetPartitionFlags(parts, 0); // no Positions in this partition
  const int red = AddRecord(
      spc_, {{SPC_FIELD_PARTITION, Int(parts)}, {SPC_FIELD_POSITION, Int(5)}, {SPC_FIELD_NAME, Text(u"Red")}});
  const int plain = AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(parts)}, {SPC_FIELD_NAME, Text(u"Plain")}});
  spc_->GetRecord(plain)->SetValue(checked, KYRVariant(true));
  MakeDrawnGrid(0);
  const int heading = HeadingRow(PartsKey());
  grid_->RecordAction(heading, -1, -1);
  const int redRow = RowOf(red), plainRow = RowOf(plain);
  ASSERT_EQ(redRow, heading + 1);
  const std::vector<std::u16string> paint = Paint();
  const std::u16string black = Hex(::GetSysColor(COLOR_WINDOWTEXT));
  const std::u16string rule = u" pen solid 1 " + Hex(::GetSysColor(COLOR_BTNFACE));
  const int name = Column(SPC_FIELD_NAME);

  // The heading: its own fill, its name bold and underlined in the middle, the open picture at
  // the cell's corner plus one (a fixed row is not indented).
  CRect cell = Bounds(heading, name);
  EXPECT_TRUE(Has(paint, u"fill " + Rect(cell) + u" brush #E4E4E0")) << All(paint);
  std::u16string partName(spc_->GetPartitionName(parts));
  CRect text(cell.left + 4, cell.top, cell.right - 2, cell.bottom);
  EXPECT_TRUE(Has(paint, u"text " + Rect(text) + u" \"" + partName + u"\" center vcenter " + black +
                             u" transparent font bold underline"))
      << All(paint);
  CRect first = Bounds(heading, 0);
  EXPECT_TRUE(Has(paint, u"image 13 of 27 (12x12) at " + Num(first.left + 1) + u"," + Num(first.top + 1)))
      << All(paint);
  // Every edge of a heading's cell after the first.
  EXPECT_TRUE(Has(paint, u"line " + Num(cell.left) + u"," + Num(cell.top) + u" " + Num(cell.right) + u"," +
                             Num(cell.top) + rule))
      << All(paint);

  // The record with a Position in a partition that takes none: red, left-aligned, on the
  // window colour, its picture indented by 8.
  cell = Bounds(redRow, name);
  EXPECT_TRUE(Has(paint, u"fill " + Rect(cell) + u" brush " + Hex(::GetSysColor(COLOR_WINDOW)))) << All(paint);
  text = CRect(cell.left + 4, cell.top, cell.right - 2, cell.bottom);
  EXPECT_TRUE(Has(paint, u"text " + Rect(text) + u" \"Red\" vcenter #FF0000 transparent")) << All(paint);
  first = Bounds(redRow, 0);
  EXPECT_TRUE(Has(paint, u"image 15 of 27 (12x12) at " + Num(first.left + 9) + u"," + Num(first.top + 1)))
      << All(paint);
  cell = Bounds(plainRow, name);
  text = CRect(cell.left + 4, cell.top, cell.right - 2, cell.bottom);
  EXPECT_TRUE(Has(paint, u"text " + Rect(text) + u" \"Plain\" vcenter " + black + u" transparent")) << All(paint);

  // The byte field: a 13x13 box and the check mark three times, one pixel lower each time; the
  // unchecked one only the box; no text in either.
  cell = Bounds(plainRow, Column(checked));
  const int x = cell.left + 1, y = cell.top + 1;
  EXPECT_TRUE(Has(paint, u"rectangle " + Num(x) + u"," + Num(y) + u"," + Num(x + 13) + u"," + Num(y + 13) +
                             u" pen solid 1 " + black + u" brush #FFFFFF"))
      << All(paint);
  for (int down = 0; down < 3; ++down) {
    EXPECT_TRUE(Has(paint, u"line " + Num(x + 3) + u"," + Num(y + 5 + down) + u" " + Num(x + 5) + u"," +
                               Num(y + 7 + down) + u" pen solid 1 " + black))
        << All(paint);
    EXPECT_TRUE(Has(paint, u"line " + Num(x + 5) + u"," + Num(y + 7 + down) + u" " + Num(x + 10) + u"," +
                               Num(y + 2 + down) + u" pen solid 1 " + black))
        << All(paint);
  }
  cell = Bounds(redRow, Column(checked));
  EXPECT_FALSE(Has(paint, u"line " + Num(cell.left + 4) + u"," + Num(cell.top + 6) + u" " + Num(cell.left + 6) + u"," +
                              Num(cell.top + 8) + u" pen solid 1 " + black));
  // Everything the drawing made is gone again.
  EXPECT_EQ(kywin::Live().gdiObjects, 0);
}

TEST_F(SpcTableDrawing, SectionHeadingsAreItalicWithARuleBelowOnlyWhenOpen) {
  spc_ = SpecificationWithStyle(1);
  MObjPtr<ISpecificationStyle> style = StyleOf(spc_);
  for (int i = 0; i < style->GetFieldCount(); ++i)
    style->SetFieldWidth(style->GetFieldId(i), 1, 1);
  ASSERT_TRUE(dialog_.Make());
  MakeDrawnGrid(1);
  const int section = HeadingRow(0xFFFFFFFFu); // "Permanent performance data"
  ASSERT_GE(section, 0);
  const int name = Column(SPC_FIELD_NAME);
  const std::u16string rule = u" pen solid 1 " + Hex(::GetSysColor(COLOR_BTNFACE));
  auto bottom = [&](int row) {
    const CRect cell = Bounds(row, name);
    return u"line " + Num(cell.left) + u"," + Num(cell.bottom - 1) + u" " + Num(cell.right) + u"," +
           Num(cell.bottom - 1) + rule;
  };
  std::vector<std::u16string> paint = Paint();
  CRect cell = Bounds(section, name);
  const CRect text(cell.left + 4, cell.top, cell.right - 2, cell.bottom);
  EXPECT_TRUE(Has(paint, u"text " + Rect(text) + u" \"Permanent performance data\" center vcenter " +
                             Hex(::GetSysColor(COLOR_WINDOWTEXT)) + u" transparent font bold italic underline"))
      << All(paint);
  EXPECT_FALSE(Has(paint, bottom(section))) << All(paint);
  // Section rows are not indented in mode 1 either: the closed picture at the corner plus one.
  const CRect first = Bounds(section, 0);
  EXPECT_TRUE(Has(paint, u"image 12 of 27 (12x12) at " + Num(first.left + 1) + u"," + Num(first.top + 1)))
      << All(paint);
  grid_->RecordAction(section, -1, -1);
  paint = Paint();
  EXPECT_TRUE(Has(paint, bottom(section))) << All(paint);
  // A sub-heading (fixed, not a section) is indented by 8 in mode 1.
  const CRect sub = Bounds(section + 1, 0);
  EXPECT_TRUE(Has(paint, u"image " + Num(grid_->GetItemImage(section + 1)) + u" of 27 (12x12) at " + Num(sub.left + 9) +
                             u"," + Num(sub.top + 1)))
      << All(paint);
}

TEST_F(SpcTableDrawing, GroupBCountsOfUnlinkedPerformanceRecordsAreRed) {
  spc_ = SpecificationWithStyle(2);
  MObjPtr<ISpecificationStyle> style = StyleOf(spc_);
  while (style->GetPerformanceCount() > 0)
    style->RemovePerformance(0);
  for (int number : {0, 1}) {
    const StylePerformance performance{number, 0};
    style->InsertPerformance(style->GetPerformanceCount(), &performance);
  }
  for (int i = 0; i < style->GetFieldCount(); ++i)
    style->SetFieldWidth(style->GetFieldId(i), 1, 1);
  ASSERT_TRUE(dialog_.Make());
  const int linked = AddRecord(spc_, {{SPC_FIELD_POSITION, Int(2)},
                                      {SPC_FIELD_NAME, Text(u"Bolt")},
                                      {SPC_FIELD_PERFORMANCE, Int(0)},
                                      {SPC_FIELD_COUNT, Int(4)}});
  AddRecord(spc_, {{SPC_FIELD_POSITION, Int(2)},
                   {SPC_FIELD_NAME, Text(u"Bolt")},
                   {SPC_FIELD_PERFORMANCE, Int(1)},
                   {SPC_FIELD_COUNT, Int(6)}});
  ObjectLink link;
  link.key = KYRVariant(LONG{9});
  ObjectLinkItem item;
  item.nRecordId = linked;
  link.items.Add(item);
  spc_->SetObjectLink(link);
  MakeDrawnGrid(2);
  const int row = RowOf(linked);
  ASSERT_GE(row, 0);
  const std::vector<std::u16string> paint = Paint();
  auto textOf = [&](unsigned long index, const char16_t* shown) {
    const CRect cell = Bounds(row, grid_->FindColumnByKey(SPC_COLUMN_PERFORMANCE_COUNT + index));
    const CRect text(cell.left + 4, cell.top, cell.right - 2, cell.bottom);
    return u"text " + Rect(text) + u" \"" + shown + u"\" vcenter ";
  };
  EXPECT_TRUE(Has(paint, textOf(0, u"4") + Hex(::GetSysColor(COLOR_WINDOWTEXT)) + u" transparent")) << All(paint);
  EXPECT_TRUE(Has(paint, textOf(1, u"6") + u"#FF0000 transparent")) << All(paint);
}

TEST_F(SpcTableDrawing, TheHideColumnIsCheckedWhileTheEntryIsShown) {
  spc_ = SpecificationWithStyle(0);
  ASSERT_TRUE(dialog_.Make());
  const int a = AddRecord(spc_, {{SPC_FIELD_NAME, Text(u"Shown")}});
  const int b = AddRecord(spc_, {{SPC_FIELD_NAME, Text(u"Hidden")}});
  ObjectLink link;
  link.key = KYRVariant(LONG{5});
  for (int id : {a, b}) {
    ObjectLinkItem item;
    item.nRecordId = id;
    item.nValue = id == b ? 1 : 0; // the hide flag
    link.items.Add(item);
  }
  spc_->SetObjectLink(link);
  grid_ = std::make_unique<CSpecificationTable>();
  ASSERT_TRUE(
      grid_->Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED, CRect(0, 0, 880, 560), &dialog_, 3004));
  grid_->SetSelectionObject(&link.key);
  grid_->SetSpecification(spc_, false);
  grid_->SetMode(3);
  const std::vector<std::u16string> paint = Paint();
  const int hide = grid_->FindColumnByKey(SPC_COLUMN_HIDE);
  const std::u16string pen = u" pen solid 1 " + Hex(::GetSysColor(COLOR_WINDOWTEXT));
  auto mark = [&](int row) {
    const CRect cell = Bounds(row, hide);
    return u"line " + Num(cell.left + 4) + u"," + Num(cell.top + 6) + u" " + Num(cell.left + 6) + u"," +
           Num(cell.top + 8) + pen;
  };
  EXPECT_TRUE(Has(paint, mark(0))) << All(paint);
  EXPECT_FALSE(Has(paint, mark(1))) << All(paint);
  // No "x" is written in the cell.
  for (const std::u16string& line : paint)
    EXPECT_EQ(line.find(u"\"x\""), std::u16string::npos) << Narrow(line);
}

// ---- Leaders after edits ----

class SpcTableLeaders : public SpcTable {
protected:
  void SetUp() override {
    SpcTable::SetUp();
    gpKyObjManager->registerClass(CLSID_KySpcLeader, CreateSpcLeaderObject, u"Specification leader", 0xF0, u"SpcLeader",
                                  0);
    kytyp::NewDocument(u"Drawing");
    leaderId_ = kytyp::AddPluginObject(kyrWorkID(), CLSID_KySpcLeader);
  }
  // The leader's first shown position text, or "no item".
  std::string LeaderText() {
    IKyObject* object = nullptr;
    gpKyObjManager->getObject(&object, leaderId_);
    void* raw = nullptr;
    std::string text = "no leader";
    if (object && object->QueryInterface(IID_IKySpcLeader, &raw) == S_OK && raw) {
      IKySpcLeader* leader = static_cast<IKySpcLeader*>(raw);
      SpcLeaderItem item;
      text = leader->GetItemCount() > 0 && leader->GetItem(0, item) ? Narrow(static_cast<const WCHAR*>(item.m_strText))
                                                                    : "no item";
      leader->Release();
    }
    if (object)
      object->Release();
    return text;
  }
  void LinkLeaderTo(const std::vector<int>& records) {
    ObjectLink link;
    link.key.SetWorkId(leaderId_);
    for (const int id : records) {
      ObjectLinkItem item;
      item.nRecordId = id;
      link.items.Add(item);
    }
    spc_->SetObjectLink(link);
    spc_->FindRecordByObject(leaderId_);
    LeaderLinkToSpecification(leaderId_, spc_, 0);
  }
  kyrWorkID leaderId_;
};

TEST_F(SpcTableLeaders, ALeaderShowingAnEditedRecordShowsTheEdit) {
  Open(0);
  const int a = AddRecord(spc_, {{SPC_FIELD_POSITION, Int(3)}, {SPC_FIELD_NAME, Text(u"Bolt")}});
  LinkLeaderTo({a});
  ASSERT_EQ(LeaderText(), "3");
  grid_->Reload();
  Type(RowOf(a), SPC_FIELD_POSITION, u"7");
  EXPECT_EQ(LeaderText(), "7");
  // The leader gave its items back: the link still names the record once.
  ObjectLink link;
  KYRVariant key;
  key.SetWorkId(leaderId_);
  ASSERT_TRUE(spc_->GetObjectLink(key, link));
  ASSERT_EQ(link.items.GetSize(), 1);
  EXPECT_EQ(link.items[0].nRecordId, a);
}

TEST_F(SpcTableLeaders, NoLeaderIsRefreshedInNativeSpecificationMode) {
  Open(0);
  const int a = AddRecord(spc_, {{SPC_FIELD_POSITION, Int(3)}, {SPC_FIELD_NAME, Text(u"Bolt")}});
  LinkLeaderTo({a});
  grid_->Reload();
  kytyp::SetHostType(KY_HOST_NATIVE_SPECIFICATION_TYPES & 0x2000);
  Type(RowOf(a), SPC_FIELD_POSITION, u"7");
  EXPECT_EQ(Value(a, SPC_FIELD_POSITION).GetInt(), 7);
  EXPECT_EQ(LeaderText(), "3");
}

TEST_F(SpcTableLeaders, AfterTheMainPerformanceQuestionALeaderLeftEmptyIsErased) {
  Open(1);
  const int a = AddRecord(spc_, {{SPC_FIELD_POSITION, Int(4)}, {SPC_FIELD_PERFORMANCE, Int(0)}});
  const int b = AddRecord(spc_, {{SPC_FIELD_POSITION, Int(4)}, {SPC_FIELD_PERFORMANCE, Int(1)}});
  LinkLeaderTo({b});
  grid_->Reload();
  kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDYES);
  Type(RowOf(a), SPC_FIELD_PERFORMANCE, u"Base perf.");
  EXPECT_EQ(spc_->GetRecord(b), nullptr);
  EXPECT_EQ(LeaderText(), "no leader");
  KYRVariant key;
  key.SetWorkId(leaderId_);
  ObjectLink link;
  EXPECT_FALSE(spc_->GetObjectLink(key, link));
}

TEST_F(SpcTableLeaders, ARecordInsertedInLeaderModeIsAnItemOfTheLeader) {
  spc_ = SpecificationWithStyle(0);
  ASSERT_TRUE(dialog_.Make());
  const int a = AddRecord(spc_, {{SPC_FIELD_POSITION, Int(3)}, {SPC_FIELD_NAME, Text(u"Bolt")}});
  LinkLeaderTo({a});
  KYRVariant key;
  key.SetWorkId(leaderId_);
  grid_ = std::make_unique<CSpecificationTable>();
  ASSERT_TRUE(grid_->Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 880, 560), &dialog_, 3004));
  grid_->SetSelectionObject(&key);
  grid_->SetSpecification(spc_, false);
  grid_->SetMode(3);
  grid_->SelectItem(0, -1);
  const int row = grid_->OnInsertRecord();
  ASSERT_EQ(row, 1);
  const int made = grid_->GetRowRecordId(row);
  IKyObject* object = nullptr;
  ASSERT_EQ(gpKyObjManager->getObject(&object, leaderId_), S_OK);
  void* raw = nullptr;
  ASSERT_EQ(object->QueryInterface(IID_IKySpcLeader, &raw), S_OK);
  IKySpcLeader* leader = static_cast<IKySpcLeader*>(raw);
  ASSERT_EQ(leader->GetItemCount(), 2);
  SpcLeaderItem item;
  leader->GetItem(1, item);
  EXPECT_EQ(item.m_nRecordId, made);
  leader->Release();
  object->Release();
  ObjectLink link;
  ASSERT_TRUE(spc_->GetObjectLink(key, link));
  ASSERT_EQ(link.items.GetSize(), 2);
  EXPECT_EQ(link.items[1].nRecordId, made);
  EXPECT_EQ(grid_->GetItemCount(), 2);
}

// Group B: one item is what one row shows. Two rows made by "Add record" (no Name, no Mark,
// Position -1) are two items: Delete on one leaves the other, and a cut of one moves that record
// alone. Departure: Delete took every record listed as equal to the row's (the whole "performance
// group"), though the listing gave each such record a row of its own.
TEST_F(SpcTableGroupB, DeleteAndCutOnARowMadeByAddRecordTakeThatRecordAlone) {
  OpenB();
  const unsigned int standardKey = 0xFFFF0000u | static_cast<unsigned int>(spc_->GetPartitionId(1));
  for (int i = 0; i < 3; ++i) {
    grid_->SelectItem(HeadingRow(PartsKey()), -1);
    grid_->OnInsertRecord();
  }
  grid_->RecordAction(HeadingRow(PartsKey()), -1, -1);
  std::vector<int> made;
  for (int r = HeadingRow(PartsKey()) + 1; r < grid_->GetItemCount() && grid_->GetRowRecordId(r) != -1; ++r)
    made.push_back(grid_->GetRowRecordId(r));
  ASSERT_EQ(made.size(), 3u);
  Boxes();
  grid_->SelectItem(RowOf(made[0]), -1);
  grid_->DeleteRecord();
  EXPECT_EQ(spc_->GetRecord(made[0]), nullptr);
  EXPECT_NE(spc_->GetRecord(made[1]), nullptr);
  EXPECT_NE(spc_->GetRecord(made[2]), nullptr);
  EXPECT_GE(RowOf(made[1]), 0);
  EXPECT_GE(RowOf(made[2]), 0);
  grid_->SelectItem(RowOf(made[1]), -1);
  grid_->OnCutRecord();
  grid_->SelectItem(HeadingRow(standardKey), -1);
  grid_->OnPasteRecord();
  EXPECT_EQ(Value(made[1], SPC_FIELD_PARTITION).GetInt(), spc_->GetPartitionId(1));
  EXPECT_EQ(Value(made[2], SPC_FIELD_PARTITION).GetInt(), spc_->GetPartitionId(0));
  EXPECT_TRUE(Boxes().empty());
  DropGrid();
  MakeGrid(2);
  EXPECT_NE(spc_->GetRecord(made[2]), nullptr);
  EXPECT_EQ(Value(made[2], SPC_FIELD_PARTITION).GetInt(), spc_->GetPartitionId(0));
}

// Group B: a copy pasted onto a section that holds an unnumbered item of its Name would give that
// item two records of one performance (one count shown, both in the dBASE file): the store is
// refused with a box naming the item and the performance, and the section stays as stored, through
// Close and a new grid.
TEST_F(SpcTableGroupB, ACopyPastedWhereAnUnnumberedItemOfItsNameStandsIsRefused) {
  OpenB();
  const int parts = spc_->GetPartitionId(0);
  const int materials = spc_->GetPartitionId(1);
  const unsigned int materialsKey = 0xFFFF0000u | static_cast<unsigned int>(materials);
  auto make = [&](int partition, const char16_t* name, int position, int performance, int count) {
    return AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(partition)},
                            {SPC_FIELD_POSITION, Int(position)},
                            {SPC_FIELD_NAME, Text(name)},
                            {SPC_FIELD_PERFORMANCE, Int(performance)},
                            {SPC_FIELD_COUNT, Int(count)}});
  };
  make(parts, u"Disk", -1, 0, 4);
  make(parts, u"Disk", -1, 1, 5);
  make(materials, u"Disk", -1, 0, 7);
  const int key = make(materials, u"Key", 2, 0, 1);
  grid_->Reload();
  grid_->RecordAction(HeadingRow(PartsKey()), -1, -1);
  grid_->RecordAction(HeadingRow(materialsKey), -1, -1);
  auto section = [&](unsigned int heading) {
    std::vector<std::string> rows;
    for (int r = HeadingRow(heading) + 1; r < grid_->GetItemCount() && grid_->GetRowRecordId(r) != -1; ++r)
      rows.push_back(Cell(r, SPC_FIELD_NAME) + " | " + CountCell(r, 0) + " | " + CountCell(r, 1));
    return rows;
  };
  const std::vector<std::string> shown = section(materialsKey);
  ASSERT_EQ(shown, (std::vector<std::string>{"Disk | 7 | ", "Key | 1 | "}));
  const int records = spc_->GetRecordCount();
  Boxes();
  grid_->SelectItem(HeadingRow(PartsKey()) + 1, -1);
  grid_->OnCopyRecord();
  grid_->SelectItem(RowOf(key), -1);
  grid_->OnPasteRecord();
  const std::vector<std::u16string> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(Narrow(boxes[0]).find("Item \"Disk\" in"), std::string::npos) << Narrow(boxes[0]);
  EXPECT_NE(Narrow(boxes[0]).find("two records of performance 00"), std::string::npos) << Narrow(boxes[0]);
  EXPECT_EQ(spc_->GetRecordCount(), records);
  EXPECT_EQ(section(materialsKey), shown);
  DropGrid();
  MakeGrid(2);
  EXPECT_EQ(section(materialsKey), shown);
  EXPECT_EQ(spc_->GetRecordCount(), records);
}

// A Position typed on an item whose records have none (made outside the editor) is refused when
// another record has it, as on an item of another number (the rows of "Add record", at -1, take
// no typed Position at all). Departure: the check was made only for
// a record whose Position was not -1, and a record without one reads as -1: two items stood under
// one Position.
TEST_F(SpcTableGroupB, APositionTypedOnAnItemWithoutOneIsRefusedWhereTaken) {
  OpenB();
  const int parts = spc_->GetPartitionId(0);
  // A record of a performance without Position keeps a row of its own: it is its item.
  const int disk = AddRecord(
      spc_, {{SPC_FIELD_PARTITION, Int(parts)}, {SPC_FIELD_NAME, Text(u"Disk")}, {SPC_FIELD_PERFORMANCE, Int(0)}});
  AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(parts)},
                   {SPC_FIELD_POSITION, Int(4)},
                   {SPC_FIELD_NAME, Text(u"Key")},
                   {SPC_FIELD_PERFORMANCE, Int(0)}});
  grid_->Reload();
  grid_->RecordAction(HeadingRow(PartsKey()), -1, -1);
  ASSERT_GE(RowOf(disk), 0);
  Boxes();
  Type(RowOf(disk), SPC_FIELD_POSITION, u"4");
  EXPECT_EQ(Boxes(), std::vector<std::u16string>{u"Record with such position number already exist"});
  EXPECT_TRUE(Value(disk, SPC_FIELD_POSITION).IsEmpty());
  Type(RowOf(disk), SPC_FIELD_POSITION, u"5");
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(Value(disk, SPC_FIELD_POSITION).GetInt(), 5);
}

// A copy pasted after its source was deleted keeps the counts the item had when it was copied.
// Departure (lost data): with the source gone the paste wrote only the texts of columns that name
// a field, and group B's counts stand in the performance columns.
TEST_F(SpcTableGroupB, ACopyOfADeletedSourceKeepsItsCounts) {
  OpenB();
  const int materials = spc_->GetPartitionId(1);
  const unsigned int materialsKey = 0xFFFF0000u | static_cast<unsigned int>(materials);
  AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(spc_->GetPartitionId(0))},
                   {SPC_FIELD_POSITION, Int(1)},
                   {SPC_FIELD_NAME, Text(u"Gasket")},
                   {SPC_FIELD_PERFORMANCE, Int(0)},
                   {SPC_FIELD_COUNT, Int(3)}});
  AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(spc_->GetPartitionId(0))},
                   {SPC_FIELD_POSITION, Int(1)},
                   {SPC_FIELD_NAME, Text(u"Gasket")},
                   {SPC_FIELD_PERFORMANCE, Int(1)},
                   {SPC_FIELD_COUNT, Int(5)}});
  const int stud = AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(materials)},
                                    {SPC_FIELD_POSITION, Int(2)},
                                    {SPC_FIELD_NAME, Text(u"Stud")},
                                    {SPC_FIELD_PERFORMANCE, Int(0)},
                                    {SPC_FIELD_COUNT, Int(1)}});
  grid_->Reload();
  grid_->RecordAction(HeadingRow(PartsKey()), -1, -1);
  grid_->RecordAction(HeadingRow(materialsKey), -1, -1);
  grid_->SelectItem(HeadingRow(PartsKey()) + 1, -1);
  grid_->OnCopyRecord();
  kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDYES);
  grid_->SelectItem(HeadingRow(PartsKey()) + 1, -1);
  grid_->DeleteRecord();
  ASSERT_EQ(spc_->GetRecordCount(), 1);
  grid_->SelectItem(RowOf(stud), -1);
  grid_->OnPasteRecord();
  std::set<std::pair<int, int>> copied; // performance, count
  KyrIntArray all;
  spc_->GetRecordIds(all, SPC_LIST_ALL, 0);
  for (int i = 0; i < all.GetSize(); ++i)
    if (all[i] != stud) {
      copied.emplace(Value(all[i], SPC_FIELD_PERFORMANCE).GetInt(), Value(all[i], SPC_FIELD_COUNT).GetInt());
      EXPECT_EQ(Narrow(static_cast<const WCHAR*>(Value(all[i], SPC_FIELD_NAME).ToString())), "Gasket");
      EXPECT_EQ(Value(all[i], SPC_FIELD_PARTITION).GetInt(), materials);
    }
  EXPECT_EQ(copied, (std::set<std::pair<int, int>>{{0, 3}, {1, 5}}));
}

// A drawing that the file dialog gives, named "Shaft" and designated "SH.001".
class ShaftDrawing final : public CLinkedFileManager {
public:
  int Link(const WCHAR* path, ULONGLONG* fileTime, const kyrWorkID*, bool, bool) override {
    m_path = path ? path : u"";
    if (fileTime)
      *fileTime = 1;
    return LFM_LINKED;
  }
  bool LinkFile(KyrStringW& path) override {
    path = u"shaft.kyd";
    return true;
  }
  void Unlink() override { m_path.Empty(); }
  bool GetFileTime(ULONGLONG* out) override {
    if (out)
      *out = 1;
    return out != nullptr;
  }
  const WCHAR* GetPath() override { return m_path; }
  bool ViewFile() override { return false; }
  bool SetMass(double) override { return true; }
  bool GetProperty(const WCHAR* name, KYRVariant& out) override {
    out.Clear();
    for (const auto& [key, value] : kProperties)
      if (std::u16string(name) == key) {
        out = KYRVariant(value);
        return true;
      }
    return false;
  }
  bool GetPropertyByCaption(const WCHAR*, KYRVariant&) override { return false; }
  bool GetPropertyNames(KyrArray<KyrStringW>& out) override {
    out.RemoveAll();
    for (const auto& property : kProperties)
      out.Add(KyrStringW(property.first));
    return true;
  }
  KyrStringW GetPropertyCaption(const WCHAR*) override { return KyrStringW(); }
  int CountLeaders() override { return 0; }
  KyrStringW GetFormatNames(bool) override { return KyrStringW(); }
  int GetStandard() override { return 0; }

private:
  static constexpr std::pair<const char16_t*, const char16_t*> kProperties[] = {{u"DrawingName", u"Shaft"},
                                                                                {u"Designation", u"SH.001"}};
  KyrStringW m_path;
};

class ShaftLinkingSpecification final : public CSpecification {
public:
  CLinkedFileManager* GetLinkedFileManager() override { return new ShaftDrawing; }
};

// A drawing linked through the File column of an item's row names the whole item: "Gasket | 3 | 5"
// at Position 1 becomes one row "Shaft | 3 | 5" with both records named and marked by the drawing,
// and a new grid shows it so (the link check alone fills the row's record: `Shaft 3` and
// `Gasket 5` would stand as two rows of Position 1).
TEST_F(SpcTableGroupB, ADrawingLinkedOnAnItemsRowNamesTheWholeItem) {
  MObjPtr<CSpecification> made;
  made.Attach(new ShaftLinkingSpecification());
  const FileCell cell = GasketsFileCell(made);
  ASSERT_GE(cell.column, 0);
  EXPECT_EQ(grid_->BeforeEdit(cell.row, cell.column), 0) << "the File cell links, it opens no editor";
  for (const int id : cell.item) {
    EXPECT_EQ(Narrow(static_cast<const WCHAR*>(Value(id, SPC_FIELD_NAME).ToString())), "Shaft") << id;
    EXPECT_EQ(Narrow(static_cast<const WCHAR*>(Value(id, SPC_FIELD_MARK).ToString())), "SH.001") << id;
    EXPECT_EQ(Value(id, SPC_FIELD_POSITION).GetInt(), 1) << id;
  }
  EXPECT_TRUE(CheckSpecification(*spc_, SpcCheckScope{}, true).empty());
  DropGrid();
  MakeGrid(2);
  int shafts = 0;
  for (int r = 0; r < grid_->GetItemCount(); ++r)
    if (Narrow(grid_->GetItemText(r, grid_->FindColumnByKey(SPC_FIELD_NAME)).GetString()) == "Shaft") {
      ++shafts;
      EXPECT_EQ(CountCell(r, 0), "3");
      EXPECT_EQ(CountCell(r, 1), "5");
    }
  EXPECT_EQ(shafts, 1);
}

// The linked-file manager of a document's own specification, as the host gives it.
class DocumentLinkingSpecification final : public CSpecification {
public:
  CLinkedFileManager* GetLinkedFileManager() override { return new CLinkedFileManager; }
};

// A File cell that cannot link says why in a box and leaves the item as it was: on a host whose
// specification links no files (the manager refused in silence), and for a specification with no
// owner to link through (no manager: nothing happened either).
TEST_F(SpcTableGroupB, AFileCellThatCannotLinkSaysWhy) {
  const struct {
    const char* name;
    int hostType;
    bool manager;
    const char16_t* box;
  } cases[] = {
      {"native host", 32768, true, u"Can't link file: on this host the specification links no files to its records."},
      {"no manager", 4096, false, u"Can't link file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kytyp::SetHostType(c.hostType);
    MObjPtr<CSpecification> made;
    if (c.manager)
      made.Attach(new DocumentLinkingSpecification());
    const FileCell cell = GasketsFileCell(made);
    ASSERT_GE(cell.column, 0);
    Boxes();
    EXPECT_EQ(grid_->BeforeEdit(cell.row, cell.column), 0);
    EXPECT_EQ(Boxes(), std::vector<std::u16string>{c.box});
    for (const int id : cell.item) {
      EXPECT_EQ(Narrow(static_cast<const WCHAR*>(Value(id, SPC_FIELD_NAME).ToString())), "Gasket") << id;
      EXPECT_TRUE(Value(id, SPC_FIELD_FILE).IsEmpty()) << id;
    }
    DropGrid();
    if (dialog_.m_hWnd)
      dialog_.DestroyWindow();
  }
}

// The store checks the whole of what it stores: a change made behind the grid that puts two items
// under one Position is refused at Refresh, with a box naming the rule; every change since the
// last store is undone and the rows show the specification as stored.
TEST_F(SpcTableGroupB, AStoreThatWouldBreakTheSpecificationIsRefusedAndUndone) {
  OpenB();
  const int parts = spc_->GetPartitionId(0);
  const int key = AddRecord(
      spc_, {{SPC_FIELD_PARTITION, Int(parts)}, {SPC_FIELD_POSITION, Int(4)}, {SPC_FIELD_NAME, Text(u"Key")}});
  grid_->Reload();
  grid_->RecordAction(HeadingRow(PartsKey()), -1, -1);
  Boxes();
  const int gear = AddRecord(
      spc_, {{SPC_FIELD_PARTITION, Int(parts)}, {SPC_FIELD_POSITION, Int(4)}, {SPC_FIELD_NAME, Text(u"Gear")}});
  spc_->GetRecord(key)->SetValue(SPC_FIELD_COUNT, Int(9));
  grid_->SendMessage(WM_COMMAND, ID_REFRESH, 0);
  const std::vector<std::u16string> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(Narrow(boxes[0]).find("Items \"Key\" (Position 4) and \"Gear\" (Position 4) stand under one Position"),
            std::string::npos)
      << Narrow(boxes[0]);
  EXPECT_EQ(spc_->GetRecord(gear), nullptr);
  EXPECT_TRUE(Value(key, SPC_FIELD_COUNT).IsEmpty());
  EXPECT_GE(RowOf(key), 0);
  EXPECT_EQ(grid_->GetItemCount(), 1 + spc_->GetPartitionCount()) << "the headings and Key's row";
}

// Wiring: a cut pasted on a set's heading goes into the set and keeps its Performance, as a drop
// there leaves it. Departure: the paste read the key's high half (the set) as a performance and
// wrote the set number into Performance.
TEST_F(SpcTable, ACutPastedOnAWiringSetKeepsItsPerformance) {
  Open(SPC_GRID_WIRING);
  MObjPtr<ISpecificationStyle> style = StyleOf(spc_);
  for (int set : {1, 2}) {
    StyleHeaderItem item;
    item.nKey = set;
    item.strText = set == 1 ? u"A" : u"B";
    style->SetHeaderItem(&item);
  }
  const int parts = spc_->GetPartitionId(0);
  const int relay = AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(parts)},
                                     {SPC_FIELD_NAME, Text(u"Relay")},
                                     {SPC_FIELD_PERFORMANCE, Int(3)},
                                     {SPC_FIELD_ADDITIONAL_PARTITION, Int(0)}});
  grid_->Reload();
  grid_->RecordAction(HeadingRow(static_cast<unsigned int>(parts)), -1, -1);
  ASSERT_GE(RowOf(relay), 0);
  grid_->SelectItem(RowOf(relay), -1);
  grid_->OnCutRecord();
  grid_->SelectItem(HeadingRow(0x0002FFFFu), -1);
  grid_->OnPasteRecord();
  EXPECT_EQ(grid_->GetCutRecord(), -1);
  EXPECT_EQ(Value(relay, SPC_FIELD_ADDITIONAL_PARTITION).GetInt(), 2);
  EXPECT_EQ(Value(relay, SPC_FIELD_PERFORMANCE).GetInt(), 3);
  EXPECT_EQ(Value(relay, SPC_FIELD_PARTITION).GetInt(), parts);
}

// The document's record (flag 0x20, which the title block fills) stays in its section: a drop or
// a cut pasted under another heading is refused with a box, and the record and its row stay.
// Departure: the grid showed it under the other heading and Close put it back in Documentation,
// a change undone in silence.
TEST_F(SpcTable, TheDocumentRecordIsNotMovedToAnotherSection) {
  Open(SPC_GRID_SIMPLE);
  const int documentation = spc_->GetPartitionId(0);
  const int parts = spc_->GetPartitionId(3);
  const int drawing = AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(documentation)},
                                       {SPC_FIELD_NAME, Text(u"Assembly Drawing")},
                                       {SPC_FIELD_FLAGS, Int(0x20)}});
  AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(parts)}, {SPC_FIELD_NAME, Text(u"Axle")}});
  grid_->Reload();
  const unsigned int documentationKey = 0xFFFF0000u | static_cast<unsigned int>(documentation);
  const unsigned int partsKey = 0xFFFF0000u | static_cast<unsigned int>(parts);
  grid_->RecordAction(HeadingRow(documentationKey), -1, -1);
  grid_->RecordAction(HeadingRow(partsKey), -1, -1);
  Boxes();
  grid_->MoveRecord(RowOf(drawing), HeadingRow(partsKey) + 1, 1);
  std::vector<std::u16string> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(Narrow(boxes[0]).find("The record of the document \"Assembly Drawing\" stays in its section"),
            std::string::npos);
  EXPECT_EQ(Value(drawing, SPC_FIELD_PARTITION).GetInt(), documentation);
  EXPECT_EQ(RowOf(drawing), HeadingRow(documentationKey) + 1);
  grid_->SelectItem(RowOf(drawing), -1);
  grid_->OnCutRecord();
  grid_->SelectItem(HeadingRow(partsKey), -1);
  grid_->OnPasteRecord();
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Value(drawing, SPC_FIELD_PARTITION).GetInt(), documentation);
  // The cut ends there: the record shows where it stands, and Close keeps it.
  EXPECT_EQ(grid_->GetCutRecord(), -1);
  EXPECT_EQ(RowOf(drawing), HeadingRow(documentationKey) + 1);
  DropGrid();
  EXPECT_NE(spc_->GetRecord(drawing), nullptr);
}

// Group B: the other ways an unnumbered item would come to hold two records of one performance are
// refused by the store with a box naming the item and the performance, and change nothing: a cut
// of the item pasted on a section holding one of its Name, a drag of it there, and a Name typed
// that makes two unnumbered items equal.
TEST_F(SpcTableGroupB, EveryWayToTwoRecordsOfOnePerformanceInAnItemIsRefused) {
  enum Way { kCutPaste, kDrag, kTypedName };
  const struct {
    const char* what;
    Way way;
  } ways[] = {{"a cut pasted", kCutPaste}, {"dragged", kDrag}, {"a Name typed", kTypedName}};
  for (const auto& w : ways) {
    SCOPED_TRACE(w.what);
    OpenB();
    const int parts = spc_->GetPartitionId(0);
    const int materials = spc_->GetPartitionId(1);
    const unsigned int materialsKey = 0xFFFF0000u | static_cast<unsigned int>(materials);
    auto make = [&](int partition, const char16_t* name, int count) {
      return AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(partition)},
                              {SPC_FIELD_POSITION, Int(-1)},
                              {SPC_FIELD_NAME, Text(name)},
                              {SPC_FIELD_PERFORMANCE, Int(0)},
                              {SPC_FIELD_COUNT, Int(count)}});
    };
    const int moving = make(parts, w.way == kTypedName ? u"Ring" : u"Disk", 4);
    const int staying = make(w.way == kTypedName ? parts : materials, u"Disk", 7);
    grid_->Reload();
    grid_->RecordAction(HeadingRow(PartsKey()), -1, -1);
    grid_->RecordAction(HeadingRow(materialsKey), -1, -1);
    ASSERT_GE(RowOf(moving), 0);
    Boxes();
    if (w.way == kCutPaste) {
      grid_->SelectItem(RowOf(moving), -1);
      grid_->OnCutRecord();
      grid_->SelectItem(RowOf(staying), -1);
      grid_->OnPasteRecord();
    } else if (w.way == kDrag) {
      grid_->MoveRecord(RowOf(moving), RowOf(staying), 1);
    } else {
      Type(RowOf(moving), SPC_FIELD_NAME, u"Disk");
    }
    const std::vector<std::u16string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(Narrow(boxes[0]).find("Item \"Disk\" in"), std::string::npos) << Narrow(boxes[0]);
    EXPECT_NE(Narrow(boxes[0]).find("holds two records of performance 00"), std::string::npos);
    EXPECT_EQ(Value(moving, SPC_FIELD_PARTITION).GetInt(), parts);
    EXPECT_EQ(Narrow(static_cast<const WCHAR*>(Value(moving, SPC_FIELD_NAME).ToString())),
              w.way == kTypedName ? "Ring" : "Disk");
    EXPECT_EQ(grid_->GetCutRecord(), -1);
    // The rows are those stored: Parts, emptied by the cut, was stored closed, and shows the record
    // when it opens.
    if (w.way == kCutPaste && RowOf(moving) < 0)
      grid_->RecordAction(HeadingRow(PartsKey()), -1, -1);
    EXPECT_GE(RowOf(moving), 0);
    EXPECT_GE(RowOf(staying), 0);
    DropGrid();
    dialog_.DestroyWindow();
  }
}

} // namespace spc_table_test
