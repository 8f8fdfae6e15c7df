// CWnd: the handle map, subclassing, creation through the WH_CBT hook, message dispatch through
// the message maps with reflection, PreTranslateMessage, the modal loop and tool tips.
#include "afxstate.h"

#include <commctrl.h>
#include <kymfc/testing.h>
#include <kywin/modal.h>
#include <kywin/testing.h>

#include <algorithm>
#include <iterator>
#include <string>

namespace kymfc::detail {

namespace {
// The thread's state is reached for every message; a plain pointer needs one look at the thread's
// storage, where the object itself (built on first use) needs two: its guard, then itself.
thread_local ThreadState* tState = nullptr;

// Runs on a thread's first call of State and leaves the pointer behind for the later ones. Kept
// out of line so that the guarded construction does not weigh on State's short path.
[[gnu::noinline]] ThreadState& MakeState() {
  static thread_local ThreadState state;
  tState = &state;
  return state;
}
} // namespace

ThreadState& State() {
  ThreadState* const state = tState;
  return state ? *state : MakeState();
}

namespace {
// Callers that take an exception a handler threw: a running modal loop, or a dialog being made.
int gCollectors = 0;

// Writes the low 16 bits as four digits, highest first: 0x111 goes through shifts 12, 8, 4, 0 and
// gives "0x0111".
std::u16string Hex(UINT v) {
  static const char16_t digits[] = u"0123456789ABCDEF";
  std::u16string s = u"0x";
  for (int shift = 12; shift >= 0; shift -= 4)
    s += digits[(v >> shift) & 0xF];
  return s;
}
} // namespace

// Takes ownership of e. It is kept only if somebody is collecting and no earlier exception waits;
// otherwise, a second one included, it is logged and deleted.
void KeepException(CException* e, UINT message) {
  ThreadState& s = State();
  if (gCollectors > 0 && !s.pending) {
    s.pending = e;
    return;
  }
  // Nobody can end a loop for it: MFC reports it and goes on; headless, it is logged.
  s.exceptionLog.push_back(u"exception in the handler of message " + Hex(message));
  e->Delete();
}

CException* TakeException() {
  CException* e = State().pending;
  // Emptied as it is read, so one exception is thrown on only once; the caller now owns it and has
  // to throw or delete it.
  State().pending = nullptr;
  return e;
}

// A count and not a flag, because modal loops and dialog creations nest. The destructor also runs
// when the kept exception is thrown out of the loop.
struct CollectScope {
  CollectScope() { ++gCollectors; }
  ~CollectScope() { --gCollectors; }
  CollectScope(const CollectScope&) = delete;
  CollectScope& operator=(const CollectScope&) = delete;
};

} // namespace kymfc::detail

using kymfc::detail::State;

// ---- Objects and command targets ----

CObject::~CObject() = default;
CCmdTarget::~CCmdTarget() = default;

// The root of the chain: no base map, and a single entry whose null handler is the end mark the
// search in FindMessageEntry stops at.
const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
  static const AFX_MSGMAP map = {nullptr, entries};
  return &map;
}
const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Finds the handler entry for a message, code and id, asking the recent answers in m_found before
// the maps. The answer may be null, and misses are remembered too, so unhandled messages skip the
// walk as well.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT nMessage, UINT nCode, UINT nID) const {
  // Codes compare in 16 bits, as MFC packs them with the message into one int.
  const WORD code = static_cast<WORD>(nCode);
  // Part of the cache key, since an answer holds only for the chain that starts at this map.
  const AFX_MSGMAP* const first = GetMessageMap();
  for (const FoundEntry& f : m_found)
    if (f.pMap == first && f.nMessage == nMessage && f.nCode == code && f.nID == nID)
      return f.pEntry;
  const AFX_MSGMAP_ENTRY* found = nullptr;
  // Walks from the most derived class to its bases and stops at the first match, which is what
  // lets a derived class's entry override its base's. Plain messages are looked up with code 0 and
  // id 0.
  for (const AFX_MSGMAP* map = first; map && !found; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
      if (e->nMessage == nMessage && static_cast<WORD>(e->nCode) == code && nID >= e->nID && nID <= e->nLastID) {
        found = e;
        break;
      }
    }
  }
  // Moves the answers down one slot, dropping the oldest, and puts the new one in front. It must
  // run backward because source and target overlap.
  std::copy_backward(std::begin(m_found), std::end(m_found) - 1, std::end(m_found));
  m_found[0] = {first, nMessage, code, nID, found};
  return found;
}

// nCode carries two values: the message in the high word and the notification code in the low
// word. A high word of 0 stands for WM_COMMAND, so a plain command code can be passed as it is.
// For example, 0x004EFFFE is WM_NOTIFY (0x4E) with code 0xFFFE, the low half of -2.
BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  UINT message = HIWORD(static_cast<DWORD>(nCode));
  const UINT code = LOWORD(static_cast<DWORD>(nCode));
  if (message == 0)
    message = WM_COMMAND;
  const AFX_MSGMAP_ENTRY* e = FindMessageEntry(message, code, nID);
  if (!e)
    return FALSE;
  // With a handler info the caller only asks whether there is a handler; it is named but not run.
  if (pHandlerInfo) {
    pHandlerInfo->pTarget = this;
    return TRUE;
  }
  // Commands get (id, code); notifications (id, AFX_NOTIFY*).
  const LPARAM extra = message == WM_COMMAND || message == WM_REFLECT_BASE + WM_COMMAND
                           ? static_cast<LPARAM>(code)
                           : reinterpret_cast<LPARAM>(pExtra);
  // No result pointer is passed here; a notification's handler finds its own inside the
  // AFX_NOTIFY.
  return e->pfn(this, nID, extra, nullptr);
}

// ---- The window procedure ----

namespace {

// Runs one message through the object. The exception has to be caught here, since it must not
// unwind through the system code that called the window procedure; KeepException hands it to the
// collecting loop or dialog creation.
LRESULT CallWndProc(kymfc::detail::ThreadState& s, CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  // Handlers send messages of their own, which come through here again. Restoring the outer
  // message lets a handler call Default after such a nested send and still pass on its own
  // message.
  const MSG saved = s.lastSent;
  s.lastSent = {hWnd, nMsg, wParam, lParam, 0, {0, 0}};
  LRESULT result = 0;
  try {
    result = pWnd->WindowProc(nMsg, wParam, lParam);
  } catch (CException* e) {
    kymfc::detail::KeepException(e, nMsg);
    result = nMsg == WM_CREATE ? -1 : 0; // a creation that threw fails
  }
  // Only the thread state is touched from here on: a PostNcDestroy override may have deleted pWnd
  // during the call.
  s.lastSent = saved;
  return result;
}

} // namespace

