// The record store, the style forwarders, properties and the two link lists of a specification.

#include "TabulonModule.h"
#include "Specification/SpcFields.h"

#include "SpecificationTestSupport.h"

#include <KYRVariant.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using Specification = RecordTest;

// Collects the ids by walking the store and sorts them, so the tests do not depend on the order of
// the walk. GetNextRecordId moves the position on and makes it null after the last record.
std::vector<int> RecordIds(CSpecification* specification) {
  std::vector<int> ids;
  KYRPOSITION pos = specification->GetFirstRecordPosition();
  while (pos) {
    // A value no test uses as an id, so a call that wrote nothing would show in the list.
    int id = -99;
    specification->GetNextRecordId(pos, id);
    ids.push_back(id);
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Passing -1 asks for the next free id, one above the highest so far: after 1, 2 and an explicit 7
// it is 8. Emptying the store starts the numbering at 1 again.
TEST_F(Specification, RecordIds) {
  MObjPtr<CSpecification> spc = NewSpecification();
  EXPECT_EQ(spc->AddRecord(-1), 1);
  EXPECT_EQ(spc->AddRecord(-1), 2);
  EXPECT_EQ(spc->AddRecord(7), 7);
  EXPECT_EQ(spc->AddRecord(-1), 8);
  EXPECT_EQ(RecordIds(spc), (std::vector<int>{1, 2, 7, 8}));
  spc->RemoveAllRecords();
  EXPECT_EQ(spc->GetRecordCount(), 0);
  EXPECT_EQ(spc->GetFirstRecordPosition(), nullptr);
  EXPECT_EQ(spc->AddRecord(-1), 1);
}

TEST_F(Specification, AddRecordRefusesATakenId) {
  MObjPtr<CSpecification> spc = NewSpecification();
  EXPECT_EQ(spc->AddRecord(5), 5);
  KYRVariant mark(u"first");
  // The mark tells the first record from a new one under the same id, so the later read proves
  // that the refused call did not replace it.
  spc->SetRecordValue(5, SPC_FIELD_MARK, mark);
  EXPECT_EQ(spc->AddRecord(5), -1);
  EXPECT_EQ(spc->GetRecordCount(), 1);
  KYRVariant out;
  EXPECT_EQ(spc->GetRecordValue(5, SPC_FIELD_MARK, out), 1) << "the store keeps the first record";
  EXPECT_EQ(S(out.ToString()), u"first");
}

TEST_F(Specification, IdsNeverComeBackUntilTheStoreIsEmptied) {
  MObjPtr<CSpecification> spc = NewSpecification();
  spc->AddRecord(-1);
  spc->AddRecord(-1);
  spc->AddRecord(-1);
  spc->RemoveAllRecords();
  spc->AddRecord(10);
  EXPECT_EQ(spc->AddRecord(-1), 11) << "the highest stored id counts";
  // NewRecordId issues 12 without storing a record. The next AddRecord(-1) therefore gives 13,
  // although the highest stored id is still 11.
  EXPECT_EQ(spc->NewRecordId(), 12) << "each issued id counts, stored or not";
  EXPECT_EQ(spc->AddRecord(-1), 13);
}

// The next id would be INT_MAX + 1, which does not fit in an int, so the call returns -1 and the
// store is left as it was.
TEST_F(Specification, NoIdAfterTheLargest) {
  MObjPtr<CSpecification> spc = NewSpecification();
  EXPECT_EQ(spc->AddRecord(INT_MAX), INT_MAX);
  EXPECT_EQ(spc->AddRecord(-1), -1) << "no 32-bit id is left";
  EXPECT_EQ(spc->GetRecordCount(), 1);
}

// The two allocations fail in different ways: without memory for the record the call returns -1,
// while a store that cannot grow throws an HRESULT. Callers have to be ready for both.
TEST_F(Specification, AddRecordWithoutMemory) {
  MObjPtr<CSpecification> spc = NewSpecification();
  // Taken after the specification is made, so its own blocks are not counted as left over.
  const uint64_t before = kycore::MemRequestCount();
  kycore::MemFailFromRequest(1);
  EXPECT_EQ(spc->AddRecord(-1), -1) << "no record could be made";
  kycore::MemFailFromRequest(2); // the record is made, the store cannot grow
  EXPECT_THROW(spc->AddRecord(-1), HRESULT);
  // Zero turns the failures off again; the calls below need memory.
  kycore::MemFailFromRequest(0);
  EXPECT_TRUE(kycore::MemLiveBlocks(before).empty()) << "the record that found no place was given back";
  EXPECT_EQ(spc->GetRecordCount(), 0);
  // Two calls failed, yet just id 1 was used up.
  EXPECT_EQ(spc->AddRecord(-1), 2) << "the id taken by the failed call is not given again";
}

TEST_F(Specification, RecordsAreOwnedByTheStore) {
  // Taken before the specification exists, so the last check covers the specification and its
  // style as well as the records.
  const uint64_t before = kycore::MemRequestCount();
  {
    MObjPtr<CSpecification> spc = SpecificationWithStyle();
    spc->AddRecord(-1);
    const std::vector<kycore::MemBlock> blocks = kycore::MemLiveBlocks(before);
    EXPECT_TRUE(std::any_of(blocks.begin(), blocks.end(), [](const kycore::MemBlock& b) {
      return b.path == "Src/Tabulon/Specification" && b.line == 1494;
    })) << "records of the store are made at the store's own place";
    KYRPOSITION pos = spc->GetFirstRecordPosition();
    CRecord* record = reinterpret_cast<CRecord*>(1);
    spc->GetNextRecord(pos, record);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetId(), 1) << "the record's own id is the key";
    // The test's own reference keeps the record alive through RemoveAllRecords. The release below
    // returns 0, which means it gave up the last one, so the pointer must not be used after that.
    record->addRef();
    spc->RemoveAllRecords();
    EXPECT_EQ(record->release(), 0) << "the store held one reference";
    // These two records are left in the store on purpose: the specification has to free them when
    // it is destroyed at the end of the block.
    spc->AddRecord(-1);
    spc->AddRecord(-1);
  }
  EXPECT_TRUE(kycore::MemLiveBlocks(before).empty()) << "the specification gave everything back";
}

TEST_F(Specification, RecordIteration) {
  MObjPtr<CSpecification> spc = NewSpecification();
  for (int id : {3, 14, 1, 27})
    spc->AddRecord(id);
  EXPECT_EQ(RecordIds(spc), (std::vector<int>{1, 3, 14, 27}));
  std::vector<int> viaRecords;
  KYRPOSITION pos = spc->GetFirstRecordPosition();
  while (pos) {
    CRecord* record = nullptr;
    spc->GetNextRecord(pos, record);
    ASSERT_NE(record, nullptr);
    viaRecords.push_back(record->GetId());
  }
  std::sort(viaRecords.begin(), viaRecords.end());
  EXPECT_EQ(viaRecords, (std::vector<int>{1, 3, 14, 27}));
  KYRPOSITION end = nullptr;
  // Starting from a non-null value proves that the call writes the out pointer even when the
  // position is already at the end.
  CRecord* record = reinterpret_cast<CRecord*>(1);
  spc->GetNextRecord(end, record);
  EXPECT_EQ(record, nullptr) << "the out pointer is cleared first";
}

// Cables is put in at index 0, which moves the standard partitions up by one: index 0 is id 101,
// index 1 is id 0, index 2 is id 1. A value written as an index and the id that is stored
// therefore differ, and mixing them up would show.
TEST_F(Specification, PartitionValuesGoByIndexAndName) {
  MObjPtr<CSpecification> spc = SpecificationWithStyle();
  MObjPtr<ISpecificationStyle> style = StyleOf(spc);
  ASSERT_EQ(style->AddPartition(0, -1, u"Cables", 1), 101); // indexes and ids now differ
  const int record = spc->AddRecord(-1);

  KYRVariant value(static_cast<LONG>(2));
  EXPECT_EQ(spc->SetRecordValue(record, SPC_FIELD_PARTITION, value), 1);
  EXPECT_EQ(value.GetInt(), 1) << "the value is turned into the partition id in place";
  // The record is read directly to see the stored id; GetRecordValue turns it into a name on the
  // way out.
  CRecord* stored = nullptr;
  KYRPOSITION pos = spc->GetFirstRecordPosition();
  spc->GetNextRecord(pos, stored);
  KYRVariant raw;
  ASSERT_EQ(stored->GetValue(SPC_FIELD_PARTITION, raw), 1);
  EXPECT_EQ(raw.GetType(), KYRVT_INT);
  EXPECT_EQ(raw.GetInt(), 1) << "index 2 holds the id of the third partition";

  KYRVariant read;
  EXPECT_EQ(spc->GetRecordValue(record, SPC_FIELD_PARTITION, read), 1);
  EXPECT_EQ(read.GetType(), KYRVT_STRING) << "the Partition reads as the partition's name";
  EXPECT_EQ(S(read.ToString()), u"Complexes");

  // A string is matched against the partition names, case included, and an integer is taken as an
  // index. There are nine partitions, so index 9 is one past the end. A double or a bool is not
  // read as an index: 2.0 gives -1, not the partition at index 2. Whatever does not resolve is
  // stored as -1, and SetRecordValue still returns 1.
  struct Case {
    KYRVariant value;
    LONG id;
  } cases[] = {
      {KYRVariant(u"Parts"), 3},
      {KYRVariant(u"Cables"), 101},
      {KYRVariant(u"parts"), -1},
      {KYRVariant(static_cast<LONG>(0)), 101},
      {KYRVariant(static_cast<LONG>(9)), -1},
      {KYRVariant(static_cast<LONG>(-1)), -1},
      {KYRVariant(2.0), -1},
      {KYRVariant(true), -1},
      {KYRVariant(), -1},
  };
  for (Case& c : cases) {
    // The trace text is built before the call, because SetRecordValue overwrites c.value with the
    // id.
    SCOPED_TRACE(Utf8(S(c.value.ToString())));
    EXPECT_EQ(spc->SetRecordValue(record, SPC_FIELD_PARTITION, c.value), 1);
    stored->GetValue(SPC_FIELD_PARTITION, raw);
    EXPECT_EQ(raw.GetInt(), c.id);
  }
  // The last case stored an empty value. The result 1 shows that the Partition stays in the record
  // as -1, where an empty Name would be removed.
  EXPECT_EQ(spc->GetRecordValue(record, SPC_FIELD_PARTITION, read), 1);
  EXPECT_EQ(S(read.ToString()), u"") << "an unknown partition has no name";
}

// A result of 0 from GetRecordValue covers both a missing record and a field the record lacks, so
// a caller that has to tell them apart must check the record itself.
TEST_F(Specification, RecordValues) {
  MObjPtr<CSpecification> spc = SpecificationWithStyle();
  const int record = spc->AddRecord(-1);
  KYRVariant name(u"Болт М12");
  EXPECT_EQ(spc->SetRecordValue(record, SPC_FIELD_NAME, name), 1);
  KYRVariant out;
  EXPECT_EQ(spc->GetRecordValue(record, SPC_FIELD_NAME, out), 1);
  EXPECT_TRUE(out == name);
  EXPECT_EQ(spc->GetRecordValue(record, SPC_FIELD_MARK, out), 0) << "a field the record lacks";
  EXPECT_EQ(spc->GetRecordValue(99, SPC_FIELD_NAME, out), 0);
  EXPECT_EQ(spc->SetRecordValue(99, SPC_FIELD_NAME, name), 0);
  KYRVariant empty;
  EXPECT_EQ(spc->SetRecordValue(record, SPC_FIELD_NAME, empty), 1);
  EXPECT_EQ(spc->GetRecordValue(record, SPC_FIELD_NAME, out), 0) << "an empty value removes the field";
}

// The size passed to GetRecordText counts characters with the terminating zero. With size 4,
// ABCDEF is cut to ABC plus the zero. The result 1 means that the record and the field name were
// found, not that the text is complete or was written.
TEST_F(Specification, RecordText) {
  MObjPtr<CSpecification> spc = SpecificationWithStyle();
  const int record = spc->AddRecord(-1);
  KYRVariant name(u"ABCDEF");
  spc->SetRecordValue(record, SPC_FIELD_NAME, name);

  WCHAR buffer[8];
  // The filler shows which characters a call wrote; buffer[4] must still hold it after a call
  // limited to 4.
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  EXPECT_EQ(spc->GetRecordText(record, u"Name", buffer, 4), 1);
  EXPECT_EQ(S(buffer), u"ABC") << "4 characters with the terminating zero";
  EXPECT_EQ(buffer[4], u'#');
  EXPECT_EQ(spc->GetRecordText(record, u"Name", buffer, 8), 1);
  EXPECT_EQ(S(buffer), u"ABCDEF");
  EXPECT_EQ(spc->GetRecordText(record, u"Name", buffer, 1), 1);
  EXPECT_EQ(S(buffer), u"");
  buffer[0] = u'#';
  EXPECT_EQ(spc->GetRecordText(record, u"Name", buffer, 0), 1);
  EXPECT_EQ(buffer[0], u'#') << "no room: nothing written";
  // The style knows Mark and this record has no value for it, which gives 1 and an empty text. A
  // name unknown to the style gives 0 instead.
  EXPECT_EQ(spc->GetRecordText(record, u"Mark", buffer, 8), 1);
  EXPECT_EQ(S(buffer), u"") << "a field the record lacks reads empty";
  EXPECT_EQ(spc->GetRecordText(record, u"Weight", buffer, 8), 0) << "a name the style lacks";
  EXPECT_EQ(spc->GetRecordText(record, nullptr, buffer, 8), 0);
  EXPECT_EQ(spc->GetRecordText(42, u"Name", buffer, 8), 0);

  // The spaces around the number are skipped and the comma is read as the decimal separator.
  EXPECT_EQ(spc->SetRecordText(record, u"Count", u" 2,5 "), 1);
  KYRVariant out;
  ASSERT_EQ(spc->GetRecordValue(record, SPC_FIELD_COUNT, out), 1);
  EXPECT_EQ(out.GetType(), KYRVT_DOUBLE) << "the text takes the field's value type";
  EXPECT_EQ(out.GetDouble(), 2.5);
  EXPECT_EQ(spc->SetRecordText(record, u"Position", u"12"), 1);
  ASSERT_EQ(spc->GetRecordValue(record, SPC_FIELD_POSITION, out), 1);
  EXPECT_EQ(out.GetType(), KYRVT_INT);
  EXPECT_EQ(out.GetInt(), 12);
  EXPECT_EQ(spc->SetRecordText(record, u"Count", u""), 1);
  EXPECT_EQ(spc->GetRecordValue(record, SPC_FIELD_COUNT, out), 0) << "an empty number removes the value";
  // A field name with a leading dot finds the same field as the name without it.
  EXPECT_EQ(spc->SetRecordText(record, u".Mark", u"X.001"), 1);
  ASSERT_EQ(spc->GetRecordValue(record, SPC_FIELD_MARK, out), 1);
  EXPECT_EQ(S(out.ToString()), u"X.001");
  EXPECT_EQ(spc->SetRecordText(record, u"Weight", u"1"), 0);
  EXPECT_EQ(spc->SetRecordText(42, u"Mark", u"1"), 0);
}

// A caption identifies a field independently of its display name: Name still works after field 5
// is renamed. The added field gets id 1001 and is reached as UserField1001, not by its name
// Weight.
TEST_F(Specification, RecordValuesByCaption) {
  MObjPtr<CSpecification> spc = SpecificationWithStyle();
  MObjPtr<ISpecificationStyle> style = StyleOf(spc);
  style->AddField(-1, -1, u"Weight", 3, 0);
  style->SetFieldName(5, u"Наименование изделия"); // captions are fixed keys, not names
  const int record = spc->AddRecord(-1);
  KYRVariant value(u"Washer");
  EXPECT_EQ(spc->SetRecordValueByCaption(record, u"Name", value), 1);
  KYRVariant weight(0.5);
  EXPECT_EQ(spc->SetRecordValueByCaption(record, u"UserField1001", weight), 1);
  KYRVariant out;
  EXPECT_EQ(spc->GetRecordValue(record, SPC_FIELD_NAME, out), 1);
  EXPECT_EQ(S(out.ToString()), u"Washer");
  EXPECT_EQ(spc->GetRecordValueByCaption(record, u"UserField1001", out), 1);
  EXPECT_EQ(out.GetDouble(), 0.5);
  EXPECT_EQ(spc->GetRecordValueByCaption(record, u"name", out), 0) << "exact comparison";
  EXPECT_EQ(spc->GetRecordValueByCaption(record, u"Weight", out), 0);
  EXPECT_EQ(spc->SetRecordValueByCaption(record, u"Material", value), 0) << "not a field of the style";

  KYRVariant parts(u"Parts");
  // Access by caption converts the Partition as access by id does: the name goes in, and the name
  // comes back out.
  EXPECT_EQ(spc->SetRecordValueByCaption(record, u"Partition", parts), 1);
  EXPECT_EQ(spc->GetRecordValueByCaption(record, u"Partition", out), 1);
  EXPECT_EQ(S(out.ToString()), u"Parts");

  MObjPtr<CSpecification> bare = NewSpecification();
  // The record exists, so the 0 below comes from the caption, which cannot be resolved without a
  // style.
  bare->AddRecord(1);
  EXPECT_EQ(bare->GetRecordValueByCaption(1, u"Name", out), 0) << "no style, no fields";
}

// Without a style the forwarders return neutral results: -1 from lookups, 0 from counts and from
// calls that would read or change the style, and an empty text for names. Numeric out parameters
// are left alone, which is why value starts at -7 and must still hold it.
TEST_F(Specification, ForwardersWithoutAStyle) {
  MObjPtr<CSpecification> spc = NewSpecification();
  KyrStringW text(u"old");
  int value = -7;
  StylePerformance performance{5, 0};
  EXPECT_EQ(S(*spc->GetFieldName(&text, 5)), u"");
  EXPECT_EQ(spc->FindFieldByName(u"Name"), -1);
  // Set again, because the call above has already emptied it; otherwise the next check would pass
  // even if GetFieldCaption did nothing.
  text = u"old";
  EXPECT_EQ(S(*spc->GetFieldCaption(&text, 5)), u"");
  EXPECT_EQ(spc->GetFieldCount(), 0);
  EXPECT_EQ(spc->FindFieldIndex(5), -1);
  EXPECT_EQ(spc->GetFieldId(0), -1);
  EXPECT_EQ(spc->GetFieldType(5, &value), 0);
  EXPECT_EQ(spc->GetFieldFlags(5, &value), 0);
  EXPECT_EQ(value, -7);
  EXPECT_EQ(spc->GetPartitionCount(), 0);
  EXPECT_EQ(spc->FindPartitionIndex(3), -1);
  EXPECT_EQ(spc->GetPartitionId(0), -1);
  EXPECT_EQ(spc->FindPartitionByName(u"Parts"), -1);
  EXPECT_EQ(S(spc->GetPartitionName(3)), u"");
  EXPECT_EQ(spc->SetPartitionName(3, u"x"), 0);
  EXPECT_EQ(spc->GetPartitionFlags(3), 0);
  EXPECT_EQ(spc->SetPartitionFlags(3, 1), 0);
  EXPECT_EQ(spc->GetPerformanceCount(), 0);
  EXPECT_EQ(spc->InsertPerformance(0, &performance), 0);
  EXPECT_EQ(spc->RemovePerformance(0), 0);
  EXPECT_EQ(spc->FindPerformance(0), -1);
  EXPECT_EQ(spc->GetPerformance(0, &performance), 0);
  EXPECT_EQ(spc->SetPerformance(0, &performance), 0);
  EXPECT_EQ(spc->GetDocumentType(), -1);
  // Has no result to check; the call must simply be harmless when there is no style.
  spc->SetDocumentType(2);
  EXPECT_EQ(S(spc->GetStyleName()), u"");
}

TEST_F(Specification, ForwardersWithAStyle) {
  // Type 1 has nine fields, one more than the type 0 default: Performance, with id 11, comes last
  // at index 8.
  MObjPtr<CSpecification> spc = SpecificationWithStyle(1);
  KyrStringW text;
  EXPECT_EQ(S(*spc->GetFieldName(&text, 5)), u"Name");
  EXPECT_EQ(spc->FindFieldByName(u"Performance"), 11);
  EXPECT_EQ(S(*spc->GetFieldCaption(&text, 11)), u"Performance");
  EXPECT_EQ(spc->GetFieldCount(), 9);
  EXPECT_EQ(spc->FindFieldIndex(11), 8);
  EXPECT_EQ(spc->GetFieldId(8), 11);
  int value = 0;
  // The return value says that the field was found, and the type itself comes back through the
  // pointer.
  EXPECT_EQ(spc->GetFieldType(6, &value), 1);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(spc->GetFieldFlags(2, &value), 1);
  EXPECT_EQ(value, 1) << "the Zone is not editable on a 2D drafting host";
  EXPECT_EQ(spc->GetPartitionCount(), 8);
  EXPECT_EQ(spc->FindPartitionByName(u"Assembly"), 2);
  EXPECT_EQ(spc->SetPartitionName(2, u"Units"), 1);
  EXPECT_EQ(S(spc->GetPartitionName(2)), u"Units");
  EXPECT_EQ(spc->SetPartitionFlags(0, 1), 1);
  EXPECT_EQ(spc->GetPartitionFlags(0), 1);
  const StylePerformance performance{4, u'a'};
  EXPECT_EQ(spc->InsertPerformance(3, &performance), 1);
  // The lookup is by performance id and answers with the index, so 3 confirms where the entry was
  // inserted.
  EXPECT_EQ(spc->FindPerformance(4), 3);
  EXPECT_EQ(spc->GetDocumentType(), 1);
  // Changes the type number alone: the style keeps its other content, including the name Group
  // type A.
  spc->SetDocumentType(2);
  EXPECT_EQ(spc->GetDocumentType(), 2);
  EXPECT_EQ(S(spc->GetStyleName()), u"Group type A");
}

TEST_F(Specification, ZoneIsEditableWithNativeSpecificationObjects) {
  // The last value combines two of the others, 0x100000 and 0x2000, so the host type is tested as
  // bits and not as one exact number.
  for (int hostType : {0x2000, 0x8000, 0x100000, 0x102000}) {
    kytyp::SetHostType(hostType);
    MObjPtr<CSpecification> spc = SpecificationWithStyle();
    int flags = -7;
    // This 0 is the Zone field's answer on such hosts, and the flags are written as 0 as well.
    // Without a style the result is also 0, but the out value stays untouched.
    EXPECT_EQ(spc->GetFieldFlags(2, &flags), 0) << hostType;
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(spc->GetFieldFlags(5, &flags), 1);
    EXPECT_EQ(flags, 4);
    // 7 is the usual 3 with bit 4 added.
    EXPECT_EQ(spc->GetUpdateOptions(), 7) << "native objects: counts of source records are cleared too";
  }
  kytyp::SetHostType(0x4000);
  EXPECT_EQ(SpecificationWithStyle()->GetUpdateOptions(), 3);
}

TEST_F(Specification, TheZoneAndTheUpdateOptionsFollowTheHostTypeNotTheActiveDrawing) {
  // Host 0x4000 with a 3D site and an active drawing of a platform assembly: the mode test that
  // asks the drawing answers native, the host's type alone does not.
  kytyp::SetHostType(0x4000);
  kytyp::Set3dSiteAvailable(true);
  const kyrWorkID assembly = kytyp::NewDocument(u"Assembly");
  kytyp::SetDocumentModel(assembly, true, 4);
  const kyrWorkID drawing = kytyp::NewDocument(u"Drawing");
  ASSERT_TRUE(kytyp::RelateDocument(drawing, assembly));
  // These two checks guard the setup. If both mode tests gave the same answer here, the
  // expectations below could not show which of them the specification follows.
  ASSERT_TRUE(UsesNativeSpecification(true));
  ASSERT_FALSE(UsesNativeSpecification(false));

  MObjPtr<CSpecification> spc = SpecificationWithStyle();
  EXPECT_EQ(spc->GetUpdateOptions(), 3);
  int flags = -7;
  EXPECT_EQ(spc->GetFieldFlags(2, &flags), 1);
  EXPECT_EQ(flags, 1) << "the style's Zone flags";
}

// HasProperties returns 0 for an empty list and otherwise 1, which is also the position of the
// first property. That is why its result can start the NextProperty loop below.
TEST_F(Specification, Properties) {
  MObjPtr<CSpecification> spc = NewSpecification();
  EXPECT_EQ(spc->HasProperties(), 0);
  SpcProperty property{KyrStringW(u"Author"), KyrStringW(u"Developed"), KyrStringW(u"Developed"),
                       KyrStringW(u"Ivanov")};
  EXPECT_EQ(spc->SetProperty(property), 1);
  property.strKey = u"Version";
  property.strValue = u"2";
  spc->SetProperty(property);
  property.strKey = u"Author";
  property.strCaption = u"New caption";
  property.strValue = u"Petrov";
  // Author keeps its place at the front of the list when it is replaced, as the order of keys
  // further down confirms.
  spc->SetProperty(property); // replaces all four texts of "Author"
  EXPECT_EQ(spc->GetPropertyCount(), 2);
  EXPECT_EQ(spc->HasProperties(), 1);

  SpcProperty out;
  EXPECT_EQ(spc->GetProperty(u"Author", out), 1);
  EXPECT_EQ(S(out.strValue), u"Petrov");
  EXPECT_EQ(S(out.strCaption), u"New caption");
  // The output still holds the texts of the previous call, so the empty strings below prove that a
  // failed lookup clears it.
  EXPECT_EQ(spc->GetProperty(u"author", out), 0) << "keys compare exactly";
  EXPECT_EQ(S(out.strKey), u"");
  EXPECT_EQ(S(out.strValue), u"") << "a missing key empties the output";
  EXPECT_EQ(spc->GetProperty(nullptr, out), 0);

  std::vector<std::u16string> keys;
  // NextProperty copies the property at the position and moves on; the position becomes 0 after
  // the last one, which ends the loop.
  LONG_PTR position = spc->HasProperties();
  while (position) {
    spc->NextProperty(position, out);
    keys.push_back(S(out.strKey));
  }
  EXPECT_EQ(keys, (std::vector<std::u16string>{u"Author", u"Version"}));
  // Position 7 lies outside the two entries and is treated as 1: Author is returned and the
  // position moves to 2. A negative position behaves the same way.
  position = 7;
  spc->NextProperty(position, out);
  EXPECT_EQ(S(out.strKey), u"Author") << "a position outside the list counts as 1";
  EXPECT_EQ(position, 2);
  position = -3;
  spc->NextProperty(position, out);
  EXPECT_EQ(position, 2);

  EXPECT_TRUE(spc->RemoveProperty(u"Author"));
  EXPECT_FALSE(spc->RemoveProperty(u"Author"));
  EXPECT_EQ(spc->GetPropertyCount(), 1);
  spc->RemoveAllProperties();
  EXPECT_EQ(spc->HasProperties(), 0);
  // With no properties left, even position 1 becomes 0, so a loop over an emptied list ends.
  position = 1;
  spc->NextProperty(position, out);
  EXPECT_EQ(position, 0);
}

// A link with a key and a record id but no field values, for tests where the content does not
// matter.
SourceLink Source(const char16_t* key, int recordId) {
  SourceLink link;
  link.key = KYRVariant(key);
  link.nRecordId = recordId;
  return link;
}

// Positions count down: the walk starts at the number of links, here 3, and ends at 0. The link
// added last therefore comes first.
TEST_F(Specification, SourceLinksIterateFromTheLast) {
  MObjPtr<CSpecification> spc = NewSpecification();
  EXPECT_EQ(spc->SetSourceLink(Source(u"A", 1)), 1);
  EXPECT_EQ(spc->SetSourceLink(Source(u"B", 2)), 1);
  EXPECT_EQ(spc->SetSourceLink(Source(u"C", 3)), 1);
  std::vector<std::u16string> keys;
  LONG_PTR position = spc->GetFirstSourceLinkPosition();
  EXPECT_EQ(position, 3);
  while (position) {
    SourceLink out;
    spc->GetNextSourceLink(position, out);
    keys.push_back(S(out.key.ToString()));
  }
  EXPECT_EQ(keys, (std::vector<std::u16string>{u"C", u"B", u"A"}));

  SourceLink out = Source(u"untouched", 9);
  // One past the end. Unlike NextProperty, which goes back to the first entry, this walk ends at
  // once and leaves the output as it was.
  position = 4;
  spc->GetNextSourceLink(position, out);
  EXPECT_EQ(position, 0);
  EXPECT_EQ(S(out.key.ToString()), u"untouched") << "a position outside the list yields nothing";
  position = -1;
  spc->GetNextSourceLink(position, out);
  EXPECT_EQ(position, 0);
}

// SetSourceLink returns 1 when the link was added and 0 when it replaced one with an equal key, so
// 0 is not a failure.
TEST_F(Specification, SourceLinksByKey) {
  MObjPtr<CSpecification> spc = NewSpecification();
  SourceLink link = Source(u"part.dwg", -1);
  link.fieldIds.Add(5);
  link.values.Add(KYRVariant(u"Shaft"));
  EXPECT_EQ(spc->SetSourceLink(link), 1);
  link.nRecordId = 4;
  link.values[0] = KYRVariant(u"Axle");
  EXPECT_EQ(spc->SetSourceLink(link), 0) << "an equal key is overwritten";
  EXPECT_EQ(spc->GetSourceLinkCount(), 1);

  SourceLink out;
  EXPECT_EQ(spc->GetSourceLink(KYRVariant(u"part.dwg"), out), 1);
  EXPECT_EQ(out.nRecordId, 4);
  KYRVariant value;
  EXPECT_EQ(out.GetValue(5, value), 1);
  EXPECT_EQ(S(value.ToString()), u"Axle");
  // Changes the caller's copy alone; the second lookup must still find Axle in the store.
  out.values[0] = KYRVariant(u"changed");
  EXPECT_EQ(spc->GetSourceLink(KYRVariant(u"part.dwg"), out), 1);
  out.GetValue(5, value);
  EXPECT_EQ(S(value.ToString()), u"Axle") << "copies are deep";

  EXPECT_EQ(spc->GetSourceLink(KYRVariant(u"other.dwg"), out), 0);
  // 4 is the record id of the stored link. The lookup goes by key, so it finds nothing.
  EXPECT_EQ(spc->GetSourceLink(KYRVariant(static_cast<LONG>(4)), out), 0);
  EXPECT_EQ(spc->RemoveSourceLink(KYRVariant(u"other.dwg")), 0);
  EXPECT_EQ(spc->RemoveSourceLink(KYRVariant(u"part.dwg")), 1);
  EXPECT_EQ(spc->GetSourceLinkCount(), 0);
  EXPECT_EQ(spc->GetFirstSourceLinkPosition(), 0);
  spc->SetSourceLink(link);
  spc->SetSourceLink(Source(u"x", 1));
  spc->RemoveAllSourceLinks();
  EXPECT_EQ(spc->GetSourceLinkCount(), 0);
}

// The field ids and the values are two lists matched by index. Field 8 is at index 2 while there
// are just two values, so it counts as having none. Lookups that fail leave the output alone, and
// it still holds Shaft from the first call.
TEST_F(Specification, SourceLinkValues) {
  SourceLink link;
  link.fieldIds.Add(5);
  link.fieldIds.Add(6);
  link.fieldIds.Add(8);
  link.values.Add(KYRVariant(u"Shaft"));
  link.values.Add(KYRVariant());
  KYRVariant out(u"kept");
  EXPECT_EQ(link.GetValue(5, out), 1);
  EXPECT_EQ(link.GetValue(6, out), 0) << "an empty value";
  EXPECT_EQ(link.GetValue(8, out), 0) << "the value list is shorter";
  EXPECT_EQ(link.GetValue(7, out), 0);
  EXPECT_EQ(S(out.ToString()), u"Shaft");
}

// SetValue keeps one entry a field: a listed field's value is replaced in place (the value list
// grown to its index when shorter), an unlisted field appended only while both lists are of one
// length.
TEST_F(Specification, SourceLinkSetValue) {
  struct Case {
    const char* name;
    std::vector<int> ids; // the field ids before, single digits
    int valueCount;       // how many of them have a value, "v" and the id
    int field;            // the field set to "new"
    int result;
    std::vector<int> idsAfter;
    std::vector<std::u16string> valuesAfter; // "" for an empty value
  };
  // In the third case field 8 is at index 2 and there is one value, so the list grows to three
  // entries: v5, an empty one for field 6, and new. In the fourth case field 7 is unlisted and the
  // lists differ in length; appending to both would pair the new value with the wrong field, so
  // nothing changes.
  const Case cases[] = {
      {"an unlisted field is appended", {5}, 1, 6, 1, {5, 6}, {u"v5", u"new"}},
      {"a field given twice is listed once", {5, 6}, 2, 5, 1, {5, 6}, {u"new", u"v6"}},
      {"a listed field past the values grows them", {5, 6, 8}, 1, 8, 1, {5, 6, 8}, {u"v5", u"", u"new"}},
      {"an unlisted field is refused while the lists differ", {5, 6}, 1, 7, 0, {5, 6}, {u"v5"}},
      {"the first field of an empty link", {}, 0, 3, 1, {3}, {u"new"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SourceLink link;
    for (size_t i = 0; i < c.ids.size(); ++i) {
      link.fieldIds.Add(c.ids[i]);
      // Just the first valueCount ids get a value, which makes the value list shorter than the id
      // list where a case needs it. The text is "v" and the id as one character, hence the
      // single-digit ids.
      if (static_cast<int>(i) < c.valueCount)
        link.values.Add(KYRVariant((u"v" + std::u16string(1, static_cast<char16_t>(u'0' + c.ids[i]))).c_str()));
    }
    EXPECT_EQ(link.SetValue(c.field, KYRVariant(u"new")), c.result);
    std::vector<int> ids;
    for (int i = 0; i < link.fieldIds.GetSize(); ++i)
      ids.push_back(link.fieldIds[i]);
    std::vector<std::u16string> values;
    // Empty values are shown as an empty string so that the whole list can be compared at once.
    for (int i = 0; i < link.values.GetSize(); ++i)
      values.push_back(link.values[i].IsEmpty() ? std::u16string() : S(link.values[i].ToString()));
    EXPECT_EQ(ids, c.idsAfter);
    EXPECT_EQ(values, c.valuesAfter);
  }
}

// Object links follow the same rules as source links: 1 for added, 0 for replaced, and a walk from
// the last to the first.
TEST_F(Specification, ObjectLinks) {
  MObjPtr<CSpecification> spc = NewSpecification();
  for (const char16_t* key : {u"{1}", u"{2}", u"{3}"}) {
    ObjectLink link;
    link.key = KYRVariant(key);
    link.strText = key;
    EXPECT_EQ(spc->SetObjectLink(link), 1);
  }
  ObjectLink link;
  link.key = KYRVariant(u"{2}");
  link.strText = u"second";
  link.zoneTexts[0] = u"A1";
  link.zoneTexts[3] = u"B2";
  ObjectLinkItem item;
  item.nRecordId = 7;
  item.sourceKey = KYRVariant(u"part.dwg");
  item.strPositionText = u"12";
  item.nCount = 2;
  link.items.Add(item);
  link.nSheet = 2;
  EXPECT_EQ(spc->SetObjectLink(link), 0);

  std::vector<std::u16string> order;
  LONG_PTR position = spc->GetFirstObjectLinkPosition();
  while (position) {
    ObjectLink out;
    spc->GetNextObjectLink(position, out);
    order.push_back(S(out.strText));
  }
  // The replaced link {2} keeps its place in the middle instead of moving to the end.
  EXPECT_EQ(order, (std::vector<std::u16string>{u"{3}", u"second", u"{1}"}));

  // These changes are made to the caller's link after it was stored, and must not reach the stored
  // one.
  link.zoneTexts[0] = u"changed";
  link.items[0].nCount = 9;
  ObjectLink out;
  ASSERT_EQ(spc->GetObjectLink(KYRVariant(u"{2}"), out), 1);
  EXPECT_EQ(out.nSheet, 2);
  // Checked before the lookups below, whose results are dereferenced.
  EXPECT_EQ(out.zoneTexts.GetCount(), 2);
  EXPECT_EQ(S(*out.zoneTexts.Lookup(0)), u"A1") << "the stored copy is deep";
  EXPECT_EQ(S(*out.zoneTexts.Lookup(3)), u"B2");
  ASSERT_EQ(out.items.GetSize(), 1);
  EXPECT_EQ(out.items[0].nRecordId, 7);
  EXPECT_EQ(out.items[0].nCount, 2);
  EXPECT_EQ(S(out.items[0].strPositionText), u"12");
  EXPECT_TRUE(out.items[0].sourceKey == KYRVariant(u"part.dwg"));

  // The copy needs its own zone texts: emptying those of the original must leave both entries in
  // the copy.
  ObjectLink copy(out);
  out.zoneTexts.RemoveAll();
  EXPECT_EQ(copy.zoneTexts.GetCount(), 2);

  EXPECT_EQ(spc->RemoveObjectLink(KYRVariant(u"{1}")), 1);
  EXPECT_EQ(spc->RemoveObjectLink(KYRVariant(u"{1}")), 0);
  EXPECT_EQ(spc->GetObjectLinkCount(), 2);
  spc->RemoveAllObjectLinks();
  EXPECT_EQ(spc->GetFirstObjectLinkPosition(), 0);
}

// Halves are rounded away from zero: 2.5 gives 3 and -2.5 gives -3. The value 1.005 has no exact
// binary form and lies slightly below the half, so plain scaling by 100 and rounding would give
// 1.00 where 1.01 is expected. Digit counts of -1 and 15 return the value unchanged.
TEST_F(Specification, RoundToDigits) {
  struct Case {
    double value;
    int digits;
    double want;
  } cases[] = {
      {2.345, 2, 2.35},       {2.5, 0, 3.0},          {-2.5, 0, -3.0},
      {0.0, 3, 0.0},          {1.005, 2, 1.01},       {-1.005, 2, -1.01},
      {123.456, -1, 123.456}, {123.456, 15, 123.456}, {0.123456789, 14, 0.123456789},
      {1e300, 3, 1e300},      {7.0, 0, 7.0},
  };
  // The tolerance has a part relative to the expected value, needed for 1e300, and a small fixed
  // part, since the relative one is zero when 0.0 is expected.
  for (const Case& c : cases)
    EXPECT_NEAR(CSpecification::RoundToDigits(c.value, c.digits), c.want, std::fabs(c.want) * 1e-12 + 1e-13)
        << c.value << " " << c.digits;
}

// Checks the order of the virtual methods in ISpcBase by their slot numbers. Code that calls
// through the interface relies on these slots, so a method added, removed or moved before one of
// the listed ones shifts it and fails the test.
TEST_F(Specification, SlotsFollowTheInterfaceTable) {
  // The slots are counted from release, so the expected numbers depend on the order of the methods
  // after it and not on how many come before. GetFieldName at +9 and GetFieldFlags at +16, for
  // example, leave room for six methods between them.
  const std::ptrdiff_t base = VirtualSlot(&IMObject::release);
  EXPECT_EQ(VirtualSlot(&ISpcBase::GetStyle), base + 1);
  EXPECT_EQ(VirtualSlot(&ISpcBase::Initialize), base + 8);
  EXPECT_EQ(VirtualSlot(&ISpcBase::GetFieldName), base + 9);
  EXPECT_EQ(VirtualSlot(&ISpcBase::GetFieldFlags), base + 16);
  EXPECT_EQ(VirtualSlot(&ISpcBase::GetPartitionCount), base + 17);
  EXPECT_EQ(VirtualSlot(&ISpcBase::SetPerformance), base + 30);
  EXPECT_EQ(VirtualSlot(&ISpcBase::SetProperty), base + 31);
  EXPECT_EQ(VirtualSlot(&ISpcBase::RemoveProperty), base + 37);
  EXPECT_EQ(VirtualSlot(&ISpcBase::AddRecord), base + 38);
  EXPECT_EQ(VirtualSlot(&ISpcBase::GetNextRecord), base + 48);
  EXPECT_EQ(VirtualSlot(&ISpcBase::SetSourceLink), base + 49);
  EXPECT_EQ(VirtualSlot(&ISpcBase::SetObjectLink), base + 56);
  EXPECT_EQ(VirtualSlot(&ISpcBase::GetNextObjectLink), base + 62);
}

} // namespace
