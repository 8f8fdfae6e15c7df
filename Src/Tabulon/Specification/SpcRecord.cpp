// Records: field values in storage order.

#include "Specification/SpcRecord.h"

#include "Specification/SpcFields.h"

#include <new>

INT_PTR CRecord::FindField(int fieldId) const {
  for (INT_PTR i = 0; i < m_fields.GetSize(); ++i)
    if (m_fields[i].nFieldId == fieldId)
      return i;
  return -1;
}

// Shared by the records of all specifications, so a change in one also outdates what another has
// cached.
std::atomic<uint64_t> CRecord::s_keyFieldChanges{0};
std::atomic<uint64_t> CRecord::s_sortOrderChanges{0};
std::atomic<uint64_t> CRecord::s_sectionChanges{0};

void CRecord::NoteFieldChange(int fieldId) noexcept {
  // Relaxed order suffices for the count itself; it does not publish the changed field to other
  // threads.
  if (fieldId == SPC_FIELD_NAME || fieldId == SPC_FIELD_MARK || fieldId == SPC_FIELD_PERFORMANCE)
    s_keyFieldChanges.fetch_add(1, std::memory_order_relaxed);
}

int CRecord::AppendField(const KYRFIELDCONT& field) {
  // The duplicate is refused before anything is counted or stored, which keeps field ids unique,
  // as FindField returns only the first match.
  if (FindField(field.nFieldId) >= 0) {
    SetLastError(SPC_ERROR_FIELD_EXISTS);
    return 0;
  }
  NoteFieldChange(field.nFieldId);
  m_fields.Add(field);
  return 1;
}

int CRecord::GetValue(int fieldId, KYRVariant& out) {
  const INT_PTR index = FindField(fieldId);
  if (index < 0)
    return 0;
  out = m_fields[index].value;
  return 1;
}

