// The machine folder: its facts file, the user's queued answers and the record of what programs
// did. Every read goes to the files, so a child process and its parent see one machine.
#include "internal.h"
#include "machine.h"

#include <kywin/machine.h>
#include <kywin/testing.h>
#include <kywin/wholefile.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <mutex>
#include <sstream>

namespace kywin::detail {
namespace {

std::mutex gFolderMutex;
std::string gFolder;    // set by a test; empty: the variable or the default
bool gExplicit = false; // the folder came from a test or the variable

std::string Trim(std::string_view text) {
  const size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos)
    return {};
  const size_t end = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(begin, end - begin + 1));
}

bool ParseUnsigned(std::string_view text, unsigned long& value, unsigned long max) {
  if (text.empty())
    return false;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && ptr == text.data() + text.size() && value <= max;
}

// "10.0.19045" or "6.1": up to three numbers.
bool ParseDotted(std::string_view text, unsigned long* parts, size_t count, size_t minimum) {
  size_t n = 0;
  while (n < count) {
    const size_t dot = text.find('.');
    if (!ParseUnsigned(text.substr(0, dot), parts[n], 0xFFFFFFFFul))
      return false;
    ++n;
    if (dot == std::string_view::npos)
      break;
    text.remove_prefix(dot + 1);
    if (n == count)
      return false;
  }
  return n >= minimum;
}

void MakeFolder(const std::string& path, mode_t mode) { mkdir(path.c_str(), mode); }

// A file's bytes as ReadMachineFile reads them, with the bound of its kind.
std::string ReadWhole(const char* name, size_t maxBytes) {
  std::string bytes;
  ReadMachineFile(name, maxBytes, bytes);
  return bytes;
}

// Runs `change` on the text of a file of the folder in a turn of its writers, so that two
// processes taking answers never take the same one, and puts the changed text in the file's
// place whole (as registry.reg and machine.txt are): a full disk or a death midway leaves the
// earlier file. False, with the last error set, when the file could not be read or the change not
// written.
template <class Change> bool WithLockedFile(const std::string& path, Change change) {
  const FileTurn turn(path, 0600);
  const auto fail = [](DWORD error) {
    SetLastError(error);
    return false;
  };
  struct stat held;
  if (!turn.Held()) {
    // A link, a fifo or a folder at the name: the turn is never taken on what is not the machine's.
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && !NotOwnFileReason(st.st_mode, st.st_nlink).empty())
      NoteMachineFileRefused(path, NotOwnFileReason(st.st_mode, st.st_nlink));
    return fail(ErrorOf(errno ? errno : EACCES, path));
  }
  if (fstat(turn.Descriptor(), &held) != 0)
    return fail(ErrorOf(errno, path));
  // A second name shares the file: its bytes are another file's, never answers to take.
  if (const std::string reason = NotOwnFileReason(held.st_mode, held.st_nlink); !reason.empty()) {
    NoteMachineFileRefused(path, reason);
    return fail(ERROR_CANT_ACCESS_FILE);
  }
  if (static_cast<unsigned long long>(held.st_size) > kMachineAnswersMost) {
    NoteMachineFileRefused(path, "it is larger than " + ByteSizeText(kMachineAnswersMost) + " (" +
                                     std::to_string(held.st_size) + " bytes), the most that is read of it");
    return fail(ERROR_CANT_ACCESS_FILE);
  }
  std::string text;
  char buf[4096];
  for (off_t at = 0;;) {
    if (text.size() > kMachineAnswersMost) {
      NoteMachineFileRefused(path, "it holds more than " + ByteSizeText(kMachineAnswersMost) +
                                       ", the most that is read of it");
      return fail(ERROR_CANT_ACCESS_FILE);
    }
    const ssize_t n = pread(turn.Descriptor(), buf, sizeof buf, at);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return fail(ErrorOf(errno, path));
    if (n == 0)
      break;
    text.append(buf, static_cast<size_t>(n));
    at += n;
  }
  std::string after = text;
  change(after);
  if (after == text)
    return true;
  WholeFile out;
  if (!out.OpenOwn(path, 0600) || !out.Write(after.data(), after.size()) || !out.Commit()) {
    if (!out.NotOwn().empty())
      NoteMachineFileRefused(path, out.NotOwn());
    return fail(out.LastError());
  }
  return true;
}

} // namespace

bool MachineFolderIsExplicit() {
  NamedMachineFolder();
  std::lock_guard lock(gFolderMutex);
  return gExplicit;
}

std::string MachinePath(const char* name) { return MachineFolder() + "/" + name; }

} // namespace kywin::detail

