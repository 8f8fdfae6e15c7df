// The editors' commands on the grid, sent as the menus and tool bars send them: numbering and
// sorting, the exports, file links, leaders, PDM items and materials, heading marks and the main
// performance.
#include <gtest/gtest.h>

#include "SpcTableFixture.h"

#include "Frame/SpcEditorBridge.h"
#include "Specification/SpcFields.h"
#include "Specification/SpcSoundness.h"
#include "resource.h"

#include <KyTypHost.h>
#include <kyrparserHost.h>

#include <string>
#include <vector>

namespace spc_table_test {

namespace {

// A reactor that answers the leader pick with a scripted leader and records what it was asked.
class RecordingReactor : public ISpcDlgReactor {
public:
  std::vector<std::string> calls;
  KYRVariant leader;
  bool dialogVisibleDuringPick = true;
  HWND dialog = nullptr;
  int PickLeader(ISpcBase*, int recordId, KYRVariant& leaderId, int createNew) override {
    calls.push_back("pick " + std::to_string(recordId) + "," + std::to_string(createNew));
    dialogVisibleDuringPick = dialog && ::IsWindowVisible(dialog);
    if (leader.IsEmpty())
      return -1;
    leaderId = leader;
    return 0;
  }
  int FindInDrawing(CSpecification*, CRecord* record) override {
    calls.push_back("find " + std::string(record ? "record" : "none"));
    return 0;
  }
  int Refresh(CSpecification*) override {
    calls.push_back("refresh");
    return -1;
  }
};

} // namespace

class SpcTableCommands : public SpcTable {
protected:
  void Command(UINT id) { grid_->SendMessage(WM_COMMAND, id, 0); }
  void OpenParts() {
    const int row = HeadingRow(PartsKey());
    if (grid_->GetItemImage(row) != SPC_PICTURE_OPEN)
      grid_->RecordAction(row, -1, -1);
  }
  // The record ids the rows below the "Parts" heading show, in row order.
  std::vector<int> PartsRows() {
    std::vector<int> ids;
    for (int r = HeadingRow(PartsKey()) + 1; r < grid_->GetItemCount() && grid_->GetRowRecordId(r) != -1; ++r)
      ids.push_back(grid_->GetRowRecordId(r));
    return ids;
  }
  int Part(const char16_t* name, const char16_t* mark = nullptr) {
    const int id = AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(spc_->GetPartitionId(0))}, {SPC_FIELD_NAME, Text(name)}});
    if (mark)
      spc_->GetRecord(id)->SetValue(SPC_FIELD_MARK, KYRVariant(mark));
    return id;
  }
};

TEST_F(SpcTableCommands, SortShowsExactlyTheSortedSection) {
  Open(0);
  const int c = Part(u"Screw", u"C.03");
  const int a = Part(u"Bolt", u"A.01");
  grid_->Reload();
  OpenParts();
  // A record made after the heading opened has no row yet: the section shows fewer rows than the
  // partition holds. After Sort it shows each record once, in the sorted order.
  const int b = Part(u"Nut", u"B.02");
  ASSERT_EQ(PartsRows(), (std::vector<int>{c, a}));
  grid_->SelectItem(RowOf(c), -1);
  Command(ID_SORT);
  EXPECT_EQ(PartsRows(), (std::vector<int>{a, b, c})); // by designation
  EXPECT_EQ(Cell(RowOf(b), SPC_FIELD_NAME), "Nut");
  // A row of a record the sort no longer lists (it left the partition) goes.
  spc_->GetRecord(b)->SetValue(SPC_FIELD_PARTITION, Int(spc_->GetPartitionId(1)));
  grid_->SelectItem(RowOf(a), -1);
  Command(ID_SORT);
  EXPECT_EQ(PartsRows(), (std::vector<int>{a, c}));
  // A closed heading's section is sorted in the specification but shows nothing.
  const int heading = HeadingRow(PartsKey());
  grid_->RecordAction(heading, -1, -1);
  ASSERT_NE(grid_->GetItemImage(heading), SPC_PICTURE_OPEN);
  const int rows = grid_->GetItemCount();
  grid_->SelectItem(heading, -1);
  Command(ID_SORT);
  EXPECT_EQ(grid_->GetItemCount(), rows);
}

