// Named styles in the host's database: which styles object holds them, listing, saving,
// loading and erasing, and the records' texts.

#include "Style/SpcStyleExports.h"
#include "Style/SpcStyleStorage.h"
#include "Style/SpcStyleText.h"

#include "StyleTestSupport.h"

#include <KyrPtr.h>
#include <KyrStream.h>

#include <string>
#include <vector>

namespace {

// Expected when the host type is exactly 8192; the tests put records under this id to work with
// the 3D host's styles object.
constexpr ULONGLONG k3dObject = 0x50739F31B606BC92ull;
// Expected from GetStylesNodeId when the current standard is unknown, or its UID is missing, empty
// or no number, and also when the style manager is absent.
constexpr ULONGLONG kFallbackObject = 0x4EB7C0045C6353C2ull;
// The UID the host's own drafting standards give standard 0.
constexpr ULONGLONG kStandard0Object = 0x2D0F6A8B3C5E7194ull;
// LoadStyle logs this text once when it returns no style, whether the record is missing or its
// text can't be read.
constexpr const char16_t* kNoStreamData = u"Error! Specification style doesn't contain stream data.";

// Gives the text form of what the style writes, so two styles can be compared by comparing
// strings. The style flag is not part of what Write stores, so it does not take part in such a
// comparison.
std::u16string Written(ISpecificationStyle* style) {
  MComQIPtr<IKyrStream, &IID_IKyrStream> stream;
  kyrCreateStream(stream, 0);
  EXPECT_EQ(style->Write(stream), S_OK);
  KyrStringW text;
  stream->saveToText(&text);
  return S(text);
}

// Lists the names through ListStyleNames and checks its return code and the default name on the
// way. The default is expected to be "Simple" even where the list comes out empty.
std::vector<std::u16string> Names(bool all) {
  KyrArray<KyrStringW> names;
  // Seeds the output array, so a listing that appended to its argument instead of replacing it
  // would return "stale" as well.
  names.Add(KyrStringW(u"stale"));
  KyrStringW defaultName;
  EXPECT_EQ(ListStyleNames(names, defaultName, all), 0);
  EXPECT_EQ(S(defaultName), u"Simple");
  std::vector<std::u16string> out;
  for (int i = 0; i < names.GetSize(); ++i)
    out.push_back(S(names[i]));
  return out;
}

// Takes the host's pending messages and returns the texts of the "log" ones; messages of another
// kind are dropped. Taking empties the queue, so each call reports only what was logged since the
// last one.
std::vector<std::u16string> LogLines() {
  std::vector<std::u16string> lines;
  for (const kytyp::HostMessage& message : kytyp::TakeHostMessages())
    if (message.kind == "log")
      lines.push_back(message.text);
  return lines;
}

// Builds a style with a partition, a named blob and a numbering start set by hand, so that it
// differs from the defaults of its type.
MObjPtr<ISpecificationStyle> SampleStyle() {
  MObjPtr<ISpecificationStyle> style;
  style.Attach(CreateSpcStyle());
  style->InitForDocumentType(SPC_DOC_GROUP_A);
  style->SetName(u"Mine");
  style->AddPartition(0, 1001, u"Extra", 1);
  const BYTE blob[] = {7, 8, 9};
  style->SetNamedData(u"Blob", blob, 3);
  style->SetNumberingStart(4);
  // Initializing for a document type may log that no stored style was found. Dropping that here
  // lets later LogLines checks see only what the test itself caused.
  kytyp::TakeHostMessages();
  return style;
}

class StyleStorageTest : public StyleTest {};

TEST_F(StyleStorageTest, TheStylesObjectByHostAndStandard) {
  // Standard 3 names its object in hexadecimal, standard 4 has an empty UID and standard 5 a text
  // that is no number. There is no standard 0 in this document.
  const char16_t* custom = u"<S><Standard Id='3'><Styles/><Specification>"
                           u"<SpecificationStylesObject UID='0x1A'/></Specification></Standard>"
                           u"<Standard Id='4'><Styles/><Specification><SpecificationStylesObject UID=''/>"
                           u"</Specification></Standard>"
                           u"<Standard Id='5'><Styles/><Specification><SpecificationStylesObject UID='zz'/>"
                           u"</Specification></Standard></S>";
  const struct {
    int hostType;
    int standard;
    bool customStandards;
    ULONGLONG id;
  } cases[] = {
      {8192, 0, false, k3dObject},        // the 3D modelling host's own, whatever the standard says
      {8192, 1, false, k3dObject},        //
      {4096, 0, false, kStandard0Object}, // the current standard's UID
      {4096, 1, false, 0x61C4E2B09A7D3F58ull},
      {4096, 2, false, kFallbackObject},         // a standard that names no object
      {4096, 9, false, kFallbackObject},         // no such standard
      {4096, 3, true, 0x1A},                     // the UID as hexadecimal text
      {4096, 4, true, kFallbackObject},          // an empty UID
      {4096, 5, true, kFallbackObject},          // a UID that is no number
      {8192 | 4096, 0, false, kStandard0Object}, // only exactly the 3D modelling host
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.hostType) + " " + std::to_string(c.standard));
    // Each row starts from a fresh host. Otherwise the custom standards of the row before would
    // stay, and the last row, which needs the UID of standard 0, would get the fallback instead.
    kytyp::ResetHost();
    kytyp::SetHostType(c.hostType);
    kytyp::SetCurrentStandard(c.standard);
    if (c.customStandards) {
      ASSERT_TRUE(kytyp::SetDraftingStandards(custom));
    }
    ULONGLONG id = 0;
    GetStylesNodeId(&id);
    // For example, type 4096 with custom standard 3 reads '0x1A' and gives 26, while 8192 | 4096
    // (12288) is not equal to 8192 and so goes by the current standard.
    EXPECT_EQ(id, c.id);
  }
  // Without the style manager only the fallback is left.
  kytyp::ResetHost();
  kytyp::SetHostType(4096);
  kytyp::SetServiceAbsent(kytyp::Service::StyleManager, true);
  ULONGLONG id = 0;
  GetStylesNodeId(&id);
  EXPECT_EQ(id, kFallbackObject);
}

