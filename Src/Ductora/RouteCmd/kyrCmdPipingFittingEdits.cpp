// The place-fittings page's work on what a build placed: erasing the selected fitting, all
// fittings or all tubes, suppressing the fittings, editing the selected one, and recording the
// section parts of assembled bends. Turning a fitting is in kyrCmdPipingPlace.cpp, beside the
// placement search it shares.
#include "PipeVocabulary.h"
#include "RouteCmd/RouteUtils.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "RouteCmd/kyrCmdPipingJoints.h"
#include "RouteObj/RouteManagerUtil.h"
#include "RouteTools/AssembledBendDialog.h"
#include "RouteTools/TubeJointCatalogue.h"
#include "RouteTools/TubeJointDialog.h"
#include "resource.h"

#include <3dRoute.h>
#include <KyrDebug.h>

namespace {

// Works on the parts a build has already placed: erases them, hides or shows them, edits one, or
// records them. The command keeps no copy of this data; the route manager holds the elements, part
// records, joint records and tube links, and each method reads from it and writes back to it.
// Erasing removes the objects together with the records and point bits that describe them, since a
// later build reads those. Editing finds which record exists at the point, lets the user change
// it, rebuilds it, then regenerates the objects and searches the tubes again. The selected fitting
// and the header flags are shared state that the erase methods reset.
constexpr DWORD kFittingMask = 0x3BF40;
constexpr DWORD kCuttingIn = 0x8000;
constexpr DWORD kConnection = 0x10000;
// Tested against an object's state word, whereas kPartsAdded, with the same value 0x200, belongs
// to the route header's flags. The two must not be swapped or merged.
constexpr DWORD kReadOnly = 0x200;
constexpr DWORD kPartsAdded = 0x200;
constexpr DWORD kFittingsErased = 0x800;
constexpr DWORD kWarnPosition = 0x10000000;
constexpr DWORD kWarnDiameter = 0x80000000;

void Trace(const WCHAR* text, int line) {
  KyrTraceW(text, KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, "kyrCmdPipingFittingEdits", line);
}

bool IsNull(const kyrWorkID& id) { return kyrIsNullWorkID(id) != 0; }

// A null id or an absent object manager counts as not read-only, so callers need no check of their
// own before asking.
bool IsReadOnly(const kyrWorkID& id) {
  return !IsNull(id) && gpKyObjManager && (gpKyObjManager->getObjectState(id) & kReadOnly) != 0;
}

// Gives an empty pointer for a null id, a failed lookup or an object that is not a pipe part, so
// callers test only the result.
PipePartPtr PartOf(const kyrWorkID& id) {
  MObjPtr<IKyObject> object;
  if (IsNull(id) || !gpKyObjManager || FAILED(gpKyObjManager->getObject(object, id)) || !object)
    return PipePartPtr();
  return PipePartPtr(static_cast<IKyObject*>(object));
}

void ShowText(const KyrStringW& text) {
  if (gpKyContext)
    gpKyContext->showMessage(text, 0);
}

KyGePoint3d PositionOf(const KyRoutePoint& point) {
  KyGePoint3d at;
  point.m_geometry.getPoint(at);
  return at;
}

// The unit direction from the point along the segment (a line's far end, an arc's tangent).
KyGeVector3d AwayAlong(const KyRouteSegment& segment, const KyGePoint3d& at) {
  KyGePoint3d s, e;
  // The farther end is the one to head for. On a line from (0,0,0) to (10,0,0), the point (10,0,0)
  // is 10 from the start and 0 from the end, so the result is (-1,0,0), back into the segment.
  if (segment.m_geometry.getLine(s, e))
    return (at.distanceTo(s) > at.distanceTo(e) ? s - at : e - at).normal();
  KyGeCircArc3d arc;
  if (segment.m_geometry.getArc(arc)) {
    const bool atStart = arc.startPoint().distanceTo(at) <= arc.endPoint().distanceTo(at);
    // Normal cross radius points from the arc's start towards its end, so it is negated at the end
    // to lead back into the arc. With centre (0,0,0), normal +Z and an arc from (1,0,0) to
    // (0,1,0), the start gives +Y and the end gives +X.
    KyGeVector3d tangent = arc.normal().crossProduct(at - arc.center()).normal();
    return atStart ? tangent : -tangent;
  }
  // A segment that is neither line nor arc still yields a usable unit vector, the X axis.
  return KyGeVector3d(1.0, 0.0, 0.0);
}

} // namespace

