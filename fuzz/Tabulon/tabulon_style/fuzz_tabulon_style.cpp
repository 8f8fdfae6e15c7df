// The input is a style stream. A read either succeeds, and then what it read writes and reads
// back to the same, or fails and leaves the style exactly as it was.

#include "FuzzStyle.h"

#include <KyTypHost.h>

#include <cstdint>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_tabulon_style {

KY_FUZZ_TEST_ONE_INPUT(fuzz_tabulon_style, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  stylefuzz::SetUpOnce();
  stylefuzz::StreamPtr stream;
  kyrCreateStream(stream, 0);
  if (!stream || FAILED(kytyp::StreamSetBytes(stream, data, size)))
    return 0;
  stylefuzz::Fixture& fixture = stylefuzz::Fixture::Get();
  const MObjPtr<CSpecificationStyle> style = fixture.Style();
  if (style->Read(stream) != S_OK) {
    stylefuzz::Check(stylefuzz::Snapshot(style) == fixture.Filled());
    return 0;
  }
  stylefuzz::CheckRoundTrip(style);
  fixture.Changed();
  return 0;
}

} // namespace fuzz_tabulon_style
