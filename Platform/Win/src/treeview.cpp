// The tree view: items under items, expanded and collapsed, one selected (the caret), with
// the notifications Windows sends for each change.
#include "ui.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace kywin::detail {
namespace {

// Implements the tree view window class: TreeProc receives the messages and hands them to helpers
// that work on the window's TreeState. Items sit in a map keyed by handle, their order in the root
// and child lists, and rows are not stored but worked out by Shown and Place when needed.
// Notifications run the parent's code, which may change or destroy the tree, so a state or item
// pointer taken before one may be stale after it. The User functions at the end find an item by
// text or index and send mouse input to its place, so their actions take the same path as a
// person's.
constexpr int kImageWidth = 16;
constexpr int kLabelPad = 3; // each side of a label's text

// One node of the tree. Links are handles, not pointers, so a handle whose item is gone fails the
// lookup in Item instead of dangling.
struct TreeItem {
  HTREEITEM parent = nullptr; // nullptr: a root
  std::vector<HTREEITEM> children;
  std::u16string text;
  // When set, text stays empty and ItemText asks the parent each time the text is needed.
  bool textCallback = false;
  int image = 0, selectedImage = 0;
  int childrenFlag = 0; // cChildren as given: 1 shows a button before any child exists; -1: ask
  // TVIS_ bits. The state image bits hold the check box: image 1 is unchecked, image 2 is checked.
  UINT state = 0;
  LPARAM data = 0;
};

struct TreeState : ControlState {
  // Owns the items. Every handle in roots or in a children list must have an entry here, since
  // Shown looks them up with at(), which throws on a missing key.
  std::unordered_map<HTREEITEM, TreeItem> items;
  std::vector<HTREEITEM> roots;
  HTREEITEM caret = nullptr, dropHilite = nullptr;
  // Indexed by the TVSIL_ value. The tree keeps the handles and does not destroy the lists.
  HANDLE images[3]{};
  int indent = 19;
  int itemHeight = kCharHeight + 3;
  int top = 0; // the first item shown, as an index of the items shown
  // Raised by 16 before each use, so the first handle is 0x10010. Handles are not reused, so one
  // kept from a deleted item cannot come to name a newer one.
  uintptr_t next = 0x10000;
  COLORREF bk = CLR_NONE, text = CLR_NONE;
  DWORD style = 0; // copied from the window for Describe
  void Describe(std::u16string& out) const override;
  // The items shown: roots and the children of expanded items, in order.
  void Shown(std::vector<std::pair<HTREEITEM, int>>& out) const {
    out.clear();
    // A depth-first walk with its own stack. Lists are pushed in reverse so the first entry is
    // popped first: with roots A and B, and A open over C, the result is A at depth 0, C at 1, B
    // at 0.
    std::vector<std::pair<HTREEITEM, int>> stack;
    for (auto it = roots.rbegin(); it != roots.rend(); ++it)
      stack.push_back({*it, 0});
    while (!stack.empty()) {
      const auto [h, depth] = stack.back();
      stack.pop_back();
      out.push_back({h, depth});
      const TreeItem& item = items.at(h);
      if (item.state & TVIS_EXPANDED)
        for (auto it = item.children.rbegin(); it != item.children.rend(); ++it)
          stack.push_back({*it, depth + 1});
    }
  }
  // The list that holds the item itself. The parent must still be in the map, which DeleteTree
  // ensures by removing children before their parent.
  const std::vector<HTREEITEM>& Siblings(const TreeItem& item) const {
    return item.parent ? items.at(item.parent).children : roots;
  }
  std::vector<HTREEITEM>& Siblings(const TreeItem& item) {
    return item.parent ? items.at(item.parent).children : roots;
  }
  // A nonzero flag makes an item without children openable, so the parent can insert them when it
  // hears TVN_ITEMEXPANDING.
  bool HasButton(const TreeItem& item) const { return !item.children.empty() || item.childrenFlag != 0; }
};

// Makes the state on the first call for a window. Null means the window is gone or its control is
// of another kind, so calling this again after a notification also tells whether the window
// survived.
TreeState* Tree(HWND hwnd) {
  Window* w = FindWin(hwnd);
  if (!w)
    return nullptr;
  if (!w->control)
    w->control = std::make_unique<TreeState>();
  auto* s = dynamic_cast<TreeState*>(w->control.get());
  // Describe gets no window handle, so the style is refreshed here at each fetch.
  if (s)
    s->style = w->style;
  return s;
}

// Accepts a null state, so Item(Tree(hwnd), h) works even when the window is gone. The pointer
// holds until that item is erased; adding other items does not move it.
TreeItem* Item(TreeState* s, HTREEITEM h) {
  if (!s || !h)
    return nullptr;
  auto it = s->items.find(h);
  return it == s->items.end() ? nullptr : &it->second;
}

// The count covers all items, the lines only those shown. Callback texts get a marker because
// asking for them would notify the parent in the middle of a dump.
void TreeState::Describe(std::u16string& out) const {
  out += u"items " + N(static_cast<long long>(items.size()));
  std::vector<std::pair<HTREEITEM, int>> shown;
  Shown(shown);
  for (const auto& [h, depth] : shown) {
    const TreeItem& item = items.at(h);
    // Levels down are marked "> " (the dump drops leading spaces), open items "- ", closed "+ ".
    out += u"\n  ";
    for (int i = 0; i < depth; ++i)
      out += u"> ";
    out += !HasButton(item) ? u"" : (item.state & TVIS_EXPANDED) ? u"- " : u"+ ";
    // Any state image other than 2 prints as unchecked, the same test ToggleCheck uses.
    if (style & TVS_CHECKBOXES)
      out += (item.state & TVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2) ? u"[x] " : u"[ ] ";
    out += item.textCallback ? u"(callback)" : item.text;
    if (h == caret)
      out += u" *";
    // The picture shows only when the tree has pictures to show.
    if (images[TVSIL_NORMAL])
      out += u"  image " + N(item.image);
    if (item.data)
      out += u"  data " + N(item.data);
  }
}

// A window that is gone has style 0, so every style test on it fails.
DWORD Style(HWND hwnd) {
  const Window* w = FindWin(hwnd);
  return w ? w->style : 0;
}

// Items at the first level get the room of a button when lines or buttons reach the roots.
int Level0(HWND hwnd) {
  const DWORD st = Style(hwnd);
  return (st & TVS_LINESATROOT) && (st & (TVS_HASBUTTONS | TVS_HASLINES)) ? 1 : 0;
}

std::u16string ItemText(HWND hwnd, HTREEITEM h);

// Cells of one row in client coordinates, side by side from left to right. A part the tree does
// not have gets a cell of zero width.
struct Layout {
  int row = -1; // among the items shown; -1: not shown
  int depth = 0;
  RECT bounds{};   // the whole row
  RECT button{};   // the indent cell left of the item
  RECT stateBox{}; // the check box
  RECT icon{};
  RECT label{};
};

// A hidden or unknown item gives row -1 and empty cells. Measuring a callback text notifies the
// parent, so item pointers taken before the call may be stale after it.
Layout Place(HWND hwnd, TreeState* s, HTREEITEM h) {
  Layout l;
  std::vector<std::pair<HTREEITEM, int>> shown;
  s->Shown(shown);
  for (size_t i = 0; i < shown.size(); ++i)
    if (shown[i].first == h) {
      l.row = static_cast<int>(i);
      l.depth = shown[i].second;
    }
  if (l.row < 0)
    return l;
  RECT c;
  GetClientRect(hwnd, &c);
  // Relative to the first row shown: with top 3 and a height of 20, row 5 starts at y 40 and row 2
  // at -20.
  const int y = (l.row - s->top) * s->itemHeight;
  // At indent 19 a root has its button in 0..19 when Level0 is 1. When Level0 is 0 the cell is
  // -19..0, off the left edge, and UserTreeExpand tests for that.
  const int left = (l.depth + Level0(hwnd)) * s->indent;
  l.bounds = {0, y, c.right, y + s->itemHeight};
  l.button = {left - s->indent, y, left, y + s->itemHeight};
  const int stateWidth = (Style(hwnd) & TVS_CHECKBOXES) || s->images[TVSIL_STATE] ? kImageWidth : 0;
  const int iconWidth = s->images[TVSIL_NORMAL] ? kImageWidth : 0;
  l.stateBox = {left, y, left + stateWidth, y + s->itemHeight};
  l.icon = {l.stateBox.right, y, l.stateBox.right + iconWidth, y + s->itemHeight};
  // Example: depth 1, Level0 1, indent 19, pictures but no check boxes gives left 38, icon 38..54,
  // and for a text 40 wide a label of 54..100, padding included.
  const int textWidth = TextWidth(ItemText(hwnd, h));
  l.label = {l.icon.right, y, l.icon.right + textWidth + 2 * kLabelPad, y + s->itemHeight};
  return l;
}

// What the parent reads about an item in a notification.
TVITEMW Record(HTREEITEM h, const TreeItem* item) {
  TVITEMW t{};
  t.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
  t.hItem = h;
  // Without an item, as when nothing was selected before, the record carries only the handle and
  // zeros.
  if (item) {
    t.state = item->state;
    t.lParam = item->data;
    t.iImage = item->image;
    t.iSelectedImage = item->selectedImage;
  }
  // Covers the low state bits and the state image bits together.
  t.stateMask = 0xFFFF;
  return t;
}

// Fills both records from the tree as it is before the send. The result is the parent's answer,
// which callers of the "-ING" codes treat as a refusal when nonzero.
LRESULT TreeNotify(HWND hwnd, UINT code, UINT action, HTREEITEM oldItem, HTREEITEM newItem, POINT at = {0, 0}) {
  TreeState* s = Tree(hwnd);
  NMTREEVIEWW nm{};
  nm.action = action;
  nm.itemOld = Record(oldItem, Item(s, oldItem));
  nm.itemNew = Record(newItem, Item(s, newItem));
  nm.ptDrag = at;
  return NotifyParent(hwnd, &nm.hdr, code);
}

// Returns a copy, so the text outlives any change to the item. An unknown handle gives an empty
// text, as does a callback that leaves the buffer alone.
std::u16string ItemText(HWND hwnd, HTREEITEM h) {
  TreeState* s = Tree(hwnd);
  TreeItem* item = Item(s, h);
  if (!item)
    return {};
  if (!item->textCallback)
    return item->text;
  // Zeroed so that a parent that does not answer leaves an empty text. The parent may write here
  // or point pszText at its own string.
  WCHAR buffer[260] = {};
  NMTVDISPINFOW di{};
  di.item.mask = TVIF_TEXT;
  di.item.hItem = h;
  di.item.lParam = item->data;
  di.item.pszText = buffer;
  di.item.cchTextMax = 260;
  NotifyParent(hwnd, &di.hdr, TVN_GETDISPINFOW);
  if (!di.item.pszText)
    return {};
  // The answer may point elsewhere: read to its terminator, never past 259 characters.
  size_t n = 0;
  while (n < 259 && di.item.pszText[n])
    ++n;
  return std::u16string(di.item.pszText, n);
}

// Walks up the parent links. An item is not its own ancestor, so callers for whom the item itself
// counts compare it separately.
bool IsAncestor(TreeState* s, HTREEITEM ancestor, HTREEITEM h) {
  for (TreeItem* item = Item(s, h); item && item->parent; item = Item(s, item->parent))
    if (item->parent == ancestor)
      return true;
  return false;
}

// Declared early because the two call each other: Expand moves a hidden caret through Select, and
// Select opens ancestors through EnsureVisible, which calls Expand.
bool Select(HWND hwnd, HTREEITEM h, UINT action);

// Expands or collapses one item. `quietOnce`: a program's TVM_EXPAND after the first expansion
// tells nobody, as Windows does; the user's clicks always notify.
bool Expand(HWND hwnd, HTREEITEM h, UINT code, UINT action, bool quietOnce) {
  TreeState* s = Tree(hwnd);
  TreeItem* item = Item(s, h);
  if (!item)
    return false;
  // The low two bits hold the action: collapse 1, expand 2, toggle 3. Flags such as
  // TVE_COLLAPSERESET lie above them.
  const UINT kind = code & 3;
  const bool expanded = (item->state & TVIS_EXPANDED) != 0;
  const bool expand = kind == TVE_EXPAND || (kind == TVE_TOGGLE && !expanded);
  if (kind == 0)
    return false;
  if (!s->HasButton(*item))
    return false; // nothing to open or close
  // Already as asked: success, and nobody is told. A collapse with reset goes on even for a closed
  // item, because its children still have to be deleted.
  if (expand == expanded && !(code & TVE_COLLAPSERESET))
    return true;
  // The once bit is set by the first expansion and stays through a plain collapse. So a program's
  // first TVM_EXPAND notifies, and its later collapse or reopening is silent until a reset clears
  // the bit.
  const bool notify = !(quietOnce && (item->state & TVIS_EXPANDEDONCE));
  const UINT verb = expand ? TVE_EXPAND : TVE_COLLAPSE;
  (void)action;
  if (notify && TreeNotify(hwnd, TVN_ITEMEXPANDINGW, verb, nullptr, h))
    return false; // the parent keeps it as it is
  // The handler may have inserted children, deleted this item or destroyed the window, so both
  // pointers are taken again.
  if (!(s = Tree(hwnd)) || !(item = Item(s, h)))
    return false;
  if (expand) {
    item->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
  } else {
    item->state &= ~static_cast<UINT>(TVIS_EXPANDED);
    if (code & TVE_COLLAPSERESET) {
      item->state &= ~static_cast<UINT>(TVIS_EXPANDEDONCE);
      // A copy, because each deletion removes its handle from item->children while the loop runs.
      const std::vector<HTREEITEM> kids = item->children;
      for (HTREEITEM k : kids)
        SendMessageW(hwnd, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(k));
      if (!(s = Tree(hwnd)) || !Item(s, h))
        return false;
    }
    // A selection hidden by the collapse moves up to the collapsed item.
    if (s->caret && IsAncestor(s, h, s->caret))
      Select(hwnd, h, TVC_UNKNOWN);
    // Select notifies, so the window may be gone. The parent may also refuse the move, and then
    // the caret stays inside the closed item.
    if (!(s = Tree(hwnd)))
      return false;
  }
  s->top = std::max(0, s->top);
  InvalidateRect(hwnd, nullptr, TRUE);
  if (notify)
    TreeNotify(hwnd, TVN_ITEMEXPANDEDW, verb, nullptr, h);
  return true;
}

// Opens the ancestors of an item and scrolls it into view.
void EnsureVisible(HWND hwnd, HTREEITEM h) {
  TreeState* s = Tree(hwnd);
  // The handles are gathered before anything opens, because Expand may notify and the tree can
  // change under the walk.
  std::vector<HTREEITEM> up;
  for (TreeItem* item = Item(s, h); item && item->parent; item = Item(s, item->parent))
    up.push_back(item->parent);
  // From the root down, the reverse of how they were gathered. These count as program expansions,
  // so ancestors opened before reopen without notifications.
  for (auto it = up.rbegin(); it != up.rend(); ++it)
    Expand(hwnd, *it, TVE_EXPAND, TVC_UNKNOWN, true);
  if (!(s = Tree(hwnd)) || !Item(s, h))
    return;
  const Layout l = Place(hwnd, s, h);
  RECT c;
  GetClientRect(hwnd, &c);
  // Whole rows only, and at least one, so a very low window still scrolls to the item.
  const int perPage = std::max(1, c.bottom / s->itemHeight);
  // Scrolls no further than needed: a row above goes to the top, a row below to the bottom. With
  // 10 rows to a page and top 0, row 12 gives top 3, which shows rows 3 to 12.
  if (l.row < s->top)
    s->top = l.row;
  else if (l.row >= s->top + perPage)
    s->top = l.row - perPage + 1;
}

// Moves the caret with TVN_SELCHANGING (which may refuse) and TVN_SELCHANGED.
bool Select(HWND hwnd, HTREEITEM h, UINT action) {
  TreeState* s = Tree(hwnd);
  if (!s || (h && !Item(s, h)))
    return false;
  const HTREEITEM old = s->caret;
  // Selecting the caret again only scrolls to it and sends no notifications. A null handle is
  // allowed and clears the selection.
  if (old == h) {
    if (h)
      EnsureVisible(hwnd, h);
    return true;
  }
  // Nothing has changed yet at this point, so a refusal needs no undoing.
  if (TreeNotify(hwnd, TVN_SELCHANGINGW, action, old, h))
    return false;
  if (!(s = Tree(hwnd)) || (h && !Item(s, h)))
    return false;
  // Uses the caret as it is now rather than `old`, since the handler may have moved it itself.
  // Caret and TVIS_SELECTED must change together, or two items would look selected.
  if (TreeItem* o = Item(s, s->caret))
    o->state &= ~static_cast<UINT>(TVIS_SELECTED);
  s->caret = h;
  if (TreeItem* n = Item(s, h))
    n->state |= TVIS_SELECTED;
  // Runs after the caret has moved, so handlers called for opened ancestors already see the new
  // selection.
  if (h)
    EnsureVisible(hwnd, h);
  InvalidateRect(hwnd, nullptr, TRUE);
  // The old handle is reported only if its item still exists; it may have been deleted by a
  // handler in between.
  TreeNotify(hwnd, TVN_SELCHANGEDW, action, Item(Tree(hwnd), old) ? old : nullptr, h);
  return true;
}

// Deletes an item and everything under it, children first, each with TVN_DELETEITEM. A handler
// that deletes items itself is safe: each one is looked up again before it goes.
void DeleteTree(HWND hwnd, HTREEITEM h, bool moveCaret) {
  TreeState* s = Tree(hwnd);
  if (!Item(s, h))
    return;
  std::vector<HTREEITEM> order; // post-order: children before their parent
  // The flag tells the first visit, which pushes the children, from the second, which emits the
  // item. A over B and C comes out as B, C, A.
  std::vector<std::pair<HTREEITEM, bool>> stack{{h, false}};
  while (!stack.empty()) {
    auto [x, done] = stack.back();
    stack.pop_back();
    const TreeItem* item = Item(s, x);
    if (!item)
      continue;
    if (done) {
      order.push_back(x);
      continue;
    }
    stack.push_back({x, true});
    for (auto it = item->children.rbegin(); it != item->children.rend(); ++it)
      stack.push_back({*it, false});
  }
  // The caret inside what goes moves first, to the next sibling, else the previous, else the parent.
  if (moveCaret && s->caret && (s->caret == h || IsAncestor(s, h, s->caret))) {
    const TreeItem& gone = *Item(s, h);
    const std::vector<HTREEITEM>& sib = s->Siblings(gone);
    // Among A, B, C, deleting B moves the caret to C, and deleting C moves it to B. An only child
    // gives way to its parent, and an only root to null, which clears the selection.
    const auto at = std::find(sib.begin(), sib.end(), h) - sib.begin();
    HTREEITEM to = gone.parent;
    if (at + 1 < static_cast<long>(sib.size()))
      to = sib[static_cast<size_t>(at + 1)];
    else if (at > 0)
      to = sib[static_cast<size_t>(at - 1)];
    Select(hwnd, to, TVC_UNKNOWN);
    if (!(s = Tree(hwnd)))
      return;
  }
  for (HTREEITEM x : order) {
    if (!Item(s, x))
      continue;
    // Sent while the item is still in the map, so the record carries its data and the owner can
    // free what it points to.
    TreeNotify(hwnd, TVN_DELETEITEMW, 0, x, nullptr);
    if (!(s = Tree(hwnd)))
      return;
    TreeItem* item = Item(s, x);
    if (!item)
      continue;
    // The list is found through the item's parent, so this must come before the item is erased.
    // The parent is still there because it comes later in the order.
    std::vector<HTREEITEM>& sib = s->Siblings(*item);
    std::erase(sib, x);
    // The caret can still be here when the move was refused or not asked for; it must not keep the
    // handle of an erased item.
    if (s->caret == x)
      s->caret = nullptr;
    if (s->dropHilite == x)
      s->dropHilite = nullptr;
    s->items.erase(x);
  }
  InvalidateRect(hwnd, nullptr, TRUE);
}

// Any point on a row answers its item, even right of the label, and the flags tell which part was
// hit. Callers that care about the part must check the flags, not just the handle.
HTREEITEM HitTest(HWND hwnd, POINT p, UINT* flags) {
  TreeState* s = Tree(hwnd);
  RECT c;
  GetClientRect(hwnd, &c);
  *flags = TVHT_NOWHERE;
  // The right and bottom edges already count as outside. A point past a corner gets two flags, for
  // example above and to the right.
  if (p.y < 0 || p.y >= c.bottom || p.x < 0 || p.x >= c.right) {
    *flags = (p.y < 0 ? TVHT_ABOVE : 0) | (p.y >= c.bottom ? TVHT_BELOW : 0) | (p.x < 0 ? TVHT_TOLEFT : 0) |
             (p.x >= c.right ? TVHT_TORIGHT : 0);
    return nullptr;
  }
  std::vector<std::pair<HTREEITEM, int>> shown;
  s->Shown(shown);
  // With top 3 and a height of 20, y 45 falls in row 3 + 2 = 5.
  const int row = s->top + p.y / s->itemHeight;
  if (row < 0 || row >= static_cast<int>(shown.size()))
    return nullptr;
  const HTREEITEM h = shown[static_cast<size_t>(row)].first;
  const Layout l = Place(hwnd, s, h);
  const TreeItem* found = Item(Tree(hwnd), h); // a callback for the text may have deleted it
  if (!found)
    return nullptr;
  const TreeItem& item = *found;
  s = Tree(hwnd);
  // The cells touch and run left to right, so testing right edges in order is enough. A cell of
  // zero width can never match, as its right edge equals the one before.
  if (p.x < l.button.left)
    *flags = TVHT_ONITEMINDENT;
  else if (p.x < l.button.right)
    *flags = (Style(hwnd) & TVS_HASBUTTONS) && s->HasButton(item) ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
  else if (p.x < l.stateBox.right)
    *flags = TVHT_ONITEMSTATEICON;
  else if (p.x < l.icon.right)
    *flags = TVHT_ONITEMICON;
  else if (p.x < l.label.right)
    *flags = TVHT_ONITEMLABEL;
  else
    *flags = TVHT_ONITEMRIGHT;
  return h;
}

// Swaps state images 1 and 2 and keeps the other state bits. False means the tree has no check
// boxes or the item is unknown, and PressItem then treats the press as an ordinary click.
bool ToggleCheck(HWND hwnd, HTREEITEM h) {
  TreeState* s = Tree(hwnd);
  TreeItem* item = Item(s, h);
  if (!item || !(Style(hwnd) & TVS_CHECKBOXES))
    return false;
  const bool checked = (item->state & TVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2);
  item->state = (item->state & ~static_cast<UINT>(TVIS_STATEIMAGEMASK)) | INDEXTOSTATEIMAGEMASK(checked ? 1 : 2);
  InvalidateRect(hwnd, nullptr, TRUE);
  return true;
}

// Builds the item completely before adding it. An unknown parent gives null and leaves the tree
// unchanged.
HTREEITEM Insert(HWND hwnd, TreeState* s, const TVINSERTSTRUCTW& in) {
  HTREEITEM parent = in.hParent == TVI_ROOT ? nullptr : in.hParent;
  if (parent && !Item(s, parent))
    return nullptr;
  TreeItem item;
  item.parent = parent;
  const TVITEMW& t = in.item;
  if (t.mask & TVIF_TEXT) {
    item.textCallback = t.pszText == LPSTR_TEXTCALLBACKW;
    if (!item.textCallback && t.pszText)
      item.text = std::u16string(View(t.pszText));
  }
  if (t.mask & TVIF_IMAGE)
    item.image = t.iImage;
  if (t.mask & TVIF_SELECTEDIMAGE)
    item.selectedImage = t.iSelectedImage;
  if (t.mask & TVIF_PARAM)
    item.data = t.lParam;
  if (t.mask & TVIF_CHILDREN)
    item.childrenFlag = t.cChildren;
  // Selection belongs to the caret alone, so an item cannot arrive selected.
  if (t.mask & TVIF_STATE)
    item.state = t.state & t.stateMask & ~static_cast<UINT>(TVIS_SELECTED);
  // An item given no state image starts unchecked.
  if ((Style(hwnd) & TVS_CHECKBOXES) && !(item.state & TVIS_STATEIMAGEMASK))
    item.state |= INDEXTOSTATEIMAGEMASK(1);
  std::vector<HTREEITEM>& sib = parent ? s->items.at(parent).children : s->roots;
  size_t at = sib.size();
  if (in.hInsertAfter == TVI_FIRST) {
    at = 0;
  } else if (in.hInsertAfter == TVI_SORT) {
    // After every sibling whose text sorts before or equal, case ignored.
    const std::u16string key = FoldCase(item.text);
    at = 0;
    // With siblings apple and Cherry, banana lands at index 1. Callback siblings have an empty
    // stored text and so compare as the lowest.
    while (at < sib.size() && FoldCase(s->items.at(sib[at]).text) <= key)
      ++at;
  } else if (in.hInsertAfter != TVI_LAST && in.hInsertAfter) {
    // A handle that is not among these siblings leaves the position at the end.
    const auto it = std::find(sib.begin(), sib.end(), in.hInsertAfter);
    if (it != sib.end())
      at = static_cast<size_t>(it - sib.begin()) + 1;
  }
  const HTREEITEM h = reinterpret_cast<HTREEITEM>(s->next += 16);
  // Adding to the map may rehash it but does not move its elements, so `sib` still refers to the
  // parent's list.
  s->items.emplace(h, std::move(item));
  sib.insert(sib.begin() + static_cast<long>(at), h);
  InvalidateRect(hwnd, nullptr, TRUE);
  return h;
}

HTREEITEM NextItem(TreeState* s, UINT code, HTREEITEM h) {
  TreeItem* item = Item(s, h);
  std::vector<std::pair<HTREEITEM, int>> shown;
  // Steps from h's row among the items shown. Null when h is hidden or the step leaves the list.
  auto shownAt = [&](int delta) -> HTREEITEM {
    s->Shown(shown);
    for (size_t i = 0; i < shown.size(); ++i)
      if (shown[i].first == h) {
        const long j = static_cast<long>(i) + delta;
        return j >= 0 && j < static_cast<long>(shown.size()) ? shown[static_cast<size_t>(j)].first : nullptr;
      }
    return nullptr;
  };
  switch (code) {
  case TVGN_ROOT: return s->roots.empty() ? nullptr : s->roots.front();
  case TVGN_CARET: return s->caret;
  case TVGN_DROPHILITE: return s->dropHilite;
  case TVGN_CHILD: {
    if (!h || h == TVI_ROOT)
      return s->roots.empty() ? nullptr : s->roots.front();
    return item && !item->children.empty() ? item->children.front() : nullptr;
  }
  case TVGN_NEXT:
  case TVGN_PREVIOUS: {
    if (!item)
      return nullptr;
    const std::vector<HTREEITEM>& sib = s->Siblings(*item);
    // The step before the first sibling gives -1 and the one after the last gives the size; both
    // fail the range test and answer null.
    const auto at = std::find(sib.begin(), sib.end(), h) - sib.begin() + (code == TVGN_NEXT ? 1 : -1);
    return at >= 0 && at < static_cast<long>(sib.size()) ? sib[static_cast<size_t>(at)] : nullptr;
  }
  case TVGN_PARENT: return item ? item->parent : nullptr;
  case TVGN_FIRSTVISIBLE:
    s->Shown(shown);
    // Collapsing or deleting can leave top past the last row, and then there is no first visible
    // item.
    return s->top < static_cast<int>(shown.size()) ? shown[static_cast<size_t>(s->top)].first : nullptr;
  // The last item of the whole open list, not the last one on the screen. The End key relies on
  // this.
  case TVGN_LASTVISIBLE: s->Shown(shown); return shown.empty() ? nullptr : shown.back().first;
  case TVGN_NEXTVISIBLE: return item ? shownAt(1) : nullptr;
  case TVGN_PREVIOUSVISIBLE: return item ? shownAt(-1) : nullptr;
  default: return nullptr;
  }
}

void Click(HWND hwnd, UINT code) {
  NMHDR nm{};
  NotifyParent(hwnd, &nm, code);
}

// Only the low byte of wParam picks the action. A null handle clears the caret or the drop
// highlight, but an unknown one fails.
LRESULT SelectByCode(HWND hwnd, TreeState* s, WPARAM wParam, HTREEITEM h) {
  const UINT code = static_cast<UINT>(wParam & 0xFF);
  if (h && !Item(s, h))
    return FALSE;
  if (code == TVGN_CARET)
    return Select(hwnd, h, TVC_UNKNOWN) ? TRUE : FALSE;
  if (code == TVGN_DROPHILITE) {
    // Handle and flag move together, as with the caret, but the parent is neither asked nor told.
    if (TreeItem* o = Item(s, s->dropHilite))
      o->state &= ~static_cast<UINT>(TVIS_DROPHILITED);
    s->dropHilite = h;
    if (TreeItem* n = Item(s, h))
      n->state |= TVIS_DROPHILITED;
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
  }
  if (code == TVGN_FIRSTVISIBLE && h) {
    // An item under a collapsed one is not opened for this; the request fails.
    const Layout l = Place(hwnd, s, h);
    if (l.row < 0)
      return FALSE;
    s->top = l.row;
    return TRUE;
  }
  return FALSE;
}

LRESULT GetItem(HWND hwnd, TreeState* s, LPARAM lParam) {
  auto* t = reinterpret_cast<TVITEMW*>(lParam);
  TreeItem* item = t ? Item(s, t->hItem) : nullptr;
  if (!item)
    return FALSE;
  // Asking for the text may run a handler that deletes the item, so the other fields are answered
  // from this copy.
  const TreeItem copy = *item;
  if (t->mask & TVIF_TEXT)
    CopyOut(ItemText(hwnd, t->hItem), t->pszText, t->cchTextMax);
  if (t->mask & TVIF_IMAGE)
    t->iImage = copy.image;
  if (t->mask & TVIF_SELECTEDIMAGE)
    t->iSelectedImage = copy.selectedImage;
  if (t->mask & TVIF_PARAM)
    t->lParam = copy.data;
  if (t->mask & TVIF_STATE)
    t->state = copy.state & t->stateMask;
  // A flag given by the program wins, including -1. Otherwise the answer is 1 or 0 by the children
  // that exist.
  if (t->mask & TVIF_CHILDREN)
    t->cChildren = copy.childrenFlag != 0 ? copy.childrenFlag : (copy.children.empty() ? 0 : 1);
  return TRUE;
}

LRESULT SetItem(HWND hwnd, TreeState* s, LPARAM lParam) {
  const auto* t = reinterpret_cast<const TVITEMW*>(lParam);
  TreeItem* item = t ? Item(s, t->hItem) : nullptr;
  if (!item)
    return FALSE;
  if (t->mask & TVIF_TEXT) {
    // Turning the callback on drops the stored text, so no old text remains in the item.
    item->textCallback = t->pszText == LPSTR_TEXTCALLBACKW;
    item->text = item->textCallback || !t->pszText ? std::u16string() : std::u16string(View(t->pszText));
  }
  if (t->mask & TVIF_IMAGE)
    item->image = t->iImage;
  if (t->mask & TVIF_SELECTEDIMAGE)
    item->selectedImage = t->iSelectedImage;
  if (t->mask & TVIF_PARAM)
    item->data = t->lParam;
  if (t->mask & TVIF_CHILDREN)
    item->childrenFlag = t->cChildren;
  if (t->mask & TVIF_STATE) {
    // The selection is the caret's: it moves by TVM_SELECTITEM only.
    const UINT mask = t->stateMask & ~static_cast<UINT>(TVIS_SELECTED);
    // Only bits in the mask change: state 0x1020 with mask 0xF000 and value 0x2000 becomes 0x2020,
    // checked and still expanded.
    item->state = (item->state & ~mask) | (t->state & mask);
  }
  InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

// The rectangle is both input and output, so the handle is read from it before the result is
// written. A nonzero wParam asks for the label alone, zero for the whole row.
LRESULT ItemRect(HWND hwnd, TreeState* s, WPARAM wParam, LPARAM lParam) {
  auto* r = reinterpret_cast<RECT*>(lParam);
  if (!r)
    return FALSE;
  HTREEITEM item;
  std::memcpy(&item, r, sizeof item); // the item comes in the rectangle's first bytes
  if (!Item(s, item))
    return FALSE;
  const Layout l = Place(hwnd, s, item);
  if (l.row < 0)
    return FALSE; // under a collapsed item
  *r = wParam ? l.label : l.bounds;
  return TRUE;
}

LRESULT SortChildren(HWND hwnd, TreeState* s, WPARAM wParam, HTREEITEM h) {
  // Null or TVI_ROOT means the first level. For an unknown handle this stays null and the sort
  // fails.
  std::vector<HTREEITEM>* kids = !h || h == TVI_ROOT ? &s->roots : nullptr;
  if (TreeItem* item = Item(s, h))
    kids = &item->children;
  if (!kids)
    return FALSE;
  // Pointers to lists can wait here because sorting neither changes the map nor notifies the
  // parent.
  std::vector<std::vector<HTREEITEM>*> todo{kids};
  while (!todo.empty()) {
    std::vector<HTREEITEM>* list = todo.back();
    todo.pop_back();
    // Stable, so equal texts keep their order. Callback items compare by their empty stored text
    // and gather at the front.
    std::stable_sort(list->begin(), list->end(), [&](HTREEITEM a, HTREEITEM b) {
      return FoldCase(s->items.at(a).text) < FoldCase(s->items.at(b).text);
    });
    if (wParam)
      for (HTREEITEM k : *list)
        todo.push_back(&s->items.at(k).children);
  }
  InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

LRESULT PressItem(HWND hwnd, LPARAM lParam) {
  SetFocus(hwnd);
  UINT flags = 0;
  const HTREEITEM hit = HitTest(hwnd, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, &flags);
  // A press on the button only opens or closes: no NM_CLICK is sent and no selection is made for
  // the press itself.
  if (flags == TVHT_ONITEMBUTTON) {
    Expand(hwnd, hit, TVE_TOGGLE, TVC_BYMOUSE, false);
    return 0;
  }
  // The box changes before NM_CLICK goes out, so a handler that reads the item's state sees the
  // new value. The selection does not move.
  if (flags == TVHT_ONITEMSTATEICON && ToggleCheck(hwnd, hit)) {
    Click(hwnd, NM_CLICK);
    return 0;
  }
  // NM_CLICK comes before the selection moves, as Windows sends it.
  Click(hwnd, NM_CLICK);
  // Only the picture and the label select. The window is checked again because the NM_CLICK
  // handler may have destroyed it.
  if (hit && (flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL)) && FindWin(hwnd))
    Select(hwnd, hit, TVC_BYMOUSE);
  return 0;
}

LRESULT WheelScroll(HWND hwnd, TreeState* s, WPARAM wParam) {
  std::vector<std::pair<HTREEITEM, int>> shown;
  s->Shown(shown);
  RECT c;
  GetClientRect(hwnd, &c);
  const int perPage = std::max(1, c.bottom / s->itemHeight);
  // Three rows to a notch, and turning down is negative: -120 moves top from 0 to 3. With 20 rows
  // shown and 10 to a page, top stops at 10. A turn smaller than one notch divides to zero and
  // does nothing.
  s->top = std::clamp(s->top - GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3, 0,
                      std::max(0, static_cast<int>(shown.size()) - perPage));
  InvalidateRect(hwnd, nullptr, TRUE);
  return 0;
}

// The parent hears the key first. Its handler may change the tree, so the state passed in is
// replaced before the key is acted on.
LRESULT KeyDown(HWND hwnd, TreeState* s, UINT msg, WPARAM wParam, LPARAM lParam) {
  NMTVKEYDOWN kd{{}, static_cast<WORD>(wParam), 0};
  NotifyParent(hwnd, &kd.hdr, TVN_KEYDOWN);
  if (!(s = Tree(hwnd)))
    return 0;
  const HTREEITEM caret = s->caret;
  TreeItem* item = Item(s, caret);
  HTREEITEM to = nullptr;
  switch (wParam) {
  // Without a caret, Down starts at the first root, while Up does nothing.
  case VK_DOWN: to = caret ? NextItem(s, TVGN_NEXTVISIBLE, caret) : NextItem(s, TVGN_ROOT, nullptr); break;
  case VK_UP: to = caret ? NextItem(s, TVGN_PREVIOUSVISIBLE, caret) : nullptr; break;
  case VK_HOME: to = NextItem(s, TVGN_ROOT, nullptr); break;
  case VK_END: to = NextItem(s, TVGN_LASTVISIBLE, nullptr); break;
  case VK_LEFT:
    // Left closes an open item first and moves to the parent only from a closed one. On a root the
    // parent is null, so nothing moves.
    if (item && (item->state & TVIS_EXPANDED))
      Expand(hwnd, caret, TVE_COLLAPSE, TVC_BYKEYBOARD, false);
    else if (item)
      to = item->parent;
    break;
  case VK_RIGHT:
    // Right opens a closed item and stays there; the next press goes to its first child. On an
    // item with nothing to open, Expand returns without effect.
    if (item && !(item->state & TVIS_EXPANDED))
      Expand(hwnd, caret, TVE_EXPAND, TVC_BYKEYBOARD, false);
    else if (item && !item->children.empty())
      to = item->children.front();
    break;
  case VK_SPACE: ToggleCheck(hwnd, caret); break;
  default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  if (to)
    Select(hwnd, to, TVC_BYKEYBOARD);
  return 0;
}

LRESULT Paint(HWND hwnd, TreeState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT c;
  GetClientRect(hwnd, &c);
  std::vector<std::pair<HTREEITEM, int>> shown;
  s->Shown(shown);
  // Rounded up so that a row cut by the bottom edge is drawn too: a height of 205 with rows of 20
  // gives 11, where scrolling counts 10.
  const int perPage = (c.bottom + s->itemHeight - 1) / s->itemHeight;
  for (int i = s->top; i < static_cast<int>(shown.size()) && i < s->top + perPage; ++i) {
    // `shown` was taken before the loop, and fetching a text may run the parent's code, so each
    // round checks the state and the item again.
    if (!(s = Tree(hwnd)) || i >= static_cast<int>(s->items.size()))
      break;
    const HTREEITEM item = shown[static_cast<size_t>(i)].first;
    if (!Item(s, item))
      continue;
    const Layout l = Place(hwnd, s, item);
    if (!(s = Tree(hwnd)) || !Item(s, item))
      break;
    // A copy, because fetching the text below may change or delete the item.
    const TreeItem copy = s->items.at(item);
    if (s->images[TVSIL_NORMAL])
      ImageList_Draw(static_cast<HIMAGELIST>(s->images[TVSIL_NORMAL]),
                     item == s->caret ? copy.selectedImage : copy.image, dc, l.icon.left, l.icon.top, ILD_TRANSPARENT);
    const std::u16string text = ItemText(hwnd, item);
    RECT label = l.label;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &label, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  // A text handler may have destroyed the window during the loop.
  if (FindWin(hwnd))
    EndPaint(hwnd, &ps);
  return 0;
}

LRESULT CALLBACK TreeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TreeState* s = Tree(hwnd);
  Window* w = FindWin(hwnd);
  if (!s || !w)
    return 0;
  // An item only for messages that pass one in lParam; the others read lParam as their own type.
  const auto h = reinterpret_cast<HTREEITEM>(lParam);
  switch (msg) {
  case TVM_INSERTITEMW: {
    const auto* in = reinterpret_cast<const TVINSERTSTRUCTW*>(lParam);
    return in ? reinterpret_cast<LRESULT>(Insert(hwnd, s, *in)) : 0;
  }
  case TVM_DELETEITEM:
    if (!h || h == TVI_ROOT) {
      // Everything: the caret is simply gone, no selection notifications.
      s->caret = nullptr;
      // A copy, as DeleteTree takes each root out of the list being walked.
      const std::vector<HTREEITEM> roots = s->roots;
      for (HTREEITEM r : roots)
        DeleteTree(hwnd, r, false);
      if ((s = Tree(hwnd)))
        s->top = 0;
      return TRUE;
    }
    if (!Item(s, h))
      return FALSE;
    DeleteTree(hwnd, h, true);
    return TRUE;
  case TVM_EXPAND: return Expand(hwnd, h, static_cast<UINT>(wParam), TVC_UNKNOWN, true) ? TRUE : FALSE;
  case TVM_GETCOUNT: return static_cast<LRESULT>(s->items.size());
  case TVM_GETNEXTITEM: return reinterpret_cast<LRESULT>(NextItem(s, static_cast<UINT>(wParam & 0xFF), h));
  case TVM_SELECTITEM: return SelectByCode(hwnd, s, wParam, h);
  case TVM_GETITEMW: return GetItem(hwnd, s, lParam);
  case TVM_SETITEMW: return SetItem(hwnd, s, lParam);
  // Here the item comes in wParam and the state mask in lParam, unlike the messages that use `h`.
  case TVM_GETITEMSTATE: {
    const TreeItem* item = Item(s, reinterpret_cast<HTREEITEM>(wParam));
    return item ? static_cast<LRESULT>(item->state & static_cast<UINT>(lParam)) : 0;
  }
  case TVM_HITTEST: {
    auto* hit = reinterpret_cast<TVHITTESTINFO*>(lParam);
    if (!hit)
      return 0;
    hit->hItem = HitTest(hwnd, hit->pt, &hit->flags);
    return reinterpret_cast<LRESULT>(hit->hItem);
  }
  case TVM_GETITEMRECT: return ItemRect(hwnd, s, wParam, lParam);
  case TVM_ENSUREVISIBLE:
    if (!Item(s, h))
      return FALSE;
    EnsureVisible(hwnd, h);
    return TRUE;
  case TVM_SORTCHILDREN: return SortChildren(hwnd, s, wParam, h);
  case TVM_SETIMAGELIST:
    if (wParam > 2)
      return 0;
    // The previous list goes back to the caller, who still has to dispose of it.
    return reinterpret_cast<LRESULT>(std::exchange(s->images[wParam], reinterpret_cast<HANDLE>(lParam)));
  case TVM_GETIMAGELIST: return wParam <= 2 ? reinterpret_cast<LRESULT>(s->images[wParam]) : 0;
  case TVM_GETINDENT: return s->indent;
  case TVM_SETINDENT: s->indent = std::max(static_cast<int>(wParam), 1); return 0;
  case TVM_GETITEMHEIGHT: return s->itemHeight;
  case TVM_SETITEMHEIGHT: {
    const int old = s->itemHeight;
    // Read as a signed 16-bit value so that 0xFFFF becomes -1, which restores the default height.
    // Other values are held to at least 1, because the height is used as a divisor.
    const int asked = static_cast<int>(static_cast<short>(LOWORD(wParam)));
    s->itemHeight = asked == -1 ? kCharHeight + 3 : std::max(asked, 1);
    return old;
  }
  case TVM_GETVISIBLECOUNT: {
    RECT c;
    GetClientRect(hwnd, &c);
    return c.bottom / s->itemHeight;
  }
  case TVM_SETBKCOLOR: return std::exchange(s->bk, static_cast<COLORREF>(lParam));
  case TVM_GETBKCOLOR: return s->bk;
  case TVM_SETTEXTCOLOR: return std::exchange(s->text, static_cast<COLORREF>(lParam));
  case TVM_GETTEXTCOLOR: return s->text;
  // Without this a dialog would take the arrow keys to move the focus between its controls.
  case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
  case WM_SETFOCUS: Click(hwnd, NM_SETFOCUS); return 0;
  case WM_KILLFOCUS: Click(hwnd, NM_KILLFOCUS); return 0;
  case WM_LBUTTONDOWN: return PressItem(hwnd, lParam);
  case WM_LBUTTONDBLCLK: {
    UINT flags = 0;
    const HTREEITEM hit = HitTest(hwnd, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, &flags);
    NMHDR nm{};
    // A nonzero answer from the parent stops the item from opening or closing.
    if (NotifyParent(hwnd, &nm, NM_DBLCLK) == 0 && hit && (flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL)))
      Expand(hwnd, hit, TVE_TOGGLE, TVC_BYMOUSE, false);
    return 0;
  }
  case WM_RBUTTONDOWN: {
    // The selection stays where it is; the parent hears NM_RCLICK, then the context menu asks.
    SetFocus(hwnd);
    NMHDR nm{};
    if (NotifyParent(hwnd, &nm, NM_RCLICK) == 0 && FindWin(hwnd)) {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ClientToScreen(hwnd, &p);
      SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(p.x, p.y));
    }
    return 0;
  }
  // Kept from DefWindowProcW, which would answer the release with a second WM_CONTEXTMENU.
  case WM_RBUTTONUP: return 0;
  case WM_MOUSEWHEEL: return WheelScroll(hwnd, s, wParam);
  case WM_KEYDOWN: return KeyDown(hwnd, s, msg, wParam, lParam);
  case WM_DESTROY: {
    // Every item goes with the window, each with TVN_DELETEITEM, as the owner frees its data then.
    s->caret = nullptr;
    const std::vector<HTREEITEM> roots = s->roots;
    for (HTREEITEM r : roots)
      DeleteTree(hwnd, r, false);
    return 0;
  }
  case WM_PAINT: return Paint(hwnd, s);
  default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// An item the user names: a path of texts split by '>' (case ignored), or an index of the items
// shown when the path is empty. Only items shown can be reached.
HTREEITEM Named(HWND tree, std::u16string_view path, int index) {
  TreeState* s = Tree(tree);
  std::vector<std::pair<HTREEITEM, int>> shown;
  s->Shown(shown);
  if (path.empty())
    return index >= 0 && index < static_cast<int>(shown.size()) ? shown[static_cast<size_t>(index)].first : nullptr;
  // Copies of each level: the texts asked of the parent may change the tree meanwhile.
  std::vector<HTREEITEM> level = s->roots;
  HTREEITEM found = nullptr;
  for (;;) {
    // One round per level: "Fruit > apple" is cut at 6, "Fruit" is looked for among the roots,
    // then "apple" among its children. The first sibling that matches wins, and a text that itself
    // contains '>' cannot be named.
    const size_t cut = path.find(u'>');
    std::u16string_view part = path.substr(0, cut);
    while (!part.empty() && part.front() == u' ')
      part.remove_prefix(1);
    while (!part.empty() && part.back() == u' ')
      part.remove_suffix(1);
    found = nullptr;
    for (HTREEITEM h : level)
      if (EqualNoCase(ItemText(tree, h), part)) {
        found = h;
        break;
      }
    if (!found)
      return nullptr;
    if (cut == std::u16string_view::npos)
      break;
    path.remove_prefix(cut + 1);
    s = Tree(tree);
    const TreeItem* item = Item(s, found);
    if (!item)
      return nullptr;
    level = item->children;
  }
  // The path is followed through collapsed items too, so the final check refuses an item that has
  // no row.
  s = Tree(tree);
  return found && Item(s, found) && Place(tree, s, found).row >= 0 ? found : nullptr;
}

// Scrolls the item into view (the user scrolls to it) and answers its layout.
bool UserPlace(HWND tree, HTREEITEM h, Layout* l) {
  TreeState* s = Tree(tree);
  if (!h)
    return false;
  *l = Place(tree, s, h);
  RECT c;
  GetClientRect(tree, &c);
  const int perPage = std::max(1, c.bottom / s->itemHeight);
  if (l->row < s->top || l->row >= s->top + perPage) {
    // Puts the row near the middle: row 30 with 10 rows to a page gives top 25. The layout is then
    // taken again, since its y values depend on top.
    s->top = std::max(0, l->row - perPage / 2);
    *l = Place(tree, s, h);
  }
  return true;
}

// Aims at the middle of the cell, so x 19..38 and y 40..60 is pressed at 28, 50. HitTest then
// decides what was hit, as for any other press.
void PostClick(HWND hwnd, const RECT& r) {
  const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
  PostInput(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  PostInput(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

// Must be asked before Tree, which would give a TreeState to any window that has no control state
// yet.
bool IsTree(HWND hwnd) {
  const Window* w = FindWin(hwnd);
  return w && EqualNoCase(w->className, WC_TREEVIEWW);
}

} // namespace

// True means the click was sent, not that the selection moved: the parent can still refuse it in
// TVN_SELCHANGING.
bool UserTreeSelect(HWND tree, std::u16string_view path, int index) {
  Layout l;
  if (!IsTree(tree) || !UserPlace(tree, Named(tree, path, index), &l))
    return false;
  PostClick(tree, l.label);
  return true;
}

bool UserTreeExpand(HWND tree, std::u16string_view path, int index) {
  Layout l;
  if (!IsTree(tree))
    return false;
  const HTREEITEM h = Named(tree, path, index);
  if (!UserPlace(tree, h, &l) || !Item(Tree(tree), h) || !Tree(tree)->HasButton(*Item(Tree(tree), h)))
    return false;
  // A root without room for a button has a negative left edge, so there is nothing to click and
  // the double click below is used.
  if ((Style(tree) & TVS_HASBUTTONS) && l.button.left >= 0) {
    PostClick(tree, l.button);
    return true;
  }
  // Without a button the user double-clicks the label.
  const int x = (l.label.left + l.label.right) / 2, y = (l.label.top + l.label.bottom) / 2;
  // The order Windows uses for a double click: the first press selects the item, and the
  // WM_LBUTTONDBLCLK opens or closes it.
  PostInput(tree, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  PostInput(tree, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  PostInput(tree, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, y));
  PostInput(tree, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  return true;
}

bool UserTreeCheck(HWND tree, int index, bool on) {
  Layout l;
  if (!IsTree(tree) || !(Style(tree) & TVS_CHECKBOXES))
    return false;
  const HTREEITEM h = Named(tree, {}, index);
  if (!UserPlace(tree, h, &l))
    return false;
  const TreeItem* item = Item(Tree(tree), h);
  if (!item)
    return false;
  const bool checked = (item->state & TVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2);
  // A click toggles, so it is sent only when the box differs from what is asked. A box already
  // right counts as success.
  if (checked != on)
    PostClick(tree, l.stateBox);
  return true;
}

// Fails when the tree has no pictures, since the icon cell then has no width.
bool UserTreeIcon(HWND tree, std::u16string_view path, int index) {
  Layout l;
  if (!IsTree(tree) || !UserPlace(tree, Named(tree, path, index), &l) || l.icon.right <= l.icon.left)
    return false;
  // The cursor rests where the user clicks: the tree's parent may ask for it.
  POINT at{(l.icon.left + l.icon.right) / 2, (l.icon.top + l.icon.bottom) / 2};
  ClientToScreen(tree, &at);
  SetCursorPos(at.x, at.y);
  PostClick(tree, l.icon);
  return true;
}

void RegisterTreeView() { RegisterSystemClass(WC_TREEVIEWW, TreeProc); }

} // namespace kywin::detail
