// The specification object: style, record store, properties and link lists.

#include "Specification/Specification.h"
#include "Specification/SpcJournal.h"

#include "TabulonModule.h"
#include "Specification/SpcFields.h"
#include "Specification/SpcHost.h"
#include "Specification/SpcStyleBlocks.h"
#include "Specification/SpcStyleSource.h"

#include <kywin/collation.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// The style's key name of a field: its display name, empty when the style lacks the field.
KyrStringW FieldKeyName(ISpecificationStyle* style, int id) {
  KyrStringW name;
  // The style is asked for a name only when it has the field, so a field it lacks reads as an
  // empty name.
  if (style->FindFieldIndex(id) >= 0)
    style->GetFieldName(&name, id);
  return name;
}

// Whether a user field's value may stay when the records move from one style to another: it
// stays unless both styles know the field and disagree on its value type or key name.
bool UserFieldSurvives(ISpecificationStyle* from, ISpecificationStyle* to, int id) {
  const bool inFrom = from->FindFieldIndex(id) >= 0;
  const bool inTo = to->FindFieldIndex(id) >= 0;
  // A field that either style lacks has nothing to disagree with, so its value stays in the record
  // and can be shown again by a later style.
  if (!inFrom || !inTo)
    return true;
  int typeFrom = 0;
  int typeTo = 0;
  from->GetFieldType(id, &typeFrom);
  to->GetFieldType(id, &typeTo);
  // The type is compared before the name: a value stored under one type would not fit a field of
  // the same name with another.
  if (typeFrom != typeTo)
    return false;
  return FieldKeyName(from, id) == FieldKeyName(to, id);
}

} // namespace

void StoreOpenedPartitions(ISpecificationStyle* style) {
  if (!style)
    return;
  // The blob has a fixed size: a style with more partitions than slots keeps the first ones, and
  // the end mark always fits.
  int keys[kOpenedPartitionSlots] = {};
  // At most kOpenedPartitionSlots - 1 partitions are written, which leaves the last slot for the
  // end mark. The subtraction is done in 64 bits so that a very small id cannot overflow an int; a
  // partition id of 65541 is stored as 5.
  int count = 0;
  for (int i = 0; i < style->GetPartitionCount() && count < kOpenedPartitionSlots - 1; ++i)
    keys[count++] = static_cast<int>(static_cast<LONGLONG>(style->GetPartitionId(i)) - 65536);
  keys[count] = SPC_OPENED_PARTITIONS_END;
  // The whole array is written, so the slots behind the end mark are zeros; a reader has to stop
  // at the mark and not at the size of the blob.
  style->SetNamedData(u"Tabulon.OpenedPartitions", keys, static_cast<int>(sizeof(keys)));
}

// Counts of source records are cleared before they are rebuilt on a host that keeps native
// specification objects; the host's type alone decides, the active drawing is not asked.
CSpecification::CSpecification()
    : m_pTableExporter(nullptr), m_nUpdateOptions(3 | (UsesNativeSpecification(false) ? 4 : 0)) {}

// Clear does not touch the link lists, so they are emptied here as well. The exporter pointer is
// reset before the release, so that nothing run by the release finds the old pointer in this
// object.
CSpecification::~CSpecification() {
  Clear();
  if (IMObject* exporter = m_pTableExporter) {
    m_pTableExporter = nullptr;
    exporter->release();
  }
  RemoveAllSourceLinks();
  RemoveAllObjectLinks();
}

// Drops the style, records, properties and named data but keeps both link lists. The initialized
// flag is not changed either: once it is set, GetStyle answers null after a Clear until a style is
// set again.
void CSpecification::Clear() {
  if (ISpecificationStyle* style = m_pStyle) {
    m_pStyle = nullptr;
    style->release();
  }
  RemoveAllRecords();
  m_nLastRecordId = 0;
  m_properties.RemoveAll();
  RemoveAllNamedData();
}

// ---- Style ----

