// The host stream: its encoding, round trips of every field kind and of nested chunks
// and streams, and reads of truncated, mislabelled and wrongly sized data.

#include <KyTypHost.h>
#include <KyrStream.h>

#include "KyStringText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Holds one reference, as the plug-ins' smart pointer does: assignment takes a
// reference of its own and gives the old one back.
class StreamHolder {
public:
  // A holder starts empty and is filled by assignment or by the form of kyrCreateStream that takes
  // a holder.
  StreamHolder() = default;
  // Each holder releases one reference, so copying the bare pointer would release the same one
  // twice.
  StreamHolder(const StreamHolder&) = delete;
  StreamHolder& operator=(const StreamHolder&) = delete;
  ~StreamHolder() {
    if (p_)
      p_->Release();
  }
  // The new reference is taken before the old one is given back. When a holder with the only
  // reference is assigned its own stream, the count goes 1, 2, 1; the other way round it would
  // reach 0 and the stream would be gone before AddRef. Null is accepted and empties the holder.
  StreamHolder& operator=(IKyrStream* stream) {
    if (stream)
      stream->AddRef();
    if (p_)
      p_->Release();
    p_ = stream;
    return *this;
  }
  IKyrStream* operator->() const { return p_; }
  // Lends the pointer without adding a reference, so it is good only as long as the holder keeps
  // the stream.
  operator IKyrStream*() const { return p_; }

private:
  IKyrStream* p_ = nullptr;
};

// Only the first field and the sub id vary. The fixed parts use differing bytes, such as 0xBEEF
// and A0 to A7, so swapped or shifted bytes show up in the encoding test.
kyrWorkID StreamId(uint32_t data1, LONG subId) {
  kyrWorkID id{};
  id.id.Data1 = data1;
  id.id.Data2 = 0xBEEF;
  id.id.Data3 = 0x0102;
  for (int k = 0; k < 8; ++k)
    id.id.Data4[k] = static_cast<BYTE>(0xA0 + k);
  id.subId = subId;
  return id;
}

// The sub id is compared apart, so that the result does not depend on operator== of kyrWorkID
// looking at it.
bool SameId(const kyrWorkID& a, const kyrWorkID& b) { return a == b && a.subId == b.subId; }

// Checks after each test that the streams it made are gone. SetUp notes the number of live
// streams, New() hands out streams owned by holders_, and TearDown empties the holders and expects
// the noted number again. A test that creates a stream directly must release it itself.
class KyrStreamTest : public testing::Test {
protected:
  void SetUp() override { live_ = kytyp::StreamLiveCount(); }
  void TearDown() override {
    // This comes first because a test may leave early through a failed ASSERT while creation
    // failures are still switched on, and they would then reach the tests that follow.
    kytyp::StreamFailFromCreation(0);
    // The holders must go before the count is compared, or their own streams would be reported as
    // leaks.
    holders_.clear();
    EXPECT_EQ(kytyp::StreamLiveCount(), live_) << "a stream was not released";
  }

  // A new stream in a holder that the fixture keeps alive until the test ends.
  IKyrStream* New() {
    // The holder sits behind a unique_ptr because it can be neither copied nor moved, which a
    // vector needs in order to grow. The pointer returned is borrowed: the caller must not release
    // it.
    holders_.emplace_back(std::make_unique<StreamHolder>());
    EXPECT_EQ(kyrCreateStream(*holders_.back(), 0), S_OK);
    return *holders_.back();
  }
  // Returns the whole content, wherever the read position is. A stream with a written chunk still
  // open is refused by StreamGetBytes, so chunks have to be closed before this is called.
  static std::vector<BYTE> Bytes(IKyrStream* stream) {
    std::vector<BYTE> bytes;
    EXPECT_EQ(kytyp::StreamGetBytes(stream, bytes), S_OK);
    return bytes;
  }
  // Setting the bytes also puts the read position at the start, so the first read meets bytes[0].
  IKyrStream* FromBytes(const std::vector<BYTE>& bytes) {
    IKyrStream* s = New();
    EXPECT_EQ(kytyp::StreamSetBytes(s, bytes.data(), bytes.size()), S_OK);
    return s;
  }

  // The number of live streams before the test. Comparing with it, and not with zero, keeps
  // streams that exist outside the test out of the result.
  int64_t live_ = 0;
  std::vector<std::unique_ptr<StreamHolder>> holders_;
};

// The encoding is stored in drawings: these bytes must not change.
TEST_F(KyrStreamTest, EncodingIsTaggedLittleEndianFields) {
  IKyrStream* nested = New();
  ASSERT_EQ(nested->writeByte(0x42), S_OK);

  IKyrStream* s = New();
  // Four different bytes, so the expected 04 03 02 01 shows the byte order.
  ASSERT_EQ(s->writeInt(0x01020304), S_OK);
  ASSERT_EQ(s->writeDouble(1.0), S_OK);
  ASSERT_EQ(s->writeBool(true), S_OK);
  // The stored length counts UTF-16 units, not bytes: the two letters give 2, followed by four
  // bytes, 41 00 and 36 04.
  ASSERT_EQ(s->writeText(u"Aж"), S_OK);
  const BYTE block[] = {0xDE, 0xAD};
  ASSERT_EQ(s->writeBytes(block, 2), S_OK);
  ASSERT_EQ(s->writeWorkId(StreamId(0x11223344, -1)), S_OK);
  ASSERT_EQ(s->writeObjectId(StreamId(0x11223344, 2)), S_OK);
  ASSERT_EQ(s->writeGuid(StreamId(0x11223344, 0).id), S_OK);
  ASSERT_EQ(s->beginChunk(7, 13, 0), S_OK);
  ASSERT_EQ(s->writeVariant(KYRVariant(LONG{5})), S_OK);
  ASSERT_EQ(s->writeStream(nested), S_OK);
  ASSERT_EQ(s->endChunk(), S_OK);

  // Data1, Data2 and Data3 are stored lowest byte first, while the eight bytes of Data4 keep their
  // order.
  const std::vector<BYTE> guid = {0x44, 0x33, 0x22, 0x11, 0xEF, 0xBE, 0x02, 0x01,
                                  0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7};
  std::vector<BYTE> expected = {
      0x01, 0x04, 0x03, 0x02, 0x01,                         // int
      0x02, 0,    0,    0,    0,    0,    0,    0xF0, 0x3F, // double 1.0
      0x03, 0x01,                                           // byte (bool)
      0x04, 0x02, 0,    0,    0,    0x41, 0x00, 0x36, 0x04, // text "Aж"
      0x05, 0x02, 0,    0,    0,    0xDE, 0xAD,             // byte block
  };
  expected.push_back(0x07); // work id
  expected.insert(expected.end(), guid.begin(), guid.end());
  expected.insert(expected.end(), {0xFF, 0xFF, 0xFF, 0xFF});
  expected.push_back(0x08); // object reference
  expected.insert(expected.end(), guid.begin(), guid.end());
  expected.insert(expected.end(), {0x02, 0, 0, 0});
  expected.push_back(0x06); // 16-byte id
  expected.insert(expected.end(), guid.begin(), guid.end());
  // The chunk header is the tag, two 16-bit numbers and a 32-bit length that counts only what
  // follows the header. Here that is 9 bytes for the value (tag, type, int) and 7 for the nested
  // stream (tag, length, and its two bytes 03 42), so 16.
  expected.insert(expected.end(), {
                                      0x0B, 0x07, 0x00, 0x0D, 0x00, 0x10, 0,    0, 0, // chunk (7, 13), 16 bytes
                                      0x09, 0x01, 0,    0,    0,    0x05, 0,    0, 0, // value: int 5
                                      0x0A, 0x02, 0,    0,    0,    0x03, 0x42,       // nested stream
                                  });
  EXPECT_EQ(Bytes(s), expected);

  KyrStringW text;
  // The text form has two upper-case hex digits for each byte, so the 14 characters compared are
  // the first seven bytes: the int field, then the tag and first byte of the double.
  ASSERT_EQ(s->saveToText(&text), S_OK);
  EXPECT_EQ(Text(text).substr(0, 14), u"01040302010200");
}

// One field kind: how to write it and how to read and check it.
struct FieldCase {
  // Both functions get the stream as an argument, so one case can be run on several streams. The
  // read returns void because gtest's ASSERT macros need that; a failed one leaves only this read,
  // not the test that called it.
  const char* name;
  std::function<HRESULT(IKyrStream*)> write;
  std::function<void(IKyrStream*)> read;
};

