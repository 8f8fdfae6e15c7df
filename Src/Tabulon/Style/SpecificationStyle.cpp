// The style model: fields, partitions, performances, numbering, blocks and header items, the
// defaults per document type and the host-mode defaults.

#include "Style/SpecificationStyle.h"

#include "Specification/SpcFields.h"
#include "Specification/SpcHost.h"
#include "Specification/SpcStyleBlocks.h"
#include "Style/SpcStyleExports.h"
#include "resource.h"

#include <KYRVariant.h>
#include <afx.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Text without a leading '.'.
const WCHAR* WithoutDot(const WCHAR* text) {
  // Null becomes empty text, so a field made without a name is stored with an empty one. The
  // result points into the caller's text, nothing is copied, and just one dot is dropped: "..A"
  // gives ".A".
  if (!text)
    return u"";
  return text[0] == u'.' ? text + 1 : text;
}

// A fresh copy of length bytes; an empty block for length 0.
SpcDataBlock CopyBlock(const void* data, int length) {
  SpcDataBlock block{nullptr, 0};
  // An empty block carries a null pData, which is why the readers test for a count above 0 before
  // they copy from it.
  if (length <= 0)
    return block;
  block.pData = static_cast<BYTE*>(KyrMemNew(static_cast<size_t>(length), __FILE__, __LINE__));
  E_CHECK_OUT_OF_MEMORY(block.pData);
  std::memcpy(block.pData, data, static_cast<size_t>(length));
  block.nLength = length;
  return block;
}

// Clears the record after releasing its buffer, so that the slot it sits in does not keep pointing
// at released memory.
void FreeBlock(SpcDataBlock& block) {
  KyrMemDelete(block.pData, __FILE__, __LINE__);
  block.pData = nullptr;
  block.nLength = 0;
}

// The map holds only pointer and length records, so each buffer has to be released before
// RemoveAll drops the last pointer to it.
template <class KEY> void FreeBlocks(KyrMap<KEY, SpcDataBlock>& map) {
  KYRPOSITION pos = map.GetStartPosition();
  while (pos) {
    const KEY* key;
    SpcDataBlock* block;
    map.GetNextAssoc(pos, key, block);
    if (block)
      FreeBlock(*block);
  }
  map.RemoveAll();
}

// The id AddField and AddPartition give for id -1: one more than the larger of floor and the
// largest id; -1 when that would leave the int range.
template <class ITEM> int NextFreeId(const KyrArray<ITEM*>& items, int floor) {
  // Starting from floor keeps new ids above it even in an empty list. With floor 100, ids 3 and 7
  // give 101, while ids 3 and 104 give 105.
  int largest = floor;
  for (int i = 0; i < items.GetSize(); ++i)
    largest = std::max(largest, items[i]->nId);
  return largest == INT_MAX ? -1 : largest + 1;
}

// Moves the item at from to stand before the one now at to.
template <class ITEM> int MoveItem(KyrArray<ITEM*>& items, int to, int from) {
  const int count = items.GetSize();
  if (from < 0 || from >= count || to < 0 || to > count)
    return -1;
  // Both targets leave the order as it is: the item would stand before itself or before its
  // present successor.
  if (to == from || to == from + 1)
    return to;
  ITEM* item = items[from];
  items.RemoveAt(from);
  // Taking the item out shifts everything behind it down by one, so a target further back shrinks
  // by one. In A B C D, moving from 0 to 3 leaves B C D, inserts at 2 and gives B C A D, with A
  // before D as asked.
  const int index = from < to ? to - 1 : to;
  items.InsertAt(index, item);
  return index;
}

