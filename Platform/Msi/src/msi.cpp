// The Windows Installer stand-in, "msi.dll": packages are read for real through libmsi with the
// Windows buffer rules (counts in characters, ERROR_MORE_DATA) and a handle table; installing is
// a stand-in over the machine folder's products file "msi-products.txt" (one line per product:
// "ProductCode State Version", state 5 installed, 1 advertised). Every install, patch, UI level
// and log request is recorded in the machine record ("msi ..."). The result of the next install
// or patch comes from the machine answer "msi <code>" (a number, or "raise" for a structured
// exception inside the installer); without one it is 0.
//
// libmsi runs in a program of its own, msihost beside this library (host.cpp says why); this
// library holds the handles and asks it for the package's contents.
#include "wire.h"

#include <kywin/utf8.h>
#include <kywin/machine.h>
#include <kywin/winsys.h>
#include <kywin/wholefile.h>

#include <glib.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

extern char** environ;

using MSIHANDLE = unsigned long;

namespace {

constexpr UINT kSuccess = 0;
constexpr UINT kInvalidHandle = 6;
constexpr UINT kInvalidParameter = 87;
constexpr UINT kOpenFailed = 110;
constexpr UINT kMoreData = 234;
constexpr UINT kNoMoreItems = 259;
constexpr UINT kFunctionFailed = 1627;
constexpr UINT kUnknownProduct = 1605;
constexpr UINT kUnknownProperty = 1608;
constexpr UINT kInstallPackageOpenFailed = 1619;
constexpr UINT kInstallPackageInvalid = 1620;
constexpr UINT kInstallFailure = 1603;
constexpr UINT kInstallLogFailure = 1622; // ERROR_INSTALL_LOG_FAILURE

using msiwire::Message;

// ---- The package reader ----

// msihost, started on the first request and again should it end. Each of its readers (host.cpp)
// is a generation: a handle of an earlier one is dead. Every call is made under gMutex.
class Host {
public:
  // The reply, or nullopt when msihost could not be started or the reader ended on the request
  // (then `ended` is set).
  std::optional<Message> Call(Message request, bool* ended = nullptr) {
    if (!Running() && !Start())
      return std::nullopt;
    request.numbers = std::move(closes_);
    closes_.clear();
    Message reply;
    if (!msiwire::Send(fd_, request) || !msiwire::Receive(fd_, reply))
      Stop();
    else if (reply.a != msiwire::kEnded)
      return reply;
    else
      NextGeneration();
    if (ended)
      *ended = true;
    return std::nullopt;
  }

  // An object of the current reader, closed with the next request.
  void Close(uint32_t id) { closes_.push_back(id); }

  // A fresh reader from now on.
  void Recycle() {
    Message request;
    request.a = msiwire::kRecycle;
    if (Running() && !msiwire::Send(fd_, request))
      Stop();
    NextGeneration();
  }

  // Ends msihost, which takes its handles with it.
  void Stop() {
    if (fd_ >= 0)
      close(fd_);
    // A process forked from the one that started it only drops its copy of the connection.
    if (pid_ > 0 && owner_ == getpid())
      while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
      }
    fd_ = -1;
    pid_ = -1;
    NextGeneration();
  }

  bool Running() {
    if (fd_ >= 0 && owner_ != getpid())
      Stop();
    return fd_ >= 0;
  }

  unsigned Generation() const { return generation_; }

