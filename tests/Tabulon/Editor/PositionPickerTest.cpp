// The position record picker: which positions and records it lists, in what order, what each way
// out answers, and where WM_SIZE puts the lists and buttons.

#include "EditorTestSupport.h"

#include "Editor/PositionConnectionDlg.h"
#include "resource.h"

#include <KyrSpcExports.h>
#include <VelmCtlTesting.h>

#include <algorithm>
#include <functional>

namespace position_picker_test {

using namespace editor_test;

void QueuePickerUi(std::initializer_list<const char*> lines) {
  for (const char* line : lines) {
    const kywin::UiParse parsed = kywin::ParseUi(line);
    ASSERT_TRUE(parsed.action.has_value()) << line << ": " << parsed.error;
    kywin::QueueUi(*parsed.action);
  }
}

void QueuePickerDump() {
  kywin::UiAction print;
  print.kind = kywin::UiKind::Print;
  print.target.dialog = IDD_POSITION_CONNECTION;
  kywin::QueueUi(print);
}

// The dumped lines of the picker's lists, without the "print" prefix and the indentation.
std::vector<std::u16string> DumpLines() {
  std::vector<std::u16string> lines;
  for (const std::u16string& line : kywin::TakeUiLog())
    if (line.rfind(u"print", 0) == 0) {
      const size_t text = line.find_first_not_of(u' ', 5);
      lines.push_back(text == std::u16string::npos ? std::u16string() : line.substr(text));
    }
  return lines;
}

bool Has(const std::vector<std::u16string>& lines, std::u16string_view text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::u16string& line) { return line.find(text) != std::u16string::npos; });
}

struct Answer {
  bool chosen;
  int position;
  int performance;
};

class PositionPicker : public FrameTest {
protected:
  Answer Pick(CSpecification* spc, int position = -1, int performance = -1) {
    const bool chosen = SelectPositionRecordFromDlg(spc, &position, &performance);
    EXPECT_EQ(kywin::PendingUi(), 0u);
    return {chosen, position, performance};
  }
};

// Group type A: positions 3 (two records, performances 0 and 1), 1, 2; records at 0 and -2 and one
// without a Position are never listed.
struct GroupFixture {
  GroupFixture() : spc(SpecificationWithStyle(1)) {
    three0 = AddRecord(spc, {{SPC_FIELD_POSITION, Int(3)},
                             {SPC_FIELD_NAME, Text(u"Shaft#")},
                             {SPC_FIELD_MARK, Text(u"A.03")},
                             {SPC_FIELD_PERFORMANCE, Int(0)}});
    one = AddRecord(spc,
                    {{SPC_FIELD_POSITION, Int(1)}, {SPC_FIELD_NAME, Text(u"Body")}, {SPC_FIELD_MARK, Text(u"A.01")}});
    zero = AddRecord(spc, {{SPC_FIELD_POSITION, Int(0)}, {SPC_FIELD_NAME, Text(u"Zero")}});
    negative = AddRecord(spc, {{SPC_FIELD_POSITION, Int(-2)}, {SPC_FIELD_NAME, Text(u"Negative")}});
    unnumbered = AddRecord(spc, {{SPC_FIELD_NAME, Text(u"Unnumbered")}});
    three1 = AddRecord(spc, {{SPC_FIELD_POSITION, Int(3)},
                             {SPC_FIELD_NAME, Text(u"Shaft long")},
                             {SPC_FIELD_MARK, Text(u"A.03-01")},
                             {SPC_FIELD_PERFORMANCE, Int(1)}});
    two = AddRecord(spc,
                    {{SPC_FIELD_POSITION, Int(2)}, {SPC_FIELD_NAME, Text(u"Cover")}, {SPC_FIELD_MARK, Text(u"A.02")}});
  }
  MObjPtr<CSpecification> spc;
  int three0, one, zero, negative, unnumbered, three1, two;
};

