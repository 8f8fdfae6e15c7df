/*
 * Loads numeric gear tables from text files and serves single values by section and index. A table
 * is looked up in a cache first; on a miss the data folders are searched, the file is read whole
 * and then parsed against its layout, which fixes the section names and value counts. A table is
 * accepted complete or left empty, and an empty one answers NaN for every lookup.
 */
#include "Accuracy/GearTables.h"

#include <windows.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <system_error>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::uintmax_t kMaxFileSize = 1 << 20;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == ','; }

// Returns false so that the parser can report and leave in one statement; error may be null.
bool Fail(std::string* error, int line, const std::string& what) {
  if (error)
    *error = "line " + std::to_string(line) + ": " + what;
  return false;
}

// The folder of the module (plug-in or program) that this code was linked into.
std::filesystem::path ModuleFolder() {
  // The address of this static lies inside the module that contains this code. The allocation base
  // found for it serves as the module handle, so a plug-in gets its own folder and not the host
  // program's.
  static const int anchor = 0;
  MEMORY_BASIC_INFORMATION info{};
  if (VirtualQuery(&anchor, &info, sizeof info) == 0 || !info.AllocationBase)
    return {};
  WCHAR buffer[4096];
  const DWORD length =
      GetModuleFileNameW(static_cast<HMODULE>(info.AllocationBase), buffer, sizeof buffer / sizeof buffer[0]);
  // A length equal to the buffer size means the path was cut off, so it counts as a failure.
  if (length == 0 || length >= sizeof buffer / sizeof buffer[0])
    return {};
  return std::filesystem::path(std::u16string(buffer, length)).parent_path();
}

struct TableStore {
  std::filesystem::path folder; // empty: the default folders
  // Keyed by the layout's address, not its contents: callers must pass the same long-lived layout
  // object each time to hit the cache. Map nodes do not move, so adding tables leaves earlier
  // references valid.
  std::map<const GearTableLayout*, GearTable> tables;
};

TableStore& Store() {
  static TableStore store;
  return store;
}

} // namespace

double GearTable::Value(int section, int index) const {
  if (section < 0 || section >= static_cast<int>(m_sections.size()))
    return kNaN;
  const std::vector<double>& values = m_sections[static_cast<size_t>(section)];
  if (index < 0 || index >= static_cast<int>(values.size()))
    return kNaN;
  return values[static_cast<size_t>(index)];
}

bool ParseGearTable(std::string_view text, const GearTableLayout& layout, GearTable& table, std::string* error) {
  table.m_sections.clear();
  std::vector<std::vector<double>> sections(static_cast<size_t>(layout.sectionCount));
  std::vector<bool> seen(static_cast<size_t>(layout.sectionCount), false);
  // A UTF-8 byte order mark would otherwise be taken for the start of a value.
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF")
    text.remove_prefix(3);

  int line = 1;
  int current = -1;
  size_t pos = 0;
  while (pos < text.size()) {
    const char c = text[pos];
    // Tested before the blanks, which include the newline too; the other way round, line numbers
    // in errors would stay at 1.
    if (c == '\n') {
      ++line;
      ++pos;
      continue;
    }
    if (IsBlank(c)) {
      ++pos;
      continue;
    }
    if (c == '#') {
      while (pos < text.size() && text[pos] != '\n')
        ++pos;
      continue;
    }
    if (c == '[') {
      const size_t close = text.find(']', pos);
      const size_t lineEnd = text.find('\n', pos);
      // The bracket must close on the same line, or an unclosed name would swallow text up to some
      // later section.
      if (close == std::string_view::npos || (lineEnd != std::string_view::npos && close > lineEnd))
        return Fail(error, line, "section name without ']'");
      const std::string_view name = text.substr(pos + 1, close - pos - 1);
      current = -1;
      for (int s = 0; s < layout.sectionCount; ++s) {
        if (name == layout.sections[s].name)
          current = s;
      }
      if (current < 0)
        return Fail(error, line, "unknown section [" + std::string(name) + "]");
      if (seen[static_cast<size_t>(current)])
        return Fail(error, line, "section [" + std::string(name) + "] appears twice");
      seen[static_cast<size_t>(current)] = true;
      pos = close + 1;
      continue;
    }
    // A value: everything up to the next separator or comment.
    size_t end = pos;
    // Comments and section names need no space before them: "1.5#x" yields the value 1.5.
    while (end < text.size() && !IsBlank(text[end]) && text[end] != '#' && text[end] != '[')
      ++end;
    const std::string_view token = text.substr(pos, end - pos);
    if (current < 0)
      return Fail(error, line, "value outside a section");
    std::vector<double>& values = sections[static_cast<size_t>(current)];
    if (static_cast<int>(values.size()) >= layout.sections[current].count)
      return Fail(error, line, std::string("too many values in [") + layout.sections[current].name + "]");
    double value = kNaN;
    // A lone dash stores NaN but still takes up a place, so the values after it keep their index.
    if (token != "-") {
      const char* first = token.data();
      const char* last = token.data() + token.size();
      // from_chars accepts no leading plus sign, so it is skipped here; a plus with nothing behind
      // it is then refused as an empty number.
      if (*first == '+')
        ++first;
      const std::from_chars_result result = std::from_chars(first, last, value);
      // Trailing characters ("1.5x") and infinities or NaN written as words are refused, so NaN
      // enters a table only through the dash.
      if (first == last || result.ec != std::errc() || result.ptr != last || !std::isfinite(value))
        return Fail(error, line, "bad value '" + std::string(token) + "'");
    }
    values.push_back(value);
    pos = end;
  }
  // Too many values were caught while reading; this finds sections that are absent or too short.
  for (int s = 0; s < layout.sectionCount; ++s) {
    if (!seen[static_cast<size_t>(s)])
      return Fail(error, line, std::string("section [") + layout.sections[s].name + "] is missing");
    if (static_cast<int>(sections[static_cast<size_t>(s)].size()) != layout.sections[s].count)
      return Fail(error, line,
                  std::string("section [") + layout.sections[s].name + "] needs " +
                      std::to_string(layout.sections[s].count) + " values");
  }
  table.m_sections = std::move(sections);
  return true;
}

