// The specification entity (KySpecificationObject.h).

#include "Frame/KySpecificationObject.h"

#include "Frame/SpcEditorBridge.h"
#include "Frame/SpcNativeCodeUtilities.h"
#include "Frame/SpcTitleBlock.h"
#include "TabulonModule.h"
#include "KYRSpcLeader/KYRSpcLeader.h"
#include "Specification/LinkedFileManager.h"
#include "Specification/SpcFields.h"
#include "Specification/SpcJournal.h"
#include "Specification/SpcHost.h"
#include "Specification/SpcSoundness.h"
#include "Specification/SpcTextUtils.h"
#include "Specification/Specification.h"

#include <KyrDebug.h>
#include <KyHostRecords.h>
#include <KyrGeometry.h>
#include <KyrPtr.h>
#include <KYRPropNames.h>

#include <utility>
#include <vector>

namespace {

using StreamPtr = MComQIPtr<IKyrStream, &IID_IKyrStream>;
using FormatPtr = MComQIPtr<IKyFormat, &IID_IKyFormat>;

// {00000001-0007-AAAA-AAAA-050B00000000}: the host's text object that turns a formatted text
// into the plain one.
constexpr CLSID kTextObjectClass = {0x00000001, 0x0007, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0, 0, 0, 0}};
// Query kinds of the object manager: one class in a container, one class in the active document.
constexpr int kQueryInContainer = 12;
constexpr int kQueryActiveDocument = 24;
// FindPartitionByName has to answer this index before a record may own a child entity;
// CreateChildForRecord and OnRecordFieldChanged both test for it.
constexpr int kAssemblyPartition = 2;
// Cut from the end of a text, not from its start, so leading blanks stay.
constexpr const WCHAR* kBlanks = u"\r\n\t ";
// Two characters long. DesignationWithoutAssemblySuffix counts on that length when it tests that
// the suffix ends the text.
constexpr const WCHAR* kAssemblySuffix = u"СБ";
// Goes into the parent's record in place of the entity's own format text while the entity has a
// main format.
constexpr const WCHAR* kSheetFormatOfSpecification = u"A4";

// A value of another type, a number for instance, reads as an empty text and is not converted.
KyrStringW TextOf(const KYRVariant& value) { return value.GetType() == KYRVT_STRING ? value.ToString() : KyrStringW(); }

// Writes fields of one record. A write of a field the specification's rules read (a group B
// record renamed beside the other records of its item, which leaves two items under one Position)
// that breaks a rule more often than the specification did before is put back and named: the
// record keeps its values. Answers whether the values were written.
bool WriteRecordFieldsSoundly(CSpecification& specification, int id,
                              const std::vector<std::pair<int, KYRVariant>>& fields) {
  if (!specification.GetRecord(id))
    return false;
  // What a field held before the write. had is the answer of GetRecordValue, so a field without a
  // value is put back as an empty variant and not as a made-up text or number.
  struct Saved {
    int field;
    bool had;
    KYRVariant value;
  };
  std::vector<Saved> saved;
  // Every field is saved and written before any check, because the rules are judged on the record
  // as a whole. Designation, name and format of one record therefore pass or fail together.
  for (const auto& [field, value] : fields) {
    KYRVariant before;
    const bool had = specification.GetRecordValue(id, field, before);
    saved.push_back({field, had, before});
    KYRVariant copy = value;
    specification.SetRecordValue(id, field, copy);
  }
  const bool groupB = specification.GetDocumentType() == SPC_DOC_GROUP_B;
  // Checked with the new values in place. An empty answer is the short way out: nothing has to be
  // undone or compared.
  const std::vector<SpcFault> now = CheckSpecification(specification, SpcCheckScope{}, groupB);
  if (now.empty())
    return true;
  // Put back in reverse order, so that a field listed twice ends at its first saved value: with x
  // written as 1 and then 2, the undo restores 1 and then the old x.
  for (auto undo = saved.rbegin(); undo != saved.rend(); ++undo) {
    KYRVariant value = undo->had ? undo->value : KYRVariant();
    specification.SetRecordValue(id, undo->field, value);
  }
  // The earlier faults can be counted only now, with the old values back in the record. Checking
  // before the undo would compare the new state with itself and find nothing fresh.
  const std::vector<SpcFault> before = CheckSpecification(specification, SpcCheckScope{}, groupB);
  // Faults the specification already had do not block the change; one that is fresh against them
  // does. The old values are in place at this point, so returning is enough to refuse. Without a
  // context the refusal is silent, but the answer is still false.
  if (const SpcFault* fresh = SpcFreshFault(now, before)) {
    if (gpKyContext)
      gpKyContext->showMessageBox(KyrStringW((u"The change is not stored. " + fresh->text).c_str()),
                                  MB_ICONEXCLAMATION);
    return false;
  }
  // No fault is fresh, so the values taken out for the comparison are written a second time.
  for (const auto& [field, value] : fields) {
    KYRVariant copy = value;
    specification.SetRecordValue(id, field, copy);
  }
  return true;
}

// The ids of the "SpcEntity" objects of a query kind.
void QueryEntities(kyrWorkIDArray& ids, int kind) {
  // Emptied first, so that a caller's loop has nothing to walk when there is no object manager.
  ids.RemoveAll();
  if (!gpKyObjManager)
    return;
  ObjectQuery query;
  query.m_nKind = kind;
  // The interface id serves as the class id too; getClassId answers the same value and
  // registerClass is given it.
  query.m_classIds.Add(IID_IKySpecificationObject);
  gpKyObjManager->queryObjects(query, ids);
}

// The callers release the entity they get, and test it for null first.
IKySpecificationObject* EntityById(const kyrWorkID& id) { return GetOwnerEntity(id); }

// The format of the active document with that id, with a reference; null when none.
IKyFormat* FormatById(const kyrWorkID& id) {
  if (kyrIsNullWorkID(id) || !gpKyObjManager)
    return nullptr;
  IKyObject* object = nullptr;
  // The out pointer is released even when the call fails, in case it was filled all the same.
  if (gpKyObjManager->getObject(&object, id) != S_OK || !object) {
    if (object)
      object->Release();
    return nullptr;
  }
  void* format = nullptr;
  // The object's own reference goes back right after the query, which leaves the caller with just
  // the reference of the format interface. An id that names another kind of object ends as null
  // here.
  const HRESULT hr = object->QueryInterface(IID_IKyFormat, &format);
  object->Release();
  return hr == S_OK ? static_cast<IKyFormat*>(format) : nullptr;
}

