// Record administration: records as a set, their lists and filters, totals, sorting, numbering
// and the kept table exporter.
//
// The sorts are stable sorts over the id lists. A pair of records changes places exactly when
// the earlier one must come after the later one, as in the adjacent-pair sorts the lists were
// first sorted with, so the orders are the same: by merge sorts at n log n comparisons, or, where
// a record's place is one 64-bit key (the SortOrder), by a radix sort in linear time.

#include "Specification/Specification.h"
#include "Specification/SpcJournal.h"
#include "Specification/SpcEqualRecords.h"
#include "Specification/SpcModelServices.h"

#include "Specification/SpcCompare.h"
#include "Specification/SpcFields.h"
#include "Specification/SpcHost.h"
#include "Specification/SpcMergeSort.h"
#include "Specification/SpcStyleBlocks.h"
#include "resource.h"

#include <KyManagers.h>
#include <KyrElements.h>
#include <KyrPtr.h>
#include <kywin/collation.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// The section key of a second number (performance or additional partition) and a partition:
// both halves are signed 16-bit values.
int SectionKey(LONGLONG second, LONGLONG partition) { return static_cast<int>(second * 65536 + partition); }
int KeyPartition(int key) { return static_cast<SHORT>(key & 0xFFFF); }
int KeySecond(int key) { return static_cast<SHORT>((static_cast<DWORD>(key) >> 16) & 0xFFFF); }

// A field of a record: present (true, with its value) or not.
bool Field(IRecord* record, int fieldId, KYRVariant& value) { return record && record->GetValue(fieldId, value); }

// A field that holds an integer (type int), with its value; read in place.
bool IntegerField(const CRecord* record, int fieldId, LONG& out) {
  const KYRVariant* value = record ? record->FindValue(fieldId) : nullptr;
  if (!value || value->GetType() != KYRVT_INT)
    return false;
  out = value->GetInt();
  return true;
}

KyrStringW TextField(IRecord* record, int fieldId) {
  KYRVariant value;
  return Field(record, fieldId, value) ? value.ToString() : KyrStringW();
}

void SetIntField(IRecord* record, int fieldId, LONG value) { record->SetValue(fieldId, KYRVariant(value)); }

// The place of each id in a list of records: a table over the range of the ids when they are
// dense, as the ids a specification gives are, else a hash map. The table may be a buffer kept
// from one use to the next.
class IdIndex {
public:
  static constexpr size_t npos = static_cast<size_t>(-1);

  template <class LISTED> explicit IdIndex(const std::vector<LISTED>& listed, std::vector<uint32_t>* buffer = nullptr)
      : m_table(buffer ? *buffer : m_ownTable) {
    m_table.clear();
    if (listed.empty())
      return;
    LONGLONG low = listed.front().id;
    LONGLONG high = low;
    for (const LISTED& entry : listed) {
      low = std::min<LONGLONG>(low, entry.id);
      high = std::max<LONGLONG>(high, entry.id);
    }
    if (high - low <= 4 * static_cast<LONGLONG>(listed.size()) + 64) {
      m_low = low;
      m_table.assign(static_cast<size_t>(high - low + 1), kNone);
      for (size_t i = 0; i < listed.size(); ++i)
        m_table[static_cast<size_t>(listed[i].id - low)] = static_cast<uint32_t>(i);
      return;
    }
    m_map.reserve(listed.size());
    for (size_t i = 0; i < listed.size(); ++i)
      m_map.emplace(listed[i].id, i);
  }
  IdIndex(const IdIndex&) = delete;
  IdIndex& operator=(const IdIndex&) = delete;

  size_t Find(int id) const {
    if (!m_table.empty()) {
      const LONGLONG at = id - m_low;
      if (at < 0 || at >= static_cast<LONGLONG>(m_table.size()))
        return npos;
      const uint32_t place = m_table[static_cast<size_t>(at)];
      return place == kNone ? npos : place;
    }
    const auto found = m_map.find(id);
    return found == m_map.end() ? npos : found->second;
  }

private:
  static constexpr uint32_t kNone = ~uint32_t{0};

  LONGLONG m_low = 0;
  std::vector<uint32_t> m_ownTable;
  std::vector<uint32_t>& m_table;
  std::unordered_map<int, size_t> m_map;
};

// The one comparison of an item's texts (its Name, its Mark), which the listing folds rows by:
// lstrcmpW, so texts the user cannot tell apart (a soft hyphen or a zero-width space more, a
// letter composed or decomposed) are one text, and texts of another case are two. An empty value
// is the empty text.
bool SameItemText(const KyrStringW& a, const KyrStringW& b) {
  // Texts of the same code units are equal in any collation: the collation is asked only where
  // they differ.
  return a == b || ::lstrcmpW(a, b) == 0;
}

// The fields the list of records equal to a record (SPC_LIST_EQUAL) compares, as the listing
// reads them: Position and Partition by their numbers (GetInt: an empty Position and the
// Position 0 are both "no number yet"), Name and Mark by SameItemText.
struct EqualFields {
  LONG position = 0;
  LONG partition = -1;
  KyrStringW name;
  KyrStringW mark;
  KYRVariant performance;

  explicit EqualFields(IRecord* record) {
    KYRVariant value;
    if (Field(record, SPC_FIELD_POSITION, value))
      position = value.GetInt();
    if (Field(record, SPC_FIELD_PARTITION, value) && !value.IsEmpty())
      partition = value.GetInt();
    if (Field(record, SPC_FIELD_NAME, value) && !value.IsEmpty())
      name = value.ToString();
    if (Field(record, SPC_FIELD_MARK, value) && !value.IsEmpty())
      mark = value.ToString();
    Field(record, SPC_FIELD_PERFORMANCE, performance);
  }
};

// Whether the other record is listed among those equal to the model.
bool ListedAsEqual(const EqualFields& model, const EqualFields& other) {
  if (other.position != model.position || other.partition != model.partition || !SameItemText(other.name, model.name) ||
      !SameItemText(other.mark, model.mark))
    return false;
  // Records without a number yet are told apart by their performance.
  if (model.position == 0 && other.performance.GetType() == KYRVT_INT &&
      !(model.performance.GetType() == KYRVT_INT && other.performance.GetInt() == model.performance.GetInt()))
    return false;
  return true;
}

// Records listed as equal share the class of their Position, Partition, Name and Mark: the
// numbers, and the texts' collation hash (the same for texts lstrcmpW calls equal).
size_t EqualityClass(const EqualFields& fields) {
  size_t seed = std::hash<LONG>()(fields.position);
  seed = seed * 1000003u ^ std::hash<LONG>()(fields.partition);
  seed = seed * 1000003u ^ kywin::CollationHash(fields.name);
  return seed * 1000003u ^ kywin::CollationHash(fields.mark);
}

// Records grouped by a value, as a map from the value to its records would hold them, but kept in
// flat arrays: at 100 000 records a list allocated per value costs more than the numbering.
class ValueGroups {
public:
  static constexpr uint32_t npos = ~uint32_t{0};

  // A value and a record packed into one number that orders by value, then by record.
  static uint64_t Member(LONG value, size_t record) {
    return (uint64_t{static_cast<uint32_t>(value) ^ 0x80000000u} << 32) | static_cast<uint32_t>(record);
  }

  // The members (Member of a value and a record, each record given once, under records, in the
  // order of their records); a group lists its records in their order. The members' buffer is
  // sorted in place (buffer is room for the sort); groupOf is a buffer for the group of each
  // record.
  ValueGroups(std::vector<uint64_t>& members, size_t records, std::vector<uint32_t>& groupOf,
              std::vector<uint64_t>& buffer)
      : m_members(members), m_groupOf(groupOf) {
    m_groupOf.assign(records, npos);
    // Already in the order of their records, the members need a stable sort by value only: the
    // passes over the record's bytes are left out.
    SpcRadixSort(members, buffer, [](uint64_t member) { return member >> 32; });
    for (size_t i = 0; i < m_members.size(); ++i) {
      if (i == 0 || ValueOf(m_members[i]) != ValueOf(m_members[i - 1])) {
        m_starts.push_back(static_cast<uint32_t>(i));
        m_values.push_back(ValueOf(m_members[i]));
      }
      m_groupOf[RecordOf(m_members[i])] = static_cast<uint32_t>(m_starts.size() - 1);
    }
    m_erased.assign(m_starts.size(), false);
  }

  // The group of the value asked for a record: the record's own group while it holds the value it
  // was grouped by, so most look-ups search nothing.
  uint32_t FindFor(size_t record, LONG value) const {
    const uint32_t own = m_groupOf[record];
    if (own != npos && m_values[own] == value)
      return m_erased[own] ? npos : own;
    return Find(value);
  }

  // The group of the value, npos when there is none or it was erased.
  uint32_t Find(LONG value) const {
    const auto at = std::lower_bound(m_values.begin(), m_values.end(), value);
    if (at == m_values.end() || *at != value)
      return npos;
    const uint32_t group = static_cast<uint32_t>(at - m_values.begin());
    return m_erased[group] ? npos : group;
  }

  template <class VISIT> void ForEachMember(uint32_t group, VISIT visit) const {
    const size_t end = group + 1 < m_starts.size() ? m_starts[group + 1] : m_members.size();
    for (size_t i = m_starts[group]; i < end; ++i)
      visit(RecordOf(m_members[i]));
  }

