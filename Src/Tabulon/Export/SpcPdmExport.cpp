// The exports of a specification to the PDM product (one item per record, stale items removed)
// and to the host's document tree (the specification, its partitions, positions and documents).

#include "Export/SpcExportEntries.h"
#include "Export/SpcExportCoverage.h"
#include "Export/SpcPerformanceSets.h"
#include "TabulonModule.h"
#include "Specification/LinkedFileManager.h"
#include "Specification/SpcEqualRecords.h"
#include "Specification/SpcFields.h"
#include "Specification/SpcRecord.h"
#include "Specification/SpcTextUtils.h"
#include "Specification/Specification.h"
#include "resource.h"

#include <KyManagers.h>
#include <KyPdm.h>
#include <KyrPtr.h>
#include <afx.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// Turns the records of a specification into items of the PDM gateway or nodes of the document
// tree. Both exports run ExportTitleBlock before they write, then walk the partitions by index,
// take the record ids for each from the set functions of SpcPerformanceSets.h, and hand the
// records to ExportRecordToPdm or AddPositionNode. The ledger notes which record was written to
// which place and goes to FinishExport, which gives the result. PDM items are matched by
// designation and name, so both arrays must be complete before DeleteStaleItems removes what they
// do not list.
constexpr int kPartitionDocumentation = 0;
constexpr int kPartitionAssembly = 2;
constexpr int kPartitionParts = 3;
constexpr DWORD kMessageFlags = 48;
constexpr int kDocumentNodeKind = 162;
constexpr LONG kFlagDrawingDocument = 0x20;

bool IsGroupType(int type) { return type == SPC_DOC_GROUP_A || type == SPC_DOC_GROUP_B; }

KyrStringW ResourceText(UINT id) {
  const TabulonResourceScope resources;
  CString text;
  LoadResString(text, gTabulonModule, static_cast<int>(id));
  return KyrStringW(static_cast<const WCHAR*>(text));
}

// Without a host context the answer is 0, which is not IDYES, so the overwrite question in
// ExportToProjectTree then counts as a refusal.
int ShowMessage(const WCHAR* text, DWORD flags) { return gpKyContext ? gpKyContext->showMessageBox(text, flags) : 0; }

// A host object of the class, through its interface of that id, with one reference; null when the
// class is unknown.
template <class I> I* MakeHostObject(const CLSID& classId, const IID& iid) {
  if (!gpKyObjManager)
    return nullptr;
  IKyObject* made = nullptr;
  if (FAILED(gpKyObjManager->createObject(&made, classId, 0)) || !made)
    return nullptr;
  // The id passed must belong to I, since the untyped pointer is cast to it unchecked.
  // QueryInterface adds a reference of its own, so releasing the first pointer leaves the caller
  // exactly one.
  void* found = nullptr;
  const HRESULT hr = made->QueryInterface(iid, &found);
  made->Release();
  return SUCCEEDED(hr) ? static_cast<I*>(found) : nullptr;
}

KyrStringW Text(const KYRVariant& value) {
  switch (value.GetType()) {
  case KYRVT_INT:
  case KYRVT_DOUBLE:
  case KYRVT_BOOL:
  case KYRVT_STRING: return value.ToString();
  default: return KyrStringW();
  }
}

KyrStringW FieldText(IRecord* record, int field) {
  KYRVariant value;
  if (!record || !record->GetValue(field, value))
    return KyrStringW();
  return Text(value);
}

// Integers and doubles are taken as they are and a string is parsed. A boolean, a string that does
// not parse and a missing field all give 0, which cannot be told from a stored 0.
double FieldNumber(IRecord* record, int field) {
  KYRVariant value;
  if (!record || !record->GetValue(field, value))
    return 0;
  if (value.GetType() == KYRVT_INT || value.GetType() == KYRVT_DOUBLE)
    return value.GetDouble();
  KYRVariant number;
  return value.GetType() == KYRVT_STRING && number.FromString(KYRVT_DOUBLE, value.ToString()) ? number.GetDouble() : 0;
}

