// A plug-in that links Tabulon and drives its exported in-place editors from a dialog (3200)
// whose list (1001) plays the grid: one row of six cells, each with its editor (text, number
// '.' to '9', '#' name with a fixed first character, fixed list whose entry 0 opens the '#'
// editor, editable list with completion, yes/no). A click chooses a cell; Enter, a double click
// or a typing key opens its editor with that key; Left and Right move. Every end report goes
// into the log list (1002) as "end CODE col N "TEXT"", and OK, Tab and Shift+Tab write the text
// into the cell as the grid does, after asking the editor for its result.
//
// "InPlaceEditFixture" (): shows the dialog; answers 1.
#include "Editor/IPBoolEdit.h"
#include "Editor/IPComboEdit.h"
#include "Editor/IPTextEdit.h"

#include <KyrHostUtils.h>
#include <afxcmn.h>
#include <afxwin.h>
#include <commctrl.h>
#include <kywin/testing.h>

#include <string>

namespace {

constexpr UINT kDialogId = 3200;
enum : int { kGrid = 1001, kLog = 1002 };

const KyWinDialogItem kItems[] = {
    {WC_LISTVIEWW, u"", kGrid, WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL, 0, 4, 4, 300, 60, nullptr},
    {u"LISTBOX", u"", kLog, WS_VISIBLE | WS_VSCROLL, 0, 4, 68, 300, 60, nullptr},
    {u"BUTTON", u"OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 254, 132, 50, 14, nullptr},
};
const KyWinDialogTemplate kDialog = {DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT,
                                     0,
                                     0,
                                     0,
                                     310,
                                     150,
                                     u"In-place editors",
                                     u"MS Shell Dlg",
                                     8,
                                     kItems,
                                     3};

const char16_t* const kCaptions[] = {u"Text", u"Number", u"Name", u"List", u"Editable", u"Yes/no"};
const char16_t* const kStart[] = {u"Bolt", u"12", u"M#10#x1", u"Nut", u"Washer", u"x"};
constexpr int kColumns = 6;

std::u16string Number(long long value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// The grid's part: a current cell, the editors of its columns, and the end reports.
class CEditorGrid : public CListCtrl {
public:
  CEditorGrid() {
    m_number.SetCharRange(u'.', u'9');
    m_name.SetHashMode(1);
    m_name.SetFixedParts(1, 0);
    const WCHAR* const fixed[] = {u"#10# mm", u"Bolt", u"Nut"};
    m_list.SetItems(fixed, 3);
    m_list.SetEditable(0);
    const WCHAR* const names[] = {u"Washer", u"bolt M12", u"Bolt"};
    m_editable.SetItems(names, 3);
    m_editable.SetEditable(1);
  }

  void Fill() {
    for (int c = 0; c < kColumns; ++c)
      InsertColumn(c, kCaptions[c], LVCFMT_LEFT, 70);
    InsertItem(0, kStart[0]);
    for (int c = 1; c < kColumns; ++c)
      SetItemText(0, c, kStart[c]);
  }

  BOOL PreTranslateMessage(MSG* pMsg) override {
    // Enter is the grid's, not the dialog's default button.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN && pMsg->hwnd == m_hWnd) {
      ::TranslateMessage(pMsg);
      ::DispatchMessageW(pMsg);
      return TRUE;
    }
    return CListCtrl::PreTranslateMessage(pMsg);
  }

protected:
  afx_msg void OnLButtonDown(UINT, CPoint point) {
    SetFocus();
    if (HitColumn(point) >= 0)
      m_column = HitColumn(point);
  }
  afx_msg void OnLButtonDblClk(UINT, CPoint point) {
    if (HitColumn(point) >= 0) {
      m_column = HitColumn(point);
      Open(0);
    }
  }
  afx_msg void OnKeyDown(UINT key, UINT, UINT) {
    if (key == VK_LEFT || key == VK_RIGHT) {
      m_column =
          key == VK_LEFT ? (m_column > 0 ? m_column - 1 : 0) : (m_column < kColumns - 1 ? m_column + 1 : m_column);
      return;
    }
    const bool editing = key == VK_RETURN || key == VK_DELETE || key == VK_BACK || key == VK_SPACE ||
                         (key >= 0x30 && key <= 0x6F) || (key >= 0xBA && key <= 0xC0) || (key >= 0xDB && key <= 0xDE);
    if (editing)
      Open(key == VK_RETURN ? 0 : static_cast<int>(key));
  }
  afx_msg void OnVScroll(UINT, UINT, CScrollBar*) { SetFocus(); }
  LRESULT OnEndEdit(WPARAM code, LPARAM text) {
    const std::u16string shown = text ? reinterpret_cast<const WCHAR*>(text) : u"";
    const std::u16string line =
        u"end " + Number(static_cast<long long>(code)) + u" col " + Number(m_column) + u" \"" + shown + u"\"";
    GetParent()->SendDlgItemMessage(kLog, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    if (code == EDITEND_OK || code == EDITEND_NEXT || code == EDITEND_PREV) {
      SetItemText(0, m_column, shown.c_str());
      int flag = 0;
      unsigned data = 0;
      WCHAR* result = nullptr;
      Editor(m_column)->GetResult(&flag, &data, &result);
      if (code == EDITEND_NEXT && m_column < kColumns - 1)
        ++m_column;
      if (code == EDITEND_PREV && m_column > 0)
        --m_column;
    }
    return 0;
  }
  DECLARE_MESSAGE_MAP()

private:
  int HitColumn(CPoint point) {
    LVHITTESTINFO hit{};
    hit.pt = point;
    SubItemHitTest(&hit);
    return hit.iItem == 0 ? hit.iSubItem : -1;
  }
  CInPlaceEdit* Editor(int column) {
    CInPlaceEdit* editors[] = {&m_text, &m_number, &m_name, &m_list, &m_editable, &m_yesNo};
    return editors[column];
  }
  void Open(int key) {
    CRect rect;
    GetSubItemRect(0, m_column, LVIR_BOUNDS, rect);
    if (m_column == 0)
      rect.right = rect.left + GetColumnWidth(0);
    rect.right -= 1;
    rect.bottom -= 1;
    const CString text = GetItemText(0, m_column);
    Editor(m_column)->Create(this, &rect, text, 0, key);
  }

  int m_column = 0;
  CIPTextEdit m_text;
  CIPTextEdit m_number;
  CIPTextEdit m_name;
  CIPComboEdit m_list;
  CIPComboEdit m_editable;
  CIPBoolEdit m_yesNo;
};

BEGIN_MESSAGE_MAP(CEditorGrid, CListCtrl)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_KEYDOWN()
ON_WM_VSCROLL()
ON_MESSAGE(WM_TABLE_ENDEDIT, OnEndEdit)
END_MESSAGE_MAP()

class CEditorsDialog : public CDialog {
public:
  CEditorsDialog() : CDialog(kDialogId) {}
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    m_grid.SubclassDlgItem(kGrid, this);
    m_grid.Fill();
    m_grid.SetFocus();
    return FALSE;
  }

private:
  CEditorGrid m_grid;
};

int InPlaceEditFixture(int argc, EntityParam*, const kyrWorkID&, void*) {
  if (argc != 0)
    return 0;
  HINSTANCE self = nullptr;
  MEMORY_BASIC_INFORMATION info{};
  if (VirtualQuery(reinterpret_cast<LPCVOID>(&InPlaceEditFixture), &info, sizeof info))
    self = static_cast<HINSTANCE>(info.AllocationBase);
  const HINSTANCE saved = kywin::GetResourceModule();
  kywin::SetResourceModule(self);
  {
    CEditorsDialog dialog;
    dialog.DoModal();
  }
  kywin::SetResourceModule(saved);
  return 1;
}

} // namespace

KYWIN_DIALOG_TABLE = {{1033, kDialogId, &kDialog}, {0, 0, nullptr}};

extern "C" __declspec(dllexport) void KYRInit() { RegisterParserFunction(InPlaceEditFixture, u"InPlaceEditFixture"); }
extern "C" __declspec(dllexport) void KYRUnInit() {}
