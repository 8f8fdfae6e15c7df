// The tool-bar helpers of the pipe dialogs on a bar of the layer: state bits by command,
// unknown commands, separators that grow the bar in place (and one the bar refuses), the
// transparency property and the plug-in's message box.

#include "Pipe2DDialogTestUtil.h"

#include "Pipe2DDlg/ToolbarButtons.h"

#include <vector>

namespace {

using namespace p2dtest;

// Control id the placeholder is created with. CreateToolbarInPlace is given this number, not a
// window handle, to find where the bar goes.
constexpr int kPlace = 4001;

// Gives each test a fresh parent window, a placeholder at (30, 40) and a bar of three enabled
// buttons with commands 100, 101 and 102 at positions 0, 1 and 2.
class ToolbarButtons : public Pipe2DDialogHost {
protected:
  void SetUp() override {
    Pipe2DDialogHost::SetUp();
    parent = ::CreateWindowExW(0, u"STATIC", u"", WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    // For a WS_CHILD window the menu argument carries the control id, hence the cast of kPlace.
    place = ::CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 30, 40, 100, 20, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(kPlace)), nullptr, nullptr);
    images = ImageList_Create(16, 15, ILC_COLOR24 | ILC_MASK, 3, 0);
    TBBUTTON buttons[3] = {};
    for (int i = 0; i < 3; ++i) {
      buttons[i].iBitmap = i;
      buttons[i].idCommand = 100 + i;
      buttons[i].fsState = TBSTATE_ENABLED;
    }
    bar = CreateToolbarInPlace(parent, buttons, 3, kPlace, images, nullptr);
    ASSERT_NE(bar, nullptr);
  }
  // Destroying the parent also destroys its children, the placeholder and the bar. The image list
  // goes after them, because a tool bar does not free the list it draws from.
  void TearDown() override {
    ::DestroyWindow(parent);
    ImageList_Destroy(images);
    Pipe2DDialogHost::TearDown();
  }
  // Only meaningful for a command the bar has: TB_GETSTATE answers -1 for an unknown one, which
  // the cast would turn into 255.
  BYTE State(int command) const { return static_cast<BYTE>(::SendMessageW(bar, TB_GETSTATE, command, 0)); }
  // The rectangle is relative to the parent, so it compares directly with the position the
  // placeholder was created at.
  RECT Where() const {
    RECT r{};
    GetChildRect(parent, bar, &r);
    return r;
  }

  HWND parent = nullptr;
  HWND place = nullptr;
  HWND bar = nullptr;
  HIMAGELIST images = nullptr;
};

TEST_F(ToolbarButtons, MadeInPlaceOfThePlaceholder) {
  const RECT r = Where();
  EXPECT_EQ(r.left, 30);
  EXPECT_EQ(r.top, 40);
  EXPECT_TRUE(::IsWindowVisible(bar));
  // The placeholder is hidden but still exists, which lets the grid test below show it and build
  // on it again.
  EXPECT_FALSE(::IsWindowVisible(place));
  EXPECT_EQ(GetToolbarButtonCount(bar), 3);
  TBBUTTON b{};
  ASSERT_TRUE(GetToolbarButtonByIndex(bar, 2, &b));
  EXPECT_EQ(b.idCommand, 102);
  // Nothing without buttons, images or placeholder.
  TBBUTTON one{};
  EXPECT_EQ(CreateToolbarInPlace(parent, &one, 0, kPlace, images, nullptr), nullptr);
  EXPECT_EQ(CreateToolbarInPlace(parent, &one, 1, kPlace, nullptr, nullptr), nullptr);
  EXPECT_EQ(CreateToolbarInPlace(parent, &one, 1, 4999, images, nullptr), nullptr);
}

