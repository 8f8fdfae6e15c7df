// Diagnostic lines for the external debug monitor, the error-check macros and the
// error and warning loggers.
//
// The monitor is a separate program whose top-level window has the class "_indebmon".
// Each line is one DebugMonitorRecord sent synchronously with message 0x5002. With no
// monitor running, tracing costs one failed window search per entry point and is
// silent otherwise. No trace changes the outcome of an operation.
#pragma once

#include <windows.h>

#include <KyCore.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// Every plug-in compiles this header in and keeps its own trace clients and caches; a
// module that exports default-visibility symbols (the core library, test modules)
// must not share them with another module through symbol interposition.
#ifndef KYR_MODULE_LOCAL
#define KYR_MODULE_LOCAL __attribute__((visibility("hidden")))
#endif

// Trace kinds (flags) and colours (0x00BBGGRR) in use.
#define KYR_TRACE_ERROR_FLAGS 0x2u // error lines of the checks
#define KYR_TRACE_ERROR_COLOR 0xFFu
#define KYR_TRACE_WARNING_FLAGS 0x8040002u // the plug-ins' own warnings
#define KYR_TRACE_LIBRARY_FLAGS 0x8040000u // the container library
#define KYR_TRACE_LIBRARY_COLOR 0xBEu
#define KYR_TRACE_WARNING_COLOR 0x64BEu
#define KYR_TRACE_REPORT_FLAGS 0xC080000u // ReportError and ReportWarning

// The message a record is sent with; wParam is the record's address, lParam the
// sender's process id.
#define KYR_DEBUG_MONITOR_MESSAGE 0x5002u
// Constant field of every record.
#define KYR_DEBUG_MONITOR_MARKER 0x789u
// The code ReportError and ReportWarning take for "no code": the line then carries none.
#define KYR_NO_ERROR_CODE (static_cast<HRESULT>(0xCCCCCCCCu))

// One line as the monitor reads it: 72 bytes, little-endian, addresses 64 bits wide.
// All addresses are in the sending process and stay valid until the send returns.
struct DebugMonitorRecord {
  uint32_t processId;  // sender's process
  uint32_t threadId;   // sending thread
  uint32_t textLength; // UTF-16 characters, without the terminator
  uint32_t padding1;
  uint64_t text;       // zero-terminated UTF-16 text
  uint32_t pathLength; // bytes of the source path without terminator; 0 without a path
  uint32_t padding2;
  uint64_t path;         // zero-terminated ANSI source path, or 0
  int32_t line;          // source line; 0 without a path
  uint32_t flags;        // the caller's flags with bit 0x100 set
  uint32_t colour;       // low 24 bits of the caller's colour
  uint32_t marker;       // KYR_DEBUG_MONITOR_MARKER
  uint64_t exeName;      // the host executable's file name (UTF-16)
  int32_t exeNameLength; // its length in characters
  uint32_t padding3;
};
static_assert(sizeof(DebugMonitorRecord) == 72, "the monitor reads 72-byte records");
static_assert(offsetof(DebugMonitorRecord, threadId) == 4);
static_assert(offsetof(DebugMonitorRecord, textLength) == 8);
static_assert(offsetof(DebugMonitorRecord, text) == 16);
static_assert(offsetof(DebugMonitorRecord, pathLength) == 24);
static_assert(offsetof(DebugMonitorRecord, path) == 32);
static_assert(offsetof(DebugMonitorRecord, line) == 40);
static_assert(offsetof(DebugMonitorRecord, flags) == 44);
static_assert(offsetof(DebugMonitorRecord, colour) == 48);
static_assert(offsetof(DebugMonitorRecord, marker) == 52);
static_assert(offsetof(DebugMonitorRecord, exeName) == 56);
static_assert(offsetof(DebugMonitorRecord, exeNameLength) == 64);

// The sending side of one trace entry point: who sends, and to which window.
struct KYR_MODULE_LOCAL DebugMonitorClient {
  DWORD m_processId;
  WCHAR m_exePath[256];   // the host executable's full path
  const WCHAR* m_exeName; // its file name inside m_exePath
  int m_exeNameLength;
  HWND m_hMonitor; // null when no monitor was found

  // Finds the monitor and notes the process and its executable.
  void Init() {
    m_hMonitor = FindWindowW(u"_indebmon", nullptr);
    m_processId = GetCurrentProcessId();
    std::memset(m_exePath, 0, sizeof(m_exePath));
    // No module: the host program, not the plug-in.
    GetModuleFileNameW(nullptr, m_exePath, 256);
    m_exePath[255] = 0;
    // The name follows the last separator: a backslash on the host's own paths, a
    // slash on the POSIX paths of this platform.
    int start = 0;
    int length = 0;
    while (m_exePath[length]) {
      if (m_exePath[length] == u'\\' || m_exePath[length] == u'/')
        start = length + 1;
      ++length;
    }
    m_exeName = m_exePath + start;
    m_exeNameLength = length - start;
  }

