// The window model: data, geometry, visibility, subclassing, life, focus; the pump's order, the
// test clock and timers, keyboard and creation hooks.
#include "UiSupport.h"

namespace {

using uitest::UiTest;

std::vector<UINT> gMessages;
LRESULT CALLBACK Plain(HWND h, UINT m, WPARAM w, LPARAM l) {
  gMessages.push_back(m);
  return DefWindowProcW(h, m, w, l);
}

class WindowModelTest : public UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    gMessages.clear();
    WNDCLASSW wc{};
    wc.lpfnWndProc = Plain;
    wc.lpszClassName = u"KyPlain";
    ASSERT_NE(RegisterClassW(&wc), 0);
  }
  HWND Top(DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT r = {100, 50, 500, 350}) {
    return CreateWindowExW(0, u"KyPlain", u"Top", style, r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr,
                           nullptr, nullptr, nullptr);
  }
  HWND Child(HWND parent, int id, RECT r, DWORD style = WS_VISIBLE) {
    return CreateWindowExW(0, u"KyPlain", u"", WS_CHILD | style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                           parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
};

TEST_F(WindowModelTest, FramesPlaceTheClientAreaAsTheScreenSays) {
  // Caption 23, thick frame 4 (kywin::Screen defaults): worked out by hand.
  HWND top = Top();
  RECT client, window;
  ASSERT_TRUE(GetClientRect(top, &client));
  ASSERT_TRUE(GetWindowRect(top, &window));
  EXPECT_EQ(window.left, 100);
  EXPECT_EQ(window.bottom, 350);
  EXPECT_EQ(client.right, 400 - 2 * 4);
  EXPECT_EQ(client.bottom, 300 - 23 - 2 * 4);
  RECT r{0, 0, 392, 269};
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
  EXPECT_EQ(r.right - r.left, 400);
  EXPECT_EQ(r.bottom - r.top, 300);

  HWND child = Child(top, 7, {10, 20, 60, 40});
  POINT p{0, 0};
  ClientToScreen(child, &p);
  EXPECT_EQ(p.x, 100 + 4 + 10);
  EXPECT_EQ(p.y, 50 + 23 + 4 + 20);
  POINT q{5, 5};
  MapWindowPoints(child, top, &q, 1);
  EXPECT_EQ(q.x, 15);
  EXPECT_EQ(q.y, 25);
  EXPECT_EQ(WindowFromPoint({p.x + 1, p.y + 1}), child);
  EXPECT_EQ(ChildWindowFromPoint(top, {11, 21}), child);

  // SetParent keeps the window where it is on the screen.
  HWND other = Child(top, 8, {200, 100, 300, 200});
  SetParent(child, other);
  POINT after{0, 0};
  ClientToScreen(child, &after);
  EXPECT_EQ(after.x, p.x);
  EXPECT_EQ(after.y, p.y);
  EXPECT_EQ(GetParent(child), other);
  EXPECT_TRUE(IsChild(top, child));
  EXPECT_EQ(GetAncestor(child, GA_ROOT), top);
  // The lookups by parent follow the move, and a destroyed child is found no more.
  EXPECT_EQ(GetDlgItem(other, 7), child);
  EXPECT_EQ(GetDlgItem(top, 7), nullptr);
  EXPECT_EQ(GetWindow(other, GW_CHILD), child);
  EXPECT_EQ(GetWindow(top, GW_CHILD), other);
  DestroyWindow(child);
  EXPECT_EQ(GetDlgItem(other, 7), nullptr);
  EXPECT_EQ(GetWindow(other, GW_CHILD), nullptr);
}

// Each window's children in creation order, through creation, SetParent both ways and
// destruction.
TEST_F(WindowModelTest, ChildListsFollowCreationSetParentAndDestruction) {
  auto children = [](HWND parent) {
    std::vector<HWND> out;
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      out.push_back(c);
    return out;
  };
  HWND top = Top();
  HWND a = Child(top, 1, {0, 0, 10, 10});
  HWND b = Child(top, 2, {0, 20, 10, 30});
  HWND c = Child(top, 3, {0, 40, 10, 50});
  HWND d = Child(b, 4, {0, 0, 5, 5});
  EXPECT_EQ(children(top), (std::vector<HWND>{a, b, c}));
  EXPECT_EQ(children(b), (std::vector<HWND>{d}));
  SetParent(a, b); // made before d, so first
  EXPECT_EQ(children(top), (std::vector<HWND>{b, c}));
  EXPECT_EQ(children(b), (std::vector<HWND>{a, d}));
  SetParent(a, top);
  EXPECT_EQ(children(top), (std::vector<HWND>{a, b, c}));
  EXPECT_EQ(children(b), (std::vector<HWND>{d}));
  SetParent(d, nullptr); // a top-level window now
  EXPECT_TRUE(children(b).empty());
  EXPECT_EQ(GetParent(d), nullptr);
  SetParent(d, c);
  DestroyWindow(b);
  EXPECT_EQ(children(top), (std::vector<HWND>{a, c}));
  DestroyWindow(c);
  EXPECT_FALSE(IsWindow(d));
  EXPECT_EQ(children(top), (std::vector<HWND>{a}));
  DestroyWindow(top);
  EXPECT_FALSE(IsWindow(a));
  EXPECT_EQ(kywin::Live().windows, 0);
}

// An owner takes its popups with it when it goes, whichever way they came to be owned, and
// only those it owns then.
TEST_F(WindowModelTest, DestroyingAnOwnerDestroysTheWindowsItOwnsNow) {
  HWND owner = Top();
  HWND other = Top();
  HWND child = Child(owner, 1, {0, 0, 10, 10});
  // Made with a child as parent: owned by the child's top-level window.
  HWND made = CreateWindowExW(0, u"KyPlain", u"", WS_POPUP, 0, 0, 10, 10, child, nullptr, nullptr, nullptr);
  HWND moved = CreateWindowExW(0, u"KyPlain", u"", WS_POPUP, 0, 0, 10, 10, other, nullptr, nullptr, nullptr);
  HWND freed = CreateWindowExW(0, u"KyPlain", u"", WS_POPUP, 0, 0, 10, 10, owner, nullptr, nullptr, nullptr);
  HWND adopted = CreateWindowExW(0, u"KyPlain", u"", WS_POPUP, 0, 0, 10, 10, owner, nullptr, nullptr, nullptr);
  EXPECT_EQ(GetWindow(made, GW_OWNER), owner);
  SetWindowLongPtrW(moved, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
  SetWindowLongPtrW(freed, GWLP_HWNDPARENT, 0);
  SetParent(adopted, other); // a child now, owned by no one
  EXPECT_EQ(GetWindow(moved, GW_OWNER), owner);
  DestroyWindow(owner);
  EXPECT_FALSE(IsWindow(made));
  EXPECT_FALSE(IsWindow(moved));
  EXPECT_TRUE(IsWindow(freed));
  EXPECT_TRUE(IsWindow(adopted));
  DestroyWindow(other);
  EXPECT_FALSE(IsWindow(adopted));
  DestroyWindow(freed);
  EXPECT_EQ(kywin::Live().windows, 0);
}

TEST_F(WindowModelTest, DataStylesAndTextCopiesAreBounded) {
  HWND top = Top();
  HWND child = Child(top, 1001, {0, 0, 10, 10});
  EXPECT_EQ(GetDlgCtrlID(child), 1001);
  EXPECT_EQ(SetWindowLongPtrW(child, GWLP_USERDATA, 77), 0);
  EXPECT_EQ(GetWindowLongPtrW(child, GWLP_USERDATA), 77);
  SetWindowLongPtrW(top, GWL_STYLE, (GetWindowLongPtrW(top, GWL_STYLE) | 0x1040D) & ~(WS_THICKFRAME | WS_MAXIMIZEBOX));
  EXPECT_FALSE(GetWindowLongPtrW(top, GWL_STYLE) & WS_THICKFRAME);
  EXPECT_TRUE(GetWindowLongPtrW(top, GWL_STYLE) & WS_VISIBLE) << "visibility is not the style call's";
  EXPECT_EQ(gMessages.back(), static_cast<UINT>(WM_STYLECHANGED));

  SetWindowTextW(top, u"Assembled welded bend");
  WCHAR small[6] = {u'x', u'x', u'x', u'x', u'x', u'x'};
  EXPECT_EQ(GetWindowTextW(top, small, 6), 5);
  EXPECT_EQ(std::u16string(small), u"Assem");
  EXPECT_EQ(GetWindowTextLengthW(top), 21);
  WCHAR cls[4];
  EXPECT_EQ(GetClassNameW(top, cls, 4), 3);
  EXPECT_EQ(std::u16string(cls), u"KyP");
  EXPECT_EQ(GetWindowTextW(top, small, 0), 0);
}

TEST_F(WindowModelTest, ShowAndEnableSendTheirMessagesOnlyOnChange) {
  HWND top = Top(WS_OVERLAPPEDWINDOW);
  gMessages.clear();
  EXPECT_FALSE(ShowWindow(top, SW_SHOW));
  EXPECT_TRUE(ShowWindow(top, SW_SHOW));
  EXPECT_EQ(std::count(gMessages.begin(), gMessages.end(), static_cast<UINT>(WM_SHOWWINDOW)), 1);
  HWND child = Child(top, 5, {0, 0, 10, 10}, 0);
  EXPECT_FALSE(IsWindowVisible(child));
  ShowWindow(child, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(child));
  ShowWindow(top, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(child)) << "a child of a hidden window is not visible";
  gMessages.clear();
  EXPECT_FALSE(EnableWindow(child, FALSE));
  EXPECT_TRUE(EnableWindow(child, FALSE)) << "answers that it was disabled";
  EXPECT_EQ(std::count(gMessages.begin(), gMessages.end(), static_cast<UINT>(WM_ENABLE)), 1);
}

// A subclass chain restored out of order still reaches every procedure once.
std::vector<int> gChain;
WNDPROC gPrevA = nullptr, gPrevB = nullptr;
LRESULT CALLBACK SubA(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER)
    gChain.push_back(1);
  return CallWindowProcW(gPrevA, h, m, w, l);
}
LRESULT CALLBACK SubB(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER)
    gChain.push_back(2);
  return CallWindowProcW(gPrevB, h, m, w, l);
}

