// The message queue and the pump: posted messages, then the next user action, then WM_PAINT,
// then WM_TIMER, as Windows orders them; the test clock, timers, keyboard and creation hooks,
// key state, and the rule that ends a modal wait when the input has run out.
#include "ui.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <list>

namespace kywin::detail {

void PlayUi(const kywin::UiAction& action); // uiactions.cpp

namespace {

std::deque<MSG> gQueue;
std::deque<kywin::UiAction> gActions;
// Actions ever queued and ever taken, so an answer can tell which actions came before it; and how
// many more the pump may take now (a host input plays only those queued before its answer).
std::uint64_t gActionsQueued = 0;
std::uint64_t gActionsTaken = 0;
std::uint64_t gActionBudget = UINT64_MAX;

bool ActionReady() { return !gActions.empty() && gActionBudget != 0; }
std::function<void()> gBeforeUserActs;
bool gInBeforeUserActs = false;
void BeforeUserActs() {
  if (!gBeforeUserActs || gInBeforeUserActs)
    return;
  gInBeforeUserActs = true;
  // A copy: the call may remove itself.
  const std::function<void()> call = gBeforeUserActs;
  call();
  gInBeforeUserActs = false;
}
kywin::UiAction PopAction() {
  kywin::UiAction a = gActions.front();
  gActions.pop_front();
  ++gActionsTaken;
  if (gActionBudget != UINT64_MAX)
    --gActionBudget;
  return a;
}
// A pump plays the next action: the user acts.
void PlayNextAction() {
  BeforeUserActs();
  PlayUi(PopAction());
}
constexpr DWORD kClockStart = 1000;
DWORD gClock = kClockStart;
bool gWaiting = false; // a `wait` action is running
DWORD gWaitUntil = 0;

struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT elapse;
  DWORD due;
  TIMERPROC proc;
};
std::vector<Timer> gTimers;
UINT_PTR gNextTimerId = 0x7FF0;

struct Hook {
  HHOOK handle;
  int kind;
  HOOKPROC proc;
  bool removed = false;
};
std::list<Hook> gHooks; // the most recent first; a list keeps places while hooks come and go
int gHookCalls = 0;     // hook calls in progress: removed hooks are erased when none runs
uintptr_t gNextHook = 0x5000;

BYTE gKeys[256];
std::vector<HWND> gModal;
std::vector<HWND> gRanOutFor; // modal windows already sent WM_CLOSE for input running out

bool Matches(const MSG& m, HWND hwnd, UINT first, UINT last) {
  if (m.message == WM_QUIT)
    return true; // whatever the filter, as Windows does
  if (hwnd && m.hwnd != hwnd && !IsChild(hwnd, m.hwnd))
    return false;
  return (first == 0 && last == 0) || (m.message >= first && m.message <= last);
}

bool InRange(UINT message, UINT first, UINT last) {
  return (first == 0 && last == 0) || (message >= first && message <= last);
}

void EraseRemovedHooks() {
  if (gHookCalls == 0)
    gHooks.remove_if([](const Hook& h) { return h.removed; });
}

// Runs the chain of hooks of one kind from `from` on; answers the first non-zero result.
LRESULT RunChain(std::list<Hook>::iterator from, int kind, int code, WPARAM wParam, LPARAM lParam) {
  for (auto it = from; it != gHooks.end(); ++it) {
    if (it->kind != kind || it->removed)
      continue;
    ++gHookCalls;
    const LRESULT r = it->proc(code, wParam, lParam);
    --gHookCalls;
    EraseRemovedHooks();
    return r; // the hook passes on through CallNextHookEx itself
  }
  return 0;
}

// The keyboard hooks see a key when it is taken from the queue; non-zero eats it.
bool KeyEaten(const MSG& m) {
  const bool any =
      std::any_of(gHooks.begin(), gHooks.end(), [](const Hook& h) { return h.kind == WH_KEYBOARD && !h.removed; });
  if (!any)
    return false;
  if (RunChain(gHooks.begin(), WH_KEYBOARD, HC_ACTION, m.wParam, m.lParam) == 0)
    return false;
  Log(u"hook ate key " + Utf8ToUtf16(std::to_string(m.wParam)) +
      ((m.message == WM_KEYUP || m.message == WM_SYSKEYUP) ? u" up" : u" down"));
  return true;
}

void TrackKeys(const MSG& m) {
  const BYTE vk = static_cast<BYTE>(m.wParam);
  if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
    if (!(gKeys[vk] & 0x80))
      gKeys[vk] ^= 1; // toggles on each press
    gKeys[vk] |= 0x80;
  } else if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP) {
    gKeys[vk] &= static_cast<BYTE>(~0x80);
  }
}

