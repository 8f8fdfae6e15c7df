// The path block manager: reads and writes the pipe path block field by field in
// little-endian, never outside the real bytes of the block.
#include "PipeExDataManager/DuctoraExDataManager.h"

#include "PipeTools/PipeGeometry.h"

#include <bit>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

using Block = PipePathBlock;

// ---- Little-endian fields ----

uint16_t LoadU16(const BYTE* p) noexcept { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t LoadU32(const BYTE* p) noexcept {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

int32_t LoadI32(const BYTE* p) noexcept { return static_cast<int32_t>(LoadU32(p)); }

double LoadF64(const BYTE* p) noexcept {
  const uint64_t bits = static_cast<uint64_t>(LoadU32(p)) | (static_cast<uint64_t>(LoadU32(p + 4)) << 32);
  return std::bit_cast<double>(bits);
}

void StoreU16(BYTE* p, uint16_t v) noexcept {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}

void StoreU32(BYTE* p, uint32_t v) noexcept {
  for (int i = 0; i < 4; ++i)
    p[i] = static_cast<BYTE>(v >> (8 * i));
}

void StoreI32(BYTE* p, int32_t v) noexcept { StoreU32(p, static_cast<uint32_t>(v)); }

void StoreF64(BYTE* p, double v) noexcept {
  const uint64_t bits = std::bit_cast<uint64_t>(v);
  StoreU32(p, static_cast<uint32_t>(bits));
  StoreU32(p + 4, static_cast<uint32_t>(bits >> 32));
}

// ---- Records ----

PathVertex LoadVertex(const BYTE* p) noexcept {
  PathVertex v;
  v.x = LoadF64(p);
  v.y = LoadF64(p + 8);
  v.z = LoadF64(p + 16);
  v.radius = LoadF64(p + 24);
  v.ucsLink = LoadI32(p + 32);
  return v;
}

void StoreVertex(BYTE* p, const PathVertex& v) noexcept {
  StoreF64(p, v.x);
  StoreF64(p + 8, v.y);
  StoreF64(p + 16, v.z);
  StoreF64(p + 24, v.radius);
  StoreI32(p + 32, v.ucsLink);
}

PathArcVertex LoadArcVertex(const BYTE* p) noexcept {
  PathArcVertex v;
  v.x = LoadF64(p);
  v.y = LoadF64(p + 8);
  v.z = LoadF64(p + 16);
  v.radius = LoadF64(p + 24);
  v.bulge = LoadF64(p + 32);
  v.cx = LoadF64(p + 40);
  v.cy = LoadF64(p + 48);
  v.cz = LoadF64(p + 56);
  v.ucsLink = LoadI32(p + 64);
  return v;
}

void StoreArcVertex(BYTE* p, const PathArcVertex& v) noexcept {
  StoreF64(p, v.x);
  StoreF64(p + 8, v.y);
  StoreF64(p + 16, v.z);
  StoreF64(p + 24, v.radius);
  StoreF64(p + 32, v.bulge);
  StoreF64(p + 40, v.cx);
  StoreF64(p + 48, v.cy);
  StoreF64(p + 56, v.cz);
  StoreI32(p + 64, v.ucsLink);
}

SYSTEMTIME LoadStamp(const BYTE* p) noexcept {
  SYSTEMTIME t;
  t.wYear = LoadU16(p);
  t.wMonth = LoadU16(p + 2);
  t.wDayOfWeek = LoadU16(p + 4);
  t.wDay = LoadU16(p + 6);
  t.wHour = LoadU16(p + 8);
  t.wMinute = LoadU16(p + 10);
  t.wSecond = LoadU16(p + 12);
  t.wMilliseconds = LoadU16(p + 14);
  return t;
}

void StoreStamp(BYTE* p, const SYSTEMTIME& t) noexcept {
  StoreU16(p, t.wYear);
  StoreU16(p + 2, t.wMonth);
  StoreU16(p + 4, t.wDayOfWeek);
  StoreU16(p + 6, t.wDay);
  StoreU16(p + 8, t.wHour);
  StoreU16(p + 10, t.wMinute);
  StoreU16(p + 12, t.wSecond);
  StoreU16(p + 14, t.wMilliseconds);
}

KyGePoint3d PointOf(const PathVertex& v) noexcept { return KyGePoint3d(v.x, v.y, v.z); }
KyGePoint3d PointOf(const PathArcVertex& v) noexcept { return KyGePoint3d(v.x, v.y, v.z); }
KyGePoint3d CentreOf(const PathArcVertex& v) noexcept { return KyGePoint3d(v.cx, v.cy, v.cz); }

bool NoBend(double value) noexcept { return IsNearlyEqual(value, 0.0, 1e-4); }

// A given block as EqualGeometry reads it: its version by the size rule (version 2
// stands for 2 and 4) and its records, or false when its real bytes do not hold them.
struct GivenBlock {
  const BYTE* bytes = nullptr;
  int layout = 0;
  UINT count = 0;
  const BYTE* records = nullptr;

  bool Read(const BYTE* p, size_t length) noexcept {
    if (!p || length < Block::kHeaderSizeV1)
      return false;
    bytes = p;
    count = LoadU32(p + Block::kCount);
    const int32_t size = LoadI32(p + Block::kByteSize);
    if (count == 0)
      return false;
    for (int version : {1, 2, 3}) {
      if (size == Block::SizeRule(version, count)) {
        layout = version;
        break;
      }
    }
    if (layout == 0 || static_cast<size_t>(size) > length)
      return false;
    records = p + (layout == 1 ? Block::kHeaderSizeV1 : Block::kHeaderSize);
    return true;
  }
};

} // namespace

// ---------------------------------------------------------------------------------
// Attaching

void DuctoraExDataManager::Detach() noexcept {
  m_pHeader = nullptr;
  m_cbBlock = 0;
  m_pV1 = nullptr;
  m_pV24 = nullptr;
  m_pV3 = nullptr;
}

HRESULT DuctoraExDataManager::SetExDataPtr(BYTE** ppBlock, int nType, size_t cbBlock) {
  if (!ppBlock || !*ppBlock)
    return E_INVALIDARG;
  Detach();
  if (cbBlock < Block::kHeaderSizeV1)
    return E_BOUNDS;  // not even the header: nothing of it can be read
  m_pHeader = *ppBlock;
  m_cbBlock = cbBlock;

  int version = nType;
  if (nType == -1) {
    const UINT count = LoadU32(m_pHeader + Block::kCount);
    if (count == 0)
      return E_NOTIMPL;
    const int32_t size = LoadI32(m_pHeader + Block::kByteSize);
    version = 0;
    for (int candidate : {1, 2, 3}) {
      if (size == Block::SizeRule(candidate, count)) {
        version = candidate;
        break;
      }
    }
  }
  switch (version) {
  case 1:
    m_pV1 = m_pHeader;
    return S_OK;
  case 2:
  case 3:
  case 4:
    // The version field and the time stamp must be there before either is touched.
    if (m_cbBlock < Block::kHeaderSize)
      return E_BOUNDS;
    (version == 3 ? m_pV3 : m_pV24) = m_pHeader;
    return S_OK;
  default:
    return E_NOTIMPL;
  }
}

BYTE* DuctoraExDataManager::VertexRecords() const noexcept {
  if (m_pV1)
    return m_pV1 + Block::kHeaderSizeV1;
  if (m_pV24)
    return m_pV24 + Block::kHeaderSize;
  return nullptr;
}

BYTE* DuctoraExDataManager::Record(BYTE* records, size_t recordSize, UINT nIndex, HRESULT& hr) const noexcept {
  if (nIndex >= LoadU32(m_pHeader + Block::kCount)) {
    hr = E_INVALIDARG;
    return nullptr;
  }
  // The header may claim more records than the bytes hold.
  const size_t offset = static_cast<size_t>(records - m_pHeader) + recordSize * nIndex;
  if (offset + recordSize > m_cbBlock) {
    hr = E_BOUNDS;
    return nullptr;
  }
  hr = S_OK;
  return m_pHeader + offset;
}

// ---------------------------------------------------------------------------------
// Checks and compares

bool DuctoraExDataManager::IsValid() {
  int version = 0;
  if (!m_pHeader || GetVersion(&version) != S_OK)
    return false;
  // The version field must name the layout the block was attached with.
  if (m_pV1 ? version != 1 : m_pV24 ? version != 2 && version != 4 : version != 3)
    return false;
  const UINT count = LoadU32(m_pHeader + Block::kCount);
  if (count < 1 || ((version == 1 || version == 2) && count > Block::kMaxCountV1V2))
    return false;
  const int32_t size = LoadI32(m_pHeader + Block::kByteSize);
  if (size != Block::SizeRule(version, count) || static_cast<size_t>(size) != m_cbBlock)
    return false;
  for (size_t field : {Block::kStartEndCode, Block::kFinishEndCode}) {
    const int32_t code = LoadI32(m_pHeader + field);
    if (code < 0 || code > 8)
      return false;
  }
  // Written so that NaN fails too.
  if (!(LoadF64(m_pHeader + Block::kDiameter) >= 0.0) || !(LoadF64(m_pHeader + Block::kWallThickness) >= 0.0))
    return false;
  for (UINT index : {0u, count - 1}) {
    if (version == 3) {
      PathArcVertex record;
      if (GetArcVertex(index, &record) != S_OK || !NoBend(record.bulge))
        return false;
    } else {
      PathVertex vertex;
      if (GetVertex(index, &vertex) != S_OK || !NoBend(vertex.radius))
        return false;
    }
  }
  return true;
}

bool DuctoraExDataManager::EqualGeometry(const BYTE* pA, size_t cbA, const BYTE* pB, size_t cbB, double tolerance) {
  GivenBlock a;
  GivenBlock b;
  if (!a.Read(pA, cbA) || !b.Read(pB, cbB))
    return false;
  for (size_t field : {Block::kByteSize, Block::kCount, Block::kStartEndCode, Block::kFinishEndCode})
    if (LoadI32(pA + field) != LoadI32(pB + field))
      return false;
  // Same size and count: the same layout, and both hold all records.
  const UINT count = a.count;
  if (a.layout == 3) {
    for (UINT i = 0; i < count; ++i) {
      const PathArcVertex ra = LoadArcVertex(a.records + i * Block::kArcVertexSize);
      const PathArcVertex rb = LoadArcVertex(b.records + i * Block::kArcVertexSize);
      if (!IsNearlyEqual(ra.bulge, rb.bulge, 1e-4) || !IsEqualPointTol(PointOf(ra), PointOf(rb), tolerance) ||
          !IsEqualPointTol(CentreOf(ra), CentreOf(rb), tolerance))
        return false;
    }
    return true;
  }
  for (UINT i = 0; i < count; ++i) {
    const PathVertex va = LoadVertex(a.records + i * Block::kVertexSize);
    const PathVertex vb = LoadVertex(b.records + i * Block::kVertexSize);
    if (!IsEqualPointTol(PointOf(va), PointOf(vb), tolerance))
      return false;
    if (i != 0 && i + 1 != count && !IsNearlyEqual(va.radius, vb.radius, 1e-4))
      return false;
  }
  return true;
}

bool DuctoraExDataManager::EqualPathOtherStamp(const BYTE* pA, size_t cbA, const BYTE* pB, size_t cbB) {
  if (!EqualGeometry(pA, cbA, pB, cbB, 1e-4))
    return false;
  // Both blocks were read by EqualGeometry: headers, records and layout are there.
  GivenBlock a;
  GivenBlock b;
  a.Read(pA, cbA);
  b.Read(pB, cbB);
  if (LoadF64(pA + Block::kDiameter) != LoadF64(pB + Block::kDiameter) ||
      LoadF64(pA + Block::kWallThickness) != LoadF64(pB + Block::kWallThickness))
    return false;
  // From version 2 on, an identical stamp means the same write, not another one.
  if (a.layout != 1 && std::memcmp(pA + Block::kTimeStamp, pB + Block::kTimeStamp, sizeof(SYSTEMTIME)) == 0)
    return false;
  const size_t recordSize = a.layout == 3 ? Block::kArcVertexSize : Block::kVertexSize;
  const size_t linkOffset = recordSize - sizeof(int32_t);
  for (UINT i = 0; i < a.count; ++i)
    if (LoadI32(a.records + i * recordSize + linkOffset) != LoadI32(b.records + i * recordSize + linkOffset))
      return false;
  return true;
}

// ---------------------------------------------------------------------------------
// Header fields

HRESULT DuctoraExDataManager::GetVersion(int* pnVersion) {
  // A header without a known version has no version field to trust.
  if (!m_pV1 && !m_pV24 && !m_pV3)
    return S_FALSE;
  if (!pnVersion)
    return E_POINTER;
  *pnVersion = m_pV1 ? 1 : LoadI32(m_pHeader + Block::kVersion);
  return S_OK;
}

HRESULT DuctoraExDataManager::GetEndCode(int nWhich, int* pnCode) {
  if (!m_pHeader)
    return S_FALSE;
  if (nWhich != 1 && nWhich != 2)
    return E_INVALIDARG;
  if (!pnCode)
    return E_POINTER;
  *pnCode = LoadI32(m_pHeader + (nWhich == 1 ? Block::kStartEndCode : Block::kFinishEndCode));
  return S_OK;
}

HRESULT DuctoraExDataManager::GetCount(UINT* pnCount) {
  if (!m_pHeader)
    return S_FALSE;
  if (!pnCount)
    return E_POINTER;
  *pnCount = LoadU32(m_pHeader + Block::kCount);
  return S_OK;
}

HRESULT DuctoraExDataManager::GetDiameter(double* pdDiameter) {
  if (!m_pHeader)
    return S_FALSE;
  if (!pdDiameter)
    return E_POINTER;
  *pdDiameter = LoadF64(m_pHeader + Block::kDiameter);
  return S_OK;
}

HRESULT DuctoraExDataManager::GetWallThickness(double* pdWall) {
  if (!m_pHeader)
    return S_FALSE;
  if (!pdWall)
    return E_POINTER;
  *pdWall = LoadF64(m_pHeader + Block::kWallThickness);
  return S_OK;
}

HRESULT DuctoraExDataManager::GetTimeStamp(SYSTEMTIME* pStamp) {
  BYTE* const block = m_pV24 ? m_pV24 : m_pV3;
  if (!block)
    return S_FALSE;
  if (!pStamp)
    return E_POINTER;
  *pStamp = LoadStamp(block + Block::kTimeStamp);
  return S_OK;
}

HRESULT DuctoraExDataManager::SetVersion(int nVersion) {
  if (BYTE* const block = m_pV24 ? m_pV24 : m_pV3)
    StoreI32(block + Block::kVersion, nVersion);
  return S_OK;
}

HRESULT DuctoraExDataManager::SetEndCode(int nWhich, int nCode) {
  if (!m_pHeader)
    return S_FALSE;
  if (nWhich != 1 && nWhich != 2)
    return E_INVALIDARG;
  StoreI32(m_pHeader + (nWhich == 1 ? Block::kStartEndCode : Block::kFinishEndCode), nCode);
  return S_OK;
}

HRESULT DuctoraExDataManager::SetCount(UINT nCount) {
  if (!m_pHeader)
    return S_FALSE;
  if (nCount == 0)
    return E_INVALIDARG;
  int version = 0;
  if (GetVersion(&version) == S_OK) {
    if ((version == 1 || version == 2) && nCount > Block::kMaxCountV1V2)
      return E_INVALIDARG;
    // The records must fit both the size field and the real bytes (by the layout the
    // block was attached with, whatever its version field says).
    const LONGLONG size = Block::SizeRule(m_pV1 ? 1 : m_pV24 ? 2 : 3, nCount);
    if (size > INT32_MAX)
      return E_INVALIDARG;
    if (static_cast<ULONGLONG>(size) > m_cbBlock)
      return E_BOUNDS;
  }
  StoreU32(m_pHeader + Block::kCount, nCount);
  return S_OK;
}

HRESULT DuctoraExDataManager::SetDiameter(double dDiameter) {
  if (!m_pHeader)
    return S_FALSE;
  StoreF64(m_pHeader + Block::kDiameter, dDiameter);
  return S_OK;
}

HRESULT DuctoraExDataManager::SetWallThickness(double dWall) {
  if (!m_pHeader)
    return S_FALSE;
  StoreF64(m_pHeader + Block::kWallThickness, dWall);
  return S_OK;
}

HRESULT DuctoraExDataManager::SetTimeStamp(SYSTEMTIME stamp) {
  BYTE* const block = m_pV24 ? m_pV24 : m_pV3;
  if (!block)
    return S_FALSE;
  StoreStamp(block + Block::kTimeStamp, stamp);
  return S_OK;
}

HRESULT DuctoraExDataManager::UpdateSize() {
  int version = 0;
  UINT count = 0;
  int size = 0;
  if (GetVersion(&version) != S_OK || GetCount(&count) != S_OK || GetBlockSize(version, count, &size) != S_OK)
    return S_FALSE;
  StoreI32(m_pHeader + Block::kByteSize, size);
  return S_OK;
}

HRESULT DuctoraExDataManager::GetBlockSize(int nVersion, UINT nCount, int* pnSize) {
  if (!pnSize)
    return E_POINTER;
  if (nCount == 0)
    return E_INVALIDARG;
  const LONGLONG size = Block::SizeRule(nVersion, nCount);
  if (size < 0)
    return E_NOTIMPL;
  if (size > INT32_MAX)
    return E_INVALIDARG;  // the size field cannot hold it
  *pnSize = static_cast<int>(size);
  return S_OK;
}

// ---------------------------------------------------------------------------------
// Records

HRESULT DuctoraExDataManager::GetArcVertex(UINT nIndex, PathArcVertex* pVertex) {
  if (!m_pV3)
    return S_FALSE;
  if (!pVertex)
    return E_POINTER;
  HRESULT hr = S_OK;
  if (const BYTE* record = Record(m_pV3 + Block::kHeaderSize, Block::kArcVertexSize, nIndex, hr))
    *pVertex = LoadArcVertex(record);
  return hr;
}

HRESULT DuctoraExDataManager::SetArcVertex(UINT nIndex, const PathArcVertex& vertex) {
  if (!m_pV3)
    return S_FALSE;
  HRESULT hr = S_OK;
  if (BYTE* record = Record(m_pV3 + Block::kHeaderSize, Block::kArcVertexSize, nIndex, hr))
    StoreArcVertex(record, vertex);
  return hr;
}

HRESULT DuctoraExDataManager::GetVertex(UINT nIndex, PathVertex* pVertex) {
  BYTE* const records = VertexRecords();
  if (!records)
    return S_FALSE;
  if (!pVertex)
    return E_POINTER;
  HRESULT hr = S_OK;
  if (const BYTE* record = Record(records, Block::kVertexSize, nIndex, hr))
    *pVertex = LoadVertex(record);
  return hr;
}

HRESULT DuctoraExDataManager::SetVertex(UINT nIndex, const PathVertex& vertex) {
  BYTE* const records = VertexRecords();
  if (!records)
    return S_FALSE;
  HRESULT hr = S_OK;
  if (BYTE* record = Record(records, Block::kVertexSize, nIndex, hr))
    StoreVertex(record, vertex);
  return hr;
}

// ---------------------------------------------------------------------------------
// Conversions

HRESULT DuctoraExDataManager::ConvertToArcs(const KyrArray<PathVertex>* pVertices, KyrArray<PathArcVertex>* pArcs) {
  if (!pVertices || !pArcs)
    return E_INVALIDARG;
  try {
    const int count = pVertices->GetSize();
    if (count < 2)
      return S_FALSE;
    pArcs->RemoveAll();

    const auto plain = [](const PathVertex& v) {
      PathArcVertex record;
      record.x = v.x;
      record.y = v.y;
      record.z = v.z;
      record.radius = v.radius;
      record.ucsLink = v.ucsLink;
      return record;
    };
    pArcs->Add(plain((*pVertices)[0]));
    KyGePoint3d previous = PointOf((*pVertices)[0]);
    for (int i = 1; i + 1 < count; ++i) {
      const PathVertex& corner = (*pVertices)[i];
      KyGeCircArc3d arc;
      if (!FilletArc(previous, PointOf(corner), PointOf((*pVertices)[i + 1]), corner.radius, arc)) {
        // No bend fits this corner: it stays a corner, its radius kept.
        pArcs->Add(plain(corner));
        previous = PointOf(corner);
        continue;
      }
      const KyGePoint3d start = arc.startPoint();
      const KyGePoint3d end = arc.endPoint();
      const KyGePoint3d centre = arc.center();
      PathArcVertex first;
      first.x = start.x;
      first.y = start.y;
      first.z = start.z;
      first.radius = arc.radius();
      first.bulge = std::tan((arc.endAng() - arc.startAng()) * 0.25);
      first.cx = centre.x;
      first.cy = centre.y;
      first.cz = centre.z;
      first.ucsLink = corner.ucsLink;
      pArcs->Add(first);
      PathArcVertex second;
      second.x = end.x;
      second.y = end.y;
      second.z = end.z;
      second.ucsLink = corner.ucsLink;
      pArcs->Add(second);
      previous = end;
    }
    pArcs->Add(plain((*pVertices)[count - 1]));
    return S_OK;
  } catch (HRESULT hr) {
    return FAILED(hr) ? hr : E_FAIL;
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT DuctoraExDataManager::ConvertToVertices(const KyrArray<PathArcVertex>* pArcs,
                                                KyrArray<PathVertex>* pVertices) {
  if (!pArcs || !pVertices)
    return E_INVALIDARG;
  try {
    const int count = pArcs->GetSize();
    if (count == 0)
      return S_FALSE;
    pVertices->RemoveAll();

    if (m_pV3) {
      for (int i = 0; i < count; ++i) {
        if (std::fabs((*pArcs)[i].bulge) > 0.9999) {
          // A half circle or more has no corner to go back to.
          KyrTraceA("Convert M2->M1 : Found arc (180 and more degrees)!", KYR_TRACE_WARNING_FLAGS,
                    KYR_TRACE_WARNING_COLOR, __FILE__, __LINE__);
          return E_NOTIMPL;
        }
      }
    }

    const auto corner = [](const PathArcVertex& record) {
      PathVertex v;
      v.x = record.x;
      v.y = record.y;
      v.z = record.z;
      v.radius = record.radius;
      v.ucsLink = record.ucsLink;
      return v;
    };
    pVertices->Add(corner((*pArcs)[0]));
    if (count == 1)
      return S_OK;  // the first record is the last: one vertex, not two
    KyGePoint3d previous = PointOf((*pArcs)[0]);
    // An arc takes two records (its start and its end) and gives back the corner where
    // its two straights meet. A record without bulge is a corner of its own and takes
    // one, so the arcs after it still pair up.
    int i = 1;
    while (i + 1 < count) {
      const PathArcVertex& a = (*pArcs)[i];
      if (a.bulge == 0.0) {
        pVertices->Add(corner(a));
        previous = PointOf(a);
        ++i;
        continue;
      }
      if (i + 2 >= count)
        return E_FAIL;  // the arc ends the path: no straight after it to find the corner by
      const PathArcVertex& b = (*pArcs)[i + 1];
      const PathArcVertex& d = (*pArcs)[i + 2];
      KyGePoint3d point;
      if (!IntersectLines(previous, PointOf(a), PointOf(b), PointOf(d), point, 0))
        return E_FAIL;
      PathVertex v;
      v.x = point.x;
      v.y = point.y;
      v.z = point.z;
      v.radius = a.radius;
      v.ucsLink = a.ucsLink;
      pVertices->Add(v);
      previous = PointOf(b);
      i += 2;
    }
    pVertices->Add(corner((*pArcs)[count - 1]));
    return S_OK;
  } catch (HRESULT hr) {
    return FAILED(hr) ? hr : E_FAIL;
  } catch (...) {
    return E_FAIL;
  }
}

// ---------------------------------------------------------------------------------
// The export

extern "C" __declspec(dllexport) HRESULT CreateIExDataManager(IDuctoraExDataManager** ppManager) {
  if (!ppManager)
    return E_POINTER;
  *ppManager = new DuctoraExDataManager;  // tracked; null without memory
  return S_OK;
}
