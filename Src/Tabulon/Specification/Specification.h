// CSpecification: one specification with its style, record store, properties, named blobs and
// links, and the settings the export and the editor keep with it.
#pragma once

#include <ISpcBase.h>
#include "Specification/LinkedFileManager.h"
#include "Specification/SpcRecord.h"

#include <KyrMap.h>
#include <KyrPtr.h>
#include <kyrWorkID.h>
#include <kyrtempl.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <type_traits>
#include <utility>
#include <vector>

// Source path and line that AddRecord passes to the tracked allocator.
constexpr int kAddRecordAllocLine = 1494;

// Results of the stream.
constexpr HRESULT SPC_E_NO_STYLE = static_cast<HRESULT>(0x8004BA17);    // no style to save, none made
constexpr HRESULT SPC_E_NEWER_CHUNK = static_cast<HRESULT>(0x8004BA1C); // data of a newer version
constexpr HRESULT SPC_E_NO_STREAM = E_NOINTERFACE;                      // no nested stream made
constexpr HRESULT SPC_E_RECORD_NOT_ADDED = E_NOINTERFACE;               // a record id stored twice

// Thread last-error values of record administration.
constexpr DWORD SPC_ERROR_NO_NUMBERING = 0x10000010; // numbering settings missing
constexpr DWORD SPC_ERROR_NO_RECORD = 0x10000011;    // a record argument missing

// Kinds of record lists (FilterRecords, GetRecordIds).
constexpr int SPC_LIST_ALL = 0;
constexpr int SPC_LIST_SECTION = 1;
constexpr int SPC_LIST_PARTITION = 2; // the section's partition in every performance
constexpr int SPC_LIST_POSITIONED = 3;
constexpr int SPC_LIST_POSITION = 4;
constexpr int SPC_LIST_EQUAL = 5;

// Modes of SortRecords.
constexpr int SPC_SORT_BY_ORDER = 1;
constexpr int SPC_SORT_STORE_ORDER = 2;

// The chunk that Save writes.
constexpr WORD SPC_CHUNK_MAJOR = 7;
constexpr WORD SPC_CHUNK_MINOR = 13;

// Results of LoadLegacy besides the bytes used; the style's own result (0 or less) comes back as is.
constexpr int SPC_LEGACY_NEWER = -1;     // format version 50 or more
constexpr int SPC_LEGACY_NO_STYLE = -2;  // no style could be made
constexpr int SPC_LEGACY_NO_RECORD = -3; // a record id stored twice
constexpr int SPC_LEGACY_DAMAGED = -4;   // a count, length or text that does not fit in the buffer
// Legacy format versions from which the buffer carries source links, and the PDM identifiers with
// the owner id; from the last one on the buffer is refused.
constexpr int SPC_LEGACY_SOURCE_LINKS = 40;
constexpr int SPC_LEGACY_OWNER = 41;
constexpr int SPC_LEGACY_LIMIT = 50;

// Section key of the editor's open-partition list that ends the list.
constexpr int SPC_OPENED_PARTITIONS_END = -65538;
// The open-partition blob holds this many 32-bit slots (the end mark included).
constexpr int kOpenedPartitionSlots = 50;

// Stores the style's partitions as the editor's opened sections (performance -1) in the named
// blob "Tabulon.OpenedPartitions" of 50 slots: the keys of the first 49 partitions and the end mark.
void StoreOpenedPartitions(ISpecificationStyle* style);

class CSpecification;

// ---- The groups of members a load reads ----
//
// A load reads into a separate specification and takes over the groups it read only when the
// whole load succeeded. Each group is exchanged whole, by its own move operations, so a member
// added to a group goes with it; a member that cannot move without failing stops the build.

// A container that moves by exchanging what it holds (KyrArray copies, KyrMap does not copy), so
// that a group holding it moves without allocating.
template <class CONTAINER> class SpcSwapMovable : public CONTAINER {
public:
  using CONTAINER::CONTAINER;
  SpcSwapMovable() = default;
  SpcSwapMovable(SpcSwapMovable&& other) noexcept { this->Swap(other); }
  SpcSwapMovable& operator=(SpcSwapMovable&& other) noexcept {
    this->Swap(other);
    return *this;
  }
  ~SpcSwapMovable() = default;
};

// Where each key of a link list stands, so that a lookup does not walk the list. It keeps the
// hash of a key and its place; the keys themselves are compared in the list. It covers the first
// `indexed` entries: a list that grew without it (a loader appends directly) or lost an entry is
// indexed again on the next lookup.
struct SpcLinkIndex {
  std::unordered_multimap<size_t, int> places;
  int indexed = 0;
};

// The hash of a link key: equal keys (KYRVariant equality, numbers of any type by value) hash
// alike.
size_t HashLinkKey(const KYRVariant& key);