// The mouse buttons held, for GetKeyState and the MK_* bits of the next mouse messages.
void TrackButtons(const MSG& m) {
  switch (m.message) {
  case WM_LBUTTONDOWN:
  case WM_LBUTTONDBLCLK: gKeys[VK_LBUTTON] |= 0x80; break;
  case WM_LBUTTONUP: gKeys[VK_LBUTTON] &= static_cast<BYTE>(~0x80); break;
  case WM_RBUTTONDOWN:
  case WM_RBUTTONDBLCLK: gKeys[VK_RBUTTON] |= 0x80; break;
  case WM_RBUTTONUP: gKeys[VK_RBUTTON] &= static_cast<BYTE>(~0x80); break;
  default: break;
  }
}

bool IsKey(UINT message) { return message >= WM_KEYDOWN && message <= WM_SYSKEYUP && message != WM_CHAR; }

Timer* DueTimer(HWND filter, UINT first, UINT last) {
  if (!InRange(WM_TIMER, first, last))
    return nullptr;
  Timer* best = nullptr;
  for (Timer& t : gTimers) {
    if (t.due > gClock)
      continue;
    if (filter && t.hwnd != filter && !IsChild(filter, t.hwnd))
      continue;
    if (!best || t.due < best->due)
      best = &t;
  }
  return best;
}

HWND PaintPending(HWND filter, UINT first, UINT last) {
  if (!InRange(WM_PAINT, first, last))
    return nullptr;
  // Paint comes top-level windows first, then breadth first through their children, each
  // window's children in creation order: the shallowest window first. Comparing the few waiting
  // windows so spares ordering the whole tree at every step of a pump.
  HWND best = nullptr;
  int bestDepth = 0;
  for (const auto& [h, depth] : WindowsToPaint()) {
    if (filter && h != filter && !IsChild(filter, h))
      continue;
    if (!best || depth < bestDepth || (depth == bestDepth && SameDepthBefore(FindWin(h), FindWin(best)))) {
      best = h;
      bestDepth = depth;
    }
  }
  return best;
}

// One step of the pump. Answers a message when there is one; plays actions and moves the
// clock through a running wait when `remove` (a pump that only looks changes nothing).
bool Next(MSG* out, HWND filter, UINT first, UINT last, bool remove) {
  for (;;) {
    bool found = false;
    for (auto it = gQueue.begin(); it != gQueue.end(); ++it) {
      if (!Matches(*it, filter, first, last))
        continue;
      const MSG m = *it;
      if (!remove) {
        *out = m;
        return true;
      }
      gQueue.erase(it);
      TrackButtons(m);
      if (IsKey(m.message)) {
        TrackKeys(m);
        if (KeyEaten(m)) {
          found = true;
          break;
        }
      }
      *out = m;
      return true;
    }
    if (found)
      continue;
    if (remove && !gWaiting && ActionReady()) {
      PlayNextAction();
      continue;
    }
    if (HWND h = PaintPending(filter, first, last)) {
      *out = {h, WM_PAINT, 0, 0, gClock, ScreenSettings().cursor};
      // Taken as painted once handed out, so a procedure that never validates cannot loop the pump.
      if (remove)
        FindWin(h)->invalid = false;
      return true;
    }
    if (Timer* t = DueTimer(filter, first, last)) {
      *out = {t->hwnd, WM_TIMER, t->id, reinterpret_cast<LPARAM>(t->proc), gClock, ScreenSettings().cursor};
      if (remove) {
        t->due = gClock + std::max<UINT>(t->elapse, 1);
        Log(u"timer " + (t->hwnd ? Describe(t->hwnd) : std::u16string(u"thread")) + u" " +
            Utf8ToUtf16(std::to_string(t->id)));
      }
      return true;
    }
    if (remove && gWaiting) {
      // The wait ends once the timers due by its end have fired (they were looked at above).
      if (gClock >= gWaitUntil) {
        gWaiting = false;
        continue;
      }
      DWORD next = gWaitUntil;
      for (const Timer& t : gTimers)
        if (t.due > gClock && t.due < next)
          next = t.due;
      gClock = next;
      continue;
    }
    return false;
  }
}

} // namespace

DWORD Now() { return gClock; }
std::uint64_t ActionsQueued() { return gActionsQueued; }

