// The fitting preview window on the headless layer: its size before and after a wizard set the
// minimum size, the host image view it attaches and feeds, and whom it tells that it closed.
#include "RouteDlg/FittingPreviewWindow.h"

#include "RouteDlg/RoutePageMetrics.h"
#include "resource.h"

#include <KyPreviewView.h>
#include <KyTypHost.h>
#include <KyTypHostParts.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The window the preview notifies: counts what it is sent.
std::vector<std::pair<WPARAM, LPARAM>> gClosed;

// Recording both parameters lets a test check that the notice carries zeros. Each message still
// goes on to DefWindowProcW, which also answers the creation messages; without that the window
// could not be made.
LRESULT CALLBACK NotifyProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ROUTE_PREVIEW_CLOSED)
    gClosed.emplace_back(wParam, lParam);
  return DefWindowProcW(window, msg, wParam, lParam);
}

class FittingPreviewTest : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::TakeLeftoverUi(); // no layer reset: the page suite keeps its debug monitor window
    kytyp::ResetHost();
    ResetRoutePageMetrics();
    gClosed.clear();
    WNDCLASSW wc{};
    wc.lpfnWndProc = NotifyProc;
    wc.lpszClassName = u"FittingPreviewNotify";
    // The result is not looked at: once the class is registered, a further call with the same name
    // fails and windows go on using the first registration, which has the same procedure.
    RegisterClassW(&wc);
    owner = kytyp::HostMainWindow();
    // Made without WS_VISIBLE, so the notified window starts hidden; a test that wants it visible
    // has to call ShowWindow itself.
    notify =
        CreateWindowExW(0, u"FittingPreviewNotify", u"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    // The preview goes before the window it was told to notify, so it is never left holding the
    // handle of a destroyed one.
    preview.reset();
    DestroyWindow(notify);
    kywin::TakeLeftoverUi();
  }
  // A failing ASSERT leaves only this helper, not the calling test. Tests that open more than once
  // reset the old preview first, as make_unique would otherwise build the new object while the old
  // one still lives.
  void Open() {
    preview = std::make_unique<FittingPreviewWindow>();
    ASSERT_EQ(preview->Create(owner, notify), 0);
    ASSERT_TRUE(preview->m_hWnd);
  }
  std::vector<std::string> Calls(const std::string& prefix) {
    std::vector<std::string> calls;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The recorded calls keep their order, which the exact list comparisons rely on.
    for (const kytyp::HostCall& call : kytyp::HostCalls())
      if (call.call.rfind(prefix, 0) == 0)
        calls.push_back(kytyp::FormatHostCall(call));
    return calls;
  }
  // Works for both rectangles, because a client rectangle starts at 0, 0 while a window rectangle
  // is in screen coordinates.
  static SIZE SizeOf(HWND window, bool client) {
    RECT r{};
    client ? GetClientRect(window, &r) : GetWindowRect(window, &r);
    return {r.right - r.left, r.bottom - r.top};
  }

  HWND owner = nullptr;
  HWND notify = nullptr;
  std::unique_ptr<FittingPreviewWindow> preview;
};

TEST_F(FittingPreviewTest, OpensSquareOfTheWizardsMinimumHeight) {
  struct Case {
    int minWidth, minHeight; // 0: no wizard ran
    int side;
  };
  // The second width, 310, differs from the height so that a square taken from the wrong side
  // would show. The case without a wizard has to come first, since a size once set stays until
  // SetUp resets the metrics.
  const Case cases[] = {{0, 0, 200}, {310, 260, 260}};
  for (const Case& c : cases) {
    if (c.minHeight)
      SetRoutePageMinimumSize(c.minWidth, c.minHeight);
    Open();
    const SIZE window = SizeOf(preview->m_hWnd, false);
    EXPECT_EQ(window.cx, c.side);
    EXPECT_EQ(window.cy, c.side);
    EXPECT_FALSE(IsWindowVisible(preview->m_hWnd)); // the page shows it
    WCHAR caption[32] = {};
    GetWindowTextW(preview->m_hWnd, caption, 32);
    EXPECT_EQ(std::u16string(caption), u"Preview");
    // The picture: the client area less the double margin, sunken, centred, a bitmap.
    const SIZE client = SizeOf(preview->m_hWnd, true);
    const SIZE picture = SizeOf(preview->m_hPicture, false);
    EXPECT_EQ(picture.cx, client.cx - 8);
    EXPECT_EQ(picture.cy, client.cy - 8);
    const LONG_PTR style = GetWindowLongPtrW(preview->m_hPicture, GWL_STYLE);
    // The whole style is compared, not a mask, so one additional bit fails the test as well.
    EXPECT_EQ(style, static_cast<LONG_PTR>(WS_CHILD | WS_VISIBLE | SS_SUNKEN | SS_CENTERIMAGE | SS_BITMAP));
    preview.reset();
  }
}

TEST_F(FittingPreviewTest, AttachesTheImageViewWithItsColours) {
  kytyp::ClearHostCalls();
  Open();
  // The list is compared whole and in order: attach comes first, then the colours, and opening the
  // window makes no other call on the view.
  EXPECT_EQ(Calls("IKyPreviewView::"), (std::vector<std::string>{"IKyPreviewView::attach(ptr, 3, 6, 0)",
                                                                 "IKyPreviewView::setColors(0xFFFFFF, 0xEE010101)"}));
  ASSERT_TRUE(preview->m_pView);
  HWND view = preview->m_pView->getWindow();
  ASSERT_TRUE(view);
  EXPECT_EQ(GetParent(view), preview->m_hPicture);
  EXPECT_EQ(kytyp::LivePreviewViewCount(), 1);
  // Sized along with the window.
  SetWindowPos(preview->m_hWnd, nullptr, 0, 0, 300, 260, SWP_NOMOVE | SWP_NOZORDER);
  // Read again after the resize, because the frame takes its part of the 300 by 260 and the client
  // area is what the picture is measured from.
  const SIZE client = SizeOf(preview->m_hWnd, true);
  EXPECT_EQ(SizeOf(preview->m_hPicture, false).cx, client.cx - 8);
  EXPECT_EQ(SizeOf(view, true).cx, client.cx - 8);
  EXPECT_EQ(SizeOf(view, true).cy, client.cy - 8);
}

