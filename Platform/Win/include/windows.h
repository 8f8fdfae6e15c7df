// The part of the Windows API that the plug-ins call, with the Windows names and signatures,
// implemented on POSIX by the Win library. Headless: windows live in a process-local registry,
// message boxes take their answers from a queue (see kywin/testing.h).
#pragma once

#include <kywin/module.h>
#include <kywin/types.h>

// ---- Result and error codes (GetLastError) ----
#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_BAD_LENGTH 24L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_INVALID_FLAGS 1004L
#define ERROR_NO_UNICODE_TRANSLATION 1113L
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#define ERROR_CANNOT_FIND_WND_CLASS 1407L
#define ERROR_CLASS_ALREADY_EXISTS 1410L
#define ERROR_CLASS_DOES_NOT_EXIST 1411L
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812L
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L

// ---- Memory regions (VirtualQuery) ----
#define MEM_COMMIT 0x1000
#define MEM_FREE 0x10000
#define MEM_PRIVATE 0x20000
#define MEM_IMAGE 0x1000000
#define PAGE_NOACCESS 0x01
#define PAGE_READONLY 0x02
#define PAGE_READWRITE 0x04
#define PAGE_EXECUTE 0x10
#define PAGE_EXECUTE_READ 0x20
#define PAGE_EXECUTE_READWRITE 0x40

struct MEMORY_BASIC_INFORMATION {
  PVOID BaseAddress;
  PVOID AllocationBase; // the HMODULE when the address lies in a module
  DWORD AllocationProtect;
  SIZE_T RegionSize;
  DWORD State;
  DWORD Protect;
  DWORD Type;
};
typedef MEMORY_BASIC_INFORMATION* PMEMORY_BASIC_INFORMATION;
static_assert(sizeof(MEMORY_BASIC_INFORMATION) == 48);

// ---- Code pages ----
#define CP_ACP 0
#define CP_OEMCP 1
#define CP_UTF8 65001
#define MB_PRECOMPOSED 0x00000001
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_ERR_INVALID_CHARS 0x00000080

// ---- String compare ----
#define LOCALE_INVARIANT 0x007F
#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_SYSTEM_DEFAULT 0x0800
#define NORM_IGNORECASE 0x00000001
#define NORM_IGNORENONSPACE 0x00000002
#define NORM_IGNORESYMBOLS 0x00000004
#define SORT_STRINGSORT 0x00001000
#define CSTR_LESS_THAN 1
#define CSTR_EQUAL 2
#define CSTR_GREATER_THAN 3

// ---- Message boxes ----
#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_CANCELTRYCONTINUE 0x00000006L
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONASTERISK 0x00000040L
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_DEFBUTTON4 0x00000300L
#define MB_TASKMODAL 0x00002000L
#define MB_SETFOREGROUND 0x00010000L
#define MB_TOPMOST 0x00040000L
#define MB_TYPEMASK 0x0000000FL
#define MB_DEFMASK 0x00000F00L

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDTRYAGAIN 10
#define IDCONTINUE 11

// ---- Cursors ----
#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_WAIT MAKEINTRESOURCEW(32514)
#define IDC_NO MAKEINTRESOURCEW(32648)

// ---- Windows and messages ----
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_COMMAND 0x0111
#define WM_USER 0x0400
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);

struct WNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
};

// What WM_CREATE carries in its lParam.
struct CREATESTRUCTW {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
};

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};
typedef MSG* LPMSG;

extern "C" {

// ---- Errors, process and thread ----
KYWIN_API DWORD WINAPI GetLastError();
KYWIN_API void WINAPI SetLastError(DWORD dwErrCode); // per thread
KYWIN_API DWORD WINAPI GetCurrentProcessId();
KYWIN_API DWORD WINAPI GetCurrentThreadId();
KYWIN_API HANDLE WINAPI GetCurrentProcess(); // the pseudo handle (HANDLE)-1
// On the own process: ends it with the code (_exit), or throws kywin::ProcessTerminated while
// kywin::TrapTermination is on. Other handles: FALSE, ERROR_INVALID_HANDLE.
KYWIN_API BOOL WINAPI TerminateProcess(HANDLE hProcess, UINT uExitCode);
// exit(code), or throws kywin::ProcessTerminated while the trap is on.
[[noreturn]] KYWIN_API void WINAPI ExitProcess(UINT uExitCode);

// Captured for kywin::DebugOutput(); also written to stderr when KYWIN_DEBUG_STDERR=1.
KYWIN_API void WINAPI OutputDebugStringA(LPCSTR lpOutputString); // text in CP_ACP
KYWIN_API void WINAPI OutputDebugStringW(LPCWSTR lpOutputString);

// Real clock unless a test set one with kywin::SetClock.
KYWIN_API void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime); // UTC
KYWIN_API void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime);  // the process's time zone

