// System facts of the machine (version, processor, user, rights), system message texts, locale
// code pages, character stepping and string-table resources.
#include "internal.h"
#include "machine.h"

#include <kywin/machine.h>
#include <kywin/winsys.h>

#include <unicode/ubrk.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace kywin::detail {

// The token calls below share this pair: OpenProcessToken hands out what NewTokenHandle returns,
// while CheckTokenMembership and AdjustTokenPrivileges turn away a handle that IsTokenHandle does
// not accept.
bool IsTokenHandle(HANDLE handle);
HANDLE NewTokenHandle();

namespace {

// Sets the last error and passes the value through, so a failing branch is a single return
// statement. The result type comes from the value given.
template <class T> T FailWith(DWORD error, T value) {
  SetLastError(error);
  return value;
}

// The English system texts of the codes the setup program and the file writers meet.
struct SystemText {
  DWORD code;
  const char16_t* text;
};
// The rows are not sorted by code (1300 follows 1813), so a lookup has to scan them. The texts
// carry no line break, because FormatMessageW appends it, and the %1 in code 193 comes out as
// written since no inserts are filled in.
constexpr SystemText kSystemTexts[] = {
    {0, u"The operation completed successfully."},
    {1, u"Incorrect function."},
    {2, u"The system cannot find the file specified."},
    {3, u"The system cannot find the path specified."},
    {5, u"Access is denied."},
    {6, u"The handle is invalid."},
    {8, u"Not enough memory resources are available to process this command."},
    {17, u"The system cannot move the file to a different disk drive."},
    {32, u"The process cannot access the file because it is being used by another process."},
    {80, u"The file exists."},
    {87, u"The parameter is incorrect."},
    {112, u"There is not enough space on the disk."},
    {122, u"The data area passed to a system call is too small."},
    {123, u"The filename, directory name, or volume label syntax is incorrect."},
    {126, u"The specified module could not be found."},
    {127, u"The specified procedure could not be found."},
    {183, u"Cannot create a file when that file already exists."},
    {193, u"%1 is not a valid Win32 application."},
    {206, u"The filename or extension is too long."},
    {233, u"No process is on the other end of the pipe."},
    {1176, u"The replacement file could not be renamed."},
    {1223, u"The operation was canceled by the user."},
    {1629, u"The data supplied is of the wrong type."},
    {1812, u"The specified image file did not contain a resource section."},
    {1813, u"The specified resource type cannot be found in the image file."},
    {1300, u"Not all privileges or groups referenced are assigned to the caller."},
    {1602, u"User cancelled installation."},
    {1603, u"Fatal error during installation."},
    {1618, u"Another installation is already in progress. Complete that installation before proceeding with this "
           u"install."},
    {1619, u"This installation package could not be opened. Verify that the package exists and that you can access "
           u"it, or contact the application vendor to verify that this is a valid Windows Installer package."},
    {1638, u"Another version of this product is already installed. Installation of this version cannot continue. "
           u"To configure or remove the existing version of this product, use Add/Remove Programs on the Control "
           u"Panel."},
    {1920, u"The file cannot be accessed by the system."},
    {3010, u"The requested operation is successful. Changes will not be effective until the system is rebooted."},
};

// Default ANSI code pages of the locales the stand-in knows.
struct LocaleCodePage {
  LCID locale;
  UINT codePage;
};
// Keyed by the low 16 bits of a locale id and not in order, so it is scanned. A locale without a
// row makes GetLocaleInfoW fail.
constexpr LocaleCodePage kLocaleCodePages[] = {
    {1025, 1256}, {1026, 1251}, {1028, 950},  {1029, 1250}, {1031, 1252}, {1032, 1253}, {1033, 1252},
    {1036, 1252}, {1037, 1255}, {1038, 1250}, {1040, 1252}, {1041, 932},  {1042, 949},  {1045, 1250},
    {1049, 1251}, {1055, 1254}, {1058, 1251}, {1059, 1251}, {1061, 1257}, {1062, 1257}, {1063, 1257},
    {1054, 874},  {1066, 1258}, {2052, 936},  {2057, 1252}, {3082, 1252},
};

// The supportedOS ids a manifest names for Windows 8.1 and 10.
constexpr const char* kWindows81 = "{1f676c76-80e1-4239-95bb-83d0f6d0da78}";
constexpr const char* kWindows10 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}";

