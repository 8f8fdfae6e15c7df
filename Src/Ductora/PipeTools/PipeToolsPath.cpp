// The pipe engine's path: loading the path block into world coordinates, saving it back in
// pipe-local ones, the path end, the plan path of a version-3 pipe, its rebuild with
// fresh risers, and the curves of its axis.
#include "PipeTools/PipeTools.h"

#include <KyrDebug.h>
#include <KyrTolerance.h>

#include <cmath>
#include <cstring>

#include "PipeSettings.h"
#include "PipeVocabulary.h"
#include "PipeTools/PipeGeometry.h"
#include "resource.h"

namespace {

// A direction that runs along Z, and one in the drawing plane whose point lies off it.
bool AlongZ(const KyGeVector3d& direction) {
  return direction.length() > 1e-8 && direction.isParallelTo(KyGeVector3d::kZAxis, gPipeTol);
}
bool OffPlane(const KyGeVector3d& direction, const KyGePoint3d& point) {
  return direction.length() > 1e-8 && direction.isPerpendicularTo(KyGeVector3d::kZAxis, gPipeTol) &&
         !IsNearlyEqual(point.z, 0.0, 1e-4);
}

PathArcVertex Flattened(const PathArcVertex& record) {
  PathArcVertex r = record;
  r.z = 0.0;
  r.cz = 0.0;
  return r;
}

KyGePoint3d PointOf(const PathArcVertex& r) { return KyGePoint3d(r.x, r.y, r.z); }

void Trace(const char* text, int line) {
  KyrTraceA(text, KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, __FILE__, line);
}

PathArcVertex OnPlane(const PathArcVertex& record) {
  PathArcVertex r = record;
  r.z = 0.0;
  return r;
}

} // namespace

bool WithinDrawingReach(const PathArcVertex& record) {
  if (!WithinDrawingReach(PointOf(record)))
    return false;
  // A bulge that is not a number begins a bend too, as PlanRowsSound counts it.
  const bool bend = !(std::fabs(record.bulge) <= 1e-4);
  return !bend || WithinDrawingReach(KyGePoint3d(record.cx, record.cy, record.cz));
}

bool WithinDrawingReach(const KyrArray<PathArcVertex>& records) {
  for (int i = 0; i < records.GetSize(); ++i)
    if (!WithinDrawingReach(records[i]))
      return false;
  return true;
}

void CManipulationTools::ShowPathRefusal(HRESULT failure) const {
  if (gpKyContext)
    gpKyContext->showMessage(PathRefusalText(failure), 0);
}

KyrStringW CManipulationTools::PathRefusalText(HRESULT failure) const {
  KyrStringW text;
  KyrStringW format;
  const int point = failure == m_shapeFault.code ? m_shapeFault.point : 0;
  if (failure == kPathBeyondReach) {
    LoadResString(format, IDS_P3C_BEYOND_REACH);
    text.Format(format, kPipeDrawingReach);
  } else if (failure == kPathBendCollapsed) {
    LoadResString(text, IDS_PIPE_BEND_COLLAPSED);
  } else if (failure == kPathPointsTogether && point > 0) {
    LoadResString(format, IDS_PIPE_POINTS_TOGETHER);
    text.Format(format, point, point + 1);
  } else if (failure == kPathBendMisshapen && point > 0) {
    LoadResString(format, IDS_PIPE_BEND_MISSHAPEN);
    text.Format(format, point);
  } else if (failure == kPathMalformed && point > 0) {
    LoadResString(format, IDS_PIPE_PATH_MALFORMED);
    text.Format(format, point);
  } else if (failure == kPathBendTooTight && point > 0) {
    LoadResString(format, IDS_PIPE_BEND_TIGHT);
    text.Format(format, point, static_cast<const WCHAR*>(ShortestNumberText(m_shapeFault.radius)),
                static_cast<const WCHAR*>(ShortestNumberText(m_diameter / 2.0)));
  } else if (failure == kPathTooManyRows) {
    LoadResString(format, IDS_PIPE3D_TOO_MANY_POINTS);
    text.Format(format, kShortBlockRows);
  } else {
    LoadResString(text, IDS_PIPE_PATH_NOT_STORED);
  }
  return text;
}

void CManipulationTools::ClearPath() {
  m_rows.RemoveAll();
  m_points.RemoveAll();
  m_vertices.RemoveAll();
  m_arcVertices.RemoveAll();
  m_sections.RemoveAll();
  m_selFirst = -1;
  m_selCount = 0;
}

