// The process runner of setup.
#include "ProcessRunner.h"

#include "SettingsFile.h"
#include "SetupContext.h"
#include "SetupLog.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>

namespace {

// These codes travel in the same DWORD as system errors and the child's own exit code, so a caller
// of RunProcess or RunComponent can't tell a refused command line from an installer that itself
// exits with 160.
constexpr DWORD kBadArguments = 160;    // ERROR_BAD_ARGUMENTS
constexpr DWORD kInvalidData = 13;      // ERROR_INVALID_DATA
constexpr DWORD kInvalidParameter = 87; // ERROR_INVALID_PARAMETER

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Folds only the ASCII letters, by adding 32 (M, 77, becomes m, 109), so the result doesn't change
// with the user's locale. A text shorter than the prefix never matches; an empty prefix matches
// every text.
bool StartsWithNoCase(const std::u16string& text, std::u16string_view prefix) {
  if (text.size() < prefix.size())
    return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char16_t a = text[i], b = prefix[i];
    if (a >= u'A' && a <= u'Z')
      a = static_cast<char16_t>(a + 32);
    if (b >= u'A' && b <= u'Z')
      b = static_cast<char16_t>(b + 32);
    if (a != b)
      return false;
  }
  return true;
}

// A prefix test, so "msiexec /i x.msi" and "MSIEXEC.EXE /i x.msi" both count. A quoted command
// starts with a double quote and is therefore never treated as msiexec here.
bool IsMsiexec(const std::u16string& command) { return StartsWithNoCase(command, u"msiexec"); }

std::u16string SystemFolder() {
  char16_t buffer[MAX_PATH + 1];
  const UINT n = GetSystemDirectoryW(buffer, MAX_PATH + 1);
  // On success the call returns the length without the terminator, so at most MAX_PATH fits this
  // buffer; a larger number is the size it would have needed. Both that and 0 become an empty
  // string, which SystemMsiexec treats as unknown.
  return n == 0 || n > MAX_PATH ? std::u16string() : std::u16string(buffer, n);
}

// msiexec by full path from the system folder, never looked up by search; false when the
// program part names a folder or the system folder is unknown.
bool SystemMsiexec(const std::u16string& program, std::u16string& path) {
  if (program.find_first_of(u"\\/:") != std::u16string::npos)
    return false;
  const std::u16string folder = SystemFolder();
  if (folder.empty())
    return false;
  path = folder + u"\\" + program;
  // A bare "msiexec" gets its extension here, giving for instance C:\Windows\System32\msiexec.exe;
  // "msiexec.exe" already holds a dot and is left as it is.
  if (program.find(u'.') == std::u16string::npos)
    path += u".exe";
  return true;
}

// The command as it runs: msiexec commands name the system's msiexec by full path.
bool ResolveCommand(const std::u16string& command, std::u16string& program, std::u16string& arguments,
                    std::u16string& line) {
  // Fills two forms of the same command: `line` for CreateProcessW, which takes one string, and
  // `program` with `arguments` for ShellExecuteExW, which takes them apart. For msiexec both must
  // be changed together, or the two ways of running would start different programs.
  if (!SplitCommandLine(command, program, arguments))
    return false;
  line = command;
  if (IsMsiexec(command)) {
    std::u16string path;
    if (!SystemMsiexec(program, path)) {
      LogMessage(u"Invalid command line:%s. msiexec is run from the system folder only.\r\n",
                 HideSecrets(command).c_str());
      return false;
    }
    program = path;
    // Quoted because the line is later parsed as a whole, and a blank in the folder would
    // otherwise end the program name early.
    line = u"\"" + path + u"\" " + arguments;
  }
  return true;
}

} // namespace

