// The machine's registry: the file registry.reg of the machine folder in the .reg export format,
// read at every call so that a child process and its parent see one registry.
#include "internal.h"
#include "machine.h"

#include <kywin/machine.h>
#include <kywin/wholefile.h>
#include <kywin/winsys.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace kywin::detail {
namespace {

// Answers the Reg* calls from a text file: opening or creating a key turns a handle and subkey
// into one full path, and lookups parse the file into a list of keys and search it. A change is
// made in that list, which is then written back entire, so only open handles live in memory
// between calls. A handle is a heap OpenKey holding the path after the 32-bit view was applied,
// and reading or setting a value uses that path as it stands. ParseRegistryFile and
// FormatRegistryFile are a pair: what the second writes, the first must read back with the same
// types and bytes.
constexpr char16_t kHeader[] = u"Windows Registry Editor Version 5.00";
constexpr size_t kMaxLine = 1u << 20; // a joined value line longer than this is refused

// Either name is accepted on input, but only the long one is stored, so paths can be compared as
// text.
struct Root {
  uintptr_t handle;
  const char16_t* name;
  const char16_t* shortName;
};
constexpr Root kRoots[] = {{0x80000000u, u"HKEY_CLASSES_ROOT", u"HKCR"},
                           {0x80000001u, u"HKEY_CURRENT_USER", u"HKCU"},
                           {0x80000002u, u"HKEY_LOCAL_MACHINE", u"HKLM"},
                           {0x80000003u, u"HKEY_USERS", u"HKU"},
                           {0x80000005u, u"HKEY_CURRENT_CONFIG", u"HKCC"}};

// A key opened by RegOpenKeyExW / RegCreateKeyExW: its full path in the file's form.
struct OpenKey {
  // Marks a live handle for KeyOf; RegCloseKey clears it before the delete.
  uint32_t magic = 0x4B455921;
  std::u16string path;
};

// Strips a carriage return at the end only, since lines are cut at the line feed and keep the one
// before it.
std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && (s.front() == u' ' || s.front() == u'\t'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == u' ' || s.back() == u'\t' || s.back() == u'\r'))
    s.remove_suffix(1);
  return s;
}

// The root's long name for a path's first part, or nullptr.
const Root* RootOf(std::u16string_view first) {
  for (const Root& r : kRoots)
    if (EqualNoCase(first, r.name) || EqualNoCase(first, r.shortName))
      return &r;
  return nullptr;
}

// A path with its root in the long form and no empty parts; empty when the root is unknown.
std::u16string Normalise(std::u16string_view path) {
  std::u16string out;
  bool first = true;
  while (!path.empty()) {
    const size_t slash = path.find(u'\\');
    const std::u16string_view part = path.substr(0, slash);
    // Without a further backslash the rest is consumed whole; slash + 1 would wrap to 0 for npos
    // and the loop would not end.
    path.remove_prefix(slash == std::u16string_view::npos ? path.size() : slash + 1);
    if (part.empty())
      continue;
    if (first) {
      const Root* root = RootOf(part);
      if (!root)
        return {};
      out = root->name;
      first = false;
    } else {
      out += u'\\';
      out += part;
    }
  }
  return out;
}

// True for the key itself and anything below it. The character after the prefix must be a
// backslash, so HKEY_USERS\AB is not under HKEY_USERS\A.
bool IsUnder(std::u16string_view path, std::u16string_view key) {
  return path.size() >= key.size() && EqualNoCase(path.substr(0, key.size()), key) &&
         (path.size() == key.size() || path[key.size()] == u'\\');
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9')
    return c - u'0';
  if (c >= u'a' && c <= u'f')
    return c - u'a' + 10;
  if (c >= u'A' && c <= u'F')
    return c - u'A' + 10;
  return -1;
}

// A quoted text at the start of s with \\ and \" escapes; s moves past it.
bool ReadQuoted(std::u16string_view& s, std::u16string& out) {
  if (s.empty() || s[0] != u'"')
    return false;
  out.clear();
  for (size_t i = 1; i < s.size(); ++i) {
    if (s[i] == u'\\' && i + 1 < s.size()) {
      // Whatever follows a backslash is taken literally, so an escaped quote does not end the
      // text.
      out += s[++i];
    } else if (s[i] == u'"') {
      s.remove_prefix(i + 1);
      return true;
    } else {
      out += s[i];
    }
  }
  return false;
}

