// The geometry behind the 2D pipe dialog: the path it opens with, lengths, bend radii, the
// five alignments, the backups and the write-back.
#include "Pipe2DDlg/Pipe2DModifyDialog.h"

#include "PipeSettings.h"
#include "PipeVocabulary.h"
#include "Pipe2DDlg/Pipe2DDlgUtil.h"
#include "PipeTools/PipeGeometry.h"
#include "resource.h"

#include <KyrDebug.h>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTol = 1e-4;

bool Same(double a, double b) { return std::fabs(a - b) <= kTol; }

KyGePoint3d Centre(const PathArcVertex& v) { return KyGePoint3d(v.cx, v.cy, v.cz); }

PathArcVertex RowAt(const KyGePoint3d& p) {
  PathArcVertex v;
  v.x = p.x, v.y = p.y, v.z = p.z;
  return v;
}

// The plan part of a vector, made a unit (zero stays zero).
KyGeVector3d PlanUnit(const KyGeVector3d& v) {
  KyGeVector3d plan(v.x, v.y, 0.0);
  const double length = plan.length();
  return length > 0.0 ? plan / length : KyGeVector3d();
}

bool Codirectional(const KyGeVector3d& a, const KyGeVector3d& b) { return a.dotProduct(b) > 0.0; }

void ShowText(UINT id) {
  KyrStringW text;
  LoadResString(text, id);
  if (gpKyContext)
    gpKyContext->showMessage(text, 0);
}

// The bulge of a bend from the leg start over the corner with its arc, turning about normal.
double BendBulge(const KyGeCircArc3d& arc, const KyGePoint3d& legStart, const KyGePoint3d& corner,
                 const KyGeVector3d& normal) {
  double sweep = arc.endAng() - arc.startAng();
  if (sweep > kPi)
    sweep = 2.0 * kPi - sweep;
  const double size = std::tan(std::fabs(sweep) / 4.0);
  const KyGeVector3d toCorner = corner - legStart;
  const KyGeVector3d toCentre = arc.center() - legStart;
  return toCorner.angleTo(toCentre, normal) <= kPi ? size : -size;
}

} // namespace

int CPipe2DModifyDialog::Rows() const { return m_tools ? m_tools->m_sections.GetSize() : 0; }

namespace {

// The straight s, already parallel to the line, moved across by h along u with both its bends:
// the bend before slides by v along the straight before, the bend after along the straight after
// by as much across. The straights either side keep their lines and their directions and at
// least their shortest. This is where the one-bend move and the turn back that follows it end;
// it is taken where that move cannot be made on the way (two bends of different radii whose
// circles overlap once only the first has moved).
bool SlideBothBends(CManipulationTools& t, int s, const KyGeVector3d& v, const KyGeVector3d& u) {
  KyrArray<PathArcVertex>& rows = t.m_sections;
  const int n = rows.GetSize();
  const auto at = [&](int i) { return KyGePoint3d(rows[i].x, rows[i].y, rows[i].z); };
  const KyGePoint3d p = at(s - 2), q = at(s - 1), a = at(s), b = at(s + 1), e = at(s + 2), f = at(s + 3);
  const KyGeVector3d after = PlanUnit(f - e);
  const double across = after.dotProduct(u);
  if (std::fabs(across) <= kTol * kTol)
    return false;
  const KyGeVector3d w = after * (v.dotProduct(u) / across);
  const double before = s - 2 == 0 ? t.EndStraightRoom(t.m_startDir, t.m_startPoint) : t.m_minStraight;
  const double onward = s + 3 == n - 1 ? t.EndStraightRoom(t.m_endDir, t.m_endPoint) : t.m_minStraight;
  const KyGePoint3d q2 = q + v, a2 = a + v, b2 = b + w, e2 = e + w;
  const bool kept = Codirectional(q2 - p, q - p) && q2.distanceTo(p) >= before - kTol &&
                    Codirectional(b2 - a2, b - a) && a2.distanceTo(b2) >= t.m_minStraight - kTol &&
                    Codirectional(f - e2, f - e) && f.distanceTo(e2) >= onward - kTol;
  if (!kept)
    return false;
  KyrArray<PathArcVertex> moved;
  for (int i = s - 1; i <= s + 2; ++i) {
    PathArcVertex r = rows[i];
    const KyGeVector3d by = i <= s ? v : w;
    r.x += by.x, r.y += by.y;
    if (r.bulge != 0.0)
      r.cx += by.x, r.cy += by.y;
    moved.Add(r);
  }
  if (!WithinDrawingReach(moved))
    return false;
  for (int i = 0; i < 4; ++i)
    rows[s - 1 + i] = moved[i];
  return true;
}

} // namespace