// A plain substring search through a lowered copy of the manifest. Only the manifest is lowered,
// so the id passed in must already be in lower case. A program without a manifest names nothing.
bool ManifestNames(const char* manifest, const char* id) {
  if (!manifest)
    return false;
  std::string text(manifest);
  std::transform(text.begin(), text.end(), text.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
  return text.find(id) != std::string::npos;
}

// The version a program is shown: Windows 8.1 and later show 6.2 to a program whose manifest
// does not name them.
void ShownVersion(const MachineFacts& f, DWORD& major, DWORD& minor, WORD& spMajor, WORD& spMinor) {
  major = f.majorVersion;
  minor = f.minorVersion;
  spMajor = f.servicePackMajor;
  spMinor = f.servicePackMinor;
  // 6.3 is the first version that gets hidden. A machine at 6.1 or 6.2 leaves here with its own
  // numbers and service pack.
  const bool newer = major > 6 || (major == 6 && minor >= 3);
  if (!newer)
    return;
  const char* manifest = static_cast<const char*>(ModuleTable(nullptr, "KyWinManifest"));
  // On a 10.0 machine, naming Windows 10 shows 10.0, naming only 8.1 shows 6.3, and naming neither
  // shows 6.2. On a 6.3 machine the Windows 10 id has no effect; only the 8.1 id keeps 6.3.
  if (major >= 10 && ManifestNames(manifest, kWindows10))
    return;
  if (ManifestNames(manifest, kWindows81)) {
    major = 6;
    minor = 3;
  } else {
    major = 6;
    minor = 2;
  }
  // The service pack read above belongs to the machine's real version, so it must not be paired
  // with the replaced numbers.
  spMajor = spMinor = 0;
}

// A condition of 0, which ConditionOf returns for a type that was given none, lands in the default
// and fails the comparison.
bool Compare(ULONGLONG actual, ULONGLONG wanted, BYTE condition) {
  switch (condition) {
  case VER_EQUAL: return actual == wanted;
  case VER_GREATER: return actual > wanted;
  case VER_GREATER_EQUAL: return actual >= wanted;
  case VER_LESS: return actual < wanted;
  case VER_LESS_EQUAL: return actual <= wanted;
  default: return false;
  }
}

// Reads back what VerSetConditionMask packed: bit n of the type mask owns the three bits starting
// at n * 3. The type must be exactly one of the low eight bits, otherwise the result is 0. Both
// functions must keep the same layout.
BYTE ConditionOf(ULONGLONG mask, DWORD type) {
  for (int bit = 0; bit < 8; ++bit)
    if (type == (1u << bit))
      return static_cast<BYTE>((mask >> (bit * 3)) & 7);
  return 0;
}

// What a PSID from AllocateAndInitializeSid points to. Only the first count entries of sub are
// meaningful, and count is at most 8.
struct Sid {
  SID_IDENTIFIER_AUTHORITY authority;
  BYTE count;
  DWORD sub[8];
};

struct PrivilegeName {
  DWORD luid;
  const char* name;
};
// LookupPrivilegeValueA goes from name to number here and AdjustTokenPrivileges goes back from
// number to name, so the numbers must be unique.
constexpr PrivilegeName kPrivileges[] = {
    {17, "SeBackupPrivilege"}, {18, "SeRestorePrivilege"}, {19, "SeShutdownPrivilege"}, {20, "SeDebugPrivilege"}};

// String-table blocks built from the module's table, kept while the process runs (Windows
// resources stay put while their module is loaded).
// Laid out as the other resources of the layer (dialog.cpp): what LoadResource hands out, and
// its size in bytes, come first.
struct Block {
  const void* data = nullptr;
  DWORD size = 0;
  // Owns the characters that data points to. It must not grow once data is set, because a
  // reallocation would leave data dangling.
  std::vector<char16_t> text;
};
// Guards gBlocks. FindResourceExW holds it from lookup to insertion, so two threads asking for the
// same block get one Block.
std::mutex gBlockMutex;
// The key is table address, block id and language; the address keeps equal block ids of different
// modules apart. Entries are not erased, because callers hold the Block's address as their HRSRC.
std::map<std::tuple<const void*, WORD, WORD>, std::unique_ptr<Block>> gBlocks;

// One iterator per thread, since setting its text changes its state. It is opened on first use and
// then reused.
thread_local UBreakIterator* tCharacters = nullptr;

// Grapheme boundaries are local, so a window around the position is enough; a cluster longer
// than the window is stepped by the window.
constexpr size_t kWindow = 256;

// Points this thread's iterator at the given text. ICU does not copy the text, so it must stay
// valid while the iterator is in use, and the next call on the same thread redirects the iterator.
// Null means ICU failed; the callers then step by one code unit.
UBreakIterator* Characters(const char16_t* text, int32_t length) {
  UErrorCode err = U_ZERO_ERROR;
  if (!tCharacters)
    tCharacters = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &err);
  if (!tCharacters)
    return nullptr;
  err = U_ZERO_ERROR;
  ubrk_setText(tCharacters, reinterpret_cast<const UChar*>(text), length, &err);
  return U_SUCCESS(err) ? tCharacters : nullptr;
}