// Builds the list that the round trip and the truncation test share. Both write the cases one
// after another into a single stream, so the reads have to be made in the same order. The names
// are only for messages and repeat.
std::vector<FieldCase> FieldCases() {
  std::vector<FieldCase> cases;
  for (LONG value : {0, 1, -1, INT_MIN, INT_MAX}) {
    cases.push_back({"int", [=](IKyrStream* s) { return s->writeInt(value); },
                     [=](IKyrStream* s) {
                       // The start value 7 is none of the values written, so a read that returns
                       // S_OK without storing anything is noticed.
                       LONG v = 7;
                       ASSERT_EQ(s->readInt(&v), S_OK);
                       EXPECT_EQ(v, value);
                     }});
  }
  for (double value : {0.0, -0.0, 0.1, -7777777.0, 1e308, 4.9e-324, std::numeric_limits<double>::infinity()}) {
    cases.push_back({"double", [=](IKyrStream* s) { return s->writeDouble(value); },
                     [=](IKyrStream* s) {
                       double v = 7;
                       ASSERT_EQ(s->readDouble(&v), S_OK);
                       // The bytes are compared because == would take -0.0 for 0.0.
                       EXPECT_EQ(std::memcmp(&v, &value, sizeof v), 0) << value;
                     }});
  }
  // NaN has a case of its own since it equals nothing, itself included. Only its being a NaN is
  // asked for, not its exact bits.
  cases.push_back({"double nan", [](IKyrStream* s) { return s->writeDouble(std::numeric_limits<double>::quiet_NaN()); },
                   [](IKyrStream* s) {
                     double v = 0;
                     ASSERT_EQ(s->readDouble(&v), S_OK);
                     EXPECT_TRUE(std::isnan(v));
                   }});
  for (bool value : {true, false}) {
    cases.push_back({"bool", [=](IKyrStream* s) { return s->writeBool(value); },
                     [=](IKyrStream* s) {
                       // Starting from the opposite value makes a read that stores nothing fail.
                       bool v = !value;
                       ASSERT_EQ(s->readBool(&v), S_OK);
                       EXPECT_EQ(v, value);
                     }});
  }
  for (BYTE value : {BYTE{0}, BYTE{1}, BYTE{0xFF}}) {
    cases.push_back({"byte", [=](IKyrStream* s) { return s->writeByte(value); },
                     [=](IKyrStream* s) {
                       BYTE v = 9;
                       ASSERT_EQ(s->readByte(&v), S_OK);
                       EXPECT_EQ(v, value);
                     }});
  }
  // The length passed to writeText and the text expected back. The cases show the rule: 0 and -1
  // take the text up to its terminating zero, 3 cuts "abcdef" to "abc", and 10 still stops at the
  // end of "ab". A null pointer is stored as an empty text.
  struct TextCase {
    const char16_t* written;
    int length;
    const char16_t* read;
  };
  for (TextCase t : {TextCase{u"", 0, u""}, TextCase{u"Болт М12х60 ГОСТ 7798-70", 0, u"Болт М12х60 ГОСТ 7798-70"},
                     TextCase{u"\U0001F600 pair", -1, u"\U0001F600 pair"}, TextCase{u"abcdef", 3, u"abc"},
                     TextCase{u"ab", 10, u"ab"}, TextCase{nullptr, 0, u""}}) {
    cases.push_back({"text", [=](IKyrStream* s) { return s->writeText(t.written, t.length, true); },
                     [=](IKyrStream* s) {
                       // The string starts with other contents, so reading an empty text has to
                       // clear it.
                       KyrStringW v(u"old");
                       ASSERT_EQ(s->readText(&v), S_OK);
                       EXPECT_EQ(Text(v), std::u16string(t.read));
                     }});
  }
  cases.push_back({"KyrStringW", [](IKyrStream* s) { return s->writeKyrString(KyrStringW(u"Наименование")); },
                   [](IKyrStream* s) {
                     KyrStringW v;
                     ASSERT_EQ(s->readKyrString(&v), S_OK);
                     EXPECT_EQ(Text(v), u"Наименование");
                   }});
  cases.push_back({"text into a buffer", [](IKyrStream* s) { return s->writeText(u"GOST 2.304 Type A"); },
                   [](IKyrStream* s) {
                     // The size handed to readText is in bytes, not in characters, which is why
                     // sizeof is right here.
                     WCHAR buffer[50];
                     ASSERT_EQ(s->readText(buffer, sizeof buffer), S_OK);
                     EXPECT_EQ(std::u16string(buffer), u"GOST 2.304 Type A");
                   }});
  for (int size : {0, 1, 16, 100000}) {
    cases.push_back({"byte block",
                     [=](IKyrStream* s) {
                       // For size 0 the vector's data() may be null, so this case also needs
                       // writeBytes to accept a null pointer with a zero length.
                       std::vector<BYTE> block(static_cast<size_t>(size));
                       for (int k = 0; k < size; ++k)
                         block[static_cast<size_t>(k)] = static_cast<BYTE>(k * 7);
                       return s->writeBytes(block.data(), size);
                     },
                     [=](IKyrStream* s) {
                       // The buffer is one byte longer than the block and filled with 0xEE. The
                       // read is offered the extra byte, must report the true length, and must
                       // leave that byte alone.
                       std::vector<BYTE> block(static_cast<size_t>(size) + 1, 0xEE);
                       int length = -1;
                       ASSERT_EQ(s->readBytes(block.data(), size + 1, &length), S_OK);
                       ASSERT_EQ(length, size);
                       for (int k = 0; k < size; ++k)
                         ASSERT_EQ(block[static_cast<size_t>(k)], static_cast<BYTE>(k * 7));
                       EXPECT_EQ(block[static_cast<size_t>(size)], 0xEE) << "nothing beyond the block is written";
                     }});
  }
  cases.push_back({"16-byte id", [](IKyrStream* s) { return s->writeGuid(StreamId(77, 5).id); },
                   [](IKyrStream* s) {
                     GUID v{};
                     ASSERT_EQ(s->readGuid(&v), S_OK);
                     EXPECT_TRUE(v == StreamId(77, 5).id);
                   }});
  for (LONG sub : {-1, 0, 12345}) {
    // The second argument, -1, is accepted here, while ChunkMisuseAndBadArguments expects a length
    // of 16 to be refused.
    cases.push_back({"work id", [=](IKyrStream* s) { return s->writeWorkId(StreamId(0xCAFE, sub), -1); },
                     [=](IKyrStream* s) {
                       kyrWorkID v{};
                       ASSERT_EQ(s->readWorkId(&v), S_OK);
                       EXPECT_TRUE(SameId(v, StreamId(0xCAFE, sub)));
                     }});
    cases.push_back({"object id", [=](IKyrStream* s) { return s->writeObjectId(StreamId(0xF00D, sub)); },
                     [=](IKyrStream* s) {
                       kyrWorkID v{};
                       ASSERT_EQ(s->readObjectId(&v), S_OK);
                       EXPECT_TRUE(SameId(v, StreamId(0xF00D, sub)));
                     }});
  }
  std::vector<KYRVariant> values;
  // A default value, one without contents, has to survive like the others.
  values.emplace_back();
  values.emplace_back(LONG{-5});
  values.emplace_back(2.75);
  values.emplace_back(true);
  values.emplace_back(u"Масса, кг");
  values.emplace_back(u"");
  values.emplace_back(StreamId(1, 3));
  {
    const LONG ints[] = {1, -2, INT_MAX};
    const double doubles[] = {0.5, -1e-9};
    const KyrStringW strings[] = {KyrStringW(u"a"), KyrStringW(), KyrStringW(u"ГОСТ")};
    const BYTE bytes[] = {0, 1, 255};
    // One variable is refilled for each array, and push_back stores a copy each time.
    KYRVariant v;
    v.SetIntArray(ints, 3);
    values.push_back(v);
    v.SetDoubleArray(doubles, 2);
    values.push_back(v);
    v.SetStringArray(strings, 3);
    values.push_back(v);
    v.SetByteArray(bytes, 3);
    values.push_back(v);
    // Empty arrays are built from a null pointer and a zero count. They must come back with their
    // own type and a count of 0, not as a value without a type.
    v.SetIntArray(nullptr, 0);
    values.push_back(v);
    v.SetStringArray(nullptr, 0);
    values.push_back(v);
  }
  for (const KYRVariant& value : values) {
    // The capture by value copies the variant itself although the loop variable is a reference, so
    // the cases stay usable after this function's local list is gone.
    cases.push_back({"value", [=](IKyrStream* s) { return s->writeVariant(value); },
                     [=](IKyrStream* s) {
                       // The target starts as a string, so the read has to change its type as well
                       // as its contents for most of the cases.
                       KYRVariant v(u"old");
                       ASSERT_EQ(s->readVariant(&v), S_OK);
                       EXPECT_EQ(v.GetType(), value.GetType());
                       EXPECT_EQ(v.GetCount(), value.GetCount());
                       EXPECT_TRUE(v == value) << Text(value.ToString()).size();
                       // String arrays compare element by element, so check the texts too.
                       EXPECT_EQ(Text(v.ToString()), Text(value.ToString()));
                     }});
  }
  return cases;
}

