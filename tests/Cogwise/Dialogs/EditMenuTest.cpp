// The edit context menu of the gear dialogs: its layout with the module series, what it greys
// for an edit's state and the clipboard, what its commands do, and a chosen series value
// landing in the edit.
#include "Dialogs/EditMenu.h"

#include <kywin/testing.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The last parameter says whether item is a position or a command id. Separators have no text and
// give an empty string.
std::u16string ItemText(HMENU menu, UINT item, UINT by) {
  WCHAR text[64] = {};
  GetMenuStringW(menu, item, text, 64, by);
  return text;
}

// Looks up by command id, so it cannot be used for the series popups, which have none; those are
// checked by position.
bool Grey(HMENU menu, UINT command) { return (GetMenuState(menu, command, MF_BYCOMMAND) & MF_GRAYED) != 0; }

// Reads at most 63 characters, far more than the values used in these tests.
std::u16string WindowText(HWND window) {
  WCHAR text[64] = {};
  GetWindowTextW(window, text, 64);
  return text;
}

// Null leaves the clipboard emptied, which is how a test gets a clipboard without text.
void SetClipboard(const char16_t* text) {
  OpenClipboard(nullptr);
  EmptyClipboard();
  if (text) {
    // The terminating zero is part of the block: "2,5" takes 4 units, 8 bytes.
    const size_t bytes = (std::char_traits<char16_t>::length(text) + 1) * sizeof(char16_t);
    // Clipboard data has to be in movable memory, hence the lock around the copy.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
    std::memcpy(GlobalLock(block), text, bytes);
    GlobalUnlock(block);
    // From here on the system owns the block, so it is not freed in this function.
    SetClipboardData(CF_UNICODETEXT, block);
  }
  CloseClipboard();
}

// Every test gets a fresh menu without the series and an empty edit that has no parent. A test
// that needs the series inserts them itself.
class EditMenu : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    menu_ = CreateEditMenuHandle(nullptr);
    edit_ = CreateWindowExW(0, u"EDIT", u"", WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 100, 20, nullptr, nullptr, nullptr,
                            nullptr);
  }
  // DestroyMenu also destroys the popups attached to the menu, so a menu count above zero would
  // mean a popup that was never attached.
  void TearDown() override {
    DestroyMenu(menu_);
    DestroyWindow(edit_);
    EXPECT_EQ(kywin::Live().menus, 0); // the series popups go with the menu
    kywin::ResetAll();
  }
  HMENU menu_ = nullptr;
  HWND edit_ = nullptr;
};