// For callers that already know the object; unlike AfxWndProc it does not look at the handle map.
LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  return CallWndProc(State(), pWnd, hWnd, nMsg, wParam, lParam);
}

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  // The thread's state once for the whole message: every message of the program comes this way.
  kymfc::detail::ThreadState& s = State();
  CWnd* pWnd = kymfc::detail::PermanentWnd(s, hWnd);
  if (!pWnd)
    return ::DefWindowProcW(hWnd, nMsg, wParam, lParam); // its object let go without unsubclassing
  return CallWndProc(s, pWnd, hWnd, nMsg, wParam, lParam);
}

INT_PTR CALLBACK AfxDlgProc(HWND, UINT, WPARAM, LPARAM) {
  // The dialog's messages already went through its message map (AfxWndProc subclasses it);
  // what reaches the dialog manager gets its default handling.
  return FALSE;
}

namespace {

// Called by the system when a window is about to be created, before the window gets its first
// message. Attaching and subclassing here is what lets the object see WM_NCCREATE and WM_CREATE.
LRESULT CALLBACK CbtHook(int nCode, WPARAM wParam, LPARAM lParam) {
  kymfc::detail::ThreadState& s = State();
  if (nCode == HCBT_CREATEWND && s.pWndInit) {
    CWnd* pWnd = s.pWndInit;
    // Cleared before anything else, so only the first window created is taken: a dialog's
    // controls, or windows made in PreSubclassWindow, do not match. The null is also the sign of
    // success AfxUnhookWindowCreate reads.
    s.pWndInit = nullptr;
    HWND hWnd = reinterpret_cast<HWND>(wParam);
    // Must come before the procedure is exchanged, because AfxWndProc finds the object through the
    // handle map.
    pWnd->Attach(hWnd);
    pWnd->PreSubclassWindow();
    const auto old =
        reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    // Storing AfxWndProc as the previous procedure would make DefWindowProc call back into it
    // without end. A procedure already set is kept.
    if (old != &AfxWndProc && !pWnd->m_pfnSuper)
      pWnd->m_pfnSuper = old;
  }
  return ::CallNextHookEx(s.hHookCbt, nCode, wParam, lParam);
}

} // namespace

// Has to be paired with AfxUnhookWindowCreate around one creation call. A hook that is already in
// place is used again, and only the waiting object is replaced.
void AfxHookWindowCreate(CWnd* pWnd) {
  kymfc::detail::ThreadState& s = State();
  if (!s.hHookCbt)
    s.hHookCbt = ::SetWindowsHookExW(WH_CBT, &CbtHook, nullptr, ::GetCurrentThreadId());
  s.pWndInit = pWnd;
}

// TRUE when the hook attached the waiting object, which says nothing about whether the creation
// then succeeded. The hook may be gone already, if a handler created another window in the
// meantime.
BOOL AfxUnhookWindowCreate() {
  kymfc::detail::ThreadState& s = State();
  // Read before the next line clears it, since a leftover pointer is the only sign that no window
  // came.
  const BOOL attached = s.pWndInit == nullptr;
  s.pWndInit = nullptr;
  // The hook goes with the creation, so no hook outlives a dialog.
  if (s.hHookCbt) {
    ::UnhookWindowsHookEx(s.hHookCbt);
    s.hHookCbt = nullptr;
  }
  return attached;
}

// Frees the temporary objects, so pointers from FromHandle and its like must not be kept across
// this call. Handles are cleared before the objects go, so that the wrappers do not release what
// they merely show.
void AfxUnlockTempMaps() {
  kymfc::detail::ThreadState& s = State();
  for (auto& [h, objects] : s.tempWnd)
    for (auto& w : objects)
      w->m_hWnd = nullptr; // a temporary object never destroys its window
  s.tempWnd.clear();
  for (auto& [h, dc] : s.tempDC)
    dc->m_hDC = nullptr;
  s.tempDC.clear();
  for (auto& [h, m] : s.tempMenu)
    m->m_hMenu = nullptr;
  s.tempMenu.clear();
  for (auto& [h, l] : s.tempImageList)
    l->m_hImageList = nullptr;
  s.tempImageList.clear();
  s.tempGdi.Clear();
}

// Tells RunModalLoop whether a message earns a new round of idle work. Paints, mouse moves and
// system timer ticks do not, or idle work would restart with every movement of the mouse.
BOOL AfxIsIdleMessage(MSG* pMsg) {
  return pMsg->message != WM_PAINT && pMsg->message != WM_MOUSEMOVE && pMsg->message != 0x0118 /* system timer */;
}

// With no stop window, the walk ends at the target's top-level window.
BOOL AfxPreTranslateMessage(MSG* pMsg) { return CWnd::WalkPreTranslateTree(nullptr, pMsg); }

namespace kymfc {

LiveObjects Live() {
  const detail::ThreadState& s = detail::State();
  int temps = 0;
  // One handle can have several objects, one per class: a header seen as CHeaderCtrl and as CWnd
  // counts twice.
  for (const auto& [h, objects] : s.tempWnd)
    temps += static_cast<int>(objects.size());
  int tempGdi = 0;
  for (const auto& [h, objects] : s.tempGdi.objects)
    tempGdi += static_cast<int>(objects.size());
  return {static_cast<int>(s.permanent.size()), temps,   static_cast<int>(s.tempDC.size()),
          static_cast<int>(s.tempMenu.size()),  tempGdi, static_cast<int>(s.tempImageList.size())};
}

std::vector<BOOL> TakeEnableModelessLog() {
  std::vector<BOOL> out;
  // The swap empties the log, so each call gives only what was added since the last one.
  out.swap(detail::State().modelessLog);
  return out;
}

std::vector<std::u16string> TakeExceptionLog() {
  std::vector<std::u16string> out;
  out.swap(detail::State().exceptionLog);
  return out;
}

} // namespace kymfc