  // Builds one record and sends it; false when no monitor is there.
  bool Send(const WCHAR* text, const char* path, int line, DWORD flags, DWORD colour) {
    if (!m_hMonitor)
      return false;
    if (!IsWindow(m_hMonitor)) {
      // The monitor may have been restarted; a miss silences this client for good.
      m_hMonitor = FindWindowA("_indebmon", nullptr);
      if (!m_hMonitor)
        return false;
    }
    if (!text)
      text = u"";
    uint32_t textLength = 0;
    while (text[textLength])
      ++textLength;

    DebugMonitorRecord record{};
    record.processId = m_processId;
    record.threadId = GetCurrentThreadId();
    record.textLength = textLength;
    record.text = reinterpret_cast<uintptr_t>(text);
    if (path) {
      record.pathLength = static_cast<uint32_t>(std::strlen(path));
      record.path = reinterpret_cast<uintptr_t>(path);
      record.line = line;
    }
    record.flags = flags | 0x100u;
    record.colour = colour & 0x00FFFFFFu;
    record.marker = KYR_DEBUG_MONITOR_MARKER;
    record.exeName = reinterpret_cast<uintptr_t>(m_exeName);
    record.exeNameLength = m_exeNameLength;
    SendMessageW(m_hMonitor, KYR_DEBUG_MONITOR_MESSAGE, reinterpret_cast<WPARAM>(&record),
                 static_cast<LPARAM>(m_processId));
    return true;
  }

  // The same with an ANSI text, converted with the system code page; a text that
  // cannot be converted is dropped.
  bool SendA(const char* text, const char* path, int line, DWORD flags, DWORD colour) {
    if (!m_hMonitor)
      return false;
    if (!text)
      text = "";
    const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (length <= 0)
      return false;
    std::vector<WCHAR> wide(static_cast<size_t>(length));
    if (MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length) <= 0)
      return false;
    return Send(wide.data(), path, line, flags, colour);
  }
};

// The client of one entry point: filled in place at the first call (the guard of the
// function-local static makes concurrent first calls wait); it is never copied, as
// its file-name pointer points into itself.
#define KYR_TRACE_CLIENT_(client)                           \
  static DebugMonitorClient client;                         \
  static const bool client##Ready_ = (client.Init(), true); \
  (void)client##Ready_

// The three entry points each own one client, made at their first call (once, also
// under concurrent first calls). They answer true when the record was sent.
KYR_MODULE_LOCAL inline bool KyrTraceA(const char* text, DWORD flags, DWORD colour, const char* path, int line) {
  KYR_TRACE_CLIENT_(client);
  if (!client.m_hMonitor)
    return false;
  return client.SendA(text, path, line, flags, colour);
}

KYR_MODULE_LOCAL inline bool KyrTraceW(const WCHAR* text, DWORD flags, DWORD colour, const char* path, int line) {
  KYR_TRACE_CLIENT_(client);
  if (!client.m_hMonitor)
    return false;
  return client.Send(text, path, line, flags, colour);
}

// Takes the string by value: it is released before the call returns, sent or not.
KYR_MODULE_LOCAL inline bool KyrTraceStr(KyrStringW text, DWORD flags, DWORD colour, const char* path, int line) {
  KYR_TRACE_CLIENT_(client);
  if (!client.m_hMonitor)
    return false;
  return client.Send(text, path, line, flags, colour);
}

namespace kyrdebug_detail {
KYR_MODULE_LOCAL inline void Report(LONG& counter, HRESULT code, const WCHAR* text, const WCHAR* withoutCode,
                                    const WCHAR* withCode, DWORD colour, const char* path, int line) {
  __atomic_add_fetch(&counter, 1, __ATOMIC_RELAXED);
  const KyrStringW message(text);
  KyrStringW formatted;
  if (code == KYR_NO_ERROR_CODE)
    formatted.Format(withoutCode, static_cast<const WCHAR*>(message));
  else
    formatted.Format(withCode, static_cast<unsigned>(code), static_cast<const WCHAR*>(message));
  KyrTraceStr(formatted, KYR_TRACE_REPORT_FLAGS, colour, path, line);
}
} // namespace kyrdebug_detail

// Counts one error in the core library and traces "ERROR(<code>) '<text>'", or
// "ERROR '<text>'" for KYR_NO_ERROR_CODE.
KYR_MODULE_LOCAL inline void ReportError(HRESULT code, const WCHAR* text, const char* path, int line) {
  kyrdebug_detail::Report(gKyCoreErrorCount, code, text, u"ERROR '%s'", u"ERROR(%X) '%s'", KYR_TRACE_LIBRARY_COLOR,
                          path, line);
}

// Counts one warning in the core library and traces "WARNING(<code>) '<text>'", or
// "WARNING '<text>'" for KYR_NO_ERROR_CODE.
KYR_MODULE_LOCAL inline void ReportWarning(HRESULT code, const WCHAR* text, const char* path, int line) {
  kyrdebug_detail::Report(gKyCoreWarningCount, code, text, u"WARNING '%s'", u"WARNING(%X) '%s'",
                          KYR_TRACE_WARNING_COLOR, path, line);
}