TEST_F(KyrStreamTest, EveryFieldKindRoundTrips) {
  const auto cases = FieldCases();
  IKyrStream* s = New();
  for (const auto& c : cases)
    ASSERT_EQ(c.write(s), S_OK) << c.name;
  ASSERT_EQ(s->seek(0, KYRSTM_SEEK_START), S_OK);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The end may be reported only after the last field. An earlier one would mean that a read
    // took more than its own bytes.
    ASSERT_FALSE(s->isEnd());
    c.read(s);
  }
  EXPECT_TRUE(s->isEnd());
  LONG v = 0;
  // Past the last field a read reports the end, not a wrong type, which is how a reader tells
  // missing data from unexpected data.
  EXPECT_EQ(s->readInt(&v), KYRSTM_E_END);

  // The same fields inside a chunk, inside a stream nested in another chunk.
  IKyrStream* outer = New();
  ASSERT_EQ(outer->beginChunk(3, 1, 0), S_OK);
  // The stream has just been read to its end, and still its whole content is nested, as the reads
  // from the copy below confirm.
  ASSERT_EQ(outer->writeStream(s), S_OK);
  ASSERT_EQ(outer->endChunk(), S_OK);
  IKyrStream* back = New();
  WORD major = 0;
  WORD minor = 0;
  ASSERT_EQ(outer->readChunk(&major, &minor, nullptr), S_OK);
  ASSERT_EQ(outer->readStream(back, 0), S_OK);
  ASSERT_EQ(outer->endReadChunk(), S_OK);
  EXPECT_TRUE(outer->isEnd());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.read(back);
  }
  EXPECT_TRUE(back->isEnd());
}

// A 64-bit integer is never stored, and a stored type 21 is not read as one.
TEST_F(KyrStreamTest, Int64VariantIsRefused) {
  IKyrStream* s = New();
  ASSERT_EQ(s->writeInt(7), S_OK);
  // The bytes are kept to show that the refused write adds nothing, not even its tag.
  const std::vector<BYTE> before = Bytes(s);
  // The value is 2^32, whose low 32 bits are all zero, so storing it as an ordinary int would
  // silently turn it into 0.
  EXPECT_EQ(s->writeVariant(KYRVariant(LONGLONG{0x100000000LL})), E_INVALIDARG);
  EXPECT_EQ(Bytes(s), before);
  // Tag 0x09, type 21, then eight bytes.
  const std::vector<BYTE> forged = {0x09, 21, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  IKyrStream* r = FromBytes(forged);
  // A known value in the target shows that the failed read leaves it untouched.
  KYRVariant value(LONG{3});
  EXPECT_EQ(r->readVariant(&value), KYRSTM_E_CORRUPT);
  EXPECT_EQ(value, KYRVariant(LONG{3}));
}

TEST_F(KyrStreamTest, NestedChunksRoundTrip) {
  IKyrStream* s = New();
  // Builds a chunk with a count and that many record chunks, each with an empty chunk inside, then
  // one more field after the outermost chunk. The reading half below mirrors these calls step by
  // step.
  ASSERT_EQ(s->beginChunk(7, 13, 0), S_OK);
  ASSERT_EQ(s->writeInt(2), S_OK);
  for (LONG record = 1; record <= 2; ++record) {
    ASSERT_EQ(s->beginChunk(1, 0, 0), S_OK);
    ASSERT_EQ(s->writeInt(record), S_OK);
    ASSERT_EQ(s->beginChunk(0xFFFF, 0xFFFF, 0), S_OK); // empty innermost chunk
    ASSERT_EQ(s->endChunk(), S_OK);
    ASSERT_EQ(s->writeVariant(KYRVariant(u"field")), S_OK);
    ASSERT_EQ(s->endChunk(), S_OK);
  }
  ASSERT_EQ(s->writeBool(true), S_OK);
  ASSERT_EQ(s->endChunk(), S_OK);
  ASSERT_EQ(s->writeInt(99), S_OK); // after the chunk

  WORD major = 0;
  WORD minor = 0;
  // The start value 5 shows that readChunk really stores the zero that was written. Later calls
  // pass null for this argument, which is allowed.
  DWORD reserved = 5;
  ASSERT_EQ(s->readChunk(&major, &minor, &reserved), S_OK);
  EXPECT_EQ(major, 7);
  EXPECT_EQ(minor, 13);
  EXPECT_EQ(reserved, 0u);
  LONG count = 0;
  ASSERT_EQ(s->readInt(&count), S_OK);
  ASSERT_EQ(count, 2);
  for (LONG record = 1; record <= 2; ++record) {
    ASSERT_EQ(s->readChunk(&major, &minor, nullptr), S_OK);
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 0);
    LONG id = 0;
    ASSERT_EQ(s->readInt(&id), S_OK);
    EXPECT_EQ(id, record);
    ASSERT_EQ(s->readChunk(&major, &minor, nullptr), S_OK);
    EXPECT_EQ(major, 0xFFFF);
    EXPECT_EQ(minor, 0xFFFF);
    EXPECT_TRUE(s->isEnd()) << "an empty chunk has nothing to read";
    KYRVariant v;
    EXPECT_EQ(s->readVariant(&v), KYRSTM_E_END) << "reads stop at the end of the chunk";
    // Closing the empty chunk goes back to the record that contains it, so the same read that just
    // reported the end now finds the record's variant.
    ASSERT_EQ(s->endReadChunk(), S_OK);
    ASSERT_EQ(s->readVariant(&v), S_OK);
    EXPECT_EQ(Text(v.ToString()), u"field");
    // The end is that of the innermost open chunk: the record is used up although the outer chunk
    // and the stream have more to read.
    EXPECT_TRUE(s->isEnd());
    ASSERT_EQ(s->endReadChunk(), S_OK);
  }
  bool flag = false;
  ASSERT_EQ(s->readBool(&flag), S_OK);
  EXPECT_TRUE(flag);
  ASSERT_EQ(s->endReadChunk(), S_OK);
  LONG after = 0;
  ASSERT_EQ(s->readInt(&after), S_OK);
  EXPECT_EQ(after, 99);
  EXPECT_TRUE(s->isEnd());
}

