// Legacy specification buffers are read field by field from stored bytes. The input's first
// 8 bytes choose the field kinds and blob out sizes; the rest is the buffer, read until a
// field does not fit. Every reader must stay inside the bytes it is given and inside the out
// buffer it is told of, and advance by at least one byte and at most what is left.

#include "Specification/SpcTextUtils.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_tabulon_unpack {

namespace {

void Check(bool ok) {
  if (!ok)
    std::abort();
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_tabulon_unpack, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  if (size < 8)
    return 0;
  uint64_t control = 0;
  std::memcpy(&control, data, 8);
  // The buffer gets an allocation of its own, so a read past its end is caught.
  const size_t length = size - 8;
  std::unique_ptr<char[]> buffer(new char[length ? length : 1]);
  if (length)
    std::memcpy(buffer.get(), data + 8, length);

  int pos = 0;
  const int total = static_cast<int>(length);
  for (int field = 0; field < 64 && pos < total; ++field) {
    const unsigned kind = static_cast<unsigned>(control >> ((field % 16) * 4)) & 3u;
    const unsigned sizeCode = static_cast<unsigned>(control >> ((field % 16) * 4 + 2)) & 3u;
    const char* at = buffer.get() + pos;
    const int left = total - pos;
    int used = -1;
    switch (kind) {
    case 0: {
      KyrStringW text;
      used = UnpackAnsiString(text, at, left);
      Check(std::char_traits<char16_t>::length(text) == static_cast<size_t>(text.GetLength()));
      break;
    }
    case 1: {
      CString text;
      used = AnsiToCString(text, at, left);
      break;
    }
    case 2: {
      int value = 0;
      used = UnpackInt(&value, at, left);
      Check(used == -1 || used == 4);
      break;
    }
    default: {
      static const int kOutSizes[4] = {-1, 0, 3, 64};
      const int outSize = kOutSizes[sizeCode];
      std::unique_ptr<uint8_t[]> out(new uint8_t[outSize > 0 ? outSize : 1]);
      used = UnpackBlob(outSize > 0 ? out.get() : nullptr, outSize, at, left);
      break;
    }
    }
    if (used < 0)
      break;
    Check(used >= 1 && used <= left);
    pos += used;
  }
  return 0;
}

} // namespace fuzz_tabulon_unpack
