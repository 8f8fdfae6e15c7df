// CxFtEdit: the host's formatted-text edit control, and IKyTextConverter, through which texts with
// upper and lower indices are built in it and its fields are found.
//
// The host's formatted-text encoding (what GetText answers and SetText takes) is the visible text
// with marks from the private-use area:
//   U+E000 k ... U+E001  a field: k is 'u' an upper index, 'l' a lower index, 't' the upper and
//                        'b' the lower part of a stacked pair (a pair is a 't' field directly
//                        followed by a 'b' field); the text between is the field's text
//   U+E002 ... U+E003    an underlined run
// Marks that do not pair up are dropped when a text is set; the visible text is never lost.
// Selections and positions count visible characters only.
#pragma once

#include <windows.h>

#include <KyrString.h>
#include <VelmCtl.h>

#include <memory>
#include <string>
#include <vector>

// The character format of a selection: the fields this control knows of the system's format.
struct CxFtCharFormat {
  UINT cbSize = 92;
  DWORD dwMask = 0;
  DWORD dwEffects = 0;
};
constexpr DWORD CXFT_CFM_UNDERLINE = 0x00000004;
constexpr DWORD CXFT_CFE_UNDERLINE = 0x00000004;
// The field kinds SelectNextField looks for: the index fields (all four kinds).
constexpr DWORD CXFT_FIELD_INDICES = 0x10030000;

// Builds formatted text at the caret of its edit and finds its fields.
struct IKyTextConverter {
  virtual HRESULT AddText(const WCHAR* text) = 0;
  virtual HRESULT AddUpperIndex(const WCHAR* text) = 0;
  virtual HRESULT AddLowerIndex(const WCHAR* text) = 0;
  // A stacked pair; kind 1 is the pair of two fields this control knows.
  virtual HRESULT AddStackedIndex(const WCHAR* upper, const WCHAR* lower, int kind) = 0;
  // Selects the first field of the kinds that starts at or after the end of the selection; from
  // -1 searches from the selection on, flags 0. S_OK when one was found, S_FALSE when none.
  virtual HRESULT SelectNextField(DWORD kinds, int from, int flags) = 0;
  // The edit owns its converter and deletes it with itself.
  virtual ~IKyTextConverter() = default;
};

class VELMCTL_API CxFtEdit {
public:
  CxFtEdit();
  ~CxFtEdit();
  CxFtEdit(const CxFtEdit&) = delete;
  CxFtEdit& operator=(const CxFtEdit&) = delete;

  // Makes the window (class "EDIT" of the Windows layer) as a child of parent; false when it
  // cannot be made (no parent window).
  BOOL Create(DWORD style, const RECT& rect, HWND parent, UINT id);
  HWND m_hWnd = nullptr;

  // Selection in visible characters; -1 as end: the end of the text.
  void SetSel(long start, long end);
  void GetSel(long& start, long& end) const;
  // WM_CLEAR: deletes the selection.
  void Clear();
  // EM_REPLACESEL: the text replaces the selection in the current insertion format.
  void ReplaceSel(const WCHAR* text);
  void GetDefaultCharFormat(CxFtCharFormat& format) const;
  // Applies the format's underline (when its mask has it) to the selection and to what is typed
  // next.
  void SetSelectionCharFormat(const CxFtCharFormat& format);
  // The whole text in the host's encoding, and setting it from that encoding.
  KyrStringW GetText() const;
  void SetText(const WCHAR* encoded);
  // The visible text of the selection, and of the whole control.
  KyrStringW GetSelText2() const;
  KyrStringW GetWindowText() const;
  // The converter of this edit; null while there is no window.
  IKyTextConverter* GetTextConverter();

  // One visible character and what it belongs to.
  struct Cell {
    char16_t ch;
    int field; // field number, -1 outside any field
    char kind; // the field's kind
    bool underline;
  };

private:
  friend class CxFtTextConverter;
  void Insert(const std::u16string& text, int field, char kind);
  int NewField() { return m_nextField++; }

  std::vector<Cell> m_cells;
  long m_selStart = 0;
  long m_selEnd = 0;
  bool m_underline = false;
  int m_nextField = 0;
  std::unique_ptr<IKyTextConverter> m_converter;
};
