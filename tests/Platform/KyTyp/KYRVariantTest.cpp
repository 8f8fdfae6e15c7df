// KYRVariant: ownership of its value, the conversions and the text form, equality.

#include <KYRVariant.h>

#include "KyStringText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace {

// The fixed parts give every id the same tail, 1234-ABCD-1011-121314151617, because the last eight
// bytes run from 0x10 to 0x17. Ids made here therefore differ in data1, which decides equality,
// and in subId, which does not.
kyrWorkID MakeId(uint32_t data1, LONG subId) {
  kyrWorkID id{};
  id.id.Data1 = data1;
  id.id.Data2 = 0x1234;
  id.id.Data3 = 0xABCD;
  for (int k = 0; k < 8; ++k)
    id.id.Data4[k] = static_cast<BYTE>(0x10 + k);
  id.subId = subId;
  return id;
}

// An empty list passes a count of 0, for which the data pointer may be null. The setter has to
// accept that, and the tables rely on it for their empty arrays.
KYRVariant IntArray(std::vector<LONG> items) {
  KYRVariant v;
  EXPECT_TRUE(v.SetIntArray(items.data(), static_cast<int>(items.size())));
  return v;
}
KYRVariant DoubleArray(std::vector<double> items) {
  KYRVariant v;
  EXPECT_TRUE(v.SetDoubleArray(items.data(), static_cast<int>(items.size())));
  return v;
}
// The setter wants a contiguous run of KyrStringW, so the literals are converted first. These
// strings are gone when the function returns, so the variant must hold copies of its own.
KYRVariant StringArray(std::vector<const char16_t*> items) {
  std::vector<KyrStringW> strings;
  for (const char16_t* item : items)
    strings.emplace_back(item);
  KYRVariant v;
  EXPECT_TRUE(v.SetStringArray(strings.data(), static_cast<int>(strings.size())));
  return v;
}
KYRVariant Bytes(std::vector<BYTE> items) {
  KYRVariant v;
  EXPECT_TRUE(v.SetByteArray(items.data(), static_cast<int>(items.size())));
  return v;
}

// One row of the conversion table: a value and what every read makes of it.
struct ConversionCase {
  const char* name;
  KYRVariant value;
  // The tables give the types as bare numbers, so a renumbered KYRVT constant is noticed here.
  int type;
  LONG asInt;
  double asDouble;
  bool asBool;
  const char16_t* text;
};

// The rows fix the rules of conversion. Halves round away from zero (2.5 to 3, -2.5 to -3), values
// out of range clamp to the ends of a LONG, and NaN becomes 0 as an integer but true as a bool. A
// text may have blanks around it and a decimal comma, so " 12,5 " reads as 12.5 and then 13.
// Arrays, bytes and ids read as 0 and false even when they have contents.
std::vector<ConversionCase> ConversionTable() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  return {
      {"empty", KYRVariant(), 0, 0, 0.0, false, u""},
      {"int", KYRVariant(LONG{-42}), 1, -42, -42.0, true, u"-42"},
      {"int zero", KYRVariant(LONG{0}), 1, 0, 0.0, false, u"0"},
      {"int max", KYRVariant(LONG{2147483647}), 1, 2147483647, 2147483647.0, true, u"2147483647"},
      {"double", KYRVariant(2.5), 3, 3, 2.5, true, u"2.5"},
      {"double negative half", KYRVariant(-2.5), 3, -3, -2.5, true, u"-2.5"},
      {"double below half", KYRVariant(2.49), 3, 2, 2.49, true, u"2.49"},
      {"double tenth", KYRVariant(0.1), 3, 0, 0.1, true, u"0.1"},
      {"double large", KYRVariant(1e20), 3, 2147483647, 1e20, true, u"1e+20"},
      {"double very negative", KYRVariant(-1e20), 3, -2147483647 - 1, -1e20, true, u"-1e+20"},
      {"double nan", KYRVariant(nan), 3, 0, nan, true, u"nan"},
      {"double inf", KYRVariant(inf), 3, 2147483647, inf, true, u"inf"},
      {"double undefined marker", KYRVariant(-7777777.0), 3, -7777777, -7777777.0, true, u"-7777777"},
      {"bool true", KYRVariant(true), 8, 1, 1.0, true, u"1"},
      {"bool false", KYRVariant(false), 8, 0, 0.0, false, u"0"},
      {"string number", KYRVariant(u" 12,5 "), 9, 13, 12.5, true, u" 12,5 "},
      {"string integer", KYRVariant(u"-7"), 9, -7, -7.0, true, u"-7"},
      {"string true", KYRVariant(u"TRUE"), 9, 0, 0.0, true, u"TRUE"},
      {"string word", KYRVariant(u"Болт М12"), 9, 0, 0.0, false, u"Болт М12"},
      {"string empty", KYRVariant(u""), 9, 0, 0.0, false, u""},
      {"string null", KYRVariant(static_cast<const WCHAR*>(nullptr)), 9, 0, 0.0, false, u""},
      {"int array", IntArray({1, -2, 3}), 5, 0, 0.0, false, u"1;-2;3"},
      {"int array empty", IntArray({}), 5, 0, 0.0, false, u""},
      {"double array", DoubleArray({0.5, 1e-3}), 6, 0, 0.0, false, u"0.5;0.001"},
      {"string array", StringArray({u"a", u"b c"}), 7, 0, 0.0, false, u"a;b c"},
      {"bytes", Bytes({0x00, 0x0A, 0xFF}), 11, 0, 0.0, false, u"000AFF"},
      {"work id", KYRVariant(MakeId(0x01020304, 7)), 20, 0, 0.0, false, u"{01020304-1234-ABCD-1011-121314151617}"},
  };
}

