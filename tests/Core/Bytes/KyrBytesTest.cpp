// The bounded byte reader and writer: little-endian values against bytes written out by
// hand, refusals at and past the end that leave buffer, output and position alone, and
// a writer-to-reader round trip. Buffers are heap blocks of exactly the size under test,
// so a read or write one byte past them is caught by the address sanitizer build.
#include <KyrBytes.h>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

// A heap block of exactly the given bytes, nothing after them.
struct ExactBytes {
  // The members are initialised in their declared order, size and then data, whatever order is
  // written here. A zero size still gives a block, but one with no readable byte.
  explicit ExactBytes(std::vector<BYTE> bytes) : size(bytes.size()), data(new BYTE[bytes.size()]) {
    // An empty vector may hand out a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (size)
      std::memcpy(data.get(), bytes.data(), size);
  }
  size_t size;
  std::unique_ptr<BYTE[]> data;
};

// Decodes the bytes twice, at the start of a block and one byte in. The vector is taken by value
// because the second pass changes it.
template <class T> void ExpectDecodes(std::vector<BYTE> bytes, T expected) {
  // The unary plus turns one-byte types into int, so the message shows 254 and not a character.
  SCOPED_TRACE(::testing::Message() << sizeof(T) << "-byte value, expected " << +expected);
  ExactBytes block(bytes);
  KyrByteReader in(block.data.get(), block.size);
  T value{};
  // An assertion here leaves this helper but not the test that called it, so the remaining values
  // are still tried.
  ASSERT_TRUE(in.Read(value));
  EXPECT_EQ(value, expected);
  EXPECT_EQ(in.Position(), sizeof(T));
  EXPECT_EQ(in.Remaining(), 0u);

  // The same bytes one place further on: any alignment reads alike.
  bytes.insert(bytes.begin(), 0xAA);
  // The filler byte 0xAA makes a mistake in the start position visible: a two-byte read of AA 34
  // 12 from offset 0 would give 0x34AA instead of 0x1234.
  ExactBytes shifted(bytes);
  KyrByteReader odd(shifted.data.get(), shifted.size);
  T again{};
  ASSERT_TRUE(odd.Skip(1));
  ASSERT_TRUE(odd.Read(again));
  EXPECT_EQ(again, expected);
}