  void Erase(uint32_t group) { m_erased[group] = true; }

private:
  static LONG ValueOf(uint64_t member) { return static_cast<LONG>(static_cast<uint32_t>(member >> 32) ^ 0x80000000u); }
  static size_t RecordOf(uint64_t member) { return static_cast<uint32_t>(member); }

  const std::vector<uint64_t>& m_members;
  std::vector<uint32_t> m_starts;
  // The value of each group, in one small array: a look-up reads it and not the members.
  std::vector<LONG> m_values;
  std::vector<uint32_t>& m_groupOf;
  std::vector<bool> m_erased;
};

// The key of a SortOrder that is a number: keys compare as the numbers do (-0.0 and 0.0 alike),
// and all lie below kUnordered, the key of a record without a SortOrder.
constexpr uint64_t kUnordered = ~uint64_t{0};
// Above the key of every number (+inf gives 0xFFF0...): the order index's mark of an id without a
// record.
constexpr uint64_t kNoRecord = kUnordered - 1;

uint64_t SortOrderKey(double order) {
  const uint64_t bits = std::bit_cast<uint64_t>(order + 0.0);
  return bits >> 63 ? ~bits : bits | (uint64_t{1} << 63);
}

// Sorts the entries stably by key. Those without a SortOrder (kUnordered, the largest key) end
// the list in their order as they are: only the others go through the passes of the radix
// sort, whose bytes then mostly agree (kUnordered differs from a number in every byte).
// unordered is room for those meanwhile (kept from call to call: at 100 000 records a fresh one
// costs a page fault for every 4 KB).
template <class ENTRY>
void SortByOrderKey(std::vector<ENTRY>& entries, std::vector<ENTRY>& buffer, std::vector<ENTRY>& unordered) {
  unordered.clear();
  size_t kept = 0;
  for (const ENTRY& e : entries) {
    if (e.key == kUnordered)
      unordered.push_back(e);
    else
      entries[kept++] = e;
  }
  entries.resize(kept);
  SpcRadixSort(entries, buffer, [](const ENTRY& e) { return e.key; });
  entries.insert(entries.end(), unordered.begin(), unordered.end());
}

// Fetches the record 16 places ahead, and the fields of the one 8 ahead (its record came in by
// then), for a walk over the records.
void PrefetchAhead(const std::vector<CRecord*>& records, size_t at) {
  if (at + 32 < records.size() && records[at + 32])
    records[at + 32]->Prefetch();
  if (at + 16 < records.size() && records[at + 16])
    records[at + 16]->PrefetchFields();
}

// As ListAll: an excluded record is one whose Flags, an integer, say so.
bool Excluded(const CRecord::SectionValues& values) {
  return values.HasInteger(CRecord::SectionValues::kFlags) && (values.flags & SPC_RECORD_EXCLUDED);
}

} // namespace

// The section values of a record as the section lists read them: the Partition and the
// Performance as integers (-1 without one), the additional partition where it is an integer
// (0 otherwise).
CSpecification::SectionFields CSpecification::SectionFieldsOf(int id, CRecord* record) {
  using Values = CRecord::SectionValues;
  const Values& v = record->Sections();
  return {id, record, v.Has(Values::kPartition) ? v.partition : -1, v.Has(Values::kPerformance) ? v.performance : -1,
          v.HasInteger(Values::kAdditional) ? v.additional : 0};
}

// ---- Records as a set ----

IRecord* CSpecification::GetRecord(int id) { return id == -1 ? nullptr : FindRecord(id); }

int CSpecification::AddRecordObject(IRecord* record) {
  CRecord* stored = dynamic_cast<CRecord*>(record);
  if (!stored) {
    SetLastError(SPC_ERROR_NO_RECORD);
    return -1;
  }
  stored->addRef();
  const int own = stored->GetId();
  const int id = own >= 0 && !FindRecord(own) ? own : NewRecordId();
  if (own == -1)
    stored->SetId(id);
  KYRVariant order;
  if (!stored->GetValue(SPC_FIELD_SORT_ORDER, order) || order.GetInt() == -1)
    SetIntField(stored, SPC_FIELD_SORT_ORDER, stored->GetId());
  if (FindRecord(stored->GetId()))
    stored->SetId(NewRecordId());
  // Past the last 32-bit id there is none to give.
  if (stored->GetId() == -1) {
    stored->release();
    return -1;
  }
  if (m_pJournal)
    m_pJournal->BeforeMembershipChange(stored->GetId(), nullptr);
  try {
    m_records[stored->GetId()] = stored;
    ++m_nStoreChanges;
  } catch (...) {
    stored->release();
    throw;
  }
  return stored->GetId();
}

bool CSpecification::DeleteRecord(int id) {
  if (CRecord* record = FindRecord(id)) {
    if (m_pJournal)
      m_pJournal->BeforeMembershipChange(id, record);
    record->release();
  }
  ++m_nStoreChanges;
  return m_records.RemoveKey(id);
}

int CSpecification::CopyRecordValues(IRecord* target, int sourceId, ISpecificationStyle* targetStyle) {
  CRecord* source = FindRecord(sourceId);
  if (!source || !target)
    return 0;
  int fieldId = -1;
  KYRVariant value;
  while (source->NextField(fieldId, value)) {
    if (targetStyle && fieldId >= SPC_FIRST_USER_FIELD) {
      // User fields of two styles meet by their key names.
      KyrStringW name;
      GetFieldName(&name, fieldId);
      const int targetId = targetStyle->FindFieldByName(name);
      if (targetId != -1)
        target->SetValue(targetId, value);
      continue;
    }
    target->SetValue(fieldId, value);
  }
  return 1;
}

int CopyRecordFields(CSpecification* /*specification*/, IRecord* target, IRecord* source) {
  if (!target || !source) {
    SetLastError(SPC_ERROR_NO_RECORD);
    return 0;
  }
  int fieldId = -1;
  KYRVariant value;
  while (source->NextField(fieldId, value))
    target->SetValue(fieldId, value);
  return 1;
}

// ---- Lists ----

std::vector<CSpecification::ListedRecord> CSpecification::ListAll() {
  std::vector<ListedRecord> listed;
  listed.reserve(static_cast<size_t>(m_records.GetCount()));
  m_records.ForEachAhead([&listed](int id, CRecord* record) { listed.push_back({id, record}); });
  // The records are read after the walk over the store, each asked for some records ahead.
  size_t kept = 0;
  for (size_t i = 0; i < listed.size(); ++i) {
    if (i + 16 < listed.size())
      listed[i + 16].record->Prefetch();
    if (!Excluded(listed[i].record->Sections()))
      listed[kept++] = listed[i];
  }
  listed.resize(kept);
  return listed;
}

int CSpecification::GetRecordIds(KyrIntArray& result, int kind, int key) {
  if (kind != SPC_LIST_ALL) {
    KyrIntArray all;
    GetRecordIds(all, SPC_LIST_ALL, 0);
    return FilterRecords(result, all, kind, key);
  }
  result.SetSize(0, static_cast<LONGLONG>(m_records.GetCount()) + 1);
  for (const ListedRecord& listed : ListAll())
    result.Add(listed.id);
  if (key)
    SortRecords(result, SPC_SORT_BY_ORDER);
  return 1;
}

std::vector<CSpecification::SectionFields> CSpecification::ReadSectionFields(const KyrIntArray& source) {
  std::vector<ListedRecord> listed;
  listed.reserve(static_cast<size_t>(source.GetSize()));
  for (int i = 0; i < source.GetSize(); ++i)
    if (CRecord* record = FindRecord(source[i]))
      listed.push_back({source[i], record});
  return ReadSectionFields(listed);
}

std::vector<CSpecification::SectionFields> CSpecification::ReadSectionFields(const std::vector<ListedRecord>& listed) {
  // The records keep these values beside their ids: over 100 000 records a walk is mostly the
  // wait for each record to come in from memory, so each is asked for some records ahead.
  std::vector<SectionFields> fields;
  fields.reserve(listed.size());
  for (size_t i = 0; i < listed.size(); ++i) {
    if (i + 16 < listed.size())
      listed[i + 16].record->Prefetch();
    fields.push_back(SectionFieldsOf(listed[i].id, listed[i].record));
  }
  return fields;
}

void CSpecification::ListAllWithSections(std::vector<ListedRecord>& listed, std::vector<SectionFields>& fields,
                                         const SectionVisit& visit) {
  // The records of the store are listed first and read after, each fetched a few ahead of its
  // reading.
  std::vector<int>& ids = m_scratch.ids;
  std::vector<CRecord*>& records = m_scratch.records;
  ids.clear();
  records.clear();
  ids.reserve(static_cast<size_t>(m_records.GetCount()));
  records.reserve(ids.capacity());
  m_records.ForEachAhead([&ids, &records](int id, CRecord* record) {
    ids.push_back(id);
    records.push_back(record);
  });
  listed.clear();
  listed.reserve(records.size());
  fields.clear();
  fields.reserve(records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    if (i + 16 < records.size())
      records[i + 16]->Prefetch();
    CRecord* record = records[i];
    if (Excluded(record->Sections()))
      continue;
    listed.push_back({ids[i], record});
    fields.push_back(SectionFieldsOf(ids[i], record));
    visit(listed.size() - 1, *record);
  }
}

