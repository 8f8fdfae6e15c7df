// The process-local window registry: classes, windows, their data, procedures, geometry, focus
// and activation. Single-threaded, like the user-interface thread it stands in for: window
// procedures run on the caller's thread.
#include "ui.h"

#include <algorithm>
#include <charconv>
#include <cwctype>
#include <functional>
#include <map>

namespace kywin::detail {
namespace {

// A registered class. A window copies the name and procedure when it is created, so unregistering
// the class leaves its existing windows working. builtIn marks the system classes, which
// UnregisterClassW refuses to remove.
struct WindowClass {
  std::u16string name;
  WNDPROC proc;
  HINSTANCE instance;
  HCURSOR cursor;
  HBRUSH background;
  bool builtIn;
};

// FindClass hands out pointers into this vector. Registering or unregistering a class can move the
// elements, so such a pointer must not be kept across either.
std::vector<WindowClass> gClasses;
// Owns the window records. The child lists, gOwned and the lookup cache hold raw pointers to them,
// so a single record may leave the map only through Erase, which takes it out of all three.
std::map<HWND, std::unique_ptr<Window>> gWindows; // ordered by handle, so by creation
// Each owner's popups, in handle (so creation) order, of the records still in gWindows, as
// Windows keeps them per window (children are listed in their parent's record). Without these
// lists every such look went through all windows, and a dialog's destruction makes one such look
// for each of its windows.
using Index = std::map<HWND, std::vector<Window*>>;
// Keyed by the owner's handle. A key whose last popup is unlinked is removed, so no empty lists
// stay behind.
Index gOwned;
uintptr_t gNextHandle = 0x10000; // handles are never reused, so a stale one stays invalid
HCURSOR gCursor = nullptr;
// Focus, activation and capture are kept as handles, not pointers. The getters look the handle up
// again, so a window that has gone meanwhile reads as null.
HWND gFocus = nullptr;
HWND gActive = nullptr;
HWND gCapture = nullptr;

bool gBuiltIns = false; // the system classes are there from the first look

// The windows that may wait for paint: every one invalid, with its redraw on and shown up to its
// top-level window, and some no longer so (dropped when looked at). The pump looks for paint at
// every step, among these rather than every window: the many controls of hidden pages stay
// invalid and out of the list until a parent is shown again.
std::vector<HWND> gMarkedInvalid;

// Different handles can share a slot, so the handle stored in it has to be compared before the
// slot is used or cleared.
CachedWindow& CacheSlot(HWND hwnd) { return gWindowCache[WindowCacheIndex(hwnd)]; }

bool ByHandle(const Window* a, HWND b) { return a->handle < b; }

// Inserts at the sorted place rather than at the end, because SetOwner can move an old window into
// a list of newer ones: 0x10004 joining a list that holds 0x10008 goes in front of it. A null key
// means no owner, and nothing is listed.
void Link(Index& index, HWND key, Window* w) {
  if (!key)
    return;
  std::vector<Window*>& list = index[key];
  list.insert(std::lower_bound(list.begin(), list.end(), w->handle, ByHandle), w);
}

void Unlink(Index& index, HWND key, Window* w) {
  if (!key)
    return;
  const auto it = index.find(key);
  if (it == index.end())
    return;
  std::erase(it->second, w);
  if (it->second.empty())
    index.erase(it);
}

// The live windows listed under key.
std::vector<HWND> Listed(const Index& index, HWND key) {
  // Handles are copied out because DestroyWindow walks the result while each popup it destroys may
  // be unlinked from the very list it came from.
  std::vector<HWND> out;
  if (!key)
    return out;
  const auto it = index.find(key);
  if (it == index.end())
    return out;
  out.reserve(it->second.size());
  for (const Window* w : it->second)
    if (!w->destroyed)
      out.push_back(w->handle);
  return out;
}

// The old link is found through w->owner, so it must be undone before that field is overwritten. A
// null owner leaves the window unlisted.
void SetOwner(Window* w, HWND owner) {
  Unlink(gOwned, w->owner, w);
  w->owner = owner;
  Link(gOwned, owner, w);
}

// Keeps the children sorted by handle, so their order stays that of creation even when SetParent
// brings in an older window. A null parent, or one whose record is gone, is passed over.
void AddChild(HWND parent, Window* child) {
  if (Window* p = parent ? FindAnyWin(parent) : nullptr) {
    auto& kids = p->children;
    kids.insert(
        std::lower_bound(kids.begin(), kids.end(), child,
                         [](const Window* a, const Window* b) { return std::less<HWND>()(a->handle, b->handle); }),
        child);
  }
}

void RemoveChild(HWND parent, const Window* child) {
  if (Window* p = parent ? FindAnyWin(parent) : nullptr)
    std::erase(p->children, child);
}

// Ends a record's life. Its links are found through its own parent and owner fields, so they are
// cut while it still exists. Its children's records are not touched: they keep the parent's
// handle, a case ChildrenOf provides for.
void Erase(HWND hwnd) {
  CachedWindow& slot = CacheSlot(hwnd);
  // The slot may by now belong to another handle that shares it. That entry is still good and
  // stays.
  if (slot.handle == hwnd)
    slot = {};
  const auto it = gWindows.find(hwnd);
  if (it == gWindows.end())
    return;
  RemoveChild(it->second->parent, it->second.get()); // before the record goes
  Unlink(gOwned, it->second->owner, it->second.get());
  gWindows.erase(it);
}

// Names match without regard to case. The result points into gClasses and holds only until the
// next registration or removal.
WindowClass* FindClass(std::u16string_view name) {
  if (!gBuiltIns) {
    // Set before the call, because RegisterSystemClass itself asks FindClass. With the flag still
    // off, each registration would start the whole set again without end.
    gBuiltIns = true;
    RegisterBuiltInClasses();
  }
  for (WindowClass& c : gClasses)
    if (EqualNoCase(c.name, name))
      return &c;
  return nullptr;
}

// The frame a style puts around the client area, per side.
RECT Frame(DWORD style, DWORD exStyle) {
  // Only one border counts, tested in this order. WS_CAPTION contains the WS_DLGFRAME bit, so a
  // captioned window without WS_THICKFRAME takes the dialog frame, not the single pixel of
  // WS_BORDER. The edge is added on top: WS_BORDER with WS_EX_CLIENTEDGE gives 1 + 2 = 3 per side.
  const int border = (style & WS_THICKFRAME)                                      ? ScreenSettings().frame
                     : ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) ? ScreenSettings().dialogFrame
                     : (style & WS_BORDER)                                        ? 1
                                                                                  : 0;
  const int edge = (exStyle & WS_EX_CLIENTEDGE) ? 2 : (exStyle & WS_EX_STATICEDGE) ? 1 : 0;
  // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must be present. Testing for
  // either would give a caption to a window that has only a border.
  const int caption = (style & WS_CAPTION) == WS_CAPTION ? ScreenSettings().caption : 0;
  return {border + edge, border + edge + caption, border + edge, border + edge};
}

// A window's rect is relative to its parent's client area, so the offsets and frames are summed up
// to the top-level window. Take a top-level window at (100, 50) with a frame of 3 and a caption of
// 20, and a frameless child at (10, 10): the child's origin is (10 + 100 + 3, 10 + 50 + 23) =
// (113, 83). An unknown window gives (0, 0).
POINT ClientOrigin(HWND hwnd) { // of the window's client area, on the screen
  POINT p{0, 0};
  for (Window* w = FindWin(hwnd); w; w = w->parent ? FindWin(w->parent) : nullptr) {
    const RECT f = Frame(w->style, w->exStyle);
    p.x += w->rect.left + f.left;
    p.y += w->rect.top + f.top;
    if (!w->parent)
      break;
  }
  return p;
}

// Runs a window procedure with the record pinned. The calls counter counts the procedure calls
// under way for the window, nested ones included, and a record destroyed meanwhile is erased by
// whichever call brings the counter back to zero. Without it, a handler that destroys its own
// window would leave w dangling here.
LRESULT Call(Window* w, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  const WNDPROC proc = w->proc;
  ++w->calls;
  const LRESULT r = proc(hwnd, msg, wParam, lParam);
  if (--w->calls == 0 && w->destroyed)
    Erase(hwnd); // w is gone from here on
  return r;
}

// The message goes out before the style bit changes, so a handler still sees the old state. It may
// also destroy the window, hence the second lookup. A window already in the wanted state gets no
// message.
void SetVisible(HWND hwnd, bool visible) {
  Window* w = FindWin(hwnd);
  if (!w || ((w->style & WS_VISIBLE) != 0) == visible)
    return;
  SendMessageW(hwnd, WM_SHOWWINDOW, visible, 0);
  w = FindWin(hwnd);
  if (!w)
    return;
  if (visible) {
    w->style |= WS_VISIBLE;
    MarkInvalid(w);
    // While this window was hidden, WindowsToPaint dropped its invalid descendants from the list.
    // They are still marked invalid and must be listed again to be painted.
    ListInvalidBelow(w);
  } else {
    w->style &= ~WS_VISIBLE;
    // Focus may not stay inside a hidden window. It moves to the parent, or to no window when a
    // top-level one is hidden.
    if (gFocus && (gFocus == hwnd || IsChild(hwnd, gFocus)))
      SetFocus(w->parent ? w->parent : nullptr);
  }
}

} // namespace