// ---- CWnd: the handle map ----

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
ON_WM_NCDESTROY()
ON_WM_DRAWITEM()
ON_WM_MEASUREITEM()
END_MESSAGE_MAP()

CWnd::CWnd() noexcept = default;

CWnd::~CWnd() {
  // True only for the object in the permanent map; a temporary one leaves its window alone. The
  // derived parts are already gone here, so messages sent during the destruction reach CWnd's own
  // virtual functions, and an override of PostNcDestroy that deletes the object does not run.
  if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
    // Still holding its window: destroy it, and let go of it should the window survive.
    ::DestroyWindow(m_hWnd);
    if (m_hWnd)
      Detach();
  }
}

// The slow path of PermanentWnd, which refills the handle's slot, with a miss as well. Slots are
// shared: 0x10044 and 0x10084, shifted right by 2 and taken modulo 16, both give slot 1, and the
// later one replaces the earlier.
CWnd* kymfc::detail::PermanentWndInMap(ThreadState& s, HWND hWnd) {
  if (!hWnd)
    return nullptr;
  auto it = s.permanent.find(hWnd);
  CWnd* const pWnd = it == s.permanent.end() ? nullptr : it->second;
  s.CachedWndSlot(hWnd) = {hWnd, pWnd};
  return pWnd;
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd) { return hWnd ? kymfc::detail::PermanentWnd(State(), hWnd) : nullptr; }

// Gives an object for any handle that is not null. Without a permanent one it is a temporary,
// which receives no messages and lasts until AfxUnlockTempMaps or until an object is attached to
// the handle.
CWnd* CWnd::FromHandle(HWND hWnd) {
  if (!hWnd)
    return nullptr;
  if (CWnd* p = FromHandlePermanent(hWnd))
    return p;
  return kymfc::detail::WindowOf<CWnd>(hWnd);
}

BOOL CWnd::Attach(HWND hWndNew) {
  // One window per object and one permanent object per window; both sides have to be free.
  if (!hWndNew || m_hWnd || FromHandlePermanent(hWndNew))
    return FALSE;
  auto& s = State();
  // A temporary object of the handle gives way to the permanent one.
  if (auto it = s.tempWnd.find(hWndNew); it != s.tempWnd.end()) {
    for (auto& w : it->second)
      w->m_hWnd = nullptr;
    // Ends the pointers FromHandle gave out earlier for this window.
    s.tempWnd.erase(it);
  }
  s.permanent[hWndNew] = this;
  // Needed even for a new handle: the check at the top has just cached a miss for it, which would
  // hide this object from AfxWndProc.
  s.ForgetCachedWnds();
  m_hWnd = hWndNew;
  return TRUE;
}

// Breaks the link between object and window without touching the window or its procedure;
// UnsubclassWindow also puts the procedure back. Returns the handle, or null if there was none.
HWND CWnd::Detach() {
  HWND h = m_hWnd;
  if (h) {
    auto& s = State();
    // A temporary object is not in the map, and must not remove the permanent object's entry for
    // the same handle.
    if (auto it = s.permanent.find(h); it != s.permanent.end() && it->second == this) {
      s.permanent.erase(it);
      // A cached pointer would outlive the object.
      s.ForgetCachedWnds();
    }
  }
  m_hWnd = nullptr;
  return h;
}

void CWnd::PreSubclassWindow() {}

// Attaches to a window that already exists. The map entry is made first, because messages can
// arrive at AfxWndProc as soon as the procedure is exchanged.
BOOL CWnd::SubclassWindow(HWND hWnd) {
  if (!::IsWindow(hWnd) || !Attach(hWnd))
    return FALSE;
  PreSubclassWindow();
  const auto old =
      reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
  // Left alone if the window already had AfxWndProc, which would otherwise end up calling itself.
  if (old != &AfxWndProc)
    m_pfnSuper = old;
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
  if (!pParent)
    return FALSE;
  HWND hWndControl = ::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID));
  return hWndControl ? SubclassWindow(hWndControl) : FALSE;
}

// The window lives on and its handle goes to the caller. The procedure is restored first, as
// Detach clears m_hWnd. With no previous procedure AfxWndProc stays in place and, finding no
// object, uses the system default.
HWND CWnd::UnsubclassWindow() {
  if (m_pfnSuper && ::IsWindow(m_hWnd))
    ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  m_pfnSuper = nullptr;
  return Detach();
}

// ---- Creation ----

BOOL CWnd::PreCreateWindow(CREATESTRUCTW&) { return TRUE; }

// PostNcDestroy is called once for a failed creation, whichever way it fails, so a class that
// deletes itself there is neither leaked nor deleted twice.
BOOL CWnd::CreateEx(DWORD dwExStyle, LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
  CREATESTRUCTW cs{lpParam, AfxGetInstanceHandle(),     nIDorHMenu,     hWndParent,    nHeight,  nWidth, y,
                   x,       static_cast<LONG>(dwStyle), lpszWindowName, lpszClassName, dwExStyle};
  // May change any field of cs, which is why the creation below reads its values from cs and not
  // from the arguments.
  if (!PreCreateWindow(cs)) {
    PostNcDestroy();
    return FALSE;
  }
  AfxHookWindowCreate(this);
  HWND hWnd = ::CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y,
                                cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
  // If the object was attached and WM_CREATE then refused, WM_NCDESTROY has already led to
  // PostNcDestroy. The object may be gone by then, so nothing below uses a member.
  if (!AfxUnhookWindowCreate())
    PostNcDestroy(); // never attached: the window was not made at all
  return hWnd != nullptr;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
  // Edges become sizes: {10, 20, 110, 50} gives position 10, 20 and size 100 by 30. The control id
  // travels in the menu argument, where a child window takes it.
  return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, AFX_HWND(pParentWnd), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)),
                  lpParam);
}

BOOL CWnd::Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, CCreateContext*) {
  return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd)
    return FALSE;
  // OnNcDestroy clears m_hWnd during this call, and its PostNcDestroy may delete the object.
  return ::DestroyWindow(m_hWnd);
}

void CWnd::PostNcDestroy() {}