bool CSpecification::InSection(const SectionFields& f, int kind, int key, int type) {
  const int partition = KeyPartition(key);
  const int second = KeySecond(key);
  if (type == SPC_DOC_WIRING)
    return f.partition == partition && f.additional == second;
  if (partition == -1) {
    // The records without a valid partition, and those whose performance the section lists
    // do not show.
    if (FindPartitionIndex(f.partition) < 0)
      return true;
    if (type == SPC_DOC_SIMPLE)
      return f.performance >= 1;
    if (type == SPC_DOC_GROUP_A)
      return f.performance >= 0 && FindPerformance(f.performance) < 0;
    return false;
  }
  return f.partition == partition && (kind == SPC_LIST_PARTITION || f.performance == second ||
                                      (f.performance == 0 && type == SPC_DOC_SIMPLE) || type == SPC_DOC_GROUP_B);
}

void CSpecification::SectionMembers(const std::vector<SectionFields>& fields, int kind, int key,
                                    std::vector<uint32_t>& members) {
  members.clear();
  const int type = GetDocumentType();
  for (size_t i = 0; i < fields.size(); ++i)
    if (InSection(fields[i], kind, key, type))
      members.push_back(static_cast<uint32_t>(i));
}

bool CSpecification::SectionListsRecord(int key, int id) {
  CRecord* record = FindRecord(id);
  return record && !Excluded(record->Sections()) &&
         InSection(SectionFieldsOf(id, record), SPC_LIST_SECTION, key, GetDocumentType());
}

void CSpecification::ListSection(KyrIntArray& result, const std::vector<SectionFields>& fields, int kind, int key,
                                 const RecordFinder& find, bool storeUnordered, const EqualLister& listEqual) {
  std::vector<uint32_t> members;
  SectionMembers(fields, kind, key, members);
  result.SetSize(0, 30);
  for (const size_t i : members)
    result.Add(fields[i].id);
  SortRecordsWith(result, SPC_SORT_BY_ORDER, find, false, false, storeUnordered, listEqual);
}

void CSpecification::ListSectionInOrder(KyrIntArray& ids, int key) {
  KyrIntArray all;
  GetRecordIds(all, SPC_LIST_ALL, 0);
  ListSection(ids, ReadSectionFields(all), SPC_LIST_SECTION, key, StoreFinder(), false);
}

CSpecification::SectionReading::SectionReading(CSpecification& specification)
    : m_specification(specification), m_find(specification.StoreFinder()),
      m_storeChanges(specification.m_nStoreChanges), m_sectionChanges(CRecord::SectionValueChanges()),
      m_keyChanges(CRecord::KeyFieldChanges()) {
  specification.ListAllWithSections(m_listed, m_fields, [](size_t, CRecord&) {});
}

void CSpecification::SectionReading::List(KyrIntArray& ids, int key) {
  m_specification.ListSection(ids, m_fields, SPC_LIST_SECTION, key, m_find, false);
}

void CSpecification::SectionReading::ListPartition(KyrIntArray& ids, int key) {
  m_specification.ListSection(ids, m_fields, SPC_LIST_PARTITION, key, m_find, false);
}

void CSpecification::SectionReading::ListAll(KyrIntArray& ids) const {
  ids.SetSize(0, static_cast<LONGLONG>(m_listed.size()) + 1);
  for (const ListedRecord& listed : m_listed)
    ids.Add(listed.id);
}

void CSpecification::SectionReading::ListStored(KyrIntArray& ids, int key) {
  m_specification.ListSection(ids, m_fields, SPC_LIST_SECTION, key, m_find, true,
                              [this](int id, KyrIntArray& equal) { Equal(id, equal); });
}

// The records read, by Partition and Position as their section values hold them: records listed
// as equal have equal Partitions and Positions as numbers, which read alike there. Each
// record's compared fields are read when a list first needs them.
struct CSpecification::SectionReading::EqualGroups {
  std::unordered_map<uint64_t, std::vector<size_t>> byPlace; // places in the reading
  std::unordered_set<LONG> partitions;                       // those grouped so far
  std::unordered_map<size_t, EqualFields> fields;

  // An empty Position reads as 0 there, as the list compares it.
  static uint64_t Place(LONG partition, const CRecord::SectionValues& values) {
    return uint64_t{static_cast<uint32_t>(partition)} << 32 | static_cast<uint32_t>(values.position);
  }
};

CSpecification::SectionReading::~SectionReading() = default;

void CSpecification::SectionReading::Equal(int id, KyrIntArray& out) {
  out.SetSize(0);
  const auto known = m_equalOf.find(id);
  if (known != m_equalOf.end()) {
    out.SetSize(0, static_cast<LONGLONG>(known->second.size()) + 1);
    for (const int each : known->second)
      out.Add(each);
    return;
  }
  CRecord* record = m_specification.FindRecord(id);
  if (!record)
    return;
  if (!m_equal)
    m_equal = std::make_unique<EqualGroups>();
  // Only the records read with the record's Partition are grouped, those of each once.
  const LONG partition = SectionFieldsOf(id, record).partition;
  if (m_equal->partitions.insert(partition).second)
    for (size_t k = 0; k < m_fields.size(); ++k)
      if (m_fields[k].partition == partition)
        m_equal->byPlace[EqualGroups::Place(partition, m_fields[k].record->Sections())].push_back(k);
  const auto candidates = m_equal->byPlace.find(EqualGroups::Place(partition, record->Sections()));
  if (candidates != m_equal->byPlace.end()) {
    const EqualFields model(record);
    for (const size_t k : candidates->second) {
      auto at = m_equal->fields.find(k);
      if (at == m_equal->fields.end())
        at = m_equal->fields.emplace(k, EqualFields(m_fields[k].record)).first;
      if (ListedAsEqual(model, at->second))
        out.Add(m_fields[k].id);
    }
  }
  m_equalOf.emplace(id, std::vector<int>(out.GetData(), out.GetData() + out.GetSize()));
}

bool CSpecification::SectionReading::Current() const {
  return m_storeChanges == m_specification.m_nStoreChanges && m_sectionChanges == CRecord::SectionValueChanges() &&
         m_keyChanges == CRecord::KeyFieldChanges();
}

void CSpecification::SortInOrder(KyrIntArray& ids) {
  SortRecordsWith(ids, SPC_SORT_BY_ORDER, StoreFinder(), true, false, false);
}

int CSpecification::FilterRecords(KyrIntArray& result, const KyrIntArray& source, int kind, int key) {
  result.SetSize(0, 30);
  switch (kind) {
  case SPC_LIST_ALL: result.Copy(source); return 1;

  case SPC_LIST_SECTION:
  case SPC_LIST_PARTITION: ListSection(result, ReadSectionFields(source), kind, key, StoreFinder()); return 1;

  case SPC_LIST_POSITIONED: {
    // The records with a Position above 0 in list order; with key, only the first of each
    // Position. Found by one sort of (Position, place) rather than a set grown record by record.
    std::vector<std::pair<LONG, int>> positioned;
    positioned.reserve(static_cast<size_t>(source.GetSize()));
    for (int i = 0; i < source.GetSize(); ++i) {
      LONG position = 0;
      if (IntegerField(FindRecord(source[i]), SPC_FIELD_POSITION, position) && position > 0)
        positioned.emplace_back(position, i);
    }
    std::vector<bool> first(static_cast<size_t>(source.GetSize()), !key);
    LONG highest = 0;
    for (const auto& [position, place] : positioned)
      highest = std::max(highest, position);
    if (key && static_cast<size_t>(highest) <= 16 * positioned.size() + 1024) {
      // Numbers of the usual range: a mark per number, taken in list order.
      std::vector<bool> seen(static_cast<size_t>(highest) + 1, false);
      for (const auto& [position, place] : positioned)
        if (!seen[static_cast<size_t>(position)])
          seen[static_cast<size_t>(position)] = first[static_cast<size_t>(place)] = true;
    } else if (key) {
      std::vector<std::pair<LONG, int>> byPosition(positioned);
      std::sort(byPosition.begin(), byPosition.end());
      for (size_t k = 0; k < byPosition.size(); ++k)
        if (k == 0 || byPosition[k].first != byPosition[k - 1].first)
          first[static_cast<size_t>(byPosition[k].second)] = true;
    }
    // Room for every record at once: grown by 30 the list was copied over and over.
    result.SetSize(0, static_cast<LONGLONG>(positioned.size()) + 1);
    for (const auto& [position, place] : positioned)
      if (first[static_cast<size_t>(place)])
        result.Add(source[place]);
    return 1;
  }

  case SPC_LIST_POSITION:
    if (!key)
      return 1;
    for (int i = 0; i < source.GetSize(); ++i) {
      LONG position = 0;
      if (IntegerField(FindRecord(source[i]), SPC_FIELD_POSITION, position) && position == key)
        result.Add(source[i]);
    }
    SortRecords(result, SPC_SORT_BY_ORDER);
    return 1;

  case SPC_LIST_EQUAL: {
    CRecord* model = FindRecord(key);
    if (!model)
      return 1;
    const EqualFields fields(model);
    for (int i = 0; i < source.GetSize(); ++i) {
      CRecord* record = FindRecord(source[i]);
      if (record && ListedAsEqual(fields, EqualFields(record)))
        result.Add(source[i]);
    }
    return 1;
  }

  default: SetLastError(SPC_ERROR_UNSERVED_KIND); return 0;
  }
}

