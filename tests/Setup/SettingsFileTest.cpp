// The settings file beside the program: its path, strings in the product's code page, integers
// through the Unicode functions, the Optional entry, and writes that fail.
#include "SettingsFile.h"
#include "SetupFixture.h"
#include "SetupLog.h"
#include "ShellQuoted.h"

#include <cstdio>

using setuptest::FromUtf16Le;
using setuptest::ReadBytes;
using setuptest::SetupTest;
using setuptest::U16;
using setuptest::U8;
using setuptest::WriteBytes;

namespace {

// The settings text as a UTF-16LE file with its byte-order mark.
std::string Utf16File(std::u16string_view text) { return "\xFF\xFE" + setuptest::Utf16Le(text); }

// Runs a copy of the probe program placed at `program` and answers what it printed.
std::string RunProbeCopy(const std::filesystem::path& program, const std::filesystem::path& machine,
                         const std::string& arguments) {
  std::filesystem::create_directories(program.parent_path());
  std::filesystem::copy_file(std::filesystem::path(KY_BIN_DIR) / "setup_probe", program,
                             std::filesystem::copy_options::overwrite_existing);
  const std::string command = "LD_LIBRARY_PATH=" + kytest::ShellQuoted(KY_BIN_DIR) +
                              " KYWIN_MACHINE=" + kytest::ShellQuoted(machine.string()) + " " +
                              kytest::ShellQuoted(program.string()) + " " + arguments;
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, pipe))
      out.append(buf, n);
    pclose(pipe);
  }
  return out;
}

} // namespace

TEST_F(SetupTest, SettingsFileIsTheProgramNameUpToItsLastDot) {
  // A program of its own reads the file beside itself.
  const std::filesystem::path program = folder_ / "Dist" / "my.setup.exe";
  std::filesystem::create_directories(program.parent_path());
  WriteBytes(folder_ / "Dist" / "my.setup.ini", "[Main]\r\nMsiPath=pkg.msi\r\nMsiPatch=1\r\n");
  EXPECT_EQ(RunProbeCopy(program, folder_, "inipath"), (folder_ / "Dist" / "my.setup.ini").string() + "\npkg.msi\n1\n");

  struct Case {
    const char16_t* program;
    const char16_t* ini;
  };
  const Case cases[] = {{u"C:\\Dist\\setup.exe", u"C:\\Dist\\setup.ini"},
                        {u"C:\\Dist\\my.setup.exe", u"C:\\Dist\\my.setup.ini"},
                        // Only the file name's own dot ends it: a dot in a folder name does not.
                        {u"/opt/v1.2/setup", u"/opt/v1.2/setup.ini"},
                        {u"/a.b/setup", u"/a.b/setup.ini"},
                        {u"/a.b/setup.exe", u"/a.b/setup.ini"},
                        {u"C:\\a.b\\setup", u"C:\\a.b\\setup.ini"},
                        {u"/a/setup", u"/a/setup.ini"},
                        {u"setup.exe", u"setup.ini"},
                        {u"setup", u"setup.ini"}};
  for (const Case& c : cases) {
    kywin::SetProgramFile(c.program);
    EXPECT_EQ(GetIniPath(), c.ini) << U8(c.program);
  }
}

// A program without an extension in a folder with a dot in its name reads the file beside
// itself, not one named after the folder.
TEST_F(SetupTest, SettingsFileOfAProgramWithoutExtensionInADottedFolder) {
  const std::filesystem::path program = folder_ / "Dist.v2" / "setup";
  std::filesystem::create_directories(program.parent_path());
  WriteBytes(folder_ / "Dist.v2" / "setup.ini", "[Main]\r\nMsiPath=pkg.msi\r\nMsiPatch=1\r\n");
  WriteBytes(folder_ / "Dist.ini", "[Main]\r\nMsiPath=other.msi\r\nMsiPatch=0\r\n");
  EXPECT_EQ(RunProbeCopy(program, folder_, "inipath"), (folder_ / "Dist.v2" / "setup.ini").string() + "\npkg.msi\n1\n");
}

