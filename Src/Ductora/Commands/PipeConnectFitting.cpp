// The 2D pipe command's last step: the pipe being drawn ends at a port of a fitting, a kit
// or another pipe (whose path it then takes over). The path, the stored records and the
// pipe's block change only when the whole connection succeeds.
#include "Commands/kyrCmd4Acad_Pipe.h"

#include "DuctoraModule.h"

#include <KyGeCircArc3d.h>
#include <KyrDebug.h>
#include <KyrTolerance.h>

#include "Commands/PipeEndConnection.h"
#include "Commands/PipeScriptFunctions.h"
#include "PipeVocabulary.h"
#include "PipeTools/PipeGeometry.h"
#include "resource.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTol = 1e-4;
constexpr DWORD kPipeChanged = 0x2000;

KyGePoint3d At(const PathArcVertex& v) { return KyGePoint3d(v.x, v.y, v.z); }

PathArcVertex Vertex(const KyGePoint3d& p) {
  PathArcVertex v;
  v.x = p.x, v.y = p.y, v.z = p.z;
  return v;
}

void ShowString(UINT id) {
  KyrStringW text;
  LoadResString(text, id);
  if (gpKyContext)
    gpKyContext->showMessage(text, 0);
}

bool SameDirection(const KyGeVector3d& a, const KyGeVector3d& b) {
  return IsNearlyEqual(a.x, b.x, kTol) && IsNearlyEqual(a.y, b.y, kTol) && IsNearlyEqual(a.z, b.z, kTol);
}

// sign x tan(s / 4) of the arc whose first point is q, with c its corner or end.
double BulgeOf(const KyGeCircArc3d& arc, const KyGePoint3d& q, const KyGePoint3d& c, const KyGeVector3d& normal) {
  double s = arc.endAng() - arc.startAng();
  if (s > kPi)
    s = 2.0 * kPi - s;
  const KyGeVector3d chord = c - q, toCentre = arc.center() - q;
  const double turn = chord.angleTo(toCentre, normal);
  return (turn > kPi ? -1.0 : 1.0) * std::tan(s / 4.0);
}

PathArcVertex ArcStart(const KyGePoint3d& p, const KyGeCircArc3d& arc, double bulge) {
  PathArcVertex v = Vertex(p);
  v.radius = arc.radius();
  v.bulge = bulge;
  const KyGePoint3d centre = arc.center();
  v.cx = centre.x, v.cy = centre.y, v.cz = centre.z;
  return v;
}

// The number of working planes ("WP1", "WP2", ...) of the object; 0 when it is not there.
int WorkingPlanes(const kyrWorkID& id) {
  if (!gpKyObjManager || IsEmptyWorkID(id))
    return 0;
  MObjPtr<IKyObject> object;
  gpKyObjManager->getObject(object, id);
  MComQIPtr<IKyParamObject, &IID_IKyParamObject> params(static_cast<IKyObject*>(object));
  if (!params)
    return 0;
  KyrNamedValueList list;
  if (FAILED(params->getParams(list, 1)))
    return 0;
  int n = 0;
  for (;;) {
    KyrStringW name;
    name.Format(kPrmWorkPlane, n + 1);
    EntityParam wp;
    if (!list.Lookup(name, wp))
      return n;
    ++n;
  }
}

} // namespace

int kyrCmd4Acad_Pipe::ConnectToFitting() {
  if (!tools || !tools->m_pPipe)
    return E_POINTER;
  CManipulationTools& t = *tools;
  // A refusal or failure leaves everything as it was: the working path and records are
  // restored here, the block by the steps that wrote it.
  const KyrArray<PathArcVertex> sections(t.m_sections), records(t.m_arcVertices);
  const kyrWorkID endLink = t.m_endLink;
  const KyGePoint3d portPoint = t.m_portPoint;
  const int currentBefore = current;
  const int result = Connect();
  if (result != 0) {
    t.m_sections = sections;
    t.m_arcVertices = records;
    t.m_endLink = endLink;
    t.m_portPoint = portPoint;
    current = currentBefore;
  }
  return result;
}