// A non-empty property text through the host's text object, when one can be made.
KyrStringW PlainText(const KyrStringW& text) {
  if (text.IsEmpty() || !gpKyObjManager)
    return text;
  IKyObject* object = nullptr;
  if (gpKyObjManager->createObject(&object, kTextObjectClass, 0) != S_OK || !object) {
    if (object)
      object->Release();
    return text;
  }
  object->Release();
  return text;
}

// The three header texts of a format's title block.
struct FormatTexts {
  KyrStringW designation;
  KyrStringW name;
  KyrStringW format;
};

// The format must not be null, and the caller keeps its reference. A property that is absent or
// holds no string leaves its text empty.
FormatTexts ReadFormatTexts(IKyFormat* format) {
  FormatTexts texts;
  KYRVariant value;
  if (format->getProperty(kyrFieldDesignation, &value) == S_OK && value.GetType() == KYRVT_STRING)
    texts.designation = PlainText(value.ToString());
  // Cleared so that the designation read above cannot be taken for the name.
  value = KYRVariant();
  if (format->getProperty(kyrFieldDrawingName, &value) == S_OK && value.GetType() == KYRVT_STRING)
    texts.name = PlainText(value.ToString());
  // The sheet format is not read as a property: the linked file manager is tied to the format by
  // its id just long enough to ask for the names.
  CLinkedFileManager manager;
  const kyrWorkID id = format->getWorkId();
  manager.Link(nullptr, nullptr, &id, false, false);
  texts.format = manager.GetFormatNames(false);
  manager.Unlink();
  return texts;
}

// Tells the direction of a synchronisation: true writes the header to the format, false reads it
// from there. Without the parameter manager the answer is false, so formats are read.
bool WriteHeaderFlag() {
  bool write = false;
  if (gpKyDefParamManager)
    gpKyDefParamManager->getParamBool(KY_PARAM_WRITE_HEADER_TO_FORMAT, &write, 0x8000, 0);
  return write;
}

// A null text becomes an empty one.
KyrStringW Trimmed(const WCHAR* text) {
  KyrStringW stored(text ? text : u"");
  stored.TrimRight(kBlanks);
  return stored;
}

void SetSpcProperty(CSpecification* specification, const WCHAR* key, const KyrStringW& value) {
  if (!specification)
    return;
  SpcProperty property;
  MakeSpcProperty(property, key, value);
  specification->SetProperty(property);
}

} // namespace

// Cuts the suffix only when it ends the text and something stands before it. For "X.001 СБ" the
// suffix is found at 6, 6 + 2 equals the length 8, and the head "X.001 " is trimmed to "X.001". A
// text that is just the suffix has last == 0 and stays as it is.
KyrStringW DesignationWithoutAssemblySuffix(const KyrStringW& text) {
  int last = -1;
  // Goes on to the last occurrence, since the letters may also stand earlier in the text; the end
  // test below would fail on the first one.
  for (int at = text.Find(kAssemblySuffix); at >= 0; at = text.Find(kAssemblySuffix, at + 1))
    last = at;
  if (last <= 0 || last + 2 != text.GetLength())
    return text;
  KyrStringW head = text.Left(last);
  head.TrimRight(kBlanks);
  return head;
}

// The entity starts with a specification of its own and holds one reference to it until the
// destructor. The record id -1 means that no parent record is set; ParentEntity refuses negative
// ids.
CKySpecificationObject::CKySpecificationObject()
    : m_pSpecification(new CSpecification), m_nParentRecordId(-1), m_bActive(0), m_nCount(0), m_dMass(0.0) {
  addInterface(IID_IKySpecificationObject, static_cast<IKySpecificationObject*>(this));
}

CKySpecificationObject::~CKySpecificationObject() {
  if (m_pSpecification)
    m_pSpecification->release();
  m_recordFormats.RemoveAll();
}

// Answers the entity's own interface with a new reference and leaves the others to the base class.
HRESULT STDMETHODCALLTYPE CKySpecificationObject::QueryInterface(REFIID iid, void** out) {
  if (!out)
    return E_POINTER;
  if (iid == IID_IKySpecificationObject) {
    *out = static_cast<IKySpecificationObject*>(this);
    AddRef();
    return S_OK;
  }
  return IKyEntity::QueryInterface(iid, out);
}

const CLSID& CKySpecificationObject::getClassId() { return IID_IKySpecificationObject; }

// The caller releases the record. Null means the host gives none for this object, and getWorkId
// then answers a null id.
IKyHostRecord* CKySpecificationObject::HostRecord() {
  IKyHostRecord* record = nullptr;
  if (kyGetHostRecord(static_cast<IKyObject*>(this), &record) != S_OK)
    return nullptr;
  return record;
}

// Asks the host on each call and answers a reference to m_workId, which the next call overwrites.
// Code that needs the id across other calls takes a copy, as EraseWithLinked does with self.
const kyrWorkID& CKySpecificationObject::getWorkId() {
  m_workId.setNull();
  if (IKyHostRecord* record = HostRecord()) {
    m_workId = record->getId();
    record->Release();
  }
  return m_workId;
}

// ---- Stream ----

HRESULT CKySpecificationObject::SaveData(IKyrStream* stream) {
  // The host calls in from outside the plug-in: its texts come from its own module.
  const TabulonResourceScope resources;
  if (!stream)
    return E_POINTER;
  if (!m_pSpecification)
    return E_FAIL;
  // Everything goes to a stream of its own first, so that a failure writes nothing.
  StreamPtr staged;
  if (FAILED(kyrCreateStream(staged, 0)) || !staged)
    return E_OUTOFMEMORY;
  m_pSpecification->Initialize();
  HRESULT hr = m_pSpecification->Save(staged);
  if (FAILED(hr))
    return hr;
  // The entity's own chunk follows the specification in the stream. The fields have no tags, so
  // their order and types here must match the reads in LoadData one for one; change both together.
  if (FAILED(hr = staged->beginChunk(SPC_ENTITY_CHUNK_MAJOR, SPC_ENTITY_CHUNK_MINOR, 0)))
    return hr;
  hr = staged->writeWorkId(m_parentId, -1);
  if (SUCCEEDED(hr))
    hr = staged->writeInt(m_nParentRecordId);
  if (SUCCEEDED(hr))
    hr = staged->writeBool(m_bActive != 0);
  if (SUCCEEDED(hr))
    hr = staged->writeKyrString(m_strDesignation);
  if (SUCCEEDED(hr))
    hr = staged->writeKyrString(m_strName);
  if (SUCCEEDED(hr))
    hr = staged->writeKyrString(m_strFormat);
  if (SUCCEEDED(hr))
    hr = staged->writeInt(m_nCount);
  if (SUCCEEDED(hr))
    hr = staged->writeWorkId(m_mainFormatId, -1);
  if (SUCCEEDED(hr))
    hr = staged->writeDouble(m_dMass);
  // The number of pairs comes first, because LoadData learns from it how many record id and format
  // id pairs to read.
  if (SUCCEEDED(hr))
    hr = staged->writeInt(m_recordFormats.GetCount());
  for (KYRPOSITION pos = m_recordFormats.GetStartPosition(); pos && SUCCEEDED(hr);) {
    const int* key = nullptr;
    kyrWorkID* value = nullptr;
    m_recordFormats.GetNextAssoc(pos, key, value);
    if (!key || !value)
      break;
    hr = staged->writeInt(*key);
    if (SUCCEEDED(hr))
      hr = staged->writeWorkId(*value, -1);
  }
  if (SUCCEEDED(hr))
    hr = staged->endChunk();
  if (FAILED(hr))
    return hr;
  // Reached only when the specification and the closed chunk are complete in the staging stream;
  // the host's stream is first written here.
  return staged->copyTo(stream);
}