// The bar is sized to the grid its buttons form: a wrapped button ends a row.
TEST_F(ToolbarButtons, SizedToTheGridOfItsRows) {
  // The columns are those of the longest row. In the third case the wrap on button 2 leaves 2
  // buttons in the first row and 3 in the second, so the grid is 3 by 2.
  struct Row {
    const char* name;
    std::vector<BYTE> states; // one per button
    int columns, rows;
  };
  const Row rows[] = {
      {"one button", {TBSTATE_ENABLED}, 1, 1},
      {"three in a row", {TBSTATE_ENABLED, TBSTATE_ENABLED, TBSTATE_ENABLED}, 3, 1},
      {"1, 2 (wrap), 3, 4, 5",
       {TBSTATE_ENABLED, TBSTATE_ENABLED | TBSTATE_WRAP, TBSTATE_ENABLED, TBSTATE_ENABLED, TBSTATE_ENABLED},
       3,
       2},
      {"two rows of two", {TBSTATE_ENABLED, TBSTATE_ENABLED | TBSTATE_WRAP, TBSTATE_ENABLED, TBSTATE_ENABLED}, 2, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Sizing the vector zero-fills the buttons, so the fields not set below, such as the style,
    // stay 0.
    std::vector<TBBUTTON> buttons(row.states.size());
    for (size_t i = 0; i < buttons.size(); ++i) {
      buttons[i].iBitmap = static_cast<int>(i);
      buttons[i].idCommand = 200 + static_cast<int>(i);
      buttons[i].fsState = row.states[i];
    }
    ::ShowWindow(place, SW_SHOW);
    // A second bar beside the fixture's own, made from the same placeholder and destroyed at the
    // end of each round.
    const HWND grid =
        CreateToolbarInPlace(parent, buttons.data(), static_cast<int>(buttons.size()), kPlace, images, nullptr);
    ASSERT_NE(grid, nullptr);
    RECT item{}, r{};
    // The first button serves as the unit cell, so the expected size follows from the layer's own
    // button size instead of fixed pixels.
    ASSERT_TRUE(::SendMessageW(grid, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item)));
    GetChildRect(parent, grid, &r);
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(r.right - r.left, row.columns * (item.right - item.left));
    EXPECT_EQ(r.bottom - r.top, row.rows * (item.bottom - item.top));
    // Without this, a zero-wide button would let the width check pass as 0 == 0.
    EXPECT_GT(item.right - item.left, 0);
    ::DestroyWindow(grid);
  }
}

TEST_F(ToolbarButtons, StateBitsByCommand) {
  // A checked, disabled button unchecked: it stays disabled.
  ::SendMessageW(bar, TB_SETSTATE, 101, MAKELPARAM(TBSTATE_CHECKED | TBSTATE_WRAP, 0));
  EXPECT_TRUE(IsToolbarButtonChecked(bar, 101));
  EXPECT_TRUE(SetToolbarButtonChecked(bar, 101, false));
  // Only the check bit is gone: the wrap bit survives and the enabled bit has not been added.
  EXPECT_EQ(State(101), TBSTATE_WRAP);
  EXPECT_FALSE(IsToolbarButtonChecked(bar, 101));
  // An enabled button checked stays enabled; disabling it keeps the check.
  EXPECT_TRUE(SetToolbarButtonChecked(bar, 100, true));
  EXPECT_EQ(State(100), TBSTATE_ENABLED | TBSTATE_CHECKED);
  EXPECT_TRUE(SetToolbarButtonEnabled(bar, 100, false));
  EXPECT_EQ(State(100), TBSTATE_CHECKED);
  // Picture and command id.
  EXPECT_TRUE(SetToolbarButtonImage(bar, 102, 7));
  TBBUTTON b{};
  ASSERT_TRUE(GetToolbarButtonByIndex(bar, 2, &b));
  EXPECT_EQ(b.iBitmap, 7);
  // This helper takes a position, unlike the others here that take a command: button 2 changes its
  // id from 102 to 555.
  EXPECT_TRUE(SetToolbarButtonCommandId(bar, 2, 555));
  EXPECT_EQ(::SendMessageW(bar, TB_COMMANDTOINDEX, 555, 0), 2);
}

TEST_F(ToolbarButtons, UnknownCommand) {
  // An unknown command reads as checked. TB_GETSTATE answers -1 for it, and -1 has every bit set,
  // so a true result does not prove that the button exists.
  EXPECT_TRUE(IsToolbarButtonChecked(bar, 999));
  EXPECT_FALSE(SetToolbarButtonEnabled(bar, 999, true));
  EXPECT_FALSE(SetToolbarButtonChecked(bar, 999, false));
  EXPECT_FALSE(SetToolbarButtonImage(bar, 999, 1));
  // Position 9 is past the three buttons.
  EXPECT_FALSE(SetToolbarButtonCommandId(bar, 9, 1));
}

