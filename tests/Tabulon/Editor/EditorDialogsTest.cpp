// The specification editor and the position editor: which dialogs EditTabulon runs and what it
// answers, what every way out keeps, the set-up of the tool bar and the menus by host mode, the
// host's modal state and the beep on every way out, and the command states by the grid's row.
#include <gtest/gtest.h>

#include "EditorTestSupport.h"

#include "Editor/PositionEditDlg.h"
#include "Editor/SpcColumns.h"
#include "Editor/Tabulon.h"
#include "Frame/SpcEditorBridge.h"
#include "Frame/KySpecificationObject.h"
#include "KYRSpcLeader/KYRSpcLeader.h"
#include "Specification/SpcEntity.h"
#include "resource.h"

#include <KyrDebug.h>
#include <KyHostRecords.h>
#include <KyrGeometry.h>
#include <VelmCtlTesting.h>
#include <commctrl.h>
#include <kywin/testing.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace editor_dialogs_test {

using namespace editor_test;

std::string Narrow(std::u16string_view text) {
  std::string out;
  for (char16_t c : text)
    out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

void QueueUi(const std::string& line) {
  const kywin::UiParse parsed = kywin::ParseUi(line);
  ASSERT_TRUE(parsed.action.has_value()) << line << ": " << parsed.error;
  kywin::QueueUi(*parsed.action);
}

// While it lives, the windows of the tooltip class cannot be made (a creation hook refuses them).
class RefusedToolTips {
public:
  RefusedToolTips() : hook_(::SetWindowsHookExW(WH_CBT, Refuse, nullptr, ::GetCurrentThreadId())) {}
  ~RefusedToolTips() { ::UnhookWindowsHookEx(hook_); }
  RefusedToolTips(const RefusedToolTips&) = delete;
  RefusedToolTips& operator=(const RefusedToolTips&) = delete;

private:
  static LRESULT CALLBACK Refuse(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
      const CREATESTRUCTW* made = reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs;
      if (made && made->lpszClass && !IS_INTRESOURCE(made->lpszClass) &&
          std::u16string_view(made->lpszClass) == std::u16string_view(TOOLTIPS_CLASSW))
        return 1;
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
  }
  HHOOK hook_;
};

// The reactor's calls.
class RecordingReactor : public ISpcDlgReactor {
public:
  int PickStandardParts(CSpecification* /*specification*/, SpcSelection* selection) override {
    picks.push_back(selection ? Narrow(selection->owner.IsEmpty() ? u"empty" : u"object") : "null");
    return 0;
  }
  std::vector<std::string> picks;
};

class EditorDialogs : public FrameTest {
protected:
  void SetUp() override { FrameTest::SetUp(); }
  void TearDown() override {
    velmctl::FailToolBarCreate(0);
    FrameTest::TearDown();
  }
  // The lines of the UI log since the last take.
  static std::vector<std::string> Ui() {
    std::vector<std::string> lines;
    for (const std::u16string& line : kywin::TakeUiLog())
      lines.push_back(Narrow(line));
    return lines;
  }
  static int Count(const std::vector<std::string>& lines, const std::string& text) {
    return static_cast<int>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; }));
  }
  // Calls of one placement operation on the editor's settings section with that name.
  static int Placements(const std::vector<std::string>& calls, const std::string& operation, const std::string& name) {
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const std::string& line) {
      return line.find("IKySettingsSection::" + operation) != std::string::npos &&
             line.find("\"KYRSpecification\", \"" + name + "\"") != std::string::npos;
    }));
  }
  // A simple specification with two numbered records.
  MObjPtr<CSpecification> TwoRecords() {
    MObjPtr<CSpecification> spc = SpecificationWithStyle(0);
    // Every field of the style gets a column, in the style's order.
    MObjPtr<ISpecificationStyle> style = StyleOf(spc);
    for (int i = 0; i < style->GetFieldCount(); ++i)
      style->SetFieldWidth(style->GetFieldId(i), 1, 1);
    first_ = AddRecord(spc, {{SPC_FIELD_POSITION, Int(1)}, {SPC_FIELD_NAME, Text(u"Bolt")}});
    second_ = AddRecord(spc, {{SPC_FIELD_POSITION, Int(2)}, {SPC_FIELD_NAME, Text(u"Nut")}});
    return spc;
  }
  int first_ = -1;
  int second_ = -1;
  int nameColumn_ = -1;
  int firstRow_ = -1;
};

// ---- EditTabulon: which dialogs, and what it answers ----

TEST_F(EditorDialogs, EveryWayOutOfTheFullEditorAnswersOneAndKeepsTheEdits) {
  const struct {
    const char* name;
    std::vector<std::string> ui;
  } ways[] = {
      {"Close", {"menu 32785"}},
      {"the close box", {"close 3001/"}},
      // Escape in the open cell would cancel that cell's typing: the cell is confirmed first.
      {"Escape", {"key enter", "key escape"}},
      {"no input left: closed once", {}},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    MObjPtr<CSpecification> spc = TwoRecords();
    firstRow_ = -1;
    // An edit made in the grid goes into the specification at once; a cell left open is confirmed.
    {
      // The grid's column of Name and the row of the first record, as the editor lays them out.
      CTabulon probe(nullptr);
      probe.Grid().SetSpecification(spc, true);
      ASSERT_TRUE(probe.Create(IDD_SPECIFICATION_EDIT, nullptr));
      nameColumn_ = probe.Grid().FindColumnByKey(SPC_FIELD_NAME);
      for (int r = 0; r < probe.Grid().GetItemCount() && firstRow_ < 0; ++r)
        if (probe.Grid().GetRowRecordId(r) == first_)
          firstRow_ = r;
      probe.OnOK();
      probe.DestroyWindow();
      kywin::TakeUiLog();
      Calls();
    }
    ASSERT_GE(nameColumn_, 0);
    ASSERT_GE(firstRow_, 0);
    QueueUi("cell 3001/3004 " + std::to_string(firstRow_) + " " + std::to_string(nameColumn_));
    QueueUi("key enter");
    QueueUi("type focus Washer");
    for (const std::string& line : way.ui)
      QueueUi(line);
    SpcSelection selection;
    EXPECT_EQ(EditTabulon(spc, &selection, nullptr), 1);
    EXPECT_EQ(kywin::PendingUi(), 0u);
    const std::vector<std::string> ui = Ui();
    EXPECT_EQ(Count(ui, "modal #32770 3001"), 1);
    EXPECT_EQ(Count(ui, "end #32770 3001 1"), 1);
    EXPECT_EQ(Count(ui, "beep switched off"), 1);
    EXPECT_EQ(Count(ui, "beep switched on"), 1);
    EXPECT_TRUE(kywin::GetScreen().beep);
    int names = 0;
    KyrIntArray ids;
    spc->GetRecordIds(ids, SPC_LIST_ALL, 0);
    for (int i = 0; i < ids.GetSize(); ++i) {
      KYRVariant name;
      spc->GetRecordValue(ids[i], SPC_FIELD_NAME, name);
      names += name.GetType() == KYRVT_STRING &&
               Narrow(static_cast<const WCHAR*>(name.ToString())).find("Washer") != std::string::npos;
    }
    EXPECT_EQ(names, 1) << "the typed text reached one record";
    const std::vector<std::string> calls = Calls();
    EXPECT_EQ(Count(calls, "IKyContext::enterModalDialog"), 1);
    EXPECT_EQ(Count(calls, "IKyContext::leaveModalDialog"), 1);
    EXPECT_EQ(Placements(calls, "saveWindowPlacement", "SpcDlg"), 1);
  }
}

TEST_F(EditorDialogs, NullSpecificationAndSelectionOpenTheEmptyFullEditor) {
  EXPECT_EQ(EditTabulon(nullptr, nullptr, nullptr), 1);
  const std::vector<std::string> ui = Ui();
  EXPECT_EQ(Count(ui, "modal #32770 3001"), 1);
  EXPECT_EQ(Count(ui, "modal #32770 3000"), 0);
}

