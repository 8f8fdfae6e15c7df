// The title block into the specification (SpcTitleBlock.h).

#include "Frame/SpcTitleBlock.h"

#include "Frame/SpcPlatformSync.h"
#include "KYRSpcLeader/KYRSpcLeader.h"

#include "Frame/KySpecificationObject.h"
#include "TabulonModule.h"
#include "Specification/LinkedFileManager.h"
#include "Specification/SpcEntity.h"
#include "Specification/SpcFields.h"
#include "Specification/SpcHost.h"
#include "Specification/SpcJournal.h"
#include "Specification/SpcSoundness.h"
#include "Specification/SpcTextUtils.h"
#include "Specification/Specification.h"
#include "resource.h"

#include <KyManagers.h>
#include <KyPartObject.h>
#include <KyrGeometry.h>
#include <KyrPtr.h>
#include <KyrSpcExports.h>
#include <afx.h>

#include <memory>
#include <type_traits>

namespace {

constexpr const WCHAR* kBlanks = u"\r\n\t ";

// The title-block properties in the order they are copied.
constexpr const WCHAR* kTitleBlockNames[] = {
    u"Author",        u"Control",           u"TechControl",       u"NormControl",       u"Approve",
    u"Add.text",      u"Add.subject",       u"Enterprise",        u"First use",         u"Author(date)",
    u"Control(date)", u"TechControl(date)", u"NormControl(date)", u"Add.subject(date)", u"Approve(date)",
    u"Original#",     u"Sign&date 1",       u"Instead#",          u"Duplicate#",        u"Sign&date 2",
    u"Reference#"};

// A property that cannot be read and one that is empty both give an empty text, so callers need
// just the IsEmpty test to choose a fallback or leave a field alone.
KyrStringW SourceText(ILinkedFileManager* manager, const WCHAR* name) {
  KYRVariant value;
  if (!manager->GetProperty(name, value) || value.IsEmpty())
    return KyrStringW();
  return value.ToString();
}

// Compares with the two Cyrillic capitals, so a Latin C or small letters do not count as the
// suffix. The length test comes first because a shorter text has no second-last character to read.
bool EndsWithAssemblySuffix(const KyrStringW& text) {
  const int length = text.GetLength();
  const WCHAR* t = text;
  return length >= 2 && t[length - 2] == u'С' && t[length - 1] == u'Б';
}

void SetProperty(ISpcBase* specification, const WCHAR* key, const KyrStringW& value) {
  SpcProperty property;
  MakeSpcProperty(property, key, value);
  specification->SetProperty(property);
}

KyrStringW LoadText(UINT id) {
  CString text;
  LoadResString(text, gTabulonModule, static_cast<int>(id));
  return KyrStringW(static_cast<const WCHAR*>(text));
}

// The host's class of standard (parametric) parts.
constexpr CLSID PipeObjectClassId = CLSID_KyPartObject;

// The host's listing flags of a standard part.
constexpr DWORD kPartHiddenFirst = 0x8000000;     // first word: hidden ...
constexpr DWORD kPartShownSecond = 0x2;           // ... unless the second word has this
constexpr DWORD kPartHiddenSecond = 0x10;         // second word: hidden
constexpr DWORD kPartAssemblySecond = 0x40000000; // second word: an assembly unit

// Standard field ids and partitions that a part fills.
constexpr int kFieldPartition = 0;
constexpr int kFieldFormat = 1;
constexpr int kFieldMark = 4;
constexpr int kFieldName = 5;
constexpr int kFieldNote = 7;
constexpr int kFieldMass = 8;
constexpr int kFieldMaterial = 10;
constexpr int kFieldDbId = 14;
constexpr int kFieldDbSubId = 15;
constexpr int kFieldSetIndex = 16;
constexpr LONG kPartitionAssemblyUnits = 3;
constexpr LONG kPartitionStandardParts = 4;

bool IsNonEmptyText(const KYRVariant& value) { return value.GetType() == KYRVT_STRING && !value.ToString().IsEmpty(); }

// A missing interface or any answer other than S_OK gives an empty variant. Callers therefore
// check the type of the value before they store it, and no separate error path is needed.
KYRVariant PartProperty(IKyPropertyAccess* properties, const WCHAR* name) {
  KYRVariant value;
  if (!properties || properties->getProperty(name, &value, 0) != S_OK)
    return KYRVariant();
  return value;
}

} // namespace

