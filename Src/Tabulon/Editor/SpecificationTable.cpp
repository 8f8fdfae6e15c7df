#include "Editor/SpecificationTable.h"

#include "Editor/SpcColumns.h"
#include "Editor/SpcFieldText.h"
#include "Editor/SpcGridValues.h"
#include "Frame/SpcEditorBridge.h"
#include "TabulonModule.h"
#include "Specification/SpcFields.h"
#include "Specification/SpcJournal.h"
#include "Specification/SpcSoundness.h"
#include "Specification/SpcRecord.h"
#include "Specification/Specification.h"
#include "resource.h"

#include <ISpecificationStyle.h>
#include <KyManagers.h>

#include "Specification/LinkedFileManager.h"
#include "KYRSpcLeader/KYRSpcLeader.h"
#include "Specification/SpcEntity.h"
#include "Specification/SpcTextUtils.h"
#include "Specification/SpcStyleBlocks.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr UINT IDS_ALTERNATING_LABEL = 57756; // the grid's label row
constexpr UINT IDS_SET_POSITIVE_POSITION = 57757;
constexpr UINT IDS_POSITION_TAKEN = 57758;
constexpr UINT IDS_PERFORMANCE_NOT_FOUND = 57759;
constexpr UINT IDS_PERFORMANCE_TAKEN = 57760;
constexpr UINT IDS_SET_POSITION_BEFORE = 57761;
constexpr UINT IDS_SET_NAME_BEFORE = 57762;
constexpr UINT IDS_SELECT_PARTITION_BEFORE = 57763;
constexpr UINT IDS_DELETE_RECORD = 57764;
constexpr UINT IDS_DELETE_POSITION = 57765;
constexpr UINT IDS_MAIN_PERFORMANCE_QUESTION = 37;

constexpr int kFlagStandardPart = 0x02;
constexpr int kFlagPassed = 0x20;
constexpr int kFlagDocument = 0x20; // the record of the drawing itself (its title block fills it)
constexpr int kFlagMassByHand = 0x100;
constexpr int kFlagLeftOut = 0x200;
constexpr int kTemplateFieldFlags = 4;
constexpr int kCountFromLinksParam = 5066;
constexpr int kFieldOtherPartition = 26; // a second partition; a Partition differing from it is drawn red
constexpr COLORREF kHeaderFill = RGB(228, 228, 224);
constexpr COLORREF kRedText = RGB(255, 0, 0);
constexpr int kDrawTextMax = 99;
constexpr int kCheckBox = 13;
constexpr DWORD kDraftingStandardWord = 0x400000;

// The leading whole number of a typed text (blanks and a sign first), held to the int range.
int TypedInt(const CString& text) {
  const WCHAR* at = text.GetString();
  while (*at == u' ' || *at == u'\t')
    ++at;
  bool negative = false;
  if (*at == u'-' || *at == u'+')
    negative = *at++ == u'-';
  long long value = 0;
  for (; *at >= u'0' && *at <= u'9'; ++at)
    value = std::min<long long>(value * 10 + (*at - u'0'), 1LL << 31);
  value = negative ? -value : value;
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// The partition a row key names: its low half read as signed, as a move reads it, so that the key
// of a performance or set heading (number × 0x10000 + 0xFFFF) names none (-1), not 65535.
int KeyPartition(int key) { return static_cast<short>(key & 0xFFFF) == -1 ? -1 : key & 0xFFFF; }

bool IsHeadingKeyEmptyText(unsigned int key) { return (key & 0x8000u) != 0 && (key & 0xFFFF0000u) != 0xFFFF0000u; }

} // namespace

std::vector<int> ReadOpenedPartitions(const unsigned char* bytes, size_t length) {
  std::vector<int> keys;
  if (!bytes)
    return keys;
  for (size_t at = 0; at + 4 <= length && keys.size() < static_cast<size_t>(kOpenedPartitionsMax); at += 4) {
    const uint32_t raw = static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
                         static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
    const int key = static_cast<int>(raw);
    if (key == kOpenedPartitionsEnd)
      break;
    keys.push_back(key);
  }
  return keys;
}

BEGIN_MESSAGE_MAP(CSpecificationTable, CTableCtrl)
ON_WM_LBUTTONDOWN()
ON_WM_RBUTTONDOWN()
ON_WM_DESTROY()
ON_NOTIFY_REFLECT(LVN_BEGINDRAG, OnBeginDrag)
ON_COMMAND(ID_DO_NUMBERING, OnDoNumbering)
ON_COMMAND(ID_SORT, OnSort)
ON_COMMAND(ID_REFRESH, OnRefresh)
ON_COMMAND(ID_FIND_IN_DRAWING, OnFindInDrawing)
ON_COMMAND(ID_EXPORT_DRAWING, OnExportDrawing)
ON_COMMAND(ID_EXPORT_EXCEL, OnExportExcel)
ON_COMMAND(ID_EXPORT_FABRIVO, OnExportPdm)
ON_COMMAND(ID_EXPORT_DBF, OnExportDbf)
ON_COMMAND(ID_EXPORT_PROJECT, OnExportProject)
ON_COMMAND(ID_LINK_FILE, OnLinkFile)
ON_COMMAND(ID_BREAK_FILE_LINK, OnBreakFileLink)
ON_COMMAND(ID_FILE_LINK_INFO, OnFileLinkInfo)
ON_COMMAND(ID_ADD_LEADER, OnAddLeader)
ON_COMMAND(ID_ADD_TO_LEADER, OnAddToLeader)
ON_COMMAND(ID_ADD_POSITION, OnAddPosition)
ON_COMMAND(ID_SELECT_FROM_FBV, OnSelectFromFbv)
ON_COMMAND(ID_ADD_MATERIAL, OnAddMaterial)
ON_COMMAND(ID_CHANGE_TEMPLATE, OnChangeTemplate)
ON_COMMAND(ID_SPC_SETTINGS, OnSpecificationSettings)
ON_COMMAND(ID_SPC_SETTINGS_TB, OnSpecificationSettings)
ON_COMMAND(ID_NEW_SHEET_YES, OnNewSheetYes)
ON_COMMAND(ID_NEW_SHEET_NO, OnNewSheetNo)
ON_COMMAND(ID_MERGE_YES, OnMergeYes)
ON_COMMAND(ID_MERGE_NO, OnMergeNo)
ON_COMMAND(ID_MAIN_PERFORMANCE_YES, OnMainPerformanceYes)
ON_COMMAND(ID_MAIN_PERFORMANCE_NO, OnMainPerformanceNo)
END_MESSAGE_MAP()

// The reading of the specification the grid's listings share during one action.
class CSpecificationTable::ActionReading {
public:
  explicit ActionReading(CSpecification& specification) : of(&specification), reading(specification) {}
  CSpecification* of;
  CSpecification::SectionReading reading;
};

class CSpecificationTable::ReadingScope {
public:
  explicit ReadingScope(CSpecificationTable& grid) : m_grid(grid) { m_grid.HoldReading(); }
  ~ReadingScope() { m_grid.ReleaseReading(); }
  ReadingScope(const ReadingScope&) = delete;
  ReadingScope& operator=(const ReadingScope&) = delete;

private:
  CSpecificationTable& m_grid;
};

CSpecificationTable::CSpecificationTable() {
  RegisterDocumentNames();
  // The active document's parameter, else the host's default (the manager looks in that order).
  bool value = false;
  m_bCountFromLinks = gpKyDefParamManager &&
                      gpKyDefParamManager->getParamBool(kCountFromLinksParam, &value, 0x8000, 0) == S_OK && value;
}

CSpecificationTable::~CSpecificationTable() {
  DeletePendingRecord();
  m_pJournal.reset();
  if (m_pReactor)
    m_pReactor->release();
  m_pReactor = nullptr;
  if (m_pOwnerObject)
    m_pOwnerObject->Release();
  m_pOwnerObject = nullptr;
  if (m_pSpecification)
    m_pSpecification->release();
  m_pSpecification = nullptr;
}

// ---- Set-up ----

namespace {
IKySpecificationObject* OwnerEntityOf(CSpecification* specification);
} // namespace

void CSpecificationTable::SetSpecification(CSpecification* specification, bool sortAndNumber) {
  DeletePendingRecord();
  // The old specification's owner takes this grid's edits into its links before the grid lets go.
  if (IKySpecificationObject* owner = OwnerEntityOf(m_pSpecification)) {
    owner->UpdateLinks(0);
    owner->Release();
  }
  // The new one is held before the old is let go: it may be the same, held by the grid alone.
  if (specification)
    specification->addRef();
  m_pJournal.reset();
  if (m_pOwnerObject)
    m_pOwnerObject->Release();
  m_pOwnerObject = nullptr;
  if (m_pSpecification)
    m_pSpecification->release();
  m_pSpecification = specification;
  if (m_pSpecification)
    m_pJournal = std::make_unique<SpcChangeJournal>(*m_pSpecification);
  m_storedFaults.clear();
  m_storedFaultsKnown = false;
  m_pReading.reset();
  m_pOwnerObject = OwnerEntityOf(m_pSpecification);
  m_nHighestPerformance = -1;
  m_clipboardKeys.clear();
  m_nClipboardRecord = -1;
  m_clipboardItem.clear();
  m_clipboardStates.clear();
  if (!m_pSpecification || !sortAndNumber)
    return;
  ISpecificationStyle* style = m_pSpecification->GetStyle();
  const bool numbering = style && style->GetAutoSortOnOpen();
  if (style)
    style->release();
  if (numbering) {
    m_pSpecification->SortAll();
    m_pSpecification->DoNumbering();
  }
}

void CSpecificationTable::SetMode(int mode) {
  if (mode == -1)
    mode = m_pSpecification ? m_pSpecification->GetDocumentType() : 0;
  m_nMode = mode;
  Reload();
}

void CSpecificationTable::SetSelectionObject(const KYRVariant* id) {
  if (id)
    m_selectionObject = *id;
  else
    m_selectionObject.Clear();
}

void CSpecificationTable::SetReactor(ISpcDlgReactor* reactor) {
  if (reactor)
    reactor->addRef();
  if (m_pReactor)
    m_pReactor->release();
  m_pReactor = reactor;
}

void CSpecificationTable::PreSubclassWindow() {
  CTableCtrl::PreSubclassWindow();
  SetImageList(IDB_SPC_PICTURES);
}

void CSpecificationTable::Reload() {
  if (!m_pSpecification || !m_hWnd)
    return;
  // The grid shows the specification anew: what it holds now (changed by others since the last
  // store, maybe) is what a refused store puts back.
  if (!m_pJournal)
    m_pJournal = std::make_unique<SpcChangeJournal>(*m_pSpecification);
  else
    m_pJournal->Commit();
  // The position editor judges each store of the whole against the state it shows now.
  m_storedFaultsKnown = m_nMode == SPC_GRID_LEADER;
  m_storedFaults = m_storedFaultsKnown ? CheckSpecification(*m_pSpecification, SpcCheckScope{}, GroupBItems())
                                       : std::vector<SpcFault>();
  m_filling = true;
  while (GetItemCount() > 0)
    DeleteItem(GetItemCount() - 1);
  m_filling = false;
  m_textEdit[1].SetHashMode(1);
  m_comboEdit[1].SetEditable(1);
  m_textEdit[2].SetCharRange(u'.', u'9');
  if (CountColumns() > 0)
    SaveColumnWidths(this);
  BuildColumns(this);
  if (m_nMode == SPC_GRID_LEADER) {
    SetDefaultRecordImage(SPC_PICTURE_POSITION);
    SetLengthLimit(30);
  } else {
    SetDefaultRecordImage(-2);
  }
  FillRows();
}

// ---- Rows ----

int CSpecificationTable::InsertItem(int row, int image, const WCHAR* text) {
  RowsChanged();
  if (m_nMode == SPC_GRID_LEADER && row >= 0 && static_cast<size_t>(row) <= m_linkEntryOfRow.size())
    m_linkEntryOfRow.insert(m_linkEntryOfRow.begin() + row, -1);
  return CTableCtrl::InsertItem(row, image, text);
}

void CSpecificationTable::DeleteItem(int row) {
  RowsChanged();
  if (row >= 0 && static_cast<size_t>(row) < m_linkEntryOfRow.size())
    m_linkEntryOfRow.erase(m_linkEntryOfRow.begin() + row);
  CTableCtrl::DeleteItem(row);
}

void CSpecificationTable::DeleteRows(int row, int count) {
  if (count <= 0)
    return;
  RowsChanged();
  if (row >= 0 && static_cast<size_t>(row) < m_linkEntryOfRow.size())
    m_linkEntryOfRow.erase(m_linkEntryOfRow.begin() + row,
                           m_linkEntryOfRow.begin() +
                               std::min(static_cast<size_t>(row + count), m_linkEntryOfRow.size()));
  CTableCtrl::DeleteItems(row, count);
}

int CSpecificationTable::GetRowRecordId(int row) {
  if (row < 0 || row >= GetItemCount())
    return -1;
  return static_cast<int>(static_cast<LONG>(GetItemData(row)));
}

CRecord* CSpecificationTable::RowRecord(int row) {
  const int id = GetRowRecordId(row);
  if (!m_pSpecification || id < 0)
    return nullptr;
  return dynamic_cast<CRecord*>(m_pSpecification->GetRecord(id));
}

void CSpecificationTable::BuildIndex() {
  if (!m_indexDirty)
    return;
  // Rebuilt after nearly every action: one sorted array, not a list per record.
  m_recordRows.clear();
  m_headingRows.clear();
  for (int row = 0, n = GetItemCount(); row < n; ++row) {
    const int id = GetRowRecordId(row);
    if (id == -1)
      m_headingRows.push_back(row);
    else
      m_recordRows.emplace_back(id, row);
  }
  std::sort(m_recordRows.begin(), m_recordRows.end());
  m_indexDirty = false;
}

std::vector<int> CSpecificationTable::RowsOfRecord(int id) {
  BuildIndex();
  std::vector<int> rows;
  for (auto at = std::lower_bound(m_recordRows.begin(), m_recordRows.end(), std::pair<int, int>(id, INT_MIN));
       at != m_recordRows.end() && at->first == id; ++at)
    rows.push_back(at->second);
  return rows;
}

int CSpecificationTable::FindColumnByKey(unsigned long key) {
  if (m_nFillDepth > 0) {
    const auto at = std::find(m_fillColumnKeys.begin(), m_fillColumnKeys.end(), static_cast<long>(key));
    return at == m_fillColumnKeys.end() ? -1 : static_cast<int>(at - m_fillColumnKeys.begin());
  }
  for (int c = 0, n = CountColumns(); c < n; ++c)
    if (GetColumnKey(c) == static_cast<long>(key))
      return c;
  return -1;
}

long CSpecificationTable::GetColumnKey(int column) {
  if (column < 0 || column >= CountColumns())
    return -1;
  LVCOLUMNW info{};
  info.mask = LVCF_SUBITEM;
  if (!CListCtrl::GetColumn(column, &info))
    return -1;
  return info.iSubItem;
}

std::vector<int> CSpecificationTable::HeadingPictures(const std::vector<unsigned int>& keys) {
  const std::vector<bool> has = m_pSpecification->SectionsWithRecords(std::vector<int>(keys.begin(), keys.end()));
  std::vector<int> pictures(keys.size(), SPC_PICTURE_EMPTY);
  for (size_t i = 0; i < keys.size(); ++i)
    if (has[i])
      pictures[i] = SPC_PICTURE_CLOSED;
  return pictures;
}

void CSpecificationTable::FillRows() {
  if (!m_pSpecification || !m_hWnd)
    return;
  m_filling = true;
  while (GetItemCount() > 0)
    DeleteItem(GetItemCount() - 1);
  m_linkEntryOfRow.clear();
  m_unstoredSections.clear();
  std::vector<int> ids;
  std::vector<int> entries;
  if (m_nMode == SPC_GRID_LEADER) {
    ObjectLink link;
    if (m_pSpecification->GetObjectLink(m_selectionObject, link)) {
      for (int n = 0; n < link.items.GetSize(); ++n) {
        const int id = m_pSpecification->GetObjectLinkRecordId(link, n);
        CRecord* record = dynamic_cast<CRecord*>(m_pSpecification->GetRecord(id));
        if ((record && (spc_grid::IntOf(record, SPC_FIELD_FLAGS, 0) & kFlagLeftOut)) || id == m_nCutRecord)
          continue;
        ids.push_back(id);
        entries.push_back(n);
      }
    }
  } else {
    ids = SectionRecords(-1, false);
    ShownUnstored(-1);
  }
  SelectItem(-1, -1);
  for (size_t i = 0; i < ids.size(); ++i) {
    const int row = InsertRecord(0);
    if (row < 0)
      break;
    SetItemData(row, static_cast<DWORD_PTR>(static_cast<unsigned int>(ids[i])));
    SetRecordLinkedData(row, static_cast<unsigned int>(ids[i]), nullptr);
    if (m_nMode == SPC_GRID_LEADER && static_cast<size_t>(row) < m_linkEntryOfRow.size())
      m_linkEntryOfRow[static_cast<size_t>(row)] = entries[i];
  }
  // Headings after the records.
  ISpecificationStyle* style = m_pSpecification->GetStyle();
  auto addHeading = [this](unsigned char attributes, unsigned int key, int picture, const WCHAR* text) {
    const int row = CTableCtrl::InsertItem(GetItemCount(), picture, u"");
    if (m_nMode == SPC_GRID_LEADER)
      m_linkEntryOfRow.insert(m_linkEntryOfRow.begin() + row, -1);
    SetItemData(row, static_cast<DWORD_PTR>(0xFFFFFFFFu));
    SetRecordAttributes(row, attributes);
    SetRecordLinkedData(row, key, nullptr);
    if (text) {
      const int name = FindColumnByKey(SPC_FIELD_NAME);
      if (name >= 0)
        SetItemText(row, name, text);
    }
  };
  if (style && m_nMode != SPC_GRID_LEADER) {
    if (m_nMode == SPC_GRID_SIMPLE || m_nMode == SPC_GRID_GROUP_B || m_nMode == SPC_GRID_WIRING) {
      const unsigned int high = m_nMode == SPC_GRID_WIRING ? 0u : 0xFFFF0000u;
      std::vector<unsigned int> keys;
      for (int i = 0, n = style->GetPartitionCount(); i < n; ++i)
        keys.push_back(high | (static_cast<unsigned int>(style->GetPartitionId(i)) & 0xFFFFu));
      const std::vector<int> pictures = HeadingPictures(keys);
      for (size_t i = 0; i < keys.size(); ++i)
        addHeading(0x07, keys[i], pictures[i], nullptr);
    }
    if (m_nMode == SPC_GRID_GROUP_A) {
      addHeading(0x0F, 0xFFFFFFFFu, SPC_PICTURE_CLOSED, nullptr);
      if (style->GetPerformanceCount() > 0) {
        addHeading(0x0E, 0xFFFFFFFFu, -1, spc_grid::Loaded(IDS_ALTERNATING_LABEL));
        for (int p = 0, n = style->GetPerformanceCount(); p < n; ++p) {
          StylePerformance performance{};
          style->GetPerformance(p, &performance);
          addHeading(0x0F, static_cast<unsigned int>(performance.nNumber) * 65536u + 0xFFFFu, SPC_PICTURE_CLOSED,
                     nullptr);
        }
      }
    }
    if (m_nMode == SPC_GRID_WIRING) {
      for (int i = 0, n = style->GetHeaderCount(); i < n; ++i) {
        StyleHeaderItem item;
        if (style->GetHeaderItem(i, &item))
          addHeading(0x0F, static_cast<unsigned int>(item.nKey) * 65536u + 0xFFFFu, SPC_PICTURE_CLOSED, nullptr);
      }
    }
  }
  if (style)
    style->release();
  RowsChanged();
  BeginFill();
  for (int row = 0, n = GetItemCount(); row < n; ++row)
    FillRow(row);
  m_filling = false;
  // The headings open when the editor last closed.
  if (m_selectionObject.IsEmpty() && m_nMode != SPC_GRID_LEADER) {
    unsigned char bytes[200] = {};
    const int length = m_pSpecification->GetNamedData(kOpenedPartitionsName, bytes, sizeof(bytes));
    const std::vector<int> keys = ReadOpenedPartitions(bytes, length > 0 ? static_cast<size_t>(length) : 0);
    size_t next = 0;
    for (int row = 0; row < GetItemCount() && next < keys.size(); ++row) {
      if (!(GetRecordAttributes(row) & RECATTR_ACTION) || GetItemImage(row) != SPC_PICTURE_CLOSED)
        continue;
      if (static_cast<int>(GetRecordLinkedData(row)) != keys[next])
        continue;
      ++next;
      RecordAction(row, -1, -1);
    }
  }
  EndFill();
}