TEST(KyrByteReader, ReadsLittleEndianValuesFromHandWrittenBytes) {
  ExpectDecodes<uint8_t>({0xFE}, 254);
  // The same byte as the line above, now signed: 254 - 256 = -2.
  ExpectDecodes<int8_t>({0xFE}, -2);
  ExpectDecodes<uint16_t>({0x34, 0x12}, 0x1234);
  // The low byte comes first, so 00 80 is 0x8000, which has just the sign bit set.
  ExpectDecodes<int16_t>({0x00, 0x80}, std::numeric_limits<int16_t>::min());
  ExpectDecodes<uint32_t>({0x78, 0x56, 0x34, 0x12}, 0x12345678u);
  ExpectDecodes<uint32_t>({0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFFFFFFu);
  ExpectDecodes<int32_t>({0xFE, 0xFF, 0xFF, 0xFF}, -2);
  ExpectDecodes<int32_t>({0xFF, 0xFF, 0xFF, 0x7F}, std::numeric_limits<int32_t>::max());
  ExpectDecodes<uint64_t>({0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}, 0x0102030405060708ull);
  ExpectDecodes<int64_t>({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80}, std::numeric_limits<int64_t>::min());
  // IEEE 754: 1.0f = 0x3F800000, -0.5f = 0xBF000000.
  ExpectDecodes<float>({0x00, 0x00, 0x80, 0x3F}, 1.0f);
  ExpectDecodes<float>({0x00, 0x00, 0x00, 0xBF}, -0.5f);
  // 1.0 = 0x3FF0000000000000, -2.5 = 0xC004000000000000, 0.1 = 0x3FB999999999999A.
  ExpectDecodes<double>({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F}, 1.0);
  ExpectDecodes<double>({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0xC0}, -2.5);
  // 0.1 has no exact binary form. Comparing for equality still works because the literal rounds to
  // the same bit pattern as the one written out.
  ExpectDecodes<double>({0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F}, 0.1);
}

TEST(KyrByteReader, ReadsNaNAndInfinityBitForBit) {
  ExactBytes block({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x7F,   // +infinity
                    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0xFF}); // a negative quiet NaN with payload 1
  KyrByteReader in(block.data.get(), block.size);
  double infinity = 0.0;
  double nan = 0.0;
  // The && fixes the order: infinity is taken from bytes 0 to 7 before nan is taken from bytes 8
  // to 15.
  ASSERT_TRUE(in.Read(infinity) && in.Read(nan));
  EXPECT_TRUE(std::isinf(infinity) && infinity > 0);
  ASSERT_TRUE(std::isnan(nan));
  // A NaN is unequal even to itself, so EXPECT_EQ on the doubles would fail. The bits also show
  // that the sign and the payload of 1 came through.
  EXPECT_EQ(std::bit_cast<uint64_t>(nan), 0xFFF8000000000001ull);
}

TEST(KyrByteReader, ReadsAGuidAsItsFieldsAreStored) {
  // {12345678-9ABC-DEF0-0102-030405060708}: the first three fields little-endian, the last
  // eight bytes in order.
  ExactBytes block({0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A, 0xF0, 0xDE, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08});
  KyrByteReader in(block.data.get(), block.size);
  GUID id{};
  // A GUID cannot be turned round as one 16-byte number: 78 56 34 12 becomes Data1, BC 9A becomes
  // Data2 and F0 DE becomes Data3, each reordered by itself.
  ASSERT_TRUE(in.Read(id));
  EXPECT_EQ(id.Data1, 0x12345678u);
  EXPECT_EQ(id.Data2, 0x9ABC);
  EXPECT_EQ(id.Data3, 0xDEF0);
  const uint8_t tail[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(std::memcmp(id.Data4, tail, 8), 0);
  EXPECT_EQ(in.Remaining(), 0u);
}

// A refused read: false, the output as it was, the position where it was.
template <class T> void ExpectRefused(KyrByteReader& in, T sentinel) {
  // The reader may already be partway through its bytes, so the position is compared with where it
  // stood and not with 0.
  const size_t before = in.Position();
  T value = sentinel;
  EXPECT_FALSE(in.Read(value));
  // Comparing bytes instead of values also catches a partly overwritten output, and works alike
  // for integers and floating point.
  EXPECT_EQ(std::memcmp(&value, &sentinel, sizeof(T)), 0);
  EXPECT_EQ(in.Position(), before);
}

// Tries the shortfall at the start of a block and again after a skip, since a check against the
// total size instead of the remaining size would pass the first and miss the second.
template <class T> void ExpectRefusedOneByteShort() {
  SCOPED_TRACE(::testing::Message() << sizeof(T) << "-byte value");
  ExactBytes block(std::vector<BYTE>(sizeof(T) - 1, 0x5A));
  KyrByteReader in(block.data.get(), block.size);
  ExpectRefused<T>(in, T(7));
  // Nor one byte short after the start.
  ExactBytes longer(std::vector<BYTE>(sizeof(T) + 2, 0x5A));
  // For a four-byte type the block has 6 bytes, and skipping 3 leaves 3. The total would be enough
  // for the value, the rest is not.
  KyrByteReader later(longer.data.get(), longer.size);
  ASSERT_TRUE(later.Skip(3));
  ExpectRefused<T>(later, T(7));
}

TEST(KyrByteReader, RefusesAValueOneByteShort) {
  ExpectRefusedOneByteShort<uint16_t>();
  ExpectRefusedOneByteShort<int32_t>();
  ExpectRefusedOneByteShort<uint32_t>();
  ExpectRefusedOneByteShort<int64_t>();
  ExpectRefusedOneByteShort<float>();
  ExpectRefusedOneByteShort<double>();

  // A GUID needs 16 bytes and gets 15. Its fields are read one after another in a simple reader,
  // so the whole size has to be checked before the first field is stored.
  ExactBytes block(std::vector<BYTE>(15, 0x5A));
  KyrByteReader in(block.data.get(), block.size);
  GUID id{0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 4}};
  const GUID before = id;
  EXPECT_FALSE(in.Read(id));
  EXPECT_EQ(std::memcmp(&id, &before, sizeof(GUID)), 0);
  EXPECT_EQ(in.Position(), 0u);
}

TEST(KyrByteReader, RefusesEveryReadAtTheEnd) {
  ExactBytes block({0x01, 0x02, 0x03, 0x04});
  KyrByteReader in(block.data.get(), block.size);
  int32_t value = 0;
  // Uses up the four bytes so that the refusals below start from exactly the end, with the
  // position equal to the size.
  ASSERT_TRUE(in.Read(value));
  ASSERT_EQ(in.Remaining(), 0u);

  ExpectRefused<uint8_t>(in, 9);
  ExpectRefused<int32_t>(in, 9);
  ExpectRefused<double>(in, 9.0);
  BYTE copy = 0xCC;
  EXPECT_FALSE(in.ReadBytes(&copy, 1));
  EXPECT_EQ(copy, 0xCC);
  KyrByteReader part;
  // A refused Take must leave the parent's position alone too, which the check for position 4
  // below covers together with the refused Skip.
  EXPECT_FALSE(in.Take(part, 1));
  EXPECT_FALSE(in.Skip(1));
  EXPECT_EQ(in.Position(), 4u);
  // Nothing asked for, nothing refused.
  EXPECT_TRUE(in.ReadBytes(nullptr, 0));
  // A zero length is valid even at the very end. Callers can therefore pass on an empty field
  // without a special case.
  EXPECT_TRUE(in.Skip(0));
}

TEST(KyrByteReader, RefusesALengthFieldLargerThanWhatRemains) {
  // A length of 5 with 4 bytes after it, then a count of 3 eight-byte elements with 16 after it.
  ExactBytes block({0x05, 0x00, 0x00, 0x00, 0xA1, 0xA2, 0xA3, 0xA4});
  KyrByteReader in(block.data.get(), block.size);
  int32_t length = -7;
  // ReadCount reads the field and then checks that count x unit bytes follow it. Here 5 x 1 is
  // more than the 4 left, so the position goes back to before the field, although the field itself
  // was readable.
  EXPECT_FALSE(in.ReadCount(length, 1));
  EXPECT_EQ(length, -7);
  EXPECT_EQ(in.Position(), 0u);

  // Read as a plain value, the length still cannot take more bytes than are there.
  ASSERT_TRUE(in.Read(length));
  // The value is needed below as the excessive length, so the test cannot go on without it.
  ASSERT_EQ(length, 5);
  BYTE copy[5] = {0, 0, 0, 0, 0};
  // The destination is large enough for all five bytes, so the refusal comes from the source
  // alone. A copy of the four available bytes would show up in copy[0].
  EXPECT_FALSE(in.ReadBytes(copy, static_cast<size_t>(length)));
  EXPECT_EQ(copy[0], 0);
  KyrByteReader part;
  EXPECT_FALSE(in.Take(part, static_cast<size_t>(length)));
  EXPECT_FALSE(in.Skip(static_cast<size_t>(length)));
  // Holds asks the same question as ReadCount for a count already in hand, without moving the
  // position.
  EXPECT_FALSE(in.Holds(length, 1));
  EXPECT_EQ(in.Position(), 4u);
  // What is there is still readable.
  ASSERT_TRUE(in.ReadBytes(copy, 4));
  EXPECT_EQ(copy[3], 0xA4);

  ExactBytes list({0x03, 0x00, 0x00, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  KyrByteReader items(list.data.get(), list.size);
  uint32_t count = 99;
  // 3 x 8 = 24 is more than the 16 bytes that follow. The refusal puts the position back, which is
  // why the next ReadCount can read the same field again with a smaller unit.
  EXPECT_FALSE(items.ReadCount(count, 8));
  EXPECT_EQ(count, 99u);
  EXPECT_TRUE(items.ReadCount(count, 5)); // 3 x 5 <= 16
  EXPECT_EQ(count, 3u);
}

TEST(KyrByteReader, RefusesNegativeAndHugeCounts) {
  struct Case {
    std::vector<BYTE> bytes;
    size_t unit;
  };
  // The first two counts are negative and must not turn into huge unsigned sizes. In the third,
  // multiplying by a unit of 0 would make any count fit, hence the minimum of 1. The last is a
  // plain shortage: 1 x 4 against 3 bytes.
  const Case cases[] = {
      {{0xFF, 0xFF, 0xFF, 0xFF, 0x00}, 1},             // -1
      {{0x00, 0x00, 0x00, 0x80, 0x00}, 1},             // INT32_MIN
      {{0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x00}, 0},       // INT32_MAX, a unit of 0 counts as 1
      {{0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 4}, // one element of 4 with 3 bytes left
  };
  for (const Case& c : cases) {
    ExactBytes block(c.bytes);
    KyrByteReader in(block.data.get(), block.size);
    int32_t count = 42;
    EXPECT_FALSE(in.ReadCount(count, c.unit));
    // The output keeps its value on refusal, so a caller that ignores the result does not pick up
    // the bad count.
    EXPECT_EQ(count, 42);
    EXPECT_EQ(in.Position(), 0u);
  }
  // Eight 0xFF bytes are the largest 64-bit count, with nothing after the field. The check must
  // work at full width, as cutting the count to fewer bits would change its value.
  ExactBytes wide({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  KyrByteReader in(wide.data.get(), wide.size);
  uint64_t count = 0;
  EXPECT_FALSE(in.ReadCount(count, 1));
}

TEST(KyrByteReader, TakesAPartThatEndsWhereItsBytesEnd) {
  ExactBytes block({0x02, 0x00, 0x00, 0x00, 0xEE});
  KyrByteReader in(block.data.get(), block.size);
  KyrByteReader head;
  // Take hands the next four bytes to a second reader and moves the first one past them, so the
  // two can then be read independently.
  ASSERT_TRUE(in.Take(head, 4));
  EXPECT_EQ(in.Position(), 4u);
  uint16_t low = 0;
  uint16_t high = 1;
  // Two 16-bit reads use up the part exactly: 02 00 gives 2 and 00 00 gives 0. The different
  // starting values show that both were really stored.
  ASSERT_TRUE(head.Read(low) && head.Read(high));
  EXPECT_EQ(low, 2);
  EXPECT_EQ(high, 0);
  // The part does not reach into the byte after it.
  ExpectRefused<uint8_t>(head, 0);
  // The refused read on the part did not disturb the outer reader, which still stands at offset 4.
  uint8_t last = 0;
  ASSERT_TRUE(in.Read(last));
  EXPECT_EQ(last, 0xEE);
}

TEST(KyrByteReader, SeeksWithinItsBytesOnly) {
  ExactBytes block({0x10, 0x20, 0x30});
  KyrByteReader in(block.data.get(), block.size);
  // The position may equal the size, which means at the end with nothing left. One further is
  // refused and leaves the position at 3.
  EXPECT_TRUE(in.Seek(3));
  EXPECT_EQ(in.Remaining(), 0u);
  EXPECT_FALSE(in.Seek(4));
  EXPECT_EQ(in.Position(), 3u);
  ASSERT_TRUE(in.Seek(2));
  // Here is a pointer into the caller's block, not a copy, so the block must outlive its use.
  EXPECT_EQ(in.Here(), block.data.get() + 2);
  uint8_t value = 0;
  ASSERT_TRUE(in.Read(value));
  EXPECT_EQ(value, 0x30);
}

TEST(KyrByteReader, HoldsNothingWithoutBytes) {
  // A null pointer with a size of 64 is treated like no bytes at all. Keeping the size would let
  // the range checks pass and the read go through null.
  for (KyrByteReader in : {KyrByteReader(), KyrByteReader(nullptr, 64)}) {
    EXPECT_EQ(in.Size(), 0u);
    EXPECT_EQ(in.Here(), nullptr);
    ExpectRefused<uint8_t>(in, 1);
    EXPECT_FALSE(in.Seek(1));
  }
}

// The reordering a big-endian host would take, checked here where it is not otherwise used.
TEST(KyrByteReader, SwapsBytesEndForEnd) {
  // Being checked at compile time, these also require SwapBytes to stay usable in constant
  // expressions.
  static_assert(kyrbytes_detail::SwapBytes<uint8_t>(0xAB) == 0xAB);
  static_assert(kyrbytes_detail::SwapBytes<uint16_t>(0x1234) == 0x3412);
  static_assert(kyrbytes_detail::SwapBytes<uint32_t>(0x11223344u) == 0x44332211u);
  EXPECT_EQ(kyrbytes_detail::SwapBytes<uint64_t>(0x0102030405060708ull), 0x0807060504030201ull);
  // High bits at both ends show that no sign is spread into the neighbouring bytes while shifting.
  EXPECT_EQ(kyrbytes_detail::SwapBytes<uint64_t>(0xFF00000000000080ull), 0x80000000000000FFull);
}

// ---- Writer ----

template <class T> void ExpectEncodes(T value, std::vector<BYTE> expected) {
  SCOPED_TRACE(::testing::Message() << sizeof(T) << "-byte value " << +value);
  // The block is as long as the expected bytes, so nothing remaining after the write means that
  // exactly that many bytes were produced.
  ExactBytes block(std::vector<BYTE>(expected.size(), 0));
  KyrByteWriter out(block.data.get(), block.size);
  ASSERT_TRUE(out.Write(value));
  EXPECT_EQ(out.Remaining(), 0u);
  // The whole block is compared, byte order included; 0xBEEF has to lie there as EF BE.
  EXPECT_EQ(std::vector<BYTE>(block.data.get(), block.data.get() + block.size), expected);
}

TEST(KyrByteWriter, WritesLittleEndianBytes) {
  ExpectEncodes<uint16_t>(0xBEEF, {0xEF, 0xBE});
  ExpectEncodes<int32_t>(-2, {0xFE, 0xFF, 0xFF, 0xFF});
  ExpectEncodes<uint32_t>(0x12345678u, {0x78, 0x56, 0x34, 0x12});
  ExpectEncodes<int64_t>(-1, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  ExpectEncodes<float>(1.0f, {0x00, 0x00, 0x80, 0x3F});
  ExpectEncodes<double>(-2.5, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0xC0});
}

TEST(KyrByteWriter, RefusesPastTheEndWithoutTouchingTheBytesAfter) {
  // The writer gets the first 7 bytes of 10; what it refuses leaves every byte as it was.
  BYTE bytes[10];
  std::memset(bytes, 0xCD, sizeof(bytes));
  // The writer is told 7 although 10 bytes exist. An overrun thus lands in memory the test can
  // inspect, and shows as a changed 0xCD.
  KyrByteWriter out(bytes, 7);
  ASSERT_TRUE(out.Write<uint32_t>(0));
  // Four of the 7 bytes are used and 3 are left. The value must be refused whole, since storing
  // its first three bytes would leave a damaged record.
  EXPECT_FALSE(out.Write<uint32_t>(0x11111111u)); // one byte short
  EXPECT_FALSE(out.Write<double>(1.0));
  EXPECT_FALSE(out.Write(GUID{}));
  const BYTE four[4] = {1, 2, 3, 4};
  EXPECT_FALSE(out.WriteBytes(four, 4));
  EXPECT_EQ(out.Position(), 4u);
  // Starts at 4 and not at 7: the free bytes inside the writer's range must be untouched as well.
  for (size_t k = 4; k < sizeof(bytes); ++k)
    EXPECT_EQ(bytes[k], 0xCD) << "byte " << k;
  // A refusal does not block the writer. Two bytes still fit after 4, leaving one, which then
  // takes a single byte but not another pair.
  ASSERT_TRUE(out.Write<uint16_t>(0x0102));
  EXPECT_FALSE(out.Write<uint16_t>(0x0304)); // one byte short
  ASSERT_TRUE(out.Write<uint8_t>(9));
  EXPECT_FALSE(out.Write<uint8_t>(9)); // at the end
  EXPECT_EQ(out.Position(), 7u);
  for (size_t k = 7; k < sizeof(bytes); ++k)
    EXPECT_EQ(bytes[k], 0xCD) << "byte " << k;
  EXPECT_FALSE(out.Seek(8));
  // As with the reader, a null buffer counts as empty whatever size is given.
  EXPECT_FALSE(KyrByteWriter(nullptr, 8).Write<uint8_t>(1));
}

TEST(KyrByteWriter, RoundTripsThroughTheReader) {
  const GUID id{0xA1B2C3D4, 0xE5F6, 0x0718, {0x29, 0x3A, 0x4B, 0x5C, 0x6D, 0x7E, 0x8F, 0x90}};
  const BYTE tail[3] = {'e', 'n', 'd'};
  // One term for each write below, in the same order, 50 bytes in total. There is no padding
  // between values, so a new write needs its own term here.
  constexpr size_t size = 1 + 2 + 4 + 4 + 8 + 4 + 8 + 16 + 3;
  ExactBytes block(std::vector<BYTE>(size, 0));
  KyrByteWriter out(block.data.get(), block.size);
  ASSERT_TRUE(out.Write<uint8_t>(0x7F));
  ASSERT_TRUE(out.Write<int16_t>(-12345));
  ASSERT_TRUE(out.Write<uint32_t>(4000000000u));
  ASSERT_TRUE(out.Write<int32_t>(std::numeric_limits<int32_t>::min()));
  ASSERT_TRUE(out.Write<int64_t>(-1234567890123456789ll));
  ASSERT_TRUE(out.Write<float>(-3.25f));
  ASSERT_TRUE(out.Write<double>(6.02214076e23));
  ASSERT_TRUE(out.Write(id));
  ASSERT_TRUE(out.WriteBytes(tail, sizeof(tail)));
  EXPECT_EQ(out.Remaining(), 0u);
  // The sum matches the writes exactly, so even one more byte is refused.
  EXPECT_FALSE(out.Write<uint8_t>(0));

  KyrByteReader in(block.data.get(), block.size);
  uint8_t u8 = 0;
  int16_t i16 = 0;
  uint32_t u32 = 0;
  int32_t i32 = 0;
  int64_t i64 = 0;
  float f = 0;
  double d = 0;
  GUID back{};
  BYTE end[3] = {};
  // The reads must follow the order of the writes, because the bytes carry no type or length
  // marks. The && keeps that order and stops at the first refusal.
  ASSERT_TRUE(in.Read(u8) && in.Read(i16) && in.Read(u32) && in.Read(i32) && in.Read(i64) && in.Read(f) && in.Read(d) &&
              in.Read(back) && in.ReadBytes(end, sizeof(end)));
  EXPECT_EQ(u8, 0x7F);
  EXPECT_EQ(i16, -12345);
  EXPECT_EQ(u32, 4000000000u);
  EXPECT_EQ(i32, std::numeric_limits<int32_t>::min());
  EXPECT_EQ(i64, -1234567890123456789ll);
  // Exact comparison is right for the floating-point values, since their bits are stored and not a
  // rounded text form.
  EXPECT_EQ(f, -3.25f);
  EXPECT_EQ(d, 6.02214076e23);
  EXPECT_EQ(std::memcmp(&back, &id, sizeof(GUID)), 0);
  EXPECT_EQ(std::memcmp(end, tail, sizeof(tail)), 0);
  EXPECT_EQ(in.Remaining(), 0u);
  // -12345 = 0xCFC7 and 4000000000 = 0xEE6B2800, as they lie in the bytes.
  EXPECT_EQ(block.data[1], 0xC7);
  // The offsets follow from the writes: the one-byte value is at 0, the 16-bit value at 1 and 2,
  // and the 32-bit value at 3 to 6, so byte 6 is its highest.
  EXPECT_EQ(block.data[2], 0xCF);
  EXPECT_EQ(block.data[3], 0x00);
  EXPECT_EQ(block.data[6], 0xEE);
}

TEST(KyrByteWriter, SkipsAndSeeksOverBytesLeftAsTheyAre) {
  BYTE bytes[6] = {9, 9, 9, 9, 9, 9};
  KyrByteWriter out(bytes, sizeof(bytes));
  // Two bytes are passed over, 01 02 go to offsets 2 and 3, and seeking back puts a 0 at offset 0.
  // Offsets 1, 4 and 5 keep their 9.
  ASSERT_TRUE(out.Skip(2));
  ASSERT_TRUE(out.Write<uint16_t>(0x0201));
  ASSERT_TRUE(out.Seek(0));
  ASSERT_TRUE(out.Write<uint8_t>(0));
  // The position is 1 after the last write, so 5 bytes remain and 6 are too many, though 6 would
  // have fitted from the start.
  EXPECT_FALSE(out.Skip(6));
  const BYTE expected[6] = {0, 9, 1, 2, 9, 9};
  EXPECT_EQ(std::memcmp(bytes, expected, 6), 0);
}

} // namespace
