// The routing command's assembled welded bend: short tube sections cut at angles, made from
// one template of the host database, placed one after the other around the route point,
// gathered into a sub-assembly and recorded with the point; and the rebuild of a placed bend
// after its record changed. The section geometry comes from the bend dialog's record work
// (the sections' lengths and angles) and ComputeBendPlacement (where each section goes).
#include "PipeVocabulary.h"
#include "DuctoraModule.h"
#include "PipeTools/PipeTemplate.h"
#include "RouteCmd/RouteUtils.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "RouteTools/AssembledBendDialog.h"
#include "RouteTools/AssembledBendGeometry.h"
#include "RouteTools/RouteServices.h"
#include "resource.h"

#include <KyManagers.h>
#include <KyPreviewView.h>
#include <KyrDebug.h>

#include <cmath>
#include <cstring>

namespace {

constexpr double kPi = 3.14159265358979323846;
// The section template of the host database, opened by its key.
constexpr ULONGLONG kBendSectionTemplateId = 0x55B54AE73CF29752ull;
constexpr DWORD kOpenByKey = 4096;
constexpr int kAssembledBendKind = 38;
constexpr DWORD kFittingBits = 0x23F40;
constexpr DWORD kVirtualFitting = 0x40;
constexpr DWORD kPartsAdded = 0x200;
// The sub-assembly's insertion point.
constexpr int kInsertionPoint = 6;
constexpr DWORD kAllParameters = 511;

void Trace(const WCHAR* text, int line) {
  KyrTraceW(text, KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, "kyrCmdPipingBend", line);
}

template <class T> MObjPtr<T> Owned(T* p) {
  MObjPtr<T> held;
  held.Attach(p);
  return held;
}

MObjPtr<IKyObject> ObjectOf(IUnknown* unknown) {
  IKyObject* object = nullptr;
  if (!unknown || FAILED(unknown->QueryInterface(IID_IKyObject, reinterpret_cast<void**>(&object))))
    return {};
  return Owned(object);
}

bool IsNull(const kyrWorkID& id) { return kyrIsNullWorkID(id) != 0; }

// The point with the segments that end at it first (the one the route comes in by), then
// those that start there.
bool PointWithSegments(const KyRouteManager& manager, int id, KyRoutePoint& point, KyRouteSegmentArray& segments) {
  KyRouteSegmentArray all;
  segments.RemoveAll();
  if (!manager.GetPointWithSegments(id, point, all))
    return false;
  for (const bool ending : {true, false})
    for (int i = 0; i < all.GetSize(); ++i)
      if ((all[i].m_nEnd == id) == ending)
        segments.Add(all[i]);
  return true;
}

// The unit direction from the point to the end of the line farther from it.
KyGeVector3d AwayFrom(const KyGeLineSeg3d& line, const KyGePoint3d& point) {
  const KyGePoint3d start = line.startPoint();
  const KyGePoint3d end = line.endPoint();
  const KyGePoint3d far = point.distanceTo(start) > point.distanceTo(end) ? start : end;
  return (far - point).normal();
}

double SegmentLength(const KyRouteSegment& segment) {
  KyGePoint3d start, end;
  KyGeCircArc3d arc;
  if (segment.m_geometry.getLine(start, end))
    return start.distanceTo(end);
  if (segment.m_geometry.getArc(arc))
    return arc.radius() * std::fabs(arc.endAng() - arc.startAng());
  return 0.0;
}

void PutNumber(EntityParamArray& params, const WCHAR* name, double value) {
  EntityParam param;
  param.SetName(name);
  param.SetDouble(value);
  params.Add(param);
}

// What a section part is made with: diameter, wall, length and its two cut angles in degrees.
EntityParamArray SectionParameters(double diameter, double wall, const BendSection& section) {
  EntityParamArray params;
  PutNumber(params, u"Dn", diameter);
  PutNumber(params, u"S", wall);
  PutNumber(params, u"H", section.m_dValues[kSectionLength]);
  PutNumber(params, u"ang1", section.m_dValues[kSectionStartCut] * 180.0 / kPi);
  PutNumber(params, u"ang2", section.m_dValues[kSectionEndCut] * 180.0 / kPi);
  return params;
}

// A holder the host fills with the sub-assembly's component object, named by handle while it
// is registered: for the placement call only.
class ComponentHolder {
public:
  ComponentHolder() : m_handle(KyRegisterComponentHolder(&m_object)) {}
  ~ComponentHolder() {
    KyUnregisterComponentHolder(m_handle);
    if (m_object)
      m_object->Release();
  }
  ComponentHolder(const ComponentHolder&) = delete;
  ComponentHolder& operator=(const ComponentHolder&) = delete;
  LONGLONG Handle() const { return m_handle; }
  bool Filled() const { return m_object != nullptr; }

private:
  IUnknown* m_object = nullptr;
  LONGLONG m_handle = 0;
};

// What a failed placement leaves behind is erased again: every section part made and the
// sub-assembly.
void EraseMade(const kyrWorkIDArray& parts, const kyrWorkID& subAssembly) {
  if (!gpKyObjManager)
    return;
  for (int i = 0; i < parts.GetSize(); ++i)
    gpKyObjManager->regenerateObject(parts[i]);
  if (!IsNull(subAssembly))
    gpKyObjManager->regenerateObject(subAssembly);
}

} // namespace