TEST_F(WindowModelTest, SubclassChainsRestoreInAnyOrder) {
  HWND top = Top();
  gChain.clear();
  gPrevA = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubA)));
  gPrevB = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubB)));
  SendMessageW(top, WM_USER, 0, 0);
  EXPECT_EQ(gChain, (std::vector<int>{2, 1}));
  // A restores first (putting back Plain), as a dialog does that tears down in creation order.
  SetWindowLongPtrW(top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gPrevA));
  gChain.clear();
  gMessages.clear();
  SendMessageW(top, WM_USER, 0, 0);
  EXPECT_TRUE(gChain.empty());
  EXPECT_EQ(gMessages, std::vector<UINT>{WM_USER});
}

// A window destroyed inside its own handler stays readable until the handler returns.
int gDestroys = 0;
LRESULT CALLBACK SelfDestroying(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_DESTROY) {
    ++gDestroys;
    EXPECT_TRUE(IsWindow(h)) << "still a window while it hears WM_DESTROY";
    DestroyWindow(h); // once more, from its own WM_DESTROY: nothing happens
    return 0;
  }
  if (m == WM_USER) {
    DestroyWindow(h);
    // Still answers its data (as the memory is kept) though it no longer counts as a window.
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(CallWindowProcW(DefWindowProcW, h, WM_GETTEXTLENGTH, 0, 0), 0);
    return 5;
  }
  if (m == WM_CLOSE) {
    DestroyWindow(h);
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

TEST_F(WindowModelTest, DestroyedInsideItsOwnHandlerIsSafe) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = SelfDestroying;
  wc.lpszClassName = u"KySelf";
  RegisterClassW(&wc);
  HWND w = CreateWindowExW(0, u"KySelf", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  gDestroys = 0;
  EXPECT_EQ(SendMessageW(w, WM_USER, 0, 0), 5);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(gDestroys, 1);
  HWND v = CreateWindowExW(0, u"KySelf", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  PostMessageW(v, WM_CLOSE, 0, 0);
  kywin::PumpUi();
  EXPECT_FALSE(IsWindow(v));
  EXPECT_EQ(kywin::Live().windows, 0);
}

TEST_F(WindowModelTest, FocusMovesWithKillAndSetFocus) {
  HWND top = Top();
  HWND a = Child(top, 1, {0, 0, 10, 10});
  HWND b = Child(top, 2, {0, 20, 10, 30});
  SetFocus(a);
  gMessages.clear();
  EXPECT_EQ(SetFocus(b), a);
  EXPECT_EQ(gMessages, (std::vector<UINT>{WM_KILLFOCUS, WM_SETFOCUS}));
  EXPECT_EQ(GetFocus(), b);
  EnableWindow(top, FALSE);
  EXPECT_EQ(GetFocus(), nullptr) << "focus leaves a window that is disabled";
  EXPECT_EQ(GetActiveWindow(), top);
}

TEST_F(WindowModelTest, PumpOrderIsPostedThenUserThenPaintThenTimer) {
  HWND top = Top();
  UpdateWindow(top);
  kywin::PumpUi();
  SetTimer(top, 9, 100, nullptr);
  kywin::AdvanceClock(100);
  InvalidateRect(top, nullptr, TRUE);
  Queue(kywin::UiKind::Close, top); // arrives as a posted WM_CLOSE when played
  PostMessageW(top, WM_USER, 0, 0);
  std::vector<UINT> order;
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    order.push_back(m.message);
    if (m.message == WM_PAINT)
      ValidateRect(top, nullptr);
    if (m.message == WM_TIMER)
      KillTimer(top, 9);
  }
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER, WM_CLOSE, WM_PAINT, WM_TIMER}));
}