TEST_F(PositionPicker, PositionsAreListedOnceInRisingOrderAndTheirRecordsBelow) {
  GroupFixture f;
  kywin::ClearUiLog();
  // Row 2 is position 3: its records, both performances, come below; the second is chosen.
  QueuePickerUi({"cell 30032/3004 2 0", "cell 30032/3006 1 0"});
  QueuePickerDump();
  QueuePickerUi({"click 30032/1"});
  const Answer answer = Pick(f.spc);
  const std::vector<std::u16string> dump = DumpLines();
  EXPECT_TRUE(answer.chosen);
  EXPECT_EQ(answer.position, f.three0); // the first record of position 3 stands for it
  EXPECT_EQ(answer.performance, f.three1);
  std::u16string all;
  for (const std::u16string& line : dump)
    all += line + u"\n";
  SCOPED_TRACE(Utf8(all));
  // One row per position, by Position; '#' is taken out of names.
  const size_t body = all.find(u"1 | A.01 | Body  data");
  const size_t cover = all.find(u"2 | A.02 | Cover  data");
  const size_t shaft = all.find(u"3 | A.03 | Shaft  data");
  ASSERT_NE(body, std::u16string::npos);
  ASSERT_NE(cover, std::u16string::npos);
  ASSERT_NE(shaft, std::u16string::npos);
  EXPECT_LT(body, cover);
  EXPECT_LT(cover, shaft);
  EXPECT_EQ(all.find(u"Shaft long"), all.rfind(u"Shaft long")); // only among the performances
  EXPECT_NE(all.find(u"3 | A.03-01 | Shaft long | 01  data"), std::u16string::npos);
  EXPECT_NE(all.find(u"3 | A.03 | Shaft | 00  data"), std::u16string::npos);
  for (const char16_t* never : {u"Zero", u"Negative", u"Unnumbered"})
    EXPECT_EQ(all.find(never), std::u16string::npos) << Utf8(never);
}

TEST_F(PositionPicker, ASimpleDocumentHidesThePerformancesAndKeepsThatAnswer) {
  MObjPtr<CSpecification> spc = SpecificationWithStyle(0);
  const int a = AddRecord(spc, {{SPC_FIELD_POSITION, Int(5)}, {SPC_FIELD_NAME, Text(u"A")}});
  const int b = AddRecord(spc, {{SPC_FIELD_POSITION, Int(4)}, {SPC_FIELD_NAME, Text(u"B")}});
  kywin::ClearUiLog();
  QueuePickerDump();
  QueuePickerUi({"click 30032/1"});
  // The start value's row is selected, so OK takes it at once.
  Answer answer = Pick(spc, a, 77);
  EXPECT_TRUE(answer.chosen);
  EXPECT_EQ(answer.position, a);
  EXPECT_EQ(answer.performance, 77);
  EXPECT_TRUE(Has(DumpLines(), u"3006 SysListView32 \"\" hidden"));
  QueuePickerUi({"cell 30032/3004 0 1", "click 30032/1"});
  answer = Pick(spc, -1, 5);
  EXPECT_TRUE(answer.chosen);
  EXPECT_EQ(answer.position, b); // position 4 sorts first
  EXPECT_EQ(answer.performance, 5);
}

TEST_F(PositionPicker, ADoubleClickIsOk) {
  // Forty positions fill the list, so the double click in its middle lands on a row; no OK follows.
  MObjPtr<CSpecification> spc = SpecificationWithStyle(0);
  std::vector<int> ids;
  for (LONG position = 1; position <= 40; ++position)
    ids.push_back(AddRecord(spc, {{SPC_FIELD_POSITION, Int(position)}, {SPC_FIELD_NAME, Text(u"Part")}}));
  QueuePickerUi({"dblclick 30032/3004"});
  const Answer answer = Pick(spc);
  EXPECT_TRUE(answer.chosen);
  EXPECT_NE(std::find(ids.begin(), ids.end(), answer.position), ids.end());
  EXPECT_NE(answer.position, ids.front()); // a row in the middle, not the first
}