KyGePoint3d CPipe2DModifyDialog::Row(int i) const {
  const PathArcVertex& v = m_tools->m_sections[i];
  return KyGePoint3d(v.x, v.y, v.z);
}

void CPipe2DModifyDialog::SaveVertices(KyrArray<PathArcVertex>* backup) {
  if (!backup || !m_tools)
    return;
  backup->RemoveAll();
  for (int i = 0; i < m_tools->m_sections.GetSize(); ++i)
    backup->Add(m_tools->m_sections[i]);
}

void CPipe2DModifyDialog::RestoreVertices(void*, KyrArray<PathArcVertex>* backup) {
  if (!backup || !m_tools)
    return;
  m_tools->m_sections.RemoveAll();
  for (int i = 0; i < backup->GetSize(); ++i)
    m_tools->m_sections.Add((*backup)[i]);
}

bool CPipe2DModifyDialog::AutomaticPath() {
  CManipulationTools& t = *m_tools;
  PipeConnection task;
  task.m_vecStartDir = t.m_startDir;
  task.m_vecEndDir = t.m_endDir;
  task.m_pntStart = t.m_startPoint;
  task.m_pntEnd = t.m_endPoint;
  task.m_dStartRadius = task.m_dEndRadius = t.m_minBendRadius;
  double x = t.m_minStraight;
  const KyGeVector3d z = KyGeVector3d::kZAxis;
  if (task.m_vecStartDir.isParallelTo(z, gPipeTol) || task.m_vecEndDir.isParallelTo(z, gPipeTol))
    return false;
  const bool startOff = task.m_vecStartDir.isPerpendicularTo(z, gPipeTol) && std::fabs(task.m_pntStart.z) > kTol;
  const bool endOff = task.m_vecEndDir.isPerpendicularTo(z, gPipeTol) && std::fabs(task.m_pntEnd.z) > kTol;
  if (startOff || endOff) {
    x = t.GetRiserReach();
    task.m_pntStart.z = task.m_pntEnd.z = 0.0;
  }
  int shape = 0;
  if (!task.FitStraights(x, true, shape))
    return false;
  t.ClearPath();
  t.m_arcVertices.Add(RowAt(t.m_startPoint));
  if (shape == 1) {
    t.m_arcVertices.Add(RowAt(t.m_endPoint));
    if (t.m_startDir.isPerpendicularTo(z, gPipeTol) && t.m_endDir.isPerpendicularTo(z, gPipeTol) &&
        std::fabs(t.m_startPoint.z) > kTol && std::fabs(t.m_endPoint.z) > kTol)
      x += t.GetRiserReach();
    const KyGePoint3d a(t.m_startPoint.x, t.m_startPoint.y, 0.0), b(t.m_endPoint.x, t.m_endPoint.y, 0.0);
    if (a.distanceTo(b) < x) {
      ShowText(IDS_PIPE_SHORT_STRAIGHT);
      return false;
    }
  } else {
    const KyGePoint3d corner1 = task.m_pntStart + task.m_vecStartDir.normal() * task.m_dStartLength;
    const KyGePoint3d corner2 = task.m_pntEnd + task.m_vecEndDir.normal() * task.m_dEndLength;
    if (corner1.distanceTo(corner2) < x) {
      ShowText(IDS_PIPE_SHORT_STRAIGHT);
      return false;
    }
    const double r = t.m_minBendRadius;
    const KyGeVector3d normal = t.m_planeNormal.length() > 0.0 ? t.m_planeNormal : z;
    const KyGePoint3d legs[2][3] = {{task.m_pntStart, corner1, corner2}, {corner1, corner2, task.m_pntEnd}};
    for (const auto& leg : legs) {
      KyGeCircArc3d arc;
      KyGePoint3d t1, t2;
      if (!FilletArc(leg[0], leg[1], leg[2], r, arc) || FilletTangentPoint(leg[0], leg[1], leg[2], r, 1, t1) != 0 ||
          FilletTangentPoint(leg[0], leg[1], leg[2], r, 2, t2) != 0)
        return false;
      PathArcVertex first = RowAt(t1);
      first.radius = r;
      first.bulge = BendBulge(arc, leg[0], leg[1], normal);
      first.cx = arc.center().x, first.cy = arc.center().y, first.cz = arc.center().z;
      t.m_arcVertices.Add(first);
      t.m_arcVertices.Add(RowAt(t2));
    }
    t.m_arcVertices.Add(RowAt(t.m_endPoint));
  }
  t.BuildSections();
  // A rebuild that fails (a riser beyond the reach) leaves no records: no path to offer.
  if (FAILED(t.RebuildPath()))
    return false;
  t.ComputeEndCodes();
  t.BuildPipeDrawing(1);
  return true;
}

