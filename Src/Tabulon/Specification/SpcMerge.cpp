// Merging the values of outside sources into the records, and the counts of links per record.

#include "Specification/Specification.h"

#include "Specification/SpcEntity.h"
#include "Specification/SpcFields.h"
#include "Specification/SpcHost.h"
#include "Specification/SpcJournal.h"
#include "Specification/SpcSoundness.h"
#include "Specification/SpcTextUtils.h"
#include "TabulonModule.h"

#include <kywin/collation.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// The partition whose equal items share one record; MergeRecordAsIs searches for an existing
// record only for a source of this partition.
constexpr int kStandardItems = 4;

KyrStringW TextOf(const KYRVariant& value) { return value.IsEmpty() ? KyrStringW() : value.ToString(); }

KYRVariant ValueOf(CRecord* record, int fieldId) {
  KYRVariant value;
  if (record)
    record->GetValue(fieldId, value);
  return value;
}

// The fallback covers a null record, a field that cannot be read and an empty one alike.
int IntOf(CRecord* record, int fieldId, int fallback) {
  KYRVariant value;
  return record && record->GetValue(fieldId, value) && !value.IsEmpty() ? value.GetInt() : fallback;
}

// Null counts as the empty text. lstrcmpW compares by the rules of the user's locale and not byte
// by byte, so the hash of the index has to follow the same rules.
bool SameText(const WCHAR* a, const WCHAR* b) { return ::lstrcmpW(a ? a : u"", b ? b : u"") == 0; }

} // namespace

namespace {

CString WithoutHashMarks(const WCHAR* text) {
  CString out;
  RemoveCharacter(out, CString(text ? text : u""), u'#');
  return out;
}

// Equal names (after '#' is dropped), marks and performances hash alike: texts hash as the compare
// that FindRecord uses calls them equal.
size_t RecordKeyHash(const WCHAR* nameWithoutHashMarks, const WCHAR* mark, int performance) {
  // The hash is built in steps, so a name and a mark that change places hash differently. Equal
  // hashes do not prove equal keys; FindRecordExcept still compares the texts.
  size_t hash = kywin::CollationHash(nameWithoutHashMarks);
  hash = hash * 1000003u ^ kywin::CollationHash(mark ? mark : u"");
  return hash * 1000003u ^ static_cast<size_t>(static_cast<uint32_t>(performance));
}

// The missing performance is read as -1, exactly as FindRecordExcept reads it. With different
// fallbacks a record would lie under a hash that the search never asks for.
size_t RecordKeyHash(CRecord* record) {
  const CString name = WithoutHashMarks(TextOf(ValueOf(record, SPC_FIELD_NAME)));
  return RecordKeyHash(name, TextOf(ValueOf(record, SPC_FIELD_MARK)), IntOf(record, SPC_FIELD_PERFORMANCE, -1));
}

} // namespace

// Two counters date the index: one for changes of key fields, which is shared by records of all
// specifications, and one for this store. If either has moved on, the index must be rebuilt or
// brought up to date before use.
bool CSpecification::RecordIndexValid() const {
  return m_recordIndex.keyChanges == CRecord::KeyFieldChanges() && m_recordIndex.storeChanges == m_nStoreChanges;
}

void CSpecification::IndexAllRecords() {
  m_recordIndex.places.clear();
  m_recordIndex.keyOf.clear();
  // While the index is being built it carries a count that marks it as outdated, so a build broken
  // off halfway is not taken for a complete one.
  m_recordIndex.keyChanges = ~uint64_t(0);
  KYRPOSITION pos = m_records.GetStartPosition();
  while (pos) {
    const int* id;
    CRecord** stored;
    m_records.GetNextAssoc(pos, id, stored);
    if (!stored || !*stored)
      continue;
    const size_t hash = RecordKeyHash(*stored);
    m_recordIndex.places.emplace(hash, *id);
    m_recordIndex.keyOf[*id] = hash;
  }
  // The counters are noted last, once the entries are in place; from here on RecordIndexValid
  // holds until the next change.
  m_recordIndex.keyChanges = CRecord::KeyFieldChanges();
  m_recordIndex.storeChanges = m_nStoreChanges;
}

