// Record administration: records as a set, the lists, totals, the export entry points and
// numbering.

#include "AdminTestSupport.h"

#include "Export/SpecificationExport.h"

#include "SpecificationTestSupport.h"

#include "Specification/SpcEqualRecords.h"
#include "Specification/SpcStyleBlocks.h"

#include <KYRVariant.h>
#include <KyPdmHost.h>

#include <algorithm>
#include <map>
#include <random>
#include <utility>

namespace {

using namespace admintest;

using RecordAdmin = RecordTest;

TEST_F(RecordAdmin, SlotsFollowTheInterfaceTable) {
  const std::ptrdiff_t base = VirtualSlot(&IMObject::release) - 2; // slot n at base + n
  EXPECT_EQ(VirtualSlot(&ISpcBase::GetNextNamedData), base + 80);
  EXPECT_EQ(VirtualSlot(&ISpcBase::AddRecordObject), base + 81);
  EXPECT_EQ(VirtualSlot(&ISpcBase::RemoveAllRecords), base + 84);
  EXPECT_EQ(VirtualSlot(&ISpcBase::GetRecord), base + 85);
  EXPECT_EQ(VirtualSlot(&ISpcBase::CanExport), base + 89);
  EXPECT_EQ(VirtualSlot(&ISpcBase::GetTotalMass), base + 93);
  EXPECT_EQ(VirtualSlot(&ISpcBase::DoNumbering), base + 94);
  EXPECT_EQ(VirtualSlot(&ISpcBase::SortRecords), base + 97);
}

// ---- Records as a set ----

TEST_F(RecordAdmin, AddRecordObject) {
  MObjPtr<CSpecification> spc = SpecificationWithStyle();
  spc->AddRecord(5);
  IRecord* held = spc->GetRecord(5);

  // A record whose id is taken gets a fresh one; the other stays.
  MObjPtr<IRecord> taken;
  taken.Attach(CreateSpcRecord());
  taken->SetId(5);
  const int id = spc->AddRecordObject(taken);
  EXPECT_NE(id, 5);
  EXPECT_EQ(taken->GetId(), id);
  EXPECT_EQ(spc->GetRecord(id), taken.GetInterfacePtr());
  EXPECT_EQ(spc->GetRecord(5), held);
  const KYRVariant order = Value(*spc, id, SPC_FIELD_SORT_ORDER);
  EXPECT_EQ(order.GetType(), KYRVT_INT);
  EXPECT_EQ(order.GetInt(), 5) << "SortOrder from the id it came with";

  // A new record takes the next id and that id as its SortOrder; one with a SortOrder keeps it.
  MObjPtr<IRecord> fresh;
  fresh.Attach(CreateSpcRecord());
  const int freshId = spc->AddRecordObject(fresh);
  EXPECT_GT(freshId, id);
  EXPECT_EQ(Value(*spc, freshId, SPC_FIELD_SORT_ORDER).GetInt(), freshId);
  MObjPtr<IRecord> ordered;
  ordered.Attach(CreateSpcRecord());
  ordered->SetId(40);
  ordered->SetValue(SPC_FIELD_SORT_ORDER, Int(3));
  EXPECT_EQ(spc->AddRecordObject(ordered), 40);
  EXPECT_EQ(Value(*spc, 40, SPC_FIELD_SORT_ORDER).GetInt(), 3);

  // The store holds its own reference.
  IRecord* raw = ordered;
  ordered.Release();
  EXPECT_EQ(spc->GetRecord(40), raw);
  EXPECT_TRUE(spc->DeleteRecord(40));
  EXPECT_FALSE(spc->DeleteRecord(40));
  EXPECT_EQ(spc->GetRecord(40), nullptr);

  SetLastError(0);
  EXPECT_EQ(spc->AddRecordObject(nullptr), -1);
  EXPECT_EQ(GetLastError(), SPC_ERROR_NO_RECORD);
  EXPECT_EQ(spc->GetRecord(-1), nullptr);
}

TEST_F(RecordAdmin, CopyRecordValues) {
  MObjPtr<CSpecification> spc = SpecificationWithStyle();
  MObjPtr<ISpecificationStyle> style = StyleOf(spc);
  const int material = style->AddField(style->GetFieldCount(), 1001, u"Coating", KYRVT_STRING, 0);
  style->AddField(style->GetFieldCount(), 1002, u"Only here", KYRVT_STRING, 0);
  const int id = spc->AddRecord(-1);
  IRecord* source = spc->GetRecord(id);
  source->SetValue(SPC_FIELD_NAME, KYRVariant(u"Bolt"));
  source->SetValue(material, KYRVariant(u"zinc"));
  source->SetValue(1002, KYRVariant(u"dropped"));

  MObjPtr<ISpecificationStyle> other = MakeStyle(SPC_DOC_SIMPLE);
  other->AddField(other->GetFieldCount(), 1005, u"Coating", KYRVT_STRING, 0);
  MObjPtr<IRecord> target;
  target.Attach(CreateSpcRecord());
  ASSERT_EQ(spc->CopyRecordValues(target, id, other), 1);
  KYRVariant value;
  EXPECT_EQ(target->GetValue(1005, value), 1) << "a user field goes by its key name";
  EXPECT_EQ(S(value.ToString()), u"zinc");
  EXPECT_EQ(target->GetValue(1001, value), 0);
  EXPECT_EQ(target->GetValue(1002, value), 0) << "the other style has no such field";
  EXPECT_EQ(target->GetValue(SPC_FIELD_NAME, value), 1);

  MObjPtr<IRecord> plain;
  plain.Attach(CreateSpcRecord());
  ASSERT_EQ(spc->CopyRecordValues(plain, id, nullptr), 1);
  EXPECT_EQ(plain->GetFieldCount(), 3);
  EXPECT_EQ(spc->CopyRecordValues(plain, 99, nullptr), 0);
  EXPECT_EQ(spc->CopyRecordValues(nullptr, id, nullptr), 0);

  SetLastError(0);
  EXPECT_EQ(CopyRecordFields(spc, plain, nullptr), 0);
  EXPECT_EQ(GetLastError(), SPC_ERROR_NO_RECORD);
  MObjPtr<IRecord> copy;
  copy.Attach(CreateSpcRecord());
  EXPECT_EQ(CopyRecordFields(spc, copy, source), 1);
  EXPECT_EQ(copy->GetFieldCount(), 3);
}

// ---- Lists ----

TEST_F(RecordAdmin, TheListOfAllLeavesOutExcludedRecords) {
  MObjPtr<CSpecification> spc = SpecificationWithStyle();
  RecordSpec spec;
  const int plain = Add(*spc, spec);
  spec.flags = Int(SPC_RECORD_EXCLUDED | 0x2);
  Add(*spc, spec);
  spec.flags = Int(SPC_RECORD_FIXED_ORDER);
  const int fixed = Add(*spc, spec);
  spec.flags = KYRVariant(u"512"); // not an integer
  const int text = Add(*spc, spec);
  KyrIntArray ids;
  ASSERT_EQ(spc->GetRecordIds(ids, SPC_LIST_ALL, 0), 1);
  std::vector<int> got = Ids(ids);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<int>{plain, fixed, text}));
}

