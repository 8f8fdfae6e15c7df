// A small plug-in-like module for the tests: its own string table, and a call of
// KyCoreGetModuleToken from its own code.

#include <KyCore.h>

#include <string>

// The token comes from the return address, so the call must not be a tail call (that
// would return into this function's caller); the volatile keeps it a real call.
extern "C" KYWIN_API ULONGLONG KyCoreTestModuleToken() {
  volatile ULONGLONG token = KyCoreGetModuleToken(0);
  return token;
}

namespace {
// 300 characters: longer than a first guess of a loading buffer.
const std::u16string kLongText = std::u16string(299, u'ж') + u"!";
} // namespace

KYWIN_STRING_TABLE = {
    {1033, 101, u"Pipe"},           {1049, 101, u"Труба"}, {1033, 102, u"Only in English"},
    {1033, 103, kLongText.c_str()}, {1033, 104, u""},      {0, 0, nullptr},
};