namespace kywin {

using namespace detail;

FactsParse ParseMachineFacts(std::string_view text) {
  FactsParse result;
  MachineFacts& f = result.facts;
  size_t lineNo = 0;
  while (!text.empty()) {
    ++lineNo;
    const size_t end = text.find('\n');
    const std::string line = Trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line[0] == ';' || line[0] == '#')
      continue;
    const size_t eq = line.find('=');
    bool ok = eq != std::string::npos;
    const std::string name = ok ? Trim(std::string_view(line).substr(0, eq)) : std::string();
    const std::string value = ok ? Trim(std::string_view(line).substr(eq + 1)) : std::string();
    unsigned long n[3] = {0, 0, 0};
    if (!ok) {
    } else if (name == "WindowsVersion") {
      ok = ParseDotted(value, n, 3, 2) && n[0] <= 0xFFFF && n[1] <= 0xFFFF;
      if (ok) {
        f.majorVersion = static_cast<DWORD>(n[0]);
        f.minorVersion = static_cast<DWORD>(n[1]);
        f.buildNumber = static_cast<DWORD>(n[2]);
      }
    } else if (name == "ServicePack") {
      ok = ParseDotted(value, n, 2, 1) && n[0] <= 0xFFFF && n[1] <= 0xFFFF;
      if (ok) {
        f.servicePackMajor = static_cast<WORD>(n[0]);
        f.servicePackMinor = static_cast<WORD>(n[1]);
      }
    } else if (name == "Architecture") {
      if (value == "x86")
        f.nativeArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
      else if (value == "x64")
        f.nativeArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
      else if (value == "arm64")
        f.nativeArchitecture = PROCESSOR_ARCHITECTURE_ARM64;
      else
        ok = false;
    } else if (name == "ProgramBits") {
      ok = value == "32" || value == "64";
      if (ok)
        f.program64 = value == "64";
    } else if (name == "Administrator") {
      ok = value == "0" || value == "1";
      if (ok)
        f.administrator = value == "1";
    } else if (name == "Privileges") {
      f.privileges = Utf8ToUtf16(value);
    } else if (name == "UserLanguage") {
      ok = ParseUnsigned(value, n[0], 0xFFFF);
      if (ok)
        f.userLanguage = static_cast<LANGID>(n[0]);
    } else if (name == "AnsiCodePage" || name == "OemCodePage") {
      ok = ParseUnsigned(value, n[0], 0xFFFF);
      if (ok)
        (name == "AnsiCodePage" ? f.ansiCodePage : f.oemCodePage) = static_cast<UINT>(n[0]);
    } else if (name == "SystemDirectory") {
      f.systemDirectory = Utf8ToUtf16(value);
    } else if (name == "Clock") {
      // YYYY-MM-DDTHH:MM:SS.mmm
      unsigned long part[7] = {};
      const char separators[] = "--T::.";
      std::string_view rest = value;
      for (int i = 0; ok && i < 7; ++i) {
        const size_t end = i < 6 ? rest.find(separators[i]) : rest.size();
        ok = end != std::string_view::npos && ParseUnsigned(rest.substr(0, end), part[i], 9999);
        rest.remove_prefix(i < 6 && ok ? end + 1 : 0);
      }
      ok = ok && part[0] >= 1601 && part[1] >= 1 && part[1] <= 12 && part[2] >= 1 && part[2] <= 31 && part[3] < 24 &&
           part[4] < 60 && part[5] < 60 && part[6] < 1000;
      if (ok) {
        SYSTEMTIME t{};
        t.wYear = static_cast<WORD>(part[0]);
        t.wMonth = static_cast<WORD>(part[1]);
        t.wDay = static_cast<WORD>(part[2]);
        t.wHour = static_cast<WORD>(part[3]);
        t.wMinute = static_cast<WORD>(part[4]);
        t.wSecond = static_cast<WORD>(part[5]);
        t.wMilliseconds = static_cast<WORD>(part[6]);
        f.clock = t;
      }
    } else if (name == "ClockStep") {
      ok = ParseUnsigned(value, n[0], 86400000ul);
      if (ok)
        f.clockStep = static_cast<DWORD>(n[0]);
    }
    if (!ok && result.error.empty())
      result.error = "machine.txt line " + std::to_string(lineNo) + ": cannot read \"" + line.substr(0, 80) + "\"";
  }
  return result;
}

