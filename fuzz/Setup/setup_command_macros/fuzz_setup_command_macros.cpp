// Any UTF-16 text as a command (up to a zero word) and a macro value (after it): a value with a
// double quote is refused, any other keeps the arguments the command has around it, and an
// argument quoted by the rules splits back to itself.
#include "ProcessRunner.h"

#include <kywin/winsys.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_setup_command_macros {

KY_FUZZ_TEST_ONE_INPUT(fuzz_setup_command_macros, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  std::u16string text;
  for (size_t i = 0; i + 1 < size; i += 2)
    text += static_cast<char16_t>(data[i] | data[i + 1] << 8);
  const size_t zero = text.find(u'\0');
  std::u16string command = text.substr(0, zero);
  const std::u16string value = zero == std::u16string::npos ? std::u16string() : text.substr(zero + 1);
  const std::vector<std::u16string> args = kywin::SplitWindowsCommandLine(command);
  if (args.empty())
    __builtin_trap();
  std::u16string program, arguments;
  if (SplitCommandLine(command, program, arguments) && program.size() + arguments.size() > command.size())
    __builtin_trap();
  if (value.find(u'\0') == std::u16string::npos) {
    const std::vector<std::u16string> back = kywin::SplitWindowsCommandLine(u"p " + kywin::QuoteWindowsArgument(value));
    if (back.size() != 2 || back[1] != value)
      __builtin_trap();
  }
  std::u16string expanded = command;
  const bool ok = ExpandCommandMacros(expanded, {{u"#Root#", value}});
  if (ok == (value.find(u'"') != std::u16string::npos && command.find(u"#Root#") != std::u16string::npos))
    __builtin_trap();
  // A value standing alone as an argument outside quotes arrives as that one argument.
  if (ok && value.find(u'\0') == std::u16string::npos && !value.empty()) {
    std::u16string alone = u"p #Root# q";
    if (ExpandCommandMacros(alone, {{u"#Root#", value}})) {
      const std::vector<std::u16string> got = kywin::SplitWindowsCommandLine(alone);
      const bool plain = value.find_first_of(u" \t") == std::u16string::npos;
      if (!plain && (got.size() != 3 || got[1] != value || got[2] != u"q"))
        __builtin_trap();
    }
  }
  return 0;
}

} // namespace fuzz_setup_command_macros
