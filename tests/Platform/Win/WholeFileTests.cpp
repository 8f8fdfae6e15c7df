// Files replaced only when whole: the profile writer, CopyFileW and kywin::WholeFile on a full disk
// (a file-size limit) and at a death midway; MoveFileExW as Windows documents it; a full disk
// reported as ERROR_DISK_FULL.
#include <windows.h>
#include <kywin/testing.h>
#include <kywin/wholefile.h>

#include "FileSizeLimit.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using kytest::AtLimit;

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::u16string Wide(const fs::path& path) { return path.u16string(); }

class WholeFiles : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    dir_ = fs::temp_directory_path() / ("kywin-whole-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code error;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(dir_);
    kywin::ResetAll();
  }
  // The names in the folder: a temporary file left behind shows here.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_))
      names.insert(entry.path().filename().string());
    return names;
  }
  void Make(const std::string& name, const std::string& bytes, mode_t mode = 0644) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    ASSERT_EQ(::chmod((dir_ / name).c_str(), mode), 0);
  }
  mode_t Mode(const std::string& name) const {
    struct stat st {};
    return ::stat((dir_ / name).c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
  fs::path dir_;
};

// ENOSPC and EFBIG are a full disk to Windows: /dev/full answers ENOSPC to every write, and a
// write past the file-size limit fails with EFBIG.
TEST_F(WholeFiles, AFullDiskIsErrorDiskFullNotAccessDenied) {
  const HANDLE full = ::CreateFileW(u"/dev/full", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(full, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  EXPECT_FALSE(::WriteFile(full, "x", 1, &written, nullptr));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  ::CloseHandle(full);

  const std::u16string path = Wide(dir_ / "big.bin");
  const int code = kytest::RunUnderFileSizeLimit(10, AtLimit::Fails, [&] {
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n = 0;
    const BOOL ok = ::WriteFile(file, "0123456789ABCDEF", 16, &n, nullptr);
    ::CloseHandle(file);
    return !ok && ::GetLastError() == ERROR_DISK_FULL ? 0 : 1;
  });
  EXPECT_EQ(code, 0) << "a write past the limit answers ERROR_DISK_FULL";
}

// The profile writer rewrote the file in place: on a full disk the earlier settings were cut to
// what fitted. Now they stay whole, the failure is a full disk, and no temporary file is left.
TEST_F(WholeFiles, AProfileWriteThatFailsLeavesTheEarlierFileAsItWas) {
  const std::string earlier = "[Main]\r\nMsiPath=product.msi\r\nLangId=1049\r\n";
  Make("setup.ini", earlier, 0600);
  const std::u16string path = Wide(dir_ / "setup.ini");
  const std::string value(4096, 'v');
  for (const AtLimit atLimit : {AtLimit::Fails, AtLimit::Dies}) {
    SCOPED_TRACE(atLimit == AtLimit::Fails ? "full disk" : "death midway");
    const int code = kytest::RunUnderFileSizeLimit(1000, atLimit, [&] {
      const std::u16string wide(value.begin(), value.end());
      const BOOL ok = ::WritePrivateProfileStringW(u"Main", u"MsiProp", wide.c_str(), path.c_str());
      return !ok && ::GetLastError() == ERROR_DISK_FULL ? 0 : 1;
    });
    EXPECT_EQ(code, atLimit == AtLimit::Fails ? 0 : -SIGXFSZ);
    EXPECT_EQ(Bytes(dir_ / "setup.ini"), earlier);
    if (atLimit == AtLimit::Fails) {
      EXPECT_EQ(Names(), std::set<std::string>{"setup.ini"}) << "no temporary file";
    }
  }
}

// Setup's options file carries a password and is its owner's only: a rewrite keeps its mode, as
// it keeps any other file's; a new file takes the usual mode less the umask.
TEST_F(WholeFiles, AProfileWriteKeepsTheFilesModeAndANewFileTakesTheUsualOne) {
  for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0664}}) {
    Make("options.ini", "[options]\r\n", mode);
    ASSERT_TRUE(::WritePrivateProfileStringW(u"options", u"Password", u"secret", Wide(dir_ / "options.ini").c_str()));
    EXPECT_EQ(Mode("options.ini"), mode);
    EXPECT_EQ(Bytes(dir_ / "options.ini"), "[options]\r\nPassword=secret\r\n");
  }
  const mode_t kept = ::umask(027);
  const BOOL made = ::WritePrivateProfileStringW(u"Main", u"A", u"1", Wide(dir_ / "new.ini").c_str());
  ::umask(kept);
  ASSERT_TRUE(made);
  EXPECT_EQ(Mode("new.ini"), 0640u);
  EXPECT_EQ(Names(), (std::set<std::string>{"new.ini", "options.ini"}));
}