// Style, records, record ids, properties and named blobs: what every load reads. The owning
// specification releases the style, the records and the blobs.
struct SpcContentGroup {
  int m_nLastRecordId = 0;
  ISpecificationStyle* m_pStyle = nullptr;
  SpcSwapMovable<KyrMap<int, CRecord*>> m_records;
  SpcSwapMovable<KyrMap<KyrStringW, SpcNamedBlob>> m_namedData;
  SpcSwapMovable<KyrArray<SpcProperty>> m_properties;
};
struct SpcSourceLinkGroup {
  SpcSwapMovable<KyrArray<SourceLink*>> m_sourceLinks;
  SpcLinkIndex m_sourceIndex;
};
// The PDM identifiers and the owner id.
struct SpcOwnerGroup {
  int m_nPdmId1 = -1;
  int m_nPdmId2 = 1;
  KYRVariant m_ownerId;
};
struct SpcObjectLinkGroup {
  SpcSwapMovable<KyrArray<ObjectLink*>> m_objectLinks;
  SpcLinkIndex m_objectIndex;
};
struct SpcMergeSetGroup {
  SpcSwapMovable<KyrArray<int>> m_mergeToPageEndKeys;
  SpcSwapMovable<KyrArray<KyrStringW>> m_mergeToPageEndNames;
};
struct SpcOwnerWorkIdGroup {
  kyrWorkID m_ownerWorkId;
};
struct SpcExportChangedGroup {
  int m_nExportSettingsChanged = 0;
};
struct SpcInitializedGroup {
  BYTE m_bInitialized = 0;
};
struct SpcExcludedNameGroup {
  SpcSwapMovable<KyrArray<KyrStringW>> m_exportExcludedNames;
};
struct SpcNewSheetSetGroup {
  SpcSwapMovable<KyrArray<int>> m_newSheetKeys;
  SpcSwapMovable<KyrArray<KyrStringW>> m_newSheetNames;
};
struct Spc3DGroup {
  BYTE m_b3D = 0;
};

// The groups together, each with its bit in the mask a loader fills with what it read.
template <class... GROUPS> class SpcLoadedGroups : protected GROUPS... {
  static_assert(((std::is_nothrow_move_constructible_v<GROUPS> && std::is_nothrow_move_assignable_v<GROUPS>)&&...),
                "a loaded group must move without failing");

protected:
  // The bit of the group in the mask of groups read.
  template <class GROUP> static constexpr unsigned LoadedBit() {
    static_assert((std::is_same_v<GROUP, GROUPS> || ...), "not a loaded group");
    unsigned bit = 1;
    unsigned found = 0;
    ((found |= std::is_same_v<GROUP, GROUPS> ? bit : 0u, bit <<= 1), ...);
    return found;
  }
  // Exchanges the groups in parts with those of the staged groups, which then hold what these
  // held. Never fails.
  void TakeLoaded(SpcLoadedGroups& staged, unsigned parts) noexcept {
    unsigned bit = 1;
    ((parts & bit ? std::swap(static_cast<GROUPS&>(*this), static_cast<GROUPS&>(staged)) : void(), bit <<= 1), ...);
  }
};

using SpcLoadedData = SpcLoadedGroups<SpcContentGroup, SpcSourceLinkGroup, SpcOwnerGroup, SpcObjectLinkGroup,
                                      SpcMergeSetGroup, SpcOwnerWorkIdGroup, SpcExportChangedGroup, SpcInitializedGroup,
                                      SpcExcludedNameGroup, SpcNewSheetSetGroup, Spc3DGroup>;

// Copies every field of source into target; 0, with the thread's last error, when either is
// missing.
int CopyRecordFields(CSpecification* specification, IRecord* target, IRecord* source);

class ISpecificationExport;
struct IFbvPdmGateway;
struct SpcExportSettings;

// The lines one record takes in a table: copies of the record, the first line first.
using SpcRecordLines = std::vector<MObjPtr<IRecord>>;

class SpcChangeJournal;
struct SpcFault;

class CSpecification : public ISpcBase, protected SpcLoadedData {
public:
  CSpecification();
  ~CSpecification() override;
  CSpecification(const CSpecification&) = delete;
  CSpecification& operator=(const CSpecification&) = delete;

  ISpecificationStyle* GetStyle() override;
  int SetStyleByName(const WCHAR* name) override;
  int SetStyle(ISpecificationStyle* style) override;
  const WCHAR* GetStyleName() override;
  int ResetStyle(int documentType) override;
  void SetDocumentType(int type) override;
  int GetDocumentType() override;
  void Initialize() override;

