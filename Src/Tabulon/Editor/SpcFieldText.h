// The conversions between a record's field values and the texts the editors show and take, shared
// by the position picker and the editor commands.
#pragma once

#include <afxwin.h>

class CSpecification;
class CRecord;

// The text of a field of the record. False without a specification or record, or when the record
// has no value for the field (field 27, the additional partition, then counts as an empty value).
bool RecordFieldToText(CSpecification* specification, CRecord* record, int fieldId, CString& text);

// Writes the text into the field, converted as the field takes it. The record's set result, or 1
// when the field was left empty by an empty number; 0, with the field left as it was, when the
// text does not read as a value of the field's type.
int RecordFieldFromText(CSpecification* specification, CRecord* record, int fieldId, const CString& text);

// The partition id of a partition name; -1 without a specification or for an unknown name.
int FindPartitionIdByName(CSpecification* specification, const WCHAR* name);

// The text with every '#' taken out (the picker shows names and performances without them).
CString WithoutHashes(const CString& text);