HRESULT CKySpecificationObject::LoadData(IKyrStream* stream, DWORD /*flags*/) {
  // The host calls in from outside the plug-in: its texts come from its own module.
  const TabulonResourceScope resources;
  writeEnabled(0);
  if (!stream)
    return E_POINTER;
  // Read into a new specification and local fields; the entity changes only when all was read.
  struct Staged {
    CSpecification* p = new CSpecification;
    ~Staged() {
      if (p)
        p->release();
    }
  } specification;
  if (!specification.p)
    return E_OUTOFMEMORY;
  WORD major = 0;
  WORD minor = 0;
  HRESULT hr = specification.p->Load(stream, &major, &minor);
  // A success code other than S_OK also ends the load, and the entity keeps its old specification.
  if (hr != S_OK)
    return hr;
  // Swaps the pointers, so the loaded specification moves in and the old one lands in the staging
  // struct, whose destructor releases it. A return before this call releases the loaded one
  // instead.
  auto takeSpecification = [&] { std::swap(m_pSpecification, specification.p); };
  if (major < 7 || minor < 6) {
    takeSpecification();
    return S_OK;
  }
  WORD chunkMajor = 0;
  WORD chunkMinor = 0;
  if (FAILED(hr = stream->readChunk(&chunkMajor, &chunkMinor, nullptr)))
    return hr;
  // Refused before anything is exchanged, so data with a higher major version leaves the entity's
  // specification and header as they were.
  if (chunkMajor > SPC_ENTITY_CHUNK_MAJOR)
    return SPC_E_ENTITY_NEWER;
  if (chunkMajor == 1) {
    // Locals in the order in which SaveData writes the fields. A failed read skips the ones after
    // it through hr, and the members are not touched until all have been read.
    kyrWorkID parentId;
    LONG parentRecordId = -1;
    bool active = false;
    KyrStringW designation;
    KyrStringW name;
    KyrStringW format;
    LONG count = 0;
    kyrWorkID mainFormatId;
    double mass = 0.0;
    LONG entries = 0;
    KyrMap<int, kyrWorkID> recordFormats;
    hr = stream->readWorkId(&parentId);
    if (SUCCEEDED(hr))
      hr = stream->readInt(&parentRecordId);
    if (SUCCEEDED(hr))
      hr = stream->readBool(&active);
    if (SUCCEEDED(hr))
      hr = stream->readKyrString(&designation);
    if (SUCCEEDED(hr))
      hr = stream->readKyrString(&name);
    if (SUCCEEDED(hr))
      hr = stream->readKyrString(&format);
    if (SUCCEEDED(hr))
      hr = stream->readInt(&count);
    if (SUCCEEDED(hr))
      hr = stream->readWorkId(&mainFormatId);
    if (SUCCEEDED(hr))
      hr = stream->readDouble(&mass);
    if (SUCCEEDED(hr))
      hr = stream->readInt(&entries);
    // A negative count would pass the loop below as zero entries, so it is turned into an error
    // here.
    if (SUCCEEDED(hr) && entries < 0)
      hr = KYRSTM_E_CORRUPT;
    // Each entry is read from the data, so a count larger than the data ends at its first
    // failed read.
    for (LONG i = 0; i < entries && SUCCEEDED(hr); ++i) {
      LONG recordId = 0;
      kyrWorkID formatId;
      hr = stream->readInt(&recordId);
      if (SUCCEEDED(hr))
        hr = stream->readWorkId(&formatId);
      // When a record id comes twice, the later format id replaces the earlier one.
      if (SUCCEEDED(hr))
        recordFormats.SetAt(recordId, formatId);
    }
    if (FAILED(hr))
      return hr;
    // Leaves the stream behind the chunk, past whatever it may hold after the entries read here.
    if (FAILED(hr = stream->seek(0, KYRSTM_SEEK_CHUNK_END)))
      return hr;
    // No step from here on returns an error, so the specification, the header and the format map
    // change together.
    takeSpecification();
    m_parentId = parentId;
    m_nParentRecordId = parentRecordId;
    m_bActive = active ? 1 : 0;
    m_strDesignation = designation;
    m_strName = name;
    m_strFormat = format;
    m_nCount = count;
    m_mainFormatId = mainFormatId;
    m_dMass = mass;
    m_recordFormats.RemoveAll();
    m_recordFormats.Swap(recordFormats);
    return S_OK;
  }
  // A chunk with another accepted major version is passed over unread: the specification is taken
  // and the header fields keep their values.
  if (FAILED(hr = stream->seek(0, KYRSTM_SEEK_CHUNK_END)))
    return hr;
  takeSpecification();
  return S_OK;
}

// ---- Entity operations ----

HRESULT CKySpecificationObject::onEdit(const KyGePoint3d& /*pickPoint*/, long /*flags*/) { return E_NOTIMPL; }

