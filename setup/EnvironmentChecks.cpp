// The environment checks.
#include "EnvironmentChecks.h"

#include "ProductInfo.h"
#include "SettingsFile.h"
#include "SetupContext.h"
#include "SetupLog.h"
#include "Utilities.h"

namespace {

// Answers the questions setup asks about the machine before it installs. CheckWinVersion reads its
// limits from the settings file, turns them into numbers with ParseVersionNumbers, lets Windows
// compare them, and shows its own message on failure; the other checks just return an answer and
// leave the reporting to the caller. The UI level and log path come from the shared setup context,
// the platform and product code from the product info, so both must be filled before these
// functions run.
constexpr char16_t kMain[] = u"Main";

// A settings value split at "." into numbers, or nothing (logged) when it is not one.
bool ReadVersionValue(const char16_t* key, std::vector<DWORD>& numbers) {
  const std::u16string value = ReadIniString(kMain, key);
  std::vector<std::u16string> parts;
  SplitString(value, u'.', true, parts);
  if (ParseVersionNumbers(parts, numbers))
    return true;
  LogMessage(u"CheckWinVersion() failed. Invalid version '%s' in variable '%s'.\r\n", value.c_str(), key);
  return false;
}

// Shows the box at full UI only; at other levels the user sees nothing, and the false returned by
// CheckWinVersion is what stops the run.
void ShowVersionMessage(const std::u16string& text) {
  if (GetSetupContext().uiLevel != kUiLevelFull)
    return;
  MessageBoxW(nullptr, text.c_str(), LoadLocalizedString(IDS_INSTALLATION_ERROR).c_str(), MB_ICONERROR);
}

std::u16string LongLogPath() {
  const std::u16string& path = GetSetupContext().logPath;
  char16_t buffer[MAX_PATH + 1];
  // GetLongPathNameW returns 0 on failure and the size it needs when the buffer is too small. A
  // length of 0 or above MAX_PATH therefore means the buffer holds no usable path, and the stored
  // path is returned unchanged.
  const DWORD length = path.empty() ? 0 : GetLongPathNameW(path.c_str(), buffer, MAX_PATH + 1);
  return length > 0 && length <= MAX_PATH ? std::u16string(buffer, length) : path;
}

// Turns the two-character marks \r and \n of a settings text into real control characters, since
// an ini value cannot hold a line break. A backslash before another character, or at the end of
// the text, stays as it is.
std::u16string ReplaceLineMarks(std::u16string text) {
  for (size_t i = 0; (i = text.find(u'\\', i)) != std::u16string::npos;) {
    if (i + 1 < text.size() && (text[i + 1] == u'r' || text[i + 1] == u'n')) {
      text.replace(i, 2, text[i + 1] == u'r' ? u"\r" : u"\n");
      ++i;
    } else {
      ++i;
    }
  }
  return text;
}

} // namespace

bool ParseVersionNumbers(const std::vector<std::u16string>& parts, std::vector<DWORD>& numbers) {
  numbers.clear();
  for (const std::u16string& part : parts) {
    // An empty part has no digits to reject and counts as 0. On a false return, numbers still
    // holds the parts before the bad one, so callers must not use it then.
    unsigned long long value = 0;
    for (char16_t c : part) {
      if (c < u'0' || c > u'9')
        return false;
      value = value * 10 + static_cast<unsigned>(c - u'0');
      // Tested after each digit, so the 64-bit value cannot overflow however long the part is:
      // 4294967295 passes, 4294967296 is refused.
      if (value > 0xFFFFFFFFull)
        return false;
    }
    numbers.push_back(static_cast<DWORD>(value));
  }
  return true;
}

