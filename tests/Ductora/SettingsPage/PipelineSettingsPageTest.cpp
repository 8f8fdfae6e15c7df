// The pipeline settings page's rules: which parameter rows show and what they read, what a
// typed value must be to be stored, the list value nearest to a wanted size, and the bending
// radius brought up to the tube type and the outer diameter.
#include "RouteDlg/PipelineSettingsPage.h"

#include "RouteCmd/kyrCmdPiping.h"
#include "kyrCmdPipingTestAccess.h"
#include "RouteTools/TubeJointCatalogue.h"

#include <KyManagers.h>
#include <KyTypHost.h>
#include <KyTypHostParts.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

// Each WCHAR below 0x80 goes through as it is and each other one becomes a single '?', so
// different Cyrillic texts of one length come out alike. Tests that must tell such texts apart
// compare std::u16string instead.
std::string Utf8(const KyrStringW& text) {
  std::string out;
  for (const WCHAR* c = text; *c; ++c)
    out += *c < 0x80 ? static_cast<char>(*c) : '?';
  return out;
}

// "bit=value" per row, in order.
std::vector<std::string> Rows(const PipelineSettings& settings, DWORD header, const WCHAR* caption,
                              const TubeParameterFlags& tube) {
  // The bit is written in lowercase hex without a prefix, so row 0x10000 with the caption Main
  // reads "10000=Main". Comparing the whole vector checks which rows show, their order and their
  // values in one step.
  std::vector<std::string> rows;
  for (const SettingsRow& row : BuildSettingsRows(settings, header, caption, tube)) {
    char bit[16];
    std::snprintf(bit, sizeof bit, "%lx", static_cast<unsigned long>(row.bit));
    rows.push_back(std::string(bit) + "=" + Utf8(row.value));
  }
  return rows;
}

// The baseline for the row and commit tests. The sizes are all different, so a row that reads the
// wrong field shows a wrong number. The commit cases depend on their order: straight 40, diameter
// 57, minimal pipe 100, maximal pipe 6000.
PipelineSettings Sizes() {
  PipelineSettings s;
  s.m_dDiameter = 57;
  s.m_dWall = 3.5;
  s.m_dMinBendRadius = 120;
  s.m_dMinStraight = 40;
  s.m_dMinPipeLength = 100;
  s.m_dMaxPipeLength = 6000;
  s.m_referencePipe.m_dPassage = 25;
  return s;
}

// noOuterDiameters is left out on purpose: it hides rows where the other flags allow them, so
// setting it here would remove the making and series rows from the full list.
TubeParameterFlags AllParameters() {
  TubeParameterFlags t;
  t.b = t.passage = t.s = t.series = t.type = t.lMin = t.lMax = true;
  return t;
}

