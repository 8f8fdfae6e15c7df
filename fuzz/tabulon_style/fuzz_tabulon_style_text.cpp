// The input is a style record's text, one character per byte. It gives a style or, with the log
// line, none; a style it gives writes and reads back.

#include "FuzzStyle.h"

#include "Style/SpcStyleText.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  stylefuzz::SetUpOnce();
  if (size > 0x40000)
    return 0;
  std::u16string text(data, data + size);
  ISpecificationStyle* style = StyleFromRecordText(text.c_str());
  if (style) {
    stylefuzz::CheckRoundTrip(style);
    style->release();
  }
  return 0;
}