CachedWindow gWindowCache[kWindowCacheSlots];

// Looks in the map itself and puts a hit into the cache, replacing any other handle in that slot.
// It also returns records already marked destroyed, which closing steps such as the log line in
// DestroyWindow need. A miss leaves the cache as it was.
Window* FindAnyWinInMap(HWND hwnd) {
  if (!hwnd)
    return nullptr;
  auto it = gWindows.find(hwnd);
  if (it == gWindows.end())
    return nullptr;
  CacheSlot(hwnd) = {hwnd, it->second.get()};
  return it->second.get();
}

// The live direct children, oldest first. The result is a copy, so callers may destroy windows
// while going through it.
std::vector<HWND> ChildrenOf(HWND parent) {
  std::vector<HWND> out;
  if (!parent)
    return out;
  if (const Window* p = FindAnyWin(parent)) {
    for (const Window* c : p->children)
      if (!c->destroyed)
        out.push_back(c->handle);
    return out;
  }
  // A parent whose record went before a child's.
  for (const auto& [h, w] : gWindows)
    if (!w->destroyed && w->parent == parent)
      out.push_back(h);
  return out;
}

// When several children share an id, the oldest wins. Ids are compared as int, so an id stored as
// 0xFFFFFFFF is found by asking for -1.
HWND ChildWithId(HWND parent, int id) {
  const Window* p = parent ? FindAnyWin(parent) : nullptr;
  if (!p) {
    for (HWND h : ChildrenOf(parent))
      if (static_cast<int>(FindWin(h)->id) == id)
        return h;
    return nullptr;
  }
  for (const Window* c : p->children)
    if (!c->destroyed && static_cast<int>(c->id) == id)
      return c->handle;
  return nullptr;
}

std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> out;
  for (const auto& [h, w] : gWindows)
    if (!w->destroyed && !w->parent)
      out.push_back(h);
  return out;
}

std::vector<HWND> WindowsBreadthFirst(HWND root) {
  // Through each window's own list of children: asking ChildrenOf for each window in turn would
  // look at every window of the registry again for each.
  std::vector<HWND> order = root ? ChildrenOf(root) : TopLevelWindows();
  // The result doubles as the queue: children are appended behind the windows still to be visited.
  // The loop goes by index because push_back may move the vector's storage. A given root is not
  // part of the result itself.
  for (size_t i = 0; i < order.size(); ++i)
    for (const Window* c : FindAnyWin(order[i])->children)
      if (!c->destroyed)
        order.push_back(c->handle);
  return order;
}

// Orders two windows of equal depth as WindowsBreadthFirst would: climb from both until they share
// a parent, then compare handles there. With parents 0x10000 and 0x10004, a child 0x1000C of the
// first comes before a child 0x10008 of the second. Both must be equally deep and have an unbroken
// chain of parents, or the climb runs past a top-level window.
bool SameDepthBefore(const Window* a, const Window* b) {
  while (a->parent != b->parent) {
    a = FindWin(a->parent);
    b = FindWin(b->parent);
  }
  return std::less<HWND>()(a->handle, b->handle);
}

// Gives the matching windows in breadth-first order without building that order for the whole
// registry: only the matches are sorted, by depth and then by SameDepthBefore.
std::vector<HWND> WindowsWithState(const void* kind) {
  std::vector<std::pair<const Window*, int>> found; // with its depth
  for (const auto& [h, w] : gWindows) {
    if (w->destroyed || !w->control || w->control->kind != kind)
      continue;
    int depth = 0;
    const Window* up = w.get();
    while (up && up->parent) {
      up = FindWin(up->parent);
      ++depth;
    }
    // Windows whose chain of parents breaks off are left out. They have no place in the order, and
    // SameDepthBefore relies on whole chains.
    if (up)
      found.emplace_back(w.get(), depth);
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second < b.second : SameDepthBefore(a.first, b.first);
  });
  std::vector<HWND> out;
  for (const auto& [w, depth] : found)
    out.push_back(w->handle);
  return out;
}

// The map is ordered by creation, so walking it backwards meets the newest window first. The test
// runs in the middle of that walk and must not destroy windows. A match whose chain of parents is
// broken is passed over.
HWND NewestWindowWhere(const std::function<bool(const Window&)>& test) {
  for (auto it = gWindows.rbegin(); it != gWindows.rend(); ++it) {
    const Window* w = it->second.get();
    if (w->destroyed || !test(*w))
      continue;
    const Window* up = w;
    while (up && up->parent)
      up = FindWin(up->parent);
    if (up)
      return w->handle;
  }
  return nullptr;
}

// listed means that the handle is in gMarkedInvalid, which keeps it from being entered twice.
// Visibility is not checked here; WindowsToPaint sorts that out.
void MarkInvalid(Window* w) {
  w->invalid = true;
  if (!w->listed) {
    w->listed = true;
    gMarkedInvalid.push_back(w->handle);
  }
}

// Goes on below a child that is itself valid, because a deeper window may still be waiting for
// paint.
void ListInvalidBelow(Window* w) {
  for (Window* c : w->children) {
    if (c->destroyed || !(c->style & WS_VISIBLE))
      continue; // a hidden child's own showing lists what lies below it
    if (c->invalid)
      MarkInvalid(c);
    ListInvalidBelow(c);
  }
}

// Prunes the list and collects the result in one pass. Each entry is paired with its depth, the
// number of parents above it: a button on a page of a dialog has depth 2. A dropped window keeps
// its invalid mark and is listed again when it is shown, gets its redraw back or is given a new
// parent.
std::vector<std::pair<HWND, int>> WindowsToPaint() {
  std::vector<std::pair<HWND, int>> out;
  std::erase_if(gMarkedInvalid, [&out](HWND h) {
    Window* w = FindAnyWin(h);
    if (!w)
      return true;
    // Shown only when every parent up to a top-level window lives and is shown.
    const Window* up = w->destroyed || !w->invalid || !w->redraw || !(w->style & WS_VISIBLE) ? nullptr : w;
    int depth = 0;
    while (up && up->parent) {
      up = FindWin(up->parent);
      if (up && !(up->style & WS_VISIBLE))
        up = nullptr;
      ++depth;
    }
    if (!up) {
      // Must follow the handle's removal from the list. If it stayed set, MarkInvalid would take
      // the window for listed and it would never be painted again.
      w->listed = false;
      return true;
    }
    out.emplace_back(h, depth);
    return false;
  });
  // The list is in the order of marking; sorting by handle makes the result follow creation
  // instead.
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return std::less<HWND>()(a.first, b.first); });
  return out;
}

