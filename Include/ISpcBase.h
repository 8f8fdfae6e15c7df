// The interface through which the plug-in reaches a specification: its style, the style's fields,
// partitions and performances, the title-block properties, the record store and the two link
// lists.
//
// The operations are declared in the order of the interface's table after the three of IMObject
// (destructor, addRef, release).
#pragma once

#include <windows.h>

#include <ILinkedFileManager.h>
#include <kyrspecification.h>
#include <kyrWorkID.h>
#include <kyrtempl.h>

#include <SpcTypes.h>
#include <ISpecificationStyle.h>

class CRecord;
struct IKyrStream;

// Export kinds of CanExport and Export.
constexpr int SPC_EXPORT_DRAWING_TABLE = 0;
constexpr int SPC_EXPORT_EXCEL = 1;
constexpr int SPC_EXPORT_PDM = 2;
constexpr int SPC_EXPORT_DBF = 3;
constexpr int SPC_EXPORT_PROJECT_TREE = 5;
// The thread's last error after a record-list kind (FilterRecords, GetRecordIds) or an export kind
// that cannot be served.
constexpr DWORD SPC_ERROR_UNSERVED_KIND = 0x10000014;
constexpr DWORD SPC_ERROR_EXPORT_KIND = SPC_ERROR_UNSERVED_KIND;
// The thread's last error after an export that wrote its target but left records out of it (its
// box names them and why).
constexpr DWORD SPC_ERROR_EXPORT_INCOMPLETE = 0x10000015;

class ISpcBase : public IMObject {
public:
  // ---- Style ----
  // Initializes first, then the style with one reference added (null without one).
  virtual ISpecificationStyle* GetStyle() = 0;
  // Takes the named stored style (with the host-mode defaults); 0 when there is none.
  virtual int SetStyleByName(const WCHAR* name) = 0;
  // Adapts the records to the style and holds it; 1.
  virtual int SetStyle(ISpecificationStyle* style) = 0;
  virtual const WCHAR* GetStyleName() = 0; // "" without a style
  // Clears the specification and gives it a new style of the document type.
  virtual int ResetStyle(int documentType) = 0;
  virtual void SetDocumentType(int type) = 0;
  virtual int GetDocumentType() = 0; // -1 without a style
  // Gives a new specification its style, once.
  virtual void Initialize() = 0;

  // ---- The style's fields, partitions and performances; without a style each answers "", -1
  // or 0 ----
  virtual KyrStringW* GetFieldName(KyrStringW* out, int id) = 0;
  virtual int FindFieldByName(const WCHAR* name) = 0;
  virtual KyrStringW* GetFieldCaption(KyrStringW* out, int id) = 0;
  virtual int GetFieldCount() = 0;
  virtual int FindFieldIndex(int id) = 0;
  virtual int GetFieldId(int index) = 0;
  virtual int GetFieldType(int id, int* out) = 0;
  virtual int GetFieldFlags(int id, int* out) = 0;
  virtual int GetPartitionCount() = 0;
  virtual int FindPartitionIndex(int id) = 0;
  virtual int GetPartitionId(int index) = 0;
  virtual int FindPartitionByName(const WCHAR* name) = 0;
  virtual const WCHAR* GetPartitionName(int id) = 0;
  virtual int SetPartitionName(int id, const WCHAR* name) = 0;
  virtual int GetPartitionFlags(int id) = 0;
  virtual int SetPartitionFlags(int id, int flags) = 0;
  virtual int GetPerformanceCount() = 0;
  virtual int InsertPerformance(int index, const StylePerformance* entry) = 0;
  virtual int RemovePerformance(int index) = 0;
  virtual int FindPerformance(int number) = 0;
  virtual int GetPerformance(int index, StylePerformance* out) = 0;
  virtual int SetPerformance(int index, const StylePerformance* entry) = 0;

  // ---- Title-block properties ----
  // Replaces the four texts of the property with the same key, else appends it; 1.
  virtual int SetProperty(const SpcProperty& property) = 0;
  // 1 with a copy of the property; 0 with out set to four empty texts.
  virtual int GetProperty(const WCHAR* key, SpcProperty& out) = 0;
  virtual int GetPropertyCount() = 0;
  // 1 when there is at least one property (also the first position of NextProperty), else 0.
  virtual int HasProperties() = 0;
  // Positions are 1-based; one outside 1..count counts as 1. The next position is 0 after the
  // last property.
  virtual void NextProperty(LONG_PTR& position, SpcProperty& out) = 0;
  virtual void RemoveAllProperties() = 0;
  virtual bool RemoveProperty(const WCHAR* key) = 0;

