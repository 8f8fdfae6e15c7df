// CxFtEdit and its text converter (CxFtEdit.h).

#include "CxFtEdit.h"

#include <algorithm>

namespace {

constexpr char16_t kFieldOpen = 0xE000;
constexpr char16_t kFieldClose = 0xE001;
constexpr char16_t kUnderlineOpen = 0xE002;
constexpr char16_t kUnderlineClose = 0xE003;

bool IsFieldKind(char16_t c) { return c == u'u' || c == u'l' || c == u't' || c == u'b'; }

std::u16string Text(const WCHAR* text) { return text ? std::u16string(text) : std::u16string(); }

} // namespace

// Writes straight into the cells of its edit through Insert and shares the edit's selection, so
// every addition lands at the selection start and moves the caret behind it. It holds a reference
// only, and the edit owns it.
class CxFtTextConverter final : public IKyTextConverter {
public:
  explicit CxFtTextConverter(CxFtEdit& edit) : m_edit(edit) {}
  HRESULT AddText(const WCHAR* text) override {
    // Insert does not delete a selection first; selected text stays and follows the new text.
    // ReplaceSel is the call that removes it.
    m_edit.Insert(Text(text), -1, 0);
    return S_OK;
  }
  HRESULT AddUpperIndex(const WCHAR* text) override { return AddField(text, 'u'); }
  HRESULT AddLowerIndex(const WCHAR* text) override { return AddField(text, 'l'); }
  HRESULT AddStackedIndex(const WCHAR* upper, const WCHAR* lower, int kind) override {
    if (kind != 1)
      return E_INVALIDARG;
    // The upper part must go in first: Insert leaves the caret behind it, so the lower part
    // follows directly. Each part takes its own field number, which keeps the two apart; an empty
    // part is left out.
    AddField(upper, 't');
    return AddField(lower, 'b');
  }
  HRESULT SelectNextField(DWORD kinds, int, int) override {
    if ((kinds & CXFT_FIELD_INDICES) != CXFT_FIELD_INDICES)
      return S_FALSE;
    const std::vector<CxFtEdit::Cell>& cells = m_edit.m_cells;
    const size_t from = static_cast<size_t>(std::max(m_edit.m_selEnd, 0L));
    for (size_t i = from; i < cells.size(); ++i) {
      // A field starts where the number differs from the cell before. If the search begins inside
      // a field, the rest of that field is skipped: with cells a, b, c where b and c share a
      // field, a selection ending at 2 does not find it.
      if (cells[i].field < 0 || (i > 0 && cells[i - 1].field == cells[i].field))
        continue;
      size_t end = i;
      while (end < cells.size() && cells[end].field == cells[i].field)
        ++end;
      m_edit.m_selStart = static_cast<long>(i);
      // Moving the selection end behind the field lets repeated calls walk through the fields one
      // by one.
      m_edit.m_selEnd = static_cast<long>(end);
      return S_OK;
    }
    return S_FALSE;
  }

private:
  HRESULT AddField(const WCHAR* text, char kind) {
    const std::u16string value = Text(text);
    // An empty field would have no place in the text; nothing is added.
    if (!value.empty())
      m_edit.Insert(value, m_edit.NewField(), kind);
    return S_OK;
  }
  CxFtEdit& m_edit;
};

CxFtEdit::CxFtEdit() = default;

CxFtEdit::~CxFtEdit() {
  // The window may already be gone, since Windows destroys child windows together with their
  // parent.
  if (m_hWnd && ::IsWindow(m_hWnd))
    ::DestroyWindow(m_hWnd);
}