TEST_F(KyrStreamTest, NestedStreamsRoundTrip) {
  IKyrStream* inner = New();
  ASSERT_EQ(inner->beginChunk(2, 5, 0), S_OK);
  ASSERT_EQ(inner->writeKyrString(KyrStringW(u"style")), S_OK);
  ASSERT_EQ(inner->endChunk(), S_OK);
  // The nested copy is the whole content, whatever the inner read position.
  WORD major = 0;
  // Leaves the inner stream with an open read chunk and a position past its start, neither of
  // which may affect the nested copy.
  ASSERT_EQ(inner->readChunk(&major, nullptr, nullptr), S_OK);

  IKyrStream* s = New();
  ASSERT_EQ(s->writeStream(inner), S_OK);
  // A null stream is stored as an empty nested stream, not left out, so the reader still finds
  // three streams in a row.
  ASSERT_EQ(s->writeStream(nullptr), S_OK);
  // A stream written into itself must store its content as it was before the call, without the tag
  // and length being added. This copy is what the third nested stream is compared with.
  const std::vector<BYTE> firstTwo = Bytes(s);
  ASSERT_EQ(s->writeStream(s), S_OK); // its own content so far

  IKyrStream* a = New();
  IKyrStream* b = New();
  IKyrStream* c = New();
  ASSERT_EQ(s->readStream(a, 0), S_OK);
  ASSERT_EQ(s->readStream(b, 0), S_OK);
  ASSERT_EQ(s->readStream(c, 0), S_OK);
  EXPECT_TRUE(s->isEnd());
  EXPECT_EQ(Bytes(a), Bytes(inner));
  EXPECT_TRUE(b->isEmpty());
  EXPECT_EQ(Bytes(c), firstTwo);

  // The target is read from its start.
  WORD minor = 0;
  ASSERT_EQ(a->readChunk(&major, &minor, nullptr), S_OK);
  EXPECT_EQ(major, 2);
  EXPECT_EQ(minor, 5);
  KyrStringW text;
  ASSERT_EQ(a->readKyrString(&text), S_OK);
  EXPECT_EQ(Text(text), u"style");

  // A stream nested in itself: it reads back into itself.
  IKyrStream* self = New();
  // readStream appends to its target. When the target is the stream being read, the nested field
  // stays in place and its content is added after it, so the expected bytes are the field as
  // written, followed by the bytes of the inner stream.
  ASSERT_EQ(self->writeStream(inner), S_OK);
  ASSERT_EQ(self->readStream(self, 0), S_OK);
  IKyrStream* check = New();
  ASSERT_EQ(check->writeStream(inner), S_OK);
  std::vector<BYTE> expected = Bytes(check);
  const std::vector<BYTE> innerBytes = Bytes(inner);
  expected.insert(expected.end(), innerBytes.begin(), innerBytes.end());
  EXPECT_EQ(Bytes(self), expected);
}

// A reader of an older version meets chunks and trailing fields it does not know.
TEST_F(KyrStreamTest, UnknownChunksAndTrailingFieldsAreSkipped) {
  IKyrStream* s = New();
  ASSERT_EQ(s->beginChunk(1, 0, 0), S_OK);
  ASSERT_EQ(s->writeInt(10), S_OK);
  ASSERT_EQ(s->endChunk(), S_OK);
  // A chunk of a newer kind, with everything a writer might put in it.
  IKyrStream* nested = New();
  ASSERT_EQ(nested->writeDouble(1.5), S_OK);
  ASSERT_EQ(s->beginChunk(9, 4, 0), S_OK);
  // This inner chunk has the number the reader does know. Its 666 must not turn up in the result,
  // which holds only if the unknown chunk is skipped as a whole and not searched.
  ASSERT_EQ(s->beginChunk(1, 0, 0), S_OK);
  ASSERT_EQ(s->writeInt(666), S_OK);
  ASSERT_EQ(s->endChunk(), S_OK);
  ASSERT_EQ(s->writeText(u"unknown"), S_OK);
  ASSERT_EQ(s->writeStream(nested), S_OK);
  ASSERT_EQ(s->writeVariant(KYRVariant(3.5)), S_OK);
  ASSERT_EQ(s->endChunk(), S_OK);
  // A known chunk of a newer minor number: two fields this reader knows, then more.
  ASSERT_EQ(s->beginChunk(1, 3, 0), S_OK);
  ASSERT_EQ(s->writeInt(20), S_OK);
  ASSERT_EQ(s->writeInt(21), S_OK);
  ASSERT_EQ(s->writeText(u"added in minor 3"), S_OK);
  ASSERT_EQ(s->writeObjectId(StreamId(1, 1)), S_OK);
  ASSERT_EQ(s->endChunk(), S_OK);
  ASSERT_EQ(s->beginChunk(1, 0, 0), S_OK);
  ASSERT_EQ(s->writeInt(30), S_OK);
  ASSERT_EQ(s->endChunk(), S_OK);

  std::vector<LONG> seen;
  int skipped = 0;
  // At this level no read chunk is open, so isEnd refers to the whole stream. Each pass must
  // therefore close the chunk it opened, or the loop would stop at the end of that chunk.
  while (!s->isEnd()) {
    WORD major = 0;
    WORD minor = 0;
    ASSERT_EQ(s->readChunk(&major, &minor, nullptr), S_OK);
    if (major != 1) {
      ++skipped;
      // Closing a read chunk moves to its end whatever is left unread, so an unknown chunk needs
      // no knowledge of its contents.
      ASSERT_EQ(s->endReadChunk(), S_OK);
      continue;
    }
    LONG v = 0;
    ASSERT_EQ(s->readInt(&v), S_OK);
    seen.push_back(v);
    // The second int is read only when the minor number says it is there. The chunk (1, 3) gives
    // 20 and 21, while its text and object id stay unread; the (1, 0) chunks give 10 and 30 and
    // have no second int to ask for.
    if (minor >= 1) {
      ASSERT_EQ(s->readInt(&v), S_OK);
      seen.push_back(v);
    }
    // The chunk end skips whatever a newer writer added.
    ASSERT_EQ(s->seek(0, KYRSTM_SEEK_CHUNK_END), S_OK);
  }
  EXPECT_EQ(seen, (std::vector<LONG>{10, 20, 21, 30}));
  EXPECT_EQ(skipped, 1);
}

// A complete chunk cut anywhere: the reader reports truncation at the chunk and reads
// nothing out of it.
TEST_F(KyrStreamTest, TruncatedChunkFailsAtEveryCut) {
  // The inner chunk makes some cuts fall inside a nested header or value, and those too must be
  // reported when the outer chunk is opened.
  IKyrStream* s = New();
  ASSERT_EQ(s->beginChunk(7, 13, 0), S_OK);
  ASSERT_EQ(s->writeInt(1), S_OK);
  ASSERT_EQ(s->beginChunk(1, 0, 0), S_OK);
  ASSERT_EQ(s->writeVariant(KYRVariant(u"value")), S_OK);
  ASSERT_EQ(s->endChunk(), S_OK);
  ASSERT_EQ(s->endChunk(), S_OK);
  const std::vector<BYTE> full = Bytes(s);

  for (size_t cut = 0; cut < full.size(); ++cut) {
    SCOPED_TRACE(cut);
    IKyrStream* part = FromBytes(std::vector<BYTE>(full.begin(), full.begin() + cut));
    WORD major = 0;
    // The length in the header is checked against the data on opening. A cut deep inside the inner
    // chunk therefore fails here already, before a caller acts on half a record.
    EXPECT_EQ(part->readChunk(&major, nullptr, nullptr), KYRSTM_E_END);
    EXPECT_EQ(part->endReadChunk(), E_UNEXPECTED) << "no chunk was opened";
  }
}

// A run of fields cut anywhere: every field before the cut reads back, the cut one
// reports truncation and leaves the position, so the next attempt fails the same way.
TEST_F(KyrStreamTest, TruncatedFieldsReadUpToTheCut) {
  const auto cases = FieldCases();
  IKyrStream* s = New();
  std::vector<size_t> ends; // where each field ends
  for (const auto& c : cases) {
    ASSERT_EQ(c.write(s), S_OK);
    // The size after each write is the offset at which that field ends. The ends rise strictly,
    // since each field has at least its tag.
    ends.push_back(Bytes(s).size());
  }
  // The list contains a block of 100000 bytes, so trying each cut would copy the data far too
  // often. Below 400 the cut moves by one byte, from there on by 997.
  const std::vector<BYTE> full = Bytes(s);
  // Every cut within the first fields, and a sample of the long tail.
  for (size_t cut = 0; cut < full.size(); cut += cut < 400 ? 1 : 997) {
    SCOPED_TRACE(cut);
    IKyrStream* part = FromBytes(std::vector<BYTE>(full.begin(), full.begin() + cut));
    // After this loop k is the number of fields that lie wholly before the cut. They are read with
    // their normal checks, which leaves the position at the start of field k.
    size_t k = 0;
    for (; k < cases.size() && ends[k] <= cut; ++k)
      cases[k].read(part);
    // The cut is smaller than the full size, which is the end of the last field, so at least one
    // field is always incomplete.
    ASSERT_LT(k, cases.size());
    // The field that is cut: whatever read fits its kind fails with the end.
    LONG i = 0;
    double d = 0;
    BYTE b = 0;
    KyrStringW t;
    int length = 0;
    GUID g{};
    kyrWorkID id{};
    KYRVariant v;
    // A failed read does not move the position, so the nine calls look at the same spot one after
    // another. Bool shares its kind with byte, and the text forms share theirs, so one read for
    // each is enough.
    const HRESULT results[] = {part->readInt(&i),
                               part->readDouble(&d),
                               part->readByte(&b),
                               part->readKyrString(&t),
                               part->readBytes(nullptr, 0, &length),
                               part->readGuid(&g),
                               part->readWorkId(&id),
                               part->readObjectId(&id),
                               part->readVariant(&v)};
    // When the cut equals the end of the previous field, or 0 before the first, not even a tag is
    // left and all nine reads report the end. Otherwise the tag is there: eight reads see a wrong
    // type and only the field's own read gets as far as the missing bytes.
    int endCount = 0;
    for (HRESULT hr : results) {
      EXPECT_TRUE(hr == KYRSTM_E_END || hr == KYRSTM_E_TYPE) << std::hex << hr;
      endCount += hr == KYRSTM_E_END;
    }
    EXPECT_EQ(endCount, cut == (k == 0 ? 0 : ends[k - 1]) ? 9 : 1)
        << "at a field boundary every read finds the end; inside a field only its own kind does";
  }
}

