// The parameter stream: what save writes, the round trip of every kind of value, and the
// streams that load must refuse (newer version, cut short, impossible counts, values no
// calculator writes) without changing a value or reading past the data.

#include "FrameworkTestSupport.h"

#include <climits>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

class ParamStream : public CogwiseFramework {};

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Values unlike the defaults in every member.
void SetUnusual(CTestGearCalc* calc, double a) {
  // The negative infinity, the NaN and the unset marker in the results are values that a
  // calculation can leave behind, so a saved analysis has to carry them as they are.
  calc->setValue(KYRVariant(a), 10);
  calc->setValue(KYRVariant(static_cast<LONG>(INT_MIN)), 11);
  calc->setValue(KYRVariant(true), 12);
  // Text outside the ASCII range shows a stream that narrows its characters, and the line break
  // and brackets in the comment below must come back unexpanded.
  calc->setValue(KYRVariant(u"12Х2Н4ВА"), 13);
  calc->setValue(KYRVariant(static_cast<LONG>(5)), 30);
  calc->setValue(KYRVariant(-kInf), 20);
  calc->setValue(KYRVariant(KYRCLC_UNDEFINED), 21);
  calc->setValue(KYRVariant(kNaN), 22);
  calc->setValue(KYRVariant(u"Расчёт №2"), 1001);
  calc->setValue(KYRVariant(u"z1 = [kyr_z1]\r\nСталь: [kyr_Steel_i]"), 1006);
}

// Reads the chunk by hand instead of through load, so a mistake that save and load share cannot
// hide. The count must be 12, one for each row of the calculator's table. The read-only title 1003
// is written too, which means load always meets at least one id that setValue does not accept.
TEST_F(ParamStream, SaveWritesOneChunkOfIdValuePairsInTableOrder) {
  CalcRef calc;
  IKyrStreamPtr stream = NewStream();
  ASSERT_EQ(calc->save(stream), S_OK);

  WORD version = 0, kind = 0;
  ASSERT_EQ(stream->readChunk(&version, &kind, nullptr), S_OK);
  EXPECT_EQ(version, 1);
  EXPECT_EQ(kind, 1);
  KyrArray<int> ids;
  ASSERT_TRUE(calc->getGroupParams(ids, KYRCLC_GROUP_ALL));
  LONG count = 0;
  ASSERT_EQ(stream->readInt(&count), S_OK);
  ASSERT_EQ(count, ids.GetSize());
  for (int i = 0; i < ids.GetSize(); ++i) {
    LONG id = 0;
    KYRVariant value, expected;
    ASSERT_EQ(stream->readInt(&id), S_OK);
    ASSERT_EQ(stream->readVariant(&value), S_OK);
    EXPECT_EQ(id, ids[i]);
    calc->getValue(&expected, ids[i]);
    EXPECT_TRUE(SameValue(value, expected)) << "id " << ids[i];
  }
  // Nothing may follow the last pair inside the chunk. This end is that of the open chunk, so it
  // has to be tested before endReadChunk.
  EXPECT_TRUE(stream->isEnd());
  EXPECT_EQ(stream->endReadChunk(), S_OK);
}

TEST_F(ParamStream, RoundTripKeepsEveryValue) {
  // 0.1 has no exact binary form, so a detour through decimal text could alter it. The unset
  // marker, the infinities and NaN must each survive as themselves and not be merged into one "no
  // value".
  for (double a : {KYRCLC_UNDEFINED, kInf, -kInf, kNaN, 0.1, -0.0, 1e-300, 2.5}) {
    SCOPED_TRACE(a);
    CalcRef source;
    SetUnusual(source.get(), a);
    IKyrStreamPtr stream = NewStream();
    ASSERT_EQ(source->save(stream), S_OK);

    CalcRef target;
    ASSERT_EQ(target->load(stream), S_OK);
    ExpectSameValues(Snapshot(source.get()), Snapshot(target.get()));
    // -0.0 == 0.0 is true, so a lost sign would pass an ordinary comparison; only signbit tells
    // the two apart.
    EXPECT_EQ(std::signbit(target->a), std::signbit(a));
    EXPECT_EQ(std::u16string(target->steel), u"12Х2Н4ВА");
    EXPECT_EQ(target->n, INT_MIN);
    EXPECT_TRUE(target->flag);
  }
}

