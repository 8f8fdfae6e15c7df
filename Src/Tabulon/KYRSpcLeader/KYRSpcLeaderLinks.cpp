// The position leader's links to the specification: the binding to the drawing object it points
// at, the object link it writes and reads back, the copies of its records that a pasted leader
// recreates, and its answers to changes of the attached object.

#include "KYRSpcLeader/KYRSpcLeader.h"

#include "Frame/KySpecification.h"
#include "Frame/SpcPositionOrder.h"
#include "Frame/SpcTitleBlock.h"
#include "TabulonModule.h"
#include "Specification/SpcEntity.h"
#include "Specification/SpcFields.h"
#include "Specification/SpcJournal.h"
#include "Specification/SpcSoundness.h"
#include "Specification/Specification.h"

#include <KyEntityCompanion.h>
#include <KyManagers.h>
#include <KyPartObject.h>
#include <KyrGeometry.h>
#include <KyrDebug.h>
#include <KyrPtr.h>
#include <KyrSpcExports.h>
#include <SpcEntityObject.h>
#include <SpcTypes.h>
#include <kyrspecification.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <memory>
#include <type_traits>

namespace {

constexpr const char* kSource = "Src/Tabulon/KYRSpcLeader";

// A position and the object-link entry that carries it: field by field in their order.
ObjectLinkItem ToLinkItem(const SpcLeaderItem& item) {
  ObjectLinkItem entry;
  entry.nShownPosition = item.m_nStored;
  entry.nRecordId = item.m_nRecordId;
  entry.sourceKey = item.m_linkedObject;
  entry.strPositionText = item.m_strText;
  entry.strText2 = item.m_strObjectName;
  entry.bShown = item.m_nVisible;
  entry.nValue = item.m_nPending;
  entry.nCount = item.m_nQuantity;
  return entry;
}

SpcLeaderItem FromLinkItem(const ObjectLinkItem& entry) {
  SpcLeaderItem item;
  item.m_nStored = entry.nShownPosition;
  item.m_nRecordId = entry.nRecordId;
  item.m_linkedObject = entry.sourceKey;
  item.m_strText = entry.strPositionText;
  item.m_strObjectName = entry.strText2;
  item.m_nVisible = entry.bShown;
  item.m_nPending = entry.nValue;
  item.m_nQuantity = entry.nCount;
  return item;
}

bool IsWorkId(const KYRVariant& value) {
  return value.GetType() == KYRVT_WORKID && !kyrIsNullWorkID(value.GetWorkId());
}

KyrStringW TextField(const std::vector<std::pair<int, KYRVariant>>& fields, int id) {
  for (const auto& [field, value] : fields)
    if (field == id && value.GetType() == KYRVT_STRING)
      return value.ToString();
  return KyrStringW();
}

int IntField(const std::vector<std::pair<int, KYRVariant>>& fields, int id, int fallback) {
  for (const auto& [field, value] : fields)
    if (field == id && value.GetType() == KYRVT_INT)
      return value.GetInt();
  return fallback;
}

// The host tells an object's dependents of its changes and erasure: the leader becomes one of the
// attached object, or stops being one.
void SetDependency(const kyrWorkID& objectId, const kyrWorkID& dependent, bool add) {
  if (kyrIsNullWorkID(dependent) || !gpKyObjManager)
    return;
  MObjPtr<IKyObject> object;
  if (gpKyObjManager->getObject(object, objectId) != S_OK || !object)
    return;
  IKyHostRecord* record = nullptr;
  if (kyGetHostRecord(object, &record) != S_OK || !record)
    return;
  if (add)
    record->addLink(dependent, 1);
  else
    record->removeLink(dependent, 1);
  record->Release();
}

// The level of a composite's parts that its positions stand for, from the top object's
// "_SpecPosLvl"; -1 when it gives none.
int SpecPositionLevel(const kyrWorkID& topId) {
  MObjPtr<IKyObject> top;
  if (gpKyObjManager->getObject(top, topId) != S_OK || !top)
    return -1;
  void* pointer = nullptr;
  if (top->QueryInterface(IID_IKyPropertyAccess, &pointer) != S_OK || !pointer)
    return -1;
  IKyPropertyAccess* access = static_cast<IKyPropertyAccess*>(pointer);
  KYRVariant value;
  const HRESULT hr = access->getProperty(u"_SpecPosLvl", &value, 0x4000);
  access->Release();
  if (hr != S_OK)
    return -1;
  if (value.GetType() == KYRVT_INT)
    return value.GetInt();
  // A 64-bit level beyond int is beyond any path as well.
  if (value.GetType() == KYRVT_INT64)
    return value.GetInt64() < 0 || value.GetInt64() > INT_MAX ? -1 : static_cast<int>(value.GetInt64());
  return -1;
}

// The object a pick binds the leader to. An object of the document is itself, except the 3D
// platform's composites: the host names the part picked inside one by the id path of the picked
// geometry (outermost first), and the composite's "_SpecPosLvl" chooses the level of that path
// whose object gets the positions. Null for any other pick.
kyrWorkID PickedTarget(const kyrWorkID& id, const KyGeometryParam& geometry) {
  if (!gpKyObjManager || kyrIsNullWorkID(id))
    return kyrWorkID();
  MObjPtr<IKyObject> object;
  if (gpKyObjManager->getObject(object, id) == S_OK && object && !object->isKindOf(KYKIND_3dObject))
    return id;
  const kyrWorkIDArray& path = geometry.m_path.getPath();
  if (path.GetSize() == 0)
    return kyrWorkID();
  kyrWorkID target = path[0];
  const int level = SpecPositionLevel(target);
  if (level >= 0 && level < path.GetSize())
    target = path[level];
  kyrWorkID source;
  if (CMaterialAnd3dPartProps::getPropSource(target, source)) {
    CMaterialAnd3dPartProps::adjustPropSourceForArrays(source);
    target = source;
  }
  return target;
}

} // namespace

