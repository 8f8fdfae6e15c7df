/*
 * Extends a report-style list view into an editable grid with a framed current cell, per-column
 * editors, a one-record clipboard and row moves by dragging. The vectors m_attributes,
 * m_linkedData and m_linkedObjects run parallel to the list's rows, and m_editors to its columns,
 * so insertions and deletions must go through the methods here. Input handlers change m_nSelRow
 * and m_nSelCol, then report to the parent window through Notify. Those messages are synchronous,
 * so the parent can change the table before a call returns. An edit runs from BeforeEdit, which
 * records the cell, through OpenEditor to OnEndEditProperty, which stores the result.
 */
#include "TableCtrl.h"

#include <kywin/testing.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

namespace {

constexpr int kCaptionMax = 256; // caption buffers: 255 characters and the terminator
// Size of the buffer for one cell's text while the drag image is drawn.
constexpr int kDragTextMax = 510;
constexpr COLORREF kGridBackground = RGB(240, 240, 240);
constexpr COLORREF kFrameColour = RGB(100, 100, 100);
constexpr int kFrameTopLimit = 16; // a cell whose top is not below this lies under the header

// The context menu is tracked with the grid as its owner, so a chosen entry arrives here as one of
// these ids and the message map passes it to its record handler.
enum : UINT {
  ID_RECORD_ADD = 32775,
  ID_RECORD_DELETE = 32776,
  ID_RECORD_DOWN = 32777,
  ID_RECORD_UP = 32778,
  ID_RECORD_CUT = 32781,
  ID_RECORD_COPY = 32782,
  ID_RECORD_PASTE = 32783,
};

// Return and Delete count only without Ctrl, since OnKeyDown uses Ctrl with them to insert and
// delete records. The range 0x30 to 0x6F takes in digits, letters and the numeric keypad and stops
// just before F1 (0x70); the later ranges are punctuation keys.
bool IsEditingKey(UINT k, bool ctrl) {
  if (k == VK_RETURN || k == VK_DELETE)
    return !ctrl;
  return k == VK_BACK || k == VK_SPACE || (k >= 0x30 && k <= 0x6F) || (k >= 0xBA && k <= 0xC0) ||
         (k >= 0xDB && k <= 0xDE) || k == 0xE2;
}

// std::to_string yields only digits and a minus sign, so widening character by character is exact.
std::u16string Num(long long n) {
  const std::string t = std::to_string(n);
  return std::u16string(t.begin(), t.end());
}

} // namespace

// The reflected entries handle notifications that the list view sends to its parent, so the grid
// answers them itself.
BEGIN_MESSAGE_MAP(CTableCtrl, CListCtrl)
ON_NOTIFY_REFLECT(NM_DBLCLK, OnNotifyLButtonDblClk)
ON_NOTIFY_REFLECT(LVN_BEGINDRAG, OnBeginDrag)
ON_NOTIFY_REFLECT(LVN_COLUMNCLICK, OnColumnClick)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_RBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_KEYDOWN()
ON_WM_VSCROLL()
ON_WM_HSCROLL()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_MESSAGE(WM_TABLE_ENDEDIT, OnEndEditProperty)
ON_COMMAND(ID_RECORD_ADD, OnInsertRecordCmd)
ON_COMMAND(ID_RECORD_DELETE, DeleteRecord)
ON_COMMAND(ID_RECORD_DOWN, OnDownRecord)
ON_COMMAND(ID_RECORD_UP, OnUpRecord)
ON_COMMAND(ID_RECORD_CUT, OnCutRecord)
ON_COMMAND(ID_RECORD_COPY, OnCopyRecord)
ON_COMMAND(ID_RECORD_PASTE, OnPasteRecord)
END_MESSAGE_MAP()

CTableCtrl::CTableCtrl() = default;

CTableCtrl::~CTableCtrl() {
  m_clipboard.reset();
  ReleaseAll();
  // Still set if the grid goes away before OnEndDrag has run.
  if (m_pDragImage) {
    m_pDragImage->DeleteImageList();
    delete m_pDragImage;
    m_pDragImage = nullptr;
  }
  m_imageList.DeleteImageList();
}

void CTableCtrl::ReleaseAll() {
  // The member is emptied before the first Release, so code that runs during a release finds no
  // pointer to an object already given up.
  std::vector<TableLinkedData*> objects;
  objects.swap(m_linkedObjects);
  for (TableLinkedData* o : objects)
    if (o)
      o->Release();
  m_attributes.clear();
  m_linkedData.clear();
}

// Returns only after the parent has handled the message, and gives 0 when there is no window or no
// parent. Callers that go on using a row afterwards must check it again, as DeleteItem and
// MoveRecord do.
LRESULT CTableCtrl::Notify(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND parent = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
  return parent ? ::SendMessageW(parent, message, wParam, lParam) : 0;
}

// The per-row arrays always have the list's row count.
bool CTableCtrl::RowInside(int row) { return row >= 0 && row < static_cast<int>(m_attributes.size()); }
bool CTableCtrl::ColumnInside(int column) { return column >= 0 && column < CountColumns(); }

// ---- Columns ----

void CTableCtrl::SetImageList(unsigned int bitmapId) {
  // Dropping the old list first lets the method be called again with another bitmap.
  m_imageList.DeleteImageList();
  m_imageList.Create(12, 12, ILC_COLOR24 | ILC_MASK, 10, 0);
  CBitmap bitmap;
  // Light grey pixels of the bitmap become transparent. If it does not load, the list is attached
  // without images.
  if (bitmap.LoadBitmap(bitmapId))
    m_imageList.Add(&bitmap, RGB(192, 192, 192));
  CListCtrl::SetImageList(&m_imageList, LVSIL_SMALL);
  CListCtrl::SetImageList(&m_imageList, LVSIL_STATE);
  CListCtrl::SetImageList(&m_imageList, LVSIL_NORMAL);
  if (CHeaderCtrl* header = GetHeaderCtrl())
    ::SendMessageW(header->m_hWnd, HDM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(m_imageList.m_hImageList));
}

// Returns 1 or 0, not the new index. An image of -1 means none, and a null caption becomes an
// empty one. The editor pointer is only stored: the grid never deletes it, so it must outlive its
// use by the column.
int CTableCtrl::InsertColumn(int index, int image, const WCHAR* caption, int width, CInPlaceEdit* editor,
                             unsigned long subItem) {
  LVCOLUMNW column{};
  column.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
  column.fmt = 0;
  CString text(caption ? caption : u"");
  column.pszText = const_cast<LPWSTR>(text.GetString());
  column.cx = width;
  column.iSubItem = static_cast<int>(subItem);
  if (image != -1) {
    column.mask |= LVCF_IMAGE;
    column.iImage = image;
  }
  const int at = CListCtrl::InsertColumn(index, &column);
  if (at < 0)
    return 0;
  // The editor goes in at the index the list reported, not the one asked for, so that m_editors[i]
  // belongs to column i. The clamp keeps the insertion inside the vector: an index of 3 with two
  // editors stored appends at 2.
  m_editors.insert(m_editors.begin() + std::clamp<ptrdiff_t>(at, 0, static_cast<ptrdiff_t>(m_editors.size())), editor);
  return 1;
}

