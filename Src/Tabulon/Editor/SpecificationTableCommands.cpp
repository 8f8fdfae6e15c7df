// The menu and tool bar commands the grid carries for both editors: numbering and sorting, the
// exports, file links, leaders, positions and performances, PDM items and materials, templates
// and settings, heading marks and the main performance. Each does nothing without a
// specification, and without the selection, record or reactor it needs.
#include "Editor/SpecificationTable.h"

#include "Editor/PositionConnectionDlg.h"
#include "Editor/SpcColumns.h"
#include "Editor/SpcFieldText.h"
#include "Specification/SpcSoundness.h"
#include "Editor/SpcGridValues.h"
#include "Editor/SpcItemFill.h"
#include "Editor/SpcLeaderAttach.h"
#include "Editor/SpcPerformanceChoice.h"
#include "Editor/SpcStyleChange.h"
#include "Frame/SpcEditorBridge.h"
#include "TabulonModule.h"
#include "KYRSpcLeader/KYRSpcLeader.h"
#include "Specification/LinkedFileManager.h"
#include "Specification/SpcFields.h"
#include "Specification/SpcRecord.h"
#include "Specification/Specification.h"
#include "Style/SpcStyleExports.h"
#include "StyleDialog/SelectSpecTemplate.h"
#include "StyleDialog/SpcStyleDialog.h"
#include "resource.h"

#include <ISpecificationStyle.h>
#include <KyManagers.h>
#include <KyrDialog.h>
#include <kyrparser.h>

#include <algorithm>
#include <initializer_list>

namespace {

constexpr int kFieldLinkedFileData = 17;
constexpr int kExportDrawing = 0, kExportExcel = 1, kExportPdm = 2, kExportDbf = 3, kExportProject = 5;

bool NameAndMarkEmpty(CRecord* record) {
  return spc_grid::TextOf(record, SPC_FIELD_NAME).IsEmpty() && spc_grid::TextOf(record, SPC_FIELD_MARK).IsEmpty();
}

} // namespace

// ---- Helpers of the commands ----

// The rows go in as one block, each showing its record.
void CSpecificationTable::InsertRecordRows(int at, const std::vector<int>& ids) {
  const int before = GetItemCount();
  const int first = CTableCtrl::InsertItems(at, static_cast<int>(ids.size()), -1);
  const int made = GetItemCount() - before;
  if (m_nMode == SPC_GRID_LEADER && made > 0)
    m_linkEntryOfRow.insert(m_linkEntryOfRow.begin() + first, static_cast<size_t>(made), -1);
  for (int i = 0; first >= 0 && i < made; ++i) {
    const int r = first + i;
    SetItemData(r, static_cast<DWORD_PTR>(static_cast<unsigned int>(ids[static_cast<size_t>(i)])));
    SetRecordLinkedData(r, static_cast<unsigned int>(ids[static_cast<size_t>(i)]), nullptr);
    FillRow(r);
  }
  RowsChanged();
}

// The dialog steps aside while the host lets the user pick or export in the drawing: its modal
// loop is suspended (when it has one to suspend) and it is hidden until the work is done.
void CSpecificationTable::WithDialogHidden(const std::function<void()>& work) {
  CWnd* parent = m_hWnd ? CWnd::FromHandlePermanent(::GetParent(m_hWnd)) : nullptr;
  CKyrDialog* dialog = dynamic_cast<CKyrDialog*>(parent);
  if (dialog)
    dialog->BeginPick();
  if (parent)
    parent->ShowWindow(SW_HIDE);
  work();
  if (parent)
    parent->ShowWindow(SW_SHOW);
  if (dialog)
    dialog->EndPick();
}

// The record a picked PDM item or material goes into: the selected row's when it has neither Name
// nor Mark, else a new record. -1 when there is none.
int CSpecificationTable::ItemTargetRecord() {
  const int row = GetSelectedItem();
  CRecord* record = RowRecord(row);
  if (record && NameAndMarkEmpty(record))
    return GetRowRecordId(row);
  m_nNewRecord = -1;
  OnInsertRecord();
  return m_pSpecification->GetRecord(m_nNewRecord) ? m_nNewRecord : -1;
}

void CSpecificationTable::RedrawRecord(int id) {
  for (const int row : RowsOfRecord(id))
    FillRow(row);
}