std::string FormatMachineFacts(const MachineFacts& f) {
  std::string out;
  out += "WindowsVersion=" + std::to_string(f.majorVersion) + "." + std::to_string(f.minorVersion) + "." +
         std::to_string(f.buildNumber) + "\n";
  out += "ServicePack=" + std::to_string(f.servicePackMajor) + "." + std::to_string(f.servicePackMinor) + "\n";
  out += std::string("Architecture=") +
         (f.nativeArchitecture == PROCESSOR_ARCHITECTURE_INTEL   ? "x86"
          : f.nativeArchitecture == PROCESSOR_ARCHITECTURE_ARM64 ? "arm64"
                                                                 : "x64") +
         "\n";
  out += std::string("ProgramBits=") + (f.program64 ? "64" : "32") + "\n";
  out += std::string("Administrator=") + (f.administrator ? "1" : "0") + "\n";
  out += "Privileges=" + Utf16ToUtf8(f.privileges) + "\n";
  out += "UserLanguage=" + std::to_string(f.userLanguage) + "\n";
  out += "AnsiCodePage=" + std::to_string(f.ansiCodePage) + "\n";
  out += "OemCodePage=" + std::to_string(f.oemCodePage) + "\n";
  if (!f.systemDirectory.empty())
    out += "SystemDirectory=" + Utf16ToUtf8(f.systemDirectory) + "\n";
  if (f.clock) {
    char text[96];
    std::snprintf(text, sizeof text, "Clock=%04u-%02u-%02uT%02u:%02u:%02u.%03u\n", f.clock->wYear, f.clock->wMonth,
                  f.clock->wDay, f.clock->wHour, f.clock->wMinute, f.clock->wSecond, f.clock->wMilliseconds);
    out += text;
  }
  if (f.clockStep)
    out += "ClockStep=" + std::to_string(f.clockStep) + "\n";
  return out;
}

namespace detail {

// The machine's folder, without making it: asking whether the machine is named (a message box
// does, on every call) leaves no default machine behind in the temporary folder.
std::string NamedMachineFolder() {
  std::string folder;
  {
    std::lock_guard lock(gFolderMutex);
    if (gFolder.empty()) {
      const char* variable = std::getenv("KYWIN_MACHINE");
      if (variable && *variable) {
        gFolder = variable;
        gExplicit = true;
      } else {
        const char* tmp = std::getenv("TMPDIR");
        gFolder = std::string(tmp && *tmp ? tmp : "/tmp") + "/kywin-machine-" + std::to_string(getuid());
        gExplicit = false;
      }
      while (gFolder.size() > 1 && gFolder.back() == '/')
        gFolder.pop_back();
    }
    folder = gFolder;
  }
  // A process started on a named machine takes its code pages, and its clock where it has one.
  static std::once_flag applied;
  std::call_once(applied, [&folder] {
    if (gExplicit) {
      std::string text;
      std::string reason;
      // Read before MachineFolder answers (which calls this): the note, were one due, names the path.
      if (!ReadWholeFile(folder + "/machine.txt", kMachineFactsMost, text, reason, true) &&
          access((folder + "/machine.txt").c_str(), F_OK) == 0) {
        NoteMachineFileRefused(folder + "/machine.txt", reason);
        text.clear();
      }
      const MachineFacts f = ParseMachineFacts(text).facts;
      SetCodePages(f.ansiCodePage, f.oemCodePage);
      if (f.clock)
        SetClock(*f.clock, f.clockStep);
    }
  });
  return folder;
}

} // namespace detail

std::string MachineFolder() {
  const std::string folder = detail::NamedMachineFolder();
  struct stat st;
  if (stat((folder + "/Mutex").c_str(), &st) != 0) {
    MakeFolder(folder, 0700);
    MakeFolder(folder + "/Temp", 0700);
    MakeFolder(folder + "/Mutex", 0700);
  }
  return folder;
}

void SetMachineFolder(const std::string& folder) {
  std::lock_guard lock(gFolderMutex);
  static const std::string original = [] {
    const char* v = std::getenv("KYWIN_MACHINE");
    return std::string(v ? v : "");
  }();
  if (folder.empty()) {
    if (original.empty())
      unsetenv("KYWIN_MACHINE");
    else
      setenv("KYWIN_MACHINE", original.c_str(), 1);
  } else {
    setenv("KYWIN_MACHINE", folder.c_str(), 1);
  }
  gFolder.clear();
}

MachineFacts GetMachineFacts() {
  const std::string text = ReadWhole("machine.txt", kMachineFactsMost);
  return ParseMachineFacts(text).facts;
}