// Rows by the row mask and the tube type's parameters: which show, in the page's order, and
// their texts ("%g", list texts, empty outside a list, Yes/No by header flag 0x1000).
TEST(PipelineSettingsRows, MaskAndTubeParametersSelectTheRows) {
  // The five ints are, in order, making, series, design, mounting and group. Case entries are
  // positional, so a swapped pair still compiles and shows up just as a wrong row text.
  struct Case {
    const char* name;
    DWORD mask;
    TubeParameterFlags tube;
    int making, series, design, mounting, group;
    DWORD header;
    std::vector<std::string> rows;
  };
  TubeParameterFlags none;
  TubeParameterFlags noOuter = AllParameters();
  noOuter.noOuterDiameters = true;
  // The expected order is the page's, not that of the bits: 0x10000 comes first, 0x40 stands
  // before 0x1, and 0x20000 follows 0x20. Mask 0x3FFFF has 18 bits but gives 17 rows, as 0x200 has
  // no row. Without tube parameters the five rows 0x40, 0x4000, 0x8000, 0x1 and 0x2 drop out,
  // although their mask bits are set.
  const Case cases[] = {
      {"every row, all parameters",
       0x3FFFF,
       AllParameters(),
       1,
       2,
       1,
       2,
       3,
       0x1000,
       {"10000=Main", "40=Drawn or cold-rolled", "4000=Normal", "8000=25", "1=57", "2=3.5", "4=120", "8=40", "10=100",
        "20=6000", "20000=Yes", "80=", "100=", "400=Radial", "800=3", "1000=1 - No groove for rubber ring", "2000=1"}},
      {"tube rows need their parameters",
       0x3FFFF,
       none,
       5,
       4,
       2,
       1,
       1,
       0,
       {"10000=Main", "4=120", "8=40", "10=100", "20=6000", "20000=No", "80=", "100=", "400=Axial", "800=1",
        "1000=2 - With groove for rubber ring", "2000=2"}},
      {"no outer diameters hide making and series", 0x4041, noOuter, 1, 1, 0, 0, 0, 0, {"1=57"}},
      {"values outside their lists read empty",
       0x1FC0 | 0x4000,
       AllParameters(),
       6,
       0,
       3,
       3,
       4,
       0,
       {"40=", "4000=", "80=", "100=", "400=", "800=", "1000="}},
      {"an empty mask shows nothing", 0, AllParameters(), 1, 1, 1, 1, 1, 0x1000, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh settings for each case, so that the mask and list values of one case can't reach the
    // next.
    PipelineSettings s = Sizes();
    s.m_dwParamFlags = c.mask;
    s.m_nMaking = c.making;
    s.m_nSeries = c.series;
    s.m_nDesign = c.design;
    s.m_nMounting = c.mounting;
    s.m_nGroup = c.group;
    EXPECT_EQ(Rows(s, c.header, u"Main", c.tube), c.rows);
  }
}

// Titles are checked apart from the values, as resource numbers. The caption is empty here and its
// row still counts among the four: the mask decides whether it shows, not its text.
TEST(PipelineSettingsRows, EachRowCarriesItsTitle) {
  PipelineSettings s = Sizes();
  s.m_dwParamFlags = 0x10000 | 0x1 | 0x20 | 0x20000;
  const std::vector<SettingsRow> rows = BuildSettingsRows(s, 0, u"", AllParameters());
  // Fatal on purpose: the checks below index rows 0 to 3 and would read past the end of a shorter
  // list.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].title, 57873u);
  EXPECT_EQ(rows[1].title, 57756u);
  EXPECT_EQ(rows[2].title, 57761u);
  EXPECT_EQ(rows[3].title, 59953u);
}

// Typed numbers: ',' or '.', blanks around; what is no finite number is refused, however its
// digits begin.
TEST(PipelineSettingsTyped, OnlyFiniteNumbersAreRead) {
  struct Case {
    const char16_t* text;
    bool read;
    double value;
  };
  // The refused texts cover different ways to go wrong: 1e999 overflows a double, inf, nan and
  // 0x10 are forms that the C library's strtod would accept, 12abc and 1,2,3 begin with a good
  // number, and U+0661 is a digit in Unicode but not in ASCII.
  const Case cases[] = {
      {u"0,5", true, 0.5},  {u" 3.5 ", true, 3.5}, {u"6000", true, 6000}, {u"-2", true, -2},
      {u"1e3", true, 1000}, {u"abc", false, 0},    {u"", false, 0},       {u"   ", false, 0},
      {u"1e999", false, 0}, {u"-1e999", false, 0}, {u"inf", false, 0},    {u"nan", false, 0},
      {u"0x10", false, 0},  {u"12abc", false, 0},  {u"1,2,3", false, 0},  {u"\u0661", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(KyrStringW(c.text)));
    // -77 is the value of no case, so finding it again after a refusal shows that the output
    // argument was not written. A caller may therefore pass the current value and keep it when the
    // text is bad.
    double value = -77;
    EXPECT_EQ(ReadSettingsNumber(c.text, value), c.read);
    EXPECT_DOUBLE_EQ(value, c.read ? c.value : -77);
  }
  double value = 0;
  EXPECT_FALSE(ReadSettingsNumber(nullptr, value));
  // Only the first 511 characters are read: what follows them does not count.
  const std::u16string longText = u"12" + std::u16string(509, u' ') + u"34";
  // "12" and 509 blanks fill exactly 511 characters, so "34" begins just after the part that is
  // read and the result is 12.
  ASSERT_TRUE(ReadSettingsNumber(longText.c_str(), value));
  EXPECT_DOUBLE_EQ(value, 12);
  // With one blank fewer the '3' is the 511th character and is still read. "12", blanks and "3"
  // are no single number, so the text is refused.
  EXPECT_FALSE(ReadSettingsNumber(longText.substr(0, 510).append(u"34").c_str(), value));
}

// Commits: each value against its bound (1e-5 tolerance); a refused one changes nothing.
TEST(PipelineSettingsTyped, CommitsKeepTheirBounds) {
  // The member pointer names the field to look at after the commit. For a stored text it is the
  // row's own field, and for a refused one it must still hold the fixture's value.
  struct Case {
    const char* name;
    DWORD bit;
    const char16_t* text;
    bool stored;
    double PipelineSettings::*field;
    double expected;
  };
  // The fixture's sizes: D 57, straight 40, minimal pipe 100, maximal 6000.
  const Case cases[] = {
      {"wall with a comma", 0x2, u"0,5", true, &PipelineSettings::m_dWall, 0.5},
      {"wall of letters", 0x2, u"abc", false, &PipelineSettings::m_dWall, 3.5},
      {"wall beyond any number", 0x2, u"1e999", false, &PipelineSettings::m_dWall, 3.5},
      {"wall below its bound", 0x2, u"0.00008", false, &PipelineSettings::m_dWall, 3.5},
      {"wall at its bound within 1e-5", 0x2, u"0.000095", true, &PipelineSettings::m_dWall, 0.000095},
      {"diameter", 0x1, u"76", true, &PipelineSettings::m_dDiameter, 76},
      {"diameter below 0.0003", 0x1, u"0.0002", false, &PipelineSettings::m_dDiameter, 57},
      {"radius below the diameter", 0x4, u"56.9", false, &PipelineSettings::m_dMinBendRadius, 120},
      {"radius at the diameter", 0x4, u"57", true, &PipelineSettings::m_dMinBendRadius, 57},
      {"straight", 0x8, u"10", true, &PipelineSettings::m_dMinStraight, 10},
      {"minimal pipe below the straight", 0x10, u"39", false, &PipelineSettings::m_dMinPipeLength, 100},
      {"minimal pipe below the diameter", 0x10, u"50", false, &PipelineSettings::m_dMinPipeLength, 100},
      {"minimal pipe", 0x10, u"60", true, &PipelineSettings::m_dMinPipeLength, 60},
      {"maximal below minimal", 0x20, u"99.9", false, &PipelineSettings::m_dMaxPipeLength, 6000},
      {"maximal equal to minimal", 0x20, u"99.999995", true, &PipelineSettings::m_dMaxPipeLength, 99.999995},
      {"maximal", 0x20, u"12000", true, &PipelineSettings::m_dMaxPipeLength, 12000},
      {"maximal of infinity", 0x20, u"1e999", false, &PipelineSettings::m_dMaxPipeLength, 6000},
      {"a row with a menu", 0x40, u"2", false, &PipelineSettings::m_dDiameter, 57},
  };
  // A minimal pipe length must reach both the straight and the diameter: 39 misses both, 50 passes
  // 40 but not 57, and 60 passes both. A maximal length of 99.999995 is 0.000005 short of the
  // minimal 100, which is within the tolerance of 0.00001, so it is stored, and as typed rather
  // than rounded up to 100.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts again from the fixture's sizes. Otherwise a stored diameter of 76 would
    // move the bound that the radius cases at 56.9 and 57 test.
    PipelineSettings s = Sizes();
    KyrStringW caption(u"kept");
    double reference = 0;
    // The true says that the command has a reference tube. That is why reference must stay 0 even
    // in the case that stores the diameter 76.
    SettingsCommitContext context{&caption, true, &reference};
    EXPECT_EQ(CommitSettingsText(s, c.bit, c.text, context), c.stored);
    // The margin is far below the commit tolerance of 1e-5, so the check can tell a stored
    // 99.999995 from a value pulled to its bound of 100.
    EXPECT_NEAR(s.*c.field, c.expected, 1e-12);
    EXPECT_EQ(Utf8(caption), "kept");
    EXPECT_EQ(reference, 0) << "a command with a reference tube keeps its reference diameter";
  }
}

