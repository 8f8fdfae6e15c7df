// Parses arbitrary bytes as each gear table file and reads every cell of what was
// accepted, as the lookups would.

#include "Accuracy/GearTables.h"
#include "Accuracy/GearTolerances.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_gear_tables {

KY_FUZZ_TEST_ONE_INPUT(fuzz_gear_tables, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const GearTableLayout* layouts[] = {&kRunoutToleranceBaseLayout, &kConstantChordDeviationsLayout,
                                      &kCommonNormalDeviationsLayout, &kBevelToothThicknessTolerancesLayout,
                                      &kBevelHeadAngleCoefficientsLayout};
  for (const GearTableLayout* layout : layouts) {
    GearTable table;
    std::string error;
    const bool ok = ParseGearTable(text, *layout, table, &error);
    if (ok != table.IsLoaded() || (!ok && error.empty()))
      std::abort();
    for (int s = -1; s <= layout->sectionCount; ++s) {
      for (int i = -1; i <= (s >= 0 && s < layout->sectionCount ? layout->sections[s].count : 0); ++i) {
        const double value = table.Value(s, i);
        if (std::isinf(value))
          std::abort(); // the reader takes finite numbers only
      }
    }
  }
  return 0;
}

} // namespace fuzz_gear_tables
