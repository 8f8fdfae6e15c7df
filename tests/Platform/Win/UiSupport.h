// Helpers of the headless user-interface tests: a fresh layer per test, a dialog procedure that
// records what it hears, and the notifications a parent received.
#pragma once

#include <commctrl.h>
#include <kywin/testing.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace uitest {

struct Heard {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  UINT code; // WM_COMMAND's notification code or WM_NOTIFY's code
  int id;    // the control id of WM_COMMAND / WM_NOTIFY
};

// What the test dialog procedure does; the default answers IDOK/IDCANCEL by ending the dialog.
struct Script {
  std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)> handler; // answers first when set; -1: not handled
  bool endOnOkCancel = true;
  std::vector<Heard> heard;
};
inline Script* gScript = nullptr;

inline INT_PTR CALLBACK RecordingDialog(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Script& s = *gScript;
  Heard h{hwnd, msg, wParam, lParam, 0, 0};
  if (msg == WM_COMMAND) {
    h.code = HIWORD(wParam);
    h.id = LOWORD(wParam);
  }
  if (msg == WM_NOTIFY) {
    h.code = reinterpret_cast<NMHDR*>(lParam)->code;
    h.id = static_cast<int>(reinterpret_cast<NMHDR*>(lParam)->idFrom);
  }
  s.heard.push_back(h);
  if (s.handler) {
    const INT_PTR r = s.handler(hwnd, msg, wParam, lParam);
    if (r != -1)
      return r;
  }
  if (msg == WM_INITDIALOG)
    return TRUE;
  if (msg == WM_COMMAND && s.endOnOkCancel && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(hwnd, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

class UiTest : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    gScript = &script;
  }
  void TearDown() override {
    kywin::ResetAll();
    gScript = nullptr;
  }
  // Commands (id, code) and notifications (id, code) the dialog heard, in order.
  std::vector<std::pair<int, UINT>> Notes(UINT message) const {
    std::vector<std::pair<int, UINT>> out;
    for (const Heard& h : script.heard)
      if (h.message == message)
        out.push_back({h.id, h.code});
    return out;
  }
  void ClearHeard() { script.heard.clear(); }
  HWND Modeless(const KyWinDialogTemplate& t, HWND owner = nullptr) {
    KyWinDialogTemplate shown = t;
    shown.style |= WS_VISIBLE;
    return CreateDialogIndirectParamW(nullptr, &shown, owner, RecordingDialog, 0);
  }
  static kywin::UiTarget On(HWND hwnd) {
    kywin::UiTarget t;
    t.window = hwnd;
    return t;
  }
  static void Queue(kywin::UiKind kind, HWND hwnd, std::u16string text = {}, int value = 0, int value2 = 0) {
    kywin::QueueUi({kind, On(hwnd), std::move(text), value, value2});
  }
  static void Queue(const char* line) {
    kywin::UiParse p = kywin::ParseUi(line);
    ASSERT_TRUE(p.action) << line << ": " << p.error;
    kywin::QueueUi(*p.action);
  }
  static bool Logged(std::u16string_view part) {
    for (const std::u16string& l : kywin::UiLog())
      if (l.find(part) != std::u16string::npos)
        return true;
    return false;
  }
  static std::string LogText() {
    std::string out;
    for (const std::u16string& l : kywin::UiLog()) {
      for (char16_t c : l)
        out += c < 0x80 ? static_cast<char>(c) : '?';
      out += '\n';
    }
    return out;
  }

  Script script;
};

} // namespace uitest
