// The list editor: the cell text among the entries or not, fixed and editable lists, completion,
// the embedded '#' editor on entry 0, whole entries, every way out with one report, and a new
// opening while the last window still waits for its close.
#include "EditHost.h"

#include "Editor/IPComboEdit.h"

#include <KyrArray.h>
#include <KyrString.h>

#include <string>
#include <vector>

namespace ipedit_test {
namespace {

class ComboEditTest : public EditHostTest {
protected:
  HWND Open(CIPComboEdit& combo, const std::u16string& text, int key = 0, int itemData = 5) {
    host->editor = &combo;
    RECT rect = cell;
    EXPECT_EQ(combo.Create(host.get(), &rect, text.c_str(), itemData, key), 1);
    Pump();
    return combo.m_hWnd;
  }
  static std::vector<std::u16string> Entries(HWND combo) {
    std::vector<std::u16string> out;
    const int n = static_cast<int>(::SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      std::u16string text(static_cast<size_t>(::SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0)) + 1,
                          u'\0');
      text.resize(static_cast<size_t>(
          ::SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()))));
      out.push_back(text);
    }
    return out;
  }
  static int Selected(HWND combo) { return static_cast<int>(::SendMessageW(combo, CB_GETCURSEL, 0, 0)); }
  static std::pair<int, int> EditSelection(HWND combo) {
    DWORD a = 0, b = 0;
    ::SendMessageW(combo, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    return {static_cast<int>(a), static_cast<int>(b)};
  }
  void SelectByUser(HWND combo, int index) {
    kywin::UiAction a;
    a.kind = kywin::UiKind::Select;
    a.target.window = combo;
    a.value = index;
    kywin::QueueUi(a);
    Pump();
  }
};

const WCHAR* const kParts[] = {u"#10# mm", u"Bolt", u"Nut"};

TEST_F(ComboEditTest, FixedListShowsTheCellTextOrEntryZero) {
  CIPComboEdit combo;
  combo.SetItems(kParts, 3);
  HWND list = Open(combo, u"Nut");
  EXPECT_EQ(::GetFocus(), list);
  EXPECT_EQ(Entries(list), (std::vector<std::u16string>{u"#10# mm", u"Bolt", u"Nut"}));
  EXPECT_EQ(Selected(list), 2);
  EXPECT_EQ(::SendMessageW(list, CB_GETITEMDATA, 2, 0), 2);
  EXPECT_EQ(static_cast<DWORD>(::GetWindowLongW(list, GWL_STYLE)) & 3, static_cast<DWORD>(CBS_DROPDOWNLIST));
  // The cell (18 high) grown 2 to the right, 3 up and by ten items of 16 down.
  RECT r;
  ::GetWindowRect(list, &r);
  POINT origin{0, 0};
  ::ClientToScreen(host->m_hWnd, &origin);
  EXPECT_EQ(r.left - origin.x, 20);
  EXPECT_EQ(r.top - origin.y, 37);
  EXPECT_EQ(r.right - origin.x, 142);
  EXPECT_EQ(r.bottom - origin.y, 58 + 160);
  EXPECT_EQ(::SendMessageW(list, CB_GETITEMHEIGHT, 0, 0), 16);
  EXPECT_TRUE(::SendMessageW(list, CB_GETEXTENDEDUI, 0, 0));
  Key(VK_ESCAPE);

  // Text not among the entries: entry 0.
  list = Open(combo, u"Washer");
  EXPECT_EQ(Selected(list), 0);
  EXPECT_EQ(TextOf(list), u"#10# mm");
  EXPECT_EQ(EditChildOf(list), nullptr); // no embedded editor unless asked for
  Key(VK_RETURN);
  ASSERT_EQ(host->ends.size(), 2u);
  EXPECT_EQ(host->ends[1].code, EDITEND_OK);
  EXPECT_EQ(host->ends[1].text, u"#10# mm");
  EXPECT_EQ(host->ends[1].resultData, 5u);
}

TEST_F(ComboEditTest, EditableListTakesTheCellTextAsNewEntryZero) {
  CIPComboEdit combo;
  combo.SetItems(kParts, 3);
  combo.SetEditable(1);
  HWND list = Open(combo, u"Washer");
  EXPECT_EQ(static_cast<DWORD>(::GetWindowLongW(list, GWL_STYLE)) & (3 | CBS_SORT | CBS_AUTOHSCROLL),
            static_cast<DWORD>(CBS_DROPDOWN | CBS_SORT | CBS_AUTOHSCROLL));
  EXPECT_EQ(Entries(list), (std::vector<std::u16string>{u"Washer", u"#10# mm", u"Bolt", u"Nut"}));
  EXPECT_EQ(Selected(list), 0);
  Key(VK_RETURN);
  list = Open(combo, u"");
  EXPECT_EQ(Selected(list), -1);
  EXPECT_EQ(Entries(list).size(), 3u);
  Key(VK_RETURN);
  ASSERT_EQ(host->ends.size(), 2u);
  EXPECT_EQ(host->ends[0].text, u"Washer");
  EXPECT_EQ(host->ends[1].text, u"");
}

