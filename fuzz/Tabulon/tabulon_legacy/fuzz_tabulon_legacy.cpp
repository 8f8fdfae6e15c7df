// The input is a legacy specification buffer. Its value records are read one after another, then
// the whole buffer is loaded into a specification. Every read stays inside the input (which has
// an allocation of its own); a load either uses at most the input and then saves and loads back
// to the same, or fails and leaves the specification exactly as it was.

#include "FuzzSpecification.h"

#include "Specification/SpcLegacy.h"

#include <afx.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_tabulon_legacy {

KY_FUZZ_TEST_ONE_INPUT(fuzz_tabulon_legacy, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  spcfuzz::SetUpOnce();
  if (size > 0x100000)
    return 0;
  const int length = static_cast<int>(size);
  std::unique_ptr<BYTE[]> bytes(new BYTE[size ? size : 1]);
  if (size)
    std::memcpy(bytes.get(), data, size);
  const BYTE* buffer = size ? bytes.get() : nullptr;

  for (int pos = 0; pos < length;) {
    KYRVariant value;
    const int used = ReadLegacyValue(value, buffer + pos, length - pos);
    if (used < 0)
      break;
    spcfuzz::Check(used >= SPC_LEGACY_VALUE_HEAD && used <= length - pos);
    pos += used;
  }

  spcfuzz::Fixture& fixture = spcfuzz::Fixture::Get();
  const MObjPtr<spcfuzz::FuzzSpecification> spc = fixture.Specification();
  const int used = spc->LoadLegacy(buffer, length);
  if (used <= 0) {
    spcfuzz::Check(spc->Dump() == fixture.FilledDump());
    return 0;
  }
  fixture.Changed();
  spcfuzz::Check(used <= length);
  spcfuzz::CheckRoundTrip(*spc);
  return 0;
}

} // namespace fuzz_tabulon_legacy
