// Files, the registry, system facts, security, locale, text stepping, resources and named
// mutexes of the Windows stand-in (included by windows.h), what setup calls. The machine's facts
// (Windows version, processor, user, registry, temporary folder...) come from the machine folder
// (kywin/machine.h), so a program behaves the same in a test and as a child process.
#pragma once

#include <kywin/types.h>
#include <kywin/winuser.h>

#include <cstdarg>
#include <string>
#include <string_view>
#include <vector>

typedef BOOL* PBOOL;
typedef HANDLE* PHANDLE;
typedef HANDLE HLOCAL;

#define ERROR_FILE_EXISTS 80L
#define ERROR_DISK_FULL 112L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_MORE_DATA 234L
#define ERROR_NO_MORE_FILES 18L
#define ERROR_NOT_ALL_ASSIGNED 1300L
#define ERROR_NO_SUCH_PRIVILEGE 1313L
#define ERROR_CANT_ACCESS_FILE 1920L
#define ERROR_INVALID_NAME 123L
#define ERROR_DIRECTORY 267L
#define ERROR_MR_MID_NOT_FOUND 317L
#define ERROR_ENVVAR_NOT_FOUND 203L
#define ERROR_BUFFER_OVERFLOW 111L
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#define ERROR_RESOURCE_LANG_NOT_FOUND 1815L
#define ERROR_BROKEN_PIPE 109L
#define ERROR_PIPE_NOT_CONNECTED 233L
#define ERROR_BAD_ARGUMENTS 160L
#define ERROR_BAD_EXE_FORMAT 193L
#define ERROR_CANCELLED 1223L
#define ERROR_DATATYPE_MISMATCH 1629L

// ---- Files ----
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_APPEND_DATA 0x0004u
#define FILE_SHARE_READ 0x1u
#define FILE_SHARE_WRITE 0x2u
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5
#define FILE_ATTRIBUTE_READONLY 0x1u
#define FILE_ATTRIBUTE_DIRECTORY 0x10u
#define FILE_ATTRIBUTE_NORMAL 0x80u
#define FILE_ATTRIBUTE_REPARSE_POINT 0x400u
#define FILE_FLAG_OPEN_REPARSE_POINT 0x00200000u
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000u
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#define FILE_TYPE_UNKNOWN 0x0000
#define FILE_TYPE_DISK 0x0001
#define FILE_TYPE_CHAR 0x0002
#define FILE_TYPE_PIPE 0x0003
#define SEM_FAILCRITICALERRORS 0x0001
#define SEM_NOOPENFILEERRORBOX 0x8000

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};
typedef FILETIME* LPFILETIME;

union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
};
typedef LARGE_INTEGER* PLARGE_INTEGER;

struct WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  WCHAR cFileName[MAX_PATH];
  WCHAR cAlternateFileName[14];
};
typedef WIN32_FIND_DATAW* LPWIN32_FIND_DATAW;

// ---- Processes ----
#define STARTF_USESHOWWINDOW 0x00000001u
#define STARTF_USESTDHANDLES 0x00000100u
#define CREATE_DEFAULT_ERROR_MODE 0x04000000u
#define CREATE_NO_WINDOW 0x08000000u
#define STILL_ACTIVE 259u
#define HANDLE_FLAG_INHERIT 0x00000001u
#define SEE_MASK_NOCLOSEPROCESS 0x00000040u

struct STARTUPINFOW {
  DWORD cb;
  LPWSTR lpReserved;
  LPWSTR lpDesktop;
  LPWSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  BYTE* lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
};
typedef STARTUPINFOW* LPSTARTUPINFOW;

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};
typedef PROCESS_INFORMATION* LPPROCESS_INFORMATION;