BOOL CxFtEdit::Create(DWORD style, const RECT& rect, HWND parent, UINT id) {
  if (m_hWnd || !parent)
    return FALSE;
  m_hWnd =
      ::CreateWindowExW(0, u"EDIT", u"", style, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                        parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
  return m_hWnd ? TRUE : FALSE;
}

void CxFtEdit::SetSel(long start, long end) {
  const long size = static_cast<long>(m_cells.size());
  if (end < 0 || end > size)
    end = size;
  // The end is settled first because it bounds the start. In a text of 10 characters, SetSel(5, 2)
  // gives an empty selection at 2, and SetSel(0, -1) selects all 10.
  start = std::clamp(start, 0L, end);
  m_selStart = start;
  m_selEnd = end;
}

void CxFtEdit::GetSel(long& start, long& end) const {
  start = m_selStart;
  end = m_selEnd;
}

void CxFtEdit::Clear() {
  m_cells.erase(m_cells.begin() + m_selStart, m_cells.begin() + m_selEnd);
  m_selEnd = m_selStart;
}

void CxFtEdit::ReplaceSel(const WCHAR* text) {
  Clear();
  Insert(Text(text), -1, 0);
}

void CxFtEdit::GetDefaultCharFormat(CxFtCharFormat& format) const {
  format.dwMask = 0xD000000F;
  format.dwEffects = 0;
}

void CxFtEdit::SetSelectionCharFormat(const CxFtCharFormat& format) {
  if (!(format.dwMask & CXFT_CFM_UNDERLINE))
    return;
  // Kept beyond the loop, because Insert gives this state to each cell it adds later, even when
  // the selection is empty now.
  m_underline = (format.dwEffects & CXFT_CFE_UNDERLINE) != 0;
  for (long i = m_selStart; i < m_selEnd; ++i)
    m_cells[static_cast<size_t>(i)].underline = m_underline;
}

// Puts the text at the selection start and collapses the selection behind it. Clear, SetSel and
// this method keep 0 <= start <= end <= cell count, which the iterator arithmetic on m_cells
// relies on.
void CxFtEdit::Insert(const std::u16string& text, int field, char kind) {
  std::vector<Cell> added;
  for (char16_t c : text)
    added.push_back({c, field, kind, m_underline});
  m_cells.insert(m_cells.begin() + m_selStart, added.begin(), added.end());
  m_selStart += static_cast<long>(added.size());
  m_selEnd = m_selStart;
}

// Compares each cell with the one before and writes marks only where field or underline changes.
// At a boundary the old field closes, then the underline changes, then the new field opens. A
// plain x followed by an underlined upper index 2 gives x, U+E002, U+E000, u, 2, U+E001, U+E003.
KyrStringW CxFtEdit::GetText() const {
  std::u16string out;
  bool underline = false;
  int field = -1;
  for (const Cell& cell : m_cells) {
    if (cell.field != field && field >= 0)
      out += kFieldClose;
    if (cell.underline != underline)
      out += cell.underline ? kUnderlineOpen : kUnderlineClose;
    underline = cell.underline;
    if (cell.field != field && cell.field >= 0) {
      out += kFieldOpen;
      out += static_cast<char16_t>(cell.kind);
    }
    field = cell.field;
    out += cell.ch;
  }
  if (field >= 0)
    out += kFieldClose;
  if (underline)
    out += kUnderlineClose;
  return KyrStringW(out.c_str());
}

// Field and underline are tracked independently, so an underlined run may begin or end inside a
// field. Field numbers continue from m_nextField, so two neighbouring fields of the same kind
// still differ.
void CxFtEdit::SetText(const WCHAR* encoded) {
  m_cells.clear();
  m_selStart = m_selEnd = 0;
  const std::u16string text = Text(encoded);
  bool underline = false;
  int field = -1;
  char kind = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == kFieldOpen) {
      // Fields do not nest. When the mark is not accepted only the mark itself is skipped, and the
      // character after it is read as ordinary input.
      if (field < 0 && i + 1 < text.size() && IsFieldKind(text[i + 1])) {
        field = NewField();
        // Steps over the kind letter so that it does not become visible text.
        kind = static_cast<char>(text[++i]);
      }
    } else if (c == kFieldClose) {
      field = -1;
    } else if (c == kUnderlineOpen || c == kUnderlineClose) {
      underline = c == kUnderlineOpen;
    } else {
      m_cells.push_back({c, field, field >= 0 ? kind : '\0', underline});
    }
  }
  m_underline = false;
}

KyrStringW CxFtEdit::GetSelText2() const {
  std::u16string out;
  for (long i = m_selStart; i < m_selEnd; ++i)
    out += m_cells[static_cast<size_t>(i)].ch;
  return KyrStringW(out.c_str());
}

KyrStringW CxFtEdit::GetWindowText() const {
  std::u16string out;
  for (const Cell& cell : m_cells)
    out += cell.ch;
  return KyrStringW(out.c_str());
}

IKyTextConverter* CxFtEdit::GetTextConverter() {
  if (!m_hWnd)
    return nullptr;
  if (!m_converter)
    m_converter = std::make_unique<CxFtTextConverter>(*this);
  return m_converter.get();
}