bool IsLead(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
bool IsTrail(char16_t c) { return c >= 0xDC00 && c < 0xE000; }

} // namespace
} // namespace kywin::detail

using namespace kywin::detail;

extern "C" {

// Looks up system texts only; the source, language and arguments are ignored. The count returned
// leaves out the terminator, and 0 means failure with the last error set.
DWORD WINAPI FormatMessageW(DWORD dwFlags, LPCVOID, DWORD dwMessageId, DWORD, LPWSTR lpBuffer, DWORD nSize, va_list*) {
  if (!(dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) || !lpBuffer)
    return FailWith(ERROR_INVALID_PARAMETER, 0u);
  const char16_t* found = nullptr;
  for (const SystemText& t : kSystemTexts)
    if (t.code == dwMessageId)
      found = t.text;
  if (!found)
    return FailWith(ERROR_MR_MID_NOT_FOUND, 0u);
  const std::u16string text = std::u16string(found) + u"\r\n";
  // In this mode nSize is not consulted. The memory comes from malloc and belongs to the caller,
  // who gives it back through LocalFree; the two must keep using the same allocator.
  if (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    auto* memory = static_cast<char16_t*>(std::malloc((text.size() + 1) * sizeof(char16_t)));
    if (!memory)
      return FailWith(ERROR_NOT_ENOUGH_MEMORY, 0u);
    std::copy(text.begin(), text.end(), memory);
    memory[text.size()] = u'\0';
    std::memcpy(lpBuffer, &memory, sizeof memory); // the buffer argument holds a pointer
    return static_cast<DWORD>(text.size());
  }
  // Room for the terminator is required too: "Access is denied." has 17 characters, 19 with the
  // line break, so nSize must be at least 20 and the call returns 19.
  if (text.size() + 1 > nSize)
    return FailWith(ERROR_INSUFFICIENT_BUFFER, 0u);
  std::copy(text.begin(), text.end(), lpBuffer);
  lpBuffer[text.size()] = u'\0';
  return static_cast<DWORD>(text.size());
}

// Pairs with the malloc in FormatMessageW. Null is accepted, as free ignores it, and the null
// result is how Windows reports success.
HLOCAL WINAPI LocalFree(HLOCAL hMem) {
  std::free(hMem);
  return nullptr;
}

LANGID WINAPI GetUserDefaultLangID() { return kywin::GetMachineFacts().userLanguage; }

int WINAPI GetLocaleInfoW(LCID Locale, UINT LCType, LPWSTR lpLCData, int cchData) {
  // The two default ids stand for the user's language, whose id serves directly as the locale.
  if (Locale == LOCALE_USER_DEFAULT || Locale == LOCALE_SYSTEM_DEFAULT)
    Locale = GetUserDefaultLangID();
  // The code page is the one fact served, either as text or, with LOCALE_RETURN_NUMBER, as a
  // number; the flag is masked off before comparing.
  if ((LCType & ~LOCALE_RETURN_NUMBER) != LOCALE_IDEFAULTANSICODEPAGE || cchData < 0)
    return FailWith(ERROR_INVALID_FLAGS, 0);
  UINT codePage = 0;
  // The mask drops the sort bits above the language id, so a locale with a special sort order
  // finds the row of its language.
  for (const LocaleCodePage& l : kLocaleCodePages)
    if (l.locale == (Locale & 0xFFFF))
      codePage = l.codePage;
  if (!codePage)
    return FailWith(ERROR_INVALID_PARAMETER, 0);
  // The buffer size is counted in 16-bit characters, so a DWORD takes 2 of them. A size of 0 only
  // asks how much is needed.
  if (LCType & LOCALE_RETURN_NUMBER) {
    if (cchData == 0)
      return 2;
    if (cchData < 2 || !lpLCData)
      return FailWith(ERROR_INSUFFICIENT_BUFFER, 0);
    const DWORD value = codePage;
    // Copied bytewise because a character buffer need not be aligned for a DWORD.
    std::memcpy(lpLCData, &value, sizeof value);
    return 2;
  }
  const std::u16string text = Utf8ToUtf16(std::to_string(codePage));
  // The text form counts its terminator, unlike FormatMessageW: code page 1252 gives "1252" and
  // returns 5.
  if (cchData == 0)
    return static_cast<int>(text.size() + 1);
  if (static_cast<size_t>(cchData) < text.size() + 1 || !lpLCData)
    return FailWith(ERROR_INSUFFICIENT_BUFFER, 0);
  std::copy(text.begin(), text.end(), lpLCData);
  lpLCData[text.size()] = u'\0';
  return static_cast<int>(text.size() + 1);
}

// Steps over one user-visible character, not one code unit: from an "e" followed by a combining
// accent it moves 2 units. At the terminator it returns the same pointer, so a loop has to test
// for the end itself.
LPWSTR WINAPI CharNextW(LPCWSTR lpsz) {
  if (!lpsz || !*lpsz)
    return const_cast<LPWSTR>(lpsz);
  size_t length = 0;
  while (length < kWindow && lpsz[length])
    ++length;
  // If the window ends between the halves of a surrogate pair, the trail unit is taken in as well,
  // so the pair is not cut. Reading one past the window is within the string, as the unit before
  // it is not the terminator.
  if (length == kWindow && IsLead(lpsz[length - 1]) && IsTrail(lpsz[length]))
    ++length;
  UBreakIterator* it = Characters(lpsz, static_cast<int32_t>(length));
  int32_t next = it ? ubrk_following(it, 0) : 1;
  // Without a usable boundary the step covers the whole window, so the caller still moves forward.
  if (next <= 0 || next == UBRK_DONE)
    next = static_cast<int32_t>(length);
  return const_cast<LPWSTR>(lpsz + next);
}

// The mirror of CharNextW: it looks at up to kWindow units before the current position and returns
// the last boundary there. At or before the start it returns the start, so it does not step out of
// the string.
LPWSTR WINAPI CharPrevW(LPCWSTR lpszStart, LPCWSTR lpszCurrent) {
  if (!lpszStart || !lpszCurrent || lpszCurrent <= lpszStart)
    return const_cast<LPWSTR>(lpszStart);
  const size_t back = std::min(static_cast<size_t>(lpszCurrent - lpszStart), kWindow);
  const char16_t* from = lpszCurrent - back;
  // Moves the window's start back by one if it would fall between the halves of a surrogate pair.
  if (from > lpszStart && IsTrail(*from) && IsLead(from[-1]))
    --from;
  // The current position measured within the window. The text given to ICU ends there, so nothing
  // at or after lpszCurrent influences the result.
  const int32_t offset = static_cast<int32_t>(lpszCurrent - from);
  UBreakIterator* it = Characters(from, offset);
  int32_t prev = it ? ubrk_preceding(it, offset) : offset - 1;
  if (prev < 0 || prev == UBRK_DONE)
    prev = 0;
  return const_cast<LPWSTR>(from + prev);
}

// Builds a string-table block in the layout of a Windows resource and returns its Block as the
// HRSRC. Only string tables addressed by number are served, and the language must match exactly;
// there is no fallback to another one.
HRSRC WINAPI FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage) {
  if (lpType != RT_STRING || !IS_INTRESOURCE(lpName))
    return FailWith(ERROR_RESOURCE_TYPE_NOT_FOUND, static_cast<HRSRC>(nullptr));
  const WORD blockId = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(lpName));
  const auto* table = static_cast<const KyWinStringTable*>(ModuleTable(hModule, "KyWinStringTables"));
  if (!table || blockId == 0)
    return FailWith(ERROR_RESOURCE_DATA_NOT_FOUND, static_cast<HRSRC>(nullptr));
  const auto key = std::make_tuple(static_cast<const void*>(table), blockId, wLanguage);
  std::lock_guard lock(gBlockMutex);
  if (auto it = gBlocks.find(key); it != gBlocks.end())
    return reinterpret_cast<HRSRC>(it->second.get());
  // Block ids start at 1 and each covers 16 string ids. String 100 lies in block 7, which starts
  // at (7 - 1) * 16 = 96, so it goes into slot 4.
  const UINT first = (blockId - 1u) * 16u;
  const char16_t* texts[16] = {};
  bool any = false;
  // An entry with a null text ends the table; the count limit bounds the scan.
  for (size_t i = 0; i < (1u << 20) && table[i].text; ++i) {
    if (table[i].language == wLanguage && table[i].id >= first && table[i].id < first + 16) {
      texts[table[i].id - first] = table[i].text;
      any = true;
    }
  }
  // This failure is not stored in gBlocks, so asking again scans the table again.
  if (!any)
    return FailWith(ERROR_RESOURCE_LANG_NOT_FOUND, static_cast<HRSRC>(nullptr));
  auto block = std::make_unique<Block>();
  // Each string is a length unit followed by its characters, without a terminator. The slots go
  // out in order because a reader reaches string k by skipping the k counted strings before it.
  // The length is capped at 0xFFFF to fit its single unit.
  for (const char16_t* text : texts) {
    const size_t n = std::min<size_t>(Length(text), 0xFFFF);
    block->text.push_back(static_cast<char16_t>(n));
    block->text.insert(block->text.end(), text, text + n);
  }
  // Taken only after the last insertion, since the vector may move its storage while it grows.
  block->data = block->text.data();
  block->size = static_cast<DWORD>(block->text.size() * sizeof(char16_t));
  // The address is taken before the unique_ptr moves into the map. The move hands over ownership
  // and leaves the Block where it is.
  HRSRC result = reinterpret_cast<HRSRC>(block.get());
  gBlocks.emplace(key, std::move(block));
  return result;
}