HRESULT CManipulationTools::LoadPath() {
  ClearPath();
  m_loadFault = StoredPathFault();
  if (!m_pPipe)
    return E_POINTER;
  if (!m_pExDataMgr)
    return E_FAIL;
  IDuctoraExDataManager& manager = *m_pExDataMgr;
  KyrArray<BYTE>& data = m_pPipe->getExData();
  BYTE* bytes = data.GetData();
  if (FAILED(manager.SetExDataPtr(&bytes, -1, static_cast<size_t>(data.GetSize()))) || !manager.IsValid()) {
    m_loadFault.fault = PathShapeFault{E_NOTIMPL, 0};
    ERRRET(E_NOTIMPL);
  }

  int version = 0;
  UINT count = 0;
  ERRRET(manager.GetVersion(&version));
  ERRRET(manager.GetEndCode(1, &m_startCode));
  ERRRET(manager.GetEndCode(2, &m_endCode));
  ERRRET(manager.GetCount(&count));
  const int n = static_cast<int>(count);
  m_loadFault.rows = n;
  ERRRET(manager.GetDiameter(&m_loadFault.diameter));
  ERRRET(manager.GetWallThickness(&m_loadFault.wall));
  // A block of sizes no pipe has is one the store never writes: nothing is computed on it.
  if (!PipeSizesSound(m_loadFault.diameter, m_loadFault.wall)) {
    m_loadFault.fault = PathShapeFault{kPathSizesNoPipe, 0};
    ERRRET(kPathSizesNoPipe);
  }

  if (version != 3) {
    m_vertices.SetSize(n);
    m_rows.SetSize(n);
    for (int i = 0; i < n; ++i) {
      PathVertex& v = m_vertices[i];
      const HRESULT hr = manager.GetVertex(static_cast<UINT>(i), &v);
      if (FAILED(hr)) {
        ClearPath();
        ERRRET(hr);
      }
      PathRow& row = m_rows[i];
      row = PathRow();
      row.number = i + 1;
      row.ucsLink = v.ucsLink;
      row.x = v.x;
      row.y = v.y;
      row.z = v.z;
      row.radius = v.radius;
      const bool end = i == 0 || i == n - 1;
      row.flags = (end || v.ucsLink < 1) ? PATHROW_FIXED : 0;
      if (end && IsNearlyEqual(v.radius, 0.0, 1e-4))
        row.flags |= PATHROW_END;
    }
    ERRRET(JudgeLoadedPath());
    TransformRows(1, &m_rows);
    m_points.SetSize(n);
    for (int i = 0; i < n; ++i)
      m_points[i] = KyGePoint3d(m_rows[i].x, m_rows[i].y, m_rows[i].z);
    TransformVertices(1, &m_vertices);
    return S_OK;
  }

  m_arcVertices.SetSize(n);
  for (int i = 0; i < n; ++i) {
    const HRESULT hr = manager.GetArcVertex(static_cast<UINT>(i), &m_arcVertices[i]);
    if (FAILED(hr)) {
      ClearPath();
      ERRRET(hr);
    }
  }
  ERRRET(JudgeLoadedPath());
  TransformArcVertices(1, &m_arcVertices);
  BuildSections();
  // A plan path with a bend off its start row cannot be edited without leaving half a bend
  // behind: refused as a whole, like a block the manager finds unsound. An odd count stays
  // readable (plain corners are stored that way); the edits and the drawing refuse it.
  const int rows = m_sections.GetSize();
  if (rows > 0 && rows % 2 == 0 && !PlanRowsSound()) {
    ClearPath();
    ERRRET(E_NOTIMPL);
  }
  return S_OK;
}

PathBlockTerms CManipulationTools::StoredTerms(double diameter) const {
  KyGeVector3d normal = m_planeNormal;
  normal.transformBy(m_worldToLocal);
  if (m_worldToLocal.det() < 0.0)
    normal = -normal;
  // The plan lies in the block's XY plane, and a bulge's sign says how a bend of the plan turns
  // about its Z. A pipe whose plane is not the plan's (placed along Z without an end marker, its
  // normal across the plan) has no bend that turns about it: no sign is held there, the risers'
  // bends, which stand across the plan, keep any sign as everywhere.
  if (!(normal.length() > 1e-12) || !normal.normal().isParallelTo(KyGeVector3d::kZAxis, gPipeTol))
    normal = KyGeVector3d(0, 0, 0);
  // The reach is the drawing's, judged in the world (CheckStoredPath).
  return PathBlockTerms{m_version, normal, false, diameter};
}

