// Files replaced only when whole: the profile writer, CopyFileW and kywin::WholeFile on a full disk
// (a file-size limit) and at a death midway; MoveFileExW as Windows documents it; a full disk
// reported as ERROR_DISK_FULL.
#include <windows.h>
#include <kywin/testing.h>
#include <kywin/machine.h>
#include <kywin/utf8.h>
#include <kywin/wholefile.h>

#include "FileSizeLimit.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>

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
    kywin::SetMachineFolder(""); // ResetAll keeps it; a test that set one leaves no trace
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

// A file saved whole is last written at the time a test set the clock to, as on a machine whose
// clock reads it, so that whether two saves of a file differ in time is the test's to say, not
// the machine's speed (two saves within one tick of the system's clock carried one time); with
// the real clock, at the time the system stamps it. That time is judged against stamps the system
// made on files written just before and just after: the process's clock may read otherwise (a
// preloaded library that shifts it for a test of dates does so, and leaves the file's stamps as
// the system made them).
TEST_F(WholeFiles, ASavedFileIsLastWrittenAtTheTimeTheTestSetTheClockTo) {
  const std::string path = (dir_ / "doc.kyd").string();
  const auto save = [&path] {
    kywin::WholeFile file;
    return file.Open(path) && file.Write("x", 1) && file.Commit();
  };
  const auto stamp = [](const std::string& of) {
    struct stat st {};
    ::stat(of.c_str(), &st);
    return st.st_mtim;
  };
  const auto written = [&] { return stamp(path); };
  // A file the system stamps as it is written, and that stamp.
  const auto touched = [&](const char* name) {
    const std::string reference = (dir_ / name).string();
    std::ofstream(reference, std::ios::binary) << "x";
    return stamp(reference);
  };
  const auto notAfter = [](const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec <= b.tv_nsec);
  };
  for (const WORD second : {5, 6}) {
    SYSTEMTIME t{};
    t.wYear = 2030, t.wMonth = 1, t.wDay = 1, t.wSecond = second, t.wMilliseconds = 250;
    kywin::SetClock(t);
    ASSERT_TRUE(save());
    EXPECT_EQ(written().tv_sec, 1893456000 + second) << "2030-01-01 00:00:0" << second << " UTC";
    EXPECT_EQ(written().tv_nsec, 250000000);
  }
  kywin::UseRealClock();
  const timespec before = touched("before");
  ASSERT_TRUE(save());
  const timespec after = touched("after");
  EXPECT_TRUE(notAfter(before, written()))
      << before.tv_sec << "." << before.tv_nsec << " then " << written().tv_sec << "." << written().tv_nsec;
  EXPECT_TRUE(notAfter(written(), after))
      << written().tv_sec << "." << written().tv_nsec << " then " << after.tv_sec << "." << after.tv_nsec;
}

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

namespace {

// A save killed after its first write: the child opens the target, writes a byte and ends
// without a word, leaving its temporary file behind, named with its process id.
void LeaveTemporaryOf(const fs::path& target) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    kywin::WholeFile file;
    ::_exit(file.Open(target.string()) && file.Write("x", 1) ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
}

// The names that are no target's: the temporary files in the folder.
std::set<std::string> Temporaries(const std::set<std::string>& names, const std::set<std::string>& targets) {
  std::set<std::string> left;
  for (const std::string& name : names)
    if (targets.count(name) == 0)
      left.insert(name);
  return left;
}

} // namespace

