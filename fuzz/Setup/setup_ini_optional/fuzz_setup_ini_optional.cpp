// Any UTF-16 units as a section buffer, with or without its end marks: the walk never reads past
// the buffer (the sanitizer sees each one on the heap at its exact size) and answers the same as
// a plain search of its entries.
#include "SettingsFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_setup_ini_optional {

KY_FUZZ_TEST_ONE_INPUT(fuzz_setup_ini_optional, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  const size_t units = size / 2;
  std::unique_ptr<char16_t[]> buffer(new char16_t[units ? units : 1]);
  for (size_t i = 0; i < units; ++i)
    buffer[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
  const bool found = SectionHasOptional(buffer.get(), units);
  // The same by entries: up to the first empty entry, each after its blanks.
  bool expected = false;
  size_t i = 0;
  while (i < units && buffer[i]) {
    size_t end = i;
    while (end < units && buffer[end])
      ++end;
    std::u16string_view entry(buffer.get() + i, end - i);
    const size_t start = entry.find_first_not_of(u" \t");
    if (start != std::u16string_view::npos && entry.substr(start).starts_with(u"Optional"))
      expected = true;
    i = end + 1;
  }
  if (found != expected)
    __builtin_trap();
  return 0;
}

} // namespace fuzz_setup_ini_optional