// With a = 4 a calculation would set b to 8, so an unset b after the load shows that no step ran.
TEST_F(ParamStream, LoadingCalculatesNothingAndLeavesTheStreamAfterTheChunk) {
  CalcRef source;
  source->setValue(KYRVariant(4.0), 10);
  IKyrStreamPtr stream = NewStream();
  ASSERT_EQ(source->save(stream), S_OK);
  // A marker behind the chunk: reading 77 back after the load proves that load consumed the whole
  // chunk and nothing beyond it.
  ASSERT_EQ(stream->writeInt(77), S_OK);

  CalcRef target;
  ASSERT_EQ(target->load(stream), S_OK);
  EXPECT_EQ(target->a, 4.0);
  EXPECT_EQ(target->b, KYRCLC_UNDEFINED);
  LONG next = 0;
  ASSERT_EQ(stream->readInt(&next), S_OK);
  EXPECT_EQ(next, 77);
}

// Streams built field by field: (id, value) pairs after a chunk header and a count.
using Writer = std::function<void(IKyrStream*)>;

// The count is written as given and is not checked against the pairs, which lets a test announce
// three pairs and write two. The stream can be loaded at once, with no rewind after writing.
IKyrStreamPtr ChunkStream(WORD version, LONG count, const Writer& pairs) {
  IKyrStreamPtr stream = NewStream();
  stream->beginChunk(version, 1, 0);
  stream->writeInt(count);
  // A null writer becomes an empty std::function, and calling that would throw. Such a stream
  // holds the count alone.
  if (pairs)
    pairs(stream);
  stream->endChunk();
  return stream;
}

void Pair(IKyrStream* s, LONG id, const KYRVariant& value) {
  s->writeInt(id);
  s->writeVariant(value);
}

TEST_F(ParamStream, NewerVersionIsRefusedWithEveryValueUnchanged) {
  // 2 is the first version above the 1 that save writes. 0x8000 and 0xFFFF turn negative when
  // taken as signed 16-bit numbers, and a signed comparison would let them through as older
  // versions.
  for (WORD version : {WORD(2), WORD(0x8000), WORD(0xFFFF)}) {
    SCOPED_TRACE(version);
    CalcRef calc;
    const auto before = Snapshot(calc.get());
    // The pairs are well formed and differ from the defaults (9.0 against a = 1.5), so applying
    // even one of them would show in the snapshot.
    IKyrStreamPtr stream = ChunkStream(version, 2, [](IKyrStream* s) {
      Pair(s, 10, KYRVariant(9.0));
      Pair(s, 1001, KYRVariant(u"new"));
    });
    ASSERT_EQ(stream->writeInt(5), S_OK);
    EXPECT_EQ(calc->load(stream), KYRCLC_E_NEWER_VERSION);
    ExpectSameValues(before, Snapshot(calc.get()));
    LONG next = 0; // the refused chunk is skipped as a whole
    EXPECT_EQ(stream->readInt(&next), S_OK);
    EXPECT_EQ(next, 5);
  }
}

TEST_F(ParamStream, OlderVersionAndNewerTrailingFieldsLoad) {
  CalcRef calc;
  IKyrStreamPtr stream = ChunkStream(0, 1, [](IKyrStream* s) {
    Pair(s, 10, KYRVariant(6.0));
    // The count of 1 is used up before this text. Load must leave the rest of the chunk unread and
    // still succeed, which is how fields can be appended without raising the version.
    s->writeText(u"a later field");
  });
  EXPECT_EQ(calc->load(stream), S_OK);
  EXPECT_EQ(calc->a, 6.0);
}

TEST_F(ParamStream, EveryPairGoesToSetValueWhichSkipsUnknownIdsAndTheReadOnlyTitle) {
  class Recording : public CTestGearCalc {
  public:
    // Notes the id before passing it on, so ids that the base class answers with S_FALSE are
    // recorded as well.
    HRESULT setValue(const KYRVariant& value, int id) override {
      handed.push_back(id);
      return CTestGearCalc::setValue(value, id);
    }
    std::vector<int> handed;
  };
  Recording* calc = new Recording;
  IKyrStreamPtr stream = ChunkStream(1, 5, [](IKyrStream* s) {
    Pair(s, 10, KYRVariant(5.0));
    Pair(s, 999, KYRVariant(1.0));
    Pair(s, -3, KYRVariant(u"x"));
    Pair(s, KYRCLC_ID_STRING_TYPE, KYRVariant(u"Another analysis"));
    // Placed after the three pairs that are skipped: n = 7 shows that an S_FALSE from setValue
    // does not end the load.
    Pair(s, 11, KYRVariant(static_cast<LONG>(7)));
  });
  ASSERT_EQ(calc->load(stream), S_OK);
  EXPECT_EQ(calc->handed, (std::vector<int>{10, 999, -3, KYRCLC_ID_STRING_TYPE, 11}));
  EXPECT_EQ(calc->a, 5.0);
  EXPECT_EQ(calc->n, 7);
  KYRVariant title;
  calc->getValue(&title, KYRCLC_ID_STRING_TYPE);
  EXPECT_EQ(std::u16string(title.ToString()), u"Test analysis");
  calc->Release();
}