// 13 kills of a save left 13 temporary files that no later save removed. The next save of a
// target removes the temporaries a gone process left for it, and no other: not one of a save
// under way in this process or in another that runs, not one of another target (a long name
// that starts as the target's does included), and nothing that is no writer's temporary.
TEST_F(WholeFiles, TemporariesLeftByAProcessThatIsGoneAreRemovedByTheNextSaveOfTheirTarget) {
  const std::string longName = std::string(220, 'n') + ".kyd";
  const std::string otherLong = std::string(220, 'n') + ".kyx";
  Make("doc.kyd", "earlier");
  Make(longName, "earlier");
  const std::set<std::string> targets{"doc.kyd", longName};
  // A name that only looks like a temporary file stays.
  Make(".doc.kyd.notapid.0badf00d.tmp", "x");
  // A save under way in another process that runs, and one in this process.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  std::fflush(nullptr);
  const pid_t running = ::fork();
  if (running == 0) {
    kywin::WholeFile file;
    const char byte = file.Open((dir_ / "doc.kyd").string()) && file.Write("x", 1) ? 1 : 0;
    (void)!::write(ready[1], &byte, 1);
    ::pause();
    ::_exit(0);
  }
  // Ended however the test ends.
  const std::unique_ptr<const pid_t, void (*)(const pid_t*)> ending(&running, [](const pid_t* pid) {
    ::kill(*pid, SIGKILL);
    ::waitpid(*pid, nullptr, 0);
  });
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  ::close(ready[1]);
  ASSERT_EQ(byte, 1);
  kywin::WholeFile underWay;
  ASSERT_TRUE(underWay.Open((dir_ / "doc.kyd").string()));
  // An earlier process of this one's id left one.
  const std::string own = ".doc.kyd." + std::to_string(::getpid()) + ".0badf00d.tmp";
  Make(own, "x");
  // Saves killed midway, of the target, of another and of two long names that start alike.
  std::map<std::string, std::string> left; // each target's killed save's temporary
  for (const std::string& name : {std::string("doc.kyd"), std::string("other.kyd"), otherLong, longName}) {
    const std::set<std::string> before = Names();
    LeaveTemporaryOf(dir_ / name);
    for (const std::string& made : Names())
      if (before.count(made) == 0)
        left[name] = made;
  }
  ASSERT_EQ(left.size(), 4u);
  ASSERT_EQ(Temporaries(Names(), targets).size(), 8u);

  kywin::WholeFile save;
  ASSERT_TRUE(save.Open((dir_ / "doc.kyd").string()));
  ASSERT_TRUE(save.Write("new", 3));
  ASSERT_TRUE(save.Commit());
  std::set<std::string> kept = Temporaries(Names(), targets);
  EXPECT_EQ(kept.size(), 6u);
  EXPECT_EQ(kept.count(fs::path(underWay.Temporary()).filename().string()), 1u) << "the save under way here";
  EXPECT_EQ(kept.count(".doc.kyd.notapid.0badf00d.tmp"), 1u);
  EXPECT_EQ(kept.count(own), 0u);
  size_t ofRunning = 0;
  for (const std::string& name : kept)
    ofRunning += name.find("." + std::to_string(running) + ".") != std::string::npos;
  EXPECT_EQ(ofRunning, 1u) << "the save under way in a process that runs";
  EXPECT_EQ(kept.count(left["doc.kyd"]), 0u);
  for (const std::string& other : {std::string("other.kyd"), otherLong, longName})
    EXPECT_EQ(kept.count(left[other]), 1u) << "another target's: " << other;
  EXPECT_EQ(Bytes(dir_ / "doc.kyd"), "new");

  ::kill(running, SIGKILL);
  ::waitpid(running, nullptr, 0); // a process that is gone; the second kill finds none
  ASSERT_TRUE(underWay.Write("later", 5));
  ASSERT_TRUE(underWay.Commit()) << "a save under way was not disturbed";
  kywin::WholeFile longSave;
  ASSERT_TRUE(longSave.Open((dir_ / longName).string()));
  ASSERT_TRUE(longSave.Commit());
  kept = Temporaries(Names(), targets);
  EXPECT_EQ(kept.size(), 4u) << "the long name's went";
  EXPECT_EQ(kept.count(left[longName]), 0u);
  EXPECT_EQ(kept.count(left[otherLong]), 1u) << "a name that starts alike is another target";
  kywin::WholeFile again;
  ASSERT_TRUE(again.Open((dir_ / "doc.kyd").string()));
  ASSERT_TRUE(again.Commit());
  kept = Temporaries(Names(), targets);
  EXPECT_EQ(kept.size(), 3u) << "the killed process's went too";
  EXPECT_EQ(kept.count(".doc.kyd.notapid.0badf00d.tmp"), 1u);
}

