// Each control's messages in a table of cases: the result and the notifications to the parent.
// Then menus, drawing records and the `ui` line parser.
#include "UiSupport.h"

#include <commdlg.h>
#include <unistd.h>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using uitest::UiTest;

// Cuts the text to capacity - 1 units and always writes the terminator, so the capacity must be at
// least 1. The notification handlers use it to fill the buffer a list view hands them: "computed"
// in a buffer of 32 takes 8 units and the zero.
void CopyOutForTest(LPWSTR to, int capacity, std::u16string_view text) {
  const size_t n = std::min<size_t>(text.size(), static_cast<size_t>(capacity) - 1);
  std::copy_n(text.data(), n, to);
  to[n] = u'\0';
}

// One message sent to a control: what it answers and what the parent hears (code per message).
struct Case {
  // Printed when the case fails, so that a table row can be found without counting.
  const char* what;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  // The exact answer of SendMessageW. Values that come back through a pointer in wParam or lParam
  // are checked after the table has run.
  LRESULT result;
  // The codes in the order the parent must hear them. An empty list is a check too: the message
  // must cause no notification.
  std::vector<UINT> notes;
};

// Gives each test a host dialog. Make puts controls on it, Run sends them a table of messages, and
// Codes reads from script.heard what the host was told. Where a test needs the parent to answer,
// it sets script.handler, whose -1 leaves a message to the usual handling.
class ControlTest : public UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    static const KyWinDialogTemplate empty = {
        WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, 0, 0, 300, 200, u"Host", nullptr, 0, nullptr, 0};
    parent = CreateDialogIndirectParamW(nullptr, &empty, nullptr, uitest::RecordingDialog, 0);
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can use parent without
    // checking it.
    ASSERT_NE(parent, nullptr);
  }
  // For a child window the menu argument carries the control's id. A second control in the same
  // test needs an id of its own. The fixed size of 200 x 150 is part of later expectations, such
  // as the filled rectangle in ControlColoursAreAskedOfTheParent.
  HWND Make(const char16_t* cls, DWORD style, int id = 100, const char16_t* text = u"") {
    return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, 10, 10, 200, 150, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
  // Keeps the order of arrival and takes only WM_COMMAND and WM_NOTIFY. Measure, draw and colour
  // requests are left out, so a repaint does not disturb the lists in the tables.
  std::vector<UINT> Codes() const {
    std::vector<UINT> out;
    for (const uitest::Heard& h : script.heard)
      if (h.message == WM_COMMAND || h.message == WM_NOTIFY)
        out.push_back(h.code);
    return out;
  }
  // The cases run in order on one control and build on each other, so moving or removing a row
  // changes what the later rows must expect. What was heard is cleared before each case, which
  // ties the notes to that one message.
  void Run(HWND control, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      ClearHeard();
      EXPECT_EQ(SendMessageW(control, c.message, c.wParam, c.lParam), c.result) << c.what;
      EXPECT_EQ(Codes(), c.notes) << c.what;
    }
  }
  // Passes the bare pointer without a copy, so the text must live until the message has been
  // answered. The string literals used here always do.
  static LPARAM T(const char16_t* text) { return reinterpret_cast<LPARAM>(text); }
  HWND parent = nullptr;
};

TEST_F(ControlTest, Button) {
  HWND check = Make(u"BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP);
  // Setting the check by message is silent while a click notifies. The click finds the box checked
  // and so leaves it unchecked, and the indeterminate state ends as checked because this style has
  // two states only.
  Run(check, {
                 {"starts unchecked", BM_GETCHECK, 0, 0, BST_UNCHECKED, {}},
                 {"set checked, no notification", BM_SETCHECK, BST_CHECKED, 0, 0, {}},
                 {"reads back", BM_GETCHECK, 0, 0, BST_CHECKED, {}},
                 {"click toggles and notifies", BM_CLICK, 0, 0, 0, {BN_CLICKED}},
                 {"unchecked by the click", BM_GETCHECK, 0, 0, BST_UNCHECKED, {}},
                 {"indeterminate is not a two-state box's", BM_SETCHECK, BST_INDETERMINATE, 0, 0, {}},
                 {"so it is checked", BM_GETCHECK, 0, 0, BST_CHECKED, {}},
                 {"dialog code", WM_GETDLGCODE, 0, 0, DLGC_BUTTON, {}},
             });
  // The check state is not touched here; the empty notes list shows that the click did not get
  // through.
  EnableWindow(check, FALSE);
  Run(check, {{"a disabled button ignores clicks", BM_CLICK, 0, 0, 0, {}}});
  HWND push = Make(u"BUTTON", BS_DEFPUSHBUTTON, 101);
  Run(push, {{"default push button", WM_GETDLGCODE, 0, 0, DLGC_BUTTON | DLGC_DEFPUSHBUTTON, {}},
             {"push buttons keep no check", BM_SETCHECK, BST_CHECKED, 0, 0, {}},
             {"", BM_GETCHECK, 0, 0, BST_UNCHECKED, {}}});
}

TEST_F(ControlTest, Edit) {
  HWND edit = Make(u"EDIT", ES_AUTOHSCROLL);
  // EM_GETSEL writes the two ends of the selection here and also packs them into its answer, so
  // the table checks the answer and the lines after it check these.
  DWORD a = 0, b = 0;
  // The text goes from "12.5" to "105" when units 1 to 3 are replaced, and back to "12.5" by the
  // undo. Later the whole text is replaced by seven digits under a limit of 5, which leaves
  // "12345" and adds EN_MAXTEXT before the usual pair.
  Run(edit,
      {
          {"set text notifies", WM_SETTEXT, 0, T(u"12.5"), TRUE, {EN_UPDATE, EN_CHANGE}},
          {"length", WM_GETTEXTLENGTH, 0, 0, 4, {}},
          {"select 1..3", EM_SETSEL, 1, 3, 0, {}},
          {"selection", EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b), MAKELONG(1, 3), {}},
          {"replace with undo", EM_REPLACESEL, TRUE, T(u"0"), 0, {EN_UPDATE, EN_CHANGE}},
          {"can undo", EM_CANUNDO, 0, 0, TRUE, {}},
          {"undo", EM_UNDO, 0, 0, TRUE, {EN_UPDATE, EN_CHANGE}},
          {"limit 5", EM_LIMITTEXT, 5, 0, 0, {}},
          {"limit reads back", EM_GETLIMITTEXT, 0, 0, 5, {}},
          {"select all", EM_SETSEL, 0, -1, 0, {}},
          {"longer than the limit is cut", EM_REPLACESEL, FALSE, T(u"1234567"), 0, {EN_MAXTEXT, EN_UPDATE, EN_CHANGE}},
          {"cut to 5", WM_GETTEXTLENGTH, 0, 0, 5, {}},
          {"line length", EM_LINELENGTH, 0, 0, 5, {}},
          {"read-only", EM_SETREADONLY, TRUE, 0, TRUE, {}},
          {"start -1 deselects", EM_SETSEL, static_cast<WPARAM>(-1), 0, 0, {}},
      });
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(b, 3u);
  WCHAR text[8];
  GetWindowTextW(edit, text, 8);
  EXPECT_EQ(std::u16string(text), u"12345");
  // Typing into a read-only edit is refused with a beep; the text stays.
  Queue(kywin::UiKind::Type, edit, u"9");
  kywin::PumpUi();
  GetWindowTextW(edit, text, 8);
  EXPECT_EQ(std::u16string(text), u"12345");
  EXPECT_TRUE(Logged(u"beep"));
  // A number edit takes digits only.
  HWND number = Make(u"EDIT", ES_NUMBER, 102);
  // The letter is dropped by itself: the digit typed after it is still taken.
  Queue(kywin::UiKind::Type, number, u"1a2");
  kywin::PumpUi();
  GetWindowTextW(number, text, 8);
  EXPECT_EQ(std::u16string(text), u"12");
  // Typing is undone as one step; undoing again redoes.
  HWND typed = Make(u"EDIT", 0, 103);
  Queue(kywin::UiKind::Type, typed, u"abc");
  kywin::PumpUi();
  // The first undo removes all three letters at once, and the second brings them back, so undo
  // swaps between two states and does not walk further back.
  SendMessageW(typed, EM_UNDO, 0, 0);
  EXPECT_EQ(GetWindowTextLengthW(typed), 0);
  SendMessageW(typed, EM_UNDO, 0, 0);
  EXPECT_EQ(GetWindowTextLengthW(typed), 3);
  // EM_GETLINE copies at most the size in the buffer's first word, without a terminator.
  WCHAR line[4] = {3, u'x', u'x', u'x'};
  EXPECT_EQ(SendMessageW(typed, EM_GETLINE, 0, reinterpret_cast<LPARAM>(line)), 3);
  EXPECT_EQ(std::u16string(line, 3), u"abc");
}

