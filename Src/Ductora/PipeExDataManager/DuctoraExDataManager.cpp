// The path block manager: reads and writes the pipe path block field by field in
// little-endian, never outside the real bytes of the block.
#include "PipeExDataManager/DuctoraExDataManager.h"

#include <KyrBytes.h>
#include <KyrPipeGeometry.h>

#include <climits>
#include <cmath>
#include <cstring>

namespace {

using Block = PipePathBlock;

// ---- Little-endian fields ----
// Every field is read and written through the block's real length. The size checks of the
// callers keep each one inside it, so a refused field (read as zero) is not expected; it is
// there so that a missed check cannot reach past the block.

// The block's bytes from offset on; none when offset is past them.
KyrByteReader ReaderAt(const BYTE* block, size_t length, size_t offset) noexcept {
  KyrByteReader in(block, length);
  return in.Seek(offset) ? in : KyrByteReader();
}

KyrByteWriter WriterAt(BYTE* block, size_t length, size_t offset) noexcept {
  KyrByteWriter out(block, length);
  return out.Seek(offset) ? out : KyrByteWriter();
}

template <KyrLittleEndianValue T> T LoadField(const BYTE* block, size_t length, size_t offset) noexcept {
  KyrByteReader in = ReaderAt(block, length, offset);
  T value{};
  return in.Read(value) ? value : T{};
}

template <KyrLittleEndianValue T> bool StoreField(BYTE* block, size_t length, size_t offset, T value) noexcept {
  KyrByteWriter out = WriterAt(block, length, offset);
  return out.Write(value);
}

// ---- Records ----

// The records are packed structs: their fields are read into aligned values, then copied.
bool LoadVertex(KyrByteReader in, PathVertex& out) noexcept {
  double f[4];
  int32_t link = 0;
  for (double& value : f)
    if (!in.Read(value))
      return false;
  if (!in.Read(link))
    return false;
  out.x = f[0];
  out.y = f[1];
  out.z = f[2];
  out.radius = f[3];
  out.ucsLink = link;
  return true;
}

bool StoreVertex(KyrByteWriter out, const PathVertex& v) noexcept {
  return out.Remaining() >= Block::kVertexSize && out.Write(v.x) && out.Write(v.y) && out.Write(v.z) &&
         out.Write(v.radius) && out.Write(v.ucsLink);
}

bool LoadArcVertex(KyrByteReader in, PathArcVertex& out) noexcept {
  double f[8];
  int32_t link = 0;
  for (double& value : f)
    if (!in.Read(value))
      return false;
  if (!in.Read(link))
    return false;
  out.x = f[0];
  out.y = f[1];
  out.z = f[2];
  out.radius = f[3];
  out.bulge = f[4];
  out.cx = f[5];
  out.cy = f[6];
  out.cz = f[7];
  out.ucsLink = link;
  return true;
}

bool StoreArcVertex(KyrByteWriter out, const PathArcVertex& v) noexcept {
  return out.Remaining() >= Block::kArcVertexSize && out.Write(v.x) && out.Write(v.y) && out.Write(v.z) &&
         out.Write(v.radius) && out.Write(v.bulge) && out.Write(v.cx) && out.Write(v.cy) && out.Write(v.cz) &&
         out.Write(v.ucsLink);
}

bool LoadStamp(KyrByteReader in, SYSTEMTIME& out) noexcept {
  SYSTEMTIME t;
  if (!in.Read(t.wYear) || !in.Read(t.wMonth) || !in.Read(t.wDayOfWeek) || !in.Read(t.wDay) || !in.Read(t.wHour) ||
      !in.Read(t.wMinute) || !in.Read(t.wSecond) || !in.Read(t.wMilliseconds))
    return false;
  out = t;
  return true;
}

bool StoreStamp(KyrByteWriter out, const SYSTEMTIME& t) noexcept {
  return out.Remaining() >= sizeof(SYSTEMTIME) && out.Write(t.wYear) && out.Write(t.wMonth) &&
         out.Write(t.wDayOfWeek) && out.Write(t.wDay) && out.Write(t.wHour) && out.Write(t.wMinute) &&
         out.Write(t.wSecond) && out.Write(t.wMilliseconds);
}

KyGePoint3d PointOf(const PathVertex& v) noexcept { return KyGePoint3d(v.x, v.y, v.z); }
KyGePoint3d PointOf(const PathArcVertex& v) noexcept { return KyGePoint3d(v.x, v.y, v.z); }

// The corner of the bend that begins on the record and ends at the point: where its tangents
// there meet, about the record's centre. False when there is none (the ends at one place, or
// on opposite sides of the centre, or numbers that are not finite).
bool BendCorner(const PathArcVertex& bend, const KyGePoint3d& end, KyGePoint3d& corner) {
  const KyGePoint3d centre(bend.cx, bend.cy, bend.cz);
  const KyGeVector3d a = PointOf(bend) - centre;
  const KyGeVector3d b = end - centre;
  const double la = a.length();
  const double lb = b.length();
  if (!(la > 0.0) || !(lb > 0.0) || !std::isfinite(la) || !std::isfinite(lb))
    return false;
  const KyGeVector3d ua = a / la;
  const KyGeVector3d ub = b / lb;
  const double cosine = ua.dotProduct(ub);
  // At the centre's distance r / cos(sweep / 2) along the bisector: (ua + ub) r / (1 + cos).
  if (!(1.0 + cosine > 1e-12) || !(cosine < 1.0))
    return false;
  corner = centre + (ua + ub) * ((la + lb) / 2.0 / (1.0 + cosine));
  return std::isfinite(corner.x) && std::isfinite(corner.y) && std::isfinite(corner.z);
}

// A straight of the path has a length: two records closer than the pipe's 1e-4 make none.
bool StraightBetween(const KyGePoint3d& a, const KyGePoint3d& b) noexcept { return a.distanceTo(b) > 1e-4; }
KyGePoint3d CentreOf(const PathArcVertex& v) noexcept { return KyGePoint3d(v.cx, v.cy, v.cz); }

bool NoBend(double value) noexcept { return IsNearlyEqual(value, 0.0, 1e-4); }

// A given block as EqualGeometry reads it: its version by the size rule (version 2
// stands for 2 and 4) and its records, or false when its real bytes do not hold them.
struct GivenBlock {
  const BYTE* bytes = nullptr;
  size_t length = 0;
  int layout = 0;
  UINT count = 0;
  size_t records = 0; // where the records start