// A save in this process that names the target another way (through "." and "..", through a
// linked folder) took the temporary of a save of the same process still under way for one an
// earlier process of the same id had left, and removed it: the first save then failed.
TEST_F(WholeFiles, AnotherSpellingOfTheTargetLeavesThisProcesssSaveUnderWay) {
  fs::create_directories(dir_ / "sub");
  fs::create_directory_symlink(dir_, dir_ / "linked");
  for (const fs::path& other : {dir_ / "." / "doc.kyd", dir_ / "sub" / ".." / "doc.kyd", dir_ / "linked" / "doc.kyd"}) {
    SCOPED_TRACE(other.string());
    kywin::WholeFile underWay;
    ASSERT_TRUE(underWay.Open((dir_ / "doc.kyd").string()));
    ASSERT_TRUE(underWay.Write("first", 5));
    kywin::WholeFile second;
    ASSERT_TRUE(second.Open(other.string()));
    ASSERT_TRUE(second.Write("second", 6));
    ASSERT_TRUE(second.Commit());
    EXPECT_TRUE(underWay.Commit()) << std::strerror(underWay.Error());
    EXPECT_EQ(Bytes(dir_ / "doc.kyd"), "first");
  }
}

// The whole-file writer put the file on the disk before the rename but not the folder after it:
// after a power loss a save reported as done could be missing. Every writer that replaces a file
// now flushes its folder after the rename, and only after a rename that was made.
TEST_F(WholeFiles, EveryWriterThatReplacesAFileFlushesItsFolderAfterTheRename) {
  const fs::path machine = dir_ / "machine";
  fs::create_directories(machine);
  kywin::SetMachineFolder(machine.string());
  Make("a.txt", "earlier");
  Make("b.txt", "earlier");
  Make("from.txt", "from");
  const std::string folder = dir_.string(), machineFolder = machine.string();
  HKEY key = nullptr;
  const struct Case {
    const char* writer;
    std::function<bool()> save;
    std::vector<std::string> flushed;
  } cases[] = {
      {"WholeFile",
       [&] {
         kywin::WholeFile file;
         return file.Open((dir_ / "a.txt").string()) && file.Write("new", 3) && file.Commit();
       },
       {folder}},
      {"WholeFile through a Windows path",
       [&] {
         kywin::WholeFile file;
         return file.Open(Wide(dir_ / "c.txt")) && file.Commit();
       },
       {folder}},
      {"WritePrivateProfileStringW",
       [&] { return ::WritePrivateProfileStringW(u"S", u"K", u"v", Wide(dir_ / "p.ini").c_str()) != FALSE; },
       {folder}},
      {"CopyFileW",
       [&] { return ::CopyFileW(Wide(dir_ / "from.txt").c_str(), Wide(dir_ / "b.txt").c_str(), FALSE) != FALSE; },
       {folder}},
      {"ReplaceFileW",
       [&] {
         std::ofstream(dir_ / "r.tmp") << "replacement";
         return ::ReplaceFileW(Wide(dir_ / "b.txt").c_str(), Wide(dir_ / "r.tmp").c_str(), nullptr, 0, nullptr,
                               nullptr) != FALSE;
       },
       {folder}},
      {"MoveFileExW with MOVEFILE_WRITE_THROUGH",
       [&] {
         std::ofstream(dir_ / "m.tmp") << "moved";
         return ::MoveFileExW(Wide(dir_ / "m.tmp").c_str(), Wide(dir_ / "b.txt").c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
       },
       {folder}},
      {"RegCreateKeyExW and RegSetValueExW",
       [&] {
         return ::RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Flush", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                                  nullptr) == ERROR_SUCCESS &&
                ::RegSetValueExW(key, u"V", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"x"), 4) == ERROR_SUCCESS &&
                ::RegCloseKey(key) == ERROR_SUCCESS;
       },
       {machineFolder, machineFolder}},
      {"WriteMachineFacts", [&] { return kywin::WriteMachineFacts(kywin::MachineFacts{}); }, {machineFolder}},
      {"a save that fails",
       [&] { return !::CopyFileW(Wide(dir_ / "none").c_str(), Wide(dir_ / "b.txt").c_str(), FALSE); },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.writer);
    kywin::TakeFlushedFolders();
    EXPECT_TRUE(c.save());
    EXPECT_EQ(kywin::TakeFlushedFolders(), c.flushed);
  }
}