// Creates the dialog without running a loop. Returns FALSE if no window came about, and throws
// what a handler threw while the dialog was being made.
BOOL CWnd::CreateDlgIndirect(LPCDLGTEMPLATEW lpDialogTemplate, CWnd* pParentWnd, HINSTANCE hInst) {
  if (!lpDialogTemplate)
    return FALSE;
  if (!hInst)
    hInst = AfxGetResourceHandle();
  m_nModalResult = -1;
  // Set before the creation, so that an EndModalLoop call during initialisation clears it and
  // ContinueModal then tells the caller not to start a loop.
  m_nFlags |= WF_CONTINUEMODAL;
  if (auto* dlg = dynamic_cast<CDialog*>(this);
      dlg && dlg->m_lpszTemplateName && IS_INTRESOURCE(dlg->m_lpszTemplateName))
    kywin::SetNextDialogTemplateId(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(dlg->m_lpszTemplateName)));
  HWND hWnd = nullptr;
  {
    // While this lives, KeepException holds on to a handler's exception instead of logging it, and
    // TakeException below collects it.
    kymfc::detail::CollectScope collect;
    // The dialog's own window is the first one created, so the object attaches to it and not to a
    // control.
    AfxHookWindowCreate(this);
    hWnd = ::CreateDialogIndirectParamW(hInst, lpDialogTemplate, AFX_HWND(pParentWnd), &AfxDlgProc, 0);
    AfxUnhookWindowCreate();
  }
  if (CException* e = kymfc::detail::TakeException()) {
    // OnInitDialog (or a handler it set off) threw: the dialog goes, the caller hears of it.
    if (hWnd && ::IsWindow(hWnd))
      ::DestroyWindow(hWnd);
    m_nFlags &= ~WF_CONTINUEMODAL;
    // Thrown only after the window is gone and the flag is cleared; whoever catches it owns it.
    throw e;
  }
  if (!hWnd) {
    m_nFlags &= ~WF_CONTINUEMODAL;
    if (m_hWnd)
      Detach();
    return FALSE;
  }
  return TRUE;
}

// ---- Messages ----

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::SendMessageW(m_hWnd, message, wParam, lParam);
}
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::PostMessageW(m_hWnd, message, wParam, lParam);
}
LRESULT CWnd::SendDlgItemMessage(int nID, UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::SendDlgItemMessageW(m_hWnd, nID, message, wParam, lParam);
}

// Passes on the message as it arrived, not the values a handler was given, so changing a handler's
// arguments has no effect here. Meaningful only while a message is being handled.
LRESULT CWnd::Default() {
  const MSG& m = State().lastSent;
  return DefWindowProc(m.message, m.wParam, m.lParam);
}

// The procedure the window had before subclassing does the default work, such as a control's own
// behaviour; without one the system's default applies.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_pfnSuper)
    return ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

// A FALSE from OnWndMsg means nobody handled the message, and only then does the default run and
// supply the result.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result))
    result = DefWindowProc(message, wParam, lParam);
  return result;
}

namespace {
// Seven messages in a row share one handler. Their offset from 0x0132, from 0 to 6, is passed on
// as the control type in AFX_CTLCOLOR.
bool IsCtlColor(UINT message) { return message >= 0x0132 && message <= 0x0138; }

// A control's reflection of one message from its parent; false when it has no object or
// leaves the message to the parent.
BOOL ReflectTo(HWND hWndChild, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  // Only a permanent object can have handlers of its own, so a control without one leaves the
  // message to its parent.
  CWnd* child = CWnd::FromHandlePermanent(hWndChild);
  if (!child)
    return FALSE;
  LRESULT ignored = 0;
  return child->OnChildNotify(message, wParam, lParam, pResult ? pResult : &ignored);
}
} // namespace

// Sorts a message to its kind of lookup: commands and notifications go by control id and code,
// colour requests share a single entry, and the rest go straight to the message map. FALSE sends
// it on to DefWindowProc.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_COMMAND) {
    if (!OnCommand(wParam, lParam))
      return FALSE;
    *pResult = 1;
    return TRUE;
  }
  if (message == WM_NOTIFY) {
    const auto* header = reinterpret_cast<NMHDR*>(lParam);
    // Without a sender there is neither an id nor a control to reflect to; OnNotify relies on this
    // check.
    if (!header || !header->hwndFrom)
      return FALSE;
    return OnNotify(wParam, lParam, pResult);
  }
  if (IsCtlColor(message)) {
    AFX_CTLCOLOR color{reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam), message - 0x0132};
    // The control is asked first. A window that asks about its own colours names itself, and must
    // not get the message reflected as if it were its own child.
    if (color.hWnd != m_hWnd && ReflectTo(color.hWnd, message, wParam, lParam, pResult))
      return TRUE;
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(WM_CTLCOLOR, 0, 0);
    return e ? e->pfn(this, 0, reinterpret_cast<LPARAM>(&color), pResult) : FALSE;
  }
  const AFX_MSGMAP_ENTRY* e = FindMessageEntry(message, 0, 0);
  return e ? e->pfn(this, wParam, lParam, pResult) : FALSE;
}

// For an EN_CHANGE (0x0300) from control 5, wParam is 0x03000005, which gives nID 5 and nCode
// 0x0300. The control gets its turn before this window's map.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT nID = LOWORD(wParam);
  HWND hWndCtrl = reinterpret_cast<HWND>(lParam);
  int nCode = HIWORD(wParam);
  if (!hWndCtrl) {
    // Menus and accelerators send different high words; one code for both lets them reach the same
    // map entry.
    nCode = CN_COMMAND; // a menu or accelerator
  } else {
    // Controls are quiet to their parent while it exchanges data with them.
    if (State().lockoutNotify == m_hWnd)
      return TRUE;
    if (ReflectTo(hWndCtrl, WM_COMMAND, wParam, lParam, nullptr))
      return TRUE;
  }
  // nCode fits in 16 bits, so OnCmdMsg finds a high word of 0 and takes it as WM_COMMAND.
  return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::FilterToolTipNotify(NMHDR* pNMHDR) {
  // The tool tip of EnableToolTips asks only while the tool-tip bit is set.
  return pNMHDR->hwndFrom == m_hWndToolTip && m_hWndToolTip && !(m_nFlags & WF_TOOLTIPS) &&
         pNMHDR->code == TTN_NEEDTEXTW;
}