// The bare menu has 8 items. The insertion adds three, two popups and a separator behind them at
// positions 2 to 4, which makes 11 and moves Cut from position 2 to 5.
TEST_F(EditMenu, TheMenuReadsInOrderWithTheSeriesInsertedAtTwoAndThree) {
  ASSERT_NE(menu_, nullptr);
  ASSERT_EQ(GetMenuItemCount(menu_), 8);
  ASSERT_TRUE(InsertSeriesMenus(menu_, nullptr));
  const struct {
    // These are the values GetMenuItemID itself returns: 0 for a separator and -1 for an item that
    // opens a popup.
    UINT id; // 0: a separator; -1: a popup
    const char16_t* text;
  } expected[] = {
      {25000, u"Undo"},       {0, u""},         {UINT(-1), u"First series"}, {UINT(-1), u"Second series"}, {0, u""},
      {25001, u"Cut"},        {25002, u"Copy"}, {25003, u"Paste"},           {25004, u"Delete"},           {0, u""},
      {25005, u"Select all"},
  };
  ASSERT_EQ(GetMenuItemCount(menu_), 11);
  for (UINT i = 0; i < 11; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(GetMenuItemID(menu_, static_cast<int>(i)), expected[i].id);
    EXPECT_EQ(ItemText(menu_, i, MF_BYPOSITION), expected[i].text);
    EXPECT_EQ((GetMenuState(menu_, i, MF_BYPOSITION) & MF_SEPARATOR) != 0, expected[i].id == 0);
  }
  // The series as the standard lists them, written out here independently of the code's table.
  const std::vector<std::u16string> first = {u"1",  u"1.25", u"1.5", u"2",  u"2.5", u"3",  u"4",
                                             u"5",  u"6",    u"8",   u"10", u"12",  u"16", u"20",
                                             u"25", u"32",   u"40",  u"50", u"60",  u"80", u"100"};
  const std::vector<std::u16string> second = {u"1.125", u"1.375", u"1.75", u"2.25", u"2.75", u"3.5", u"4.5",
                                              u"5.5",   u"7",     u"9",    u"11",   u"14",   u"18",  u"22",
                                              u"28",    u"36",    u"45",   u"55",   u"70",   u"90"};
  // Positions are those after the insertion. Ids run on from the base without gaps: 18000 to 18020
  // for 21 values, 19000 to 19019 for 20.
  const struct {
    int position;
    UINT base;
    const std::vector<std::u16string>* texts;
  } series[] = {{2, 18000, &first}, {3, 19000, &second}};
  for (const auto& s : series) {
    HMENU popup = GetSubMenu(menu_, s.position);
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(GetMenuItemCount(popup), static_cast<int>(s.texts->size()));
    for (int i = 0; i < GetMenuItemCount(popup); ++i) {
      SCOPED_TRACE(i);
      // The id encodes the place in the series: 2.5 is the fifth value of the first one, so its
      // command is 18004.
      EXPECT_EQ(GetMenuItemID(popup, i), s.base + static_cast<UINT>(i));
      EXPECT_EQ(ItemText(popup, static_cast<UINT>(i), MF_BYPOSITION), (*s.texts)[static_cast<size_t>(i)]);
      // New columns at items 0, 10 and 20 (the second series has no item 20).
      EXPECT_EQ((GetMenuState(popup, static_cast<UINT>(i), MF_BYPOSITION) & MF_MENUBREAK) != 0, i % 10 == 0);
    }
  }
}

TEST_F(EditMenu, GreyingFollowsTheEditAndTheClipboard) {
  ASSERT_TRUE(InsertSeriesMenus(menu_, nullptr));
  // Each row isolates one rule. Undo needs something to undo, Cut, Copy and Delete need a
  // selection, Paste needs text on the clipboard and Select all needs text in the edit. The series
  // stay enabled throughout.
  struct Case {
    const char* name;
    const char16_t* text;
    int selStart, selEnd;
    bool typed; // the user typed, so there is something to undo
    bool readOnly;
    const char16_t* clipboard; // null: no text on the clipboard
    // grey: Undo, Cut, Copy, Paste, Delete, Select all, series
    bool grey[7];
  } cases[] = {
      {"empty edit, empty clipboard", u"", 0, 0, false, false, nullptr, {1, 1, 1, 1, 1, 1, 0}},
      {"empty edit, text on the clipboard", u"", 0, 0, false, false, u"2,5", {1, 1, 1, 0, 1, 1, 0}},
      {"text, no selection", u"12.5", 2, 2, false, false, nullptr, {1, 1, 1, 1, 1, 0, 0}},
      {"text with a selection", u"12.5", 0, 2, false, false, u"x", {1, 0, 0, 0, 0, 0, 0}},
      {"typed: undo possible", u"", 0, 0, true, false, nullptr, {0, 1, 1, 1, 1, 0, 0}},
      // Read-only counts for nothing: the same rules as for a writable edit.
      {"read-only with a selection", u"12.5", 0, 2, false, true, u"x", {1, 0, 0, 0, 0, 0, 0}},
      {"read-only after typing", u"", 0, 0, true, true, nullptr, {0, 1, 1, 1, 1, 0, 0}},
  };
  const UINT commands[] = {25000, 25001, 25002, 25003, 25004, 25005};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before may have left the edit read-only, and a read-only edit would not take the
    // typed character.
    SendMessageW(edit_, EM_SETREADONLY, FALSE, 0);
    SetWindowTextW(edit_, c.text);
    // Clears what earlier cases left behind, so that Undo depends on the typing below alone.
    SendMessageW(edit_, EM_EMPTYUNDOBUFFER, 0, 0);
    // Typing goes through the focused edit because text set by the program gives nothing to undo.
    // The "7" also fills the edit, which is why Select all is enabled in rows whose text is empty.
    if (c.typed) {
      SetFocus(edit_);
      kywin::QueueUi({kywin::UiKind::Type, {0, 0, 0, edit_}, u"7", 0, 0});
      kywin::PumpUi();
    }
    // Set only after the typing, so a read-only edit can still have something to undo.
    SendMessageW(edit_, EM_SETREADONLY, c.readOnly, 0);
    // The selection comes after the typing, which would have moved the caret.
    SendMessageW(edit_, EM_SETSEL, static_cast<WPARAM>(c.selStart), c.selEnd);
    SetClipboard(c.clipboard);
    // Everything grey first: the update must enable what it leaves on.
    for (UINT command : commands)
      EnableMenuItem(menu_, command, MF_BYCOMMAND | MF_GRAYED);
    UpdateEditMenuHandle(menu_, edit_);
    // The first six flags belong to the commands in the order of the array; the seventh covers
    // both series popups.
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(Grey(menu_, commands[i]), c.grey[i]) << commands[i];
    for (UINT position : {2u, 3u})
      EXPECT_EQ((GetMenuState(menu_, position, MF_BYPOSITION) & MF_GRAYED) != 0, c.grey[6]) << position;
  }
}

