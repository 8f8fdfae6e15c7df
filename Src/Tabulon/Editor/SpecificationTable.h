// CSpecificationTable: the grid that shows and edits one specification. One row per record, and
// heading rows (partitions, performances, additional partitions) that open and close like tree
// nodes; the open ones are kept in the specification's named data "Tabulon.OpenedPartitions".
// The columns and cell texts come from the style (SpcColumns.h); one field is edited per cell.
// Its parent (a dialog) hears of changes through the grid's messages and the four record
// messages below, all sent.
#pragma once

#include "IPBoolEdit.h"
#include "IPComboEdit.h"
#include "IPTextEdit.h"
#include "TableCtrl.h"
#include "Specification/SpcRecord.h"
#include "Specification/SpcSoundness.h"

#include <KYRVariant.h>

#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

class CSpecification;
class CRecord;
class SpcChangeJournal;
class ISpcDlgReactor;
class IKySpecificationObject;

enum : UINT {
  WM_SPC_RECORDDELETING = WM_USER + 10, // record id, before a record of partition 2 goes
  WM_SPC_RECORDINSERTED = WM_USER + 11, // record id, after a record was made
  WM_SPC_RECORDDELETED = WM_USER + 12,  // record id, after deletion
  WM_SPC_RECORDMOVED = WM_USER + 13,    // record id, previous partition
};

// The owner of the specification the grid shows, told of records made, removed or changed in the
// editor. The grid tells it itself of the performance records it makes (group type B) and of the
// records it deletes after the main-performance question; the grid's dialog tells it of the rest
// (the record messages above). The grid's default owner is the specification entity named by the
// specification's owner work id; without one nothing is told. Answers: 0 done, 1 nothing to do,
// or a failure.
class ISpcRecordOwner {
public:
  virtual ~ISpcRecordOwner() = default;
  // A record was made: the entity makes its nested entity when the record needs one.
  virtual int OnRecordAdded(int recordId) = 0;
  // A record was deleted: the entity drops the nested entity of that record.
  virtual int OnRecordRemoved(int recordId) = 0;
  // A field of a record changed (Partition, Mark and Name matter to the entity).
  virtual int OnRecordChanged(int recordId, int fieldId) = 0;
};

// Grid modes; normally the specification's document type.
enum : int {
  SPC_GRID_SIMPLE = 0,
  SPC_GRID_GROUP_A = 1,
  SPC_GRID_GROUP_B = 2,
  SPC_GRID_LEADER = 3,
  SPC_GRID_WIRING = 4,
};

// Column keys that name no style field.
constexpr unsigned long SPC_COLUMN_HIDE = 1000000000;
constexpr unsigned long SPC_COLUMN_PERFORMANCE_COUNT = 1000000001; // + index of the style's performance
constexpr unsigned long SPC_COLUMN_LEADER_COUNT = 1000010011;

// The named data of the open headings, and its end marker.
inline constexpr WCHAR kOpenedPartitionsName[] = u"Tabulon.OpenedPartitions";
constexpr int kOpenedPartitionsEnd = -65538; // 0xFFFEFFFE
constexpr int kOpenedPartitionsMax = 49;

// The keys read from the bytes of "Tabulon.OpenedPartitions": whole int32 values, little-endian,
// up to the end marker, 49 values or the end of the data, whichever comes first.
std::vector<int> ReadOpenedPartitions(const unsigned char* bytes, size_t length);

// The document names of a document-name file (ANSI lines): a line's end removed, empty lines
// left out, a line over 255 bytes cut to one name. The file is read up to this size.
constexpr size_t kDocumentNamesMaxBytes = 1u << 20;
std::vector<CString> ParseDocumentNames(std::string_view bytes);

// Record pictures of bitmap 3002.
enum : int {
  SPC_PICTURE_CLOSED = 12,
  SPC_PICTURE_OPEN = 13,
  SPC_PICTURE_EMPTY = 14,
  SPC_PICTURE_POSITION = 15,
  SPC_PICTURE_STANDARD = 16,
  SPC_PICTURE_FILE = 18,
  SPC_PICTURE_EXTERNAL = 25,
};

class TABULON_EXPORT CSpecificationTable : public CTableCtrl {
public:
  CSpecificationTable();
  ~CSpecificationTable() override;