TEST(KYRVariantTest, ConversionTable) {
  for (const auto& c : ConversionTable()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.value.GetType(), c.type);
    EXPECT_EQ(c.value.GetInt(), c.asInt);
    // NaN is not equal to itself, so EXPECT_EQ would fail on a right result.
    if (std::isnan(c.asDouble)) {
      EXPECT_TRUE(std::isnan(c.value.GetDouble()));
    } else {
      EXPECT_EQ(c.value.GetDouble(), c.asDouble);
    }
    EXPECT_EQ(c.value.GetBool(), c.asBool);
    EXPECT_EQ(Text(c.value.ToString()), std::u16string(c.text));
  }
}

// Every text form reads back, with the type given, to the same value.
TEST(KYRVariantTest, TextFormReadsBackToTheSameValue) {
  for (const auto& c : ConversionTable()) {
    SCOPED_TRACE(c.name);
    KYRVariant back;
    // A text alone does not tell its type: "1" could be an integer, a bool or a string. The type
    // has to be passed along for the value to come back.
    ASSERT_TRUE(back.FromString(c.type, c.value.ToString()));
    EXPECT_EQ(back.GetType(), c.type);
    EXPECT_EQ(Text(back.ToString()), std::u16string(c.text));
    // The NaN row is left out since NaN never equals NaN. The work id row passes although its text
    // drops the sub-identifier 7, because equality looks at the 16 bytes alone.
    if (!std::isnan(c.value.GetDouble())) {
      EXPECT_TRUE(back == c.value);
    }
  }
}

struct FromStringCase {
  int type;
  const char16_t* text; // null stands for a null text
  bool ok;
  // Null in the rows that must fail, where it is never read.
  const char16_t* result; // the text form after a successful read
};