// Uses the selected fitting if it has both an object and a point, otherwise the selected point.
// The undo stack is cleared first, so it is gone even when the call then returns false.
bool kyrCmdPiping::EraseSelectedPointFitting(bool redraw) {
  ClearUndoStack();
  bool result = false;
  int pointId = -1;
  // A point chosen without its fitting loses only its tubes: the fitting stays built, so its
  // bits and joint records stay too (else the next build places a second one beside it).
  bool fittingStays = false;
  if (IsNull(m_selectedFitting.m_idObject) || m_selectedFitting.m_nPoint == -1) {
    pointId = m_nSelectedPoint;
    if (pointId == -1)
      return false;
    RouteElement element;
    // Only the presence of an element matters here; its contents are not used. It decides whether
    // the point's bits and records are cleaned further down.
    fittingStays = m_routeManager.GetElement(pointId, element, false);
    KyRoutePoint point;
    // Tubes at a cutting-in or connection point are left in place.
    if (m_routeManager.GetPoint(pointId, point) && !(point.m_dwFlags & (kCuttingIn | kConnection))) {
      // The tubes that start or end at the point go.
      PartLinkKeyArray keys;
      // Keys are gathered first and removed afterwards, so the map is not changed while it is
      // being walked.
      ForEachValue(m_routeManager.GetFittingData().m_partLinks, [&](const KyrStringW& key, const PartLinkRecord& link) {
        if (link.m_nFirstPoint == pointId || link.m_nLastPoint == pointId)
          keys.Add(key);
      });
      for (int i = 0; i < keys.GetSize(); ++i)
        result = m_routeManager.RemovePartLink(keys[i]) || result;
    }
  } else {
    pointId = m_selectedFitting.m_nPoint;
    // Checked before the object or its element is touched, so a refusal leaves both the fitting
    // and the selection as they were.
    if (IsReadOnly(m_selectedFitting.m_idObject)) {
      KyrStringW text;
      LoadResString(text, IDS_CANT_ERASE_READONLY);
      ShowText(text);
      return false;
    }
    m_routeManager.EraseHostObject(m_selectedFitting.m_idObject);
    result = m_routeManager.DeleteElement(pointId);
  }

  KyRoutePoint point;
  if (!fittingStays && m_routeManager.GetPoint(pointId, point)) {
    // This bit has to be read before the mask below clears it, because it is the only sign here
    // that a cutting-in must be withdrawn as well.
    if (point.m_dwFlags & kCuttingIn) {
      CuttingInRecord cuttingIn;
      if (m_routeManager.GetCuttingIn(pointId, cuttingIn)) {
        m_routeManager.DeleteCuttingIn(pointId);
        // The commander is told separately from the route manager's own record. Without a route
        // entity it gets a default id along with the point.
        MComQIPtr<IKyPipelineCommander, &IID_IKyPipelineCommander> commander(static_cast<IKyObject*>(m_pCommander));
        IKyRouteEntity* entity = m_pRouteEntity;
        if (commander)
          commander->removeCuttingIn(entity ? entity->getWorkId() : kyrWorkID(), pointId);
      }
    }
    // The mask 0x3BF40 includes both 0x8000 and 0x10000, so the cutting-in and connection bits go
    // with the other fitting bits. A point with flags 0x18001 ends up with 0x1.
    point.m_dwFlags &= ~kFittingMask;
    result = m_routeManager.SetPoint(pointId, point);
  }
  if (!fittingStays) {
    m_routeManager.DeleteAssembledBend(pointId);
    m_routeManager.DeleteFlangeJoint(pointId);
    m_routeManager.GetHeader().m_dwFlags |= kFittingsErased;
  }
  // The selection is dropped in every case that gets this far, so it cannot go on naming an erased
  // object.
  m_selectedFitting = PartRecord();

  if (redraw) {
    m_routeManager.ShowFittingMarkers(true, true, 1);
    if (m_pWizard)
      m_pWizard->UpdateButtons(true);
  }
  // Runs even without redraw, because list entries may refer to the parts just removed. The button
  // is updated last, from the flags that result.
  m_routeManager.PruneWarningLists();
  m_routeManager.ClearStaleWarnings();
  if (m_pWizard)
    m_pWizard->UpdateWarningButton(m_routeManager.GetHeader().m_dwFlags);
  return result;
}