int RunAssembledBendDialogWindow(kyrCmdPiping&, AssembledBendDialog& dialog, const KyGePoint3d& point,
                                 const KyGeVector3d& first, const KyGeVector3d& second, HWND parent) {
  // The bend is also drawn in the model while the user edits it; without a 3D model the
  // dialog still works on its own preview.
  IKyModelObject* model = nullptr;
  if (gp3dSite && SUCCEEDED(gp3dSite->getModelObject(&model)) && model) {
    dialog.SetPlacement(model, point, first, second);
    model->Release();
  }
  return dialog.Run(parent, nullptr);
}

BendDialogRunner& AssembledBendDialogRunner() {
  static BendDialogRunner runner = RunAssembledBendDialogWindow;
  return runner;
}

KyrStringW FormatSubAssemblyText(const WCHAR* fileName, LONGLONG holder) {
  KyrStringW text(u"\"");
  for (const WCHAR* p = fileName; p && *p; ++p) {
    if (*p == u'"' || *p == u'\\')
      text += u'\\';
    text += *p;
  }
  KyrStringW tail;
  tail.Format(u"\" pSubAsmCO:%lld", static_cast<long long>(holder));
  text += tail;
  return text;
}

namespace {

// The route point a bend is placed at: its two segments (the incoming one first), P and the unit
// directions from P towards the segments' far ends.
struct BendSite {
  KyRoutePoint point;
  KyRouteSegmentArray segments;
  KyGePoint3d p;
  KyGeVector3d u0;
  KyGeVector3d u1;
};

// False (traced) for a point that has not exactly two segments.
bool ReadBendSite(const KyRouteManager& manager, int pointId, BendSite& site) {
  if (!PointWithSegments(manager, pointId, site.point, site.segments) || site.segments.GetSize() != 2) {
    Trace(u"ERRBREAK : an assembled bend needs a point of two segments", __LINE__);
    return false;
  }
  site.point.m_geometry.getPoint(site.p);
  const kyrCmdPiping::SegmentLineArray lines = kyrCmdPiping::SegmentLines(site.segments, site.p);
  if (lines.GetSize() != 2)
    return false;
  site.u0 = AwayFrom(lines[0], site.p);
  site.u1 = AwayFrom(lines[1], site.p);
  return true;
}

// The bend record for the point: the given record's values (when there is one) with the point,
// its segments, the pipeline's sizes, the deflection and the radius limits written over them.
AssembledBendRecord NewBendRecord(int pointId, const BendSite& site, const PipelineSettings& settings,
                                  const AssembledBendRecord* given) {
  const double outer = settings.GetOuterDiameter();
  AssembledBendRecord record;
  if (given)
    record = *given;
  record.m_nIds[0] = pointId;
  record.m_nIds[1] = site.segments[0].m_nId;
  record.m_nIds[2] = site.segments[1].m_nId;
  record.m_dValues[kBendD] = outer;
  record.m_dValues[kBendWall] = settings.m_dWall;
  record.m_dValues[kBendRadius] = 1.5 * outer;
  record.m_dValues[kBendAngle] = kPi - site.u0.angleTo(site.u1);
  SetBendLimit(record, kBendMinRadius, outer);
  SetBendLimit(record, kBendMaxRadius,
               std::fmin(SegmentLength(site.segments[0]), SegmentLength(site.segments[1])) - settings.m_dMinStraight);
  SetBendLimit(record, kBendTubeDiameter, outer);
  SetBendLimit(record, kBendTubeWall, settings.m_dWall);
  return record;
}

// An edit's sections by the edited record's kind: a standard bend (or a custom one of other than
// one section) takes the standard table's count for the angle, a custom bend of one section
// stays one, anything else is a trimming of tubes. False (traced) when the table has no bend
// of the angle.
bool TakeEditedSections(const AssembledBendDialog& dialog, int standard, const AssembledBendRecord& edited,
                        AssembledBendRecord& record) {
  double angle = 0.0;
  int count = 0;
  record.m_sections.RemoveAll();
  const int kind = edited.m_nValue;
  if (kind == 1 || (kind == 2 && edited.m_nSections != 1)) {
    if (!dialog.GetSectionPart(standard, angle, count)) {
      Trace(u"ERRBREAK : no standard bend of this angle", __LINE__);
      return false;
    }
    record.m_nValue = 1;
    record.m_nSections = count;
  } else if (kind == 2) {
    record.m_nSections = 1;
  } else {
    record.m_nValue = 3;
  }
  return true;
}

// A new bend's proposal for the dialog: the standard bend of the angle, else a custom bend of
// three sections beyond a right angle and of two up to it.
void ProposeSections(const AssembledBendDialog& dialog, int standard, double deflection, AssembledBendRecord& record) {
  double angle = 0.0;
  int count = 0;
  if (dialog.GetSectionPart(standard, angle, count)) {
    record.m_nValue = 1;
    record.m_nSections = count;
  } else {
    record.m_nValue = 2;
    record.m_nSections = deflection > kPi / 2 + 1e-5 ? 3 : 2;
  }
}

// Two or more sections are gathered into a sub-assembly, which the host makes at the next
// regeneration and hands back through the holder: the object is made, given the section parts,
// the insertion point and its file name. The record takes the object's id; false when the host
// refuses any of it.
bool MakeBendSubAssembly(const kyrWorkIDArray& made, const KyGePoint3d& p, const KyrStringW& bendName, LONGLONG holder,
                         MObjPtr<IKyObject>& subObject, AssembledBendRecord& record) {
  do {
    ERRBREAK_IF(!gpKyObjManager);
    ERRBREAK(gpKyObjManager->createObject(subObject, CLSID_KySubAssembly, 0));
    ERRBREAK_IF(!subObject);
    record.m_idBend = subObject->getWorkId();
    MComQIPtr<IKySubAssembly, &IID_IKySubAssembly> sub(static_cast<IKyObject*>(subObject));
    MComQIPtr<IKyPartObject, &IID_IKyPartObject> subPart(static_cast<IKyObject*>(subObject));
    ERRBREAK_IF(!sub || !subPart);
    ERRBREAK(sub->setComponentParts(made));
    ERRBREAK(sub->setPointValue(kInsertionPoint, p));
    KyrStringW fileName;
    if (!MakeUniquePartFileName(bendName, u"iam", fileName))
      fileName.Format(u"%s.iam", static_cast<const WCHAR*>(bendName));
    EntityParamArray subParams;
    EntityParam text;
    text.SetName(u"subasm");
    text.SetText(FormatSubAssemblyText(fileName, holder));
    subParams.Add(text);
    EntityParam origin;
    origin.SetName(u"pntOrigin");
    origin.SetPoint(p);
    subParams.Add(origin);
    ERRBREAK(subPart->setParameters(subParams, 3));
    return true;
  } while (false);
  return false;
}

// The element: its object the sub-assembly (or the only section), port 0 on the first segment
// and port 1 on the second.
RouteElement BendElement(int pointId, const BendSite& site, const BendPlacement& placement,
                         const AssembledBendRecord& record) {
  RouteElement element;
  element.m_part.m_idObject = record.m_idBend;
  element.m_part.m_nKind = kAssembledBendKind;
  element.m_part.m_nPoint = pointId;
  const KyGeVector3d directions[2] = {site.u0, site.u1};
  for (int i = 0; i < 2; ++i) {
    RouteElementEnd& end = element.m_ends[i];
    end.m_position = placement.ports[i];
    end.m_direction = directions[i];
    end.m_dValue = record.m_dValues[kBendD];
    end.m_nValue = site.segments[i].m_nId;
  }
  return element;
}

} // namespace

