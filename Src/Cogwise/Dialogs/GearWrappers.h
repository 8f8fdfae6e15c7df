// Thin wrappers the gear dialogs call on their controls: each sends one message (or calls one
// function) and answers its result unchanged.
// Our dialogs send the messages themselves; on the real host every gear dialog calls these.
#pragma once

#include <commctrl.h>
#include <windows.h>

namespace gear {

// ---- Combo boxes ----
inline LRESULT ComboAddString(HWND c, const WCHAR* text) {
  // In a sorted combo box the new item need not be the last; take the answered index for
  // ComboSetItemData. A negative answer means nothing was added.
  return ::SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}
// Later items move down by one, so a loop that deletes several should run from the end.
inline LRESULT ComboDeleteString(HWND c, int index) {
  return ::SendMessageW(c, CB_DELETESTRING, static_cast<WPARAM>(index), 0);
}
// Matches the beginning of an item, ignoring case. The search starts behind after and wraps round;
// -1 starts at the first item.
inline LRESULT ComboFindString(HWND c, int after, const WCHAR* text) {
  return ::SendMessageW(c, CB_FINDSTRING, static_cast<WPARAM>(after), reinterpret_cast<LPARAM>(text));
}
// Only a whole item matches here, still ignoring case: "2" does not find "2.5", which
// ComboFindString would.
inline LRESULT ComboFindStringExact(HWND c, int after, const WCHAR* text) {
  return ::SendMessageW(c, CB_FINDSTRINGEXACT, static_cast<WPARAM>(after), reinterpret_cast<LPARAM>(text));
}
inline LRESULT ComboGetCount(HWND c) { return ::SendMessageW(c, CB_GETCOUNT, 0, 0); }
inline LRESULT ComboGetCurSel(HWND c) { return ::SendMessageW(c, CB_GETCURSEL, 0, 0); }
// CB_ERR is -1, so an item whose stored data is -1 cannot be told from a bad index.
inline LRESULT ComboGetItemData(HWND c, int index) {
  return ::SendMessageW(c, CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
}
inline LRESULT ComboResetContent(HWND c) { return ::SendMessageW(c, CB_RESETCONTENT, 0, 0); }
// Index -1 clears the selection and answers CB_ERR although it worked. The parent gets no
// CBN_SELCHANGE, so dependent controls must be updated by the caller.
inline LRESULT ComboSetCurSel(HWND c, int index) {
  return ::SendMessageW(c, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}
inline LRESULT ComboSetItemData(HWND c, int index, LPARAM data) {
  return ::SendMessageW(c, CB_SETITEMDATA, static_cast<WPARAM>(index), data);
}

// ---- Buttons ----
inline LRESULT ButtonGetCheck(HWND b) { return ::SendMessageW(b, BM_GETCHECK, 0, 0); }
inline LRESULT ButtonSetCheck(HWND b, int check) {
  return ::SendMessageW(b, BM_SETCHECK, static_cast<WPARAM>(check), 0);
}

// ---- Edits ----
inline LRESULT EditCanUndo(HWND e) { return ::SendMessageW(e, EM_CANUNDO, 0, 0); }
// Either pointer may be null. The answer packs both positions into 16 bits each, so long texts
// need the pointers.
inline LRESULT EditGetSel(HWND e, DWORD* start, DWORD* end) {
  return ::SendMessageW(e, EM_GETSEL, reinterpret_cast<WPARAM>(start), reinterpret_cast<LPARAM>(end));
}
// The line argument travels as EM_LINELENGTH's character index: the answer is the length of the
// line holding that character.
inline LRESULT EditLineLength(HWND e, int line) {
  return ::SendMessageW(e, EM_LINELENGTH, static_cast<WPARAM>(line), 0);
}
inline LRESULT EditSetReadOnly(HWND e, BOOL readOnly) {
  return ::SendMessageW(e, EM_SETREADONLY, static_cast<WPARAM>(readOnly), 0);
}
inline LRESULT EditUndo(HWND e) { return ::SendMessageW(e, EM_UNDO, 0, 0); }
inline LRESULT EditCut(HWND e) { return ::SendMessageW(e, WM_CUT, 0, 0); }
inline LRESULT EditCopy(HWND e) { return ::SendMessageW(e, WM_COPY, 0, 0); }
inline LRESULT EditPaste(HWND e) { return ::SendMessageW(e, WM_PASTE, 0, 0); }
// Deletes the selection without touching the clipboard, unlike EditCut.
inline LRESULT EditClear(HWND e) { return ::SendMessageW(e, WM_CLEAR, 0, 0); }
// Selects start..end and scrolls the caret into view unless told not to.
inline void EditSetSel(HWND e, int start, int end, bool noScroll = false) {
  ::SendMessageW(e, EM_SETSEL, static_cast<WPARAM>(start), end);
  // EM_SETSEL alone does not scroll. The range 0 to -1 selects the whole text; a start of -1 drops
  // the selection.
  if (!noScroll)
    ::SendMessageW(e, EM_SCROLLCARET, 0, 0);
}

// ---- List views ----
inline LRESULT ListGetExtendedStyle(HWND l) { return ::SendMessageW(l, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0); }
// Only the bits in mask change; a mask of 0 makes style replace all of them. The answer is the
// previous style.
inline LRESULT ListSetExtendedStyle(HWND l, DWORD mask, DWORD style) {
  return ::SendMessageW(l, LVM_SETEXTENDEDLISTVIEWSTYLE, mask, style);
}
inline LRESULT ListDeleteAllItems(HWND l) { return ::SendMessageW(l, LVM_DELETEALLITEMS, 0, 0); }
inline LRESULT ListDeleteItem(HWND l, int item) {
  return ::SendMessageW(l, LVM_DELETEITEM, static_cast<WPARAM>(item), 0);
}
inline LRESULT ListGetItemCount(HWND l) { return ::SendMessageW(l, LVM_GETITEMCOUNT, 0, 0); }
// Start with -1 and feed each answer back in until -1 returns; the item after itself is not
// examined.
inline LRESULT ListGetNextSelected(HWND l, int after) {
  return ::SendMessageW(l, LVM_GETNEXTITEM, static_cast<WPARAM>(after), LVNI_SELECTED);
}
inline LRESULT ListGetSelectedCount(HWND l) { return ::SendMessageW(l, LVM_GETSELECTEDCOUNT, 0, 0); }
// MAKELPARAM keeps the low 16 bits of width, so LVSCW_AUTOSIZE (-1) travels as 0xFFFF.
inline LRESULT ListSetColumnWidth(HWND l, int column, int width) {
  return ::SendMessageW(l, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), MAKELPARAM(width, 0));
}
inline LRESULT ListInsertItem(HWND l, int item, const WCHAR* text, int image) {
  // Zeroing matters: iSubItem must be 0 for an insertion, and only the members named in mask are
  // read. The answered index can differ from item in a sorted list.
  LVITEMW row{};
  row.mask = LVIF_TEXT | LVIF_IMAGE;
  row.iItem = item;
  row.pszText = const_cast<LPWSTR>(text);
  row.iImage = image;
  return ::SendMessageW(l, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&row));
}
inline LRESULT ListSetItemData(HWND l, int item, LPARAM data) {
  LVITEMW row{};
  // With LVIF_PARAM alone the item's text and image stay as they are.
  row.mask = LVIF_PARAM;
  row.iItem = item;
  row.lParam = data;
  return ::SendMessageW(l, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&row));
}

