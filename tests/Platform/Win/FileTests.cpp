// Reading files through handles: times, sizes, contents, and paths on mapped drive letters.

#include <windows.h>
#include <kywin/machine.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class Files : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    root_ = fs::temp_directory_path() / ("kywin-files-" + std::to_string(::getpid()));
    fs::create_directories(root_ / "work");
    std::ofstream(root_ / "work" / "part.kyd", std::ios::binary) << "0123456789";
    // 2020-01-01 00:00:00 UTC, and half a second.
    const struct timespec times[2] = {{1577836800, 0}, {1577836800, 500000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (root_ / "work" / "part.kyd").c_str(), times, 0), 0);
  }
  void TearDown() override {
    kywin::ResetAll();
    fs::remove_all(root_);
  }
  std::u16string Root() const { return root_.u16string(); }

  fs::path root_;
};

HANDLE OpenForReading(const char16_t* path) {
  return ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST_F(Files, TimesSizeAndContentsOnAMappedDrive) {
  ASSERT_TRUE(kywin::SetDrive(u'C', Root()));
  const HANDLE file = OpenForReading(u"C:\\work\\part.kyd");
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  FILETIME written{}, accessed{};
  ASSERT_TRUE(::GetFileTime(file, nullptr, &accessed, &written));
  // 2020-01-01 is 132223104000000000 ticks of 100 ns after 1601-01-01; plus half a second.
  const ULONGLONG ticks = (static_cast<ULONGLONG>(written.dwHighDateTime) << 32) | written.dwLowDateTime;
  EXPECT_EQ(ticks, 132223104000000000ull + 5000000ull);
  const ULONGLONG accessTicks = (static_cast<ULONGLONG>(accessed.dwHighDateTime) << 32) | accessed.dwLowDateTime;
  EXPECT_EQ(accessTicks, 132223104000000000ull);
  LARGE_INTEGER size{};
  ASSERT_TRUE(::GetFileSizeEx(file, &size));
  EXPECT_EQ(size.QuadPart, 10);
  char buffer[16] = {};
  DWORD read = 0;
  ASSERT_TRUE(::ReadFile(file, buffer, 4, &read, nullptr));
  EXPECT_EQ(read, 4u);
  EXPECT_EQ(std::string(buffer, read), "0123");
  EXPECT_FALSE(::GetFileSizeEx(file, nullptr));
  EXPECT_TRUE(::CloseHandle(file));
  EXPECT_FALSE(::GetFileTime(file, nullptr, nullptr, &written));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// A handle's file: its names, and its identity, the same through every name and handle of it.
TEST_F(Files, AHandlesFileGivesItsNamesAndIdentity) {
  const fs::path part = root_ / "work" / "part.kyd", other = root_ / "work" / "other.kyd";
  std::ofstream(other, std::ios::binary) << "x";
  const auto info = [](const fs::path& path) {
    BY_HANDLE_FILE_INFORMATION got{};
    const HANDLE file = OpenForReading(path.u16string().c_str());
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(::GetFileInformationByHandle(file, &got));
    ::CloseHandle(file);
    return got;
  };
  const BY_HANDLE_FILE_INFORMATION one = info(part);
  EXPECT_EQ(one.nNumberOfLinks, 1u);
  EXPECT_EQ(one.nFileSizeLow, 10u);
  EXPECT_EQ(one.nFileSizeHigh, 0u);
  fs::create_hard_link(part, root_ / "work" / "second.kyd");
  const BY_HANDLE_FILE_INFORMATION a = info(part), b = info(root_ / "work" / "second.kyd"), c = info(other);
  EXPECT_EQ(a.nNumberOfLinks, 2u);
  EXPECT_EQ(b.nNumberOfLinks, 2u);
  EXPECT_TRUE(a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
              a.nFileIndexLow == b.nFileIndexLow);
  EXPECT_FALSE(a.nFileIndexHigh == c.nFileIndexHigh && a.nFileIndexLow == c.nFileIndexLow);
  EXPECT_FALSE(::GetFileInformationByHandle(INVALID_HANDLE_VALUE, nullptr));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

std::string FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A header rewritten after the body: the position moves from the start, the current place and
// the end; a position before the start is refused.
TEST_F(Files, WritesAtMovedPositions) {
  const std::u16string path = Root() + u"/work/moved.bin";
  const HANDLE file =
      ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(::WriteFile(file, "....body", 8, &written, nullptr));
  LARGE_INTEGER to{};
  LARGE_INTEGER at{};
  to.QuadPart = 0;
  ASSERT_TRUE(::SetFilePointerEx(file, to, &at, FILE_BEGIN));
  EXPECT_EQ(at.QuadPart, 0);
  ASSERT_TRUE(::WriteFile(file, "HE", 2, &written, nullptr));
  to.QuadPart = 1;
  ASSERT_TRUE(::SetFilePointerEx(file, to, &at, FILE_CURRENT));
  EXPECT_EQ(at.QuadPart, 3);
  ASSERT_TRUE(::WriteFile(file, "D", 1, &written, nullptr));
  to.QuadPart = -4;
  ASSERT_TRUE(::SetFilePointerEx(file, to, nullptr, FILE_END));
  ASSERT_TRUE(::WriteFile(file, "B", 1, &written, nullptr));
  to.QuadPart = -1;
  EXPECT_FALSE(::SetFilePointerEx(file, to, &at, FILE_BEGIN));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
  to.QuadPart = 0;
  EXPECT_FALSE(::SetFilePointerEx(file, to, &at, 7));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(::CloseHandle(file));
  EXPECT_FALSE(::SetFilePointerEx(file, to, &at, FILE_BEGIN));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(FileBytes(root_ / "work" / "moved.bin"), "HE.DBody");
}

// The files written are recorded once each, by absolute path, in the order first written: those
// opened for writing (on a mapped drive as the folder's path, a relative one from the current
// folder) and copies; not those read, nor a create that failed.
TEST_F(Files, WrittenFilesAreRecordedOnceByTheirPaths) {
  ASSERT_TRUE(kywin::SetDrive(u'Q', Root()));
  const fs::path here = fs::current_path();
  fs::current_path(root_ / "work");
  auto write = [](const std::u16string& path) {
    const HANDLE file =
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE)
      ::CloseHandle(file);
    return file != INVALID_HANDLE_VALUE;
  };
  EXPECT_TRUE(write(u"Q:\\work\\a.txt"));
  EXPECT_TRUE(write(u"b.txt"));
  EXPECT_TRUE(write(Root() + u"/work/a.txt"));
  EXPECT_FALSE(write(Root() + u"/missing/c.txt"));
  ::CloseHandle(OpenForReading((Root() + u"/work/part.kyd").c_str()));
  EXPECT_TRUE(::CopyFileW((Root() + u"/work/part.kyd").c_str(), u"copy.kyd", FALSE));
  fs::current_path(here);
  const std::string work = (root_ / "work").string();
  EXPECT_EQ(kywin::TakeWrittenFiles(),
            (std::vector<std::string>{work + "/a.txt", work + "/b.txt", work + "/copy.kyd"}));
  EXPECT_TRUE(kywin::TakeWrittenFiles().empty()) << "taken";
  kywin::RecordWrittenFile(work + "/./d.txt");
  EXPECT_EQ(kywin::TakeWrittenFiles(), std::vector<std::string>{work + "/d.txt"});
}

// A full disk takes what fits of the failing write and refuses the rest.
TEST_F(Files, FullDiskRefusesTheRest) {
  kywin::SetDiskSpace(5);
  const std::u16string path = Root() + u"/work/full.bin";
  const HANDLE file =
      ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  EXPECT_TRUE(::WriteFile(file, "abc", 3, &written, nullptr));
  EXPECT_EQ(written, 3u);
  EXPECT_FALSE(::WriteFile(file, "defg", 4, &written, nullptr));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  EXPECT_EQ(written, 2u);
  EXPECT_FALSE(::WriteFile(file, "h", 1, &written, nullptr));
  kywin::SetDiskSpace(std::nullopt);
  EXPECT_TRUE(::WriteFile(file, "ij", 2, &written, nullptr));
  EXPECT_TRUE(::CloseHandle(file));
  EXPECT_EQ(FileBytes(root_ / "work" / "full.bin"), "abcdeij");
}

// The replacement takes the replaced file's owner, group and mode; a process that may not give
// the file to its owner is refused and leaves both files as they were.
TEST_F(Files, ReplaceKeepsOwnerGroupAndMode) {
  const fs::path target = root_ / "work" / "target.conf";
  std::ofstream(target, std::ios::binary) << "old";
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  const bool root = ::geteuid() == 0;
  const uid_t owner = root ? 65534 : ::geteuid(); // nobody
  const gid_t group = root ? 65534 : ::getegid();
  ASSERT_EQ(::chown(target.c_str(), owner, group), 0);

  const std::u16string next = Root() + u"/work/next.tmp";
  const HANDLE file =
      ::CreateFileW(next.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(::WriteFile(file, "new", 3, &written, nullptr));
  EXPECT_TRUE(::FlushFileBuffers(file));
  EXPECT_TRUE(::CloseHandle(file));
  EXPECT_FALSE(::FlushFileBuffers(file));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  ASSERT_TRUE(::ReplaceFileW(target.u16string().c_str(), next.c_str(), nullptr, 0, nullptr, nullptr));
  EXPECT_EQ(FileBytes(target), "new");
  EXPECT_FALSE(fs::exists(root_ / "work" / "next.tmp"));
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_uid, owner);
  EXPECT_EQ(st.st_gid, group);

  if (!root)
    GTEST_SKIP() << "giving a file away is refused only to an unprivileged process";
  // As nobody, in a folder nobody may write: the file belongs to root now.
  ASSERT_EQ(::chown(target.c_str(), 0, 0), 0);
  ASSERT_EQ(::chmod((root_ / "work").c_str(), 0777), 0);
  ASSERT_EQ(::chmod(root_.c_str(), 0755), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0)
      ::_exit(2);
    if (::access((root_ / "work").c_str(), W_OK | X_OK) != 0)
      ::_exit(3); // below a TMPDIR only its owner may enter
    std::ofstream(root_ / "work" / "next2.tmp", std::ios::binary) << "newer";
    const BOOL ok =
        ::ReplaceFileW(target.u16string().c_str(), (Root() + u"/work/next2.tmp").c_str(), nullptr, 0, nullptr, nullptr);
    ::_exit(!ok && ::GetLastError() == ERROR_ACCESS_DENIED ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 3)
    GTEST_SKIP() << "the unprivileged user 65534 cannot reach " << root_ / "work";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(FileBytes(target), "new");
  EXPECT_EQ(FileBytes(root_ / "work" / "next2.tmp"), "newer") << "the replacement stays where it was";
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
}

// A file the user exports is theirs as any other program's file: 0666 (0444 read-only) less the
// umask, whatever the umask is; a file that was there keeps its mode.
TEST_F(Files, NewFilesTakeTheUsualModeLessTheUmask) {
  const struct {
    mode_t umask;
    DWORD attributes;
    mode_t mode;
  } cases[] = {
      {022, FILE_ATTRIBUTE_NORMAL, 0644}, {027, FILE_ATTRIBUTE_NORMAL, 0640},   {002, FILE_ATTRIBUTE_NORMAL, 0664},
      {077, FILE_ATTRIBUTE_NORMAL, 0600}, {022, FILE_ATTRIBUTE_READONLY, 0444}, {027, FILE_ATTRIBUTE_READONLY, 0440},
  };
  const mode_t kept = ::umask(022);
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "umask 0" << std::oct << c.umask << " attributes " << c.attributes);
    ::umask(c.umask);
    const std::u16string path =
        Root() + u"/work/export" + std::u16string(1, static_cast<char16_t>(u'0' + n++)) + u".dbf";
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, c.attributes, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(::CloseHandle(file));
    struct stat st {};
    ASSERT_EQ(::stat(fs::path(path).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode);
  }
  // Opened again under another umask, a file keeps the mode it has.
  ::umask(077);
  const fs::path first = root_ / "work" / "export0.dbf";
  const HANDLE again = ::CreateFileW(first.u16string().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(again, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(::CloseHandle(again));
  ::umask(kept);
  struct stat st {};
  ASSERT_EQ(::stat(first.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(Files, DriveLetters) {
  struct Case {
    const char16_t* path;
    bool opens;
  };
  ASSERT_TRUE(kywin::SetDrive(u'c', Root() + u"/"));
  const std::u16string native = Root() + u"/work/part.kyd";
  const Case cases[] = {
      {u"C:\\work\\part.kyd", true},  {u"c:/work/part.kyd", true},       {u"C:work\\part.kyd", true},
      {u"D:\\work\\part.kyd", false}, {u"C:\\work\\missing.kyd", false}, {native.c_str(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path)).c_str());
    const HANDLE file = OpenForReading(c.path);
    EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opens);
    if (file != INVALID_HANDLE_VALUE)
      ::CloseHandle(file);
  }
  EXPECT_FALSE(kywin::SetDrive(u'1', Root()));
  ASSERT_TRUE(kywin::SetDrive(u'C', u""));
  EXPECT_EQ(OpenForReading(u"C:\\work\\part.kyd"), INVALID_HANDLE_VALUE) << "the mapping is gone";
  ASSERT_TRUE(kywin::SetDrive(u'C', Root()));
  kywin::ResetAll();
  EXPECT_EQ(OpenForReading(u"C:\\work\\part.kyd"), INVALID_HANDLE_VALUE) << "ResetAll forgets the drives";
}

} // namespace

namespace {

std::u16string TempPath() {
  WCHAR path[MAX_PATH + 1] = {};
  const DWORD n = GetTempPathW(MAX_PATH + 1, path);
  return std::u16string(path, n);
}

} // namespace

// TMPDIR is the temporary folder of the default machine; a named machine keeps its own.
TEST_F(Files, TemporaryFolderIsTmpdirUnlessTheMachineIsNamed) {
  const char* saved = std::getenv("TMPDIR");
  const std::string before = saved ? saved : "";
  const fs::path tmp = root_ / "tmpdir";
  fs::create_directories(tmp);
  setenv("TMPDIR", tmp.c_str(), 1);
  EXPECT_EQ(TempPath(), tmp.u16string() + u"/");
  const fs::path machine = root_ / "machine";
  kywin::SetMachineFolder(machine.string());
  EXPECT_EQ(TempPath(), (machine / "Temp").u16string() + u"/");
  kywin::SetMachineFolder("");
  if (saved)
    setenv("TMPDIR", before.c_str(), 1);
  else
    unsetenv("TMPDIR");
}

// The default machine's folder is made by what uses it, not by asking whether the machine is
// named: the temporary path under TMPDIR and a message box (which asks on every call) leave
// TMPDIR as they found it.
TEST_F(Files, AskingForTheTemporaryFolderOrAMessageBoxMakesNoMachineFolder) {
  if (const char* named = std::getenv("KYWIN_MACHINE"); named && *named)
    GTEST_SKIP() << "the process runs on a named machine";
  const char* saved = std::getenv("TMPDIR");
  const std::string before = saved ? saved : "";
  const fs::path tmp = root_ / "tmpdir";
  fs::create_directories(tmp);
  setenv("TMPDIR", tmp.c_str(), 1);
  kywin::SetMachineFolder(""); // the default machine, found again below the TMPDIR just set
  EXPECT_EQ(TempPath(), tmp.u16string() + u"/");
  kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDOK);
  EXPECT_EQ(MessageBoxW(nullptr, u"Saved.", u"Files", MB_OK), IDOK);
  EXPECT_TRUE(fs::is_empty(tmp)) << fs::directory_iterator(tmp)->path();
  // Using the machine makes it.
  EXPECT_EQ(kywin::MachineFolder(), (tmp / ("kywin-machine-" + std::to_string(::getuid()))).string());
  EXPECT_TRUE(fs::is_directory(tmp / ("kywin-machine-" + std::to_string(::getuid())) / "Mutex"));
  if (saved)
    setenv("TMPDIR", before.c_str(), 1);
  else
    unsetenv("TMPDIR");
  kywin::SetMachineFolder("");
}
