// The input is a substitution file. Its reader ends with pairs whose keys and values are neither
// empty nor hold a quote, and reads nothing of a file above the cap.

#include "Export/SpcExportSupport.h"

#include <cstdint>
#include <cstdlib>

#include "FuzzHost.h"

namespace {

void Check(bool ok) {
  if (!ok)
    std::abort();
}

bool Clean(const KyrStringW& text) { return !text.IsEmpty() && text.Find(u'"') < 0; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const kyfuzz::HostRecordsClear clearRecords;
  ExportSubstitutions table;
  ParseExportSubstitutions(data, size, table);
  Check(size <= kMaxSubstitutionFileSize || table.empty());
  for (const auto& [key, value] : table)
    Check(Clean(key) && Clean(value));
  return 0;
}