// Renews the entries of a few records and declares the index current. This is right only if the
// index was valid before the changes and no other record's key fields changed in between; the
// caller has to make sure of both.
void CSpecification::ReindexRecords(std::initializer_list<int> ids) {
  const int* const first = ids.begin();
  for (const int* at = first; at != ids.end(); ++at) {
    const int id = *at;
    if (id < 0 || std::find(first, at, id) != at)
      continue; // each record once
    const auto known = m_recordIndex.keyOf.find(id);
    if (known != m_recordIndex.keyOf.end()) {
      // Several records can share a hash, so the entry to erase is found by its id within the
      // range; erasing by hash would drop the others as well.
      auto range = m_recordIndex.places.equal_range(known->second);
      for (auto it = range.first; it != range.second; ++it)
        if (it->second == id) {
          m_recordIndex.places.erase(it);
          break;
        }
      m_recordIndex.keyOf.erase(known);
    }
    // A record that was deleted is only taken out of the index; one that exists goes back in under
    // its new hash.
    if (CRecord* record = FindRecord(id)) {
      const size_t hash = RecordKeyHash(record);
      m_recordIndex.places.emplace(hash, id);
      m_recordIndex.keyOf[id] = hash;
    }
  }
  m_recordIndex.keyChanges = CRecord::KeyFieldChanges();
  m_recordIndex.storeChanges = m_nStoreChanges;
}

int CSpecification::FindRecord(const WCHAR* name, const WCHAR* mark, int performance, int linkedOnly, int partition) {
  return FindRecordExcept(name, mark, performance, linkedOnly, partition, -1);
}

// The 1 asks for records fed by a source, and the partition -2 stands for any. A partition of -1
// would instead demand records without one.
int CSpecification::FindRecordAnyPartitionExcept(const WCHAR* name, const WCHAR* mark, int performance, int except) {
  return FindRecordExcept(name, mark, performance, 1, -2, except);
}

// The search behind the other lookups by name. The index narrows it to records with the right
// hash, and the full comparison decides. The result is the record's id, or -1; an except of -1
// leaves no record out.
int CSpecification::FindRecordExcept(const WCHAR* name, const WCHAR* mark, int performance, int linkedOnly,
                                     int partition, int except) {
  const CString wanted = WithoutHashMarks(name);
  const auto matches = [&](int id, CRecord* record) {
    if (except != -1 && id == except)
      return false;
    if (!SameText(WithoutHashMarks(TextOf(ValueOf(record, SPC_FIELD_NAME))), wanted) ||
        !SameText(TextOf(ValueOf(record, SPC_FIELD_MARK)), mark))
      return false;
    if (IntOf(record, SPC_FIELD_PERFORMANCE, -1) != performance)
      return false;
    if (partition != -2 && IntOf(record, SPC_FIELD_PARTITION, -1) != partition)
      return false;
    // With linkedOnly a record must be marked as coming from a source or be named by a source
    // link; a record typed in by hand does not match.
    return !linkedOnly || (IntOf(record, SPC_FIELD_FLAGS, 0) & SPC_RECORD_FROM_SOURCE) || IsRecordSourceLinked(id);
  };
  if (!RecordIndexValid())
    IndexAllRecords();
  // Two matches are enough to know that the answer is not unique, so the loop stops there. With
  // none or one, the result is final.
  int found = -1;
  int count = 0;
  auto range = m_recordIndex.places.equal_range(RecordKeyHash(wanted, mark, performance));
  for (auto it = range.first; it != range.second && count < 2; ++it)
    if (CRecord* record = FindRecord(it->second); record && matches(it->second, record)) {
      found = it->second;
      ++count;
    }
  if (count < 2)
    return found;
  // Several match: the first in the store's order.
  KYRPOSITION pos = m_records.GetStartPosition();
  // The index has no useful order among equal hashes. Walking the store makes the choice the same
  // whether the index was just built or patched record by record.
  while (pos) {
    const int* id;
    CRecord** stored;
    m_records.GetNextAssoc(pos, id, stored);
    if (stored && *stored && matches(*id, *stored))
      return *id;
  }
  return -1;
}

