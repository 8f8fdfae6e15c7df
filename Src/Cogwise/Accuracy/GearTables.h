// Reference tables of the gear accuracy standards, read from text files of the
// plug-in's data folder. The program carries only their layout; the values come
// from the files, so that a table whose file is missing simply has no values.
//
// File format (UTF-8 or ASCII, at most 1 MiB): '#' starts a comment to the end of
// the line. "[name]" starts a section; the numbers after it, separated by blanks,
// line breaks or commas, are its values in row order. A value is a finite decimal
// number ("12", "-0.5", "1.5e2") or "-", which stands for a cell the standard leaves
// empty. Every section of the table's layout must appear exactly once with exactly
// its number of values, in any order; anything else (an unknown section, a value
// outside a section, a bad number, a wrong count) refuses the whole file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct GearTableSection {
  const char* name;
  int count;
};

struct GearTableLayout {
  const char* fileName; // in the data folder
  const GearTableSection* sections;
  int sectionCount;
};

// One table file, parsed. Values are kept per section in the layout's order; a "-"
// cell is NaN.
class GearTable {
public:
  bool IsLoaded() const { return !m_sections.empty(); }
  // Value `index` of section `section`; NaN when the table is not loaded, the cell is
  // empty or the position lies outside the section.
  double Value(int section, int index) const;

private:
  friend bool ParseGearTable(std::string_view text, const GearTableLayout& layout, GearTable& table,
                             std::string* error);
  std::vector<std::vector<double>> m_sections;
};

// Parses one file's text against its layout. On failure `table` is left unloaded and
// `error` (when given) says what was wrong and on which line.
bool ParseGearTable(std::string_view text, const GearTableLayout& layout, GearTable& table, std::string* error);

// Reads and parses the file of `layout` in `folder`; false when it is missing, too
// large or refused.
bool LoadGearTable(const std::filesystem::path& folder, const GearTableLayout& layout, GearTable& table,
                   std::string* error);

// The data folders searched for table files, in order: the folder set with
// SetGearDataFolder, else "data/Cogwise" beside the module that holds the gear code,
// then "../../../data/Cogwise" from that module (the repository's data folder seen from
// a build tree build/<preset>/bin).
std::vector<std::filesystem::path> GearDataFolders();

// Makes the lookups read their tables from `folder` alone (an empty path restores the
// default folders) and forgets every table read so far.
void SetGearDataFolder(const std::filesystem::path& folder);

// The table of `layout` as the lookups see it: read on first use from the first data
// folder that has its file, then kept. An unreadable or refused file leaves the table
// unloaded; it is not tried again until SetGearDataFolder.
const GearTable& GetGearTable(const GearTableLayout& layout);
