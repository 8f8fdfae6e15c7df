// The pipe engine's risers: the rows that lead a pipe end which points along Z, or lies
// off the drawing plane, into the plane with 90-degree bends of the smallest radius and
// straights of the shortest length.
#include "PipeTools/PipeTools.h"

#include <KyrDebug.h>
#include <KyrTolerance.h>

#include <cmath>

#include "PipeTools/PipeGeometry.h"

namespace {

// tan(22.5 degrees): the bulge of a 90-degree bend.
constexpr double kQuarterBulge = 0.41421356237309503;

bool Horizontal(const KyGeVector3d& v) { return v.isPerpendicularTo(KyGeVector3d::kZAxis, gPipeTol); }
bool Up(const KyGeVector3d& v) { return v.isCodirectionalTo(KyGeVector3d::kZAxis, gPipeTol); }
bool Down(const KyGeVector3d& v) {
  return v.isParallelTo(KyGeVector3d::kZAxis, gPipeTol) && !v.isCodirectionalTo(KyGeVector3d::kZAxis, gPipeTol);
}

PathArcVertex Plain(const KyGePoint3d& p) {
  PathArcVertex r;
  r.x = p.x, r.y = p.y, r.z = p.z;
  return r;
}

PathArcVertex Bend(const KyGePoint3d& p, double radius, bool positive, const KyGePoint3d& centre) {
  PathArcVertex r = Plain(p);
  r.radius = radius;
  r.bulge = positive ? kQuarterBulge : -kQuarterBulge;
  r.cx = centre.x, r.cy = centre.y, r.cz = centre.z;
  return r;
}

KyGePoint3d PointOf(const PathArcVertex& r) { return KyGePoint3d(r.x, r.y, r.z); }

} // namespace

HRESULT CManipulationTools::BuildVerticalTurn(const PipeConnection& task, KyrArray<PathArcVertex>& rows) {
  rows.RemoveAll();
  const double R = m_minBendRadius;
  const double L = m_minStraight;
  const KyGeVector3d& s = task.m_vecStartDir;
  const KyGeVector3d& e = task.m_vecEndDir;
  if (Horizontal(s)) {
    // Forward from the start: L along s, the bend, L against e.
    const KyGePoint3d& S = task.m_pntStart;
    const KyGePoint3d p1 = S + s * L;
    const KyGePoint3d c = p1 - e * R;
    const KyGePoint3d p2 = c + s * R;
    rows.Add(Plain(S));
    rows.Add(Bend(p1, R, Down(e), c));
    rows.Add(Plain(p2));
    rows.Add(Plain(p2 - e * L));
  } else if (Horizontal(e)) {
    // Backward from the end.
    const KyGePoint3d& E = task.m_pntEnd;
    const KyGePoint3d a = E + e * L;
    const KyGePoint3d c = a - s * R;
    const KyGePoint3d b = c + e * R;
    rows.Add(Plain(b - s * L));
    rows.Add(Bend(b, R, Down(s), c));
    rows.Add(Plain(a));
    rows.Add(Plain(E));
  } else {
    return E_NOTIMPL;
  }
  return rows.GetSize() == 4 ? S_OK : E_FAIL;
}

HRESULT CManipulationTools::BuildThreeSegmentConnection(const PipeConnection& task, KyrArray<PathArcVertex>& rows) {
  rows.RemoveAll();
  const double R = m_minBendRadius;
  const double L = m_minStraight;
  const KyGeVector3d& s = task.m_vecStartDir;
  const KyGeVector3d& e = task.m_vecEndDir;
  const KyGePoint3d& S = task.m_pntStart;
  const KyGePoint3d& E = task.m_pntEnd;
  KyGePoint3d q0, q1, q2, q4, q5, q7, c1, c2, c3;
  bool b1, b2, b3;
  if (Horizontal(s)) {
    // The end points along Z: built backward from it.
    q7 = E + e * (2.0 * (R + L));
    c3 = q7 - s * R;
    q5 = c3 + e * R;
    q4 = q5 - s * L;
    c2 = q4 - e * R;
    q2 = c2 - s * R;
    q1 = q2 - e * (std::fabs(q2.z) - R);
    c1 = q1 - s * R;
    q0 = c1 - e * R;
    b1 = Down(e);
    b2 = b3 = Up(e);
  } else if (Horizontal(e)) {
    // The start points along Z: built forward from it.
    q0 = S + s * (2.0 * (R + L));
    c1 = q0 - e * R;
    q1 = c1 + s * R;
    q2 = q1 - e * L;
    c2 = q2 - s * R;
    q4 = c2 - e * R;
    q5 = q4 - s * (std::fabs(q4.z) - R);
    c3 = q5 - e * R;
    q7 = c3 - s * R;
    b1 = b2 = Down(s);
    b3 = Up(s);
  } else {
    return E_NOTIMPL;
  }
  rows.Add(Plain(S));
  rows.Add(Bend(q0, R, b1, c1));
  rows.Add(Plain(q1));
  rows.Add(Bend(q2, R, b2, c2));
  rows.Add(Plain(q4));
  rows.Add(Bend(q5, R, b3, c3));
  rows.Add(Plain(q7));
  rows.Add(Plain(E));
  return rows.GetSize() == 8 ? S_OK : E_FAIL;
}

HRESULT CManipulationTools::BuildFiveSegmentConnection(const PipeConnection& task, KyrArray<PathArcVertex>& rows) {
  rows.RemoveAll();
  PipeConnection a = task;
  PipeConnection b = task;
  const double startZ = task.m_pntStart.z;
  const double endZ = task.m_pntEnd.z;
  const bool startOff = !IsNearlyEqual(startZ, 0.0, 1e-4);
  const bool endOff = !IsNearlyEqual(endZ, 0.0, 1e-4);
  // The turn goes away from the plane, so that the three bends after it have the room of
  // their first vertical run whatever the height of the end: they rise on past the turn
  // and come down into the plane, every run at least the shortest straight.
  if (startOff)
    a.m_vecEndDir = startZ > 0.0 ? -KyGeVector3d::kZAxis : KyGeVector3d::kZAxis;
  if (endOff)
    a.m_vecStartDir = endZ > 0.0 ? -KyGeVector3d::kZAxis : KyGeVector3d::kZAxis;

  KyrArray<PathArcVertex> turn;
  ERRRET(BuildVerticalTurn(a, turn));
  if (startOff) {
    b.m_pntStart = PointOf(turn[2]);
    // On in the direction the turn runs where it ends.
    b.m_vecStartDir = -a.m_vecEndDir;
  }
  if (endOff) {
    b.m_pntEnd = PointOf(turn[1]);
    b.m_vecEndDir = (PointOf(turn[0]) - PointOf(turn[1])).normal();
  }
  KyrArray<PathArcVertex> three;
  ERRRET(BuildThreeSegmentConnection(b, three));

  if (startOff) {
    for (int i = 0; i < 3; ++i)
      rows.Add(turn[i]);
    for (int i = 1; i < 8; ++i)
      rows.Add(three[i]);
  } else if (endOff) {
    for (int i = 0; i < 7; ++i)
      rows.Add(three[i]);
    for (int i = 1; i < 4; ++i)
      rows.Add(turn[i]);
  }
  return rows.GetSize() == 10 ? S_OK : E_FAIL;
}