// Paint reaches top-level windows first, then goes breadth first through their children, each
// window's children in creation order; not by handle alone (a grandchild made early waits for its
// level), never into a hidden window or below one, and a filter keeps to its window's family.
TEST_F(WindowModelTest, PaintGoesLevelByLevel) {
  HWND a = Top();
  HWND b = Top();
  HWND a1 = Child(a, 1, {0, 0, 10, 10});
  HWND a1x = Child(a1, 2, {0, 0, 5, 5});
  HWND b1 = Child(b, 3, {0, 0, 10, 10});
  HWND hidden = Child(a, 4, {0, 20, 10, 30}, 0);
  HWND belowHidden = Child(hidden, 5, {0, 0, 5, 5});
  HWND a2 = Child(a, 6, {0, 40, 10, 50});
  const std::vector<HWND> all{a, b, a1, a1x, b1, hidden, belowHidden, a2};
  const auto paintAll = [&](HWND filter) {
    for (auto it = all.rbegin(); it != all.rend(); ++it)
      InvalidateRect(*it, nullptr, TRUE);
    std::vector<HWND> painted;
    MSG m;
    while (PeekMessageW(&m, filter, WM_PAINT, WM_PAINT, PM_REMOVE)) {
      painted.push_back(m.hwnd);
      ValidateRect(m.hwnd, nullptr);
    }
    for (HWND h : all)
      ValidateRect(h, nullptr);
    return painted;
  };
  EXPECT_EQ(paintAll(nullptr), (std::vector<HWND>{a, b, a1, a2, b1, a1x}));
  EXPECT_EQ(paintAll(a1), (std::vector<HWND>{a1, a1x}));
  ShowWindow(hidden, SW_SHOW);
  EXPECT_EQ(paintAll(nullptr), (std::vector<HWND>{a, b, a1, hidden, a2, b1, a1x, belowHidden}));

  // Invalid while out of sight, painted once shown: by showing its parent, or moving it under a
  // shown one.
  const auto pump = [] {
    std::vector<HWND> painted;
    MSG m;
    while (PeekMessageW(&m, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) {
      painted.push_back(m.hwnd);
      ValidateRect(m.hwnd, nullptr);
    }
    return painted;
  };
  ShowWindow(hidden, SW_HIDE);
  pump();
  InvalidateRect(belowHidden, nullptr, TRUE);
  EXPECT_EQ(pump(), std::vector<HWND>{});
  ShowWindow(hidden, SW_SHOW);
  EXPECT_EQ(pump(), (std::vector<HWND>{hidden, belowHidden}));
  ShowWindow(hidden, SW_HIDE);
  pump();
  InvalidateRect(belowHidden, nullptr, TRUE);
  EXPECT_EQ(pump(), std::vector<HWND>{});
  SetParent(belowHidden, b1);
  EXPECT_EQ(pump(), std::vector<HWND>{belowHidden});
}

TEST_F(WindowModelTest, LookingDoesNotPlayTheUser) {
  HWND top = Top();
  kywin::PumpUi();
  Queue(kywin::UiKind::Close, top);
  MSG m;
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(kywin::PendingUi(), 1u);
  EXPECT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_CLOSE));
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT), WAIT_TIMEOUT);
  EXPECT_EQ(GetTickCount(), 1050u) << "a finished wait moves the test clock";
}

