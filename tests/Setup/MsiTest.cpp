// The Windows Installer binding against the stand-in msi library: packages built by wixl and
// msibuild, read and checked against msiinfo; product states of the products file; the guarded
// install; the language transform choice.
#include "SetupFixture.h"

#include "MsiBinding.h"
#include "SetupLog.h"
#include "ShellQuoted.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>
#include <sstream>
#include <vector>

using setuptest::FromUtf16Le;
using setuptest::ReadBytes;
using setuptest::SetupTest;
using setuptest::U16;
using setuptest::U8;
using setuptest::WriteBytes;

namespace {

std::string Fixture(const char* name) { return std::string(KY_MSI_FIXTURES) + "/" + name; }

std::string Run(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, pipe))
      out.append(buf, n);
    pclose(pipe);
  }
  return out;
}

// The Property table and the Template as msiinfo reads them.
std::map<std::string, std::string> MsiInfo(const std::string& package) {
  std::map<std::string, std::string> values;
  std::istringstream table(Run("msiinfo export " + kytest::ShellQuoted(package) + " Property"));
  for (std::string line; std::getline(table, line);) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    const size_t tab = line.find('\t');
    if (tab != std::string::npos)
      values[line.substr(0, tab)] = line.substr(tab + 1);
  }
  std::istringstream summary(::Run("msiinfo suminfo " + kytest::ShellQuoted(package)));
  for (std::string line; std::getline(summary, line);)
    if (line.rfind("Template: ", 0) == 0)
      values["#Template"] = line.substr(10);
  return values;
}

class MsiTest : public SetupTest {
protected:
  void SetUp() override {
    SetupTest::SetUp();
    GetSetupContext().logPath = U16((Temp() / "setup.log").string());
    // The installer's log of an earlier test, in a folder gone since, fails every install now
    // (ERROR_INSTALL_LOG_FAILURE): each test starts without one, as a new process does.
    MsiLibrary library;
    if (library.complete())
      library.enableLog(0, nullptr, 0);
  }
  std::string Log() { return U8(FromUtf16Le(ReadBytes(Temp() / "setup.log"))); }
  void Products(const std::string& text) { WriteBytes(folder_ / "msi-products.txt", text); }
};

