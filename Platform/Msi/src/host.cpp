// msihost: reads Windows Installer packages through libmsi for the msi stand-in, on requests
// that come over descriptor 3 (wire.h), until that closes.
//
// libmsi trusts the structure of a package: a malformed one can make it read through a null
// pointer, and the stand-in's process must not end with it. So packages are read here, in a
// process of their own: a worker forked from this program's first process, which answers
// kEnded for it when it ends on a request and forks a fresh one. Forking the loaded program is
// much cheaper than starting it again, and malformed packages are common when fuzzing. The
// package a worker ended on is remembered (by a digest of its bytes) and refused as invalid
// without reading it again, so setup's second look at it costs nothing. libmsi also keeps a
// descriptor and some memory of every package it opens; the stand-in has the worker replaced
// (kRecycle) after some hundreds of packages, before that amounts to anything.
#include "wire.h"

#include <libmsi.h>

#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <optional>
#include <string>

namespace {

using msiwire::Message;

constexpr uint32_t kSuccess = 0;
constexpr uint32_t kInvalidHandle = 6;
constexpr uint32_t kOpenFailed = 110;
constexpr uint32_t kBadQuerySyntax = 1615;
constexpr uint32_t kFunctionFailed = 1627;
constexpr uint32_t kInstallPackageInvalid = 1620;
constexpr int kRequests = 3;

std::map<uint32_t, GObject*> gObjects;
uint32_t gNext = 0;

uint32_t Keep(gpointer object) {
  gObjects.emplace(++gNext, G_OBJECT(object));
  return gNext;
}

template <class T> T* Find(uint32_t id, GType type) {
  const auto it = gObjects.find(id);
  if (it == gObjects.end() || !G_TYPE_CHECK_INSTANCE_TYPE(it->second, type))
    return nullptr;
  return reinterpret_cast<T*>(it->second);
}

// A critical message of libmsi (a string table that does not load, say): what it read is partial.
bool gSawCritical = false;

void NoteCritical(const gchar*, GLogLevelFlags level, const gchar*, gpointer) {
  if (level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_ERROR))
    gSawCritical = true;
}

std::optional<std::string> Text(gchar* text) {
  if (!text)
    return std::nullopt;
  std::string out(text);
  g_free(text);
  return out;
}

// Runs a parsed query and fetches at most `limit` rows (0: all of them).
msiwire::Rows Run(LibmsiQuery* query, uint32_t limit) {
  msiwire::Rows rows;
  rows.ran = libmsi_query_execute(query, nullptr, nullptr);
  if (!rows.ran)
    return rows;
  for (uint32_t fetched = 0;; ++fetched) {
    if (limit != 0 && fetched == limit) {
      rows.whole = false;
      break;
    }
    LibmsiRecord* record = libmsi_query_fetch(query, nullptr);
    if (!record)
      break;
    rows.fields = libmsi_record_get_field_count(record);
    for (uint32_t field = 0; field <= rows.fields; ++field)
      rows.texts.push_back(Text(libmsi_record_get_string(record, field)));
    g_object_unref(record);
  }
  return rows;
}

msiwire::Summary SummaryOf(LibmsiSummaryInfo* info) {
  msiwire::Summary summary;
  for (uint32_t property = 0; property < msiwire::kProperties; ++property) {
    const auto which = static_cast<LibmsiProperty>(property);
    const LibmsiPropertyType kind = libmsi_summary_info_get_property_type(info, which, nullptr);
    if (kind == LIBMSI_PROPERTY_TYPE_STRING) {
      const gchar* text = libmsi_summary_info_get_string(info, which, nullptr);
      summary.kindsAndNumbers.insert(summary.kindsAndNumbers.end(), {msiwire::kText, 0});
      summary.texts.emplace_back(text ? std::optional<std::string>(text) : std::nullopt);
    } else if (kind == LIBMSI_PROPERTY_TYPE_INT) {
      summary.kindsAndNumbers.insert(
          summary.kindsAndNumbers.end(),
          {msiwire::kNumber, static_cast<uint32_t>(libmsi_summary_info_get_int(info, which, nullptr))});
      summary.texts.emplace_back();
    } else {
      summary.kindsAndNumbers.insert(summary.kindsAndNumbers.end(), {msiwire::kEmpty, 0});
      summary.texts.emplace_back();
    }
  }
  return summary;
}