// In a folder that may be written and searched but not read (a drop box, mode 1733) the folder
// cannot be opened to flush it after the rename, and the writers answered failure for a file they
// had replaced (WritePrivateProfileStringW error 5 on every call that wrote its key). A replaced
// file is saved: each answers success, and the folder reaches the disk through the file. Root
// ignores folder permissions, so the writers run as nobody then; a test run by another user takes
// the read right from the folder's owner as well.
TEST_F(WholeFiles, AFileReplacedInAFolderThatMayNotBeReadIsSaved) {
  const bool root = ::geteuid() == 0;
  Make("a.txt", "earlier", 0666);
  Make("p.ini", "[S]\r\n", 0666);
  Make("from.txt", "copied", 0644);
  if (root &&
      (::chown((dir_ / "a.txt").c_str(), 65534, 65534) != 0 || ::chown((dir_ / "p.ini").c_str(), 65534, 65534) != 0))
    GTEST_SKIP() << "cannot give the files to the unprivileged user 65534";
  ASSERT_EQ(::chmod(dir_.c_str(), root ? 01733 : 01333), 0);
  const struct Case {
    const char* writer;
    std::function<bool()> save;
    const char* file;
    std::string bytes;
  } cases[] = {
      {"WholeFile",
       [&] {
         kywin::WholeFile file;
         return file.Open((dir_ / "a.txt").string()) && file.Write("new", 3) && file.Commit() &&
                file.FolderNotFlushed() == 0;
       },
       "a.txt", "new"},
      {"WritePrivateProfileStringW",
       [&] { return ::WritePrivateProfileStringW(u"S", u"K", u"v", Wide(dir_ / "p.ini").c_str()) != FALSE; }, "p.ini",
       "[S]\r\nK=v\r\n"},
      {"CopyFileW",
       [&] { return ::CopyFileW(Wide(dir_ / "from.txt").c_str(), Wide(dir_ / "b.txt").c_str(), FALSE) != FALSE; },
       "b.txt", "copied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.writer);
    const int code = kytest::RunUnprivileged([&] {
      if (::access(dir_.c_str(), R_OK) == 0 || ::access(dir_.c_str(), W_OK | X_OK) != 0)
        return 122; // a folder it may read means nothing; one it cannot reach, a private TMPDIR
      return c.save() ? 0 : 1;
    });
    if (code == 121 || code == 122)
      GTEST_SKIP() << "the unprivileged user 65534 cannot be taken, or cannot reach the test folder (a TMPDIR only its "
                      "owner may enter)";
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Bytes(dir_ / c.file), c.bytes);
  }
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  EXPECT_EQ(Names(), (std::set<std::string>{"a.txt", "b.txt", "from.txt", "p.ini"})) << "no temporary file left";
}

