// What makes a specification sound as a whole, so that it is read back and exported as the editor
// showed it: one check, run by the editor's store and by the fuzz targets after every action, and
// the one definition of a group type B item that the listing, every action, the check and the
// exports share.
#pragma once

#include <kyrtempl.h>

#include <functional>
#include <string>
#include <vector>

class CSpecification;

// Group type B: the records the row of record `id` stands for besides it (its item), among the
// records listed as equal to it (`equal`, GetRecordIds SPC_LIST_EQUAL, id): those the listing folds
// into its row. A record with neither Name nor Mark and a Position of 0 or less (a row made by
// "Add record", an unnumbered part) is an item of its own, as the listing shows it.
std::vector<int> SpcOthersOfItem(CSpecification& specification, int id, const KyrIntArray& equal);
// The record and the others of its item, the record first.
std::vector<int> SpcItemOf(CSpecification& specification, int id);

// The rules of a sound specification.
enum class SpcRule {
  kPartition = 1,   // a record's Partition is none (-1 or no value) or one the style has
  kItemPerformance, // group B: an item holds one record per performance
  kItemAgreement,   // group B: the records of an item agree on Name, Mark, Position, Partition
  kItemPosition,    // group B: no two items of a section stand under one Position
  kLinkEntry,       // every entry of a drawing object's link names a live record
};

struct SpcFault {
  SpcRule rule;
  std::vector<int> records;
  std::u16string text; // names the rule, the item or record and, where it matters, the performance
};

// What a check reads: every section, or the records no section names (top) and some partitions'
// sections. The partitions of every record and the links are read whatever the scope.
struct SpcCheckScope {
  bool all = true;
  bool top = false;
  std::vector<int> partitions;
};

// Lists a section as GetRecordIds (SPC_LIST_SECTION, key) does: a caller that read the records
// once passes its own.
struct SpcCheckListers {
  std::function<void(int key, KyrIntArray& ids)> section;
};

// The faults of the specification in the scope, none when it is sound. groupB: the item rules
// apply (the specification is edited as group type B); they read the sections under partition
// headings, whose rows show one item each.
std::vector<SpcFault> CheckSpecification(CSpecification& specification, const SpcCheckScope& scope, bool groupB,
                                         const SpcCheckListers& listers = {});
