// The input is a style record's text, one character per byte, stored in the host's style storage
// and loaded by name. It gives a style or, with the log line, none; a style it gives writes and
// reads back. The record is erased again, so every input finds the storage as it was.

#include "FuzzStyle.h"

#include "Style/SpcStyleStorage.h"

#include <KyTypHost.h>

#include <cstdint>
#include <string>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_tabulon_style_text {

KY_FUZZ_TEST_ONE_INPUT(fuzz_tabulon_style_text, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  stylefuzz::SetUpOnce();
  if (size > 0x40000)
    return 0;
  ULONGLONG object = 0;
  GetStylesNodeId(&object);
  kytyp::AddDbRecord(object, {u"Fuzz", u"SpecificationStyle", 0, std::u16string(data, data + size)});
  ISpecificationStyle* style = LoadStyle(u"Fuzz");
  if (style) {
    stylefuzz::CheckRoundTrip(style);
    style->release();
  }
  IKyDbRecord* record = FindStyleRecord(u"Fuzz", false);
  stylefuzz::Check(record != nullptr);
  record->erase();
  record->Release();
  stylefuzz::Check(kytyp::DbRecords(object)->empty());
  kytyp::ClearHostCalls();
  return 0;
}

} // namespace fuzz_tabulon_style_text