int CSpecificationTable::RecordPicture(int id, CRecord* record) {
  (void)id;
  int picture = -1;
  if (spc_grid::IntOf(record, SPC_FIELD_POSITION, -1) != -1 && record->FindValue(SPC_FIELD_POSITION))
    picture = SPC_PICTURE_POSITION;
  if (const KYRVariant* external = record->FindValue(SPC_FIELD_FBVID))
    if (external->GetType() == KYRVT_BOOL ? external->GetBool()
                                          : external->GetType() == KYRVT_INT && external->GetInt() != 0)
      picture = SPC_PICTURE_EXTERNAL;
  if (spc_grid::IntOf(record, SPC_FIELD_FLAGS, 0) & kFlagStandardPart)
    picture = SPC_PICTURE_STANDARD;
  if (!spc_grid::TextOf(record, SPC_FIELD_FILE).IsEmpty())
    picture = SPC_PICTURE_FILE;
  return picture;
}

CString CSpecificationTable::HeadingText(int row) {
  const unsigned int key = GetRecordLinkedData(row);
  const unsigned char attributes = GetRecordAttributes(row);
  if (attributes == 0x0E)
    return spc_grid::Loaded(IDS_ALTERNATING_LABEL);
  if (m_nMode == SPC_GRID_GROUP_A && (attributes & 0x08)) {
    if (key == 0xFFFFFFFFu)
      return spc_grid::Loaded(IDS_PERMANENT_PERFORMANCE_DATA);
    const int number = static_cast<int>(key >> 16);
    SpcProperty designation;
    CString text;
    if (m_pSpecification->GetProperty(u"Designation", designation))
      text = static_cast<const WCHAR*>(designation.strValue);
    CString suffix;
    suffix.Format(number < 10 ? u"-0%i" : u"-%i", number);
    text += suffix;
    const int index = m_pSpecification->FindPerformance(number);
    StylePerformance performance{};
    if (index >= 0 && m_pSpecification->GetPerformance(index, &performance) && performance.chLetter) {
      text += u" ";
      text += spc_grid::Loaded(IDS_LETTER);
      text += u" \"";
      const WCHAR letter[2] = {performance.chLetter, 0};
      text += letter;
      text += u"\"";
    }
    return text;
  }
  if (m_nMode == SPC_GRID_WIRING && (attributes & 0x08)) {
    const int number = static_cast<int>(key >> 16);
    CString text = spc_grid::Loaded(IDS_SET_HEADING);
    text += u" ";
    ISpecificationStyle* style = m_pSpecification->GetStyle();
    StyleHeaderItem item;
    if (style && style->FindHeaderItem(number, &item))
      text += static_cast<const WCHAR*>(item.strText);
    if (style)
      style->release();
    return text;
  }
  if (IsHeadingKeyEmptyText(key))
    return CString();
  const WCHAR* name = m_pSpecification->GetPartitionName(static_cast<int>(key & 0xFFFFu));
  return CString(name ? name : u"");
}

void CSpecificationTable::FillHeading(int row) {
  const int name = FindColumnByKey(SPC_FIELD_NAME);
  if (name >= 0)
    SetItemText(row, name, HeadingText(row));
}

void CSpecificationTable::FillRow(int row) {
  if (!m_pSpecification || row < 0 || row >= GetItemCount())
    return;
  const int id = GetRowRecordId(row);
  if (id == -1) {
    FillHeading(row);
    return;
  }
  CRecord* record = dynamic_cast<CRecord*>(m_pSpecification->GetRecord(id));
  if (!record)
    return;
  const int picture = RecordPicture(id, record);
  if (m_filling) {
    // A fresh fill shows each record once: only this row needs its texts.
    SetItemImage(row, picture);
    FillRecordCells(row, id, record);
    return;
  }
  const std::vector<int> rows = RowsOfRecord(id);
  for (const int r : rows) {
    SetItemImage(r, picture);
    FillRecordCells(r, id, record);
  }
  if (rows.empty()) {
    SetItemImage(row, picture);
    FillRecordCells(row, id, record);
  }
}

void CSpecificationTable::FillRecordCells(int row, int id, CRecord* record) {
  const bool known = m_nFillDepth > 0;
  for (int c = 1, n = known ? static_cast<int>(m_fillColumnKeys.size()) : CountColumns(); c < n; ++c) {
    const long key = known ? m_fillColumnKeys[static_cast<size_t>(c)] : GetColumnKey(c);
    if (key < 0 || key >= static_cast<long>(SPC_COLUMN_HIDE))
      continue;
    CString text;
    if (!RecordFieldToText(m_pSpecification, record, static_cast<int>(key), text))
      text.Empty();
    // A row made by this fill has empty cells already.
    if (m_filling && text.IsEmpty())
      continue;
    SetItemText(row, c, text);
  }
  if (m_nMode == SPC_GRID_GROUP_B)
    FillGroupBCounts(row, id, record);
  if (m_nMode == SPC_GRID_LEADER)
    FillLeaderCells(row, id);
}

void CSpecificationTable::PerformanceGroupOf(int id, KyrIntArray& group) {
  // The row shows its item: the record and those the listing folds into its row.
  group.SetSize(0);
  if (!m_pSpecification->GetRecord(id))
    return;
  group.Add(id);
  for (const int other : OthersOfItem(id))
    group.Add(other);
}

CSpecificationTable::ActionReading& CSpecificationTable::Reading() {
  if (!m_pReading || m_pReading->of != m_pSpecification || !m_pReading->reading.Current())
    m_pReading = std::make_unique<ActionReading>(*m_pSpecification);
  return *m_pReading;
}

void CSpecificationTable::ReleaseReading() {
  if (m_nReadingHolders > 0 && --m_nReadingHolders == 0)
    m_pReading.reset();
}

void CSpecificationTable::ListSection(KyrIntArray& ids, int key) {
  ReadingScope scope(*this);
  Reading().reading.ListStored(ids, key);
}

void CSpecificationTable::ListEqual(int id, KyrIntArray& ids) {
  ReadingScope scope(*this);
  Reading().reading.Equal(id, ids);
}

const std::vector<std::pair<int, int>>& CSpecificationTable::PerformanceColumns() {
  if (m_nFillDepth > 0 && m_performanceColumnsKnown)
    return m_performanceColumns;
  m_performanceColumns.clear();
  ISpecificationStyle* style = m_pSpecification->GetStyle();
  for (int p = 0, n = style ? style->GetPerformanceCount() : 0; p < n; ++p) {
    StylePerformance performance{};
    style->GetPerformance(p, &performance);
    m_performanceColumns.emplace_back(performance.nNumber,
                                      FindColumnByKey(SPC_COLUMN_PERFORMANCE_COUNT + static_cast<unsigned long>(p)));
  }
  if (style)
    style->release();
  m_performanceColumnsKnown = m_nFillDepth > 0;
  return m_performanceColumns;
}

void CSpecificationTable::BeginFill() {
  if (m_nFillDepth++ > 0)
    return;
  // The column keys stay as they are while rows are filled: read once, not per cell.
  m_fillColumnKeys.clear();
  for (int c = 0, n = CountColumns(); c < n; ++c)
    m_fillColumnKeys.push_back(GetColumnKey(c));
  // The performance groups come from one reading of the records for the whole fill.
  HoldReading();
  m_performanceColumnsKnown = false;
  m_nZonesBySheet = -1;
}

void CSpecificationTable::FillAllRows() {
  // One fill: the column keys and the performance groups are read once, not per row.
  BeginFill();
  for (int r = 0, n = GetItemCount(); r < n; ++r)
    FillRow(r);
  EndFill();
}

void CSpecificationTable::EndFill() {
  if (m_nFillDepth == 0 || --m_nFillDepth > 0)
    return;
  ReleaseReading();
  m_fillColumnKeys.clear();
  m_performanceColumnsKnown = false;
  m_nZonesBySheet = -1;
}

bool CSpecificationTable::ZonesBySheet() {
  if (gpKyContext) {
    const DWORD* flags = gpKyContext->getHostFlags();
    if (flags && *flags == kDraftingStandardWord)
      return true;
  }
  ISpecificationStyle* style = m_pSpecification->GetStyle();
  SpcExportSettings settings{};
  if (style) {
    style->GetExportBlock(SPC_EXPORT_BLOCK_SETTINGS, &settings, sizeof(settings));
    style->release();
  }
  return settings.bAutofillZone && settings.bSortZones;
}

void CSpecificationTable::FillGroupBCounts(int row, int id, CRecord* record) {
  KyrIntArray group;
  PerformanceGroupOf(id, group);
  // A pending cut shows nowhere until it is pasted: not in its item's counts and zones either.
  for (int i = group.GetSize() - 1; i >= 0; --i)
    if (group[i] == m_nCutRecord && group[i] != id)
      group.RemoveAt(i);
  // The Zone column lists the zones of the whole performance group.
  const int zone = FindColumnByKey(SPC_FIELD_ZONE);
  if (zone >= 0) {
    CString zones;
    std::vector<CString> seen;
    for (int i = 0; i < group.GetSize(); ++i) {
      const CString text =
          spc_grid::TextOf(dynamic_cast<CRecord*>(m_pSpecification->GetRecord(group[i])), SPC_FIELD_ZONE);
      if (text.IsEmpty() || std::find(seen.begin(), seen.end(), text) != seen.end())
        continue;
      seen.push_back(text);
      if (!zones.IsEmpty())
        zones += u",";
      zones += text;
    }
    if (seen.size() >= 2) {
      if (m_nZonesBySheet < 0 || m_nFillDepth == 0)
        m_nZonesBySheet = ZonesBySheet() ? 1 : 0;
      KyrStringW grouped;
      if (m_nZonesBySheet == 1 && SortZoneList(KyrStringW(zones.GetString()), grouped))
        zones = static_cast<const WCHAR*>(grouped);
    }
    SetItemText(row, zone, zones);
  }
  if (m_nHighestPerformance < 0)
    m_nHighestPerformance = std::max(0, m_pSpecification->GetMaxPerformance());
  const std::vector<std::pair<int, int>>& columns = PerformanceColumns();
  // Each count cell is written once, empty where no record of the group has its performance.
  std::vector<CString> counts(columns.size());
  auto countText = [this](CRecord* r) {
    CString text;
    if (!RecordFieldToText(m_pSpecification, r, SPC_FIELD_COUNT, text))
      text.Empty();
    return text;
  };
  if (spc_grid::IntOf(record, SPC_FIELD_PERFORMANCE, -1) < 0) {
    const CString text = countText(record);
    for (size_t k = 0; k < columns.size(); ++k)
      if (columns[k].first <= m_nHighestPerformance)
        counts[k] = text;
  } else {
    for (int i = 0; i < group.GetSize(); ++i) {
      CRecord* member = dynamic_cast<CRecord*>(m_pSpecification->GetRecord(group[i]));
      const int number = spc_grid::IntOf(member, SPC_FIELD_PERFORMANCE, -1);
      if (number < 0)
        continue;
      const auto at = std::find_if(columns.begin(), columns.end(),
                                   [number](const std::pair<int, int>& c) { return c.first == number; });
      if (at != columns.end())
        counts[static_cast<size_t>(at - columns.begin())] = countText(member);
    }
  }
  for (size_t k = 0; k < columns.size(); ++k)
    if (columns[k].second >= 0)
      SetItemText(row, columns[k].second, counts[k]);
}

int CSpecificationTable::LinkEntryOfRow(int row) {
  if (row < 0 || static_cast<size_t>(row) >= m_linkEntryOfRow.size())
    return -1;
  return m_linkEntryOfRow[static_cast<size_t>(row)];
}

void CSpecificationTable::FillLeaderCells(int row, int id) {
  (void)id;
  ObjectLink link;
  const int entry = LinkEntryOfRow(row);
  const bool found =
      entry >= 0 && m_pSpecification->GetObjectLink(m_selectionObject, link) && entry < link.items.GetSize();
  const int hide = FindColumnByKey(SPC_COLUMN_HIDE);
  if (hide >= 0)
    SetItemText(row, hide, found && link.items[entry].nValue ? u"" : u"x");
  const int count = FindColumnByKey(SPC_COLUMN_LEADER_COUNT);
  if (count >= 0) {
    CString text;
    if (found && link.items[entry].nCount >= 1)
      text.Format(u"%i", link.items[entry].nCount);
    SetItemText(row, count, text);
  }
}

// ---- Headings ----

int CSpecificationTable::HeadingSectionEnd(int row) {
  // The rows after a heading up to the next fixed row.
  int end = row + 1;
  while (end < GetItemCount() && !(GetRecordAttributes(end) & RECATTR_FIXED))
    ++end;
  return end;
}

bool CSpecificationTable::IsPlainLabel(int row) {
  const unsigned char attributes = GetRecordAttributes(row); // 0 for a row outside the grid
  return (attributes & 0x08) && !(attributes & RECATTR_ACTION);
}

bool CSpecificationTable::NamesNoPartition(int row) {
  return m_nMode != SPC_GRID_LEADER && GetRowRecordId(row) == -1 && (GetRecordAttributes(row) & RECATTR_ACTION) &&
         KeyPartition(static_cast<int>(GetRecordLinkedData(row))) == -1;
}

bool CSpecificationTable::KeepsOwnPartition(int row) {
  // Group A's headings that name no partition are performances ("Permanent performance data" the
  // one of none), each holding a sub-heading per partition: a record put there takes the
  // performance and stays in its own partition. Its key, read as a partition, would name none and
  // lose the record from every section and export.
  // The rows above every heading are of records no section of the style shows (a performance the
  // style lacks, 40000 among them): their key names no partition either, and a record put beside
  // them keeps its own.
  const int heading = SectionHeadingOf(row);
  return m_nMode == SPC_GRID_GROUP_A && (heading < 0 || NamesNoPartition(heading));
}

bool CSpecificationTable::TakesNoNewRecord(int row) {
  return m_nMode != SPC_GRID_LEADER && (IsPlainLabel(row) || NamesNoPartition(row));
}

bool CSpecificationTable::CutPending() {
  return m_nCutRecord != -1 && m_pSpecification && m_pSpecification->GetRecord(m_nCutRecord);
}

std::vector<int> CSpecificationTable::SectionRecords(int key, bool underHeading) {
  std::vector<int> shown;
  if (!m_pSpecification)
    return shown;
  ReadingScope scope(*this);
  KyrIntArray listed;
  ListSection(listed, key);
  // Group B: a section listed for the first time gets its places stored, and records equal to one
  // another share theirs; the list then comes back in its old order, not in the stored one that
  // every later listing (a new grid's) gives. The rows follow the stored one.
  if (m_nMode == SPC_GRID_GROUP_B)
    m_pSpecification->SortInOrder(listed);
  // The pending cut leaves the listing before the duplicates go: an item's other records keep
  // their row while one of them waits to be pasted.
  KyrIntArray kept;
  for (int i = 0; i < listed.GetSize(); ++i)
    if (listed[i] != m_nCutRecord)
      kept.Add(listed[i]);
  if (m_nMode == SPC_GRID_GROUP_B && underHeading)
    m_pSpecification->RemoveDuplicates(kept);
  shown.assign(kept.GetData(), kept.GetData() + kept.GetSize());
  // Group B: records equal to one another that keep rows of their own (above the headings, or
  // numbered 0) get one place when the order is stored: they stand together from the start.
  if (m_nMode == SPC_GRID_GROUP_B)
    shown = GatherEqualRecords(shown);
  return shown;
}

void CSpecificationTable::ShownUnstored(int key) {
  if (m_nMode == SPC_GRID_GROUP_B &&
      std::find(m_unstoredSections.begin(), m_unstoredSections.end(), key) == m_unstoredSections.end())
    m_unstoredSections.push_back(key);
}

bool CSpecificationTable::HoldsRecordRows(int heading) {
  if (heading < 0 || heading >= GetItemCount() || GetRowRecordId(heading) != -1)
    return false;
  const unsigned char attributes = GetRecordAttributes(heading);
  return (attributes & RECATTR_ACTION) && GetItemImage(heading) == SPC_PICTURE_OPEN &&
         !((attributes & 0x08) && (m_nMode == SPC_GRID_GROUP_A || m_nMode == SPC_GRID_WIRING));
}

CSpecificationTable::Sections CSpecificationTable::AllSections() {
  Sections all;
  all.all = true;
  return all;
}

bool CSpecificationTable::InSections(const Sections& sections, int heading) {
  if (sections.all)
    return true;
  if (heading < 0)
    return sections.top;
  const unsigned int key = GetRecordLinkedData(heading);
  return std::find(sections.keys.begin(), sections.keys.end(), key) != sections.keys.end();
}