// The text without the two-character line-break marks and, when asked, without '#'.
KyrStringW Plain(const KyrStringW& text, bool withoutHashes) {
  // A mark is dropped without a space in its place: in Bolt\nM8 the backslash stands at index 4,
  // the inner step moves to the n at 5 and the loop goes on at M, giving BoltM8. A backslash at
  // the very end has no partner and stays.
  std::u16string out;
  const std::u16string in(static_cast<const WCHAR*>(text));
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == u'\\' && i + 1 < in.size() && in[i + 1] == u'n') {
      ++i;
      continue;
    }
    if (withoutHashes && in[i] == u'#')
      continue;
    out += in[i];
  }
  return KyrStringW(out.c_str());
}

KyrStringW WithoutHashes(const KyrStringW& text) {
  std::u16string out;
  for (const WCHAR* c = text; *c; ++c)
    if (*c != u'#')
      out += *c;
  return KyrStringW(out.c_str());
}

// The record's File made absolute against the folder of the active document; empty without one.
KyrStringW AbsoluteFile(IRecord* record) {
  const KyrStringW file = FieldText(record, SPC_FIELD_FILE);
  if (file.IsEmpty())
    return file;
  CString absolute;
  MakeAbsolutePath(absolute, file, GetActiveDocumentName());
  return KyrStringW(static_cast<const WCHAR*>(absolute));
}

// Minus one covers a missing field and one that is not an integer, so a position stored as text
// counts as none. The callers ask for a value above 0, which rules out a stored 0 as well.
int PositionOf(IRecord* record) {
  KYRVariant value;
  if (!record || !record->GetValue(SPC_FIELD_POSITION, value) || value.GetType() != KYRVT_INT)
    return -1;
  return value.GetInt();
}

// The items of the open document that match none of the (designation, name) pairs go.
void DeleteStaleItems(IFbvPdmGateway* gateway, const KyrArray<KyrStringW>& designations,
                      const KyrArray<KyrStringW>& names) {
  if (gateway->FirstItem() < 0)
    return;
  do {
    KyrStringW designation;
    KyrStringW name;
    gateway->GetItemDesignation(&designation);
    gateway->GetItemName(&name);
    bool kept = false;
    // The arrays are parallel, so entry i of both must describe one item, and the comparison is
    // exact. An item with the same designation under a changed name matches nothing and is
    // removed. Empty arrays keep nothing.
    for (int i = 0; i < designations.GetSize() && !kept; ++i)
      kept = designations[i] == designation && names[i] == name;
    if (!kept)
      gateway->DeleteItem();
  } while (gateway->NextItem() >= 0);
}

std::u16string GuidText(const GUID& id) {
  WCHAR text[40] = {};
  ::StringFromGUID2(id, text, 40);
  return std::u16string(text);
}

// The title block's attributes the user chose, but for the drawing name and the designation (set
// apart); the additional text by its subject.
void SetChosenAttributes(CSpecification* spec, MObjPtr<IKyDocTreeNode>& specificationNode,
                         const KyrArray<KyrStringW>& chosen) {
  for (int i = 0; i < chosen.GetSize(); ++i) {
    const KyrStringW& name = chosen[i];
    if (name == KyrStringW(u"DrawingName") || name == KyrStringW(u"Designation"))
      continue;
    if (name == KyrStringW(u"Add.text")) {
      const KyrStringW text = SpcPropertyValue(spec, u"Add.text");
      const KyrStringW subject = SpcPropertyValue(spec, u"Add.subject");
      if (!text.IsEmpty() && !subject.IsEmpty())
        specificationNode->SetAttribute(u"Add.text", KYRVariant(static_cast<const WCHAR*>(subject)), 1);
      continue;
    }
    const KyrStringW value = SpcPropertyValue(spec, name);
    if (!value.IsEmpty())
      specificationNode->SetAttribute(name, KYRVariant(static_cast<const WCHAR*>(value)), 1);
  }
}

// The fields the tree has attributes for, in the style's order.
std::vector<int> FieldsWithAttributes(CSpecification* spec, MObjPtr<IKyDocTree>& tree) {
  std::vector<int> copied;
  for (int i = 0; i < spec->GetFieldCount(); ++i) {
    const int field = spec->GetFieldId(i);
    int type = 0;
    int flags = 0;
    spec->GetFieldType(field, &type);
    spec->GetFieldFlags(field, &flags);
    if (flags == 3 || type == 11 || field == SPC_FIELD_PARTITION || field == SPC_FIELD_NAME ||
        field == SPC_FIELD_FILE || field == SPC_FIELD_SHOW_COUNT)
      continue;
    KyrStringW key;
    spec->GetFieldCaption(&key, field);
    IKyDocTreeAttribute* definition = nullptr;
    tree->FindAttribute(&definition, key, 0);
    if (definition) {
      definition->Release();
      copied.push_back(field);
    }
  }
  return copied;
}