// Handles the change of a linked format. The source is matched by its id against the main format
// first and then against the formats of single records; other event kinds are declined with
// E_NOTIMPL.
HRESULT CKySpecificationObject::onObjectEvent(IKyObject* source, int kind) {
  if (kind != SPC_ENTITY_LINKED_CHANGED)
    return E_NOTIMPL;
  void* raw = nullptr;
  if (!source || source->QueryInterface(IID_IKyFormat, &raw) != S_OK || !raw)
    return E_FAIL;
  IKyFormat* format = static_cast<IKyFormat*>(raw);
  const kyrWorkID sourceId = format->getWorkId();
  format->Release();
  writeEnabled(0);
  // A match with the main format ends the handling here, so the record formats are not searched in
  // that case.
  if (sourceId == m_mainFormatId) {
    ReadFromFormat(-1);
    return S_OK;
  }
  // The matching record ids are collected first, because one format may serve several records and
  // ReadFromFormat looks into the same map and writes records. The reading starts when the walk is
  // over.
  KyrIntArray keys;
  for (KYRPOSITION pos = m_recordFormats.GetStartPosition(); pos;) {
    const int* key = nullptr;
    kyrWorkID* value = nullptr;
    m_recordFormats.GetNextAssoc(pos, key, value);
    if (key && value && *key >= 0 && *value == sourceId)
      keys.Add(*key);
  }
  for (int i = 0; i < keys.GetSize(); ++i)
    ReadFromFormat(keys[i]);
  return S_OK;
}

HRESULT CKySpecificationObject::onNotifyCode(int code) {
  // The host calls in from outside the plug-in: its texts come from its own module.
  const TabulonResourceScope resources;
  if (code != SPC_ENTITY_INITIALIZE)
    return E_NOTIMPL;
  // Called before the entity's state changes, as in the other methods that change it.
  writeEnabled(0);
  if (m_pSpecification)
    m_pSpecification->Initialize();
  return S_OK;
}

HRESULT CKySpecificationObject::Edit(const KYRVariant& selection, int editFlag) {
  // The host calls in from outside the plug-in: its texts come from its own module.
  const TabulonResourceScope resources;
  writeEnabled(0);
  if (IKyHostRecord* record = HostRecord()) {
    record->notifyChange(0);
    record->Release();
  }
  // Edit flag 0 brings the specification up to date with the drawing before the editor shows it;
  // other flags open it as it stands.
  if (editFlag == 0)
    UpdateFromDrawing(1);
  SpcSelection spcSelection;
  spcSelection.owner = selection;
  spcSelection.nEditFlag = editFlag;
  spcSelection.bDrafting = SpcHostType() == 4096 ? 1 : 0;
  MObjPtr<CSpecification> specification;
  // GetSpecification hands out a reference; Attach takes it over without adding another, and the
  // smart pointer gives it back on each return.
  specification.Attach(GetSpecification());
  if (!specification)
    return E_FAIL;
  CSpcDlgReactor* reactor = CreateSpcDlgReactor();
  const int answer = OpenSpecificationEditor(specification, &spcSelection, reactor, gTabulonModule);
  if (reactor)
    reactor->release();
  // The editor's answer 0 becomes S_OK, -2 becomes S_FALSE, and any other answer is a failure.
  return answer == 0 ? S_OK : answer == -2 ? S_FALSE : E_FAIL;
}

// Mode 0 goes straight to the specification without enabling writing, taking ownership or updating
// links. The other modes update the leader links first and then the specification.
int CKySpecificationObject::UpdateFromDrawing(int mode) {
  // The host calls in from outside the plug-in: its texts come from its own module.
  const TabulonResourceScope resources;
  if (!m_pSpecification)
    return 0;
  if (mode == 0)
    return m_pSpecification->UpdateFromDrawing(0);
  writeEnabled(0);
  // The leaders that belong to this entity carry its id: the specification answers it as owner.
  TakeOwnership();
  const int links = UpdateSpcLinks(m_pSpecification, mode, 0);
  const int update = m_pSpecification->UpdateFromDrawing(mode);
  // Both steps have run by now, whatever the first one answered; the result is 1 only when neither
  // gave 0.
  return links != 0 && update != 0 ? 1 : 0;
}

int CKySpecificationObject::UpdateLinks(int mode) {
  TakeOwnership();
  return UpdateSpcLinks(m_pSpecification, mode, 0);
}

// Sets the owner only while it is null, so an owner already given stays. The entity's id comes
// from the host, which is why this is done on use and not in the constructor.
void CKySpecificationObject::TakeOwnership() {
  if (!m_pSpecification)
    return;
  kyrWorkID owner;
  m_pSpecification->GetOwnerWorkId(&owner);
  if (kyrIsNullWorkID(owner))
    m_pSpecification->SetOwnerWorkId(getWorkId());
}

// The caller gets a reference of its own and must release it. The owner is filled in first, as in
// TakeOwnership, so whoever works with the specification finds the entity's id there.
CSpecification* CKySpecificationObject::GetSpecification() {
  if (!m_pSpecification)
    return nullptr;
  kyrWorkID owner;
  m_pSpecification->GetOwnerWorkId(&owner);
  if (kyrIsNullWorkID(owner))
    m_pSpecification->SetOwnerWorkId(getWorkId());
  m_pSpecification->addRef();
  return m_pSpecification;
}

CLinkedFileManager* CKySpecificationObject::CreateLinkedFileManager() { return new CLinkedFileManager; }

// Answers false only when there is no specification or no such record. A cancelled pick, a missing
// reactor and a refused write all answer true, so true does not mean that a leader was linked.
bool CKySpecificationObject::PickLeaderForRecord(int recordId) {
  if (!m_pSpecification || recordId == -1 || !m_pSpecification->GetRecord(recordId))
    return false;
  CSpcDlgReactor* reactor = CreateSpcDlgReactor();
  if (!reactor)
    return true;
  KYRVariant picked;
  if (reactor->PickLeader(m_pSpecification, recordId, picked, 1) == 0 && picked.GetType() == KYRVT_WORKID &&
      !kyrIsNullWorkID(picked.GetWorkId())) {
    // Group B: the record's item takes Position 0 together, as "Add leader" gives it, so that
    // numbering keeps the item one row. The writes are judged by the specification's check.
    const std::vector<int> item = m_pSpecification->GetDocumentType() == SPC_DOC_GROUP_B
                                      ? SpcItemOf(*m_pSpecification, recordId)
                                      : std::vector<int>{recordId};
    // Gives Position 0 to the members that have no number yet, then adds the record to the link of
    // the picked object. A Position of 5 stays 5; one that is -1 or no integer becomes 0. It is a
    // lambda so that SpcWriteJudged can run all the writes as one change.
    const auto write = [&] {
      for (const int member : item) {
        KYRVariant position;
        m_pSpecification->GetRecordValue(member, SPC_FIELD_POSITION, position);
        if (position.GetType() != KYRVT_INT || position.GetInt() == -1) {
          KYRVariant zero(static_cast<LONG>(0));
          m_pSpecification->SetRecordValue(member, SPC_FIELD_POSITION, zero);
        }
      }
      // The existing link is read, extended and stored again, so records already tied to this
      // leader keep their entries.
      ObjectLink link;
      if (m_pSpecification->GetObjectLink(picked, link)) {
        ObjectLinkItem entry;
        entry.nRecordId = recordId;
        link.items.Add(entry);
        m_pSpecification->SetObjectLink(link);
      }
    };
    // A returned fault means the change was turned down: the message is shown, and neither the
    // leader is taken nor the editor opened.
    if (const std::unique_ptr<SpcFault> fault = SpcWriteJudged(*m_pSpecification, write)) {
      if (gpKyContext)
        gpKyContext->showMessageBox(KyrStringW((u"The picked leader is not given the record: " + fault->text).c_str()),
                                    MB_ICONEXCLAMATION);
      reactor->release();
      return true;
    }
    // The leader gets its owner and its link before Edit, whose flag 0 updates the links from the
    // drawing.
    TakePickedLeader(picked.GetWorkId());
    Edit(picked, 0);
  }
  reactor->release();
  return true;
}

