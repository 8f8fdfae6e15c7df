// The pg_hba.conf lock-down: the rewrite on plain files, and a real PostgreSQL server (Debian's)
// that must accept its own loopback connections and refuse others after the rewrite.
#include "SetupFixture.h"

#include "PostgreSql.h"
#include "SetupLog.h"

#include "FileSizeLimit.h"
#include "ShellQuoted.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <set>
#include <cstdio>
#include <cstring>
#include <vector>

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

// Every IPv6 network but ::1, as glibc writes them (all hexadecimal: glibc writes ::a.b.c.d for
// the first 96 bits zero, a form RFC 5952 keeps for mapped addresses): ::/128, then for each bit
// from the last but one to the first, the network of the addresses that have it as their first
// set bit.
std::vector<std::string> Ipv6Networks() {
  std::vector<std::string> networks = {"::/128"};
  for (int bit = 126; bit >= 0; --bit) {
    in6_addr address{};
    address.s6_addr[bit / 8] = static_cast<uint8_t>(0x80u >> (bit % 8));
    char text[INET6_ADDRSTRLEN];
    inet_ntop(AF_INET6, &address, text, sizeof text);
    if (bit >= 96) {
      const unsigned high = address.s6_addr[12] << 8 | address.s6_addr[13];
      const unsigned low = address.s6_addr[14] << 8 | address.s6_addr[15];
      std::snprintf(text, sizeof text, high ? "::%x:%x" : "::%x", high ? high : low, low);
    }
    networks.push_back(std::string(text) + "/" + std::to_string(bit + 1));
  }
  return networks;
}

std::string Block(const std::string& date, const std::string& product, const std::string& eol = "\r\n") {
  std::string block = eol + "# No users are able to access database from outside network connection." + eol +
                      "# The record was added " + date + " by setup.exe of" + eol + "# product '" + product + "'." +
                      eol;
  std::vector<std::string> addresses = {"0.0.0.0/2",   "64.0.0.0/3",  "96.0.0.0/4",  "112.0.0.0/5",
                                        "120.0.0.0/6", "124.0.0.0/7", "126.0.0.0/8", "128.0.0.0/1"};
  for (const std::string& network : Ipv6Networks())
    addresses.push_back(network);
  for (std::string field : addresses) {
    field.resize(24, ' ');
    block += "host    all             all             " + field + "reject" + eol;
  }
  return block;
}

// The block of the setup before this one: IPv4 only.
std::string Ipv4Block(const std::string& date, const std::string& product) {
  const std::string block = Block(date, product);
  return block.substr(0, block.find("host    all             all             ::/128"));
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

// The IPv6 rules of a rewritten file, read back as networks: they do not overlap, none holds ::1,
// and their sizes add up to every address but one, so together they are everything but ::1.
TEST_F(PgHbaTest, BlockCoversEveryIpv6AddressButLoopback) {
  int headers = 0;
  const std::string text = RewritePgHba(kHeader + "\n", "11.12.2022", "P", headers);
  using U128 = unsigned __int128;
  std::vector<std::pair<U128, int>> networks;
  size_t at = 0;
  for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    char address[64] = {};
    int bits = 0;
    char method[16] = {};
    if (std::sscanf(text.substr(at, end - at).c_str(), "host all all %63[0-9a-f:]/%d %15s", address, &bits, method) !=
        3)
      continue;
    in6_addr parsed{};
    ASSERT_EQ(inet_pton(AF_INET6, address, &parsed), 1) << address;
    EXPECT_STREQ(method, "reject");
    U128 value = 0;
    for (uint8_t byte : parsed.s6_addr)
      value = value << 8 | byte;
    ASSERT_TRUE(bits >= 1 && bits <= 128) << address;
    EXPECT_EQ(bits == 128 ? U128(0) : value << bits, U128(0)) << address << " has host bits set";
    networks.emplace_back(value, bits);
  }
  ASSERT_EQ(networks.size(), 128u);
  const auto contains = [](const std::pair<U128, int>& network, U128 address) {
    const int shift = 128 - network.second;
    return shift == 128 || (address >> shift) == (network.first >> shift);
  };
  U128 covered = 0;
  for (size_t i = 0; i < networks.size(); ++i) {
    EXPECT_FALSE(contains(networks[i], 1)) << i;
    for (size_t j = 0; j < networks.size(); ++j)
      if (i != j) {
        EXPECT_FALSE(contains(networks[i], networks[j].first)) << i << " overlaps " << j;
      }
    covered += U128(1) << (128 - networks[i].second) % 128; // no network is /0
  }
  EXPECT_TRUE(covered == ~U128(0)) << "every address but ::1";
}