TEST(KYRVariantTest, FromStringTable) {
  // Reading is stricter than converting. 2147483648 is one above the largest LONG and fails here,
  // whereas GetInt() would clamp it. An empty text is a valid array with no items, but a gap as in
  // "1;;2" fails for integers, while "a;;b" is three strings with an empty one in the middle.
  // Bytes need an even number of hexadecimal digits, and a work id needs its braces. The types 2
  // and 64 are not known and fail whatever the text.
  const FromStringCase cases[] = {
      {KYRVT_INT, u"17", true, u"17"},
      {KYRVT_INT, u"  +17\t", true, u"17"},
      {KYRVT_INT, u"2.5", true, u"3"},
      {KYRVT_INT, u"-2,5", true, u"-3"},
      {KYRVT_INT, u"1e3", true, u"1000"},
      {KYRVT_INT, u"2147483647", true, u"2147483647"},
      {KYRVT_INT, u"2147483648", false, nullptr},
      {KYRVT_INT, u"-2147483648", true, u"-2147483648"},
      {KYRVT_INT, u"nan", false, nullptr},
      {KYRVT_INT, u"", false, nullptr},
      {KYRVT_INT, nullptr, false, nullptr},
      {KYRVT_INT, u"12abc", false, nullptr},
      {KYRVT_INT, u"+-1", false, nullptr},
      {KYRVT_INT, u"１２", false, nullptr}, // full-width digits are not digits here
      {KYRVT_INT64, u" 9223372036854775807 ", true, u"9223372036854775807"},
      {KYRVT_INT64, u"-9223372036854775808", true, u"-9223372036854775808"},
      {KYRVT_INT64, u"9223372036854775808", false, nullptr},
      {KYRVT_INT64, u"2.5", false, nullptr}, // a handle is never rounded
      {KYRVT_INT64, u"0x10", false, nullptr},
      {KYRVT_INT64, u"", false, nullptr},
      {KYRVT_DOUBLE, u"3,25", true, u"3.25"},
      {KYRVT_DOUBLE, u"-0.001", true, u"-0.001"},
      {KYRVT_DOUBLE, u"1e999", false, nullptr},
      {KYRVT_DOUBLE, u".5", true, u"0.5"},
      {KYRVT_DOUBLE, u"1.2.3", false, nullptr},
      {KYRVT_DOUBLE, u"- 1", false, nullptr},
      {KYRVT_BOOL, u"true", true, u"1"},
      {KYRVT_BOOL, u"False", true, u"0"},
      {KYRVT_BOOL, u"2", true, u"1"},
      {KYRVT_BOOL, u"0.0", true, u"0"},
      {KYRVT_BOOL, u"yes", false, nullptr},
      {KYRVT_STRING, u"a;b", true, u"a;b"},
      {KYRVT_STRING, nullptr, true, u""},
      {KYRVT_INT_ARRAY, u"1; 2 ;3", true, u"1;2;3"},
      {KYRVT_INT_ARRAY, u"", true, u""},
      {KYRVT_INT_ARRAY, u"1;;2", false, nullptr},
      {KYRVT_INT_ARRAY, u"1;x", false, nullptr},
      {KYRVT_DOUBLE_ARRAY, u"0,5;2", true, u"0.5;2"},
      {KYRVT_STRING_ARRAY, u"a;;b", true, u"a;;b"},
      {KYRVT_BYTE_ARRAY, u"0aFf", true, u"0AFF"},
      {KYRVT_BYTE_ARRAY, u"0AF", false, nullptr},
      {KYRVT_BYTE_ARRAY, u"0G", false, nullptr},
      {KYRVT_WORKID, u"{01020304-1234-abcd-1011-121314151617}", true, u"{01020304-1234-ABCD-1011-121314151617}"},
      {KYRVT_WORKID, u"01020304-1234-ABCD-1011-121314151617", false, nullptr},
      {KYRVT_WORKID, u"", false, nullptr},
      {KYRVT_EMPTY, u"whatever", true, u""},
      {2, u"1", false, nullptr},
      {64, u"1", false, nullptr},
  };
  for (size_t row = 0; row < std::size(cases); ++row) {
    const auto& c = cases[row];
    SCOPED_TRACE(testing::Message() << "row " << row << ", type " << c.type);
    // The variant starts with a value, so a failed read can be seen to leave it alone and a good
    // one has to replace both type and contents.
    KYRVariant v(u"before");
    EXPECT_EQ(v.FromString(c.type, c.text), c.ok);
    if (c.ok) {
      EXPECT_EQ(v.GetType(), c.type);
      EXPECT_EQ(Text(v.ToString()), std::u16string(c.result));
    } else {
      EXPECT_EQ(v.GetType(), KYRVT_STRING) << "a failed read leaves the variant as it was";
      EXPECT_EQ(Text(v.ToString()), u"before");
    }
  }
}