std::u16string WindowsDisplayName(DWORD major, DWORD minor, WORD servicePackMajor, WORD servicePackMinor) {
  struct Known {
    DWORD major, minor;
    const char16_t* name;
  };
  static constexpr Known known[] = {{5, 0, u"2000"}, {5, 1, u"XP"}, {5, 2, u"XP 64-Bit"}, {6, 0, u"Vista"},
                                    {6, 1, u"7"},    {6, 2, u"8"},  {6, 3, u"8.1"}};
  // Major version 10 is named whatever its minor number; the table below has no entry for 10 that
  // could replace the name.
  const char16_t* name = major == 10 ? u"10" : nullptr;
  for (const Known& k : known)
    if (k.major == major && k.minor == minor)
      name = k.name;
  // A pair outside the table is shown by number: 6 and 4 give 'Windows 6.4'. A service pack minor
  // number appears only along with a nonzero major one.
  std::u16string text = name ? FormatText(u"'Windows %s'", name) : FormatText(u"'Windows %u.%u'", major, minor);
  if (servicePackMajor != 0)
    text += servicePackMinor != 0
                ? FormatText(u" (Servi\u0441e Pack %u.%u)", unsigned{servicePackMajor}, unsigned{servicePackMinor})
                : FormatText(u" (Servi\u0441e Pack %u)", unsigned{servicePackMajor});
  return text;
}

bool CheckWinVersion() {
  // Without a minimum version there is nothing to check, and MinWinServicePack is not looked at
  // either.
  if (ReadIniString(kMain, u"MinWinVersion").empty())
    return true;
  std::vector<DWORD> version, servicePack;
  bool broken = !ReadVersionValue(u"MinWinVersion", version);
  // Missing parts count as 0, so "6" asks for 6.0. After a failed parse these numbers may be
  // partial, but the broken branch returns before they are used.
  const DWORD major = version.size() > 0 ? version[0] : 0, minor = version.size() > 1 ? version[1] : 0;
  WORD spMajor = 0, spMinor = 0;
  if (!ReadIniString(kMain, u"MinWinServicePack").empty()) {
    if (!ReadVersionValue(u"MinWinServicePack", servicePack)) {
      broken = true;
    } else {
      spMajor = servicePack.size() > 0 ? static_cast<WORD>(servicePack[0]) : 0;
      spMinor = servicePack.size() > 1 ? static_cast<WORD>(servicePack[1]) : 0;
    }
  }
  // An unreadable limit stops setup instead of being skipped. Both values are parsed first, so the
  // log names each bad one.
  if (broken) {
    const std::u16string text =
        LoadLocalizedString(IDS_INTERNAL_ERROR) + FormatLocalizedString(IDS_LOG_FILE, LongLogPath().c_str());
    ShowVersionMessage(text);
    return false;
  }
  OSVERSIONINFOEXW wanted{};
  wanted.dwOSVersionInfoSize = sizeof wanted;
  wanted.dwMajorVersion = major;
  wanted.dwMinorVersion = minor;
  wanted.wServicePackMajor = spMajor;
  wanted.wServicePackMinor = spMinor;
  ULONGLONG mask = 0;
  // Windows compares these fields in order of weight, going on to the next only when the higher
  // ones are equal. With 6.1 Service Pack 1 wanted, 6.2 without a service pack passes and 6.1
  // without one fails.
  mask = VerSetConditionMask(mask, VER_MAJORVERSION, VER_GREATER_EQUAL);
  mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
  mask = VerSetConditionMask(mask, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
  mask = VerSetConditionMask(mask, VER_SERVICEPACKMINOR, VER_GREATER_EQUAL);
  if (VerifyVersionInfoW(&wanted, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR | VER_SERVICEPACKMINOR,
                         mask))
    return true;
  // A message from the settings file replaces the built-in text entirely, including the Windows
  // name.
  const std::u16string message = ReadIniString(kMain, u"MinWinMessage");
  ShowVersionMessage(message.empty() ? FormatLocalizedString(IDS_WINDOWS_TOO_OLD,
                                                             WindowsDisplayName(major, minor, spMajor, spMinor).c_str())
                                     : ReplaceLineMarks(message));
  return false;
}

bool IsNativeX86() {
  SYSTEM_INFO info{};
  HMODULE kernel = LoadSystemLibrary(u"kernel32.dll");
  using NativeInfo = void(WINAPI*)(LPSYSTEM_INFO);
  // GetNativeSystemInfo reports the real processor even to a 32-bit process on 64-bit Windows,
  // where GetSystemInfo would report x86. The pointer is valid only while the library is loaded,
  // so the library is freed after the call.
  auto native = kernel ? reinterpret_cast<NativeInfo>(GetProcAddress(kernel, "GetNativeSystemInfo")) : nullptr;
  if (native)
    native(&info);
  else
    GetSystemInfo(&info);
  if (kernel)
    FreeLibrary(kernel);
  return info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_INTEL;
}

std::u16string GetPackagePlatform() {
  const std::u16string& text = GetProductInfo().templateText;
  const size_t semicolon = text.find(u';');
  // The platform stands before the first semicolon: "x64;1033" gives "x64". With no semicolon, or
  // nothing before it, the result is empty.
  if (semicolon == std::u16string::npos || semicolon == 0)
    return {};
  return text.substr(0, semicolon);
}

bool IsUserAdmin() {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID admins = nullptr;
  if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                &admins))
    return false;
  BOOL member = FALSE;
  HMODULE advapi = LoadSystemLibrary(u"advapi32.dll");
  using Check = BOOL(WINAPI*)(HANDLE, PSID, PBOOL);
  // The null token below makes the check use the caller's own token. Under User Account Control an
  // administrator who is not elevated gets FALSE, because the group is not enabled in the filtered
  // token.
  auto check = advapi ? reinterpret_cast<Check>(GetProcAddress(advapi, "CheckTokenMembership")) : nullptr;
  if (check && !check(nullptr, admins, &member))
    member = FALSE;
  if (advapi)
    FreeLibrary(advapi);
  FreeSid(admins);
  return member != FALSE;
}