// Either everything goes or, if one element's part is read-only, nothing does and the user is
// shown that part's name. With rebuild set, the point flags are also cleared and worked out again
// and the markers redrawn.
bool kyrCmdPiping::EraseAllFittings(bool rebuild) {
  ClearUndoStack();
  RouteFittingData& data = m_routeManager.GetFittingData();
  // A read-only part stops everything before anything is erased.
  kyrWorkID readOnly;
  ForEachValue(data.m_elements, [&](int, const RouteElement& element) {
    if (IsNull(readOnly) && IsReadOnly(element.m_part.m_idObject))
      readOnly = element.m_part.m_idObject;
  });
  if (!IsNull(readOnly)) {
    KyrStringW text, name;
    LoadResString(text, IDS_CANT_ERASE_READONLY);
    if (PipePartPtr part = PartOf(readOnly))
      part->getPartName(name);
    text += u"\n";
    text += name;
    ShowText(text);
    return false;
  }

  // Works from a copied list, since the deletions below change the manager's data. Kind 38 also
  // drops the assembled bend at the point and kind 40 the flange joint.
  PartRecordArray records;
  m_routeManager.GetAllPartRecords(records);
  for (int r = 0; r < records.GetSize(); ++r) {
    const int pointId = records[r].m_nPoint;
    m_routeManager.DeleteElement(pointId);
    if (records[r].m_nKind == 38)
      m_routeManager.DeleteAssembledBend(pointId);
    else if (records[r].m_nKind == 40)
      m_routeManager.DeleteFlangeJoint(pointId);
    m_routeManager.EraseHostObject(records[r].m_idObject);
  }
  // Elements without a part record (joints of tubes, virtual fittings) go too.
  KyrIntArray elementIds;
  ForEachValue(data.m_elements, [&](int id, const RouteElement&) { elementIds.Add(id); });
  for (int i = 0; i < elementIds.GetSize(); ++i)
    m_routeManager.DeleteElement(elementIds[i]);
  // Catches bends that had no part record of kind 38 and so were missed above. The flange and tube
  // joints after it are treated alike, with ids collected before any deletion.
  KyrIntArray ids;
  ForEachValue(data.m_bends, [&](int id, const AssembledBendRecord&) { ids.Add(id); });
  for (int i = 0; i < ids.GetSize(); ++i)
    m_routeManager.DeleteAssembledBend(ids[i]);
  ids.RemoveAll();
  ForEachValue(data.m_flangeJoints, [&](int id, const FlangeJointRecord&) { ids.Add(id); });
  for (int i = 0; i < ids.GetSize(); ++i)
    m_routeManager.DeleteFlangeJoint(ids[i]);
  ids.RemoveAll();
  ForEachValue(data.m_tubeJoints, [&](int id, const TubeJointRecord&) { ids.Add(id); });
  for (int i = 0; i < ids.GetSize(); ++i)
    m_routeManager.DeleteTubeJoint(ids[i]);

  kyrWorkIDArray tubes;
  m_routeManager.CollectPartLinkObjects(tubes);
  for (int i = 0; i < tubes.GetSize(); ++i)
    m_routeManager.RemovePartLinkByObject(tubes[i]);

  // What hangs at the route-end links.
  for (int l = 0; l < data.m_ports.GetSize(); ++l) {
    // Taken by reference so that the clearing reaches the stored link. The attached objects are
    // regenerated, not erased, and this must come before the list that holds their ids is emptied.
    RouteEndLink& link = data.m_ports[l];
    for (int i = 0; i < link.m_end.m_objects.GetSize(); ++i)
      if (gpKyObjManager && !IsNull(link.m_end.m_objects[i].m_idObject))
        gpKyObjManager->regenerateObject(link.m_end.m_objects[i].m_idObject);
    link.m_end.m_objects.RemoveAll();
    link.m_end.m_idObject.setNull();
  }

  if (rebuild) {
    // Old flags are cleared before the kinds are worked out, so nothing from the erased fittings
    // carries over.
    m_routeManager.ClearPointFittingFlags();
    m_routeManager.UpdatePointFittingKinds();
    m_routeManager.ShowFittingMarkers(true, true, 1);
  }
  data.m_partRecords.RemoveAll();
  data.m_elements.RemoveAll();
  data.m_tubeJoints.RemoveAll();
  data.m_partLinks.RemoveAll();
  data.m_partLinkKeys.RemoveAll();
  RouteWarningLists& warnings = m_routeManager.GetWarningLists();
  for (auto& list : warnings.m_lists)
    list.RemoveAll();
  DWORD& flags = m_routeManager.GetHeader().m_dwFlags;
  // Both warning bits and the parts-added bit end up off, which matches the emptied warning lists,
  // while the erased bit ends up on.
  flags &= ~(kWarnDiameter | kWarnPosition | kFittingsErased | kPartsAdded);
  flags |= kFittingsErased;
  m_selectedFitting = PartRecord();
  if (m_pWizard)
    m_pWizard->UpdateWarningButton(flags);
  return true;
}

