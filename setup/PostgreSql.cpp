// The PostgreSQL client authentication file after a server prerequisite.
#include "PostgreSql.h"

#include "Prerequisites.h"
#include "SetupLog.h"
#include "Utilities.h"

#include <kywin/wholefile.h>
#include <windows.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kHeader = "# TYPE  DATABASE";
constexpr std::string_view kFirstComment = "# No users are able to access database from outside network connection.";
constexpr std::string_view kDateComment = "# The record was added ";
constexpr std::string_view kProductComment = "# product '";
// Every IPv4 address but 127.0.0.0/8, in the fewest networks; loopback falls through to the
// file's own rules.
constexpr std::array<std::string_view, 8> kRejected = {"0.0.0.0/2",   "64.0.0.0/3",  "96.0.0.0/4",  "112.0.0.0/5",
                                                       "120.0.0.0/6", "124.0.0.0/7", "126.0.0.0/8", "128.0.0.0/1"};
// The single rule of the oldest form.
constexpr std::string_view kOldRejected = "0.0.0.0/0";
// A pg_hba.conf larger than this is no file setup wrote or should rewrite.
constexpr DWORD kMaxFile = 16u << 20;
constexpr DWORD kFileTooLarge = 223; // ERROR_FILE_TOO_LARGE

// An IPv6 address in its shortest text: the longest run of two or more zero groups (the first of
// equals) becomes "::", the rest lower-case hexadecimal without leading zeros.
std::string Ipv6Text(const std::array<uint16_t, 8>& groups) {
  int runStart = -1, runLength = 0;
  for (int i = 0; i < 8;) {
    int j = i;
    while (j < 8 && groups[static_cast<size_t>(j)] == 0)
      ++j;
    if (j - i > runLength && j - i >= 2) {
      runStart = i;
      runLength = j - i;
    }
    i = j == i ? i + 1 : j;
  }
  std::string text;
  char hex[8];
  for (int i = 0; i < 8; ++i) {
    if (i == runStart) {
      text += "::";
      i += runLength - 1;
      continue;
    }
    if (!text.empty() && text.back() != ':')
      text += ':';
    std::snprintf(hex, sizeof hex, "%x", groups[static_cast<size_t>(i)]);
    text += hex;
  }
  return text;
}

// Every address the block rejects: the IPv4 networks, then every IPv6 address but ::1, in the
// fewest networks (for each bit, the network that agrees with ::1 before it and differs in it).
const std::vector<std::string>& RejectedNetworks() {
  static const std::vector<std::string> networks = [] {
    std::vector<std::string> all(kRejected.begin(), kRejected.end());
    all.push_back("::/128");
    for (int bit = 126; bit >= 0; --bit) {
      std::array<uint16_t, 8> groups{};
      groups[static_cast<size_t>(bit / 16)] = static_cast<uint16_t>(0x8000u >> (bit % 16));
      all.push_back(Ipv6Text(groups) + "/" + std::to_string(bit + 1));
    }
    return all;
  }();
  return networks;
}

std::string RuleLine(std::string_view address) {
  std::string line = "host    all             all             ";
  line += address;
  line.append(address.size() < 24 ? 24 - address.size() : 1, ' ');
  return line + "reject";
}

// Whether the line is the reject rule for that address (blanks between fields as any).
bool IsRejectRule(std::string_view line, std::string_view address) {
  std::vector<std::string_view> fields;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
      ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t')
      ++i;
    if (i > start)
      fields.push_back(line.substr(start, i - start));
  }
  return fields.size() == 5 && fields[0] == "host" && fields[1] == "all" && fields[2] == "all" &&
         fields[3] == address && fields[4] == "reject";
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    const size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos)
      end = text.size();
    std::string_view line = text.substr(start, end - start);
    // Every CR before the line end goes: the server reads them as blanks, and a line written
    // with the file's own end must read back the same.
    while (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    lines.push_back(line);
    start = next;
  }
  return lines;
}

// Whether the lines from `at` on are reject rules for exactly these addresses, in this order.
template <class Addresses> bool RulesAt(const std::vector<std::string_view>& lines, size_t at, const Addresses& list) {
  if (at + list.size() > lines.size())
    return false;
  size_t k = at;
  for (const auto& address : list)
    if (!IsRejectRule(lines[k++], address))
      return false;
  return true;
}

// The number of lines of an inserted block starting at `at` (its empty first line), or 0: the
// comment lines and then exactly the rules of one form (this one, the IPv4-only one before it,
// or the single rule of the oldest), so rules of the file's own that follow stay.
size_t BlockAt(const std::vector<std::string_view>& lines, size_t at) {
  if (at + 4 >= lines.size() || !lines[at].empty() || lines[at + 1] != kFirstComment ||
      lines[at + 2].substr(0, kDateComment.size()) != kDateComment ||
      lines[at + 3].substr(0, kProductComment.size()) != kProductComment)
    return 0;
  const size_t rules = at + 4;
  if (RulesAt(lines, rules, RejectedNetworks()))
    return 4 + RejectedNetworks().size();
  if (RulesAt(lines, rules, kRejected))
    return 4 + kRejected.size();
  return IsRejectRule(lines[rules], kOldRejected) ? 5 : 0;
}

