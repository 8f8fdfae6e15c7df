// Saves that need room only where they write and name what went wrong: kyhost sessions that
// export a dBASE file through a link into another file system, kill an export midway and export
// again, save a workbook on a full disk and while the system's temporary folder is full. The
// other file systems are small tmpfs mounts in a child of the test's own (OwnMounts.h).
#include <gtest/gtest.h>

#include "FileSizeLimit.h"
#include "KyhostRun.h"
#include "OwnMounts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace save_beside_test {

namespace fs = std::filesystem;

// The specification of examples/specification.kys, then last (an export, a save).
std::string SpecificationSession(const std::string& last) {
  return "host kind 1\nhost type 32768\nhost flags 0x400000\nhost standards " + std::string(KY_SOURCE_DIR) +
         "/examples/drafting-standards.xml\nhost standard 0\ndoc-new Pump drawing\nload Tabulon\nspc doc\n"
         "spc prop DrawingName \"Pump\"\nspc prop Designation \"D-1\"\n"
         "spc record 1\nspc set 1 Partition 4\nspc set 1 Name \"Washer 10\"\nspc set 1 Count 4\n"
         "spc record 2\nspc set 2 Partition 3\nspc set 2 Mark \"D-1.02\"\nspc set 2 Name \"Cover\"\n"
         "spc set 2 Count 1\nspc store\n" +
         last + "spc release\ndoc-close\nunload Tabulon\n";
}

struct Played {
  int code; // the exit code, or minus the signal that killed kyhost
  std::string out, err;
};

// Plays the script as a user runs kyhost, its files in folder (the run folder folder/run), under
// a file-size limit when one is given.
Played Play(const fs::path& folder, const std::string& name, const std::string& script, size_t limit = 0,
            kytest::AtLimit atLimit = kytest::AtLimit::Fails) {
  std::ofstream(folder / (name + ".kys"), std::ios::binary) << script;
  // exec: the limit's signal reaches kyhost itself, not a shell around it.
  const std::string command = "exec " +
                              kytest::ShellWords({(fs::path(KY_BIN_DIR) / "kyhost").string(), "--out",
                                                  (folder / "run").string(), (folder / (name + ".kys")).string()}) +
                              " >" + kytest::ShellQuoted((folder / (name + ".out")).string()) + " 2>" +
                              kytest::ShellQuoted((folder / (name + ".err")).string());
  const int code = kytest::RunCommandUnderFileSizeLimit(command, limit ? limit : RLIM_INFINITY, atLimit);
  return {code, kytest::ReadWholeFile(folder / (name + ".out")), kytest::ReadWholeFile(folder / (name + ".err"))};
}

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

unsigned Mode(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class SaveBeside : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = kytest::TestFolder("kyhost-beside");
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "docs");
    ASSERT_EQ(::pipe(notes_), 0);
  }
  void TearDown() override {
    ::close(notes_[0]);
    ::close(notes_[1]);
    fs::remove_all(dir_);
  }
  // What the child found, for the test to show: through a pipe, as the child's files may lie
  // where only it sees them. A few kilobytes, less than a pipe holds.
  void Note(const std::string& text) const {
    const std::string cut = text.substr(0, 4000) + "\n";
    (void)!::write(notes_[1], cut.data(), cut.size());
  }
  std::string Noted() const {
    ::close(notes_[1]);
    notes_[1] = -1;
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(notes_[0], buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<size_t>(n));
    return text;
  }

  fs::path dir_;
  mutable int notes_[2] = {-1, -1};
};

// The dBASE export made its temporary beside the link, so through a link into another file system
// it always failed ("last error 0x00000498"), where writing in place had worked; through a link to
// a file not there yet it failed too. Both write the file the link names now.
TEST_F(SaveBeside, ADbaseExportThroughALinkIntoAnotherFileSystemWritesTheFileItNames) {
  const fs::path disk = dir_ / "disk";
  const fs::path link = dir_ / "docs" / "pump.dbf";
  const kytest::MountedRun run = kytest::RunWithMounts({{disk.string(), 1u << 20}}, [&] {
    fs::create_symlink("../disk/pump.dbf", link);
    for (const char* name : {"new", "over"}) {
      const Played played = Play(dir_, name, SpecificationSession("answer file " + link.string() + "\nspc export 3\n"));
      Note(played.out + played.err);
      if (played.code != 0 || played.out.find("box: \"Specification exported successfully\"") == std::string::npos)
        return 1;
    }
    if (!fs::is_symlink(link) || !fs::is_regular_file(disk / "pump.dbf"))
      return 2;
    const std::string bytes = kytest::ReadWholeFile(disk / "pump.dbf");
    // A dBASE III file of the title row, two records and their partitions: 578 + 891 a row + 1.
    return bytes.size() > 578 && bytes[0] == '\x03' && (bytes.size() - 578) % 891 == 0 &&
                   Names(disk) == std::set<std::string>{"pump.dbf"}
               ? 0
               : 3;
  });
  if (!run.made)
    GTEST_SKIP() << "no second file system can be made here (no mount namespace)";
  EXPECT_EQ(run.code, 0) << "1: an export failed, 2: the link or the file, 3: the bytes or a file left\n" << Noted();
}