TEST_F(RecordAdmin, Filters) {
  // A Simple style knows partitions 0 to 7 and performances 0 to 2.
  MObjPtr<CSpecification> spc = SpecificationWithStyle();
  // In SortOrder as they are made: the sorted lists come in that order.
  LONG order = 0;
  auto Add = [&](CSpecification& s, RecordSpec spec) {
    spec.sortOrder = Int(++order);
    return admintest::Add(s, spec);
  };
  RecordSpec spec;
  spec.partition = 3;
  const int plain = Add(*spc, spec); // performance none (-1)
  spec.performance = Int(0);
  const int zero = Add(*spc, spec);
  spec.performance = Int(1);
  spec.position = Int(4);
  const int first = Add(*spc, spec);
  spec.partition = 150; // unknown to the style
  spec.performance = KYRVariant();
  spec.position = Int(4);
  const int unknown = Add(*spc, spec);
  spec.partition = 2;
  spec.position = Int(7);
  const int assembly = Add(*spc, spec);
  spec.position = Int(0);
  const int unnumbered = Add(*spc, spec);

  struct Case {
    const char* what;
    int kind;
    int key;
    std::vector<int> want;
    bool sorted; // else compared as a set
  } cases[] = {
      {"section, performance -1", SPC_LIST_SECTION, -65536 + 3, {plain, zero}, true},
      {"section, performance 1", SPC_LIST_SECTION, 65536 + 3, {zero, first}, true},
      {"partition in every performance", SPC_LIST_PARTITION, 65536 + 3, {plain, zero, first}, true},
      {"no valid partition", SPC_LIST_SECTION, -1, {first, unknown}, true},
      {"positioned", SPC_LIST_POSITIONED, 0, {first, unknown, assembly}, false},
      {"position 4", SPC_LIST_POSITION, 4, {first, unknown}, true},
      {"position key 0", SPC_LIST_POSITION, 0, {}, true},
      {"equal to a record that does not exist", SPC_LIST_EQUAL, 999, {}, true},
      {"equal to the assembly", SPC_LIST_EQUAL, assembly, {assembly}, true},
      {"equal to the unnumbered", SPC_LIST_EQUAL, unnumbered, {unnumbered}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KyrIntArray ids;
    ids.Add(12345);
    ASSERT_EQ(spc->GetRecordIds(ids, c.kind, c.key), 1);
    std::vector<int> got = Ids(ids);
    std::vector<int> want = c.want;
    if (!c.sorted) {
      std::sort(got.begin(), got.end());
      std::sort(want.begin(), want.end());
    }
    EXPECT_EQ(got, want);
  }
  // One record per position number: the first one wins.
  KyrIntArray source = IdArray({unknown, first, assembly});
  KyrIntArray ids;
  spc->FilterRecords(ids, source, SPC_LIST_POSITIONED, 1);
  EXPECT_EQ(Ids(ids), (std::vector<int>{unknown, assembly}));

  SetLastError(0);
  EXPECT_EQ(spc->FilterRecords(ids, source, 6, 0), 0);
  EXPECT_EQ(ids.GetSize(), 0);
  EXPECT_EQ(GetLastError(), SPC_ERROR_EXPORT_KIND);
  EXPECT_EQ(spc->GetRecordIds(ids, -1, 0), 0);
}

// A walk that lists many sections reads the records once: each list is the one
// ListSectionInOrder gives for its key, sorted by SortOrder, excluded records left out, and no
// SortOrder is stored; the item groups made from the same read are those of GetRecordIds kind 5.
TEST_F(RecordAdmin, OneReadServesEverySectionList) {
  // A Simple style knows partitions 0 to 7 and performances 0 to 2.
  MObjPtr<CSpecification> spc = SpecificationWithStyle();
  RecordSpec spec;
  spec.sortOrder = Int(5);
  const int plain = Add(*spc, spec); // partition 3, no performance
  spec.performance = Int(0);
  spec.sortOrder = Int(4);
  const int zero = Add(*spc, spec);
  spec.performance = Int(1);
  spec.sortOrder = Int(3);
  const int first = Add(*spc, spec);
  spec.performance = KYRVariant();
  spec.sortOrder = Int(1);
  spec.flags = Int(SPC_RECORD_EXCLUDED);
  const int excluded = Add(*spc, spec);
  spec.flags = KYRVariant();
  spec.partition = 2;
  spec.sortOrder = Int(2);
  const int assembly = Add(*spc, spec);
  spec.partition = 150; // unknown to the style
  spec.sortOrder = Int(6);
  const int unknown = Add(*spc, spec);
  spec.partition = 4;
  spec.sortOrder = KYRVariant();
  const int unordered = Add(*spc, spec);
  ASSERT_TRUE(Value(*spc, unordered, SPC_FIELD_SORT_ORDER).IsEmpty());

  struct Case {
    const char* what;
    int key;
    std::vector<int> want;
  } cases[] = {
      {"partition 3, performance -1 (and 0 in a simple document)", -65536 + 3, {zero, plain}},
      {"partition 3, performance 1 (and 0)", 65536 + 3, {first, zero}},
      {"partition 2", -65536 + 2, {assembly}},
      {"no valid partition, or a performance above 0", -1, {first, unknown}},
      {"a partition without records", -65536 + 5, {}},
      {"a lone record without SortOrder", -65536 + 4, {unordered}},
  };
  CSpecification::SectionReading reading(*spc);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KyrIntArray ids;
    ids.Add(12345);
    reading.List(ids, c.key);
    EXPECT_EQ(Ids(ids), c.want);
    KyrIntArray alone;
    spc->ListSectionInOrder(alone, c.key);
    EXPECT_EQ(Ids(alone), c.want);
  }
  EXPECT_TRUE(Value(*spc, unordered, SPC_FIELD_SORT_ORDER).IsEmpty()) << "listing stores no SortOrder";

  KyrIntArray listed;
  reading.ListAll(listed);
  std::vector<int> all = Ids(listed);
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, (std::vector<int>{plain, zero, first, assembly, unknown, unordered}));
  const SpcEqualRecords groups(spc, listed);
  for (const int id : {plain, zero, first, excluded, assembly, unknown, unordered, 999}) {
    SCOPED_TRACE(id);
    KyrIntArray fromRead;
    groups.Equal(id, fromRead);
    KyrIntArray alone;
    spc->GetRecordIds(alone, SPC_LIST_EQUAL, id);
    EXPECT_EQ(Ids(fromRead), Ids(alone));
  }
}

