// Any bytes as a component's options file: the password is set in its [options] section, and
// setting it again changes nothing.
#include "SettingsFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_setup_options_copy {

KY_FUZZ_TEST_ONE_INPUT(fuzz_setup_options_copy, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string once = WithIniValue(text, u"options", u"Password", u"s3cret", u"options.ini");
  if (once.find("=s3cret\r\n") == std::string::npos)
    __builtin_trap();
  if (WithIniValue(once, u"options", u"Password", u"s3cret", u"options.ini") != once)
    __builtin_trap();
  return 0;
}

} // namespace fuzz_setup_options_copy