  // ---- Records ----
  // The id of a new empty record (-1 takes the next free id); -1 when the id is taken.
  virtual int AddRecord(int id) = 0;
  virtual int GetRecordValueByCaption(int recordId, const WCHAR* caption, KYRVariant& out) = 0;
  // The Partition (field 0) reads as the partition's name.
  virtual int GetRecordValue(int recordId, int fieldId, KYRVariant& out) = 0;
  virtual int SetRecordValueByCaption(int recordId, const WCHAR* caption, KYRVariant& value) = 0;
  // A Partition value is first turned into a partition id, in place: an integer is a partition
  // index, a text a partition name, anything else gives -1.
  virtual int SetRecordValue(int recordId, int fieldId, KYRVariant& value) = 0;
  // The value as text in at most maxLength characters with the terminating zero.
  virtual int GetRecordText(int recordId, const WCHAR* keyName, WCHAR* buffer, int maxLength) = 0;
  virtual int SetRecordText(int recordId, const WCHAR* keyName, const WCHAR* text) = 0;
  virtual int GetRecordCount() = 0;
  // Record iteration in the store's order; position null means the end.
  virtual KYRPOSITION GetFirstRecordPosition() = 0;
  virtual void GetNextRecordId(KYRPOSITION& position, int& id) = 0;
  virtual void GetNextRecord(KYRPOSITION& position, CRecord*& record) = 0;

  // ---- Source links ----
  // Overwrites the entry with an equal key (0) or appends a copy (1).
  virtual int SetSourceLink(const SourceLink& link) = 0;
  virtual int GetSourceLink(const KYRVariant& key, SourceLink& out) = 0;
  virtual int RemoveSourceLink(const KYRVariant& key) = 0;
  virtual void RemoveAllSourceLinks() = 0;
  virtual int GetSourceLinkCount() = 0;
  // Iteration runs from the last entry to the first: the first position is the count, and each
  // step yields entry p (1-based) and moves to p - 1.
  virtual LONG_PTR GetFirstSourceLinkPosition() = 0;
  virtual void GetNextSourceLink(LONG_PTR& position, SourceLink& out) = 0;

  // ---- Object links, the same seven operations ----
  virtual int SetObjectLink(const ObjectLink& link) = 0;
  virtual int GetObjectLink(const KYRVariant& key, ObjectLink& out) = 0;
  virtual int RemoveObjectLink(const KYRVariant& key) = 0;
  virtual void RemoveAllObjectLinks() = 0;
  virtual int GetObjectLinkCount() = 0;
  virtual LONG_PTR GetFirstObjectLinkPosition() = 0;
  virtual void GetNextObjectLink(LONG_PTR& position, ObjectLink& out) = 0;

  // ---- Update from the drawing and merging of sources ----
  // refresh != 0: the records from their links; 0: the records back into their links. 1 when
  // done, 0 when the user cancelled.
  virtual int UpdateFromDrawing(int refresh) = 0;
  // Takes the source's values into its record (made when missing); 1.
  virtual int MergeRecord(SourceLink& source) = 0;
  // The record of the object link with that key; 0 when there is none.
  virtual int FindRecordByObject(const kyrWorkID& objectId) = 0;

  // ---- Stream ----
  // Reads the next chunk; its numbers go through the pointers that are not null before anything
  // else is read. A failure leaves the specification as it was.
  virtual HRESULT Load(IKyrStream* stream, WORD* major, WORD* minor) = 0;
  // Decodes the length bytes of a legacy buffer; the bytes used, or 0 or less on failure (the
  // specification then stays as it was).
  virtual int LoadLegacy(const BYTE* buffer, int length) = 0;
  // Writes the current chunk; 0 on success.
  virtual HRESULT Save(IKyrStream* stream) = 0;

  // ---- Document binding, owner and named data ----
  // Saves (1) or loads (0) the specification with its document; E_NOTIMPL here.
  virtual HRESULT Store(int save) = 0;
  // Opens the editor; E_NOTIMPL here.
  virtual HRESULT Edit(KYRVariant argument) = 0;
  // A new linked-file manager with one reference for the caller, or null. The plug-in's classes
  // answer their own manager class, which derives from the interface alone (same slot).
  virtual ILinkedFileManager* GetLinkedFileManager() = 0;
  virtual void SetOwnerId(const KYRVariant& id) = 0;
  virtual KYRVariant* GetOwnerId(KYRVariant* out) = 0;
  // Stores a copy of the bytes under the name; 1.
  virtual int SetNamedData(const WCHAR* name, const void* bytes, int length) = 0;
  // Copies at most size bytes of the blob into buffer; the stored length, 0 when there is none.
  virtual int GetNamedData(const WCHAR* name, void* buffer, int size) = 0;
  virtual int GetNamedDataCount() = 0;
  // Null when there are no blobs.
  virtual KYRPOSITION GetFirstNamedDataPosition() = 0;
  // The name goes to a buffer of 256 characters, cut to 255 and terminated.
  virtual void GetNextNamedData(KYRPOSITION& position, WCHAR* name) = 0;

