// The record sets of a group document's exports to a file and to the PDM product: the records
// common to every performance, and for each performance number the records of its own.
#pragma once

#include "Specification/Specification.h"

#include <KyrString.h>

#include <map>
#include <set>
#include <string>
#include <vector>

class CSpecification;
class SpcEqualRecords;
class IRecord;

struct SpcPerformanceSets {
  std::set<int> common;
  // Performance number → record ids: every performance of the style and every one a record
  // belongs to; trailing empty sets dropped.
  std::map<int, std::set<int>> performances;
  // The union of every performance's set.
  std::set<int> AllPerformances() const;
};

// Places every item group once, when its first record is met in the specification's order: into
// the common set when no record has a Count of at least 0, or when the group has a record for
// each performance with one equal Count of at least 1; otherwise each record with a Count of at
// least 0 into the set of its performance (ExportPerformance; the common set when it has none),
// and each record without a Count into the common set.
// The groups are those equal lists (GetRecordIds SPC_LIST_EQUAL); in group type B the records of
// one item as the editor's row shows it (SpcItemOf), so that a record with no Name, no Mark and no
// Position above 0 is a group of its own.
SpcPerformanceSets CollectPerformanceSets(CSpecification* specification, const SpcEqualRecords& equal);

// Appends the section list of the key (ListSectionInOrder) from the reading.
void AppendSection(CSpecification::SectionReading& reading, KyrIntArray& ids, int key);
// The records of a partition in a simple or wiring document, in section order: a simple
// document's records of no performance (ExportPerformance) or of performance 0; a wiring
// document's records of each of the sets in that order (WiringSets), each by the record's own set
// and partition numbers; any other's common section.
void PartitionIds(CSpecification& spc, CSpecification::SectionReading& reading, int type, int partitionId,
                  const std::vector<int>& sets, KyrIntArray& ids);
// The records of a partition in the document of one performance of a group document, sorted as
// SortInOrder: group type A, those of the performance, the common ones and those of
// commonOfNumber (CommonOfPerformances); group type B, every record of the partition.
void PerformancePartitionIds(CSpecification& spc, CSpecification::SectionReading& reading, int type, int number,
                             int partitionId, const std::set<int>& commonOfNumber, KyrIntArray& ids);
// By performance number, the records of the common set that stand for an item that performance
// has too (a record of the item has that number): the one record of an item whose records all
// have one Count, or none has a Count. A record without a Count beside counted ones of its item is
// not among them: it belongs to its own performance.
std::map<int, std::set<int>> CommonOfPerformances(CSpecification& spc, const SpcEqualRecords& equal,
                                                  const SpcPerformanceSets& sets);
// The records of a partition that belong to one of the performances (ExportPerformance; -1 the
// common records): those of the first number first, each number's in the order of the partition.
void PerformanceRecords(CSpecification& spc, CSpecification::SectionReading& reading, int partitionId,
                        const std::vector<int>& numbers, KyrIntArray& ids);

// "-%02i" for numbers above 0, nothing for the others.
std::u16string PerformanceSuffix(int number);

// A record's Count as a number; -1 when it has none.
double RecordCount(IRecord* record);
// The performance a record belongs to in every export: field 11 when it is an integer of 0 or
// more; anything else is none (-1), and the record is common to every performance. Exports take a
// performance's records by this number, never by a section key, which keeps only 16 bits of it.
int ExportPerformance(IRecord* record);

// The section key of a performance (or -1 for the common records) and a partition.
int PerformanceSectionKey(int performance, int partitionId);

// A text of a property of the specification; empty when it has none.
KyrStringW SpcPropertyValue(CSpecification* specification, const WCHAR* name);
