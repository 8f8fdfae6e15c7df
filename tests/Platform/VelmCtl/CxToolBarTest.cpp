// CxToolBar: made in place of a placeholder from a tool-bar resource, its pictures (normal and
// disabled) from bitmap resources, placing itself, its button edits, where its commands and tip
// requests go, and failures that leave nothing behind; and the shared 16 x 16 pictures.

#include <CommonImageLists.h>
#include <CxToolBar.h>

#include <kymfc/testing.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The resources of this program: the help bar (one button, "Contents") and a bar of the position
// editor's kind with its disabled pictures.
const WORD kHelpBar[] = {57670};
// Zeros are separators and use up no picture, so the nine entries hold seven commands. In order,
// 32775 has picture 0, 32783 has 1, 32777 has 2, 32778 has 3, 27760 has 4, 27761 has 5 and 57670
// has 6.
const WORD kEditorBar[] = {32775, 32783, 0, 32777, 32778, 0, 27760, 27761, 57670};
} // namespace

// The last number in each row must equal the length of the array it names, separators included:
// nine for the editor bar. The row of zeros ends the table.
KYWIN_TOOLBAR_TABLE = {
    {1033, 30033, 16, 15, kHelpBar, 1},
    {1033, 3008, 16, 15, kEditorBar, 9},
    {0, 0, 0, 0, nullptr, 0},
};
// Tool bars 30033 and 3008 have a bitmap under their own number, with one picture for each real
// button. 3013 has a bitmap only, since it serves as the disabled set for 3008. 4444 is in neither
// table, and the failure cases rely on that.
KYWIN_BITMAP_TABLE = {
    {1033, 30033, 1, 16, 15},
    {1033, 3008, 7, 16, 15},
    {1033, 3013, 7, 16, 15},
    {0, 0, 0, 0, 0},
};

namespace {

constexpr COLORREF kMask = RGB(192, 192, 192);

// The two STATIC controls are the placeholders: 9306 takes the help bar and 3003 the editor bar.
// Their sizes here differ from what a bar needs, so a matching size after Reposition shows that
// the placeholder was really resized.
const KyWinDialogItem kItems[] = {
    {u"STATIC", u"", 9306, WS_VISIBLE, 0, 4, 100, 10, 8, nullptr},
    {u"STATIC", u"", 3003, WS_VISIBLE, 0, 0, 0, 200, 10, nullptr},
    {u"BUTTON", u"OK", IDOK, WS_VISIBLE | WS_TABSTOP, 0, 210, 100, 40, 14, nullptr},
};
const KyWinDialogTemplate kDialog{WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 0, 260, 120, u"Bars", nullptr, 0, kItems,
                                  static_cast<int>(std::size(kItems))};

// Stands in for the owner of a bar. It records the commands and tip requests that arrive, so a
// test can check both that they came and that nothing else did.
class BarDialog : public CDialog {
public:
  // The cast picks the constructor that takes a resource number. A bare 0 would fit the one that
  // takes a name just as well, and the call would be ambiguous.
  BarDialog() : CDialog(static_cast<UINT>(0)) { m_lpszTemplateName = nullptr; }
  std::vector<UINT> commands;
  std::vector<UINT_PTR> tipsAsked;

protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    // OK and Cancel go on to CDialog so that the dialog's own closing still works. Any other
    // command is recorded and reported as handled.
    if (LOWORD(wParam) != IDOK && LOWORD(wParam) != IDCANCEL) {
      commands.push_back(LOWORD(wParam));
      return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
  }
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
    // The cast comes before the code is known. That holds because every notification begins with
    // an NMHDR, and nothing past hdr is read until the code has matched.
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
    if (info->hdr.code == TTN_NEEDTEXTW) {
      tipsAsked.push_back(info->hdr.idFrom);
      // The text is a literal, so it is still there when the tip is drawn after this handler has
      // returned.
      info->lpszText = const_cast<LPWSTR>(u"Contents");
      *pResult = 0;
      return TRUE;
    }
    return CDialog::OnNotify(wParam, lParam, pResult);
  }
};

