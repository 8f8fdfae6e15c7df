// The specification style: how a bill of materials is laid out (document type, fields, partitions,
// performances, numbering, header lines of additional partitions) and the setting blocks the export
// drivers and the editor keep in it.
//
// The operations after the three of IMObject are declared in the order of the interface's table.
// "Index" is a position in a list, "id" a field or partition id. Operations that answer an int give
// 1 for success and 0 for failure unless said otherwise; none throws for a bad index or id.
#pragma once

#include <windows.h>

#include <KYRTypes.h>
#include <KyrMap.h>
#include <KyrString.h>

struct IKyrStream;

// A style stream written by a newer version.
constexpr HRESULT SPC_E_NEWER_STYLE = static_cast<HRESULT>(0x8004BA1C);

// Document types.
constexpr int SPC_DOC_NONE = -1;
constexpr int SPC_DOC_SIMPLE = 0;
constexpr int SPC_DOC_GROUP_A = 1;
constexpr int SPC_DOC_GROUP_B = 2;
constexpr int SPC_DOC_WIRING = 4; // with additional partitions

// One column of the specification, owned by its style.
struct StyleField {
  DECLARE_KYRMEM_OPERATORS()

  int nId;
  KyrStringW strName; // display name, never with a leading '.'
  int nType;          // KYRVariant type code of the values
  int nFlags;         // display flags
  int bShownSpec;     // shown in the specification dialog
  int bShownLeader;   // shown in the leader dialog
  int nWidthSpec;     // column width in the specification dialog
  int nWidthLeader;   // column width in the leader dialog
};

// One section of the specification, owned by its style.
struct StylePartition {
  DECLARE_KYRMEM_OPERATORS()

  int nId;
  KyrStringW strName;
  int nFlags;         // 1: the partition's records have leaders and take position numbers
  KyrStringW strText; // the quantity symbol; empty by default
};

// One product variant.
struct StylePerformance {
  int nNumber;    // 0-99
  WCHAR chLetter; // 0 = none
};
static_assert(sizeof(StylePerformance) == 8, "a performance is 8 bytes");

// The header line printed above the records of one additional partition (wiring documents).
struct StyleHeaderItem {
  int nKey; // the number of the additional partition
  KyrStringW strText;

  StyleHeaderItem() noexcept : nKey(1) {}
};

// Numbering settings of one partition.
struct PartitionNumbering {
  int nContinuousCount; // continuous positions count N
  int nIncrease;        // increase S after every N-th record
  int nIncreaseAfter;   // increase A after the partition

  PartitionNumbering() noexcept : nContinuousCount(1), nIncrease(1), nIncreaseAfter(3) {}
};
static_assert(sizeof(PartitionNumbering) == 12, "three ints, as stored");

class ISpecificationStyle : public IMObject {
public:
  // Builds the default content of a document type (or a stored style of that type's name); 1.
  virtual int InitForDocumentType(int type) = 0;
  // The style's own stream and the older flat byte layout.
  // Read answers SPC_E_NEWER_STYLE for a newer chunk, a stream error for damaged data; ReadLegacy
  // the bytes it took of the length given, -1 for a newer layout and 0 for damaged or cut data.
  // Either leaves the style exactly as it was when it fails.
  virtual HRESULT Read(IKyrStream* stream) = 0;
  virtual int ReadLegacy(const BYTE* buffer, int length) = 0;
  virtual HRESULT Write(IKyrStream* stream) = 0;
  // Makes this style a copy of the other (all but the style flag); 1.
  virtual int CopyFrom(ISpecificationStyle* other) = 0;
  virtual void SetName(const WCHAR* name) = 0;
  virtual const WCHAR* GetName() = 0;
  virtual void SetDocumentType(int type) = 0;
  virtual int GetDocumentType() = 0;

  // Fields. AddField answers the id, -1 when the id is taken; id -1 takes the next user field id.
  virtual int AddField(int index, int id, const WCHAR* name, int type, int flags) = 0;
  virtual void RemoveFieldAt(int index) = 0;
  // Moves the field at from so that it stands before the one now at to; the new index, or -1.
  virtual int MoveField(int to, int from) = 0;
  virtual int GetFieldCount() = 0;
  virtual int FindFieldIndex(int id) = 0;             // -1 when absent
  virtual int GetFieldId(int index) = 0;              // -1 outside the list
  virtual int FindFieldByName(const WCHAR* name) = 0; // -1 when absent
  // The display name; for a field without one the standard caption (ids below 1000).
  virtual KyrStringW* GetFieldName(KyrStringW* out, int id) = 0;
  virtual int SetFieldName(int id, const WCHAR* name) = 0;
  // The fixed key: "UserField%i" for user fields, else the key name.
  virtual KyrStringW* GetFieldCaption(KyrStringW* out, int id) = 0;
  // 0 with *out untouched when the id is absent.
  virtual int GetFieldType(int id, int* out) = 0;
  virtual int GetFieldFlags(int id, int* out) = 0;
  // which != 0: the specification dialog; which == 0: the leader dialog. Width reads the shown
  // flag, Width2 the column width; a read of an absent id answers 0.
  virtual int GetFieldWidth(int id, int which) = 0;
  virtual int SetFieldWidth(int id, int which, int value) = 0;
  virtual int GetFieldWidth2(int id, int which) = 0;
  virtual int SetFieldWidth2(int id, int which, int value) = 0;