struct SHELLEXECUTEINFOW {
  DWORD cbSize;
  ULONG fMask;
  HWND hwnd;
  LPCWSTR lpVerb;
  LPCWSTR lpFile;
  LPCWSTR lpParameters;
  LPCWSTR lpDirectory;
  int nShow;
  HINSTANCE hInstApp;
  void* lpIDList;
  LPCWSTR lpClass;
  struct HKEY__* hkeyClass;
  DWORD dwHotKey;
  HANDLE hIcon;
  HANDLE hProcess;
};

// ---- Version resources ----
struct VS_FIXEDFILEINFO {
  DWORD dwSignature; // 0xFEEF04BD
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
};

// ---- Modules ----
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002u
#define LOAD_LIBRARY_AS_IMAGE_RESOURCE 0x00000020u
#define LOAD_LIBRARY_SEARCH_APPLICATION_DIR 0x00000200u
#define LOAD_LIBRARY_SEARCH_USER_DIRS 0x00000400u
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800u
#define LOAD_LIBRARY_SEARCH_DEFAULT_DIRS 0x00001000u

// ---- Messages ----
#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100u
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200u
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000u

// ---- Locale ----
#define LOCALE_IDEFAULTANSICODEPAGE 0x00001004u
#define LOCALE_RETURN_NUMBER 0x20000000u
#define PRIMARYLANGID(lgid) (static_cast<WORD>(lgid) & 0x3ff)

// ---- System information and versions ----
#define PROCESSOR_ARCHITECTURE_INTEL 0
#define PROCESSOR_ARCHITECTURE_AMD64 9
#define PROCESSOR_ARCHITECTURE_ARM64 12

struct SYSTEM_INFO {
  WORD wProcessorArchitecture;
  WORD wReserved;
  DWORD dwPageSize;
  LPVOID lpMinimumApplicationAddress;
  LPVOID lpMaximumApplicationAddress;
  DWORD_PTR dwActiveProcessorMask;
  DWORD dwNumberOfProcessors;
  DWORD dwProcessorType;
  DWORD dwAllocationGranularity;
  WORD wProcessorLevel;
  WORD wProcessorRevision;
};
typedef SYSTEM_INFO* LPSYSTEM_INFO;

struct OSVERSIONINFOEXW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
};
typedef OSVERSIONINFOEXW* LPOSVERSIONINFOEXW;

#define VER_MINORVERSION 0x0000001u
#define VER_MAJORVERSION 0x0000002u
#define VER_BUILDNUMBER 0x0000004u
#define VER_SERVICEPACKMINOR 0x0000010u
#define VER_SERVICEPACKMAJOR 0x0000020u
#define VER_EQUAL 1
#define VER_GREATER 2
#define VER_GREATER_EQUAL 3
#define VER_LESS 4
#define VER_LESS_EQUAL 5
#define ERROR_OLD_WIN_VERSION 1150L

// ---- Security ----
struct SID_IDENTIFIER_AUTHORITY {
  BYTE Value[6];
};
typedef SID_IDENTIFIER_AUTHORITY* PSID_IDENTIFIER_AUTHORITY;
typedef void* PSID;
#define SECURITY_NT_AUTHORITY \
  {                           \
    { 0, 0, 0, 0, 0, 5 }      \
  }
#define SECURITY_BUILTIN_DOMAIN_RID 0x00000020u
#define DOMAIN_ALIAS_RID_ADMINS 0x00000220u

struct LUID {
  DWORD LowPart;
  LONG HighPart;
};
typedef LUID* PLUID;
struct LUID_AND_ATTRIBUTES {
  LUID Luid;
  DWORD Attributes;
};
struct TOKEN_PRIVILEGES {
  DWORD PrivilegeCount;
  LUID_AND_ATTRIBUTES Privileges[1];
};
typedef TOKEN_PRIVILEGES* PTOKEN_PRIVILEGES;
#define SE_PRIVILEGE_ENABLED 0x00000002u
#define TOKEN_ADJUST_PRIVILEGES 0x0020u
#define TOKEN_QUERY 0x0008u
#define SE_SHUTDOWN_NAME "SeShutdownPrivilege"