bool kyrCmdPiping::PlaceAssembledBend(int pointId, RouteElement* editElement, AssembledBendRecord* editBend,
                                      bool rebuild) {
  ClearUndoStack();
  gFittingPositionFailed = false;
  if (!OpenBendSectionTemplate())
    return false;
  const bool edit = editElement && editBend;
  BendSite site;
  if (!ReadBendSite(m_routeManager, pointId, site))
    return false;
  AssembledBendRecord record = NewBendRecord(pointId, site, m_routeManager.GetPipelineSettings(), editBend);
  if (!ChooseBendSections(pointId, site.p, site.u0, site.u1, edit ? editBend : nullptr, rebuild, record))
    return false;

  BendPlacement placement;
  if (!ComputeBendPlacement(site.p, site.u0, site.u1, record.m_dValues[kBendD], record.m_dValues[kBendTrim1],
                            record.m_dValues[kBendTrim2], record.m_sections, placement)) {
    Trace(u"ERRBREAK : the bend's ends do not meet the segments", __LINE__);
    return false;
  }
  const int n = record.m_sections.GetSize();
  record.m_idBend = kyrWorkID();
  record.m_planes[0] = placement.startCut;
  record.m_planes[1] = placement.endCut;

  kyrWorkIDArray made;
  bool placed = false;
  do {
    if (!MakeBendSections(placement, record, made))
      break;
    KyrStringW bendName;
    LoadResString(bendName, IDS_ASSEMBLED_BEND);
    ComponentHolder holder;
    MObjPtr<IKyObject> subObject;
    if (n >= 2 && !MakeBendSubAssembly(made, site.p, bendName, holder.Handle(), subObject, record))
      break;
    if (n > 0 && (!gpKyObjManager || FAILED(gpKyObjManager->regenerateAll())))
      Trace(u"ERRCONTINUE : regenerateAll", __LINE__);
    // A sub-assembly the host did not make holds nothing: the bend is not placed.
    ERRBREAK_IF(n >= 2 && !holder.Filled());
    if (n >= 2)
      MatchBendSections(placement, bendName, record);
    StoreAssembledBend(pointId, BendElement(pointId, site, placement, record), placement, record, editElement,
                       editBend);
    placed = true;
  } while (false);
  if (placed)
    return true;
  EraseMade(made, n >= 2 ? record.m_idBend : kyrWorkID());
  return false;
}

