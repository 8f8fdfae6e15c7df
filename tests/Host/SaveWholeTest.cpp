// A save that fails or dies midway loses nothing: kyhost sessions that save a document, a
// workbook and a dBASE file over a good earlier one, on a full disk (a file-size limit, see
// FileSizeLimit.h) or killed at a known byte, leave the earlier file as it was and no temporary
// file, and report the failure; a later run opens what is there.
#include <gtest/gtest.h>

#include "FileSizeLimit.h"
#include "KyhostRun.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kytest::AtLimit;

// A file-size limit above what a run prints and below the big files the sessions save.
constexpr size_t kLimit = 20000;

class SaveWhole : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = kytest::TestFolder("kyhost-whole");
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "docs");
  }
  void TearDown() override {
    std::error_code error;
    for (const char* folder : {"docs", "run"})
      fs::permissions(dir_ / folder, fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(dir_);
  }

  struct Played {
    int code; // the exit code, or minus the signal that killed kyhost
    std::string out, err;
  };
  // kyhost with the run folder dir/run on the script dir/<name>.kys, and where its output goes.
  std::string Kyhost(const std::string& name, const fs::path& run = {}) const {
    return kytest::ShellWords({(fs::path(KY_BIN_DIR) / "kyhost").string(), "--out",
                               (run.empty() ? dir_ / "run" : run).string(), (dir_ / (name + ".kys")).string()});
  }
  std::string Streams(const std::string& name) const {
    return " >" + kytest::ShellQuoted((dir_ / (name + ".out")).string()) + " 2>" +
           kytest::ShellQuoted((dir_ / (name + ".err")).string());
  }
  // Plays the script as a user runs kyhost, with the run folder dir/run (or run), under a
  // file-size limit when one is given.
  Played Play(const std::string& script, size_t limit = 0, AtLimit atLimit = AtLimit::Fails, const fs::path& run = {}) {
    const std::string name = "s" + std::to_string(++played_);
    std::ofstream(dir_ / (name + ".kys"), std::ios::binary) << script;
    // exec: the limit's signal reaches kyhost itself, not a shell around it.
    const std::string command = "exec " + Kyhost(name, run) + Streams(name);
    const int code = limit ? kytest::RunCommandUnderFileSizeLimit(command, limit, atLimit)
                           : kytest::RunCommandUnderFileSizeLimit(command, RLIM_INFINITY, AtLimit::Fails);
    return {code, kytest::ReadWholeFile(dir_ / (name + ".out")), kytest::ReadWholeFile(dir_ / (name + ".err"))};
  }
  // Plays the script as the unprivileged user nobody (see RunUnprivileged); code 121 when this
  // process may not change to that user. A umask, when given, is kyhost's (not its output's).
  Played PlayUnprivileged(const std::string& script, const std::string& umask = "") {
    const std::string name = "s" + std::to_string(++played_);
    std::ofstream(dir_ / (name + ".kys"), std::ios::binary) << script;
    ::chmod((dir_ / (name + ".kys")).c_str(), 0644);
    const std::string run = Kyhost(name);
    const std::string command = (umask.empty() ? run : "(umask " + umask + "; exec " + run + ")") + Streams(name);
    const int code = kytest::RunUnprivileged([&] {
      const int status = std::system(command.c_str());
      return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
    });
    return {code, kytest::ReadWholeFile(dir_ / (name + ".out")), kytest::ReadWholeFile(dir_ / (name + ".err"))};
  }
  // Starts kyhost on the script as Play does, without waiting for it, with more variables in its
  // environment; the run's output goes to NAME.out and NAME.err.
  // Unprivileged, it runs as nobody when this process is root (see RunUnprivileged; 121 when it
  // may not change to that user). A mask, when given, is kyhost's umask.
  pid_t Start(const std::string& script, const std::vector<std::string>& environment, std::string& name,
              bool unprivileged = false, int mask = -1, const fs::path& runFolder = {}) {
    name = "s" + std::to_string(++played_);
    std::ofstream(dir_ / (name + ".kys"), std::ios::binary) << script;
    ::chmod((dir_ / (name + ".kys")).c_str(), 0644);
    const std::string kyhost = (fs::path(KY_BIN_DIR) / "kyhost").string(),
                      run = (runFolder.empty() ? dir_ / "run" : runFolder).string(),
                      file = (dir_ / (name + ".kys")).string(), out = (dir_ / (name + ".out")).string(),
                      err = (dir_ / (name + ".err")).string();
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child != 0)
      return child;
    if (unprivileged && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
      ::_exit(121);
    if (mask >= 0)
      ::umask(static_cast<mode_t>(mask));
    for (const std::string& variable : environment)
      ::putenv(const_cast<char*>(variable.c_str()));
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0)
      ::_exit(120);
    ::execl(kyhost.c_str(), "kyhost", "--out", run.c_str(), file.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Starts the script as Start does and lets the run end on its own: one that waits instead (for a
  // fifo's reader, for a turn no one gives) is killed, and the test fails naming what waits. The
  // exit code; the run's output in NAME.out and NAME.err.
  int PlayToItsEnd(const std::string& script, std::string& name, const char* what);
  // The exit code of a run Start began, once it ended (-1 when it did not end normally).
  static int Finish(pid_t child) {
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Bytes(const fs::path& path) const { return kytest::ReadWholeFile(path); }
  // What the folder holds: a temporary file left behind shows here.
  static std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      names.insert(entry.path().filename().string());
    return names;
  }
  std::string Doc() const { return (dir_ / "docs" / "plant.kyd").string(); }

  fs::path dir_;
  int played_ = 0;
};

// A document of n host objects with long names, and a database table of rows rows, saved.
std::string SaveSession(const std::string& path, int objects, int rows) {
  std::string script = "doc-new Plant\n";
  for (int i = 1; i <= objects; ++i) {
    char id[64];
    std::snprintf(id, sizeof id, "{3E1B1D00-0000-4000-8000-%012X}", i);
    script += "object-add " + std::string(id) + " {00000001-0016-AAAA-AAAA-050B00000000} rDn=25 Name=\"pipe " +
              std::to_string(i) + " " + std::string(100, 'x') + "\"\n";
  }
  script += "db-table A1 1\n";
  for (int i = 0; i < rows; ++i)
    script += "db-row A1 " + std::to_string(i) + "\n";
  return script + "doc-save " + path + "\n";
}

// doc-save wrote the document, then kyhost.db, in place: a full disk or a death midway left a
// document that does not open and a database that a later run with the same --out cannot read
// (and so cannot open even an intact document). Both stay whole now, and the later run opens
// the earlier document.
TEST_F(SaveWhole, ADocumentSaveThatFailsOrDiesKeepsTheEarlierDocumentAndDatabase) {
  const Played first = Play(SaveSession(Doc(), 2, 3));
  ASSERT_EQ(first.code, 0) << first.err;
  const std::string document = Bytes(Doc()), database = Bytes(dir_ / "run" / "kyhost.db");
  ASSERT_LT(document.size(), kLimit);
  ASSERT_LT(database.size(), kLimit);
  const struct Case {
    const char* name;
    int objects, rows; // the new document's size over the limit, or the new database's
    AtLimit atLimit;
  } cases[] = {{"big document, full disk", 100, 3, AtLimit::Fails},
               {"big database, full disk", 2, 3000, AtLimit::Fails},
               {"big document, killed at the limit", 100, 3, AtLimit::Dies},
               {"big database, killed at the limit", 2, 3000, AtLimit::Dies}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Played failed = Play(SaveSession(Doc(), c.objects, c.rows), kLimit, c.atLimit);
    if (c.atLimit == AtLimit::Fails) {
      EXPECT_EQ(failed.code, 2);
      EXPECT_NE(failed.err.find("File too large"), std::string::npos) << failed.err;
    } else {
      EXPECT_EQ(failed.code, -SIGXFSZ);
    }
    EXPECT_EQ(Bytes(Doc()), document);
    EXPECT_EQ(Bytes(dir_ / "run" / "kyhost.db"), database);
    if (c.atLimit == AtLimit::Fails) {
      EXPECT_EQ(Names(dir_ / "docs"), std::set<std::string>{"plant.kyd"});
      EXPECT_EQ(Names(dir_ / "run"), (std::set<std::string>{"kyhost.db", "kyhost.lock", "kyhost.settings"}));
    }
    const Played reopened = Play("doc-open " + Doc() + "\ndb-print A1\n");
    EXPECT_EQ(reopened.code, 0) << reopened.err;
    EXPECT_NE(reopened.out.find("2"), std::string::npos) << reopened.out;
  }
}

// A save checked each file only as it committed it, document first: a kyhost.settings whose owner
// (another user) could not be kept failed the save after the document had been replaced, so the
// document was the new save's and kyhost.db the earlier one's. Every check that can fail is now
// made for all three before the first rename: the failure leaves the three earlier files.
TEST_F(SaveWhole, ARunFolderFileWhoseOwnerCannotBeKeptFailsTheSaveBeforeAnythingIsReplaced) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "only root can make a file of another user for the unprivileged run to save over";
  ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
  ASSERT_EQ(::chown((dir_ / "docs").c_str(), 65534, 65534), 0);
  const std::string kyhost = (fs::path(KY_BIN_DIR) / "kyhost").string();
  const int reach = kytest::RunUnprivileged(
      [&] { return ::access(dir_.c_str(), W_OK | X_OK) == 0 && ::access(kyhost.c_str(), X_OK) == 0 ? 0 : 122; });
  if (reach == 121 || reach == 122)
    GTEST_SKIP() << "the unprivileged user 65534 cannot be taken, or cannot reach the test folder or kyhost";
  const Played first = PlayUnprivileged(SaveSession(Doc(), 1, 3));
  ASSERT_EQ(first.code, 0) << first.err;
  // kyhost.settings becomes root's, writable by everyone: written in place it could be saved
  // over, but its owner cannot be kept by a file made anew.
  const fs::path settings = dir_ / "run" / "kyhost.settings";
  ASSERT_EQ(::chown(settings.c_str(), 0, 0), 0);
  ASSERT_EQ(::chmod(settings.c_str(), 0666), 0);
  const std::string document = Bytes(Doc()), database = Bytes(dir_ / "run" / "kyhost.db"),
                    earlierSettings = Bytes(settings);
  const Played failed = PlayUnprivileged(SaveSession(Doc(), 2, 7));
  EXPECT_EQ(failed.code, 2);
  EXPECT_NE(failed.err.find("cannot write '" + settings.string() +
                            "': Operation not permitted (its owner, user 0 group 0, cannot be kept); the earlier "
                            "document, settings and database are kept"),
            std::string::npos)
      << failed.err;
  EXPECT_EQ(Bytes(Doc()), document);
  EXPECT_EQ(Bytes(dir_ / "run" / "kyhost.db"), database);
  EXPECT_EQ(Bytes(settings), earlierSettings);
  EXPECT_EQ(Names(dir_ / "docs"), std::set<std::string>{"plant.kyd"});
  EXPECT_EQ(Names(dir_ / "run"), (std::set<std::string>{"kyhost.db", "kyhost.lock", "kyhost.settings"}));
  const Played reopened = Play("doc-open " + Doc() + "\ndb-print A1\ndoc-print\n");
  EXPECT_EQ(reopened.code, 0) << reopened.err;
  EXPECT_EQ(reopened.out.find("note:"), std::string::npos) << reopened.out;
  EXPECT_NE(reopened.out.find("table 0xA1 \"Table\": 1 columns, 3 rows\n"), std::string::npos) << reopened.out;
  EXPECT_EQ(reopened.out.find("pipe 2 "), std::string::npos) << "the failed save's second object: " << reopened.out;
}

// A save writes the document, then kyhost.settings, then kyhost.db, each by a rename of its own;
// killed between two renames it leaves a document of one save beside run-folder files of the save
// before, which doc-open took as one save without a word. Each such state, made here as the kill
// leaves it, opens now with a note that names the files and their saves; states of one save, or a
// run folder gone on to a later save, open as before.
TEST_F(SaveWhole, ADocumentWhoseSaveDidNotFinishIsNamedWhenOpened) {
  ASSERT_EQ(Play(SaveSession(Doc(), 1, 3)).code, 0);
  const std::string earlierDocument = Bytes(Doc());
  const std::string earlierSettings = Bytes(dir_ / "run" / "kyhost.settings");
  const std::string earlierDatabase = Bytes(dir_ / "run" / "kyhost.db");
  ASSERT_EQ(Play(SaveSession(Doc(), 2, 7)).code, 0);
  const std::string laterDocument = Bytes(Doc());
  const std::string laterSettings = Bytes(dir_ / "run" / "kyhost.settings");
  const std::string laterDatabase = Bytes(dir_ / "run" / "kyhost.db");
  // A document of another series: saved while the run folder was empty, which begins one.
  fs::rename(dir_ / "run", dir_ / "kept");
  ASSERT_EQ(Play(SaveSession(Doc(), 1, 3)).code, 0);
  const std::string otherDocument = Bytes(Doc());
  fs::remove_all(dir_ / "run");
  fs::rename(dir_ / "kept", dir_ / "run");
  // Run-folder files of a kyhost that wrote no save numbers.
  const fs::path unnumbered = fs::path(KY_SOURCE_DIR) / "tests" / "data" / "Host" / "unnumbered-save";
  const std::string unnumberedSettings = Bytes(unnumbered / "kyhost.settings");
  const std::string unnumberedDatabase = Bytes(unnumbered / "kyhost.db");
  const std::string settings = "'" + (dir_ / "run" / "kyhost.settings").string() + "'";
  const std::string database = "'" + (dir_ / "run" / "kyhost.db").string() + "'";
  const std::string document = "'" + Doc() + "'";
  const struct Case {
    const char* what;
    const std::string* document;
    const std::string* settings; // null: no such file
    const std::string* database;
    std::string note; // empty: none
    int rows;         // what db-print shows
  } cases[] = {
      {"killed after the document's rename", &laterDocument, &earlierSettings, &earlierDatabase,
       "note: " + settings + " and " + database + " are of save 1 and " + document +
           " of save 2: that save did not finish, and the run folder keeps the earlier save's file\n",
       3},
      {"killed after the settings' rename", &laterDocument, &laterSettings, &earlierDatabase,
       "note: " + database + " is of save 1 and " + document +
           " of save 2: that save did not finish, and the run folder keeps the earlier save's file\n",
       3},
      {"the first save killed after the settings' rename", &laterDocument, &laterSettings, nullptr,
       "note: " + database + " is missing and " + document +
           " is of save 2, which wrote one: that save did not finish\n",
       0},
      {"a document of another series", &otherDocument, &laterSettings, &laterDatabase,
       "note: " + settings + " and " + database +
           " are of save 2 of another series (another run folder's, or one begun anew) and " + document +
           " of save 1: they are not of one save\n",
       7},
      {"run-folder files without numbers", &laterDocument, &unnumberedSettings, &unnumberedDatabase,
       "note: " + settings + " and " + database +
           " have no save number (written before kyhost numbered its saves) and " + document +
           " is of save 2: they are not of one save\n",
       3},
      {"one save", &laterDocument, &laterSettings, &laterDatabase, "", 7},
      {"an earlier document, the run folder saved since", &earlierDocument, &laterSettings, &laterDatabase, "", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(Doc(), std::ios::binary) << *c.document;
    fs::remove(dir_ / "run" / "kyhost.settings");
    fs::remove(dir_ / "run" / "kyhost.db");
    if (c.settings)
      std::ofstream(dir_ / "run" / "kyhost.settings", std::ios::binary) << *c.settings;
    if (c.database)
      std::ofstream(dir_ / "run" / "kyhost.db", std::ios::binary) << *c.database;
    const Played opened = Play("doc-open " + Doc() + "\ndb-print\n");
    EXPECT_EQ(opened.code, 0) << opened.err;
    const size_t note = opened.out.find("note:");
    EXPECT_EQ(note == std::string::npos ? std::string()
                                        : opened.out.substr(note, opened.out.find('\n', note) + 1 - note),
              c.note);
    if (c.rows)
      EXPECT_NE(opened.out.find(", " + std::to_string(c.rows) + " rows\n"), std::string::npos) << opened.out;
    else
      EXPECT_EQ(opened.out.find("table "), std::string::npos) << opened.out;
  }
  // Saved again, the document and the run folder are of one save once more, numbered past the
  // unfinished one.
  std::ofstream(Doc(), std::ios::binary) << laterDocument;
  std::ofstream(dir_ / "run" / "kyhost.settings", std::ios::binary) << earlierSettings;
  std::ofstream(dir_ / "run" / "kyhost.db", std::ios::binary) << earlierDatabase;
  const Played again = Play("doc-open " + Doc() + "\ndoc-save " + Doc() + "\n");
  EXPECT_EQ(again.code, 0) << again.err;
  const Played reopened = Play("doc-open " + Doc() + "\n");
  EXPECT_EQ(reopened.out.find("note:"), std::string::npos) << reopened.out;
  std::ofstream(dir_ / "run" / "kyhost.db", std::ios::binary) << laterDatabase;
  EXPECT_NE(Play("doc-open " + Doc() + "\n").out.find(" is of save 2 and " + document + " of save 3:"),
            std::string::npos);
}

// Files saved before the save number existed (tests/data/Host/unnumbered-save, written by such a
// kyhost) open as they did, without a note; saved again they take numbers.
TEST_F(SaveWhole, FilesSavedBeforeSaveNumbersOpenAsBefore) {
  const fs::path saved = fs::path(KY_SOURCE_DIR) / "tests" / "data" / "Host" / "unnumbered-save";
  fs::create_directories(dir_ / "run");
  fs::copy_file(saved / "plant.kyd", Doc());
  for (const char* name : {"kyhost.settings", "kyhost.db"})
    fs::copy_file(saved / name, dir_ / "run" / name);
  const std::string open = "doc-open " + Doc() + "\ndb-print A1\ndoc-print\n";
  const Played opened = Play(open);
  EXPECT_EQ(opened.code, 0) << opened.err;
  EXPECT_EQ(opened.out, "table 0xA1 \"Table\": 1 columns, 3 rows\n  row 0: 1\n  row 1: 2\n  row 2: 3\n"
                        "document \"Plant\"\n"
                        "  object {3E1B1D00-0000-4000-8000-000000000001} class {00000001-0016-AAAA-AAAA-050B00000000} "
                        "state 0x0, host object\n    rDn: number 25\n    Name: text \"pipe 1\"\n"
                        "  object {3E1B1D00-0000-4000-8000-000000000002} class {00000001-0016-AAAA-AAAA-050B00000000} "
                        "state 0x0, host object\n    rDn: number 32\n    Name: text \"pipe 2\"\n");
  // Saved again, the document and the run folder are of one numbered save.
  ASSERT_EQ(Play("doc-open " + Doc() + "\ndoc-save " + Doc() + "\n").code, 0);
  EXPECT_NE(Bytes(Doc()), kytest::ReadWholeFile(saved / "plant.kyd"));
  const Played reopened = Play(open);
  EXPECT_EQ(reopened.code, 0) << reopened.err;
  EXPECT_EQ(reopened.out, opened.out);
  // An unnumbered document beside a run folder of numbered saves opens as before, without a note.
  const fs::path earlier = dir_ / "docs" / "earlier.kyd";
  fs::copy_file(saved / "plant.kyd", earlier);
  const Played beside = Play("doc-open " + earlier.string() + "\n");
  EXPECT_EQ(beside.code, 0) << beside.err;
  EXPECT_EQ(beside.out, "");
}

// The record of what was written names the document, never a temporary file.
TEST_F(SaveWhole, TheWrittenRecordNamesTheTargetAndALinkKeepsPointingAtIt) {
  fs::create_directories(dir_ / "real");
  fs::create_symlink(dir_ / "real" / "plant.kyd", dir_ / "docs" / "plant.kyd");
  std::ofstream(dir_ / "real" / "plant.kyd") << "an earlier file";
  ASSERT_EQ(::chmod((dir_ / "real" / "plant.kyd").c_str(), 0640), 0);
  const Played saved = Play(SaveSession(Doc(), 1, 1));
  ASSERT_EQ(saved.code, 0) << saved.err;
  EXPECT_EQ(saved.out, "wrote " + Doc() + "\nwrote " + (dir_ / "run" / "kyhost.settings").string() + "\nwrote " +
                           (dir_ / "run" / "kyhost.db").string() + "\n");
  EXPECT_TRUE(fs::is_symlink(dir_ / "docs" / "plant.kyd"));
  EXPECT_NE(Bytes(dir_ / "real" / "plant.kyd"), "an earlier file");
  struct stat st {};
  ASSERT_EQ(::stat((dir_ / "real" / "plant.kyd").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u) << "the earlier file's mode";
  EXPECT_EQ(Names(dir_ / "real"), std::set<std::string>{"plant.kyd"});
  const Played reopened = Play("doc-open " + Doc() + "\n");
  EXPECT_EQ(reopened.code, 0) << reopened.err;
}

// When a file of the run folder could not be written, doc-save failed after it had replaced the
// document. Now nothing is replaced until all three files are whole: here kyhost.db cannot be
// written, a folder having taken its name.
TEST_F(SaveWhole, ARunFolderFileThatCannotBeWrittenLeavesTheDocumentAsItWas) {
  ASSERT_EQ(Play(SaveSession(Doc(), 1, 1)).code, 0);
  const std::string document = Bytes(Doc());
  fs::remove(dir_ / "run" / "kyhost.db");
  fs::create_directories(dir_ / "run" / "kyhost.db");
  const Played failed = Play(SaveSession(Doc(), 3, 1));
  EXPECT_EQ(failed.code, 2);
  EXPECT_NE(failed.err.find("kyhost.db"), std::string::npos) << failed.err;
  EXPECT_EQ(Bytes(Doc()), document);
  EXPECT_EQ(Names(dir_ / "docs"), std::set<std::string>{"plant.kyd"});
  EXPECT_EQ(Names(dir_ / "run"), (std::set<std::string>{"kyhost.db", "kyhost.lock", "kyhost.settings"}));
}

// A save puts a new file in the path's place: a second hard link to the earlier file keeps the
// earlier bytes, as docs/kyhost.md says, and the saved path opens the new save.
TEST_F(SaveWhole, AFileWithASecondHardLinkPartsFromItOnTheNextSave) {
  ASSERT_EQ(Play(SaveSession(Doc(), 1, 3)).code, 0);
  const std::string earlier = Bytes(Doc());
  const fs::path other = dir_ / "other.kyd";
  fs::create_hard_link(Doc(), other);
  ASSERT_EQ(Play(SaveSession(Doc(), 2, 7)).code, 0);
  EXPECT_EQ(Bytes(other), earlier);
  EXPECT_NE(Bytes(Doc()), earlier);
  EXPECT_EQ(fs::hard_link_count(Doc()), 1u);
  EXPECT_EQ(fs::hard_link_count(other), 1u);
  const Played opened = Play("doc-open " + Doc() + "\ndb-print A1\n");
  EXPECT_NE(opened.out.find(", 7 rows\n"), std::string::npos) << opened.out;
}

// The one cost of writing beside the file: a document in a folder where no new file may be made
// was saved over in place and now is not; the failure is reported and the document kept. Root
// ignores folder permissions, so kyhost runs as nobody then.
TEST_F(SaveWhole, SavingOverADocumentInAFolderThatTakesNoNewFileFails) {
  ASSERT_EQ(Play(SaveSession(Doc(), 1, 1)).code, 0);
  const std::string document = Bytes(Doc());
  fs::remove_all(dir_ / "run");
  ASSERT_EQ(::chmod(Doc().c_str(), 0666), 0);
  ASSERT_EQ(::chmod((dir_ / "docs").c_str(), 0555), 0);
  ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
  const std::string script = SaveSession(Doc(), 2, 1);
  std::ofstream(dir_ / "cost.kys") << script;
  const std::string command = Kyhost("cost") + Streams("cost");
  const int code = kytest::RunUnprivileged([&] {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
  });
  if (code == 121)
    GTEST_SKIP() << "cannot change to the unprivileged user 65534 to see folder permissions";
  EXPECT_EQ(code, 2);
  EXPECT_NE(kytest::ReadWholeFile(dir_ / "cost.err").find("Permission denied"), std::string::npos)
      << kytest::ReadWholeFile(dir_ / "cost.err");
  EXPECT_EQ(Bytes(Doc()), document);
}

// The specification of examples/specification.kys, exported to a workbook (saved with excel
// save) or to a dBASE file; a designation long enough that the new file passes the limit.
std::string SpecificationSession(const std::string& designation, const std::string& last) {
  return "host kind 1\nhost type 32768\nhost flags 0x400000\nhost standards " + std::string(KY_SOURCE_DIR) +
         "/examples/drafting-standards.xml\nhost standard 0\ndoc-new Pump drawing\nload Tabulon\nspc doc\n"
         "spc prop DrawingName \"Pump\"\nspc prop Designation \"" +
         designation +
         "\"\nspc record 1\nspc set 1 Partition 4\nspc set 1 Name \"Washer 10\"\nspc set 1 Count 4\n"
         "spc record 2\nspc set 2 Partition 3\nspc set 2 Mark \"D-1.02\"\nspc set 2 Name \"Cover\"\n"
         "spc set 2 Count 1\nspc store\n" +
         last + "spc release\ndoc-close\nunload Tabulon\n";
}

// excel save wrote the workbook in place: on a full disk the earlier workbook became bytes that
// are not a zip, and with no earlier file a partial one was left. Now the earlier one stays.
TEST_F(SaveWhole, AWorkbookSaveThatFailsKeepsTheEarlierWorkbook) {
  const std::string book = (dir_ / "docs" / "pump.xlsx").string();
  const Played first = Play(SpecificationSession("D-1", "spc export 1\nexcel save " + book + "\n"));
  ASSERT_EQ(first.code, 0) << first.err;
  const std::string earlier = Bytes(book);
  ASSERT_EQ(earlier.substr(0, 2), "PK") << "a zip";
  ASSERT_GT(earlier.size(), 4000u);
  for (const bool existing : {true, false}) {
    SCOPED_TRACE(existing ? "over the earlier workbook" : "a new workbook");
    const std::string target = existing ? book : (dir_ / "docs" / "new.xlsx").string();
    const Played failed = Play(SpecificationSession("D-2", "spc export 1\nexcel save " + target + "\n"), 4000);
    EXPECT_EQ(failed.code, 2);
    EXPECT_NE(failed.err.find("the workbook was not saved"), std::string::npos) << failed.err;
    EXPECT_EQ(Bytes(book), earlier);
    EXPECT_EQ(Names(dir_ / "docs"), std::set<std::string>{"pump.xlsx"});
  }
}

// The dBASE export created its file truncating, and on a failed write deleted it: the earlier file
// at that name was gone. Now it stays, and the failure shows its box.
TEST_F(SaveWhole, ADbaseExportThatFailsKeepsTheEarlierFile) {
  const std::string file = (dir_ / "docs" / "pump.dbf").string();
  const std::string exported = "answer file " + file + "\nspc export 3\n";
  const Played first = Play(SpecificationSession("D-1", exported));
  ASSERT_EQ(first.code, 0) << first.err;
  const std::string earlier = Bytes(file);
  // A dBASE III file of the title row, two records and their partitions: 578 + 891 rows + 1.
  ASSERT_EQ((earlier.size() - 578) % 891, 0u) << earlier.size();
  ASSERT_EQ(earlier[0], '\x03');
  const Played failed = Play(SpecificationSession("D-2", exported), earlier.size() - 1000);
  EXPECT_EQ(failed.code, 0) << failed.err;
  EXPECT_NE(failed.out.find("box: \"Error exporting specification\""), std::string::npos) << failed.out;
  EXPECT_EQ(Bytes(file), earlier);
  EXPECT_EQ(Names(dir_ / "docs"), std::set<std::string>{"pump.dbf"});
  const Played again = Play(SpecificationSession("D-3", exported));
  EXPECT_EQ(again.code, 0) << again.err;
  EXPECT_NE(again.out.find("box: \"Specification exported successfully\""), std::string::npos) << again.out;
  EXPECT_NE(Bytes(file), earlier);
  EXPECT_EQ(Names(dir_ / "docs"), std::set<std::string>{"pump.dbf"});
}

// Whether the process waits for a lock another holds (a line "N: -> FLOCK ... PID ..." of
// /proc/locks).
bool WaitsForALock(pid_t pid) {
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    std::istringstream words(line);
    std::string number, arrow, kind, advisory, access, owner;
    if (words >> number >> arrow >> kind >> advisory >> access >> owner && arrow == "->" &&
        owner == std::to_string(pid))
      return true;
  }
  return false;
}

// The text of a lock that handed out number in the series, in the folder: the series and the
// folder's device and inode in hexadecimal, the number in ten decimal digits.
std::string LockText(uint64_t series, uint32_t number, const fs::path& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0)
    return "no folder " + folder.string();
  char text[80];
  std::snprintf(text, sizeof text, "%016llx %010u %016llx %016llx\n", static_cast<unsigned long long>(series), number,
                static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino));
  return text;
}

