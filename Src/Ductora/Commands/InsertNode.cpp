/*
 * Splits a pipe at a point on one of its straights and joins the two parts with an angle fitting,
 * the node. Execute runs fixed steps: pick the straight and distance, choose the node, pick its
 * first port, cut the source, make a second pipe from the rest of the path and refit its start to
 * another port. While the user picks, the input calls OnMonitorInput, which goes by the stage
 * member and leaves its findings in members that the next step reads. CutSourcePipe must run
 * before CreateSecondPipe, which works from the uncut path and cut index it saved. The steps run
 * inside one undo group, which EndRun closes or undoes according to the result. The helpers ahead
 * of the command rebuild a path's start as one fillet or as an S-shape with two bends.
 */
#include "Commands/InsertNode.h"

#include "DuctoraModule.h"

#include <KyrDebug.h>
#include <KyrDialogUtils.h>
#include <KyrHostUtils.h>

#include "Commands/PipeScriptFunctions.h"
#include "PipeSettings.h"
#include "PipeVocabulary.h"
#include "PipeTools/PipeGeometry.h"
#include "resource.h"

#include <KyGeCircArc3d.h>

#include <cmath>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr int kHostParamSuspend = 1051;
constexpr DWORD kHostParamFlags = 0x8000;
constexpr int kHost3D = 8192;
// A mask of several host bits, tested with &, whereas kHost3D is compared with the whole host
// type.
constexpr int kHost2DMask = 0x5000;
constexpr double kDimensionOffset = 50.0;
constexpr double kTextOffset = 4.0;
constexpr double kTextHeight = 7.0;
constexpr double kArrowSize = 5.0;
constexpr double kBackArrowDistance = 10.0;
// Set on the node and on the second pipe; kKitFlag goes on a kit that was moved to the node.
constexpr DWORD kNodeFlag = 0x2000;
constexpr DWORD kKitFlag = 0x1000;
constexpr double kRunDisplay = 0.01;
// The nipple and sleeve nut templates for the free ends of an external-cone second pipe.
constexpr double kNippleTemplate = 19074439986691.0;
constexpr double kNutTemplate = 19073422918121.0;
constexpr DWORD kOpenTemplate = 0x1000;
constexpr int kGeomLine = KYRGEOM_LINE;
constexpr int kGeomCylinder = KYRGEOM_CYLINDER;
// Entry i is the kind under which PrepareGraphics registers arrays[i], so the order must match
// INA_LINES, INA_ARROWS and INA_TEXTS.
constexpr int kKinds[INA_COUNT] = {KYRGEOM_LINE, KYRGEOM_ARROW, KYRGEOM_TEXT};

void Trace(const WCHAR* text, int line) {
  KyrTraceW(text, KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, __FILE__, line);
}
// A failing step: reported as the run's breaking error.
HRESULT Fail(HRESULT hr, int line) {
  // The code is handed back unchanged, so a step can report and return in one statement.
  ReportError(hr, u"ERRBREAK zozor", __FILE__, line);
  return hr;
}

// A missing parameter leaves the output as it was. The parameter's type is not checked.
bool Text(const KyrNamedValueList& params, const WCHAR* name, KyrStringW& text) {
  EntityParam p;
  if (!params.Lookup(name, p))
    return false;
  text = p.m_strText;
  return true;
}
// On a missing parameter the value stays as the caller set it, so a default can be put in
// beforehand.
bool Number(const KyrNamedValueList& params, const WCHAR* name, double& value) {
  EntityParam p;
  if (!params.Lookup(name, p))
    return false;
  value = p.m_dValue;
  return true;
}

// An empty pointer stands for a null id, a missing manager or an object not found; callers must
// test it.
MObjPtr<IKyObject> ObjectOf(const kyrWorkID& id) {
  MObjPtr<IKyObject> object;
  if (gpKyObjManager && !kyrIsNullWorkID(id))
    gpKyObjManager->getObject(object, id);
  return object;
}
PipePartPtr PartOf(const kyrWorkID& id) {
  MObjPtr<IKyObject> object = ObjectOf(id);
  return PipePartPtr(static_cast<IKyObject*>(object));
}
bool ParamsOf(IUnknown* object, KyrNamedValueList& params) {
  MComQIPtr<IKyParamObject, &IID_IKyParamObject> p(object);
  return p && SUCCEEDED(p->getParams(params, 1));
}

EntityParam NumberParam(const WCHAR* name, double value) {
  EntityParam p;
  p.m_strName = name;
  p.m_nType = KYRPARAM_NUMBER;
  p.m_dValue = value;
  return p;
}
EntityParam PointParam(const WCHAR* name, const KyGePoint3d& point) {
  EntityParam p;
  p.m_strName = name;
  p.m_nType = KYRPARAM_POINT;
  p.m_point = point;
  return p;
}
EntityParam VectorParam(const WCHAR* name, const KyGeVector3d& vector) {
  EntityParam p;
  p.m_strName = name;
  p.m_nType = KYRPARAM_VECTOR;
  p.m_vector = vector;
  return p;
}

// A perpendicular of a unit vector: in the XY plane when it can be, else along X.
KyGeVector3d Perpendicular(const KyGeVector3d& v) {
  // For (1,0,0) this gives (0,1,0). For a vector along Z the product vanishes and the next one, X
  // cross Z, gives (0,-1,0).
  KyGeVector3d p = KyGeVector3d::kZAxis.crossProduct(v);
  if (p.length() < 1e-9)
    p = KyGeVector3d::kXAxis.crossProduct(v);
  if (p.length() < 1e-9)
    p = KyGeVector3d::kYAxis.crossProduct(v);
  return p.normal();
}

DWORD DefaultColour(int id, DWORD missing) {
  int value = 0;
  // The fallback is used only when there is no manager or the read fails; a stored 0 is taken as a
  // colour.
  if (gpKyDefParamManager && SUCCEEDED(gpKyDefParamManager->getParamInt(id, &value, kHostParamFlags, 0)))
    return static_cast<DWORD>(value);
  return missing;
}

KyrEntityGeometry Line(const KyGePoint3d& a, const KyGePoint3d& b, DWORD colour) {
  KyrEntityGeometry g;
  g.setLine(a, b);
  g.setColor(colour);
  return g;
}
// An arrowhead whose tip is at the point, pointing along the direction.
KyrEntityGeometry Arrowhead(const KyGePoint3d& tip, const KyGeVector3d& pointing, double size, DWORD colour) {
  KyrEntityGeometry g;
  // setArrow starts from the base, so the base is set back from the tip: tip (10,0,0), direction
  // (1,0,0) and size 5 start it at (5,0,0).
  g.setArrow(tip - pointing * size, pointing, size, size);
  g.setColor(colour);
  return g;
}
KyrEntityGeometry TextAt(const KyGePoint3d& at, const WCHAR* text, const KyGeVector3d& along, DWORD colour) {
  KyrEntityGeometry g;
  g.setText(at, text, kTextHeight);
  g.setTextDirection(along);
  g.setColor(colour);
  return g;
}

// Reads a typed distance with "%lf" after turning a decimal comma into a point (what follows
// the number is not looked at). False when no number reads, or for one that is not finite.
bool ReadDistance(const KyrStringW& text, double& value) {
  std::string narrow;
  // "12,5 mm" is copied as "12.5 mm" and reads as 12.5. Copying stops at the first character
  // outside ASCII, so the narrowing cast cannot change one.
  for (const WCHAR* c16 = text; c16 && *c16; ++c16) {
    const WCHAR c = *c16;
    if (c > 0x7F)
      break; // no part of a number

    narrow += c == u',' ? '.' : static_cast<char>(c);
  }
  double read = 0.0;
  if (std::sscanf(narrow.c_str(), "%lf", &read) != 1 || !std::isfinite(read))
    return false;
  value = read;
  return true;
}