// What the steps of a connection hand on: the pipe's end (A), the port's side (B) and the
// shape chosen between them.
struct kyrCmd4Acad_Pipe::ConnectionPlan {
  IKyPartObject* pipe = nullptr;
  bool isPipe = false; // the end takes another pipe over
  bool kitEnd = false;
  // Held to the end of the connection, as the other pipe may be erased meanwhile.
  MObjPtr<IKyObject> picked;
  PipePartPtr pickedPart;
  double lmin = 0.0, r = 0.0;
  PipeConnection task;
  bool straightOnly = false;
  KyGePoint3d ptA, ptB;
  KyGeVector3d dirA, dirB;
  bool portAlongZ = false, portOffPlane = false;
  KyGeVector3d normal;
  int kind = 0; // 1 straight on, 2 one bend from t1 to t2, 3 two bends
  KyGePoint3d t1, t2;
  KyGeCircArc3d bend;
};

int kyrCmd4Acad_Pipe::Connect() {
  CManipulationTools& t = *tools;
  ConnectionPlan plan;
  plan.pipe = t.m_pPipe;

  // 1. May the object be connected?
  if (const int refused = CheckConnectable(t, plan))
    return refused;

  // 2. Where does the pipe come from?
  plan.lmin = t.m_minStraight, plan.r = t.m_minBendRadius;
  if (const int failed = FindConnectionStart(t, plan))
    return failed;

  // 3. Where does the pipe go?
  FindConnectionEnd(t, plan);

  // 4. Shape of the connection.
  if (const int refused = ChooseConnectionShape(t, plan))
    return refused;

  // 5. Path by kind.
  if (const int refused = LayPathByKind(t, plan))
    return refused;

  // 6. Ports along Z: the last straight turns up to the real port.
  if (plan.portAlongZ || plan.portOffPlane)
    RiseToPort(t, plan);

  // 7. Taking another pipe over: this pipe goes on along it to its start.
  kyrWorkID otherPipe;
  if (plan.isPipe) {
    if (const int failed = TakeOverOtherPipe(t, otherPipe))
      return failed;
  }

  // The kit at an internal-cone end, now that the connection is sure.
  if (plan.kitEnd) {
    const HRESULT kit = ChooseEndKit(t, 14, true);
    if (FAILED(kit)) {
      KYR_TRACE_CHECK_(u"ERRRET : ");
      return kit;
    }
  }

  // 8. Saving and connecting.
  return SaveAndLink(t, plan, otherPipe);
}

void kyrCmd4Acad_Pipe::RemoveCurrentRecord(CManipulationTools& t) {
  t.m_arcVertices.RemoveAt(current, 1);
  --current;
}

int kyrCmd4Acad_Pipe::CheckConnectable(CManipulationTools& t, ConnectionPlan& plan) {
  const EndConnectionKind end = ClassifyEndConnection(t);
  if (!end.connectable)
    return 1;
  plan.isPipe = end.isPipe, plan.kitEnd = end.kitEnd;
  if (!plan.isPipe && WorkingPlanes(t.m_endLink) == 0) {
    ShowString(IDS_PIPE_NO_WORKING_PLANES);
    return 1;
  }
  if (const UINT refusal = NodeSizeRefusal(t)) {
    ShowString(refusal);
    return 1;
  }
  if (gpKyObjManager)
    gpKyObjManager->getObject(plan.picked, t.m_endLink);
  if (!plan.picked)
    return E_FAIL;
  plan.pickedPart = static_cast<IKyObject*>(plan.picked);
  if (plan.pickedPart && !IsNearlyEqual(plan.pickedPart->getScale(), plan.pipe->getScale(), kTol)) {
    ShowString(IDS_PIPE_DIFFERENT_SCALE);
    return 1;
  }
  return 0;
}

