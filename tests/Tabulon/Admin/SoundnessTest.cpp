// The check of a whole specification: a sound group B specification passes (items of their own
// for rows made by "Add record", an unnumbered item with one record a performance, a record no
// section names, a link naming live records, a part's entry whose record is still to be made), and each rule broken
// alone is one fault that names the rule's item and, where it matters, the performance. The journal behind the editor's
// refused store puts values, records and links back as they were, and brings them again.

#include "AdminTestSupport.h"

#include "SpecificationTestSupport.h"
#include "Specification/SpcJournal.h"
#include "Specification/SpcRecord.h"
#include "Specification/SpcSoundness.h"

#include <KYRVariant.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace admintest;

using SoundnessTest = RecordTest;

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

struct Sample {
  MObjPtr<CSpecification> spc;
  int parts = 0;     // the first partition's id
  int materials = 0; // the second's
  int disk0 = -1;    // "Disk", Position 1, performance 00
  int disk1 = -1;    // its record of performance 01
};

// Parts: "Disk" at Position 1 with counts for 00 and 01, "Key" at Position 2, two rows made by
// "Add record" (no Name, no Mark, Position -1), an unnumbered "Shaft" with 00 and 01; Materials:
// an unnumbered "Disk"; one record no section names; a drawing object's link naming "Disk".
Sample SoundSample(int type) {
  Sample s;
  s.spc = SpecificationWithStyle(type);
  s.parts = s.spc->GetPartitionId(0);
  s.materials = s.spc->GetPartitionId(1);
  auto add = [&](int partition, KYRVariant position, const char16_t* name, KYRVariant performance) {
    RecordSpec spec;
    spec.partition = partition;
    spec.position = position;
    spec.name = name;
    spec.performance = performance;
    return Add(*s.spc, spec);
  };
  s.disk0 = add(s.parts, Int(1), u"Disk", Int(0));
  s.disk1 = add(s.parts, Int(1), u"Disk", Int(1));
  add(s.parts, Int(2), u"Key", Int(0));
  add(s.parts, Int(-1), u"", Int(-1));
  add(s.parts, Int(-1), u"", Int(-1));
  add(s.parts, Int(-1), u"Shaft", Int(0));
  add(s.parts, Int(-1), u"Shaft", Int(1));
  add(s.materials, Int(-1), u"Disk", Int(0));
  add(-1, Int(4), u"Loose", Int(0));
  ObjectLink link;
  link.key = KYRVariant(LONG{5});
  ObjectLinkItem item;
  item.nRecordId = s.disk0;
  link.items.Add(item);
  s.spc->SetObjectLink(link);
  // A leader's entry for a drawing part whose record the leaders' next update makes from its
  // stored source.
  SourceLink source;
  source.key = KYRVariant(LONG{77});
  s.spc->SetSourceLink(source);
  ObjectLink leader;
  leader.key = KYRVariant(LONG{6});
  ObjectLinkItem pending;
  pending.nRecordId = -1;
  pending.sourceKey = source.key;
  leader.items.Add(pending);
  s.spc->SetObjectLink(leader);
  return s;
}

TEST_F(SoundnessTest, SoundSpecificationsPass) {
  for (const int type : {0, 1, 2, 4}) {
    Sample s = SoundSample(type);
    EXPECT_TRUE(CheckSpecification(*s.spc, SpcCheckScope{}, type == 2).empty()) << "type " << type;
  }
}

