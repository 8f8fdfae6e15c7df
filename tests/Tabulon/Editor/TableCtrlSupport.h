// What the grid tests share: a parent window that writes down the grid's notifications, small
// editors that report their end exactly once, and a linked object that counts its releases.
#pragma once

#include "Editor/TableCtrl.h"

#include <kywin/testing.h>

#include <memory>
#include <string>
#include <vector>

namespace gridtest {

inline std::string Utf8(std::u16string_view text) {
  std::string out;
  for (char16_t c : text)
    out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// The grid's parent: every notification as "name wParam lParam", in order.
class GridParent : public CWnd {
public:
  std::vector<std::string> seen;
  int allowEdit = 1;

  bool Make() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"GridTestParent";
    ::RegisterClassW(&wc);
    return CreateEx(0, u"GridTestParent", u"Parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 400, nullptr,
                    nullptr) != FALSE;
  }
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(seen);
    return out;
  }

protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    const char* name = nullptr;
    switch (message) {
    case WM_TABLE_RECORDACTION: name = "action"; break;
    case WM_TABLE_SELCHANGE: name = "selchange"; break;
    case WM_TABLE_RECORDINSERTED: name = "inserted"; break;
    case WM_TABLE_DELETEITEM: name = "delete"; break;
    case WM_TABLE_AFTEREDIT: name = "afteredit"; break;
    case WM_TABLE_MOVERECORD: name = "move"; break;
    case WM_TABLE_BEFOREEDIT:
      seen.push_back("beforeedit " + std::to_string(wParam / 65536) + "," + std::to_string(wParam % 65536));
      *reinterpret_cast<int*>(lParam) = allowEdit;
      return 0;
    default: break;
    }
    if (name) {
      if (message == WM_TABLE_SELCHANGE)
        seen.push_back(name);
      else
        seen.push_back(std::string(name) + " " + std::to_string(static_cast<long long>(wParam)) + "," +
                       std::to_string(static_cast<long long>(lParam)));
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// A text editor: an edit window over the cell. Enter, Escape, Tab and Shift+Tab end it, and so
// does the loss of the focus; it reports once, then closes by a posted WM_CLOSE.
class GridTestEdit : public CWnd, public CInPlaceEdit {
public:
  struct Opened {
    RECT cell;
    std::u16string text;
    int itemData;
    int key;
  };
  std::vector<Opened> opened;
  int reports = 0;
  int resultData = -1; // the item data handed back; -1 keeps the cell's

  ~GridTestEdit() override {
    if (m_hWnd) {
      m_ended = true;
      DestroyWindow();
    }
  }
  int Create(CWnd* grid, RECT* cell, const WCHAR* text, int itemData, int key) override {
    if (m_hWnd) {
      m_ended = true;
      DestroyWindow();
    }
    m_grid = grid;
    m_ended = false;
    m_nItemData = resultData >= 0 ? resultData : itemData;
    opened.push_back({*cell, text, itemData, key});
    if (!CreateEx(0, u"EDIT", text, WS_CHILD | WS_VISIBLE, *cell, grid, 4000))
      return 0;
    SetFocus();
    return 1;
  }
  void End(int code) {
    if (m_ended || !m_hWnd)
      return;
    m_ended = true;
    const CString text = [this] {
      CString t;
      GetWindowText(t);
      return t;
    }();
    delete[] m_pText;
    m_pText = new WCHAR[static_cast<size_t>(text.GetLength()) + 1];
    std::copy(text.GetString(), text.GetString() + text.GetLength() + 1, m_pText);
    m_nEndFlag = code;
    ++reports;
    ::ShowWindow(m_hWnd, SW_HIDE);
    m_grid->SendMessage(WM_TABLE_ENDEDIT, static_cast<WPARAM>(code), reinterpret_cast<LPARAM>(m_pText));
    if (m_hWnd)
      PostMessage(WM_CLOSE);
  }

protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_GETDLGCODE)
      return DLGC_WANTALLKEYS;
    if (message == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE || wParam == VK_TAB)) {
      End(wParam == VK_RETURN           ? EDITEND_OK
          : wParam == VK_ESCAPE         ? EDITEND_CANCEL
          : ::GetKeyState(VK_SHIFT) < 0 ? EDITEND_PREV
                                        : EDITEND_NEXT);
      return 0;
    }
    if (message == WM_KILLFOCUS) {
      const LRESULT r = CWnd::WindowProc(message, wParam, lParam);
      End(EDITEND_OK);
      return r;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }

private:
  CWnd* m_grid = nullptr;
  bool m_ended = true;
};

// A yes/no editor without a window: "x" and " " turn over at once.
class GridTestFlip : public CInPlaceEdit {
public:
  int reports = 0;
  int Create(CWnd* grid, RECT*, const WCHAR* text, int itemData, int) override {
    const std::u16string now = std::u16string_view(text) == u"x" ? u" " : u"x";
    delete[] m_pText;
    m_pText = new WCHAR[2]{now[0], 0};
    m_nItemData = itemData;
    m_nEndFlag = EDITEND_OK;
    ++reports;
    grid->SendMessage(WM_TABLE_ENDEDIT, EDITEND_OK, reinterpret_cast<LPARAM>(m_pText));
    return 1;
  }
  int OpensWindow() override { return 0; }
};

// Counts of the linked objects of a test.
struct LinkCounts {
  int made = 0;
  int releases = 0;
  int deleted = 0;
};

class CountedLink : public TableLinkedData {
public:
  explicit CountedLink(LinkCounts& counts) : m_counts(counts) { ++m_counts.made; }
  ~CountedLink() override { ++m_counts.deleted; }
  void Release() override {
    ++m_counts.releases;
    if (--m_nRefCount == 0)
      delete this;
  }

private:
  LinkCounts& m_counts;
};

} // namespace gridtest