// The array owns one reference for each record in it. What it held before is released first, so
// the same array can be filled again, and whoever fills it must end with ReleaseAllInArray.
void CollectFlaggedRecords(KyrArray<IRecord*>& records, ISpcBase* specification) {
  ReleaseAllInArray(records);
  if (!specification)
    return;
  for (KYRPOSITION pos = specification->GetFirstRecordPosition(); pos;) {
    int id = -1;
    // The loop header has no step of its own; this call moves pos on. It must stay ahead of the
    // continue below, or a missing record would be visited again and again.
    specification->GetNextRecordId(pos, id);
    IRecord* record = specification->GetRecord(id);
    if (!record)
      continue;
    KYRVariant flags;
    record->GetValue(SPC_FIELD_FLAGS, flags);
    // A bit test rather than a comparison, so a record that carries other flags as well is still
    // taken as a document record.
    if (flags.GetType() == KYRVT_INT && (flags.GetInt() & SPC_RECORD_FLAG_DOCUMENT) != 0) {
      record->addRef();
      records.Add(record);
    }
  }
}

void ReleaseAllInArray(KyrArray<IRecord*>& records) {
  for (int i = 0; i < records.GetSize(); ++i)
    if (records[i])
      records[i]->release();
  records.RemoveAll();
}

void SetFieldOfRecords(KyrArray<IRecord*>& records, int fieldId, KYRVariant value) {
  for (int i = 0; i < records.GetSize(); ++i)
    if (records[i])
      records[i]->SetValue(fieldId, value);
}

// The document records (flagged so) of the specification; one is made when there is none. True when
// it was made here.
bool CollectDocumentRecords(ISpcBase* specification, KyrArray<IRecord*>& records) {
  // The array is empty after this exactly when no record carries the document flag, and that alone
  // decides whether one is added.
  CollectFlaggedRecords(records, specification);
  bool created = false;
  if (records.GetSize() == 0) {
    const int id = specification->AddRecord(-1);
    if (IRecord* record = id >= 0 ? specification->GetRecord(id) : nullptr) {
      record->SetValue(SPC_FIELD_PARTITION, KYRVariant(static_cast<LONG>(0)));
      record->SetValue(SPC_FIELD_POSITION, KYRVariant(static_cast<LONG>(-1)));
      record->SetValue(SPC_FIELD_SORT_ORDER, KYRVariant(static_cast<LONG>(0)));
      // This flag is what the second collection below looks for; without it the new record would
      // not be found and the array would stay empty.
      record->SetValue(SPC_FIELD_FLAGS, KYRVariant(static_cast<LONG>(SPC_RECORD_FLAG_DOCUMENT)));
      if (specification->GetDocumentType() == SPC_DOC_GROUP_B)
        record->SetValue(SPC_FIELD_PERFORMANCE, KYRVariant(static_cast<LONG>(-1)));
      created = true;
    }
    // Collects again instead of adding the new record by hand, so the array gets its own reference
    // in the same way as for records that were already there.
    CollectFlaggedRecords(records, specification);
  }
  return created;
}

