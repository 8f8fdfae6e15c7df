// The 3D platform's object list of an assembly and the specification of that assembly
// (SpcPlatformSync.h).

#include "Frame/SpcPlatformSync.h"

#include "Frame/SpcEditorBridge.h"
#include "Frame/SpcTitleBlock.h"
#include "KYRSpcLeader/KYRSpcLeader.h"
#include "Specification/SpcFields.h"
#include "Specification/SpcHost.h"
#include "Specification/SpcJournal.h"
#include "Specification/SpcRecord.h"
#include "Specification/SpcTextUtils.h"
#include "Specification/Specification.h"

#include <ISpecificationStyle.h>
#include <KyManagers.h>
#include <KySpcObjectInfo.h>
#include <KyrGeometry.h>
#include <kyrspecification.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

constexpr DWORD kDraftingStandardFlag = 0x400000;
constexpr int k3dModellingHost = 8192;
constexpr int kTitleBlockItem = -100;
constexpr double kCountTolerance = 1e-5;

// Per owner, the record each item was last imported into (by item index, -1 for none): a
// write-back goes to the items the import of its own owner read, never to those of another owner's.
using ItemRecordTable = std::vector<int>;

// What an import keeps of one owner, with the document the owner lives in: the entry goes when
// that document closes (ForgetPlatformDocument) and all entries at unload, so a long session
// holds no table of an assembly it closed.
template <typename Table> struct OwnerEntry {
  kyrWorkID owner;
  kyrWorkID document;
  Table table;
};

// The document of the owner object when the host has it, else the active document (the import
// runs on the active document's specification); null without either.
kyrWorkID DocumentOfOwner(const kyrWorkID& owner) {
  kyrWorkID document;
  if (gpKyObjManager && !kyrIsNullWorkID(owner)) {
    MObjPtr<IKyObject> object;
    gpKyObjManager->getObject(object, owner);
    IKyHostRecord* record = nullptr;
    if (object && kyGetHostRecord(object, &record) == S_OK && record) {
      record->getDocumentId(&document);
      record->Release();
    }
  }
  if (kyrIsNullWorkID(document) && gpKyDocManager) {
    IKyDocument* active = nullptr;
    if (gpKyDocManager->getActiveDocument(&active) == S_OK && active)
      document = active->getWorkId();
    if (active)
      active->Release();
  }
  return document;
}

template <typename Table> Table* TableOf(std::vector<OwnerEntry<Table>>& entries, const kyrWorkID& owner, bool make) {
  for (OwnerEntry<Table>& entry : entries)
    if (entry.owner == owner)
      return &entry.table;
  if (!make)
    return nullptr;
  entries.push_back(OwnerEntry<Table>{owner, DocumentOfOwner(owner), Table()});
  return &entries.back().table;
}

template <typename Table> void DropDocument(std::vector<OwnerEntry<Table>>& entries, const kyrWorkID& document) {
  std::erase_if(entries,
                [&](const OwnerEntry<Table>& entry) { return entry.document == document || entry.owner == document; });
}

std::vector<OwnerEntry<ItemRecordTable>>& PlatformItemRecords() {
  static std::vector<OwnerEntry<ItemRecordTable>> records;
  return records;
}

ItemRecordTable* ItemRecordsOf(const kyrWorkID& owner, bool make) {
  return TableOf(PlatformItemRecords(), owner, make);
}

// The record of an item in the table; -1 when the import gave it none.
int RecordOfItem(const ItemRecordTable& table, int index) {
  return index >= 0 && static_cast<size_t>(index) < table.size() ? table[static_cast<size_t>(index)] : -1;
}

struct TitleBlockAttribute {
  int attribute;
  const WCHAR* property;
};
constexpr TitleBlockAttribute kTitleBlock[] = {
    {15, u"Original#"},
    {16, u"Sign&date 1"},
    {17, u"Instead#"},
    {18, u"Duplicate#"},
    {19, u"Sign&date 2"},
    {20, u"Reference#"},
    {21, u"First use"},
    {22, u"Designation"},
    {23, u"DrawingName"},
    {24, u"Enterprise"},
    {25, u"Author"},
    {26, u"Author(date)"},
    {27, u"Control"},
    {28, u"Control(date)"},
    {29, u"Add.text"},
    {30, u"Add.subject"},
    {31, u"Add.subject(date)"},
    {32, u"NormControl"},
    {33, u"NormControl(date)"},
    {34, u"Approve"},
    {35, u"Approve(date)"},
    {36, u"TechControl"},
    {37, u"TechControl(date)"},
};

void LogText(const KyrStringW& text) { SpcHostLog(text); }

bool HostFlag(DWORD bit) {
  const DWORD* flags = gpKyContext ? gpKyContext->getHostFlags() : nullptr;
  return flags && (*flags & bit) != 0;
}

// The object list of the specification's owner, with a reference; null when the platform has
// none.
ISpcObjectInfoSource* ObjectList(ISpcBase* specification, kyrWorkID& owner) {
  KYRVariant ownerValue;
  specification->GetOwnerId(&ownerValue);
  owner = ownerValue.GetType() == KYRVT_WORKID ? ownerValue.GetWorkId() : kyrWorkID();
  if (!gpKyNativeGate)
    return nullptr;
  IUnknown* handle = nullptr;
  if (gpKyNativeGate->getNativeHandle(&handle, owner) != S_OK || !handle)
    return nullptr;
  void* source = nullptr;
  handle->QueryInterface(IID_ISpcObjectInfoSource, &source);
  handle->Release();
  return static_cast<ISpcObjectInfoSource*>(source);
}

// The attribute's text; empty when the item has none. The text's buffer is handed to the
// list as it is, so that reading many attributes through one string reuses its room.
bool Attribute(ISpcObjectInfoSource* source, int item, int attribute, KyrStringW& text) {
  if (source->getValue(item, attribute, &text) == S_OK)
    return true;
  text.Empty();
  return false;
}

// A whole decimal integer (sign allowed, spaces around ignored) within int.
bool ParseInt(const KyrStringW& text, int& value) {
  std::u16string s(static_cast<const WCHAR*>(text));
  size_t a = s.find_first_not_of(u" \t");
  size_t b = s.find_last_not_of(u" \t");
  if (a == std::u16string::npos)
    return false;
  s = s.substr(a, b - a + 1);
  size_t i = s[0] == u'-' || s[0] == u'+' ? 1 : 0;
  if (i == s.size())
    return false;
  long long n = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < u'0' || s[i] > u'9')
      return false;
    n = n * 10 + (s[i] - u'0');
    if (n > 0x80000000LL)
      return false;
  }
  if (s[0] == u'-')
    n = -n;
  if (n < INT_MIN || n > INT_MAX)
    return false;
  value = static_cast<int>(n);
  return true;
}

// A number, '.' or ',' as the separator; false for an empty or unreadable text.
bool ParseNumber(const KyrStringW& text, double& value) {
  std::string s;
  for (int i = 0; i < text.GetLength(); ++i) {
    const WCHAR c = text[i];
    if (c > 0x7F)
      return false;
    s += c == u',' ? '.' : static_cast<char>(c);
  }
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos)
    return false;
  char* end = nullptr;
  const double d = std::strtod(s.c_str() + a, &end);
  while (end && (*end == ' ' || *end == '\t'))
    ++end;
  if (!end || *end || !std::isfinite(d))
    return false;
  value = d;
  return true;
}

// "-" followed only by digits (a negative number standing where a designation should be).
bool IsHyphenNumber(const KyrStringW& mark) {
  if (mark.GetLength() < 2 || mark[0] != u'-')
    return false;
  for (int i = 1; i < mark.GetLength(); ++i)
    if (mark[i] < u'0' || mark[i] > u'9')
      return false;
  return true;
}

KyrStringW Lower(const KyrStringW& text) {
  KyrStringW lower = text;
  lower.MakeLower();
  return lower;
}