bool LoadGearTable(const std::filesystem::path& folder, const GearTableLayout& layout, GearTable& table,
                   std::string* error) {
  // Emptied first, so failures before parsing also leave no old values behind.
  table = GearTable();
  const std::filesystem::path file = folder / layout.fileName;
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec) {
    if (error)
      *error = file.string() + ": cannot be read";
    return false;
  }
  // Checked before the buffer is allocated; a file of exactly 1048576 bytes still passes.
  if (size > kMaxFileSize) {
    if (error)
      *error = file.string() + ": larger than 1 MiB";
    return false;
  }
  // Binary mode keeps the bytes read in step with the size asked for above.
  std::ifstream stream(file, std::ios::binary);
  std::string text(static_cast<size_t>(size), '\0');
  if (!stream || !stream.read(text.data(), static_cast<std::streamsize>(size))) {
    if (error)
      *error = file.string() + ": cannot be read";
    return false;
  }
  std::string why;
  if (!ParseGearTable(text, layout, table, &why)) {
    if (error)
      *error = file.string() + ": " + why;
    return false;
  }
  return true;
}

std::vector<std::filesystem::path> GearDataFolders() {
  const TableStore& store = Store();
  if (!store.folder.empty())
    return {store.folder};
  const std::filesystem::path module = ModuleFolder();
  if (module.empty())
    return {};
  // build/<preset>/bin is three levels below the repository.
  return {module / "data" / "Cogwise", (module / ".." / ".." / ".." / "data" / "Cogwise").lexically_normal()};
}

void SetGearDataFolder(const std::filesystem::path& folder) {
  TableStore& store = Store();
  store.folder = folder;
  // Cached tables came from the previous folder. Clearing them also ends the references
  // GetGearTable handed out, so callers must fetch them again.
  store.tables.clear();
}

const GearTable& GetGearTable(const GearTableLayout& layout) {
  TableStore& store = Store();
  const auto found = store.tables.find(&layout);
  if (found != store.tables.end())
    return found->second;
  // The entry is made before the search, so a missing or refused file is remembered as an empty
  // table and not tried again until SetGearDataFolder clears the cache.
  GearTable& table = store.tables[&layout];
  for (const std::filesystem::path& folder : GearDataFolders()) {
    std::error_code ec;
    if (!std::filesystem::exists(folder / layout.fileName, ec))
      continue;
    // A refused file is named on the debug output, so that whoever dropped it in
    // learns why its values do not show.
    std::string error;
    if (!LoadGearTable(folder, layout, table, &error))
      OutputDebugStringA(("Cogwise: gear table refused: " + error + "\n").c_str());
    // The first folder that has the file decides, even when the file is refused; a copy in the
    // next folder is not consulted.
    break;
  }
  return table;
}