TEST_F(ControlTest, EditCutCopyPasteThroughTheClipboard) {
  HWND edit = Make(u"EDIT", 0);
  SetWindowTextW(edit, u"Pipe 32x3");
  // Units 5 to 9 are "32x3". After the cut "Pipe " is left, with its trailing blank, which shows
  // up again in the last check.
  SendMessageW(edit, EM_SETSEL, 5, 9);
  SendMessageW(edit, WM_CUT, 0, 0);
  ASSERT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  ASSERT_TRUE(OpenClipboard(nullptr));
  // The handle still belongs to the clipboard, so the test locks and unlocks it but does not free
  // it, and reads it before EmptyClipboard discards the contents.
  HANDLE h = GetClipboardData(CF_TEXT);
  ASSERT_NE(h, nullptr);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(h)), "32x3");
  GlobalUnlock(h);
  // A program puts text on the clipboard; the edit pastes it at the caret.
  EmptyClipboard();
  // Room for five letters and the terminator. The clipboard needs movable memory and owns it once
  // SetClipboardData succeeds, so there is no GlobalFree.
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, 6 * sizeof(WCHAR));
  std::copy_n(u"Труба", 6, static_cast<WCHAR*>(GlobalLock(mem)));
  GlobalUnlock(mem);
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, mem), mem);
  // Must come before WM_PASTE, because the edit has to open the clipboard itself.
  CloseClipboard();
  // Selects "Pipe", so the paste replaces the word and keeps the blank behind it.
  SendMessageW(edit, EM_SETSEL, 0, 4);
  SendMessageW(edit, WM_PASTE, 0, 0);
  WCHAR text[16];
  GetWindowTextW(edit, text, 16);
  EXPECT_EQ(std::u16string(text), u"Труба ");
}