// Caption resource of the name a document type's style goes by. The result 0 means the type has
// none, and InitForDocumentType then skips both the lookup of a stored style and the naming.
UINT StyleNameId(int type) {
  switch (type) {
  case SPC_DOC_SIMPLE: return IDS_STYLE_SIMPLE;
  case SPC_DOC_GROUP_A: return IDS_STYLE_GROUP_A;
  case SPC_DOC_GROUP_B: return IDS_STYLE_GROUP_B;
  case SPC_DOC_WIRING: return IDS_STYLE_WIRING;
  default: return 0;
  }
}

} // namespace

// A new style starts with one captioned header item and numbering from 1. Sorting on open is
// preset from the host mode at this moment and does not follow later mode changes.
CSpecificationStyle::CSpecificationStyle()
    : m_nDocumentType(SPC_DOC_NONE), m_nNumberingStart(1), m_bAutoSortOnOpen(IsDraftingStandardMode() ? 1 : 0),
      m_bStyleFlag(0) {
  StyleHeaderItem item;
  LoadCaption(&item.strText, IDS_HEADER_ITEM_TEXT);
  m_headerItems.Add(item);
}

CSpecificationStyle::~CSpecificationStyle() { Clear(); }

// The arrays hold owning raw pointers, so the fields and partitions are deleted before their
// arrays are emptied. Name, document type, numbering start and per-partition numbering stay as
// they are, and callers have to overwrite what they need changed.
void CSpecificationStyle::Clear() {
  for (int i = 0; i < m_fields.GetSize(); ++i)
    delete m_fields[i];
  m_fields.RemoveAll();
  for (int i = 0; i < m_partitions.GetSize(); ++i)
    delete m_partitions[i];
  m_partitions.RemoveAll();
  m_performances.RemoveAll();
  FreeBlocks(m_exportBlocks);
  FreeBlocks(m_namedData);
  m_headerItems.RemoveAll();
}

// ---- Whole style ----

int CSpecificationStyle::InitForDocumentType(int type) {
  Clear();
  // A style stored under the type's caption takes precedence over the built-in defaults. Its
  // contents are copied into this object and the reference from the load is then given back.
  if (const UINT nameId = StyleNameId(type)) {
    KyrStringW name;
    LoadCaption(&name, nameId);
    if (ISpecificationStyle* stored = CallLoadStyle(name, nullptr)) {
      CopyFrom(stored);
      stored->release();
      return 1;
    }
  }
  // Reached when no stored style was found. SPC_DOC_NONE gets nothing beyond the type itself: no
  // fields, partitions or performances.
  SetDocumentType(type);
  if (type == SPC_DOC_NONE)
    return 1;
  // The performance field is held back here and appended after the others further down, for the
  // two group types only. The order of these calls is the order of the fields in the style.
  for (int row = 0; row < 9; ++row)
    if (StandardFieldTable[row].id != SPC_FIELD_PERFORMANCE)
      AddStandardField(StandardFieldTable[row].id);
  // Passing the current count as index appends, so the partitions keep the order of the table.
  for (const StandardPartition& partition : StandardPartitionTable) {
    KyrStringW name;
    LoadCaption(&name, partition.captionId);
    AddPartition(GetPartitionCount(), partition.id, name, partition.flags);
  }
  // Adds performances 0, 1 and 2 in that order.
  for (int number = 0; number < 3; ++number) {
    const StylePerformance performance{number, 0};
    InsertPerformance(GetPerformanceCount(), &performance);
  }
  // The name is the same caption text that the lookup at the start passed to CallLoadStyle.
  if (const UINT nameId = StyleNameId(type)) {
    KyrStringW name;
    LoadCaption(&name, nameId);
    SetName(name);
  }
  if (type == SPC_DOC_GROUP_A || type == SPC_DOC_GROUP_B)
    AddStandardField(SPC_FIELD_PERFORMANCE);
  else if (type == SPC_DOC_WIRING)
    AddStandardField(SPC_FIELD_ADDITIONAL_PARTITION);
  return 1;
}