// One record per Position above 0, the first in list order, and every positioned record without
// the key: for numbers of the usual range and for numbers far above the record count (a large
// Position, the highest integer) alike.
TEST_F(RecordAdmin, PositionedRecordsOncePerPositionInListOrder) {
  struct Case {
    const char* what;
    std::vector<LONG> positions; // by record, in list order; 0 and below are no Position
    std::vector<int> once;       // places in the list kept with the key
  };
  const Case cases[] = {
      {"small numbers", {3, 1, 3, 0, 2, 1, -1}, {0, 1, 4}},
      {"far apart", {1000000, 5, 1000000, 2147483647, 5, 2147483647}, {0, 1, 3}},
      {"all equal", {7, 7, 7}, {0}},
      {"none positioned", {0, -3}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MObjPtr<CSpecification> spc = SpecificationWithStyle();
    KyrIntArray source;
    std::vector<int> positioned;
    for (size_t i = 0; i < c.positions.size(); ++i) {
      RecordSpec spec;
      spec.position = Int(c.positions[i]);
      const int id = admintest::Add(*spc, spec);
      source.Add(id);
      if (c.positions[i] > 0)
        positioned.push_back(id);
    }
    std::vector<int> once;
    for (const int place : c.once)
      once.push_back(source[place]);
    KyrIntArray ids;
    spc->FilterRecords(ids, source, SPC_LIST_POSITIONED, 1);
    EXPECT_EQ(Ids(ids), once);
    spc->FilterRecords(ids, source, SPC_LIST_POSITIONED, 0);
    EXPECT_EQ(Ids(ids), positioned);
  }
}

TEST_F(RecordAdmin, EqualRecords) {
  MObjPtr<CSpecification> spc = SpecificationWithStyle(SPC_DOC_GROUP_B);
  struct Case {
    const char* what;
    RecordSpec other;
    bool equal;
  };
  RecordSpec model;
  model.mark = u"KY.001";
  model.name = u"Plate";
  model.position = Int(0);
  model.performance = Int(1);
  const int modelId = Add(*spc, model);
  RecordSpec samePerformance = model;
  RecordSpec otherPerformance = model;
  otherPerformance.performance = Int(2);
  RecordSpec noPerformance = model;
  noPerformance.performance = KYRVariant();
  RecordSpec doublePosition = model;
  doublePosition.position = KYRVariant(0.0);
  RecordSpec otherName = model;
  otherName.name = u"Plate 2";
  Case cases[] = {
      {"same", samePerformance, true},         {"another performance of an unnumbered record", otherPerformance, false},
      {"no performance", noPerformance, true}, {"a Position of another type, the same number", doublePosition, true},
      {"another name", otherName, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int id = Add(*spc, c.other);
    KyrIntArray ids;
    spc->GetRecordIds(ids, SPC_LIST_EQUAL, modelId);
    const std::vector<int> got = Ids(ids);
    EXPECT_EQ(std::find(got.begin(), got.end(), id) != got.end(), c.equal);
    EXPECT_NE(std::find(got.begin(), got.end(), modelId), got.end());
    spc->DeleteRecord(id);
  }
  // Without a Position, as at Position 0, the performance tells records apart.
  RecordSpec unpositioned = model;
  unpositioned.position = KYRVariant();
  const int a = Add(*spc, unpositioned);
  unpositioned.performance = Int(2);
  const int b = Add(*spc, unpositioned);
  unpositioned.performance = KYRVariant();
  const int c = Add(*spc, unpositioned);
  KyrIntArray ids;
  spc->GetRecordIds(ids, SPC_LIST_EQUAL, a);
  std::vector<int> got = Ids(ids);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<int>{modelId, a, c}));
  (void)b;
}

TEST_F(RecordAdmin, RemoveDuplicates) {
  MObjPtr<CSpecification> spc = SpecificationWithStyle(SPC_DOC_GROUP_B);
  RecordSpec bolt;
  bolt.position = Int(3);
  bolt.name = u"Bolt";
  bolt.mark = u"M12";
  const int first = Add(*spc, bolt);
  const int twin = Add(*spc, bolt);
  RecordSpec nut = bolt;
  nut.name = u"Nut";
  const int other = Add(*spc, nut);
  RecordSpec performance = bolt;
  performance.position = KYRVariant();
  performance.performance = Int(1);
  const int variant = Add(*spc, performance);
  RecordSpec blank; // no name, no mark, Position 0: never a model
  blank.position = Int(0);
  const int blank1 = Add(*spc, blank);
  const int blank2 = Add(*spc, blank);
  RecordSpec unnumbered = bolt;
  unnumbered.position = Int(0);
  const int u1 = Add(*spc, unnumbered);
  const int u2 = Add(*spc, unnumbered);
  // Twins go; records of a performance without a position and unnumbered twins stay; so do
  // records without name and mark, and ids without a record.
  KyrIntArray ids = IdArray({first, other, twin, u1, u2, blank1, blank2, variant, 999});
  spc->RemoveDuplicates(ids);
  EXPECT_EQ(Ids(ids), (std::vector<int>{first, other, u1, u2, blank1, blank2, variant, 999}));
  // A record without a Position waits for a number as one at Position 0 does: each keeps its row,
  // which the numbering gives a number of its own.
  ids = IdArray({variant, u1, u2});
  spc->RemoveDuplicates(ids);
  EXPECT_EQ(Ids(ids), (std::vector<int>{variant, u1, u2}));
}

