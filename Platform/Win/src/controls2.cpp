// The common controls: list view with its header, tool bar, tool tip and tab control.
#include "ui.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <utility>

namespace kywin::detail {
namespace {

// Implements the window procedures of the header, list view, tool tip, tool bar and tab control,
// whose data hangs on the window as a ControlState record fetched with State<T>. A message reaches
// its procedure, which answers from that record, through a helper or through DefWindowProcW. A
// list view owns a child header: SyncHeader copies the columns into it, and widths dragged there
// come back as HDN_ITEMCHANGEDW. Notifications run the parent's code, which may change or destroy
// the control, so handlers that go on afterwards mostly fetch the record again and recheck
// indexes. The functions after the unnamed namespace act for a user, mostly by posting mouse input
// that takes the same path.
DWORD Style(HWND hwnd) {
  const Window* w = FindWin(hwnd);
  return w ? w->style : 0;
}

// A handle without a window record answers false, so a caller that fetches a control's state after
// this test is asking a live window of the right class. Class names compare without regard to
// case, as Windows treats them.
bool Is(HWND hwnd, const char16_t* cls) {
  const Window* w = FindWin(hwnd);
  return w && EqualNoCase(w->className, cls);
}

// Texts the program hands in: a callback marker, a resource id (with its module) or a text.
std::u16string TextArg(LPCWSTR text, HINSTANCE module = nullptr) {
  // Null and the callback marker both give an empty text, so the callers note separately that a
  // cell or tool is a callback one. The marker is not a readable address and has to be sorted out
  // before View reads the text.
  if (!text || text == LPSTR_TEXTCALLBACKW)
    return {};
  if (IS_INTRESOURCE(text)) {
    // With a buffer size of 0 LoadStringW stores a pointer to the text inside the resource instead
    // of copying it. Such a text has no terminator of its own, so the copy below takes its length
    // from the returned count.
    LPCWSTR found = nullptr;
    const int n =
        LoadStringW(module, static_cast<UINT>(reinterpret_cast<uintptr_t>(text)), reinterpret_cast<LPWSTR>(&found), 0);
    return n > 0 && found ? std::u16string(found, static_cast<size_t>(n)) : std::u16string();
  }
  return std::u16string(View(text));
}

// ---- Header ----
struct HeaderItem {
  std::u16string text;
  int width = 0;
  int fmt = 0;
  LPARAM data = 0;
};
// The items lie side by side from x = 0 in index order, so positions are running sums of the
// widths and are not stored. tracking and pressed are -1 when idle; a press sets one of them and
// the release clears both.
struct HeaderState final : ControlState {
  std::vector<HeaderItem> items;
  HANDLE images = nullptr;
  // A divider being dragged: the item, where the drag began, the width then and now.
  int tracking = -1;
  int trackFrom = 0;
  int startWidth = 0;
  int trackWidth = 0;
  int pressed = -1; // an item pressed for a click
};

constexpr int kDividerZone = 4; // pixels either side of a divider that grab it

// `item` must be a valid index, which the loop does not check. With widths 80 and 50, item 1 ends
// at 130.
int ItemRight(const HeaderState* s, int item) {
  int x = 0;
  for (int i = 0; i <= item; ++i)
    x += s->items[static_cast<size_t>(i)].width;
  return x;
}

// The item whose right divider is under x; the last one wins, so a column of width 0 can be
// pulled open again.
int DividerAt(const HeaderState* s, int x) {
  int found = -1;
  // With widths 100, 0 and 60 the right edges are 100, 100 and 160. An x of 98 lies in the zone of
  // items 0 and 1 and the later one, the closed column, is returned. The zone includes both its
  // ends, here 96 to 104.
  for (int i = 0, right = 0; i < static_cast<int>(s->items.size()); ++i) {
    right += s->items[static_cast<size_t>(i)].width;
    if (x >= right - kDividerZone && x <= right + kDividerZone)
      found = i;
  }
  return found;
}

int HeaderItemAt(const HeaderState* s, int x) {
  // The ranges are half open, so neighbours do not overlap: with widths 100, 0 and 60, x = 100
  // belongs to item 2. An item of width 0 cannot be hit here, only through its divider.
  for (int i = 0, left = 0; i < static_cast<int>(s->items.size()); ++i) {
    const int w = s->items[static_cast<size_t>(i)].width;
    if (x >= left && x < left + w)
      return i;
    left += w;
  }
  return -1;
}

// A header notification about one item, with its width in the item record.
LRESULT HeaderNotify(HWND hwnd, UINT code, int item, int width, int button = 0) {
  // The item record lives on this stack frame, so the receiver can use it during the call only.
  // The parent's answer is handed back, because PressHeader reads it as a veto and TrackDivider as
  // the end of the drag.
  HDITEMW hi{};
  hi.mask = HDI_WIDTH;
  hi.cxy = width;
  NMHEADERW nm{{}, item, button, &hi};
  return NotifyParent(hwnd, &nm.hdr, code);
}

// Fields the mask does not name keep the defaults of HeaderItem, so an item inserted without
// HDI_WIDTH has width 0. The text is copied, and the caller's record is not needed afterwards.
LRESULT InsertHeaderItem(HWND hwnd, HeaderState* s, int count, WPARAM wParam, LPARAM lParam) {
  const auto* hi = reinterpret_cast<const HDITEMW*>(lParam);
  if (!hi)
    return -1;
  HeaderItem item;
  if (hi->mask & HDI_TEXT)
    item.text = TextArg(hi->pszText);
  if (hi->mask & HDI_WIDTH)
    item.width = hi->cxy;
  if (hi->mask & HDI_FORMAT)
    item.fmt = hi->fmt;
  if (hi->mask & HDI_LPARAM)
    item.data = hi->lParam;
  // An index out of range is moved to the nearest end: with 3 items, 10 appends and returns 3, and
  // -1 inserts at the front. The caller must use the returned index, not the one it asked for.
  const int at = std::clamp(static_cast<int>(wParam), 0, count);
  s->items.insert(s->items.begin() + at, std::move(item));
  InvalidateRect(hwnd, nullptr, TRUE);
  return at;
}

// The record goes both ways: the mask says which fields to fill, and for the text the caller also
// supplies the buffer and its size. Fields outside the mask stay untouched.
LRESULT GetHeaderItem(const HeaderState* s, int count, WPARAM wParam, LPARAM lParam) {
  auto* hi = reinterpret_cast<HDITEMW*>(lParam);
  if (!hi || static_cast<int>(wParam) < 0 || static_cast<int>(wParam) >= count)
    return FALSE;
  const HeaderItem& it = s->items[wParam];
  if (hi->mask & HDI_TEXT)
    CopyOut(it.text, hi->pszText, hi->cchTextMax);
  if (hi->mask & HDI_WIDTH)
    hi->cxy = it.width;
  if (hi->mask & HDI_FORMAT)
    hi->fmt = it.fmt;
  if (hi->mask & HDI_LPARAM)
    hi->lParam = it.data;
  return TRUE;
}

// The change has three steps: ask the parent, store, tell the parent. The parent is given the
// caller's own record and not a copy, so a field it alters while handling HDN_ITEMCHANGINGW is
// what gets stored below.
LRESULT SetHeaderItem(HWND hwnd, HeaderState* s, int count, WPARAM wParam, LPARAM lParam) {
  auto* hi = reinterpret_cast<HDITEMW*>(lParam);
  if (!hi || static_cast<int>(wParam) < 0 || static_cast<int>(wParam) >= count)
    return FALSE;
  NMHEADERW nm{{}, static_cast<int>(wParam), 0, hi};
  if (NotifyParent(hwnd, &nm.hdr, HDN_ITEMCHANGINGW))
    return FALSE; // vetoed
  // While handling the question the parent may have destroyed the header or removed items, so the
  // state is fetched anew and the index checked against the present count before the item is
  // touched.
  if (!(s = State<HeaderState>(hwnd)) || static_cast<int>(wParam) >= static_cast<int>(s->items.size()))
    return FALSE;
  HeaderItem& it = s->items[wParam];
  if (hi->mask & HDI_TEXT)
    it.text = TextArg(hi->pszText);
  if (hi->mask & HDI_WIDTH)
    it.width = std::max(hi->cxy, 0);
  if (hi->mask & HDI_FORMAT)
    it.fmt = hi->fmt;
  if (hi->mask & HDI_LPARAM)
    it.data = hi->lParam;
  NotifyParent(hwnd, &nm.hdr, HDN_ITEMCHANGEDW);
  InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

LRESULT PressHeader(HWND hwnd, HeaderState* s, LPARAM lParam) {
  const int x = GET_X_LPARAM(lParam);
  // Dividers are tried before items because their zones lie over both neighbours. The other way
  // round, a press 3 pixels right of an edge would count as a click on the next item and the
  // divider could be grabbed from one side only.
  const int divider = DividerAt(s, x);
  if (divider >= 0) {
    const int width = s->items[static_cast<size_t>(divider)].width;
    if (HeaderNotify(hwnd, HDN_BEGINTRACKW, divider, width))
      return 0; // the parent keeps the column as it is
    // The parent has just run and may have removed the header or the item. The width was read
    // before the call, so it does not depend on the old state pointer.
    if (!(s = State<HeaderState>(hwnd)) || divider >= static_cast<int>(s->items.size()))
      return 0;
    // trackFrom is where the mouse went down, not where the divider is, so the divider does not
    // jump to the pointer: pressed at 102 beside an edge at 100 and moved to 122, the column grows
    // by 20.
    s->tracking = divider;
    s->trackFrom = x;
    s->startWidth = s->trackWidth = width;
    // The capture keeps moves and the release coming here once the pointer leaves the narrow
    // header. ReleaseHeader gives it back.
    SetCapture(hwnd);
    return 0;
  }
  s->pressed = HeaderItemAt(s, x);
  if (s->pressed >= 0)
    SetCapture(hwnd);
  return 0;
}

LRESULT TrackDivider(HWND hwnd, HeaderState* s, LPARAM lParam) {
  if (s->tracking < 0)
    return 0;
  const int item = s->tracking;
  // The width is computed from the start of the drag and not from the last move, so steps cannot
  // add up errors. With start width 80 pressed at 82, x = 112 gives 110 and x = -20 gives -22,
  // which becomes 0.
  const int width = std::max(0, s->startWidth + GET_X_LPARAM(lParam) - s->trackFrom);
  if (width == s->trackWidth)
    return 0;
  s->trackWidth = width;
  // trackWidth has to hold the new width before the parent is asked: when the parent ends the
  // drag, the release sent from here reads its final width from that field.
  if (HeaderNotify(hwnd, HDN_TRACKW, item, width)) {
    // The parent ends the drag here: the width is taken as it stands.
    SendMessageW(hwnd, WM_LBUTTONUP, 0, lParam);
    return 0;
  }
  // With HDS_FULLDRAG the column follows the mouse, so each changed width is set through
  // HDM_SETITEMW and the parent gets the changing and changed notifications, veto included.
  // Without the style the width waits for the release.
  if ((s = State<HeaderState>(hwnd)) && (Style(hwnd) & HDS_FULLDRAG) && item < static_cast<int>(s->items.size())) {
    HDITEMW hi{};
    hi.mask = HDI_WIDTH;
    hi.cxy = width;
    SendMessageW(hwnd, HDM_SETITEMW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&hi));
  }
  return 0;
}

LRESULT ReleaseHeader(HWND hwnd, HeaderState* s, LPARAM lParam) {
  const int item = s->tracking, pressed = s->pressed;
  const int width = s->trackWidth, start = s->startWidth;
  // The drag is copied out and cleared before the capture goes. ReleaseCapture leads to
  // WM_CAPTURECHANGED, and with tracking still set its handler would end the same drag a second
  // time, with the old width.
  s->tracking = s->pressed = -1;
  if (GetCapture() == hwnd)
    ReleaseCapture();
  if (item >= 0) {
    HeaderNotify(hwnd, HDN_ENDTRACKW, item, width);
    s = State<HeaderState>(hwnd);
    // The width is set when it differs both from where the drag began and from what the item has
    // now. After a full drag the last move has stored it already, and setting it again would send
    // the parent a second pair of notifications.
    if (s && item < static_cast<int>(s->items.size()) && width != start &&
        s->items[static_cast<size_t>(item)].width != width) {
      HDITEMW hi{};
      hi.mask = HDI_WIDTH;
      hi.cxy = width;
      SendMessageW(hwnd, HDM_SETITEMW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&hi));
    }
    return 0;
  }
  // A click needs the press and the release on the same item; letting go over another one, or
  // outside, does nothing. There is no item record to send, so the parent gets a null pitem.
  if (pressed >= 0 && HeaderItemAt(s, GET_X_LPARAM(lParam)) == pressed) {
    NMHEADERW nm{{}, pressed, 0, nullptr};
    NotifyParent(hwnd, &nm.hdr, HDN_ITEMCLICKW);
  }
  return 0;
}

LRESULT HeaderItemRect(HWND hwnd, const HeaderState* s, int count, WPARAM wParam, LPARAM lParam) {
  if (!lParam || static_cast<int>(wParam) < 0 || static_cast<int>(wParam) >= count)
    return FALSE;
  int x = 0;
  for (int i = 0; i < static_cast<int>(wParam); ++i)
    x += s->items[static_cast<size_t>(i)].width;
  RECT c;
  GetClientRect(hwnd, &c);
  *reinterpret_cast<RECT*>(lParam) = {x, 0, x + s->items[wParam].width, c.bottom};
  return TRUE;
}

// A header whose state is gone answers 0 to whatever comes. `count` is taken before the message is
// handled, which is why the handlers that notify the parent compare with the live size afterwards.
LRESULT CALLBACK HeaderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  HeaderState* s = State<HeaderState>(hwnd);
  if (!s)
    return 0;
  const int count = static_cast<int>(s->items.size());
  switch (msg) {
  case HDM_GETITEMCOUNT: return count;
  case HDM_INSERTITEMW: return InsertHeaderItem(hwnd, s, count, wParam, lParam);
  case HDM_DELETEITEM:
    if (static_cast<int>(wParam) < 0 || static_cast<int>(wParam) >= count)
      return FALSE;
    s->items.erase(s->items.begin() + static_cast<long>(wParam));
    return TRUE;
  case HDM_GETITEMW: return GetHeaderItem(s, count, wParam, lParam);
  case HDM_SETITEMW: return SetHeaderItem(hwnd, s, count, wParam, lParam);
  case HDM_SETIMAGELIST: return reinterpret_cast<LRESULT>(std::exchange(s->images, reinterpret_cast<HANDLE>(lParam)));
  case HDM_GETIMAGELIST: return reinterpret_cast<LRESULT>(s->images);
  case WM_LBUTTONDOWN: return PressHeader(hwnd, s, lParam);
  case WM_MOUSEMOVE: return TrackDivider(hwnd, s, lParam);
  case WM_LBUTTONUP: return ReleaseHeader(hwnd, s, lParam);
  // The header reports the double click and changes no width itself. A list view as its parent
  // answers by fitting the column to its text, see ForwardHeaderNotify.
  case WM_LBUTTONDBLCLK: {
    const int divider = DividerAt(s, GET_X_LPARAM(lParam));
    if (divider >= 0)
      HeaderNotify(hwnd, HDN_DIVIDERDBLCLICKW, divider, s->items[static_cast<size_t>(divider)].width);
    return 0;
  }
  case WM_CAPTURECHANGED:
    if (s->tracking >= 0 && reinterpret_cast<HWND>(lParam) != hwnd) {
      // Capture taken away mid-drag: the drag ends where it is, without a change.
      const int item = s->tracking;
      // Both fields are cleared before the parent is told, so code it runs from the notification
      // finds the header idle. A capture change that names the header itself does not end the
      // drag.
      s->tracking = s->pressed = -1;
      HeaderNotify(hwnd, HDN_ENDTRACKW, item, s->startWidth);
    }
    return 0;
  case HDM_GETITEMRECT: return HeaderItemRect(hwnd, s, count, wParam, lParam);
  default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// ---- List view ----
constexpr int kHeaderHeight = kywin::kListHeaderHeight;
constexpr int kRowHeight = kywin::kListRowHeight;
// The row height is defined outside this control but has to fit a line of text. The build stops if
// it is no longer the character height plus 4.
static_assert(kRowHeight == kCharHeight + 4);
constexpr int kIconWidth = 16;

// subItem picks the cell that Paint, the automatic width and DeleteColumn use. It is the number
// the owner gave or else the index at insertion, and it is not renumbered when columns before it
// come or go.
struct Column {
  std::u16string text;
  int width = 0;
  int fmt = 0;
  int subItem = 0;
  int image = 0;
};
// Which cells of a row take their text from the parent. The first 64 sub-items are bits of one
// word, so a row of a usual list needs no block of its own for them.
class CallbackCells {
public:
  // A cell that was never marked reads as false, including one past the stored bits, so callers
  // need no range check. Sub-item 200 is looked up as entry 136 of high_.
  bool operator[](size_t sub) const {
    if (sub < 64)
      return (low_ >> sub) & 1u;
    return high_ && sub - 64 < high_->size() && (*high_)[sub - 64];
  }
  // Large numbers must leave before the shift below, since shifting a 64-bit value by 64 or more
  // is undefined. Sub-item 64 becomes entry 0 of high_.
  void Set(size_t sub, bool on) {
    if (sub >= 64)
      return SetHigh(sub, on);
    const std::uint64_t bit = std::uint64_t{1} << sub;
    low_ = on ? (low_ | bit) : (low_ & ~bit);
  }

private:
  // Kept out of line so that the allocation does not weigh on Set, which runs for each cell text
  // that is set. Growing fills with false: marking sub-item 70 in an empty row makes 7 entries and
  // sets the last.
  [[gnu::noinline]] void SetHigh(size_t sub, bool on) {
    if (!high_)
      high_ = std::make_unique<std::vector<bool>>();
    if (high_->size() <= sub - 64)
      high_->resize(sub - 64 + 1);
    (*high_)[sub - 64] = on;
  }

  std::uint64_t low_ = 0;
  std::unique_ptr<std::vector<bool>> high_; // rarely there: keeps a row small
};
// Room for the first blocks of many rows' texts, taken one after another: filling a list of
// thousands of rows then costs an allocation per slab rather than one per row, and the blocks of
// rows made one after another lie next to each other. Each row whose block lies in a slab, and the
// list while it takes blocks from it, holds the slab; the last to let go frees it.
class TextSlab {
public:
  // One allocation holds the object and behind it the characters, which is why it is built with
  // placement new and why Drop calls the destructor and the global operator delete by hand. The
  // slab starts with one holder, the caller, who owes it a Drop.
  static TextSlab* Make(size_t characters) {
    void* room = ::operator new(sizeof(TextSlab) + characters * sizeof(char16_t));
    return new (room) TextSlab(characters);
  }
  // `characters` of the slab's free room, held by the caller; null when it has not that many.
  char16_t* Take(size_t characters) {
    // used_ never exceeds capacity_, so the subtraction cannot wrap, whereas used_ + characters
    // could for a huge request.
    if (characters > capacity_ - used_)
      return nullptr;
    // The characters begin right behind the object, and blocks are cut off one after another. A
    // block's room is not given back by itself; it returns with the whole slab.
    char16_t* const block = reinterpret_cast<char16_t*>(this + 1) + used_;
    used_ += characters;
    ++holders_;
    return block;
  }
  void Hold() { ++holders_; }
  void Drop() {
    // The caller's pointer may be dead after this call, and so may a block taken from the slab.
    if (--holders_ == 0) {
      this->~TextSlab();
      ::operator delete(this);
    }
  }

private:
  explicit TextSlab(size_t capacity) : capacity_(capacity) {}
  // The count is a plain number, so a slab and the rows holding it must not be used from two
  // threads at once.
  size_t holders_ = 1; // the maker's
  size_t used_ = 0;
  size_t capacity_;
};
// The characters follow the object without padding, so its size has to be a multiple of their
// alignment.
static_assert(sizeof(TextSlab) % alignof(char16_t) == 0);

// The slab a list's new rows take their first blocks from; a new one when it is full.
class TextSlabs {
public:
  TextSlabs() = default;
  // current_ stands for one counted hold. A copied object would give the same hold back twice and
  // free the slab under its rows.
  TextSlabs(const TextSlabs&) = delete;
  TextSlabs& operator=(const TextSlabs&) = delete;
  ~TextSlabs() { Let(); }
  // A block of `characters`, held by the caller, or null when it is too big for a slab.
  std::pair<char16_t*, TextSlab*> Take(size_t characters) {
    // The limit is 16384 / 8 = 2048 characters. A request that does not fit into the rest of a
    // slab is no larger than that, so fewer than 2048 characters are left behind when the next
    // slab is started.
    if (characters > kSlabCharacters / 8)
      return {nullptr, nullptr};
    char16_t* block = current_ ? current_->Take(characters) : nullptr;
    if (!block) {
      // The full slab loses only the list's own hold; rows with blocks in it keep it alive. The
      // new slab is empty and the request is at most an eighth of it, so the second Take succeeds.
      Let();
      current_ = TextSlab::Make(kSlabCharacters);
      block = current_->Take(characters);
    }
    return {block, current_};
  }
  // The current slab goes once its rows have gone.
  void Let() {
    if (current_)
      std::exchange(current_, nullptr)->Drop();
  }

private:
  static constexpr size_t kSlabCharacters = 16384; // 32 KB
  TextSlab* current_ = nullptr;
};

// The texts of a row's cells by sub-item, in one block: a list of thousands of rows costs no
// allocation a row for its texts (the block lies in a slab, see TextSlabs) until the row outgrows
// it, and as little to free. The block starts with the end of each cell's text (two characters
// each, holding a 32-bit number), then the texts one after another. Cells are mostly set in order,
// each text then going on the end of the block.
class RowTexts {
public:
  RowTexts() = default;
  // The hold on the slab moves along with the block, so the slab's count stays as it is. The
  // source is left with null pointers and zero sizes and frees nothing when destroyed, which
  // RowList relies on when it shifts rows.
  RowTexts(RowTexts&& other) noexcept
      : block_(std::exchange(other.block_, nullptr)), slab_(std::exchange(other.slab_, nullptr)),
        size_(std::exchange(other.size_, 0)), capacity_(std::exchange(other.capacity_, 0)),
        count_(std::exchange(other.count_, 0)) {}
  RowTexts& operator=(RowTexts&& other) noexcept {
    if (this != &other) {
      // The row's own block goes first or it would leak. The test for self-assignment guards this
      // step, which would otherwise free the very text being moved.
      Free();
      block_ = std::exchange(other.block_, nullptr);
      slab_ = std::exchange(other.slab_, nullptr);
      size_ = std::exchange(other.size_, 0);
      capacity_ = std::exchange(other.capacity_, 0);
      count_ = std::exchange(other.count_, 0);
    }
    return *this;
  }
  ~RowTexts() { Free(); }

  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  std::u16string_view operator[](size_t sub) const {
    // `sub` must be below size(). For the cells "ab", "" and "c" the ends are 2, 2 and 3 and the
    // texts start after 6 characters of ends: cell 2 starts at 2, so at block_ + 8, with length 1.
    // The view is good until the row is changed or moved over.
    const size_t start = sub ? End(sub - 1) : 0;
    return {block_ + 2 * count_ + start, End(sub) - start};
  }
  // An empty row's `count` cells, all empty, with room for that many characters of text, taken
  // from the list's slabs.
  void Start(size_t count, size_t characters, TextSlabs& slabs) {
    // A row that has cells already keeps its block and its texts and just gains the cells it
    // lacks. With a count of 0 nothing happens.
    if (count_ || !count)
      return Grow(count);
    // Two characters per cell for its end, then the text. InsertItem asks for 10 characters per
    // column, so 5 columns give 2 * 5 + 50 = 60.
    const size_t capacity = 2 * count + characters;
    if (const auto [block, slab] = slabs.Take(capacity); block) {
      Free();
      block_ = block;
      slab_ = slab;
      capacity_ = static_cast<std::uint32_t>(capacity);
      size_ = 0;
    } else {
      // Too big for a slab, so the row gets a block of its own. size_ is 0 in a row without cells,
      // hence nothing is copied from the old block.
      Reallocate(capacity);
    }
    std::fill_n(block_, 2 * count, u'\0'); // every cell ends at 0
    size_ = static_cast<std::uint32_t>(2 * count);
    count_ = static_cast<std::uint32_t>(count);
  }
  // At least `count` cells; the new ones are empty.
  void Grow(size_t count) {
    if (count <= count_)
      return;
    // The new ends go between the old ends and the texts, so the texts move up by two characters
    // per new cell. One cell "ab" growing to three: extra is 4, the text moves from offset 2 to 6,
    // size_ goes from 4 to 8, and ends 1 and 2 become 2.
    const size_t extra = 2 * (count - count_);
    const size_t length = size_ - 2 * count_; // the new cells end where the texts end
    Reserve(size_ + extra);
    // Taken after Reserve, which may have replaced the block. The old and new places of the texts
    // overlap with the new one higher, so the copy runs from the back.
    char16_t* const texts = block_ + 2 * count_;
    std::copy_backward(texts, texts + length, texts + length + extra);
    const size_t old = count_;
    count_ = static_cast<std::uint32_t>(count);
    size_ += static_cast<std::uint32_t>(extra);
    for (size_t i = old; i < count; ++i)
      SetEnd(i, length);
  }
  void Assign(size_t sub, std::u16string_view text) {
    // std::less orders pointers into unrelated arrays too, which the plain operator does not
    // promise. Most texts passed in come from outside the block, so just such pointers are
    // compared here.
    const std::less<const char16_t*> before;
    if (size_ && !before(text.data(), block_) && before(text.data(), block_ + size_))
      return Assign(sub, std::u16string(text)); // a text of this row: copied before the block moves
    Grow(sub + 1);
    // For "ab", "cd", "e" with ends 2, 4, 5, setting cell 1 to "xyz" gives start 2, end 4, old 2
    // and length 3. The "e" moves from 4 to 5 and the ends become 2, 5, 6.
    const size_t start = sub ? End(sub - 1) : 0, end = End(sub);
    const size_t old = end - start, length = text.size();
    // Room is made before the pointer into the texts is taken, because the block may move. start,
    // end and old are offsets and stay right.
    Reserve(size_ - old + length);
    char16_t* const texts = block_ + 2 * count_;
    const size_t after = size_ - 2 * count_ - end; // the texts of the cells after it
    // The texts behind the cell move before the new one is written, or a longer text would
    // overwrite them. The two places may overlap, which memmove allows. For the last cell there is
    // nothing behind, the usual case while a row is filled in order.
    if (after && length != old)
      std::memmove(texts + start + length, texts + end, after * sizeof(char16_t));
    std::copy_n(text.data(), length, texts + start);
    size_ = static_cast<std::uint32_t>(size_ - old + length);
    if (length != old) {
      // A shorter text makes the difference wrap: from 3 characters to 1 the shift is 2^32 - 2,
      // and adding it to an end of 5 gives 3 after the cast. The loop starts at `sub` because that
      // cell's own end moves as well.
      const auto shift = static_cast<std::uint32_t>(length - old); // modulo 2^32, as the ends are
      for (size_t i = sub; i < count_; ++i)
        SetEnd(i, static_cast<std::uint32_t>(End(i) + shift));
    }
  }

private:
  // An end is a 32-bit number in two characters, read and written whole.
  size_t End(size_t i) const {
    // Copied as bytes because the block is aligned for char16_t only, and reading it through a
    // 32-bit pointer would break the alignment and aliasing rules.
    std::uint32_t end;
    std::memcpy(&end, block_ + 2 * i, sizeof end);
    return end;
  }
  void SetEnd(size_t i, size_t end) {
    const auto value = static_cast<std::uint32_t>(end);
    std::memcpy(block_ + 2 * i, &value, sizeof value);
  }
  // Room for `characters` in all; at least doubles, so a row set cell by cell grows seldom.
  void Reserve(size_t characters) {
    // A block of 60 characters that needs 61 becomes one of 120; a request for more than double is
    // met exactly. A row without a block starts from capacity 0 and gets what it asks for.
    if (characters > capacity_)
      Reallocate(std::max<size_t>(characters, 2 * size_t{capacity_}));
  }
  // A block of the row's own; a row that outgrows its place in a slab leaves the slab.
  void Reallocate(size_t capacity) {
    // `capacity` must be at least size_. The old block is the source of the copy, so it is freed
    // after it. Free also clears slab_, which marks the new block as one to release with delete[].
    char16_t* const block = new char16_t[capacity];
    std::copy_n(block_, size_, block);
    Free();
    block_ = block;
    capacity_ = static_cast<std::uint32_t>(capacity);
  }
  // Lets go of the block alone: size_, capacity_ and count_ keep their values, which Reallocate
  // depends on and which the other callers overwrite themselves.
  void Free() {
    if (slab_)
      std::exchange(slab_, nullptr)->Drop();
    else
      delete[] block_;
    block_ = nullptr;
  }

  char16_t* block_ = nullptr; // in slab_ when there is one, else the row's own
  TextSlab* slab_ = nullptr;
  // Within 32 bits, as the ends are; a row stays as small as before it had a slab.
  std::uint32_t size_ = 0;     // characters in use
  std::uint32_t capacity_ = 0; // characters the block holds
  std::uint32_t count_ = 0;    // cells
};
// A row can be moved but not copied, because its texts and its callback marks own memory. `state`
// holds the LVIS_ bits together with the state image number, so the check box is part of it and
// has no field of its own.
struct Row {
  RowTexts cells;         // by sub-item
  CallbackCells callback; // cells whose text the parent gives (LPSTR_TEXTCALLBACKW)
  LPARAM data = 0;
  int image = 0;
  UINT state = 0;
  int indent = 0;
};
// The rows of a list, with a gap of unused rows where the last insert or delete was: a block of
// rows inserted or deleted one by one in the middle of a long list moves each later row once for
// the block, not once per row. Rows are read by index as in a vector.
class RowList {
public:
  // Holds an index and not a pointer, so a step goes across the gap by way of operator[].
  // Comparison looks at the index alone, so both iterators must come from the same list.
  template <typename List, typename Item> class Iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Row;
    using difference_type = std::ptrdiff_t;
    using pointer = Item*;
    using reference = Item&;
    Iterator(List* list, size_t at) : list_(list), at_(at) {}
    reference operator*() const { return (*list_)[at_]; }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator==(const Iterator& other) const { return at_ == other.at_; }
    bool operator!=(const Iterator& other) const { return at_ != other.at_; }

  private:
    List* list_;
    size_t at_;
  };
  using iterator = Iterator<RowList, Row>;
  using const_iterator = Iterator<const RowList, const Row>;

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // With 16 slots, 10 rows and gap_ = 4 the gap is 6 long: row 3 is in slot 3 and row 4 in slot
  // 10. A reference holds until the next insert, erase or reserve, which may move rows between
  // slots.
  Row& operator[](size_t i) { return store_[i < gap_ ? i : i + Gap()]; }
  const Row& operator[](size_t i) const { return store_[i < gap_ ? i : i + Gap()]; }
  iterator begin() { return {this, 0}; }
  iterator end() { return {this, size_}; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size_}; }