// The order matters: unwanted tool tip requests are dropped first, then everything during a data
// exchange, then the sending control is asked, and last this window's own map.
BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  HWND hWndCtrl = header->hwndFrom;
  // The id is the sender's control id, so tips of any tool reach an entry for id 0.
  const UINT nID = static_cast<UINT>(::GetDlgCtrlID(hWndCtrl));
  if (FilterToolTipNotify(header)) {
    *pResult = 0;
    return TRUE;
  }
  if (State().lockoutNotify == m_hWnd)
    return TRUE;
  if (ReflectTo(hWndCtrl, WM_NOTIFY, wParam, lParam, pResult))
    return TRUE;
  AFX_NOTIFY notify{pResult, header};
  // Message and code are packed into one int, which keeps only the low 16 bits of the code;
  // FindMessageEntry compares in the same width. `notify` lives on the stack, so handlers may use
  // it only during the call.
  return OnCmdMsg(nID, MAKELONG(header->code, WM_NOTIFY), &notify, nullptr);
}

// The place for a control class to step in before the reflected entries of its map are tried.
BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  return ReflectChildNotify(message, wParam, lParam, pResult);
}

// Runs on the control and looks its parent's message up in the control's own map, moved up by
// WM_REFLECT_BASE so that it cannot be taken for a message sent to the control itself. FALSE gives
// the parent its turn.
BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_COMMAND) {
    // Id 0, since the control handles its own message whatever its id. The qualified call skips
    // overrides of OnCmdMsg, so the reflected command is looked up in this object's map alone.
    if (!CCmdTarget::OnCmdMsg(0, MAKELONG(HIWORD(wParam), WM_REFLECT_BASE + WM_COMMAND), nullptr, nullptr))
      return FALSE;
    if (pResult)
      *pResult = 1;
    return TRUE;
  }
  if (message == WM_NOTIFY) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    LRESULT ignored = 0;
    AFX_NOTIFY notify{pResult ? pResult : &ignored, header};
    return CCmdTarget::OnCmdMsg(0, MAKELONG(header->code, WM_REFLECT_BASE + WM_NOTIFY), &notify, nullptr);
  }
  if (IsCtlColor(message)) {
    AFX_CTLCOLOR color{m_hWnd, reinterpret_cast<HDC>(wParam), message - 0x0132};
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(WM_REFLECT_BASE + WM_CTLCOLOR, 0, 0);
    LRESULT ignored = 0;
    return e ? e->pfn(this, 0, reinterpret_cast<LPARAM>(&color), pResult ? pResult : &ignored) : FALSE;
  }
  if (message == WM_DRAWITEM || message == WM_MEASUREITEM || message == WM_DELETEITEM)
    return FALSE; // the control classes draw through their virtual functions
  const AFX_MSGMAP_ENTRY* e = FindMessageEntry(WM_REFLECT_BASE + message, 0, 0);
  LRESULT ignored = 0;
  return e ? e->pfn(this, wParam, lParam, pResult ? pResult : &ignored) : FALSE;
}

BOOL CWnd::PreTranslateMessage(MSG* pMsg) {
  // A child the mouse is over gets a tool when tool tips are on (children made after
  // EnableToolTips included).
  if ((m_nFlags & WF_TOOLTIPS) && m_hWndToolTip && pMsg->message >= WM_MOUSEFIRST && pMsg->message <= WM_MOUSELAST &&
      pMsg->hwnd != m_hWnd && ::IsChild(m_hWnd, pMsg->hwnd))
    AddToolsFor(m_hWnd);
  // FALSE lets the message be dispatched as usual.
  return FALSE;
}

BOOL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg) {
  // From the target up to its top-level window, innermost first.
  for (HWND hWnd = pMsg->hwnd; hWnd;) {
    // Temporary objects are not asked, as only a permanent one can belong to a class that
    // overrides the call.
    if (CWnd* pWnd = FromHandlePermanent(hWnd)) {
      if (pWnd->PreTranslateMessage(pMsg))
        return TRUE;
    }
    // The window may have been destroyed by the call above, hence the IsWindow test. The style
    // test ends the walk at a top-level window, because GetParent would go on to its owner.
    if (hWnd == hWndStop || !::IsWindow(hWnd) || !(::GetWindowLongW(hWnd, GWL_STYLE) & WS_CHILD))
      break;
    hWnd = ::GetParent(hWnd);
  }
  return FALSE;
}

void CWnd::DoDataExchange(CDataExchange*) {}

// Runs DoDataExchange with this window's control notifications silenced, so that filling a control
// does not set off its change handler. FALSE means the exchange stopped on a CUserException; other
// exceptions pass through.
BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
  kymfc::detail::ThreadState& s = State();
  // Exchanges can nest, so the previous window is put back on each way out, and not simply null.
  const HWND savedLockout = s.lockoutNotify;
  s.lockoutNotify = m_hWnd;
  CDataExchange dx(this, bSaveAndValidate);
  BOOL ok = FALSE;
  try {
    DoDataExchange(&dx);
    ok = TRUE;
  } catch (CUserException* e) {
    e->Delete(); // the user was told; the exchange stops there
  } catch (...) {
    State().lockoutNotify = savedLockout;
    throw;
  }
  State().lockoutNotify = savedLockout;
  return ok;
}

// ---- Modal loops ----

BOOL CWnd::ContinueModal() { return (m_nFlags & WF_CONTINUEMODAL) != 0; }

// Only marks the end: the loop returns after the current handler has finished. The result is
// stored even if no loop is running, and the flag test keeps a second call from posting again.
void CWnd::EndModalLoop(int nResult) {
  m_nModalResult = nResult;
  if (m_nFlags & WF_CONTINUEMODAL) {
    m_nFlags &= ~WF_CONTINUEMODAL;
    // Wakes the loop should it be waiting.
    if (m_hWnd)
      PostMessage(WM_NULL);
  }
}

