// The input is a substitution file. Its reader ends with pairs whose keys and values are neither
// empty nor hold a quote, and reads nothing of a file above the cap.

#include "Export/SpcExportSupport.h"

#include <cstdint>
#include <cstdlib>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_tabulon_substitutions {

namespace {

void Check(bool ok) {
  if (!ok)
    std::abort();
}

bool Clean(const KyrStringW& text) { return !text.IsEmpty() && text.Find(u'"') < 0; }

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_tabulon_substitutions, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  ExportSubstitutions table;
  ParseExportSubstitutions(data, size, table);
  Check(size <= kMaxSubstitutionFileSize || table.empty());
  for (const auto& [key, value] : table)
    Check(Clean(key) && Clean(value));
  return 0;
}

} // namespace fuzz_tabulon_substitutions