// A symbolic link keeps pointing at the file, which is the one rewritten.
TEST_F(WholeFiles, AProfileReachedThroughALinkRewritesTheFileNotTheLink) {
  fs::create_directories(dir_ / "real");
  Make("real/setup.ini", "[Main]\r\n");
  fs::create_symlink("real/setup.ini", dir_ / "setup.ini");
  ASSERT_TRUE(::WritePrivateProfileStringW(u"Main", u"A", u"1", Wide(dir_ / "setup.ini").c_str()));
  EXPECT_TRUE(fs::is_symlink(dir_ / "setup.ini"));
  EXPECT_EQ(Bytes(dir_ / "real" / "setup.ini"), "[Main]\r\nA=1\r\n");
  EXPECT_EQ(Names(), (std::set<std::string>{"real", "setup.ini"}));
  EXPECT_EQ(fs::directory_iterator(dir_ / "real")->path().filename(), "setup.ini");
}

// The cost of writing beside the file: a file in a folder where no new file may be made could be
// rewritten in place and no longer can; the failure is reported and the file stays. Root ignores
// folder permissions, so the write runs as nobody then.
TEST_F(WholeFiles, AProfileInAFolderThatTakesNoNewFileIsRefusedAndKept) {
  Make("setup.ini", "[Main]\r\n", 0666);
  ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0);
  const std::u16string path = Wide(dir_ / "setup.ini");
  const int code = kytest::RunUnprivileged([&] {
    if (::access((dir_ / "setup.ini").c_str(), W_OK) != 0)
      return 3; // the file itself must be writable for the case to mean anything
    const BOOL ok = ::WritePrivateProfileStringW(u"Main", u"A", u"1", path.c_str());
    return !ok && ::GetLastError() == ERROR_ACCESS_DENIED ? 0 : 1;
  });
  if (code == 121)
    GTEST_SKIP() << "cannot change to the unprivileged user 65534 to see folder permissions";
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Bytes(dir_ / "setup.ini"), "[Main]\r\n");
}

// CopyFileW wrote the copy in place: a failed copy left a partial file (which setup's once-only
// backup would then keep) or cut the earlier target. Now the target is whole or as it was.
TEST_F(WholeFiles, ACopyThatFailsLeavesNoPartialFileAndTheEarlierTargetAsItWas) {
  Make("source.conf", std::string(3000, 's'));
  Make("earlier.conf", "earlier");
  const struct Case {
    const char* target;
    BOOL failIfExists;
    AtLimit atLimit;
  } cases[] = {{"earlier.conf", FALSE, AtLimit::Fails},
               {"earlier.conf", FALSE, AtLimit::Dies},
               {"new.bak", TRUE, AtLimit::Fails},
               {"new.bak", FALSE, AtLimit::Fails},
               {"new.bak", TRUE, AtLimit::Dies}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.target) + (c.atLimit == AtLimit::Fails ? " full disk" : " death midway"));
    const std::u16string from = Wide(dir_ / "source.conf"), to = Wide(dir_ / c.target);
    const int code = kytest::RunUnderFileSizeLimit(1000, c.atLimit, [&] {
      const BOOL ok = ::CopyFileW(from.c_str(), to.c_str(), c.failIfExists);
      return !ok && ::GetLastError() == ERROR_DISK_FULL ? 0 : 1;
    });
    EXPECT_EQ(code, c.atLimit == AtLimit::Fails ? 0 : -SIGXFSZ);
    EXPECT_EQ(Bytes(dir_ / "earlier.conf"), "earlier");
    EXPECT_FALSE(fs::exists(dir_ / "new.bak"));
    if (c.atLimit == AtLimit::Fails) {
      EXPECT_EQ(Names(), (std::set<std::string>{"earlier.conf", "source.conf"}));
    }
    for (const std::string& name : Names())
      if (name != "earlier.conf" && name != "source.conf")
        fs::remove(dir_ / name); // what a death left
  }
}