  // Packages read anew by this reader; it keeps something of each (host.cpp).
  unsigned opened_ = 0;

private:
  bool Start() {
    static const std::string program = [] {
      Dl_info info;
      if (!dladdr(reinterpret_cast<const void*>(&ReaderFolderMark), &info) || !info.dli_fname)
        return std::string("msihost");
      const std::string self = info.dli_fname;
      const size_t slash = self.rfind('/');
      return (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/msihost";
    }();
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
      return false;
    // The reader's end becomes its descriptor 3, copied from above 3: a copy onto itself would
    // stay closed on exec.
    const int theirs = fcntl(ends[1], F_DUPFD_CLOEXEC, 10);
    close(ends[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, theirs, 3);
    // Nothing else of this process stays open in the reader (a pipe would not see its end).
    posix_spawn_file_actions_addclosefrom_np(&actions, 4);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = -1;
    const int error = theirs < 0 ? EBADF : posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (theirs >= 0)
      close(theirs);
    if (error != 0) {
      close(ends[0]);
      static bool told = false;
      if (!std::exchange(told, true))
        std::fprintf(stderr, "msi stand-in: %s does not start: %s\n", program.c_str(), std::strerror(error));
      return false;
    }
    fd_ = ends[0];
    pid_ = pid;
    owner_ = getpid();
    return true;
  }

  void NextGeneration() {
    ++generation_;
    opened_ = 0;
    closes_.clear();
  }

  static void ReaderFolderMark() {}

  int fd_ = -1;
  pid_t pid_ = -1;
  pid_t owner_ = -1;
  unsigned generation_ = 0;
  std::vector<uint32_t> closes_;
};

// A reader is replaced after this many packages read anew, once no handle holds it.
constexpr unsigned kPackagesPerReader = 500;

// ---- Handles ----

// What the reader's reading of a package as setup does gave (wire.h): setup's own reading of
// it is answered from here.
struct Known {
  std::optional<msiwire::Summary> summary;
  std::map<std::string, msiwire::Rows> queries;
};

// A database lives in the reader that opened it.
struct Remote {
  unsigned generation;
  uint32_t id;
  std::shared_ptr<const Known> known;
};

// A view: its query's rows, read when it was opened (one, or all), handed out from here.
struct View {
  Remote db;
  std::string sql;
  msiwire::Rows rows;
  size_t next = 0; // the next row
};

// A fetched record: its fields, field 0 first.
struct Record {
  std::vector<std::optional<std::string>> fields;
};

// A summary's properties, read when it was made.
struct Summary {
  msiwire::Summary properties;
};

using Object = std::variant<Remote, View, Record, Summary>;

std::mutex gMutex;
Host gHost;
std::map<MSIHANDLE, Object> gHandles;
MSIHANDLE gNext = 0;

MSIHANDLE Add(Object object) {
  gHandles.emplace(++gNext, std::move(object));
  return gNext;
}

template <class T> T* Get(MSIHANDLE handle) {
  const auto it = gHandles.find(handle);
  return it == gHandles.end() ? nullptr : std::get_if<T>(&it->second);
}

// A database handle of the running reader.
const Remote* Live(MSIHANDLE handle) {
  const Remote* remote = Get<Remote>(handle);
  return remote && remote->generation == gHost.Generation() && gHost.Running() ? remote : nullptr;
}

bool HoldsReader() {
  return std::any_of(gHandles.begin(), gHandles.end(), [](const auto& entry) {
    const Remote* remote = std::get_if<Remote>(&entry.second);
    return remote && remote->generation == gHost.Generation();
  });
}

// The Windows rule for a text into a caller's buffer: the count is in characters without the
// terminator; too small a buffer gets what fits and ERROR_MORE_DATA with the count needed.
UINT CopyOut(const std::u16string& value, LPWSTR buffer, DWORD* size) {
  if (!size)
    return buffer ? kInvalidParameter : kSuccess;
  if (!buffer) {
    *size = static_cast<DWORD>(value.size());
    return kSuccess;
  }
  const DWORD room = *size;
  *size = static_cast<DWORD>(value.size());
  if (room == 0)
    return kMoreData;
  const size_t n = std::min<size_t>(value.size(), room - 1);
  std::copy_n(value.data(), n, buffer);
  buffer[n] = 0;
  return value.size() < room ? kSuccess : kMoreData;
}

// ---- The products file ----
struct Product {
  int state = 5;
  std::u16string version;
};

// Read within its bound, from a regular file only: a fifo there would hold setup, and with it
// every other setup waiting on its machine-wide mutex, until something wrote into it.
std::map<std::u16string, Product> ReadProducts() {
  std::map<std::u16string, Product> products;
  std::string bytes;
  if (!kywin::ReadMachineFile("msi-products.txt", kywin::kMachineProductsMost, bytes) || bytes.empty())
    return products;
  gchar* text = g_strndup(bytes.data(), bytes.size());
  gchar** lines = g_strsplit(text, "\n", -1);
  for (gchar** line = lines; *line; ++line) {
    gchar** fields = g_strsplit_set(g_strstrip(*line), " \t", 3);
    if (fields[0] && fields[0][0] && fields[1]) {
      Product p;
      p.state = static_cast<int>(g_ascii_strtoll(fields[1], nullptr, 10));
      p.version = fields[2] ? kywin::Utf8ToUtf16(fields[2], kywin::BadText::Keep) : std::u16string();
      products[kywin::Utf8ToUtf16(fields[0], kywin::BadText::Keep)] = p;
    }
    g_strfreev(fields);
  }
  g_strfreev(lines);
  g_free(text);
  return products;
}

bool WriteProducts(const std::map<std::u16string, Product>& products) {
  std::string text;
  for (const auto& [code, p] : products)
    text += kywin::Utf16ToUtf8(code.c_str(), kywin::BadText::Keep) + " " + std::to_string(p.state) + " " +
            kywin::Utf16ToUtf8(p.version.c_str(), kywin::BadText::Keep) + "\n";
  return kywin::WriteMachineFile("msi-products.txt", text);
}

// What a query on a database of the reader gives, `limit` rows at most (0: all); nullopt when it
// does not parse, or the reader ended. setup's own queries of its reading come from what is known.
std::optional<msiwire::Rows> Query(const Remote& db, const std::string& sql, uint32_t limit, UINT* status = nullptr) {
  if (const auto known = db.known->queries.find(sql);
      known != db.known->queries.end() && (known->second.whole || limit == 1))
    return known->second;
  Message request;
  request.a = msiwire::kView;
  request.b = db.id;
  request.c = limit;
  request.texts.emplace_back(sql);
  const std::optional<Message> reply = gHost.Call(request);
  msiwire::Rows rows;
  size_t number = 0, text = 0;
  if (!reply || (reply->a == kSuccess && !msiwire::TakeRows(*reply, number, text, rows))) {
    if (status)
      *status = kInvalidHandle;
    return std::nullopt;
  }
  if (status)
    *status = reply->a;
  if (reply->a != kSuccess)
    return std::nullopt;
  return rows;
}

// A property of a package's Property table.
bool PackageProperty(const Remote& db, const char* name, std::u16string& value) {
  const auto rows = Query(db, std::string("SELECT `Value` FROM `Property` WHERE `Property`='") + name + "'", 1);
  if (!rows || !rows->ran || rows->fields < 1 || rows->texts.size() < 2 || !rows->texts[1])
    return false;
  value = kywin::Utf8ToUtf16(rows->texts[1]->c_str(), kywin::BadText::Keep);
  return true;
}

// ---- The log ----
std::u16string gLogPath; // set by MsiEnableLogW; empty: no log

// The log of one install or patch, opened before anything is done and written at its end. It is
// opened as setup opens its own log (kywin::OpenOwnLogForAppend): never through a symbolic link,
// only the user's own regular file or a new one, so a link at the name never makes or appends to
// the file it names. One that cannot be opened or written fails the install before it begins
// (ERROR_INSTALL_LOG_FAILURE), as Windows Installer does.
class InstallLog {
public:
  InstallLog() {
    if (gLogPath.empty())
      return;
    handle_ = kywin::OpenOwnLogForAppend(gLogPath, created_);
    failed_ = handle_ == INVALID_HANDLE_VALUE || (created_ && !Write(u"\xFEFF"));
  }
  InstallLog(const InstallLog&) = delete;
  InstallLog& operator=(const InstallLog&) = delete;
  ~InstallLog() {
    if (handle_ != INVALID_HANDLE_VALUE)
      CloseHandle(handle_);
  }
  bool Failed() const { return failed_; }
  // Appends UTF-16LE text; nothing without a log.
  bool Write(const std::u16string& text) {
    if (handle_ == INVALID_HANDLE_VALUE)
      return gLogPath.empty();
    std::string bytes;
    for (char16_t c : text) {
      bytes += static_cast<char>(c & 0xFF);
      bytes += static_cast<char>(c >> 8);
    }
    DWORD written = 0;
    return WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
  }

private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  bool created_ = false;
  bool failed_ = false;
};

// The installer's block in the log: the properties of the package and of the command line, the
// values of those named in MsiHiddenProperties shown as asterisks, as Windows Installer does.
void LogInstall(InstallLog& log, const Remote* db, const std::u16string& action, const std::u16string& commandLine,
                UINT result) {
  std::vector<std::pair<std::u16string, std::u16string>> properties;
  if (const auto rows = db ? Query(*db, "SELECT `Property`, `Value` FROM `Property`", 0) : std::nullopt;
      rows && rows->ran && rows->fields >= 2) {
    const auto text = [](const std::optional<std::string>& t) {
      return t ? kywin::Utf8ToUtf16(t->c_str(), kywin::BadText::Keep) : std::u16string();
    };
    for (size_t at = 0; at + rows->fields < rows->texts.size(); at += rows->fields + 1)
      properties.emplace_back(text(rows->texts[at + 1]), text(rows->texts[at + 2]));
  }
  const std::vector<std::u16string> args = kywin::SplitWindowsCommandLine(u"msiexec " + commandLine);
  for (size_t i = 1; i < args.size(); ++i) {
    const size_t equals = args[i].find(u'=');
    if (equals != std::u16string::npos && equals > 0)
      properties.emplace_back(args[i].substr(0, equals), args[i].substr(equals + 1));
  }
  std::vector<std::u16string> hidden;
  for (const auto& [name, value] : properties) {
    if (name != u"MsiHiddenProperties")
      continue;
    size_t start = 0;
    while (start <= value.size()) {
      const size_t end = std::min(value.find(u';', start), value.size());
      if (end > start)
        hidden.push_back(value.substr(start, end - start));
      start = end + 1;
    }
  }
  std::u16string block = u"=== Logging started: Windows Installer stand-in ===\r\nAction start: " + action + u".\r\n";
  for (const auto& [name, value] : properties) {
    const bool secret = std::find(hidden.begin(), hidden.end(), name) != hidden.end();
    block += u"Property(S): " + name + u" = " + (secret ? u"**********" : value) + u"\r\n";
  }
  block += u"MainEngineThread is returning " + kywin::Utf8ToUtf16(std::to_string(result)) +
           u"\r\n=== Logging stopped: Windows Installer stand-in ===\r\n";
  log.Write(block);
}

// The scripted result of the next install or patch; raises when asked.
UINT ScriptedResult() {
  const std::optional<std::u16string> answer = kywin::TakeMachineAnswer(u"msi");
  if (!answer)
    return kSuccess;
  const std::string text = kywin::Utf16ToUtf8(answer->c_str(), kywin::BadText::Keep);
  if (text.find("raise") != std::string::npos)
    RaiseException(0xC0000005u, 0, 0, nullptr);
  // The answer's line with or without its leading word.
  const size_t space = text.find(' ');
  return static_cast<UINT>(std::strtoul(text.c_str() + (space == std::string::npos ? 0 : space + 1), nullptr, 10));
}

// The reader opens the package and reads it as setup does; see host.cpp for the answers.
UINT OpenPackage(const std::string& path, Remote& db) {
  if (gHost.opened_ >= kPackagesPerReader && !HoldsReader())
    gHost.Recycle();
  Message request;
  request.a = msiwire::kOpen;
  request.texts.emplace_back(path);
  // A reader that ends on it may have ended on a close that went with it: the package is tried
  // once more, and a fresh reader refuses one that ended the last.
  for (int attempt = 0; attempt < 2; ++attempt) {
    bool ended = false;
    const std::optional<Message> reply = gHost.Call(request, &ended);
    if (!reply && !ended)
      return kOpenFailed; // no reader, no package
    if (reply) {
      gHost.opened_ += reply->c;
      if (reply->a != kSuccess)
        return reply->a;
      auto known = std::make_shared<Known>();
      size_t number = 0, text = 0;
      msiwire::Summary summary;
      if (!msiwire::TakeSummary(*reply, number, text, summary) || number >= reply->numbers.size())
        return kInstallPackageInvalid;
      known->summary = std::move(summary);
      for (uint32_t query = 0, count = reply->numbers[number++]; query < count; ++query) {
        msiwire::Rows rows;
        if (text >= reply->texts.size() || !reply->texts[text])
          return kInstallPackageInvalid;
        const std::string sql = *reply->texts[text++];
        if (!msiwire::TakeRows(*reply, number, text, rows))
          return kInstallPackageInvalid;
        known->queries.emplace(sql, std::move(rows));
      }
      db = Remote{gHost.Generation(), reply->b, std::move(known)};
      return kSuccess;
    }
  }
  return kInstallPackageInvalid;
}

} // namespace

#define MSI_API extern "C" __attribute__((visibility("default")))

MSI_API int WINAPI MsiSetInternalUI(int level, HWND*) {
  static int previous = 5;
  kywin::AppendMachineRecord(u"msi ui " + kywin::Utf8ToUtf16(std::to_string(level)));
  return std::exchange(previous, level);
}

MSI_API UINT WINAPI MsiEnableLogW(DWORD mode, LPCWSTR path, DWORD attributes) {
  gLogPath = path && mode ? path : u"";
  kywin::AppendMachineRecord(u"msi log " + kywin::Utf8ToUtf16(std::to_string(mode)) + u" " +
                             kywin::Utf8ToUtf16(std::to_string(attributes)) + u" " + (path ? path : u""));
  return kSuccess;
}

MSI_API UINT WINAPI MsiOpenDatabaseW(LPCWSTR path, LPCWSTR persist, MSIHANDLE* handle) {
  if (!path || !handle || persist != nullptr)
    return kInvalidParameter; // read-only opening only
  std::string posix = kywin::Utf16ToUtf8(path, kywin::BadText::Keep);
  for (char& c : posix)
    if (c == '\\')
      c = '/';
  std::lock_guard lock(gMutex);
  Remote db{};
  if (const UINT result = OpenPackage(posix, db))
    return result;
  *handle = Add(std::move(db));
  return kSuccess;
}

MSI_API UINT WINAPI MsiDatabaseOpenViewW(MSIHANDLE database, LPCWSTR query, MSIHANDLE* view) {
  std::lock_guard lock(gMutex);
  const Remote* db = Live(database);
  if (!db)
    return kInvalidHandle;
  if (!query || !view)
    return kInvalidParameter;
  View v{*db, kywin::Utf16ToUtf8(query, kywin::BadText::Keep), {}, 0};
  UINT status = kSuccess;
  std::optional<msiwire::Rows> rows = Query(*db, v.sql, 1, &status);
  if (!rows)
    return status;
  v.rows = std::move(*rows);
  *view = Add(std::move(v));
  return kSuccess;
}

// The query ran when the view was opened; running it again starts its rows over, and before the
// first run they are handed out all the same, as libmsi does.
MSI_API UINT WINAPI MsiViewExecute(MSIHANDLE view, MSIHANDLE record) {
  std::lock_guard lock(gMutex);
  View* v = Get<View>(view);
  if (!v || record != 0)
    return v ? kInvalidParameter : kInvalidHandle;
  v->next = 0;
  return v->rows.ran ? kSuccess : kFunctionFailed;
}

MSI_API UINT WINAPI MsiViewFetch(MSIHANDLE view, MSIHANDLE* record) {
  std::lock_guard lock(gMutex);
  View* v = Get<View>(view);
  if (!v)
    return kInvalidHandle;
  if (!record)
    return kInvalidParameter;
  if ((v->next + 1) * (size_t{v->rows.fields} + 1) > v->rows.texts.size() && !v->rows.whole) {
    // Past the row read with the view: all of them now, from a database that is still there.
    if (v->db.generation != gHost.Generation())
      return kInvalidHandle;
    std::optional<msiwire::Rows> rows = Query(v->db, v->sql, 0);
    if (!rows)
      return kInvalidHandle;
    v->rows = std::move(*rows);
  }
  const size_t fields = size_t{v->rows.fields} + 1;
  if ((v->next + 1) * fields > v->rows.texts.size())
    return kNoMoreItems;
  const auto first = v->rows.texts.begin() + static_cast<ptrdiff_t>(v->next * fields);
  *record = Add(Record{{first, first + static_cast<ptrdiff_t>(fields)}});
  ++v->next;
  return kSuccess;
}

MSI_API UINT WINAPI MsiRecordGetStringW(MSIHANDLE record, UINT field, LPWSTR buffer, DWORD* size) {
  std::lock_guard lock(gMutex);
  const Record* r = Get<Record>(record);
  if (!r)
    return kInvalidHandle;
  if (field >= r->fields.size() || !r->fields[field])
    return CopyOut(u"", buffer, size);
  return CopyOut(kywin::Utf8ToUtf16(r->fields[field]->c_str(), kywin::BadText::Keep), buffer, size);
}

MSI_API UINT WINAPI MsiRecordReadStream(MSIHANDLE, UINT, char*, DWORD*) { return kInvalidParameter; }

MSI_API UINT WINAPI MsiCloseHandle(MSIHANDLE handle) {
  std::lock_guard lock(gMutex);
  const auto it = gHandles.find(handle);
  if (it == gHandles.end())
    return handle == 0 ? kSuccess : kInvalidHandle;
  if (const Remote* remote = std::get_if<Remote>(&it->second); remote && remote->generation == gHost.Generation())
    gHost.Close(remote->id);
  gHandles.erase(it);
  return kSuccess;
}

MSI_API UINT WINAPI MsiGetSummaryInformationW(MSIHANDLE database, LPCWSTR path, UINT, MSIHANDLE* summary) {
  std::lock_guard lock(gMutex);
  const Remote* db = Live(database);
  if (!db || path)
    return db ? kInvalidParameter : kInvalidHandle;
  if (!summary)
    return kInvalidParameter;
  if (db->known->summary) {
    *summary = Add(Summary{*db->known->summary});
    return kSuccess;
  }
  Message request;
  request.a = msiwire::kSummary;
  request.b = db->id;
  const std::optional<Message> reply = gHost.Call(request);
  if (!reply)
    return kInvalidHandle;
  if (reply->a != kSuccess)
    return reply->a;
  Summary made;
  size_t number = 0, text = 0;
  if (!msiwire::TakeSummary(*reply, number, text, made.properties))
    return kFunctionFailed;
  *summary = Add(std::move(made));
  return kSuccess;
}

MSI_API UINT WINAPI MsiSummaryInfoGetPropertyW(MSIHANDLE summary, UINT property, UINT* type, INT* number, FILETIME*,
                                               LPWSTR buffer, DWORD* size) {
  std::lock_guard lock(gMutex);
  const Summary* info = Get<Summary>(summary);
  if (!info)
    return kInvalidHandle;
  // A property libmsi does not know is empty.
  const msiwire::Summary& properties = info->properties;
  const size_t at = property;
  const bool known = at < properties.texts.size() && 2 * at + 1 < properties.kindsAndNumbers.size();
  const uint32_t kind = known ? properties.kindsAndNumbers[2 * at] : msiwire::kEmpty;
  if (kind == msiwire::kText) {
    if (type)
      *type = 30; // VT_LPSTR
    const std::optional<std::string>& text = properties.texts[at];
    return CopyOut(text ? kywin::Utf8ToUtf16(text->c_str(), kywin::BadText::Keep) : std::u16string(), buffer, size);
  }
  if (kind == msiwire::kNumber) {
    if (type)
      *type = 3; // VT_I4
    if (number)
      *number = static_cast<INT>(properties.kindsAndNumbers[2 * at + 1]);
    return kSuccess;
  }
  if (type)
    *type = 0; // VT_EMPTY
  return CopyOut(u"", buffer, size);
}

MSI_API int WINAPI MsiQueryProductStateW(LPCWSTR product) {
  const auto products = ReadProducts();
  const auto it = products.find(product ? product : u"");
  return it == products.end() ? -1 : it->second.state; // INSTALLSTATE_UNKNOWN
}

MSI_API UINT WINAPI MsiGetProductInfoW(LPCWSTR product, LPCWSTR property, LPWSTR buffer, DWORD* size) {
  const auto products = ReadProducts();
  const auto it = products.find(product ? product : u"");
  if (it == products.end())
    return kUnknownProduct;
  if (!property || std::u16string_view(property) != u"VersionString" || it->second.version.empty() ||
      it->second.version == u"-")
    return kUnknownProperty;
  return CopyOut(it->second.version, buffer, size);
}

MSI_API UINT WINAPI MsiInstallProductW(LPCWSTR package, LPCWSTR commandLine) {
  kywin::AppendMachineRecord(u"msi install " + std::u16string(package ? package : u"") + u" " +
                             (commandLine ? commandLine : u""));
  MSIHANDLE database = 0;
  if (MsiOpenDatabaseW(package, nullptr, &database) != kSuccess)
    return kInstallPackageOpenFailed;
  std::u16string code, version;
  InstallLog log;
  if (log.Failed()) {
    MsiCloseHandle(database);
    return kInstallLogFailure;
  }
  const auto logInstall = [&](UINT result) {
    std::lock_guard lock(gMutex);
    LogInstall(log, Live(database), u"INSTALL", commandLine ? commandLine : u"", result);
  };
  bool read = false;
  {
    std::lock_guard lock(gMutex);
    const Remote* db = Live(database);
    read = db && PackageProperty(*db, "ProductCode", code) && PackageProperty(*db, "ProductVersion", version);
  }
  if (!read) {
    MsiCloseHandle(database);
    return kInstallPackageOpenFailed;
  }
  UINT result = kSuccess;
  try {
    result = ScriptedResult();
  } catch (...) {
    logInstall(kInstallFailure);
    MsiCloseHandle(database);
    throw;
  }
  if (result == 0 || result == 1641 || result == 3010) {
    // A product the machine could not keep is not installed: the install fails, and its log says so.
    auto products = ReadProducts();
    products[code] = Product{5, version};
    if (!WriteProducts(products))
      result = kInstallFailure;
  }
  logInstall(result);
  MsiCloseHandle(database);
  return result;
}

MSI_API UINT WINAPI MsiApplyPatchW(LPCWSTR patch, LPCWSTR installPackage, int installType, LPCWSTR commandLine) {
  kywin::AppendMachineRecord(
      u"msi patch " + std::u16string(patch ? patch : u"") + u" " + (installPackage ? installPackage : u"-") + u" " +
      kywin::Utf8ToUtf16(std::to_string(installType)) + u" " + (commandLine ? commandLine : u""));
  InstallLog log;
  if (log.Failed())
    return kInstallLogFailure;
  const UINT result = ScriptedResult();
  std::lock_guard lock(gMutex);
  LogInstall(log, nullptr, u"PATCH", commandLine ? commandLine : u"", result);
  return result;
}

MSI_API UINT WINAPI MsiReinstallProductW(LPCWSTR, DWORD) { return kUnknownProduct; }