// Ties the picked leader to this entity and its specification and has the host draw it again. An
// object that is missing or is no leader is reported and left alone. m_pSpecification must not be
// null, which PickLeaderForRecord has checked.
void CKySpecificationObject::TakePickedLeader(const kyrWorkID& pickedId) {
  IKyObject* object = nullptr;
  if (!gpKyObjManager || gpKyObjManager->getObject(&object, pickedId) != S_OK || !object) {
    if (object)
      object->Release();
    ReportError(KYR_NO_ERROR_CODE, u"Error: cant get leader.", __FILE__, __LINE__);
    return;
  }
  void* pointer = nullptr;
  if (object->QueryInterface(IID_IKySpcLeader, &pointer) != S_OK || !pointer) {
    object->Release();
    ReportError(KYR_NO_ERROR_CODE, u"Error: cant get leader.", __FILE__, __LINE__);
    return;
  }
  // The leader interface and the object hold separate references, so both are released at the end.
  IKySpcLeader* leader = static_cast<IKySpcLeader*>(pointer);
  leader->SetOwnerId(getWorkId());
  leader->LinkToSpecification(m_pSpecification, 0);
  m_pSpecification->FindRecordByObject(pickedId);
  leader->LinkToSpecification(m_pSpecification, 0);
  IKyHostRecord* record = nullptr;
  if (kyGetHostRecord(object, &record) == S_OK && record) {
    record->redraw();
    record->Release();
  }
  leader->Release();
  object->Release();
}

HRESULT CKySpecificationObject::EraseWithLinked(bool withChildren) {
  // Held to the end: erasing the entity from its document may give back the last reference.
  AddRef();
  // A copy, because getWorkId refills m_workId each time and UnlinkFormat below calls it again.
  const kyrWorkID self = getWorkId();
  if (withChildren) {
    kyrWorkIDArray ids;
    QueryEntities(ids, kQueryActiveDocument);
    for (int i = 0; i < ids.GetSize(); ++i) {
      if (ids[i] == self)
        continue;
      if (IKySpecificationObject* child = EntityById(ids[i])) {
        kyrWorkID parent;
        child->GetParentId(&parent);
        // The null test matters: an entity without a parent has a null parent id, which would
        // equal a null self and be erased as a child. Each child found erases its own children in
        // the same way.
        if (!kyrIsNullWorkID(self) && parent == self)
          child->EraseWithLinked(true);
        child->Release();
      }
    }
  }
  if (m_pSpecification && gpKyObjManager) {
    for (LONG_PTR pos = m_pSpecification->GetFirstObjectLinkPosition(); pos;) {
      ObjectLink link;
      m_pSpecification->GetNextObjectLink(pos, link);
      if (link.key.IsEmpty())
        continue;
      // Only objects known by a work id can be erased through the manager; links with another kind
      // of key are passed over.
      if (link.key.GetType() == KYRVT_WORKID)
        gpKyObjManager->eraseObjectById(link.key.GetWorkId());
    }
  }
  // The formats themselves stay in the document; just their links to this entity go. This comes
  // before the entity is erased, because UnlinkFormat needs its id from the host.
  UnlinkFormat(m_mainFormatId);
  for (KYRPOSITION pos = m_recordFormats.GetStartPosition(); pos;) {
    const int* key = nullptr;
    kyrWorkID* value = nullptr;
    m_recordFormats.GetNextAssoc(pos, key, value);
    if (value)
      UnlinkFormat(*value);
  }
  // Without an object manager or an id of its own the entity cannot be erased, and the answer is
  // E_FAIL. The result is kept in a local because no member may be used after the Release below.
  const HRESULT hr = gpKyObjManager && !kyrIsNullWorkID(self) ? gpKyObjManager->eraseObjectById(self) : E_FAIL;
  Release();
  return hr;
}

// ---- Header fields ----

kyrWorkID* CKySpecificationObject::GetParentId(kyrWorkID* out) {
  if (out)
    *out = m_parentId;
  return out;
}

void CKySpecificationObject::SetParentId(const kyrWorkID& id) {
  writeEnabled(0);
  m_parentId = id;
}

void CKySpecificationObject::SetParentRecordId(int recordId) {
  writeEnabled(0);
  m_nParentRecordId = recordId;
}

void CKySpecificationObject::SetActive(int active) {
  writeEnabled(0);
  m_bActive = static_cast<BYTE>(active & 0xFF);
}

// Needs both the parent's id and a record id of 0 or more. The caller releases the entity.
IKySpecificationObject* CKySpecificationObject::ParentEntity() {
  if (kyrIsNullWorkID(m_parentId) || m_nParentRecordId < 0)
    return nullptr;
  return EntityById(m_parentId);
}

// Carries one header field to the record this entity stands for in its parent. Without a parent or
// record nothing happens. The parent's rules may refuse the write; its record then keeps the old
// value, while the entity's own field is already set.
void CKySpecificationObject::SetParentField(int fieldId, KYRVariant value) {
  IKySpecificationObject* parent = ParentEntity();
  if (!parent)
    return;
  if (CSpecification* specification = parent->GetSpecification()) {
    if (specification->GetRecord(m_nParentRecordId))
      WriteRecordFieldsSoundly(*specification, m_nParentRecordId, {{fieldId, value}});
    specification->release();
  }
  parent->Release();
}