  KyrStringW* GetFieldName(KyrStringW* out, int id) override;
  int FindFieldByName(const WCHAR* name) override;
  KyrStringW* GetFieldCaption(KyrStringW* out, int id) override;
  int GetFieldCount() override;
  int FindFieldIndex(int id) override;
  int GetFieldId(int index) override;
  int GetFieldType(int id, int* out) override;
  int GetFieldFlags(int id, int* out) override;
  int GetPartitionCount() override;
  // Whether the specification was given its style (its partitions and document type).
  bool HasStyle() const { return m_pStyle != nullptr; }
  int FindPartitionIndex(int id) override;
  int GetPartitionId(int index) override;
  int FindPartitionByName(const WCHAR* name) override;
  const WCHAR* GetPartitionName(int id) override;
  int SetPartitionName(int id, const WCHAR* name) override;
  int GetPartitionFlags(int id) override;
  int SetPartitionFlags(int id, int flags) override;
  int GetPerformanceCount() override;
  int InsertPerformance(int index, const StylePerformance* entry) override;
  int RemovePerformance(int index) override;
  int FindPerformance(int number) override;
  int GetPerformance(int index, StylePerformance* out) override;
  int SetPerformance(int index, const StylePerformance* entry) override;

  int SetProperty(const SpcProperty& property) override;
  int GetProperty(const WCHAR* key, SpcProperty& out) override;
  int GetPropertyCount() override { return m_properties.GetSize(); }
  int HasProperties() override { return m_properties.GetSize() > 0 ? 1 : 0; }
  void NextProperty(LONG_PTR& position, SpcProperty& out) override;
  void RemoveAllProperties() override { m_properties.RemoveAll(); }
  bool RemoveProperty(const WCHAR* key) override;

  int AddRecord(int id) override;
  int GetRecordValueByCaption(int recordId, const WCHAR* caption, KYRVariant& out) override;
  int GetRecordValue(int recordId, int fieldId, KYRVariant& out) override;
  int SetRecordValueByCaption(int recordId, const WCHAR* caption, KYRVariant& value) override;
  int SetRecordValue(int recordId, int fieldId, KYRVariant& value) override;
  int GetRecordText(int recordId, const WCHAR* keyName, WCHAR* buffer, int maxLength) override;
  int SetRecordText(int recordId, const WCHAR* keyName, const WCHAR* text) override;
  int GetRecordCount() override { return m_records.GetCount(); }
  KYRPOSITION GetFirstRecordPosition() override { return m_records.GetStartPosition(); }
  void GetNextRecordId(KYRPOSITION& position, int& id) override;
  void GetNextRecord(KYRPOSITION& position, CRecord*& record) override;

  int SetSourceLink(const SourceLink& link) override;
  int GetSourceLink(const KYRVariant& key, SourceLink& out) override;
  int RemoveSourceLink(const KYRVariant& key) override;
  void RemoveAllSourceLinks() override;
  int GetSourceLinkCount() override { return m_sourceLinks.GetSize(); }
  LONG_PTR GetFirstSourceLinkPosition() override { return m_sourceLinks.GetSize(); }
  void GetNextSourceLink(LONG_PTR& position, SourceLink& out) override;

  int SetObjectLink(const ObjectLink& link) override;
  int GetObjectLink(const KYRVariant& key, ObjectLink& out) override;
  int RemoveObjectLink(const KYRVariant& key) override;
  void RemoveAllObjectLinks() override;
  int GetObjectLinkCount() override { return m_objectLinks.GetSize(); }
  LONG_PTR GetFirstObjectLinkPosition() override { return m_objectLinks.GetSize(); }
  void GetNextObjectLink(LONG_PTR& position, ObjectLink& out) override;