PathShapeFault CManipulationTools::CheckStoredPath(const KyrArray<PathVertex>& vertices,
                                                   const KyrArray<PathArcVertex>& records, double diameter) const {
  const bool arcs = records.GetSize() > 0;
  const int n = arcs ? records.GetSize() : vertices.GetSize();
  // Drawn in the world, first, as the shape's own rules go: a frame that scales or moves the
  // path may take it out of reach, and the block's own numbers may lie beyond it where the
  // pipe's placement brings them back.
  for (int i = 0; i < n && n >= 2; ++i) {
    KyGePoint3d point = arcs ? PointOf(records[i]) : KyGePoint3d(vertices[i].x, vertices[i].y, vertices[i].z);
    TransformPoint(1, point);
    bool within = WithinDrawingReach(point);
    if (arcs && within && !(std::fabs(records[i].bulge) <= 1e-4)) {
      KyGePoint3d centre(records[i].cx, records[i].cy, records[i].cz);
      TransformPoint(1, centre);
      within = WithinDrawingReach(centre);
    }
    if (!within)
      return PathShapeFault{kPathBeyondReach, i + 1};
  }
  return arcs ? CheckPathShape(KyrArray<PathVertex>(), records, StoredTerms(diameter))
              : CheckPathShape(vertices, KyrArray<PathArcVertex>(), StoredTerms(diameter));
}

PathShapeFault CManipulationTools::CheckWorldPath(const KyrArray<PathVertex>& vertices,
                                                  const KyrArray<PathArcVertex>& records, double diameter) const {
  KyrArray<PathVertex> localVertices = vertices;
  KyrArray<PathArcVertex> localRecords = records;
  TransformVertices(0, &localVertices);
  TransformArcVertices(0, &localRecords);
  return CheckStoredPath(localVertices, localRecords, diameter);
}

HRESULT CManipulationTools::JudgeLoadedPath() {
  // The path as read, before it is taken into the world, by the store's own test: every reader
  // gets a path that can be drawn as a whole, or none.
  m_loadFault.fault = CheckStoredPath(m_vertices, m_arcVertices, m_loadFault.diameter);
  if (SUCCEEDED(m_loadFault.fault.code))
    return S_OK;
  const HRESULT fault = m_loadFault.fault.code;
  const StoredPathFault kept = m_loadFault;
  ClearPath();
  m_loadFault = kept;
  Trace("the stored path cannot be drawn as a whole: not read", __LINE__);
  return fault;
}

KyrStringW CManipulationTools::StoredPathRefusalText() const {
  KyrStringW format, text;
  const PathShapeFault& f = m_loadFault.fault;
  const int point = f.point;
  if (f.code == kPathSizesNoPipe) {
    LoadResString(format, IDS_STORED_PATH_SIZES);
    text.Format(format, m_loadFault.diameter, m_loadFault.wall);
  } else if (f.code == E_INVALIDARG) {
    LoadResString(format, IDS_STORED_PATH_TOO_FEW);
    text.Format(format, m_loadFault.rows);
  } else if (f.code == kPathBeyondReach && point > 0) {
    LoadResString(format, IDS_STORED_PATH_BEYOND_REACH);
    text.Format(format, point, kPipeDrawingReach);
  } else if (f.code == kPathBendCollapsed && point > 0) {
    LoadResString(format, IDS_STORED_PATH_BEND_COLLAPSED);
    text.Format(format, point, point + 1);
  } else if (f.code == kPathPointsTogether && point > 0) {
    LoadResString(format, IDS_STORED_PATH_POINTS_TOGETHER);
    text.Format(format, point, point + 1);
  } else if (f.code == kPathBendMisshapen && point > 0) {
    LoadResString(format, IDS_STORED_PATH_BEND_MISSHAPEN);
    text.Format(format, point);
  } else if (f.code == kPathMalformed && point > 0) {
    LoadResString(format, IDS_STORED_PATH_MALFORMED);
    text.Format(format, point);
  } else if (f.code == kPathBendTooTight && point > 0) {
    LoadResString(format, IDS_STORED_PATH_BEND_TIGHT);
    text.Format(format, point, static_cast<const WCHAR*>(ShortestNumberText(f.radius)),
                static_cast<const WCHAR*>(ShortestNumberText(m_loadFault.diameter / 2.0)));
  } else if (f.code == kPathTooManyRows) {
    LoadResString(format, IDS_STORED_PATH_TOO_MANY);
    text.Format(format, m_loadFault.rows, kShortBlockRows);
  } else {
    LoadResString(text, IDS_STORED_PATH_UNREADABLE);
  }
  return text;
}