TEST_F(SetupTest, ProgramPathLongerThanMaxPathGivesNoSettingsFile) {
  std::u16string deep = U16(folder_.string());
  while (deep.size() <= MAX_PATH)
    deep += u"/folder-of-a-long-path";
  kywin::SetProgramFile(deep + u"/setup.exe");
  EXPECT_EQ(GetModulePath(true, false), u"");
  EXPECT_EQ(GetIniPath(), u"");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
  EXPECT_EQ(ReadIniInt(u"Main", u"MsiPatch", -7), -7);
  // The same from a real program file at a long path.
  const std::filesystem::path program = std::filesystem::path(U8(deep)) / "setup.exe";
  WriteBytes(folder_ / "probe.ini", "");
  EXPECT_EQ(RunProbeCopy(program, folder_, "inipath"), "<empty>\n\n-7\n");
  // 260 characters exactly are a whole path.
  std::u16string exact = u"C:\\" + std::u16string(MAX_PATH - 7, u'a') + u".exe";
  ASSERT_EQ(exact.size(), static_cast<size_t>(MAX_PATH));
  kywin::SetProgramFile(exact);
  EXPECT_EQ(GetModulePath(false, true), u"C:\\");
}

class SettingsTest : public SetupTest {
protected:
  void SetUp() override {
    SetupTest::SetUp();
    kywin::SetProgramFile(U16((folder_ / "setup.exe").string()));
    ini_ = folder_ / "setup.ini";
  }
  std::filesystem::path ini_;
};

TEST_F(SettingsTest, StringsComeInTheCodePageAndIntegersInUnicode) {
  WriteBytes(ini_, Utf16File(u"[Main]\r\nMsiPath=\u041F\u0430\u043A\u0435\u0442_\u65E5\u672C.msi\r\nLangId=1049\r\n"
                             u"MinWinVersion= 6.1 \r\n"));
  EXPECT_EQ(ReadIniString(u"Main", u"MsiPath"), u"\u041F\u0430\u043A\u0435\u0442_??.msi")
      << "the Japanese characters are outside code page 1251";
  EXPECT_EQ(ReadIniString(u"Main", u"Missing", u"fallback"), u"fallback");
  EXPECT_EQ(ReadIniString(u"Main", u"Missing"), u"");
  EXPECT_EQ(ReadIniInt(u"Main", u"LangId", 0), 1049);
  EXPECT_EQ(ReadIniInt(u"Main", u"UpdateDisable", 0), 0);
  EXPECT_EQ(ReadIniVersion(u"Main", u"MinWinVersion"), 0x0006000100000000ull);
  // A value longer than the buffer is cut by the system at 2047 bytes.
  WriteBytes(ini_, "[Main]\r\nName=" + std::string(3000, 'n') + "\r\n");
  EXPECT_EQ(ReadIniString(u"Main", u"Name"), std::u16string(2047, u'n'));
}

TEST_F(SettingsTest, AFolderOutsideTheCodePageGivesNoStringsButIntegers) {
  const std::filesystem::path folder = folder_ / U8(u"\u88FD\u54C1");
  std::filesystem::create_directories(folder);
  kywin::SetProgramFile(U16((folder / "setup.exe").string()));
  WriteBytes(folder / "setup.ini", "[Main]\r\nMsiPath=pkg.msi\r\nMsiPatch=1\r\n");
  EXPECT_EQ(ReadIniString(u"Main", u"MsiPath", u"none"), u"none");
  EXPECT_EQ(ReadIniInt(u"Main", u"MsiPatch", 0), 1);
}

TEST_F(SettingsTest, AJapaneseProductReadsAndWritesCodePage932) {
  Facts([](kywin::MachineFacts& f) {
    f.userLanguage = 1041;
    f.ansiCodePage = 932;
  });
  GetSetupContext().codePage = static_cast<int>(GetAnsiCodePage(1041));
  ASSERT_EQ(GetSetupContext().codePage, 932);
  // "日本" in Shift-JIS is 93 FA 96 7B.
  WriteBytes(ini_, "[Main]\r\nName=\x93\xFA\x96\x7B Pro\r\n");
  EXPECT_EQ(ReadIniString(u"Main", u"Name"), u"\u65E5\u672C Pro");
  ASSERT_TRUE(WriteIniValue(u"Main", u"VersionTarget", u"\u65E5\u672C 2", U16(ini_.string()).c_str(), true));
  EXPECT_NE(ReadBytes(ini_).find("VersionTarget=\x93\xFA\x96\x7B 2"), std::string::npos) << ReadBytes(ini_);
  EXPECT_EQ(ReadIniString(u"Main", u"VersionTarget"), u"\u65E5\u672C 2");
}