// A position node for a record with a name or a mark: its fields, a reference to the node of the
// document it designates, and a document node for its file. False when no position node was made.
bool AddPositionNode(CSpecification* spec, MObjPtr<IKyDocTree>& tree, MObjPtr<IKyDocTreeNode>& section, IRecord* record,
                     const KyrStringW& designation, const std::vector<int>& copied, int partitionId,
                     const KyrStringW& documentPath) {
  // Both reads come before the null test because FieldText accepts a null record;
  // ExportToProjectTree relies on this and passes on the result of GetRecord unchecked.
  const KyrStringW name = WithoutHashes(FieldText(record, SPC_FIELD_NAME));
  const KyrStringW mark = FieldText(record, SPC_FIELD_MARK);
  if (!record || (name.IsEmpty() && mark.IsEmpty()))
    return false;
  MObjPtr<IKyDocTreeNode> position;
  {
    IKyDocTreeNode* made = nullptr;
    tree->CreateNode(&made, u"_POSITION_");
    position.Attach(made);
  }
  if (!position)
    return false;
  position->SetParent(section);
  position->SetName(name);
  // A record that carries the specification's own designation would find the specification's node,
  // so it gets no reference. For others the lookup may find nothing, and the attribute is then
  // left out.
  if (!mark.IsEmpty() && mark != designation) {
    IKyDocTreeNode* found = nullptr;
    tree->FindByDesignation(&found, mark);
    MObjPtr<IKyDocTreeNode> referenced;
    referenced.Attach(found);
    if (referenced)
      position->SetAttribute(u"ObjReference", KYRVariant(GuidText(referenced->GetId()).c_str()), 0);
  }
  for (size_t k = 0; k < copied.size(); ++k) {
    KYRVariant value;
    if (!record->GetValue(copied[k], value))
      continue;
    if (copied[k] == SPC_FIELD_POSITION && PositionOf(record) <= 0)
      continue;
    KyrStringW display;
    spec->GetFieldName(&display, copied[k]);
    position->SetAttribute(display, value, 1);
    position->SetOrder(static_cast<double>(k));
  }
  KyrStringW path = AbsoluteFile(record);
  KYRVariant flags;
  // A documentation record without a File falls back on the active document when its flags hold
  // the 0x20 bit: 0x21 qualifies, 0x01 does not.
  if (path.IsEmpty() && partitionId == kPartitionDocumentation && record->GetValue(SPC_FIELD_FLAGS, flags) &&
      flags.GetType() == KYRVT_INT && (flags.GetInt() & kFlagDrawingDocument))
    path = documentPath;
  if (path.IsEmpty())
    return true;
  MObjPtr<IKyDocTreeNode> document;
  {
    IKyDocTreeNode* made = nullptr;
    tree->CreateNode(&made, u"_DOCUMENT_");
    document.Attach(made);
  }
  if (!document)
    return true;
  document->SetParent(position);
  document->SetKind(kDocumentNodeKind);
  document->SetAttribute(u"Path", KYRVariant(static_cast<const WCHAR*>(path)), 0);
  const std::u16string full(static_cast<const WCHAR*>(path));
  const size_t slash = full.find_last_of(u"\\/");
  // The name is what follows the last separator of either kind, so D:\Docs\plan.pdf gives
  // plan.pdf; a path with no separator is used whole.
  document->SetName(KyrStringW((slash == std::u16string::npos ? full : full.substr(slash + 1)).c_str()));
  return true;
}

} // namespace