void CManipulationTools::ShowStoredPathRefusal() const {
  if (gpKyContext)
    gpKyContext->showMessage(StoredPathRefusalText(), 0);
}

HRESULT CManipulationTools::SavePath(int source, int arcs) {
  m_shapeFault = PathShapeFault();
  if (!m_pPipe)
    return E_POINTER;
  if (!m_pExDataMgr)
    return E_FAIL;
  IDuctoraExDataManager& manager = *m_pExDataMgr;
  // No tube is stored of sizes the pipe command refuses by name, whoever computed them.
  if (!PipeSizesSound(m_diameter, m_wall)) {
    Trace("the pipe's Dn and wall make no pipe: not saved", __LINE__);
    return E_INVALIDARG;
  }

  // The records to write, as pipe-local copies: the working arrays keep world coordinates.
  KyrArray<PathVertex> vertices;
  KyrArray<PathArcVertex> records;
  if (arcs == 1) {
    records = m_arcVertices;
    TransformArcVertices(0, &records);
  } else if (source == 0 || source == 1) {
    const int rows = m_rows.GetSize();
    ERRRET_IF(source == 1 && m_points.GetSize() < rows, E_INVALIDARG);
    vertices.SetSize(rows);
    for (int i = 0; i < rows; ++i) {
      const PathRow& row = m_rows[i];
      PathVertex& v = vertices[i];
      if (source == 0) {
        v.x = row.x, v.y = row.y, v.z = row.z;
      } else {
        v.x = m_points[i].x, v.y = m_points[i].y, v.z = m_points[i].z;
      }
      v.radius = row.radius;
      v.ucsLink = row.ucsLink;
    }
  } else if (source == 2) {
    vertices = m_vertices;
  } else {
    ERRRET(E_INVALIDARG);
  }
  // The world vertices that source 0 and 1 rebuild, kept for after a successful write.
  KyrArray<PathVertex> worldVertices;
  if (arcs != 1 && source != 2)
    worldVertices = vertices;
  if (arcs != 1)
    TransformVertices(0, &vertices);
  // The block as it will be written, by the test its readers hold it to: none is stored that
  // cannot be read back and drawn as a whole, whatever computed it.
  m_shapeFault = CheckStoredPath(vertices, records, m_diameter);
  if (FAILED(m_shapeFault.code)) {
    Trace("the path's shape cannot be stored: not saved", __LINE__);
    return m_shapeFault.code;
  }
  const int n = arcs == 1 ? records.GetSize() : vertices.GetSize();

  int size = 0;
  ERRRET(manager.GetBlockSize(m_version, static_cast<UINT>(n), &size));
  // The new block is built aside and takes the old one's place only when it is complete:
  // a failing write leaves the pipe's bytes as they were.
  KyrArray<BYTE> block;
  block.SetSize(size);
  std::memset(block.GetData(), 0, static_cast<size_t>(size));
  SYSTEMTIME now{};
  GetSystemTime(&now);

  BYTE* bytes = block.GetData();
  ERRRET(manager.SetExDataPtr(&bytes, m_version, static_cast<size_t>(size)));
  ERRRET(manager.SetVersion(m_version));
  ERRRET(manager.SetEndCode(1, m_startCode));
  ERRRET(manager.SetEndCode(2, m_endCode));
  ERRRET(manager.SetCount(static_cast<UINT>(n)));
  ERRRET(manager.SetDiameter(m_diameter));
  ERRRET(manager.SetWallThickness(m_wall));
  ERRRET(manager.SetTimeStamp(now));
  for (int i = 0; i < n; ++i) {
    if (arcs == 1)
      ERRRET(manager.SetArcVertex(static_cast<UINT>(i), records[i]));
    else
      ERRRET(manager.SetVertex(static_cast<UINT>(i), vertices[i]));
  }
  ERRRET(manager.UpdateSize());

  // The manager stays attached to these bytes, which the pipe now owns.
  m_pPipe->getExData().Swap(block);
  if (arcs != 1 && source != 2)
    m_vertices.Swap(worldVertices);
  return S_OK;
}

