// The export of a specification to a dBASE III file: the walks of simple and group documents over
// the DBF exporter, and the performance sets that the group walks of the file and PDM exports
// share.

#include "Export/SpcExportEntries.h"
#include "Export/SpcExportCoverage.h"
#include "Export/ExportSpcDbf.h"
#include "Export/SpcExportSupport.h"
#include "Export/SpcPerformanceSets.h"
#include "TabulonModule.h"
#include "Specification/SpcEqualRecords.h"
#include "Specification/SpcFields.h"
#include "Specification/SpcRecord.h"
#include "Specification/SpcSoundness.h"
#include "Specification/Specification.h"
#include "resource.h"

#include <KyManagers.h>
#include <KyrPtr.h>
#include <afx.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

// Sends a specification to an ISpecificationExport as documents, each a Begin, its properties,
// then partition by partition the record lines, with one End after the last document. A simple
// document is written once, straight from PartitionIds. For a group document
// CollectPerformanceSets first splits the records into common ones and those of single
// performances; each performance then gets a document, and a last one with a starred designation
// gathers them all. The section reading and the equal records are shared by all these passes, so
// records must stay unchanged meanwhile, and altered fields go into copies. A ledger notes the
// lines written, for FinishExport.
constexpr int kPartitionDocumentation = 0;
constexpr int kPartitionAssembly = 2;
constexpr int kPartitionParts = 3;
constexpr int kPartitionStandardItems = 4;
constexpr DWORD kMessageFlags = 48;

bool IsGroupType(int type) { return type == SPC_DOC_GROUP_A || type == SPC_DOC_GROUP_B; }

// The message of the export's end.
void ShowExportMessage(UINT id) {
  if (!gpKyContext)
    return;
  const TabulonResourceScope resources;
  CString text;
  LoadResString(text, gTabulonModule, static_cast<int>(id));
  gpKyContext->showMessageBox(text, kMessageFlags);
}

// A missing record, a field that cannot be read and an empty value all come back as the empty
// string, so the comparisons of Name and Zone below treat them alike.
KyrStringW TextField(IRecord* record, int field) {
  KYRVariant value;
  if (!record || !record->GetValue(field, value) || value.IsEmpty())
    return KyrStringW();
  return value.ToString();
}

// Only an integer value counts as a position; a position kept as text gives -1, as a missing one
// does. The callers take everything up to 0 as "no position".
int PositionOf(IRecord* record) {
  KYRVariant value;
  if (!record || !record->GetValue(SPC_FIELD_POSITION, value) || value.GetType() != KYRVT_INT)
    return -1;
  return value.GetInt();
}

// The copy carries the id and the fields of the record, so that a Zone, Position or Count changed
// for one exported line never reaches the specification itself.
MObjPtr<IRecord> CopyOfRecord(CSpecification* specification, IRecord* record) {
  MObjPtr<IRecord> copy;
  copy.Attach(new CRecord);
  copy->SetId(record->GetId());
  CopyRecordFields(specification, copy, record);
  return copy;
}

} // namespace

void AppendSection(CSpecification::SectionReading& reading, KyrIntArray& ids, int key) {
  KyrIntArray section;
  reading.List(section, key);
  ids.Append(section);
}