// The save mark a file ends in, read by hand from the stream's layout (the three ints of chunk 10,
// each a tag 0x01 and four bytes, little-endian): the series and the number; {0, 0} for a file
// too short to hold one.
std::pair<uint64_t, uint32_t> SaveMarkOf(const std::string& bytes) {
  if (bytes.size() < 15 || bytes[bytes.size() - 5] != 1 || bytes[bytes.size() - 10] != 1 ||
      bytes[bytes.size() - 15] != 1)
    return {0, 0};
  const auto word = [&bytes](size_t at) {
    uint32_t value = 0;
    for (int k = 3; k >= 0; --k)
      value = value << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(k)]);
    return value;
  };
  const size_t end = bytes.size();
  return {static_cast<uint64_t>(word(end - 9)) << 32 | word(end - 14), word(end - 4)};
}

// Whether the unprivileged user can reach the test folder and run kyhost: 0, or the reason to skip.
std::string UnprivilegedCannotRun(const fs::path& dir) {
  const std::string kyhost = (fs::path(KY_BIN_DIR) / "kyhost").string();
  const int reach = kytest::RunUnprivileged(
      [&] { return ::access(dir.c_str(), W_OK | X_OK) == 0 && ::access(kyhost.c_str(), X_OK) == 0 ? 0 : 122; });
  return reach == 0 ? std::string()
                    : "the unprivileged user 65534 cannot be taken, or cannot reach the test folder or kyhost";
}