TEST_F(PositionPicker, KeysMoveThePositionAndRefreshItsRecords) {
  GroupFixture f;
  kywin::ClearUiLog();
  QueuePickerUi({"cell 30032/3004 0 0", "key down", "key down"});
  QueuePickerDump();
  QueuePickerUi({"click 30032/1"});
  const Answer answer = Pick(f.spc);
  EXPECT_TRUE(answer.chosen);
  EXPECT_EQ(answer.position, f.three0);
  EXPECT_EQ(answer.performance, f.three0); // the first record of the refreshed list is marked
  EXPECT_TRUE(Has(DumpLines(), u"3 | A.03-01 | Shaft long | 01  data"));
}

TEST_F(PositionPicker, CancelNoSelectionAndAGoneRecordAnswerFalse) {
  GroupFixture f;
  for (const char* way : {"click 30032/2", "close 30032/"}) {
    SCOPED_TRACE(way);
    QueuePickerUi({"cell 30032/3004 0 0", way});
    const Answer answer = Pick(f.spc, 41, 42);
    EXPECT_FALSE(answer.chosen);
    EXPECT_EQ(answer.position, 41);
    EXPECT_EQ(answer.performance, 42);
  }
  // Nothing selected: OK ends as Cancel.
  QueuePickerUi({"click 30032/1"});
  Answer answer = Pick(f.spc, 41, 42);
  EXPECT_FALSE(answer.chosen);
  EXPECT_EQ(answer.position, 41);
  // An empty specification lists nothing.
  MObjPtr<CSpecification> empty = SpecificationWithStyle(1);
  QueuePickerUi({"click 30032/1"});
  EXPECT_FALSE(Pick(empty).chosen);
  // The chosen position's record goes while the dialog is open.
  const HINSTANCE before = AfxGetResourceHandle();
  {
    const TabulonResourceScope resources;
    class Vanishing : public PositionConnectionDlg {
    public:
      Vanishing(CSpecification* spc, int gone) : PositionConnectionDlg(spc, nullptr), m_spc(spc), m_gone(gone) {}
      BOOL OnInitDialog() override {
        const BOOL result = PositionConnectionDlg::OnInitDialog();
        m_spc->DeleteRecord(m_gone);
        return result;
      }
      CSpecification* m_spc;
      int m_gone;
    } dialog(f.spc, f.one);
    QueuePickerUi({"cell 30032/3004 0 0", "click 30032/1"});
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  }
  EXPECT_EQ(AfxGetResourceHandle(), before);
  EXPECT_EQ(kywin::PendingUi(), 0u);
}

TEST_F(PositionPicker, ABarThatCannotBeMadeLeavesTheListsEmptyAndOkAnswersFalse) {
  // The set-up stops at the bar: no columns, no rows, so OK finds no position (the simple
  // document's performances list stays shown as well).
  MObjPtr<CSpecification> spc = SpecificationWithStyle(0);
  const int a = AddRecord(spc, {{SPC_FIELD_POSITION, Int(5)}, {SPC_FIELD_NAME, Text(u"A")}});
  velmctl::FailToolBarCreate(1);
  kywin::ClearUiLog();
  QueuePickerDump();
  QueuePickerUi({"click 30032/1"});
  const Answer answer = Pick(spc, a, 7);
  velmctl::FailToolBarCreate(0);
  EXPECT_FALSE(answer.chosen);
  EXPECT_EQ(answer.position, a);
  EXPECT_EQ(answer.performance, 7);
  const std::vector<std::u16string> dump = DumpLines();
  std::u16string all;
  for (const std::u16string& line : dump)
    all += line + u"\n";
  SCOPED_TRACE(Utf8(all));
  EXPECT_FALSE(Has(dump, u"5 | "));
  EXPECT_FALSE(Has(dump, u"3006 SysListView32 \"\" hidden"));
  // Made again, the bar lets the dialog list the position.
  kywin::ClearUiLog();
  QueuePickerDump();
  QueuePickerUi({"click 30032/1"});
  EXPECT_TRUE(Pick(spc, a, 7).chosen);
  EXPECT_TRUE(Has(DumpLines(), u"5 | "));
}

