// The setup utilities: localized texts, system error texts, message boxes by UI level, paths,
// splitting, versions, registry values, code pages, and where libraries are loaded from.
#include "SetupFixture.h"
#include "SetupLog.h"
#include "ShellQuoted.h"
#include "Utilities.h"

#include <dlfcn.h>
#include <unistd.h>

using setuptest::FromUtf16Le;
using setuptest::ReadBytes;
using setuptest::SetupTest;
using setuptest::U16;
using setuptest::U8;

TEST_F(SetupTest, VersionsParseCompareAndFormat) {
  struct Case {
    const char16_t* text;
    const char16_t* formatted;
  };
  const Case cases[] = {
      {u"5.1", u"5.1.0.0"}, {u"12.3.4.5.6", u"12.3.4.5"}, {u"1.70000", u"1.4464.0.0"},      {u"", u"0.0.0.0"},
      {u"a.b", u"0.0.0.0"}, {u" 7.8x.9", u"7.8.9.0"},     {u"65535.65536", u"65535.0.0.0"}, {u"1..2", u"1.0.2.0"}};
  for (const Case& c : cases)
    EXPECT_EQ(FormatVersion(ParseVersion(c.text)), c.formatted) << U8(c.text);
  EXPECT_EQ(CompareVersions(ParseVersion(u"1.2"), ParseVersion(u"1.1.65535.65535")), 1);
  EXPECT_EQ(CompareVersions(ParseVersion(u"1.1.65535.65535"), ParseVersion(u"1.2")), -1);
  EXPECT_EQ(CompareVersions(ParseVersion(u"3.0.0.1"), ParseVersion(u"3.0.0.1")), 0);
  EXPECT_EQ(CompareVersions(ParseVersion(u"40000"), ParseVersion(u"30000")), 1) << "parts compare unsigned";
}

TEST_F(SetupTest, SplitAndExtractFields) {
  std::vector<std::u16string> parts;
  SplitString(u"a; ;b", u';', true, parts);
  EXPECT_EQ(parts, (std::vector<std::u16string>{u"a", u"b"}));
  parts.clear();
  SplitString(u"a; ;b", u';', false, parts);
  EXPECT_EQ(parts, (std::vector<std::u16string>{u"a", u" ", u"b"}));
  parts.clear();
  SplitString(u";;", u';', true, parts);
  EXPECT_TRUE(parts.empty());
  std::u16string part;
  EXPECT_TRUE(ExtractSubString(u"abc", 0, u';', part));
  EXPECT_EQ(part, u"abc");
  EXPECT_FALSE(ExtractSubString(u"abc", 1, u';', part));
  EXPECT_TRUE(ExtractSubString(u"a;b;", 2, u';', part));
  EXPECT_EQ(part, u"");
}