// The counterpart of the cases above: with the flag false, a stored diameter is also written to
// the reference, here 10 to 89. The refused -1 must leave both alone, so the reference stays at
// 89. The diameter row needs no caption, hence the null pointer.
TEST(PipelineSettingsTyped, ATypedDiameterIsTheReferenceWithoutAReferenceTube) {
  PipelineSettings s = Sizes();
  double reference = 10;
  EXPECT_TRUE(CommitSettingsText(s, 0x1, u"89", {nullptr, false, &reference}));
  EXPECT_EQ(reference, 89);
  EXPECT_FALSE(CommitSettingsText(s, 0x1, u"-1", {nullptr, false, &reference}));
  EXPECT_EQ(reference, 89);
}

// A caption of blanks is accepted and stored as an empty text, so unlike the number rows this one
// returns true for blank input. The cut comes at 511 characters, the same limit as for typed
// numbers: 600 letters leave 511.
TEST(PipelineSettingsTyped, TheCaptionIsStoredTrimmedAndCut) {
  struct Case {
    std::u16string typed;
    std::u16string stored;
  };
  const Case cases[] = {
      {u"  Main line  ", u"Main line"},
      {u"\tA\t", u"A"},
      {u"   ", u""},
      {u"\u0422\u0440\u0430\u0441\u0441\u0430 1", u"\u0422\u0440\u0430\u0441\u0441\u0430 1"},
      {std::u16string(600, u'x'), std::u16string(511, u'x')},
  };
  for (const Case& c : cases) {
    PipelineSettings s = Sizes();
    KyrStringW caption(u"old");
    EXPECT_TRUE(CommitSettingsText(s, 0x10000, c.typed.c_str(), {&caption, false, nullptr}));
    // Compared as UTF-16, because Utf8 would turn the Cyrillic caption into question marks and
    // hide a wrong letter.
    EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(caption)), c.stored);
  }
}

