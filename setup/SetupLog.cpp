// The setup log file.
#include "SetupLog.h"

#include "CommandLine.h"
#include "SetupContext.h"
#include "Utilities.h"

#include <kywin/wholefile.h>
#include <wchar_crt.h>

#include <vector>

namespace {

// Whether the probe file "<temp><name>.tmp" can be made: the name suits the file system. Made
// anew, never through a symbolic link: a link followed would make a file wherever it points. A
// name that is there already (someone else's file or link) suits the file system as well, and
// stays as it is; only the probe's own file is deleted.
bool ProbeFileName(const std::u16string& temp, const std::u16string& name) {
  const std::u16string path = FormatText(u"%s%s.tmp", temp.c_str(), name.c_str());
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return GetLastError() == ERROR_FILE_EXISTS;
  CloseHandle(file);
  DeleteFileW(path.c_str());
  return true;
}

bool WriteAll(HANDLE file, std::u16string_view text) {
  std::vector<BYTE> bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t c : text) {
    bytes.push_back(static_cast<BYTE>(c & 0xFF));
    bytes.push_back(static_cast<BYTE>(c >> 8));
  }
  DWORD written = 0;
  return bytes.empty() || WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// The first log line lost in the run, for the report at its end (ReportLostLog).
void NoteLostLog(const std::u16string& path, DWORD error) {
  SetupContext& context = GetSetupContext();
  if (context.lostLogPath.empty()) {
    context.lostLogPath = path;
    context.lostLogError = error ? error : ERROR_CANT_ACCESS_FILE;
  }
}

bool IsLineEndChar(char16_t c) { return c == u'\r' || c == u'\n'; }

} // namespace

std::u16string LogPrefix(const SYSTEMTIME& t) {
  return FormatText(u"Setup.exe [%04d.%02d.%02d %02d:%02d:%02d]: ", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                    t.wSecond);
}

std::u16string CreateLogFileName(const std::u16string& productName, const std::u16string& langNeutralName) {
  char16_t folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH)
    return {};
  const std::u16string temp(folder, length);
  std::u16string name;
  if (ProbeFileName(temp, productName)) {
    name = productName;
  } else if (!langNeutralName.empty() && ProbeFileName(temp, langNeutralName)) {
    name = langNeutralName;
  } else {
    std::u16string replaced = productName;
    for (char16_t& c : replaced)
      if (c == u'?')
        c = u'$';
    if (!ProbeFileName(temp, replaced))
      return {};
    name = replaced;
  }
  SYSTEMTIME t;
  GetLocalTime(&t);
  return FormatText(u"%s%s %s (%04d.%02d.%02d %02d.%02d).log", temp.c_str(), name.c_str(), u"Setup", t.wYear, t.wMonth,
                    t.wDay, t.wHour, t.wMinute);
}

int WriteLog(const std::u16string& path, const std::u16string& text, bool withPrefix) {
  if (path.empty())
    return 0;
  bool created = false;
  // As the name probe makes its file: never through a symbolic link (a link at the log's name
  // would have the log made, or appended, where it points), and only the user's own regular
  // file, or a new one.
  HANDLE file = kywin::OpenOwnLogForAppend(path, created);
  if (file == INVALID_HANDLE_VALUE) {
    NoteLostLog(path, GetLastError());
    return 0;
  }
  std::u16string out;
  if (created)
    out += u'\xFEFF';
  if (withPrefix) {
    SYSTEMTIME t;
    GetLocalTime(&t);
    out += LogPrefix(t);
  }
  out += text;
  const bool written = WriteAll(file, out);
  const DWORD error = written ? 0 : GetLastError();
  CloseHandle(file);
  if (!written) {
    NoteLostLog(path, error);
    return 0;
  }
  if (path == GetSetupContext().logPath)
    GetSetupContext().logWritten = true;
  return 1;
}

int ReportLostLog(int code) {
  const SetupContext& context = GetSetupContext();
  if (context.lostLogPath.empty())
    return code;
  ShowMessageInFullUI(FormatLocalizedString(IDS_CANNOT_WRITE_FILE, context.lostLogPath.c_str(),
                                            FormatErrorWithCaption(context.lostLogError).c_str()),
                      nullptr, MB_ICONERROR, nullptr);
  return code == 0 ? kExitLogLost : code;
}

void LogText(const std::u16string& text, bool withPrefix) { WriteLog(GetSetupContext().logPath, text, withPrefix); }

std::u16string CutLogLine(std::u16string text) {
  if (text.size() <= kMaxLogLine)
    return text;
  size_t endLength = 0;
  while (endLength < 2 && endLength < text.size() && IsLineEndChar(text[text.size() - 1 - endLength]))
    ++endLength;
  const std::u16string lineEnd = text.substr(text.size() - endLength);
  const size_t room = kMaxLogLine - lineEnd.size();
  // The last whole character that fits.
  const char16_t* start = text.c_str();
  const char16_t* p = start;
  for (;;) {
    const char16_t* next = CharNextW(p);
    if (next == p || static_cast<size_t>(next - start) > room)
      break;
    p = next;
  }
  return text.substr(0, static_cast<size_t>(p - start)) + lineEnd;
}

std::u16string FormatLogLine(const char16_t* format, va_list args) { return CutLogLine(FormatTextV(format, args)); }

void LogMessage(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  const std::u16string line = FormatLogLine(format, args);
  va_end(args);
  WriteLog(GetSetupContext().logPath, line, true);
}

void LogMessageTo(const std::u16string& path, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  const std::u16string line = FormatLogLine(format, args);
  va_end(args);
  WriteLog(path, line, true);
}

bool IsSecretName(std::u16string_view name) {
  constexpr std::u16string_view word = u"PASSWORD";
  for (size_t i = 0; i + word.size() <= name.size(); ++i) {
    size_t k = 0;
    while (k < word.size()) {
      char16_t c = name[i + k];
      if (c >= u'a' && c <= u'z')
        c = static_cast<char16_t>(c - u'a' + u'A');
      if (c != word[k])
        break;
      ++k;
    }
    if (k == word.size())
      return true;
  }
  return false;
}

std::u16string LoggedValue(std::u16string_view name, const std::u16string& value) {
  return IsSecretName(name) ? std::u16string(kHiddenValue) : value;
}

std::u16string HideSecrets(const std::u16string& commandLine) {
  std::u16string out;
  const char16_t* text = commandLine.c_str();
  const char16_t* p = text;
  const char16_t* copied = text;
  CommandToken token;
  while (NextToken(p, token)) {
    const std::u16string_view t(token.begin, token.size());
    const size_t eq = t.find(u'=');
    if (eq == std::u16string_view::npos || !IsSecretName(t.substr(0, eq)))
      continue;
    out.append(copied, token.begin + eq + 1);
    out += kHiddenValue;
    copied = token.end;
  }
  out.append(copied, text + commandLine.size());
  return out;
}