bool CPipe2DModifyDialog::Initialize(const KyGeVector3d&, bool startConnected, bool endConnected) {
  if (!m_tools || !m_tools->m_pPipe)
    return false;
  CManipulationTools& t = *m_tools;
  const KyrArray<BYTE>& data = t.m_pPipe->getExData();
  m_initialExData.RemoveAll();
  for (int i = 0; i < data.GetSize(); ++i)
    m_initialExData.Add(data[i]);
  m_initialExDataKept = true;
  if (data.GetSize() == 0 && startConnected && endConnected) {
    if (!AutomaticPath())
      return false;
  } else if (FAILED(t.LoadPath())) {
    return false;
  }
  t.m_selCount = 1;
  SaveVertices(&m_initialBackup);
  return true;
}

int CPipe2DModifyDialog::FindGrip(const KyGePoint3d& point, int& grip) {
  KyrArray<KyGePoint3d> grips;
  const HRESULT collected = m_tools->CollectGripPoints(grips);
  if (FAILED(collected)) {
    KYR_TRACE_CHECK_(u"ERRRET : ");
    return collected;
  }
  grip = PointArray::Find(grips, point);
  return 0;
}

int CPipe2DModifyDialog::SetSegmentLength(double length) {
  const int n = Rows();
  const int s = m_segment;
  m_editRefusal = IDS_P2D_LENGTH_NOT_FITTED;
  if (n < 2 || s < 0 || s > n - 2 || s % 2 != 0)
    return 1;
  KyGePoint3d a = Row(s), b = Row(s + 1);
  // No straight of that length lies within the drawing's reach whichever end of it stays.
  const KyGeVector3d along = (b - a).normal();
  if (!WithinDrawingReach(a + along * length) && !WithinDrawingReach(b - along * length))
    m_editRefusal = IDS_P2D_LENGTH_BEYOND_REACH;
  KyGeVector3d d = (b - a).normal() * (length - a.distanceTo(b));
  if (s == n - 2 && n > 2) {
    d = -d;
    SwapPoints(a, b);
  }
  if (n == 2) {
    if (!m_tools->PlanRowsSound())
      return 1;
    const kyrWorkIDArray& links = m_tools->m_pPipe->getLinks();
    if (links.GetSize() >= 2 && !IsEmptyWorkID(links[1]) && gpKyObjManager) {
      IKyObject* object = nullptr;
      const bool exists = SUCCEEDED(gpKyObjManager->getObject(&object, links[1])) && object;
      if (object)
        object->Release();
      if (exists) {
        m_editRefusal = IDS_P2D_LENGTH_CONNECTED;
        return 1;
      }
    }
    b = b + d;
    // The one edit that stores a row itself, not through MoveSegment: held to the same reach.
    if (!WithinDrawingReach(b))
      return 1;
    PathArcVertex& row = m_tools->m_sections[1];
    row.x = b.x, row.y = b.y, row.z = b.z;
    Refresh(true);
    return 0;
  }
  int grip = -1;
  if (n == 4) {
    grip = s == 0 ? 0 : 1;
  } else if (n == 6) {
    if (s == 2) {
      m_editRefusal = IDS_P2D_LENGTH_MIDDLE;
      Refresh(false);
      return 1;
    }
    grip = s == 0 ? 0 : 2;
  } else if (s == 0 || s == 2) {
    grip = s == 0 ? 0 : 2;
  } else {
    if (const int failed = FindGrip(b, grip))
      return failed;
    if (grip < 0) {
      if (const int failed = FindGrip(a, grip))
        return failed;
      d = -d;
    }
    if (grip < 0) {
      Refresh(false);
      return 1;
    }
  }
  const HRESULT moved = m_tools->MoveSegment(grip, d, nullptr);
  Refresh(true);
  return moved;
}