// The environment of a run held by the tests' hold library (HoldRun.cpp), which makes "held" and
// waits for "go" in the folder hold.
// The loader splits LD_PRELOAD at spaces, so a tree cloned under a folder with one in its name
// would load no hold: the library is named alone and found through LD_LIBRARY_PATH, which splits
// at colons only.
std::vector<std::string> HeldAt(const std::string& step, const fs::path& hold) {
  const std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
  const std::string libraries = std::getenv("LD_LIBRARY_PATH") ? std::getenv("LD_LIBRARY_PATH") : "";
  return {"LD_PRELOAD=" KY_HOLD_RUN_NAME,
          std::string("LD_LIBRARY_PATH=") + KY_HOLD_RUN_DIR + (libraries.empty() ? "" : ":") + libraries, step,
          "KYTEST_HOLD_FOLDER=" + hold.string(),
          // the hold is loaded before the sanitizer's library of a checked build
          "ASAN_OPTIONS=" + asan + (asan.empty() ? "" : ":") + "verify_asan_link_order=0"};
}

// Waits until done() holds, and says so. Each test's done() holds once a run it started has
// ended, if not before, so a wait lasts no longer than the runs, however slowly they run: no
// deadline decides what a test sees.
bool Await(const std::function<bool()>& done) {
  while (!done())
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return true;
}

