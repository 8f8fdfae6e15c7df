// The update of the records from the drawing and back, and the bookkeeping of the drawing
// objects' links: zones, counts, duplicates, the refresh of one object's link and of its items'
// texts, and the check of a record's linked file.

#include "Specification/Specification.h"

#include "Specification/LinkedFileManager.h"
#include "Specification/SpcJournal.h"
#include "Specification/SpcEntity.h"
#include "Specification/SpcFields.h"
#include "Specification/SpcHost.h"
#include "Specification/SpcSoundness.h"
#include "Specification/SpcTextUtils.h"
#include "Specification/SpcStyleBlocks.h"
#include "TabulonModule.h"
#include "resource.h"

#include <KyManagers.h>
#include <KyrPtr.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// Host parameters: count the drawing objects into Count (5066); leaders show their own stored
// count (5064).
constexpr int kParamCountObjects = 5066;
constexpr int kParamLeaderOwnCount = 5064;
constexpr DWORD kParamFlags = 0x8000;

// Both named blobs are read as an int into a preset variable: 0 here, so the mass is written only
// for a document that asks, and 1 for the question below.
const WCHAR kUpdateMassBlob[] = u"Specification.bUpdateMass";
const WCHAR kAskBrokenLinkBlob[] = u"Specification.bAskBreakedLinkQuestion";

// Answers of the remove question.
enum RemoveAnswer { kRemove = 0, kRemoveAll = 1, kKeep = 2, kKeepAll = 3, kCancel = 4 };

// How an update treats the Zone texts: fill writes them from the drawing objects, sort orders the
// filled ones, and showSheet adds the sheet number to each entry.
struct ZoneSettings {
  bool fill = true;
  bool sort = false;
  bool showSheet = false;
};

ZoneSettings ReadZoneSettings(ISpecificationStyle* style) {
  SpcExportSettings block; // a specification without a style takes the defaults
  if (style)
    style->GetExportBlock(SPC_EXPORT_BLOCK_SETTINGS, &block, sizeof(block));
  ZoneSettings settings;
  settings.fill = block.bAutofillZone != 0;
  settings.sort = block.bSortZones != 0;
  settings.showSheet = block.bShowZoneSheet != 0;
  // The drafting standard overrules the style in two points: Zones are sorted and carry no sheet
  // number, whatever the block says. The fill setting still comes from the block.
  if (IsDraftingStandardOnly()) {
    settings.sort = true;
    settings.showSheet = false;
  }
  return settings;
}

// A null record and a field without a value both give the empty value, so callers test IsEmpty and
// need no null check of their own.
KYRVariant ValueOf(IRecord* record, int fieldId) {
  KYRVariant value;
  if (record)
    record->GetValue(fieldId, value);
  return value;
}

// The fallback stands in for a missing record as well as for an empty field; callers pick one that
// cannot be mistaken for stored data, mostly 0 for flags.
int IntOf(IRecord* record, int fieldId, int fallback) {
  const KYRVariant value = ValueOf(record, fieldId);
  return value.IsEmpty() ? fallback : value.GetInt();
}

void SetInt(IRecord* record, int fieldId, LONG value) { record->SetValue(fieldId, KYRVariant(value)); }

bool HostBoolParam(int id) {
  // Without a parameter manager, or when the host does not answer S_OK, the parameter counts as
  // off.
  bool value = false;
  return gpKyDefParamManager && gpKyDefParamManager->getParamBool(id, &value, kParamFlags, 0) == S_OK && value;
}

// The plug-in's own text, whichever module the caller made current.
KyrStringW LoadText(UINT id) {
  // The scope has to be alive while AfxGetResourceHandle is asked, so it is declared before the
  // load and lasts to the end of the function.
  const TabulonResourceScope resources;
  CString text;
  text.LoadString(AfxGetResourceHandle(), id);
  return KyrStringW(static_cast<const WCHAR*>(text));
}

// Sorts the Zone of a record filled from objects, when it is a text.
void SortRecordZone(IRecord* record) {
  // Without the flag the Zone did not come from drawing objects, so its text is left in the order
  // it was given.
  if (!record || !(IntOf(record, SPC_FIELD_FLAGS, 0) & SPC_RECORD_ZONE_FROM_LINKS))
    return;
  const KYRVariant zone = ValueOf(record, SPC_FIELD_ZONE);
  if (zone.GetType() != KYRVT_STRING)
    return;
  KyrStringW sorted;
  if (SortZoneList(zone.ToString(), sorted))
    record->SetValue(SPC_FIELD_ZONE, KYRVariant(sorted));
}

// The value of a property counts as empty when it has nothing but CR, LF, tabs and blanks.
bool IsBlankValue(const KYRVariant& value) {
  // A value of another type, such as the number 0, is not blank: only texts are looked at
  // character by character. A text of a tab and a line break is blank, and so is a text without
  // characters.
  if (value.IsEmpty())
    return true;
  if (value.GetType() != KYRVT_STRING)
    return false;
  const KyrStringW text = value.ToString();
  for (const WCHAR* at = text; *at; ++at)
    if (*at != u'\r' && *at != u'\n' && *at != u'\t' && *at != u' ')
      return false;
  return true;
}

