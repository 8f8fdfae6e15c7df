// The designation sorts compare keys read once per record: on random records built to hit every
// step of the comparators (variants and their bases, documents with suffixes, Positions of every
// kind, texts that collate alike, standard items of every family), the order is the one the
// comparators give to the adjacent-pair sort the lists were first sorted with. Storing the order
// of a group type B document finds the equal records by their class, with the places that the
// list of equal records (SPC_LIST_EQUAL) of each record gives.

#include "AdminTestSupport.h"

#include "SpecificationTestSupport.h"

#include "Specification/SpcCompare.h"
#include "Specification/SpcMergeSort.h"
#include "Specification/SpcRecord.h"

#include <KyrPtr.h>
#include <kywin/testing.h>

#include <algorithm>
#include <climits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using SortKeys = RecordTest;

// The adjacent-pair sort: a pair changes places when the comparator answers above 0.
std::vector<size_t> ComparatorOrder(const std::vector<IRecord*>& records, int (*compare)(IRecord*, IRecord*)) {
  std::vector<size_t> order(records.size());
  for (size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  for (size_t i = 0; i + 1 < order.size(); ++i)
    for (size_t j = 0; j + 1 < order.size() - i; ++j)
      if (compare(records[order[j]], records[order[j + 1]]) > 0)
        std::swap(order[j], order[j + 1]);
  return order;
}

template <class T> const T& Pick(std::mt19937& random, const std::vector<T>& items) {
  return items[std::uniform_int_distribution<size_t>(0, items.size() - 1)(random)];
}

// Marks: bases with and without variant numbers and suffixes, case and hyphen differences that
// the collation weighs late, and texts that are not designations at all.
std::u16string RandomMark(std::mt19937& random) {
  static const std::vector<std::u16string> bases = {u"X.001", u"x.001", u"X.001 SB", u"X-001", u"KY.100.0",
                                                    u"A",     u"",      u"-",        u"X.002", u"X.0010"};
  static const std::vector<std::u16string> numbers = {u"", u"-01", u"-02", u"-1", u"-10", u"-", u"- 3", u"-01-02"};
  static const std::vector<std::u16string> suffixes = {u"", u"", u" SB", u"SB", u" sb", u" -", u"A"};
  return Pick(random, bases) + Pick(random, numbers) + Pick(random, suffixes);
}

std::u16string RandomName(std::mt19937& random) {
  static const std::vector<std::u16string> words = {u"Bolt", u"Bolts", u"bolt", u"Nut", u"Washer", u""};
  static const std::vector<std::u16string> sizes = {u"M12x1,25x60", u"M12x60",    u"M16x1.5x50", u"12", u"10", u"(M5)",
                                                    u"0(x)",        u"5-2",       u"#3",         u"x8", u"",   u"M12",
                                                    u"5x20",        u"2,5x16x3x4"};
  static const std::vector<std::u16string> standards = {u"GOST 7798-70",
                                                        u"GOST 7798-70",
                                                        u"GOST 7798-7",
                                                        u"GOST 7798",
                                                        u"GOST R ISO 4762",
                                                        u"GOST R 55",
                                                        u"GOST 1-2-3",
                                                        u"GOST 1--3",
                                                        u"OST 1 12-80",
                                                        u"OST 12-80-3",
                                                        u"OST 1 12",
                                                        u"ISO 4762",
                                                        u"DIN 912",
                                                        u"",
                                                        u"",
                                                        u"GOST 7798.00001",
                                                        u"GOST 7798.000011"};
  std::u16string name = Pick(random, words);
  const int shape = std::uniform_int_distribution<int>(0, 2)(random);
  if (shape == 0)
    name += u" " + Pick(random, sizes) + u" " + Pick(random, standards);
  else if (shape == 1)
    name += u" " + Pick(random, standards) + u" " + Pick(random, sizes);
  else
    name += u" " + Pick(random, sizes);
  return name;
}

KYRVariant RandomPosition(std::mt19937& random) {
  switch (std::uniform_int_distribution<int>(0, 5)(random)) {
  case 0: return KYRVariant();
  case 1: return KYRVariant(2.5);
  case 2: return KYRVariant(u"3");
  case 3:
    // Differences beyond the 32-bit range.
    return KYRVariant(static_cast<LONG>(Pick(random, std::vector<int>{INT_MIN, -0x40000000, 0x40000000, INT_MAX})));
  default: return KYRVariant(static_cast<LONG>(std::uniform_int_distribution<int>(-3, 4)(random)));
  }
}

struct RandomRecords {
  std::vector<MObjPtr<IRecord>> owned;
  std::vector<IRecord*> records;
};

RandomRecords MakeRecords(std::mt19937& random, int count) {
  RandomRecords out;
  for (int i = 0; i < count; ++i) {
    if (std::uniform_int_distribution<int>(0, 19)(random) == 0) {
      out.records.push_back(nullptr); // an id without a record
      continue;
    }
    MObjPtr<IRecord> record;
    record.Attach(CreateSpcRecord());
    record->SetValue(SPC_FIELD_PARTITION,
                     KYRVariant(static_cast<LONG>(std::uniform_int_distribution<int>(0, 2)(random))));
    record->SetValue(SPC_FIELD_POSITION, RandomPosition(random));
    if (std::uniform_int_distribution<int>(0, 9)(random) != 0)
      record->SetValue(SPC_FIELD_MARK, KYRVariant(reinterpret_cast<const WCHAR*>(RandomMark(random).c_str())));
    if (std::uniform_int_distribution<int>(0, 9)(random) != 0)
      record->SetValue(SPC_FIELD_NAME, KYRVariant(reinterpret_cast<const WCHAR*>(RandomName(random).c_str())));
    out.records.push_back(record);
    out.owned.push_back(std::move(record));
  }
  return out;
}

TEST_F(SortKeys, SortByKeysGivesTheComparatorsOrder) {
  std::mt19937 random(20261212);
  for (int round = 0; round < 150; ++round) {
    const RandomRecords made = MakeRecords(random, 2 + round % 80);
    EXPECT_EQ(SortedByDesignation(made.records, false), ComparatorOrder(made.records, CompareMarks))
        << "round " << round;
    EXPECT_EQ(SortedByDesignation(made.records, true), ComparatorOrder(made.records, CompareStandardItems))
        << "round " << round;
  }
}

TEST_F(SortKeys, RussianWordsAndCollation) {
  kywin::SetUILanguage(1049);
  std::mt19937 random(7);
  static const std::vector<std::u16string> names = {u"Болт М12х1,25х60 ГОСТ 7798-70",
                                                    u"Болт М12х60 ГОСТ 7798-70",
                                                    u"Болт М16х50 ГОСТ Р ИСО 4762",
                                                    u"Шайба 12 ОСТ 1 12-80",
                                                    u"Шайба (М5) ГОСТ 11371-78",
                                                    u"болт М12",
                                                    u"Ёж",
                                                    u"Еж",
                                                    u""};
  static const std::vector<std::u16string> marks = {
      u"АБВГ.001-01", u"АБВГ.001", u"абвг.001-02", u"АБВГ.001-01 СБ", u"Ёж-1", u"Еж-1", u""};
  for (int round = 0; round < 40; ++round) {
    std::vector<MObjPtr<IRecord>> owned;
    std::vector<IRecord*> records;
    for (int i = 0; i < 30; ++i) {
      MObjPtr<IRecord> record;
      record.Attach(CreateSpcRecord());
      record->SetValue(SPC_FIELD_PARTITION, KYRVariant(static_cast<LONG>(i % 2)));
      record->SetValue(SPC_FIELD_POSITION, RandomPosition(random));
      record->SetValue(SPC_FIELD_MARK, KYRVariant(reinterpret_cast<const WCHAR*>(Pick(random, marks).c_str())));
      record->SetValue(SPC_FIELD_NAME, KYRVariant(reinterpret_cast<const WCHAR*>(Pick(random, names).c_str())));
      records.push_back(record);
      owned.push_back(std::move(record));
    }
    EXPECT_EQ(SortedByDesignation(records, false), ComparatorOrder(records, CompareMarks)) << "round " << round;
    EXPECT_EQ(SortedByDesignation(records, true), ComparatorOrder(records, CompareStandardItems)) << "round " << round;
  }
}

// Storing the order record by record, each record with a name or mark giving its place to the
// records listed as equal to it, as the order was first stored.
std::map<int, LONG> ReferenceStoredOrder(CSpecification& spc, const std::vector<int>& ids) {
  std::map<int, LONG> order;
  std::set<int> handled;
  for (size_t i = 0; i < ids.size(); ++i) {
    IRecord* record = spc.GetRecord(ids[i]);
    if (!record || handled.count(ids[i]))
      continue;
    const LONG n = static_cast<LONG>(i) + 1;
    KYRVariant name, mark;
    record->GetValue(SPC_FIELD_NAME, name);
    record->GetValue(SPC_FIELD_MARK, mark);
    if (!name.ToString().IsEmpty() || !mark.ToString().IsEmpty()) {
      KyrIntArray equal;
      spc.GetRecordIds(equal, SPC_LIST_EQUAL, ids[i]);
      for (int k = 0; k < equal.GetSize(); ++k) {
        handled.insert(equal[k]);
        order[equal[k]] = n;
      }
      continue;
    }
    handled.insert(ids[i]);
    order[ids[i]] = n;
  }
  return order;
}

TEST_F(SortKeys, StoringTheOrderOfGroupTypeBGivesEqualRecordsTheirPlaces) {
  std::mt19937 random(99);
  static const std::vector<std::u16string> texts = {u"", u"Plate", u"plate", u"Plate\x01", u"Rib", u"Ri\x02"};
  static const std::vector<KYRVariant> values = {KYRVariant(),
                                                 KYRVariant(static_cast<LONG>(0)),
                                                 KYRVariant(static_cast<LONG>(2)),
                                                 KYRVariant(2.0),
                                                 KYRVariant(true),
                                                 KYRVariant(-0.0),
                                                 KYRVariant(u"2")};
  for (int round = 0; round < 30; ++round) {
    MObjPtr<CSpecification> spc = SpecificationWithStyle(SPC_DOC_GROUP_B);
    std::vector<int> ids;
    for (int i = 0; i < 60; ++i) {
      const int id = spc->AddRecord(-1);
      IRecord* record = spc->GetRecord(id);
      record->SetValue(SPC_FIELD_POSITION, Pick(random, values));
      record->SetValue(SPC_FIELD_PARTITION, Pick(random, values));
      record->SetValue(SPC_FIELD_PERFORMANCE, Pick(random, values));
      record->SetValue(SPC_FIELD_NAME, KYRVariant(reinterpret_cast<const WCHAR*>(Pick(random, texts).c_str())));
      if (i % 3 == 0)
        record->SetValue(SPC_FIELD_MARK, KYRVariant(reinterpret_cast<const WCHAR*>(Pick(random, texts).c_str())));
      if (i % 11 == 0)
        record->SetValue(SPC_FIELD_FLAGS, KYRVariant(static_cast<LONG>(SPC_RECORD_EXCLUDED)));
      ids.push_back(id);
    }
    std::shuffle(ids.begin(), ids.end(), random);
    ids.insert(ids.begin() + 5, 9999); // an id without a record
    const std::map<int, LONG> want = ReferenceStoredOrder(*spc, ids);
    KyrIntArray list = admintest::IdArray(ids);
    ASSERT_EQ(spc->SortRecords(list, SPC_SORT_STORE_ORDER), 1);
    for (const auto& [id, n] : want)
      EXPECT_EQ(admintest::Value(*spc, id, SPC_FIELD_SORT_ORDER).GetInt(), n) << "round " << round << " id " << id;
  }
}

TEST_F(SortKeys, EmptyAndSingleLists) {
  EXPECT_TRUE(SortedByDesignation({}, false).empty());
  EXPECT_EQ(SortedByDesignation({nullptr}, true), std::vector<size_t>{0});
}

// The radix sort orders items stably by key, as the stable sort by comparisons does, whichever bits
// the keys differ in: one bit, a digit or just over one, a span in the middle, the top bits, all
// 64, none; with many equal keys (the stability shows) and around the size where it starts to pass
// over digits.
TEST(RadixSort, AsTheStableSortForKeysOfAnyWidth) {
  struct Item {
    uint64_t key;
    size_t place;
    bool operator==(const Item& other) const { return key == other.key && place == other.place; }
  };
  struct Shape {
    int low;  // the lowest bit that may differ
    int bits; // how many may differ from there
  } shapes[] = {{0, 0}, {0, 1}, {0, 9}, {0, 11}, {0, 12}, {5, 22}, {43, 20}, {60, 4}, {63, 1}, {0, 64}, {3, 61}};
  std::mt19937_64 random(20261213);
  std::vector<Item> buffer; // kept between sorts, as the specification keeps it
  for (const Shape& shape : shapes) {
    for (const size_t size : {size_t{0}, size_t{1}, size_t{63}, size_t{64}, size_t{65}, size_t{1000}, size_t{20000}}) {
      SCOPED_TRACE("bits " + std::to_string(shape.low) + "+" + std::to_string(shape.bits) + ", " +
                   std::to_string(size) + " items");
      const uint64_t common = random();
      const uint64_t span = shape.bits == 64 ? ~uint64_t{0} : ((uint64_t{1} << shape.bits) - 1) << shape.low;
      // Few distinct values among many items: equal keys must keep their order.
      std::vector<uint64_t> values(size / 8 + 1);
      for (uint64_t& value : values)
        value = (common & ~span) | (random() & span);
      std::vector<Item> items(size);
      for (size_t i = 0; i < size; ++i)
        items[i] = {values[random() % values.size()], i};
      std::vector<Item> want = items;
      std::stable_sort(want.begin(), want.end(), [](const Item& a, const Item& b) { return a.key < b.key; });
      SpcRadixSort(items, buffer, [](const Item& item) { return item.key; });
      EXPECT_TRUE(items == want);
    }
  }
}

} // namespace