TEST_F(MsiTest, PackagesReadAsMsiinfoReadsThem) {
  for (const char* name : {"full.msi", "plain.msi"}) {
    GetProductInfo() = ProductInfo{};
    ASSERT_TRUE(ReadMsiProperties(U16(Fixture(name)))) << name;
    std::map<std::string, std::string> expected = MsiInfo(Fixture(name));
    ASSERT_FALSE(expected["ProductCode"].empty()) << "msiinfo reads " << name;
    const ProductInfo& info = GetProductInfo();
    EXPECT_EQ(U8(info.productName), expected["ProductName"]);
    EXPECT_EQ(U8(info.productVersion), expected["ProductVersion"]);
    EXPECT_EQ(U8(info.productLanguage), expected["ProductLanguage"]);
    EXPECT_EQ(U8(info.productCode), expected["ProductCode"]);
    EXPECT_EQ(U8(info.productNameLangNeutral), expected["ProductNameLangNeutral"]); // empty when missing
    EXPECT_EQ(U8(info.templateText), expected["#Template"]);
  }
  EXPECT_EQ(GetProductInfo().productNameLangNeutral, u"");
  EXPECT_EQ(GetProductInfo().productName, u"Kyr Plain");

  // Refused: no ProductCode, a value that does not fit (300 characters), a Template over 127.
  EXPECT_EQ(MsiInfo(Fixture("nocode.msi")).count("ProductCode"), 0u);
  EXPECT_EQ(MsiInfo(Fixture("longname.msi"))["ProductName"].size(), 300u);
  EXPECT_EQ(MsiInfo(Fixture("longtemplate.msi"))["#Template"].size(), 130u);
  for (const char* name : {"nocode.msi", "longname.msi", "longtemplate.msi", "broken.msi", "absent.msi"}) {
    GetProductInfo() = ProductInfo{};
    EXPECT_FALSE(ReadMsiProperties(U16(Fixture(name)))) << name;
  }
  // A package that makes libmsi read through a null pointer (found by fuzzing) is refused, and
  // the test process lives on.
  EXPECT_FALSE(ReadMsiProperties(U16(std::string(KY_SOURCE_DIR) + "/tests/Setup/msi/malformed.msi")));
  bool advertisedMalformed = false;
  int relationMalformed = 0;
  EXPECT_FALSE(QueryInstalledProduct(U16(std::string(KY_SOURCE_DIR) + "/tests/Setup/msi/malformed.msi"),
                                     advertisedMalformed, relationMalformed));
  // One whose string table libmsi reports corrupt (found by fuzzing) is refused as well: what it
  // would read from it is partial.
  const std::u16string corrupt = U16(std::string(KY_SOURCE_DIR) + "/tests/Setup/msi/corrupt-strings.msi");
  GetProductInfo() = ProductInfo{};
  EXPECT_FALSE(ReadMsiProperties(corrupt));
  EXPECT_EQ(GetProductInfo().productCode, u"");
  EXPECT_FALSE(QueryInstalledProduct(corrupt, advertisedMalformed, relationMalformed));
  // The values read before the failing one stay.
  GetProductInfo() = ProductInfo{};
  EXPECT_FALSE(ReadMsiProperties(U16(Fixture("nocode.msi"))));
  EXPECT_EQ(GetProductInfo().productName, u"Kyr Plain");
  EXPECT_EQ(GetProductInfo().productVersion, u"1.0.0");

  // Without the library nothing is read, nothing counts as installed, installs answer 1603.
  kywin::SetModuleAbsent(u"msi", true);
  EXPECT_FALSE(ReadMsiProperties(U16(Fixture("full.msi"))));
  bool advertised = true;
  int relation = 7;
  EXPECT_FALSE(QueryInstalledProduct(U16(Fixture("full.msi")), advertised, relation));
  EXPECT_TRUE(advertised);
  EXPECT_EQ(relation, 7);
  MsiLibrary missing;
  EXPECT_FALSE(missing.complete());
  EXPECT_EQ(GuardedMsiInstallProduct(missing, U16(Fixture("full.msi")), u""), 1603u);
  EXPECT_EQ(GuardedMsiApplyPatch(missing, u"p.msp", nullptr, 0, u""), 1603u);
  kywin::SetModuleAbsent(u"msi", false);
  // So does any one of the sixteen functions missing, even one that is never called.
  for (const char* name : {"MsiRecordReadStream", "MsiSummaryInfoGetPropertyW", "MsiQueryProductStateW"}) {
    kywin::SetProcAbsent(u"msi", name, true);
    EXPECT_FALSE(ReadMsiProperties(U16(Fixture("full.msi")))) << name;
    EXPECT_FALSE(QueryInstalledProduct(U16(Fixture("full.msi")), advertised, relation)) << name;
    MsiLibrary partial;
    EXPECT_FALSE(partial.complete()) << name;
    EXPECT_EQ(GuardedMsiInstallProduct(partial, U16(Fixture("full.msi")), u""), 1603u) << name;
    kywin::SetProcAbsent(u"msi", name, false);
  }
  EXPECT_TRUE(ReadMsiProperties(U16(Fixture("full.msi"))));
}

// The summary's properties through the library, against msiinfo: texts, numbers, and a
// property libmsi does not know, which is empty.
TEST_F(MsiTest, SummaryPropertiesAsMsiinfoReadsThem) {
  std::map<std::string, std::string> expected;
  std::istringstream summary(::Run("msiinfo suminfo " + kytest::ShellQuoted(Fixture("full.msi"))));
  for (std::string line; std::getline(summary, line);)
    if (const size_t colon = line.find(": "); colon != std::string::npos)
      expected[line.substr(0, colon)] = line.substr(colon + 2);
  ASSERT_EQ(expected["Template"], "x64;1033") << "msiinfo reads full.msi";
  MsiLibrary library;
  ASSERT_TRUE(library.complete());
  MSIHANDLE database = 0, info = 0;
  ASSERT_EQ(library.openDatabase(U16(Fixture("full.msi")).c_str(), nullptr, &database), 0u);
  ASSERT_EQ(library.getSummaryInformation(database, nullptr, 0, &info), 0u);
  struct Case {
    UINT property;
    UINT type;         // 30 a text, 3 a number, 0 empty
    std::string value; // the text, or the number in decimal
  };
  const auto number = [](const std::string& text) { return text.substr(0, text.find(' ')); }; // "200 (c8)"
  const Case cases[] = {
      {2, 30, expected["Title"]},           {3, 30, expected["Subject"]},          {7, 30, expected["Template"]},
      {14, 3, number(expected["Version"])}, {19, 3, number(expected["Security"])}, {25, 0, ""},
  };
  for (const Case& c : cases) {
    UINT type = 99;
    INT value = -1;
    FILETIME time{};
    char16_t buffer[256] = {};
    DWORD size = 256;
    EXPECT_EQ(library.summaryInfoGetProperty(info, c.property, &type, &value, &time, buffer, &size), 0u) << c.property;
    EXPECT_EQ(type, c.type) << c.property;
    EXPECT_EQ(c.type == 3 ? std::to_string(value) : U8(std::u16string(buffer, size)), c.value) << c.property;
  }
  library.closeHandle(info);
  library.closeHandle(database);
}