// The line end the file uses: that of its first line; CR LF for a file of one line.
std::string_view LineEndOf(std::string_view text) {
  const size_t end = text.find('\n');
  return end != std::string_view::npos && (end == 0 || text[end - 1] != '\r') ? "\n" : "\r\n";
}

std::string Narrow(const std::u16string& text) {
  const int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1)
    return {};
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, out.data(), n, nullptr, nullptr);
  out.pop_back();
  return out;
}

bool ReadWholeFile(const std::u16string& path, std::string& bytes, DWORD& error) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = GetLastError();
    return false;
  }
  bytes.clear();
  char buffer[65536];
  DWORD read = 0;
  bool ok = true;
  while ((ok = ReadFile(file, buffer, sizeof buffer, &read, nullptr) != FALSE) && read > 0) {
    bytes.append(buffer, read);
    if (bytes.size() > kMaxFile) {
      ok = false;
      SetLastError(kFileTooLarge);
      break;
    }
  }
  error = ok ? 0 : GetLastError();
  CloseHandle(file);
  return ok;
}

} // namespace

std::string CommentSafe(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      c = ' ';
  return text;
}

std::string RewritePgHba(const std::string& text, const std::string& date, const std::string& product, int& headers) {
  headers = 0;
  const std::vector<std::string_view> lines = SplitLines(text);
  const std::string_view eol = LineEndOf(text);
  std::string block(eol);
  block += kFirstComment;
  block += eol;
  block += "# The record was added " + date + " by setup.exe of";
  block += eol;
  block += "# product '" + CommentSafe(product) + "'.";
  block += eol;
  for (const std::string& address : RejectedNetworks()) {
    block += RuleLine(address);
    block += eol;
  }
  std::string out;
  out.reserve(text.size() + block.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    out.append(lines[i]);
    out += eol;
    if (lines[i].substr(0, kHeader.size()) != kHeader)
      continue;
    ++headers;
    while (const size_t n = BlockAt(lines, i + 1))
      i += n;
    out += block;
  }
  return out;
}

bool CustomizePostgreSQL(const std::u16string& productName) {
  std::u16string folder;
  if (ReadRegistryPathValue(kPostgreSqlDataValue, false, folder) != ERROR_SUCCESS)
    folder = kPostgreSqlDefaultData;
  folder += u'\\';
  const std::u16string config = folder + u"pg_hba.conf", backup = folder + u"pg_hba.bak";

  // The backup keeps the file as the server's installer left it; it is made once.
  if (!CopyFileW(config.c_str(), backup.c_str(), TRUE)) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS) {
      LogMessage(u"::CopyFile('%s', '%s'). %s\r\n", config.c_str(), backup.c_str(), FormatErrorCode(error).c_str());
      return false;
    }
  }
  // The current file is the source, so that edits made since an earlier run stay.
  std::string text;
  DWORD error = 0;
  if (!ReadWholeFile(config, text, error)) {
    LogMessage(u"Can't open file '%s'. Error '%s'(%d)\r\n", config.c_str(), FormatErrorText(error).c_str(),
               static_cast<int>(error));
    return false;
  }
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char date[32];
  std::snprintf(date, sizeof date, "%02d.%02d.%04d", now.wDay, now.wMonth, now.wYear);
  int headers = 0;
  const std::string rewritten = RewritePgHba(text, date, Narrow(productName), headers);
  if (headers == 0)
    return false; // nothing to add: the file stays as it is

  // Made writable as the server's installer may have left it read-only, then written beside the
  // file (the one a link names) and put in its place in one step with its owner and mode: the
  // server never reads half a file. A failure leaves the file as it was, read-only again.
  const DWORD attributes = GetFileAttributesW(config.c_str());
  const bool readOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
  if (readOnly)
    SetFileAttributesW(config.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  kywin::WholeFile out;
  const bool written = out.Open(config) && out.Write(rewritten.data(), rewritten.size());
  if (!written || !out.Commit()) {
    error = out.LastError();
    if (readOnly)
      SetFileAttributesW(config.c_str(), attributes);
    if (!written)
      LogMessage(u"Can't open file '%s'. Error '%s'(%d)\r\n", config.c_str(), FormatErrorText(error).c_str(),
                 static_cast<int>(error));
    else
      LogMessage(u"Can't replace file '%s'. %s\r\n", config.c_str(), FormatErrorCode(error).c_str());
    return false;
  }
  for (int i = 0; i < headers; ++i)
    LogMessage(
        u"CustomizePostgreSQL() Records rejecting every host outside 127.0.0.0/8 and ::1 added to file '%s'.\r\n",
        config.c_str());
  return true;
}