// Whether the process waits in the kernel for a fifo's other end (opening one without it).
bool WaitsForAFifosPartner(pid_t pid) {
  std::ifstream wchan("/proc/" + std::to_string(pid) + "/wchan");
  std::string where;
  return std::getline(wchan, where) && where == "wait_for_partner";
}

// Whether the run ended (its status taken, the code in code: -1 when it did not end normally).
bool Ended(pid_t run, int& code) {
  int status = 0;
  if (::waitpid(run, &status, WNOHANG) != run)
    return false;
  code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return true;
}

int SaveWhole::PlayToItsEnd(const std::string& script, std::string& name, const char* what) {
  const pid_t run = Start(script, {}, name);
  int code = -2;
  bool waits = false;
  if (run <= 0) {
    ADD_FAILURE() << what << " did not start";
    return code;
  }
  Await([&] { return Ended(run, code) || (waits = WaitsForAFifosPartner(run)); });
  if (waits) {
    ::kill(run, SIGKILL);
    Finish(run);
    ADD_FAILURE() << what << " waits for a fifo's other end";
  }
  return code;
}

// The dBASE export onto a fifo that no process reads (answer file naming one, spc export 3)
// waited for a reader for ever. The fifo is opened without waiting now and refused by name, as
// doc-save refuses it; one that a process reads is written as a pipe is (pipes allowed).
TEST_F(SaveWhole, ADbaseExportOntoAFifoNoProcessReadsIsRefused) {
  const fs::path fifo = dir_ / "docs" / "pump.dbf";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::string exported = "answer file " + fifo.string() + "\nspc export 3\n";
  std::string name;
  const int code = PlayToItsEnd(SpecificationSession("D-1", exported), name, "the export");
  EXPECT_EQ(code, 0) << Bytes(dir_ / (name + ".err"));
  const std::string out = Bytes(dir_ / (name + ".out"));
  EXPECT_NE(out.find("box: \"Error exporting specification"), std::string::npos) << out;
  EXPECT_NE(out.find("No process is on the other end of the pipe."), std::string::npos) << out;
  // With a reader on the other end the file goes down the pipe.
  std::string read;
  std::thread reader([&] {
    std::ifstream in(fifo, std::ios::binary);
    read.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  });
  const Played piped = Play(SpecificationSession("D-1", exported));
  reader.join();
  EXPECT_EQ(piped.code, 0) << piped.err;
  EXPECT_NE(piped.out.find("box: \"Specification exported successfully\""), std::string::npos) << piped.out;
  ASSERT_FALSE(read.empty());
  EXPECT_EQ(read[0], '\x03') << "a dBASE III file";
  EXPECT_EQ((read.size() - 578) % 891, 0u) << read.size();
}

// Two saves of one document at once (one --out) both took the next number from the run folder:
// with the first held just after its document's rename, the second saved all three files, and the
// first then put its settings and database beside the second's document, numbered alike, so that
// they opened as one save without a word. The saves of a run folder now take turns from the
// number to the last rename: the second waits for the first, takes the next number and saves all
// three files, which open as its save. The same in a run folder that may be written and searched
// but not read (a drop box, where the folder itself cannot be opened to hold it), saved as nobody
// when the test is root; and there by root and nobody at once, which locked the folder and the
// settings file, two locks that excluded nothing: both answered success, and the pair opened
// mixed. Both lock one file now, made by the first save that finds none (as in a run folder saved
// before there was one), readable by the other user whatever the umask of the run that made it.
// So two first saves into a new run folder that may not be read, which had no file to lock and
// each began a series of their own, take turns in one series as well.
TEST_F(SaveWhole, TwoSavesOfOneDocumentAtOnceNeverOpenAsASilentMixedPair) {
  const bool root = ::geteuid() == 0;
  const struct Case {
    const char* what;
    bool dropBox;
    bool firstNobody, secondNobody; // played as nobody where the test is root
    bool rootAndNobody;             // the case needs both users
    int firstMask;                  // the first run's umask, -1 for the test's own
    bool earlier = true;            // a save before the two
  } cases[] = {
      {"a run folder that may be read", false, false, false, false, -1},
      {"a run folder that may not be read", true, true, true, false, -1},
      {"a new run folder that may not be read", true, true, true, false, -1, false},
      {"a run folder that may not be read, root held and nobody waiting, the lock made by root under the umask 077",
       true, false, true, true, 077},
      {"a run folder that may not be read, nobody held and root waiting", true, true, false, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_ / "run");
    fs::remove_all(dir_ / "hold");
    const fs::path hold = dir_ / "hold";
    fs::create_directories(hold);
    if (c.rootAndNobody && !root)
      GTEST_SKIP() << "a run of root beside one of nobody needs the test to be root";
    if (c.dropBox) {
      ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
      ASSERT_EQ(::chmod(hold.c_str(), 0777), 0);
      ASSERT_EQ(::chmod((dir_ / "docs").c_str(), 0777), 0);
      fs::remove(Doc());
      if (const std::string reason = UnprivilegedCannotRun(dir_); !reason.empty())
        GTEST_SKIP() << reason;
      fs::create_directories(dir_ / "run");
      ASSERT_EQ(::chmod((dir_ / "run").c_str(), root ? 01733 : 01333), 0);
      if (c.earlier) {
        ASSERT_EQ(PlayUnprivileged(SaveSession(Doc(), 1, 1)).code, 0) << "an earlier save in the run folder";
      }
    } else {
      ASSERT_EQ(Play(SaveSession(Doc(), 1, 1)).code, 0) << "an earlier save in the run folder";
    }
    if (c.firstMask >= 0)
      fs::remove(dir_ / "run" / "kyhost.lock");
    std::string firstName, secondName;
    const pid_t first = Start(SaveSession(Doc(), 2, 3), HeldAt("KYTEST_HOLD_AFTER_RENAME=/plant.kyd", hold), firstName,
                              c.firstNobody, c.firstMask);
    ASSERT_GT(first, 0);
    const bool held = Await([&] { return fs::exists(hold / "held") || ::waitpid(first, nullptr, WNOHANG) != 0; }) &&
                      fs::exists(hold / "held");
    bool waited = false;
    if (held) {
      const pid_t second = Start(SaveSession(Doc(), 3, 7), {}, secondName, c.secondNobody);
      ASSERT_GT(second, 0);
      // The second waits for the first's turn, or, with no turns, saves meanwhile.
      int secondCode = -2;
      Await([&] { return Ended(second, secondCode) || (waited = WaitsForALock(second)); });
      std::ofstream(hold / "go") << "go";
      if (secondCode == -2)
        secondCode = Finish(second);
      EXPECT_EQ(secondCode, 0) << Bytes(dir_ / (secondName + ".err"));
    } else {
      std::ofstream(hold / "go") << "go";
    }
    EXPECT_EQ(Finish(first), 0) << Bytes(dir_ / (firstName + ".err"));
    ASSERT_TRUE(held) << "the first save was not held at its document's rename";
    EXPECT_TRUE(waited) << "the second save waits for the first's turn";
    ASSERT_EQ(::chmod((dir_ / "run").c_str(), 0755), 0);
    const Played opened = Play("doc-open " + Doc() + "\ndb-print A1\ndoc-print\n");
    EXPECT_EQ(opened.code, 0) << opened.err;
    EXPECT_EQ(opened.out.find("note:"), std::string::npos) << opened.out;
    EXPECT_NE(opened.out.find("pipe 3 "), std::string::npos) << "the second save's document: " << opened.out;
    EXPECT_NE(opened.out.find("table 0xA1 \"Table\": 1 columns, 7 rows\n"), std::string::npos)
        << "the second save's database: " << opened.out;
  }
}

