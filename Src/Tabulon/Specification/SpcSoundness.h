// What makes a specification sound as a whole, so that it is read back and exported as the editor
// showed it: one check, run by the editor's store and by the fuzz targets after every action, and
// the one definition of a group type B item that the listing, every action, the check and the
// exports share.
#pragma once

#include <kyrtempl.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

class CRecord;
class CSpecification;

// Group type B: the records the row of record `id` stands for besides it (its item), among the
// records listed as equal to it (`equal`, GetRecordIds SPC_LIST_EQUAL, id): those the listing folds
// into its row. One comparison makes an item everywhere: the Position's number, and the Name and
// the Mark as the listing compares texts (lstrcmpW: a soft hyphen, a zero-width space or a letter
// composed apart make no other text; another case does). A record without a number yet (an empty
// Position or 0, such as a new leader's part) and one with neither Name nor Mark and a Position
// below 0 (a row made by "Add record") are items of their own, as the listing shows them.
std::vector<int> SpcOthersOfItem(CSpecification& specification, int id, const KyrIntArray& equal);
// The record and the others of its item, the record first.
std::vector<int> SpcItemOf(CSpecification& specification, int id);

// Whether two records hold one value of `field` stored alike: of one type, and a text of the same
// code units, so every reader and every export takes the same value from either (the listing takes
// texts the user cannot tell apart as one, the files do not). An empty text and no value are alike:
// each reads as nothing. The records of a group type B item agree so on Name, Mark, Position and
// Partition.
bool SpcStoredAlike(CRecord* a, CRecord* b, int field);

// The records of each partition id the specification's records hold (as the check reads the
// Partition: an integer), those excluded from the lists too: a partition the style drops leaves
// them behind whatever their flags.
std::map<int, int> SpcRecordsByPartition(CSpecification& specification);

// The rules of a sound specification.
enum class SpcRule {
  kPartition = 1,   // a record's Partition is none (-1 or no value) or one the style has
  kItemPerformance, // group B: an item holds one record per performance; a record of no
                    // performance counts in every one, so it stands alone in its item
  kItemAgreement,   // group B: the records of an item hold their Name, Mark, Position and
                    // Partition stored alike (one type; a text of the same code units)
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
// once passes its own. Without one the check lists as ListSectionInOrder does: it stores no order
// (a list of records without a SortOrder would be given one), so an export that checks first
// writes the order it would have written.
struct SpcCheckListers {
  std::function<void(int key, KyrIntArray& ids)> section;
};

// The faults of the specification in the scope, none when it is sound. groupB: the item rules
// apply (the specification is edited as group type B); they read the sections under partition
// headings, whose rows show one item each.
std::vector<SpcFault> CheckSpecification(CSpecification& specification, const SpcCheckScope& scope, bool groupB,
                                         const SpcCheckListers& listers = {});

// A change is refused when it breaks a rule more often than the specification did before it (a
// specification made elsewhere may come with faults, and a change elsewhere leaves them). The fault
// to name: one of a rule now broken more often, preferring one whose words were not there before;
// null when the change adds none. Linear in the faults.
const SpcFault* SpcFreshFault(const std::vector<SpcFault>& now, const std::vector<SpcFault>& before);

// The box that names the faults a specification holds as stored (an opening, or a change of its
// document type, whose rules read the records otherwise): each fault's text, at most 20 of them.
// Empty when there are none.
std::u16string SpcStoredFaultsText(const std::vector<SpcFault>& faults);