// What one item delivers. An import keeps one for every item until its end: the values an item
// may lack are told by bits, not each by an optional of its own (thousands of items at twice the
// room leave the cache sooner).
struct ItemRecord {
  enum : uint8_t { kCount = 1, kMass = 2, kNote = 4, kFormat = 8, kZone = 16, kCompRef = 32, kPartition = 64 };
  KyrStringW key;
  KyrStringW mark;
  KyrStringW suffix; // attribute 9
  KyrStringW name;
  KyrStringW note;
  KyrStringW format;
  KyrStringW zone;
  KyrStringW compRef;
  double count = 0;
  double mass = 0;
  std::optional<int> position;
  std::optional<int> additionalPartition;
  int index = 0;
  int partitionKind = 0;
  int partition = 0; // with kPartition
  int performance = -1;
  uint8_t has = 0;

  bool Has(uint8_t value) const { return (has & value) != 0; }
  void Set(uint8_t value) { has = static_cast<uint8_t>(has | value); }
  // The partition as ResolveRecordPartition gives it: an integer, or empty.
  KYRVariant Partition() const { return Has(kPartition) ? KYRVariant(static_cast<LONG>(partition)) : KYRVariant(); }
  double CountOr(double fallback) const { return Has(kCount) ? count : fallback; }
};

// `text` is room for the attributes read and dropped, kept from one item to the next.
ItemRecord ReadItem(ISpcObjectInfoSource* source, ISpcObjectInfoPartition* partitions, ISpcBase* specification,
                    int index, bool drafting, bool zoneOption, KyrStringW& text) {
  ItemRecord item;
  item.index = index;
  Attribute(source, index, 0, item.key);
  {
    KYRVariant partition;
    ResolveRecordPartition(partitions, index, specification, &item.partitionKind, &partition);
    if (partition.GetType() == KYRVT_INT) {
      item.partition = partition.GetInt();
      item.Set(ItemRecord::kPartition);
    }
  }
  int number = 0;
  double value = 0;
  if (Attribute(source, index, 1, text) && ParseInt(text, number))
    item.position = number;
  if (Attribute(source, index, 2, text) && ParseNumber(text, value)) {
    item.count = value;
    item.Set(ItemRecord::kCount);
  }
  if (Attribute(source, index, 14, text) && !text.IsEmpty() && ParseNumber(text, value) && value >= -kCountTolerance) {
    item.count = value;
    item.Set(ItemRecord::kCount);
  }
  if (Attribute(source, index, 6, text) && ParseNumber(text, value)) {
    item.mass = value;
    item.Set(ItemRecord::kMass);
  }
  Attribute(source, index, 4, item.mark);
  Attribute(source, index, 9, item.suffix);
  item.mark += item.suffix;
  Attribute(source, index, 3, item.name);
  if (item.partitionKind != 1)
    item.name.Remove(u'#');
  if (Attribute(source, index, 7, item.note))
    item.Set(ItemRecord::kNote);
  if (drafting && Attribute(source, index, 10, item.format))
    item.Set(ItemRecord::kFormat);
  if (Attribute(source, index, 12, item.compRef))
    item.Set(ItemRecord::kCompRef);
  if (Attribute(source, index, 13, text) && ParseInt(text, number) && number >= 0)
    item.additionalPartition = number;
  if (Attribute(source, index, 8, text) && ParseInt(text, number))
    item.performance = number;
  if (drafting && zoneOption && Attribute(source, index, 11, item.zone))
    item.Set(ItemRecord::kZone);
  const int partition = item.Has(ItemRecord::kPartition) ? item.partition : -1;
  if ((partition == 10 || partition == 5) && IsHyphenNumber(item.mark))
    item.mark.Empty();
  return item;
}

// The style's zone option: the word at byte 56 of its export block of kind 4.
bool ZoneOption(ISpcBase* specification) {
  ISpecificationStyle* style = specification->GetStyle();
  if (!style)
    return false;
  BYTE block[88] = {};
  const int read = style->GetExportBlock(4, block, sizeof(block));
  style->release();
  if (read < 60)
    return false;
  int option = 0;
  memcpy(&option, block + 56, sizeof(option));
  return option != 0;
}

int IntValue(IRecord* record, int field, int fallback) {
  KYRVariant value;
  if (record && record->GetValue(field, value) && value.GetType() == KYRVT_INT)
    return value.GetInt();
  return fallback;
}

KyrStringW TextValue(IRecord* record, int field) {
  KYRVariant value;
  if (record && record->GetValue(field, value) && !value.IsEmpty())
    return value.ToString();
  return KyrStringW();
}

// Position or Performance as IntValue gives it. The records of our own store are all CRecords,
// which keep these beside their id: the write-back reads two of them for every item, and the
// fields of thousands of records are mostly out of the cache.
int SectionInt(IRecord* record, bool ownStore, int field, int fallback) {
  if (!ownStore || !record || (field != SPC_FIELD_POSITION && field != SPC_FIELD_PERFORMANCE))
    return IntValue(record, field, fallback);
  using Sections = CRecord::SectionValues;
  const Sections& values = static_cast<CRecord*>(record)->Sections();
  if (field == SPC_FIELD_POSITION)
    return values.HasInteger(Sections::kPosition) ? values.position : fallback;
  return values.HasInteger(Sections::kPerformance) ? values.performance : fallback;
}

// Mark followed by Name, as TextValue gives each. Our own store's records are read in place, and
// the text is made at once: an import does this for every record its object links reach.
KyrStringW MarkAndName(IRecord* record, bool ownStore, std::u16string& room) {
  if (!ownStore || !record) {
    KyrStringW text = TextValue(record, SPC_FIELD_MARK);
    text += TextValue(record, SPC_FIELD_NAME);
    return text;
  }
  room.clear();
  for (const int field : {SPC_FIELD_MARK, SPC_FIELD_NAME}) {
    const KYRVariant* value = static_cast<CRecord*>(record)->FindValue(field);
    if (!value || value->IsEmpty())
      continue;
    room += static_cast<const WCHAR*>(value->ToString());
  }
  return room.empty() ? KyrStringW() : KyrStringW(room.c_str());
}

// A text up to its first zero, as the lookups compare it.
std::u16string_view View(const KyrStringW& text) { return std::u16string_view(static_cast<const WCHAR*>(text)); }

// The records the object links reached, by (file name, performance, designation followed by name):
// one sorted list, the texts shared with the records rather than copied (an import over thousands
// of records builds it and drops it every time).
class TripleLookup {
public:
  // In the order the links are walked.
  void Add(const KyrStringW& key, int performance, const KyrStringW& text, int id) {
    m_entries.push_back(Entry{key, text, View(key), View(text), performance, id, m_entries.size()});
  }
  // Sorts the list; each entry whose triple an earlier one had goes to `duplicate`, in the order
  // they were added, and the last entry of a triple is the one kept.
  template <class DUPLICATE> void Build(DUPLICATE duplicate) {
    std::sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
      if (const int c = Compare(a, b))
        return c < 0;
      return a.order < b.order;
    });
    std::vector<const Entry*> later;
    for (size_t i = 1; i < m_entries.size(); ++i)
      if (Compare(m_entries[i - 1], m_entries[i]) == 0)
        later.push_back(&m_entries[i]);
    std::sort(later.begin(), later.end(), [](const Entry* a, const Entry* b) { return a->order < b->order; });
    for (const Entry* entry : later)
      duplicate(entry->key, entry->performance, entry->text);
    size_t kept = 0;
    for (size_t i = 0; i < m_entries.size(); ++i) {
      if (i + 1 < m_entries.size() && Compare(m_entries[i], m_entries[i + 1]) == 0)
        continue;
      if (kept != i)
        m_entries[kept] = std::move(m_entries[i]);
      ++kept;
    }
    m_entries.resize(kept);
  }
  // The record of (key, performance): the only one there is, else the one with the text; -1 when
  // none.
  int Find(std::u16string_view key, int performance, const KyrStringW& text) const {
    const auto first = std::lower_bound(m_entries.begin(), m_entries.end(), std::make_pair(key, performance),
                                        [](const Entry& entry, const std::pair<std::u16string_view, int>& wanted) {
                                          const int c = entry.keyView.compare(wanted.first);
                                          return c != 0 ? c < 0 : entry.performance < wanted.second;
                                        });
    auto last = first;
    while (last != m_entries.end() && last->keyView == key && last->performance == performance)
      ++last;
    if (last - first == 1)
      return first->id;
    const std::u16string_view wanted = View(text);
    for (auto it = first; it != last; ++it)
      if (it->textView == wanted)
        return it->id;
    return -1;
  }