bool AcquireSetupMutex(HANDLE& handle) {
  // The Global prefix makes the name visible across logon sessions, so a setup started by another
  // user is noticed too. The product code lets setups of different products run side by side.
  const std::u16string name = u"Global\\_QLSETUP_" + GetProductInfo().productCode;
  handle = CreateMutexW(nullptr, FALSE, name.c_str());
  // The existence of the name is the lock; the mutex is never owned. GetLastError must be read
  // right after CreateMutexW, as another call could change it. When the name already exists the
  // handle is still valid, and the caller has to close it in that case too.
  return !handle || GetLastError() == ERROR_ALREADY_EXISTS;
}

bool EnableShutdownPrivilege() {
  HMODULE advapi = LoadSystemLibrary(u"advapi32.dll");
  if (!advapi)
    return false;
  using OpenToken = BOOL(WINAPI*)(HANDLE, DWORD, PHANDLE);
  using LookUp = BOOL(WINAPI*)(LPCSTR, LPCSTR, PLUID);
  using Adjust = BOOL(WINAPI*)(HANDLE, BOOL, PTOKEN_PRIVILEGES, DWORD, PTOKEN_PRIVILEGES, LPDWORD);
  auto openToken = reinterpret_cast<OpenToken>(GetProcAddress(advapi, "OpenProcessToken"));
  auto lookUp = reinterpret_cast<LookUp>(GetProcAddress(advapi, "LookupPrivilegeValueA"));
  auto adjust = reinterpret_cast<Adjust>(GetProcAddress(advapi, "AdjustTokenPrivileges"));
  bool enabled = false;
  HANDLE token = nullptr;
  if (openToken && lookUp && adjust && openToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (lookUp(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid)) {
      adjust(token, FALSE, &privileges, 0, nullptr, nullptr);
      // AdjustTokenPrivileges reports success even when the token does not hold the privilege, so
      // only the last error tells whether it was really enabled.
      enabled = GetLastError() == ERROR_SUCCESS;
    }
    CloseHandle(token);
  }
  FreeLibrary(advapi);
  return enabled;
}