TEST_F(ControlTest, ComboBox) {
  HWND combo = Make(u"COMBOBOX", CBS_DROPDOWNLIST | CBS_SORT);
  // Filled by CB_GETLBTEXT in the middle of the table and compared afterwards. The list has been
  // emptied by then, so this is the copy made earlier.
  WCHAR buffer[32];
  // Sorting ignores case: the list becomes steel 40X, Steel 40XH, Steel 45, Titanium. A search
  // starts after the index in wParam, so -1 begins at the first item. After index 2 the prefix
  // "steel 4" does not fit Titanium, and the search wraps round to 0.
  Run(combo, {
                 {"sorted insert", CB_ADDSTRING, 0, T(u"Steel 45"), 0, {}},
                 {"before it", CB_ADDSTRING, 0, T(u"steel 40X"), 0, {}},
                 {"between", CB_ADDSTRING, 0, T(u"Steel 40XH"), 1, {}},
                 {"after all", CB_ADDSTRING, 0, T(u"Titanium"), 3, {}},
                 {"count", CB_GETCOUNT, 0, 0, 4, {}},
                 {"nothing selected", CB_GETCURSEL, 0, 0, CB_ERR, {}},
                 {"data", CB_SETITEMDATA, 2, 4500, TRUE, {}},
                 {"data back", CB_GETITEMDATA, 2, 0, 4500, {}},
                 {"data out of range", CB_GETITEMDATA, 9, 0, CB_ERR, {}},
                 {"exact ignores case", CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), T(u"STEEL 45"), 2, {}},
                 {"exact is whole", CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), T(u"Steel"), CB_ERR, {}},
                 {"prefix from the start", CB_FINDSTRING, static_cast<WPARAM>(-1), T(u"steel"), 0, {}},
                 {"prefix after 0", CB_FINDSTRING, 0, T(u"steel"), 1, {}},
                 {"select prefix after 2 wraps", CB_SELECTSTRING, 2, T(u"steel 4"), 0, {}},
                 {"selected without notification", CB_GETCURSEL, 0, 0, 0, {}},
                 {"no match keeps the selection", CB_SELECTSTRING, static_cast<WPARAM>(-1), T(u"Brass"), CB_ERR, {}},
                 {"still 0", CB_GETCURSEL, 0, 0, 0, {}},
                 {"text length", CB_GETLBTEXTLEN, 1, 0, 10, {}},
                 {"text", CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(buffer), 10, {}},
                 {"set out of range clears", CB_SETCURSEL, 7, 0, CB_ERR, {}},
                 {"cleared", CB_GETCURSEL, 0, 0, CB_ERR, {}},
                 {"delete answers the rest", CB_DELETESTRING, 0, 0, 3, {}},
                 {"edit selection of a drop list", CB_SETEDITSEL, 0, 0, CB_ERR, {}},
                 {"show the list", CB_SHOWDROPDOWN, TRUE, 0, TRUE, {CBN_DROPDOWN}},
                 {"dropped", CB_GETDROPPEDSTATE, 0, 0, TRUE, {}},
                 {"reset", CB_RESETCONTENT, 0, 0, CB_OKAY, {}},
                 {"empty", CB_GETCOUNT, 0, 0, 0, {}},
             });
  EXPECT_EQ(std::u16string(buffer), u"Steel 40XH");
  // The user's pick: drop, change, end, close up.
  SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
  SendMessageW(combo, CB_ADDSTRING, 0, T(u"A"));
  SendMessageW(combo, CB_ADDSTRING, 0, T(u"B"));
  ClearHeard();
  // The small b finds the item B, so a pick by text ignores case.
  Queue(kywin::UiKind::Select, combo, u"b");
  kywin::PumpUi();
  // CBN_SETFOCUS comes first because the pick also moves the focus to the combo box.
  EXPECT_EQ(Codes(), (std::vector<UINT>{CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
}

TEST_F(ControlTest, ListBox) {
  HWND list = Make(u"LISTBOX", LBS_NOTIFY | LBS_MULTIPLESEL);
  // Receives the indexes of the selected items. Four places are offered and two are used, so the
  // answer 2 tells how many to read.
  int selected[4] = {};
  // Inserting M1 at 0 moves the others, giving M1, M1.5, M2. LB_SETSEL takes on or off in wParam
  // and the item in lParam, where -1 means the whole list.
  Run(list, {
                {"add", LB_ADDSTRING, 0, T(u"M1.5"), 0, {}},
                {"add", LB_ADDSTRING, 0, T(u"M2"), 1, {}},
                {"insert at 0", LB_INSERTSTRING, 0, T(u"M1"), 0, {}},
                {"insert past the end", LB_INSERTSTRING, 9, T(u"x"), LB_ERR, {}},
                {"count", LB_GETCOUNT, 0, 0, 3, {}},
                {"set-cursel is for single selection", LB_SETCURSEL, 1, 0, LB_ERR, {}},
                {"select 0", LB_SETSEL, TRUE, 0, 0, {}},
                {"select 2", LB_SETSEL, TRUE, 2, 0, {}},
                {"count selected", LB_GETSELCOUNT, 0, 0, 2, {}},
                {"selected items", LB_GETSELITEMS, 4, reinterpret_cast<LPARAM>(selected), 2, {}},
                {"is 1 selected", LB_GETSEL, 1, 0, 0, {}},
                {"exact", LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), T(u"m2"), 2, {}},
                {"clear all", LB_SETSEL, FALSE, -1, 0, {}},
                {"none", LB_GETSELCOUNT, 0, 0, 0, {}},
            });
  EXPECT_EQ(selected[0], 0);
  EXPECT_EQ(selected[1], 2);
  HWND single = Make(u"LISTBOX", LBS_NOTIFY, 101);
  SendMessageW(single, LB_ADDSTRING, 0, T(u"one"));
  SendMessageW(single, LB_ADDSTRING, 0, T(u"two"));
  // The mirror image of the multiple-selection box: there LB_SETCURSEL is refused, here
  // LB_GETSELCOUNT is.
  Run(single, {{"programmatic selection does not notify", LB_SETCURSEL, 1, 0, 1, {}},
               {"sel-count is for multiple selection", LB_GETSELCOUNT, 0, 0, LB_ERR, {}}});
  ClearHeard();
  // Item 1 was selected by message, so picking "one" is a real change and is reported after the
  // focus.
  Queue(kywin::UiKind::Select, single, u"one");
  kywin::PumpUi();
  EXPECT_EQ(Codes(), (std::vector<UINT>{LBN_SETFOCUS, LBN_SELCHANGE}));
}

// Owner-drawn variable list boxes ask the parent for each item's height.
TEST_F(ControlTest, OwnerDrawnListBoxMeasuresEachItem) {
  script.handler = [](HWND, UINT m, WPARAM, LPARAM l) -> INT_PTR {
    if (m == WM_MEASUREITEM) {
      auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
      // Gives heights of 10, 15 and 20, all different, so a height stored for the wrong item would
      // show.
      mis->itemHeight = 10 + mis->itemID * 5;
      return TRUE;
    }
    return -1;
  };
  // Made after the handler is set, so the parent can already answer when the items are added and
  // measured.
  HWND list = Make(u"LISTBOX", LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS);
  for (const char16_t* t : {u"a", u"b", u"c"})
    SendMessageW(list, LB_ADDSTRING, 0, T(t));
  EXPECT_EQ(SendMessageW(list, LB_GETITEMHEIGHT, 2, 0), 20);
  RECT r;
  SendMessageW(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
  // Item 2 starts below the heights of the two before it: 10 + 15 = 25.
  EXPECT_EQ(r.top, 10 + 15);
  // Paints at once instead of waiting for the message loop. The three items take 45 pixels of the
  // 150, so each one is visible and asks to be drawn.
  UpdateWindow(list);
  EXPECT_EQ(std::count_if(script.heard.begin(), script.heard.end(),
                          [](const uitest::Heard& h) { return h.message == WM_DRAWITEM; }),
            3);
}

// The selected item of an owner-drawn list is drawn with the focus state while the list has the
// focus, and without it once the focus has gone.
TEST_F(ControlTest, OwnerDrawnListBoxDrawsTheFocusOnItsSelection) {
  std::vector<std::pair<UINT, UINT>> drawn; // item, state
  script.handler = [&drawn](HWND, UINT m, WPARAM, LPARAM l) -> INT_PTR {
    if (m == WM_DRAWITEM) {
      const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(l);
      drawn.emplace_back(dis->itemID, dis->itemState);
      return TRUE;
    }
    return -1;
  };
  HWND list = Make(u"LISTBOX", LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS | WS_TABSTOP);
  HWND other = Make(u"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 101);
  for (const char16_t* t : {u"a", u"b", u"c"})
    SendMessageW(list, LB_ADDSTRING, 0, T(t));
  // Selects by message; the focus is given separately, so the two state bits can be told apart in
  // the two paintings.
  SendMessageW(list, LB_SETCURSEL, 1, 0);
  SetFocus(list);
  UpdateWindow(list);
  EXPECT_EQ(drawn, (std::vector<std::pair<UINT, UINT>>{{0, 0}, {1, ODS_SELECTED | ODS_FOCUS}, {2, 0}}));
  // Cleared so that the second list holds only what is drawn after the focus has moved. All three
  // items are drawn again, not just the selected one.
  drawn.clear();
  SetFocus(other);
  UpdateWindow(list);
  EXPECT_EQ(drawn, (std::vector<std::pair<UINT, UINT>>{{0, 0}, {1, ODS_SELECTED}, {2, 0}}));
}

TEST_F(ControlTest, ListView) {
  HWND lv = Make(WC_LISTVIEWW, LVS_REPORT | LVS_SINGLESEL);
  // The mask names the fields that count: the text, the width of 40 and the sub-item. The width
  // matters below, since column 1 starts at x = 40.
  LVCOLUMNW col{LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM, 0, 40, const_cast<LPWSTR>(u"№"), 0, 0, 0, 0, 0, 0, 0};
  LVCOLUMNW col2 = col;
  col2.pszText = const_cast<LPWSTR>(u"Parameter");
  col2.cx = 100;
  col2.iSubItem = 1;
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  item.iItem = 0;
  item.pszText = const_cast<LPWSTR>(u"1");
  item.lParam = 7001;
  LVITEMW second = item;
  second.iItem = 5; // past the end: appended
  second.lParam = 7002;
  LVITEMW cell{};
  cell.iSubItem = 1;
  cell.pszText = const_cast<LPWSTR>(u"Bend radius");
  // Two ways to write a cell, both with column -1. LVM_SETITEMTEXTW takes the text without a mask,
  // while LVM_SETITEMW goes by the mask, so only the second item gets one.
  LVITEMW negativeText{}, negativeSet{};
  negativeText.iSubItem = negativeSet.iSubItem = -1;
  negativeText.pszText = negativeSet.pszText = const_cast<LPWSTR>(u"x");
  negativeSet.mask = LVIF_TEXT;
  LVITEMW select{};
  // stateMask says which bits may change and state says to what, so this turns on both the
  // selection and the focus.
  select.state = select.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  // Room for four characters and the terminator, so "Bend radius" must be cut.
  WCHAR small[5];
  LVITEMW read{};
  read.iSubItem = 1;
  read.pszText = small;
  read.cchTextMax = 5;
  // Row 1 is selected first, so selecting row 0 must also take the state from row 1: the parent
  // hears three pairs instead of one. LVM_GETNEXTITEM searches after the given row, and -1 starts
  // before the first. Deleting row 0 moves the remaining, unselected row up to 0, which the click
  // below relies on.
  Run(lv,
      {
          {"column 0", LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&col), 0, {}},
          {"column 1", LVM_INSERTCOLUMNW, 1, reinterpret_cast<LPARAM>(&col2), 1, {}},
          {"row 0", LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item), 0, {LVN_INSERTITEM}},
          {"row appended", LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&second), 1, {LVN_INSERTITEM}},
          {"cell text", LVM_SETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&cell), TRUE, {}},
          {"negative column refused", LVM_SETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&negativeText), FALSE, {}},
          {"negative column refused as an item", LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&negativeSet), FALSE, {}},
          {"bounded read", LVM_GETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&read), 4, {}},
          {"select row 1",
           LVM_SETITEMSTATE,
           1,
           reinterpret_cast<LPARAM>(&select),
           TRUE,
           {LVN_ITEMCHANGING, LVN_ITEMCHANGED}},
          {"select row 0 leaves row 1 (single)",
           LVM_SETITEMSTATE,
           0,
           reinterpret_cast<LPARAM>(&select),
           TRUE,
           {LVN_ITEMCHANGING, LVN_ITEMCHANGED, LVN_ITEMCHANGING, LVN_ITEMCHANGED, LVN_ITEMCHANGING, LVN_ITEMCHANGED}},
          {"selected count", LVM_GETSELECTEDCOUNT, 0, 0, 1, {}},
          {"next selected", LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED, 0, {}},
          {"none after it", LVM_GETNEXTITEM, 0, LVNI_SELECTED, -1, {}},
          {"extended style answers the old",
           LVM_SETEXTENDEDLISTVIEWSTYLE,
           0,
           LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES,
           0,
           {}},
          {"extended style", LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES, {}},
          {"delete row 0", LVM_DELETEITEM, 0, 0, TRUE, {LVN_DELETEITEM}},
          {"one left", LVM_GETITEMCOUNT, 0, 0, 1, {}},
          {"delete out of range", LVM_DELETEITEM, 3, 0, FALSE, {}},
      });
  EXPECT_EQ(std::u16string(small), u"Bend");
  // Cells, hit tests and clicks: rows of 17 under a 20-pixel header (worked out by hand).
  RECT r{};
  // The rectangle also carries the question: top holds the column and left the part wanted. Both
  // must be set before the call, which overwrites them with the answer.
  r.top = 1;
  r.left = LVIR_BOUNDS;
  ASSERT_TRUE(SendMessageW(lv, LVM_GETSUBITEMRECT, 0, reinterpret_cast<LPARAM>(&r)));
  // Column 0 is 40 wide, so column 1 runs from 40 to 140. Row 0 lies from 20, under the header, to
  // 20 + 17 = 37.
  EXPECT_EQ(r.left, 40);
  EXPECT_EQ(r.right, 140);
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(r.bottom, 37);
  // The point lies between 40 and 140 across and between 20 and 37 down, so it belongs to row 0,
  // column 1.
  LVHITTESTINFO hit{{50, 25}, 0, 0, 0, 0};
  EXPECT_EQ(SendMessageW(lv, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 0);
  EXPECT_EQ(hit.iSubItem, 1);
  EXPECT_EQ(hit.flags, static_cast<UINT>(LVHT_ONITEMLABEL));
  // The only row ends at 37, so y = 60 is below the rows and the answer is -1.
  hit.pt = {50, 60};
  EXPECT_EQ(SendMessageW(lv, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);
  // Start values that no hit gives. As -1 already means "no row", a handler that never ran can be
  // told from a click beside the rows.
  int clickedRow = -2, clickedColumn = -2;
  script.handler = [&](HWND, UINT m, WPARAM, LPARAM l) -> INT_PTR {
    // The code is checked before the cast to the larger structure, because other notifications
    // pass shorter ones that merely begin with the same header.
    if (m == WM_NOTIFY && reinterpret_cast<NMHDR*>(l)->code == NM_CLICK) {
      clickedRow = reinterpret_cast<NMITEMACTIVATE*>(l)->iItem;
      clickedColumn = reinterpret_cast<NMITEMACTIVATE*>(l)->iSubItem;
    }
    return -1;
  };
  ClearHeard();
  Queue(kywin::UiKind::Cell, lv, {}, 0, 1);
  kywin::PumpUi();
  // The row changes state before the click is reported, so a handler of NM_CLICK already sees the
  // new selection.
  EXPECT_EQ(Codes(), (std::vector<UINT>{NM_SETFOCUS, LVN_ITEMCHANGING, LVN_ITEMCHANGED, NM_CLICK}));
  EXPECT_EQ(SendMessageW(lv, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 0);
  EXPECT_EQ(clickedRow, 0);
  EXPECT_EQ(clickedColumn, 1);
  // A right click on a cell presses the right button at that cell.
  script.handler = [&](HWND, UINT m, WPARAM, LPARAM l) -> INT_PTR {
    if (m == WM_NOTIFY && reinterpret_cast<NMHDR*>(l)->code == NM_RCLICK) {
      clickedRow = reinterpret_cast<NMITEMACTIVATE*>(l)->iItem;
      clickedColumn = reinterpret_cast<NMITEMACTIVATE*>(l)->iSubItem;
    }
    return -1;
  };
  // Set back so that the values left by the left click can't pass for those of the right click.
  clickedRow = clickedColumn = -2;
  Queue(kywin::UiKind::RCell, lv, {}, 0, 0);
  kywin::PumpUi();
  EXPECT_EQ(clickedRow, 0);
  EXPECT_EQ(clickedColumn, 0);
}

TEST_F(ControlTest, ListViewAsksTheParentForCallbackTexts) {
  script.handler = [](HWND, UINT m, WPARAM, LPARAM l) -> INT_PTR {
    if (m == WM_NOTIFY && reinterpret_cast<NMHDR*>(l)->code == LVN_GETDISPINFOW) {
      auto* di = reinterpret_cast<NMLVDISPINFOW*>(l);
      CopyOutForTest(di->item.pszText, di->item.cchTextMax, di->item.iItem == 0 ? u"computed" : u"other");
      return TRUE;
    }
    return -1;
  };
  HWND lv = Make(WC_LISTVIEWW, LVS_REPORT);
  LVCOLUMNW col{LVCF_WIDTH, 0, 80, nullptr, 0, 0, 0, 0, 0, 0, 0};
  SendMessageW(lv, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&col));
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  // This special pointer stands in place of a text: the list stores no characters and asks the
  // parent when the cell is read.
  item.pszText = LPSTR_TEXTCALLBACKW;
  SendMessageW(lv, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  WCHAR text[32];
  LVITEMW read{};
  read.pszText = text;
  read.cchTextMax = 32;
  // The parent's answer, "computed", has 8 characters, and the read returns that length.
  EXPECT_EQ(SendMessageW(lv, LVM_GETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&read)), 8);
  EXPECT_EQ(std::u16string(text), u"computed");
}

// A row keeps its cells' texts in one block; cells set in any order, longer and shorter than
// before, past the columns and past the 64 sub-items whose callback marks fit in a word, must
// read back as a plain map of texts says.
TEST_F(ControlTest, ListViewCellsReadBackAsAMapOfTextsSays) {
  // Builds a text from the row and the sub-item, such as "asked 1/70", so that a question about
  // the wrong cell shows in what is read.
  script.handler = [](HWND, UINT m, WPARAM, LPARAM l) -> INT_PTR {
    if (m == WM_NOTIFY && reinterpret_cast<NMHDR*>(l)->code == LVN_GETDISPINFOW) {
      auto* di = reinterpret_cast<NMLVDISPINFOW*>(l);
      const std::string text = "asked " + std::to_string(di->item.iItem) + "/" + std::to_string(di->item.iSubItem);
      CopyOutForTest(di->item.pszText, di->item.cchTextMax, std::u16string(text.begin(), text.end()));
      return TRUE;
    }
    return -1;
  };
  HWND lv = Make(WC_LISTVIEWW, LVS_REPORT);
  for (int c = 0; c < 3; ++c) {
    LVCOLUMNW col{LVCF_WIDTH, 0, 50, nullptr, 0, 0, 0, 0, 0, 0, 0};
    SendMessageW(lv, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&col));
  }
  // Far more sub-items than the three columns, and more than 64, so the marks of callback cells
  // need more than one word.
  constexpr int kCellRows = 2, kSubItems = 80;
  for (int r = 0; r < kCellRows; ++r) {
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = r;
    item.pszText = const_cast<LPWSTR>(u"first");
    SendMessageW(lv, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
  std::map<std::pair<int, int>, std::u16string> model; // what each cell reads; callback cells as asked
  for (int r = 0; r < kCellRows; ++r)
    model[{r, 0}] = u"first";
  // The fixed seed repeats the same steps on each run, so the step, row and cell in a failure
  // message can be found again.
  std::mt19937 draw(57);
  for (int step = 0; step < 400; ++step) {
    const int row = static_cast<int>(draw() % kCellRows);
    // Mostly the first columns, sometimes far past them.
    const int sub = static_cast<int>(draw() % 4 == 0 ? draw() % kSubItems : draw() % 5);
    // One step in eight sets a callback, one an empty text and one a text of 200 to 349
    // characters. The rest have up to 11.
    const unsigned kind = draw() % 8;
    std::u16string text;
    LVITEMW cell{};
    cell.iSubItem = sub;
    if (kind == 0) {
      cell.pszText = LPSTR_TEXTCALLBACKW;
      // The model stores what the handler will answer, so callback cells and stored texts are
      // compared in the same way.
      const std::string asked = "asked " + std::to_string(row) + "/" + std::to_string(sub);
      text.assign(asked.begin(), asked.end());
    } else {
      // Empty, short, or longer than a row's first room for all its cells.
      const size_t length = kind == 1 ? 0 : kind == 2 ? 200 + draw() % 150 : draw() % 12;
      for (size_t i = 0; i < length; ++i)
        text += static_cast<char16_t>(u'a' + (step + i) % 26);
      cell.pszText = text.data();
    }
    // The text lives only until the end of this step while the cells are read many steps later, so
    // the control has to keep its own copy.
    ASSERT_TRUE(SendMessageW(lv, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell)));
    model[{row, sub}] = text;
    // Reading all 160 cells is done after the first step and after each hundredth, 99, 199, 299
    // and 399, rather than after each change.
    if (step % 100 == 99 || step == 0) {
      for (int r = 0; r < kCellRows; ++r)
        for (int c = 0; c < kSubItems; ++c) {
          WCHAR buffer[512];
          LVITEMW read{};
          read.iSubItem = c;
          read.pszText = buffer;
          read.cchTextMax = 512;
          SendMessageW(lv, LVM_GETITEMTEXTW, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(&read));
          // A cell that was never set is missing from the model and must read as empty, including
          // those past the columns.
          const auto found = model.find({r, c});
          EXPECT_EQ(std::u16string(buffer), found == model.end() ? u"" : found->second)
              << "step " << step << " row " << r << " cell " << c;
        }
    }
  }
  // Deleting the middle column empties its sub-item's cells; the others stay.
  ASSERT_TRUE(SendMessageW(lv, LVM_DELETECOLUMN, 1, 0));
  for (int r = 0; r < kCellRows; ++r)
    for (int c : {0, 1, 2, 70}) {
      WCHAR buffer[512];
      LVITEMW read{};
      read.iSubItem = c;
      read.pszText = buffer;
      read.cchTextMax = 512;
      SendMessageW(lv, LVM_GETITEMTEXTW, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(&read));
      const auto found = model.find({r, c});
      // Plain texts here are runs of consecutive letters and so can't begin with "asked"; the
      // prefix marks a callback cell for certain. In sub-item 1 such a cell is still expected to
      // ask the parent, while a stored text is gone.
      const bool callback = found != model.end() && found->second.rfind(u"asked", 0) == 0;
      EXPECT_EQ(std::u16string(buffer), c == 1 && !callback    ? u""
                                        : found == model.end() ? u""
                                                               : found->second)
          << "row " << r << " cell " << c;
    }
}

// Rows made one after another share their first blocks of text; a row that outgrows its block,
// rows inserted and deleted anywhere, and the list emptied and filled again must leave every
// other row's texts as they were. Thousands of rows, so that the blocks span many shared pieces.
TEST_F(ControlTest, ListViewRowsKeepTheirTextsAsNeighboursGrowAndGo) {
  HWND lv = Make(WC_LISTVIEWW, LVS_REPORT);
  constexpr int kColumns = 3;
  for (int c = 0; c < kColumns; ++c) {
    LVCOLUMNW col{LVCF_WIDTH, 0, 50, nullptr, 0, 0, 0, 0, 0, 0, 0};
    SendMessageW(lv, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&col));
  }
  std::vector<std::vector<std::u16string>> model; // the rows' texts, by row and sub-item
  std::mt19937 draw(84);
  // Makes consecutive letters from a start given by the seed: length 3 and seed 25 give "zab".
  // Neighbouring rows get different letters, so a text read from the wrong row is noticed. The
  // seed must not be negative.
  auto textOf = [](size_t length, int seed) {
    std::u16string text;
    for (size_t i = 0; i < length; ++i)
      text += static_cast<char16_t>(u'a' + (seed + static_cast<int>(i)) % 26);
    return text;
  };
  // Sends the change to the list first and then repeats it in the model. A failed ASSERT leaves
  // only this lambda, before the model is touched.
  auto insert = [&](int at, const std::u16string& first) {
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = at;
    item.pszText = const_cast<LPWSTR>(first.c_str());
    ASSERT_EQ(SendMessageW(lv, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)), at);
    // The new row starts with three empty texts, and later rows move down by one, as they must in
    // the list.
    model.insert(model.begin() + at, std::vector<std::u16string>(kColumns));
    model[static_cast<size_t>(at)][0] = first;
  };
  auto set = [&](int row, int sub, const std::u16string& text) {
    LVITEMW cell{};
    cell.iSubItem = sub;
    cell.pszText = const_cast<LPWSTR>(text.c_str());
    ASSERT_TRUE(SendMessageW(lv, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell)));
    model[static_cast<size_t>(row)][static_cast<size_t>(sub)] = text;
  };
  auto check = [&](const char* when) {
    // The counts are compared first because the loops below go by the size of the model; a surplus
    // row in the list would otherwise go unseen.
    ASSERT_EQ(SendMessageW(lv, LVM_GETITEMCOUNT, 0, 0), static_cast<LRESULT>(model.size())) << when;
    for (size_t r = 0; r < model.size(); ++r)
      for (int c = 0; c < kColumns; ++c) {
        WCHAR buffer[512];
        LVITEMW read{};
        read.iSubItem = c;
        read.pszText = buffer;
        read.cchTextMax = 512;
        SendMessageW(lv, LVM_GETITEMTEXTW, r, reinterpret_cast<LPARAM>(&read));
        ASSERT_EQ(std::u16string(buffer), model[r][static_cast<size_t>(c)]) << when << " row " << r << " cell " << c;
      }
  };
  // The second round fills the list again after LVM_DELETEALLITEMS, so whatever is kept or reused
  // from the first round is tested too.
  for (int round = 0; round < 2; ++round) {
    // A fill as a grid makes it: each new row at the end, its cells set in order, short texts.
    for (int r = 0; r < 3000; ++r) {
      // Lengths run from 0 to 6. Row 10, for example, gets three letters from the eleventh on:
      // "klm".
      insert(r, textOf(r % 7, r));
      for (int c = 1; c < kColumns; ++c)
        set(r, c, textOf(static_cast<size_t>((r + c) % 9), r + c));
    }
    check("after the fill");
    for (int step = 0; step < 600; ++step) {
      // Taken anew in each step because the row count changes. It can't reach 0: 600 steps delete
      // at most 600 of the 3000 rows.
      const int rows = static_cast<int>(model.size());
      // A quarter of the steps change a text, a quarter delete a row and half insert one, so the
      // list tends to grow while rows go.
      const unsigned kind = draw() % 4;
      if (kind == 0) {
        // A row in the middle outgrows its block, or shrinks to nothing.
        set(static_cast<int>(draw() % static_cast<unsigned>(rows)), static_cast<int>(draw() % kColumns),
            textOf(draw() % 2 ? 100 + draw() % 200 : 0, step));
      } else if (kind == 1) {
        const int at = static_cast<int>(draw() % static_cast<unsigned>(rows));
        ASSERT_TRUE(SendMessageW(lv, LVM_DELETEITEM, static_cast<WPARAM>(at), 0));
        model.erase(model.begin() + at);
      } else {
        // One more place than there are rows, so an insert may also land behind the last one.
        const int at = static_cast<int>(draw() % static_cast<unsigned>(rows + 1));
        insert(at, textOf(draw() % 12, step));
        set(at, 2, textOf(draw() % 12, step + 1));
      }
    }
    check("after the edits");
    ASSERT_TRUE(SendMessageW(lv, LVM_DELETEALLITEMS, 0, 0));
    model.clear();
    // With an empty model this checks that the list reports no rows.
    check("emptied");
  }
}