private:
  // The views show the texts' shared buffers, which the texts here keep alive and unchanged.
  struct Entry {
    KyrStringW key;
    KyrStringW text;
    std::u16string_view keyView;
    std::u16string_view textView;
    int performance;
    int id;
    size_t order;
  };
  static int Compare(const Entry& a, const Entry& b) {
    if (const int c = a.keyView.compare(b.keyView))
      return c;
    if (a.performance != b.performance)
      return a.performance < b.performance ? -1 : 1;
    return a.textView.compare(b.textView);
  }
  std::vector<Entry> m_entries;
};

// Record ids, gathered first, then each marked off as something reaches it.
class RecordIdSet {
public:
  void Insert(int id) { m_ids.push_back(id); }
  // After the last Insert.
  void Seal() {
    std::sort(m_ids.begin(), m_ids.end());
    m_ids.erase(std::unique(m_ids.begin(), m_ids.end()), m_ids.end());
    m_left.assign(m_ids.size(), true);
  }
  void Erase(int id) {
    const auto at = std::lower_bound(m_ids.begin(), m_ids.end(), id);
    if (at != m_ids.end() && *at == id)
      m_left[static_cast<size_t>(at - m_ids.begin())] = false;
  }
  // The ids not marked off, in ascending order.
  std::vector<int> Left() const {
    std::vector<int> left;
    for (size_t i = 0; i < m_ids.size(); ++i)
      if (m_left[i])
        left.push_back(m_ids[i]);
    return left;
  }

private:
  std::vector<int> m_ids;
  std::vector<bool> m_left;
};

std::u16string U16(const KyrStringW& text) { return std::u16string(static_cast<const WCHAR*>(text)); }

// The links of a specification read where they are stored when it is our own store; through copies
// of the interface otherwise. An import over thousands of items reads each link several times, and
// each copy of a link allocates its field lists and touches every text it holds.
class LinkReader {
public:
  explicit LinkReader(ISpcBase* specification)
      : m_specification(specification), m_store(dynamic_cast<CSpecification*>(specification)) {}
  bool InPlace() const { return m_store != nullptr; }
  // The stored source link with that key (changeable but for its key), or, when the store is not
  // ours, a copy of it in `copy`; null when there is none.
  SourceLink* Source(const KYRVariant& key, SourceLink& copy) {
    if (m_store)
      return m_store->SourceLinkAt(m_store->IndexOfSourceLink(key));
    return m_specification->GetSourceLink(key, copy) ? &copy : nullptr;
  }
  // The source links from the last to the first, as GetNextSourceLink walks them.
  template <class VISIT> void EachSource(VISIT visit) {
    SourceLink copy;
    for (LONG_PTR position = m_specification->GetFirstSourceLinkPosition(); position > 0;) {
      if (m_store) {
        visit(*m_store->SourceLinkAt(static_cast<int>(--position)));
        continue;
      }
      m_specification->GetNextSourceLink(position, copy);
      visit(static_cast<const SourceLink&>(copy));
    }
  }
  // The object links from the last to the first, as GetNextObjectLink walks them.
  template <class VISIT> void EachObject(VISIT visit) {
    ObjectLink copy;
    for (LONG_PTR position = m_specification->GetFirstObjectLinkPosition(); position > 0;) {
      if (m_store) {
        visit(*m_store->ObjectLinkAt(static_cast<int>(--position)));
        continue;
      }
      m_specification->GetNextObjectLink(position, copy);
      visit(static_cast<const ObjectLink&>(copy));
    }
  }

private:
  ISpcBase* m_specification;
  CSpecification* m_store;
};

void SetFieldsFromItem(IRecord* record, const ItemRecord& item, bool allPerformances, bool drafting) {
  record->SetValue(SPC_FIELD_NAME, KYRVariant(item.name));
  record->SetValue(SPC_FIELD_MARK, KYRVariant(item.mark));
  if (item.Has(ItemRecord::kPartition))
    record->SetValue(SPC_FIELD_PARTITION, item.Partition());
  if (!allPerformances) {
    record->SetValue(SPC_FIELD_PERFORMANCE, KYRVariant(static_cast<LONG>(item.performance)));
    if (drafting && item.Has(ItemRecord::kZone))
      record->SetValue(SPC_FIELD_ZONE, KYRVariant(item.zone));
  }
  if (item.Has(ItemRecord::kCount))
    record->SetValue(SPC_FIELD_COUNT, KYRVariant(item.count));
  if (item.position)
    record->SetValue(SPC_FIELD_POSITION, KYRVariant(static_cast<LONG>(*item.position)));
  if (drafting && item.Has(ItemRecord::kFormat))
    record->SetValue(SPC_FIELD_FORMAT, KYRVariant(item.format));
  if (item.Has(ItemRecord::kNote))
    record->SetValue(SPC_FIELD_NOTE, KYRVariant(item.note));
  if (item.Has(ItemRecord::kCompRef))
    record->SetValue(SPC_FIELD_COMPREF, KYRVariant(item.compRef));
  if (item.additionalPartition)
    record->SetValue(SPC_FIELD_ADDITIONAL_PARTITION, KYRVariant(static_cast<LONG>(*item.additionalPartition)));
}

// The items by key, the keys in the order of their first items; each key is looked up once.
struct KeyItems {
  std::u16string key;
  KYRVariant keyValue;
  std::vector<ItemRecord> items;
};
// Looked up by the item's own text, without a copy of it for every item.
struct KeyHash {
  using is_transparent = void;
  size_t operator()(std::u16string_view key) const { return std::hash<std::u16string_view>()(key); }
};

// The records the object links reached, by (file name, performance, designation and name), and the
// keys of the source links, as the import finds them.
void ReadOldLinks(ISpcBase* specification, LinkReader& links, TripleLookup& lookup, RecordIdSet& oldRecords,
                  std::set<std::u16string>& oldKeys) {
  std::u16string room;
  links.EachObject([&](const ObjectLink& link) {
    const KyrStringW key = link.key.ToString();
    for (int i = 0; i < link.items.GetSize(); ++i) {
      const int id = link.items[i].nRecordId;
      IRecord* record = specification->GetRecord(id);
      const int performance = SectionInt(record, links.InPlace(), SPC_FIELD_PERFORMANCE, -1);
      lookup.Add(key, performance, MarkAndName(record, links.InPlace(), room), id);
      oldRecords.Insert(id);
    }
  });
  lookup.Build([](const KyrStringW& key, int performance, const KyrStringW& text) {
    KyrStringW message;
    message.Format(u"Warning: specification update from 3D platform. \"%s\" + \"%i\" + \"%s\" keys are not "
                   u"unique. Possible loss of data.",
                   static_cast<const WCHAR*>(key), performance, static_cast<const WCHAR*>(text));
    LogText(message);
  });
  oldRecords.Seal();
  links.EachSource([&](const SourceLink& link) {
    const KyrStringW text = link.key.IsEmpty() ? KyrStringW() : link.key.ToString();
    if (!text.IsEmpty())
      oldKeys.insert(U16(text));
  });
}