SIZE SizeOf(CWnd* window) {
  CRect r;
  window->GetWindowRect(&r);
  return SIZE{r.Width(), r.Height()};
}

// The bar's buttons in order: their commands, 0 for a separator; and their pictures.
std::vector<UINT> Commands(CxToolBar& bar) {
  std::vector<UINT> out;
  for (int i = 0; i < bar.GetCount(); ++i)
    out.push_back((bar.GetButtonStyle(i) & TBBS_SEPARATOR) ? 0 : bar.GetItemID(i));
  return out;
}
// The command must be on the bar, because CommandToIndex answers -1 for one that is not. Starting
// image at -1 keeps an unfilled answer from passing for picture 0.
int ImageOf(CxToolBar& bar, UINT command) {
  UINT id = 0, style = 0;
  int image = -1;
  bar.GetButtonInfo(bar.CommandToIndex(command), id, style, image);
  return image;
}

class CxToolBarTest : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    ASSERT_TRUE(dlg.CreateIndirect(&kDialog));
    // Counted after the dialog and its controls exist, so a test that gets back to this number has
    // left no window of a bar behind.
    windows_ = kywin::Live().windows;
  }
  void TearDown() override {
    if (dlg.m_hWnd)
      dlg.DestroyWindow();
    // Wrappers handed out by calls such as GetDlgItem are temporary and must be released before
    // live objects are counted. The counts in turn are read before ResetAll starts the windows
    // layer afresh.
    AfxUnlockTempMaps();
    EXPECT_EQ(kymfc::Live(), kymfc::LiveObjects{});
    EXPECT_EQ(kywin::Live().windows, 0);
    kywin::ResetAll();
  }
  // Only queues the action; nothing reaches the bar until kywin::PumpUi runs. The button is named
  // by its command, not by its place.
  void Queue(kywin::UiKind kind, HWND bar, int command) {
    kywin::UiAction a;
    a.kind = kind;
    a.target.window = bar;
    a.target.toolbarCommand = command;
    kywin::QueueUi(a);
  }
  BarDialog dlg;
  int windows_ = 0;
};

TEST_F(CxToolBarTest, TheHelpBarSitsInItsPlaceholderAndSizesIt) {
  // Image lists are compared with this starting number: one more while the bar lives, since no
  // disabled set is asked for, and the same again once it is gone.
  const int lists = kywin::Live().imageLists;
  {
    // The inner block ends the bar's life without a DestroyWindow call, so the checks after it
    // show that the destructor alone gives up both the window and the pictures.
    CxToolBar bar;
    ASSERT_TRUE(bar.Create(&dlg, 9306, 30033));
    CWnd* placeholder = dlg.GetDlgItem(9306);
    EXPECT_EQ(bar.GetPlaceholder(), placeholder);
    // The bar is a child of the placeholder, not of the dialog, though it carries the same control
    // number.
    EXPECT_EQ(::GetParent(bar.m_hWnd), placeholder->m_hWnd);
    EXPECT_EQ(bar.GetDlgCtrlID(), 9306);
    EXPECT_EQ(Commands(bar), std::vector<UINT>{57670});
    ASSERT_TRUE(bar.LoadIDR(30033, kMask));
    EXPECT_EQ(bar.GetImages().GetImageCount(), 1);
    EXPECT_EQ(bar.GetDisabledImages().GetSafeHandle(), nullptr);
    EXPECT_EQ(bar.GetToolBarCtrl().GetImageList()->GetSafeHandle(), bar.GetImages().GetSafeHandle());
    bar.Reposition();
    // One button of a 16 x 15 picture: 16 + 7 by 15 + 7.
    EXPECT_EQ(bar.GetBarSize(), CSize(23, 22));
    EXPECT_EQ(SizeOf(placeholder).cx, 23);
    EXPECT_EQ(SizeOf(placeholder).cy, 22);
    CRect barRect, placeholderRect;
    bar.GetWindowRect(&barRect);
    placeholder->GetWindowRect(&placeholderRect);
    EXPECT_EQ(barRect, placeholderRect);
    EXPECT_EQ(kywin::Live().imageLists, lists + 1);
  }
  // The object takes its pictures with it.
  EXPECT_EQ(kywin::Live().imageLists, lists);
  EXPECT_EQ(kywin::Live().windows, windows_);
}

