// The document and export pages: OK without edits keeps every value in every host mode, the
// performance and wiring partition dialogs with their refusals, the list's buttons, the export
// block's controls, dependent enabling and the layouts of the host modes.

#include "StyleDialogSupport.h"

#include <cstring>

namespace styledlg {
namespace {

using Pages = StyleDialogTest;

MObjPtr<ISpecificationStyle> WithBlock4(const SpcExportSettings& settings, int length) {
  MObjPtr<ISpecificationStyle> style = StyleOf(SPC_DOC_GROUP_A);
  style->SetExportBlock(SPC_EXPORT_BLOCK_SETTINGS, &settings, length);
  return style;
}

TEST_F(Pages, OkWithoutEditsKeepsEveryValueInEveryHostMode) {
  SpcExportSettings odd;
  odd.nEmptyLinesBetweenPartitions = 11;
  odd.bGroupByGost = 1;
  odd.bOutputThroughLine = 1;
  odd.bShowPartitionNames = 0;
  odd.nSkipLinesAtNumberingBreak = -1;
  odd.nZoneTarget = 0;
  odd.nFormatTarget = 2;
  odd.nMassDigits = 6;
  odd.bSkipFirstAndLastLines = 0;
  odd.bOutputAtSameLevel = 1;
  odd.bAutofillZone = 0;
  SpcExportSettings rounding;
  rounding.nMassDigits = 3;
  SpcExportSettings zone;
  zone.nZoneTarget = 2;
  SpcTableExportSettings font;
  std::memcpy(font.szFontName, u"Arial", sizeof(u"Arial"));
  font.nExcelForm = 3;

  const struct {
    const char* what;
    MObjPtr<ISpecificationStyle> style;
  } styles[] = {
      {"no blocks",
       [] {
         MObjPtr<ISpecificationStyle> style;
         style.Attach(CreateSpcStyle());
         return style;
       }()},
      {"60-byte block 4", WithBlock4(odd, 60)},
      {"rounding 3", WithBlock4(rounding, sizeof(rounding))},
      {"Zone 2", WithBlock4(zone, sizeof(zone))},
      {"odd list values",
       [] {
         MObjPtr<ISpecificationStyle> style = StyleOf(SPC_DOC_GROUP_A);
         style->SetFieldWidth(5, 1, 2);
         style->SetFieldWidth(5, 0, -1);
         style->SetPartitionFlags(3, 7);
         style->SetPartitionText(3, KyrStringW(u"pcs"));
         style->AddPartition(2, 2000000000, u"Far", 1);
         PartitionNumbering odd;
         odd.nContinuousCount = 0;
         odd.nIncrease = -4;
         odd.nIncreaseAfter = 9;
         style->SetPartitionNumbering(-1, &odd);
         style->SetPartitionNumbering(3, &odd);
         style->SetNumberingStart(-2);
         style->SetAutoSortOnOpen(5);
         return style;
       }()},
      {"font Arial",
       [&] {
         MObjPtr<ISpecificationStyle> style = StyleOf(SPC_DOC_WIRING);
         style->SetExportBlock(SPC_EXPORT_BLOCK_TABLE, &font, sizeof(font));
         return style;
       }()},
  };
  const struct {
    const char* what;
    DWORD flags;
    int type;
    int simpleOnly;
  } modes[] = {{"flags 0", 0, 4096, 0},
               {"0x400000", 0x400000, 0x8000, 0},
               {"0x400001", 0x400001, 0x8000, 0},
               {"type 8192", 0, 8192, 0},
               {"simple only", 0, 4096, 1}};
  for (const auto& mode : modes) {
    for (const auto& s : styles) {
      SCOPED_TRACE(std::string(mode.what) + ", " + s.what);
      kytyp::SetHostFlags(mode.flags);
      kytyp::SetHostType(mode.type);
      Snapshot before = Take(s.style);
      // Save that a hidden combo box writes its default: the rounding in drafting-standard mode,
      // the Zone's target on the 3D modelling host.
      SpcExportSettings shown;
      std::memcpy(&shown, before.block4.data(), sizeof(shown));
      if (mode.flags & 0x400000)
        shown.nMassDigits = -1;
      if (mode.type == 8192)
        shown.nZoneTarget = 1;
      std::memcpy(before.block4.data(), &shown, sizeof(shown));
      const DialogRun run = RunDialog(s.style, mode.simpleOnly, {"click 27718/1"});
      ASSERT_EQ(run.answer, IDOK);
      ASSERT_TRUE(run.edited);
      EXPECT_EQ(Take(run.edited), before);
    }
  }
}

MObjPtr<ISpecificationStyle> WithPerformances(std::initializer_list<int> numbers) {
  MObjPtr<ISpecificationStyle> style = StyleOf(SPC_DOC_GROUP_A);
  while (style->GetPerformanceCount() > 0)
    style->RemovePerformance(0);
  for (int n : numbers) {
    const StylePerformance p{n, 0};
    style->InsertPerformance(style->GetPerformanceCount(), &p);
  }
  return style;
}

std::vector<std::pair<int, int>> Performances(std::initializer_list<std::pair<int, int>> list) { return list; }

TEST_F(Pages, ThePerformanceDialogChecksTheTypedNumber) {
  const struct {
    const char* what;
    std::vector<std::string> typing;
    std::vector<std::u16string> boxes;
    std::vector<std::pair<int, int>> after;
  } cases[] = {
      {"05 with a letter goes between 2 and 10",
       {"select 30031/30038 05", "set 30031/30039 B", "click 30031/1"},
       {},
       Performances({{0, 0}, {1, 0}, {2, 0}, {5, u'B'}, {10, 0}})},
      {"\" 7\" is 07",
       {"set 30031/30038 \" 7\"", "click 30031/1"},
       {},
       Performances({{0, 0}, {1, 0}, {2, 0}, {7, 0}, {10, 0}})},
      {"x7",
       {"set 30031/30038 x7", "click 30031/1", "click 30031/2"},
       {u"Set performance number between 0 and 99."},
       Performances({{0, 0}, {1, 0}, {2, 0}, {10, 0}})},
      {"123",
       {"set 30031/30038 123", "click 30031/1", "click 30031/2"},
       {u"Max performance number is 99."},
       Performances({{0, 0}, {1, 0}, {2, 0}, {10, 0}})},
      {"past int",
       {"set 30031/30038 99999999999", "click 30031/1", "click 30031/2"},
       {u"Max performance number is 99."},
       Performances({{0, 0}, {1, 0}, {2, 0}, {10, 0}})},
      {"in use",
       {"set 30031/30038 01", "click 30031/1", "click 30031/2"},
       {u"Performance already exist"},
       Performances({{0, 0}, {1, 0}, {2, 0}, {10, 0}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kywin::ClearUiLog();
    kywin::ClearMessageBoxLog();
    const MObjPtr<ISpecificationStyle> style = WithPerformances({0, 1, 2, 10});
    std::vector<std::string> actions = {"click 27720/8", "print 30031"};
    actions.insert(actions.end(), c.typing.begin(), c.typing.end());
    actions.insert(actions.end(), {"print 27720", "click 27718/1"});
    const DialogRun run = RunDialog(style, 0, actions);
    EXPECT_EQ(Boxes(), c.boxes);
    EXPECT_FALSE(Logged(u"refused"));
    ASSERT_TRUE(run.edited);
    EXPECT_EQ(Take(run.edited).performances, c.after);
    // The numbers in use are not offered.
    EXPECT_TRUE(Logged(u"[0]* \"03\""));
  }
  // The list lines: a letter in quotes after "Lit.", a performance without one its number alone.
  kywin::ClearUiLog();
  const MObjPtr<ISpecificationStyle> style = WithPerformances({5, 12});
  const StylePerformance lettered{12, u'K'};
  style->SetPerformance(1, &lettered);
  RunDialog(style, 0, {"print 27720", "click 27718/2"});
  EXPECT_TRUE(Logged(u"[0]  \"05\""));
  EXPECT_TRUE(Logged(u"[1]  \"12 Lit.\"K\"\""));
}

TEST_F(Pages, EditingAPerformanceAndDeletingOnlyASelectedLine) {
  const MObjPtr<ISpecificationStyle> style = WithPerformances({0, 3, 8});
  const DialogRun run = RunDialog(style, 0,
                                  {"click 27720/9", // nothing selected: nothing goes
                                   "select 27720/30040 #1", "dblclick 27720/30040", "set 30031/30039 Z",
                                   "click 30031/1", "select 27720/30040 #2", "click 27720/9", "click 27718/1"});
  ASSERT_TRUE(run.edited);
  EXPECT_EQ(Take(run.edited).performances, Performances({{0, 0}, {3, u'Z'}}));
}

TEST_F(Pages, TheDocumentTypeRadiosChangeOnlyTheTypeAndTheListState) {
  const MObjPtr<ISpecificationStyle> style = StyleOf(SPC_DOC_SIMPLE);
  const Snapshot before = Take(style);
  kywin::ClearUiLog();
  const DialogRun run = RunDialog(style, 0, {"click 27720/8", "click 27720/27716", "print 27720", "click 27718/1"});
  EXPECT_TRUE(Logged(u"refused click 27720/8")); // a simple document has no performances to edit
  EXPECT_TRUE(Logged(u"27730 STATIC \"Performances\"\n") || Logged(u"27730 STATIC \"Performances\""));
  Snapshot expected = before;
  expected.type = SPC_DOC_GROUP_A;
  EXPECT_EQ(Take(run.edited), expected);

  // 100 performances: "Add" is off.
  std::vector<int> many;
  const MObjPtr<ISpecificationStyle> full = WithPerformances({});
  for (int n = 0; n < 100; ++n) {
    const StylePerformance p{n, 0};
    full->InsertPerformance(n, &p);
  }
  kywin::ClearUiLog();
  RunDialog(full, 0, {"click 27720/8", "click 27718/2"});
  EXPECT_TRUE(Logged(u"refused click 27720/8"));
}

TEST_F(Pages, TheWiringPartitionDialogRefusesSilently) {
  const struct {
    const char* typed;
    bool added;
  } cases[] = {{"0", false}, {"100", false}, {"x", false}, {"01", false}, {"60", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    kywin::ClearMessageBoxLog();
    kywin::ClearUiLog();
    const MObjPtr<ISpecificationStyle> style = StyleOf(SPC_DOC_WIRING);
    StyleHeaderItem first;
    first.nKey = 1;
    first.strText = u"by X";
    style->SetHeaderItem(&first);
    const Snapshot before = Take(style);
    ASSERT_FALSE(before.headers.empty());
    const DialogRun run = RunDialog(style, 0,
                                    {"click 27720/8", std::string("set 27778/27842 \"") + c.typed + "\"",
                                     "set 27778/27841 \"by ABC\"", "click 27778/1", "click 27778/2", "click 27718/1"});
    EXPECT_TRUE(Boxes().empty());
    Snapshot expected = before;
    if (c.added)
      expected.headers.emplace_back(60, u"by ABC");
    EXPECT_EQ(Take(run.edited), expected);
    // Cancel found the dialog open only after a refusal.
    EXPECT_EQ(Logged(u"refused click 27778/2") || Logged(u"no dialog 27778"), c.added);
  }
}

TEST_F(Pages, ExportControlsWriteTheirValues) {
  kytyp::SetHostFlags(0);
  kytyp::SetHostType(4096);
  const struct {
    const char* what;
    std::vector<std::string> actions;
    int SpcExportSettings::*value;
    int expected;
  } cases[] = {
      {"break check off", {"click 27726/27721"}, &SpcExportSettings::nSkipLinesAtNumberingBreak, 0},
      {"break check on with lines as break",
       {"click 27726/27721", "click 27726/27721", "select 27726/27761 \"Lines as numeration break\""},
       &SpcExportSettings::nSkipLinesAtNumberingBreak,
       -1},
      {"12abc", {"set 27726/27728 12abc"}, &SpcExportSettings::nEmptyLinesBetweenPartitions, 12},
      {"empty lines edit empty", {"set 27726/27728 \"\""}, &SpcExportSettings::nEmptyLinesBetweenPartitions, 0},
      {"rounding 1.001", {"select 27726/27754 1.001"}, &SpcExportSettings::nMassDigits, 3},
      {"zone not exported", {"select 27726/27755 \"Don't export\""}, &SpcExportSettings::nZoneTarget, 0},
      {"format to Format", {"select 27726/27751 #1"}, &SpcExportSettings::nFormatTarget, 2},
      {"merge cells", {"click 27726/27846"}, &SpcExportSettings::bMergePresetCells, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kywin::ClearUiLog();
    std::vector<std::string> actions = {"select 27718/27708 Export"};
    actions.insert(actions.end(), c.actions.begin(), c.actions.end());
    actions.push_back("click 27718/1");
    const DialogRun run = RunDialog(StyleOf(SPC_DOC_GROUP_A), 0, actions);
    EXPECT_FALSE(Logged(u"refused"));
    ASSERT_TRUE(run.edited);
    EXPECT_EQ(Block4(run.edited).*c.value, c.expected);
  }
}

TEST_F(Pages, RoundingOutsideTheListShowsNoRoundAndHiddenCombosWriteTheirDefaults) {
  const struct {
    const char* what;
    DWORD flags;
    int type;
    int storedDigits;
    const char16_t* shown; // the rounding item shown
    int digits;
    int zone;
  } cases[] = {
      {"plain host: 9 is no item", 0, 4096, 9, u"No round", -1, 2},
      {"plain host: both shown", 0, 4096, 3, u"1.001", 3, 2},
      {"drafting-standard mode: rounding hidden", 0x400000, 0x8000, 3, u"1.001", -1, 2},
      {"3D host: zone hidden", 0, 8192, 3, u"1.001", 3, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kytyp::SetHostFlags(c.flags);
    kytyp::SetHostType(c.type);
    kywin::ClearUiLog();
    SpcExportSettings stored;
    stored.nMassDigits = c.storedDigits;
    stored.nZoneTarget = 2;
    const DialogRun run = RunDialog(WithBlock4(stored, sizeof(stored)), 0, {"print 27718", "click 27718/1"});
    EXPECT_TRUE(Logged(u"27754 COMBOBOX \"" + std::u16string(c.shown) + u"\""));
    EXPECT_EQ(Block4(run.edited).nMassDigits, c.digits);
    EXPECT_EQ(Block4(run.edited).nZoneTarget, c.zone);
  }
}

TEST_F(Pages, DependentControlsFollowTheirChecks) {
  kytyp::SetHostFlags(0);
  kytyp::SetHostType(4096);
  const struct {
    const char* source;
    const char* dependent;
  } cases[] = {{"27746", "27756"}, {"27707", "27724"}, {"27721", "27761"}, {"27768", "27769"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    kywin::ClearUiLog();
    SpcExportSettings settings;
    settings.bGroupByGost = 1;
    const std::string dependent = std::string("27726/") + c.dependent;
    RunDialog(WithBlock4(settings, sizeof(settings)), 0,
              {"select 27718/27708 Export", "click " + dependent, "click 27726/" + std::string(c.source),
               "click " + dependent, "click 27718/2"});
    const std::u16string refused = u"refused click 27726/" + std::u16string(c.dependent, c.dependent + 5);
    int count = 0;
    for (const std::u16string& line : kywin::UiLog())
      if (line.find(refused) != std::u16string::npos)
        ++count;
    EXPECT_EQ(count, 1); // the second click, after the source went off
  }
}

// The place of a page control in the page's client area, and a template place in pixels.
class PlaceProbe : public CSpcStyleDlg {
public:
  using CSpcStyleDlg::CSpcStyleDlg;
  std::vector<int> ids;
  std::vector<CRect> places;
  std::vector<bool> visible;
  CRect unit; // 4 x 8 dialog units in pixels

protected:
  void OnOK() override {
    HWND page = nullptr;
    for (int id : ids) {
      kywin::UiTarget target;
      target.dialog = IDD_SPC_STYLE_EXPORT;
      target.control = id;
      const HWND control = kywin::ResolveTarget(target);
      page = ::GetParent(control);
      RECT r{};
      ::GetWindowRect(control, &r);
      POINT p{r.left, r.top};
      ::ScreenToClient(page, &p);
      places.emplace_back(p.x, p.y, p.x, p.y);
      visible.push_back((::GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0);
    }
    unit = CRect(0, 0, 4, 8);
    ::MapDialogRect(page, &unit);
    CSpcStyleDlg::OnOK();
  }
};

TEST_F(Pages, TheExportLayoutsOfTheHostModes) {
  const struct {
    const char* what;
    DWORD flags;
    int type;
    // id, template x and y in dialog units, shown; a negative y: that place moved up by the
    // distance of 27767 (y 18) and 27769 (y 30) in pixels
    std::vector<std::tuple<int, int, int, bool>> expected;
  } cases[] = {
      {"plain host",
       0,
       4096,
       {{IDC_EXP_SKIP_AFTER_GROUP, 160, 54, true},
        {IDC_EXP_SORT_ZONES, 160, 30, true},
        {IDC_EXP_GROUP_COMPREF, 160, 106, false},
        {IDC_EXP_COMPREF_NOTE, 160, 94, false},
        {IDC_EXP_ROUND, 160, 156, true}}},
      {"drafting-standard mode: up by the distance of 27767 and 27769 (template y, then moved)",
       0x400000,
       0x8000,
       {{IDC_EXP_SKIP_AFTER_GROUP, 160, -54, true},
        {IDC_EXP_SKIP_BREAK_MODE, 160, -66, true},
        {IDC_EXP_ASSEMBLY_RECORD, 160, -82, true},
        {IDC_EXP_COMPREF_NOTE, 160, -94, true},
        {IDC_EXP_GROUP_COMPREF, 160, -106, true},
        {IDC_EXP_SORT_ZONES, 160, 30, false},
        {IDC_EXP_ZONE_SHEET, 160, 42, false},
        {IDC_EXP_ROUND, 160, 156, false}}},
      {"3D host: into the freed places",
       0,
       8192,
       {{IDC_EXP_ASSEMBLY_RECORD, 160, 6, true},
        {IDC_EXP_SKIP_AFTER_GROUP, 160, 30, true},
        {IDC_EXP_SKIP_BREAK_MODE, 160, 42, true},
        {IDC_EXP_MERGE_CELLS, 6, 118, true},
        {IDC_EXP_AUTOFILL_ZONE, 160, 6, false},
        {IDC_EXP_FRACTIONS, 6, 118, false},
        {IDC_EXP_ZONE, 6, 156, false},
        {IDC_EXP_ZONE_LABEL, 6, 146, false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kytyp::SetHostFlags(c.flags);
    kytyp::SetHostType(c.type);
    PlaceProbe probe(nullptr);
    probe.SetStyle(StyleOf(SPC_DOC_GROUP_A), 0);
    for (const auto& e : c.expected)
      probe.ids.push_back(std::get<0>(e));
    QueueAll({"select 27718/27708 Export", "click 27718/1"});
    ASSERT_EQ(probe.DoModal(), IDOK);
    ASSERT_EQ(probe.places.size(), c.expected.size());
    for (size_t k = 0; k < c.expected.size(); ++k) {
      SCOPED_TRACE(std::get<0>(c.expected[k]));
      EXPECT_EQ(probe.places[k].left, std::get<1>(c.expected[k]) * probe.unit.right / 4);
      const auto px = [&](int y) { return y * probe.unit.bottom / 8; };
      const int y = std::get<2>(c.expected[k]);
      EXPECT_EQ(probe.places[k].top, y >= 0 ? px(y) : px(-y) - (px(30) - px(18)));
      EXPECT_EQ(probe.visible[k], std::get<3>(c.expected[k]));
    }
  }
}

} // namespace
} // namespace styledlg
