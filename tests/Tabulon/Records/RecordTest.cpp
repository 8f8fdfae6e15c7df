// Field values and records: values of every type set, read, compared and copied; the order of
// the fields; the export CreateSpcRecord.

#include "Specification/SpcRecord.h"

#include "Specification/SpcFields.h"

#include "RecordTestSupport.h"

#include <KYRVariant.h>
#include <KyrPtr.h>

#include <functional>
#include <vector>

namespace {

MObjPtr<IRecord> NewRecord() {
  MObjPtr<IRecord> record;
  record.Attach(CreateSpcRecord());
  return record;
}

// NextField uses id as its cursor: -1 asks for the first field, each success moves id to the field
// found, and the end returns 0 and puts id back to -1. The record must not change during the walk.
// The closing check makes each use of this helper test that reset too.
std::vector<int> FieldOrder(IRecord* record) {
  std::vector<int> ids;
  int id = -1;
  KYRVariant value;
  while (record->NextField(id, value))
    ids.push_back(id);
  EXPECT_EQ(id, -1) << "the walk ends on -1";
  return ids;
}

// One value of each type the specification stores, and a second, different one of the same type.
struct TypedValue {
  const char* name;
  int type;
  // Factories rather than stored values: each call builds a fresh variant inside the running test,
  // so two calls can be compared without being the same object.
  std::function<KYRVariant()> make;
  std::function<KYRVariant()> other;
};

// The vector is gone once the function returns, so this helper relies on SetIntArray copying the
// elements; the same goes for the three array helpers below.
KYRVariant Ints(std::vector<LONG> v) {
  KYRVariant value;
  value.SetIntArray(v.data(), static_cast<int>(v.size()));
  return value;
}
KYRVariant Doubles(std::vector<double> v) {
  KYRVariant value;
  value.SetDoubleArray(v.data(), static_cast<int>(v.size()));
  return value;
}
KYRVariant Texts(std::vector<const char16_t*> v) {
  // SetStringArray needs a contiguous run of string objects, so the literals are converted first.
  std::vector<KyrStringW> texts(v.begin(), v.end());
  KYRVariant value;
  value.SetStringArray(texts.data(), static_cast<int>(texts.size()));
  return value;
}
KYRVariant Bytes(std::vector<BYTE> v) {
  KYRVariant value;
  value.SetByteArray(v.data(), static_cast<int>(v.size()));
  return value;
}
// The two work ids in the table differ in Data1 alone; subId is 3 in both, so comparing only subId
// would wrongly find them equal.
KYRVariant WorkId(BYTE first) {
  kyrWorkID id;
  id.id.Data1 = first;
  id.subId = 3;
  return KYRVariant(id);
}

// The second values are near misses. {1, 2} is a prefix of {1, 2, 3}, so a comparison must look at
// the length; {0.5, -2} has the same length as {0.5, -1} and differs only in the last element. The
// byte array begins with 0, which must not end it as it would a text.
const TypedValue kValues[] = {
    {"int", KYRVT_INT, [] { return KYRVariant(static_cast<LONG>(42)); },
     [] { return KYRVariant(static_cast<LONG>(-7)); }},
    {"double", KYRVT_DOUBLE, [] { return KYRVariant(2.5); }, [] { return KYRVariant(0.1); }},
    {"int array", KYRVT_INT_ARRAY,
     [] {
       return Ints({1, 2, 3});
     },
     [] {
       return Ints({1, 2});
     }},
    {"double array", KYRVT_DOUBLE_ARRAY,
     [] {
       return Doubles({0.5, -1});
     },
     [] {
       return Doubles({0.5, -2});
     }},
    {"string array", KYRVT_STRING_ARRAY,
     [] {
       return Texts({u"Болт", u"M12"});
     },
     [] { return Texts({u"Болт"}); }},
    {"bool", KYRVT_BOOL, [] { return KYRVariant(true); }, [] { return KYRVariant(false); }},
    {"string", KYRVT_STRING, [] { return KYRVariant(u"Шайба 12"); }, [] { return KYRVariant(u""); }},
    {"byte array", KYRVT_BYTE_ARRAY,
     [] {
       return Bytes({0, 0xFF, 7});
     },
     [] {
       return Bytes({0, 0xFF});
     }},
    {"work id", KYRVT_WORKID, [] { return WorkId(1); }, [] { return WorkId(2); }},
};

using Records = RecordTest;

TEST_F(Records, CreateSpcRecordGivesAnEmptyUnplacedRecord) {
  // Marks the point from which memory is counted, so blocks that were live earlier do not disturb
  // the checks.
  const uint64_t before = kycore::MemRequestCount();
  IRecord* record = CreateSpcRecord();
  ASSERT_NE(record, nullptr);
  const std::vector<kycore::MemBlock> blocks = kycore::MemLiveBlocks(before);
  ASSERT_EQ(blocks.size(), 1u);
  // The block must report this path and line as its origin. They are fixed values, so a change in
  // what the allocation reports has to be repeated here.
  EXPECT_EQ(blocks[0].path, "Src/Tabulon/Specification");
  EXPECT_EQ(blocks[0].line, 762);
  EXPECT_EQ(record->GetId(), -1);
  EXPECT_EQ(record->GetFieldCount(), 0);
  int id = -1;
  KYRVariant value(static_cast<LONG>(5));
  EXPECT_EQ(record->NextField(id, value), 0);
  EXPECT_EQ(id, -1);
  // The raw pointer is used so that the count returned by release can be checked; afterwards the
  // one block must be gone as well.
  EXPECT_EQ(record->release(), 0) << "the caller held the only reference";
  EXPECT_TRUE(kycore::MemLiveBlocks(before).empty());
}

TEST_F(Records, CreateSpcRecordAnswersNullWithoutMemory) {
  kycore::MemFailFromRequest(1);
  IRecord* record = CreateSpcRecord();
  // The simulated failure is switched off before the check, so it covers CreateSpcRecord alone.
  // TearDown resets it again in case a test leaves early.
  kycore::MemFailFromRequest(0);
  EXPECT_EQ(record, nullptr);
}

TEST_F(Records, ValuesOfEveryTypeSetGetCompareCopy) {
  for (const TypedValue& t : kValues) {
    SCOPED_TRACE(t.name);
    // A new record for each type keeps fields 40 and 41 of the previous round out of the order
    // checks.
    MObjPtr<IRecord> record = NewRecord();
    const KYRVariant value = t.make();
    ASSERT_EQ(value.GetType(), t.type);
    EXPECT_EQ(record->SetValue(40, value), 1);

    KYRVariant out;
    EXPECT_EQ(record->GetValue(40, out), 1);
    EXPECT_EQ(out.GetType(), t.type);
    EXPECT_TRUE(out == value);
    EXPECT_FALSE(out == t.other()) << "a different value of the type compares unequal";

    // A field value copies its id and an independent value.
    KYRFIELDCONT field(40, out);
    KYRFIELDCONT copy(field);
    KYRFIELDCONT assigned;
    assigned = field;
    // The source is changed only after both copies exist, so a copy that shared its array or text
    // with the source would now differ from value.
    field.value = t.other();
    EXPECT_EQ(copy.nFieldId, 40);
    EXPECT_TRUE(copy.value == value);
    EXPECT_EQ(assigned.nFieldId, 40);
    EXPECT_TRUE(assigned.value == value);

    // The record keeps its own copy: changing what was read back leaves it.
    out = t.other();
    KYRVariant again;
    record->GetValue(40, again);
    EXPECT_TRUE(again == value);

    // Replacing keeps the place and changes the value.
    record->SetValue(41, KYRVariant(static_cast<LONG>(1)));
    record->SetValue(40, t.other());
    EXPECT_EQ(FieldOrder(record), (std::vector<int>{40, 41}));
    record->GetValue(40, again);
    EXPECT_TRUE(again == t.other());

    // A record copied field by field equals the source.
    MObjPtr<IRecord> target = NewRecord();
    int id = -1;
    KYRVariant walked;
    // One variant receives both fields in turn, so the integer of field 41 has to replace whatever
    // type field 40 left in it. Writing goes to target, which leaves the walked record unchanged.
    while (record->NextField(id, walked))
      target->SetValue(id, walked);
    EXPECT_EQ(FieldOrder(target), FieldOrder(record));
    KYRVariant copied;
    target->GetValue(40, copied);
    EXPECT_TRUE(copied == t.other());
  }
}

// Setting an empty value means removal. It succeeds even when the field is missing, and it adds no
// empty field.
TEST_F(Records, EmptyValues) {
  MObjPtr<IRecord> record = NewRecord();
  EXPECT_EQ(record->SetValue(3, KYRVariant()), 1) << "an empty value for a missing field";
  EXPECT_EQ(record->GetFieldCount(), 0);
  record->SetValue(5, KYRVariant(u"a"));
  record->SetValue(3, KYRVariant(static_cast<LONG>(1)));
  record->SetValue(12, KYRVariant(u"c"));
  EXPECT_EQ(FieldOrder(record), (std::vector<int>{5, 3, 12})) << "storage order, not sorted";

  // Removing the middle field keeps the order of the others.
  EXPECT_EQ(record->SetValue(3, KYRVariant()), 1);
  EXPECT_EQ(FieldOrder(record), (std::vector<int>{5, 12}));
  // The walk can start from any stored id, as the cursor is looked up by id and not by index. With
  // 3 removed, 5 leads straight to 12.
  int id = 5;
  KYRVariant value;
  EXPECT_EQ(record->NextField(id, value), 1);
  EXPECT_EQ(id, 12) << "from the field before the removed one straight to the one after it";

  // The last field removed: stepping from its id ends the walk.
  record->SetValue(12, KYRVariant());
  // An id that is no longer stored cannot be located, so the walk ends instead of starting over. A
  // loop that removes the field it stands on would stop early.
  id = 12;
  EXPECT_EQ(record->NextField(id, value), 0);
  EXPECT_EQ(id, -1);
  id = 5;
  EXPECT_EQ(record->NextField(id, value), 0) << "5 is the last field";
  EXPECT_EQ(id, -1);
}

TEST_F(Records, GetValueOfAMissingFieldLeavesTheOutput) {
  MObjPtr<IRecord> record = NewRecord();
  record->SetValue(1, KYRVariant(u"A4"));
  // The output is filled beforehand to show that failure is reported by the return value 0 alone,
  // so callers may preset a default.
  KYRVariant out(u"untouched");
  EXPECT_EQ(record->GetValue(2, out), 0);
  EXPECT_EQ(S(out.ToString()), u"untouched");
}

TEST_F(Records, AnyFieldIdIsKept) {
  MObjPtr<IRecord> record = NewRecord();
  // Ids far apart, zero and a negative one are all accepted, and none is sorted. Each value equals
  // its id, so reading the wrong field would show.
  for (int id : {999, 5000, 5, -3, 0})
    record->SetValue(id, KYRVariant(static_cast<LONG>(id)));
  EXPECT_EQ(FieldOrder(record), (std::vector<int>{999, 5000, 5, -3, 0}));
  KYRVariant value;
  EXPECT_EQ(record->GetValue(5000, value), 1);
  EXPECT_EQ(value.GetInt(), 5000);
}

TEST_F(Records, MinusOneIsNoFieldId) {
  // -1 starts the walk over the fields; a field under it would restart every walk.
  MObjPtr<IRecord> record = NewRecord();
  record->SetValue(1, KYRVariant(u"A4"));
  // Clears the error code first, so that the one read below must come from SetValue.
  SetLastError(0);
  EXPECT_EQ(record->SetValue(-1, KYRVariant(u"x")), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(FieldOrder(record), (std::vector<int>{1}));
}

TEST_F(Records, ReplacingNeverDuplicatesAField) {
  MObjPtr<IRecord> record = NewRecord();
  SetLastError(0);
  // Five writes to one id must leave a single field. The error code is also checked to stay 0, so
  // a normal replacement reports no failure on the way.
  for (int i = 0; i < 5; ++i)
    record->SetValue(7, KYRVariant(static_cast<LONG>(i)));
  EXPECT_EQ(record->GetFieldCount(), 1);
  EXPECT_EQ(GetLastError(), 0u) << "SetValue replaces before it appends";
}

// The section values a record keeps beside its id follow every change of their fields: set as
// an integer, replaced by a text or a double, removed; other fields leave them alone.
TEST_F(Records, SectionValuesFollowTheirFields) {
  using Values = CRecord::SectionValues;
  MObjPtr<IRecord> record = NewRecord();
  // The section values belong to CRecord and are not reachable through IRecord. The cast holds
  // because CreateSpcRecord makes a CRecord.
  CRecord& r = static_cast<CRecord&>(*record);
  // Ties a field id to its presence bit and, through a pointer to member, to the number kept for
  // it, so one loop covers all five. A new section value needs its own row here.
  struct Field {
    int id;
    uint8_t bit;
    LONG Values::*kept;
  } const fields[] = {{SPC_FIELD_PARTITION, Values::kPartition, &Values::partition},
                      {SPC_FIELD_PERFORMANCE, Values::kPerformance, &Values::performance},
                      {SPC_FIELD_ADDITIONAL_PARTITION, Values::kAdditional, &Values::additional},
                      {SPC_FIELD_POSITION, Values::kPosition, &Values::position},
                      {SPC_FIELD_FLAGS, Values::kFlags, &Values::flags}};
  for (const Field& f : fields) {
    SCOPED_TRACE(f.id);
    // Holds in later rounds too, because each round ends by removing its field.
    EXPECT_FALSE(r.Sections().Has(f.bit));
    record->SetValue(f.id, KYRVariant(static_cast<LONG>(12)));
    EXPECT_TRUE(r.Sections().HasInteger(f.bit));
    EXPECT_EQ(r.Sections().*f.kept, 12);
    // Values that are not integers: present, not integers, read as GetValue and GetInt read them.
    for (const KYRVariant& other : {KYRVariant(u"34"), KYRVariant(5.75), KYRVariant(u"text")}) {
      record->SetValue(f.id, other);
      KYRVariant stored;
      ASSERT_TRUE(record->GetValue(f.id, stored));
      EXPECT_TRUE(r.Sections().Has(f.bit));
      EXPECT_FALSE(r.Sections().HasInteger(f.bit));
      // The expected number is taken from the stored value and not written out, so the kept copy
      // must agree with GetInt even for a text that is no number.
      EXPECT_EQ(r.Sections().*f.kept, stored.GetInt());
    }
    record->SetValue(SPC_FIELD_NAME, KYRVariant(u"Bolt")); // another field changes nothing here
    EXPECT_TRUE(r.Sections().Has(f.bit));
    // Going back from a text to an integer must refresh the kept number; a negative one is kept as
    // it is.
    record->SetValue(f.id, KYRVariant(static_cast<LONG>(-3)));
    EXPECT_EQ(r.Sections().*f.kept, -3);
    record->SetValue(f.id, KYRVariant()); // removed
    EXPECT_FALSE(r.Sections().Has(f.bit));
    EXPECT_FALSE(r.Sections().HasInteger(f.bit));
  }
  // The Name field is still in the record at this point, so this also shows that it sets no bit.
  EXPECT_EQ(r.Sections().present, 0);
}

TEST_F(Records, IdAndIterationFromAnUnknownField) {
  MObjPtr<IRecord> record = NewRecord();
  EXPECT_EQ(record->SetId(17), 1);
  EXPECT_EQ(record->GetId(), 17);
  record->SetValue(1, KYRVariant(u"A4"));
  // The record has only field 1. An unknown id ends the walk with -1 and leaves the value
  // untouched, just as at the regular end.
  int id = 99;
  KYRVariant value(u"kept");
  EXPECT_EQ(record->NextField(id, value), 0);
  EXPECT_EQ(id, -1);
  EXPECT_EQ(S(value.ToString()), u"kept");
}

// Callers built against the interface reach these methods by table position, so inserting or
// reordering virtual methods would make them call the wrong one. Positions are counted from
// release, which keeps the check independent of what stands before it. With 8-byte pointers, a raw
// member pointer of 25 means slot (25 - 1) / 8 = 3.
TEST_F(Records, SlotsFollowTheInterfaceTable) {
  const std::ptrdiff_t release = VirtualSlot(&IMObject::release);
  EXPECT_EQ(VirtualSlot(&IRecord::GetValue), release + 1);
  EXPECT_EQ(VirtualSlot(&IRecord::SetValue), release + 2);
  EXPECT_EQ(VirtualSlot(&IRecord::GetId), release + 3);
  EXPECT_EQ(VirtualSlot(&IRecord::SetId), release + 4);
  EXPECT_EQ(VirtualSlot(&IRecord::NextField), release + 5);
  EXPECT_EQ(VirtualSlot(&IRecord::GetFieldCount), release + 6);
}

} // namespace