// Two forms mean "no partition yet": the empty value and the integer -1. A text value counts as
// set.
bool PartitionUnset(IRecord* record) {
  const KYRVariant partition = ValueOf(record, SPC_FIELD_PARTITION);
  return partition.IsEmpty() || (partition.GetType() == KYRVT_INT && partition.GetInt() == -1);
}

// The 64-bit time of field 17: two 32-bit halves, low first; anything else is 0.
ULONGLONG StoredFileTime(IRecord* record) {
  const KYRVariant value = ValueOf(record, SPC_FIELD_FILE_TIME);
  if (value.GetType() != KYRVT_INT_ARRAY || value.GetCount() != 2)
    return 0;
  // Each half goes through ULONG before it is widened. A low half of -1 must give
  // 0x00000000FFFFFFFF; widened straight from LONG its sign would fill the high half with ones.
  const LONG* halves = value.GetIntArray();
  return static_cast<ULONGLONG>(static_cast<ULONG>(halves[0])) | static_cast<ULONGLONG>(static_cast<ULONG>(halves[1]))
                                                                     << 32;
}

void StoreFileTime(IRecord* record, ULONGLONG time) {
  // The reverse of StoredFileTime, low half first: the time 0x0000000100000002 is stored as {2,
  // 1}. The two functions must keep the same order.
  const LONG halves[2] = {static_cast<LONG>(static_cast<ULONG>(time & 0xFFFFFFFFu)),
                          static_cast<LONG>(static_cast<ULONG>(time >> 32))};
  KYRVariant value;
  value.SetIntArray(halves, 2);
  record->SetValue(SPC_FIELD_FILE_TIME, value);
}

} // namespace

// Finds the specification object behind a work id through the host's object manager. A result that
// is not null carries a reference which the caller must release; a null id, an unknown object or
// one without the interface gives null.
IKySpecificationObject* GetOwnerEntity(const kyrWorkID& ownerWorkId) {
  if (ownerWorkId == kyrWorkID() || !gpKyObjManager)
    return nullptr;
  IKyObject* object = nullptr;
  if (gpKyObjManager->getObject(&object, ownerWorkId) != S_OK || !object) {
    if (object)
      object->Release();
    return nullptr;
  }
  void* entity = nullptr;
  const HRESULT hr = object->QueryInterface(IID_IKySpecificationObject, &entity);
  // The interface got from QueryInterface holds a reference of its own, so the object's can go
  // here whether or not the query succeeded.
  object->Release();
  return hr == S_OK ? static_cast<IKySpecificationObject*>(entity) : nullptr;
}

kyrWorkID* GetSpecificationOwnerRef(kyrWorkID* out, ISpcBase* specification) {
  if (!out)
    return out;
  // The result is cleared before anything can fail, so a caller that ignores the failure reads a
  // null id and not an old one.
  out->setNull();
  kyrWorkID owner;
  if (!specification || !specification->GetOwnerWorkId(&owner))
    return out;
  if (IKySpecificationObject* entity = GetOwnerEntity(owner)) {
    entity->GetMainFormatId(*out);
    entity->Release();
  }
  return out;
}

// ---- Object links ----

int CSpecification::GetObjectLinkRecordId(const ObjectLink& link, int n) {
  // An index out of range gives -1, the same value as an item without a record, so callers handle
  // both with one test.
  if (n < 0 || n >= link.items.GetSize())
    return -1;
  // An item with a source key follows its source link: when a merge moves that link to another
  // record, the item moves with it without being rewritten. Its own nRecordId answers only while
  // the source link is missing or has no record.
  const ObjectLinkItem& item = link.items[n];
  if (!item.sourceKey.IsEmpty()) {
    const int at = IndexOfSourceLink(item.sourceKey);
    if (at >= 0 && m_sourceLinks[at]->nRecordId != -1)
      return m_sourceLinks[at]->nRecordId;
  }
  return item.nRecordId;
}

// Adds the link's zone texts to the Zones of its records. It appends and does not clear, so a Zone
// that is to be rebuilt must be emptied by the caller first.
void CSpecification::BuildObjectLinkZones(const ObjectLink& link, bool fill, bool showSheet) {
  for (int i = 0; i < link.items.GetSize(); ++i) {
    CRecord* record = FindRecord(GetObjectLinkRecordId(link, i));
    if (!record)
      continue;
    const KyrStringW* zone = link.zoneTexts.Lookup(i);
    if (fill && zone) {
      KyrStringW entry = *zone;
      // With "sheet" as the loaded word, zone A1 on sheet 2 becomes "A1 sheet 2". A sheet number
      // of 0 or less leaves the zone text as it is.
      if (showSheet && link.nSheet > 0) {
        KyrStringW word = LoadText(IDS_SHEET);
        word.MakeLower();
        entry.Format(u"%s %s %i", static_cast<const WCHAR*>(*zone), static_cast<const WCHAR*>(word), link.nSheet);
      }
      const KYRVariant current = ValueOf(record, SPC_FIELD_ZONE);
      KyrStringW zones = current.IsEmpty() ? KyrStringW() : current.ToString();
      // The separator goes only between two texts that both hold something: "A1" and then "B2"
      // give "A1, B2", while the first entry of an empty Zone gets no leading comma.
      if (!zones.IsEmpty() && !entry.IsEmpty())
        zones += u", ";
      zones += entry;
      if (!zones.IsEmpty())
        record->SetValue(SPC_FIELD_ZONE, KYRVariant(zones));
    }
    // The mark is set even when nothing was filled in, because it says that a drawing object
    // reaches the record. SortRecordZone and RemoveRecordsWithoutLinks decide by it.
    SetInt(record, SPC_FIELD_FLAGS, IntOf(record, SPC_FIELD_FLAGS, 0) | SPC_RECORD_ZONE_FROM_LINKS);
  }
}