void CSpecificationTable::AddSectionOfRow(Sections& sections, int row) {
  if (row < 0 || row >= GetItemCount())
    return;
  BuildIndex();
  const auto after = std::upper_bound(m_headingRows.begin(), m_headingRows.end(), row);
  if (after == m_headingRows.begin()) {
    sections.top = true;
    return;
  }
  const unsigned int key = GetRecordLinkedData(*std::prev(after));
  if (std::find(sections.keys.begin(), sections.keys.end(), key) == sections.keys.end())
    sections.keys.push_back(key);
}

void CSpecificationTable::AddSectionsOfRecord(Sections& sections, int id) {
  if (!m_pSpecification || !m_pSpecification->GetRecord(id))
    return;
  // (In group B the records of the record's item share its Partition: their rows stand in the
  // sections that list the record.)
  for (const int row : RowsOfRecord(id))
    AddSectionOfRow(sections, row);
  if (m_pSpecification->SectionListsRecord(-1, id))
    sections.top = true;
  BuildIndex();
  for (const int heading : m_headingRows) {
    const unsigned int key = GetRecordLinkedData(heading);
    if ((GetRecordAttributes(heading) & RECATTR_ACTION) &&
        std::find(sections.keys.begin(), sections.keys.end(), key) == sections.keys.end() &&
        m_pSpecification->SectionListsRecord(static_cast<int>(key), id))
      sections.keys.push_back(key);
  }
}

void CSpecificationTable::FillSections(const Sections& sections) {
  if (sections.all) {
    FillAllRows();
    return;
  }
  BuildIndex();
  const std::vector<int> headings = m_headingRows;
  BeginFill();
  for (size_t h = 0; h <= headings.size(); ++h) {
    const int heading = h == 0 ? -1 : headings[h - 1];
    if (!InSections(sections, heading))
      continue;
    const int end = h < headings.size() ? headings[h] : GetItemCount();
    for (int r = heading < 0 ? 0 : heading; r < end; ++r)
      FillRow(r);
  }
  EndFill();
}

void CSpecificationTable::RefillShownSections(bool inListingOrder) {
  RefillShownSections(AllSections(), inListingOrder);
}

void CSpecificationTable::RefillShownSections(const Sections& sections, bool inListingOrder) {
  if (!m_pSpecification || m_nMode == SPC_GRID_LEADER)
    return;
  ReadingScope scope(*this);
  const int selected = GetSelectedItem();
  const int selectedId = GetRowRecordId(selected);
  BuildIndex();
  const std::vector<int> headings = m_headingRows;
  BeginFill();
  m_filling = true;
  // From the last section up, so that the rows of those above keep their places meanwhile.
  for (int h = static_cast<int>(headings.size()) - 1; h >= -1; --h) {
    const int heading = h < 0 ? -1 : headings[static_cast<size_t>(h)];
    // The sections the action left alone show what they showed.
    if (!InSections(sections, heading))
      continue;
    const bool shows = heading < 0 || HoldsRecordRows(heading);
    const int first = heading + 1;
    int end = first;
    while (end < GetItemCount() && GetRowRecordId(end) != -1)
      ++end;
    std::vector<int> current;
    for (int r = first; r < end; ++r)
      current.push_back(GetRowRecordId(r));
    // Below a closed heading, a label or a section heading no record shows.
    std::vector<int> order;
    if (shows && inListingOrder) {
      // Just stored from these rows: the listing is their order, but for what the store decided
      // (group B's item on the row of its first record, equal records together). (Shown so without
      // a store before, they are stored with the next one.)
      order = SectionRecords(heading < 0 ? -1 : static_cast<int>(GetRecordLinkedData(heading)), heading >= 0);
      ShownUnstored(heading < 0 ? -1 : static_cast<int>(GetRecordLinkedData(heading)));
    } else if (shows) {
      const std::vector<int> listed =
          SectionRecords(heading < 0 ? -1 : static_cast<int>(GetRecordLinkedData(heading)), heading >= 0);
      // Looked up, not searched: a section of thousands of records is refilled after every action.
      std::unordered_map<int, size_t> place; // a listed record's place in the listing
      for (size_t i = 0; i < listed.size(); ++i)
        place.emplace(listed[i], i);
      const std::unordered_set<int> hasRow(current.begin(), current.end());
      std::unordered_set<int> ordered;
      // The rows keep the order the user gave them. A row whose record the section no longer lists
      // shows another record of its item that has no row yet (group B), or goes.
      for (const int id : current) {
        int shown = place.count(id) && !ordered.count(id) ? id : -1;
        if (shown == -1 && m_nMode == SPC_GRID_GROUP_B && m_pSpecification->GetRecord(id))
          for (const int other : OthersOfItem(id))
            if (shown == -1 && place.count(other) && !ordered.count(other) && !hasRow.count(other))
              shown = other;
        if (shown != -1 && ordered.insert(shown).second)
          order.push_back(shown);
      }
      // The records without a row go in by the listing's order.
      for (const int id : listed) {
        if (!ordered.insert(id).second)
          continue;
        const size_t at = place.at(id);
        order.insert(std::find_if(order.begin(), order.end(), [&](int other) { return place.at(other) > at; }), id);
      }
      // Group B: equal records on rows of their own (above the headings, or numbered 0) get one
      // place when the order is stored: they stand together, as stored.
      if (m_nMode == SPC_GRID_GROUP_B)
        order = GatherEqualRecords(order);
    }
    if (order != current) {
      // Only the rows between what both start and end with change: the others keep their places.
      size_t head = 0;
      while (head < order.size() && head < current.size() && order[head] == current[head])
        ++head;
      size_t tail = 0;
      while (tail < order.size() - head && tail < current.size() - head &&
             order[order.size() - 1 - tail] == current[current.size() - 1 - tail])
        ++tail;
      DeleteRows(first + static_cast<int>(head), static_cast<int>(current.size() - head - tail));
      if (head + tail < order.size())
        InsertRecordRows(first + static_cast<int>(head),
                         std::vector<int>(order.begin() + static_cast<std::ptrdiff_t>(head),
                                          order.end() - static_cast<std::ptrdiff_t>(tail)));
      // The section is shown anew: the rows kept lose the list's own marks, as rows made again.
      for (int r = first, n = first + static_cast<int>(order.size()); r < n; ++r)
        if (GetItemState(r, LVIS_SELECTED | LVIS_FOCUSED))
          SetItemState(r, 0, LVIS_SELECTED | LVIS_FOCUSED);
    }
  }
  m_filling = false;
  CheckEmptyHeadings();
  ShowShutHeadingPictures(sections);
  // Group B stores the order the rows now show and shows the sections again as stored: their
  // cells are filled then.
  const bool storesNext = !inListingOrder && m_nMode == SPC_GRID_GROUP_B;
  if (!storesNext)
    FillSections(sections);
  EndFill();
  int again = -1;
  if (const std::vector<int> rows = RowsOfRecord(selectedId); selectedId != -1 && !rows.empty())
    again = rows.front();
  if (again < 0 && selected >= 0 && GetItemCount() > 0)
    again = std::min(selected, GetItemCount() - 1);
  if (again >= 0)
    SelectItem(again, -1);
  // Group B: which record of an item its row shows depends on the stored order (the first of the
  // item's records in it); stored now, the rows are those the store leaves, and Close changes none.
  if (storesNext)
    StoreSections(sections);
}

int CSpecificationTable::SettleRow(int row) {
  const int id = GetRowRecordId(row);
  if (!m_pSpecification || m_nMode == SPC_GRID_LEADER || id == -1)
    return row;
  // Whether a section's listing holds the record (the pending cut shows in none): asked of the
  // record, not of the whole listing.
  auto lists = [this, id](int key) { return id != m_nCutRecord && m_pSpecification->SectionListsRecord(key, id); };
  const int heading = SectionHeadingOf(row);
  if (heading < 0 || HoldsRecordRows(heading)) {
    if (lists(heading < 0 ? -1 : static_cast<int>(GetRecordLinkedData(heading))))
      return row;
  }
  const bool selected = GetSelectedItem() == row;
  DeleteItem(row);
  RowsChanged();
  if (heading < 0) {
    CheckEmptyHeadings();
    return -1;
  }
  if (!lists(-1)) {
    CheckEmptyHeadings();
    return -1;
  }
  BuildIndex();
  const int first = m_headingRows.empty() ? GetItemCount() : m_headingRows.front();
  InsertRecordRows(first, {id});
  if (selected)
    SelectItem(first, -1);
  CheckEmptyHeadings();
  return first;
}

int CSpecificationTable::RecordAction(int row, int column, int key) {
  (void)column;
  if (!m_pSpecification || m_nMode == SPC_GRID_LEADER || row < 0 || row >= GetItemCount())
    return 0;
  SelectItem(row, -1);
  const unsigned char attributes = GetRecordAttributes(row);
  const int picture = GetItemImage(row);
  const unsigned int linked = GetRecordLinkedData(row);
  if ((attributes & 0x08) && (m_nMode == SPC_GRID_GROUP_A || m_nMode == SPC_GRID_WIRING)) {
    if (picture == SPC_PICTURE_CLOSED && key != VK_SUBTRACT) {
      ISpecificationStyle* style = m_pSpecification->GetStyle();
      std::vector<unsigned int> keys;
      for (int i = 0, n = style ? style->GetPartitionCount() : 0; i < n; ++i)
        keys.push_back((static_cast<unsigned int>(style->GetPartitionId(i)) & 0xFFFFu) | (linked & 0xFFFF0000u));
      if (style)
        style->release();
      int at = row + 1;
      const std::vector<int> pictures = HeadingPictures(keys);
      for (size_t i = 0; i < keys.size(); ++i) {
        const unsigned int k = keys[i];
        const int r = CTableCtrl::InsertItem(at, pictures[i], u"");
        if (r < 0)
          break;
        SetItemData(r, static_cast<DWORD_PTR>(0xFFFFFFFFu));
        SetRecordAttributes(r, 0x07);
        SetRecordLinkedData(r, k, nullptr);
        FillHeading(r);
        ++at;
      }
      RowsChanged();
      SetItemImage(row, SPC_PICTURE_OPEN);
    } else if (picture == SPC_PICTURE_OPEN && key != VK_ADD) {
      // The sections under the heading keep the order their rows leave with.
      Sections closing;
      for (int r = row + 1; r < GetItemCount() && !(GetRecordAttributes(r) & 0x08); ++r)
        if (GetRowRecordId(r) == -1)
          AddSectionOfRow(closing, r);
      StoreSections(closing);
      int end = row + 1;
      while (end < GetItemCount() && !(GetRecordAttributes(end) & 0x08))
        ++end;
      m_filling = true;
      DeleteRows(row + 1, end - row - 1);
      m_filling = false;
      SetItemImage(row, SPC_PICTURE_CLOSED);
    }
  } else if (picture == SPC_PICTURE_CLOSED && key != VK_SUBTRACT) {
    // One heading's records are filled as one block: the performance groups are read once.
    BeginFill();
    const std::vector<int> shown = SectionRecords(static_cast<int>(linked), true);
    m_filling = true;
    // The rows go in as one block: the rows below (another open heading's) move once.
    InsertRecordRows(row + 1, shown);
    m_filling = false;
    EndFill();
    // A heading marked closed whose records went meanwhile (deleted, or moved by another way in)
    // opens onto nothing: it is empty, as the editor opened again shows it, not open.
    SetItemImage(row, shown.empty() ? SPC_PICTURE_EMPTY : SPC_PICTURE_OPEN);
    // Group B: the fill shows an item on the row of the record listed first, the store on the row
    // of the first of its records in the store. A heading the user opens is stored as it opens, so
    // that the rows the user sees are those every later store (Close among them) keeps; one opened
    // with the editor's rows is stored with the first store after them.
    if (m_nFillDepth > 0) {
      ShownUnstored(static_cast<int>(linked));
    } else if (m_nMode == SPC_GRID_GROUP_B && !shown.empty()) {
      Sections opened;
      opened.keys.push_back(linked);
      StoreSections(opened);
    }
  } else if (picture == SPC_PICTURE_OPEN && key != VK_ADD) {
    // The section keeps the order its rows leave with.
    Sections closing;
    AddSectionOfRow(closing, row);
    StoreSections(closing);
    const int end = HeadingSectionEnd(row);
    m_filling = true;
    DeleteRows(row + 1, end - row - 1);
    m_filling = false;
    SetItemImage(row, end > row + 1 ? SPC_PICTURE_CLOSED : SPC_PICTURE_EMPTY);
  }
  SelectItem(row, -1);
  FillRow(row);
  return 1;
}

std::vector<int> CSpecificationTable::GatherEqualRecords(const std::vector<int>& listed) {
  // The store gives a record with a Name or Mark and the records equal to it the place of the
  // first of them, and equal places keep the order of the store, which the equal records are
  // listed in.
  ReadingScope scope(*this);
  const std::unordered_set<int> here(listed.begin(), listed.end());
  std::unordered_set<int> placed;
  std::vector<int> order;
  order.reserve(listed.size());
  for (const int id : listed) {
    if (placed.count(id))
      continue;
    CRecord* record = dynamic_cast<CRecord*>(m_pSpecification->GetRecord(id));
    if (spc_grid::TextOf(record, SPC_FIELD_NAME).IsEmpty() && spc_grid::TextOf(record, SPC_FIELD_MARK).IsEmpty()) {
      placed.insert(id);
      order.push_back(id);
      continue;
    }
    KyrIntArray group;
    ListEqual(id, group);
    std::vector<int> members;
    for (int i = 0; i < group.GetSize(); ++i)
      if (here.count(group[i]) && !placed.count(group[i]))
        members.push_back(group[i]);
    // (A listed record is among those equal to it; one the store does not list comes first.)
    if (std::find(members.begin(), members.end(), id) == members.end())
      members.insert(members.begin(), id);
    for (const int member : members)
      if (placed.insert(member).second)
        order.push_back(member);
  }
  return order;
}

void CSpecificationTable::WithRecordsTheRowsStandFor(KyrIntArray& rows, int key) {
  // The section's records without a row: the listing folded each into the row of an earlier
  // record of the same Position, Name and Mark. The store passes a row's number to the records of
  // its performance group only, a narrower set (a record without performance is not of the group of
  // those with one): a record folded into the row but left with an older, lower number would come
  // first in the listing and take the row from the record it shows.
  KyrIntArray listed;
  ListSection(listed, key);
  m_pSpecification->SortInOrder(listed);
  const std::unordered_set<int> shown(rows.GetData(), rows.GetData() + rows.GetSize());
  // Rows are looked up by a hash of Position, Name and Mark, RemovedAsDuplicateOf deciding.
  auto itemKey = [this](int id) {
    CRecord* record = dynamic_cast<CRecord*>(m_pSpecification->GetRecord(id));
    auto text = [record](int field) -> size_t {
      const KYRVariant* value = record ? record->FindValue(field) : nullptr;
      return value && !value->IsEmpty() ? KyrHashKey<const WCHAR*>(static_cast<const WCHAR*>(value->ToString())) : 0;
    };
    const KYRVariant* position = record ? record->FindValue(SPC_FIELD_POSITION) : nullptr;
    return (std::hash<LONG>()(position ? position->GetInt() : 0) * 1000003u ^ text(SPC_FIELD_NAME)) * 1000003u ^
           text(SPC_FIELD_MARK);
  };
  std::unordered_map<size_t, std::vector<int>> rowsByKey; // row places by that hash
  for (int i = 0; i < rows.GetSize(); ++i)
    rowsByKey[itemKey(rows[i])].push_back(i);
  std::vector<std::vector<int>> followers(static_cast<size_t>(rows.GetSize()));
  std::vector<int> loose;
  for (int i = 0; i < listed.GetSize(); ++i) {
    const int id = listed[i];
    if (shown.count(id) || id == m_nCutRecord)
      continue;
    int at = -1;
    const auto found = rowsByKey.find(itemKey(id));
    for (size_t k = 0; found != rowsByKey.end() && k < found->second.size() && at < 0; ++k)
      if (m_pSpecification->RemovedAsDuplicateOf(rows[found->second[k]], id))
        at = found->second[k];
    if (at >= 0)
      followers[static_cast<size_t>(at)].push_back(id);
    else
      loose.push_back(id);
  }
  KyrIntArray all;
  for (int i = 0; i < rows.GetSize(); ++i) {
    all.Add(rows[i]);
    for (const int id : followers[static_cast<size_t>(i)])
      all.Add(id);
  }
  for (const int id : loose)
    all.Add(id);
  rows.Copy(all);
}

void CSpecificationTable::StoreOpenedPartitions() { StoreSections(AllSections()); }

void CSpecificationTable::StoreSections(const Sections& sections) {
  // A grid that never showed the specification (its dialog's set-up stopped before the rows were
  // made) has no headings: storing none would wipe those the user left open.
  if (!m_pSpecification || CountColumns() == 0)
    return;
  ReadingScope scope(*this);
  // The position editor stores no order and no headings, but what it wrote goes through the same
  // check: its records stand in any section.
  if (m_nMode == SPC_GRID_LEADER) {
    StoreIsSound(AllSections());
    return;
  }
  if (!StoreIsSound(sections))
    return;
  // What this store writes (the order, the open headings) is the stored state itself.
  const SpcChangeJournal::Paused paused(m_pJournal.get());
  std::vector<int> keys;
  KyrIntArray section;
  int heading = -1;
  Sections stored; // those stored, shown again as stored
  auto flush = [&]() {
    // The rows' order is the user's (a move, a paste, a swap): each section keeps it as its records'
    // SortOrder, which the listings, a new grid and the exports read. A section the action left
    // alone keeps the order it has.
    if (section.GetSize() > 0) {
      if (m_nMode == SPC_GRID_GROUP_B && heading >= 0)
        WithRecordsTheRowsStandFor(section, static_cast<int>(GetRecordLinkedData(heading)));
      m_pSpecification->StoreListOrder(section, [this](int id, KyrIntArray& equal) { ListEqual(id, equal); });
      if (heading < 0)
        stored.top = true;
      else
        stored.keys.push_back(GetRecordLinkedData(heading));
    } else if (heading >= 0 && GetItemImage(heading) == SPC_PICTURE_OPEN && !(GetRecordAttributes(heading) & 0x08))
      SetItemImage(heading, SPC_PICTURE_EMPTY);
    section.SetSize(0);
  };
  BuildIndex();
  const std::vector<int> headings = m_headingRows;
  for (size_t h = 0; h <= headings.size(); ++h) {
    heading = h == 0 ? -1 : headings[h - 1];
    if (heading >= 0 && (GetRecordAttributes(heading) & RECATTR_ACTION) && GetItemImage(heading) == SPC_PICTURE_OPEN &&
        keys.size() < static_cast<size_t>(kOpenedPartitionsMax))
      keys.push_back(static_cast<int>(GetRecordLinkedData(heading)));
    const int end = h < headings.size() ? headings[h] : GetItemCount();
    const int key = heading < 0 ? -1 : static_cast<int>(GetRecordLinkedData(heading));
    if (heading + 1 < end && !InSections(sections, heading) &&
        std::find(m_unstoredSections.begin(), m_unstoredSections.end(), key) == m_unstoredSections.end())
      continue;
    for (int row = heading + 1; row < end; ++row)
      section.Add(GetRowRecordId(row));
    flush();
  }
  // Group B: the records equal to a row's record now share its place, next to it in the listing,
  // and under a heading the listing keeps the first of them in the store for the item. The rows
  // show what was stored: the section as its listing has it (the cells are the item's either way).
  if ((stored.top || !stored.keys.empty()) && m_nMode == SPC_GRID_GROUP_B)
    RefillShownSections(stored, true);
  // Shown as stored now.
  m_unstoredSections.erase(std::remove_if(m_unstoredSections.begin(), m_unstoredSections.end(),
                                          [&](int key) {
                                            return key == -1
                                                       ? stored.top
                                                       : std::find(stored.keys.begin(), stored.keys.end(),
                                                                   static_cast<unsigned int>(key)) != stored.keys.end();
                                          }),
                           m_unstoredSections.end());
  if (!m_selectionObject.IsEmpty())
    return;
  keys.push_back(kOpenedPartitionsEnd);
  std::vector<unsigned char> bytes;
  for (const int key : keys) {
    const uint32_t raw = static_cast<uint32_t>(key);
    for (int b = 0; b < 4; ++b)
      bytes.push_back(static_cast<unsigned char>(raw >> (8 * b)));
  }
  m_pSpecification->SetNamedData(kOpenedPartitionsName, bytes.data(), static_cast<int>(bytes.size()));
}

