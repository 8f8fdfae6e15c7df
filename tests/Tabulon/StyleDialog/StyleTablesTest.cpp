// The tables page: export block 0 with its defaults, the template choice through the host's
// browser, the tabs count, the exclusive checks, the Excel form, the font and the set-ups of
// the host modes.

#include "StyleDialogSupport.h"

#include <KyrGeometry.h>

#include <bit>
#include <cstring>

namespace styledlg {
namespace {

using Tables = StyleDialogTest;

// The tests drive the tables page with scripted dialog runs. A style goes into RunDialog together
// with a list of action strings, and the result is read from two places: the UI log, which holds
// what the controls showed or refused, and export block 0 of the edited style. WithBlock0 puts a
// block into a style before a run and Block0 reads it back afterwards. The host flags, host type,
// browser nodes, queued answers and logs are shared global state, so a loop clears the log and
// sets what its row needs before each run.
SpcTableExportSettings Block0(ISpecificationStyle* style) {
  SpcTableExportSettings block;
  style->GetExportBlock(SPC_EXPORT_BLOCK_TABLE, &block, sizeof(block));
  return block;
}

MObjPtr<ISpecificationStyle> WithBlock0(const SpcTableExportSettings& block) {
  MObjPtr<ISpecificationStyle> style = StyleOf(SPC_DOC_GROUP_A);
  style->SetExportBlock(SPC_EXPORT_BLOCK_TABLE, &block, sizeof(block));
  return style;
}

// The search ends at the end of the array, so a name that fills it without a zero comes back whole
// instead of being read past its end.
std::u16string FontOf(const SpcTableExportSettings& block) {
  return std::u16string(block.szFontName, std::find(std::begin(block.szFontName), std::end(block.szFontName), 0));
}

// The two ids differ so that a swap of the first and the next sheet template would show.
constexpr ULONGLONG kTemplateA = 0x1234;
constexpr ULONGLONG kTemplateB = 0x5678;

TEST_F(Tables, WithoutBlock0TheDefaultsShowAndAChosenTemplateMakesTheBlock) {
  kytyp::SetHostFlags(0x400001); // exactly 0x400000 turns the "..." buttons off
  kytyp::AddBrowserNode(u"Sheet A", kytyp::DbIdFromBits(kTemplateA));
  kytyp::AddBrowserNode(u"Sheet B", kytyp::DbIdFromBits(kTemplateB));
  const struct {
    const char* what;
    // An empty list is not the same as two nullopt entries: the first leaves the host with no
    // answer queued, the second queues two cancelled choices. Both must leave the ids at 0.
    std::vector<std::optional<ULONGLONG>> answers; // first "...", then next "..."
    ULONGLONG first, next;
  } cases[] = {
      {"both chosen", {kTemplateA, kTemplateB}, kTemplateA, kTemplateB},
      {"cancelled", {std::nullopt, std::nullopt}, 0, 0},
      {"unknown id", {0x9999, kTemplateB}, 0, kTemplateB},
      {"nothing queued", {}, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kywin::ClearUiLog();
    // The requests counted below must come from this run alone; calls left from the previous row
    // would raise the count above 2.
    kytyp::ClearHostCalls();
    for (const auto& answer : c.answers)
      kytyp::PushBrowseAnswer(answer ? std::optional<DbId>(kytyp::DbIdFromBits(*answer)) : std::nullopt);
    MObjPtr<ISpecificationStyle> style;
    style.Attach(CreateSpcStyle());
    // The page is printed twice, first for the defaults and then, after both "..." clicks, for the
    // template names. The last action presses button 1 (IDOK), so the edited style can be checked;
    // runs that need only the log end with button 2 (IDCANCEL).
    const DialogRun run = RunDialog(style, 0,
                                    {"select 27718/27708 Tables", "print 30033", "click 30033/27722",
                                     "click 30033/27725", "print 30033", "click 27718/1"});
    EXPECT_TRUE(Logged(u"27781 BUTTON \"Simple\" checked"));
    EXPECT_TRUE(Logged(u"27834 BUTTON \"Cut designations\" checked"));
    EXPECT_TRUE(Logged(u"27727 EDIT \"3\" sel"));
    EXPECT_FALSE(Logged(u"27727 EDIT \"3\" disabled"));
    // An action on a control that cannot take it is logged as refused, so this shows that both
    // "..." buttons accepted their clicks.
    EXPECT_FALSE(Logged(u"refused"));
    const SpcTableExportSettings block = Block0(run.edited);
    // The two ids are independent. In the "unknown id" row 0x9999 matches neither node, so the
    // first id stays 0 while the next one still becomes 0x5678.
    EXPECT_EQ(TemplateIdBits(block.idFirstSheetTemplate), c.first);
    EXPECT_EQ(TemplateIdBits(block.idNextSheetTemplate), c.next);
    EXPECT_EQ(block.nExcelForm, 1);
    EXPECT_EQ(block.nCutDesignationTabs, 3);
    // The name must appear exactly when an id was stored, so both a missing name and a stray one
    // fail.
    EXPECT_EQ(Logged(u"27848 EDIT \"Sheet A\""), c.first != 0);
    EXPECT_EQ(Logged(u"30041 EDIT \"Sheet B\""), c.next != 0);
    int requests = 0;
    for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
      if (kytyp::FormatHostCall(call) == "IKyBrowser::openNodeByName(kind 1, class 601)")
        ++requests;
    // Each click asks the browser once whatever the answer is, so the count is 2 even in the
    // cancelled and unanswered rows.
    EXPECT_EQ(requests, 2);
  }
  // A stored id names its template when the page fills; an id that opens nothing shows nothing.
  SpcTableExportSettings stored;
  // Template B goes into the first field here, so the name shown must follow the id and not the
  // field. Nothing was registered under 0x4444.
  SetTemplateId(stored.idFirstSheetTemplate, kTemplateB);
  SetTemplateId(stored.idNextSheetTemplate, 0x4444);
  kywin::ClearUiLog();
  RunDialog(WithBlock0(stored), 0, {"select 27718/27708 Tables", "print 30033", "click 27718/2"});
  EXPECT_TRUE(Logged(u"27848 EDIT \"Sheet B\""));
  EXPECT_TRUE(Logged(u"30041 EDIT \"\""));
}

TEST_F(Tables, ChecksTabsAndExcelForm) {
  // These are the settings of the plain host. With flags of exactly 0x400000 the buttons 27851,
  // 27849, 27780 and 27782, which the rows below click, are hidden.
  kytyp::SetHostFlags(0);
  kytyp::SetHostType(4096);
  SpcTableExportSettings noForm;
  // No radio button clicked below yields 7 and it is not the default 1, so finding it afterwards
  // means the stored form was kept.
  noForm.nExcelForm = 7;
  // Rows with {} start from the default block. A count of -2 is stored as 0, not as -2 or the
  // default 3. Two rows play the same clicks, 27849 then 27851, because a row checks one field:
  // one sees the separate sheets go to 0, the other sees the rectangle go to 1.
  const struct {
    const char* what;
    SpcTableExportSettings stored;
    std::vector<std::string> actions;
    // The member pointer names the field that the row checks, which lets one loop cover different
    // int settings.
    int SpcTableExportSettings::*value;
    int expected;
  } cases[] = {
      {"-2 tabs", {}, {"set 30033/27727 -2"}, &SpcTableExportSettings::nCutDesignationTabs, 0},
      {"separate clears rectangle",
       {},
       {"click 30033/27851", "click 30033/27849"},
       &SpcTableExportSettings::bSelectPositionByRectangle,
       0},
      {"rectangle clears separate",
       {},
       {"click 30033/27849", "click 30033/27851"},
       &SpcTableExportSettings::bSeparateSheets,
       0},
      {"rectangle after separate is on",
       {},
       {"click 30033/27849", "click 30033/27851"},
       &SpcTableExportSettings::bSelectPositionByRectangle,
       1},
      {"Excel none", {}, {"click 30033/27780"}, &SpcTableExportSettings::nExcelForm, 0},
      {"Excel plaz", {}, {"click 30033/27782"}, &SpcTableExportSettings::nExcelForm, 4},
      {"Excel group type B", {}, {"click 30033/27779"}, &SpcTableExportSettings::nExcelForm, 3},
      {"no radio keeps the stored form", noForm, {}, &SpcTableExportSettings::nExcelForm, 7},
      {"cut off", {}, {"click 30033/27834"}, &SpcTableExportSettings::bCutDesignations, 0},
      {"update sheets", {}, {"click 30033/27850"}, &SpcTableExportSettings::bUpdateExportedSheets, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kywin::ClearUiLog();
    std::vector<std::string> actions = {"select 27718/27708 Tables"};
    actions.insert(actions.end(), c.actions.begin(), c.actions.end());
    actions.push_back("click 27718/1");
    const DialogRun run = RunDialog(WithBlock0(c.stored), 0, actions);
    EXPECT_FALSE(Logged(u"refused"));
    EXPECT_EQ(Block0(run.edited).*c.value, c.expected);
  }
  // Cut designations off disables the tabs edit.
  kywin::ClearUiLog();
  // The order matters: the check is on by default, so the first click turns it off and only then
  // is the edit refused the 5.
  RunDialog(WithBlock0({}), 0,
            {"select 27718/27708 Tables", "click 30033/27834", "set 30033/27727 5", "click 27718/2"});
  EXPECT_TRUE(Logged(u"refused set 30033/27727"));
}

TEST_F(Tables, TheFontIsWrittenOnlyFromASelection) {
  SpcTableExportSettings arial;
  // The size counts bytes and includes the closing zero: six characters of two bytes, 12 in all.
  std::memcpy(arial.szFontName, u"Arial", sizeof(u"Arial"));
  SpcTableExportSettings other;
  std::memcpy(other.szFontName, u"Courier", sizeof(u"Courier"));
  SpcTableExportSettings unterminated;
  std::fill(std::begin(unterminated.szFontName), std::end(unterminated.szFontName), u'x');
  const struct {
    const char* what;
    DWORD flags;
    SpcTableExportSettings stored;
    std::vector<std::string> actions;
    const char16_t* shown; // the combo's text
    std::u16string font;
  } cases[] = {
      {"drafting: Arial selected", 0x400000, arial, {}, u"\"Arial\" sel 0", u"Arial"},
      {"drafting: GOST chosen", 0x400000, arial, {"select 30033/27844 #1"}, u"\"Arial\" sel 0", u"GOST 2.304 Type A"},
      {"drafting: another font selects nothing and stays", 0x400000, other, {}, u"\"\" sel -1", u"Courier"},
      {"drafting: an unterminated name stays", 0x400000, unterminated, {}, u"\"\" sel -1", std::u16string(50, u'x')},
      {"plain host: hidden combo keeps the font", 0, arial, {}, u"\"\" hidden", u"Arial"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kytyp::SetHostFlags(c.flags);
    kywin::ClearUiLog();
    // The page is printed before the row's own actions, so the log shows the stored font. That is
    // why the GOST row expects "Arial" on the screen but the GOST name in the block.
    std::vector<std::string> actions = {"select 27718/27708 Tables", "print 30033"};
    actions.insert(actions.end(), c.actions.begin(), c.actions.end());
    actions.push_back("click 27718/1");
    const DialogRun run = RunDialog(WithBlock0(c.stored), 0, actions);
    EXPECT_TRUE(Logged(u"27844 COMBOBOX " + std::u16string(c.shown)));
    const SpcTableExportSettings block = Block0(run.edited);
    // A length of 50 marks the unterminated row. There all 50 characters are compared directly,
    // with no search for a zero.
    if (c.font.size() == 50) {
      EXPECT_EQ(std::u16string(block.szFontName, 50), c.font);
    } else {
      EXPECT_EQ(FontOf(block), c.font);
    }
  }
}

TEST_F(Tables, TheSetUpsOfTheHostModes) {
  const struct {
    const char* what;
    DWORD flags;
    int type;
    int simpleOnly;
    // An entry of hidden names a control whose log line must also say "hidden"; an entry of
    // disabled is log text that must appear as it stands.
    std::vector<const char16_t*> hidden;
    std::vector<const char16_t*> disabled;
  } cases[] = {
      {"exactly 0x400000",
       0x400000,
       0x8000,
       0,
       {u"27851 BUTTON", u"27849 BUTTON", u"27780 BUTTON", u"27782 BUTTON", u"27785 BUTTON"},
       {u"27722 BUTTON \"...\" disabled", u"27725 BUTTON \"...\" disabled"}},
      {"0x400001: browse buttons on", 0x400001, 0x8000, 0, {u"27851 BUTTON", u"27780 BUTTON"}, {}},
      {"plain host", 0, 4096, 0, {u"27843 STATIC", u"27844 COMBOBOX"}, {}},
      {"3D host", 0, 8192, 0, {u"27851 BUTTON"}, {}},
      {"simple only", 0, 4096, 1, {u"27782 BUTTON", u"27783 BUTTON", u"27779 BUTTON"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kytyp::SetHostFlags(c.flags);
    kytyp::SetHostType(c.type);
    kywin::ClearUiLog();
    RunDialog(StyleOf(SPC_DOC_GROUP_A), c.simpleOnly, {"select 27718/27708 Tables", "print 30033", "click 27718/2"});
    // The caption can stand between the control's name and the word "hidden", so both are looked
    // for separately within one line.
    for (const char16_t* control : c.hidden) {
      bool hidden = false;
      for (const std::u16string& line : kywin::UiLog())
        if (line.find(control) != std::u16string::npos && line.find(u"hidden") != std::u16string::npos)
          hidden = true;
      EXPECT_TRUE(hidden) << std::string(control, control + std::char_traits<char16_t>::length(control)).size();
    }
    for (const char16_t* line : c.disabled)
      EXPECT_TRUE(Logged(line));
    // This runs for every row, so it also proves the reverse: with 0x400001 or 0 the button must
    // not be disabled.
    EXPECT_EQ(Logged(u"27722 BUTTON \"...\" disabled"), c.flags == 0x400000);
  }
}

} // namespace
} // namespace styledlg