// Pumps messages until EndModalLoop clears the flag, and returns its result. WM_QUIT gives -1, and
// an exception kept from a handler is thrown from here, outside the system's window calls.
int CWnd::RunModalLoop(DWORD dwFlags) {
  kymfc::detail::ThreadState& s = State();
  bool idle = true;
  LONG idleCount = 0;
  // A window that is already visible needs no showing; a hidden one waits until its pending
  // messages are done, or until the user acts.
  bool showOnIdle = (dwFlags & MLF_SHOWONIDLE) && !(GetStyle() & WS_VISIBLE);
  HWND hWndParent = ::GetParent(m_hWnd);
  // Kept aside because m_hWnd is cleared when the window goes, while LoopScope has to leave with
  // the handle it entered with.
  const HWND self = m_hWnd;
  // Sets the flag again even if it was cleared during the creation, so a caller has to check
  // ContinueModal before it comes here.
  m_nFlags |= WF_MODALLOOP | WF_CONTINUEMODAL;

  // Tied to a scope so that the layer is told of the end on every way out, including a throw from
  // `stop`.
  struct LoopScope {
    HWND self;
    explicit LoopScope(HWND h) : self(h) { kywin::EnterModalLoop(h); }
    ~LoopScope() { kywin::LeaveModalLoop(self); }
    LoopScope(const LoopScope&) = delete;
    LoopScope& operator=(const LoopScope&) = delete;
  } loop(self);
  kymfc::detail::CollectScope collect;

  // Nothing posted, painted or due: the application idles. The user's queued actions come after
  // that, as a user acts on what the idle application shows.
  auto quiet = [] {
    MSG m;
    // Looks without removing, so GetMessage still gets what was found.
    return !::PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);
  };
  // Clears the flags before it throws, so the object is out of its modal state when the caller
  // catches the exception.
  auto stop = [this](bool throwPending) {
    m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
    if (throwPending) {
      if (CException* e = kymfc::detail::TakeException())
        throw e;
    }
  };
  for (;;) {
    // Idle: show the window, tell the owner, let the window do idle work.
    while (idle && quiet()) {
      if (showOnIdle) {
        ShowWindow(SW_SHOWNORMAL);
        UpdateWindow();
        showOnIdle = false;
      }
      // Sent only while the count is 0. Each WM_KICKIDLE raises the count, so the parent hears
      // once per idle period.
      if (!(dwFlags & MLF_NOIDLEMSG) && hWndParent && idleCount == 0)
        ::SendMessageW(hWndParent, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(self));
      // The window is asked with counts 0, 1, 2 and so on for as long as it answers nonzero. With
      // MLF_NOKICKIDLE the test stops at its left side, so nothing is sent and the idling ends
      // after one pass.
      if ((dwFlags & MLF_NOKICKIDLE) || !::SendMessageW(self, WM_KICKIDLE, MSGF_DIALOGBOX, idleCount++))
        idle = false;
      // The idle messages above run handlers, which may have thrown or ended the loop.
      if (s.pending || !ContinueModal()) {
        stop(true);
        return m_nModalResult;
      }
    }
    // Pump while there is something.
    do {
      // The layer plays the user's next action ahead of paints: a user acts on a shown
      // dialog, so it is shown first.
      if (showOnIdle && kywin::PendingUi() > 0) {
        ShowWindow(SW_SHOWNORMAL);
        UpdateWindow();
        showOnIdle = false;
      }
      MSG msg;
      // Blocks when the queue is empty, which is where the loop waits once the idle work is done.
      if (!::GetMessageW(&msg, nullptr, 0, 0)) {
        // WM_QUIT: passed on to the loops outside.
        ::PostQuitMessage(static_cast<int>(msg.wParam));
        // The flags are cleared without throwing, so the quit goes on to the outer loops.
        stop(false);
        return -1;
      }
      if (!AfxPreTranslateMessage(&msg)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
      }
      // Checked before ContinueModal, so an exception takes precedence over an end asked for by
      // the same handler.
      if (s.pending) {
        stop(true);
        return -1;
      }
      // A key press shows the window at once, without waiting for the queue to empty.
      if (showOnIdle && (msg.message == WM_SYSKEYDOWN || msg.message == WM_KEYDOWN)) {
        ShowWindow(SW_SHOWNORMAL);
        showOnIdle = false;
      }
      if (!ContinueModal()) {
        stop(false);
        return m_nModalResult;
      }
      if (AfxIsIdleMessage(&msg)) {
        // Starts a new idle period with its count at 0. After a mouse move `idle` stays false, and
        // the loop goes straight back to waiting.
        idle = true;
        idleCount = 0;
      }
    } while (!quiet());
  }
}

// ---- Tool tips ----

void CWnd::AddToolsFor(HWND hWndParent) {
  for (HWND child = ::GetWindow(hWndParent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    // The tool tip itself must not become a tool.
    if (child == m_hWndToolTip)
      continue;
    TTTOOLINFOW ti{};
    ti.cbSize = sizeof(ti);
    // uId holds a window handle instead of a number, and the tool tip watches that window's mouse
    // messages itself.
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = m_hWnd;
    ti.uId = reinterpret_cast<UINT_PTR>(child);
    // Known already: nothing to add for it.
    if (!::SendMessageW(m_hWndToolTip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&ti))) {
      // No text is stored; the tool tip asks m_hWnd with a notification each time it needs one,
      // and that arrives in OnNotify.
      ti.lpszText = LPSTR_TEXTCALLBACKW;
      ::SendMessageW(m_hWndToolTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    }
    // Goes into nested containers; their children are also registered with m_hWnd as the window to
    // ask.
    AddToolsFor(child);
  }
}

// Returns the previous setting. When there is no window, or the tool tip cannot be created, the
// flag stays as it was.
BOOL CWnd::EnableToolTips(BOOL bEnable) {
  const BOOL was = (m_nFlags & WF_TOOLTIPS) != 0;
  if (!bEnable) {
    m_nFlags &= ~WF_TOOLTIPS;
    // Only switched off, so a later call can use the same tool tip again.
    if (m_hWndToolTip && ::IsWindow(m_hWndToolTip))
      ::SendMessageW(m_hWndToolTip, TTM_ACTIVATE, FALSE, 0);
    return was;
  }
  if (!m_hWnd)
    return was;
  if (!m_hWndToolTip || !::IsWindow(m_hWndToolTip))
    m_hWndToolTip = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0,
                                      m_hWnd, nullptr, AfxGetInstanceHandle(), nullptr);
  if (!m_hWndToolTip)
    return was;
  AddToolsFor(m_hWnd);
  ::SendMessageW(m_hWndToolTip, TTM_ACTIVATE, TRUE, 0);
  m_nFlags |= WF_TOOLTIPS;
  return was;
}