// Stores UTF-16 low byte first and adds the two-byte terminator: "A" becomes 41 00 00 00, and an
// empty text still has two bytes. PlainText undoes this.
void AppendText(std::vector<BYTE>& data, std::u16string_view text) {
  for (char16_t c : text) {
    data.push_back(static_cast<BYTE>(c & 0xFF));
    data.push_back(static_cast<BYTE>(c >> 8));
  }
  data.push_back(0);
  data.push_back(0);
}

// Reads what follows the '=' sign. A lone "-" sets remove and leaves value's type and data alone;
// a false answer may leave value partly filled, so the caller must drop it.
bool ReadValue(std::u16string_view s, RegistryValue& value, bool& remove) {
  remove = false;
  s = Trim(s);
  if (s == u"-") {
    remove = true;
    return true;
  }
  if (!s.empty() && s[0] == u'"') {
    std::u16string text;
    // Anything but blanks after the closing quote makes the line invalid.
    if (!ReadQuoted(s, text) || !Trim(s).empty())
      return false;
    value.type = REG_SZ;
    value.data.clear();
    AppendText(value.data, text);
    return true;
  }
  if (s.substr(0, 6) == u"dword:") {
    s.remove_prefix(6);
    // At most eight digits, so the shifts below cannot lose bits of a DWORD.
    if (s.empty() || s.size() > 8)
      return false;
    DWORD n = 0;
    for (char16_t c : s) {
      const int d = HexDigit(c);
      if (d < 0)
        return false;
      n = n << 4 | static_cast<DWORD>(d);
    }
    value.type = REG_DWORD;
    // Stored low byte first, as a DWORD lies in memory: "dword:1f" gives 1F 00 00 00.
    value.data = {static_cast<BYTE>(n), static_cast<BYTE>(n >> 8), static_cast<BYTE>(n >> 16),
                  static_cast<BYTE>(n >> 24)};
    return true;
  }
  if (s.substr(0, 3) != u"hex")
    return false;
  s.remove_prefix(3);
  DWORD type = REG_BINARY;
  if (!s.empty() && s[0] == u'(') {
    const size_t close = s.find(u')');
    // The digits lie between index 1 and close, so close == 1 is an empty "()" and close > 9 is
    // more than the eight digits a DWORD holds. "hex(2):" has close 2 and type 2.
    if (close == std::u16string_view::npos || close == 1 || close > 9)
      return false;
    type = 0;
    for (char16_t c : s.substr(1, close - 1)) {
      const int d = HexDigit(c);
      if (d < 0)
        return false;
      type = type << 4 | static_cast<DWORD>(d);
    }
    s.remove_prefix(close + 1);
  }
  if (s.empty() || s[0] != u':')
    return false;
  s.remove_prefix(1);
  value.type = type;
  value.data.clear();
  // No bytes at all is valid and gives empty data. A comma may also be the last character, because
  // the loop simply ends when nothing follows it.
  while (!(s = Trim(s)).empty()) {
    if (s.size() < 2 || HexDigit(s[0]) < 0 || HexDigit(s[1]) < 0)
      return false;
    value.data.push_back(static_cast<BYTE>(HexDigit(s[0]) << 4 | HexDigit(s[1])));
    s.remove_prefix(2);
    s = Trim(s);
    if (!s.empty()) {
      if (s[0] != u',')
        return false;
      s.remove_prefix(1);
    }
  }
  return true;
}

// Puts a backslash before backslashes and quotes, the reverse of ReadQuoted.
std::u16string Quote(std::u16string_view text) {
  std::u16string out = u"\"";
  for (char16_t c : text) {
    if (c == u'\\' || c == u'"')
      out += u'\\';
    out += c;
  }
  return out + u"\"";
}

// A REG_SZ value written as a quoted text reads back the same only when it is whole UTF-16
// with one terminator at its end and no line break.
bool PlainText(const RegistryValue& v, std::u16string& text) {
  if (v.type != REG_SZ || v.data.size() < 2 || v.data.size() % 2)
    return false;
  text.clear();
  // Joins byte pairs low byte first. The size check above leaves at least one character, which
  // back() needs.
  for (size_t i = 0; i + 1 < v.data.size(); i += 2)
    text += static_cast<char16_t>(v.data[i] | v.data[i + 1] << 8);
  if (text.back() != u'\0')
    return false;
  text.pop_back();
  // The length 3 is given because the list starts with a NUL, which would otherwise end it at
  // once. A text with an inner NUL or line break is refused here and gets written as hex(1)
  // instead.
  return text.find_first_of(std::u16string_view(u"\0\r\n", 3)) == std::u16string::npos;
}