bool WriteMachineFacts(const MachineFacts& facts) {
  // Written whole: a full disk or a death midway leaves the earlier facts, never a part of them.
  if (!WriteMachineFile("machine.txt", FormatMachineFacts(facts)))
    return false;
  SetCodePages(facts.ansiCodePage, facts.oemCodePage);
  return true;
}

std::vector<std::u16string> MachineRecord() {
  std::vector<std::u16string> lines;
  std::istringstream in(ReadWhole("record.txt", kMachineRecordMost));
  for (std::string line; std::getline(in, line);)
    lines.push_back(Utf8ToUtf16(line));
  return lines;
}

void AppendMachineRecord(std::u16string_view line) {
  // One line each: the line ends of a text are written as the two characters \r and \n.
  std::u16string flat;
  for (char16_t c : line) {
    if (c == u'\r')
      flat += u"\\r";
    else if (c == u'\n')
      flat += u"\\n";
    else
      flat += c;
  }
  const std::string bytes = Utf16ToUtf8(flat) + "\n";
  // Appended to the machine's own file only: never through a link (a dangling one would make a
  // file wherever it points), nor into a file another name shares (a user's notes.txt would gain
  // a line per box), a fifo (which would hold the program, a kyhost save inside its run folder's
  // turn among them, until something read it) or a device (which keeps nothing).
  const std::string path = MachinePath("record.txt");
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  struct stat st;
  if (fd < 0) {
    if (lstat(path.c_str(), &st) == 0 && !NotOwnFileReason(st.st_mode, st.st_nlink).empty())
      NoteMachineFileRefused(path, NotOwnFileReason(st.st_mode, st.st_nlink));
    return;
  }
  if (fstat(fd, &st) == 0) {
    if (const std::string reason = NotOwnFileReason(st.st_mode, st.st_nlink); !reason.empty()) {
      NoteMachineFileRefused(path, reason);
    } else {
      const ssize_t written = write(fd, bytes.data(), bytes.size());
      (void)written;
    }
  }
  close(fd);
}

bool ReadMachineFile(const char* name, size_t maxBytes, std::string& bytes) {
  bytes.clear();
  const std::string path = MachinePath(name);
  std::string reason;
  if (ReadWholeFile(path, maxBytes, bytes, reason, true))
    return true;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 && errno == ENOENT)
    return true; // none yet: nothing to read
  NoteMachineFileRefused(path, reason);
  return false;
}

bool WriteMachineFile(const char* name, std::string_view bytes) {
  const std::string path = MachinePath(name);
  WholeFile out;
  if (!out.OpenOwn(path, 0600) || !out.Write(bytes.data(), bytes.size()) || !out.Commit()) {
    if (!out.NotOwn().empty())
      NoteMachineFileRefused(path, out.NotOwn());
    SetLastError(out.LastError());
    return false;
  }
  return true;
}

void NoteMachineFileRefused(const std::string& path, const std::string& reason) {
  // Once, not at every line of a run that appends one at each box.
  static std::mutex mutex;
  static std::string last;
  {
    std::lock_guard lock(mutex);
    if (last == path + '\n' + reason)
      return;
    last = path + '\n' + reason;
  }
  const std::string line = "kywin: the machine's file '" + path + "' is left as it is: " + reason + "\n";
  const size_t written = std::fwrite(line.data(), 1, line.size(), stderr);
  (void)written;
}

bool QueueMachineAnswer(std::u16string_view line) {
  const std::string bytes = Utf16ToUtf8(line) + "\n";
  return WithLockedFile(MachinePath("answers.txt"), [&bytes](std::string& text) { text += bytes; });
}

std::optional<std::u16string> TakeMachineAnswer(std::u16string_view word) {
  std::optional<std::u16string> taken;
  const std::string prefix = Utf16ToUtf8(word);
  const bool written = WithLockedFile(MachinePath("answers.txt"), [&](std::string& text) {
    size_t pos = 0;
    while (pos < text.size()) {
      size_t end = text.find('\n', pos);
      if (end == std::string::npos)
        end = text.size();
      const std::string line = Trim(std::string_view(text).substr(pos, end - pos));
      if (line.compare(0, prefix.size(), prefix) == 0 && (line.size() == prefix.size() || line[prefix.size()] == ' ')) {
        taken = Utf8ToUtf16(Trim(std::string_view(line).substr(prefix.size())));
        text.erase(pos, end < text.size() ? end - pos + 1 : end - pos);
        return;
      }
      pos = end + 1;
    }
  });
  // An answer that could not be taken out of the file stays queued: it is not given twice.
  return written ? taken : std::nullopt;
}

} // namespace kywin