TEST_F(ControlTest, ToolBar) {
  HWND tb = Make(TOOLBARCLASSNAMEW, TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_NORESIZE);
  // Picture, command, state and style come first in each entry. The separator has no command but
  // still takes an index. Command 1743 carries the wrap, so 1800 after it begins the second row.
  const TBBUTTON buttons[] = {
      {0, 57670, TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, 0},
      {0, 0, 0, BTNS_SEP, {}, 0, 0},
      {1, 1705, TBSTATE_ENABLED | TBSTATE_HIDDEN, BTNS_BUTTON, {}, 0, 0},
      {2, 1744, TBSTATE_ENABLED, BTNS_CHECK, {}, 0, 0},
      {3, 1743, TBSTATE_ENABLED | TBSTATE_WRAP, BTNS_BUTTON, {}, 0, 0},
      {4, 1800, TBSTATE_ENABLED, BTNS_DROPDOWN | BTNS_WHOLEDROPDOWN, {}, 0, 0},
  };
  RECT r{};
  // The separator and the hidden button are counted, so command 1744 has index 3 although it is
  // the second visible button. Disabling 1743 here is what makes the click on it fail further
  // down.
  Run(tb, {
              {"struct size", TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0, 0, {}},
              {"add six", TB_ADDBUTTONSW, 6, reinterpret_cast<LPARAM>(buttons), TRUE, {}},
              {"count", TB_BUTTONCOUNT, 0, 0, 6, {}},
              {"index of a command", TB_COMMANDTOINDEX, 1744, 0, 3, {}},
              {"unknown command", TB_COMMANDTOINDEX, 4242, 0, -1, {}},
              {"state of an unknown command", TB_GETSTATE, 4242, 0, -1, {}},
              {"state", TB_GETSTATE, 1705, 0, TBSTATE_ENABLED | TBSTATE_HIDDEN, {}},
              {"disable", TB_ENABLEBUTTON, 1743, FALSE, TRUE, {}},
              {"is enabled", TB_ISBUTTONENABLED, 1743, 0, FALSE, {}},
              {"rows", TB_GETROWS, 0, 0, 2, {}},
              {"rect of 1744", TB_GETRECT, 1744, reinterpret_cast<LPARAM>(&r), TRUE, {}},
          });
  // Button 24 wide, separator 8, the hidden button 0: the check button starts at 32.
  EXPECT_EQ(r.left, 32);
  EXPECT_EQ(r.right, 56);
  // Item 5 is the drop-down button, asked for by index this time and not by command.
  RECT wrapped{};
  SendMessageW(tb, TB_GETITEMRECT, 5, reinterpret_cast<LPARAM>(&wrapped));
  EXPECT_EQ(wrapped.top, 22) << "after the wrap, the second row";
  ClearHeard();
  Queue("click tb:1744");
  Queue("click tb:1743"); // disabled: refused
  Queue("click tb:1705"); // hidden: refused
  Queue("click tb:1800"); // a whole drop-down: TBN_DROPDOWN, no command
  kywin::PumpUi();
  // Of the four clicks only the check button's becomes a command. The next check sees all codes
  // together, so the refused buttons must have sent nothing.
  EXPECT_EQ(Notes(WM_COMMAND), (std::vector<std::pair<int, UINT>>{{1744, BN_CLICKED}}));
  EXPECT_EQ(Codes(), (std::vector<UINT>{BN_CLICKED, TBN_DROPDOWN}));
  EXPECT_EQ(SendMessageW(tb, TB_ISBUTTONCHECKED, 1744, 0), TRUE);
  EXPECT_TRUE(Logged(u"refused tb:1743: disabled"));
  EXPECT_TRUE(Logged(u"refused tb:1705: hidden"));
}