bool CSpecificationTable::StoreIsSound(const Sections& sections) {
  if (!m_pJournal || m_bRefusing)
    return true;
  // Nothing written since the last store was judged (the position editor stores again as each of
  // its grid's commands ends): the specification is as that store kept it, and the check would
  // find no fault it did not have. One check an action.
  if (m_pJournal->Empty())
    return true;
  // The sections stored: those the action changed, and those shown from their listings since.
  SpcCheckScope scope;
  scope.all = sections.all;
  scope.top = sections.top;
  for (const unsigned int key : sections.keys)
    scope.partitions.push_back(KeyPartition(static_cast<int>(key)));
  for (const int key : m_unstoredSections)
    if (key != -1)
      scope.partitions.push_back(KeyPartition(key));
  SpcCheckListers listers;
  // The position editor shows no sections: the check lists them without storing an order.
  if (m_nMode != SPC_GRID_LEADER)
    listers.section = [this](int key, KyrIntArray& ids) { ListSection(ids, key); };
  const bool groupB = GroupBItems();
  std::vector<SpcFault> now = CheckSpecification(*m_pSpecification, scope, groupB, listers);
  // The position editor stores the whole specification: the faults of its stored state are those
  // the last committed store found (or the opening), not found again.
  const bool known = m_storedFaultsKnown && m_nMode == SPC_GRID_LEADER && scope.all;
  if (now.empty()) {
    if (m_nHoldCommit == 0) {
      m_pJournal->Commit();
      if (known)
        m_storedFaults.clear();
    }
    return true;
  }
  // Faults the specification had when it was last stored are not this store's (a specification
  // made elsewhere may come with them; an item of two records of one performance is still moved,
  // renamed or deleted): the store is refused when it breaks a rule more often than they did.
  std::vector<SpcFault> found;
  if (!known) {
    m_pJournal->Swap();
    found = CheckSpecification(*m_pSpecification, scope, groupB, listers);
    m_pJournal->Swap();
  }
  const SpcFault* fresh = SpcFreshFault(now, known ? m_storedFaults : found);
  if (!fresh) {
    if (m_nHoldCommit == 0) {
      m_pJournal->Commit();
      if (known)
        m_storedFaults = std::move(now);
    }
    return true;
  }
  m_pJournal->Swap();
  // Refused: the specification stays as stored (the journal's swap put it back), and so do the rows.
  const std::u16string text = u"The change is not stored. " + fresh->text;
  m_pJournal->Commit();
  m_pReading.reset();
  if (m_nCutRecord != -1 && !m_pSpecification->GetRecord(m_nCutRecord))
    m_nCutRecord = -1;
  m_nHighestPerformance = -1;
  m_unstoredSections.clear();
  m_bRefusing = true;
  FillRows();
  m_bRefusing = false;
  ShowTotalMass();
  if (gpKyContext)
    gpKyContext->showMessageBox(CString(text.c_str()), MB_ICONEXCLAMATION);
  return false;
}

void CSpecificationTable::NameStoredFaults() {
  if (!m_pSpecification || m_nMode == SPC_GRID_LEADER)
    return;
  const std::u16string text =
      SpcStoredFaultsText(CheckSpecification(*m_pSpecification, SpcCheckScope{}, GroupBItems()));
  if (!text.empty() && gpKyContext)
    gpKyContext->showMessageBox(CString(text.c_str()), MB_ICONEXCLAMATION);
}

int CSpecificationTable::GetRowPartitionKey(int row) {
  if (!m_pSpecification)
    return -1;
  if (m_nMode == SPC_GRID_LEADER) {
    CRecord* record = RowRecord(GetSelectedItem());
    return record ? spc_grid::IntOf(record, SPC_FIELD_PARTITION, -1) : -1;
  }
  if (row < 0)
    return -1;
  BuildIndex();
  // The nearest heading with the action bit at or above the row.
  auto at = std::upper_bound(m_headingRows.begin(), m_headingRows.end(), row);
  while (at != m_headingRows.begin()) {
    --at;
    if (GetRecordAttributes(*at) & RECATTR_ACTION)
      return static_cast<int>(GetRecordLinkedData(*at));
  }
  return -1;
}

int CSpecificationTable::GetRowAdditionalPartition(int row) {
  if (row < 0 || row >= GetItemCount())
    return 0;
  if (GetRowRecordId(row) == -1)
    return static_cast<int>(GetRecordLinkedData(row) >> 16);
  return spc_grid::IntOf(RowRecord(row), SPC_FIELD_ADDITIONAL_PARTITION, 0);
}

int CSpecificationTable::CanInsert() {
  if (!m_pSpecification)
    return 0;
  int row = GetSelectedItem();
  if (row < 0 || row >= GetItemCount()) {
    SelectItem(0, -1);
    row = 0;
  }
  if (m_nMode == SPC_GRID_LEADER)
    return 1;
  return row < GetItemCount() && !(GetRecordAttributes(row) & RECATTR_FIXED) ? 1 : 0;
}

// ---- Moves ----

bool CSpecificationTable::RefusesDocumentRecordMove(CRecord* record, int to) {
  if (!record || !(spc_grid::IntOf(record, SPC_FIELD_FLAGS, 0) & kFlagDocument) || m_nMode == SPC_GRID_LEADER)
    return false;
  const int own = spc_grid::IntOf(record, SPC_FIELD_PARTITION, -1);
  const int target = KeepsOwnPartition(to) ? own : KeyPartition(GetRowPartitionKey(to));
  if (target == own)
    return false;
  // The document's title block gives its record the place it has (Close would put it back): the
  // drop is refused where the user sees it, not undone later in silence.
  CString text = u"The record of the document";
  const CString name = spc_grid::TextOf(record, SPC_FIELD_NAME);
  if (!name.IsEmpty())
    text += u" \"" + name + u"\"";
  text += u" stays in its section: the drawing's title block gives it its place.";
  if (gpKyContext)
    gpKyContext->showMessageBox(text, MB_ICONEXCLAMATION);
  return true;
}

int CSpecificationTable::CanMove(int from, int to, int) {
  const int rows = GetItemCount();
  return from >= 0 && from < rows && to >= 0 && to < rows && GetRowRecordId(from) != -1 ? 1 : 0;
}

int CSpecificationTable::SwapRecords(int a, int b) {
  // Two rows trade places within their section only: a record under another heading would stand
  // where its section does not list it (Move up and Move down swap neighbours, which a heading
  // between them keeps apart).
  if (m_nMode != SPC_GRID_LEADER && SectionHeadingOf(a) != SectionHeadingOf(b))
    return 0;
  const int swapped = CTableCtrl::SwapRecords(a, b);
  if (!swapped)
    return 0;
  RowsChanged();
  if (a >= 0 && b >= 0 && static_cast<size_t>(std::max(a, b)) < m_linkEntryOfRow.size())
    std::swap(m_linkEntryOfRow[static_cast<size_t>(a)], m_linkEntryOfRow[static_cast<size_t>(b)]);
  Sections section;
  AddSectionOfRow(section, a);
  StoreSections(section);
  if (m_nMode == SPC_GRID_LEADER && m_pSpecification)
    StoreLinkOrder();
  return 1;
}

void CSpecificationTable::StoreLinkOrder() {
  ObjectLink link;
  if (!m_pSpecification->GetObjectLink(m_selectionObject, link))
    return;
  std::vector<int> shown;
  for (int row = 0, rows = GetItemCount(); row < rows; ++row) {
    const int entry = LinkEntryOfRow(row);
    // A row whose entry the link no longer has leaves no order to store.
    if (entry < 0 || entry >= link.items.GetSize())
      return;
    shown.push_back(entry);
  }
  // The shown entries trade the places they hold; an entry no row shows (a record left out, the
  // picked object's entry before its record is made, the pending cut) keeps its own. Each entry's
  // zone text goes with it.
  std::vector<int> places = shown;
  std::sort(places.begin(), places.end());
  ObjectLink ordered = link;
  for (size_t k = 0; k < shown.size(); ++k) {
    const int from = shown[k];
    const int to = places[k];
    ordered.items[to] = link.items[from];
    if (const KyrStringW* zone = link.zoneTexts.Lookup(from))
      ordered.zoneTexts[to] = *zone;
    else
      ordered.zoneTexts.RemoveKey(to);
    m_linkEntryOfRow[k] = to;
  }
  m_pSpecification->SetObjectLink(ordered);
}

void CSpecificationTable::MoveRecord(int from, int to, int before) {
  if (!m_pSpecification || !CanMove(from, to, before))
    return;
  if (IsPlainLabel(to))
    return;
  if (m_nMode == SPC_GRID_WIRING && GetRowRecordId(to) == -1 && GetRecordLinkedData(to) == 0xFFFFFFFFu)
    return;
  const int id = GetRowRecordId(from);
  CRecord* record = RowRecord(from);
  if (!record || RefusesDocumentRecordMove(record, to))
    return;
  ReadingScope scope(*this);
  // The sections the record (in group B its item) leaves and the one it is dropped in.
  Sections moved;
  AddSectionsOfRecord(moved, id);
  AddSectionOfRow(moved, to);
  const int previous = spc_grid::IntOf(record, SPC_FIELD_PARTITION, -1);
  const int key = GetRowPartitionKey(to);
  const int low = static_cast<short>(key & 0xFFFF) == -1 ? -1 : key & 0xFFFF;
  const int high = static_cast<short>((key >> 16) & 0xFFFF);
  if (m_nMode == SPC_GRID_SIMPLE || m_nMode == SPC_GRID_GROUP_A) {
    if (!KeepsOwnPartition(to))
      record->SetValue(SPC_FIELD_PARTITION, KYRVariant(static_cast<LONG>(low)));
    record->SetValue(SPC_FIELD_PERFORMANCE, KYRVariant(static_cast<LONG>(high)));
  } else if (m_nMode == SPC_GRID_GROUP_B) {
    // The row's item moves, as the row shows it.
    for (const int other : OthersOfItem(id))
      if (IRecord* member = m_pSpecification->GetRecord(other))
        member->SetValue(SPC_FIELD_PARTITION, KYRVariant(static_cast<LONG>(low)));
    record->SetValue(SPC_FIELD_PARTITION, KYRVariant(static_cast<LONG>(low)));
  } else if (m_nMode == SPC_GRID_WIRING) {
    record->SetValue(SPC_FIELD_ADDITIONAL_PARTITION, KYRVariant(static_cast<LONG>(GetRowAdditionalPartition(to))));
    if (low >= 0)
      record->SetValue(SPC_FIELD_PARTITION, KYRVariant(static_cast<LONG>(low)));
  } else {
    return; // leader rows are not moved
  }
  if (GetRowRecordId(to) != -1) {
    CTableCtrl::MoveRecord(from, to, before);
  } else if (GetItemImage(to) != SPC_PICTURE_OPEN) {
    DeleteItem(from);
    const int heading = from < to ? to - 1 : to;
    SetItemImage(heading, SPC_PICTURE_CLOSED);
    SelectItem(heading, -1);
  } else {
    int after = to;
    if (GetRecordAttributes(to) & 0x08) {
      // A section heading: after its sub-heading of the record's partition (its own one, kept
      // when the heading names none).
      const int partition = spc_grid::IntOf(record, SPC_FIELD_PARTITION, -1);
      for (int r = to + 1; r < GetItemCount() && !(GetRecordAttributes(r) & 0x08); ++r)
        if (GetRowRecordId(r) == -1 && KeyPartition(static_cast<int>(GetRecordLinkedData(r))) == partition) {
          after = r;
          break;
        }
    }
    // Right after the heading, the first of its section (the base moves no row onto a fixed one).
    DeleteItem(from);
    const int at = from < after ? after : after + 1;
    InsertRecordRows(at, {id});
    SelectItem(at, -1);
  }
  RowsChanged();
  // The record's row, wherever the base left it (a move onto the row it stands on moves nothing, a
  // move onto a closed heading takes the row away), and in group B the rows of the item's other
  // records, which moved with it: every section it left or went to shows what it lists.
  AddSectionsOfRecord(moved, id);
  RefillShownSections(moved);
  FillRow(GetSelectedItem());
  // (Group B's refill stored the rows it left.)
  if (m_nMode != SPC_GRID_GROUP_B)
    StoreSections(moved);
  Invalidate();
  ::SendMessageW(::GetParent(m_hWnd), WM_SPC_RECORDMOVED, static_cast<WPARAM>(id), static_cast<LPARAM>(previous));
}

// ---- Record commands ----

void CSpecificationTable::RemoveFromObjectLinks(int id) {
  std::vector<ObjectLink> changed;
  LONG_PTR position = m_pSpecification->GetFirstObjectLinkPosition();
  for (int guard = m_pSpecification->GetObjectLinkCount(); position && guard > 0; --guard) {
    ObjectLink link;
    m_pSpecification->GetNextObjectLink(position, link);
    bool touched = false;
    const bool shown = m_nMode == SPC_GRID_LEADER && link.key == m_selectionObject;
    for (int n = link.items.GetSize() - 1; n >= 0; --n)
      if (m_pSpecification->GetObjectLinkRecordId(link, n) == id) {
        link.items.RemoveAt(n);
        touched = true;
        // The rows of the grid's own object name its entries by place: those after it move up.
        if (shown)
          for (int& entry : m_linkEntryOfRow)
            entry = entry == n ? -1 : entry > n ? entry - 1 : entry;
      }
    if (touched)
      changed.push_back(link);
  }
  for (const ObjectLink& link : changed)
    m_pSpecification->SetObjectLink(link);
}

std::vector<kyrWorkID> CSpecificationTable::LeadersNaming(const std::vector<int>& ids) {
  std::vector<kyrWorkID> leaders;
  if (!m_pSpecification || ids.empty())
    return leaders;
  LONG_PTR position = m_pSpecification->GetFirstObjectLinkPosition();
  for (int guard = m_pSpecification->GetObjectLinkCount(); position && guard > 0; --guard) {
    ObjectLink link;
    m_pSpecification->GetNextObjectLink(position, link);
    if (link.key.GetType() != KYRVT_WORKID)
      continue;
    for (int n = 0; n < link.items.GetSize(); ++n)
      if (std::find(ids.begin(), ids.end(), m_pSpecification->GetObjectLinkRecordId(link, n)) != ids.end()) {
        leaders.push_back(link.key.GetWorkId());
        break;
      }
  }
  return leaders;
}

void CSpecificationTable::RefreshLeader(const kyrWorkID& id, bool writeBack) {
  IKyObject* object = nullptr;
  if (!gpKyObjManager || gpKyObjManager->getObject(&object, id) != S_OK || !object) {
    if (object)
      object->Release();
    return;
  }
  void* raw = nullptr;
  if (object->QueryInterface(IID_IKySpcLeader, &raw) == S_OK && raw) {
    IKySpcLeader* leader = static_cast<IKySpcLeader*>(raw);
    leader->LinkToSpecification(m_pSpecification, 0);
    if (writeBack)
      leader->LinkToSpecification(m_pSpecification, 1);
    leader->Release();
    // The host redraws the leader.
    IKyHostRecord* record = nullptr;
    if (kyGetHostRecord(object, &record) == S_OK && record) {
      record->notifyChange(0);
      record->Release();
    }
  }
  object->Release();
}

void CSpecificationTable::DeleteFromSpecification(int id, bool withGroup) {
  if (!m_pSpecification || !m_pSpecification->GetRecord(id))
    return;
  CRecord* record = dynamic_cast<CRecord*>(m_pSpecification->GetRecord(id));
  HWND parent = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
  if (parent && spc_grid::IntOf(record, SPC_FIELD_PARTITION, -1) == 2)
    ::SendMessageW(parent, WM_SPC_RECORDDELETING, static_cast<WPARAM>(id), 0);
  std::vector<int> ids{id};
  if (m_nMode == SPC_GRID_GROUP_B && withGroup) {
    // The row's item, as the row shows it: a record of its own row stays.
    const std::vector<int> others = OthersOfItem(id);
    ids.insert(ids.end(), others.begin(), others.end());
  }
  for (const int each : ids) {
    RemoveFromObjectLinks(each);
    DropRecord(each);
  }
  if (parent)
    ::SendMessageW(parent, WM_SPC_RECORDDELETED, static_cast<WPARAM>(id), 0);
}

void CSpecificationTable::DropRecord(int id) {
  m_pSpecification->DeleteRecord(id);
  // A cut record deleted by another command has nothing left to paste, and a pasted copy takes
  // the clipboard's texts.
  if (m_nCutRecord == id)
    m_nCutRecord = -1;
  if (m_nClipboardRecord == id && !m_clipboardStates.count(id))
    m_nClipboardRecord = -1;
}

void CSpecificationTable::DeletePendingRecord() {
  if (m_nCutRecord == -1)
    return;
  const int id = m_nCutRecord;
  m_nCutRecord = -1;
  // The cut record alone: in group B the records equal to it were not cut and kept their rows.
  DeleteFromSpecification(id, false);
  if (DropRowsOfGoneRecords(-1)) {
    RowsChanged();
    CheckEmptyHeadings();
  }
}