void WINAPI GetNativeSystemInfo(LPSYSTEM_INFO lpSystemInfo) {
  if (!lpSystemInfo)
    return;
  const kywin::MachineFacts f = kywin::GetMachineFacts();
  SYSTEM_INFO info{};
  info.wProcessorArchitecture = f.nativeArchitecture;
  info.dwPageSize = 4096;
  info.dwNumberOfProcessors = 1;
  info.dwActiveProcessorMask = 1;
  info.dwAllocationGranularity = 65536;
  *lpSystemInfo = info;
}

// Starts from the native facts and changes only the architecture, so the other fields agree
// between the two calls.
void WINAPI GetSystemInfo(LPSYSTEM_INFO lpSystemInfo) {
  GetNativeSystemInfo(lpSystemInfo);
  if (lpSystemInfo && !kywin::GetMachineFacts().program64)
    lpSystemInfo->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL; // a 32-bit program's view
}

ULONGLONG WINAPI VerSetConditionMask(ULONGLONG ConditionMask, DWORD TypeMask, BYTE Condition) {
  for (int bit = 0; bit < 8; ++bit)
    if (TypeMask & (1u << bit)) {
      // Clears the old three bits first, so that a second call for the same type replaces its
      // condition instead of mixing with it. VER_MAJORVERSION is 2, bit 1, so VER_GREATER_EQUAL
      // (3) is stored as 3 << 3 = 24.
      ConditionMask &= ~(7ull << (bit * 3));
      ConditionMask |= static_cast<ULONGLONG>(Condition & 7) << (bit * 3);
    }
  return ConditionMask;
}

