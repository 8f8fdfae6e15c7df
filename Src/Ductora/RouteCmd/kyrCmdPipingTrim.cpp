// The routing command's cuts and fixes at a point: the tubes beside an assembled bend are cut
// by the bend's end planes and fixed to its sections (or to each other), the tubes of a joint
// of tubes are fixed to the joint's part or to each other, and the tubes built through a
// point are removed after a fitting was placed there. The host ids of each cut and fix are
// kept in the caller's record so that they can be taken back later.
#include "RouteCmd/RouteUtils.h"
#include "RouteCmd/kyrCmdPiping.h"

#include <KyrDebug.h>

#include <cmath>

namespace {

constexpr double kAngleTolerance = 1e-4;

void Trace(const WCHAR* text, int line) {
  KyrTraceW(text, KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, "kyrCmdPipingTrim", line);
}

bool IsNull(const kyrWorkID& id) { return kyrIsNullWorkID(id) != 0; }

// A fix is known by three ids; a list without any id was never made.
bool HoldsFix(const kyrWorkIDArray& ids) {
  for (int i = 0; i < ids.GetSize(); ++i)
    if (!IsNull(ids[i]))
      return true;
  return false;
}

bool FirstIsNull(const kyrWorkIDArray& ids) { return ids.GetSize() == 0 || IsNull(ids[0]); }

// Fixes two parts into the list; on failure the list stays as it was.
void Fix(IKy3dAssembly* assembly, const kyrWorkID& first, const kyrWorkID& second, kyrWorkIDArray& ids, int line) {
  // A joint placed before its tubes are built waits for them: the build fixes it afterwards.
  if (IsNull(first) || IsNull(second))
    return;
  kyrWorkIDArray made;
  if (assembly && SUCCEEDED(assembly->FixObjects(first, second, made)) && made.GetSize() == 3) {
    ids.Copy(made);
    return;
  }
  Trace(u"FixObjects Failed!", line);
}

// Takes a fix back. A list that never held a fix is emptied; one that the host refused to
// release keeps its ids for the next removal.
void Unfix(IKy3dAssembly* assembly, kyrWorkIDArray& ids, int line) {
  if (ids.GetSize() != 3 || !HoldsFix(ids)) {
    ids.RemoveAll();
    return;
  }
  if (assembly && SUCCEEDED(assembly->UnFixObjects(ids))) {
    ids.RemoveAll();
    return;
  }
  Trace(u"UnFixObjects Failed!", line);
}

// Takes a cut back; a cut the host refused to remove keeps its id.
void Untrim(IKy3dAssembly* assembly, kyrWorkID& cut, int line) {
  if (IsNull(cut))
    return;
  if (assembly && SUCCEEDED(assembly->UnTrimPipeByPlane(cut))) {
    cut = kyrWorkID();
    return;
  }
  Trace(u"UnTrimPipeByPlane Failed!", line);
}

void Trim(IKy3dAssembly* assembly, const kyrWorkID& tube, double angle, const KyGePlane& plane, kyrWorkID& cut,
          int line) {
  if (std::fabs(angle) <= kAngleTolerance || IsNull(tube) || !IsNull(cut))
    return;
  kyrWorkID made;
  if (assembly && SUCCEEDED(assembly->TrimPipeByPlane(tube, cut, plane, &made))) {
    cut = made;
    return;
  }
  Trace(u"TrimPipeByPlane Failed!", line);
}

// The part of a section that the tube is fixed to: its part inside the sub-assembly; a
// single section without one is fixed by its part in the assembly.
kyrWorkID SectionPart(const AssembledBendRecord& bend, int index) {
  if (index < 0 || index >= bend.m_sections.GetSize())
    return kyrWorkID();
  const BendSectionRecord& section = bend.m_sections[index];
  if (bend.m_nSections == 1 && IsNull(section.m_idSection))
    return section.m_idSecond;
  return section.m_idSection;
}

} // namespace