// The items of the source by key. Each key's first item writes its source link.
std::vector<KeyItems> ReadItemsByKey(ISpcBase* specification, ISpcObjectInfoSource* source,
                                     ISpcObjectInfoPartition* partitions, LinkReader& links,
                                     std::set<std::u16string>& oldKeys, int count, int performances, bool drafting,
                                     bool zoneOption) {
  std::vector<KeyItems> groups;
  std::unordered_map<std::u16string, size_t, KeyHash, std::equal_to<>> groupOfKey;
  groupOfKey.reserve(static_cast<size_t>(std::max(count, 0)));
  KyrStringW scratch;
  for (int index = 0; index < count; ++index) {
    ItemRecord item = ReadItem(source, partitions, specification, index, drafting, zoneOption, scratch);
    const auto known = groupOfKey.find(View(item.key));
    if (known != groupOfKey.end()) {
      // Only a key's first item writes its source link: the later ones find it stored already and
      // not among the old keys any more.
      std::vector<ItemRecord>& items = groups[known->second].items;
      // Kept until the end of the import: a later item keeps no key of its own (its group has
      // it) and shares its first item's texts where they are the same.
      item.key.Empty();
      const ItemRecord& firstItem = items.front();
      if (item.mark == firstItem.mark)
        item.mark = firstItem.mark;
      if (item.name == firstItem.name)
        item.name = firstItem.name;
      items.push_back(std::move(item));
      continue;
    }
    const auto group = groupOfKey.emplace(U16(item.key), groups.size()).first;
    const KYRVariant key(item.key);
    // A stored link is written in place; a new one is stored whole.
    SourceLink copy;
    SourceLink* stored = links.Source(key, copy);
    if (!stored || oldKeys.erase(group->first) > 0) {
      SourceLink made;
      made.key = key;
      SourceLink& link = stored ? *stored : made;
      if (item.Has(ItemRecord::kPartition))
        link.SetValue(SPC_FIELD_PARTITION, item.Partition());
      link.SetValue(SPC_FIELD_MARK, KYRVariant(item.mark));
      link.SetValue(SPC_FIELD_NAME, KYRVariant(item.name));
      if (item.Has(ItemRecord::kMass))
        link.SetValue(SPC_FIELD_MASS, KYRVariant(item.mass));
      link.SetValue(SPC_FIELD_FILE, KYRVariant(item.key));
      if (!stored || !links.InPlace())
        specification->SetSourceLink(link);
    }
    groups.push_back(KeyItems{group->first, key, {}});
    groups.back().items.reserve(
        static_cast<size_t>(std::clamp(performances, 1, 64))); // as the host says, within reason
    groups.back().items.push_back(std::move(item));
  }
  return groups;
}

// The zones of a key's items, each once, in the order they first come, joined by commas.
std::u16string JoinedZones(const std::vector<ItemRecord>& items) {
  std::vector<std::u16string> zones;
  for (const ItemRecord& item : items) {
    if (!item.Has(ItemRecord::kZone))
      continue;
    std::u16string all = U16(item.zone);
    for (size_t start = 0; start <= all.size();) {
      const size_t comma = all.find(u',', start);
      const std::u16string zone = all.substr(start, comma == std::u16string::npos ? comma : comma - start);
      if (!zone.empty() && std::find(zones.begin(), zones.end(), zone) == zones.end())
        zones.push_back(zone);
      if (comma == std::u16string::npos)
        break;
      start = comma + 1;
    }
  }
  std::u16string list;
  for (const std::u16string& zone : zones)
    list += (list.empty() ? u"" : u",") + zone;
  return list;
}

// A key present in every performance alike gets one record for all of them: whether it did, by group.
std::vector<bool> MakeAllPerformanceRecords(ISpcBase* specification, LinkReader& links, RecordIdSet& oldRecords,
                                            const std::vector<KeyItems>& groups, int performances, bool zoneOption) {
  std::vector<bool> allPerformanceRecords(groups.size(), false); // by group
  for (size_t g = 0; g < groups.size(); ++g) {
    const std::u16string& key = groups[g].key;
    const std::vector<ItemRecord>& items = groups[g].items;
    if (static_cast<int>(items.size()) != performances)
      continue;
    std::vector<bool> covered(static_cast<size_t>(performances), false);
    bool alike = true;
    for (const ItemRecord& item : items) {
      if (item.performance >= 0 && item.performance < performances)
        covered[static_cast<size_t>(item.performance)] = true;
      if (!item.suffix.IsEmpty() || std::fabs(item.CountOr(0) - items[0].CountOr(0)) > kCountTolerance)
        alike = false;
    }
    for (bool c : covered)
      alike = alike && c;
    if (!alike)
      continue;
    // The stored link is copied only for a merge (which stores the copy again).
    SourceLink copy;
    const SourceLink* stored = links.Source(groups[g].keyValue, copy);
    int recordId = stored ? stored->nRecordId : -1;
    if (recordId == -1 || !specification->GetRecord(recordId)) {
      SourceLink link = stored ? *stored : SourceLink();
      link.nRecordId = -1;
      specification->MergeRecord(link);
      recordId = link.nRecordId;
    } else {
      oldRecords.Erase(recordId);
    }
    IRecord* record = specification->GetRecord(recordId);
    if (!record) {
      KyrStringW message;
      message.Format(u"Error. Can't create record for \"%s\" SpcObjectInfo.", key.c_str());
      LogText(message);
      continue;
    }
    record->SetValue(SPC_FIELD_PERFORMANCE, KYRVariant(static_cast<LONG>(-1)));
    if (zoneOption)
      record->SetValue(SPC_FIELD_ZONE, KYRVariant(JoinedZones(items).c_str()));
    allPerformanceRecords[g] = true;
  }
  return allPerformanceRecords;
}

// The record of each item, merged, found again or made, with its fields set; the object link of each key.
void LinkItemRecords(ISpcBase* specification, LinkReader& links, const TripleLookup& lookup, RecordIdSet& oldRecords,
                     ItemRecordTable& itemRecords, const std::vector<KeyItems>& groups,
                     const std::vector<bool>& allPerformanceRecords, bool drafting) {
  for (size_t g = 0; g < groups.size(); ++g) {
    const std::u16string& key = groups[g].key;
    const std::vector<ItemRecord>& items = groups[g].items;
    const KYRVariant& keyValue = groups[g].keyValue;
    const bool allPerformances = allPerformanceRecords[g];
    ObjectLink objectLink;
    objectLink.key = keyValue;
    int linkRecordId = -1;
    for (size_t n = 0; n < items.size(); ++n) {
      const ItemRecord& item = items[n];
      // The key's first item stores and merges its link; the later ones read the record that left.
      if (n == 1) {
        SourceLink copy;
        const SourceLink* stored = links.Source(keyValue, copy);
        linkRecordId = stored ? stored->nRecordId : -1;
      }
      if (allPerformances && n > 0) {
        itemRecords[static_cast<size_t>(item.index)] = linkRecordId;
        continue;
      }
      int recordId = -1;
      if (n == 0) {
        SourceLink copy;
        SourceLink* stored = links.Source(keyValue, copy);
        SourceLink made;
        SourceLink& target = stored ? *stored : made;
        target.SetValue(SPC_FIELD_NAME, KYRVariant(item.name));
        target.SetValue(SPC_FIELD_MARK, KYRVariant(item.mark));
        if (item.Has(ItemRecord::kCount))
          target.SetValue(SPC_FIELD_COUNT, KYRVariant(item.count));
        if (!stored || !links.InPlace())
          specification->SetSourceLink(target);
        // The merge may store its link again: it works on a copy, never on the stored one.
        SourceLink link = target;
        specification->MergeRecord(link);
        recordId = link.nRecordId;
      } else {
        if (linkRecordId == -1 || !specification->GetRecord(linkRecordId)) {
          KyrStringW message;
          message.Format(u"Error. Can't create performance record for \"%s\" SpcObjectInfo with \"%i\" performance. "
                         u"SpcObjectInfo.iRecordId is not initialized.",
                         key.c_str(), item.performance);
          LogText(message);
          continue;
        }
        KyrStringW text = item.mark;
        text += item.name;
        recordId = lookup.Find(std::u16string_view(key.c_str()), item.performance, text);
        if (recordId != -1 && !specification->GetRecord(recordId))
          recordId = -1;
        if (recordId == -1) {
          recordId = specification->AddRecord(-1);
          IRecord* made = specification->GetRecord(recordId);
          IRecord* linked = specification->GetRecord(linkRecordId);
          if (!made) {
            KyrStringW message;
            message.Format(u"Error. Can't create record for \"%s\" SpcObjectInfo with \"%i\" performance.", key.c_str(),
                           item.performance);
            LogText(message);
            continue;
          }
          made->SetValue(SPC_FIELD_NAME, KYRVariant(TextValue(linked, SPC_FIELD_NAME)));
          made->SetValue(SPC_FIELD_MARK, KYRVariant(TextValue(linked, SPC_FIELD_MARK)));
        }
      }
      oldRecords.Erase(recordId);
      IRecord* record = specification->GetRecord(recordId);
      if (!record)
        continue;
      SetFieldsFromItem(record, item, allPerformances, drafting);
      itemRecords[static_cast<size_t>(item.index)] = recordId;
      ObjectLinkItem entry;
      entry.nShownPosition = item.position.value_or(0);
      entry.nRecordId = recordId;
      entry.strText2 = item.name;
      objectLink.items.Add(entry);
    }
    specification->SetObjectLink(objectLink);
  }
}

