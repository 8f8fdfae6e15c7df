// The dialogs' tool bars: their sizes for button counts, separators and row breaks, the shared
// image list, where commands go, and failures that leave nothing behind.
#include "Resources/CogwiseBitmaps.h"
#include "Dialogs/DialogToolbar.h"

#include <kymfc/testing.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Two placeholders, so that a test can hold two tool bars at once; a bar takes over the size of
// the one it is built in, whatever the units given here.
const KyWinDialogItem kItems[] = {
    // Placeholders: visible, but with nothing to show of their own.
    {u"STATIC", u"", 1437, WS_VISIBLE, 0, 10, 10, 20, 10, nullptr},
    {u"STATIC", u"", 1343, WS_VISIBLE, 0, 10, 30, 20, 10, nullptr},
};
const KyWinDialogTemplate kDialog = {WS_POPUP | WS_CAPTION, 0, 0, 0, 300, 200, u"Tool bars", nullptr, 0, kItems, 2};

// The last command id that reached the dialog, and 0 while none has; Proc writes it.
UINT gCommand = 0;
// Returns true for WM_INITDIALOG alone, which leaves the first focus to the dialog manager; a
// command is noted but still reported as not handled.
INT_PTR CALLBACK Proc(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND)
    gCommand = LOWORD(wParam);
  return message == WM_INITDIALOG;
}