TEST(KYRVariantTest, WorkIdFromTextHasSubIdMinusOne) {
  KYRVariant v;
  ASSERT_TRUE(v.FromString(KYRVT_WORKID, u"{01020304-1234-ABCD-1011-121314151617}"));
  EXPECT_EQ(v.GetWorkId().subId, -1);
  // The ids compare equal although one sub-identifier is -1 and the other 99, so the
  // sub-identifier has to be checked separately, as above.
  EXPECT_TRUE(v.GetWorkId() == MakeId(0x01020304, 99));
  // A string in the braced form converts to the id as well; other values to the null id.
  const kyrWorkID fromString = KYRVariant(u"{01020304-1234-ABCD-1011-121314151617}").GetWorkId();
  EXPECT_TRUE(fromString == MakeId(0x01020304, 0));
  for (const KYRVariant& other : {KYRVariant(LONG{5}), KYRVariant(u"not an id"), KYRVariant()}) {
    const kyrWorkID id = other.GetWorkId();
    // The null id carries -1 as its sub-identifier, while kyrWorkID{} has 0. The two still compare
    // equal on the next line.
    EXPECT_EQ(id.subId, -1);
    EXPECT_TRUE(id == kyrWorkID{});
  }
  // The stored id keeps its sub-identifier.
  EXPECT_EQ(KYRVariant(MakeId(1, 7)).GetWorkId().subId, 7);
}

struct EqualityCase {
  const char* name;
  KYRVariant a;
  KYRVariant b;
  bool equal;
};