// The two flags keep a value from going back where it came from: ReadFromFormat passes true, false
// and PullFromParentRecord passes false, true. The field and the specification's property are set
// in either case.
void CKySpecificationObject::SetDesignation(const WCHAR* text, bool updateParent, bool updateFormat) {
  writeEnabled(0);
  m_strDesignation = Trimmed(text);
  SetSpcProperty(m_pSpecification, kyrFieldDesignation, m_strDesignation);
  // The parent's record gets the designation without the assembly suffix: "X.001 СБ" here becomes
  // "X.001" there, while the format below gets the full text.
  if (updateParent)
    SetParentField(SPC_FIELD_MARK, KYRVariant(DesignationWithoutAssemblySuffix(m_strDesignation)));
  if (updateFormat && !kyrIsNullWorkID(m_mainFormatId))
    if (IKyFormat* format = FormatById(m_mainFormatId)) {
      format->setProperty(kyrFieldDesignation, KYRVariant(m_strDesignation));
      format->Release();
    }
}

void CKySpecificationObject::SetName(const WCHAR* text, bool updateParent, bool updateFormat) {
  writeEnabled(0);
  m_strName = Trimmed(text);
  SetSpcProperty(m_pSpecification, kyrFieldDrawingName, m_strName);
  if (updateParent)
    SetParentField(SPC_FIELD_NAME, KYRVariant(text ? text : u""));
  if (updateFormat && !kyrIsNullWorkID(m_mainFormatId))
    if (IKyFormat* format = FormatById(m_mainFormatId)) {
      format->setProperty(kyrFieldDrawingName, KYRVariant(m_strName));
      format->Release();
    }
}

void CKySpecificationObject::SetFormat(const WCHAR* text, bool updateParent, bool updateFormat) {
  writeEnabled(0);
  m_strFormat = text ? text : u"";
  // With a main format the record shows the sheet of the specification and not the entity's own
  // text: a format "A3" is kept in m_strFormat, and the parent gets "A4". Without one, the text
  // itself goes up.
  if (updateParent)
    SetParentField(SPC_FIELD_FORMAT, KYRVariant(kyrIsNullWorkID(m_mainFormatId) ? static_cast<const WCHAR*>(m_strFormat)
                                                                                : kSheetFormatOfSpecification));
  if (updateFormat && !kyrIsNullWorkID(m_mainFormatId))
    if (IKyFormat* format = FormatById(m_mainFormatId)) {
      format->setProperty(kyrFieldFormat, KYRVariant(m_strFormat));
      format->Release();
    }
}

void CKySpecificationObject::SetCount(int count, bool updateParent) {
  writeEnabled(0);
  m_nCount = count;
  if (updateParent)
    SetParentField(SPC_FIELD_COUNT, KYRVariant(static_cast<LONG>(count)));
}

void CKySpecificationObject::SetMass(double mass, bool updateParent) {
  writeEnabled(0);
  m_dMass = mass;
  if (updateParent)
    SetParentField(SPC_FIELD_MASS, KYRVariant(mass));
}

// ---- Formats ----

void CKySpecificationObject::UnlinkFormat(const kyrWorkID& formatId) {
  if (kyrIsNullWorkID(formatId))
    return;
  IKyFormat* format = FormatById(formatId);
  if (!format)
    return;
  IKyHostRecord* record = nullptr;
  if (kyGetHostRecord(format, &record) == S_OK && record) {
    const kyrWorkID self = getWorkId();
    // Removes the link only when the format's record has it, so calling this for a format that was
    // not linked changes nothing.
    if (record->hasLink(self))
      record->removeLink(self, 1);
    record->Release();
  }
  format->Release();
}

// Adds this entity's id to the links of the format's record; UnlinkFormat is the counterpart. A
// null or unknown id ends at FormatById.
void CKySpecificationObject::LinkFormat(const kyrWorkID& formatId) {
  IKyFormat* format = FormatById(formatId);
  if (!format)
    return;
  IKyHostRecord* record = nullptr;
  if (kyGetHostRecord(format, &record) == S_OK && record) {
    record->addLink(getWorkId(), 1);
    record->Release();
  }
  format->Release();
}

// A negative key means the main format and the entity's header; a key of 0 or more is a record id.
// ReadFromFormat and WriteToFormat follow the same rule.
void CKySpecificationObject::SynchroniseWithFormat(int key) {
  if (WriteHeaderFlag())
    WriteToFormat(key);
  else
    ReadFromFormat(key);
}

int CKySpecificationObject::SetMainFormatId(const kyrWorkID& id, bool synchronise, int /*flags*/) {
  writeEnabled(0);
  // The old format has to be unlinked while m_mainFormatId still names it.
  UnlinkFormat(m_mainFormatId);
  // Stands when the walk below cannot run, for example without a format manager: the given id is
  // then taken as it is.
  kyrWorkID first = id;
  if (!kyrIsNullWorkID(id) && gpKyFormatManager && gpKyDocManager) {
    if (IKyFormat* start = FormatById(id)) {
      IKyDocument* document = nullptr;
      gpKyDocManager->getActiveDocument(&document);
      IKyFormat* walk = start;
      // Steps back while the manager finds a format before the current one.
      while (walk) {
        IKyFormat* previous = walk;
        previous->AddRef();
        if (FAILED(gpKyFormatManager->getPrevFormat(&previous, document, 1)) || !previous) {
          if (previous)
            previous->Release();
          break;
        }
        walk->Release();
        walk = previous;
      }
      if (walk) {
        // Whichever sheet was given, the first one becomes the main format: from the third sheet
        // the walk goes to the second, then the first, finds none before it and stops there.
        first = walk->getWorkId();
        walk->Release();
      }
      if (document)
        document->Release();
    }
  }
  // Stored before synchronising, because ReadFromFormat and WriteToFormat take the format from
  // this member. With a null id both return without doing anything.
  m_mainFormatId = first;
  if (synchronise)
    SynchroniseWithFormat(-1);
  // Clearing the main format also empties the format text here and in the parent's record; as the
  // id is already null, SetFormat sends the empty text up and not "A4".
  if (kyrIsNullWorkID(m_mainFormatId))
    SetFormat(u"", true, false);
  else
    LinkFormat(m_mainFormatId);
  return UpdateFromDrawing(1);
}

void CKySpecificationObject::GetRecordFormatId(kyrWorkID& out, int recordId) {
  // The answer is a null id for a negative record id or a record without a format.
  out.setNull();
  if (recordId < 0)
    return;
  m_recordFormats.Lookup(recordId, out);
}