void CSpecificationTable::NotifyParent(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_hWnd)
    ::SendMessageW(::GetParent(m_hWnd), message, wParam, lParam);
}

// ---- Numbering, sorting, refresh and find ----

void CSpecificationTable::OnDoNumbering() {
  if (!m_pSpecification)
    return;
  SetFocus();
  m_pSpecification->DoNumbering();
  const int column = FindColumnByKey(SPC_FIELD_POSITION);
  if (column < 0)
    return;
  for (int row = 0, n = GetItemCount(); row < n; ++row) {
    CString text;
    if (CRecord* record = RowRecord(row);
        record && RecordFieldToText(m_pSpecification, record, SPC_FIELD_POSITION, text))
      SetItemText(row, column, text);
  }
  // In group B the Positions decide which records are one item, shown on one row.
  if (m_nMode == SPC_GRID_GROUP_B)
    RefillShownSections();
}

void CSpecificationTable::OnSort() {
  const int selected = GetSelectedItem();
  // The position editor's rows are its object's link entries, not a section's listing (its menus
  // offer no Sort): a listing would put other records in their place.
  if (!m_pSpecification || m_nMode == SPC_GRID_LEADER || selected < 0 || selected >= GetItemCount())
    return;
  const int key = GetRowPartitionKey(selected);
  m_pSpecification->SortPartition(key & 0xFFFF, key >> 16, 0);
  int heading = selected;
  while (heading >= 0 && !(GetRecordAttributes(heading) & RECATTR_ACTION))
    --heading;
  if (heading >= 0 && !HoldsRecordRows(heading))
    return;
  const std::vector<int> ids = SectionRecords(key, heading >= 0);
  // The section shows exactly the sorted records: as many rows as ids, whatever it showed before.
  const int first = heading + 1;
  int end = first;
  while (end < GetItemCount() && !(GetRecordAttributes(end) & RECATTR_FIXED))
    ++end;
  BeginFill();
  m_filling = true;
  DeleteRows(first, end - first);
  InsertRecordRows(first, ids);
  m_filling = false;
  EndFill();
  SelectItem(std::min(selected, GetItemCount() - 1), -1);
}

void CSpecificationTable::OnRefresh() {
  if (!m_pSpecification)
    return;
  SetFocus();
  m_pSpecification->UpdateFromDrawing(0);
  StoreOpenedPartitions();
  if (m_pReactor)
    m_pReactor->Refresh(m_pSpecification);
}

void CSpecificationTable::OnFindInDrawing() {
  const int row = GetSelectedItem();
  CRecord* record = RowRecord(row);
  if (m_pSpecification && m_pReactor && record && GetRowRecordId(row) != -1)
    m_pReactor->FindInDrawing(m_pSpecification, record);
}

// ---- Exports ----

void CSpecificationTable::ExportAs(int kind) {
  if (!m_pSpecification)
    return;
  if (kind == kExportDrawing) {
    WithDialogHidden([this] { m_pSpecification->Export(kExportDrawing); });
    return;
  }
  m_pSpecification->Export(kind);
  // The PDM export writes its item ids back into the records.
  if (kind == kExportPdm)
    FillAllRows();
}

void CSpecificationTable::OnExportDrawing() { ExportAs(kExportDrawing); }
void CSpecificationTable::OnExportExcel() { ExportAs(kExportExcel); }
void CSpecificationTable::OnExportPdm() { ExportAs(kExportPdm); }
void CSpecificationTable::OnExportDbf() { ExportAs(kExportDbf); }
void CSpecificationTable::OnExportProject() { ExportAs(kExportProject); }

// ---- File links ----