ISpecificationStyle* CSpecification::GetStyle() {
  Initialize();
  if (m_pStyle)
    m_pStyle->addRef();
  return m_pStyle;
}

int CSpecification::SetStyleByName(const WCHAR* name) {
  // The named style comes from the storage of the plug-in's own module.
  ISpecificationStyle* style = CallLoadStyle(name, nullptr);
  if (!style)
    return 0;
  // The host's defaults go in before SetStyle, so the records are checked against the style in its
  // final state. When the style cannot be loaded, the current one stays.
  ApplyHostModeDefaults(style);
  const int result = SetStyle(style);
  // SetStyle took its own reference, so the one from loading is given back here.
  style->release();
  return result;
}

// Replaces the style and fits the records to the new one while the old one is still at hand for
// comparison. The caller keeps its own reference. A null style drops the current one and leaves
// the records as they are.
int CSpecification::SetStyle(ISpecificationStyle* style) {
  if (m_pStyle && style) {
    KYRPOSITION pos = m_records.GetStartPosition();
    while (pos) {
      const int* id;
      CRecord** slot;
      m_records.GetNextAssoc(pos, id, slot);
      // The slot may hold a null record, which is passed over.
      CRecord* record = slot ? *slot : nullptr;
      if (!record)
        continue;
      KYRVariant partition;
      record->GetValue(SPC_FIELD_PARTITION, partition);
      const LONG partitionId = partition.GetInt();
      // Partition ids below SPC_FIRST_USER_PARTITION are left alone even when the new style does
      // not list them; a user partition it lacks becomes -1, which means no partition.
      if (partitionId >= SPC_FIRST_USER_PARTITION && style->FindPartitionIndex(partitionId) < 0) {
        record->SetValue(SPC_FIELD_PARTITION, KYRVariant(static_cast<LONG>(-1)));
        continue;
      }
      // The user fields to drop are found first: removing a field changes the iteration.
      KyrArray<int> dropped;
      // NextField starts from -1 and moves fieldId on with each call.
      int fieldId = -1;
      KYRVariant value;
      while (record->NextField(fieldId, value))
        if (fieldId >= SPC_FIRST_USER_FIELD && !UserFieldSurvives(m_pStyle, style, fieldId))
          dropped.Add(fieldId);
      // Writing an empty value is how a field is dropped from the record.
      for (int i = 0; i < dropped.GetSize(); ++i)
        record->SetValue(dropped[i], KYRVariant());
    }
  }
  if (style != m_pStyle) {
    // The new style is referenced and stored before the old one is released, so m_pStyle never
    // points to a style this object holds no reference to.
    if (style)
      style->addRef();
    ISpecificationStyle* old = m_pStyle;
    m_pStyle = style;
    if (old)
      old->release();
  }
  return 1;
}

const WCHAR* CSpecification::GetStyleName() { return m_pStyle ? m_pStyle->GetName() : u""; }

// Starts an empty specification with a new style of the given document type. The contents go
// first: when no style can be created, the answer is 0 and the old style, records and properties
// are already gone. The link lists stay.
int CSpecification::ResetStyle(int documentType) {
  Clear();
  ISpecificationStyle* style = CallCreateSpcStyle(nullptr);
  if (!style)
    return 0;
  m_pStyle = style; // the creation reference
  const int result = style->InitForDocumentType(documentType);
  ApplyHostModeDefaults(style);
  return result;
}

void CSpecification::SetDocumentType(int type) {
  if (m_pStyle)
    m_pStyle->SetDocumentType(type);
}

int CSpecification::GetDocumentType() { return m_pStyle ? m_pStyle->GetDocumentType() : -1; }