bool CKySpcLeader::AttachToObject(const kyrWorkID& id, const KyGeometryParam& geometry) {
  const kyrWorkID target = PickedTarget(id, geometry);
  if (kyrIsNullWorkID(target))
    return false;
  writeEnabled(0);
  m_attachment.purge();
  const kyrWorkID old = m_idAttached;
  const kyrWorkID self = getWorkId();
  if (target != old && !kyrIsNullWorkID(old))
    SetDependency(old, self, false);
  m_idAttached = target;
  m_attachment = geometry;
  if (target != old)
    SetDependency(target, self, true);
  return true;
}

int CKySpcLeader::RefreshItemsFromObject() {
  if (kyrIsNullWorkID(m_idAttached) || !gpKyObjManager)
    return 1;
  // The host keeps no member lists: the attached object stands for itself.
  MObjPtr<IKyObject> object;
  if (gpKyObjManager->getObject(object, m_idAttached) != S_OK || !object)
    return 1;
  // The listing flag words of a standard part, read as FillRecordFromObject reads them: the first
  // word's 0x8000000 without the second's bit 2 leaves a part out; the second word's 0x10 makes it
  // stand for the attachment only. Other objects have none.
  DWORD first = 0;
  DWORD second = 0;
  KyrStringW name;
  void* partPointer = nullptr;
  if (object->QueryInterface(IID_IKyPartObject, &partPointer) == S_OK && partPointer) {
    IKyParametricPart* part = static_cast<IKyParametricPart*>(partPointer);
    part->getFlagWords(&first, &second);
    part->getPartName(name);
    part->Release();
  }
  const bool hidden = (first & 0x8000000) != 0 || (second & 0x10) != 0;
  if (!hidden) {
    for (SpcLeaderItem& item : m_items)
      if (item.m_nPending > 0 && item.m_strObjectName == name && item.m_linkedObject.GetType() == KYRVT_EMPTY) {
        writeEnabled(0);
        item.m_linkedObject.SetWorkId(m_idAttached);
        item.m_nPending = 0;
        break;
      }
  }
  const bool collected = (second & 0x10) == 0 && !((first & 0x8000000) != 0 && (second & 2) == 0);
  const bool linked = std::any_of(m_items.begin(), m_items.end(), [&](const SpcLeaderItem& item) {
    return item.m_linkedObject.GetType() == KYRVT_WORKID && item.m_linkedObject.GetWorkId() == m_idAttached;
  });
  if (collected && !linked) {
    SpcLeaderItem item;
    item.m_linkedObject.SetWorkId(m_idAttached);
    AddItem(item);
  }
  return 1;
}