// InsertColumn takes only -1 as "no image", so every negative value is brought to that.
int CTableCtrl::AddColumn(int image, const WCHAR* caption, int width, CInPlaceEdit* editor, unsigned long subItem) {
  return InsertColumn(CountColumns(), image < 0 ? -1 : image, caption, width, editor, subItem);
}

void CTableCtrl::RemoveHeader() {
  // Going from the last column down keeps the indexes of the remaining columns unchanged.
  for (int i = CountColumns() - 1; i >= 0; --i)
    DeleteColumn(i);
  m_editors.clear();
}

void CTableCtrl::SetHeader(COLUMNCAPTION* const captions, int count) {
  for (int i = 0; captions && i < count; ++i)
    AddColumn(captions[i].nImage, captions[i].pszCaption, captions[i].nWidth, captions[i].pEditor, 0);
}

// A non-null caption must have room for 256 characters, since the buffer's size is not passed in.
// On failure image, width and editor are left as they were.
int CTableCtrl::GetColumn(int index, int& image, WCHAR* caption, int& width, CInPlaceEdit*& editor) {
  LVCOLUMNW column{};
  column.mask = LVCF_IMAGE | LVCF_TEXT | LVCF_WIDTH;
  column.pszText = caption;
  column.cchTextMax = caption ? kCaptionMax : 0;
  if (!CListCtrl::GetColumn(index, &column))
    return 0;
  image = column.iImage;
  width = column.cx;
  GetInPlaceEdit(index, editor);
  return 1;
}

int CTableCtrl::GetColumnName(int index, WCHAR* text, int size) {
  LVCOLUMNW column{};
  column.mask = LVCF_TEXT;
  column.pszText = text;
  column.cchTextMax = text ? size : 0;
  return CListCtrl::GetColumn(index, &column) ? 1 : 0;
}

// The first exact match wins, and case counts. Captions are read back with at most 255 characters,
// so a longer name finds nothing and gives -1.
int CTableCtrl::GetColByName(const WCHAR* caption) {
  if (!caption)
    return -1;
  const std::u16string_view wanted(caption);
  for (int i = 0, n = CountColumns(); i < n; ++i) {
    WCHAR buffer[kCaptionMax] = {};
    if (GetColumnName(i, buffer, kCaptionMax) && wanted == std::u16string_view(buffer))
      return i;
  }
  return -1;
}