// The stand-in machine's registry and facts were truncated and rewritten in place, and answered
// before the stream was flushed: under a file-size limit RegSetValueExW answered 0 and left an
// empty registry. Both stay whole now, and a failed write is answered as one.
TEST_F(WholeFiles, TheRegistryAndTheMachineFactsStayWholeAndAFailedWriteIsAFailure) {
  const fs::path machine = dir_ / "machine";
  fs::create_directories(machine);
  kywin::SetMachineFolder(machine.string());
  HKEY key = nullptr;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\PostgreSQL\\Services\\postgresql-12", 0, nullptr, 0,
                              KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(::RegSetValueExW(key, u"Data Directory", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"D:\\data"), 16),
            ERROR_SUCCESS);
  kywin::MachineFacts facts;
  facts.privileges = u"SeShutdownPrivilege";
  ASSERT_TRUE(kywin::WriteMachineFacts(facts));
  const std::string registry = Bytes(machine / "registry.reg"), earlierFacts = Bytes(machine / "machine.txt");
  // The file is UTF-16, as regedit writes it.
  const std::string dataDirectory("D\0a\0t\0a\0 \0D\0i\0r\0e\0c\0t\0o\0r\0y\0", 28);
  ASSERT_NE(registry.find(dataDirectory), std::string::npos);
  const std::u16string big(2000, u'v');
  for (const AtLimit atLimit : {AtLimit::Fails, AtLimit::Dies}) {
    SCOPED_TRACE(atLimit == AtLimit::Fails ? "full disk" : "death midway");
    const int set = kytest::RunUnderFileSizeLimit(1000, atLimit, [&] {
      return static_cast<int>(::RegSetValueExW(key, u"Big", 0, REG_SZ, reinterpret_cast<const BYTE*>(big.c_str()),
                                               static_cast<DWORD>(big.size() * 2 + 2)));
    });
    EXPECT_EQ(set, atLimit == AtLimit::Fails ? ERROR_DISK_FULL : -SIGXFSZ);
    EXPECT_EQ(Bytes(machine / "registry.reg"), registry);
    kywin::MachineFacts more = facts;
    more.privileges = big;
    const int wrote = kytest::RunUnderFileSizeLimit(1000, atLimit, [&] {
      return kywin::WriteMachineFacts(more) ? 1 : ::GetLastError() == ERROR_DISK_FULL ? 0 : 2;
    });
    EXPECT_EQ(wrote, atLimit == AtLimit::Fails ? 0 : -SIGXFSZ);
    EXPECT_EQ(Bytes(machine / "machine.txt"), earlierFacts);
  }
  ::RegCloseKey(key);
  const auto temporaries = [&] {
    size_t count = 0;
    for (const auto& entry : fs::directory_iterator(machine))
      count += entry.path().filename().string()[0] == '.';
    return count;
  };
  EXPECT_EQ(temporaries(), 2u) << "the killed writers' temporary files";
  // The next key written is one more, not the only one left; the next save of each file removes
  // the temporary a killed one left.
  HKEY next = nullptr;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Next", 0, nullptr, 0, KEY_WRITE, nullptr, &next, nullptr),
            ERROR_SUCCESS);
  ::RegCloseKey(next);
  EXPECT_NE(Bytes(machine / "registry.reg").find(dataDirectory), std::string::npos);
  EXPECT_EQ(temporaries(), 1u);
  ASSERT_TRUE(kywin::WriteMachineFacts(facts));
  EXPECT_EQ(temporaries(), 0u);
}

// The stand-in machine's queued answers (answers.txt, which every message box that takes a queued
// answer rewrites) were truncated and rewritten in place, and a failed or short write was dropped
// in silence: under a file-size limit the queue kept half a line, and a death midway cut it. The
// file is now replaced whole, and a failed write answers failure.
TEST_F(WholeFiles, TheQueuedAnswersStayWholeAndAFailedWriteIsAFailure) {
  const fs::path machine = dir_ / "machine";
  fs::create_directories(machine);
  kywin::SetMachineFolder(machine.string());
  ASSERT_TRUE(kywin::QueueMachineAnswer(u"messagebox 6"));
  ASSERT_TRUE(kywin::QueueMachineAnswer(u"msi 1602"));
  const std::string earlier = Bytes(machine / "answers.txt");
  ASSERT_EQ(earlier, "messagebox 6\nmsi 1602\n");
  const std::u16string big = u"runas " + std::u16string(2000, u'v');
  for (const AtLimit atLimit : {AtLimit::Fails, AtLimit::Dies}) {
    SCOPED_TRACE(atLimit == AtLimit::Fails ? "full disk" : "death midway");
    const int queued = kytest::RunUnderFileSizeLimit(1000, atLimit, [&] {
      return kywin::QueueMachineAnswer(big) ? 1 : ::GetLastError() == ERROR_DISK_FULL ? 0 : 2;
    });
    EXPECT_EQ(queued, atLimit == AtLimit::Fails ? 0 : -SIGXFSZ);
    EXPECT_EQ(Bytes(machine / "answers.txt"), earlier);
  }
  // The queue still answers in order, and taking an answer leaves the rest (and removes the
  // temporary file the killed writer left).
  EXPECT_EQ(kywin::TakeMachineAnswer(u"msi"), std::optional<std::u16string>(u"1602"));
  EXPECT_EQ(Bytes(machine / "answers.txt"), "messagebox 6\n");
  EXPECT_EQ(kywin::TakeMachineAnswer(u"messagebox"), std::optional<std::u16string>(u"6"));
  EXPECT_EQ(kywin::TakeMachineAnswer(u"messagebox"), std::nullopt);
  for (const auto& entry : fs::directory_iterator(machine))
    EXPECT_NE(entry.path().filename().string()[0], '.') << "a temporary file left: " << entry.path();
}