// ---- Registry ----
struct HKEY__;
typedef HKEY__* HKEY;
typedef HKEY* PHKEY;
typedef DWORD REGSAM;
#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u)))
#define HKEY_USERS (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000003u)))
#define KEY_READ 0x20019u
#define KEY_WRITE 0x20006u
#define KEY_WOW64_64KEY 0x0100u
#define KEY_WOW64_32KEY 0x0200u
#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7
#define REG_QWORD 11
#define REG_CREATED_NEW_KEY 1
#define REG_OPENED_EXISTING_KEY 2

// ---- Restart ----
#define EWX_REBOOT 0x00000002u
#define SHTDN_REASON_MAJOR_APPLICATION 0x00040000u
#define SHTDN_REASON_MINOR_INSTALLATION 0x00000002u
#define SHTDN_REASON_FLAG_PLANNED 0x80000000u
#define SHTDN_REASON_FLAG_CLEAN_UI 0x04000000u

// ---- Replacing files ----
#define ERROR_UNABLE_TO_MOVE_REPLACEMENT 1176L
#define ERROR_NOT_SAME_DEVICE 17L
#define MOVEFILE_REPLACE_EXISTING 0x00000001u
#define MOVEFILE_COPY_ALLOWED 0x00000002u
#define MOVEFILE_DELAY_UNTIL_REBOOT 0x00000004u
#define MOVEFILE_WRITE_THROUGH 0x00000008u

// ---- COM ----
#define COINIT_APARTMENTTHREADED 0x2

extern "C" {

// ---- Handles ----
// Files, find searches, mutexes and tokens share one handle table.
KYWIN_API BOOL WINAPI CloseHandle(HANDLE hObject);

// ---- Processes and pipes ----
// A program runs by its absolute path (a name ending in ".exe" that is not there runs the file
// without it), never looked up by search and never through a shell: posix_spawn with the argument
// vector split from the command line by the Windows rules (kywin::SplitWindowsCommandLine). No
// application name: the program is the command line's first argument. With bInheritHandles and
// STARTF_USESTDHANDLES the child's standard input, output and error are the three handles (a NULL
// one is the null device); otherwise it keeps this process's. Other handles are never inherited.
// Exit codes beyond 255 reach the parent when the child ends through ExitProcess or
// TerminateProcess; a child killed by a signal ends with 0xC0000005 (SIGSEGV, SIGBUS) or 1.
// Each start is recorded in the machine record ("start <command line>").
KYWIN_API BOOL WINAPI CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine,
                                     LPSECURITY_ATTRIBUTES lpProcessAttributes,
                                     LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles,
                                     DWORD dwCreationFlags, LPVOID lpEnvironment, LPCWSTR lpCurrentDirectory,
                                     LPSTARTUPINFOW lpStartupInfo, LPPROCESS_INFORMATION lpProcessInformation);
// Process handles: signalled when the process ended. Other handles count as signalled.
KYWIN_API DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
KYWIN_API BOOL WINAPI GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode); // STILL_ACTIVE while it runs
// An anonymous pipe; ReadFile on its read end fails with ERROR_BROKEN_PIPE once every write end
// is closed and the data is read.
KYWIN_API BOOL WINAPI CreatePipe(PHANDLE hReadPipe, PHANDLE hWritePipe, LPSECURITY_ATTRIBUTES lpPipeAttributes,
                                 DWORD nSize);
KYWIN_API BOOL WINAPI SetHandleInformation(HANDLE hObject, DWORD dwMask, DWORD dwFlags);
// "open" (or none) and "runas" of a program file: the program runs as by CreateProcessW with
// the file in quotes and the parameters. "runas" is recorded as "runas <file> <parameters>" in
// the machine record; the machine answer "runas cancel" refuses the elevation (FALSE,
// ERROR_CANCELLED), as a user who says no at the prompt. hProcess is set with
// SEE_MASK_NOCLOSEPROCESS.
KYWIN_API BOOL WINAPI ShellExecuteExW(SHELLEXECUTEINFOW* pExecInfo);
// Throws kywin::StructuredException with the code.
[[noreturn]] KYWIN_API void WINAPI RaiseException(DWORD dwExceptionCode, DWORD dwExceptionFlags,
                                                  DWORD nNumberOfArguments, const ULONG_PTR* lpArguments);

