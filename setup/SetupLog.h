// The setup log: one UTF-16LE text file per run in the user's temporary folder, opened and
// closed for every line so that Windows Installer can write to it in turn.
#pragma once

#include <windows.h>

#include <cstdarg>
#include <string>
#include <string_view>

// A formatted line holds at most this many characters.
constexpr size_t kMaxLogLine = 4095;

// The log file's path for a product: the name, else the language-neutral name, else the name
// with "?" made "$", whichever the temporary folder takes first; empty when none does. The form
// is "<temp><name> Setup (yyyy.mm.dd hh.mm).log" at the local time.
std::u16string CreateLogFileName(const std::u16string& productName, const std::u16string& langNeutralName);

// Appends the text (with the time prefix when asked) to the file: 1 when written, 0 when the
// file cannot be opened or written. A new file starts with the byte-order mark and is created
// for its user only; an existing one is written only when it is the user's own regular file
// reached without a symbolic link (kywin::OpenOwnLogForAppend). A line not written is noted in
// the run record (the first one's path and error), for ReportLostLog.
int WriteLog(const std::u16string& path, const std::u16string& text, bool withPrefix);
// The exit code of a run that lost a log line: the run's code, or kExitLogLost for a run that
// would have ended with 0, after a box that names the log and the reason (string 208, at UI
// level 5 only). The code as it was when every line was written.
constexpr int kExitLogLost = 3;
int ReportLostLog(int code);
// WriteLog on the run record's log path; nothing when it is empty.
void LogText(const std::u16string& text, bool withPrefix);
// Formats (printf-style, %s a UTF-16 text) and writes with time prefix on the log path, or on
// the given path.
void LogMessage(const char16_t* format, ...);
void LogMessageTo(const std::u16string& path, const char16_t* format, ...);

// "Setup.exe [yyyy.mm.dd hh:mm:ss]: " for a local time.
std::u16string LogPrefix(const SYSTEMTIME& time);
// The formatted text, at most kMaxLogLine characters: a longer one is cut at a character
// boundary and keeps its line end ("\r\n" or "\n").
std::u16string FormatLogLine(const char16_t* format, va_list args);
std::u16string CutLogLine(std::u16string text);

// Secrets never reach the log: a name holding "PASSWORD" (case ignored; PGPASSWORD too) marks
// its value secret.
constexpr char16_t kHiddenValue[] = u"********";
bool IsSecretName(std::u16string_view name);
// The value as it may be logged: kHiddenValue for a secret name.
std::u16string LoggedValue(std::u16string_view name, const std::u16string& value);
// A command line or property list as it may be logged: every NAME=VALUE token (the token rule of
// the command line, so a quoted value is one value) of a secret name shows NAME=********.
std::u16string HideSecrets(const std::u16string& commandLine);