TEST_F(ToolbarButtons, SeparatorWidensTheBarInPlace) {
  const RECT before = Where();
  // Position 1 puts the separator between commands 100 and 101 and raises the count to 4.
  ASSERT_TRUE(InsertToolbarSeparator(bar, 1));
  const RECT after = Where();
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
  // The layer draws a separator 8 wide.
  EXPECT_EQ(after.right - after.left, before.right - before.left + 8);
  EXPECT_TRUE(::IsWindowVisible(bar));
  TBBUTTON b{};
  ASSERT_TRUE(GetToolbarButtonByIndex(bar, 1, &b));
  EXPECT_EQ(b.fsStyle, TBSTYLE_SEP);
  EXPECT_EQ(GetToolbarButtonCount(bar), 4);
}

WNDPROC gBarProc = nullptr;
// Refuses just the ANSI insert message and passes everything else on, so the bar still answers
// size, state and count queries normally.
LRESULT CALLBACK RefusingBar(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == TB_INSERTBUTTONA)
    return FALSE;
  return ::CallWindowProcW(gBarProc, hwnd, msg, wParam, lParam);
}

TEST_F(ToolbarButtons, ARefusedSeparatorLeavesTheBarWhereItStood) {
  const RECT before = Where();
  // The old procedure is kept both for forwarding and for putting back after the call.
  gBarProc =
      reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RefusingBar)));
  EXPECT_FALSE(InsertToolbarSeparator(bar, 1));
  ::SetWindowLongPtrW(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gBarProc));
  const RECT after = Where();
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
  // The right edge shows that no room for the separator was left behind.
  EXPECT_EQ(after.right, before.right);
  EXPECT_TRUE(::IsWindowVisible(bar));
  EXPECT_EQ(GetToolbarButtonCount(bar), 3);
}

TEST_F(ToolbarButtons, TransparencyIsProperty259) {
  KyrEntityGeometry geometry;
  // Starts at a value neither setting produces, so a property that was not written cannot pass for
  // 0 or 100.
  int value = -1;
  SetGeometryTransparency(geometry, true);
  ASSERT_TRUE(geometry.getIProperty(259, &value));
  EXPECT_EQ(value, 100);
  SetGeometryTransparency(geometry, false);
  ASSERT_TRUE(geometry.getIProperty(259, &value));
  EXPECT_EQ(value, 0);
}

std::vector<BOOL> gEnables;
WNDPROC gMainProc = nullptr;
// Records the wParam of each WM_ENABLE, FALSE for disabling and TRUE for enabling, then lets the
// main window handle it.
LRESULT CALLBACK WatchedMain(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ENABLE)
    gEnables.push_back(static_cast<BOOL>(wParam));
  return ::CallWindowProcW(gMainProc, hwnd, msg, wParam, lParam);
}

TEST_F(ToolbarButtons, MessageBoxDisablesTheMainWindowWhileOpen) {
  const HWND main = gpKyContext->getMainWindow();
  ASSERT_NE(main, nullptr);
  gEnables.clear();
  gMainProc =
      reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(main, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WatchedMain)));
  // The answer is queued first because the call below returns only once the box is answered.
  kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDNO);
  EXPECT_EQ(ShowProductMessageBox(parent, u"Sure?", MB_YESNO), IDNO);
  ::SetWindowLongPtrW(main, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gMainProc));
  // Exactly one disable followed by one enable. Checking the final state alone would also pass if
  // the window had never been disabled.
  EXPECT_EQ(gEnables, (std::vector<BOOL>{FALSE, TRUE}));
  EXPECT_TRUE(::IsWindowEnabled(main));
  const std::vector<kywin::MessageBoxCall> boxes = kywin::MessageBoxLog();
  ASSERT_FALSE(boxes.empty());
  // The last entry is the box just shown, whatever the log held before. Its owner is the window
  // passed in, not the main window that was disabled.
  EXPECT_EQ(boxes.back().caption, u"Velmara");
  EXPECT_EQ(boxes.back().owner, parent);
}

TEST_F(ToolbarButtons, TooltipTextIsTheStringOfTheCommand) {
  NMTTDISPINFOW request{};
  // A tooltip request names its button by command id in idFrom. The second request leaves it 0 and
  // gets 0 back.
  request.hdr.idFrom = ID_P2D_DISTANCE;
  EXPECT_EQ(LoadToolTipText(&request), 1);
  EXPECT_EQ(std::u16string(request.lpszText), u"Object parallel alignment by distance");
  NMTTDISPINFOW none{};
  EXPECT_EQ(LoadToolTipText(&none), 0);
  FreeToolTipText();
}

} // namespace
