// Any bytes as a probe's output: the text never starts or ends with a blank or line end, and
// never holds more characters than there were bytes.
#include "ProcessRunner.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_setup_probe_output {

KY_FUZZ_TEST_ONE_INPUT(fuzz_setup_probe_output, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::u16string text = RunExe::DecodeOutput(bytes);
  if (text.size() > size)
    __builtin_trap();
  const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  if (!text.empty() && (blank(text.front()) || blank(text.back())))
    __builtin_trap();
  return 0;
}

} // namespace fuzz_setup_probe_output