  // Refresh (non-zero): the records from their files, sources and drawing objects, with the
  // question about records whose objects are gone; 0 when the user cancelled. Write-back (0): the
  // records into their links and, when asked for, the total mass into the main format; 1.
  int UpdateFromDrawing(int refresh) override;
  // Takes the source's values into its record: equal standard items (partition 4) share one
  // record, a record shared by sources is split off, the source is re-pointed and stored. A merge
  // that breaks a rule of the specification's check more often than before is put back whole and
  // named in a box; 0 then.
  int MergeRecord(SourceLink& source) override;
  // The first record with that name (compared without '#'), mark, performance and partition (-2
  // any); with linkedOnly only a source-made one. -1 when none.
  int FindRecord(const WCHAR* name, const WCHAR* mark, int performance, int linkedOnly, int partition) override;
  // FindRecord as FindRecordAnyPartition asks it, passing over the record `except` (-1: none): an
  // editor's record that is on its way out (a pending cut) is no record to point links at.
  int FindRecordAnyPartitionExcept(const WCHAR* name, const WCHAR* mark, int performance, int except);
  bool IsRecordSourceLinked(int id) override;
  bool IsRecordLinked(int id) override { return GetRecordLinkCount(id) != 0; }
  // Source links (objectLinks false) or object-link items without a source key that name the
  // record.
  int CountRecordLinks(int id, bool objectLinks) override;
  int GetRecordLinkCount(int id) override;
  // Takes the values the source has into the record (nothing when it does not exist). Unjudged:
  // only MergeRecordAsIs calls it.
  void MergeSourceFields(int recordId, const SourceLink& source);
  // Place of the source link with that key in its list; -1 when none.
  int IndexOfSourceLink(const KYRVariant& key);
  // The record of the drawing object's link after the link's items were brought up to date; 0
  // when no object link has that key or the link has no item left.
  int FindRecordByObject(const kyrWorkID& objectId) override;
  // Place of the object link with that key in its list; -1 when none.
  int IndexOfObjectLink(const KYRVariant& key);
  // The stored link at a place of its list (0-based; null outside it), read or changed in place
  // without the copies GetSourceLink and GetNextSourceLink make. Valid until the list changes; the
  // key must stay as it is (the list's index is kept by it).
  SourceLink* SourceLinkAt(int index) {
    return index >= 0 && index < m_sourceLinks.GetSize() ? m_sourceLinks[index] : nullptr;
  }
  const ObjectLink* ObjectLinkAt(int index) const {
    return index >= 0 && index < m_objectLinks.GetSize() ? m_objectLinks[index] : nullptr;
  }
  // FindRecord of each id in turn (null where none), the store asked ahead: for a walk
  // over the records of thousands of ids, each of which would otherwise wait for the store.
  void GetRecords(const KyrIntArray& ids, std::vector<CRecord*>& records) const { FindRecords(ids, records); }
  // The record item n of the link resolves to: its source link's record when that is not -1,
  // else its own; -1 for an index outside the items.
  int GetObjectLinkRecordId(const ObjectLink& link, int n) override;
  // Adds the source to the drawing object's link and merges it: 1 when the object has no link,
  // 0 when the link has that source already or nothing could be merged.
  int AddObjectSource(const KYRVariant& sourceKey, const KYRVariant& objectKey) override;
  // Refreshes the records of the drawing object's link (files, sources, zones); false only for a
  // null object id.
  bool UpdateObjectLink(const kyrWorkID& objectId, const kyrWorkID& sourceId) override;
  // Marks each record the link's items resolve to as filled from objects and, with fill, appends
  // the link's zone texts to its Zone.
  void BuildObjectLinkZones(const ObjectLink& link, bool fill, bool showSheet);
  // Clears the shown flag of the link's items whose record another shown item shows already;
  // false when no object link has that key.
  bool RemoveDuplicateObjectLinks(const KYRVariant& objectKey) override;
  // Count of the record: the integer sum of the counts of the object-link items naming it.
  void UpdateRecordCount(int id) override;
  // The first stored record equal to the record in every style field but Format, Zone, Position,
  // 14 to 16 and FBVID; -1 when none or for null.
  int FindEqualRecord(IRecord* record) override;
  bool RecordsEqual(IRecord* a, IRecord* b);
  // Brings the link's items up to date from their records (position, leader text, name), drops
  // the items whose record is gone and stores the link; 1.
  int ResolveObjectLinkRecord(ObjectLink& link);
  // Brings the record in step with the drawing file its File names: 0, or -2 when it has none.
  int CheckLinkedFiles(IRecord* record) override;

  HRESULT Load(IKyrStream* stream, WORD* major, WORD* minor) override;
  int LoadLegacy(const BYTE* buffer, int length) override;
  HRESULT Save(IKyrStream* stream) override;

  HRESULT Store(int save) override;
  HRESULT Edit(KYRVariant argument) override;
  // A new manager (one reference for the caller) from the specification entity named by the owner
  // work id; null without one.
  CLinkedFileManager* GetLinkedFileManager() override;
  void SetOwnerId(const KYRVariant& id) override { m_ownerId = id; }
  KYRVariant* GetOwnerId(KYRVariant* out) override;
  int SetNamedData(const WCHAR* name, const void* bytes, int length) override;
  int GetNamedData(const WCHAR* name, void* buffer, int size) override;
  int GetNamedDataCount() override { return m_namedData.GetCount(); }
  KYRPOSITION GetFirstNamedDataPosition() override { return m_namedData.GetStartPosition(); }
  void GetNextNamedData(KYRPOSITION& position, WCHAR* name) override;

