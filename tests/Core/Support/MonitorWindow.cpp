/*
 * Gives the tests a real window that collects debug records. Start registers the class if needed
 * and creates the window; from then on MonitorProc copies each KYR_DEBUG_MONITOR_MESSAGE into
 * gReceived, and Take hands that list over. Stop destroys the window only: records not yet taken
 * and the count of other messages stay, and are still there after the next Start.
 */
#include "MonitorWindow.h"

#include <cstring>

namespace monitor {
namespace {

HWND gWindow = nullptr;
std::vector<ReceivedRecord> gReceived;
int gOther = 0;

LRESULT CALLBACK MonitorProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != KYR_DEBUG_MONITOR_MESSAGE) {
    if (message != WM_CREATE && message != WM_DESTROY)
      ++gOther;
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  // The record and its texts live in the sender's memory only while the send lasts.
  ReceivedRecord r;
  std::memcpy(r.bytes.data(), reinterpret_cast<const void*>(wParam), r.bytes.size());
  std::memcpy(&r.record, r.bytes.data(), sizeof(r.record));
  const auto* text = reinterpret_cast<const WCHAR*>(static_cast<uintptr_t>(r.record.text));
  if (text) {
    // Copied by length, so a zero inside the text does not cut it short.
    r.text.assign(text, r.record.textLength);
    // Reads one unit past the length, so the sender's buffer must hold textLength + 1 units.
    r.textTerminated = text[r.record.textLength] == 0;
  }
  if (r.record.path)
    r.path.assign(reinterpret_cast<const char*>(static_cast<uintptr_t>(r.record.path)), r.record.pathLength);
  if (r.record.exeName)
    r.exeName.assign(reinterpret_cast<const WCHAR*>(static_cast<uintptr_t>(r.record.exeName)),
                     static_cast<size_t>(r.record.exeNameLength));
  r.wParam = wParam;
  r.lParam = lParam;
  gReceived.push_back(std::move(r));
  return 0;
}

} // namespace

bool Start() {
  if (gWindow && IsWindow(gWindow))
    return false;
  // Registered again when kywin::ResetAll has taken the window classes away with the windows.
  WNDCLASSW wc{};
  if (!GetClassInfoW(nullptr, u"_indebmon", &wc)) {
    wc = WNDCLASSW{};
    wc.lpfnWndProc = MonitorProc;
    wc.lpszClassName = u"_indebmon";
    if (!RegisterClassW(&wc))
      return false;
  }
  gWindow = CreateWindowExW(0, u"_indebmon", u"Debug monitor", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  return gWindow != nullptr;
}

void Stop() {
  if (gWindow)
    DestroyWindow(gWindow);
  gWindow = nullptr;
}

bool Running() { return gWindow && IsWindow(gWindow); }

std::vector<ReceivedRecord> Take() {
  std::vector<ReceivedRecord> out;
  // The swap also empties the shared list, so no record is returned twice.
  out.swap(gReceived);
  return out;
}

int OtherMessages() { return gOther; }

} // namespace monitor