struct SpcEqualRecords::Data {
  std::vector<int> ids;
  std::vector<EqualFields> fields;
  std::unordered_map<size_t, std::vector<size_t>> classes;
};

SpcEqualRecords::SpcEqualRecords(CSpecification* specification) : m_pSpecification(specification), m_pData(new Data) {
  if (!specification)
    return;
  // The same records, in the same order, as the listing of kind 5 walks.
  KyrIntArray all;
  specification->GetRecordIds(all, SPC_LIST_ALL, 0);
  Fill(all);
}

SpcEqualRecords::SpcEqualRecords(CSpecification* specification, const KyrIntArray& all)
    : m_pSpecification(specification), m_pData(new Data) {
  if (specification)
    Fill(all);
}

void SpcEqualRecords::Fill(const KyrIntArray& all) {
  CSpecification* specification = m_pSpecification;
  m_pData->ids.reserve(static_cast<size_t>(all.GetSize()));
  m_pData->fields.reserve(static_cast<size_t>(all.GetSize()));
  for (int i = 0; i < all.GetSize(); ++i) {
    IRecord* record = specification->GetRecord(all[i]);
    if (!record)
      continue;
    m_pData->ids.push_back(all[i]);
    m_pData->fields.emplace_back(record);
    m_pData->classes[EqualityClass(m_pData->fields.back())].push_back(m_pData->ids.size() - 1);
  }
}

SpcEqualRecords::~SpcEqualRecords() { delete m_pData; }

void SpcEqualRecords::Equal(int id, KyrIntArray& out) const {
  out.SetSize(0);
  IRecord* model = m_pSpecification ? m_pSpecification->GetRecord(id) : nullptr;
  if (!model)
    return;
  // Records listed as equal share the class of the compared fields.
  const EqualFields fields(model);
  const auto found = m_pData->classes.find(EqualityClass(fields));
  if (found == m_pData->classes.end())
    return;
  for (const size_t k : found->second)
    if (ListedAsEqual(fields, m_pData->fields[k]))
      out.Add(m_pData->ids[k]);
}

namespace {

// What RemoveDuplicates tells records apart by.
struct DuplicateFields {
  LONG position;
  KyrStringW name;
  KyrStringW mark;
  bool removesNothing; // an item of its own: no number yet, or no name, no mark and no positive Position

  // Read in place: a walk over a section reads thousands of records.
  explicit DuplicateFields(const CRecord* record) {
    static const KYRVariant kNone;
    auto field = [record](int fieldId) -> const KYRVariant& {
      const KYRVariant* value = record ? record->FindValue(fieldId) : nullptr;
      return value ? *value : kNone;
    };
    const KYRVariant& nameValue = field(SPC_FIELD_NAME);
    const KYRVariant& markValue = field(SPC_FIELD_MARK);
    if (!nameValue.IsEmpty())
      name = nameValue.ToString();
    if (!markValue.IsEmpty())
      mark = markValue.ToString();
    // An empty Position and the Position 0 both wait for a number: the numbering gives each such
    // row a number of its own, so each is an item of its own.
    position = field(SPC_FIELD_POSITION).GetInt();
    removesNothing = position == 0 || (name.IsEmpty() && mark.IsEmpty() && position < 0);
  }
  bool SameClass(const DuplicateFields& other) const {
    return position == other.position && SameItemText(name, other.name) && SameItemText(mark, other.mark);
  }
  // Whether the listing folds the other record into this one's row: one comparison for the
  // listing, the item, the check and the exports.
  bool Removes(const DuplicateFields& other) const { return !removesNothing && SameClass(other); }
};

} // namespace

void CSpecification::RemoveDuplicates(KyrIntArray& ids) {
  std::vector<std::pair<int, int>> folded;
  RemoveDuplicatesFolding(ids, folded);
}

void CSpecification::RemoveDuplicatesFolding(KyrIntArray& ids, std::vector<std::pair<int, int>>& folded) {
  // A record goes when an earlier record that stays has its Position (a number other than 0), its
  // name and its mark (SameItemText), and that record has a name, a mark or a positive Position.
  // Records of one class are equal to one another, so a record goes when its class holds such an
  // earlier record, and folds into the first of them.
  struct Class {
    DuplicateFields fields;
    int firstModel = -1; // place of the first record that stays and removes its equals
  };
  std::vector<Class> classes;
  std::unordered_map<size_t, std::vector<size_t>> byHash;
  folded.clear();
  const int size = ids.GetSize();
  int kept = 0;
  for (int j = 0; j < size; ++j) {
    DuplicateFields fields(FindRecord(ids[j]));
    // No record without a number yet removes one, or is removed.
    if (fields.position == 0) {
      ids[kept++] = ids[j];
      continue;
    }
    size_t hash = std::hash<LONG>()(fields.position);
    hash = hash * 1000003u ^ kywin::CollationHash(fields.name);
    hash = hash * 1000003u ^ kywin::CollationHash(fields.mark);
    std::vector<size_t>& candidates = byHash[hash];
    Class* own = nullptr;
    for (const size_t c : candidates)
      if (classes[c].fields.SameClass(fields)) {
        own = &classes[c];
        break;
      }
    if (own && own->firstModel >= 0) {
      folded.emplace_back(own->firstModel, ids[j]);
      continue;
    }
    const int place = kept;
    ids[kept++] = ids[j];
    if (fields.removesNothing)
      continue;
    if (!own) {
      candidates.push_back(classes.size());
      classes.push_back({std::move(fields)});
      own = &classes.back();
    }
    own->firstModel = place;
  }
  ids.SetSize(kept);
}

bool CSpecification::RemovedAsDuplicateOf(int kept, int other) {
  return DuplicateFields(FindRecord(kept)).Removes(DuplicateFields(FindRecord(other)));
}

std::vector<int> CSpecification::RemovedAsDuplicatesOf(int kept, const KyrIntArray& others) {
  // RemovedAsDuplicateOf for each, the kept record read once.
  std::vector<int> removed;
  const DuplicateFields first(FindRecord(kept));
  if (first.removesNothing)
    return removed;
  for (int i = 0; i < others.GetSize(); ++i)
    if (others[i] != kept && first.Removes(DuplicateFields(FindRecord(others[i]))))
      removed.push_back(others[i]);
  return removed;
}

// ---- The kept table exporter ----

int CSpecification::SetTableExporter(IMObject* exporter) {
  if (exporter)
    exporter->addRef();
  IMObject* old = m_pTableExporter;
  m_pTableExporter = exporter;
  if (old)
    old->release();
  return 1;
}

IMObject* CSpecification::GetTableExporter() {
  if (m_pTableExporter)
    m_pTableExporter->addRef();
  return m_pTableExporter;
}

// ---- Totals ----

std::vector<bool> CSpecification::SectionsWithRecords(const std::vector<int>& keys) {
  std::vector<ListedRecord> listed;
  std::vector<SectionFields> fields;
  ListAllWithSections(listed, fields, [](size_t, CRecord&) {});
  std::vector<bool> has(keys.size(), false);
  std::vector<uint32_t> members;
  for (size_t k = 0; k < keys.size(); ++k) {
    SectionMembers(fields, SPC_LIST_SECTION, keys[k], members);
    has[k] = !members.empty();
    // Sorting a list by SortOrder stores an order in records that have none when none of them
    // has one (or the list has one record): such a list is made and sorted as GetRecordIds
    // makes it, so that the records end as they would.
    bool ordered = false;
    for (size_t i = 0; members.size() >= 2 && i < members.size() && !ordered; ++i) {
      double value = 0.0;
      ordered = fields[members[i]].record->SortOrder(value) && SortOrderKey(value) != kUnordered;
    }
    if (has[k] && !ordered) {
      KyrIntArray listed;
      ListSection(listed, fields, SPC_LIST_SECTION, keys[k], StoreFinder());
    }
  }
  return has;
}

double CSpecification::GetTotalMass() {
  // The listed records as GetRecordIds gives them, in its order (the sum is the same to the
  // bit), without looking each id up again.
  double total = 0.0;
  for (const ListedRecord& listed : ListAll()) {
    CRecord* record = listed.record;
    KYRVariant mass;
    KYRVariant count;
    Field(record, SPC_FIELD_MASS, mass);
    const double pieces = Field(record, SPC_FIELD_COUNT, count) && !count.IsEmpty() ? count.GetDouble() : 1.0;
    total += mass.GetDouble() * pieces;
  }
  if (m_pStyle) {
    SpcExportSettings settings;
    m_pStyle->GetExportBlock(SPC_EXPORT_BLOCK_SETTINGS, &settings, sizeof(settings));
    if (settings.nMassDigits >= 0)
      total = RoundToDigits(total, settings.nMassDigits);
  }
  return total;
}

// ---- Sorting ----

CSpecification::RecordFinder CSpecification::StoreFinder() {
  return [this](int id) { return FindRecord(id); };
}

int CSpecification::SortRecords(KyrIntArray& ids, int mode) { return SortRecordsWith(ids, mode, StoreFinder(), true); }