bool CSpecification::IsRecordSourceLinked(int id) { return CountRecordLinks(id, false) != 0; }

// Counts the links of one kind that name a record. An object item with a source key is not
// counted, as its source link is counted in the other kind; -1 means no record and gives 0.
int CSpecification::CountRecordLinks(int id, bool objectLinks) {
  if (id == -1)
    return 0;
  int count = 0;
  if (!objectLinks) {
    for (int i = 0; i < m_sourceLinks.GetSize(); ++i)
      count += m_sourceLinks[i]->nRecordId == id ? 1 : 0;
    return count;
  }
  for (int i = 0; i < m_objectLinks.GetSize(); ++i) {
    const ObjectLink& link = *m_objectLinks[i];
    for (int k = 0; k < link.items.GetSize(); ++k)
      count += link.items[k].sourceKey.IsEmpty() && link.items[k].nRecordId == id ? 1 : 0;
  }
  return count;
}

int CSpecification::GetRecordLinkCount(int id) {
  if (id == -1)
    return 0;
  return CountRecordLinks(id, true) + CountRecordLinks(id, false);
}

namespace {

// The name, mark and performance a source merges under, with what the record already holds.
void PrepareMergeName(CRecord* record, CString& name, CString& mark, int& performance) {
  // Changes name, mark and performance in place to what the record would have after the merge, so
  // that the search for an equal record compares final values. MergeSourceFields later works out
  // the name in the same way.
  if (record) {
    const KyrStringW lastSource = TextOf(ValueOf(record, SPC_FIELD_SOURCE_NAME));
    const KyrStringW recordName = TextOf(ValueOf(record, SPC_FIELD_NAME));
    if (!SameText(lastSource, name)) {
      if (!SameText(name, recordName)) {
        CString merged;
        MergeNameTemplate(merged, name, recordName, IntOf(record, SPC_FIELD_FBVID, 0));
        name = merged;
      }
    } else {
      // The source has not changed its name since the last merge: the user's edits stay.
      name = static_cast<const WCHAR*>(recordName);
    }
  } else {
    CString merged;
    MergeNameTemplate(merged, name, u"", 0);
    name = merged;
  }
  // A mark or performance the source does not give is taken from the record; without a record they
  // stay empty and -1.
  if (mark.IsEmpty())
    mark = static_cast<const WCHAR*>(TextOf(ValueOf(record, SPC_FIELD_MARK)));
  if (performance == -1)
    performance = IntOf(record, SPC_FIELD_PERFORMANCE, -1);
}

// Whether the source gives a record any value. A stored source keeps only its key and record id,
// its values being read again from its object at the next update; one stored before it was ever
// merged comes back with none, and a record made of it would be empty.
bool SourceGivesValues(const SourceLink& source) {
  KYRVariant value;
  for (int i = 0; i < source.fieldIds.GetSize(); ++i)
    if (source.GetValue(source.fieldIds[i], value))
      return true;
  return false;
}

} // namespace

