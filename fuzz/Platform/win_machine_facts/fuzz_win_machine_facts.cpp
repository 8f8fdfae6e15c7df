// Any bytes as a machine facts file: reading ends, and the facts read, written and read again
// are the same.
#include <kywin/machine.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_win_machine_facts {

KY_FUZZ_TEST_ONE_INPUT(fuzz_win_machine_facts, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  const kywin::FactsParse parsed = kywin::ParseMachineFacts({reinterpret_cast<const char*>(data), size});
  const std::string written = kywin::FormatMachineFacts(parsed.facts);
  const kywin::FactsParse again = kywin::ParseMachineFacts(written);
  if (!again.error.empty() || kywin::FormatMachineFacts(again.facts) != written)
    __builtin_trap();
  return 0;
}

} // namespace fuzz_win_machine_facts