// The stored records rebuilt from the working path; A is where the straight or the bend
// being drawn starts.
int kyrCmd4Acad_Pipe::FindConnectionStart(CManipulationTools& t, ConnectionPlan& plan) {
  const KyGeTol& tol = gModuleTol;
  if (current == 1 && std::fabs(t.m_startPoint.z) > 0.0 && t.m_sections.GetSize() > 1) {
    const KyGePoint3d moved = segStart + direction * (4.0 * plan.lmin + 4.0 * plan.r);
    t.m_sections[1].x = moved.x, t.m_sections[1].y = moved.y, t.m_sections[1].z = moved.z;
  }
  const HRESULT rebuilt = t.RebuildPath();
  if (FAILED(rebuilt)) {
    KYR_TRACE_CHECK_(u"ERRRET : ");
    return rebuilt;
  }
  KyrArray<PathArcVertex>& rec = t.m_arcVertices;
  current = rec.GetSize() - 1;
  PipeConnection& task = plan.task;
  if (returnState == 2) {
    if (current < 1)
      return E_FAIL;
    task.m_vecStartDir = direction;
    task.m_pntStart = segStart;
    plan.straightOnly = true;
    if (current == 9 && t.m_startDir.isPerpendicularTo(KyGeVector3d::kZAxis, tol) &&
        std::fabs(t.m_startPoint.z) > 0.0) {
      task.m_pntStart = At(rec[current - 1]);
      task.m_pntStart.z = 0.0;
    }
  } else if (returnState == 3) {
    if (current < 2)
      return E_FAIL;
    KyGePoint3d p0 = At(rec[current - 2]);
    if (current == 8 && t.m_startDir.isParallelTo(KyGeVector3d::kZAxis, tol)) {
      p0 = At(rec[0]);
      p0.z = 0.0;
    }
    const KyGePoint3d p1 = At(rec[current - 1]);
    if (p1.distanceTo(p0) < 1e-12)
      return E_FAIL;
    task.m_vecStartDir = (p1 - p0).normal();
    task.m_pntStart = p0;
    task.m_dStartLength = p1.distanceTo(p0);
  } else {
    return E_FAIL;
  }
  plan.dirA = task.m_vecStartDir;
  plan.ptA = task.m_pntStart;
  return 0;
}

// B is the port, or for a port out of the drawing plane a point in the plane in front of it.
void kyrCmd4Acad_Pipe::FindConnectionEnd(CManipulationTools& t, ConnectionPlan& plan) {
  const KyGeTol& tol = gModuleTol;
  plan.ptB = t.m_portPoint;
  plan.dirB = t.m_portDir.normal();
  plan.portAlongZ = t.m_portDir.isParallelTo(KyGeVector3d::kZAxis, tol);
  plan.portOffPlane =
      !plan.portAlongZ && t.m_portDir.isPerpendicularTo(KyGeVector3d::kZAxis, tol) && std::fabs(t.m_portPoint.z) > 0.0;
  if (plan.portAlongZ) {
    anchor = t.m_portPoint;
    state = 11;
    // The nested prompt has its own input; the drawing's stays for the prompts after it.
    MObjPtr<IEntityMonitor> outer = monitor;
    const int asked = RunPromptLoop();
    monitor = outer;
    plan.dirB = KyGeVector3d::kXAxis;
    KyGePoint3d from = anchor, to = cursor;
    from.z = to.z = 0.0;
    if (asked == 0 && to.distanceTo(from) > 1e-12)
      plan.dirB = (to - from).normal();
    plan.dirB.z = 0.0;
    plan.ptB.z = 0.0;
    plan.ptB = plan.ptB + plan.dirB * (3.0 * plan.lmin + 3.0 * plan.r);
  } else if (plan.portOffPlane) {
    plan.ptB.z = 0.0;
    plan.ptB = plan.ptB + plan.dirB * (4.0 * plan.lmin + 4.0 * plan.r);
  }
}