// Writes the source's values into one record, field by field, each with its own rule about what
// the user's entries may keep. A record id that leads nowhere is ignored.
void CSpecification::MergeSourceFields(int recordId, const SourceLink& source) {
  CRecord* record = FindRecord(recordId);
  if (!record)
    return;
  // Group B: the records of the record's item take a delivered Position with it, as its row shows
  // them; set to 0 with the other holders of that Position they would split the item.
  KYRVariant value;
  std::vector<int> item;
  // The item is read before the first write: the new Name and Mark below could already make the
  // record belong to another item.
  if (GetDocumentType() == SPC_DOC_GROUP_B && source.GetValue(SPC_FIELD_POSITION, value))
    item = SpcItemOf(*this, recordId);
  if (source.GetValue(SPC_FIELD_NAME, value)) {
    const KyrStringW sourceName = TextOf(value);
    const KyrStringW lastSource = TextOf(ValueOf(record, SPC_FIELD_SOURCE_NAME));
    // The delivered name is compared with the one delivered last time. If the source said "Bolt"
    // before, the user made it "Bolt M8" and the source says "Bolt" again, the record keeps "Bolt
    // M8".
    if (!SameText(lastSource, sourceName)) {
      const KyrStringW recordName = TextOf(ValueOf(record, SPC_FIELD_NAME));
      if (!SameText(sourceName, recordName)) {
        CString merged;
        MergeNameTemplate(merged, sourceName, recordName, IntOf(record, SPC_FIELD_FBVID, 0));
        record->SetValue(SPC_FIELD_NAME, KYRVariant(static_cast<const WCHAR*>(merged)));
      }
      record->SetValue(SPC_FIELD_SOURCE_NAME, KYRVariant(sourceName));
    }
  }
  if (source.GetValue(SPC_FIELD_MARK, value))
    record->SetValue(SPC_FIELD_MARK, value);
  if (source.GetValue(SPC_FIELD_PARTITION, value)) {
    if (value.GetType() == KYRVT_STRING)
      value.SetInt(FindPartitionByName(value.ToString()));
    record->SetValue(SPC_FIELD_SOURCE_PARTITION, value);
    // The delivered partition is always noted as the source's, but it moves the record only when
    // the record has none or the drafting standard is in force.
    if (value.GetType() == KYRVT_INT && (IntOf(record, SPC_FIELD_PARTITION, -1) == -1 || IsDraftingStandardMode()))
      record->SetValue(SPC_FIELD_PARTITION, value);
  }
  if (source.GetValue(SPC_FIELD_PERFORMANCE, value))
    record->SetValue(SPC_FIELD_PERFORMANCE, KYRVariant(static_cast<LONG>(value.GetInt())));
  KYRVariant gost, kod, param;
  const bool hasGost = source.GetValue(SPC_FIELD_GOST, gost);
  const bool hasKod = source.GetValue(SPC_FIELD_KOD, kod);
  const bool hasParam = source.GetValue(SPC_FIELD_PARAM, param);
  // The three fields go together: one delivered by the source is enough for all three to be
  // written.
  if (hasGost || hasKod || hasParam) {
    KYRVariant number;
    number.SetDouble(gost.GetDouble());
    record->SetValue(SPC_FIELD_GOST, number);
    record->SetValue(SPC_FIELD_KOD, KYRVariant(static_cast<LONG>(kod.GetInt())));
    record->SetValue(SPC_FIELD_PARAM, KYRVariant(static_cast<LONG>(param.GetInt())));
  }
  if (source.GetValue(SPC_FIELD_FBVID, value))
    record->SetValue(SPC_FIELD_FBVID, value);
  // The counts of all sources that feed one record add up.
  KYRVariant count;
  const bool sourceCount = source.GetValue(SPC_FIELD_COUNT, count);
  KYRVariant recordCount = ValueOf(record, SPC_FIELD_COUNT);
  // The first source to reach a record in a refresh starts its sum anew. With an old Count of 7
  // and sources of 3 and 4, the first gives 3 and the second 7 again; without the set the result
  // would be 14. Outside a refresh the pointer is null and the count is added.
  if (sourceCount && m_pCountsFedThisRun && m_pCountsFedThisRun->insert(recordId).second)
    recordCount = KYRVariant(); // the sum of the last refresh is rebuilt, not added to
  if (sourceCount || !recordCount.IsEmpty()) {
    KYRVariant sum;
    sum.SetDouble(count.GetDouble() + recordCount.GetDouble());
    record->SetValue(SPC_FIELD_COUNT, sum);
  }
  const int flags = IntOf(record, SPC_FIELD_FLAGS, 0);
  // A mass entered by the user outranks the one delivered.
  if (source.GetValue(SPC_FIELD_MASS, value) && !(flags & SPC_RECORD_USER_MASS)) {
    KYRVariant mass;
    mass.SetDouble(value.GetDouble());
    record->SetValue(SPC_FIELD_MASS, mass);
  }
  for (int fieldId : {SPC_FIELD_MATERIAL, SPC_FIELD_FILE, SPC_FIELD_NOTE})
    if (source.GetValue(fieldId, value))
      record->SetValue(fieldId, value);
  if (source.GetValue(SPC_FIELD_FORMAT, value) && value.GetType() == KYRVT_STRING)
    record->SetValue(SPC_FIELD_FORMAT, value);
  record->SetValue(SPC_FIELD_FLAGS, KYRVariant(static_cast<LONG>(flags | SPC_RECORD_FROM_SOURCE)));
  // A Position belongs to one item: each record holding the delivered one is first set to 0, then
  // the item's records and this one receive it. The order matters, since they may hold it already.
  // INT_MIN as the fallback keeps records without a Position from matching a delivered 0.
  if (source.GetValue(SPC_FIELD_POSITION, value)) {
    const LONG position = value.GetInt();
    KYRPOSITION pos = m_records.GetStartPosition();
    while (pos) {
      const int* id;
      CRecord** other;
      m_records.GetNextAssoc(pos, id, other);
      if (other && *other && IntOf(*other, SPC_FIELD_POSITION, INT_MIN) == position)
        (*other)->SetValue(SPC_FIELD_POSITION, KYRVariant(static_cast<LONG>(0)));
    }
    for (const int member : item)
      if (CRecord* mate = FindRecord(member))
        mate->SetValue(SPC_FIELD_POSITION, KYRVariant(position));
    record->SetValue(SPC_FIELD_POSITION, KYRVariant(position));
  }
}

