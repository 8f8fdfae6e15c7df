// The fuzzer's bytes read as fields: past the end every read gives 0, so any input decodes.
#pragma once

#include <KyGePoint3d.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace kyfuzz {

// A broken invariant ends the run where libFuzzer sees it.
inline void Check(bool ok) {
  if (!ok)
    std::abort();
}

struct Bytes {
  const uint8_t* data;
  size_t size;
  size_t at = 0;

  uint8_t Byte() { return at < size ? data[at++] : 0; }
  // Eight bytes as they stand: any bit pattern, infinities and NaN included.
  double Raw() {
    double value = 0.0;
    if (at + sizeof(value) <= size) {
      std::memcpy(&value, data + at, sizeof(value));
      at += sizeof(value);
    } else {
      at = size;
    }
    return value;
  }
  KyGePoint3d RawPoint() {
    const double x = Raw(), y = Raw(), z = Raw();
    return KyGePoint3d(x, y, z);
  }
};

} // namespace kyfuzz