  void SetSpecification(CSpecification* specification, bool sortAndNumber);
  CSpecification* GetSpecification() { return m_pSpecification; }
  void SetMode(int mode);
  int GetMode() const { return m_nMode; }
  void SetSelectionObject(const KYRVariant* id);
  KYRVariant GetSelectionObject() const { return m_selectionObject; }
  void SetReactor(ISpcDlgReactor* reactor);
  void Reload();
  void FillRows();
  void FillRow(int row);
  void StoreOpenedPartitions();
  virtual int CanInsert();
  // Whether the row is a plain label (a section row without the action bit): no record is added,
  // pasted or moved there.
  bool IsPlainLabel(int row);
  // Whether the row is a heading whose key names no partition (a performance or set heading): a
  // record made there would have no section under it.
  bool NamesNoPartition(int row);
  // Whether a record moved or pasted onto the row keeps its own partition: in group A, the row's
  // section is a performance heading, which names none.
  bool KeepsOwnPartition(int row);
  // Whether no record is made on the row (Add record, a paste of a copy, the commands that add a
  // record for what they bring): a plain label, or a heading that names no partition.
  bool TakesNoNewRecord(int row);
  // Whether a cut record waits to be pasted.
  bool CutPending();
  virtual int RelinkRecordText(int* recordId, int field, const WCHAR* text, int row);
  int LinkFile(CRecord* record);
  void ShowTotalMass();
  // Names in a box the faults the specification was stored with (the whole check, the item rules
  // in group B), which a store then keeps from growing; nothing when it is sound.
  void NameStoredFaults();
  void SetNewSheetFlag(bool on);
  void SetMergeCellsFlag(bool on);
  void SetHeadingFlag(bool on, void (CSpecification::*byName)(KyrStringW, bool),
                      void (CSpecification::*byKey)(int, bool));
  void SetMainPerformance(bool main);
  void OnChangePartition(UINT id);
  void DeletePendingRecord();
  // Drops every row that shows record id or a record the specification no longer has, but the
  // row *keepRow, whose index follows the rows dropped above it; true when a row went.
  bool DropRowsOfGoneRecords(int id, int* keepRow = nullptr);
  // Who hears of records made, removed or changed: the owner set here (not owned by the grid),
  // or, while none is set, the specification's owner entity. Never null.
  ISpcRecordOwner* GetRecordOwner();
  void SetRecordOwner(ISpcRecordOwner* owner);

  int GetRowPartitionKey(int row);
  int GetRowAdditionalPartition(int row);
  int FindColumnByKey(unsigned long key);
  long GetColumnKey(int column);
  // The record id a row shows; -1 for headings and rows outside the table.
  int GetRowRecordId(int row);
  int GetCutRecord() const { return m_nCutRecord; }
  // The record the clipboard was copied from, while it exists (in group B, while its values are kept).
  int GetClipboardRecord() const { return m_nClipboardRecord; }
  int GetHighestPerformance() const { return m_nHighestPerformance; }
  // The text editor the grid hands to plain columns (the column set-up uses it).
  CInPlaceEdit* GeneralEditor() { return &m_textEdit[0]; }
  CInPlaceEdit* BoolEditor() { return &m_boolEdit; }

  int SwapRecords(int a, int b) override;
  void MoveRecord(int from, int to, int before) override;
  int CanMove(int from, int to, int before) override;
  int RecordAction(int row, int column, int key) override;
  int BeforeEdit(int row, int column) override;
  void AfterEdit(int row, int column) override;
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
  void OnCutRecord() override;
  void OnCopyRecord() override;
  void OnPasteRecord() override;
  int OnInsertRecord() override;
  void DeleteRecord() override;
  int InsertItem(int row, int image, const WCHAR* text) override;
  void DeleteItem(int row) override;