// Sorted "Bolt", "bolt M12", "Washer": "bo" completes to "bolt M12" (the search starts at the
// second entry) with the completed part selected; not after Backspace.
TEST_F(ComboEditTest, TypingCompletesFromTheEntriesButNotAfterErasing) {
  KyrArray<KyrStringW> entries;
  entries.Add(KyrStringW(u"Washer"));
  entries.Add(KyrStringW(u"bolt M12"));
  entries.Add(KyrStringW(u"Bolt"));
  CIPComboEdit combo;
  combo.SetItemsFromArray(entries);
  combo.SetEditable(1);
  HWND list = Open(combo, u"");
  EXPECT_EQ(Entries(list), (std::vector<std::u16string>{u"Bolt", u"bolt M12", u"Washer"}));
  Type(u"bo");
  EXPECT_EQ(TextOf(list), u"bolt M12");
  EXPECT_EQ(EditSelection(list), std::make_pair(2, 8));
  Key(VK_BACK);
  EXPECT_EQ(TextOf(list), u"bo");
  Type(u"l");
  EXPECT_EQ(TextOf(list), u"bolt M12");
  EXPECT_EQ(EditSelection(list), std::make_pair(3, 8));
  Type(u"z");
  EXPECT_EQ(TextOf(list), u"bolz");
  Key(VK_TAB);
  ASSERT_EQ(host->ends.size(), 1u);
  EXPECT_EQ(host->ends[0].code, EDITEND_NEXT);
  EXPECT_EQ(host->ends[0].text, u"bolz");
}

// With SetEditable(0) entry 0 opens the borderless '#' editor inset (1, 1, 20, 3) over the
// combo; its text replaces entry 0.
TEST_F(ComboEditTest, EntryZeroOpensTheEmbeddedHashEditor) {
  CIPComboEdit combo;
  combo.SetItems(kParts, 3);
  combo.SetEditable(0);
  HWND list = Open(combo, u"Bolt");
  EXPECT_EQ(EditChildOf(list), nullptr);
  // The user picks entry 0 in the opened list; closing the list opens the editor.
  SelectByUser(list, 0);
  HWND embedded = EditChildOf(list);
  ASSERT_NE(embedded, nullptr);
  EXPECT_EQ(::GetFocus(), embedded);
  EXPECT_EQ(TextOf(embedded), u"#10# mm");
  EXPECT_FALSE(::GetWindowLongW(embedded, GWL_STYLE) & WS_BORDER);
  RECT client, r;
  ::GetClientRect(list, &client);
  ::GetWindowRect(embedded, &r);
  POINT origin{0, 0};
  ::ClientToScreen(list, &origin);
  // The inset rectangle, grown as every text editor grows its cell (2 right, 1 down).
  EXPECT_EQ(r.left - origin.x, 1);
  EXPECT_EQ(r.top - origin.y, 1);
  EXPECT_EQ(r.right - origin.x, client.right - 20 + 2);
  EXPECT_EQ(r.bottom - origin.y, client.bottom - 3 + 1);
  // Only the field between the marks changes.
  ::SendMessageW(embedded, EM_SETSEL, 1, 3);
  Type(u"25");
  ::SendMessageW(embedded, EM_SETSEL, 0, 0);
  Type(u"x");
  EXPECT_EQ(TextOf(embedded), u"#25# mm");
  // Enter gives the focus back to the combo with the text as entry 0; the grid hears nothing yet.
  Key(VK_RETURN);
  EXPECT_FALSE(::IsWindow(embedded));
  EXPECT_EQ(::GetFocus(), list);
  EXPECT_EQ(Entries(list)[0], u"#25# mm");
  EXPECT_EQ(Selected(list), 0);
  EXPECT_TRUE(host->ends.empty());
  Key(VK_RETURN);
  ASSERT_EQ(host->ends.size(), 1u);
  EXPECT_EQ(host->ends[0].code, EDITEND_OK);
  EXPECT_EQ(host->ends[0].text, u"#25# mm");
}

TEST_F(ComboEditTest, EmbeddedEditorLeftByAClickEndsTheWholeEditOnce) {
  CIPComboEdit combo;
  combo.SetItems(kParts, 3);
  combo.SetEditable(0);
  HWND list = Open(combo, u"none of them"); // entry 0 at once: the editor opens with the list
  HWND embedded = EditChildOf(list);
  ASSERT_NE(embedded, nullptr);
  ::SendMessageW(embedded, EM_SETSEL, 1, 3);
  Type(u"7");
  Click(host->m_hWnd);
  EXPECT_FALSE(::IsWindow(embedded));
  EXPECT_FALSE(::IsWindow(list));
  EXPECT_EQ(::GetFocus(), host->m_hWnd);
  ASSERT_EQ(host->ends.size(), 1u);
  EXPECT_EQ(host->ends[0].code, EDITEND_OK);
  EXPECT_EQ(host->ends[0].text, u"#7# mm");
}