// Accepts two forms: a command starting with msiexec, cut at its first blank or tab, and one whose
// program stands in double quotes. Anything else is logged and refused, so an unquoted path never
// reaches the process calls. The outputs are set only on success.
bool SplitCommandLine(const std::u16string& command, std::u16string& program, std::u16string& arguments) {
  if (IsMsiexec(command)) {
    const size_t blank = command.find_first_of(u" \t");
    // msiexec without a parameter is refused here, before anything is started.
    if (blank == std::u16string::npos) {
      LogMessage(u"Invalid command line:%s. Parameter missing.\r\n", HideSecrets(command).c_str());
      return false;
    }
    program = command.substr(0, blank);
    arguments = command.substr(blank + 1);
    return true;
  }
  if (command.empty() || command[0] != u'"') {
    LogMessage(u"Invalid command line:%s. First double quote missing.\r\n", HideSecrets(command).c_str());
    return false;
  }
  const size_t second = command.find(u'"', 1);
  if (second == std::u16string::npos) {
    LogMessage(u"Invalid command line:%s. Second double quote missing.\r\n", HideSecrets(command).c_str());
    return false;
  }
  program = command.substr(1, second - 1);
  // Skips the closing quote and the one separator after it. In "C:\a.exe" /S the closing quote is
  // at index 9, so the arguments start at 11 and are /S. If nothing follows the quote, second + 2
  // lies past the end and substr would throw, hence the size test.
  arguments = second + 2 <= command.size() ? command.substr(second + 2) : std::u16string();
  return true;
}

// Replaces macros in one pass from left to right. Inserted values go to `out` and are not scanned
// again, so a value that happens to contain a macro name stays literal. `command` is assigned only
// at the end; on failure the caller still has the original text.
bool ExpandCommandMacros(std::u16string& command, const std::vector<CommandMacro>& macros) {
  std::u16string out;
  bool quoted = false;
  size_t slashes = 0;
  for (size_t i = 0; i < command.size();) {
    const CommandMacro* hit = nullptr;
    for (const CommandMacro& macro : macros) {
      const std::u16string_view name(macro.name);
      // compare() clips at the end of the text, so a macro name cut off there simply doesn't
      // match. The first match in list order wins, which would matter if one name were the start
      // of another.
      if (command.compare(i, name.size(), name) == 0) {
        hit = &macro;
        break;
      }
    }
    if (hit) {
      // A quote inside a value would end or open a quoted part and shift the argument borders of
      // everything after it, so the whole command is refused.
      if (hit->value.find(u'"') != std::u16string::npos) {
        LogMessage(u"Invalid command line:%s. The value of %s holds a double quote.\r\n", HideSecrets(command).c_str(),
                   hit->name);
        return false;
      }
      const bool blank = std::any_of(hit->value.begin(), hit->value.end(), IsBlank);
      // A value with a blank gets its own quotes only where the command has none open. With a
      // blank in the path, "#InstPath#" takes the value as it is, while a bare #InstPath# has it
      // passed through QuoteWindowsArgument; quoting in both places would close the outer quotes.
      out += !quoted && blank ? kywin::QuoteWindowsArgument(hit->value) : hit->value;
      i += std::u16string_view(hit->name).size();
      slashes = 0;
      continue;
    }
    const char16_t c = command[i++];
    if (c == u'"' && slashes % 2 == 0)
      quoted = !quoted;
    slashes = c == u'\\' ? slashes + 1 : 0;
    out += c;
  }
  command = std::move(out);
  return true;
}