  // A new empty row before row `at` (at most size()).
  Row& Insert(size_t at) {
    // When the storage is full the rows are moved once, straight to their places around a gap at
    // `at`, instead of growing first and shifting afterwards. The first insert makes 16 slots,
    // later ones double them.
    if (Gap() == 0)
      Reallocate(std::max<size_t>(16, 2 * store_.size()), at);
    else
      MoveGap(at);
    // The new row takes the first slot of the gap, so the gap then starts right behind it and an
    // insert at the next index moves nothing.
    Row& r = store_[gap_++];
    // A slot in the gap may be one a row was moved out of. Its texts are gone but plain fields
    // such as state and data still have their old values, so the slot is reset before use.
    r = Row{};
    ++size_;
    return r;
  }
  void Erase(size_t at) {
    // The gap is brought up right behind the row and then widened backwards over it. Deleting the
    // same index again and again therefore moves one row a time, not the whole tail.
    MoveGap(at + 1);
    store_[--gap_] = Row{}; // its texts freed now
    --size_;
  }
  void clear() {
    // Emptying the storage destroys the rows and with them their texts, instead of keeping one
    // large gap. The size is then 0, so the next insert allocates slots anew.
    store_.clear();
    gap_ = size_ = 0;
    slabs_.Let();
  }
  // Where new rows take the first blocks of their texts.
  TextSlabs& Slabs() { return slabs_; }
  // Makes slots and no rows: size() does not change. A smaller count is ignored, so the storage
  // does not shrink here.
  void reserve(size_t count) {
    if (count > store_.size())
      Reallocate(count, gap_);
  }

private:
  size_t Gap() const { return store_.size() - size_; }
  // The gap starts before row `at`: the rows between its old and new place move across it.
  void MoveGap(size_t at) {
    const size_t gap = Gap();
    // Moving the gap left shifts the rows between to its far end: gap_ = 4, a gap of 6 and at = 2
    // move slots 2 and 3 to 8 and 9. The ranges can overlap, so this case copies from the back and
    // the other one from the front.
    if (at < gap_)
      std::move_backward(store_.begin() + static_cast<std::ptrdiff_t>(at),
                         store_.begin() + static_cast<std::ptrdiff_t>(gap_),
                         store_.begin() + static_cast<std::ptrdiff_t>(gap_ + gap));
    else if (at > gap_)
      std::move(store_.begin() + static_cast<std::ptrdiff_t>(gap_ + gap),
                store_.begin() + static_cast<std::ptrdiff_t>(at + gap),
                store_.begin() + static_cast<std::ptrdiff_t>(gap_));
    gap_ = at;
  }
  // Room for `capacity` rows, the gap before row `at`.
  void Reallocate(size_t capacity, size_t at) {
    std::vector<Row> store(capacity);
    const size_t gap = capacity - size_;
    // The rows are read through operator[], which still works with the old storage and the old
    // gap_. Both are replaced after the loop, and changing gap_ sooner would read the wrong slots.
    for (size_t i = 0; i < size_; ++i)
      store[i < at ? i : i + gap] = std::move((*this)[i]);
    store_ = std::move(store);
    gap_ = at;
  }

  TextSlabs slabs_;        // where new rows take their blocks (each row holds its own slab)
  std::vector<Row> store_; // the rows, and Gap() unused ones from gap_ on
  size_t gap_ = 0;
  size_t size_ = 0;
};
// `top` is the index of the first row shown and scrolling down is in whole rows, while scrollX is
// in pixels. The three colours are kept to be asked for again; Paint does not use them.
struct ListViewState final : ControlState {
  std::vector<Column> columns;
  RowList rows;
  DWORD exStyle = 0;
  UINT callbackMask = 0;
  COLORREF bk = RGB(255, 255, 255), text = RGB(0, 0, 0), textBk = RGB(255, 255, 255);
  // Indexed by the LVSIL_ number: normal, small, state. That is why the messages accept 0 to 2.
  HANDLE images[3]{};
  HWND header = nullptr;
  int top = 0;
  int scrollX = 0; // pixels the columns are scrolled to the left
  int keyRow = -1; // the keyboard's row while the owner keeps the focus and selection states
  int rowHeight = kRowHeight;
  int selectionMark = -1;
  // Written by each press that reaches the rows, with -1 for no row. BeginDragOnMove compares
  // later moves with pressedAt.
  int pressedRow = -1, pressedColumn = -1;
  POINT pressedAt{0, 0};
  bool dragArmed = false; // the left button went down on a row and has not moved far yet
  // Writes a readable dump, with a star after the number of a selected row. It sends nothing to
  // the parent, so callback cells appear with their stored text, which SetCell leaves empty.
  void Describe(std::u16string& out) const override {
    out += u"rows " + N(static_cast<long long>(rows.size())) + u" columns";
    for (const Column& c : columns)
      out += u" \"" + c.text + u"\":" + N(c.width);
    for (size_t i = 0; i < rows.size(); ++i) {
      const Row& r = rows[i];
      out += u"\n  [" + N(static_cast<long long>(i)) + u"]" + ((r.state & LVIS_SELECTED) ? u"*" : u" ");
      if (exStyle & LVS_EX_CHECKBOXES)
        out += (r.state & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2) ? u" [x]" : u" [ ]";
      // A cell is shown in the column of its index; the column's sub-item number is only kept for
      // its owner (a grid keeps its field keys there).
      for (size_t c = 0; c < columns.size(); ++c) {
        out += c ? u" | " : u" ";
        if (c < r.cells.size())
          out += r.cells[c];
      }
      if (r.data)
        out += u"  data " + N(r.data);
    }
  }
};