// Sends one record into the document the gateway has open and appends its designation and name to
// the arrays. They grow by one even when the item cannot be added, and stay as they are for a
// record with neither mark nor name, although that returns true; callers therefore need both the
// result and the size to learn whether an item was made.
bool SpcExport::ExportRecordToPdm(CSpecification& spc, IFbvPdmGateway* gateway, KyrArray<KyrStringW>& designations,
                                  KyrArray<KyrStringW>& names, const WCHAR* partitionName, IRecord* record,
                                  const WCHAR* prefix) {
  if (!gateway || !record)
    return false;
  const KyrStringW mark = Plain(FieldText(record, SPC_FIELD_MARK), true);
  KyrStringW name = Plain(FieldText(record, SPC_FIELD_NAME), true);
  if (mark.IsEmpty() && name.IsEmpty())
    return true;
  // With prefix Pump the name Assembly drawing becomes Pump. Assembly drawing. The empty test
  // above comes first, so a record with neither mark nor name does not become an item made of the
  // prefix alone.
  if (prefix && *prefix) {
    KyrStringW joined(prefix);
    joined += u". ";
    joined += name;
    name = joined;
  }
  if (gateway->AddItem(mark, name) < 0) {
    ShowMessage(ResourceText(IDS_PDM_ADD_ITEM_FAILED), kMessageFlags);
    // The item the document may still have from an earlier export stays.
    designations.Add(mark);
    names.Add(name);
    return false;
  }
  gateway->SetItemPartition(partitionName ? partitionName : u"");
  gateway->SetItemFormat(FieldText(record, SPC_FIELD_FORMAT));
  gateway->SetItemZone(FieldText(record, SPC_FIELD_ZONE));
  gateway->SetItemCount(FieldNumber(record, SPC_FIELD_COUNT), 0);
  gateway->SetItemNote(Plain(FieldText(record, SPC_FIELD_NOTE), false), 0);
  gateway->SetItemMass(FieldNumber(record, SPC_FIELD_MASS));
  if (PositionOf(record) > 0)
    gateway->SetItemPosition(FieldText(record, SPC_FIELD_POSITION), 0);
  gateway->SetItemStandard(FieldText(record, SPC_FIELD_GOST));
  gateway->SetItemCode(FieldText(record, SPC_FIELD_KOD));
  gateway->SetItemMaterial(Plain(FieldText(record, SPC_FIELD_MATERIAL), false));
  int field = -1;
  KYRVariant value;
  while (record->NextField(field, value)) {
    // Fields with a setter of their own, and the item id written further down, are not repeated as
    // attributes. The first test spans a range of numeric ids, so a new field numbered between
    // SPC_FIELD_PARTITION and SPC_FIELD_MASS would be left out as well.
    const bool own = (field >= SPC_FIELD_PARTITION && field <= SPC_FIELD_MASS) || field == SPC_FIELD_MATERIAL ||
                     field == SPC_FIELD_FILE || field == SPC_FIELD_GOST || field == SPC_FIELD_KOD ||
                     field == SPC_FIELD_FBVID;
    if (!own) {
      KyrStringW display;
      spc.GetFieldName(&display, field);
      if (!display.IsEmpty())
        gateway->SetItemAttribute(display, Text(value));
    }
    value = KYRVariant();
  }
  gateway->SaveItem();
  const KyrStringW file = AbsoluteFile(record);
  if (!file.IsEmpty()) {
    IKyFileObject* held = nullptr;
    gateway->GetItemFile(&held);
    MObjPtr<IKyFileObject> object;
    object.Attach(held ? held : MakeHostObject<IKyFileObject>(CLSID_KyFileObject, IID_IKyFileObject));
    if (object && object->SetPath(file) >= 0)
      gateway->SetItemFile(object);
  }
  // The id goes into the record that was sent. When that is a temporary copy, ExportToPdm has to
  // carry it to the original.
  record->SetValue(SPC_FIELD_FBVID, KYRVariant(static_cast<LONG>(gateway->GetItemId())));
  KyrStringW designation;
  KyrStringW stored;
  // The pair is read back from the gateway rather than taken from mark and name, so that
  // DeleteStaleItems compares texts in the form the gateway itself returns.
  gateway->GetItemDesignation(&designation);
  gateway->GetItemName(&stored);
  designations.Add(designation);
  names.Add(stored);
  return true;
}