// Waits without a time limit while still dispatching this thread's window messages, so setup's
// windows keep responding during a long installation. Returns 0 once the process has ended,
// otherwise the error of the failed wait; the process's own exit code is left for the caller to
// fetch.
DWORD WaitWithMessagePump(HANDLE process) {
  for (;;) {
    const DWORD wait = MsgWaitForMultipleObjects(1, &process, FALSE, INFINITE, QS_ALLINPUT);
    if (wait == WAIT_OBJECT_0)
      return 0;
    // With one handle in the list, WAIT_OBJECT_0 + 1 means that input has arrived; any other value
    // left at this point is a failed wait.
    if (wait != WAIT_OBJECT_0 + 1)
      return GetLastError();
    MSG msg;
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

// Starts the command with setup's own rights and blocks until it ends. The return value is 160 for
// a malformed line, the system error if starting or waiting failed, or else the child's exit code.
DWORD RunProcess(const std::u16string& command) {
  std::u16string program, arguments, line;
  if (!ResolveCommand(command, program, arguments, line))
    return kBadArguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOW;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into its command line buffer, so it gets a copy and `line` stays
  // intact for the log.
  std::u16string writable = line;
  if (!CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE, CREATE_DEFAULT_ERROR_MODE, nullptr, nullptr,
                      &startup, &process)) {
    // Fetched before logging, because any later call may replace the thread's last error.
    const DWORD error = GetLastError();
    LogMessage(u"::CreateProcess('%s') failed. Error=%d.\r\n", HideSecrets(line).c_str(), static_cast<int>(error));
    return error;
  }
  DWORD result = WaitWithMessagePump(process.hProcess);
  if (result != 0) {
    LogMessage(u"Process '%s' failed. Error=%d.\r\n", HideSecrets(line).c_str(), static_cast<int>(result));
  } else {
    GetExitCodeProcess(process.hProcess, &result);
    LogMessage(u"Process '%s' completed. Exit code=%d.\r\n", HideSecrets(line).c_str(), static_cast<int>(result));
  }
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return result;
}

// Works like RunProcess, but through the shell's "runas" verb, which can bring up the elevation
// prompt. If the user declines it, the call fails and its error is returned like any other start
// failure.
DWORD RunProcessElevated(const std::u16string& command) {
  std::u16string program, arguments, line;
  if (!ResolveCommand(command, program, arguments, line))
    return kBadArguments;
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // Without this flag the shell hands back no process handle, and there would be nothing to wait
  // on or to read an exit code from.
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpVerb = u"runas";
  // `info` only points into these strings, so they must stay alive and unchanged until
  // ShellExecuteExW returns.
  info.lpFile = program.c_str();
  info.lpParameters = arguments.c_str();
  info.nShow = SW_SHOW;
  if (!ShellExecuteExW(&info)) {
    const DWORD error = GetLastError();
    LogMessage(u"::ShellExecuteEx('%s' '%s') failed. Error=%d.\r\n", program.c_str(), HideSecrets(arguments).c_str(),
               static_cast<int>(error));
    return error;
  }
  DWORD result = WaitWithMessagePump(info.hProcess);
  if (result != 0) {
    LogMessage(u"%s('%s') failed. Error=%d.\r\n", HideSecrets(line).c_str(), HideSecrets(arguments).c_str(),
               static_cast<int>(result));
  } else {
    GetExitCodeProcess(info.hProcess, &result);
    LogMessage(u"Process %s('%s') completed. Exit code=%d.\r\n", program.c_str(), HideSecrets(arguments).c_str(),
               static_cast<int>(result));
  }
  CloseHandle(info.hProcess);
  return result;
}

// Feeds the file to the digest in 64 KiB pieces, so a large installer is never held in memory
// whole. Gives 64 lower-case hex digits, or an empty string when the file can't be opened or the
// digest calls fail. Sharing is limited to reading, so the file can't be opened for writing
// meanwhile.
std::u16string FileSha256(const std::u16string& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return {};
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  bool ok = context && EVP_DigestInit_ex(context, EVP_sha256(), nullptr) == 1;
  unsigned char chunk[65536];
  DWORD got = 0;
  while (ok && ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0)
    ok = EVP_DigestUpdate(context, chunk, got) == 1;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  ok = ok && EVP_DigestFinal_ex(context, digest, &size) == 1;
  // Reached on failure too; freeing a null context is allowed, so a failed allocation needs no
  // branch of its own.
  EVP_MD_CTX_free(context);
  CloseHandle(file);
  if (!ok)
    return {};
  std::u16string hex;
  for (unsigned int i = 0; i < size; ++i) {
    // The high half of the byte comes first: 0xA7 gives index 10, "a", then index 7, "7".
    hex += u"0123456789abcdef"[digest[i] >> 4];
    hex += u"0123456789abcdef"[digest[i] & 15];
  }
  return hex;
}

namespace {

// The installer matches the SHA-256 its section asks for (or none is asked for).
bool InstallerMatches(const PrerequisiteItem& component) {
  if (component.instSha256.empty())
    return true;
  std::u16string expected = component.instSha256;
  // FileSha256 writes lower-case digits, so a sum given in capitals is folded before the plain
  // comparison.
  for (char16_t& c : expected)
    if (c >= u'A' && c <= u'F')
      c = static_cast<char16_t>(c + 32);
  // A file that can't be opened yields an empty string, which can't equal the non-empty expected
  // sum, so it is refused rather than passed.
  const std::u16string actual = FileSha256(component.instPath);
  if (actual == expected)
    return true;
  LogMessage(u"The installer '%s' has the SHA-256 '%s', its section asks for '%s'.\r\n", component.instPath.c_str(),
             actual.c_str(), expected.c_str());
  return false;
}

} // namespace

// Picks the command, expands its macros, checks the installer's hash and only then runs it,
// waiting for the end. From PreparePasswordFile on, every way out must pass RemovePasswordFile.
// `errorText` is set only for failures found after the temporary folder is known; the early
// returns leave it as it was.
DWORD RunComponent(PrerequisiteItem& component, std::u16string& errorText) {
  std::u16string command = component.instParams;
  if (component.updateMode) {
    // This return comes before PreparePasswordFile, so there is no file to remove yet.
    if (component.updateParams.empty()) {
      LogAndShowMessage(GetForegroundWindow(), FormatLocalizedString(IDS_NO_UPDATE_PARAMETER, component.name.c_str()),
                        LoadLocalizedString(IDS_INSTALLATION_ERROR), MB_ICONWARNING);
      return kInvalidParameter;
    }
    command = component.updateParams;
  }
  PreparePasswordFile(component);
  // Taken again because the code below PreparePasswordFile may assign instParams; the copy made at
  // the top would still hold the old text.
  if (!component.updateMode)
    command = component.instParams;
  DWORD result = 0;
  char16_t temp[MAX_PATH + 1];
  const DWORD tempLength = GetTempPathW(MAX_PATH + 1, temp);
  if (tempLength == 0 || tempLength > MAX_PATH) {
    // The error is read before RemovePasswordFile, whose own system calls could replace it.
    result = tempLength == 0 ? GetLastError() : ERROR_FILENAME_EXCED_RANGE;
    RemovePasswordFile(component);
    return result;
  }
  bool runnable = true;
  if (!command.empty()) {
    // The macros are expanded after the password step, so that step sees the command with its
    // macro names still in it.
    runnable = ExpandCommandMacros(command, {{u"#InstPath#", component.instPath},
                                             {u"#Root#", GetModulePath(false, false)},
                                             {u"#Temp#", std::u16string(temp, tempLength)}});
  } else if (component.instPath.find(u'"') != std::u16string::npos) {
    LogMessage(u"Invalid installer path:%s. It holds a double quote.\r\n", component.instPath.c_str());
    runnable = false;
  } else {
    // With no parameters given, the installer path itself is the command. It needs the quotes
    // because SplitCommandLine refuses a program without them.
    command = u"\"" + component.instPath + u"\"";
  }
  if (!runnable) {
    result = kBadArguments;
  } else if (!InstallerMatches(component)) {
    result = kInvalidData;
  } else {
    LogMessage(u"Run component '%s'.\r\n", component.name.c_str());
    result = component.runAs ? RunProcessElevated(command) : RunProcess(command);
  }
  // 2 is the system's "file not found", but an installer that exits with 2 gets the same message,
  // since both arrive in `result`.
  if (result == 2)
    errorText = FormatLocalizedString(IDS_CANT_FIND_FILE, HideSecrets(command).c_str());
  else if (result != 0 && result != 1641 && result != 3010)
    errorText = FormatLocalizedString(IDS_CANT_INSTALL, HideSecrets(command).c_str());
  // Must stay after the run: both run functions block until the process has ended, so the file is
  // not taken away while the installer may still read it.
  RemovePasswordFile(component);
  return result;
}

namespace {

// The PGPASSWORD of the public properties (the last one given), or nothing.
bool PasswordProperty(std::u16string& password) {
  std::vector<std::u16string> entries;
  SplitString(GetSetupContext().properties, u' ', true, entries);
  bool found = false;
  for (const std::u16string& entry : entries) {
    std::vector<std::u16string> pieces;
    SplitString(entry, u'=', true, pieces);
    // The length test turns the prefix test into a whole-name comparison that ignores case:
    // PGPASSWORD has 10 letters, so PGPASSWORD2 with 11 is passed over.
    if (pieces.size() >= 2 && pieces[0].size() == 10 && StartsWithNoCase(pieces[0], u"PGPASSWORD")) {
      password = pieces[1];
      found = true;
    }
  }
  return found;
}

// The bytes of a file, or false with the system's error.
bool ReadOptionsBytes(const std::u16string& from, std::string& bytes) {
  HANDLE in = CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE)
    return false;
  char chunk[65536];
  DWORD got = 0;
  bool ok = true;
  // `ok` takes the result of each read. A successful read of 0 bytes is the end of the file and
  // leaves it true; a failed read makes it false, so the bytes gathered so far are not reported as
  // the whole file.
  while (ok && (ok = ReadFile(in, chunk, sizeof chunk, &got, nullptr) != FALSE) && got > 0)
    bytes.append(chunk, got);
  const DWORD error = GetLastError();
  CloseHandle(in);
  // Put back because CloseHandle may change it, and the caller builds its log text from
  // GetLastError.
  SetLastError(error);
  return ok;
}

// The file just made for this run at `path`, opened again for writing: never through a link, and
// only while it is still a new, empty file of one name, so that nothing put at its name is written.
HANDLE OpenMadeFile(const std::u16string& path) {
  HANDLE out =
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (out == INVALID_HANDLE_VALUE)
    return out;
  BY_HANDLE_FILE_INFORMATION info{};
  // The size comes in two 32-bit halves, and both must be 0 for the file to count as empty. A link
  // count other than 1 means that the same file has a further name, and it is refused.
  if (GetFileType(out) != FILE_TYPE_DISK || !GetFileInformationByHandle(out, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || info.nNumberOfLinks != 1 || info.nFileSizeHigh != 0 ||
      info.nFileSizeLow != 0) {
    CloseHandle(out);
    // The attribute, link and size tests fail without setting a system error, so one is set here
    // for the caller's log.
    SetLastError(ERROR_CANT_ACCESS_FILE);
    return INVALID_HANDLE_VALUE;
  }
  return out;
}

// Whether `path` still names the file of `handle` (not followed if it is a link).
bool NamesFileOf(const std::u16string& path, HANDLE handle) {
  HANDLE named = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (named == INVALID_HANDLE_VALUE)
    return false;
  BY_HANDLE_FILE_INFORMATION a{}, b{};
  const bool same = GetFileInformationByHandle(handle, &a) && GetFileInformationByHandle(named, &b) &&
                    a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
                    a.nFileIndexLow == b.nFileIndexLow && b.nNumberOfLinks == 1;
  CloseHandle(named);
  return same;
}

bool WriteCopyBytes(HANDLE out, const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    DWORD written = 0;
    // WriteFile takes a 32-bit length, so each piece is capped at 1 MiB before the cast: 2,500,000
    // bytes go out as 1,048,576, 1,048,576 and 402,848. `done` advances by what was really
    // written, and empty input returns true without a write.
    const DWORD part = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
    if (!WriteFile(out, bytes.data() + done, part, &written, nullptr))
      return false;
    done += written;
  }
  return true;
}

} // namespace