void RemoveUnreached(ISpcBase* specification, LinkReader& links, const std::set<std::u16string>& oldKeys,
                     const RecordIdSet& oldRecords) {
  // What no item reached any more goes.
  std::vector<KYRVariant> emptyLinks;
  links.EachSource([&](const SourceLink& link) {
    if (link.fieldIds.GetSize() == 0)
      emptyLinks.push_back(link.key);
  });
  for (const KYRVariant& key : emptyLinks)
    specification->RemoveSourceLink(key);
  for (const std::u16string& key : oldKeys)
    specification->RemoveSourceLink(KYRVariant(KyrStringW(key.c_str())));
  for (int id : oldRecords.Left())
    specification->DeleteRecord(id);
}

// The properties of the specification: the title block's attributes of the source.
void CopyTitleBlock(ISpcBase* specification, ISpcObjectInfoSource* source) {
  specification->RemoveAllProperties();
  for (const TitleBlockAttribute& entry : kTitleBlock) {
    KyrStringW value;
    if (Attribute(source, kTitleBlockItem, entry.attribute, value)) {
      SpcProperty property;
      specification->SetProperty(MakeSpcProperty(property, entry.property, value));
    }
  }
}

// The owner of the list; in the 3D modelling host the active model is marked as its data source.
void StoreListOwner(ISpcBase* specification, ISpcObjectInfoSource* source) {
  kyrWorkID listOwner;
  source->getOwnerId(&listOwner);
  specification->SetOwnerId(KYRVariant(listOwner));
  if (SpcHostType() == k3dModellingHost && !kyrIsNullWorkID(listOwner)) {
    bool set = false;
    IKyObject* model = nullptr;
    if (gpKyDocManager && gpKyDocManager->getActiveModel(&model) == S_OK && model) {
      void* pointer = nullptr;
      if (model->QueryInterface(IID_IKyPropertyAccess, &pointer) == S_OK && pointer) {
        IKyPropertyAccess* properties = static_cast<IKyPropertyAccess*>(pointer);
        set = properties->setProperty(u"Specification data source sheet", KYRVariant(static_cast<LONG>(1)), 0x4000) ==
              S_OK;
        properties->Release();
      }
      model->Release();
    }
    if (!set)
      LogText(KyrStringW(u"Can't set INV_SPC_DATA_SOURCE_SHEET property into active sheet"));
  }
}

bool Import(ISpcBase* specification, ISpcObjectInfoSource* source, const kyrWorkID& owner) {
  ISpcObjectInfoPartition* partitions = nullptr;
  {
    void* pointer = nullptr;
    if (source->QueryInterface(IID_ISpcObjectInfoPartition, &pointer) == S_OK)
      partitions = static_cast<ISpcObjectInfoPartition*>(pointer);
  }
  const bool drafting = HostFlag(kDraftingStandardFlag);
  const bool zoneOption = ZoneOption(specification);

  // The records the object links reached, by (file name, performance, designation and name).
  TripleLookup lookup;
  RecordIdSet oldRecords;
  LinkReader links(specification);
  std::set<std::u16string> oldKeys;
  ReadOldLinks(specification, links, lookup, oldRecords, oldKeys);
  specification->RemoveAllObjectLinks();
  int count = 0;
  source->getCount(&count);
  ItemRecordTable& itemRecords = *ItemRecordsOf(owner, true);
  itemRecords.assign(static_cast<size_t>(std::max(count, 0)), -1);
  const int performances = source->getPerformanceCount();
  const std::vector<KeyItems> groups =
      ReadItemsByKey(specification, source, partitions, links, oldKeys, count, performances, drafting, zoneOption);
  const std::vector<bool> allPerformanceRecords =
      MakeAllPerformanceRecords(specification, links, oldRecords, groups, performances, zoneOption);
  LinkItemRecords(specification, links, lookup, oldRecords, itemRecords, groups, allPerformanceRecords, drafting);
  RemoveUnreached(specification, links, oldKeys, oldRecords);
  CopyTitleBlock(specification, source);
  StoreListOwner(specification, source);
  if (partitions)
    partitions->Release();
  UpdateSpecificationFromDocument(specification);
  return true;
}

// The import judged by the specification's check as one write: an object list that would break a
// rule more often than before (two items of the list under one Position of a group type B section,
// which the import keeps as the list numbers them) is put back whole, the table of the items'
// records too, and named; the answer is then a failure.
bool ImportJudged(ISpcBase* specification, ISpcObjectInfoSource* source, const kyrWorkID& owner) {
  auto* whole = dynamic_cast<CSpecification*>(specification);
  if (!whole)
    return Import(specification, source, owner);
  const ItemRecordTable* kept = ItemRecordsOf(owner, false);
  const std::optional<ItemRecordTable> table = kept ? std::optional<ItemRecordTable>(*kept) : std::nullopt;
  bool result = false;
  const std::unique_ptr<SpcFault> fault =
      SpcWriteJudged(*whole, [&] { result = Import(specification, source, owner); });
  if (!fault)
    return result;
  if (ItemRecordTable* now = ItemRecordsOf(owner, false))
    *now = table ? *table : ItemRecordTable();
  if (gpKyContext)
    gpKyContext->showMessageBox(
        KyrStringW((u"The object list is not taken into the specification: " + fault->text).c_str()),
        MB_ICONEXCLAMATION);
  return false;
}

// The mark as written back: with the drafting-standard mode and a suffix, trailing spaces trimmed
// and the text cut at the suffix's last occurrence.
KyrStringW MarkForItem(const KyrStringW& mark, const KyrStringW& suffix, bool drafting) {
  if (!drafting || suffix.IsEmpty())
    return mark;
  KyrStringW trimmed = mark;
  trimmed.TrimRight(u' ');
  const std::u16string text = U16(trimmed);
  const size_t at = text.rfind(U16(suffix));
  return at == std::u16string::npos ? trimmed : KyrStringW(text.substr(0, at).c_str());
}

// The performances that have a record, by position: asked once per item, listed once here as
// sorted (position, performance) pairs. The records' section values hold both as GetValue gives
// integers; the walk takes the listed records (not the excluded ones), each fetched ahead.
std::vector<std::pair<int, int>> PerformancesByPosition(ISpcBase* specification) {
  std::vector<std::pair<int, int>> performancesAt;
  std::vector<CRecord*> records;
  records.reserve(static_cast<size_t>(std::max(specification->GetRecordCount(), 0)));
  for (KYRPOSITION position = specification->GetFirstRecordPosition(); position;) {
    CRecord* record = nullptr;
    specification->GetNextRecord(position, record);
    if (record)
      records.push_back(record);
  }
  using Sections = CRecord::SectionValues;
  for (size_t i = 0; i < records.size(); ++i) {
    if (i + 16 < records.size())
      records[i + 16]->Prefetch();
    const Sections& values = records[i]->Sections();
    if (values.HasInteger(Sections::kFlags) && (values.flags & SPC_RECORD_EXCLUDED))
      continue;
    const int position = values.HasInteger(Sections::kPosition) ? values.position : 0;
    if (position != 0 && values.HasInteger(Sections::kPerformance))
      performancesAt.emplace_back(position, values.performance);
  }
  std::sort(performancesAt.begin(), performancesAt.end());
  return performancesAt;
}