// Runs once, on the first GetStyle. The default style comes from the named parameter when that can
// be read and loaded, else a new style of the simple document type is made. SetStyle then takes
// its own reference, and the one from loading or creation is released.
void CSpecification::Initialize() {
  if (m_bInitialized)
    return;
  // In this mode the default style parameter, the host defaults and the drafting-standard settings
  // are not applied.
  if (m_b3D) {
    if (ISpecificationStyle* style = CallCreateSpcStyle(nullptr)) {
      style->InitForDocumentType(SPC_DOC_SIMPLE);
      SetStyle(style);
      style->release();
    }
    m_bInitialized = 1;
    return;
  }

  KyrStringW name;
  ISpecificationStyle* style = nullptr;
  if (ReadDefaultParamText(KY_PARAM_DEFAULT_SPC_STYLE, name))
    style = CallLoadStyle(name, nullptr);
  // Reached both when no default name is set and when the named style fails to load.
  if (!style) {
    style = CallCreateSpcStyle(nullptr);
    if (style)
      style->InitForDocumentType(SPC_DOC_SIMPLE);
  }
  ApplyHostModeDefaults(style);

  const bool draftingStandard = IsDraftingStandardOnly();
  if (style && draftingStandard) {
    SpcTableExportSettings table;
    // The block is read, changed in one setting and written back, so the other table settings of
    // the style are kept.
    style->GetExportBlock(SPC_EXPORT_BLOCK_TABLE, &table, sizeof(table));
    table.bUpdateExportedSheets = 1;
    style->SetExportBlock(SPC_EXPORT_BLOCK_TABLE, &table, sizeof(table));
  }
  if (style) {
    // Only a style of the simple document type gets the opened-partitions list; a loaded default
    // style of another type keeps its own data.
    if (draftingStandard && style->GetDocumentType() == SPC_DOC_SIMPLE)
      StoreOpenedPartitions(style);
    SetStyle(style);
    style->release();
  }
  // Set even when no style could be made, so later calls do not try again.
  m_bInitialized = 1;
}

// ---- Forwarders to the style ----

KyrStringW* CSpecification::GetFieldName(KyrStringW* out, int id) {
  if (m_pStyle)
    return m_pStyle->GetFieldName(out, id);
  if (out)
    out->Empty();
  return out;
}

int CSpecification::FindFieldByName(const WCHAR* name) { return m_pStyle ? m_pStyle->FindFieldByName(name) : -1; }

KyrStringW* CSpecification::GetFieldCaption(KyrStringW* out, int id) {
  if (m_pStyle)
    return m_pStyle->GetFieldCaption(out, id);
  if (out)
    out->Empty();
  return out;
}

// The forwarders do not call Initialize: until a style is set, counts, flags and setters answer 0,
// and look-ups of an index or id answer -1.
int CSpecification::GetFieldCount() { return m_pStyle ? m_pStyle->GetFieldCount() : 0; }
int CSpecification::FindFieldIndex(int id) { return m_pStyle ? m_pStyle->FindFieldIndex(id) : -1; }
int CSpecification::GetFieldId(int index) { return m_pStyle ? m_pStyle->GetFieldId(index) : -1; }
int CSpecification::GetFieldType(int id, int* out) { return m_pStyle ? m_pStyle->GetFieldType(id, out) : 0; }

int CSpecification::GetFieldFlags(int id, int* out) {
  // On a host that keeps native specification objects the Zone is the user's to edit, whatever
  // the style says; the active drawing is not asked.
  if (id == SPC_FIELD_ZONE && UsesNativeSpecification(false)) {
    if (out)
      *out = 0;
    return 0;
  }
  return m_pStyle ? m_pStyle->GetFieldFlags(id, out) : 0;
}