// Brings the shown texts of a link's items up to date from their records and drops items whose
// record is gone. It changes the link passed in; the callers here pass a copy, so the store learns
// of the changes through SetObjectLink at the end.
int CSpecification::ResolveObjectLinkRecord(ObjectLink& link) {
  const bool ownCount = HostBoolParam(kParamLeaderOwnCount);
  for (int i = 0; i < link.items.GetSize();) {
    const int id = GetObjectLinkRecordId(link, i);
    // An item without a record id is kept untouched, unlike one whose id no longer leads to a
    // record, which is removed below.
    if (id == -1) {
      ++i;
      continue;
    }
    CRecord* record = FindRecord(id);
    if (!record) {
      link.items.RemoveAt(i); // the next item takes this index
      continue;
    }
    ObjectLinkItem& item = link.items[i];
    const KYRVariant position = ValueOf(record, SPC_FIELD_POSITION);
    item.nShownPosition = position.IsEmpty() ? 0 : position.GetInt();
    // The record's Count is shown unless the host parameter asks for the count kept in the item
    // itself.
    KYRVariant count = ValueOf(record, SPC_FIELD_COUNT);
    if (ownCount)
      count = KYRVariant(static_cast<LONG>(item.nCount));
    FormatCountWithMass(item.strPositionText, position, count, ValueOf(record, SPC_FIELD_SHOW_COUNT));
    const KYRVariant name = ValueOf(record, SPC_FIELD_NAME);
    CString plain;
    RemoveCharacter(plain, CString(name.IsEmpty() ? u"" : static_cast<const WCHAR*>(name.ToString())), u'#');
    item.strText2 = static_cast<const WCHAR*>(plain);
    SetInt(record, SPC_FIELD_FLAGS, IntOf(record, SPC_FIELD_FLAGS, 0) | SPC_RECORD_ZONE_FROM_LINKS);
    ++i;
  }
  SetObjectLink(link);
  return 1;
}

// Refreshes the object's link and gives the record of its first item. The result is 0 when the
// object has no link or its link lost its items, but -1 when the first item has no record yet, so
// a caller must allow for both.
int CSpecification::FindRecordByObject(const kyrWorkID& objectId) {
  const int at = IndexOfObjectLink(KYRVariant(objectId));
  if (at < 0)
    return 0;
  ObjectLink link = *m_objectLinks[at];
  ResolveObjectLinkRecord(link);
  // The link's record is that of its first item; a link left without items has none.
  return link.items.GetSize() > 0 ? GetObjectLinkRecordId(link, 0) : 0;
}

// Attaches a source to an object's link. The result is 1 when the object has no link, so there was
// nothing to do, and 0 when the source is already attached, is unknown or its merge is refused;
// otherwise it is the merge's own result.
int CSpecification::AddObjectSource(const KYRVariant& sourceKey, const KYRVariant& objectKey) {
  const int at = IndexOfObjectLink(objectKey);
  if (at < 0)
    return 1;
  ObjectLink link = *m_objectLinks[at];
  for (int i = 0; i < link.items.GetSize(); ++i)
    if (link.items[i].sourceKey == sourceKey)
      return 0;
  ObjectLinkItem item;
  item.nRecordId = -1; // the source link's record answers for it
  item.sourceKey = sourceKey;
  link.items.Add(item);
  SourceLink source;
  if (!GetSourceLink(sourceKey, source))
    return 0;
  // The merge comes before the link is stored. A refused merge returns 0 here, and the new item
  // exists only in the local copy, so the stored link does not point to a source that was turned
  // down.
  const int merged = MergeRecord(source);
  if (!merged)
    return 0;
  SetObjectLink(link);
  return merged;
}