// A whole copy: a new target takes the source's mode, a replaced one keeps its own; with
// bFailIfExists an existing target (a dangling link among them) is kept.
TEST_F(WholeFiles, ACopyIsWholeAndKeepsTheModesItKeptBefore) {
  Make("source.conf", "source", 0640);
  Make("kept.conf", "kept", 0600);
  fs::create_symlink("nowhere", dir_ / "dangling.bak");
  const mode_t umaskWas = ::umask(022);
  EXPECT_TRUE(::CopyFileW(Wide(dir_ / "source.conf").c_str(), Wide(dir_ / "new.bak").c_str(), TRUE));
  EXPECT_TRUE(::CopyFileW(Wide(dir_ / "source.conf").c_str(), Wide(dir_ / "kept.conf").c_str(), FALSE));
  ::umask(umaskWas);
  EXPECT_EQ(Bytes(dir_ / "new.bak"), "source");
  EXPECT_EQ(Mode("new.bak"), 0640u);
  EXPECT_EQ(Bytes(dir_ / "kept.conf"), "source");
  EXPECT_EQ(Mode("kept.conf"), 0600u);
  for (const char* taken : {"new.bak", "dangling.bak"}) {
    SCOPED_TRACE(taken);
    EXPECT_FALSE(::CopyFileW(Wide(dir_ / "kept.conf").c_str(), Wide(dir_ / taken).c_str(), TRUE));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  }
  EXPECT_TRUE(fs::is_symlink(dir_ / "dangling.bak"));
  EXPECT_EQ(Names(), (std::set<std::string>{"dangling.bak", "kept.conf", "new.bak", "source.conf"}));
}

