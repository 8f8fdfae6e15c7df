// The input is a style in the legacy byte layout. A read uses at most the input's bytes (which
// have an allocation of their own) and then writes and reads back to the same, or fails and
// leaves the style exactly as it was.

#include "FuzzStyle.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_tabulon_style_legacy {

KY_FUZZ_TEST_ONE_INPUT(fuzz_tabulon_style_legacy, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  stylefuzz::SetUpOnce();
  if (size > 0x100000)
    return 0;
  std::unique_ptr<BYTE[]> bytes(new BYTE[size ? size : 1]);
  if (size)
    std::memcpy(bytes.get(), data, size);
  stylefuzz::Fixture& fixture = stylefuzz::Fixture::Get();
  const MObjPtr<CSpecificationStyle> style = fixture.Style();
  const int used = style->ReadLegacy(size ? bytes.get() : nullptr, static_cast<int>(size));
  if (used <= 0) {
    stylefuzz::Check(stylefuzz::Snapshot(style) == fixture.Filled());
    return 0;
  }
  stylefuzz::Check(used <= static_cast<int>(size));
  stylefuzz::CheckRoundTrip(style);
  fixture.Changed();
  return 0;
}

} // namespace fuzz_tabulon_style_legacy