// The section template of the host database, opened on first use and kept; false (traced)
// without it.
bool kyrCmdPiping::OpenBendSectionTemplate() {
  if (!m_pBendSectionTemplate && gpKyBrowser) {
    double key = 0.0;
    std::memcpy(&key, &kBendSectionTemplateId, sizeof(key));
    DbId id;
    id.SetFromDouble(key);
    m_pBendSectionTemplate.Attach(gpKyBrowser->openNodeById(nullptr, id, kOpenByKey));
  }
  if (!m_pBendSectionTemplate) {
    Trace(u"ERRBREAK : the bend section template is missing", __LINE__);
    return false;
  }
  return true;
}

// The sections: the record's own kind and count for a rebuild, else the standard table; a new
// bend of its own also shows the bend dialog. The record takes the dialog's sections; false
// when the edit has no standard bend or the user cancels.
bool kyrCmdPiping::ChooseBendSections(int pointId, const KyGePoint3d& p, const KyGeVector3d& u0, const KyGeVector3d& u1,
                                      const AssembledBendRecord* edited, bool rebuild, AssembledBendRecord& record) {
  AssembledBendDialog dialog;
  if (rebuild) {
    dialog.SetRecord(record, true);
  } else {
    const double deflection = record.m_dValues[kBendAngle];
    const int standard = dialog.FindSection(deflection, -1);
    if (edited) {
      if (!TakeEditedSections(dialog, standard, *edited, record))
        return false;
      dialog.SetRecord(record, true);
    } else {
      ProposeSections(dialog, standard, deflection, record);
      dialog.SetRecord(record, true);
      const BendDialogRunner& runner = AssembledBendDialogRunner();
      if (!runner) {
        Trace(u"ERRBREAK : the bend dialog cannot be shown", __LINE__);
        return false;
      }
      m_routeManager.ShowPointFittingMarker(pointId, false);
      const int result = runner(*this, dialog, p, u0, u1, m_pWizard ? m_pWizard->GetWizardWindow() : nullptr);
      m_routeManager.ShowPointFittingMarker(pointId, true);
      if (result != IDOK)
        return false;
    }
  }
  dialog.GetRecord(record);
  record.m_nSections = record.m_sections.GetSize();
  return true;
}