bool CKySpcLeader::GetZoneAt(KyrStringW& zone, const KyGePoint3d& point) {
  zone = KyrStringW();
  if (!gpKyFormatManager)
    return false;
  IKyDocument* document = GetDocument();
  IKyFormat* format = nullptr;
  int number = 0;
  const HRESULT hr = gpKyFormatManager->getFormatAt(point.x, point.y, &zone, document, 0, &format, &number);
  if (document)
    document->Release();
  if (!format)
    return false;
  format->Release();
  return hr == S_OK;
}

bool CKySpcLeader::GetFormatZone(KyrStringW& formatName, KyrStringW& zone, int& formatNumber) {
  formatName = KyrStringW();
  zone = KyrStringW();
  formatNumber = 0;
  if (!gpKyFormatManager)
    return false;
  IKyDocument* document = GetDocument();
  IKyFormat* format = nullptr;
  const HRESULT hr =
      gpKyFormatManager->getFormatAt(m_ptOrigin.x, m_ptOrigin.y, &zone, document, 0, &format, &formatNumber);
  if (document)
    document->Release();
  if (!format)
    return false;
  format->getName(&formatName);
  format->Release();
  return hr == S_OK;
}

void CKySpcLeader::FillPositionZones(ObjectLink& link, const KyrStringW& defaultZone) {
  link.zoneTexts.RemoveAll();
  if (m_items.empty())
    return;
  KYRVariant perPosition;
  const bool zonePerPosition = GetParam(LEADER_PARAM_ZONE_PER_POSITION, perPosition) &&
                               perPosition.GetType() != KYRVT_EMPTY && perPosition.GetInt();
  std::map<int, KyGePoint3d> centres;
  if (zonePerPosition)
    LayoutPositions(centres);
  for (int i = 0; i < static_cast<int>(m_items.size()); ++i) {
    KyrStringW zone = defaultZone;
    if (zonePerPosition) {
      zone = KyrStringW();
      const auto centre = centres.find(i);
      if (centre != centres.end())
        GetZoneAt(zone, centre->second);
    }
    link.zoneTexts.SetAt(i, zone);
  }
}

int CKySpcLeader::LinkToSpecification(ISpcBase* specification, int mode) {
  if (!specification)
    return 0;
  KYRVariant key;
  key.SetWorkId(getWorkId());
  if (mode == 1) {
    RefreshItemsFromObject();
    ObjectLink link;
    link.key = key;
    KyrStringW zone;
    GetFormatZone(link.strText, zone, link.nSheet);
    FillPositionZones(link, zone);
    for (SpcLeaderItem& item : m_items) {
      if (IsWorkId(item.m_linkedObject)) {
        SourceLink source;
        if (!specification->GetSourceLink(item.m_linkedObject, source)) {
          source = SourceLink();
          source.key = item.m_linkedObject;
        }
        if (item.m_nRecordId != -1)
          source.nRecordId = item.m_nRecordId;
        if (FillRecordFromObject(source, item.m_linkedObject.GetWorkId()))
          specification->SetSourceLink(source);
        else
          item.m_linkedObject = KYRVariant();
      }
      link.items.Add(ToLinkItem(item));
    }
    specification->SetObjectLink(link);
    return 1;
  }
  ObjectLink link;
  if (!specification->GetObjectLink(key, link))
    return 1;
  RemoveAllItems();
  for (int i = 0; i < link.items.GetSize(); ++i) {
    SpcLeaderItem item = FromLinkItem(link.items[i]);
    item.m_nRecordId = specification->GetObjectLinkRecordId(link, i);
    AddItem(item);
    if (!TakeRecordData(specification, item.m_nRecordId))
      ReportError(KYR_NO_ERROR_CODE, u"Error: cant add record content to leader.", kSource, __LINE__);
  }
  if (!m_items.empty() && m_bSortItems)
    SortItems(specification);
  return 1;
}

bool CKySpcLeader::TakeRecordData(ISpcBase* specification, int recordId) {
  if (!specification)
    return false;
  IRecord* record = specification->GetRecord(recordId);
  if (!record)
    return false;
  m_recordData.erase(recordId);
  std::vector<std::pair<int, KYRVariant>> fields;
  int fieldId = -1;
  KYRVariant value;
  while (record->NextField(fieldId, value) && fieldId != -1)
    fields.emplace_back(fieldId, value);
  m_recordData[recordId] = std::move(fields);
  return true;
}