TEST_F(EditorDialogs, AnObjectOpensThePositionEditorFirst) {
  const struct {
    const char* name;
    std::vector<std::string> ui;
    int drafting;
    int positionRuns;
    int fullRuns;
    int picks;
  } cases[] = {
      {"Close: the position editor alone", {"menu 32785"}, 0, 1, 0, 0},
      {"the close box", {"close 3000/"}, 0, 1, 0, 0},
      {"Specification dialog: then the full editor", {"menu 32801"}, 0, 1, 1, 0},
      {"Add standard parts: again, with the picker", {"menu 32771", "menu 32785"}, 1, 2, 0, 1},
      {"Add standard parts is grey without the picker", {"menu 32771", "menu 32785"}, 0, 1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MObjPtr<CSpecification> spc = TwoRecords();
    RecordingReactor reactor;
    for (const std::string& line : c.ui)
      QueueUi(line);
    SpcSelection selection;
    selection.owner = KYRVariant(u"object 1");
    selection.bDrafting = c.drafting;
    EXPECT_EQ(EditTabulon(spc, &selection, &reactor), 1);
    const std::vector<std::string> ui = Ui();
    EXPECT_EQ(Count(ui, "modal #32770 3000"), c.positionRuns);
    EXPECT_EQ(Count(ui, "modal #32770 3001"), c.fullRuns);
    EXPECT_EQ(static_cast<int>(reactor.picks.size()), c.picks);
    EXPECT_EQ(selection.owner.IsEmpty(), c.fullRuns == 1) << "the full editor opens with no object";
    EXPECT_EQ(Count(ui, "beep switched off"), Count(ui, "beep switched on"));
    const std::vector<std::string> calls = Calls();
    EXPECT_EQ(Count(calls, "IKyContext::enterModalDialog"), Count(calls, "IKyContext::leaveModalDialog"));
    EXPECT_EQ(Placements(calls, "saveWindowPlacement", "PosDlg"), c.positionRuns);
  }
}

TEST_F(EditorDialogs, ANewLeaderWithoutRecordsStartsWithAnEmptyRecord) {
  MObjPtr<CSpecification> spc = TwoRecords();
  const int before = spc->GetRecordCount();
  SpcSelection selection;
  selection.owner = KYRVariant(u"new leader");
  selection.nEditFlag = 1;
  EXPECT_EQ(EditTabulon(spc, &selection, nullptr), 1);
  EXPECT_EQ(spc->GetRecordCount(), before + 1);
  EXPECT_EQ(selection.nEditFlag, 0);
}

TEST_F(EditorDialogs, ACancelledUpdateAnswersTwoAndOpensNothing) {
  MObjPtr<CSpecification> spc = SpecificationWithStyle(0);
  const int id = AddRecord(spc, {{SPC_FIELD_NAME, Text(u"Part #1#")}, {SPC_FIELD_FLAGS, Int(0x42)}});
  ObjectLink link;
  link.key = KYRVariant(u"gone");
  ObjectLinkItem item;
  item.nRecordId = id;
  item.nCount = 1;
  link.items.Add(item);
  spc->SetObjectLink(link);
  QueueUi("close 27760/");
  SpcSelection selection;
  EXPECT_EQ(EditTabulon(spc, &selection, nullptr), 2);
  const std::vector<std::string> ui = Ui();
  EXPECT_EQ(Count(ui, "modal #32770 3001"), 0);
  EXPECT_EQ(Count(ui, "modal #32770 3000"), 0);
  EXPECT_NE(spc->GetRecord(id), nullptr) << "nothing removed";
}

// ---- Set-up ----

// The full editor made modeless over a specification, for the set-up and the command states.
class FullEditor : public EditorDialogs {
protected:
  void Open(CSpecification* spc) {
    dialog_ = std::make_unique<CTabulon>(nullptr);
    dialog_->Grid().SetSpecification(spc, true);
    ASSERT_TRUE(dialog_->Create(IDD_SPECIFICATION_EDIT, nullptr));
  }
  void TearDown() override {
    if (dialog_ && dialog_->GetSafeHwnd()) {
      dialog_->OnOK();
      dialog_->DestroyWindow();
    }
    dialog_.reset();
    EditorDialogs::TearDown();
  }
  std::vector<UINT> Buttons() {
    std::vector<UINT> ids;
    CxToolBar& bar = dialog_->ToolBar();
    if (!bar.GetSafeHwnd())
      return ids;
    const int count = static_cast<int>(bar.SendMessage(TB_BUTTONCOUNT));
    for (int i = 0; i < count; ++i)
      ids.push_back(bar.GetItemID(i));
    return ids;
  }
  // The menu's items by level, "-" for a separator, "[grey]" and "[checked]" marks.
  std::string MenuText(HMENU menu) {
    std::string out;
    const int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
      WCHAR text[128] = {};
      ::GetMenuStringW(menu, static_cast<UINT>(i), text, 127, MF_BYPOSITION);
      const UINT state = ::GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
      out += i ? "|" : "";
      out += !::GetSubMenu(menu, i) && (state & MF_SEPARATOR) ? std::string("-") : Narrow(text);
    }
    return out;
  }
  bool ButtonOn(UINT id) { return dialog_->ToolBar().SendMessage(TB_ISBUTTONENABLED, id) != 0; }
  bool ItemOn(UINT id) {
    const UINT state = ::GetMenuState(dialog_->Menu(), id, MF_BYCOMMAND);
    return state != 0xFFFFFFFFu && !(state & (MF_GRAYED | MF_DISABLED));
  }
  bool ItemChecked(UINT id) { return (::GetMenuState(dialog_->Menu(), id, MF_BYCOMMAND) & MF_CHECKED) != 0; }
  void Select(int row) {
    dialog_->Grid().SelectItem(row, 1);
    dialog_->SendMessage(WM_TABLE_SELCHANGE);
  }
  int RowOf(int id) {
    for (int r = 0; r < dialog_->Grid().GetItemCount(); ++r)
      if (dialog_->Grid().GetRowRecordId(r) == id)
        return r;
    return -1;
  }
  int HeadingRow() {
    for (int r = 0; r < dialog_->Grid().GetItemCount(); ++r)
      if (dialog_->Grid().GetRowRecordId(r) == -1)
        return r;
    return -1;
  }
  std::unique_ptr<CTabulon> dialog_;
};