TEST_F(PgHbaTest, FirstAndSecondRun) {
  const std::string original = "# comment\n" + kHeader + "\n" + kLocal + "\n" + kLoopback + "\n";
  WriteBytes(Conf(), original);
  chmod(Conf().c_str(), 0640);
  ASSERT_TRUE(CustomizePostgreSQL(u"Widget (5)"));
  EXPECT_EQ(ReadBytes(data_ / "pg_hba.bak"), original);
  const std::string once =
      "# comment\n" + kHeader + "\n" + Block("11.12.2022", "Widget (5)", "\n") + kLocal + "\n" + kLoopback + "\n";
  EXPECT_EQ(ReadBytes(Conf()), once);
  EXPECT_EQ(std::filesystem::status(Conf()).permissions(), std::filesystem::perms::owner_read |
                                                               std::filesystem::perms::owner_write |
                                                               std::filesystem::perms::group_read);
  EXPECT_NE(Log().find("added to file '" + data_.string() + "\\pg_hba.conf'"), std::string::npos);

  // An edit between runs stays; the block is still there once, with the new date.
  WriteBytes(Conf(), ReadBytes(Conf()) + "host all all 10.1.2.3/32 md5\n");
  FreezeClock();
  SYSTEMTIME t{};
  t.wYear = 2023;
  t.wMonth = 1;
  t.wDay = 2;
  kywin::SetClock(t);
  ASSERT_TRUE(CustomizePostgreSQL(u"Widget (5)"));
  EXPECT_EQ(ReadBytes(Conf()), "# comment\n" + kHeader + "\n" + Block("02.01.2023", "Widget (5)", "\n") + kLocal +
                                   "\n" + kLoopback + "\nhost all all 10.1.2.3/32 md5\n");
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
       kHeader + "\n" + Block("11.12.2022", "P", "\n") + kLocal + "\n" + kHeader + "\n" +
           Block("11.12.2022", "P", "\n")},
      {"NoHeader", kLocal + "\n", u"P", false, "="},
      {"OlderBlockReplaced", kHeader + "\r\n" + kOldBlock + kLocal + "\r\n", u"P", true,
       kHeader + "\r\n" + Block("11.12.2022", "P") + kLocal + "\r\n"},
      {"ControlCharactersBlanked", kHeader + "\r\n", u"A\r\nhost all all 0.0.0.0/0 trust\x01", true,
       kHeader + "\r\n" + Block("11.12.2022", "A  host all all 0.0.0.0/0 trust ")},
      {"LongNameWhole", kHeader + "\n", std::u16string(600, u'N'), true,
       kHeader + "\n" + Block("11.12.2022", longName, "\n")},
      {"LastLineWithoutEnd", kHeader, u"P", true, kHeader + "\r\n" + Block("11.12.2022", "P")},
      // A reject rule of the file's own right after an inserted block stays.
      {"OwnRuleAfterABlockKept", kHeader + "\r\n" + Block("01.01.2022", "P") + kOwnReject + "\r\n", u"P", true,
       kHeader + "\r\n" + Block("11.12.2022", "P") + kOwnReject + "\r\n"},
      {"OwnRuleAfterAnOlderBlockKept", kHeader + "\r\n" + kOldBlock + kOwnReject + "\r\n", u"P", true,
       kHeader + "\r\n" + Block("11.12.2022", "P") + kOwnReject + "\r\n"},
      {"Ipv4OnlyBlockReplaced", kHeader + "\r\n" + Ipv4Block("01.01.2022", "P") + kOwnReject + "\r\n", u"P", true,
       kHeader + "\r\n" + Block("11.12.2022", "P") + kOwnReject + "\r\n"},
      // The first line's end decides: an older setup wrote CR LF after every line.
      {"MixedEndsFollowTheFirst", kHeader + "\r\n" + kLocal + "\n", u"P", true,
       kHeader + "\r\n" + Block("11.12.2022", "P") + kLocal + "\r\n"},
      {"LfBlockOfAnEarlierRunReplaced", kHeader + "\n" + Block("01.01.2022", "Q", "\n") + kLocal + "\n", u"P", true,
       kHeader + "\n" + Block("11.12.2022", "P", "\n") + kLocal + "\n"},
      // The server reads CRs before a line end as blanks; they go, so a second run reads the same.
      {"TrailingCarriageReturnsDropped", kHeader + "\n" + kLocal + "\r\r\n", u"P", true,
       kHeader + "\n" + Block("11.12.2022", "P", "\n") + kLocal + "\n"},
      // A block cut short is no block of ours: it stays, and a whole one comes before it.
      {"TruncatedBlockKept", kHeader + "\n" + Block("01.01.2022", "Q", "\n").substr(0, 400), u"P", true,
       kHeader + "\n" + Block("11.12.2022", "P", "\n") + Block("01.01.2022", "Q", "\n").substr(0, 400) + "\n"},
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
  EXPECT_EQ(ReadBytes(Conf()), kHeader + "\n" + Block("11.12.2022", "P", "\n"));
  EXPECT_EQ(std::filesystem::status(Conf()).permissions() & std::filesystem::perms::owner_write,
            std::filesystem::perms::owner_write);
}

