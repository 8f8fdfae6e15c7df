// What "Select from FBV" and "Add material" write into their target record: the picked PDM item's
// attributes, name and designation, or the picked material's name.
#pragma once

#include <KyManagers.h>

class CSpecification;
class CRecord;

// Each attribute whose field name the specification knows goes into that field as a typed text
// (RecordFieldFromText); then the item's name into Name and its designation into Mark. A value
// that does not read as its field's type leaves the field and writes a host log line. False
// without a specification, record or item.
bool FillRecordFromFbvItem(CSpecification* specification, CRecord* record, IFbvItem* item);

// The material's name into Name. False without a specification, record or name.
bool FillRecordFromMaterialName(CSpecification* specification, CRecord* record, const WCHAR* name);