// ---- State ----

DWORD CWnd::GetStyle() const { return static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_STYLE)); }

// Bits in both masks end up set, as adding comes last: 0x50000000 without 0x10000000 and with
// 0x00010000 becomes 0x40010000. FALSE means the style already was as asked, and then no
// repositioning is done either.
BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  const DWORD style = GetStyle();
  const DWORD now = (style & ~dwRemove) | dwAdd;
  if (now == style)
    return FALSE;
  ::SetWindowLongW(m_hWnd, GWL_STYLE, static_cast<LONG>(now));
  // Applies flags such as SWP_FRAMECHANGED; the fixed ones keep size, place, order and activation
  // as they are.
  if (nFlags)
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
  return TRUE;
}

int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
// Like the other wrappers that end in FromHandle, this may give a temporary object, and gives null
// when there is no such window.
CWnd* CWnd::GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
void CWnd::GetDlgItem(int nID, HWND* phWnd) const { *phWnd = ::GetDlgItem(m_hWnd, nID); }
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
CWnd* CWnd::SetParent(CWnd* pWndNewParent) { return FromHandle(::SetParent(m_hWnd, AFX_HWND(pWndNewParent))); }

// An owner set with SetOwner comes first; otherwise the parent counts as the owner.
CWnd* CWnd::GetOwner() const {
  if (m_hWndOwner)
    return FromHandle(m_hWndOwner);
  return GetParent();
}
void CWnd::SetOwner(CWnd* pOwnerWnd) { m_hWndOwner = AFX_HWND(pOwnerWnd); }

CWnd* CWnd::GetWindow(UINT nCmd) const { return FromHandle(::GetWindow(m_hWnd, nCmd)); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
BOOL CWnd::ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
BOOL CWnd::EnableWindow(BOOL bEnable) { return ::EnableWindow(m_hWnd, bEnable); }
BOOL CWnd::IsChild(const CWnd* pWnd) const { return pWnd && ::IsChild(m_hWnd, pWnd->m_hWnd); }
void CWnd::SetWindowText(LPCWSTR lpszString) { ::SetWindowTextW(m_hWnd, lpszString); }
int CWnd::GetWindowText(LPWSTR lpszStringBuf, int nMaxCount) const {
  return ::GetWindowTextW(m_hWnd, lpszStringBuf, nMaxCount);
}
int CWnd::GetWindowTextLength() const { return ::GetWindowTextLengthW(m_hWnd); }

void CWnd::GetWindowText(CString& rString) const {
  const int n = GetWindowTextLength();
  // One unit more for the terminator: a text of 3 needs a buffer of 4. The number actually copied
  // sets the final length, as it can be smaller than the one announced.
  std::u16string buffer(static_cast<size_t>(n) + 1, u'\0');
  const int got = ::GetWindowTextW(m_hWnd, buffer.data(), n + 1);
  rString = CString(buffer.data(), got);
}

void CWnd::SetDlgItemText(int nID, LPCWSTR lpszString) { ::SetDlgItemTextW(m_hWnd, nID, lpszString); }
int CWnd::GetDlgItemText(int nID, CString& rString) const {
  // Emptied first, so a missing control gives an empty text and 0, not the caller's old content.
  rString.Empty();
  if (HWND h = ::GetDlgItem(m_hWnd, nID))
    FromHandle(h)->GetWindowText(rString);
  return rString.GetLength();
}
int CWnd::GetDlgItemText(int nID, LPWSTR lpStr, int nMaxCount) const {
  return static_cast<int>(::GetDlgItemTextW(m_hWnd, nID, lpStr, nMaxCount));
}
void CWnd::SetDlgItemInt(int nID, UINT nValue, BOOL bSigned) { ::SetDlgItemInt(m_hWnd, nID, nValue, bSigned); }
UINT CWnd::GetDlgItemInt(int nID, BOOL* lpTrans, BOOL bSigned) const {
  return ::GetDlgItemInt(m_hWnd, nID, lpTrans, bSigned);
}
void CWnd::CheckDlgButton(int nIDButton, UINT nCheck) { ::CheckDlgButton(m_hWnd, nIDButton, nCheck); }
UINT CWnd::IsDlgButtonChecked(int nIDButton) const { return ::IsDlgButtonChecked(m_hWnd, nIDButton); }
void CWnd::CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
  ::CheckRadioButton(m_hWnd, nIDFirstButton, nIDLastButton, nIDCheckButton);
}
CWnd* CWnd::GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious) const {
  return FromHandle(::GetNextDlgTabItem(m_hWnd, AFX_HWND(pWndCtl), bPrevious));
}
void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
  ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}