// A replace that could not be made has its system text, as every other file error has.
TEST_F(WholeFiles, AReplaceThatCouldNotBeMadeHasItsSystemText) {
  for (const DWORD code : {DWORD{ERROR_UNABLE_TO_MOVE_REPLACEMENT}, DWORD{ERROR_NOT_SAME_DEVICE}}) {
    char16_t text[256] = {};
    EXPECT_GT(::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, 256,
                               nullptr),
              0u)
        << code;
  }
}

namespace {

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

// A save of several files checked each only as it committed it, so a check that failed on the
// second file came after the first had been replaced. Ready makes every check Commit makes short
// of the rename, leaving the target as it was: after it the temporary has the mode the file will
// have (never more readable than the target it replaces), and Commit only renames.
TEST_F(WholeFiles, ReadyGivesTheTemporaryTheTargetsModeAndLeavesTheTargetAsItWas) {
  const mode_t umaskWas = ::umask(027);
  const struct Case {
    const char* name;
    mode_t earlier; // 0: no earlier file
    mode_t ready;   // the temporary's after Ready: the target's, or 0666 less the umask 027
  } cases[] = {
      {"owner-only", 0600, 0600},
      {"group-readable", 0640, 0640},
      {"everyone's", 0666, 0666},
      {"new", 0, 0640},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path target = dir_ / c.name;
    if (c.earlier != 0)
      Make(c.name, "earlier", c.earlier);
    kywin::WholeFile file;
    ASSERT_TRUE(file.Open(target.string()));
    ASSERT_TRUE(file.Write("new", 3));
    EXPECT_EQ(ModeOf(file.Temporary()), 0600u) << "owner-only while it is written";
    ASSERT_TRUE(file.Ready()) << file.Error();
    EXPECT_EQ(ModeOf(file.Temporary()), c.ready);
    EXPECT_EQ(Bytes(file.Temporary()), "new");
    EXPECT_FALSE(file.Write("more", 4)) << "a ready file is no longer written";
    if (c.earlier != 0) {
      EXPECT_EQ(Bytes(target), "earlier");
      EXPECT_EQ(Mode(c.name), c.earlier);
    } else {
      EXPECT_FALSE(fs::exists(target));
    }
    ASSERT_TRUE(file.Commit()) << file.Error();
    EXPECT_EQ(Bytes(target), "new");
    EXPECT_EQ(Mode(c.name), c.ready);
  }
  ::umask(umaskWas);
  EXPECT_EQ(Names(), (std::set<std::string>{"everyone's", "group-readable", "new", "owner-only"}));

  // Without replace an earlier file is refused at Ready already, and stays.
  kywin::WholeFile kept;
  ASSERT_TRUE(kept.Open((dir_ / "new").string()));
  ASSERT_TRUE(kept.Write("other", 5));
  EXPECT_FALSE(kept.Ready(false));
  EXPECT_EQ(kept.Error(), EEXIST);
  EXPECT_FALSE(kept.Commit(false));
  EXPECT_EQ(Bytes(dir_ / "new"), "new");
}

// A write the full disk cut short failed, but nothing stopped a Commit after it from putting the
// cut file in the target's place. Ready and Commit now refuse it with the write's error.
TEST_F(WholeFiles, AFileAFullDiskCutShortIsNeverReady) {
  const struct Case {
    size_t space;
    bool ready;
  } cases[] = {{0, false}, {4, false}, {9, false}, {10, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("room for " + std::to_string(c.space) + " of 10 bytes");
    Make("doc", "earlier", 0640);
    kywin::SetDiskSpace(c.space);
    {
      kywin::WholeFile file;
      ASSERT_TRUE(file.Open((dir_ / "doc").string()));
      EXPECT_EQ(file.Write("0123456789", 10), c.ready);
      EXPECT_EQ(file.Ready(), c.ready);
      EXPECT_EQ(file.Commit(), c.ready);
      if (!c.ready) {
        EXPECT_EQ(file.Error(), ENOSPC);
        EXPECT_EQ(file.LastError(), static_cast<DWORD>(ERROR_DISK_FULL));
      }
    }
    kywin::SetDiskSpace(std::nullopt);
    EXPECT_EQ(Bytes(dir_ / "doc"), c.ready ? "0123456789" : "earlier");
    EXPECT_EQ(Mode("doc"), 0640u);
    EXPECT_EQ(Names(), std::set<std::string>{"doc"}) << "no temporary file";
  }
}

// A file of another user, writable by everyone, could be rewritten in place; a file made anew
// cannot be given to that user but by a privileged process. Ready refuses it with EPERM and names
// the owner and group that could not be kept; Commit refuses it too; the file stays. Only root can
// make a file of another user for the unprivileged user 65534 to save over.
TEST_F(WholeFiles, ReadyRefusesAFileWhoseOwnerCannotBeKeptAndNamesTheOwner) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "only root can make a file of another user";
  Make("theirs", "earlier", 0666);
  ASSERT_EQ(::chown((dir_ / "theirs").c_str(), 0, 0), 0);
  ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
  const int code = kytest::RunUnprivileged([&] {
    kywin::WholeFile file;
    if (!file.Open((dir_ / "theirs").string()) || !file.Write("new", 3))
      return 2;
    if (file.Ready() || file.Error() != EPERM || file.LastError() != ERROR_ACCESS_DENIED)
      return 3;
    const auto& owner = file.OwnerNotKept();
    if (!owner || owner->user != 0 || owner->group != 0)
      return 4;
    if (ModeOf(file.Temporary()) != 0600)
      return 5; // not made more readable by a failed Ready
    return !file.Commit() && file.Error() == EPERM && file.OwnerNotKept() ? 0 : 6;
  });
  if (code == 121)
    GTEST_SKIP() << "cannot change to the unprivileged user 65534";
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Bytes(dir_ / "theirs"), "earlier");
  EXPECT_EQ(Mode("theirs"), 0666u);
  EXPECT_EQ(Names(), std::set<std::string>{"theirs"}) << "no temporary file";
}