void CSpecification::SortOrdersAsSortWould(const KyrIntArray& ids) {
  // The same walk as the sort's, so that "ordered" means exactly what it means there; the list
  // itself is left as it is.
  KyrIntArray list;
  list.Copy(ids);
  SortRecordsWith(list, SPC_SORT_BY_ORDER, StoreFinder(), true, true);
}

const CSpecification::OrderIndex* CSpecification::OrderIndexFor(int listSize) {
  OrderIndex& index = m_orderIndex;
  if (index.storeChanges == m_nStoreChanges && index.orderChanges == CRecord::SortOrderChanges())
    return index.usable ? &index : nullptr;
  // Made again only for a list long enough that reading its records would cost about as much
  // as the walk over the store.
  const LONGLONG stored = m_records.GetCount();
  if (static_cast<LONGLONG>(listSize) * 8 < stored)
    return nullptr;
  const uint64_t orderChanges = CRecord::SortOrderChanges();
  index.usable = false;
  index.slots.clear();
  std::vector<int> ids;
  std::vector<CRecord*> records;
  ids.reserve(static_cast<size_t>(stored));
  records.reserve(static_cast<size_t>(stored));
  LONGLONG lowest = 0;
  LONGLONG highest = -1;
  m_records.ForEachAhead([&](int id, CRecord* record) {
    if (ids.empty() || id < lowest)
      lowest = id;
    if (ids.empty() || id > highest)
      highest = id;
    ids.push_back(id);
    records.push_back(record);
  });
  // The ids index the array: ids spread far apart would make it mostly empty.
  const LONGLONG span = highest - lowest + 1;
  bool usable = span <= 2 * static_cast<LONGLONG>(ids.size()) + 1024;
  if (usable) {
    index.firstId = static_cast<int>(lowest);
    index.slots.assign(static_cast<size_t>(span), kNoRecord);
    for (size_t i = 0; i < records.size() && usable; ++i) {
      if (i + 16 < records.size())
        records[i + 16]->Prefetch();
      double value = 0.0;
      uint64_t key = kUnordered;
      if (records[i]->SortOrder(value)) {
        // NaN orders nothing consistently: such lists are sorted by the records themselves.
        usable = !std::isnan(value);
        key = SortOrderKey(value);
      }
      index.slots[static_cast<size_t>(ids[i] - lowest)] = key;
    }
  }
  if (!usable)
    index.slots.clear();
  index.usable = usable;
  index.storeChanges = m_nStoreChanges;
  index.orderChanges = orderChanges;
  return usable ? &index : nullptr;
}

int CSpecification::SortRecordsWith(KyrIntArray& ids, int mode, const RecordFinder& find, bool fromStore,
                                    bool placesOnly, bool storeUnordered, const EqualLister& listEqual) {
  if (mode == SPC_SORT_STORE_ORDER) {
    StoreOrder(ids, find, listEqual);
    return 1;
  }
  if (mode != SPC_SORT_BY_ORDER)
    return 0;

  // Records with a SortOrder come first, by their values; those without keep their order. An id
  // without a record never changes place, and nothing passes it: it splits the list into runs
  // that are sorted each on its own.
  bool anyOrdered = false;
  const int size = ids.GetSize();
  if (size >= 2) {
    std::vector<OrderEntry>& run = m_scratch.orderEntries;
    run.clear();
    run.reserve(static_cast<size_t>(size));
    bool notNumber = false; // a SortOrder that is NaN
    auto sortRun = [&](int end) {
      if (run.size() >= 2) {
        for (const OrderEntry& e : run)
          anyOrdered = anyOrdered || e.key != kUnordered;
        if (notNumber) {
          // NaN orders nothing consistently: the merge sort's own moves decide, as always.
          std::vector<std::pair<bool, double>> orders;
          orders.reserve(run.size());
          for (const OrderEntry& e : run) {
            KYRVariant order;
            const bool ordered = find(e.id)->GetValue(SPC_FIELD_SORT_ORDER, order);
            orders.emplace_back(ordered, ordered ? order.GetDouble() : 0.0);
          }
          SpcMergeSort(run, [&orders](const OrderEntry& earlier, const OrderEntry& later) {
            const auto& a = orders[earlier.place];
            const auto& b = orders[later.place];
            return b.first && (!a.first || b.second < a.second);
          });
        } else if (!placesOnly) {
          // In the order of their places already: stable by key is by key and place.
          SortByOrderKey(run, m_scratch.orderBuffer, m_scratch.orderUnordered);
        }
        // (Unsorted, a run without NaN is in its sorted order whenever the sort stores anything:
        // only when none of it is ordered, and then the stable sort moves nothing.)
        for (size_t k = 0; k < run.size(); ++k)
          ids[end - static_cast<int>(run.size()) + static_cast<int>(k)] = run[k].id;
      }
      run.clear();
      notNumber = false;
    };
    // A long list of the store's records takes the SortOrders from the order index.
    if (const OrderIndex* index = fromStore ? OrderIndexFor(size) : nullptr) {
      const std::vector<uint64_t>& slots = index->slots;
      for (int i = 0; i < size; ++i) {
        const LONGLONG at = static_cast<LONGLONG>(ids[i]) - index->firstId;
        const uint64_t key =
            at < 0 || at >= static_cast<LONGLONG>(slots.size()) ? kNoRecord : slots[static_cast<size_t>(at)];
        if (key == kNoRecord) {
          sortRun(i);
          continue;
        }
        run.push_back({key, static_cast<uint32_t>(run.size()), ids[i]});
      }
      sortRun(size);
      if (storeUnordered && !anyOrdered && size > 0)
        StoreOrder(ids, find, listEqual);
      return 1;
    }
    // The records are found first and fetched a few ahead of their reading; the SortOrder is
    // read from the record, not from its fields.
    std::vector<CRecord*>& records = m_scratch.records;
    if (fromStore) {
      FindRecords(ids, records);
    } else {
      records.resize(static_cast<size_t>(size));
      for (int i = 0; i < size; ++i)
        records[static_cast<size_t>(i)] = find(ids[i]);
    }
    for (int i = 0; i < size; ++i) {
      if (static_cast<size_t>(i) + 16 < records.size() && records[static_cast<size_t>(i) + 16])
        records[static_cast<size_t>(i) + 16]->Prefetch();
      CRecord* record = records[static_cast<size_t>(i)];
      if (!record) {
        sortRun(i);
        continue;
      }
      double value = 0.0;
      const bool ordered = record->SortOrder(value);
      notNumber = notNumber || (ordered && std::isnan(value));
      run.push_back({ordered ? SortOrderKey(value) : kUnordered, static_cast<uint32_t>(run.size()), ids[i]});
    }
    sortRun(size);
  }
  if (storeUnordered && !anyOrdered && size > 0)
    StoreOrder(ids, find, listEqual);
  return 1;
}

void CSpecification::StoreListOrder(const KyrIntArray& ids, const EqualLister& listEqual) {
  StoreOrder(ids, StoreFinder(), listEqual);
}

void CSpecification::StoreOrder(const KyrIntArray& ids, const RecordFinder& find, const EqualLister& given) {
  const bool groupB = GetDocumentType() == SPC_DOC_GROUP_B;
  // Group type B: the records listed as equal to a record (SPC_LIST_EQUAL), as the caller gives
  // them, or found among the records of their equality class, which are read once.
  std::vector<ListedRecord> all;
  std::vector<EqualFields> allFields;
  std::unordered_map<size_t, std::vector<size_t>> classes;
  auto listEqual = [&](int id, CRecord* model, KyrIntArray& equal) {
    equal.SetSize(0);
    if (given) {
      given(id, equal);
      return;
    }
    if (allFields.empty() && classes.empty()) {
      all = ListAll();
      allFields.reserve(all.size());
      for (size_t k = 0; k < all.size(); ++k) {
        allFields.emplace_back(all[k].record);
        classes[EqualityClass(allFields.back())].push_back(k);
      }
    }
    const EqualFields fields(model);
    const auto found = classes.find(EqualityClass(fields));
    if (found == classes.end())
      return;
    for (const size_t k : found->second)
      if (ListedAsEqual(fields, allFields[k]))
        equal.Add(all[k].id);
  };
  std::unordered_set<int> handled;
  KyrIntArray equal;
  // The places of the other types are written after the walk, in the order the records lie in
  // memory: the list's order jumps about the store.
  std::vector<std::pair<CRecord*, LONG>> places;
  for (int i = 0; i < ids.GetSize(); ++i) {
    const int id = ids[i];
    CRecord* record = find(id);
    if (!record || handled.count(id))
      continue;
    const LONG n = i + 1;
    if (groupB && (!TextField(record, SPC_FIELD_NAME).IsEmpty() || !TextField(record, SPC_FIELD_MARK).IsEmpty())) {
      // Equal records of a group type B document are one row of the table: they share a place.
      listEqual(id, record, equal);
      for (int k = 0; k < equal.GetSize(); ++k) {
        handled.insert(equal[k]);
        if (CRecord* member = FindRecord(equal[k]))
          SetIntField(member, SPC_FIELD_SORT_ORDER, n);
      }
      continue;
    }
    handled.insert(id);
    if (groupB)
      SetIntField(record, SPC_FIELD_SORT_ORDER, n);
    else
      places.emplace_back(record, n);
  }
  std::sort(places.begin(), places.end(), [](const std::pair<CRecord*, LONG>& a, const std::pair<CRecord*, LONG>& b) {
    return std::less<CRecord*>()(a.first, b.first);
  });
  for (const auto& [record, n] : places)
    SetIntField(record, SPC_FIELD_SORT_ORDER, n);
}

