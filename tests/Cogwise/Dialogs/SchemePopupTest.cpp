// The scheme picture popup: which picture each command chooses, that closing it without a choice
// answers -1, its size from its tool bar and where it opens; and the edit menu's class face.
#include "Dialogs/StandardMenu.h"
#include "Dialogs/dlgToolBar.h"

#include <kymfc/testing.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

class SchemePopup : public ::testing::Test {
protected:
  void SetUp() override { kywin::ResetAll(); }
  void TearDown() override {
    AfxUnlockTempMaps();
    EXPECT_EQ(kymfc::Live(), kymfc::LiveObjects{});
    EXPECT_EQ(kywin::Live(), kywin::LiveCounts{});
    kywin::ResetAll();
  }
  static void ClickPicture(UINT command) {
    kywin::UiAction a{kywin::UiKind::Click, {IDD_SCHEME_POPUP, 0, static_cast<int>(command), nullptr}, u"", 0, 0};
    kywin::QueueUi(a);
  }
};

TEST_F(SchemePopup, EachCommandChoosesItsPicture) {
  struct Case {
    UINT command;
    int scheme;
  } cases[] = {
      {35100, 0},  {35101, 1},  {35102, 2},  {35103, 3},     {35104, 4}, {35105, 0}, {35106, 1},
      {35107, 2},  {35108, 3},  {35109, 4},  {35110, 5},     {35111, 6}, {35112, 7}, {35113, 8},
      {35099, -1}, {35114, -1}, {35000, -1}, {IDCANCEL, -1}, {0, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CdlgToolBar::SchemeOfCommand(c.command), c.scheme) << c.command;
}

TEST_F(SchemePopup, TheUserChoosesOrClosesWithoutAChoice) {
  struct Case {
    const char* name;
    int kind;
    std::function<void()> user;
    INT_PTR result;
  } cases[] = {
      {"spur: the third picture", kSpurSchemes, [] { ClickPicture(35107); }, 2},
      {"spur: the ninth picture", kSpurSchemes, [] { ClickPicture(35113); }, 8},
      {"bevel: the fifth picture", kBevelSchemes, [] { ClickPicture(35104); }, 4},
      {"Esc", kSpurSchemes,
       [] {
         kywin::QueueUi({kywin::UiKind::Key, {IDD_SCHEME_POPUP, 0, 0, nullptr}, u"", VK_ESCAPE, 0});
       },
       -1},
      {"the close box", kBevelSchemes,
       [] {
         kywin::QueueUi({kywin::UiKind::Close, {IDD_SCHEME_POPUP, 0, 0, nullptr}, u"", 0, 0});
       },
       -1},
      {"input runs out", kSpurSchemes, [] {}, -1},
      {"a kind without pictures", 3, [] {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CdlgToolBar popup(c.kind, nullptr, TRUE, 0, 0);
    c.user();
    EXPECT_EQ(popup.DoModal(), c.result);
    EXPECT_EQ(kywin::Live().windows, 0);
    EXPECT_EQ(kywin::Live().imageLists, 0);
    kywin::TakeLeftoverUi();
  }
}

// The popup as it shows: its size and place once it is on the screen, and its tool bar's size.
class MeasuredPopup : public CdlgToolBar {
public:
  using CdlgToolBar::CdlgToolBar;
  CRect window;
  CRect bar;

protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_KICKIDLE && window.IsRectEmpty() && IsWindowVisible()) {
      GetWindowRect(&window);
      if (m_wndToolBar.GetSafeHwnd())
        m_wndToolBar.GetWindowRect(&bar);
    }
    return CdlgToolBar::WindowProc(message, wParam, lParam);
  }
};

TEST_F(SchemePopup, ThePopupTakesItsToolBarsSizeAndOpensWhereItIsTold) {
  const POINT cursor = kywin::GetScreen().cursor;
  struct Case {
    int kind;
    BOOL centred;
    CSize bar; // three rows of three 45x60 pictures, or one row of five 75x60, each button 7x6 larger
    CPoint topLeft;
  } cases[] = {
      {kSpurSchemes, FALSE, CSize(3 * 52, 3 * 66), CPoint(100, 120)},
      {kBevelSchemes, FALSE, CSize(5 * 82, 66), CPoint(30, 40)},
      {kSpurSchemes, TRUE, CSize(3 * 52, 3 * 66), CPoint(cursor.x - (3 * 52 + 6) / 2, cursor.y - (3 * 66 + 6) / 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    MeasuredPopup popup(c.kind, nullptr, c.centred, c.topLeft.x, c.topLeft.y);
    popup.DoModal();
    EXPECT_EQ(popup.bar.Width(), c.bar.cx);
    EXPECT_EQ(popup.bar.Height(), c.bar.cy);
    EXPECT_EQ(popup.window.Width(), c.bar.cx + 6);
    EXPECT_EQ(popup.window.Height(), c.bar.cy + 6);
    // Centred: where the template put it, on the mouse.
    EXPECT_NEAR(popup.window.left, c.topLeft.x, c.centred ? 1 : 0);
    EXPECT_NEAR(popup.window.top, c.topLeft.y, c.centred ? 1 : 0);
    kywin::TakeLeftoverUi();
  }
}

TEST_F(SchemePopup, TheStandardMenuClassWorksOnItsEdit) {
  CStandardMenu menu;
  ASSERT_TRUE(menu.CreateEditMenu());
  ASSERT_TRUE(menu.AddStandardValues());
  EXPECT_EQ(menu.GetMenuItemCount(), 11);
  HWND handle = CreateWindowExW(0, u"EDIT", u"7", WS_VISIBLE, 0, 0, 80, 20, nullptr, nullptr, nullptr, nullptr);
  CWnd* edit = CWnd::FromHandle(handle);
  menu.UpdateEditMenu(edit);
  EXPECT_NE(menu.GetMenuState(ID_EDITMENU_CUT, MF_BYCOMMAND) & MF_GRAYED, 0u);
  EXPECT_TRUE(menu.ChooseStandardValue(19003, edit));
  WCHAR text[16] = {};
  GetWindowTextW(handle, text, 16);
  EXPECT_EQ(std::u16string(text), u"2.25");
  EXPECT_TRUE(menu.ExecuteEditCommand(ID_EDITMENU_SELECTALL, edit));
  EXPECT_FALSE(menu.ExecuteEditCommand(IDOK, edit));
  DestroyWindow(handle);
  menu.DestroyMenu();
}

} // namespace