// The outer size in pixels, borders included, so a placeholder and the tool bar inside it can be
// compared directly.
SIZE Size(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

class DialogToolbar : public ::testing::Test {
protected:
  // ResetAll comes first because it would undo any window made before it. The shared images are
  // dropped so that a test builds its own list. The command is cleared after the dialog exists, so
  // nothing sent during its creation counts.
  void SetUp() override {
    kywin::ResetAll();
    FreeSharedToolbarImages();
    dialog_ = CreateDialogIndirectParamW(nullptr, &kDialog, nullptr, Proc, 0);
    gCommand = 0;
  }
  // The order matters: the window goes first, then the shared images, then the temporary CWnd
  // objects made by FromHandle. Only after these three can the live counts be compared with empty
  // ones.
  void TearDown() override {
    DestroyWindow(dialog_);
    FreeSharedToolbarImages();
    AfxUnlockTempMaps();
    EXPECT_EQ(kymfc::Live(), kymfc::LiveObjects{});
    EXPECT_EQ(kywin::Live(), kywin::LiveCounts{});
    kywin::ResetAll();
  }
  // FromHandle returns a temporary wrapper that the map owns, so take it afresh for each call and
  // never delete it.
  CWnd* Dialog() const { return CWnd::FromHandle(dialog_); }
  HWND dialog_ = nullptr;
};

TEST_F(DialogToolbar, ThePlaceholderTakesTheToolBarsSize) {
  // Nine entries, enough for the longest case; the shorter cases pass the same array with a
  // smaller count.
  const int images[] = {0, 0, 1, 2, 3, 4, 5, 6, 7};
  struct Case {
    const char* name;
    std::vector<UINT> commands;
    std::vector<DWORD> extra;
    UINT bitmap; // 0: the shared list
    // A shared image is 16 x 15, so a button is 23 x 21 and two of them with a separator are 54
    // wide. The spur pictures of 45 x 60 give buttons of 52 x 66, three by three: 156 x 198.
    // TBBS_WRAPPED on the third and the sixth button ends a row.
    SIZE size;   // worked out by hand: button = image + (7, 6), separator 8 wide
  } cases[] = {
      {"no buttons", {}, {}, 0, {0, 0}},
      {"one button", {35000}, {}, 0, {23, 21}},
      {"three buttons", {35000, 35016, 35017}, {}, 0, {69, 21}},
      {"a separator between", {35000, 0, 35016}, {}, 0, {23 + 8 + 23, 21}},
      {"spur schemes, three rows of three",
       {35105, 35106, 35107, 35108, 35109, 35110, 35111, 35112, 35113},
       {0, 0, TBBS_WRAPPED, 0, 0, TBBS_WRAPPED, 0, 0, 0},
       IDB_SPUR_SCHEMES,
       {3 * (45 + 7), 3 * (60 + 6)}},
      {"bevel schemes, one row", {35100, 35101, 35102, 35103, 35104}, {}, IDB_BEVEL_SCHEMES, {5 * (75 + 7), 60 + 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The plug-in's picture strips: as many pictures as their width holds.
    CImageList own;
    // The list is declared before the bar and so outlives it; the tool bar may draw from it until
    // it is destroyed.
    if (c.bitmap) {
      const int width = c.bitmap == IDB_SPUR_SCHEMES ? 45 : 75;
      ASSERT_TRUE(own.Create(c.bitmap, width, 1, RGB(0xC0, 0xC0, 0xC0)));
      EXPECT_EQ(own.GetImageCount(), c.bitmap == IDB_SPUR_SCHEMES ? 9 : 5);
    }
    CImageList* ownList = c.bitmap ? &own : nullptr;
    CToolBar bar;
    // The count takes in the separators, which are commands of 0. A case without extra styles
    // passes null instead of an empty array.
    ASSERT_TRUE(CreateDialogToolbar(bar, Dialog(), 1437, static_cast<int>(c.commands.size()), images, c.commands.data(),
                                    c.extra.empty() ? nullptr : c.extra.data(), ownList));
    HWND toolbar = bar.GetSafeHwnd();
    // The bar is a child of the placeholder, not of the dialog, so its commands have one window
    // more to pass on their way up.
    EXPECT_EQ(GetParent(toolbar), GetDlgItem(dialog_, 1437));
    EXPECT_EQ(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0), static_cast<LRESULT>(c.commands.size()));
    EXPECT_EQ(Size(GetDlgItem(dialog_, 1437)).cx, c.size.cx);
    EXPECT_EQ(Size(GetDlgItem(dialog_, 1437)).cy, c.size.cy);
    EXPECT_EQ(Size(toolbar).cx, c.size.cx);
    EXPECT_EQ(Size(toolbar).cy, c.size.cy);
    // Every case uses placeholder 1437, so the bar must be gone before the next one is built.
    bar.DestroyWindow();
  }
}

TEST_F(DialogToolbar, TheSharedListHoldsFourteenImagesAndIsBuiltOnce) {
  HIMAGELIST shared = SharedToolbarImages();
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(ImageList_GetImageCount(shared), 14);
  int cx = 0, cy = 0;
  ImageList_GetIconSize(shared, &cx, &cy);
  EXPECT_EQ(cx, 16);
  EXPECT_EQ(cy, 15);
  // A second call gives the same handle instead of building another list.
  EXPECT_EQ(SharedToolbarImages(), shared);
  CToolBar a, b;
  ASSERT_TRUE(CreateSingleButtonToolbar(a, Dialog(), 1437, kImageHelp, 35000, nullptr));
  ASSERT_TRUE(CreateSingleButtonToolbar(b, Dialog(), 1343, kImageReport, 35001, nullptr));
  EXPECT_EQ(reinterpret_cast<HIMAGELIST>(a.SendMessage(TB_GETIMAGELIST, 0, 0)), shared);
  EXPECT_EQ(reinterpret_cast<HIMAGELIST>(b.SendMessage(TB_GETIMAGELIST, 0, 0)), shared);
  // Two bars are alive and still there is one list: neither made a copy.
  EXPECT_EQ(kywin::Live().imageLists, 1);
  FreeSharedToolbarImages(); // the plug-in's unload
  EXPECT_EQ(kywin::Live().imageLists, 0);
}

TEST_F(DialogToolbar, ACommandOfTheToolBarReachesTheDialog) {
  CToolBar bar;
  // The button's command starts at the placeholder, a plain STATIC, and must be handed on before
  // Proc can see it.
  ASSERT_TRUE(CreateSingleButtonToolbar(bar, Dialog(), 1437, kImageHelp, 35000, nullptr));
  ShowWindow(dialog_, SW_SHOW);
  SetActiveWindow(dialog_);
  kywin::UiAction click{kywin::UiKind::Click, {}, u"", 0, 0};
  click.target.toolbarCommand = 35000; // the button on any tool bar of the active dialog
  kywin::QueueUi(click);
  // Queued actions wait until the pump runs, so the command can be checked only after this call.
  kywin::PumpUi();
  EXPECT_EQ(gCommand, 35000u);
}

TEST_F(DialogToolbar, AFailedBuildLeavesNoWindowBehind) {
  // Counted after SetUp, so the dialog and its two placeholders are part of the number.
  const int windows = kywin::Live().windows;
  const UINT command = 35000;
  const int image = 0;
  CToolBar bar;
  // Each call breaks one precondition: a placeholder that exists, a dialog, and arrays for a count
  // above zero. The bar must stay without a window after all three.
  EXPECT_FALSE(CreateDialogToolbar(bar, Dialog(), 9999, 1, &image, &command, nullptr, nullptr)); // no placeholder
  EXPECT_FALSE(CreateDialogToolbar(bar, nullptr, 1437, 1, &image, &command, nullptr, nullptr));
  EXPECT_FALSE(CreateDialogToolbar(bar, Dialog(), 1437, 1, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(bar.GetSafeHwnd(), nullptr);
  EXPECT_EQ(kywin::Live().windows, windows);
}

} // namespace