namespace {

// The items sent into one document: it holds one item per designation and name, so a record sent
// onto an item another record made takes its place, and the item keeps the count sent last: a
// record sent there with another count has no count of its own in the document.
class PdmDocumentItems {
public:
  void Sent(SpcExportLedger& ledger, int id, IRecord* sent, const KyrStringW& designation, const KyrStringW& name,
            int place) {
    // The list for one item keeps the order of sending, so its last entry has the count the item
    // ends up with.
    m_items[{static_cast<const WCHAR*>(designation), static_cast<const WCHAR*>(name)}].push_back(
        {id, FieldNumber(sent, SPC_FIELD_COUNT), place});
    ledger.Wrote(id, place);
  }
  // The document is complete: the records whose count its items do not hold.
  void Finish(SpcExportLedger& ledger) {
    // Compares each count with the last one sent: for counts 2, 3 and 3 on one item, the first
    // record is reported as replaced and the other two are not.
    for (const auto& [item, sent] : m_items)
      for (const Held& held : sent)
        if (held.count != sent.back().count)
          ledger.Replaced(held.id, held.place);
    m_items.clear();
  }

private:
  struct Held {
    int id;
    double count;
    int place;
  };
  std::map<std::pair<std::u16string, std::u16string>, std::vector<Held>> m_items;
};

} // namespace