// Asks the header control, so the count always reflects the live window; without a window or
// header it is 0, and loops over columns do nothing.
int CTableCtrl::CountColumns() {
  HWND header = m_hWnd ? reinterpret_cast<HWND>(::SendMessageW(m_hWnd, LVM_GETHEADER, 0, 0)) : nullptr;
  return header ? static_cast<int>(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
}

// ---- Rows ----

int CTableCtrl::InsertItem(int row, int image, const WCHAR* text) {
  row = std::max(row, 0);
  const int at = image == -1 ? CListCtrl::InsertItem(row, text) : CListCtrl::InsertItem(row, text, image);
  // The parallel entries go in at the index the list returned, which keeps each row's values
  // beside its text.
  if (at >= 0 && at <= static_cast<int>(m_attributes.size())) {
    m_attributes.insert(m_attributes.begin() + at, 0);
    m_linkedData.insert(m_linkedData.begin() + at, 0u);
    m_linkedObjects.insert(m_linkedObjects.begin() + at, nullptr);
  }
  // A column of -1 leaves the current column alone and moves only the row.
  SelectItem(row, -1);
  return at;
}

void CTableCtrl::DeleteItem(int row) {
  // A row outside the table has no entries to remove; the list view would refuse it too.
  if (m_attributes.empty() || row < 0 || row >= static_cast<int>(m_attributes.size()))
    return;
  // The parent hears of the deletion while the row and its values are still complete.
  Notify(WM_TABLE_DELETEITEM, static_cast<WPARAM>(row), static_cast<LPARAM>(m_linkedData[static_cast<size_t>(row)]));
  if (row >= static_cast<int>(m_attributes.size()))
    return; // the parent changed the table meanwhile
  m_attributes.erase(m_attributes.begin() + row);
  m_linkedData.erase(m_linkedData.begin() + row);
  TableLinkedData* object = m_linkedObjects[static_cast<size_t>(row)];
  m_linkedObjects.erase(m_linkedObjects.begin() + row);
  // The pointer has left the vector by now, so the grid no longer refers to the object when its
  // reference is given up.
  if (object)
    object->Release();
  // Rows below the deleted one move up, and the selection follows its record: with row 5 selected,
  // deleting row 2 selects 4. When the selected row itself goes, the index stays and the caller
  // chooses the next one, as DeleteRecord does.
  if (row < m_nSelRow)
    SelectItem(m_nSelRow - 1, -1);
  CListCtrl::DeleteItem(row);
}

// Adds a block of empty rows and returns its first index, or -1 if none was made. When the list
// refuses part way, the rows made so far stay and the first index is still returned, so the result
// does not prove that all count rows exist.
int CTableCtrl::InsertItems(int row, int count, int image) {
  row = std::clamp(row, 0, static_cast<int>(m_attributes.size()));
  // Room for the block at once: a heading of many records grows the list once, not by doubling.
  if (count > 1 && m_hWnd)
    ::SendMessageW(m_hWnd, LVM_SETITEMCOUNT, static_cast<WPARAM>(GetItemCount() + count), 0);
  int made = 0;
  while (made < count) {
    const int at = image == -1 ? CListCtrl::InsertItem(row + made, u"") : CListCtrl::InsertItem(row + made, u"", image);
    if (at != row + made) {
      if (at >= 0)
        CListCtrl::DeleteItem(at); // not where the block goes: the entries would not match
      break;
    }
    ++made;
  }
  if (made == 0)
    return -1;
  const auto at = static_cast<std::ptrdiff_t>(row);
  const auto n = static_cast<size_t>(made);
  // One insertion for the whole block moves the entries behind it once rather than once for each
  // new row.
  m_attributes.insert(m_attributes.begin() + at, n, 0);
  m_linkedData.insert(m_linkedData.begin() + at, n, 0u);
  m_linkedObjects.insert(m_linkedObjects.begin() + at, n, nullptr);
  // Selects the last new row, as a run of single insertions would: three rows at 2 fill 2 to 4 and
  // select 4.
  SelectItem(row + made - 1, -1);
  return row;
}

void CTableCtrl::DeleteItems(int row, int count) {
  const int size = static_cast<int>(m_attributes.size());
  if (row < 0 || row >= size || count <= 0)
    return;
  // Cuts the block at the table's end: with 10 rows, 5 from row 7 become 3.
  count = std::min(count, size - row);
  // Kept from before the loop, because the new selection is worked out from the old row numbers.
  const int selected = m_nSelRow;
  int r = row + count - 1;
  // Working from the bottom up keeps r valid both in the list, which shrinks each turn, and in the
  // vectors, which keep their full size until the loop is over.
  for (; r >= row; --r) {
    Notify(WM_TABLE_DELETEITEM, static_cast<WPARAM>(r), static_cast<LPARAM>(m_linkedData[static_cast<size_t>(r)]));
    // Checks that only this loop has changed the table. For 3 rows from row 2 of 10, five rows lie
    // behind the block, so the list must hold 10 rows at r = 4, 9 at r = 3 and 8 at r = 2.
    if (static_cast<int>(m_attributes.size()) != size || GetItemCount() != r + 1 + (size - row - count))
      break; // the parent changed the table meanwhile: the rest row by row
    // The slot is nulled as the object is taken, so its reference cannot be released a second
    // time.
    if (TableLinkedData* object = std::exchange(m_linkedObjects[static_cast<size_t>(r)], nullptr))
      object->Release();
    CListCtrl::DeleteItem(r);
  }
  // Rows r + 1 … row + count - 1 are gone from the list.
  const auto first = static_cast<std::ptrdiff_t>(r + 1), last = static_cast<std::ptrdiff_t>(row + count);
  // With rows 2 to 4 gone, a selection of 7 becomes 4, a selection of 3 or 4 becomes 2, and
  // anything up to 2 stays.
  if (first < last) {
    m_attributes.erase(m_attributes.begin() + first, m_attributes.begin() + last);
    m_linkedData.erase(m_linkedData.begin() + first, m_linkedData.begin() + last);
    m_linkedObjects.erase(m_linkedObjects.begin() + first, m_linkedObjects.begin() + last);
    const int gone = static_cast<int>(last - first);
    if (selected >= static_cast<int>(last))
      SelectItem(selected - gone, -1);
    else if (selected > static_cast<int>(first))
      SelectItem(static_cast<int>(first), -1);
  }
  // DeleteItem needs list and vectors in step, so the remaining rows are deleted only if their
  // counts agree again.
  if (r >= row && static_cast<int>(m_attributes.size()) == GetItemCount())
    for (; r >= row; --r)
      DeleteItem(r);
}

int CTableCtrl::SetItemImage(int row, int image) {
  LVITEMW item{};
  item.mask = LVIF_IMAGE;
  item.iItem = row;
  item.iImage = image;
  return SetItem(&item) ? 1 : 0;
}

// Gives -1 when the row cannot be read.
int CTableCtrl::GetItemImage(int row) {
  LVITEMW item{};
  item.mask = LVIF_IMAGE;
  item.iItem = row;
  item.iImage = -1;
  return GetItem(&item) ? item.iImage : -1;
}

void CTableCtrl::SetDefaultRecordImage(int image) { m_nDefaultRecordImage = image; }
// This is the row count at which OnInsertRecord refuses another record. A negative limit turns
// into a very large unsigned number and so in practice sets no bound.
void CTableCtrl::SetLengthLimit(int limit) { m_nLengthLimit = static_cast<unsigned int>(limit); }
unsigned int CTableCtrl::GetLengthLimit() { return m_nLengthLimit; }

// ---- Current cell and frame ----

void CTableCtrl::InvalidateFrame(int row, int column) {
  CRect r;
  if (!RowInside(row) || !ColumnInside(column) || !GetSubItemRect(row, column, r))
    return;
  r.left += 1; // the frame's rectangle (GetDrawBoundingRect), one pixel out at left and top
  r.right += 1;
  // A cell at left 10, top 20, right 110, bottom 40 gives 10, 19, 111, 40.
  r.left -= 1;
  r.top -= 1;
  InvalidateRect(&r, TRUE);
}

// Makes a cell current; a column of -1 keeps the column. A row beyond the table is stored too, and
// the result tells whether the pair names a real cell: 1 if so, otherwise 0.
int CTableCtrl::SelectItem(int row, int column) {
  row = std::max(row, -1);
  column = std::max(column, -1);
  // Invalidating the old frame erases it and also brings on the WM_PAINT after which DrawFrame
  // draws the new one. The frame cell is stored apart from the selection because OnKeyDown has
  // already changed the selection when it calls here.
  if (m_nFrameRow >= 0 && m_nFrameCol >= 0)
    InvalidateFrame(m_nFrameRow, m_nFrameCol);
  m_nSelRow = row;
  if (column >= 0)
    m_nSelCol = column;
  if (RowInside(m_nSelRow) && ColumnInside(m_nSelCol)) {
    m_nFrameRow = m_nSelRow;
    m_nFrameCol = m_nSelCol;
    return 1;
  }
  return 0;
}

int CTableCtrl::GetSelectedItem() {
  // A selection at or beyond the row count names no row.
  if (m_nSelRow >= GetItemCount())
    m_nSelRow = -1;
  return m_nSelRow;
}

// Hands out the stored values as they are; unlike GetSelectedItem it does not check the row
// against the row count.
void CTableCtrl::GetSelectedCell(int& row, int& column) {
  row = m_nSelRow;
  column = m_nSelCol;
}

int CTableCtrl::GetSubItemRect(int row, int column, CRect& rect) {
  if (!CListCtrl::GetSubItemRect(row, column, LVIR_BOUNDS, rect))
    return 0;
  // For column 0 the list view reports the bounds of the whole row, so the right edge is set from
  // the column's width.
  if (column == 0)
    rect.right = rect.left + GetColumnWidth(0);
  return 1;
}

int CTableCtrl::GetDrawBoundingRect(CRect& rect, int row, int column) {
  if (!RowInside(row) || !ColumnInside(column))
    return 0;
  if (!GetSubItemRect(row, column, rect))
    return 0;
  rect.left += 1;
  rect.right += 1;
  // A top of 16 gives 0 and 17 gives 1. The rectangle is filled in either case.
  return rect.top > kFrameTopLimit ? 1 : 0;
}

void CTableCtrl::DrawFrame() {
  CRect r;
  if (!m_bFrameShown || !GetDrawBoundingRect(r, m_nSelRow, m_nSelCol))
    return;
  r.top += 1;
  // A client DC is not clipped to the area being repainted, so the whole frame appears even if
  // only the old cell was invalid.
  CClientDC dc(this);
  CPen pen(PS_DASH, 2, kFrameColour);
  CPen* oldPen = dc.SelectObject(&pen);
  // The empty brush leaves the cell's content visible inside the frame.
  CGdiObject* oldBrush = dc.SelectStockObject(NULL_BRUSH);
  dc.Rectangle(&r);
  // Both old objects go back into the DC so that the pen is no longer selected when it is
  // destroyed.
  if (oldBrush)
    dc.SelectObject(oldBrush->m_hObject);
  dc.SelectObject(oldPen);
}

// ---- Per-row values ----

unsigned char CTableCtrl::GetRecordAttributes(int row) {
  return row >= 0 && row < static_cast<int>(m_attributes.size()) ? m_attributes[static_cast<size_t>(row)] : 0;
}

void CTableCtrl::SetRecordAttributes(int row, unsigned char bits) {
  if (row >= 0 && row < static_cast<int>(m_attributes.size()))
    m_attributes[static_cast<size_t>(row)] = bits;
}

unsigned int CTableCtrl::GetRecordLinkedData(int row) {
  return row >= 0 && row < static_cast<int>(m_linkedData.size()) ? m_linkedData[static_cast<size_t>(row)] : 0;
}

// The pointer is lent without adding a reference, so it may be used only as long as something
// still holds the object.
TableLinkedData* CTableCtrl::GetRecordLinkedLargeData(int row) {
  return row >= 0 && row < static_cast<int>(m_linkedObjects.size()) ? m_linkedObjects[static_cast<size_t>(row)]
                                                                    : nullptr;
}

// Takes over one reference from the caller: the count is not raised here, and the grid releases it
// when the row is deleted or gets another object. Setting the same object again changes no count.
void CTableCtrl::SetRecordLinkedData(int row, unsigned int value, TableLinkedData* object) {
  if (row < 0 || row >= static_cast<int>(m_linkedObjects.size()))
    return;
  m_linkedData[static_cast<size_t>(row)] = value;
  // The grid held one reference of the object it replaces.
  TableLinkedData* old = m_linkedObjects[static_cast<size_t>(row)];
  m_linkedObjects[static_cast<size_t>(row)] = object;
  if (old && old != object)
    old->Release();
}

void CTableCtrl::SetInPlaceEdit(int column, CInPlaceEdit* editor) {
  if (column >= 0 && column < static_cast<int>(m_editors.size()))
    m_editors[static_cast<size_t>(column)] = editor;
}

void CTableCtrl::GetInPlaceEdit(int column, CInPlaceEdit*& editor) {
  editor =
      column >= 0 && column < static_cast<int>(m_editors.size()) ? m_editors[static_cast<size_t>(column)] : nullptr;
}

// ---- Record operations ----

int CTableCtrl::ClipboardIsEmpty() { return m_clipboard ? 0 : 1; }

void CTableCtrl::CutRecord(int row) {
  if (!RowInside(row))
    return;
  // The copy must come first, since it reads the row that is then deleted.
  CopyRecord(row);
  DeleteItem(row);
}

// Keeps the texts, the image and the linked number. Attributes, item data and the linked object
// are not copied, so a pasted record starts without them.
void CTableCtrl::CopyRecord(int row) {
  if (!RowInside(row))
    return;
  std::vector<CString> texts;
  const int columns = CountColumns();
  texts.reserve(static_cast<size_t>(columns));
  for (int c = 0; c < columns; ++c)
    texts.push_back(GetItemText(row, c));
  m_clipboard = std::move(texts);
  m_nClipboardImage = GetItemImage(row);
  m_nClipboardLinked = GetRecordLinkedData(row);
}

void CTableCtrl::PasteRecord(int row) {
  if (!m_clipboard)
    return;
  // The record goes in before the given row. An empty table has no such row, so there any value is
  // taken as 0.
  if (GetItemCount() == 0)
    row = 0;
  else if (!RowInside(row))
    return;
  const std::vector<CString> texts = *m_clipboard; // the parent may copy again meanwhile
  if (InsertItem(row, m_nClipboardImage, u"") < 0)
    return;
  for (size_t c = 0; c < texts.size(); ++c)
    SetItemText(row, static_cast<int>(c), texts[c]);
  // With no object given, the clipboard needs no reference of its own and outlasts the copied row.
  SetRecordLinkedData(row, m_nClipboardLinked, nullptr);
}

// Exchanges everything two rows hold while the rows stay in place, and refuses with 0 if they are
// the same, outside the table or marked fixed. The selection is left to the caller.
int CTableCtrl::SwapRecords(int a, int b) {
  if (a == b || !RowInside(a) || !RowInside(b) || (GetRecordAttributes(a) & RECATTR_FIXED) ||
      (GetRecordAttributes(b) & RECATTR_FIXED))
    return 0;
  const int imageA = GetItemImage(a), imageB = GetItemImage(b);
  SetItemImage(a, imageB);
  SetItemImage(b, imageA);
  const DWORD_PTR dataA = GetItemData(a), dataB = GetItemData(b);
  SetItemData(a, dataB);
  SetItemData(b, dataA);
  for (int c = 0, n = CountColumns(); c < n; ++c) {
    // Both texts are read before either is written, or the first write would destroy one of them.
    const CString textA = GetItemText(a, c), textB = GetItemText(b, c);
    SetItemText(a, c, textB);
    SetItemText(b, c, textA);
  }
  std::swap(m_attributes[static_cast<size_t>(a)], m_attributes[static_cast<size_t>(b)]);
  std::swap(m_linkedData[static_cast<size_t>(a)], m_linkedData[static_cast<size_t>(b)]);
  // Each object is still held by exactly one row, so no reference count changes.
  std::swap(m_linkedObjects[static_cast<size_t>(a)], m_linkedObjects[static_cast<size_t>(b)]);
  return 1;
}

// Inserts a copy at the destination and then deletes the source. Only the target's fixed mark is
// tested here; OnBeginDrag tests the dragged row's. The parent gets WM_TABLE_MOVERECORD first and
// later WM_TABLE_DELETEITEM for the old row.
void CTableCtrl::MoveRecord(int from, int to, int before) {
  if (!RowInside(from) || !RowInside(to) || (GetRecordAttributes(to) & RECATTR_FIXED))
    return;
  // The insertion index, counted before the source is removed: dropping on the lower half of row 5
  // gives 6. If it equals the source, the record is already there.
  const int d = before ? to : to + 1;
  if (d == from)
    return;
  Notify(WM_TABLE_MOVERECORD, static_cast<WPARAM>(from), static_cast<LPARAM>(d));
  if (!RowInside(from))
    return; // the parent changed the table meanwhile
  const int image = GetItemImage(from);
  // InsertItem reads -1 as a call without an image; -2 is the list view's own value for an item
  // that has none.
  if (InsertItem(d, image < 0 ? -2 : image, u"") < 0)
    return;
  // An insertion at or above the source pushes it down by one. Moving 5 before 2 gives d = 2 and s
  // = 6; moving 2 behind 5 gives d = 6 and s = 2.
  const int s = d < from ? from + 1 : from;
  SetItemData(d, GetItemData(s));
  m_attributes[static_cast<size_t>(d)] = m_attributes[static_cast<size_t>(s)];
  TableLinkedData* object = m_linkedObjects[static_cast<size_t>(s)];
  // Two rows hold the object until the source is deleted, and that deletion releases one reference
  // again.
  if (object)
    ++object->m_nRefCount;
  m_linkedObjects[static_cast<size_t>(d)] = object;
  m_linkedData[static_cast<size_t>(d)] = m_linkedData[static_cast<size_t>(s)];
  for (int c = 0, n = CountColumns(); c < n; ++c)
    SetItemText(d, c, GetItemText(s, c));
  // Selecting the copy first lets DeleteItem correct the index: with d = 6 and s = 2 the selection
  // ends at 5, where the record then is.
  SelectItem(d, -1);
  DeleteItem(s);
}

// Accepts every drop place; OnMouseMove chooses the drag cursor by the answer.
int CTableCtrl::CanMove(int, int, int) { return 1; }

// Puts the new row above or below the selection and selects it. With row 3 selected it goes in at
// 3 or 4; without a selection it goes in at 0.
int CTableCtrl::InsertRecord(int before) {
  const int s = GetSelectedItem();
  int at = s < 0 ? 0 : (before ? s : s + 1);
  at = std::min(at, GetItemCount());
  const int row = InsertItem(at, m_nDefaultRecordImage, u"");
  if (row < 0)
    return -1;
  for (int c = 0, n = CountColumns(); c < n; ++c)
    SetItemText(row, c, u"");
  SelectItem(row, -1);
  return row;
}

int CTableCtrl::RecordAction(int row, int column, int) {
  Notify(WM_TABLE_RECORDACTION, static_cast<WPARAM>(row), static_cast<LPARAM>(column));
  // A result of 0 lets OnNotifyLButtonDblClk go on towards editing; anything else would end the
  // double-click there.
  return 0;
}

// The parent refuses an edit by writing 0 through the pointer, which is valid only during the
// message. Row and column share one parameter: row 3, column 2 is sent as 196610.
int CTableCtrl::BeforeEdit(int row, int column) {
  int allow = 1;
  Notify(WM_TABLE_BEFOREEDIT, static_cast<WPARAM>(row * 65536 + column), reinterpret_cast<LPARAM>(&allow));
  // The edited cell is stored apart from the selection, so the result reaches the right cell even
  // if the selection moves meanwhile.
  m_nEditRow = row;
  m_nEditCol = column;
  return allow;
}

void CTableCtrl::AfterEdit(int row, int column) {
  Notify(WM_TABLE_AFTEREDIT, static_cast<WPARAM>(row), static_cast<LPARAM>(column));
}

void CTableCtrl::DrawItem(LPDRAWITEMSTRUCT) {}

void CTableCtrl::Finish() {}

void CTableCtrl::OnCutRecord() {
  // An open editor ends when it loses the focus, so it can still report while its row exists.
  SetFocus();
  CutRecord(GetSelectedItem());
  Notify(WM_TABLE_SELCHANGE);
}

void CTableCtrl::OnCopyRecord() {
  SetFocus();
  CopyRecord(GetSelectedItem());
  Notify(WM_TABLE_SELCHANGE);
}

void CTableCtrl::OnPasteRecord() {
  SetFocus();
  PasteRecord(GetSelectedItem());
  Notify(WM_TABLE_SELCHANGE);
}

int CTableCtrl::OnInsertRecord() {
  // With a limit of 10, a table of 10 rows takes no more: the call returns -1 and the parent is
  // not told.
  if (static_cast<unsigned int>(GetItemCount()) >= m_nLengthLimit)
    return -1;
  SetFocus();
  const int row = InsertRecord(0);
  if (row < 0)
    return -1;
  Notify(WM_TABLE_RECORDINSERTED, static_cast<WPARAM>(row));
  Notify(WM_TABLE_SELCHANGE);
  return row;
}

void CTableCtrl::OnInsertRecordCmd() { OnInsertRecord(); }

void CTableCtrl::DeleteRecord() {
  SetFocus();
  const int r = GetSelectedItem();
  if (RowInside(r)) {
    DeleteItem(r);
    // The row that moved up into the gap becomes current. If the last row went, the one above it
    // does, and after the only row the selection is -1.
    if (r >= GetItemCount())
      SelectItem(r - 1, -1);
    else
      SelectItem(r, -1);
  }
  Notify(WM_TABLE_SELCHANGE);
}

void CTableCtrl::OnUpRecord() {
  SetFocus();
  const int s = GetSelectedItem();
  // At the top (or with no row) the selection stays where it is.
  if (s > 0 && RowInside(s)) {
    SwapRecords(s - 1, s);
    SelectItem(s - 1, -1);
  }
  Notify(WM_TABLE_SELCHANGE);
}

void CTableCtrl::OnDownRecord() {
  SetFocus();
  const int s = GetSelectedItem();
  if (s >= 0 && s + 1 < GetItemCount()) {
    SwapRecords(s, s + 1);
    SelectItem(s + 1, -1);
  }
  Notify(WM_TABLE_SELCHANGE);
}

// ---- Editing ----

void CTableCtrl::OpenEditor(int key) {
  CInPlaceEdit* editor = nullptr;
  // The cell comes from BeforeEdit, which must therefore run first.
  GetInPlaceEdit(m_nEditCol, editor);
  if (!editor)
    return;
  InvalidateFrame(m_nSelRow, m_nSelCol);
  // Keeps DrawFrame from painting over the open editor; OnEndEditProperty turns the frame on
  // again.
  m_bFrameShown = 0;
  CRect cell;
  GetSubItemRect(m_nEditRow, m_nEditCol, cell);
  cell.right -= 1;
  cell.bottom -= 1;
  const CString text = GetItemText(m_nEditRow, m_nEditCol);
  // Set before Create because an editor may finish inside that call; OnEndEditProperty then clears
  // the flag, and the test below does not store a window for an editor that has ended.
  m_bEditorOpen = true;
  m_hEditorWnd = nullptr;
  // The item data goes in as the editor's value and comes back from GetResult in
  // OnEndEditProperty. A key of 0 means that no typed key opened the editor.
  editor->Create(this, &cell, text.GetString(), static_cast<int>(GetItemData(m_nEditRow)), key);
  HWND focus = ::GetFocus();
  // The editor's window is recognised as a child of the grid that has the focus. An editor without
  // one leaves the handle null, and OnDestroy then sends it nothing.
  if (m_bEditorOpen && focus && focus != m_hWnd && ::IsChild(m_hWnd, focus))
    m_hEditorWnd = focus;
}

LRESULT CTableCtrl::OnEndEditProperty(WPARAM code, LPARAM text) {
  m_bEditorOpen = false;
  m_hEditorWnd = nullptr;
  CInPlaceEdit* editor = nullptr;
  GetInPlaceEdit(m_nEditCol, editor);
  const int end = static_cast<int>(code);
  // Any other code leaves text, item data and selection unchanged.
  if (end == EDITEND_OK || end == EDITEND_NEXT || end == EDITEND_PREV) {
    if (RowInside(m_nEditRow) && ColumnInside(m_nEditCol)) {
      SetItemText(m_nEditRow, m_nEditCol, text ? reinterpret_cast<const WCHAR*>(text) : u"");
      if (editor)
        SetItemData(m_nEditRow, editor->GetResult(nullptr, nullptr, nullptr));
    }
    // The selection moves one column and stops at the first or last; it does not wrap into another
    // row.
    if (end == EDITEND_NEXT && m_nSelCol < CountColumns() - 1)
      ++m_nSelCol;
    if (end == EDITEND_PREV && m_nSelCol > 0)
      --m_nSelCol;
    if (end != EDITEND_OK)
      SelectItem(m_nSelRow, m_nSelCol);
  }
  m_bFrameShown = 1;
  // Sent for every end code, and for the cell that was edited rather than the one now selected.
  AfterEdit(m_nEditRow, m_nEditCol);
  return 0;
}

// ---- Keyboard ----

BOOL CTableCtrl::PreTranslateMessage(MSG* pMsg) {
  // Return is dispatched straight to the grid, so a surrounding dialog cannot take it for its
  // default button. TRUE marks the message as already handled.
  if (pMsg && pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN && pMsg->hwnd == m_hWnd) {
    ::TranslateMessage(pMsg);
    ::DispatchMessageW(pMsg);
    return TRUE;
  }
  return CListCtrl::PreTranslateMessage(pMsg);
}

void CTableCtrl::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  const bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
  const bool shift = ::GetKeyState(VK_SHIFT) < 0;
  const int columns = CountColumns();
  CRect client;
  GetClientRect(&client);
  if ((nChar == VK_TAB && !shift) || nChar == VK_RIGHT) {
    if (m_nSelCol < columns - 1) {
      ++m_nSelCol;
      CRect cell;
      // Scrolls just far enough to show the cell's right edge: 520 in a client area 500 wide
      // scrolls by 20.
      if (RowInside(m_nSelRow) && GetSubItemRect(m_nSelRow, m_nSelCol, cell) && cell.right >= client.right)
        Scroll(CSize(cell.right - client.right, 0));
    }
  } else if ((nChar == VK_TAB && shift) || nChar == VK_LEFT) {
    if (m_nSelCol > 0) {
      --m_nSelCol;
      CRect cell;
      // A left edge at -30 scrolls by -31, which leaves one pixel before the cell.
      if (RowInside(m_nSelRow) && GetSubItemRect(m_nSelRow, m_nSelCol, cell) && cell.left <= 0)
        Scroll(CSize(cell.left - 1, 0));
    }
  } else if (nChar == VK_UP) {
    if (m_nSelRow > 0)
      --m_nSelRow;
  } else if (nChar == VK_DOWN) {
    if (m_nSelRow < GetItemCount() - 1)
      ++m_nSelRow;
  } else if (ctrl && nChar == VK_RETURN) {
    OnInsertRecord();
    Notify(WM_TABLE_SELCHANGE);
    return;
  } else if (ctrl && nChar == VK_DELETE) {
    DeleteRecord();
    Notify(WM_TABLE_SELCHANGE);
    return;
  } else if (IsEditingKey(nChar, ctrl) && RowInside(m_nSelRow)) {
    const unsigned char attributes = GetRecordAttributes(m_nSelRow);
    // A row with this attribute never opens an editor from the keyboard: four keys trigger its
    // action and the other editing keys are swallowed.
    if (attributes & RECATTR_ACTION) {
      if (nChar == VK_RETURN || nChar == VK_SPACE || nChar == VK_ADD || nChar == VK_SUBTRACT)
        RecordAction(m_nSelRow, -1, static_cast<int>(nChar));
      return;
    }
    if ((attributes & RECATTR_READONLY) || !ColumnInside(m_nSelCol))
      return;
    CInPlaceEdit* editor = nullptr;
    if (BeforeEdit(m_nSelRow, m_nSelCol)) {
      GetInPlaceEdit(m_nEditCol, editor);
      if (editor)
        OpenEditor(nChar == VK_RETURN ? 0 : static_cast<int>(nChar));
    }
    return;
  }
  // In report view the list scrolls sideways by itself on these two keys, which would add to the
  // scrolling done above.
  if (nChar != VK_LEFT && nChar != VK_RIGHT)
    CListCtrl::OnKeyDown(nChar, nRepCnt, nFlags);
  if (!m_hWnd)
    return;
  // The branches above changed only the selection members; this call erases the frame at its old
  // cell, and the parent is then told.
  SelectItem(m_nSelRow, m_nSelCol);
  Notify(WM_TABLE_SELCHANGE);
}

