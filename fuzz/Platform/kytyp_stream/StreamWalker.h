// Reads whatever bytes a host stream holds through the stream's own reads, the way a
// reader that knows nothing of the content would: open each chunk (descend or skip
// it), else try every field read until one takes the next field. Every read that
// succeeds consumes at least one byte, so a walk always ends. Whatever comes back is
// checked: values survive a write and read again byte for byte, and their text form
// reads back to the same text. A broken rule aborts.
//
// Shared by the libFuzzer target and the randomized unit test.
#pragma once

#include <KyTypHost.h>
#include <KyrArray.h>
#include <KyrEntityGeometry.h>
#include <KyrStream.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kytyp_walk {

// Deeper chunks and nested streams are skipped unread: the walk recurses.
constexpr int kMaxDepth = 48;

inline void Check(bool condition) {
  if (!condition)
    std::abort();
}

// Texts compared unit by unit (the strings' own equality collates, which is slow).
inline bool SameText(const KyrStringW& a, const KyrStringW& b) {
  return a.GetLength() == b.GetLength() && std::memcmp(static_cast<const WCHAR*>(a), static_cast<const WCHAR*>(b),
                                                       sizeof(WCHAR) * static_cast<size_t>(a.GetLength())) == 0;
}

struct Counts {
  uint64_t chunks = 0;
  uint64_t skippedChunks = 0;
  uint64_t fields = 0;
  uint64_t streams = 0;
};

inline std::vector<BYTE> Bytes(IKyrStream* stream) {
  std::vector<BYTE> bytes;
  Check(SUCCEEDED(kytyp::StreamGetBytes(stream, bytes)));
  return bytes;
}

// A value read from a stream is written again, read back and written once more: both
// writes must give the same bytes. Its text form reads back to the same text.
inline void CheckVariant(const KYRVariant& value) {
  IKyrStream* first = nullptr;
  IKyrStream* second = nullptr;
  Check(SUCCEEDED(kyrCreateStream(&first, 0)) && SUCCEEDED(kyrCreateStream(&second, 0)));
  Check(SUCCEEDED(first->writeVariant(value)));
  KYRVariant again;
  Check(SUCCEEDED(first->readVariant(&again)));
  Check(first->isEnd());
  Check(SUCCEEDED(second->writeVariant(again)));
  Check(Bytes(first) == Bytes(second));
  first->Release();
  second->Release();

  const KyrStringW text = value.ToString();
  KYRVariant parsed;
  Check(parsed.FromString(value.GetType(), text));
  Check(parsed.GetType() == value.GetType());
  Check(SameText(parsed.ToString(), text));

  KYRVariant copy(value);
  Check(copy.GetType() == value.GetType() && copy.GetCount() == value.GetCount());
  Check(SameText(copy.ToString(), text));
  (void)value.GetInt();
  (void)value.GetDouble();
  (void)value.GetBool();
  (void)value.GetWorkId();
  copy.Clear();
  Check(copy.IsEmpty());
}

// Geometry read from a stream is written again and reads back as items of the same types,
// colours and properties, in as many bytes. Shapes are compared no closer: an arc's
// vectors are made unit on every read, which may move their last bits.
inline void CheckGeometry(const kyrGeomEntArray& items) {
  IKyrStream* first = nullptr;
  IKyrStream* second = nullptr;
  Check(SUCCEEDED(kyrCreateStream(&first, 0)) && SUCCEEDED(kyrCreateStream(&second, 0)));
  Check(SUCCEEDED(first->writeGeometryArray(items)));
  kyrGeomEntArray again;
  Check(SUCCEEDED(first->readGeometryArray(&again)));
  Check(again.GetSize() == items.GetSize());
  for (int k = 0; k < items.GetSize(); ++k) {
    Check(again[k].getType() == items[k].getType() && again[k].getColor() == items[k].getColor());
    Check(again[k].getAttributes() == items[k].getAttributes() && again[k].isVisible() == items[k].isVisible());
    Check(again[k].getExtendedProperties() == items[k].getExtendedProperties());
  }
  Check(SUCCEEDED(second->writeGeometryArray(again)));
  Check(Bytes(first).size() == Bytes(second).size());
  first->Release();
  second->Release();
}

inline void Walk(IKyrStream* stream, int depth, Counts& counts);