// A list without column headers starts its rows at y = 0. Row positions, hit tests and page sizes
// take the offset from here and so stay in step.
int HeaderSpace(HWND hwnd) { return (Style(hwnd) & LVS_NOCOLUMNHEADER) ? 0 : kHeaderHeight; }

// Column 0 holds the check box (state image), then the small icon, then the label.
int StateWidth(const ListViewState* s) {
  // A state image list takes the room too, even where the check box style is off.
  return (s->exStyle & LVS_EX_CHECKBOXES) || s->images[LVSIL_STATE] ? kIconWidth : 0;
}
// The x where the label of column 0 begins. With check boxes and small icons the box covers 0 to
// 15, the icon 16 to 31 and the label starts at 32.
int IconRight(const ListViewState* s) { return StateWidth(s) + (s->images[LVSIL_SMALL] ? kIconWidth : 0); }
constexpr int kDragDistance = 4; // SM_CXDRAG: how far the button must move to start a drag

// Sums the widths before `column`, which may be the number of columns itself; TotalWidth uses that
// to get the right end of the last one. The result does not include scrollX.
int ColumnLeft(const ListViewState* s, int column) {
  int x = 0;
  for (int i = 0; i < column; ++i)
    x += s->columns[static_cast<size_t>(i)].width;
  return x;
}

int TotalWidth(const ListViewState* s) { return ColumnLeft(s, static_cast<int>(s->columns.size())); }

// The result is in client coordinates. Rows above `top` come out over the row area, with no check
// here. A column past the last has width 0, which lets a list without columns still give a place
// for its cell 0.
RECT CellRect(HWND hwnd, const ListViewState* s, int row, int column) {
  const int y = HeaderSpace(hwnd) + (row - s->top) * s->rowHeight;
  const int left = ColumnLeft(s, column) - s->scrollX;
  const int width = column < static_cast<int>(s->columns.size()) ? s->columns[static_cast<size_t>(column)].width : 0;
  return {left, y, left + width, y + s->rowHeight};
}

// Sets a cell to a text the program hands in (see TextArg); the row gets cells up to it.
void SetCell(Row& r, int sub, LPCWSTR text) {
  // An ordinary text goes to the row as a view, without a temporary string. The callback mark is
  // not touched here, so a caller has to set or clear it along with the text.
  if (text && text != LPSTR_TEXTCALLBACKW && !IS_INTRESOURCE(text))
    r.cells.Assign(static_cast<size_t>(sub), std::u16string_view(text));
  else
    r.cells.Assign(static_cast<size_t>(sub), TextArg(text));
}

// The text of a cell, asking the parent for callback cells.
std::u16string CellText(HWND hwnd, int row, int sub) {
  // The caller has made sure that the window has its state and that the row exists; neither is
  // checked. A sub-item past the row's cells reads as an empty text.
  ListViewState* s = State<ListViewState>(hwnd);
  const Row& r = s->rows[static_cast<size_t>(row)];
  const bool callback = static_cast<size_t>(sub) < r.cells.size() && r.callback[static_cast<size_t>(sub)];
  if (!callback)
    return std::u16string(static_cast<size_t>(sub) < r.cells.size() ? r.cells[static_cast<size_t>(sub)]
                                                                    : std::u16string_view());
  // The parent can write into this buffer or point pszText at a text of its own, and both forms
  // are read below. A parent that does neither leaves the zeroed buffer, hence an empty text.
  WCHAR buffer[260] = {};
  NMLVDISPINFOW di{};
  di.item.mask = LVIF_TEXT;
  di.item.iItem = row;
  di.item.iSubItem = sub;
  di.item.lParam = r.data;
  di.item.pszText = buffer;
  di.item.cchTextMax = 260;
  // The parent's code runs here and may change the list, so neither `s` nor `r` is used from this
  // point on.
  NotifyParent(hwnd, &di.hdr, LVN_GETDISPINFOW);
  if (!di.item.pszText)
    return {};
  // The answer may point elsewhere; it is read up to its terminator but never past 259 characters.
  const WCHAR* t = di.item.pszText;
  size_t n = 0;
  while (n < 259 && t[n])
    ++n;
  return std::u16string(t, n);
}

// Changes the state bits of a row with LVN_ITEMCHANGING (which may veto) and LVN_ITEMCHANGED.
bool SetRowState(HWND hwnd, int row, UINT state, UINT mask) {
  // True means the row now has the wanted bits, also when it had them before and nothing was sent.
  // False means there is no such row, the parent refused, or the row vanished meanwhile.
  ListViewState* s = State<ListViewState>(hwnd);
  if (!s || row < 0 || row >= static_cast<int>(s->rows.size()))
    return false;
  const UINT old = s->rows[static_cast<size_t>(row)].state;
  // Bits outside the mask stay. With focused (1) and selected (2) set, old is 3; state 0 under
  // mask 2 gives 1, so the row is deselected and keeps the focus.
  const UINT now = (old & ~mask) | (state & mask);
  if (now == old)
    return true;
  NMLISTVIEW nm{{}, row, 0, now, old, LVIF_STATE, {0, 0}, s->rows[static_cast<size_t>(row)].data};
  if (NotifyParent(hwnd, &nm.hdr, LVN_ITEMCHANGING))
    return false;
  // LVN_ITEMCHANGING runs the parent's code, which may have destroyed the list or deleted rows, so
  // the old pointer and the earlier range check no longer count.
  if (!(s = State<ListViewState>(hwnd)) || row >= static_cast<int>(s->rows.size()))
    return false;
  s->rows[static_cast<size_t>(row)].state = now;
  InvalidateRect(hwnd, nullptr, TRUE);
  NotifyParent(hwnd, &nm.hdr, LVN_ITEMCHANGED);
  return true;
}

// Other rows lose the bit before the wanted row gets it, so the parent hears of the old selection
// or focus going first. Each row goes through SetRowState on its own, and a veto keeps that row as
// it is without stopping the rest.
void SetState(HWND hwnd, int row, UINT state, UINT mask) {
  ListViewState* s = State<ListViewState>(hwnd);
  if (!s)
    return;
  if (row == -1) {
    for (int i = 0; i < static_cast<int>(s->rows.size()); ++i)
      SetRowState(hwnd, i, state, mask);
    return;
  }
  // One selected row in a single-selection list, one focused row in any.
  if ((mask & LVIS_SELECTED) && (state & LVIS_SELECTED) && (Style(hwnd) & LVS_SINGLESEL))
    for (int i = 0; i < static_cast<int>(s->rows.size()); ++i)
      if (i != row && (s->rows[static_cast<size_t>(i)].state & LVIS_SELECTED))
        SetRowState(hwnd, i, 0, LVIS_SELECTED);
  if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED) && (s = State<ListViewState>(hwnd)))
    for (int i = 0; i < static_cast<int>(s->rows.size()); ++i)
      if (i != row && (s->rows[static_cast<size_t>(i)].state & LVIS_FOCUSED))
        SetRowState(hwnd, i, 0, LVIS_FOCUSED);
  SetRowState(hwnd, row, state, mask);
}

LVHITTESTINFO HitTest(HWND hwnd, POINT p) {
  ListViewState* s = State<ListViewState>(hwnd);
  // Starts as a miss with item -1, and the early returns keep that while changing the flags.
  // Callers therefore test iItem alone to learn whether a row was hit.
  LVHITTESTINFO hit{p, LVHT_NOWHERE, -1, 0, 0};
  RECT c;
  GetClientRect(hwnd, &c);
  const int head = HeaderSpace(hwnd);
  if (p.y < head) {
    hit.flags = p.y < 0 ? LVHT_ABOVE : LVHT_NOWHERE;
    return hit;
  }
  if (p.y >= c.bottom) {
    hit.flags = LVHT_BELOW;
    return hit;
  }
  const int row = s->top + (p.y - head) / s->rowHeight; // no walk over rows: the time is the same for any count
  // A y 45 pixels below the header with rows of 20 and top 3 gives 3 + 2 = 5. Below the last row
  // the index is past the end and the answer stays a miss.
  if (row < 0 || row >= static_cast<int>(s->rows.size()))
    return hit;
  int column = -1;
  const int px = p.x + s->scrollX; // in the columns' own coordinates
  for (int i = 0, x = 0; i < static_cast<int>(s->columns.size()); ++i) {
    const int w = s->columns[static_cast<size_t>(i)].width;
    if (px >= x && px < x + w) {
      column = i;
      break;
    }
    x += w;
  }
  // Beside the columns no row is reported, even at the height of one, so a press there counts as a
  // press on empty space.
  if (column < 0) {
    hit.flags = px < 0 ? LVHT_TOLEFT : LVHT_TORIGHT;
    return hit;
  }
  hit.iSubItem = column;
  if (column == 0) {
    // The parts of column 0 are told apart in the columns' coordinates, so they are found where
    // they belong when the list is scrolled sideways. With box and icon, 10 is the state icon, 20
    // the icon and 40 the label.
    hit.flags = px < StateWidth(s) ? LVHT_ONITEMSTATEICON : px < IconRight(s) ? LVHT_ONITEMICON : LVHT_ONITEMLABEL;
  } else if ((s->exStyle & LVS_EX_FULLROWSELECT) || true) {
    hit.flags = LVHT_ONITEMLABEL;
  }
  hit.iItem = row;
  return hit;
}

// Reports a click and changes no selection; PressRow did that when the button went down. A click
// beside the rows is sent too, with item -1 and no row data.
void Click(HWND hwnd, UINT code, POINT p) {
  LVHITTESTINFO hit = HitTest(hwnd, p);
  ListViewState* s = State<ListViewState>(hwnd);
  NMITEMACTIVATE nm{};
  nm.iItem = hit.iItem;
  nm.iSubItem = hit.iSubItem;
  nm.ptAction = p;
  if (hit.iItem >= 0)
    nm.lParam = s->rows[static_cast<size_t>(hit.iItem)].data;
  // The sign bit of GetKeyState means the key is down, hence the comparison with 0.
  if (GetKeyState(VK_CONTROL) < 0)
    nm.uKeyFlags |= 1; // LVKF_CONTROL
  if (GetKeyState(VK_SHIFT) < 0)
    nm.uKeyFlags |= 2;
  NotifyParent(hwnd, &nm.hdr, code);
}

// A check box's state image: 1 unchecked, 2 checked.
bool ToggleCheck(HWND hwnd, int row) {
  ListViewState* s = State<ListViewState>(hwnd);
  if (!s || !(s->exStyle & LVS_EX_CHECKBOXES) || row < 0 || row >= static_cast<int>(s->rows.size()))
    return false;
  // Whatever is not image 2 counts as unchecked, so a row without a state image becomes checked.
  // The change runs through SetRowState, which gives the parent its veto and its notification.
  const bool checked = (s->rows[static_cast<size_t>(row)].state & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2);
  return SetRowState(hwnd, row, INDEXTOSTATEIMAGEMASK(checked ? 1 : 2), LVIS_STATEIMAGEMASK);
}

