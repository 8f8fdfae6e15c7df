// Profile (ini) files: reading values, numbers and lists with the Windows results, writing and
// deleting, and the three file encodings.
#include <windows.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

std::u16string ProfileWide(const std::string& utf8) {
  std::u16string out(utf8.size(), u'\0');
  out.resize(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(),
                                                     static_cast<int>(out.size()))));
  return out;
}

// An ANSI (CP1251) file: comments, blanks around names and values, duplicates, odd numbers.
const char kSampleIni[] = "; settings\r\n"
                          "[Main]\r\n"
                          "  Name =  Value  \r\n"
                          "Quoted=\"  spaced  \"\r\n"
                          "Single='x'\r\n"
                          "Empty=\r\n"
                          "Number=42\r\n"
                          "Negative=-1\r\n"
                          "Plus=+7\r\n"
                          "Leading=12abc\r\n"
                          "NonNumeric=abc\r\n"
                          "Huge=4294967297\r\n"
                          "NoEquals\r\n"
                          "Cyrillic=\xD2\xF0\xF3\xE1\xE0\r\n" // "Труба"
                          "\r\n"
                          "[ Other ]\n"
                          "a=1\n"
                          "b=2\n"
                          "[main]\r"
                          "Name=Second\r";

class WinProfileTest : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    dir_ = fs::temp_directory_path() / ("kywin-ini-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    Write("sample.ini", kSampleIni);
  }
  void TearDown() override {
    std::error_code error;
    fs::permissions(dir_ / "box", fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(dir_);
    kywin::ResetAll();
  }

  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::u16string Path(const std::string& name) { return ProfileWide((dir_ / name).string()); }

  // GetPrivateProfileStringW into a buffer of `size`; `count` receives the result.
  std::u16string Get(const char16_t* app, const char16_t* key, const char16_t* def, DWORD size, DWORD& count,
                     const std::string& file = "sample.ini") {
    std::u16string buf(size + 4, u'#');
    count = GetPrivateProfileStringW(app, key, def, buf.data(), size, Path(file).c_str());
    return buf.substr(0, size);
  }
  std::u16string Get(const char16_t* app, const char16_t* key, const char16_t* def = u"<default>",
                     const std::string& file = "sample.ini") {
    DWORD count = 0;
    std::u16string buf = Get(app, key, def, 256, count, file);
    EXPECT_EQ(count, std::char_traits<char16_t>::length(buf.c_str()));
    return buf.c_str();
  }
  UINT GetInt(const char16_t* app, const char16_t* key, INT def, const std::string& file = "sample.ini") {
    return GetPrivateProfileIntW(app, key, def, Path(file).c_str());
  }

  fs::path dir_;
};

TEST_F(WinProfileTest, StringValues) {
  struct Case {
    const char16_t* app;
    const char16_t* key;
    const char16_t* expected;
  };
  const Case cases[] = {
      {u"Main", u"Name", u"Value"},        // names and values trimmed
      {u"MAIN", u"nAmE", u"Value"},        // case-insensitive, first of two [main] sections
      {u" Main ", u" Name ", u"Value"},    // names given with blanks
      {u"Main", u"Quoted", u"  spaced  "}, // quotes removed, blanks inside kept
      {u"Main", u"Single", u"x"},
      {u"Main", u"Empty", u""},         // present but empty: not the default
      {u"Main", u"Cyrillic", u"Труба"}, // ANSI file read in CP1251
      {u"Other", u"b", u"2"},           // LF line ends, blanks in the header
      {u"Main", u"Missing", u"<default>"},
      {u"Main", u"NoEquals", u"<default>"}, // a line without '=' has no value
      {u"Nowhere", u"Name", u"<default>"},
      {u"Main", u"; settings", u"<default>"}, // comments are not keys
  };
  for (const Case& c : cases)
    EXPECT_EQ(Get(c.app, c.key), c.expected) << std::string(c.key, c.key + 3);
}

TEST_F(WinProfileTest, DefaultsAndMissingFile) {
  DWORD count = 0;
  SetLastError(0);
  EXPECT_EQ(Get(u"Main", u"Name", u"fallback  ", 64, count, "missing.ini").c_str(), std::u16string(u"fallback"))
      << "trailing blanks of the default are dropped";
  EXPECT_EQ(count, 8u);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Get(u"Main", u"Missing", nullptr, 64, count).c_str(), std::u16string());
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(GetInt(u"Main", u"Number", 5, "missing.ini"), 5u);
  EXPECT_EQ(GetInt(u"kycore", u"JumpArrOnAdd", 0, "missing.ini"), 0u);
  // A folder is not a profile.
  fs::create_directories(dir_ / "folder.ini");
  EXPECT_EQ(Get(u"Main", u"Name", u"d", "folder.ini"), u"d");
}