// The rows depend on each other through the clipboard: Cut leaves "12", Copy replaces it with
// "2.5", Paste inserts that, and Delete must leave it alone. Changing their order changes the
// expected values.
TEST_F(EditMenu, EachEditCommandWorksOnTheEditAndOthersAreLeftToTheCaller) {
  SetClipboard(u"3.5");
  struct Case {
    UINT command;
    const char16_t* before;
    int selStart, selEnd;
    const char16_t* after;
    const char16_t* clipboard; // what the clipboard holds afterwards
  } cases[] = {
      {25001, u"12.5", 0, 2, u".5", u"12"},    // cut
      {25002, u"12.5", 1, 4, u"12.5", u"2.5"}, // copy
      {25003, u"12.5", 0, 4, u"2.5", u"2.5"},  // paste over the selection
      {25004, u"12.5", 2, 4, u"12", u"2.5"},   // delete
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // Every row starts from a known text, so only the clipboard is carried over.
    SetWindowTextW(edit_, c.before);
    SendMessageW(edit_, EM_SETSEL, static_cast<WPARAM>(c.selStart), c.selEnd);
    EXPECT_TRUE(ExecuteEditCommandHandle(c.command, edit_));
    EXPECT_EQ(WindowText(edit_), c.after);
    OpenClipboard(nullptr);
    // The handle stays the clipboard's property: it is read while the clipboard is open, unlocked,
    // and not freed.
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GlobalLock(data))), c.clipboard);
    GlobalUnlock(data);
    CloseClipboard();
  }
  // Undo brings back the text before the last change.
  EXPECT_TRUE(ExecuteEditCommandHandle(25000, edit_));
  // The last row deleted ".5" and left "12"; undoing that gives the full text again.
  EXPECT_EQ(WindowText(edit_), u"12.5");
  // Select all.
  SendMessageW(edit_, EM_SETSEL, 1, 1);
  EXPECT_TRUE(ExecuteEditCommandHandle(25005, edit_));
  // Start values that cannot be the answer, so a message that writes nothing would fail the test.
  // The whole of "12.5" is 0 to 4.
  DWORD start = 9, end = 9;
  SendMessageW(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 4u);
  // The ids just below and just above the edit commands, a series value, a tool bar button and OK.
  // False tells the caller to handle them, and the text must not have changed.
  for (UINT other : {0u, 24999u, 25006u, 18000u, 35000u, static_cast<UINT>(IDOK)})
    EXPECT_FALSE(ExecuteEditCommandHandle(other, edit_)) << other;
  EXPECT_EQ(WindowText(edit_), u"12.5");
}