// Adds the record ids of one partition to ids, in writing order. The sets matter for wiring
// documents only: there they decide which sets are written and in which order, and a record whose
// set is not among them is left out.
void PartitionIds(CSpecification& spc, CSpecification::SectionReading& reading, int type, int partitionId,
                  const std::vector<int>& sets, KyrIntArray& ids) {
  if (type == SPC_DOC_SIMPLE) {
    // The records of no performance (a negative number is none) and of performance 0, in the
    // section's order: a section key lists those of -1 and 0 only.
    KyrIntArray partition;
    reading.ListPartition(partition, PerformanceSectionKey(-1, partitionId));
    for (int i = 0; i < partition.GetSize(); ++i)
      if (ExportPerformance(spc.GetRecord(partition[i])) <= 0)
        ids.Add(partition[i]);
    return;
  }
  if (type != SPC_DOC_WIRING) {
    AppendSection(reading, ids, PerformanceSectionKey(-1, partitionId));
    return;
  }
  // Every set, each by the record's own set and partition numbers: a section key keeps 16 bits of
  // each.
  KyrIntArray all;
  reading.ListAll(all);
  std::map<int, std::vector<int>> bySet;
  for (int i = 0; i < all.GetSize(); ++i) {
    IRecord* record = spc.GetRecord(all[i]);
    KYRVariant partition;
    if (record && record->GetValue(SPC_FIELD_PARTITION, partition) && !partition.IsEmpty() &&
        partition.GetInt() == partitionId)
      bySet[ExportSet(record)].push_back(all[i]);
  }
  // The order of the given sets rules the order of the lines; SortInOrder is applied to the
  // members of one set at a time, since sorting the whole list would mix the sets.
  for (const int set : sets) {
    const auto at = bySet.find(set);
    if (at == bySet.end())
      continue;
    KyrIntArray members;
    for (const int id : at->second)
      members.Add(id);
    spc.SortInOrder(members);
    ids.Append(members);
  }
}

// Collects the candidates for one partition of one performance's document. In group type A these
// are the records of the number, those of no performance, and the common records in
// commonOfNumber; in the other type the whole partition, from which WritePartitionRecords later
// picks by its sets.
void PerformancePartitionIds(CSpecification& spc, CSpecification::SectionReading& reading, int type, int number,
                             int partitionId, const std::set<int>& commonOfNumber, KyrIntArray& ids) {
  if (type == SPC_DOC_GROUP_A) {
    PerformanceRecords(spc, reading, partitionId, {number, -1}, ids);
    // A common record of an item that this performance has too, taken for all of them.
    KyrIntArray partition;
    reading.ListPartition(partition, PerformanceSectionKey(-1, partitionId));
    for (int i = 0; i < partition.GetSize(); ++i) {
      int at = -1;
      // The Find guards against a second entry: a common record that itself has this number or
      // none was already taken by PerformanceRecords.
      if (commonOfNumber.count(partition[i]) && !ids.Find(partition[i], at))
        ids.Add(partition[i]);
    }
  } else {
    reading.ListPartition(ids, PerformanceSectionKey(-1, partitionId));
  }
  // The records were gathered by number and then by common item, so the order of the specification
  // has to be restored before the lines are written.
  spc.SortInOrder(ids);
}

namespace {

// The records of the item of a record that the group documents' walks write as one: those listed
// as equal to it, in group type B its item only.
void WalkItemGroupOf(CSpecification& spc, const SpcEqualRecords& equal, int id, KyrIntArray& group) {
  equal.Equal(id, group);
  if (spc.GetDocumentType() != SPC_DOC_GROUP_B)
    return;
  // The item the editor's row shows (SpcSoundness.h), in the order of the listing: a record with no
  // Name, no Mark and no Position above 0 is an item of its own, though equal records are listed
  // with it.
  const std::vector<int> others = SpcOthersOfItem(spc, id, group);
  // Compacts the group in place; kept never runs ahead of i, so no unread entry is overwritten.
  // With id 7, the group 7, 9, 12 and the others 12, the group becomes 7, 12.
  int kept = 0;
  for (int i = 0; i < group.GetSize(); ++i)
    if (group[i] == id || std::find(others.begin(), others.end(), group[i]) != others.end())
      group[kept++] = group[i];
  group.SetSize(kept);
}

} // namespace

// Maps a performance number to the common records whose item has a record of that number. If
// record 5 is common and its item has records of performances 0, 1 and 2, then 5 is entered under
// all three, and each of their documents can list it.
std::map<int, std::set<int>> CommonOfPerformances(CSpecification& spc, const SpcEqualRecords& equal,
                                                  const SpcPerformanceSets& sets) {
  std::map<int, std::set<int>> common;
  for (const int id : sets.common) {
    KyrIntArray group;
    WalkItemGroupOf(spc, equal, id, group);
    // A record without a Count beside counted ones of its item belongs to its own performance.
    bool counted = false;
    for (int i = 0; i < group.GetSize(); ++i)
      counted = counted || RecordCount(spc.GetRecord(group[i])) >= 0;
    if (counted && RecordCount(spc.GetRecord(id)) < 0)
      continue;
    for (int i = 0; i < group.GetSize(); ++i) {
      // Members of no performance add no entry: PerformancePartitionIds takes such records for
      // every number anyway.
      const int number = ExportPerformance(spc.GetRecord(group[i]));
      if (number >= 0)
        common[number].insert(id);
    }
  }
  return common;
}