  // The document names offered for the documentation partition, registered with the host.
  static int RegisterDocumentNames();
  static int CheckStandardPartName(CRecord* record, int field);

protected:
  void PreSubclassWindow() override;
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnDestroy();
  afx_msg void OnBeginDrag(NMHDR* pNMHDR, LRESULT* pResult);
  // The editors' menu and tool bar commands.
  afx_msg void OnDoNumbering();
  afx_msg void OnSort();
  afx_msg void OnRefresh();
  afx_msg void OnFindInDrawing();
  afx_msg void OnExportDrawing();
  afx_msg void OnExportExcel();
  afx_msg void OnExportPdm();
  afx_msg void OnExportDbf();
  afx_msg void OnExportProject();
  afx_msg void OnLinkFile();
  afx_msg void OnBreakFileLink();
  afx_msg void OnFileLinkInfo();
  afx_msg void OnAddLeader();
  afx_msg void OnAddToLeader();
  afx_msg void OnAddPosition();
  afx_msg void OnSelectFromFbv();
  afx_msg void OnAddMaterial();
  afx_msg void OnChangeTemplate();
  afx_msg void OnSpecificationSettings();
  afx_msg void OnNewSheetYes();
  afx_msg void OnNewSheetNo();
  afx_msg void OnMergeYes();
  afx_msg void OnMergeNo();
  afx_msg void OnMainPerformanceYes();
  afx_msg void OnMainPerformanceNo();
  DECLARE_MESSAGE_MAP()

private:
  // Helpers of the commands.
  void InsertRecordRows(int at, const std::vector<int>& ids);
  void ShowMadeRecords(int row, const std::vector<int>& made);
  void WithDialogHidden(const std::function<void()>& work);
  int ItemTargetRecord();
  void RedrawRecord(int id);
  void NotifyParent(UINT message, WPARAM wParam, LPARAM lParam);
  void ExportAs(int kind);
  void LeaderCommand(bool createNew);
  void RefreshNewLeader(const KYRVariant& leaderId);
  void AddPerformanceOfPosition(int positionRecord);
  void LinkChosenRecord(int chosen);