// hwnd moves up together with w, so it names the last window reached. The answer is null for an
// unknown window and for a chain that breaks off before a top-level window.
HWND TopLevelOf(HWND hwnd) {
  Window* w = FindWin(hwnd);
  while (w && w->parent) {
    hwnd = w->parent;
    w = FindWin(hwnd);
  }
  return w ? hwnd : nullptr;
}

namespace {

// Decimal digits are ASCII, so they widen one for one; a notification line is written for
// every inserted list item, so it is written straight into the log.
template <class Number> void AppendNumber(std::u16string& out, Number value) {
  // The longest 64-bit value takes 20 characters, sign included, so to_chars cannot run out of
  // room. It writes no terminator, which is why the end pointer is used.
  char digits[24];
  const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(static_cast<const char*>(digits), end);
}

void AppendDescription(std::u16string& out, HWND hwnd) {
  const Window* w = FindAnyWin(hwnd);
  if (!w) {
    out += u"(none)";
    return;
  }
  out += w->className;
  out += u' ';
  // A dialog is named by its dialog id, since a top-level window is created with id 0.
  AppendNumber(out, w->isDialog ? w->dialogId : w->id);
}

// The type of the code decides how it is printed. NotifyParent passes an int, so a code of
// 0xFFFFFFFE appears as -2 and not as 4294967294, while NotifyCommand passes its code unsigned.
template <class Code> void LogNotify(HWND control, Code code) {
  std::u16string& line = OpenLogLine();
  line += u"notify ";
  AppendDescription(line, control);
  line += u" code ";
  AppendNumber(line, code);
  CloseLogLine();
}

} // namespace

std::u16string Describe(HWND hwnd) {
  std::u16string out;
  AppendDescription(out, hwnd);
  return out;
}

// The id goes into the low word of wParam and the code into the high one: id 5 with code 0x300
// gives 0x03000005. The line is logged before the message is sent, so it stands ahead of whatever
// the parent's handler logs. A window without a parent notifies no one and logs nothing.
LRESULT NotifyCommand(HWND control, UINT code) {
  Window* w = FindWin(control);
  if (!w || !w->parent)
    return 0;
  LogNotify(control, code);
  return SendMessageW(w->parent, WM_COMMAND, MAKEWPARAM(w->id, code), reinterpret_cast<LPARAM>(control));
}

// Fills in only the three common fields. A control whose header is the first member of a larger
// structure sets the rest beforehand. The send is synchronous, so the header may live on the
// caller's stack.
LRESULT NotifyParent(HWND control, NMHDR* header, UINT code) {
  Window* w = FindWin(control);
  if (!w || !w->parent)
    return 0;
  header->hwndFrom = control;
  header->idFrom = w->id;
  header->code = code;
  LogNotify(control, static_cast<int>(code));
  return SendMessageW(w->parent, WM_NOTIFY, w->id, reinterpret_cast<LPARAM>(header));
}

// No stacking order is kept, so the newest window counts as the topmost, among top-level windows
// and among siblings alike. Right and bottom edges are outside: a window from 0 to 100 contains x
// = 99 but not x = 100.
HWND WindowAt(POINT screen) {
  HWND found = nullptr;
  // The most recent top-level window first, then down through its children.
  std::vector<HWND> tops = TopLevelWindows();
  for (auto it = tops.rbegin(); it != tops.rend() && !found; ++it) {
    RECT r;
    if (!IsWindowVisible(*it) || !GetWindowRect(*it, &r))
      continue;
    if (screen.x >= r.left && screen.x < r.right && screen.y >= r.top && screen.y < r.bottom)
      found = *it;
  }
  // Goes down one level per round into the newest visible child under the point, and stops at the
  // window that has none there.
  while (found) {
    HWND deeper = nullptr;
    std::vector<HWND> kids = ChildrenOf(found);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
      RECT r;
      const Window* k = FindWin(*it);
      if (!k || !(k->style & WS_VISIBLE) || !GetWindowRect(*it, &r))
        continue;
      if (screen.x >= r.left && screen.x < r.right && screen.y >= r.top && screen.y < r.bottom) {
        deeper = *it;
        break;
      }
    }
    if (!deeper)
      break;
    found = deeper;
  }
  return found;
}

// capacity includes the terminator: "hello" into a buffer of 4 writes "hel" and a zero, and
// returns 3. Without a buffer or room nothing is written and the answer is 0.
int CopyOut(std::u16string_view text, LPWSTR buffer, int capacity) {
  if (!buffer || capacity <= 0)
    return 0;
  const int n = std::min(static_cast<int>(text.size()), capacity - 1);
  std::copy_n(text.data(), n, buffer);
  buffer[n] = u'\0';
  return n;
}

// Drops all records at once, without sending any destroy messages. The owner lists and the cache
// hold pointers into them and have to be emptied too. gNextHandle runs on, so a handle from before
// the reset stays invalid, and clearing gBuiltIns makes the next class lookup register the system
// classes again.
void ResetUi() {
  gCursor = nullptr;
  gFocus = gActive = gCapture = nullptr;
  gOwned.clear();
  gWindows.clear();
  gMarkedInvalid.clear();
  std::fill(std::begin(gWindowCache), std::end(gWindowCache), CachedWindow{});
  gClasses.clear();
  gBuiltIns = false;
}

// Leaves an existing class of that name alone, so registering the same one twice does no harm.
void RegisterSystemClass(const char16_t* name, WNDPROC proc) {
  if (FindClass(name))
    return;
  gClasses.push_back({name, proc, nullptr, nullptr, nullptr, true});
}

// The desktop is no window of the registry, but whether it is enabled is kept: a modal dialog
// that disabled it would leave every window of the session out of the user's reach.
bool gDesktopDisabled = false;

// A destroyed record can still be in the map while one of its procedure calls is running; it no
// longer counts.
int LiveWindowCount() {
  int n = 0;
  for (const auto& [h, w] : gWindows)
    if (!w->destroyed)
      ++n;
  return n;
}

} // namespace kywin::detail

using namespace kywin::detail;