HRESULT CManipulationTools::GetPathEnd(KyGePoint3d& point, KyGeVector3d& direction) {
  const HRESULT loaded = LoadPath();
  // A block of fewer than two points is no path, and has no end.
  if (StoredPathTooShort())
    return E_FAIL;
  ERRRET(loaded);
  KyGePoint3d last, previous;
  if (m_arcVertices.GetSize() > 0) {
    const int n = m_arcVertices.GetSize();
    if (n < 2)
      return E_FAIL;
    last.set(m_arcVertices[n - 1].x, m_arcVertices[n - 1].y, m_arcVertices[n - 1].z);
    previous.set(m_arcVertices[n - 2].x, m_arcVertices[n - 2].y, m_arcVertices[n - 2].z);
  } else {
    const int n = m_points.GetSize();
    if (n < 2)
      return E_FAIL;
    last = m_points[n - 1];
    previous = m_points[n - 2];
  }
  point = last;
  direction = (previous - last).normal();
  return S_OK;
}

HRESULT CManipulationTools::BuildSections() {
  m_sections.RemoveAll();
  const int n = m_arcVertices.GetSize();
  if (n == 0)
    return 1;
  const bool startZ = AlongZ(m_startDir);
  const bool startOff = OffPlane(m_startDir, m_startPoint);
  const bool finishZ = AlongZ(m_endDir);
  const bool finishOff = OffPlane(m_endDir, m_endPoint);

  int first = 0;
  if (startZ)
    first = n >= 9 ? 7 : 0;
  if (startOff && n > 10)
    first = 9;
  if (n - 1 < first)
    return E_FAIL;
  int stop = n;
  if (finishZ)
    stop = n >= 9 ? n - 7 : n;
  if (finishOff && n > 10)
    stop = n - 9;
  if (stop < 0)
    return E_FAIL;
  m_sections.SetSize(0, n); // one allocation for the whole plan path
  if ((startZ && n == 8) || (startOff && n == 10))
    stop = 1;

  if (first > 0) {
    m_sections.Add(OnPlane(m_arcVertices[0]));
  } else if (stop == 1) {
    m_sections.Add(Flattened(m_arcVertices[0]));
    m_sections.Add(Flattened(m_arcVertices[n - 1]));
    return S_OK;
  }
  for (int i = first; i < stop; ++i)
    m_sections.Add(Flattened(m_arcVertices[i]));
  if (stop < n)
    m_sections.Add(OnPlane(m_arcVertices[n - 1]));
  return S_OK;
}

bool CManipulationTools::PlanRowsSound() const {
  const int n = m_sections.GetSize();
  if (n < 2 || n % 2 != 0)
    return false;
  for (int i = 0; i < n; ++i) {
    const bool bend = !(std::fabs(m_sections[i].bulge) <= 1e-4); // a bulge that is not a number too
    if (bend && (i % 2 == 0 || i == n - 1))
      return false;
  }
  return true;
}