// Merges one source without judging the result: it chooses the record (a is the source's present
// one, e the one it should have), repoints the source if they differ, and writes the fields. Moved
// sources are reported through repointedTo, so the owner is told only once the merge stands.
int CSpecification::MergeRecordAsIs(SourceLink& source, std::vector<int>& repointedTo) {
  const int a = source.nRecordId;
  CRecord* existing = a == -1 ? nullptr : FindRecord(a);
  KYRVariant value;
  CString name = source.GetValue(SPC_FIELD_NAME, value) ? CString(static_cast<const WCHAR*>(TextOf(value))) : CString();
  CString mark = source.GetValue(SPC_FIELD_MARK, value) ? CString(static_cast<const WCHAR*>(TextOf(value))) : CString();
  int performance = source.GetValue(SPC_FIELD_PERFORMANCE, value) ? value.GetInt() : -1;
  PrepareMergeName(existing, name, mark, performance);

  int partition = -1;
  if (source.GetValue(SPC_FIELD_PARTITION, value)) {
    if (value.GetType() == KYRVT_INT)
      partition = value.GetInt();
    else if (value.GetType() == KYRVT_STRING)
      partition = FindPartitionByName(value.ToString());
  }

  int e;
  if (partition == kStandardItems)
    e = FindRecordAnyPartition(name, mark, performance); // equal standard items share one record
  else
    e = partition != -1 && existing ? a : -1;

  // The changes below touch the key fields of a, e and g only: the lookup follows them.
  const bool indexed = RecordIndexValid();
  // No record is made of a source without values: it would hold nothing but its flags.
  const bool gives = SourceGivesValues(source);
  if (a == -1) {
    if (e == -1 && gives) {
      e = AddRecord(-1);
      if (e != -1 && GetDocumentType() == SPC_DOC_GROUP_B)
        if (CRecord* record = FindRecord(e))
          record->SetValue(SPC_FIELD_PERFORMANCE, KYRVariant(static_cast<LONG>(-1)));
    }
  } else if (a != e) {
    // The count includes this source's own link, so less than 2 means that nothing else uses the
    // record.
    const int n = GetRecordLinkCount(a);
    if (e != -1) {
      if (n < 2)
        DeleteRecord(a);
    } else if (n < 2) {
      // The record is kept, or made again under its old id when it is gone, so that the source
      // link stays correct.
      e = existing ? a : gives ? AddRecord(a) : -1;
    } else if (CountRecordLinks(a, false) >= 2) {
      // The record stays with its other sources; this one gets a copy of its own.
      e = AddRecord(-1);
      if (CRecord* copy = FindRecord(e)) {
        CopyRecordValues(copy, a, nullptr);
        // The copy gives up its Position, otherwise two records would carry the same number.
        copy->SetValue(SPC_FIELD_POSITION, KYRVariant(static_cast<LONG>(0)));
      }
    }
  }

  int g = e;
  // No new record was chosen, but the source has one: for example a record that this source alone
  // feeds and drawing objects also use. The values go into it.
  if (e < 0 && source.nRecordId >= 0)
    g = source.nRecordId;
  bool repointed = false;
  // A source that moves from record 5 to record 9 is stored with 9 before the fields are written,
  // so its link and the values end up at the same record.
  if (e >= 0 && e != source.nRecordId) {
    source.nRecordId = e;
    SetSourceLink(source);
    g = e;
    repointed = true;
  }
  MergeSourceFields(g, source);
  // This comes after the last write to the key fields. If the index was outdated before, patching
  // it would hide that, so it is left for a full rebuild.
  if (indexed)
    ReindexRecords({a, e, g});
  if (repointed)
    repointedTo.push_back(g);
  return 1;
}

