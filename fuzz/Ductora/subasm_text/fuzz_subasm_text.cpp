// The input is a sub-assembly's "subasm" text: UTF-16 units, little-endian byte pairs (an odd
// last byte is dropped). The reader must stay inside the text; a text it refuses leaves the
// name empty and the handle 0; a text it takes names a handle above 0, and the text the
// placement writes for that name and handle reads back to the same two.

#include "RouteCmd/kyrCmdPiping.h"

#include <KyTypHostParts.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_subasm_text {

namespace {

void Check(bool ok) {
  if (!ok)
    std::abort();
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_subasm_text, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  std::u16string text;
  for (size_t i = 0; i + 1 < size; i += 2)
    text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  std::u16string name = u"old";
  LONGLONG handle = -1;
  if (!kytyp::ParseSubAssemblyText(text, name, handle)) {
    Check(name.empty() && handle == 0);
    return 0;
  }
  Check(handle > 0);
  // The placement writes names without zero units.
  if (name.find(u'\0') != std::u16string::npos)
    return 0;
  const KyrStringW written = FormatSubAssemblyText(name.c_str(), handle);
  std::u16string back;
  LONGLONG backHandle = 0;
  Check(kytyp::ParseSubAssemblyText(static_cast<const WCHAR*>(written), back, backHandle));
  Check(back == name && backHandle == handle);
  return 0;
}

} // namespace fuzz_subasm_text