bool CKySpcLeader::ApplyRecordData(ISpcBase* specification, int /*flag*/) {
  if (!specification)
    return false;
  writeEnabled(0);
  specification->GetOwnerWorkId(&m_idOwner);
  bool changed = false;
  std::vector<size_t> renumbered;
  // Items whose record could not be made: they are dropped, so that no link names a record that is
  // not there (or another record that holds the old id).
  std::vector<size_t> dropped;
  std::vector<int> children;
  auto paste = [&] {
    for (auto& [oldId, fields] : m_recordData) {
      for (auto& [field, value] : fields)
        if (field == SPC_FIELD_POSITION)
          value = KYRVariant(static_cast<LONG>(0));
      bool isNew = true;
      int id = specification->AddRecord(oldId);
      if (id == -1) {
        const KyrStringW name = TextField(fields, SPC_FIELD_NAME);
        const KyrStringW mark = TextField(fields, SPC_FIELD_MARK);
        const int performance = IntField(fields, SPC_FIELD_PERFORMANCE, -1);
        const int partition = IntField(fields, SPC_FIELD_PARTITION, -2);
        id = specification->FindRecordAnyPartition(name, mark, performance);
        if (id == -1)
          id = specification->FindRecord(name, mark, performance, 0, partition);
        if (id != -1)
          isNew = false;
        else
          id = specification->AddRecord(-1);
      }
      // The first item of the old id not yet given its record.
      size_t at = m_items.size();
      for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].m_nRecordId == oldId && std::find(renumbered.begin(), renumbered.end(), i) == renumbered.end() &&
            std::find(dropped.begin(), dropped.end(), i) == dropped.end()) {
          at = i;
          break;
        }
      if (id == -1) {
        ReportError(KYR_NO_ERROR_CODE, u"Error: cant create record.", kSource, __LINE__);
        if (at < m_items.size())
          dropped.push_back(at);
        continue;
      }
      if (id != oldId) {
        if (at < m_items.size()) {
          m_items[at].m_nRecordId = id;
          renumbered.push_back(at);
        } else if (!m_items.empty()) {
          ReportError(KYR_NO_ERROR_CODE, u"Error: cant find item with old record id.", kSource, __LINE__);
        }
      }
      if (isNew) {
        // The stored values as they are: a partition is kept as its id, not read as an index.
        IRecord* record = specification->GetRecord(id);
        for (const auto& [field, value] : fields)
          if (!record || !record->SetValue(field, value))
            ReportError(KYR_NO_ERROR_CODE, u"Error: cant set record data.", kSource, __LINE__);
      }
      children.push_back(id);
      if (!isNew)
        changed = true;
    }
    // An item whose record the paste neither made nor found, and the specification does not hold
    // (its copy was not kept), would be linked to nothing; one of a drawing object awaits the
    // record its source makes.
    for (size_t i = 0; i < m_items.size(); ++i)
      if (std::find(dropped.begin(), dropped.end(), i) == dropped.end() && !IsWorkId(m_items[i].m_linkedObject) &&
          !specification->GetRecord(m_items[i].m_nRecordId)) {
        ReportError(KYR_NO_ERROR_CODE, u"Error: cant find record for pasted leader item.", kSource, __LINE__);
        dropped.push_back(i);
      }
    std::sort(dropped.begin(), dropped.end());
    for (auto at = dropped.rbegin(); at != dropped.rend(); ++at)
      m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(*at));
    LinkToSpecification(specification, 1);
    if (changed)
      LinkToSpecification(specification, 0);
  };
  // The paste is judged by the specification's check: records of a partition the style lacks, or
  // any other rule broken more often than before, put back whole and named. The leader then stands
  // for no record, so that no later link brings the refused records' ids in.
  if (auto* whole = dynamic_cast<CSpecification*>(specification)) {
    if (const std::unique_ptr<SpcFault> fault = SpcWriteJudged(*whole, paste)) {
      m_items.clear();
      m_recordData.clear();
      if (gpKyContext)
        gpKyContext->showMessageBox(
            KyrStringW((u"The pasted leader's records are not taken into the specification: " + fault->text).c_str()),
            MB_ICONEXCLAMATION);
      return false;
    }
  } else {
    paste();
  }
  if (IKySpecificationObject* owner = GetOwnerObject()) {
    for (const int id : children)
      owner->CreateChildForRecord(id);
    owner->Release();
  }
  m_idSource = getWorkId();
  return true;
}

IKySpecificationObject* CKySpcLeader::GetOwnerObject() {
  if (kyrIsNullWorkID(m_idOwner))
    return nullptr;
  return GetOwnerEntity(m_idOwner);
}