// The rule record by record: each record that stays, with a Position of a number other than 0 and
// with a name, a mark or a positive Position, removes the later records of its Position, name and
// mark; a record without a number yet (no Position, or one that reads 0) is a row of its own.
std::vector<int> ReferenceRemoveDuplicates(CSpecification& spc, std::vector<int> ids,
                                           std::vector<std::pair<int, int>>* folded = nullptr) {
  auto text = [&](int id, int field) { return Value(spc, id, field).ToString(); };
  for (size_t i = 0; i < ids.size(); ++i) {
    const LONG position = Value(spc, ids[i], SPC_FIELD_POSITION).GetInt();
    const KyrStringW name = text(ids[i], SPC_FIELD_NAME);
    const KyrStringW mark = text(ids[i], SPC_FIELD_MARK);
    if (position == 0 || (name.IsEmpty() && mark.IsEmpty() && position < 0))
      continue;
    for (size_t j = i + 1; j < ids.size();) {
      if (Value(spc, ids[j], SPC_FIELD_POSITION).GetInt() == position &&
          lstrcmpW(text(ids[j], SPC_FIELD_NAME), name) == 0 && lstrcmpW(text(ids[j], SPC_FIELD_MARK), mark) == 0) {
        // Every record before the model stays, so its place here is its place in the list kept.
        if (folded)
          folded->emplace_back(static_cast<int>(i), ids[j]);
        ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(j));
        continue;
      }
      ++j;
    }
  }
  return ids;
}

// Random lists of records whose Positions, names, marks and performances meet in every way the
// rule tells apart: texts that collate equal without being the same (an ignored control
// character), a text that collates as the empty one, Positions of every type.
TEST_F(RecordAdmin, RemoveDuplicatesOfRandomLists) {
  const std::vector<KYRVariant> positions = {KYRVariant(),    Int(0),          Int(3),          Int(-2),
                                             KYRVariant(3.0), KYRVariant(0.0), KYRVariant(u"3")};
  const std::vector<KYRVariant> performances = {KYRVariant(), Int(0), Int(1), Int(-1), KYRVariant(1.0)};
  const std::vector<const char16_t*> texts = {u"", u"", u"Bolt", u"bolt", u"Bolt\x01", u"\x01", u"Nut"};
  ASSERT_EQ(lstrcmpW(u"Bolt\x01", u"Bolt"), 0);
  ASSERT_EQ(lstrcmpW(u"\x01", u""), 0);
  std::mt19937 random(2025);
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  for (int round = 0; round < 60; ++round) {
    MObjPtr<CSpecification> spc = SpecificationWithStyle(SPC_DOC_GROUP_B);
    std::vector<int> ids;
    const int count = 1 + round * 2;
    for (int i = 0; i < count; ++i) {
      if (pick(12) == 0) {
        ids.push_back(9000 + i); // an id without a record
        continue;
      }
      RecordSpec spec;
      spec.position = positions[pick(positions.size())];
      spec.performance = performances[pick(performances.size())];
      spec.name = texts[pick(texts.size())];
      spec.mark = texts[pick(texts.size())];
      ids.push_back(Add(*spc, spec));
    }
    std::vector<std::pair<int, int>> wantFolded;
    const std::vector<int> want = ReferenceRemoveDuplicates(*spc, ids, &wantFolded);
    KyrIntArray list = IdArray(ids);
    spc->RemoveDuplicates(list);
    EXPECT_EQ(Ids(list), want) << "round " << round;
    // Each record removed folds into the first record kept that removes it.
    list = IdArray(ids);
    std::vector<std::pair<int, int>> folded;
    spc->RemoveDuplicatesFolding(list, folded);
    EXPECT_EQ(Ids(list), want) << "round " << round;
    std::sort(folded.begin(), folded.end());
    std::sort(wantFolded.begin(), wantFolded.end());
    EXPECT_EQ(folded, wantFolded) << "round " << round;
    // The records a kept one removes, asked of a whole list at once, are those the pair check names.
    for (const int kept : want) {
      std::vector<int> pairs;
      for (const int other : ids)
        if (other != kept && spc->RemovedAsDuplicateOf(kept, other))
          pairs.push_back(other);
      EXPECT_EQ(spc->RemovedAsDuplicatesOf(kept, IdArray(ids)), pairs) << "round " << round << ", record " << kept;
    }
  }
}

// ---- Totals and exports ----

TEST_F(RecordAdmin, TotalMassOfTwoRecords) {
  MObjPtr<CSpecification> spc = SpecificationWithStyle();
  IRecord* a = spc->GetRecord(spc->AddRecord(-1));
  a->SetValue(SPC_FIELD_MASS, KYRVariant(2.5));
  IRecord* b = spc->GetRecord(spc->AddRecord(-1));
  b->SetValue(SPC_FIELD_MASS, KYRVariant(1.25));
  b->SetValue(SPC_FIELD_COUNT, Int(4));
  EXPECT_DOUBLE_EQ(spc->GetTotalMass(), 7.5) << "an empty Count counts as 1";
}

