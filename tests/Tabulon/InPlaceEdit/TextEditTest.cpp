// The text editor: protected parts, '#' fields, the character range, the opening key, every way
// out with exactly one report, and the paste table (every change of the text passes one test).
#include "EditHost.h"

#include "Editor/IPTextEdit.h"

#include <string>
#include <vector>

namespace ipedit_test {

// Drives a real edit control through queued keys, clicks, clipboard contents and direct messages,
// then compares its text and the reports its parent collected. The message map routes the editor's
// end report to the recording handler, and clicks and scrolls to handlers that take the focus,
// which is how those two ways out end an edit. The map stands in a source file because it defines
// members the header only declares, and a second definition would not link. A test sets the rules
// on an editor, opens it over the cell, sets a selection, acts, and reads the text back from the
// window. Closing one edit lets the same editor object open again.
BEGIN_MESSAGE_MAP(EditHostWnd, CWnd)
ON_MESSAGE(WM_TABLE_ENDEDIT, OnEndEdit)
ON_WM_LBUTTONDOWN()
ON_WM_VSCROLL()
END_MESSAGE_MAP()

namespace {

class TextEditTest : public EditHostTest {
protected:
  // Opens the editor on the cell and plays what is queued; answers the edit control.
  HWND Open(const std::u16string& text, int key = 0, int itemData = 7) {
    // Set before the window exists, because the host asks this pointer for the result while a
    // report is being delivered; with null it would record only the code and the text.
    host->editor = &editor;
    RECT rect = cell;
    EXPECT_EQ(editor.Create(host.get(), &rect, text.c_str(), itemData, key), 1);
    // An opening key is queued as input rather than applied inside Create, so the text shows its
    // effect only after this pump.
    Pump();
    return editor.m_hWnd;
  }
  void Select(int start, int end) { editor.SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end); }
  std::pair<int, int> Selection() const {
    DWORD a = 0, b = 0;
    // The two pointers receive full 32-bit offsets; the message's return value packs both into
    // 16-bit halves.
    editor.SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    return {static_cast<int>(a), static_cast<int>(b)};
  }
  std::u16string Text() const { return TextOf(editor.m_hWnd); }

