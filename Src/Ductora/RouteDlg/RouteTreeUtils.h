// Look-ups in a tree view that the route dialogs share: children counted and items found by
// their item data.
#pragma once

#include <windows.h>

#include <commctrl.h>

// The number of direct children of the item; 0 when the tree is not a window or the item
// is null.
int CountTreeChildren(HWND tree, HTREEITEM item);

// The first item whose item data (lParam) is data, or null. The start item must be readable
// (else null). Scope 0: the start item and the siblings after it; 1: the start item's
// children; 2: the children of its children, child by child, ending (null) at the first child
// that has no children of its own; any other scope answers the start item unchecked.
HTREEITEM FindTreeItemByData(HWND tree, HTREEITEM start, LPARAM data, int scope);