TEST_F(KyrStreamTest, WrongChunkLengths) {
  // An outer chunk (1, 0) holding an inner chunk (2, 0) with one int, then an int.
  IKyrStream* s = New();
  ASSERT_EQ(s->beginChunk(1, 0, 0), S_OK);
  ASSERT_EQ(s->beginChunk(2, 0, 0), S_OK);
  ASSERT_EQ(s->writeInt(5), S_OK);
  ASSERT_EQ(s->endChunk(), S_OK);
  ASSERT_EQ(s->writeInt(6), S_OK);
  ASSERT_EQ(s->endChunk(), S_OK);
  ASSERT_EQ(s->writeInt(7), S_OK);
  // The stream has 33 bytes. The outer header takes 0 to 8, the inner header 9 to 17, the inner
  // int 18 to 22, the int 6 takes 23 to 27 and the int 7 takes 28 to 32. The true lengths are 5
  // for the inner chunk and 19 for the outer.
  const std::vector<BYTE> good = Bytes(s);
  // Offsets: outer length at 5, inner chunk at 9, its length at 14, its int at 18.
  ASSERT_EQ(good[9], 0x0B);
  // Overwrites the four length bytes at the offset in a copy, lowest byte first, so each case
  // starts again from the good stream.
  auto withLength = [&](size_t at, uint32_t length) {
    std::vector<BYTE> bytes = good;
    for (int k = 0; k < 4; ++k)
      bytes[at + static_cast<size_t>(k)] = static_cast<BYTE>(length >> (8 * k));
    return FromBytes(bytes);
  };
  WORD major = 0;
  LONG v = 0;

  // An outer length beyond the data: truncated.
  IKyrStream* tooLong = withLength(5, 200);
  // After the outer header 24 bytes are left, fewer than the 200 promised.
  EXPECT_EQ(tooLong->readChunk(&major, nullptr, nullptr), KYRSTM_E_END);
  IKyrStream* huge = withLength(5, 0xFFFFFFFF);
  // Added to the offset 9 in 32 bits, this length would wrap round to 8 and seem to fit, so the
  // check must not rest on such a sum.
  EXPECT_EQ(huge->readChunk(&major, nullptr, nullptr), KYRSTM_E_END);

  // An inner length beyond the outer chunk but within the data: a wrong length.
  IKyrStream* inner = withLength(14, 12);
  // With length 12 the inner chunk would end at 30. The outer one ends at 28 and the data at 33,
  // so the bytes exist but belong to something else: that is corruption, not truncation.
  ASSERT_EQ(inner->readChunk(&major, nullptr, nullptr), S_OK);
  EXPECT_EQ(inner->readChunk(&major, nullptr, nullptr), KYRSTM_E_CORRUPT);
  // The reader can still close the outer chunk and go on.
  ASSERT_EQ(inner->endReadChunk(), S_OK);
  // Closing the outer chunk goes to its own end at 28, which the wrong inner length does not
  // affect, and so the int 7 is found.
  ASSERT_EQ(inner->readInt(&v), S_OK);
  EXPECT_EQ(v, 7);

  // An inner length shorter than its field: the field runs past the chunk end.
  IKyrStream* shortInner = withLength(14, 3);
  // With length 3 the inner chunk ends at 21, while its int needs the five bytes from 18 to 22.
  ASSERT_EQ(shortInner->readChunk(&major, nullptr, nullptr), S_OK);
  ASSERT_EQ(shortInner->readChunk(&major, nullptr, nullptr), S_OK);
  EXPECT_EQ(shortInner->readInt(&v), KYRSTM_E_CORRUPT);
  ASSERT_EQ(shortInner->endReadChunk(), S_OK); // lands inside the int: what follows is no field
  // The position is now 21, a zero byte within the old int, and zero is not the tag of an int. The
  // outer chunk still knows its end at 28, so closing it gets the reader back to a real field.
  EXPECT_EQ(shortInner->readInt(&v), KYRSTM_E_TYPE);
  ASSERT_EQ(shortInner->endReadChunk(), S_OK);
  ASSERT_EQ(shortInner->readInt(&v), S_OK);
  EXPECT_EQ(v, 7);

  // A zero outer length: the chunk is empty and the rest reads as fields after it.
  IKyrStream* empty = withLength(5, 0);
  // An outer length of 0 puts the chunk's end at 9, where the inner header starts. After closing,
  // that inner chunk is read as if it stood beside the outer one.
  ASSERT_EQ(empty->readChunk(&major, nullptr, nullptr), S_OK);
  EXPECT_TRUE(empty->isEnd());
  EXPECT_EQ(empty->readChunk(&major, nullptr, nullptr), KYRSTM_E_END);
  ASSERT_EQ(empty->endReadChunk(), S_OK);
  ASSERT_EQ(empty->readChunk(&major, nullptr, nullptr), S_OK);
  EXPECT_EQ(major, 2);
}

// Field lengths that do not fit what is there: a clear error, the position kept.
TEST_F(KyrStreamTest, WrongFieldLengths) {
  // Each case is one field, starting with its tag, and the code its own read must return.
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
    HRESULT expected;
  };
  // The codes follow one rule: a count that is possible but larger than the data gives the end,
  // and a count or type that can never be right gives corruption. Text of 16 units needs 32 bytes
  // and has 2, so it ends early; 2^32-1 units or 2^31 strings are corrupt. In the cut string array
  // the first element is complete and the second promises 9 units with none there.
  const Case cases[] = {
      {"text longer than the data", {0x04, 0x10, 0, 0, 0, 0x41, 0}, KYRSTM_E_END},
      {"text of 2^32-1 units", {0x04, 0xFF, 0xFF, 0xFF, 0xFF, 0x41, 0}, KYRSTM_E_CORRUPT},
      {"text of an odd byte count", {0x04, 0x01, 0, 0, 0, 0x41}, KYRSTM_E_END},
      {"block longer than the data", {0x05, 0x00, 0x00, 0x00, 0x40, 1, 2, 3}, KYRSTM_E_END},
      {"value of an unknown type", {0x09, 0x04, 0, 0, 0, 1, 2, 3, 4}, KYRSTM_E_CORRUPT},
      {"value of a negative type", {0x09, 0xFF, 0xFF, 0xFF, 0xFF}, KYRSTM_E_CORRUPT},
      {"int array longer than the data", {0x09, 0x05, 0, 0, 0, 0x00, 0x00, 0x00, 0x10, 1, 0, 0, 0}, KYRSTM_E_END},
      {"string array with a cut element",
       {0x09, 0x07, 0, 0, 0, 0x02, 0, 0, 0, 0x01, 0, 0, 0, 0x41, 0, 0x09, 0, 0, 0},
       KYRSTM_E_END},
      {"string array of 2^31 elements", {0x09, 0x07, 0, 0, 0, 0x00, 0x00, 0x00, 0x80}, KYRSTM_E_CORRUPT},
      {"work id cut", {0x07, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 0xFF}, KYRSTM_E_END},
      {"nested stream longer than the data", {0x0A, 0x20, 0, 0, 0, 0x01}, KYRSTM_E_END},
      {"chunk header cut", {0x0B, 0x01, 0x00, 0x00}, KYRSTM_E_END},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IKyrStream* s = FromBytes(c.bytes);
    // The outputs are filled beforehand, because a failed read must leave them as they were, even
    // when part of the field could be read.
    KyrStringW text(u"kept");
    int length = -1;
    BYTE buffer[4] = {9, 9, 9, 9};
    KYRVariant value(LONG{42});
    kyrWorkID id = StreamId(1, 1);
    IKyrStream* target = New();
    WORD major = 0;
    HRESULT hr = S_OK;
    // The tag chooses the read that fits the field, so the error comes from the bad length and not
    // from a mismatch of kinds.
    switch (c.bytes[0]) {
    case 0x04:
      hr = s->readKyrString(&text);
      EXPECT_EQ(Text(text), u"kept");
      break;
    case 0x05:
      hr = s->readBytes(buffer, sizeof buffer, &length);
      EXPECT_EQ(length, -1);
      EXPECT_EQ(buffer[0], 9);
      break;
    case 0x07:
      hr = s->readWorkId(&id);
      EXPECT_TRUE(SameId(id, StreamId(1, 1)));
      break;
    case 0x09:
      hr = s->readVariant(&value);
      EXPECT_EQ(value.GetType(), KYRVT_INT);
      EXPECT_EQ(value.GetInt(), 42);
      break;
    case 0x0A:
      hr = s->readStream(target, 0);
      // Nothing may be added to the target when the nested length turns out to be wrong.
      EXPECT_TRUE(target->isEmpty());
      break;
    default: hr = s->readChunk(&major, nullptr, nullptr); break;
    }
    EXPECT_EQ(hr, c.expected) << std::hex << hr;
    // Nothing was consumed: the field is still next and fails again the same way.
    EXPECT_FALSE(s->isEnd());
    IKyrStream* copy = New();
    ASSERT_EQ(s->copyTo(copy), S_OK);
    EXPECT_EQ(Bytes(copy), c.bytes);
  }
}