bool PreparePasswordFile(PrerequisiteItem& component) {
  std::u16string password;
  // A component that already has a password file doesn't get a second one. The result of the copy
  // is ignored and true is returned regardless, so a failure here is logged but doesn't stop the
  // installation.
  if (component.passwordFile.empty() && PasswordProperty(password))
    CopyOptionsFileWithPassword(component, password);
  return true;
}

// Every failure leaves instParams and passwordFile unchanged, and once the temporary file exists,
// failing also deletes it.
bool CopyOptionsFileWithPassword(PrerequisiteItem& component, const std::u16string& password) {
  // The search starts at index 1, so an option at the very start of the parameters is not found.
  const size_t init = component.instParams.size() > 1 ? component.instParams.find(u"/init=", 1) : std::u16string::npos;
  if (init == std::u16string::npos) {
    LogMessage(u"No /init= options file in the command line of '%s'; the password is not handed on.\r\n",
               component.name.c_str());
    return false;
  }
  std::u16string temp;
  if (const DWORD error = GetTempFileFullPath(temp)) {
    LogMessage(u"GetTempFileFullPath() failed. %s\r\n", FormatErrorCode(error).c_str());
    return false;
  }
  const size_t slash = component.instPath.find_last_of(u"\\/");
  const std::u16string folder =
      slash != std::u16string::npos && slash > 0 ? component.instPath.substr(0, slash + 1) : std::u16string();
  // Everything after the 6 characters of /init= is taken as the file name, so the option has to
  // come last, and the name is relative to the installer's folder: C:\kit\pg.exe with /init=pg.ini
  // gives C:\kit\pg.ini.
  const std::u16string options = folder + component.instParams.substr(init + 6);
  // The copy is written only through the file made for it, in place, so it keeps its owner-only
  // access; the profile functions would write by name, through whatever was put there.
  HANDLE out = OpenMadeFile(temp);
  if (out == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    LogMessage(u"The options copy '%s' is no longer the file made for it. %s\r\n", temp.c_str(),
               FormatErrorCode(error).c_str());
    DeleteFileW(temp.c_str());
    return false;
  }
  std::string bytes;
  if (!ReadOptionsBytes(options, bytes)) {
    const DWORD error = GetLastError();
    LogMessage(u"::CopyFile('%s', '%s'). %s\r\n", options.c_str(), temp.c_str(), FormatErrorCode(error).c_str());
    // Closed before deleting: the handle was opened without delete sharing, so DeleteFileW would
    // fail while it is open.
    CloseHandle(out);
    DeleteFileW(temp.c_str());
    return false;
  }
  // The password is put in while the text is in memory, so the original options file is only read,
  // never changed.
  bytes = WithIniValue(bytes, u"options", u"Password", password.c_str(), temp.c_str());
  bytes = WithIniValue(bytes, u"options", u"Servicepassword", password.c_str(), temp.c_str());
  const bool written = WriteCopyBytes(out, bytes);
  DWORD error = GetLastError();
  // What the installer is given is the name: it must still be the file written.
  const bool same = written && NamesFileOf(temp, out);
  if (written && !same)
    error = ERROR_CANT_ACCESS_FILE;
  CloseHandle(out);
  if (!same) {
    LogMessage(u"Can't write file '%s'. %s\r\n", temp.c_str(), FormatErrorCode(error).c_str());
    DeleteFileW(temp.c_str());
    return false;
  }
  const bool blank = std::any_of(temp.begin(), temp.end(), IsBlank);
  component.instParams =
      component.instParams.substr(0, init) + u"/init=" + (blank ? kywin::QuoteWindowsArgument(temp) : temp);
  component.passwordFile = temp;
  return true;
}