int CPipe2DModifyDialog::SetBendRadius(double radius) {
  const int n = Rows();
  const int b = m_segment;
  m_editRefusal = IDS_P2D_RADIUS_NOT_FITTED;
  if (n <= 2 || b < 1 || b > n - 3 || b % 2 != 1)
    return 1;
  CManipulationTools::RadiusRequest request;
  request.radius = radius;
  int grip = 0;
  if (n == 4 || b == 1) {
    request.selector = 1;
  } else if (b == 3) {
    request.selector = 2;
  } else {
    if (const int failed = FindGrip(Row(b), grip))
      return failed;
    request.selector = 1;
    if (grip < 0) {
      if (const int failed = FindGrip(Row(b + 1), grip))
        return failed;
      request.selector = 2;
    }
    if (grip < 0) {
      Refresh(false);
      return 1;
    }
  }
  const HRESULT moved = m_tools->MoveSegment(grip, KyGeVector3d(), &request);
  Refresh(true);
  return moved;
}

int CPipe2DModifyDialog::RebuildSegment() {
  const int n = Rows();
  const int s = m_segment;
  if (!m_tools || s <= 0 || s >= n - 2 || s % 2 != 0 || s + 3 >= n)
    return 1;
  if (m_alignMode == 4)
    return AlignAtDistance();
  const KyrArray<PathArcVertex>& rows = m_tools->m_sections;
  const KyGePoint3d a = Row(s), b = Row(s + 1), p = Row(s - 2), q = Row(s - 1), e = Row(s + 2), f = Row(s + 3);
  const KyGePoint3d cp = Centre(rows[s - 1]), cn = Centre(rows[s + 1]);
  const double rp = rows[s - 1].radius, rn = rows[s + 1].radius;
  const double bp = rows[s - 1].bulge, bn = rows[s + 1].bulge;
  const bool fixBeginning = FixBeginning();
  const double theta = LineAngle(PlanAngle(a, b));
  // The factor comes from the straight the moving bend slides along: the one after when the
  // beginning stays, the one before when the ending stays.
  const double phi = fixBeginning ? LineAngle(PlanAngle(e, f)) : LineAngle(PlanAngle(p, q));
  const double omega = LineAngle(PlanAngle(m_alignLineStart, m_alignLineEnd));
  const double delta = std::fabs(omega - phi);
  KyGeVector3d target;
  double tau = 0.0;
  double factor = 0.0;
  switch (m_alignMode) {
  case 0:
    target = KyGeVector3d(0, 1, 0);
    if (Same(theta, kPi / 2))
      return 0;
    factor = std::fabs(std::cos(phi));
    break;
  case 1:
    target = KyGeVector3d(1, 0, 0);
    if (Same(theta, 0.0) || Same(theta, kPi))
      return 0;
    factor = std::fabs(std::sin(phi));
    break;
  case 2:
    target = KyGeVector3d(m_alignLineEnd - m_alignLineStart).perpVector();
    tau = LineAngle(omega + kPi / 2);
    if (Same(theta, tau))
      return 0;
    factor = std::fabs(std::cos(delta > kPi / 2 ? kPi - delta : omega - phi));
    break;
  case 3:
    target = PlanUnit(m_alignLineEnd - m_alignLineStart);
    tau = omega;
    if (Same(theta, omega))
      return 0;
    factor = std::fabs(std::sin(delta > kPi / 2 ? kPi - delta : omega - phi));
    break;
  default: return 1;
  }
  KyGePoint3d x, pp, qq;
  bool found = false;
  if (fixBeginning)
    found = IntersectLines(cp, cp + target, cn, cn + (e - f), x, 0) && IntersectLines(cp, cp + (b - a), e, f, pp, 0) &&
            IntersectLines(a, b, e, f, qq, 0);
  else
    found = IntersectLines(cn, cn + target, cp, cp + (p - q), x, 0) && IntersectLines(cn, cn + (a - b), p, q, pp, 0) &&
            IntersectLines(a, b, p, q, qq, 0);
  if (!found || target.length() == 0.0 || factor <= kTol * kTol)
    return 1;
  const double along = PlanAngle(pp, qq);
  if (!Same(rp, rn))
    x = PolarPoint(x, along, (rp - rn) / factor);
  if ((bp >= 0.0) != (bn >= 0.0))
    x = PolarPoint(x, along, 2.0 * rn / factor);
  int grip = -1;
  KyGeVector3d move;
  if (fixBeginning) {
    move = x - cn;
    if (n == 6)
      grip = 2;
    else if (const int failed = FindGrip(e, grip))
      return failed;
  } else {
    move = x - cp;
    if (n == 6)
      grip = 0;
    else if (const int failed = FindGrip(q, grip))
      return failed;
  }
  if (grip < 0)
    return 1;
  move.z = 0.0;
  if (const HRESULT moved = m_tools->MoveSegment(grip, move, nullptr))
    return moved;
  const double moved = LineAngle(PlanAngle(Row(s), Row(s + 1)));
  if (m_alignMode == 1 && Same(moved, 0.0))
    return 0;
  const double want = m_alignMode == 0 ? kPi / 2 : m_alignMode == 1 ? kPi : tau;
  if (Same(moved, want)) {
    Refresh(true);
    return 0;
  }
  return 1;
}