CSpecification* CKySpcLeader::GetRecordSpecification() {
  if (IKySpecificationObject* owner = GetOwnerObject()) {
    CSpecification* specification = owner->GetSpecification();
    owner->Release();
    return specification;
  }
  IKyDocument* document = GetDocument();
  if (!document)
    return nullptr;
  CSpecification* specification = GetDocSpecification(document, m_b3D != 0);
  document->Release();
  return specification;
}

void CKySpcLeader::RefreshOwnerSpecification() {
  const kyrWorkID self = getWorkId();
  if (kyrIsNullWorkID(self) || UsesNativeSpecification(false))
    return;
  IKySpecificationObject* owner = GetOwnerObject();
  if (!owner)
    return;
  if (CSpecification* specification = owner->GetSpecification()) {
    LinkToSpecification(specification, 1);
    specification->UpdateObjectLink(self, m_idAttached);
    specification->release();
  }
  owner->Release();
}

HRESULT CKySpcLeader::OnRelatedObjectEvent(IKyObject* object, int kind) {
  if (kind == 1 && object && !kyrIsNullWorkID(m_attachment.m_idObject) &&
      object->getWorkId() == m_attachment.m_idObject) {
    // The stand-in host's objects keep no geometry to recompute the origin from.
    writeEnabled(0);
  }
  if (UsesNativeSpecification(true))
    return S_OK;
  if (!object)
    return E_INVALIDARG;
  IKySpecificationObject* owner = GetOwnerObject();
  if (!owner)
    return S_OK;
  CSpecification* specification = owner->GetSpecification();
  if (!specification) {
    owner->Release();
    return S_OK;
  }
  owner->writeEnabled(0);
  const kyrWorkID self = getWorkId();
  KYRVariant selfKey;
  selfKey.SetWorkId(self);
  const kyrWorkID objectId = object->getWorkId();
  if (kind == 1) {
    for (const SpcLeaderItem& item : m_items)
      if (IsWorkId(item.m_linkedObject))
        specification->RemoveSourceLink(item.m_linkedObject);
    specification->RemoveObjectLink(selfKey);
    LinkToSpecification(specification, 1);
    specification->UpdateObjectLink(self, objectId);
    LinkToSpecification(specification, 0);
  } else if (kind == 2) {
    KYRVariant objectKey;
    objectKey.SetWorkId(objectId);
    specification->RemoveSourceLink(objectKey);
    specification->RemoveObjectLink(selfKey);
    for (const SpcLeaderItem& item : m_items) {
      if (item.m_nRecordId == -1)
        continue;
      if (!specification->IsRecordLinked(item.m_nRecordId)) {
        specification->DeleteRecord(item.m_nRecordId);
      } else if (!specification->IsRecordSourceLinked(item.m_nRecordId)) {
        IRecord* record = specification->GetRecord(item.m_nRecordId);
        KYRVariant flags;
        if (record && record->GetValue(SPC_FIELD_FLAGS, flags) && flags.GetType() == KYRVT_INT)
          record->SetValue(SPC_FIELD_FLAGS, KYRVariant(static_cast<LONG>(flags.GetInt() & ~2)));
      }
    }
    if (gpKyObjManager)
      gpKyObjManager->eraseObjectById(self);
  }
  specification->release();
  owner->Release();
  return S_OK;
}

void CKySpcLeader::SortItems(ISpcBase* comparatorSource) {
  if (!comparatorSource)
    return;
  CSpecification* specification = dynamic_cast<CSpecification*>(comparatorSource);
  writeEnabled(0);
  std::stable_sort(m_items.begin(), m_items.end(), [&](const SpcLeaderItem& a, const SpcLeaderItem& b) {
    return a.m_nRecordId != b.m_nRecordId && PositionComesBefore(specification, a.m_nRecordId, b.m_nRecordId);
  });
}