TEST_F(FittingPreviewTest, ShowImageHandsThePictureToTheView) {
  Open();
  // Drops the attach and setColors calls made by Open, leaving only the four that ShowImage makes.
  kytyp::ClearHostCalls();
  CxImage picture;
  picture.Create(40, 30);
  EXPECT_TRUE(preview->ShowImage(picture));
  EXPECT_EQ(Calls("IKyPreviewView::"),
            (std::vector<std::string>{"IKyPreviewView::setPicture(40, 30)", "IKyPreviewView::fitPicture()",
                                      "IKyPreviewView::setViewMode(2, -1, -1)", "IKyPreviewView::redraw(0, 1)"}));
  std::vector<std::string> lines = kytyp::PreviewViewLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_NE(lines[0].find("(attached 3, 6, 0), colours 0xFFFFFF 0xEE010101"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1], "  picture 40x30, fitted 1, view mode 2 -1 -1, redraws 1");
  // The empty picture clears it.
  EXPECT_TRUE(preview->ShowImage(CxImage()));
  lines = kytyp::PreviewViewLines();
  // The counters run on from the first image: the empty picture is fitted and redrawn too, so both
  // go from 1 to 2.
  EXPECT_EQ(lines[1], "  picture none, fitted 2, view mode 2 -1 -1, redraws 2");
}

TEST_F(FittingPreviewTest, WithoutAViewShowImageAnswersFalse) {
  struct Case {
    const char* name;
    bool failAttach;
  };
  for (const Case& c : {Case{"attach refused", true}, Case{"no object manager", false}}) {
    if (c.failAttach)
      kytyp::FailCall("IKyPreviewView::attach", 1, E_FAIL);
    else
      kytyp::SetServiceAbsent(kytyp::Service::ObjManager, true);
    // Open asserts that Create returns 0, so in both cases the window itself still comes up; only
    // the view is missing.
    Open();
    EXPECT_EQ(preview->m_pView, nullptr) << c.name;
    EXPECT_EQ(kytyp::LivePreviewViewCount(), 0) << c.name;
    EXPECT_FALSE(preview->ShowImage(CxImage())) << c.name;
    preview.reset();
    kytyp::SetServiceAbsent(kytyp::Service::ObjManager, false);
  }
}

TEST_F(FittingPreviewTest, ClosingNotifiesAVisiblePageOnly) {
  struct Case {
    bool visible;
    size_t notices;
  };
  for (const Case& c : {Case{true, 1}, Case{false, 0}}) {
    gClosed.clear();
    ShowWindow(notify, c.visible ? SW_SHOW : SW_HIDE);
    Open();
    // SendMessageW returns after the close is handled, and no message loop runs before the count
    // is read, so the notice has to arrive within this call.
    SendMessageW(preview->m_hWnd, WM_CLOSE, 0, 0);
    ASSERT_EQ(gClosed.size(), c.notices) << c.visible;
    if (c.notices) {
      EXPECT_EQ(gClosed[0].first, 0u);
      EXPECT_EQ(gClosed[0].second, 0);
    }
    // Nothing of the closed window is kept: no dead handle, no view.
    EXPECT_EQ(preview->m_hWnd, nullptr);
    EXPECT_EQ(preview->m_hPicture, nullptr);
    EXPECT_EQ(preview->m_pView, nullptr);
    EXPECT_EQ(kytyp::LivePreviewViewCount(), 0);
    EXPECT_EQ(kytyp::LivePreviewWindowCount(), 0);
    // The object outlives its window, and asking it for a picture then must answer false instead
    // of using the released view.
    EXPECT_FALSE(preview->ShowImage(CxImage()));
    preview.reset();
  }
}

TEST_F(FittingPreviewTest, AClosedPreviewIsMadeAnew) {
  Open();
  const HWND first = preview->m_hWnd;
  // A second Create while it is open keeps the one window.
  EXPECT_EQ(preview->Create(owner, notify), 0);
  EXPECT_EQ(preview->m_hWnd, first);
  // Destroyed directly, without WM_CLOSE; the object must still notice and clear its handle, or
  // the next Create would take the window for open.
  DestroyWindow(first);
  EXPECT_EQ(preview->m_hWnd, nullptr);
  EXPECT_EQ(preview->Create(owner, notify), 0);
  ASSERT_TRUE(preview->m_hWnd);
  EXPECT_TRUE(IsWindow(preview->m_hWnd));
  EXPECT_TRUE(preview->m_pView);
  EXPECT_TRUE(preview->ShowImage(CxImage()));
  // The object going first closes its window without a notice.
  ShowWindow(notify, SW_SHOW);
  // Copied before the reset, since afterwards the object holding the handle no longer exists.
  const HWND second = preview->m_hWnd;
  preview.reset();
  EXPECT_FALSE(IsWindow(second));
  // The notified window was visible during the reset, so being hidden cannot be what kept the
  // notice away.
  EXPECT_TRUE(gClosed.empty());
  EXPECT_EQ(kytyp::LivePreviewViewCount(), 0);
}

} // namespace
