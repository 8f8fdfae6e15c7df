// The small services every step of setup uses: texts of the program's string tables in the
// user's language, system error texts, the two kinds of message box, the program's own paths,
// splitting of texts, four-part versions, environment and registry values.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// String ids of the program's tables that these services use.
constexpr UINT IDS_INSTALLATION_ERROR = 135;
constexpr UINT IDS_ERROR = 165;
constexpr UINT IDS_CANNOT_WRITE_FILE = 208;

// Loads libraries by bare name from the system folder only, for the whole process; called first
// thing at start.
void RestrictLibrarySearch();
// A system library by bare name ("advapi32.dll"), from the system folder only.
HMODULE LoadSystemLibrary(const char16_t* name);

// The user's default language, asked once per process and kept.
LANGID GetUserLanguage();
void ForgetUserLanguage(); // tests: the next call asks again

// The text of string `id`: the table of exactly the user's language when the program has one,
// else the one the system picks (the language-neutral English one). Empty when there is none.
std::u16string LoadLocalizedString(UINT id);
// The same from a given module and language (the program's own: NULL and GetUserLanguage()).
std::u16string LoadLocalizedStringFrom(HMODULE module, LANGID language, UINT id);
// printf-style with the loaded text as the format (%s takes a UTF-16 text).
std::u16string FormatLocalizedString(UINT id, ...);
// printf-style formatting into a text of any length.
std::u16string FormatText(const char16_t* format, ...);
std::u16string FormatTextV(const char16_t* format, va_list args);

// The system's text for an error code without its line end; "Unknown error 0x%08X" when the
// system has none.
std::u16string FormatErrorText(DWORD code);
std::u16string FormatErrorCode(DWORD code);        // "Error(%d) '%s'"
std::u16string FormatErrorWithCaption(DWORD code); // "%s(%d) '%s'" with string 165

// Logs the text (with "\r\n") and shows it at UI level 5 only; answers 1 (OK) otherwise.
int LogAndShowMessage(HWND owner, const std::u16string& text, const std::u16string& caption, UINT style);
// Shows the text at UI level 5 only (caption string 135 when none); answers 1 otherwise.
int ShowMessageInFullUI(const std::u16string& text, const char16_t* caption, UINT style, HWND owner);

// The running program's path: without its file name's extension (cutExtension; a name without
// one is kept whole) or its folder; with one
// backslash appended when asked. Empty when the system does not report the path, or when the
// path is longer than MAX_PATH characters (never a cut path).
std::u16string GetModulePath(bool cutExtension, bool addBackslash);
// The same on a reported path (for tests of the rule).
std::u16string ModulePathForm(const std::u16string& programPath, bool cutExtension, bool addBackslash);

// A new empty file "NSE....TMP" in the user's temporary folder: 0, or the system's error code.
DWORD GetTempFileFullPath(std::u16string& path);

// Whether a file or folder of exactly that name exists. A name holding "*" or "?" is no name
// of a file: false, never a pattern match.
bool FileExists(const std::u16string& path);

// Field `index` (from 0) between separators; false when the text has fewer fields.
bool ExtractSubString(const std::u16string& text, int index, char16_t separator, std::u16string& part);
// The non-empty fields in order, trimmed of white space at both ends when asked.
void SplitString(const std::u16string& text, char16_t separator, bool trim, std::vector<std::u16string>& parts);

// Four 16-bit parts (major, minor, build, revision) in one number, major highest.
using Version = std::uint64_t;
Version ParseVersion(const std::u16string& text);
int CompareVersions(Version a, Version b); // -1, 0 or 1
std::u16string FormatVersion(Version version);

// The file's version from its version resource: the high and low 32 bits (-1 each when the
// resource holds no fixed version); 0 or the system's error code.
DWORD GetFileVersion(const std::u16string& path, DWORD& high, DWORD& low);

// The environment variable's value, empty when it is not set.
std::u16string GetEnvironmentValue(const char16_t* name);

// Reads a value into the buffer (type and size are passed in only); the system's code.
LONG ReadRegistryValue(HKEY root, const char16_t* subKey, const char16_t* valueName, DWORD type, void* buffer,
                       DWORD bufferSize, bool view64);

// The locale's default ANSI code page, 0 when the system does not know the locale.
UINT GetAnsiCodePage(LCID locale);