int CSpecification::GetPartitionCount() { return m_pStyle ? m_pStyle->GetPartitionCount() : 0; }
int CSpecification::FindPartitionIndex(int id) { return m_pStyle ? m_pStyle->FindPartitionIndex(id) : -1; }
int CSpecification::GetPartitionId(int index) { return m_pStyle ? m_pStyle->GetPartitionId(index) : -1; }
int CSpecification::FindPartitionByName(const WCHAR* name) {
  return m_pStyle ? m_pStyle->FindPartitionByName(name) : -1;
}
const WCHAR* CSpecification::GetPartitionName(int id) { return m_pStyle ? m_pStyle->GetPartitionName(id) : u""; }
int CSpecification::SetPartitionName(int id, const WCHAR* name) {
  return m_pStyle ? m_pStyle->SetPartitionName(id, name) : 0;
}
int CSpecification::GetPartitionFlags(int id) { return m_pStyle ? m_pStyle->GetPartitionFlags(id) : 0; }
int CSpecification::SetPartitionFlags(int id, int flags) {
  return m_pStyle ? m_pStyle->SetPartitionFlags(id, flags) : 0;
}
int CSpecification::GetPerformanceCount() { return m_pStyle ? m_pStyle->GetPerformanceCount() : 0; }
int CSpecification::InsertPerformance(int index, const StylePerformance* entry) {
  return m_pStyle ? m_pStyle->InsertPerformance(index, entry) : 0;
}
int CSpecification::RemovePerformance(int index) { return m_pStyle ? m_pStyle->RemovePerformance(index) : 0; }
int CSpecification::FindPerformance(int number) { return m_pStyle ? m_pStyle->FindPerformance(number) : -1; }
int CSpecification::GetPerformance(int index, StylePerformance* out) {
  return m_pStyle ? m_pStyle->GetPerformance(index, out) : 0;
}
int CSpecification::SetPerformance(int index, const StylePerformance* entry) {
  return m_pStyle ? m_pStyle->SetPerformance(index, entry) : 0;
}

// ---- Properties ----

int CSpecification::SetProperty(const SpcProperty& property) {
  for (int i = 0; i < m_properties.GetSize(); ++i)
    if (m_properties[i].strKey == property.strKey) {
      m_properties[i] = property;
      return 1;
    }
  m_properties.Add(property);
  return 1;
}

int CSpecification::GetProperty(const WCHAR* key, SpcProperty& out) {
  for (int i = 0; i < m_properties.GetSize(); ++i)
    if (key && m_properties[i].strKey == key) {
      out = m_properties[i];
      return 1;
    }
  // A missing or null key resets out, so nothing of its earlier contents is taken for the
  // property.
  out = SpcProperty();
  return 0;
}

// Positions are 1-based and 0 ends the walk, but 0 passed in starts it again, so the caller must
// stop on 0. With three entries, 0 gives the first and sets 2, then 3, and the third entry sets 0.
// An empty list leaves out untouched.
void CSpecification::NextProperty(LONG_PTR& position, SpcProperty& out) {
  const int count = m_properties.GetSize();
  if (count == 0) {
    position = 0;
    return;
  }
  if (position < 1 || position > count)
    position = 1;
  out = m_properties[position - 1];
  position = position == count ? 0 : position + 1;
}

bool CSpecification::RemoveProperty(const WCHAR* key) {
  for (int i = 0; i < m_properties.GetSize(); ++i)
    if (key && m_properties[i].strKey == key) {
      m_properties.RemoveAt(i);
      return true;
    }
  return false;
}

// ---- Records ----

CRecord* CSpecification::FindRecord(int id) const {
  CRecord* record = nullptr;
  return m_records.Lookup(id, record) ? record : nullptr;
}

void CSpecification::FindRecords(const KyrIntArray& ids, std::vector<CRecord*>& records) const {
  // Each look-up waits for a bucket and a node of the map: over a large store both are asked
  // for some look-ups ahead, the bucket first.
  constexpr int kAhead = 16;
  const int size = ids.GetSize();
  // The answers keep the order of the ids, repeats included, with null for an id that is not
  // stored.
  records.resize(static_cast<size_t>(size));
  for (int i = 0; i < size; ++i) {
    // At i = 0 this asks for the bucket of ids[32] and the next test for the chain of ids[16],
    // whose bucket was asked for 16 steps earlier once the loop is under way.
    if (i + 2 * kAhead < size)
      m_records.PrefetchBucket(ids[i + 2 * kAhead]);
    if (i + kAhead < size)
      m_records.PrefetchChain(ids[i + kAhead]);
    records[static_cast<size_t>(i)] = FindRecord(ids[i]);
  }
}

