// An editor's reading of the records answers as the store's own lists do: the section lists with
// what they store, the lists of equal records, whether a section lists a record, which record of a
// pair RemoveDuplicates removes, and the store of an order with the equal records given; and it
// says when a change of the records leaves it behind.

#include "AdminTestSupport.h"

#include "SpecificationTestSupport.h"

#include <KYRVariant.h>

#include <random>
#include <vector>

namespace {

using namespace admintest;

using SectionReadingTest = RecordTest;

// The fields of one generated record, meeting in every way the lists tell apart: Partitions the
// style has or not, of another type or none; Positions of every type; texts that differ only in
// case; records without SortOrder, with equal ones, left out of every list.
struct Generated {
  KYRVariant partition;
  KYRVariant position;
  KYRVariant performance;
  KYRVariant additional;
  KYRVariant sortOrder;
  KYRVariant flags;
  const char16_t* name;
  const char16_t* mark;
};

std::vector<Generated> Generate(std::mt19937& random, int count) {
  const std::vector<KYRVariant> partitions = {Int(0),   Int(3),          Int(3),  Int(4),
                                              Int(150), KYRVariant(3.0), Int(-1), KYRVariant()};
  const std::vector<KYRVariant> positions = {KYRVariant(),    Int(0),          Int(3),           Int(3),
                                             KYRVariant(3.0), KYRVariant(0.0), KYRVariant(u"3"), Int(-2)};
  const std::vector<KYRVariant> performances = {KYRVariant(), Int(0), Int(1), Int(-1), Int(2), KYRVariant(1.0)};
  const std::vector<KYRVariant> additional = {KYRVariant(), Int(0), Int(1), KYRVariant(1.0)};
  const std::vector<KYRVariant> orders = {KYRVariant(), Int(1), Int(2), Int(2), KYRVariant(2.5), Int(7)};
  const std::vector<const char16_t*> texts = {u"", u"Bolt", u"Bolt", u"bolt", u"Nut"};
  auto pick = [&random](const auto& from) {
    return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(random)];
  };
  std::vector<Generated> records;
  for (int i = 0; i < count; ++i)
    records.push_back({pick(partitions), pick(positions), pick(performances), pick(additional), pick(orders),
                       std::uniform_int_distribution<int>(0, 9)(random) == 0 ? Int(SPC_RECORD_EXCLUDED) : KYRVariant(),
                       pick(texts), pick(texts)});
  return records;
}

// A specification of the type holding the generated records, with the ids 1 to n.
MObjPtr<CSpecification> Build(int type, const std::vector<Generated>& records) {
  MObjPtr<CSpecification> spc = SpecificationWithStyle(type);
  for (const Generated& g : records) {
    RecordSpec spec;
    spec.position = g.position;
    spec.performance = g.performance;
    spec.sortOrder = g.sortOrder;
    spec.flags = g.flags;
    spec.name = g.name;
    spec.mark = g.mark;
    IRecord* record = spc->GetRecord(Add(*spc, spec));
    record->SetValue(SPC_FIELD_PARTITION, g.partition);
    record->SetValue(SPC_FIELD_ADDITIONAL_PARTITION, g.additional);
  }
  return spc;
}

std::vector<KYRVariant> SortOrders(CSpecification& spc, int count) {
  std::vector<KYRVariant> orders;
  for (int id = 1; id <= count; ++id)
    orders.push_back(Value(spc, id, SPC_FIELD_SORT_ORDER));
  return orders;
}

// The section keys of every kind: the style's partitions and one it lacks, each with no second
// number and with the numbers 0 to 2 (performances or additional partitions), and the records
// above the headings.
std::vector<int> Keys() {
  std::vector<int> keys{-1};
  for (const int partition : {0, 3, 4, 150})
    for (const int second : {-1, 0, 1, 2})
      keys.push_back(static_cast<int>(static_cast<unsigned>(second) << 16 | static_cast<unsigned>(partition)));
  return keys;
}

constexpr int kTypes[] = {SPC_DOC_SIMPLE, SPC_DOC_GROUP_A, SPC_DOC_GROUP_B, SPC_DOC_WIRING};
constexpr int kRecords = 40;