// With our own store the items' records are found in one walk, and each is fetched some items
// ahead of its reading (with its fields, which give the texts): over thousands of items the
// write-back otherwise waits for each record in turn.
// Empty without our own store.
std::vector<CRecord*> OwnItemRecords(ISpcBase* specification, const ItemRecordTable& itemRecords, int count) {
  std::vector<CRecord*> ownItemRecords;
  if (CSpecification* store = dynamic_cast<CSpecification*>(specification)) {
    KyrIntArray ids;
    ids.SetSize(0, static_cast<LONGLONG>(std::max(count, 0)) + 1);
    for (int index = 0; index < count; ++index)
      ids.Add(RecordOfItem(itemRecords, index));
    store->GetRecords(ids, ownItemRecords);
    for (int index = 0; index < count; ++index)
      if (ids[index] == -1)
        ownItemRecords[static_cast<size_t>(index)] = nullptr; // as GetRecord(-1)
  }
  return ownItemRecords;
}

// The texts of a record that go to its items, read once for the items that go to it one after the
// other.
struct RecordTexts {
  IRecord* record = nullptr;
  KyrStringW position, mark, name, note, format;
};

void ReadRecordTexts(RecordTexts& texts, IRecord* target, bool drafting) {
  texts.record = target;
  KYRVariant position;
  KYRVariant itemCount;
  KYRVariant show;
  target->GetValue(SPC_FIELD_POSITION, position);
  target->GetValue(SPC_FIELD_COUNT, itemCount);
  target->GetValue(SPC_FIELD_SHOW_COUNT, show);
  FormatCountWithMass(texts.position, position, itemCount, show);
  texts.mark = TextValue(target, SPC_FIELD_MARK);
  texts.name = TextValue(target, SPC_FIELD_NAME);
  texts.name.Remove(u'#');
  texts.note = TextValue(target, SPC_FIELD_NOTE);
  if (drafting)
    texts.format = TextValue(target, SPC_FIELD_FORMAT);
}

bool WriteBack(ISpcBase* specification, ISpcObjectInfoSource* source, const kyrWorkID& owner) {
  const ItemRecordTable* itemRecords = ItemRecordsOf(owner, false);
  if (!itemRecords) {
    LogText(KyrStringW(u"Specification write-back to the 3D platform: the owner's object list was not read."));
    return false;
  }
  ISpcObjectInfoPartition* partitions = nullptr;
  {
    void* pointer = nullptr;
    if (source->QueryInterface(IID_ISpcObjectInfoPartition, &pointer) == S_OK)
      partitions = static_cast<ISpcObjectInfoPartition*>(pointer);
  }
  const bool drafting = HostFlag(kDraftingStandardFlag);
  source->beginUpdate();
  int count = 0;
  source->getCount(&count);
  IKyProgress* progress = gpKyContext ? gpKyContext->getProgress(0, 0) : nullptr;
  if (progress)
    progress->setRange(0, count);
  // The performances that have a record, by position.
  const std::vector<std::pair<int, int>> performancesAt = PerformancesByPosition(specification);
  std::unordered_map<std::u16string, std::optional<int>> linkRecords; // key text to its link's record
  linkRecords.reserve(static_cast<size_t>(std::max(count, 0)));
  LinkReader links(specification);
  const std::u16string* lastKey = nullptr;
  std::optional<int> lastRecord;
  RecordTexts texts;
  const std::vector<CRecord*> ownItemRecords = OwnItemRecords(specification, *itemRecords, count);
  constexpr int kAhead = 8;
  // Read through for every item, their room kept from one item to the next.
  KyrStringW text, key, suffix, partitionText;
  for (int index = 0; index < count; ++index) {
    if (progress)
      progress->step();
    int performance = -1;
    if (!Attribute(source, index, 8, text) || !ParseInt(text, performance))
      performance = -1;
    IRecord* itemRecord = nullptr;
    if (!ownItemRecords.empty()) {
      if (static_cast<size_t>(index) + kAhead < ownItemRecords.size())
        if (const CRecord* ahead = ownItemRecords[static_cast<size_t>(index) + kAhead]) {
          ahead->Prefetch();
          ahead->PrefetchFields();
        }
      itemRecord = ownItemRecords[static_cast<size_t>(index)];
    } else {
      itemRecord = specification->GetRecord(RecordOfItem(*itemRecords, index));
    }
    Attribute(source, index, 0, key);
    if (!itemRecord)
      continue;
    // The items of a key share its source link (a write-back changes none); a key's items mostly
    // come one after the other.
    if (!lastKey || *lastKey != static_cast<const WCHAR*>(key)) {
      std::u16string keyText = U16(key);
      auto known = linkRecords.find(keyText);
      if (known == linkRecords.end()) {
        SourceLink copy;
        const SourceLink* link = links.Source(KYRVariant(key), copy);
        known =
            linkRecords.emplace(std::move(keyText), link ? std::optional<int>(link->nRecordId) : std::nullopt).first;
      }
      lastKey = &known->first;
      lastRecord = known->second;
    }
    if (!lastRecord)
      continue;
    const int linkRecordId = *lastRecord;
    IRecord* linkRecord = specification->GetRecord(linkRecordId);
    if (!linkRecord)
      continue;
    IRecord* target = linkRecord;
    if (SectionInt(linkRecord, links.InPlace(), SPC_FIELD_PERFORMANCE, -1) >= 0) {
      // Only when the item's performance has a record among those of its record's position.
      const int position = SectionInt(itemRecord, links.InPlace(), SPC_FIELD_POSITION, -1);
      bool exists = false;
      if (position >= 0) {
        exists =
            std::binary_search(performancesAt.begin(), performancesAt.end(), std::make_pair(position, performance));
      } else {
        KyrIntArray ids;
        specification->GetRecordIds(ids, 5, linkRecordId);
        for (int i = 0; i < ids.GetSize() && !exists; ++i)
          exists = IntValue(specification->GetRecord(ids[i]), SPC_FIELD_PERFORMANCE, -2) == performance;
      }
      if (!exists)
        continue;
      target = itemRecord;
    }
    if (texts.record != target)
      ReadRecordTexts(texts, target, drafting);
    source->setValue(index, 1, texts.position, 0);
    Attribute(source, index, 9, suffix);
    source->setValue(index, 4, MarkForItem(texts.mark, suffix, drafting), 0);
    int kind = 0;
    if (partitions)
      partitions->getPartition(index, &kind, &partitionText);
    if (kind != 1)
      source->setValue(index, 3, texts.name, 0);
    source->setValue(index, 7, texts.note, 0);
    if (drafting)
      source->setValue(index, 10, texts.format, 0);
  }
  if (progress) {
    progress->close();
    progress->Release();
  }
  source->endUpdate();
  if (partitions)
    partitions->Release();
  return true;
}

// ---- Part lists ----

// The record field that keeps a part-list row's file name.
constexpr int kFieldPartListFile = 29;

using FilePerformance = std::pair<std::u16string, int>;

struct PartListRow {
  int index = -1;
  KyrStringW file;
  KyrStringW reference; // attribute 5
  KyrStringW name;      // attribute 4
  KyrStringW mark;      // attribute 3
  KyrStringW note;
  int performance = -1;
  std::optional<double> count;
  std::optional<double> mass;
  KYRVariant partition;
};

// Per list owner, the (file, performance) pairs the last import made or kept records for: a
// write-back removes a row only when the record imported from it is gone.
std::vector<OwnerEntry<std::set<FilePerformance>>>& PartListImports() {
  static std::vector<OwnerEntry<std::set<FilePerformance>>> imports;
  return imports;
}

std::set<FilePerformance>* ImportedPairs(const kyrWorkID& owner, bool make) {
  return TableOf(PartListImports(), owner, make);
}