// Returns 0 when the export could not start and also when a single record or document failed. In
// the second case the remaining records have been sent and stale items removed all the same, but
// FinishExport is not reached.
int SpcExport::ExportToPdm(CSpecification& spc) {
  KyrArray<KyrStringW> chosen;
  if (!SpcExport::ExportTitleBlock(spc, chosen, false))
    return 0;
  MObjPtr<IFbvPdmGateway> gateway;
  gateway.Attach(MakeHostObject<IFbvPdmGateway>(CLSID_FbvPdmGateway, IID_IFbvPdmGateway));
  if (!gateway) {
    ShowMessage(ResourceText(IDS_EXPORT_ERROR), kMessageFlags);
    return 0;
  }
  const KyrStringW drawingName = SpcPropertyValue(&spc, u"DrawingName");
  const KyrStringW designation = SpcPropertyValue(&spc, u"Designation");
  const int type = spc.GetDocumentType();
  // Only documentation records get the drawing name before their own. The pointer leads into
  // drawingName, which must stay unchanged and alive as long as the lambda is used.
  auto prefixOf = [&](int partitionId) -> const WCHAR* {
    return partitionId == kPartitionDocumentation ? static_cast<const WCHAR*>(drawingName) : nullptr;
  };
  bool failed = false;
  KyrStringW documentText;
  SpcExportLedger ledger;

  if (!IsGroupType(type)) {
    if (gateway->OpenDocument(designation, drawingName, -1) < 0) {
      ShowMessage(ResourceText(IDS_EXPORT_ERROR), kMessageFlags);
      return 0;
    }
    const int documentId = gateway->GetDocumentId();
    const int documentKey = gateway->GetDocumentKey();
    gateway->GetDocumentText(&documentText);
    // One read of the records serves every section: the walk changes no section field.
    CSpecification::SectionReading reading(spc);
    KyrArray<KyrStringW> designations;
    KyrArray<KyrStringW> names;
    PdmDocumentItems items;
    const std::vector<int> sets = type == SPC_DOC_WIRING ? WiringSets(spc) : std::vector<int>{0};
    for (int i = 0; i < spc.GetPartitionCount(); ++i) {
      const int partitionId = spc.GetPartitionId(i);
      KyrIntArray ids;
      PartitionIds(spc, reading, type, partitionId, sets, ids);
      for (int r = 0; r < ids.GetSize(); ++r) {
        IRecord* record = spc.GetRecord(ids[r]);
        if (!record)
          continue;
        // If the arrays hold 4 entries before the call, this record's pair is entry 4 afterwards.
        // A record with neither mark nor name returns true but leaves the size at 4, so it is not
        // noted as sent.
        const int before = designations.GetSize();
        if (!SpcExport::ExportRecordToPdm(spc, gateway, designations, names, spc.GetPartitionName(partitionId), record,
                                          prefixOf(partitionId)))
          failed = true;
        else if (designations.GetSize() > before)
          items.Sent(ledger, ids[r], record, designations[before], names[before],
                     type == SPC_DOC_WIRING ? ExportSet(record) : 0);
        gateway->SaveItem();
      }
    }
    items.Finish(ledger);
    DeleteStaleItems(gateway, designations, names);
    spc.SetPdmDocument(documentId, documentKey);
  } else {
    const int documentId = gateway->GetDocumentId();
    const int documentKey = gateway->GetDocumentKey();
    gateway->GetDocumentText(&documentText);
    // One read of the records serves every performance's sections and the item groups: the walk
    // changes no section field.
    CSpecification::SectionReading reading(spc);
    KyrIntArray listed;
    reading.ListAll(listed);
    const SpcEqualRecords equal(&spc, listed);
    const SpcPerformanceSets sets = CollectPerformanceSets(&spc, equal);
    const std::map<int, std::set<int>> commonOf = CommonOfPerformances(spc, equal, sets);
    for (const auto& [number, own] : sets.performances) {
      // A performance opens its own document whenever it has records to send, so no record
      // lands in the document of another performance.
      if (own.empty() && sets.common.empty())
        continue;
      // Performance 0 has an empty suffix and uses the plain designation; number 2 turns AB.100
      // into AB.100-02, and the drawing name gets the same suffix.
      const std::u16string suffix = PerformanceSuffix(number);
      if (gateway->OpenDocument(designation + KyrStringW(suffix.c_str()), drawingName + KyrStringW(suffix.c_str()),
                                -1) < 0) {
        failed = true;
        continue;
      }
      ledger.Open(number);
      const auto common = commonOf.find(number);
      KyrArray<KyrStringW> designations;
      KyrArray<KyrStringW> names;
      PdmDocumentItems items;
      for (int i = 0; i < spc.GetPartitionCount(); ++i) {
        const int partitionId = spc.GetPartitionId(i);
        KyrIntArray ids;
        PerformancePartitionIds(spc, reading, type, number, partitionId,
                                common == commonOf.end() ? std::set<int>() : common->second, ids);
        // Both start afresh for each partition, so a position is not carried from one partition
        // into the next.
        KyrStringW lastName;
        int lastPosition = 0;
        for (int r = 0; r < ids.GetSize(); ++r) {
          IRecord* record = spc.GetRecord(ids[r]);
          // In group type B the id list holds every record of the partition, so records that
          // belong only to other performances are dropped here, before they can touch the
          // remembered name and position.
          if (!record || (!sets.common.count(ids[r]) && !own.count(ids[r])))
            continue;
          MObjPtr<IRecord> copy;
          if (type == SPC_DOC_GROUP_B && (partitionId == kPartitionAssembly || partitionId == kPartitionParts)) {
            const int position = PositionOf(record);
            const KyrStringW name = FieldText(record, SPC_FIELD_NAME);
            // A record without a position takes that of the last positioned record if the names
            // match, and takes it on a copy, so the specification's own record stays without one.
            // For Bolt at 5, Bolt, Nut, Bolt, with only the first numbered, both later Bolts go
            // out with 5 and Nut without; Nut does not replace the remembered name.
            if (position > 0) {
              lastName = name;
              lastPosition = position;
            } else if (lastPosition > 0 && name == lastName) {
              copy.Attach(new CRecord);
              copy->SetId(record->GetId());
              CopyRecordFields(&spc, copy, record);
              copy->SetValue(SPC_FIELD_POSITION, KYRVariant(static_cast<LONG>(lastPosition)));
            }
          }
          IRecord* sent = copy ? copy.GetInterfacePtr() : record;
          const int before = designations.GetSize();
          if (!SpcExport::ExportRecordToPdm(spc, gateway, designations, names, spc.GetPartitionName(partitionId), sent,
                                            prefixOf(partitionId)))
            failed = true;
          else if (designations.GetSize() > before)
            items.Sent(ledger, ids[r], sent, designations[before], names[before], number);
          // ExportRecordToPdm wrote the item id into the copy, which ends with this pass of the
          // loop, so the id is moved to the record itself.
          KYRVariant id;
          if (copy && copy->GetValue(SPC_FIELD_FBVID, id))
            record->SetValue(SPC_FIELD_FBVID, id);
        }
      }
      items.Finish(ledger);
      // Runs while this performance's document is still the open one. The arrays belong to this
      // document alone; those of another performance would condemn its items.
      DeleteStaleItems(gateway, designations, names);
    }
    spc.SetPdmDocument(documentId, documentKey);
  }
  if (failed) {
    ShowMessage(ResourceText(IDS_EXPORT_ERROR), kMessageFlags);
    return 0;
  }
  return FinishExport(spc, SPC_EXPORT_PDM, ledger, true);
}