// A file read whole reads at most the limit asked: a regular file above it, a folder and, where a
// regular file is asked for, a fifo or a device are refused unread; a device or pipe is read up
// to the limit and a byte, and refused when it holds more (/dev/zero never ends).
TEST_F(WholeFiles, AFileReadWholeReadsAtMostItsLimit) {
  std::ofstream(dir_ / "fits", std::ios::binary) << std::string(1000, 'a');
  std::ofstream(dir_ / "over", std::ios::binary) << std::string(1001, 'b');
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0644), 0);
  const struct Case {
    std::string path;
    bool regularOnly;
    const char* reason; // none: read
  } cases[] = {
      {(dir_ / "fits").string(), true, nullptr},
      {(dir_ / "over").string(), false, "it is larger than 1000 bytes (1001 bytes), the most that is read of it"},
      {dir_.string(), false, "it is a folder"},
      {(dir_ / "absent").string(), false, "No such file or directory"},
      {(dir_ / "fifo").string(), true, "it is no regular file (a fifo)"},
      {"/dev/zero", true, "it is no regular file (a character device)"},
      {"/dev/zero", false, "it holds more than 1000 bytes, the most that is read of it"},
      {"/dev/null", false, nullptr},
      // A fifo no process opens: its writer waited for within the bound, then the fifo named.
      {(dir_ / "fifo").string(), false,
       "no process wrote into it within 50 milliseconds (it is a fifo), the longest that is waited for it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + (c.regularOnly ? " (a regular file only)" : ""));
    std::string bytes = "earlier", reason;
    const bool read = kywin::ReadWholeFile(c.path, 1000, bytes, reason, c.regularOnly, 50);
    EXPECT_EQ(read, c.reason == nullptr);
    if (c.reason) {
      EXPECT_EQ(reason, c.reason);
      EXPECT_EQ(bytes, "");
    } else {
      EXPECT_EQ(bytes, c.path == "/dev/null" ? std::string() : std::string(1000, 'a'));
    }
  }
  // A fifo whose writer comes, writes and goes is read whole (each wait for it within the bound).
  std::thread writer([fifo = dir_ / "fifo"] {
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC); // waits for the reader
    if (fd >= 0) {
      EXPECT_EQ(::write(fd, "abc", 3), 3);
      ::close(fd);
    }
  });
  std::string bytes, reason;
  EXPECT_TRUE(kywin::ReadWholeFile((dir_ / "fifo").string(), 1000, bytes, reason)) << reason;
  writer.join();
  EXPECT_EQ(bytes, "abc");
  EXPECT_EQ(kywin::ByteSizeText(64u << 20), "64 MiB");
  EXPECT_EQ(kywin::ByteSizeText(1), "1 byte");
}