// Tool tips: the owner fills the 80-character buffer; only 79 characters and the terminator count.
TEST_F(ControlTest, ToolTipsAskForTheirTextWhenTheUserHovers) {
  // Longer than the tip's buffer, so the handler can fill all 80 places.
  std::u16string longText(100, u'x');
  script.handler = [&](HWND, UINT m, WPARAM, LPARAM l) -> INT_PTR {
    if (m == WM_NOTIFY && reinterpret_cast<NMHDR*>(l)->code == TTN_NEEDTEXTW) {
      auto* di = reinterpret_cast<NMTTDISPINFOW*>(l);
      // idFrom names the button. One button has its text copied into the structure's own buffer
      // and the other gets a pointer, so both ways to answer are covered.
      if (di->hdr.idFrom == 57670) {
        std::copy_n(longText.data(), 80, di->szText); // no terminator: a careless owner
      } else {
        di->lpszText = const_cast<LPWSTR>(u"Restore the view");
      }
      return TRUE;
    }
    return -1;
  };
  HWND tb = Make(TOOLBARCLASSNAMEW, TBSTYLE_TOOLTIPS | CCS_NORESIZE);
  const TBBUTTON buttons[] = {{0, 57670, TBSTATE_ENABLED, 0, {}, 0, 0}, {1, 1743, TBSTATE_ENABLED, 0, {}, 0, 0}};
  SendMessageW(tb, TB_ADDBUTTONSW, 2, reinterpret_cast<LPARAM>(buttons));
  Queue("hover tb:57670");
  Queue("hover tb:1743");
  kywin::PumpUi();
  // The last place of the buffer is needed for the terminator, so of 80 characters 79 are shown.
  EXPECT_TRUE(Logged(u"tooltip \"" + std::u16string(79, u'x') + u"\"")) << LogText();
  EXPECT_TRUE(Logged(u"tooltip \"Restore the view\""));
  // A tool tip control with a tool for a window, tracked on request.
  HWND edit = Make(u"EDIT", 0, 300);
  HWND tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP, 0, 0, 0, 0, parent, nullptr, nullptr, nullptr);
  // With TTF_IDISHWND the id is a window handle, so the tool covers the whole edit, and hovering
  // over that window finds it.
  TTTOOLINFOW ti{sizeof(TTTOOLINFOW),
                 TTF_IDISHWND,
                 parent,
                 reinterpret_cast<UINT_PTR>(edit),
                 {},
                 nullptr,
                 const_cast<LPWSTR>(u"Outer diameter"),
                 0,
                 nullptr};
  EXPECT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
  Queue(kywin::UiKind::Hover, edit);
  kywin::PumpUi();
  EXPECT_TRUE(Logged(u"tooltip \"Outer diameter\""));
  WCHAR back[80];
  // TTM_GETTOOLINFOW writes the text through this pointer, so it must be turned from the literal
  // to a buffer that may be written.
  ti.lpszText = back;
  EXPECT_TRUE(SendMessageW(tip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&ti)));
  EXPECT_EQ(std::u16string(back), u"Outer diameter");
  EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
}

