// The path block manager of the pipe plug-in.
#pragma once

#include <IDuctoraExDataManager.h>

class DuctoraExDataManager : public IDuctoraExDataManager {
public:
  DECLARE_KYRMEM_OPERATORS()

  DuctoraExDataManager() noexcept = default;
  DuctoraExDataManager(const DuctoraExDataManager&) = delete;
  DuctoraExDataManager& operator=(const DuctoraExDataManager&) = delete;

  HRESULT SetExDataPtr(BYTE** ppBlock, int nType, size_t cbBlock) override;
  bool IsValid() override;
  bool EqualGeometry(const BYTE* pA, size_t cbA, const BYTE* pB, size_t cbB, double tolerance) override;
  bool EqualPathOtherStamp(const BYTE* pA, size_t cbA, const BYTE* pB, size_t cbB) override;
  HRESULT GetVersion(int* pnVersion) override;
  HRESULT GetEndCode(int nWhich, int* pnCode) override;
  HRESULT GetCount(UINT* pnCount) override;
  HRESULT GetDiameter(double* pdDiameter) override;
  HRESULT GetWallThickness(double* pdWall) override;
  HRESULT GetArcVertex(UINT nIndex, PathArcVertex* pVertex) override;
  HRESULT GetVertex(UINT nIndex, PathVertex* pVertex) override;
  HRESULT GetTimeStamp(SYSTEMTIME* pStamp) override;
  HRESULT SetVersion(int nVersion) override;
  HRESULT SetEndCode(int nWhich, int nCode) override;
  HRESULT SetCount(UINT nCount) override;
  HRESULT SetDiameter(double dDiameter) override;
  HRESULT SetWallThickness(double dWall) override;
  HRESULT SetTimeStamp(SYSTEMTIME stamp) override;
  HRESULT SetArcVertex(UINT nIndex, const PathArcVertex& vertex) override;
  HRESULT SetVertex(UINT nIndex, const PathVertex& vertex) override;
  HRESULT UpdateSize() override;
  HRESULT GetBlockSize(int nVersion, UINT nCount, int* pnSize) override;
  HRESULT ConvertToArcs(const KyrArray<PathVertex>* pVertices, KyrArray<PathArcVertex>* pArcs) override;
  HRESULT ConvertToVertices(const KyrArray<PathArcVertex>* pArcs, KyrArray<PathVertex>* pVertices) override;

private:
  void Detach() noexcept;
  // The attached vertex block's records (versions 1, 2, 4), or null.
  BYTE* VertexRecords() const noexcept;
  // The record's bytes, after the index and real-length checks; null with the result.
  BYTE* Record(BYTE* records, size_t recordSize, UINT nIndex, HRESULT& hr) const noexcept;

  BYTE* m_pHeader = nullptr; // the attached block
  size_t m_cbBlock = 0;      // its real length in bytes
  // At most one is set, and only when the block really holds that version's header.
  BYTE* m_pV1 = nullptr;
  BYTE* m_pV24 = nullptr;
  BYTE* m_pV3 = nullptr;
};