// Gives an id above both the last one handed out and the highest one stored: with 7 handed out
// last and 12 stored, the answer is 13. Ids of removed records are therefore not given again until
// RemoveAllRecords resets the counter.
int CSpecification::NewRecordId() {
  // The highest id stored is kept while the store does not change, so that adding many records
  // does not walk the store for each.
  if (m_highestId.storeChanges != m_nStoreChanges) {
    m_highestId.value = 0;
    m_highestId.any = false;
    KYRPOSITION pos = m_records.GetStartPosition();
    while (pos) {
      const int* id;
      CRecord** record;
      m_records.GetNextAssoc(pos, id, record);
      // -1 means "no id" throughout and does not count as a stored one.
      if (!id || *id == -1)
        continue;
      if (!m_highestId.any || *id > m_highestId.value)
        m_highestId.value = *id;
      m_highestId.any = true;
    }
    m_highestId.storeChanges = m_nStoreChanges;
  }
  // Added in 64 bits, since highest + 1 would overflow an int when INT_MAX itself is stored.
  const LONGLONG highest = m_highestId.value;
  LONGLONG next = static_cast<LONGLONG>(m_nLastRecordId) + 1;
  if (next < highest + 1)
    next = highest + 1;
  // Ids are 32-bit: past the largest one there is none to give.
  if (next > INT_MAX)
    return -1;
  m_nLastRecordId = static_cast<int>(next);
  return m_nLastRecordId;
}

// Passing -1 asks for a new id; any other id is used as given. The answer is the id, or -1 when it
// is already stored, memory runs out or no id is left.
int CSpecification::AddRecord(int id) {
  if (id != -1 && FindRecord(id))
    return -1;
  void* block = KyrMemNew(sizeof(CRecord), SPC_RECORD_ALLOC_PATH, kAddRecordAllocLine);
  if (!block)
    return -1;
  CRecord* record = ::new (block) CRecord();
  if (id == -1)
    id = NewRecordId();
  if (id == -1) {
    record->release();
    return -1;
  }
  record->SetId(id);
  // The journal is told before the store changes, while the record is still absent from it.
  if (m_pJournal)
    m_pJournal->BeforeMembershipChange(id, nullptr);
  try {
    // Read before the counter moves: only a highest id that was up to date can be carried forward.
    // Otherwise it stays marked as old and NewRecordId walks the store.
    const bool highestKnown = m_highestId.storeChanges == m_nStoreChanges;
    m_records[id] = record; // the store takes the creation reference
    ++m_nStoreChanges;
    if (highestKnown) {
      // An id given by the caller counts too: after adding 50, the next new id is at least 51.
      m_highestId.value = m_highestId.any ? std::max<LONGLONG>(m_highestId.value, id) : id;
      m_highestId.any = true;
      m_highestId.storeChanges = m_nStoreChanges;
    }
  } catch (...) {
    record->release();
    throw;
  }
  return id;
}

// The store owns one reference to each record, released here before the map is emptied. The change
// counter moves so that the remembered highest id is not used for the empty store, and numbering
// starts again at 1.
void CSpecification::RemoveAllRecords() {
  KYRPOSITION pos = m_records.GetStartPosition();
  while (pos) {
    const int* id;
    CRecord** record;
    m_records.GetNextAssoc(pos, id, record);
    if (record && *record)
      (*record)->release();
  }
  m_records.RemoveAll();
  ++m_nStoreChanges;
  m_nLastRecordId = 0;
}

int CSpecification::FieldIdByCaption(const WCHAR* caption) {
  if (!m_pStyle)
    return -1;
  for (int i = 0; i < m_pStyle->GetFieldCount(); ++i) {
    const int id = m_pStyle->GetFieldId(i);
    KyrStringW fieldCaption;
    m_pStyle->GetFieldCaption(&fieldCaption, id);
    // When several fields share a caption, the first in the style's order is taken.
    if (lstrcmpW(fieldCaption, caption) == 0)
      return id;
  }
  return -1;
}

