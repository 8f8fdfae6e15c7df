// Link entries of the specification.

#include <SpcTypes.h>

int SourceLink::GetValue(int fieldId, KYRVariant& out) const {
  for (int i = 0; i < fieldIds.GetSize(); ++i) {
    if (fieldIds[i] != fieldId)
      continue;
    // Values may be fewer than ids; an absent or empty slot counts as no value, and out stays
    // untouched.
    if (i >= values.GetSize() || values[i].IsEmpty())
      return 0;
    out = values[i];
    return 1;
  }
  return 0;
}

int SourceLink::SetValue(int fieldId, const KYRVariant& value) {
  for (int i = 0; i < fieldIds.GetSize(); ++i) {
    if (fieldIds[i] != fieldId)
      continue;
    values.SetAtGrow(i, value);
    return 1;
  }
  // An id and its value share one index, so appending to lists of unequal length would put the new
  // value in another field's slot.
  if (fieldIds.GetSize() != values.GetSize())
    return 0;
  fieldIds.Add(fieldId);
  values.Add(value);
  return 1;
}

ObjectLink& ObjectLink::operator=(const ObjectLink& other) {
  // Without this check the RemoveAll below would empty the zone texts it is about to copy.
  if (this == &other)
    return *this;
  key = other.key;
  strText = other.strText;
  zoneTexts.RemoveAll();
  KYRPOSITION pos = other.zoneTexts.GetStartPosition();
  while (pos) {
    const int* index;
    KyrStringW* text;
    other.zoneTexts.GetNextAssoc(pos, index, text);
    zoneTexts[*index] = *text;
  }
  items.Copy(other.items);
  nSheet = other.nSheet;
  return *this;
}