// ---- Modules ----
// A module is named by its file stem, compared case-insensitively, with or without ".dll", ".so"
// or ".exe" and any folder: "KyCore.DLL" names build/bin/KyCore.so. NULL names the main program.
// The handle is the module's load base, so VirtualQuery(&var).AllocationBase is its HMODULE.
KYWIN_API HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName);
KYWIN_API HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName);
// A bare name is found among the loaded modules, else as "<stem>.so" (any case) in the main
// program's folder, the folder of the Win library, then the current folder. A name with a folder
// ('\\' or '/') is looked up in that folder only.
KYWIN_API HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName);
KYWIN_API HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName);
KYWIN_API BOOL WINAPI FreeLibrary(HMODULE hLibModule);
// By name, or by ordinal (MAKEINTRESOURCEA(n)) through the module's own KYWIN_ORDINAL_TABLE.
// Only symbols of that very module are answered, never those of modules it depends on.
KYWIN_API FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
// The module's POSIX path. A path that does not fit is cut to nSize - 1 characters and
// terminated; the result is then nSize with ERROR_INSUFFICIENT_BUFFER.
KYWIN_API DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);
KYWIN_API SIZE_T WINAPI VirtualQuery(LPCVOID lpAddress, PMEMORY_BASIC_INFORMATION lpBuffer, SIZE_T dwLength);

// Text `uID` of the module's KYWIN_STRING_TABLE in the UI language (kywin::SetUILanguage), else in
// English (1033), else in the language-neutral table (0). cchBufferMax 0 stores a read-only pointer to the text in
// *(LPCWSTR*)lpBuffer.
KYWIN_API int WINAPI LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax);

// ---- Profile (ini) files ----
// Sections and keys match case-insensitively; names and values are trimmed of blanks; a value in
// matching quotes loses them. Files: UTF-16LE or UTF-8 with a byte-order mark, else CP_ACP; a
// write keeps the file's encoding, a new file is written in CP_ACP. '\\' and '/' both separate
// folders; a name without a folder is taken from the current folder.
KYWIN_API UINT WINAPI GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName);
KYWIN_API DWORD WINAPI GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                                                LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName);
KYWIN_API DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                                LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName);
KYWIN_API DWORD WINAPI GetPrivateProfileSectionW(LPCWSTR lpAppName, LPWSTR lpReturnedString, DWORD nSize,
                                                 LPCWSTR lpFileName);
KYWIN_API BOOL WINAPI WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString,
                                                 LPCWSTR lpFileName);
KYWIN_API BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString,
                                                 LPCSTR lpFileName);

// ---- Windows and messages ----
KYWIN_API ATOM WINAPI RegisterClassW(const WNDCLASSW* lpWndClass);
KYWIN_API BOOL WINAPI UnregisterClassW(LPCWSTR lpClassName, HINSTANCE hInstance);
// Sends WM_CREATE; a procedure answering -1 to it makes the call fail.
KYWIN_API HWND WINAPI CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int X,
                                      int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                                      LPVOID lpParam);
// Sends WM_DESTROY to the window and then to its children, and drops their posted messages.
KYWIN_API BOOL WINAPI DestroyWindow(HWND hWnd);
KYWIN_API BOOL WINAPI IsWindow(HWND hWnd);
KYWIN_API LRESULT WINAPI DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// Top-level windows only, the most recently created first; a NULL class or title matches any.
KYWIN_API HWND WINAPI FindWindowA(LPCSTR lpClassName, LPCSTR lpWindowName);
KYWIN_API HWND WINAPI FindWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName);
KYWIN_API LRESULT WINAPI SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
KYWIN_API BOOL WINAPI PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
KYWIN_API void WINAPI PostQuitMessage(int nExitCode);
// One queue for the process. Nothing can arrive while a headless, single-threaded process waits,
// so GetMessageW on an empty queue answers 0 as if WM_QUIT had been posted.
KYWIN_API BOOL WINAPI GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
KYWIN_API BOOL WINAPI PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
KYWIN_API BOOL WINAPI TranslateMessage(const MSG* lpMsg);
KYWIN_API LRESULT WINAPI DispatchMessageW(const MSG* lpMsg);