TEST_F(FullEditor, ToolBarAndMenusFollowTheHostMode) {
  const struct {
    const char* name;
    int hostType;
    DWORD flags;
    int standard;
    std::vector<UINT> buttons;
    std::string service;
    std::string exports;
    bool massShown;
  } cases[] = {
      // Outside the native mode, standard 1: "Sort" shows the second picture; Fabrivo goes.
      {"plain drafting host",
       4096,
       0,
       1,
       {32813, 32808, 0,     32781, 32782, 32783, 0,     32775, 32776, 32909, 0,
        32777, 32778, 32787, 32800, 0,     32900, 32789, 0,     32784, 0,     57670},
       "Change template|Specification settings|-|Export|-|Close",
       "Drawing|Excel|DBF",
       true},
      {"standard 2 keeps Sort's own button",
       4096,
       0,
       2,
       {32813, 32808, 0,     32781, 32782, 32783, 0,     32775, 32776, 32909, 0,
        32777, 32778, 32800, 32787, 0,     32900, 32789, 0,     32784, 0,     57670},
       "Change template|Specification settings|-|Export|-|Close",
       "Drawing|Excel|DBF",
       true},
      // Native mode with the drafting-standard bit alone: no leaders, no material, no Fabrivo or
      // DBF entries; the mass controls stay hidden.
      {"native, flag word exactly 0x400000",
       32768,
       0x400000,
       1,
       {32813, 32808, 32809, 0, 32781, 32782, 32783, 0, 32775, 32776, 0, 32777, 32778, 32787, 32800, 0, 32784, 0,
        57670},
       "Change template|Specification settings|-|Export|-|Close",
       "Drawing|Excel",
       false},
      {"native, the bit with others: mass shown",
       32768,
       0x400001,
       1,
       {32813, 32808, 32809, 0, 32781, 32782, 32783, 0, 32775, 32776, 0, 32777, 32778, 32787, 32800, 0, 32784, 0,
        57670},
       "Change template|Specification settings|-|Export|-|Close",
       "Drawing|Excel",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kytyp::SetHostType(c.hostType);
    kytyp::SetHostFlags(c.flags);
    kytyp::SetCurrentStandard(c.standard);
    MObjPtr<CSpecification> spc = TwoRecords();
    Open(spc);
    EXPECT_EQ(Buttons(), c.buttons);
    HMENU service = ::GetSubMenu(dialog_->Menu(), 0);
    EXPECT_EQ(MenuText(service), c.service);
    EXPECT_EQ(MenuText(::GetSubMenu(service, 3)), c.exports);
    const std::string edit = MenuText(::GetSubMenu(dialog_->Menu(), 1));
    EXPECT_EQ(edit.find("Add material") != std::string::npos, !(c.flags & 0x400000));
    EXPECT_EQ(edit.find("Select from FBV") != std::string::npos, !(c.flags & 0x400000));
    EXPECT_NE(edit.find("Change Partition|Move up"), std::string::npos) << edit;
    EXPECT_EQ((dialog_->GetDlgItem(IDC_TOTAL_MASS)->GetStyle() & WS_VISIBLE) != 0, c.massShown);
    EXPECT_EQ(dialog_->Tree() != nullptr, c.hostType != 32768) << "the tree only outside the native mode";
    dialog_->OnOK();
    dialog_->DestroyWindow();
    dialog_.reset();
  }
}

TEST_F(FullEditor, APartitionPerItemOfTheChangePartitionSubmenu) {
  MObjPtr<CSpecification> spc = TwoRecords();
  Open(spc);
  HMENU edit = ::GetSubMenu(dialog_->Menu(), 1);
  const int up = [&] {
    for (int i = 0; i < ::GetMenuItemCount(edit); ++i)
      if (::GetMenuItemID(edit, i) == ID_CMD_MOVE_UP)
        return i;
    return -1;
  }();
  ASSERT_GT(up, 0);
  HMENU partitions = ::GetSubMenu(edit, up - 1);
  ASSERT_NE(partitions, nullptr);
  ASSERT_EQ(::GetMenuItemCount(partitions), spc->GetPartitionCount());
  for (int i = 0; i < spc->GetPartitionCount(); ++i) {
    EXPECT_EQ(::GetMenuItemID(partitions, i), 33000u + static_cast<UINT>(i));
    WCHAR text[64] = {};
    ::GetMenuStringW(partitions, static_cast<UINT>(i), text, 63, MF_BYPOSITION);
    EXPECT_EQ(std::u16string(text), std::u16string(spc->GetPartitionName(spc->GetPartitionId(i))));
  }
  // Rebuilt again: still one submenu in the same place.
  dialog_->RebuildPartitionMenu();
  EXPECT_EQ(::GetMenuItemCount(edit), 18);
}

TEST_F(FullEditor, ABarOrTipsThatCannotBeMadeStopTheSetUp) {
  const struct {
    const char* name;
    bool bar;        // the tool bar fails, else the tooltip control
    LONG errorLines; // the bar's own line; the tips write none
  } failures[] = {{"tool bar", true, 1}, {"tooltips", false, 0}};
  for (const auto& failure : failures) {
    SCOPED_TRACE(failure.name);
    MObjPtr<CSpecification> spc = TwoRecords();
    const unsigned char opened[] = {0x00, 0x00, 0xFF, 0xFF, 0xFE, 0xFF, 0xFE, 0xFF}; // one heading open
    spc->SetNamedData(u"Tabulon.OpenedPartitions", opened, sizeof opened);
    Calls();
    const LONG errors = gKyCoreErrorCount;
    {
      std::optional<RefusedToolTips> refused;
      if (failure.bar)
        velmctl::FailToolBarCreate(1);
      else
        refused.emplace();
      Open(spc);
    }
    velmctl::FailToolBarCreate(0);
    EXPECT_FALSE(dialog_->ToolBar().GetSafeHwnd());
    EXPECT_EQ(gKyCoreErrorCount, errors + failure.errorLines);
    // The menu is set, but not edited: "Refresh" is still in the first menu.
    ASSERT_NE(dialog_->Menu(), nullptr);
    EXPECT_NE(::GetMenuState(dialog_->Menu(), ID_REFRESH, MF_BYCOMMAND), 0xFFFFFFFFu);
    // No placement, no modal state, no mode for the grid: it shows no rows.
    std::vector<std::string> calls = Calls();
    EXPECT_EQ(Count(calls, "IKyContext::enterModalDialog"), 0);
    EXPECT_EQ(Placements(calls, "restoreWindowPlacement", "SpcDlg"), 0);
    EXPECT_EQ(dialog_->Grid().GetItemCount(), 0);
    // The beep was switched off before the failure and comes back with OK.
    EXPECT_FALSE(kywin::GetScreen().beep);
    dialog_->OnOK();
    dialog_->DestroyWindow();
    calls = Calls();
    // Mend: a modal state never entered is not left, which would unbalance the host's count.
    EXPECT_EQ(Count(calls, "IKyContext::leaveModalDialog"), 0);
    EXPECT_TRUE(kywin::GetScreen().beep);
    // Mend: the grid that never showed the specification keeps the headings left open (it would
    // store none).
    unsigned char bytes[64] = {};
    const int length = spc->GetNamedData(u"Tabulon.OpenedPartitions", bytes, sizeof bytes);
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + std::max(length, 0)),
              std::vector<unsigned char>(std::begin(opened), std::end(opened)))
        << "the open headings stored before";
    dialog_.reset();
  }
}

TEST_F(FullEditor, TheModalStateIsLeftOnlyWhenEnteredAndTheBeepComesBackWhenTheDialogGoes) {
  MObjPtr<CSpecification> spc = TwoRecords();
  Open(spc);
  EXPECT_FALSE(kywin::GetScreen().beep);
  // Gone without OK (as after an exception in the modal loop).
  dialog_->DestroyWindow();
  dialog_.reset();
  EXPECT_TRUE(kywin::GetScreen().beep);
  const std::vector<std::string> calls = Calls();
  EXPECT_EQ(Count(calls, "IKyContext::enterModalDialog"), 1);
  EXPECT_EQ(Count(calls, "IKyContext::leaveModalDialog"), 1);
  // OK twice leaves once.
  Open(spc);
  dialog_->OnOK();
  dialog_->OnOK();
  EXPECT_EQ(Count(Calls(), "IKyContext::leaveModalDialog"), 1);
}

// ---- Command states ----

