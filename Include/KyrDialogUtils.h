// Thin wrappers the plug-ins' dialog code shares: MFC's current resource module and the
// host's text prompt.
#pragma once

#include <windows.h>

#include <CxInputTextWnd.h>
#include <KyrString.h>
#include <afx.h>

// MFC's current resource module. Dialog code keeps it, sets the plug-in's own module and
// sets the kept one back afterwards.
inline HINSTANCE GetResourceHandle() { return AfxGetResourceHandle(); }
inline void SetResourceHandle(HINSTANCE module) { AfxSetResourceHandle(module); }

// Shows the host's text prompt with text as the initial text; the other arguments go to
// CxInputTextWnd::getText unchanged. When it answers 0 the entered text is copied back
// into text; otherwise text stays as it was. Answers getText's result; the prompt window
// is gone in every case.
inline int PromptText(KyrStringW& text, const WCHAR* prompt, const WCHAR* second, HWND parent, const WCHAR* third) {
  CxInputTextWnd window;
  window.setText(text);
  const int result = window.getText(prompt, second, parent, third);
  if (result == 0)
    text = window.getEnteredText();
  return result;
}