TEST_F(WinProfileTest, ValueTruncation) {
  DWORD count = 0;
  EXPECT_EQ(Get(u"Main", u"Name", nullptr, 3, count), u"Va\0"s);
  EXPECT_EQ(count, 2u) << "size - 1";
  EXPECT_EQ(Get(u"Main", u"Name", nullptr, 6, count), u"Value\0"s);
  EXPECT_EQ(count, 5u);
  EXPECT_EQ(Get(u"Main", u"Missing", u"default", 4, count), u"def\0"s);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(Get(u"Main", u"Name", nullptr, 0, count), std::u16string());
  EXPECT_EQ(count, 0u);
}

TEST_F(WinProfileTest, Integers) {
  struct Case {
    const char16_t* key;
    UINT expected;
  };
  const Case cases[] = {
      {u"Number", 42u},    {u"Negative", 0xFFFFFFFFu},
      {u"Plus", 7u},       {u"Leading", 12u},
      {u"NonNumeric", 0u}, {u"Empty", 0u},
      {u"Huge", 1u},       {u"Name", 0u},
      {u"Missing", 99u},   {u"NoEquals", 99u},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetInt(u"Main", c.key, 99), c.expected) << std::string(c.key, c.key + 3);
  EXPECT_EQ(GetInt(u"Nowhere", u"Number", -5), static_cast<UINT>(-5));
}

TEST_F(WinProfileTest, CoreSwitchesFile) {
  Write("kycore.ini", "[kycore]\r\nDefecateMem=2\r\nJumpArrOnAdd=-1\r\n");
  EXPECT_EQ(GetInt(u"kycore", u"DefecateMem", 0, "kycore.ini"), 2u);
  EXPECT_NE(GetInt(u"kycore", u"JumpArrOnAdd", 0, "kycore.ini"), 0u);
  EXPECT_EQ(GetInt(u"kycore", u"JumpArrOnRemove", 0, "kycore.ini"), 0u);
}

TEST_F(WinProfileTest, ListsOfSectionsAndKeys) {
  DWORD count = 0;
  const std::u16string sections = u"Main\0Other\0main\0\0"s;
  EXPECT_EQ(Get(nullptr, nullptr, nullptr, 64, count).substr(0, sections.size()), sections);
  EXPECT_EQ(count, 16u);

  const std::u16string keys =
      u"Name\0Quoted\0Single\0Empty\0Number\0Negative\0Plus\0Leading\0NonNumeric\0Huge\0Cyrillic\0\0"s;
  EXPECT_EQ(Get(u"main", nullptr, nullptr, 128, count).substr(0, keys.size()), keys)
      << "no comment, no line without '='";
  EXPECT_EQ(count, keys.size() - 1);

  // A missing section gives the default, as one text.
  EXPECT_EQ(Get(u"Nowhere", nullptr, u"dflt", 64, count).substr(0, 5), u"dflt\0"s);
  EXPECT_EQ(count, 4u);
}

TEST_F(WinProfileTest, ListTruncationEndsInTwoTerminators) {
  Write("two.ini", "[ab]\r\n[cd]\r\n");
  struct Case {
    DWORD size;
    std::u16string expected;
    DWORD count;
  };
  const Case cases[] = {
      {8, u"ab\0cd\0\0#"s, 6}, // fits
      {7, u"ab\0cd\0\0"s, 5},  // an exact fit counts as cut: size - 2
      {6, u"ab\0c\0\0"s, 4},   {4, u"ab\0\0"s, 2}, {2, u"\0\0"s, 0}, {1, u"\0"s, 0},
  };
  for (const Case& c : cases) {
    DWORD count = 0;
    std::u16string buf(c.size + 1, u'#');
    count = GetPrivateProfileStringW(nullptr, nullptr, nullptr, buf.data(), c.size, Path("two.ini").c_str());
    EXPECT_EQ(buf.substr(0, c.expected.size()), c.expected) << c.size;
    EXPECT_EQ(count, c.count) << c.size;
  }
}

