/*
 * Walks a tree view with plain window messages and compares the items' lParam values. The search
 * by scope picks a first item and hands it to one sibling scan, which also copes with a null first
 * item.
 */
#include "RouteDlg/RouteTreeUtils.h"

namespace {

// The result is separate from the data because 0 is a valid lParam: an unreadable item must not
// match a search for 0.
bool ReadData(HWND tree, HTREEITEM item, LPARAM& data) {
  TVITEMW read{};
  read.mask = TVIF_HANDLE | TVIF_PARAM;
  read.hItem = item;
  if (!SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&read)))
    return false;
  data = read.lParam;
  return true;
}

HTREEITEM Next(HWND tree, HTREEITEM item, UINT code) {
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
}

// The item among first and its following siblings that carries data.
HTREEITEM FindAmongSiblings(HWND tree, HTREEITEM first, LPARAM data) {
  for (HTREEITEM item = first; item; item = Next(tree, item, TVGN_NEXT)) {
    LPARAM value = 0;
    if (ReadData(tree, item, value) && value == data)
      return item;
  }
  return nullptr;
}

} // namespace

int CountTreeChildren(HWND tree, HTREEITEM item) {
  if (!IsWindow(tree) || !item)
    return 0;
  int count = 0;
  for (HTREEITEM child = Next(tree, item, TVGN_CHILD); child; child = Next(tree, child, TVGN_NEXT))
    ++count;
  return count;
}

HTREEITEM FindTreeItemByData(HWND tree, HTREEITEM start, LPARAM data, int scope) {
  LPARAM startData = 0;
  // startData is read only to prove that the start item is readable; its value is not used, and
  // this check comes before any scope is looked at.
  if (!IsWindow(tree) || !start || !ReadData(tree, start, startData))
    return nullptr;
  switch (scope) {
  case 0: return FindAmongSiblings(tree, start, data);
  case 1: return FindAmongSiblings(tree, Next(tree, start, TVGN_CHILD), data);
  case 2:
    for (HTREEITEM child = Next(tree, start, TVGN_CHILD); child; child = Next(tree, child, TVGN_NEXT)) {
      const HTREEITEM grandchild = Next(tree, child, TVGN_CHILD);
      if (!grandchild)
        return nullptr;
      if (HTREEITEM found = FindAmongSiblings(tree, grandchild, data))
        return found;
    }
    return nullptr;
  default: return start;
  }
}