int kyrCmd4Acad_Pipe::ChooseConnectionShape(CManipulationTools& t, ConnectionPlan& plan) {
  plan.normal = t.m_planeNormal.length() > 1e-12 ? t.m_planeNormal.normal() : KyGeVector3d::kZAxis;
  if (connectWay == 3)
    return ChooseOneBend(t, plan);
  PipeConnection& task = plan.task;
  task.m_vecEndDir = plan.dirB;
  task.m_pntEnd = plan.ptB;
  task.m_dStartRadius = task.m_dEndRadius = plan.r;
  if (!task.FitStraights(plan.lmin, plan.straightOnly, plan.kind)) {
    ShowString(IDS_PIPE2D_DIALOG_REFUSED);
    return 1;
  }
  return 0;
}

// Connect way 3: one bend between the lines of A and B, or a turn back when they are parallel.
int kyrCmd4Acad_Pipe::ChooseOneBend(CManipulationTools& t, ConnectionPlan& plan) {
  const KyGePoint3d &ptA = plan.ptA, &ptB = plan.ptB;
  const KyGeVector3d &dirA = plan.dirA, &dirB = plan.dirB;
  const double lmin = plan.lmin, r = plan.r;
  const double angle = dirA.angleTo(dirB);
  if (IsNearlyEqual(angle, kPi, kTol)) {
    ShowString(IDS_PIPE_IMPOSSIBLE_CONNECTION);
    return 1;
  }
  if (IsNearlyEqual(angle, 0.0, kTol)) {
    KyGePoint3d f;
    if (!ProjectPointOnLine(ptA, dirA, ptB, f) || f.distanceTo(ptA) < 1e-12 || !SameDirection((f - ptA).normal(), dirA))
      return E_FAIL;
    if (2.0 * r > f.distanceTo(ptB)) {
      KyrStringW format, text;
      LoadResString(format, IDS_PIPE_BEND_RADIUS_LIMIT);
      text.Format(format, t.m_minBendInner);
      if (gpKyContext)
        gpKyContext->showMessage(text, 0);
      return 1;
    }
    plan.t2 = ptB + dirB * lmin;
    ProjectPointOnLine(ptA, dirA, plan.t2, plan.t1);
    const KyGePoint3d &t1 = plan.t1, &t2 = plan.t2;
    KyGePoint3d mid((t1.x + t2.x) / 2.0, (t1.y + t2.y) / 2.0, (t1.z + t2.z) / 2.0);
    mid = mid + dirA * (t1.distanceTo(t2) / 2.0);
    KyGe::ErrorCondition error = KyGe::kOk;
    plan.bend.set(t1, mid, t2, error);
    if (error != KyGe::kOk)
      return E_FAIL;
    plan.kind = 2;
    return 0;
  }
  KyGePoint3d f;
  if (!IntersectLines(ptA, ptA + dirA, ptB, ptB + dirB, f, 0))
    return E_FAIL;
  const bool ahead = f.distanceTo(ptA) > 1e-12 && f.distanceTo(ptB) > 1e-12 &&
                     SameDirection((f - ptA).normal(), dirA) && SameDirection((f - ptB).normal(), dirB);
  if (!ahead || !FilletArc(ptA, f, ptB, r, plan.bend) || FilletTangentPoint(ptA, f, ptB, r, 1, plan.t1) != 0 ||
      FilletTangentPoint(ptA, f, ptB, r, 2, plan.t2) != 0) {
    ShowString(IDS_PIPE_IMPOSSIBLE_CONNECTION);
    return 1;
  }
  plan.kind = 2;
  return 0;
}

