#include "DebugMonitor.h"

#include <kywin/utf8.h>
#include <KyrDebug.h>

#include <cstring>
#include <deque>

namespace kyhost {

namespace {

HWND gWindow = nullptr;
// Lines not taken yet. A session takes them after every action; an action that traces without
// end keeps the latest kKept of them.
constexpr size_t kKept = 100000;
std::deque<std::string> gLines;
size_t gDropped = 0;
size_t gErrors = 0;

// The line of one record: its text without the blanks at its end, then the source file's name
// and line when it names them.
std::string MonitorLine(const std::string& text, const std::string& path, int line) {
  std::string result = text;
  while (!result.empty() && std::strchr(" \t\r\n", result.back()))
    result.pop_back();
  if (!path.empty()) {
    // The plug-ins send their build's full source paths; the file's name is what tells a reader
    // where, and it does not change with the folder the code was built in.
    const size_t slash = path.find_last_of("/\\");
    result += " [" + (slash == std::string::npos ? path : path.substr(slash + 1)) + ':' + std::to_string(line) + ']';
  }
  return result;
}

LRESULT CALLBACK MonitorProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != KYR_DEBUG_MONITOR_MESSAGE || !wParam)
    return DefWindowProcW(hwnd, message, wParam, lParam);
  // The record and the texts it points to are the sender's only while the send lasts.
  DebugMonitorRecord record{};
  std::memcpy(&record, reinterpret_cast<const void*>(wParam), sizeof record);
  if (record.marker != KYR_DEBUG_MONITOR_MARKER)
    return 0;
  const auto* text = reinterpret_cast<const WCHAR*>(static_cast<uintptr_t>(record.text));
  const auto* path = reinterpret_cast<const char*>(static_cast<uintptr_t>(record.path));
  gLines.push_back(MonitorLine(text ? kywin::Utf16ToUtf8({text, record.textLength}) : std::string(),
                               path ? std::string(path, record.pathLength) : std::string(), record.line));
  if ((record.flags & ~0x100u) == KYR_TRACE_ERROR_FLAGS && record.colour == KYR_TRACE_ERROR_COLOR)
    ++gErrors;
  if (gLines.size() > kKept) {
    gLines.pop_front();
    ++gDropped;
  }
  return 0;
}

} // namespace

DebugMonitor::DebugMonitor() {
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = MonitorProc;
    wc.lpszClassName = u"_indebmon";
    return RegisterClassW(&wc) != 0;
  }();
  // Not visible: no window list or closing of the user's windows meets it.
  if (registered && !gWindow)
    gWindow = CreateWindowExW(0, u"_indebmon", u"Debug monitor", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
}

DebugMonitor::~DebugMonitor() {
  if (gWindow)
    DestroyWindow(gWindow);
  gWindow = nullptr;
  gLines.clear();
  gDropped = 0;
  gErrors = 0;
}

size_t DebugMonitor::TakeErrorCount() {
  const size_t errors = gErrors;
  gErrors = 0;
  return errors;
}

std::vector<std::string> DebugMonitor::Take() {
  std::vector<std::string> lines;
  if (gDropped)
    lines.push_back("... " + std::to_string(gDropped) + " earlier lines dropped");
  lines.insert(lines.end(), gLines.begin(), gLines.end());
  gLines.clear();
  gDropped = 0;
  return lines;
}

} // namespace kyhost