TEST_F(SoundnessTest, EachRuleBrokenAloneIsOneFault) {
  struct Case {
    const char* what;
    std::function<void(Sample&)> breakIt;
    SpcRule rule;
    const char* names; // a part of the fault's text
  };
  const std::vector<Case> cases = {
      {"a Partition the style lacks",
       [](Sample& s) { s.spc->GetRecord(s.disk1)->SetValue(SPC_FIELD_PARTITION, Int(77)); }, SpcRule::kPartition,
       "partition 77"},
      {"a numbered item's second record of 00",
       [](Sample& s) {
         RecordSpec spec;
         spec.partition = s.parts;
         spec.position = Int(1);
         spec.name = u"Disk";
         spec.performance = Int(0);
         Add(*s.spc, spec);
       },
       SpcRule::kItemPerformance, "Item \"Disk\" (Position 1) in"},
      {"an unnumbered item's second record of 01 (a copy pasted on it)",
       [](Sample& s) {
         RecordSpec spec;
         spec.partition = s.parts;
         spec.position = Int(-1);
         spec.name = u"Shaft";
         spec.performance = Int(1);
         Add(*s.spc, spec);
       },
       SpcRule::kItemPerformance, "holds two records of performance 01"},
      {"a Name typed that makes two rows of \"Add record\" one item",
       [](Sample& s) {
         KyrIntArray all;
         s.spc->GetRecordIds(all, SPC_LIST_ALL, 0);
         for (int i = 0; i < all.GetSize(); ++i) {
           IRecord* record = s.spc->GetRecord(all[i]);
           KYRVariant name;
           if (Value(*s.spc, all[i], SPC_FIELD_PERFORMANCE).GetInt() == -1 && !record->GetValue(SPC_FIELD_NAME, name))
             record->SetValue(SPC_FIELD_NAME, KYRVariant(u"Ring"));
         }
       },
       SpcRule::kItemPerformance, "Item \"Ring\" in"},
      {"an item's records disagreeing on the type of their Position",
       [](Sample& s) { s.spc->GetRecord(s.disk1)->SetValue(SPC_FIELD_POSITION, KYRVariant(1.0)); },
       SpcRule::kItemAgreement, "disagree on its Position"},
      // The listing shows texts the user cannot tell apart as one, so they make one item; the files
      // would not hold one text for it.
      {"a soft hyphen in the Name of one record of an item",
       [](Sample& s) { s.spc->GetRecord(s.disk1)->SetValue(SPC_FIELD_NAME, KYRVariant(u"Di\u00ADsk")); },
       SpcRule::kItemAgreement, "disagree on its Name"},
      {"a soft hyphen in the Mark of one record of an item",
       [](Sample& s) {
         s.spc->GetRecord(s.disk0)->SetValue(SPC_FIELD_MARK, KYRVariant(u"DK.01"));
         s.spc->GetRecord(s.disk1)->SetValue(SPC_FIELD_MARK, KYRVariant(u"DK.\u00AD01"));
       },
       SpcRule::kItemAgreement, "disagree on its Mark"},
      {"a Partition stored as a real number in one record of an item",
       [](Sample& s) {
         s.spc->GetRecord(s.disk1)->SetValue(SPC_FIELD_PARTITION, KYRVariant(static_cast<double>(s.parts)));
       },
       SpcRule::kItemAgreement, "disagree on its Partition"},
      // A record of no performance counts in every performance: -1 and -5 are both the base one.
      {"two negative performances in one item",
       [](Sample& s) {
         s.spc->GetRecord(s.disk0)->SetValue(SPC_FIELD_PERFORMANCE, Int(-1));
         s.spc->GetRecord(s.disk1)->SetValue(SPC_FIELD_PERFORMANCE, Int(-5));
       },
       SpcRule::kItemPerformance, "holds two records of the base performance"},
      {"a record of performance -5 beside one of 00",
       [](Sample& s) { s.spc->GetRecord(s.disk1)->SetValue(SPC_FIELD_PERFORMANCE, Int(-5)); },
       SpcRule::kItemPerformance,
       "holds a record of the base performance, which counts in every performance, beside one of performance 00"},
      {"a row's record of no performance beside one of 01",
       [](Sample& s) { s.spc->GetRecord(s.disk0)->SetValue(SPC_FIELD_PERFORMANCE, KYRVariant()); },
       SpcRule::kItemPerformance, "beside one of performance 01"},
      {"two items under Position 2",
       [](Sample& s) {
         RecordSpec spec;
         spec.partition = s.parts;
         spec.position = Int(2);
         spec.name = u"Gear";
         spec.performance = Int(0);
         Add(*s.spc, spec);
       },
       SpcRule::kItemPosition, "Items \"Key\" (Position 2) and \"Gear\" (Position 2)"},
      {"a link entry naming a deleted record", [](Sample& s) { s.spc->DeleteRecord(s.disk0); }, SpcRule::kLinkEntry,
       "names record"},
      {"a part's entry whose source is gone", [](Sample& s) { s.spc->RemoveSourceLink(KYRVariant(LONG{77})); },
       SpcRule::kLinkEntry, "names record -1"},
  };
  for (const Case& c : cases) {
    Sample s = SoundSample(2);
    c.breakIt(s);
    const std::vector<SpcFault> faults = CheckSpecification(*s.spc, SpcCheckScope{}, true);
    ASSERT_EQ(faults.size(), 1u) << c.what;
    EXPECT_EQ(faults[0].rule, c.rule) << c.what;
    EXPECT_NE(Narrow(faults[0].text).find(c.names), std::string::npos) << c.what << ": " << Narrow(faults[0].text);
  }
}