TEST_F(ParamStream, IdsTheStreamLacksKeepTheirValuesAndAnEmptyValueIsSetToo) {
  CalcRef calc;
  // None of these three is the default, so a value that was kept, one that was overwritten and one
  // that was reset can be told apart. Id 11 is not in the stream, so n must stay 4 and not fall
  // back to 3.
  calc->a = 8.0;
  calc->n = 4;
  calc->steel = u"40X";
  IKyrStreamPtr stream = ChunkStream(1, 3, [](IKyrStream* s) {
    Pair(s, 10, KYRVariant());
    Pair(s, 13, KYRVariant());
    Pair(s, 12, KYRVariant(true));
  });
  ASSERT_EQ(calc->load(stream), S_OK);
  // A value without a kind reads as 0 and as the empty text.
  EXPECT_EQ(calc->a, 0.0);
  EXPECT_EQ(std::u16string(calc->steel), u"");
  EXPECT_EQ(calc->n, 4);
  EXPECT_TRUE(calc->flag);
}

struct BadStream {
  const char* what;
  // A function and not a finished stream, so each stream is built inside the loop under the trace
  // that names its case.
  std::function<IKyrStreamPtr()> make;
  HRESULT expected;
};

// Read and applied pair by pair, with the reads unchecked, these would answer success: a
// negative count loading nothing, a chunk that ends early ("one pair short") or holds a value
// no calculator writes leaving a half-loaded analysis.
TEST_F(ParamStream, BadStreamsAreRefusedWithEveryValueUnchanged) {
  // Differs from the default a = 1.5; a pair applied before the refusal would change the snapshot.
  const KYRVariant good(3.25);
  const LONG ints[] = {1, 2};
  const BYTE bytes[] = {1, 2, 3};
  const double doubles[] = {1.5, 2.5};
  KYRVariant intArray, byteArray, doubleArray;
  intArray.SetIntArray(ints, 2);
  byteArray.SetByteArray(bytes, 3);
  doubleArray.SetDoubleArray(doubles, 2);

  // The expected codes separate the causes. A field of the wrong kind is KYRSTM_E_TYPE, data that
  // runs out is KYRSTM_E_END, and a negative count is KYRSTM_E_CORRUPT. A count of INT_MAX with
  // one pair counts as data running out, just like a count of 3 with two pairs. Arrays are
  // readable variants, so they are refused with E_INVALIDARG instead.
  const BadStream cases[] = {
      {"empty stream", [] { return NewStream(); }, KYRSTM_E_END},
      {"no chunk",
       [] {
         IKyrStreamPtr s = NewStream();
         s->writeInt(1);
         return s;
       },
       KYRSTM_E_TYPE},
      {"no count",
       [] {
         IKyrStreamPtr s = NewStream();
         s->beginChunk(1, 1, 0);
         s->endChunk();
         return s;
       },
       KYRSTM_E_END},
      {"count as a real",
       [] {
         IKyrStreamPtr s = NewStream();
         s->beginChunk(1, 1, 0);
         // The number 1 would be a valid count, but a real is not converted to an integer.
         s->writeDouble(1);
         s->endChunk();
         return s;
       },
       KYRSTM_E_TYPE},
      {"negative count", [&] { return ChunkStream(1, -1, [&](IKyrStream* s) { Pair(s, 10, good); }); },
       KYRSTM_E_CORRUPT},
      {"most negative count", [&] { return ChunkStream(1, INT_MIN, nullptr); }, KYRSTM_E_CORRUPT},
      {"huge count", [&] { return ChunkStream(1, INT_MAX, [&](IKyrStream* s) { Pair(s, 10, good); }); }, KYRSTM_E_END},
      {"one pair short",
       [&] {
         // Both pairs are valid and the failure comes only at the third, so no value may be
         // applied before all of them have been read.
         return ChunkStream(1, 3, [&](IKyrStream* s) {
           Pair(s, 10, good);
           Pair(s, 11, KYRVariant(static_cast<LONG>(9)));
         });
       },
       KYRSTM_E_END},
      {"id without value", [&] { return ChunkStream(1, 1, [](IKyrStream* s) { s->writeInt(10); }); }, KYRSTM_E_END},
      {"id as a real",
       [&] {
         return ChunkStream(1, 1, [&](IKyrStream* s) {
           s->writeDouble(10);
           s->writeVariant(good);
         });
       },
       KYRSTM_E_TYPE},
      {"value not a variant",
       [&] {
         return ChunkStream(1, 1, [](IKyrStream* s) {
           s->writeInt(10);
           s->writeDouble(3.25);
         });
       },
       KYRSTM_E_TYPE},
      {"int array value", [&] { return ChunkStream(1, 1, [&](IKyrStream* s) { Pair(s, 10, intArray); }); },
       E_INVALIDARG},
      {"byte array value", [&] { return ChunkStream(1, 1, [&](IKyrStream* s) { Pair(s, 13, byteArray); }); },
       E_INVALIDARG},
      {"double array value",
       [&] {
         return ChunkStream(1, 2, [&](IKyrStream* s) {
           // The valid pair comes first on purpose: the array behind it must keep this one from
           // being applied too.
           Pair(s, 10, good);
           Pair(s, 13, doubleArray);
         });
       },
       E_INVALIDARG},
  };
  for (const BadStream& c : cases) {
    SCOPED_TRACE(c.what);
    CalcRef calc;
    const auto before = Snapshot(calc.get());
    IKyrStreamPtr stream = c.make();
    ASSERT_TRUE(stream);
    EXPECT_EQ(calc->load(stream), c.expected);
    ExpectSameValues(before, Snapshot(calc.get()));
  }
}