// ---- Mouse ----

int CTableCtrl::getCellFromPoint(CPoint point, int& row, int& column) {
  LVHITTESTINFO hit{};
  hit.pt = point;
  SubItemHitTest(&hit);
  // A point outside the rows gives -1 for both values and a result of 0.
  row = hit.iItem >= 0 ? hit.iItem : -1;
  column = hit.iItem >= 0 ? hit.iSubItem : -1;
  return row >= 0 && column >= 0 ? 1 : 0;
}

void CTableCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
  CListCtrl::OnLButtonDown(nFlags, point);
  // The base handler can send notifications to the parent, so the window is checked again before
  // it is used.
  if (!m_hWnd)
    return;
  SetFocus();
  int row = -1, column = -1;
  if (!getCellFromPoint(point, row, column))
    return;
  // In such a row a click in the first column runs the action and keeps the current column; a
  // click elsewhere just selects the cell.
  if ((GetRecordAttributes(row) & RECATTR_ACTION) && column == 0) {
    SelectItem(row, -1);
    RecordAction(row, -1, -1);
  } else {
    SelectItem(row, column);
  }
  Notify(WM_TABLE_SELCHANGE);
}

void CTableCtrl::OnNotifyLButtonDblClk(NMHDR*, LRESULT* pResult) {
  if (pResult)
    *pResult = 0;
  // Works on the current cell, which the first click of the pair has selected, not on the
  // pointer's position.
  const int row = m_nSelRow, column = m_nSelCol;
  if (!RowInside(row))
    return;
  const unsigned char attributes = GetRecordAttributes(row);
  if ((attributes & RECATTR_ACTION) && RecordAction(row, column, -1))
    return;
  if (attributes & RECATTR_READONLY)
    return;
  if (!ColumnInside(column))
    return;
  CInPlaceEdit* editor = nullptr;
  if (BeforeEdit(row, column)) {
    GetInPlaceEdit(m_nEditCol, editor);
    if (editor)
      OpenEditor(0);
  }
}