// Appends a field described by the standard table. An id that the table lacks is ignored.
void CSpecificationStyle::AddStandardField(int id) {
  const StandardField* row = FindStandardField(id);
  if (!row)
    return;
  CString caption;
  // A caption that fails to load does not stop the field from being added. It gets an empty name,
  // and GetFieldName then supplies a text when asked.
  if (!caption.LoadString(AfxGetResourceHandle(), row->captionId))
    caption.Empty();
  // AddField answers -1 for an id already in the style. Returning here keeps the settings of the
  // existing field from being overwritten with the table's defaults.
  if (AddField(GetFieldCount(), row->id, caption, row->type, row->flags) != row->id)
    return;
  // SetFieldWidth takes the shown values and SetFieldWidth2 the actual widths. In both, 1 selects
  // the specification side and 0 the leader side.
  SetFieldWidth(row->id, 1, row->shownSpec);
  SetFieldWidth(row->id, 0, row->shownLeader);
  SetFieldWidth2(row->id, 1, row->widthSpec);
  SetFieldWidth2(row->id, 0, row->widthLeader);
}

int CSpecificationStyle::CopyFrom(ISpecificationStyle* other) {
  // A null argument or another implementation of the interface gives 0 before Clear has run, so
  // this style keeps its contents.
  auto* source = dynamic_cast<CSpecificationStyle*>(other);
  if (!source)
    return 0;
  // Without this test Clear would empty the source before anything was read from it.
  if (source == this)
    return 1;
  Clear();
  m_strName = source->m_strName;
  m_nDocumentType = source->m_nDocumentType;
  for (int i = 0; i < source->m_fields.GetSize(); ++i) {
    // Fields and partitions are duplicated one by one, because both styles delete their own items.
    // Sharing the pointers would delete them twice.
    auto* field = new StyleField(*source->m_fields[i]);
    E_CHECK_OUT_OF_MEMORY(field);
    m_fields.Add(field);
  }
  for (int i = 0; i < source->m_partitions.GetSize(); ++i) {
    auto* partition = new StylePartition(*source->m_partitions[i]);
    E_CHECK_OUT_OF_MEMORY(partition);
    m_partitions.Add(partition);
  }
  m_performances.Copy(source->m_performances);
  KYRPOSITION pos = source->m_exportBlocks.GetStartPosition();
  while (pos) {
    const int* kind;
    SpcDataBlock* block;
    source->m_exportBlocks.GetNextAssoc(pos, kind, block);
    // SetExportBlock allocates its own buffer, so the two styles share no block memory. The named
    // data below works the same way.
    SetExportBlock(*kind, block->pData, block->nLength);
  }
  pos = source->m_namedData.GetStartPosition();
  while (pos) {
    const KyrStringW* name;
    SpcDataBlock* block;
    source->m_namedData.GetNextAssoc(pos, name, block);
    SetNamedData(*name, block->pData, block->nLength);
  }
  m_nNumberingStart = source->m_nNumberingStart;
  m_bAutoSortOnOpen = source->m_bAutoSortOnOpen;
  // Clear does not touch this map, so it is emptied here. Otherwise entries of the previous
  // contents would survive beside the copied ones.
  m_partitionNumbering.RemoveAll();
  pos = source->m_partitionNumbering.GetStartPosition();
  while (pos) {
    const int* id;
    PartitionNumbering* numbering;
    source->m_partitionNumbering.GetNextAssoc(pos, id, numbering);
    m_partitionNumbering[*id] = *numbering;
  }
  m_headerItems.Copy(source->m_headerItems);
  return 1;
}

// ---- Fields ----

StyleField* CSpecificationStyle::FindField(int id) {
  for (int i = 0; i < m_fields.GetSize(); ++i)
    if (m_fields[i]->nId == id)
      return m_fields[i];
  return nullptr;
}

