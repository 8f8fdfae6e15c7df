// Stored host streams come back from drawings, settings texts and documents: any bytes
// must read without a crash, a read past the data or an endless loop.

#include "StreamWalker.h"

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_kytyp_stream {

KY_FUZZ_TEST_ONE_INPUT(fuzz_kytyp_stream, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  kytyp_walk::Exercise(data, size);
  return 0;
}

} // namespace fuzz_kytyp_stream