// Picks the records of a partition by performance and adds them grouped in the order of numbers,
// keeping the partition's order within each group. For numbers 2, -1 and records of performances
// -1, 2, -1, 2 the second and fourth come first, then the first and third. Records of a number not
// asked for are dropped.
void PerformanceRecords(CSpecification& spc, CSpecification::SectionReading& reading, int partitionId,
                        const std::vector<int>& numbers, KyrIntArray& ids) {
  KyrIntArray partition;
  reading.ListPartition(partition, PerformanceSectionKey(-1, partitionId));
  std::map<int, size_t> place;
  for (size_t i = 0; i < numbers.size(); ++i)
    place.emplace(numbers[i], i);
  // One list per entry of numbers. As emplace keeps the first place of a repeated number, a record
  // is taken once even then.
  std::vector<std::vector<int>> taken(numbers.size());
  for (int i = 0; i < partition.GetSize(); ++i) {
    const auto at = place.find(ExportPerformance(spc.GetRecord(partition[i])));
    if (at != place.end())
      taken[at->second].push_back(partition[i]);
  }
  for (const std::vector<int>& some : taken)
    for (const int id : some)
      ids.Add(id);
}

// Joins the sets of all performances into one and so loses which number a record belongs to; the
// starred document needs only to know that it belongs to some.
std::set<int> SpcPerformanceSets::AllPerformances() const {
  std::set<int> all;
  for (const auto& [number, ids] : performances)
    all.insert(ids.begin(), ids.end());
  return all;
}

// Gives -1 for "no Count", so the callers test for >= 0 and a Count of 0 is still a count. Text is
// converted to a number, and text that does not convert counts as none.
double RecordCount(IRecord* record) {
  KYRVariant value;
  if (!record || !record->GetValue(SPC_FIELD_COUNT, value))
    return -1;
  switch (value.GetType()) {
  case KYRVT_INT:
  case KYRVT_DOUBLE: return value.GetDouble();
  case KYRVT_STRING: {
    KYRVariant number;
    return number.FromString(KYRVT_DOUBLE, value.ToString()) ? number.GetDouble() : -1;
  }
  default: return -1;
  }
}

// Folds every way of having no performance (no record, no value, another type, a negative number)
// into -1, which the walks use as a number of its own, for instance in the list given to
// PerformanceRecords.
int ExportPerformance(IRecord* record) {
  KYRVariant value;
  if (!record || !record->GetValue(SPC_FIELD_PERFORMANCE, value) || value.GetType() != KYRVT_INT || value.GetInt() < 0)
    return -1;
  return value.GetInt();
}

// Puts the performance into the upper 16 bits and the partition into the lower: 2 and 4 give
// 0x00020004, and -1 and 3 give 0xFFFF0003. The sum is unsigned so that -1 can be shifted. A
// partition id outside 0 to 65535 would change the upper half.
int PerformanceSectionKey(int performance, int partitionId) {
  return static_cast<int>((static_cast<unsigned>(performance) << 16) + static_cast<unsigned>(partitionId));
}