  // Partitions. AddPartition answers the id, -1 when the id is taken; id -1 takes the next user
  // partition id.
  virtual int AddPartition(int index, int id, const WCHAR* name, int flags) = 0;
  virtual void RemovePartitionAt(int index) = 0;
  virtual int MovePartition(int to, int from) = 0;
  virtual int GetPartitionCount() = 0;
  virtual int FindPartitionIndex(int id) = 0;
  virtual int GetPartitionId(int index) = 0;
  virtual int FindPartitionByName(const WCHAR* name) = 0;
  virtual const WCHAR* GetPartitionName(int id) = 0; // "" for an absent id
  virtual int SetPartitionName(int id, const WCHAR* name) = 0;
  virtual int GetPartitionFlags(int id) = 0; // 0 for an absent id
  virtual int SetPartitionFlags(int id, int flags) = 0;
  virtual KyrStringW* GetPartitionText(KyrStringW* out, int id) = 0;
  virtual int SetPartitionText(int id, KyrStringW text) = 0;

  // Performances.
  virtual int GetPerformanceCount() = 0;
  virtual int InsertPerformance(int index, const StylePerformance* entry) = 0;
  virtual int RemovePerformance(int index) = 0;
  virtual int FindPerformance(int number) = 0; // index or -1
  virtual int GetPerformance(int index, StylePerformance* out) = 0;
  virtual int SetPerformance(int index, const StylePerformance* entry) = 0;

  // Numbering.
  virtual int GetNumberingStart() = 0;
  virtual void SetNumberingStart(int start) = 0;
  virtual int GetAutoSortOnOpen() = 0;
  virtual void SetAutoSortOnOpen(int on) = 0;
  // Presets *out to 1, 1, 1, then copies the stored entry; false when there is none.
  virtual bool GetPartitionNumbering(int partitionId, PartitionNumbering* out) = 0;
  virtual int SetPartitionNumbering(int partitionId, const PartitionNumbering* entry) = 0;

  // Export blocks by kind: stored as fresh copies; a read copies min(dstLength, length) bytes (all
  // for a negative dstLength) and answers the copied count, 0 when the kind is absent.
  virtual int SetExportBlock(int kind, const void* data, int length) = 0;
  virtual int GetExportBlock(int kind, void* dst, int dstLength) = 0;
  virtual int GetExportBlockCount() = 0;
  virtual KYRPOSITION GetFirstExportBlockPosition() = 0;
  virtual void GetNextExportBlock(KYRPOSITION& position, int* kind) = 0;

  // Named byte blobs: a read copies at most dstLength bytes (all for a negative one) and answers
  // the stored length, 0 when the name is absent.
  virtual int SetNamedData(const WCHAR* name, const void* data, int length) = 0;
  virtual int GetNamedData(const WCHAR* name, void* dst, int dstLength) = 0;
  virtual int GetNamedDataCount() = 0;
  virtual KYRPOSITION GetFirstNamedDataPosition() = 0;
  // The name goes to a buffer of 256 characters, cut and terminated.
  virtual void GetNextNamedData(KYRPOSITION& position, WCHAR* name) = 0;

  // Header items of additional partitions, kept in ascending key order.
  virtual int GetHeaderCount() = 0;
  virtual bool GetHeaderItem(int index, StyleHeaderItem* out) = 0;
  virtual bool FindHeaderItem(int key, StyleHeaderItem* out) = 0;
  virtual bool SetHeaderItem(const StyleHeaderItem* item) = 0;
  virtual bool RemoveHeaderItemAt(int index) = 0;

  // Raised when the style came from an older stream: the owning specification completes the
  // header items from its records and clears it.
  virtual BYTE GetStyleFlag() = 0;
  virtual void SetStyleFlag(BYTE flag) = 0;
};

// Characters of the name buffer of GetNextNamedData.
constexpr int kStyleNamedDataNameChars = 256;