  int AddRecordObject(IRecord* record) override;
  bool DeleteRecord(int id) override;
  int CopyRecordValues(IRecord* target, int sourceId, ISpecificationStyle* targetStyle) override;
  void RemoveAllRecords() override;
  IRecord* GetRecord(int id) override;
  int FilterRecords(KyrIntArray& result, const KyrIntArray& source, int kind, int key) override;
  int GetRecordIds(KyrIntArray& result, int kind, int key) override;
  void RemoveDuplicates(KyrIntArray& ids) override;
  // RemoveDuplicates, noting each record removed with the place, among the ids kept, of the first
  // kept record that removes it (the row the listing folds it into).
  void RemoveDuplicatesFolding(KyrIntArray& ids, std::vector<std::pair<int, int>>& folded);
  // Whether RemoveDuplicates of the two records, in that order, removes the other one.
  bool RemovedAsDuplicateOf(int kept, int other);
  // The records of `others` that RemovedAsDuplicateOf(kept, other) holds for, in their order.
  std::vector<int> RemovedAsDuplicatesOf(int kept, const KyrIntArray& others);
  bool CanExport(int kind) override;
  int Export(int kind) override;
  int SetTableExporter(IMObject* exporter) override;
  IMObject* GetTableExporter() override;
  double GetTotalMass() override;
  // For each key of a section list (GetRecordIds kind SPC_LIST_SECTION), whether the list has a
  // record: one walk over the records for all the keys; a list is made and sorted only where
  // GetRecordIds would store SortOrders (its records have none), with the same effect.
  std::vector<bool> SectionsWithRecords(const std::vector<int>& keys);
  bool DoNumbering() override;
  // The numbering of DoNumbering without the refresh of the leaders that show the records.
  bool NumberRecords();
  void SortAll() override;
  void SortPartition(int partition, int performance, int all) override;
  int SortRecords(KyrIntArray& ids, int mode) override;
  // What SortRecords(ids, SPC_SORT_BY_ORDER) leaves in the store, without sorting the list: the
  // records get the list's places as SortOrder when none of them is ordered (as the sort sees
  // it). For a caller that drops the sorted list.
  void SortOrdersAsSortWould(const KyrIntArray& ids);
  // GetRecordIds (SPC_LIST_SECTION, key) and SortRecords (SPC_SORT_BY_ORDER) for readers that
  // only read the order: these never store the list's places as SortOrder. Stored, a list
  // of one record, or of records without a SortOrder, would renumber its records while the lists
  // that meet them later still sort by the numbers the user gave.
  void ListSectionInOrder(KyrIntArray& ids, int key);
  void SortInOrder(KyrIntArray& ids);
  // The lists of ListSectionInOrder for many keys from one read of the records, for a reader that
  // changes no record's section fields or SortOrder and adds or removes none while it lists.
  class SectionReading;
  // Whether GetRecordIds (SPC_LIST_SECTION, key) lists the record, asked of the record alone.
  bool SectionListsRecord(int key, int id);
  // The records listed as equal to a record (GetRecordIds SPC_LIST_EQUAL, id) into equal.
  using EqualLister = std::function<void(int id, KyrIntArray& equal)>;
  // SortRecords (ids, SPC_SORT_STORE_ORDER) with the records listed as equal to a record (group
  // type B gives them one place) from listEqual: for a caller that has them at hand, which the
  // store would find by reading every record.
  void StoreListOrder(const KyrIntArray& ids, const EqualLister& listEqual);

  // Orders the list by Mark (CompareMarks), or by Name as standard items (CompareStandardItems);
  // records that compare equal keep their order.
  void SortByDesignation(KyrIntArray& ids, int standardItems);
  // Moves the records that share a positive Position to just behind the first of them; the
  // order inside each group and of the other records stays.
  void GatherEqualPositions(KyrIntArray& ids);

  // The next record id: one more than the last one issued and than the highest id stored; -1
  // when no id is left.
  int NewRecordId();

  kyrWorkID* GetOwnerWorkId(kyrWorkID* out) override;
  void SetOwnerWorkId(const kyrWorkID& id) override { m_ownerWorkId = id; }
  bool IsMergeToPageEndName(KyrStringW name) override;
  bool IsMergeToPageEnd(int key) override;
  void SetMergeToPageEndName(KyrStringW name, bool on) override;
  void SetMergeToPageEnd(int key, bool on) override;
  void ClearMergeToPageEnd() override;
  bool IsNewSheetName(KyrStringW name) override;
  bool IsNewSheet(int key) override;
  void SetNewSheetName(KyrStringW name, bool on) override;
  void SetNewSheet(int key, bool on) override;
  void ClearNewSheet() override;
  int GetMaxPerformance() override;
  // The exports of the specification. Each hands its work to the export service the frame installs
  // (SpcExportService.h), which reads the specification through its public members; declared here
  // under the names the host and the editor call them by.
  int ExportTitleBlock(KyrArray<KyrStringW>& names, bool includeVersion);
  int ExportToDrawingTable();
  int ExportToExcel();
  int ExportToPdmOrDbf(int toDbf);
  int ExportToProjectTree();
  bool ExportRecordToPdm(IFbvPdmGateway* gateway, KyrArray<KyrStringW>& designations, KyrArray<KyrStringW>& names,
                         const WCHAR* partitionName, IRecord* record, const WCHAR* prefix);
  void WriteDbfPartitionRecords(ISpecificationExport* exporter, int documentType, int partitionId,
                                const KyrIntArray& ids, const KyrStringW* prefix, const std::set<int>& common,
                                const std::set<int>& performances);
  bool PrepareRecordLines(ISpecificationExport* exporter, IRecord* record, SpcRecordLines& lines,
                          const SpcExportSettings& settings);
  bool WrapRecordLines(ISpecificationExport* exporter, const SpcExportSettings& settings, IRecord* record,
                       SpcRecordLines& lines);
  int SplitCellText(int mode, ISpecificationExport* exporter, int fieldId, const KyrStringW& text,
                    KyrArray<KyrStringW>& parts);
  void WriteGroupedRecord(ISpecificationExport* exporter, const SpcExportSettings& settings, int group, IRecord* record,
                          const KyrStringW& item, const KyrStringW& heading, bool withHeading);
  // The title-block names the user left out, kept with the specification and its stream.
  const KyrArray<KyrStringW>& GetExportExcludedNames() const { return m_exportExcludedNames; }
  void SetExportExcludedNames(const KyrArray<KyrStringW>& names) { m_exportExcludedNames.Copy(names); }
  // Keeps the two identifiers of the product-data document a PDM export made.
  void SetPdmDocument(int first, int second) {
    m_nPdmId1 = first;
    m_nPdmId2 = second;
  }
  int GetPdmDocumentFirst() const { return m_nPdmId1; }
  int GetPdmDocumentSecond() const { return m_nPdmId2; }
  int GetExportSettingsChanged() override { return m_nExportSettingsChanged; }
  void SetExportSettingsChanged(int changed) override { m_nExportSettingsChanged = changed; }
  bool Is3D() override { return m_b3D != 0; }
  void Set3D(int is3D) override { m_b3D = static_cast<BYTE>(is3D); }