// Refreshes the records behind one drawing object: clears what is to be rebuilt, merges the
// sources, then fills and sorts the Zones. Only a null object id gives false; an object without a
// link is simply nothing to update.
bool CSpecification::UpdateObjectLink(const kyrWorkID& objectId, const kyrWorkID& sourceId) {
  if (objectId == kyrWorkID())
    return false;
  const int at = IndexOfObjectLink(KYRVariant(objectId));
  if (at < 0)
    return true;
  // The loops below walk a copy, so what the merges do to the stored lists cannot shift the items
  // under them.
  const ObjectLink link = *m_objectLinks[at];
  const ZoneSettings zones = ReadZoneSettings(m_pStyle);
  for (int i = 0; i < link.items.GetSize(); ++i) {
    const ObjectLinkItem& item = link.items[i];
    if (CRecord* record = FindRecord(item.nRecordId)) {
      record->SetValue(SPC_FIELD_SOURCE_PARTITION, KYRVariant());
      const int flags = IntOf(record, SPC_FIELD_FLAGS, 0);
      CheckLinkedFiles(record);
      // Update option 2 rebuilds the Zones: the old text goes here because BuildObjectLinkZones
      // appends to whatever it finds.
      if (zones.fill && (m_nUpdateOptions & 2) && (flags & SPC_RECORD_ZONE_FROM_LINKS))
        record->SetValue(SPC_FIELD_ZONE, KYRVariant());
      // Update option 4 rebuilds the Counts. A merge outside a full refresh adds to the Count it
      // finds: 5 left standing and 5 delivered again would make 10.
      if ((m_nUpdateOptions & 4) && (flags & SPC_RECORD_FROM_SOURCE))
        record->SetValue(SPC_FIELD_COUNT, KYRVariant());
      if (item.sourceKey.GetType() == KYRVT_WORKID && item.sourceKey.GetWorkId() != kyrWorkID()) {
        SourceLink source;
        if (GetSourceLink(item.sourceKey, source))
          MergeRecord(source);
      }
    }
  }
  SourceLink source;
  if (GetSourceLink(KYRVariant(sourceId), source))
    MergeRecord(source);
  // The Zones are filled after the merges, since a merge can point a source link to another record
  // and GetObjectLinkRecordId then leads there.
  BuildObjectLinkZones(link, zones.fill, zones.showSheet);
  if (zones.fill && zones.sort)
    for (int i = 0; i < link.items.GetSize(); ++i)
      SortRecordZone(FindRecord(GetObjectLinkRecordId(link, i)));
  return true;
}

// Hides the items of one object whose record another shown item already shows. Nothing is deleted:
// an item only loses its bShown mark. False means that the object has no link.
bool CSpecification::RemoveDuplicateObjectLinks(const KYRVariant& objectKey) {
  const int at = IndexOfObjectLink(objectKey);
  if (at < 0)
    return false;
  // The stored link is read again on each round, so a hidden item no longer counts as showing the
  // record. With items 0 and 1 both on record 7 and no other link on it, item 1 is hidden first;
  // item 0 then finds no other and stays shown.
  for (int i = m_objectLinks[at]->items.GetSize() - 1; i >= 0; --i) {
    const int record = GetObjectLinkRecordId(*m_objectLinks[at], i);
    bool shownElsewhere = false;
    for (int l = 0; l < m_objectLinks.GetSize() && !shownElsewhere; ++l) {
      const ObjectLink& other = *m_objectLinks[l];
      for (int k = 0; k < other.items.GetSize() && !shownElsewhere; ++k)
        shownElsewhere = (l != at || k != i) && other.items[k].bShown && GetObjectLinkRecordId(other, k) == record;
    }
    if (shownElsewhere) {
      ObjectLink link = *m_objectLinks[at];
      link.items[i].bShown = 0;
      SetObjectLink(link);
    }
  }
  return true;
}

// Recounts one record from the items that name it directly: items of 2 and 3 give a Count of 5,
// and a record no item names gets 0. An item added by AddObjectSource carries -1 as its record id
// and adds nothing here.
void CSpecification::UpdateRecordCount(int id) {
  CRecord* record = FindRecord(id);
  if (!record)
    return;
  LONG total = 0;
  for (int l = 0; l < m_objectLinks.GetSize(); ++l) {
    const ObjectLink& link = *m_objectLinks[l];
    for (int k = 0; k < link.items.GetSize(); ++k)
      if (link.items[k].nRecordId == id)
        total += link.items[k].nCount;
  }
  SetInt(record, SPC_FIELD_COUNT, total);
}

// Two records are equal when their compared fields agree and at least one of those fields holds a
// value. Two records with nothing in the compared fields are therefore not equal.
bool CSpecification::RecordsEqual(IRecord* a, IRecord* b) {
  const int count = GetFieldCount();
  if (count <= 0 || !a || !b)
    return false;
  bool anyInBoth = false;
  for (int index = 0; index < count; ++index) {
    const int id = GetFieldId(index);
    // These fields may differ between records that are otherwise equal, so they take no part; a
    // difference in Position, Zone or Format alone does not separate two records.
    switch (id) {
    case SPC_FIELD_FORMAT:
    case SPC_FIELD_ZONE:
    case SPC_FIELD_POSITION:
    case SPC_FIELD_GOST:
    case SPC_FIELD_KOD:
    case SPC_FIELD_PARAM:
    case SPC_FIELD_FBVID: continue;
    default: break;
    }
    const KYRVariant va = ValueOf(a, id);
    const KYRVariant vb = ValueOf(b, id);
    if (va != vb)
      return false;
    // The two values are known to be equal here, so looking at one of them is enough to know that
    // both are filled.
    anyInBoth = anyInBoth || !va.IsEmpty();
  }
  return anyInBoth;
}