  CRecord* RowRecord(int row);
  int RecordPicture(int id, CRecord* record);
  void FillRecordCells(int row, int id, CRecord* record);
  void FillGroupBCounts(int row, int id, CRecord* record);
  // Group type B: a record's performance group (GetRecordIds kind 5), from the groups built once
  // for a fill while one runs.
  void PerformanceGroupOf(int id, KyrIntArray& group);
  // The style's performance numbers with their count columns (-1 when not shown).
  const std::vector<std::pair<int, int>>& PerformanceColumns();
  // A fill of many rows (all rows, or an opened heading's block) reads what stays the same during
  // it once: the column keys and, in group type B, the performance groups. Nested fills share it.
  void BeginFill();
  void EndFill();
  // Whether a group's zones are listed by sheet: drafting-standard host or both zone switches set.
  bool ZonesBySheet();
  void FillLeaderCells(int row, int id);
  void FillHeading(int row);
  CString HeadingText(int row);
  // The pictures of headings by their keys: closed when the heading's section has records, else
  // empty; all from one walk over the records.
  std::vector<int> HeadingPictures(const std::vector<unsigned int>& keys);
  int LinkEntryOfRow(int row);
  // Leader mode: the link's entries that rows show are stored in the rows' order.
  void StoreLinkOrder();
  // Whether a record row draws its texts red (partitions that disagree, or a Position where the
  // partition takes none).
  bool DrawsRed(int row, CRecord* record);
  void RowsChanged() { m_indexDirty = true; }
  // Rows row … row + count - 1 removed as DeleteItem removes each, in one block.
  void DeleteRows(int row, int count);
  // Every row refilled from its record.
  void FillAllRows();
  void BuildIndex();
  std::vector<int> RowsOfRecord(int id);
  // Deletes the record; withGroup: in group B with the records equal to it (a deletion the user
  // asked for of the row's item), else the record alone (a pending cut, whose equal records were not
  // cut and keep their rows).
  void DeleteFromSpecification(int id, bool withGroup);
  // Deletes one record from the specification; the pending cut and the copied record that name it
  // end with it.
  void DropRecord(int id);
  void RemoveFromObjectLinks(int id);
  // The drawing objects (leaders) whose object links name one of the records.
  std::vector<kyrWorkID> LeadersNaming(const std::vector<int>& ids);
  // The leader rebuilds its items from the specification (and, with writeBack, writes them back
  // into its link); the host redraws it. Nothing for an object that is no leader.
  void RefreshLeader(const kyrWorkID& id, bool writeBack);
  void CheckEmptyHeadings();
  // The sections an action changed, which the refill and the store go over: the rows above the
  // headings (top) and those after the heading rows of some keys, or every section (all).
  struct Sections {
    bool all = false;
    bool top = false;
    std::vector<unsigned int> keys;
  };
  static Sections AllSections();
  // Whether the rows after the heading row (-1: above the headings) are of the sections.
  bool InSections(const Sections& sections, int heading);
  // The section of the rows after the nearest heading row at or above the row.
  void AddSectionOfRow(Sections& sections, int row);
  // The sections where the record shows (its rows) and those whose listings hold it, its heading
  // open or not.
  void AddSectionsOfRecord(Sections& sections, int id);
  // A partition heading marked empty (which does not open) whose section an edit gave records
  // is marked closed, so that they can be opened there.
  void ShowShutHeadingPictures(const Sections& sections);
  // The rows of the sections filled again from their records.
  void FillSections(const Sections& sections);
  // The store of the rows' order of the sections (StoreOpenedPartitions, which stores every one).
  void StoreSections(const Sections& sections);
  // The store's check of the specification (SpcSoundness.h) over the sections it stores: true when
  // the store goes on (sound, or its faults were all there when it was last stored); else every
  // change since then is undone, the rows show the specification as stored, a box names the rule
  // broken, and false.
  bool StoreIsSound(const Sections& sections);
  // Whether the rows edit group B items: the full editor of a group B document, or its position
  // editor.
  bool GroupBItems();
  // Whether a move or paste of the record onto the row is refused (with a box): a document record
  // leaves its section only by its title block.
  bool RefusesDocumentRecordMove(CRecord* record, int to);
  // Notes a section shown from its listing (group B): the next store stores it.
  void ShownUnstored(int key);
  // What the listings read of the records, once for an action: made where a listing first needs
  // it (again where records changed since), shared by the calls nested in the one that holds it
  // first, and dropped when that one ends. A fill holds it from BeginFill to EndFill.
  class ActionReading;
  class ReadingScope;
  ActionReading& Reading();
  void HoldReading() { ++m_nReadingHolders; }
  void ReleaseReading();
  // GetRecordIds (SPC_LIST_SECTION, key), and (SPC_LIST_EQUAL, id), from the action's reading.
  void ListSection(KyrIntArray& ids, int key);
  void ListEqual(int id, KyrIntArray& ids);
  void RestoreCell(int row, int column, int id, int field);
  bool TypedTextAccepted(int row, int column, int id, int field, const CString& text);
  void FinishEdit(int row, int column, const std::vector<int>& changed);
  // The checks and side effects of AfterEdit for some fields.
  bool AcceptPositionEdit(int row, int column, int id, CRecord* record, const CString& text, std::vector<int>& changed);
  bool AcceptPerformanceEdit(int& row, int column, int id, CRecord* record, const CString& text);
  void RememberTypedText(int row, CRecord* record, int field, const CString& text);
  void ToggleByteField(int row, int column);
  void ToggleHide(int row, int column);
  void Message(UINT id);
  int Ask(const CString& text);
  int HeadingSectionEnd(int row);
  // The records a section shows, in order, each on one row: the section's listing without the
  // pending cut (it shows nowhere until pasted) and, in group B under a heading, one record of each
  // item. Every fill of a section's rows takes its records from here.
  std::vector<int> SectionRecords(int key, bool underHeading);
  // Whether record rows follow the heading row: an open action heading that is no section heading
  // of group A or of the wiring mode (those hold sub-headings).
  bool HoldsRecordRows(int heading);
  // The rows of every shown section (above the headings, and under each open heading) made again
  // from SectionRecords, the selected record kept selected: after a change that decides where
  // records show (a cut, a paste or a move in group B, whose rows show items; an edited Partition,
  // Performance or AdditionalPartition, or in group B a Position, Name or Mark), each record shows
  // once, where its section lists it, and every row's cells are filled again.
  // inListingOrder: the rows take the order of the listings (right after the order was stored
  // from them), instead of keeping the order they have. Only the sections given, when given.
  void RefillShownSections(bool inListingOrder = false);
  void RefillShownSections(const Sections& sections, bool inListingOrder = false);
  // Group B, before a section's rows store their order: each row's record followed by the records
  // of the section the row stands for (those the listing folds into it), so that the listing keeps
  // each row's record first.
  void WithRecordsTheRowsStandFor(KyrIntArray& rows, int key);
  // Group B: the listed records with each one's equal records gathered at the first of them, in
  // the order the store keeps records of one place in.
  std::vector<int> GatherEqualRecords(const std::vector<int>& listed);
  // A record row placed by an insert stays where its section's listing has the record. Otherwise
  // it moves to the end of the rows above the headings when that listing (of the records without a
  // partition) has it, or goes: a row under a heading whose listing lacks the record would name it
  // a second time once that section or the top is filled again, or vanish with the rows of a
  // section heading that closes. The row's index afterwards, or -1.
  int SettleRow(int row);
  void RememberClipboard(int row);
  // Group B: the other records of the item whose row shows the record, those listed as equal to it
  // that the listing folds into its row (a record without a Name, a Mark or a Position above 0
  // keeps a row of its own). Empty in the other modes.
  std::vector<int> OthersOfItem(int id);
  // Group B: the fields that make the record's item (Position, Partition, Name, Mark), as the
  // record now has them, written into the others of its item (known before it changed), so that
  // the item is not split over rows; the owner hears of each record changed.
  void KeepItemWhole(int id, const std::vector<int>& others);
  bool FinalEditCheck(CRecord* record, int field);
  void EditGroupBCount(int row, int column, int id, long key, const CString& text);
  // The performance number of a count column (by its key).
  int CountColumnPerformance(long key);
  // The message that refuses a count typed in the count column `key` for the record, or 0. At
  // Position 0 (what a new leader writes) only the column of the record's own performance takes
  // one, or any column while the record has no performance, until the records are numbered.
  UINT GroupBCountRefusal(CRecord* record, long key);
  // The heading row whose section holds the row, or -1 above the first heading.
  int SectionHeadingOf(int row);
  // The rows of the deleted records show a record of `remaining` that has no row in their section
  // yet, or go.
  void MoveRowsOfDeleted(const std::vector<int>& deleted, const std::vector<int>& remaining);