TEST_F(FullEditor, CommandStatesFollowTheSelectedRow) {
  kytyp::SetFbvGate(1);
  MObjPtr<CSpecification> spc = TwoRecords();
  Open(spc);
  struct Expect {
    UINT id;
    bool button;
    bool on;
  };
  const auto check = [&](const char* name, const std::vector<Expect>& expected) {
    SCOPED_TRACE(name);
    for (const Expect& e : expected)
      EXPECT_EQ(e.button ? ButtonOn(e.id) : ItemOn(e.id), e.on) << (e.button ? "button " : "item ") << e.id;
  };
  Select(-1);
  check("no row", {{ID_CMD_CUT, true, false},
                   {ID_CMD_PASTE, true, false},
                   {ID_CMD_ADD_RECORD, true, false},
                   {ID_CMD_DELETE_RECORD, false, false},
                   {ID_SORT, false, false},
                   {ID_SELECT_FROM_FBV, false, false},
                   {ID_ADD_LEADER, true, false},
                   {ID_NEW_SHEET_YES, false, false},
                   {ID_MAIN_PERFORMANCE_YES, false, false}});
  Select(RowOf(first_));
  check("a numbered record", {{ID_CMD_CUT, true, true},
                              {ID_CMD_COPY, false, true},
                              {ID_CMD_DELETE_RECORD, true, true},
                              {ID_CMD_MOVE_UP, false, true},
                              {ID_SORT, true, true},
                              {ID_CMD_PASTE, true, false}, // empty clipboard
                              {ID_CMD_PASTE, false, false},
                              {ID_ADD_LEADER, true, false}, // it has a Position
                              {ID_FIND_IN_DRAWING, true, true},
                              {ID_SELECT_FROM_FBV, false, true},
                              {ID_NEW_SHEET_YES, false, false},
                              {ID_MAIN_PERFORMANCE_YES, false, false}});
  KYRVariant none(static_cast<LONG>(-1));
  spc->SetRecordValue(first_, SPC_FIELD_POSITION, none);
  Select(RowOf(first_));
  check("a record without a Position", {{ID_ADD_LEADER, true, true}, {ID_FIND_IN_DRAWING, true, false}});
  dialog_->Grid().CopyRecord(RowOf(first_));
  Select(RowOf(first_));
  check("after a copy", {{ID_CMD_PASTE, true, true}, {ID_CMD_PASTE, false, true}});
  const int heading = HeadingRow();
  ASSERT_GE(heading, 0);
  Select(heading);
  check("a heading (fixed)", {{ID_NEW_SHEET_YES, false, true},
                              {ID_MERGE_NO, false, true},
                              {ID_CMD_CUT, true, false},
                              {ID_CMD_DELETE_RECORD, false, false},
                              {ID_SORT, true, true}});
  EXPECT_TRUE(ItemChecked(ID_NEW_SHEET_NO)) << "no sheet start by default";
  const unsigned int key = dialog_->Grid().GetRecordLinkedData(heading);
  spc->SetNewSheet(static_cast<int>(key), true);
  Select(heading);
  EXPECT_TRUE(ItemChecked(ID_NEW_SHEET_YES));
  EXPECT_FALSE(ItemChecked(ID_NEW_SHEET_NO));
}