// A view hands out every row of its query, in the table's order, again after running it again;
// one of setup's own product property queries has its one row and then no more; a query that
// does not parse is refused.
TEST_F(MsiTest, ViewsHandOutEveryRow) {
  std::vector<std::pair<std::string, std::string>> expected;
  std::istringstream table(::Run("msiinfo export " + kytest::ShellQuoted(Fixture("full.msi")) + " Property"));
  for (std::string line; std::getline(table, line);) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (const size_t tab = line.find('\t'); tab != std::string::npos)
      expected.emplace_back(line.substr(0, tab), line.substr(tab + 1));
  }
  expected.erase(expected.begin(), expected.begin() + 3); // the column names, types and table name
  ASSERT_GE(expected.size(), 5u) << "msiinfo reads full.msi";
  MsiLibrary library;
  ASSERT_TRUE(library.complete());
  MSIHANDLE database = 0;
  ASSERT_EQ(library.openDatabase(U16(Fixture("full.msi")).c_str(), nullptr, &database), 0u);
  const auto rows = [&](const char16_t* query, UINT& status) {
    std::vector<std::pair<std::string, std::string>> out;
    MSIHANDLE view = 0;
    status = library.databaseOpenView(database, query, &view);
    if (status != 0)
      return out;
    for (int run = 0; run < 2; ++run) {
      EXPECT_EQ(library.viewExecute(view, 0), 0u);
      out.clear();
      MSIHANDLE record = 0;
      while ((status = library.viewFetch(view, &record)) == 0) {
        std::pair<std::string, std::string> row;
        for (UINT field : {1u, 2u}) {
          char16_t buffer[512] = {};
          DWORD size = 512;
          EXPECT_EQ(library.recordGetString(record, field, buffer, &size), 0u);
          (field == 1 ? row.first : row.second) = U8(std::u16string(buffer, size));
        }
        out.push_back(row);
        library.closeHandle(record);
      }
    }
    library.closeHandle(view);
    return out;
  };
  UINT status = 0;
  EXPECT_EQ(rows(u"SELECT `Property`, `Value` FROM `Property`", status), expected);
  EXPECT_EQ(status, 259u); // ERROR_NO_MORE_ITEMS
  const auto name =
      std::find_if(expected.begin(), expected.end(), [](const auto& p) { return p.first == "ProductName"; });
  ASSERT_NE(name, expected.end());
  EXPECT_EQ(rows(u"SELECT `Value` FROM `Property` WHERE `Property`='ProductName'", status),
            (std::vector<std::pair<std::string, std::string>>{{name->second, ""}}));
  EXPECT_EQ(status, 259u);
  EXPECT_TRUE(rows(u"SELEC nonsense", status).empty());
  EXPECT_EQ(status, 1615u); // ERROR_BAD_QUERY_SYNTAX
  library.closeHandle(database);
}

// One path rewritten in place with other packages is read anew each time, a package that ends
// the reader included, and no package libmsi reads leaves a descriptor in this process.
TEST_F(MsiTest, PackagesChangingUnderOnePath) {
  const std::filesystem::path path = folder_ / "package.msi";
  const std::string full = ReadBytes(Fixture("full.msi")), plain = ReadBytes(Fixture("plain.msi"));
  const std::string malformed = ReadBytes(std::string(KY_SOURCE_DIR) + "/tests/Setup/msi/malformed.msi");
  const auto descriptors = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
  };
  WriteBytes(path, full);
  ASSERT_TRUE(ReadMsiProperties(U16(path.string())));
  const auto before = descriptors();
  struct Case {
    const std::string* bytes;
    const char16_t* name; // nullptr: refused
  };
  const Case cases[] = {{&plain, u"Kyr Plain"},  {&malformed, nullptr},   {&malformed, nullptr},
                        {&full, u"Kyr Fixture"}, {&full, u"Kyr Fixture"}, {&plain, u"Kyr Plain"}};
  for (int round = 0; round < 10; ++round) {
    for (const Case& c : cases) {
      WriteBytes(path, *c.bytes);
      GetProductInfo() = ProductInfo{};
      EXPECT_EQ(ReadMsiProperties(U16(path.string())), c.name != nullptr) << (c.name ? U8(c.name) : "malformed");
      EXPECT_EQ(GetProductInfo().productName, c.name ? c.name : u"");
    }
  }
  EXPECT_EQ(descriptors(), before);
}

