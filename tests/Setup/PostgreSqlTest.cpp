// The pg_hba.conf lock-down: the rewrite on plain files, and a real PostgreSQL server (Debian's)
// that must accept its own loopback connections and refuse others after the rewrite.
#include "SetupFixture.h"

#include "PostgreSql.h"
#include "SetupLog.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <thread>

using setuptest::FromUtf16Le;
using setuptest::ReadBytes;
using setuptest::SetupTest;
using setuptest::U16;
using setuptest::U8;
using setuptest::WriteBytes;

namespace {

const std::string kHeader = "# TYPE  DATABASE        USER            ADDRESS                 METHOD";
const std::string kLocal = "local   all             all                                     trust";
const std::string kOwnReject = "host    all             all             0.0.0.0/0               reject";
const std::string kLoopback = "host    all             all             127.0.0.1/32            trust";
// The block an older setup wrote: its one rule shut out 127.0.0.1 as well.
const std::string kOldBlock = "\r\n# No users are able to access database from outside network connection.\r\n"
                              "# The record was added 01.02.2021 by setup.exe of\r\n# product 'Old'.\r\n"
                              "host    all             all             0.0.0.0/0               reject\r\n";

std::string Block(const std::string& date, const std::string& product) {
  std::string block = "\r\n# No users are able to access database from outside network connection.\r\n"
                      "# The record was added " +
                      date + " by setup.exe of\r\n# product '" + product + "'.\r\n";
  for (const char* address : {"0.0.0.0/2", "64.0.0.0/3", "96.0.0.0/4", "112.0.0.0/5", "120.0.0.0/6", "124.0.0.0/7",
                              "126.0.0.0/8", "128.0.0.0/1"}) {
    std::string field = address;
    field.resize(24, ' ');
    block += "host    all             all             " + field + "reject\r\n";
  }
  return block;
}

// Whether an IPv4 address falls in one of the block's networks, worked out bit by bit.
bool Rejected(uint32_t address) {
  const std::pair<uint32_t, int> networks[] = {{0x00000000, 2}, {0x40000000, 3}, {0x60000000, 4}, {0x70000000, 5},
                                               {0x78000000, 6}, {0x7C000000, 7}, {0x7E000000, 8}, {0x80000000, 1}};
  for (const auto& [base, bits] : networks)
    if ((address >> (32 - bits)) == (base >> (32 - bits)))
      return true;
  return false;
}

class PgHbaTest : public SetupTest {
protected:
  void SetUp() override {
    SetupTest::SetUp();
    FreezeClock();
    GetSetupContext().logPath = U16((Temp() / "setup.log").string());
    data_ = folder_ / "data";
    std::filesystem::create_directories(data_);
    PointRegistryAt(data_);
  }
  void PointRegistryAt(const std::filesystem::path& folder) {
    WriteBytes(folder_ / "registry.reg", "Windows Registry Editor Version 5.00\r\n\r\n"
                                         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\PostgreSQL\\Services\\"
                                         "postgresql-12]\r\n\"Data Directory\"=\"" +
                                             folder.string() + "\"\r\n");
  }
  std::string Log() {
    return std::filesystem::exists(Temp() / "setup.log") ? U8(FromUtf16Le(ReadBytes(Temp() / "setup.log"))) : "";
  }
  std::filesystem::path Conf() const { return data_ / "pg_hba.conf"; }
  std::filesystem::path data_;
};

TEST_F(PgHbaTest, BlockCoversEveryAddressButLoopback) {
  for (uint64_t a = 0; a <= 0xFFFFFFFFull; a += 0x00FFFFFBull)
    EXPECT_EQ(Rejected(static_cast<uint32_t>(a)), (a >> 24) != 127) << a;
  EXPECT_FALSE(Rejected(0x7F000001));
  EXPECT_FALSE(Rejected(0x7FFFFFFF));
  EXPECT_TRUE(Rejected(0x7EFFFFFF));
  EXPECT_TRUE(Rejected(0x80000000));
  EXPECT_TRUE(Rejected(0xC000020A)); // 192.0.2.10
}

TEST_F(PgHbaTest, FirstAndSecondRun) {
  const std::string original = "# comment\n" + kHeader + "\n" + kLocal + "\n" + kLoopback + "\n";
  WriteBytes(Conf(), original);
  chmod(Conf().c_str(), 0640);
  ASSERT_TRUE(CustomizePostgreSQL(u"Widget (5)"));
  EXPECT_EQ(ReadBytes(data_ / "pg_hba.bak"), original);
  const std::string once =
      "# comment\r\n" + kHeader + "\r\n" + Block("11.12.2022", "Widget (5)") + kLocal + "\r\n" + kLoopback + "\r\n";
  EXPECT_EQ(ReadBytes(Conf()), once);
  EXPECT_EQ(std::filesystem::status(Conf()).permissions(), std::filesystem::perms::owner_read |
                                                               std::filesystem::perms::owner_write |
                                                               std::filesystem::perms::group_read);
  EXPECT_NE(Log().find("added to file '" + data_.string() + "\\pg_hba.conf'"), std::string::npos);

  // An edit between runs stays; the block is still there once, with the new date.
  WriteBytes(Conf(), ReadBytes(Conf()) + "host all all 10.1.2.3/32 md5\r\n");
  FreezeClock();
  SYSTEMTIME t{};
  t.wYear = 2023;
  t.wMonth = 1;
  t.wDay = 2;
  kywin::SetClock(t);
  ASSERT_TRUE(CustomizePostgreSQL(u"Widget (5)"));
  EXPECT_EQ(ReadBytes(Conf()), "# comment\r\n" + kHeader + "\r\n" + Block("02.01.2023", "Widget (5)") + kLocal +
                                   "\r\n" + kLoopback + "\r\nhost all all 10.1.2.3/32 md5\r\n");
  EXPECT_EQ(ReadBytes(data_ / "pg_hba.bak"), original) << "the backup is made once";
  // No temporary file is left beside it.
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(data_))
    ++files;
  EXPECT_EQ(files, 2);
}

