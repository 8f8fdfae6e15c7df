// The owner entity's id, the two page sets of the export and the highest performance in use.

#include "Specification/Specification.h"

#include "Specification/SpcFields.h"

namespace {

// Linear search for the first equal element. Index 0 is a valid hit, so callers test for >= 0.
template <class T> int IndexIn(const KyrArray<T>& set, const T& value) {
  for (int i = 0; i < set.GetSize(); ++i)
    if (set[i] == value)
      return i;
  return -1;
}

// Adds the value when on and missing, removes it when off and present.
template <class T> void Mark(KyrArray<T>& set, const T& value, bool on) {
  // Looking the value up first keeps Mark from adding a second copy: switching 7 on twice leaves
  // one 7, and a single RemoveAt then takes it out.
  const int index = IndexIn(set, value);
  if (on && index < 0)
    set.Add(value);
  else if (!on && index >= 0)
    set.RemoveAt(index);
}

} // namespace

kyrWorkID* CSpecification::GetOwnerWorkId(kyrWorkID* out) {
  // A null out is skipped and handed back as it came.
  if (out)
    *out = m_ownerWorkId;
  return out;
}

// Names and integer keys are held in separate arrays, so marking a name does not make the key
// query answer true.
bool CSpecification::IsMergeToPageEndName(KyrStringW name) {
  return IndexIn<KyrStringW>(m_mergeToPageEndNames, name) >= 0;
}
bool CSpecification::IsMergeToPageEnd(int key) { return IndexIn<int>(m_mergeToPageEndKeys, key) >= 0; }
void CSpecification::SetMergeToPageEndName(KyrStringW name, bool on) {
  Mark<KyrStringW>(m_mergeToPageEndNames, name, on);
}
void CSpecification::SetMergeToPageEnd(int key, bool on) { Mark<int>(m_mergeToPageEndKeys, key, on); }
// Both halves of the set go together; the new-sheet set is left alone.
void CSpecification::ClearMergeToPageEnd() {
  m_mergeToPageEndKeys.RemoveAll();
  m_mergeToPageEndNames.RemoveAll();
}

bool CSpecification::IsNewSheetName(KyrStringW name) { return IndexIn<KyrStringW>(m_newSheetNames, name) >= 0; }
bool CSpecification::IsNewSheet(int key) { return IndexIn<int>(m_newSheetKeys, key) >= 0; }
void CSpecification::SetNewSheetName(KyrStringW name, bool on) { Mark<KyrStringW>(m_newSheetNames, name, on); }
void CSpecification::SetNewSheet(int key, bool on) { Mark<int>(m_newSheetKeys, key, on); }
void CSpecification::ClearNewSheet() {
  m_newSheetKeys.RemoveAll();
  m_newSheetNames.RemoveAll();
}

// Takes the highest Performance among records with a positive count, or -1 when none qualifies.
// With counts 2, 0, 1 and performances 1, 5, 3 the result is 3, because the record with 5 is
// passed over.
int CSpecification::GetMaxPerformance() {
  KyrIntArray ids;
  GetRecordIds(ids, SPC_LIST_ALL, 0);
  int highest = -1;
  for (int i = 0; i < ids.GetSize(); ++i) {
    KYRVariant count;
    if (!GetRecordValue(ids[i], SPC_FIELD_COUNT, count))
      continue;
    // Only numeric counts are read, so a record whose count has another type is left out.
    const int type = count.GetType();
    if (type != KYRVT_INT && type != KYRVT_DOUBLE)
      continue;
    if (count.GetInt() <= 0)
      continue;
    KYRVariant performance;
    // Stays -1 for a record without an integer performance, which therefore cannot raise the
    // result.
    int number = -1;
    if (GetRecordValue(ids[i], SPC_FIELD_PERFORMANCE, performance) && performance.GetType() == KYRVT_INT)
      number = performance.GetInt();
    if (number > highest)
      highest = number;
  }
  return highest;
}
