// The input: a formatted text, byte by byte, where 0xF0 to 0xF3 stand for the encoding's four
// marks and any other byte for itself. Reading it back never keeps a line break, and a text that
// the notation converter wrote comes back as the notation's base|upper|lower.

#include "Export/SpcFormattedText.h"
#include "TabulonModule.h"

#include <KyTypHost.h>
#include <afxwin.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_tabulon_formatted_text {

namespace {

void Check(bool ok) {
  if (!ok)
    std::abort();
}

void SetUpOnce() {
  static const bool done = [] {
    kytyp::ResetHost();
    gTabulonModule = ::GetModuleHandleW(nullptr);
    AfxSetResourceHandle(gTabulonModule);
    return true;
  }();
  (void)done;
}

bool Plain(const std::u16string& text) {
  for (char16_t c : text)
    if (c == u'|' || c == u'\r' || c == u'\n' || (c >= 0xE000 && c <= 0xE003))
      return false;
  return true;
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_tabulon_formatted_text, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  SetUpOnce();
  if (size > 2000)
    return 0;
  std::u16string text;
  for (size_t i = 0; i < size; ++i)
    text += data[i] >= 0xF0 && data[i] <= 0xF3 ? static_cast<char16_t>(0xE000 + (data[i] - 0xF0))
                                               : static_cast<char16_t>(data[i] ? data[i] : u' ');
  KyrStringW result(u"untouched");
  if (ConvertFormattedText(text.c_str(), result)) {
    for (const WCHAR* c = result; *c; ++c)
      Check(*c != u'\r' && *c != u'\n');
  } else {
    Check(std::u16string(static_cast<const WCHAR*>(result)) == u"untouched");
  }

  // The input split in three as a notation with both parts: converted and read back.
  const size_t third = text.size() / 3;
  const std::u16string base = text.substr(0, third);
  const std::u16string upper = text.substr(third, third);
  const std::u16string lower = text.substr(2 * third);
  if (!upper.empty() && !lower.empty() && Plain(base) && Plain(upper) && Plain(lower)) {
    const std::u16string notation = base + u"|" + upper + u"|" + lower + u"|";
    KyrStringW back;
    Check(ConvertFormattedText(ConvertStackedText(notation.c_str()), back));
    Check(std::u16string(static_cast<const WCHAR*>(back)) == base + u"|" + upper + u"|" + lower);
  }
  return 0;
}

} // namespace fuzz_tabulon_formatted_text