// Source values by name, but for the mass and the zone, whose captions are skipped too.
void CopySourceFieldsByName(ISpcBase* specification, MObjPtr<ILinkedFileManager>& manager,
                            KyrArray<IRecord*>& records) {
  KyrStringW massCaption;
  KyrStringW zoneCaption;
  StripCaptionDot(&massCaption, LoadText(IDS_FIELD_MASS));
  StripCaptionDot(&zoneCaption, LoadText(IDS_FIELD_ZONE));
  KyrArray<KyrStringW> names;
  manager->GetPropertyNames(names);
  for (int i = 0; i < names.GetSize(); ++i) {
    const KyrStringW& name = names[i];
    const KyrStringW caption = manager->GetPropertyCaption(name);
    // The property name and its caption are both tested, so a mass or zone property is skipped
    // even when it is recognisable by just one of them.
    if (name == KyrStringW(u"Mass") || name == KyrStringW(u"Zone") || caption == massCaption || caption == zoneCaption)
      continue;
    const KyrStringW value = SourceText(manager, name);
    if (value.IsEmpty())
      continue;
    // The target field is found by the caption, not the property name. Name is left out here
    // because the designation step decides it and may still need the text the record already
    // holds.
    const int field = specification->FindFieldByName(caption);
    if (field >= 0 && field != SPC_FIELD_NAME)
      SetFieldOfRecords(records, field, KYRVariant(value));
  }
}

// With the drafting standard: the mark from the designation, the name from the drawing type.
void SetDraftingDesignation(ISpcBase* specification, MObjPtr<ILinkedFileManager>& manager,
                            KyrArray<IRecord*>& records) {
  // The assembly's own designation wins; the plain one is the fallback. Both the mark and the
  // property below are derived from whichever was found.
  KyrStringW designation = SourceText(manager, u"Assembly Designation");
  if (designation.IsEmpty())
    designation = SourceText(manager, u"Designation");
  if (!designation.IsEmpty()) {
    // Two copies go separate ways: the mark gains the suffix, while the property has it trimmed. A
    // designation "АБВ.010" gives the mark "АБВ.010 СБ"; "АБВ.010 СБ" stays as it is, since the
    // suffix is not added twice.
    KyrStringW mark = designation;
    mark.TrimRight(kBlanks);
    if (mark.GetLength() > 1 && !EndsWithAssemblySuffix(mark))
      mark += u" СБ";
    SetFieldOfRecords(records, SPC_FIELD_MARK, KYRVariant(mark));
    KyrStringW property = designation;
    TrimDesignationSuffix(property);
    SetProperty(specification, u"Designation", property);
  }
  KyrStringW type = SourceText(manager, u"Drawing type");
  if (type.IsEmpty()) {
    KYRVariant name;
    // Without a drawing type the first record's present name is kept, trimmed, and given to all
    // the records; the resource text comes last. Indexing 0 relies on the caller having checked
    // that the array is not empty.
    records[0]->GetValue(SPC_FIELD_NAME, name);
    if (name.GetType() == KYRVT_STRING) {
      type = name.ToString();
      type.TrimLeft(kBlanks);
      type.TrimRight(kBlanks);
    }
  }
  if (type.IsEmpty())
    type = LoadText(IDS_ASSEMBLY_DRAWING);
  SetFieldOfRecords(records, SPC_FIELD_NAME, KYRVariant(type));
}

// Without the drafting standard: the drawing name, the mark and the designation; the name from the
// drawing type for a record made here. True when a record or property changed.
bool SetDesignation(ISpcBase* specification, MObjPtr<ILinkedFileManager>& manager, KyrArray<IRecord*>& records,
                    bool modellingHost, bool created) {
  bool changed = false;
  const KyrStringW drawingName = SourceText(manager, u"DrawingName");
  if (!drawingName.IsEmpty()) {
    SetProperty(specification, u"DrawingName", drawingName);
    changed = true;
  }
  KyrStringW designation = SourceText(manager, u"Assembly Designation");
  if (designation.IsEmpty())
    designation = SourceText(manager, u"Designation");
  if (!designation.IsEmpty()) {
    // The two-digit ending has to go before the suffix is appended, because afterwards it would no
    // longer stand at the end of the text.
    if (modellingHost)
      StripTwoDigitSuffix(designation);
    designation.TrimRight(kBlanks);
    if (designation.GetLength() > 1 && !EndsWithAssemblySuffix(designation))
      designation += u" СБ";
    SetFieldOfRecords(records, SPC_FIELD_MARK, KYRVariant(designation));
    changed = true;
  }
  // Read afresh, because the variable above may hold the assembly designation and by now carries
  // the suffix. There is no fallback here: without a plain designation the property keeps its
  // value.
  KyrStringW property = SourceText(manager, u"Designation");
  if (!property.IsEmpty()) {
    if (modellingHost)
      StripTwoDigitSuffix(property);
    if (!property.IsEmpty())
      TrimDesignationSuffix(property);
    SetProperty(specification, u"Designation", property);
  }
  // A record that existed before keeps its name; just one made in this run is named from the
  // drawing type or, failing that, the resource text.
  if (created) {
    KyrStringW type = SourceText(manager, u"Drawing type");
    if (type.IsEmpty())
      type = LoadText(IDS_ASSEMBLY_DRAWING);
    SetFieldOfRecords(records, SPC_FIELD_NAME, KYRVariant(type));
    changed = true;
  }
  return changed;
}

