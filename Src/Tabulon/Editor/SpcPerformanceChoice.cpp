/*
 * Works out which performance numbers a position can still take, and extends the style when a new
 * number is wanted. The first call starts from the style's numbers and strikes out those held by
 * records at the same Position; it changes nothing. The second looks only at the style, not at
 * records, and inserts one number into it.
 */
#include "Editor/SpcPerformanceChoice.h"

#include "Specification/SpcFields.h"
#include "Specification/SpcRecord.h"
#include "Specification/Specification.h"

#include <KyManagers.h>

#include <algorithm>

namespace {

constexpr int kHighestPerformance = 99;

// False leaves value untouched. A missing record, a missing field and a value stored as another
// type all count as no number.
bool IntegerValue(IRecord* record, int fieldId, LONG& value) {
  KYRVariant stored;
  if (!record || !record->GetValue(fieldId, stored) || stored.GetType() != KYRVT_INT)
    return false;
  value = stored.GetInt();
  return true;
}

} // namespace

std::vector<int> UnusedPerformancesOfPosition(CSpecification* specification, int recordId) {
  std::vector<int> numbers;
  LONG position = 0;
  if (!specification || !IntegerValue(specification->GetRecord(recordId), SPC_FIELD_POSITION, position))
    return numbers;
  for (int i = 0; i < specification->GetPerformanceCount(); ++i) {
    StylePerformance performance{};
    if (specification->GetPerformance(i, &performance))
      numbers.push_back(performance.nNumber);
  }
  KyrIntArray ids;
  specification->GetRecordIds(ids, SPC_LIST_ALL, 0);
  for (int i = 0; i < ids.GetSize(); ++i) {
    IRecord* record = specification->GetRecord(ids[i]);
    LONG other = 0;
    LONG used = 0;
    // The given record is not skipped, so its own performance is struck out too. With style
    // numbers 0, 1, 2 and records of 1 at this Position, 0 and 2 remain.
    if (IntegerValue(record, SPC_FIELD_POSITION, other) && other == position &&
        IntegerValue(record, SPC_FIELD_PERFORMANCE, used))
      numbers.erase(std::remove(numbers.begin(), numbers.end(), static_cast<int>(used)), numbers.end());
  }
  return numbers;
}

int AddLowestFreePerformance(CSpecification* specification) {
  if (!specification)
    return -1;
  // The lowest free number of 0 to 99; with all of them in use, 100.
  int number = 0;
  while (number <= kHighestPerformance && specification->FindPerformance(number) >= 0)
    ++number;
  // 100 in use as well: a second performance 100 would stand twice in the style.
  if (specification->FindPerformance(number) >= 0) {
    if (gpKyContext)
      gpKyContext->logMessage(u"Warning! Performances 0 to 100 are all in use; no performance was added.");
    return -1;
  }
  // With 0, 1, 3 in the style the new number is 2 and index stops at 2, before the 3. When no
  // number is greater, index ends at the count and the new one goes last.
  int index = 0;
  for (; index < specification->GetPerformanceCount(); ++index) {
    StylePerformance performance{};
    if (specification->GetPerformance(index, &performance) && performance.nNumber > number)
      break;
  }
  const StylePerformance added{number, 0};
  specification->InsertPerformance(index, &added);
  return number;
}