std::vector<RegistryKey> ReadRegistry() {
  std::string bytes;
  ReadMachineFile("registry.reg", kMachineRegistryMost, bytes);
  return ParseRegistryFile(bytes).keys;
}

// Written whole: a full disk or a death midway leaves the earlier registry, never a part of one.
// ERROR_SUCCESS or the Windows error of the failed write.
LONG WriteRegistry(const std::vector<RegistryKey>& keys) {
  if (!WriteMachineFile("registry.reg", FormatRegistryFile(keys)))
    return static_cast<LONG>(GetLastError());
  return ERROR_SUCCESS;
}

// The key as this program sees it: a 32-bit program reads HKLM\SOFTWARE\X at
// HKLM\SOFTWARE\WOW6432Node\X, unless it asks for the 64-bit view.
std::u16string View32(const std::u16string& path, REGSAM sam) {
  const bool program64 = GetMachineFacts().program64;
  // An explicit 32-bit flag wins even when the 64-bit flag is set too; with neither, the program's
  // own width decides.
  const bool want32 = (sam & KEY_WOW64_32KEY) || (!program64 && !(sam & KEY_WOW64_64KEY));
  const std::u16string software = u"HKEY_LOCAL_MACHINE\\SOFTWARE";
  // The SOFTWARE key itself is not redirected, and leaving early for it also keeps the substr
  // below within the path.
  if (!want32 || !IsUnder(path, software) || path.size() == software.size())
    return path;
  const std::u16string rest = path.substr(software.size() + 1);
  // A path already redirected stays as it is. Subkeys opened through a redirected handle come here
  // with WOW6432Node in their path and must not get it twice.
  if (IsUnder(rest, u"WOW6432Node"))
    return path;
  return software + u"\\WOW6432Node\\" + rest;
}

// Root handles fit in 32 bits, so only a larger value is taken as a pointer and has its magic
// read. Roots, null and closed marks give nullptr.
OpenKey* KeyOf(HKEY key) {
  auto* k = reinterpret_cast<OpenKey*>(key);
  return k && reinterpret_cast<uintptr_t>(key) > 0xFFFFFFFFu && k->magic == 0x4B455921 ? k : nullptr;
}

// The full path of a subkey of an open key or a root.
std::u16string FullPath(HKEY key, LPCWSTR subKey) {
  std::u16string base;
  if (OpenKey* open = KeyOf(key)) {
    base = open->path;
  } else {
    for (const Root& r : kRoots)
      if (reinterpret_cast<uintptr_t>(key) == r.handle)
        base = r.name;
  }
  if (base.empty())
    return {};
  const std::u16string_view sub = View(subKey);
  return sub.empty() ? base : Normalise(base + u"\\" + std::u16string(sub));
}

} // namespace
} // namespace kywin::detail