// A run that knew the document's save number (it had opened the document) took the next one
// without reading the run folder again, also when it had waited for its turn while another run
// saved there: both saves took one number. Killed between its document's rename and its
// settings' rename, the waiting run left its document beside the other's settings and database,
// numbered alike, and they opened as one save without a word. The number is taken under the
// turn, from what the run folder holds then: the killed save's document is of the save after the
// other's, and opens with a note that says its save did not finish.
TEST_F(SaveWhole, ASaveThatWaitedForItsTurnTakesTheNumberAfterTheSaveBeforeIt) {
  const bool root = ::geteuid() == 0;
  for (const bool dropBox : {false, true}) {
    SCOPED_TRACE(dropBox ? "a run folder that may not be read" : "a run folder that may be read");
    fs::remove_all(dir_ / "run");
    const fs::path holdSaving = dir_ / "hold-saving", holdWaiting = dir_ / "hold-waiting";
    for (const fs::path& hold : {holdSaving, holdWaiting}) {
      fs::remove_all(hold);
      fs::create_directories(hold);
      ASSERT_EQ(::chmod(hold.c_str(), 0777), 0);
    }
    if (dropBox) {
      ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
      ASSERT_EQ(::chmod((dir_ / "docs").c_str(), 0777), 0);
      fs::remove(Doc());
      if (const std::string reason = UnprivilegedCannotRun(dir_); !reason.empty())
        GTEST_SKIP() << reason;
      fs::create_directories(dir_ / "run");
      ASSERT_EQ(::chmod((dir_ / "run").c_str(), root ? 01733 : 01333), 0);
      ASSERT_EQ(PlayUnprivileged(SaveSession(Doc(), 1, 1)).code, 0) << "an earlier save in the run folder";
    } else {
      ASSERT_EQ(Play(SaveSession(Doc(), 1, 1)).code, 0) << "an earlier save in the run folder";
    }
    // The saving run holds its turn until the waiting run has opened the document and waits too.
    std::string savingName, waitingName;
    const pid_t saving = Start(SaveSession(Doc(), 3, 7),
                               HeldAt("KYTEST_HOLD_AFTER_LOCK=" + fs::canonical(dir_ / "run").string(), holdSaving),
                               savingName, dropBox);
    ASSERT_GT(saving, 0);
    int savingCode = -2;
    const bool savingHeld = Await([&] { return fs::exists(holdSaving / "held") || Ended(saving, savingCode); }) &&
                            fs::exists(holdSaving / "held");
    const pid_t waiting = Start("doc-open " + Doc() +
                                    "\nobject-add {3E1B1D00-0000-4000-8000-000000000009} "
                                    "{00000001-0016-AAAA-AAAA-050B00000000} rDn=25 Name=\"pipe 9\"\ndoc-save " +
                                    Doc() + "\n",
                                HeldAt("KYTEST_HOLD_AFTER_RENAME=/plant.kyd", holdWaiting), waitingName, dropBox);
    ASSERT_GT(waiting, 0);
    int waitingCode = -2;
    bool waited = false;
    Await([&] {
      return Ended(waiting, waitingCode) || fs::exists(holdWaiting / "held") || (waited = WaitsForALock(waiting));
    });
    std::ofstream(holdSaving / "go") << "go";
    if (savingCode == -2)
      savingCode = Finish(saving);
    EXPECT_EQ(savingCode, 0) << Bytes(dir_ / (savingName + ".err"));
    // The waiting run, its turn come, is killed between its document's rename and its settings'.
    const bool waitingHeld =
        Await([&] { return waitingCode != -2 || fs::exists(holdWaiting / "held") || Ended(waiting, waitingCode); }) &&
        fs::exists(holdWaiting / "held");
    if (waitingCode == -2) {
      ::kill(waiting, SIGKILL);
      Finish(waiting);
    }
    ASSERT_TRUE(savingHeld) << "the saving run was not held at its turn: " << Bytes(dir_ / (savingName + ".err"));
    EXPECT_TRUE(waited) << "the other save waits for the saving run's turn";
    ASSERT_TRUE(waitingHeld) << "the waiting run was not held at its document's rename: "
                             << Bytes(dir_ / (waitingName + ".err"));
    ASSERT_EQ(::chmod((dir_ / "run").c_str(), 0755), 0);
    const Played opened = Play("doc-open " + Doc() + "\ndb-print A1\ndoc-print\n");
    EXPECT_EQ(opened.code, 0) << opened.err;
    EXPECT_NE(opened.out.find("note: '" + (dir_ / "run" / "kyhost.settings").string() + "' and '" +
                              (dir_ / "run" / "kyhost.db").string() + "' are of save 2 and '" + Doc() +
                              "' of save 3: that save did not finish, and the run folder keeps the earlier save's "
                              "file\n"),
              std::string::npos)
        << opened.out;
    EXPECT_NE(opened.out.find("pipe 9"), std::string::npos) << "the killed save's document: " << opened.out;
    EXPECT_NE(opened.out.find("table 0xA1 \"Table\": 1 columns, 7 rows\n"), std::string::npos)
        << "the saving run's database: " << opened.out;
  }
}

// In a folder that may be written and searched but not read (a drop box, mode 1733) the folder
// could not be opened to flush it after a rename: doc-save answered "cannot write '.../plant.kyd':
// Permission denied" (exit 2) for a document it had replaced and left the run folder's settings
// and database of the earlier save, and the dBASE export and excel save answered failure after
// writing their files. Each answers success now, and doc-save commits all three files of one save.
// Root ignores folder permissions, so kyhost runs as nobody then; a test run by another user takes
// the read right from the folders' owner as well.
TEST_F(SaveWhole, SavesInAFolderThatMayNotBeReadAnswerSuccess) {
  const bool root = ::geteuid() == 0;
  ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
  if (const std::string reason = UnprivilegedCannotRun(dir_); !reason.empty())
    GTEST_SKIP() << reason;
  fs::create_directories(dir_ / "run");
  for (const char* folder : {"docs", "run"})
    ASSERT_EQ(::chmod((dir_ / folder).c_str(), root ? 01733 : 01333), 0);
  const std::string book = (dir_ / "docs" / "pump.xlsx").string(), table = (dir_ / "docs" / "pump.dbf").string();
  for (const int save : {1, 2}) {
    SCOPED_TRACE(save == 1 ? "new files" : "over the earlier files");
    const Played saved = PlayUnprivileged(SaveSession(Doc(), save, save == 1 ? 3 : 7));
    EXPECT_EQ(saved.code, 0) << saved.err;
    EXPECT_NE(saved.out.find("wrote " + Doc() + "\n"), std::string::npos) << saved.out;
    EXPECT_EQ(saved.out.find("note:"), std::string::npos) << "the folder reaches the disk: " << saved.out;
    const Played exported = PlayUnprivileged(
        SpecificationSession("D-" + std::to_string(save),
                             "spc export 1\nexcel save " + book + "\nanswer file " + table + "\nspc export 3\n"));
    EXPECT_EQ(exported.code, 0) << exported.err;
    EXPECT_NE(exported.out.find("wrote " + book + "\n"), std::string::npos) << exported.out;
    EXPECT_NE(exported.out.find("box: \"Specification exported successfully\""), std::string::npos) << exported.out;
  }
  for (const char* folder : {"docs", "run"})
    ASSERT_EQ(::chmod((dir_ / folder).c_str(), 0755), 0);
  EXPECT_EQ(Names(dir_ / "docs"), (std::set<std::string>{"plant.kyd", "pump.dbf", "pump.xlsx"}));
  EXPECT_EQ(Names(dir_ / "run"), (std::set<std::string>{"kyhost.db", "kyhost.lock", "kyhost.settings", "machine"}));
  EXPECT_EQ(Bytes(book).substr(0, 2), "PK");
  const Played opened = Play("doc-open " + Doc() + "\ndb-print A1\ndoc-print\n");
  EXPECT_EQ(opened.code, 0) << opened.err;
  EXPECT_EQ(opened.out.find("note:"), std::string::npos) << "the three files of one save: " << opened.out;
  EXPECT_NE(opened.out.find("pipe 2 "), std::string::npos) << opened.out;
  EXPECT_NE(opened.out.find("table 0xA1 \"Table\": 1 columns, 7 rows\n"), std::string::npos) << opened.out;
}