TEST_F(SpcTableCommands, DoNumberingWritesThePositionsIntoTheColumn) {
  Open(0);
  StyleOf(spc_)->SetNumberingStart(1);
  // Partition 3 takes positions (the first one, documentation, does not).
  const int a = AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(3)}, {SPC_FIELD_SORT_ORDER, Int(1)}});
  const int b = AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(3)}, {SPC_FIELD_SORT_ORDER, Int(2)}});
  const int other = AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(4)}, {SPC_FIELD_SORT_ORDER, Int(3)}});
  grid_->Reload();
  grid_->RecordAction(HeadingRow(0xFFFF0003u), -1, -1);
  EXPECT_EQ(Cell(RowOf(a), SPC_FIELD_POSITION), "");
  Command(ID_DO_NUMBERING);
  EXPECT_EQ(Value(a, SPC_FIELD_POSITION), Int(1));
  EXPECT_EQ(Value(b, SPC_FIELD_POSITION), Int(2));
  EXPECT_EQ(Cell(RowOf(a), SPC_FIELD_POSITION), "1");
  EXPECT_EQ(Cell(RowOf(b), SPC_FIELD_POSITION), "2");
  EXPECT_EQ(Value(other, SPC_FIELD_POSITION), Int(3)); // numbered on in the next section, shown in no row
  EXPECT_EQ(RowOf(other), -1);
}

TEST_F(SpcTableCommands, MainPerformanceYesDeletesTheOtherPerformancesWithoutAQuestion) {
  Open(2);
  RecordingOwner owner;
  grid_->SetRecordOwner(&owner);
  auto member = [&](int performance) {
    return AddRecord(spc_, {{SPC_FIELD_POSITION, Int(3)},
                            {SPC_FIELD_NAME, Text(u"Bolt")},
                            {SPC_FIELD_PERFORMANCE, Int(performance)},
                            {SPC_FIELD_COUNT, Int(1)}});
  };
  const int a = member(0);
  const int b = member(1);
  const int c = member(2);
  grid_->Reload();
  ASSERT_GE(RowOf(a), 0);
  grid_->SelectItem(RowOf(a), -1);
  kywin::ClearMessageBoxLog();
  Command(ID_MAIN_PERFORMANCE_YES);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(spc_->GetRecord(b), nullptr);
  EXPECT_EQ(spc_->GetRecord(c), nullptr);
  EXPECT_EQ(Value(a, SPC_FIELD_PERFORMANCE), Int(-1));
  EXPECT_EQ(owner.calls, (std::vector<std::string>{"removed " + std::to_string(b), "removed " + std::to_string(c)}));
  // Yes on a record that is the main performance already changes nothing.
  owner.calls.clear();
  Command(ID_MAIN_PERFORMANCE_YES);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(owner.calls.empty());
  EXPECT_EQ(Value(a, SPC_FIELD_PERFORMANCE), Int(-1));
  grid_->SetRecordOwner(nullptr);
}

TEST_F(SpcTableCommands, BreakFileLinkClearsTheFileAndItsData) {
  Open(0);
  const int a = Part(u"Frame");
  spc_->GetRecord(a)->SetValue(SPC_FIELD_FILE, Text(u"frame.kyd"));
  spc_->GetRecord(a)->SetValue(17, Text(u"linked"));
  grid_->Reload();
  OpenParts();
  grid_->SelectItem(RowOf(a), -1);
  Command(ID_BREAK_FILE_LINK);
  EXPECT_TRUE(Value(a, SPC_FIELD_FILE).IsEmpty());
  EXPECT_TRUE(Value(a, 17).IsEmpty());
  EXPECT_NE(grid_->GetItemImage(RowOf(a)), SPC_PICTURE_FILE);
}