int CSpecification::GetRecordValueByCaption(int recordId, const WCHAR* caption, KYRVariant& out) {
  const int fieldId = FieldIdByCaption(caption);
  return fieldId == -1 ? 0 : GetRecordValue(recordId, fieldId, out);
}

int CSpecification::SetRecordValueByCaption(int recordId, const WCHAR* caption, KYRVariant& value) {
  const int fieldId = FieldIdByCaption(caption);
  return fieldId == -1 ? 0 : SetRecordValue(recordId, fieldId, value);
}

int CSpecification::GetRecordValue(int recordId, int fieldId, KYRVariant& out) {
  CRecord* record = FindRecord(recordId);
  if (!record || !record->GetValue(fieldId, out))
    return 0;
  // The record holds the partition's id; the caller gets its name in place of it.
  if (fieldId == SPC_FIELD_PARTITION)
    out.SetString(GetPartitionName(out.GetInt()));
  return 1;
}

int CSpecification::SetRecordValue(int recordId, int fieldId, KYRVariant& value) {
  CRecord* record = FindRecord(recordId);
  if (!record)
    return 0;
  // A number is taken as the partition's index in the style, not as its id, and a text as its
  // name; other types give -1. The caller's value is overwritten with the id that is stored.
  if (fieldId == SPC_FIELD_PARTITION) {
    LONG partitionId = -1;
    if (value.GetType() == KYRVT_INT)
      partitionId = GetPartitionId(value.GetInt());
    else if (value.GetType() == KYRVT_STRING)
      partitionId = FindPartitionByName(value.ToString());
    value.SetInt(partitionId);
  }
  return record->SetValue(fieldId, value);
}

// Answers 1 when both the field and the record exist, so a null buffer can be used to ask just
// that. The partition comes out as its stored id, not as the name GetRecordValue gives.
int CSpecification::GetRecordText(int recordId, const WCHAR* keyName, WCHAR* buffer, int maxLength) {
  const int fieldId = FindFieldByName(keyName);
  if (fieldId == -1)
    return 0;
  CRecord* record = FindRecord(recordId);
  if (!record)
    return 0;
  KYRVariant value;
  record->GetValue(fieldId, value);
  if (!buffer || maxLength < 1)
    return 1;
  const KyrStringW text = value.ToString();
  // One character is kept for the closing zero: a maxLength of 10 copies at most 9 characters and
  // cuts the rest.
  const int length = text.GetLength() < maxLength - 1 ? text.GetLength() : maxLength - 1;
  std::memcpy(buffer, static_cast<const WCHAR*>(text), static_cast<size_t>(length) * sizeof(WCHAR));
  buffer[length] = 0;
  return 1;
}

int CSpecification::SetRecordText(int recordId, const WCHAR* keyName, const WCHAR* text) {
  const int fieldId = FindFieldByName(keyName);
  if (fieldId == -1)
    return 0;
  CRecord* record = FindRecord(recordId);
  if (!record)
    return 0;
  int type = KYRVT_EMPTY;
  // The text is converted to the type the style gives the field, so the stored value matches what
  // the field holds elsewhere.
  GetFieldType(fieldId, &type);
  KYRVariant value;
  value.FromString(type, text);
  record->SetValue(fieldId, value);
  return 1;
}

void CSpecification::GetNextRecordId(KYRPOSITION& position, int& id) {
  const int* key;
  CRecord** record;
  m_records.GetNextAssoc(position, key, record);
  if (key)
    id = *key;
}

void CSpecification::GetNextRecord(KYRPOSITION& position, CRecord*& record) {
  record = nullptr;
  const int* key;
  CRecord** stored;
  m_records.GetNextAssoc(position, key, stored);
  if (stored)
    record = *stored;
}

// ---- Link lists ----