// ---- Cursors ----
// The system cursors are fixed handles; LoadCursorW with a module gives NULL (no cursor
// resources). SetCursor answers the previous cursor (NULL at start and after ResetWindows).
KYWIN_API HCURSOR WINAPI LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName);
KYWIN_API HCURSOR WINAPI SetCursor(HCURSOR hCursor);
KYWIN_API HCURSOR WINAPI GetCursor();

// Answered from the answer queue (kywin::PushAnswer), else (on a named machine, kywin/machine.h)
// from the machine's answers, else with the default button; recorded (also in the machine record).
KYWIN_API int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);
KYWIN_API int WINAPI MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType);

// ---- GUIDs and COM memory ----
KYWIN_API HRESULT WINAPI CoCreateGuid(GUID* pguid);
// Only the braced form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (hex digits in either case);
// anything else is CO_E_CLASSSTRING and leaves *pclsid untouched. NULL text gives the null GUID.
KYWIN_API HRESULT WINAPI CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid);
// The braced upper-case form, allocated with CoTaskMemAlloc.
KYWIN_API HRESULT WINAPI StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz);
// Writes the braced form; answers 39 (terminator included), or 0 when cchMax is too small.
KYWIN_API int WINAPI StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax);
KYWIN_API LPVOID WINAPI CoTaskMemAlloc(SIZE_T cb);
KYWIN_API void WINAPI CoTaskMemFree(LPVOID pv);

// ---- Code pages ----
// CP_ACP (1251 unless kywin::SetCodePages), CP_OEMCP (866), CP_UTF8 and every code page iconv
// knows as "CP<n>" (866, 1251, 1252, 932, 936...). Multi-byte ones: bytes that do not convert
// become U+FFFD.
// A source length of -1 takes the text with its terminator; an output size of 0 asks for the
// size needed; too small an output is 0 with ERROR_INSUFFICIENT_BUFFER. Characters a single-byte
// code page lacks become the default character ('?' unless lpDefaultChar), without best fit.
KYWIN_API UINT WINAPI GetACP();
KYWIN_API UINT WINAPI GetOEMCP();
KYWIN_API int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                                         LPWSTR lpWideCharStr, int cchWideChar);
KYWIN_API int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                                         LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                                         LPBOOL lpUsedDefaultChar);
// Converts length bytes of CP_ACP text into CP_OEMCP (the two may be the same buffer): a character
// the OEM page lacks becomes '?'. TRUE (also for a length of 0); FALSE for a null buffer.
KYWIN_API BOOL WINAPI CharToOemBuffA(LPCSTR lpszSrc, LPSTR lpszDst, DWORD cchDstLength);

// ---- Strings ----
// Locale-aware compare through ICU collation. LOCALE_USER_DEFAULT is the collation locale of
// kywin::SetCollationLocale (Russian, "ru", unless changed); 1033, 1049, 3082 and
// LOCALE_INVARIANT are known too. Windows word sort is modelled as:
//  - ICU tertiary strength, normalisation on, punctuation and blanks not ignorable;
//  - hyphen '-' and apostrophe '\'' are left out of that compare; only between texts equal
//    without them do they count, a text without them first, else by their positions;
//  - letter order is the locale's: in Russian Cyrillic sorts before Latin, and 'ё' differs from
//    'е' only at the accent level (after all letters compared equal);
//  - at the case level lower case sorts before upper case.
// SORT_STRINGSORT compares '-' and '\'' as the punctuation they are. NORM_IGNORECASE: secondary
// strength. NORM_IGNORENONSPACE: primary strength (with a case level unless case is ignored too).
// NORM_IGNORESYMBOLS: punctuation and symbols are ignorable (ICU "shifted").
KYWIN_API int WINAPI CompareStringW(LCID Locale, DWORD dwCmpFlags, PCWSTR lpString1, int cchCount1, PCWSTR lpString2,
                                    int cchCount2);
// CompareStringW(LOCALE_USER_DEFAULT, 0 or NORM_IGNORECASE) as -1, 0 or 1; NULL sorts first.
KYWIN_API int WINAPI lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2);
KYWIN_API int WINAPI lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2);
KYWIN_API int WINAPI lstrlenW(LPCWSTR lpString); // NULL is 0
// Copies at most iMaxLength - 1 characters and the terminator.
KYWIN_API LPWSTR WINAPI lstrcpynW(LPWSTR lpString1, LPCWSTR lpString2, int iMaxLength);

} // extern "C"

#include <kywin/winuser.h>
#include <kywin/wingdi.h>
#include <kywin/winsys.h>