// Compares the version as ShownVersion presents it, so the answer depends on the program's
// manifest. A version that does not meet the conditions returns FALSE with ERROR_OLD_WIN_VERSION,
// which tells it apart from a bad argument.
BOOL WINAPI VerifyVersionInfoW(LPOSVERSIONINFOEXW lpVersionInformation, DWORD dwTypeMask, ULONGLONG dwlConditionMask) {
  if (!lpVersionInformation || !dwTypeMask)
    return FailWith(ERROR_INVALID_PARAMETER, FALSE);
  DWORD major, minor;
  WORD spMajor, spMinor;
  ShownVersion(kywin::GetMachineFacts(), major, minor, spMajor, spMinor);
  // Major, minor and the service pack compare as one number, from the major downward.
  struct Part {
    DWORD type;
    ULONGLONG actual, wanted;
  };
  const Part parts[] = {{VER_MAJORVERSION, major, lpVersionInformation->dwMajorVersion},
                        {VER_MINORVERSION, minor, lpVersionInformation->dwMinorVersion},
                        {VER_SERVICEPACKMAJOR, spMajor, lpVersionInformation->wServicePackMajor},
                        {VER_SERVICEPACKMINOR, spMinor, lpVersionInformation->wServicePackMinor}};
  bool ok = true;
  // The first requested part that differs decides, and lower parts are not looked at. With
  // "greater or equal" throughout, a shown 6.2 without service pack meets a wanted 6.1 SP1: major
  // is equal, minor 2 > 1 settles it. If all requested parts are equal, the condition of the last
  // one counts.
  for (const Part& p : parts) {
    if (!(dwTypeMask & p.type))
      continue;
    const BYTE condition = ConditionOf(dwlConditionMask, p.type);
    if (p.actual != p.wanted) {
      ok = Compare(p.actual, p.wanted, condition);
      break;
    }
    ok = Compare(p.actual, p.wanted, condition);
  }
  // The build number is not part of that chain: it is tested with its own condition, and only when
  // the chain has passed.
  if (ok && (dwTypeMask & VER_BUILDNUMBER))
    ok = Compare(kywin::GetMachineFacts().buildNumber, lpVersionInformation->dwBuildNumber,
                 ConditionOf(dwlConditionMask, VER_BUILDNUMBER));
  if (!ok)
    return FailWith(ERROR_OLD_WIN_VERSION, FALSE);
  return TRUE;
}

