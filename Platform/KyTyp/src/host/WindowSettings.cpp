// The texts the host keeps for a window's placement ("left,top,right,bottom" of its window
// rectangle on the screen) and for a list's columns ("w0,w1,..." in column order), and their
// use on windows. A kept text comes from the settings file, so it is read strictly: anything
// that is not exactly such a text changes nothing.
#include "HostState.h"

#include <commctrl.h>

#include <climits>
#include <string>
#include <vector>

namespace kytyp::host {
namespace {

// Coordinates and widths beyond this are no screen's.
constexpr long kLimit = 100000;

// Comma-separated decimal integers (an optional minus each), at most max of them.
bool ReadIntegers(const std::u16string& text, size_t max, std::vector<int>& values) {
  values.clear();
  size_t i = 0;
  while (i <= text.size()) {
    if (values.size() == max)
      return false;
    bool negative = false;
    if (i < text.size() && text[i] == u'-') {
      negative = true;
      ++i;
    }
    long value = 0;
    size_t digits = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
      value = value * 10 + (text[i] - u'0');
      if (++digits > 6 || value > kLimit)
        return false;
      ++i;
    }
    if (digits == 0)
      return false;
    values.push_back(static_cast<int>(negative ? -value : value));
    if (i == text.size())
      return true;
    if (text[i] != u',')
      return false;
    ++i;
  }
  return false;
}

std::u16string Join(const std::vector<int>& values) {
  std::u16string text;
  for (size_t i = 0; i < values.size(); ++i)
    text += (i ? u"," : u"") + ArgInt(values[i]);
  return text;
}

int ColumnCount(HWND list) {
  HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  if (!header)
    return 0;
  const LRESULT count = SendMessageW(header, HDM_GETITEMCOUNT, 0, 0);
  return count > 0 ? static_cast<int>(count) : 0;
}

} // namespace

std::u16string PlacementText(HWND window) {
  RECT r{};
  if (!IsWindow(window) || !GetWindowRect(window, &r))
    return {};
  return Join(
      {static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right), static_cast<int>(r.bottom)});
}

HRESULT ApplyPlacement(HWND window, const std::u16string& text) {
  std::vector<int> v;
  if (!IsWindow(window) || !ReadIntegers(text, 4, v) || v.size() != 4)
    return S_FALSE;
  RECT r{v[0], v[1], v[2], v[3]};
  if (r.right <= r.left || r.bottom <= r.top)
    return S_FALSE;
  // A place kept on a larger screen than this one's is not taken: the window would be lost.
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  if (r.right <= work.left || r.left >= work.right || r.bottom <= work.top || r.top >= work.bottom)
    return S_FALSE;
  const LONG style = GetWindowLongW(window, GWL_STYLE);
  if (style & WS_CHILD) {
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    MapWindowPoints(nullptr, GetParent(window), corners, 2);
    r = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  }
  // Only a window the user can size takes the kept size; the others keep their template's.
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  if (!(style & WS_THICKFRAME))
    flags |= SWP_NOSIZE;
  SetWindowPos(window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, flags);
  return S_OK;
}

std::u16string ColumnsText(HWND list) {
  std::vector<int> widths;
  const int count = IsWindow(list) ? ColumnCount(list) : 0;
  for (int i = 0; i < count; ++i)
    widths.push_back(static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(i), 0)));
  return Join(widths);
}

HRESULT ApplyColumns(HWND list, const std::u16string& text) {
  if (!IsWindow(list))
    return S_FALSE;
  const int count = ColumnCount(list);
  std::vector<int> widths;
  // Widths kept for other columns than the list has now say nothing about these.
  if (count == 0 || !ReadIntegers(text, static_cast<size_t>(count), widths) ||
      widths.size() != static_cast<size_t>(count))
    return S_FALSE;
  for (int width : widths)
    if (width < 0 || width > SHRT_MAX)
      return S_FALSE;
  for (int i = 0; i < count; ++i)
    SendMessageW(list, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(i), MAKELPARAM(widths[static_cast<size_t>(i)], 0));
  return S_OK;
}

} // namespace kytyp::host