// The dialog closed while the embedded editor is open: its text still becomes entry 0, and the
// list reports it once.
TEST_F(ComboEditTest, DialogClosedWithTheEmbeddedEditorOpenReportsItsTextOnce) {
  CIPComboEdit combo;
  combo.SetItems(kParts, 3);
  combo.SetEditable(0);
  HWND list = Open(combo, u"none of them");
  HWND embedded = EditChildOf(list);
  ASSERT_NE(embedded, nullptr);
  ::SendMessageW(embedded, EM_SETSEL, 1, 3);
  Type(u"9");
  top->DestroyWindow();
  Pump();
  EXPECT_FALSE(::IsWindow(list));
  ASSERT_EQ(host->ends.size(), 1u);
  EXPECT_EQ(host->ends[0].code, EDITEND_OK);
  EXPECT_EQ(host->ends[0].text, u"#9# mm");
}

TEST_F(ComboEditTest, EntriesKeepTheirWholeText) {
  const std::u16string longName(300, u'Ж');
  const WCHAR* const items[] = {u"Short", longName.c_str()};
  CIPComboEdit combo;
  combo.SetItems(items, 2);
  HWND list = Open(combo, longName);
  EXPECT_EQ(Selected(list), 1);
  Key(VK_RETURN);
  ASSERT_EQ(host->ends.size(), 1u);
  EXPECT_EQ(host->ends[0].text, longName);
}

// Every way out, for a fixed and an editable list: one report, the window gone.
TEST_F(ComboEditTest, EveryWayOutReportsOnce) {
  struct Way {
    const char* what;
    int code;
  };
  const Way ways[] = {{"Enter", EDITEND_OK},        {"Escape", EDITEND_CANCEL},      {"Tab", EDITEND_NEXT},
                      {"Shift+Tab", EDITEND_PREV},  {"click elsewhere", EDITEND_OK}, {"scroll", EDITEND_OK},
                      {"dialog closed", EDITEND_OK}};
  for (int editable = 0; editable < 2; ++editable) {
    for (const Way& way : ways) {
      SCOPED_TRACE(std::string(way.what) + (editable ? " editable" : " fixed"));
      DestroyWindows();
      MakeWindows();
      CIPComboEdit combo;
      combo.SetItems(kParts, 3);
      if (editable)
        combo.SetEditable(1);
      HWND list = Open(combo, u"Nut");
      if (editable) {
        ::SendMessageW(list, CB_SETEDITSEL, 0, MAKELONG(3, 3));
        Type(u"s");
      } else {
        Key(VK_UP); // "Bolt"
      }
      const std::u16string expected = editable ? u"Nuts" : u"Bolt";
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
        top->DestroyWindow();
      Pump();
      EXPECT_FALSE(::IsWindow(list));
      ASSERT_EQ(host->ends.size(), 1u);
      EXPECT_EQ(host->ends[0].code, way.code);
      EXPECT_EQ(host->ends[0].text, expected);
      EXPECT_EQ(host->ends[0].resultData, 5u);
      DestroyWindows();
    }
  }
}

// A new opening while the last window still waits for its posted close: the old window goes at
// once without a second report, and the close never reaches the new one.
TEST_F(ComboEditTest, ReopeningBeforeTheCloseArrivesReplacesTheOldWindow) {
  CIPComboEdit combo;
  combo.SetItems(kParts, 3);
  host->editor = &combo;
  RECT rect = cell;
  ASSERT_EQ(combo.Create(host.get(), &rect, u"Bolt", 1, 0), 1);
  HWND first = combo.m_hWnd;
  host->SetFocus(); // the focus loss ends it; its close is posted, not yet played
  ASSERT_EQ(host->ends.size(), 1u);
  EXPECT_TRUE(::IsWindow(first));
  ASSERT_EQ(combo.Create(host.get(), &rect, u"Nut", 2, 0), 1);
  EXPECT_FALSE(::IsWindow(first));
  HWND second = combo.m_hWnd;
  EXPECT_EQ(host->ends.size(), 1u);
  Pump();
  EXPECT_TRUE(::IsWindow(second));
  EXPECT_EQ(::GetFocus(), second);
  Key(VK_RETURN);
  ASSERT_EQ(host->ends.size(), 2u);
  EXPECT_EQ(host->ends[1].text, u"Nut");
  EXPECT_EQ(host->ends[1].resultData, 2u);
}

TEST_F(ComboEditTest, TheOpeningKeyActsInTheList) {
  CIPComboEdit combo;
  combo.SetItems(kParts, 3);
  combo.SetEditable(1);
  HWND list = Open(combo, u"", 'N');
  EXPECT_EQ(TextOf(list), u"Nut"); // "n" typed and completed
  EXPECT_EQ(EditSelection(list), std::make_pair(1, 3));
  Key(VK_ESCAPE);
  ASSERT_EQ(host->ends.size(), 1u);
  EXPECT_EQ(host->ends[0].code, EDITEND_CANCEL);
}

} // namespace
} // namespace ipedit_test
