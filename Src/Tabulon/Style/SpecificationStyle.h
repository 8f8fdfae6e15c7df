// CSpecificationStyle, the one implementation of ISpecificationStyle, and the host-mode defaults
// that every new or loaded style passes through.
#pragma once

#include "Specification/SpcStyleSource.h"

#include <ISpecificationStyle.h>

#include <KyrBytes.h>
#include <KyrMap.h>
#include <kyrtempl.h>

#include <memory>

// A byte block owned by the style: null with length 0 when empty.
struct SpcDataBlock {
  BYTE* pData;
  int nLength;
};

class CSpecificationStyle : public ISpecificationStyle {
public:
  CSpecificationStyle();
  ~CSpecificationStyle() override;
  CSpecificationStyle(const CSpecificationStyle&) = delete;
  CSpecificationStyle& operator=(const CSpecificationStyle&) = delete;

  int InitForDocumentType(int type) override;
  HRESULT Read(IKyrStream* stream) override;
  int ReadLegacy(const BYTE* buffer, int length) override;
  HRESULT Write(IKyrStream* stream) override;
  int CopyFrom(ISpecificationStyle* other) override;
  void SetName(const WCHAR* name) override { m_strName = name; }
  const WCHAR* GetName() override { return m_strName; }
  void SetDocumentType(int type) override { m_nDocumentType = type; }
  int GetDocumentType() override { return m_nDocumentType; }

  int AddField(int index, int id, const WCHAR* name, int type, int flags) override;
  void RemoveFieldAt(int index) override;
  int MoveField(int to, int from) override;
  int GetFieldCount() override { return m_fields.GetSize(); }
  int FindFieldIndex(int id) override;
  int GetFieldId(int index) override;
  int FindFieldByName(const WCHAR* name) override;
  KyrStringW* GetFieldName(KyrStringW* out, int id) override;
  int SetFieldName(int id, const WCHAR* name) override;
  KyrStringW* GetFieldCaption(KyrStringW* out, int id) override;
  int GetFieldType(int id, int* out) override;
  int GetFieldFlags(int id, int* out) override;
  int GetFieldWidth(int id, int which) override;
  int SetFieldWidth(int id, int which, int value) override;
  int GetFieldWidth2(int id, int which) override;
  int SetFieldWidth2(int id, int which, int value) override;

  int AddPartition(int index, int id, const WCHAR* name, int flags) override;
  void RemovePartitionAt(int index) override;
  int MovePartition(int to, int from) override;
  int GetPartitionCount() override { return m_partitions.GetSize(); }
  int FindPartitionIndex(int id) override;
  int GetPartitionId(int index) override;
  int FindPartitionByName(const WCHAR* name) override;
  const WCHAR* GetPartitionName(int id) override;
  int SetPartitionName(int id, const WCHAR* name) override;
  int GetPartitionFlags(int id) override;
  int SetPartitionFlags(int id, int flags) override;
  KyrStringW* GetPartitionText(KyrStringW* out, int id) override;
  int SetPartitionText(int id, KyrStringW text) override;

  int GetPerformanceCount() override { return m_performances.GetSize(); }
  int InsertPerformance(int index, const StylePerformance* entry) override;
  int RemovePerformance(int index) override;
  int FindPerformance(int number) override;
  int GetPerformance(int index, StylePerformance* out) override;
  int SetPerformance(int index, const StylePerformance* entry) override;

  int GetNumberingStart() override { return m_nNumberingStart; }
  void SetNumberingStart(int start) override { m_nNumberingStart = start; }
  int GetAutoSortOnOpen() override { return m_bAutoSortOnOpen; }
  void SetAutoSortOnOpen(int on) override { m_bAutoSortOnOpen = on; }
  bool GetPartitionNumbering(int partitionId, PartitionNumbering* out) override;
  int SetPartitionNumbering(int partitionId, const PartitionNumbering* entry) override;

  int SetExportBlock(int kind, const void* data, int length) override;
  int GetExportBlock(int kind, void* dst, int dstLength) override;
  int GetExportBlockCount() override { return m_exportBlocks.GetCount(); }
  KYRPOSITION GetFirstExportBlockPosition() override { return m_exportBlocks.GetStartPosition(); }
  void GetNextExportBlock(KYRPOSITION& position, int* kind) override;

  int SetNamedData(const WCHAR* name, const void* data, int length) override;
  int GetNamedData(const WCHAR* name, void* dst, int dstLength) override;
  int GetNamedDataCount() override { return m_namedData.GetCount(); }
  KYRPOSITION GetFirstNamedDataPosition() override { return m_namedData.GetStartPosition(); }
  void GetNextNamedData(KYRPOSITION& position, WCHAR* name) override;

  int GetHeaderCount() override { return m_headerItems.GetSize(); }
  bool GetHeaderItem(int index, StyleHeaderItem* out) override;
  bool FindHeaderItem(int key, StyleHeaderItem* out) override;
  bool SetHeaderItem(const StyleHeaderItem* item) override;
  bool RemoveHeaderItemAt(int index) override;

  BYTE GetStyleFlag() override { return m_bStyleFlag; }
  void SetStyleFlag(BYTE flag) override { m_bStyleFlag = flag; }

private:
  // A new style with this one's content, cleared as a reader starts, for a reader to fill.
  std::unique_ptr<CSpecificationStyle> Stage();
  // Takes over what a staged reader filled, the style flag included.
  void TakeOver(CSpecificationStyle& staged);
  HRESULT ReadBody(IKyrStream* stream, WORD version, WORD subVersion);
  // The parts of the body, in the order of the stream.
  HRESULT ReadFieldList(IKyrStream* stream);
  HRESULT ReadPartitionList(IKyrStream* stream);
  HRESULT ReadPerformanceList(IKyrStream* stream);
  HRESULT ReadExportBlocks(IKyrStream* stream);
  HRESULT ReadNamedDataList(IKyrStream* stream);
  HRESULT ReadPartitionNumberingList(IKyrStream* stream);
  HRESULT ReadLaterAdditions(IKyrStream* stream, WORD version, WORD subVersion);
  bool ReadLegacyBody(KyrByteReader& in);
  // Frees fields, partitions, export blocks and named blobs and empties the performances and
  // header items. Name, document type, numbering start, auto sort, the partition numbering and
  // the style flag stay.
  void Clear();
  StyleField* FindField(int id);
  StylePartition* FindPartition(int id);
  // Adds a field of the standard table with its shown flags and widths.
  void AddStandardField(int id);

  KyrStringW m_strName;
  int m_nDocumentType;
  KyrArray<StyleField*> m_fields;
  KyrArray<StylePartition*> m_partitions;
  KyrArray<StylePerformance> m_performances;
  KyrArray<StyleHeaderItem> m_headerItems;
  int m_nNumberingStart;
  int m_bAutoSortOnOpen;
  KyrMap<int, PartitionNumbering> m_partitionNumbering;
  KyrMap<KyrStringW, SpcDataBlock> m_namedData;
  KyrMap<int, SpcDataBlock> m_exportBlocks;
  BYTE m_bStyleFlag;
};

// Narrow text in the given code page as a wide string (empty when it does not convert).
void AnsiToKyrString(const KyrStringA& text, KyrStringW* out, UINT codePage);