int CRecord::SetValue(int fieldId, const KYRVariant& value) {
  // -1 starts NextField's iteration: a field under it would restart every walk over the
  // record (a save would write it without end).
  if (fieldId == -1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Told before the lookup and the change, so a watcher can still read the old value and its
  // place. It is also told when an empty value meets a missing field and nothing changes.
  TellWatchers(fieldId);
  const INT_PTR index = FindField(fieldId);
  if (index >= 0) {
    NoteFieldChange(fieldId);
    // Setting an empty value removes the field, and the later fields move down one place.
    if (value.IsEmpty())
      m_fields.RemoveAt(index);
    else
      m_fields[index].value = value;
  } else if (!value.IsEmpty()) {
    // AppendField counts the key field change itself, so this branch must not count it again.
    AppendField(KYRFIELDCONT(fieldId, value));
  }
  NoteValue(fieldId, value);
  return 1;
}

void CRecord::NoteValue(int fieldId, const KYRVariant& value) {
  // SortOrder has its own counter and returns here, leaving the section counter untouched.
  if (fieldId == SPC_FIELD_SORT_ORDER) {
    s_sortOrderChanges.fetch_add(1, std::memory_order_relaxed);
    m_hasSortOrder = !value.IsEmpty();
    m_sortOrder = m_hasSortOrder ? value.GetDouble() : 0.0;
    return;
  }
  LONG* kept;
  uint8_t field;
  switch (fieldId) {
  case SPC_FIELD_PARTITION:
    kept = &m_sections.partition;
    field = SectionValues::kPartition;
    break;
  case SPC_FIELD_PERFORMANCE:
    kept = &m_sections.performance;
    field = SectionValues::kPerformance;
    break;
  case SPC_FIELD_ADDITIONAL_PARTITION:
    kept = &m_sections.additional;
    field = SectionValues::kAdditional;
    break;
  case SPC_FIELD_POSITION:
    kept = &m_sections.position;
    field = SectionValues::kPosition;
    break;
  case SPC_FIELD_FLAGS:
    kept = &m_sections.flags;
    field = SectionValues::kFlags;
    break;
  default: return;
  }
  s_sectionChanges.fetch_add(1, std::memory_order_relaxed);
  // An empty value removes the field (or sets none).
  const bool present = !value.IsEmpty();
  const bool integer = present && value.GetType() == KYRVT_INT;
  *kept = present ? value.GetInt() : 0;
  // Each field owns one bit. With present at 5 (Partition and additional partition), removing
  // Partition gives 5 & ~1 = 4. A value that is not an integer sets its present bit but clears its
  // integer bit.
  m_sections.present = static_cast<uint8_t>(present ? m_sections.present | field : m_sections.present & ~field);
  m_sections.integer = static_cast<uint8_t>(integer ? m_sections.integer | field : m_sections.integer & ~field);
}

// The field id is the cursor: pass -1 to start, then the id last returned. Fields 7 and 3 come as
// 7, 3, then 0 with the id back at -1.
int CRecord::NextField(int& fieldId, KYRVariant& out) {
  INT_PTR next = 0;
  if (fieldId != -1) {
    const INT_PTR index = FindField(fieldId);
    // An id the record no longer holds ends the walk, so removing the current field midway cuts it
    // short.
    next = index < 0 ? m_fields.GetSize() : index + 1;
  }
  if (next >= m_fields.GetSize()) {
    fieldId = -1;
    return 0;
  }
  fieldId = m_fields[next].nFieldId;
  out = m_fields[next].value;
  return 1;
}

std::vector<SpcRecordWatcher*>& CRecord::Watchers() {
  // Built on first use, so it exists even when a watcher registers during static initialisation.
  static std::vector<SpcRecordWatcher*> watchers;
  return watchers;
}

void CRecord::AddWatcher(SpcRecordWatcher* watcher) { Watchers().push_back(watcher); }

void CRecord::RemoveWatcher(SpcRecordWatcher* watcher) {
  std::vector<SpcRecordWatcher*>& watchers = Watchers();
  // Searches from the latest registration and removes one entry only; a watcher added twice stays
  // registered once.
  for (size_t i = watchers.size(); i-- > 0;)
    if (watchers[i] == watcher) {
      watchers.erase(watchers.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
}

// The place counts only when the field is missing. If B was removed from A, B, C, restoring it at
// place 1 puts it before C again; a place of -1 or past the end appends it. Several removals need
// undoing in reverse order for their places to fit.
void CRecord::RestoreValue(int fieldId, const KYRVariant& value, INT_PTR place) {
  const INT_PTR index = FindField(fieldId);
  NoteFieldChange(fieldId);
  if (value.IsEmpty()) {
    if (index >= 0)
      m_fields.RemoveAt(index);
  } else if (index >= 0) {
    m_fields[index].value = value;
  } else if (place >= 0 && place < m_fields.GetSize()) {
    m_fields.InsertAt(place, KYRFIELDCONT(fieldId, value));
  } else {
    m_fields.Add(KYRFIELDCONT(fieldId, value));
  }
  // Keeps the cached SortOrder and section values matching the restored field and raises their
  // counters.
  NoteValue(fieldId, value);
}

CRecord::State CRecord::SavedState() const {
  State state;
  state.fields.reserve(static_cast<size_t>(m_fields.GetSize()));
  for (INT_PTR i = 0; i < m_fields.GetSize(); ++i)
    state.fields.push_back(m_fields[i]);
  // The cached values are copied along with the fields, so the state agrees within itself.
  state.sections = m_sections;
  state.hasSortOrder = m_hasSortOrder;
  state.sortOrder = m_sortOrder;
  return state;
}

IRecord* CreateSpcRecord() {
  void* block = KyrMemNew(sizeof(CRecord), SPC_RECORD_ALLOC_PATH, kCreateSpcRecordAllocLine);
  if (!block)
    return nullptr;
  // The memory is already allocated, so placement new only runs the constructor on it.
  return ::new (block) CRecord();
}