TEST_F(WinProfileTest, SectionLines) {
  WCHAR buf[64];
  EXPECT_EQ(GetPrivateProfileSectionW(u"other", buf, 64, Path("sample.ini").c_str()), 8u);
  EXPECT_EQ(std::u16string(buf, 9), u"a=1\0b=2\0\0"s);
  EXPECT_EQ(GetPrivateProfileSectionW(u"Nowhere", buf, 64, Path("sample.ini").c_str()), 0u);
  EXPECT_EQ(buf[0], u'\0');
  EXPECT_EQ(GetPrivateProfileSectionW(u"Other", buf, 6, Path("sample.ini").c_str()), 4u);
  EXPECT_EQ(std::u16string(buf, 5), u"a=1\0\0"s);
}

TEST_F(WinProfileTest, WritingANewFileUsesTheAnsiCodePage) {
  EXPECT_TRUE(WritePrivateProfileStringW(u"Раздел", u"Key", u"Труба", Path("new.ini").c_str()));
  EXPECT_EQ(Read("new.ini"), "[\xD0\xE0\xE7\xE4\xE5\xEB]\r\nKey=\xD2\xF0\xF3\xE1\xE0\r\n");
  EXPECT_EQ(Get(u"раздел", u"key", u"", "new.ini"), u"Труба");
}