TEST_F(StyleStorageTest, TheStylesNodeIsAskedForTheCurrentStandard) {
  kytyp::SetCurrentStandard(1);
  // Clears the calls made by the setup, so the list holds what GetStylesNodeId itself asked. The
  // check then takes the last call, whose argument must be the current standard, 1.
  kytyp::ClearHostCalls();
  ULONGLONG id = 0;
  GetStylesNodeId(&id);
  const std::vector<kytyp::HostCall> calls = kytyp::HostCalls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(kytyp::FormatHostCall(calls.back()), "IKyStyleManager::getStylesNode(0x1)");
}

TEST_F(StyleStorageTest, ListedNamesFollowTheCurrentStandard) {
  // With host type 8192 the styles object is the same for every standard, so changing the standard
  // below changes only which of its records are listed.
  kytyp::SetHostType(8192);
  kytyp::AddDbRecord(k3dObject, {u"Any", u"SpecificationStyle", 0x10000, u"x"});
  kytyp::AddDbRecord(k3dObject, {u"Zero", u"SpecificationStyle", 0, u"x"});
  kytyp::AddDbRecord(k3dObject, {u"Data", u"DataStorage", 0, u"x"});
  kytyp::AddDbRecord(k3dObject, {u"", u"SpecificationStyle", 0, u"x"});
  kytyp::AddDbRecord(k3dObject, {u"Head", u"Header", 0x10000, u"x"});
  // Without "all", standard 1 gets the 0x10000 record and standard 5 the one stored with 0; with
  // "all" both appear. The records of another type and the one with an empty name are left out in
  // every row.
  const struct {
    int standard;
    bool all;
    std::vector<std::u16string> names;
  } cases[] = {
      {1, false, {u"Any"}},
      {1, true, {u"Any", u"Zero"}},
      {5, false, {u"Zero"}},
      {5, true, {u"Any", u"Zero"}},
  };
  for (const auto& c : cases) {
    kytyp::SetCurrentStandard(c.standard);
    EXPECT_EQ(Names(c.all), c.names) << c.standard << " " << c.all;
  }
}