void CSpecificationTable::OnLinkFile() {
  int row = GetSelectedItem();
  CRecord* record = RowRecord(row);
  if (!m_pSpecification || !record || GetItemImage(row) == SPC_PICTURE_STANDARD)
    return;
  const KYRVariant* partition = record->FindValue(SPC_FIELD_PARTITION);
  const bool keepPartition = partition && partition->GetType() == KYRVT_INT && partition->GetInt() >= 0;
  const KYRVariant kept = keepPartition ? *partition : KYRVariant();
  const int id = GetRowRecordId(row);
  const std::vector<int> others = OthersOfItem(id);
  if (!LinkFile(record))
    return;
  if (m_nMode != SPC_GRID_LEADER && keepPartition) {
    record->SetValue(SPC_FIELD_PARTITION, kept);
    KeepItemWhole(id, others);
    if (m_nMode == SPC_GRID_GROUP_B)
      RefillShownSections();
    const std::vector<int> rows = RowsOfRecord(id);
    row = rows.empty() ? GetSelectedItem() : rows.front();
  }
  FillRow(row);
  for (const int field : {SPC_FIELD_PARTITION, SPC_FIELD_NAME, SPC_FIELD_MARK}) {
    const int column = FindColumnByKey(static_cast<unsigned long>(field));
    if (column >= 0)
      NotifyParent(WM_TABLE_AFTEREDIT, static_cast<WPARAM>(row), static_cast<LPARAM>(column));
  }
  NotifyParent(WM_TABLE_SELCHANGE, 0, 0);
}

void CSpecificationTable::OnBreakFileLink() {
  const int row = GetSelectedItem();
  CRecord* record = RowRecord(row);
  if (!m_pSpecification || !record)
    return;
  record->SetValue(SPC_FIELD_FILE, KYRVariant());
  record->SetValue(kFieldLinkedFileData, KYRVariant());
  FillRow(row);
  NotifyParent(WM_TABLE_SELCHANGE, 0, 0);
}

void CSpecificationTable::OnFileLinkInfo() {
  CRecord* record = RowRecord(GetSelectedItem());
  const CString path = spc_grid::TextOf(record, SPC_FIELD_FILE);
  if (!m_pSpecification || !record || path.IsEmpty())
    return;
  MObjPtr<CLinkedFileManager> manager;
  manager.Attach(m_pSpecification->GetLinkedFileManager());
  if (!manager)
    return;
  if (manager->Link(path.GetString(), nullptr, nullptr, true, false) == LFM_LINKED)
    manager->ViewFile();
  manager->Unlink();
}

// ---- Leaders ----

void CSpecificationTable::LeaderCommand(bool createNew) {
  const int row = GetSelectedItem();
  const int id = GetRowRecordId(row);
  if (!m_pSpecification || !m_pReactor || !m_hWnd || id == -1 || !RowRecord(row))
    return;
  WithDialogHidden([&] {
    KYRVariant leaderId;
    if (m_pReactor->PickLeader(m_pSpecification, id, leaderId, createNew ? 1 : 0) != 0 || leaderId.IsEmpty())
      return;
    // Group B: the row's item takes the leader's Position together, so that it stays one item and
    // numbering gives it one number.
    const std::vector<int> others = OthersOfItem(id);
    if (AttachRecordToLeader(m_pSpecification, id, leaderId, createNew)) {
      KeepItemWhole(id, others);
      // What the leader wrote goes through the check as every action's store does.
      Sections section;
      AddSectionOfRow(section, row);
      StoreSections(section);
    }
    if (createNew)
      RefreshNewLeader(leaderId);
    FillRow(row);
    RefillShownSections();
    NotifyParent(WM_TABLE_SELCHANGE, 0, 0);
  });
}

// A new leader belongs to the specification's owner and takes its items from the specification.
void CSpecificationTable::RefreshNewLeader(const KYRVariant& leaderId) {
  const kyrWorkID workId = leaderId.GetWorkId();
  IKyObject* object = nullptr;
  IKySpcLeader* leader = nullptr;
  if (leaderId.GetType() == KYRVT_WORKID && gpKyObjManager && gpKyObjManager->getObject(&object, workId) == S_OK &&
      object) {
    void* raw = nullptr;
    if (object->QueryInterface(IID_IKySpcLeader, &raw) == S_OK)
      leader = static_cast<IKySpcLeader*>(raw);
  }
  if (!leader) {
    ::OutputDebugStringW(u"Error: cant get leader.");
    if (object)
      object->Release();
    return;
  }
  kyrWorkID owner;
  m_pSpecification->GetOwnerWorkId(&owner);
  leader->SetOwnerId(owner);
  leader->LinkToSpecification(m_pSpecification, 0);
  m_pSpecification->FindRecordByObject(workId);
  leader->Release();
  object->Release();
  RefreshLeader(workId, false);
}

void CSpecificationTable::OnAddLeader() { LeaderCommand(true); }
void CSpecificationTable::OnAddToLeader() { LeaderCommand(false); }

