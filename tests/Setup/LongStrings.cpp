// A module with string tables whose texts are longer than setup's first string buffer.
#include <kywin/module.h>

#include <string>

namespace {
const std::u16string kRussian(5000, u'\u0436'); // "ж"
const std::u16string kNeutral(1023, u'x');      // exactly what the first buffer holds
} // namespace

KYWIN_STRING_TABLE = {{1049, 300, kRussian.c_str()}, {0, 300, kNeutral.c_str()}, {0, 0, nullptr}};