TEST_F(KyrStreamTest, AReadOfAnotherKindFailsAndKeepsThePosition) {
  // Each case writes one field, reads it as another kind, then as its own. The second read can
  // succeed only if the failed one left the position at the tag.
  struct Case {
    const char* name;
    std::function<HRESULT(IKyrStream*)> write;
    std::function<HRESULT(IKyrStream*)> wrongRead;
    std::function<HRESULT(IKyrStream*)> rightRead;
  };
  // The reads in the table capture these by reference, so they must live as long as the table. The
  // values of b and by are looked at again after the loop.
  LONG i = 0;
  double d = 0;
  bool b = false;
  BYTE by = 0;
  KyrStringW t;
  WCHAR buffer[8];
  kyrWorkID id{};
  GUID g{};
  KYRVariant v;
  int n = 0;
  WORD major = 0;
  const Case cases[] = {
      {"int as double", [](IKyrStream* s) { return s->writeInt(1); }, [&](IKyrStream* s) { return s->readDouble(&d); },
       [&](IKyrStream* s) { return s->readInt(&i); }},
      {"double as int", [](IKyrStream* s) { return s->writeDouble(1); }, [&](IKyrStream* s) { return s->readInt(&i); },
       [&](IKyrStream* s) { return s->readDouble(&d); }},
      {"int as value", [](IKyrStream* s) { return s->writeInt(1); }, [&](IKyrStream* s) { return s->readVariant(&v); },
       [&](IKyrStream* s) { return s->readInt(&i); }},
      {"value as int", [](IKyrStream* s) { return s->writeVariant(KYRVariant(LONG{1})); },
       [&](IKyrStream* s) { return s->readInt(&i); }, [&](IKyrStream* s) { return s->readVariant(&v); }},
      {"plain id as reference", [](IKyrStream* s) { return s->writeWorkId(StreamId(1, 1)); },
       [&](IKyrStream* s) { return s->readObjectId(&id); }, [&](IKyrStream* s) { return s->readWorkId(&id); }},
      {"reference as plain id", [](IKyrStream* s) { return s->writeObjectId(StreamId(1, 1)); },
       [&](IKyrStream* s) { return s->readWorkId(&id); }, [&](IKyrStream* s) { return s->readObjectId(&id); }},
      {"16-byte id as work id", [](IKyrStream* s) { return s->writeGuid(GUID{}); },
       [&](IKyrStream* s) { return s->readWorkId(&id); }, [&](IKyrStream* s) { return s->readGuid(&g); }},
      {"text as bytes", [](IKyrStream* s) { return s->writeText(u"x"); },
       [&](IKyrStream* s) { return s->readBytes(nullptr, 0, &n); },
       [&](IKyrStream* s) { return s->readText(buffer, sizeof buffer); }},
      {"bytes as text", [](IKyrStream* s) { return s->writeBytes("x", 1); },
       [&](IKyrStream* s) { return s->readKyrString(&t); },
       [&](IKyrStream* s) { return s->readBytes(nullptr, 0, &n); }},
      {"chunk as int",
       [](IKyrStream* s) {
         // The result is taken from endChunk alone: without an open chunk it would return
         // E_UNEXPECTED, so it also tells whether beginChunk worked.
         s->beginChunk(1, 0, 0);
         return s->endChunk();
       },
       [&](IKyrStream* s) { return s->readInt(&i); },
       [&](IKyrStream* s) { return s->readChunk(&major, nullptr, nullptr); }},
      {"int as chunk", [](IKyrStream* s) { return s->writeInt(1); },
       [&](IKyrStream* s) { return s->readChunk(&major, nullptr, nullptr); },
       [&](IKyrStream* s) { return s->readInt(&i); }},
      {"nested stream as bytes", [](IKyrStream* s) { return s->writeStream(nullptr); },
       [&](IKyrStream* s) { return s->readBytes(nullptr, 0, &n); }, [&](IKyrStream* s) { return s->readStream(s, 0); }},
      // One byte is one kind: a flag reads as a byte and a byte as a flag.
      {"bool as byte", [](IKyrStream* s) { return s->writeBool(true); }, [&](IKyrStream* s) { return s->readInt(&i); },
       [&](IKyrStream* s) { return s->readByte(&by); }},
      {"byte as bool", [](IKyrStream* s) { return s->writeByte(0x80); },
       [&](IKyrStream* s) { return s->readDouble(&d); }, [&](IKyrStream* s) { return s->readBool(&b); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IKyrStream* s = New();
    ASSERT_EQ(c.write(s), S_OK);
    EXPECT_EQ(c.wrongRead(s), KYRSTM_E_TYPE);
    EXPECT_EQ(c.rightRead(s), S_OK);
  }
  // The last case stored the byte 0x80 and read it as a flag, which left b true. The case before
  // it read a stored true as a byte, which left 1 in by.
  EXPECT_TRUE(b) << "any byte but 0 reads as true";
  EXPECT_EQ(by, 1);
}

TEST_F(KyrStreamTest, ChunkMisuseAndBadArguments) {
  IKyrStream* s = New();
  // Without an open chunk the two ways of closing one are an error of order, as is a seek to the
  // chunk end.
  EXPECT_EQ(s->endChunk(), E_UNEXPECTED);
  EXPECT_EQ(s->endReadChunk(), E_UNEXPECTED);
  EXPECT_EQ(s->seek(0, KYRSTM_SEEK_CHUNK_END), E_UNEXPECTED);
  // The offset is looked at before the missing chunk, so this is a bad argument where the line
  // above is a wrong state.
  EXPECT_EQ(s->seek(1, KYRSTM_SEEK_CHUNK_END), E_INVALIDARG);
  EXPECT_EQ(s->seek(0, 0), E_INVALIDARG);
  EXPECT_EQ(s->seek(0, 1), E_INVALIDARG);
  // The stream is empty, so offset 1 already lies outside it.
  EXPECT_EQ(s->seek(1, KYRSTM_SEEK_START), E_INVALIDARG) << "past the data";
  EXPECT_EQ(s->seek(-1, KYRSTM_SEEK_START), E_INVALIDARG);
  EXPECT_EQ(s->writeWorkId(StreamId(1, 1), 16), E_INVALIDARG);
  EXPECT_EQ(s->writeBytes(nullptr, 3), E_POINTER);
  EXPECT_EQ(s->writeBytes("abc", -1), E_INVALIDARG);
  EXPECT_TRUE(s->isEmpty()) << "refused writes write nothing";

  // The stream is empty here, so a read that looked at the data before the pointer would answer
  // KYRSTM_E_END instead.
  EXPECT_EQ(s->readInt(nullptr), E_POINTER);
  EXPECT_EQ(s->readVariant(nullptr), E_POINTER);
  // The cast picks the overload, since a bare null would fit both the string form and the buffer
  // form.
  EXPECT_EQ(s->readText(static_cast<KyrStringW*>(nullptr)), E_POINTER);
  EXPECT_EQ(s->readText(static_cast<WCHAR*>(nullptr), 10), E_POINTER);
  EXPECT_EQ(s->readStream(nullptr, 0), E_POINTER);
  EXPECT_EQ(s->copyTo(nullptr), E_POINTER);
  EXPECT_EQ(s->saveToText(nullptr), E_POINTER);
  EXPECT_EQ(s->loadFromText(nullptr), E_POINTER);
  EXPECT_EQ(s->QueryInterface(IID_IKyrStream, nullptr), E_POINTER);

  // A stream with a written chunk still open is not handed on: its length is not known.
  ASSERT_EQ(s->beginChunk(1, 0, 0), S_OK);
  ASSERT_EQ(s->writeInt(1), S_OK);
  IKyrStream* other = New();
  KyrStringW text;
  std::vector<BYTE> bytes;
  // Each way of passing the content on must refuse: nesting, copying, the text form and the host's
  // byte access. None may leave anything in the target.
  EXPECT_EQ(other->writeStream(s), E_UNEXPECTED);
  EXPECT_EQ(s->copyTo(other), E_UNEXPECTED);
  EXPECT_EQ(s->saveToText(&text), E_UNEXPECTED);
  EXPECT_EQ(kytyp::StreamGetBytes(s, bytes), E_UNEXPECTED);
  EXPECT_TRUE(other->isEmpty());
  // Reads see the unfinished chunk as one that runs past the data.
  WORD major = 0;
  EXPECT_EQ(s->readChunk(&major, nullptr, nullptr), KYRSTM_E_END);
  // Closing the chunk completes its length. The failed read before did not move the position, so
  // the same readChunk now succeeds.
  ASSERT_EQ(s->endChunk(), S_OK);
  EXPECT_EQ(s->readChunk(&major, nullptr, nullptr), S_OK);
  // The source has a read chunk open at this point, and the copy still works: only an unfinished
  // written chunk stands in the way.
  EXPECT_EQ(s->copyTo(other), S_OK);
}

TEST_F(KyrStreamTest, TextIntoABufferIsCutToFit) {
  IKyrStream* s = New();
  ASSERT_EQ(s->writeText(u"abcdef"), S_OK);
  ASSERT_EQ(s->writeText(u"xyz"), S_OK);
  ASSERT_EQ(s->writeText(u"q"), S_OK);
  WCHAR buffer[8];
  // The marks show which units a read has touched.
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  // The size is in bytes, and 1 is less than a single unit. The text is not used up by the
  // refusal, for the next read still gets "abc" from it.
  EXPECT_EQ(s->readText(buffer, 1), E_INVALIDARG) << "not even the zero fits";
  EXPECT_EQ(buffer[0], u'#');
  // Four units hold three letters and the terminating zero. The letters that do not fit are
  // dropped with the field, so the next read starts at "xyz" and not at "def".
  ASSERT_EQ(s->readText(buffer, 4 * sizeof(WCHAR)), S_OK);
  EXPECT_EQ(std::u16string(buffer), u"abc");
  EXPECT_EQ(buffer[4], u'#') << "nothing past the buffer size";
  ASSERT_EQ(s->readText(buffer, 4 * sizeof(WCHAR)), S_OK);
  EXPECT_EQ(std::u16string(buffer), u"xyz");
  // Three bytes are one whole unit, which the terminating zero takes, so the text comes out empty
  // although "q" was stored and is used up.
  ASSERT_EQ(s->readText(buffer, 3), S_OK) << "an odd size counts whole units";
  EXPECT_EQ(std::u16string(buffer), u"");
  EXPECT_TRUE(s->isEnd());
}

TEST_F(KyrStreamTest, BytesIntoASmallBufferReportTheBlockLength) {
  IKyrStream* s = New();
  const BYTE stamp[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  ASSERT_EQ(s->writeBytes(stamp, 12), S_OK);
  ASSERT_EQ(s->writeBytes(stamp, 16), S_OK);
  BYTE buffer[16] = {};
  int length = 0;
  // Only 4 of the 12 bytes are copied and the other 8 are skipped. The caller has to compare the
  // length with its buffer size to learn that something was cut.
  ASSERT_EQ(s->readBytes(buffer, 4, &length), S_OK);
  EXPECT_EQ(length, 12) << "a block of another size is told by its length";
  EXPECT_EQ(buffer[3], 4);
  EXPECT_EQ(buffer[4], 0);
  ASSERT_EQ(s->readBytes(nullptr, 0, nullptr), S_OK) << "a block can be passed over";
  EXPECT_TRUE(s->isEnd());
  // The stream is at its end here, so the arguments are checked before the data. A null buffer is
  // allowed only together with size 0.
  EXPECT_EQ(s->readBytes(nullptr, 1, &length), E_INVALIDARG);
  EXPECT_EQ(s->readBytes(buffer, -1, &length), E_INVALIDARG);
}

TEST_F(KyrStreamTest, RewindClearAndPositions) {
  IKyrStream* s = New();
  EXPECT_TRUE(s->isEmpty());
  EXPECT_TRUE(s->isEnd());
  // The start is a valid position even in an empty stream.
  ASSERT_EQ(s->seek(0, KYRSTM_SEEK_START), S_OK);
  LONG v = 0;
  EXPECT_EQ(s->readInt(&v), KYRSTM_E_END) << "an empty stream has nothing to read";
  WORD major = 0;
  EXPECT_EQ(s->readChunk(&major, nullptr, nullptr), KYRSTM_E_END);

  ASSERT_EQ(s->beginChunk(1, 1, 0), S_OK);
  ASSERT_EQ(s->writeInt(5), S_OK);
  ASSERT_EQ(s->endChunk(), S_OK);
  ASSERT_EQ(s->writeInt(6), S_OK);
  EXPECT_FALSE(s->isEmpty());

  // Writes append while the reader keeps its place.
  ASSERT_EQ(s->readChunk(&major, nullptr, nullptr), S_OK);
  // The int goes to the end of the stream, after the 6, and not into the chunk being read, because
  // an open read chunk has no effect on where writes go.
  ASSERT_EQ(s->writeInt(7), S_OK);
  ASSERT_EQ(s->readInt(&v), S_OK);
  EXPECT_EQ(v, 5);
  EXPECT_TRUE(s->isEnd()) << "at the chunk end";
  // Rewinding closes the open read chunk and starts over.
  ASSERT_EQ(s->seek(0, KYRSTM_SEEK_START), S_OK);
  EXPECT_EQ(s->endReadChunk(), E_UNEXPECTED);
  ASSERT_EQ(s->readChunk(&major, nullptr, nullptr), S_OK);
  // Seeking to the chunk end also closes the read chunk: the next reads get the 6 and the 7 that
  // stand outside it.
  ASSERT_EQ(s->seek(0, KYRSTM_SEEK_CHUNK_END), S_OK);
  ASSERT_EQ(s->readInt(&v), S_OK);
  EXPECT_EQ(v, 6);
  ASSERT_EQ(s->readInt(&v), S_OK);
  EXPECT_EQ(v, 7);
  EXPECT_TRUE(s->isEnd());

  // The first pass uses clear and the second reset; both must drop the content, the open written
  // chunk and the read position alike.
  for (int variant = 0; variant < 2; ++variant) {
    ASSERT_EQ(s->beginChunk(2, 0, 0), S_OK); // an open written chunk goes too
    ASSERT_EQ(variant == 0 ? s->clear(0) : s->reset(0), S_OK);
    EXPECT_TRUE(s->isEmpty());
    EXPECT_EQ(s->endChunk(), E_UNEXPECTED);
    EXPECT_EQ(s->endReadChunk(), E_UNEXPECTED);
    ASSERT_EQ(s->writeInt(8), S_OK);
    // The 8 can be read only if the position went back to the start, since the earlier reads had
    // moved it well past the one field now stored.
    ASSERT_EQ(s->readInt(&v), S_OK);
    EXPECT_EQ(v, 8);
    // Empties the stream, so the second pass does not start with the first one's int.
    ASSERT_EQ(s->clear(0), S_OK);
  }
}

TEST_F(KyrStreamTest, CopiesAndTheTextForm) {
  IKyrStream* s = New();
  ASSERT_EQ(s->beginChunk(4, 1, 0), S_OK);
  ASSERT_EQ(s->writeVariant(KYRVariant(u"ГОСТ")), S_OK);
  ASSERT_EQ(s->endChunk(), S_OK);
  const std::vector<BYTE> content = Bytes(s);
  WORD major = 0;
  // Opens a read chunk on the source, so that the copy is made from a stream that is partly read.
  ASSERT_EQ(s->readChunk(&major, nullptr, nullptr), S_OK);

  IKyrStream* copy = New();
  ASSERT_EQ(copy->writeInt(1), S_OK);
  ASSERT_EQ(s->copyTo(copy), S_OK);
  std::vector<BYTE> expected = {0x01, 0x01, 0, 0, 0};
  expected.insert(expected.end(), content.begin(), content.end());
  EXPECT_EQ(Bytes(copy), expected) << "the whole content, appended";
  KYRVariant v;
  EXPECT_EQ(s->readVariant(&v), S_OK) << "the source keeps its position";

  // Copying a stream onto itself must take the content as it was at the call, so it is doubled
  // once and does not go on growing.
  ASSERT_EQ(copy->copyTo(copy), S_OK);
  const std::vector<BYTE> once = expected;
  expected.insert(expected.end(), once.begin(), once.end());
  EXPECT_EQ(Bytes(copy), expected);

  KyrStringW text;
  ASSERT_EQ(s->saveToText(&text), S_OK);
  ASSERT_EQ(static_cast<size_t>(text.GetLength()), content.size() * 2);
  // The chunk's tag 0B, then its major number 4 as 04 00 and its minor number 1 as 01 00.
  EXPECT_EQ(Text(text).substr(0, 10), u"0B04000100");
  IKyrStream* back = New();
  // The stream gets content and a moved position first, so that loading has both to replace.
  ASSERT_EQ(back->writeInt(1), S_OK);
  LONG i = 0;
  ASSERT_EQ(back->readInt(&i), S_OK);
  ASSERT_EQ(back->loadFromText(text), S_OK);
  EXPECT_EQ(Bytes(back), content) << "the text replaces the content";
  ASSERT_EQ(back->readChunk(&major, nullptr, nullptr), S_OK) << "and rewinds";
  EXPECT_EQ(major, 4);

  // Loading has to accept lower-case digits as well, although saving writes upper case.
  std::u16string lower = Text(text);
  for (auto& c : lower)
    c = c >= u'A' && c <= u'F' ? static_cast<char16_t>(c - u'A' + u'a') : c;
  ASSERT_EQ(back->loadFromText(lower.c_str()), S_OK);
  EXPECT_EQ(Bytes(back), content);

  // An odd number of digits, a letter that is no hex digit, a blank between digits and a prefix.
  // The text must be checked in full before the old content is given up.
  for (const char16_t* bad : {u"0", u"0G", u"0B 04", u"KYSTREAM:0B"}) {
    SCOPED_TRACE(std::u16string(bad).size());
    EXPECT_EQ(back->loadFromText(bad), KYRSTM_E_CORRUPT);
    EXPECT_EQ(Bytes(back), content) << "a bad text changes nothing";
  }
  // An empty text is valid, unlike the ones above, and stands for an empty stream.
  ASSERT_EQ(back->loadFromText(u""), S_OK);
  EXPECT_TRUE(back->isEmpty());
}

TEST_F(KyrStreamTest, ReferencesAndInterfaces) {
  // The creation count is compared with its value at this point, because New() and earlier tests
  // may already have created streams.
  const uint64_t calls = kytyp::StreamCreateCount();
  IKyrStream* s = nullptr;
  ASSERT_EQ(kyrCreateStream(&s, 0), S_OK);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(kytyp::StreamLiveCount(), live_ + 1);
  EXPECT_EQ(kytyp::StreamCreateCount(), calls + 1);
  EXPECT_EQ(s->AddRef(), 2u);

  void* out = reinterpret_cast<void*>(1);
  ASSERT_EQ(s->QueryInterface(IID_IKyrStream, &out), S_OK);
  EXPECT_EQ(out, static_cast<void*>(s));
  // This is the well-known id of IUnknown, which has to give the same pointer as the stream's own
  // id.
  const IID unknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  ASSERT_EQ(s->QueryInterface(unknown, &out), S_OK);
  EXPECT_EQ(out, static_cast<void*>(s));
  const IID object = {0x00000001, 0x0001, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0, 0, 0, 0}};
  EXPECT_EQ(s->QueryInterface(object, &out), E_NOINTERFACE);
  // A refused query must clear the output, which still held the pointer from the query before.
  // That query's reference stays counted.
  EXPECT_EQ(out, nullptr);
  // Two from the queries, one from AddRef, one from the creation.
  EXPECT_EQ(s->Release(), 3u);
  EXPECT_EQ(s->Release(), 2u);
  EXPECT_EQ(s->Release(), 1u);
  EXPECT_EQ(kytyp::StreamLiveCount(), live_ + 1);
  EXPECT_EQ(s->Release(), 0u);
  EXPECT_EQ(kytyp::StreamLiveCount(), live_);

  // The cast picks the raw pointer form over the one that takes a holder.
  EXPECT_EQ(kyrCreateStream(static_cast<IKyrStream**>(nullptr), 0), E_POINTER);

  // The holder form: the holder keeps the only reference.
  {
    StreamHolder holder;
    ASSERT_EQ(kyrCreateStream(holder, 0), S_OK);
    ASSERT_NE(static_cast<IKyrStream*>(holder), nullptr);
    // AddRef answering 2 shows that the holder owns exactly one reference: creation has not left a
    // second one behind, which would keep the stream alive for good.
    EXPECT_EQ(holder->AddRef(), 2u);
    EXPECT_EQ(holder->Release(), 1u);
    // A second creation into the same holder gives the first stream back.
    ASSERT_EQ(kyrCreateStream(holder, 0), S_OK);
    EXPECT_EQ(kytyp::StreamLiveCount(), live_ + 1);
  }
  EXPECT_EQ(kytyp::StreamLiveCount(), live_);

  // Creation failure, as callers must handle it: the holder ends up empty.
  StreamHolder holder;
  ASSERT_EQ(kyrCreateStream(holder, 0), S_OK);
  // From now on the first creation works and the second and later ones fail, until 0 switches this
  // off again.
  kytyp::StreamFailFromCreation(2);
  IKyrStream* first = nullptr;
  ASSERT_EQ(kyrCreateStream(&first, 0), S_OK);
  // The pointer starts with a value that is not null, so the test sees the failed creation clear
  // it.
  IKyrStream* second = reinterpret_cast<IKyrStream*>(1);
  EXPECT_EQ(kyrCreateStream(&second, 0), E_OUTOFMEMORY);
  EXPECT_EQ(second, nullptr);
  // The holder still had a stream from before. The failed creation must release it and leave null,
  // so a caller that ignores the error cannot go on with the old stream.
  EXPECT_EQ(kyrCreateStream(holder, 0), E_OUTOFMEMORY);
  EXPECT_EQ(static_cast<IKyrStream*>(holder), nullptr);
  kytyp::StreamFailFromCreation(0);
  ASSERT_EQ(kyrCreateStream(holder, 0), S_OK);
  // This stream was created through a raw pointer and belongs to no holder, so without this call
  // TearDown would count it as a leak.
  first->Release();
}

TEST_F(KyrStreamTest, HostAccessToTheBytes) {
  IKyrStream* s = New();
  ASSERT_EQ(s->writeInt(3), S_OK);
  LONG v = 0;
  // Moves the position past the first field, so that the read after StreamSetBytes shows the
  // rewind.
  ASSERT_EQ(s->readInt(&v), S_OK);
  const BYTE data[] = {0x01, 0x09, 0, 0, 0};
  ASSERT_EQ(kytyp::StreamSetBytes(s, data, sizeof data), S_OK);
  ASSERT_EQ(s->readInt(&v), S_OK) << "the new content is read from its start";
  EXPECT_EQ(v, 9);
  EXPECT_EQ(Bytes(s), std::vector<BYTE>(data, data + sizeof data));
  std::vector<BYTE> bytes;
  EXPECT_EQ(kytyp::StreamGetBytes(nullptr, bytes), E_POINTER);
  // Null data is refused only when a size comes with it; with size 0, as in the next call, it
  // empties the stream.
  EXPECT_EQ(kytyp::StreamSetBytes(s, nullptr, 1), E_POINTER);
  ASSERT_EQ(kytyp::StreamSetBytes(s, nullptr, 0), S_OK);
  EXPECT_TRUE(s->isEmpty());
}

} // namespace