// A hover rests on the button named, enabled or not: a disabled button was refused before its
// point was chosen, so the hover landed in the bar's middle and printed another button's tip.
// A hidden button or one the bar has not is refused and shows no tip at all.
TEST_F(ControlTest, AHoverShowsTheTipOfTheButtonNamedEvenWhenDisabled) {
  script.handler = [&](HWND, UINT m, WPARAM, LPARAM l) -> INT_PTR {
    if (m == WM_NOTIFY && reinterpret_cast<NMHDR*>(l)->code == TTN_NEEDTEXTW) {
      auto* di = reinterpret_cast<NMTTDISPINFOW*>(l);
      // Static, because the tool bar reads the text through the pointer after the handler has
      // returned.
      static const std::u16string texts[] = {u"Set X-axis direction", u"Set Y-axis direction", u"Set Z-axis direction",
                                             u"Hidden"};
      const UINT_PTR id = di->hdr.idFrom;
      // Commands 1064 to 1067 give indexes 0 to 3, so 1066 answers with the Z-axis text. For
      // another id the pointer is null and there is no text.
      di->lpszText = id >= 1064 && id <= 1067 ? const_cast<LPWSTR>(texts[id - 1064].c_str()) : nullptr;
      return TRUE;
    }
    return -1;
  };
  HWND tb = Make(TOOLBARCLASSNAMEW, TBSTYLE_TOOLTIPS | CCS_NORESIZE);
  // State 0 lacks TBSTATE_ENABLED, so the first and third buttons are disabled. They stand on both
  // sides of an enabled one, so a hover that lands on a neighbour shows a different text.
  const TBBUTTON buttons[] = {{0, 1064, 0, 0, {}, 0, 0},
                              {1, 1065, TBSTATE_ENABLED, 0, {}, 0, 0},
                              {2, 1066, 0, 0, {}, 0, 0},
                              {3, 1067, TBSTATE_ENABLED | TBSTATE_HIDDEN, 0, {}, 0, 0}};
  SendMessageW(tb, TB_ADDBUTTONSW, 4, reinterpret_cast<LPARAM>(buttons));
  const struct {
    const char* action;
    std::u16string logged; // the one tip or refusal the hover logs
  } cases[] = {
      {"hover tb:1064", u"tooltip \"Set X-axis direction\""},
      {"hover tb:1065", u"tooltip \"Set Y-axis direction\""},
      {"hover tb:1066", u"tooltip \"Set Z-axis direction\""},
      {"hover tb:1067", u"refused tb:1067: hidden"},
      {"hover tb:4242", u"refused hover tb:4242: no such window"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    // Cleared for each case, so the lines collected below belong to this hover alone.
    kywin::ClearUiLog();
    Queue(c.action);
    kywin::PumpUi();
    std::vector<std::u16string> said; // the tips shown and the refusals
    for (const std::u16string& line : kywin::UiLog())
      if (line.starts_with(u"tooltip") || line.starts_with(u"refused"))
        said.push_back(line);
    // Comparing the whole list demands exactly one line: a refusal with a tip beside it would fail
    // as well.
    EXPECT_EQ(said, std::vector<std::u16string>{c.logged}) << LogText();
  }
}

TEST_F(ControlTest, TabControl) {
  HWND tab = Make(WC_TABCONTROLW, 0);
  TCITEMW item{TCIF_TEXT, 0, 0, const_cast<LPWSTR>(u"General"), 0, 0, 0};
  TCITEMW second = item;
  second.pszText = const_cast<LPWSTR>(u"Columns");
  // The position 9 lies past the end, so the second tab is appended as 1. The first tab inserted
  // becomes the selected one, and changing the selection by message tells the parent nothing.
  Run(tab, {
               {"insert", TCM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item), 0, {}},
               {"append", TCM_INSERTITEMW, 9, reinterpret_cast<LPARAM>(&second), 1, {}},
               {"first is selected", TCM_GETCURSEL, 0, 0, 0, {}},
               {"set answers the old", TCM_SETCURSEL, 1, 0, 0, {}},
               {"out of range", TCM_SETCURSEL, 5, 0, -1, {}},
           });
  bool refuse = true;
  script.handler = [&](HWND, UINT m, WPARAM, LPARAM l) -> INT_PTR {
    if (m == WM_NOTIFY && reinterpret_cast<NMHDR*>(l)->code == TCN_SELCHANGING) {
      // A dialog procedure returns TRUE for "handled" and leaves the real answer in
      // DWLP_MSGRESULT. There 1 forbids the change and 0 allows it.
      SetWindowLongPtrW(parent, DWLP_MSGRESULT, refuse);
      return TRUE;
    }
    return -1;
  };
  ClearHeard();
  Queue(kywin::UiKind::Select, tab, u"General");
  kywin::PumpUi();
  // The table left tab 1 selected, so picking General is a change that the parent can refuse.
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 1) << "the page refused to change";
  refuse = false;
  Queue(kywin::UiKind::Select, tab, u"General");
  kywin::PumpUi();
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 0);
  // Covers both attempts: each one asks first, but only the allowed one reports TCN_SELCHANGE.
  EXPECT_EQ(Codes(), (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGING, TCN_SELCHANGE}));
}

TEST_F(ControlTest, PopupMenusTakeTheNextUserAction) {
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, 101, u"&Copy\tCtrl+C");
  AppendMenuW(menu, MF_STRING | MF_GRAYED, 102, u"&Paste");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  HMENU sub = CreatePopupMenu();
  AppendMenuW(sub, MF_STRING, 201, u"Module 2.5");
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"Series");
  EXPECT_EQ(GetMenuItemCount(menu), 4);
  // An item that opens a submenu has no command, and the answer is -1 as an unsigned number.
  EXPECT_EQ(GetMenuItemID(menu, 3), 0xFFFFFFFFu);
  WCHAR text[8];
  // The command sits in the submenu but is found through the outer menu. Eight places hold seven
  // characters and the terminator, so "Module 2.5" is cut after the blank.
  EXPECT_EQ(GetMenuStringW(menu, 201, text, 8, MF_BYCOMMAND), 7);
  EXPECT_EQ(std::u16string(text), u"Module ");
  struct Pick {
    const char* line; // nullptr: no action queued
    UINT result;
  };
  // An action names an item by command or by text, and items of the submenu count too. A grey
  // item, an unknown command and an empty queue all come back as 0, the answer for "nothing
  // chosen".
  const Pick picks[] = {{"menu 101", 101}, {"menu Module 2.5", 201}, {"menu 102", 0}, {"menu 999", 0}, {nullptr, 0}};
  for (const Pick& p : picks) {
    if (p.line)
      Queue(p.line);
    EXPECT_EQ(static_cast<UINT>(TrackPopupMenuEx(menu, TPM_RETURNCMD, 10, 10, parent, nullptr)), p.result)
        << (p.line ? p.line : "none");
  }
  EXPECT_TRUE(Logged(u"refused menu 102: grey"));
  EXPECT_TRUE(Logged(u"menu cancelled"));
  // Without TPM_RETURNCMD the owner gets the command.
  Queue("menu copy");
  ClearHeard();
  // The return value now says only that the call worked. The choice arrives as WM_COMMAND, with
  // code 0 as for any menu, and the queue is pumped before looking for it.
  EXPECT_TRUE(TrackPopupMenu(menu, TPM_RIGHTBUTTON, 0, 0, 0, parent, nullptr));
  kywin::PumpUi();
  EXPECT_EQ(Notes(WM_COMMAND), (std::vector<std::pair<int, UINT>>{{101, 0}}));
  EXPECT_EQ(kywin::Live().menus, 2);
  DestroyMenu(menu);
  EXPECT_EQ(kywin::Live().menus, 0) << "the submenu goes with it";
}

