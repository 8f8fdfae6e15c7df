// The texts of record fields in the editors and the values typed texts give.

#include "EditorTestSupport.h"

#include "Editor/SpcFieldText.h"
#include "Specification/SpcStyleBlocks.h"

namespace field_text_test {

using namespace editor_test;

// Each test gets its own specification, built after the base SetUp has prepared the host. The
// helpers find a record by its id through spc_, so a test checks what the specification stores.
class FieldText : public FrameTest {
protected:
  void SetUp() override {
    FrameTest::SetUp();
    spc_ = SpecificationWithStyle(0);
  }
  // The text starts as "untouched", so a conversion that writes nothing can be told from one that
  // writes an empty text. The result goes to converted separately, because a conversion may
  // succeed without writing a text.
  std::u16string ToText(int id, int field, bool* converted = nullptr) {
    CString text(u"untouched");
    const bool done = RecordFieldToText(spc_, RecordOf(spc_, id), field, text);
    if (converted)
      *converted = done;
    return std::u16string(text.GetString());
  }
  // The variant starts empty, so a field without a value reads back as empty.
  KYRVariant Value(int id, int field) {
    KYRVariant value;
    spc_->GetRecord(id)->GetValue(field, value);
    return value;
  }
  MObjPtr<CSpecification> spc_;
};

TEST_F(FieldText, ValuesBecomeCellTexts) {
  const int partsId = spc_->GetPartitionId(0);
  const int id = AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(partsId)},
                                  {SPC_FIELD_POSITION, Int(12)},
                                  {SPC_FIELD_NAME, Text(u"Bolt #M8")},
                                  {SPC_FIELD_PERFORMANCE, Int(5)},
                                  {SPC_FIELD_NOTE, KYRVariant(0.1 + 0.2)},
                                  {SPC_FIELD_FILE, Text(u"/parts/bolt.kyd")}});
  // The record stores the partition's id, while the cell shows its name.
  EXPECT_EQ(ToText(id, SPC_FIELD_PARTITION), std::u16string(spc_->GetPartitionName(partsId)));
  EXPECT_EQ(ToText(id, SPC_FIELD_POSITION), u"12");
  EXPECT_EQ(ToText(id, SPC_FIELD_NAME), u"Bolt #M8"); // the picker takes '#' out itself
  // A performance is padded to two digits: 5 gives "05".
  EXPECT_EQ(ToText(id, SPC_FIELD_PERFORMANCE), u"05");
  EXPECT_EQ(ToText(id, SPC_FIELD_NOTE), u"0.3"); // "%.11g" of 0.30000000000000004
  EXPECT_EQ(ToText(id, SPC_FIELD_FILE), u"/parts/bolt.kyd");
  EXPECT_EQ(ToText(id, SPC_FIELD_ADDITIONAL_PARTITION), u"Base perf."); // no value counts as empty

  // This record has no Name, which the last checks on it rely on.
  const int other = AddRecord(
      spc_, {{SPC_FIELD_POSITION, Int(0)}, {SPC_FIELD_PERFORMANCE, Int(-1)}, {SPC_FIELD_ADDITIONAL_PARTITION, Int(7)}});
  bool converted = false;
  // Position 0 or less converts and leaves the text as it was (the cells start empty).
  EXPECT_EQ(ToText(other, SPC_FIELD_POSITION, &converted), u"untouched");
  EXPECT_TRUE(converted);
  const int none = AddRecord(spc_, {{SPC_FIELD_POSITION, Int(-1)}});
  converted = false;
  EXPECT_EQ(ToText(none, SPC_FIELD_POSITION, &converted), u"untouched");
  EXPECT_TRUE(converted);
  // A negative performance shows the same text as an additional partition without a value; 7 is
  // padded to "07".
  EXPECT_EQ(ToText(other, SPC_FIELD_PERFORMANCE), u"Base perf.");
  EXPECT_EQ(ToText(other, SPC_FIELD_ADDITIONAL_PARTITION), u"07");
  EXPECT_EQ(ToText(other, SPC_FIELD_NAME, &converted), u"untouched"); // no value: no text
  EXPECT_FALSE(converted);
  CString text;
  // A null specification or a null record gives false, even when the other argument is valid.
  EXPECT_FALSE(RecordFieldToText(nullptr, RecordOf(spc_, id), SPC_FIELD_NAME, text));
  EXPECT_FALSE(RecordFieldToText(spc_, nullptr, SPC_FIELD_NAME, text));
}