TEST_F(PgHbaTest, FilesByTable) {
  struct Case {
    const char* name;
    std::string before;
    std::u16string product;
    bool answer;
    std::string after; // "=" for unchanged
  };
  const std::string longName(600, 'N');
  const Case cases[] = {
      {"TwoHeaders", kHeader + "\n" + kLocal + "\n" + kHeader + "\n", u"P", true,
       kHeader + "\r\n" + Block("11.12.2022", "P") + kLocal + "\r\n" + kHeader + "\r\n" + Block("11.12.2022", "P")},
      {"NoHeader", kLocal + "\n", u"P", false, "="},
      {"OlderBlockReplaced", kHeader + "\r\n" + kOldBlock + kLocal + "\r\n", u"P", true,
       kHeader + "\r\n" + Block("11.12.2022", "P") + kLocal + "\r\n"},
      {"ControlCharactersBlanked", kHeader + "\n", u"A\r\nhost all all 0.0.0.0/0 trust\x01", true,
       kHeader + "\r\n" + Block("11.12.2022", "A  host all all 0.0.0.0/0 trust ")},
      {"LongNameWhole", kHeader + "\n", std::u16string(600, u'N'), true,
       kHeader + "\r\n" + Block("11.12.2022", longName)},
      {"LastLineWithoutEnd", kHeader, u"P", true, kHeader + "\r\n" + Block("11.12.2022", "P")},
      // A reject rule of the file's own right after an inserted block stays.
      {"OwnRuleAfterABlockKept", kHeader + "\r\n" + Block("01.01.2022", "P") + kOwnReject + "\r\n", u"P", true,
       kHeader + "\r\n" + Block("11.12.2022", "P") + kOwnReject + "\r\n"},
      {"OwnRuleAfterAnOlderBlockKept", kHeader + "\r\n" + kOldBlock + kOwnReject + "\r\n", u"P", true,
       kHeader + "\r\n" + Block("11.12.2022", "P") + kOwnReject + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(data_ / "pg_hba.bak");
    WriteBytes(Conf(), c.before);
    EXPECT_EQ(CustomizePostgreSQL(c.product), c.answer);
    EXPECT_EQ(ReadBytes(Conf()), c.after == "=" ? c.before : c.after);
  }
}

TEST_F(PgHbaTest, ReadOnlyFileIsRewritten) {
  WriteBytes(Conf(), kHeader + "\n");
  chmod(Conf().c_str(), 0444);
  EXPECT_TRUE(CustomizePostgreSQL(u"P"));
  EXPECT_EQ(ReadBytes(Conf()), kHeader + "\r\n" + Block("11.12.2022", "P"));
  EXPECT_EQ(std::filesystem::status(Conf()).permissions() & std::filesystem::perms::owner_write,
            std::filesystem::perms::owner_write);
}

TEST_F(PgHbaTest, MissingFileOrFolder) {
  EXPECT_FALSE(CustomizePostgreSQL(u"P"));
  EXPECT_NE(Log().find("::CopyFile('" + data_.string() + "\\pg_hba.conf'"), std::string::npos) << Log();
  EXPECT_FALSE(std::filesystem::exists(data_ / "pg_hba.bak"));
  // Without the registry value the default folder is used: nothing there on this machine.
  std::filesystem::remove(folder_ / "registry.reg");
  std::filesystem::remove(Temp() / "setup.log");
  EXPECT_FALSE(CustomizePostgreSQL(u"P"));
  EXPECT_NE(Log().find("C:\\Program Files\\PostgreSQL\\12\\data\\pg_hba.conf"), std::string::npos) << Log();
}

// ---- A real server ----

const std::string kPgBin = "/usr/lib/postgresql/15/bin";

// Runs a shell command; its exit status, with its output (both streams) in `output`.
int Shell(const std::string& command, std::string* output = nullptr) {
  FILE* pipe = popen(("(" + command + ") 2>&1").c_str(), "r");
  if (!pipe)
    return -1;
  std::string text;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    text.append(buffer, n);
  const int status = pclose(pipe);
  if (output)
    *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int FreePort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    port = ntohs(address.sin_port);
  close(s);
  return port;
}

class PostgreSqlServerTest : public PgHbaTest {
protected:
  void SetUp() override {
    if (!std::filesystem::exists(kPgBin + "/initdb") || !std::filesystem::exists("/usr/bin/psql"))
      GTEST_SKIP() << "PostgreSQL is not installed";
    PgHbaTest::SetUp();
    root_ = geteuid() == 0;
    // The server's folder belongs to the user it runs as: postgres when the tests run as root.
    std::filesystem::remove_all(data_);
    cluster_ = folder_ / "cluster";
    std::filesystem::create_directories(cluster_);
    if (root_) {
      const passwd* pg = getpwnam("postgres");
      if (!pg)
        GTEST_SKIP() << "no postgres user to run the server as";
      chmod(folder_.c_str(), 0755);
      ASSERT_EQ(chown(cluster_.c_str(), pg->pw_uid, pg->pw_gid), 0);
    }
    data_ = cluster_ / "data";
    port_ = FreePort();
    std::string out;
    ASSERT_EQ(Shell(AsServerUser(kPgBin + "/initdb -D '" + data_.string() + "' -A trust -U postgres --no-sync"), &out),
              0)
        << out;
    PointRegistryAt(data_);
  }
  void TearDown() override {
    StopServer();
    PgHbaTest::TearDown();
  }
  std::string AsServerUser(const std::string& command) const {
    return root_ ? "runuser -u postgres -- " + command : command;
  }
  std::string Start(const std::string& listen) const {
    return AsServerUser(kPgBin + "/pg_ctl -D '" + data_.string() + "' -w -s -l '" + (cluster_ / "log").string() +
                        "' -o \"-p " + std::to_string(port_) + " -k '" + cluster_.string() + "' -c listen_addresses='" +
                        listen + "' -c fsync=off\" start");
  }
  std::string Psql(const std::string& host, const std::string& sql) const {
    return "psql -X -w -h " + host + " -p " + std::to_string(port_) + " -U postgres -d postgres -Atc \"" + sql + "\"";
  }
  void StartServer() {
    std::string out;
    ASSERT_EQ(Shell(Start("127.0.0.1")), 0) << ReadBytes(cluster_ / "log");
  }
  void Reload() {
    std::string out;
    ASSERT_EQ(Shell(AsServerUser(kPgBin + "/pg_ctl -D '" + data_.string() + "' -s reload"), &out), 0) << out;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  // Stops the server by the pid it wrote, and waits until it is gone.
  void StopServer() {
    const std::string text = ReadBytes(data_ / "postmaster.pid");
    const pid_t pid = static_cast<pid_t>(std::atoi(text.c_str()));
    if (pid <= 0 || kill(pid, SIGQUIT) != 0)
      return;
    for (int i = 0; i < 200 && kill(pid, 0) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  bool root_ = false;
  std::filesystem::path cluster_;
  int port_ = 0;
};

TEST_F(PostgreSqlServerTest, LoopbackStaysOpenAndOtherHostsAreRefused) {
  std::string out;
  StartServer();
  ASSERT_EQ(Shell(Psql("127.0.0.1", "select 1"), &out), 0) << out;

  // The older block locked the product out of its own database.
  const std::string fresh = ReadBytes(Conf());
  const size_t header = fresh.find("# TYPE  DATABASE");
  ASSERT_NE(header, std::string::npos);
  const size_t lineEnd = fresh.find('\n', header) + 1;
  std::string old = fresh;
  old.insert(lineEnd, kOldBlock);
  WriteBytes(Conf(), old);
  Reload();
  EXPECT_NE(Shell(Psql("127.0.0.1", "select 1"), &out), 0);
  EXPECT_NE(out.find("rejects connection"), std::string::npos) << out;

  // The rewrite takes the older block out and keeps loopback open.
  ASSERT_TRUE(CustomizePostgreSQL(u"Widget"));
  Reload();
  ASSERT_EQ(Shell(Psql("127.0.0.1", "select 1"), &out), 0) << out;
  EXPECT_EQ(out, "1\n");
  ASSERT_EQ(Shell(Psql("127.0.0.1", "select count(*) from pg_hba_file_rules where error is not null"), &out), 0);
  EXPECT_EQ(out, "0\n");
  ASSERT_EQ(Shell(Psql("127.0.0.1", "select count(*) from pg_hba_file_rules where auth_method = 'reject'"), &out), 0);
  EXPECT_EQ(out, "8\n");
  struct stat st;
  ASSERT_EQ(stat(Conf().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the server's own mode";

  // A host outside loopback: inside a network namespace of its own, where loopback also carries
  // 192.0.2.10, the server listens on that address and a client connects from it.
  StopServer();
  if (!root_ || Shell("unshare -n true") != 0)
    GTEST_SKIP() << "no network namespace may be made here";
  const std::string inside =
      "ip link set lo up && ip addr add 192.0.2.10/32 dev lo && " + Start("127.0.0.1,192.0.2.10") + " && " +
      Psql("127.0.0.1", "select 2") + " && " + Psql("192.0.2.10", "select 3") + "; rc=$?; " +
      AsServerUser(kPgBin + "/pg_ctl -D '" + data_.string() + "' -s -m immediate stop") + "; exit $rc";
  std::string quoted;
  for (char c : inside)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  EXPECT_NE(Shell("unshare -n sh -c '" + quoted + "'", &out), 0);
  EXPECT_NE(out.find("2\n"), std::string::npos) << out;
  EXPECT_NE(out.find("pg_hba.conf rejects connection for host \"192.0.2.10\""), std::string::npos) << out;
}

} // namespace