bool CSpecificationTable::DropRowsOfGoneRecords(int id, int* keepRow) {
  bool dropped = false;
  for (int r = GetItemCount() - 1; m_pSpecification && r >= 0; --r) {
    const int rowId = GetRowRecordId(r);
    if ((!keepRow || r != *keepRow) && rowId != -1 && (rowId == id || !m_pSpecification->GetRecord(rowId))) {
      DeleteItem(r);
      dropped = true;
      if (keepRow && r < *keepRow)
        --*keepRow;
    }
  }
  return dropped;
}

void CSpecificationTable::ShowShutHeadingPictures(const Sections& sections) {
  BuildIndex();
  for (const int row : m_headingRows)
    if (GetRecordAttributes(row) == 0x07 && GetItemImage(row) == SPC_PICTURE_EMPTY && InSections(sections, row) &&
        !SectionRecords(static_cast<int>(GetRecordLinkedData(row)), true).empty())
      SetItemImage(row, SPC_PICTURE_CLOSED);
}

void CSpecificationTable::CheckEmptyHeadings() {
  BuildIndex();
  for (const int row : m_headingRows)
    if (GetItemImage(row) == SPC_PICTURE_OPEN && !(GetRecordAttributes(row) & 0x08) &&
        HeadingSectionEnd(row) == row + 1)
      SetItemImage(row, SPC_PICTURE_EMPTY);
}

int CSpecificationTable::Ask(const CString& text) { return gpKyContext ? gpKyContext->askMessageBox(36, text) : IDNO; }

void CSpecificationTable::Message(UINT id) {
  if (gpKyContext)
    gpKyContext->showMessageBox(spc_grid::Loaded(id), MB_ICONEXCLAMATION);
}

void CSpecificationTable::DeleteRecord() {
  const int row = GetSelectedItem();
  if (!m_pSpecification || row < 0 || row >= GetItemCount() || (GetRecordAttributes(row) & RECATTR_FIXED))
    return;
  const int id = GetRowRecordId(row);
  CRecord* record = RowRecord(row);
  if (!record)
    return;
  const int positionColumn = FindColumnByKey(SPC_FIELD_POSITION);
  const CString position = positionColumn >= 0 ? GetItemText(row, positionColumn) : CString();
  const CString mark = spc_grid::TextOf(record, SPC_FIELD_MARK);
  const CString name = spc_grid::TextOf(record, SPC_FIELD_NAME);
  if (!position.IsEmpty() || !mark.IsEmpty() || !name.IsEmpty()) {
    CString question = spc_grid::Loaded(IDS_DELETE_RECORD);
    if (!position.IsEmpty())
      question += spc_grid::Loaded(IDS_DELETE_POSITION) + position + u" ";
    if (!mark.IsEmpty()) {
      question += u" (" + mark;
      const int hash = name.Find(u'#');
      const CString shown = hash >= 0 ? name.Left(hash) : name;
      if (!shown.IsEmpty())
        question += u", " + shown;
      question += u")";
    } else if (!name.IsEmpty()) {
      question += u"(" + name + u")";
    }
    question += u"?";
    if (Ask(question) != IDYES)
      return;
  }
  // The row's section: in group B the records deleted with the row's are of its item, and those it
  // stood for of its listing.
  Sections deleted;
  AddSectionOfRow(deleted, row);
  if (m_nMode == SPC_GRID_LEADER) {
    ObjectLink link;
    const int entry = LinkEntryOfRow(row);
    if (m_pSpecification->GetObjectLink(m_selectionObject, link) && entry >= 0 && entry < link.items.GetSize()) {
      link.items.RemoveAt(entry);
      m_pSpecification->SetObjectLink(link);
      for (int& other : m_linkEntryOfRow)
        if (other > entry)
          --other;
    }
    if (!m_pSpecification->IsRecordLinked(id))
      DeleteFromSpecification(id, true);
  } else {
    DeleteFromSpecification(id, true);
  }
  if (m_nClipboardRecord == id && !m_clipboardStates.count(id))
    m_nClipboardRecord = -1;
  // Every row of the deleted record goes, and so does every row of a record that is gone with it
  // (group B deletes the records equal to it); the base removes the selected one. In leader mode a
  // record that another entry still names stays, and so does that entry's row.
  int keep = row;
  DropRowsOfGoneRecords(-1, &keep);
  SelectItem(keep, -1);
  CTableCtrl::DeleteRecord();
  RowsChanged();
  // Group B: a record the deleted item's row stood for without being equal to it (a listing keeps
  // one record per Position, Name and Mark) shows now.
  if (m_nMode == SPC_GRID_GROUP_B)
    RefillShownSections(deleted);
  else if (m_nMode == SPC_GRID_LEADER)
    StoreSections(AllSections());
  CheckEmptyHeadings();
  ShowTotalMass();
}

int CSpecificationTable::OnInsertRecord() {
  if (!m_pSpecification)
    return -1;
  const int selected = GetSelectedItem();
  // A plain label belongs to no section: a record added there would take the section above it
  // and show a second time when that section opens. The menu, Ctrl+Enter and the tool bar all
  // come here.
  if (m_nMode != SPC_GRID_LEADER && IsPlainLabel(selected))
    return -1;
  // A performance or set heading names no partition: a record made there would belong under none
  // of its sub-headings and show above the headings instead. A closed one stays closed, with no
  // row (the tool bar's button is off there, and the menu with it).
  if (NamesNoPartition(selected))
    return GetItemImage(selected) == SPC_PICTURE_OPEN ? -1 : -2;
  // A grid at its length limit (30 rows in leader mode) takes no row: no record is made for one.
  if (static_cast<unsigned int>(GetItemCount()) >= GetLengthLimit())
    return -1;
  // The listings of the action share one reading of the records, made once the record is.
  ReadingScope scope(*this);
  const int id = m_pSpecification->AddRecord(-1);
  IRecord* record = m_pSpecification->GetRecord(id);
  if (!record)
    return -1;
  HWND parent = ::GetParent(m_hWnd);
  int newEntry = -1; // leader mode: the link entry of the new record
  if (m_nMode != SPC_GRID_LEADER) {
    const int key = GetRowPartitionKey(selected);
    record->SetValue(SPC_FIELD_PARTITION, KYRVariant(static_cast<LONG>(KeyPartition(key))));
    const LONG performance = m_nMode == SPC_GRID_GROUP_B || m_nMode == SPC_GRID_WIRING
                                 ? -1
                                 : (key == -1 ? -1 : static_cast<short>((key >> 16) & 0xFFFF));
    record->SetValue(SPC_FIELD_PERFORMANCE, KYRVariant(performance));
    if (m_nMode == SPC_GRID_WIRING)
      record->SetValue(SPC_FIELD_ADDITIONAL_PARTITION,
                       KYRVariant(static_cast<LONG>(GetRowAdditionalPartition(selected))));
    record->SetValue(SPC_FIELD_POSITION, KYRVariant(LONG{-1}));
    ::SendMessageW(parent, WM_SPC_RECORDINSERTED, static_cast<WPARAM>(id), 0);
    if (selected >= 0 && selected < GetItemCount() && GetRowRecordId(selected) == -1 &&
        GetItemImage(selected) != SPC_PICTURE_OPEN && !(GetRecordAttributes(selected) & 0x08)) {
      SetItemImage(selected, SPC_PICTURE_CLOSED);
      m_nNewRecord = id;
      return -2;
    }
  } else {
    if (m_pSpecification->GetDocumentType() == SPC_GRID_GROUP_B)
      record->SetValue(SPC_FIELD_PERFORMANCE, KYRVariant(LONG{-1}));
    record->SetValue(SPC_FIELD_PARTITION, KYRVariant(LONG{-1}));
    record->SetValue(SPC_FIELD_POSITION, KYRVariant(LONG{0}));
    record->SetValue(SPC_FIELD_SORT_ORDER, KYRVariant(static_cast<LONG>(id)));
    ObjectLink link;
    if (!m_pSpecification->GetObjectLink(m_selectionObject, link))
      link.key = m_selectionObject;
    ObjectLinkItem item;
    item.nRecordId = id;
    // The entry stands in the link where its row goes, after the selected row's entry, not last:
    // the leader and the editor opened again list the link's records in its order.
    const int above = LinkEntryOfRow(selected);
    newEntry = above >= 0 && above < link.items.GetSize() ? above + 1 : selected < 0 ? 0 : link.items.GetSize();
    link.items.InsertAt(newEntry, item);
    for (int& entry : m_linkEntryOfRow)
      if (entry >= newEntry)
        ++entry;
    m_pSpecification->SetObjectLink(link);
    ::SendMessageW(parent, WM_SPC_RECORDINSERTED, static_cast<WPARAM>(id), 0);
  }
  m_nNewRecord = id;
  const int row = CTableCtrl::OnInsertRecord();
  if (row < 0) {
    return row;
  }
  SetItemData(row, static_cast<DWORD_PTR>(static_cast<unsigned int>(id)));
  SetRecordLinkedData(row, static_cast<unsigned int>(id), nullptr);
  if (m_nMode == SPC_GRID_LEADER && static_cast<size_t>(row) < m_linkEntryOfRow.size())
    m_linkEntryOfRow[static_cast<size_t>(row)] = newEntry;
  RowsChanged();
  FillRow(row);
  // The section the row was added in, and where the record shows and belongs once settled.
  Sections added;
  if (m_nMode != SPC_GRID_LEADER)
    AddSectionOfRow(added, row);
  const int settled = SettleRow(row);
  if (m_nMode != SPC_GRID_LEADER)
    AddSectionsOfRecord(added, id);
  StoreSections(added);
  // The leader shows the new entry and gives its items back to the link.
  if (m_nMode == SPC_GRID_LEADER && m_selectionObject.GetType() == KYRVT_WORKID) {
    RefreshLeader(m_selectionObject.GetWorkId(), true);
    FillAllRows();
  }
  return settled;
}

void CSpecificationTable::OnCutRecord() {
  const int row = GetSelectedItem();
  if (!CanInsert() || row < 0 || row >= GetItemCount() || GetRowRecordId(row) == -1 ||
      (GetRecordAttributes(row) & RECATTR_FIXED))
    return;
  DeletePendingRecord();
  const int current = GetSelectedItem();
  if (current < 0 || current >= GetItemCount() || GetRowRecordId(current) == -1)
    return;
  // The clipboard's item and the refill read the records once.
  ReadingScope scope(*this);
  m_nCutRecord = GetRowRecordId(current);
  CopyRecord(current);
  RememberClipboard(current);
  m_nClipboardRecord = m_nCutRecord;
  // A cut takes the record alone (the item's others keep its row): a paste after the cut record
  // is gone makes that one record again.
  m_clipboardItem.clear();
  for (auto kept = m_clipboardStates.begin(); kept != m_clipboardStates.end();)
    kept = kept->first == m_nCutRecord ? std::next(kept) : m_clipboardStates.erase(kept);
  if (m_nMode == SPC_GRID_GROUP_B) {
    // The row shows the item; the records of it that were not cut keep it, without the cut count.
    Sections cut;
    AddSectionOfRow(cut, current);
    RefillShownSections(cut);
  } else {
    // Every row of the record goes (in leader mode two entries may name it): a pending cut shows
    // nowhere.
    DropRowsOfGoneRecords(m_nCutRecord);
  }
  CheckEmptyHeadings();
  if (GetSelectedItem() >= GetItemCount())
    SelectItem(0, -1);
  ::SendMessageW(::GetParent(m_hWnd), WM_TABLE_SELCHANGE, 0, 0);
}

void CSpecificationTable::OnCopyRecord() {
  const int row = GetSelectedItem();
  if (!CanInsert() || row < 0 || row >= GetItemCount() || GetRowRecordId(row) == -1 ||
      (GetRecordAttributes(row) & RECATTR_FIXED))
    return;
  DeletePendingRecord();
  const int current = GetSelectedItem();
  if (current < 0 || current >= GetItemCount() || GetRowRecordId(current) == -1)
    return;
  CopyRecord(current);
  RememberClipboard(current);
  m_nClipboardRecord = GetRowRecordId(current);
  ::SendMessageW(::GetParent(m_hWnd), WM_TABLE_SELCHANGE, 0, 0);
}

void CSpecificationTable::OnPasteRecord() {
  int row = GetSelectedItem();
  if (!m_pSpecification || ClipboardIsEmpty() || row < 0 || row >= GetItemCount())
    return;
  if (IsPlainLabel(row))
    return;
  // A copy would be pasted as a new record, which a heading naming no partition takes none of.
  if (TakesNoNewRecord(row) && !CutPending())
    return;
  // A cut record that is gone (deleted outside the grid) is never pasted: the paste takes the
  // clipboard's texts, as after a cut that a deletion in the grid ended.
  if (m_nCutRecord != -1 && !m_pSpecification->GetRecord(m_nCutRecord))
    m_nCutRecord = -1;
  int id = -1;
  (void)id;
  ReadingScope scope(*this);
  if (m_nCutRecord == -1) {
    const std::vector<long> keys = m_clipboardKeys;
    const std::vector<CString> texts = m_clipboardTexts;
    const int source = m_nClipboardRecord;
    // Group B: the row copied stood for its whole item, and every record it had then is copied,
    // each with its performance and count; the first copy is the one the insert makes.
    // The values of a record copied are its own while it lives, else those it had when it was
    // copied: a copy of a deleted source keeps its counts.
    std::vector<int> sources{source};
    if (m_nMode == SPC_GRID_GROUP_B && source >= 0)
      for (const int member : m_clipboardItem)
        if (m_pSpecification->GetRecord(member) || m_clipboardStates.count(member))
          sources.push_back(member);
    auto valueOf = [this](int sourceId, int field) -> const KYRVariant* {
      if (CRecord* live = dynamic_cast<CRecord*>(m_pSpecification->GetRecord(sourceId)))
        return live->FindValue(field);
      const auto kept = m_clipboardStates.find(sourceId);
      if (kept == m_clipboardStates.end())
        return nullptr;
      for (const KYRFIELDCONT& value : kept->second.fields)
        if (value.nFieldId == field)
          return &value.value;
      return nullptr;
    };
    // An insert that is refused (a full leader) makes no record: no earlier one takes the texts.
    // The insert's store is part of the paste: a refusal of the paste takes the record back too.
    m_nNewRecord = -1;
    ++m_nHoldCommit;
    const int made = OnInsertRecord();
    --m_nHoldCommit;
    const int newId = m_nNewRecord;
    CRecord* record = dynamic_cast<CRecord*>(m_pSpecification->GetRecord(newId));
    // Above every heading (among the records no section names, such as one of a performance the
    // style lacks) the insert names no partition: the copy keeps its source's, as a cut or a drag
    // there keeps the record's own, rather than stand in none.
    const bool keepsPartition =
        m_nMode != SPC_GRID_LEADER && record && spc_grid::IntOf(record, SPC_FIELD_PARTITION, -1) == -1;
    auto copyColumns = [&](CRecord* copy, int from) {
      for (size_t c = 0; c < keys.size(); ++c) {
        const long key = keys[c];
        if (key < 0 || key == 3 || key == 11 || key == 12 || key >= static_cast<long>(SPC_COLUMN_HIDE))
          continue;
        const int field = static_cast<int>(key);
        // The copy stands in the section of the row it is pasted on, as the insert placed it: not in
        // the source's (the leading column's key, 0, names the Partition).
        if (m_nMode != SPC_GRID_LEADER &&
            (field == SPC_FIELD_PARTITION || (m_nMode == SPC_GRID_WIRING && field == SPC_FIELD_ADDITIONAL_PARTITION)))
          continue;
        // Texts lose digits (rounded masses, reals): the source's values are copied, as it is or
        // as it was copied.
        if (from >= 0) {
          if (const KYRVariant* value = valueOf(from, field))
            copy->SetValue(field, *value);
          else
            copy->SetValue(field, KYRVariant());
          continue;
        }
        if (c < texts.size())
          RecordFieldFromText(m_pSpecification, copy, field, texts[c]);
      }
    };
    for (size_t k = 0; record && k < sources.size(); ++k) {
      const int from =
          sources[k] >= 0 && (m_pSpecification->GetRecord(sources[k]) || m_clipboardStates.count(sources[k]))
              ? sources[k]
              : -1;
      CRecord* copy = record;
      int copyId = newId;
      if (k > 0) {
        copyId = m_pSpecification->AddRecord(-1);
        copy = dynamic_cast<CRecord*>(m_pSpecification->GetRecord(copyId));
        if (!copy)
          break;
        // Where the insert put the first copy.
        for (const int field : {SPC_FIELD_PARTITION, SPC_FIELD_POSITION, SPC_FIELD_ADDITIONAL_PARTITION}) {
          const KYRVariant* value = record->FindValue(field);
          copy->SetValue(field, value ? *value : KYRVariant());
        }
      }
      copyColumns(copy, from);
      if (keepsPartition && from >= 0)
        if (const KYRVariant* partition = valueOf(from, SPC_FIELD_PARTITION))
          copy->SetValue(SPC_FIELD_PARTITION, *partition);
      if (m_nMode == SPC_GRID_GROUP_B && from >= 0)
        for (const int field : {SPC_FIELD_PERFORMANCE, SPC_FIELD_COUNT}) {
          const KYRVariant* value = valueOf(from, field);
          copy->SetValue(field, value ? *value : KYRVariant());
        }
      if (k > 0)
        ::SendMessageW(::GetParent(m_hWnd), WM_SPC_RECORDINSERTED, static_cast<WPARAM>(copyId), 0);
    }
    if (made >= 0)
      FillRow(made);
    // The copied values may name another partition than the row's section, or, made under a
    // closed heading, one that shows: the sections of the row and of the record show what they
    // list.
    Sections pasted;
    AddSectionOfRow(pasted, made);
    AddSectionsOfRecord(pasted, newId);
    RefillShownSections(pasted);
    if (m_nMode != SPC_GRID_GROUP_B)
      StoreSections(pasted);
    ::SendMessageW(::GetParent(m_hWnd), WM_TABLE_SELCHANGE, 0, 0);
    return;
  }
  id = m_nCutRecord;
  CRecord* record = dynamic_cast<CRecord*>(m_pSpecification->GetRecord(id));
  if (m_nMode != SPC_GRID_LEADER && RefusesDocumentRecordMove(record, row)) {
    // The cut ends: the record stays where it stands, and shows there again (its heading opened).
    m_nCutRecord = -1;
    Sections back;
    AddSectionsOfRecord(back, id);
    RefillShownSections(back);
    BuildIndex();
    const std::vector<int> headings = m_headingRows;
    for (const int heading : headings)
      if (RowsOfRecord(id).empty() && (GetRecordAttributes(heading) & RECATTR_ACTION) &&
          !(GetRecordAttributes(heading) & 0x08) && GetItemImage(heading) != SPC_PICTURE_OPEN &&
          m_pSpecification->SectionListsRecord(static_cast<int>(GetRecordLinkedData(heading)), id)) {
        SetItemImage(heading, SPC_PICTURE_CLOSED);
        RecordAction(heading, -1, -1);
      }
    return;
  }
  const int key = GetRowPartitionKey(row);
  // The section pasted in, and those the record (in group B its item, whose records not cut keep
  // a row) leaves.
  Sections pasted;
  AddSectionOfRow(pasted, row);
  AddSectionsOfRecord(pasted, id);
  int at = -1;
  if (GetRowRecordId(row) != -1) {
    PasteRecord(row);
    at = row;
  } else if (GetItemImage(row) == SPC_PICTURE_EMPTY) {
    SetItemImage(row, SPC_PICTURE_CLOSED);
  } else if (GetItemImage(row) == SPC_PICTURE_OPEN) {
    PasteRecord(row + 1 < GetItemCount() ? row + 1 : row);
    at = row + 1 < GetItemCount() ? row + 1 : row;
  }
  if (at >= 0) {
    SetItemData(at, static_cast<DWORD_PTR>(static_cast<unsigned int>(id)));
    SetRecordLinkedData(at, static_cast<unsigned int>(id), nullptr);
    SetRecordAttributes(at, 0);
  }
  if (record && m_nMode != SPC_GRID_LEADER) {
    // The key is read as a move reads it: a performance or set heading names no partition, and the
    // record keeps its own there (group A, wiring).
    const int partition = KeyPartition(key);
    const int performance = static_cast<short>((key >> 16) & 0xFFFF);
    const bool keepsPartition = KeepsOwnPartition(row) || (m_nMode == SPC_GRID_WIRING && partition < 0);
    if (m_nMode == SPC_GRID_GROUP_B) {
      // The row stood for the whole item: every record of it moves, as a move moves it, so that the
      // item is not split over two sections. Each keeps its Performance: group B keys carry none.
      for (const int other : OthersOfItem(id))
        if (IRecord* member = m_pSpecification->GetRecord(other))
          member->SetValue(SPC_FIELD_PARTITION, KYRVariant(static_cast<LONG>(partition)));
    }
    if (!keepsPartition)
      record->SetValue(SPC_FIELD_PARTITION, KYRVariant(static_cast<LONG>(partition)));
    // The wiring mode's key carries the set in its high half, not a performance: the record keeps
    // its Performance, as a drag there leaves it.
    if (m_nMode != SPC_GRID_GROUP_B && m_nMode != SPC_GRID_WIRING)
      record->SetValue(SPC_FIELD_PERFORMANCE, KYRVariant(static_cast<LONG>(performance)));
    if (m_nMode == SPC_GRID_WIRING)
      record->SetValue(SPC_FIELD_ADDITIONAL_PARTITION, KYRVariant(static_cast<LONG>(GetRowAdditionalPartition(row))));
  }
  m_nCutRecord = -1;
  RowsChanged();
  if (at >= 0)
    FillRow(at);
  // The pasted record shows where its section lists it: not under a heading whose key gave it a
  // partition of no section, and in group B once per item, joining an item that shows already.
  AddSectionsOfRecord(pasted, id);
  RefillShownSections(pasted);
  if (m_nMode == SPC_GRID_LEADER) {
    // The rows are the link's entries again (the cut kept the record's entry in the link), each
    // entry that names the record with its row.
    FillRows();
    for (int r = 0; r < GetItemCount(); ++r)
      if (GetRowRecordId(r) == id) {
        SelectItem(r, -1);
        break;
      }
  }
  if (m_nMode != SPC_GRID_GROUP_B)
    StoreSections(pasted);
  ::SendMessageW(::GetParent(m_hWnd), WM_TABLE_SELCHANGE, 0, 0);
}