TEST_F(SpcTableCommands, LeadersFindAndRefreshGoThroughTheReactor) {
  Open(0);
  RecordingReactor* reactor = new RecordingReactor;
  reactor->dialog = dialog_.m_hWnd;
  grid_->SetReactor(reactor);
  const int a = Part(u"Bolt");
  const int b = Part(u"Nut");
  spc_->GetRecord(b)->SetValue(SPC_FIELD_POSITION, Int(4));
  grid_->Reload();
  OpenParts();
  // A leader the specification links: the record joins it; the dialog is hidden while picking.
  KYRVariant leader;
  leader.SetWorkId(kyrWorkID(GUID{0x1234, 5, 6, {1, 2, 3, 4, 5, 6, 7, 8}}));
  ObjectLink link;
  link.key = leader;
  spc_->SetObjectLink(link);
  reactor->leader = leader;
  grid_->SelectItem(RowOf(a), -1);
  Command(ID_ADD_TO_LEADER);
  EXPECT_FALSE(reactor->dialogVisibleDuringPick);
  EXPECT_TRUE(dialog_.IsWindowVisible());
  EXPECT_EQ(Value(a, SPC_FIELD_POSITION), Int(0)); // it had none
  ASSERT_TRUE(spc_->GetObjectLink(leader, link));
  ASSERT_EQ(link.items.GetSize(), 1);
  EXPECT_EQ(link.items[0].nRecordId, a);
  // An existing Position stays for an existing leader.
  grid_->SelectItem(RowOf(b), -1);
  Command(ID_ADD_TO_LEADER);
  EXPECT_EQ(Value(b, SPC_FIELD_POSITION), Int(4));
  // A new leader that is no leader object: the Position becomes 0 and the error line is written.
  kywin::ClearDebugOutput();
  Command(ID_ADD_LEADER);
  EXPECT_EQ(Value(b, SPC_FIELD_POSITION), Int(0));
  bool errorLine = false;
  for (const std::u16string& line : kywin::TakeDebugOutput())
    errorLine = errorLine || line.find(u"Error: cant get leader.") != std::u16string::npos;
  EXPECT_TRUE(errorLine);
  // No leader picked: nothing changes.
  reactor->leader = KYRVariant();
  spc_->GetRecord(a)->SetValue(SPC_FIELD_POSITION, Int(-1));
  grid_->SelectItem(RowOf(a), -1);
  Command(ID_ADD_LEADER);
  EXPECT_EQ(Value(a, SPC_FIELD_POSITION), Int(-1));
  Command(ID_FIND_IN_DRAWING);
  grid_->SelectItem(HeadingRow(PartsKey()), -1);
  Command(ID_FIND_IN_DRAWING); // a heading row has no record: nothing asked
  Command(ID_REFRESH);
  EXPECT_EQ(reactor->calls,
            (std::vector<std::string>{"pick " + std::to_string(a) + ",0", "pick " + std::to_string(b) + ",0",
                                      "pick " + std::to_string(b) + ",1", "pick " + std::to_string(a) + ",1",
                                      "find record", "refresh"}));
  grid_->SetReactor(nullptr);
  reactor->release();
}

TEST_F(SpcTableCommands, PdmItemsAndMaterialsFillAnEmptyRecordOrANewOne) {
  Open(0);
  const int a = Part(u"");
  const int named = Part(u"Bolt");
  grid_->Reload();
  OpenParts();
  // Without the gateway nothing is asked.
  kytyp::SetFbvGate(-1);
  kytyp::PushFbvItemAnswer(kytyp::FbvItemAnswer{u"Shaft", u"S.01", {}});
  grid_->SelectItem(RowOf(a), -1);
  Command(ID_SELECT_FROM_FBV);
  EXPECT_TRUE(Value(a, SPC_FIELD_NAME).IsEmpty() || Value(a, SPC_FIELD_NAME) == Text(u""));
  kytyp::SetFbvGate(1);
  Command(ID_SELECT_FROM_FBV);
  EXPECT_EQ(Value(a, SPC_FIELD_NAME), Text(u"Shaft"));
  EXPECT_EQ(Value(a, SPC_FIELD_MARK), Text(u"S.01"));
  EXPECT_EQ(Cell(RowOf(a), SPC_FIELD_NAME), "Shaft");
  // On a named record the item goes into a new record of the same partition.
  const int before = spc_->GetRecordCount();
  kytyp::PushFbvItemAnswer(kytyp::FbvItemAnswer{u"Key", u"K.02", {}});
  grid_->SelectItem(RowOf(named), -1);
  Command(ID_SELECT_FROM_FBV);
  EXPECT_EQ(spc_->GetRecordCount(), before + 1);
  EXPECT_EQ(Value(named, SPC_FIELD_NAME), Text(u"Bolt"));
  // The user picks none: nothing made.
  Command(ID_SELECT_FROM_FBV);
  EXPECT_EQ(spc_->GetRecordCount(), before + 1);
  kytyp::SetFbvGate(-1);

  // A material's name; a cancelled list changes nothing.
  const int empty = Part(u"");
  grid_->Reload();
  OpenParts();
  grid_->SelectItem(RowOf(empty), -1);
  kyrparser::PushMaterialAnswer(std::u16string(u"Steel 45"));
  Command(ID_ADD_MATERIAL);
  EXPECT_EQ(Value(empty, SPC_FIELD_NAME), Text(u"Steel 45"));
  const int count = spc_->GetRecordCount();
  Command(ID_ADD_MATERIAL); // nothing queued: cancelled
  EXPECT_EQ(spc_->GetRecordCount(), count);
  kyrparser::Reset();
}

