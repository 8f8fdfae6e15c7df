// The specification of an assembly kept in step with the 3D platform's object list of that
// assembly: records, performances, counts, links and title block come in; edited values go back.
#pragma once

#include <ISpcBase.h>

#include <KYRVariant.h>
#include <kyrWorkID.h>

struct ISpcObjectInfoPartition;

// Mode non-zero imports the owner's object list into the specification, mode 0 writes the
// records back into the items the last import of the same owner read. False, with nothing
// changed, without a list or with a list that cannot be used.
bool UpdateFrom3DPlatform(ISpcBase* specification, int mode);

// The partition of an item: an empty text maps the kind to a standard partition, a text is matched
// against the partitions' names (the first that matches wins) and the kind follows the answer.
// kind and partition keep their values when nothing answers.
void ResolveRecordPartition(ISpcObjectInfoPartition* source, int item, ISpcBase* specification, int* kind,
                            KYRVariant* partition);

// Whether a partition name matches an item's partition text: equal, or every word of the name
// (without its trailing Russian vowel and soft-sign endings) occurs in the text, case ignored.
bool PartitionNameMatches(const KyrStringW& name, const KyrStringW& text);

// A specification of a part list (3D flag set): mode non-zero imports the rows (one record per
// file name and performance), mode 0 writes Name, Mark and Note back and removes the rows whose
// imported record is gone; then the part-list leaders are linked (import) or reloaded. False
// without a list or with one that cannot be used.
bool UpdateFromPartList(ISpcBase* specification, int mode);
// The reference text of the row the last part-list import read into the record; empty when none.
KyrStringW GetPartListRowRef(int recordId);

// Forgets what the imports of owners in a closing document read: a write-back after it finds
// no import, as after a fresh start.
void ForgetPlatformDocument(const kyrWorkID& document);
// Forgets what every import read: at unload, and when a test starts afresh.
void ResetPlatformItemRecords();
