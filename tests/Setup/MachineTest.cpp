// The stand-in Windows machine that setup runs on: its facts and registry files, the user's
// queued answers, files, code pages, character stepping and string-table blocks.
#include "SetupFixture.h"

#include <sys/stat.h>

#include <functional>

using setuptest::ReadBytes;
using setuptest::SetupTest;
using setuptest::U16;
using setuptest::U8;
using setuptest::WriteBytes;

// Formatting and parsing are checked against each other: the facts are written as text, read back,
// and written again, and the two texts must match. The second half feeds single bad lines and
// checks that the error names the right line.
TEST_F(SetupTest, MachineFactsRoundTripAndBadLines) {
  kywin::MachineFacts facts;
  facts.majorVersion = 6;
  facts.minorVersion = 1;
  facts.buildNumber = 7601;
  facts.servicePackMajor = 1;
  facts.nativeArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
  facts.administrator = false;
  facts.userLanguage = 1049;
  facts.systemDirectory = u"/tmp/\u0436/System32";
  // SYSTEMTIME puts the day of the week third, so this is 5 March 2024, 10:20:59.007, not day 0.
  // The text form of the clock, as in the cases below, has no weekday.
  facts.clock = SYSTEMTIME{2024, 3, 0, 5, 10, 20, 59, 7};
  facts.clockStep = 1000;
  const kywin::FactsParse back = kywin::ParseMachineFacts(kywin::FormatMachineFacts(facts));
  EXPECT_EQ(back.error, "");
  // Comparing texts alone would miss a field that the formatter drops, since it would be absent
  // from both sides. The clock and its step are therefore also checked directly on the parsed
  // facts.
  EXPECT_EQ(kywin::FormatMachineFacts(back.facts), kywin::FormatMachineFacts(facts));
  ASSERT_TRUE(back.facts.clock);
  EXPECT_EQ(back.facts.clock->wMinute, 20);
  EXPECT_EQ(back.facts.clock->wMilliseconds, 7);
  EXPECT_EQ(back.facts.clockStep, 1000u);
  struct Case {
    const char* text;
    const char* error; // empty: read
  };
  const Case cases[] = {{"; comment\n\nWindowsVersion=6.1\n", ""},
                        {"WindowsVersion=6\n", "machine.txt line 1"},
                        {"WindowsVersion=6.1.2.3\n", "machine.txt line 1"},
                        {"\nServicePack=70000\n", "machine.txt line 2"},
                        {"Architecture=mips\n", "machine.txt line 1"},
                        {"Administrator=yes\n", "machine.txt line 1"},
                        {"UserLanguage=-1\n", "machine.txt line 1"},
                        {"no equals sign\n", "machine.txt line 1"},
                        {"Clock=2024-03-05T10:20:59.000\nClockStep=250\n", ""},
                        {"Clock=2024-03-05 10:20:59\n", "machine.txt line 1"},
                        {"Clock=2024-13-05T10:20:59.000\n", "machine.txt line 1"},
                        {"Clock=2024-03-05T10:60:00.000\n", "machine.txt line 1"},
                        {"ClockStep=-1\n", "machine.txt line 1"},
                        {"Unknown=1\n", ""}};
  for (const Case& c : cases) {
    const kywin::FactsParse parsed = kywin::ParseMachineFacts(c.text);
    // Only the start of the error is compared, so the wording after the line number is free to
    // change. For a case that should be read, this compares two empty strings and proves nothing;
    // the next check is the one that requires no error.
    EXPECT_EQ(parsed.error.substr(0, std::string(c.error).size()), c.error) << c.text;
    EXPECT_EQ(parsed.error.empty(), !*c.error) << c.text;
  }
}