// What reading a package as setup does gave: its summary and the product properties' queries
// with the row each fetched. It goes back with every open of the package, so that the stand-in
// answers setup's own reading without asking again.
struct Reading {
  msiwire::Summary summary;
  std::vector<std::pair<std::string, msiwire::Rows>> queries;
};

void PutReading(Message& m, const Reading& reading) {
  msiwire::PutSummary(m, reading.summary);
  m.numbers.push_back(static_cast<uint32_t>(reading.queries.size()));
  for (const auto& [sql, rows] : reading.queries) {
    m.texts.emplace_back(sql);
    msiwire::PutRows(m, rows);
  }
}

// The package last read, with its bytes and the file they came from: the same package opened
// again (setup opens its package several times in a run) shares its database, read-only.
struct Package {
  dev_t device = 0;
  ino_t inode = 0;
  std::string bytes;
  uint32_t verdict = kOpenFailed;
  LibmsiDatabase* db = nullptr; // when the verdict is success
  Reading reading;
};
std::optional<Package> gLast;

// The bytes of a regular file, and which file it is.
std::optional<std::string> FileBytes(const std::string& path, struct stat& st) {
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return std::nullopt;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file)
    return std::nullopt;
  std::string bytes;
  char buffer[1 << 14];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    bytes.append(buffer, n);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  return failed ? std::nullopt : std::optional<std::string>(std::move(bytes));
}

// Opens the package and reads it as setup does (its summary, then each product property's
// query and one row of it): a success, a refusal (kOpenFailed) or a package libmsi calls
// corrupt (kInstallPackageInvalid).
uint32_t Read(const std::string& path, LibmsiDatabase*& db, Reading& reading) {
  gSawCritical = false;
  db = libmsi_database_new(path.c_str(), LIBMSI_DB_FLAGS_READONLY, nullptr, nullptr);
  if (!db)
    return gSawCritical ? kInstallPackageInvalid : kOpenFailed;
  if (LibmsiSummaryInfo* info = libmsi_summary_info_new(db, 0, nullptr)) {
    reading.summary = SummaryOf(info);
    g_object_unref(info);
  }
  for (const char* name :
       {"ProductName", "ProductVersion", "ProductLanguage", "ProductCode", "ProductNameLangNeutral"}) {
    const std::string sql = std::string("SELECT `Value` FROM `Property` WHERE `Property`='") + name + "'";
    if (LibmsiQuery* query = libmsi_query_new(db, sql.c_str(), nullptr)) {
      reading.queries.emplace_back(sql, Run(query, 1));
      libmsi_query_close(query, nullptr);
      g_object_unref(query);
    }
  }
  if (!gSawCritical)
    return kSuccess;
  g_object_unref(db);
  db = nullptr;
  return kInstallPackageInvalid;
}

// What the first process and its workers share: the package a worker is reading (set while
// libmsi reads it) and the last one a worker ended on reading.
struct Digest {
  bool set = false;
  uint64_t size = 0;
  std::array<guint8, 32> sha256{};
  bool operator==(const Digest&) const = default;
};
struct Shared {
  Digest reading;
  Digest fatal;
};
Shared* gShared = nullptr;

Digest DigestOf(const std::string& bytes) {
  Digest digest;
  digest.set = true;
  digest.size = bytes.size();
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(checksum, reinterpret_cast<const guchar*>(bytes.data()), static_cast<gssize>(bytes.size()));
  gsize length = digest.sha256.size();
  g_checksum_get_digest(checksum, digest.sha256.data(), &length);
  g_checksum_free(checksum);
  return digest;
}

