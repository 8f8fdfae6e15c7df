// The input is the named document data of a specification: a stream of chunks. The loader reads
// up to four chunks from it. Each load either succeeds, and then what it loaded saves and loads
// back to the same, or fails and leaves the specification exactly as it was.

#include "FuzzSpecification.h"

#include <afx.h>

#include <cstdint>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_tabulon_stream {

KY_FUZZ_TEST_ONE_INPUT(fuzz_tabulon_stream, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  spcfuzz::SetUpOnce();
  spctest::Stream stream;
  if (FAILED(kytyp::StreamSetBytes(stream, data, size)))
    return 0;
  spcfuzz::Fixture& fixture = spcfuzz::Fixture::Get();
  const MObjPtr<spcfuzz::FuzzSpecification> spc = fixture.Specification();
  // What the specification holds before each chunk: the filled one until a load succeeds.
  std::string before = fixture.FilledDump();
  bool changed = false;
  for (int chunk = 0; chunk < 4 && !stream->isEnd(); ++chunk) {
    WORD major = 0;
    WORD minor = 0;
    const HRESULT hr = spc->Load(stream, &major, &minor);
    if (hr != S_OK) {
      spcfuzz::Check(spc->Dump() == before);
      continue;
    }
    changed = true;
    spcfuzz::Check(major <= SPC_CHUNK_MAJOR);
    before = spcfuzz::CheckRoundTrip(*spc);
  }
  if (changed)
    fixture.Changed();
  return 0;
}

} // namespace fuzz_tabulon_stream