void CSpecificationTable::RememberClipboard(int row) {
  m_clipboardKeys.clear();
  m_clipboardTexts.clear();
  for (int c = 0, n = CountColumns(); c < n; ++c) {
    m_clipboardKeys.push_back(GetColumnKey(c));
    m_clipboardTexts.push_back(GetItemText(row, c));
  }
  m_nClipboardRecord = GetRowRecordId(row);
  // Group B: the other records of the row's item as they are now. A copy pasted where the item
  // stands joins it; copying what the item holds at the paste would double it with every paste.
  m_clipboardItem = OthersOfItem(m_nClipboardRecord);
  // Group B: what the copied records hold now, for a paste after they are gone.
  m_clipboardStates.clear();
  if (m_nMode == SPC_GRID_GROUP_B) {
    std::vector<int> copied{m_nClipboardRecord};
    copied.insert(copied.end(), m_clipboardItem.begin(), m_clipboardItem.end());
    for (const int id : copied)
      if (CRecord* record = dynamic_cast<CRecord*>(m_pSpecification->GetRecord(id)))
        m_clipboardStates.emplace(id, record->SavedState());
  }
}

bool CSpecificationTable::GroupBItems() {
  return m_pSpecification && (m_nMode == SPC_GRID_GROUP_B ||
                              (m_nMode == SPC_GRID_LEADER && m_pSpecification->GetDocumentType() == SPC_DOC_GROUP_B));
}

std::vector<int> CSpecificationTable::OthersOfItem(int id) {
  std::vector<int> others;
  // The position editor of a group B document edits items too: what it types into one record of
  // an item goes into the others.
  if (!GroupBItems() || !m_pSpecification->GetRecord(id))
    return others;
  KyrIntArray equal;
  ListEqual(id, equal);
  return SpcOthersOfItem(*m_pSpecification, id, equal);
}

void CSpecificationTable::KeepItemWhole(int id, const std::vector<int>& others) {
  CRecord* record = dynamic_cast<CRecord*>(m_pSpecification->GetRecord(id));
  if (!record)
    return;
  for (const int other : others) {
    IRecord* member = m_pSpecification->GetRecord(other);
    if (!member)
      continue;
    for (const int field : {SPC_FIELD_POSITION, SPC_FIELD_PARTITION, SPC_FIELD_NAME, SPC_FIELD_MARK}) {
      const KYRVariant* value = record->FindValue(field);
      KYRVariant now;
      const bool had = member->GetValue(field, now);
      if (value ? had && now == *value && now.GetType() == value->GetType() : !had)
        continue;
      member->SetValue(field, value ? *value : KYRVariant());
      // The dialog tells the owner of the row's record; the entity names the others' parts too.
      if (!UsesNativeSpecification(true))
        GetRecordOwner()->OnRecordChanged(other, field);
    }
  }
}

// ---- Editing ----

int CSpecificationTable::CheckStandardPartName(CRecord* record, int field) {
  return field == SPC_FIELD_NAME && (spc_grid::IntOf(record, SPC_FIELD_FLAGS, 0) & kFlagStandardPart) ? 0 : 254;
}

int CSpecificationTable::BeforeEdit(int row, int column) {
  if (!m_pSpecification || column == 0)
    return 0;
  CRecord* record = RowRecord(row);
  if (!record)
    return 0;
  const int id = GetRowRecordId(row);
  const long key = GetColumnKey(column);
  if (key < 0)
    return 0;
  const int field = static_cast<int>(key);
  if (m_nMode == SPC_GRID_LEADER && key == static_cast<long>(SPC_COLUMN_HIDE))
    return 0;
  if (m_bCountFromLinks && field == SPC_FIELD_COUNT && m_pSpecification->IsRecordLinked(id))
    return 0;
  if (m_nMode == SPC_GRID_GROUP_B && key >= static_cast<long>(SPC_COLUMN_PERFORMANCE_COUNT) &&
      key < static_cast<long>(SPC_COLUMN_LEADER_COUNT)) {
    if (const UINT refusal = GroupBCountRefusal(record, key)) {
      Message(refusal);
      return 0;
    }
    SetInPlaceEdit(column, &m_textEdit[0]);
    return CTableCtrl::BeforeEdit(row, column);
  }
  if (key == static_cast<long>(SPC_COLUMN_LEADER_COUNT)) {
    SetInPlaceEdit(column, &m_textEdit[0]);
    return CTableCtrl::BeforeEdit(row, column);
  }
  int type = -1;
  if (const KYRVariant* value = record->FindValue(field))
    type = value->GetType();
  else if (!m_pSpecification->GetFieldType(field, &type))
    type = -1;
  if (type == KYRVT_BOOL)
    return 0;
  if (type == KYRVT_INT || type == KYRVT_DOUBLE || type == KYRVT_STRING)
    SetInPlaceEdit(column, &m_textEdit[0]);
  if (field == SPC_FIELD_ZONE) {
    ISpecificationStyle* style = m_pSpecification->GetStyle();
    SpcExportSettings settings{};
    if (style) {
      style->GetExportBlock(SPC_EXPORT_BLOCK_SETTINGS, &settings, sizeof(settings));
      style->release();
    }
    if (!settings.bAutofillZone)
      return CTableCtrl::BeforeEdit(row, column);
  }
  int flags = 0;
  m_pSpecification->GetFieldFlags(field, &flags);
  if (flags == kTemplateFieldFlags) {
    bool templateOnly = false;
    if (m_pReactor) {
      // The wait cursor stands while the decision is made and goes on every way out of here.
      m_hSavedCursor = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
      templateOnly = CheckStandardPartName(record, field) == 0;
      ::SetCursor(m_hSavedCursor);
    } else {
      templateOnly = m_pSpecification->IsRecordSourceLinked(id);
    }
    if (templateOnly) {
      SetInPlaceEdit(column, &m_textEdit[1]);
      return CTableCtrl::BeforeEdit(row, column);
    }
  }
  if (field == SPC_FIELD_FILE) {
    // A Name and Mark the drawing gives may change where the item shows.
    if (LinkFile(record) && m_nMode == SPC_GRID_GROUP_B)
      RefillShownSections();
    return 0;
  }
  if (m_nMode == SPC_GRID_LEADER && field == SPC_FIELD_PERFORMANCE) {
    if (spc_grid::IntOf(record, SPC_FIELD_PARTITION, -1) == -1) {
      Message(IDS_SELECT_PARTITION_BEFORE);
      return 0;
    }
    KyrArray<KyrStringW> items;
    const int type2 = m_pSpecification->GetDocumentType();
    if (type2 == 1 || type2 == 2)
      items.Add(KyrStringW(spc_grid::Loaded(IDS_BASE_PERFORMANCE).GetString()));
    for (int p = 0, n = m_pSpecification->GetPerformanceCount(); p < n; ++p) {
      StylePerformance performance{};
      m_pSpecification->GetPerformance(p, &performance);
      CString text;
      text.Format(performance.nNumber < 10 ? u"0%i" : u"%i", performance.nNumber);
      items.Add(KyrStringW(text.GetString()));
    }
    m_comboEdit[0].SetItemsFromArray(items);
    SetInPlaceEdit(column, &m_comboEdit[0]);
    return CTableCtrl::BeforeEdit(row, column);
  }
  if (field == SPC_FIELD_NAME || field == SPC_FIELD_MARK) {
    const int partition = spc_grid::IntOf(record, SPC_FIELD_PARTITION, -1);
    CString listKey = field == SPC_FIELD_NAME ? u"Name" : u"Symbol";
    listKey += m_pSpecification->FindPartitionIndex(partition) >= 0
                   ? CString(m_pSpecification->GetPartitionName(partition))
                   : spc_grid::Loaded(IDS_UNCLASSIFIED);
    KyrArray<KyrStringW> items;
    for (int i = 0; gpKyContext && i < 1000; ++i) {
      KyrStringW value;
      if (FAILED(gpKyContext->readProfileValue(u"Specification", listKey, i, &value)))
        break;
      items.Add(value);
    }
    m_comboEdit[1].SetItemsFromArray(items);
    SetInPlaceEdit(column, &m_comboEdit[1]);
  }
  if (m_nMode == SPC_GRID_LEADER && (field == SPC_FIELD_PARTITION || field == SPC_FIELD_ADDITIONAL_PARTITION)) {
    KyrArray<KyrStringW> items;
    if (field == SPC_FIELD_PARTITION) {
      for (int i = 0, n = m_pSpecification->GetPartitionCount(); i < n; ++i) {
        const int partition = m_pSpecification->GetPartitionId(i);
        if (m_pSpecification->GetPartitionFlags(partition) != 1)
          continue;
        CString name = m_pSpecification->GetPartitionName(partition);
        items.Add(KyrStringW(name.Left(254).GetString()));
      }
    } else {
      items.Add(KyrStringW(spc_grid::Loaded(IDS_BASE_PERFORMANCE).GetString()));
      ISpecificationStyle* style = m_pSpecification->GetStyle();
      std::vector<int> seen;
      for (int i = 0, n = style ? style->GetHeaderCount() : 0; i < n; ++i) {
        StyleHeaderItem item;
        if (!style->GetHeaderItem(i, &item) || std::find(seen.begin(), seen.end(), item.nKey) != seen.end())
          continue;
        seen.push_back(item.nKey);
        CString text;
        text.Format(item.nKey < 10 && item.nKey >= 0 ? u"0%i" : u"%i", item.nKey);
        items.Add(KyrStringW(text.GetString()));
      }
      if (style)
        style->release();
    }
    m_comboEdit[0].SetItemsFromArray(items);
    SetInPlaceEdit(column, &m_comboEdit[0]);
    return CTableCtrl::BeforeEdit(row, column);
  }
  return FinalEditCheck(record, field) ? CTableCtrl::BeforeEdit(row, column) : 0;
}

bool CSpecificationTable::FinalEditCheck(CRecord* record, int field) {
  int flags = 0;
  m_pSpecification->GetFieldFlags(field, &flags);
  if (field == SPC_FIELD_POSITION && spc_grid::IntOf(record, SPC_FIELD_POSITION, 0) == -1)
    flags |= 1;
  if ((field == SPC_FIELD_NAME || field == SPC_FIELD_MASS) && !spc_grid::TextOf(record, SPC_FIELD_FILE).IsEmpty())
    flags |= 1;
  return (flags & ~kTemplateFieldFlags) == 0;
}

void CSpecificationTable::RestoreCell(int row, int column, int id, int field) {
  (void)id;
  CString text;
  if (!RecordFieldToText(m_pSpecification, RowRecord(row), field, text))
    text.Empty();
  SetItemText(row, column, text);
}

bool CSpecificationTable::TypedTextAccepted(int row, int column, int id, int field, const CString& text) {
  (void)id;
  if (field == SPC_FIELD_POSITION || field == SPC_FIELD_PERFORMANCE)
    return true; // their own checks follow
  if (field == SPC_FIELD_PARTITION || field == SPC_FIELD_ADDITIONAL_PARTITION)
    return true;
  int type = KYRVT_STRING;
  if (!m_pSpecification->GetFieldType(field, &type))
    return true;
  if ((type == KYRVT_INT || type == KYRVT_DOUBLE) && !text.IsEmpty() &&
      !IsWholeNumberText(text, type == KYRVT_DOUBLE)) {
    RestoreCell(row, column, id, field);
    return false;
  }
  return true;
}

// A typed Position: a positive number not taken by another record; the records of the old number
// take the new one. False when refused (the cell shows the old value again).
bool CSpecificationTable::AcceptPositionEdit(int row, int column, int id, CRecord* record, const CString& text,
                                             std::vector<int>& changed) {
  const int field = SPC_FIELD_POSITION;
  if (!IsWholeNumberText(text, false) || TypedInt(text) < 1) {
    Message(IDS_SET_POSITIVE_POSITION);
    RestoreCell(row, column, id, field);
    return false;
  }
  const int n = TypedInt(text);
  const int p = spc_grid::IntOf(record, SPC_FIELD_POSITION, -1);
  if (n != p) {
    // A number another record has is refused whatever the record had, none among it: records
    // made outside the editor may have no Position, and one typed there would put two items
    // under one number. (The records of the row's own item take the number with it.)
    const std::vector<int> own = OthersOfItem(id);
    KyrIntArray all;
    m_pSpecification->GetRecordIds(all, SPC_LIST_ALL, 0);
    for (int i = 0; i < all.GetSize(); ++i)
      if (all[i] != id && std::find(own.begin(), own.end(), all[i]) == own.end() &&
          spc_grid::IntOf(dynamic_cast<CRecord*>(m_pSpecification->GetRecord(all[i])), SPC_FIELD_POSITION, -2) == n) {
        Message(IDS_POSITION_TAKEN);
        RestoreCell(row, column, id, field);
        return false;
      }
  }
  if (n != p && p != -1) {
    KyrIntArray all;
    m_pSpecification->GetRecordIds(all, SPC_LIST_ALL, 0);
    if (p != 0)
      for (int i = 0; i < all.GetSize(); ++i) {
        CRecord* other = dynamic_cast<CRecord*>(m_pSpecification->GetRecord(all[i]));
        if (all[i] != id && spc_grid::IntOf(other, SPC_FIELD_POSITION, -2) == p) {
          other->SetValue(SPC_FIELD_POSITION, KYRVariant(static_cast<LONG>(n)));
          changed.push_back(all[i]);
        }
      }
  }
  return true;
}

// A typed performance: the base one or a number the specification has, not taken at the record's
// position. The base one takes the place of the other performances of the position, when the user
// agrees; row follows the rows removed above it. False when refused (the cell shows the old value again).
bool CSpecificationTable::AcceptPerformanceEdit(int& row, int column, int id, CRecord* record, const CString& text) {
  const int field = SPC_FIELD_PERFORMANCE;
  const CString base = spc_grid::Loaded(IDS_BASE_PERFORMANCE);
  int n = -1;
  if (text != base) {
    if (!IsWholeNumberText(text, false)) {
      Message(IDS_PERFORMANCE_NOT_FOUND);
      RestoreCell(row, column, id, field);
      return false;
    }
    n = TypedInt(text);
  }
  if (n >= 0 && m_pSpecification->FindPerformance(n) < 0) {
    Message(IDS_PERFORMANCE_NOT_FOUND);
    RestoreCell(row, column, id, field);
    return false;
  }
  const LONG position = spc_grid::IntOf(record, SPC_FIELD_POSITION, -1);
  KyrIntArray all;
  m_pSpecification->GetRecordIds(all, SPC_LIST_ALL, 0);
  std::vector<int> samePosition;
  for (int i = 0; i < all.GetSize(); ++i) {
    CRecord* other = dynamic_cast<CRecord*>(m_pSpecification->GetRecord(all[i]));
    if (all[i] == id || spc_grid::IntOf(other, SPC_FIELD_POSITION, -2) != position)
      continue;
    samePosition.push_back(all[i]);
    if (n >= 0 && spc_grid::IntOf(other, SPC_FIELD_PERFORMANCE, -2) == n) {
      Message(IDS_PERFORMANCE_TAKEN);
      RestoreCell(row, column, id, field);
      return false;
    }
  }
  if (n == -1 && !samePosition.empty()) {
    if (Ask(spc_grid::Loaded(IDS_MAIN_PERFORMANCE_QUESTION)) != IDYES) {
      RestoreCell(row, column, id, field);
      return false;
    }
    // The leaders showing those records are known before their entries go.
    const std::vector<kyrWorkID> leaders = LeadersNaming(samePosition);
    for (const int other : samePosition) {
      RemoveFromObjectLinks(other);
      DropRecord(other);
      GetRecordOwner()->OnRecordRemoved(other);
      const std::vector<int> rows = RowsOfRecord(other);
      for (auto r = rows.rbegin(); r != rows.rend(); ++r) {
        if (*r < row)
          --row;
        DeleteItem(*r);
      }
    }
    if (!UsesNativeSpecification(true))
      for (const kyrWorkID& leader : leaders) {
        ObjectLink link;
        KYRVariant key;
        key.SetWorkId(leader);
        if (m_pSpecification->GetObjectLink(key, link) && link.items.GetSize() > 0) {
          RefreshLeader(leader, false);
        } else if (gpKyObjManager) {
          m_pSpecification->RemoveObjectLink(key);
          gpKyObjManager->eraseObjectById(leader);
        }
      }
  }
  return true;
}