void CWnd::MoveWindow(LPCRECT r, BOOL bRepaint) {
  ::MoveWindow(m_hWnd, r->left, r->top, r->right - r->left, r->bottom - r->top, bRepaint);
}
BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
  // Without a window to go behind, null is passed, which means the top of the order unless
  // SWP_NOZORDER is given.
  return ::SetWindowPos(m_hWnd, pWndInsertAfter ? pWndInsertAfter->m_hWnd : nullptr, x, y, cx, cy, nFlags);
}
void CWnd::GetWindowRect(LPRECT lpRect) const { ::GetWindowRect(m_hWnd, lpRect); }
void CWnd::GetClientRect(LPRECT lpRect) const { ::GetClientRect(m_hWnd, lpRect); }
void CWnd::ScreenToClient(LPPOINT lpPoint) const { ::ScreenToClient(m_hWnd, lpPoint); }
// Converts the rectangle as two points, which works because left, top and right, bottom each lie
// in memory like a POINT.
void CWnd::ScreenToClient(LPRECT r) const {
  ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&r->left));
  ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&r->right));
}
void CWnd::ClientToScreen(LPPOINT lpPoint) const { ::ClientToScreen(m_hWnd, lpPoint); }
void CWnd::ClientToScreen(LPRECT r) const {
  ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&r->left));
  ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&r->right));
}
void CWnd::MapWindowPoints(CWnd* pwndTo, LPPOINT lpPoint, UINT nCount) const {
  ::MapWindowPoints(m_hWnd, AFX_HWND(pwndTo), lpPoint, nCount);
}
void CWnd::MapWindowPoints(CWnd* pwndTo, LPRECT lpRect) const {
  ::MapWindowPoints(m_hWnd, AFX_HWND(pwndTo), reinterpret_cast<LPPOINT>(lpRect), 2);
}
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd* CWnd::SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
CWnd* CWnd::GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
BOOL CWnd::SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
void CWnd::SetRedraw(BOOL bRedraw) { SendMessage(WM_SETREDRAW, static_cast<WPARAM>(bRedraw)); }
void CWnd::Invalidate(BOOL bErase) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
void CWnd::InvalidateRect(LPCRECT lpRect, BOOL bErase) { ::InvalidateRect(m_hWnd, lpRect, bErase); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
BOOL CWnd::RedrawWindow(LPCRECT lpRectUpdate, HRGN hrgnUpdate, UINT flags) {
  return ::RedrawWindow(m_hWnd, lpRectUpdate, hrgnUpdate, flags);
}
HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon) {
  return reinterpret_cast<HICON>(
      SendMessage(WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(hIcon)));
}
void CWnd::SetFont(HFONT hFont, BOOL bRedraw) { SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(hFont), bRedraw); }
HFONT CWnd::GetFontHandle() const { return reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)); }
CMenu* CWnd::GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }
BOOL CWnd::SetMenu(CMenu* pMenu) { return ::SetMenu(m_hWnd, pMenu ? pMenu->m_hMenu : nullptr); }
void CWnd::DrawMenuBar() { ::DrawMenuBar(m_hWnd); }
UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer) {
  return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}
BOOL CWnd::KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }
int CWnd::MessageBox(LPCWSTR lpszText, LPCWSTR lpszCaption, UINT nType) {
  // Without a caption the application's name is used, if there is an application object.
  if (!lpszCaption && AfxGetApp())
    lpszCaption = AfxGetApp()->m_pszAppName;
  return ::MessageBoxW(m_hWnd, lpszText, lpszCaption, nType);
}

void CWnd::CenterWindow(CWnd* pAlternateOwner) {
  RECT self, area;
  ::GetWindowRect(m_hWnd, &self);
  // A parent or owner that is missing or hidden is no use for centring, so the work area of the
  // screen takes its place.
  HWND around = pAlternateOwner ? pAlternateOwner->m_hWnd : ::GetParent(m_hWnd);
  if (around && ::IsWindowVisible(around)) {
    ::GetWindowRect(around, &area);
  } else {
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  }
  const int w = self.right - self.left, h = self.bottom - self.top;
  // The middle of the area minus half the size: an area from 100 to 500 and a width of 200 give
  // (100 + 500 - 200) / 2 = 200, so the window spans 200 to 400.
  POINT p{(area.left + area.right - w) / 2, (area.top + area.bottom - h) / 2};
  // The position was worked out in screen coordinates, but a child is placed relative to its
  // parent's client area.
  if (GetStyle() & WS_CHILD)
    ::ScreenToClient(::GetParent(m_hWnd), &p);
  ::SetWindowPos(m_hWnd, nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The wrapper is a temporary one, so it has to be handed to ReleaseDC before the temporary maps
// are emptied.
CDC* CWnd::GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }
int CWnd::ReleaseDC(CDC* pDC) {
  if (!pDC)
    return 0;
  return ::ReleaseDC(m_hWnd, pDC->m_hDC);
}

// Gives a CScrollBar even if the window's permanent object is of another class; WindowOf then
// makes a temporary one beside it.
CScrollBar* CScrollBar::FromHandle(HWND hWnd) { return kymfc::detail::WindowOf<CScrollBar>(hWnd); }

// ---- Default handlers ----

int CWnd::OnCreate(LPCREATESTRUCTW) { return static_cast<int>(Default()); }
// These handlers have no behaviour of their own; an override that does not call its base version
// keeps the message from the previous window procedure.
void CWnd::OnDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
BOOL CWnd::OnHelpInfo(HELPINFO*) { return static_cast<BOOL>(Default()); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
UINT CWnd::OnGetDlgCode() { return static_cast<UINT>(Default()); }
void CWnd::OnHScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) { Default(); }

HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) {
  // Reflection already had its turn (OnWndMsg); the previous procedure answers.
  return reinterpret_cast<HBRUSH>(Default());
}

void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT lpDrawItemStruct) {
  // The control has to receive the original wParam and lParam, which the unpacked arguments no
  // longer show.
  const MSG& m = State().lastSent;
  // Menus are drawn by their owner; controls draw themselves when they have an object.
  if (lpDrawItemStruct && lpDrawItemStruct->CtlType != ODT_MENU &&
      ReflectTo(lpDrawItemStruct->hwndItem, m.message, m.wParam, m.lParam, nullptr))
    return;
  Default();
}

void CWnd::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
  const MSG& m = State().lastSent;
  if (lpMeasureItemStruct && lpMeasureItemStruct->CtlType != ODT_MENU) {
    // This structure names no window, unlike the one for drawing, so the control is found by its
    // id.
    if (HWND control = ::GetDlgItem(m_hWnd, nIDCtl);
        control && ReflectTo(control, m.message, m.wParam, m.lParam, nullptr))
      return;
  }
  Default();
}

// The window's last message: it undoes what attaching and subclassing set up, and leaves the
// object free to be attached again.
void CWnd::OnNcDestroy() {
  // A modal loop of a window that goes ends with it.
  if (m_nFlags & WF_CONTINUEMODAL)
    EndModalLoop(-1);
  m_hWndToolTip = nullptr; // owned by the window: destroyed before it
  m_nFlags &= ~(WF_TOOLTIPS | WF_TRACKINGTOOLTIPS);
  // Read before Default, so that the comparison below notices a procedure exchanged while the
  // message was passed on.
  const auto ours = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(m_hWnd, GWLP_WNDPROC));
  Default();
  // Unsubclass unless someone subclassed it after us, then let go of the handle.
  if (m_pfnSuper && reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(m_hWnd, GWLP_WNDPROC)) == ours)
    ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  m_pfnSuper = nullptr;
  Detach();
  // Must stay last: an override may delete the object here.
  PostNcDestroy();
}
