// What the grid's in-place editors need of the layer: injected keys with their scan code and
// extended flag, the edit control's clipboard keys, and a combo box whose edit field honours its
// selection and whose list the user opens and closes.
#include "UiSupport.h"

#include <string>
#include <vector>

namespace {

class EditorInputTest : public uitest::UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    static const KyWinDialogTemplate empty = {
        WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, 0, 0, 300, 200, u"Host", nullptr, 0, nullptr, 0};
    parent = CreateDialogIndirectParamW(nullptr, &empty, nullptr, uitest::RecordingDialog, 0);
    ASSERT_NE(parent, nullptr);
  }
  HWND Make(const char16_t* cls, DWORD style) {
    return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, 10, 10, 200, 150, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(100)), nullptr, nullptr);
  }
  std::vector<UINT> Codes() const {
    std::vector<UINT> out;
    for (const uitest::Heard& h : script.heard)
      if (h.message == WM_COMMAND)
        out.push_back(h.code);
    return out;
  }
  static std::u16string Text(HWND hwnd) {
    WCHAR text[64] = {};
    GetWindowTextW(hwnd, text, 64);
    return text;
  }
  static std::pair<DWORD, DWORD> EditSel(HWND combo) {
    DWORD a = 0, b = 0;
    SendMessageW(combo, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    return {a, b};
  }
  static void Key(HWND to, int vk, int modifiers = 0) {
    kywin::QueueUi({kywin::UiKind::Key, On(to), {}, vk, modifiers});
    kywin::PumpUi();
  }
  static void Type(HWND to, const std::u16string& text) {
    kywin::QueueUi({kywin::UiKind::Type, On(to), text, 0, 0});
    kywin::PumpUi();
  }
  HWND parent = nullptr;
};

TEST_F(EditorInputTest, InjectedKeyCarriesItsScanCodeAndExtendedFlag) {
  HWND edit = Make(u"EDIT", ES_AUTOHSCROLL);
  SetFocus(edit);
  keybd_event('A', static_cast<BYTE>(MapVirtualKeyW('A', MAPVK_VK_TO_VSC)), KEYEVENTF_EXTENDEDKEY, 0);
  MSG m{};
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.hwnd, edit);
  EXPECT_EQ(m.message, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_EQ(m.wParam, static_cast<WPARAM>('A'));
  EXPECT_EQ((m.lParam >> 16) & 0xFF, 0x1E);
  EXPECT_EQ((m.lParam >> 24) & 1, 1);
  EXPECT_TRUE(Logged(u"keybd_event 65 down scan 30 extended to EDIT 100"));
  kywin::PumpUi();
  EXPECT_EQ(Text(edit), u"a");
}

// Scan codes of set 1 (US layout), as the keyboard sends them.
TEST_F(EditorInputTest, ScanCodesOfVirtualKeys) {
  const std::pair<UINT, UINT> keys[] = {
      {'A', 0x1E},           {'Q', 0x10},       {'M', 0x32},      {'1', 0x02},       {'0', 0x0B},
      {VK_BACK, 0x0E},       {VK_DELETE, 0x53}, {VK_SPACE, 0x39}, {VK_RETURN, 0x1C}, {VK_NUMPAD0 + 7, 0x47},
      {VK_OEM_PERIOD, 0x34}, {VK_F1, 0x3B},     {VK_F12, 0x58},   {0xE7, 0}};
  for (const auto& [vk, scan] : keys)
    EXPECT_EQ(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC), scan) << vk;
  EXPECT_EQ(MapVirtualKeyW(0x1E, 1), 0u); // other map types are not kept
}

TEST_F(EditorInputTest, EditClipboardKeys) {
  HWND edit = Make(u"EDIT", ES_AUTOHSCROLL);
  SetWindowTextW(edit, u"bolt");
  SendMessageW(edit, EM_SETSEL, 0, 2);
  Key(edit, VK_INSERT, 2); // Ctrl+Insert copies
  EXPECT_EQ(Text(edit), u"bolt");
  SendMessageW(edit, EM_SETSEL, 4, 4);
  Key(edit, VK_INSERT, 1); // Shift+Insert pastes
  EXPECT_EQ(Text(edit), u"boltbo");
  SendMessageW(edit, EM_SETSEL, 0, 4);
  Key(edit, VK_DELETE, 1); // Shift+Delete cuts
  EXPECT_EQ(Text(edit), u"bo");
  SendMessageW(edit, EM_SETSEL, 0, 0);
  Key(edit, 'V', 2);
  EXPECT_EQ(Text(edit), u"boltbo");
}