  // The value rounded half away from zero to digits (0 to 14) places after the point; any other
  // digit count leaves it unchanged.
  static double RoundToDigits(double value, int digits);

  // Update options: bit 1 check records against their links, bit 2 clear Zones before they are
  // rebuilt, bit 4 clear the Count of source-made records before counts are rebuilt.
  int GetUpdateOptions() const { return m_nUpdateOptions; }

protected:
  friend class SpcStreamReader;
  friend class SpcLegacyReader;

  // Releases the style and every record, resets the record ids, empties the properties and frees
  // the named blobs. Links, sets and flags stay.
  void Clear();
  // Frees every named blob and empties the map.
  void RemoveAllNamedData();

  // A new style for the loaders to read into, with one reference; null when none can be made.
  virtual ISpecificationStyle* NewStyle();

  // The loaders fill parts with LoadedBit of each group they read; TakeLoaded exchanges those.
  using SpcLoadedData::LoadedBit;
  using SpcLoadedData::TakeLoaded;
  // Adds the additional partitions that the records use and the style lacks, when the style asks
  // for it (an older style stream), and lowers the style's flag.
  void CompleteAdditionalPartitions();

  // How the record administration finds a record by its id: in the store, or in records read
  // for many lists at once.
  using RecordFinder = std::function<CRecord*(int id)>;
  RecordFinder StoreFinder();
  // Stores the list's order as SortOrder (SortRecords mode 2), the records listed as equal to one
  // from listEqual when given.
  void StoreOrder(const KyrIntArray& ids, const RecordFinder& find, const EqualLister& listEqual = {});
  // SortRecords, SortByDesignation and GatherEqualPositions with the records found by find.
  // fromStore: find is StoreFinder, and the look-ups may be made ahead in the store itself.
  // placesOnly: only what the sort stores matters; the list may be left unsorted.
  // storeUnordered: a list without a SortOrder (or of one record) gets its places stored.
  int SortRecordsWith(KyrIntArray& ids, int mode, const RecordFinder& find, bool fromStore = false,
                      bool placesOnly = false, bool storeUnordered = true, const EqualLister& listEqual = {});
  void SortByDesignationWith(KyrIntArray& ids, int standardItems, const RecordFinder& find);
  void GatherEqualPositionsWith(KyrIntArray& ids, const RecordFinder& find);
  // The steps of UpdateFromDrawing.
  int WriteBackToLinks();
  std::vector<int> StoredRecordIds();
  bool RemoveRecordsWithoutLinks();
  void CountObjectsIntoRecords();
  // The failure of DoNumbering: the warning, the thread's last error, false.
  bool NumberingSettingsMissing();
  // The steps of one NumberRecords and the state they share.
  struct NumberingRun;