// The heading toggles by the kind of heading: a partition's by its key, group type A's performance
// headings by the name shown (key -1), and in documents with additional partitions an additional
// partition's heading, which always starts a sheet (both "Start with a new sheet" items grey,
// "Yes" checked) and keeps its own merge mark.
TEST_F(FullEditor, HeadingTogglesFollowTheKindOfHeading) {
  const struct {
    const char* name;
    int type;
    unsigned int key; // the heading row's key
    bool sheetEnabled;
  } cases[] = {
      {"a partition heading (Parts), by key", 0, 0xFFFF0003u, true},
      {"group type A: the permanent data heading, by name", 1, 0xFFFFFFFFu, true},
      {"additional partition 2's heading", 4, 0x0002FFFFu, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MObjPtr<CSpecification> spc = SpecificationWithStyle(c.type);
    if (c.type == 4) {
      MObjPtr<ISpecificationStyle> style = StyleOf(spc);
      StyleHeaderItem item;
      item.nKey = 2;
      item.strText = u"Wiring";
      ASSERT_TRUE(style->SetHeaderItem(&item));
    }
    Open(spc);
    int heading = -1;
    for (int r = 0; r < dialog_->Grid().GetItemCount() && heading < 0; ++r)
      if (dialog_->Grid().GetRowRecordId(r) == -1 && dialog_->Grid().GetRecordLinkedData(r) == c.key)
        heading = r;
    ASSERT_GE(heading, 0);
    const int key = static_cast<int>(c.key);
    const KyrStringW name(
        dialog_->Grid().GetItemText(heading, dialog_->Grid().FindColumnByKey(SPC_FIELD_NAME)).GetString());
    const auto marks = [&](bool sheet, bool merge) {
      if (key == -1) {
        spc->SetNewSheetName(name, sheet);
        spc->SetMergeToPageEndName(name, merge);
      } else {
        spc->SetNewSheet(key, sheet);
        spc->SetMergeToPageEnd(key, merge);
      }
      Select(heading);
    };
    marks(false, false);
    EXPECT_EQ(ItemOn(ID_NEW_SHEET_YES), c.sheetEnabled);
    EXPECT_EQ(ItemOn(ID_NEW_SHEET_NO), c.sheetEnabled);
    EXPECT_TRUE(ItemOn(ID_MERGE_YES));
    EXPECT_TRUE(ItemOn(ID_MERGE_NO));
    // An additional partition's heading starts a sheet whatever the set holds.
    EXPECT_EQ(ItemChecked(ID_NEW_SHEET_YES), !c.sheetEnabled);
    EXPECT_EQ(ItemChecked(ID_NEW_SHEET_NO), c.sheetEnabled);
    EXPECT_FALSE(ItemChecked(ID_MERGE_YES));
    EXPECT_TRUE(ItemChecked(ID_MERGE_NO));
    marks(true, true);
    EXPECT_TRUE(ItemChecked(ID_NEW_SHEET_YES));
    EXPECT_FALSE(ItemChecked(ID_NEW_SHEET_NO));
    EXPECT_TRUE(ItemChecked(ID_MERGE_YES));
    EXPECT_FALSE(ItemChecked(ID_MERGE_NO));
    dialog_->OnOK();
    dialog_->DestroyWindow();
    dialog_.reset();
  }
}

TEST_F(FullEditor, WithoutTheGatewayFabrivoAndSelectFromFbvStayGrey) {
  kytyp::SetFbvGate(0);
  MObjPtr<CSpecification> spc = TwoRecords();
  Open(spc);
  EXPECT_FALSE(dialog_->GatewayConnected());
  Select(RowOf(first_));
  EXPECT_FALSE(ItemOn(ID_SELECT_FROM_FBV));
}

// The grid adds, pastes and moves no record on a plain label ("Alternating performance data" of
// group type A): the commands that would make one there are off on that row, so none does nothing
// when chosen, and no record picked in Add material's or the gateway's dialog is dropped. On the
// partition heading above it they stay on.
// A performance heading's key names no partition: the grid makes no record there, so Add record,
// Add material, Select from FBV and a paste of a copy are off, in the menu as on the tool bar; a
// pending cut still pastes there (it keeps its partition). Before, the menu's Add record and Paste
// were on and stored a record of Partition 65535 while the button was off.
TEST_F(FullEditor, CommandsThatMakeARecordAreOffOnAPlainLabelAndAPerformanceHeading) {
  kytyp::SetFbvGate(1);
  MObjPtr<CSpecification> spc = SpecificationWithStyle(1);
  ASSERT_GT(StyleOf(spc)->GetPerformanceCount(), 0) << "the label shows with performances only";
  const int parts = spc->GetPartitionId(0);
  const int pin = AddRecord(spc, {{SPC_FIELD_PARTITION, Int(parts)}, {SPC_FIELD_NAME, Text(u"Pin")}});
  Open(spc);
  CSpecificationTable& grid = dialog_->Grid();
  const auto headingRow = [&](unsigned int key) {
    for (int r = 0; r < grid.GetItemCount(); ++r)
      if (grid.GetRowRecordId(r) == -1 && grid.GetRecordLinkedData(r) == key)
        return r;
    return -1;
  };
  const unsigned int partsKey = 0xFFFF0000u | static_cast<unsigned int>(parts);
  ASSERT_GE(headingRow(0xFFFFFFFFu), 0);
  grid.RecordAction(headingRow(0xFFFFFFFFu), -1, -1);
  ASSERT_GE(headingRow(partsKey), 0);
  grid.RecordAction(headingRow(partsKey), -1, -1);
  ASSERT_GE(RowOf(pin), 0);
  grid.CopyRecord(RowOf(pin)); // something to paste
  int label = -1;
  for (int r = 0; r < grid.GetItemCount(); ++r)
    if (grid.GetRecordAttributes(r) == 0x0E)
      label = r;
  ASSERT_GE(label, 0);
  ASSERT_TRUE(grid.IsPlainLabel(label));
  StylePerformance performance{};
  StyleOf(spc)->GetPerformance(0, &performance);
  const unsigned int performanceKey = static_cast<unsigned int>(performance.nNumber) * 65536u + 0xFFFFu;
  ASSERT_GE(headingRow(performanceKey), 0);
  const struct {
    const char* name;
    unsigned int key; // 0: the label
    bool cut;
    bool on;
    bool paste;
  } rows[] = {{"the plain label", 0, false, false, false},
              {"the partition heading", partsKey, false, true, true},
              {"a performance heading", performanceKey, false, false, false},
              {"a performance heading, a cut pending", performanceKey, true, false, true},
              {"the plain label, a cut pending", 0, true, false, false}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    if (r.cut && grid.GetCutRecord() == -1) {
      Select(RowOf(pin));
      grid.OnCutRecord();
    }
    int at = r.key ? headingRow(r.key) : -1;
    for (int row = 0; row < grid.GetItemCount() && at < 0; ++row)
      if (grid.IsPlainLabel(row))
        at = row;
    Select(at);
    for (UINT id : {ID_CMD_ADD_RECORD, ID_ADD_MATERIAL}) {
      EXPECT_EQ(ButtonOn(id), r.on) << "button " << id;
      EXPECT_EQ(ItemOn(id), r.on) << "item " << id;
    }
    EXPECT_EQ(ButtonOn(ID_CMD_PASTE), r.paste);
    EXPECT_EQ(ItemOn(ID_CMD_PASTE), r.paste);
    EXPECT_EQ(ItemOn(ID_SELECT_FROM_FBV), r.on);
  }
}

TEST_F(FullEditor, MainPerformanceOnlyInGroupTypeB) {
  for (int type : {0, 1, 2}) {
    SCOPED_TRACE(type);
    MObjPtr<CSpecification> spc = SpecificationWithStyle(type);
    int partition = -1;
    for (int i = 0; i < spc->GetPartitionCount() && partition < 0; ++i)
      if (spc->GetPartitionFlags(spc->GetPartitionId(i)) == 0)
        partition = spc->GetPartitionId(i);
    ASSERT_GE(partition, 0);
    const int id = AddRecord(spc, {{SPC_FIELD_PARTITION, Int(partition)},
                                   {SPC_FIELD_POSITION, Int(1)},
                                   {SPC_FIELD_NAME, Text(u"Plate")},
                                   {SPC_FIELD_PERFORMANCE, Int(-1)}});
    Open(spc);
    // Open the closed headings until the record shows.
    for (int r = 0; r < dialog_->Grid().GetItemCount() && RowOf(id) < 0; ++r)
      if (dialog_->Grid().GetRowRecordId(r) == -1 && dialog_->Grid().GetItemImage(r) == SPC_PICTURE_CLOSED)
        dialog_->Grid().RecordAction(r, -1, -1);
    const int row = RowOf(id);
    EXPECT_GE(row, 0);
    if (row >= 0) {
      Select(row);
      EXPECT_EQ(ItemOn(ID_MAIN_PERFORMANCE_YES), type == 2 && spc->GetPartitionFlags(partition) == 0)
          << "selected " << dialog_->Grid().GetSelectedItem() << " row " << row << " type " <<
          [&] {
            KYRVariant v;
            spc->GetRecordValue(id, SPC_FIELD_PARTITION, v);
            return v.GetType();
          }()
          << " doc " << spc->GetDocumentType();
      if (type == 2) {
        EXPECT_TRUE(ItemChecked(ID_MAIN_PERFORMANCE_YES))
            << "Performance -1 is the main one; flags " << spc->GetPartitionFlags(partition);
      }
    }
    dialog_->OnOK();
    dialog_->DestroyWindow();
    dialog_.reset();
  }
}

// ---- Record notifications: the owner entity and the tree ----

// The full editor outside the native mode on the specification of an entity of the drawing, with
// the headings of "Parts" (3) and "Assembly" (2) open: a shaft in "Parts", a gear box in
// "Assembly" that has its child entity.
class TreeNotifications : public FullEditor {
protected:
  void SetUp() override {
    FullEditor::SetUp();
    RegisterSpcEntityClass();
    kytyp::NewDocument(u"Drawing");
    IKyObject* object = nullptr;
    ASSERT_EQ(gpKyObjManager->createObject(&object, IID_IKySpecificationObject, 0), S_OK);
    ASSERT_EQ(gpKyObjManager->addObject(object), S_OK);
    void* raw = nullptr;
    object->QueryInterface(IID_IKySpecificationObject, &raw);
    object->Release();
    entity_ = static_cast<IKySpecificationObject*>(raw);
    ASSERT_NE(entity_, nullptr);
    spc_ = entity_->GetSpecification();
    spc_->Initialize();
    shaft_ = AddRecord(
        spc_, {{SPC_FIELD_PARTITION, Int(kParts)}, {SPC_FIELD_POSITION, Int(1)}, {SPC_FIELD_NAME, Text(u"Shaft")}});
    gear_ = AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(kAssembly)},
                             {SPC_FIELD_POSITION, Int(2)},
                             {SPC_FIELD_MARK, Text(u"M.001")},
                             {SPC_FIELD_NAME, Text(u"Gear box")}});
    ASSERT_EQ(entity_->OnRecordFieldChanged(gear_, SPC_FIELD_PARTITION, 0), S_OK);
    ASSERT_EQ(Entities(), 2);
    // In the order of the headings.
    const int opened[] = {static_cast<int>(0xFFFF0000u | kAssembly), static_cast<int>(0xFFFF0000u | kParts),
                          kOpenedPartitionsEnd};
    spc_->SetNamedData(kOpenedPartitionsName, opened, sizeof(opened));
    spc_->GetOwnerWorkId(&owner_);
    Open(spc_);
    ASSERT_NE(dialog_->Tree(), nullptr);
    Calls();
  }
  void TearDown() override {
    if (dialog_ && dialog_->GetSafeHwnd()) {
      dialog_->OnOK();
      dialog_->DestroyWindow();
    }
    dialog_.reset();
    if (spc_)
      spc_->release();
    if (entity_)
      entity_->Release();
    FullEditor::TearDown();
  }
  static int Entities() {
    ObjectQuery query;
    query.m_classIds.Add(IID_IKySpecificationObject);
    kyrWorkIDArray ids;
    gpKyObjManager->queryObjects(query, ids);
    return ids.GetSize();
  }
  // The tree's calls since the last take, without the "IKySpecObjectsTree::" prefix.
  static std::vector<std::string> TreeCalls() {
    std::vector<std::string> calls;
    for (const std::string& call : Calls())
      if (call.rfind("IKySpecObjectsTree::", 0) == 0)
        calls.push_back(call.substr(20));
    return calls;
  }
  // The text of a node call for the record (and field).
  std::string Node(const char* operation, int record, int field = -1) {
    std::u16string id = kytyp::ArgGuid(owner_.id);
    if (owner_.subId != -1)
      id += u":" + kytyp::ArgInt(owner_.subId);
    return std::string(operation) + "(" + Narrow(id) + ", " + std::to_string(record) +
           (field >= 0 ? ", " + std::to_string(field) : std::string()) + ")";
  }
  UINT ChangePartitionTo(int partition) {
    for (int i = 0; i < spc_->GetPartitionCount(); ++i)
      if (spc_->GetPartitionId(i) == partition)
        return 33000u + static_cast<UINT>(i);
    return 0;
  }
  std::u16string ChildName() {
    std::u16string name = u"(no child)";
    ObjectQuery query;
    query.m_classIds.Add(IID_IKySpecificationObject);
    kyrWorkIDArray ids;
    gpKyObjManager->queryObjects(query, ids);
    for (int i = 0; i < ids.GetSize(); ++i)
      if (IKySpecificationObject* entity = GetOwnerEntity(ids[i])) {
        if (entity->GetParentRecordId() == gear_) {
          KyrStringW text;
          entity->GetName(text);
          name = static_cast<const WCHAR*>(text);
        }
        entity->Release();
      }
    return name;
  }

  static constexpr int kAssembly = 2;
  static constexpr int kParts = 3;
  IKySpecificationObject* entity_ = nullptr;
  CSpecification* spc_ = nullptr;
  kyrWorkID owner_;
  int shaft_ = -1;
  int gear_ = -1;
};

