// The order of positions by their records, the export parameter block's defaults, filled values,
// rectangle corners, and the specification's page sets and highest performance.

#include "Frame/SpcPositionOrder.h"
#include "Specification/SpcFields.h"
#include "Specification/Specification.h"
#include "Specification/SpcStyleBlocks.h"
#include "Style/SpcStyleExports.h"

#include "FrameTestSupport.h"

#include <KyrPtr.h>

#include <cstring>

namespace {

// Gives each test a fresh, initialised specification that belongs to no entity. Tests fill it
// through Record, which returns the record's id, and then compare two ids with
// PositionComesBefore. Type has to run before a comparison, because the document type of the style
// decides whether a grouping field such as the performance is looked at before the partition, the
// sort order and finally the id.
class PositionOrderTest : public FrameTest {
protected:
  void SetUp() override {
    FrameTest::SetUp();
    spc_.Attach(new CSpecification());
    spc_->Initialize();
  }
  // Calling this a second time replaces the style while the records stay, so one pair of records
  // can be compared under two document types.
  void Type(int type) {
    MObjPtr<ISpecificationStyle> style;
    style.Attach(CreateSpcStyle());
    style->InitForDocumentType(type);
    spc_->SetStyle(style);
  }
  // A record with the fields given (-2: not set); partition as an id, or a name when text.
  int Record(int grouping, int groupingField, int partition, const WCHAR* partitionName, int sortOrder) {
    const int id = spc_->AddRecord(-1);
    IRecord* record = spc_->GetRecord(id);
    // The mark for "not set" is -2 because 0 is a real partition id and performance, and -1 is
    // what a missing performance counts as.
    if (grouping != -2)
      record->SetValue(groupingField, KYRVariant(static_cast<LONG>(grouping)));
    // A name wins over an id: when partitionName is given, the partition argument is ignored.
    if (partitionName)
      record->SetValue(SPC_FIELD_PARTITION, KYRVariant(partitionName));
    else if (partition != -2)
      record->SetValue(SPC_FIELD_PARTITION, KYRVariant(static_cast<LONG>(partition)));
    if (sortOrder != -2)
      record->SetValue(SPC_FIELD_SORT_ORDER, KYRVariant(static_cast<LONG>(sortOrder)));
    return id;
  }
  MObjPtr<CSpecification> spc_;
};

TEST_F(PositionOrderTest, PerformanceFirstInGroupDocuments) {
  Type(SPC_DOC_GROUP_A);
  // Performance 0 in Materials (late) before performance 2 in Documentation (first).
  const int a = Record(0, SPC_FIELD_PERFORMANCE, 6, nullptr, 1);
  // Partition 0 and sort order 0 both speak for b, so a can come first only through its
  // performance, 0 against 2.
  const int b = Record(2, SPC_FIELD_PERFORMANCE, 0, nullptr, 0);
  EXPECT_TRUE(PositionComesBefore(spc_, a, b));
  EXPECT_FALSE(PositionComesBefore(spc_, b, a));
  // A record without a performance counts as -1.
  const int none = Record(-2, SPC_FIELD_PERFORMANCE, 6, nullptr, 1);
  // This record shares partition and sort order with a and was added later, so only -1 < 0 can put
  // it first.
  EXPECT_TRUE(PositionComesBefore(spc_, none, a));
}

TEST_F(PositionOrderTest, AdditionalPartitionFirstInWiringDocuments) {
  Type(SPC_DOC_WIRING);
  const int a = Record(1, SPC_FIELD_ADDITIONAL_PARTITION, 6, nullptr, 0);
  const int b = Record(3, SPC_FIELD_ADDITIONAL_PARTITION, 0, nullptr, 0);
  EXPECT_TRUE(PositionComesBefore(spc_, a, b));
  // In a simple document the field is not looked at.
  Type(SPC_DOC_SIMPLE);
  // Same records, new style: 1 against 3 no longer counts, and b leads with partition 0 against 6.
  EXPECT_FALSE(PositionComesBefore(spc_, a, b));
}

TEST_F(PositionOrderTest, PartitionsBySortOrderAndId) {
  Type(SPC_DOC_SIMPLE);
  const int noPartition = Record(-2, 0, -2, nullptr, 9);
  const int documentation = Record(-2, 0, 0, nullptr, 9);
  const int partsByName = Record(-2, 0, -2, u"Parts", 1);
  const int parts = Record(-2, 0, 3, nullptr, 2);
  const int partsSame = Record(-2, 0, 3, nullptr, 2);
  EXPECT_TRUE(PositionComesBefore(spc_, noPartition, documentation));
  EXPECT_FALSE(PositionComesBefore(spc_, documentation, noPartition));
  // The sort order counts only within one partition: 9 in partition 0 still stands before 2 in
  // partition 3.
  EXPECT_TRUE(PositionComesBefore(spc_, documentation, parts));
  EXPECT_TRUE(PositionComesBefore(spc_, partsByName, parts)); // the name finds the same partition
  EXPECT_TRUE(PositionComesBefore(spc_, parts, partsSame));   // by id last
  EXPECT_FALSE(PositionComesBefore(spc_, partsSame, parts));
  // Two positions of one record: neither comes first.
  EXPECT_FALSE(PositionComesBefore(spc_, parts, parts));
  // With a null specification the answer is true even for a record against itself, so this is an
  // ordering only when a specification is given.
  EXPECT_TRUE(PositionComesBefore(nullptr, parts, parts));
}

TEST_F(PositionOrderTest, TheExportBlockDefaults) {
  const int expected[22] = {3, 0, 0, 1, 0, 1, 1, 1, 1, -1, 1, 1, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0};
  const SpcExportSettings settings;
  int actual[22];
  // Reading the block as 22 ints pins the place of the fields as well as their defaults, so the
  // block must stay a plain run of ints in this order.
  std::memcpy(actual, &settings, sizeof(actual));
  for (int i = 0; i < 22; ++i)
    EXPECT_EQ(actual[i], expected[i]) << "int " << i;
  const SourceLink link;
  EXPECT_TRUE(link.key.IsEmpty());
  EXPECT_EQ(link.nRecordId, -1);
  EXPECT_EQ(link.fieldIds.GetSize(), 0);
  EXPECT_EQ(link.values.GetSize(), 0);
}

TEST_F(PositionOrderTest, FilledValuesAndCorners) {
  EXPECT_FALSE(IsFilledValue(KYRVariant()));
  EXPECT_FALSE(IsFilledValue(KYRVariant(u" \r\n\t ")));
  EXPECT_FALSE(IsFilledValue(KYRVariant(u"")));
  EXPECT_TRUE(IsFilledValue(KYRVariant(u" x ")));
  // Text needs a character other than white space to be filled, but a number is filled even when
  // it is 0.
  EXPECT_TRUE(IsFilledValue(KYRVariant(static_cast<LONG>(0))));
  KyGePoint3d a(10, 0, 1), b(0, 5, 2);
  // Each axis is ordered by itself: a receives the smaller x, the larger y and the smaller z, and
  // b the rest. Here all but z change places.
  OrderCorners(a, b);
  EXPECT_EQ(a.x, 0);
  EXPECT_EQ(a.y, 5);
  EXPECT_EQ(a.z, 1);
  EXPECT_EQ(b.x, 10);
  EXPECT_EQ(b.y, 0);
  EXPECT_EQ(b.z, 2);
}

TEST_F(PositionOrderTest, PageSetsKeysAndNamesApart) {
  spc_->SetMergeToPageEnd(0x10003, true);
  spc_->SetMergeToPageEnd(0x10003, true);
  // Marking a key twice and clearing it once leaves it unmarked, so the marks are a set and not a
  // count.
  spc_->SetMergeToPageEnd(0x10003, false);
  EXPECT_FALSE(spc_->IsMergeToPageEnd(0x10003));
  spc_->SetNewSheetName(KyrStringW(u"Parts"), true);
  EXPECT_TRUE(spc_->IsNewSheetName(KyrStringW(u"Parts")));
  // Key 3 stays unmarked although "Parts" was marked by name: keys and names are kept apart, and
  // ClearNewSheet empties both.
  EXPECT_FALSE(spc_->IsNewSheet(3));
  spc_->SetNewSheet(3, true);
  spc_->ClearNewSheet();
  EXPECT_FALSE(spc_->IsNewSheet(3));
  EXPECT_FALSE(spc_->IsNewSheetName(KyrStringW(u"Parts")));
  kyrWorkID owner;
  owner.id.Data1 = 7;
  spc_->SetOwnerWorkId(owner);
  kyrWorkID out;
  EXPECT_EQ(spc_->GetOwnerWorkId(&out)->id.Data1, 7u);
  spc_->SetExportSettingsChanged(1);
  EXPECT_EQ(spc_->GetExportSettingsChanged(), 1);
  spc_->Set3D(0x101);
  EXPECT_TRUE(spc_->Is3D()); // the low byte
  // 0x100 is not zero, but its low byte is, so it reads as false.
  spc_->Set3D(0x100);
  EXPECT_FALSE(spc_->Is3D());
}

TEST_F(PositionOrderTest, TheHighestPerformanceOfCountedRecords) {
  EXPECT_EQ(spc_->GetMaxPerformance(), -1);
  const struct {
    KYRVariant count;
    int performance;
  } records[] = {
      {KYRVariant(static_cast<LONG>(0)), 9}, {KYRVariant(), 8},    {KYRVariant(u"3"), 7},
      {KYRVariant(static_cast<LONG>(2)), 1}, {KYRVariant(1.5), 4}, {KYRVariant(-1.0), 6},
  };
  for (const auto& r : records) {
    const int id = spc_->AddRecord(-1);
    IRecord* record = spc_->GetRecord(id);
    // An empty count is left out altogether, so this record has no count field at all.
    if (!r.count.IsEmpty())
      record->SetValue(SPC_FIELD_COUNT, r.count);
    record->SetValue(SPC_FIELD_PERFORMANCE, KYRVariant(static_cast<LONG>(r.performance)));
  }
  // Only the counts 2 and 1.5 qualify, with performances 1 and 4, hence 4. The higher performances
  // 9, 8, 7 and 6 belong to a count that is zero, missing, text or negative.
  EXPECT_EQ(spc_->GetMaxPerformance(), 4);
}

} // namespace