// doc-save onto the run folder's own database or settings wrote the document and then, its
// commit coming later, replaced it with the run folder's file: the save answered "wrote" and the
// document opened as "not a document file: wrong magic". Such a path is refused before anything is
// written, however it is spelt, and the document and the run folder stay as they were.
TEST_F(SaveWhole, SavingTheDocumentAsARunFolderFileIsRefused) {
  ASSERT_EQ(Play(SaveSession(Doc(), 1, 3)).code, 0);
  fs::create_symlink(dir_ / "run" / "kyhost.db", dir_ / "docs" / "link.kyd");
  const std::string settings = (dir_ / "run" / "kyhost.settings").string(),
                    database = (dir_ / "run" / "kyhost.db").string();
  const struct Case {
    std::string path, what;
  } cases[] = {
      {database, "database"},
      {settings, "settings"},
      {(dir_ / "docs" / ".." / "run" / "kyhost.settings").string(), "settings"},
      {(dir_ / "docs" / "link.kyd").string(), "database"},
      {(dir_ / "run" / "kyhost.lock").string(), "lock"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string earlierSettings = Bytes(settings), earlierDatabase = Bytes(database);
    const Played refused = Play("doc-open " + Doc() + "\ndoc-save " + c.path + "\n");
    EXPECT_EQ(refused.code, 2);
    EXPECT_NE(
        refused.err.find("cannot save the document as '" + c.path + "': it is the run folder's " + c.what + " file"),
        std::string::npos)
        << refused.err;
    EXPECT_EQ(refused.out.find("wrote"), std::string::npos) << refused.out;
    EXPECT_EQ(Bytes(settings), earlierSettings);
    EXPECT_EQ(Bytes(database), earlierDatabase);
    EXPECT_EQ(Names(dir_ / "run"), (std::set<std::string>{"kyhost.db", "kyhost.lock", "kyhost.settings"}));
  }
  const Played opened = Play("doc-open " + Doc() + "\ndb-print A1\n");
  EXPECT_EQ(opened.code, 0) << opened.err;
  EXPECT_EQ(opened.out.find("note:"), std::string::npos) << opened.out;
  EXPECT_NE(opened.out.find(", 3 rows\n"), std::string::npos) << opened.out;
}

// The run folder's lock is its own file, never one a symbolic link names: taken through a link,
// a save would lock (or make) a file anywhere the link points. A link at the lock's name, dangling
// or naming another file, refuses the save before anything is written, and stays as it was.
TEST_F(SaveWhole, TheRunFolderLockIsNeverTakenThroughALink) {
  ASSERT_EQ(Play(SaveSession(Doc(), 1, 3)).code, 0);
  const fs::path lock = dir_ / "run" / "kyhost.lock", elsewhere = dir_ / "elsewhere";
  fs::create_directories(elsewhere);
  std::ofstream(elsewhere / "kept") << "another file";
  const std::string document = Bytes(Doc()), settings = Bytes(dir_ / "run" / "kyhost.settings"),
                    database = Bytes(dir_ / "run" / "kyhost.db");
  for (const fs::path& named : {elsewhere / "made", elsewhere / "kept"}) {
    SCOPED_TRACE(named.filename().string() == "made" ? "a dangling link" : "a link to another file");
    fs::remove(lock);
    fs::create_symlink(named, lock);
    const Played refused = Play(SaveSession(Doc(), 2, 7));
    EXPECT_EQ(refused.code, 2);
    EXPECT_NE(refused.err.find("cannot save the document: the run folder's lock '" + lock.string() +
                               "' cannot be taken (it is a symbolic link); nothing was written"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(Bytes(Doc()), document);
    EXPECT_EQ(Bytes(dir_ / "run" / "kyhost.settings"), settings);
    EXPECT_EQ(Bytes(dir_ / "run" / "kyhost.db"), database);
    std::error_code error;
    EXPECT_EQ(fs::read_symlink(lock, error), named) << "the link as it was";
    EXPECT_EQ(Names(elsewhere), std::set<std::string>{"kept"});
    EXPECT_EQ(Bytes(elsewhere / "kept"), "another file");
  }
}

// A lock is kyhost's own file: a hard link at kyhost.lock had the file it shares cut to the lock's
// 28 bytes, and so was a 3 GiB file put there. A lock of more than one name, or holding bytes that
// are no save number of kyhost's, is refused now as no lock of kyhost's and left as it was; an empty
// lock (as every run folder of an earlier kyhost holds) and one of an earlier kyhost's numbers are
// kyhost's. They name no folder, so a copy of the folder (cp -a) cannot be told from it: a save
// went on in the series of the folder it was copied from, and two documents became "save 2". The
// first save begins a series of the folder's own now, and the lock names the folder from then on.
// A fifo or a device at the name is named as such.
TEST_F(SaveWhole, ALockThatIsNotKyhostsIsRefusedAndLeftAsItWas) {
  ASSERT_EQ(Play(SaveSession(Doc(), 1, 1)).code, 0);
  const fs::path lock = dir_ / "run" / "kyhost.lock", shared = dir_ / "shared.txt";
  const std::string document = Bytes(Doc()), database = Bytes(dir_ / "run" / "kyhost.db");
  const auto series = SaveMarkOf(document).first;
  const struct Case {
    const char* what;
    std::function<bool()> plant; // false: the case cannot be planted here
    std::string reason;
  } cases[] = {
      {"a hard link to another file",
       [&] {
         std::ofstream(shared, std::ios::binary) << "a file of the user's own\n";
         return ::link(shared.c_str(), lock.c_str()) == 0;
       },
       "is not kyhost's lock (the file has 2 names: a hard link shares it with another, whose bytes a save would "
       "cut)"},
      {"a 3 GiB file",
       [&] {
         std::ofstream(lock, std::ios::binary) << "";
         fs::resize_file(lock, std::uintmax_t{3} << 30);
         return true;
       },
       "is not kyhost's lock (it holds 3221225472 bytes that are no save number of kyhost's)"},
      {"a text of 28 bytes",
       [&] {
         std::ofstream(lock, std::ios::binary) << "twenty-eight bytes of text.\n";
         return true;
       },
       "is not kyhost's lock (it holds 28 bytes that are no save number of kyhost's)"},
      {"a fifo", [&] { return ::mkfifo(lock.c_str(), 0666) == 0; }, "cannot be taken (it is no regular file (a fifo))"},
      {"a device", [&] { return ::geteuid() == 0 && ::mknod(lock.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
       "cannot be taken (it is no regular file (a character device))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(lock);
    fs::remove(shared);
    if (!c.plant()) {
      ASSERT_EQ(std::string(c.what), "a device") << "cannot plant";
      continue; // only root makes a device
    }
    struct stat before {};
    ASSERT_EQ(::lstat(lock.c_str(), &before), 0);
    std::string name;
    const int code = PlayToItsEnd(SaveSession(Doc(), 2, 7), name, "the save");
    EXPECT_EQ(code, 2);
    const std::string err = Bytes(dir_ / (name + ".err"));
    EXPECT_NE(err.find("cannot save the document: "), std::string::npos) << err;
    EXPECT_NE(err.find("'" + lock.string() + "' " + c.reason), std::string::npos) << err;
    EXPECT_NE(err.find("; nothing was written"), std::string::npos) << err;
    EXPECT_EQ(Bytes(Doc()), document);
    EXPECT_EQ(Bytes(dir_ / "run" / "kyhost.db"), database);
    struct stat after {};
    ASSERT_EQ(::lstat(lock.c_str(), &after), 0);
    EXPECT_EQ(after.st_size, before.st_size) << "the lock as it was";
    EXPECT_EQ(after.st_mode, before.st_mode);
    if (fs::exists(shared)) {
      EXPECT_EQ(Bytes(shared), "a file of the user's own\n") << "the linked file unchanged";
    }
  }
  // kyhost's own locks: an empty one, and one of an earlier kyhost (its number, no folder).
  fs::remove(lock);
  std::ofstream(lock, std::ios::binary) << "";
  ASSERT_EQ(::chmod(lock.c_str(), 0666), 0);
  const Played empty = Play(SaveSession(Doc(), 2, 7));
  EXPECT_EQ(empty.code, 0) << empty.err;
  const auto [emptySeries, emptyNumber] = SaveMarkOf(Bytes(Doc()));
  EXPECT_NE(emptySeries, series) << "a series of the folder's own";
  EXPECT_EQ(emptyNumber, 1u);
  EXPECT_EQ(Bytes(lock), LockText(emptySeries, 1, dir_ / "run"));
  const Played next = Play(SaveSession(Doc(), 2, 7));
  EXPECT_EQ(next.code, 0) << next.err;
  EXPECT_EQ(SaveMarkOf(Bytes(Doc())), std::make_pair(emptySeries, 2u)) << "and on in it";
  char earlier[32];
  std::snprintf(earlier, sizeof earlier, "%016llx 0000000009\n", static_cast<unsigned long long>(emptySeries));
  std::ofstream(lock, std::ios::binary | std::ios::trunc) << earlier;
  const Played older = Play(SaveSession(Doc(), 3, 7));
  EXPECT_EQ(older.code, 0) << older.err;
  const auto [olderSeries, olderNumber] = SaveMarkOf(Bytes(Doc()));
  EXPECT_NE(olderSeries, emptySeries) << "the earlier kyhost's series is not gone on in";
  EXPECT_EQ(olderNumber, 1u);
  EXPECT_EQ(Bytes(lock), LockText(olderSeries, 1, dir_ / "run"));
}

// A copy (cp -a) of a run folder whose lock an earlier kyhost wrote (its number, no folder) kept
// the save series: a save in each became "save 2". Neither lock names its folder, and each folder
// begins a series of its own at its first save: no number is taken in both.
TEST_F(SaveWhole, ACopyOfAFolderWithAnEarlierLockBeginsASeriesOfItsOwn) {
  ASSERT_EQ(Play(SaveSession(Doc(), 1, 1)).code, 0);
  const auto series = SaveMarkOf(Bytes(Doc())).first;
  const fs::path lock = dir_ / "run" / "kyhost.lock";
  char earlier[32];
  std::snprintf(earlier, sizeof earlier, "%016llx 0000000001\n", static_cast<unsigned long long>(series));
  std::ofstream(lock, std::ios::binary | std::ios::trunc) << earlier;
  const fs::path copy = dir_ / "copy";
  fs::copy(dir_ / "run", copy, fs::copy_options::recursive);
  const std::string p = (dir_ / "docs" / "p.kyd").string(), q = (dir_ / "docs" / "q.kyd").string();
  ASSERT_EQ(Play(SaveSession(p, 2, 3)).code, 0);
  ASSERT_EQ(Play(SaveSession(q, 3, 7), 0, AtLimit::Fails, copy).code, 0);
  const auto inRun = SaveMarkOf(Bytes(p)), inCopy = SaveMarkOf(Bytes(q));
  EXPECT_NE(inRun.first, series);
  EXPECT_NE(inCopy.first, series);
  EXPECT_NE(inRun.first, inCopy.first) << "no series shared: " << inRun.second << " and " << inCopy.second;
  EXPECT_EQ(inRun.second, 1u);
  EXPECT_EQ(inCopy.second, 1u);
}

// Two run folders whose kyhost.db is one file through a link took their turns on their own
// locks: two saves at once took one save number. The turn is taken on the lock of the folder that
// holds the database: a save of the linked folder waits for one of the other (held here by the
// hold library inside its turn), and the two take two numbers of one series.
TEST_F(SaveWhole, RunFoldersSharingTheDatabaseByALinkTakeTurnsOnOneLock) {
  ASSERT_EQ(Play(SaveSession(Doc(), 1, 1)).code, 0);
  const auto series = SaveMarkOf(Bytes(Doc())).first;
  const fs::path other = dir_ / "other", hold = dir_ / "hold";
  fs::create_directories(other);
  fs::create_directories(hold);
  fs::create_symlink(dir_ / "run" / "kyhost.db", other / "kyhost.db");
  const std::string p = (dir_ / "docs" / "p.kyd").string(), q = (dir_ / "docs" / "q.kyd").string();
  std::string heldName, waitingName;
  const pid_t saving = Start(SaveSession(p, 2, 3),
                             HeldAt("KYTEST_HOLD_AFTER_LOCK=" + fs::canonical(dir_ / "run").string(), hold), heldName);
  ASSERT_GT(saving, 0);
  int savingCode = -2, waitingCode = -2;
  const bool held =
      Await([&] { return fs::exists(hold / "held") || Ended(saving, savingCode); }) && fs::exists(hold / "held");
  const pid_t waiting = Start(SaveSession(q, 3, 7), {}, waitingName, false, -1, other);
  ASSERT_GT(waiting, 0);
  bool waited = false;
  Await([&] { return Ended(waiting, waitingCode) || (waited = WaitsForALock(waiting)); });
  std::ofstream(hold / "go") << "go";
  if (savingCode == -2)
    savingCode = Finish(saving);
  if (waitingCode == -2)
    waitingCode = Finish(waiting);
  ASSERT_TRUE(held) << Bytes(dir_ / (heldName + ".err"));
  EXPECT_EQ(savingCode, 0) << Bytes(dir_ / (heldName + ".err"));
  EXPECT_EQ(waitingCode, 0) << Bytes(dir_ / (waitingName + ".err"));
  EXPECT_TRUE(waited) << "the linked folder's save waits for the turn of the folder that holds the database";
  EXPECT_EQ(SaveMarkOf(Bytes(p)), std::make_pair(series, 2u));
  EXPECT_EQ(SaveMarkOf(Bytes(q)), std::make_pair(series, 3u)) << "the next number, not the same one";
  EXPECT_EQ(SaveMarkOf(Bytes(dir_ / "run" / "kyhost.db")), std::make_pair(series, 3u));
  EXPECT_TRUE(fs::is_symlink(other / "kyhost.db")) << "the link kept";
  EXPECT_FALSE(fs::exists(other / "kyhost.lock")) << "no turn of its own";
}

// A lock an earlier kyhost made for its owner only (mode 0644, before the lock kept the save
// number) refused another user's save with a bare "Permission denied", where that kyhost had
// saved. The refusal now says whose lock it is and what its owner can do; done, the save goes on.
TEST_F(SaveWhole, AnEarlierLockOfAnotherUserSaysWhatToDo) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "a lock of another user needs the test to be root";
  ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
  ASSERT_EQ(::chmod((dir_ / "docs").c_str(), 0777), 0);
  if (const std::string reason = UnprivilegedCannotRun(dir_); !reason.empty())
    GTEST_SKIP() << reason;
  fs::create_directories(dir_ / "run");
  ASSERT_EQ(::chmod((dir_ / "run").c_str(), 0777), 0);
  const fs::path lock = dir_ / "run" / "kyhost.lock";
  std::ofstream(lock, std::ios::binary) << "";
  ASSERT_EQ(::chmod(lock.c_str(), 0644), 0);
  const Played refused = PlayUnprivileged(SaveSession(Doc(), 1, 1));
  EXPECT_EQ(refused.code, 2);
  EXPECT_NE(refused.err.find("cannot save the document: the run folder's lock '" + lock.string() +
                             "' cannot be taken (Permission denied: it is user 0's, mode 0644, which only its owner "
                             "may write, as kyhost made its lock before the lock kept the save number; its owner (or "
                             "root) lets every user's run take it with chmod a+rw '" +
                             lock.string() + "'); nothing was written"),
            std::string::npos)
      << refused.err;
  EXPECT_FALSE(fs::exists(Doc()));
  ASSERT_EQ(::chmod(lock.c_str(), 0666), 0);
  const Played saved = PlayUnprivileged(SaveSession(Doc(), 1, 1));
  EXPECT_EQ(saved.code, 0) << saved.err;
}

// A copy of a run folder (cp -a) kept its save series: a save in each became "save 2", and a
// document saved in one opened beside the other's settings and database as one save, without a
// word. The lock records the folder it was handed out in, and a copy begins a series of its own:
// each document opens beside the other folder's files with the note that they are of another
// series.
TEST_F(SaveWhole, ACopiedRunFolderBeginsASeriesOfItsOwn) {
  ASSERT_EQ(Play(SaveSession(Doc(), 1, 1)).code, 0);
  const auto series = SaveMarkOf(Bytes(Doc())).first;
  const fs::path copy = dir_ / "copy";
  fs::copy(dir_ / "run", copy, fs::copy_options::recursive);
  const std::string p = (dir_ / "docs" / "p.kyd").string(), q = (dir_ / "docs" / "q.kyd").string();
  ASSERT_EQ(Play(SaveSession(p, 2, 3)).code, 0);
  const Played copied = Play(SaveSession(q, 3, 7), 0, AtLimit::Fails, copy);
  ASSERT_EQ(copied.code, 0) << copied.err;
  EXPECT_EQ(SaveMarkOf(Bytes(p)), std::make_pair(series, 2u));
  const auto [copySeries, copyNumber] = SaveMarkOf(Bytes(q));
  EXPECT_NE(copySeries, series) << "a series of the copy's own";
  EXPECT_EQ(copyNumber, 1u);
  EXPECT_EQ(Bytes(copy / "kyhost.lock"), LockText(copySeries, 1, copy));
  for (const auto& [document, run, number, other] :
       {std::tuple{p, copy, "2", "1"}, std::tuple{q, dir_ / "run", "1", "2"}}) {
    SCOPED_TRACE(document);
    const Played opened = Play("doc-open " + document + "\n", 0, AtLimit::Fails, run);
    EXPECT_EQ(opened.code, 0) << opened.err;
    EXPECT_NE(opened.out.find("note: '" + (run / "kyhost.settings").string() + "' and '" +
                              (run / "kyhost.db").string() + "' are of save " + other +
                              " of another series (another run folder's, or one begun anew) and '" + document +
                              "' of save " + number + ": they are not of one save\n"),
              std::string::npos)
        << opened.out;
  }
  // The folder saved in again goes on in its series.
  ASSERT_EQ(Play(SaveSession(q, 1, 1), 0, AtLimit::Fails, copy).code, 0);
  EXPECT_EQ(SaveMarkOf(Bytes(q)), std::make_pair(copySeries, 2u));
}

// A fifo at the run folder's settings or database held the save inside the run folder's turn
// (and every other run's save with it); a link from the database to /dev/null was "saved" with
// exit 0, the database thrown away. Each is judged as the document's path is, before the turn: a
// regular file or none, with nothing written. The machine's record (machine/record.txt), which a
// message box appends to, is appended only where it is a regular file, and never waited on. A
// settings or database file that is a folder or a fifo is named at doc-open, not taken for a
// missing one (which gave a note that a save did not finish, and exit 0).
TEST_F(SaveWhole, TheRunFolderFilesAreJudgedAsTheDocumentsPathIs) {
  ASSERT_EQ(Play(SaveSession(Doc(), 1, 1)).code, 0);
  const fs::path run = dir_ / "run", other = dir_ / "docs" / "other.kyd";
  const std::string lock = Bytes(run / "kyhost.lock");
  const struct Planted {
    const char* what;
    std::function<void(const fs::path&)> plant;
    std::string saveReason, openReason;
  } kinds[] = {
      {"a fifo", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); },
       "it is no regular file (a fifo); a save writes a regular file", "it is no regular file (a fifo)"},
      {"a link to /dev/null", [](const fs::path& at) { fs::create_symlink("/dev/null", at); },
       "it is no regular file (a character device); a save writes a regular file",
       "it is no regular file (a character device)"},
      {"a folder", [](const fs::path& at) { fs::create_directory(at); }, "it is a folder; a file path is needed",
       "it is a folder"},
  };
  for (const char* file : {"kyhost.settings", "kyhost.db"}) {
    const fs::path at = run / file;
    const std::string kept = Bytes(at);
    for (const Planted& kind : kinds) {
      SCOPED_TRACE(std::string(file) + ": " + kind.what);
      fs::remove(at);
      kind.plant(at);
      std::string name;
      const int code = PlayToItsEnd(SaveSession(other.string(), 1, 1), name, "the save");
      EXPECT_EQ(code, 2);
      EXPECT_NE(Bytes(dir_ / (name + ".err"))
                    .find("cannot write '" + at.string() + "': " + kind.saveReason + "; nothing was written"),
                std::string::npos)
          << Bytes(dir_ / (name + ".err"));
      EXPECT_FALSE(fs::exists(other));
      EXPECT_EQ(Bytes(run / "kyhost.lock"), lock) << "no turn taken";
      const Played opened = Play("doc-open " + Doc() + "\n");
      EXPECT_EQ(opened.code, 2) << opened.out;
      EXPECT_NE(opened.err.find("cannot read " +
                                std::string(file == std::string("kyhost.db") ? "the database '" : "settings '") +
                                at.string() + "': " + kind.openReason),
                std::string::npos)
          << opened.err;
      fs::remove_all(at);
      std::ofstream(at, std::ios::binary) << kept;
    }
  }
  // The record, at a fifo, at a link to one that a process reads and at a link to /dev/null, under
  // a message box and a save: nothing waits, and nothing goes down the fifo. At a hard link or a
  // link to a user's file, or a dangling link: the user's file gained a line per box, or was made
  // where the link pointed; now the record is left as it is and named.
  const fs::path record = run / "machine" / "record.txt", fifo = dir_ / "fifo";
  const fs::path notes = dir_ / "notes.txt", made = dir_ / "made.txt";
  fs::create_directories(record.parent_path());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  for (const char* at : {"a fifo", "a link to a fifo a process reads", "a link to /dev/null", "a hard link",
                         "a link to a user's file", "a dangling link"}) {
    SCOPED_TRACE(at);
    const std::string kind = at;
    fs::remove(record);
    std::ofstream(notes, std::ios::binary) << "keep";
    if (kind == "a fifo")
      ASSERT_EQ(::mkfifo(record.c_str(), 0644), 0);
    else if (kind == "a hard link")
      fs::create_hard_link(notes, record);
    else if (kind == "a link to a user's file")
      fs::create_symlink(notes, record);
    else if (kind == "a dangling link")
      fs::create_symlink(made, record);
    else
      fs::create_symlink(kind == "a link to /dev/null" ? fs::path("/dev/null") : fifo, record);
    const int reader = kind == "a link to a fifo a process reads" ? ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    std::string name;
    const int code = PlayToItsEnd("load Cogwise\ncalc new spur-design\ncalc run\n" + SaveSession(other.string(), 1, 1),
                                  name, "the run");
    EXPECT_EQ(code, 0) << Bytes(dir_ / (name + ".err"));
    EXPECT_NE(Bytes(dir_ / (name + ".out")).find("box: \"Databese of materials of gears is not found\""),
              std::string::npos)
        << Bytes(dir_ / (name + ".out"));
    EXPECT_TRUE(fs::exists(other));
    fs::remove(other);
    EXPECT_EQ(Bytes(notes), "keep") << "the user's file as it was";
    EXPECT_FALSE(fs::exists(fs::symlink_status(made))) << "nothing made where the link points";
    if (kind == "a hard link" || kind == "a link to a user's file" || kind == "a dangling link") {
      EXPECT_NE(Bytes(dir_ / (name + ".err"))
                    .find("kywin: the machine's file '" + record.string() + "' is left as it is: it " +
                          (kind == "a hard link" ? "has 2 names (a hard link)" : "is a symbolic link")),
                std::string::npos)
          << Bytes(dir_ / (name + ".err"));
    }
    if (reader >= 0) {
      char byte = 0;
      EXPECT_LE(::read(reader, &byte, 1), 0) << "nothing written into the fifo";
      ::close(reader);
    }
  }
  // The machine's facts (machine/machine.txt), which the box reads, at a fifo: read as none, not
  // waited on, so the run plays and saves.
  fs::remove(record);
  ASSERT_EQ(::mkfifo((run / "machine" / "machine.txt").c_str(), 0644), 0);
  std::string name;
  EXPECT_EQ(PlayToItsEnd("load Cogwise\ncalc new spur-design\ncalc run\n" + SaveSession(other.string(), 1, 1), name,
                         "the run"),
            0)
      << Bytes(dir_ / (name + ".err"));
  EXPECT_TRUE(fs::exists(other));
}

// A save whose folder cannot be flushed at all after its rename (the folder may not be read, and
// the new file, made under the umask 777, may be neither read nor written) is saved all the same:
// doc-save answers success, and a note says what a power loss may still take.
TEST_F(SaveWhole, ASaveWhoseFolderCannotBeFlushedIsSavedWithANote) {
  const bool root = ::geteuid() == 0;
  ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
  if (const std::string reason = UnprivilegedCannotRun(dir_); !reason.empty())
    GTEST_SKIP() << reason;
  fs::create_directories(dir_ / "run");
  ASSERT_EQ(::chmod((dir_ / "run").c_str(), 0777), 0);
  ASSERT_EQ(::chmod((dir_ / "docs").c_str(), root ? 01733 : 01333), 0);
  const Played saved = PlayUnprivileged(SaveSession(Doc(), 1, 3), "777");
  EXPECT_EQ(saved.code, 0) << saved.err;
  EXPECT_NE(saved.out.find("note: '" + Doc() +
                           "' is saved, but its folder could not be flushed to the disk (Permission denied): a "
                           "power loss now may lose the save\nwrote " +
                           Doc() + "\n"),
            std::string::npos)
      << saved.out;
  EXPECT_EQ(saved.out.find("note: '" + (dir_ / "run").string()), std::string::npos) << "the run folder is flushed";
  ASSERT_EQ(::chmod((dir_ / "docs").c_str(), 0755), 0);
  EXPECT_EQ(Names(dir_ / "docs"), std::set<std::string>{"plant.kyd"});
}

// A run killed after its document's rename but before the run folder's files left no trace of
// the number it took: the next save, of another document, took it again, and two documents were
// "save 2" of one series (the first then opened beside the second's settings and database as one
// save). The lock keeps the last number handed out, written before the first rename: the next
// save takes the one after it.
TEST_F(SaveWhole, AKilledSavesNumberIsNeverTakenAgain) {
  ASSERT_EQ(Play(SaveSession(Doc(), 1, 1)).code, 0) << "save 1";
  const fs::path hold = dir_ / "hold";
  fs::create_directories(hold);
  const std::string p = (dir_ / "docs" / "p.kyd").string(), q = (dir_ / "docs" / "q.kyd").string();
  std::string name;
  const pid_t killed = Start(SaveSession(p, 2, 3), HeldAt("KYTEST_HOLD_AFTER_RENAME=/p.kyd", hold), name);
  ASSERT_GT(killed, 0);
  int code = -2;
  const bool held =
      Await([&] { return fs::exists(hold / "held") || Ended(killed, code); }) && fs::exists(hold / "held");
  ::kill(killed, SIGKILL);
  Finish(killed);
  ASSERT_TRUE(held) << Bytes(dir_ / (name + ".err"));
  const auto series = SaveMarkOf(Bytes(Doc())).first;
  EXPECT_EQ(SaveMarkOf(Bytes(p)), std::make_pair(series, 2u)) << "the killed save's document";
  EXPECT_EQ(SaveMarkOf(Bytes(dir_ / "run" / "kyhost.db")), std::make_pair(series, 1u)) << "the run folder's";
  const Played saved = Play(SaveSession(q, 3, 7));
  ASSERT_EQ(saved.code, 0) << saved.err;
  for (const fs::path& file : {fs::path(q), dir_ / "run" / "kyhost.settings", dir_ / "run" / "kyhost.db"})
    EXPECT_EQ(SaveMarkOf(Bytes(file)), std::make_pair(series, 3u)) << file;
  EXPECT_EQ(Bytes(dir_ / "run" / "kyhost.lock"), LockText(series, 3, dir_ / "run")) << "the lock keeps the last number";
  // Each opens with what it is: q as one save, p beside a run folder gone on since.
  for (const std::string& document : {q, p}) {
    const Played opened = Play("doc-open " + document + "\ndb-print A1\n");
    EXPECT_EQ(opened.code, 0) << opened.err;
    EXPECT_EQ(opened.out.find("note:"), std::string::npos) << opened.out;
    EXPECT_NE(opened.out.find("1 columns, 7 rows"), std::string::npos) << opened.out;
  }
}

// A lock file deleted while a run waited on it: once the holding run ended, the waiting run had
// its turn on the deleted file, which no later run can find, and saved while a run that made the
// lock anew could save too. The turn is taken again on the file at the name once the lock is held.
// Played in a known order: the holding run is held after its document's rename (its turn taken
// and judged), the waiting run waits on the lock, the lock is deleted, and the holding run goes
// on. The waiting run then saves only after making the lock anew at its name, and its files are
// the ones kept.
TEST_F(SaveWhole, ALockDeletedWhileARunWaitsOnItIsTakenAgainAtItsName) {
  ASSERT_EQ(Play(SaveSession(Doc(), 1, 1)).code, 0);
  const fs::path hold = dir_ / "hold", lock = dir_ / "run" / "kyhost.lock";
  fs::create_directories(hold);
  std::string holdingName, waitingName;
  const pid_t holding =
      Start(SaveSession(Doc(), 2, 3), HeldAt("KYTEST_HOLD_AFTER_RENAME=/plant.kyd", hold), holdingName);
  ASSERT_GT(holding, 0);
  int holdingCode = -2;
  const bool held =
      Await([&] { return fs::exists(hold / "held") || Ended(holding, holdingCode); }) && fs::exists(hold / "held");
  if (!held)
    std::ofstream(hold / "go") << "go";
  ASSERT_TRUE(held) << Bytes(dir_ / (holdingName + ".err"));
  const pid_t waiting = Start(SaveSession(Doc(), 3, 7), {}, waitingName);
  ASSERT_GT(waiting, 0);
  int waitingCode = -2;
  const bool waited = Await([&] { return Ended(waiting, waitingCode) || WaitsForALock(waiting); }) && waitingCode == -2;
  fs::remove(lock);
  std::ofstream(hold / "go") << "go";
  EXPECT_EQ(Finish(holding), 0) << Bytes(dir_ / (holdingName + ".err"));
  if (waitingCode == -2)
    waitingCode = Finish(waiting);
  EXPECT_EQ(waitingCode, 0) << Bytes(dir_ / (waitingName + ".err"));
  ASSERT_TRUE(waited) << "the second run waits for the first's turn";
  // The lock is back at its name, made by the waiting run, and keeps its number.
  ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(lock))) << "the waiting run took its turn on a file at the name";
  EXPECT_EQ(SaveMarkOf(Bytes(Doc())).second, 3u);
  EXPECT_EQ(Bytes(lock).substr(16, 12), " 0000000003 ");
  const Played opened = Play("doc-open " + Doc() + "\ndb-print A1\ndoc-print\n");
  EXPECT_EQ(opened.out.find("note:"), std::string::npos) << opened.out;
  EXPECT_NE(opened.out.find("pipe 3 "), std::string::npos) << "the waiting run's document: " << opened.out;
  EXPECT_NE(opened.out.find("1 columns, 7 rows"), std::string::npos) << "the waiting run's database: " << opened.out;
}

// doc-save onto a fifo opened it for writing inside the run folder's turn and waited there for a
// reader for ever, and every other save into the run folder with it; a path ending in '/' made the
// folder before "Is a directory" refused the save, and one through a missing folder and '..' made
// that folder. Each is refused now before the turn and before anything is made, by doc-save and
// excel save alike, and a save refused later (a full disk) removes the folders it made.
TEST_F(SaveWhole, ASavesTargetIsJudgedBeforeItsTurnAndARefusedSaveLeavesNothingMade) {
  ASSERT_EQ(Play(SaveSession(Doc(), 1, 1)).code, 0);
  const fs::path docs = dir_ / "docs";
  ASSERT_EQ(::mkfifo((docs / "fifo.kyd").c_str(), 0644), 0);
  // A reader on the fifo all along: a save that opened it would not wait for one but write into
  // it, which shows, so no run waits for ever, and none is judged by how long it took.
  const int reader = ::open((docs / "fifo.kyd").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const std::unique_ptr<const int, void (*)(const int*)> closing(&reader, [](const int* fd) { ::close(*fd); });
  const struct Case {
    std::string path, reason;
  } cases[] = {
      {(docs / "fifo.kyd").string(), "it is no regular file (a fifo); a save writes a regular file"},
      {(docs / "new.kyd").string() + "/", "a file path is needed, and it ends in '/' (a folder)"},
      {(docs / "nothere" / ".." / "x.kyd").string(),
       "its folder '" + (docs / "nothere").string() + "' is missing, and '..' leaves it again"},
      {"/dev/null", "it is no regular file (a character device); a save writes a regular file"},
  };
  const std::set<std::string> names = Names(docs), run = Names(dir_ / "run");
  const std::string lock = Bytes(dir_ / "run" / "kyhost.lock");
  for (const Case& c : cases) {
    for (const bool workbook : {false, true}) {
      SCOPED_TRACE(c.path + (workbook ? ", excel save" : ", doc-save"));
      std::string name;
      const pid_t saving = Start(workbook ? SpecificationSession("D-1", "spc export 1\nexcel save " + c.path + "\n")
                                          : SaveSession(c.path, 1, 1),
                                 {}, name);
      ASSERT_GT(saving, 0);
      EXPECT_EQ(Finish(saving), 2);
      char byte = 0;
      EXPECT_EQ(::read(reader, &byte, 1), 0) << "nothing written into the fifo";
      EXPECT_NE(
          Bytes(dir_ / (name + ".err")).find("cannot write '" + c.path + "': " + c.reason + "; nothing was written"),
          std::string::npos)
          << Bytes(dir_ / (name + ".err"));
      EXPECT_EQ(Names(docs), names);
      EXPECT_EQ(Names(dir_ / "run"), workbook ? Names(dir_ / "run") : run);
      EXPECT_EQ(Bytes(dir_ / "run" / "kyhost.lock"), lock) << "no turn taken";
    }
  }
  // A save refused by a full disk after its folders were made takes them away again.
  const std::string deep = (docs / "new" / "deeper" / "plant.kyd").string();
  const Played full = Play(SaveSession(deep, 100, 3), kLimit);
  EXPECT_EQ(full.code, 2);
  EXPECT_NE(full.err.find("File too large"), std::string::npos) << full.err;
  EXPECT_EQ(Names(docs), names);
  const Played fits = Play(SaveSession(deep, 1, 3));
  EXPECT_EQ(fits.code, 0) << fits.err;
  EXPECT_NE(fits.out.find("wrote " + deep + "\n"), std::string::npos) << fits.out;
}

} // namespace
