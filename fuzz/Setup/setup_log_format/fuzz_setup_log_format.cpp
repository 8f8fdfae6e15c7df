// Random texts and arguments through the log's line formatter: the line is never longer than
// the log takes, keeps the line end of the formatted text, and never splits a surrogate pair.
// The format is random text with conversions drawn from those the log lines use, in an order
// that matches the fixed arguments (text, number, text, number, text, number).
#include "SetupLog.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_setup_log_format {

namespace {

std::u16string Line(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::u16string line = FormatLogLine(format, args);
  va_end(args);
  return line;
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_setup_log_format, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  std::u16string units;
  for (size_t i = 0; i + 1 < size; i += 2)
    units += static_cast<char16_t>(data[i] | data[i + 1] << 8);
  // Four texts split at U+0001: three arguments and the literal parts of the format.
  std::u16string parts[4];
  size_t n = 0;
  for (char16_t c : units) {
    if (c == u'\x01' && n < 3)
      ++n;
    else if (c)
      parts[n] += c;
  }
  static constexpr const char16_t* kTextConversions[] = {u"%s", u"'%s'", u"%.3s", u"%10s"};
  static constexpr const char16_t* kNumberConversions[] = {u"%d", u"%u", u"0x%X", u"%08X"};
  std::u16string format;
  const char16_t choice = units.empty() ? 0 : units[0];
  for (int k = 0; k < 6; ++k) {
    for (char16_t c : parts[3].substr(0, 40))
      format += c == u'%' ? std::u16string(u"%%") : std::u16string(1, c);
    format += (k % 2 ? kNumberConversions : kTextConversions)[(choice >> (2 * k)) & 3];
  }
  format += parts[3].size() % 3 == 0 ? u"\r\n" : parts[3].size() % 3 == 1 ? u"\n" : u"";
  const int number = static_cast<int>(size * 2654435761u);
  const std::u16string line =
      Line(format.c_str(), parts[0].c_str(), number, parts[1].c_str(), -number, parts[2].c_str(), number ^ 0x5A5A);
  if (line.size() > kMaxLogLine)
    __builtin_trap();
  // A long random text cut alone: it keeps its line end and never ends inside a surrogate pair.
  const std::u16string text = units + units + units;
  const std::u16string cut = CutLogLine(text + u"\r\n");
  if (cut.size() > kMaxLogLine || !cut.ends_with(u"\r\n"))
    __builtin_trap();
  const std::u16string body = cut.substr(0, cut.size() - 2);
  if (body.size() < text.size() && !body.empty() && body.back() >= 0xD800 && body.back() < 0xDC00 &&
      text[body.size()] >= 0xDC00 && text[body.size()] < 0xE000)
    __builtin_trap();
  return 0;
}

} // namespace fuzz_setup_log_format