void CSpecification::SortByDesignation(KyrIntArray& ids, int standardItems) {
  SortByDesignationWith(ids, standardItems, StoreFinder());
}

void CSpecification::SortByDesignationWith(KyrIntArray& ids, int standardItems, const RecordFinder& find) {
  // Each record is read into its key once; the keys compare as the comparators do, so the sort
  // makes the same moves as one by the comparators.
  const size_t size = static_cast<size_t>(ids.GetSize());
  std::vector<IRecord*> records(size);
  for (size_t i = 0; i < size; ++i)
    records[i] = find(ids[static_cast<LONGLONG>(i)]);
  const std::vector<size_t> order = SortedByDesignation(records, standardItems != 0);
  std::vector<int> sorted(size);
  for (size_t i = 0; i < size; ++i)
    sorted[i] = ids[static_cast<LONGLONG>(order[i])];
  for (size_t i = 0; i < size; ++i)
    ids[static_cast<LONGLONG>(i)] = sorted[i];
}

void CSpecification::GatherEqualPositions(KyrIntArray& ids) { GatherEqualPositionsWith(ids, StoreFinder()); }

void CSpecification::GatherEqualPositionsWith(KyrIntArray& ids, const RecordFinder& find) {
  // Each group follows its first member: the list is rebuilt in one walk.
  std::unordered_map<LONG, std::vector<int>> groups;
  std::vector<LONG> positions(static_cast<size_t>(ids.GetSize()), 0);
  for (int i = 0; i < ids.GetSize(); ++i) {
    LONG position = 0;
    if (IntegerField(find(ids[i]), SPC_FIELD_POSITION, position) && position > 0) {
      positions[static_cast<size_t>(i)] = position;
      groups[position].push_back(ids[i]);
    }
  }
  std::vector<int> order;
  order.reserve(static_cast<size_t>(ids.GetSize()));
  for (int i = 0; i < ids.GetSize(); ++i) {
    const LONG position = positions[static_cast<size_t>(i)];
    if (position <= 0) {
      order.push_back(ids[i]);
      continue;
    }
    auto group = groups.find(position);
    if (group == groups.end())
      continue; // placed with its first member
    order.insert(order.end(), group->second.begin(), group->second.end());
    groups.erase(group);
  }
  for (size_t k = 0; k < order.size(); ++k)
    ids[static_cast<LONGLONG>(k)] = order[k];
}

void CSpecification::SortPartition(int partition, int performance, int all) {
  KyrIntArray records;
  GetRecordIds(records, SPC_LIST_ALL, 0);
  SortSection(ReadSectionFields(records), partition, performance, all);
}

void CSpecification::SortSection(const std::vector<SectionFields>& fields, int partition, int performance, int all) {
  const IdIndex index(fields);
  SortSection(
      fields,
      [&fields, &index](int id) {
        const size_t at = index.Find(id);
        return at == IdIndex::npos ? nullptr : fields[at].record;
      },
      partition, performance, all);
}

void CSpecification::SortSection(const std::vector<SectionFields>& fields, const RecordFinder& find, int partition,
                                 int performance, int all) {
  KyrIntArray ids;
  ListSection(ids, fields, all ? SPC_LIST_PARTITION : SPC_LIST_SECTION, SectionKey(performance, partition), find);
  if (partition == 0 && (IsDraftingStandardMode() || SpcHostType() == KY_HOST_3D_MODELLING) && ids.GetSize() > 0) {
    // Documentation keeps the order it was given in, the fixed records first.
    LONG n = 0;
    for (const bool fixed : {true, false})
      for (int i = 0; i < ids.GetSize(); ++i) {
        CRecord* record = find(ids[i]);
        LONG flags = 0;
        if (!record || ((IntegerField(record, SPC_FIELD_FLAGS, flags) && (flags & SPC_RECORD_FIXED_ORDER)) != fixed))
          continue;
        SetIntField(record, SPC_FIELD_SORT_ORDER, n++);
      }
    return;
  }
  SortByDesignationWith(ids, partition == 4, find);
  if (GetDocumentType() == SPC_DOC_GROUP_B && partition >= 1 && partition <= 3)
    GatherEqualPositionsWith(ids, find);
  SortRecordsWith(ids, SPC_SORT_STORE_ORDER, find);
}

void CSpecification::SortAll() {
  const int type = GetDocumentType();
  if (type != SPC_DOC_SIMPLE && type != SPC_DOC_GROUP_A && type != SPC_DOC_GROUP_B && type != SPC_DOC_WIRING)
    return;
  // Sorting changes no field a section is chosen by: the records are read for it once.
  KyrIntArray records;
  GetRecordIds(records, SPC_LIST_ALL, 0);
  const std::vector<SectionFields> fields = ReadSectionFields(records);
  const IdIndex index(fields);
  const RecordFinder find = [&fields, &index](int id) {
    const size_t at = index.Find(id);
    return at == IdIndex::npos ? nullptr : fields[at].record;
  };
  if (type != SPC_DOC_WIRING) {
    for (int i = 0; i < GetPartitionCount(); ++i)
      SortSection(fields, find, GetPartitionId(i), -1, 1);
  } else {
    for (const int second : {0, 1})
      for (int i = 0; i < GetPartitionCount(); ++i)
        SortSection(fields, find, GetPartitionId(i), second, 0);
  }
}

// ---- Numbering ----

bool CSpecification::NumberingSettingsMissing() {
  KyrStringW text;
  LoadCaption(&text, IDS_DEFINE_NUMBERING);
  if (gpKyContext)
    gpKyContext->showMessageBox(text, 0x30);
  SetLastError(SPC_ERROR_NO_NUMBERING);
  return false;
}

bool CSpecification::DoNumbering() {
  if (!NumberRecords())
    return false;
  SpcModel::RefreshLeaders(this);
  return true;
}

// One run of NumberRecords: what its steps share.
//
// The records are read from the numbering table: the fields a section is chosen by (numbering
// changes none), the Positions as they were (to be put back when the settings turn out to be
// missing halfway) and as they are (present, and their integer value), and the SortOrders. The
// Positions are then followed here as they are set (nothing else changes them while the
// numbering runs), so no record is looked up again by its id.
// Only the group type B lists read Positions from the records while the numbering runs; for the
// other types the Positions are written at the end, once each, in the order of the store, and
// the records hold the old ones until then: only group type B keeps copies of them.
// Records are known by their place in the list of all records; the lists of places, the
// packed groups and the keys are kept in buffers of the specification for the next numbering.
struct CSpecification::NumberingRun {
  static constexpr uint8_t kHasPosition = CRecord::SectionValues::kPosition;
  static constexpr uint8_t kIntegerPosition = kHasPosition << 1;

  NumberingRun(CSpecification& spec, int type, const NumberingTable& table)
      : spec(spec), type(type), writeAtOnce(type == SPC_DOC_GROUP_B), table(table), all(table.listed),
        sectionFields(table.fields), count(all.size()), saved(writeAtOnce ? count : 0), present(count, 0),
        current(count, 0), wasInteger(count, 0), before(count, 0), positioned(spec.m_scratch.numberingGroups[0]),
        orders(spec.m_scratch.numberingOrders), rank(spec.m_scratch.numberingRanks),
        byRank(spec.m_scratch.numberingByRank), sorted(spec.m_scratch.numberingSorted),
        members(spec.m_scratch.numberingMembers), packed(spec.m_scratch.numberingGroups[1]), changed(count, 0) {}

  void ReadPositions();
  // The places of a list of ids (ids without a record left out).
  void PlacesOf(const KyrIntArray& ids, std::vector<uint32_t>& places) const;
  void IdsOf(const std::vector<uint32_t>& places, KyrIntArray& ids) const;
  bool ReadOrders();
  void RankRecords();
  // Whether SortRecords sorts a list of these records (else it stores the list's order).
  bool AnyOrdered(const std::vector<uint32_t>& list) const;
  void SortAllByOrder();
  void ListSectionPlaces(std::vector<uint32_t>& list, int key);
  void Set(size_t i, LONG position);
  bool Fail();
  bool MarkNumberedGroups();
  bool NumberSections(LONG next);
  // Whether a number worked out from stored Positions and settings can be stored as a Position.
  static bool Storable(long long number) {
    return number >= std::numeric_limits<LONG>::min() && number <= std::numeric_limits<LONG>::max();
  }
  void WriteChanged();

  CSpecification& spec;
  const int type;
  const bool writeAtOnce;
  const NumberingTable& table;
  const std::vector<ListedRecord>& all;
  const std::vector<SectionFields>& sectionFields;
  const size_t count;
  std::vector<KYRVariant> saved;
  std::vector<uint8_t> present;
  std::vector<LONG> current;
  // Whether the record's Position was an integer, and which, before the numbering: a record
  // that ends with the same integer is not written again.
  std::vector<uint8_t> wasInteger;
  std::vector<LONG> before;
  std::vector<uint64_t>& positioned;
  // The key of each record's SortOrder (SortOrderKey, kUnordered without one).
  std::vector<uint64_t>& orders;
  std::optional<IdIndex> index; // made once the positions are read
  RecordFinder find;