TEST_F(ParamStream, EveryCutOfAStreamIsRefusedWithEveryValueUnchanged) {
  CalcRef source;
  SetUnusual(source.get(), 2.5);
  IKyrStreamPtr saved = NewStream();
  ASSERT_EQ(source->save(saved), S_OK);
  std::vector<BYTE> bytes;
  ASSERT_EQ(kytyp::StreamGetBytes(saved, bytes), S_OK);

  // Stops before the full length, which would load. Length 0 is the empty stream.
  for (size_t length = 0; length < bytes.size(); ++length) {
    SCOPED_TRACE(length);
    CalcRef calc;
    const auto before = Snapshot(calc.get());
    IKyrStreamPtr cut = NewStream();
    ASSERT_EQ(kytyp::StreamSetBytes(cut, bytes.data(), length), S_OK);
    // Only failure is required, since the code depends on the field in which the cut falls.
    EXPECT_TRUE(FAILED(calc->load(cut)));
    ExpectSameValues(before, Snapshot(calc.get()));
  }
}

TEST_F(ParamStream, AnUnknownValueTypeInTheBytesIsRefused) {
  IKyrStreamPtr stream = ChunkStream(1, 1, [](IKyrStream* s) { Pair(s, 10, KYRVariant(1.0)); });
  std::vector<BYTE> bytes;
  ASSERT_EQ(kytyp::StreamGetBytes(stream, bytes), S_OK);
  // chunk (1 + 8) + count (5) + id (5) + variant tag (1): the variant's type field.
  ASSERT_GE(bytes.size(), 24u);
  // Counted from 0 the chunk header fills bytes 0 to 8, the count 9 to 13 and the id 14 to 18, so
  // the tag is at 19 and the type starts at 20. Checking the tag first makes a changed layout fail
  // here instead of damaging some other byte.
  ASSERT_EQ(bytes[19], 0x09);
  bytes[20] = 42;
  ASSERT_EQ(kytyp::StreamSetBytes(stream, bytes.data(), bytes.size()), S_OK);
  CalcRef calc;
  const auto before = Snapshot(calc.get());
  EXPECT_EQ(calc->load(stream), KYRSTM_E_CORRUPT);
  ExpectSameValues(before, Snapshot(calc.get()));
}

TEST_F(ParamStream, NullStreamsAreRefused) {
  CalcRef calc;
  EXPECT_EQ(calc->load(nullptr), E_POINTER);
  EXPECT_EQ(calc->save(nullptr), E_POINTER);
}

TEST_F(ParamStream, SaveRefusesAnUnknownGroupAndWritesNothing) {
  class NoGroups : public CTestGearCalc {
  public:
    bool getGroupParams(KyrArray<int>&, int) override { return false; }
  };
  NoGroups* calc = new NoGroups;
  IKyrStreamPtr stream = NewStream();
  EXPECT_EQ(calc->save(stream), E_FAIL);
  // An empty stream means that not even a chunk header was written, so a caller can go on using it
  // after the failure.
  EXPECT_TRUE(stream->isEmpty());
  calc->Release();
}

} // namespace