void CTableCtrl::OnRButtonDown(UINT nFlags, CPoint point) {
  // The right button cancels a drag in progress before anything else happens.
  OnEndDrag(point, 1);
  SetFocus();
  CListCtrl::OnRButtonDown(nFlags, point);
  if (!m_hWnd)
    return;
  int row = -1, column = -1;
  if (!getCellFromPoint(point, row, column))
    return;
  SelectItem(row, column);
  Notify(WM_TABLE_SELCHANGE);
  CWnd* parent = m_hWnd ? GetParent() : nullptr;
  CMenu* menu = parent ? parent->GetMenu() : nullptr;
  // The second submenu of the parent window's menu bar serves as the context menu; without it the
  // click only selects.
  CMenu* popup = menu ? menu->GetSubMenu(1) : nullptr;
  if (popup) {
    CPoint screen = point;
    ClientToScreen(&screen);
    popup->TrackPopupMenu(TPM_RIGHTBUTTON, screen.x, screen.y, this);
  }
}

void CTableCtrl::OnLButtonUp(UINT nFlags, CPoint point) {
  OnEndDrag(point, 0);
  CListCtrl::OnLButtonUp(nFlags, point);
  if (m_hWnd)
    Notify(WM_TABLE_SELCHANGE);
}

void CTableCtrl::OnColumnClick(NMHDR*, LRESULT* pResult) {
  // Clicking a header changes nothing, so the row order stays that of the per-row vectors.
  if (pResult)
    *pResult = 0;
}