void CSpecification::TellOwnerOfRepointedSources(const std::vector<int>& records) {
  // The owner is looked for first: without one (the usual case) the host is not asked.
  if (records.empty() || m_ownerWorkId == kyrWorkID() || UsesNativeSpecification(true))
    return;
  if (IKySpecificationObject* entity = GetOwnerEntity(m_ownerWorkId)) {
    // Each moved source has one entry, so a record that received several sources is passed to the
    // owner several times.
    for (const int record : records)
      entity->CreateChildForRecord(record);
    entity->Release();
  }
}

// Names the source by its delivered name, or as "an object" when it has none, and puts the text of
// the broken rule in the middle.
std::u16string CSpecification::MergeRefusalText(const SourceLink& source, const SpcFault& fault) {
  KYRVariant name;
  const std::u16string what =
      source.GetValue(SPC_FIELD_NAME, name) && !TextOf(name).IsEmpty()
          ? u"The values of \"" + std::u16string(static_cast<const WCHAR*>(TextOf(name))) + u"\""
          : std::u16string(u"The values of an object");
  return what + u" are not taken into the specification: " + fault.text + u" The records keep their values.";
}

// Merges one source and keeps the result only if it breaks no rule anew. A refused merge returns
// 0, with its text added to refusals or, when there is no list, shown at once.
int CSpecification::MergeJudged(SourceLink& source, std::vector<std::u16string>* refusals) {
  const SourceLink asItWas = source;
  // A refused merge leaves the Counts fed in this run as they were, so the next source of its
  // record still replaces the Count it kept.
  std::unordered_set<int> fedBefore;
  if (m_pCountsFedThisRun)
    fedBefore = *m_pCountsFedThisRun;
  std::vector<int> repointedTo;
  int merged = 0;
  const std::unique_ptr<SpcFault> fault = SpcWriteJudged(*this, [&] { merged = MergeRecordAsIs(source, repointedTo); });
  if (!fault) {
    // The owner hears of the move only now, so a merge that was put back causes no child to be
    // created.
    TellOwnerOfRepointedSources(repointedTo);
    return merged;
  }
  // The merge may have changed the record id in the caller's source; it is set back along with the
  // records so that the two agree.
  source = asItWas;
  if (m_pCountsFedThisRun)
    *m_pCountsFedThisRun = std::move(fedBefore);
  const std::u16string text = MergeRefusalText(source, *fault);
  if (refusals)
    refusals->push_back(text);
  else if (gpKyContext)
    gpKyContext->showMessageBox(KyrStringW(text.c_str()), MB_ICONEXCLAMATION);
  return 0;
}

// For single merges outside the full refresh: a refusal is shown in a box right away and the
// result is 0, which AddObjectSource relies on to leave its link unstored.
int CSpecification::MergeRecord(SourceLink& source) { return MergeJudged(source, nullptr); }