// The format: from the source in 3D or with the drafting standard (true when it was set), else the
// document's format names, given to the owner entity and its parent's record too.
bool SetFormatField(ISpcBase* specification, MObjPtr<ILinkedFileManager>& manager, KyrArray<IRecord*>& records,
                    bool is3D, bool draftingStandard, bool modellingHost, bool native) {
  if (is3D || draftingStandard) {
    const KyrStringW format = SourceText(manager, u"Format");
    // An empty source format leaves the format in the records as it was, and false tells the
    // caller that nothing was set.
    if (format.IsEmpty())
      return false;
    SetFieldOfRecords(records, SPC_FIELD_FORMAT, KYRVariant(format));
    return true;
  }
  if (modellingHost)
    return false;
  const KyrStringW format = manager->GetFormatNames(native);
  SetFieldOfRecords(records, SPC_FIELD_FORMAT, KYRVariant(format));
  kyrWorkID ownerWorkId;
  specification->GetOwnerWorkId(&ownerWorkId);
  // The owner entity is updated only when the specification is not native. GetOwnerEntity hands
  // out a reference, which is why the entity and the parent are each released below.
  if (!native)
    if (IKySpecificationObject* entity = GetOwnerEntity(ownerWorkId)) {
      entity->SetFormat(format, false, false);
      // The parent's record id and work id must be read before the entity is released. A negative
      // record id means there is no parent record to update, and the parent is then not looked up.
      const int parentRecord = entity->GetParentRecordId();
      kyrWorkID parentId;
      entity->GetParentId(&parentId);
      entity->Release();
      IKySpecificationObject* parent = parentRecord >= 0 ? GetOwnerEntity(parentId) : nullptr;
      if (parent) {
        if (CSpecification* parentSpecification = parent->GetSpecification()) {
          KYRVariant value(format);
          parentSpecification->SetRecordValue(parentRecord, SPC_FIELD_FORMAT, value);
          parentSpecification->release();
        }
        parent->Release();
      }
    }
  return false;
}