TEST_F(FieldText, MassIsRoundedAsTheExportSettingsSay) {
  const int id = AddRecord(spc_, {{SPC_FIELD_MASS, KYRVariant(2.34567)}});
  // With the settings as they start, all five decimals show.
  EXPECT_EQ(ToText(id, SPC_FIELD_MASS), u"2.34567");
  MObjPtr<ISpecificationStyle> style = StyleOf(spc_);
  SpcExportSettings settings;
  // The whole block is read, one member changed and the block written back, so the other settings
  // keep their values.
  style->GetExportBlock(SPC_EXPORT_BLOCK_SETTINGS, &settings, sizeof(settings));
  settings.nMassDigits = 2;
  style->SetExportBlock(SPC_EXPORT_BLOCK_SETTINGS, &settings, sizeof(settings));
  // The record was not written again, so 2.34567 becomes 2.35 through the settings alone: rounding
  // happens when the text is made.
  EXPECT_EQ(ToText(id, SPC_FIELD_MASS), u"2.35");
  const int textMass = AddRecord(spc_, {{SPC_FIELD_MASS, Text(u"about 3")}});
  EXPECT_EQ(ToText(textMass, SPC_FIELD_MASS), u"about 3"); // not a number: its text
}

TEST_F(FieldText, TypedTextsBecomeValues) {
  const int id = AddRecord(spc_, {{SPC_FIELD_NAME, Text(u"old")}, {SPC_FIELD_COUNT, KYRVariant(4.0)}});
  CRecord* record = RecordOf(spc_, id);
  int countType = 0;
  ASSERT_TRUE(spc_->GetFieldType(SPC_FIELD_COUNT, &countType));
  // The Count rows below expect doubles, so the test stops here if the style gives that field
  // another type.
  ASSERT_EQ(countType, KYRVT_DOUBLE);
  // The rows run in order on one record, each overwriting the last value of its field. Position is
  // held to 0 to 2147483647, so -3 gives 0 and 99999999999 gives the maximum. Performance turns
  // "abc" and "-4" into -1, and Count takes a comma or a point as the decimal sign.
  const struct {
    int field;
    const char16_t* text;
    KYRVariant expected;
  } cases[] = {
      {SPC_FIELD_POSITION, u"-3", Int(0)},
      {SPC_FIELD_POSITION, u"17", Int(17)},
      {SPC_FIELD_POSITION, u"99999999999", Int(2147483647)},
      {SPC_FIELD_PERFORMANCE, u"abc", Int(-1)},
      {SPC_FIELD_PERFORMANCE, u"  4", Int(4)},
      {SPC_FIELD_PERFORMANCE, u"-4", Int(-1)},
      {SPC_FIELD_ADDITIONAL_PARTITION, u"Base perf.", Int(0)},
      {SPC_FIELD_ADDITIONAL_PARTITION, u"-2", Int(0)},
      {SPC_FIELD_ADDITIONAL_PARTITION, u"3", Int(3)},
      {SPC_FIELD_COUNT, u"1,5", KYRVariant(1.5)},
      {SPC_FIELD_COUNT, u"2.25", KYRVariant(2.25)},
      {SPC_FIELD_NAME, u"Washer #8", Text(u"Washer #8")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.text));
    RecordFieldFromText(spc_, record, c.field, CString(c.text));
    EXPECT_EQ(Value(id, c.field), c.expected);
    EXPECT_EQ(Value(id, c.field).GetType(), c.expected.GetType()); // a 32-bit integer stays one
  }
  // An empty number takes the value away; a text that is no number leaves the field as it was.
  EXPECT_EQ(RecordFieldFromText(spc_, record, SPC_FIELD_COUNT, CString(u"x1")), 0);
  // 2.25 is what the last Count row of the table stored; the result 0 goes with a field left
  // alone.
  EXPECT_EQ(Value(id, SPC_FIELD_COUNT), KYRVariant(2.25));
  // Taking the value away counts as a change, so the result is 1.
  EXPECT_EQ(RecordFieldFromText(spc_, record, SPC_FIELD_COUNT, CString(u"")), 1);
  EXPECT_TRUE(Value(id, SPC_FIELD_COUNT).IsEmpty());
  // A partition by its name; an unknown name gives -1.
  const int partsId = spc_->GetPartitionId(1);
  // The way back from the cell text: the name is looked up and the id is stored.
  RecordFieldFromText(spc_, record, SPC_FIELD_PARTITION, CString(spc_->GetPartitionName(partsId)));
  EXPECT_EQ(Value(id, SPC_FIELD_PARTITION), Int(partsId));
  // Unlike a bad number in Count, an unknown name does overwrite the field: the id stored just
  // before is replaced by -1.
  RecordFieldFromText(spc_, record, SPC_FIELD_PARTITION, CString(u"No such partition"));
  EXPECT_EQ(Value(id, SPC_FIELD_PARTITION), Int(-1));
  // Without a specification the search gives the same -1 as for an unknown name.
  EXPECT_EQ(FindPartitionIdByName(nullptr, u"x"), -1);
}

} // namespace field_text_test
