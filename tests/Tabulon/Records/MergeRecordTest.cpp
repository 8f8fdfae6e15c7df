// Merging outside sources into records, the link counts of a record, and the keyed lookup of the
// link lists.

#include "../DraftingStandardWords.h"
#include "Specification/SpcFields.h"

#include "SourceTestSupport.h"

#include <KYRVariant.h>

#include <initializer_list>
#include <utility>
#include <vector>

namespace {

using MergeRecord = RecordTest;

// Stores the source and merges it, as the refresh does.
int StoreAndMerge(CSpecification* spc, SourceLink link) {
  spc->SetSourceLink(link);
  spc->MergeRecord(link);
  return link.nRecordId;
}

int RecordOfSource(CSpecification* spc, const char16_t* key) {
  SourceLink out;
  return spc->GetSourceLink(KYRVariant(key), out) ? out.nRecordId : -99;
}

TEST_F(MergeRecord, EqualStandardItemsShareOneRecordAndAddTheirCounts) {
  MObjPtr<CSpecification> spc = SpecificationWithStyle();
  const int first = StoreAndMerge(spc, MakeSource(u"bolt-1", -1,
                                                  {{SPC_FIELD_NAME, KYRVariant(u"Bolt M8")},
                                                   {SPC_FIELD_PARTITION, Int(4)},
                                                   {SPC_FIELD_COUNT, KYRVariant(2.0)}}));
  const int second = StoreAndMerge(spc, MakeSource(u"bolt-2", -1,
                                                   {{SPC_FIELD_NAME, KYRVariant(u"Bolt M8")},
                                                    {SPC_FIELD_PARTITION, Int(4)},
                                                    {SPC_FIELD_COUNT, KYRVariant(3.0)}}));
  EXPECT_NE(first, -1);
  EXPECT_EQ(first, second);
  EXPECT_EQ(spc->GetRecordCount(), 1);
  EXPECT_EQ(RecordOfSource(spc, u"bolt-1"), first) << "the source is re-pointed and stored";
  EXPECT_EQ(RecordOfSource(spc, u"bolt-2"), first);
  EXPECT_DOUBLE_EQ(Field(spc, first, SPC_FIELD_COUNT).GetDouble(), 5.0);
  EXPECT_EQ(S(Field(spc, first, SPC_FIELD_NAME).ToString()), u"Bolt M8");
  EXPECT_EQ(Field(spc, first, SPC_FIELD_PARTITION).GetInt(), 4);
  EXPECT_EQ(Field(spc, first, SPC_FIELD_SOURCE_PARTITION).GetInt(), 4);
  EXPECT_EQ(Field(spc, first, SPC_FIELD_FLAGS).GetInt() & 0x2, 0x2);
  EXPECT_EQ(spc->GetRecordLinkCount(first), 2);

  // A different mark is another standard item.
  const int other = StoreAndMerge(spc, MakeSource(u"bolt-3", -1,
                                                  {{SPC_FIELD_NAME, KYRVariant(u"Bolt M8")},
                                                   {SPC_FIELD_MARK, KYRVariant(u"GOST 7798")},
                                                   {SPC_FIELD_PARTITION, Int(4)}}));
  EXPECT_NE(other, first);
}

TEST_F(MergeRecord, AStandardItemOnASharedRecordGetsACopy) {
  MObjPtr<CSpecification> spc = SpecificationWithStyle();
  const int shared = spc->AddRecord(-1);
  KYRVariant v(u"Washer");
  spc->SetRecordValue(shared, SPC_FIELD_NAME, v);
  v = Int(7);
  spc->SetRecordValue(shared, SPC_FIELD_POSITION, v);
  spc->SetSourceLink(MakeSource(u"a", shared, {}));
  SourceLink b = MakeSource(u"b", shared, {{SPC_FIELD_NAME, KYRVariant(u"Nut")}, {SPC_FIELD_PARTITION, Int(4)}});
  spc->SetSourceLink(b);
  ASSERT_EQ(spc->CountRecordLinks(shared, false), 2);

  EXPECT_EQ(spc->MergeRecord(b), 1);
  EXPECT_NE(b.nRecordId, shared);
  EXPECT_EQ(RecordOfSource(spc, u"b"), b.nRecordId);
  EXPECT_EQ(RecordOfSource(spc, u"a"), shared) << "the shared record keeps its other source";
  EXPECT_EQ(Field(spc, b.nRecordId, SPC_FIELD_POSITION).GetInt(), 0);
  EXPECT_EQ(S(Field(spc, b.nRecordId, SPC_FIELD_NAME).ToString()), u"Nut");
  EXPECT_EQ(S(Field(spc, shared, SPC_FIELD_NAME).ToString()), u"Washer");
  EXPECT_EQ(Field(spc, shared, SPC_FIELD_POSITION).GetInt(), 7);
}

TEST_F(MergeRecord, SourceFieldsTakenIntoTheRecord) {
  struct Case {
    const char* what;
    int flags;            // field 19 before the merge
    const char16_t* seen; // field 22 before the merge, null for none
    const char16_t* name; // record Name before the merge
    double mass;          // delivered by the source
    const char16_t* wantName;
    double wantMass;
  };
  const Case cases[] = {
      {"a new source name replaces the Name", 0, u"Old", u"Old", 2.5, u"Shaft", 2.5},
      {"an unchanged source name keeps the user's Name", 0, u"Shaft", u"Main shaft", 2.5, u"Main shaft", 2.5},
      {"a Mass kept by the user stays", 0x100, nullptr, u"", 2.5, u"Shaft", 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MObjPtr<CSpecification> spc = SpecificationWithStyle();
    const int id = spc->AddRecord(-1);
    IRecord* record = spc->GetRecord(id);
    record->SetValue(SPC_FIELD_FLAGS, Int(c.flags));
    if (c.seen)
      record->SetValue(SPC_FIELD_SOURCE_NAME, KYRVariant(c.seen));
    record->SetValue(SPC_FIELD_NAME, KYRVariant(c.name));
    record->SetValue(SPC_FIELD_MASS, KYRVariant(1.0));
    record->SetValue(SPC_FIELD_PARTITION, Int(3));
    SourceLink link = MakeSource(u"s", id,
                                 {{SPC_FIELD_NAME, KYRVariant(u"Shaft")},
                                  {SPC_FIELD_PARTITION, Int(2)},
                                  {SPC_FIELD_MASS, KYRVariant(c.mass)},
                                  {SPC_FIELD_FORMAT, Int(4)},
                                  {SPC_FIELD_NOTE, KYRVariant(u"n")}});
    spc->SetSourceLink(link);
    spc->MergeRecord(link);
    EXPECT_EQ(link.nRecordId, id);
    EXPECT_EQ(S(Field(spc, id, SPC_FIELD_NAME).ToString()), c.wantName);
    EXPECT_EQ(S(Field(spc, id, SPC_FIELD_SOURCE_NAME).ToString()), u"Shaft");
    EXPECT_DOUBLE_EQ(Field(spc, id, SPC_FIELD_MASS).GetDouble(), c.wantMass);
    EXPECT_EQ(Field(spc, id, SPC_FIELD_PARTITION).GetInt(), 3) << "a partition already set stays";
    EXPECT_EQ(Field(spc, id, SPC_FIELD_SOURCE_PARTITION).GetInt(), 2);
    EXPECT_TRUE(Field(spc, id, SPC_FIELD_FORMAT).IsEmpty()) << "a Format that is not a text is not taken";
    EXPECT_EQ(S(Field(spc, id, SPC_FIELD_NOTE).ToString()), u"n");
    EXPECT_EQ(Field(spc, id, SPC_FIELD_FLAGS).GetInt(), c.flags | 0x2);
    EXPECT_TRUE(Field(spc, id, SPC_FIELD_COUNT).IsEmpty()) << "no count on either side";
  }
}

// A record's own partition stays when a source names another one, unless the host's flag word
// has the drafting-standard bit: then the source's partition is taken.
TEST_F(MergeRecord, TheSourcesPartitionReplacesTheRecordsOneInTheDraftingStandardMode) {
  for (const draftingstandard::Word& w : draftingstandard::kWords) {
    SCOPED_TRACE(testing::Message() << std::hex << "flags 0x" << w.flags);
    kytyp::SetHostFlags(w.flags);
    MObjPtr<CSpecification> spc = SpecificationWithStyle();
    const int id = spc->AddRecord(-1);
    spc->GetRecord(id)->SetValue(SPC_FIELD_PARTITION, Int(3));
    SourceLink link = MakeSource(u"s", id, {{SPC_FIELD_NAME, KYRVariant(u"Shaft")}, {SPC_FIELD_PARTITION, Int(2)}});
    StoreAndMerge(spc, link);
    EXPECT_EQ(Field(spc, id, SPC_FIELD_PARTITION).GetInt(), w.bit ? 2 : 3);
    EXPECT_EQ(Field(spc, id, SPC_FIELD_SOURCE_PARTITION).GetInt(), 2);
  }
  kytyp::SetHostFlags(0);
}

TEST_F(MergeRecord, ADeliveredPositionMovesToTheRecord) {
  MObjPtr<CSpecification> spc = SpecificationWithStyle();
  const int holder = spc->AddRecord(-1);
  KYRVariant seven = Int(7);
  spc->SetRecordValue(holder, SPC_FIELD_POSITION, seven);
  const int id =
      StoreAndMerge(spc, MakeSource(u"p", -1, {{SPC_FIELD_NAME, KYRVariant(u"Cover")}, {SPC_FIELD_POSITION, Int(7)}}));
  EXPECT_EQ(Field(spc, id, SPC_FIELD_POSITION).GetInt(), 7);
  EXPECT_EQ(Field(spc, holder, SPC_FIELD_POSITION).GetInt(), 0);
}

// A source's values are not stored with the drawing: a source stored before it was merged (the
// part a new leader was placed on, in the native mode, whose update does not read the leaders)
// comes back with its key and record id only. Merged, it made a record of nothing but its flags,
// which the position editor showed as an empty record the user never made. A source without
// values makes no record; one with values makes it as before.
TEST_F(MergeRecord, ASourceWithoutValuesMakesNoRecord) {
  struct Case {
    const char* what;
    int record; // the source's record id
    std::initializer_list<FieldValue> values;
    bool made;
  };
  const Case cases[] = {
      {"read back, never merged", -1, {}, false},
      {"read back, its record deleted since", 9, {}, false},
      {"only empty values", -1, {{SPC_FIELD_NAME, KYRVariant()}}, false},
      {"a Name", -1, {{SPC_FIELD_NAME, KYRVariant(u"Bolt M8")}}, true},
      {"a Name, its record deleted since", 9, {{SPC_FIELD_NAME, KYRVariant(u"Bolt M8")}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MObjPtr<CSpecification> spc = SpecificationWithStyle();
    const int kept = spc->AddRecord(-1);
    SourceLink link = MakeSource(u"part", c.record, c.values);
    spc->SetSourceLink(link);
    EXPECT_EQ(spc->MergeRecord(link), 1);
    EXPECT_EQ(spc->GetRecordCount(), c.made ? 2 : 1);
    EXPECT_NE(spc->GetRecord(kept), nullptr);
    if (c.made)
      EXPECT_EQ(S(Field(spc, c.record == -1 ? RecordOfSource(spc, u"part") : c.record, SPC_FIELD_NAME).ToString()),
                u"Bolt M8");
    else
      EXPECT_EQ(RecordOfSource(spc, u"part"), c.record) << "the source keeps its record id";
  }
}

TEST_F(MergeRecord, FindRecord) {
  MObjPtr<CSpecification> spc = SpecificationWithStyle();
  const int plain = spc->AddRecord(-1);
  IRecord* r = spc->GetRecord(plain);
  r->SetValue(SPC_FIELD_NAME, KYRVariant(u"Bolt #M8#"));
  r->SetValue(SPC_FIELD_MARK, KYRVariant(u"X"));
  r->SetValue(SPC_FIELD_PARTITION, Int(4));
  EXPECT_EQ(spc->FindRecord(u"Bolt M8", u"X", -1, 0, -2), plain) << "'#' does not count";
  EXPECT_EQ(spc->FindRecord(u"Bolt #M8", u"X", -1, 0, 4), plain);
  EXPECT_EQ(spc->FindRecord(u"Bolt M8", u"X", -1, 0, 3), -1);
  EXPECT_EQ(spc->FindRecord(u"Bolt M8", u"X", 2, 0, -2), -1);
  EXPECT_EQ(spc->FindRecord(u"Bolt M8", u"", -1, 0, -2), -1);
  EXPECT_EQ(spc->FindRecordAnyPartition(u"Bolt M8", u"X", -1), -1) << "not made from a source";
  r->SetValue(SPC_FIELD_FLAGS, Int(0x2));
  EXPECT_EQ(spc->FindRecordAnyPartition(u"Bolt M8", u"X", -1), plain);

  // The lookup follows records changed, added and removed outside a merge.
  r->SetValue(SPC_FIELD_NAME, KYRVariant(u"Screw"));
  EXPECT_EQ(spc->FindRecordAnyPartition(u"Bolt M8", u"X", -1), -1);
  EXPECT_EQ(spc->FindRecordAnyPartition(u"Screw", u"X", -1), plain);
  const int added = spc->AddRecord(-1);
  EXPECT_EQ(spc->FindRecord(u"", u"", -1, 0, -2), added) << "an empty record has the empty name and mark";
  spc->DeleteRecord(added);
  EXPECT_EQ(spc->FindRecord(u"", u"", -1, 0, -2), -1);

  // Several equal records: the first in the store's order, as a walk over the store finds it.
  MObjPtr<CSpecification> many = SpecificationWithStyle();
  std::vector<int> ids;
  for (int i = 0; i < 5; ++i) {
    ids.push_back(many->AddRecord(-1));
    many->GetRecord(ids.back())->SetValue(SPC_FIELD_NAME, KYRVariant(u"Pin"));
  }
  int first = -1;
  KYRPOSITION pos = many->GetFirstRecordPosition();
  many->GetNextRecordId(pos, first);
  EXPECT_EQ(many->FindRecord(u"Pin", u"", -1, 0, -2), first);
}

TEST_F(MergeRecord, LinkCounts) {
  MObjPtr<CSpecification> spc = SpecificationWithStyle();
  spc->SetSourceLink(MakeSource(u"s1", 5, {}));
  ObjectLink link;
  link.key = KYRVariant(u"leader");
  ObjectLinkItem plain;
  plain.nRecordId = 5;
  ObjectLinkItem sourced;
  sourced.nRecordId = 5;
  sourced.sourceKey = KYRVariant(u"s1");
  link.items.Add(plain);
  link.items.Add(sourced);
  spc->SetObjectLink(link);
  EXPECT_EQ(spc->CountRecordLinks(5, true), 1) << "items with a source key do not count";
  EXPECT_EQ(spc->CountRecordLinks(5, false), 1);
  EXPECT_EQ(spc->GetRecordLinkCount(5), 2);
  EXPECT_EQ(spc->GetRecordLinkCount(-1), 0);
  EXPECT_TRUE(spc->IsRecordLinked(5));
  EXPECT_TRUE(spc->IsRecordSourceLinked(5));
  EXPECT_FALSE(spc->IsRecordLinked(6));
}

TEST_F(MergeRecord, KeyedLookupFollowsRemovalsAndNumberTypes) {
  MObjPtr<CSpecification> spc = NewSpecification();
  for (int i = 0; i < 50; ++i) {
    SourceLink link;
    link.key = Int(i);
    link.nRecordId = 100 + i;
    spc->SetSourceLink(link);
  }
  EXPECT_EQ(spc->RemoveSourceLink(Int(10)), 1);
  SourceLink out;
  EXPECT_EQ(spc->GetSourceLink(KYRVariant(20.0), out), 1) << "numbers of any type meet by value";
  EXPECT_EQ(out.nRecordId, 120);
  EXPECT_EQ(spc->GetSourceLink(Int(10), out), 0);
  EXPECT_EQ(spc->IndexOfSourceLink(Int(49)), 48) << "places behind a removed entry moved up";
  KYRVariant yes;
  yes.SetBool(true);
  EXPECT_EQ(spc->GetSourceLink(yes, out), 1);
  EXPECT_EQ(out.nRecordId, 101);
  SourceLink again;
  again.key = KYRVariant(0.0);
  again.nRecordId = 7;
  EXPECT_EQ(spc->SetSourceLink(again), 0) << "an equal number key is overwritten";
  EXPECT_EQ(spc->GetSourceLinkCount(), 49);
  spc->RemoveAllSourceLinks();
  EXPECT_EQ(spc->GetSourceLink(Int(1), out), 0);
  EXPECT_EQ(spc->SetSourceLink(again), 1);
  EXPECT_EQ(spc->IndexOfSourceLink(Int(0)), 0);
}

} // namespace