void CKySpecificationObject::SetRecordFormatId(int recordId, const kyrWorkID& id, bool synchronise) {
  if (recordId < 0)
    return;
  writeEnabled(0);
  kyrWorkID old;
  // The old format is unlinked before its entry in the map is replaced.
  if (m_recordFormats.Lookup(recordId, old))
    UnlinkFormat(old);
  // Must come before the synchronisation, which looks the format up in this map. A null id is
  // stored as well, so the entry remains without a format.
  m_recordFormats.SetAt(recordId, id);
  if (synchronise)
    SynchroniseWithFormat(recordId);
  if (!kyrIsNullWorkID(id))
    LinkFormat(id);
}

void CKySpecificationObject::ReadFromFormat(int key) {
  kyrWorkID formatId;
  if (key < 0)
    formatId = m_mainFormatId;
  else if (!m_recordFormats.Lookup(key, formatId))
    return;
  if (kyrIsNullWorkID(formatId))
    return;
  IKyFormat* format = FormatById(formatId);
  if (!format)
    return;
  const FormatTexts texts = ReadFormatTexts(format);
  // The texts are copies, so the format can be released before any setter runs.
  format->Release();
  if (key < 0) {
    // Goes up to the parent's record but not back to the format the texts were just read from.
    SetName(texts.name, true, false);
    SetDesignation(texts.designation, true, false);
    SetFormat(texts.format, true, false);
    return;
  }
  if (!m_pSpecification || !m_pSpecification->GetRecord(key))
    return;
  // The three fields are written in one call, so they are kept or refused together.
  WriteRecordFieldsSoundly(*m_pSpecification, key,
                           {{SPC_FIELD_MARK, KYRVariant(texts.designation)},
                            {SPC_FIELD_NAME, KYRVariant(texts.name)},
                            {SPC_FIELD_FORMAT, KYRVariant(texts.format)}});
}

void CKySpecificationObject::WriteToFormat(int key) {
  kyrWorkID formatId;
  if (key < 0)
    formatId = m_mainFormatId;
  else if (!m_recordFormats.Lookup(key, formatId))
    return;
  IKyFormat* format = FormatById(formatId);
  if (!format)
    return;
  KyrStringW name = m_strName;
  KyrStringW designation = m_strDesignation;
  KyrStringW formatText = m_strFormat;
  // For a record the texts come from its own fields, not from the entity's header. They are
  // emptied first, so a missing specification or a value that is no string writes an empty text
  // and not the header's.
  if (key >= 0) {
    KYRVariant value;
    name = designation = formatText = KyrStringW();
    if (m_pSpecification) {
      m_pSpecification->GetRecordValue(key, SPC_FIELD_NAME, value);
      name = TextOf(value);
      value = KYRVariant();
      m_pSpecification->GetRecordValue(key, SPC_FIELD_MARK, value);
      designation = TextOf(value);
      value = KYRVariant();
      m_pSpecification->GetRecordValue(key, SPC_FIELD_FORMAT, value);
      formatText = TextOf(value);
    }
  }
  format->setProperty(kyrFieldDrawingName, KYRVariant(name));
  format->setProperty(kyrFieldDesignation, KYRVariant(designation));
  format->setProperty(kyrFieldFormat, KYRVariant(formatText));
  format->Release();
}

// Fills the header from the record this entity stands for in its parent, and passes designation,
// name and format on to the main format. It needs the parent id and record id to be set already.
void CKySpecificationObject::PullFromParentRecord() {
  IKySpecificationObject* parent = ParentEntity();
  if (!parent)
    return;
  CSpecification* specification = parent->GetSpecification();
  // The parent can go now: the specification came with a reference of its own, released after the
  // reads.
  parent->Release();
  if (!specification)
    return;
  KYRVariant designation;
  KYRVariant name;
  KYRVariant format;
  KYRVariant count;
  KYRVariant mass;
  specification->GetRecordValue(m_nParentRecordId, SPC_FIELD_MARK, designation);
  specification->GetRecordValue(m_nParentRecordId, SPC_FIELD_NAME, name);
  specification->GetRecordValue(m_nParentRecordId, SPC_FIELD_FORMAT, format);
  specification->GetRecordValue(m_nParentRecordId, SPC_FIELD_COUNT, count);
  specification->GetRecordValue(m_nParentRecordId, SPC_FIELD_MASS, mass);
  specification->release();
  // The parent is not written back, since the values come from there.
  SetDesignation(TextOf(designation), false, true);
  SetName(TextOf(name), false, true);
  SetFormat(TextOf(format), false, true);
  int countValue = 0;
  if (count.GetType() == KYRVT_INT)
    countValue = count.GetInt();
  else if (count.GetType() == KYRVT_DOUBLE)
    countValue = static_cast<int>(count.GetDouble());
  SetCount(countValue, false);
  SetMass(mass.GetType() == KYRVT_DOUBLE ? mass.GetDouble() : 0.0, false);
}

// Rereads the formats of this entity's records, then the main format of each direct child. The
// second part also changes this entity's records, since ReadFromFormat(-1) on a child writes its
// header up to its parent.
void CKySpecificationObject::RefreshFromFormats() {
  KyrIntArray keys;
  for (KYRPOSITION pos = m_recordFormats.GetStartPosition(); pos;) {
    const int* key = nullptr;
    kyrWorkID* value = nullptr;
    m_recordFormats.GetNextAssoc(pos, key, value);
    if (key)
      keys.Add(*key);
  }
  for (int i = 0; i < keys.GetSize(); ++i)
    ReadFromFormat(keys[i]);
  const kyrWorkID self = getWorkId();
  kyrWorkIDArray ids;
  QueryEntities(ids, kQueryActiveDocument);
  for (int i = 0; i < ids.GetSize(); ++i) {
    if (ids[i] == self)
      continue;
    if (IKySpecificationObject* child = EntityById(ids[i])) {
      kyrWorkID parent;
      child->GetParentId(&parent);
      if (!kyrIsNullWorkID(self) && parent == self)
        child->ReadFromFormat(-1);
      child->Release();
    }
  }
}

// ---- Children ----