bool kyrCmdPiping::TrimAndFix(AssembledBendRecord* bend, bool apply) {
  if (!bend)
    return false;
  RouteElement element;
  if (!m_routeManager.GetElement(bend->m_nIds[0], element, true)) {
    LOGERR(E_FAIL);
    return false;
  }
  IKy3dAssembly* assembly = m_p3dAssembly;
  const kyrWorkID t0 = element.m_ends[0].m_idObject;
  const kyrWorkID t1 = element.m_ends[1].m_idObject;
  if (apply) {
    // The start plane cuts the tube on the bend's first segment.
    const bool straight = element.m_ends[0].m_nValue == bend->m_nIds[1];
    Trim(assembly, straight ? t0 : t1, bend->m_dValues[4], bend->m_planes[0], bend->m_idObjects[0], __LINE__);
    Trim(assembly, straight ? t1 : t0, bend->m_dValues[5], bend->m_planes[1], bend->m_idObjects[1], __LINE__);
    bend->m_ids1.SetSize(3);
    bend->m_ids2.SetSize(3);
    if (bend->m_nValue == 3) {
      if (FirstIsNull(bend->m_ids1))
        Fix(assembly, t0, t1, bend->m_ids1, __LINE__);
    } else {
      if (FirstIsNull(bend->m_ids1)) {
        const kyrWorkID first = SectionPart(*bend, 0);
        if (IsNull(first))
          Trace(u"FixObjects Failed!", __LINE__);
        else
          Fix(assembly, t0, first, bend->m_ids1, __LINE__);
      }
      if (FirstIsNull(bend->m_ids2)) {
        const kyrWorkID last = SectionPart(*bend, bend->m_nSections - 1);
        if (IsNull(last))
          Trace(u"FixObjects Failed!", __LINE__);
        else
          Fix(assembly, t1, last, bend->m_ids2, __LINE__);
      }
    }
    return true;
  }
  Untrim(assembly, bend->m_idObjects[0], __LINE__);
  Untrim(assembly, bend->m_idObjects[1], __LINE__);
  Unfix(assembly, bend->m_ids1, __LINE__);
  Unfix(assembly, bend->m_ids2, __LINE__);
  return true;
}

bool kyrCmdPiping::FixObjects(TubeJointRecord* joint, bool apply) {
  if (!joint)
    return false;
  RouteElement element;
  if (!m_routeManager.GetElement(joint->m_nIds[0], element, true)) {
    LOGERR(E_FAIL);
    return false;
  }
  IKy3dAssembly* assembly = m_p3dAssembly;
  const kyrWorkID t0 = element.m_ends[0].m_idObject;
  const kyrWorkID t1 = element.m_ends[1].m_idObject;
  if (apply) {
    switch (joint->m_nValue) {
    case 1:
    case 4:
    case 5:
      joint->m_ids1.SetSize(3);
      if (FirstIsNull(joint->m_ids1))
        Fix(assembly, t0, t1, joint->m_ids1, __LINE__);
      break;
    case 2:
    case 3:
      // Each tube is fixed to the butt strap or the insert.
      if (FirstIsNull(joint->m_ids1))
        Fix(assembly, t0, joint->m_idJoint, joint->m_ids1, __LINE__);
      if (FirstIsNull(joint->m_ids2))
        Fix(assembly, t1, joint->m_idJoint, joint->m_ids2, __LINE__);
      break;
    default: break;
    }
    return true;
  }
  Unfix(assembly, joint->m_ids1, __LINE__);
  Unfix(assembly, joint->m_ids2, __LINE__);
  return true;
}

bool kyrCmdPiping::FixPlacedPart(int pointId, int /*elementKind*/) {
  if (!m_routeManager.HasPartLinks())
    return true;
  if (m_pointFittings.GetSize() == 0)
    m_routeManager.CollectTubeRuns(m_pointFittings);
  KyRoutePoint point;
  if (!m_routeManager.GetPoint(pointId, point))
    return false;
  KyrIntArray segments;
  segments.Append(point.m_outgoing);
  segments.Append(point.m_incoming);
  PartLinkKeyArray keys;
  m_routeManager.CollectPartLinksOf(segments, keys);
  for (int i = 0; i < keys.GetSize(); ++i) {
    const KyrStringW key = keys[i];
    m_routeManager.RemovePartLink(key);
    PartLinkRecord link;
    if (!ParsePartLinkKey(key, link))
      continue;
    if (link.m_nFirstPoint != -1 && link.m_nFirstEnd != -1)
      m_routeManager.EraseElementEndParts(link.m_nFirstPoint, link.m_nFirstEnd);
    if (link.m_nLastPoint != -1 && link.m_nLastEnd != -1)
      m_routeManager.EraseElementEndParts(link.m_nLastPoint, link.m_nLastEnd);
    // A bend that trims the tubes themselves held this tube: its cuts and fixes go with it.
    for (const int end : {link.m_nFirstPoint, link.m_nLastPoint}) {
      AssembledBendRecord bend;
      if (end == -1 || !m_routeManager.GetAssembledBend(end, bend) || bend.m_nValue != 3)
        continue;
      TrimAndFix(&bend, false);
      m_routeManager.SetAssembledBend(end, bend);
    }
  }
  m_pointFittings.RemoveAll();
  return true;
}