  // ---- Record administration ----
  // Stores the record (one reference added) under its own id, or a new one when that is taken;
  // the id, -1 for no record.
  virtual int AddRecordObject(IRecord* record) = 0;
  // Releases and removes the record; false when there is none.
  virtual bool DeleteRecord(int id) = 0;
  // Copies the fields of record sourceId into target; user fields go by their key names into the
  // fields of targetStyle when one is given. 0 when the source or the target is missing.
  virtual int CopyRecordValues(IRecord* target, int sourceId, ISpecificationStyle* targetStyle) = 0;
  // Releases every record, empties the store and starts the record ids again at 1.
  virtual void RemoveAllRecords() = 0;
  // The stored record, no reference added; null for -1 and ids not stored.
  virtual IRecord* GetRecord(int id) = 0;
  // The ids of source that a kind of list takes (0 all, 1 and 2 a section by its key, 3 those
  // with positions, 4 those of the position key, 5 those equal to record key); 0, with the
  // thread's last error, for another kind.
  virtual int FilterRecords(KyrIntArray& result, const KyrIntArray& source, int kind, int key) = 0;
  // The records of a kind of list (kind 0: all but the excluded, sorted when key is not 0).
  virtual int GetRecordIds(KyrIntArray& result, int kind, int key) = 0;
  // Thins the list to one record per position, name and mark.
  virtual void RemoveDuplicates(KyrIntArray& ids) = 0;
  // Export kinds: 0 drawing table, 1 Excel, 2 PDM product, 3 DBF file, 5 project tree.
  virtual bool CanExport(int kind) = 0;
  // The export routine's result; 0, with the thread's last error, when the kind cannot export.
  virtual int Export(int kind) = 0;
  // Keeps the drawing-table exporter (one reference) between exports; null clears it. 1.
  virtual int SetTableExporter(IMObject* exporter) = 0;
  // The kept exporter with one reference added, or null.
  virtual IMObject* GetTableExporter() = 0;
  // Mass times Count over the listed records, rounded as the style's export settings say.
  virtual double GetTotalMass() = 0;
  // Gives the numbered records their positions by the style's numbering settings; false, with a
  // warning and the thread's last error, when the settings are missing.
  virtual bool DoNumbering() = 0;
  // Sorts every section of the style's partitions.
  virtual void SortAll() = 0;
  virtual void SortPartition(int partition, int performance, int all) = 0;
  // Mode 1 orders the list by SortOrder, mode 2 stores its order as SortOrder; 0 for another
  // mode.
  virtual int SortRecords(KyrIntArray& ids, int mode) = 0;

  // ---- Link bookkeeping ----
  virtual bool IsRecordSourceLinked(int id) = 0;
  virtual bool IsRecordLinked(int id) = 0;
  // The first record with that name (compared without '#'), mark, performance and partition (-2
  // any); with linkedOnly only a source-made one. -1 when none.
  virtual int FindRecord(const WCHAR* name, const WCHAR* mark, int performance, int linkedOnly, int partition) = 0;
  virtual int FindEqualRecord(IRecord* record) = 0;
  virtual int FindRecordAnyPartition(const WCHAR* name, const WCHAR* mark, int performance) {
    return FindRecord(name, mark, performance, 1, -2);
  }
  virtual int CountRecordLinks(int id, bool objectLinks) = 0;
  virtual int GetRecordLinkCount(int id) = 0;
  virtual int AddObjectSource(const KYRVariant& sourceKey, const KYRVariant& objectKey) = 0;
  virtual int GetObjectLinkRecordId(const ObjectLink& link, int n) = 0;
  // Brings the record in step with the drawing file its File names: 0, or -2 without a File.
  virtual int CheckLinkedFiles(IRecord* record) = 0;
  virtual bool UpdateObjectLink(const kyrWorkID& objectId, const kyrWorkID& sourceId) = 0;
  virtual bool RemoveDuplicateObjectLinks(const KYRVariant& objectKey) = 0;

  // ---- Owner entity, page sets and the 3D flag ----
  virtual kyrWorkID* GetOwnerWorkId(kyrWorkID* out) = 0;
  virtual void SetOwnerWorkId(const kyrWorkID& id) = 0;
  // Sections (by key: partition id and performance, or by name) whose exported table cells merge
  // to the end of the page, and those that start a new sheet. Keys and names are independent.
  virtual bool IsMergeToPageEndName(KyrStringW name) = 0;
  virtual bool IsMergeToPageEnd(int key) = 0;
  virtual void SetMergeToPageEndName(KyrStringW name, bool on) = 0;
  virtual void SetMergeToPageEnd(int key, bool on) = 0;
  virtual void ClearMergeToPageEnd() = 0;
  virtual bool IsNewSheetName(KyrStringW name) = 0;
  virtual bool IsNewSheet(int key) = 0;
  virtual void SetNewSheetName(KyrStringW name, bool on) = 0;
  virtual void SetNewSheet(int key, bool on) = 0;
  virtual void ClearNewSheet() = 0;
  // The highest performance of the records counted (Count above 0); -1 when none.
  virtual int GetMaxPerformance() = 0;
  virtual int GetExportSettingsChanged() = 0;
  virtual void SetExportSettingsChanged(int changed) = 0;
  // Count of the record: the integer sum of the counts of the object-link items naming it.
  virtual void UpdateRecordCount(int id) = 0;
  // The specification belongs to a 3D model: it is kept under the document's 3D data name.
  virtual bool Is3D() = 0;
  virtual void Set3D(int is3D) = 0;
};