// Returns the id the field received, or -1 when the id is taken or no free one is left. Passing -1
// as id asks for a new user id; ids are unique within the style.
int CSpecificationStyle::AddField(int index, int id, const WCHAR* name, int type, int flags) {
  if (id == -1)
    id = NextFreeId(m_fields, SPC_FIRST_USER_FIELD);
  if (id == -1 || FindField(id))
    return -1;
  auto* field = new StyleField{id, KyrStringW(WithoutDot(name)), type, flags, 0, 0, 100, 100};
  E_CHECK_OUT_OF_MEMORY(field);
  // Any index is accepted: a negative one inserts at the front, one past the end appends.
  index = std::clamp(index, 0, m_fields.GetSize());
  // The array owns the field only once InsertAt has succeeded, so until then a throw has to delete
  // it here.
  try {
    m_fields.InsertAt(index, field);
  } catch (...) {
    delete field;
    throw;
  }
  return id;
}

// Deletes the field, so pointers obtained from FindField for it become invalid, and later fields
// move down one position. A caller removing several by index should go from the end.
void CSpecificationStyle::RemoveFieldAt(int index) {
  if (index < 0 || index >= m_fields.GetSize())
    return;
  delete m_fields[index];
  m_fields.RemoveAt(index);
}

int CSpecificationStyle::MoveField(int to, int from) { return MoveItem(m_fields, to, from); }

int CSpecificationStyle::FindFieldIndex(int id) {
  for (int i = 0; i < m_fields.GetSize(); ++i)
    if (m_fields[i]->nId == id)
      return i;
  return -1;
}

int CSpecificationStyle::GetFieldId(int index) {
  return index >= 0 && index < m_fields.GetSize() ? m_fields[index]->nId : -1;
}

int CSpecificationStyle::FindFieldByName(const WCHAR* name) {
  if (!name)
    return -1;
  // Stored names have lost their leading dot in AddField or SetFieldName, so the key loses its dot
  // too: ".Mass" and "Mass" find the same field. Names need not be unique, and the first match
  // wins.
  const WCHAR* key = WithoutDot(name);
  for (int i = 0; i < m_fields.GetSize(); ++i)
    if (m_fields[i]->strName == key)
      return m_fields[i]->nId;
  return -1;
}

// Gives the stored name if there is one. For an empty name or a field not in the style, ids below
// SPC_FIRST_USER_FIELD fall back to a standard text, while user ids yield empty text.
KyrStringW* CSpecificationStyle::GetFieldName(KyrStringW* out, int id) {
  if (!out)
    return out;
  out->Empty();
  if (const StyleField* field = FindField(id))
    *out = field->strName;
  if (!out->IsEmpty() || id >= SPC_FIRST_USER_FIELD)
    return out;
  // These four are named by their key name rather than by a caption from the table.
  switch (id) {
  case SPC_FIELD_GOST:
  case SPC_FIELD_KOD:
  case SPC_FIELD_PARAM:
  case SPC_FIELD_FBVID: *out = GetFieldKeyName(id); return out;
  default: break;
  }
  if (const StandardField* row = FindStandardField(id))
    LoadCaption(out, row->captionId);
  return out;
}

int CSpecificationStyle::SetFieldName(int id, const WCHAR* name) {
  StyleField* field = FindField(id);
  if (!field)
    return 0;
  field->strName = WithoutDot(name);
  return 1;
}

// Builds the text from the id alone: the field need not exist and a name given by SetFieldName has
// no effect. A user id of 5001 would give "UserField5001".
KyrStringW* CSpecificationStyle::GetFieldCaption(KyrStringW* out, int id) {
  if (!out)
    return out;
  if (id >= SPC_FIRST_USER_FIELD) {
    out->Format(u"UserField%i", id);
    return out;
  }
  *out = GetFieldKeyName(id);
  return out;
}

// Returns 0 and leaves out untouched when the field is missing. A null out is allowed and makes
// this a plain test for presence; GetFieldFlags follows the same rule.
int CSpecificationStyle::GetFieldType(int id, int* out) {
  const StyleField* field = FindField(id);
  if (!field)
    return 0;
  if (out)
    *out = field->nType;
  return 1;
}