  // A record of the list of all records (GetRecordIds SPC_LIST_ALL) with its id.
  struct ListedRecord {
    int id;
    CRecord* record;
  };
  // The records that are not excluded, in the order of the store.
  std::vector<ListedRecord> ListAll();
  // What the section lists choose records by, read once for many lists.
  struct SectionFields {
    int id;
    CRecord* record;
    LONG partition;   // -1 without one
    LONG performance; // -1 without one
    LONG additional;  // the additional partition, 0 without an integer one
  };
  // The fields of the listed records that exist, in the list's order.
  std::vector<SectionFields> ReadSectionFields(const KyrIntArray& source);
  std::vector<SectionFields> ReadSectionFields(const std::vector<ListedRecord>& listed);
  static SectionFields SectionFieldsOf(int id, CRecord* record);
  // ListAll and ReadSectionFields of its records at once, in one walk over the records:
  // visit(index in the list, record) for each record listed, in the list's order.
  using SectionVisit = std::function<void(size_t, CRecord&)>;
  void ListAllWithSections(std::vector<ListedRecord>& listed, std::vector<SectionFields>& fields,
                           const SectionVisit& visit);
  // Whether the section list of that kind and key holds the record of these values.
  bool InSection(const SectionFields& f, int kind, int key, int type);
  // The places in fields of the records of a section list, before it is sorted.
  void SectionMembers(const std::vector<SectionFields>& fields, int kind, int key, std::vector<uint32_t>& members);
  // FilterRecords of kind SPC_LIST_SECTION or SPC_LIST_PARTITION over the records read.
  void ListSection(KyrIntArray& result, const std::vector<SectionFields>& fields, int kind, int key,
                   const RecordFinder& find, bool storeUnordered = true, const EqualLister& listEqual = {});
  // SortPartition over the records read.
  void SortSection(const std::vector<SectionFields>& fields, int partition, int performance, int all);
  void SortSection(const std::vector<SectionFields>& fields, const RecordFinder& find, int partition, int performance,
                   int all);

  // A record in an order by SortOrder: its key (records without a SortOrder last), its place in
  // the list and its id. Sorted by key and place, the entries are in the order of the stable
  // sort by SortOrder.
  struct OrderEntry {
    uint64_t key;
    uint32_t place;
    int id;
  };
  // Buffers that the sorts and the numbering take up again on the next call: at 100 000 records
  // each runs to megabytes, and fresh ones cost a page fault for every 4 KB on every call.
  struct ScratchBuffers {
    std::vector<OrderEntry> orderEntries;
    std::vector<OrderEntry> orderBuffer;
    std::vector<OrderEntry> orderUnordered;
    std::vector<CRecord*> records;
    std::vector<int> ids;
    std::vector<uint64_t> numberingOrders;
    std::vector<uint32_t> numberingRanks;
    std::vector<uint32_t> numberingByRank;
    std::vector<uint64_t> numberingGroups[2];
    std::vector<uint32_t> numberingGroupOf;
    std::vector<uint32_t> numberingSorted;
    std::vector<uint32_t> numberingMembers;
    std::vector<uint32_t> numberingList;
    std::vector<uint32_t> idTable;
  };
  ScratchBuffers m_scratch;

  // What the numbering reads of the records that are not excluded, in the order of the store,
  // kept from one numbering to the next: at 100 000 records, reading the store and the records
  // scattered over the heap costs more than the rest of a numbering, while this table is read in
  // straight passes. Valid while no record was added or removed (m_nStoreChanges) and no record's
  // section values or SortOrder changed (CRecord::SectionValueChanges, SortOrderChanges); the
  // numbering keeps it in step with the Positions it writes itself.
  struct NumberingTable {
    std::vector<ListedRecord> listed;
    std::vector<SectionFields> fields;
    // The Position as the record keeps it (SectionValues::position) and whether the record
    // holds one (kPosition in positionState) and it is an integer (kPosition << 1).
    std::vector<LONG> positions;
    std::vector<uint8_t> positionState;
    // SortOrderKey of the record's SortOrder, kUnordered without one; notNumber: one of them is
    // NaN (its key is then meaningless).
    std::vector<uint64_t> orders;
    bool notNumber = false;
    uint64_t storeChanges = ~uint64_t(0);
    uint64_t sectionChanges = ~uint64_t(0);
    uint64_t orderChanges = ~uint64_t(0);
  };
  NumberingTable m_numberingTable;
  // The numbering table, read again from the store where it is out of date.
  const NumberingTable& CurrentNumberingTable();

  // The SortOrder of every stored record in one array by id, so that ordering a long list reads
  // the array and not the records scattered over the heap. Valid while no record was added or
  // removed (m_nStoreChanges) and no record's SortOrder changed (CRecord::SortOrderChanges).
  // Made only where the store's ids are close together (they index the array), and unused while
  // a SortOrder is not a number.
  struct OrderIndex {
    // By id - firstId: SortOrderKey of the record's SortOrder, kUnordered without one, kNoRecord
    // where no record has the id.
    std::vector<uint64_t> slots;
    int firstId = 0;
    bool usable = false;
    uint64_t storeChanges = ~uint64_t(0);
    uint64_t orderChanges = ~uint64_t(0);
  };
  OrderIndex m_orderIndex;
  // The order index when it serves a list of listSize ids (made again where it is out of date and
  // the list is long enough to pay for that), or null.
  const OrderIndex* OrderIndexFor(int listSize);