// Owner-drawn items stay owner-drawn when appended, are measured and drawn by the owner, and
// are named by what they drew: in the log, and for a choice by text.
TEST_F(ControlTest, OwnerDrawnPopupItemsAreNamedByWhatTheyDraw) {
  HMENU menu = CreatePopupMenu();
  // With MF_OWNERDRAW the pointer is item data and not a text to copy. The names must therefore
  // outlive the menu, and the same addresses are expected back in the measure and draw requests.
  const char16_t* names[] = {u"Bend 57", u"Flange Joint"};
  AppendMenuW(menu, MF_OWNERDRAW, 1, reinterpret_cast<LPCWSTR>(names[0]));
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_OWNERDRAW, 2, reinterpret_cast<LPCWSTR>(names[1]));
  std::vector<std::pair<UINT, ULONG_PTR>> measured, drawn;
  script.handler = [&](HWND, UINT m, WPARAM, LPARAM l) -> INT_PTR {
    if (m == WM_MEASUREITEM) {
      auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
      measured.emplace_back(mis->itemID, mis->itemData);
      mis->itemHeight = 18;
      mis->itemWidth = 100;
      return TRUE;
    }
    if (m == WM_DRAWITEM) {
      const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(l);
      drawn.emplace_back(dis->itemID, dis->itemData);
      // A copy, because the request is read through a const pointer and DrawTextW wants a
      // rectangle it may change.
      RECT r = dis->rcItem;
      const auto* name = reinterpret_cast<const char16_t*>(dis->itemData);
      DrawTextW(dis->hDC, name, -1, &r, DT_SINGLELINE);
      return TRUE;
    }
    return -1;
  };
  // The menu itself knows no text for this item; the choice works because the owner's DrawTextW
  // call supplied one.
  Queue("menu flange joint");
  EXPECT_EQ(static_cast<UINT>(TrackPopupMenuEx(menu, TPM_RETURNCMD, 10, 10, parent, nullptr)), 2u);
  // The separator is missing from both lists: the owner is asked only about its own two items,
  // each once and in menu order.
  const std::vector<std::pair<UINT, ULONG_PTR>> items = {{1, reinterpret_cast<ULONG_PTR>(names[0])},
                                                         {2, reinterpret_cast<ULONG_PTR>(names[1])}};
  EXPECT_EQ(measured, items);
  EXPECT_EQ(drawn, items);
  EXPECT_TRUE(Logged(u"menu at 10,10: (owner-drawn 1 \"Bend 57\") | - | (owner-drawn 2 \"Flange Joint\")"));
  EXPECT_TRUE(Logged(u"menu chose 2 \"Flange Joint\""));
  DestroyMenu(menu);
}

TEST_F(ControlTest, AMenuDestroyedWhileShownIsSafe) {
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, 1, u"One");
  script.handler = [&](HWND, UINT m, WPARAM w, LPARAM) -> INT_PTR {
    // WM_INITMENUPOPUP carries the menu in wParam and comes before the choice is made. After this
    // the handle is dead, so TrackPopupMenuEx must answer 0 although "menu 1" is waiting.
    if (m == WM_INITMENUPOPUP)
      DestroyMenu(reinterpret_cast<HMENU>(w));
    return -1;
  };
  Queue("menu 1");
  EXPECT_EQ(TrackPopupMenuEx(menu, TPM_RETURNCMD, 0, 0, parent, nullptr), 0);
  EXPECT_TRUE(Logged(u"menu destroyed while shown"));
}

TEST_F(ControlTest, DrawingIsRecordedWithTheFixedTextMetric) {
  HDC dc = GetDC(parent);
  // Only the width of 60 is given. DT_CALCRECT draws nothing; it returns the height, 52 for four
  // lines, and sets the right edge to the widest line, 8 * 6 = 48.
  RECT calc{0, 0, 60, 0};
  // 6 pixels a character, 13 a line: 10 characters a line give "Outer", "diameter", "of the",
  // "tube"; the widest is 8 characters.
  EXPECT_EQ(DrawTextW(dc, u"Outer diameter of the tube", -1, &calc, DT_WORDBREAK | DT_CALCRECT), 4 * 13);
  EXPECT_EQ(calc.right, 48);
  SIZE size;
  GetTextExtentPoint32W(dc, u"WW", 2, &size);
  EXPECT_EQ(size.cx, 12);
  HPEN pen = CreatePen(PS_DASH, 2, RGB(255, 0, 0));
  // The old pen is kept and selected again before DeleteObject, because a pen must not be deleted
  // while it is selected in a device context.
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, 0, 0, nullptr);
  LineTo(dc, 10, 5);
  SetTextColor(dc, RGB(0, 0, 255));
  SetBkMode(dc, TRANSPARENT);
  // Thirty pixels hold five characters. The dots of the ellipsis take three of them, so only "12"
  // of the nine digits remains.
  RECT cell{0, 0, 30, 17};
  DrawTextW(dc, u"123456789", -1, &cell, DT_SINGLELINE | DT_END_ELLIPSIS);
  SelectObject(dc, old);
  DeleteObject(pen);
  ReleaseDC(parent, dc);
  // Measuring and MoveToEx leave no records of their own: the start point appears in the line's
  // entry, next to the pen selected when it was drawn.
  EXPECT_EQ(kywin::LastPaint(parent), (std::vector<std::u16string>{u"line 0,0 10,5 pen dash 2 #FF0000",
                                                                   u"text 0,0,30,17 \"12...\" #0000FF transparent"}));
  EXPECT_EQ(kywin::Live().gdiObjects, 0);
}

TEST_F(ControlTest, ControlColoursAreAskedOfTheParent) {
  script.handler = [](HWND, UINT m, WPARAM w, LPARAM) -> INT_PTR {
    if (m == WM_CTLCOLOREDIT) {
      // wParam is the device context the edit will draw with, so the colour set here applies to
      // its text. The returned brush fills the background; as a stock object it needs no deleting.
      SetTextColor(reinterpret_cast<HDC>(w), RGB(255, 0, 0));
      return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
    }
    return -1;
  };
  HWND edit = Make(u"EDIT", 0, 100, u"-5");
  UpdateWindow(edit);
  const std::vector<std::u16string> paint = kywin::LastPaint(edit);
  // An ASSERT, because the two lines below index into the list.
  ASSERT_EQ(paint.size(), 2u);
  EXPECT_EQ(paint[0], u"fill 0,0,200,150 brush #FFFFFF");
  EXPECT_EQ(paint[1], u"text 0,0,200,150 \"-5\" #FF0000 on #FFFFFF");
  EXPECT_NE(kywin::DumpWindow(edit).find(u"colours #FF0000 on #FFFFFF"), std::u16string::npos);
}