int CSpecificationStyle::GetFieldFlags(int id, int* out) {
  const StyleField* field = FindField(id);
  if (!field)
    return 0;
  if (out)
    *out = field->nFlags;
  return 1;
}

// Reads the shown value, not the width, which GetFieldWidth2 returns. A missing field also gives
// 0, so the result alone does not tell it from a stored 0.
int CSpecificationStyle::GetFieldWidth(int id, int which) {
  const StyleField* field = FindField(id);
  if (!field)
    return 0;
  return which ? field->bShownSpec : field->bShownLeader;
}

int CSpecificationStyle::SetFieldWidth(int id, int which, int value) {
  StyleField* field = FindField(id);
  if (!field)
    return 0;
  (which ? field->bShownSpec : field->bShownLeader) = value;
  return 1;
}

int CSpecificationStyle::GetFieldWidth2(int id, int which) {
  const StyleField* field = FindField(id);
  if (!field)
    return 0;
  return which ? field->nWidthSpec : field->nWidthLeader;
}

int CSpecificationStyle::SetFieldWidth2(int id, int which, int value) {
  StyleField* field = FindField(id);
  if (!field)
    return 0;
  (which ? field->nWidthSpec : field->nWidthLeader) = value;
  return 1;
}

// ---- Partitions ----

StylePartition* CSpecificationStyle::FindPartition(int id) {
  for (int i = 0; i < m_partitions.GetSize(); ++i)
    if (m_partitions[i]->nId == id)
      return m_partitions[i];
  return nullptr;
}

// Follows the id and index rules of AddField, but keeps the name as given, including a leading
// dot. FindPartitionByName accordingly compares the text unchanged.
int CSpecificationStyle::AddPartition(int index, int id, const WCHAR* name, int flags) {
  if (id == -1)
    id = NextFreeId(m_partitions, SPC_FIRST_USER_PARTITION);
  if (id == -1 || FindPartition(id))
    return -1;
  auto* partition = new StylePartition{id, KyrStringW(name), flags, KyrStringW()};
  E_CHECK_OUT_OF_MEMORY(partition);
  index = std::clamp(index, 0, m_partitions.GetSize());
  try {
    m_partitions.InsertAt(index, partition);
  } catch (...) {
    delete partition;
    throw;
  }
  return id;
}

void CSpecificationStyle::RemovePartitionAt(int index) {
  if (index < 0 || index >= m_partitions.GetSize())
    return;
  delete m_partitions[index];
  m_partitions.RemoveAt(index);
}

int CSpecificationStyle::MovePartition(int to, int from) { return MoveItem(m_partitions, to, from); }

int CSpecificationStyle::FindPartitionIndex(int id) {
  for (int i = 0; i < m_partitions.GetSize(); ++i)
    if (m_partitions[i]->nId == id)
      return i;
  return -1;
}

int CSpecificationStyle::GetPartitionId(int index) {
  return index >= 0 && index < m_partitions.GetSize() ? m_partitions[index]->nId : -1;
}

int CSpecificationStyle::FindPartitionByName(const WCHAR* name) {
  if (!name)
    return -1;
  for (int i = 0; i < m_partitions.GetSize(); ++i)
    if (m_partitions[i]->strName == name)
      return m_partitions[i]->nId;
  return -1;
}

// The pointer refers to the string inside the partition, so it must not be used after the
// partition is renamed or removed. A missing partition gives empty text, never null.
const WCHAR* CSpecificationStyle::GetPartitionName(int id) {
  const StylePartition* partition = FindPartition(id);
  return partition ? static_cast<const WCHAR*>(partition->strName) : u"";
}

int CSpecificationStyle::SetPartitionName(int id, const WCHAR* name) {
  StylePartition* partition = FindPartition(id);
  if (!partition)
    return 0;
  partition->strName = name;
  return 1;
}