void CTableCtrl::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  SetFocus(); // an open editor loses the focus and ends
  CListCtrl::OnVScroll(nSBCode, nPos, pScrollBar);
}

void CTableCtrl::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  SetFocus();
  CListCtrl::OnHScroll(nSBCode, nPos, pScrollBar);
}

void CTableCtrl::OnClose() { CListCtrl::OnClose(); }

void CTableCtrl::OnDestroy() {
  // An editor still open ends now, as a focus loss, while the grid can still take its report
  // (the focus itself is already gone with the window).
  if (m_bEditorOpen && m_hEditorWnd && ::IsWindow(m_hEditorWnd))
    ::SendMessageW(m_hEditorWnd, WM_KILLFOCUS, reinterpret_cast<WPARAM>(m_hWnd), 0);
  m_bEditorOpen = false;
  m_hEditorWnd = nullptr;
  // Cancelling removes the drag image and the capture without moving a record.
  if (m_bDragging)
    OnEndDrag(CPoint(-1, -1), 1);
  Finish();
  CListCtrl::OnDestroy();
}

// ---- Drag and drop ----

int CTableCtrl::UpperHalf(int row, CPoint point) {
  CRect r;
  if (!GetItemRect(row, &r, LVIR_BOUNDS))
    return 0;
  // A row with top 40 and height 17 is divided at 48: y = 47 is in the upper half and 48 in the
  // lower.
  return point.y < r.top + r.Height() / 2 ? 1 : 0;
}