void PressRow(HWND hwnd, POINT p) {
  LVHITTESTINFO hit = HitTest(hwnd, p);
  ListViewState* s = State<ListViewState>(hwnd);
  // The press is stored before anything that notifies the parent, because BeginDragOnMove needs it
  // on later moves whatever the parent does to the selection.
  s->pressedRow = hit.iItem;
  s->pressedColumn = hit.iSubItem;
  s->pressedAt = p;
  s->dragArmed = hit.iItem >= 0;
  if (hit.iItem >= 0 && hit.flags == LVHT_ONITEMSTATEICON && (s->exStyle & LVS_EX_CHECKBOXES)) {
    // A click on the check box turns it over and leaves the selection alone.
    s->dragArmed = false;
    ToggleCheck(hwnd, hit.iItem);
    return;
  }
  if (hit.iItem < 0) {
    if (!(Style(hwnd) & LVS_SINGLESEL) || true)
      SetState(hwnd, -1, 0, LVIS_SELECTED);
    return;
  }
  // With Ctrl in a multiple selection list the one row is turned over and the others stay. `on` is
  // read before the change, as SetState takes the target bits and does not toggle.
  if (GetKeyState(VK_CONTROL) < 0 && !(Style(hwnd) & LVS_SINGLESEL)) {
    const bool on = (s->rows[static_cast<size_t>(hit.iItem)].state & LVIS_SELECTED) != 0;
    SetState(hwnd, hit.iItem, on ? 0 : LVIS_SELECTED, LVIS_SELECTED);
  } else {
    // A plain press leaves the pressed row as the only selected one. The others are cleared first;
    // a row that is selected already stays so, which spares the parent a deselect and a select for
    // it.
    if ((s = State<ListViewState>(hwnd)))
      for (int i = 0; i < static_cast<int>(s->rows.size()); ++i)
        if (i != hit.iItem && (s->rows[static_cast<size_t>(i)].state & LVIS_SELECTED))
          SetRowState(hwnd, i, 0, LVIS_SELECTED);
    SetState(hwnd, hit.iItem, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
  // The state changes above may have led the parent to destroy the list, so the state is fetched
  // again before the mark is written.
  if ((s = State<ListViewState>(hwnd)))
    s->selectionMark = hit.iItem;
}

void EnsureVisible(HWND hwnd, int row) {
  ListViewState* s = State<ListViewState>(hwnd);
  RECT c;
  GetClientRect(hwnd, &c);
  // Counts whole rows only, so a row cut off at the bottom does not pass as visible. With 10 rows
  // a page and top 0, row 12 gives top 12 - 10 + 1 = 3. A window lower than one row still counts
  // as a page of 1.
  const int perPage = std::max(1, (c.bottom - HeaderSpace(hwnd)) / s->rowHeight);
  if (row < s->top)
    s->top = row;
  else if (row >= s->top + perPage)
    s->top = row - perPage + 1;
  s->top = std::max(0, s->top);
}

void SyncHeader(HWND hwnd) {
  ListViewState* s = State<ListViewState>(hwnd);
  HeaderState* h = s && s->header ? State<HeaderState>(s->header) : nullptr;
  if (!h)
    return;
  // The header's items are replaced directly, without messages, so no HDN notifications go out and
  // none come back to change the columns. Item data stored in the header does not outlast this.
  h->items.clear();
  for (const Column& c : s->columns)
    h->items.push_back({c.text, c.width, c.fmt, 0});
}

// An owner-drawn list asks its parent once for a height that then holds for all rows. The usual
// height goes out in the record, so a parent that leaves it alone gets ordinary rows.
void Measure(HWND hwnd) {
  Window* w = FindWin(hwnd);
  if (!w || !(w->style & LVS_OWNERDRAWFIXED) || !w->parent)
    return;
  MEASUREITEMSTRUCT mis{ODT_LISTVIEW, static_cast<UINT>(w->id), 0, 0, static_cast<UINT>(kRowHeight), 0};
  SendMessageW(w->parent, WM_MEASUREITEM, w->id, reinterpret_cast<LPARAM>(&mis));
  // The lower limit of 1 matters: rowHeight is a divisor in the hit test, the page sizes and the
  // scrolling. The state is fetched again because the parent has just run.
  if (ListViewState* s = State<ListViewState>(hwnd))
    s->rowHeight = static_cast<int>(std::clamp<UINT>(mis.itemHeight, 1, 1000));
}

// LVM_SETITEMTEXTW, which a list being filled gets for every cell.
LRESULT SetItemText(Window* w, ListViewState* s, WPARAM wParam, LPARAM lParam) {
  // No notification is sent, and the window and state come in already looked up, which keeps this
  // message cheap. A list with redrawing turned off is not marked invalid.
  const auto* it = reinterpret_cast<const LVITEMW*>(lParam);
  const int row = static_cast<int>(static_cast<INT_PTR>(wParam)); // as every message here reads it
  // There is no upper limit for the sub-item: a number past the row's cells makes the row grow to
  // it, whether or not a column exists for it.
  if (!it || row < 0 || row >= static_cast<int>(s->rows.size()) || it->iSubItem < 0)
    return FALSE;
  Row& r = s->rows[static_cast<size_t>(row)];
  SetCell(r, it->iSubItem, it->pszText);
  // The mark is written for plain texts too. Otherwise a cell that was once a callback cell would
  // go on asking the parent and hide the text just stored.
  r.callback.Set(static_cast<size_t>(it->iSubItem), it->pszText == LPSTR_TEXTCALLBACKW);
  if (w->redraw)
    MarkInvalid(w);
  return TRUE;
}

LRESULT InsertColumn(HWND hwnd, ListViewState* s, int iw, LPARAM lParam) {
  const auto* c = reinterpret_cast<const LVCOLUMNW*>(lParam);
  if (!c)
    return -1;
  Column col;
  if (c->mask & LVCF_TEXT)
    col.text = TextArg(c->pszText);
  if (c->mask & LVCF_WIDTH)
    col.width = std::max(c->cx, 0);
  if (c->mask & LVCF_FMT)
    col.fmt = c->fmt;
  if (c->mask & LVCF_IMAGE)
    col.image = c->iImage;
  const int at = std::clamp(iw, 0, static_cast<int>(s->columns.size()));
  // Without LVCF_SUBITEM the column reads the cell of its own index, so columns added in order
  // show cells 0, 1, 2 and so on.
  col.subItem = (c->mask & LVCF_SUBITEM) ? c->iSubItem : at;
  s->columns.insert(s->columns.begin() + at, std::move(col));
  SyncHeader(hwnd);
  InvalidateRect(hwnd, nullptr, TRUE);
  return at;
}

LRESULT DeleteColumn(HWND hwnd, ListViewState* s, int iw) {
  if (iw < 0 || iw >= static_cast<int>(s->columns.size()))
    return FALSE;
  // Read before the column is erased. Afterwards the index belongs to the next column or to none.
  const int sub = s->columns[static_cast<size_t>(iw)].subItem;
  s->columns.erase(s->columns.begin() + iw);
  // The cells are emptied and not removed, so the numbers of later sub-items, and the columns that
  // refer to them, stay right.
  for (Row& r : s->rows)
    if (static_cast<int>(r.cells.size()) > sub)
      r.cells.Assign(static_cast<size_t>(sub), {});
  SyncHeader(hwnd);
  return TRUE;
}

LRESULT GetColumn(const ListViewState* s, int iw, LPARAM lParam) {
  auto* c = reinterpret_cast<LVCOLUMNW*>(lParam);
  if (!c || iw < 0 || iw >= static_cast<int>(s->columns.size()))
    return FALSE;
  const Column& col = s->columns[static_cast<size_t>(iw)];
  if (c->mask & LVCF_TEXT)
    CopyOut(col.text, c->pszText, c->cchTextMax);
  if (c->mask & LVCF_WIDTH)
    c->cx = col.width;
  if (c->mask & LVCF_FMT)
    c->fmt = col.fmt;
  if (c->mask & LVCF_SUBITEM)
    c->iSubItem = col.subItem;
  if (c->mask & LVCF_IMAGE)
    c->iImage = col.image;
  // Columns have no display order apart from their index, so the index is the answer.
  if (c->mask & LVCF_ORDER)
    c->iOrder = iw;
  return TRUE;
}

LRESULT SetColumn(HWND hwnd, ListViewState* s, int iw, LPARAM lParam) {
  const auto* c = reinterpret_cast<const LVCOLUMNW*>(lParam);
  if (!c || iw < 0 || iw >= static_cast<int>(s->columns.size()))
    return FALSE;
  Column& col = s->columns[static_cast<size_t>(iw)];
  if (c->mask & LVCF_TEXT)
    col.text = TextArg(c->pszText);
  if (c->mask & LVCF_WIDTH)
    col.width = std::max(c->cx, 0);
  if (c->mask & LVCF_FMT)
    col.fmt = c->fmt;
  if (c->mask & LVCF_SUBITEM)
    col.subItem = c->iSubItem;
  SyncHeader(hwnd);
  return TRUE;
}

LRESULT SetColumnWidth(HWND hwnd, ListViewState* s, int iw, LPARAM lParam) {
  if (iw < 0 || iw >= static_cast<int>(s->columns.size()))
    return FALSE;
  Column& col = s->columns[static_cast<size_t>(iw)];
  // The width is a signed 16-bit number in the low word: -1 arrives as 65535 and has to go through
  // short to be recognised. Other negative values become 0 below.
  int width = static_cast<int>(static_cast<short>(LOWORD(lParam)));
  if (width == -1 || width == -2) { // LVSCW_AUTOSIZE, LVSCW_AUTOSIZE_USEHEADER
    // For -2 the heading sets a minimum, for -1 the cells alone count. The 12 added below is room
    // around the text: a widest text of 80 gives 92. Callback cells are measured by their stored
    // text, which is empty, as the parent is not asked here.
    int widest = width == -2 ? TextWidth(col.text) : 0;
    for (const Row& r : s->rows)
      if (static_cast<size_t>(col.subItem) < r.cells.size())
        widest = std::max(widest, TextWidth(r.cells[static_cast<size_t>(col.subItem)]));
    width = widest + 12;
  }
  col.width = std::max(width, 0);
  SyncHeader(hwnd);
  InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

// Makes whole rows, so a sub-item other than 0 is refused. The returned index can differ from the
// one asked for, because that is first brought into the range 0 to count.
LRESULT InsertItem(HWND hwnd, ListViewState* s, int count, LPARAM lParam) {
  const auto* it = reinterpret_cast<const LVITEMW*>(lParam);
  if (!it || it->iSubItem != 0)
    return -1;
  // Bits outside stateMask are dropped, even if the caller set them in `state`.
  UINT state = (it->mask & LVIF_STATE) ? (it->state & it->stateMask) : 0;
  // Made in place: rows inserted one after another move the later rows once (see RowList).
  const int at = std::clamp(it->iItem, 0, count);
  // The reference lasts until the rows change again, so the row is filled completely before the
  // first notification is sent.
  Row& r = s->rows.Insert(static_cast<size_t>(at));
  // A cell per column now, empty, with room for a short text in each: the cells are then set
  // one by one, mostly without the block growing. An empty cell reads as one never set.
  r.cells.Start(s->columns.size(), s->columns.size() * 10, s->rows.Slabs());
  if (it->mask & LVIF_TEXT) {
    SetCell(r, 0, it->pszText);
    if (it->pszText == LPSTR_TEXTCALLBACKW)
      r.callback.Set(0, true);
  }
  if (it->mask & LVIF_IMAGE)
    r.image = it->iImage;
  if (it->mask & LVIF_PARAM)
    r.data = it->lParam;
  if (it->mask & LVIF_INDENT)
    r.indent = it->iIndent;
  // A state image the caller gives has priority; only without one does the row start with image 1.
  if ((s->exStyle & LVS_EX_CHECKBOXES) && !(state & LVIS_STATEIMAGEMASK))
    r.state = INDEXTOSTATEIMAGEMASK(1); // a new row's box starts unchecked, without a notification
  // The state image is stored quietly as part of the new row. What is left, selection and focus
  // for example, waits for SetState below, since it may take the bits from other rows and has to
  // be announced.
  r.state |= state & LVIS_STATEIMAGEMASK;
  state &= ~static_cast<UINT>(LVIS_STATEIMAGEMASK);
  InvalidateRect(hwnd, nullptr, TRUE);
  NMLISTVIEW nm{{}, at, 0, 0, 0, 0, {0, 0}, 0};
  // The parent learns of the row before its state changes, so LVN_ITEMCHANGED does not speak of a
  // row it has not heard of.
  NotifyParent(hwnd, &nm.hdr, LVN_INSERTITEM);
  if (state)
    SetState(hwnd, at, state, state);
  return at;
}

LRESULT DeleteItem(HWND hwnd, ListViewState* s, int iw, bool validRow) {
  if (!validRow)
    return FALSE;
  NMLISTVIEW nm{{}, iw, 0, 0, 0, 0, {0, 0}, s->rows[static_cast<size_t>(iw)].data};
  // Sent while the row is still there, with its data in the record, so the parent can read the row
  // and free what belongs to it.
  NotifyParent(hwnd, &nm.hdr, LVN_DELETEITEM);
  // The parent may have deleted rows in its handler; the index is checked against the present
  // size, not the old count.
  if (!(s = State<ListViewState>(hwnd)) || iw >= static_cast<int>(s->rows.size()))
    return FALSE;
  s->rows.Erase(static_cast<size_t>(iw));
  if (s->selectionMark >= static_cast<int>(s->rows.size()))
    s->selectionMark = -1;
  // Keeps `top` on an existing row: deleting one of 5 rows with top at 4 gives min(4, 3) = 3, and
  // an empty list gives 0.
  s->top = std::min(s->top, std::max(0, static_cast<int>(s->rows.size()) - 1));
  InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

LRESULT DeleteAllItems(HWND hwnd, ListViewState* s) {
  NMLISTVIEW nm{{}, -1, 0, 0, 0, 0, {0, 0}, 0};
  // A nonzero answer means the parent wants no LVN_DELETEITEM for the single rows.
  const bool quiet = NotifyParent(hwnd, &nm.hdr, LVN_DELETEALLITEMS) != 0;
  if (!(s = State<ListViewState>(hwnd)))
    return FALSE;
  if (!quiet) {
    // The rows stay in place through the loop, so the indexes sent are those the parent knows. The
    // size is read anew in each round and the state after each notification, as the parent's code
    // may change either.
    for (int i = 0; i < static_cast<int>(s->rows.size()); ++i) {
      NMLISTVIEW one{{}, i, 0, 0, 0, 0, {0, 0}, s->rows[static_cast<size_t>(i)].data};
      NotifyParent(hwnd, &one.hdr, LVN_DELETEITEM);
      if (!(s = State<ListViewState>(hwnd)))
        return FALSE;
    }
  }
  s->rows.clear();
  s->top = 0;
  s->selectionMark = -1;
  InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

LRESULT GetItem(HWND hwnd, ListViewState* s, int count, LPARAM lParam) {
  auto* it = reinterpret_cast<LVITEMW*>(lParam);
  if (!it || it->iItem < 0 || it->iItem >= count)
    return FALSE;
  const Row& r = s->rows[static_cast<size_t>(it->iItem)];
  if (it->mask & LVIF_TEXT)
    CopyOut(CellText(hwnd, it->iItem, it->iSubItem), it->pszText, it->cchTextMax);
  // Reading a callback cell asks the parent, which may have destroyed the list; then the record is
  // left as it is and the answer is FALSE.
  if ((s = State<ListViewState>(hwnd)) == nullptr)
    return FALSE;
  if (it->mask & LVIF_IMAGE)
    it->iImage = r.image;
  if (it->mask & LVIF_PARAM)
    it->lParam = r.data;
  if (it->mask & LVIF_STATE)
    it->state = r.state & it->stateMask;
  if (it->mask & LVIF_INDENT)
    it->iIndent = r.indent;
  return TRUE;
}

LRESULT SetItem(HWND hwnd, ListViewState* s, int count, LPARAM lParam) {
  const auto* it = reinterpret_cast<const LVITEMW*>(lParam);
  // A negative sub-item matters only when a text is set, since the image, data, indent and state
  // belong to the whole row.
  if (!it || it->iItem < 0 || it->iItem >= count || ((it->mask & LVIF_TEXT) && it->iSubItem < 0))
    return FALSE;
  Row& r = s->rows[static_cast<size_t>(it->iItem)];
  if (it->mask & LVIF_TEXT) {
    SetCell(r, it->iSubItem, it->pszText);
    r.callback.Set(static_cast<size_t>(it->iSubItem), it->pszText == LPSTR_TEXTCALLBACKW);
  }
  if (it->mask & LVIF_IMAGE)
    r.image = it->iImage;
  if (it->mask & LVIF_PARAM)
    r.data = it->lParam;
  if (it->mask & LVIF_INDENT)
    r.indent = it->iIndent;
  InvalidateRect(hwnd, nullptr, TRUE);
  // The state comes last because it runs the parent's code, after which the reference to the row
  // may no longer hold. The other fields have been stored by then, so a handler sees them.
  if (it->mask & LVIF_STATE)
    SetState(hwnd, it->iItem, it->state, it->stateMask);
  return TRUE;
}

LRESULT NextItem(const ListViewState* s, int iw, int count, LPARAM lParam) {
  const UINT flags = static_cast<UINT>(LOWORD(lParam));
  // Of the flags asked for, only selection and focus are compared, and a row must have all of
  // them. With neither, the next row in that direction matches whatever its state.
  const UINT need = flags & (LVNI_SELECTED | LVNI_FOCUSED);
  const int step = (flags & LVNI_ABOVE) ? -1 : 1;
  // The search starts beside `iw` and not on it, so -1 begins at row 0. With rows 1 and 3
  // selected, -1 gives 1, 1 gives 3 and 3 gives -1, which is how a caller walks the selection.
  for (int i = iw + step; i >= 0 && i < count; i += step)
    if ((s->rows[static_cast<size_t>(i)].state & need) == need)
      return i;
  if (iw < -1 || (iw == -1 && step < 0))
    return -1;
  return -1;
}

LRESULT SetExtendedStyle(HWND hwnd, ListViewState* s, WPARAM wParam, LPARAM lParam) {
  // A mask of 0 means that the whole style is replaced. Otherwise the bits outside the mask keep
  // their values.
  const DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
  const DWORD old = s->exStyle;
  s->exStyle = (s->exStyle & ~mask) | (static_cast<DWORD>(lParam) & mask);
  if ((s->exStyle & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES))
    for (Row& r : s->rows) // every row gets an unchecked box, quietly
      if (!(r.state & LVIS_STATEIMAGEMASK))
        r.state |= INDEXTOSTATEIMAGEMASK(1);
  // Turning the boxes off drops the state images, so turning them on again later starts with every
  // box unchecked.
  if (!(s->exStyle & LVS_EX_CHECKBOXES) && (old & LVS_EX_CHECKBOXES))
    for (Row& r : s->rows)
      r.state &= ~static_cast<UINT>(LVIS_STATEIMAGEMASK);
  InvalidateRect(hwnd, nullptr, TRUE);
  return old;
}

LRESULT ItemRect(HWND hwnd, ListViewState* s, int iw, bool validRow, LPARAM lParam) {
  auto* r = reinterpret_cast<RECT*>(lParam);
  if (!r || !validRow)
    return FALSE;
  // The caller passes the wanted part in `left` of the very rectangle that is filled, so it is
  // read before the result is written.
  const int code = r->left;
  RECT row = CellRect(hwnd, s, iw, 0);
  row.right = TotalWidth(s);
  const int first = s->columns.empty() ? 0 : s->columns[0].width;
  if (code == LVIR_ICON)
    row = {StateWidth(s), row.top, IconRight(s), row.bottom};
  else if (code == LVIR_LABEL)
    row = {IconRight(s), row.top, first, row.bottom};
  else if (code == LVIR_SELECTBOUNDS && !(s->exStyle & LVS_EX_FULLROWSELECT))
    row.right = first;
  *r = row;
  return TRUE;
}

LRESULT SubItemRect(HWND hwnd, ListViewState* s, int iw, bool validRow, LPARAM lParam) {
  auto* r = reinterpret_cast<RECT*>(lParam);
  if (!r || !validRow)
    return FALSE;
  // The rectangle carries the request: `top` is the sub-item and `left` the part. Both are read
  // before the result overwrites them.
  const int sub = r->top, code = r->left;
  // A list without columns still has sub-item 0, with an empty rectangle from CellRect as its
  // start.
  if (sub < 0 || sub >= static_cast<int>(s->columns.size()) + (s->columns.empty() ? 1 : 0))
    return FALSE;
  RECT cell = CellRect(hwnd, s, iw, sub);
  if (sub == 0 && code == LVIR_BOUNDS)
    cell.right = TotalWidth(s); // as Windows: the whole row
  if (code == LVIR_ICON && sub == 0) {
    cell.left = StateWidth(s);
    cell.right = IconRight(s);
  } else if (code == LVIR_ICON) {
    // Columns after the first have an icon only with LVS_EX_SUBITEMIMAGES and a small image list.
    // Otherwise the rectangle has no width and lies at the left edge of the cell.
    cell.right = cell.left + ((s->exStyle & LVS_EX_SUBITEMIMAGES) && s->images[LVSIL_SMALL] ? kIconWidth : 0);
  }
  if (code == LVIR_LABEL && sub == 0)
    cell.left += IconRight(s);
  *r = cell;
  return TRUE;
}

LRESULT HitTestAt(HWND hwnd, const ListViewState* s, UINT msg, LPARAM lParam) {
  auto* hit = reinterpret_cast<LVHITTESTINFO*>(lParam);
  if (!hit)
    return -1;
  LVHITTESTINFO h = HitTest(hwnd, hit->pt);
  // In a list that selects by its first column, LVM_HITTEST finds a row on that column only.
  // LVM_SUBITEMHITTEST reports the cell in either case, so the two messages can differ for the
  // same point.
  if (msg == LVM_HITTEST && h.iSubItem > 0 && !(s->exStyle & LVS_EX_FULLROWSELECT)) {
    h.flags = LVHT_NOWHERE;
    h.iItem = -1;
  }
  hit->flags = h.flags;
  hit->iItem = h.iItem;
  hit->iSubItem = msg == LVM_SUBITEMHITTEST ? h.iSubItem : 0;
  return h.iItem;
}

LRESULT ScrollByPixels(HWND hwnd, ListViewState* s, int count, WPARAM wParam, LPARAM lParam) {
  // dy in pixels, rounded to whole rows; dx in pixels, never past the columns' right end.
  RECT c;
  GetClientRect(hwnd, &c);
  // The division rounds towards 0: with rows of 20, dy = 30 moves one row down, -30 one up and 15
  // none. The limit lets the last row become the first one shown.
  s->top = std::clamp(s->top + static_cast<int>(lParam) / s->rowHeight, 0, std::max(0, count - 1));
  s->scrollX =
      std::clamp(s->scrollX + static_cast<int>(static_cast<INT_PTR>(wParam)), 0, std::max(0, TotalWidth(s) - c.right));
  InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

LRESULT ScrollByBar(HWND hwnd, ListViewState* s, UINT msg, int count, WPARAM wParam) {
  // The scroll bars' lines and pages: a row or a page of rows, ten pixels or a client width.
  RECT c;
  GetClientRect(hwnd, &c);
  const int page = std::max(1, (c.bottom - HeaderSpace(hwnd)) / s->rowHeight);
  const int code = LOWORD(wParam);
  // The horizontal codes have the same numbers as the vertical ones, so one table serves both
  // bars. Codes not named here, the end of scrolling for one, give a step of 0.
  const int step = code == SB_LINEUP     ? -1
                   : code == SB_LINEDOWN ? 1
                   : code == SB_PAGEUP   ? -page
                   : code == SB_PAGEDOWN ? page
                                         : 0;
  // Vertical scrolling stops when the last page is in view. For the horizontal page step / page is
  // 1 or -1, so the move is one client width; `page` is at least 1, so the division is sound.
  if (msg == WM_VSCROLL)
    s->top = std::clamp(s->top + step, 0, std::max(0, count - page));
  else
    s->scrollX = std::clamp(s->scrollX + (code == SB_PAGEUP || code == SB_PAGEDOWN ? step / page * c.right : step * 10),
                            0, std::max(0, TotalWidth(s) - c.right));
  InvalidateRect(hwnd, nullptr, TRUE);
  return 0;
}

LRESULT ForwardHeaderNotify(HWND hwnd, const Window* w, ListViewState* s, WPARAM wParam, LPARAM lParam) {
  // The header's notifications go on to the list's parent, which may veto a change.
  auto* nm = reinterpret_cast<NMHDR*>(lParam);
  // Other child windows may send WM_NOTIFY here as well; just the list's own header is served.
  if (!nm || nm->hwndFrom != s->header)
    return 0;
  // A column dragged in the header is changed there first, and this takes the widths over so that
  // the rows follow. The smaller of the two counts bounds the loop.
  if (nm->code == HDN_ITEMCHANGEDW) {
    HeaderState* h = State<HeaderState>(s->header);
    for (size_t i = 0; h && i < h->items.size() && i < s->columns.size(); ++i)
      s->columns[i].width = h->items[i].width;
  }
  // The heading click is translated into the list's own notification, with item -1 and the column
  // as sub-item. The header's notification is passed on as well, so the parent can use either.
  if (nm->code == HDN_ITEMCLICKW) {
    const auto* hn = reinterpret_cast<NMHEADERW*>(lParam);
    NMLISTVIEW lv{{}, -1, hn->iItem, 0, 0, 0, {0, 0}, 0};
    NotifyParent(hwnd, &lv.hdr, LVN_COLUMNCLICK);
  }
  // The answer goes back to the header, where it decides: nonzero for HDN_ITEMCHANGINGW keeps the
  // old width.
  const LRESULT answer = w->parent ? SendMessageW(w->parent, WM_NOTIFY, wParam, lParam) : 0;
  if (nm->code == HDN_DIVIDERDBLCLICKW && FindWin(hwnd)) {
    // Then the column takes the width of its widest text, as the list view does itself.
    const int column = reinterpret_cast<NMHEADERW*>(lParam)->iItem;
    // The packed -1 is the automatic width: SetColumnWidth reads the low word as a signed number.
    SendMessageW(hwnd, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), MAKELPARAM(-1, 0));
  }
  return answer;
}

LRESULT ButtonDown(HWND hwnd, const ListViewState* s, UINT msg, LPARAM lParam) {
  SetFocus(hwnd);
  const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  // A left press at the height of the header that reaches the list itself, and not its header
  // child, is turned into a click on the heading under it. It is sent in the header's name, so it
  // takes the same way through ForwardHeaderNotify as a real one.
  if (p.y < HeaderSpace(hwnd) && msg == WM_LBUTTONDOWN && s->header) {
    HeaderState* h = State<HeaderState>(s->header);
    for (int i = 0, x = 0; h && i < static_cast<int>(h->items.size());
         x += h->items[static_cast<size_t>(i)].width, ++i) {
      if (p.x >= x && p.x < x + h->items[static_cast<size_t>(i)].width) {
        NMHEADERW nm{{}, i, 0, nullptr};
        NotifyParent(s->header, &nm.hdr, HDN_ITEMCLICKW);
        break;
      }
    }
    return 0;
  }
  PressRow(hwnd, p);
  return 0;
}

LRESULT BeginDragOnMove(HWND hwnd, ListViewState* s, int count, WPARAM wParam, LPARAM lParam) {
  const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  // The button has to be still down: the press may have ended where the list did not see the
  // release.
  if (!s->dragArmed || !(wParam & MK_LBUTTON))
    return 0;
  // Up to 4 pixels on both axes is a shaky click; a fifth on either axis starts the drag.
  if (std::abs(p.x - s->pressedAt.x) <= kDragDistance && std::abs(p.y - s->pressedAt.y) <= kDragDistance)
    return 0;
  // Disarmed before the parent is told, so further moves of the same press do not start the drag
  // again.
  s->dragArmed = false;
  // Rows may have been deleted between the press and the move, so the stored index is checked
  // before the row's data is read.
  if (s->pressedRow < 0 || s->pressedRow >= count)
    return 0;
  NMLISTVIEW nm{{}, s->pressedRow, 0, 0, 0, 0, s->pressedAt, s->rows[static_cast<size_t>(s->pressedRow)].data};
  NotifyParent(hwnd, &nm.hdr, LVN_BEGINDRAG);
  return 0;
}

// A delta of 120 gives -3, so the list moves up, and -240 gives 6. The delta is divided first, so
// less than a whole notch gives 0 and is not saved for later.
LRESULT WheelScroll(HWND hwnd, ListViewState* s, int count, WPARAM wParam) {
  // Three rows a notch, never past the last page.
  const int rows = -GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3;
  RECT c;
  GetClientRect(hwnd, &c);
  const int perPage = std::max(1, (c.bottom - HeaderSpace(hwnd)) / s->rowHeight);
  s->top = std::clamp(s->top + rows, 0, std::max(0, count - perPage));
  InvalidateRect(hwnd, nullptr, TRUE);
  return 0;
}

LRESULT KeyDown(HWND hwnd, ListViewState* s, UINT msg, int count, WPARAM wParam, LPARAM lParam) {
  NMLVKEYDOWN kd{{}, static_cast<WORD>(wParam), 0};
  // The parent hears of the key before the list acts on it. It may change or destroy the list in
  // response, so the state is fetched again.
  NotifyParent(hwnd, &kd.hdr, LVN_KEYDOWN);
  if (!(s = State<ListViewState>(hwnd)))
    return 0;
  // With the focus and selection states left to the owner (callback states), the list keeps
  // only a keyboard row of its own and sets no states: a key costs the same for any count.
  const bool ownerStates = (s->callbackMask & (LVIS_FOCUSED | LVIS_SELECTED)) == (LVIS_FOCUSED | LVIS_SELECTED);
  // keyRow is not adjusted when rows are deleted, so it is limited to the last row here. In the
  // other case the row with the focus bit is searched for, and -1 means none.
  const int focused =
      ownerStates ? std::min(s->keyRow, count - 1)
                  : static_cast<int>(SendMessageW(hwnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
  int to = -1;
  // Without a focused row Down goes to 0, since -1 + 1 is 0, and so does Up. In an empty list Down
  // gives -1 and the range checks at the end drop the move.
  if (wParam == VK_DOWN)
    to = std::min(focused + 1, count - 1);
  else if (wParam == VK_UP)
    to = std::max(focused - 1, 0);
  else if (wParam == VK_HOME)
    to = 0;
  else if (wParam == VK_NEXT || wParam == VK_PRIOR) {
    // A page: to the last (first) row shown, or a page on from there when it has the focus.
    RECT c;
    GetClientRect(hwnd, &c);
    const int page = std::max(1, (c.bottom - HeaderSpace(hwnd)) / s->rowHeight);
    const int last = std::min(count - 1, s->top + page - 1);
    if (wParam == VK_NEXT)
      to = focused == last ? std::min(count - 1, focused + page - 1) : last;
    else
      to = focused == s->top ? std::max(0, focused - page + 1) : s->top;
    to = count ? std::max(to, 0) : -1;
  } else if (wParam == VK_END)
    to = count - 1;
  else if (wParam == VK_RETURN) {
    NMHDR nm{};
    NotifyParent(hwnd, &nm, NM_RETURN);
    return 0;
  } else if (wParam == VK_SPACE && (s->exStyle & LVS_EX_CHECKBOXES)) {
    ToggleCheck(hwnd, focused);
    return 0;
  } else {
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  if (to >= 0 && to < count && ownerStates) {
    // The row is remembered and shown, and no state is changed or announced.
    s->keyRow = to;
    EnsureVisible(hwnd, to);
    InvalidateRect(hwnd, nullptr, TRUE);
  } else if (to >= 0 && to < count) {
    // The other rows are deselected first, then the new one is selected and focused, as for a
    // mouse press. SetRowState returns early for rows that were not selected, so no notifications
    // go out for them.
    for (int i = 0; i < count; ++i)
      if (i != to)
        SetRowState(hwnd, i, 0, LVIS_SELECTED);
    SetState(hwnd, to, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EnsureVisible(hwnd, to);
  }
  return 0;
}

LRESULT Paint(HWND hwnd, Window* w, ListViewState* s, int count) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT c;
  GetClientRect(hwnd, &c);
  // Rounded up so that a row cut off at the bottom is painted too: 95 pixels and rows of 20 give
  // 114 / 20 = 5.
  const int perPage = std::max(0, (c.bottom - HeaderSpace(hwnd) + s->rowHeight - 1) / s->rowHeight);
  for (int i = s->top; i < count && i < s->top + perPage; ++i) {
    // Painting a row can run the parent's code, by WM_DRAWITEM or by asking for a callback text,
    // so the state, the window and the row are looked up anew for each one.
    if (!(s = State<ListViewState>(hwnd)) || !(w = FindWin(hwnd)) || i >= static_cast<int>(s->rows.size()))
      break;
    RECT row = CellRect(hwnd, s, i, 0);
    row.right = TotalWidth(s);
    // The parent draws the whole row across all columns and gets the selection as ODS_SELECTED.
    // The row's own texts are not fetched then.
    if ((w->style & LVS_OWNERDRAWFIXED) && w->parent) {
      const UINT state = (s->rows[static_cast<size_t>(i)].state & LVIS_SELECTED) ? ODS_SELECTED : 0;
      DRAWITEMSTRUCT dis{ODT_LISTVIEW,
                         static_cast<UINT>(w->id),
                         static_cast<UINT>(i),
                         ODA_DRAWENTIRE,
                         state,
                         hwnd,
                         dc,
                         row,
                         static_cast<ULONG_PTR>(s->rows[static_cast<size_t>(i)].data)};
      SendMessageW(w->parent, WM_DRAWITEM, w->id, reinterpret_cast<LPARAM>(&dis));
      continue;
    }
    for (int col = 0; col < static_cast<int>(s->columns.size()); ++col) {
      RECT cell = CellRect(hwnd, s, i, col);
      // The cell is chosen by the column's sub-item number, its place by the column's index. A
      // callback cell asks the parent at each painting.
      const std::u16string text = CellText(hwnd, i, s->columns[static_cast<size_t>(col)].subItem);
      DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &cell, DT_SINGLELINE | DT_END_ELLIPSIS);
      if (!(s = State<ListViewState>(hwnd)))
        break;
    }
  }
  if (FindWin(hwnd))
    EndPaint(hwnd, &ps);
  return 0;
}

// Called with a window and a state that exist. `count` and `validRow` describe the list as the
// message found it and are out of date once a helper has notified the parent.
[[gnu::noinline]] LRESULT ListViewMessage(HWND hwnd, Window* w, ListViewState* s, UINT msg, WPARAM wParam,
                                          LPARAM lParam) {
  const int count = static_cast<int>(s->rows.size());
  const int iw = static_cast<int>(static_cast<INT_PTR>(wParam));
  const bool validRow = iw >= 0 && iw < count;
  switch (msg) {
  case WM_CREATE: {
    RECT c;
    GetClientRect(hwnd, &c);
    // The header is made even when the list shows none, just not visible, so LVM_GETHEADER and
    // SyncHeader have a window to work with.
    s->header = CreateWindowExW(0, WC_HEADERW, nullptr, WS_CHILD | ((w->style & LVS_NOCOLUMNHEADER) ? 0 : WS_VISIBLE),
                                0, 0, c.right, kHeaderHeight, hwnd, nullptr, nullptr, nullptr);
    return 0;
  }
  case WM_SETFONT:
    DefWindowProcW(hwnd, msg, wParam, lParam);
    // A new font may change the height of owner-drawn rows, so the parent is asked once the
    // default handling has taken the font.
    Measure(hwnd);
    return 0;
  case LVM_GETHEADER: return reinterpret_cast<LRESULT>(s->header);
  case LVM_INSERTCOLUMNW: return InsertColumn(hwnd, s, iw, lParam);
  case LVM_DELETECOLUMN: return DeleteColumn(hwnd, s, iw);
  case LVM_GETCOLUMNW: return GetColumn(s, iw, lParam);
  case LVM_SETCOLUMNW: return SetColumn(hwnd, s, iw, lParam);
  case LVM_GETCOLUMNWIDTH:
    return iw >= 0 && iw < static_cast<int>(s->columns.size()) ? s->columns[static_cast<size_t>(iw)].width : 0;
  case LVM_SETCOLUMNWIDTH: return SetColumnWidth(hwnd, s, iw, lParam);
  case LVM_INSERTITEMW: return InsertItem(hwnd, s, count, lParam);
  case LVM_DELETEITEM: return DeleteItem(hwnd, s, iw, validRow);
  case LVM_DELETEALLITEMS: return DeleteAllItems(hwnd, s);
  case LVM_GETITEMCOUNT: return count;
  // Reserves room and adds no rows, so LVM_GETITEMCOUNT answers as before.
  case LVM_SETITEMCOUNT: s->rows.reserve(static_cast<size_t>(std::max(iw, 0))); return TRUE;
  case LVM_GETITEMW: return GetItem(hwnd, s, count, lParam);
  case LVM_SETITEMW: return SetItem(hwnd, s, count, lParam);
  case LVM_GETITEMTEXTW: {
    auto* it = reinterpret_cast<LVITEMW*>(lParam);
    if (!it || !validRow || it->iSubItem < 0)
      return 0;
    return CopyOut(CellText(hwnd, iw, it->iSubItem), it->pszText, it->cchTextMax);
  }
  case LVM_SETITEMTEXTW: return SetItemText(w, s, wParam, lParam);
  case LVM_SETITEMSTATE: {
    const auto* it = reinterpret_cast<const LVITEMW*>(lParam);
    // -1 stands for all rows; SetState goes through them one by one.
    if (!it || (iw != -1 && !validRow))
      return FALSE;
    SetState(hwnd, iw, it->state, it->stateMask);
    return TRUE;
  }
  case LVM_GETITEMSTATE:
    return validRow ? static_cast<LRESULT>(s->rows[static_cast<size_t>(iw)].state & static_cast<UINT>(lParam)) : 0;
  case LVM_GETNEXTITEM: return NextItem(s, iw, count, lParam);
  case LVM_GETSELECTEDCOUNT:
    return std::count_if(s->rows.begin(), s->rows.end(), [](const Row& r) { return (r.state & LVIS_SELECTED) != 0; });
  case LVM_GETSELECTIONMARK: return s->selectionMark;
  case LVM_SETSELECTIONMARK: return std::exchange(s->selectionMark, static_cast<int>(lParam));
  case LVM_SETEXTENDEDLISTVIEWSTYLE: return SetExtendedStyle(hwnd, s, wParam, lParam);
  case LVM_GETEXTENDEDLISTVIEWSTYLE: return s->exStyle;
  case LVM_SETCALLBACKMASK: s->callbackMask = static_cast<UINT>(wParam); return TRUE;
  case LVM_GETCALLBACKMASK: return s->callbackMask;
  case LVM_SETBKCOLOR: s->bk = static_cast<COLORREF>(lParam); return TRUE;
  case LVM_GETBKCOLOR: return s->bk;
  case LVM_SETTEXTCOLOR: s->text = static_cast<COLORREF>(lParam); return TRUE;
  case LVM_GETTEXTCOLOR: return s->text;
  case LVM_SETTEXTBKCOLOR: s->textBk = static_cast<COLORREF>(lParam); return TRUE;
  case LVM_GETTEXTBKCOLOR: return s->textBk;
  case LVM_SETIMAGELIST:
    if (wParam > 2)
      return 0;
    return reinterpret_cast<LRESULT>(std::exchange(s->images[wParam], reinterpret_cast<HANDLE>(lParam)));
  case LVM_GETIMAGELIST: return wParam <= 2 ? reinterpret_cast<LRESULT>(s->images[wParam]) : 0;
  case LVM_GETITEMRECT: return ItemRect(hwnd, s, iw, validRow, lParam);
  case LVM_GETSUBITEMRECT: return SubItemRect(hwnd, s, iw, validRow, lParam);
  case LVM_HITTEST:
  case LVM_SUBITEMHITTEST: return HitTestAt(hwnd, s, msg, lParam);
  case LVM_ENSUREVISIBLE:
    if (!validRow)
      return FALSE;
    EnsureVisible(hwnd, iw);
    return TRUE;
  case LVM_SCROLL: return ScrollByPixels(hwnd, s, count, wParam, lParam);
  case WM_VSCROLL:
  case WM_HSCROLL: return ScrollByBar(hwnd, s, msg, count, wParam);
  case LVM_GETTOPINDEX: return s->top;
  case LVM_GETCOUNTPERPAGE: {
    RECT c;
    GetClientRect(hwnd, &c);
    return std::max(0, (c.bottom - HeaderSpace(hwnd)) / s->rowHeight);
  }
  case LVM_REDRAWITEMS: InvalidateRect(hwnd, nullptr, TRUE); return TRUE;
  case WM_NOTIFY: return ForwardHeaderNotify(hwnd, w, s, wParam, lParam);
  case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
  case WM_LBUTTONDOWN:
  case WM_RBUTTONDOWN: return ButtonDown(hwnd, s, msg, lParam);
  case WM_MOUSEMOVE: return BeginDragOnMove(hwnd, s, count, wParam, lParam);
  case WM_LBUTTONUP:
  case WM_RBUTTONUP:
    // Disarmed with the release, so moving the mouse over the list afterwards starts no drag.
    s->dragArmed = false;
    if (GET_Y_LPARAM(lParam) >= HeaderSpace(hwnd))
      Click(hwnd, msg == WM_LBUTTONUP ? NM_CLICK : NM_RCLICK, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    // The default handling turns a right button release into WM_CONTEXTMENU. The window is looked
    // up because the parent may have destroyed it while handling NM_RCLICK.
    if (msg == WM_RBUTTONUP && FindWin(hwnd))
      DefWindowProcW(hwnd, msg, wParam, lParam);
    return 0;
  case WM_LBUTTONDBLCLK: Click(hwnd, NM_DBLCLK, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
  case WM_MOUSEWHEEL: return WheelScroll(hwnd, s, count, wParam);
  case WM_KEYDOWN: return KeyDown(hwnd, s, msg, count, wParam, lParam);
  case WM_SETFOCUS: {
    NMHDR nm{};
    NotifyParent(hwnd, &nm, NM_SETFOCUS);
    return 0;
  }
  case WM_KILLFOCUS: {
    NMHDR nm{};
    NotifyParent(hwnd, &nm, NM_KILLFOCUS);
    return 0;
  }
  case WM_PAINT: return Paint(hwnd, w, s, count);
  default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

LRESULT CALLBACK ListViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The window is looked up once and passed down with its state, so the frequent text message
  // costs one search.
  Window* w = FindWin(hwnd);
  ListViewState* s = StateOf<ListViewState>(w);
  if (!s)
    return 0;
  // The cells' texts without the frame the other messages need.
  if (msg == LVM_SETITEMTEXTW)
    return SetItemText(w, s, wParam, lParam);
  return ListViewMessage(hwnd, w, s, msg, wParam, lParam);
}

// ---- Tool tip ----
constexpr int kDefaultInitial = 500; // the double-click time: Windows' default initial delay
// The show timer ends the wait before a tip appears, the pop timer ends its display. WM_TIMER
// tells them apart by these numbers.
constexpr UINT_PTR kShowTimer = 1, kPopTimer = 2;

// A tool is known by its window and id together. With TTF_IDISHWND the id is itself a window
// handle and that whole window is the tool; otherwise the rectangle, in client coordinates of
// `hwnd`, bounds it.
struct Tool {
  UINT flags = 0;
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  RECT rect{};
  HINSTANCE module = nullptr;
  std::u16string text;
  bool callback = false;
  LPARAM data = 0;
};
// The tip is idle, waiting (`pending`) or visible (`shown`). Both are indexes into `tools`, so
// removing a tool has to correct them. While `tracking` is on the program controls the tip, and
// the mouse is ignored.
struct ToolTipState final : ControlState {
  std::vector<Tool> tools;
  bool active = true;
  int shown = -1;
  bool tracking = false;
  POINT trackAt{0, 0};
  COLORREF bk = RGB(255, 255, 225), text = 0;
  int maxWidth = -1;
  // Delays on the test clock: before a tip shows, how long it stays, before the next one shows.
  int initial = kDefaultInitial, autoPop = 10 * kDefaultInitial, reshow = kDefaultInitial / 5;
  int pending = -1; // the tool whose initial delay runs
  void Describe(std::u16string& out) const override {
    out += u"tools " + N(static_cast<long long>(tools.size())) + (shown >= 0 ? u" showing" : u"") +
           (tracking ? u" tracking" : u"");
  }
};

int FindTool(ToolTipState* s, HWND hwnd, UINT_PTR id) {
  for (size_t i = 0; i < s->tools.size(); ++i)
    if (s->tools[i].hwnd == hwnd && s->tools[i].id == id)
      return static_cast<int>(i);
  return -1;
}

// The text a tool shows, asking the window of the tool when it is a callback tool.
std::u16string ToolText(HWND tip, const Tool& t, UINT_PTR notifyId, HWND notifyTo) {
  if (!t.callback)
    return t.text;
  // Built by hand because the question goes to the tool's window under the tool's id, whereas
  // NotifyParent works with the parent of the control. The zeroed record means that a receiver
  // which does nothing gives an empty text.
  NMTTDISPINFOW di{};
  di.hdr.hwndFrom = tip;
  di.hdr.idFrom = notifyId;
  di.hdr.code = TTN_GETDISPINFOW;
  di.uFlags = t.flags;
  di.lParam = t.data;
  Log(u"notify " + Describe(tip) + u" code " + N(static_cast<int>(TTN_GETDISPINFOW)));
  SendMessageW(notifyTo, WM_NOTIFY, notifyId, reinterpret_cast<LPARAM>(&di));
  // Three forms of answer are possible: a pointer to a text of the receiver's own, a resource id
  // with its module, or the buffer in the record. A foreign text is read up to 1023 characters, in
  // case its end is far off.
  if (di.lpszText && !IS_INTRESOURCE(di.lpszText) && di.lpszText != di.szText) {
    size_t n = 0;
    while (n < 1023 && di.lpszText[n])
      ++n;
    return std::u16string(di.lpszText, n);
  }
  if (di.lpszText && IS_INTRESOURCE(di.lpszText))
    return TextArg(di.lpszText, di.hinst);
  // The 80-character buffer: read up to its terminator, never past its 79th character.
  size_t n = 0;
  while (n < 79 && di.szText[n])
    ++n;
  return std::u16string(di.szText, n);
}

// TTN_SHOW and TTN_POP go to the tool's window, with the tool's id.
void TipNotify(HWND tip, const Tool& t, UINT code) {
  // A tool without a window of its own reports to the tip's parent. A window that no longer exists
  // gets nothing.
  HWND to = t.hwnd ? t.hwnd : GetParent(tip);
  if (!to || !FindWin(to))
    return;
  NMHDR nm{tip, t.id, code};
  Log(u"notify " + Describe(tip) + u" code " + N(static_cast<int>(code)));
  SendMessageW(to, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&nm));
}

void ShowTip(HWND tip, int index) {
  ToolTipState* s = State<ToolTipState>(tip);
  if (!s || index < 0 || index >= static_cast<int>(s->tools.size()))
    return;
  // A copy, because asking for the text and sending TTN_SHOW run foreign code that may change the
  // list of tools.
  const Tool t = s->tools[static_cast<size_t>(index)];
  const std::u16string text = ToolText(tip, t, t.id, t.hwnd ? t.hwnd : GetParent(tip));
  if (!(s = State<ToolTipState>(tip)))
    return;
  // Set after the text has been fetched and before the window appears, so code run by the showing
  // sees the tip as shown and no longer waiting.
  s->shown = index;
  s->pending = -1;
  SetWindowTextW(tip, text.c_str());
  ShowWindow(tip, SW_SHOWNA);
  Log(u"tooltip \"" + text + u"\"");
  TipNotify(tip, t, TTN_SHOW);
}

// The shown tip goes away (TTN_POP); a pending one is forgotten.
void PopTip(HWND tip) {
  ToolTipState* s = State<ToolTipState>(tip);
  if (!s)
    return;
  // Both timers go first, whatever state the tip is in, so that none fires later for a tip already
  // given up.
  KillTimer(tip, kShowTimer);
  KillTimer(tip, kPopTimer);
  s->pending = -1;
  // Cleared before anything is sent, so a handler that asks for another pop finds nothing to do. A
  // tip that was merely waiting returns below without TTN_POP, since it was never announced.
  const int shown = std::exchange(s->shown, -1);
  if (!IsWindowVisible(tip) && shown < 0)
    return;
  ShowWindow(tip, SW_HIDE);
  if (shown >= 0 && shown < static_cast<int>(s->tools.size()))
    TipNotify(tip, s->tools[static_cast<size_t>(shown)], TTN_POP);
}

// The tool under a mouse message of `hwnd` at `client`, or -1.
int ToolAt(ToolTipState* s, HWND hwnd, POINT client) {
  for (size_t k = 0; k < s->tools.size(); ++k) {
    const Tool& t = s->tools[k];
    // Tracked tools are placed and shown by the program through TTM_TRACKACTIVATE, so the mouse
    // does not find them.
    if (t.flags & TTF_TRACK)
      continue;
    // A tool that is a window matches anywhere in it, the others inside their rectangle, right and
    // bottom edges excluded. Where tools overlap, the one added first wins.
    const bool byHandle = (t.flags & TTF_IDISHWND) && reinterpret_cast<HWND>(t.id) == hwnd;
    const bool byRect = !(t.flags & TTF_IDISHWND) && t.hwnd == hwnd && client.x >= t.rect.left &&
                        client.x < t.rect.right && client.y >= t.rect.top && client.y < t.rect.bottom;
    if (byHandle || byRect)
      return static_cast<int>(k);
  }
  return -1;
}

// A mouse message the tip was shown (TTM_RELAYEVENT or a TTF_SUBCLASS tool): resting over a tool
// starts the initial delay, leaving it or pressing a button takes the tip away.
void Relay(HWND tip, const MSG& m) {
  ToolTipState* s = State<ToolTipState>(tip);
  if (!s || !s->active || s->tracking)
    return;
  if (m.message != WM_MOUSEMOVE) {
    if (m.message == WM_LBUTTONDOWN || m.message == WM_RBUTTONDOWN || m.message == WM_MOUSEWHEEL)
      PopTip(tip);
    return;
  }
  const int tool = ToolAt(s, m.hwnd, {GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)});
  // Without this each small move would restart the delay, and the tip would not appear until the
  // mouse stood quite still.
  if (tool >= 0 && (tool == s->shown || tool == s->pending))
    return; // still resting on the same tool
  // Read before PopTip clears it. With the defaults a first tip waits 500 ms, the next one 500 / 5
  // = 100 ms when the mouse comes from a tool whose tip was visible.
  const bool wasShowing = s->shown >= 0;
  if (s->shown >= 0 || s->pending >= 0)
    PopTip(tip);
  if (tool < 0 || !(s = State<ToolTipState>(tip)))
    return;
  s->pending = tool;
  // Moving from one tool to the next while a tip shows waits only the reshow delay.
  SetTimer(tip, kShowTimer, static_cast<UINT>(wasShowing ? s->reshow : s->initial), nullptr);
}

LRESULT AddTool(ToolTipState* s, const TTTOOLINFOW* ti) {
  if (!ti)
    return FALSE;
  Tool t;
  t.flags = ti->uFlags;
  t.hwnd = ti->hwnd;
  t.id = ti->uId;
  t.rect = ti->rect;
  t.module = ti->hinst;
  t.callback = ti->lpszText == LPSTR_TEXTCALLBACKW;
  t.text = TextArg(ti->lpszText, ti->hinst);
  t.data = ti->lParam;
  // Adding a known window and id replaces the entry in its place, so there are no doubles and the
  // indexes in `shown` and `pending` stay right.
  const int at = FindTool(s, t.hwnd, t.id);
  if (at >= 0)
    s->tools[static_cast<size_t>(at)] = t;
  else
    s->tools.push_back(t);
  return TRUE;
}

LRESULT DeleteTool(HWND hwnd, ToolTipState* s, const TTTOOLINFOW* ti) {
  if (!ti)
    return 0;
  const int at = FindTool(s, ti->hwnd, ti->uId);
  if (at >= 0) {
    s->tools.erase(s->tools.begin() + at);
    if (s->shown == at)
      PopTip(hwnd);
    else if (s->shown > at)
      --s->shown;
    if (s->pending == at) {
      KillTimer(hwnd, kShowTimer);
      s->pending = -1;
    } else if (s->pending > at) {
      --s->pending;
    }
  }
  return 0;
}

LRESULT UpdateTool(ToolTipState* s, UINT msg, const TTTOOLINFOW* ti) {
  if (!ti)
    return 0;
  const int at = FindTool(s, ti->hwnd, ti->uId);
  if (at < 0)
    return 0;
  Tool& t = s->tools[static_cast<size_t>(at)];
  // Three messages share this: TTM_NEWTOOLRECTW changes the rectangle, TTM_UPDATETIPTEXTW the
  // text, and TTM_SETTOOLINFOW both and the flags. A tip already visible keeps its text until it
  // is shown again.
  if (msg != TTM_UPDATETIPTEXTW)
    t.rect = ti->rect;
  if (msg != TTM_NEWTOOLRECTW) {
    t.callback = ti->lpszText == LPSTR_TEXTCALLBACKW;
    t.text = TextArg(ti->lpszText, ti->hinst);
  }
  if (msg == TTM_SETTOOLINFOW)
    t.flags = ti->uFlags;
  return 0;
}

LRESULT GetToolInfo(ToolTipState* s, TTTOOLINFOW* ti) {
  if (!ti)
    return FALSE;
  const int at = FindTool(s, ti->hwnd, ti->uId);
  if (at < 0)
    return FALSE;
  const Tool& t = s->tools[static_cast<size_t>(at)];
  ti->uFlags = t.flags;
  ti->rect = t.rect;
  ti->lParam = t.data;
  // Windows copies into a buffer it takes to be 80 characters: 79 and the terminator at most.
  if (ti->lpszText && ti->lpszText != LPSTR_TEXTCALLBACKW && !IS_INTRESOURCE(ti->lpszText))
    CopyOut(t.text, ti->lpszText, 80);
  return TRUE;
}

LRESULT TrackActivate(HWND hwnd, ToolTipState* s, WPARAM wParam, const TTTOOLINFOW* ti) {
  if (!ti)
    return 0;
  const int at = FindTool(s, ti->hwnd, ti->uId);
  if (wParam && at >= 0) {
    // Timers left from the mouse would hide the tip or replace it, so they go before it is shown.
    KillTimer(hwnd, kShowTimer);
    KillTimer(hwnd, kPopTimer);
    s->tracking = true;
    ShowTip(hwnd, at); // a tracking tip shows at once and stays until it is turned off
  } else if (s->tracking) {
    s->tracking = false;
    PopTip(hwnd);
  }
  return 0;
}

LRESULT SetDelayTime(ToolTipState* s, WPARAM wParam, LPARAM lParam) {
  // The time is a signed 16-bit number in the low word, so the longest one is 32767 ms and larger
  // values read as negative and restore the default.
  const int ms = static_cast<int>(static_cast<short>(LOWORD(lParam)));
  const int value = ms < 0 ? -1 : ms; // -1: back to the default
  switch (wParam) {
  case TTDT_AUTOMATIC: {
    // One number sets three delays: 1000 gives 1000 before showing, 10000 of display and 200
    // before the next tip; the default gives 500, 5000 and 100.
    const int base = value < 0 ? kDefaultInitial : value;
    s->initial = base;
    s->autoPop = 10 * base;
    s->reshow = base / 5;
    break;
  }
  case TTDT_INITIAL: s->initial = value < 0 ? kDefaultInitial : value; break;
  case TTDT_AUTOPOP: s->autoPop = value < 0 ? 10 * kDefaultInitial : value; break;
  case TTDT_RESHOW: s->reshow = value < 0 ? kDefaultInitial / 5 : value; break;
  default: break;
  }
  return 0;
}

LRESULT CALLBACK ToolTipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ToolTipState* s = State<ToolTipState>(hwnd);
  if (!s)
    return 0;
  // Only the tool messages have such a record in lParam. For the others the cast pointer is not
  // followed.
  auto* ti = reinterpret_cast<TTTOOLINFOW*>(lParam);
  switch (msg) {
  case TTM_ADDTOOLW: return AddTool(s, ti);
  case TTM_DELTOOLW: return DeleteTool(hwnd, s, ti);
  case TTM_NEWTOOLRECTW:
  case TTM_UPDATETIPTEXTW:
  case TTM_SETTOOLINFOW: return UpdateTool(s, msg, ti);
  case TTM_GETTOOLINFOW: return GetToolInfo(s, ti);
  case TTM_GETTEXTW: {
    if (!ti || !ti->lpszText)
      return 0;
    // A tool that is not known gives an empty text, so the caller's buffer is not left with old
    // contents. Without a size in wParam the buffer is taken to have 80 characters.
    const int at = FindTool(s, ti->hwnd, ti->uId);
    CopyOut(at >= 0 ? s->tools[static_cast<size_t>(at)].text : std::u16string(), ti->lpszText,
            wParam ? static_cast<int>(wParam) : 80);
    return 0;
  }
  case TTM_GETTOOLCOUNT: return static_cast<LRESULT>(s->tools.size());
  case TTM_ACTIVATE:
    s->active = wParam != 0;
    if (!s->active)
      PopTip(hwnd);
    return 0;
  case TTM_TRACKACTIVATE: return TrackActivate(hwnd, s, wParam, ti);
  case TTM_TRACKPOSITION: {
    s->trackAt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    RECT r;
    GetWindowRect(hwnd, &r);
    // The window is made to fit its present text, 8 pixels wider and at least 10, so the text
    // should be set before the position for the size to match.
    const int width = std::max<int>(TextWidth(FindWin(hwnd)->text) + 8, 10);
    SetWindowPos(hwnd, nullptr, s->trackAt.x, s->trackAt.y, width, kCharHeight + 6, SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
  }
  case TTM_SETTIPBKCOLOR: s->bk = static_cast<COLORREF>(wParam); return 0;
  case TTM_SETTIPTEXTCOLOR: s->text = static_cast<COLORREF>(wParam); return 0;
  case TTM_SETMAXTIPWIDTH: return std::exchange(s->maxWidth, static_cast<int>(lParam));
  case TTM_SETDELAYTIME: return SetDelayTime(s, wParam, lParam);
  case TTM_GETDELAYTIME:
    return wParam == TTDT_INITIAL || wParam == TTDT_AUTOMATIC ? s->initial
           : wParam == TTDT_AUTOPOP                           ? s->autoPop
           : wParam == TTDT_RESHOW                            ? s->reshow
                                                              : 0;
  case TTM_POP: PopTip(hwnd); return 0;
  case WM_TIMER:
    if (wParam == kShowTimer) {
      // A timer repeats until it is killed, and this one is for a single use. If the wait was
      // given up meanwhile, the index is -1 and ShowTip does nothing.
      KillTimer(hwnd, kShowTimer);
      const int tool = s->pending;
      ShowTip(hwnd, tool);
      // The time of display starts once the tip is really shown. At least 1 ms is asked for, even
      // when the setting is 0.
      if ((s = State<ToolTipState>(hwnd)) && s->shown >= 0)
        SetTimer(hwnd, kPopTimer, static_cast<UINT>(std::max(s->autoPop, 1)), nullptr);
    } else if (wParam == kPopTimer) {
      PopTip(hwnd);
    }
    return 0;
  case TTM_UPDATE:
    if (s->shown >= 0)
      ShowTip(hwnd, s->shown);
    return 0;
  case TTM_RELAYEVENT:
    if (const auto* m = reinterpret_cast<const MSG*>(lParam))
      Relay(hwnd, *m);
    return 0;
  case WM_GETDLGCODE: return 0;
  default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// ---- Tool bar ----
struct Button {
  int image = 0;
  int command = 0;
  BYTE state = TBSTATE_ENABLED;
  BYTE style = 0;
  DWORD_PTR data = 0;
  std::u16string text;
  int width = 0; // 0: the button size
};
struct ToolBarState final : ControlState {
  std::vector<Button> buttons;
  SIZE button{24, 22};
  SIZE bitmap{16, 15};
  HANDLE images = nullptr, disabled = nullptr;
  HWND tooltips = nullptr;
  // The window set by TB_SETPARENT. While it is null the bar reports to its real parent, see
  // NotifyTarget.
  HWND notify = nullptr;
  DWORD exStyle = 0;
  int pressed = -1;
  void Describe(std::u16string& out) const override {
    out += u"buttons " + N(static_cast<long long>(buttons.size()));
    for (size_t i = 0; i < buttons.size(); ++i) {
      const Button& b = buttons[i];
      out += u"\n  [" + N(static_cast<long long>(i)) + u"] ";
      if (b.style & TBSTYLE_SEP) {
        out += u"separator";
        continue;
      }
      out += u"command " + N(b.command) + u" image " + N(b.image);
      if (!(b.state & TBSTATE_ENABLED))
        out += u" disabled";
      if (b.state & TBSTATE_CHECKED)
        out += u" checked";
      if (b.state & TBSTATE_HIDDEN)
        out += u" hidden";
      if (b.state & TBSTATE_WRAP)
        out += u" wrap";
      if (b.style & TBSTYLE_CHECK)
        out += u" check";
      if (b.style & TBSTYLE_DROPDOWN)
        out += u" dropdown";
      if (!b.text.empty())
        out += u" \"" + b.text + u"\"";
    }
  }
};

HWND NotifyTarget(HWND tb) {
  ToolBarState* s = State<ToolBarState>(tb);
  return s && s->notify ? s->notify : GetParent(tb);
}

// Walks from the first button because a hidden one, a separator or a line break before it shifts
// the place. With buttons of 24 by 22 and a break after button 0, button 1 is at (0, 22). A break
// on a separator adds 8 pixels between the rows. An index out of range gives an empty rectangle.
RECT ButtonRect(ToolBarState* s, int index) {
  int x = 0, y = 0;
  for (int i = 0; i < static_cast<int>(s->buttons.size()); ++i) {
    const Button& b = s->buttons[static_cast<size_t>(i)];
    const int width = (b.state & TBSTATE_HIDDEN) ? 0
                      : (b.style & TBSTYLE_SEP)  ? (b.image > 0 ? b.image : 8)
                                                 : (b.width ? b.width : s->button.cx);
    if (i == index)
      return {x, y, x + width, y + s->button.cy};
    x += width;
    if (b.state & TBSTATE_WRAP) {
      x = 0;
      y += s->button.cy + ((b.style & TBSTYLE_SEP) ? 8 : 0);
    }
  }
  return {0, 0, 0, 0};
}

int CommandIndex(ToolBarState* s, int command) {
  // Separators are passed over because the number in their command field may equal that of a real
  // button. With repeated commands the first button answers.
  for (size_t i = 0; i < s->buttons.size(); ++i)
    if (s->buttons[i].command == command && !(s->buttons[i].style & TBSTYLE_SEP))
      return static_cast<int>(i);
  return -1;
}

// A hidden button has no width and cannot be hit. A separator can, so callers test for it.
int ButtonAt(ToolBarState* s, POINT p) {
  for (int i = 0; i < static_cast<int>(s->buttons.size()); ++i) {
    const RECT r = ButtonRect(s, i);
    if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom)
      return i;
  }
  return -1;
}

Button FromTb(const TBBUTTON& t) {
  Button b;
  b.image = t.iBitmap;
  b.command = t.idCommand;
  b.state = t.fsState;
  b.style = t.fsStyle;
  b.data = t.dwData;
  // iString may also be a small number that is no address; such a value must not be read as a text
  // and leaves the button without one.
  if (t.iString && !IS_INTRESOURCE(reinterpret_cast<LPCWSTR>(t.iString)))
    b.text = TextArg(reinterpret_cast<LPCWSTR>(t.iString));
  return b;
}

bool SetButtonState(HWND tb, WPARAM command, BYTE set, bool on) {
  ToolBarState* s = State<ToolBarState>(tb);
  const int i = s ? CommandIndex(s, static_cast<int>(command)) : -1;
  if (i < 0)
    return false;
  BYTE& st = s->buttons[static_cast<size_t>(i)].state;
  // Changes the one bit given and keeps the rest, whereas TB_SETSTATE replaces the whole byte.
  st = on ? static_cast<BYTE>(st | set) : static_cast<BYTE>(st & ~set);
  InvalidateRect(tb, nullptr, TRUE);
  return true;
}

LRESULT InsertToolButtons(HWND hwnd, ToolBarState* s, UINT msg, int count, int iw, LPARAM lParam) {
  const auto* tb = reinterpret_cast<const TBBUTTON*>(lParam);
  if (!tb)
    return FALSE;
  // wParam means the number of records for this message and the position for the two inserting
  // ones.
  if (msg == TB_ADDBUTTONSW) {
    for (int i = 0; i < iw; ++i)
      s->buttons.push_back(FromTb(tb[i]));
  } else {
    // A position out of range, negative ones included, appends the button.
    const int at = iw < 0 || iw > count ? count : iw;
    TBBUTTON record = *tb;
    if (msg == TB_INSERTBUTTONA)
      record.iString = 0; // an 8-bit text: the layer's bars keep wide texts only
    s->buttons.insert(s->buttons.begin() + at, FromTb(record));
  }
  InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

LRESULT ToolBarMaxSize(ToolBarState* s, int count, LPARAM lParam) {
  // The size that shows every visible button.
  auto* size = reinterpret_cast<SIZE*>(lParam);
  if (!size)
    return FALSE;
  *size = {0, 0};
  for (int i = 0; i < count; ++i) {
    const RECT r = ButtonRect(s, i);
    size->cx = std::max(size->cx, r.right);
    size->cy = std::max(size->cy, r.bottom);
  }
  return TRUE;
}

LRESULT ToolButtonHasState(ToolBarState* s, UINT msg, int iw) {
  const int i = CommandIndex(s, iw);
  if (i < 0)
    return 0;
  const BYTE bit = msg == TB_ISBUTTONENABLED   ? TBSTATE_ENABLED
                   : msg == TB_ISBUTTONCHECKED ? TBSTATE_CHECKED
                   : msg == TB_ISBUTTONPRESSED ? TBSTATE_PRESSED
                                               : TBSTATE_HIDDEN;
  return (s->buttons[static_cast<size_t>(i)].state & bit) ? TRUE : FALSE;
}

LRESULT AutoSizeToolBar(HWND hwnd, const Window* w, const ToolBarState* s) {
  if (w->style & (CCS_NORESIZE | CCS_NOPARENTALIGN))
    return 0;
  RECT pc{};
  // A bar without a parent gets width 0, as the rectangle stays zeroed.
  if (w->parent)
    GetClientRect(w->parent, &pc);
  // The height follows from the rows: two rows of 22 give 2 * 22 + 4 = 48.
  const int rows = static_cast<int>(SendMessageW(hwnd, TB_GETROWS, 0, 0));
  SetWindowPos(hwnd, nullptr, 0, 0, pc.right, rows * s->button.cy + 4, SWP_NOZORDER | SWP_NOACTIVATE);
  return 0;
}

LRESULT ToolButtonInfo(HWND hwnd, ToolBarState* s, UINT msg, int count, int iw, LPARAM lParam) {
  auto* bi = reinterpret_cast<TBBUTTONINFOW*>(lParam);
  // The size tells which layout the caller was built with; a record of another size is refused,
  // not read.
  if (!bi || bi->cbSize != sizeof(TBBUTTONINFOW))
    return -1;
  // wParam is a position with TBIF_BYINDEX and a command number otherwise. Both end as an index,
  // with -1 for no such button.
  const int i = (bi->dwMask & TBIF_BYINDEX) ? (iw >= 0 && iw < count ? iw : -1) : CommandIndex(s, iw);
  if (i < 0)
    return -1;
  Button& b = s->buttons[static_cast<size_t>(i)];
  if (msg == TB_GETBUTTONINFOW) {
    if (bi->dwMask & TBIF_COMMAND)
      bi->idCommand = b.command;
    if (bi->dwMask & TBIF_IMAGE)
      bi->iImage = b.image;
    if (bi->dwMask & TBIF_STATE)
      bi->fsState = b.state;
    if (bi->dwMask & TBIF_STYLE)
      bi->fsStyle = b.style;
    if (bi->dwMask & TBIF_LPARAM)
      bi->lParam = b.data;
    // A button without a width of its own reports the common one. Setting a width of 0 makes it
    // follow the common size again.
    if (bi->dwMask & TBIF_SIZE)
      bi->cx = static_cast<WORD>(b.width ? b.width : s->button.cx);
    if (bi->dwMask & TBIF_TEXT)
      CopyOut(b.text, bi->pszText, bi->cchText);
    return i;
  }
  if (bi->dwMask & TBIF_COMMAND)
    b.command = bi->idCommand;
  if (bi->dwMask & TBIF_IMAGE)
    b.image = bi->iImage;
  if (bi->dwMask & TBIF_STATE)
    b.state = bi->fsState;
  if (bi->dwMask & TBIF_STYLE)
    b.style = bi->fsStyle;
  if (bi->dwMask & TBIF_LPARAM)
    b.data = bi->lParam;
  if (bi->dwMask & TBIF_SIZE)
    b.width = bi->cx;
  if (bi->dwMask & TBIF_TEXT)
    b.text = TextArg(bi->pszText);
  InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

LRESULT PressToolButton(HWND hwnd, const Window* w, ToolBarState* s, LPARAM lParam) {
  const int i = ButtonAt(s, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
  if (i < 0)
    return 0;
  Button& b = s->buttons[static_cast<size_t>(i)];
  if ((b.style & TBSTYLE_SEP) || !(b.state & TBSTATE_ENABLED))
    return 0;
  // Without drawn arrows the whole button opens the menu. With them it is the last 12 pixels,
  // unless the button is a whole drop-down: on one from 0 to 36 a press at 24 opens the menu and
  // one at 23 is an ordinary press.
  if ((b.style & TBSTYLE_DROPDOWN) && ((s->exStyle & TBSTYLE_EX_DRAWDDARROWS) == 0 || (b.style & BTNS_WHOLEDROPDOWN) ||
                                       GET_X_LPARAM(lParam) >= ButtonRect(s, i).right - 12)) {
    NMTOOLBARW nm{};
    nm.iItem = b.command;
    nm.tbButton = TBBUTTON{b.image, b.command, b.state, b.style, {}, b.data, 0};
    nm.rcButton = ButtonRect(s, i);
    HWND to = NotifyTarget(hwnd);
    nm.hdr = {hwnd, w->id, TBN_DROPDOWN};
    Log(u"notify " + Describe(hwnd) + u" code " + N(static_cast<int>(TBN_DROPDOWN)) + u" command " + N(b.command));
    if (to)
      SendMessageW(to, WM_NOTIFY, w->id, reinterpret_cast<LPARAM>(&nm));
    // A drop-down is finished with the press: it sets neither `pressed` nor the capture, so the
    // release that follows sends no command.
    return 0;
  }
  s->pressed = i;
  b.state |= TBSTATE_PRESSED;
  // The release must come here even when the mouse has left the bar, or the button would stay
  // pressed.
  SetCapture(hwnd);
  return 0;
}

LRESULT ReleaseToolButton(HWND hwnd, ToolBarState* s, LPARAM lParam) {
  // Taken and cleared first, since giving up the capture sends a message and foreign code may run
  // before this goes on.
  const int pressed = std::exchange(s->pressed, -1);
  if (pressed < 0)
    return 0;
  ReleaseCapture();
  if (!(s = State<ToolBarState>(hwnd)) || pressed >= static_cast<int>(s->buttons.size()))
    return 0;
  Button& b = s->buttons[static_cast<size_t>(pressed)];
  // The pressed look ends in either case; letting go beside the button just means that no command
  // is sent.
  b.state &= static_cast<BYTE>(~TBSTATE_PRESSED);
  if (ButtonAt(s, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) != pressed)
    return 0;
  // The style is the group bit and the check bit together, so both are compared; testing for
  // nonzero would take a plain check button for a member.
  if ((b.style & TBSTYLE_CHECKGROUP) == TBSTYLE_CHECKGROUP) {
    // One checked button in a group of adjacent check-group buttons.
    int first = pressed, last = pressed;
    // The group is the unbroken run around the button, ended by the first neighbour without the
    // style, such as a separator. Clearing the run and then setting one bit leaves exactly one
    // button checked, also when it was checked before.
    while (first > 0 && (s->buttons[static_cast<size_t>(first - 1)].style & TBSTYLE_CHECKGROUP) == TBSTYLE_CHECKGROUP)
      --first;
    while (last + 1 < static_cast<int>(s->buttons.size()) &&
           (s->buttons[static_cast<size_t>(last + 1)].style & TBSTYLE_CHECKGROUP) == TBSTYLE_CHECKGROUP)
      ++last;
    for (int i = first; i <= last; ++i)
      s->buttons[static_cast<size_t>(i)].state &= static_cast<BYTE>(~TBSTATE_CHECKED);
    b.state |= TBSTATE_CHECKED;
  } else if (b.style & TBSTYLE_CHECK) {
    b.state ^= TBSTATE_CHECKED;
  }
  // Copied out because the notified window may change the buttons.
  const int command = b.command;
  InvalidateRect(hwnd, nullptr, TRUE);
  Log(u"click " + Describe(hwnd) + u" command " + N(command));
  if (HWND to = NotifyTarget(hwnd))
    SendMessageW(to, WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), reinterpret_cast<LPARAM>(hwnd));
  return 0;
}

LRESULT CALLBACK ToolBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ToolBarState* s = State<ToolBarState>(hwnd);
  Window* w = FindWin(hwnd);
  if (!s || !w)
    return 0;
  const int count = static_cast<int>(s->buttons.size());
  const int iw = static_cast<int>(static_cast<INT_PTR>(wParam));
  switch (msg) {
  case WM_CREATE:
    // The bar makes its own tip window on this style. The window is owned by the bar and destroyed
    // with it in WM_DESTROY.
    if (w->style & TBSTYLE_TOOLTIPS)
      s->tooltips = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP, 0, 0, 0, 0, hwnd, nullptr, nullptr, nullptr);
    return 0;
  case WM_DESTROY:
    // The tip may be gone already, hence the look-up. A tip handed in by TB_SETTOOLTIPS is
    // destroyed here too.
    if (s->tooltips && FindWin(s->tooltips))
      DestroyWindow(s->tooltips);
    return 0;
  case TB_BUTTONSTRUCTSIZE: return 0;
  case TB_ADDBUTTONSW:
  case TB_INSERTBUTTONA:
  case TB_INSERTBUTTONW: return InsertToolButtons(hwnd, s, msg, count, iw, lParam);
  case TB_DELETEBUTTON:
    if (iw < 0 || iw >= count)
      return FALSE;
    s->buttons.erase(s->buttons.begin() + iw);
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
  case TB_GETBUTTON: {
    auto* tb = reinterpret_cast<TBBUTTON*>(lParam);
    if (!tb || iw < 0 || iw >= count)
      return FALSE;
    const Button& b = s->buttons[static_cast<size_t>(iw)];
    *tb = TBBUTTON{b.image, b.command, b.state, b.style, {}, b.data, 0};
    return TRUE;
  }
  case TB_BUTTONCOUNT: return count;
  case TB_GETMAXSIZE: return ToolBarMaxSize(s, count, lParam);
  case TB_COMMANDTOINDEX: return CommandIndex(s, iw);
  case TB_GETSTATE: {
    const int i = CommandIndex(s, iw);
    return i < 0 ? -1 : s->buttons[static_cast<size_t>(i)].state;
  }
  case TB_SETSTATE: {
    const int i = CommandIndex(s, iw);
    if (i < 0)
      return FALSE;
    s->buttons[static_cast<size_t>(i)].state = static_cast<BYTE>(LOWORD(lParam));
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
  }
  case TB_ENABLEBUTTON: return SetButtonState(hwnd, wParam, TBSTATE_ENABLED, LOWORD(lParam) != 0);
  case TB_CHECKBUTTON: return SetButtonState(hwnd, wParam, TBSTATE_CHECKED, LOWORD(lParam) != 0);
  case TB_PRESSBUTTON: return SetButtonState(hwnd, wParam, TBSTATE_PRESSED, LOWORD(lParam) != 0);
  case TB_HIDEBUTTON: return SetButtonState(hwnd, wParam, TBSTATE_HIDDEN, LOWORD(lParam) != 0);
  case TB_INDETERMINATE: return SetButtonState(hwnd, wParam, TBSTATE_INDETERMINATE, LOWORD(lParam) != 0);
  case TB_ISBUTTONENABLED:
  case TB_ISBUTTONCHECKED:
  case TB_ISBUTTONPRESSED:
  case TB_ISBUTTONHIDDEN: return ToolButtonHasState(s, msg, iw);
  case TB_GETITEMRECT:
    if (iw < 0 || iw >= count || !lParam)
      return FALSE;
    *reinterpret_cast<RECT*>(lParam) = ButtonRect(s, iw);
    return TRUE;
  case TB_GETRECT: {
    const int i = CommandIndex(s, iw);
    if (i < 0 || !lParam)
      return FALSE;
    *reinterpret_cast<RECT*>(lParam) = ButtonRect(s, i);
    return TRUE;
  }
  case TB_SETBUTTONSIZE:
    s->button = {std::max<LONG>(LOWORD(lParam), 1), std::max<LONG>(HIWORD(lParam), 1)};
    return TRUE;
  case TB_GETBUTTONSIZE: return MAKELONG(s->button.cx, s->button.cy);
  case TB_SETBITMAPSIZE:
    s->bitmap = {LOWORD(lParam), HIWORD(lParam)};
    // The buttons grow until the picture fits with 7 pixels to spare and do not shrink for a
    // smaller one: from 24 by 22, a picture of 24 by 24 gives 31 by 31.
    s->button = {std::max(s->button.cx, s->bitmap.cx + 7), std::max(s->button.cy, s->bitmap.cy + 7)};
    return TRUE;
  case TB_SETIMAGELIST: return reinterpret_cast<LRESULT>(std::exchange(s->images, reinterpret_cast<HANDLE>(lParam)));
  case TB_GETIMAGELIST: return reinterpret_cast<LRESULT>(s->images);
  case TB_SETDISABLEDIMAGELIST:
    return reinterpret_cast<LRESULT>(std::exchange(s->disabled, reinterpret_cast<HANDLE>(lParam)));
  case TB_GETDISABLEDIMAGELIST: return reinterpret_cast<LRESULT>(s->disabled);
  case TB_SETTOOLTIPS: s->tooltips = reinterpret_cast<HWND>(wParam); return 0;
  case TB_GETTOOLTIPS: return reinterpret_cast<LRESULT>(s->tooltips);
  case TB_SETPARENT: return reinterpret_cast<LRESULT>(std::exchange(s->notify, reinterpret_cast<HWND>(wParam)));
  // Tool bar styles are in the low word. The high word holds general window styles such as
  // WS_VISIBLE, which must survive the change.
  case TB_SETSTYLE: w->style = (w->style & 0xFFFF0000u) | (static_cast<DWORD>(lParam) & 0xFFFF); return 0;
  case TB_GETSTYLE: return w->style & 0xFFFF;
  case TB_SETEXTENDEDSTYLE: return std::exchange(s->exStyle, static_cast<DWORD>(lParam));
  case TB_GETEXTENDEDSTYLE: return s->exStyle;
  case TB_SETCMDID:
    if (iw < 0 || iw >= count)
      return FALSE;
    s->buttons[static_cast<size_t>(iw)].command = static_cast<int>(lParam);
    return TRUE;
  case TB_GETROWS: {
    // A break after a button begins a new row, so there is one row more than there are breaks.
    int rows = 1;
    for (const Button& b : s->buttons)
      if (b.state & TBSTATE_WRAP)
        ++rows;
    return rows;
  }
  case TB_SETROWS: return 0;
  case TB_AUTOSIZE: return AutoSizeToolBar(hwnd, w, s);
  case TB_GETBUTTONINFOW:
  case TB_SETBUTTONINFOW: return ToolButtonInfo(hwnd, s, msg, count, iw, lParam);
  case WM_LBUTTONDOWN: return PressToolButton(hwnd, w, s, lParam);
  case WM_LBUTTONUP: return ReleaseToolButton(hwnd, s, lParam);
  case WM_GETDLGCODE: return 0;
  default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// ---- Tab control ----
struct TabItem {
  std::u16string text;
  int image = -1;
  LPARAM data = 0;
};
struct TabState final : ControlState {
  std::vector<TabItem> items;
  // An index into `items`, or -1 for no tab. Inserting and deleting adjust it so that it stays
  // with the same tab.
  int sel = -1;
  void Describe(std::u16string& out) const override {
    out += u"sel " + N(sel);
    for (size_t i = 0; i < items.size(); ++i)
      out += u"\n  [" + N(static_cast<long long>(i)) + u"]" + (static_cast<int>(i) == sel ? u"* " : u"  ") + u"\"" +
             items[i].text + u"\"";
  }
};

// `index` must be valid, as its text is measured. The tabs form one row from x = 2, each 12 pixels
// wider than its text: with texts of 30 and 40, tab 1 goes from 44 to 96.
RECT TabRect(TabState* s, int index) {
  int x = 2;
  for (int i = 0; i < index; ++i)
    x += TextWidth(s->items[static_cast<size_t>(i)].text) + 12;
  return {x, 2, x + TextWidth(s->items[static_cast<size_t>(index)].text) + 12, 22};
}

// The way a user changes tabs, with a question before and a notice after. TCM_SETCURSEL moves the
// selection without either. Choosing the current tab again does nothing.
void TabUserSelect(HWND hwnd, int index) {
  TabState* s = State<TabState>(hwnd);
  if (!s || index < 0 || index >= static_cast<int>(s->items.size()) || index == s->sel)
    return;
  NMHDR nm{};
  if (NotifyParent(hwnd, &nm, TCN_SELCHANGING))
    return; // the page refused to let go
  if (!(s = State<TabState>(hwnd)))
    return;
  s->sel = index;
  InvalidateRect(hwnd, nullptr, TRUE);
  NotifyParent(hwnd, &nm, TCN_SELCHANGE);
}

LRESULT CALLBACK TabProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TabState* s = State<TabState>(hwnd);
  if (!s)
    return 0;
  const int count = static_cast<int>(s->items.size());
  const int iw = static_cast<int>(static_cast<INT_PTR>(wParam));
  auto* item = reinterpret_cast<TCITEMW*>(lParam);
  switch (msg) {
  case TCM_GETITEMCOUNT: return count;
  case TCM_INSERTITEMW: {
    if (!item || iw < 0)
      return -1;
    TabItem t;
    if (item->mask & TCIF_TEXT)
      t.text = TextArg(item->pszText);
    if (item->mask & TCIF_IMAGE)
      t.image = item->iImage;
    if (item->mask & TCIF_PARAM)
      t.data = item->lParam;
    const int at = std::min(iw, count);
    s->items.insert(s->items.begin() + at, std::move(t));
    // A control with no selected tab selects the first one after an insert. Otherwise the
    // selection moves along: with tab 1 selected, an insert at 0 makes it 2.
    if (s->sel < 0)
      s->sel = 0;
    else if (s->sel >= at && count > 0)
      ++s->sel;
    return at;
  }
  case TCM_DELETEITEM:
    if (iw < 0 || iw >= count)
      return FALSE;
    s->items.erase(s->items.begin() + iw);
    // Deleting the selected tab leaves none selected, and the parent is not told. Deleting one
    // before it lowers the index by one.
    if (s->sel == iw)
      s->sel = -1;
    else if (s->sel > iw)
      --s->sel;
    return TRUE;
  case TCM_DELETEALLITEMS:
    s->items.clear();
    s->sel = -1;
    return TRUE;
  case TCM_GETITEMW:
    if (!item || iw < 0 || iw >= count)
      return FALSE;
    if (item->mask & TCIF_TEXT)
      CopyOut(s->items[static_cast<size_t>(iw)].text, item->pszText, item->cchTextMax);
    if (item->mask & TCIF_IMAGE)
      item->iImage = s->items[static_cast<size_t>(iw)].image;
    if (item->mask & TCIF_PARAM)
      item->lParam = s->items[static_cast<size_t>(iw)].data;
    return TRUE;
  case TCM_SETITEMW:
    if (!item || iw < 0 || iw >= count)
      return FALSE;
    if (item->mask & TCIF_TEXT)
      s->items[static_cast<size_t>(iw)].text = TextArg(item->pszText);
    if (item->mask & TCIF_IMAGE)
      s->items[static_cast<size_t>(iw)].image = item->iImage;
    if (item->mask & TCIF_PARAM)
      s->items[static_cast<size_t>(iw)].data = item->lParam;
    return TRUE;
  case TCM_GETCURSEL: return s->sel;
  case TCM_SETCURSEL: {
    if (iw < 0 || iw >= count)
      return -1;
    const int old = s->sel;
    s->sel = iw;
    InvalidateRect(hwnd, nullptr, TRUE);
    return old;
  }
  case TCM_GETITEMRECT:
    if (iw < 0 || iw >= count || !lParam)
      return FALSE;
    *reinterpret_cast<RECT*>(lParam) = TabRect(s, iw);
    return TRUE;
  case TCM_ADJUSTRECT: {
    auto* r = reinterpret_cast<RECT*>(lParam);
    if (!r)
      return 0;
    // Zero in wParam turns the outer rectangle into the area for the page, anything else goes the
    // other way: 0, 0, 200, 100 becomes 4, 24, 196, 96 and back again. The 24 at the top make room
    // for the row of tabs.
    const int d = wParam ? -1 : 1;
    r->left += 4 * d;
    r->right -= 4 * d;
    r->top += 24 * d;
    r->bottom -= 4 * d;
    return 0;
  }
  case WM_LBUTTONDOWN: {
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    for (int i = 0; i < count; ++i) {
      const RECT r = TabRect(s, i);
      if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) {
        TabUserSelect(hwnd, i);
        break;
      }
    }
    return 0;
  }
  case WM_GETDLGCODE: return DLGC_WANTARROWS;
  default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

} // namespace

bool UserSelectOther(HWND hwnd, std::u16string_view text, int index) {
  if (Is(hwnd, WC_TABCONTROLW)) {
    TabState* s = State<TabState>(hwnd);
    // A text, when given, decides in place of the index. If no tab has it the index stays -1 and
    // the call fails.
    if (!text.empty()) {
      index = -1;
      for (size_t i = 0; i < s->items.size(); ++i)
        if (EqualNoCase(s->items[i].text, text))
          index = static_cast<int>(i);
    }
    if (index < 0 || index >= static_cast<int>(s->items.size()))
      return false;
    TabUserSelect(hwnd, index);
    return true;
  }
  if (Is(hwnd, WC_LISTVIEWW)) {
    ListViewState* s = State<ListViewState>(hwnd);
    if (!text.empty()) {
      index = -1;
      for (size_t i = 0; i < s->rows.size() && index < 0; ++i)
        if (!s->rows[i].cells.empty() && EqualNoCase(s->rows[i].cells[0], text))
          index = static_cast<int>(i);
    }
    POINT p;
    if (!UserCellPoint(hwnd, index, 0, &p))
      return false;
    // A list row is chosen by real mouse input, so the list and whatever subclasses it treat it
    // like a user's click.
    PostInput(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    PostInput(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    return true;
  }
  return false;
}

bool UserCellPoint(HWND hwnd, int row, int column, POINT* client) {
  if (!Is(hwnd, WC_LISTVIEWW))
    return false;
  ListViewState* s = State<ListViewState>(hwnd);
  // Column 0 is accepted in a list without columns, in keeping with CellRect.
  if (row < 0 || row >= static_cast<int>(s->rows.size()) || column < 0 ||
      column >= std::max<int>(1, static_cast<int>(s->columns.size())))
    return false;
  // Comes before the rectangle is computed: it may change `top`, and the row's position depends on
  // that. The result is the middle of the cell.
  EnsureVisible(hwnd, row);
  const RECT r = CellRect(hwnd, s, row, column);
  *client = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  return true;
}

bool UserListIcon(HWND hwnd, std::u16string_view text, int index) {
  ListViewState* s = Is(hwnd, WC_LISTVIEWW) ? State<ListViewState>(hwnd) : nullptr;
  // Without small images the list keeps no room for an icon, so there is nothing to click on.
  if (!s || !s->images[LVSIL_SMALL])
    return false;
  if (!text.empty()) {
    index = -1;
    for (size_t i = 0; i < s->rows.size() && index < 0; ++i)
      if (!s->rows[i].cells.empty() && EqualNoCase(s->rows[i].cells[0], text))
        index = static_cast<int>(i);
  }
  POINT p;
  if (!UserCellPoint(hwnd, index, 0, &p))
    return false;
  // The middle of the icon: with a check box it spans 16 to 32, so x is 24, less the sideways
  // scrolling. The height comes from UserCellPoint.
  p.x = (StateWidth(s) + IconRight(s)) / 2 - s->scrollX;
  PostInput(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  PostInput(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
  return true;
}

bool UserDrag(HWND hwnd, int row) {
  POINT p;
  if (!UserCellPoint(hwnd, row, 0, &p))
    return false;
  // The user presses on the row and moves past the drag distance with the button held: the list
  // (and whatever subclasses it) sees both, and the list begins the drag itself.
  PostInput(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  // One pixel past the distance that BeginDragOnMove still takes for a click. No release is
  // posted, so the button stays down for the drag that begins.
  PostInput(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.x, p.y + kDragDistance + 1));
  return true;
}

bool UserListCheck(HWND hwnd, int row, bool on) {
  ListViewState* s = Is(hwnd, WC_LISTVIEWW) ? State<ListViewState>(hwnd) : nullptr;
  POINT p;
  if (!s || !(s->exStyle & LVS_EX_CHECKBOXES) || !UserCellPoint(hwnd, row, 0, &p))
    return false;
  const bool checked = (s->rows[static_cast<size_t>(row)].state & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2);
  // A click turns the box over, so it is posted only when the box differs from what is wanted. The
  // call succeeds either way.
  if (checked != on) {
    p.x = StateWidth(s) / 2; // on the box
    PostInput(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    PostInput(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
  }
  return true;
}

bool UserDivider(HWND hwnd, int column, int width) {
  // Either a list view or a header may be given; the input goes to the header in both cases. A
  // list whose header is not visible is refused, since a user could not reach it.
  HWND header = hwnd;
  if (Is(hwnd, WC_LISTVIEWW)) {
    header = State<ListViewState>(hwnd)->header;
    if (!header || !IsWindowVisible(header))
      return false;
  }
  HeaderState* h = Is(header, WC_HEADERW) ? State<HeaderState>(header) : nullptr;
  if (!h || column < 0 || column >= static_cast<int>(h->items.size()))
    return false;
  RECT c;
  GetClientRect(header, &c);
  const int x = ItemRight(h, column), y = c.bottom / 2;
  // A negative width stands for a double click on the divider, posted as the full press, release,
  // double click, release. The header reports it and a list fits the column to its text.
  if (width < 0) {
    PostInput(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    PostInput(header, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    PostInput(header, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, y));
    PostInput(header, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    return true;
  }
  // Pressed on the divider, moved by the change of width in one step, let go there.
  const int to = x + width - h->items[static_cast<size_t>(column)].width;
  // For a column of width 80 whose divider is at 230, a wanted width of 110 gives 230 + 110 - 80 =
  // 260. The header works out the new width from this distance.
  PostInput(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  PostInput(header, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to, y));
  PostInput(header, WM_LBUTTONUP, 0, MAKELPARAM(to, y));
  return true;
}

bool ToolbarButtonPoint(HWND toolbar, int command, POINT* client, bool disabledToo) {
  ToolBarState* s = Is(toolbar, TOOLBARCLASSNAMEW) ? State<ToolBarState>(toolbar) : nullptr;
  // Separators are not found by command and so count as missing. Each refusal is logged with its
  // reason, and `client` is left unwritten.
  const int i = s ? CommandIndex(s, command) : -1;
  if (i < 0) {
    Log(u"refused tb:" + N(command) + u": no such button");
    return false;
  }
  const Button& b = s->buttons[static_cast<size_t>(i)];
  if (b.state & TBSTATE_HIDDEN) {
    Log(u"refused tb:" + N(command) + u": hidden");
    return false;
  }
  // disabledToo lets a caller have the place of a button that would not react to a press.
  if (!(b.state & TBSTATE_ENABLED) && !disabledToo) {
    Log(u"refused tb:" + N(command) + u": disabled");
    return false;
  }
  const RECT r = ButtonRect(s, i);
  *client = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  return true;
}

// The tool tips that were ever spoken to (one without a state has no tools, so neither shows nor
// relays); looked at for every mouse message, so not by walking every window.
static std::vector<HWND> AllToolTips() {
  std::vector<HWND> all = WindowsWithState(&kStateKind<ToolTipState>);
  // Having the state does not settle the class, so windows of another class are taken out.
  std::erase_if(all, [](HWND h) { return !Is(h, TOOLTIPS_CLASSW); });
  return all;
}

void UserHover(HWND hwnd, POINT client) {
  if (ToolBarState* tb = Is(hwnd, TOOLBARCLASSNAMEW) ? State<ToolBarState>(hwnd) : nullptr) {
    const int i = ButtonAt(tb, client);
    if (i < 0 || (tb->buttons[static_cast<size_t>(i)].style & TBSTYLE_SEP))
      return;
    // A tool bar's buttons ask their notify window for their tips, by command.
    Tool t;
    // A tool is put together just for the question, so that ToolText takes its callback path. The
    // text goes to the log and no tip window is shown.
    t.callback = true;
    t.id = static_cast<UINT_PTR>(tb->buttons[static_cast<size_t>(i)].command);
    HWND tip = tb->tooltips ? tb->tooltips : hwnd;
    const std::u16string text = ToolText(tip, t, t.id, NotifyTarget(hwnd));
    Log(u"tooltip \"" + text + u"\"");
    return;
  }
  // Any active tool tip with a tool for this window (by handle, or by a rectangle holding the
  // point) shows at once: a hover is the user resting there past the delay.
  for (HWND tip : AllToolTips()) {
    ToolTipState* s = State<ToolTipState>(tip);
    if (!s->active)
      continue;
    const int k = ToolAt(s, hwnd, client);
    if (k >= 0) {
      // The delay counts as over, so its timer must not show the tip a second time. The first tip
      // with a matching tool ends the search.
      KillTimer(tip, kShowTimer);
      ShowTip(tip, k);
      return;
    }
  }
}

void RelayToSubclassingTips(const MSG& message) {
  for (HWND tip : AllToolTips()) {
    ToolTipState* s = State<ToolTipState>(tip);
    // A tip watches a window when one of its TTF_SUBCLASS tools is that window or lies in it. Such
    // tips get the mouse without the program passing messages on with TTM_RELAYEVENT.
    const bool watches = std::any_of(s->tools.begin(), s->tools.end(), [&](const Tool& t) {
      return (t.flags & TTF_SUBCLASS) &&
             ((t.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(t.id) == message.hwnd : t.hwnd == message.hwnd);
    });
    if (watches) {
      Relay(tip, message);
      continue;
    }
    // The mouse has left the window of a subclassed tool that shows or waits to show.
    const int active = s->shown >= 0 ? s->shown : s->pending;
    if (message.message == WM_MOUSEMOVE && !s->tracking && active >= 0 && active < static_cast<int>(s->tools.size()) &&
        (s->tools[static_cast<size_t>(active)].flags & TTF_SUBCLASS))
      PopTip(tip);
  }
}

// Ties each class name to its procedure. It has to run before windows of these classes are
// created, the header of a list and the tip of a tool bar included.
void RegisterBuiltInControls2() {
  RegisterSystemClass(WC_HEADERW, HeaderProc);
  RegisterSystemClass(WC_LISTVIEWW, ListViewProc);
  RegisterSystemClass(TOOLTIPS_CLASSW, ToolTipProc);
  RegisterSystemClass(TOOLBARCLASSNAMEW, ToolBarProc);
  RegisterSystemClass(WC_TABCONTROLW, TabProc);
}

} // namespace kywin::detail

extern "C" {
// The classes are registered by RegisterBuiltInControls2, so nothing is left to do here. The set
// of classes asked for is not looked at, and only a null pointer fails.
BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce) { return picce ? TRUE : FALSE; }
}