TEST_F(RecordAdmin, TotalMass) {
  struct Case {
    const char* what;
    int digits; // -2: no style
    double want;
  } cases[] = {
      {"no rounding", -1, 7.5 + 0.004},
      {"no style", -2, 7.5 + 0.004},
      {"to 0 digits", 0, 8.0},
      {"to 2 digits", 2, 7.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MObjPtr<CSpecification> spc = c.digits == -2 ? NewSpecification() : SpecificationWithStyle();
    if (c.digits != -2) {
      MObjPtr<ISpecificationStyle> style = StyleOf(spc);
      SpcExportSettings settings;
      settings.nMassDigits = c.digits;
      style->SetExportBlock(SPC_EXPORT_BLOCK_SETTINGS, &settings, sizeof(settings));
    }
    auto add = [&](KYRVariant mass, KYRVariant count, KYRVariant flags = KYRVariant()) {
      RecordSpec spec;
      spec.flags = flags;
      IRecord* record = spc->GetRecord(Add(*spc, spec));
      record->SetValue(SPC_FIELD_MASS, mass);
      record->SetValue(SPC_FIELD_COUNT, count);
    };
    add(KYRVariant(2.5), KYRVariant());
    add(KYRVariant(1.25), Int(4));
    add(KYRVariant(0.001), KYRVariant(4.0));
    add(KYRVariant(), Int(3));
    add(KYRVariant(100.0), Int(1), Int(SPC_RECORD_EXCLUDED));
    EXPECT_NEAR(spc->GetTotalMass(), c.want, 1e-12);
  }
  EXPECT_DOUBLE_EQ(NewSpecification()->GetTotalMass(), 0.0);
}

TEST_F(RecordAdmin, ExportKindsRunTheirRoutines) {
  MObjPtr<CSpecification> spc = SpecificationWithStyle();
  // The drawing table and the workbook have routines. The drawing-table exporter is made and kept
  // by the specification; this style names no table template, so its export ends without success.
  // Kinds 4, 6 and the others have none.
  for (const int kind : {0, 4, 6, -1}) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(spc->CanExport(kind), kind == 0);
    SetLastError(0);
    EXPECT_EQ(spc->Export(kind), 0);
    EXPECT_EQ(GetLastError(), kind == 0 ? 0u : SPC_ERROR_EXPORT_KIND);
  }
  IMObject* kept = spc->GetTableExporter();
  EXPECT_NE(dynamic_cast<KYRTableSpcExport*>(kept), nullptr);
  if (kept)
    kept->release();
  // The workbook exporter is made, but no spreadsheet application is registered here: the
  // export fails in its Begin, not for want of an exporter.
  EXPECT_TRUE(spc->CanExport(1));
  SetLastError(0);
  EXPECT_EQ(spc->Export(1), 0);
  EXPECT_NE(GetLastError(), SPC_ERROR_EXPORT_KIND);
  // The DBF file is offered, the PDM product is not but its export runs (into the host's PDM
  // store), and the document tree is offered while its class can be made (the exports themselves
  // are tested with them).
  EXPECT_TRUE(spc->CanExport(SPC_EXPORT_DBF));
  EXPECT_FALSE(spc->CanExport(SPC_EXPORT_PDM));
  EXPECT_EQ(spc->Export(SPC_EXPORT_PDM), 1);
  EXPECT_TRUE(spc->CanExport(SPC_EXPORT_PROJECT_TREE));
  kytyp::SetPdmClassKnown(kytyp::PdmClass::DocTree, false);
  EXPECT_FALSE(spc->CanExport(SPC_EXPORT_PROJECT_TREE));
}

TEST_F(RecordAdmin, TheTableExporterIsHeldWithOneReference) {
  MObjPtr<CSpecification> spc = NewSpecification();
  EXPECT_EQ(spc->GetTableExporter(), nullptr);
  IMObject* exporter = CreateSpcRecord(); // any object of the kind
  EXPECT_EQ(spc->SetTableExporter(exporter), 1);
  EXPECT_EQ(spc->SetTableExporter(exporter), 1) << "the same again";
  IMObject* got = spc->GetTableExporter();
  EXPECT_EQ(got, exporter);
  EXPECT_EQ(got->release(), 2);
  EXPECT_EQ(exporter->release(), 1) << "the specification's reference";
  exporter->addRef();
  spc->SetTableExporter(nullptr);
  EXPECT_EQ(exporter->release(), 0);
}

// ---- Numbering ----

class Numbering : public RecordTest {
protected:
  struct PartitionSpec {
    int id;
    int records; // unnumbered records of the partition, in SortOrder
    PartitionNumbering settings;
  };

  // The Positions that the records of each partition receive, partition by partition.
  std::vector<std::vector<std::string>> Run(int start, const std::vector<PartitionSpec>& partitions) {
    m_spc = SpecificationWithStyle();
    MObjPtr<ISpecificationStyle> style = StyleOf(m_spc);
    style->SetNumberingStart(start);
    std::vector<std::vector<int>> ids;
    LONG order = 0;
    for (const PartitionSpec& p : partitions) {
      style->SetPartitionNumbering(p.id, &p.settings);
      ids.emplace_back();
      for (int i = 0; i < p.records; ++i) {
        RecordSpec spec;
        spec.partition = p.id;
        spec.sortOrder = Int(100 - order++); // stored in reverse: the SortOrder decides
        ids.back().insert(ids.back().begin(), Add(*m_spc, spec));
      }
    }
    EXPECT_TRUE(m_spc->DoNumbering());
    std::vector<std::vector<std::string>> positions;
    for (const std::vector<int>& partition : ids) {
      positions.emplace_back();
      for (const int id : partition)
        positions.back().push_back(PositionText(*m_spc, id));
    }
    return positions;
  }

  static PartitionNumbering Settings(int n, int s, int a) {
    PartitionNumbering settings;
    settings.nContinuousCount = n;
    settings.nIncrease = s;
    settings.nIncreaseAfter = a;
    return settings;
  }

  MObjPtr<CSpecification> m_spc;
};

