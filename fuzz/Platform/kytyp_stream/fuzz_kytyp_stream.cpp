// Stored host streams come back from drawings, settings texts and documents: any bytes
// must read without a crash, a read past the data or an endless loop.

#include "StreamWalker.h"

#include "FuzzHost.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const kyfuzz::HostRecordsClear clearRecords;
  kytyp_walk::Exercise(data, size);
  return 0;
}