TEST_F(SetupTest, TextsInTheUsersLanguage) {
  struct Case {
    LANGID language;
    const char16_t* text135;
    const char16_t* caption2;
  };
  const Case cases[] = {
      {1049, u"\u041E\u0448\u0438\u0431\u043A\u0430 \u0443\u0441\u0442\u0430\u043D\u043E\u0432\u043A\u0438",
       u"\u041E\u0448\u0438\u0431\u043A\u0430(2) 'The system cannot find the file specified.'"},
      {2057, u"Installation Error", u"Error(2) 'The system cannot find the file specified.'"},
      {1033, u"Installation Error", u"Error(2) 'The system cannot find the file specified.'"},
      {1040, u"Errore di installazione", u"Errore(2) 'The system cannot find the file specified.'"},
      {1041, u"\u30A4\u30F3\u30B9\u30C8\u30FC\u30EB \u30A8\u30E9\u30FC",
       u"\u30A8\u30E9\u30FC(2) 'The system cannot find the file specified.'"},
      {1031, u"Installation Error", u"Error(2) 'The system cannot find the file specified.'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    Facts([&c](kywin::MachineFacts& f) { f.userLanguage = c.language; });
    EXPECT_EQ(LoadLocalizedString(135), c.text135);
    EXPECT_EQ(FormatErrorWithCaption(2), c.caption2);
  }
  // The language is asked once and kept.
  Facts([](kywin::MachineFacts& f) { f.userLanguage = 1049; });
  EXPECT_EQ(GetUserLanguage(), 1049);
  kywin::MachineFacts facts = kywin::GetMachineFacts();
  facts.userLanguage = 1040;
  kywin::WriteMachineFacts(facts);
  EXPECT_EQ(GetUserLanguage(), 1049);
  EXPECT_EQ(LoadLocalizedString(139), u"") << "an id without text";
  EXPECT_EQ(FormatLocalizedString(163, u"'Windows 7'"),
            u"Невозможно установить продукт.\r\nПродукт можно установить на 'Windows 7' и выше.");
}

TEST_F(SetupTest, EveryTableHoldsEveryIdWithTheSameConversions) {
  std::vector<UINT> ids;
  for (UINT id = 129; id <= 167; ++id)
    if (id != 139 && id != 166)
      ids.push_back(id);
  for (UINT id : {208u, 209u, 254u, 255u, 256u, 257u})
    ids.push_back(id);
  auto conversions = [](const std::u16string& text) {
    std::u16string out;
    for (size_t i = 0; i + 1 < text.size(); ++i)
      if (text[i] == u'%')
        out += text[++i];
    return out;
  };
  for (LANGID language : {LANGID{0}, LANGID{1040}, LANGID{1041}, LANGID{1049}})
    for (UINT id : ids) {
      const std::u16string text = LoadLocalizedStringFrom(nullptr, language, id);
      EXPECT_FALSE(text.empty()) << language << " " << id;
      EXPECT_EQ(conversions(text), conversions(LoadLocalizedStringFrom(nullptr, 0, id))) << language << " " << id;
    }
}

TEST_F(SetupTest, StringsLongerThanTheFirstBuffer) {
  HMODULE module = LoadLibraryW(u"SetupLongStrings");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(LoadLocalizedStringFrom(module, 1049, 300), std::u16string(5000, u'\u0436'));
  // No Italian block: the system's table, 1023 characters, which fill the first buffer exactly.
  EXPECT_EQ(LoadLocalizedStringFrom(module, 1040, 300), std::u16string(1023, u'x'));
  EXPECT_EQ(LoadLocalizedStringFrom(module, 1049, 301), u"") << "an empty entry of the block";
  FreeLibrary(module);
}

TEST_F(SetupTest, SystemErrorTexts) {
  EXPECT_EQ(FormatErrorCode(5), u"Error(5) 'Access is denied.'");
  EXPECT_EQ(FormatErrorText(80), u"The file exists.");
  EXPECT_EQ(FormatErrorText(0xDEAD), u"Unknown error 0x0000DEAD");
  EXPECT_EQ(FormatErrorCode(0xE0000001), u"Error(-536870911) 'Unknown error 0xE0000001'");
}

TEST_F(SetupTest, LogAndShowMessageShowsAtFullUiOnly) {
  FreezeClock();
  GetSetupContext().logPath = U16((Temp() / "box.log").string());
  struct Case {
    int level;
    int answer;
    bool shown;
  };
  const Case cases[] = {{2, IDOK, false}, {67, IDOK, false}, {5, IDNO, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    kywin::ClearMessageBoxLog();
    kywin::ClearAnswers();
    kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDNO);
    GetSetupContext().uiLevel = c.level;
    EXPECT_EQ(LogAndShowMessage(nullptr, u"Upgrade?", u"Caption", MB_YESNO | MB_ICONQUESTION), c.answer);
    EXPECT_EQ(kywin::MessageBoxLog().size(), c.shown ? 1u : 0u);
    EXPECT_EQ(ShowMessageInFullUI(u"text", nullptr, MB_OK, nullptr), c.shown ? IDOK : 1);
  }
  EXPECT_EQ(kywin::MessageBoxLog().back().caption, u"Installation Error");
  const std::u16string line = u"Setup.exe [2022.12.11 20:57:01]: Upgrade?\r\n";
  EXPECT_EQ(FromUtf16Le(ReadBytes(Temp() / "box.log")), u"\xFEFF" + line + line + line) << "logged at every level";
}

TEST_F(SetupTest, FileExistsNeverMatchesAPattern) {
  setuptest::WriteBytes(folder_ / "setup.msi", "x");
  struct Case {
    std::string name;
    bool exists;
  };
  const Case cases[] = {{"setup.msi", true}, {"SETUP.MSI", true}, {"*.msi", false},    {"setup.ms?", false},
                        {"*", false},        {"", false},         {"other.msi", false}};
  for (const Case& c : cases)
    EXPECT_EQ(FileExists(U16((folder_ / c.name).string())), c.exists) << c.name;
  EXPECT_TRUE(FileExists(U16(folder_.string()))) << "a folder counts";
  // The search itself matches patterns, which is why the test above matters.
  WIN32_FIND_DATAW data;
  HANDLE found = FindFirstFileW(U16((folder_ / "*.msi").string()).c_str(), &data);
  ASSERT_NE(found, INVALID_HANDLE_VALUE);
  FindClose(found);
}

TEST_F(SetupTest, PathsOfTheProgramAndTemporaryFiles) {
  struct Case {
    const char16_t* program;
    bool cut, add;
    const char16_t* expected;
  };
  const Case cases[] = {{u"C:\\Dist\\setup.exe", true, false, u"C:\\Dist\\setup"},
                        {u"C:\\Dist\\setup.exe", false, false, u"C:\\Dist"},
                        {u"C:\\Dist\\setup.exe", false, true, u"C:\\Dist\\"},
                        {u"C:\\Dist\\setup.exe", true, true, u"C:\\Dist\\setup\\"},
                        // The extension is cut within the file name only.
                        {u"/a.b/setup", true, false, u"/a.b/setup"},
                        {u"/a.b/setup.exe", true, false, u"/a.b/setup"},
                        {u"C:\\a.b\\setup", true, false, u"C:\\a.b\\setup"},
                        {u"/a/setup", true, false, u"/a/setup"},
                        {u"setup.exe", true, false, u"setup"},
                        {u"/a.b/setup", false, false, u"/a.b"},
                        {u"C:\\a.b\\setup", false, true, u"C:\\a.b\\"}};
  for (const Case& c : cases) {
    kywin::SetProgramFile(c.program);
    EXPECT_EQ(GetModulePath(c.cut, c.add), c.expected) << U8(c.program) << " " << c.cut << c.add;
  }
  std::u16string path;
  ASSERT_EQ(GetTempFileFullPath(path), 0u);
  const std::filesystem::path file(U8(path));
  EXPECT_EQ(file.parent_path(), Temp());
  EXPECT_EQ(file.filename().string().substr(0, 3), "NSE");
  EXPECT_TRUE(std::filesystem::is_regular_file(file));
  EXPECT_EQ(std::filesystem::file_size(file), 0u);
  setenv("KY_SETUP_TEST_VALUE", "\xD0\xB6 value", 1);
  EXPECT_EQ(GetEnvironmentValue(u"KY_SETUP_TEST_VALUE"), u"\u0436 value");
  unsetenv("KY_SETUP_TEST_VALUE");
  EXPECT_EQ(GetEnvironmentValue(u"KY_SETUP_TEST_VALUE"), u"");
}

TEST_F(SetupTest, RegistryValuesOfBothViews) {
  setuptest::WriteBytes(folder_ / "registry.reg",
                        "Windows Registry Editor Version 5.00\r\n\r\n"
                        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Product]\r\n\"Path\"=\"C:\\\\Program Files\\\\P\"\r\n"
                        "\"Count\"=dword:0000002a\r\n\r\n"
                        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Vendor\\Product]\r\n"
                        "\"Path\"=\"C:\\\\Program Files (x86)\\\\P\"\r\n");
  struct Case {
    const char16_t* name;
    bool view64;
    LONG result;
    const char16_t* text;
  };
  const Case cases[] = {{u"Path", false, ERROR_SUCCESS, u"C:\\Program Files (x86)\\P"},
                        {u"Path", true, ERROR_SUCCESS, u"C:\\Program Files\\P"},
                        {u"Count", false, ERROR_FILE_NOT_FOUND, u""},
                        {u"Missing", true, ERROR_FILE_NOT_FOUND, u""}};
  for (const Case& c : cases) {
    char16_t buffer[64] = {};
    EXPECT_EQ(ReadRegistryValue(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vendor\\Product", c.name, REG_SZ, buffer, sizeof buffer,
                                c.view64),
              c.result)
        << U8(c.name) << c.view64;
    EXPECT_EQ(std::u16string(buffer), c.text);
  }
  DWORD count = 0;
  EXPECT_EQ(ReadRegistryValue(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vendor\\Product", u"Count", REG_DWORD, &count,
                              sizeof count, true),
            ERROR_SUCCESS);
  EXPECT_EQ(count, 42u);
  char16_t small[4];
  EXPECT_EQ(
      ReadRegistryValue(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vendor\\Product", u"Path", REG_SZ, small, sizeof small, true),
      ERROR_MORE_DATA);
  EXPECT_EQ(ReadRegistryValue(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Nobody", u"Path", REG_SZ, small, sizeof small, true),
            ERROR_FILE_NOT_FOUND);
}

TEST_F(SetupTest, AnsiCodePagesOfLocales) {
  struct Case {
    LCID locale;
    UINT codePage;
  };
  const Case cases[] = {{1041, 932}, {2052, 936}, {1049, 1251}, {1033, 1252}, {1040, 1252}, {0x1234, 0}, {0, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(GetAnsiCodePage(c.locale), c.codePage) << c.locale;
}

TEST_F(SetupTest, SystemLibrariesComeFromTheSystemFolderOnly) {
  const std::filesystem::path planted = std::filesystem::path(KY_PLANTED_DIR) / "msi.so";
  ASSERT_TRUE(std::filesystem::exists(planted));
  const std::filesystem::path app = folder_ / "app", cwd = folder_ / "cwd", system = folder_ / "System32";
  for (const auto& dir : {app, cwd, system})
    std::filesystem::create_directories(dir);
  std::filesystem::copy_file(planted, app / "msi.so");
  std::filesystem::copy_file(planted, cwd / "MSI.so");
  Facts([&system](kywin::MachineFacts& f) { f.systemDirectory = U16(system.string()); });
  kywin::SetProgramFile(U16((app / "setup.exe").string()));
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(cwd);

  EXPECT_EQ(LoadSystemLibrary(u"msi.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  RestrictLibrarySearch();
  EXPECT_EQ(LoadLibraryW(u"msi.dll"), nullptr) << "not beside the program, not in the current folder";
  EXPECT_EQ(LoadLibraryW(u"MAPI32.DLL"), nullptr);
  // The system's own libraries are still there.
  HMODULE kernel = LoadLibraryW(u"kernel32.dll");
  ASSERT_NE(kernel, nullptr);
  EXPECT_NE(GetProcAddress(kernel, "GetNativeSystemInfo"), nullptr);
  FreeLibrary(kernel);
  // From the system folder it loads.
  std::filesystem::copy_file(planted, system / "msi.so");
  HMODULE msi = LoadLibraryW(u"msi.dll");
  ASSERT_NE(msi, nullptr);
  char16_t path[4096];
  const DWORD length = GetModuleFileNameW(msi, path, 4096);
  EXPECT_EQ(std::filesystem::path(U8(std::u16string(path, length))).parent_path(), system);
  FreeLibrary(msi);
  std::filesystem::current_path(before);
}

TEST_F(SetupTest, ThePlantedLibraryLoadsWhereTheSearchIsOpen) {
  // The control of the test above: a program that does not restrict the search takes the
  // library beside itself.
  const std::filesystem::path program = folder_ / "open" / "setup.exe";
  std::filesystem::create_directories(program.parent_path());
  std::filesystem::copy_file(std::filesystem::path(KY_PLANTED_DIR) / "msi.so", program.parent_path() / "msi.so");
  std::filesystem::copy_file(std::filesystem::path(KY_BIN_DIR) / "setup_probe", program);
  auto run = [&program, this](const char* mode) {
    const std::string command = "cd " + kytest::ShellQuoted(folder_.string()) +
                                " && LD_LIBRARY_PATH=" + kytest::ShellQuoted(KY_BIN_DIR) +
                                " KYWIN_MACHINE=" + kytest::ShellQuoted(folder_.string()) + " " +
                                kytest::ShellQuoted(program.string()) + " loadmsi " + mode;
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buf[256];
      while (size_t n = fread(buf, 1, sizeof buf, pipe))
        out.append(buf, n);
      pclose(pipe);
    }
    return out;
  };
  Facts([this](kywin::MachineFacts& f) { f.systemDirectory = U16((folder_ / "System32").string()); });
  EXPECT_EQ(run("open"), "loaded\n");
  EXPECT_EQ(run("system"), "absent\n");
}