// ---- Version resources ----
// The RT_VERSION resource of a PE image (PE32 or PE32+), read from the file as data. The size is
// 0 with ERROR_FILE_NOT_FOUND, ERROR_BAD_EXE_FORMAT (no sound image) or
// ERROR_RESOURCE_DATA_NOT_FOUND / ERROR_RESOURCE_TYPE_NOT_FOUND (no version resource).
// VerQueryValueW knows the root block "\\" (the VS_FIXEDFILEINFO).
KYWIN_API DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle);
KYWIN_API BOOL WINAPI GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData);
KYWIN_API BOOL WINAPI VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, UINT* puLen);

// ---- Shell folders ----
// CSIDL_PROGRAM_FILES_COMMON (43): "Program Files/Common Files" in the machine folder. Others:
// E_INVALIDARG.
KYWIN_API HRESULT WINAPI SHGetFolderPathW(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPWSTR pszPath);

// ---- Files ----
// "NUL" (any case) is the null device. A path "X:\\..." whose drive letter the test machine maps
// (kywin::SetDrive) is read inside the drive's folder; other drive letters stay as they are.
// Paths may use '\\' or '/'; the characters Windows refuses in names (< > " | ? * and controls)
// fail with ERROR_INVALID_NAME. New files are created for their owner only (mode 0600): a user's own
// files on the machine, as the profile's security gives them. FILE_FLAG_OPEN_REPARSE_POINT does
// not follow a symbolic link in the last part of the path: opening one fails with
// ERROR_CANT_ACCESS_FILE. A FIFO or device opens without waiting; GetFileType tells what it is.
KYWIN_API HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                    LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                                    DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
KYWIN_API BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                                LPDWORD lpNumberOfBytesWritten, LPVOID lpOverlapped);
KYWIN_API BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                               LPVOID lpOverlapped);
// Puts what was written through the handle on the disk.
KYWIN_API BOOL WINAPI FlushFileBuffers(HANDLE hFile);
KYWIN_API DWORD WINAPI GetFileType(HANDLE hFile);
// What the file of a handle is: its names (nNumberOfLinks), its identity on its volume (the
// volume's serial number and the file's index), its size, times and attributes.
struct BY_HANDLE_FILE_INFORMATION {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD dwVolumeSerialNumber;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD nNumberOfLinks;
  DWORD nFileIndexHigh;
  DWORD nFileIndexLow;
};
typedef BY_HANDLE_FILE_INFORMATION* LPBY_HANDLE_FILE_INFORMATION;
KYWIN_API BOOL WINAPI GetFileInformationByHandle(HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION lpFileInformation);
// Moves the file's position (FILE_BEGIN, FILE_CURRENT or FILE_END); the new position into
// lpNewFilePointer when it is not null. A position before the start fails with
// ERROR_NEGATIVE_SEEK.
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
#define ERROR_NEGATIVE_SEEK 131L
KYWIN_API BOOL WINAPI SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                                       DWORD dwMoveMethod);
// The times of an open file in 100-nanosecond units since 1601-01-01 UTC. POSIX keeps no creation
// time: the creation time given is the last change of the file's status. Any output may be null.
KYWIN_API BOOL WINAPI GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
                                  LPFILETIME lpLastWriteTime);