// Links the source document, writes the document records as one judged step, then copies the
// title-block properties and unlinks. The source must stay linked throughout, since SourceText
// reads from it in both stages. False means no specification, manager, link or document record, or
// a write that was put back.
bool UpdateSpecificationFromDocument(ISpcBase* specification) {
  if (!specification)
    return false;
  const TabulonResourceScope resources;
  MObjPtr<ILinkedFileManager> manager;
  manager.Attach(specification->GetLinkedFileManager());
  if (!manager)
    return false;
  const bool is3D = specification->Is3D();
  const bool native = !is3D && UsesNativeSpecification(true);
  kyrWorkID owner;
  if (!is3D && !native)
    GetSpecificationOwnerRef(&owner, specification);
  // The owner is resolved just for a specification that is neither 3D nor native; otherwise, or
  // when its id is null, Link receives a null pointer. A negative answer ends the update before
  // anything is written.
  if (manager->Link(nullptr, nullptr, kyrIsNullWorkID(owner) ? nullptr : &owner, native, is3D) < 0)
    return false;

  // The document records' writes are judged by the specification's check as one: a title block
  // that would break a rule more often than before (Partition 0 on a style that lacks it) is put
  // back whole, the records it made too, and named.
  KyrArray<IRecord*> records;
  bool found = false;
  bool result = true;
  // The lambda captures by reference, so found, result and records carry its outcome to the code
  // after the judged write.
  auto write = [&] {
    const bool created = CollectDocumentRecords(specification, records);
    found = records.GetSize() != 0;
    if (!found)
      return;
    // The copy by caption comes first so that the specific steps after it have the last word. The
    // partition, for instance, is set back to 0 even if a source caption matched that field.
    CopySourceFieldsByName(specification, manager, records);
    SetFieldOfRecords(records, SPC_FIELD_PARTITION, KYRVariant(static_cast<LONG>(0)));

    bool changed = false;
    const bool draftingStandard = IsDraftingStandardMode();
    const bool modellingHost = SpcHostType() == KY_HOST_3D_MODELLING;
    if (draftingStandard) {
      SetDraftingDesignation(specification, manager, records);
      changed = true;
    } else {
      changed = SetDesignation(specification, manager, records, modellingHost, created);
    }
    const KyrStringW material = SourceText(manager, u"Material");
    if (!material.IsEmpty())
      SetFieldOfRecords(records, SPC_FIELD_MATERIAL, KYRVariant(material));

    if (SetFormatField(specification, manager, records, is3D, draftingStandard, modellingHost, native))
      changed = true;

    // A document record made here that received nothing goes again, and the answer says so.
    if (created && !changed) {
      for (int i = 0; i < records.GetSize(); ++i)
        if (records[i])
          specification->DeleteRecord(records[i]->GetId());
      result = false;
    }
  };
  std::unique_ptr<SpcFault> fault;
  // The judged write needs the concrete class. Any other implementation of the interface is
  // written directly, and fault then stays null.
  if (auto* whole = dynamic_cast<CSpecification*>(specification))
    fault = SpcWriteJudged(*whole, write);
  else
    write();
  if (!found)
    return false;
  // A fault makes the answer false but does not end the update: the properties below are still
  // copied. The message needs the host context and is left out without it.
  if (fault) {
    result = false;
    if (gpKyContext)
      gpKyContext->showMessageBox(
          KyrStringW((u"The title block is not taken into the specification: " + fault->text).c_str()),
          MB_ICONEXCLAMATION);
  }

  if (!native)
    for (const WCHAR* name : kTitleBlockNames) {
      // Removed before it is read, so a property that is now empty in the source also disappears
      // from the specification instead of keeping its old text.
      specification->RemoveProperty(name);
      const KyrStringW value = SourceText(manager, name);
      if (!value.IsEmpty())
        SetProperty(specification, name, value);
    }

  ReleaseAllInArray(records);
  manager->Unlink();
  return result;
}

// With platformFlag the object or part list is synchronised and its success is the answer; without
// it the drawing leaders are linked and the answer is 1 for any specification.
int UpdateSpcLinks(ISpcBase* specification, int mode, int platformFlag) {
  if (!specification)
    return 0;
  if (platformFlag) {
    const bool result =
        specification->Is3D() ? UpdateFromPartList(specification, mode) : UpdateFrom3DPlatform(specification, mode);
    // Runs in both modes and even after a failed synchronisation; its own result does not enter
    // the answer.
    UpdateSpecificationFromDocument(specification);
    return result ? 1 : 0;
  }
  LinkDrawingLeaders(specification, mode);
  // Tests for exactly 1, so another non-zero mode links the leaders without touching the title
  // block.
  if (mode == 1)
    UpdateSpecificationFromDocument(specification);
  return 1;
}

// The host binds it by name through this type.
static_assert(std::is_same_v<decltype(&FillRecordFromObject), PFN_FillRecordFromObject>);

