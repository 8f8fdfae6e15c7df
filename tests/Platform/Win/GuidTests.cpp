// GUID texts: the braced form both ways, new GUIDs, and the texts that are refused.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

const GUID kSample = {0x6B29FC40, 0xCA47, 0x1067, {0xB3, 0x1D, 0x00, 0xDD, 0x01, 0x06, 0x62, 0xDA}};

TEST(WinGuidTest, TextOfAGuidIsBracedUpperCase) {
  LPOLESTR text = nullptr;
  ASSERT_EQ(StringFromCLSID(kSample, &text), S_OK);
  EXPECT_EQ(std::u16string(text), u"{6B29FC40-CA47-1067-B31D-00DD010662DA}");
  CoTaskMemFree(text);

  WCHAR buf[40];
  EXPECT_EQ(StringFromGUID2(kSample, buf, 39), 39);
  EXPECT_EQ(std::u16string(buf), u"{6B29FC40-CA47-1067-B31D-00DD010662DA}");
  EXPECT_EQ(StringFromGUID2(kSample, buf, 38), 0) << "no room for the terminator";
}

TEST(WinGuidTest, TextIsReadInEitherCase) {
  for (const char16_t* text : {u"{6B29FC40-CA47-1067-B31D-00DD010662DA}", u"{6b29fc40-ca47-1067-b31d-00dd010662da}",
                               u"{6b29FC40-Ca47-1067-b31D-00dd010662Da}"}) {
    GUID g{};
    EXPECT_EQ(CLSIDFromString(text, &g), S_OK);
    EXPECT_EQ(g, kSample);
  }
}

TEST(WinGuidTest, NewGuidsSurviveTheTextRoundTrip) {
  GUID a{}, b{};
  ASSERT_EQ(CoCreateGuid(&a), S_OK);
  ASSERT_EQ(CoCreateGuid(&b), S_OK);
  EXPECT_NE(a, b);
  EXPECT_EQ(a.Data3 >> 12, 4) << "a random GUID";
  EXPECT_EQ(a.Data4[0] & 0xC0, 0x80) << "of the standard variant";
  LPOLESTR text = nullptr;
  ASSERT_EQ(StringFromCLSID(a, &text), S_OK);
  GUID back{};
  EXPECT_EQ(CLSIDFromString(text, &back), S_OK);
  EXPECT_EQ(back, a);
  CoTaskMemFree(text);
}

TEST(WinGuidTest, RejectedTextsLeaveTheOutputUntouched) {
  const char16_t* rejected[] = {
      u"",
      u"6B29FC40-CA47-1067-B31D-00DD010662DA",    // no braces
      u"{6B29FC40-CA47-1067-B31D-00DD010662D}",   // one digit short
      u"{6B29FC40-CA47-1067-B31D-00DD010662DAA}", // one digit more
      u"{6B29FC40-CA47-1067-B31D-00DD010662DA}x", // something after it
      u" {6B29FC40-CA47-1067-B31D-00DD010662DA}", // a blank before it
      u"{6B29FC40-CA47-1067-B31D00-DD010662DA}",  // a dash out of place
      u"{6B29FC4G-CA47-1067-B31D-00DD010662DA}",  // not a hex digit
      u"{+B29FC40-CA47-1067-B31D-00DD010662DA}",  // a sign is no digit
      u"(6B29FC40-CA47-1067-B31D-00DD010662DA)",  // parentheses
      u"{6B29FC40-CA47-1067-B31D-00DD010662DA",   // no closing brace
      u"{6B29FC40CA4710-67-B31D-00DD010662DA}",   // dashes elsewhere, same length
      u"Excel.Application",                       // a program id
  };
  for (const char16_t* text : rejected) {
    GUID g;
    std::memset(&g, 0xA5, sizeof g);
    GUID before = g;
    EXPECT_EQ(CLSIDFromString(text, &g), CO_E_CLASSSTRING) << std::u16string(text).size();
    EXPECT_EQ(g, before);
  }
}

TEST(WinGuidTest, NullTextIsTheNullGuidAndNullOutputsAreRefused) {
  GUID g = kSample;
  EXPECT_EQ(CLSIDFromString(nullptr, &g), S_OK);
  EXPECT_EQ(g, GUID{});
  EXPECT_EQ(CLSIDFromString(u"{6B29FC40-CA47-1067-B31D-00DD010662DA}", nullptr), E_INVALIDARG);
  EXPECT_EQ(StringFromCLSID(kSample, nullptr), E_INVALIDARG);
  EXPECT_EQ(CoCreateGuid(nullptr), E_INVALIDARG);
}

} // namespace