// Clearing the name makes a second call do nothing, and lets PreparePasswordFile work for this
// component again.
bool RemovePasswordFile(PrerequisiteItem& component) {
  if (!component.passwordFile.empty()) {
    DeleteFileW(component.passwordFile.c_str());
    component.passwordFile.clear();
  }
  return true;
}

std::u16string RunExe::DecodeOutput(const std::string& bytes) {
  std::u16string text;
  if (!bytes.empty()) {
    // The first call only counts the UTF-16 units needed, the second fills them in. If the count
    // is 0, the text stays empty.
    const int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (n > 0) {
      text.resize(static_cast<size_t>(n));
      MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), n);
    }
  }
  const auto trimmed = [](char16_t c) { return c == u'\t' || c == u'\r' || c == u'\n' || c == u' '; };
  size_t b = 0, e = text.size();
  // Both loops stop where b meets e, so text made up only of blanks ends as an empty string. For
  // two blanks, 12.4 and a line end (8 characters), b stops at 2 and e at 6, leaving 12.4.
  while (b < e && trimmed(text[b]))
    ++b;
  while (e > b && trimmed(text[e - 1]))
    --e;
  return text.substr(b, e - b);
}

// Runs a hidden probe, catching its standard output and error in one pipe. `text` is set only on
// success. `exitCode` is set as soon as the process has ended, so it is also filled when false is
// returned for a read error; the earlier failures leave it alone.
bool RunExe::Function(const std::u16string& probe, std::u16string& text, DWORD& exitCode) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
    LogMessage(u"RunExe::Function CreatePipe() failed. %s\r\n", FormatErrorCode(GetLastError()).c_str());
    return false;
  }
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0); // the child only writes
  std::u16string command = probe;
  if (!ExpandCommandMacros(command, {{u"#Root#", GetModulePath(false, false)}})) {
    CloseHandle(readEnd);
    CloseHandle(writeEnd);
    return false;
  }
  // The probe's standard input is the null device, so one that tries to read gets the end of input
  // at once instead of waiting for a user who can't see it.
  HANDLE nul = CreateFileW(u"NUL", GENERIC_READ, FILE_SHARE_READ, &inherit, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  startup.hStdInput = nul == INVALID_HANDLE_VALUE ? nullptr : nul;
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  PROCESS_INFORMATION process{};
  std::u16string writable = command;
  const BOOL started = CreateProcessW(nullptr, writable.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                      nullptr, &startup, &process);
  const DWORD startError = GetLastError();
  // Only the child holds the write end now, so the pipe ends when the child does.
  CloseHandle(writeEnd);
  if (nul != INVALID_HANDLE_VALUE)
    CloseHandle(nul);
  if (!started) {
    LogMessage(u"RunExe::Function CreateProcess('%s') failed. %s\r\n", HideSecrets(command).c_str(),
               FormatErrorCode(startError).c_str());
    CloseHandle(readEnd);
    return false;
  }
  // Drained while the child runs, so it never blocks on a full pipe; past the kept bytes the
  // output is read and dropped.
  std::string bytes;
  char chunk[4096];
  DWORD got = 0;
  DWORD readError = 0;
  for (;;) {
    if (!ReadFile(readEnd, chunk, sizeof chunk, &got, nullptr)) {
      readError = GetLastError();
      break;
    }
    // A zero-length write by the child shows up as a successful read of 0 bytes; it isn't the end
    // of the output.
    if (got == 0)
      continue;
    if (bytes.size() < kMaxProbeOutput)
      bytes.append(chunk, std::min<size_t>(got, kMaxProbeOutput - bytes.size()));
  }
  CloseHandle(readEnd);
  // The pipe can end before the process does, if the child closes its output early; without this
  // wait the exit code could still read as "still active".
  WaitForSingleObject(process.hProcess, INFINITE);
  exitCode = 0;
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  LogMessage(u"Process '%s' return code %d\r\n", HideSecrets(command).c_str(), static_cast<int>(exitCode));
  // A broken pipe is the normal end, reported once the last write handle is closed. Any other
  // error means that the output may be incomplete, so it is not handed on.
  if (readError != ERROR_BROKEN_PIPE) {
    LogMessage(u"RunExe::Function ReadFile() failed. %s\r\n", FormatErrorCode(readError).c_str());
    return false;
  }
  text = DecodeOutput(bytes);
  LogMessage(u"Process '%s' return text '%s'\r\n", HideSecrets(command).c_str(), text.c_str());
  return true;
}