// Returns 0 before any node is changed when the tree is missing or locked, the title block fails,
// the designation is empty or the user declines to overwrite.
int SpcExport::ExportToProjectTree(CSpecification& spc) {
  MObjPtr<IKyDocTree> tree;
  tree.Attach(MakeHostObject<IKyDocTree>(CLSID_KyDocTree, IID_IKyDocTree));
  if (!tree || tree->IsLocked())
    return 0;
  KyrArray<KyrStringW> chosen;
  if (!SpcExport::ExportTitleBlock(spc, chosen, false))
    return 0;
  const KyrStringW drawingName = SpcPropertyValue(&spc, u"DrawingName");
  const KyrStringW designation = SpcPropertyValue(&spc, u"Designation");
  if (designation.IsEmpty()) {
    ShowMessage(ResourceText(IDS_DESIGNATION_NOT_FILLED), 0);
    return 0;
  }
  MObjPtr<IKyDocTreeNode> specificationNode;
  {
    IKyDocTreeNode* found = nullptr;
    tree->FindByDesignation(&found, designation);
    specificationNode.Attach(found);
  }
  if (specificationNode) {
    // A node that is still new is filled without asking. Any answer but Yes returns before
    // ClearChildren, so the existing content stays.
    if (!specificationNode->IsNew() && ShowMessage(u"Спецификация уже существует в дереве документов.\nПерезаписать?",
                                                   MB_YESNO | MB_ICONQUESTION) != IDYES)
      return 0;
    specificationNode->ClearChildren(1, 1);
  } else {
    IKyDocTreeNode* made = nullptr;
    tree->CreateNode(&made, u"_SPECIFICATION_");
    specificationNode.Attach(made);
    if (!specificationNode)
      return 0;
    IKyDocTreeNode* root = nullptr;
    tree->GetRoot(&root);
    MObjPtr<IKyDocTreeNode> rootNode;
    rootNode.Attach(root);
    specificationNode->SetParent(rootNode);
  }

  // Every early return lies above this line. One added between here and the second SetCursor would
  // leave the wait cursor showing, so it would have to restore the previous one first.
  const HCURSOR previous = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
  const KyrStringW documentPath = GetActiveDocumentName();
  specificationNode->SetAttribute(u"Path", KYRVariant(static_cast<const WCHAR*>(documentPath)), 0);
  specificationNode->SetAttribute(u"Designation", KYRVariant(static_cast<const WCHAR*>(designation)), 0);
  specificationNode->SetName(WithoutHashes(drawingName));

  SetChosenAttributes(&spc, specificationNode, chosen);

  // The fields the tree has attributes for, in the style's order.
  const std::vector<int> copied = FieldsWithAttributes(&spc, tree);

  CSpecification::SectionReading reading(spc);
  const int type = spc.GetDocumentType();
  const std::vector<int> sets = type == SPC_DOC_WIRING ? WiringSets(spc) : std::vector<int>{0};
  SpcExportLedger ledger;
  for (int i = 0; i < spc.GetPartitionCount(); ++i) {
    const int partitionId = spc.GetPartitionId(i);
    KyrIntArray ids;
    // The records common to every performance: in group type A those without a performance of
    // their own, by the rule every export takes; a wiring document's records of every set.
    if (type == SPC_DOC_GROUP_A)
      PerformanceRecords(spc, reading, partitionId, {-1}, ids);
    else
      PartitionIds(spc, reading, type, partitionId, sets, ids);
    if (ids.GetSize() == 0)
      continue;
    MObjPtr<IKyDocTreeNode> section;
    {
      IKyDocTreeNode* made = nullptr;
      tree->CreateNode(&made, u"_SECTION_");
      section.Attach(made);
    }
    if (!section)
      continue;
    section->SetParent(specificationNode);
    // The order is the partition's index, with gaps where partitions were skipped: if only indexes
    // 0 and 3 have records, the sections get 0 and 3.
    section->SetOrder(i);
    section->SetName(spc.GetPartitionName(partitionId));
    for (int r = 0; r < ids.GetSize(); ++r) {
      IRecord* record = spc.GetRecord(ids[r]);
      // A record without name and mark makes no node and is not entered in the ledger. The place
      // is the wiring set of the record, or 0 for every other document type.
      if (AddPositionNode(&spc, tree, section, record, designation, copied, partitionId, documentPath))
        ledger.Wrote(ids[r], type == SPC_DOC_WIRING ? ExportSet(record) : 0);
    }
  }
  specificationNode->Update(1, 1);
  specificationNode->Save();
  tree->Commit();
  ::SetCursor(previous);
  return FinishExport(spc, SPC_EXPORT_PROJECT_TREE, ledger, true);
}