TEST_F(CxToolBarTest, FailuresLeaveNoWindowAndNoPictures) {
  const int lists = kywin::Live().imageLists;
  // The first two cases fail in Create and the last two in LoadIDR. In the very last one the
  // normal bitmap does load, so the list made from it must be given up when the disabled one is
  // missing.
  struct Case {
    const char* name;
    UINT placeholder, resource;
    bool created;
    UINT bitmap, disabled;
  } cases[] = {
      {"no such placeholder", 9999, 30033, false, 0, 0},
      {"no such tool-bar resource", 9306, 4444, false, 0, 0},
      {"no such bitmap", 3003, 3008, true, 4444, 0},
      {"no such disabled bitmap", 3003, 3008, true, 3008, 4444},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CxToolBar bar;
    // 3008 is a good bitmap, so the missing window is the only reason for this to fail.
    EXPECT_FALSE(bar.LoadIDR(3008, kMask)) << "no window yet";
    EXPECT_EQ(bar.Create(&dlg, c.placeholder, c.resource) != FALSE, c.created);
    if (!c.created) {
      EXPECT_EQ(bar.m_hWnd, nullptr);
      EXPECT_EQ(kywin::Live().windows, windows_);
      continue;
    }
    EXPECT_FALSE(bar.LoadIDR(c.bitmap, kMask, c.disabled, kMask));
    EXPECT_EQ(bar.GetImages().GetSafeHandle(), nullptr);
    EXPECT_EQ(bar.GetDisabledImages().GetSafeHandle(), nullptr);
    EXPECT_EQ(bar.GetToolBarCtrl().GetImageList(), nullptr);
    EXPECT_EQ(kywin::Live().imageLists, lists);
    bar.DestroyWindow();
  }
}

TEST_F(CxToolBarTest, TheEditorsBarTakesDisabledPicturesAndItsButtonsAreEdited) {
  CxToolBar bar;
  ASSERT_TRUE(bar.Create(&dlg, 3003, 3008));
  ASSERT_TRUE(bar.LoadIDR(3008, kMask, 3013, kMask));
  EXPECT_EQ(bar.GetImages().GetImageCount(), 7);
  EXPECT_EQ(bar.GetDisabledImages().GetImageCount(), 7);
  EXPECT_EQ(bar.GetToolBarCtrl().GetDisabledImageList()->GetSafeHandle(), bar.GetDisabledImages().GetSafeHandle());
  // Loading again replaces the pictures rather than adding lists.
  const int lists = kywin::Live().imageLists;
  // The baseline was taken with both lists already loaded, so an equal count means the old pair
  // was released when the new pair was made.
  ASSERT_TRUE(bar.LoadIDR(3008, kMask, 3013, kMask));
  EXPECT_EQ(kywin::Live().imageLists, lists);

  // Pictures follow the buttons in order, separators take none.
  EXPECT_EQ(ImageOf(bar, 27760), 4);
  EXPECT_EQ(ImageOf(bar, 27761), 5);
  // The auto-sort button shows the second picture: 27760 goes, 27761 takes its command.
  EXPECT_TRUE(bar.DeleteButton(27760));
  // The command left the bar with its button, so a second delete finds nothing.
  EXPECT_FALSE(bar.DeleteButton(27760));
  const int at = bar.CommandToIndex(27761);
  UINT id = 0, style = 0;
  int image = 0;
  // Style and picture are read first and written back unchanged, so only the command differs. The
  // button therefore keeps picture 5, although 27760 had picture 4 before.
  bar.GetButtonInfo(at, id, style, image);
  bar.SetButtonInfo(at, 27760, style, image);
  EXPECT_EQ(ImageOf(bar, 27760), 5);
  EXPECT_EQ(bar.CommandToIndex(27761), -1);
  // Moved just after another button, with its picture; the separator it left is deleted by place.
  EXPECT_TRUE(bar.MoveButton(32783, 32778));
  EXPECT_EQ(ImageOf(bar, 32783), 1);
  EXPECT_TRUE(bar.DeleteButtonAt(1));
  EXPECT_FALSE(bar.DeleteButtonAt(99));
  // An unknown command on either side fails the move, and the order checked next shows that the
  // bar was not disturbed.
  EXPECT_FALSE(bar.MoveButton(32783, 11111));
  EXPECT_FALSE(bar.MoveButton(11111, 32783));
  EXPECT_EQ(Commands(bar), (std::vector<UINT>{32775, 32777, 32778, 32783, 0, 27760, 57670}));

  // Enabled and checked states by command.
  CToolBarCtrl& ctrl = bar.GetToolBarCtrl();
  EXPECT_TRUE(ctrl.EnableButton(32777, FALSE));
  EXPECT_FALSE(ctrl.IsButtonEnabled(32777));
  EXPECT_TRUE(ctrl.CheckButton(27760, TRUE));
  EXPECT_TRUE(ctrl.IsButtonChecked(27760));
  EXPECT_EQ(ctrl.GetState(11111), -1);
  bar.DestroyWindow();
}