KYWIN_API BOOL WINAPI GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize);
KYWIN_API BOOL WINAPI DeleteFileW(LPCWSTR lpFileName);
// A new folder for its owner only (mode 0700); an existing one fails with ERROR_ALREADY_EXISTS.
KYWIN_API BOOL WINAPI CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
// Fails with ERROR_FILE_EXISTS (80) when bFailIfExists and the target exists. The copy is written
// beside the target and takes its place only when whole: a failed copy leaves no partial file
// and an earlier target as it was. A new target takes the source's permissions, a replaced one
// keeps its own, with its owner and group.
KYWIN_API BOOL WINAPI CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists);
// READONLY is a file without any write permission; DIRECTORY, REPARSE_POINT (a symbolic link) and
// NORMAL as found. SetFileAttributesW sets or clears READONLY only.
KYWIN_API DWORD WINAPI GetFileAttributesW(LPCWSTR lpFileName);
KYWIN_API BOOL WINAPI SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes);
// Puts the replacement in the place of the replaced file in one step (a rename in the same
// folder), keeping the replaced file's owner, group and permissions, as Windows keeps its
// attributes and security. A symbolic link at the replaced name keeps pointing where it did: the
// file it names is the one replaced. When the owner or group cannot be kept (only a privileged process may
// give a file away) it fails with ERROR_ACCESS_DENIED. No backup file is made (lpBackupFileName
// must be null); the replaced file must exist (ERROR_FILE_NOT_FOUND), and the replacement is left
// in place when anything fails (ERROR_UNABLE_TO_MOVE_REPLACEMENT).
KYWIN_API BOOL WINAPI ReplaceFileW(LPCWSTR lpReplacedFileName, LPCWSTR lpReplacementFileName, LPCWSTR lpBackupFileName,
                                   DWORD dwReplaceFlags, LPVOID lpExclude, LPVOID lpReserved);
// Moves a file or folder to a new name. An existing file there is replaced only with
// MOVEFILE_REPLACE_EXISTING (ERROR_ALREADY_EXISTS otherwise), in one step, and never a folder
// (ERROR_ACCESS_DENIED); a symbolic link at the new name is itself replaced. Another file system
// takes MOVEFILE_COPY_ALLOWED, with which a file is copied whole beside the new name, put in its
// place and then deleted at the old one (a folder fails with ERROR_ACCESS_DENIED); without it the
// move fails with ERROR_NOT_SAME_DEVICE. MOVEFILE_WRITE_THROUGH returns once the move is on the
// disk. The stand-in never restarts: MOVEFILE_DELAY_UNTIL_REBOOT, any other flag and a null new
// name fail with ERROR_INVALID_PARAMETER.
KYWIN_API BOOL WINAPI MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags);
// "*" and "?" in the last part of the path match as Windows matches them (case ignored).
KYWIN_API HANDLE WINAPI FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData);
KYWIN_API BOOL WINAPI FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData);
KYWIN_API BOOL WINAPI FindClose(HANDLE hFindFile);
KYWIN_API UINT WINAPI SetErrorMode(UINT uMode); // kept and answered; nothing is shown anyway
// The temporary folder, with a trailing '/': TMPDIR when set, else the machine's "Temp"; a machine
// folder a test or KYWIN_MACHINE names always keeps its own "Temp".
KYWIN_API DWORD WINAPI GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer);
// A new empty file "<prefix up to 3 chars><hex>.tmp" in the folder (uUnique 0).
KYWIN_API UINT WINAPI GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique, LPWSTR lpTempFileName);
// An existing path as it is (there are no short names); ERROR_FILE_NOT_FOUND otherwise.
KYWIN_API DWORD WINAPI GetLongPathNameW(LPCWSTR lpszShortPath, LPWSTR lpszLongPath, DWORD cchBuffer);
// The machine's system folder (fact "SystemDirectory").
KYWIN_API UINT WINAPI GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize);
// The process environment, in UTF-8 on POSIX.
KYWIN_API DWORD WINAPI GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize);