// A killed export left its temporary file for good, readable by everyone whatever the chosen
// file's mode. It is its owner's only, and the next export removes it.
TEST_F(SaveBeside, AKilledDbaseExportsTemporaryIsTheOwnersOnlyAndTheNextExportRemovesIt) {
  const fs::path file = dir_ / "docs" / "pump.dbf";
  const std::string exported = SpecificationSession("answer file " + file.string() + "\nspc export 3\n");
  ASSERT_EQ(Play(dir_, "first", exported).code, 0);
  ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
  const std::string earlier = kytest::ReadWholeFile(file);
  const Played killed = Play(dir_, "killed", exported, earlier.size() - 1000, kytest::AtLimit::Dies);
  EXPECT_EQ(killed.code, -SIGXFSZ);
  EXPECT_EQ(kytest::ReadWholeFile(file), earlier);
  std::set<std::string> names = Names(dir_ / "docs");
  ASSERT_EQ(names.size(), 2u) << "the killed export's temporary file";
  names.erase("pump.dbf");
  EXPECT_EQ(Mode(dir_ / "docs" / *names.begin()) & 077, 0u) << std::oct << Mode(dir_ / "docs" / *names.begin());
  const Played again = Play(dir_, "again", exported);
  EXPECT_EQ(again.code, 0) << again.err;
  EXPECT_NE(again.out.find("box: \"Specification exported successfully\""), std::string::npos) << again.out;
  EXPECT_EQ(Names(dir_ / "docs"), std::set<std::string>{"pump.dbf"});
  EXPECT_EQ(Mode(file), 0600u);
}

// excel save on a full disk said "the workbook could not be saved: Zip generic error ZIP_ERRNO
// while creating the xlsx file"; the reason came only in the library's own line, which named a
// temporary file the user never chose. It names the target and the system's reason now.
TEST_F(SaveBeside, AWorkbookSaveOnAFullDiskNamesTheTargetAndTheSystemsReason) {
  const fs::path disk = dir_ / "full";
  const fs::path book = disk / "pump.xlsx";
  const kytest::MountedRun run = kytest::RunWithMounts({{disk.string(), 64u << 10}}, [&] {
    kytest::FillUp(disk);
    const Played played = Play(dir_, "full", SpecificationSession("spc export 1\nexcel save " + book.string() + "\n"));
    Note(played.err);
    if (played.code != 2)
      return 1;
    return Names(disk) == std::set<std::string>{"fill"} ? 0 : 2;
  });
  if (!run.made)
    GTEST_SKIP() << "no small file system can be made here (no mount namespace)";
  const std::string noted = Noted();
  EXPECT_EQ(run.code, 0) << "1: the save did not fail, 2: a file was left\n" << noted;
  EXPECT_NE(noted.find("the workbook was not saved: cannot write '" + book.string() + "': No space left on device"),
            std::string::npos)
      << noted;
}

// The workbook library wrote its parts into the system's temporary folder (/tmp): with that
// folder full, a save with room at its target did not come out whole. The parts go beside the
// target now. The target, the run folder and the script lie on a roomy file system of their own
// over a full /tmp.
TEST_F(SaveBeside, AWorkbookIsSavedWholeWhileTheSystemsTemporaryFolderIsFull) {
  const fs::path work = "/tmp/kyhost-beside-work";
  const kytest::MountedRun run = kytest::RunWithMounts({{"/tmp", 256u << 10}, {work.string(), 16u << 20}}, [&] {
    kytest::FillUp("/tmp");
    const std::string book = (work / "pump.xlsx").string();
    const Played played = Play(work, "save", SpecificationSession("spc export 1\nexcel save " + book + "\n"));
    std::string note = played.out + played.err;
    if (played.code != 0) {
      Note(note);
      return 1;
    }
    // The cells as a reader that shares nothing with the writer reads them.
    const std::string read = kytest::ShellWords({KY_PYTHON3, "-c",
                                                 "import openpyxl,sys\nfor ws in openpyxl.load_workbook(sys.argv[1]):\n"
                                                 " for row in ws.iter_rows():\n  for c in row:\n   print(c.value) if "
                                                 "c.value else None",
                                                 book}) +
                             " 2>&1";
    FILE* pipe = ::popen(read.c_str(), "r");
    std::string cells;
    char buffer[4096];
    while (pipe && !std::feof(pipe))
      cells.append(buffer, std::fread(buffer, 1, sizeof buffer, pipe));
    const int status = pipe ? ::pclose(pipe) : -1;
    Note(cells);
    return status == 0 && cells.find("Washer 10") != std::string::npos && cells.find("Cover") != std::string::npos ? 0
                                                                                                                   : 2;
  });
  if (!run.made)
    GTEST_SKIP() << "no small file system can be made here (no mount namespace)";
  EXPECT_EQ(run.code, 0) << "1: the save failed, 2: the workbook does not read back whole\n" << Noted();
}

// A mount over a folder that held the build hid the built programs from the case: from a tree
// cloned below /tmp, the case above found no kyhost. The tree stays in sight under every mount;
// the mount is there all the same (what is written beside the programs stays in the child).
TEST_F(SaveBeside, AMountOverTheBuildLeavesTheBuiltProgramsInSight) {
  const fs::path build = fs::canonical(fs::path(KY_BIN_DIR).parent_path());
  const fs::path marker = build / ("mounted-" + std::to_string(::getpid()));
  const kytest::MountedRun run = kytest::RunWithMounts({{build.string(), 1u << 20}}, [&] {
    std::ofstream(marker) << "on the mount\n";
    const Played played = Play(dir_, "seen", "doc-new Seen\ndoc-close\n");
    Note(played.out + played.err);
    return played.code == 0 && fs::exists(marker) ? 0 : 1;
  });
  if (!run.made)
    GTEST_SKIP() << "no file system can be made here (no mount namespace)";
  EXPECT_EQ(run.code, 0) << Noted();
  EXPECT_FALSE(fs::exists(marker));
}

} // namespace save_beside_test
