/*
 * Reads numbers from dialog edits under one strict rule and wraps the tool-bar messages that act
 * on a button by its command id. ReadDialogDouble and DialogTextNotNumber share HoldsFiniteNumber,
 * so a text that the first turns into 0 is one that the second can name to the user. The tool-bar
 * helpers keep no state of their own; the bar holds it. An image list made here belongs to the
 * caller.
 */
#include "RouteDlg/RouteWizardUtils.h"

#include "DuctoraModule.h"
#include "Pipe2DDlg/ToolbarButtons.h"

#include <KyCore.h>
#include <KyrString.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// Whether the whole text is one finite number ('.' or ',' as separator, blanks around).
bool HoldsFiniteNumber(const WCHAR* text) {
  std::string narrow;
  for (const WCHAR* p = text; *p; ++p) {
    // Characters past ASCII are refused before the cast to char, which would cut them down to some
    // other character.
    if (*p > 0x7E)
      return false;
    narrow += *p == u',' ? '.' : static_cast<char>(*p);
  }
  const size_t first = narrow.find_first_not_of(" \t");
  if (first == std::string::npos)
    return false;
  const char* start = narrow.c_str() + first;
  char* end = nullptr;
  const double value = std::strtod(start, &end);
  // A text without a leading number leaves end at start; "1e999" overflows to infinity and is
  // refused by the second test.
  if (end == start || !std::isfinite(value))
    return false;
  while (*end == ' ' || *end == '\t')
    ++end;
  // strtod also reads "inf", "nan" and hexadecimal forms: only plain decimals count.
  for (const char* p = start; p < end; ++p)
    if (!(std::isdigit(static_cast<unsigned char>(*p)) || *p == '.' || *p == '-' || *p == '+' || *p == 'e' ||
          *p == 'E' || *p == ' ' || *p == '\t'))
      return false;
  // For "100abc" end stops at the 'a' and the text is refused; for "100 " it has passed the blank
  // and reached the terminator.
  return *end == 0;
}

} // namespace

bool ReadDialogDouble(HWND dialog, int controlId, double* value, bool fillDisabled) {
  double result = 0.0;
  bool read = false;
  const HWND control = ::GetDlgItem(dialog, controlId);
  if (control && ::IsWindowEnabled(control)) {
    WCHAR text[129] = {};
    ::GetWindowTextW(control, text, 129);
    // One reading for every use of the value: a text that is not one number as a whole
    // ("100abc", "0x100") reads as 0, never as the number it begins with. Out-of-range values
    // and non-numbers would reach the route as inf or NaN: they read as 0 too.
    if (HoldsFiniteNumber(text)) {
      // A conversion that throws counts like an unreadable text: the value is 0 and false is
      // returned.
      try {
        const double parsed = KyrStringW(text).ToDoubleAnySeparator(u".,");
        if (std::isfinite(parsed)) {
          result = parsed;
          read = true;
        }
      } catch (...) {
        result = 0.0;
      }
    }
  } else if (control && fillDisabled) {
    KyrStringW zero;
    zero.Format(u"%.3lf", 0.0);
    ::SetWindowTextW(control, zero);
    ::UpdateWindow(control);
  }
  if (value)
    *value = result;
  return read;
}

bool DialogTextNotNumber(HWND dialog, int controlId, KyrStringW& text) {
  const HWND control = ::GetDlgItem(dialog, controlId);
  if (!control || !::IsWindowEnabled(control))
    return false;
  WCHAR held[129] = {};
  ::GetWindowTextW(control, held, 129);
  bool blank = true;
  for (const WCHAR* p = held; *p && blank; ++p)
    blank = *p == u' ' || *p == u'\t';
  if (blank || HoldsFiniteNumber(held))
    return false;
  // The caller's text is written on this path alone, so it keeps its content whenever false is
  // returned.
  text = held;
  return true;
}

void UncheckToolbarButtonsExcept(HWND bar, int keepFirst, int keepSecond) {
  const int count = GetToolbarButtonCount(bar);
  for (int i = 0; i < count; ++i) {
    TBBUTTON button{};
    if (!GetToolbarButtonByIndex(bar, i, &button))
      continue;
    if ((button.fsState & TBSTATE_CHECKED) && button.idCommand != keepFirst && button.idCommand != keepSecond)
      SetToolbarButtonChecked(bar, button.idCommand, false);
  }
}

bool IsToolbarButtonVisible(HWND bar, int command) {
  // An unknown command gives -1, which has all bits set, so it is tested before the hidden bit.
  const LRESULT state = ::SendMessageW(bar, TB_GETSTATE, static_cast<WPARAM>(command), 0);
  return state != -1 && !(state & TBSTATE_HIDDEN);
}

bool SetToolbarButtonState(HWND bar, int command, BYTE state) {
  // TB_SETSTATE replaces the whole state byte: bits left out, such as TBSTATE_ENABLED, are
  // cleared.
  return ::SendMessageW(bar, TB_SETSTATE, static_cast<WPARAM>(command), MAKELPARAM(state, 0)) != 0;
}

bool SetToolbarButtonStyle(HWND bar, int command, BYTE style) {
  TBBUTTONINFOW info{};
  info.cbSize = sizeof info;
  info.dwMask = TBIF_STYLE;
  info.fsStyle = style;
  return ::SendMessageW(bar, TB_SETBUTTONINFOW, static_cast<WPARAM>(command), reinterpret_cast<LPARAM>(&info)) != 0;
}

bool SetToolbarButtonText(HWND bar, int command, const WCHAR* text) {
  TBBUTTONINFOW info{};
  info.cbSize = sizeof info;
  info.dwMask = TBIF_TEXT;
  info.pszText = const_cast<WCHAR*>(text ? text : u"");
  return ::SendMessageW(bar, TB_SETBUTTONINFOW, static_cast<WPARAM>(command), reinterpret_cast<LPARAM>(&info)) != 0;
}

bool ShowToolbarButton(HWND bar, int command, bool show) {
  const LRESULT state = ::SendMessageW(bar, TB_GETSTATE, static_cast<WPARAM>(command), 0);
  if (state == -1)
    return false;
  const BYTE old = static_cast<BYTE>(state);
  // Just the hidden bit changes: an enabled, checked button comes back enabled and checked.
  const BYTE now = show ? static_cast<BYTE>(old & ~TBSTATE_HIDDEN) : static_cast<BYTE>(old | TBSTATE_HIDDEN);
  return SetToolbarButtonState(bar, command, now);
}

HIMAGELIST LoadImages(UINT bitmap, int cx, int cy) {
  HIMAGELIST list = ImageList_Create(cx, cy, ILC_COLOR24 | ILC_MASK, 1, 1);
  if (!list)
    return nullptr;
  if (HBITMAP picture = KyCoreLoadBitmap(ModuleInstance, bitmap)) {
    // The list copies the pixels, so the bitmap can be deleted right after.
    ImageList_AddMasked(list, picture, RGB(0xC0, 0xC0, 0xC0));
    DeleteObject(picture);
  }
  return list;
}
