// The drawing's title block and the specification of the same drawing: the title block's values
// go into the specification's properties and into its document records (the records flagged
// 0x20 in field 19 that describe the drawing itself).
#pragma once

#include <ISpcBase.h>

#include <KYRVariant.h>
#include <SpcTypes.h>
#include <kyrWorkID.h>
#include <kyrtempl.h>

class IRecord;

// Bit of field 19 that marks a document record.
constexpr int SPC_RECORD_FLAG_DOCUMENT = 0x20;

// The document records of the specification, each with a reference, into records (emptied first).
void CollectFlaggedRecords(KyrArray<IRecord*>& records, ISpcBase* specification);
// Releases every non-null entry and empties the array.
void ReleaseAllInArray(KyrArray<IRecord*>& records);
// Sets one field of every record of the list; null entries are skipped.
void SetFieldOfRecords(KyrArray<IRecord*>& records, int fieldId, KYRVariant value);
// Copies the title block of the specification's drawing into its properties and document
// records. True when the title block could be reached and the specification has document
// records that received something; false, with the specification unchanged, otherwise.
bool UpdateSpecificationFromDocument(ISpcBase* specification);

// Fills a record's field list from a standard part of the drawing (its description, name,
// database id and parameter set, mass, material, format, note and partition); the part becomes
// the list's owner. False, with the list untouched, for a missing object, an object that is no
// standard part, and a part the host does not list (hidden). Exported for the host's bill-of-
// materials clients, which fill source links from picked parts.
extern "C" __declspec(dllexport) bool FillRecordFromObject(RecordFieldList& fields, const kyrWorkID& objectId);

// The one entry of the synchronisation of a specification with its surroundings (exported): 0 for
// a null specification. With the platform flag the owner's object list of the 3D platform is
// imported (mode non-zero) or written back (0), then the title block; the result is 1 when the
// list was there and usable (a part list, not read yet, gives 0). Otherwise the position leaders of the drawing that
// belong to the specification's owner are linked (mode 1, then the title block) or unlinked (other modes); 1.
extern "C" __declspec(dllexport) int UpdateSpcLinks(ISpcBase* specification, int mode, int platformFlag);
