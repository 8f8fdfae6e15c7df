// Position order and the shared helpers.

#include "Frame/SpcPositionOrder.h"

#include "Specification/SpcFields.h"
#include "Specification/Specification.h"

#include <utility>

namespace {

// The raw value of the record's field (the specification's own read turns a partition id into
// its name).
bool RawValue(CSpecification* specification, int recordId, int fieldId, KYRVariant& out) {
  IRecord* record = specification->GetRecord(recordId);
  // A missing record gives false with out untouched, so callers must test the result before they
  // look at the value.
  return record && record->GetValue(fieldId, out);
}

// Answers -1 when the record or value is missing or not an integer, so such a record sorts ahead
// of one holding 0.
int IntField(CSpecification* specification, int recordId, int fieldId) {
  KYRVariant value;
  if (!RawValue(specification, recordId, fieldId, value) || value.GetType() != KYRVT_INT)
    return -1;
  return value.GetInt();
}

// The field may hold a partition id or a partition name; a name is turned into its id, so both
// forms compare alike.
int PartitionOf(CSpecification* specification, int recordId) {
  KYRVariant value;
  if (!RawValue(specification, recordId, SPC_FIELD_PARTITION, value))
    return -1;
  if (value.GetType() == KYRVT_INT)
    return value.GetInt();
  if (value.GetType() == KYRVT_STRING)
    return specification->FindPartitionByName(value.ToString());
  return -1;
}

} // namespace

bool PositionComesBefore(CSpecification* specification, int recordA, int recordB) {
  if (!specification)
    return true;
  const int type = specification->GetDocumentType();
  const int grouping = type == SPC_DOC_GROUP_A  ? SPC_FIELD_PERFORMANCE
                       : type == SPC_DOC_WIRING ? SPC_FIELD_ADDITIONAL_PARTITION
                                                : -1;
  if (grouping >= 0) {
    const int a = IntField(specification, recordA, grouping);
    const int b = IntField(specification, recordB, grouping);
    if (a != b)
      return a < b;
  }
  const int partitionA = PartitionOf(specification, recordA);
  const int partitionB = PartitionOf(specification, recordB);
  // Different ids are ranked by their place in the style, not by number: ids 7 and 3 at places 1
  // and 4 put 7 first.
  if (partitionA != partitionB) {
    if (partitionA == -1 || partitionB == -1)
      return partitionA == -1;
    return specification->FindPartitionIndex(partitionA) < specification->FindPartitionIndex(partitionB);
  }
  const int orderA = IntField(specification, recordA, SPC_FIELD_SORT_ORDER);
  const int orderB = IntField(specification, recordB, SPC_FIELD_SORT_ORDER);
  if (orderA != orderB)
    return orderA < orderB;
  // The record id breaks the last tie, so two different records never compare as equal.
  return recordA < recordB;
}

bool IsFilledValue(const KYRVariant& value) {
  if (value.GetType() == KYRVT_EMPTY)
    return false;
  // Any value that is not text counts as filled, even the number 0.
  if (value.GetType() != KYRVT_STRING)
    return true;
  const KyrStringW text = value.ToString();
  for (int i = 0; i < text.GetLength(); ++i) {
    const WCHAR c = text[i];
    if (c != u'\r' && c != u'\n' && c != u'\t' && c != u' ')
      return true;
  }
  return false;
}

void OrderCorners(KyGePoint3d& first, KyGePoint3d& second) {
  // Each axis is swapped on its own: (5,1) and (2,8) become (2,8) and (5,1).
  if (first.y < second.y)
    std::swap(first.y, second.y);
  if (first.x > second.x)
    std::swap(first.x, second.x);
}
