// Sorting: SortOrder, designations and standard items, grouping of equal positions, the section
// sorts; on small lists by hand, and on a generated specification of a few thousand records
// against the order the comparators define.

#include "../DraftingStandardWords.h"
#include "AdminTestSupport.h"

#include "SpecificationTestSupport.h"

#include "Specification/SpcCompare.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <limits>
#include <map>
#include <numeric>
#include <random>

namespace {

using namespace admintest;

using Sorting = RecordTest;

// The adjacent-pair sort the lists were first sorted with: passes i = 0 .. size-2 over the pairs
// (j, j+1) for j up to size-i-2, a pair changing places when swap(earlier, later).
template <class SWAP> void BubbleSort(std::vector<int>& ids, SWAP swap) {
  for (size_t i = 0; i + 1 < ids.size(); ++i)
    for (size_t j = 0; j + 1 < ids.size() - i; ++j)
      if (swap(ids[j], ids[j + 1]))
        std::swap(ids[j], ids[j + 1]);
}

// The SortOrder rule of that sort: pairs with an id without a record stay.
bool SortOrderSwap(CSpecification& spc, int earlier, int later) {
  IRecord* a = spc.GetRecord(earlier);
  IRecord* b = spc.GetRecord(later);
  if (!a || !b)
    return false;
  KYRVariant va, vb;
  const bool ha = a->GetValue(SPC_FIELD_SORT_ORDER, va);
  const bool hb = b->GetValue(SPC_FIELD_SORT_ORDER, vb);
  return hb && (!ha || vb.GetDouble() < va.GetDouble());
}

std::vector<LONG> SortOrders(CSpecification& spc, const std::vector<int>& ids) {
  std::vector<LONG> orders;
  for (const int id : ids) {
    const KYRVariant value = Value(spc, id, SPC_FIELD_SORT_ORDER);
    orders.push_back(value.IsEmpty() ? -999 : value.GetInt());
  }
  return orders;
}

TEST_F(Sorting, BySortOrder) {
  MObjPtr<CSpecification> spc = SpecificationWithStyle();
  auto add = [&](KYRVariant order) {
    RecordSpec spec;
    spec.sortOrder = order;
    return Add(*spc, spec);
  };
  const int a = add(Int(3)), b = add(Int(1)), c = add(KYRVariant()), d = add(Int(3)), e = add(KYRVariant());
  const int f = add(Int(2)), g = add(Int(0)), single = add(Int(7));
  const int none1 = add(KYRVariant()), none2 = add(KYRVariant()), none3 = add(KYRVariant());
  struct Case {
    const char* what;
    std::vector<int> ids;
    std::vector<int> want;
    std::vector<LONG> orders; // SortOrders afterwards, in the order of want
  } cases[] = {
      {"records with a SortOrder first, by value, equal ones in their order",
       {c, a, b, e, d},
       {b, a, d, c, e},
       {1, 3, 3, -999, -999}},
      {"an id without a record stays, and nothing passes it", {a, b, 999, g, f}, {b, a, 999, g, f}, {1, 3, -999, 0, 2}},
      {"one record gets SortOrder 1", {single}, {single}, {1}},
      {"none has a SortOrder: the order is stored", {none3, none1, none2}, {none3, none1, none2}, {1, 2, 3}},
      {"nothing compared: the order is stored", {999, none1}, {999, none1}, {-999, 2}},
      {"empty", {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int> bubbled = c.ids;
    BubbleSort(bubbled, [&](int x, int y) { return SortOrderSwap(*spc, x, y); });
    EXPECT_EQ(bubbled, c.want) << "the adjacent-pair sort agrees";
    KyrIntArray ids = IdArray(c.ids);
    EXPECT_EQ(spc->SortRecords(ids, SPC_SORT_BY_ORDER), 1);
    EXPECT_EQ(Ids(ids), c.want);
    EXPECT_EQ(SortOrders(*spc, c.want), c.orders);
  }
  KyrIntArray ids = IdArray({a, b});
  EXPECT_EQ(spc->SortRecords(ids, 3), 0);
  EXPECT_EQ(Ids(ids), (std::vector<int>{a, b}));
}

// SortOrders of every kind the field may hold: integers, doubles with signed zeros and
// infinities, booleans, texts, none; and ids without a record. The order is the adjacent-pair
// sort's, on lists long enough for the sort by keys to pass over several bytes of them.
TEST_F(Sorting, BySortOrderOfEveryKindOfValue) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<KYRVariant> values = {KYRVariant(),
                                          Int(0),
                                          Int(-1),
                                          Int(2),
                                          Int(INT_MIN),
                                          KYRVariant(-0.0),
                                          KYRVariant(0.0),
                                          KYRVariant(2.0),
                                          KYRVariant(-2.5),
                                          KYRVariant(inf),
                                          KYRVariant(-inf),
                                          KYRVariant(1e300),
                                          KYRVariant(-1e-300),
                                          KYRVariant(true),
                                          KYRVariant(u"1.5"),
                                          KYRVariant(u"x")};
  std::mt19937 random(25);
  for (int round = 0; round < 40; ++round) {
    MObjPtr<CSpecification> spc = SpecificationWithStyle();
    std::vector<int> input;
    const int count = 2 + round * 5;
    for (int i = 0; i < count; ++i) {
      // Every other list is one run; the others are split by ids without a record.
      if (round % 2 == 0 && std::uniform_int_distribution<int>(0, 14)(random) == 0) {
        input.push_back(5000 + i);
        continue;
      }
      RecordSpec spec;
      spec.sortOrder = values[std::uniform_int_distribution<size_t>(0, values.size() - 1)(random)];
      input.push_back(Add(*spc, spec));
    }
    std::vector<int> want = input;
    BubbleSort(want, [&](int x, int y) { return SortOrderSwap(*spc, x, y); });
    KyrIntArray ids = IdArray(input);
    ASSERT_EQ(spc->SortRecords(ids, SPC_SORT_BY_ORDER), 1);
    EXPECT_EQ(Ids(ids), want) << "round " << round;
  }
}

// SortOrders set again with other kinds of value, and taken away, after the records were made:
// the sort sees each record's SortOrder as it is now.
TEST_F(Sorting, BySortOrderAfterTheSortOrdersChanged) {
  MObjPtr<CSpecification> spc = SpecificationWithStyle();
  std::vector<int> input;
  for (const LONG order : {4, 3, 2, 1, 0}) {
    RecordSpec spec;
    spec.sortOrder = Int(order);
    input.push_back(Add(*spc, spec));
  }
  RecordSpec unordered;
  input.push_back(Add(*spc, unordered));
  spc->GetRecord(input[0])->SetValue(SPC_FIELD_SORT_ORDER, KYRVariant(-1.5)); // first now
  spc->GetRecord(input[1])->SetValue(SPC_FIELD_SORT_ORDER, KYRVariant());     // taken away: last
  spc->GetRecord(input[2])->SetValue(SPC_FIELD_SORT_ORDER, KYRVariant(u"7")); // a text: 7
  spc->GetRecord(input[5])->SetValue(SPC_FIELD_SORT_ORDER, Int(0));           // after the other 0
  KyrIntArray ids = IdArray(input);
  ASSERT_EQ(spc->SortRecords(ids, SPC_SORT_BY_ORDER), 1);
  EXPECT_EQ(Ids(ids), (std::vector<int>{input[0], input[4], input[5], input[3], input[2], input[1]}));
}

// The same list sorted again after each change to the store or to a SortOrder: every sort sees
// the records as they are then. A record whose id lies far from the others, and a removed record,
// are part of the changes.
TEST_F(Sorting, BySortOrderAgainAfterEachChange) {
  MObjPtr<CSpecification> spc = SpecificationWithStyle();
  std::vector<int> r; // SortOrders 5, 4, 3, 2, 1
  for (const LONG order : {5, 4, 3, 2, 1}) {
    RecordSpec spec;
    spec.sortOrder = Int(order);
    r.push_back(Add(*spc, spec));
  }
  const int a = r[0], b = r[1], c = r[2], d = r[3], e = r[4];
  int f = -1;
  struct Step {
    const char* what;
    std::function<void()> change;
    std::function<std::vector<int>()> list;
    std::function<std::vector<int>()> want;
  } steps[] = {
      {"as made", [] {}, [&] { return r; },
       [&] {
         return std::vector<int>{e, d, c, b, a};
       }},
      {"c's SortOrder set to 0", [&] { spc->GetRecord(c)->SetValue(SPC_FIELD_SORT_ORDER, Int(0)); }, [&] { return r; },
       [&] {
         return std::vector<int>{c, e, d, b, a};
       }},
      // d's id stays where it is and splits the list: (a b c) and (e) are sorted each on its own.
      {"d removed", [&] { spc->DeleteRecord(d); }, [&] { return r; },
       [&] {
         return std::vector<int>{c, b, a, d, e};
       }},
      {"f added with a far id and SortOrder -1",
       [&] {
         RecordSpec spec;
         spec.sortOrder = Int(-1);
         f = Add(*spc, spec, 1000000);
       },
       [&] {
         return std::vector<int>{a, b, c, e, f};
       },
       [&] {
         return std::vector<int>{f, c, e, b, a};
       }},
      {"f's SortOrder taken away", [&] { spc->GetRecord(f)->SetValue(SPC_FIELD_SORT_ORDER, KYRVariant()); },
       [&] {
         return std::vector<int>{f, a, b, c, e};
       },
       [&] {
         return std::vector<int>{c, e, b, a, f};
       }},
      {"f removed, b's SortOrder a text",
       [&] {
         spc->DeleteRecord(f);
         spc->GetRecord(b)->SetValue(SPC_FIELD_SORT_ORDER, KYRVariant(u"-2"));
       },
       [&] {
         return std::vector<int>{a, b, c, e};
       },
       [&] {
         return std::vector<int>{b, c, e, a};
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    KyrIntArray ids = IdArray(step.list());
    ASSERT_EQ(spc->SortRecords(ids, SPC_SORT_BY_ORDER), 1);
    EXPECT_EQ(Ids(ids), step.want());
  }
}

// A SortOrder that is not a number orders nothing consistently: the list comes out as the stable
// merge sort by the SortOrder rule leaves it, as it always has.
TEST_F(Sorting, ASortOrderThatIsNotANumber) {
  MObjPtr<CSpecification> spc = SpecificationWithStyle();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<int> input;
  for (const KYRVariant& order : {Int(5), KYRVariant(nan), Int(1), KYRVariant(), Int(3), KYRVariant(nan), Int(0)}) {
    RecordSpec spec;
    spec.sortOrder = order;
    input.push_back(Add(*spc, spec));
  }
  const int five = input[0], nan1 = input[1], one = input[2], none = input[3], three = input[4], nan2 = input[5],
            zero = input[6];
  KyrIntArray ids = IdArray(input);
  ASSERT_EQ(spc->SortRecords(ids, SPC_SORT_BY_ORDER), 1);
  // Merged in pairs, then fours, then all: (5 NaN) (1 none) (3 NaN) (0); (1 5 NaN none) (0 3 NaN);
  // 0 before 1, 1 and 3 each before 5 and NaN, NaN never passed, none passed by NaN.
  EXPECT_EQ(Ids(ids), (std::vector<int>{zero, one, three, five, nan1, nan2, none}));
}

// A caller that drops the sorted list asks only for what the sort stores: the list's places as
// SortOrder when no run of two records or more has one. Each case on two equal specifications,
// one sorted and one not; the SortOrders afterwards are worked out by hand and must agree.
TEST_F(Sorting, WhatTheSortStoresWithoutTheSort) {
  struct Case {
    const char* what;
    std::vector<KYRVariant> orders; // the records' SortOrders (empty: none), ids in this order
    int extraRecords;               // more records in the store, which are not listed
    std::vector<int> listed;        // places in `orders`, -1 for an id without a record
    std::vector<LONG> after;        // SortOrders afterwards, by place in `orders` (-999: none)
  } cases[] = {
      {"none ordered: the places are stored", {{}, {}, {}}, 0, {2, 0, 1}, {2, 3, 1}},
      {"one ordered: nothing is stored", {Int(7), {}, {}}, 0, {0, 1, 2}, {7, -999, -999}},
      {"a single record gets place 1", {Int(7)}, 0, {0}, {1}},
      {"ordered records alone between ids without one compare with nothing: the places are stored",
       {Int(5), Int(9)},
       0,
       {0, -1, 1},
       {1, 3}},
      {"a short list of a large store (no order index): none ordered", {{}, {}}, 40, {1, 0}, {2, 1}},
      {"a short list of a large store: one ordered", {{}, Int(4)}, 40, {1, 0}, {-999, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<LONG> results[2];
    for (const bool sorted : {true, false}) {
      MObjPtr<CSpecification> spc = SpecificationWithStyle();
      std::vector<int> ids;
      for (const KYRVariant& order : c.orders) {
        RecordSpec spec;
        spec.sortOrder = order;
        ids.push_back(Add(*spc, spec));
      }
      for (int i = 0; i < c.extraRecords; ++i)
        Add(*spc, RecordSpec{});
      std::vector<int> listed;
      for (const int place : c.listed)
        listed.push_back(place < 0 ? 99999 : ids[static_cast<size_t>(place)]);
      KyrIntArray list = IdArray(listed);
      if (sorted) {
        spc->SortRecords(list, SPC_SORT_BY_ORDER);
      } else {
        spc->SortOrdersAsSortWould(list);
        EXPECT_EQ(Ids(list), listed) << "the list is left as it is";
      }
      results[sorted ? 0 : 1] = SortOrders(*spc, ids);
    }
    EXPECT_EQ(results[0], c.after) << "sorted";
    EXPECT_EQ(results[1], c.after) << "not sorted";
  }
}

TEST_F(Sorting, StoringTheOrderGivesEqualRecordsOfGroupTypeBOnePlace) {
  MObjPtr<CSpecification> spc = SpecificationWithStyle(SPC_DOC_GROUP_B);
  RecordSpec plate;
  plate.name = u"Plate";
  plate.position = Int(2);
  const int p1 = Add(*spc, plate);
  RecordSpec blank;
  const int empty = Add(*spc, blank);
  const int p2 = Add(*spc, plate);
  RecordSpec other = plate;
  other.name = u"Rib";
  const int rib = Add(*spc, other);
  KyrIntArray ids = IdArray({p1, empty, 999, p2, rib});
  EXPECT_EQ(spc->SortRecords(ids, SPC_SORT_STORE_ORDER), 1);
  EXPECT_EQ(SortOrders(*spc, {p1, empty, p2, rib}), (std::vector<LONG>{1, 2, 1, 5}));
}

TEST_F(Sorting, SectionsSortByMarkOrAsStandardItems) {
  MObjPtr<CSpecification> spc = SpecificationWithStyle();
  auto add = [&](int partition, const char16_t* mark, const char16_t* name) {
    RecordSpec spec;
    spec.partition = partition;
    spec.mark = mark;
    spec.name = name;
    return Add(*spc, spec);
  };
  const int p2 = add(3, u"KY.002", u"Bolt M8 GOST 7798-70");
  const int p1 = add(3, u"KY.001", u"Washer 8 GOST 11371-78");
  const int s2 = add(4, u"KY.001", u"Washer 8 GOST 11371-78");
  const int s1 = add(4, u"KY.002", u"Bolt M8 GOST 7798-70");
  spc->SortPartition(3, -1, 1);
  spc->SortPartition(4, -1, 1);
  EXPECT_EQ(SortOrders(*spc, {p1, p2}), (std::vector<LONG>{1, 2})) << "by Mark";
  EXPECT_EQ(SortOrders(*spc, {s1, s2}), (std::vector<LONG>{1, 2})) << "by Name as standard items";
}

// Documentation keeps the order it was given in (the fixed records first) on the 3D host and
// whenever the flag word has the drafting-standard bit; otherwise it is sorted by Mark.
TEST_F(Sorting, DocumentationKeepsItsOrderInTheDraftingStandardModeAndOnThe3DHost) {
  struct Case {
    const char* what;
    int type;
    DWORD flags;
    bool kept;
  };
  std::vector<Case> cases{{"3D host", 8192, 0, true}};
  for (const draftingstandard::Word& w : draftingstandard::kWords)
    cases.push_back({"drafting host", 4096, w.flags, w.bit});
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.what << std::hex << ", flags 0x" << k.flags);
    kytyp::SetHostType(k.type);
    kytyp::SetHostFlags(k.flags);
    MObjPtr<CSpecification> spc = SpecificationWithStyle();
    auto add = [&](const char16_t* mark, LONG order, KYRVariant flags) {
      RecordSpec spec;
      spec.partition = 0;
      spec.mark = mark;
      spec.sortOrder = Int(order);
      spec.flags = flags;
      return Add(*spc, spec);
    };
    const int c = add(u"C", 1, KYRVariant());
    const int fixedB = add(u"B", 2, Int(SPC_RECORD_FIXED_ORDER | 0x2));
    const int a = add(u"A", 3, KYRVariant());
    const int fixedZ = add(u"Z", 4, Int(SPC_RECORD_FIXED_ORDER));
    spc->SortPartition(0, -1, 1);
    const std::vector<LONG> orders = SortOrders(*spc, {fixedB, fixedZ, c, a});
    if (k.kept) {
      EXPECT_EQ(orders, (std::vector<LONG>{0, 1, 2, 3}));
    } else {
      // By Mark: A, B, C, Z.
      const std::vector<LONG> byMark = SortOrders(*spc, {a, fixedB, c, fixedZ});
      EXPECT_TRUE(std::is_sorted(byMark.begin(), byMark.end()) &&
                  std::adjacent_find(byMark.begin(), byMark.end()) == byMark.end())
          << testing::PrintToString(byMark);
    }
    kytyp::ResetHost();
    kytyp::SetHostType(4096);
  }
}

TEST_F(Sorting, GroupTypeBGathersEqualPositionsInItsFirstPartitions) {
  for (const int partition : {3, 5}) {
    SCOPED_TRACE(partition);
    MObjPtr<CSpecification> spc = SpecificationWithStyle(SPC_DOC_GROUP_B);
    auto add = [&](const char16_t* mark, LONG position) {
      RecordSpec spec;
      spec.partition = partition;
      spec.mark = mark;
      spec.position = Int(position);
      return Add(*spc, spec);
    };
    const int a = add(u"A", 7), b = add(u"B", 3), c = add(u"C", 7);
    spc->SortPartition(partition, -1, 1);
    const std::vector<LONG> want = partition == 3 ? std::vector<LONG>{1, 3, 2} : std::vector<LONG>{1, 2, 3};
    EXPECT_EQ(SortOrders(*spc, {a, b, c}), want);
  }
}

TEST_F(Sorting, SortAllSortsTheSectionsOfTheDocumentType) {
  MObjPtr<CSpecification> spc = SpecificationWithStyle(SPC_DOC_WIRING);
  auto add = [&](const char16_t* mark, LONG additional) {
    RecordSpec spec;
    spec.mark = mark;
    spec.sortOrder = Int(50);
    const int id = Add(*spc, spec);
    spc->GetRecord(id)->SetValue(SPC_FIELD_ADDITIONAL_PARTITION, Int(additional));
    return id;
  };
  const int b0 = add(u"B", 0), a0 = add(u"A", 0), b1 = add(u"B", 1), a1 = add(u"A", 1), other = add(u"A", 2);
  spc->SortAll();
  EXPECT_EQ(SortOrders(*spc, {a0, b0, a1, b1, other}), (std::vector<LONG>{1, 2, 1, 2, 50}));
}

// ---- A generated specification ----

class GeneratedSorting : public RecordTest {
protected:
  static constexpr int kRecords = 3000;

  void SetUp() override {
    RecordTest::SetUp();
    m_spc = SpecificationWithStyle();
    Generate(*m_spc, kRecords);
    m_ids.resize(kRecords);
    std::iota(m_ids.begin(), m_ids.end(), 1);
    // A fixed shuffle, so that no key is sorted to begin with.
    for (size_t i = m_ids.size() - 1; i > 0; --i)
      std::swap(m_ids[i], m_ids[(i * 7919) % (i + 1)]);
  }

  // The result holds the same ids; each adjacent pair is in order (before(a, b) >= 0 means a may
  // stand before b), and pairs that tie keep their order of the input.
  template <class ORDER>
  void ExpectSortedStably(const std::vector<int>& input, const std::vector<int>& result, ORDER order) {
    std::vector<int> a = input, b = result;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    ASSERT_EQ(a, b) << "the same ids";
    std::map<int, size_t> place;
    for (size_t i = 0; i < input.size(); ++i)
      place[input[i]] = i;
    int ties = 0;
    for (size_t i = 0; i + 1 < result.size(); ++i) {
      const int cmp = order(result[i], result[i + 1]);
      ASSERT_LE(cmp, 0) << "at " << i;
      if (cmp == 0) {
        ++ties;
        ASSERT_LT(place[result[i]], place[result[i + 1]]) << "a tie at " << i << " changed its order";
      }
    }
    EXPECT_GT(ties, 0) << "the data has ties to show stability on";
  }

  IRecord* R(int id) { return m_spc->GetRecord(id); }

  MObjPtr<CSpecification> m_spc;
  std::vector<int> m_ids;
};

TEST_F(GeneratedSorting, BySortOrder) {
  KyrIntArray ids = IdArray(m_ids);
  ASSERT_EQ(m_spc->SortRecords(ids, SPC_SORT_BY_ORDER), 1);
  ExpectSortedStably(m_ids, Ids(ids), [&](int a, int b) {
    KYRVariant va, vb;
    const bool ha = R(a)->GetValue(SPC_FIELD_SORT_ORDER, va);
    const bool hb = R(b)->GetValue(SPC_FIELD_SORT_ORDER, vb);
    if (ha != hb)
      return ha ? -1 : 1;
    return ha ? (va.GetInt() < vb.GetInt() ? -1 : va.GetInt() > vb.GetInt() ? 1 : 0) : 0;
  });
}

TEST_F(GeneratedSorting, ByMark) {
  KyrIntArray ids = IdArray(m_ids);
  m_spc->SortByDesignation(ids, 0);
  ExpectSortedStably(m_ids, Ids(ids), [&](int a, int b) { return CompareMarks(R(a), R(b)); });
}

TEST_F(GeneratedSorting, AsStandardItems) {
  KyrIntArray ids = IdArray(m_ids);
  m_spc->SortByDesignation(ids, 1);
  ExpectSortedStably(m_ids, Ids(ids), [&](int a, int b) { return CompareStandardItems(R(a), R(b)); });
}

TEST_F(GeneratedSorting, GatheringEqualPositions) {
  // The result of moving each later member of a group to just behind the group's last member.
  std::vector<int> want = m_ids;
  auto position = [&](int id) {
    const KYRVariant value = Value(*m_spc, id, SPC_FIELD_POSITION);
    return value.GetType() == KYRVT_INT ? value.GetInt() : 0;
  };
  std::vector<bool> handled(static_cast<size_t>(kRecords) + 1, false);
  for (size_t i = 0; i < want.size(); ++i) {
    if (handled[static_cast<size_t>(want[i])])
      continue;
    handled[static_cast<size_t>(want[i])] = true;
    const LONG p = position(want[i]);
    if (p <= 0)
      continue;
    size_t last = i;
    for (size_t j = i + 1; j < want.size(); ++j) {
      if (handled[static_cast<size_t>(want[j])] || position(want[j]) != p)
        continue;
      handled[static_cast<size_t>(want[j])] = true;
      if (j > last + 1) {
        const int id = want[j];
        want.erase(want.begin() + static_cast<std::ptrdiff_t>(j));
        want.insert(want.begin() + static_cast<std::ptrdiff_t>(last + 1), id);
      }
      last = last + 1;
    }
  }
  KyrIntArray ids = IdArray(m_ids);
  m_spc->GatherEqualPositions(ids);
  EXPECT_EQ(Ids(ids), want);
}

TEST_F(GeneratedSorting, TheSameOrdersAsTheAdjacentPairSortOnAPart) {
  const std::vector<int> part(m_ids.begin(), m_ids.begin() + 400);
  struct Key {
    const char* what;
    std::function<void(KyrIntArray&)> sort;
    std::function<bool(int, int)> swap;
  } keys[] = {
      {"SortOrder", [&](KyrIntArray& ids) { m_spc->SortRecords(ids, SPC_SORT_BY_ORDER); },
       [&](int a, int b) { return SortOrderSwap(*m_spc, a, b); }},
      {"Mark", [&](KyrIntArray& ids) { m_spc->SortByDesignation(ids, 0); },
       [&](int a, int b) { return CompareMarks(R(a), R(b)) > 0; }},
      {"standard items", [&](KyrIntArray& ids) { m_spc->SortByDesignation(ids, 1); },
       [&](int a, int b) { return CompareStandardItems(R(a), R(b)) > 0; }},
  };
  for (const Key& key : keys) {
    SCOPED_TRACE(key.what);
    std::vector<int> input = part;
    input.insert(input.begin() + 200, 99999); // an id without a record
    std::vector<int> want = input;
    BubbleSort(want, key.swap);
    KyrIntArray ids = IdArray(input);
    key.sort(ids);
    EXPECT_EQ(Ids(ids), want);
  }
}

} // namespace
