// Record texts of the style storage (the stream form and the older hex form), node ids in
// hexadecimal text, and which records suit the current drafting standard.

#include "Style/SpcStyleExports.h"
#include "Style/SpcStyleText.h"

#include "StyleTestSupport.h"

#include <KyrPtr.h>
#include <KyrStream.h>

#include <cstring>
#include <vector>

namespace {

class StyleTextTest : public StyleTest {};

TEST_F(StyleTextTest, NodeIdsInHexadecimalText) {
  const struct {
    const char16_t* text;
    bool ok;
    ULONGLONG id;
  } cases[] = {
      {u"50739F31B606BC92", true, 0x50739F31B606BC92ull},
      {u"4eb7c0045c6353c2", true, 0x4EB7C0045C6353C2ull},
      {u"  1A", true, 0x1A},
      {u"0x1A", true, 0x1A},
      {u"1Azz", true, 0x1A},
      {u"FFFFFFFFFFFFFFFF", true, 0xFFFFFFFFFFFFFFFFull},
      {u"10000000000000000", false, 0},
      {u"0", false, 0},
      {u"0000", false, 0},
      {u"", false, 0},
      {u"zz", false, 0},
      {u"-1", false, 0},
      {nullptr, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)) : "null");
    ULONGLONG id = 7;
    EXPECT_EQ(ParseNodeIdHex(&id, c.text), c.ok);
    EXPECT_EQ(id, c.ok ? c.id : 7u);
  }
}

TEST_F(StyleTextTest, RecordsSuitTheCurrentStandard) {
  // The four records of the storage example: a style of standard 0x10000, one of standard 0 (a
  // "DataStorage" record and a nameless style are skipped by name, not by standard).
  const struct {
    int current;
    int record;
    bool suits;
  } cases[] = {
      {1, 0x10000, true}, {2, 0x10000, true}, {5, 0x10000, false}, {0, 0x10000, false}, {1, 0, false}, {5, 0, true},
      {0, 0, true},       {5, 2, true},       {1, 2, false},       {2, 2, true},        {5, 3, false}, {3, 3, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(StyleMatchesStandard(c.current, c.record), c.suits) << c.current << " " << c.record;
}

TEST_F(StyleTextTest, TheOlderHexForm) {
  std::vector<BYTE> bytes;
  ASSERT_TRUE(DecodeLegacyStyleText(u"xyz3 0A0B0Cz", bytes));
  EXPECT_EQ(bytes, (std::vector<BYTE>{0x0A, 0x0B, 0x0C}));
  ASSERT_TRUE(DecodeLegacyStyleText(u"abc2 ff00", bytes));
  EXPECT_EQ(bytes, (std::vector<BYTE>{0xFF, 0x00}));
  const char16_t* refused[] = {
      u"",
      u"xy",
      u"xyz",
      u"xyz3",
      u"xyz3 0A0B",
      u"xyz3 0A0B0",
      u"xyz3 0A0G0C",
      u"xyz3 0A0B0C0D",
      u"xyz-3 0A0B0C",
      u"xyz 3 0A0B0C",
      u"xyz3x0A0B0C",
      u"xyz99999999999999999999 00",
  };
  for (const char16_t* text : refused) {
    bytes = {1};
    EXPECT_FALSE(DecodeLegacyStyleText(text, bytes))
        << std::string(text, text + std::char_traits<char16_t>::length(text));
    EXPECT_TRUE(bytes.empty());
  }
  EXPECT_FALSE(DecodeLegacyStyleText(nullptr, bytes));
}

TEST_F(StyleTextTest, AStreamTextGivesTheStyleBack) {
  MObjPtr<ISpecificationStyle> source;
  source.Attach(CreateSpcStyle());
  source->InitForDocumentType(SPC_DOC_GROUP_A);
  source->SetName(u"Mine");
  kytyp::TakeHostMessages(); // no stored style of the type: the defaults, with the log line
  MComQIPtr<IKyrStream, &IID_IKyrStream> stream;
  kyrCreateStream(stream, 0);
  source->Write(stream);
  KyrStringW text;
  stream->saveToText(&text);
  const std::u16string record = std::u16string(kStyleStreamPrefix) + S(text);
  MObjPtr<ISpecificationStyle> style;
  style.Attach(StyleFromRecordText(record.c_str()));
  ASSERT_TRUE(style);
  EXPECT_EQ(S(style->GetName()), u"Mine");
  EXPECT_EQ(style->GetDocumentType(), SPC_DOC_GROUP_A);
  EXPECT_EQ(style->GetFieldCount(), source->GetFieldCount());
  EXPECT_TRUE(kytyp::TakeHostMessages().empty());
}

TEST_F(StyleTextTest, ALegacyHexTextGivesItsStyle) {
  // Five lists: fields, partitions, performances, export blocks, named data; then the numbering
  // start and the partition numbering count.
  std::vector<BYTE> bytes = {10, 0, 0, 0, 'S', 'i', 'm', 'p', 'l', 'e', 0, 0, 0, 0, 0};
  for (int list = 0; list < 5; ++list)
    bytes.insert(bytes.end(), {0, 0, 0, 0});
  bytes.insert(bytes.end(), {1, 0, 0, 0, 0, 0, 0, 0});
  std::u16string text = u"abc";
  const std::string count = std::to_string(bytes.size());
  text += std::u16string(count.begin(), count.end()) + u" ";
  static const char16_t kDigits[] = u"0123456789ABCDEF";
  for (BYTE b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  text += u"\"";
  MObjPtr<ISpecificationStyle> style;
  style.Attach(StyleFromRecordText(text.c_str()));
  ASSERT_TRUE(style);
  EXPECT_EQ(S(style->GetName()), u"Simple");
  EXPECT_EQ(style->GetNumberingStart(), 1);
}

TEST_F(StyleTextTest, TextsThatCannotBeReadGiveNoStyle) {
  const char16_t* texts[] = {
      u"",
      u"KYSTREAM:",
      u"KYSTREAM:0B0300",           // a chunk cut short
      u"KYSTREAM:XYZ",              // not the stream's text form
      u"KYSTREAM:0B03000000000000", // a newer chunk
      u"xyz3 0A0B0Cz",              // hex form whose bytes are no style
      u"xyz3 0A0B",                 // hex form that disagrees with its count
  };
  for (const char16_t* text : texts) {
    SCOPED_TRACE(std::string(text, text + std::char_traits<char16_t>::length(text)));
    kytyp::TakeHostMessages();
    EXPECT_EQ(StyleFromRecordText(text), nullptr);
    const std::vector<kytyp::HostMessage> logged = kytyp::TakeHostMessages();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].text, u"Error! Specification style doesn't contain stream data.");
  }
  EXPECT_EQ(StyleFromRecordText(nullptr), nullptr);
}

} // namespace