// Group B: a PDM item or a material picked on the row of a numbered item without a Name or a Mark
// goes into the row's record, and the item's other record takes the same Name and Mark: the row
// stays one item "4 | Shaft | 2 | 3". Before, the other record kept no name and stood on a row of
// its own, and Close stored two items under Position 4.
// "Add leader" on an unnumbered group B item of two records: the item's records take Position 0
// together and keep their counts, so that numbering gives the item one number and one row (the
// leader's step wrote the selected record alone, and numbering split the item in two rows).
TEST_F(SpcTableCommands, AddLeaderOnAGroupBItemKeepsTheItemWhole) {
  Open(2);
  RecordingReactor* reactor = new RecordingReactor;
  reactor->dialog = dialog_.m_hWnd;
  grid_->SetReactor(reactor);
  // "Parts" (3), a section the numbering numbers.
  const unsigned int parts = 0xFFFF0000u | 3u;
  auto rows = [&] {
    const int heading = HeadingRow(parts);
    if (grid_->GetItemImage(heading) != SPC_PICTURE_OPEN)
      grid_->RecordAction(heading, -1, -1);
    std::vector<int> ids;
    for (int r = heading + 1; r < grid_->GetItemCount() && grid_->GetRowRecordId(r) != -1; ++r)
      ids.push_back(grid_->GetRowRecordId(r));
    return ids;
  };
  std::vector<int> item;
  for (const auto& [performance, count] : {std::pair{0, 2}, std::pair{1, 3}})
    item.push_back(AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(3)},
                                    {SPC_FIELD_NAME, Text(u"Shaft")},
                                    {SPC_FIELD_POSITION, Int(-1)},
                                    {SPC_FIELD_PERFORMANCE, Int(performance)},
                                    {SPC_FIELD_COUNT, Int(count)}}));
  grid_->Reload();
  ASSERT_EQ(rows().size(), 1u) << "one row for the item";
  KYRVariant leader;
  leader.SetWorkId(kyrWorkID(GUID{0x4321, 5, 6, {1, 2, 3, 4, 5, 6, 7, 8}}));
  ObjectLink link;
  link.key = leader;
  spc_->SetObjectLink(link);
  reactor->leader = leader;
  grid_->SelectItem(HeadingRow(parts) + 1, -1);
  Command(ID_ADD_LEADER);
  EXPECT_EQ(Value(item[0], SPC_FIELD_POSITION), Int(0));
  EXPECT_EQ(Value(item[1], SPC_FIELD_POSITION), Int(0));
  EXPECT_EQ(Value(item[0], SPC_FIELD_COUNT), Int(2));
  EXPECT_EQ(Value(item[1], SPC_FIELD_COUNT), Int(3));
  Command(ID_DO_NUMBERING);
  const LONG number = Value(item[0], SPC_FIELD_POSITION).GetInt();
  EXPECT_GT(number, 0);
  EXPECT_EQ(Value(item[1], SPC_FIELD_POSITION), Int(number));
  grid_->Reload();
  EXPECT_EQ(rows().size(), 1u) << "one row for the item after numbering";
  EXPECT_TRUE(CheckSpecification(*spc_, SpcCheckScope{}, true).empty());
  // "Add to existing leader" on the numbered item: the item keeps its number, whole.
  grid_->SelectItem(HeadingRow(parts) + 1, -1);
  Command(ID_ADD_TO_LEADER);
  EXPECT_EQ(Value(item[0], SPC_FIELD_POSITION), Int(number));
  EXPECT_EQ(Value(item[1], SPC_FIELD_POSITION), Int(number));
  EXPECT_TRUE(CheckSpecification(*spc_, SpcCheckScope{}, true).empty());
  // Two parts of one Name and performance awaiting numbers are two items: two numbers.
  std::vector<int> parts2;
  for (int k = 0; k < 2; ++k)
    parts2.push_back(AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(3)},
                                      {SPC_FIELD_NAME, Text(u"Pin")},
                                      {SPC_FIELD_POSITION, Int(0)},
                                      {SPC_FIELD_PERFORMANCE, Int(0)},
                                      {SPC_FIELD_COUNT, Int(1)}}));
  grid_->Reload();
  Command(ID_DO_NUMBERING);
  EXPECT_GT(Value(parts2[0], SPC_FIELD_POSITION).GetInt(), 0);
  EXPECT_GT(Value(parts2[1], SPC_FIELD_POSITION).GetInt(), 0);
  EXPECT_NE(Value(parts2[0], SPC_FIELD_POSITION), Value(parts2[1], SPC_FIELD_POSITION));
  grid_->SetReactor(nullptr);
  reactor->release();
}

