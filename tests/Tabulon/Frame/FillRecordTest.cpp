// A record's field list filled from a standard part of the drawing: what is taken, the listing
// flags that hide a part, the partition from the part's own property or its assembly flag, and
// the objects that fill nothing.

#include "FrameTestSupport.h"

#include "Frame/SpcTitleBlock.h"

#include <KyPartObject.h>
#include <KyTypHost.h>
#include <KyrGeometry.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace fill_record_test {

using Fields = std::vector<std::pair<int, KYRVariant>>;

// The listed fields in their order, each as "id type:value".
std::vector<std::u16string> FieldLines(const RecordFieldList& fields) {
  std::vector<std::u16string> lines;
  // The id list leads: a listed field with no value prints as "missing", so ids {1, 2} with one
  // value end in "2 missing" instead of reading past the values. Values beyond the last id are not
  // printed.
  for (int i = 0; i < fields.fieldIds.GetSize(); ++i)
    lines.push_back(kytyp::ArgInt(fields.fieldIds[i]) + u" " +
                    (i < fields.values.GetSize() ? kytyp::ArgVariant(fields.values[i]) : u"missing"));
  return lines;
}

// Goes through a real RecordFieldList, so expected and actual fields are formatted by the same
// code and differ only where their ids, order or values do.
std::vector<std::u16string> FieldLines(const Fields& fields) {
  RecordFieldList list;
  for (const auto& [id, value] : fields) {
    list.fieldIds.Add(id);
    list.values.Add(value);
  }
  return FieldLines(list);
}

// Sets the text only and leaves the number at its default; the type tells the reader of the
// parameter which of the two counts.
kytyp::ParamImage TextParam(const char16_t* name, const char16_t* text) {
  kytyp::ParamImage param;
  param.name = name;
  param.type = KYRPARAM_TEXT;
  param.text = text;
  return param;
}

// The counterpart for numbers. Used with the names strFormat or strNote it makes a parameter of
// the right name but the wrong kind.
kytyp::ParamImage NumberParam(const char16_t* name, double number) {
  kytyp::ParamImage param;
  param.name = name;
  param.type = KYRPARAM_NUMBER;
  param.number = number;
  return param;
}

// The bit pattern of a database id whose double is 1.5 * 2^-1000 (a normal number far from
// any count), so that a conversion through an integer would show.
constexpr ULONGLONG kDbIdBits = 0x0175800000000000ull;

// Copies the 64 bits as they are. A cast would convert the value instead: these bits read as an
// integer are about 1.05e17, while the double they form is so far below 1 that turning it into an
// integer gives 0.
double DbIdAsDouble() {
  double value;
  std::memcpy(&value, &kDbIdBits, sizeof(value));
  return value;
}

// Part is public because case lambdas call it through a FillRecordTest reference. A TEST_F body
// belongs to a derived class, which can't reach a protected member through a reference to its
// base.
class FillRecordTest : public FrameTest {
protected:
  void SetUp() override {
    FrameTest::SetUp();
    kytyp::NewDocument(u"Drawing");
  }

public:
  // A standard part with the parameters, and its part fields as the edit leaves them.
  kyrWorkID Part(const std::vector<kytyp::ParamImage>& params, const std::function<void(kytyp::PartImage&)>& edit) {
    const kyrWorkID id = kytyp::AddHostObject(kyrGenerateWorkID(), CLSID_KyPartObject, params);
    // EXPECT and not ASSERT, since a fatal assertion needs a function that returns void and this
    // one returns the id.
    EXPECT_TRUE(kytyp::EditHostObject(id, [&](kytyp::EntityImage& image) {
      // Starts from the part fields the object already has, or from default ones, so an edit
      // changes just what it names. This is a copy, so it has to be stored back into the image
      // after the edit.
      kytyp::PartImage part = image.part.value_or(kytyp::PartImage());
      edit(part);
      image.part = part;
    }));
    return id;
  }
};

// The bolt of the main table: every source filled.
void Bolt(kytyp::PartImage& part) {
  part.partName = u"Болт М8-6gx30";
  part.dbId = kDbIdBits;
  part.setIndex = 7;
  // Assigns the whole property list. A case that adds a property of its own must therefore call
  // Bolt first and push_back afterwards, or its property is lost.
  part.properties = {{u"strPartDescription", KYRVariant(u"ГОСТ 7798-70")},
                     {u"massa", KYRVariant(0.0123)},
                     {u"material", KYRVariant(u"Ст3")}};
}