// The section parts, each made from the template at its place with its sizes and angles; the
// only section of a one-section bend is committed and becomes the bend's object. Every part made
// is listed in made; false when the host refuses one.
bool kyrCmdPiping::MakeBendSections(const BendPlacement& placement, AssembledBendRecord& record, kyrWorkIDArray& made) {
  const int n = record.m_sections.GetSize();
  const double diameter = record.m_dValues[kBendD];
  bool sectionsMade = true;
  for (int k = 0; k < n && sectionsMade; ++k) {
    BendSection& section = record.m_sections[k];
    const BendSectionFrame& frame = placement.sections[static_cast<size_t>(k)];
    EntityParamArray params = SectionParameters(diameter, record.m_dValues[kBendWall], section);
    PipePartPtr part;
    sectionsMade = false;
    ERRBREAK(CreatePipeFromTemplate(m_pBendSectionTemplate, frame.origin, frame.xAxis, frame.yAxis, params, part, 0));
    const MObjPtr<IKyObject> object = ObjectOf(part);
    ERRBREAK_IF(!object);
    const kyrWorkID id = object->getWorkId();
    made.Add(id);
    section.m_idSection = kyrWorkID();
    section.m_idSecond = id;
    ERRBREAK(part->setParameters(params, 1));
    ERRBREAK(part->fireScriptEvent(u"OnMakeParameters", nullptr, kAllParameters));
    if (n == 1) {
      ERRBREAK_IF(!gpKyObjManager);
      ERRBREAK(gpKyObjManager->updateObject(object, 0));
      ERRBREAK(part->refresh());
      record.m_idBend = id;
    }
    sectionsMade = true;
  }
  return sectionsMade;
}

// Once the host made the sub-assembly: each section takes the part inside it that stands where
// the section's own part stands (and that part's id in the assembly), the record the
// sub-assembly's id as the host reports it, and the sub-assembly its name and its binding to
// the first part. What the assembly cannot answer leaves the record as it was.
void kyrCmdPiping::MatchBendSections(const BendPlacement& placement, const KyrStringW& bendName,
                                     AssembledBendRecord& record) {
  const int n = record.m_sections.GetSize();
  kyrWorkIDArray ids;
  do {
    ERRBREAK_IF(!m_p3dAssembly);
    ERRBREAK(m_p3dAssembly->getComponentParts(record.m_idBend, ids));
    if (ids.GetSize() != n + 1)
      break;
    kyrWorkIDArray instances;
    for (int i = 0; i < ids.GetSize(); ++i) {
      kyrWorkID instance;
      if (FAILED(m_p3dAssembly->getPartInstance(ids[i], &instance)))
        instance = kyrWorkID();
      instances.Add(instance);
    }
    for (int k = 0; k < n; ++k) {
      const KyGePoint3d& at = placement.sections[static_cast<size_t>(k)].origin;
      for (int i = 0; i < n; ++i) {
        MObjPtr<IKyObject> object;
        if (IsNull(instances[i]) || FAILED(gpKyObjManager->getObject(object, instances[i])) || !object)
          continue;
        MComQIPtr<IKyPartObject, &IID_IKyPartObject> part(static_cast<IKyObject*>(object));
        KyGePoint3d origin;
        KyGeVector3d x, y;
        if (part && SUCCEEDED(part->getPlacement(origin, x, y)) && origin.isEqualTo(at, gModuleTol)) {
          record.m_sections[k].m_idSection = ids[i];
          record.m_sections[k].m_idSecond = instances[i];
          break;
        }
      }
    }
    record.m_idBend = ids[n];
    if (FAILED(m_p3dAssembly->setComponentName(record.m_idBend, bendName)))
      Trace(u"ERRCONTINUE : setComponentName", __LINE__);
    if (FAILED(m_p3dAssembly->linkComponentPart(ids[0], record.m_idBend)))
      Trace(u"ERRCONTINUE : linkComponentPart", __LINE__);
  } while (false);
}

