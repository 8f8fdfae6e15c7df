// The Windows Installer stand-in, "msi.dll": packages are read for real through libmsi with the
// Windows buffer rules (counts in characters, ERROR_MORE_DATA) and a handle table; installing is
// a stand-in over the machine folder's products file "msi-products.txt" (one line per product:
// "ProductCode State Version", state 5 installed, 1 advertised). Every install, patch, UI level
// and log request is recorded in the machine record ("msi ..."). The result of the next install
// or patch comes from the machine answer "msi <code>" (a number, or "raise" for a structured
// exception inside the installer); without one it is 0.
#include <kywin/machine.h>
#include <kywin/winsys.h>

#include <libmsi.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <utility>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

using MSIHANDLE = unsigned long;

namespace {

constexpr UINT kSuccess = 0;
constexpr UINT kInvalidHandle = 6;
constexpr UINT kInvalidParameter = 87;
constexpr UINT kOpenFailed = 110;
constexpr UINT kMoreData = 234;
constexpr UINT kNoMoreItems = 259;
constexpr UINT kBadQuerySyntax = 1615;
constexpr UINT kFunctionFailed = 1627;
constexpr UINT kUnknownProduct = 1605;
constexpr UINT kUnknownProperty = 1608;
constexpr UINT kInstallPackageOpenFailed = 1619;
constexpr UINT kInstallPackageInvalid = 1620;
constexpr UINT kInstallFailure = 1603;

struct Object {
  GObject* object = nullptr;
  LibmsiDatabase* database() const { return LIBMSI_DATABASE(object); }
};

std::mutex gMutex;
std::map<MSIHANDLE, Object> gHandles;
MSIHANDLE gNext = 0;

MSIHANDLE Add(GObject* object) {
  std::lock_guard lock(gMutex);
  gHandles.emplace(++gNext, Object{object});
  return gNext;
}

template <class T> T* Get(MSIHANDLE handle, GType type) {
  std::lock_guard lock(gMutex);
  const auto it = gHandles.find(handle);
  if (it == gHandles.end() || !G_TYPE_CHECK_INSTANCE_TYPE(it->second.object, type))
    return nullptr;
  return reinterpret_cast<T*>(it->second.object);
}

std::string Utf8(const char16_t* text) {
  std::string out;
  if (!text)
    return out;
  for (const char16_t* p = text; *p; ++p) {
    char32_t c = *p;
    if (c >= 0xD800 && c < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (*++p - 0xDC00);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::u16string Utf16(const char* text) {
  std::u16string out;
  if (!text)
    return out;
  glong written = 0;
  gunichar2* wide = g_utf8_to_utf16(text, -1, nullptr, &written, nullptr);
  if (wide) {
    out.assign(reinterpret_cast<const char16_t*>(wide), static_cast<size_t>(written));
    g_free(wide);
  }
  return out;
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

std::string ProductsPath() { return kywin::MachineFolder() + "/msi-products.txt"; }

std::map<std::u16string, Product> ReadProducts() {
  std::map<std::u16string, Product> products;
  gchar* text = nullptr;
  if (!g_file_get_contents(ProductsPath().c_str(), &text, nullptr, nullptr))
    return products;
  gchar** lines = g_strsplit(text, "\n", -1);
  for (gchar** line = lines; *line; ++line) {
    gchar** fields = g_strsplit_set(g_strstrip(*line), " \t", 3);
    if (fields[0] && fields[0][0] && fields[1]) {
      Product p;
      p.state = static_cast<int>(g_ascii_strtoll(fields[1], nullptr, 10));
      p.version = fields[2] ? Utf16(fields[2]) : std::u16string();
      products[Utf16(fields[0])] = p;
    }
    g_strfreev(fields);
  }
  g_strfreev(lines);
  g_free(text);
  return products;
}

void WriteProducts(const std::map<std::u16string, Product>& products) {
  std::string text;
  for (const auto& [code, p] : products)
    text += Utf8(code.c_str()) + " " + std::to_string(p.state) + " " + Utf8(p.version.c_str()) + "\n";
  g_file_set_contents(ProductsPath().c_str(), text.c_str(), static_cast<gssize>(text.size()), nullptr);
}

// A property of a package's Property table, read through libmsi.
bool PackageProperty(LibmsiDatabase* db, const char* name, std::u16string& value) {
  const std::string sql = std::string("SELECT `Value` FROM `Property` WHERE `Property`='") + name + "'";
  LibmsiQuery* query = libmsi_query_new(db, sql.c_str(), nullptr);
  if (!query)
    return false;
  bool found = false;
  if (libmsi_query_execute(query, nullptr, nullptr)) {
    if (LibmsiRecord* record = libmsi_query_fetch(query, nullptr)) {
      gchar* text = libmsi_record_get_string(record, 1);
      value = Utf16(text);
      found = text != nullptr;
      g_free(text);
      g_object_unref(record);
    }
  }
  libmsi_query_close(query, nullptr);
  g_object_unref(query);
  return found;
}

// ---- The log ----
std::u16string gLogPath; // set by MsiEnableLogW; empty: no log

// Appends UTF-16LE text to the log (its byte-order mark when the file is new).
void AppendLog(const std::u16string& text) {
  if (gLogPath.empty())
    return;
  std::string path = Utf8(gLogPath.c_str());
  for (char& c : path)
    if (c == '\\')
      c = '/';
  const bool fresh = !g_file_test(path.c_str(), G_FILE_TEST_EXISTS);
  FILE* file = std::fopen(path.c_str(), "ab");
  if (!file)
    return;
  std::string bytes = fresh ? std::string("\xFF\xFE") : std::string();
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

// The installer's block in the log: the properties of the package and of the command line, the
// values of those named in MsiHiddenProperties shown as asterisks, as Windows Installer does.
void LogInstall(LibmsiDatabase* db, const std::u16string& action, const std::u16string& commandLine, UINT result) {
  std::vector<std::pair<std::u16string, std::u16string>> properties;
  if (db) {
    if (LibmsiQuery* query = libmsi_query_new(db, "SELECT `Property`, `Value` FROM `Property`", nullptr)) {
      if (libmsi_query_execute(query, nullptr, nullptr)) {
        while (LibmsiRecord* record = libmsi_query_fetch(query, nullptr)) {
          gchar* name = libmsi_record_get_string(record, 1);
          gchar* value = libmsi_record_get_string(record, 2);
          properties.emplace_back(Utf16(name), Utf16(value));
          g_free(name);
          g_free(value);
          g_object_unref(record);
        }
      }
      libmsi_query_close(query, nullptr);
      g_object_unref(query);
    }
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
  block += u"MainEngineThread is returning " + Utf16(std::to_string(result).c_str()) +
           u"\r\n=== Logging stopped: Windows Installer stand-in ===\r\n";
  AppendLog(block);
}

// The scripted result of the next install or patch; raises when asked.
UINT ScriptedResult() {
  const std::optional<std::u16string> answer = kywin::TakeMachineAnswer(u"msi");
  if (!answer)
    return kSuccess;
  const std::string text = Utf8(answer->c_str());
  if (text.find("raise") != std::string::npos)
    RaiseException(0xC0000005u, 0, 0, nullptr);
  // The answer's line with or without its leading word.
  const size_t space = text.find(' ');
  return static_cast<UINT>(std::strtoul(text.c_str() + (space == std::string::npos ? 0 : space + 1), nullptr, 10));
}

// libmsi trusts the structure of a package: a malformed one can make it read through a null
// pointer. Every package is therefore first opened, and read as setup reads it, in a child
// process; one that ends the child abnormally is refused as an invalid package. So is one that
// libmsi reports as corrupt (a critical message, e.g. a string table that does not load): what
// it would read from it is partial, and libmsi keeps the strings it had already converted.
constexpr int kChildOpened = 10, kChildRefused = 11, kChildCorrupt = 12;

bool gChildSawCritical = false;

void NoteCritical(const gchar*, GLogLevelFlags level, const gchar*, gpointer) {
  if (level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_ERROR))
    gChildSawCritical = true;
}

UINT ProbePackage(const std::string& path) {
  const pid_t pid = fork();
  if (pid < 0)
    return kOpenFailed;
  if (pid == 0) {
    // A fault ends the child plainly: no handler of this process reports it as its own.
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
      signal(sig, SIG_DFL);
    g_log_set_default_handler(NoteCritical, nullptr);
    LibmsiDatabase* db = libmsi_database_new(path.c_str(), LIBMSI_DB_FLAGS_READONLY, nullptr, nullptr);
    if (!db)
      _exit(gChildSawCritical ? kChildCorrupt : kChildRefused);
    if (LibmsiSummaryInfo* info = libmsi_summary_info_new(db, 0, nullptr)) {
      (void)libmsi_summary_info_get_string(info, LIBMSI_PROPERTY_TEMPLATE, nullptr);
      g_object_unref(info);
    }
    std::u16string value;
    for (const char* name :
         {"ProductName", "ProductVersion", "ProductLanguage", "ProductCode", "ProductNameLangNeutral"})
      (void)PackageProperty(db, name, value);
    g_object_unref(db);
    _exit(gChildSawCritical ? kChildCorrupt : kChildOpened);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == kChildOpened)
    return kSuccess;
  if (WIFEXITED(status) && WEXITSTATUS(status) == kChildRefused)
    return kOpenFailed;
  return kInstallPackageInvalid;
}

} // namespace

#define MSI_API extern "C" __attribute__((visibility("default")))

MSI_API int WINAPI MsiSetInternalUI(int level, HWND*) {
  static int previous = 5;
  kywin::AppendMachineRecord(u"msi ui " + Utf16(std::to_string(level).c_str()));
  return std::exchange(previous, level);
}

MSI_API UINT WINAPI MsiEnableLogW(DWORD mode, LPCWSTR path, DWORD attributes) {
  gLogPath = path && mode ? path : u"";
  kywin::AppendMachineRecord(u"msi log " + Utf16(std::to_string(mode).c_str()) + u" " +
                             Utf16(std::to_string(attributes).c_str()) + u" " + (path ? path : u""));
  return kSuccess;
}

MSI_API UINT WINAPI MsiOpenDatabaseW(LPCWSTR path, LPCWSTR persist, MSIHANDLE* handle) {
  if (!path || !handle || persist != nullptr)
    return kInvalidParameter; // read-only opening only
  std::string posix = Utf8(path);
  for (char& c : posix)
    if (c == '\\')
      c = '/';
  if (const UINT probe = ProbePackage(posix))
    return probe;
  LibmsiDatabase* db = libmsi_database_new(posix.c_str(), LIBMSI_DB_FLAGS_READONLY, nullptr, nullptr);
  if (!db)
    return kOpenFailed;
  *handle = Add(G_OBJECT(db));
  return kSuccess;
}

MSI_API UINT WINAPI MsiDatabaseOpenViewW(MSIHANDLE database, LPCWSTR query, MSIHANDLE* view) {
  LibmsiDatabase* db = Get<LibmsiDatabase>(database, LIBMSI_TYPE_DATABASE);
  if (!db)
    return kInvalidHandle;
  if (!query || !view)
    return kInvalidParameter;
  LibmsiQuery* q = libmsi_query_new(db, Utf8(query).c_str(), nullptr);
  if (!q)
    return kBadQuerySyntax;
  *view = Add(G_OBJECT(q));
  return kSuccess;
}

MSI_API UINT WINAPI MsiViewExecute(MSIHANDLE view, MSIHANDLE record) {
  LibmsiQuery* q = Get<LibmsiQuery>(view, LIBMSI_TYPE_QUERY);
  if (!q || record != 0)
    return q ? kInvalidParameter : kInvalidHandle;
  return libmsi_query_execute(q, nullptr, nullptr) ? kSuccess : kFunctionFailed;
}

MSI_API UINT WINAPI MsiViewFetch(MSIHANDLE view, MSIHANDLE* record) {
  LibmsiQuery* q = Get<LibmsiQuery>(view, LIBMSI_TYPE_QUERY);
  if (!q)
    return kInvalidHandle;
  if (!record)
    return kInvalidParameter;
  LibmsiRecord* r = libmsi_query_fetch(q, nullptr);
  if (!r)
    return kNoMoreItems;
  *record = Add(G_OBJECT(r));
  return kSuccess;
}

MSI_API UINT WINAPI MsiRecordGetStringW(MSIHANDLE record, UINT field, LPWSTR buffer, DWORD* size) {
  LibmsiRecord* r = Get<LibmsiRecord>(record, LIBMSI_TYPE_RECORD);
  if (!r)
    return kInvalidHandle;
  if (field > libmsi_record_get_field_count(r))
    return CopyOut(u"", buffer, size);
  gchar* text = libmsi_record_get_string(r, field);
  const std::u16string value = Utf16(text);
  g_free(text);
  return CopyOut(value, buffer, size);
}

MSI_API UINT WINAPI MsiRecordReadStream(MSIHANDLE, UINT, char*, DWORD*) { return kInvalidParameter; }

MSI_API UINT WINAPI MsiCloseHandle(MSIHANDLE handle) {
  GObject* object = nullptr;
  {
    std::lock_guard lock(gMutex);
    const auto it = gHandles.find(handle);
    if (it == gHandles.end())
      return handle == 0 ? kSuccess : kInvalidHandle;
    object = it->second.object;
    gHandles.erase(it);
  }
  g_object_unref(object);
  return kSuccess;
}

MSI_API UINT WINAPI MsiGetSummaryInformationW(MSIHANDLE database, LPCWSTR path, UINT, MSIHANDLE* summary) {
  LibmsiDatabase* db = Get<LibmsiDatabase>(database, LIBMSI_TYPE_DATABASE);
  if (!db || path)
    return db ? kInvalidParameter : kInvalidHandle;
  if (!summary)
    return kInvalidParameter;
  LibmsiSummaryInfo* info = libmsi_summary_info_new(db, 0, nullptr);
  if (!info)
    return kFunctionFailed;
  *summary = Add(G_OBJECT(info));
  return kSuccess;
}

MSI_API UINT WINAPI MsiSummaryInfoGetPropertyW(MSIHANDLE summary, UINT property, UINT* type, INT* number, FILETIME*,
                                               LPWSTR buffer, DWORD* size) {
  LibmsiSummaryInfo* info = Get<LibmsiSummaryInfo>(summary, LIBMSI_TYPE_SUMMARY_INFO);
  if (!info)
    return kInvalidHandle;
  const LibmsiPropertyType kind =
      libmsi_summary_info_get_property_type(info, static_cast<LibmsiProperty>(property), nullptr);
  if (kind == LIBMSI_PROPERTY_TYPE_STRING) {
    if (type)
      *type = 30; // VT_LPSTR
    return CopyOut(Utf16(libmsi_summary_info_get_string(info, static_cast<LibmsiProperty>(property), nullptr)), buffer,
                   size);
  }
  if (kind == LIBMSI_PROPERTY_TYPE_INT) {
    if (type)
      *type = 3; // VT_I4
    if (number)
      *number = libmsi_summary_info_get_int(info, static_cast<LibmsiProperty>(property), nullptr);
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
  LibmsiDatabase* db = Get<LibmsiDatabase>(database, LIBMSI_TYPE_DATABASE);
  const bool read = PackageProperty(db, "ProductCode", code) && PackageProperty(db, "ProductVersion", version);
  if (!read) {
    MsiCloseHandle(database);
    return kInstallPackageOpenFailed;
  }
  UINT result = kSuccess;
  try {
    result = ScriptedResult();
  } catch (...) {
    LogInstall(db, u"INSTALL", commandLine ? commandLine : u"", kInstallFailure);
    MsiCloseHandle(database);
    throw;
  }
  LogInstall(db, u"INSTALL", commandLine ? commandLine : u"", result);
  MsiCloseHandle(database);
  if (result == 0 || result == 1641 || result == 3010) {
    auto products = ReadProducts();
    products[code] = Product{5, version};
    WriteProducts(products);
  }
  return result;
}

MSI_API UINT WINAPI MsiApplyPatchW(LPCWSTR patch, LPCWSTR installPackage, int installType, LPCWSTR commandLine) {
  kywin::AppendMachineRecord(u"msi patch " + std::u16string(patch ? patch : u"") + u" " +
                             (installPackage ? installPackage : u"-") + u" " +
                             Utf16(std::to_string(installType).c_str()) + u" " + (commandLine ? commandLine : u""));
  const UINT result = ScriptedResult();
  LogInstall(nullptr, u"PATCH", commandLine ? commandLine : u"", result);
  return result;
}

MSI_API UINT WINAPI MsiReinstallProductW(LPCWSTR, DWORD) { return kUnknownProduct; }