namespace {

// The count in indexed is set last: if filling the index throws, it stays 0, and a list with
// entries is indexed again on the next look-up.
template <class LINK> void Reindex(const KyrArray<LINK*>& links, SpcLinkIndex& index) {
  index.places.clear();
  index.indexed = 0;
  index.places.reserve(static_cast<size_t>(links.GetSize()));
  for (int i = 0; i < links.GetSize(); ++i)
    index.places.emplace(HashLinkKey(links[i]->key), i);
  index.indexed = links.GetSize();
}

// The first entry with an equal key, as the walk over the list found it.
template <class LINK> int IndexOfKey(const KyrArray<LINK*>& links, SpcLinkIndex& index, const KYRVariant& key) {
  // The index counts as current when its count equals the list's size, so code that changes the
  // list without changing its size has to mark the index itself.
  if (index.indexed != links.GetSize())
    Reindex(links, index);
  int found = -1;
  auto range = index.places.equal_range(HashLinkKey(key));
  for (auto it = range.first; it != range.second; ++it)
    if ((found < 0 || it->second < found) && links[it->second]->key == key)
      found = it->second;
  return found;
}

// Answers 0 when an entry with the key was overwritten in place and 1 when a copy was appended.
// The list owns its copies.
template <class LINK> int SetLink(KyrArray<LINK*>& links, SpcLinkIndex& index, const LINK& link) {
  const int at = IndexOfKey(links, index, link.key);
  if (at >= 0) {
    *links[at] = link;
    return 0;
  }
  LINK* copy = new LINK(link);
  E_CHECK_OUT_OF_MEMORY(copy);
  try {
    links.Add(copy);
  } catch (...) {
    delete copy;
    throw;
  }
  try {
    // IndexOfKey has just brought the index up to date, so adding the one new place is enough.
    index.places.emplace(HashLinkKey(copy->key), links.GetSize() - 1);
    index.indexed = links.GetSize();
  } catch (...) {
    // The link is already in the list, so the failure is not passed on; -1 never equals a list
    // size.
    index.indexed = -1; // indexed again on the next lookup
  }
  return 1;
}

template <class LINK> int GetLink(const KyrArray<LINK*>& links, SpcLinkIndex& index, const KYRVariant& key, LINK& out) {
  const int at = IndexOfKey(links, index, key);
  if (at < 0)
    return 0;
  out = *links[at];
  return 1;
}

template <class LINK> int RemoveLink(KyrArray<LINK*>& links, SpcLinkIndex& index, const KYRVariant& key) {
  const int at = IndexOfKey(links, index, key);
  if (at < 0)
    return 0;
  delete links[at];
  links.RemoveAt(at);
  // The places behind it moved; the next lookup indexes the list again.
  index.places.clear();
  // Removing entry 1 of 0, 1, 2 moves entry 2 to place 1, so the stored places no longer hold.
  index.indexed = -1;
  return 1;
}

template <class LINK> void RemoveAllLinks(KyrArray<LINK*>& links, SpcLinkIndex& index) {
  for (int i = 0; i < links.GetSize(); ++i)
    delete links[i];
  links.RemoveAll();
  index.places.clear();
  index.indexed = 0;
}

// Walks from the end to the start: the caller begins with the number of links, and 3 gives the
// third, second and first entry, leaving 0. A position outside the list becomes 0 and out is
// untouched.
template <class LINK> void NextLink(const KyrArray<LINK*>& links, LONG_PTR& position, LINK& out) {
  if (position < 1 || position > links.GetSize()) {
    position = 0;
    return;
  }
  out = *links[position - 1];
  --position;
}

} // namespace

