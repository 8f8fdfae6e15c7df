#pragma once

#include "SpecificationTestSupport.h"

#include <initializer_list>
#include <utility>

// A record field and a source, as the merge and the update from the drawing see them.
using FieldValue = std::pair<int, KYRVariant>;

inline KYRVariant Int(LONG value) { return KYRVariant(value); }

inline KYRVariant Field(CSpecification* spc, int record, int field) {
  KYRVariant value;
  if (IRecord* r = spc->GetRecord(record))
    r->GetValue(field, value);
  return value;
}

inline SourceLink MakeSource(const char16_t* key, int recordId, std::initializer_list<FieldValue> values) {
  SourceLink link;
  link.key = KYRVariant(key);
  link.nRecordId = recordId;
  for (const FieldValue& value : values) {
    link.fieldIds.Add(value.first);
    link.values.Add(value.second);
  }
  return link;
}