// ---- Modules ----
// LOAD_LIBRARY_AS_DATAFILE or LOAD_LIBRARY_AS_IMAGE_RESOURCE: the file (by its path) is only
// checked to be a sound PE image, never mapped nor run; ERROR_MOD_NOT_FOUND when it is missing,
// ERROR_BAD_EXE_FORMAT when it is no image. FreeLibrary releases the handle.
// With LOAD_LIBRARY_SEARCH_SYSTEM32 (given here, or made the default by SetDefaultDllDirectories)
// a bare name is looked up in the machine's system folder only; never beside the program nor in
// the current folder. The system's own libraries (kernel32, advapi32, user32, shell32) are the
// Win library itself, wherever they are looked up, unless marked absent.
KYWIN_API HMODULE WINAPI LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags);
KYWIN_API BOOL WINAPI SetDefaultDllDirectories(DWORD DirectoryFlags);

// ---- Messages ----
// FORMAT_MESSAGE_FROM_SYSTEM: the English system text of the codes the stand-in knows (ending in
// "\r\n"); others fail with ERROR_MR_MID_NOT_FOUND (317). Inserts are never filled in.
KYWIN_API DWORD WINAPI FormatMessageW(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                                      LPWSTR lpBuffer, DWORD nSize, va_list* Arguments);
KYWIN_API HLOCAL WINAPI LocalFree(HLOCAL hMem);

// ---- Locale ----
// The machine's user language (fact "UserLanguage", 1033 when not given).
KYWIN_API LANGID WINAPI GetUserDefaultLangID();
// LOCALE_IDEFAULTANSICODEPAGE (with or without LOCALE_RETURN_NUMBER) of the locales the stand-in
// knows; 0 with ERROR_INVALID_PARAMETER for others.
KYWIN_API int WINAPI GetLocaleInfoW(LCID Locale, UINT LCType, LPWSTR lpLCData, int cchData);

// ---- Text stepping ----
// By user-perceived characters (ICU grapheme clusters): surrogate pairs and combining marks stay
// whole. CharNextW stays on the terminator; CharPrevW stops at lpszStart.
KYWIN_API LPWSTR WINAPI CharNextW(LPCWSTR lpsz);
KYWIN_API LPWSTR WINAPI CharPrevW(LPCWSTR lpszStart, LPCWSTR lpszCurrent);

// ---- Resources ----
// String-table blocks of a module's KYWIN_STRING_TABLE in exactly one language (block id/16 + 1:
// sixteen counted strings). NULL module: the main program.
// LoadResource, LockResource and SizeofResource (winuser.h) take the block.
KYWIN_API HRSRC WINAPI FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage);

// ---- System information and versions ----
// GetSystemInfo answers the process's view (x86 for a 32-bit program on 64-bit Windows, as the
// machine's program bitness says); GetNativeSystemInfo the machine's processor.
KYWIN_API void WINAPI GetSystemInfo(LPSYSTEM_INFO lpSystemInfo);
KYWIN_API void WINAPI GetNativeSystemInfo(LPSYSTEM_INFO lpSystemInfo);
// Against the version the program is shown: the machine's, capped at 6.2 unless the main
// program's manifest (KYWIN_MANIFEST) names the newer Windows among its supported systems.
KYWIN_API BOOL WINAPI VerifyVersionInfoW(LPOSVERSIONINFOEXW lpVersionInformation, DWORD dwTypeMask,
                                         ULONGLONG dwlConditionMask);
KYWIN_API ULONGLONG WINAPI VerSetConditionMask(ULONGLONG ConditionMask, DWORD TypeMask, BYTE Condition);

// ---- Security ----
KYWIN_API BOOL WINAPI AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY pIdentifierAuthority, BYTE nSubAuthorityCount,
                                               DWORD nSubAuthority0, DWORD nSubAuthority1, DWORD nSubAuthority2,
                                               DWORD nSubAuthority3, DWORD nSubAuthority4, DWORD nSubAuthority5,
                                               DWORD nSubAuthority6, DWORD nSubAuthority7, PSID* pSid);