TEST_F(TreeNotifications, ARecordMovedIntoAndOutOfTheAssemblyPartitionGainsAndLosesItsNodeAndChild) {
  ASSERT_GE(RowOf(shaft_), 0);
  // "Change Partition" > "Assembly" on the shaft: a node and a child entity for it.
  Select(RowOf(shaft_));
  dialog_->SendMessage(WM_COMMAND, ChangePartitionTo(kAssembly));
  EXPECT_EQ(TreeCalls(), std::vector<std::string>{Node("AddRecordNode", shaft_)});
  EXPECT_EQ(Entities(), 3);
  // And back to "Parts": the node and the child go.
  Select(RowOf(shaft_));
  dialog_->SendMessage(WM_COMMAND, ChangePartitionTo(kParts));
  EXPECT_EQ(TreeCalls(), std::vector<std::string>{Node("RemoveRecordNode", shaft_)});
  EXPECT_EQ(Entities(), 2);
  // Moved within the assembly partition: its node is updated for the sort order (18).
  dialog_->SendMessage(WM_SPC_RECORDMOVED, static_cast<WPARAM>(gear_), kAssembly);
  EXPECT_EQ(TreeCalls(), std::vector<std::string>{Node("UpdateRecordNode", gear_, SPC_FIELD_SORT_ORDER)});
  // A partition stored as the partition's name counts as well.
  KYRVariant assembly(u"Assembly");
  spc_->SetRecordValue(shaft_, SPC_FIELD_PARTITION, assembly);
  dialog_->SendMessage(WM_SPC_RECORDMOVED, static_cast<WPARAM>(shaft_), kParts);
  EXPECT_EQ(TreeCalls(), std::vector<std::string>{Node("AddRecordNode", shaft_)});
  EXPECT_EQ(Entities(), 3);
}

TEST_F(TreeNotifications, AnEditedAssemblyRecordUpdatesItsNodeAndItsChildAndADeletedOneLosesBoth) {
  const int row = RowOf(gear_);
  const int name = dialog_->Grid().FindColumnByKey(SPC_FIELD_NAME);
  ASSERT_GE(row, 0);
  ASSERT_GE(name, 0);
  EXPECT_EQ(ChildName(), u"Gear box");
  dialog_->Grid().SetItemText(row, name, u"Reducer");
  dialog_->Grid().AfterEdit(row, name);
  EXPECT_EQ(TreeCalls(), std::vector<std::string>{Node("UpdateRecordNode", gear_, SPC_FIELD_NAME)});
  EXPECT_EQ(ChildName(), u"Reducer");
  // The shaft is no assembly unit: its edit reaches no node.
  dialog_->Grid().SetItemText(RowOf(shaft_), name, u"Shaft long");
  dialog_->Grid().AfterEdit(RowOf(shaft_), name);
  EXPECT_EQ(TreeCalls(), std::vector<std::string>{});
  // "Delete record" (Yes): the node goes before the record, the child after it.
  Select(RowOf(gear_));
  kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDYES);
  dialog_->SendMessage(WM_COMMAND, ID_CMD_DELETE_RECORD);
  EXPECT_EQ(spc_->GetRecord(gear_), nullptr);
  EXPECT_EQ(TreeCalls(), std::vector<std::string>{Node("RemoveRecordNode", gear_)});
  EXPECT_EQ(Entities(), 1);
}

TEST_F(TreeNotifications, BadIdsWriteErrorLinesAndTheNativeModeHearsNothing) {
  const int headingRow = HeadingRow();
  ASSERT_GE(headingRow, 0);
  const struct {
    const char* name;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  } cases[] = {
      {"inserted, negative id", WM_SPC_RECORDINSERTED, static_cast<WPARAM>(-1), 0},
      {"edited, negative row", WM_TABLE_AFTEREDIT, static_cast<WPARAM>(-1), 1},
      {"edited, a heading row", WM_TABLE_AFTEREDIT, static_cast<WPARAM>(headingRow), 1},
      {"about to be deleted, negative id", WM_SPC_RECORDDELETING, static_cast<WPARAM>(-3), 0},
      {"deleted, negative id", WM_SPC_RECORDDELETED, static_cast<WPARAM>(-3), 0},
      {"moved, negative id", WM_SPC_RECORDMOVED, static_cast<WPARAM>(-3), kParts},
      {"moved, no such record", WM_SPC_RECORDMOVED, 9999, kParts},
  };
  for (const bool native : {false, true}) {
    kytyp::SetHostType(native ? 32768 : 4096);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (native ? " (native)" : ""));
      const LONG errors = gKyCoreErrorCount;
      const int entities = Entities();
      dialog_->SendMessage(c.message, c.wParam, c.lParam);
      EXPECT_EQ(gKyCoreErrorCount, errors + (native ? 0 : 1));
      EXPECT_EQ(TreeCalls(), std::vector<std::string>{});
      EXPECT_EQ(Entities(), entities);
    }
  }
}

// ---- The position editor's command states ----

class PositionEditor : public EditorDialogs {
protected:
  void Open(CSpecification* spc, SpcSelection* selection) {
    dialog_ = std::make_unique<CPositionEditDlg>(nullptr);
    dialog_->Grid().SetSpecification(spc, false);
    dialog_->Grid().SetSelectionObject(&selection->owner);
    dialog_->SetSelection(selection);
    ASSERT_TRUE(dialog_->Create(IDD_POSITION_EDIT, nullptr));
  }
  void TearDown() override {
    if (dialog_ && dialog_->GetSafeHwnd()) {
      dialog_->OnOK();
      dialog_->DestroyWindow();
    }
    dialog_.reset();
    EditorDialogs::TearDown();
  }
  bool ButtonOn(UINT id) { return dialog_->ToolBar().SendMessage(TB_ISBUTTONENABLED, id) != 0; }
  bool ButtonChecked(UINT id) { return dialog_->ToolBar().SendMessage(TB_ISBUTTONCHECKED, id) != 0; }
  bool ItemOn(UINT id) {
    const UINT state = ::GetMenuState(dialog_->Menu(), id, MF_BYCOMMAND);
    return state != 0xFFFFFFFFu && !(state & (MF_GRAYED | MF_DISABLED));
  }
  std::unique_ptr<CPositionEditDlg> dialog_;
};