void SetTitleBlockAndOwner(ISpcBase* specification, ISpcObjectInfoSource* source) {
  specification->RemoveAllProperties();
  for (const TitleBlockAttribute& entry : kTitleBlock) {
    KyrStringW value;
    if (Attribute(source, kTitleBlockItem, entry.attribute, value)) {
      SpcProperty property;
      specification->SetProperty(MakeSpcProperty(property, entry.property, value));
    }
  }
  kyrWorkID listOwner;
  source->getOwnerId(&listOwner);
  specification->SetOwnerId(KYRVariant(listOwner));
}

void UpdateRecordFromRow(IRecord* record, const PartListRow& row) {
  record->SetValue(kFieldPartListFile, KYRVariant(row.file));
  PartListRowKeys::Set(record->GetId(), row.reference);
  record->SetValue(SPC_FIELD_NAME, KYRVariant(row.name));
  record->SetValue(SPC_FIELD_MARK, KYRVariant(row.mark));
  if (row.partition.GetType() == KYRVT_INT)
    record->SetValue(SPC_FIELD_PARTITION, row.partition);
  record->SetValue(SPC_FIELD_PERFORMANCE, KYRVariant(static_cast<LONG>(row.performance)));
  if (row.count)
    record->SetValue(SPC_FIELD_COUNT, KYRVariant(*row.count));
  if (row.mass)
    record->SetValue(SPC_FIELD_MASS, KYRVariant(*row.mass));
  record->SetValue(SPC_FIELD_NOTE, KYRVariant(row.note));
}

IKySpcLeader* PartListLeader(const kyrWorkID& id, IKyObject** object) {
  *object = nullptr;
  if (gpKyObjManager->getObject(object, id) != S_OK || !*object)
    return nullptr;
  void* leader = nullptr;
  if ((*object)->QueryInterface(IID_IKySpcLeader, &leader) != S_OK || !leader)
    return nullptr;
  IKySpcLeader* result = static_cast<IKySpcLeader*>(leader);
  if (!result->Is3D()) {
    result->Release();
    return nullptr;
  }
  return result;
}

void LinkPartListLeaders(ISpcBase* specification, ISpcObjectInfoSource* source, int mode,
                         const std::map<FilePerformance, int>& records) {
  if (!gpKyObjManager)
    return;
  ObjectQuery query;
  query.m_nKind = 24;
  query.m_classIds.Add(CLSID_KySpcLeader);
  kyrWorkIDArray ids;
  gpKyObjManager->queryObjects(query, ids);
  if (mode) {
    specification->RemoveAllObjectLinks();
    specification->RemoveAllSourceLinks();
  }
  for (int i = 0; i < ids.GetSize(); ++i) {
    IKyObject* object = nullptr;
    IKySpcLeader* leader = PartListLeader(ids[i], &object);
    if (leader && mode) {
      kyrWorkID attached;
      leader->GetAttachedObjectId(attached);
      KyrStringW path;
      if (!kyrIsNullWorkID(attached) && source->getFilePath(&path, attached) == S_OK) {
        const int slash = path.ReverseFind(u'\\');
        const KyrStringW file = slash < 0 ? path : path.Mid(slash + 1);
        if (!file.IsEmpty()) {
          const auto found = records.lower_bound({U16(file), INT_MIN});
          if (found != records.end() && found->first.first == U16(file)) {
            bool known = false;
            for (int k = 0; k < leader->GetItemCount() && !known; ++k) {
              SpcLeaderItem item;
              known = leader->GetItem(k, item) && item.m_nRecordId == found->second;
            }
            if (found->second >= 0 && !known) {
              SpcLeaderItem item;
              item.m_nRecordId = found->second;
              leader->AddItem(item);
            }
          } else {
            KyrStringW message;
            message.Format(u"Error! Cant find record for leader.\nFileName: %s", static_cast<const WCHAR*>(file));
            LogText(message);
          }
        }
      }
      leader->LinkToSpecification(specification, 1);
    } else if (leader) {
      leader->LinkToSpecification(specification, 0);
      if (leader->GetItemCount() == 0) {
        IKyHostRecord* record = nullptr;
        if (kyGetHostRecord(object, &record) == S_OK && record) {
          record->notifyChange(0);
          record->Release();
        }
      }
    }
    if (leader)
      leader->Release();
    if (object)
      object->Release();
  }
}

// The rows of the part list by file and performance; a row shadowed by a later one of the same
// file and performance is named in shadowed.
void ReadPartListRows(ISpcBase* specification, ISpcObjectInfoSource* source, ISpcObjectInfoPartition* partitions,
                      int count, std::map<FilePerformance, PartListRow>& rows, std::set<int>& shadowed) {
  for (int index = 0; index < count; ++index) {
    PartListRow row;
    row.index = index;
    Attribute(source, index, 0, row.file);
    Attribute(source, index, 5, row.reference);
    Attribute(source, index, 4, row.name);
    Attribute(source, index, 3, row.mark);
    Attribute(source, index, 7, row.note);
    int kind = 0;
    ResolveRecordPartition(partitions, index, specification, &kind, &row.partition);
    if (kind != 1)
      row.mark.Remove(u'#');
    KyrStringW text;
    int number = 0;
    double value = 0;
    if (Attribute(source, index, 8, text) && ParseInt(text, number))
      row.performance = number;
    if (Attribute(source, index, 2, text) && ParseNumber(text, value))
      row.count = value;
    if (Attribute(source, index, 14, text) && !text.IsEmpty() && ParseNumber(text, value) && value >= -kCountTolerance)
      row.count = value;
    if (Attribute(source, index, 6, text) && ParseNumber(text, value))
      row.mass = value;
    const FilePerformance pair{U16(row.file), row.performance};
    if (const auto earlier = rows.find(pair); earlier != rows.end()) {
      KyrStringW message;
      message.Format(
          u"Error! PartList rows have same FileName and performance.\nFileName: %s\nPerformance: %i\nPartList "
          u"row indexes: %i, %i",
          static_cast<const WCHAR*>(row.file), row.performance, earlier->second.index, index);
      LogText(message);
      shadowed.insert(earlier->second.index);
    }
    rows[pair] = row;
  }
}

// The records imported from the part list, by file and performance.
std::map<FilePerformance, int> ImportedRecords(ISpcBase* specification) {
  std::map<FilePerformance, int> records;
  for (KYRPOSITION position = specification->GetFirstRecordPosition(); position;) {
    int id = 0;
    specification->GetNextRecordId(position, id);
    IRecord* record = specification->GetRecord(id);
    KYRVariant file;
    if (!record || !record->GetValue(kFieldPartListFile, file) || file.GetType() != KYRVT_STRING)
      continue;
    const FilePerformance pair{U16(file.ToString()), IntValue(record, SPC_FIELD_PERFORMANCE, -1)};
    if (const auto earlier = records.find(pair); earlier != records.end()) {
      KyrStringW message;
      message.Format(u"Error! Imported specification records have same FileName and performance.\nFileName: "
                     u"%s\nPerformance: %i\nSpec records IDs: %i, %i",
                     pair.first.c_str(), pair.second, earlier->second, id);
      LogText(message);
    }
    records[pair] = id;
  }
  return records;
}

// The part list into the specification: a record for each row, the records of no row deleted.
void ImportPartList(ISpcBase* specification, ISpcObjectInfoSource* source, const kyrWorkID& owner,
                    const std::map<FilePerformance, PartListRow>& rows, std::map<FilePerformance, int>& records) {
  PartListRowKeys::Clear();
  std::set<int> unmatched;
  for (const auto& [pair, id] : records)
    unmatched.insert(id);
  std::set<FilePerformance>& imported = *ImportedPairs(owner, true);
  imported.clear();
  for (const auto& [pair, row] : rows) {
    int id = -1;
    if (const auto found = records.find(pair); found != records.end()) {
      id = found->second;
      unmatched.erase(id);
    } else {
      id = specification->AddRecord(-1);
      if (id < 0) {
        KyrStringW message;
        message.Format(u"Error! Cant create record for import from PartList.\nPartList row index: %i\nFileName: "
                       u"%s\nPerformance: %i",
                       row.index, pair.first.c_str(), pair.second);
        LogText(message);
        continue;
      }
      records[pair] = id;
    }
    if (IRecord* record = specification->GetRecord(id)) {
      UpdateRecordFromRow(record, row);
      imported.insert(pair);
    }
  }
  for (int id : unmatched) {
    specification->DeleteRecord(id);
    for (auto it = records.begin(); it != records.end();)
      it = it->second == id ? records.erase(it) : std::next(it);
  }
  SetTitleBlockAndOwner(specification, source);
}