// Timers: the clock moves only by the test; a timer killed in its own WM_TIMER is safe.
std::vector<DWORD> gTicks;
void CALLBACK OnTimer(HWND h, UINT, UINT_PTR id, DWORD now) {
  gTicks.push_back(now);
  if (gTicks.size() == 3)
    KillTimer(h, id);
}

TEST_F(WindowModelTest, TimersFireOnTheTestClockDuringWaits) {
  HWND top = Top();
  kywin::PumpUi();
  gTicks.clear();
  SetTimer(top, 500, 50, OnTimer);
  EXPECT_EQ(kywin::Live().timers, 1);
  kywin::PumpUi();
  EXPECT_TRUE(gTicks.empty()) << "no time has passed";
  Queue("wait 175");
  kywin::PumpUi();
  EXPECT_EQ(gTicks, (std::vector<DWORD>{1050, 1100, 1150}));
  EXPECT_EQ(GetTickCount(), 1175u);
  EXPECT_EQ(kywin::Live().timers, 0);
  EXPECT_FALSE(KillTimer(top, 500));
}

// Keyboard hooks see keys before the focus window; one may remove itself in its own call.
int gHookCalls = 0;
HHOOK gHook = nullptr;
LRESULT CALLBACK EatTab(int code, WPARAM vk, LPARAM l) {
  ++gHookCalls;
  if (code == HC_ACTION && vk == VK_TAB) {
    UnhookWindowsHookEx(gHook); // removed in its own call
    return 1;
  }
  return CallNextHookEx(gHook, code, vk, l);
}