TEST_F(SettingsTest, OptionalEntryOfASection) {
  WriteBytes(ini_, "[PreReq1]\r\nName=A\r\n   Optional=0\r\n[PreReq2]\r\nName=B\r\n[PreReq3]\r\nOptionalX=5\r\n"
                   "[PreReq4]\r\nOptional=1\r\n");
  struct Case {
    const char16_t* section;
    int defaultValue;
    int expected;
  };
  const Case cases[] = {{u"PreReq1", 1, 0}, {u"PreReq2", 1, -1}, {u"PreReq2", 0, -1},
                        {u"PreReq3", 7, 7}, {u"PreReq4", 0, 1},  {u"Missing", 1, -1}};
  for (const Case& c : cases)
    EXPECT_EQ(ReadIniOptional(c.section, c.defaultValue), c.expected) << U8(c.section);
  // The walk itself: indented entries, and a buffer that the system cut without its end marks.
  const char16_t buffer[] = u"Name=A\0\t Optional=1\0\0";
  EXPECT_TRUE(SectionHasOptional(buffer, std::size(buffer)));
  const char16_t cut[] = {u'N', u'a', u'm', u'e', u'=', u'A', u'\0', u'O', u'p', u't'};
  EXPECT_FALSE(SectionHasOptional(cut, std::size(cut)));
  EXPECT_FALSE(SectionHasOptional(cut, 0));
}

TEST_F(SettingsTest, RefusedWriteLogsTheErrorAndShowsString208AtFullUiOnly) {
  FreezeClock();
  GetSetupContext().logPath = U16((Temp() / "write.log").string());
  const std::filesystem::path blocked = folder_ / "blocked.ini";
  std::filesystem::create_directory(blocked); // a folder where the file should be: access denied
  const std::u16string file = U16(blocked.string());
  for (int level : {5, 2, 67}) {
    SCOPED_TRACE(level);
    kywin::ClearMessageBoxLog();
    std::filesystem::remove(Temp() / "write.log");
    GetSetupContext().uiLevel = level;
    EXPECT_FALSE(WriteIniValue(u"Main", u"Key", u"Value", file.c_str(), true));
    const std::u16string log = FromUtf16Le(ReadBytes(Temp() / "write.log"));
    EXPECT_EQ(log, u"\xFEFFSetup.exe [2022.12.11 20:57:01]: Can't write string to file '" + file +
                       u"'. Section='Main' Key='Key' Value='Value'. Error(5) 'Access is denied.'\r\n");
    const auto boxes = kywin::MessageBoxLog();
    if (level != 5) {
      EXPECT_TRUE(boxes.empty());
      continue;
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"Cannot write to file\n'" + file + u"'.\n\nError(5) 'Access is denied.'");
    EXPECT_EQ(boxes[0].caption, u"Installation Error");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONERROR));
  }
  // Not asked to show: logged only.
  kywin::ClearMessageBoxLog();
  GetSetupContext().uiLevel = 5;
  EXPECT_FALSE(WriteIniValue(u"Main", u"Key", u"Value", file.c_str(), false));
  EXPECT_TRUE(kywin::MessageBoxLog().empty());
  // A write that works is logged as such.
  const std::u16string good = U16((folder_ / "good.ini").string());
  std::filesystem::remove(Temp() / "write.log");
  EXPECT_TRUE(WriteIniValue(u"Main", u"Key", u"Value", good.c_str(), true));
  EXPECT_EQ(FromUtf16Le(ReadBytes(Temp() / "write.log")),
            u"\xFEFFSetup.exe [2022.12.11 20:57:01]: String write to file '" + good +
                u"'. Section='Main' Key='Key' Value='Value'.\r\n");
}

// The options copy is edited in memory, as the profile functions edit a file: each text gives the
// same bytes both ways.
TEST_F(SetupTest, AnIniTextIsEditedAsTheProfileFunctionsEditAFile) {
  const auto file = Temp() / "options.ini";
  const std::string texts[] = {
      "",
      "[options]\r\nPort=5432\r\n",
      "[options]\r\nPort=5432",
      "[Options]\r\n password = old\r\nPort=5432\r\n",
      "[options]\r\nPort=5432\r\n\r\n[other]\r\nPassword=x\r\n",
      "[other]\r\nPassword=x\r\n",
      "[other]\r\nPassword=x",
      "; a comment\r\n[options]\r\n\r\n",
      "[options]\r\nPort=1\r\n[options]\r\nPassword=second\r\n",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    WriteBytes(file, text);
    const std::u16string path = U16(file.string());
    ASSERT_TRUE(WriteIniValue(u"options", u"Password", u"s3cret", path.c_str(), false));
    EXPECT_EQ(WithIniValue(text, u"options", u"Password", u"s3cret", path.c_str()), ReadBytes(file));
  }
  std::filesystem::remove(file);
}