TEST_F(Numbering, Cases) {
  using Positions = std::vector<std::vector<std::string>>;
  struct Case {
    const char* what;
    int start;
    std::vector<PartitionSpec> partitions;
    Positions want;
  } cases[] = {
      {"N=1, S=1, A=2", 1, {{2, 2, Settings(1, 1, 2)}, {3, 3, Settings(1, 1, 2)}}, {{"1", "2"}, {"4", "5", "6"}}},
      {"A=1", 1, {{2, 2, Settings(1, 1, 1)}, {3, 3, Settings(1, 1, 1)}}, {{"1", "2"}, {"3", "4", "5"}}},
      {"N=2, S=3", 1, {{3, 5, Settings(2, 3, 1)}}, {{"1", "2", "5", "6", "9"}}},
      {"start 10", 10, {{2, 1, Settings(1, 1, 5)}, {4, 2, Settings(3, 10, 1)}}, {{"10"}, {"15", "16"}}},
      {"a partition without leaders is left alone",
       1,
       {{0, 2, Settings(1, 1, 1)}, {3, 1, Settings(1, 1, 1)}},
       {{"none", "none"}, {"1"}}},
      {"an empty partition adds nothing",
       1,
       {{2, 1, Settings(1, 1, 3)}, {3, 0, Settings(1, 1, 7)}, {4, 1, Settings(1, 1, 1)}},
       {{"1"}, {}, {"4"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Run(c.start, c.partitions), c.want);
  }
}

TEST_F(Numbering, SharedNumbersStaySharedAndNegativeOnesStay) {
  m_spc = SpecificationWithStyle();
  MObjPtr<ISpecificationStyle> style = StyleOf(m_spc);
  style->SetNumberingStart(1);
  auto add = [&](int partition, KYRVariant position, LONG order) {
    RecordSpec spec;
    spec.partition = partition;
    spec.position = position;
    spec.sortOrder = Int(order);
    return Add(*m_spc, spec);
  };
  const int a = add(3, Int(5), 1);
  const int b = add(3, KYRVariant(), 2);
  const int c = add(4, Int(5), 3); // shares 5 with a, in another partition
  const int d = add(3, Int(-3), 4);
  const int e = add(3, Int(0), 5);
  const int f = add(3, Int(-15), 6); // a mark left by an earlier run that stopped
  const int g = add(4, Int(-15), 7);
  const int h = add(3, Int(2), 8);
  ASSERT_TRUE(m_spc->DoNumbering());
  std::map<int, std::string> got;
  for (const int id : {a, b, c, d, e, f, g, h})
    got[id] = PositionText(*m_spc, id);
  EXPECT_EQ(got, (std::map<int, std::string>{
                     {a, "1"}, {b, "2"}, {c, "1"}, {d, "-3"}, {e, "3"}, {f, "4"}, {g, "4"}, {h, "5"}}));
}

// A record no section of the style lists gets no number and keeps its own: a wiring set deleted
// from the style (its Lamp became -14 for good, and the dBASE file wrote it without a Position), a
// partition without leaders; in each document type that reaches it.
TEST_F(Numbering, ARecordNoSectionListsKeepsTheNumberItHad) {
  struct Case {
    const char* what;
    int type;
    int partition;
    int set; // additional partition (wiring documents)
  } cases[] = {
      {"wiring, a set the style lacks", SPC_DOC_WIRING, 3, 5},
      {"simple, a partition without leaders", SPC_DOC_SIMPLE, 0, 0},
      {"group B, a partition without leaders", SPC_DOC_GROUP_B, 0, 0},
      {"group A, a partition without leaders", SPC_DOC_GROUP_A, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_spc = SpecificationWithStyle(c.type);
    MObjPtr<ISpecificationStyle> style = StyleOf(m_spc);
    style->SetNumberingStart(1);
    StyleHeaderItem item;
    item.nKey = 1;
    item.strText = u"Panel";
    ASSERT_TRUE(style->SetHeaderItem(&item));
    RecordSpec relay;
    relay.partition = 3;
    relay.position = Int(3);
    relay.name = u"Relay";
    relay.sortOrder = Int(1);
    const int numbered = Add(*m_spc, relay);
    RecordSpec lamp;
    lamp.partition = c.partition;
    lamp.position = Int(4);
    lamp.name = u"Lamp";
    lamp.sortOrder = Int(2);
    const int kept = Add(*m_spc, lamp);
    if (c.set)
      m_spc->GetRecord(kept)->SetValue(SPC_FIELD_ADDITIONAL_PARTITION, Int(c.set));
    ASSERT_TRUE(m_spc->DoNumbering());
    EXPECT_EQ(PositionText(*m_spc, numbered), "1");
    EXPECT_EQ(PositionText(*m_spc, kept), "4");
  }
}

// The numbering lists a section in the order of SortOrder, records without one last, and skips
// excluded records; a list of one record stores its order as SortRecords does (SortOrder 1).
TEST_F(Numbering, OrderOfTheListsAndExcludedRecords) {
  m_spc = SpecificationWithStyle();
  MObjPtr<ISpecificationStyle> style = StyleOf(m_spc);
  style->SetNumberingStart(1);
  auto add = [&](int partition, KYRVariant order, KYRVariant flags) {
    RecordSpec spec;
    spec.partition = partition;
    spec.sortOrder = order;
    spec.flags = flags;
    return Add(*m_spc, spec);
  };
  const int p = add(3, Int(20), KYRVariant());
  const int q = add(3, KYRVariant(), KYRVariant());
  const int r = add(3, Int(10), Int(SPC_RECORD_EXCLUDED));
  const int s = add(3, Int(5), KYRVariant());
  const int lone = add(2, Int(50), KYRVariant());
  ASSERT_TRUE(m_spc->DoNumbering());
  std::map<int, std::string> got;
  for (const int id : {p, q, r, s, lone})
    got[id] = PositionText(*m_spc, id);
  EXPECT_EQ(got, (std::map<int, std::string>{{p, "3"}, {q, "4"}, {r, "none"}, {s, "2"}, {lone, "1"}}));
  EXPECT_EQ(Value(*m_spc, lone, SPC_FIELD_SORT_ORDER).GetInt(), 1);
  EXPECT_EQ(Value(*m_spc, s, SPC_FIELD_SORT_ORDER).GetInt(), 5);
  EXPECT_EQ(Value(*m_spc, p, SPC_FIELD_SORT_ORDER).GetInt(), 20);
}

// Numbering again after the records changed: the numbering sees each record's Flags, SortOrder
// and Position as they are now. A number held as a text is stored as an integer, also where the
// number stays the same.
TEST_F(Numbering, AgainAfterTheRecordsChanged) {
  m_spc = SpecificationWithStyle();
  MObjPtr<ISpecificationStyle> style = StyleOf(m_spc);
  style->SetNumberingStart(1);
  auto add = [&](KYRVariant position, LONG order) {
    RecordSpec spec;
    spec.partition = 3;
    spec.position = position;
    spec.sortOrder = Int(order);
    return Add(*m_spc, spec);
  };
  const int p = add(KYRVariant(u"1"), 1);
  const int q = add(KYRVariant(), 2);
  const int r = add(Int(7), 3);
  auto positions = [&] {
    return std::vector<std::string>{PositionText(*m_spc, p), PositionText(*m_spc, q), PositionText(*m_spc, r)};
  };

  ASSERT_TRUE(m_spc->DoNumbering());
  EXPECT_EQ(positions(), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(Value(*m_spc, p, SPC_FIELD_POSITION).GetType(), KYRVT_INT);

  // p excluded (it keeps its number), r first by SortOrder.
  m_spc->GetRecord(p)->SetValue(SPC_FIELD_FLAGS, Int(SPC_RECORD_EXCLUDED));
  m_spc->GetRecord(r)->SetValue(SPC_FIELD_SORT_ORDER, Int(0));
  ASSERT_TRUE(m_spc->DoNumbering());
  EXPECT_EQ(positions(), (std::vector<std::string>{"1", "2", "1"}));

  // p listed again: it shares number 1 with r, and the two keep sharing it.
  m_spc->GetRecord(p)->SetValue(SPC_FIELD_FLAGS, KYRVariant());
  ASSERT_TRUE(m_spc->DoNumbering());
  EXPECT_EQ(positions(), (std::vector<std::string>{"1", "2", "1"}));

  // Numbered again without a change: the same numbers, still integers.
  ASSERT_TRUE(m_spc->DoNumbering());
  EXPECT_EQ(positions(), (std::vector<std::string>{"1", "2", "1"}));
  for (const int id : {p, q, r})
    EXPECT_EQ(Value(*m_spc, id, SPC_FIELD_POSITION).GetType(), KYRVT_INT);
}

// Also the numbers that cannot be stored as a Position: past the highest int, or a temporary mark
// below a Position at the lowest int.
TEST_F(Numbering, MissingSettingsChangeNothing) {
  struct Case {
    const char* what;
    bool style;
    int start;
    int count;    // the second partition's continuous-positions count
    int increase; // and its increase
    LONG marked;  // a Position below -9, a mark of an earlier run
  } cases[] = {
      {"no style", false, 1, 1, 1, -20},
      {"no numbering start", true, 0, 1, 1, -20},
      {"a partition with a continuous count of 0, after another was numbered", true, 1, 0, 1, -20},
      {"a start at the highest int", true, 2147483647, 1, 1, -20},
      {"an increase to past the highest int", true, 1, 1, 2147483647, -20},
      {"a Position at the lowest int", true, 1, 1, 1, -2147483647 - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kywin::ClearMessageBoxLog();
    MObjPtr<CSpecification> spc = c.style ? SpecificationWithStyle() : NewSpecification();
    if (c.style) {
      MObjPtr<ISpecificationStyle> style = StyleOf(spc);
      style->SetNumberingStart(c.start);
      const PartitionNumbering zero = Settings(c.count, c.increase, 1);
      style->SetPartitionNumbering(3, &zero);
    }
    RecordSpec spec;
    spec.partition = 2;
    spec.position = Int(7);
    const int numbered = Add(*spc, spec);
    spec.position = KYRVariant();
    const int fresh = Add(*spc, spec);
    spec.partition = 3;
    spec.position = Int(7); // shares 7
    const int shared = Add(*spc, spec);
    spec.position = Int(c.marked);
    const int marked = Add(*spc, spec);
    spec.position = Int(0);
    const int zero = Add(*spc, spec);

    SetLastError(0);
    EXPECT_FALSE(spc->DoNumbering());
    EXPECT_EQ(GetLastError(), SPC_ERROR_NO_NUMBERING);
    const std::vector<kywin::MessageBoxCall> boxes = kywin::MessageBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"Define position numbering settings");
    EXPECT_EQ(boxes[0].type, 0x30u);
    EXPECT_EQ(PositionText(*spc, numbered), "7");
    EXPECT_EQ(PositionText(*spc, fresh), "none");
    EXPECT_EQ(PositionText(*spc, shared), "7");
    EXPECT_EQ(PositionText(*spc, marked), std::to_string(c.marked));
    EXPECT_EQ(PositionText(*spc, zero), "0");
  }
}

// Random specifications of every numbered document type, numbered again and again between random
// edits. The specification keeps what it read of the records from one numbering to the next: each
// numbering must give what a fresh copy of the same records gets, and the numbers and SortOrders
// of the whole run must be those the numbering gave before it kept anything (the digest).
class RandomNumbering : public Numbering {
protected:
  // splitmix64: the same numbers on every platform and library.
  uint64_t Next() {
    uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  LONG Below(LONG n) { return static_cast<LONG>(Next() % static_cast<uint64_t>(n)); }

  // Position, SortOrder, Flags, Partition, Performance or additional partition: a value of the
  // kinds a record may hold there, or none.
  KYRVariant RandomValue(int field, CSpecification& spc) {
    const LONG pick = Below(10);
    switch (field) {
    case SPC_FIELD_POSITION:
      if (pick < 2)
        return KYRVariant();
      if (pick == 2)
        return KYRVariant(u"7");
      if (pick == 3)
        return Int(-11 - Below(6)); // a temporary mark left by a numbering that stopped
      return Int(Below(25) - 3);
    case SPC_FIELD_SORT_ORDER:
      if (pick < 2)
        return KYRVariant();
      if (pick == 2)
        return KYRVariant(static_cast<double>(Below(40)) / 4.0);
      return Int(Below(60) - 5);
    case SPC_FIELD_FLAGS:
      if (pick < 6)
        return KYRVariant();
      return Int(pick == 6 ? SPC_RECORD_EXCLUDED : pick == 7 ? SPC_RECORD_FIXED_ORDER : 0);
    case SPC_FIELD_PARTITION:
      if (pick == 0)
        return Int(77); // no partition of the style
      if (pick == 1)
        return KYRVariant();
      return Int(spc.GetPartitionId(static_cast<int>(Below(spc.GetPartitionCount()))));
    default: // performance, additional partition
      return pick < 3 ? KYRVariant() : Int(Below(4) - 1);
    }
  }

  static constexpr int kFields[] = {SPC_FIELD_POSITION,  SPC_FIELD_SORT_ORDER,  SPC_FIELD_FLAGS,
                                    SPC_FIELD_PARTITION, SPC_FIELD_PERFORMANCE, SPC_FIELD_ADDITIONAL_PARTITION};

  MObjPtr<CSpecification> NewRandomSpecification(int type) {
    MObjPtr<CSpecification> spc = SpecificationWithStyle(type);
    MObjPtr<ISpecificationStyle> style = StyleOf(spc);
    style->SetNumberingStart(1 + Below(3));
    for (int i = 0; i < spc->GetPartitionCount(); ++i) {
      // Now and then a continuous count of 0: the numbering stops halfway and puts back.
      // Drawn one after the other: the order of a call's arguments differs between compilers.
      const int count = Below(40) == 0 ? 0 : 1 + Below(3);
      const int step = 1 + Below(3);
      const int after = Below(4);
      const PartitionNumbering settings = Settings(count, step, after);
      style->SetPartitionNumbering(spc->GetPartitionId(i), &settings);
    }
    return spc;
  }

  void AddRandomRecord(CSpecification& spc) {
    IRecord* record = spc.GetRecord(spc.AddRecord(-1));
    for (const int field : kFields)
      record->SetValue(field, RandomValue(field, spc));
  }

  // The fields of every record, by id: read without a write, so that taking them keeps what the
  // specification holds from its last numbering valid.
  using Snapshot = std::map<int, std::vector<std::pair<int, KYRVariant>>>;
  static Snapshot SnapshotOf(CSpecification& spc) {
    Snapshot out;
    KYRPOSITION at = spc.GetFirstRecordPosition();
    while (at) {
      CRecord* record = nullptr;
      spc.GetNextRecord(at, record);
      std::vector<std::pair<int, KYRVariant>>& fields = out[record->GetId()];
      int field = -1;
      KYRVariant value;
      while (record->NextField(field, value))
        fields.emplace_back(field, value);
    }
    return out;
  }

  // A specification of the same type and style settings with the records of the snapshot.
  MObjPtr<CSpecification> CopyOf(CSpecification& spc, int type, const Snapshot& records) {
    MObjPtr<CSpecification> copy = SpecificationWithStyle(type);
    MObjPtr<ISpecificationStyle> from = StyleOf(&spc);
    MObjPtr<ISpecificationStyle> to = StyleOf(copy);
    to->SetNumberingStart(from->GetNumberingStart());
    for (int i = 0; i < spc.GetPartitionCount(); ++i) {
      PartitionNumbering settings;
      from->GetPartitionNumbering(spc.GetPartitionId(i), &settings);
      to->SetPartitionNumbering(spc.GetPartitionId(i), &settings);
    }
    for (const auto& [id, fields] : records) {
      IRecord* made = copy->GetRecord(copy->AddRecord(id));
      for (const auto& [field, value] : fields)
        made->SetValue(field, value);
    }
    return copy;
  }

  // Position and SortOrder of every record, by id: type and value.
  static std::map<int, std::string> Numbers(CSpecification& spc) {
    std::map<int, std::string> out;
    KYRPOSITION at = spc.GetFirstRecordPosition();
    while (at) {
      CRecord* record = nullptr;
      spc.GetNextRecord(at, record);
      std::string text;
      for (const int field : {SPC_FIELD_POSITION, SPC_FIELD_SORT_ORDER}) {
        KYRVariant value;
        record->GetValue(field, value);
        text += std::to_string(value.GetType()) + ":" + Utf8(S(value.ToString())) + " ";
      }
      out[record->GetId()] = text;
    }
    return out;
  }

  uint64_t m_state = 0;
};

TEST_F(RandomNumbering, EachNumberingAsOnAFreshCopy) {
  uint64_t digest = 14695981039346656037ull;
  auto mix = [&digest](const std::string& text) {
    for (const char c : text)
      digest = (digest ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  };
  for (const int type : {SPC_DOC_SIMPLE, SPC_DOC_GROUP_A, SPC_DOC_GROUP_B, SPC_DOC_WIRING}) {
    for (int seed = 1; seed <= 12; ++seed) {
      SCOPED_TRACE("type " + std::to_string(type) + ", seed " + std::to_string(seed));
      m_state = static_cast<uint64_t>(type * 1000 + seed);
      MObjPtr<CSpecification> spc = NewRandomSpecification(type);
      const int records = 20 + static_cast<int>(Below(seed % 3 == 0 ? 300 : 80));
      for (int i = 0; i < records; ++i)
        AddRandomRecord(*spc);
      // The rounds run on this specification alone (a change to any other record would make it
      // read its records again); the fresh copies are numbered after.
      struct Round {
        Snapshot before;
        bool numbered;
        std::map<int, std::string> after;
      };
      std::vector<Round> rounds;
      for (int round = 0; round < 6; ++round) {
        // Rounds 2 and 4 number again without a change in between.
        if (round % 2 == 1) {
          std::vector<int> ids;
          KYRPOSITION at = spc->GetFirstRecordPosition();
          while (at) {
            int id = -1;
            spc->GetNextRecordId(at, id);
            ids.push_back(id);
          }
          for (int edit = static_cast<int>(Below(6)); edit >= 0 && !ids.empty(); --edit) {
            IRecord* record = spc->GetRecord(ids[static_cast<size_t>(Below(static_cast<LONG>(ids.size())))]);
            if (!record)
              continue; // deleted by an earlier edit
            switch (Below(9)) {
            case 0: AddRandomRecord(*spc); break;
            case 1: spc->DeleteRecord(record->GetId()); break;
            case 2: record->SetValue(SPC_FIELD_NAME, KYRVariant(u"renamed")); break; // numbering reads no Name
            default: {
              const int field = kFields[Below(6)];
              record->SetValue(field, RandomValue(field, *spc));
            }
            }
          }
        }
        Round done;
        done.before = SnapshotOf(*spc);
        done.numbered = spc->DoNumbering();
        done.after = Numbers(*spc);
        rounds.push_back(std::move(done));
      }
      for (size_t round = 0; round < rounds.size(); ++round) {
        MObjPtr<CSpecification> fresh = CopyOf(*spc, type, rounds[round].before);
        EXPECT_EQ(fresh->DoNumbering(), rounds[round].numbered) << "round " << round;
        EXPECT_EQ(Numbers(*fresh), rounds[round].after) << "round " << round;
        mix(rounds[round].numbered ? "numbered\n" : "stopped\n");
        for (const auto& [id, text] : rounds[round].after)
          mix(std::to_string(id) + " " + text + "\n");
      }
    }
  }
  // The numbers this run gives, as worked out record by record before the numbering kept its table,
  // with a record no numbered section lists keeping its own number and, in group type B, a record
  // without a number yet a row of its own but for the records of Position 0 of one Name, Mark and
  // Partition, each of a performance of its own, which take one number.
  EXPECT_EQ(digest, 3213419622697124625ull);
}

} // namespace