TEST(UiParse, LinesAndTheirErrors) {
  struct Line {
    const char* text;
    const char* formatted; // nullptr: an error is expected
  };
  // The second text is the normal form: names of keys become codes, quotes are dropped, and a bare
  // "close" gets its target written out. The failing lines vary good ones slightly: rclick, for
  // example, takes no numbers or two, so one or three must be refused.
  const Line lines[] = {
      {"type 1150/1001 12,5", "type 1150/1001 12,5"},
      {"set 1001 \"M 2.5\"", "set 1001 M 2.5"},
      {"key ctrl+shift+tab", "key ctrl+shift+0x09"},
      {"key F1", "key 0x70"},
      {"click 1150/tb:57670", "click 1150/tb:57670"},
      {"check 1002 1", "check 1002 1"},
      {"select 1006 #2", "select 1006 #2"},
      {"cell 1291 3 2", "cell 1291 3 2"},
      {"menu 57600", "menu 57600"},
      {"size 1150/ 700 400", "size 1150/ 700 400"},
      {"close", "close focus"},
      {"wait 100", "wait 100"},
      {"move 1150/1001", "move 1150/1001"},
      {"move 1001 5 7", "move 1001 5 7"},
      {"wheel 1291 -120", "wheel 1291 -120"},
      {"divider 1291 2 120", "divider 1291 2 120"},
      {"divider 1291 0 auto", "divider 1291 0 auto"},
      {"expand 1270 Elbow [welded] > Steel", "expand 1270 Elbow [welded] > Steel"},
      {"select 1270 #3", "select 1270 #3"},
      {"check 1291 1 3", "check 1291 1 3"},
      {"rclick 1291", "rclick 1291"},
      {"rclick 3001/3004 4 5", "rclick 3001/3004 4 5"},
      {"", nullptr},
      {"jump 1", nullptr},
      {"type", nullptr},
      {"click 1150/x", nullptr},
      {"click 99999", nullptr},
      {"check 1002 2", nullptr},
      {"key ctrl+", nullptr},
      {"key hyper+a", nullptr},
      {"wait -5", nullptr},
      {"wait 10 more", nullptr},
      {"cell 1291 3", nullptr},
      {"select 1006 #x", nullptr},
      {"move 1001 5", nullptr},
      {"move 1001 -1 4", nullptr},
      {"wheel 1291 0", nullptr},
      {"wheel 1291", nullptr},
      {"divider 1291", nullptr},
      {"divider 1291 1 wide", nullptr},
      {"expand 1270", nullptr},
      {"check 1291 1 x", nullptr},
      {"rclick 1291 4", nullptr},
      {"rclick 1291 4 x", nullptr},
      {"rclick 1291 4 5 6", nullptr},
      {"click 1291 4 5", nullptr},
  };
  for (const Line& l : lines) {
    kywin::UiParse p = kywin::ParseUi(l.text);
    // A line that can't be read must give no action and also say why.
    if (!l.formatted) {
      EXPECT_FALSE(p.action) << l.text;
      EXPECT_FALSE(p.error.empty()) << l.text;
      continue;
    }
    ASSERT_TRUE(p.action) << l.text << ": " << p.error;
    EXPECT_EQ(kywin::FormatUi(*p.action), l.formatted);
    // The normal form must be readable itself and must not change when formatted again. "key F1"
    // becomes "key 0x70", and that has to parse to the same line.
    kywin::UiParse again = kywin::ParseUi(kywin::FormatUi(*p.action));
    ASSERT_TRUE(again.action) << "formats back into a line it reads";
    EXPECT_EQ(kywin::FormatUi(*again.action), l.formatted);
  }
}

} // namespace

namespace {

class FileDialogTest : public uitest::UiTest {};

TEST_F(FileDialogTest, AnsweredFromTheQueueWithBoundedCopies) {
  WCHAR file[MAX_PATH] = {};
  WCHAR title[8] = {};
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  // Pairs of label and pattern, each ended by a zero. The list ends with one more zero, which is
  // the terminator the literal adds by itself.
  ofn.lpstrFilter = u"XML files\0*.xml\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrFileTitle = title;
  ofn.nMaxFileTitle = 8;
  ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
  EXPECT_FALSE(GetOpenFileNameW(&ofn)) << "no answer: cancelled";
  // Error 0 after a FALSE result means that the user cancelled; a real failure leaves a code, as
  // the short buffer does below.
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  kywin::PushAnswer(kywin::AnswerKind::FileDialog, IDOK, u"C:\\routes\\bend.xml");
  ASSERT_TRUE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(std::u16string(file), u"C:\\routes\\bend.xml");
  // The offsets count units from the start: "C:\routes\" takes 10, and "bend." another 5, so the
  // extension begins at 15.
  EXPECT_EQ(ofn.nFileOffset, 10);
  EXPECT_EQ(ofn.nFileExtension, 15);
  EXPECT_EQ(std::u16string(title), u"bend.xm") << "the title buffer keeps 7 and the terminator";
  // Too small a buffer fails and tells the size needed.
  WCHAR small[4];
  ofn.lpstrFile = small;
  ofn.nMaxFile = 4;
  kywin::PushAnswer(kywin::AnswerKind::FileDialog, IDOK, u"C:\\a.xml");
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
  // On this failure the first unit of the buffer holds the size needed and not a character: 8 for
  // the path and 1 for the terminator.
  EXPECT_EQ(small[0], 9);
  // Save adds the default extension.
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrDefExt = u"dbf";
  // The dot belongs to the folder. The last part of the path has none, so the extension is added.
  kywin::PushAnswer(kywin::AnswerKind::FileDialog, IDOK, u"/tmp/spec.v2/list");
  ASSERT_TRUE(GetSaveFileNameW(&ofn));
  EXPECT_EQ(std::u16string(file), u"/tmp/spec.v2/list.dbf");
  kywin::PushAnswer(kywin::AnswerKind::FileDialog, IDCANCEL);
  EXPECT_FALSE(GetSaveFileNameW(&ofn));
  EXPECT_TRUE(Logged(u"file dialog save \"save\": cancelled"));
  // ShellExecuteW reports success by a value above 32, not by a handle that can be used.
  EXPECT_EQ(ShellExecuteW(nullptr, u"open", u"https://example.org", nullptr, nullptr, SW_SHOWNORMAL),
            reinterpret_cast<HINSTANCE>(42));
  EXPECT_TRUE(Logged(u"shell open \"https://example.org\""));
}

// A folder chosen in a file dialog is opened by the real dialog, never returned as a file: the
// stand-in refuses it and the caller sees a cancel. A save answered with a folder's name would
// otherwise come back with the default extension added, a file beside the folder.
TEST_F(FileDialogTest, AFolderIsNeverReturnedAsAFile) {
  // The process id keeps test runs that go on at the same time out of each other's folders.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("kywin-dialog-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "exports");
  // A folder that carries the extension itself. The answer "named" fits no folder as given, but it
  // does once ".dbf" has been added, so the check has to look at the final name.
  std::filesystem::create_directories(root / "named.dbf");
  WCHAR file[MAX_PATH] = {};
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrDefExt = u"dbf";
  const struct {
    bool save;
    std::u16string answer;
  } folders[] = {
      {true, (root / "exports").u16string()},        // no dot: the extension would be added
      {true, (root / "exports").u16string() + u"/"}, // the same with a separator
      {true, (root / "named").u16string()},          // a folder once the extension is added
      {false, (root / "exports").u16string()},
  };
  for (const auto& c : folders) {
    SCOPED_TRACE(std::string(c.answer.begin(), c.answer.end()));
    // Emptied for each case, so the check for an empty text below speaks about this call.
    file[0] = u'\0';
    kywin::PushAnswer(kywin::AnswerKind::FileDialog, IDOK, c.answer);
    EXPECT_FALSE(c.save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u) << "a cancel, not a failure";
    EXPECT_EQ(std::u16string(file), u"");
    EXPECT_TRUE(Logged(u" is a folder, not a file; cancelled"));
    EXPECT_EQ(kywin::PendingAnswers(kywin::AnswerKind::FileDialog), 0u) << "the answer is used up";
  }
  EXPECT_FALSE(std::filesystem::exists(root / "exports.dbf"));
  // A file in that folder is taken as before.
  kywin::PushAnswer(kywin::AnswerKind::FileDialog, IDOK, (root / "exports" / "list").u16string());
  ASSERT_TRUE(GetSaveFileNameW(&ofn));
  EXPECT_EQ(std::u16string(file), (root / "exports" / "list.dbf").u16string());
  std::filesystem::remove_all(root);
}

} // namespace

namespace {

class ImageListTest : public uitest::UiTest {};

TEST_F(ImageListTest, StripsCountTheirImagesAndDrawingIsRecorded) {
  HIMAGELIST list = ImageList_Create(16, 15, ILC_COLOR24 | ILC_MASK, 14, 1);
  // The list cuts a strip into pictures by its own width of 16, so 224 pixels count as 14.
  HBITMAP strip = CreateCompatibleBitmap(nullptr, 14 * 16, 15); // bitmap 225: 14 pictures of 16 x 15
  EXPECT_EQ(ImageList_AddMasked(list, strip, RGB(192, 192, 192)), 0);
  // Adding answers the index of the first new picture, so the second strip starts at 14. The list
  // was made with room for 14 and has to grow here.
  EXPECT_EQ(ImageList_Add(list, strip, nullptr), 14);
  EXPECT_EQ(ImageList_GetImageCount(list), 28);
  // The list has copied the pictures, so the strip may go before anything is drawn.
  DeleteObject(strip);
  HWND owner = CreateWindowExW(0, WC_DIALOG, u"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  HDC dc = GetDC(owner);
  EXPECT_TRUE(ImageList_Draw(list, 17, dc, 2, 3, ILD_TRANSPARENT));
  // Valid indexes are 0 to 27. The refused call must leave no trace, so LastPaint below shows a
  // single image.
  EXPECT_FALSE(ImageList_Draw(list, 28, dc, 2, 3, ILD_NORMAL));
  ReleaseDC(owner, dc);
  EXPECT_EQ(kywin::LastPaint(owner), std::vector<std::u16string>{u"image 17 of 28 (16x15) at 2,3"});
  EXPECT_EQ(kywin::Live().imageLists, 1);
  EXPECT_TRUE(ImageList_Destroy(list));
  EXPECT_EQ(kywin::Live().imageLists, 0);
  // Neither the deleted strip nor the destroyed list may leave a bitmap behind.
  EXPECT_EQ(kywin::Live().gdiObjects, 0);
}

} // namespace