// The placed bend into the route (an edit: into the caller's records instead), with a part
// record for the bend and each section, and the route's "parts added" flag.
void kyrCmdPiping::StoreAssembledBend(int pointId, RouteElement element, const BendPlacement& placement,
                                      AssembledBendRecord& record, RouteElement* editElement,
                                      AssembledBendRecord* editBend) {
  const bool edit = editElement && editBend;
  const int n = record.m_sections.GetSize();
  if (edit) {
    *editBend = record;
    *editElement = element;
  } else {
    m_routeManager.AddElement(element, true);
    TrimAndFix(&record, true);
    m_routeManager.AddAssembledBend(record);
    KyRoutePoint marked;
    m_routeManager.GetPoint(pointId, marked);
    marked.m_dwFlags = (marked.m_dwFlags & ~kFittingBits) | placement.pointFlag;
    m_routeManager.SetPoint(pointId, marked);
  }
  if (n > 0) {
    RoutePartRecord partRecord;
    partRecord.m_nKind = kAssembledBendKind;
    partRecord.m_nPoint = pointId;
    partRecord.m_idObject = record.m_idBend;
    m_routeManager.AddPartRecord(partRecord);
    for (int k = 0; k < n; ++k) {
      partRecord.m_idObject = record.m_sections[k].m_idSecond;
      if (!IsNull(partRecord.m_idObject))
        m_routeManager.AddPartRecord(partRecord);
    }
  }
  if (!edit) {
    // Every marker shown, as before the placing; only the placed point's can have changed.
    m_routeManager.ShowChangedFittingMarkers(true);
    FixPlacedPart(pointId, kAssembledBendKind);
  }
  m_routeManager.GetHeader().m_dwFlags |= kPartsAdded;
}

bool kyrCmdPiping::RebuildAssembledBend(AssembledBendRecord* stored, const AssembledBendRecord* changed) {
  if (!stored || !changed)
    return false;
  const int pointId = stored->m_nIds[0];
  RouteElement element;
  KyRoutePoint point;
  if (!m_routeManager.GetElement(pointId, element, true) || !m_routeManager.GetPoint(pointId, point))
    return false;

  // Until it is placed again the point holds a virtual fitting, and the tubes are free.
  point.m_dwFlags = (point.m_dwFlags & ~kFittingBits) | kVirtualFitting;
  m_routeManager.SetPoint(pointId, point);
  TrimAndFix(stored, false);

  // The tubes at the two ports take the pipeline's size and run as the route now lies.
  const PipelineSettings& settings = m_routeManager.GetPipelineSettings();
  PartLinkKeyArray keys;
  for (int i = 0; i < 2; ++i) {
    const kyrWorkID tube = element.m_ends[i].m_idObject;
    MObjPtr<IKyObject> object;
    if (IsNull(tube) || !gpKyObjManager || FAILED(gpKyObjManager->getObject(object, tube)) || !object)
      continue;
    MComQIPtr<IKyPartObject, &IID_IKyPartObject> part(static_cast<IKyObject*>(object));
    EntityParamArray params;
    if (part && SUCCEEDED(part->getParameters(params, 0))) {
      int index = -1;
      if (params.FindIndex(u"Dn", index))
        params[index].SetDouble(settings.m_dDiameter);
      else
        PutNumber(params, u"Dn", settings.m_dDiameter);
      if (params.FindIndex(u"s", index))
        params[index].SetDouble(settings.m_dWall);
      else
        PutNumber(params, u"s", settings.m_dWall);
      if (FAILED(part->setParameters(params, 1)))
        Trace(u"ERRCONTINUE : setParameters", __LINE__);
    }
    KyrStringW key;
    if (m_routeManager.FindPartLinkKey(tube, key)) {
      BuildTubeRun(key);
      keys.Add(key);
    }
  }

  // The old parts are erased once the new ones stand.
  kyrWorkIDArray old;
  if (!IsNull(stored->m_idBend))
    old.Add(stored->m_idBend);
  for (int k = 0; k < stored->m_sections.GetSize(); ++k) {
    const kyrWorkID id = stored->m_sections[k].m_idSecond;
    bool listed = IsNull(id);
    for (int i = 0; i < old.GetSize() && !listed; ++i)
      listed = old[i] == id;
    if (!listed)
      old.Add(id);
  }
  stored->m_nValue = changed->m_nValue;
  stored->m_nSections = changed->m_nSections;
  stored->m_sections.RemoveAll();
  if (!PlaceAssembledBend(pointId, &element, stored, true))
    return false;
  m_routeManager.SetElement(pointId, element, true);
  m_routeManager.SetAssembledBend(pointId, *stored);
  // The bend replaces the virtual fitting: a point left marked virtual would be skipped by
  // later route edits.
  m_routeManager.GetPoint(pointId, point);
  point.m_dwFlags &= ~kFittingBits;
  point.m_dwFlags |= stored->m_sections.GetSize() > 0 ? 0x200u : 0x100u;
  m_routeManager.SetPoint(pointId, point);
  for (int i = 0; i < keys.GetSize(); ++i)
    BuildTubeRun(keys[i]);
  for (int i = 0; i < old.GetSize(); ++i)
    m_routeManager.EraseHostObject(old[i]);
  return true;
}