std::optional<kywin::UiAction> TakeMenuAction() {
  if (!ActionReady() || gActions.front().kind != kywin::UiKind::Menu)
    return std::nullopt;
  return PopAction();
}
std::vector<HWND>& ModalStack() { return gModal; }

void DropTimersOf(HWND hwnd) {
  std::erase_if(gTimers, [&](const Timer& t) { return t.hwnd == hwnd; });
}

void DropPosted(HWND hwnd) {
  std::erase_if(gQueue, [&](const MSG& m) { return m.hwnd == hwnd; });
}

void StartWait(DWORD ms) {
  gWaiting = true;
  gWaitUntil = gClock + ms;
}

void PostInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  gQueue.push_back({hwnd, message, wParam, lParam, gClock, ScreenSettings().cursor});
}

bool RunCbtHook(int code, HWND hwnd, void* data) {
  CBT_CREATEWNDW create{static_cast<CREATESTRUCTW*>(data), nullptr};
  LPARAM lParam = code == HCBT_CREATEWND ? reinterpret_cast<LPARAM>(&create) : reinterpret_cast<LPARAM>(data);
  return RunChain(gHooks.begin(), WH_CBT, code, reinterpret_cast<WPARAM>(hwnd), lParam) == 0;
}

void ResetInput() {
  gQueue.clear();
  gActionsTaken += gActions.size();
  gActions.clear();
  gActionBudget = UINT64_MAX;
  gClock = kClockStart;
  gWaiting = false;
  gTimers.clear();
  gHooks.clear();
  gHookCalls = 0;
  std::fill(std::begin(gKeys), std::end(gKeys), 0);
  gModal.clear();
  gRanOutFor.clear();
  gBeforeUserActs = nullptr;
}

int LiveTimers() { return static_cast<int>(gTimers.size()); }
int LiveHooks() {
  return static_cast<int>(std::count_if(gHooks.begin(), gHooks.end(), [](const Hook& h) { return !h.removed; }));
}

// Input has run out while a modal window waits: it is closed once, by its own Cancel path.
bool CloseForRunOut() {
  while (!gModal.empty() && !FindWin(gModal.back()))
    gModal.pop_back();
  if (gModal.empty())
    return false;
  HWND modal = gModal.back();
  if (std::find(gRanOutFor.begin(), gRanOutFor.end(), modal) != gRanOutFor.end())
    return false;
  BeforeUserActs();
  gRanOutFor.push_back(modal);
  Log(u"input ran out: close " + Describe(modal));
  PostMessageW(modal, WM_CLOSE, 0, 0);
  return true;
}

} // namespace kywin::detail

using namespace kywin::detail;

