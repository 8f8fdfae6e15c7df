// Global memory and the clipboard. The clipboard holds one text; CF_UNICODETEXT and CF_TEXT
// (in the ANSI code page) are each offered as the other, as Windows synthesises them.
#include "ui.h"

#include <cstring>
#include <map>

namespace kywin::detail {
namespace {

struct Block {
  std::vector<unsigned char> bytes;
  int locks = 0;
};
std::map<HGLOBAL, Block> gBlocks;
uintptr_t gNext = 0x30000;
bool gOpen = false;
bool gHasText = false;
std::u16string gText;

} // namespace

bool ClipboardText(std::u16string& out) {
  if (!gHasText)
    return false;
  out = gText;
  return true;
}

void ClipboardSetText(std::u16string_view text) {
  gText = std::u16string(text);
  gHasText = true;
  Log(u"clipboard \"" + gText + u"\"");
}

void ResetClipboard() {
  gBlocks.clear();
  gOpen = false;
  gHasText = false;
  gText.clear();
}

} // namespace kywin::detail

using namespace kywin::detail;

extern "C" {

HGLOBAL WINAPI GlobalAlloc(UINT, SIZE_T dwBytes) {
  HGLOBAL h = reinterpret_cast<HGLOBAL>(gNext += 8);
  gBlocks[h].bytes.assign(dwBytes, 0); // always zeroed: GMEM_ZEROINIT or not
  return h;
}

LPVOID WINAPI GlobalLock(HGLOBAL hMem) {
  auto it = gBlocks.find(hMem);
  if (it == gBlocks.end())
    return nullptr;
  ++it->second.locks;
  return it->second.bytes.empty() ? nullptr : it->second.bytes.data();
}

BOOL WINAPI GlobalUnlock(HGLOBAL hMem) {
  auto it = gBlocks.find(hMem);
  if (it == gBlocks.end() || it->second.locks == 0)
    return FALSE;
  return --it->second.locks > 0 ? TRUE : FALSE;
}

SIZE_T WINAPI GlobalSize(HGLOBAL hMem) {
  auto it = gBlocks.find(hMem);
  return it == gBlocks.end() ? 0 : it->second.bytes.size();
}

HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) {
  if (!hMem)
    return nullptr;
  return gBlocks.erase(hMem) ? nullptr : hMem;
}

BOOL WINAPI OpenClipboard(HWND) {
  if (gOpen)
    return FALSE;
  gOpen = true;
  return TRUE;
}

BOOL WINAPI CloseClipboard() {
  if (!gOpen)
    return FALSE;
  gOpen = false;
  return TRUE;
}

BOOL WINAPI EmptyClipboard() {
  if (!gOpen)
    return FALSE;
  gHasText = false;
  gText.clear();
  return TRUE;
}

HANDLE WINAPI SetClipboardData(UINT uFormat, HANDLE hMem) {
  auto it = gBlocks.find(hMem);
  if (!gOpen || it == gBlocks.end() || (uFormat != CF_TEXT && uFormat != CF_UNICODETEXT))
    return nullptr;
  const std::vector<unsigned char>& b = it->second.bytes;
  std::u16string text;
  if (uFormat == CF_UNICODETEXT) {
    const size_t n = b.size() / 2;
    text.resize(n);
    std::memcpy(text.data(), b.data(), n * 2);
    text.resize(std::char_traits<char16_t>::length(text.c_str())); // up to the terminator if any
  } else {
    std::string bytes(reinterpret_cast<const char*>(b.data()), b.size());
    bytes.resize(std::strlen(bytes.c_str()));
    text = ToWide(CP_ACP, bytes);
  }
  ClipboardSetText(text);
  gBlocks.erase(it); // the clipboard owns the memory now
  return hMem;
}

HANDLE WINAPI GetClipboardData(UINT uFormat) {
  if (!gOpen || !gHasText || (uFormat != CF_TEXT && uFormat != CF_UNICODETEXT))
    return nullptr;
  // A fresh block each time: the caller must not free it, and it lives until the next reset.
  HGLOBAL h;
  if (uFormat == CF_UNICODETEXT) {
    h = GlobalAlloc(GMEM_MOVEABLE, (gText.size() + 1) * 2);
    std::memcpy(gBlocks[h].bytes.data(), gText.c_str(), (gText.size() + 1) * 2);
  } else {
    const std::string bytes = FromWide(CP_ACP, gText);
    h = GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 1);
    std::memcpy(gBlocks[h].bytes.data(), bytes.c_str(), bytes.size() + 1);
  }
  return h;
}

BOOL WINAPI IsClipboardFormatAvailable(UINT format) {
  return gHasText && (format == CF_TEXT || format == CF_UNICODETEXT) ? TRUE : FALSE;
}

} // extern "C"
