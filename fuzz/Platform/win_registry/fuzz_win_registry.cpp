// Any bytes as a registry file: reading ends with keys or an error, and what was read, written
// back and read again, is the same.
#include <kywin/machine.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_win_registry {

KY_FUZZ_TEST_ONE_INPUT(fuzz_win_registry, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  const kywin::RegistryParse parsed = kywin::ParseRegistryFile({reinterpret_cast<const char*>(data), size});
  const kywin::RegistryParse again = kywin::ParseRegistryFile(kywin::FormatRegistryFile(parsed.keys));
  if (!again.error.empty() || again.keys.size() != parsed.keys.size())
    __builtin_trap();
  for (size_t k = 0; k < parsed.keys.size(); ++k) {
    const kywin::RegistryKey &a = parsed.keys[k], &b = again.keys[k];
    if (a.path != b.path || a.values.size() != b.values.size())
      __builtin_trap();
    for (size_t v = 0; v < a.values.size(); ++v)
      if (a.values[v].name != b.values[v].name || a.values[v].type != b.values[v].type ||
          a.values[v].data != b.values[v].data)
        __builtin_trap();
  }
  return 0;
}

} // namespace fuzz_win_registry
