// The user parameter sets of a calculator kind: the stored entry, the keys, and loading and
// saving through the host's set storage.

#include "FrameworkTestSupport.h"

#include "Results/GearSets.h"

#include <string>

namespace {

// {00000008-000A-AAAA-AAAA-050B00000000}, the spur design analysis's class.
constexpr CLSID kSpurDesign = {0x00000008, 0x000A, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0, 0, 0, 0}};
// The first group has a leading zero and lower-case letters, so a key that drops the padding or
// keeps the case shows up. The loading tests also use it as a second class whose keys nothing has
// written.
constexpr CLSID kMixedDigits = {0x0abcdef1, 0x2345, 0x6789, {0xab, 0xcd, 0xef, 0x01, 0x23, 0x45, 0x67, 0x89}};

// The text before the first semicolon is the name. A later piece counts as an id only if the whole
// of it is a decimal number that fits an int; other pieces are dropped without failing the entry,
// so "A;x;12a;;7;" gives just 7. A plus sign or a blank spoils a piece, while "-0" reads as 0. The
// last semicolon may be missing.
TEST(GearSetEntry, ReadsTheNameAndEveryWholeNumber) {
  struct Case {
    const char16_t* entry;
    const char16_t* name;
    std::vector<int> ids;
  } cases[] = {
      {u"Forces;41;54;55;", u"Forces", {41, 54, 55}},
      {u"Only;", u"Only", {}},
      {u"Only", u"Only", {}},
      {u"A;x;12a;;7;", u"A", {7}},
      {u"A;7", u"A", {7}},
      {u"Big;2147483647;2147483648;-2147483648;-2147483649;99999999999;", u"Big", {2147483647, -2147483648}},
      {u"Signs;+5; 6;6 ;-;--1;-0;", u"Signs", {0}},
      {u"Ось;1;", u"Ось", {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.entry, c.entry + std::char_traits<char16_t>::length(c.entry)).size());
    GearParamSet set;
    ASSERT_TRUE(ReadSetEntry(c.entry, set));
    EXPECT_EQ(set.name, c.name);
    EXPECT_EQ(set.ids, c.ids);
  }
  // Without a name the entry is refused even when ids follow, as in ";7;", and the caller's set
  // keeps its old name and ids.
  for (const char16_t* entry : {u"", u";", u";7;"}) {
    GearParamSet set{u"kept", {1}};
    EXPECT_FALSE(ReadSetEntry(entry, set));
    EXPECT_EQ(set, (GearParamSet{u"kept", {1}}));
  }
}

TEST(GearSetEntry, WritesASemicolonAfterEveryIdAndReadsBack) {
  EXPECT_EQ(WriteSetEntry({u"Forces", {41, 54, 55}}), u"Forces;41;54;55;");
  EXPECT_EQ(WriteSetEntry({u"Only", {}}), u"Only;");
  // The lowest int is spelled as a difference because the literal 2147483648 does not fit an int
  // before the minus is applied.
  EXPECT_EQ(WriteSetEntry({u"N", {-2147483647 - 1, 0}}), u"N;-2147483648;0;");
  for (const GearParamSet& set : {GearParamSet{u"Forces", {41, 54, 55}}, GearParamSet{u"Only", {}},
                                  GearParamSet{u"Ось 1", {2147483647, -1, 0}}}) {
    GearParamSet read;
    ASSERT_TRUE(ReadSetEntry(WriteSetEntry(set), read));
    EXPECT_EQ(read, set);
  }
}

TEST(GearSetEntry, KeysNameTheClassInUpperCaseBraces) {
  EXPECT_EQ(GearSetsKey(kSpurDesign), u"SetsList_{00000008-000A-AAAA-AAAA-050B00000000}");
  EXPECT_EQ(GearActiveSetKey(kSpurDesign), u"Active_{00000008-000A-AAAA-AAAA-050B00000000}");
  EXPECT_EQ(GearSetsKey(kMixedDigits), u"SetsList_{0ABCDEF1-2345-6789-ABCD-EF0123456789}");
}

// Store and Stored go to the host settings directly, past LoadGearSets and SaveGearSets, so the
// stored form is checked apart from the code that reads and writes it.
class GearSets : public CogwiseFramework {
protected:
  // Exports the whole settings, adds one string list and imports the result, so an earlier Store
  // under another key is carried along. It appends without looking for the key, so use each key
  // once per test.
  static void Store(const std::u16string& key, std::vector<std::u16string> list) {
    std::vector<kytyp::SectionImage> sections = kytyp::ExportSettings();
    kytyp::SectionImage* section = nullptr;
    for (kytyp::SectionImage& s : sections)
      if (s.name == u"Cogwise.dll")
        section = &s;
    // section points into the vector, and emplace_back may move the elements. It runs only when no
    // section was found, and the pointer is taken from its result.
    if (!section)
      section = &sections.emplace_back(kytyp::SectionImage{u"Cogwise.dll", {}});
    section->values.push_back(kytyp::SettingImage{key, false, 0, {}, true, std::move(list)});
    kytyp::ImportSettings(sections);
  }
  static std::vector<std::u16string> Stored(const std::u16string& key) {
    for (const kytyp::SectionImage& s : kytyp::ExportSettings())
      for (const kytyp::SettingImage& v : s.values)
        if (s.name == u"Cogwise.dll" && v.name == key)
          return v.list;
    // A marker no test stores, so a key that was never written can be told from a key holding an
    // empty list.
    return {u"<missing>"};
  }
};