KYWIN_API PVOID WINAPI FreeSid(PSID pSid);
// The built-in Administrators SID is a member when the machine's fact "Administrator" is 1.
KYWIN_API BOOL WINAPI CheckTokenMembership(HANDLE TokenHandle, PSID SidToCheck, PBOOL IsMember);
KYWIN_API BOOL WINAPI OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, PHANDLE TokenHandle);
KYWIN_API BOOL WINAPI LookupPrivilegeValueA(LPCSTR lpSystemName, LPCSTR lpName, PLUID lpLuid);
// Succeeds; the last error is ERROR_NOT_ALL_ASSIGNED when the machine's fact "Privileges" does
// not hold a requested privilege, else 0.
KYWIN_API BOOL WINAPI AdjustTokenPrivileges(HANDLE TokenHandle, BOOL DisableAllPrivileges, PTOKEN_PRIVILEGES NewState,
                                            DWORD BufferLength, PTOKEN_PRIVILEGES PreviousState, LPDWORD ReturnLength);

// ---- Registry ----
// The machine's registry file. A 32-bit program (the machine's default) sees
// HKEY_LOCAL_MACHINE\SOFTWARE\X at SOFTWARE\WOW6432Node\X; KEY_WOW64_64KEY reads the 64-bit view.
KYWIN_API LONG WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
KYWIN_API LONG WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                       LPBYTE lpData, LPDWORD lpcbData);
KYWIN_API LONG WINAPI RegCloseKey(HKEY hKey);
// Writers (tests prepare machines with them): the registry file is written back at once.
KYWIN_API LONG WINAPI RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                                      REGSAM samDesired, LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                                      LPDWORD lpdwDisposition);
KYWIN_API LONG WINAPI RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                                     DWORD cbData);

// ---- Named mutexes ----
// A named mutex is a lock file in the machine folder held with flock, so every process of the
// machine sees it and it goes when its holder ends. The name's characters are escaped in the file
// name. A second creation (this process or another) answers a handle with ERROR_ALREADY_EXISTS.
KYWIN_API HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCWSTR lpName);

// ---- Restart ----
// Recorded in the machine record ("restart <flags> <reason>"); nothing restarts. Answers TRUE.
KYWIN_API BOOL WINAPI ExitWindowsEx(UINT uFlags, DWORD dwReason);
// Time passes on the test clock (kywin::AdvanceClock) rather than on the wall clock: nothing in
// this machine happens meanwhile but what a program does itself.
KYWIN_API void WINAPI Sleep(DWORD dwMilliseconds);
// COM starts per thread, counted as CoInitialize counts (objbase.h): S_OK on the first, S_FALSE after.
KYWIN_API HRESULT WINAPI CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
KYWIN_API void WINAPI CoUninitialize();

} // extern "C"

namespace kywin {
// A structured exception as RaiseException raises it (a C++ exception here; the guards that
// catch every structured exception catch it).
struct KYWIN_API StructuredException {
  DWORD code;
};
// The argument vector of a Windows command line as the C runtime splits it: the first argument
// runs to the next blank, or from a leading quote to the next quote; the others follow the
// backslash and quote rules (2n backslashes and a quote: n backslashes and a quote that opens or
// closes; 2n+1: n and a literal quote; "" inside quotes: a literal quote).
KYWIN_API std::vector<std::u16string> SplitWindowsCommandLine(std::u16string_view commandLine);
// The command line that gives exactly these arguments back (the inverse of the split above).
KYWIN_API std::u16string QuoteWindowsArgument(std::u16string_view argument);
// The version resource block of a PE image in memory: 0, or the error GetFileVersionInfoSizeW gives.
KYWIN_API DWORD ReadPeVersionResource(std::string_view image, std::string& block);
// The file version of a version resource block; false when it holds no sound fixed information.
KYWIN_API bool ReadFixedFileVersion(std::string_view block, DWORD& high, DWORD& low);
} // namespace kywin