// Every test that can refuse the object comes before the first write to fields, so false leaves
// the caller's list as it was. After that the optional values are written when they have the
// expected type, and the others are skipped.
bool FillRecordFromObject(RecordFieldList& fields, const kyrWorkID& objectId) {
  if (!gpKyObjManager)
    return false;
  IKyObject* object = nullptr;
  if (gpKyObjManager->getObject(&object, objectId) != S_OK || !object) {
    if (object)
      object->Release();
    return false;
  }
  void* partPointer = nullptr;
  void* propertiesPointer = nullptr;
  const bool isPart = object->QueryInterface(PipeObjectClassId, &partPointer) == S_OK && partPointer;
  // The property interface is optional: with a null pointer PartProperty gives empty values, and
  // the part is still listed with its name, ids and a standard partition.
  if (isPart && object->QueryInterface(IID_IKyPropertyAccess, &propertiesPointer) != S_OK)
    propertiesPointer = nullptr;
  // The object can go now, because each interface obtained from it holds a reference of its own.
  object->Release();
  if (!isPart)
    return false;
  IKyParametricPart* part = static_cast<IKyParametricPart*>(partPointer);
  IKyPropertyAccess* properties = static_cast<IKyPropertyAccess*>(propertiesPointer);
  // Releases both interfaces on every way out from here on, including the early returns for hidden
  // parts.
  struct Holders {
    IKyParametricPart* part;
    IKyPropertyAccess* properties;
    ~Holders() {
      part->Release();
      if (properties)
        properties->Release();
    }
  } holders{part, properties};

  DWORD first = 0;
  DWORD second = 0;
  if (FAILED(part->getFlagWords(&first, &second)))
    return false;
  // With 0x8000000 in the first word, a second word of 0 hides the part and 0x2 lists it again;
  // 0x12 hides it after all, since 0x10 counts regardless of the other flags.
  if (((first & kPartHiddenFirst) && !(second & kPartShownSecond)) || (second & kPartHiddenSecond))
    return false;

  // Only a listed part changes the list.
  fields.key = KYRVariant(objectId);
  // An empty description leaves the mark alone, whereas the name below is written even when it is
  // empty.
  const KYRVariant description = PartProperty(properties, u"strPartDescription");
  if (IsNonEmptyText(description))
    fields.SetValue(kFieldMark, description);
  KyrStringW name;
  part->getPartName(name);
  fields.SetValue(kFieldName, KYRVariant(name));
  DbId dbId;
  part->getDbId(&dbId);
  fields.SetValue(kFieldDbId, KYRVariant(dbId.AsDouble()));
  fields.SetValue(kFieldDbSubId, KYRVariant(LONG{0}));
  fields.SetValue(kFieldSetIndex, KYRVariant(static_cast<LONG>(part->getSetIndex())));
  const KYRVariant mass = PartProperty(properties, u"massa");
  // Stored only as a double; a mass given as text or an integer is passed over rather than
  // converted.
  if (mass.GetType() == KYRVT_DOUBLE)
    fields.SetValue(kFieldMass, mass);
  const KYRVariant material = PartProperty(properties, u"material");
  if (material.GetType() == KYRVT_STRING)
    fields.SetValue(kFieldMaterial, material);
  KyrNamedValueList params;
  if (SUCCEEDED(part->getParams(params, 1))) {
    EntityParam param;
    // The same param serves both lookups, so each checks its own success and the text type before
    // using it.
    if (params.Lookup(u"strFormat", param) && param.m_nType == KYRPARAM_TEXT)
      fields.SetValue(kFieldFormat, KYRVariant(param.m_strText));
    if (params.Lookup(u"strNote", param) && param.m_nType == KYRPARAM_TEXT)
      fields.SetValue(kFieldNote, KYRVariant(param.m_strText));
  }
  // A partition text set on the part wins and is stored as text. Otherwise the number is chosen by
  // the second word: with 0x40000000 set it is 3, without it 4.
  const KYRVariant partition = PartProperty(properties, u"SpecPartition");
  if (IsNonEmptyText(partition))
    fields.SetValue(kFieldPartition, partition);
  else
    fields.SetValue(kFieldPartition,
                    KYRVariant(second & kPartAssemblySecond ? kPartitionAssemblyUnits : kPartitionStandardParts));
  return true;
}