  // The specification's owner entity as the grid's default record owner.
  class CEntityRecordOwner final : public ISpcRecordOwner {
  public:
    explicit CEntityRecordOwner(CSpecificationTable& grid) : m_grid(grid) {}
    int OnRecordAdded(int recordId) override;
    int OnRecordRemoved(int recordId) override;
    int OnRecordChanged(int recordId, int fieldId) override;

  private:
    CSpecificationTable& m_grid;
  };

  KYRVariant m_selectionObject;
  ISpcDlgReactor* m_pReactor = nullptr;
  CSpecification* m_pSpecification = nullptr;
  // The specification's owner entity, held while the grid shows the specification; null without.
  IKySpecificationObject* m_pOwnerObject = nullptr;
  int m_nMode = 0;
  int m_nCutRecord = -1;
  CIPTextEdit m_textEdit[3];
  CIPComboEdit m_comboEdit[2];
  CIPBoolEdit m_boolEdit;
  CIPComboEdit m_thirdComboEdit;
  int m_nNewRecord = -1;
  HCURSOR m_hSavedCursor = nullptr;
  int m_nHighestPerformance = -1;
  bool m_bCountFromLinks = false;
  // The copied record's column keys (the grid keeps its texts), and its id while it exists.
  std::vector<long> m_clipboardKeys;
  std::vector<CString> m_clipboardTexts;
  int m_nClipboardRecord = -1;
  // Group B: the other records of the copied row's item when it was copied, and the values of
  // each copied record then (by id), which a paste after they are gone copies.
  std::vector<int> m_clipboardItem;
  std::unordered_map<int, CRecord::State> m_clipboardStates;
  // Rows by record id, and heading rows in row order; rebuilt after rows come or go.
  bool m_indexDirty = true;
  bool m_filling = false;
  std::vector<std::pair<int, int>> m_recordRows; // (record id, row), sorted
  std::vector<int> m_headingRows;
  // Leader mode: the object-link entry each row shows (rows skip records with flag 0x200).
  std::vector<int> m_linkEntryOfRow;
  // Group type B while rows are filled: the performance groups, the count columns, the zone rule.
  int m_nFillDepth = 0;
  std::vector<long> m_fillColumnKeys;
  std::unique_ptr<ActionReading> m_pReading;
  int m_nReadingHolders = 0;
  // Group B: the sections (by key, -1 above the headings) shown from their listings since they
  // were last stored. A store gives an item's records one place and the item's row its first
  // record in the store, which a fill need not show: the next store stores them with the sections
  // its action changed, as when every store stored every section, so that no later store (Close
  // among them) changes their rows.
  std::vector<int> m_unstoredSections;
  std::vector<std::pair<int, int>> m_performanceColumns;
  bool m_performanceColumnsKnown = false;
  int m_nZonesBySheet = -1;
  CEntityRecordOwner m_entityOwner{*this};
  // The changes since the specification was last stored, undone when a store is refused.
  std::unique_ptr<SpcChangeJournal> m_pJournal;
  bool m_bRefusing = false;
  // While above 0, a store that passes the check keeps the journal: it is a step of an action
  // whose later store may still be refused.
  int m_nHoldCommit = 0;
  // The position editor: the faults of the specification as last stored (the journal's committed
  // state), which every store of the whole compares with. Kept as each store is committed, so an
  // action checks the specification once, not its stored state again; unknown (false) until the
  // grid shows the specification.
  std::vector<SpcFault> m_storedFaults;
  bool m_storedFaultsKnown = false;
  ISpcRecordOwner* m_pRecordOwner = nullptr;
};