// The nearest list value: the first of equal distances; nothing for no list or no number.
TEST(PipelineSettingsLists, NearestValueTakesTheFirstOfEqualDistances) {
  KyrArray<double, double> values;
  for (double v : {10.0, 20.0, 30.0})
    values.Add(v);
  struct Case {
    double wanted;
    int index;
  };
  // 15 is 5 away from both 10 and 20 and takes index 0; 25 lies between 20 and 30 in the same way
  // and takes index 1. Sizes beyond the ends give the end values: -5 takes index 0 and 1e9 takes
  // index 2.
  const Case cases[] = {{15, 0}, {16, 1}, {25, 1}, {26, 2}, {-5, 0}, {1e9, 2}, {20, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(NearestListValue(values, c.wanted), c.index) << c.wanted;
  // A NaN has no distance that compares as smaller than another, so it needs an answer of its own.
  // -1 is no valid index, and callers must check for it before they read the list.
  EXPECT_EQ(NearestListValue(values, std::numeric_limits<double>::quiet_NaN()), -1);
  EXPECT_EQ(NearestListValue(KyrArray<double, double>(), 10), -1);
}

// The bending radius: up to the tube's R_isg, then up to the outer diameter (the passage for
// pipeline type 9); never down.
TEST(PipelineSettingsBendRadius, RaisedToTheTubeAndTheOuterDiameter) {
  struct Case {
    const char* name;
    int type;
    double diameter, passage, radius, tubeRadius, expected;
  };
  // Both steps in numbers: a radius of 80 with R_isg 120 rises to 120, which already exceeds the
  // diameter 100. Without R_isg, passed as 0, 80 rises to 100. 100.00005 is just 0.00005 above
  // 100, less than 1e-4, so the radius stays. For type 9 the radius 10 rises to the passage 50,
  // not to the diameter 100.
  const Case cases[] = {
      {"R_isg 120 over 80", 4, 100, 0, 80, 120, 120},        {"no R_isg: the diameter", 4, 100, 0, 80, 0, 100},
      {"within 1e-4 stays", 4, 100, 0, 100, 100.00005, 100}, {"never lowered", 4, 100, 0, 300, 120, 300},
      {"type 9 by its passage", 9, 100, 50, 10, 0, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PipelineSettings s;
    s.m_nPipelineType = c.type;
    s.m_dDiameter = c.diameter;
    s.m_referencePipe.m_dPassage = c.passage;
    s.m_dMinBendRadius = c.radius;
    RaiseBendRadius(s, c.tubeRadius);
    EXPECT_DOUBLE_EQ(s.m_dMinBendRadius, c.expected);
  }
}

class PipelineSettingsPageTest : public ::testing::Test {
protected:
  // The host is reset before the command is made, so the command starts against a host without the
  // state of an earlier test.
  void SetUp() override {
    kywin::TakeLeftoverUi();
    kytyp::ResetHost();
    command = std::make_unique<kyrCmdPiping>();
  }
  void TearDown() override {
    // The command goes before the host is reset, the reverse of the order in SetUp, so its
    // destructor still runs with the host as the test left it.
    command.reset();
    kytyp::ResetHost();
  }
  // A tube type in the command's cache with these parameters; its index.
  int TubeType(std::initializer_list<std::pair<const char16_t*, double>> params) {
    TubeTypeInfo tube;
    // Each tube type made here gets the same key, so two of them in the cache could not be told
    // apart by key. A test that needs another one empties the cache first.
    tube.m_key = DbId(7.0);
    for (const auto& [name, value] : params) {
      EntityParam p;
      p.SetName(name);
      p.SetDouble(value);
      tube.m_params.Add(p);
    }
    return TestFields(command).m_tubeTypes.Add(tube);
  }
  std::unique_ptr<kyrCmdPiping> command;
};

// The page can be used without a window: binding creates none, and m_hWnd stays null. A null
// command is refused and leaves the page unbound, while UpdateBendRadius counts the unbound state
// as success rather than as an error.
TEST_F(PipelineSettingsPageTest, AWindowlessPageBindsToItsCommand) {
  PipelineSettingsPage page;
  EXPECT_FALSE(page.SetCommand(nullptr));
  EXPECT_EQ(page.m_pCommand, nullptr);
  EXPECT_TRUE(page.UpdateBendRadius()) << "without a command: nothing to do";
  EXPECT_TRUE(page.SetCommand(command.get()));
  EXPECT_EQ(page.m_pCommand, command.get());
  EXPECT_EQ(page.m_hWnd, nullptr);
}

TEST_F(PipelineSettingsPageTest, UpdateBendRadiusReadsTheTubeTypesRadius) {
  struct Case {
    const char* name;
    bool withRadius;
    double expected;
  };
  const Case cases[] = {{"R_isg 120", true, 120}, {"no R_isg", false, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The types share one key, so the type of the case before has to go before the next one is
    // added.
    TestFields(command).m_tubeTypes.RemoveAll();
    const int index = c.withRadius ? TubeType({{u"R_isg", 120}, {u"B", 100}}) : TubeType({{u"B", 100}});
    // This is a reference into the command's own route manager, so the radius that the page
    // changes through its command can be read back from s.
    PipelineSettings& s = TestFields(command).m_routeManager.GetPipelineSettings();
    s.m_nPipelineType = 4;
    s.m_dDiameter = 100;
    s.m_dMinBendRadius = 80;
    PipelineSettingsPage page;
    ASSERT_TRUE(page.SetCommand(command.get()));
    // The page finds the tube type through this index into the command's cache. With R_isg 120 the
    // radius goes from 80 to 120; without it the outer diameter takes it from 80 to 100.
    page.m_nTubeTypeIndex = index;
    EXPECT_TRUE(page.UpdateBendRadius());
    EXPECT_DOUBLE_EQ(s.m_dMinBendRadius, c.expected);
  }
}

} // namespace

namespace {

// The page made under the host's main window with a rich edit on it, the callback serving it.
class SettingsEditorMenuTest : public ::testing::Test {
protected:
  // The order follows the dependencies: the page is created for an existing command under the
  // host's window, and the edit is a child of the page's window. A failed ASSERT here keeps the
  // test body from running with null handles.
  void SetUp() override {
    kywin::TakeLeftoverUi();
    kytyp::ResetHost();
    command = std::make_unique<kyrCmdPiping>();
    page = std::make_unique<PipelineSettingsPage>();
    ASSERT_EQ(page->Create(command.get(), kytyp::HostMainWindow()), 0);
    ASSERT_NE(page->m_hWnd, nullptr);
    edit = CreateWindowExW(WS_EX_CLIENTEDGE, u"RichEdit", u"", WS_CHILD | ES_AUTOHSCROLL, 0, 0, 100, 20, page->m_hWnd,
                           nullptr, nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    // RichEditCopy and RichEditPaste are given the callback and no window, so this handle is what
    // ties them to the edit.
    page->m_pCallback->m_hEdit = edit;
  }
  void TearDown() override {
    // The page holds a pointer to the command and is therefore destroyed first.
    page.reset();
    command.reset();
    kywin::TakeLeftoverUi();
    kytyp::ResetHost();
  }
  // The text is set before the selection, since setting it resets the selection. Positions count
  // characters and the end is exclusive; equal positions place the caret without selecting
  // anything.
  void Type(const WCHAR* text, int from, int to) {
    SetWindowTextW(edit, text);
    SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(from), to);
  }
  // The menu's items: "text" (id) [greyed], sub-menus by their items.
  static std::vector<std::string> Items(HMENU menu) {
    std::vector<std::string> items;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      WCHAR text[64] = {};
      GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
      const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
      // Sub-menus must be sorted out before the state bits are tested. For an item with a
      // sub-menu, GetMenuState puts the number of its items in the high byte, so a sub-menu of
      // eight items would give 0x0800, which is MF_SEPARATOR.
      if (HMENU sub = GetSubMenu(menu, i)) {
        std::string line = Utf8(KyrStringW(text)) + " [";
        for (const std::string& inner : Items(sub))
          line += inner + ";";
        items.push_back(line + "]");
      } else if (state & MF_SEPARATOR) {
        items.push_back("-");
      } else {
        items.push_back(Utf8(KyrStringW(text)) + " " + std::to_string(GetMenuItemID(menu, i)) +
                        ((state & MF_GRAYED) ? " grey" : ""));
      }
    }
    return items;
  }
  std::unique_ptr<kyrCmdPiping> command;
  std::unique_ptr<PipelineSettingsPage> page;
  HWND edit = nullptr;
};

TEST_F(SettingsEditorMenuTest, TheMenuFollowsTheSelectionTheClipboardAndTheRow) {
  struct Case {
    const char* name;
    DWORD row;
    WORD selection;
    bool readOnly;
    bool clipboardText;
    std::vector<std::string> items;
  };
  const std::string standard = "Standard values [3000 50004;6000 50005;9000 50006;12000 50007;]";
  // Cut and copy need selected text, and paste needs text on the clipboard. A read-only edit greys
  // cut and paste but leaves copy, and row 0x20 puts the standard values and a separator in front.
  // The entries stay in the menu when greyed, so their ids and positions don't move.
  const Case cases[] = {
      {"empty selection",
       0x4,
       SEL_EMPTY,
       false,
       false,
       {"Cut\tCtrl+X 50001 grey", "Copy\tCtrl+C 50002 grey", "Paste\tCtrl+V 50003 grey"}},
      {"text, clipboard with text",
       0x4,
       SEL_TEXT,
       false,
       true,
       {"Cut\tCtrl+X 50001", "Copy\tCtrl+C 50002", "Paste\tCtrl+V 50003"}},
      {"read-only text",
       0x8,
       SEL_TEXT | SEL_MULTICHAR,
       true,
       false,
       {"Cut\tCtrl+X 50001 grey", "Copy\tCtrl+C 50002", "Paste\tCtrl+V 50003 grey"}},
      {"maximal pipe length",
       0x20,
       SEL_EMPTY,
       false,
       true,
       {standard, "-", "Cut\tCtrl+X 50001 grey", "Copy\tCtrl+C 50002 grey", "Paste\tCtrl+V 50003"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    page->m_dwEditBit = c.row;
    // All cases share one edit, so the read-only bit is cleared first and then set just where the
    // case asks for it.
    SetWindowLongPtrW(edit, GWL_STYLE,
                      (GetWindowLongPtrW(edit, GWL_STYLE) & ~ES_READONLY) | (c.readOnly ? ES_READONLY : 0));
    ASSERT_TRUE(OpenClipboard(page->m_hWnd));
    // Emptying removes the text of the case before. Without it, a case that expects paste to be
    // grey could find old text on the clipboard.
    EmptyClipboard();
    if (c.clipboardText) {
      // The eight zeroed bytes hold four UTF-16 units, so the one character written below is
      // already followed by its terminator.
      HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 8);
      static_cast<WCHAR*>(GlobalLock(block))[0] = u'7';
      GlobalUnlock(block);
      // Once SetClipboardData succeeds the system owns the block, so the test must not free it.
      SetClipboardData(CF_UNICODETEXT, block);
    }
    CloseClipboard();
    HMENU menu = nullptr;
    // The range stays empty in the cases with selected text too. Cut and copy are still enabled
    // there, so the menu goes by the selection type it is given and not by this range.
    CHARRANGE range{0, 0};
    ASSERT_EQ(page->m_pCallback->GetContextMenu(c.selection, nullptr, &range, &menu), S_OK);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Items(menu), c.items);
    // No rich edit takes this menu over, as the callback is called directly, so the test has to
    // destroy it.
    DestroyMenu(menu);
  }
}

// One object flag is enough to refuse the menu, even when text is selected with it. A refusal must
// leave the menu pointer null, as there is nothing for the caller to show or destroy.
TEST_F(SettingsEditorMenuTest, ObjectsAndRightDropsGetNoTextMenu) {
  HMENU menu = nullptr;
  EXPECT_EQ(page->m_pCallback->GetContextMenu(SEL_OBJECT, nullptr, nullptr, &menu), E_NOTIMPL);
  EXPECT_EQ(page->m_pCallback->GetContextMenu(SEL_MULTIOBJECT | SEL_TEXT, nullptr, nullptr, &menu), E_NOTIMPL);
  EXPECT_EQ(menu, nullptr);
  // The value 0x10 alone gives a menu further down, so it is the right-drop flag that suppresses
  // it here. S_FALSE is a success code, and a caller that tests with SUCCEEDED still has to check
  // the menu for null.
  EXPECT_EQ(page->m_pCallback->GetContextMenu(GCM_RIGHTMOUSEDROP | 0x10, nullptr, nullptr, &menu), S_FALSE);
  EXPECT_EQ(menu, nullptr);
  page->m_dwEditBit = 0x20;
  ASSERT_EQ(page->m_pCallback->GetContextMenu(0x10, nullptr, nullptr, &menu), S_OK);
  ASSERT_NE(menu, nullptr);
  // The sub-menu of standard values counts as one item, whatever number of values it holds.
  EXPECT_EQ(GetMenuItemCount(menu), 5) << "standard values, separator, cut, copy, paste";
  DestroyMenu(menu);
}

TEST_F(SettingsEditorMenuTest, CopyAndPasteCarryTheSelectionThroughTheClipboard) {
  const std::u16string name = u"\u0422\u0440\u0430\u0441\u0441\u0430 1";
  // The name has 8 characters and the brackets make 10. Positions 1 to 9 select the name without
  // its brackets, so the clipboard must receive 8 characters while the copy returns 10.
  Type((u"[" + name + u"]").c_str(), 1, static_cast<int>(name.size()) + 1);
  EXPECT_EQ(RichEditCopy(page->m_pCallback), static_cast<int>(name.size()) + 2) << "the whole text's length";
  ASSERT_TRUE(OpenClipboard(page->m_hWnd));
  // The handle belongs to the clipboard: it is locked, read and unlocked while the clipboard is
  // open, and it is not freed here.
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(GlobalLock(data))), name);
  GlobalUnlock(data);
  CloseClipboard();

  // An empty selection at position 1 makes the paste insert between the two letters instead of
  // replacing one. The paste returns the 8 characters inserted, not the length of the whole text,
  // unlike the copy.
  Type(u"ab", 1, 1);
  EXPECT_EQ(RichEditPaste(page->m_pCallback), static_cast<int>(name.size()));
  WCHAR text[64] = {};
  GetWindowTextW(edit, text, 64);
  EXPECT_EQ(std::u16string(text), u"a" + name + u"b");

  // The text copied above is still on the clipboard, so it is emptied to reach the case with
  // nothing to paste. That case and a null callback both return 0.
  ASSERT_TRUE(OpenClipboard(page->m_hWnd));
  EmptyClipboard();
  CloseClipboard();
  EXPECT_EQ(RichEditPaste(page->m_pCallback), 0) << "nothing to paste";
  EXPECT_EQ(RichEditCopy(nullptr), 0);
  EXPECT_EQ(RichEditPaste(nullptr), 0);
}

TEST(TubeRichEditOleCallback, AnswersItsTwoInterfacesAndIsFreedAtZero) {
  // Made with new and without a smart pointer, because the object is governed by its reference
  // count and begins with one reference held by its creator. After the last Release the pointer
  // must not be used.
  auto* callback = new ITubeRichEditOleCallback();
  EXPECT_EQ(callback->m_nRefs, 1u);
  EXPECT_EQ(callback->m_standardValues.GetSize(), 4);
  // A non-null start value, so that the null found after the refused interface must have been
  // written by QueryInterface.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(callback->QueryInterface(IID_IUnknown, &out), S_OK);
  EXPECT_EQ(out, static_cast<IRichEditOleCallback*>(callback));
  EXPECT_EQ(callback->QueryInterface(IID_IRichEditOleCallback, &out), S_OK);
  // The first reference and the two granted queries make 3. The refused query adds none, which is
  // why exactly three releases bring the count to 0.
  EXPECT_EQ(callback->m_nRefs, 3u);
  EXPECT_EQ(callback->QueryInterface(IID_IDBElement, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(callback->GetNewStorage(nullptr), E_NOTIMPL);
  EXPECT_EQ(callback->GetDragDropEffect(FALSE, 0, nullptr), E_NOTIMPL);
  EXPECT_EQ(callback->Release(), 2u);
  EXPECT_EQ(callback->Release(), 1u);
  EXPECT_EQ(callback->Release(), 0u);
}

// The page holds one reference to its callback and gives it up with itself.
TEST(TubeRichEditOleCallback, ThePageReleasesItsCallback) {
  auto page = std::make_unique<PipelineSettingsPage>();
  ITubeRichEditOleCallback* callback = page->m_pCallback;
  ASSERT_NE(callback, nullptr);
  // The test's own reference keeps the object alive after the page is gone. Without it, reading
  // m_nRefs after the reset would touch freed memory.
  callback->AddRef();
  EXPECT_EQ(callback->m_nRefs, 2u);
  page.reset();
  EXPECT_EQ(callback->m_nRefs, 1u);
  callback->Release();
}

} // namespace

// ---- Adding and erasing tube references ----

// Three tube references A (selected), B and C of the tubes folder in the route, the command's catalogue copy and
// the module's catalogue, each with its database entry; B's tube type is cached. A library
// part "Tube 76" can be chosen.
class TubeReferencesTest : public ::testing::Test {
protected:
  static constexpr ULONGLONG kKeys[3] = {0xE0101, 0xE0102, 0xE0103};
  static constexpr ULONGLONG kPart = 0x2701;
  // Builds one consistent state in four places: the database elements, the route's settings, the
  // command's catalogue and the module's catalogue. The tests call it again by hand between cases,
  // so it has to start from a reset host and cleared catalogues.
  void SetUp() override {
    kywin::TakeLeftoverUi();
    kytyp::ResetHost();
    ASSERT_TRUE(kytyp::AddDbFolder(u"Tubes", u"Tubes", 0));
    const char16_t* names[3] = {u"A", u"B", u"C"};
    PipelineSettings s;
    s.m_nPipelineType = 4;
    FittingCategory tubes;
    tubes.m_nId = 1;
    MObjPtr<IKyDbFolder> folder;
    folder.Attach(gpKyBrowser->openPath(u"Tubes", 0, 0));
    ASSERT_TRUE(folder);
    // The category is tied to the Tubes folder through the folder's handle, so the folder must
    // exist in the database before the category can be filled in.
    tubes.m_nFolderHandle = folder->getHandle();
    ASSERT_TRUE(kytyp::AddDbFolder(u"Library", u"Library", 0));
    kytyp::DbElementImage part;
    part.id = kPart;
    part.folder = u"Library";
    part.name = u"Tube 76";
    part.text = u"76x4";
    part.stamp = 1;
    ASSERT_TRUE(kytyp::AddDbElement(part));
    for (int i = 0; i < 3; ++i) {
      kytyp::DbElementImage element;
      element.id = kKeys[i];
      element.folder = u"Tubes";
      element.name = names[i];
      element.stamp = 1;
      ASSERT_TRUE(kytyp::AddDbElement(element));
      FittingEntry entry;
      entry.m_strName = names[i];
      entry.m_nCategory = 1;
      // The entry and the database element share one id. Erasing finds the element to remove
      // through it, and InDatabase looks for the same id afterwards.
      entry.m_idReference = kytyp::DbIdFromBits(kKeys[i]);
      // State 1 marks the selected reference, here A alone. Erasing A is thus the case in which
      // the selection has to move.
      entry.m_nState = i == 0 ? 1 : 0;
      tubes.m_entries.Add(entry);
    }
    s.m_categories.Add(tubes);
    command = std::make_unique<kyrCmdPiping>();
    TestFields(command).m_routeManager.GetPipelineSettings() = s;
    TestFields(command).m_catalogue.RemoveAll();
    TestFields(command).m_catalogue.Add(s);
    TestFields(command).m_pCatalogue = &TestFields(command).m_catalogue;
    // This catalogue belongs to the process and not to the command, so it outlives each test. It
    // is emptied before it is filled, which keeps the settings of this test at index 0.
    GetProcessTubeJointCatalogue().RemoveAll();
    GetProcessTubeJointCatalogue().Add(s);
    TubeTypeInfo b;
    b.m_key = kytyp::DbIdFromBits(kKeys[1]);
    TestFields(command).m_tubeTypes.Add(b);
    ASSERT_TRUE(page.SetCommand(command.get()));
  }
  // The page is a plain member and stays the same object when a test calls TearDown and SetUp
  // itself. It must not be used between the two, as its command is destroyed here and SetUp binds
  // it to the new one.
  void TearDown() override {
    GetProcessTubeJointCatalogue().RemoveAll();
    command.reset();
    kywin::TakeLeftoverUi();
    kytyp::ResetHost();
  }
  // "name state" of each tube reference in the route, the copy and the module, by prefix.
  static std::vector<std::string> Tubes(const PipelineSettings& s, const std::string& prefix) {
    std::vector<std::string> out;
    for (int e = 0; e < s.m_categories[0].m_entries.GetSize(); ++e) {
      const FittingEntry& entry = s.m_categories[0].m_entries[e];
      out.push_back(prefix + Utf8(entry.m_strName) + " " + std::to_string(entry.m_nState));
    }
    return out;
  }
  // The order is route, copy, module, and expected lists must follow it. One comparison covers all
  // three places, so a change that reached just some of them is noticed.
  std::vector<std::string> Everywhere() {
    std::vector<std::string> all = Tubes(TestFields(command).m_routeManager.GetPipelineSettings(), "");
    for (const std::string& t : Tubes(TestFields(command).m_catalogue[0], "copy "))
      all.push_back(t);
    for (const std::string& t : Tubes(GetProcessTubeJointCatalogue()[0], "module "))
      all.push_back(t);
    return all;
  }
  static bool InDatabase(ULONGLONG key) {
    // Opening a node hands over a reference that has to be released. Afterwards the pointer is
    // compared with null but no longer followed.
    IKyDbNode* node = gpKyBrowser->openNodeById(nullptr, kytyp::DbIdFromBits(key), 0);
    if (node)
      node->Release();
    return node != nullptr;
  }
  // Matches by the beginning of the logged call, so text after the method's name does not prevent
  // a match. The name must be given with its interface.
  static size_t Count(const std::vector<kytyp::HostCall>& calls, const std::string& name) {
    size_t n = 0;
    for (const kytyp::HostCall& call : calls)
      n += call.call.rfind(name, 0) == 0 ? 1 : 0;
    return n;
  }
  std::unique_ptr<kyrCmdPiping> command;
  PipelineSettingsPage page;
};

// Yes erases from the route, the copy, the module catalogue and the database, and drops the
// cached tube type; an erased selected reference hands the selection to the first one. No,
// and a removal the database refuses, change nothing at all.
TEST_F(TubeReferencesTest, ErasingAsksAndRemovesTheDatabaseEntryFirst) {
  const struct Case {
    const char* name;
    int entry;
    int answer;
    bool refuse;
    bool erased;
    std::vector<std::string> left;
  } cases[] = {
      {"No", 1, IDNO, false, false, {"A 1", "B 0", "C 0"}},
      {"Yes", 1, IDYES, false, true, {"A 1", "C 0"}},
      {"the selected one", 0, IDYES, false, true, {"B 1", "C 0"}},
      {"a refused removal", 1, IDYES, true, false, {"A 1", "B 0", "C 0"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Each case needs A, B and C back in all places, so the fixture is torn down and built again
    // by hand here, in addition to the run the test framework makes around the whole test.
    TearDown();
    SetUp();
    kywin::ClearMessageBoxLog();
    // The answer is queued before the call, because EraseReference asks its question and reads the
    // reply before it returns.
    kywin::PushAnswer(kywin::AnswerKind::MessageBox, k.answer);
    if (k.refuse)
      kytyp::FailCall("IKyBrowser::removeNode", 1, E_FAIL);
    // Cleared after the setup, so the log holds just the calls made by the erasing itself.
    kytyp::ClearHostCalls();
    EXPECT_EQ(page.EraseReference(k.entry), k.erased);
    const std::vector<kywin::MessageBoxCall> asked = kywin::MessageBoxLog();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(Utf8(KyrStringW(asked[0].text.c_str())), "Are you sure?");
    EXPECT_EQ(Utf8(KyrStringW(asked[0].caption.c_str())), "Erase reference");
    // MB_DEFBUTTON2 makes No the default button, so pressing Enter at the question erases nothing.
    EXPECT_EQ(asked[0].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
    // For the selected reference A the route and the copy become B 1 and C 0, as the selection
    // moves to B. The module's catalogue becomes B 0 and C 0: it loses A, but B is not marked
    // there.
    std::vector<std::string> everywhere = k.left;
    for (const std::string& t : k.left)
      everywhere.push_back("copy " + t);
    // The module's entry loses the reference but keeps its states.
    for (const char* t : {"A 1", "B 0", "C 0"})
      if (!k.erased || t[0] != "ABC"[k.entry])
        everywhere.push_back(std::string("module ") + t);
    EXPECT_EQ(Everywhere(), everywhere);
    // A refused removal still counts as one call, while the answer No must not reach the database
    // at all.
    EXPECT_EQ(Count(kytyp::TakeHostCalls(), "IKyBrowser::removeNode"), k.answer == IDYES ? 1u : 0u);
    EXPECT_EQ(InDatabase(kKeys[k.entry]), !k.erased);
    // The cached type belongs to B, so it has to vanish when B is really erased and to stay in
    // each other case, the refused removal of B included.
    EXPECT_EQ(TestFields(command).m_tubeTypes.IndexOf(kytyp::DbIdFromBits(kKeys[1])) >= 0, !(k.erased && k.entry == 1));
  }
}

TEST_F(TubeReferencesTest, TheLastReferenceIsKeptWithAMessage) {
  PipelineSettings& s = TestFields(command).m_routeManager.GetPipelineSettings();
  // Cuts the route down to A. Its database element stays, so the check further down can show that
  // the refusal left it there.
  s.m_categories[0].m_entries.SetSize(1);
  kywin::ClearMessageBoxLog();
  kytyp::ClearHostCalls();
  EXPECT_FALSE(page.EraseReference(0));
  const std::vector<kytyp::HostCall> calls = kytyp::TakeHostCalls();
  ASSERT_EQ(Count(calls, "IKyContext::showMessage"), 1u);
  for (const kytyp::HostCall& call : calls) {
    if (call.call.rfind("IKyContext::showMessage", 0) == 0) {
      // The log writes text arguments with their quotation marks, so these are part of the
      // expected string.
      EXPECT_EQ(Utf8(KyrStringW(call.args.at(0).c_str())), "\"Can't erase last reference!\"");
    }
  }
  // The message, but no question.
  for (const kywin::MessageBoxCall& box : kywin::MessageBoxLog())
    EXPECT_NE(Utf8(KyrStringW(box.text.c_str())), "Are you sure?");
  EXPECT_EQ(Count(calls, "IKyBrowser::removeNode"), 0u);
  EXPECT_TRUE(InDatabase(kKeys[0]));
  // An index outside the list is no reference.
  EXPECT_FALSE(page.EraseReference(5));
}

// A chosen part becomes a new entry of the tubes folder linked to it, added with state 0 to
// the route, the copy and the module catalogue.
TEST_F(TubeReferencesTest, AChosenPartBecomesALinkedReference) {
  // Queues the part that the browse dialog will return, so AddReference runs through without a
  // user.
  kytyp::PushBrowseAnswer(kytyp::DbIdFromBits(kPart));
  const int added = page.AddReference();
  // Entries 0 to 2 are A, B and C, so the new one is appended at index 3. The check is fatal
  // because the index is used below to read the entry.
  ASSERT_EQ(added, 3);
  EXPECT_EQ(Everywhere(),
            (std::vector<std::string>{"A 1", "B 0", "C 0", "Tube 76 0", "copy A 1", "copy B 0", "copy C 0",
                                      "copy Tube 76 0", "module A 1", "module B 0", "module C 0", "module Tube 76 0"}));
  const FittingEntry& made = TestFields(command).m_routeManager.GetPipelineSettings().m_categories[0].m_entries[added];
  // The second text comes from the part in the library. The reference itself is a new element: its
  // id differs from the part's, and its database link leads to the part.
  EXPECT_EQ(Utf8(made.m_strSecond), "76x4");
  EXPECT_EQ(made.m_nCategory, 1);
  EXPECT_NE(made.m_idReference, kytyp::DbIdFromBits(kPart));
  EXPECT_EQ(kytyp::DbElementLink(made.m_idReference.AsBits()), std::optional<ULONGLONG>(kPart));
}

// A cancel, a refused link and a part whose tube type is known add nothing; only the last
// says so.
TEST_F(TubeReferencesTest, NothingIsAddedWithoutANewLinkedPart) {
  // Taken once for all cases, as none of them may change anything. The fixture is not rebuilt in
  // between, so a reference added by one case would also fail the ones after it.
  const std::vector<std::string> before = Everywhere();
  const struct Case {
    const char* name;
    std::optional<DbId> answer;
    bool refuseLink;
    bool known;
    size_t messages;
  } cases[] = {
      {"cancelled", std::nullopt, false, false, 0},
      {"a refused link", kytyp::DbIdFromBits(kPart), true, false, 0},
      {"a known tube type", kytyp::DbIdFromBits(kPart), false, true, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    if (k.refuseLink)
      kytyp::FailCall("IKyBrowser::linkNodes", 1, E_FAIL);
    if (k.known) {
      TubeTypeInfo known;
      known.m_key = kytyp::DbIdFromBits(0xE0199);
      // The type is recognised by the part it stands for. Its key is another id that matches
      // neither the part nor A, B or C, so a comparison by key would miss it.
      known.m_idElement = kytyp::DbIdFromBits(kPart);
      TestFields(command).m_tubeTypes.Add(known);
    }
    kytyp::PushBrowseAnswer(k.answer);
    kytyp::ClearHostCalls();
    // -1 stands for nothing added in all three cases. A caller can't tell from it whether the user
    // cancelled, the link failed or the type was known.
    EXPECT_EQ(page.AddReference(), -1);
    const std::vector<kytyp::HostCall> calls = kytyp::TakeHostCalls();
    EXPECT_EQ(Count(calls, "IKyContext::showMessage"), k.messages);
    for (const kytyp::HostCall& call : calls) {
      if (call.call.rfind("IKyContext::showMessage", 0) == 0) {
        EXPECT_EQ(Utf8(KyrStringW(call.args.at(0).c_str())), "\"This reference is existed already\"");
      }
    }
    EXPECT_EQ(Everywhere(), before);
  }
}