extern "C" {

ATOM WINAPI RegisterClassW(const WNDCLASSW* lpWndClass) {
  if (!lpWndClass || !lpWndClass->lpszClassName || !lpWndClass->lpfnWndProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The instance plays no part: a name can be registered once in the process, in whatever case it
  // is written. The lookup also brings in the system classes first, so their names are already
  // taken.
  if (FindClass(View(lpWndClass->lpszClassName))) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  gClasses.push_back({std::u16string(View(lpWndClass->lpszClassName)), lpWndClass->lpfnWndProc, lpWndClass->hInstance,
                      lpWndClass->hCursor, lpWndClass->hbrBackground, false});
  return static_cast<ATOM>(0xC000 + gClasses.size()); // the range of registered class atoms
}

ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* c) {
  if (!c || c->cbSize != sizeof(WNDCLASSEXW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The small icon has no counterpart in WNDCLASSW and is dropped.
  WNDCLASSW w{c->style, c->lpfnWndProc, c->cbClsExtra,    c->cbWndExtra,   c->hInstance,
              c->hIcon, c->hCursor,     c->hbrBackground, c->lpszMenuName, c->lpszClassName};
  return RegisterClassW(&w);
}

BOOL WINAPI GetClassInfoW(HINSTANCE, LPCWSTR lpClassName, WNDCLASSW* out) {
  const WindowClass* c = lpClassName && !IS_INTRESOURCE(lpClassName) ? FindClass(View(lpClassName)) : nullptr;
  if (!c || !out) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  *out = WNDCLASSW{0, c->proc, 0, 0, c->instance, nullptr, c->cursor, c->background, nullptr, lpClassName};
  return TRUE;
}

BOOL WINAPI UnregisterClassW(LPCWSTR lpClassName, HINSTANCE) {
  WindowClass* c = lpClassName ? FindClass(View(lpClassName)) : nullptr;
  if (!c || c->builtIn) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  gClasses.erase(gClasses.begin() + (c - gClasses.data()));
  return TRUE;
}

int WINAPI GetClassNameW(HWND hWnd, LPWSTR lpClassName, int nMaxCount) {
  const Window* w = FindWin(hWnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return CopyOut(w->className, lpClassName, nMaxCount);
}

HWND WINAPI CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int X, int Y,
                            int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                            LPVOID lpParam) {
  // WC_DIALOG is a number in pointer form, not a string, so it is compared by value first. The
  // IS_INTRESOURCE test keeps other such numbers from being read as text.
  const WindowClass* c = lpClassName == WC_DIALOG                      ? FindClass(u"#32770")
                         : lpClassName && !IS_INTRESOURCE(lpClassName) ? FindClass(View(lpClassName))
                                                                       : nullptr;
  if (!c) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  // A top-level window "owned" by the desktop has no owner.
  if (hWndParent == GetDesktopWindow() && !(dwStyle & WS_CHILD))
    hWndParent = nullptr;
  if (hWndParent && !FindWin(hWndParent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // Decides how the two arguments with a double meaning are read. For a child, hWndParent is the
  // parent and hMenu carries the id; otherwise they are the owner and a real menu. WS_CHILD
  // without a parent makes a top-level window.
  const bool child = (dwStyle & WS_CHILD) != 0 && hWndParent;
  if (X == CW_USEDEFAULT)
    X = Y = 0;
  if (nWidth == CW_USEDEFAULT)
    nWidth = nHeight = 0;
  HWND hwnd = reinterpret_cast<HWND>(gNextHandle);
  gNextHandle += 4;
  auto w = std::make_unique<Window>();
  w->handle = hwnd;
  w->className = c->name;
  w->text = std::u16string(View(lpWindowName));
  w->parent = child ? hWndParent : nullptr;
  // An owner is always raised to its top-level window here: a popup created with a button as its
  // parent is owned by the dialog that holds the button.
  w->owner = child ? nullptr : (hWndParent ? TopLevelOf(hWndParent) : nullptr);
  w->id = child ? reinterpret_cast<UINT_PTR>(hMenu) : 0;
  w->menu = child ? nullptr : hMenu;
  // The window starts hidden whatever was asked for. ShowWindow at the end sets the bit, so that
  // WM_SHOWWINDOW, the paint mark and activation come about in the usual way.
  w->style = dwStyle & ~WS_VISIBLE;
  w->exStyle = dwExStyle;
  w->rect = {X, Y, X + std::max(nWidth, 0), Y + std::max(nHeight, 0)};
  w->proc = c->proc;
  w->instance = hInstance;
  // Has to come before the move below, which empties w. The record's address does not change when
  // the map takes over ownership, so the listed pointer stays good.
  Link(gOwned, w->owner, w.get());
  gWindows[hwnd] = std::move(w);
  if (child)
    AddChild(hWndParent, FindAnyWin(hwnd));
  // CREATESTRUCTW has height before width and y before x. The style passed on is the one asked
  // for, WS_VISIBLE included, though the record does not have that bit yet.
  CREATESTRUCTW cs{lpParam,      hInstance,   hMenu,    hWndParent, nHeight, nWidth, Y, X, static_cast<LONG>(dwStyle),
                   lpWindowName, lpClassName, dwExStyle};
  // The hook is asked before the window has had any message, so a refusal erases the record
  // directly and the procedure never hears of it.
  if (!kywin::detail::RunCbtHook(HCBT_CREATEWND, hwnd, &cs)) {
    Erase(hwnd);
    Log(u"refused create " + c->name + u" by the creation hook");
    return nullptr;
  }
  // WM_NCCREATE refuses with 0, WM_CREATE with -1. The procedure may have set things up by then,
  // so the window goes through DestroyWindow and gets its closing messages.
  if (!SendMessageW(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) ||
      SendMessageW(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  // Any message may make the procedure destroy the window, so its existence is checked again after
  // each one from here on.
  Window* made = FindWin(hwnd);
  if (!made)
    return nullptr;
  Log(u"create " + Describe(hwnd));
  RECT client;
  GetClientRect(hwnd, &client);
  SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
  if (FindWin(hwnd))
    SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(X, Y));
  if ((dwStyle & WS_VISIBLE) && FindWin(hwnd))
    ShowWindow(hwnd, SW_SHOW);
  return FindWin(hwnd) ? hwnd : nullptr;
}

HWND WINAPI CreateWindowW(LPCWSTR c, LPCWSTR t, DWORD s, int x, int y, int w, int h, HWND p, HMENU m, HINSTANCE i,
                          LPVOID l) {
  return CreateWindowExW(0, c, t, s, x, y, w, h, p, m, i, l);
}

// Order of an end: owned popups, the hook, WM_DESTROY, the children, WM_NCDESTROY, and last the
// timers, posted messages and modal entry. Handlers run at most of these steps, so the record is
// looked up again after them.
BOOL WINAPI DestroyWindow(HWND hWnd) {
  Window* w = FindWin(hWnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (w->destroying)
    return TRUE; // a second DestroyWindow from its own WM_DESTROY does nothing
  w->destroying = true;
  ++w->calls; // the record stays until this call is over, whatever the handlers do
  // Done while the parent chain is still whole, since IsChild climbs it. The three handles are
  // cleared without sending the window any message about the loss.
  if (gFocus && (gFocus == hWnd || IsChild(hWnd, gFocus)))
    gFocus = nullptr;
  if (gCapture && (gCapture == hWnd || IsChild(hWnd, gCapture)))
    gCapture = nullptr;
  if (gActive == hWnd)
    gActive = nullptr;
  // Owned popups go first, as Windows destroys them with their owner.
  for (HWND o : Listed(gOwned, hWnd))
    DestroyWindow(o);
  RunCbtHook(HCBT_DESTROYWND, hWnd, nullptr);
  w = FindAnyWin(hWnd);
  w->style &= ~WS_VISIBLE;
  // The procedure of the moment each time: a handler may restore a subclass on the way.
  w->proc(hWnd, WM_DESTROY, 0, 0);
  // The children go after WM_DESTROY, so that handler can still read its controls, and before
  // WM_NCDESTROY, which is the last message the window receives.
  for (HWND child : ChildrenOf(hWnd))
    DestroyWindow(child);
  w = FindAnyWin(hWnd);
  w->proc(hWnd, WM_NCDESTROY, 0, 0);
  w = FindAnyWin(hWnd);
  // From here the walks over the registry skip the window, but its record remains readable for the
  // log line below.
  w->destroyed = true;
  Log(u"destroy " + Describe(hWnd));
  DropTimersOf(hWnd);
  DropPosted(hWnd);
  std::erase(ModalStack(), hWnd);
  // Closing from the window's own handler shows why this may not be the end: Call has counted 1,
  // this function makes it 2, and it drops back to 1 here. The record then lives until Call
  // returns from the handler and erases it.
  if (--w->calls == 0)
    Erase(hWnd);
  return TRUE;
}

BOOL WINAPI IsWindow(HWND hWnd) { return FindWin(hWnd) ? TRUE : FALSE; }

// The newest match wins. A null class or title matches everything, and both comparisons ignore
// case.
HWND WINAPI FindWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName) {
  for (auto it = gWindows.rbegin(); it != gWindows.rend(); ++it) {
    const Window& w = *it->second;
    if (w.parent || w.destroyed)
      continue;
    if (lpClassName && !EqualNoCase(w.className, View(lpClassName)))
      continue;
    if (lpWindowName && !EqualNoCase(w.text, View(lpWindowName)))
      continue;
    return it->first;
  }
  return nullptr;
}

HWND WINAPI FindWindowA(LPCSTR lpClassName, LPCSTR lpWindowName) {
  // The converted strings are temporaries that live until the end of this statement, which covers
  // the whole search.
  return FindWindowW(AnsiArg(lpClassName).get(), AnsiArg(lpWindowName).get());
}

LRESULT WINAPI SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  Window* w = FindWin(hWnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return Call(w, hWnd, Msg, wParam, lParam);
}

// Counts like Call, because a subclassed procedure may destroy the window inside the older
// procedure it hands on to. For a handle without a record there is nothing to pin, and the
// procedure is simply called.
LRESULT WINAPI CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (!lpPrevWndFunc)
    return 0;
  Window* w = FindAnyWin(hWnd);
  if (!w)
    return lpPrevWndFunc(hWnd, Msg, wParam, lParam);
  ++w->calls;
  const LRESULT r = lpPrevWndFunc(hWnd, Msg, wParam, lParam);
  if (--w->calls == 0 && w->destroyed)
    Erase(hWnd);
  return r;
}

LONG_PTR WINAPI GetWindowLongPtrW(HWND hWnd, int nIndex) {
  const Window* w = FindWin(hWnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  switch (nIndex) {
  case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
  case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
  case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
  case GWLP_ID: return static_cast<LONG_PTR>(w->id);
  // Passing through LONG extends the sign: a style with WS_POPUP (0x80000000) comes back negative
  // in a 64-bit result, with its low 32 bits unchanged.
  case GWL_STYLE: return static_cast<LONG>(w->style);
  case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
  case GWLP_USERDATA: return w->userData;
  case DWLP_MSGRESULT: return w->isDialog ? w->msgResult : 0;
  case DWLP_DLGPROC: return w->isDialog ? reinterpret_cast<LONG_PTR>(w->dlgProc) : 0;
  case DWLP_USER: return w->isDialog ? w->dlgUser : 0;
  default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
  }
}

LONG_PTR WINAPI SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR value) {
  Window* w = FindWin(hWnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // Read before the switch changes anything, since the old value is both the return value and the
  // styleOld of the style message.
  const LONG_PTR old = GetWindowLongPtrW(hWnd, nIndex);
  switch (nIndex) {
  case GWLP_WNDPROC:
    // A null procedure is ignored, because every message to the window would then be a call
    // through null.
    if (value)
      w->proc = reinterpret_cast<WNDPROC>(value);
    break;
  case GWLP_HINSTANCE: w->instance = reinterpret_cast<HINSTANCE>(value); break;
  case GWLP_HWNDPARENT:
    // Only the owner of a top-level window can be changed this way. A child keeps its parent;
    // SetParent is the call that changes it.
    if (!w->parent)
      SetOwner(w, reinterpret_cast<HWND>(value));
    break;
  case GWLP_ID: w->id = static_cast<UINT_PTR>(value); break;
  case GWL_STYLE:
  case GWL_EXSTYLE: {
    STYLESTRUCT ss{static_cast<DWORD>(old), static_cast<DWORD>(value)};
    if (nIndex == GWL_STYLE) {
      // Visibility is kept by ShowWindow; the style bit follows it.
      w->style = (static_cast<DWORD>(value) & ~WS_VISIBLE) | (w->style & WS_VISIBLE);
    } else {
      w->exStyle = static_cast<DWORD>(value);
    }
    // Sent after the new style is stored, so a handler that reads it sees the new value. The
    // handler may destroy the window, so w is not used after this.
    SendMessageW(hWnd, WM_STYLECHANGED, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&ss));
    break;
  }
  case GWLP_USERDATA: w->userData = value; break;
  case DWLP_MSGRESULT:
    if (w->isDialog)
      w->msgResult = value;
    break;
  case DWLP_DLGPROC:
    if (w->isDialog)
      w->dlgProc = reinterpret_cast<DLGPROC>(value);
    break;
  case DWLP_USER:
    if (w->isDialog)
      w->dlgUser = value;
    break;
  default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
  }
  return old;
}

LONG WINAPI GetWindowLongW(HWND hWnd, int nIndex) { return static_cast<LONG>(GetWindowLongPtrW(hWnd, nIndex)); }
LONG WINAPI SetWindowLongW(HWND hWnd, int nIndex, LONG v) {
  return static_cast<LONG>(SetWindowLongPtrW(hWnd, nIndex, v));
}

HWND WINAPI GetParent(HWND hWnd) {
  const Window* w = FindWin(hWnd);
  if (!w)
    return nullptr;
  // Windows answers the owner of a popup too.
  return w->parent ? w->parent : ((w->style & WS_POPUP) ? w->owner : nullptr);
}

HWND WINAPI SetParent(HWND hWndChild, HWND hWndNewParent) {
  Window* w = FindWin(hWndChild);
  if (!w || (hWndNewParent && !FindWin(hWndNewParent)) || hWndChild == hWndNewParent) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HWND old = w->parent ? w->parent : GetDesktopWindow();
  // Keep the window where it is on the screen.
  RECT r;
  // The screen position must be taken before the parent changes, as it is worked out through the
  // old parent chain.
  GetWindowRect(hWndChild, &r);
  POINT origin = hWndNewParent ? ClientOrigin(hWndNewParent) : POINT{0, 0};
  // The old parent's list is found through w->parent, so the window leaves it before that field
  // changes.
  RemoveChild(w->parent, w);
  w->parent = hWndNewParent;
  AddChild(hWndNewParent, w);
  // Under the old parent the window may have been hidden and dropped from the paint list. The new
  // chain may be a visible one, so it and what lies below are listed again.
  if (w->invalid)
    MarkInvalid(w);
  ListInvalidBelow(w);
  if (hWndNewParent)
    SetOwner(w, nullptr);
  // Back from screen to parent coordinates: a left edge at 150 on the screen under a client area
  // starting at 113 becomes 37.
  w->rect = {r.left - origin.x, r.top - origin.y, r.right - origin.x, r.bottom - origin.y};
  return old;
}

HWND WINAPI GetAncestor(HWND hwnd, UINT gaFlags) {
  const Window* w = FindWin(hwnd);
  if (!w)
    return nullptr;
  switch (gaFlags) {
  case GA_PARENT: return w->parent ? w->parent : GetDesktopWindow();
  case GA_ROOT: return TopLevelOf(hwnd);
  // Climbs by owner from one top-level window to the next: a message box owned by a dialog that
  // the main window owns answers the main window.
  case GA_ROOTOWNER: {
    HWND h = TopLevelOf(hwnd);
    while (const Window* t = FindWin(h)) {
      if (!t->owner)
        break;
      h = t->owner;
    }
    return h;
  }
  default: return nullptr;
  }
}

HWND WINAPI GetWindow(HWND hWnd, UINT uCmd) {
  const Window* w = FindWin(hWnd);
  if (!w)
    return nullptr;
  if (uCmd == GW_OWNER)
    return w->owner;
  if (uCmd == GW_CHILD) {
    std::vector<HWND> kids = ChildrenOf(hWnd);
    return kids.empty() ? nullptr : kids.front();
  }
  // The window itself is live and therefore among its siblings, so neither the list nor the search
  // comes up empty. First and last mean oldest and newest.
  std::vector<HWND> siblings = w->parent ? ChildrenOf(w->parent) : TopLevelWindows();
  auto it = std::find(siblings.begin(), siblings.end(), hWnd);
  switch (uCmd) {
  case GW_HWNDFIRST: return siblings.front();
  case GW_HWNDLAST: return siblings.back();
  case GW_HWNDNEXT: return it + 1 < siblings.end() ? *(it + 1) : nullptr;
  case GW_HWNDPREV: return it != siblings.begin() ? *(it - 1) : nullptr;
  default: return nullptr;
  }
}

// Follows parents only, not owners, and a window is not its own child. That is why callers also
// compare the two handles.
BOOL WINAPI IsChild(HWND hWndParent, HWND hWnd) {
  const Window* w = FindWin(hWnd);
  while (w && w->parent) {
    if (w->parent == hWndParent)
      return TRUE;
    w = FindWin(w->parent);
  }
  return FALSE;
}

BOOL WINAPI EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam) {
  std::vector<HWND> tops = TopLevelWindows();
  // Works through a copy of the handles, newest first, and checks each one again, since the
  // callback may have destroyed windows further on.
  for (auto it = tops.rbegin(); it != tops.rend(); ++it)
    if (FindWin(*it) && !lpEnumFunc(*it, lParam))
      return FALSE;
  return TRUE;
}

BOOL WINAPI EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam) {
  for (HWND child : ChildrenOf(hWndParent)) {
    if (!FindWin(child))
      continue;
    if (!lpEnumFunc(child, lParam))
      return FALSE;
    // Depth first: everything below a child is reported before its next sibling. A callback
    // answering FALSE ends the whole enumeration, through all levels.
    if (!EnumChildWindows(child, lpEnumFunc, lParam))
      return FALSE;
  }
  return TRUE;
}

// Returns whether the window was visible before, not whether the call worked.
BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
  Window* w = FindWin(hWnd);
  if (!w)
    return FALSE;
  const BOOL was = (w->style & WS_VISIBLE) ? TRUE : FALSE;
  const bool show = nCmdShow != SW_HIDE;
  if (nCmdShow == SW_SHOWMAXIMIZED || nCmdShow == SW_MAXIMIZE)
    w->style |= WS_MAXIMIZE;
  if (nCmdShow == SW_RESTORE || nCmdShow == SW_SHOWNORMAL)
    w->style &= ~(WS_MAXIMIZE | WS_MINIMIZE);
  if (show && !was && !w->parent && w->isDialog && (w->style & DS_CENTERMOUSE)) {
    // DS_CENTERMOUSE: centred on the cursor, kept inside the work area.
    const kywin::Screen& s = ScreenSettings();
    const int cx = w->rect.right - w->rect.left, cy = w->rect.bottom - w->rect.top;
    int x = s.cursor.x - cx / 2, y = s.cursor.y - cy / 2;
    // With the cursor at x = 1900, a width of 400 and a work area from 0 to 1920, x starts at 1700
    // and is pulled back to 1520. The lower bound is applied last, so a dialog wider than the work
    // area keeps its left edge in view and runs over on the right.
    x = std::max<int>(s.workArea.left, std::min<int>(x, s.workArea.right - cx));
    y = std::max<int>(s.workArea.top, std::min<int>(y, s.workArea.bottom - cy));
    w->rect = {x, y, x + cx, y + cy};
  }
  SetVisible(hWnd, show);
  // Only a top-level window that has just become visible is activated, and not by the commands
  // that ask for no activation. The handler of WM_SHOWWINDOW may have destroyed it, hence the
  // lookups.
  if (show && !was && FindWin(hWnd) && !FindWin(hWnd)->parent && nCmdShow != SW_SHOWNA &&
      nCmdShow != SW_SHOWNOACTIVATE && nCmdShow != SW_SHOWMINNOACTIVE)
    SetActiveWindow(hWnd);
  return was;
}

// Hiding a window changes only its own style bit, so every window above it has to be checked as
// well.
BOOL WINAPI IsWindowVisible(HWND hWnd) {
  const Window* w = FindWin(hWnd);
  if (!w)
    return FALSE;
  for (; w; w = w->parent ? FindWin(w->parent) : nullptr)
    if (!(w->style & WS_VISIBLE))
      return FALSE;
  return TRUE;
}

// Returns whether the window was disabled before, not success. Only its own bit changes; its
// children keep theirs.
BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable) {
  if (hWnd == GetDesktopWindow()) {
    const BOOL wasDisabled = gDesktopDisabled ? TRUE : FALSE;
    if (gDesktopDisabled == !bEnable)
      return wasDisabled;
    gDesktopDisabled = !bEnable;
    Log(bEnable ? u"desktop enabled" : u"desktop disabled");
    return wasDisabled;
  }
  Window* w = FindWin(hWnd);
  if (!w)
    return FALSE;
  const BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
  if (bEnable == !wasDisabled)
    return wasDisabled;
  if (bEnable) {
    w->style &= ~WS_DISABLED;
  } else {
    w->style |= WS_DISABLED;
    // A disabled window may not hold the focus, nor may anything inside it. Handlers run during
    // this call, so the window is looked up again below.
    if (gFocus && (gFocus == hWnd || IsChild(hWnd, gFocus)))
      SetFocus(nullptr);
  }
  if (FindWin(hWnd))
    SendMessageW(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
  if ((w = FindWin(hWnd)))
    MarkInvalid(w);
  return wasDisabled;
}

BOOL WINAPI IsWindowEnabled(HWND hWnd) {
  if (hWnd == GetDesktopWindow())
    return gDesktopDisabled ? FALSE : TRUE;
  const Window* w = FindWin(hWnd);
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL WINAPI SetWindowTextW(HWND hWnd, LPCWSTR lpString) {
  if (!FindWin(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Goes through the window's procedure rather than setting the text here, so controls and
  // subclasses can act on it. DefWindowProcW is what stores it by default.
  return SendMessageW(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString)) ? TRUE : FALSE;
}

int WINAPI GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount) {
  // Emptied first, so the caller gets a valid empty string when the window is unknown or its
  // procedure writes nothing.
  if (lpString && nMaxCount > 0)
    lpString[0] = u'\0';
  if (!FindWin(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return static_cast<int>(
      SendMessageW(hWnd, WM_GETTEXT, static_cast<WPARAM>(std::max(nMaxCount, 0)), reinterpret_cast<LPARAM>(lpString)));
}

int WINAPI GetWindowTextLengthW(HWND hWnd) { return static_cast<int>(SendMessageW(hWnd, WM_GETTEXTLENGTH, 0, 0)); }

// The window to insert after is ignored, as no stacking order is kept. Position and size are in
// the coordinates of the parent's client area, or of the screen for a top-level window.
BOOL WINAPI SetWindowPos(HWND hWnd, HWND, int X, int Y, int cx, int cy, UINT uFlags) {
  Window* w = FindWin(hWnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  RECT r = w->rect;
  if (!(uFlags & SWP_NOMOVE)) {
    r = {X, Y, X + (r.right - r.left), Y + (r.bottom - r.top)};
  }
  if (!(uFlags & SWP_NOSIZE)) {
    r.right = r.left + std::max(cx, 0);
    r.bottom = r.top + std::max(cy, 0);
  }
  const bool moved = r.left != w->rect.left || r.top != w->rect.top;
  const bool sized =
      (r.right - r.left) != (w->rect.right - w->rect.left) || (r.bottom - r.top) != (w->rect.bottom - w->rect.top);
  // Stored before any message goes out, so handlers already read the new geometry. If nothing
  // changed, no size or move message follows, which also ends the recursion when a WM_SIZE handler
  // sets the same size again.
  w->rect = r;
  if (sized)
    MarkInvalid(w);
  if (moved || sized) {
    WINDOWPOS wp{hWnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, uFlags};
    SendMessageW(hWnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
  }
  if (sized && FindWin(hWnd)) {
    RECT client;
    GetClientRect(hWnd, &client);
    SendMessageW(hWnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
  }
  if (moved && FindWin(hWnd))
    SendMessageW(hWnd, WM_MOVE, 0, MAKELPARAM(r.left, r.top));
  if ((uFlags & SWP_SHOWWINDOW) && FindWin(hWnd)) {
    ShowWindow(hWnd, (uFlags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  }
  // Comes after showing, so a call with both flags ends with the window hidden.
  if ((uFlags & SWP_HIDEWINDOW) && FindWin(hWnd))
    ShowWindow(hWnd, SW_HIDE);
  return TRUE;
}

BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL) {
  return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect) {
  const Window* w = FindWin(hWnd);
  if (!w || !lpRect) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  POINT origin = w->parent ? ClientOrigin(w->parent) : POINT{0, 0};
  *lpRect = {w->rect.left + origin.x, w->rect.top + origin.y, w->rect.right + origin.x, w->rect.bottom + origin.y};
  return TRUE;
}

BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect) {
  const Window* w = FindWin(hWnd);
  if (!w || !lpRect) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // A 200 by 100 window with only WS_BORDER has a client area of 198 by 98. A window smaller than
  // its own frame gives 0, not a negative size.
  const RECT f = Frame(w->style, w->exStyle);
  *lpRect = {0, 0, std::max<LONG>(0, w->rect.right - w->rect.left - f.left - f.right),
             std::max<LONG>(0, w->rect.bottom - w->rect.top - f.top - f.bottom)};
  return TRUE;
}

BOOL WINAPI AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle) {
  if (!lpRect)
    return FALSE;
  // The same Frame as in GetClientRect, applied outwards: with WS_BORDER and no menu, a client
  // area of (0, 0, 198, 98) becomes (-1, -1, 199, 99).
  const RECT f = Frame(dwStyle, dwExStyle);
  lpRect->left -= f.left;
  lpRect->top -= f.top + (bMenu ? ScreenSettings().menuHeight : 0);
  lpRect->right += f.right;
  lpRect->bottom += f.bottom;
  return TRUE;
}

BOOL WINAPI AdjustWindowRect(LPRECT lpRect, DWORD dwStyle, BOOL bMenu) {
  return AdjustWindowRectEx(lpRect, dwStyle, bMenu, 0);
}

BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT p) {
  if (!FindWin(hWnd) || !p)
    return FALSE;
  const POINT o = ClientOrigin(hWnd);
  p->x -= o.x;
  p->y -= o.y;
  return TRUE;
}

BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT p) {
  if (!FindWin(hWnd) || !p)
    return FALSE;
  const POINT o = ClientOrigin(hWnd);
  p->x += o.x;
  p->y += o.y;
  return TRUE;
}

int WINAPI MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints) {
  const POINT from = hWndFrom ? ClientOrigin(hWndFrom) : POINT{0, 0};
  const POINT to = hWndTo ? ClientOrigin(hWndTo) : POINT{0, 0};
  // A null window stands for the screen, whose origin is (0, 0). From origin (113, 83) to origin
  // (100, 50) the shift is (13, 33), so the point (0, 0) becomes (13, 33).
  const LONG dx = from.x - to.x, dy = from.y - to.y;
  for (UINT i = 0; lpPoints && i < cPoints; ++i) {
    lpPoints[i].x += dx;
    lpPoints[i].y += dy;
  }
  // The shift is packed as two signed 16-bit halves, x in the low word: a shift of -5 is stored as
  // 0xFFFB.
  return MAKELONG(static_cast<WORD>(static_cast<SHORT>(dx)), static_cast<WORD>(static_cast<SHORT>(dy)));
}

HWND WINAPI WindowFromPoint(POINT Point) { return WindowAt(Point); }

HWND WINAPI ChildWindowFromPoint(HWND hWndParent, POINT p) {
  if (!FindWin(hWndParent))
    return nullptr;
  POINT s = p;
  ClientToScreen(hWndParent, &s);
  // Looks at direct children only, oldest first, and counts hidden ones too, unlike WindowAt. When
  // no child is hit, the answer is the parent if the point lies in its client area, otherwise
  // null.
  for (HWND child : ChildrenOf(hWndParent)) {
    RECT r;
    GetWindowRect(child, &r);
    if (s.x >= r.left && s.x < r.right && s.y >= r.top && s.y < r.bottom)
      return child;
  }
  RECT c;
  GetClientRect(hWndParent, &c);
  return p.x >= 0 && p.y >= 0 && p.x < c.right && p.y < c.bottom ? hWndParent : nullptr;
}

HWND WINAPI SetActiveWindow(HWND hWnd) {
  // A child stands for its top-level window. A null handle leaves no window active, whereas an
  // unknown one changes nothing.
  HWND top = TopLevelOf(hWnd);
  HWND old = gActive;
  if (hWnd && !top)
    return nullptr;
  if (top == old)
    return old;
  // Set before the messages, so a handler asking for the active window gets the new one, and
  // activating the same window again from a handler ends at the comparison above.
  gActive = top;
  if (old && FindWin(old))
    SendMessageW(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(top));
  // Checked again because the handler of the window losing activation may have destroyed this one.
  if (top && FindWin(top)) {
    Log(u"activate " + Describe(top));
    SendMessageW(top, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
  }
  return old;
}

HWND WINAPI GetActiveWindow() { return FindWin(gActive) ? gActive : nullptr; }
BOOL WINAPI SetForegroundWindow(HWND hWnd) { return FindWin(hWnd) && (SetActiveWindow(hWnd), TRUE); }
HWND WINAPI GetForegroundWindow() { return GetActiveWindow(); }
// The desktop is no window of the registry: a fixed handle that no call accepts as a window.
HWND WINAPI GetDesktopWindow() { return reinterpret_cast<HWND>(0x10); }

BOOL WINAPI InvalidateRect(HWND hWnd, const RECT*, BOOL) {
  Window* w = FindWin(hWnd);
  if (!w)
    return hWnd == nullptr;
  // The rectangle is ignored: a window is either wholly invalid or wholly valid.
  MarkInvalid(w);
  return TRUE;
}

BOOL WINAPI ValidateRect(HWND hWnd, const RECT*) {
  Window* w = FindWin(hWnd);
  if (!w)
    return FALSE;
  // Only the mark is cleared. The handle stays in gMarkedInvalid until WindowsToPaint next looks
  // at it and drops it.
  w->invalid = false;
  return TRUE;
}

BOOL WINAPI GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL) {
  Window* w = FindWin(hWnd);
  if (!w || !w->invalid) {
    if (lpRect)
      *lpRect = {0, 0, 0, 0};
    return FALSE;
  }
  if (lpRect)
    GetClientRect(hWnd, lpRect);
  return TRUE;
}

BOOL WINAPI UpdateWindow(HWND hWnd) {
  Window* w = FindWin(hWnd);
  if (!w)
    return FALSE;
  // Paints at once instead of waiting for the pump, under the same conditions as WindowsToPaint:
  // invalid, redraw on and shown all the way up.
  if (w->invalid && w->redraw && IsWindowVisible(hWnd))
    SendMessageW(hWnd, WM_PAINT, 0, 0);
  return TRUE;
}

BOOL WINAPI RedrawWindow(HWND hWnd, const RECT*, HRGN, UINT flags) {
  if (!FindWin(hWnd))
    return FALSE;
  if (flags & RDW_INVALIDATE)
    InvalidateRect(hWnd, nullptr, TRUE);
  if (flags & RDW_ALLCHILDREN)
    for (HWND c : ChildrenOf(hWnd))
      if (flags & RDW_INVALIDATE)
        InvalidateRect(c, nullptr, TRUE);
  if (flags & RDW_VALIDATE)
    ValidateRect(hWnd, nullptr);
  // Comes last, so it paints what the flags above have left invalid.
  if (flags & RDW_UPDATENOW) {
    UpdateWindow(hWnd);
    if (flags & RDW_ALLCHILDREN)
      for (HWND c : ChildrenOf(hWnd))
        UpdateWindow(c);
  }
  return TRUE;
}

HWND WINAPI SetFocus(HWND hWnd) {
  HWND old = FindWin(gFocus) ? gFocus : nullptr;
  if (hWnd && !FindWin(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (hWnd == old)
    return old;
  // The hook may refuse, and then the focus stays where it was. It is not asked when the focus is
  // merely taken away.
  if (hWnd && !RunCbtHook(HCBT_SETFOCUS, hWnd, reinterpret_cast<void*>(old)))
    return nullptr;
  gFocus = hWnd;
  if (old)
    SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
  // The handler of WM_KILLFOCUS may have moved the focus elsewhere or destroyed this window. In
  // that case it must not be told that it has the focus.
  if (hWnd && gFocus == hWnd && FindWin(hWnd)) {
    // The top-level window is activated first, so WM_ACTIVATE reaches it before the control
    // receives WM_SETFOCUS.
    if (TopLevelOf(hWnd) != gActive)
      SetActiveWindow(hWnd);
    Log(u"focus " + Describe(hWnd));
    SendMessageW(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  }
  return old;
}

HWND WINAPI GetFocus() { return FindWin(gFocus) ? gFocus : nullptr; }

HWND WINAPI SetCapture(HWND hWnd) {
  HWND old = GetCapture();
  gCapture = FindWin(hWnd) ? hWnd : nullptr;
  // Only a window that really loses the capture is told, with the new holder in lParam. Capturing
  // again for the same window sends nothing.
  if (old && old != gCapture)
    SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(gCapture));
  return old;
}

BOOL WINAPI ReleaseCapture() {
  HWND old = GetCapture();
  gCapture = nullptr;
  if (old)
    SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND WINAPI GetCapture() { return FindWin(gCapture) ? gCapture : nullptr; }

// The default answers, where a message ends that the window's own procedure passes on. Text, font,
// icons and the redraw flag are written to the record here.
LRESULT WINAPI DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  Window* w = FindWin(hWnd);
  if (!w)
    return 0;
  switch (Msg) {
  // CreateWindowExW takes 0 for a refusal, so this message cannot fall through to the default
  // answer. For WM_CREATE the default 0 means success.
  case WM_NCCREATE: return TRUE;
  case WM_SETTEXT:
    w->text = std::u16string(View(reinterpret_cast<LPCWSTR>(lParam)));
    MarkInvalid(w);
    return TRUE;
  case WM_GETTEXT: return CopyOut(w->text, reinterpret_cast<LPWSTR>(lParam), static_cast<int>(wParam));
  case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
  case WM_CLOSE: DestroyWindow(hWnd); return 0;
  case WM_PAINT: {
    PAINTSTRUCT ps;
    // Nothing is drawn, but the pair is still needed: by the rules of Windows, BeginPaint
    // validates the window, and one left invalid would be asked to paint again and again.
    BeginPaint(hWnd, &ps);
    EndPaint(hWnd, &ps);
    return 0;
  }
  case WM_ERASEBKGND: return 1;
  case WM_SETREDRAW:
    w->redraw = wParam != 0;
    // While redraw was off, the window was dropped from the paint list and its changes went
    // unpainted, so switching it on invalidates the whole of it.
    if (w->redraw)
      MarkInvalid(w);
    return 0;
  case WM_SETFONT: w->font = reinterpret_cast<HFONT>(wParam); return 0;
  case WM_GETFONT: return reinterpret_cast<LRESULT>(w->font);
  case WM_SETICON: {
    const int which = wParam == ICON_BIG ? 1 : 0;
    HICON old = w->icons[which];
    w->icons[which] = reinterpret_cast<HICON>(lParam);
    return reinterpret_cast<LRESULT>(old);
  }
  case WM_GETMINMAXINFO: return 0;
  case WM_CTLCOLOREDIT:
  case WM_CTLCOLORLISTBOX:
  case WM_CTLCOLORSTATIC:
  case WM_CTLCOLORBTN:
  case WM_CTLCOLORDLG:
    return reinterpret_cast<LRESULT>(
        GetSysColorBrush(Msg == WM_CTLCOLOREDIT || Msg == WM_CTLCOLORLISTBOX ? COLOR_WINDOW : COLOR_BTNFACE));
  case WM_KEYDOWN:
    if (wParam == VK_F1) {
      // The help request starts at the window with the key press and climbs through the WM_HELP
      // case below until a procedure handles it. The id and handle in it stay those of the first
      // window.
      HELPINFO hi{sizeof(HELPINFO), HELPINFO_WINDOW, static_cast<int>(w->id), hWnd, 0, ScreenSettings().cursor};
      SendMessageW(hWnd, WM_HELP, 0, reinterpret_cast<LPARAM>(&hi));
    }
    return 0;
  case WM_HELP:
  case WM_CONTEXTMENU:
  case WM_MOUSEWHEEL:
    // Passed up to the parent, as Windows does for child windows.
    if (w->parent && (w->style & WS_CHILD))
      return SendMessageW(w->parent, Msg, wParam, lParam);
    return 0;
  case WM_RBUTTONUP: {
    POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // Mouse messages carry client coordinates, WM_CONTEXTMENU screen ones. Its wParam names the
    // clicked window and stays the same while the message climbs to the parents.
    ClientToScreen(hWnd, &p);
    SendMessageW(hWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hWnd), MAKELPARAM(p.x, p.y));
    return 0;
  }
  case WM_SETCURSOR: return 0;
  default: return 0;
  }
}

// The system cursors: one fixed handle per cursor id (the id itself), none for modules.
HCURSOR WINAPI LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName) {
  const uintptr_t id = reinterpret_cast<uintptr_t>(lpCursorName);
  // A value above 0xFFFF is a pointer to a cursor name rather than an id.
  if (hInstance || id == 0 || id > 0xFFFF)
    return nullptr;
  return reinterpret_cast<HCURSOR>(id);
}

// A change of cursor goes into the UI log ("cursor arrow", "cursor no", "cursor none", or the
// handle's number for a cursor without a name here); setting the same cursor again does not.
HCURSOR WINAPI SetCursor(HCURSOR hCursor) {
  HCURSOR previous = gCursor;
  gCursor = hCursor;
  if (previous != hCursor) {
    const uintptr_t id = reinterpret_cast<uintptr_t>(hCursor);
    // Handles from LoadCursorW are the cursor ids themselves, so they can be compared with the
    // numbers directly.
    const std::u16string name = id == 0       ? u"none"
                                : id == 32512 ? u"arrow"
                                : id == 32514 ? u"wait"
                                : id == 32648 ? u"no"
                                              : N(static_cast<long long>(id));
    Log(u"cursor " + name);
  }
  return previous;
}

HCURSOR WINAPI GetCursor() { return gCursor; }

} // extern "C"

namespace kywin {

void ResetWindows() {
  // Kept outside the window records, so ResetUi does not clear it. Left set, it would make the
  // desktop look disabled to whatever runs next.
  detail::gDesktopDisabled = false;
  detail::ResetInput();
  detail::ResetScreenAndLog();
  detail::ResetUi();
  detail::ResetGdi();
  detail::ResetMenus();
  detail::ResetClipboard();
  detail::ResetImageLists();
  detail::ResetIcons();
}

} // namespace kywin
