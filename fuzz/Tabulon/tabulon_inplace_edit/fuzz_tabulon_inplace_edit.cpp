// The input sets up the grid's text editor, then plays the user on it. Bytes: the mode (bit 0 '#'
// mode, bit 1 the number range '.' to '9'), the fixed leading and trailing lengths (each mod 8),
// the text (a length byte, then that many characters of a small alphabet rich in '#'), the
// selection (two bytes), then steps, each a kind byte and its payload: typing a character,
// Backspace, Delete, a paste of a byte text by Ctrl+V, Shift+Insert or WM_PASTE, a cut by
// Ctrl+X, Shift+Delete, WM_CUT or WM_CLEAR, undo by Ctrl+Z or EM_UNDO, a new selection, a
// replaced selection, or a caret key. After every step the fixed parts, the number of '#' and the
// text outside the '#' fields are as they were, no refused character has come in, and the edit
// is still open without a report.

#include "Editor/IPTextEdit.h"

#include <afxwin.h>
#include <kywin/testing.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_tabulon_inplace_edit {

namespace {

void Check(bool ok) {
  if (!ok)
    std::abort();
}

const char16_t kAlphabet[] = u"ab#12.9x\u0416 -/0#M\x7f";
char16_t Char(uint8_t b) { return kAlphabet[b % (std::size(kAlphabet) - 1)]; }

class Host : public CWnd {
public:
  int reports = 0;

protected:
  LRESULT OnEndEdit(WPARAM, LPARAM) {
    ++reports;
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Host, CWnd)
ON_MESSAGE(WM_TABLE_ENDEDIT, OnEndEdit)
END_MESSAGE_MAP()

void Pump() {
  MSG m;
  while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (!AfxPreTranslateMessage(&m)) {
      ::TranslateMessage(&m);
      ::DispatchMessageW(&m);
    }
  }
}

void Key(int vk, int modifiers) {
  kywin::UiAction a;
  a.kind = kywin::UiKind::Key;
  a.value = vk;
  a.value2 = modifiers;
  kywin::QueueUi(a);
  Pump();
}

void SetClipboard(const std::u16string& text) {
  if (!::OpenClipboard(nullptr))
    return;
  ::EmptyClipboard();
  HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(WCHAR));
  std::memcpy(::GlobalLock(block), text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  ::GlobalUnlock(block);
  ::SetClipboardData(CF_UNICODETEXT, block);
  ::CloseClipboard();
}

std::u16string TextOf(HWND hwnd) {
  const int n = ::GetWindowTextLengthW(hwnd);
  std::u16string text(static_cast<size_t>(n) + 1, u'\0');
  text.resize(static_cast<size_t>(::GetWindowTextW(hwnd, text.data(), n + 1)));
  return text;
}

// The parts of a text outside its '#' fields: the pieces before the first '#' and after every
// second one.
std::vector<std::u16string> Outside(const std::u16string& text) {
  std::vector<std::u16string> pieces;
  size_t start = 0;
  for (int index = 0;; ++index) {
    const size_t mark = text.find(u'#', start);
    if (index % 2 == 0)
      pieces.push_back(text.substr(start, mark == std::u16string::npos ? std::u16string::npos : mark - start));
    if (mark == std::u16string::npos)
      break;
    start = mark + 1;
  }
  return pieces;
}

struct Rules {
  bool hash = false;
  bool numbers = false;
  size_t leading = 0, trailing = 0;
};

void CheckKept(const Rules& rules, const std::u16string& before, const std::u16string& now) {
  if (before.size() < rules.leading + rules.trailing) {
    Check(now == before); // no part of it may change
    return;
  }
  Check(now.size() >= rules.leading + rules.trailing);
  Check(now.compare(0, rules.leading, before, 0, rules.leading) == 0);
  Check(now.compare(now.size() - rules.trailing, rules.trailing, before, before.size() - rules.trailing,
                    rules.trailing) == 0);
  if (rules.hash) {
    const auto marks = std::count(before.begin(), before.end(), u'#');
    Check(std::count(now.begin(), now.end(), u'#') == marks);
    if (marks > 0)
      Check(Outside(now) == Outside(before));
  }
  if (rules.numbers) {
    for (char16_t c : now)
      if (c < u'.' || c > u'9')
        Check(std::count(now.begin(), now.end(), c) <= std::count(before.begin(), before.end(), c));
  }
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_tabulon_inplace_edit, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  if (size < 4)
    return 0;
  kywin::ResetAll();
  size_t i = 0;
  Rules rules;
  rules.hash = (data[i] & 1) != 0;
  rules.numbers = (data[i] & 2) != 0;
  ++i;
  rules.leading = data[i++] % 8;
  rules.trailing = data[i++] % 8;
  const size_t wanted = data[i++];
  const size_t length = std::min(wanted, size - i);
  std::u16string text;
  for (size_t k = 0; k < length; ++k)
    text += Char(data[i++]);

  {
    CWnd top;
    Host host;
    CIPTextEdit editor;
    Check(top.CreateEx(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr) != FALSE);
    Check(host.CreateEx(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 0, 0, 400, 300, top.m_hWnd, nullptr) != FALSE);
    editor.SetHashMode(rules.hash);
    if (rules.numbers)
      editor.SetCharRange(u'.', u'9');
    editor.SetFixedParts(static_cast<int>(rules.leading), static_cast<int>(rules.trailing));
    RECT cell{10, 10, 200, 28};
    Check(editor.Create(&host, &cell, text.c_str(), 0, 0) == 1);
    Pump();
    HWND edit = editor.m_hWnd;
    Check(edit != nullptr);
    if (i + 2 <= size) {
      editor.SendMessage(EM_SETSEL, data[i], data[i + 1]);
      i += 2;
    }
    while (i < size) {
      const uint8_t kind = data[i++];
      const uint8_t arg = i < size ? data[i] : 0;
      switch (kind % 11) {
      case 0: // a typed character
        ++i;
        editor.SendMessage(WM_CHAR, Char(arg));
        break;
      case 1: editor.SendMessage(WM_CHAR, VK_BACK); break;
      case 2: Key(VK_DELETE, 0); break;
      case 3: { // a paste of a byte text
        ++i;
        const size_t n = std::min<size_t>(arg % 16, size - std::min(i, size));
        std::u16string pasted;
        for (size_t k = 0; k < n; ++k)
          pasted += Char(data[i++]);
        SetClipboard(pasted);
        const int road = i < size ? data[i++] % 3 : 0;
        if (road == 0)
          Key('V', 2);
        else if (road == 1)
          Key(VK_INSERT, 1);
        else
          editor.SendMessage(WM_PASTE);
        break;
      }
      case 4: { // a cut
        ++i;
        switch (arg % 4) {
        case 0: Key('X', 2); break;
        case 1: Key(VK_DELETE, 1); break;
        case 2: editor.SendMessage(WM_CUT); break;
        default: editor.SendMessage(WM_CLEAR); break;
        }
        break;
      }
      case 5:
        if (arg & 1)
          Key('Z', 2);
        else
          editor.SendMessage(EM_UNDO);
        ++i;
        break;
      case 6: // a new selection
        if (i + 2 <= size)
          editor.SendMessage(EM_SETSEL, data[i], data[i + 1]);
        i += 2;
        break;
      case 7: { // the selection replaced from outside
        ++i;
        const size_t n = std::min<size_t>(arg % 8, size - std::min(i, size));
        std::u16string replacement;
        for (size_t k = 0; k < n; ++k)
          replacement += Char(data[i++]);
        editor.SendMessage(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(replacement.c_str()));
        break;
      }
      case 8: {
        ++i;
        const int keys[] = {VK_LEFT, VK_RIGHT, VK_HOME, VK_END};
        Key(keys[arg % 4], (arg & 4) ? 1 : 0);
        break;
      }
      case 9: // a character typed through the keyboard
        ++i;
        {
          kywin::UiAction a;
          a.kind = kywin::UiKind::Type;
          a.text = std::u16string(1, Char(arg));
          kywin::QueueUi(a);
          Pump();
        }
        break;
      default: // Ctrl+A, then a character: the whole text at stake
        editor.SendMessage(WM_CHAR, 1);
        editor.SendMessage(WM_CHAR, Char(arg));
        ++i;
        break;
      }
      Check(::IsWindow(edit) && editor.m_hWnd == edit);
      Check(host.reports == 0);
      CheckKept(rules, text, TextOf(edit));
    }
    top.DestroyWindow();
    Check(host.reports == 1);
  }
  AfxUnlockTempMaps();
  return 0;
}

} // namespace fuzz_tabulon_inplace_edit