TEST_F(WinProfileTest, WritingKeepsTheRestOfTheFile) {
  Write("edit.ini", "; keep me\r\n[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
  ASSERT_TRUE(WritePrivateProfileStringW(u"a", u"X", u"10", Path("edit.ini").c_str()));
  EXPECT_EQ(Read("edit.ini"), "; keep me\r\n[A]\r\nx=10\r\n\r\n[B]\r\ny=2\r\n") << "replaced in place";
  ASSERT_TRUE(WritePrivateProfileStringW(u"A", u"z", u"3", Path("edit.ini").c_str()));
  EXPECT_EQ(Read("edit.ini"), "; keep me\r\n[A]\r\nx=10\r\nz=3\r\n\r\n[B]\r\ny=2\r\n") << "added before the blank line";
  ASSERT_TRUE(WritePrivateProfileStringW(u"C", u"w", u"4", Path("edit.ini").c_str()));
  EXPECT_EQ(Read("edit.ini"), "; keep me\r\n[A]\r\nx=10\r\nz=3\r\n\r\n[B]\r\ny=2\r\n[C]\r\nw=4\r\n");
  ASSERT_TRUE(WritePrivateProfileStringW(u"A", u"x", nullptr, Path("edit.ini").c_str()));
  EXPECT_EQ(Read("edit.ini"), "; keep me\r\n[A]\r\nz=3\r\n\r\n[B]\r\ny=2\r\n[C]\r\nw=4\r\n") << "key deleted";
  ASSERT_TRUE(WritePrivateProfileStringW(u"b", nullptr, nullptr, Path("edit.ini").c_str()));
  EXPECT_EQ(Read("edit.ini"), "; keep me\r\n[A]\r\nz=3\r\n\r\n[C]\r\nw=4\r\n") << "section deleted";
}

TEST_F(WinProfileTest, DeletingWhatIsNotThereChangesNothing) {
  EXPECT_TRUE(WritePrivateProfileStringW(u"A", u"x", nullptr, Path("none.ini").c_str()));
  EXPECT_TRUE(WritePrivateProfileStringW(u"A", nullptr, nullptr, Path("none.ini").c_str()));
  EXPECT_FALSE(fs::exists(dir_ / "none.ini"));
  const std::string before = Read("sample.ini");
  EXPECT_TRUE(WritePrivateProfileStringW(u"Main", u"NotAKey", nullptr, Path("sample.ini").c_str()));
  EXPECT_EQ(Read("sample.ini"), before);
}

TEST_F(WinProfileTest, WriteErrors) {
  SetLastError(0);
  EXPECT_FALSE(WritePrivateProfileStringW(u"A", u"x", u"1", Path("no/such/folder.ini").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(WritePrivateProfileStringW(nullptr, u"x", u"1", Path("a.ini").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// Each writer read the file, changed it and wrote it back with no turns: two processes writing
// different keys into one profile both answered success, and the later rename dropped the other's
// key. Two processes now each keep every key they wrote, through a symbolic link as well as by
// the file's own name, also in a folder that may be written and searched but not read (a drop
// box), which the turn, a lock on the folder, could not open: there the two lost keys in 10 of 10
// trials. Root ignores folder permissions, so the writers run as nobody in that case.
TEST_F(WinProfileTest, TwoWritersOfOneProfileEachKeepTheirKeys) {
  constexpr int kKeys = 40;
  const bool root = ::geteuid() == 0;
  for (const bool dropBox : {false, true}) {
    SCOPED_TRACE(dropBox ? "a folder that may not be read" : "a folder that may be read");
    const fs::path folder = dir_ / (dropBox ? "box" : "open");
    fs::create_directories(folder);
    const std::string shared = (dropBox ? "box/" : "open/") + "shared.ini"s;
    const std::string link = (dropBox ? "box/" : "open/") + "link.ini"s;
    Write(shared, "[Kept]\r\nfirst=1\r\n");
    fs::create_symlink(folder / "shared.ini", folder / "link.ini");
    if (dropBox) {
      // The writers' own file in another's folder; one that keeps no read right for its owner
      // when the test is not root.
      if (root && (::chown((folder / "shared.ini").c_str(), 65534, 65534) != 0 ||
                   ::lchown((folder / "link.ini").c_str(), 65534, 65534) != 0 || ::chmod(dir_.c_str(), 0755) != 0))
        GTEST_SKIP() << "cannot give the profile to the unprivileged user 65534";
      ASSERT_EQ(::chmod(folder.c_str(), root ? 01733 : 01333), 0);
    }
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    const auto writer = [&](const char* key, const std::string& file) {
      std::fflush(nullptr);
      const pid_t child = ::fork();
      if (child != 0)
        return child;
      if (dropBox && root && (::setgid(65534) != 0 || ::setuid(65534) != 0))
        ::_exit(121);
      if (dropBox && (::access(folder.c_str(), R_OK) == 0 || ::access(folder.c_str(), W_OK | X_OK) != 0))
        ::_exit(122); // a folder it may read means nothing; one it cannot reach, a private TMPDIR
      // Both wait for the word to go, so that their writes overlap.
      char go = 0;
      const bool started = ::read(start[0], &go, 1) == 1;
      bool all = started;
      for (int i = 0; i < kKeys && all; ++i) {
        const std::u16string name = ProfileWide(key + std::to_string(i));
        all = WritePrivateProfileStringW(u"Keys", name.c_str(), u"v", Path(file).c_str());
      }
      ::_exit(all ? 0 : 1);
    };
    const pid_t a = writer("a", shared), b = writer("b", link);
    ASSERT_EQ(::write(start[1], "gg", 2), 2);
    ::close(start[0]);
    ::close(start[1]);
    int codes[2] = {-1, -1};
    for (int i = 0; i < 2; ++i) {
      int status = 0;
      ASSERT_EQ(::waitpid(i == 0 ? a : b, &status, 0), i == 0 ? a : b);
      codes[i] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ::chmod(folder.c_str(), 0755);
    if (codes[0] == 121 || codes[0] == 122)
      GTEST_SKIP() << "the unprivileged user 65534 cannot be taken, or cannot reach the test folder (a TMPDIR only its "
                      "owner may enter)";
    EXPECT_EQ(codes[0], 0) << "every write answered success";
    EXPECT_EQ(codes[1], 0) << "every write answered success";
    EXPECT_TRUE(fs::is_symlink(folder / "link.ini"));
    const std::string file = Read(shared);
    EXPECT_NE(file.find("[Kept]\r\nfirst=1\r\n"), std::string::npos) << file;
    int missing = 0;
    for (const char* key : {"a", "b"})
      for (int i = 0; i < kKeys; ++i)
        if (file.find("\n" + std::string(key) + std::to_string(i) + "=v\r\n") == std::string::npos)
          ++missing;
    EXPECT_EQ(missing, 0) << file;
    for (const auto& entry : fs::directory_iterator(folder))
      EXPECT_EQ(entry.path().extension(), ".ini") << "a temporary file left: " << entry.path();
  }
}

TEST_F(WinProfileTest, Utf16FileIsReadAndWrittenAsUtf16) {
  std::string bytes = "\xFF\xFE";
  for (char16_t c : std::u16string(u"[Трубы]\r\nДиаметр=  25 \r\nИмя=Ёлка\r\n")) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  Write("wide.ini", bytes);
  EXPECT_EQ(GetInt(u"трубы", u"диаметр", 0, "wide.ini"), 25u);
  EXPECT_EQ(Get(u"Трубы", u"Имя", u"", "wide.ini"), u"Ёлка");
  ASSERT_TRUE(WritePrivateProfileStringW(u"Трубы", u"Имя", u"Ель 😀", Path("wide.ini").c_str()));
  const std::string written = Read("wide.ini");
  EXPECT_EQ(written.substr(0, 2), "\xFF\xFE");
  EXPECT_EQ(Get(u"Трубы", u"Имя", u"", "wide.ini"), u"Ель 😀") << "nothing lost to a code page";
}

TEST_F(WinProfileTest, Utf8FileWithMarkKeepsIt) {
  Write("utf8.ini", "\xEF\xBB\xBF[S]\r\nk=\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0\r\n"); // "Ёлка"
  EXPECT_EQ(Get(u"S", u"k", u"", "utf8.ini"), u"Ёлка");
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"n", u"€", Path("utf8.ini").c_str()));
  EXPECT_EQ(Read("utf8.ini"), "\xEF\xBB\xBF[S]\r\nk=\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0\r\nn=\xE2\x82\xAC\r\n");
}

TEST_F(WinProfileTest, BackslashPathsAndAnsiFunctions) {
  std::string path = (dir_ / "sample.ini").string();
  for (char& c : path)
    if (c == '/')
      c = '\\';
  char buf[32];
  EXPECT_EQ(GetPrivateProfileStringA("Main", "Cyrillic", "", buf, sizeof buf, path.c_str()), 5u);
  EXPECT_EQ(std::string(buf), "\xD2\xF0\xF3\xE1\xE0") << "CP1251 out of an A function";
  EXPECT_TRUE(WritePrivateProfileStringA("Main", "\xC8\xEC\xFF", "\xC5\xEB\xFC", path.c_str())); // "Имя"="Ель"
  EXPECT_EQ(Get(u"Main", u"имя"), u"Ель");
  EXPECT_EQ(GetPrivateProfileStringA("Main", "Name", "", buf, 4, path.c_str()), 3u);
  EXPECT_EQ(std::string(buf), "Val");
}

// A file rewritten between reads (same size, within the same clock tick) reads as it now is,
// and so does another file with the first one's old contents; so after a forget.
TEST_F(WinProfileTest, RewrittenFilesReadAsTheyAreNow) {
  const char* const texts[] = {"[S]\r\nk=1\r\n", "[S]\r\nk=2\r\n", "[S]\r\nk=1\r\n", "[T]\r\nk=3\r\n"};
  for (int round = 0; round < 2; ++round) {
    for (const char* text : texts) {
      Write("a.ini", text);
      Write("b.ini", "[S]\r\nk=7\r\n");
      const UINT expected = text[1] == 'S' ? static_cast<UINT>(text[7] - '0') : 0u;
      EXPECT_EQ(GetInt(u"S", u"k", 0, "a.ini"), expected) << text;
      EXPECT_EQ(GetInt(u"S", u"k", 0, "b.ini"), 7u);
      EXPECT_EQ(GetInt(u"S", u"k", 0, "a.ini"), expected) << text;
    }
    kywin::ForgetParsedFiles();
  }
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"5", Path("b.ini").c_str()));
  EXPECT_EQ(GetInt(u"S", u"k", 0, "b.ini"), 5u);
}

// The A function hands out lists whole, cut as the W function cuts them, with the buffer past
// the result cleared; a character outside the code page, a surrogate pair included, is one '?'.
TEST_F(WinProfileTest, AnsiFunctionListsAndCharactersOutsideTheCodePage) {
  Write("two.ini", "[ab]\r\n[cd]\r\n");
  Write("utf8.ini", "\xEF\xBB\xBF[S]\r\nk=x\xF0\x9F\x98\x80\xD0\xAF\r\n"); // "x😀Я"
  struct Case {
    const char* app;
    const char* key;
    const char* file;
    DWORD size;
    std::string expected; // the whole buffer
    DWORD count;
  };
  const Case cases[] = {
      {nullptr, nullptr, "sample.ini", 20, "Main\0Other\0main\0\0\0\0\0"s, 16},
      {nullptr, nullptr, "two.ini", 8, "ab\0cd\0\0\0"s, 6},
      {nullptr, nullptr, "two.ini", 7, "ab\0cd\0\0"s, 5}, // an exact fit counts as cut
      {nullptr, nullptr, "two.ini", 6, "ab\0c\0\0"s, 4},
      {"other", nullptr, "sample.ini", 8, "a\0b\0\0\0\0\0"s, 4},
      {"S", "k", "utf8.ini", 6, "x?\xDF\0\0\0"s, 3},
  };
  for (const Case& c : cases) {
    std::string buf(c.size + 1, '#');
    const DWORD count =
        GetPrivateProfileStringA(c.app, c.key, "", buf.data(), c.size, (dir_ / c.file).string().c_str());
    EXPECT_EQ(buf, c.expected + "#") << c.file << " " << c.size;
    EXPECT_EQ(count, c.count) << c.file << " " << c.size;
  }
}

} // namespace