TEST_F(SpcTableCommands, APdmItemOrAMaterialPickedOnAGroupBItemNamesTheWholeItem) {
  for (const bool material : {false, true}) {
    SCOPED_TRACE(material ? "a material" : "a PDM item");
    Open(2);
    std::vector<int> item;
    for (const auto& [performance, count] : {std::pair{0, 2}, std::pair{1, 3}})
      item.push_back(AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(spc_->GetPartitionId(0))},
                                      {SPC_FIELD_POSITION, Int(4)},
                                      {SPC_FIELD_PERFORMANCE, Int(performance)},
                                      {SPC_FIELD_COUNT, Int(count)}}));
    grid_->Reload();
    OpenParts();
    ASSERT_EQ(PartsRows().size(), 1u);
    grid_->SelectItem(HeadingRow(PartsKey()) + 1, -1);
    if (material) {
      kyrparser::PushMaterialAnswer(std::u16string(u"Steel 45"));
      Command(ID_ADD_MATERIAL);
      kyrparser::Reset();
    } else {
      kytyp::SetFbvGate(1);
      kytyp::PushFbvItemAnswer(kytyp::FbvItemAnswer{u"Shaft", u"S.01", {}});
      Command(ID_SELECT_FROM_FBV);
      kytyp::SetFbvGate(-1);
    }
    for (const int id : item) {
      EXPECT_EQ(Value(id, SPC_FIELD_NAME), Text(material ? u"Steel 45" : u"Shaft")) << id;
      if (!material) {
        EXPECT_EQ(Value(id, SPC_FIELD_MARK), Text(u"S.01")) << id;
      }
      EXPECT_EQ(Value(id, SPC_FIELD_POSITION).GetInt(), 4) << id;
    }
    EXPECT_EQ(PartsRows().size(), 1u) << "one row for the item";
    EXPECT_TRUE(CheckSpecification(*spc_, SpcCheckScope{}, true).empty());
    DropGrid();
    dialog_.DestroyWindow();
  }
}

} // namespace spc_table_test

namespace spc_table_test {

namespace {

// A specification whose exports only record their kind and whether the dialog was on screen.
class ExportRecordingSpecification : public CSpecification {
public:
  HWND dialog = nullptr;
  std::vector<std::string> exports;
  int Export(int kind) override {
    exports.push_back(std::to_string(kind) + (::IsWindowVisible(dialog) ? " shown" : " hidden"));
    return 0;
  }
};

} // namespace

TEST_F(SpcTableCommands, EachExportCommandReachesItsExportTheDrawingOneWithTheDialogHidden) {
  ASSERT_TRUE(dialog_.Make());
  MObjPtr<ExportRecordingSpecification> recording;
  recording.Attach(new ExportRecordingSpecification());
  recording->Initialize();
  recording->SetStyle(MakeStyle(0));
  recording->dialog = dialog_.m_hWnd;
  spc_ = MObjPtr<CSpecification>(static_cast<CSpecification*>(recording));
  MakeGrid(0);
  for (const UINT id : {ID_EXPORT_DRAWING, ID_EXPORT_EXCEL, ID_EXPORT_FABRIVO, ID_EXPORT_DBF, ID_EXPORT_PROJECT})
    Command(id);
  EXPECT_EQ(recording->exports, (std::vector<std::string>{"0 hidden", "1 shown", "2 shown", "3 shown", "5 shown"}));
  EXPECT_TRUE(dialog_.IsWindowVisible());
}

} // namespace spc_table_test