// A missing partition gives 0, the same as one without flags; FindPartition tells them apart.
int CSpecificationStyle::GetPartitionFlags(int id) {
  const StylePartition* partition = FindPartition(id);
  return partition ? partition->nFlags : 0;
}

int CSpecificationStyle::SetPartitionFlags(int id, int flags) {
  StylePartition* partition = FindPartition(id);
  if (!partition)
    return 0;
  partition->nFlags = flags;
  return 1;
}

KyrStringW* CSpecificationStyle::GetPartitionText(KyrStringW* out, int id) {
  if (!out)
    return out;
  const StylePartition* partition = FindPartition(id);
  if (partition)
    *out = partition->strText;
  else
    out->Empty();
  return out;
}

int CSpecificationStyle::SetPartitionText(int id, KyrStringW text) {
  StylePartition* partition = FindPartition(id);
  if (!partition)
    return 0;
  partition->strText = text;
  return 1;
}

// ---- Performances ----

int CSpecificationStyle::InsertPerformance(int index, const StylePerformance* entry) {
  if (!entry)
    return 0;
  index = std::clamp(index, 0, m_performances.GetSize());
  m_performances.InsertAt(index, *entry);
  return 1;
}

int CSpecificationStyle::RemovePerformance(int index) {
  if (index < 0 || index >= m_performances.GetSize())
    return 0;
  m_performances.RemoveAt(index);
  return 1;
}

int CSpecificationStyle::FindPerformance(int number) {
  for (int i = 0; i < m_performances.GetSize(); ++i)
    if (m_performances[i].nNumber == number)
      return i;
  return -1;
}

int CSpecificationStyle::GetPerformance(int index, StylePerformance* out) {
  if (!out || index < 0 || index >= m_performances.GetSize())
    return 0;
  *out = m_performances[index];
  return 1;
}

int CSpecificationStyle::SetPerformance(int index, const StylePerformance* entry) {
  if (!entry || index < 0 || index >= m_performances.GetSize())
    return 0;
  m_performances[index] = *entry;
  return 1;
}

// ---- Numbering ----

bool CSpecificationStyle::GetPartitionNumbering(int partitionId, PartitionNumbering* out) {
  const PartitionNumbering* stored = m_partitionNumbering.Lookup(partitionId);
  if (out) {
    out->nContinuousCount = 1;
    out->nIncrease = 1;
    out->nIncreaseAfter = 1;
    if (stored)
      *out = *stored;
  }
  return stored != nullptr;
}

int CSpecificationStyle::SetPartitionNumbering(int partitionId, const PartitionNumbering* entry) {
  if (!entry)
    return 0;
  // The id is not compared with the partitions, so numbering can be set before its partition is
  // added. An existing entry is replaced.
  m_partitionNumbering[partitionId] = *entry;
  return 1;
}

// ---- Blocks ----

int CSpecificationStyle::SetExportBlock(int kind, const void* data, int length) {
  if (length < 0 || (length > 0 && !data))
    return 0;
  // The copy is made before the old block is released, so data may point into the very block being
  // replaced.
  SpcDataBlock copy = CopyBlock(data, length);
  SpcDataBlock* slot;
  try {
    // Indexing adds a slot for a new kind and may throw; the copy belongs to nobody yet and is
    // released in that case.
    slot = &m_exportBlocks[kind];
  } catch (...) {
    FreeBlock(copy);
    throw;
  }
  // Releases the block stored so far under this kind, which the assignment below would otherwise
  // leak.
  FreeBlock(*slot);
  *slot = copy;
  return 1;
}

int CSpecificationStyle::GetExportBlock(int kind, void* dst, int dstLength) {
  const SpcDataBlock* block = m_exportBlocks.Lookup(kind);
  if (!block)
    return 0;
  // A negative dstLength means the whole block, so dst must then have room for all of it. With a
  // null dst and -1 the call just reports the size.
  const int count = dstLength < 0 ? block->nLength : std::min(dstLength, block->nLength);
  if (dst && count > 0)
    std::memcpy(dst, block->pData, static_cast<size_t>(count));
  return count;
}