// The records from A on rewritten by the kind; each straight must keep Lmin.
int kyrCmd4Acad_Pipe::LayPathByKind(CManipulationTools& t, ConnectionPlan& plan) {
  KyrArray<PathArcVertex>& rec = t.m_arcVertices;
  const KyGePoint3d &ptA = plan.ptA, &ptB = plan.ptB;
  const KyGeVector3d &dirA = plan.dirA, &dirB = plan.dirB;
  const double lmin = plan.lmin, r = plan.r;
  if (plan.kind == 1) {
    if (ptB.distanceTo(ptA) < lmin) {
      ShowString(IDS_PIPE_SHORT_STRAIGHT);
      return 1;
    }
    // From the turn prompt the bend being drawn is dropped and the drawn straight runs on
    // to the port: its old end kept would be a corner of no angle, which cannot be drawn.
    if (returnState == 3)
      RemoveCurrentRecord(t);
    rec[current] = Vertex(ptB);
  } else if (plan.kind == 2) {
    if (plan.t1.distanceTo(ptA) < lmin || plan.t2.distanceTo(ptB) < lmin) {
      ShowString(IDS_PIPE_SHORT_STRAIGHT);
      return 1;
    }
    if (returnState == 3)
      RemoveCurrentRecord(t);
    rec[current] = ArcStart(plan.t1, plan.bend, BulgeOf(plan.bend, ptA, plan.t1, plan.normal));
    rec.Add(Vertex(plan.t2));
    rec.Add(Vertex(ptB));
  } else if (plan.kind == 3) {
    double len1 = plan.task.m_dStartLength;
    KyGePoint3d c1 = ptA + dirA * len1;
    const KyGePoint3d c2 = ptB + dirB * plan.task.m_dEndLength;
    if (c2.distanceTo(c1) < lmin) {
      ShowString(IDS_PIPE_SHORT_STRAIGHT);
      return 1;
    }
    if (returnState == 3) {
      RemoveCurrentRecord(t);
      KyGePoint3d e1, e2, f;
      if (FilletTangentPoint(ptA, c1, c2, r, 1, e1) != 0 || FilletTangentPoint(ptA, c1, c2, r, 2, e2) != 0 ||
          !IntersectLines(ptA, c1, e2 + (c1 - e1), c2, f, 0))
        return E_FAIL;
      len1 = PointDistanceXY(ptA, f);
      c1 = ptA + dirA * len1;
    }
    KyGeCircArc3d first, second;
    KyGePoint3d a1, a2, b1, b2;
    if (!FilletArc(ptA, c1, c2, r, first) || FilletTangentPoint(ptA, c1, c2, r, 1, a1) != 0 ||
        FilletTangentPoint(ptA, c1, c2, r, 2, a2) != 0 || !FilletArc(c1, c2, ptB, r, second) ||
        FilletTangentPoint(c1, c2, ptB, r, 1, b1) != 0 || FilletTangentPoint(c1, c2, ptB, r, 2, b2) != 0)
      return E_FAIL;
    rec[current] = ArcStart(a1, first, BulgeOf(first, ptA, c1, plan.normal));
    rec.Add(Vertex(a2));
    rec.Add(ArcStart(b1, second, BulgeOf(second, c1, c2, plan.normal)));
    rec.Add(Vertex(b2));
    rec.Add(Vertex(ptB));
  } else {
    return E_FAIL;
  }
  current = rec.GetSize() - 1;
  return 0;
}

// From the point in front of the port a second connection climbs to the port itself; when
// it cannot be built the records stay as they are.
void kyrCmd4Acad_Pipe::RiseToPort(CManipulationTools& t, const ConnectionPlan& plan) {
  PipeConnection riser;
  riser.m_pntStart = plan.ptB;
  riser.m_vecStartDir = -plan.dirB;
  riser.m_pntEnd = t.m_portPoint;
  riser.m_vecEndDir = t.m_portDir;
  riser.m_dStartRadius = riser.m_dEndRadius = plan.r;
  KyrArray<PathArcVertex> rows;
  const HRESULT built =
      plan.portAlongZ ? t.BuildThreeSegmentConnection(riser, rows) : t.BuildFiveSegmentConnection(riser, rows);
  const int last = plan.portAlongZ ? 7 : 9;
  if (built == S_OK && rows.GetSize() > last) {
    RemoveCurrentRecord(t);
    for (int i = 1; i <= last; ++i)
      t.m_arcVertices.Add(rows[i]);
    current = t.m_arcVertices.GetSize() - 1;
  }
}