// Gives the first equal record in the store's order, or -1. The record passed in is not left out:
// when it is itself stored, it can be the one found.
int CSpecification::FindEqualRecord(IRecord* record) {
  if (!record)
    return -1;
  KYRPOSITION pos = m_records.GetStartPosition();
  while (pos) {
    const int* id;
    CRecord** stored;
    m_records.GetNextAssoc(pos, id, stored);
    if (stored && *stored && RecordsEqual(*stored, record))
      return *id;
  }
  return -1;
}

// ---- Linked files ----

CLinkedFileManager* CSpecification::GetLinkedFileManager() {
  // The manager is made by the owner's object, so a specification without an owner has none. The
  // callers attach the result to an MObjPtr, which then looks after its release.
  IKySpecificationObject* entity = GetOwnerEntity(m_ownerWorkId);
  if (!entity)
    return nullptr;
  CLinkedFileManager* manager = entity->CreateLinkedFileManager();
  entity->Release();
  return manager;
}

// Compares a record with its linked drawing and takes over the drawing's properties. The result is
// -2 for a record without a file and 0 otherwise; whether the file was found or refused is not in
// it, only in the fields and messages.
int CSpecification::CheckLinkedFiles(IRecord* record) {
  MObjPtr<CLinkedFileManager> manager;
  manager.Attach(GetLinkedFileManager());
  if (!manager || !record)
    return 0;
  int ask = 1;
  GetNamedData(kAskBrokenLinkBlob, &ask, sizeof(ask));
  const KYRVariant file = ValueOf(record, SPC_FIELD_FILE);
  const KyrStringW path = file.IsEmpty() ? KyrStringW() : file.ToString();
  if (path.IsEmpty())
    return -2;

  // The stored time goes to Link by address, and the value it holds after a successful link is
  // what StoreFileTime writes back to the record.
  ULONGLONG time = StoredFileTime(record);
  int result = manager->Link(path, &time, nullptr, true, false);
  if (result == LFM_LINKED) {
    // Group B: the drawing names the record's whole item, as the listing shows it before the
    // names change; the record's own values alone would split the item into two rows.
    std::vector<int> others;
    // The item rule is looked after only for a record that is the stored one itself; a detached
    // record with the same id is updated alone.
    const bool item = GetDocumentType() == SPC_DOC_GROUP_B && GetRecord(record->GetId()) == record;
    if (item) {
      // The first id of the list is taken to be the record's own and dropped, which leaves the
      // records that have to follow its changes.
      others = SpcItemOf(*this, record->GetId());
      others.erase(others.begin());
    }
    // What the update writes, as it was: an update that would break the item rule (the drawing
    // saved under the Name and Mark of another item of the section, which the item would join with
    // a second record of a performance) is put back and the clash named.
    std::vector<std::tuple<IRecord*, int, KYRVariant>> before;
    // Remembers a field before its first write. A second call for the same record and field is
    // ignored, since the value by then is already a changed one and putting it back would not undo
    // the update.
    auto keep = [&before](IRecord* member, int field) {
      for (const auto& [kept, keptField, value] : before)
        if (kept == member && keptField == field)
          return;
      before.emplace_back(member, field, ValueOf(member, field));
    };
    // Faults that were there before must not block the update, so they are gathered now, before
    // the first write, and compared with those found afterwards.
    const std::vector<SpcFault> faultsBefore =
        item ? CheckSpecification(*this, SpcCheckScope{}, true) : std::vector<SpcFault>();
    // These two are written outside the property loop, the partition possibly as a default further
    // down, so they are kept up front.
    keep(record, SPC_FIELD_FILE_TIME);
    keep(record, SPC_FIELD_PARTITION);
    StoreFileTime(record, time);
    KyrArray<KyrStringW> names;
    manager->GetPropertyNames(names);
    for (int i = 0; i < names.GetSize(); ++i) {
      KYRVariant value;
      manager->GetProperty(names[i], value);
      // A property the drawing leaves blank does not wipe out what the record holds.
      if (IsBlankValue(value))
        continue;
      // Two property names have fixed fields, Mark and Name. Another property is matched by its
      // caption against the names of the fields, so it lands in a record only if the captions
      // agree.
      int fieldId;
      if (names[i] == u"Designation")
        fieldId = SPC_FIELD_MARK;
      else if (names[i] == u"DrawingName")
        fieldId = SPC_FIELD_NAME;
      else
        fieldId = FindFieldByName(manager->GetPropertyCaption(names[i]));
      if (fieldId == -1 || fieldId == SPC_FIELD_FORMAT)
        continue;
      // The drawing may choose a partition only for a record that has none; a chosen one is not
      // moved.
      if (fieldId == SPC_FIELD_PARTITION && !PartitionUnset(record))
        continue;
      keep(record, fieldId);
      record->SetValue(fieldId, value);
    }
    // If neither the record nor the drawing gave a partition, the drawing's leaders decide: 2 when
    // it has some, 3 when it has none.
    if (PartitionUnset(record))
      SetInt(record, SPC_FIELD_PARTITION, manager->CountLeaders() != 0 ? 2 : 3);
    // The other records of the item take the same four values, otherwise the item would no longer
    // read as one row. Each value is kept before it is overwritten, so a refusal restores these
    // records too.
    for (const int other : others)
      if (IRecord* member = GetRecord(other))
        for (const int field : {SPC_FIELD_POSITION, SPC_FIELD_PARTITION, SPC_FIELD_NAME, SPC_FIELD_MARK}) {
          const KYRVariant value = ValueOf(record, field);
          keep(member, field);
          member->SetValue(field, value);
        }
    if (item) {
      const std::vector<SpcFault> faults = CheckSpecification(*this, SpcCheckScope{}, true);
      const SpcFault* fresh = nullptr;
      for (const SpcFault& fault : faults) {
        // Faults are compared by number per rule. One fault of a rule before and two after means
        // the update broke it; one before and one after passes, whichever records they concern.
        auto count = [&fault](const std::vector<SpcFault>& all) {
          return std::count_if(all.begin(), all.end(), [&fault](const SpcFault& f) { return f.rule == fault.rule; });
        };
        if (count(faults) > count(faultsBefore)) {
          fresh = &fault;
          break;
        }
      }
      if (fresh) {
        const std::u16string text = u"The linked drawing \"" + std::u16string(static_cast<const WCHAR*>(path)) +
                                    u"\" is not taken into the specification: " + fresh->text +
                                    u" The records keep their values.";
        // Putting back includes the file time, so the record ends exactly as it was before the
        // link, other members of the item included.
        for (auto at = before.rbegin(); at != before.rend(); ++at)
          std::get<0>(*at)->SetValue(std::get<1>(*at), std::get<2>(*at));
        if (gpKyContext)
          gpKyContext->showMessageBox(KyrStringW(text.c_str()), MB_ICONEXCLAMATION);
      }
    }
  } else if (result < 0 && ask != 0) {
    // The dialog shows the manager's own path; when it has none, the record's path is made
    // absolute from the document's name.
    KyrStringW shown = manager->GetPath();
    if (shown.IsEmpty()) {
      CString absolute;
      MakeAbsolutePath(absolute, path, GetActiveDocumentName());
      shown = static_cast<const WCHAR*>(absolute);
    }
    if (!shown.IsEmpty()) {
      // Answer 0 drops the link, 1 keeps it and 2 keeps it and stops the question for this
      // specification. Another answer leaves the result of Link as it was.
      switch (RunBrokenLinkDialog(shown)) {
      case 0: result = -1; break;
      case 1: result = -2; break;
      case 2:
        ask = 0;
        result = -2;
        break;
      default: break;
      }
    }
  }
  // The result is now the user's answer, or Link's own code when nothing was asked. With -1 the
  // File field is emptied; with -2 it stays and the ask setting is saved.
  if (result == -1)
    record->SetValue(SPC_FIELD_FILE, KYRVariant());
  else if (result == -2)
    SetNamedData(kAskBrokenLinkBlob, &ask, sizeof(ask));
  manager->Unlink();
  return 0;
}