namespace kywin {

using namespace detail;

RegistryParse ParseRegistryFile(std::string_view bytes) {
  RegistryParse result;
  std::u16string text;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    // FF FE marks UTF-16 with the low byte first; an odd byte at the end is ignored. Other input
    // is read as UTF-8, with or without its own mark.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
      text +=
          static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
  } else {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
      bytes.remove_prefix(3);
    text = Utf8ToUtf16(bytes);
  }
  std::u16string_view rest(text);
  size_t lineNo = 0;
  bool header = false;
  RegistryKey* current = nullptr;
  // Returns a copy of the result with the keys read so far and the error set. For a joined line
  // the number is that of its last physical line.
  auto fail = [&result, &lineNo](const char* why) {
    result.error = "registry.reg line " + std::to_string(lineNo) + ": " + why;
    return result;
  };
  while (!rest.empty()) {
    // One logical line: a value line ending in '\' goes on in the next.
    std::u16string line;
    for (;;) {
      ++lineNo;
      const size_t end = rest.find(u'\n');
      std::u16string_view part = rest.substr(0, end);
      rest.remove_prefix(end == std::u16string_view::npos ? rest.size() : end + 1);
      part = Trim(part);
      // Tested before appending, so the joined line cannot grow past the limit.
      if (line.size() + part.size() > kMaxLine)
        return fail("line too long");
      // Only hex data is split over lines; a text value ends in its quote, a key in ']'.
      if (!part.empty() && part.back() == u'\\') {
        // Drops the backslash and joins directly: "hex:01,\" followed by "  02" becomes
        // "hex:01,02".
        line += part.substr(0, part.size() - 1);
        if (rest.empty())
          break;
        continue;
      }
      line += part;
      break;
    }
    const std::u16string_view l = Trim(line);
    if (l.empty() || l[0] == u';')
      continue;
    if (!header) {
      if (l != kHeader && l != u"REGEDIT4")
        return fail("not a registry file");
      header = true;
      continue;
    }
    if (l[0] == u'[') {
      if (l.back() != u']' || l.size() < 3)
        return fail("bad key line");
      const bool remove = l[1] == u'-';
      // Cuts off the brackets, and the minus of a removal: "[HKCU\A]" has 8 characters and keeps 6
      // from index 1, "[-HKCU\A]" has 9 and keeps 6 from index 2.
      const std::u16string path = Normalise(l.substr(remove ? 2 : 1, l.size() - (remove ? 3 : 2)));
      if (path.empty())
        return fail("unknown root key");
      // Cleared first because erasing or adding keys can move the elements it points to. After a
      // removal line it stays null, so a value there is refused until the next key line.
      current = nullptr;
      if (remove) {
        std::erase_if(result.keys, [&path](const RegistryKey& k) { return IsUnder(k.path, path); });
        continue;
      }
      // A key listed twice is merged into its first entry, so paths in the list stay unique.
      for (RegistryKey& k : result.keys)
        if (EqualNoCase(k.path, path))
          current = &k;
      if (!current) {
        result.keys.push_back({path, {}});
        current = &result.keys.back();
      }
      continue;
    }
    if (!current)
      return fail("value before any key");
    std::u16string_view s = l;
    RegistryValue value;
    // "@" stands for the key's default value, kept under an empty name.
    if (s[0] == u'@') {
      s.remove_prefix(1);
    } else if (!ReadQuoted(s, value.name)) {
      return fail("bad value name");
    }
    s = Trim(s);
    if (s.empty() || s[0] != u'=')
      return fail("no '=' after the value name");
    s.remove_prefix(1);
    bool remove = false;
    if (!ReadValue(s, value, remove))
      return fail("bad value data");
    // The last line for a name wins: an earlier value goes first, whether this line replaces it or
    // only removes it.
    std::erase_if(current->values, [&value](const RegistryValue& v) { return EqualNoCase(v.name, value.name); });
    if (!remove)
      current->values.push_back(std::move(value));
  }
  // Reached with text that held only blank or comment lines; a wholly empty file is an empty
  // registry without an error.
  if (!header && result.error.empty() && !text.empty())
    result.error = "registry.reg: no header line";
  return result;
}

std::string FormatRegistryFile(const std::vector<RegistryKey>& keys) {
  std::u16string text = std::u16string(kHeader) + u"\r\n";
  for (const RegistryKey& k : keys) {
    text += u"\r\n[" + k.path + u"]\r\n";
    for (const RegistryValue& v : k.values) {
      text += v.name.empty() ? std::u16string(u"@") : Quote(v.name);
      text += u"=";
      std::u16string plain;
      if (PlainText(v, plain)) {
        // Three forms, chosen by what reads back exactly: quoted text, dword for exactly four
        // bytes, hex for the rest. A REG_DWORD of another size therefore goes out as hex(4).
        text += Quote(plain);
      } else if (v.type == REG_DWORD && v.data.size() == 4) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "dword:%08x",
                      static_cast<unsigned>(v.data[0] | v.data[1] << 8 | v.data[2] << 16 | v.data[3] << 24));
        text += Utf8ToUtf16(hex);
      } else {
        char head[24];
        if (v.type == REG_BINARY)
          std::snprintf(head, sizeof head, "hex:");
        else
          std::snprintf(head, sizeof head, "hex(%x):", static_cast<unsigned>(v.type));
        text += Utf8ToUtf16(head);
        for (size_t i = 0; i < v.data.size(); ++i) {
          char b[4];
          // Room for a comma, two digits and the terminator; the first byte has no comma.
          std::snprintf(b, sizeof b, i ? ",%02x" : "%02x", v.data[i]);
          text += Utf8ToUtf16(b);
        }
      }
      text += u"\r\n";
    }
  }
  // Starts with the mark by which ParseRegistryFile recognises UTF-16.
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

} // namespace kywin

using namespace kywin::detail;