namespace {

// A whole decimal number within int from [begin, end); false for anything else.
bool WholeNumber(const WCHAR* begin, const WCHAR* end, int& number) {
  if (begin == end)
    return false;
  long long value = 0;
  for (const WCHAR* p = begin; p != end; ++p) {
    if (*p < u'0' || *p > u'9')
      return false;
    value = value * 10 + (*p - u'0');
    if (value > INT_MAX)
      return false;
  }
  number = static_cast<int>(value);
  return true;
}

// "N" or "N(M)": false for any other form.
bool ParsePositionText(const WCHAR* text, int length, int& number, int& count, bool& hasCount) {
  const WCHAR* end = text + length;
  const WCHAR* open = std::find(text, end, u'(');
  hasCount = open != end;
  if (!hasCount)
    return WholeNumber(text, end, number);
  const WCHAR* close = std::find(open, end, u')');
  // The count closes the text; "(" must follow the number.
  if (open == text || close == end || close + 1 != end)
    return false;
  return WholeNumber(text, open, number) && WholeNumber(open + 1, close, count);
}

bool IsTrue(const KYRVariant& value) {
  return (value.GetType() == KYRVT_BOOL || value.GetType() == KYRVT_INT) && value.GetInt() != 0;
}

} // namespace

HRESULT CKySpcLeader::SetPositionProperty(const WCHAR* name, const KYRVariant& value) {
  if (value.GetType() != KYRVT_STRING)
    return E_NOTIMPL;
  int recordId = 0;
  const WCHAR* digits = name + 15;
  const bool named = WholeNumber(digits, digits + std::char_traits<WCHAR>::length(digits), recordId);
  const KyrStringW text = value.ToString();
  const WCHAR* chars = text;
  const int length = text.GetLength();
  SpcLeaderPendingItems& pending = LeaderPendingItems();
  if (std::char_traits<WCHAR>::find(chars, static_cast<size_t>(length), u'\x0E')) {
    // The in-place editor's live preview: shown by this leader only, no record changes.
    pending.leader = this;
    pending.items = m_items;
    for (SpcLeaderItem& item : pending.items)
      if (named && item.m_nRecordId == recordId)
        item.m_strText = text;
    return 1;
  }
  pending.leader = nullptr;
  pending.items.clear();

  int number = 0;
  int count = 0;
  bool hasCount = false;
  if (!named || !ParsePositionText(chars, length, number, count, hasCount))
    return 1;
  const auto position = std::find_if(m_items.begin(), m_items.end(),
                                     [&](const SpcLeaderItem& item) { return item.m_nRecordId == recordId; });
  if (position == m_items.end())
    return 1;
  IKySpecificationObject* owner = GetOwnerObject();
  CSpecification* specification = GetRecordSpecification();
  if (!specification) {
    if (owner)
      owner->Release();
    return 1;
  }
  struct Holder {
    CSpecification* specification;
    IKySpecificationObject* owner;
    ~Holder() {
      specification->release();
      if (owner)
        owner->Release();
    }
  } holder{specification, owner};
  if (!specification->GetRecord(recordId))
    return 1;

  // Group type B: the records of the position's item take the number together, so that the item
  // stays one row and numbering gives it one number; each record's Count follows the typed
  // quantity as the record's own would.
  const bool groupB = specification->GetDocumentType() == SPC_DOC_GROUP_B;
  const std::vector<int> item = groupB ? SpcItemOf(*specification, recordId) : std::vector<int>{recordId};
  // A number another record shows already changes nothing.
  if (number > 0) {
    KYRPOSITION at = specification->GetFirstRecordPosition();
    while (at) {
      int id = -1;
      specification->GetNextRecordId(at, id);
      KYRVariant shown;
      if (std::find(item.begin(), item.end(), id) == item.end() &&
          specification->GetRecordValue(id, SPC_FIELD_POSITION, shown) && shown.GetType() == KYRVT_INT &&
          shown.GetInt() == number)
        return 1;
    }
  }
  bool ownQuantity = false;
  if (gpKyDefParamManager)
    gpKyDefParamManager->getParamBool(LEADER_PARAM_OWN_QUANTITY, &ownQuantity, LEADER_DEFAULT_PARAM_FLAGS, 0);
  // What the write changes, to be put back when it breaks a rule of the specification.
  struct Saved {
    int id;
    int field;
    bool had;
    KYRVariant value;
  };
  std::vector<Saved> saved;
  auto write = [&](int id, int field, const KYRVariant& value) {
    KYRVariant before;
    const bool had = specification->GetRecordValue(id, field, before);
    saved.push_back({id, field, had, before});
    KYRVariant copy = value;
    specification->SetRecordValue(id, field, copy);
  };
  auto apply = [&] {
    saved.clear();
    for (const int id : item) {
      write(id, SPC_FIELD_POSITION, KYRVariant(static_cast<LONG>(number)));
      if (!ownQuantity) {
        KYRVariant current;
        const bool positive = specification->GetRecordValue(id, SPC_FIELD_COUNT, current) &&
                              current.GetType() == KYRVT_INT && current.GetInt() > 0;
        if (hasCount || positive)
          write(id, SPC_FIELD_COUNT, KYRVariant(static_cast<LONG>(hasCount ? count : 0)));
      }
      if (hasCount) {
        KYRVariant shown;
        if (!specification->GetRecordValue(id, SPC_FIELD_SHOW_COUNT, shown) || !IsTrue(shown))
          write(id, SPC_FIELD_SHOW_COUNT, KYRVariant(true));
      }
    }
  };
  apply();
  // The whole check: a number that breaks a rule more often than the specification did before is
  // put back and named (faults it was stored with are not this write's).
  const std::vector<SpcFault> now = CheckSpecification(*specification, SpcCheckScope{}, groupB);
  if (!now.empty()) {
    for (auto undo = saved.rbegin(); undo != saved.rend(); ++undo) {
      KYRVariant value = undo->had ? undo->value : KYRVariant();
      specification->SetRecordValue(undo->id, undo->field, value);
    }
    const std::vector<SpcFault> before = CheckSpecification(*specification, SpcCheckScope{}, groupB);
    if (const SpcFault* fresh = SpcFreshFault(now, before)) {
      if (gpKyContext)
        gpKyContext->showMessageBox(KyrStringW((u"The change is not stored. " + fresh->text).c_str()),
                                    MB_ICONEXCLAMATION);
      return 1;
    }
    apply();
  }
  if (ownQuantity) {
    writeEnabled(0);
    SpcLeaderItem& shown = *position;
    if (hasCount)
      shown.m_nQuantity = count;
    else if (shown.m_nQuantity > 0)
      shown.m_nQuantity = 0;
    LinkToSpecification(specification, 1);
  }
  LinkToSpecification(specification, 0);
  // The document's specification is read afresh on every call: it keeps the change only when
  // written back.
  if (!owner)
    specification->Store(1);
  return 0;
}