Message Open(const std::string& path) {
  Message reply;
  struct stat st {};
  std::optional<std::string> bytes = FileBytes(path, st);
  if (gLast && bytes && gLast->device == st.st_dev && gLast->inode == st.st_ino && gLast->bytes == *bytes) {
    reply.a = gLast->verdict;
    if (gLast->db) {
      reply.b = Keep(g_object_ref(gLast->db));
      PutReading(reply, gLast->reading);
    }
    return reply;
  }
  const Digest digest = bytes ? DigestOf(*bytes) : Digest{};
  if (digest.set && digest == gShared->fatal) {
    reply.a = kInstallPackageInvalid;
    return reply;
  }
  reply.c = 1;
  gShared->reading = digest;
  LibmsiDatabase* db = nullptr;
  Reading reading;
  reply.a = Read(path, db, reading);
  gShared->reading = Digest{};
  if (db) {
    reply.b = Keep(g_object_ref(db));
    PutReading(reply, reading);
  }
  // Kept only when the file did not change while libmsi read it.
  struct stat after {};
  if (bytes && FileBytes(path, after) == bytes && after.st_dev == st.st_dev && after.st_ino == st.st_ino) {
    if (gLast && gLast->db)
      g_object_unref(gLast->db);
    gLast = Package{st.st_dev, st.st_ino, std::move(*bytes), reply.a, db, std::move(reading)};
  } else if (db) {
    g_object_unref(db);
  }
  return reply;
}

// The summary's properties, all of them at once.
Message Summary(uint32_t id) {
  Message reply;
  LibmsiDatabase* db = Find<LibmsiDatabase>(id, LIBMSI_TYPE_DATABASE);
  if (!db) {
    reply.a = kInvalidHandle;
    return reply;
  }
  LibmsiSummaryInfo* info = libmsi_summary_info_new(db, 0, nullptr);
  if (!info) {
    reply.a = kFunctionFailed;
    return reply;
  }
  msiwire::PutSummary(reply, SummaryOf(info));
  g_object_unref(info);
  return reply;
}

// A query is run as soon as it parses, and its rows (as many as asked) go back; the stand-in
// hands them out.
Message View(uint32_t id, uint32_t limit, const std::string& sql) {
  Message reply;
  LibmsiDatabase* db = Find<LibmsiDatabase>(id, LIBMSI_TYPE_DATABASE);
  if (!db) {
    reply.a = kInvalidHandle;
    return reply;
  }
  LibmsiQuery* query = libmsi_query_new(db, sql.c_str(), nullptr);
  if (!query) {
    reply.a = kBadQuerySyntax;
    return reply;
  }
  msiwire::PutRows(reply, Run(query, limit));
  libmsi_query_close(query, nullptr);
  g_object_unref(query);
  return reply;
}

void Close(uint32_t id) {
  const auto it = gObjects.find(id);
  if (it == gObjects.end())
    return;
  g_object_unref(it->second);
  gObjects.erase(it);
}

// A worker's answers, until the stand-in is gone (kClientGone) or asks for a fresh one.
constexpr int kClientGone = 0, kRecycled = 3;

int Serve() {
  Message request;
  while (msiwire::Receive(kRequests, request)) {
    for (uint32_t id : request.numbers)
      Close(id);
    const std::string text = request.texts.empty() || !request.texts[0] ? std::string() : *request.texts[0];
    Message reply;
    switch (request.a) {
    case msiwire::kOpen: reply = Open(text); break;
    case msiwire::kSummary: reply = Summary(request.b); break;
    case msiwire::kView: reply = View(request.b, request.c, text); break;
    case msiwire::kClose: break;
    case msiwire::kRecycle: return kRecycled;
    default: return 1;
    }
    if (!msiwire::Send(kRequests, reply))
      return kClientGone;
  }
  return kClientGone;
}

} // namespace

int main() {
  // libmsi's messages are noted, not printed: the stand-in's process shows none of them.
  g_log_set_default_handler(NoteCritical, nullptr);
  void* shared = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED)
    return 1;
  gShared = new (shared) Shared;
  for (;;) {
    const pid_t worker = fork();
    if (worker < 0)
      return 1;
    if (worker == 0)
      _exit(Serve());
    int status = 0;
    while (waitpid(worker, &status, 0) < 0)
      if (errno != EINTR)
        return 1;
    if (WIFEXITED(status) && WEXITSTATUS(status) == kClientGone)
      return 0;
    if (WIFEXITED(status) && WEXITSTATUS(status) == kRecycled)
      continue;
    if (gShared->reading.set)
      gShared->fatal = gShared->reading;
    gShared->reading = Digest{};
    Message ended;
    ended.a = msiwire::kEnded;
    if (!msiwire::Send(kRequests, ended))
      return 0;
  }
}
