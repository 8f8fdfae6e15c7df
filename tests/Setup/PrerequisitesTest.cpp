// The prerequisite model: reading the component sections, the registry conditions in both
// views, file versions of PE images, the path search, the folder macros and the probe rule.
#include "PeFixture.h"
#include "SetupFixture.h"

#include "Prerequisites.h"
#include "SetupLog.h"
#include "ShellQuoted.h"

#include <kywin/winsys.h>

#include <cstdio>

using setuptest::FromUtf16Le;
using setuptest::PeImage;
using setuptest::PeOptions;
using setuptest::ReadBytes;
using setuptest::SetupTest;
using setuptest::U16;
using setuptest::U8;
using setuptest::WriteBytes;

namespace {

const std::string kPrerequisiteChild = std::string(KY_BIN_DIR) + "/setup_child";

class PrereqTest : public SetupTest {
protected:
  void SetUp() override {
    SetupTest::SetUp();
    kywin::SetProgramFile(U16((folder_ / "setup.exe").string()));
    GetSetupContext().logPath = U16((Temp() / "setup.log").string());
    // The 32-bit view sees SOFTWARE\X at SOFTWARE\WOW6432Node\X; the 64-bit view the key itself.
    WriteBytes(folder_ / "registry.reg", "Windows Registry Editor Version 5.00\r\n\r\n"
                                         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Vendor\\App]\r\n"
                                         "\"Seven\"=dword:00000007\r\n"
                                         "\"Minus\"=dword:ffffffff\r\n"
                                         "\"Name\"=\"ABC\"\r\n"
                                         "\"Ver\"=\"1.10\"\r\n"
                                         "\"NumText\"=\"7\"\r\n"
                                         "\"Five\"=\"1.2.3.4.5\"\r\n"
                                         "\"Empty\"=\"\"\r\n"
                                         "\"Cmd\"=\"C:\\\\inst\\\\setup.exe /S\"\r\n"
                                         "\"CmdNoBlank\"=\"C:\\\\inst\\\\setup.exe\"\r\n"
                                         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\App]\r\n"
                                         "\"Seven\"=dword:00000040\r\n"
                                         "[HKEY_CURRENT_USER\\Software\\Vendor]\r\n"
                                         "\"Cmd\"=\"C:\\\\evil.exe /S\"\r\n");
  }
  std::string Log() { return U8(FromUtf16Le(ReadBytes(Temp() / "setup.log"))); }
  void Ini(const std::string& text) { WriteBytes(folder_ / "setup.ini", text); }
};

TEST_F(PrereqTest, RegistryConditionsByTable) {
  struct Case {
    const char* path;
    const char* condition;
    bool view64;
    bool holds;
    const char* log; // a line the log must hold when it does not hold; "" for none asked
  };
  const char* app = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\App\\";
  const Case cases[] = {
      {"Seven", "DWORD>=5", false, true, ""},
      {"Minus", "DWORD>=5", false, false, "Invalid condition 'DWORD>=5'"},
      {"Minus", "DWORD=-1", false, true, ""},
      {"Seven", "dword=7", false, true, ""},
      {"Seven", "DWORD>=99999999999", false, false, ""}, // saturates at the int range
      {"Seven", "DWORD >= 5", false, false, "Invalid operation in condition 'DWORD >= 5'"},
      {"Seven", "DWORD=64", true, true, ""}, // the 64-bit view
      {"Seven", "DWORD=64", false, false, ""},
      {"NumText", "DWORD=7", false, false, "Error(1629) 'The data supplied is of the wrong type.'"},
      {"Seven", "STRING=7", false, false, "Error(1629)"},
      {"Name", "STRING=abc", false, true, ""},
      {"Name", "STRING>=ABB", false, true, ""},
      {"Name", "STRING>=abd", false, false, ""},
      {"Ver", "VERSION>=1.2", false, true, ""},
      {"Ver", "VERSION=1.10.0.0", false, true, ""},
      {"Five", "VERSION=1.2.3.4.9", false, true, ""}, // a fifth number never counts
      {"Ver", "VERSION>=1.11", false, false, ""},
      {"Empty", "VERSION>=", false, false, ""},
      {"Empty", "VERSION=", false, false, ""},
      {"Missing", "DWORD=1", false, false, "CRegComparer.GetRegValue(0x80000002, 'SOFTWARE\\Vendor\\App', 'Missing')"},
      {"Seven", "QWORD=7", false, false, "Invalid variable in condition 'QWORD=7'"},
  };
  for (const Case& c : cases) {
    const std::u16string path = U16(std::string(app) + c.path);
    EXPECT_EQ(IsValidRegCond(path, U16(c.condition), c.view64), c.holds) << c.path << " " << c.condition;
    if (*c.log) {
      EXPECT_NE(Log().find(c.log), std::string::npos) << c.log;
    }
  }
  struct PathCase {
    const char* path;
    const char* log;
  };
  const PathCase paths[] = {
      {"", "Invalid registry key ''"},
      {"HKLM\\SOFTWARE\\Vendor\\App\\Seven", "Can't find root registry key 'HKLM'"},
      {"HKEY_LOCAL_MACHINE\\Seven", "Invalid parameter RegPath='HKEY_LOCAL_MACHINE\\Seven'"},
      {"HKEY_LOCAL_MACHINE\\SOFTWARE\\", "Invalid parameter RegPath='HKEY_LOCAL_MACHINE\\SOFTWARE\\'"},
  };
  for (const PathCase& p : paths) {
    EXPECT_FALSE(IsValidRegCond(U16(p.path), u"DWORD=7", false)) << p.path;
    EXPECT_NE(Log().find(p.log), std::string::npos) << p.log;
  }
  // Alternatives: a malformed first condition, a second that holds.
  EXPECT_TRUE(CheckRegConditions({{u"HKLM\\x\\y", u"DWORD=1"}, {U16(std::string(app) + "Seven"), u"DWORD=7"}}, false));
}

