// The grid's yes/no editor (see IPBoolEdit.h).
#include "Editor/IPBoolEdit.h"

#include <cstring>
#include <string>

CIPBoolEdit::CIPBoolEdit() = default;
CIPBoolEdit::~CIPBoolEdit() = default;

int CIPBoolEdit::OpensWindow() { return 0; }

int CIPBoolEdit::Create(CWnd* grid, RECT*, const WCHAR* text, int itemData, int key) {
  m_nItemData = itemData;
  const WCHAR* cell = text ? text : u"";
  const size_t length = std::char_traits<char16_t>::length(cell);
  // The reported text belongs to the editor and lives until the next opening replaces it.
  delete[] m_pText;
  // Only the first character decides: "x" becomes a blank, while a blank, an empty or a null cell
  // becomes "x". Other keys report the text unchanged.
  if (key == 0 || key == VK_SPACE) {
    m_pText = new WCHAR[2]{cell[0] == u'x' ? u' ' : u'x', u'\0'};
  } else {
    m_pText = new WCHAR[length + 1];
    std::memcpy(m_pText, cell, (length + 1) * sizeof(WCHAR));
  }
  m_nEndFlag = EDITEND_OK;
  if (grid && grid->m_hWnd)
    ::SendMessageW(grid->m_hWnd, WM_TABLE_ENDEDIT, EDITEND_OK, reinterpret_cast<LPARAM>(m_pText));
  return 1;
}