  // The SortOrders are read once and every record ranked by them once: a section list is its
  // records ordered by rank, which is the order SortRecords gives it (a stable sort of records
  // in the order of the store). Where SortRecords would store a list's order instead, it is
  // stored as there and the ranks are made again. A SortOrder that is not a number orders
  // nothing consistently: then every list is sorted as SortRecords sorts it.
  std::vector<uint32_t>& rank;
  std::vector<uint32_t>& byRank; // the places in the order of the ranks
  // The count of SortOrder changes when the keys were last read again, complete, from the records.
  bool ordersRead = false;
  uint64_t ordersReadAt = 0;
  // The places of all records in the order of the list by SortOrder.
  std::vector<uint32_t>& sorted;
  bool ranked = false;
  // A section list as the places of its records, in the order SortRecords gives it.
  std::vector<uint32_t>& members;
  std::vector<uint64_t>& packed;
  std::vector<uint64_t> inRanks;
  std::vector<uint8_t> changed;
};

void CSpecification::NumberingRun::ReadPositions() {
  positioned.clear();
  positioned.reserve(count);
  orders = table.orders;
  const LONG noPosition = KYRVariant().GetInt();
  for (size_t i = 0; i < count; ++i) {
    const uint8_t state = table.positionState[i];
    present[i] = (state & kHasPosition) != 0;
    current[i] = present[i] ? table.positions[i] : noPosition;
    wasInteger[i] = (state & kIntegerPosition) != 0;
    before[i] = current[i];
    if (current[i] > 0)
      positioned.push_back(ValueGroups::Member(current[i], i));
    if (writeAtOnce && present[i])
      all[i].record->GetValue(SPC_FIELD_POSITION, saved[i]);
  }
  index.emplace(all, &spec.m_scratch.idTable);
  find = [this](int id) {
    const size_t at = index->Find(id);
    return at == IdIndex::npos ? nullptr : all[at].record;
  };
}

void CSpecification::NumberingRun::PlacesOf(const KyrIntArray& ids, std::vector<uint32_t>& places) const {
  places.clear();
  for (int i = 0; i < ids.GetSize(); ++i) {
    const size_t at = index->Find(ids[i]);
    if (at != IdIndex::npos)
      places.push_back(static_cast<uint32_t>(at));
  }
}

void CSpecification::NumberingRun::IdsOf(const std::vector<uint32_t>& places, KyrIntArray& ids) const {
  ids.SetSize(0, static_cast<LONGLONG>(places.size()) + 1);
  for (const uint32_t k : places)
    ids.Add(all[k].id);
}

bool CSpecification::NumberingRun::ReadOrders() {
  const uint64_t at = CRecord::SortOrderChanges();
  for (size_t k = 0; k < all.size(); ++k) {
    double value = 0.0;
    orders[k] = kUnordered;
    if (!all[k].record->SortOrder(value))
      continue;
    if (std::isnan(value))
      return false;
    orders[k] = SortOrderKey(value);
  }
  ordersRead = true;
  ordersReadAt = at;
  return true;
}

void CSpecification::NumberingRun::RankRecords() {
  // Sorted stably by key, so by key and place: the stable sort by SortOrder.
  std::vector<OrderEntry>& entries = spec.m_scratch.orderEntries;
  entries.resize(count);
  for (size_t k = 0; k < count; ++k)
    entries[k] = {orders[k], static_cast<uint32_t>(k), 0};
  SortByOrderKey(entries, spec.m_scratch.orderBuffer, spec.m_scratch.orderUnordered);
  byRank.resize(count);
  for (size_t r = 0; r < count; ++r) {
    byRank[r] = entries[r].place;
    rank[entries[r].place] = static_cast<uint32_t>(r);
  }
}

bool CSpecification::NumberingRun::AnyOrdered(const std::vector<uint32_t>& list) const {
  if (list.size() < 2)
    return false;
  for (const uint32_t k : list)
    if (orders[k] != kUnordered)
      return true;
  return false;
}

void CSpecification::NumberingRun::SortAllByOrder() {
  rank.resize(count);
  ranked = !table.notNumber;
  if (ranked) {
    RankRecords();
    bool sortedByOrder = false;
    for (size_t k = 0; k < count && count >= 2 && !sortedByOrder; ++k)
      sortedByOrder = orders[k] != kUnordered;
    if (sortedByOrder) {
      sorted = byRank;
    } else {
      sorted.resize(count);
      for (size_t k = 0; k < count; ++k)
        sorted[k] = static_cast<uint32_t>(k);
    }
    if (!sortedByOrder && !all.empty()) {
      KyrIntArray ids;
      IdsOf(sorted, ids);
      spec.StoreOrder(ids, find);
      ranked = ReadOrders();
      if (ranked)
        RankRecords();
    }
  } else {
    KyrIntArray ids;
    ids.SetSize(0, static_cast<LONGLONG>(count) + 1);
    for (const ListedRecord& listed : all)
      ids.Add(listed.id);
    spec.SortRecordsWith(ids, SPC_SORT_BY_ORDER, find);
    PlacesOf(ids, sorted);
  }
}

void CSpecification::NumberingRun::ListSectionPlaces(std::vector<uint32_t>& list, int key) {
  if (!ranked) {
    KyrIntArray ids;
    spec.ListSection(ids, sectionFields, SPC_LIST_SECTION, key, find);
    PlacesOf(ids, list);
    return;
  }
  spec.SectionMembers(sectionFields, SPC_LIST_SECTION, key, members);
  const bool sortedByOrder = AnyOrdered(members);
  list.clear();
  if (!sortedByOrder) {
    list = members;
  } else if (members.size() > count / 8) {
    // A large list: the ranks of its records marked in a bitmap (which stays in the nearest
    // cache), and the records at the marked ranks taken in rank order.
    inRanks.assign((count + 63) / 64, 0);
    for (const uint32_t k : members)
      inRanks[rank[k] / 64] |= uint64_t{1} << (rank[k] % 64);
    for (size_t word = 0; word < inRanks.size(); ++word)
      for (uint64_t bits = inRanks[word]; bits != 0; bits &= bits - 1)
        list.push_back(byRank[word * 64 + static_cast<size_t>(std::countr_zero(bits))]);
  } else {
    packed.clear();
    for (const uint32_t k : members)
      packed.push_back((uint64_t{rank[k]} << 32) | k);
    std::sort(packed.begin(), packed.end());
    for (const uint64_t p : packed)
      list.push_back(static_cast<uint32_t>(p));
  }
  if (!sortedByOrder && !members.empty()) {
    KyrIntArray ids;
    IdsOf(list, ids);
    spec.StoreOrder(ids, find);
    ranked = ReadOrders();
    if (ranked)
      RankRecords();
  }
}

void CSpecification::NumberingRun::Set(size_t i, LONG position) {
  if (writeAtOnce)
    SetIntField(all[i].record, SPC_FIELD_POSITION, position);
  else
    changed[i] = true;
  present[i] = true;
  current[i] = position;
}

bool CSpecification::NumberingRun::Fail() {
  for (size_t i = 0; i < count; ++i) {
    if (writeAtOnce) {
      all[i].record->SetValue(SPC_FIELD_POSITION, saved[i]);
      continue;
    }
    // Put back as it is: the same writes as putting back a copy.
    KYRVariant position;
    all[i].record->GetValue(SPC_FIELD_POSITION, position);
    all[i].record->SetValue(SPC_FIELD_POSITION, position);
  }
  return spec.NumberingSettingsMissing();
}

bool CSpecification::NumberingRun::MarkNumberedGroups() {
  // Temporary marks: below -10 and below every Position there is, one per positive number,
  // shared by the records that shared the number. Positions are stored numbers: below the
  // lowest int there is no mark, and the numbering stops (false).
  long long mark = -10;
  for (size_t k = 0; k < count; ++k)
    if (present[k] && current[k] < -10 && current[k] < mark)
      mark = current[k];
  --mark;
  ValueGroups byPosition(positioned, count, spec.m_scratch.numberingGroupOf, spec.m_scratch.numberingGroups[1]);
  for (const uint32_t k : sorted) {
    // Only positive numbers were grouped: a record without one (or marked with its group
    // already) is passed without a search.
    if (!present[k] || current[k] <= 0)
      continue;
    const uint32_t group = byPosition.FindFor(k, current[k]);
    if (group == ValueGroups::npos)
      continue;
    if (!Storable(mark))
      return false;
    byPosition.ForEachMember(group, [&](size_t member) { Set(member, static_cast<LONG>(mark)); });
    --mark;
    byPosition.Erase(group);
  }
  return true;
}

