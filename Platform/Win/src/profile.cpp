// GetPrivateProfile and WritePrivateProfile: each call reads the file, and a change writes it back.
#include "ini.h"
#include "internal.h"

#include <kywin/testing.h>
#include <kywin/wholefile.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace kywin::detail {
namespace {

// A bigger "profile" is not one; reading stops there instead of filling memory.
constexpr size_t kMaxProfileBytes = 64u << 20;

// The last file parsed, with its bytes: a file read again unchanged is not parsed again (setup
// reads its settings a few hundred times in a run). Dropped by kywin::ForgetParsedFiles.
struct Parsed {
  std::string path;
  std::string bytes;
  std::shared_ptr<const ini::Profile> profile;
};
std::mutex gParsedMutex;
std::optional<Parsed> gParsed;

std::shared_ptr<const ini::Profile> Read(LPCWSTR file) {
  if (!file)
    return nullptr;
  std::string path = PosixPath(View(file));
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return nullptr;
  // Read plainly, in one piece when the size holds: profiles are read very often.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return nullptr;
  std::string bytes(std::min<size_t>(static_cast<size_t>(st.st_size), kMaxProfileBytes) + 1, '\0');
  size_t used = 0;
  for (;;) {
    if (used == bytes.size()) {
      if (bytes.size() > kMaxProfileBytes)
        break;
      bytes.resize(bytes.size() * 2);
    }
    const ssize_t n = read(fd, bytes.data() + used, bytes.size() - used);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    used += static_cast<size_t>(n);
  }
  close(fd);
  if (used > kMaxProfileBytes)
    return nullptr;
  bytes.resize(used);
  std::lock_guard lock(gParsedMutex);
  if (!gParsed || gParsed->path != path || gParsed->bytes != bytes)
    gParsed = Parsed{std::move(path), bytes, std::make_shared<const ini::Profile>(ini::Parse(bytes))};
  return gParsed->profile;
}

// Writers of one profile take turns from their read to their rename, as Windows serialises the
// writes of a profile: two processes (or threads) that each change a key otherwise read the same
// file, and the later rename drops the other's key. The turn is an exclusive lock on the file
// (after its links) that the rename replaces, taken again until it is on the file that has the
// name (FileTurn), which needs no right to read the folder; the lock goes with the descriptor,
// also when its process dies. Where the folder can be opened, a lock on it is taken first as
// well, for a writer that takes that one only.
class FolderLock {
public:
  explicit FolderLock(const std::string& target) {
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    fd_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd_ >= 0 && flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock() {
    if (fd_ >= 0)
      close(fd_); // ends the turn
  }

private:
  int fd_ = -1;
};

class ProfileTurn {
public:
  explicit ProfileTurn(const std::string& path) : target_(Target(path)), folder_(target_), file_(target_) {}

private:
  static std::string Target(const std::string& path) {
    std::string target;
    return ResolveLinks(path, target) ? target : path;
  }

  std::string target_;
  FolderLock folder_; // taken first, given back last
  FileTurn file_;
};

// The file is written whole beside the old one and put in its place, keeping the old one's
// permissions (an owner-only file stays owner-only): a full disk or a death midway leaves the
// earlier settings as they were.
BOOL Write(LPCWSTR file, const ini::Profile& profile) {
  const std::string path = PosixPath(View(file));
  kywin::WholeFile out;
  if (!out.Open(path)) {
    SetLastError(out.Error() == ENOENT || out.Error() == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorOf(out.Error(), {}));
    return FALSE;
  }
  const std::string bytes = ini::Serialize(profile);
  if (!out.Write(bytes.data(), bytes.size()) || !out.Commit()) {
    SetLastError(ErrorOf(out.Error(), {}));
    return FALSE;
  }
  return TRUE;
}

// What goes into a buffer of `size` (at least 1) characters: `out` receives exactly what is
// written there, and the count is answered.

// A text cut to size - 1 characters and terminated; answers the characters copied.
DWORD CopyText(std::u16string_view text, std::u16string& out, DWORD size) {
  const size_t n = std::min<size_t>(text.size(), size - 1);
  out.assign(text.substr(0, n));
  out += u'\0';
  return static_cast<DWORD>(n);
}

// Terminated texts followed by one more terminator. When that does not fit (an exact fit
// included), the list is cut to size - 2 characters, ends in two terminators and answers size - 2.
DWORD CopyList(const std::vector<std::u16string>& items, std::u16string& out, DWORD size) {
  std::u16string list;
  for (const std::u16string& item : items) {
    list += item;
    list += u'\0';
  }
  if (list.size() + 1 < size) {
    out = list;
    out += u'\0';
    if (list.empty() && size > 1)
      out += u'\0';
    return static_cast<DWORD>(list.size());
  }
  if (size < 2) {
    out.assign(1, u'\0');
    return 0;
  }
  out.assign(list, 0, size - 2);
  out.append(2, u'\0');
  return size - 2;
}

DWORD Deliver(const std::u16string& written, DWORD count, LPWSTR out) {
  std::copy(written.begin(), written.end(), out);
  return count;
}

// A value in matching single or double quotes is handed out without them.
std::u16string_view Unquote(std::u16string_view v) {
  if (v.size() >= 2 && (v[0] == u'"' || v[0] == u'\'') && v.back() == v[0])
    return v.substr(1, v.size() - 2);
  return v;
}

// Windows parses a leading sign and decimal digits, wrapping like a 32-bit counter.
UINT ParseInt(std::u16string_view v) {
  size_t i = 0;
  bool negative = false;
  if (i < v.size() && (v[i] == u'-' || v[i] == u'+'))
    negative = v[i++] == u'-';
  UINT value = 0;
  for (; i < v.size() && v[i] >= u'0' && v[i] <= u'9'; ++i)
    value = value * 10u + static_cast<UINT>(v[i] - u'0');
  return negative ? 0u - value : value;
}

const ini::Line* FindValue(const ini::Profile& profile, LPCWSTR app, LPCWSTR key) {
  const ini::Section* s = ini::FindSection(profile, View(app));
  const ini::Line* line = s ? ini::FindKey(*s, View(key)) : nullptr;
  return line && line->value ? line : nullptr;
}

// GetPrivateProfileString into a buffer of nSize (at least 1) characters: `written` receives
// what goes there.
DWORD ProfileString(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault, DWORD nSize, LPCWSTR lpFileName,
                    std::u16string& written) {
  // Windows drops the default's trailing blanks.
  std::u16string_view fallback = View(lpDefault);
  while (!fallback.empty() && fallback.back() == u' ')
    fallback.remove_suffix(1);

  const std::shared_ptr<const ini::Profile> profile = Read(lpFileName);
  if (profile) {
    if (!lpAppName)
      return CopyList(ini::SectionNames(*profile), written, nSize);
    if (!lpKeyName) {
      const ini::Section* s = ini::FindSection(*profile, View(lpAppName));
      const std::vector<std::u16string> keys = s ? ini::KeyNames(*s) : std::vector<std::u16string>();
      if (!keys.empty())
        return CopyList(keys, written, nSize);
    } else if (const ini::Line* line = FindValue(*profile, lpAppName, lpKeyName)) {
      return CopyText(Unquote(*line->value), written, nSize);
    }
  }
  SetLastError(ERROR_FILE_NOT_FOUND);
  return CopyText(fallback, written, nSize);
}

} // namespace
} // namespace kywin::detail