TEST_F(SetupTest, RegistryFileReadsWritesAndRefusesBadInput) {
  // One text covers the forms a value can take: the default value, escaped quotes and backslashes,
  // a number, bytes continued over a line end, and a typed hex list. It also sets and then deletes
  // a value, and deletes a whole key.
  const std::string text = "Windows Registry Editor Version 5.00\r\n\r\n"
                           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\r\n"
                           "@=\"default\"\r\n"
                           "\"Quote\"=\"say \\\"hi\\\" C:\\\\x\"\r\n"
                           "\"Num\"=dword:0000ffff\r\n"
                           "\"Bin\"=hex:01,02,\\\r\n  03\r\n"
                           "\"Multi\"=hex(7):61,00,00,00,00,00\r\n"
                           "[HKLM\\SOFTWARE\\B]\r\n\"Gone\"=\"x\"\r\n\"Gone\"=-\r\n"
                           "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\C]\r\n";
  const kywin::RegistryParse parsed = kywin::ParseRegistryFile(text);
  ASSERT_EQ(parsed.error, "");
  // Three key lines give two keys, because the one starting with a minus only deletes and leaves
  // no entry behind.
  ASSERT_EQ(parsed.keys.size(), 2u);
  EXPECT_EQ(parsed.keys[0].path, u"HKEY_LOCAL_MACHINE\\SOFTWARE\\A");
  // The short root HKLM in the text comes back under its full name, so both spellings lead to the
  // same key.
  EXPECT_EQ(parsed.keys[1].path, u"HKEY_LOCAL_MACHINE\\SOFTWARE\\B");
  ASSERT_EQ(parsed.keys[0].values.size(), 5u);
  // The key stays although its one value was set and then removed by the "-" line.
  EXPECT_TRUE(parsed.keys[1].values.empty());
  const auto& v = parsed.keys[0].values;
  EXPECT_EQ(v[0].name, u"");
  // String data is kept as UTF-16LE bytes with the terminating null included. The two zero bytes
  // need an explicit length, since a plain literal would end at the first of them.
  const std::string quote = setuptest::Utf16Le(u"say \"hi\" C:\\x") + std::string("\0\0", 2);
  EXPECT_EQ(v[1].data, std::vector<BYTE>(quote.begin(), quote.end()));
  EXPECT_EQ(v[2].type, static_cast<DWORD>(REG_DWORD));
  // The number is stored low byte first: 0000ffff becomes FF FF 00 00.
  EXPECT_EQ(v[2].data, (std::vector<BYTE>{0xFF, 0xFF, 0, 0}));
  EXPECT_EQ(v[3].data, (std::vector<BYTE>{1, 2, 3}));
  EXPECT_EQ(v[4].type, static_cast<DWORD>(REG_MULTI_SZ));
  // Written and read back the same; the file is UTF-16LE with its mark, as regedit writes it.
  const std::string written = kywin::FormatRegistryFile(parsed.keys);
  EXPECT_EQ(written.substr(0, 2), "\xFF\xFE");
  const kywin::RegistryParse again = kywin::ParseRegistryFile(written);
  ASSERT_EQ(again.error, "");
  ASSERT_EQ(again.keys.size(), parsed.keys.size());
  for (size_t i = 0; i < again.keys.size(); ++i) {
    // The sizes are asserted before the loops index both sides, so a value lost in writing ends
    // the test instead of reading past the end of a vector.
    ASSERT_EQ(again.keys[i].values.size(), parsed.keys[i].values.size());
    for (size_t k = 0; k < again.keys[i].values.size(); ++k) {
      EXPECT_EQ(again.keys[i].values[k].name, parsed.keys[i].values[k].name);
      EXPECT_EQ(again.keys[i].values[k].type, parsed.keys[i].values[k].type);
      EXPECT_EQ(again.keys[i].values[k].data, parsed.keys[i].values[k].data);
    }
  }
  struct Bad {
    const char* text;
    const char* error;
  };
  // In the case with the missing quote, the name runs to the next quote and becomes "A=", and the
  // character after it is x instead of an equals sign. The dword case has nine digits where eight
  // are the limit, and the hex case has half a byte.
  const Bad bad[] = {
      {"REGEDIT5\r\n", "registry.reg line 1: not a registry file"},
      {"Windows Registry Editor Version 5.00\r\n\"A\"=\"x\"\r\n", "registry.reg line 2: value before any key"},
      {"Windows Registry Editor Version 5.00\r\n[HKEY_NOWHERE\\X]\r\n", "registry.reg line 2: unknown root key"},
      {"Windows Registry Editor Version 5.00\r\n[HKLM\\X]\r\n\"A\"=dword:123456789\r\n",
       "registry.reg line 3: bad value data"},
      {"Windows Registry Editor Version 5.00\r\n[HKLM\\X]\r\n\"A\"=hex:0\r\n", "registry.reg line 3: bad value data"},
      {"Windows Registry Editor Version 5.00\r\n[HKLM\\X]\r\n\"A=\"x\"\r\n",
       "registry.reg line 3: no '=' after the value name"},
      {"Windows Registry Editor Version 5.00\r\n[HKLM\\X\r\n", "registry.reg line 2: bad key line"},
      {"Windows Registry Editor Version 5.00\r\n[HKLM\\X]\r\n\"A\"=\"unclosed\r\n",
       "registry.reg line 3: bad value data"}};
  for (const Bad& b : bad)
    EXPECT_EQ(kywin::ParseRegistryFile(b.text).error, b.error) << b.text;
  // Truncated inside a value or a key line: an error, and the keys before it kept.
  const kywin::RegistryParse cut = kywin::ParseRegistryFile(text.substr(0, text.find("say") + 3));
  EXPECT_EQ(cut.error, "registry.reg line 5: bad value data");
  EXPECT_EQ(cut.keys.size(), 1u);
  // Seven bytes are three and a half UTF-16 units, so this cut also leaves half a character at the
  // end. The damage is in the last key, and the first one survives.
  const kywin::RegistryParse cutWritten = kywin::ParseRegistryFile(written.substr(0, written.size() - 7));
  EXPECT_NE(cutWritten.error, "");
  EXPECT_EQ(cutWritten.keys.size(), 1u);
}

