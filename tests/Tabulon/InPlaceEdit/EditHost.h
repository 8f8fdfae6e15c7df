// The editors' parent in the tests: a small window that plays the grid's part. It records every
// WM_TABLE_ENDEDIT (code, text) and, as the grid does, asks the editor for its result at once; a
// click or a scroll takes the focus to it. It sits in a top-level window, whose destruction is
// the dialog closing.
#pragma once

#include "Editor/InPlaceEdit.h"

#include <afxwin.h>
#include <kymfc/testing.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace ipedit_test {

constexpr WPARAM kLineDown = 1; // SB_LINEDOWN of a scroll message

struct EndReport {
  int code = 0;
  std::u16string text;
  // What GetResult handed back during the report.
  int resultFlag = 0;
  unsigned resultData = 0;
  std::u16string resultText;
  bool resultHasText = false;
};

class EditHostWnd : public CWnd {
public:
  std::vector<EndReport> ends;
  CInPlaceEdit* editor = nullptr;

protected:
  LRESULT OnEndEdit(WPARAM code, LPARAM text) {
    EndReport report;
    report.code = static_cast<int>(code);
    report.text = text ? reinterpret_cast<const WCHAR*>(text) : u"";
    if (editor) {
      WCHAR* result = nullptr;
      editor->GetResult(&report.resultFlag, &report.resultData, &result);
      report.resultHasText = result != nullptr;
      if (result)
        report.resultText = result;
    }
    ends.push_back(report);
    return 0;
  }
  afx_msg void OnLButtonDown(UINT, CPoint) { SetFocus(); }
  afx_msg void OnVScroll(UINT, UINT, CScrollBar*) { SetFocus(); }
  DECLARE_MESSAGE_MAP()
};

// The pump of an MFC dialog: PreTranslateMessage first, then translation and dispatch; queued
// user actions are played on the way.
inline void Pump() {
  MSG m;
  while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (!AfxPreTranslateMessage(&m)) {
      ::TranslateMessage(&m);
      ::DispatchMessageW(&m);
    }
  }
}

inline void Key(int vk, int modifiers = 0) {
  kywin::UiAction a;
  a.kind = kywin::UiKind::Key;
  a.value = vk;
  a.value2 = modifiers;
  kywin::QueueUi(a);
  Pump();
}

inline void Type(const std::u16string& text) {
  kywin::UiAction a;
  a.kind = kywin::UiKind::Type;
  a.text = text;
  kywin::QueueUi(a);
  Pump();
}

// A left click at the middle of the window, as the user makes it.
inline void Click(HWND hwnd) {
  kywin::UiAction a;
  a.kind = kywin::UiKind::Click;
  a.target.window = hwnd;
  kywin::QueueUi(a);
  Pump();
}

inline std::u16string TextOf(HWND hwnd) {
  const int n = ::GetWindowTextLengthW(hwnd);
  std::u16string text(static_cast<size_t>(n) + 1, u'\0');
  text.resize(static_cast<size_t>(::GetWindowTextW(hwnd, text.data(), n + 1)));
  return text;
}

inline void SetClipboardUnicode(const std::u16string& text) {
  ASSERT_TRUE(::OpenClipboard(nullptr));
  ::EmptyClipboard();
  HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(WCHAR));
  std::memcpy(::GlobalLock(block), text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  ::GlobalUnlock(block);
  ::SetClipboardData(CF_UNICODETEXT, block);
  ::CloseClipboard();
}

// Only CF_TEXT, in bytes of the ANSI code page.
inline void SetClipboardAnsi(const std::string& bytes) {
  ASSERT_TRUE(::OpenClipboard(nullptr));
  ::EmptyClipboard();
  HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 1);
  std::memcpy(::GlobalLock(block), bytes.c_str(), bytes.size() + 1);
  ::GlobalUnlock(block);
  ::SetClipboardData(CF_TEXT, block);
  ::CloseClipboard();
}

// A fresh layer with the top-level window and the host; the cell rectangle the editors open on.
class EditHostTest : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    MakeWindows();
  }
  void TearDown() override {
    DestroyWindows();
    kywin::ResetAll();
  }
  void MakeWindows() {
    top = std::make_unique<CWnd>();
    ASSERT_TRUE(top->CreateEx(0, u"STATIC", u"Editors", WS_POPUP | WS_VISIBLE, 100, 100, 500, 400, nullptr, nullptr));
    host = std::make_unique<EditHostWnd>();
    ASSERT_TRUE(host->CreateEx(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 10, 10, 460, 360, top->m_hWnd, nullptr));
    ::SetActiveWindow(top->m_hWnd);
    host->SetFocus();
  }
  // The editors' windows go with the host; the editor objects stay for the next cell.
  void DestroyWindows() {
    if (host && host->m_hWnd)
      host->editor = nullptr;
    if (top && top->m_hWnd)
      top->DestroyWindow();
    host.reset();
    top.reset();
    AfxUnlockTempMaps();
  }
  HWND EditChildOf(HWND parent) const {
    for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
      WCHAR name[32] = {};
      ::GetClassNameW(child, name, 32);
      if (std::u16string_view(name) == u"EDIT")
        return child;
    }
    return nullptr;
  }

  RECT cell{20, 40, 140, 58};
  std::unique_ptr<CWnd> top;
  std::unique_ptr<EditHostWnd> host;
};

} // namespace ipedit_test