TEST_F(GearSets, LoadKeepsTheStoredOrderAndSkipsBadAndRepeatedEntries) {
  Store(GearSetsKey(kSpurDesign), {u"Forces;41;54;55;", u"Only;", u"A;x;12a;;7;", u";7;", u"forces;1;",
                                   u"all parameters;3;", u"", u"Ось;1;", u"ОСЬ;2;"});
  // Two names are stored under the active key, and the first one is taken.
  Store(GearActiveSetKey(kSpurDesign), {u"Only", u"Forces"});
  // Both outputs start with old content: loading must replace it, not add to it.
  std::vector<GearParamSet> sets{{u"stale", {}}};
  std::u16string active = u"stale";
  ASSERT_TRUE(LoadGearSets(kSpurDesign, {u"All parameters"}, sets, active));
  // Skipped: ";7;" and "" (no name), "forces" and "ОСЬ" (names taken, case ignored) and
  // "all parameters" (the base set's name).
  EXPECT_EQ(sets, (std::vector<GearParamSet>{{u"Forces", {41, 54, 55}}, {u"Only", {}}, {u"A", {7}}, {u"Ось", {1}}}));
  EXPECT_EQ(active, u"Only");
}

TEST_F(GearSets, SavedSetsLoadInTheSameOrder) {
  // The names are out of alphabetical order, so sorting anywhere between saving and loading would
  // show.
  const std::vector<GearParamSet> sets{{u"Zeta", {5, 6}}, {u"Alpha", {}}, {u"Mid", {41, 54, 55}}};
  const std::u16string active = u"Alpha";
  Store(GearSetsKey(kSpurDesign), {u"Old;1;", u"Older;2;"});
  ASSERT_TRUE(SaveGearSets(kSpurDesign, sets, &active));
  EXPECT_EQ(Stored(GearSetsKey(kSpurDesign)), (std::vector<std::u16string>{u"Zeta;5;6;", u"Alpha;", u"Mid;41;54;55;"}));
  EXPECT_EQ(Stored(GearActiveSetKey(kSpurDesign)), std::vector<std::u16string>{u"Alpha"});
  std::vector<GearParamSet> read;
  std::u16string readActive;
  ASSERT_TRUE(LoadGearSets(kSpurDesign, {u"All parameters"}, read, readActive));
  EXPECT_EQ(read, sets);
  EXPECT_EQ(readActive, u"Alpha");
  // Saved again without an active name: the stored active name stays.
  ASSERT_TRUE(SaveGearSets(kSpurDesign, {}, nullptr));
  // Saving no sets writes an empty list under the key; a removed key would come back as the
  // "<missing>" marker.
  EXPECT_TRUE(Stored(GearSetsKey(kSpurDesign)).empty());
  EXPECT_EQ(Stored(GearActiveSetKey(kSpurDesign)), std::vector<std::u16string>{u"Alpha"});
  // Another class keeps its own sets.
  ASSERT_TRUE(LoadGearSets(kMixedDigits, {}, read, readActive));
  // read and readActive still hold the spur sets from the load above, so a class with nothing
  // stored must clear them while still answering true.
  EXPECT_TRUE(read.empty());
  EXPECT_TRUE(readActive.empty());
}

TEST_F(GearSets, NoStorageOrAKeyOfAnotherKindLoadsNothingAndWritesNothing) {
  // A text under the sets key is someone else's value.
  IKySettingsSection* section = gpKyContext->getSettingsSection(u"Cogwise.dll");
  section->setString(GearSetsKey(kSpurDesign).c_str(), u"Forces;41;");
  section->release();
  std::vector<GearParamSet> sets{{u"stale", {}}};
  std::u16string active = u"stale";
  // A failed load empties both outputs, unlike ReadSetEntry, which leaves its output alone.
  // Callers cannot count on keeping their previous sets.
  EXPECT_FALSE(LoadGearSets(kSpurDesign, {}, sets, active));
  EXPECT_TRUE(sets.empty());
  EXPECT_TRUE(active.empty());
  const std::u16string name = u"A";
  // Saving must refuse as well instead of replacing the text with a list; the text is read back
  // below to prove it survived.
  EXPECT_FALSE(SaveGearSets(kSpurDesign, {{u"A", {1}}}, &name));
  KyrStringW text;
  section = gpKyContext->getSettingsSection(u"Cogwise.dll");
  EXPECT_EQ(section->getString(GearSetsKey(kSpurDesign).c_str(), &text), S_OK);
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(text)), u"Forces;41;");
  section->release();

  // With the object manager service absent, both directions fail. The mixed-digit class is used
  // because its key was never written, so "<missing>" at the end proves that the refused save left
  // no trace.
  kytyp::SetServiceAbsent(kytyp::Service::ObjManager, true);
  EXPECT_FALSE(LoadGearSets(kMixedDigits, {}, sets, active));
  EXPECT_FALSE(SaveGearSets(kMixedDigits, {{u"A", {1}}}, &name));
  kytyp::SetServiceAbsent(kytyp::Service::ObjManager, false);
  EXPECT_EQ(Stored(GearSetsKey(kMixedDigits)), std::vector<std::u16string>{u"<missing>"});
}

} // namespace