TEST_F(EditorInputTest, ComboEditFieldHonoursItsSelection) {
  // Until the selection is placed, typing goes after the text.
  HWND fresh = CreateWindowExW(0, u"COMBOBOX", u"ab", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, 10, 10, 200, 150, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(101)), nullptr, nullptr);
  EXPECT_EQ(EditSel(fresh), std::make_pair(DWORD{2}, DWORD{2}));
  Type(fresh, u"c");
  EXPECT_EQ(Text(fresh), u"abc");
  HWND combo = Make(u"COMBOBOX", CBS_DROPDOWN | CBS_SORT);
  for (const char16_t* item : {u"Washer", u"bolt M12", u"Bolt"})
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  // A selected item shows its whole text selected; typing replaces it.
  SendMessageW(combo, CB_SETCURSEL, 1, 0);
  EXPECT_EQ(EditSel(combo), std::make_pair(DWORD{0}, DWORD{8}));
  SetFocus(combo);
  ClearHeard();
  Type(combo, u"wa");
  EXPECT_EQ(Text(combo), u"wa");
  EXPECT_EQ(EditSel(combo), std::make_pair(DWORD{2}, DWORD{2}));
  EXPECT_EQ(Codes(), (std::vector<UINT>{CBN_EDITUPDATE, CBN_EDITCHANGE, CBN_EDITUPDATE, CBN_EDITCHANGE}));
  // -1 as the end runs to the end; -1 as the start takes the selection away.
  SendMessageW(combo, CB_SETEDITSEL, 0, MAKELONG(1, static_cast<WORD>(-1)));
  EXPECT_EQ(EditSel(combo), std::make_pair(DWORD{1}, DWORD{2}));
  Key(combo, VK_BACK);
  EXPECT_EQ(Text(combo), u"w");
  Key(combo, VK_BACK);
  EXPECT_EQ(Text(combo), u"");
  SetWindowTextW(combo, u"nut");
  EXPECT_EQ(EditSel(combo), std::make_pair(DWORD{3}, DWORD{3}));
  Key(combo, VK_HOME);
  Key(combo, VK_DELETE);
  EXPECT_EQ(Text(combo), u"ut");
  Type(combo, u"N");
  EXPECT_EQ(Text(combo), u"Nut");
  SendMessageW(combo, CB_SETEDITSEL, 0, MAKELONG(static_cast<WORD>(-1), 0));
  EXPECT_EQ(EditSel(combo), std::make_pair(DWORD{1}, DWORD{1}));
}

TEST_F(EditorInputTest, SortedInsertKeepsTheSelectionOnItsItem) {
  HWND combo = Make(u"COMBOBOX", CBS_DROPDOWNLIST | CBS_SORT);
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Nut"));
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
  EXPECT_EQ(SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Bolt")), 0);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Washer")), 2);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(Text(combo), u"Nut");
}

// F4, Alt+Down and (with the extended interface) Down open the list; F4 and Enter close it; a
// click on a drop-down list toggles it; losing the focus closes it before CBN_KILLFOCUS.
TEST_F(EditorInputTest, TheUserOpensAndClosesTheList) {
  HWND combo = Make(u"COMBOBOX", CBS_DROPDOWNLIST);
  for (const char16_t* item : {u"a", u"b", u"c"})
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
  SetFocus(combo);
  ClearHeard();
  Key(combo, VK_F4);
  EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
  Key(combo, VK_DOWN);
  Key(combo, VK_F4);
  EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(Codes(), (std::vector<UINT>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_CLOSEUP}));
  Key(combo, VK_DOWN, 4);
  EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
  Key(combo, VK_RETURN);
  EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
  SendMessageW(combo, CB_SETEXTENDEDUI, TRUE, 0);
  Key(combo, VK_DOWN);
  EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1); // opening moved nothing
  ClearHeard();
  SetFocus(parent);
  EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(Codes(), (std::vector<UINT>{CBN_CLOSEUP, CBN_KILLFOCUS}));
  kywin::QueueUi({kywin::UiKind::Click, On(combo), {}, 0, 0});
  kywin::PumpUi();
  EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
  kywin::QueueUi({kywin::UiKind::Click, On(combo), {}, 0, 0});
  kywin::PumpUi();
  EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
}

// An open list takes Enter from the dialog: the dialog's default button is not pressed.
TEST_F(EditorInputTest, AnOpenListKeepsEnterFromTheDialog) {
  HWND combo = Make(u"COMBOBOX", CBS_DROPDOWNLIST);
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"a"));
  SetFocus(combo);
  SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
  MSG m{combo, WM_KEYDOWN, VK_RETURN, 1, 0, {0, 0}};
  EXPECT_TRUE(SendMessageW(combo, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&m)) & DLGC_WANTMESSAGE);
  SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
  EXPECT_FALSE(SendMessageW(combo, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&m)) & DLGC_WANTMESSAGE);
}

} // namespace
