// Control of the Windows stand-in for tests and for the stand-in host: what the user would
// answer, what the process was shown, and the settings a real machine would have.
#pragma once

#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kywin {

// ---- Modules ----
// Makes GetModuleHandle and LoadLibrary of the module with that name (file stem, any case, with
// or without extension) fail as if it were not there, or undoes it.
KYWIN_API void SetModuleAbsent(std::u16string_view name, bool absent);

// The module whose resources the MFC layer loads from (AfxGetResourceHandle); NULL at start.
KYWIN_API HINSTANCE GetResourceModule();
KYWIN_API void SetResourceModule(HINSTANCE module);

// The language LoadStringW picks tables in (1033 at start); the host's choice.
KYWIN_API void SetUILanguage(LANGID language);
KYWIN_API LANGID GetUILanguage();

// ---- The user's answers ----
// Message boxes, dialogs, picks in the drawing and file dialogs all take their answers from one
// queue, in order; each takes the first queued answer of its own kind.
enum class AnswerKind { MessageBox, Dialog, Pick, FileDialog };
struct Answer {
  AnswerKind kind = AnswerKind::MessageBox;
  int value = 0;         // a message box's button (IDYES...), a dialog's end code
  std::u16string text;   // a file name, a typed text
};
KYWIN_API void PushAnswer(const Answer& answer);
inline void PushAnswer(AnswerKind kind, int value, std::u16string text = {}) {
  PushAnswer(Answer{kind, value, std::move(text)});
}
KYWIN_API std::optional<Answer> TakeAnswer(AnswerKind kind);
KYWIN_API std::size_t PendingAnswers();
KYWIN_API void ClearAnswers();

// Every MessageBoxA/W call, in order.
struct MessageBoxCall {
  HWND owner = nullptr;
  std::u16string text;
  std::u16string caption;  // "Error" when the call gave none, as Windows shows
  UINT type = 0;           // the MB_* flags
  int answer = 0;
};
KYWIN_API std::vector<MessageBoxCall> MessageBoxLog();
KYWIN_API void ClearMessageBoxLog();

// ---- Process end ----
// While trapped, TerminateProcess on the own process and ExitProcess throw this instead of
// ending the process, and the code is kept for TerminationCode().
struct KYWIN_API ProcessTerminated {
  UINT code;
};
KYWIN_API void TrapTermination(bool on);  // turning it on forgets an earlier code
KYWIN_API std::optional<UINT> TerminationCode();

// ---- Debug output ----
// The texts given to OutputDebugStringA/W, one entry per call.
KYWIN_API std::vector<std::u16string> DebugOutput();
KYWIN_API std::vector<std::u16string> TakeDebugOutput();  // answers the texts and forgets them
KYWIN_API void ClearDebugOutput();

// ---- Clock ----
// Freezes GetSystemTime at this UTC time (GetLocalTime converts it to the process's zone;
// wDayOfWeek is recomputed). UseRealClock returns to the system clock.
KYWIN_API void SetClock(const SYSTEMTIME& utc);
KYWIN_API void UseRealClock();

// ---- Locale ----
// Code pages of CP_ACP and CP_OEMCP: each one of 866, 1251, 1252. False (nothing changed) otherwise.
KYWIN_API bool SetCodePages(UINT acp, UINT oemcp);
// ICU locale of LOCALE_USER_DEFAULT, e.g. "ru", "en_US", "es"; a locale without an order of its
// own sorts in the root order (as English does). False (nothing changed) when ICU cannot open it.
KYWIN_API bool SetCollationLocale(std::string_view icuLocale);
// Turns the compare's fast path for plain text off (or on again), so that its answers can be
// checked against ICU's; on at start and after ResetAll.
KYWIN_API void SetCollationPlainPath(bool on);

// ---- Windows ----
// Forgets every window, window class and posted message, without sending anything.
KYWIN_API void ResetWindows();

// Everything above back to its start state: queues, logs, windows, absent modules, trap, clock,
// code pages, collation locale, UI language and resource module.
KYWIN_API void ResetAll();

}  // namespace kywin