// Two specifications made alike: one listed through the reading, one by the store's own lists.
// The lists are the same, and so is every SortOrder the lists stored (a section of one record,
// or of records without SortOrder, gets its places).
TEST_F(SectionReadingTest, ListsAndStoresAsTheStoresOwnLists) {
  std::mt19937 random(151);
  for (int round = 0; round < 25; ++round) {
    const std::vector<Generated> records = Generate(random, kRecords);
    for (const int type : kTypes) {
      SCOPED_TRACE(testing::Message() << "round " << round << ", document type " << type);
      MObjPtr<CSpecification> read = Build(type, records);
      MObjPtr<CSpecification> own = Build(type, records);
      CSpecification::SectionReading reading(*read);
      for (const int key : Keys()) {
        KyrIntArray fromReading;
        KyrIntArray fromStore;
        reading.ListStored(fromReading, key);
        own->GetRecordIds(fromStore, SPC_LIST_SECTION, key);
        EXPECT_EQ(Ids(fromReading), Ids(fromStore)) << "key " << key;
        for (int id = 1; id <= kRecords + 1; ++id) {
          const std::vector<int> listed = Ids(fromStore);
          EXPECT_EQ(own->SectionListsRecord(key, id), std::find(listed.begin(), listed.end(), id) != listed.end())
              << "key " << key << ", record " << id;
        }
      }
      EXPECT_TRUE(reading.Current()) << "storing places changes no SortOrder it reads";
      const std::vector<KYRVariant> readOrders = SortOrders(*read, kRecords);
      const std::vector<KYRVariant> ownOrders = SortOrders(*own, kRecords);
      for (int i = 0; i < kRecords; ++i)
        EXPECT_TRUE(readOrders[static_cast<size_t>(i)] == ownOrders[static_cast<size_t>(i)]) << "record " << i + 1;
      for (int id = 1; id <= kRecords + 1; ++id) {
        KyrIntArray fromReading;
        KyrIntArray fromStore;
        reading.Equal(id, fromReading);
        reading.Equal(id, fromReading); // asked again, as an editor does
        own->GetRecordIds(fromStore, SPC_LIST_EQUAL, id);
        EXPECT_EQ(Ids(fromReading), Ids(fromStore)) << "record " << id;
      }
    }
  }
}

// The order stored with the equal records the reading gives is the one the store gives finding
// them itself, for lists in any order (group B gives equal records one place).
TEST_F(SectionReadingTest, AnOrderStoredWithTheEqualRecordsGivenIsTheStoresOwn) {
  std::mt19937 random(7);
  for (int round = 0; round < 25; ++round) {
    const std::vector<Generated> records = Generate(random, kRecords);
    std::vector<int> list;
    for (int id = 1; id <= kRecords; ++id)
      if (std::uniform_int_distribution<int>(0, 2)(random) != 0)
        list.push_back(id);
    std::shuffle(list.begin(), list.end(), random);
    for (const int type : kTypes) {
      SCOPED_TRACE(testing::Message() << "round " << round << ", document type " << type);
      MObjPtr<CSpecification> read = Build(type, records);
      MObjPtr<CSpecification> own = Build(type, records);
      CSpecification::SectionReading reading(*read);
      read->StoreListOrder(IdArray(list), [&reading](int id, KyrIntArray& equal) { reading.Equal(id, equal); });
      KyrIntArray ids = IdArray(list);
      own->SortRecords(ids, SPC_SORT_STORE_ORDER);
      const std::vector<KYRVariant> readOrders = SortOrders(*read, kRecords);
      const std::vector<KYRVariant> ownOrders = SortOrders(*own, kRecords);
      for (int i = 0; i < kRecords; ++i)
        EXPECT_TRUE(readOrders[static_cast<size_t>(i)] == ownOrders[static_cast<size_t>(i)]) << "record " << i + 1;
    }
  }
}

// The pair check is RemoveDuplicates of the two records, in that order.
TEST_F(SectionReadingTest, ThePairCheckIsRemoveDuplicatesOfThePair) {
  std::mt19937 random(2);
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    const std::vector<Generated> records = Generate(random, 3 * kRecords);
    MObjPtr<CSpecification> spc = Build(SPC_DOC_GROUP_B, records);
    for (int kept = 1; kept <= 3 * kRecords + 1; ++kept)
      for (int other = 1; other <= 3 * kRecords + 1; ++other) {
        KyrIntArray pair = IdArray({kept, other});
        spc->RemoveDuplicates(pair);
        EXPECT_EQ(spc->RemovedAsDuplicateOf(kept, other), pair.GetSize() == 1) << kept << ", " << other;
      }
  }
}

// A reading answers for the records it read: a record added or deleted, or a Partition, Position,
// Performance, Name or Mark changed leaves it behind; a SortOrder stored does not (the lists read
// it as they are made).
TEST_F(SectionReadingTest, AChangeThatMovesRecordsLeavesTheReadingBehind) {
  const struct {
    const char* what;
    int field; // -1: a record added, -2: one deleted
    KYRVariant value;
    bool current;
  } cases[] = {
      {"a record added", -1, KYRVariant(), false},
      {"a record deleted", -2, KYRVariant(), false},
      {"a Partition", SPC_FIELD_PARTITION, Int(4), false},
      {"a Position", SPC_FIELD_POSITION, Int(9), false},
      {"a Performance", SPC_FIELD_PERFORMANCE, Int(2), false},
      {"a Name", SPC_FIELD_NAME, KYRVariant(u"Washer"), false},
      {"a Mark", SPC_FIELD_MARK, KYRVariant(u"KY.1"), false},
      {"a SortOrder", SPC_FIELD_SORT_ORDER, Int(40), true},
      {"a Note", 7, KYRVariant(u"kept"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::mt19937 random(3);
    MObjPtr<CSpecification> spc = Build(SPC_DOC_GROUP_B, Generate(random, 8));
    CSpecification::SectionReading reading(*spc);
    EXPECT_TRUE(reading.Current());
    if (c.field == -1)
      spc->AddRecord(-1);
    else if (c.field == -2)
      spc->DeleteRecord(2);
    else
      spc->GetRecord(2)->SetValue(c.field, c.value);
    EXPECT_EQ(reading.Current(), c.current);
  }
}

} // namespace