  // Outlives the windows of a single edit, so rules set on it hold for each later Open in the same
  // test.
  CIPTextEdit editor;
};

TEST_F(TextEditTest, OpensOverTheCellWithTheEditablePartSelected) {
  // With three leading characters fixed, "abcdef" opens with 3 to 6 selected, which leaves "abc"
  // outside the selection.
  editor.SetFixedParts(3, 0);
  HWND edit = Open(u"abcdef");
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(::GetFocus(), edit);
  EXPECT_EQ(Selection(), std::make_pair(3, 6));
  // The cell grown by 2 to the right and 1 down, a child of the host with id 0 and the styles.
  RECT r;
  ::GetWindowRect(edit, &r);
  // Window rectangles are in screen coordinates; subtracting the host's client origin brings them
  // back to those of the cell, so 140 and 58 grown by 2 and 1 give 142 and 59.
  POINT origin{0, 0};
  ::ClientToScreen(host->m_hWnd, &origin);
  EXPECT_EQ(r.left - origin.x, 20);
  EXPECT_EQ(r.top - origin.y, 40);
  EXPECT_EQ(r.right - origin.x, 142);
  EXPECT_EQ(r.bottom - origin.y, 59);
  EXPECT_EQ(::GetParent(edit), host->m_hWnd);
  EXPECT_EQ(::GetDlgCtrlID(edit), 0);
  const DWORD style = static_cast<DWORD>(::GetWindowLongW(edit, GWL_STYLE));
  EXPECT_EQ(style & (WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | ES_NOHIDESEL),
            static_cast<DWORD>(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | ES_NOHIDESEL));
  EXPECT_TRUE(::GetWindowLongW(edit, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  // The low word is the left margin and the high word the right one: 6 and 0 pixels.
  EXPECT_EQ(::SendMessageW(edit, EM_GETMARGINS, 0, 0), MAKELONG(6, 0));
  EXPECT_EQ(editor.OpensWindow(), 1);
  int leading = -1, trailing = -1;
  editor.GetFixedParts(&leading, &trailing);
  EXPECT_EQ(leading, 3);
  EXPECT_EQ(trailing, 0);

  // Typing with the caret at 1 is refused; Backspace at 3 would take a fixed character.
  Select(1, 1);
  Type(u"z");
  EXPECT_EQ(Text(), u"abcdef");
  Select(3, 3);
  Key(VK_BACK);
  EXPECT_EQ(Text(), u"abcdef");
  Select(4, 4);
  Type(u"z");
  EXPECT_EQ(Text(), u"abcdzef");
  // Neither refused nor accepted input may end the edit, so nothing has been reported yet.
  EXPECT_TRUE(host->ends.empty());
}

TEST_F(TextEditTest, FixedTrailingKeepsTheEndAgainstDelete) {
  editor.SetFixedParts(0, 2);
  Open(u"12 mm");
  // Five characters less two fixed ones leave 0 to 3, so the space belongs to the editable part.
  EXPECT_EQ(Selection(), std::make_pair(0, 3));
  Select(3, 3);
  Key(VK_DELETE); // would take the fixed "m"
  EXPECT_EQ(Text(), u"12 mm");
  // Delete at 2 takes the space. The fixed "mm" is counted from the end, so it stays protected as
  // the text gets shorter.
  Select(2, 2);
  Key(VK_DELETE);
  EXPECT_EQ(Text(), u"12mm");
}

// In '#' mode on M#10#x1 only the digits between the '#' change, and no '#' goes.
TEST_F(TextEditTest, HashModeChangesOnlyTheFieldBetweenTheMarks) {
  struct Case {
    const char* what;
    int start, end;
    int key; // 0: type `typed`
    const char16_t* typed;
    const char16_t* expected;
  };
  // In M#10#x1 the marks stand at offsets 1 and 4, so the field spans carets 2 to 4, both ends
  // included. Caret 5 is already outside it, and Backspace at 2 or Delete at 4 would remove a
  // mark.
  const Case cases[] = {
      {"the field's digits replaced", 2, 4, 0, u"25", u"M#25#x1"},
      {"inserted at the field's start", 2, 2, 0, u"3", u"M#310#x1"},
      {"inserted at the field's end", 4, 4, 0, u"3", u"M#103#x1"},
      {"before the first mark", 0, 0, 0, u"A", u"M#10#x1"},
      {"after the second mark", 6, 6, 0, u"2", u"M#10#x1"},
      {"right after the second mark", 5, 5, 0, u"2", u"M#10#x1"},
      {"over the first mark", 1, 3, 0, u"2", u"M#10#x1"},
      {"a mark typed inside", 3, 3, 0, u"#", u"M#10#x1"},
      {"Backspace after the first mark", 2, 2, VK_BACK, nullptr, u"M#10#x1"},
      {"Backspace after the second mark", 5, 5, VK_BACK, nullptr, u"M#10#x1"},
      {"Delete at the first mark", 1, 1, VK_DELETE, nullptr, u"M#10#x1"},
      {"Delete at the second mark", 4, 4, VK_DELETE, nullptr, u"M#10#x1"},
      {"Delete of the first character", 0, 0, VK_DELETE, nullptr, u"M#10#x1"},
      {"Backspace inside the field", 3, 3, VK_BACK, nullptr, u"M#0#x1"},
      {"Delete inside the field", 2, 2, VK_DELETE, nullptr, u"M#0#x1"},
  };
  editor.SetHashMode(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open(u"M#10#x1");
    Select(c.start, c.end);
    if (c.key)
      Key(c.key);
    else
      Type(c.typed);
    EXPECT_EQ(Text(), c.expected);
    // Escape closes the window so that the same editor can open for the next row, and adds one
    // report to the host, which lives through the whole loop.
    Key(VK_ESCAPE);
  }
  EXPECT_EQ(host->ends.size(), std::size(cases));
}

TEST_F(TextEditTest, HashModeCountsTheMarksOfTheWholeText) {
  editor.SetHashMode(1);
  // The long prefix puts the marks at 300 and 303, so a check that looked at only the first 256
  // characters would miss them. Caret 302 lies between the digits and gives 152; caret 10 lies
  // before both marks and is refused.
  const std::u16string start(300, u'a');
  Open(start + u"#12#");
  Select(302, 302);
  Type(u"5");
  EXPECT_EQ(Text(), start + u"#152#");
  Select(10, 10);
  Type(u"5");
  EXPECT_EQ(Text(), start + u"#152#");
}

TEST_F(TextEditTest, CharacterRangeTakesDigitsAndRefusesLetters) {
  // The range goes by character code and takes in its lower bound: '.' passes, while the space
  // lies below it and 'a' above '9'.
  editor.SetCharRange(u'.', u'9');
  Open(u"");
  Type(u"a");
  EXPECT_EQ(Text(), u"");
  Type(u"5");
  EXPECT_EQ(Text(), u"5");
  Type(u".");
  EXPECT_EQ(Text(), u"5.");
  Type(u" ");
  EXPECT_EQ(Text(), u"5.");
}

// The key that opened the editor acts in it: a letter replaces the selection, Backspace and
// Delete empty it; the event carries the key's scan code and the extended flag.
TEST_F(TextEditTest, TheOpeningKeyIsReplayedInTheEditor) {
  struct Case {
    int key;
    const char16_t* expected;
    const char16_t* logged;
  };
  const Case cases[] = {
      {'A', u"a", u"keybd_event 65 down scan 30 extended"},
      {VK_BACK, u"", u"keybd_event 8 down scan 14 extended"},
      {VK_DELETE, u"", u"keybd_event 46 down scan 83 extended"},
      {'5', u"5", u"keybd_event 53 down scan 6 extended"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Without this, an event logged for an earlier row could satisfy the search below.
    kywin::ClearUiLog();
    Open(u"abc", c.key);
    EXPECT_EQ(Text(), c.expected);
    bool logged = false;
    for (const std::u16string& line : kywin::UiLog())
      logged = logged || line.find(c.logged) == 0;
    EXPECT_TRUE(logged);
    Key(VK_RETURN);
  }
}

// Every way out ends the edit with exactly one report of the control's text, the editor's window
// gone, and GetResult handing back the same.
TEST_F(TextEditTest, EveryWayOutReportsOnce) {
  struct Way {
    const char* what;
    int code;
  };
  const Way ways[] = {{"Enter", EDITEND_OK},        {"Escape", EDITEND_CANCEL},      {"Tab", EDITEND_NEXT},
                      {"Shift+Tab", EDITEND_PREV},  {"click elsewhere", EDITEND_OK}, {"scroll", EDITEND_OK},
                      {"dialog closed", EDITEND_OK}};
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    // One of the ways destroys the top-level window, so each starts with new windows; the new host
    // also starts with no reports, which makes the count of one below meaningful.
    DestroyWindows();
    MakeWindows();
    HWND edit = Open(u"ab", 0, 42);
    // The editor opens with everything selected; without moving the caret to the end, "c" would
    // replace "ab" instead of giving "abc".
    Select(2, 2);
    Type(u"c");
    const std::string what = way.what;
    if (what == "Enter")
      Key(VK_RETURN);
    else if (what == "Escape")
      Key(VK_ESCAPE);
    else if (what == "Tab")
      Key(VK_TAB);
    else if (what == "Shift+Tab")
      Key(VK_TAB, 1);
    else if (what == "click elsewhere")
      Click(host->m_hWnd);
    else if (what == "scroll")
      ::SendMessageW(host->m_hWnd, WM_VSCROLL, kLineDown, 0);
    else
      top->DestroyWindow(); // the host object keeps its reports past its window
    Pump();
    EXPECT_FALSE(::IsWindow(edit));
    ASSERT_EQ(host->ends.size(), 1u);
    const EndReport& end = host->ends.front();
    EXPECT_EQ(end.code, way.code);
    // Escape reports the typed text as well; only the code tells a cancelled edit from an accepted
    // one.
    EXPECT_EQ(end.text, u"abc");
    EXPECT_EQ(end.resultFlag, way.code);
    EXPECT_EQ(end.resultData, 42u);
    EXPECT_EQ(end.resultText, u"abc");
    // Closing the dialog destroys the host's window too, so there is none left to hold the focus.
    if (what != "dialog closed") {
      EXPECT_EQ(::GetFocus(), host->m_hWnd);
    }
  }
}

// The paste table: a change that breaks a rule is refused whole, by any road.
TEST_F(TextEditTest, PastesAndCutsPassTheSameTestAsTyping) {
  enum Setup { Number, Hash, Fixed, Plain };
  enum Road { CtrlV, ShiftInsert, PasteMessage, CtrlX, ShiftDelete, CutMessage, ClearMessage };
  struct Case {
    const char* what;
    Setup setup;
    const char16_t* text;
    int start, end;
    Road road;
    const char16_t* clipboard;
    const char16_t* expected;
  };
  // A refusal is for the whole change: "4x" leaves "3" alone although '4' is in range, and "7#7"
  // does not put even its first digit into the field. A field may still be emptied, as the cut
  // giving M##x1 shows. The empty clipboard strings of the cut and clear rows are mere filler, as
  // those roads do not paste.
  const Case cases[] = {
      {"letters into the number editor", Number, u"", 0, 0, CtrlV, u"ab", u""},
      {"digits into the number editor", Number, u"", 0, 0, CtrlV, u"12", u"12"},
      {"letters by WM_PASTE", Number, u"", 0, 0, PasteMessage, u"ab", u""},
      {"digits by WM_PASTE", Number, u"", 0, 0, PasteMessage, u"12", u"12"},
      {"letters by Shift+Insert", Number, u"3", 1, 1, ShiftInsert, u"4x", u"3"},
      {"digits by Shift+Insert", Number, u"3", 1, 1, ShiftInsert, u"4.5", u"34.5"},
      {"over a mark", Hash, u"M#10#x1", 1, 3, CtrlV, u"5", u"M#10#x1"},
      {"inside a field", Hash, u"M#10#x1", 2, 4, CtrlV, u"77", u"M#77#x1"},
      {"a mark inside a field", Hash, u"M#10#x1", 2, 4, CtrlV, u"7#7", u"M#10#x1"},
      {"over a mark by WM_PASTE", Hash, u"M#10#x1", 1, 3, PasteMessage, u"5", u"M#10#x1"},
      {"inside a field by WM_PASTE", Hash, u"M#10#x1", 2, 4, PasteMessage, u"77", u"M#77#x1"},
      {"into the fixed part", Fixed, u"abcdef", 1, 2, CtrlV, u"z", u"abcdef"},
      {"into the fixed part by WM_PASTE", Fixed, u"abcdef", 1, 2, PasteMessage, u"z", u"abcdef"},
      {"after the fixed part", Fixed, u"abcdef", 3, 6, CtrlV, u"z", u"abcz"},
      {"a cut over a mark", Hash, u"M#10#x1", 1, 3, CtrlX, u"", u"M#10#x1"},
      {"a cut over a mark by Shift+Delete", Hash, u"M#10#x1", 1, 3, ShiftDelete, u"", u"M#10#x1"},
      {"a cut over a mark by WM_CUT", Hash, u"M#10#x1", 1, 3, CutMessage, u"", u"M#10#x1"},
      {"a clear over a mark by WM_CLEAR", Hash, u"M#10#x1", 0, 7, ClearMessage, u"", u"M#10#x1"},
      {"a cut inside a field", Hash, u"M#10#x1", 2, 4, CtrlX, u"", u"M##x1"},
      {"a cut of the fixed part", Fixed, u"abcdef", 0, 4, CtrlX, u"", u"abcdef"},
      {"a clear after the fixed part", Fixed, u"abcdef", 4, 6, ClearMessage, u"", u"abcd"},
      {"only the first line", Plain, u"", 0, 0, CtrlV, u"one\r\ntwo", u"one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CIPTextEdit fresh;
    // Rows other than Number get 0 to 0xFFFF, which admits every UTF-16 unit, so only the rule
    // under test can refuse.
    fresh.SetCharRange(c.setup == Number ? u'.' : 0, c.setup == Number ? u'9' : 0xFFFF);
    fresh.SetHashMode(c.setup == Hash);
    fresh.SetFixedParts(c.setup == Fixed ? 3 : 0, 0);
    host->editor = &fresh;
    RECT rect = cell;
    ASSERT_EQ(fresh.Create(host.get(), &rect, c.text, 0, 0), 1);
    Pump();
    SetClipboardUnicode(c.clipboard);
    fresh.SendMessage(EM_SETSEL, static_cast<WPARAM>(c.start), c.end);
    // Modifier 1 is Shift and 2 is Ctrl. The message roads go straight to the control and skip the
    // key handling, so they show that the rules do not depend on the keyboard.
    switch (c.road) {
    case CtrlV: Key('V', 2); break;
    case ShiftInsert: Key(VK_INSERT, 1); break;
    case PasteMessage: fresh.SendMessage(WM_PASTE); break;
    case CtrlX: Key('X', 2); break;
    case ShiftDelete: Key(VK_DELETE, 1); break;
    case CutMessage: fresh.SendMessage(WM_CUT); break;
    case ClearMessage: fresh.SendMessage(WM_CLEAR); break;
    }
    // Read from this row's own editor; the fixture's Text() would ask the member editor, which is
    // not open here.
    EXPECT_EQ(TextOf(fresh.m_hWnd), c.expected);
    Key(VK_ESCAPE);
    // The row's editor is destroyed at the end of this pass, and the host must not keep a pointer
    // to it.
    host->editor = nullptr;
  }
}

TEST_F(TextEditTest, AnsiOnlyClipboardIsPastedInTheAnsiCodePage) {
  Open(u"");
  // The expected word comes out only where the ANSI code page is 1251, since CF_TEXT bytes carry
  // no code page of their own.
  SetClipboardAnsi("\xC1\xEE\xEB\xF2"); // "Болт" in CP1251
  Key('V', 2);
  EXPECT_EQ(Text(), u"Болт");
}

TEST_F(TextEditTest, CtrlZRestoresTheTextBeforeTheLastTyping) {
  Open(u"abc");
  Select(3, 3);
  Type(u"de");
  EXPECT_EQ(Text(), u"abcde");
  // Both typed characters go in one undo step, not just the last one.
  Key('Z', 2);
  EXPECT_EQ(Text(), u"abc");
}

// Replacing the selection from outside (as the user's "set" does) keeps the rules too.
TEST_F(TextEditTest, ReplacedSelectionKeepsTheRules) {
  editor.SetFixedParts(2, 0);
  Open(u"M8x40");
  // The selection covers the fixed "M8" as well, so the replacement is refused whole; from 2 to 5
  // it touches only "x40" and goes through.
  Select(0, 5);
  editor.SendMessage(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"zz"));
  EXPECT_EQ(Text(), u"M8x40");
  Select(2, 5);
  editor.SendMessage(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"x50"));
  EXPECT_EQ(Text(), u"M8x50");
}

} // namespace
} // namespace ipedit_test