// ---- List boxes ----
inline LRESULT ListBoxGetCurSel(HWND l) { return ::SendMessageW(l, LB_GETCURSEL, 0, 0); }
inline LRESULT ListBoxResetContent(HWND l) { return ::SendMessageW(l, LB_RESETCONTENT, 0, 0); }
// As with combo boxes, -1 clears the selection and answers LB_ERR.
inline LRESULT ListBoxSetCurSel(HWND l, int index) {
  return ::SendMessageW(l, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// ---- Windows and menus ----
inline LRESULT SetIcon(HWND w, HICON icon, BOOL big) {
  // Answers the previous icon. The window does not take ownership, so the icon must outlive its
  // use there.
  return ::SendMessageW(w, WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon));
}
// Null means the window draws with the system font. The font is not the caller's to delete.
inline HFONT GetFont(HWND w) { return reinterpret_cast<HFONT>(::SendMessageW(w, WM_GETFONT, 0, 0)); }
inline LRESULT Send(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendMessageW(w, message, wParam, lParam);
}
// With MF_POPUP in flags, id carries the submenu's handle instead of a command.
inline BOOL MenuAppend(HMENU m, UINT flags, UINT_PTR id, const WCHAR* text) {
  return ::AppendMenuW(m, flags, id, text);
}
// Without MF_BYPOSITION in flags, position is read as the command id of the item to insert before.
inline BOOL MenuInsert(HMENU m, UINT position, UINT flags, UINT_PTR id, const WCHAR* text) {
  return ::InsertMenuW(m, position, flags, id, text);
}
// Answers the item's previous state, or -1 as an unsigned value when there is no such item.
inline UINT MenuEnableItem(HMENU m, UINT item, UINT enable) { return ::EnableMenuItem(m, item, enable); }
// The caller must destroy the popup unless it becomes part of another menu, which then destroys
// it.
inline HMENU MenuCreatePopup() { return ::CreatePopupMenu(); }

// ---- Drawing ----
inline int FrameRectangle(HDC dc, const RECT& r, HBRUSH brush) { return ::FrameRect(dc, &r, brush); }
inline COLORREF TextColor(HDC dc) { return ::GetTextColor(dc); }
inline COLORREF BackgroundColor(HDC dc) { return ::GetBkColor(dc); }
// Each device context needs a ReleaseWindowDC with the same window.
inline HDC WindowDC(HWND w) { return ::GetDC(w); }
inline int ReleaseWindowDC(HWND w, HDC dc) { return ::ReleaseDC(w, dc); }
inline int ImageCount(HIMAGELIST list) { return ImageList_GetImageCount(list); }

} // namespace gear
