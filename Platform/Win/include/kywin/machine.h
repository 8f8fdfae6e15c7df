// The stand-in Windows machine: one folder holds its facts, so that a program finds the same
// machine whether a test calls it or it runs as a child process. The folder is the environment
// variable KYWIN_MACHINE, or what a test sets here; without either, a folder of defaults under
// the system's temporary folder. It holds:
//   machine.txt    the facts, "Name=Value" lines (below); missing facts take their defaults
//   registry.reg   the registry in the .reg export format ("Windows Registry Editor Version 5.00")
//   answers.txt    the user's queued answers, one per line: "messagebox <button>"; a message box
//                  takes the first when the in-process queue (kywin::PushAnswer) has none
//   record.txt     what programs showed, started, mailed or restarted, one line each (appended)
//   Temp/          the user's temporary folder
//   Mutex/         the lock files of named mutexes
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kywin {

// The facts of machine.txt and their defaults (Windows 10 x64, English user, an administrator).
struct MachineFacts {
  DWORD majorVersion = 10; // WindowsVersion=10.0.19045
  DWORD minorVersion = 0;
  DWORD buildNumber = 19045;
  WORD servicePackMajor = 0; // ServicePack=1.0
  WORD servicePackMinor = 0;
  WORD nativeArchitecture = 9;                        // Architecture=x86 | x64 | arm64 (PROCESSOR_ARCHITECTURE_*)
  bool program64 = false;                             // ProgramBits=32 | 64: the bitness of the programs that run
  bool administrator = true;                          // Administrator=1 | 0
  std::u16string privileges = u"SeShutdownPrivilege"; // Privileges=names separated by ','
  LANGID userLanguage = 1033;                         // UserLanguage=1049
  UINT ansiCodePage = 1251;                           // AnsiCodePage=1251 (CP_ACP; applied when the facts are written
  UINT oemCodePage = 866;                             // OemCodePage=866  (CP_OEMCP;  and when a process starts on them)
  std::u16string systemDirectory;                     // SystemDirectory=path; default: the Win library's folder
  // Clock=2024-03-05T10:20:59.000 (UTC): a program started on the machine reads this time first,
  // and ClockStep=1000 milliseconds later at each reading after (kywin::SetClock); none: the
  // system's clock.
  std::optional<SYSTEMTIME> clock;
  DWORD clockStep = 0;
};

// Reads machine.txt text: unknown names and blank or ';' lines are passed over. A line that
// cannot be read (no '=', a bad number, an unknown architecture) is an error naming the line.
struct FactsParse {
  MachineFacts facts;
  std::string error; // empty when every line was read
};
KYWIN_API FactsParse ParseMachineFacts(std::string_view text);
KYWIN_API std::string FormatMachineFacts(const MachineFacts& facts);

// The machine folder (absolute, UTF-8, no trailing '/'); created with its subfolders on first use.
KYWIN_API std::string MachineFolder();
// Sets the folder for this process (and, through KYWIN_MACHINE, its children); empty returns to
// the variable or the default. Forgets what was read from the old folder.
KYWIN_API void SetMachineFolder(const std::string& folder);
// The facts of the current folder (read from machine.txt each time it changed), and writing them
// whole: false, with the last error set, when they could not be, and the earlier facts stay.
KYWIN_API MachineFacts GetMachineFacts();
KYWIN_API bool WriteMachineFacts(const MachineFacts& facts);

// The lines of record.txt, and appending one (used by the layer; open to tests for the run
// record of a child). A line is appended only to the machine's own file (a regular file with one
// name, reached without a link, never waited on) or a new one; anything else there is named in a
// note and left as it is.
KYWIN_API std::vector<std::u16string> MachineRecord();
KYWIN_API void AppendMachineRecord(std::u16string_view line);
// Appends an answer line to answers.txt ("messagebox 6"). The file is replaced whole: false, with
// the last error set, when the new one could not be written, and the earlier answers stay.
KYWIN_API bool QueueMachineAnswer(std::u16string_view line);
// Takes the first answer of answers.txt that starts with the word (e.g. "messagebox"), or nothing;
// also nothing, with the last error set, when the file without it could not be written (the
// answer stays queued).
KYWIN_API std::optional<std::u16string> TakeMachineAnswer(std::u16string_view word);

// The files of the machine folder are the programs' own: the user never names them. One is read
// whole, at most maxBytes (the bound its kind needs), from a regular file only: a fifo is refused
// without waiting for a writer. A missing file reads as empty (true). Anything else (a folder, a
// fifo, a file above the bound, one that cannot be read, too little memory to hold it) reads as
// empty and answers false, after a note on the standard error that names the file and the reason
// (NoteMachineFileRefused); the file stays as it is.
KYWIN_API bool ReadMachineFile(const char* name, size_t maxBytes, std::string& bytes);
// Replaces a file of the machine folder whole (WholeFile::OpenOwn): never through a link, and only
// where none or the program's own regular file of one name is. False, with the last error set,
// when it could not be written; a file there that is not the machine's own is named in a note,
// and it stays as it was, as does the file a link names or another name shares.
KYWIN_API bool WriteMachineFile(const char* name, std::string_view bytes);
// The note of a file of the machine folder that was left alone: "kywin: the machine's file 'PATH'
// is left as it is: REASON"; not again while it is the last one noted.
KYWIN_API void NoteMachineFileRefused(const std::string& path, const std::string& reason);
// The bounds of the machine's files: its facts and queued answers are a few lines each, the
// installer's products one line a product, the registry and the record grow with what programs
// do.
constexpr size_t kMachineFactsMost = size_t{1} << 20;    // machine.txt, 1 MiB
constexpr size_t kMachineAnswersMost = size_t{1} << 20;  // answers.txt, 1 MiB
constexpr size_t kMachineProductsMost = size_t{1} << 24; // msi-products.txt, 16 MiB
constexpr size_t kMachineRegistryMost = size_t{1} << 26; // registry.reg, 64 MiB
constexpr size_t kMachineRecordMost = size_t{1} << 26;   // record.txt, 64 MiB

// The main program's file as GetModuleFileNameW(NULL) reports it, and the folder a bare library
// name is looked up in beside the program (its resources stay those of the real program); empty
// returns to the real file. Forgotten by kywin::ResetAll.
KYWIN_API void SetProgramFile(std::u16string_view path);

// ---- The registry file ----
// One registry value: REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ (texts with their terminators),
// REG_DWORD, REG_QWORD, REG_BINARY or another type kept as bytes.
struct RegistryValue {
  std::u16string name; // empty: the key's default value ("@")
  DWORD type = REG_SZ;
  std::vector<BYTE> data;
};
struct RegistryKey {
  std::u16string path; // full path with the root's long name: "HKEY_LOCAL_MACHINE\\SOFTWARE\\X"
  std::vector<RegistryValue> values;
};
// Reads the .reg export format: the header line, [key] sections, [-key] deletions, "name"=...
// and @=... values as "text" (with \\ and \" escapes), dword:XXXXXXXX, hex:..., hex(N):... with
// '\\' line continuations. Text in UTF-16LE with its byte-order mark or UTF-8. A bad line is an
// error naming the line; what was read before it is kept.
struct RegistryParse {
  std::vector<RegistryKey> keys;
  std::string error;
};
KYWIN_API RegistryParse ParseRegistryFile(std::string_view bytes);
// The .reg text (UTF-16LE with its byte-order mark, "\r\n" line ends) of keys; parses back equal.
KYWIN_API std::string FormatRegistryFile(const std::vector<RegistryKey>& keys);

} // namespace kywin
