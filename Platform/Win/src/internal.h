// Helpers shared by the sources of the Win library; not exported.
#pragma once

#include <windows.h>

#include <kywin/utf8.h>

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace kywin::detail {

// Length of a terminated UTF-16 text; 0 for NULL.
std::size_t Length(const char16_t* text);
inline std::u16string_view View(const char16_t* text) { return {text ? text : u"", Length(text)}; }

// Code page conversions of whole texts (no length rules): unmappable characters become '?'
// (or U+FFFD from invalid UTF-8). The code page must be CP_ACP, CP_OEMCP, CP_UTF8 or a supported one.
std::u16string ToWide(UINT codePage, std::string_view bytes);
std::string FromWide(UINT codePage, std::u16string_view text);
// The sources below reach the one UTF-8 conversion as their own.
using kywin::Utf16ToUtf8;
using kywin::Utf8ToUtf16;
// Whether the bytes are well-formed UTF-8, and whether a UTF-16 text has a lone surrogate: the
// checks of MB_ERR_INVALID_CHARS and WC_ERR_INVALID_CHARS (utf8.cpp).
bool IsWellFormedUtf8(std::string_view bytes);
bool HasLoneSurrogate(std::u16string_view text);
// An ANSI argument of an "A" function in UTF-16; NULL stays NULL.
struct AnsiArg {
  explicit AnsiArg(LPCSTR text);
  LPCWSTR get() const { return isNull ? nullptr : wide.c_str(); }
  std::u16string wide;
  bool isNull;
};

// A Windows path as a POSIX path: UTF-8, '\\' turned into '/'.
std::string PosixPath(std::u16string_view path);
// Whether the path holds a character Windows refuses in a file name (the path's separators and a
// drive's colon aside).
bool HasRefusedCharacter(std::u16string_view path);
void ResetDrives();
// The Windows error of an errno value; path, when given, tells a missing file from a missing folder.
DWORD ErrorOf(int error, const std::string& path);
// The file a chain of symbolic links at path ends at (path itself when it is no link); false with
// errno set when a link cannot be read or the chain is too long.
bool ResolveLinks(const std::string& path, std::string& target);
// Renames from to the name to unless something already has that name (EEXIST).
bool RenameNoReplace(const std::string& from, const std::string& to);
// The process's umask, read without changing it.
unsigned ProcessUmask();
void ResetDiskSpace();
// How many of size bytes fit on the disk a test made small, taken from its space (files.cpp).
size_t TakeDiskSpace(size_t size);
void ResetWrittenFiles();
// The folder of a file just renamed into it, on the disk (wholefile.cpp); false with errno set.
// A folder that may be written and searched but not read is flushed through the file instead.
bool FlushFolderOf(const std::string& file);
// A turn of the writers of one file that each replace it by a rename (wholefile.cpp): an exclusive
// lock on the file itself, taken again on the file that has the name when a rename took it away
// while this one waited. It needs no right to read the folder. A missing file is made empty (with
// newMode less the umask) to hold the lock, and removed again at the end unless a rename replaced
// it. Held() is false when the file cannot be opened or is no plain file: the write then goes
// unguarded, and fails on its own if the file cannot be written.
class FileTurn {
public:
  explicit FileTurn(const std::string& target, mode_t newMode = 0666);
  FileTurn(const FileTurn&) = delete;
  FileTurn& operator=(const FileTurn&) = delete;
  ~FileTurn();
  bool Held() const { return fd_ >= 0; }
  // The file under the lock, for reading what it holds now; -1 when no turn is held.
  int Descriptor() const { return fd_; }

private:
  std::string target_;
  int fd_ = -1;
  bool made_ = false;
};
void ResetFlushedFolders();

// Case-insensitive equality by Unicode case folding, as Windows matches names.
bool EqualNoCase(std::u16string_view a, std::u16string_view b);
std::u16string FoldCase(std::u16string_view text);

// A table of fixed name that the module itself defines (KYWIN_DIALOG_TABLE...), or nullptr.
const void* ModuleTable(HMODULE module, const char* symbol);

// Handles of the process runner (files.cpp keeps the one handle table).
HANDLE NewPipeHandle(int fd, bool inherit);
HANDLE NewProcessHandle(int pid, int exitFd);
HANDLE NewThreadHandle();
int InheritableFd(HANDLE handle, bool& inherit); // -1 when it is no file or pipe
bool SetInherit(HANDLE handle, bool inherit);
// -1: no process handle; 0: it runs; 1: it ended (the code in exitCode). `block` waits for the end.
int ProcessState(HANDLE handle, bool block, DWORD* exitCode);
// The exit-code channel a child of this layer writes its full code to (ExitProcess).
void ReportExitCode(UINT code);

// Images opened as data (peimage.cpp).
HMODULE LoadDataImage(LPCWSTR name);
bool FreeDataImage(HMODULE module);
DWORD ReadVersionResource(std::string_view bytes, std::string& block);
bool FixedFileInfo(std::string_view block, size_t& offset);

// The time a test set the clock to (kywin::SetClock); none while the real clock runs.
std::optional<timespec> SetClockTime();

// Process state kept for kywin::ResetAll.
void ResetModules();
void ResetAnswers();
void ResetProcess();
void ResetCodePages();
void ResetCollation();

// The count of user actions ever queued (pump.cpp), and for the first pending answer of a kind
// (an int of kywin::AnswerKind) that count when it was pushed: the actions queued before it.
std::uint64_t ActionsQueued();
std::optional<std::uint64_t> AnswerMark(int kind);

// Whether a test made the module with that name look absent (SetModuleAbsent).
bool IsModuleAbsent(std::u16string_view name);

} // namespace kywin::detail