TEST_F(PositionEditor, ABarOrTipsThatCannotBeMadeStopTheSetUp) {
  // Unlike the full editor's bar, a failed bar of the position editor writes no error line.
  const struct {
    const char* name;
    bool bar;
  } failures[] = {{"tool bar", true}, {"tooltips", false}};
  for (const auto& failure : failures) {
    SCOPED_TRACE(failure.name);
    MObjPtr<CSpecification> spc = TwoRecords();
    const int before = spc->GetRecordCount();
    SpcSelection selection;
    selection.owner = KYRVariant(u"new leader");
    selection.nEditFlag = 1;
    Calls();
    const LONG errors = gKyCoreErrorCount;
    {
      std::optional<RefusedToolTips> refused;
      if (failure.bar)
        velmctl::FailToolBarCreate(1);
      else
        refused.emplace();
      Open(spc, &selection);
    }
    velmctl::FailToolBarCreate(0);
    EXPECT_FALSE(dialog_->ToolBar().GetSafeHwnd());
    EXPECT_NE(dialog_->Menu(), nullptr);
    EXPECT_EQ(gKyCoreErrorCount, errors);
    // No placement, no modal state, no leader mode and no empty record for the new leader.
    const std::vector<std::string> calls = Calls();
    EXPECT_EQ(Count(calls, "IKyContext::enterModalDialog"), 0);
    EXPECT_EQ(Placements(calls, "restoreWindowPlacement", "PosDlg"), 0);
    EXPECT_EQ(dialog_->Grid().GetItemCount(), 0);
    EXPECT_EQ(spc->GetRecordCount(), before);
    dialog_->OnOK();
    dialog_->DestroyWindow();
    // Mend: a modal state never entered is not left, which would unbalance the host's count.
    EXPECT_EQ(Count(Calls(), "IKyContext::leaveModalDialog"), 0);
    EXPECT_TRUE(kywin::GetScreen().beep);
    EXPECT_EQ(spc->GetRecordCount(), before);
    dialog_.reset();
  }
}

TEST_F(PositionEditor, CommandStates) {
  MObjPtr<CSpecification> spc = TwoRecords();
  ObjectLink link;
  link.key = KYRVariant(u"leader");
  for (int id : {first_, second_}) {
    ObjectLinkItem item;
    item.nRecordId = id;
    link.items.Add(item);
  }
  spc->SetObjectLink(link);
  for (int drafting : {0, 1}) {
    SCOPED_TRACE(drafting);
    SpcSelection selection;
    selection.owner = KYRVariant(u"leader");
    selection.bDrafting = drafting;
    Open(spc, &selection);
    // The object is no leader: auto-sort counts as on, so the moves stay off.
    EXPECT_TRUE(ButtonChecked(ID_AUTOSORT));
    EXPECT_EQ(ItemOn(ID_ADD_STANDARD_PARTS), drafting == 1);
    dialog_->Grid().SelectItem(-1, 1);
    dialog_->SendMessage(WM_TABLE_SELCHANGE);
    EXPECT_FALSE(ButtonOn(ID_ADD_POSITION));
    EXPECT_FALSE(ButtonOn(ID_CMD_CUT));
    EXPECT_TRUE(ButtonOn(ID_CMD_ADD_RECORD));
    EXPECT_FALSE(ButtonOn(ID_CMD_PASTE));
    EXPECT_FALSE(ItemOn(ID_LINK_FILE));
    ASSERT_GE(dialog_->Grid().GetItemCount(), 2);
    dialog_->Grid().SelectItem(0, 1);
    dialog_->SendMessage(WM_TABLE_SELCHANGE);
    EXPECT_TRUE(ButtonOn(ID_ADD_POSITION));
    EXPECT_TRUE(ButtonOn(ID_CMD_CUT));
    EXPECT_FALSE(ButtonOn(ID_CMD_MOVE_UP)) << "auto-sort on";
    EXPECT_FALSE(ButtonOn(ID_BREAK_FILE_LINK)) << "no linked file";
    EXPECT_TRUE(ButtonOn(ID_LINK_FILE));
    dialog_->OnOK();
    dialog_->DestroyWindow();
    dialog_.reset();
  }
}

// A command of the grid in the position editor (a PDM item picked, which stores nothing itself) is
// stored through the check as it ends, not only at Close: a group B specification whose leader
// shows "Shaft" (the base performance) and an empty row of performance 00; the item "Shaft" picked
// on the empty row would make one item of a record of the base performance beside one of 00. It
// is refused with a box and the row's record is as it was, while the editor is still open.
TEST_F(PositionEditor, AGridCommandIsCheckedAsItEnds) {
  MObjPtr<CSpecification> spc = SpecificationWithStyle(SPC_DOC_GROUP_B);
  MObjPtr<ISpecificationStyle> style = StyleOf(spc);
  for (int i = 0; i < style->GetFieldCount(); ++i)
    style->SetFieldWidth(style->GetFieldId(i), 1, 1);
  const int parts = spc->GetPartitionId(0);
  const int shaft = AddRecord(spc, {{SPC_FIELD_PARTITION, Int(parts)},
                                    {SPC_FIELD_POSITION, Int(-1)},
                                    {SPC_FIELD_NAME, Text(u"Shaft")},
                                    {SPC_FIELD_PERFORMANCE, Int(-1)}});
  const int empty = AddRecord(
      spc, {{SPC_FIELD_PARTITION, Int(parts)}, {SPC_FIELD_POSITION, Int(-1)}, {SPC_FIELD_PERFORMANCE, Int(0)}});
  ObjectLink link;
  link.key = KYRVariant(u"leader");
  for (const int id : {shaft, empty}) {
    ObjectLinkItem item;
    item.nRecordId = id;
    link.items.Add(item);
  }
  spc->SetObjectLink(link);
  SpcSelection selection;
  selection.owner = KYRVariant(u"leader");
  Open(spc, &selection);
  int row = -1;
  for (int r = 0; r < dialog_->Grid().GetItemCount(); ++r)
    if (dialog_->Grid().GetRowRecordId(r) == empty)
      row = r;
  ASSERT_GE(row, 0);
  const int records = spc->GetRecordCount();
  kywin::ClearMessageBoxLog();
  kytyp::SetFbvGate(1);
  kytyp::PushFbvItemAnswer(kytyp::FbvItemAnswer{u"Shaft", u"", {}});
  dialog_->Grid().SelectItem(row, -1);
  dialog_->SendMessage(WM_COMMAND, ID_SELECT_FROM_FBV, 0);
  kytyp::SetFbvGate(-1);
  std::vector<std::u16string> boxes;
  for (const kywin::MessageBoxCall& call : kywin::MessageBoxLog())
    boxes.push_back(call.text);
  kywin::ClearMessageBoxLog();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].rfind(u"The change is not stored. ", 0), 0u) << std::string(boxes[0].begin(), boxes[0].end());
  EXPECT_EQ(spc->GetRecordCount(), records);
  KYRVariant name;
  spc->GetRecord(empty)->GetValue(SPC_FIELD_NAME, name);
  EXPECT_TRUE(name.IsEmpty() || name == Text(u""));
  dialog_->OnOK();
  dialog_->DestroyWindow();
  dialog_.reset();
}