// Unlike erasing all fittings, this leaves the selection and the header flags alone. It returns
// true even when there was nothing to remove.
bool kyrCmdPiping::EraseAllTubes() {
  ClearUndoStack();
  PartRecordArray records;
  m_routeManager.GetAllPartRecords(records);
  for (int r = 0; r < records.GetSize(); ++r)
    m_routeManager.EraseElementParts(records[r].m_nPoint);
  kyrWorkIDArray tubes;
  m_routeManager.CollectPartLinkObjects(tubes);
  for (int i = 0; i < tubes.GetSize(); ++i)
    m_routeManager.RemovePartLinkByObject(tubes[i]);
  m_routeManager.GetFittingData().m_partLinks.RemoveAll();
  m_routeManager.GetFittingData().m_partLinkKeys.RemoveAll();
  return true;
}

// Shows the built parts when on is true and hides them when it is false, by setting a display
// value of 1.0 or 0.0. The shown state is stored even if there are no objects and the result is
// false.
bool kyrCmdPiping::ReleaseBuiltState(bool on) {
  m_bBuiltPartsShown = on ? 1 : 0;
  kyrWorkIDArray objects;
  ForEachValue(m_routeManager.GetFittingData().m_elements, [&](int, const RouteElement& element) {
    if (!IsNull(element.m_part.m_idObject))
      objects.Add(element.m_part.m_idObject);
  });
  if (objects.GetSize() == 0)
    return false;
  // One pointer is kept for both calls, so the gate that enters batch mode is the one that leaves
  // it. The loop between them skips bad objects with continue; an early return there would leave
  // batch mode on.
  IKyNativeGate* gate = gpKyNativeGate;
  if (gate)
    gate->setBatchMode(true);
  for (int i = 0; i < objects.GetSize(); ++i) {
    MObjPtr<IKyObject> object;
    if (!gpKyObjManager || FAILED(gpKyObjManager->getObject(object, objects[i])) || !object)
      continue;
    PipePartPtr part(static_cast<IKyObject*>(object));
    if (!part)
      continue;
    if (IKyDisplayObject* display = part->getDisplayObject())
      display->setDisplayValue(on ? 1.0 : 0.0);
  }
  if (gate)
    gate->setBatchMode(false);
  return true;
}