// ---- Positions and performances (the position editor) ----

void CSpecificationTable::OnAddPosition() {
  if (!m_pSpecification || m_nMode != SPC_GRID_LEADER)
    return;
  int positionRecord = -1, performanceRecord = -1;
  if (!SelectPositionRecordFromDlg(m_pSpecification, &positionRecord, &performanceRecord) ||
      !m_pSpecification->GetRecord(positionRecord))
    return;
  if (m_pSpecification->GetDocumentType() != SPC_DOC_SIMPLE && performanceRecord == -1)
    AddPerformanceOfPosition(positionRecord);
  else
    LinkChosenRecord(m_pSpecification->GetRecord(performanceRecord) ? performanceRecord : positionRecord);
  // The leader shows the new item and gives its items back to the link.
  if (m_selectionObject.GetType() == KYRVT_WORKID)
    RefreshLeader(m_selectionObject.GetWorkId(), true);
  FillRows();
  // Stored as it ends, through the check: a record made for a performance of the position joins
  // its item.
  StoreSections(AllSections());
}

// A new record of the position in a performance it has no record of yet.
void CSpecificationTable::AddPerformanceOfPosition(int positionRecord) {
  std::vector<int> free = UnusedPerformancesOfPosition(m_pSpecification, positionRecord);
  if (free.empty()) {
    if (!gpKyContext || gpKyContext->showMessageBox(spc_grid::Loaded(IDS_ALL_PERFORMANCES_EXIST), 36) != IDYES)
      return;
    const int added = AddLowestFreePerformance(m_pSpecification);
    if (added < 0)
      return;
    free.push_back(added);
  }
  const int row = GetSelectedItem();
  CRecord* selected = RowRecord(row);
  int target = -1;
  if (selected && spc_grid::IntOf(selected, SPC_FIELD_PARTITION, 0) == -1 && NameAndMarkEmpty(selected)) {
    target = GetRowRecordId(row);
  } else {
    m_nNewRecord = -1;
    OnInsertRecord();
    target = m_nNewRecord;
  }
  CRecord* record = dynamic_cast<CRecord*>(m_pSpecification->GetRecord(target));
  CRecord* source = dynamic_cast<CRecord*>(m_pSpecification->GetRecord(positionRecord));
  if (!record || !source)
    return;
  for (const int field : {SPC_FIELD_POSITION, SPC_FIELD_PARTITION, SPC_FIELD_NAME, SPC_FIELD_MARK}) {
    const KYRVariant* value = source->FindValue(field);
    record->SetValue(field, value ? *value : KYRVariant());
  }
  record->SetValue(SPC_FIELD_PERFORMANCE, KYRVariant(static_cast<LONG>(free.front())));
  RedrawRecord(target);
  if (!UsesNativeSpecification(true))
    for (const int field :
         {SPC_FIELD_POSITION, SPC_FIELD_PARTITION, SPC_FIELD_NAME, SPC_FIELD_MARK, SPC_FIELD_PERFORMANCE})
      GetRecordOwner()->OnRecordChanged(target, field);
}

// The chosen record joins the leader's link: in place of an empty selected record, or as a new
// entry beside another one.
void CSpecificationTable::LinkChosenRecord(int chosen) {
  ObjectLink link;
  // The pending cut goes when the editor closes unless it is pasted, and every entry naming it
  // with it: it is not linked again, and the user is told why nothing was added.
  if (chosen == m_nCutRecord) {
    Message(IDS_CUT_RECORD_NOT_LINKED);
    return;
  }
  if (!m_pSpecification->GetObjectLink(m_selectionObject, link))
    return;
  const int row = GetSelectedItem();
  const int selectedId = GetRowRecordId(row);
  CRecord* selected = RowRecord(row);
  if (selected && spc_grid::IntOf(selected, SPC_FIELD_PARTITION, 0) == -1 && NameAndMarkEmpty(selected)) {
    for (int i = 0; i < link.items.GetSize(); ++i)
      if (link.items[i].nRecordId == selectedId)
        link.items[i].nRecordId = chosen;
    DropRecord(selectedId);
    GetRecordOwner()->OnRecordRemoved(selectedId);
  } else if (selected) {
    ObjectLinkItem item;
    item.nRecordId = chosen;
    link.items.Add(item);
  }
  m_pSpecification->SetObjectLink(link);
}