TEST_F(StyleStorageTest, SavedStylesLoadEqualAndErase) {
  const MObjPtr<ISpecificationStyle> style = SampleStyle();
  ASSERT_TRUE(SaveStyleToStorage(u"X", style));
  const auto records = kytyp::DbRecords(kStandard0Object);
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 1u);
  // The record goes by the name given to the save, "X", while the style inside keeps its own name,
  // "Mine".
  EXPECT_EQ((*records)[0].name, u"X");
  EXPECT_EQ((*records)[0].standard, 0);
  // A search from the end limited to position 0 can match only there, so this tests that the text
  // starts with the stream prefix.
  EXPECT_EQ((*records)[0].text.rfind(u"KYSTREAM:", 0), 0u);

  MObjPtr<ISpecificationStyle> loaded;
  loaded.Attach(LoadStyle(u"X"));
  ASSERT_TRUE(loaded);
  EXPECT_EQ(Written(loaded), Written(style));
  EXPECT_EQ(S(loaded->GetName()), u"Mine");
  EXPECT_TRUE(LogLines().empty());
  // The same through the binder.
  loaded.Attach(CallLoadStyle(u"X", nullptr));
  ASSERT_TRUE(loaded);
  EXPECT_EQ(Written(loaded), Written(style));

  // Names are case-sensitive.
  EXPECT_EQ(LoadStyle(u"x"), nullptr);
  EXPECT_EQ(LogLines(), std::vector<std::u16string>{kNoStreamData});

  // Saving a null style under a name erases its record. The styles object itself stays, now with
  // no records.
  ASSERT_TRUE(SaveStyleToStorage(u"X", nullptr));
  EXPECT_TRUE(kytyp::DbRecords(kStandard0Object)->empty());
  EXPECT_EQ(LoadStyle(u"X"), nullptr);
  EXPECT_EQ(LogLines(), std::vector<std::u16string>{kNoStreamData});
}

TEST_F(StyleStorageTest, SavingOverARecordKeepsItsStandard) {
  kytyp::SetCurrentStandard(1);
  // The styles object of standard 1, the same id the table of the first test expects for it.
  const ULONGLONG object = 0x61C4E2B09A7D3F58ull;
  kytyp::AddDbRecord(object, {u"Before", u"SpecificationStyle", 0, u"a"});
  kytyp::AddDbRecord(object, {u"X", u"SpecificationStyle", 0x10000, u"old"});
  const MObjPtr<ISpecificationStyle> style = SampleStyle();
  ASSERT_TRUE(SaveStyleToStorage(u"X", style));
  ASSERT_TRUE(SaveStyleToStorage(u"New", style));
  const auto records = kytyp::DbRecords(object);
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 3u);
  EXPECT_EQ((*records)[0], (kytyp::DbRecordImage{u"Before", u"SpecificationStyle", 0, u"a"}));
  // The overwritten record keeps its place, type and standard; only its text is replaced. Its
  // neighbour must come through unchanged.
  EXPECT_EQ((*records)[1].name, u"X");
  EXPECT_EQ((*records)[1].typeName, u"SpecificationStyle");
  EXPECT_EQ((*records)[1].standard, 0x10000);
  EXPECT_NE((*records)[1].text, u"old");
  EXPECT_EQ((*records)[2].name, u"New");
  EXPECT_EQ((*records)[2].standard, 1); // a new record takes the current standard
  // Both records were written from the same style, and the record's name is not part of the text,
  // so the texts must match.
  EXPECT_EQ((*records)[2].text, (*records)[1].text);
}

TEST_F(StyleStorageTest, WithoutAStylesObjectNothingIsFoundOrSaved) {
  // Without the browser service no styles object can be reached. A save then reports failure, a
  // listing still clears its output, and a load logs the same text as for a missing record.
  kytyp::SetServiceAbsent(kytyp::Service::Browser, true);
  const MObjPtr<ISpecificationStyle> style = SampleStyle();
  EXPECT_EQ(FindStyleRecord(u"X", true), nullptr);
  EXPECT_FALSE(SaveStyleToStorage(u"X", style));
  EXPECT_TRUE(Names(true).empty());
  EXPECT_EQ(LoadStyle(u"X"), nullptr);
  EXPECT_EQ(LogLines(), std::vector<std::u16string>{kNoStreamData});
  EXPECT_EQ(FindStyleRecord(nullptr, true), nullptr);
}