extern "C" {

LONG WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
  if (!phkResult)
    return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  const std::u16string path = FullPath(hKey, lpSubKey);
  if (path.empty())
    return ERROR_INVALID_HANDLE;
  const std::u16string seen = View32(path, samDesired);
  // A key also counts as present when only a deeper one is listed: with just [HKEY_USERS\A\B] in
  // the file, HKEY_USERS\A opens. The handle is freed by RegCloseKey.
  for (const kywin::RegistryKey& k : ReadRegistry())
    if (IsUnder(k.path, seen)) {
      *phkResult = reinterpret_cast<HKEY>(new OpenKey{0x4B455921, seen});
      return ERROR_SUCCESS;
    }
  return ERROR_FILE_NOT_FOUND;
}

LONG WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  OpenKey* key = KeyOf(hKey);
  if (!key)
    return ERROR_INVALID_HANDLE;
  if (lpData && !lpcbData)
    return ERROR_INVALID_PARAMETER;
  const std::u16string_view name = View(lpValueName);
  for (const kywin::RegistryKey& k : ReadRegistry()) {
    if (!EqualNoCase(k.path, key->path))
      continue;
    for (const kywin::RegistryValue& v : k.values) {
      if (!EqualNoCase(v.name, name))
        continue;
      if (lpType)
        *lpType = v.type;
      // The size is reported even when the data does not fit or is not asked for, so a caller can
      // ask first and then allocate. The text "abc" takes 8 bytes; with room for 4 the caller gets
      // 8 and ERROR_MORE_DATA, and the buffer is untouched.
      const DWORD size = static_cast<DWORD>(v.data.size());
      if (!lpcbData)
        return ERROR_SUCCESS;
      // Saved before the size overwrites it, since the same variable carries the buffer's room in
      // and the data's size out.
      const DWORD room = *lpcbData;
      *lpcbData = size;
      if (!lpData)
        return ERROR_SUCCESS;
      if (room < size)
        return ERROR_MORE_DATA;
      std::memcpy(lpData, v.data.data(), size);
      return ERROR_SUCCESS;
    }
  }
  return ERROR_FILE_NOT_FOUND;
}

LONG WINAPI RegCloseKey(HKEY hKey) {
  OpenKey* key = KeyOf(hKey);
  if (!key)
    return ERROR_INVALID_HANDLE;
  key->magic = 0;
  delete key;
  return ERROR_SUCCESS;
}

LONG WINAPI RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD, REGSAM samDesired, LPSECURITY_ATTRIBUTES,
                            PHKEY phkResult, LPDWORD lpdwDisposition) {
  if (!phkResult)
    return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  const std::u16string path = FullPath(hKey, lpSubKey);
  if (path.empty())
    return ERROR_INVALID_HANDLE;
  const std::u16string seen = View32(path, samDesired);
  std::vector<kywin::RegistryKey> keys = ReadRegistry();
  bool found = false;
  for (const kywin::RegistryKey& k : keys)
    found = found || EqualNoCase(k.path, seen);
  if (!found) {
    keys.push_back({seen, {}});
    // Written before the handle is made, so a failed write returns with a null result and nothing
    // to free.
    if (const LONG error = WriteRegistry(keys); error != ERROR_SUCCESS)
      return error;
  }
  if (lpdwDisposition)
    *lpdwDisposition = found ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
  *phkResult = reinterpret_cast<HKEY>(new OpenKey{0x4B455921, seen});
  return ERROR_SUCCESS;
}

LONG WINAPI RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
  OpenKey* key = KeyOf(hKey);
  if (!key)
    return ERROR_INVALID_HANDLE;
  if (!lpData && cbData)
    return ERROR_INVALID_PARAMETER;
  std::vector<kywin::RegistryKey> keys = ReadRegistry();
  kywin::RegistryKey* target = nullptr;
  for (kywin::RegistryKey& k : keys)
    if (EqualNoCase(k.path, key->path))
      target = &k;
  // The key may have gone from the file since it was opened; it is then added again under the
  // handle's path.
  if (!target) {
    keys.push_back({key->path, {}});
    // Taken after the push_back, which may move the list's elements.
    target = &keys.back();
  }
  const std::u16string name(View(lpValueName));
  // Removing the old value first keeps names unique within the key; the new one goes to the end,
  // with type and bytes stored as given.
  std::erase_if(target->values, [&name](const kywin::RegistryValue& v) { return EqualNoCase(v.name, name); });
  target->values.push_back({name, dwType, std::vector<BYTE>(lpData, lpData + cbData)});
  return WriteRegistry(keys);
}

} // extern "C"