HRESULT CKySpcLeader::onEdit(const KyGePoint3d& /*pickPoint*/, long /*flags*/) {
  OpenPositionEditor(0, false);
  return S_OK;
}

HRESULT CKySpcLeader::OpenPositionEditor(int editFlag, bool activeDocument) {
  KYRVariant selection;
  selection.SetWorkId(getWorkId());
  if (IKySpecificationObject* owner = GetOwnerObject()) {
    const HRESULT hr = owner->Edit(selection, editFlag);
    owner->Release();
    return hr;
  }
  IKyDocument* document = nullptr;
  if (activeDocument) {
    if (!gpKyDocManager || gpKyDocManager->getActiveDocument(&document) != S_OK || !document)
      return E_FAIL;
  } else {
    document = GetDocument();
    if (!document)
      return S_OK;
  }
  CKySpecification* specification = GetDocSpecification(document, m_b3D != 0);
  document->Release();
  if (!specification)
    return S_OK;
  // Edit has stored it already on OK; the leader stores once more, as "Position" does.
  const HRESULT hr = specification->Edit(selection, editFlag);
  if (hr == 0)
    specification->Store(1);
  specification->release();
  return hr;
}

std::vector<std::pair<kyrWorkID, std::vector<kyrWorkID>>>& PastedLeaders() {
  static std::vector<std::pair<kyrWorkID, std::vector<kyrWorkID>>> pasted;
  return pasted;
}

HRESULT CKySpcLeader::OnCopied(int code) {
  if (code != 1)
    return S_OK;
  const kyrWorkID document = GetDocumentId();
  const kyrWorkID self = getWorkId();
  if (kyrIsNullWorkID(document) || kyrIsNullWorkID(self))
    return S_OK;
  auto& pasted = PastedLeaders();
  auto entry = std::find_if(pasted.begin(), pasted.end(), [&](const auto& e) { return e.first == document; });
  if (entry == pasted.end()) {
    pasted.emplace_back(document, std::vector<kyrWorkID>());
    entry = pasted.end() - 1;
  }
  if (std::find(entry->second.begin(), entry->second.end(), self) == entry->second.end())
    entry->second.push_back(self);
  return S_OK;
}

