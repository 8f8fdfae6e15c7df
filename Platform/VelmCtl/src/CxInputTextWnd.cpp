// The text prompt window, answered from the Windows layer's queue.
#include <CxInputTextWnd.h>

#include <kywin/testing.h>

CxInputTextWnd::CxInputTextWnd() = default;
CxInputTextWnd::~CxInputTextWnd() = default;

void CxInputTextWnd::setText(const WCHAR* text) { m_text = text; }

int CxInputTextWnd::getText(const WCHAR* prompt, const WCHAR* /*second*/, HWND /*parent*/, const WCHAR* /*third*/) {
  // The prompt shows on the debug output, as the host's command line would show it.
  if (prompt)
    OutputDebugStringW(KyrStringW(u"prompt: ") + prompt + u"\n");
  const std::optional<kywin::Answer> answer = kywin::TakeAnswer(kywin::AnswerKind::Dialog);
  if (!answer || answer->value != 0)
    return 1;
  m_text = answer->text.c_str();
  return 0;
}
