// The path block manager: every reader and writer of a pipe's path block goes through
// it. Any module makes one with the export CreateIExDataManager.
//
// The block belongs to the caller, who also tells the manager how many bytes it really
// has. Every read and write of the manager stays inside those bytes, whatever the
// block's own header claims. Results are 32-bit codes: S_FALSE means that nothing of the
// needed kind is attached (callers treat it as success), E_BOUNDS that the bytes end
// before the field or record asked for.
#pragma once

#include <windows.h>

#include <KYRTypes.h>
#include <kyrtempl.h>

#include "PipePathBlock.h"

// The slot order is fixed: other modules call the manager through its table.
class IDuctoraExDataManager : public IMObject {
public:
  // Attaches the block *ppBlock of cbBlock real bytes. E_INVALIDARG for a null block
  // (what was attached stays). Otherwise detaches everything and takes the block;
  // E_BOUNDS (nothing attached) when cbBlock cannot hold the 32-byte header. nType -1
  // detects the version by the header's byte size (version 1, then 2 or 4, then 3);
  // 1, 2, 3 and 4 force it. No match, another type or a count of 0 with -1 give
  // E_NOTIMPL, and a version whose 52-byte header does not fit gives E_BOUNDS: the
  // header stays attached, no version.
  virtual HRESULT SetExDataPtr(BYTE** ppBlock, int nType, size_t cbBlock) = 0;
  // Whether the attached block is sound: version known, count 1 or more (at most 21 in
  // versions 1 and 2), byte size equal to the size rule and to the real length, end
  // codes 0 to 8, diameter and wall not negative, and no bend at the first and the last
  // record (radius, or bulge in version 3, within 1e-4 of 0).
  virtual bool IsValid() = 0;
  // Compares two given blocks (not the attached one) of cbA and cbB real bytes: byte
  // size, count, end codes, then each point within tolerance and each interior radius
  // (or each bulge) within 1e-4. False for a block whose bytes do not hold it.
  virtual bool EqualGeometry(const BYTE* pA, size_t cbA, const BYTE* pB, size_t cbB, double tolerance) = 0;
  // The same geometry within 1e-4, the same diameter and wall and UCS links, and, from
  // version 2 on, another time stamp.
  virtual bool EqualPathOtherStamp(const BYTE* pA, size_t cbA, const BYTE* pB, size_t cbB) = 0;
  // 1 for a version-1 block, else the block's version field.
  virtual HRESULT GetVersion(int* pnVersion) = 0;
  // which 1 start, 2 finish; E_INVALIDARG for another.
  virtual HRESULT GetEndCode(int nWhich, int* pnCode) = 0;
  virtual HRESULT GetCount(UINT* pnCount) = 0;
  virtual HRESULT GetDiameter(double* pdDiameter) = 0;
  virtual HRESULT GetWallThickness(double* pdWall) = 0;
  // Version 3 only; E_INVALIDARG unless index < count.
  virtual HRESULT GetArcVertex(UINT nIndex, PathArcVertex* pVertex) = 0;
  // Versions 1, 2 and 4; E_INVALIDARG unless index < count.
  virtual HRESULT GetVertex(UINT nIndex, PathVertex* pVertex) = 0;
  // Versions 2 to 4.
  virtual HRESULT GetTimeStamp(SYSTEMTIME* pStamp) = 0;
  // Writes the version field of a version-2, -3 or -4 block; nothing otherwise. Always 0.
  virtual HRESULT SetVersion(int nVersion) = 0;
  virtual HRESULT SetEndCode(int nWhich, int nCode) = 0;
  // E_INVALIDARG for 0, for more than 21 in versions 1 and 2 and for a count whose size
  // does not fit the size field; E_BOUNDS when the real bytes cannot hold the records.
  virtual HRESULT SetCount(UINT nCount) = 0;
  virtual HRESULT SetDiameter(double dDiameter) = 0;
  virtual HRESULT SetWallThickness(double dWall) = 0;
  virtual HRESULT SetTimeStamp(SYSTEMTIME stamp) = 0;
  virtual HRESULT SetArcVertex(UINT nIndex, const PathArcVertex& vertex) = 0;
  virtual HRESULT SetVertex(UINT nIndex, const PathVertex& vertex) = 0;
  // Writes the size rule of the block's version and count into its byte size field;
  // S_FALSE when either is unknown.
  virtual HRESULT UpdateSize() = 0;
  // The size rule: E_INVALIDARG for count 0 or a size beyond the 32-bit field,
  // E_NOTIMPL for a version other than 1 to 4.
  virtual HRESULT GetBlockSize(int nVersion, UINT nCount, int* pnSize) = 0;
  // Vertices with bend radii to records with fillet arcs.
  virtual HRESULT ConvertToArcs(const KyrArray<PathVertex>* pVertices, KyrArray<PathArcVertex>* pArcs) = 0;
  // Records with fillet arcs back to corner vertices.
  virtual HRESULT ConvertToVertices(const KyrArray<PathArcVertex>* pArcs, KyrArray<PathVertex>* pVertices) = 0;
};

// Makes a manager with nothing attached (null when there is no memory) and answers 0;
// E_POINTER for a null out argument. The caller releases it.
extern "C" __declspec(dllexport) HRESULT CreateIExDataManager(IDuctoraExDataManager** ppManager);
