// Switching a specification to another style: records in user partitions the new style lacks lose
// their partition; user fields survive unless both styles know them and disagree.

#include "Specification/SpcFields.h"

#include "SpecificationTestSupport.h"

#include <KYRVariant.h>

namespace {

using StyleSwitch = RecordTest;

// A user field as a style declares it. The id is chosen by the test, so that two styles can
// declare the same field with a different key name or value type.
struct UserField {
  int id;
  const char16_t* name;
  int type;
};

// Builds on a type 0 style, so the user partitions follow the eight standard ones and the first
// has index 8. The returned ids are checked because a renumbered field or partition would make the
// comparison between two styles meaningless.
MObjPtr<ISpecificationStyle> StyleWith(std::initializer_list<UserField> fields, std::initializer_list<int> partitions) {
  MObjPtr<ISpecificationStyle> style = MakeStyle(0);
  for (const UserField& f : fields)
    EXPECT_EQ(style->AddField(style->GetFieldCount(), f.id, f.name, f.type, 0), f.id);
  for (int id : partitions)
    EXPECT_EQ(style->AddPartition(style->GetPartitionCount(), id, u"user", 1), id);
  return style;
}

// True when the record holds a value for the field. A missing record gives false as well, so
// callers pass the id of a stored record.
bool Has(CSpecification* spc, int record, int field) {
  KYRVariant value;
  return spc->GetRecordValue(record, field, value) != 0;
}

// Reads the partition id from the record itself, because GetRecordValue would turn it into the
// partition's name. -99 means the record has no Partition and -100 that there is no such record;
// both differ from -1, which is a value a record can hold.
LONG StoredPartition(CSpecification* spc, int record) {
  KYRPOSITION pos = spc->GetFirstRecordPosition();
  while (pos) {
    CRecord* stored = nullptr;
    spc->GetNextRecord(pos, stored);
    if (stored && stored->GetId() == record) {
      KYRVariant value;
      return stored->GetValue(SPC_FIELD_PARTITION, value) ? value.GetInt() : -99;
    }
  }
  return -100;
}

// Stores the field's own id as its value; the tests look just at whether it is still there.
void SetUserValue(CSpecification* spc, int record, int field) {
  KYRVariant value(static_cast<LONG>(field));
  spc->SetRecordValue(record, field, value);
}

TEST_F(StyleSwitch, UserFields) {
  MObjPtr<CSpecification> spc = NewSpecification();
  spc->Initialize();
  spc->SetStyle(StyleWith({{1001, u"Weight", 3}, {1002, u"Code", 9}, {1003, u"Grade", 9}, {1004, u"Only old", 9}}, {}));
  const int record = spc->AddRecord(-1);
  for (int field : {1001, 1002, 1003, 1004, 1005})
    SetUserValue(spc, record, field);
  KYRVariant name(u"Shaft");
  spc->SetRecordValue(record, SPC_FIELD_NAME, name);

  // Field 1002 changes its type from 9 to 1 and field 1003 its key name from Grade to Class.
  // Either difference alone is enough to lose the value.
  EXPECT_EQ(spc->SetStyle(
                StyleWith({{1001, u"Weight", 3}, {1002, u"Code", 1}, {1003, u"Class", 9}, {1006, u"Only new", 9}}, {})),
            1);
  EXPECT_TRUE(Has(spc, record, 1001)) << "same type and key name in both styles";
  EXPECT_FALSE(Has(spc, record, 1002)) << "another value type";
  EXPECT_FALSE(Has(spc, record, 1003)) << "another key name";
  EXPECT_TRUE(Has(spc, record, 1004)) << "known to the old style only";
  EXPECT_TRUE(Has(spc, record, 1005)) << "known to neither style: kept";
  EXPECT_TRUE(Has(spc, record, SPC_FIELD_NAME)) << "standard fields are not checked";
}

// The two checks are not independent: a record that loses its partition keeps its user fields,
// even one whose key name differs, while records that keep their partition lose that field.
TEST_F(StyleSwitch, UserPartitions) {
  MObjPtr<CSpecification> spc = NewSpecification();
  spc->Initialize();
  spc->SetStyle(StyleWith({{1001, u"Weight", 3}}, {101, 102}));
  const int inLost = spc->AddRecord(-1);
  const int inKept = spc->AddRecord(-1);
  const int standard = spc->AddRecord(-1);
  KYRVariant partition(u"user");
  spc->SetRecordValue(inLost, SPC_FIELD_PARTITION, partition); // the first "user": 101
  EXPECT_EQ(StoredPartition(spc, inLost), 101);
  KYRVariant index(static_cast<LONG>(9)); // the tenth partition: 102
  spc->SetRecordValue(inKept, SPC_FIELD_PARTITION, index);
  EXPECT_EQ(StoredPartition(spc, inKept), 102);
  KYRVariant parts(u"Parts");
  spc->SetRecordValue(standard, SPC_FIELD_PARTITION, parts);
  for (int record : {inLost, inKept, standard})
    SetUserValue(spc, record, 1001);

  // Partition 102 moves from index 9 to index 8 here. The record in it is unaffected because the
  // stored id is compared, not the index.
  spc->SetStyle(StyleWith({{1001, u"Mass per metre", 3}}, {102}));
  EXPECT_EQ(StoredPartition(spc, inLost), -1) << "the new style lacks partition 101";
  EXPECT_TRUE(Has(spc, inLost, 1001)) << "the record's other fields are left as they are";
  EXPECT_EQ(StoredPartition(spc, inKept), 102);
  EXPECT_FALSE(Has(spc, inKept, 1001)) << "the key name differs";
  EXPECT_EQ(StoredPartition(spc, standard), 3);
  EXPECT_FALSE(Has(spc, standard, 1001));
}

// addRef returns the new count, so each probe counts itself and is followed by a release to
// restore the balance.
TEST_F(StyleSwitch, HoldsOneReference) {
  MObjPtr<CSpecification> spc = NewSpecification();
  MObjPtr<ISpecificationStyle> first = MakeStyle(0);
  EXPECT_EQ(spc->SetStyle(first), 1);
  EXPECT_EQ(first->addRef(), 3) << "the test, the holder and the specification";
  first->release();
  // Setting the style already held must leave the count unchanged: one reference more would leak
  // the style, one fewer would free it too early.
  EXPECT_EQ(spc->SetStyle(first), 1) << "the same style again";
  EXPECT_EQ(first->addRef(), 3);
  first->release();
  MObjPtr<ISpecificationStyle> second = MakeStyle(1);
  spc->SetStyle(second);
  EXPECT_EQ(first->addRef(), 2) << "the old style was released";
  first->release();
  EXPECT_EQ(S(spc->GetStyleName()), u"Group type A");
  // Null takes the style away: its name then reads empty and the specification's reference is
  // given back.
  spc->SetStyle(nullptr);
  EXPECT_EQ(S(spc->GetStyleName()), u"");
  EXPECT_EQ(second->addRef(), 2);
  second->release();
}

TEST_F(StyleSwitch, TheFirstStyleAdaptsNothing) {
  MObjPtr<CSpecification> spc = NewSpecification();
  const int record = spc->AddRecord(-1);
  KYRVariant value(static_cast<LONG>(150));
  MObjPtr<ISpecificationStyle> style = MakeStyle(0);
  // Without a style the Partition cannot be turned into an id: it is stored as -1.
  spc->SetRecordValue(record, SPC_FIELD_PARTITION, value);
  EXPECT_EQ(StoredPartition(spc, record), -1);
  // A user field can be stored without a style, since no conversion through the style is needed as
  // it is for the Partition. With no old style to compare against, the value then survives
  // SetStyle.
  SetUserValue(spc, record, 1001);
  spc->SetStyle(style);
  EXPECT_TRUE(Has(spc, record, 1001));
}

} // namespace