  bool Read(const BYTE* p, size_t cb) noexcept {
    if (!p || cb < Block::kHeaderSizeV1)
      return false;
    bytes = p;
    length = cb;
    count = Field<uint32_t>(Block::kCount);
    const int32_t size = Field<int32_t>(Block::kByteSize);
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
    records = layout == 1 ? Block::kHeaderSizeV1 : Block::kHeaderSize;
    return true;
  }

  template <KyrLittleEndianValue T> T Field(size_t offset) const noexcept {
    return LoadField<T>(bytes, length, offset);
  }
  KyrByteReader RecordAt(UINT index, size_t recordSize) const noexcept {
    return ReaderAt(bytes, length, records + index * recordSize);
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
    return E_BOUNDS; // not even the header: nothing of it can be read
  m_pHeader = *ppBlock;
  m_cbBlock = cbBlock;

  int version = nType;
  if (nType == -1) {
    const UINT count = LoadField<uint32_t>(m_pHeader, m_cbBlock, Block::kCount);
    if (count == 0)
      return E_NOTIMPL;
    const int32_t size = LoadField<int32_t>(m_pHeader, m_cbBlock, Block::kByteSize);
    version = 0;
    for (int candidate : {1, 2, 3}) {
      if (size == Block::SizeRule(candidate, count)) {
        version = candidate;
        break;
      }
    }
  }
  switch (version) {
  case 1: m_pV1 = m_pHeader; return S_OK;
  case 2:
  case 3:
  case 4:
    // The version field and the time stamp must be there before either is touched.
    if (m_cbBlock < Block::kHeaderSize)
      return E_BOUNDS;
    (version == 3 ? m_pV3 : m_pV24) = m_pHeader;
    return S_OK;
  default: return E_NOTIMPL;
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
  if (nIndex >= LoadField<uint32_t>(m_pHeader, m_cbBlock, Block::kCount)) {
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
  const UINT count = LoadField<uint32_t>(m_pHeader, m_cbBlock, Block::kCount);
  if (count < 1 || ((version == 1 || version == 2) && count > Block::kMaxCountV1V2))
    return false;
  const int32_t size = LoadField<int32_t>(m_pHeader, m_cbBlock, Block::kByteSize);
  if (size != Block::SizeRule(version, count) || static_cast<size_t>(size) != m_cbBlock)
    return false;
  for (size_t field : {Block::kStartEndCode, Block::kFinishEndCode}) {
    const int32_t code = LoadField<int32_t>(m_pHeader, m_cbBlock, field);
    if (code < 0 || code > 8)
      return false;
  }
  // Written so that NaN fails too.
  if (!(LoadField<double>(m_pHeader, m_cbBlock, Block::kDiameter) >= 0.0) ||
      !(LoadField<double>(m_pHeader, m_cbBlock, Block::kWallThickness) >= 0.0))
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
    if (a.Field<int32_t>(field) != b.Field<int32_t>(field))
      return false;
  // Same size and count: the same layout, and both hold all records.
  const UINT count = a.count;
  if (a.layout == 3) {
    for (UINT i = 0; i < count; ++i) {
      PathArcVertex ra;
      PathArcVertex rb;
      if (!LoadArcVertex(a.RecordAt(i, Block::kArcVertexSize), ra) ||
          !LoadArcVertex(b.RecordAt(i, Block::kArcVertexSize), rb))
        return false;
      if (!IsNearlyEqual(ra.bulge, rb.bulge, 1e-4) || !IsEqualPointTol(PointOf(ra), PointOf(rb), tolerance) ||
          !IsEqualPointTol(CentreOf(ra), CentreOf(rb), tolerance))
        return false;
    }
    return true;
  }
  for (UINT i = 0; i < count; ++i) {
    PathVertex va;
    PathVertex vb;
    if (!LoadVertex(a.RecordAt(i, Block::kVertexSize), va) || !LoadVertex(b.RecordAt(i, Block::kVertexSize), vb))
      return false;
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
  if (!a.Read(pA, cbA) || !b.Read(pB, cbB))
    return false;
  if (a.Field<double>(Block::kDiameter) != b.Field<double>(Block::kDiameter) ||
      a.Field<double>(Block::kWallThickness) != b.Field<double>(Block::kWallThickness))
    return false;
  // From version 2 on, an identical stamp means the same write, not another one.
  if (a.layout != 1) {
    BYTE stampA[sizeof(SYSTEMTIME)];
    BYTE stampB[sizeof(SYSTEMTIME)];
    if (!ReaderAt(pA, cbA, Block::kTimeStamp).ReadBytes(stampA, sizeof(stampA)) ||
        !ReaderAt(pB, cbB, Block::kTimeStamp).ReadBytes(stampB, sizeof(stampB)))
      return false;
    if (std::memcmp(stampA, stampB, sizeof(stampA)) == 0)
      return false;
  }
  const size_t recordSize = a.layout == 3 ? Block::kArcVertexSize : Block::kVertexSize;
  const size_t linkOffset = recordSize - sizeof(int32_t);
  for (UINT i = 0; i < a.count; ++i) {
    int32_t linkA = 0;
    int32_t linkB = 0;
    KyrByteReader recordA = a.RecordAt(i, recordSize);
    KyrByteReader recordB = b.RecordAt(i, recordSize);
    if (!recordA.Skip(linkOffset) || !recordB.Skip(linkOffset) || !recordA.Read(linkA) || !recordB.Read(linkB))
      return false;
    if (linkA != linkB)
      return false;
  }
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
  *pnVersion = m_pV1 ? 1 : LoadField<int32_t>(m_pHeader, m_cbBlock, Block::kVersion);
  return S_OK;
}

HRESULT DuctoraExDataManager::GetEndCode(int nWhich, int* pnCode) {
  if (!m_pHeader)
    return S_FALSE;
  if (nWhich != 1 && nWhich != 2)
    return E_INVALIDARG;
  if (!pnCode)
    return E_POINTER;
  *pnCode = LoadField<int32_t>(m_pHeader, m_cbBlock, nWhich == 1 ? Block::kStartEndCode : Block::kFinishEndCode);
  return S_OK;
}

HRESULT DuctoraExDataManager::GetCount(UINT* pnCount) {
  if (!m_pHeader)
    return S_FALSE;
  if (!pnCount)
    return E_POINTER;
  *pnCount = LoadField<uint32_t>(m_pHeader, m_cbBlock, Block::kCount);
  return S_OK;
}

HRESULT DuctoraExDataManager::GetDiameter(double* pdDiameter) {
  if (!m_pHeader)
    return S_FALSE;
  if (!pdDiameter)
    return E_POINTER;
  *pdDiameter = LoadField<double>(m_pHeader, m_cbBlock, Block::kDiameter);
  return S_OK;
}

HRESULT DuctoraExDataManager::GetWallThickness(double* pdWall) {
  if (!m_pHeader)
    return S_FALSE;
  if (!pdWall)
    return E_POINTER;
  *pdWall = LoadField<double>(m_pHeader, m_cbBlock, Block::kWallThickness);
  return S_OK;
}

HRESULT DuctoraExDataManager::GetTimeStamp(SYSTEMTIME* pStamp) {
  BYTE* const block = m_pV24 ? m_pV24 : m_pV3;
  if (!block)
    return S_FALSE;
  if (!pStamp)
    return E_POINTER;
  return LoadStamp(ReaderAt(block, m_cbBlock, Block::kTimeStamp), *pStamp) ? S_OK : E_BOUNDS;
}

HRESULT DuctoraExDataManager::SetVersion(int nVersion) {
  if (BYTE* const block = m_pV24 ? m_pV24 : m_pV3)
    if (!StoreField<int32_t>(block, m_cbBlock, Block::kVersion, nVersion))
      return E_BOUNDS;
  return S_OK;
}

HRESULT DuctoraExDataManager::SetEndCode(int nWhich, int nCode) {
  if (!m_pHeader)
    return S_FALSE;
  if (nWhich != 1 && nWhich != 2)
    return E_INVALIDARG;
  if (!StoreField<int32_t>(m_pHeader, m_cbBlock, nWhich == 1 ? Block::kStartEndCode : Block::kFinishEndCode, nCode))
    return E_BOUNDS;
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
  if (!StoreField<uint32_t>(m_pHeader, m_cbBlock, Block::kCount, nCount))
    return E_BOUNDS;
  return S_OK;
}

HRESULT DuctoraExDataManager::SetDiameter(double dDiameter) {
  if (!m_pHeader)
    return S_FALSE;
  if (!StoreField<double>(m_pHeader, m_cbBlock, Block::kDiameter, dDiameter))
    return E_BOUNDS;
  return S_OK;
}

HRESULT DuctoraExDataManager::SetWallThickness(double dWall) {
  if (!m_pHeader)
    return S_FALSE;
  if (!StoreField<double>(m_pHeader, m_cbBlock, Block::kWallThickness, dWall))
    return E_BOUNDS;
  return S_OK;
}

HRESULT DuctoraExDataManager::SetTimeStamp(SYSTEMTIME stamp) {
  BYTE* const block = m_pV24 ? m_pV24 : m_pV3;
  if (!block)
    return S_FALSE;
  if (!StoreStamp(WriterAt(block, m_cbBlock, Block::kTimeStamp), stamp))
    return E_BOUNDS;
  return S_OK;
}

HRESULT DuctoraExDataManager::UpdateSize() {
  int version = 0;
  UINT count = 0;
  int size = 0;
  if (GetVersion(&version) != S_OK || GetCount(&count) != S_OK || GetBlockSize(version, count, &size) != S_OK)
    return S_FALSE;
  if (!StoreField<int32_t>(m_pHeader, m_cbBlock, Block::kByteSize, size))
    return E_BOUNDS;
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
    return E_INVALIDARG; // the size field cannot hold it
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
  if (const BYTE* record = Record(m_pV3 + Block::kHeaderSize, Block::kArcVertexSize, nIndex, hr)) {
    if (!LoadArcVertex(ReaderAt(m_pHeader, m_cbBlock, static_cast<size_t>(record - m_pHeader)), *pVertex))
      hr = E_BOUNDS;
  }
  return hr;
}

HRESULT DuctoraExDataManager::SetArcVertex(UINT nIndex, const PathArcVertex& vertex) {
  if (!m_pV3)
    return S_FALSE;
  HRESULT hr = S_OK;
  if (BYTE* record = Record(m_pV3 + Block::kHeaderSize, Block::kArcVertexSize, nIndex, hr)) {
    if (!StoreArcVertex(WriterAt(m_pHeader, m_cbBlock, static_cast<size_t>(record - m_pHeader)), vertex))
      hr = E_BOUNDS;
  }
  return hr;
}

HRESULT DuctoraExDataManager::GetVertex(UINT nIndex, PathVertex* pVertex) {
  BYTE* const records = VertexRecords();
  if (!records)
    return S_FALSE;
  if (!pVertex)
    return E_POINTER;
  HRESULT hr = S_OK;
  if (const BYTE* record = Record(records, Block::kVertexSize, nIndex, hr)) {
    if (!LoadVertex(ReaderAt(m_pHeader, m_cbBlock, static_cast<size_t>(record - m_pHeader)), *pVertex))
      hr = E_BOUNDS;
  }
  return hr;
}

HRESULT DuctoraExDataManager::SetVertex(UINT nIndex, const PathVertex& vertex) {
  BYTE* const records = VertexRecords();
  if (!records)
    return S_FALSE;
  HRESULT hr = S_OK;
  if (BYTE* record = Record(records, Block::kVertexSize, nIndex, hr)) {
    if (!StoreVertex(WriterAt(m_pHeader, m_cbBlock, static_cast<size_t>(record - m_pHeader)), vertex))
      hr = E_BOUNDS;
  }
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

HRESULT DuctoraExDataManager::ConvertToVertices(const KyrArray<PathArcVertex>* pArcs, KyrArray<PathVertex>* pVertices) {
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
      return S_OK; // the first record is the last: one vertex, not two
    KyGePoint3d previous = PointOf((*pArcs)[0]);
    // An arc takes two records (its start and its end) and gives back the corner where
    // its two straights meet. A record without bulge is a corner of its own and takes
    // one, so the arcs after it still pair up. A bend with no straight before it (the path
    // begins with it) or after it (the path ends with it, or the next bend begins where it
    // ends) has its corner where its own tangents meet: the records around it give no line.
    int i = 1;
    while (i + 1 < count) {
      const PathArcVertex& a = (*pArcs)[i];
      if (a.bulge == 0.0) {
        pVertices->Add(corner(a));
        previous = PointOf(a);
        ++i;
        continue;
      }
      const PathArcVertex& b = (*pArcs)[i + 1];
      const bool nextBend = b.bulge != 0.0;
      const bool straightBefore = StraightBetween(previous, PointOf(a));
      const bool straightAfter = !nextBend && i + 2 < count && StraightBetween(PointOf(b), PointOf((*pArcs)[i + 2]));
      // The straights' lines meet at the corner; far from the origin they may miss each other
      // by more than the fine tolerance through rounding alone (a bend of radius 4e10), and the
      // bend's own tangents give the same corner.
      KyGePoint3d point;
      if (!(straightBefore && straightAfter &&
            IntersectLines(previous, PointOf(a), PointOf(b), PointOf((*pArcs)[i + 2]), point, 0)) &&
          !BendCorner(a, PointOf(b), point))
        return E_FAIL;
      PathVertex v;
      v.x = point.x;
      v.y = point.y;
      v.z = point.z;
      v.radius = a.radius;
      v.ucsLink = a.ucsLink;
      pVertices->Add(v);
      // The next bend begins on b: its straight before is the tangent through this corner.
      previous = nextBend ? point : PointOf(b);
      i += nextBend ? 1 : 2;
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
  *ppManager = new DuctoraExDataManager; // tracked; null without memory
  return S_OK;
}