bool CSpecification::NumberingRun::NumberSections(LONG first) {
  // The style's start and increases are stored numbers: the numbers are worked out wide, and one
  // that cannot be stored as a Position stops the numbering as a missing setting does.
  long long next = first;
  // The records of each mark, old marks of a numbering that stopped halfway included.
  std::vector<uint64_t>& marked = spec.m_scratch.numberingGroups[0];
  marked.clear();
  for (size_t i = 0; i < count; ++i)
    if (present[i] && current[i] < -9)
      marked.push_back(ValueGroups::Member(current[i], i));
  ValueGroups byMark(marked, count, spec.m_scratch.numberingGroupOf, spec.m_scratch.numberingGroups[1]);

  const int groups = type == SPC_DOC_GROUP_A  ? spec.GetPerformanceCount()
                     : type == SPC_DOC_WIRING ? spec.m_pStyle->GetHeaderCount()
                                              : 0;
  bool given = false;
  long long last = 0;
  std::vector<uint32_t>& list = spec.m_scratch.numberingList;
  for (int k = 0; k <= groups; ++k) {
    for (int partitionIndex = k == 0 ? -1 : 0; partitionIndex < spec.GetPartitionCount(); ++partitionIndex) {
      const int partition = partitionIndex == -1 ? -1 : spec.GetPartitionId(partitionIndex);
      if (partitionIndex != -1 && !spec.GetPartitionFlags(partition))
        continue;
      PartitionNumbering settings;
      spec.m_pStyle->GetPartitionNumbering(partition, &settings);
      int key = k == 0 && partitionIndex == -1 ? -1 : SectionKey(k - 1, partition);
      if (type == SPC_DOC_WIRING) {
        LONG additional = 0;
        StyleHeaderItem item;
        if (k >= 1 && spec.m_pStyle->GetHeaderItem(k - 1, &item) && item.nKey >= 1)
          additional = item.nKey;
        key = SectionKey(additional, partition);
      }
      ListSectionPlaces(list, key);
      if (type == SPC_DOC_GROUP_B) {
        KyrIntArray ids;
        IdsOf(list, ids);
        spec.RemoveDuplicates(ids);
        PlacesOf(ids, list);
      }

      // Group type B: records of Position 0 (a leader's, awaiting its number) with one Name, Mark
      // and Partition, stored alike, each of a performance of its own, are the records of one item
      // ("Add leader" gives an item's records Position 0 together): numbered apart they would split
      // the item into rows. Two of one performance, or one of none (it counts in every
      // performance), are parts apart and keep numbers of their own; so is a record without a
      // Position.
      // (By key, then by performance, each in list order: an item's next record is found at once.)
      std::unordered_map<std::u16string, std::map<LONG, std::deque<uint32_t>>> awaiting;
      auto itemKey = [&](uint32_t r, LONG& performance) {
        CRecord* record = all[r].record;
        const KYRVariant* value = record->FindValue(SPC_FIELD_PERFORMANCE);
        performance = value && value->GetType() == KYRVT_INT ? value->GetInt() : -1;
        std::u16string key;
        for (const int field : {SPC_FIELD_NAME, SPC_FIELD_MARK, SPC_FIELD_PARTITION}) {
          const KYRVariant* v = record->FindValue(field);
          const bool has = v && !v->IsEmpty();
          key += has ? static_cast<char16_t>(u'0' + v->GetType()) : u'-';
          if (has) {
            const KyrStringW text = v->ToString();
            key.append(static_cast<const WCHAR*>(text), static_cast<size_t>(text.GetLength()));
          }
          key += u'\0';
        }
        return key;
      };
      auto awaits = [&](uint32_t r) { return present[r] && current[r] == 0; };
      if (type == SPC_DOC_GROUP_B)
        for (const uint32_t r : list) {
          LONG performance = -1;
          const std::u16string key = itemKey(r, performance);
          if (awaits(r) && performance >= 0)
            awaiting[key][performance].push_back(r);
        }
      int numbered = 0;
      for (const uint32_t r : list) {
        const bool isPositioned = present[r];
        const LONG position = current[r];
        const bool marked = isPositioned && position < -9;
        if (!marked && isPositioned && position != 0)
          continue; // a number of its own, or one given earlier in this run
        if (!Storable(next))
          return Fail();
        const LONG number = static_cast<LONG>(next);
        const uint32_t group = marked ? byMark.FindFor(r, position) : ValueGroups::npos;
        if (group != ValueGroups::npos) {
          byMark.ForEachMember(group, [&](size_t member) { Set(member, number); });
          byMark.Erase(group);
        } else {
          LONG performance = -1;
          const std::u16string key = type == SPC_DOC_GROUP_B ? itemKey(r, performance) : std::u16string();
          Set(r, number);
          const auto bucket = performance >= 0 ? awaiting.find(key) : awaiting.end();
          if (bucket != awaiting.end())
            for (auto& [its, waiting] : bucket->second) {
              while (!waiting.empty() && !awaits(waiting.front()))
                waiting.pop_front();
              if (its != performance && !waiting.empty()) {
                Set(waiting.front(), number);
                waiting.pop_front();
              }
            }
        }
        last = next;
        given = true;
        if (settings.nContinuousCount == 0)
          return Fail();
        ++numbered;
        next += numbered % settings.nContinuousCount == 0 ? settings.nIncrease : 1;
      }
      if (!list.empty() && given)
        next = last + settings.nIncreaseAfter;
    }
  }
  // A record no section of the style lists (its wiring set or partition gone from the style, or a
  // partition without leaders) is given no number: it keeps the one it had, not this run's mark,
  // which would stand for good and leave it without a Position in the exports.
  for (size_t i = 0; i < count; ++i)
    if (present[i] && current[i] < -9 && before[i] > 0) {
      if (writeAtOnce)
        all[i].record->SetValue(SPC_FIELD_POSITION, saved[i]);
      else
        changed[i] = false;
      current[i] = before[i];
    }
  return true;
}

void CSpecification::NumberingRun::WriteChanged() {
  // Renumbering mostly gives the records the numbers they had: a record that holds its new
  // number as an integer already is left as it is (writing it again would change nothing), so
  // only the records whose number changed are fetched from memory.
  std::vector<CRecord*>& records = spec.m_scratch.records;
  records.clear();
  for (size_t i = 0; i < count; ++i) {
    changed[i] = changed[i] && !(wasInteger[i] && before[i] == current[i]);
    if (changed[i])
      records.push_back(all[i].record);
  }
  // The table follows the Positions written here: it stays valid when these writes were the only
  // changes of section values since it was read.
  NumberingTable& kept = spec.m_numberingTable;
  const uint64_t sectionChanges = CRecord::SectionValueChanges();
  const bool inStep = !writeAtOnce && kept.sectionChanges == sectionChanges;
  size_t written = 0;
  for (size_t i = 0; i < count; ++i)
    if (changed[i]) {
      PrefetchAhead(records, written++);
      SetIntField(all[i].record, SPC_FIELD_POSITION, current[i]);
      kept.positions[i] = current[i];
      kept.positionState[i] = kHasPosition | kIntegerPosition;
    }
  if (inStep && CRecord::SectionValueChanges() == sectionChanges + written) {
    kept.sectionChanges = sectionChanges + written;
    // The orders this numbering stored were read back after: the keys read then are current
    // while no SortOrder changed since.
    if (ordersRead && ordersReadAt == CRecord::SortOrderChanges() && kept.orderChanges != ordersReadAt) {
      kept.orders = orders;
      kept.notNumber = false;
      kept.orderChanges = ordersReadAt;
    }
  }
}

bool CSpecification::NumberRecords() {
  if (!m_pStyle || m_pStyle->GetNumberingStart() < 1)
    return NumberingSettingsMissing();
  const LONG next = m_pStyle->GetNumberingStart();
  const int type = GetDocumentType();
  NumberingRun run(*this, type, CurrentNumberingTable());
  run.ReadPositions();
  run.SortAllByOrder();
  if (!run.MarkNumberedGroups())
    return run.Fail();
  if (!run.NumberSections(next))
    return false;
  run.WriteChanged();
  return true;
}

const CSpecification::NumberingTable& CSpecification::CurrentNumberingTable() {
  NumberingTable& table = m_numberingTable;
  const uint64_t sectionChanges = CRecord::SectionValueChanges();
  const uint64_t orderChanges = CRecord::SortOrderChanges();
  if (table.storeChanges == m_nStoreChanges && table.sectionChanges == sectionChanges &&
      table.orderChanges == orderChanges)
    return table;
  constexpr uint8_t kHasPosition = CRecord::SectionValues::kPosition;
  constexpr uint8_t kIntegerPosition = kHasPosition << 1;
  table.positions.clear();
  table.positionState.clear();
  table.orders.clear();
  table.notNumber = false;
  ListAllWithSections(table.listed, table.fields, [&table](size_t, CRecord& record) {
    using Values = CRecord::SectionValues;
    const Values& values = record.Sections();
    table.positions.push_back(values.position);
    table.positionState.push_back(static_cast<uint8_t>((values.Has(Values::kPosition) ? kHasPosition : 0) |
                                                       (values.HasInteger(Values::kPosition) ? kIntegerPosition : 0)));
    double order = 0.0;
    uint64_t key = kUnordered;
    if (record.SortOrder(order)) {
      if (std::isnan(order))
        table.notNumber = true;
      else
        key = SortOrderKey(order);
    }
    table.orders.push_back(key);
  });
  table.storeChanges = m_nStoreChanges;
  table.sectionChanges = sectionChanges;
  table.orderChanges = orderChanges;
  return table;
}