TEST(KYRVariantTest, EqualityTable) {
  // Integers, doubles and bools compare by number, so 3 equals 3.0 and true equals 1. A text never
  // equals a number, not even "3" and 3, and an empty variant equals neither 0 nor an empty text.
  // Arrays need the same element type as well as the same items, which is why an empty integer
  // array differs from an empty double array.
  const EqualityCase cases[] = {
      {"both empty", KYRVariant(), KYRVariant(), true},
      {"empty and zero", KYRVariant(), KYRVariant(LONG{0}), false},
      {"int and int", KYRVariant(LONG{3}), KYRVariant(LONG{3}), true},
      {"int and other int", KYRVariant(LONG{3}), KYRVariant(LONG{4}), false},
      {"int and double", KYRVariant(LONG{3}), KYRVariant(3.0), true},
      {"int and double fraction", KYRVariant(LONG{3}), KYRVariant(3.5), false},
      {"bool and int", KYRVariant(true), KYRVariant(LONG{1}), true},
      {"int and its text", KYRVariant(LONG{3}), KYRVariant(u"3"), false},
      {"texts", KYRVariant(u"Болт"), KYRVariant(u"Болт"), true},
      {"texts differing in case", KYRVariant(u"Bolt"), KYRVariant(u"bolt"), false},
      {"text and empty", KYRVariant(u""), KYRVariant(), false},
      {"nan", KYRVariant(std::numeric_limits<double>::quiet_NaN()),
       KYRVariant(std::numeric_limits<double>::quiet_NaN()), false},
      {"ids by 16 bytes", KYRVariant(MakeId(9, 1)), KYRVariant(MakeId(9, 2)), true},
      {"other ids", KYRVariant(MakeId(9, 1)), KYRVariant(MakeId(8, 1)), false},
      {"int arrays", IntArray({1, 2}), IntArray({1, 2}), true},
      {"int arrays differ", IntArray({1, 2}), IntArray({1, 3}), false},
      {"int arrays of other length", IntArray({1, 2}), IntArray({1, 2, 3}), false},
      {"empty arrays", IntArray({}), IntArray({}), true},
      {"empty int and double arrays", IntArray({}), DoubleArray({}), false},
      {"string arrays", StringArray({u"a", u"b"}), StringArray({u"a", u"b"}), true},
      {"string arrays differ", StringArray({u"a", u"b"}), StringArray({u"a", u"c"}), false},
      {"bytes", Bytes({1, 2}), Bytes({1, 2}), true},
      {"bytes differ", Bytes({1, 2}), Bytes({1, 0}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.a == c.b, c.equal);
    // Both orders are tried because the two sides may have different types, and the answer must
    // not depend on which one stands on the left.
    EXPECT_EQ(c.b == c.a, c.equal);
    EXPECT_EQ(c.a != c.b, !c.equal);
  }
}

// Copies own their arrays: changing or dropping the source leaves the copy intact
// (ASan reports a copy that shares the source's block).
TEST(KYRVariantTest, CopiesOwnTheirValues) {
  std::vector<KYRVariant> sources = {IntArray({1, 2, 3}), DoubleArray({0.25}), StringArray({u"x", u"yz"}),
                                     Bytes({7, 8}),       KYRVariant(u"text"), KYRVariant(MakeId(5, 5))};
  for (auto& source : sources) {
    SCOPED_TRACE(source.GetType());
    // The text is kept before the source is touched, as it is the reference for both copies after
    // the source is gone.
    const std::u16string text = Text(source.ToString());
    KYRVariant copied(source);
    // The target already has a value of another type, so the assignment must replace it and not
    // merely fill an empty variant.
    KYRVariant assigned(LONG{1});
    assigned = source;
    // The source first takes another value and is then cleared. Either step lets go of its old
    // block, so a copy that still pointed there would read freed memory.
    source.SetIntArray(nullptr, 0);
    source.Clear();
    EXPECT_EQ(Text(copied.ToString()), text);
    EXPECT_EQ(Text(assigned.ToString()), text);
    EXPECT_TRUE(copied == assigned);
  }
}

TEST(KYRVariantTest, AssignmentToItselfAndMoves) {
  KYRVariant v = StringArray({u"a", u"b"});
  // The second name makes the lines below a copy and a move of the object onto itself. An operator
  // that dropped its old value before reading the source would lose the text here.
  KYRVariant& same = v;
  v = same;
  EXPECT_EQ(Text(v.ToString()), u"a;b");
  v = std::move(same);
  EXPECT_EQ(Text(v.ToString()), u"a;b");

  KYRVariant moved(std::move(v));
  EXPECT_EQ(Text(moved.ToString()), u"a;b");
  EXPECT_TRUE(v.IsEmpty()); // NOLINT: the moved-from variant is left empty
  KYRVariant target = Bytes({1});
  // The target held bytes before. Afterwards it has the type and contents of the source, and the
  // source is empty.
  target = std::move(moved);
  EXPECT_EQ(target.GetType(), KYRVT_STRING_ARRAY);
  EXPECT_TRUE(moved.IsEmpty()); // NOLINT

  // Setting a variant from its own contents.
  KYRVariant text(u"own");
  text.SetString(text.ToString());
  EXPECT_EQ(Text(text.ToString()), u"own");
  KYRVariant ints = IntArray({4, 5});
  // The source pointer leads into the very block that is being replaced. The items have to be
  // copied before that block is released, or the setter would read freed memory.
  ASSERT_TRUE(ints.SetIntArray(ints.GetIntArray(), ints.GetCount()));
  EXPECT_EQ(Text(ints.ToString()), u"4;5");
}

TEST(KYRVariantTest, SetTypeGivesTheZeroValueOfTheType) {
  const struct {
    int type;
    bool ok;
    // A refused type leaves the variant empty, type 0, and does not keep the old array. This
    // differs from FromString(), which changes nothing when it fails.
    int resultType;
    const char16_t* text;
  } cases[] = {
      {KYRVT_EMPTY, true, 0, u""},
      {KYRVT_INT, true, 1, u"0"},
      {KYRVT_DOUBLE, true, 3, u"0"},
      {KYRVT_BOOL, true, 8, u"0"},
      {KYRVT_STRING, true, 9, u""},
      {KYRVT_INT_ARRAY, true, 5, u""},
      {KYRVT_STRING_ARRAY, true, 7, u""},
      {KYRVT_BYTE_ARRAY, true, 11, u""},
      {KYRVT_WORKID, true, 20, u"{00000000-0000-0000-0000-000000000000}"},
      {4, false, 0, u""},
      {-1, false, 0, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // Each row starts from an array of two items, so the count of 0 below shows that the old
    // contents are gone for accepted and refused types alike.
    KYRVariant v = IntArray({1, 2});
    EXPECT_EQ(v.SetType(c.type), c.ok);
    EXPECT_EQ(v.GetType(), c.resultType);
    EXPECT_EQ(v.GetCount(), 0);
    EXPECT_EQ(Text(v.ToString()), std::u16string(c.text));
  }
  KYRVariant id;
  id.SetType(KYRVT_WORKID);
  // The text form does not show the sub-identifier, so the table cannot tell that it is -1 and not
  // 0.
  EXPECT_EQ(id.GetWorkId().subId, -1);
}

TEST(KYRVariantTest, ArrayAccessAndBadArguments) {
  KYRVariant v = IntArray({10, 20});
  EXPECT_EQ(v.GetCount(), 2);
  // The next line reads through this pointer, so the test must stop here if it is null.
  ASSERT_NE(v.GetIntArray(), nullptr);
  EXPECT_EQ(v.GetIntArray()[1], 20);
  // The array getters do not convert. Asking for another element type than the one stored gives
  // null, so callers have to check before reading.
  EXPECT_EQ(v.GetDoubleArray(), nullptr);
  EXPECT_EQ(v.GetStringArray(), nullptr);
  EXPECT_EQ(v.GetByteArray(), nullptr);

  // A negative count or a missing source changes nothing.
  const LONG one = 1;
  // The three refused calls include two for other types. The old text afterwards shows that the
  // arguments are checked before the type or the items change.
  EXPECT_FALSE(v.SetIntArray(&one, -1));
  EXPECT_FALSE(v.SetDoubleArray(nullptr, 2));
  EXPECT_FALSE(v.SetByteArray(nullptr, 1));
  EXPECT_EQ(Text(v.ToString()), u"10;20");
  // An empty array holds no block.
  EXPECT_TRUE(v.SetByteArray(nullptr, 0));
  EXPECT_EQ(v.GetType(), KYRVT_BYTE_ARRAY);
  EXPECT_EQ(v.GetCount(), 0);
  EXPECT_EQ(v.GetByteArray(), nullptr);
  // Scalars have no count.
  EXPECT_EQ(KYRVariant(LONG{5}).GetCount(), 0);
  EXPECT_EQ(KYRVariant(u"abc").GetCount(), 0);
}

// A 64-bit integer keeps every bit (it carries handles); its conversions clamp or widen.
TEST(KYRVariantTest, Int64KeepsItsValueAndConverts) {
  const LONGLONG big = 0x123456789ABCDEF0LL;
  KYRVariant v(big);
  EXPECT_EQ(v.GetType(), KYRVT_INT64);
  EXPECT_EQ(v.GetInt64(), big);
  // The value is far above the range of a LONG, so it clamps to the largest one and is not cut to
  // its low 32 bits.
  EXPECT_EQ(v.GetInt(), 2147483647);
  // -5000000000 clamps to the smallest LONG. That is written as -2147483647 - 1 because 2147483648
  // does not fit a 32-bit literal before the minus is applied.
  EXPECT_EQ(KYRVariant(LONGLONG{-5000000000LL}).GetInt(), -2147483647 - 1);
  EXPECT_EQ(KYRVariant(LONGLONG{-7}).GetInt(), -7);
  EXPECT_TRUE(v.GetBool());
  EXPECT_EQ(KYRVariant(LONG{-3}).GetInt64(), -3);
  // A double is not converted here: 2.0 gives 0 and not 2, although an integer such as -3 widens
  // as expected.
  EXPECT_EQ(KYRVariant(2.0).GetInt64(), 0);
  EXPECT_EQ(Text(v.ToString()), u"1311768467463790320");
  KYRVariant copy(v);
  EXPECT_EQ(copy, v);
  // Near this size neighbouring doubles are 256 apart, so big and big + 1 would look the same as
  // doubles. The comparison has to be made in 64-bit integers to tell them apart.
  copy.SetInt64(big + 1);
  EXPECT_NE(copy, v);
  EXPECT_EQ(KYRVariant(LONGLONG{4}), KYRVariant(LONG{4}));
  // Setting the type a variant already has is no empty step: the value goes back to 0.
  EXPECT_TRUE(copy.SetType(KYRVT_INT64));
  EXPECT_EQ(copy.GetInt64(), 0);
}

} // namespace