// Tries each field read in turn; true when one of them took the next field.
inline bool ReadAnyField(IKyrStream* stream, int depth, Counts& counts) {
  LONG i = 0;
  double d = 0.0;
  BYTE b = 0;
  KyrStringW text;
  WCHAR small[8];
  BYTE block[8];
  int length = -1;
  GUID guid{};
  kyrWorkID id{};
  KYRVariant value;

  if (SUCCEEDED(stream->readInt(&i)) || SUCCEEDED(stream->readDouble(&d)) || SUCCEEDED(stream->readByte(&b)) ||
      SUCCEEDED(stream->readGuid(&guid)) || SUCCEEDED(stream->readWorkId(&id)) || SUCCEEDED(stream->readObjectId(&id)))
    return true;
  if (SUCCEEDED(stream->readKyrString(&text))) {
    Check(static_cast<const WCHAR*>(text) != nullptr);
    return true;
  }
  if (SUCCEEDED(stream->readBytes(block, sizeof block, &length))) {
    Check(length >= 0);
    return true;
  }
  if (SUCCEEDED(stream->readVariant(&value))) {
    CheckVariant(value);
    return true;
  }
  KyGePoint3d point;
  KyGeVector3d vector;
  if (SUCCEEDED(stream->readPoint(&point)) || SUCCEEDED(stream->readVector(&vector))) {
    Check(std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z));
    Check(std::isfinite(vector.x) && std::isfinite(vector.y) && std::isfinite(vector.z));
    return true;
  }
  KyrEntityGeometry item;
  if (SUCCEEDED(stream->readGeometry(&item))) {
    kyrGeomEntArray one;
    one.Add(item);
    CheckGeometry(one);
    return true;
  }
  kyrGeomEntArray items;
  if (SUCCEEDED(stream->readGeometryArray(&items))) {
    CheckGeometry(items);
    return true;
  }
  kyrWorkIDArray ids;
  if (SUCCEEDED(stream->readObjectIdArray(&ids)))
    return true;
  IKyrStream* nested = nullptr;
  Check(SUCCEEDED(kyrCreateStream(&nested, 0)));
  const bool took = SUCCEEDED(stream->readStream(nested, 0));
  if (took) {
    ++counts.streams;
    if (depth < kMaxDepth) {
      Check(SUCCEEDED(nested->seek(0, KYRSTM_SEEK_START)));
      Walk(nested, depth + 1, counts);
    }
  }
  nested->Release();
  if (took)
    return true;
  // Text into a small buffer: the kind of field is known to be no text by now, so
  // this must fail too, and leave the buffer's first unit alone.
  small[0] = u'#';
  Check(FAILED(stream->readText(small, sizeof small)) && small[0] == u'#');
  return false;
}

inline void Walk(IKyrStream* stream, int depth, Counts& counts) {
  for (;;) {
    WORD major = 0;
    WORD minor = 0;
    DWORD reserved = 1;
    if (SUCCEEDED(stream->readChunk(&major, &minor, &reserved))) {
      Check(reserved == 0);
      ++counts.chunks;
      // Chunks of even major numbers are unknown to this reader: skipped unread.
      if (depth < kMaxDepth && major % 2 == 1)
        Walk(stream, depth + 1, counts);
      else
        ++counts.skippedChunks;
      Check(SUCCEEDED(stream->endReadChunk()));
      continue;
    }
    if (!ReadAnyField(stream, depth, counts))
      break;
    ++counts.fields;
  }
}

// Operations driven by the script bytes on a stream that holds data: reads of every
// kind in any order, chunks opened and closed out of turn, seeks, copies and the text
// form. Nothing may crash; copies and text forms keep the bytes.
inline void RunScript(IKyrStream* stream, const uint8_t* script, size_t length) {
  for (size_t k = 0; k < length; ++k) {
    LONG i = 0;
    double d = 0.0;
    bool flag = false;
    KyrStringW text;
    WCHAR buffer[5];
    BYTE block[3];
    int n = 0;
    kyrWorkID id{};
    KYRVariant value;
    switch (script[k] % 16) {
    case 0: {
      WORD major = 0;
      (void)stream->readChunk(&major, nullptr, nullptr);
      break;
    }
    case 1: (void)stream->endReadChunk(); break;
    case 2: (void)stream->seek(0, KYRSTM_SEEK_CHUNK_END); break;
    case 3: (void)stream->readInt(&i); break;
    case 4: (void)stream->readDouble(&d); break;
    case 5: (void)stream->readBool(&flag); break;
    case 6: (void)stream->readText(buffer, sizeof buffer); break;
    case 7: (void)stream->readText(&text); break;
    case 8: (void)stream->readBytes(block, sizeof block, &n); break;
    case 9:
      (void)stream->readWorkId(&id);
      (void)stream->readObjectId(&id);
      break;
    case 10:
      if (SUCCEEDED(stream->readVariant(&value)))
        CheckVariant(value);
      break;
    case 11: {
      IKyrStream* nested = nullptr;
      Check(SUCCEEDED(kyrCreateStream(&nested, 0)));
      if (SUCCEEDED(stream->readStream(nested, 0))) {
        Counts counts;
        Walk(nested, kMaxDepth - 2, counts);
      }
      nested->Release();
      break;
    }
    case 12:
      // A seek into the middle of a field: the reads that follow see garbage.
      (void)stream->seek(static_cast<LONG>(script[k] / 16), KYRSTM_SEEK_START);
      break;
    case 13:
      (void)stream->isEnd();
      (void)stream->isEmpty();
      break;
    case 14: {
      IKyrStream* copy = nullptr;
      Check(SUCCEEDED(kyrCreateStream(&copy, 0)));
      Check(SUCCEEDED(stream->copyTo(copy)));
      Check(Bytes(copy) == Bytes(stream));
      copy->Release();
      break;
    }
    default: {
      Check(SUCCEEDED(stream->saveToText(&text)));
      IKyrStream* copy = nullptr;
      Check(SUCCEEDED(kyrCreateStream(&copy, 0)));
      Check(SUCCEEDED(copy->loadFromText(text)));
      Check(Bytes(copy) == Bytes(stream));
      copy->Release();
      break;
    }
    }
  }
}

// Everything the fuzz target and the randomized test run on one input.
inline Counts Exercise(const uint8_t* data, size_t size) {
  IKyrStream* stream = nullptr;
  Check(SUCCEEDED(kyrCreateStream(&stream, 0)));
  Check(SUCCEEDED(kytyp::StreamSetBytes(stream, data, size)));
  Counts counts;
  Walk(stream, 0, counts);
  Check(SUCCEEDED(stream->seek(0, KYRSTM_SEEK_START)));
  RunScript(stream, data, size < 128 ? size : 128);
  stream->Release();
  return counts;
}

} // namespace kytyp_walk