// ---- PDM items and materials ----

void CSpecificationTable::OnSelectFromFbv() {
  if (!m_pSpecification || !gpFbvGate)
    return;
  IFbvItem* item = nullptr;
  if (gpFbvGate->selectItem(&item, -1, 0) != S_OK || !item) {
    if (item)
      item->Release();
    return;
  }
  const int target = ItemTargetRecord();
  if (target != -1) {
    // Group B: a nameless item of a Position takes the item's Name and Mark in every record.
    const std::vector<int> others = OthersOfItem(target);
    FillRecordFromFbvItem(m_pSpecification, dynamic_cast<CRecord*>(m_pSpecification->GetRecord(target)), item);
    KeepItemWhole(target, others);
    RedrawRecord(target);
    // The item's Position, Name and Mark may join it to another item of group B.
    RefillShownSections();
  }
  item->Release();
}

void CSpecificationTable::OnAddMaterial() {
  if (!m_pSpecification)
    return;
  // The host's parser library is only found, never loaded by the plug-in.
  HMODULE parser = GetModuleHandleA("kyrparser.dll");
  auto create = parser ? reinterpret_cast<PFN_KyCreateMaterial>(GetProcAddress(parser, "KyCreateMaterial")) : nullptr;
  IKyMaterial* material = nullptr;
  if (!create || create(&material, m_hWnd) != 0 || !material) {
    if (material)
      material->Release();
    return;
  }
  KyrStringW name;
  const bool named = material->getName(&name) == S_OK;
  material->Release();
  if (!named)
    return;
  const int target = ItemTargetRecord();
  if (target == -1)
    return;
  const std::vector<int> others = OthersOfItem(target);
  FillRecordFromMaterialName(m_pSpecification, dynamic_cast<CRecord*>(m_pSpecification->GetRecord(target)), name);
  KeepItemWhole(target, others);
  RedrawRecord(target);
  RefillShownSections();
}

// ---- Templates and settings ----

void CSpecificationTable::OnChangeTemplate() {
  if (!m_pSpecification)
    return;
  MObjPtr<ISpecificationStyle> style;
  style.Attach(m_pSpecification->GetStyle());
  if (!style)
    return;
  const SpcStyleFacts before = StyleFactsOf(style);
  CSelectSpecTemplate dialog(this);
  dialog.SetSelectedName(style->GetName());
  if (dialog.DoModal() != IDOK)
    return;
  MObjPtr<ISpecificationStyle> loaded;
  loaded.Attach(CallLoadStyle(dialog.GetSelectedName(), nullptr));
  if (!loaded || !TakeTemplateStyle(m_pSpecification, loaded, before))
    return;
  SetMode(m_pSpecification->GetDocumentType());
  // As the settings do: the new type's rules read the records otherwise, and what they find
  // unsound is named now, not at the next opening.
  if (before.documentType != m_pSpecification->GetDocumentType())
    NameStoredFaults();
}

void CSpecificationTable::OnSpecificationSettings() {
  if (!m_pSpecification)
    return;
  StoreOpenedPartitions();
  SaveColumnWidths(this);
  MObjPtr<ISpecificationStyle> style;
  style.Attach(m_pSpecification->GetStyle());
  if (!style)
    return;
  const SpcStyleFacts before = StyleFactsOf(style);
  CSpcStyleDlg dialog(this);
  dialog.SetStyle(style, m_pSpecification->Is3D() ? 1 : 0);
  dialog.SetRecordsByPartition(SpcRecordsByPartition(*m_pSpecification));
  if (dialog.DoModal() != IDOK)
    return;
  MObjPtr<ISpecificationStyle> edited;
  edited.Attach(dialog.GetStyle());
  if (edited) {
    if (TakeEditedStyle(m_pSpecification, edited, before))
      FillRows();
    if (m_nMode != SPC_GRID_LEADER)
      SetMode(m_pSpecification->GetDocumentType());
    // Another document type reads the records by other rules (group B's items): what they find
    // unsound is named as an opening names it.
    if (before.documentType != m_pSpecification->GetDocumentType())
      NameStoredFaults();
  }
  ShowTotalMass();
}

// ---- Heading marks and the main performance ----