int CPipe2DModifyDialog::AlignAtDistance() {
  const int n = Rows();
  const int s = m_segment;
  const KyGePoint3d a = Row(s), b = Row(s + 1), p = Row(s - 2), q = Row(s - 1);
  const KyGePoint3d cp = Centre(m_tools->m_sections[s - 1]);
  const KyGePoint3d l1 = m_alignLineStart, l2 = m_alignLineEnd;
  const KyGeVector3d u = PlanUnit(KyGeVector3d(l2 - l1).perpVector());
  if (u.length() == 0.0)
    return 1;
  KyGePoint3d k;
  if (!IntersectLines(a, a + u, l1, l2, k, 0))
    return 1;
  double t = m_alignDistance;
  if (m_alignPointGiven) {
    const KyGePoint3d g = m_alignPoint;
    KyGePoint3d h, j;
    if (!IntersectLines(a, a + u, g, g + (b - a), h, 0) || !IntersectLines(g, g + u, l1, l2, j, 0))
      return 1;
    t = j.distanceTo(g);
    const KyGeVector3d ha = h - a, ka = k - a;
    if (Codirectional(ha, ka) && ha.length() > ka.length())
      t = -t;
    m_alignDistance = t; // the distance the pick gave, for whoever says why it was not taken
  }
  if (!std::isfinite(t))
    return 1;
  // The pipe's outer face |t| from the line, its axis |t| + Dn/2: on the side the straight
  // stands on for a distance not below 0, beyond the line for a negative one. The straight slides
  // there along the straight before it, whichever way that is (the two sides tried in turn took
  // some distances on neither, and 400 from the line left a straight at 350 where it stood).
  const double reach = std::fabs(t) + m_tools->m_diameter / 2.0;
  const double side = KyGeVector3d(a - l1).dotProduct(u) >= 0.0 ? 1.0 : -1.0;
  const KyGeVector3d o = u * (side * (t >= 0.0 ? reach : -reach));
  KyGePoint3d m;
  if (!IntersectLines(a, a + (q - p), l1 + o, l2 + o, m, 0)) {
    m_alignRefusal = IDS_P2D_ALIGN_PARALLEL_BEFORE;
    return 1;
  }
  KyGeVector3d v = m - a;
  v.z = 0.0;
  if (v.length() <= kTol)
    return 0;
  // The bend after slides along the straight after it as the straight, parallel again after the
  // command's last pass, stands at its new place: where that is the last straight, the length it
  // would keep is checked here and named (before, the move went on, the last pass could not turn
  // the straight parallel again, and the refusal said it could not be turned parallel).
  if (s + 3 == n - 1) {
    const KyGePoint3d e = Row(s + 2), f = Row(s + 3);
    KyGePoint3d corner, moved;
    if (IntersectLines(a, b, e, f, corner, 0) && IntersectLines(a + v, b + v, e, f, moved, 0)) {
      const KyGeVector3d onward = PlanUnit(f - e);
      const double kept = f.distanceTo(e) - (moved - corner).dotProduct(onward);
      const double shortest = m_tools->EndStraightRoom(m_tools->m_endDir, m_tools->m_endPoint);
      if (kept <= kTol) {
        m_alignRefusal = IDS_P2D_ALIGN_PAST_LAST;
        return 1;
      }
      if (kept < shortest - kTol) {
        m_alignRefusal = IDS_P2D_ALIGN_LAST_SHORT;
        m_alignKept = kept;
        m_alignShortest = shortest;
        return 1;
      }
    }
  }
  m_alignRefusal = IDS_P2D_ALIGN_DOES_NOT_FIT;
  int grip = 0;
  if (n != 6 && s != 2) {
    if (const int failed = FindGrip(q, grip))
      return failed;
    if (grip < 0)
      return 1;
  }
  if (const HRESULT moved = m_tools->MoveSegment(grip, v, nullptr)) {
    const bool parallel = std::fabs(PlanUnit(b - a).dotProduct(u)) <= kTol;
    if (!parallel || !SlideBothBends(*m_tools, s, v, u))
      return moved;
  }
  // The straight rides on the bend before it: where that bend's centre went is where the
  // straight's axis goes once it is parallel again. A move that the straight's minimum cut
  // short leaves it at another distance, which is no success.
  const KyGePoint3d axis = a + (Centre(m_tools->m_sections[s - 1]) - cp);
  const double distance = KyGeVector3d(axis - l1).dotProduct(u);
  if (std::fabs(distance - o.dotProduct(u)) > kTol)
    return 1;
  m_alignRefusal = 0;
  return 0;
}

bool CPipe2DModifyDialog::WriteBack() {
  if (!m_tools)
    return false;
  CManipulationTools& t = *m_tools;
  // A path that cannot be rebuilt leaves no rows: saving them would lose the stored path.
  const HRESULT rebuilt = t.RebuildPath();
  if (FAILED(rebuilt) || t.m_arcVertices.GetSize() == 0) {
    t.ShowPathRefusal(FAILED(rebuilt) ? rebuilt : E_FAIL);
    return false;
  }
  const int n = t.m_arcVertices.GetSize();
  if (n > 0) {
    const PathArcVertex& last = t.m_arcVertices[n - 1];
    t.m_endPoint = KyGePoint3d(last.x, last.y, last.z);
    if (n > 1) {
      const PathArcVertex& before = t.m_arcVertices[n - 2];
      t.m_endDir = (KyGePoint3d(before.x, before.y, before.z) - t.m_endPoint).normal();
    }
  }
  t.ComputeEndCodes();
  const HRESULT saved = t.SavePath(3, 1);
  if (FAILED(saved))
    t.ShowPathRefusal(saved);
  return saved == S_OK;
}