// Two digits are the least width, not the most: 3 gives "-03", 12 gives "-12" and 123 gives
// "-123". Number 0 gets no suffix, so its document bears the plain designation.
std::u16string PerformanceSuffix(int number) {
  if (number <= 0)
    return std::u16string();
  char text[16];
  std::snprintf(text, sizeof text, "-%02i", number);
  // The text holds only a hyphen and digits, so widening it char by char gives valid UTF-16.
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

KyrStringW SpcPropertyValue(CSpecification* specification, const WCHAR* name) {
  SpcProperty property;
  specification->GetProperty(name, property);
  return property.strValue;
}

// Splits the records, item by item, into common ones and those of single performances. When a
// whole item is common, only its first record in the specification's order enters the common set;
// the other members are marked as placed and enter no set, so the item yields one line instead of
// several.
SpcPerformanceSets CollectPerformanceSets(CSpecification* specification, const SpcEqualRecords& equal) {
  SpcPerformanceSets sets;
  std::vector<int> order;
  for (KYRPOSITION pos = specification->GetFirstRecordPosition(); pos;) {
    int id = -1;
    specification->GetNextRecordId(pos, id);
    if (id >= 0)
      order.push_back(id);
  }
  int highest = -1;
  // Finds the highest performance number among the counted records; one more than it is the group
  // size that an item present in every performance is expected to have.
  for (const int id : order) {
    IRecord* record = specification->GetRecord(id);
    if (RecordCount(record) >= 0)
      highest = std::max(highest, ExportPerformance(record));
  }
  // A document for every performance of the style, and below for every one a record belongs to:
  // not for every number up to the highest, which a record of a large number would make tens of
  // thousands of.
  for (int i = 0, n = specification->GetPerformanceCount(); i < n; ++i) {
    StylePerformance entry{};
    // The lookup alone creates an empty set. This keeps a number without records as a key, and it
    // gets a document of the common records unless it is dropped at the end.
    if (specification->GetPerformance(i, &entry) && entry.nNumber >= 0)
      sets.performances[entry.nNumber];
  }

  std::set<int> placed;
  for (const int id : order) {
    if (placed.count(id))
      continue;
    KyrIntArray group;
    WalkItemGroupOf(*specification, equal, id, group);
    // The listing may lack the record itself, so it is added; from here on the group is never
    // empty and always places id.
    int at = -1;
    if (!group.Find(id, at))
      group.Add(id);
    bool anyCounted = false;
    bool equalCounts = true;
    double firstCount = -1;
    for (int i = 0; i < group.GetSize(); ++i) {
      placed.insert(group[i]);
      const double count = RecordCount(specification->GetRecord(group[i]));
      anyCounted = anyCounted || count >= 0;
      if (i == 0)
        firstCount = count;
      else if (count != firstCount)
        equalCounts = false;
    }
    // An item is common if nothing in it has a Count, or if it has one record per performance, all
    // with the same Count of at least 1. With highest 2, three records of Count 4 make one common
    // line, while 4, 4, 5 or three zeros are split by performance below.
    if (!anyCounted || (group.GetSize() > 1 && group.GetSize() == highest + 1 && equalCounts && firstCount >= 1)) {
      sets.common.insert(id);
      continue;
    }
    for (int i = 0; i < group.GetSize(); ++i) {
      IRecord* record = specification->GetRecord(group[i]);
      // A record without a Count beside counted ones of its item is common, as an item none of
      // whose records has a Count: it stays in the documents that list it.
      const int number = RecordCount(record) < 0 ? -1 : ExportPerformance(record);
      // A counted record that names no performance has the number -1 here and becomes common as
      // well.
      if (number >= 0)
        sets.performances[number].insert(group[i]);
      else
        sets.common.insert(group[i]);
    }
  }
  // Only empty sets at the end go. With the numbers 0 to 3 and records in 0 and 2, number 3 is
  // dropped and 1 stays. If no set has a record the map ends up empty, and the walk writes the
  // starred document alone.
  while (!sets.performances.empty() && sets.performances.rbegin()->second.empty())
    sets.performances.erase(std::prev(sets.performances.end()));
  return sets;
}

namespace {

// Writes the lines of one partition, skipping ids that are in neither common nor performances. A
// common record is written whole, with its Count. A record of a performance gets a line without
// Count, followed by one BeginPerformance for each member of its item in performances, which
// carries that member's number and count.
void WritePartitionRecords(CSpecification& spc, const SpcEqualRecords& equal, ISpecificationExport* exporter,
                           int documentType, int partitionId, const KyrIntArray& ids, const KyrStringW* prefix,
                           const std::set<int>& common, const std::set<int>& performances, SpcExportLedger* ledger,
                           int place) {
  std::set<int> done;
  // Name, position and zone of the last line that did not borrow from an earlier one. Borrowing
  // lines leave them alone, so a run of them all takes from the same line.
  KyrStringW lastName;
  int lastPosition = -1;
  KyrStringW lastZone;
  for (int i = 0; i < ids.GetSize(); ++i) {
    const int id = ids[i];
    IRecord* record = spc.GetRecord(id);
    if (!record || done.count(id) || (!common.count(id) && !performances.count(id)))
      continue;
    MObjPtr<IRecord> copy;
    // Makes the copy at the first change and returns the same one afterwards, so several changes
    // add up in one line; without a change the record itself is written.
    auto line = [&]() -> IRecord* {
      if (!copy)
        copy = CopyOfRecord(&spc, record);
      return copy;
    };
    if (documentType == SPC_DOC_GROUP_B && partitionId == kPartitionStandardItems) {
      KyrIntArray group;
      equal.Equal(id, group);
      if (group.GetSize() >= 2) {
        spc.RemoveDuplicates(group);
        KyrIntArray others;
        for (int g = 0; g < group.GetSize(); ++g)
          if (group[g] != id)
            others.Add(group[g]);
        // The zone is borrowed only when there is exactly one other equal record; with two or more
        // others the record keeps its own.
        if (others.GetSize() == 1) {
          const KyrStringW zone = TextField(spc.GetRecord(others[0]), SPC_FIELD_ZONE);
          if (!zone.IsEmpty() && zone != TextField(record, SPC_FIELD_ZONE))
            line()->SetValue(SPC_FIELD_ZONE, KYRVariant(static_cast<const WCHAR*>(zone)));
        }
      }
    }
    if (documentType == SPC_DOC_GROUP_B && (partitionId == kPartitionAssembly || partitionId == kPartitionParts)) {
      const KyrStringW name = TextField(record, SPC_FIELD_NAME);
      const int position = PositionOf(record);
      const KyrStringW zone = TextField(record, SPC_FIELD_ZONE);
      // After a line with position 5 and zone A1, a line of the same name and position but zone B2
      // is written with A1, and one of the same name without a position gets 5 and A1. Any other
      // line becomes the new one to borrow from. This relies on ids being sorted so that such
      // lines follow each other.
      if (position > 0 && name == lastName && position == lastPosition && zone != lastZone) {
        line()->SetValue(SPC_FIELD_ZONE, KYRVariant(static_cast<const WCHAR*>(lastZone)));
      } else if (position <= 0 && name == lastName && lastPosition >= 1) {
        line()->SetValue(SPC_FIELD_POSITION, KYRVariant(static_cast<LONG>(lastPosition)));
        line()->SetValue(SPC_FIELD_ZONE, KYRVariant(static_cast<const WCHAR*>(lastZone)));
      } else {
        lastName = name;
        lastPosition = position;
        lastZone = zone;
      }
    }
    // Common wins over performances when a record is in both. Otherwise the Count is emptied in
    // the copy, because the counts follow per performance below.
    const bool ownPerformance = performances.count(id) && !common.count(id);
    if (ownPerformance)
      line()->SetValue(SPC_FIELD_COUNT, KYRVariant());
    WriteRecordCells(exporter, &spc, copy ? copy.GetInterfacePtr() : record, nullptr, 0, prefix);
    if (ledger)
      ledger->Wrote(id, place);
    if (ownPerformance) {
      KyrIntArray group;
      WalkItemGroupOf(spc, equal, id, group);
      int at = -1;
      // The record's own performance must be reported too, even if the listing of its group lacks
      // it.
      if (!group.Find(id, at))
        group.InsertAt(0, id);
      for (int g = 0; g < group.GetSize(); ++g) {
        const int member = group[g];
        // In a performance's own document the set holds only that number's records, so members of
        // other performances drop out here; in the starred document they all pass. Members
        // reported with an earlier line are not repeated.
        if (!performances.count(member) || done.count(member))
          continue;
        IRecord* other = spc.GetRecord(member);
        const double count = RecordCount(other);
        // The count is passed as a whole number: 2.7 becomes 2, and a missing or negative Count
        // becomes 0. A missing performance number is passed as 0.
        exporter->BeginPerformance(std::max(ExportPerformance(other), 0), count > 0 ? static_cast<int>(count) : 0);
        if (ledger)
          ledger->Wrote(member, place);
        done.insert(member);
      }
    }
    // Must come after the loop over the group: marked earlier, the record would be skipped there
    // and its own count never sent.
    done.insert(id);
  }
}

} // namespace

// Runs the same line writing for callers without a ledger. It builds the equal records anew at
// each call, while the walk below shares one set of them among its partitions.
void SpcExport::WriteDbfPartitionRecords(CSpecification& spc, ISpecificationExport* exporter, int documentType,
                                         int partitionId, const KyrIntArray& ids, const KyrStringW* prefix,
                                         const std::set<int>& common, const std::set<int>& performances) {
  const SpcEqualRecords equal(&spc);
  WritePartitionRecords(spc, equal, exporter, documentType, partitionId, ids, prefix, common, performances, nullptr, 0);
}

int SpcExport::ExportToPdmOrDbf(CSpecification& spc, int toDbf) {
  if (!toDbf)
    return SpcExport::ExportToPdm(spc);

  KyrArray<KyrStringW> names;
  // The title block comes before the exporter is made; if it returns false, the export ends with 0
  // and no message from here.
  if (!SpcExport::ExportTitleBlock(spc, names, true))
    return 0;
  MObjPtr<DbfSpecificationExport> exporter;
  exporter.Attach(new DbfSpecificationExport);
  return SpcExport::ExportDbfWalk(spc, exporter, names);
}

// Returns 0 after a cancelled or failed export and otherwise what FinishExport returns. A Begin
// result of -2 ends it silently, any other result but 0 leads to the error message.
int SpcExport::ExportDbfWalk(CSpecification& spc, ISpecificationExport* exporter, const KyrArray<KyrStringW>& names) {
  const KyrStringW drawingName = SpcPropertyValue(&spc, u"DrawingName");
  const KyrStringW designation = SpcPropertyValue(&spc, u"Designation");
  const KyrStringW version = SpcPropertyValue(&spc, u"Version");
  const int type = spc.GetDocumentType();
  // Only the documentation partition gets the drawing name as a prefix. The pointer refers to the
  // local string, so it is valid during this walk only.
  auto prefixOf = [&](int partitionId) { return partitionId == kPartitionDocumentation ? &drawingName : nullptr; };
  SpcExportLedger ledger;

  if (!IsGroupType(type)) {
    const int begun = exporter->Begin(drawingName, designation, 0, version);
    if (begun == -2)
      return 0;
    if (begun != 0) {
      ShowExportMessage(IDS_EXPORT_ERROR);
      return 0;
    }
    ExportProperties(&spc, exporter, names);
    // The records and their section fields are read once for all sections: the walk changes
    // none of them.
    CSpecification::SectionReading reading(spc);
    // The single 0 is a filler: PartitionIds reads the sets for wiring documents only.
    const std::vector<int> sets = type == SPC_DOC_WIRING ? WiringSets(spc) : std::vector<int>{0};
    for (int i = 0; i < spc.GetPartitionCount(); ++i) {
      const int partitionId = spc.GetPartitionId(i);
      exporter->BeginPartition(spc.GetPartitionName(partitionId), nullptr, nullptr);
      KyrIntArray ids;
      PartitionIds(spc, reading, type, partitionId, sets, ids);
      for (int r = 0; r < ids.GetSize(); ++r)
        if (IRecord* record = spc.GetRecord(ids[r])) {
          WriteRecordCells(exporter, &spc, record, nullptr, 0, prefixOf(partitionId));
          ledger.Wrote(ids[r], type == SPC_DOC_WIRING ? ExportSet(record) : 0);
        }
    }
    if (exporter->End() == -1) {
      ShowExportMessage(IDS_EXPORT_ERROR);
      return 0;
    }
    return FinishExport(spc, SPC_EXPORT_DBF, ledger, true);
  }

  // One read of the records serves every performance's sections and the item groups: the walk
  // changes no record.
  CSpecification::SectionReading reading(spc);
  KyrIntArray listed;
  reading.ListAll(listed);
  const SpcEqualRecords equal(&spc, listed);
  const SpcPerformanceSets sets = CollectPerformanceSets(&spc, equal);
  const std::map<int, std::set<int>> commonOf = CommonOfPerformances(spc, equal, sets);
  bool failed = false;
  bool begunOnce = false;
  for (const auto& [number, own] : sets.performances) {
    if (own.empty() && sets.common.empty())
      continue;
    const KyrStringW suffixed = designation + KyrStringW(PerformanceSuffix(number).c_str());
    const int begun = exporter->Begin(drawingName, suffixed, 0, version);
    // A cancelled Save As ends the whole export without a word.
    if (begun == -2)
      return 0;
    if (begun != 0) {
      // Stops the performance documents, but the starred one below is still tried; the flag makes
      // the export end with the message and 0 whatever that gives.
      failed = true;
      break;
    }
    begunOnce = true;
    ledger.Open(number);
    ExportProperties(&spc, exporter, names);
    const auto common = commonOf.find(number);
    for (int i = 0; i < spc.GetPartitionCount(); ++i) {
      const int partitionId = spc.GetPartitionId(i);
      exporter->BeginPartition(spc.GetPartitionName(partitionId), nullptr, nullptr);
      KyrIntArray ids;
      PerformancePartitionIds(spc, reading, type, number, partitionId,
                              common == commonOf.end() ? std::set<int>() : common->second, ids);
      // In group type B the ids are the whole partition and every common record is written into
      // every document. In type A a common record of a given performance appears only if commonOf
      // or its own number brought it into ids.
      WritePartitionRecords(spc, equal, exporter, type, partitionId, ids, prefixOf(partitionId), sets.common, own,
                            &ledger, number);
    }
  }

  const KyrStringW starred = KyrStringW(u"*") + designation;
  const int begun = exporter->Begin(drawingName, starred, 0, version);
  if (begun == -2)
    return 0;
  if (begun == 0) {
    begunOnce = true;
    ledger.Open(kExportPlaceFinal);
    ExportProperties(&spc, exporter, names);
    // With the union as the performances, one line of an item is followed by the counts of all its
    // performances: records of performance 1 with Count 2 and performance 2 with Count 3 give one
    // line and the pairs 1, 2 and 2, 3.
    const std::set<int> all = sets.AllPerformances();
    std::vector<int> numbers;
    for (const auto& entry : sets.performances)
      numbers.push_back(entry.first);
    numbers.push_back(-1);
    for (int i = 0; i < spc.GetPartitionCount(); ++i) {
      const int partitionId = spc.GetPartitionId(i);
      exporter->BeginPartition(spc.GetPartitionName(partitionId), nullptr, nullptr);
      // Every record of the partition: those of the performances with a document and the common
      // ones first, as the documents list them, then those of any other performance (a record
      // without a Count of a performance that has no document of its own); the common set and
      // the performances' sets choose among them.
      KyrIntArray ids;
      if (type == SPC_DOC_GROUP_A) {
        PerformanceRecords(spc, reading, partitionId, numbers, ids);
        KyrIntArray partition;
        reading.ListPartition(partition, PerformanceSectionKey(-1, partitionId));
        // A set of what is already listed, so that the rest of the partition can be added without
        // repeating a record.
        const std::set<int> listedHere(ids.GetData(), ids.GetData() + ids.GetSize());
        for (int r = 0; r < partition.GetSize(); ++r)
          if (!listedHere.count(partition[r]))
            ids.Add(partition[r]);
      } else {
        reading.ListPartition(ids, PerformanceSectionKey(-1, partitionId));
      }
      spc.SortInOrder(ids);
      WritePartitionRecords(spc, equal, exporter, type, partitionId, ids, prefixOf(partitionId), sets.common, all,
                            &ledger, kExportPlaceFinal);
    }
  } else {
    failed = true;
  }
  // End is called only if some Begin succeeded, and also when a later one failed, so that
  // documents already begun are still ended.
  if (!begunOnce || exporter->End() == -1)
    failed = true;
  if (failed) {
    ShowExportMessage(IDS_EXPORT_ERROR);
    return 0;
  }
  return FinishExport(spc, SPC_EXPORT_DBF, ledger, true);
}