// The kind of fitting is decided by which record exists at the point, tried in order: assembled
// bend, tube joint, flange joint, cutting-in, and finally a catalogue fitting. Cancelling a dialog
// or failing a rebuild returns false before the shared regeneration at the end.
bool kyrCmdPiping::EditPointFittingParameters() {
  const int pointId = !IsNull(m_selectedFitting.m_idObject) && m_selectedFitting.m_nPoint != -1
                          ? m_selectedFitting.m_nPoint
                          : m_nSelectedPoint;
  if (pointId == -1)
    return false;
  KyRoutePoint point;
  KyRouteSegmentArray segments;
  if (!m_routeManager.GetPointWithSegments(pointId, point, segments) || segments.GetSize() == 0)
    return false;
  const KyGePoint3d at = PositionOf(point);
  const HWND parent = m_pWizard ? m_pWizard->GetWizardWindow() : nullptr;
  bool applied = false;

  AssembledBendRecord bend;
  TubeJointRecord joint;
  FlangeJointRecord flange;
  CuttingInRecord cuttingIn;
  if (m_routeManager.GetAssembledBend(pointId, bend)) {
    const BendDialogRunner& runner = AssembledBendDialogRunner();
    // A bend needs exactly two segments, because the dialog is given one direction along each.
    if (!runner || segments.GetSize() != 2)
      return false;
    AssembledBendDialog dialog;
    dialog.SetRecord(bend, false);
    if (runner(*this, dialog, at, AwayAlong(segments[0], at), AwayAlong(segments[1], at), parent) != IDOK)
      return false;
    AssembledBendRecord changed;
    dialog.GetRecord(changed);
    // The dialog's sections are the count the rebuild takes.
    changed.m_nSections = changed.m_sections.GetSize();
    if (!RebuildAssembledBend(&bend, &changed))
      return false;
    applied = true;
  } else if (m_routeManager.GetTubeJoint(pointId, joint)) {
    const TubeJointDialogRunner runner = GetTubeJointDialogRunner();
    if (!runner)
      return false;
    TubeJointDialog dialog;
    dialog.SetRecord(joint);
    if (runner(dialog, parent, at, AwayAlong(segments[0], at)) != IDOK)
      return false;
    TubeJointRecord values;
    dialog.GetRecord(values);
    if (!RebuildTubeJoint(&joint, values))
      return false;
    applied = true;
  } else if (m_routeManager.GetFlangeJoint(pointId, flange)) {
    RouteElement element;
    // Starts as a copy of the current record, so if both flange ids are still equal after placing,
    // nothing was changed and no rebuild is done.
    FlangeJointRecord values = flange;
    if (!m_routeManager.GetElement(pointId, element, true) || !PlaceFlangeJoint(pointId, &element, &values))
      return false;
    if (values.m_data.m_idFlange1 == flange.m_data.m_idFlange1 &&
        values.m_data.m_idFlange2 == flange.m_data.m_idFlange2)
      return false;
    if (!RebuildFlangeJoint(&flange, values))
      return false;
    applied = true;
  } else if (m_routeManager.GetCuttingIn(pointId, cuttingIn)) {
    // This branch returns by itself: it regenerates and reports the new values to the commander,
    // but does not search the tubes again.
    CuttingInRecord copy = cuttingIn;
    if (!InsertCuttingIn(pointId, &copy))
      return false;
    if (gpKyObjManager)
      gpKyObjManager->regenerateAll();
    MComQIPtr<IKyPipelineCommander, &IID_IKyPipelineCommander> commander(static_cast<IKyObject*>(m_pCommander));
    IKyRouteEntity* entity = m_pRouteEntity;
    if (commander)
      commander->setCuttingIn(entity ? entity->getWorkId() : kyrWorkID(), pointId, copy.m_idObject, copy.m_nValue,
                              copy.m_idSecond, copy.m_idThird, copy.m_pData);
    if (m_pWizard)
      m_pWizard->UpdateWarningButton(m_routeManager.GetHeader().m_dwFlags);
    return true;
  } else {
    if (!EditCatalogueFitting(pointId, at))
      return false;
    applied = true;
  }
  if (applied) {
    // Objects are regenerated before the tube search, so the search runs on the edited geometry.
    if (gpKyObjManager)
      gpKyObjManager->regenerateAll();
    FindTubes();
    if (m_pWizard)
      m_pWizard->UpdateWarningButton(m_routeManager.GetHeader().m_dwFlags);
  }
  return applied;
}