// An empty field and a value are not stored alike: a Mark of one soft hyphen, which the listing
// cannot tell from none and so folds into the item, is a value the files write for one record and
// not for the other. A Mark stored as an empty text beside none is no value either, and agrees.
TEST_F(SoundnessTest, AnEmptyFieldAndAValueDisagree) {
  const struct {
    const char* what;
    KYRVariant mark; // disk1's; disk0 has none
    bool fault;
  } cases[] = {{"a soft hyphen beside none", KYRVariant(u"\u00AD"), true},
               {"an empty text beside none", KYRVariant(u""), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Sample s = SoundSample(2);
    s.spc->GetRecord(s.disk1)->SetValue(SPC_FIELD_MARK, c.mark);
    const std::vector<SpcFault> faults = CheckSpecification(*s.spc, SpcCheckScope{}, true);
    ASSERT_EQ(faults.size(), c.fault ? 1u : 0u);
    if (c.fault) {
      EXPECT_EQ(faults[0].rule, SpcRule::kItemAgreement);
      const std::string text = Narrow(faults[0].text);
      EXPECT_EQ(text.rfind("The records of item \"Disk\" (Position 1) in ", 0), 0u) << text;
      EXPECT_NE(text.find(" disagree on its Mark."), std::string::npos) << text;
    }
  }
}

// The comparison the item rule makes is the one its readers outside the check use (the grid's fuzz
// target judges every action's items by it): two records of one item are stored alike exactly
// where the check finds no disagreement. An empty Mark typed into one record of an item and none in the other is
// no fault; a target that read the empty text as a value would refuse a sound action.
TEST_F(SoundnessTest, StoredAlikeIsTheItemRulesComparison) {
  const struct {
    const char* what;
    int field;
    KYRVariant first, second; // disk0's and disk1's; an empty variant leaves the field as it is
    bool alike;
  } cases[] = {
      {"an empty Mark beside none", SPC_FIELD_MARK, KYRVariant(), KYRVariant(u""), true},
      {"a soft hyphen beside none", SPC_FIELD_MARK, KYRVariant(), KYRVariant(u"\u00AD"), false},
      {"one Mark in both", SPC_FIELD_MARK, KYRVariant(u"DK.01"), KYRVariant(u"DK.01"), true},
      {"a soft hyphen inside one Mark", SPC_FIELD_MARK, KYRVariant(u"DK.01"), KYRVariant(u"DK.\u00AD01"), false},
      {"a Position stored as a real number", SPC_FIELD_POSITION, KYRVariant(), KYRVariant(1.0), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Sample s = SoundSample(2);
    if (!c.first.IsEmpty())
      s.spc->GetRecord(s.disk0)->SetValue(c.field, c.first);
    s.spc->GetRecord(s.disk1)->SetValue(c.field, c.second);
    CRecord* disk0 = dynamic_cast<CRecord*>(s.spc->GetRecord(s.disk0));
    CRecord* disk1 = dynamic_cast<CRecord*>(s.spc->GetRecord(s.disk1));
    EXPECT_EQ(SpcStoredAlike(disk0, disk1, c.field), c.alike);
    EXPECT_EQ(SpcStoredAlike(disk1, disk0, c.field), c.alike);
    const std::vector<SpcFault> faults = CheckSpecification(*s.spc, SpcCheckScope{}, true);
    const bool disagree =
        std::any_of(faults.begin(), faults.end(), [](const SpcFault& f) { return f.rule == SpcRule::kItemAgreement; });
    EXPECT_EQ(disagree, !c.alike);
  }
}

TEST_F(SoundnessTest, ItemRulesReadGroupBOnlyAndTheScopeGiven) {
  Sample s = SoundSample(2);
  RecordSpec spec;
  spec.partition = s.materials;
  spec.position = Int(-1);
  spec.name = u"Disk";
  spec.performance = Int(0);
  Add(*s.spc, spec);
  EXPECT_EQ(CheckSpecification(*s.spc, SpcCheckScope{}, true).size(), 1u);
  // Another mode's sections are no items.
  EXPECT_TRUE(CheckSpecification(*s.spc, SpcCheckScope{}, false).empty());
  // The section of another partition is not read.
  SpcCheckScope parts;
  parts.all = false;
  parts.partitions = {s.parts};
  EXPECT_TRUE(CheckSpecification(*s.spc, parts, true).empty());
  SpcCheckScope materials;
  materials.all = false;
  materials.partitions = {s.materials};
  EXPECT_EQ(CheckSpecification(*s.spc, materials, true).size(), 1u);
}

TEST_F(SoundnessTest, ThePartitionRuleReadsTheRecordsNoSectionNames) {
  Sample s = SoundSample(2);
  RecordSpec spec;
  spec.partition = 77;
  spec.position = Int(5);
  spec.name = u"Oil";
  Add(*s.spc, spec);
  // A store of the records above the headings alone (a scope of that one section) reads them.
  SpcCheckScope top;
  top.all = false;
  top.top = true;
  const std::vector<SpcFault> faults = CheckSpecification(*s.spc, top, true);
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(faults[0].rule, SpcRule::kPartition);
  // A store of one partition's section does not.
  SpcCheckScope parts;
  parts.all = false;
  parts.partitions = {s.parts};
  EXPECT_TRUE(CheckSpecification(*s.spc, parts, true).empty());
}

// One comparison makes an item: the rows the listing shows (RemoveDuplicates), the item of a row
// (SpcItemOf, what every action and export takes), the records listed as equal and the check's items
// agree, case by case. Two records of "Parts" each; the second of each pair is the one varied.
TEST_F(SoundnessTest, TheListingTheItemAndTheCheckTakeOneComparison) {
  struct Case {
    const char* what;
    KYRVariant position[2];
    const char16_t* name[2];
    const char16_t* mark[2];
    KYRVariant performance[2];
    bool oneItem; // one row, one item of both records
    int faults;   // the check's faults
    SpcRule rule; // of the first fault
  };
  const KYRVariant none;
  const std::vector<Case> cases = {
      {"the same Name and Position, 00 and 01",
       {Int(3), Int(3)},
       {u"Disk", u"Disk"},
       {u"", u""},
       {Int(0), Int(1)},
       true,
       0,
       {}},
      {"a soft hyphen in a Name",
       {Int(3), Int(3)},
       {u"Disk", u"Di\u00ADsk"},
       {u"", u""},
       {Int(0), Int(1)},
       true,
       1,
       SpcRule::kItemAgreement},
      {"a zero-width space in a Mark",
       {Int(3), Int(3)},
       {u"Disk", u"Disk"},
       {u"DK.01", u"DK\u200B.01"},
       {Int(0), Int(1)},
       true,
       1,
       SpcRule::kItemAgreement},
      {"a letter composed and decomposed",
       {Int(3), Int(3)},
       {u"Rondelle \u00E9", u"Rondelle e\u0301"},
       {u"", u""},
       {Int(0), Int(1)},
       true,
       1,
       SpcRule::kItemAgreement},
      {"another case",
       {Int(3), Int(3)},
       {u"Disk", u"disk"},
       {u"", u""},
       {Int(0), Int(1)},
       false,
       1,
       SpcRule::kItemPosition},
      {"Position 0 and none", {Int(0), none}, {u"Disk", u"Disk"}, {u"", u""}, {Int(0), Int(1)}, false, 0, {}},
      {"Position 0 and none, the second of no performance",
       {Int(0), none},
       {u"Disk", u"Disk"},
       {u"", u""},
       {Int(0), none},
       false,
       0,
       {}},
      {"no performance beside 00",
       {Int(3), Int(3)},
       {u"Disk", u"Disk"},
       {u"", u""},
       {Int(0), none},
       true,
       1,
       SpcRule::kItemPerformance},
      {"a Position of another type",
       {Int(3), KYRVariant(3.0)},
       {u"Disk", u"Disk"},
       {u"", u""},
       {Int(0), Int(1)},
       true,
       1,
       SpcRule::kItemAgreement},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MObjPtr<CSpecification> spc = SpecificationWithStyle(2);
    const int parts = spc->GetPartitionId(3);
    int ids[2];
    for (int i = 0; i < 2; ++i) {
      RecordSpec spec;
      spec.partition = parts;
      spec.position = c.position[i];
      spec.name = c.name[i];
      spec.mark = c.mark[i];
      spec.performance = c.performance[i];
      ids[i] = Add(*spc, spec);
    }
    KyrIntArray rows;
    spc->GetRecordIds(rows, SPC_LIST_SECTION, static_cast<int>(0xFFFF0000u | static_cast<unsigned>(parts)));
    spc->RemoveDuplicates(rows);
    EXPECT_EQ(rows.GetSize(), c.oneItem ? 1 : 2);
    for (int i = 0; i < 2; ++i) {
      std::vector<int> item = SpcItemOf(*spc, ids[i]);
      std::sort(item.begin(), item.end());
      const std::vector<int> want = c.oneItem ? std::vector<int>{ids[0], ids[1]} : std::vector<int>{ids[i]};
      EXPECT_EQ(item, want) << "record " << i;
    }
    if (c.oneItem) {
      KyrIntArray equal;
      spc->GetRecordIds(equal, SPC_LIST_EQUAL, ids[0]);
      EXPECT_EQ(Ids(equal).size(), 2u);
    }
    const std::vector<SpcFault> faults = CheckSpecification(*spc, SpcCheckScope{}, true);
    ASSERT_EQ(static_cast<int>(faults.size()), c.faults);
    if (c.faults > 0) {
      EXPECT_EQ(faults[0].rule, c.rule);
    }
  }
}

TEST_F(SoundnessTest, AnItemIsWhatItsRowShows) {
  Sample s = SoundSample(2);
  // A numbered item: both records; a row of "Add record": the record alone.
  EXPECT_EQ(SpcItemOf(*s.spc, s.disk0), (std::vector<int>{s.disk0, s.disk1}));
  KyrIntArray all;
  s.spc->GetRecordIds(all, SPC_LIST_ALL, 0);
  for (int i = 0; i < all.GetSize(); ++i)
    if (Value(*s.spc, all[i], SPC_FIELD_PERFORMANCE).GetInt() == -1) {
      EXPECT_EQ(SpcItemOf(*s.spc, all[i]), std::vector<int>{all[i]});
    }
}

// Every field of every record, and the links' record ids, as text.
std::vector<std::string> Everything(CSpecification& spc) {
  std::vector<std::string> out;
  KyrIntArray all;
  spc.GetRecordIds(all, SPC_LIST_ALL, 0);
  for (int i = 0; i < all.GetSize(); ++i) {
    IRecord* record = spc.GetRecord(all[i]);
    int field = -1;
    KYRVariant value;
    std::string line = std::to_string(all[i]) + ":";
    while (record->NextField(field, value))
      line += " " + std::to_string(field) + "=" + Narrow(std::u16string(static_cast<const WCHAR*>(value.ToString())));
    out.push_back(line);
  }
  LONG_PTR at = spc.GetFirstObjectLinkPosition();
  for (int n = spc.GetObjectLinkCount(); at && n > 0; --n) {
    ObjectLink link;
    spc.GetNextObjectLink(at, link);
    std::string line = "link";
    for (int e = 0; e < link.items.GetSize(); ++e)
      line += " " + std::to_string(link.items[e].nRecordId);
    out.push_back(line);
  }
  return out;
}

TEST_F(SoundnessTest, JournalPutsBackAndBringsAgain) {
  Sample s = SoundSample(2);
  SpcChangeJournal journal(*s.spc);
  const std::vector<std::string> stored = Everything(*s.spc);
  s.spc->GetRecord(s.disk0)->SetValue(SPC_FIELD_NAME, KYRVariant(u"Wheel"));
  s.spc->GetRecord(s.disk0)->SetValue(SPC_FIELD_COUNT, Int(9));
  s.spc->GetRecord(s.disk1)->SetValue(SPC_FIELD_NAME, KYRVariant());
  s.spc->DeleteRecord(s.disk1);
  const int made = s.spc->AddRecord(-1);
  s.spc->GetRecord(made)->SetValue(SPC_FIELD_NAME, KYRVariant(u"New"));
  ObjectLink link;
  link.key = KYRVariant(LONG{6});
  s.spc->SetObjectLink(link);
  const std::vector<std::string> changed = Everything(*s.spc);
  ASSERT_NE(changed, stored);
  journal.Swap();
  EXPECT_EQ(Everything(*s.spc), stored);
  EXPECT_EQ(s.spc->GetRecord(made), nullptr);
  journal.Swap();
  EXPECT_EQ(Everything(*s.spc), changed);
  journal.Commit();
  EXPECT_TRUE(journal.Empty());
  journal.Swap();
  EXPECT_EQ(Everything(*s.spc), changed);
}

// A write judged inside an action whose journal is live (a merge during an editor's action): the
// write is judged on its own, a refused one leaves nothing for the action's journal to bring back,
// and a kept one is put back with the action's, its record and links too.
TEST_F(SoundnessTest, AJudgedWriteInsideAnActionIsPutBackWithIt) {
  Sample s = SoundSample(2);
  SpcChangeJournal action(*s.spc);
  const std::vector<std::string> stored = Everything(*s.spc);
  s.spc->GetRecord(s.disk0)->SetValue(SPC_FIELD_COUNT, Int(9));
  int refused = -1;
  const std::unique_ptr<SpcFault> fault = SpcWriteJudged(*s.spc, [&] {
    refused = s.spc->AddRecord(-1);
    s.spc->GetRecord(refused)->SetValue(SPC_FIELD_PARTITION, Int(99));
  });
  ASSERT_NE(fault, nullptr);
  EXPECT_EQ(fault->rule, SpcRule::kPartition);
  EXPECT_EQ(s.spc->GetRecord(refused), nullptr);
  int kept = -1;
  EXPECT_EQ(SpcWriteJudged(*s.spc,
                           [&] {
                             kept = s.spc->AddRecord(-1);
                             s.spc->GetRecord(kept)->SetValue(SPC_FIELD_NAME, KYRVariant(u"Kept"));
                             ObjectLink link;
                             link.key = KYRVariant(LONG{6});
                             s.spc->SetObjectLink(link);
                           }),
            nullptr);
  ASSERT_NE(s.spc->GetRecord(kept), nullptr);
  const std::vector<std::string> changed = Everything(*s.spc);
  action.Swap();
  EXPECT_EQ(Everything(*s.spc), stored);
  EXPECT_EQ(s.spc->GetRecord(kept), nullptr);
  action.Swap();
  EXPECT_EQ(Everything(*s.spc), changed);
}

// Source links set under their keys are kept one by one (not the whole list each time): put back,
// a link that was added goes and one that was changed is as it was, in the list's order; brought
// again, the list is as it was changed; the same with the whole list kept after them.
TEST_F(SoundnessTest, JournalKeepsSourceLinksOneByOneInTheirOrder) {
  for (const bool wholeAfter : {false, true}) {
    SCOPED_TRACE(wholeAfter);
    Sample s = SoundSample(2);
    auto source = [](const char16_t* key, int record) {
      SourceLink link;
      link.key = KYRVariant(key);
      link.nRecordId = record;
      return link;
    };
    auto sources = [&] {
      std::vector<std::string> out;
      LONG_PTR at = s.spc->GetFirstSourceLinkPosition();
      for (int n = s.spc->GetSourceLinkCount(); at && n > 0; --n) {
        SourceLink link;
        s.spc->GetNextSourceLink(at, link);
        out.push_back(Narrow(std::u16string(static_cast<const WCHAR*>(link.key.ToString()))) + ":" +
                      std::to_string(link.nRecordId));
      }
      return out;
    };
    for (const char16_t* key : {u"a", u"b", u"c"})
      s.spc->SetSourceLink(source(key, 1));
    const std::vector<std::string> stored = sources();
    SpcChangeJournal journal(*s.spc);
    s.spc->SetSourceLink(source(u"b", 7));
    s.spc->SetSourceLink(source(u"d", 8));
    s.spc->SetSourceLink(source(u"e", 9));
    s.spc->SetSourceLink(source(u"d", 10));
    if (wholeAfter)
      s.spc->RemoveSourceLink(KYRVariant(u"a"));
    const std::vector<std::string> changed = sources();
    ASSERT_NE(changed, stored);
    journal.Swap();
    EXPECT_EQ(sources(), stored);
    journal.Swap();
    EXPECT_EQ(sources(), changed);
    journal.Swap();
    EXPECT_EQ(sources(), stored);
  }
}

} // namespace