// Draws the row's texts and icon into a bitmap and makes it a one-image list. The previous image
// must already be gone: OnEndDrag deletes it, and OnBeginDrag does not start a second drag while
// one runs.
void CTableCtrl::MakeDragImage(int row) {
  CRect bounds;
  GetItemRect(row, &bounds, LVIR_BOUNDS);
  const int width = std::max(1, static_cast<int>(bounds.Width()));
  const int height = std::max(1, static_cast<int>(bounds.Height()) - 1);
  const COLORREF background = GetBkColor();
  m_pDragImage = new CImageList;
  m_pDragImage->Create(width, height, ILC_COLORDDB | ILC_MASK, 1, 0);
  CClientDC dc(this);
  CDC memory;
  memory.CreateCompatibleDC(&dc);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(&dc, width, height);
  CBitmap* oldBitmap = memory.SelectObject(&bitmap);
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(GetFontHandle());
  HGDIOBJ oldFont = font ? memory.SelectObject(font) : nullptr;
  memory.FillSolidRect(0, 0, width, height, background);
  memory.SetTextColor(::GetSysColor(COLOR_WINDOWTEXT));
  memory.SetBkColor(background);
  for (int c = 0, n = CountColumns(); c < n; ++c) {
    WCHAR text[kDragTextMax] = {};
    GetItemText(row, c, text, kDragTextMax - 1);
    CRect label;
    if (c == 0)
      GetItemRect(row, &label, LVIR_LABEL);
    else
      CListCtrl::GetSubItemRect(row, c, LVIR_LABEL, label);
    // Turns client coordinates into bitmap coordinates: in a row whose top is 60, a label at 60 is
    // drawn at 0.
    label.OffsetRect(-bounds.left, -bounds.top);
    label.left += 2;
    label.right -= 2;
    memory.DrawText(text, -1, &label, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    if (c == 0) {
      LVITEMW item{};
      item.mask = LVIF_IMAGE | LVIF_STATE;
      item.iItem = row;
      item.stateMask = LVIS_OVERLAYMASK;
      CImageList* small = GetImageList(LVSIL_SMALL);
      if (GetItem(&item) && item.iImage >= 0 && small) {
        CRect icon;
        GetItemRect(row, &icon, LVIR_ICON);
        ::ImageList_Draw(small->m_hImageList, item.iImage, memory.m_hDC, icon.left - bounds.left + 1,
                         icon.top - bounds.top + 1, ILD_TRANSPARENT | (item.state & LVIS_OVERLAYMASK));
      }
    }
  }
  if (oldFont)
    memory.SelectObject(oldFont);
  // The bitmap has to leave the memory DC before the image list can read it.
  memory.SelectObject(oldBitmap);
  // The background colour acts as the mask, so only texts and icon are visible while dragging.
  m_pDragImage->Add(&bitmap, background);
}

void CTableCtrl::OnBeginDrag(NMHDR* pNMHDR, LRESULT* pResult) {
  const auto* nm = reinterpret_cast<NMLISTVIEW*>(pNMHDR);
  const int row = nm ? nm->iItem : -1;
  if (!RowInside(row) || (GetRecordAttributes(row) & RECATTR_FIXED) || m_bDragging)
    return;
  if (pResult)
    *pResult = 0;
  m_bDragging = 1;
  SetFocus();
  InvalidateFrame(m_nSelRow, m_nSelCol);
  m_bFrameShown = 0;
  // Repaints at once, so the frame is gone from the screen before the drag image is laid over the
  // window.
  UpdateWindow();
  m_nDragRow = row;
  MakeDragImage(row);
  CRect bounds;
  GetItemRect(row, &bounds, LVIR_BOUNDS);
  // The pointer's distance from the row's corner; OnMouseMove subtracts it so the image stays
  // under the pointer where it was gripped. A grip at (130, 65) in a row starting at (0, 60) gives
  // (130, 5).
  m_dragOffset = CPoint(nm->ptAction.x - bounds.left, nm->ptAction.y - bounds.top);
  m_pDragImage->BeginDrag(0, CPoint(0, 0));
  CImageList::DragEnter(this, bounds.TopLeft());
  // With the capture, moves and the button's release still reach the grid when the pointer is
  // outside it.
  CListCtrl::SetCapture();
}

void CTableCtrl::OnMouseMove(UINT nFlags, CPoint point) {
  CListCtrl::OnMouseMove(nFlags, point);
  if (!m_bDragging || !m_hWnd)
    return;
  SetCallbackMask(LVIS_FOCUSED | LVIS_SELECTED);
  CImageList::DragMove(CPoint(point.x - m_dragOffset.x, point.y - m_dragOffset.y));
  int row = -1, column = -1;
  const bool over = getCellFromPoint(point, row, column) != 0;
  // UpperHalf is asked only when the pointer is over a cell, so it gets a real row.
  const bool allowed = over && CanMove(m_nDragRow, row, UpperHalf(row, point));
  ::SetCursor(::LoadCursorW(nullptr, allowed ? IDC_ARROW : IDC_NO));
}

// Also called on button events without a drag, when it only turns the frame on. Otherwise it takes
// down the image and, unless cancelled, moves the record to the row under the pointer.
void CTableCtrl::OnEndDrag(CPoint point, int cancel) {
  m_bFrameShown = 1;
  if (!m_bDragging)
    return;
  // Cleared first, so a nested call during the steps below returns at the test above.
  m_bDragging = 0;
  ::ReleaseCapture();
  // The drag image has to leave the window before MoveRecord changes and repaints rows.
  CImageList::DragLeave(this);
  CImageList::EndDrag();
  if (m_pDragImage) {
    m_pDragImage->DeleteImageList();
    delete m_pDragImage;
    m_pDragImage = nullptr;
  }
  int row = -1, column = -1;
  if (cancel || !getCellFromPoint(point, row, column) || row == m_nDragRow)
    return;
  MoveRecord(m_nDragRow, row, UpperHalf(row, point));
}

// ---- Window ----

void CTableCtrl::PreSubclassWindow() {
  CListCtrl::PreSubclassWindow();
  ::SendMessageW(m_hWnd, LVM_SETEXTENDEDLISTVIEWSTYLE, 0xFFFFFFFF, LVS_EX_FULLROWSELECT);
  // The list view then does not store these two states itself; the grid keeps its own current cell
  // and marks it with the frame.
  SetCallbackMask(LVIS_FOCUSED | LVIS_SELECTED);
  SetBkColor(kGridBackground);
}

LRESULT CTableCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The parameter is a pointer to a string in this process, and Dump appends to it.
  if (message == kywin::WM_KY_DUMP) {
    if (lParam)
      Dump(*reinterpret_cast<std::u16string*>(lParam));
    return 0;
  }
  // The list view's own messages (a list being filled gets one per cell) have no entry in the
  // message maps: they go straight to the list without the search through the maps.
  if (message >= LVM_FIRST && message < LVM_FIRST + 0x100)
    return DefWindowProc(message, wParam, lParam);
  const LRESULT result = CListCtrl::WindowProc(message, wParam, lParam);
  // The frame is drawn after the list has painted itself, or the rows would cover it. The handler
  // may also have ended the window, hence the check.
  if (message == WM_PAINT && m_hWnd)
    DrawFrame();
  return result;
}