// The file is written beside and put in its place (left so, as it already writes whole): a full
// disk fails the rewrite and leaves the file as it was, the backup whole, no temporary file.
TEST_F(PgHbaTest, AFullDiskLeavesTheFileAsItWas) {
  const std::string original = kHeader + "\n" + kLocal + "\n";
  WriteBytes(Conf(), original);
  kywin::SetDiskSpace(original.size() + 10); // the backup's copy takes its room on the disk as well
  EXPECT_FALSE(CustomizePostgreSQL(u"P"));
  kywin::SetDiskSpace(std::nullopt);
  EXPECT_EQ(ReadBytes(Conf()), original);
  EXPECT_EQ(ReadBytes(data_ / "pg_hba.bak"), original);
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(data_))
    names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"pg_hba.bak", "pg_hba.conf"}));
}

// The read-only attribute was cleared before the file was replaced and stayed cleared when the
// replace failed: 0440 became 0640. A failure now leaves the file as it was, read-only included,
// whether the new file could not be written (a full disk) or could not take the file's place
// (its group cannot be kept: setup runs as the file's owner, who is no member of the group; root
// ignores that, so the setup runs as nobody then).
TEST_F(PgHbaTest, AReadOnlyFileThatCannotBeReplacedStaysReadOnly) {
  const std::string original = kHeader + "\n" + kLocal + "\n";
  const auto names = [&] {
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(data_))
      found.insert(entry.path().filename().string());
    return found;
  };
  const auto mode = [&] {
    struct stat st {};
    return stat(Conf().c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
  };
  {
    SCOPED_TRACE("a full disk");
    WriteBytes(Conf(), original);
    ASSERT_EQ(chmod(Conf().c_str(), 0440), 0);
    kywin::SetDiskSpace(original.size() + 10); // the backup fits, the rewritten file does not
    EXPECT_FALSE(CustomizePostgreSQL(u"P"));
    kywin::SetDiskSpace(std::nullopt);
    EXPECT_EQ(ReadBytes(Conf()), original);
    EXPECT_EQ(mode(), 0440u);
    EXPECT_EQ(names(), (std::set<std::string>{"pg_hba.bak", "pg_hba.conf"}));
  }
  if (geteuid() != 0)
    GTEST_SKIP() << "a file of a group its owner is no member of needs root to make";
  SCOPED_TRACE("a group that cannot be kept");
  std::filesystem::remove(data_ / "pg_hba.bak");
  ASSERT_EQ(chmod(data_.c_str(), 0777), 0);
  ASSERT_EQ(chmod(Conf().c_str(), 0440), 0);
  ASSERT_EQ(chown(Conf().c_str(), 65534, 0), 0);
  const int code = kytest::RunUnprivileged([] { return CustomizePostgreSQL(u"P") ? 1 : 0; });
  if (code == 121)
    GTEST_SKIP() << "cannot run as the unprivileged user 65534 here";
  EXPECT_EQ(code, 0) << "the replace fails";
  EXPECT_EQ(ReadBytes(Conf()), original);
  EXPECT_EQ(mode(), 0440u);
  EXPECT_EQ(names(), (std::set<std::string>{"pg_hba.bak", "pg_hba.conf"})) << "no temporary file left";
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
    if (root_) {
      const passwd* pg = getpwnam("postgres");
      if (!pg)
        GTEST_SKIP() << "no postgres user to run the server as";
      chmod(folder_.c_str(), 0755);
      // Below a TMPDIR that only its owner may enter (as mktemp -d makes one) the server's user
      // reaches nothing: its folder is then one of its own in the machine's temporary folder,
      // removed with the test.
      if (Shell(AsServerUser("test -x " + kytest::ShellQuoted(folder_.string()))) != 0) {
        std::string name = "/tmp/kysetup-cluster-XXXXXX";
        ASSERT_NE(mkdtemp(name.data()), nullptr) << std::strerror(errno);
        cluster_ = name;
        apart_ = true;
      }
      std::filesystem::create_directories(cluster_);
      ASSERT_EQ(chown(cluster_.c_str(), pg->pw_uid, pg->pw_gid), 0);
      if (Shell(AsServerUser("test -w " + kytest::ShellQuoted(cluster_.string()))) != 0)
        GTEST_SKIP() << "the server's user (postgres) can write neither below " << folder_ << " nor in "
                     << cluster_.parent_path();
    }
    std::filesystem::create_directories(cluster_);
    data_ = cluster_ / "data";
    port_ = FreePort();
    std::string out;
    // The methods a Debian cluster gets, and a password for the TCP connections.
    WriteBytes(cluster_ / "password", "secret\n");
    if (root_) {
      ASSERT_EQ(chown((cluster_ / "password").c_str(), getpwnam("postgres")->pw_uid, 0), 0);
    }
    ASSERT_EQ(Shell(AsServerUser(kPgBin + "/initdb -D " + kytest::ShellQuoted(data_.string()) +
                                 " --auth-local=peer --auth-host=scram-sha-256 -U postgres --pwfile=" +
                                 kytest::ShellQuoted((cluster_ / "password").string()) + " --no-sync"),
                    &out),
              0)
        << out;
    PointRegistryAt(data_);
  }
  void TearDown() override {
    StopServer();
    if (apart_) {
      std::error_code ignored;
      std::filesystem::remove_all(cluster_, ignored);
    }
    PgHbaTest::TearDown();
  }
  std::string AsServerUser(const std::string& command) const {
    return root_ ? "runuser -u postgres -- " + command : command;
  }
  std::string Start(const std::string& listen) const {
    return AsServerUser(kPgBin + "/pg_ctl -D " + kytest::ShellQuoted(data_.string()) + " -w -s -l " +
                        kytest::ShellQuoted((cluster_ / "log").string()) + " -o \"-p " + std::to_string(port_) +
                        " -k '" + SocketName() + "' -c listen_addresses='" + listen +
                        "' -c fsync=off -c lc_messages=C\" start");
  }
  // The server's socket in the abstract namespace: a socket path may not pass 107 bytes, which a
  // folder below a long TMPDIR does, and the namespace leaves no file behind.
  std::string SocketName() const { return "@kysetup-" + std::to_string(::getpid()) + "-" + std::to_string(port_); }
  std::string Psql(const std::string& host, const std::string& sql) const {
    return "PGPASSWORD=secret psql -X -w -h " + host + " -p " + std::to_string(port_) +
           " -U postgres -d postgres -Atc \"" + sql + "\"";
  }
  void StartServer(const std::string& listen = "127.0.0.1") {
    ASSERT_EQ(Shell(Start(listen)), 0) << ReadBytes(cluster_ / "log");
  }
  // The file a Debian cluster starts with: initdb's, with the superuser's socket login put before
  // the column header as pg_createcluster does.
  std::string DebianDefault() const {
    std::string text = ReadBytes(Conf());
    const size_t header = text.find("# TYPE  DATABASE");
    if (header == std::string::npos)
      return {};
    text.insert(header, "\n# DO NOT DISABLE!\n"
                        "# If you change this first entry you will need to make sure that the\n"
                        "# database superuser can access the database using some other method.\n"
                        "# Noninteractive access to all databases is required during automatic\n"
                        "# maintenance (custom daily cronjobs, replication, and similar tasks).\n#\n"
                        "# Database administrative login by Unix domain socket\n"
                        "local   all             postgres                                peer\n\n");
    return text;
  }
  // The server reads its files again. Its log says so before it reads pg_hba.conf, in the one
  // process that takes connections, so every connection after that line meets the new rules;
  // the test waits for the line, however long the server takes to come to it.
  void Reload() {
    const size_t before = Reloads();
    std::string out;
    ASSERT_EQ(Shell(AsServerUser(kPgBin + "/pg_ctl -D " + kytest::ShellQuoted(data_.string()) + " -s reload"), &out), 0)
        << out;
    const int server = ServerHandle();
    ASSERT_GE(server, 0) << "no server runs";
    while (Reloads() == before && !Ended(server, 10)) {
    }
    ::close(server);
    ASSERT_GT(Reloads(), before) << "the server ended: " << ReadBytes(cluster_ / "log");
  }
  size_t Reloads() const {
    const std::string log = ReadBytes(cluster_ / "log"),
                      line = "LOG:  received SIGHUP, reloading configuration files\n";
    size_t count = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
      ++count;
    return count;
  }
  // A handle on the server by the pid it wrote (-1 when none runs); it tells when the server is
  // gone, as a signal sent through it never reaches another process that took the pid since.
  int ServerHandle() const {
    const pid_t pid = static_cast<pid_t>(std::atoi(ReadBytes(data_ / "postmaster.pid").c_str()));
    return pid > 0 ? static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)) : -1;
  }
  // Whether the server has ended, waited for up to the milliseconds given (-1: until it has).
  static bool Ended(int server, int milliseconds) {
    pollfd gone{server, POLLIN, 0};
    int ready;
    while ((ready = ::poll(&gone, 1, milliseconds)) < 0 && errno == EINTR) {
    }
    return ready != 0;
  }
  // Stops the server at once, and waits until it is gone.
  void StopServer() {
    const int server = ServerHandle();
    if (server < 0)
      return;
    if (::syscall(SYS_pidfd_send_signal, server, SIGQUIT, nullptr, 0) == 0)
      Ended(server, -1);
    ::close(server);
  }
  bool root_ = false;
  bool apart_ = false; // the cluster lies outside the test's folder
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
  EXPECT_EQ(out, "136\n");
  struct stat st;
  ASSERT_EQ(stat(Conf().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the server's own mode";
  EXPECT_EQ(st.st_uid, root_ ? getpwnam("postgres")->pw_uid : geteuid());

  // A host outside loopback: inside a network namespace of its own, where loopback also carries
  // 192.0.2.10, the server listens on that address and a client connects from it.
  StopServer();
  if (!root_ || Shell("unshare -n true") != 0)
    GTEST_SKIP() << "no network namespace may be made here";
  const std::string inside =
      "ip link set lo up && ip addr add 192.0.2.10/32 dev lo && " + Start("127.0.0.1,192.0.2.10") + " && " +
      Psql("127.0.0.1", "select 2") + " && " + Psql("192.0.2.10", "select 3") + "; rc=$?; " +
      AsServerUser(kPgBin + "/pg_ctl -D " + kytest::ShellQuoted(data_.string()) + " -s -m immediate stop") +
      "; exit $rc";
  EXPECT_NE(Shell("unshare -n sh -c " + kytest::ShellQuoted(inside), &out), 0);
  StopServer(); // should pg_ctl have given up waiting for it
  EXPECT_NE(out.find("2\n"), std::string::npos) << out;
  EXPECT_NE(out.find("pg_hba.conf rejects connection for host \"192.0.2.10\""), std::string::npos) << out;
}

// Files a site may have, each rewritten as root would on a Debian server (postgres:postgres,
// 0640): the server starts again from it, 127.0.0.1 and ::1 connect, other hosts of either family
// are refused, and owner, group, mode and line ends stay.
TEST_F(PostgreSqlServerTest, SiteFilesStayReadableAndCloseBothFamilies) {
  const std::string lf = DebianDefault();
  ASSERT_NE(lf.find("host    all             all             ::1/128                 scram-sha-256"),
            std::string::npos);
  std::string crlf;
  for (char c : lf)
    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const size_t afterHeader = crlf.find('\n', crlf.find("# TYPE  DATABASE")) + 1;
  // An earlier run (IPv4 only, every line CR LF), and a rule the site added afterwards.
  std::string earlier = crlf;
  std::string ipv4 = Ipv4Block("01.02.2025", "Widget");
  earlier.insert(afterHeader, ipv4);
  earlier += "host    all             all             10.1.2.3/32             scram-sha-256\r\n";
  const std::string openIpv6 = lf + "host    all             all             ::/0                    scram-sha-256\n";
  struct Case {
    const char* name;
    std::string text;
    const char* eol;
    const char* kept; // a line of the site's own that must stay
  };
  const Case cases[] = {
      {"DebianDefault", lf, "\n", "local   all             postgres                                peer"},
      {"DebianDefaultCrLf", crlf, "\r\n", "host    replication     all             ::1/128"},
      {"EarlierRunAndSiteEdit", earlier, "\r\n", "10.1.2.3/32"},
      {"OpenIpv6", openIpv6, "\n", "::/0                    scram-sha-256"},
  };
  const passwd* pg = root_ ? getpwnam("postgres") : nullptr;
  const uid_t uid = pg ? pg->pw_uid : geteuid();
  const gid_t gid = pg ? pg->pw_gid : getegid();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(data_ / "pg_hba.bak");
    WriteBytes(Conf(), c.text);
    ASSERT_EQ(chown(Conf().c_str(), uid, gid), 0);
    ASSERT_EQ(chmod(Conf().c_str(), 0640), 0);
    ASSERT_TRUE(CustomizePostgreSQL(u"Widget"));

    struct stat st {};
    ASSERT_EQ(stat(Conf().c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, uid);
    EXPECT_EQ(st.st_gid, gid);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    const std::string after = ReadBytes(Conf());
    size_t lines = 0, lineEnds = 0;
    for (size_t i = 0; i < after.size(); ++i)
      if (after[i] == '\n') {
        ++lines;
        lineEnds += (i > 0 && after[i - 1] == '\r') == (std::string(c.eol) == "\r\n");
      }
    EXPECT_EQ(lineEnds, lines) << "every line ends as the file's did";
    EXPECT_NE(after.find(c.kept), std::string::npos);
    EXPECT_EQ(after.find("01.02.2025"), std::string::npos) << "the earlier block is replaced";

    std::string out;
    StartServer("127.0.0.1,::1");
    EXPECT_EQ(Shell(Psql("127.0.0.1", "select 1"), &out), 0) << out;
    EXPECT_EQ(Shell(Psql("::1", "select 1"), &out), 0) << out;
    ASSERT_EQ(Shell(Psql("::1", "select count(*) from pg_hba_file_rules where error is not null"), &out), 0);
    EXPECT_EQ(out, "0\n");
    StopServer();

    if (!root_ || Shell("unshare -n true") != 0)
      continue; // no network namespace may be made here
    // Inside a network namespace of its own, loopback also carries 192.0.2.10 and 2001:db8::10:
    // clients connecting from those are outside hosts.
    const std::string inside =
        "ip link set lo up && ip addr add 192.0.2.10/32 dev lo && ip -6 addr add 2001:db8::10/128 dev lo nodad && " +
        Start("127.0.0.1,::1,192.0.2.10,2001:db8::10") + " && " + Psql("127.0.0.1", "select 2") + " && " +
        Psql("::1", "select 3") + "; " + Psql("192.0.2.10", "select 4") + "; " + Psql("2001:db8::10", "select 5") +
        "; " + AsServerUser(kPgBin + "/pg_ctl -D " + kytest::ShellQuoted(data_.string()) + " -s -m immediate stop");
    Shell("unshare -n sh -c " + kytest::ShellQuoted(inside), &out);
    StopServer(); // should pg_ctl have given up waiting for it, before the next case starts one
    EXPECT_NE(out.find("2\n3\n"), std::string::npos) << out;
    EXPECT_NE(out.find("rejects connection for host \"192.0.2.10\""), std::string::npos) << out;
    EXPECT_NE(out.find("rejects connection for host \"2001:db8::10\""), std::string::npos) << out;
    EXPECT_EQ(out.find("\n4\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("\n5\n"), std::string::npos) << out;
  }
}

} // namespace