// ---- The update from the drawing ----

// Write-back: the links take their records' values; the total mass goes to the main format when
// the document asks for it.
int CSpecification::WriteBackToLinks() {
  // Write-back. The links' records are made up to date first.
  for (int i = m_objectLinks.GetSize() - 1; i >= 0; --i) {
    // A copy is refreshed, and ResolveObjectLinkRecord stores it itself. The walk runs backwards
    // over the list.
    ObjectLink link = *m_objectLinks[i];
    ResolveObjectLinkRecord(link);
  }
  for (int i = m_sourceLinks.GetSize() - 1; i >= 0; --i) {
    SourceLink link = *m_sourceLinks[i];
    CRecord* record = FindRecord(link.nRecordId);
    if (!record)
      continue;
    int fieldId = -1;
    KYRVariant value;
    while (record->NextField(fieldId, value)) {
      // A link's Count stays what its source delivered: the refresh adds the Counts of all
      // sources of a record, so a record's sum written back would grow on every update.
      if (fieldId == SPC_FIELD_COUNT)
        continue;
      // Fields and values are parallel arrays: the value of fieldIds[k] is values[k]. A field not
      // found leaves -1 and is added at the end.
      int at = -1;
      for (int k = 0; k < link.fieldIds.GetSize() && at < 0; ++k)
        at = link.fieldIds[k] == fieldId ? k : -1;
      if (at >= 0 && at < link.values.GetSize()) {
        link.values[at] = value;
      } else if (at < 0 && link.fieldIds.GetSize() == link.values.GetSize()) {
        // A pair is added only while both arrays have the same length; with 3 ids and 2 values a
        // new value would land at the index of the wrong field.
        link.fieldIds.Add(fieldId);
        link.values.Add(value);
      }
    }
    SetSourceLink(link);
  }
  int updateMass = 0;
  GetNamedData(kUpdateMassBlob, &updateMass, sizeof(updateMass));
  if (!updateMass)
    return 1;
  MObjPtr<CLinkedFileManager> manager;
  manager.Attach(GetLinkedFileManager());
  // The owner's main format is looked up only when the native specification is not used; otherwise
  // the id passed on stays null.
  const bool native = UsesNativeSpecification(true);
  kyrWorkID owner;
  if (!native)
    GetSpecificationOwnerRef(&owner, this);
  if (manager && manager->Link(nullptr, nullptr, &owner, native, Is3D()) == LFM_LINKED) {
    manager->SetMass(GetTotalMass());
    manager->Unlink();
  } else {
    SpcHostLog(u"Tabulon: the total mass was not written: the main format could not be opened.");
  }
  return 1;
}