// ---- Checks of the plug-ins' code ----
// Each writes its line with the source file and line of the check. The trace-only
// forms write "ERRRET : ", "ERRBREAK : " or "ERRCONTINUE : " (no code); the reporting
// forms log the code through ReportError. The break and continue forms act on the
// enclosing loop or switch, so they are plain if statements, not do-while blocks.

#define KYR_TRACE_CHECK_(text) KyrTraceW(text, KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, __FILE__, __LINE__)

// A failure result returns that result.
#define ERRRET(expr)                  \
  do {                                \
    const HRESULT kyrHr_ = (expr);    \
    if (FAILED(kyrHr_)) {             \
      KYR_TRACE_CHECK_(u"ERRRET : "); \
      return kyrHr_;                  \
    }                                 \
  } while (0)
// A missing pointer returns E_POINTER.
#define ERRRET_PTR(ptr)               \
  do {                                \
    if (!(ptr)) {                     \
      KYR_TRACE_CHECK_(u"ERRRET : "); \
      return E_POINTER;               \
    }                                 \
  } while (0)
// A condition that holds returns the code named at the check.
#define ERRRET_IF(cond, code)         \
  do {                                \
    if (cond) {                       \
      KYR_TRACE_CHECK_(u"ERRRET : "); \
      return (code);                  \
    }                                 \
  } while (0)

#define ERRBREAK(expr)                \
  if (FAILED(expr)) {                 \
    KYR_TRACE_CHECK_(u"ERRBREAK : "); \
    break;                            \
  } else                              \
    (void)0
#define ERRBREAK_PTR(ptr)             \
  if (!(ptr)) {                       \
    KYR_TRACE_CHECK_(u"ERRBREAK : "); \
    break;                            \
  } else                              \
    (void)0
#define ERRBREAK_IF(cond)             \
  if (cond) {                         \
    KYR_TRACE_CHECK_(u"ERRBREAK : "); \
    break;                            \
  } else                              \
    (void)0

#define ERRCONTINUE(expr)                \
  if (FAILED(expr)) {                    \
    KYR_TRACE_CHECK_(u"ERRCONTINUE : "); \
    continue;                            \
  } else                                 \
    (void)0
#define ERRCONTINUE_PTR(ptr)             \
  if (!(ptr)) {                          \
    KYR_TRACE_CHECK_(u"ERRCONTINUE : "); \
    continue;                            \
  } else                                 \
    (void)0
#define ERRCONTINUE_IF(cond)             \
  if (cond) {                            \
    KYR_TRACE_CHECK_(u"ERRCONTINUE : "); \
    continue;                            \
  } else                                 \
    (void)0

// A failure result is logged with its code and returned.
#define ERRRET_LOG(expr)                                        \
  do {                                                          \
    const HRESULT kyrHr_ = (expr);                              \
    if (FAILED(kyrHr_)) {                                       \
      ReportError(kyrHr_, u"ERRRET zozor", __FILE__, __LINE__); \
      return kyrHr_;                                            \
    }                                                           \
  } while (0)
// A failure result is logged with its code and the enclosing loop is left.
#define ERRBREAK_LOG(expr)                                      \
  if (const HRESULT kyrHr_ = (expr); FAILED(kyrHr_)) {          \
    ReportError(kyrHr_, u"ERRBREAK zozor", __FILE__, __LINE__); \
    break;                                                      \
  } else                                                        \
    (void)0
// A failure result is logged and the code goes on.
#define LOGERR(expr)                                            \
  do {                                                          \
    const HRESULT kyrHr_ = (expr);                              \
    if (FAILED(kyrHr_))                                         \
      ReportError(kyrHr_, u"LOGERR zozor", __FILE__, __LINE__); \
  } while (0)
// A condition that holds is logged with the code, and the code is returned.
#define RETERRIF(cond, code)                                                        \
  do {                                                                              \
    if (cond) {                                                                     \
      ReportError((code), u"RETERRIF zozor, expr: " #cond " ", __FILE__, __LINE__); \
      return (code);                                                                \
    }                                                                               \
  } while (0)
// The same, returning a value of the function's own type.
#define RETERRIF3(cond, code, result)                                                \
  do {                                                                               \
    if (cond) {                                                                      \
      ReportError((code), u"RETERRIF3 zozor, expr: " #cond " ", __FILE__, __LINE__); \
      return (result);                                                               \
    }                                                                                \
  } while (0)
// A condition that holds is logged with the code, and the code goes on.
#define LOGERRIF(cond, code)                                                       \
  do {                                                                             \
    if (cond)                                                                      \
      ReportError((code), u"LOGERRIF zozor, expr:" #cond " ", __FILE__, __LINE__); \
  } while (0)