  CRecord* FindRecord(int id) const;
  // The journal of the changes since the last store (SpcJournal.h), told before the records or the
  // links change; null while none keeps one.
  SpcChangeJournal* m_pJournal = nullptr;
  void NoteLinksChange();
  friend class SpcChangeJournal;
  // Writes judged as a whole now running (SpcWriteJudged): a judged write inside one is judged with
  // it, once, not again on its own.
  int m_nJudgedWrites = 0;
  friend std::unique_ptr<SpcFault> SpcWriteJudged(CSpecification& specification, const std::function<void()>& write);
  // MergeRecord's writes, unjudged; the records sources were re-pointed to are added to
  // repointedTo, for the owner to be told once the merge is kept.
  int MergeRecordAsIs(SourceLink& source, std::vector<int>& repointedTo);
  // A merge judged by the check: put back whole when it breaks a rule more often than before, its
  // refusal then named in a box, or added to refusals when given; 0 then.
  int MergeJudged(SourceLink& source, std::vector<std::u16string>* refusals);
  std::u16string MergeRefusalText(const SourceLink& source, const SpcFault& fault);
  void TellOwnerOfRepointedSources(const std::vector<int>& records);
  // The lookup of FindRecord, passing over the record `except` (-1: none).
  int FindRecordExcept(const WCHAR* name, const WCHAR* mark, int performance, int linkedOnly, int partition,
                       int except);
  // FindRecord of each id in turn into records (null where none), the store asked ahead.
  void FindRecords(const KyrIntArray& ids, std::vector<CRecord*>& records) const;
  // The style's id of the field whose caption is the text; -1 when none.
  int FieldIdByCaption(const WCHAR* caption);

  // The members no load reads; the loaded ones are in the groups of SpcLoadedData. The operations
  // of the stream and the document binding work on them too.
  IMObject* m_pTableExporter;
  int m_nUpdateOptions;
  // During a refresh, the records whose Count a source has fed in this run (null otherwise). The
  // first source of a record in a run replaces the Count the record kept from the last run, so a
  // record's Count is the sum of its sources and does not grow with every refresh.
  std::unordered_set<int>* m_pCountsFedThisRun = nullptr;

  // FindRecord's lookup by Name (without '#'), Mark and Performance: the hash of the three and the
  // records that have it. Valid while no record changed those fields (CRecord::KeyFieldChanges)
  // and no record was added or removed (m_nStoreChanges); MergeRecord keeps it in step with its
  // own changes, so that merging many sources does not walk the store for each.
  struct RecordKeyIndex {
    std::unordered_multimap<size_t, int> places;
    std::unordered_map<int, size_t> keyOf;
    uint64_t keyChanges = ~uint64_t(0);
    uint64_t storeChanges = ~uint64_t(0);
  };
  RecordKeyIndex m_recordIndex;
  uint64_t m_nStoreChanges = 0;
  // The highest record id stored, valid while storeChanges equals m_nStoreChanges.
  struct {
    LONGLONG value = 0;
    bool any = false; // no id stored: the highest counts as 0
    uint64_t storeChanges = ~uint64_t(0);
  } m_highestId;
  bool RecordIndexValid() const;
  void IndexAllRecords();
  // Indexes the record again (drops it when it is gone) and marks the index valid.
  void ReindexRecords(std::initializer_list<int> ids);
};

class CSpecification::SectionReading {
public:
  explicit SectionReading(CSpecification& specification);
  ~SectionReading();
  SectionReading(const SectionReading&) = delete;
  SectionReading& operator=(const SectionReading&) = delete;
  // The list ListSectionInOrder (ids, key) gives.
  void List(KyrIntArray& ids, int key);
  // The records of the key's partition whatever their performance or additional partition, in
  // the order a section list has them.
  void ListPartition(KyrIntArray& ids, int key);
  // The records read, as GetRecordIds (SPC_LIST_ALL, 0) lists them.
  void ListAll(KyrIntArray& ids) const;

  // For a reader that changes records between its lists (an editor storing the order it shows):
  // the SortOrders are read as each list is made, the rest as the reading was made.
  // The list GetRecordIds (SPC_LIST_SECTION, key) gives, and what it stores: a list none of whose
  // records is ordered gets its places.
  void ListStored(KyrIntArray& ids, int key);
  // The list GetRecordIds (SPC_LIST_EQUAL, id) gives.
  void Equal(int id, KyrIntArray& out);
  // Whether the lists are still those of the store: no record was added or removed and none
  // changed a section value, Name, Mark or Performance since the reading.
  bool Current() const;

private:
  CSpecification& m_specification;
  std::vector<ListedRecord> m_listed;
  std::vector<SectionFields> m_fields;
  RecordFinder m_find;
  uint64_t m_storeChanges;
  uint64_t m_sectionChanges;
  uint64_t m_keyChanges;
  // What Equal compares, read where it is first needed, and the lists given so far by record (a
  // record's is asked for again as its row is stored and filled).
  struct EqualGroups;
  std::unique_ptr<EqualGroups> m_equal;
  std::unordered_map<int, std::vector<int>> m_equalOf;
};