void CSpecificationTable::OnNewSheetYes() { SetNewSheetFlag(true); }
void CSpecificationTable::OnNewSheetNo() { SetNewSheetFlag(false); }
void CSpecificationTable::OnMergeYes() { SetMergeCellsFlag(true); }
void CSpecificationTable::OnMergeNo() { SetMergeCellsFlag(false); }
void CSpecificationTable::OnMainPerformanceYes() { SetMainPerformance(true); }
void CSpecificationTable::OnMainPerformanceNo() { SetMainPerformance(false); }

void CSpecificationTable::SetMainPerformance(bool main) {
  int row = GetSelectedItem();
  CRecord* record = RowRecord(row);
  if (!record)
    return;
  const int id = GetRowRecordId(row);
  const int p = spc_grid::IntOf(record, SPC_FIELD_PERFORMANCE, -1);
  if (main && p != -1) {
    // Group B: the row's item, as the row shows it.
    KyrIntArray group;
    if (m_nMode == SPC_GRID_GROUP_B)
      PerformanceGroupOf(id, group);
    else
      m_pSpecification->GetRecordIds(group, SPC_LIST_EQUAL, id);
    std::vector<int> others;
    for (int i = 0; i < group.GetSize(); ++i)
      if (group[i] != id)
        others.push_back(group[i]);
    // The menu's "Yes" is the user's answer already: the other performances go without a question
    // (a base performance typed into the cell asks first).
    record->SetValue(SPC_FIELD_PERFORMANCE, KYRVariant(LONG{-1}));
    for (const int other : others) {
      RemoveFromObjectLinks(other);
      DropRecord(other);
      GetRecordOwner()->OnRecordRemoved(other);
      // A record that is gone keeps no row.
      const std::vector<int> rows = RowsOfRecord(other);
      for (auto r = rows.rbegin(); r != rows.rend(); ++r) {
        if (*r < row)
          --row;
        DeleteItem(*r);
      }
    }
  } else if (!main && p < 0) {
    record->SetValue(SPC_FIELD_PERFORMANCE, KYRVariant(LONG{0}));
    std::vector<int> made;
    for (int n = 1, top = m_pSpecification->GetMaxPerformance(); n <= top; ++n) {
      const int fresh = m_pSpecification->AddRecord(-1);
      m_pSpecification->CopyRecordValues(m_pSpecification->GetRecord(fresh), id, nullptr);
      m_pSpecification->GetRecord(fresh)->SetValue(SPC_FIELD_PERFORMANCE, KYRVariant(static_cast<LONG>(n)));
      GetRecordOwner()->OnRecordAdded(fresh);
      made.push_back(fresh);
    }
    ShowMadeRecords(row, made);
  }
  FillRow(row);
  // The Performance decides the record's section outside group B: it shows where it is listed now.
  RefillShownSections();
  // The menu's check marks follow the record's new performance.
  NotifyParent(WM_TABLE_SELCHANGE, 0, 0);
}

void CSpecificationTable::ShowMadeRecords(int row, const std::vector<int>& made) {
  // The new records get rows where filling the section would show them: above the headings (which
  // always show), or under an open heading, those its listing keeps, right after the row they
  // were made from.
  int heading = row;
  while (heading >= 0 && !(GetRecordAttributes(heading) & RECATTR_ACTION))
    --heading;
  // The position editor's rows are its object's entries, which the new records are not.
  if (made.empty() || m_nMode == SPC_GRID_LEADER || (heading >= 0 && !HoldsRecordRows(heading)))
    return;
  const std::vector<int> listed =
      SectionRecords(heading < 0 ? -1 : static_cast<int>(GetRecordLinkedData(heading)), heading >= 0);
  std::vector<int> shown;
  for (const int id : made)
    if (std::find(listed.begin(), listed.end(), id) != listed.end())
      shown.push_back(id);
  if (shown.empty())
    return;
  const int selected = GetSelectedItem();
  InsertRecordRows(row + 1, shown);
  SelectItem(selected, -1);
  // In group B a new record of the row's item may be the one its section now shows for the item
  // (a count typed for another performance): the listing decides, and the item keeps one row.
  // Above the headings each record has a row, and one made as a copy shares its source's place:
  // the listing, as a new grid shows it, decides which of the two comes first.
  if (m_nMode == SPC_GRID_GROUP_B)
    RefillShownSections(true);
}