// The ids of the stored records, in the order of the store.
std::vector<int> CSpecification::StoredRecordIds() {
  // The ids are copied out so that callers can delete records while they go through them. A caller
  // must look each id up again, since an earlier step may have removed its record.
  std::vector<int> ids;
  ids.reserve(static_cast<size_t>(m_records.GetCount()));
  KYRPOSITION pos = m_records.GetStartPosition();
  while (pos) {
    const int* id;
    CRecord** stored;
    m_records.GetNextAssoc(pos, id, stored);
    if (stored && *stored)
      ids.push_back(*id);
  }
  return ids;
}

// Update option 1: a record made from a source or from objects that no link reaches any more goes,
// or stays without its marks, as the user answers; false when the user cancels.
bool CSpecification::RemoveRecordsWithoutLinks() {
  // The links per record, counted once: the check neither adds nor removes links, and asking
  // the lists for each record would walk them once per record.
  std::unordered_map<int, int> sourceLinks;
  std::unordered_map<int, int> objectItems;
  for (int i = 0; i < m_sourceLinks.GetSize(); ++i)
    ++sourceLinks[m_sourceLinks[i]->nRecordId];
  for (int l = 0; l < m_objectLinks.GetSize(); ++l) {
    const ObjectLink& link = *m_objectLinks[l];
    // An item with a source key is left out: its source link already speaks for the record in the
    // other map.
    for (int k = 0; k < link.items.GetSize(); ++k)
      if (link.items[k].sourceKey.IsEmpty())
        ++objectItems[link.items[k].nRecordId];
  }
  const auto countOf = [](const std::unordered_map<int, int>& counts, int id) {
    const auto found = counts.find(id);
    return found == counts.end() ? 0 : found->second;
  };
  // The answer carries over from record to record. It starts as keep for 3D and remove otherwise,
  // applies to records that need no question, and is offered as the default in the next question.
  int answer = Is3D() ? kKeep : kRemove;
  const std::vector<int> ids = StoredRecordIds();
  for (const int id : ids) {
    CRecord* record = FindRecord(id);
    if (!record)
      continue;
    const int flags = IntOf(record, SPC_FIELD_FLAGS, 0);
    const bool sourceLinked = countOf(sourceLinks, id) != 0;
    const bool linked = sourceLinked || countOf(objectItems, id) != 0;
    const bool fromSource = (flags & SPC_RECORD_FROM_SOURCE) != 0;
    const bool fromObjects = (flags & SPC_RECORD_ZONE_FROM_LINKS) != 0;
    // Two cases go on: a record marked as coming from a source that no source link names, and one
    // marked only by objects that no link of either kind names. A record without marks is left
    // alone.
    if (!((fromObjects && !linked && !fromSource) || (fromSource && !sourceLinked)))
      continue;
    // The user is asked only when drawing objects still point to a record whose source is gone,
    // and no "all" answer was given before. The other cases follow the current answer silently.
    if (answer != kRemoveAll && answer != kKeepAll && fromSource && !sourceLinked && linked) {
      const KYRVariant nameValue = ValueOf(record, SPC_FIELD_NAME);
      CString name;
      RemoveCharacter(name, CString(nameValue.IsEmpty() ? u"" : static_cast<const WCHAR*>(nameValue.ToString())), u'#');
      const int position = IntOf(record, SPC_FIELD_POSITION, 0);
      KyrStringW text;
      if (position > 0)
        text.Format(LoadText(IDS_ITEM_OBJECTS_NOT_FOUND_POSITION), static_cast<const WCHAR*>(name), position);
      else
        text.Format(LoadText(IDS_ITEM_OBJECTS_NOT_FOUND), static_cast<const WCHAR*>(name));
      answer = AskRemoveSpecItem(text, answer);
    }
    if (answer == kRemove || answer == kRemoveAll) {
      DeleteRecord(id);
    } else if (answer == kKeep || answer == kKeepAll) {
      // A kept record loses the marks that no longer hold, so the next update does not pick it out
      // again. The objects' mark stays while an object still reaches it.
      int kept = flags & ~SPC_RECORD_FROM_SOURCE;
      if (!linked)
        kept &= ~SPC_RECORD_ZONE_FROM_LINKS;
      SetInt(record, SPC_FIELD_FLAGS, kept);
    } else {
      return false; // cancelled: what was done stays
    }
  }
  return true;
}

// Each record's Count as the sum of its objects' counts.
void CSpecification::CountObjectsIntoRecords() {
  // The sums are gathered in one walk over the links and written afterwards. A record that no item
  // names is not in the map and keeps its Count.
  std::map<int, LONG> totals;
  for (int l = 0; l < m_objectLinks.GetSize(); ++l) {
    const ObjectLink& link = *m_objectLinks[l];
    for (int k = 0; k < link.items.GetSize(); ++k)
      totals[link.items[k].nRecordId] += link.items[k].nCount;
  }
  for (const auto& [id, total] : totals) {
    KYRVariant count(total);
    SetRecordValue(id, SPC_FIELD_COUNT, count);
  }
}

