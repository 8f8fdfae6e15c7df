// The basic controls: buttons, edits, statics, combo boxes, list boxes and the size grip. Each
// keeps its state in its window and notifies its parent as Windows does.
#include "ui.h"

#include <algorithm>
#include <cstring>
#include <richole.h>

namespace kywin::detail {

std::u16string N(long long v) { return Utf8ToUtf16(std::to_string(v)); }

namespace {

// A window that is gone reads as style 0, so callers can test style bits without a null check of
// their own.
DWORD Style(HWND hwnd) {
  const Window* w = FindWin(hwnd);
  return w ? w->style : 0;
}

// The size test comes first so that a text shorter than the prefix fails at once instead of being
// compared by a shortened substring.
bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
}

// Asks the parent for the colours of a control (WM_CTLCOLOR*) and paints the text with them.
void PaintText(HWND hwnd, UINT colorMessage, const std::u16string& text, UINT format) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (!dc)
    return;
  // The parent's handler sets text and background colours on this very dc and returns the brush,
  // so the message must go out between BeginPaint and the drawing.
  Window* w = FindWin(hwnd);
  HBRUSH brush = nullptr;
  if (w && w->parent)
    brush = reinterpret_cast<HBRUSH>(
        SendMessageW(w->parent, colorMessage, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
  // The window is looked up again because the parent's handler may have destroyed it. The colours
  // are read back from the dc after the message, so the window records what the parent chose and
  // not the defaults.
  if ((w = FindWin(hwnd))) {
    w->lastTextColor = GetTextColor(dc);
    w->lastBkColor = GetBkColor(dc);
    w->coloured = true;
  }
  RECT r;
  GetClientRect(hwnd, &r);
  // Without a brush, from a parent that gave none or a control without a parent, the background is
  // left as BeginPaint prepared it.
  if (brush)
    FillRect(dc, &r, brush);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
  EndPaint(hwnd, &ps);
}

// ---- Button ----
struct ButtonState final : ControlState {
  UINT check = BST_UNCHECKED;
  bool pushed = false;
  HANDLE image = nullptr;
  // A copy of the style's type bits, refreshed by ButtonProc on each message, because Describe has
  // no window handle to read the style from.
  DWORD type = 0;
  void Describe(std::u16string& out) const override {
    if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON ||
        type == BS_3STATE || type == BS_AUTO3STATE)
      out += check == BST_CHECKED ? u"checked" : check == BST_INDETERMINATE ? u"indeterminate" : u"unchecked";
    else if (type == BS_DEFPUSHBUTTON)
      out += u"default";
  }
};

// Carries out a click from the mouse, the space bar or BM_CLICK. The check state changes before
// BN_CLICKED goes out, so a parent that asks BM_GETCHECK in its handler reads the new state. The
// non-automatic check boxes and radio buttons keep their state here and leave the change to the
// parent's BM_SETCHECK.
void ButtonClicked(HWND hwnd) {
  ButtonState* s = State<ButtonState>(hwnd);
  if (!s || !IsWindowEnabled(hwnd))
    return;
  const DWORD type = Style(hwnd) & BS_TYPEMASK;
  if (type == BS_AUTOCHECKBOX)
    s->check = s->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
  // Cycles 0, 1, 2 and back to 0: unchecked, checked, indeterminate, unchecked.
  if (type == BS_AUTO3STATE)
    s->check = (s->check + 1) % 3;
  if (type == BS_AUTORADIOBUTTON) {
    // The other automatic radio buttons of its group go off.
    Window* w = FindWin(hwnd);
    HWND parent = w ? w->parent : nullptr;
    if (parent) {
      // GetNextDlgGroupItem goes round the group, so the walk ends when it comes back to the
      // clicked button, or at null. Members of another type are passed over but do not end the
      // walk.
      for (HWND other = GetNextDlgGroupItem(parent, hwnd, FALSE); other && other != hwnd;
           other = GetNextDlgGroupItem(parent, other, FALSE)) {
        if ((Style(other) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
          SendMessageW(other, BM_SETCHECK, BST_UNCHECKED, 0);
      }
    }
    // The messages sent to the other buttons run window procedures, so the state is fetched again
    // before the write.
    if ((s = State<ButtonState>(hwnd)))
      s->check = BST_CHECKED;
  }
  if (FindWin(hwnd))
    InvalidateRect(hwnd, nullptr, TRUE);
  NotifyCommand(hwnd, BN_CLICKED);
}

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ButtonState* s = State<ButtonState>(hwnd);
  if (!s)
    return 0;
  // Read afresh each time, because BM_SETSTYLE can turn a push button into a default one during
  // its life.
  s->type = Style(hwnd) & BS_TYPEMASK;
  const DWORD type = s->type;
  switch (msg) {
  // The dialog code tells the dialog manager how to treat the button: the default and undefault
  // codes let it move the default mark between push buttons, and DLGC_RADIOBUTTON marks a button
  // that arrow keys may select.
  case WM_GETDLGCODE:
    if (type == BS_GROUPBOX)
      return DLGC_STATIC;
    if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON)
      return DLGC_BUTTON | DLGC_RADIOBUTTON;
    if (type == BS_DEFPUSHBUTTON)
      return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    if (type == BS_PUSHBUTTON)
      return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    return DLGC_BUTTON;
  case BM_GETCHECK: return s->check;
  case BM_SETCHECK:
    // Push buttons and group boxes have no check state and ignore the message. For the rest an
    // out-of-range value counts as checked (7 becomes 1), and indeterminate is kept by the two
    // three-state types and turned into checked elsewhere.
    if (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON && type != BS_GROUPBOX) {
      s->check = static_cast<UINT>(wParam) > BST_INDETERMINATE ? BST_CHECKED : static_cast<UINT>(wParam);
      if (s->check == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE)
        s->check = BST_CHECKED;
      InvalidateRect(hwnd, nullptr, TRUE);
    }
    return 0;
  case BM_GETSTATE: return s->check | (s->pushed ? BST_PUSHED : 0) | (GetFocus() == hwnd ? BST_FOCUS : 0);
  case BM_SETSTATE: s->pushed = wParam != 0; return 0;
  case BM_SETSTYLE: {
    Window* w = FindWin(hwnd);
    // The low 16 bits hold the button's own styles and the high 16 the general window styles,
    // which must survive. For example 0x50010000 with a wParam of 1 becomes 0x50010001.
    w->style = (w->style & ~0xFFFFu) | (static_cast<DWORD>(wParam) & 0xFFFFu);
    if (lParam)
      InvalidateRect(hwnd, nullptr, TRUE);
    return 0;
  }
  case BM_CLICK:
    if (!IsWindowEnabled(hwnd))
      return 0;
    if (TopLevelOf(hwnd) == GetActiveWindow() || true)
      ButtonClicked(hwnd);
    return 0;
  // The old handle goes back to the caller. ButtonState has no destructor and frees no image, so
  // ownership stays with whoever set it.
  case BM_SETIMAGE: return reinterpret_cast<LRESULT>(std::exchange(s->image, reinterpret_cast<HANDLE>(lParam)));
  case BM_GETIMAGE: return reinterpret_cast<LRESULT>(s->image);
  case WM_LBUTTONDOWN:
  case WM_LBUTTONDBLCLK:
    if (type == BS_GROUPBOX)
      return 0;
    // Radio buttons, owner-drawn buttons and those with BS_NOTIFY report the second press of a
    // double click as BN_DBLCLK. For the others it falls through and acts as a normal press, so
    // quick clicks on a check box each toggle it.
    if (msg == WM_LBUTTONDBLCLK &&
        (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON || type == BS_OWNERDRAW || (Style(hwnd) & BS_NOTIFY))) {
      NotifyCommand(hwnd, BN_DBLCLK);
      return 0;
    }
    SetFocus(hwnd);
    // SetFocus sends focus messages whose handlers may destroy the button, so the state is fetched
    // again.
    if ((s = State<ButtonState>(hwnd)))
      s->pushed = true;
    // With the capture the release arrives here even when the pointer has left the button, so
    // pushed does not stay set.
    SetCapture(hwnd);
    return 0;
  case WM_LBUTTONUP:
    // A release counts as a click when the press began on this button and ends inside it. pushed
    // and the capture are given up before ButtonClicked, because the parent's handler may open a
    // dialog or destroy the button. The coordinates are signed: under capture a release left of or
    // above the button is negative.
    if (s->pushed) {
      s->pushed = false;
      ReleaseCapture();
      const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
      RECT r;
      GetClientRect(hwnd, &r);
      if (x >= 0 && y >= 0 && x < r.right && y < r.bottom)
        ButtonClicked(hwnd);
    }
    return 0;
  case WM_KEYDOWN:
    // Space presses on key down and clicks on key up. Losing the focus in between clears pushed,
    // which cancels the click.
    if (wParam == VK_SPACE)
      s->pushed = true;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  case WM_KEYUP:
    if (wParam == VK_SPACE && s->pushed) {
      s->pushed = false;
      ButtonClicked(hwnd);
    }
    return 0;
  case WM_SETFOCUS:
    if (Style(hwnd) & BS_NOTIFY)
      NotifyCommand(hwnd, BN_SETFOCUS);
    return 0;
  case WM_KILLFOCUS:
    s->pushed = false;
    if (Style(hwnd) & BS_NOTIFY)
      NotifyCommand(hwnd, BN_KILLFOCUS);
    return 0;
  case WM_PAINT:
    if (type == BS_OWNERDRAW) {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      const Window* w = FindWin(hwnd);
      // The parent draws the whole button from this structure, with the pressed, disabled and
      // focus states packed into the item state. It lives on the stack, so it is good just for the
      // length of the SendMessageW call.
      DRAWITEMSTRUCT dis{ODT_BUTTON,
                         static_cast<UINT>(w->id),
                         0,
                         ODA_DRAWENTIRE,
                         static_cast<UINT>((s->pushed ? ODS_SELECTED : 0) | (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED) |
                                           (GetFocus() == hwnd ? ODS_FOCUS : 0)),
                         hwnd,
                         dc,
                         ps.rcPaint,
                         0};
      if (w->parent)
        SendMessageW(w->parent, WM_DRAWITEM, w->id, reinterpret_cast<LPARAM>(&dis));
      EndPaint(hwnd, &ps);
      return 0;
    }
    // The two push button types ask for button colours and centre their text; the other types ask
    // for static colours and start at the left.
    PaintText(hwnd, type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC,
              FindWin(hwnd)->text, DT_SINGLELINE | DT_VCENTER | (type <= BS_DEFPUSHBUTTON ? DT_CENTER : 0));
    return 0;
  default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// ---- Edit ----
struct EditState final : ControlState {
  // Offsets in UTF-16 units. selStart is the fixed end and selEnd the caret, so after Shift+Left
  // selStart can be the larger one; code that needs a range takes the minimum and maximum first.
  int selStart = 0, selEnd = 0;
  int limit = 30000; // as Windows until EM_LIMITTEXT
  // The whole text before the last undoable change, not a difference. Undo swaps it with the
  // current text.
  std::u16string undo;
  bool canUndo = false;
  bool typing = false; // a run of typed characters is undone as one
  bool modified = false;
  int margins[2]{};
  // A rich edit's: EN_CHANGE and EN_UPDATE only when its event mask asks; the OLE callback,
  // with one reference held while set.
  bool rich = false;
  DWORD eventMask = ENM_NONE;
  DWORD editStyle = 0;
  IRichEditOleCallback* callback = nullptr;
  // Gives back the reference that EM_SETOLECALLBACK took, when the control goes away with a
  // callback still set.
  ~EditState() override {
    if (callback)
      callback->Release();
  }
  void Describe(std::u16string& out) const override { out += u"sel " + N(selStart) + u"-" + N(selEnd); }
};

// The common end of each text change: repaint, then EN_UPDATE, then EN_CHANGE. A plain edit sends
// both; a rich edit sends those its event mask names. The state is fetched again between them
// because the parent may act on the first notification.
void EditChanged(HWND hwnd) {
  InvalidateRect(hwnd, nullptr, TRUE);
  const EditState* s = State<EditState>(hwnd);
  if (!s || !s->rich || (s->eventMask & ENM_UPDATE))
    NotifyCommand(hwnd, EN_UPDATE);
  if (!(s = State<EditState>(hwnd)) || !s->rich || (s->eventMask & ENM_CHANGE))
    NotifyCommand(hwnd, EN_CHANGE);
}

// Replaces the selection as typing or pasting does; false (and EN_MAXTEXT) when it would pass the limit.
bool EditReplace(HWND hwnd, std::u16string_view insert, bool saveUndo, bool byUser) {
  Window* w = FindWin(hwnd);
  EditState* s = State<EditState>(hwnd);
  if (!w || !s)
    return false;
  // The order and the bounds are restored here, since the selection may run backwards and the text
  // may have become shorter since it was set.
  const int a = std::clamp(std::min(s->selStart, s->selEnd), 0, static_cast<int>(w->text.size()));
  const int b = std::clamp(std::max(s->selStart, s->selEnd), 0, static_cast<int>(w->text.size()));
  std::u16string text(insert);
  if (w->style & ES_UPPERCASE)
    for (char16_t& c : text)
      c = (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
  if (w->style & ES_LOWERCASE)
    for (char16_t& c : text)
      c = (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
  // Room is the limit less the text that stays after the selection is taken out. With a limit of
  // 10, 8 characters and 2 of them selected, room is 10 - (8 - 2) = 4, so an insert of 6 is cut to
  // 4 and EN_MAXTEXT is sent. A user's typing that is cut to nothing ends here and leaves the
  // selection in place.
  const int room = s->limit - (static_cast<int>(w->text.size()) - (b - a));
  if (static_cast<int>(text.size()) > room) {
    text.resize(static_cast<size_t>(std::max(room, 0)));
    NotifyCommand(hwnd, EN_MAXTEXT);
    if ((w = FindWin(hwnd)) == nullptr || (text.empty() && byUser))
      return false;
  }
  // The copy must be taken before the replace below. Callers pass false to keep an earlier copy,
  // as later characters of a typing run do.
  if (saveUndo) {
    s->undo = w->text;
    s->canUndo = true;
  }
  w->text.replace(static_cast<size_t>(a), static_cast<size_t>(b - a), text);
  // The caret lands behind the inserted text with nothing selected: an insert of 3 at offset 2
  // gives 5.
  s->selStart = s->selEnd = a + static_cast<int>(text.size());
  s->modified = true;
  EditChanged(hwnd);
  return true;
}

// Implements EM_SETSEL. A start of -1 drops the selection and keeps the caret; an end that is
// negative or past the text means the end of the text, so 0 and -1 select all. The ends are stored
// in order: 5 and 2 become 2 and 5. Moving the selection also ends a typing run, so the next
// character starts a new undo step.
LRESULT EditSetSel(EditState* s, int length, WPARAM wParam, LPARAM lParam) {
  int a = static_cast<int>(static_cast<INT_PTR>(wParam)), b = static_cast<int>(lParam);
  if (a == -1) {
    s->selStart = s->selEnd = std::clamp(s->selEnd, 0, length); // deselects
    return 0;
  }
  if (b < 0 || b > length)
    b = length;
  a = std::clamp(a, 0, length);
  s->selStart = std::min(a, b);
  s->selEnd = std::max(a, b);
  s->typing = false;
  return 0;
}

LRESULT EditLineIndex(const Window* w, WPARAM wParam) {
  int line = static_cast<int>(static_cast<INT_PTR>(wParam));
  if (line < 0)
    return 0;
  size_t at = 0;
  for (int i = 0; i < line; ++i) {
    at = w->text.find(u'\n', at);
    if (at == std::u16string::npos)
      return -1;
    ++at;
  }
  return static_cast<LRESULT>(at);
}

LRESULT EditLineLength(const Window* w, int length, WPARAM wParam) {
  if (!(w->style & ES_MULTILINE))
    return length;
  // The search for the line's start begins one before the given offset, so that an offset on a
  // line feed still belongs to the line it ends. In "ab\r\ncd" offset 5 finds the feed at 3 and
  // measures from 4 to 6, giving 2; offset 3 finds none before it and measures the first line.
  const size_t start = w->text.rfind(u'\n', wParam ? static_cast<size_t>(wParam) - 1 : 0);
  const size_t from = (start == std::u16string::npos || wParam == 0) ? 0 : start + 1;
  size_t end = w->text.find(u'\n', from);
  if (end == std::u16string::npos)
    end = w->text.size();
  // The carriage return of a CR LF pair is part of the line break and not of the line's length.
  if (end > from && w->text[end - 1] == u'\r')
    --end;
  return static_cast<LRESULT>(end - from);
}

LRESULT EditGetLine(const Window* w, WPARAM wParam, LPARAM lParam) {
  // The buffer's first WORD gives its size; the line is copied without a terminator.
  auto* buffer = reinterpret_cast<LPWSTR>(lParam);
  if (!buffer)
    return 0;
  WORD size;
  // The size has to be read before the copy, because the text overwrites that same first WORD.
  std::memcpy(&size, buffer, sizeof size);
  size_t from = 0;
  for (WPARAM i = 0; i < wParam; ++i) {
    from = w->text.find(u'\n', from);
    if (from == std::u16string::npos)
      return 0;
    ++from;
  }
  size_t end = w->text.find(u'\n', from);
  if (end == std::u16string::npos)
    end = w->text.size();
  if (end > from && w->text[end - 1] == u'\r')
    --end;
  // A size of 3 and a line "hello" copy "hel" and return 3. A line past the last one returns 0
  // above and leaves the buffer untouched.
  const size_t n = std::min<size_t>(end - from, size);
  std::copy_n(w->text.data() + from, n, buffer);
  return static_cast<LRESULT>(n);
}

// Handles WM_CHAR. Control characters come first and go out as clipboard and undo messages, before
// the read-only test, so that select all and copy still work in a read-only edit. Ctrl with a
// letter arrives as the letter's place in the alphabet: 3 is Ctrl+C and 0x16, or 22, is Ctrl+V.
LRESULT EditChar(HWND hwnd, const Window* w, EditState* s, int length, bool readOnly, WPARAM wParam) {
  const char16_t c = static_cast<char16_t>(wParam);
  if (c == 1) { // Ctrl+A
    s->selStart = 0;
    s->selEnd = length;
    return 0;
  }
  if (c == 3)
    return SendMessageW(hwnd, WM_COPY, 0, 0);
  if (c == 0x16)
    return SendMessageW(hwnd, WM_PASTE, 0, 0);
  if (c == 0x18)
    return SendMessageW(hwnd, WM_CUT, 0, 0);
  if (c == 0x1A)
    return SendMessageW(hwnd, WM_UNDO, 0, 0);
  if (readOnly) {
    MessageBeep(0);
    return 0;
  }
  if (c == 8) {
    // With no selection, Backspace first selects the unit before the caret, so one EditReplace
    // call serves both cases. At offset 0 nothing is selected and nothing happens.
    if (s->selStart == s->selEnd && s->selStart > 0)
      --s->selStart;
    if (s->selStart != s->selEnd)
      EditReplace(hwnd, u"", true, true);
    s->typing = false;
    return 0;
  }
  if (c == u'\r' && (w->style & ES_MULTILINE)) {
    EditReplace(hwnd, u"\r\n", true, true);
    return 0;
  }
  // Drops the other control characters, among them Enter in a single-line edit and Escape, so that
  // they do not enter the text.
  if (c < 0x20)
    return 0;
  if ((w->style & ES_NUMBER) && (c < u'0' || c > u'9')) {
    MessageBeep(0);
    Log(u"refused char in number edit " + Describe(hwnd));
    return 0;
  }
  // The first character of a run saves the undo copy and the following ones do not. Typing "abc"
  // into an empty edit and undoing once therefore gives the empty text back. Caret keys,
  // deletions, pastes and loss of focus end the run.
  const bool newRun = !s->typing;
  s->typing = true;
  EditReplace(hwnd, std::u16string_view(&c, 1), newRun, true);
  return 0;
}

LRESULT EditKeyDown(HWND hwnd, EditState* s, UINT msg, int length, bool readOnly, WPARAM wParam, LPARAM lParam) {
  // GetKeyState returns a negative value while the key is held, because the high bit of its result
  // is set.
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  // The clipboard keys of the edit control besides Ctrl+C, Ctrl+V and Ctrl+X.
  if (wParam == VK_INSERT && (shift || GetKeyState(VK_CONTROL) < 0))
    return SendMessageW(hwnd, shift ? WM_PASTE : WM_COPY, 0, 0);
  if (wParam == VK_DELETE && shift)
    return SendMessageW(hwnd, WM_CUT, 0, 0);
  // Movement starts from selEnd, which serves as the caret.
  int caret = s->selEnd;
  switch (wParam) {
  case VK_DELETE:
    if (readOnly)
      return 0;
    // As with Backspace, a lone caret first takes in the unit after it; at the end of the text
    // there is none and nothing is removed.
    if (s->selStart == s->selEnd && s->selEnd < length)
      ++s->selEnd;
    if (s->selStart != s->selEnd)
      EditReplace(hwnd, u"", true, true);
    s->typing = false;
    return 0;
  case VK_LEFT: caret = std::max(0, caret - 1); break;
  case VK_RIGHT: caret = std::min(length, caret + 1); break;
  case VK_HOME: caret = 0; break;
  case VK_END: caret = length; break;
  default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  s->typing = false;
  // With Shift just the caret end moves and selStart stays as the anchor: from 4, two Shift+Left
  // give selStart 4 and selEnd 2, which EM_GETSEL reports as 2 and 4. Without Shift both ends meet
  // at the caret.
  if (shift)
    s->selEnd = caret;
  else
    s->selStart = s->selEnd = caret;
  return 0;
}

// Serves three messages: WM_COPY copies, WM_CLEAR deletes and WM_CUT does both. In a read-only
// edit a cut still copies but leaves the text. An empty selection returns early, so the clipboard
// keeps what it held.
LRESULT EditClipboard(HWND hwnd, const Window* w, const EditState* s, UINT msg, bool readOnly) {
  const int a = std::min(s->selStart, s->selEnd), b = std::max(s->selStart, s->selEnd);
  if (a == b)
    return 0;
  if (msg != WM_CLEAR)
    ClipboardSetText(std::u16string_view(w->text).substr(static_cast<size_t>(a), static_cast<size_t>(b - a)));
  if (msg != WM_COPY && !readOnly)
    EditReplace(hwnd, u"", true, false);
  return 0;
}

LRESULT EditPaste(HWND hwnd, const Window* w, EditState* s, bool readOnly) {
  std::u16string text;
  if (readOnly || !ClipboardText(text))
    return 0;
  // A single-line edit takes the first line of the clipboard text: "ab\r\ncd" pastes "ab". Without
  // a line break find_first_of gives npos and substr keeps the whole text.
  if (!(w->style & ES_MULTILINE))
    text = text.substr(0, text.find_first_of(u"\r\n"));
  s->typing = false;
  // Passed as not typed by the user, so a paste over the limit inserts the part that fits.
  EditReplace(hwnd, text, true, false);
  return 0;
}

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  EditState* s = State<EditState>(hwnd);
  Window* w = FindWin(hwnd);
  if (!s || !w)
    return 0;
  const int length = static_cast<int>(w->text.size());
  const bool readOnly = (w->style & ES_READONLY) != 0;
  switch (msg) {
  case WM_SETTEXT:
    // A text set by the program goes straight into the window, without the limit, case and digit
    // rules of EditReplace. It puts the caret at the start and withdraws the undo, since the saved
    // copy belongs to the former text.
    w->text = std::u16string(View(reinterpret_cast<LPCWSTR>(lParam)));
    s->selStart = s->selEnd = 0;
    s->canUndo = false;
    s->modified = false;
    EditChanged(hwnd);
    return TRUE;
  case WM_GETDLGCODE: {
    LRESULT code = DLGC_HASSETSEL | DLGC_WANTCHARS | DLGC_WANTARROWS;
    if (w->style & ES_MULTILINE)
      code |= DLGC_WANTALLKEYS;
    return code;
  }
  case EM_GETSEL: {
    const DWORD a = static_cast<DWORD>(std::min(s->selStart, s->selEnd));
    const DWORD b = static_cast<DWORD>(std::max(s->selStart, s->selEnd));
    if (wParam)
      *reinterpret_cast<DWORD*>(wParam) = a;
    if (lParam)
      *reinterpret_cast<DWORD*>(lParam) = b;
    // The result packs both ends into 16 bits each, so 2 and 5 give 0x00050002. Once an end
    // exceeds 0xFFFF it returns -1, and the caller has to use the two pointers, which receive the
    // full values.
    return a > 0xFFFF || b > 0xFFFF ? -1 : MAKELONG(a, b);
  }
  case EM_SETSEL: return EditSetSel(s, length, wParam, lParam);
  case EM_REPLACESEL:
    s->typing = false;
    EditReplace(hwnd, View(reinterpret_cast<LPCWSTR>(lParam)), wParam != 0, false);
    return 0;
  case EM_CANUNDO: return s->canUndo ? TRUE : FALSE;
  case EM_UNDO:
  case WM_UNDO:
    if (!s->canUndo)
      return FALSE;
    // Undoing twice redoes, as the edit control's one-level undo does.
    std::swap(s->undo, w->text);
    s->selStart = s->selEnd = static_cast<int>(w->text.size());
    s->typing = false;
    EditChanged(hwnd);
    return TRUE;
  case EM_EMPTYUNDOBUFFER:
    s->canUndo = false;
    s->undo.clear();
    return 0;
  case EM_SETREADONLY:
    if (wParam)
      w->style |= ES_READONLY;
    else
      w->style &= ~ES_READONLY;
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
  // Zero asks for the largest limit. The clamp to 0x7FFFFFFE keeps a larger wParam from turning
  // negative in the int field.
  case EM_LIMITTEXT: s->limit = wParam ? static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFE)) : 0x7FFFFFFE; return 0;
  case EM_GETLIMITTEXT: return s->limit;
  case EM_GETMODIFY: return s->modified;
  case EM_SETMODIFY: s->modified = wParam != 0; return 0;
  // Line feeds plus one, so an empty text has one line.
  case EM_GETLINECOUNT: return static_cast<LRESULT>(std::count(w->text.begin(), w->text.end(), u'\n')) + 1;
  case EM_LINEINDEX: return EditLineIndex(w, wParam);
  case EM_LINEFROMCHAR: {
    const size_t at = std::min<size_t>(
        static_cast<size_t>(wParam == static_cast<WPARAM>(-1) ? s->selStart : static_cast<int>(wParam)),
        w->text.size());
    return std::count(w->text.begin(), w->text.begin() + static_cast<long>(at), u'\n');
  }
  case EM_LINELENGTH: return EditLineLength(w, length, wParam);
  case EM_GETLINE: return EditGetLine(w, wParam, lParam);
  case EM_SETMARGINS:
    // The flags choose which margin is written, left from the low word and right from the high
    // word; the other one keeps its value.
    if (wParam & EC_LEFTMARGIN)
      s->margins[0] = LOWORD(lParam);
    if (wParam & EC_RIGHTMARGIN)
      s->margins[1] = HIWORD(lParam);
    return 0;
  case EM_GETMARGINS: return MAKELONG(s->margins[0], s->margins[1]);
  case EM_SCROLLCARET: return TRUE;
  case WM_CHAR: return EditChar(hwnd, w, s, length, readOnly, wParam);
  case WM_KEYDOWN: return EditKeyDown(hwnd, s, msg, length, readOnly, wParam, lParam);
  case WM_COPY:
  case WM_CUT:
  case WM_CLEAR: return EditClipboard(hwnd, w, s, msg, readOnly);
  case WM_PASTE: return EditPaste(hwnd, w, s, readOnly);
  case WM_LBUTTONDOWN: SetFocus(hwnd); return 0;
  case WM_SETFOCUS: NotifyCommand(hwnd, EN_SETFOCUS); return 0;
  case WM_KILLFOCUS:
    s->typing = false;
    NotifyCommand(hwnd, EN_KILLFOCUS);
    return 0;
  case WM_PAINT:
    // A read-only or disabled edit asks its parent for static colours, as Windows does. A password
    // is painted as one asterisk per unit, while the window keeps the real text.
    PaintText(hwnd, readOnly || !IsWindowEnabled(hwnd) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT,
              (w->style & ES_PASSWORD) ? std::u16string(w->text.size(), u'*') : w->text,
              (w->style & ES_CENTER)  ? DT_CENTER
              : (w->style & ES_RIGHT) ? DT_RIGHT
                                      : 0);
    return 0;
  default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// ---- Rich edit ----
// The text of a rich edit as the extended messages read it: the selection or all, with lone
// carriage returns turned into CR LF on request.
std::u16string RichText(const Window* w, const EditState* s, bool selection, bool crlf) {
  // Works on a copy, so the window's own text and the selection offsets into it do not change.
  std::u16string text = w->text;
  if (selection) {
    const int a = std::clamp(std::min(s->selStart, s->selEnd), 0, static_cast<int>(text.size()));
    const int b = std::clamp(std::max(s->selStart, s->selEnd), 0, static_cast<int>(text.size()));
    text = text.substr(static_cast<size_t>(a), static_cast<size_t>(b - a));
  }
  if (crlf) {
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
      out += text[i];
      // "a\rb" becomes "a\r\nb", while an existing "\r\n" passes unchanged. A carriage return at
      // the very end counts as lone too.
      if (text[i] == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n'))
        out += u'\n';
    }
    text = std::move(out);
  }
  return text;
}

// Combines flags by length: none selected gives SEL_EMPTY, one unit SEL_TEXT, and two or more
// SEL_TEXT with SEL_MULTICHAR.
WORD SelectionType(const EditState* s) {
  const int n = std::abs(s->selEnd - s->selStart);
  return n == 0 ? SEL_EMPTY : static_cast<WORD>(SEL_TEXT | (n > 1 ? SEL_MULTICHAR : 0));
}

// The client's context menu: asked of the OLE callback, shown, then destroyed by the control.
void RichContextMenu(HWND hwnd, LPARAM at) {
  // The caller has checked that a callback is set; this function uses it without a test of its
  // own.
  EditState* s = State<EditState>(hwnd);
  Window* w = FindWin(hwnd);
  IRichEditOleCallback* callback = s->callback;
  callback->AddRef(); // kept alive through the call, even if the client unsets it meanwhile
  CHARRANGE range{std::min(s->selStart, s->selEnd), std::max(s->selStart, s->selEnd)};
  HMENU menu = nullptr;
  const HRESULT hr = callback->GetContextMenu(SelectionType(s), nullptr, &range, &menu);
  callback->Release();
  // The callback runs client code that may destroy the window, so it is looked up again before
  // use. S_OK without a valid menu shows nothing.
  if (hr != S_OK || !menu || !IsMenu(menu) || !(w = FindWin(hwnd)))
    return;
  POINT p{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
  if (at == -1) { // from the keyboard: at the control's middle
    RECT r;
    GetClientRect(hwnd, &r);
    p = {r.right / 2, r.bottom / 2};
    ClientToScreen(hwnd, &p);
  }
  // The menu's commands go to the parent, where the client handles them, or to the control itself
  // if it has no parent.
  TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, p.x, p.y, 0, w->parent ? w->parent : hwnd, nullptr);
  // Handlers that run while the menu is open may have destroyed it already, hence the second test.
  if (IsMenu(menu))
    DestroyMenu(menu);
}

// Answers the rich edit messages and hands the others to EditProc, which works on the same
// EditState. The rich limit and event mask thus also govern typing and pasting there.
LRESULT CALLBACK RichEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  EditState* s = State<EditState>(hwnd);
  Window* w = FindWin(hwnd);
  if (!s || !w)
    return 0;
  // Done once, on the first message to arrive, before any message is handled. A limit set later by
  // the program is therefore not overwritten.
  if (!s->rich) {
    s->rich = true;
    s->limit = 32767; // a rich edit's default
  }
  switch (msg) {
  case EM_SETOLECALLBACK: {
    auto* callback = reinterpret_cast<IRichEditOleCallback*>(lParam);
    // The new callback gets its reference before the old one loses its own, so setting the same
    // object again cannot drop its last reference.
    if (callback)
      callback->AddRef();
    if (IRichEditOleCallback* old = std::exchange(s->callback, callback))
      old->Release();
    return TRUE;
  }
  case EM_SETEDITSTYLE:
    // lParam is the mask of bits to change and wParam their new values. A style of 5 with value 2
    // and mask 3 keeps bit 4 and takes bit 2, giving 6.
    s->editStyle =
        (s->editStyle & ~static_cast<DWORD>(lParam)) | (static_cast<DWORD>(wParam) & static_cast<DWORD>(lParam));
    return s->editStyle;
  case EM_GETEDITSTYLE: return s->editStyle;
  case EM_SETEVENTMASK: return std::exchange(s->eventMask, static_cast<DWORD>(lParam));
  case EM_GETEVENTMASK: return s->eventMask;
  // Zero or a negative value sets 65536 here, unlike EM_LIMITTEXT, where zero asks for the largest
  // limit.
  case EM_EXLIMITTEXT: s->limit = lParam > 0 ? static_cast<int>(std::min<LPARAM>(lParam, 0x7FFFFFFE)) : 65536; return 0;
  case EM_EXGETSEL: {
    if (auto* r = reinterpret_cast<CHARRANGE*>(lParam))
      *r = {std::min(s->selStart, s->selEnd), std::max(s->selStart, s->selEnd)};
    return 0;
  }
  case EM_EXSETSEL: {
    const auto* r = reinterpret_cast<const CHARRANGE*>(lParam);
    if (!r)
      return 0;
    // Goes through EM_SETSEL to share its rules, so 0 and -1 select all here too. The cast through
    // INT_PTR keeps a cpMin of -1 negative when widened.
    SendMessageW(hwnd, EM_SETSEL, static_cast<WPARAM>(static_cast<INT_PTR>(r->cpMin)), r->cpMax);
    s = State<EditState>(hwnd);
    return s ? std::max(s->selStart, s->selEnd) : 0;
  }
  case EM_SELECTIONTYPE: return SelectionType(s);
  case EM_CANPASTE:
    // A format of 0 asks whether anything can be pasted. Text formats alone are accepted, so
    // another format answers no even when the clipboard has it.
    if (wParam == 0)
      return IsClipboardFormatAvailable(CF_UNICODETEXT) || IsClipboardFormatAvailable(CF_TEXT);
    return (wParam == CF_UNICODETEXT || wParam == CF_TEXT) && IsClipboardFormatAvailable(static_cast<UINT>(wParam));
  case EM_GETTEXTLENGTHEX: {
    const auto* g = reinterpret_cast<const GETTEXTLENGTHEX*>(wParam);
    // Characters and bytes are two units for one answer, so asking for both is refused.
    if (!g || ((g->flags & GTL_NUMCHARS) && (g->flags & GTL_NUMBYTES)))
      return E_INVALIDARG;
    const std::u16string text = RichText(w, s, false, (g->flags & GTL_USECRLF) != 0);
    if (!(g->flags & GTL_NUMBYTES))
      return static_cast<LRESULT>(text.size());
    // Code page 1200 is treated as UTF-16 with two bytes per unit, so 5 units answer 10. Other
    // code pages are converted first, since their byte count depends on the characters.
    if (g->codepage == 1200)
      return static_cast<LRESULT>(2 * text.size());
    return static_cast<LRESULT>(FromWide(g->codepage, text).size());
  }
  case EM_GETTEXTEX: {
    const auto* g = reinterpret_cast<const GETTEXTEX*>(wParam);
    // Refusing cb of 0 here also keeps the cb - 1 below from wrapping round to a huge count.
    if (!g || !lParam || g->cb == 0)
      return 0;
    const std::u16string text = RichText(w, s, (g->flags & GT_SELECTION) != 0, (g->flags & GT_USECRLF) != 0);
    if (g->codepage == 1200) {
      // cb counts bytes: cb / 2 units, one of them the terminator.
      return CopyOut(text, reinterpret_cast<LPWSTR>(lParam), static_cast<int>(std::min<DWORD>(g->cb / 2, 0x7FFFFFFF)));
    }
    const std::string bytes = FromWide(g->codepage, text);
    auto* out = reinterpret_cast<char*>(lParam);
    // One byte is kept for the terminator: with cb 5, "hello" is cut to "hell" plus the zero, and
    // 4 is returned.
    const size_t n = std::min<size_t>(bytes.size(), g->cb - 1);
    std::copy_n(bytes.data(), n, out);
    out[n] = '\0';
    return static_cast<LRESULT>(n);
  }
  case WM_RBUTTONDOWN: SetFocus(hwnd); return 0;
  case WM_CONTEXTMENU:
    if (s->callback) {
      RichContextMenu(hwnd, lParam);
      return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  default: return EditProc(hwnd, msg, wParam, lParam);
  }
}

// ---- Static and size grip ----
struct StaticState final : ControlState {
  HANDLE image = nullptr;
};

LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  StaticState* s = State<StaticState>(hwnd);
  if (!s)
    return 0;
  const DWORD style = Style(hwnd);
  switch (msg) {
  case WM_GETDLGCODE: return DLGC_STATIC;
  case STM_SETIMAGE:
  case STM_SETICON: {
    // STM_SETICON carries its handle in wParam and STM_SETIMAGE in lParam. Both use the one slot,
    // so either get message returns what either set message stored. The old handle goes back to
    // the caller, as the control frees none.
    HANDLE old = std::exchange(s->image, msg == STM_SETICON ? reinterpret_cast<HANDLE>(wParam)
                                                            : reinterpret_cast<HANDLE>(lParam));
    InvalidateRect(hwnd, nullptr, TRUE);
    return reinterpret_cast<LRESULT>(old);
  }
  case STM_GETIMAGE:
  case STM_GETICON: return reinterpret_cast<LRESULT>(s->image);
  case WM_LBUTTONDOWN:
    // Without SS_NOTIFY a static stays silent when clicked.
    if (style & SS_NOTIFY)
      NotifyCommand(hwnd, STN_CLICKED);
    return 0;
  case WM_LBUTTONDBLCLK:
    if (style & SS_NOTIFY)
      NotifyCommand(hwnd, STN_DBLCLK);
    return 0;
  case WM_PAINT: {
    const DWORD type = style & SS_TYPEMASK;
    // The three plain text types are painted here with word wrap; the remaining types are left to
    // the default procedure.
    if (type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT)
      PaintText(hwnd, WM_CTLCOLORSTATIC, FindWin(hwnd)->text,
                DT_WORDBREAK | (type == SS_CENTER  ? DT_CENTER
                                : type == SS_RIGHT ? DT_RIGHT
                                                   : 0));
    else
      DefWindowProcW(hwnd, msg, wParam, lParam);
    return 0;
  }
  default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

LRESULT CALLBACK ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_GETDLGCODE)
    return 0;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// ---- Combo box and list box share their item list ----
struct Item {
  // The combo box and the list box both store these. selected holds a multiple-selection list's
  // choices; elsewhere the chosen item is the sel index, and the flag is set just on the copies
  // made for Describe.
  std::u16string text;
  LPARAM data = 0;
  bool selected = false;
  int height = kCharHeight + 3;
};

int InsertSorted(std::vector<Item>& items, Item item) {
  // upper_bound needs the items already ordered by this same comparison. A new item goes behind
  // its equals: "Mango" added to "apple" and "pear" gets index 1, and a second "Apple" would
  // follow the first.
  auto at = std::upper_bound(items.begin(), items.end(), item, [](const Item& a, const Item& b) {
    return lstrcmpiW(a.text.c_str(), b.text.c_str()) < 0;
  });
  // The index is worked out before the insert, which invalidates the iterator.
  const int index = static_cast<int>(at - items.begin());
  items.insert(at, std::move(item));
  return index;
}

// A prefix (or, exact, a whole text) compared without case, from the item after `start`
// round to `start` itself.
int Find(const std::vector<Item>& items, INT_PTR start, std::u16string_view text, bool exact) {
  // Returns -1 for no match, which the window procedures pass on as CB_ERR or LB_ERR.
  const int n = static_cast<int>(items.size());
  if (n == 0)
    return -1;
  // With 3 items a start of 1 checks 2, 0, 1, and a start of 2 wraps to check 0, 1, 2. A start of
  // -1, or one out of range, begins at item 0.
  const int from = start < 0 || start >= n ? 0 : static_cast<int>(start) + 1;
  for (int k = 0; k < n; ++k) {
    const int i = (from + k) % n;
    if (exact ? EqualNoCase(items[static_cast<size_t>(i)].text, text)
              : StartsWithNoCase(items[static_cast<size_t>(i)].text, text))
      return i;
  }
  return -1;
}

void DescribeItems(const std::vector<Item>& items, std::u16string& out) {
  for (size_t i = 0; i < items.size(); ++i)
    out += u"\n  [" + N(static_cast<long long>(i)) + u"]" + (items[i].selected ? u"* " : u"  ") + u"\"" +
           items[i].text + u"\"" + (items[i].data ? u" data " + N(items[i].data) : u"");
}

struct ComboState final : ControlState {
  std::vector<Item> items;
  // -1 means no item, which also holds after the user edits the text by hand. When items are
  // inserted or removed it must move along, so that it stays on the same item.
  int sel = -1;
  bool dropped = false;
  bool extendedUi = false;
  int itemHeight = kCharHeight + 3;
  // The most characters the user may type into the edit field; 0 or less means no limit.
  int limit = 0;
  // Start in the low word and end in the high word. It may lie beyond a text that has become
  // shorter, so it is read through EditSelection, which clamps it.
  DWORD editSel = 0;
  bool editSelKnown = false; // until the program or the user places it, the caret is at the end
  void Describe(std::u16string& out) const override {
    out += u"sel " + N(sel);
    // A copy is marked, so describing the control does not alter the real items.
    std::vector<Item> shown = items;
    if (sel >= 0 && sel < static_cast<int>(shown.size()))
      shown[static_cast<size_t>(sel)].selected = true;
    DescribeItems(shown, out);
  }
};

// The low two bits tell the three combo styles apart: simple, drop-down and drop-down list. The
// last has no edit field to type into.
int ComboType(HWND hwnd) { return static_cast<int>(Style(hwnd) & 3); }

// The edit field's selection, ordered and inside the text.
std::pair<size_t, size_t> EditSelection(const ComboState* s, size_t length) {
  if (!s->editSelKnown)
    return {length, length};
  // Stored ends of 0 and 5 with a text of 3 give 0 and 3, so callers can erase and replace with
  // the pair directly.
  size_t a = std::min<size_t>(LOWORD(s->editSel), length), b = std::min<size_t>(HIWORD(s->editSel), length);
  if (a > b)
    std::swap(a, b);
  return {a, b};
}

void SetEditSelection(ComboState* s, size_t a, size_t b) {
  // Values over 0xFFFF stop there instead of losing their high bits: 70000 is stored as 65535 and
  // not as 4464.
  s->editSel = MAKELONG(static_cast<WORD>(std::min<size_t>(a, 0xFFFF)), static_cast<WORD>(std::min<size_t>(b, 0xFFFF)));
  s->editSelKnown = true;
}

// Makes an item current and copies its text to the window. index must be -1, for none, or a valid
// item, as just negative values are caught. CBN_SELCHANGE goes out for the user's choices alone; a
// program that sets the selection gets no notification back.
void ComboSelect(HWND hwnd, int index, bool byUser) {
  ComboState* s = State<ComboState>(hwnd);
  Window* w = FindWin(hwnd);
  if (!s || !w)
    return;
  s->sel = index;
  w->text = index >= 0 ? s->items[static_cast<size_t>(index)].text : std::u16string();
  // The edit field shows the item's text selected, as Windows does.
  SetEditSelection(s, 0, w->text.size());
  InvalidateRect(hwnd, nullptr, TRUE);
  if (byUser)
    NotifyCommand(hwnd, CBN_SELCHANGE);
}

LRESULT ComboAddString(const Window* w, ComboState* s, int count, LPARAM lParam) {
  Item item{std::u16string(View(reinterpret_cast<LPCWSTR>(lParam)))};
  if (w->style & CBS_SORT) {
    const int index = InsertSorted(s->items, std::move(item));
    // With sel 1 on "pear", a "mango" sorted in at 1 moves "pear" to 2, and sel follows.
    if (s->sel >= index) // the selection stays on its item
      ++s->sel;
    return index;
  }
  s->items.push_back(std::move(item));
  // count was taken before the push, so it is the index of the new last item.
  return count;
}

LRESULT ComboSetEditSel(HWND hwnd, const Window* w, ComboState* s, LPARAM lParam) {
  if (ComboType(hwnd) == CBS_DROPDOWNLIST)
    return CB_ERR;
  // -1 as the start takes the selection away (the caret stays), -1 as the end runs to the end.
  const int length = static_cast<int>(std::min<size_t>(w->text.size(), 0xFFFF));
  // The words are read as signed shorts so that 0xFFFF comes out as -1.
  const int start = static_cast<short>(LOWORD(lParam)), end = static_cast<short>(HIWORD(lParam));
  if (start == -1) {
    const size_t caret = EditSelection(s, static_cast<size_t>(length)).second;
    SetEditSelection(s, caret, caret);
    return TRUE;
  }
  int a = std::clamp(start, 0, length), b = end < 0 ? length : std::clamp(end, 0, length);
  if (a > b)
    std::swap(a, b);
  SetEditSelection(s, static_cast<size_t>(a), static_cast<size_t>(b));
  return TRUE;
}

LRESULT ComboSetText(HWND hwnd, Window* w, ComboState* s, LPARAM lParam) {
  std::u16string_view text = View(reinterpret_cast<LPCWSTR>(lParam));
  // A drop-down list can show just its items, so the text picks the first item that begins with
  // it, or fails and changes nothing. The other types take any text, and sel follows when it
  // equals an item's whole text.
  if (ComboType(hwnd) == CBS_DROPDOWNLIST) {
    const int i = Find(s->items, -1, text, false);
    if (i < 0)
      return CB_ERR;
    ComboSelect(hwnd, i, false);
    return TRUE;
  }
  w->text = std::u16string(text);
  s->sel = Find(s->items, -1, text, true);
  // The caret after the new text, as after the user typed it.
  SetEditSelection(s, w->text.size(), w->text.size());
  InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

LRESULT ComboChar(HWND hwnd, Window* w, ComboState* s, WPARAM wParam) {
  const char16_t c = static_cast<char16_t>(wParam);
  if (ComboType(hwnd) == CBS_DROPDOWNLIST) {
    // A typed letter selects the next item starting with it.
    if (c < 0x20)
      return 0;
    // The search starts behind the current item, so repeated letters walk through the matches:
    // with "Apple", "Avocado" and "Banana", A moves from 0 to 1 and then back to 0. If the current
    // item is the one match, no CBN_SELCHANGE is sent.
    const int i = Find(s->items, s->sel, std::u16string_view(&c, 1), false);
    if (i >= 0 && i != s->sel)
      ComboSelect(hwnd, i, true);
    return 0;
  }
  // The edit field: a character replaces the selection, Backspace takes it or the character
  // before the caret.
  const size_t length = w->text.size();
  auto [a, b] = EditSelection(s, length);
  if (c == 8) {
    if (a == b && a > 0)
      --a;
    if (a == b)
      return 0;
    w->text.erase(a, b - a);
  } else if (c >= 0x20) {
    // The characters about to be replaced do not count: at a limit of 5, a text of 5 with 1
    // selected still takes a character.
    if (s->limit > 0 && static_cast<int>(length - (b - a)) >= s->limit) {
      MessageBeep(0);
      return 0;
    }
    w->text.replace(a, b - a, 1, c);
    ++a;
  } else {
    return 0;
  }
  SetEditSelection(s, a, a);
  // An edited text is no longer the item it came from. The notifications come last, when text,
  // caret and sel agree, since the parent may read them at once.
  s->sel = -1;
  InvalidateRect(hwnd, nullptr, TRUE);
  NotifyCommand(hwnd, CBN_EDITUPDATE);
  NotifyCommand(hwnd, CBN_EDITCHANGE);
  return 0;
}

LRESULT ComboKeyDown(HWND hwnd, Window* w, ComboState* s, UINT msg, int count, WPARAM wParam, LPARAM lParam) {
  // The user opens and closes the list: F4, Alt+Down or Alt+Up, Down with the extended
  // interface; Enter and Escape close an open one.
  const bool alt = GetKeyState(VK_MENU) < 0;
  if (wParam == VK_F4 || (alt && (wParam == VK_DOWN || wParam == VK_UP)) ||
      (s->extendedUi && !s->dropped && wParam == VK_DOWN)) {
    // Sent as a message so that the state change and its notification stay in one place, the
    // CB_SHOWDROPDOWN case.
    SendMessageW(hwnd, CB_SHOWDROPDOWN, !s->dropped, 0);
    return 0;
  }
  if (s->dropped && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
    SendMessageW(hwnd, CB_SHOWDROPDOWN, FALSE, 0);
    return 0;
  }
  if (ComboType(hwnd) != CBS_DROPDOWNLIST && wParam == VK_DELETE) {
    const size_t length = w->text.size();
    auto [a, b] = EditSelection(s, length);
    // Delete with a lone caret takes the character behind it; at the end of the text the range
    // stays empty and no notification goes out.
    if (a == b && b < length)
      ++b;
    if (a == b)
      return 0;
    w->text.erase(a, b - a);
    SetEditSelection(s, a, a);
    s->sel = -1;
    InvalidateRect(hwnd, nullptr, TRUE);
    NotifyCommand(hwnd, CBN_EDITUPDATE);
    NotifyCommand(hwnd, CBN_EDITCHANGE);
    return 0;
  }
  if (ComboType(hwnd) != CBS_DROPDOWNLIST &&
      (wParam == VK_LEFT || wParam == VK_RIGHT || wParam == VK_HOME || wParam == VK_END)) {
    const int length = static_cast<int>(std::min<size_t>(w->text.size(), 0xFFFF));
    const auto [start, end] = EditSelection(s, static_cast<size_t>(length));
    int caret = static_cast<int>(end);
    caret = wParam == VK_LEFT    ? std::max(caret - 1, 0)
            : wParam == VK_RIGHT ? std::min(caret + 1, length)
            : wParam == VK_HOME  ? 0
                                 : length;
    // Without Shift the anchor is the caret itself, so the selection collapses to it.
    const int anchor = GetKeyState(VK_SHIFT) < 0 ? static_cast<int>(start) : caret;
    SetEditSelection(s, static_cast<size_t>(std::min(anchor, caret)), static_cast<size_t>(std::max(anchor, caret)));
    return 0;
  }
  if ((wParam == VK_DOWN || wParam == VK_UP) && count > 0) {
    // With no selection both keys give item 0, as -1 + 1 and the clamped -2 do. At either end the
    // clamp returns the current item, and nothing is sent.
    const int i = std::clamp(s->sel + (wParam == VK_DOWN ? 1 : -1), 0, count - 1);
    if (i != s->sel)
      ComboSelect(hwnd, i, true);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK ComboProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ComboState* s = State<ComboState>(hwnd);
  Window* w = FindWin(hwnd);
  if (!s || !w)
    return 0;
  const int count = static_cast<int>(s->items.size());
  // The signed comparison rejects -1 passed as an unsigned wParam, which would otherwise index far
  // outside the vector.
  auto valid = [&](WPARAM i) { return static_cast<INT_PTR>(i) >= 0 && static_cast<INT_PTR>(i) < count; };
  switch (msg) {
  case CB_ADDSTRING: return ComboAddString(w, s, count, lParam);
  case CB_INSERTSTRING: {
    const INT_PTR at = static_cast<INT_PTR>(wParam);
    if (at > count)
      return CB_ERR;
    // A negative position appends and one equal to count does the same; a greater one is refused.
    // The position is taken as given, without regard to CBS_SORT.
    const int index = at < 0 ? count : static_cast<int>(at);
    s->items.insert(s->items.begin() + index, Item{std::u16string(View(reinterpret_cast<LPCWSTR>(lParam)))});
    if (s->sel >= index)
      ++s->sel;
    return index;
  }
  case CB_DELETESTRING:
    if (!valid(wParam))
      return CB_ERR;
    s->items.erase(s->items.begin() + static_cast<long>(wParam));
    // Removing the selected item leaves no selection, and removing one before it shifts sel down:
    // sel 3 becomes 2 after item 1 goes. The result is the number of items left.
    if (s->sel == static_cast<int>(wParam))
      s->sel = -1;
    else if (s->sel > static_cast<int>(wParam))
      --s->sel;
    return count - 1;
  case CB_RESETCONTENT:
    s->items.clear();
    s->sel = -1;
    w->text.clear();
    return CB_OKAY;
  case CB_GETCOUNT: return count;
  case CB_GETCURSEL: return s->sel;
  case CB_SETCURSEL:
    // An invalid index, in practice -1, clears the selection and the text and still returns
    // CB_ERR, as in Windows.
    if (!valid(wParam)) {
      ComboSelect(hwnd, -1, false);
      return CB_ERR;
    }
    ComboSelect(hwnd, static_cast<int>(wParam), false);
    return static_cast<LRESULT>(wParam);
  case CB_GETLBTEXT:
    if (!valid(wParam) || !lParam)
      return CB_ERR;
    // The caller's buffer must hold the whole text (CB_GETLBTEXTLEN + 1), as in Windows.
    std::copy(s->items[wParam].text.begin(), s->items[wParam].text.end(), reinterpret_cast<LPWSTR>(lParam));
    reinterpret_cast<LPWSTR>(lParam)[s->items[wParam].text.size()] = u'\0';
    return static_cast<LRESULT>(s->items[wParam].text.size());
  case CB_GETLBTEXTLEN: return valid(wParam) ? static_cast<LRESULT>(s->items[wParam].text.size()) : CB_ERR;
  case CB_GETITEMDATA: return valid(wParam) ? s->items[wParam].data : CB_ERR;
  case CB_SETITEMDATA:
    if (!valid(wParam))
      return CB_ERR;
    s->items[wParam].data = lParam;
    return TRUE;
  case CB_FINDSTRING:
  case CB_FINDSTRINGEXACT:
    return Find(s->items, static_cast<INT_PTR>(wParam), View(reinterpret_cast<LPCWSTR>(lParam)),
                msg == CB_FINDSTRINGEXACT);
  case CB_SELECTSTRING: {
    const int i = Find(s->items, static_cast<INT_PTR>(wParam), View(reinterpret_cast<LPCWSTR>(lParam)), false);
    if (i < 0)
      return CB_ERR;
    ComboSelect(hwnd, i, false);
    return i;
  }
  case CB_SHOWDROPDOWN:
    // Asking for the state the list is already in sends nothing, so CBN_DROPDOWN and CBN_CLOSEUP
    // come in turn.
    if ((wParam != 0) != s->dropped) {
      s->dropped = wParam != 0;
      NotifyCommand(hwnd, s->dropped ? CBN_DROPDOWN : CBN_CLOSEUP);
    }
    return TRUE;
  case CB_GETDROPPEDSTATE: return s->dropped;
  case CB_SETEXTENDEDUI: s->extendedUi = wParam != 0; return CB_OKAY;
  case CB_GETEXTENDEDUI: return s->extendedUi;
  case CB_SETITEMHEIGHT: s->itemHeight = static_cast<int>(lParam); return CB_OKAY;
  case CB_GETITEMHEIGHT: return s->itemHeight;
  case CB_LIMITTEXT: s->limit = static_cast<int>(wParam); return TRUE;
  case CB_SETEDITSEL: return ComboSetEditSel(hwnd, w, s, lParam);
  case CB_GETEDITSEL: {
    const auto [a, b] = EditSelection(s, w->text.size());
    // The pointers receive the full offsets, while the packed result stops at 0xFFFF for each end.
    if (wParam)
      *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(a);
    if (lParam)
      *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(b);
    return MAKELONG(static_cast<WORD>(std::min<size_t>(a, 0xFFFF)), static_cast<WORD>(std::min<size_t>(b, 0xFFFF)));
  }
  case WM_SETTEXT: return ComboSetText(hwnd, w, s, lParam);
  case WM_GETDLGCODE: {
    LRESULT code = DLGC_WANTCHARS | DLGC_WANTARROWS | (ComboType(hwnd) != CBS_DROPDOWNLIST ? DLGC_HASSETSEL : 0);
    // An open list takes Enter and Escape itself (they close it).
    const auto* m = reinterpret_cast<const MSG*>(lParam);
    // lParam may be null when no particular message is being asked about. Without the claim the
    // dialog manager would take Enter for the default button and Escape for cancel while the list
    // is open.
    if (s->dropped && m && m->message == WM_KEYDOWN && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE))
      code |= DLGC_WANTMESSAGE;
    return code;
  }
  case WM_CHAR: return ComboChar(hwnd, w, s, wParam);
  case WM_KEYDOWN: return ComboKeyDown(hwnd, w, s, msg, count, wParam, lParam);
  case WM_LBUTTONDOWN: {
    // A drop-down list opens or closes its list from anywhere, a drop-down combo from its button.
    SetFocus(hwnd);
    RECT r;
    GetClientRect(hwnd, &r);
    // Setting the focus runs handlers, so the state is fetched again. The button is as wide as a
    // scroll bar: in a client area 100 wide with a scroll bar of 17 it starts at x 83.
    if ((s = State<ComboState>(hwnd)) &&
        (ComboType(hwnd) == CBS_DROPDOWNLIST ||
         (ComboType(hwnd) == CBS_DROPDOWN && GET_X_LPARAM(lParam) >= r.right - ScreenSettings().scrollBar)))
      SendMessageW(hwnd, CB_SHOWDROPDOWN, !s->dropped, 0);
    return 0;
  }
  case WM_SETFOCUS: NotifyCommand(hwnd, CBN_SETFOCUS); return 0;
  case WM_KILLFOCUS:
    // The list is closed first, so the parent gets CBN_CLOSEUP before CBN_KILLFOCUS.
    if (s->dropped)
      SendMessageW(hwnd, CB_SHOWDROPDOWN, FALSE, 0);
    NotifyCommand(hwnd, CBN_KILLFOCUS);
    return 0;
  case WM_PAINT: PaintText(hwnd, WM_CTLCOLOREDIT, w->text, DT_SINGLELINE | DT_VCENTER); return 0;
  default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

struct ListState final : ControlState {
  std::vector<Item> items;
  // sel serves single-choice lists; a multiple-selection list keeps its choices in the items'
  // selected flags and uses caret instead.
  int sel = -1;  // single selection
  int caret = 0; // multiple selection: the focus item
  // The first item shown. Painting and hit testing both start here and must agree, or a click
  // would reach another item than the one drawn.
  int top = 0;
  int itemHeight = kCharHeight + 3;
  void Describe(std::u16string& out) const override {
    std::vector<Item> shown = items;
    if (sel >= 0 && sel < static_cast<int>(shown.size()))
      shown[static_cast<size_t>(sel)].selected = true;
    out += u"sel " + N(sel);
    DescribeItems(shown, out);
  }
};

bool Multi(HWND hwnd) { return (Style(hwnd) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

int ListItemAt(HWND hwnd, int y) {
  ListState* s = State<ListState>(hwnd);
  int at = 0;
  // Heights are added up item by item because they may differ. With top 0 and heights 20 and 30, y
  // 25 falls on item 1 and y 60 is below the last, giving -1.
  for (size_t i = static_cast<size_t>(std::max(s->top, 0)); i < s->items.size(); ++i) {
    if (y >= at && y < at + s->items[i].height)
      return static_cast<int>(i);
    at += s->items[i].height;
  }
  return -1;
}

// The user's choice by mouse, arrow key or UserSelectItem. A multiple-selection list toggles the
// item and moves the caret to it; a single-choice list does nothing if the item is already
// selected. LBN_SELCHANGE needs LBS_NOTIFY.
void ListUserSelect(HWND hwnd, int index) {
  ListState* s = State<ListState>(hwnd);
  if (!s || index < 0 || index >= static_cast<int>(s->items.size()))
    return;
  if (Multi(hwnd)) {
    s->items[static_cast<size_t>(index)].selected = !s->items[static_cast<size_t>(index)].selected;
    s->caret = index;
  } else {
    if (s->sel == index)
      return;
    s->sel = index;
  }
  InvalidateRect(hwnd, nullptr, TRUE);
  if (Style(hwnd) & LBS_NOTIFY)
    NotifyCommand(hwnd, LBN_SELCHANGE);
}

// Asks the parent for the height of an item in a variable-height owner-drawn list. It reads the
// item's data, so the item must be in the list already. The structure starts with the list's item
// height, which holds if the parent does not answer.
void MeasureListItem(HWND hwnd, int index) {
  Window* w = FindWin(hwnd);
  ListState* s = State<ListState>(hwnd);
  if (!w || !s || !(w->style & LBS_OWNERDRAWVARIABLE) || !w->parent)
    return;
  MEASUREITEMSTRUCT mis{ODT_LISTBOX,
                        static_cast<UINT>(w->id),
                        static_cast<UINT>(index),
                        static_cast<UINT>(w->rect.right - w->rect.left),
                        static_cast<UINT>(s->itemHeight),
                        static_cast<ULONG_PTR>(s->items[static_cast<size_t>(index)].data)};
  SendMessageW(w->parent, WM_MEASUREITEM, w->id, reinterpret_cast<LPARAM>(&mis));
  // The parent's handler may have removed items or the window, so both are checked again before
  // the height, at most 255, is stored.
  if ((s = State<ListState>(hwnd)) && index < static_cast<int>(s->items.size()))
    s->items[static_cast<size_t>(index)].height = static_cast<int>(std::min<UINT>(mis.itemHeight, 255));
}

LRESULT ListInsertString(HWND hwnd, const Window* w, ListState* s, UINT msg, int count, bool strings, WPARAM wParam,
                         LPARAM lParam) {
  Item item;
  if (strings)
    item.text = std::u16string(View(reinterpret_cast<LPCWSTR>(lParam)));
  else
    item.data = lParam; // owner-drawn items without strings keep the value as their data
  item.height = s->itemHeight;
  int index;
  // Just LB_ADDSTRING sorts, and only when the items have text to compare. LB_INSERTSTRING keeps
  // the position it was given.
  if (msg == LB_ADDSTRING && (w->style & LBS_SORT) && strings) {
    index = InsertSorted(s->items, std::move(item));
  } else {
    // -1 stands for the end in both messages. A position past the end is refused before the list
    // changes.
    const INT_PTR at = msg == LB_ADDSTRING ? -1 : static_cast<INT_PTR>(wParam);
    if (at > count)
      return LB_ERR;
    index = at < 0 ? count : static_cast<int>(at);
    s->items.insert(s->items.begin() + index, std::move(item));
  }
  // The selection stays on its item: with sel 2, an insert at 0 makes it 3.
  if (s->sel >= index && !(msg == LB_ADDSTRING && index == count))
    ++s->sel;
  MeasureListItem(hwnd, index);
  InvalidateRect(hwnd, nullptr, TRUE);
  return index;
}

LRESULT ListSetSel(HWND hwnd, ListState* s, int count, WPARAM wParam, LPARAM lParam) {
  if (!Multi(hwnd))
    return LB_ERR;
  const INT_PTR i = static_cast<INT_PTR>(lParam);
  // -1 sets or clears all items and leaves the caret where it was. An index changes one item and
  // moves the caret there.
  if (i == -1) {
    for (Item& it : s->items)
      it.selected = wParam != 0;
  } else if (i >= 0 && i < count) {
    s->items[static_cast<size_t>(i)].selected = wParam != 0;
    s->caret = static_cast<int>(i);
  } else {
    return LB_ERR;
  }
  InvalidateRect(hwnd, nullptr, TRUE);
  return 0;
}

LRESULT ListItemRect(HWND hwnd, const ListState* s, int count, WPARAM wParam, LPARAM lParam) {
  if (static_cast<INT_PTR>(wParam) < 0 || static_cast<INT_PTR>(wParam) >= count || !lParam)
    return LB_ERR;
  int y = 0;
  // The offset counts from the first shown item. With top 1 and heights 10, 20 and 30, item 2 lies
  // from 20 to 50.
  for (int i = s->top; i < static_cast<int>(wParam); ++i)
    y += s->items[static_cast<size_t>(i)].height;
  RECT c;
  GetClientRect(hwnd, &c);
  *reinterpret_cast<RECT*>(lParam) = {0, y, c.right, y + s->items[wParam].height};
  return 1;
}

LRESULT PaintList(HWND hwnd, Window* w, ListState* s, int count) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT c;
  GetClientRect(hwnd, &c);
  int y = 0;
  // Starts at the first shown item and stops once an item would begin below the client area.
  for (int i = std::max(s->top, 0); i < count && y < c.bottom; ++i) {
    const Item& it = s->items[static_cast<size_t>(i)];
    RECT r{0, y, c.right, y + it.height};
    const bool selected = Multi(hwnd) ? it.selected : s->sel == i;
    // The focus rectangle sits on the caret item (the selection of a single-choice list) while
    // the list has the focus.
    const bool focused = GetFocus() == hwnd && (Multi(hwnd) ? s->caret : s->sel) == i;
    // An owner-drawn list without a parent has nobody to draw it and falls back to plain text.
    if ((w->style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) && w->parent) {
      DRAWITEMSTRUCT dis{ODT_LISTBOX,
                         static_cast<UINT>(w->id),
                         static_cast<UINT>(i),
                         ODA_DRAWENTIRE,
                         static_cast<UINT>((selected ? ODS_SELECTED : 0) | (focused ? ODS_FOCUS : 0)),
                         hwnd,
                         dc,
                         r,
                         static_cast<ULONG_PTR>(it.data)};
      SendMessageW(w->parent, WM_DRAWITEM, w->id, reinterpret_cast<LPARAM>(&dis));
      // The parent's drawing code may destroy the window. The loop then stops, and EndPaint still
      // follows to match BeginPaint.
      if (!(s = State<ListState>(hwnd)) || !(w = FindWin(hwnd)))
        break;
    } else {
      DrawTextW(dc, it.text.c_str(), static_cast<int>(it.text.size()), &r, DT_SINGLELINE);
    }
    y += it.height;
  }
  EndPaint(hwnd, &ps);
  return 0;
}

LRESULT ListGetSelItems(HWND hwnd, const ListState* s, int count, WPARAM wParam, LPARAM lParam) {
  if (!Multi(hwnd))
    return LB_ERR;
  int* out = reinterpret_cast<int*>(lParam);
  int n = 0;
  // wParam is the capacity of the caller's array. With items 0, 2 and 5 selected and room for 2,
  // it receives 0 and 2 and the result is 2.
  for (int i = 0; i < count && n < static_cast<int>(wParam); ++i)
    if (s->items[static_cast<size_t>(i)].selected)
      out[n++] = i;
  return n;
}

LRESULT ListSelectString(HWND hwnd, ListState* s, WPARAM wParam, LPARAM lParam) {
  if (Multi(hwnd))
    return LB_ERR;
  const int i = Find(s->items, static_cast<INT_PTR>(wParam), View(reinterpret_cast<LPCWSTR>(lParam)), false);
  // Without a match the old selection stays and -1, which is LB_ERR, is returned. A program's
  // selection sends no LBN_SELCHANGE.
  if (i >= 0)
    s->sel = i;
  return i;
}

LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ListState* s = State<ListState>(hwnd);
  Window* w = FindWin(hwnd);
  if (!s || !w)
    return 0;
  const int count = static_cast<int>(s->items.size());
  auto valid = [&](WPARAM i) { return static_cast<INT_PTR>(i) >= 0 && static_cast<INT_PTR>(i) < count; };
  // An owner-drawn list without LBS_HASSTRINGS stores the caller's value instead of text. This
  // decides how items are added and what LB_GETTEXT and LB_GETTEXTLEN return.
  const bool strings = !(w->style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) || (w->style & LBS_HASSTRINGS);
  switch (msg) {
  case LB_ADDSTRING:
  case LB_INSERTSTRING: return ListInsertString(hwnd, w, s, msg, count, strings, wParam, lParam);
  case LB_DELETESTRING:
    if (!valid(wParam))
      return LB_ERR;
    if (w->parent && !strings) {
      DRAWITEMSTRUCT unused{};
      (void)unused;
    }
    s->items.erase(s->items.begin() + static_cast<long>(wParam));
    if (s->sel == static_cast<int>(wParam))
      s->sel = -1;
    else if (s->sel > static_cast<int>(wParam))
      --s->sel;
    InvalidateRect(hwnd, nullptr, TRUE);
    return count - 1;
  case LB_RESETCONTENT:
    s->items.clear();
    s->sel = -1;
    s->caret = 0;
    s->top = 0;
    InvalidateRect(hwnd, nullptr, TRUE);
    return 0;
  case LB_GETCOUNT: return count;
  case LB_SETCURSEL:
    if (Multi(hwnd))
      return LB_ERR;
    // An index of -1 is how a program clears the selection; the result is LB_ERR even so, as in
    // Windows.
    s->sel = valid(wParam) ? static_cast<int>(wParam) : -1;
    InvalidateRect(hwnd, nullptr, TRUE);
    return valid(wParam) ? static_cast<LRESULT>(wParam) : LB_ERR;
  case LB_GETCURSEL:
    // A multiple-selection list has no single choice, so it reports its focus item, or LB_ERR when
    // empty.
    if (Multi(hwnd))
      return count ? s->caret : LB_ERR;
    return s->sel;
  case LB_SETSEL: return ListSetSel(hwnd, s, count, wParam, lParam);
  case LB_GETSEL:
    if (!valid(wParam))
      return LB_ERR;
    return Multi(hwnd) ? (s->items[wParam].selected ? 1 : 0) : (s->sel == static_cast<int>(wParam) ? 1 : 0);
  case LB_GETSELCOUNT:
    if (!Multi(hwnd))
      return LB_ERR;
    return std::count_if(s->items.begin(), s->items.end(), [](const Item& i) { return i.selected; });
  case LB_GETSELITEMS: return ListGetSelItems(hwnd, s, count, wParam, lParam);
  case LB_GETTEXT:
    if (!valid(wParam) || !lParam)
      return LB_ERR;
    if (!strings) {
      *reinterpret_cast<LPARAM*>(lParam) = s->items[wParam].data;
      // The buffer receives the stored value and needs room for one LPARAM; LB_GETTEXTLEN gives
      // that same size.
      return sizeof(LPARAM);
    }
    std::copy(s->items[wParam].text.begin(), s->items[wParam].text.end(), reinterpret_cast<LPWSTR>(lParam));
    reinterpret_cast<LPWSTR>(lParam)[s->items[wParam].text.size()] = u'\0';
    return static_cast<LRESULT>(s->items[wParam].text.size());
  case LB_GETTEXTLEN:
    if (!valid(wParam))
      return LB_ERR;
    return strings ? static_cast<LRESULT>(s->items[wParam].text.size()) : static_cast<LRESULT>(sizeof(LPARAM));
  case LB_GETITEMDATA: return valid(wParam) ? s->items[wParam].data : LB_ERR;
  case LB_SETITEMDATA:
    if (!valid(wParam))
      return LB_ERR;
    s->items[wParam].data = lParam;
    return TRUE;
  case LB_FINDSTRING:
  case LB_FINDSTRINGEXACT:
    return Find(s->items, static_cast<INT_PTR>(wParam), View(reinterpret_cast<LPCWSTR>(lParam)),
                msg == LB_FINDSTRINGEXACT);
  case LB_SELECTSTRING: return ListSelectString(hwnd, s, wParam, lParam);
  case LB_SETITEMHEIGHT:
    if (w->style & LBS_OWNERDRAWVARIABLE) {
      if (!valid(wParam))
        return LB_ERR;
      s->items[wParam].height = LOWORD(lParam);
    } else {
      // Outside variable-height lists the height is common: the items present change now, and
      // those added later take it from itemHeight.
      s->itemHeight = LOWORD(lParam);
      for (Item& it : s->items)
        it.height = s->itemHeight;
    }
    return 0;
  case LB_GETITEMHEIGHT:
    if (w->style & LBS_OWNERDRAWVARIABLE)
      return valid(wParam) ? s->items[wParam].height : LB_ERR;
    return s->itemHeight;
  case LB_GETTOPINDEX: return s->top;
  case LB_SETTOPINDEX:
    // Index 0 is accepted in an empty list too, so a program can reset the top without checking
    // the count.
    if (!valid(wParam) && !(count == 0 && wParam == 0))
      return LB_ERR;
    s->top = static_cast<int>(wParam);
    return 0;
  case LB_GETITEMRECT: return ListItemRect(hwnd, s, count, wParam, lParam);
  case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
  case WM_LBUTTONDOWN: {
    SetFocus(hwnd);
    const int i = ListItemAt(hwnd, GET_Y_LPARAM(lParam));
    if (i >= 0)
      ListUserSelect(hwnd, i);
    return 0;
  }
  case WM_LBUTTONDBLCLK:
    if (Style(hwnd) & LBS_NOTIFY)
      NotifyCommand(hwnd, LBN_DBLCLK);
    return 0;
  case WM_KEYDOWN:
    if ((w->style & LBS_WANTKEYBOARDINPUT) && w->parent) {
      const LRESULT r = SendMessageW(w->parent, WM_VKEYTOITEM, MAKEWPARAM(wParam, Multi(hwnd) ? s->caret : s->sel),
                                     reinterpret_cast<LPARAM>(hwnd));
      // An answer of -2 means the parent dealt with the key. With any other answer the list goes
      // on to its own handling below.
      if (r == -2)
        return 0;
    }
    // With no selection, Down and Up both lead to item 0. At either end the clamp gives the
    // current item, which ListUserSelect ignores.
    if ((wParam == VK_DOWN || wParam == VK_UP) && count > 0 && !Multi(hwnd)) {
      ListUserSelect(hwnd, std::clamp(s->sel + (wParam == VK_DOWN ? 1 : -1), 0, count - 1));
      return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  case WM_SETFOCUS:
  case WM_KILLFOCUS:
    // The focus rectangle comes or goes.
    if (w->style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE))
      InvalidateRect(hwnd, nullptr, TRUE);
    if (Style(hwnd) & LBS_NOTIFY)
      NotifyCommand(hwnd, msg == WM_SETFOCUS ? LBN_SETFOCUS : LBN_KILLFOCUS);
    return 0;
  case WM_PAINT: return PaintList(hwnd, w, s, count);
  default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

} // namespace

// The user's pick in a combo box, list box: by text (exact, then prefix) or index.
bool UserSelectItem(HWND hwnd, std::u16string_view text, int index) {
  // Plays a pick through the same steps and notifications as a user's. A non-empty text overrides
  // index. Returns false, before anything is sent, for an unknown window, a control of another
  // class, no matching text or an index out of range.
  Window* w = FindWin(hwnd);
  if (!w)
    return false;
  if (EqualNoCase(w->className, u"COMBOBOX")) {
    ComboState* s = State<ComboState>(hwnd);
    if (!text.empty()) {
      index = Find(s->items, -1, text, true);
      if (index < 0)
        index = Find(s->items, -1, text, false);
    }
    if (index < 0 || index >= static_cast<int>(s->items.size()))
      return false;
    SetFocus(hwnd);
    // For a combo box the order is focus, open, select, CBN_SELENDOK, close. Handlers in the
    // parent run at each step and may destroy the control, so it is looked up before each
    // following one. Picking the current item again sends no CBN_SELCHANGE but still CBN_SELENDOK.
    SendMessageW(hwnd, CB_SHOWDROPDOWN, TRUE, 0);
    if (FindWin(hwnd) && State<ComboState>(hwnd)->sel != index)
      ComboSelect(hwnd, index, true);
    if (FindWin(hwnd))
      NotifyCommand(hwnd, CBN_SELENDOK);
    if (FindWin(hwnd))
      SendMessageW(hwnd, CB_SHOWDROPDOWN, FALSE, 0);
    return true;
  }
  if (EqualNoCase(w->className, u"LISTBOX")) {
    ListState* s = State<ListState>(hwnd);
    if (!text.empty()) {
      index = Find(s->items, -1, text, true);
      if (index < 0)
        index = Find(s->items, -1, text, false);
    }
    if (index < 0 || index >= static_cast<int>(s->items.size()))
      return false;
    SetFocus(hwnd);
    ListUserSelect(hwnd, index);
    return true;
  }
  return false;
}

void RegisterBuiltInControls2(); // controls2.cpp
void RegisterTreeView();         // treeview.cpp

// Connects each class name with its window procedure. UserSelectItem recognises its controls by
// the names COMBOBOX and LISTBOX, so those must stay the same in both places.
void RegisterBuiltInClasses() {
  RegisterSystemClass(u"#32770", DialogWindowProc);
  RegisterSystemClass(u"BUTTON", ButtonProc);
  RegisterSystemClass(u"EDIT", EditProc);
  RegisterSystemClass(u"RichEdit", RichEditProc);
  RegisterSystemClass(u"STATIC", StaticProc);
  RegisterSystemClass(u"COMBOBOX", ComboProc);
  RegisterSystemClass(u"LISTBOX", ListBoxProc);
  RegisterSystemClass(u"SCROLLBAR", ScrollBarProc);
  RegisterBuiltInControls2();
  RegisterTreeView();
}

} // namespace kywin::detail