// A process forked after the reader started reads packages with a reader of its own: one that
// ends it there leaves the parent's reader, and the database the parent holds, as they were.
TEST_F(MsiTest, ForkedProcessReadsPackages) {
  MsiLibrary library;
  ASSERT_TRUE(library.complete());
  MSIHANDLE database = 0;
  ASSERT_EQ(library.openDatabase(U16(Fixture("full.msi")).c_str(), nullptr, &database), 0u);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    GetProductInfo() = ProductInfo{};
    const bool read = !ReadMsiProperties(U16(std::string(KY_SOURCE_DIR) + "/tests/Setup/msi/malformed.msi")) &&
                      ReadMsiProperties(U16(Fixture("plain.msi"))) && GetProductInfo().productName == u"Kyr Plain";
    _exit(read ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::u16string name;
  EXPECT_TRUE(
      ReadMsiProperty(library, database, u"SELECT `Value` FROM `Property` WHERE `Property`='ProductName'", name));
  EXPECT_EQ(name, u"Kyr Fixture");
  library.closeHandle(database);
}

TEST_F(MsiTest, ProductStates) {
  const std::string code = MsiInfo(Fixture("full.msi"))["ProductCode"]; // version 2.5.1
  struct Case {
    const char* line; // the product's line; "" for none
    bool installed;
    bool advertised;
    int relation;
  };
  const Case cases[] = {
      {"", false, false, 9},          {" 1 2.5.1", false, true, 9}, {" 5 2.4.9", true, false, -1},
      {" 5 2.5.1.0", true, false, 0}, {" 5 2.10", true, false, 1},  {" 5 -", true, false, -1},
  };
  for (const Case& c : cases) {
    Products(*c.line ? code + c.line + "\n" : "");
    bool advertised = false;
    int relation = 9;
    EXPECT_EQ(QueryInstalledProduct(U16(Fixture("full.msi")), advertised, relation), c.installed) << c.line;
    EXPECT_EQ(advertised, c.advertised) << c.line;
    EXPECT_EQ(relation, c.relation) << c.line;
  }
  bool advertised = false;
  int relation = 9;
  EXPECT_FALSE(QueryInstalledProduct(U16(Fixture("nocode.msi")), advertised, relation));
}

// The installer's products file was read with no bound and waited on: a fifo at
// machine/msi-products.txt held setup, and with it every other setup waiting on its machine-wide
// mutex. A fifo there is refused unread now and named, and an install writes nothing through a
// link, into a file another name shares, or a fifo: the product reads as not installed, and the
// other file keeps its bytes.
TEST_F(MsiTest, TheProductsFileIsTheMachinesOwn) {
  namespace fs = std::filesystem;
  MsiLibrary library;
  ASSERT_TRUE(library.complete());
  const std::u16string package = U16(Fixture("plain.msi"));
  const fs::path products = folder_ / "msi-products.txt", other = folder_ / "notes.txt";
  const struct Case {
    const char* what;
    const char* reason; // of the write
  } cases[] = {{"a fifo", "it is a fifo"},
               {"a symbolic link", "it is a symbolic link"},
               {"a hard link", "it has 2 names (a hard link)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(products);
    WriteBytes(other, "keep");
    const std::string kind = c.what;
    if (kind == "a fifo")
      ASSERT_EQ(::mkfifo(products.c_str(), 0600), 0);
    else if (kind == "a symbolic link")
      fs::create_symlink(other, products);
    else
      fs::create_hard_link(other, products);
    testing::internal::CaptureStderr();
    // A product the machine cannot keep is no install: the call fails as any installer failure does.
    EXPECT_EQ(GuardedMsiInstallProduct(library, package, u"ALLUSERS=1"), 1603u);
    bool advertised = false;
    int relation = 9;
    EXPECT_FALSE(QueryInstalledProduct(package, advertised, relation)) << "nothing kept";
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("kywin: the machine's file '" + products.string() + "' is left as it is: " + c.reason),
              std::string::npos)
        << err;
    EXPECT_EQ(ReadBytes(other), "keep");
  }
  fs::remove(products);
}

TEST_F(MsiTest, GuardedInstallRecordsAndMarksTheProduct) {
  MsiLibrary library;
  ASSERT_TRUE(library.complete());
  const std::u16string package = U16(Fixture("plain.msi"));
  kywin::QueueMachineAnswer(u"msi 1602");
  EXPECT_EQ(GuardedMsiInstallProduct(library, package, u"ALLUSERS=1"), 1602u);
  bool advertised = false;
  int relation = 9;
  EXPECT_FALSE(QueryInstalledProduct(package, advertised, relation));
  kywin::QueueMachineAnswer(u"msi raise");
  EXPECT_EQ(GuardedMsiInstallProduct(library, package, u"ALLUSERS=1"), 1603u);
  EXPECT_NE(Log().find("Hardware exception occur. Exception code 0xC0000005.\r\n"), std::string::npos);
  EXPECT_EQ(GuardedMsiInstallProduct(library, package, u"ALLUSERS=1"), 0u);
  EXPECT_TRUE(QueryInstalledProduct(package, advertised, relation));
  EXPECT_EQ(relation, 0);
  EXPECT_EQ(kywin::MachineRecord().back(), u"msi install " + package + u" ALLUSERS=1");
  kywin::QueueMachineAnswer(u"msi 3010");
  EXPECT_EQ(GuardedMsiApplyPatch(library, u"fix.msp", package.c_str(), 0, u"REINSTALL=ALL"), 3010u);
  EXPECT_EQ(kywin::MachineRecord().back(), u"msi patch fix.msp " + package + u" 0 REINSTALL=ALL");
}

TEST_F(MsiTest, InstallerLogBlockHidesTheNamedProperties) {
  MsiLibrary library;
  ASSERT_TRUE(library.complete());
  LogMessage(u"Setup starts.\r\n");
  ASSERT_EQ(library.enableLog(0x3FFF, GetSetupContext().logPath.c_str(), 1), 0u);
  EXPECT_EQ(GuardedMsiInstallProduct(library, U16(Fixture("full.msi")), u"PGPASSWORD=s3cret ALLUSERS=1 NOTE=\"a b\""),
            0u);
  const std::string bytes = ReadBytes(Temp() / "setup.log");
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  EXPECT_EQ(bytes.find("\xFF\xFE", 2), std::string::npos); // one byte-order mark: the block is appended
  const std::string log = Log();
  EXPECT_NE(log.find("Setup starts.\r\n"), std::string::npos);
  EXPECT_NE(log.find("Property(S): ProductName = Kyr Fixture\r\n"), std::string::npos);
  EXPECT_NE(log.find("Property(S): PGPASSWORD = **********\r\n"), std::string::npos);
  EXPECT_NE(log.find("Property(S): ALLUSERS = 1\r\n"), std::string::npos);
  EXPECT_NE(log.find("Property(S): NOTE = a b\r\n"), std::string::npos);
  EXPECT_NE(log.find("MainEngineThread is returning 0\r\n"), std::string::npos);
  EXPECT_EQ(log.find("s3cret"), std::string::npos);
  library.enableLog(0, nullptr, 0);
}

TEST_F(MsiTest, LanguageTransforms) {
  kywin::SetProgramFile(U16((folder_ / "setup.exe").string()));
  WriteBytes(folder_ / "1033.mst", "");
  WriteBytes(folder_ / "2052.mst", "");
  WriteBytes(folder_ / "1028.mst", "");
  struct Case {
    int ini;     // LangId of the settings file, 0 for none
    LANGID user; // the user's language
    const char* transform;
    int langId;
  };
  const Case cases[] = {
      {1049, 1033, "", 1049},         {0, 2057, "1033.mst", 1033}, {0, 4100, "2052.mst", 2052},
      {0, 3076, "1028.mst", 1028},    {0, 1033, "1033.mst", 1033}, {0, 1049, "", 1049},
      {2052, 1033, "2052.mst", 2052},
  };
  for (const Case& c : cases) {
    WriteBytes(folder_ / "setup.ini", c.ini ? "[Main]\r\nLangId=" + std::to_string(c.ini) + "\r\n" : "");
    Facts([&](kywin::MachineFacts& f) { f.userLanguage = c.user; });
    SetupContext context;
    SelectLanguageTransform(context);
    EXPECT_EQ(U8(context.transforms), *c.transform ? folder_.string() + "\\" + c.transform : "") << c.user;
    EXPECT_EQ(context.langId, c.langId) << c.user;
  }
  const std::string log = Log();
  EXPECT_NE(log.find("LangId 1049 is set from ini file\r\n"), std::string::npos);
  EXPECT_NE(log.find("LangId transform not found\r\n"), std::string::npos);
  EXPECT_NE(log.find("Language transform for LangId 2057 not found, trying primary language\r\n"), std::string::npos);
  EXPECT_NE(log.find("Primary LangId is 1049\r\n"), std::string::npos);
  EXPECT_NE(log.find("Primary LangId transform not found\r\n"), std::string::npos);
  EXPECT_EQ(GetPrimaryLanguage(5124), 1028);
  EXPECT_EQ(GetPrimaryLanguage(2057), 1033);
}

} // namespace