// With refresh 0 the records are written back to the links. Otherwise the steps must run in this
// order: clear, merge, fill Zones, remove unlinked records, sort, count. The result is 0 only when
// the user cancels the removal, and the later steps are then skipped.
int CSpecification::UpdateFromDrawing(int refresh) {
  if (!refresh)
    return WriteBackToLinks();

  const ZoneSettings zones = ReadZoneSettings(m_pStyle);
  const bool drafting = IsDraftingStandardOnly();
  const std::vector<int> ids = StoredRecordIds();
  for (const int id : ids) {
    CRecord* record = FindRecord(id);
    if (!record)
      continue;
    record->SetValue(SPC_FIELD_SOURCE_PARTITION, KYRVariant());
    const int flags = IntOf(record, SPC_FIELD_FLAGS, 0);
    CheckLinkedFiles(record);
    // Under option 2 the Zones are emptied before the links append to them below. The drafting
    // standard keeps the old texts.
    if (!drafting && zones.fill && (m_nUpdateOptions & 2))
      record->SetValue(SPC_FIELD_ZONE, KYRVariant());
    if ((m_nUpdateOptions & 4) && (flags & SPC_RECORD_FROM_SOURCE))
      record->SetValue(SPC_FIELD_COUNT, KYRVariant());
  }
  {
    // Without update option 4 the Counts are not cleared above; each record's Count is still
    // rebuilt from the sources merged into it now instead of growing by their sum on every refresh.
    std::unordered_set<int> countsFed;
    // The member points to a set that lives in this block only. The destructor resets it on every
    // way out, an exception included, so a later merge cannot reach a set that is gone.
    struct RunScope {
      std::unordered_set<int>*& fed;
      ~RunScope() { fed = nullptr; }
    } scope{m_pCountsFedThisRun};
    m_pCountsFedThisRun = &countsFed;
    // The merges are judged together, the check run once; when they break a rule more often than
    // before, they are put back and merged again one by one, each judged, so that only the sources
    // at fault are left out, and one box names them all.
    std::vector<int> repointedTo;
    // One walk serves both passes. Without a list for refusals the sources are merged unjudged and
    // the moved records collected; with one, each merge is judged by itself and adds its refusal
    // to the list.
    auto mergeAll = [&](std::vector<std::u16string>* refusals) {
      for (int i = m_sourceLinks.GetSize() - 1; i >= 0; --i) {
        // The list is measured again on each round, in case a merge has left fewer links than the
        // index was started from.
        if (i >= m_sourceLinks.GetSize())
          continue;
        SourceLink link = *m_sourceLinks[i];
        if (refusals)
          MergeJudged(link, refusals);
        else
          MergeRecordAsIs(link, repointedTo);
      }
    };
    // A result that is not null means that the joint pass broke a rule and was put back.
    if (SpcWriteJudged(*this, [&] { mergeAll(nullptr); })) {
      // The first pass marked its records as fed, but their old Counts are back. Without the
      // clearing, the second pass would add to them: an old 5 and a delivered 5 would give 10.
      countsFed.clear();
      std::vector<std::u16string> refusals;
      mergeAll(&refusals);
      std::u16string text;
      for (const std::u16string& refusal : refusals)
        text += (text.empty() ? u"" : u"\n") + refusal;
      if (!text.empty() && gpKyContext)
        gpKyContext->showMessageBox(KyrStringW(text.c_str()), MB_ICONEXCLAMATION);
    } else {
      // Only the joint pass needs this call, and only once it stands. In the second pass
      // MergeJudged tells the owner itself.
      TellOwnerOfRepointedSources(repointedTo);
    }
  }
  // Zones come after the merges, when the source links point to their final records, so each text
  // goes to the record that its item now stands for.
  for (int i = m_objectLinks.GetSize() - 1; i >= 0; --i) {
    const ObjectLink link = *m_objectLinks[i];
    BuildObjectLinkZones(link, zones.fill, !drafting && zones.showSheet);
  }

  // Unlinked records are removed before the sorting and counting, and a cancel ends the update
  // here, with the merges and Zones already in place.
  if ((m_nUpdateOptions & 1) && !RemoveRecordsWithoutLinks())
    return 0;

  if (drafting || (zones.fill && zones.sort)) {
    KYRPOSITION pos = m_records.GetStartPosition();
    while (pos) {
      const int* id;
      CRecord** stored;
      m_records.GetNextAssoc(pos, id, stored);
      if (stored && *stored)
        SortRecordZone(*stored);
    }
  }

  // The count of objects comes after the merges on purpose: when the host asks for it, it replaces
  // the sum the sources delivered.
  if (HostBoolParam(kParamCountObjects))
    CountObjectsIntoRecords();
  if (IKySpecificationObject* entity = GetOwnerEntity(m_ownerWorkId)) {
    entity->RefreshFromFormats();
    entity->Release();
  }
  return 1;
}