// The position editor compares each store with the faults of the specification as last stored,
// which each store it keeps changes: stored with a record of the base performance beside one of
// performance 00 in item "Shaft", Delete of the latter is kept (no fault is left), and "Select from
// FBV" that names an empty record of performance 00 "Shaft", which makes that fault again, is
// refused, as a fault the stored specification no longer has.
TEST_F(PositionEditor, EachStoreIsComparedWithTheSpecificationAsLastStored) {
  MObjPtr<CSpecification> spc = SpecificationWithStyle(SPC_DOC_GROUP_B);
  MObjPtr<ISpecificationStyle> style = StyleOf(spc);
  for (int i = 0; i < style->GetFieldCount(); ++i)
    style->SetFieldWidth(style->GetFieldId(i), 1, 1);
  const int parts = spc->GetPartitionId(0);
  AddRecord(spc, {{SPC_FIELD_PARTITION, Int(parts)},
                  {SPC_FIELD_POSITION, Int(-1)},
                  {SPC_FIELD_NAME, Text(u"Shaft")},
                  {SPC_FIELD_PERFORMANCE, Int(-1)}});
  const int second = AddRecord(spc, {{SPC_FIELD_PARTITION, Int(parts)},
                                     {SPC_FIELD_POSITION, Int(-1)},
                                     {SPC_FIELD_NAME, Text(u"Shaft")},
                                     {SPC_FIELD_PERFORMANCE, Int(0)}});
  const int empty = AddRecord(
      spc, {{SPC_FIELD_PARTITION, Int(parts)}, {SPC_FIELD_POSITION, Int(-1)}, {SPC_FIELD_PERFORMANCE, Int(0)}});
  ObjectLink link;
  link.key = KYRVariant(u"leader");
  for (const int id : {second, empty}) {
    ObjectLinkItem item;
    item.nRecordId = id;
    link.items.Add(item);
  }
  spc->SetObjectLink(link);
  SpcSelection selection;
  selection.owner = KYRVariant(u"leader");
  Open(spc, &selection);
  CSpecificationTable& grid = dialog_->Grid();
  auto rowOf = [&](int id) {
    for (int r = 0; r < grid.GetItemCount(); ++r)
      if (grid.GetRowRecordId(r) == id)
        return r;
    return -1;
  };
  auto refusals = [] {
    std::vector<std::u16string> out;
    for (const kywin::MessageBoxCall& call : kywin::MessageBoxLog())
      if (call.text.rfind(u"The change is not stored. ", 0) == 0)
        out.push_back(call.text);
    kywin::ClearMessageBoxLog();
    return out;
  };
  kywin::ClearMessageBoxLog();
  ASSERT_GE(rowOf(second), 0);
  grid.SelectItem(rowOf(second), 1);
  dialog_->SendMessage(WM_COMMAND, ID_CMD_DELETE_RECORD, 0);
  EXPECT_TRUE(refusals().empty());
  ASSERT_EQ(spc->GetRecord(second), nullptr);
  ASSERT_GE(rowOf(empty), 0);
  kytyp::SetFbvGate(1);
  kytyp::PushFbvItemAnswer(kytyp::FbvItemAnswer{u"Shaft", u"", {}});
  grid.SelectItem(rowOf(empty), -1);
  dialog_->SendMessage(WM_COMMAND, ID_SELECT_FROM_FBV, 0);
  kytyp::SetFbvGate(-1);
  const std::vector<std::u16string> refused = refusals();
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_NE(refused[0].find(u"the base performance"), std::u16string::npos)
      << std::string(refused[0].begin(), refused[0].end());
  KYRVariant name;
  spc->GetRecord(empty)->GetValue(SPC_FIELD_NAME, name);
  EXPECT_TRUE(name.IsEmpty() || name == Text(u""));
}

// "Autosort by position number" on a real leader: the leader's own flag turns over, the leader
// sorts its items in the specification's order (partition, then sort order) and writes that
// order back into its link, which the grid shows;
// "Move up" and "Move down" are offered only while auto-sort is off.
TEST_F(PositionEditor, AutoSortTurnsTheLeadersFlagAndTheRowsFollowItsOrder) {
  gpKyObjManager->registerClass(CLSID_KySpcLeader, CreateSpcLeaderObject, u"Specification leader", 0xF0, u"SpcLeader",
                                0);
  kytyp::NewDocument(u"Drawing");
  const kyrWorkID leaderId = kytyp::AddPluginObject(kyrWorkID(), CLSID_KySpcLeader);
  MObjPtr<CSpecification> spc = TwoRecords();
  // The first record comes second in the specification's order, but first in the link.
  spc->GetRecord(first_)->SetValue(SPC_FIELD_SORT_ORDER, Int(2));
  spc->GetRecord(second_)->SetValue(SPC_FIELD_SORT_ORDER, Int(1));
  ObjectLink link;
  link.key.SetWorkId(leaderId);
  for (int id : {first_, second_}) {
    ObjectLinkItem item;
    item.nRecordId = id;
    link.items.Add(item);
  }
  spc->SetObjectLink(link);
  IKyObject* object = nullptr;
  ASSERT_EQ(gpKyObjManager->getObject(&object, leaderId), S_OK);
  void* raw = nullptr;
  ASSERT_EQ(object->QueryInterface(IID_IKySpcLeader, &raw), S_OK);
  object->Release();
  IKySpcLeader* leader = static_cast<IKySpcLeader*>(raw);
  leader->SetSortItems(false);
  LeaderLinkToSpecification(leaderId, spc, 0);

  SpcSelection selection;
  selection.owner.SetWorkId(leaderId);
  Open(spc, &selection);
  const auto rows = [&] {
    std::vector<int> ids;
    for (int r = 0; r < dialog_->Grid().GetItemCount(); ++r)
      ids.push_back(dialog_->Grid().GetRowRecordId(r));
    return ids;
  };
  const auto select = [&](int row) {
    dialog_->Grid().SelectItem(row, 1);
    dialog_->SendMessage(WM_TABLE_SELCHANGE);
  };
  EXPECT_EQ(rows(), (std::vector<int>{first_, second_}));
  select(0);
  EXPECT_FALSE(ButtonChecked(ID_AUTOSORT));
  EXPECT_TRUE(ButtonOn(ID_CMD_MOVE_UP));
  EXPECT_TRUE(ButtonOn(ID_CMD_MOVE_DOWN));

  dialog_->SendMessage(WM_COMMAND, ID_AUTOSORT);
  EXPECT_TRUE(leader->GetSortItems());
  EXPECT_TRUE(ButtonChecked(ID_AUTOSORT));
  EXPECT_EQ(rows(), (std::vector<int>{second_, first_})) << "sort order 1 before 2";
  ObjectLink stored;
  ASSERT_TRUE(spc->GetObjectLink(link.key, stored));
  ASSERT_EQ(stored.items.GetSize(), 2);
  EXPECT_EQ(stored.items[0].nRecordId, second_);
  select(0);
  EXPECT_FALSE(ButtonOn(ID_CMD_MOVE_UP));
  EXPECT_FALSE(ButtonOn(ID_CMD_MOVE_DOWN));

  // Off again: the order stays as sorted, the moves come back.
  dialog_->SendMessage(WM_COMMAND, ID_AUTOSORT);
  EXPECT_FALSE(leader->GetSortItems());
  EXPECT_FALSE(ButtonChecked(ID_AUTOSORT));
  EXPECT_EQ(rows(), (std::vector<int>{second_, first_}));
  select(0);
  EXPECT_TRUE(ButtonOn(ID_CMD_MOVE_UP));
  // One row only: no moves.
  dialog_->Grid().SelectItem(1, 1);
  dialog_->Grid().DeleteItem(1);
  select(0);
  EXPECT_FALSE(ButtonOn(ID_CMD_MOVE_UP));
  leader->Release();
}

TEST_F(PositionEditor, RecordMessagesReportBadIds) {
  kytyp::SetHostType(4096);
  MObjPtr<CSpecification> spc = TwoRecords();
  SpcSelection selection;
  selection.owner = KYRVariant(u"leader");
  Open(spc, &selection);
  const LONG errors = gKyCoreErrorCount;
  dialog_->SendMessage(WM_TABLE_AFTEREDIT, static_cast<WPARAM>(-1), 0);
  dialog_->SendMessage(WM_SPC_RECORDINSERTED, static_cast<WPARAM>(-5), 0);
  dialog_->SendMessage(WM_SPC_RECORDDELETED, static_cast<WPARAM>(-5), 0);
  EXPECT_EQ(gKyCoreErrorCount, errors + 3) << "a bad row and two bad record ids";
  // In the native mode they do nothing.
  kytyp::SetHostType(32768);
  dialog_->SendMessage(WM_SPC_RECORDINSERTED, static_cast<WPARAM>(-5), 0);
  EXPECT_EQ(gKyCoreErrorCount, errors + 3);
}

} // namespace editor_dialogs_test