TEST_F(PositionPicker, SizingLaysTheListsAndButtonsOut) {
  // Measured in the dialog's client area after each size: h and w of OK, R the client area.
  struct Places {
    CRect client, positions, performances, ok, cancel, help;
    bool performancesShown = false;
  };
  class Measured : public PositionConnectionDlg {
  public:
    using PositionConnectionDlg::PositionConnectionDlg;
    Places places;
    BOOL OnInitDialog() override {
      const BOOL result = PositionConnectionDlg::OnInitDialog();
      Measure();
      return result;
    }
    void Measure() {
      GetClientRect(&places.client);
      auto place = [this](int id, CRect& rect) {
        GetDlgItem(id)->GetWindowRect(&rect);
        ScreenToClient(&rect);
      };
      place(IDC_POSITION_LIST, places.positions);
      place(IDC_POSITION_PERFORMANCES, places.performances);
      place(IDOK, places.ok);
      place(IDCANCEL, places.cancel);
      place(IDC_POSITION_HELP_PLACE, places.help);
      places.performancesShown = (GetDlgItem(IDC_POSITION_PERFORMANCES)->GetStyle() & WS_VISIBLE) != 0;
    }
  };
  for (const int type : {0, 1}) {
    SCOPED_TRACE(type);
    MObjPtr<CSpecification> spc = SpecificationWithStyle(type);
    const TabulonResourceScope resources;
    Measured dialog(spc, nullptr);
    QueuePickerUi({"click 30032/2"});
    dialog.DoModal();
    const Places& p = dialog.places;
    const int h = p.ok.Height(), w = p.ok.Width();
    const int bottom = p.client.bottom - h - 8;
    EXPECT_EQ(p.performancesShown, type != 0);
    EXPECT_EQ(p.positions.top, p.client.top);
    if (type == 0) {
      EXPECT_EQ(p.positions.bottom, bottom);
    } else {
      // The positions take two thirds, the records the rest below an 8-pixel gap.
      const int split = bottom - (bottom - p.client.top) / 3;
      EXPECT_EQ(p.positions.bottom, split);
      EXPECT_EQ(p.performances.top, split + 8);
      EXPECT_EQ(p.performances.bottom, bottom);
    }
    EXPECT_EQ(p.cancel.top, bottom + 4);
    EXPECT_EQ(p.cancel.right, p.client.right - 4);
    EXPECT_EQ(p.ok.top, bottom + 4);
    EXPECT_EQ(p.ok.right, p.cancel.right - w - 12);
    EXPECT_EQ(p.cancel.Height(), h);
    EXPECT_EQ(p.help.left, 4);
    EXPECT_EQ(p.help.top, bottom + 4);
  }
}

// The host holds a specification as ISpcBase and binds the picker through the contract: what it
// hands over is the plug-in's specification itself, which the picker lists and answers for.
TEST_F(PositionPicker, TheHostReachesThePickerThroughTheContract) {
  MObjPtr<CSpecification> spc = SpecificationWithStyle(0);
  AddRecord(spc, {{SPC_FIELD_POSITION, Int(5)}, {SPC_FIELD_NAME, Text(u"A")}});
  const int b = AddRecord(spc, {{SPC_FIELD_POSITION, Int(4)}, {SPC_FIELD_NAME, Text(u"B")}});
  ISpcBase* held = spc;
  EXPECT_EQ(PluginSpecification(held), static_cast<CSpecification*>(spc));
  const PFN_SelectPositionRecordFromDlg pick = &SelectPositionRecordFromDlg;
  QueuePickerUi({"cell 30032/3004 0 1", "click 30032/1"});
  int position = -1;
  int performance = 3;
  EXPECT_TRUE(pick(PluginSpecification(held), &position, &performance));
  EXPECT_EQ(kywin::PendingUi(), 0u);
  EXPECT_EQ(position, b); // position 4 sorts first
  EXPECT_EQ(performance, 3);
}

} // namespace position_picker_test