HRESULT CManipulationTools::RebuildPath() {
  const int s = m_sections.GetSize();
  if (s < 1) {
    m_arcVertices.RemoveAll();
    return 1;
  }
  const bool startZ = AlongZ(m_startDir);
  const bool startOff = OffPlane(m_startDir, m_startPoint);
  const bool finishZ = AlongZ(m_endDir);
  const bool finishOff = OffPlane(m_endDir, m_endPoint);
  // A riser leads to the second section (start) or from the last but one (finish): a
  // single section has neither.
  ERRRET_IF((startZ || startOff || finishZ || finishOff) && s < 2, E_INVALIDARG);
  m_arcVertices.RemoveAll();

  KyrArray<PathArcVertex> head, tail;
  if (startZ || startOff) {
    PipeConnection task;
    task.m_pntStart = m_startPoint;
    task.m_vecStartDir = m_startDir;
    task.m_pntEnd = PointOf(m_sections[1]);
    KyGeVector3d back = m_startPoint - task.m_pntEnd;
    back.z = 0.0;
    task.m_vecEndDir = back.normal();
    task.m_dStartRadius = task.m_dEndRadius = m_minBendRadius;
    task.m_dStartLength = task.m_dEndLength = m_minStraight;
    KyrArray<PathArcVertex> rows;
    ERRRET(startZ ? BuildThreeSegmentConnection(task, rows) : BuildFiveSegmentConnection(task, rows));
    const int keep = startZ ? 7 : 9;
    for (int i = 0; i < keep; ++i)
      head.Add(rows[i]);
  } else {
    head.Add(m_sections[0]);
  }
  if (finishZ || finishOff) {
    PipeConnection task;
    task.m_pntStart = PointOf(m_sections[s - 2]);
    KyGeVector3d on = m_endPoint - task.m_pntStart;
    on.z = 0.0;
    task.m_vecStartDir = on.normal();
    task.m_pntEnd = m_endPoint;
    task.m_vecEndDir = m_endDir;
    task.m_dStartRadius = task.m_dEndRadius = m_minBendRadius;
    task.m_dStartLength = task.m_dEndLength = m_minStraight;
    KyrArray<PathArcVertex> rows;
    ERRRET(finishZ ? BuildThreeSegmentConnection(task, rows) : BuildFiveSegmentConnection(task, rows));
    for (int i = 1; i < rows.GetSize(); ++i)
      tail.Add(rows[i]);
  } else {
    tail.Add(m_sections[s - 1]);
  }

  // A riser reaches past the plan path's ends: one beyond the drawing's reach is no path to store.
  if (!WithinDrawingReach(head) || !WithinDrawingReach(tail))
    ERRRET(kPathBeyondReach);
  m_arcVertices.SetSize(0, head.GetSize() + s + tail.GetSize());
  m_arcVertices.Append(head);
  for (int i = 1; i <= s - 2; ++i)
    m_arcVertices.Add(m_sections[i]);
  m_arcVertices.Append(tail);
  return S_OK;
}

HRESULT CManipulationTools::BuildAxisCurves(kyrGeomEntArray& curves) {
  curves.RemoveAll();
  m_axisLength = 0.0;
  const int n = m_sections.GetSize();
  if (n == 0)
    return 1;
  const DWORD marker = m_pPipe ? m_pPipe->getEndMarker() : 0;
  const bool localFirst = marker == KYPART_MARKER_UP || marker == KYPART_MARKER_DOWN;
  // The plan rows lie at z 0; the axis runs at the height of the start.
  const double z = m_startPoint.z;
  curves.SetSize(0, n);
  for (int i = 0; i + 1 < n; ++i) {
    const PathArcVertex& a = m_sections[i];
    const PathArcVertex& b = m_sections[i + 1];
    KyGePoint3d pa(a.x, a.y, z), pb(b.x, b.y, z), c(a.cx, a.cy, z);
    if (localFirst) {
      TransformPoint(0, pa);
      TransformPoint(0, pb);
      TransformPoint(0, c);
    }
    KyrEntityGeometry curve;
    curve.setColor(0xFF000000);
    curve.setAttributes(4);
    double length = 0.0;
    bool done = false;
    if (!IsNearlyEqual(a.bulge, 0.0, 1e-4)) {
      const KyGeVector3d u1 = (pa - c).normal();
      const KyGeVector3d u2 = (pb - c).normal();
      const double quarter = std::atan(a.bulge);
      const struct {
        const KyGeVector3d* reference;
        double sweep;
      } candidates[4] = {
          {&u1, 4 * quarter}, {&u1, 4 * std::fabs(quarter)}, {&u2, 4 * quarter}, {&u2, 4 * std::fabs(quarter)}};
      for (const auto& candidate : candidates) {
        const KyGeCircArc3d arc(c, m_planeNormal, *candidate.reference, a.radius, 0.0, candidate.sweep);
        if (ArcMatchesRecord(pa, pb, a.bulge, arc)) {
          curve.setArc(arc);
          length = arc.radius() * (arc.endAng() - arc.startAng());
          done = true;
          break;
        }
      }
      if (!done)
        Trace("Can't create valid Arc", __LINE__);
    }
    if (!done) {
      curve.setLine(pa, pb);
      length = pa.distanceTo(pb);
    }
    m_axisLength += length;
    if (!localFirst)
      curve.transformBy(m_worldToLocal);
    curves.Add(curve);
  }
  if (m_selFirst >= 0)
    for (int i = m_selFirst; i < m_selFirst + m_selCount && i < curves.GetSize(); ++i)
      curves[i].setColor(static_cast<DWORD>(PipeDisplaySettings.previewColor));
  return S_OK;
}
