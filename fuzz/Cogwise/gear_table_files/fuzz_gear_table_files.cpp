// Any bytes as one gear table file in a temporary data folder: the loader reads exactly what
// the parser takes from the same bytes, the lookups' kept table (GetGearTable) is that table,
// and the tables whose files are missing stay unloaded. The folder search answers the folder
// it was given, and the default folders once it is cleared.
//
// Input: byte 0 picks the table (its low bits) and, with bit 7, puts a folder where the file
// should be; the rest is the file.
//
// KY_WRITE_SEEDS=FOLDER writes one complete file of every table (and the spur runout file
// with empty cells) and exits.

#include "Accuracy/GearTables.h"
#include "Accuracy/GearTolerances.h"

#include <kywin/testing.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_gear_table_files {

namespace fs = std::filesystem;

namespace {

const GearTableLayout* const kLayouts[] = {&kRunoutToleranceBaseLayout, &kConstantChordDeviationsLayout,
                                           &kCommonNormalDeviationsLayout, &kBevelToothThicknessTolerancesLayout,
                                           &kBevelHeadAngleCoefficientsLayout};
constexpr int kLayoutCount = sizeof kLayouts / sizeof kLayouts[0];

void Check(bool ok) {
  if (!ok)
    std::abort();
}

bool SameCell(double a, double b) { return std::isnan(a) ? std::isnan(b) : a == b; }

bool SameTable(const GearTable& a, const GearTable& b, const GearTableLayout& layout) {
  if (a.IsLoaded() != b.IsLoaded())
    return false;
  for (int s = 0; s < layout.sectionCount; ++s)
    for (int i = 0; i < layout.sections[s].count; ++i)
      if (!SameCell(a.Value(s, i), b.Value(s, i)))
        return false;
  return true;
}

// The data folder of this process, removed at exit.
const fs::path& Folder() {
  static const fs::path folder = [] {
    std::string name = (fs::temp_directory_path() / "ky-gear-tables-XXXXXX").string();
    Check(::mkdtemp(name.data()) != nullptr);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(Folder(), ec);
    });
    return fs::path(name);
  }();
  return folder;
}

void WriteSeeds(const std::string& folder) {
  for (int l = 0; l < kLayoutCount; ++l) {
    const GearTableLayout& layout = *kLayouts[l];
    std::string text = "# " + std::string(layout.fileName) + "\n";
    for (int s = 0; s < layout.sectionCount; ++s) {
      text += "[" + std::string(layout.sections[s].name) + "]\n";
      for (int i = 0; i < layout.sections[s].count; ++i)
        text += (l == 0 && i % 9 == 4 ? std::string("-") : std::to_string(i + 1) + "." + std::to_string(s)) +
                (i % 8 == 7 ? "\n" : " ");
      text += "\n";
    }
    GearTable table;
    std::string error;
    Check(ParseGearTable(text, layout, table, &error));
    std::ofstream file(folder + "/" + layout.fileName, std::ios::binary);
    file.put(static_cast<char>(l));
    file << text;
    Check(static_cast<bool>(file));
  }
}

} // namespace

KY_FUZZ_INITIALIZE(fuzz_gear_table_files) {
  if (const char* folder = std::getenv("KY_WRITE_SEEDS")) {
    WriteSeeds(folder);
    std::exit(0);
  }
  return 0;
}

KY_FUZZ_TEST_ONE_INPUT(fuzz_gear_table_files, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  if (size < 1)
    return 0;
  const GearTableLayout& layout = *kLayouts[(data[0] & 0x7F) % kLayoutCount];
  const bool folderInstead = data[0] & 0x80;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  const fs::path& folder = Folder();
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    fs::remove_all(entry.path(), ec);
  const fs::path file = folder / layout.fileName;
  if (folderInstead) {
    Check(fs::create_directory(file));
  } else {
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    Check(static_cast<bool>(out));
  }

  GearTable parsed;
  // A file above 1 MiB is refused before it is read.
  const bool parsedOk = !folderInstead && bytes.size() <= (1u << 20) && ParseGearTable(bytes, layout, parsed, nullptr);

  GearTable loaded;
  std::string error;
  const bool loadedOk = LoadGearTable(folder, layout, loaded, &error);
  Check(loadedOk == parsedOk && (loadedOk || !error.empty()));
  Check(SameTable(loaded, parsed, layout));

  // The lookups read from this folder alone, and keep what they read.
  SetGearDataFolder(folder);
  const std::vector<fs::path> folders = GearDataFolders();
  Check(folders.size() == 1 && folders[0] == folder);
  kywin::ClearDebugOutput();
  for (int repeat = 0; repeat < 2; ++repeat)
    Check(SameTable(GetGearTable(layout), parsed, layout));
  // A refused file is named on the debug output, once: the refusal is kept too.
  Check(kywin::TakeDebugOutput().size() == (parsedOk ? 0u : 1u));
  for (const GearTableLayout* other : kLayouts)
    if (other != &layout)
      Check(!GetGearTable(*other).IsLoaded());
  Check(kywin::TakeDebugOutput().empty());

  SetGearDataFolder({});
  Check(!GearDataFolders().empty());
  return 0;
}

} // namespace fuzz_gear_table_files