BOOL WINAPI AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY pIdentifierAuthority, BYTE nSubAuthorityCount, DWORD n0,
                                     DWORD n1, DWORD n2, DWORD n3, DWORD n4, DWORD n5, DWORD n6, DWORD n7, PSID* pSid) {
  if (!pIdentifierAuthority || !pSid || nSubAuthorityCount > 8)
    return FailWith(ERROR_INVALID_PARAMETER, FALSE);
  // Ownership passes to the caller, who must release it with FreeSid, the matching delete. Values
  // beyond the count are stored but carry no meaning.
  auto* sid = new Sid{*pIdentifierAuthority, nSubAuthorityCount, {n0, n1, n2, n3, n4, n5, n6, n7}};
  *pSid = sid;
  return TRUE;
}

PVOID WINAPI FreeSid(PSID pSid) {
  delete static_cast<Sid*>(pSid);
  return nullptr;
}

// The return value says whether the check could be made; the answer itself is in IsMember. A null
// token is accepted.
BOOL WINAPI CheckTokenMembership(HANDLE TokenHandle, PSID SidToCheck, PBOOL IsMember) {
  if (!SidToCheck || !IsMember || (TokenHandle && !IsTokenHandle(TokenHandle)))
    return FailWith(ERROR_INVALID_PARAMETER, FALSE);
  const Sid& sid = *static_cast<const Sid*>(SidToCheck);
  const SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  // Matches the built-in Administrators group, S-1-5-32-544: the NT authority with exactly two
  // sub-authorities. Another SID is reported as not a member.
  const bool admins = std::memcmp(sid.authority.Value, nt.Value, 6) == 0 && sid.count == 2 &&
                      sid.sub[0] == SECURITY_BUILTIN_DOMAIN_RID && sid.sub[1] == DOMAIN_ALIAS_RID_ADMINS;
  *IsMember = admins && kywin::GetMachineFacts().administrator ? TRUE : FALSE;
  return TRUE;
}