TEST_F(PrereqTest, RegistryPathValues) {
  std::u16string value;
  EXPECT_EQ(ReadRegistryPathValue(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\App\\Cmd", false, value), 0);
  EXPECT_EQ(value, u"C:\\inst\\setup.exe /S");
  EXPECT_EQ(ReadRegistryPathValue(u"hkey_local_machine\\ SOFTWARE \\\\Vendor\\App\\Name", false, value), 0);
  EXPECT_EQ(value, u"ABC");
  EXPECT_EQ(ReadRegistryPathValue(u"", false, value), 3);
  EXPECT_EQ(ReadRegistryPathValue(u"HKEY_LOCAL_MACHINE\\Name", false, value), 3);
  EXPECT_EQ(ReadRegistryPathValue(u"HKLM\\SOFTWARE\\Name", false, value), 3);
  EXPECT_EQ(ReadRegistryPathValue(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\App\\Seven", false, value), 1629);
  EXPECT_EQ(ReadRegistryPathValue(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\App\\Gone", false, value), 2);
}

TEST_F(PrereqTest, SplitVersionAndNumbersSaturate) {
  int parts[5];
  EXPECT_TRUE(SplitVersion(u"1.-2.3", parts));
  EXPECT_EQ(std::vector<int>(parts, parts + 5), (std::vector<int>{1, -2, 3, 0, 0}));
  EXPECT_TRUE(SplitVersion(u"99999999999.2.3.4.5.6", parts));
  EXPECT_EQ(std::vector<int>(parts, parts + 5), (std::vector<int>{INT_MAX, 2, 3, 4, 5}));
  EXPECT_FALSE(SplitVersion(u"", parts));
  EXPECT_EQ(WideToInt(u"  -12abc"), -12);
  EXPECT_EQ(WideToInt(u"-99999999999"), INT_MIN);
}

TEST_F(PrereqTest, FileVersionsOfPeImages) {
  const auto write = [&](const char* name, const std::string& bytes) {
    WriteBytes(folder_ / name, bytes);
    return U16((folder_ / name).string());
  };
  PeOptions older;
  older.versionMS = 0x00020001; // 2.1.0.0
  older.versionLS = 0;
  PeOptions newer;
  newer.pe64 = true;
  newer.versionMS = 0x00030000; // 3.0.5.1
  newer.versionLS = 0x00050001;
  PeOptions none;
  none.versionResource = false;
  const std::u16string oldFile = write("old.dll", PeImage(older)), newFile = write("new.dll", PeImage(newer)),
                       noneFile = write("none.dll", PeImage(none)), textFile = write("text.dll", "not an image");

  // Another reader sees the same image and resource tree, and the version words where the tree
  // points (the fixed information 40 bytes into the block at 0x1058).
  const auto objdump = [&](const std::string& options) {
    std::string out;
    if (FILE* pipe =
            popen(("objdump " + options + " " + kytest::ShellQuoted((folder_ / "new.dll").string()) + " 2>&1").c_str(),
                  "r")) {
      char buf[512];
      while (size_t n = fread(buf, 1, sizeof buf, pipe))
        out.append(buf, n);
      pclose(pipe);
    }
    return out;
  };
  const std::string headers = objdump("-p");
  EXPECT_NE(headers.find("file format pei-x86-64"), std::string::npos) << headers;
  EXPECT_NE(headers.find("Entry: ID: 0x000010"), std::string::npos) << headers;
  EXPECT_NE(headers.find("Entry: ID: 0x000409"), std::string::npos) << headers;
  EXPECT_NE(headers.find("Leaf: Addr: 0x001058, Size: 0x00005c"), std::string::npos) << headers;
  EXPECT_NE(objdump("-s -j .rsrc").find(" 1080 bd04effe 00000100 00000300 01000500"), std::string::npos);

  DWORD high = 0, low = 0;
  EXPECT_EQ(GetFileVersion(newFile, high, low), 0u);
  EXPECT_EQ(high, 0x00030000u);
  EXPECT_EQ(low, 0x00050001u);
  EXPECT_EQ(GetFileVersion(noneFile, high, low), 1813u);
  EXPECT_EQ(GetFileVersion(textFile, high, low), 193u);
  EXPECT_EQ(GetFileVersion(U16((folder_ / "gone.dll").string()), high, low), 2u);

  const Version wanted = ParseVersion(u"3.0.5.1");
  EXPECT_TRUE(IsValidFileVersion(newFile, wanted, true));
  EXPECT_FALSE(IsValidFileVersion(oldFile, wanted, false));
  EXPECT_NE(Log().find("Current version(2.1.0.0) of file '" + (folder_ / "old.dll").string() +
                       "' early of required file vesion(3.0.5.1)"),
            std::string::npos);
  EXPECT_FALSE(IsValidFileVersion(noneFile, 0, false));
  EXPECT_NE(Log().find("Can't get version of file '" + (folder_ / "none.dll").string() + "'. Error(1813)"),
            std::string::npos);
  // Checked as an image only: a file that is no image fails the load, without running anything.
  EXPECT_FALSE(IsValidFileVersion(textFile, 0, true));
  EXPECT_NE(Log().find("Can't load file '" + (folder_ / "text.dll").string() + "'. Error(193)"), std::string::npos);
  EXPECT_FALSE(IsValidFileVersion(U16(kPrerequisiteChild), 0, true)); // an ELF program is no image either
}

TEST_F(PrereqTest, PathSearchSkipsEmptyAndRelativeEntries) {
  std::filesystem::create_directories(folder_ / "bin");
  WriteBytes(folder_ / "bin" / "tool.exe", "");
  WriteBytes(folder_ / "here.exe", "");
  const char* old = std::getenv("Path");
  const std::string saved = old ? old : "";
  const auto here = std::filesystem::current_path();
  std::filesystem::current_path(folder_);
  setenv("Path", (";.;bin;  ;" + (folder_ / "bin").string()).c_str(), 1);
  EXPECT_TRUE(IsFoundInPath(u"none.exe; tool.exe"));
  EXPECT_FALSE(IsFoundInPath(u"here.exe")); // only in the current folder
  setenv("Path", ";.;bin", 1);
  EXPECT_FALSE(IsFoundInPath(u"tool.exe"));
  std::filesystem::current_path(here);
  if (old)
    setenv("Path", saved.c_str(), 1);
  else
    unsetenv("Path");
}

TEST_F(PrereqTest, FolderMacros) {
  Facts([&](kywin::MachineFacts& f) { f.systemDirectory = U16((folder_ / "System32").string()); });
  std::u16string text = u"#System#|#CommonProgramFiles#|#Root#|#root#";
  ExpandFolderMacros(text);
  EXPECT_EQ(text, U16((folder_ / "System32").string() + "|" + (folder_ / "Program Files/Common Files").string() + "|" +
                      folder_.string() + "|#root#"));
  kywin::SetModuleAbsent(u"shell32", true);
  text = u"#CommonProgramFiles#\\x";
  ExpandFolderMacros(text);
  EXPECT_EQ(text, u"\\x");
  kywin::SetModuleAbsent(u"shell32", false);
}

TEST_F(PrereqTest, ProbeDecidesOnlyForQuorvix) {
  struct Case {
    const char* name;
    int exitCode;
    bool run;
    bool found;
    bool updateMode;
    const char16_t* description;
  };
  const Case cases[] = {
      {"Quorvix Server", 1, false, true, false, u""},   {"Quorvix Server", 2, true, false, true, u"v2"},
      {"Quorvix Server", 3, true, false, false, u"v2"}, {"Quorvix Server", 4, true, false, true, u"v2"},
      {"Quorvix Server", 0, true, false, false, u""},   {"Quorvix Server", 9, true, false, false, u""},
      {"quorvix Server", 3, false, true, false, u""},   {"Other", 3, false, true, false, u""},
  };
  for (const Case& c : cases) {
    PrerequisiteItem item;
    item.name = U16(c.name);
    item.runExeCond = U16("\"" + kPrerequisiteChild + "\" print v2 exit " + std::to_string(c.exitCode));
    EXPECT_EQ(IsPrerequisiteInstalled(item), c.run) << c.name << " " << c.exitCode;
    EXPECT_EQ(item.found, c.found) << c.name << " " << c.exitCode;
    EXPECT_EQ(item.updateMode, c.updateMode) << c.name << " " << c.exitCode;
    EXPECT_EQ(item.description, c.description) << c.name << " " << c.exitCode;
  }
  PrerequisiteItem unstartable;
  unstartable.name = u"Quorvix";
  unstartable.runExeCond = u"relative.exe";
  EXPECT_FALSE(IsPrerequisiteInstalled(unstartable));
}

TEST_F(PrereqTest, ReadingTheSections) {
  Facts([](kywin::MachineFacts& f) { f.nativeArchitecture = PROCESSOR_ARCHITECTURE_INTEL; });
  WriteBytes(folder_ / "old.dll", PeImage(PeOptions{}));
  const std::string holds = "RegPath=HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\App\\Seven\r\nRegCond=DWORD=7\r\n";
  Ini("[PreReq0]\r\nName=Missing file\r\nInstPath=#Root#\\a.exe\r\nInstParams=\"#InstPath#\" /q\r\n"
      "FilePath=#Root#\\gone.dll\r\nOptional=0\r\nInstSha256=abc\r\n"
      "[PreReq2]\r\nName=Present\r\nInstPath=b.exe\r\n" +
      holds +
      "[PreReq3]\r\nName=Only x64\r\nInstPath=c.exe\r\nOSbit=2\r\nFilePath=gone\r\n"
      "[PreReq4]\r\nName=Remove x64\r\nInstPath=d.exe\r\nOSbit=2\r\nIsUninstall=1\r\n"
      "[PreReq5]\r\nName=No test\r\nInstPath=e.exe\r\n"
      "[PreReq6]\r\nName=File first\r\nInstPath=f.exe\r\nFilePath=#Root#\\old.dll\r\nFileVer=2.0\r\n" +
      holds +
      "[PreReq7]\r\nName=Libre Office\r\nInstPath=g.exe\r\nInstParams=/q\r\nNotAssociateWithMSOfficeFiles=1\r\n"
      "RegPath5=HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\App\\Seven\r\nRegCond5=DWORD=8\r\nOptional=1\r\n"
      "AdminNeed=0\r\nRunAs=1\r\n"
      "[PreReq8]\r\nName=From registry\r\nInstRegPath=HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\App\\Cmd\r\n"
      "InstParams=/extra\r\nUpdateParams=/u\r\nFilePath=gone\r\n"
      "[PreReq9]\r\nName=User registry\r\nInstRegPath=HKEY_CURRENT_USER\\Software\\Vendor\\Cmd\r\nFilePath=gone\r\n"
      "[PreReq10]\r\nName=No blank\r\nInstRegPath=HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\App\\CmdNoBlank\r\n"
      "FilePath=gone\r\n"
      "[PreReq11]\r\nName=Unreadable\r\nInstRegPath=HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\App\\Gone\r\n"
      "[PreReq12]\r\nName=No path\r\nFilePath=gone\r\n"
      "[PreReq99]\r\nName=Last\r\nInstPath=z.exe\r\nFilePath=gone\r\n"
      "[PostReq0]\r\nName=Post A\r\nInstPath=#Root#\\p.exe\r\nInstParams=/p\r\nRunAs=1\r\nFilePath=x\r\n"
      "[PostReq2]\r\nName=Post C\r\nInstPath=q.exe\r\n");
  PrerequisiteList list;
  list.push_back(PrerequisiteItem{}); // released first
  ReadPrerequisites(u"PreReq%d", list);
  std::vector<std::u16string> names;
  for (const PrerequisiteItem& item : list)
    names.push_back(item.name);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Missing file", u"Remove x64", u"File first", u"Libre Office",
                                                u"From registry", u"Last"}));
  ASSERT_EQ(list.size(), 6u);
  const std::u16string root = U16(folder_.string());
  EXPECT_EQ(list[0].instPath, root + u"\\a.exe");
  EXPECT_EQ(list[0].instParams, u"\"#InstPath#\" /q");
  EXPECT_EQ(list[0].choice, ChoiceUnchecked);
  EXPECT_EQ(list[0].adminNeed, 1);
  EXPECT_EQ(list[0].instSha256, u"abc");
  EXPECT_FALSE(list[0].found);
  EXPECT_EQ(list[1].choice, ChoiceFixed);
  EXPECT_EQ(list[2].fileVer, ParseVersion(u"2.0"));
  EXPECT_EQ(list[3].instParams, u"/q REGISTER_NO_MSO_TYPES=1 ");
  EXPECT_EQ(list[3].choice, ChoiceChecked);
  EXPECT_EQ(list[3].regConditions.size(), 1u);
  EXPECT_EQ(list[3].adminNeed, 0);
  EXPECT_EQ(list[3].runAs, 1);
  EXPECT_EQ(list[4].instPath, u"C:\\inst\\setup.exe");
  EXPECT_EQ(list[4].instParams, u"C:\\inst\\setup.exe /S /extra");
  EXPECT_EQ(list[4].updateParams, u"");
  const std::string log = Log();
  EXPECT_NE(log.find("InstRegPath 'HKEY_CURRENT_USER\\Software\\Vendor\\Cmd' is not under HKEY_LOCAL_MACHINE"),
            std::string::npos);
  EXPECT_NE(log.find("Can't read registry value from path 'HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\App\\Gone'. "
                     "Error(2)"),
            std::string::npos);

  ReadPostrequisites(u"PostReq%d", list);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, u"Post A");
  EXPECT_EQ(list[0].instPath, root + u"\\p.exe");
  EXPECT_EQ(list[0].instParams, u"/p");
  EXPECT_EQ(list[0].runAs, 1);
  EXPECT_TRUE(list[0].filePath.empty());
}

TEST_F(PrereqTest, DecisionOrderAndGates) {
  PrerequisiteItem item;
  item.filePath = U16((folder_ / "gone.dll").string());
  item.selected = false;
  EXPECT_FALSE(IsPrerequisiteInstalled(item));
  item.selected = true;
  EXPECT_TRUE(IsPrerequisiteInstalled(item));
  EXPECT_FALSE(item.found);
  // Skipped when found in the path, before the file test.
  std::filesystem::create_directories(folder_ / "bin");
  WriteBytes(folder_ / "bin" / "tool.exe", "");
  const char* old = std::getenv("Path");
  const std::string saved = old ? old : "";
  setenv("Path", (folder_ / "bin").string().c_str(), 1);
  item.skipIfFoundInPath = u"tool.exe";
  EXPECT_FALSE(IsPrerequisiteInstalled(item));
  EXPECT_TRUE(item.found);
  if (old)
    setenv("Path", saved.c_str(), 1);
  else
    unsetenv("Path");
  // OSbit 1 on a 64-bit machine.
  PrerequisiteItem x86;
  x86.osBit = 1;
  x86.filePath = u"gone";
  EXPECT_FALSE(IsPrerequisiteInstalled(x86));
  // A package test without Windows Installer: must run.
  PrerequisiteItem msi;
  msi.msiProd = u"yes";
  msi.instPath = U16((folder_ / "pkg.msi").string());
  kywin::SetModuleAbsent(u"msi", true);
  EXPECT_TRUE(IsPrerequisiteInstalled(msi));
  EXPECT_TRUE(msi.found); // a package test leaves found set
  kywin::SetModuleAbsent(u"msi", false);
}

} // namespace