// A typed name or mark kept in the host's list of recent texts of its partition.
void CSpecificationTable::RememberTypedText(int row, CRecord* record, int field, const CString& text) {
  const int partitionKey = GetRowPartitionKey(row);
  if (field == SPC_FIELD_MARK || (partitionKey & 0xFFFF) != 0) {
    const int partition = spc_grid::IntOf(record, SPC_FIELD_PARTITION, -1);
    CString listKey = field == SPC_FIELD_NAME ? u"Name" : u"Symbol";
    listKey += m_pSpecification->FindPartitionIndex(partition) >= 0
                   ? CString(m_pSpecification->GetPartitionName(partition))
                   : spc_grid::Loaded(IDS_UNCLASSIFIED);
    gpKyContext->writeProfileValue(u"Specification", listKey, text, 1, 20);
  }
}

void CSpecificationTable::AfterEdit(int row, int column) {
  if (!m_pSpecification)
    return;
  CRecord* record = RowRecord(row);
  if (!record)
    return;
  int id = GetRowRecordId(row);
  std::vector<int> changed{id};
  const long key = GetColumnKey(column);
  const int field = static_cast<int>(key);
  const CString text = GetItemText(row, column);
  if (!TypedTextAccepted(row, column, id, field, text))
    return;
  if (field == SPC_FIELD_MASS) {
    const LONG flags = spc_grid::IntOf(record, SPC_FIELD_FLAGS, 0);
    if (!(flags & kFlagMassByHand))
      record->SetValue(SPC_FIELD_FLAGS, KYRVariant(static_cast<LONG>(flags | kFlagMassByHand)));
  }
  if (RelinkRecordText(&id, field, text, row)) {
    SetItemData(row, static_cast<DWORD_PTR>(static_cast<unsigned int>(id)));
    SetRecordLinkedData(row, static_cast<unsigned int>(id), nullptr);
    RowsChanged();
    FillRow(row);
    if (m_nMode == SPC_GRID_LEADER)
      StoreSections(AllSections());
    return;
  }
  if (m_nMode == SPC_GRID_LEADER && key == static_cast<long>(SPC_COLUMN_LEADER_COUNT)) {
    ObjectLink link;
    const int entry = LinkEntryOfRow(row);
    if (m_pSpecification->GetObjectLink(m_selectionObject, link) && entry >= 0 && entry < link.items.GetSize()) {
      link.items[entry].nCount = std::max(0, static_cast<int>(TypedInt(text)));
      m_pSpecification->SetObjectLink(link);
      if (m_bCountFromLinks)
        m_pSpecification->UpdateRecordCount(id);
    }
    FillRow(row);
    StoreSections(AllSections());
    return;
  }
  // Group B: the row stands for its item. What makes the item (its Position, Partition, Name and
  // Mark) is typed for all of its records, or the item would split into two rows; they are known
  // before the edit changes what is equal.
  const bool itemField =
      field == SPC_FIELD_POSITION || field == SPC_FIELD_PARTITION || field == SPC_FIELD_NAME || field == SPC_FIELD_MARK;
  const std::vector<int> item = itemField ? OthersOfItem(id) : std::vector<int>();
  if (field == SPC_FIELD_POSITION && !AcceptPositionEdit(row, column, id, record, text, changed))
    return;
  if (field == SPC_FIELD_PERFORMANCE && !AcceptPerformanceEdit(row, column, id, record, text))
    return;
  if (m_nMode == SPC_GRID_GROUP_B &&
      (field == SPC_FIELD_COUNT ||
       (key >= static_cast<long>(SPC_COLUMN_PERFORMANCE_COUNT) && key < static_cast<long>(SPC_COLUMN_LEADER_COUNT)))) {
    EditGroupBCount(row, column, id, key, text);
    return;
  }
  RecordFieldFromText(m_pSpecification, record, field, text);
  // The value the row's record took, not the text again: a text it refused leaves the item as it was.
  KeepItemWhole(id, item);
  for (const int member : item)
    if (std::find(changed.begin(), changed.end(), member) == changed.end())
      changed.push_back(member);
  if (!text.IsEmpty() && (field == SPC_FIELD_NAME || field == SPC_FIELD_MARK) && gpKyContext)
    RememberTypedText(row, record, field, text);
  if (field == SPC_FIELD_NAME || field == SPC_FIELD_MARK)
    SetInPlaceEdit(column, &m_textEdit[0]);
  FinishEdit(row, column, changed);
  // A field that decides the record's section (or, in group B, its item) may take it out of the
  // section its row stands in, or bring another record into view: the sections are filled again,
  // after the dialog heard of the edit under the row it was made in.
  const bool placing = field == SPC_FIELD_PARTITION || field == SPC_FIELD_PERFORMANCE ||
                       field == SPC_FIELD_ADDITIONAL_PARTITION ||
                       (m_nMode == SPC_GRID_GROUP_B &&
                        (field == SPC_FIELD_POSITION || field == SPC_FIELD_NAME || field == SPC_FIELD_MARK));
  if (placing)
    RefillShownSections();
  // The position editor's typed values are stored as they end.
  if (m_nMode == SPC_GRID_LEADER)
    StoreSections(AllSections());
}

void CSpecificationTable::FinishEdit(int row, int column, const std::vector<int>& changed) {
  for (const int id : changed) {
    const std::vector<int> rows = RowsOfRecord(id);
    if (!rows.empty())
      FillRow(rows.front());
  }
  FillRow(row);
  ShowTotalMass();
  // The leaders that show a changed record take the new texts, and give back what they show.
  if (!UsesNativeSpecification(true)) {
    const std::vector<kyrWorkID> leaders = LeadersNaming(changed);
    for (const kyrWorkID& leader : leaders) {
      m_pSpecification->FindRecordByObject(leader);
      RefreshLeader(leader, true);
    }
    if (!leaders.empty())
      FillAllRows();
  }
  ::SendMessageW(::GetParent(m_hWnd), WM_TABLE_AFTEREDIT, static_cast<WPARAM>(row), static_cast<LPARAM>(column));
}

int CSpecificationTable::CountColumnPerformance(long key) {
  ISpecificationStyle* style = m_pSpecification ? m_pSpecification->GetStyle() : nullptr;
  StylePerformance performance{};
  if (style) {
    style->GetPerformance(static_cast<int>(key - static_cast<long>(SPC_COLUMN_PERFORMANCE_COUNT)), &performance);
    style->release();
  }
  return performance.nNumber;
}

UINT CSpecificationTable::GroupBCountRefusal(CRecord* record, long key) {
  const int position = spc_grid::IntOf(record, SPC_FIELD_POSITION, -1);
  if (position < 0)
    return IDS_SET_POSITION_BEFORE;
  // At Position 0 the performance group of a record holds its own performance only: a count for
  // another performance would find no record there and make a new one on every edit.
  const int performance = spc_grid::IntOf(record, SPC_FIELD_PERFORMANCE, -1);
  if (position == 0 && performance >= 0 && CountColumnPerformance(key) != performance)
    return IDS_SET_POSITION_BEFORE;
  if (spc_grid::TextOf(record, SPC_FIELD_NAME).IsEmpty() && spc_grid::TextOf(record, SPC_FIELD_MARK).IsEmpty())
    return IDS_SET_NAME_BEFORE;
  return 0;
}

int CSpecificationTable::SectionHeadingOf(int row) {
  while (row >= 0 && !(GetRecordAttributes(row) & RECATTR_ACTION))
    --row;
  return row;
}

void CSpecificationTable::MoveRowsOfDeleted(const std::vector<int>& deleted, const std::vector<int>& remaining) {
  bool dropped = false;
  for (int r = GetItemCount() - 1; r >= 0; --r) {
    if (std::find(deleted.begin(), deleted.end(), GetRowRecordId(r)) == deleted.end())
      continue;
    const int heading = SectionHeadingOf(r);
    int shown = -1;
    for (const int other : remaining) {
      // The cut record has no row while it waits to be pasted; a row given to it now would be
      // its second one after the paste.
      if (other == m_nCutRecord)
        continue;
      const std::vector<int>& rows = RowsOfRecord(other);
      if (std::none_of(rows.begin(), rows.end(), [&](int o) { return SectionHeadingOf(o) == heading; })) {
        shown = other;
        break;
      }
    }
    if (shown == -1) {
      DeleteItem(r);
      dropped = true;
      continue;
    }
    SetItemData(r, static_cast<DWORD_PTR>(static_cast<unsigned int>(shown)));
    SetRecordLinkedData(r, static_cast<unsigned int>(shown), nullptr);
    RowsChanged();
  }
  RowsChanged();
  if (dropped)
    CheckEmptyHeadings();
}

void CSpecificationTable::EditGroupBCount(int row, int column, int id, long key, const CString& text) {
  CRecord* record = RowRecord(row);
  KyrIntArray group;
  PerformanceGroupOf(id, group);
  int typed = 0;
  const bool empty = text.IsEmpty();
  if (!empty)
    typed = TypedInt(text);
  if (key == SPC_FIELD_COUNT) {
    for (int i = 0; i < group.GetSize(); ++i)
      if (CRecord* member = dynamic_cast<CRecord*>(m_pSpecification->GetRecord(group[i])))
        RecordFieldFromText(m_pSpecification, member, SPC_FIELD_COUNT, text);
    RecordFieldFromText(m_pSpecification, record, SPC_FIELD_COUNT, text);
    FillRow(row);
    ShowTotalMass();
    return;
  }
  // The editor opens only where a count may be typed; the same holds for a text that reaches
  // the cell another way.
  if (const UINT refusal = GroupBCountRefusal(record, key)) {
    Message(refusal);
    FillRow(row);
    return;
  }
  const int w = CountColumnPerformance(key);
  if (spc_grid::IntOf(record, SPC_FIELD_PERFORMANCE, -1) < 0) {
    RecordFieldFromText(m_pSpecification, record, SPC_FIELD_COUNT, text);
    FillRow(row);
    ShowTotalMass();
    return;
  }
  // The group's records of performance w: one is expected, but a specification may hold copies
  // equal to it. The count goes to each; the copies not linked to a drawing object go, so that
  // the performance keeps one record (an emptied count also takes the last one while the group
  // has others).
  std::vector<int> ofW;
  for (int i = 0; i < group.GetSize(); ++i)
    if (spc_grid::IntOf(dynamic_cast<CRecord*>(m_pSpecification->GetRecord(group[i])), SPC_FIELD_PERFORMANCE, -2) == w)
      ofW.push_back(group[i]);
  if (!ofW.empty()) {
    // The row's own record is the one kept when it is of w; the other copies go first.
    const auto own = std::find(ofW.begin(), ofW.end(), id);
    if (own != ofW.end())
      std::rotate(ofW.begin(), own + 1, ofW.end());
    std::vector<int> remaining(group.GetData(), group.GetData() + group.GetSize());
    std::vector<int> deleted;
    bool passed = false;
    for (size_t i = 0; i < ofW.size(); ++i) {
      const int member = ofW[i];
      CRecord* each = dynamic_cast<CRecord*>(m_pSpecification->GetRecord(member));
      RecordFieldFromText(m_pSpecification, each, SPC_FIELD_COUNT, text);
      const bool last = i + 1 == ofW.size();
      if ((last && !empty) || remaining.size() < 2 || m_pSpecification->IsRecordLinked(member))
        continue;
      passed = passed || (spc_grid::IntOf(each, SPC_FIELD_FLAGS, 0) & kFlagPassed);
      DropRecord(member);
      remaining.erase(std::find(remaining.begin(), remaining.end(), member));
      deleted.push_back(member);
    }
    if (!deleted.empty()) {
      if (passed)
        for (const int other : remaining)
          if (CRecord* each = dynamic_cast<CRecord*>(m_pSpecification->GetRecord(other)))
            each->SetValue(SPC_FIELD_FLAGS,
                           KYRVariant(static_cast<LONG>(spc_grid::IntOf(each, SPC_FIELD_FLAGS, 0) | kFlagPassed)));
      MoveRowsOfDeleted(deleted, remaining);
      m_nHighestPerformance = -1;
    }
  } else if (!empty) {
    const int made = m_pSpecification->AddRecord(-1);
    IRecord* fresh = m_pSpecification->GetRecord(made);
    m_pSpecification->CopyRecordValues(fresh, id, nullptr);
    fresh->SetValue(SPC_FIELD_PERFORMANCE, KYRVariant(static_cast<LONG>(w)));
    fresh->SetValue(SPC_FIELD_FLAGS, KYRVariant(LONG{0}));
    fresh->SetValue(SPC_FIELD_COUNT, KYRVariant(static_cast<LONG>(typed)));
    if (!UsesNativeSpecification(true))
      GetRecordOwner()->OnRecordAdded(made);
    // The new record shows where opening its section would show it.
    ShowMadeRecords(row, {made});
  }
  (void)column;
  if (typed < 1)
    m_nHighestPerformance = std::max(0, m_pSpecification->GetMaxPerformance());
  else if (w > m_nHighestPerformance)
    m_nHighestPerformance = w;
  FillAllRows();
  ShowTotalMass();
}

int CSpecificationTable::RelinkRecordText(int* recordId, int field, const WCHAR* text, int row) {
  if (!recordId || !m_pSpecification || m_selectionObject.IsEmpty())
    return 0;
  if (field != SPC_FIELD_NAME && field != SPC_FIELD_MARK && field != SPC_FIELD_PERFORMANCE)
    return 0;
  const int old = *recordId;
  CRecord* record = dynamic_cast<CRecord*>(m_pSpecification->GetRecord(old));
  if (!record || !m_pSpecification->IsRecordSourceLinked(old))
    return 0;
  const CString typed(text ? text : u"");
  // The record as it would be with the typed value in place.
  CString name = spc_grid::TextOf(record, SPC_FIELD_NAME);
  CString mark = spc_grid::TextOf(record, SPC_FIELD_MARK);
  int performance = spc_grid::IntOf(record, SPC_FIELD_PERFORMANCE, -1);
  if (field == SPC_FIELD_NAME)
    name = typed;
  else if (field == SPC_FIELD_MARK)
    mark = typed;
  else if (typed == spc_grid::Loaded(IDS_BASE_PERFORMANCE))
    performance = -1;
  else if (IsWholeNumberText(typed, false))
    performance = TypedInt(typed);
  else
    return 0; // not a performance: the edit's own check answers it
  // A pending cut is deleted when the editor closes unless it is pasted: an entry pointed at it
  // would go with it, and the edited record too, once its last link had moved.
  int found = m_pSpecification->FindRecordAnyPartitionExcept(name, mark, performance, m_nCutRecord);
  if (found >= 0 && field == SPC_FIELD_PERFORMANCE) {
    CRecord* other = dynamic_cast<CRecord*>(m_pSpecification->GetRecord(found));
    if (!other || !other->FindValue(SPC_FIELD_PERFORMANCE))
      found = -1;
  }
  if (found == old)
    return 1;
  auto writeTyped = [&](IRecord* target) {
    if (field == SPC_FIELD_PERFORMANCE)
      target->SetValue(SPC_FIELD_PERFORMANCE, KYRVariant(static_cast<LONG>(performance)));
    else
      target->SetValue(field, typed.IsEmpty() ? KYRVariant() : KYRVariant(typed.GetString()));
  };
  const bool single = m_pSpecification->GetRecordLinkCount(old) <= 1;
  int target = found;
  if (found < 0) {
    if (single) {
      writeTyped(record);
      target = old;
    } else {
      target = m_pSpecification->AddRecord(-1);
      IRecord* fresh = m_pSpecification->GetRecord(target);
      if (!fresh)
        return 0;
      m_pSpecification->CopyRecordValues(fresh, old, nullptr);
      writeTyped(fresh);
      fresh->SetValue(SPC_FIELD_POSITION, KYRVariant(LONG{0}));
    }
  }
  // The row's link entry, and its source link, name the record the edit ends in.
  ObjectLink link;
  const int entry = LinkEntryOfRow(row);
  if (m_pSpecification->GetObjectLink(m_selectionObject, link) && entry >= 0 && entry < link.items.GetSize()) {
    ObjectLinkItem& item = link.items[entry];
    item.nRecordId = target;
    if (!item.sourceKey.IsEmpty()) {
      SourceLink source;
      if (m_pSpecification->GetSourceLink(item.sourceKey, source)) {
        source.nRecordId = target;
        m_pSpecification->SetSourceLink(source);
      }
    }
    m_pSpecification->SetObjectLink(link);
  }
  if (found >= 0 && single && m_pSpecification->GetRecordLinkCount(old) == 0) {
    DropRecord(old);
  }
  *recordId = target;
  return 1;
}

// ---- The record owner ----

namespace {

// The specification entity that owns the specification, with a reference; null without one.
IKySpecificationObject* OwnerEntityOf(CSpecification* specification) {
  if (!specification)
    return nullptr;
  kyrWorkID owner;
  specification->GetOwnerWorkId(&owner);
  return kyrIsNullWorkID(owner) ? nullptr : GetOwnerEntity(owner);
}

} // namespace

int CSpecificationTable::CEntityRecordOwner::OnRecordAdded(int recordId) {
  IKySpecificationObject* entity = OwnerEntityOf(m_grid.m_pSpecification);
  if (!entity)
    return 1;
  const HRESULT result = entity->CreateChildForRecord(recordId);
  entity->Release();
  return static_cast<int>(result);
}