// Keys that compare equal must hash equal, or IndexOfKey would miss them. Numeric types therefore
// go through one double, so that the integer 5 and the double 5.0 meet.
size_t HashLinkKey(const KYRVariant& key) {
  switch (key.GetType()) {
  case KYRVT_INT:
  case KYRVT_DOUBLE:
  case KYRVT_BOOL: {
    const double value = key.GetDouble();
    return std::hash<double>{}(value == 0 ? 0.0 : value); // -0.0 equals 0.0
  }
  // Hashed by collation, so that texts the collation treats as equal land together even when their
  // characters differ.
  case KYRVT_STRING: return kywin::CollationHash(key.ToString());
  case KYRVT_WORKID: {
    const kyrWorkID id = key.GetWorkId();
    uint64_t halves[2];
    std::memcpy(halves, &id.id, sizeof halves);
    // Without the multiplication, an id with two equal halves would always give 0.
    return std::hash<uint64_t>{}(halves[0] ^ (halves[1] * 0x9E3779B97F4A7C15ull));
  }
  // Other types are told apart only by type and count; the comparison in IndexOfKey does the rest.
  default: return static_cast<size_t>(key.GetType()) * 31u + static_cast<size_t>(key.GetCount());
  }
}

int CSpecification::SetSourceLink(const SourceLink& link) {
  // The journal hears the key before SetLink overwrites or adds the entry, while the earlier link
  // can still be read.
  if (m_pJournal)
    m_pJournal->BeforeSourceLinkSet(link.key);
  return SetLink(m_sourceLinks, m_sourceIndex, link);
}
int CSpecification::GetSourceLink(const KYRVariant& key, SourceLink& out) {
  return GetLink(m_sourceLinks, m_sourceIndex, key, out);
}
int CSpecification::RemoveSourceLink(const KYRVariant& key) {
  // Called before the look-up, so it runs even when no link has the key.
  NoteLinksChange();
  return RemoveLink(m_sourceLinks, m_sourceIndex, key);
}
void CSpecification::RemoveAllSourceLinks() {
  NoteLinksChange();
  RemoveAllLinks(m_sourceLinks, m_sourceIndex);
}
void CSpecification::GetNextSourceLink(LONG_PTR& position, SourceLink& out) { NextLink(m_sourceLinks, position, out); }

int CSpecification::SetObjectLink(const ObjectLink& link) {
  NoteLinksChange();
  return SetLink(m_objectLinks, m_objectIndex, link);
}
int CSpecification::GetObjectLink(const KYRVariant& key, ObjectLink& out) {
  return GetLink(m_objectLinks, m_objectIndex, key, out);
}
int CSpecification::RemoveObjectLink(const KYRVariant& key) {
  NoteLinksChange();
  return RemoveLink(m_objectLinks, m_objectIndex, key);
}
void CSpecification::RemoveAllObjectLinks() {
  NoteLinksChange();
  RemoveAllLinks(m_objectLinks, m_objectIndex);
}
int CSpecification::IndexOfSourceLink(const KYRVariant& key) { return IndexOfKey(m_sourceLinks, m_sourceIndex, key); }
int CSpecification::IndexOfObjectLink(const KYRVariant& key) { return IndexOfKey(m_objectLinks, m_objectIndex, key); }
void CSpecification::GetNextObjectLink(LONG_PTR& position, ObjectLink& out) { NextLink(m_objectLinks, position, out); }

// ---- Rounding ----

double CSpecification::RoundToDigits(double value, int digits) {
  static const double kSteps[15] = {1.0,  1e-1, 1e-2,  1e-3,  1e-4,  1e-5,  1e-6, 1e-7,
                                    1e-8, 1e-9, 1e-10, 1e-11, 1e-12, 1e-13, 1e-14};
  // Only 0 to 14 digits have a step in the table; for other counts the value comes back unchanged.
  if (digits < 0 || digits > 14)
    return value;
  // The nudge away from zero lifts halves that a double stores slightly too low: 0.145 with 2
  // digits is held just under 0.145, and the nudge makes it round to 0.15 instead of 0.14.
  const double nudged = value + (value < 0 ? -1e-15 : 1e-15);
  // Rounded as a double: a value beyond the 64-bit range stays a whole number without overflow.
  return std::round(nudged / kSteps[digits]) * kSteps[digits];
}