// The format fills field 1 and the note field 7; rDn stands for a parameter that no field is taken
// from.
const std::vector<kytyp::ParamImage> kBoltParams = {TextParam(u"strFormat", u"A4"),
                                                    TextParam(u"strNote", u"Покрытие Ц6"), NumberParam(u"rDn", 8)};

TEST_F(FillRecordTest, AListedPartFillsEveryFieldItHas) {
  const KYRVariant name(u"Болт М8-6gx30");
  const KYRVariant description(u"ГОСТ 7798-70");
  const KYRVariant material(u"Ст3");
  const KYRVariant note(u"Покрытие Ц6");
  const KYRVariant format(u"A4");
  const KYRVariant standard(u"Стандартные изделия");
  const KYRVariant empty(u"");
  struct Case {
    const char* what;
    std::function<void(kytyp::PartImage&)> edit;
    Fields expected;
  };
  // The order is part of the expectation, as FieldLines compares line by line: it is the order of
  // filling, not of the ids. The partition comes last and is the one value that varies between the
  // cases.
  const auto fields = [&](const KYRVariant& partition) {
    return Fields{{4, description},
                  {5, name},
                  {14, KYRVariant(DbIdAsDouble())},
                  {15, KYRVariant(LONG{0})},
                  {16, KYRVariant(LONG{7})},
                  {8, KYRVariant(0.0123)},
                  {10, material},
                  {1, format},
                  {7, note},
                  {0, partition}};
  };
  const std::vector<Case> cases = {
      {"a plain part is a standard part", Bolt, fields(KYRVariant(LONG{4}))},
      {"the assembly flag makes an assembly unit",
       [](kytyp::PartImage& p) {
         Bolt(p);
         p.flagWords[1] = 0x40000000;
       },
       fields(KYRVariant(LONG{3}))},
      {"the part's own partition wins over the assembly flag",
       [&](kytyp::PartImage& p) {
         // Both sources are set at once, so the result shows which one wins: the partition stays
         // the part's text and does not become the number 3.
         Bolt(p);
         p.flagWords[1] = 0x40000000;
         p.properties.push_back({u"SpecPartition", standard});
       },
       fields(standard)},
      {"an empty partition text counts as none",
       [&](kytyp::PartImage& p) {
         Bolt(p);
         p.properties.push_back({u"SpecPartition", empty});
       },
       fields(KYRVariant(LONG{4}))},
      {"the first hidden flag with the second word's bit 2 stays listed",
       [](kytyp::PartImage& p) {
         Bolt(p);
         // 0x8000000 in the first word would hide the part by itself; the value 0x2 in the second
         // word cancels that.
         p.flagWords[0] = 0x8000000;
         p.flagWords[1] = 0x2;
       },
       fields(KYRVariant(LONG{4}))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const kyrWorkID id = Part(kBoltParams, c.edit);
    RecordFieldList list;
    ASSERT_TRUE(FillRecordFromObject(list, id));
    EXPECT_EQ(FieldLines(list), FieldLines(c.expected));
    // Fatal, because the loop below indexes the expected fields by the position in the list.
    ASSERT_EQ(list.values.GetSize(), static_cast<int>(c.expected.size()));
    // Compares the variants themselves as well, since the lines above compare only their printed
    // form.
    for (int i = 0; i < list.values.GetSize(); ++i)
      EXPECT_TRUE(list.values[i] == c.expected[static_cast<size_t>(i)].second) << "field " << list.fieldIds[i];
    EXPECT_TRUE(list.key == KYRVariant(id));
  }
}

TEST_F(FillRecordTest, TheDatabaseIdKeepsItsBits) {
  const kyrWorkID id = Part(kBoltParams, Bolt);
  RecordFieldList list;
  ASSERT_TRUE(FillRecordFromObject(list, id));
  KYRVariant value;
  // GetValue answers 1 for a field it finds. The type is checked before GetDouble, so that a
  // number converted from another type can't pass.
  ASSERT_EQ(list.GetValue(14, value), 1);
  ASSERT_EQ(value.GetType(), KYRVT_DOUBLE);
  const double carried = value.GetDouble();
  ULONGLONG bits = 0;
  std::memcpy(&bits, &carried, sizeof(bits));
  EXPECT_EQ(bits, kDbIdBits);
}

TEST_F(FillRecordTest, SourcesOfTheWrongKindAreSkipped) {
  // An empty or non-text description, a mass given as text, a material given as a number and a
  // format and note that are number parameters fill nothing; the name, ids, set and partition
  // are always there (an unnamed part gets an empty name).
  struct Case {
    const char* what;
    std::vector<std::pair<std::u16string, KYRVariant>> properties;
    std::vector<kytyp::ParamImage> params;
    std::vector<int> expectedIds;
  };
  // Emptiness is treated differently by source: an empty description is dropped, while an empty
  // material or format is still listed. The mass is taken only as a double, so the integer 2 is
  // dropped like the text "0.5".
  const std::vector<Case> cases = {
      {"nothing but the part", {}, {}, {5, 14, 15, 16, 0}},
      {"empty description", {{u"strPartDescription", KYRVariant(u"")}}, {}, {5, 14, 15, 16, 0}},
      {"numeric description", {{u"strPartDescription", KYRVariant(12.0)}}, {}, {5, 14, 15, 16, 0}},
      {"mass as text", {{u"massa", KYRVariant(u"0.5")}}, {}, {5, 14, 15, 16, 0}},
      {"mass as an integer", {{u"massa", KYRVariant(LONG{2})}}, {}, {5, 14, 15, 16, 0}},
      {"material as a number", {{u"material", KYRVariant(3.0)}}, {}, {5, 14, 15, 16, 0}},
      {"empty material is still a text", {{u"material", KYRVariant(u"")}}, {}, {5, 14, 15, 16, 10, 0}},
      {"format and note as numbers",
       {},
       {NumberParam(u"strFormat", 4), NumberParam(u"strNote", 1)},
       {5, 14, 15, 16, 0}},
      {"format and note as texts, even empty",
       {},
       {TextParam(u"strFormat", u""), TextParam(u"strNote", u"x")},
       {5, 14, 15, 16, 1, 7, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Bolt is not called here, so name, database id and set index keep the defaults of a new part.
    const kyrWorkID id = Part(c.params, [&](kytyp::PartImage& p) { p.properties = c.properties; });
    RecordFieldList list;
    ASSERT_TRUE(FillRecordFromObject(list, id));
    EXPECT_EQ(std::vector<int>(list.fieldIds.GetData(), list.fieldIds.GetData() + list.fieldIds.GetSize()),
              c.expectedIds);
    KYRVariant name;
    EXPECT_EQ(list.GetValue(5, name), 1);
    // An unnamed part must carry a string of no characters, not a variant without a value, hence
    // the type check before the text.
    EXPECT_EQ(name.GetType(), KYRVT_STRING);
    EXPECT_TRUE(name.ToString().IsEmpty());
  }
}

TEST_F(FillRecordTest, ObjectsThatFillNothingLeaveTheListAlone) {
  struct Case {
    const char* what;
    std::function<kyrWorkID(FillRecordTest&)> object;
  };
  // Both lambdas capture by copy: the returned one runs in the loop below, long after the
  // parameters first and second are gone.
  const auto hiddenPart = [](DWORD first, DWORD second) {
    return [=](FillRecordTest& t) {
      return t.Part(kBoltParams, [=](kytyp::PartImage& p) {
        Bolt(p);
        p.flagWords[0] = first;
        p.flagWords[1] = second;
      });
    };
  };
  // The second word's 0x10 hides a part by itself. In the last case 0x12 is 0x10 with 0x2: the 0x2
  // cancels the first word's flag, but the 0x10 still hides the part. Neither 0x4 nor the assembly
  // flag cancels anything.
  const std::vector<Case> cases = {
      {"no such object", [](FillRecordTest&) { return kyrGenerateWorkID(); }},
      {"the null id", [](FillRecordTest&) { return kyrWorkID(); }},
      {"an object of another class",
       [](FillRecordTest&) {
         // The parameters are those of the bolt, so only the class id can be the reason for the
         // refusal.
         const CLSID other = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
         return kytyp::AddHostObject(kyrGenerateWorkID(), other, kBoltParams);
       }},
      {"hidden by the first word", hiddenPart(0x8000000, 0)},
      {"hidden by the first word, the second word's value 4 is not bit 2", hiddenPart(0x8000000, 0x4)},
      {"hidden by the first word, the assembly flag set", hiddenPart(0x8000000, 0x40000000)},
      {"hidden by the second word", hiddenPart(0, 0x10)},
      {"hidden by the second word despite bit 2", hiddenPart(0x8000000, 0x12)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const kyrWorkID id = c.object(*this);
    RecordFieldList list;
    // The list starts with an owner, a record and field 5, which a bolt would overwrite with its
    // name, so even a partly done filling would show.
    list.key = KYRVariant(u"old owner");
    list.nRecordId = 12;
    list.fieldIds.Add(5);
    list.values.Add(KYRVariant(u"kept"));
    EXPECT_FALSE(FillRecordFromObject(list, id));
    EXPECT_TRUE(list.key == KYRVariant(u"old owner"));
    EXPECT_EQ(list.nRecordId, 12);
    EXPECT_EQ(FieldLines(list), FieldLines(Fields{{5, KYRVariant(u"kept")}}));
  }
}

TEST_F(FillRecordTest, FillingAnEarlierListReplacesItsValuesAndKeepsItsRecord) {
  const kyrWorkID id = Part(kBoltParams, Bolt);
  RecordFieldList list;
  list.nRecordId = 3;
  // Field 20 has no source in the part and must survive. Field 5 has one, and is to be replaced
  // where it stands, ahead of the newly appended fields.
  list.fieldIds.Add(20);
  list.values.Add(KYRVariant(u"user field"));
  list.fieldIds.Add(5);
  list.values.Add(KYRVariant(u"old name"));
  ASSERT_TRUE(FillRecordFromObject(list, id));
  EXPECT_EQ(list.nRecordId, 3);
  const std::vector<std::u16string> lines = FieldLines(list);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], u"20 string:\"user field\"");
  EXPECT_EQ(lines[1], u"5 string:\"Болт М8-6gx30\"");
  EXPECT_EQ(lines[2], u"4 string:\"ГОСТ 7798-70\"");
  // A bolt fills ten fields; field 5 was listed already, so nine are appended: 2 + 9 = 11.
  EXPECT_EQ(lines.size(), 11u); // the two old fields and the nine new ones
}

TEST(RecordFieldListTest, SetValueKeepsTheListsInStep) {
  // Replacing a listed field, appending a new one, growing a short value list up to a listed
  // field, and refusing to append while the lists differ in length.
  RecordFieldList list;
  EXPECT_EQ(list.SetValue(4, KYRVariant(u"a")), 1);
  EXPECT_EQ(list.SetValue(5, KYRVariant(u"b")), 1);
  EXPECT_EQ(list.SetValue(4, KYRVariant(u"c")), 1);
  EXPECT_EQ(FieldLines(list), FieldLines(Fields{{4, KYRVariant(u"c")}, {5, KYRVariant(u"b")}}));

  RecordFieldList uneven;
  // Three ids and one value. Appending field 9 now would put its value at index 1, where it would
  // be read as the value of field 2, so SetValue answers 0 and changes neither list.
  uneven.fieldIds.Add(1);
  uneven.fieldIds.Add(2);
  uneven.fieldIds.Add(3);
  uneven.values.Add(KYRVariant(u"one"));
  EXPECT_EQ(uneven.SetValue(9, KYRVariant(u"nine")), 0);
  EXPECT_EQ(uneven.fieldIds.GetSize(), 3);
  EXPECT_EQ(uneven.values.GetSize(), 1);
  // Field 3 is listed at index 2, so the values grow from one to three and the skipped index 1
  // gets an empty variant.
  EXPECT_EQ(uneven.SetValue(3, KYRVariant(u"three")), 1);
  ASSERT_EQ(uneven.values.GetSize(), 3);
  EXPECT_TRUE(uneven.values[1].IsEmpty());
  EXPECT_TRUE(uneven.values[2] == KYRVariant(u"three"));
  // The same call that was refused above succeeds now that both lists hold three entries.
  EXPECT_EQ(uneven.SetValue(9, KYRVariant(u"nine")), 1);
  EXPECT_EQ(uneven.fieldIds.GetSize(), 4);
}

} // namespace fill_record_test
