// How the grid and its commands read a record's values and the plug-in's texts.
#pragma once

#include "TabulonModule.h"
#include "Specification/SpcRecord.h"

namespace spc_grid {

inline CString Loaded(UINT id) {
  CString text;
  return LoadResString(text, gTabulonModule, static_cast<int>(id));
}

// A whole-number field, or `otherwise` when the record has none of that type.
inline LONG IntOf(CRecord* record, int field, LONG otherwise) {
  const KYRVariant* value = record ? record->FindValue(field) : nullptr;
  return value && value->GetType() == KYRVT_INT ? value->GetInt() : otherwise;
}

inline CString TextOf(CRecord* record, int field) {
  const KYRVariant* value = record ? record->FindValue(field) : nullptr;
  if (!value || value->IsEmpty())
    return CString();
  return CString(static_cast<const WCHAR*>(value->ToString()));
}

} // namespace spc_grid