namespace kywin {

void ForgetParsedFiles() {
  std::lock_guard lock(detail::gParsedMutex);
  detail::gParsed.reset();
}

} // namespace kywin

using namespace kywin::detail;
namespace ini = kywin::ini;

extern "C" {

UINT WINAPI GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName) {
  const std::shared_ptr<const ini::Profile> profile = Read(lpFileName);
  const ini::Line* line = profile && lpAppName && lpKeyName ? FindValue(*profile, lpAppName, lpKeyName) : nullptr;
  if (!line) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return static_cast<UINT>(nDefault);
  }
  return ParseInt(Unquote(*line->value));
}

DWORD WINAPI GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault, LPWSTR lpReturnedString,
                                      DWORD nSize, LPCWSTR lpFileName) {
  if (!lpReturnedString || nSize == 0)
    return 0;
  std::u16string written;
  const DWORD n = ProfileString(lpAppName, lpKeyName, lpDefault, nSize, lpFileName, written);
  return Deliver(written, n, lpReturnedString);
}

DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                                      DWORD nSize, LPCSTR lpFileName) {
  if (!lpReturnedString || nSize == 0)
    return 0;
  std::u16string written;
  const DWORD n = ProfileString(AnsiArg(lpAppName).get(), AnsiArg(lpKeyName).get(), AnsiArg(lpDefault).get(), nSize,
                                AnsiArg(lpFileName).get(), written);
  // The ANSI code pages are single-byte: a character is a byte, except that a surrogate pair
  // becomes one default character. Past what the wide text fills, the buffer is cleared.
  const std::string narrow = FromWide(CP_ACP, written);
  std::memcpy(lpReturnedString, narrow.data(), narrow.size());
  std::memset(lpReturnedString + narrow.size(), 0, nSize - narrow.size());
  return static_cast<DWORD>(FromWide(CP_ACP, std::u16string_view(written).substr(0, n)).size());
}

DWORD WINAPI GetPrivateProfileSectionW(LPCWSTR lpAppName, LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName) {
  if (!lpReturnedString || nSize == 0)
    return 0;
  const std::shared_ptr<const ini::Profile> profile = Read(lpFileName);
  const ini::Section* s = profile && lpAppName ? ini::FindSection(*profile, View(lpAppName)) : nullptr;
  if (!s)
    SetLastError(ERROR_FILE_NOT_FOUND);
  std::u16string written;
  const DWORD n = CopyList(s ? ini::SectionLines(*s) : std::vector<std::u16string>(), written, nSize);
  return Deliver(written, n, lpReturnedString);
}

BOOL WINAPI WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString, LPCWSTR lpFileName) {
  if (!lpAppName || !lpFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A new file is written in the ANSI code page, as Windows does.
  const ProfileTurn turn(PosixPath(View(lpFileName)));
  const std::shared_ptr<const ini::Profile> read = Read(lpFileName);
  ini::Profile profile = read ? *read : ini::Profile{};
  bool changed;
  if (!lpKeyName)
    changed = ini::DeleteSection(profile, View(lpAppName));
  else if (!lpString)
    changed = ini::DeleteKey(profile, View(lpAppName), View(lpKeyName));
  else
    changed = ini::SetValue(profile, View(lpAppName), View(lpKeyName), View(lpString));
  return changed ? Write(lpFileName, profile) : TRUE;
}

BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName) {
  return WritePrivateProfileStringW(AnsiArg(lpAppName).get(), AnsiArg(lpKeyName).get(), AnsiArg(lpString).get(),
                                    AnsiArg(lpFileName).get());
}

} // extern "C"
