// Random bytes and damaged streams through the stream's reads: no crash, no read past
// the data (ASan), no endless walk. The walker is the fuzz target's.

#include "StreamWalker.h"

#include <KyTypHost.h>
#include <KyrStream.h>

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// A stream of the kind the plug-ins write: versioned chunks with counts, records,
// values of every type, a nested stream and a chunk of a kind the walker skips.
std::vector<BYTE> SampleStream() {
  IKyrStream* style = nullptr;
  IKyrStream* s = nullptr;
  EXPECT_EQ(kyrCreateStream(&style, 0), S_OK);
  EXPECT_EQ(kyrCreateStream(&s, 0), S_OK);
  style->beginChunk(1, 5, 0);
  style->writeKyrString(KyrStringW(u"Simple"));
  style->writeInt(3);
  style->endChunk();

  s->beginChunk(7, 13, 0);
  s->writeStream(style);
  s->writeInt(2);
  for (LONG record = 1; record <= 2; ++record) {
    s->beginChunk(1, 0, 0);
    s->writeInt(record);
    s->writeInt(4);
    s->writeInt(5);
    s->writeVariant(KYRVariant(u"Болт"));
    s->writeInt(6);
    s->writeVariant(KYRVariant(2.5));
    s->writeInt(9);
    s->writeVariant(KYRVariant(true));
    s->writeInt(20);
    kyrWorkID id{};
    id.id.Data1 = static_cast<uint32_t>(record);
    id.subId = -1;
    s->writeVariant(KYRVariant(id));
    s->endChunk();
  }
  KYRVariant list;
  const KyrStringW names[] = {KyrStringW(u"a"), KyrStringW(u"bc")};
  list.SetStringArray(names, 2);
  s->writeVariant(list);
  const BYTE blob[] = {1, 2, 3, 4, 5};
  s->writeBytes(blob, sizeof blob);
  s->beginChunk(2, 0, 0); // even major: the walker skips it
  s->writeDouble(1.25);
  s->endChunk();
  s->writeObjectId(kyrWorkID{});
  s->writeBool(false);
  s->endChunk();

  std::vector<BYTE> bytes;
  EXPECT_EQ(kytyp::StreamGetBytes(s, bytes), S_OK);
  s->Release();
  style->Release();
  return bytes;
}

TEST(KyrStreamRandomTest, AValidStreamIsWalkedCompletely) {
  const std::vector<BYTE> bytes = SampleStream();
  const auto counts = kytyp_walk::Exercise(bytes.data(), bytes.size());
  EXPECT_EQ(counts.chunks, 5u); // the outer chunk, two records, the skipped one, the style
  EXPECT_EQ(counts.skippedChunks, 1u);
  EXPECT_EQ(counts.streams, 1u);
  // In the style 2; in each record 10; in the outer chunk the style stream, the count,
  // the list, the blob, the id and the flag.
  EXPECT_EQ(counts.fields, 2u + 2 * 10u + 6u);
}

TEST(KyrStreamRandomTest, RandomBytesNeverCrash) {
  std::mt19937 random(20240611);
  for (int round = 0; round < 3000; ++round) {
    std::vector<BYTE> bytes(random() % 300);
    for (auto& b : bytes)
      b = static_cast<BYTE>(random());
    // Bias towards tags, so the reads get past the first byte often.
    for (auto& b : bytes)
      if (random() % 3 == 0)
        b = static_cast<BYTE>(random() % 12);
    kytyp_walk::Exercise(bytes.data(), bytes.size());
  }
}

TEST(KyrStreamRandomTest, DamagedStreamsNeverCrash) {
  const std::vector<BYTE> sample = SampleStream();
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    std::vector<BYTE> bytes = sample;
    switch (round % 4) {
    case 0: // flipped bytes
      for (int n = 1 + static_cast<int>(random() % 4); n > 0; --n)
        bytes[random() % bytes.size()] ^= static_cast<BYTE>(1 + random() % 255);
      break;
    case 1: // cut short
      bytes.resize(random() % bytes.size());
      break;
    case 2: { // a length or count set to an extreme
      const size_t at = random() % (bytes.size() - 4);
      const uint32_t values[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, static_cast<uint32_t>(random() % 64)};
      const uint32_t v = values[random() % 6];
      for (int k = 0; k < 4; ++k)
        bytes[at + static_cast<size_t>(k)] = static_cast<BYTE>(v >> (8 * k));
      break;
    }
    default: // a piece repeated or dropped
      if (random() % 2) {
        const size_t from = random() % bytes.size();
        const size_t to = from + random() % (bytes.size() - from);
        bytes.insert(bytes.begin() + static_cast<long>(to), sample.begin() + static_cast<long>(from),
                     sample.begin() + static_cast<long>(to));
      } else {
        const size_t from = random() % bytes.size();
        bytes.erase(bytes.begin() + static_cast<long>(from),
                    bytes.begin() + static_cast<long>(from + random() % (bytes.size() - from)));
      }
      break;
    }
    kytyp_walk::Exercise(bytes.data(), bytes.size());
  }
}

// Chunks nested far deeper than the walker descends, and nested streams inside nested
// streams: the reads stay bounded.
TEST(KyrStreamRandomTest, DeepNestingIsBounded) {
  IKyrStream* s = nullptr;
  ASSERT_EQ(kyrCreateStream(&s, 0), S_OK);
  for (int n = 0; n < 5000; ++n)
    ASSERT_EQ(s->beginChunk(1, 0, 0), S_OK);
  ASSERT_EQ(s->writeInt(1), S_OK);
  for (int n = 0; n < 5000; ++n)
    ASSERT_EQ(s->endChunk(), S_OK);
  for (int n = 0; n < 200; ++n) {
    IKyrStream* outer = nullptr;
    ASSERT_EQ(kyrCreateStream(&outer, 0), S_OK);
    ASSERT_EQ(outer->writeStream(s), S_OK);
    s->Release();
    s = outer;
  }
  std::vector<BYTE> bytes;
  ASSERT_EQ(kytyp::StreamGetBytes(s, bytes), S_OK);
  s->Release();
  const auto counts = kytyp_walk::Exercise(bytes.data(), bytes.size());
  EXPECT_EQ(counts.streams, static_cast<uint64_t>(kytyp_walk::kMaxDepth + 1));
}

} // namespace