// The specification back into the part list: names, marks and notes; the rows whose records are gone
// removed.
void UpdatePartList(ISpcBase* specification, ISpcObjectInfoSource* source, const kyrWorkID& owner, int count,
                    const std::map<FilePerformance, PartListRow>& rows, const std::set<int>& shadowed,
                    const std::map<FilePerformance, int>& records) {
  std::set<int> toMatch;
  for (int index = 0; index < count; ++index)
    toMatch.insert(index);
  source->beginUpdate();
  std::set<std::u16string> files;
  for (const auto& [pair, id] : records)
    files.insert(pair.first);
  IKyProgress* progress = gpKyContext ? gpKyContext->getProgress(0, 0) : nullptr;
  if (progress)
    progress->setRange(0, static_cast<int>(files.size()));
  std::u16string lastFile;
  bool first = true;
  for (const auto& [pair, id] : records) {
    if (progress && (first || pair.first != lastFile))
      progress->step();
    first = false;
    lastFile = pair.first;
    const auto row = rows.find(pair);
    const auto anyOfFile = rows.lower_bound({pair.first, INT_MIN});
    KyrStringW message;
    if (anyOfFile == rows.end() || anyOfFile->first.first != pair.first) {
      message.Format(u"Error while update PartList from Specification. Specification contains record with filename "
                     u"which doesnt exist in PartList.\nFileName: %s",
                     pair.first.c_str());
      LogText(message);
    } else if (row == rows.end()) {
      message.Format(u"Error while update PartList from Specification. Specification contains record with "
                     u"performance which doesnt exist in PartList.\nFileName: %s\nPerformance: %i",
                     pair.first.c_str(), pair.second);
      LogText(message);
    } else {
      IRecord* record = specification->GetRecord(id);
      toMatch.erase(row->second.index);
      source->setValue(row->second.index, 4, TextValue(record, SPC_FIELD_NAME), 0);
      source->setValue(row->second.index, 3, TextValue(record, SPC_FIELD_MARK), 0);
      source->setValue(row->second.index, 7, TextValue(record, SPC_FIELD_NOTE), 0);
    }
  }
  // Only a row whose imported record is gone leaves the part list; a row shadowed by a later one
  // of the same file and performance, or one no record was made for, stays. From the end, so
  // that the indexes still to remove stay where they are.
  const std::set<FilePerformance>* imported = ImportedPairs(owner, false);
  for (auto it = toMatch.rbegin(); it != toMatch.rend(); ++it) {
    const int index = *it;
    bool gone = false;
    if (!shadowed.count(index))
      for (const auto& [pair, row] : rows)
        if (row.index == index)
          gone = imported && imported->count(pair) && !records.count(pair);
    if (gone) {
      source->removeRow(index);
    } else {
      KyrStringW message;
      message.Format(u"PartList row %i has no specification record of its own and is kept.", index);
      LogText(message);
    }
  }
  if (progress) {
    progress->close();
    progress->Release();
  }
  source->endUpdate();
}

bool PartList(ISpcBase* specification, int mode) {
  kyrWorkID asked;
  ISpcObjectInfoSource* source = ObjectList(specification, asked);
  if (!source)
    return false;
  ISpcObjectInfoPartition* partitions = nullptr;
  {
    void* pointer = nullptr;
    if (source->QueryInterface(IID_ISpcObjectInfoPartition, &pointer) == S_OK)
      partitions = static_cast<ISpcObjectInfoPartition*>(pointer);
  }
  kyrWorkID owner;
  source->getOwnerId(&owner);

  int count = 0;
  source->getCount(&count);
  std::map<FilePerformance, PartListRow> rows;
  std::set<int> shadowed;
  ReadPartListRows(specification, source, partitions, count, rows, shadowed);

  std::map<FilePerformance, int> records = ImportedRecords(specification);

  if (source->getPerformanceCount() < 0) {
    if (partitions)
      partitions->Release();
    source->Release();
    return false;
  }

  if (mode)
    ImportPartList(specification, source, owner, rows, records);
  else
    UpdatePartList(specification, source, owner, count, rows, shadowed, records);
  LinkPartListLeaders(specification, source, mode, records);
  if (partitions)
    partitions->Release();
  source->Release();
  return true;
}

} // namespace

bool PartitionNameMatches(const KyrStringW& name, const KyrStringW& text) {
  if (name.Compare(text) == 0)
    return true;
  const std::u16string lowerText = U16(Lower(text));
  const std::u16string lowerName = U16(Lower(name));
  bool any = false;
  for (size_t start = 0; start <= lowerName.size();) {
    const size_t space = lowerName.find(u' ', start);
    std::u16string word = lowerName.substr(start, space == std::u16string::npos ? space : space - start);
    start = space == std::u16string::npos ? lowerName.size() + 1 : space + 1;
    // Runs of spaces give empty pieces, which are no words.
    if (word.empty())
      continue;
    while (!word.empty() && std::u16string_view(u"аеёийыоэуюяь").find(word.back()) != std::u16string_view::npos)
      word.pop_back();
    if (lowerText.find(word) == std::u16string::npos)
      return false;
    any = true;
  }
  return any;
}

void ResolveRecordPartition(ISpcObjectInfoPartition* source, int item, ISpcBase* specification, int* kind,
                            KYRVariant* partition) {
  if (!kind || !partition)
    return;
  KyrStringW text;
  int itemKind = *kind;
  if (source)
    source->getPartition(item, &itemKind, &text);
  *kind = itemKind;
  if (text.IsEmpty()) {
    static constexpr int kByKind[] = {5, 4, 3, 2};
    if (itemKind >= 0 && itemKind <= 3)
      *partition = KYRVariant(static_cast<LONG>(kByKind[itemKind]));
    return;
  }
  const int partitions = specification ? specification->GetPartitionCount() : 0;
  for (int index = 0; index < partitions; ++index) {
    const int id = specification->GetPartitionId(index);
    if (!specification->GetPartitionFlags(id))
      continue;
    const WCHAR* name = specification->GetPartitionName(id);
    if (!PartitionNameMatches(KyrStringW(name ? name : u""), text))
      continue;
    *partition = KYRVariant(static_cast<LONG>(id));
    if (id == 2)
      *kind = 3;
    else if (id == 3)
      *kind = 2;
    else if (id == 4)
      *kind = 1;
    return;
  }
}

bool UpdateFrom3DPlatform(ISpcBase* specification, int mode) {
  if (!specification)
    return false;
  kyrWorkID asked;
  ISpcObjectInfoSource* source = ObjectList(specification, asked);
  if (!source)
    return false;
  // The list names its own owner: the import keeps what it read under that name, and the
  // write-back of the same list finds it there, whatever owner value the specification held.
  kyrWorkID owner;
  source->getOwnerId(&owner);
  bool result = false;
  if (source->getPerformanceCount() >= 0)
    result = mode ? ImportJudged(specification, source, owner) : WriteBack(specification, source, owner);
  source->Release();
  return result;
}

void ForgetPlatformDocument(const kyrWorkID& document) {
  if (kyrIsNullWorkID(document))
    return;
  DropDocument(PlatformItemRecords(), document);
  DropDocument(PartListImports(), document);
}

void ResetPlatformItemRecords() {
  PlatformItemRecords().clear();
  PartListImports().clear();
  PartListRowKeys::Clear();
}

bool UpdateFromPartList(ISpcBase* specification, int mode) { return specification && PartList(specification, mode); }

KyrStringW GetPartListRowRef(int recordId) { return PartListRowKeys::Lookup(recordId); }