extern "C" {

BOOL WINAPI PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (hWnd && !FindWin(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  gQueue.push_back({hWnd, Msg, wParam, lParam, gClock, ScreenSettings().cursor});
  return TRUE;
}

void WINAPI PostQuitMessage(int nExitCode) {
  gQueue.push_back({nullptr, WM_QUIT, static_cast<WPARAM>(nExitCode), 0, gClock, {0, 0}});
}

BOOL WINAPI PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
  if (!lpMsg)
    return FALSE;
  return Next(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, (wRemoveMsg & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL WINAPI GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
  if (!lpMsg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  while (!Next(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, true)) {
    // Nothing can arrive any more: a waiting modal window is closed once, then the loop ends.
    if (CloseForRunOut())
      continue;
    *lpMsg = {nullptr, WM_QUIT, 0, 0, gClock, {0, 0}};
    break;
  }
  return lpMsg->message == WM_QUIT ? FALSE : TRUE;
}

DWORD WINAPI MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL, DWORD dwMilliseconds, DWORD) {
  MSG m;
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  // An action is played as soon as nothing else is there, so the caller's pump sees its messages.
  while (!Next(&m, nullptr, 0, 0, false)) {
    // A child process is waited for in real time; every other object is taken as signalled.
    bool running = false;
    for (DWORD i = 0; pHandles && i < nCount; ++i) {
      const int state = ProcessState(pHandles[i], false, nullptr);
      if (state == 1)
        return WAIT_OBJECT_0 + i;
      running = running || state == 0;
    }
    if (running) {
      if (ActionReady() && !gWaiting) {
        PlayNextAction();
        continue;
      }
      if (gWaiting) {
        if (Next(&m, nullptr, 0, 0, true)) {
          gQueue.push_front(m);
          return WAIT_OBJECT_0 + nCount;
        }
        continue;
      }
      timespec now;
      clock_gettime(CLOCK_MONOTONIC, &now);
      const long long elapsed = (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000;
      if (dwMilliseconds != INFINITE && elapsed >= dwMilliseconds)
        return WAIT_TIMEOUT;
      usleep(1000);
      continue;
    }
    if (!ActionReady() || gWaiting) {
      if (gWaiting) {
        if (Next(&m, nullptr, 0, 0, true)) {
          gQueue.push_front(m); // hand it back for the caller's own pump
          return WAIT_OBJECT_0 + nCount;
        }
        continue;
      }
      // Nothing more will come: the objects are taken as signalled, or the time passes.
      if (nCount > 0)
        return WAIT_OBJECT_0;
      if (dwMilliseconds != INFINITE)
        gClock += dwMilliseconds;
      return WAIT_TIMEOUT;
    }
    PlayNextAction();
  }
  return WAIT_OBJECT_0 + nCount;
}

BOOL WINAPI TranslateMessage(const MSG* lpMsg) {
  if (!lpMsg || (lpMsg->message != WM_KEYDOWN && lpMsg->message != WM_SYSKEYDOWN))
    return FALSE;
  const UINT vk = static_cast<UINT>(lpMsg->wParam);
  const bool shift = (gKeys[VK_SHIFT] & 0x80) != 0, ctrl = (gKeys[VK_CONTROL] & 0x80) != 0;
  char16_t c = 0;
  if (vk == 0xE7)
    c = static_cast<char16_t>(static_cast<DWORD>(lpMsg->lParam) >> 16); // VK_PACKET: typed text
  else if (vk >= 'A' && vk <= 'Z')
    c = ctrl ? static_cast<char16_t>(vk - 'A' + 1) : static_cast<char16_t>(shift ? vk : vk + 32);
  else if (vk >= '0' && vk <= '9' && !shift)
    c = static_cast<char16_t>(vk);
  else if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9)
    c = static_cast<char16_t>(u'0' + vk - VK_NUMPAD0);
  else if (vk == VK_SPACE || vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_BACK || vk == VK_TAB)
    c = static_cast<char16_t>(vk);
  else if (vk == VK_OEM_PERIOD || vk == VK_DECIMAL)
    c = u'.';
  else if (vk == VK_OEM_COMMA)
    c = u',';
  else if (vk == VK_OEM_MINUS || vk == VK_SUBTRACT)
    c = u'-';
  if (!c)
    return FALSE;
  gQueue.push_front({lpMsg->hwnd, WM_CHAR, c, lpMsg->lParam & 0x00FFFFFF, gClock, lpMsg->pt});
  return TRUE;
}

LRESULT WINAPI DispatchMessageW(const MSG* lpMsg) {
  if (!lpMsg)
    return 0;
  if (lpMsg->message == WM_TIMER && lpMsg->lParam) {
    reinterpret_cast<TIMERPROC>(lpMsg->lParam)(lpMsg->hwnd, WM_TIMER, lpMsg->wParam, gClock);
    return 0;
  }
  if (!lpMsg->hwnd)
    return 0;
  if (lpMsg->message >= WM_MOUSEFIRST && lpMsg->message <= WM_MOUSELAST)
    RelayToSubclassingTips(*lpMsg);
  return SendMessageW(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

DWORD WINAPI GetTickCount() { return gClock; }

UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
  if (hWnd && !FindWin(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (!hWnd)
    nIDEvent = ++gNextTimerId;           // thread timers get an id of their own
  uElapse = std::max<UINT>(uElapse, 10); // USER_TIMER_MINIMUM
  for (Timer& t : gTimers) {
    if (t.hwnd == hWnd && t.id == nIDEvent) {
      t = {hWnd, nIDEvent, uElapse, gClock + uElapse, lpTimerFunc};
      return hWnd ? 1 : nIDEvent;
    }
  }
  gTimers.push_back({hWnd, nIDEvent, uElapse, gClock + uElapse, lpTimerFunc});
  return hWnd ? 1 : nIDEvent;
}

BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
  const size_t before = gTimers.size();
  std::erase_if(gTimers, [&](const Timer& t) { return t.hwnd == hWnd && t.id == uIDEvent; });
  // Its WM_TIMER already queued is dropped too, as Windows does.
  std::erase_if(gQueue, [&](const MSG& m) { return m.message == WM_TIMER && m.hwnd == hWnd && m.wParam == uIDEvent; });
  return gTimers.size() != before ? TRUE : FALSE;
}

HHOOK WINAPI SetWindowsHookExW(int idHook, HOOKPROC lpfn, HINSTANCE, DWORD) {
  if (!lpfn || (idHook != WH_KEYBOARD && idHook != WH_CBT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HHOOK h = reinterpret_cast<HHOOK>(gNextHook += 4);
  gHooks.push_front({h, idHook, lpfn});
  Log(std::u16string(u"hook set ") + (idHook == WH_KEYBOARD ? u"keyboard" : u"cbt"));
  return h;
}

BOOL WINAPI UnhookWindowsHookEx(HHOOK hhk) {
  for (Hook& h : gHooks) {
    if (h.handle == hhk && !h.removed) {
      h.removed = true; // erased once no hook call runs, so a hook may remove itself
      Log(std::u16string(u"hook removed ") + (h.kind == WH_KEYBOARD ? u"keyboard" : u"cbt"));
      EraseRemovedHooks();
      return TRUE;
    }
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

LRESULT WINAPI CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam) {
  auto it = std::find_if(gHooks.begin(), gHooks.end(), [&](const Hook& h) { return h.handle == hhk; });
  if (it == gHooks.end())
    return 0;
  return RunChain(std::next(it), it->kind, nCode, wParam, lParam);
}

SHORT WINAPI GetKeyState(int nVirtKey) {
  const BYTE s = gKeys[static_cast<BYTE>(nVirtKey)];
  return static_cast<SHORT>(((s & 0x80) ? 0x8000 : 0) | (s & 1));
}

void WINAPI keybd_event(BYTE bVk, BYTE bScan, DWORD dwFlags, ULONG_PTR) {
  HWND target = GetFocus() ? GetFocus() : GetActiveWindow();
  const bool up = (dwFlags & KEYEVENTF_KEYUP) != 0;
  LPARAM lParam = 1 | (static_cast<LPARAM>(bScan) << 16) | ((dwFlags & KEYEVENTF_EXTENDEDKEY) ? (1 << 24) : 0);
  if (up)
    lParam |= (1L << 30) | (1L << 31);
  gQueue.push_back(
      {target, static_cast<UINT>(up ? WM_KEYUP : WM_KEYDOWN), bVk, lParam, gClock, ScreenSettings().cursor});
  Log(u"keybd_event " + N(bVk) + (up ? u" up" : u" down") + u" scan " + N(bScan) +
      ((dwFlags & KEYEVENTF_EXTENDEDKEY) ? u" extended" : u"") + u" to " + (target ? Describe(target) : u"nobody"));
}

UINT WINAPI MapVirtualKeyW(UINT uCode, UINT uMapType) {
  if (uMapType != MAPVK_VK_TO_VSC)
    return 0;
  // Letters and the top row of digits by their keyboard rows.
  static const char kRows[] = "1234567890";
  static const BYTE kDigits[] = {0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B};
  static const char kLetters[] = "QWERTYUIOPASDFGHJKLZXCVBNM";
  static const BYTE kLetterCodes[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1E, 0x1F, 0x20,
                                      0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32};
  for (int i = 0; i < 10; ++i)
    if (uCode == static_cast<UINT>(kRows[i]))
      return kDigits[i];
  for (int i = 0; i < 26; ++i)
    if (uCode == static_cast<UINT>(kLetters[i]))
      return kLetterCodes[i];
  if (uCode >= VK_F1 && uCode <= VK_F1 + 9)
    return 0x3B + (uCode - VK_F1);
  static const std::pair<UINT, UINT> kOthers[] = {
      {VK_ESCAPE, 0x01},      {VK_BACK, 0x0E},        {VK_TAB, 0x0F},         {VK_RETURN, 0x1C},
      {VK_CONTROL, 0x1D},     {VK_SHIFT, 0x2A},       {VK_MENU, 0x38},        {VK_SPACE, 0x39},
      {VK_CAPITAL, 0x3A},     {VK_HOME, 0x47},        {VK_UP, 0x48},          {VK_PRIOR, 0x49},
      {VK_LEFT, 0x4B},        {VK_RIGHT, 0x4D},       {VK_END, 0x4F},         {VK_DOWN, 0x50},
      {VK_NEXT, 0x51},        {VK_INSERT, 0x52},      {VK_DELETE, 0x53},      {VK_NUMPAD0, 0x52},
      {VK_NUMPAD0 + 1, 0x4F}, {VK_NUMPAD0 + 2, 0x50}, {VK_NUMPAD0 + 3, 0x51}, {VK_NUMPAD0 + 4, 0x4B},
      {VK_NUMPAD0 + 5, 0x4C}, {VK_NUMPAD0 + 6, 0x4D}, {VK_NUMPAD0 + 7, 0x47}, {VK_NUMPAD0 + 8, 0x48},
      {VK_NUMPAD0 + 9, 0x49}, {VK_MULTIPLY, 0x37},    {VK_ADD, 0x4E},         {VK_SUBTRACT, 0x4A},
      {VK_DECIMAL, 0x53},     {VK_DIVIDE, 0x35},      {VK_F11, 0x57},         {VK_F12, 0x58},
      {VK_OEM_1, 0x27},       {VK_OEM_PLUS, 0x0D},    {VK_OEM_COMMA, 0x33},   {VK_OEM_MINUS, 0x0C},
      {VK_OEM_PERIOD, 0x34},  {VK_OEM_2, 0x35},       {VK_OEM_3, 0x29},       {VK_OEM_4, 0x1A},
      {VK_OEM_5, 0x2B},       {VK_OEM_6, 0x1B},       {VK_OEM_7, 0x28},       {VK_OEM_102, 0x56},
  };
  for (const auto& [vk, scan] : kOthers)
    if (vk == uCode)
      return scan;
  return 0;
}

} // extern "C"

namespace kywin {

void SetKeyHeld(int virtualKey, bool held) {
  BYTE& state = detail::gKeys[static_cast<BYTE>(virtualKey)];
  state = held ? static_cast<BYTE>(state | 0x80) : static_cast<BYTE>(state & ~0x80);
}

DWORD TestClock() { return detail::gClock; }
void AdvanceClock(DWORD milliseconds) { detail::gClock += milliseconds; }

void QueueUi(const UiAction& action) {
  detail::gActions.push_back(action);
  ++detail::gActionsQueued;
}
std::size_t PendingUi() { return detail::gActions.size(); }
void SetBeforeUserActs(std::function<void()> call) { detail::gBeforeUserActs = std::move(call); }
std::vector<UiAction> TakeLeftoverUi() {
  std::vector<UiAction> out(detail::gActions.begin(), detail::gActions.end());
  detail::gActionsTaken += detail::gActions.size();
  detail::gActions.clear();
  return out;
}

void PumpUi() {
  MSG m;
  while (detail::Next(&m, nullptr, 0, 0, true)) {
    if (m.message == WM_QUIT)
      continue; // nothing outside a loop ends on it
    // A modeless dialog's keys go through the dialog manager, as its owner's loop would send them.
    HWND top = detail::TopLevelOf(m.hwnd);
    const detail::Window* w = detail::FindWin(top);
    if (w && w->isDialog && IsDialogMessageW(top, &m))
      continue;
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

int CloseVisibleForRunOut() {
  detail::Log(u"input ran out");
  int sent = 0;
  for (HWND window : detail::TopLevelWindows()) {
    // An earlier close may have taken this one with it.
    if (!detail::FindWin(window) || !IsWindowVisible(window) ||
        std::find(detail::gRanOutFor.begin(), detail::gRanOutFor.end(), window) != detail::gRanOutFor.end())
      continue;
    detail::gRanOutFor.push_back(window);
    detail::Log(u"input ran out: close " + detail::Describe(window));
    SendMessageW(window, WM_CLOSE, 0, 0);
    ++sent;
  }
  return sent;
}

std::vector<std::u16string> VisibleTopLevelWindows() {
  std::vector<std::u16string> names;
  for (HWND window : detail::TopLevelWindows())
    if (IsWindowVisible(window))
      names.push_back(detail::Describe(window));
  return names;
}

void PumpUiFor(AnswerKind kind) {
  const std::optional<std::uint64_t> mark = detail::AnswerMark(static_cast<int>(kind));
  std::uint64_t budget = UINT64_MAX;
  if (mark)
    budget = *mark > detail::gActionsTaken ? *mark - detail::gActionsTaken : 0;
  const std::uint64_t outer = detail::gActionBudget;
  const std::uint64_t inner = std::min(budget, outer);
  detail::gActionBudget = inner;
  PumpUi();
  // An enclosing pump's budget loses what this one took.
  const std::uint64_t taken = inner == UINT64_MAX ? 0 : inner - detail::gActionBudget;
  detail::gActionBudget = outer == UINT64_MAX ? outer : outer - taken;
}

} // namespace kywin
