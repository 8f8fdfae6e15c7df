// Work ids, database ids and GUID text.
#include <KyrWorkId.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

// {6B29FC40-CA47-1067-B31D-00DD010662DA}
constexpr GUID kSample = {0x6B29FC40, 0xCA47, 0x1067, {0xB3, 0x1D, 0x00, 0xDD, 0x01, 0x06, 0x62, 0xDA}};

// Looks at the GUID alone; the sub-identifier has to be checked apart from it.
bool HasZeroBytes(const kyrWorkID& id) {
  static const unsigned char zeros[16] = {};
  return std::memcmp(&id.id, zeros, 16) == 0;
}

TEST(KyrWorkId, NullIsZeroBytesAndMinusOne) {
  const kyrWorkID made;
  EXPECT_TRUE(HasZeroBytes(made));
  EXPECT_EQ(made.subId, -1);

  kyrWorkID id(kSample);
  // Set away from -1 first, so the check below shows that setNull resets this field too and not
  // just the GUID.
  id.subId = 12;
  id.setNull();
  EXPECT_TRUE(HasZeroBytes(id));
  EXPECT_EQ(id.subId, -1);
}

TEST(KyrWorkId, ComparedByTheSixteenBytesOnly) {
  kyrWorkID a(kSample);
  EXPECT_EQ(a.subId, -1);
  EXPECT_EQ(std::memcmp(&a.id, &kSample, 16), 0);

  kyrWorkID b = a;
  b.subId = 77;
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a != b);
  kyrWorkID copy;
  copy = b;
  EXPECT_EQ(copy.subId, 77); // copies take the sub-identifier along

  // Each half of the 16 bytes counts.
  for (int byte : {0, 7, 8, 15}) {
    // A fresh copy for each round with one bit flipped, at the first and last byte of each 8-byte
    // half. A comparison that read only one half would miss two of the four.
    kyrWorkID c = a;
    reinterpret_cast<unsigned char*>(&c.id)[byte] ^= 1;
    EXPECT_TRUE(a != c) << byte;
  }
  kyrWorkID nullWithSub;
  nullWithSub.subId = 3;
  EXPECT_TRUE(nullWithSub == kyrWorkID());
}

TEST(KyrWorkId, FromStringTable) {
  struct Case {
    const char16_t* text;
    bool parses;
    bool isSample;
  };
  const Case cases[] = {
      {nullptr, true, false}, // null text: the null id
      {u"{6B29FC40-CA47-1067-B31D-00DD010662DA}", true, true},
      {u"{6b29fc40-ca47-1067-b31d-00dd010662da}", true, true},  // lower case reads too
      {u"6B29FC40-CA47-1067-B31D-00DD010662DA", false, false},  // no braces
      {u"{6B29FC40-CA47-1067-B31D-00DD010662DA", false, false}, // cut short
      {u"{6B29FC40-CA47-1067-B31D-00DD010662DX}", false, false},
      {u"", false, false},
      {u"not a guid", false, false},
  };
  for (const Case& c : cases) {
    // The null row needs its own text here, because taking the length of a null pointer is
    // undefined.
    SCOPED_TRACE(c.text ? std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)) : "null");
    // The id starts as the sample with sub-identifier 5, so a call that left the old value in
    // place would show. A text that does not parse gives the null id, not the previous one.
    kyrWorkID id(kSample);
    id.subId = 5;
    EXPECT_EQ(id.fromString(reinterpret_cast<const WCHAR*>(c.text)), c.parses);
    EXPECT_EQ(id.subId, -1);
    if (c.isSample)
      EXPECT_EQ(std::memcmp(&id.id, &kSample, 16), 0);
    else
      EXPECT_TRUE(HasZeroBytes(id));
  }
}

TEST(GuidText, BracedUpperCaseAndRoundTrip) {
  // Filled beforehand: GuidToText must replace the content, not append to it.
  KyrStringW text(u"left over");
  ASSERT_TRUE(GuidToText(kSample, text));
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(text)), u"{6B29FC40-CA47-1067-B31D-00DD010662DA}");

  kyrWorkID back;
  ASSERT_TRUE(back.fromString(text));
  EXPECT_TRUE(back == kyrWorkID(kSample));

  ASSERT_TRUE(GuidToText(GUID{}, text));
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(text)), u"{00000000-0000-0000-0000-000000000000}");
}

TEST(DbIdValues, ConstructedAndComparedByBits) {
  EXPECT_EQ(DbId().AsBits(), 0u);
  EXPECT_EQ(DbId(19074439986691.0).AsDouble(), 19074439986691.0);
  EXPECT_EQ(DbId(42).AsDouble(), 42.0);
  // An integer argument is taken as a number and not as a bit pattern, so 42 and 42.0 give the
  // same id.
  EXPECT_TRUE(DbId(42) == DbId(42.0));

  // Equal as numbers, different as ids.
  EXPECT_TRUE(DbId(0.0) != DbId(-0.0));

  // The host's bits are kept as they come, also a NaN pattern that compares unequal
  // to itself as a number.
  const double quiet = std::numeric_limits<double>::quiet_NaN();
  DbId fromHost;
  fromHost.SetFromDouble(quiet);
  ULONGLONG expected;
  // The bits are copied out as an integer, since comparing NaN with itself as a double is false
  // even when nothing changed.
  std::memcpy(&expected, &quiet, 8);
  EXPECT_EQ(fromHost.AsBits(), expected);
  DbId copy = fromHost;
  EXPECT_TRUE(copy == fromHost);
  DbId assigned;
  assigned = fromHost;
  EXPECT_EQ(assigned.AsBits(), expected);
}

} // namespace
