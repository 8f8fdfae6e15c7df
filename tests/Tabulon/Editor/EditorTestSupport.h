// Shared set-up of the editor tests: a specification with a style of a document type and records
// made from field values, on the frame tests' host.
#pragma once

#include "FrameTestSupport.h"
#include "SpecificationTestSupport.h"

#include "Specification/SpcFields.h"
#include "Specification/SpcRecord.h"
#include "Specification/Specification.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace editor_test {

using FieldValue = std::pair<int, KYRVariant>;

inline KYRVariant Int(LONG value) { return KYRVariant(value); }
inline KYRVariant Text(const char16_t* text) { return KYRVariant(text); }

// A new record with these values; its id.
inline int AddRecord(CSpecification* specification, std::initializer_list<FieldValue> values) {
  const int id = specification->AddRecord(-1);
  IRecord* record = specification->GetRecord(id);
  for (const FieldValue& value : values)
    record->SetValue(value.first, value.second);
  return id;
}

inline CRecord* RecordOf(CSpecification* specification, int id) {
  return dynamic_cast<CRecord*>(specification->GetRecord(id));
}

} // namespace editor_test