// The bar's parent is the placeholder, so clicks and tip requests have to be passed on by it
// before the dialog can hear them.
TEST_F(CxToolBarTest, ClicksAndTipRequestsReachTheDialog) {
  CxToolBar bar;
  ASSERT_TRUE(bar.Create(&dlg, 3003, 3008));
  ASSERT_TRUE(bar.LoadIDR(3008, kMask, 3013, kMask));
  bar.Reposition();
  bar.GetToolBarCtrl().EnableButton(32777, FALSE);
  // Taking the log here empties it of what the set-up wrote, so the search below sees only the
  // queued actions.
  kywin::TakeUiLog();
  Queue(kywin::UiKind::Click, bar.m_hWnd, 57670);
  Queue(kywin::UiKind::Click, bar.m_hWnd, 32777); // disabled: refused
  Queue(kywin::UiKind::Hover, bar.m_hWnd, 32775);
  kywin::PumpUi();
  EXPECT_EQ(dlg.commands, std::vector<UINT>{57670});
  EXPECT_EQ(dlg.tipsAsked, std::vector<UINT_PTR>{32775});
  bool refused = false, shown = false;
  for (const std::u16string& line : kywin::TakeUiLog()) {
    refused = refused || line.find(u"refused tb:32777") != std::u16string::npos;
    shown = shown || line.find(u"tooltip \"Contents\"") != std::u16string::npos;
  }
  EXPECT_TRUE(refused);
  EXPECT_TRUE(shown);
  bar.DestroyWindow();
}

TEST(CommonImageLists, BothListsHoldTheSameCountOf16By16PicturesAndAreMadeOnce) {
  // No fixture stands behind this test, so it clears the layer itself. The later check for exactly
  // two image lists depends on starting from none.
  kywin::ResetAll();
  HIMAGELIST normal = GetCommonImageList16x16();
  HIMAGELIST disabled = GetCommonImageListDisabled16x16();
  ASSERT_NE(normal, nullptr);
  ASSERT_NE(disabled, nullptr);
  EXPECT_NE(normal, disabled);
  for (HIMAGELIST list : {normal, disabled}) {
    EXPECT_EQ(ImageList_GetImageCount(list), kCommonImageCount);
    int cx = 0, cy = 0;
    ASSERT_TRUE(ImageList_GetIconSize(list, &cx, &cy));
    EXPECT_EQ(cx, 16);
    EXPECT_EQ(cy, 16);
  }
  // The pictures the dialogs take (17, 18, 99) are there.
  EXPECT_GT(ImageList_GetImageCount(normal), 99);
  EXPECT_EQ(GetCommonImageList16x16(), normal);
  EXPECT_EQ(GetCommonImageListDisabled16x16(), disabled);
  EXPECT_EQ(kywin::Live().imageLists, 2);
  kywin::ResetAll(); // the windows layer starts again: the lists are made anew
  // The handles taken before the reset no longer count. The getter must notice that and build a
  // full list again instead of returning the one it remembered.
  HIMAGELIST again = GetCommonImageList16x16();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(ImageList_GetImageCount(again), kCommonImageCount);
  kywin::ResetAll();
}

} // namespace