void CTableCtrl::DoDataExchange(CDataExchange*) {}

// Appends one line for each column, one for each row and a last one for current cell, frame,
// editor and clipboard. Rows are counted from the per-row vectors, not from the list.
void CTableCtrl::Dump(std::u16string& out) {
  const int columns = CountColumns();
  for (int c = 0; c < columns; ++c) {
    WCHAR caption[kCaptionMax] = {};
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = caption;
    column.cchTextMax = kCaptionMax;
    CListCtrl::GetColumn(c, &column);
    CInPlaceEdit* editor = nullptr;
    GetInPlaceEdit(c, editor);
    out += u"grid column " + Num(c) + u" \"" + caption + u"\" key " + Num(column.iSubItem) + u" width " +
           Num(column.cx) + (editor ? (editor->OpensWindow() ? u" editor" : u" editor windowless") : u" no editor") +
           u"\n";
  }
  for (int r = 0, n = static_cast<int>(m_attributes.size()); r < n; ++r) {
    TableLinkedData* object = m_linkedObjects[static_cast<size_t>(r)];
    out += u"grid row " + Num(r) + u" attributes " + Num(m_attributes[static_cast<size_t>(r)]) + u" linked " +
           Num(m_linkedData[static_cast<size_t>(r)]) +
           (object ? u" object refs " + Num(object->m_nRefCount) : std::u16string(u" no object")) + u" data " +
           Num(static_cast<long long>(GetItemData(r))) + u"\n";
  }
  out += u"grid cell " + Num(m_nSelRow) + u"," + Num(m_nSelCol) + u" frame " + (m_bFrameShown ? u"shown" : u"hidden") +
         u" editor " + (m_bEditorOpen ? u"open" : u"closed") + u" clipboard ";
  if (!m_clipboard) {
    out += u"empty\n";
    return;
  }
  out += u"image " + Num(m_nClipboardImage) + u" linked " + Num(m_nClipboardLinked);
  for (const CString& t : *m_clipboard)
    out += u" \"" + std::u16string(t.GetString()) + u"\"";
  out += u"\n";
}