bool Finite(const KyGePoint3d& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
bool Finite(const KyGeVector3d& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
template <class Record> KyGePoint3d At(const Record& r) { return KyGePoint3d(r.x, r.y, r.z); }
// Moves a record without touching its radius, bulge, centre or link; the refits rely on this to
// keep an end record's bend.
template <class Record> void SetAt(Record& r, const KyGePoint3d& p) { r.x = p.x, r.y = p.y, r.z = p.z; }

// ---- The refit of the second pipe's start onto a later straight ----

struct RefitInput {
  KyGePoint3d ptA;     // the port
  KyGeVector3d dirA;   // its direction (unit)
  KyGeVector3d normal; // the pipe's normal, for the bulges' sign
  double radius = 0.0;
  // The shortest straight allowed between the port and the first bend, and between the last bend
  // and the target point.
  double lmin = 0.0;
  // A far end along Z makes RefitArcPath assume a longer end straight and keep more records when
  // it thins the path.
  bool endAlongZ = false;
  // Looked at only when endAlongZ is false; it has the same two effects with larger numbers.
  bool endRaised = false;
  bool endConnected = false;
};

// The straight a shape aims at: ptB the point of record q, dirB from it towards record p.
struct RefitTarget {
  KyGePoint3d ptB;
  KyGeVector3d dirB;
};
template <class Record> bool TargetOf(const KyrArray<Record>& records, int p, int q, RefitTarget& target) {
  // Both indices must exist and p must come first; the callers lean on this instead of checking
  // the record count themselves.
  if (p < 0 || q >= records.GetSize() || p >= q)
    return false;
  // dirB runs against the path, so that the new shape and the old straight approach each other.
  // Records p at (0,0,0) and q at (100,0,0) give ptB (100,0,0) and dirB (-1,0,0).
  target.ptB = At(records[q]);
  const KyGeVector3d back = At(records[p]) - target.ptB;
  if (!Finite(back) || back.length() < 1e-9)
    return false;
  target.dirB = back.normal();
  return true;
}

// Tests direction and not just parallelism: opposite vectors are pi apart and fail. The limit is
// 1e-4 radians.
bool SameWay(const KyGeVector3d& a, const KyGeVector3d& b) { return a.angleTo(b) <= 1e-4; }

// One fillet from the port onto the target straight: the corner F where both lines meet
// ahead of their points, the bend's arc and tangent points, each straight at least Lmin.
bool FilletOnto(const RefitInput& in, const RefitTarget& target, KyGePoint3d& f, KyGeCircArc3d& arc, KyGePoint3d& t1,
                KyGePoint3d& t2) {
  const KyGePoint3d& ptB = target.ptB;
  if (!IntersectLines(in.ptA, in.ptA + in.dirA, ptB, ptB + target.dirB, f, 0))
    return false;
  // The infinite lines may also meet behind the port or behind ptB. Such a corner would make the
  // pipe double back, so F must lie ahead of both points.
  const KyGeVector3d toA = f - in.ptA, toB = f - ptB;
  if (toA.length() < 1e-9 || toB.length() < 1e-9 || !SameWay(toA.normal(), in.dirA) ||
      !SameWay(toB.normal(), target.dirB))
    return false;
  // The two helpers report differently: FilletArc answers true on success, FilletTangentPoint
  // answers 0.
  if (!FilletArc(in.ptA, f, ptB, in.radius, arc) || FilletTangentPoint(in.ptA, f, ptB, in.radius, 1, t1) != 0 ||
      FilletTangentPoint(in.ptA, f, ptB, in.radius, 2, t2) != 0)
    return false;
  // Example: a port at the origin along X and a target (100,100,0) heading down -Y meet at F
  // (100,0,0). Radius 20 puts the tangent points at (80,0,0) and (100,20,0), so both straights are
  // 80 long and pass for an Lmin of 50.
  return t1.distanceTo(in.ptA) >= in.lmin && t2.distanceTo(ptB) >= in.lmin;
}

// The two corners of an S-shape from the port onto the target straight, whose end length
// starts at endLength; false unless the fit gives two bends.
bool SShapeOnto(const RefitInput& in, const RefitTarget& target, double endLength, KyGePoint3d& c1, KyGePoint3d& c2) {
  PipeConnection task;
  task.m_pntStart = in.ptA;
  task.m_vecStartDir = in.dirA;
  task.m_pntEnd = target.ptB;
  task.m_vecEndDir = target.dirB;
  task.m_dStartRadius = task.m_dEndRadius = in.radius;
  task.m_dStartLength = in.lmin;
  task.m_dEndLength = endLength;
  int kind = 0;
  // FitStraights may succeed with another shape; only kind 3 gives the two bends that the callers
  // write into the path.
  if (!task.FitStraights(in.lmin, true, kind) || kind != 3)
    return false;
  // The corners come from the start and end lengths as FitStraights left them in the task, not
  // from those passed in. c1 lies on the port's line and c2 on the target's.
  c1 = in.ptA + in.dirA * task.m_dStartLength;
  c2 = target.ptB + target.dirB * task.m_dEndLength;
  return Finite(c1) && Finite(c2);
}

// sign x tan(s / 4) of the arc whose first point is q, with c its corner or end: negative
// when the centre lies clockwise of q->c about the normal.
double BulgeOf(const KyGeCircArc3d& arc, const KyGePoint3d& q, const KyGePoint3d& c, const KyGeVector3d& normal) {
  constexpr double kPi = 3.14159265358979323846;
  // The bulge describes the shorter arc: a sweep of 270 degrees is taken as 90, whose bulge is
  // tan(22.5 degrees), about 0.414.
  double sweep = arc.endAng() - arc.startAng();
  if (sweep > kPi)
    sweep = 2.0 * kPi - sweep;
  // Measured about the normal. With q to c along X and the normal along Z, a centre towards +Y is
  // at 90 degrees and gives a positive bulge; one towards -Y is at 270 degrees and gives a
  // negative one.
  const double turn = (c - q).angleTo(arc.center() - q, normal);
  return (turn > kPi ? -1.0 : 1.0) * std::tan(sweep / 4.0);
}

PathArcVertex Plain(const KyGePoint3d& p) {
  PathArcVertex v;
  SetAt(v, p);
  return v;
}
// In an arc path a bend takes two records: this one at its first tangent point, with centre,
// radius and bulge, and a plain one at its second.
PathArcVertex ArcStart(const KyGePoint3d& p, const KyGeCircArc3d& arc, double bulge) {
  PathArcVertex v = Plain(p);
  v.radius = arc.radius();
  v.bulge = bulge;
  const KyGePoint3d centre = arc.center();
  v.cx = centre.x, v.cy = centre.y, v.cz = centre.z;
  return v;
}
// In a point path a bend is a single record at the corner, carrying the radius; no tangent points
// are stored.
PathVertex Corner(const KyGePoint3d& p, double radius, int32_t link) {
  PathVertex v;
  SetAt(v, p);
  v.radius = radius;
  v.ucsLink = link;
  return v;
}

// Records are taken out at index 2 until at most k are left.
template <class Record> void ThinTo(KyrArray<Record>& records, int k) {
  // Records 0 and 1 survive because the callers overwrite them, and the tail survives because it
  // holds the far end. Seven records thinned to four lose 2, 3 and 4 and keep 0, 1, 5 and 6.
  while (records.GetSize() > k && records.GetSize() > 2)
    records.RemoveAt(2, 1);
}
// Record i becomes r; one past the end is appended.
template <class Record> void Put(KyrArray<Record>& records, int i, const Record& r) {
  if (i < records.GetSize())
    records[i] = r;
  else
    records.Add(r);
}

// Pass 0 to 2 of a point path (versions 2 and 4): the fillet (passes 0 and 2), then the
// S-shape. True with the records rewritten; false with them as they were.
bool RefitPointPath(const RefitInput& in, int pass, KyrArray<PathVertex>& records) {
  const int n = records.GetSize();
  RefitTarget target;
  // Pass 0 aims the fillet at the straight between records 1 and 2 and keeps what follows it. Pass
  // 1 leaves the fillet out, and pass 2 aims it at the last straight.
  if (pass != 1 && TargetOf(records, pass == 0 ? 1 : n - 2, pass == 0 ? 2 : n - 1, target)) {
    KyGePoint3d f, t1, t2;
    KyGeCircArc3d arc;
    if (FilletOnto(in, target, f, arc, t1, t2)) {
      // Thinning to three brings the last record to index 2, so the code below finds its target
      // there in both passes.
      if (pass == 2 && n > 3)
        ThinTo(records, 3);
      // Copied before index 2 is overwritten, because the radius and link of a bend at the target
      // must be kept.
      const PathVertex q = records[2];
      Put(records, 0, Corner(in.ptA, 0.0, 0));
      Put(records, 1, Corner(f, in.radius, 0));
      Put(records, 2, Corner(target.ptB, q.radius, q.ucsLink));
      return true;
    }
  }
  // The S-shape takes two corners, so pass 0 aims one straight further on, from record 2 to 3, and
  // only where at least six records exist. The later passes aim at the last straight.
  const bool aims = pass == 0 ? n >= 6 && TargetOf(records, 2, 3, target) : TargetOf(records, n - 2, n - 1, target);
  if (!aims)
    return false;
  const int q = pass == 0 ? 3 : n - 1;
  KyGePoint3d c1, c2;
  if (!SShapeOnto(in, target, At(records[q - 1]).distanceTo(target.ptB), c1, c2))
    return false;
  // Copied first, since a short path overwrites it: with three records the last one is index 2,
  // which becomes the second corner, and the end is then appended as record 3.
  const PathVertex last = records[q];
  if (pass > 0 && n > 4)
    ThinTo(records, 4);
  Put(records, 0, Corner(in.ptA, 0.0, 0));
  Put(records, 1, Corner(c1, in.radius, 1));
  Put(records, 2, Corner(c2, in.radius, 1));
  Put(records, 3, Corner(target.ptB, last.radius, last.ucsLink));
  return true;
}

// Pass 0 to 2 of an arc path (version 3). Under four records neither shape is tried.
bool RefitArcPath(const RefitInput& in, int pass, KyrArray<PathArcVertex>& records) {
  const int n = records.GetSize();
  if (n < 4)
    return false;
  RefitTarget target;
  // Record 1 starts the first bend and record 2 ends it, so the straight from 2 to 3 is the first
  // one after that bend.
  if (pass != 1 && TargetOf(records, pass == 0 ? 2 : n - 2, pass == 0 ? 3 : n - 1, target)) {
    KyGePoint3d f, t1, t2;
    KyGeCircArc3d arc;
    if (FilletOnto(in, target, f, arc, t1, t2)) {
      // Taken before thinning, after which n - 1 is no longer the last index.
      const PathArcVertex q = records[pass == 0 ? 3 : n - 1];
      if (pass == 2 && n > 4)
        ThinTo(records, in.endAlongZ ? 10 : (in.endRaised ? 12 : 4));
      // Where records follow the target, another bend may start there, so its radius, bulge and
      // centre are kept and only its position is set. Where the path ends there, a plain record is
      // enough.
      PathArcVertex end = Plain(target.ptB);
      if (records.GetSize() > 4) {
        end = q;
        SetAt(end, target.ptB);
      }
      Put(records, 0, Plain(in.ptA));
      // The bulge's sign is judged from the port towards the tangent point, which is the direction
      // in which the pipe leaves the port.
      Put(records, 1, ArcStart(t1, arc, BulgeOf(arc, in.ptA, t1, in.normal)));
      Put(records, 2, Plain(t2));
      Put(records, 3, end);
      return true;
    }
  }
  // After two bends of two records each the next straight runs from record 4 to 5, which needs at
  // least six records.
  const bool aims = pass == 0 ? n >= 6 && TargetOf(records, 4, 5, target) : TargetOf(records, n - 2, n - 1, target);
  if (!aims)
    return false;
  // With Lmin 50 and radius 40 the end straight starts at 2 x 50 + 3 x 40 = 220 for an end along
  // Z, at 3 x 50 + 4 x 40 = 310 for a raised end, and at 50 otherwise.
  const double endLength =
      in.endAlongZ ? 2.0 * in.lmin + 3.0 * in.radius : (in.endRaised ? 3.0 * in.lmin + 4.0 * in.radius : in.lmin);
  KyGePoint3d c1, c2, a1, a2, b1, b2;
  KyGeCircArc3d first, second;
  // Both bends must be buildable: a fit whose fillet cannot be made is no S-shape.
  if (!SShapeOnto(in, target, endLength, c1, c2) || !FilletArc(in.ptA, c1, c2, in.radius, first) ||
      FilletTangentPoint(in.ptA, c1, c2, in.radius, 1, a1) != 0 ||
      FilletTangentPoint(in.ptA, c1, c2, in.radius, 2, a2) != 0 || !FilletArc(c1, c2, target.ptB, in.radius, second) ||
      FilletTangentPoint(c1, c2, target.ptB, in.radius, 1, b1) != 0 ||
      FilletTangentPoint(c1, c2, target.ptB, in.radius, 2, b2) != 0)
    return false;
  // Read before thinning moves the indices. The S-shape fills six records, so the target becomes
  // record 5 and keeps its bend data only if more records follow.
  const PathArcVertex q = records[pass == 0 ? 5 : n - 1];
  if (pass > 0 && n > 6)
    ThinTo(records, in.endAlongZ ? 14 : (in.endRaised ? 16 : 6));
  PathArcVertex end = Plain(target.ptB);
  if (records.GetSize() > 6) {
    end = q;
    SetAt(end, target.ptB);
  }
  // The six records are the port, start and end of the first bend, start and end of the second
  // bend, and the target. Nothing was changed before this point except by thinning, which follows
  // the last test that can fail.
  Put(records, 0, Plain(in.ptA));
  Put(records, 1, ArcStart(a1, first, BulgeOf(first, in.ptA, c1, in.normal)));
  Put(records, 2, Plain(a2));
  Put(records, 3, ArcStart(b1, second, BulgeOf(second, c1, c2, in.normal)));
  Put(records, 4, Plain(b2));
  Put(records, 5, end);
  return true;
}

// Whether the path block manager finds the bytes a sound block.
bool SoundBlock(KyrArray<BYTE>& data) {
  // An empty block, a manager that cannot be made and a refused block all count as unsound, so the
  // refit gives up instead of keeping the bytes.
  if (data.GetSize() == 0)
    return false;
  IDuctoraExDataManager* manager = nullptr;
  if (FAILED(CreateIExDataManager(&manager)) || !manager)
    return false;
  BYTE* bytes = data.GetData();
  const bool sound =
      SUCCEEDED(manager->SetExDataPtr(&bytes, -1, static_cast<size_t>(data.GetSize()))) && manager->IsValid();
  manager->release();
  return sound;
}

} // namespace

double DistanceAlongPolyline(const KyrArray<KyGePoint3d>& points, const KyGePoint3d& point, const KyGeTol& tol) {
  // Returns the length up to the first segment that passes within the tolerance. For (0,0),
  // (100,0), (100,50) and the point (100,20), the first segment is 20 away and adds 100, the
  // second is met at 0.4 of its 50, and the result is 120. A result of 0 means either the start or
  // a point off the line.
  double along = 0.0;
  for (int i = 0; i + 1 < points.GetSize(); ++i) {
    const KyGePoint3d& a = points[i];
    const KyGePoint3d& b = points[i + 1];
    const KyGeVector3d ab = b - a;
    const double len = ab.length();
    // Coinciding vertices are passed over, as the projection would divide by zero.
    if (len > 1e-12) {
      double t = (point - a).dotProduct(ab) / (len * len);
      // Clamping makes the foot an end of the segment when the point projects beyond it, so a
      // point past the end is not taken to lie on the line.
      t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
      const KyGePoint3d foot = a + ab * t;
      if (foot.distanceTo(point) <= tol.equalPoint())
        return along + len * t;
    }
    along += len;
  }
  return 0.0;
}

// ---------------------------------------------------------------------------------
// The handler

void InsertNodeCommand(KYRVariant* pArg) {
  kyrCmd_InsertNodeIntoPipe* command = new kyrCmd_InsertNodeIntoPipe;
  bool suspended = false;
  const bool drafting = gpKyContext && (gpKyContext->getHostType() & kHost2DMask);
  if (drafting && gpKyDefParamManager) {
    // The setting is turned off for the run only if it could be read and was on, and only then is
    // it turned on again; a setting the user had off stays off.
    bool on = false;
    if (SUCCEEDED(gpKyDefParamManager->getParamBool(kHostParamSuspend, &on, kHostParamFlags, 0)) && on) {
      gpKyDefParamManager->setParam(kHostParamSuspend, KYRVariant(false), kHostParamFlags);
      suspended = true;
    }
  }
  command->Execute(pArg);
  if (suspended)
    gpKyDefParamManager->setParam(kHostParamSuspend, KYRVariant(true), kHostParamFlags);
  delete command;
}

// ---------------------------------------------------------------------------------
// The command

kyrCmd_InsertNodeIntoPipe::kyrCmd_InsertNodeIntoPipe() : kyrCmd(nullptr, u"Insert node into pipe", 0) {}

kyrCmd_InsertNodeIntoPipe::~kyrCmd_InsertNodeIntoPipe() {
  if (preview && gpKyContext && (gpKyContext->getHostType() & kHost2DMask))
    preview->clear();
  preview.Release();
  // Covers a run that ended without ClearGraphics. That method releases the view and clears the
  // ids, so after it nothing is removed twice.
  if (view)
    for (const kyrWorkID& id : arrayIds)
      if (!kyrIsNullWorkID(id))
        view->removeArray(id);
}

// A null id or an object that is no part is ignored, so EndRun may call this for a second pipe
// that was not made.
void kyrCmd_InsertNodeIntoPipe::SetDisplay(const kyrWorkID& id, double value) {
  PipePartPtr part = PartOf(id);
  if (part)
    if (IKyDisplayObject* display = part->getDisplayObject())
      display->setDisplayValue(value);
}

HRESULT kyrCmd_InsertNodeIntoPipe::Execute(KYRVariant*) {
  // -1 stands for a kit type the pipe does not give; StartSecondPipe tests for it.
  for (int& k : kitTypes)
    k = -1;
  // These values stand in for the old kit's placement when MoveOldEndKit does not run.
  savedKitPoint = KyGePoint3d(0, 0, 0);
  savedKitDirection = KyGeVector3d(1, 0, 0);
  HRESULT result = S_OK;
  MObjPtr<IKyObject> groupObject;
  MComQIPtr<IKyUndoGroup, &IID_IKyUndoGroup> group;
  bool begun = false;
  bool keptByUser = false;
  const int hostType = gpKyContext ? gpKyContext->getHostType() : 0;
  // The first step that fails ends the run with its result.
  do {
    // 2. The undo group.
    result = BeginUndoGroup(groupObject, group);
    if (FAILED(result))
      break;
    // From here on EndRun must close the group; before this point there is none to close.
    begun = true;

    // 3. The input.
    MObjPtr<IKyDocument> document;
    result = OpenInput(document);
    if (FAILED(result))
      break;

    // 4. The preview.
    result = OpenPreview(document, hostType);
    if (FAILED(result))
      break;

    // 5. The straight. The options outlive the pick: the input was handed their address.
    PickOptions options;
    result = PickStraight(hostType, options);
    if (FAILED(result))
      break;

    // 6. The typed distance.
    TakeTypedDistance();

    // 7. The node.
    result = ChooseNode();
    if (FAILED(result))
      break;

    // 8. The source pipe's own tools.
    result = SetUpSourceTools();
    if (FAILED(result))
      break;

    // 9. The kit types of an internal-cone pipe.
    if (intCone) {
      result = ReadKitTypes();
      if (FAILED(result))
        break;
    }

    // 10. The port that meets the first part.
    result = PickFirstPort();
    if (FAILED(result))
      break;

    // 11. The cut.
    result = CutSourcePipe();
    if (FAILED(result)) {
      Fail(result, __LINE__);
      break;
    }

    // 12. The kit at the node.
    if (intCone) {
      result = PlaceKitAtNode();
      if (FAILED(result))
        break;
    }

    // 13. The second pipe and its start at the node; without that start the user chooses.
    const bool started = MakeSecondPipe(result);
    // The answer replaces the result: No turns it into success, so that EndRun keeps what was
    // built, and any other answer makes EndRun undo it.
    if (!started)
      result = AskUndoOrKeep(keptByUser);

    // 14. Finishing the second pipe (also one the user kept).
    if (!kyrIsNullWorkID(secondPipe) && (started || keptByUser))
      result = CompleteSecondPipe(started);
  } while (false);

  // Without a second pipe the run failed, unless the user kept what was built.
  if (kyrIsNullWorkID(secondPipe) && !keptByUser && SUCCEEDED(result))
    result = E_FAIL;
  if (begun)
    EndRun(result, group);
  // The input was given this command as its sink, so it is let go before the caller deletes the
  // command.
  monitor.Release();
  return result;
}

// The caller owns both pointers, so the group stays alive until EndRun ends it or rolls it back.
HRESULT kyrCmd_InsertNodeIntoPipe::BeginUndoGroup(MObjPtr<IKyObject>& groupObject,
                                                  MComQIPtr<IKyUndoGroup, &IID_IKyUndoGroup>& group) {
  if (gpKyObjManager)
    gpKyObjManager->createObject(groupObject, CLSID_KyUndoGroup, 0);
  group = static_cast<IKyObject*>(groupObject);
  if (!group) {
    Trace(u"ERRBREAK : no undo group", __LINE__);
    return E_FAIL;
  }
  const HRESULT begun = group->begin();
  if (FAILED(begun))
    Fail(begun, __LINE__);
  return begun;
}

HRESULT kyrCmd_InsertNodeIntoPipe::OpenInput(MObjPtr<IKyDocument>& document) {
  IUnknown* unknown = nullptr;
  if (gpKyContext && gpKyContext->createInput(&unknown) == S_OK && unknown) {
    // The assignment takes a reference of its own; the one from createInput is released on the
    // next line.
    monitor = unknown;
    unknown->Release();
  }
  if (gpKyDocManager)
    gpKyDocManager->getActiveDocument(document);
  if (!monitor || !document) {
    Trace(u"ERRBREAK : no input or no document", __LINE__);
    return E_POINTER;
  }
  // The sink is set here without options; PickStraight sets it again together with its own.
  monitor->setSink(this, nullptr);
  // In stage 1 OnMonitorInput does nothing, so a callback that comes before the first pick has no
  // effect.
  stage = 1;
  return S_OK;
}

// The host's preview on the 2D drafting hosts, the command's own 3D preview on the 3D host.
HRESULT kyrCmd_InsertNodeIntoPipe::OpenPreview(const MObjPtr<IKyDocument>& document, int hostType) {
  // A document that gives no view is no failure here: preview stays empty, and Draw2D and the
  // stage 2 callback test for that.
  if (hostType & kHost2DMask) {
    IKyView* documentView = nullptr;
    if (SUCCEEDED(document->getView(&documentView)) && documentView) {
      gpKyContext->createPreview(preview, documentView);
      if (preview)
        preview->attach(documentView, -1, -1);
      documentView->Release();
    }
    return S_OK;
  }
  // A host that is neither a 2D drafting host nor the 3D host cannot run the command.
  if (hostType != kHost3D)
    return Fail(E_NOTIMPL, __LINE__);
  MComQIPtr<IKy3dView, &IID_IKy3dView> test(static_cast<IKyDocument*>(document));
  if (!test)
    return Fail(E_NOTIMPL, __LINE__);
  const HRESULT prepared = PrepareGraphics();
  if (FAILED(prepared))
    Fail(prepared, __LINE__);
  return prepared;
}

// Stage 2: the jig fills the straight, the insertion point and the distances.
HRESULT kyrCmd_InsertNodeIntoPipe::PickStraight(int hostType, PickOptions& options) {
  stage = 2;
  options.m_llReserved = 1;
  monitor->setSink(this, &options);
  PickResult pick;
  // While this call waits, OnMonitorInput lets JigStraight fill the pipe, the straight and the
  // distances. The pick itself is not read afterwards; the later steps use those members.
  const HRESULT picked =
      monitor->getInput(hostType == kHost3D ? u"Select linear segment of pipe for insert node"
                                            : u"Select axis line of linear segment of pipe for insert node",
                        0x20101, &pick, 0, nullptr);
  // The reason for refusing a stored path is collected silently while the cursor moves and is told
  // only now, once the user has clicked.
  if (picked == 0 && !jigTools && jigRefusal.GetLength() > 0 && gpKyContext)
    gpKyContext->showMessage(jigRefusal, 0);
  if (picked != 0 || !jigTools)
    return E_FAIL; // a cancelled pick: the run ends without a second pipe
  return S_OK;
}

// The typed distance must leave a straight of Lmin on both sides: a node past the straight's
// end would sit in a bend or beyond the pipe.
void kyrCmd_InsertNodeIntoPipe::TakeTypedDistance() {
  KyrStringW text;
  // The prompt opens with the distance picked by the cursor.
  text.Format(u"%g", startDistance);
  if (PromptText(text, u"Enter the precision value", nullptr, GetHostMainWindow(), nullptr) == 0) {
    double typed = 0.0;
    const double length = segStart.distanceTo(segEnd);
    // On a straight of 1000 with Lmin 50, entries from 50 to 950 are taken; 960 would leave 40 and
    // is ignored, which keeps the picked distance, as a cancelled prompt does.
    if (ReadDistance(text, typed) && typed >= minStraight && length - typed >= minStraight)
      startDistance = typed;
  }
  // Recomputed even when nothing new was typed, so that the point and both distances agree.
  insertPoint = segStart + direction * startDistance;
  endDistance = segStart.distanceTo(segEnd) - startDistance;
}

// The browser opens again while the chosen node is refused.
HRESULT kyrCmd_InsertNodeIntoPipe::ChooseNode() {
  HRESULT result = S_OK;
  do {
    // CreateNodeObject sets retry only for a fitting of the wrong kind. Closing the browser
    // without a choice leaves it 0, which ends the loop with the failure.
    result = CreateNodeObject();
  } while (FAILED(result) && retry);
  if (FAILED(result))
    Fail(result, __LINE__);
  return result;
}

HRESULT kyrCmd_InsertNodeIntoPipe::SetUpSourceTools() {
  MObjPtr<IKyObject> pipe = ObjectOf(sourcePipe);
  // These tools are separate from the jig's; the port pick, the kit steps and the cut share them.
  tools.Attach(new CManipulationTools(static_cast<IKyObject*>(pipe)));
  HRESULT result = tools->SetupCoordinateSystem();
  if (SUCCEEDED(result))
    result = tools->ReadPipeParameters(0.0, 0.0, 0.0);
  if (FAILED(result))
    return Fail(result, __LINE__);
  // Link 1 is the object at the far end. The end counts as connected only with exactly two links,
  // the second of them not null.
  const kyrWorkIDArray& links = tools->m_pPipe->getLinks();
  endConnected = links.GetSize() == 2 && !kyrIsNullWorkID(links[1]) ? 1 : 0;
  SetDisplay(sourcePipe, kRunDisplay);
  return result;
}

HRESULT kyrCmd_InsertNodeIntoPipe::ReadKitTypes() {
  IKyPartObject* pipe = tools->m_pPipe;
  // The kit point and direction are set before the parameters are read back, so the four types
  // below are those the pipe gives with these settings in place.
  pipe->setParam(NumberParam(kPrmKitSelected, 1.0));
  pipe->setParam(NumberParam(kPrmKitAction2, 1.0));
  pipe->setParam(PointParam(kPrmKitPoint2, insertPoint));
  pipe->setParam(VectorParam(kPrmKitVector2, direction));
  KyrNamedValueList params;
  pipe->getParams(params, 1);
  // The order matters to StartSecondPipe: kitTypes 0 and 1 are the Env types of ends 1 and 2, and
  // 2 and 3 their Head types.
  const WCHAR* const names[4] = {kPrmKitTypeEnv1, kPrmKitTypeEnv2, kPrmKitTypeHead1, kPrmKitTypeHead2};
  for (int i = 0; i < 4; ++i) {
    double value = -1.0;
    kitTypes[i] = Number(params, names[i], value) ? static_cast<int>(value) : -1;
  }
  // The port jig reads the kit choice through the tools.
  const HRESULT result = tools->ReadPipeParameters(0.0, 0.0, 0.0);
  if (FAILED(result))
    Fail(result, __LINE__);
  return result;
}

// Stage 3: the node turns so that the port the jig found (other than 1) meets the first part.
HRESULT kyrCmd_InsertNodeIntoPipe::PickFirstPort() {
  stage = 3;
  // Cleared first, so that a port found by an earlier pick cannot be taken for this one.
  portFound = 0;
  PickResult portPick;
  const HRESULT answered = monitor->getInput(u"Select port for place in inserting point", 1, &portPick, 0, nullptr);
  if (answered < 0)
    return answered;
  // Port 1 is the default and needs no turn. A positive answer, meaning no pick, also carries on
  // with it; only a negative one ends the run.
  firstPort = 1;
  if (answered == 0 && portFound && portNumber != 1) {
    firstPort = portNumber;
    const HRESULT turned = TurnNodeToPort(firstPort);
    if (FAILED(turned))
      return Fail(turned, __LINE__);
  }
  return S_OK;
}

// Internal cones: the old end's kit moves to the node, or the node gets a kit of its own.
HRESULT kyrCmd_InsertNodeIntoPipe::PlaceKitAtNode() {
  HRESULT result = S_OK;
  // endConnected was read before the cut, while the source still held its far link, so it still
  // tells whether an old kit exists to be moved.
  if (endConnected) {
    result = MoveOldEndKit();
  } else {
    IKyPartObject* pipe = tools->m_pPipe;
    pipe->setParam(NumberParam(kPrmKitSelected, 1.0));
    pipe->setParam(NumberParam(kPrmKitAction2, 0.0));
    pipe->setParam(PointParam(kPrmKitPoint2, insertPoint));
    pipe->setParam(VectorParam(kPrmKitVector2, direction));
    result = tools->ChooseKit(nullptr, node, 0, -1);
  }
  if (FAILED(result))
    Fail(result, __LINE__);
  return result;
}

// True when the second pipe was made and its start put at the node (stage 4); result is
// what making it answered. A second pipe that failed half-made is erased.
bool kyrCmd_InsertNodeIntoPipe::MakeSecondPipe(HRESULT& result) {
  result = CreateSecondPipe();
  if (FAILED(result) && !kyrIsNullWorkID(secondPipe) && gpKyObjManager) {
    gpKyObjManager->eraseObjectById(secondPipe);
    // With the id cleared, Execute neither finishes the erased pipe nor counts it as made.
    secondPipe = kyrWorkID();
    secondTools.Release();
  }
  if (!kyrIsNullWorkID(secondPipe))
    SetDisplay(secondPipe, kRunDisplay);
  if (FAILED(result))
    return false;
  // JigPort works with the second pipe's tools in this stage and refuses the port that the first
  // part already uses.
  stage = 4;
  // The failure code is dropped on purpose: result still says the pipe was made, and the false
  // answer leads to the question whether to undo.
  return SUCCEEDED(StartSecondPipe());
}

// The user's answer to "undo the command?": Yes gives E_UNEXPECTED, No keeps what was built.
HRESULT kyrCmd_InsertNodeIntoPipe::AskUndoOrKeep(bool& keptByUser) {
  KyrStringW question;
  LoadResString(question, IDS_INSERT_NODE_UNDO);
  // Without a host context nobody can be asked, and the run is undone.
  const int answer = gpKyContext ? gpKyContext->askMessageBox(MB_YESNO, question) : IDYES;
  if (answer != IDNO)
    return E_UNEXPECTED;
  // The second pipe already holds the rest of the source's path: erasing it would lose that
  // part of the pipe, so it stays, unconnected at the node.
  if (!kyrIsNullWorkID(secondPipe))
    Trace(u"the second pipe is kept without its start at the node", __LINE__);
  keptByUser = true;
  return 0;
}

HRESULT kyrCmd_InsertNodeIntoPipe::CompleteSecondPipe(bool started) {
  HRESULT result = FinishSecondPipe();
  if (FAILED(result) && !started) {
    // The user chose to keep what was built: a kept pipe that cannot be finished stays
    // with the path it was given rather than undoing that choice.
    Trace(u"the kept second pipe could not be finished", __LINE__);
    result = 0;
  }
  if (FAILED(result))
    return Fail(result, __LINE__);
  // A kept pipe's start lies inside the node: no nipple goes there.
  if (extCone && started)
    BuildEndFittings();
  return result;
}

void kyrCmd_InsertNodeIntoPipe::EndRun(HRESULT& result, IKyUndoGroup* group) {
  if ((gpKyContext ? gpKyContext->getHostType() : 0) & kHost2DMask) {
    if (ModuleGraphics && *ModuleGraphics)
      (*ModuleGraphics)->clearJig();
  }
  // The display values lowered during the run go back to 1.0 whether it is kept or undone.
  SetDisplay(sourcePipe, 1.0);
  SetDisplay(secondPipe, 1.0);
  const bool host3D = gpKyContext && gpKyContext->getHostType() == kHost3D;
  if (host3D) {
    if (preview)
      ShowPreview(false);
    ClearGraphics();
  }
  // Success closes the group. A failure on the 3D host aborts the transaction instead; on the
  // other hosts the group is rolled back.
  if (result >= 0)
    group->end();
  else if (host3D && gpKyTransManager)
    gpKyTransManager->abortTransaction();
  else
    group->rollBack(true);
}

// ---------------------------------------------------------------------------------
// The jig

void kyrCmd_InsertNodeIntoPipe::OnMonitorInput(PickResult* pick, BYTE* draw) {
  if (!pick)
    return;
  if (stage == 2) {
    // When no straight is accepted, the last drawing is taken away so that no outdated dimension
    // stays on screen.
    const bool drawn = JigStraight(*pick);
    if (!drawn && preview && gpKyContext && (gpKyContext->getHostType() & kHost2DMask)) {
      preview->clear();
      preview->update(0, 1);
    }
    if (drawn) {
      if (gpKyContext && gpKyContext->getHostType() == kHost3D)
        Draw3D();
      else
        Draw2D(draw);
    } else if (gpKyContext && gpKyContext->getHostType() == kHost3D) {
      ShowPreview(false);
    }
    return;
  }
  if (stage == 3 || stage == 4)
    JigPort(*pick, draw);
}

bool kyrCmd_InsertNodeIntoPipe::JigStraight(const PickResult& pick) {
  // Cleared at each cursor move, so only the pipe last under the cursor can have its refusal told.
  jigRefusal = KyrStringW();
  const int kind = pick.m_nGeomType;
  // A pipe's straight is picked either as a line or as the cylinder of its solid; other geometry
  // is passed over.
  if (kind != kGeomLine && kind != kGeomCylinder)
    return false;
  MObjPtr<IKyObject> object = ObjectOf(pick.m_idObject);
  KyrNamedValueList params;
  if (!object || !ParamsOf(static_cast<IKyObject*>(object), params))
    return false;
  KyrStringW type, name;
  if (!Text(params, kPrmTheType, type) || !Text(params, kPrmTheName, name) || type != kTypePipe)
    return false;
  const bool ext = name == u"PipeWithExternalCone", in = name == u"PipeWithInternalCone";
  EntityParam dn, end;
  if ((!ext && !in) || !params.Lookup(kPrmDn, dn) || !params.Lookup(kPrmPipeEnd, end))
    return false;

  // The tools and the path of the pipe under the cursor.
  if (!jigTools || jigPipe != pick.m_idObject) {
    // Emptied before loading, so a pipe that cannot be read leaves no tools behind and is tried
    // again at the next move. While the cursor stays on one pipe the path is not read again.
    jigTools.Release();
    pathLine.RemoveAll();
    pathRadii.RemoveAll();
    MObjPtr<CManipulationTools> t;
    t.Attach(new CManipulationTools(static_cast<IKyObject*>(object)));
    if (FAILED(t->SetupCoordinateSystem()) || FAILED(t->ReadPipeParameters(0.0, 0.0, 0.0)))
      return false;
    if (FAILED(t->LoadPath())) {
      // A stored path the store would not write is not cut: a pick on it is told why.
      if (FAILED(t->m_loadFault.fault.code))
        jigRefusal = t->StoredPathRefusalText();
      return false;
    }
    // Both branches keep pathLine and pathRadii the same length, so that one index serves a vertex
    // and its bend radius.
    if (t->m_version == 3) {
      for (int i = 0; i < t->m_arcVertices.GetSize(); ++i) {
        const PathArcVertex& a = t->m_arcVertices[i];
        pathLine.Add(KyGePoint3d(a.x, a.y, a.z));
        pathRadii.Add(a.radius);
      }
    } else {
      for (int i = 0; i < t->m_points.GetSize(); ++i) {
        pathLine.Add(t->m_points[i]);
        pathRadii.Add(i < t->m_rows.GetSize() ? t->m_rows[i].radius : 0.0);
      }
    }
    jigTools = t;
    jigPipe = pick.m_idObject;
  }
  extCone = ext ? 1 : 0;
  intCone = in ? 1 : 0;
  sourcePipe = pick.m_idObject;
  diameter = dn.m_dValue;
  oldEndPoint = end.m_point;
  minStraight = jigTools->m_minStraight;
  pipeName = name;
  pipeType = type;

  const bool drafting = gpKyContext && (gpKyContext->getHostType() & kHost2DMask);
  // The distance is 0 at the pipe's start and also for a point off the path, so this one test
  // turns both away.
  if (drafting && DistanceAlongPolyline(pathLine, pick.m_pntPick, KyGeTol(1e-4, 1e-4)) < 1e-4)
    return false;

  if (kind == kGeomLine) {
    if (!pick.m_geometry.getLine(segStart, segEnd))
      return false;
  } else {
    // A cylinder gives its base point and axis but no usable end, so the end is worked out below
    // from the stored path.
    KyGeVector3d axis;
    double radius = 0.0;
    if (!pick.m_geometry.getCylinder(segStart, axis, radius))
      return false;
    // The next vertex of the nearest path segment, back to where the following bend starts.
    int nearest = -1;
    double best = 0.0;
    for (int i = 0; i + 1 < pathLine.GetSize(); ++i) {
      const KyGePoint3d& a = pathLine[i];
      const KyGeVector3d ab = pathLine[i + 1] - a;
      const double len2 = ab.dotProduct(ab);
      // Segments without length have no direction to project on and would divide by zero.
      if (len2 < 1e-24)
        continue;
      double t = (pick.m_pntPick - a).dotProduct(ab) / len2;
      // The distance is measured to the segment and not to its infinite line; otherwise a
      // collinear straight elsewhere on the pipe could win.
      t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
      const double d = (a + ab * t).distanceTo(pick.m_pntPick);
      if (nearest < 0 || d < best) {
        nearest = i;
        best = d;
      }
    }
    if (nearest < 0)
      return false;
    segEnd = pathLine[nearest + 1];
    // Where a bend follows, the straight ends at the first tangent point and not at the corner: a
    // corner at 500 with a right-angle bend of radius 40 gives an end at 460. If the fillet cannot
    // be made, the corner stays.
    if (nearest + 2 < pathLine.GetSize() && pathRadii[nearest + 1] > 1e-9) {
      KyGeCircArc3d fillet;
      KyGePoint3d tangent;
      if (FilletArc(pathLine[nearest], pathLine[nearest + 1], pathLine[nearest + 2], pathRadii[nearest + 1], fillet) &&
          FilletTangentPoint(pathLine[nearest], pathLine[nearest + 1], pathLine[nearest + 2], pathRadii[nearest + 1], 1,
                             tangent) == 0)
        segEnd = tangent;
    }
  }
  const double length = segStart.distanceTo(segEnd);
  if (length < 1e-9)
    return false;
  direction = (segEnd - segStart) / length;
  // The cursor is projected on the straight and clamped to its ends, so the insertion point cannot
  // leave it.
  double t = (pick.m_pntCursor - segStart).dotProduct(direction);
  t = t < 0.0 ? 0.0 : (t > length ? length : t);
  insertPoint = segStart + direction * t;
  side = Perpendicular(direction);
  startDistance = insertPoint.distanceTo(segStart);
  endDistance = segEnd.distanceTo(insertPoint);
  // The members already hold the new values; the answer only says whether a node fits here. With a
  // straight of 1000 and Lmin 50, a cursor at 30 leaves 30 before the node and is not drawn.
  return startDistance >= minStraight && endDistance >= minStraight;
}

void kyrCmd_InsertNodeIntoPipe::Draw2D(BYTE* draw) {
  if (!preview)
    return;
  KyrStringW startText, endText;
  startText.Format(u"%.1lf", startDistance);
  endText.Format(u"%.1lf", endDistance);
  // The dimension lines run beside the pipe, shifted along the perpendicular; p2 divides them at
  // the node.
  const KyGePoint3d p1 = segStart + side * kDimensionOffset, p2 = insertPoint + side * kDimensionOffset,
                    p3 = segEnd + side * kDimensionOffset;
  KyGeVector3d along = direction;
  // Keeps the texts from running leftwards: a direction whose X is not positive is reversed, so
  // (-1,0,0) becomes (1,0,0) and (0,1,0) becomes (0,-1,0). The up vector follows from the reversed
  // one.
  if (!(along.x > 0.0))
    along = -along;
  const KyGeVector3d up = Perpendicular(along);
  const DWORD colour = DefaultColour(5, 0), startColour = DefaultColour(4, 0xFFFF), backColour = DefaultColour(5, 255);
  preview2D.RemoveAll();
  kyrGeomEntArray lines, heads, texts;
  lines.Add(Line(segStart, p1, colour));
  lines.Add(Line(insertPoint, p2, colour));
  lines.Add(Line(segEnd, p3, colour));
  lines.Add(Line(p1, p2, colour));
  lines.Add(Line(p2, p3, colour));
  heads.Add(Arrowhead(p1, -direction, kArrowSize, colour));
  heads.Add(Arrowhead(p2, direction, kArrowSize, colour));
  heads.Add(Arrowhead(p2, -direction, kArrowSize, colour));
  heads.Add(Arrowhead(p3, direction, kArrowSize, colour));
  heads.Add(Arrowhead(insertPoint, -along, kBackArrowDistance, backColour));
  const KyGePoint3d mid1((p1.x + p2.x) / 2, (p1.y + p2.y) / 2, (p1.z + p2.z) / 2);
  const KyGePoint3d mid2((p2.x + p3.x) / 2, (p2.y + p3.y) / 2, (p2.z + p3.z) / 2);
  texts.Add(TextAt(mid1 + up * kTextOffset, startText, along, startColour));
  texts.Add(TextAt(mid2 + up * kTextOffset, endText, along, colour));
  preview->clear();
  // A preview entity holds one kind of geometry, so lines, arrowheads and texts each get their
  // own. A kind whose entity cannot be made is left out.
  for (kyrGeomEntArray* items : {&lines, &heads, &texts}) {
    const int kind = items == &lines ? KYRGEOM_LINE : (items == &heads ? KYRGEOM_ARROW : KYRGEOM_TEXT);
    IKyPreviewEntity* entity = nullptr;
    if (SUCCEEDED(preview->createEntity(kind, &entity)) && entity) {
      kyrGeomEntArray& target = entity->geometry(true);
      target.RemoveAll();
      for (int i = 0; i < items->GetSize(); ++i) {
        target.Add((*items)[i]);
        preview2D.Add((*items)[i]);
      }
      entity->Release();
    }
  }
  preview->update(0, 1);
  if (draw)
    *draw = 1;
}

void kyrCmd_InsertNodeIntoPipe::Draw3D() {
  KyrStringW startText, endText;
  startText.Format(u"%.1lf", startDistance);
  endText.Format(u"%.1lf", endDistance);
  const KyGePoint3d p1 = segStart + side * kDimensionOffset, p2 = insertPoint + side * kDimensionOffset,
                    p3 = segEnd + side * kDimensionOffset;
  // The view was given the addresses of these arrays in PrepareGraphics, so they are emptied and
  // refilled in place.
  kyrGeomEntArray& lines = arrays[INA_LINES];
  kyrGeomEntArray& arrows = arrays[INA_ARROWS];
  kyrGeomEntArray& texts = arrays[INA_TEXTS];
  lines.RemoveAll();
  arrows.RemoveAll();
  texts.RemoveAll();
  const KyGePoint3d ends[5][2] = {{segStart, p1}, {insertPoint, p2}, {segEnd, p3}, {p1, p2}, {p2, p3}};
  for (const auto& end : ends)
    lines.Add(Line(end[0], end[1], 0));
  KyrEntityGeometry first;
  // The long arrow marks the insertion point itself; the four heads after it belong to the two
  // dimensions.
  first.setArrow(insertPoint, direction, 20.0, kArrowSize);
  first.setColor(255);
  arrows.Add(first);
  arrows.Add(Arrowhead(p1, -direction, kArrowSize, 0));
  arrows.Add(Arrowhead(p2, direction, kArrowSize, 0));
  arrows.Add(Arrowhead(p2, -direction, kArrowSize, 0));
  arrows.Add(Arrowhead(p3, direction, kArrowSize, 0));
  const KyGePoint3d mid1((p1.x + p2.x) / 2, (p1.y + p2.y) / 2, (p1.z + p2.z) / 2);
  const KyGePoint3d mid2((p2.x + p3.x) / 2, (p2.y + p3.y) / 2, (p2.z + p3.z) / 2);
  texts.Add(TextAt(mid1 + side * kTextOffset, startText, direction, 0xFFFF));
  texts.Add(TextAt(mid2 + side * kTextOffset, endText, direction, 0));
  ShowPreview(true);
}

void kyrCmd_InsertNodeIntoPipe::JigPort(const PickResult& pick, BYTE* accept) {
  // Reset at each move, so the flag speaks only for the cursor's last position.
  portFound = 0;
  // StartSecondPipe reads the port from the second pipe's tools, so stage 4 must record it there.
  CManipulationTools* portTools = stage == 4 && secondTools ? static_cast<CManipulationTools*>(secondTools)
                                                            : static_cast<CManipulationTools*>(tools);
  // Only the node's ports are offered; over another object the answer 0 tells the input not to
  // accept.
  if (pick.m_idObject != node || !portTools) {
    if (accept)
      *accept = 0;
    return;
  }
  bool found = false;
  if (portTools->ReadFittingPort(monitor, pick, found) == S_OK && found &&
      !(stage == 4 && portTools->m_portIndex == firstPort)) {
    portFound = 1;
    portNumber = portTools->m_portIndex;
    if (gpKyContext && gpKyContext->getHostType() == kHost3D) {
      kyrGeomEntArray& arrows = arrays[INA_ARROWS];
      arrows.RemoveAll();
      KyrEntityGeometry port;
      port.setArrow(portTools->m_portPoint, portTools->m_portDir.normal(), 20.0, kArrowSize);
      port.setColor(255);
      arrows.Add(port);
      ShowPreview(true);
    }
  } else if (accept) {
    *accept = 0;
  }
}

// ---------------------------------------------------------------------------------
// The 3D preview

HRESULT kyrCmd_InsertNodeIntoPipe::PrepareGraphics() {
  MObjPtr<IKyDocument> document;
  if (gpKyDocManager)
    gpKyDocManager->getActiveDocument(document);
  MComQIPtr<IKy3dView, &IID_IKy3dView> active(static_cast<IKyDocument*>(document));
  if (!document || !active || !gpKyContext || !gp3dServer) {
    KYR_TRACE_CHECK_(u"ERRRET : ");
    return E_POINTER;
  }
  const HRESULT made = gpKyContext->createPreview(preview, static_cast<IKy3dView*>(active));
  if (FAILED(made) || !preview) {
    KYR_TRACE_CHECK_(u"ERRRET : ");
    return FAILED(made) ? made : E_POINTER;
  }
  // Set before the arrays are added, so that the destructor can take out those already registered
  // if a later one fails.
  view = static_cast<IKy3dView*>(active);
  viewId = view->getId();
  for (int i = 0; i < INA_COUNT; ++i) {
    arrays[i].RemoveAll();
    // The view works with the member array itself, which therefore has to stay at this address
    // until removeArray.
    const HRESULT added = view->addArray(&arrays[i], kKinds[i], &arrayIds[i]);
    if (FAILED(added)) {
      KYR_TRACE_CHECK_(u"ERRRET : ");
      return added;
    }
  }
  const HRESULT shown = gp3dServer->showTransient(arrays[INA_LINES], &previewId);
  if (FAILED(shown)) {
    KYR_TRACE_CHECK_(u"ERRRET : ");
    return shown;
  }
  // Nothing is visible until the jig finds a straight and fills the arrays.
  return ShowPreview(false);
}

HRESULT kyrCmd_InsertNodeIntoPipe::ClearGraphics() {
  // The bridge's reactor must not take the erasing for the user's change.
  BYTE* flag = nullptr;
  // The flag stays null when the module is not loaded or does not export the name, so each use
  // tests it.
  if (HMODULE bridge = GetModuleHandleW(u"KYR4I.DLL"))
    flag = reinterpret_cast<BYTE*>(GetProcAddress(bridge, "g_fInTransactionReactor"));
  if (flag)
    *flag = 1;
  HRESULT result = 0;
  // The exception is stopped here so that the flag below is always put back to 0 and the arrays
  // are still removed.
  try {
    if (gp3dServer && !kyrIsNullWorkID(previewId))
      gp3dServer->hideTransient(arrays[INA_LINES]);
  } catch (...) {
    KyrTraceW(u"EXCEPTION in kyrCmd_InsertNodeIntoPipe::ClearGraphics", KYR_TRACE_LIBRARY_FLAGS,
              KYR_TRACE_LIBRARY_COLOR, __FILE__, __LINE__);
    result = E_FAIL;
  }
  // With the ids cleared and the view released, a second call and the destructor find nothing left
  // to remove.
  previewId = kyrWorkID();
  for (int i = 0; i < INA_COUNT; ++i) {
    if (view && !kyrIsNullWorkID(arrayIds[i]))
      view->removeArray(arrayIds[i]);
    arrayIds[i] = kyrWorkID();
    arrays[i].RemoveAll();
  }
  preview.Release();
  view.Release();
  if (flag)
    *flag = 0;
  return result;
}

HRESULT kyrCmd_InsertNodeIntoPipe::ShowPreview(bool show) {
  if (!preview) {
    KYR_TRACE_CHECK_(u"ERRRET : ");
    return E_POINTER;
  }
  for (kyrGeomEntArray& a : arrays)
    a.setVisible(show);
  preview->update(0, 1);
  if (view)
    view->redraw();
  return 0;
}

// ---------------------------------------------------------------------------------
// The node

HRESULT kyrCmd_InsertNodeIntoPipe::CreateNodeObject() {
  // Cleared on entry, so that only a refusal in this very call makes ChooseNode open the browser
  // again.
  retry = 0;
  if (!gpKyBrowser || !gpKyObjManager)
    return E_FAIL;
  BrowserRequest request;
  request.m_folder.m_nKind = 1;
  request.m_folder.m_nFlags = 400;
  KyrArray<IKyDbNode*> chosen;
  gpKyBrowser->openNodeByName(&request, &chosen);
  MObjPtr<IKyDbNode> element;
  // Only the first chosen element is used, and the pointer takes a reference of its own before the
  // loop releases those in the array.
  if (chosen.GetSize() > 0)
    element = chosen[0];
  for (int i = 0; i < chosen.GetSize(); ++i)
    if (chosen[i])
      chosen[i]->Release();
  if (!element)
    return E_FAIL;

  MObjPtr<IKyObject> object;
  gpKyObjManager->createObject(object, CLSID_KyPartObject, 0);
  PipePartPtr part(static_cast<IKyObject*>(object));
  if (!part)
    return E_FAIL;
  HRESULT hr = part->takeData(static_cast<IKyDbNode*>(element));
  if (SUCCEEDED(hr))
    hr = gpKyObjManager->addObject(object);
  if (FAILED(hr))
    return hr;
  // The event runs before the parameters are read, so the type and name below are those of an
  // initialised part.
  part->fireScriptEvent(u"OnInitialization", nullptr, 0);

  KyrNamedValueList params;
  part->getParams(params, 1);
  KyrStringW type, name;
  const bool named = Text(params, kPrmTheType, type) && Text(params, kPrmTheName, name);
  // The node must be an angle fitting and have the same kind of cone as the pipe; a fitting
  // without a type or name is refused too.
  const bool fits = named && IsAngleFitting(type) &&
                    ((intCone && IsPlainInternalCone(name)) || (extCone && IsPlainExternalCone(name)));
  if (!fits) {
    KyrStringW text;
    LoadResString(text, IDS_INSERT_NODE_REFUSED);
    if (gpKyContext)
      gpKyContext->showMessage(text, 0);
    // The part is already in the drawing at this point, so a refused one must be erased before the
    // browser opens again.
    retry = 1;
    gpKyObjManager->eraseObjectById(object->getWorkId());
    return E_UNEXPECTED;
  }

  EntityParamArray values;
  // The pipe's diameter is set at four numbered ends and the same parameters are handed to the
  // change event.
  for (int i = 1; i <= 4; ++i) {
    KyrStringW n;
    n.Format(kPrmDnAtEnd, i);
    EntityParam p = NumberParam(n, diameter);
    part->setParam(p);
    values.Add(p);
  }
  part->setPlacement(insertPoint, direction, side);
  part->getFlags() |= kNodeFlag;
  hr = part->fireScriptEvent(u"OnChangeParameters", &values, 0x1FF);
  if (SUCCEEDED(hr))
    hr = gpKyObjManager->updateObject(object, 0);
  if (FAILED(hr))
    return hr;
  // The id is stored only after the last step has succeeded, so node does not name a half-made
  // part.
  node = object->getWorkId();
  return S_OK;
}

HRESULT kyrCmd_InsertNodeIntoPipe::TurnNodeToPort(int k) {
  PipePartPtr part = PartOf(node);
  if (!part)
    return E_FAIL;
  KyrNamedValueList params;
  part->getParams(params, 1);
  double first = 0.0, chosen = 0.0;
  KyrStringW name;
  name.Format(kPrmLengthAtEnd, k);
  if (!Number(params, u"rLE1", first) || !Number(params, name, chosen))
    return E_FAIL;
  KyGePoint3d origin;
  KyGeVector3d axis, second;
  part->getPlacement(origin, axis, second);
  axis = axis.normal();
  KyrStringW wpName;
  wpName.Format(kPrmWorkPlane, k);
  EntityParam wp;
  // The direction found by the jig is used if it belongs to port k; otherwise it comes from the
  // port's work plane. With neither, the turn fails.
  KyGeVector3d portDir = tools && tools->m_portIndex == k ? tools->m_portDir : KyGeVector3d();
  if (portDir.length() < 1e-12 && params.Lookup(wpName, wp))
    portDir = wp.m_vector;
  if (portDir.length() < 1e-12)
    return E_FAIL;
  const KyGeVector3d normal = axis.crossProduct(second.normal());
  // A port must face back towards the first part, so it is the reverse of its direction that is
  // turned onto the axis.
  const KyGeVector3d target = (-portDir).normal();
  // The signed angle from the axis to the reversed port direction about the normal.
  const double angle = std::atan2(axis.crossProduct(target).dotProduct(normal), axis.dotProduct(target));
  // The node turns about the point that lies the length of port 1 from its origin, measured along
  // its axis.
  const KyGePoint3d pivot = origin + axis * first;
  // With the axis along X, the normal along Z and a port along +Y, the target is -Y and the angle
  // -90 degrees. Turning -90 about -Z is +90 about Z, which brings the port to -X, facing the
  // first part.
  KyGeMatrix3d turn = KyGeMatrix3d::rotation(angle, -normal, pivot);
  HRESULT hr = part->transformBy(turn);
  if (FAILED(hr))
    return hr;
  if (std::fabs(chosen - first) > 1e-9) {
    part->getPlacement(origin, axis, second);
    hr = part->transformBy(KyGeMatrix3d::translation(axis.normal() * (chosen - first)));
    if (FAILED(hr))
      return hr;
  }
  return part->refresh();
}

// ---------------------------------------------------------------------------------
// The cut

HRESULT kyrCmd_InsertNodeIntoPipe::CutSourcePipe() {
  PipePartPtr pipe = PartOf(sourcePipe);
  if (!pipe)
    return E_FAIL;
  if (pipe->getExData().GetSize() == 0)
    return 0;
  if (!tools || tools->m_pPipe != pipe) {
    MObjPtr<IKyObject> object = ObjectOf(sourcePipe);
    tools.Attach(new CManipulationTools(static_cast<IKyObject*>(object)));
    HRESULT hr = tools->SetupCoordinateSystem();
    if (FAILED(hr))
      return hr;
  }
  CManipulationTools& t = *tools;
  HRESULT hr = t.ReadPipeParameters(0.0, 0.0, 0.0);
  if (SUCCEEDED(hr))
    hr = t.LoadPath();
  if (FAILED(hr))
    return hr;
  const bool arcs = t.m_version == 3;
  // One point per path record, whichever version the path has, so an index found in this line is
  // also an index into the records.
  KyrArray<KyGePoint3d> line;
  if (arcs)
    for (int i = 0; i < t.m_arcVertices.GetSize(); ++i)
      line.Add(KyGePoint3d(t.m_arcVertices[i].x, t.m_arcVertices[i].y, t.m_arcVertices[i].z));
  else
    line = t.m_points;
  if (line.GetSize() == 0)
    return E_FAIL;

  // A point just off the path is found with looser tolerances; the module's stay as they are.
  KyGeTol tol = gPipeTol;
  double along = DistanceAlongPolyline(line, insertPoint, tol);
  // 0 means not found, and up to five more tries follow, each ten times looser, so the last one
  // allows 100000 times the first tolerance.
  for (int i = 0; i < 5 && along == 0.0; ++i) {
    tol.setEqualPoint(tol.equalPoint() * 10.0);
    tol.setEqualVector(tol.equalVector() * 10.0);
    along = DistanceAlongPolyline(line, insertPoint, tol);
  }
  double total = 0.0;
  // distances[i] is the length from the pipe's start to vertex i, summed over straight lines
  // between the records.
  KyrArray<double, double> distances;
  for (int i = 0; i < line.GetSize(); ++i) {
    if (i > 0)
      total += line[i].distanceTo(line[i - 1]);
    distances.Add(total);
  }
  // The cut must lie strictly inside the path; at either end one of the two parts would have no
  // length.
  if (!(along > 0.0 && along < total))
    return E_FAIL;
  int first = 0;
  // Finds the first vertex at or beyond the cut. With vertices at 0, 300 and 800 and a cut at 500,
  // first is 2 and cutIndex 3.
  while (first < line.GetSize() && distances[first] < along)
    ++first;
  cutIndex = first + 1;
  // Copied before the arrays are shortened: CreateSecondPipe builds the rest of the pipe from
  // these copies.
  savedPoints = t.m_points;
  savedArcs = t.m_arcVertices;
  savedRows = t.m_rows;
  // The far end is where the second pipe will meet the old end's object.
  oldEndPoint = line[line.GetSize() - 1];

  if (arcs) {
    // cutIndex records stay, and the last of them, the first vertex beyond the cut, is moved back
    // to the insertion point. Its bend data is cleared because the part now ends there.
    t.m_arcVertices.SetSize(cutIndex);
    PathArcVertex& last = t.m_arcVertices[cutIndex - 1];
    last.x = insertPoint.x, last.y = insertPoint.y, last.z = insertPoint.z;
    last.radius = 0.0;
    last.bulge = 0.0;
    last.ucsLink = 0;
    hr = t.SavePath(3, 1);
  } else {
    // Points and rows describe the same vertices and must be shortened together.
    t.m_points.SetSize(cutIndex);
    t.m_rows.SetSize(cutIndex);
    t.m_points[cutIndex - 1] = insertPoint;
    PathRow& last = t.m_rows[cutIndex - 1];
    last.x = insertPoint.x, last.y = insertPoint.y, last.z = insertPoint.z;
    last.radius = 0.0;
    last.ucsLink = 0;
    last.flags = 0;
    // With four or more records the last but one is linked to the record count, as
    // RefitSecondStart does too: for cutIndex 5, row 3 gets 5.
    if (cutIndex > 3)
      t.m_rows[cutIndex - 2].ucsLink = cutIndex;
    hr = t.SavePath(1, 0);
  }
  if (FAILED(hr))
    return hr;
  pipe->refresh();

  kyrWorkIDArray& links = pipe->getLinks();
  // Remembered before the link is cut; the second pipe or the moved kit needs it later.
  oldEndObject = links.GetSize() == 2 ? links[1] : kyrWorkID();
  MComQIPtr<IKyParamObject, &IID_IKyParamObject> paramPipe(static_cast<IKyPartObject*>(pipe));
  // The far object no longer touches this shortened part, so it is disconnected here;
  // CreateSecondPipe connects it to the second pipe.
  if (extCone && !kyrIsNullWorkID(oldEndObject) && paramPipe) {
    hr = paramPipe->disconnectObject(oldEndObject);
    if (FAILED(hr))
      return hr;
  }
  if (extCone && paramPipe) {
    kyrWorkIDArray ids;
    ids.Add(node);
    KyrNamedValueList values;
    values.Add(NumberParam(kPrmPart, 1.0));
    values.Add(NumberParam(kPrmConnect, 1.0));
    values.Add(PointParam(kPrmConnectPoint, insertPoint));
    hr = paramPipe->connectObjects(ids, 0, values);
    // The path is read again after the connection, and the end codes are computed and saved with
    // it, so the stored path matches the pipe as now joined to the node.
    if (SUCCEEDED(hr))
      hr = t.LoadPath();
    if (SUCCEEDED(hr))
      hr = t.ComputeEndCodes();
    if (SUCCEEDED(hr))
      hr = arcs ? t.SavePath(3, 1) : t.SavePath(1, 0);
    if (FAILED(hr))
      return hr;
  }
  pipe->refresh();
  return 0;
}

// ---------------------------------------------------------------------------------
// The old end's kit

HRESULT kyrCmd_InsertNodeIntoPipe::MoveOldEndKit() {
  // oldEndObject is set by CutSourcePipe, so this must run after the cut.
  PipePartPtr kit = PartOf(oldEndObject);
  if (!kit)
    return E_FAIL;
  HRESULT hr = kit->writeEnabled(0);
  if (FAILED(hr))
    return hr;
  KyrArray<ParamObjectConnection> connections;
  hr = kit->getDependents(connections);
  if (FAILED(hr))
    return hr;
  MComQIPtr<IKyParamObject, &IID_IKyParamObject> paramKit(static_cast<IKyPartObject*>(kit));
  if (!paramKit)
    return E_FAIL;
  for (int i = 0; i < connections.GetSize(); ++i) {
    const ParamObjectConnection& c = connections[i];
    // Dependent connections are left as they are; the others are taken off before the kit moves.
    if (c.m_flags & KYPART_CONNECTION_DEPENDENT)
      continue;
    // A connection may name the kit on either side, so the other object is whichever of the two is
    // not the kit.
    const kyrWorkID other = c.m_object1 == oldEndObject ? c.m_object2 : c.m_object1;
    if (SUCCEEDED(paramKit->disconnectObject(other)))
      kitObject = other;
  }
  KyGeVector3d second;
  // The old placement is saved before the move, because StartSecondPipe may need it for the second
  // pipe's far end.
  hr = kit->getPlacement(savedKitPoint, savedKitDirection, second);
  // The kit is turned round at the node: its axis runs against the pipe's direction.
  if (SUCCEEDED(hr))
    hr = kit->setPlacement(insertPoint, -direction, -side);
  if (FAILED(hr))
    return hr;
  kit->refresh();
  kit->getFlags() |= kKitFlag;
  kyrWorkIDArray ids;
  ids.Add(node);
  return paramKit->connectObjects(ids, 0, KyrNamedValueList());
}

// ---------------------------------------------------------------------------------
// The second pipe

HRESULT kyrCmd_InsertNodeIntoPipe::CreateSecondPipe() {
  PipePartPtr source = PartOf(sourcePipe);
  if (!source || !gpKyObjManager)
    return E_FAIL;
  MObjPtr<IKyObject> object;
  gpKyObjManager->createObject(object, CLSID_KyPartObject, 0);
  PipePartPtr part(static_cast<IKyObject*>(object));
  if (!part)
    return E_FAIL;
  // The new pipe starts as a copy of the source's data; its diameter, placement and path are set
  // further down.
  HRESULT hr = part->takeData(static_cast<IKyPartObject*>(source));
  if (SUCCEEDED(hr))
    hr = gpKyObjManager->addObject(object);
  if (FAILED(hr))
    return hr;
  // From here a failure erases the new object (Execute does so by its id).
  secondPipe = object->getWorkId();
  part->fireScriptEvent(u"OnInitialization", nullptr, 0);
  EntityParamArray values;
  EntityParam dn = NumberParam(kPrmDn, diameter);
  part->setParam(dn);
  values.Add(dn);
  // Set before the tools below are made, since the path is stored relative to the pipe's
  // placement.
  part->setPlacement(insertPoint, direction, side);
  part->getFlags() |= kNodeFlag;
  hr = part->fireScriptEvent(u"OnChangeParameters", &values, 0x1FF);
  if (SUCCEEDED(hr))
    hr = gpKyObjManager->updateObject(object, 0);
  if (FAILED(hr))
    return hr;

  MObjPtr<CManipulationTools> second;
  second.Attach(new CManipulationTools(static_cast<IKyObject*>(object)));
  hr = second->SetupCoordinateSystem();
  if (SUCCEEDED(hr))
    hr = second->ReadPipeParameters(0.0, 0.0, 0.0);
  if (FAILED(hr))
    return hr;
  CManipulationTools& t = *second;
  // The vertex just before the cut becomes the new start and those ahead of it go. With vertices
  // at 0, 300 and 800 and a cut at 500, cutIndex is 3, one record is dropped, and the rest runs
  // from 500 to 800.
  const int drop = cutIndex - 2 > 0 ? cutIndex - 2 : 0;
  if (second->m_version == 3) {
    t.m_arcVertices = savedArcs;
    if (t.m_arcVertices.GetSize() - drop < 2)
      return E_FAIL;
    if (drop > 0)
      t.m_arcVertices.RemoveAt(0, drop);
    const int n = t.m_arcVertices.GetSize();
    for (int i = 0; i < n; ++i)
      t.m_arcVertices[i].ucsLink = i == n - 1 ? 1 : 0;
    // The former vertex ahead of the cut moves to the insertion point. A bend it carried belongs
    // to the first part, so radius and bulge are cleared.
    PathArcVertex& first = t.m_arcVertices[0];
    first.x = insertPoint.x, first.y = insertPoint.y, first.z = insertPoint.z;
    first.radius = 0.0;
    first.bulge = 0.0;
    first.ucsLink = 0;
    hr = t.SavePath(3, 1);
  } else {
    t.m_points = savedPoints;
    t.m_rows = savedRows;
    // At least a start and an end must be left in both arrays, as the index 0 below and a pipe of
    // any length need them.
    if (t.m_points.GetSize() - drop < 2 || t.m_rows.GetSize() - drop < 2)
      return E_FAIL;
    if (drop > 0)
      t.m_points.RemoveAt(0, drop);
    if (drop > 0)
      t.m_rows.RemoveAt(0, drop);
    t.m_points[0] = insertPoint;
    PathRow& first = t.m_rows[0];
    first.x = insertPoint.x, first.y = insertPoint.y, first.z = insertPoint.z;
    first.radius = 0.0;
    first.flags = 0;
    for (int i = 0; i < t.m_rows.GetSize(); ++i)
      t.m_rows[i].ucsLink = 1;
    hr = t.SavePath(1, 0);
  }
  if (FAILED(hr))
    return hr;

  // External cones take over the far object directly, at the end point saved by the cut. For
  // internal cones the far end is handled with the kit in StartSecondPipe.
  if (extCone && endConnected && !kyrIsNullWorkID(oldEndObject)) {
    MComQIPtr<IKyParamObject, &IID_IKyParamObject> paramPipe(static_cast<IKyPartObject*>(part));
    if (!paramPipe)
      return E_FAIL;
    kyrWorkIDArray ids;
    ids.Add(oldEndObject);
    KyrNamedValueList connection;
    connection.Add(NumberParam(kPrmPart, 1.0));
    connection.Add(NumberParam(kPrmConnect, 1.0));
    connection.Add(PointParam(kPrmConnectPoint, oldEndPoint));
    hr = paramPipe->connectObjects(ids, 0, connection);
    if (FAILED(hr))
      return hr;
  }
  part->getFlags() |= kNodeFlag;
  part->refresh();
  // Stored last, so secondTools is set only for a pipe that was completely made.
  secondTools = second;
  return 0;
}

HRESULT kyrCmd_InsertNodeIntoPipe::FindSecondPort() {
  PipePartPtr nodePart = PartOf(node);
  if (!nodePart || !secondTools)
    return E_FAIL;
  KyrNamedValueList params;
  nodePart->getParams(params, 1);
  KyrStringW name;
  Text(params, kPrmTheName, name);
  portFound = 0;
  // For these three names the port follows from a node parameter, and the user is not asked.
  if (name == u"1ExtCone" || name == u"2ExtCone" || name == u"2ExtCone45") {
    double io = 0.0;
    if (!Number(params, kPrmIOItem2, io) || (io != 1.0 && io != 2.0)) {
      Trace(u"ERRBREAK : the node tells no second port", __LINE__);
      return E_FAIL;
    }
    // A value of 1 selects port 2 and a value of 2 selects port 1; any other value was refused
    // above.
    const int k = io == 1.0 ? 2 : 1;
    KyrStringW wpName;
    wpName.Format(kPrmWorkPlane, k);
    EntityParam wp;
    if (!params.Lookup(wpName, wp) || wp.m_vector.length() < 1e-12)
      return E_FAIL;
    // Fills the same three fields that the caller would otherwise find filled by the port pick.
    secondTools->m_portPoint = wp.m_point;
    secondTools->m_portDir = wp.m_vector.normal();
    secondTools->m_portIndex = k;
    portFound = 1;
    return 0;
  }
  if (intCone) {
    // The kit settings must be on the pipe and read into the tools before the pick, because the
    // port jig works with them.
    secondTools->m_pPipe->setParam(NumberParam(kPrmKitSelected, 1.0));
    secondTools->m_pPipe->setParam(NumberParam(kPrmKitAction2, 0.0));
    secondTools->ReadPipeParameters(0.0, 0.0, 0.0);
  }
  stage = 4;
  PickResult pick;
  const HRESULT answered = monitor->getInput(u"Select port for start second pipe", 1, &pick, 0, nullptr);
  // Unlike the first port, this one has no default: no pick counts as a failure and leads to the
  // question whether to undo.
  if (answered != 0) {
    if (answered < 0)
      Trace(u"ERRBREAK : the second port was not picked", __LINE__);
    portFound = 0;
    return answered < 0 ? answered : E_FAIL;
  }
  return portFound ? 0 : E_FAIL;
}

HRESULT kyrCmd_InsertNodeIntoPipe::StartSecondPipe() {
  HRESULT hr = FindSecondPort();
  if (FAILED(hr) || !portFound)
    return FAILED(hr) ? hr : E_FAIL;
  CManipulationTools& t = *secondTools;
  // Copied out first, because ReadPipeParameters runs on the same tools before the values are
  // used.
  const KyGePoint3d port = t.m_portPoint;
  const KyGeVector3d portDir = t.m_portDir.normal();
  hr = t.ReadPipeParameters(0.0, 0.0, 0.0);
  if (FAILED(hr))
    return hr;
  // If the port already points along the pipe's start, moving the end of the first straight is
  // enough; otherwise new bends have to lead to a later straight.
  if (portDir.isEqualTo(t.m_startDir.normal(), gModuleTol)) {
    hr = t.ResetPathEnd(1, port, portDir);
    // A positive answer also means that the end was not set, so it is turned into a failure code.
    if (hr != 0)
      return FAILED(hr) ? hr : E_FAIL;
  } else {
    hr = RefitSecondStart(port, portDir);
    if (FAILED(hr))
      return hr;
  }

  PipePartPtr part = PartOf(secondPipe);
  MComQIPtr<IKyParamObject, &IID_IKyParamObject> paramPipe(static_cast<IKyPartObject*>(part));
  if (!part || !paramPipe)
    return E_FAIL;
  if (extCone) {
    kyrWorkIDArray ids;
    ids.Add(node);
    KyrNamedValueList connection;
    // 0 joins the node at the pipe's start; the connections made at a pipe's end pass 1.
    connection.Add(NumberParam(kPrmPart, 0.0));
    hr = paramPipe->connectObjects(ids, 0, connection);
    if (FAILED(hr))
      return hr;
  }
  if (intCone) {
    part->setParam(PointParam(kPrmKitPoint1, port));
    part->setParam(VectorParam(kPrmKitVector1, portDir));
    // With no object taken off the old kit, ChooseKit gets a null id, and the far end is described
    // by the saved kit point and direction instead.
    if (kyrIsNullWorkID(kitObject)) {
      part->setParam(PointParam(kPrmKitPoint2, savedKitPoint));
      part->setParam(VectorParam(kPrmKitVector2, savedKitDirection));
    }
    // The type of end 2 is preferred and that of end 1 fills in when it is -1; both ends then get
    // the same. Types 3, -1, 5, 7 give env 3 and head 7.
    const int env = kitTypes[1] != -1 ? kitTypes[1] : kitTypes[0];
    const int head = kitTypes[3] != -1 ? kitTypes[3] : kitTypes[2];
    part->setParam(NumberParam(kPrmKitTypeEnv1, env));
    part->setParam(NumberParam(kPrmKitTypeEnv2, env));
    part->setParam(NumberParam(kPrmKitTypeHead1, head));
    part->setParam(NumberParam(kPrmKitTypeHead2, head));
    hr = t.ReadPipeParameters(0.0, 0.0, 0.0);
    if (SUCCEEDED(hr))
      hr = t.ChooseKit(&node, kitObject, 15, env);
    if (FAILED(hr))
      return hr;
  }
  part->getFlags() |= kNodeFlag;
  part->refresh();
  return 0;
}

HRESULT kyrCmd_InsertNodeIntoPipe::RefitSecondStart(const KyGePoint3d& port, const KyGeVector3d& portDir) {
  if (!secondTools || !secondTools->m_pPipe)
    return E_POINTER;
  // Checked before anything is changed, so these early returns need no restoring.
  if (!Finite(port) || !Finite(portDir) || portDir.length() < 1e-9)
    return E_INVALIDARG;
  CManipulationTools& t = *secondTools;
  HRESULT hr = t.LoadPath();
  if (FAILED(hr))
    return hr;
  const int version = t.m_version;
  if (version != 2 && version != 3 && version != 4) {
    Trace(u"ERRBREAK : the second pipe's path is of another version", __LINE__);
    return E_FAIL;
  }
  const bool arcs = version == 3;
  const int n = arcs ? t.m_arcVertices.GetSize() : t.m_vertices.GetSize();
  if (n < 2) {
    Trace(u"ERRBREAK : the second pipe has too few records", __LINE__);
    return E_FAIL;
  }

  // The pipe's path is stored relative to its placement: a refit that fails puts the
  // placement back, or the kept pipe would show its old path moved to the port.
  KyGePoint3d oldOrigin;
  KyGeVector3d oldAxis, oldSecond;
  t.m_pPipe->getPlacement(oldOrigin, oldAxis, oldSecond);
  const KyGePoint3d oldStart = t.m_startPoint;
  const KyGeVector3d oldStartDir = t.m_startDir;
  // A copy and not a reference: SavePath writes the pipe's data, and giveUp needs the bytes from
  // before.
  const KyrArray<BYTE> oldBytes(t.m_pPipe->getExData());
  // Any failure after the placement has moved must leave through here. The start values are put
  // back before the coordinate system is set up again, the same order as in the move itself.
  const auto giveUp = [&](const WCHAR* why, int line) {
    Trace(why, line);
    t.m_pPipe->setPlacement(oldOrigin, oldAxis, oldSecond);
    t.m_startPoint = oldStart;
    t.m_startDir = oldStartDir;
    t.SetupCoordinateSystem();
    t.m_pPipe->getExData() = oldBytes;
    return E_FAIL;
  };

  const KyGeVector3d dirA = portDir.normal();
  const KyGePoint3d& ptA = port;
  const KyGeVector3d second = Perpendicular(dirA);
  // The tools' start and the pipe's placement must agree before the coordinate system is built.
  t.m_startPoint = ptA;
  t.m_startDir = dirA;
  t.m_pPipe->setPlacement(ptA, dirA, second);
  hr = t.SetupCoordinateSystem();
  if (FAILED(hr))
    return giveUp(u"ERRBREAK : no coordinate system at the port", __LINE__);
  // For a port along X the perpendicular is Y and the normal Z; BulgeOf judges the sense of the
  // bends about this normal.
  t.m_planeNormal = dirA.crossProduct(second);

  RefitInput in;
  in.ptA = ptA;
  in.dirA = dirA;
  in.normal = t.m_planeNormal;
  in.radius = t.m_minBendRadius;
  in.lmin = t.m_minStraight;
  in.endAlongZ = t.m_endDir.isParallelTo(KyGeVector3d::kZAxis, gModuleTol);
  // Raised means that the far end runs across Z and lies off the plane z = 0 by more than 1e-4.
  in.endRaised = t.m_endDir.isPerpendicularTo(KyGeVector3d::kZAxis, gModuleTol) && std::fabs(t.m_endPoint.z) > 1e-4;
  in.endConnected = endConnected != 0;

  bool done = false;
  KyGePoint3d turnedEnd;
  const bool twoRecords = n == 2;
  // Pass 0 tries the nearest straights, which keeps most of the path; the later passes fall back
  // to the last straight.
  for (int pass = 0; pass < 3 && !done; ++pass) {
    if (twoRecords) {
      // The straight keeps its length and runs from the port along it. A linked far end
      // would then be missed, so that pipe's start is not rebuilt.
      if (endConnected)
        return giveUp(u"ERRBREAK : a straight linked at its end cannot turn to the port", __LINE__);
      if (arcs) {
        // The old length is taken from both records before they are overwritten. A straight of 300
        // from a port at the origin along X ends at (300,0,0).
        KyGePoint3d p0 = At(t.m_arcVertices[0]), p1 = At(t.m_arcVertices[1]);
        turnedEnd = ptA + dirA * p0.distanceTo(p1);
        SetAt(t.m_arcVertices[0], ptA);
        SetAt(t.m_arcVertices[1], turnedEnd);
      } else {
        KyGePoint3d p0 = At(t.m_vertices[0]), p1 = At(t.m_vertices[1]);
        turnedEnd = ptA + dirA * p0.distanceTo(p1);
        SetAt(t.m_vertices[0], ptA);
        SetAt(t.m_vertices[1], turnedEnd);
      }
      done = true;
      break;
    }
    // A failed pass leaves the records as they were, so the next one starts from the same path.
    done = arcs ? RefitArcPath(in, pass, t.m_arcVertices) : RefitPointPath(in, pass, t.m_vertices);
  }
  if (!done)
    return giveUp(u"ERRBREAK : no fillet or S-shape reaches a later straight", __LINE__);

  if (!arcs) {
    const int count = t.m_vertices.GetSize();
    // The links depend on the new record count, so they are set after the refit: with five
    // vertices, vertex 1 gets 1 and vertex 3 gets 5.
    if (count > 2)
      t.m_vertices[1].ucsLink = 1;
    if (count > 3)
      t.m_vertices[count - 2].ucsLink = count;
  }
  hr = arcs ? t.SavePath(3, 1) : t.SavePath(2, 0);
  // The bytes just written are also tested, so a block that was saved but is unsound leads back to
  // the old path.
  if (FAILED(hr) || !SoundBlock(t.m_pPipe->getExData()))
    return giveUp(u"ERRBREAK : the refitted path cannot be saved", __LINE__);
  if (twoRecords) {
    // The pipe's end moved with the turn; its end values follow (the direction into it).
    const KyGeVector3d back = ptA - turnedEnd;
    // Points from the end back into the pipe; the port's reverse serves when the straight has no
    // length to take a direction from.
    const KyGeVector3d into = back.length() > 1e-9 ? back.normal() : -dirA;
    t.m_pPipe->setParam(PointParam(kPrmPipeEnd, turnedEnd));
    t.m_pPipe->setParam(VectorParam(kPrmEndVector, into));
    // The tools keep their own copy of the end, which has to match the parameters just set.
    t.m_endPoint = turnedEnd;
    t.m_endDir = into;
  }
  return 0;
}

void kyrCmd_InsertNodeIntoPipe::BuildEndFittings() {
  if (!secondTools || !gpKyBrowser || !gpKyContext || !gpKyObjManager)
    return;
  CManipulationTools& t = *secondTools;
  IKyPartObject* pipe = t.m_pPipe;
  // Link 0 belongs to the start and link 1 to the end. An end is free when its link is missing or
  // null.
  const kyrWorkIDArray links = pipe->getLinks();
  const bool freeEnd[2] = {links.GetSize() < 1 || kyrIsNullWorkID(links[0]),
                           links.GetSize() < 2 || kyrIsNullWorkID(links[1])};
  if (!freeEnd[0] && !freeEnd[1])
    return;
  MObjPtr<IKyDbNode> nippleTemplate, nutTemplate;
  nippleTemplate.Attach(gpKyBrowser->openNodeById(nullptr, DbId(kNippleTemplate), kOpenTemplate));
  nutTemplate.Attach(gpKyBrowser->openNodeById(nullptr, DbId(kNutTemplate), kOpenTemplate));
  // Without both templates nothing can be built, so the user is not even asked.
  if (!nippleTemplate || !nutTemplate)
    return;
  KyrStringW question;
  LoadResString(question, IDS_PIPE_AUTO_NIPPLE);
  if (gpKyContext->askMessageBox(MB_YESNO, question) == IDNO)
    return;
  KyrNamedValueList params;
  if (FAILED(pipe->getParams(params, 1))) {
    Trace(u"ERRBREAK : no parameters for the nipple", __LINE__);
    return;
  }
  for (int end = 0; end < 2; ++end) {
    if (!freeEnd[end])
      continue;
    // The start's values serve for end 0; for end 1 GetPathEnd replaces both.
    KyGePoint3d point = t.m_startPoint;
    KyGeVector3d into = t.m_startDir;
    if (end == 1 && FAILED(t.GetPathEnd(point, into))) {
      Trace(u"ERRBREAK : no end for the nipple", __LINE__);
      return;
    }
    // A failing step ends the build; what was made before it stays.
    if (FAILED(BuildNippleAndNut(pipe, nippleTemplate, nutTemplate, point, into.normal(), params))) {
      Trace(u"ERRBREAK : the nipple and nut could not be built", __LINE__);
      return;
    }
  }
}

HRESULT kyrCmd_InsertNodeIntoPipe::FinishSecondPipe() {
  if (!secondTools)
    return E_FAIL;
  CManipulationTools& t = *secondTools;
  // Parameters, path and end codes are read or computed in this order, and the path is saved last,
  // so that it is stored with the new end codes.
  HRESULT hr = t.ReadPipeParameters(0.0, 0.0, 0.0);
  if (SUCCEEDED(hr))
    hr = t.LoadPath();
  if (SUCCEEDED(hr))
    hr = t.ComputeEndCodes();
  // The drawing is built only on the 2D drafting hosts; a failure there also stops the path from
  // being saved.
  if (SUCCEEDED(hr) && gpKyContext && (gpKyContext->getHostType() & kHost2DMask))
    hr = t.BuildPipeDrawing(0);
  if (FAILED(hr))
    return hr;
  hr = t.m_version == 3 ? t.SavePath(3, 1) : t.SavePath(0, 0);
  if (FAILED(hr))
    return hr;
  // The value includes the 0x2000 bit of kNodeFlag.
  t.m_pPipe->getFlags() |= 0x2040;
  t.m_pPipe->refresh();
  return 0;
}
