// Any UTF-16 text as setup's command line: every scanner ends inside the text, the properties
// are whole tokens of it (one space after each, so at most twice the text when tokens touch), and the administrative
// target scan leaves the text as it was.
#include "CommandLine.h"
#include "SetupLog.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_setup_cmdline {

KY_FUZZ_TEST_ONE_INPUT(fuzz_setup_cmdline, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  std::u16string line;
  for (size_t i = 0; i + 1 < size; i += 2)
    line += static_cast<char16_t>(data[i] | data[i + 1] << 8);
  const std::u16string before = line;
  const char16_t* text = line.c_str();
  const size_t length = std::char_traits<char16_t>::length(text);

  const SetupMode mode = ClassifyCommandLine(text);
  if (mode != ModeInstall && mode != ModeUsage && mode != ModeDefault && mode != ModeAdmin)
    __builtin_trap();
  const int level = GetUILevel(text);
  if (level != 2 && level != 5 && level != 67)
    __builtin_trap();
  SetupContext context;
  ParseSetupOptions(text, context);
  if (context.logPath.size() > length)
    __builtin_trap();
  std::u16string properties;
  CollectPublicProperties(text, properties);
  if (properties.size() > 2 * length)
    __builtin_trap();
  std::u16string target;
  const int result = ParseAdminTarget(text, target);
  if ((result != 0 && result != kBadAdminTarget) || target.size() > length || line != before)
    __builtin_trap();
  const char16_t* p = text;
  CommandToken token;
  while (NextToken(p, token))
    if (token.begin < text || token.end > text + length || token.end <= token.begin)
      __builtin_trap();
  (void)HideSecrets(line);
  return 0;
}

} // namespace fuzz_setup_cmdline