IKySpecificationObject* CKySpecificationObject::FindChildOfRecord(int recordId) {
  // Copied before the loop. An entity without an id cannot be named as a parent, so the search
  // ends at once.
  const kyrWorkID self = getWorkId();
  if (kyrIsNullWorkID(self))
    return nullptr;
  kyrWorkIDArray ids;
  int kind = kQueryActiveDocument;
  if (IKyHostRecord* record = HostRecord()) {
    kyrWorkID container;
    if (record->getContainerId(&container) == S_OK)
      kind = kQueryInContainer;
    record->Release();
  }
  QueryEntities(ids, kind);
  for (int i = 0; i < ids.GetSize(); ++i) {
    if (ids[i] == self)
      continue;
    IKySpecificationObject* child = EntityById(ids[i]);
    if (!child)
      continue;
    kyrWorkID parent;
    child->GetParentId(&parent);
    // The first match is handed out with its reference, which the caller must release; the
    // entities passed over are released here.
    if (!kyrIsNullWorkID(parent) && parent == self && child->GetParentRecordId() == recordId)
      return child;
    child->Release();
  }
  return nullptr;
}

HRESULT CKySpecificationObject::RemoveChildOfRecord(int recordId) {
  IKySpecificationObject* child = FindChildOfRecord(recordId);
  if (!child)
    return S_FALSE;
  // Read before the erase, while the child still has a host record to ask.
  kyrWorkID document;
  IKyHostRecord* record = nullptr;
  if (kyGetHostRecord(child, &record) == S_OK && record) {
    record->getDocumentId(&document);
    record->Release();
  }
  child->EraseWithLinked(true);
  child->Release();
  // The document keeps an active specification entity.
  if (gpKyObjManager) {
    IKyObject* made = nullptr;
    void* raw = nullptr;
    if (gpKyObjManager->createObject(&made, CLSID_KySpecNativeCodeUtilities, 0) == S_OK && made)
      made->QueryInterface(IID_IKySpecNativeCodeUtilities, &raw);
    if (IKySpecNativeCodeUtilities* utilities = static_cast<IKySpecNativeCodeUtilities*>(raw)) {
      // Falls back to the active document when the child's record gave no document id.
      if (kyrIsNullWorkID(document) && gpKyDocManager) {
        IKyDocument* active = nullptr;
        if (gpKyDocManager->getActiveDocument(&active) == S_OK && active)
          document = active->getWorkId();
        if (active)
          active->Release();
      }
      utilities->EnsureActiveSpecificationObject(document);
      utilities->Release();
    }
    if (made)
      made->Release();
  }
  return S_OK;
}

HRESULT CKySpecificationObject::CreateChildForRecord(int recordId) {
  if (!m_pSpecification)
    return E_FAIL;
  KYRVariant partition;
  if (!m_pSpecification->GetRecordValue(recordId, SPC_FIELD_PARTITION, partition) || partition.IsEmpty())
    return E_FAIL;
  // S_FALSE tells that the record is not in the assembly partition and gets no child; a missing or
  // empty partition is E_FAIL above.
  if (partition.GetType() != KYRVT_STRING ||
      m_pSpecification->FindPartitionByName(partition.ToString()) != kAssemblyPartition || !gpKyObjManager)
    return S_FALSE;
  IKyObject* object = nullptr;
  if (gpKyObjManager->createObject(&object, IID_IKySpecificationObject, 0) != S_OK || !object) {
    if (object)
      object->Release();
    return S_FALSE;
  }
  void* raw = nullptr;
  object->QueryInterface(IID_IKySpecificationObject, &raw);
  IKySpecificationObject* child = static_cast<IKySpecificationObject*>(raw);
  // The child joins the document before its header is filled. Its interface reference is separate
  // from that of object, so it outlives the release below and is given back at the end.
  HRESULT hr = child ? gpKyObjManager->addObject(object) : E_FAIL;
  object->Release();
  if (FAILED(hr)) {
    if (child)
      child->Release();
    return S_FALSE;
  }
  // Both ids have to be set before PullFromParentRecord, which finds the parent and its record
  // through them.
  child->SetParentId(getWorkId());
  child->SetParentRecordId(recordId);
  child->PullFromParentRecord();
  child->Release();
  return S_OK;
}

// Keeps child entities in step with the records of this one. A new name or designation goes to the
// record's child, a new partition creates or erases a child, and other fields need no work.
HRESULT CKySpecificationObject::OnRecordFieldChanged(int recordId, int fieldId, int /*flags*/) {
  // The host calls in from outside the plug-in: its texts come from its own module.
  const TabulonResourceScope resources;
  if (fieldId != SPC_FIELD_PARTITION && fieldId != SPC_FIELD_MARK && fieldId != SPC_FIELD_NAME)
    return S_OK;
  if (!m_pSpecification)
    return E_FAIL;
  if (fieldId == SPC_FIELD_MARK || fieldId == SPC_FIELD_NAME) {
    IKySpecificationObject* child = FindChildOfRecord(recordId);
    if (!child)
      return S_FALSE;
    KYRVariant value;
    m_pSpecification->GetRecordValue(recordId, fieldId, value);
    // The parent flag is false because the value comes from this entity's own record; the child
    // still passes it on to its main format.
    if (fieldId == SPC_FIELD_NAME)
      child->SetName(TextOf(value), false, true);
    else
      child->SetDesignation(TextOf(value), false, true);
    child->Release();
    return S_OK;
  }
  KYRVariant partition;
  if (!m_pSpecification->GetRecordValue(recordId, SPC_FIELD_PARTITION, partition))
    return E_FAIL;
  // The record now belongs to the assembly partition, so a child is made for it. Any outcome other
  // than S_OK is answered as S_FALSE.
  if (partition.GetType() == KYRVT_STRING &&
      m_pSpecification->FindPartitionByName(partition.ToString()) == kAssemblyPartition)
    return CreateChildForRecord(recordId) == S_OK ? S_OK : S_FALSE;
  IKySpecificationObject* child = FindChildOfRecord(recordId);
  if (!child)
    return S_FALSE;
  // The record is in another partition now, so its child goes, together with the child's own
  // children and linked objects.
  child->EraseWithLinked(true);
  child->Release();
  return S_OK;
}

// ---- Class ----

HRESULT CreateSpcEntityObject(IUnknown** out) {
  if (!out)
    return S_OK;
  *out = nullptr;
  CKySpecificationObject* entity = new CKySpecificationObject;
  if (entity)
    *out = static_cast<IKyObject*>(entity);
  return S_OK;
}

// Ties the class id to CreateSpcEntityObject, so that createObject with this id, as in
// CreateChildForRecord, can make an entity. Without an object manager nothing is registered.
void RegisterSpcEntityClass() {
  if (gpKyObjManager)
    gpKyObjManager->registerClass(IID_IKySpecificationObject, CreateSpcEntityObject, u"Specification entity", -1,
                                  u"SpcEntity", 0);
}