namespace {

// The position leader with that id in the active document, with a reference; null for another
// object or none.
IKySpcLeader* LeaderById(const kyrWorkID& id, IKyObject** objectOut) {
  if (!gpKyObjManager || kyrIsNullWorkID(id))
    return nullptr;
  IKyObject* object = nullptr;
  if (gpKyObjManager->getObject(&object, id) != S_OK || !object) {
    if (object)
      object->Release();
    return nullptr;
  }
  void* leader = nullptr;
  if (object->QueryInterface(IID_IKySpcLeader, &leader) != S_OK)
    leader = nullptr;
  if (objectOut)
    *objectOut = object;
  else
    object->Release();
  return static_cast<IKySpcLeader*>(leader);
}

void NotifyHostRecord(IKyObject* object) {
  IKyHostRecord* record = nullptr;
  if (object && kyGetHostRecord(object, &record) == S_OK && record) {
    record->notifyChange(0);
    record->Release();
  }
}

} // namespace

void RefreshSpecificationLeaders(ISpcBase* specification) {
  bool documentHasNative = false;
  if (!specification || (IsNativeSpecificationMode(&documentHasNative, true) && !documentHasNative))
    return;
  std::vector<kyrWorkID> ids;
  LONG_PTR at = specification->GetFirstObjectLinkPosition();
  while (at) {
    ObjectLink link;
    specification->GetNextObjectLink(at, link);
    if (link.key.GetType() == KYRVT_WORKID)
      ids.push_back(link.key.GetWorkId());
  }
  for (const kyrWorkID& id : ids) {
    IKyObject* object = nullptr;
    if (IKySpcLeader* leader = LeaderById(id, &object)) {
      // The link's texts follow the new numbers first; the leader then takes them.
      specification->FindRecordByObject(id);
      leader->LinkToSpecification(specification, 0);
      NotifyHostRecord(object);
      leader->Release();
    }
    if (object)
      object->Release();
  }
}

int LinkDrawingLeaders(ISpcBase* specification, int mode) {
  if (!specification || !gpKyObjManager)
    return 1;
  ObjectQuery query;
  query.m_nKind = 24;
  query.m_classIds.Add(CLSID_KySpcLeader);
  kyrWorkIDArray ids;
  gpKyObjManager->queryObjects(query, ids);
  kyrWorkID ownerId;
  specification->GetOwnerWorkId(&ownerId);
  if (mode == 1) {
    specification->RemoveAllObjectLinks();
    specification->RemoveAllSourceLinks();
  }
  for (int i = 0; i < ids.GetSize(); ++i) {
    IKyObject* object = nullptr;
    IKySpcLeader* leader = LeaderById(ids[i], &object);
    if (leader) {
      kyrWorkID leaderOwner;
      leader->GetOwnerId(leaderOwner);
      // Part-list leaders keep their own links.
      if (!leader->Is3D() && leaderOwner == ownerId) {
        if (mode == 1) {
          leader->LinkToSpecification(specification, 1);
        } else {
          leader->LinkToSpecification(specification, 0);
          if (leader->GetItemCount() == 0)
            NotifyHostRecord(object);
        }
      }
      leader->Release();
    }
    if (object)
      object->Release();
  }
  return 1;
}

// The host binds the leader exports by name through these types.
static_assert(std::is_same_v<decltype(&LeaderLinkToSpecification), PFN_LeaderLinkToSpecification>);
static_assert(std::is_same_v<decltype(&LeaderSetOwner), PFN_LeaderSetOwner>);
static_assert(std::is_same_v<decltype(&LeaderAttachToObject), PFN_LeaderAttachToObject>);
static_assert(std::is_same_v<decltype(&LeaderPasted), PFN_LeaderPasted>);

int LeaderLinkToSpecification(const kyrWorkID& leaderId, ISpcBase* specification, int mode) {
  IKySpcLeader* leader = LeaderById(leaderId, nullptr);
  if (!leader)
    return -1;
  const int result = leader->LinkToSpecification(specification, mode);
  leader->Release();
  return result;
}

int LeaderSetOwner(const kyrWorkID& leaderId, const kyrWorkID& ownerId) {
  IKySpcLeader* leader = LeaderById(leaderId, nullptr);
  if (!leader)
    return 0;
  leader->SetOwnerId(ownerId);
  leader->Release();
  return 1;
}

int LeaderAttachToObject(const kyrWorkID& leaderId, const kyrWorkID& objectId) {
  IKySpcLeader* leader = LeaderById(leaderId, nullptr);
  if (!leader)
    return -1;
  const bool attached = leader->AttachToObject(objectId, KyGeometryParam());
  leader->Release();
  return attached ? 1 : 0;
}