// The other pipe's records appended in reverse; the end then links to what that pipe's
// start was linked to, and otherPipe names the pipe to erase once all is saved.
int kyrCmd4Acad_Pipe::TakeOverOtherPipe(CManipulationTools& t, kyrWorkID& otherPipe) {
  KyrArray<PathArcVertex>& rec = t.m_arcVertices;
  KyrArray<PathArcVertex> other;
  kyrWorkID otherStart;
  const HRESULT read = FillPathFromEntity(t.m_endLink, nullptr, &other, &otherStart);
  if (FAILED(read)) {
    KYR_TRACE_CHECK_(u"ERRRET : ");
    return read;
  }
  const int n = other.GetSize();
  if (n == 0) {
    KYR_TRACE_CHECK_(u"ERRRET : ");
    return E_FAIL;
  }
  // Record j runs from the other pipe's point n - 1 - j; an arc on the other pipe's
  // record i (from point i to i + 1) starts here at point n - 2 - i.
  KyrArray<PathArcVertex> reversed;
  for (int j = 0; j < n; ++j) {
    PathArcVertex v = Vertex(At(other[n - 1 - j]));
    if (j < n - 1) {
      const PathArcVertex& arc = other[n - 2 - j];
      v.radius = arc.radius;
      v.bulge = -arc.bulge;
      v.cx = arc.cx, v.cy = arc.cy, v.cz = arc.cz;
    }
    reversed.Add(v);
  }
  RemoveCurrentRecord(t);
  for (int j = 1; j < n; ++j)
    rec.Add(reversed[j]);
  current = rec.GetSize() - 1;
  t.m_portPoint = At(rec[current]);
  otherPipe = t.m_endLink;
  t.m_endLink = otherStart;
  return 0;
}

int kyrCmd4Acad_Pipe::SaveAndLink(CManipulationTools& t, const ConnectionPlan& plan, const kyrWorkID& otherPipe) {
  IKyPartObject* pipe = plan.pipe;
  const KyrArray<BYTE> blockBefore(pipe->getExData());
  const auto undo = [&] { pipe->getExData() = blockBefore; };
  const HRESULT saved = t.SavePath(3, 1);
  if (FAILED(saved)) {
    KYR_TRACE_CHECK_(u"ERRRET : ");
    return saved;
  }
  pipe->getFlags() |= kPipeChanged;
  const kyrWorkID linked = t.m_endLink;
  const HRESULT connected = LinkPipeEnd(pipe, linked, t.m_portPoint);
  if (FAILED(connected)) {
    ReportError(connected, u"ERRRET zozor", __FILE__, __LINE__);
    undo();
    return connected;
  }
  pipe->getFlags() |= kPipeChanged;
  // The pipe is read back, then the merged pipe goes; a failure on the way undoes the
  // connection and the block.
  HRESULT step = t.ReadPipeParameters(0.0, 0.0, 0.0);
  if (SUCCEEDED(step))
    step = t.LoadPath();
  if (SUCCEEDED(step))
    step = t.BuildPipeDrawing(0);
  if (SUCCEEDED(step) && plan.isPipe)
    step = gpKyObjManager ? gpKyObjManager->eraseObjectById(otherPipe) : E_POINTER;
  if (FAILED(step)) {
    KYR_TRACE_CHECK_(u"ERRRET : ");
    MComQIPtr<IKyParamObject, &IID_IKyParamObject> paramPipe(pipe);
    if (paramPipe)
      paramPipe->disconnectObject(linked);
    undo();
    return step;
  }
  return 0;
}