TEST_F(StyleStorageTest, RecordTextsThatLoadOrNot) {
  // The legacy hex form of a style named "Simple" (the layout's lists all empty).
  std::vector<BYTE> bytes = {10, 0, 0, 0, 'S', 'i', 'm', 'p', 'l', 'e', 0, 0, 0, 0, 0};
  // Five zero counts: fields, partitions, performances, export blocks and named data.
  for (int list = 0; list < 5; ++list)
    bytes.insert(bytes.end(), {0, 0, 0, 0});
  // Numbering start 1, then a zero count of partition numberings.
  bytes.insert(bytes.end(), {1, 0, 0, 0, 0, 0, 0, 0});
  // The text is three leading characters, the byte count in decimal, a space, two digits for each
  // byte and a closing quote. Here there are 15 + 20 + 8 = 43 bytes, so it begins "abc43
  // 0A000000".
  std::u16string hex = u"abc";
  const std::string count = std::to_string(bytes.size());
  hex += std::u16string(count.begin(), count.end()) + u" ";
  static const char16_t kDigits[] = u"0123456789ABCDEF";
  for (BYTE b : bytes) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  hex += u"\"";
  kytyp::AddDbRecord(kStandard0Object, {u"Old", u"SpecificationStyle", 0, hex});
  // "Odd" announces 3 bytes, which need six digits, but has five. "Short" is shorter than the
  // three leading characters, and "Cut" has the stream prefix with only three bytes behind it.
  kytyp::AddDbRecord(kStandard0Object, {u"Odd", u"SpecificationStyle", 0, u"xyz3 0A0B0"});
  kytyp::AddDbRecord(kStandard0Object, {u"Short", u"SpecificationStyle", 0, u"xy"});
  kytyp::AddDbRecord(kStandard0Object, {u"Cut", u"SpecificationStyle", 0, u"KYSTREAM:0B0300"});
  kytyp::AddDbRecord(kStandard0Object, {u"Empty", u"SpecificationStyle", 0, u""});
  MObjPtr<ISpecificationStyle> style;
  style.Attach(LoadStyle(u"Old"));
  ASSERT_TRUE(style);
  EXPECT_EQ(S(style->GetName()), u"Simple");
  EXPECT_TRUE(LogLines().empty());
  // A stream the style refuses ("Cut") gives no style, not an empty one: its callers would take an
  // empty style for the stored one, and the picker's Edit would save it over the record.
  for (const char16_t* name : {u"Odd", u"Short", u"Cut", u"Empty"}) {
    EXPECT_EQ(LoadStyle(name), nullptr);
    EXPECT_EQ(LogLines(), std::vector<std::u16string>{kNoStreamData});
  }
}

TEST_F(StyleStorageTest, ANewStyleOfATypeTakesTheStoredOne) {
  MObjPtr<ISpecificationStyle> style;
  style.Attach(CreateSpcStyle());
  style->InitForDocumentType(SPC_DOC_SIMPLE);
  // Nothing is stored under "Simple" yet, so the lookup logs its failure and the style is left
  // with the built-in defaults.
  EXPECT_EQ(LogLines(), std::vector<std::u16string>{kNoStreamData});
  const std::u16string defaults = Written(style);

  MObjPtr<ISpecificationStyle> stored = SampleStyle();
  stored->SetName(u"Simple");
  ASSERT_TRUE(SaveStyleToStorage(u"Simple", stored));
  style.Attach(CreateSpcStyle());
  EXPECT_EQ(style->InitForDocumentType(SPC_DOC_SIMPLE), 1);
  EXPECT_TRUE(LogLines().empty());
  // The document type is among the values written, so equality here means the type, too, comes
  // from the stored style.
  EXPECT_EQ(Written(style), Written(stored));
  // Guards the check above: if the stored style equalled the defaults, a style that ignored the
  // record would pass.
  EXPECT_NE(Written(style), defaults);
}

} // namespace