TEST_F(WindowModelTest, KeyboardHooksMayEatKeysAndRemoveThemselves) {
  HWND top = Top();
  HWND a = Child(top, 1, {0, 0, 10, 10});
  SetFocus(a);
  gHook = SetWindowsHookExW(WH_KEYBOARD, EatTab, nullptr, GetCurrentThreadId());
  EXPECT_EQ(kywin::Live().hooks, 1);
  gMessages.clear();
  Queue("key tab");
  Queue("key ctrl+a");
  kywin::PumpUi();
  // Tab down eaten; its key-up passes (the hook is gone); then Ctrl and A.
  EXPECT_EQ(std::count(gMessages.begin(), gMessages.end(), static_cast<UINT>(WM_KEYDOWN)), 2);
  EXPECT_EQ(std::count(gMessages.begin(), gMessages.end(), static_cast<UINT>(WM_CHAR)), 1) << "Ctrl+A is char 1";
  EXPECT_EQ(kywin::Live().hooks, 0);
  EXPECT_EQ(gHookCalls, 1);
  EXPECT_TRUE(Logged(u"hook ate key 9 down"));
}

HWND gCreated = nullptr;
LRESULT CALLBACK RefuseNamed(int code, WPARAM w, LPARAM l) {
  if (code == HCBT_CREATEWND) {
    const auto* c = reinterpret_cast<CBT_CREATEWNDW*>(l);
    gCreated = reinterpret_cast<HWND>(w);
    if (c->lpcs->lpszName && std::u16string(c->lpcs->lpszName) == u"Refused")
      return 1;
  }
  return 0;
}

TEST_F(WindowModelTest, CreationHookSeesEveryWindowAndMayRefuse) {
  HHOOK h = SetWindowsHookExW(WH_CBT, RefuseNamed, nullptr, GetCurrentThreadId());
  HWND ok = Top();
  EXPECT_EQ(gCreated, ok);
  EXPECT_EQ(CreateWindowExW(0, u"KyPlain", u"Refused", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_TRUE(UnhookWindowsHookEx(h));
  EXPECT_FALSE(UnhookWindowsHookEx(h));
}

} // namespace