int CSpecificationTable::CEntityRecordOwner::OnRecordRemoved(int recordId) {
  IKySpecificationObject* entity = OwnerEntityOf(m_grid.m_pSpecification);
  if (!entity)
    return 1;
  const HRESULT result = entity->RemoveChildOfRecord(recordId);
  entity->Release();
  return static_cast<int>(result);
}

int CSpecificationTable::CEntityRecordOwner::OnRecordChanged(int recordId, int fieldId) {
  IKySpecificationObject* entity = OwnerEntityOf(m_grid.m_pSpecification);
  if (!entity)
    return 1;
  const HRESULT result = entity->OnRecordFieldChanged(recordId, fieldId, 0);
  entity->Release();
  return static_cast<int>(result);
}

ISpcRecordOwner* CSpecificationTable::GetRecordOwner() { return m_pRecordOwner ? m_pRecordOwner : &m_entityOwner; }

void CSpecificationTable::SetRecordOwner(ISpcRecordOwner* owner) { m_pRecordOwner = owner; }

// ---- Other operations ----

int CSpecificationTable::LinkFile(CRecord* record) {
  if (!m_pSpecification || !record)
    return 0;
  MObjPtr<CLinkedFileManager> manager;
  manager.Attach(m_pSpecification->GetLinkedFileManager());
  if (!manager) {
    // A specification without an owner to link through: say so rather than do nothing.
    Message(IDS_CANT_LINK_FILE);
    return 0;
  }
  KyrStringW path(spc_grid::TextOf(record, SPC_FIELD_FILE).GetString());
  if (!manager->LinkFile(path))
    return 0;
  // Group B: the drawing names the row's whole item, not the row's record alone.
  const std::vector<int> others = OthersOfItem(record->GetId());
  record->SetValue(SPC_FIELD_FILE, KYRVariant(path));
  m_pSpecification->CheckLinkedFiles(record);
  manager->Unlink();
  KeepItemWhole(record->GetId(), others);
  return 1;
}

void CSpecificationTable::ShowTotalMass() {
  if (!m_pSpecification || !m_hWnd)
    return;
  HWND parent = ::GetParent(m_hWnd);
  HWND edit = parent ? ::GetDlgItem(parent, 30028) : nullptr;
  if (!edit)
    return;
  CString text;
  text.Format(u"%.14g", m_pSpecification->GetTotalMass());
  if (text == u"0")
    text.Empty();
  ::SetWindowTextW(edit, text);
}

// A heading row's page flag: kept by name for a heading of names, else by the heading's key.
void CSpecificationTable::SetHeadingFlag(bool on, void (CSpecification::*byName)(KyrStringW, bool),
                                         void (CSpecification::*byKey)(int, bool)) {
  const int row = GetSelectedItem();
  if (!m_pSpecification || GetRowRecordId(row) != -1 || !(GetRecordAttributes(row) & (0x01 | 0x08)))
    return;
  const unsigned int key = GetRecordLinkedData(row);
  if (key == 0xFFFFFFFFu) {
    const int name = FindColumnByKey(SPC_FIELD_NAME);
    (m_pSpecification->*byName)(KyrStringW(name >= 0 ? GetItemText(row, name).GetString() : u""), on);
  } else {
    (m_pSpecification->*byKey)(static_cast<int>(key), on);
  }
  ::SendMessageW(::GetParent(m_hWnd), WM_TABLE_SELCHANGE, 0, 0);
}

void CSpecificationTable::SetNewSheetFlag(bool on) {
  SetHeadingFlag(on, &CSpecification::SetNewSheetName, &CSpecification::SetNewSheet);
}

void CSpecificationTable::SetMergeCellsFlag(bool on) {
  SetHeadingFlag(on, &CSpecification::SetMergeToPageEndName, &CSpecification::SetMergeToPageEnd);
}

void CSpecificationTable::OnChangePartition(UINT command) {
  const int row = GetSelectedItem();
  if (!m_pSpecification || GetRowRecordId(row) == -1 || command < 33000 || command > 33100)
    return;
  const int partition = m_pSpecification->GetPartitionId(static_cast<int>(command - 33000));
  const int key = GetRowPartitionKey(row);
  for (int r = 0; r < GetItemCount(); ++r) {
    if (GetRowRecordId(r) != -1 || !(GetRecordAttributes(r) & RECATTR_ACTION))
      continue;
    const unsigned int linked = GetRecordLinkedData(r);
    if (static_cast<int>(linked & 0xFFFF) != (partition & 0xFFFF) ||
        (linked & 0xFFFF0000u) != (static_cast<unsigned int>(key) & 0xFFFF0000u))
      continue;
    int drop = r;
    if (GetItemImage(r) == SPC_PICTURE_OPEN && HeadingSectionEnd(r) > r + 1)
      drop = HeadingSectionEnd(r) - 1;
    // The move stores the sections it changes.
    MoveRecord(row, drop, 0);
    return;
  }
  StoreOpenedPartitions();
}

// ---- Mouse, drag and destruction ----

void CSpecificationTable::ToggleByteField(int row, int column) {
  CRecord* record = RowRecord(row);
  const long key = GetColumnKey(column);
  if (!record || key < 0 || key >= static_cast<long>(SPC_COLUMN_HIDE))
    return;
  const int field = static_cast<int>(key);
  int type = -1;
  if (!m_pSpecification->GetFieldType(field, &type) || type != KYRVT_BOOL)
    return;
  // The click stands for an edit: the field's own refusals hold here too.
  if (!FinalEditCheck(record, field))
    return;
  const KYRVariant* value = record->FindValue(field);
  const bool now = value && value->GetType() == KYRVT_BOOL ? !value->GetBool() : true;
  record->SetValue(field, KYRVariant(now));
  FillRow(row);
  ::SendMessageW(::GetParent(m_hWnd), WM_TABLE_AFTEREDIT, static_cast<WPARAM>(row), static_cast<LPARAM>(column));
}

void CSpecificationTable::ToggleHide(int row, int column) {
  ObjectLink link;
  const int entry = LinkEntryOfRow(row);
  if (!m_pSpecification->GetObjectLink(m_selectionObject, link) || entry < 0 || entry >= link.items.GetSize())
    return;
  link.items[entry].nValue = link.items[entry].nValue ? 0 : 1;
  m_pSpecification->SetObjectLink(link);
  FillRow(row);
  ::SendMessageW(::GetParent(m_hWnd), WM_TABLE_AFTEREDIT, static_cast<WPARAM>(row), static_cast<LPARAM>(column));
}

void CSpecificationTable::OnLButtonDown(UINT nFlags, CPoint point) {
  int row = -1, column = -1;
  if (m_pSpecification && getCellFromPoint(point, row, column) && GetRowRecordId(row) != -1) {
    if (m_nMode == SPC_GRID_LEADER && GetColumnKey(column) == static_cast<long>(SPC_COLUMN_HIDE))
      ToggleHide(row, column);
    else
      ToggleByteField(row, column);
  }
  if (m_hWnd)
    CTableCtrl::OnLButtonDown(nFlags, point);
}

void CSpecificationTable::OnRButtonDown(UINT, CPoint point) {
  // A drag in progress is dropped where the button went down.
  OnEndDrag(point, 0);
  SetFocus();
  int row = -1, column = -1;
  if (!m_hWnd || !getCellFromPoint(point, row, column))
    return;
  SelectItem(row, column);
  HWND dialog = ::GetParent(m_hWnd);
  ::SendMessageW(dialog, WM_TABLE_SELCHANGE, 0, 0);
  // The context menu is the dialog's "Edit" menu and the dialog owns it: the dialog offers each
  // command to the grid first and handles the rest itself (the partition submenu among them).
  HMENU menu = dialog ? ::GetMenu(dialog) : nullptr;
  HMENU popup = menu ? ::GetSubMenu(menu, 1) : nullptr;
  if (!popup)
    return;
  CPoint screen = point;
  ClientToScreen(&screen);
  ::TrackPopupMenu(popup, TPM_RIGHTBUTTON, screen.x, screen.y, 0, dialog, nullptr);
}

void CSpecificationTable::OnBeginDrag(NMHDR* pNMHDR, LRESULT* pResult) {
  if (m_nMode == SPC_GRID_LEADER)
    return;
  CTableCtrl::OnBeginDrag(pNMHDR, pResult);
}

void CSpecificationTable::OnDestroy() {
  StoreOpenedPartitions();
  DeletePendingRecord();
  SaveColumnWidths(this);
  CTableCtrl::OnDestroy();
}

bool CSpecificationTable::DrawsRed(int row, CRecord* record) {
  (void)row;
  if (!record)
    return false;
  const KYRVariant* partition = record->FindValue(SPC_FIELD_PARTITION);
  const KYRVariant* other = record->FindValue(kFieldOtherPartition);
  if (partition && !partition->IsEmpty() && other && !other->IsEmpty() &&
      spc_grid::TextOf(record, SPC_FIELD_PARTITION) != spc_grid::TextOf(record, kFieldOtherPartition))
    return true;
  // A Position in a partition that takes none.
  const int id = spc_grid::IntOf(record, SPC_FIELD_PARTITION, -1);
  return record->FindValue(SPC_FIELD_POSITION) && spc_grid::IntOf(record, SPC_FIELD_POSITION, -1) >= 0 &&
         m_pSpecification->FindPartitionIndex(id) >= 0 && m_pSpecification->GetPartitionFlags(id) == 0;
}

void CSpecificationTable::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  if (!m_pSpecification || !lpDrawItemStruct || !lpDrawItemStruct->hDC)
    return;
  HDC dc = lpDrawItemStruct->hDC;
  const int row = static_cast<int>(lpDrawItemStruct->itemID);
  if (row < 0 || row >= GetItemCount())
    return;
  const unsigned char attributes = GetRecordAttributes(row);
  const int id = GetRowRecordId(row);
  const bool header = id == -1;
  const bool section = header && (attributes & 0x08);
  CRecord* record = header ? nullptr : RowRecord(row);
  const int picture = GetItemImage(row);
  const UINT state = GetItemState(row, 0xFFFF);
  const bool red = DrawsRed(row, record);

  // Group type B: the records of the row's performance group, once for the row.
  KyrIntArray group;
  if (m_nMode == SPC_GRID_GROUP_B && record && spc_grid::IntOf(record, SPC_FIELD_POSITION, -1) != -1)
    PerformanceGroupOf(id, group);
  ISpecificationStyle* style = m_pSpecification->GetStyle();

  HFONT gridFont = reinterpret_cast<HFONT>(GetFontHandle());
  if (!gridFont)
    gridFont = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  HFONT headerFont = nullptr;
  if (header) {
    LOGFONTW look{};
    ::GetObjectW(gridFont, sizeof(look), &look);
    look.lfWeight = FW_BOLD;
    look.lfUnderline = 1;
    look.lfItalic = section ? 1 : 0;
    headerFont = ::CreateFontIndirectW(&look);
  }
  HPEN rulePen = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNFACE));
  HPEN checkPen = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_WINDOWTEXT));
  HBRUSH fill = ::CreateSolidBrush(header ? kHeaderFill : ::GetSysColor(COLOR_WINDOW));
  HGDIOBJ oldFont = ::SelectObject(dc, header && headerFont ? headerFont : gridFont);
  HGDIOBJ oldPen = ::SelectObject(dc, rulePen);
  const int oldMode = ::SetBkMode(dc, TRANSPARENT);
  const COLORREF oldText = ::GetTextColor(dc);

  for (int column = 0, columns = CountColumns(); column < columns; ++column) {
    CRect bounds;
    if (!GetSubItemRect(row, column, bounds))
      continue;
    CRect label = bounds;
    if (column == 0)
      CListCtrl::GetSubItemRect(row, 0, LVIR_LABEL, label);
    CString text = GetItemText(row, column);
    if (text.GetLength() > kDrawTextMax)
      text = text.Left(kDrawTextMax);
    ::FillRect(dc, &bounds, fill);

    if (column == 0 && picture >= 0) {
      int x = bounds.left;
      if (m_nMode == SPC_GRID_GROUP_A && !(attributes & 0x08))
        x += 8;
      if (!(attributes & RECATTR_FIXED))
        x += 8;
      CImageList* pictures = GetImageList(LVSIL_SMALL);
      ::ImageList_Draw(pictures ? pictures->m_hImageList : nullptr, picture, dc, x + 1, bounds.top + 1,
                       ILD_TRANSPARENT | (state & LVIS_OVERLAYMASK));
    }
    if (column > 0) {
      if (section) {
        if (GetItemImage(row) == SPC_PICTURE_OPEN) {
          ::MoveToEx(dc, bounds.left, bounds.bottom - 1, nullptr);
          ::LineTo(dc, bounds.right, bounds.bottom - 1);
        }
      } else {
        ::MoveToEx(dc, bounds.left, bounds.top, nullptr);
        ::LineTo(dc, bounds.right, bounds.top);
        ::LineTo(dc, bounds.right, bounds.bottom);
        ::LineTo(dc, bounds.left, bounds.bottom);
        ::LineTo(dc, bounds.left, bounds.top);
      }
    }

    const long key = GetColumnKey(column);
    COLORREF colour = ::GetSysColor(COLOR_WINDOWTEXT);
    if (red)
      colour = kRedText;
    if (group.GetSize() > 0 && key >= static_cast<long>(SPC_COLUMN_PERFORMANCE_COUNT) &&
        key < static_cast<long>(SPC_COLUMN_LEADER_COUNT) && !text.IsEmpty() && style) {
      StylePerformance performance{};
      style->GetPerformance(static_cast<int>(key - static_cast<long>(SPC_COLUMN_PERFORMANCE_COUNT)), &performance);
      // The record that counts under this performance: the group's one of it, else the row's own.
      int shown = id;
      for (int i = 0; i < group.GetSize(); ++i)
        if (spc_grid::IntOf(dynamic_cast<CRecord*>(m_pSpecification->GetRecord(group[i])), SPC_FIELD_PERFORMANCE, -2) ==
            performance.nNumber)
          shown = group[i];
      if (performance.nNumber >= 0 && performance.nNumber <= 99 && !m_pSpecification->IsRecordLinked(shown))
        colour = kRedText;
    }
    ::SetTextColor(dc, colour);

    int type = -1;
    const bool hide = m_nMode == SPC_GRID_LEADER && key == static_cast<long>(SPC_COLUMN_HIDE);
    if (record && !hide && key >= 0 && key < static_cast<long>(SPC_COLUMN_HIDE) &&
        !m_pSpecification->GetFieldType(static_cast<int>(key), &type))
      type = -1;
    if (record && (hide || type == KYRVT_BOOL)) {
      const CRect box(label.left + 1, label.top + 1, label.left + 1 + kCheckBox, label.top + 1 + kCheckBox);
      HGDIOBJ before = ::SelectObject(dc, checkPen);
      ::Rectangle(dc, box.left, box.top, box.right, box.bottom);
      bool checked = false;
      if (hide) {
        checked = text == u"x"; // the cell shows "x" while the entry's hide flag is clear
      } else {
        const KYRVariant* value = record->FindValue(static_cast<int>(key));
        checked = value && value->GetType() == KYRVT_BOOL && value->GetBool();
      }
      if (checked)
        for (int down = 0; down < 3; ++down) {
          ::MoveToEx(dc, box.left + 3, box.top + 5 + down, nullptr);
          ::LineTo(dc, box.left + 5, box.top + 7 + down);
          ::LineTo(dc, box.left + 10, box.top + 2 + down);
        }
      ::SelectObject(dc, before);
      continue;
    }
    CRect area = label;
    area.left += 4;
    area.right -= 2;
    ::DrawTextW(dc, text.GetString(), text.GetLength(), &area,
                (header ? DT_CENTER : DT_LEFT) | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  }

  ::SetTextColor(dc, oldText);
  ::SetBkMode(dc, oldMode);
  ::SelectObject(dc, oldPen);
  ::SelectObject(dc, oldFont);
  ::DeleteObject(fill);
  ::DeleteObject(checkPen);
  ::DeleteObject(rulePen);
  if (headerFont)
    ::DeleteObject(headerFont);
  if (style)
    style->release();
}

// ---- Document names ----

int CSpecificationTable::RegisterDocumentNames() {
  static const WCHAR* const kBuiltIn[] = {
      u"Ведомость держателей подлинников",
      u"Ведомость покупных изделий",
      u"Ведомость разрешения применения покупных изделий",
      u"Ведомость спецификаций",
      u"Ведомость ссылочных документов",
      u"Габаритный чертеж",
      u"Инструкция",
      u"Монтажный чертеж",
      u"Ремонтные документы",
      u"Сборочный чертеж",
      u"Схема",
      u"Теоретический чертеж",
      u"Технические условия",
      u"Упаковочный чертеж",
      u"Чертеж общего вида",
      u"Электромонтажный чертеж",
  };
  if (!gpKyContext)
    return 1;
  const KyrStringW path = gpKyContext->getFolderPath(41);
  std::vector<CString> names;
  bool opened = false;
  if (!path.IsEmpty()) {
    HANDLE file = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      opened = true;
      std::string bytes;
      char buffer[4096];
      DWORD read = 0;
      while (bytes.size() < kDocumentNamesMaxBytes && ::ReadFile(file, buffer, sizeof(buffer), &read, nullptr) &&
             read > 0)
        bytes.append(buffer, std::min<size_t>(read, kDocumentNamesMaxBytes - bytes.size()));
      ::CloseHandle(file);
      names = ParseDocumentNames(bytes);
    }
  }
  if (opened) {
    for (const CString& name : names)
      gpKyContext->writeProfileValue(u"Specification", u"NameДокументация", name, 1, static_cast<int>(names.size()));
  } else {
    for (const WCHAR* name : kBuiltIn)
      gpKyContext->writeProfileValue(u"Specification", u"NameДокументация", name, 1, 16);
  }
  return 1;
}

std::vector<CString> ParseDocumentNames(std::string_view bytes) {
  std::vector<CString> names;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos)
      end = bytes.size();
    std::string_view line = bytes.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    // A long line is one name, cut to what the reader takes at once.
    if (line.size() > 255)
      line = line.substr(0, 255);
    if (line.empty())
      continue;
    const int wide = ::MultiByteToWideChar(CP_ACP, 0, line.data(), static_cast<int>(line.size()), nullptr, 0);
    if (wide <= 0)
      continue;
    std::u16string text(static_cast<size_t>(wide), u'\0');
    ::MultiByteToWideChar(CP_ACP, 0, line.data(), static_cast<int>(line.size()), text.data(), wide);
    // A name ends at a zero byte, as the text reader reads it; one that is empty then is skipped.
    const CString name(text.c_str());
    if (!name.IsEmpty())
      names.push_back(name);
  }
  return names;
}