bool kyrCmdPiping::EditCatalogueFitting(int pointId, const KyGePoint3d& at) {
  RouteElement element;
  if (!m_routeManager.GetElement(pointId, element, true))
    return false;
  PipePartPtr part = PartOf(element.m_part.m_idObject);
  MObjPtr<IKyObject> object;
  if (!part || !gpKyObjManager || FAILED(gpKyObjManager->getObject(object, element.m_part.m_idObject)) || !object)
    return false;
  MComQIPtr<IKyEntity, &IID_IKyEntity> entity(static_cast<IKyObject*>(object));
  if (!entity || FAILED(entity->onEdit(at, 0)))
    return false; // cancelled: nothing changed
  // The part takes over the edited values before it is repositioned, since that step depends on
  // its new ports and sizes.
  if (FAILED(part->update(0)))
    return false;

  // This list goes with the position warning bit. The part is looked up beforehand so that a
  // failed fit does not list it twice and a good fit can take it off.
  auto& misplaced = m_routeManager.GetWarningLists().m_lists[2];
  int listedAt = -1;
  for (int i = 0; i < misplaced.GetSize() && listedAt < 0; ++i)
    if (misplaced[i].m_idObject == element.m_part.m_idObject)
      listedAt = i;
  // Moves the edited part back onto the segments and takes its new ports and sizes.
  if (!RepositionElement(element)) {
    // Edited off the route: it is listed, not left there unnoticed.
    if (listedAt < 0) {
      WarningEntry entry;
      entry.m_idObject = element.m_part.m_idObject;
      entry.m_nValue = element.m_part.m_nKind;
      misplaced.Add(entry);
    }
    // The edit itself stays in the part although false is returned; the caller then skips
    // regeneration and the tube search.
    m_routeManager.GetHeader().m_dwFlags |= kWarnPosition;
    Trace(u"ERRBREAK : the edited fitting does not fit back onto the route", __LINE__);
    if (m_pWizard)
      m_pWizard->UpdateWarningButton(m_routeManager.GetHeader().m_dwFlags);
    return false;
  }
  if (listedAt >= 0) {
    // The entry goes first, so that the stale-warning check sees the list without it.
    misplaced.RemoveAt(listedAt);
    m_routeManager.ClearStaleWarnings();
  }
  // At most four ends are visited, whatever the port count. Ends with no object or no tube link
  // are skipped, and a run that fails to build is traced without changing the result.
  for (int i = 0; i < GetElementPortCount(element.m_part.m_nKind) && i < 4; ++i) {
    KyrStringW key;
    if (!IsNull(element.m_ends[i].m_idObject) && m_routeManager.FindPartLinkKey(element.m_ends[i].m_idObject, key) &&
        !BuildTubeRun(key))
      Trace(u"ERRCONTINUE : ", __LINE__);
  }
  return true;
}

// Adds a part record for each section instance of the assembled bends and returns the outcome of
// the last lookup, or true if there was none. Without an assembly it returns false.
bool kyrCmdPiping::RecordPlacedParts() {
  bool lastOk = true;
  if (!m_p3dAssembly)
    return false;
  KyrIntArray ids;
  ForEachValue(m_routeManager.GetFittingData().m_bends, [&](int id, const AssembledBendRecord&) { ids.Add(id); });
  for (int b = 0; b < ids.GetSize(); ++b) {
    AssembledBendRecord bend;
    // Bends with fewer than two sections get no section records.
    if (!m_routeManager.GetAssembledBend(ids[b], bend) || bend.m_sections.GetSize() < 2)
      continue;
    for (int s = 0; s < bend.m_sections.GetSize(); ++s) {
      kyrWorkID instance;
      const HRESULT hr = m_p3dAssembly->getPartInstance(bend.m_sections[s].m_idSection, &instance);
      lastOk = SUCCEEDED(hr);
      if (FAILED(hr)) {
        Trace(u"ERRCONTINUE : ", __LINE__);
        continue;
      }
      PartRecord record;
      record.m_idObject = instance;
      // Kind 38 is what erasing all fittings checks in order to delete the bend too. All sections
      // share the bend's point, so three sections at point 7 give three records with point 7, each
      // with its own object.
      record.m_nKind = 38;
      record.m_nPoint = ids[b];
      m_routeManager.AddPartRecord(record);
    }
  }
  return lastOk;
}