TEST_F(EditMenu, AChosenSeriesValueLandsInTheEditReadOnlyOrNot) {
  ASSERT_TRUE(InsertSeriesMenus(menu_, nullptr));
  SetWindowTextW(edit_, u"7");
  // The edit keeps its text from row to row, so a refused command must leave the "90" written
  // before it. 18020 and 19019 are the last ids of their series; 18021 and 19020 lie one past the
  // end and are refused, as is the edit command 25002.
  struct Case {
    UINT command;
    bool readOnly;
    bool written;
    const char16_t* text;
  } cases[] = {
      {18004, false, true, u"2.5"}, {18020, false, true, u"100"}, {19000, false, true, u"1.125"},
      {19019, false, true, u"90"},  {18021, false, false, u"90"}, {19020, false, false, u"90"},
      {25002, false, false, u"90"}, {18000, true, true, u"1"},    {19001, true, true, u"1.375"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // Set in each row, so the state does not leak from one to the next; the two read-only rows
    // expect the value to be written all the same.
    SendMessageW(edit_, EM_SETREADONLY, c.readOnly, 0);
    EXPECT_EQ(WriteSeriesValue(menu_, c.command, edit_), c.written);
    EXPECT_EQ(WindowText(edit_), c.text);
  }
  // A valid series command without an edit to write to is reported as not written.
  EXPECT_FALSE(WriteSeriesValue(menu_, 18000, nullptr));
}

} // namespace

#include "Dialogs/GearWrappers.h"

namespace {

// Each wrapper is checked against a known result, a direct message or the window's style, so one
// that sent the wrong message would show.
TEST_F(EditMenu, TheWrappersAnswerWhatTheMessagesAnswer) {
  SetWindowTextW(edit_, u"12.5");
  gear::EditSetSel(edit_, 1, 3);
  DWORD start = 0, end = 0;
  gear::EditGetSel(edit_, &start, &end);
  EXPECT_EQ(start, 1u);
  EXPECT_EQ(end, 3u);
  // The whole text counts, 4 characters, although the selection from 1 to 3 is still there.
  EXPECT_EQ(gear::EditLineLength(edit_, -1), 4);
  // Compared with the message itself, so the test does not depend on whether the edit has anything
  // to undo.
  EXPECT_EQ(gear::EditCanUndo(edit_), SendMessageW(edit_, EM_CANUNDO, 0, 0));
  gear::EditSetReadOnly(edit_, TRUE);
  EXPECT_NE(GetWindowLongW(edit_, GWL_STYLE) & ES_READONLY, 0);
  // Created without CBS_SORT, so strings keep the order in which they are added and the indexes 0
  // and 1 below hold.
  HWND combo = CreateWindowExW(0, u"COMBOBOX", u"", WS_VISIBLE | CBS_DROPDOWNLIST, 0, 0, 100, 100, nullptr, nullptr,
                               nullptr, nullptr);
  EXPECT_EQ(gear::ComboAddString(combo, u"Steel 45"), 0);
  EXPECT_EQ(gear::ComboAddString(combo, u"Steel 40X"), 1);
  // Starting at -1 searches from the first item. The match must cover the whole string but ignores
  // case.
  EXPECT_EQ(gear::ComboFindStringExact(combo, -1, u"steel 40x"), 1);
  EXPECT_EQ(gear::ComboSetCurSel(combo, 1), 1);
  EXPECT_EQ(gear::ComboGetCurSel(combo), 1);
  // The data belongs to the item at index 1, whichever item is selected.
  gear::ComboSetItemData(combo, 1, 77);
  EXPECT_EQ(gear::ComboGetItemData(combo, 1), 77);
  EXPECT_EQ(gear::ComboGetCount(combo), 2);
  // The fixture knows nothing of this window, so the test has to destroy it.
  DestroyWindow(combo);
}

} // namespace