// A log opened as a careful program opens its own: a new file made (with the usual mode less the
// umask), the user's own regular file appended to; a link (dangling or not) or another user's file
// refused with ERROR_CANT_ACCESS_FILE, a fifo or a folder with the system's error, and nothing
// made or written where a link points.
TEST_F(WholeFiles, AnOwnLogIsNeverOpenedThroughALinkNorAnotherKindOfFile) {
  const auto append = [](const fs::path& path, const std::string& text, bool& created) {
    const HANDLE log = kywin::OpenOwnLogForAppend(kywin::Utf8ToUtf16(path.string()), created);
    if (log == INVALID_HANDLE_VALUE)
      return GetLastError();
    DWORD written = 0;
    const BOOL ok = WriteFile(log, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(log);
    return ok ? DWORD{0} : DWORD{1};
  };
  bool created = false;
  EXPECT_EQ(append(dir_ / "own.log", "one\n", created), 0u);
  EXPECT_TRUE(created);
  EXPECT_EQ(append(dir_ / "own.log", "two\n", created), 0u);
  EXPECT_FALSE(created);
  EXPECT_EQ(Bytes(dir_ / "own.log"), "one\ntwo\n");
  std::ofstream(dir_ / "kept") << "keep";
  fs::create_symlink(dir_ / "kept", dir_ / "link.log");
  fs::create_symlink(dir_ / "made", dir_ / "dangling.log");
  // A hard link shares the user's file: setup appended its log to it, and then mailed it.
  fs::create_hard_link(dir_ / "kept", dir_ / "hard.log");
  ASSERT_EQ(::mkfifo((dir_ / "fifo.log").c_str(), 0644), 0);
  fs::create_directories(dir_ / "folder.log");
  for (const char* name : {"link.log", "dangling.log", "hard.log"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(append(dir_ / name, "x", created), static_cast<DWORD>(ERROR_CANT_ACCESS_FILE));
  }
  // A fifo nobody reads is refused at its opening, without waiting; a folder as well.
  EXPECT_NE(append(dir_ / "fifo.log", "x", created), 0u);
  EXPECT_NE(append(dir_ / "folder.log", "x", created), 0u);
  EXPECT_EQ(Bytes(dir_ / "kept"), "keep");
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / "made")));
  if (::geteuid() == 0) {
    std::ofstream(dir_ / "theirs.log") << "theirs";
    ASSERT_EQ(::chown((dir_ / "theirs.log").c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod((dir_ / "theirs.log").c_str(), 0666), 0);
    EXPECT_EQ(append(dir_ / "theirs.log", "x", created), static_cast<DWORD>(ERROR_CANT_ACCESS_FILE));
    EXPECT_EQ(Bytes(dir_ / "theirs.log"), "theirs");
  }
}