// MoveFileExW as Windows documents it: an existing name is replaced only when asked, a folder
// never; the moved file is the same file (no copy) within a file system.
TEST_F(WholeFiles, MoveFileExReplacesOnlyWhenAskedAndNeverAFolder) {
  const struct Case {
    const char* name;
    const char* to; // "" for a new name
    DWORD flags;
    DWORD error;         // 0: moved
    const char* afterTo; // the bytes at the new name afterwards, when a file is there
  } cases[] = {
      {"new name", "", 0, 0, "moving"},
      {"new name, replace allowed", "", MOVEFILE_REPLACE_EXISTING, 0, "moving"},
      {"taken name", "taken", 0, ERROR_ALREADY_EXISTS, "taken"},
      {"taken name, replace", "taken", MOVEFILE_REPLACE_EXISTING, 0, "moving"},
      {"write through", "taken", MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH, 0, "moving"},
      {"folder", "folder", MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED, nullptr},
      {"after reboot", "", MOVEFILE_DELAY_UNTIL_REBOOT, ERROR_INVALID_PARAMETER, nullptr},
      {"unknown flag", "", 0x40, ERROR_INVALID_PARAMETER, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_ / "to");
    Make("moving", "moving");
    const std::string to = "to";
    if (std::string(c.to) == "taken")
      Make("to", "taken");
    else if (std::string(c.to) == "folder")
      fs::create_directories(dir_ / "to");
    struct stat before {};
    ASSERT_EQ(::stat((dir_ / "moving").c_str(), &before), 0);
    const BOOL ok = ::MoveFileExW(Wide(dir_ / "moving").c_str(), Wide(dir_ / to).c_str(), c.flags);
    EXPECT_EQ(ok, c.error == 0);
    if (c.error) {
      EXPECT_EQ(::GetLastError(), c.error);
      EXPECT_EQ(Bytes(dir_ / "moving"), "moving") << "the file stays at its old name";
    } else {
      EXPECT_FALSE(fs::exists(dir_ / "moving"));
      struct stat after {};
      ASSERT_EQ(::stat((dir_ / "to").c_str(), &after), 0);
      EXPECT_EQ(after.st_ino, before.st_ino);
    }
    if (c.afterTo) {
      EXPECT_EQ(Bytes(dir_ / "to"), c.afterTo);
    }
  }
  EXPECT_FALSE(::MoveFileExW(Wide(dir_ / "missing").c_str(), Wide(dir_ / "x").c_str(), 0));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(::MoveFileExW(Wide(dir_ / "moving").c_str(), nullptr, MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// Another file system: the move fails without MOVEFILE_COPY_ALLOWED and copies whole with it.
TEST_F(WholeFiles, MoveFileExToAnotherFileSystemCopiesOnlyWhenAllowed) {
  const fs::path other = fs::path("/dev/shm") / ("kywin-move-" + std::to_string(::getpid()));
  struct stat here {
  }, there{};
  if (::stat("/dev/shm", &there) != 0 || ::stat(dir_.c_str(), &here) != 0 || here.st_dev == there.st_dev)
    GTEST_SKIP() << "no second file system at /dev/shm";
  Make("moving", "moving", 0640);
  EXPECT_FALSE(::MoveFileExW(Wide(dir_ / "moving").c_str(), Wide(other).c_str(), 0));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_NOT_SAME_DEVICE));
  EXPECT_TRUE(fs::exists(dir_ / "moving"));
  EXPECT_TRUE(::MoveFileExW(Wide(dir_ / "moving").c_str(), Wide(other).c_str(), MOVEFILE_COPY_ALLOWED));
  EXPECT_FALSE(fs::exists(dir_ / "moving"));
  EXPECT_EQ(Bytes(other), "moving");
  struct stat st {};
  ASSERT_EQ(::stat(other.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  fs::remove(other);
}

// ReplaceFileW through a symbolic link replaces the file it names; the link stays.
TEST_F(WholeFiles, ReplaceFileThroughALinkReplacesTheFileItNames) {
  fs::create_directories(dir_ / "real");
  Make("real/data.txt", "old", 0640);
  fs::create_symlink("real/data.txt", dir_ / "data.txt");
  Make("real/next.tmp", "new");
  ASSERT_TRUE(::ReplaceFileW(Wide(dir_ / "data.txt").c_str(), Wide(dir_ / "real" / "next.tmp").c_str(), nullptr, 0,
                             nullptr, nullptr));
  EXPECT_TRUE(fs::is_symlink(dir_ / "data.txt"));
  EXPECT_EQ(Bytes(dir_ / "real" / "data.txt"), "new");
  EXPECT_EQ(Mode("real/data.txt"), 0640u);
  EXPECT_FALSE(fs::exists(dir_ / "real" / "next.tmp"));
}

// Two writers at once each write their own temporary file: the target ends as one whole file or
// the other, never a mix.
TEST_F(WholeFiles, TwoSavesAtOnceLeaveOneWholeFileOrTheOther) {
  const std::string a(200000, 'a'), b(100000, 'b');
  kywin::WholeFile first, second;
  ASSERT_TRUE(first.Open((dir_ / "doc").string()));
  ASSERT_TRUE(second.Open((dir_ / "doc").string()));
  EXPECT_NE(first.Temporary(), second.Temporary());
  ASSERT_TRUE(first.Write(a.data(), a.size() / 2));
  ASSERT_TRUE(second.Write(b.data(), b.size()));
  ASSERT_TRUE(first.Write(a.data(), a.size() / 2));
  ASSERT_TRUE(second.Commit());
  EXPECT_EQ(Bytes(dir_ / "doc"), b);
  ASSERT_TRUE(first.Commit());
  EXPECT_EQ(Bytes(dir_ / "doc"), a);
  EXPECT_EQ(Names(), std::set<std::string>{"doc"});
}

// A file that may not be written, and a folder, are refused before anything is made.
TEST_F(WholeFiles, AFolderOrAFileThatMayNotBeWrittenIsRefused) {
  fs::create_directories(dir_ / "folder");
  kywin::WholeFile folder;
  EXPECT_FALSE(folder.Open((dir_ / "folder").string()));
  EXPECT_EQ(folder.Error(), EISDIR);
  Make("readonly", "kept", 0444);
  ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
  const int code = kytest::RunUnprivileged([&] {
    kywin::WholeFile file;
    return !file.Open((dir_ / "readonly").string()) && file.Error() == EACCES ? 0 : 1;
  });
  if (code == 121)
    GTEST_SKIP() << "cannot change to the unprivileged user 65534";
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Bytes(dir_ / "readonly"), "kept");
  EXPECT_EQ(Names(), (std::set<std::string>{"folder", "readonly"}));
}

} // namespace