void CSpecificationStyle::GetNextExportBlock(KYRPOSITION& position, int* kind) {
  const int* key;
  SpcDataBlock* block;
  m_exportBlocks.GetNextAssoc(position, key, block);
  if (kind && key)
    *kind = *key;
}

int CSpecificationStyle::SetNamedData(const WCHAR* name, const void* data, int length) {
  if (length < 0 || (length > 0 && !data))
    return 0;
  SpcDataBlock copy = CopyBlock(data, length);
  SpcDataBlock* slot;
  try {
    // A null name is stored under the empty name, and GetNamedData maps null the same way, so the
    // two agree.
    slot = &m_namedData[name ? name : u""];
  } catch (...) {
    FreeBlock(copy);
    throw;
  }
  FreeBlock(*slot);
  *slot = copy;
  return 1;
}

int CSpecificationStyle::GetNamedData(const WCHAR* name, void* dst, int dstLength) {
  const SpcDataBlock* block = m_namedData.Lookup(name ? name : u"");
  if (!block)
    return 0;
  const int count = dstLength < 0 ? block->nLength : std::min(dstLength, block->nLength);
  if (dst && count > 0)
    std::memcpy(dst, block->pData, static_cast<size_t>(count));
  // Returns the full stored length, unlike GetExportBlock, which returns the count copied. For 10
  // stored bytes and dstLength 4, both copy 4, but this gives 10 and GetExportBlock gives 4.
  return block->nLength;
}

// The position must be non-null on entry and is advanced to the next entry. The name buffer needs
// room for kStyleNamedDataNameChars characters.
void CSpecificationStyle::GetNextNamedData(KYRPOSITION& position, WCHAR* name) {
  const KyrStringW* key;
  SpcDataBlock* block;
  m_namedData.GetNextAssoc(position, key, block);
  if (!name)
    return;
  name[0] = 0;
  if (!key)
    return;
  // One place is kept for the closing zero, so longer names are cut to fit.
  const int length = std::min(key->GetLength(), kStyleNamedDataNameChars - 1);
  std::memcpy(name, static_cast<const WCHAR*>(*key), static_cast<size_t>(length) * sizeof(WCHAR));
  name[length] = 0;
}

// ---- Header items ----

bool CSpecificationStyle::GetHeaderItem(int index, StyleHeaderItem* out) {
  if (index < 0 || index >= m_headerItems.GetSize())
    return false;
  if (out)
    *out = m_headerItems[index];
  return true;
}

bool CSpecificationStyle::FindHeaderItem(int key, StyleHeaderItem* out) {
  for (int i = 0; i < m_headerItems.GetSize(); ++i)
    if (m_headerItems[i].nKey == key) {
      if (out)
        *out = m_headerItems[i];
      return true;
    }
  return false;
}

// Keeps the items in ascending order of nKey with one item per key. An equal key is overwritten in
// place; otherwise the item goes before the first larger key. With keys 1, 3 and 5, key 4 stops at
// 5 and is inserted at index 2, and key 9 is appended.
bool CSpecificationStyle::SetHeaderItem(const StyleHeaderItem* item) {
  if (!item)
    return false;
  int index = 0;
  for (; index < m_headerItems.GetSize(); ++index) {
    if (m_headerItems[index].nKey == item->nKey) {
      m_headerItems[index] = *item;
      return true;
    }
    if (m_headerItems[index].nKey > item->nKey)
      break;
  }
  m_headerItems.InsertAt(index, *item);
  return true;
}

bool CSpecificationStyle::RemoveHeaderItemAt(int index) {
  if (index < 0 || index >= m_headerItems.GetSize())
    return false;
  m_headerItems.RemoveAt(index);
  return true;
}