// The same path is created twice, once plainly and once with the 64-bit flag, and must end up as
// two separate keys. Each holds a different number, so a later read shows which view it reached.
TEST_F(SetupTest, RegistryViewsOfA32BitProgram) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(
      RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vendor", 0, nullptr, 0, KEY_WRITE, nullptr, &key, &disposition),
      ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  const DWORD one = 1;
  ASSERT_EQ(RegSetValueExW(key, u"Bits", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vendor", 0, nullptr, 0, KEY_WRITE | KEY_WOW64_64KEY,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const DWORD two = 2;
  RegSetValueExW(key, u"Bits", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&two), 4);
  RegCloseKey(key);
  // The file on disk is parsed rather than queried through the API, which shows where each view
  // really stores its key: the plain call went under WOW6432Node, the flagged one did not.
  const std::string file = ReadBytes(folder_ / "registry.reg");
  const kywin::RegistryParse parsed = kywin::ParseRegistryFile(file);
  ASSERT_EQ(parsed.keys.size(), 2u);
  EXPECT_EQ(parsed.keys[0].path, u"HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Vendor");
  EXPECT_EQ(parsed.keys[1].path, u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor");
  // The size is both input and output. The first query leaves it at 4, the size of a DWORD, so the
  // later query can use it again without a reset.
  DWORD value = 0, size = sizeof value, type = 0;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vendor", 0, KEY_READ, &key), ERROR_SUCCESS);
  // The lower-case name finds the value written as "Bits", since value names ignore case.
  EXPECT_EQ(RegQueryValueExW(key, u"bits", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
  EXPECT_EQ(value, 1u);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  RegCloseKey(key);
  // Only the program's bitness changes here. The open below is the same call as before, without a
  // view flag, and now reaches the other key within the same process.
  Facts([](kywin::MachineFacts& f) { f.program64 = true; });
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vendor", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExW(key, u"Bits", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
  EXPECT_EQ(value, 2u) << "a 64-bit program sees the 64-bit view";
  RegCloseKey(key);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Nothing", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegCloseKey(nullptr), ERROR_INVALID_HANDLE);
}

// Answers come from two queues, one in the process and one in the machine's file, with a default
// when both are empty. The four boxes take them in turn: 7 from the file, the pushed answer, 6
// from the file, then the default.
TEST_F(SetupTest, AnswersAndRecordOfANamedMachine) {
  kywin::QueueMachineAnswer(u"messagebox 7");
  kywin::QueueMachineAnswer(u"messagebox 6");
  EXPECT_EQ(MessageBoxW(nullptr, u"Restart?\r\nNow", u"Setup", MB_YESNO), IDNO);
  // The 6 is still waiting in the file at this point, so getting IDCANCEL shows that the
  // in-process queue is asked first and that the file keeps its answer for the next box.
  kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDCANCEL);
  EXPECT_EQ(MessageBoxW(nullptr, u"In process first", u"Setup", MB_OKCANCEL), IDCANCEL);
  EXPECT_EQ(MessageBoxW(nullptr, u"Then the file", u"Setup", MB_YESNO), IDYES);
  // Nothing is queued any more, so the box answers with its first button, Yes.
  EXPECT_EQ(MessageBoxW(nullptr, u"Default", u"Setup", MB_YESNO), IDYES);
  const auto record = kywin::MachineRecord();
  ASSERT_EQ(record.size(), 4u);
  // A record line holds the box's flags in hex, the answer, the caption and the text: MB_YESNO is
  // 0x4 and IDNO is 7. Line breaks in the text are escaped so that one box stays one line.
  EXPECT_EQ(record[0], u"messagebox 0x4 7 Setup: Restart?\\r\\nNow");
  EXPECT_EQ(record[1], u"messagebox 0x1 2 Setup: In process first");
}

// The machine's own files were written through whatever stood at their names: the record was
// appended through a symbolic or hard link (a user's notes.txt gained a line per box, a dangling
// link made a file in another folder), the facts, answers and registry replaced the file a link
// named, a named mutex's lock was made through a dangling link. Each writer now writes only its
// own file (a regular file with one name, or none), leaves anything else as it is, and names it;
// the file a link names or another name shares keeps its bytes.
TEST_F(SetupTest, TheMachineWritesOnlyItsOwnFiles) {
  namespace fs = std::filesystem;
  const fs::path other = folder_ / "elsewhere" / "notes.txt", made = folder_ / "elsewhere" / "made.txt";
  // The folder has to exist, or a write through the dangling link would fail for want of a folder
  // and the check that nothing was made would pass for the wrong reason.
  fs::create_directories(other.parent_path());
  struct Writer {
    const char* file;
    std::function<void()> write;
  };
  // Each entry triggers one writer, and those that return a result expect a refusal. Appending to
  // the record is judged only by the message and the files afterwards.
  const Writer writers[] = {{"record.txt", [] { kywin::AppendMachineRecord(u"messagebox 0x0 1 Setup: line"); }},
                            {"machine.txt", [] { EXPECT_FALSE(kywin::WriteMachineFacts(kywin::MachineFacts{})); }},
                            {"answers.txt", [] { EXPECT_FALSE(kywin::QueueMachineAnswer(u"messagebox 6")); }},
                            {"registry.reg",
                             [] {
                               HKEY key = nullptr;
                               EXPECT_NE(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Own", 0, nullptr, 0, KEY_WRITE,
                                                         nullptr, &key, nullptr),
                                         ERROR_SUCCESS);
                             }},
                            {"Mutex/Own.lock", [] {
                               // A mutex refused is not kept in the process: the next one opens its file again.
                               EXPECT_EQ(CreateMutexW(nullptr, FALSE, u"Own"), nullptr);
                             }}};
  struct Kind {
    const char* what;
    const char* reason;
  };
  // Both kinds of link give the same reason, because the name itself is examined and not what it
  // points to. The hard link is a regular file, recognised by its count of names.
  const Kind kinds[] = {{"a symbolic link", "it is a symbolic link"},
                        {"a dangling link", "it is a symbolic link"},
                        {"a hard link", "it has 2 names (a hard link)"},
                        {"a fifo", "it is a fifo"},
                        {"a socket", "it is a socket"},
                        {"a folder", "it is a folder"}};
  for (const Kind& kind : kinds) {
    for (const Writer& writer : writers) {
      SCOPED_TRACE(std::string(kind.what) + " at " + writer.file);
      const fs::path at = folder_ / writer.file;
      const std::string k = kind.what;
      // The target is restored and the dangling link's target removed before each round, so a
      // failure in one combination cannot spoil the next.
      WriteBytes(other, "keep");
      fs::remove(made);
      if (k == "a symbolic link")
        fs::create_symlink(other, at);
      else if (k == "a dangling link")
        fs::create_symlink(made, at);
      else if (k == "a hard link")
        fs::create_hard_link(other, at);
      else if (k == "a fifo")
        ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
      else if (k == "a socket")
        ASSERT_EQ(::mknod(at.c_str(), S_IFSOCK | 0600, 0), 0);
      else
        fs::create_directory(at);
      // symlink_status does not follow a link, so this is the type of the name itself. A plain
      // status would describe the target, and a link replaced by a regular file would go
      // unnoticed.
      const fs::file_type type = fs::symlink_status(at).type();
      testing::internal::CaptureStderr();
      writer.write();
      const std::string err = testing::internal::GetCapturedStderr();
      EXPECT_NE(err.find("kywin: the machine's file '" + at.string() + "' is left as it is: " + kind.reason),
                std::string::npos)
          << err;
      EXPECT_EQ(ReadBytes(other), "keep") << "the other file as it was";
      EXPECT_FALSE(fs::exists(fs::symlink_status(made))) << "nothing made where the link points";
      EXPECT_EQ(fs::symlink_status(at).type(), type) << "the name as it was";
      // This removes the link or other object and not the link's target. The name must be free
      // again, since the next writer or kind creates its own object there.
      fs::remove(at);
    }
  }
  // Their own files, and none, are written as before.
  kywin::AppendMachineRecord(u"own");
  // Exactly one line is expected, which also shows that the lines refused in the loop were not
  // held back and written later.
  EXPECT_EQ(kywin::MachineRecord(), std::vector<std::u16string>{u"own"});
  EXPECT_TRUE(kywin::QueueMachineAnswer(u"messagebox 6"));
  EXPECT_EQ(kywin::TakeMachineAnswer(u"messagebox"), u"6");
  HANDLE mutex = CreateMutexW(nullptr, FALSE, u"Own");
  EXPECT_NE(mutex, nullptr);
  CloseHandle(mutex);
}

TEST_F(SetupTest, FilesOfTheMachine) {
  const std::u16string a = U16((folder_ / "a.txt").string()), b = U16((folder_ / "b.txt").string());
  WriteBytes(folder_ / "a.txt", "data");
  EXPECT_TRUE(CopyFileW(a.c_str(), b.c_str(), TRUE));
  EXPECT_EQ(ReadBytes(folder_ / "b.txt"), "data");
  // The last argument means "fail if the target exists", so the same copy fails here and succeeds
  // below with FALSE.
  EXPECT_FALSE(CopyFileW(a.c_str(), b.c_str(), TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  // The literal pins the value of the constant, and asking a second time shows that reading the
  // last error does not clear it.
  EXPECT_EQ(GetLastError(), 80u);
  EXPECT_TRUE(CopyFileW(a.c_str(), b.c_str(), FALSE));
  EXPECT_EQ(GetFileAttributesW(a.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(SetFileAttributesW(a.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetFileAttributesW(a.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(SetFileAttributesW(a.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesW(U16(folder_.string()).c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(GetFileAttributesW(U16((folder_ / "none").string()).c_str()), INVALID_FILE_ATTRIBUTES);
  // The question mark is legal in a Linux file name but not in a Windows one, so the refusal has
  // to come from a check of the name and not from the file system.
  HANDLE h = CreateFileW(U16((folder_ / "new?.txt").string()).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
  h = CreateFileW(a.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  h = CreateFileW(a.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // OPEN_ALWAYS on an existing file succeeds and still sets this error, so callers must judge
  // success by the handle.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  char buf[8] = {};
  DWORD got = 0;
  EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &got, nullptr));
  EXPECT_EQ(std::string(buf, got), "data");
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_FALSE(CloseHandle(h));
  // Patterns match names with case ignored; "*.*" matches all.
  WriteBytes(folder_ / "Setup.MSI", "");
  struct Case {
    const char* pattern;
    size_t found;
  };
  // The folder holds a.txt, b.txt and Setup.MSI at this point, hence 3 for everything and 2 for
  // one character before .txt. A file added earlier in the test would change these counts.
  const Case cases[] = {{"*.msi", 1}, {"*.*", 3}, {"?.txt", 2}, {"b*", 1}, {"*.exe", 0}};
  for (const Case& c : cases) {
    size_t found = 0;
    WIN32_FIND_DATAW data;
    HANDLE f = FindFirstFileW(U16((folder_ / c.pattern).string()).c_str(), &data);
    if (f != INVALID_HANDLE_VALUE) {
      do
        ++found;
      while (FindNextFileW(f, &data));
      // The error is read before FindClose, which may set its own, and tells a finished search
      // from a failed one.
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
      FindClose(f);
    }
    // The machine's own subfolders (Temp, Mutex) are in the folder too.
    size_t own = 0;
    for (const char* sub : {"Temp", "Mutex"})
      if (c.pattern == std::string("*.*") && std::filesystem::exists(folder_ / sub))
        ++own;
    EXPECT_EQ(found - own, c.found) << c.pattern;
  }
  char16_t system[MAX_PATH];
  Facts([](kywin::MachineFacts& f) { f.systemDirectory = u"/machine/System32"; });
  EXPECT_EQ(std::u16string(system, GetSystemDirectoryW(system, MAX_PATH)), u"/machine/System32");
}

TEST_F(SetupTest, MultiByteCodePagesAndCharacterSteps) {
  ASSERT_TRUE(kywin::SetCodePages(932, 932));
  char bytes[16];
  // Length -1 converts up to and including the null, so the count is 8: three characters of two
  // bytes, one question mark and the null. The emoji is two UTF-16 units but gives a single
  // question mark.
  const int n = WideCharToMultiByte(932, 0, u"\u65E5\u672C\u0436\U0001F600", -1, bytes, sizeof bytes, nullptr, nullptr);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(bytes, static_cast<size_t>(n)), std::string("\x93\xFA\x96\x7B\x84\x77?\0", 8));
  char16_t wide[16];
  // With an explicit length of 4 no null is written, so the result is built from the returned
  // count. The code page is named in the call and differs from the 932 set above.
  const int w = MultiByteToWideChar(936, 0, "\xD6\xD0\xCE\xC4", 4, wide, 16);
  EXPECT_EQ(std::u16string(wide, static_cast<size_t>(w)), u"\u4E2D\u6587");
  EXPECT_EQ(MultiByteToWideChar(932, 0, "\x93", 1, wide, 16), 1) << "a lead byte alone";
  EXPECT_EQ(wide[0], u'\uFFFD');

  // In units, a is at 0, the surrogate pair at 1 and 2, e with its two combining marks at 3 to 5,
  // and b at 6; the end is 7. A step must not land on 2, 4 or 5.
  const std::u16string text = u"a\U0001F600e\u0301\u0308b";
  std::vector<size_t> steps;
  for (const char16_t* p = text.c_str(); *p; p = CharNextW(p))
    steps.push_back(static_cast<size_t>(p - text.c_str()));
  EXPECT_EQ(steps, (std::vector<size_t>{0, 1, 3, 6}));
  std::vector<size_t> back;
  // The walk starts at the end, so 7 is recorded first, and stops on reaching the start, so 0 is
  // not recorded.
  for (const char16_t* p = text.c_str() + text.size(); p > text.c_str(); p = CharPrevW(text.c_str(), p))
    back.push_back(static_cast<size_t>(p - text.c_str()));
  EXPECT_EQ(back, (std::vector<size_t>{7, 6, 3, 1}));
  // At either end a step returns the same pointer, so a caller's loop needs its own end condition,
  // as the two above have.
  EXPECT_EQ(CharNextW(text.c_str() + text.size()), text.c_str() + text.size());
  EXPECT_EQ(CharPrevW(text.c_str(), text.c_str()), text.c_str());
}

TEST_F(SetupTest, StringTableBlocksOfTheProgram) {
  // Ids 128..143 make block 9; entry 135 - 128 = 7.
  HRSRC block = FindResourceExW(nullptr, RT_STRING, MAKEINTRESOURCEW(9), 1049);
  ASSERT_NE(block, nullptr);
  // An entry is one unit with the text's length followed by that many units, without a null. An
  // entry can therefore be reached only by walking over those before it.
  const auto* entry = static_cast<const char16_t*>(LockResource(LoadResource(nullptr, block)));
  const size_t units = SizeofResource(nullptr, block) / 2;
  EXPECT_EQ(entry[0], 0) << "id 128 has no text";
  // Seven steps lead from id 128 to id 135. An id without text has length 0 and still takes one
  // unit, hence the 1 added each time.
  for (int i = 0; i < 7; ++i)
    entry += 1 + *entry;
  EXPECT_EQ(std::u16string(entry + 1, *entry), u"Ошибка установки");
  EXPECT_LT(static_cast<size_t>(entry - static_cast<const char16_t*>(LockResource(LoadResource(nullptr, block)))),
            units);
  // Block 9 exists, only not in this language, so the error speaks of the language and no other
  // language is substituted.
  EXPECT_EQ(FindResourceExW(nullptr, RT_STRING, MAKEINTRESOURCEW(9), 1031), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_LANG_NOT_FOUND));
  EXPECT_EQ(FindResourceExW(nullptr, RT_STRING, MAKEINTRESOURCEW(200), 0), nullptr);
}
