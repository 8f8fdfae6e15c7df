// CxInputTextWnd: the host's text prompt window. Headless, the user's entry is a Dialog
// answer of the Windows layer's queue: value 0 with the entered text, any other value
// (or no answer at all) cancels.
#pragma once

#include <windows.h>

#include <KyrString.h>
#include <VelmCtl.h>

class VELMCTL_API CxInputTextWnd {
public:
  CxInputTextWnd();
  ~CxInputTextWnd();
  CxInputTextWnd(const CxInputTextWnd&) = delete;
  CxInputTextWnd& operator=(const CxInputTextWnd&) = delete;

  // The text the prompt starts with, and after an entry the entered text.
  void setText(const WCHAR* text);
  const KyrStringW& getEnteredText() const noexcept { return m_text; }

  // Shows the prompt (with a second and a third text) over parent and waits for the
  // entry: 0 when the user entered a text, 1 when the prompt was cancelled. The prompt
  // goes to the debug output ("prompt: ..."), where the host's command line shows it.
  int getText(const WCHAR* prompt, const WCHAR* second, HWND parent, const WCHAR* third);

private:
  KyrStringW m_text;
};