// Only the current process has a token here; the requested access is not looked at.
BOOL WINAPI OpenProcessToken(HANDLE ProcessHandle, DWORD, PHANDLE TokenHandle) {
  if (!TokenHandle || ProcessHandle != GetCurrentProcess())
    return FailWith(ERROR_INVALID_HANDLE, FALSE);
  *TokenHandle = NewTokenHandle();
  return TRUE;
}

// The name must match exactly, including case. The system name is ignored.
BOOL WINAPI LookupPrivilegeValueA(LPCSTR, LPCSTR lpName, PLUID lpLuid) {
  if (!lpName || !lpLuid)
    return FailWith(ERROR_INVALID_PARAMETER, FALSE);
  for (const PrivilegeName& p : kPrivileges)
    if (std::strcmp(p.name, lpName) == 0) {
      *lpLuid = LUID{p.luid, 0};
      return TRUE;
    }
  return FailWith(ERROR_NO_SUCH_PRIVILEGE, FALSE);
}

BOOL WINAPI AdjustTokenPrivileges(HANDLE TokenHandle, BOOL, PTOKEN_PRIVILEGES NewState, DWORD, PTOKEN_PRIVILEGES,
                                  LPDWORD ReturnLength) {
  if (!IsTokenHandle(TokenHandle) || !NewState)
    return FailWith(ERROR_INVALID_HANDLE, FALSE);
  if (ReturnLength)
    *ReturnLength = 0;
  // Commas around both the list and the name make the search match whole entries, so a name that
  // is part of a longer one is not taken for it, and the first and last entries are found too.
  const std::u16string held = u"," + kywin::GetMachineFacts().privileges + u",";
  bool all = true;
  for (DWORD i = 0; i < NewState->PrivilegeCount && i < 1; ++i) {
    const char* name = nullptr;
    for (const PrivilegeName& p : kPrivileges)
      if (p.luid == NewState->Privileges[i].Luid.LowPart)
        name = p.name;
    if (!name || held.find(u"," + Utf8ToUtf16(name) + u",") == std::u16string::npos)
      all = false;
  }
  // As on Windows, the call returns TRUE even when a privilege is not held, so the caller must
  // read the last error to learn the outcome. It is set to ERROR_SUCCESS too, to replace an older
  // error.
  SetLastError(all ? ERROR_SUCCESS : ERROR_NOT_ALL_ASSIGNED);
  return TRUE;
}

// A folder set in the machine facts wins; otherwise the folder of this library is used.
UINT WINAPI GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize) {
  std::u16string folder = kywin::GetMachineFacts().systemDirectory;
  if (folder.empty()) {
    // This library's folder, where it was loaded from: worked out once.
    static const std::u16string own = [] {
      // dladdr finds the module that contains this function's own address. realpath then resolves
      // links and relative parts; if it fails, the path stays as the loader gave it.
      Dl_info info;
      std::string path = dladdr(reinterpret_cast<const void*>(&GetSystemDirectoryW), &info) && info.dli_fname
                             ? std::string(info.dli_fname)
                             : std::string(".");
      char real[4096];
      if (realpath(path.c_str(), real))
        path = real;
      // Cuts off the file name: "/opt/app/lib.so" becomes "/opt/app". A path without a slash means
      // the current folder.
      const size_t slash = path.rfind('/');
      return Utf8ToUtf16(slash == std::string::npos ? std::string(".") : path.substr(0, slash));
    }();
    folder = own;
  }
  // Too small a buffer returns the size needed with the terminator, while success returns the
  // length without it. For "/opt/app" that is 9 against 8, so a result below uSize means the text
  // was copied, given a non-null buffer.
  if (folder.size() + 1 > uSize || !lpBuffer)
    return static_cast<UINT>(folder.size() + 1);
  std::copy(folder.begin(), folder.end(), lpBuffer);
  lpBuffer[folder.size()] = u'\0';
  return static_cast<UINT>(folder.size());
}

} // extern "C"
