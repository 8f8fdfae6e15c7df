/*
 * Reacts to host events in two ways that gpActiveRoutingCommand keeps apart: while it is set,
 * entity events are matched against the running command's preview, and while it is null, host
 * commands may change stored routes. Pending pipe changes are copied from the shared list and
 * applied one after another, with the pointer set around each. For an update, each queried route
 * has its streams read into the manager of a temporary routing command, its elements and part
 * links are compared with the assembly, and the fittings stream goes back to the entity if either
 * walk changed something. The streams have to be read before the walks, which work on the
 * manager's records alone.
 */
#include "RouteTools/RouteEvents.h"

#include "DuctoraModule.h"
#include "PipeVocabulary.h"
#include "RouteObj/RoutingCommandAccess.h"
#include "RouteTypes/RouteRecordUtils.h"
#include "RouteObj/RouteEntity.h"
#include "RouteObj/RouteManager.h"
#include "RouteTools/PendingPipeChange.h"
#include "resource.h"

#include <KYRVariant.h>
#include <KyManagers.h>
#include <KyrDebug.h>

#include <memory>

namespace {

const char kSource[] = "Src/Ductora/RouteTools";
constexpr int kModellingHost = 8192;

// Callers pass __LINE__, so the trace names the line of the failing call and not this one.
void TraceError(int line) { KyrTraceW(u"ERRRET : ", KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, kSource, line); }

// Equal texts when ASCII letters are compared without their case.
bool SameCommand(const WCHAR* name, const WCHAR* command) {
  const auto lower = [](WCHAR c) { return c >= u'A' && c <= u'Z' ? static_cast<WCHAR>(c - u'A' + u'a') : c; };
  for (; *name && *command; ++name, ++command)
    if (lower(*name) != lower(*command))
      return false;
  // The loop stops at the end of the shorter text, so the names are equal only if both ended
  // there: "edit" against "edits" leaves a null against 's' and gives false. Neither pointer may
  // be null; OnHostCommand checks the name first.
  return *name == *command;
}

// The host log line for a change its route did not take.
void LogNotApplied(const PendingPipeChange& change, int result) {
  if (!gpKyContext)
    return;
  KyrStringW format, text;
  LoadResString(format, IDS_ROUTE_CHANGE_NOT_APPLIED);
  const KyrStringW route = KYRVariant(change.m_idRoute).ToString();
  const KyrStringW part = KYRVariant(change.m_idPart).ToString();
  // The result is passed as unsigned, so a failure such as E_FAIL, -2147467259 as an int, reaches
  // the format as 2147500037.
  text.Format(format, static_cast<const WCHAR*>(route), static_cast<const WCHAR*>(part), static_cast<unsigned>(result));
  gpKyContext->logMessage(text);
}

// Each pending change with a route through a temporary routing command of its own, which is
// the active one only while it applies the change. The changes applied leave the list (any
// made meanwhile stay for the next time).
void ApplyPendingChanges() {
  PendingPipeChangeArray& list = PendingPipeChanges();
  // The walk runs over a copy because applying a change may alter the module's list, which would
  // upset the index and the reference held in the loop.
  const PendingPipeChangeArray changes(list);
  for (int i = 0; i < changes.GetSize(); ++i) {
    const PendingPipeChange& change = changes[i];
    if (kyrIsNullWorkID(change.m_idRoute))
      continue;
    std::unique_ptr<RoutingCommandAccess> command = NewRoutingCommand();
    if (!command) {
      // No routing command to apply it with: the change stays for the next time.
      TraceError(__LINE__);
      return;
    }
    // While this is set, OnHostCommand answers 1 at once, so a host command raised by the change
    // cannot enter this function again. It was null on entry, as OnHostCommand checked, so setting
    // it back to null restores the earlier state.
    gpActiveRoutingCommand = command->Command();
    const int result = command->ApplyNewDiameter(&change);
    gpActiveRoutingCommand = nullptr;
    if (result < 0)
      TraceError(__LINE__);
    // Zero is the only result that counts as applied. A positive one is logged without a trace, a
    // negative one gets both.
    if (result != 0)
      LogNotApplied(change, result);
  }
  // The count is the copy's, not the list's: with 3 records copied and a fourth appended
  // meanwhile, the first 3 go and the fourth stays.
  if (changes.GetSize() > 0)
    list.RemoveAt(0, changes.GetSize());
}

// A point as the assembly takes it (world coordinates).
RoutePointEntry PointEntry(const KyRoutePoint& point) {
  RoutePointEntry entry;
  entry.m_nId = point.m_nId;
  entry.m_nFlags = static_cast<int>(point.m_dwFlags);
  entry.m_idRefA = point.m_idRefA;
  entry.m_idRefB = point.m_idRefB;
  point.m_geometry.getPoint(entry.m_position);
  entry.m_outgoing = point.m_outgoing;
  entry.m_incoming = point.m_incoming;
  return entry;
}

// Whether the assembly has every object current; asks object by object and stops at the
// first that is not.
bool AllCurrent(IKy3dAssembly* assembly, const kyrWorkID& main, const kyrWorkIDArray& ids) {
  // A null main id is not asked about, so an element without a part object is judged by its other
  // ids alone; with no ids either, the answer is true.
  if (!kyrIsNullWorkID(main) && !assembly->isObjectCurrent(main))
    return false;
  for (int i = 0; i < ids.GetSize(); ++i)
    if (!assembly->isObjectCurrent(ids[i]))
      return false;
  return true;
}

// Works on a local copy of each element: the assembly call gets the copy and its id list, and only
// SetElement brings the outcome into the manager. An element that fails is therefore left as it
// was, and the result is true once at least one was stored.
bool UpdateElements(KyRouteManager& manager, IKy3dAssembly* assembly) {
  bool changed = false;
  PartRecordArray records;
  manager.GetAllPartRecords(records);
  for (int i = 0; i < records.GetSize(); ++i) {
    RouteElement element;
    if (!manager.GetElement(records[i].m_nPoint, element, true))
      continue;
    if (AllCurrent(assembly, element.m_part.m_idObject, element.m_ids))
      continue;
    KyRoutePoint point;
    KyRouteSegmentArray segments;
    if (!manager.GetPointWithSegments(records[i].m_nPoint, point, segments) || segments.GetSize() == 0)
      continue;
    RouteSegmentEntryArray entries;
    for (int k = 0; k < segments.GetSize(); ++k)
      entries.Add(SegmentEntry(segments[k]));
    if (FAILED(assembly->updateElementParts(element, manager.GetHeader(), entries, element.m_ids))) {
      TraceError(__LINE__);
      continue;
    }
    manager.SetElement(records[i].m_nPoint, element, true);
    changed = true;
  }
  return changed;
}

// Follows the pattern of UpdateElements for part links, starting from the objects: the object
// gives the key, the key gives the link. Objects without a link are passed over.
bool UpdatePartLinks(KyRouteManager& manager, IKy3dAssembly* assembly, const kyrWorkIDArray& objects) {
  bool changed = false;
  for (int i = 0; i < objects.GetSize(); ++i) {
    KyrStringW key;
    PartLinkRecord link;
    if (!manager.FindPartLinkKey(objects[i], key) || !manager.FindPartLink(key, link))
      continue;
    KyrIntArray ends;
    ends.Add(link.m_nFirstPoint);
    ends.Add(link.m_nLastPoint);
    // Has to come before the GetPoint calls below, so that the end points handed to the assembly
    // are read after the sketch update.
    manager.UpdateSketchPoints(ends);
    KyRouteSegment first, last;
    KyRoutePoint start, end;
    if (!manager.GetSegment(link.m_nFirstSegment, first) || !manager.GetSegment(link.m_nLastSegment, last) ||
        !manager.GetPoint(link.m_nFirstPoint, start) || !manager.GetPoint(link.m_nLastPoint, end))
      continue;
    if (AllCurrent(assembly, objects[i], link.m_ids))
      continue;
    if (FAILED(assembly->updatePartLinkParts(objects[i], manager.GetHeader(), SegmentEntry(first), SegmentEntry(last),
                                             PointEntry(start), PointEntry(end), link.m_ids))) {
      TraceError(__LINE__);
      continue;
    }
    // Stored under the key it was found by, and only after the assembly call succeeded.
    manager.AddPartLink(key, link);
    changed = true;
  }
  return changed;
}

// Brings one stored route's fittings in step with the parts of the assembly; its fittings
// stream is written only when something changed.
void UpdateRoute(const kyrWorkID& id) {
  IKyObject* object = nullptr;
  if (!gpKyObjManager || FAILED(gpKyObjManager->getObject(&object, id)) || !object)
    return;
  RouteEntityHolder entity(object);
  // Gives up the reference from getObject; from here on the route is reached through the entity
  // holder only.
  object->Release();
  if (!entity)
    return;
  RouteStreamHolder header, geometry, settings, fittings, extra;
  if (FAILED(entity->getHeaderStream(header)) || FAILED(entity->getGeometryStream(geometry)) ||
      FAILED(entity->getSettingsStream(settings)) || FAILED(entity->getFittingsStream(fittings)) ||
      FAILED(entity->getExtraStream(extra))) {
    TraceError(__LINE__);
    return;
  }
  std::unique_ptr<RoutingCommandAccess> command = NewRoutingCommand();
  if (!command) {
    TraceError(__LINE__);
    return;
  }
  // The manager belongs to the command, so the command must outlive every use of this reference.
  KyRouteManager& manager = command->RouteManager();
  manager.SetSketch(command->Assembly());
  if (FAILED(manager.ReadHeader(header)) || FAILED(manager.ReadGeometry(geometry)) ||
      FAILED(manager.ReadPipelineSettings(settings)) || FAILED(manager.ReadFittings(fittings))) {
    TraceError(__LINE__);
    return;
  }
  command->RecordPlacedParts();
  if (FAILED(manager.ReadExtra(extra))) {
    TraceError(__LINE__);
    return;
  }
  if (kyrIsNullWorkID(manager.GetHeader().m_idSketch))
    return;
  PartRecordArray records;
  kyrWorkIDArray linkObjects;
  manager.GetAllPartRecords(records);
  manager.CollectPartLinkObjects(linkObjects);
  // Checked before the assembly is needed, so a route without parts or links ends here quietly
  // even when there is no assembly.
  if (records.GetSize() == 0 && linkObjects.GetSize() == 0)
    return;
  IKy3dAssembly* assembly = command->Assembly();
  if (!assembly) {
    TraceError(__LINE__);
    return;
  }
  bool changed = UpdateElements(manager, assembly);
  // The call stands left of the || on purpose: the other way round, a changed element would
  // short-circuit it and the part links would be skipped.
  changed = UpdatePartLinks(manager, assembly, linkObjects) || changed;
  if (!changed)
    return;
  // The fittings go into a new stream that is handed over only when complete, so a failed write
  // leaves the entity's stored stream untouched.
  RouteStreamHolder written;
  if (FAILED(kyrCreateStream(written, 0)) || !written || FAILED(manager.WriteFittings(written))) {
    TraceError(__LINE__);
    return;
  }
  if (FAILED(entity->setFittingsStream(written))) {
    TraceError(__LINE__);
    return;
  }
  // The new fittings are already stored at this point, so a failed redraw is only traced. The
  // graphics reference is released here.
  if (IKyGraphicsObject* graphics = GetEntityGraphics(entity)) {
    if (FAILED(graphics->redraw()))
      TraceError(__LINE__);
    graphics->Release();
  }
}

// The ids are collected before the first route is touched. UpdateRoute returns nothing, so a route
// that fails does not stop the ones after it.
void UpdateRoutes() {
  ObjectQuery query;
  query.m_classIds.Add(CLSID_KyRouteEntity);
  kyrWorkIDArray ids;
  if (!gpKyObjManager || FAILED(gpKyObjManager->queryObjects(query, ids))) {
    TraceError(__LINE__);
    return;
  }
  for (int i = 0; i < ids.GetSize(); ++i)
    UpdateRoute(ids[i]);
}

} // namespace

HRESULT KyRouteEvents::OnEntityEvent(IKyObject* pObject, LONG_PTR, LONG_PTR) {
  if (!gpActiveRoutingCommand)
    return 1;
  if (!pObject)
    return E_INVALIDARG;
  const std::unique_ptr<RoutingCommandAccess> command = AccessRoutingCommand(*gpActiveRoutingCommand);
  if (!command)
    return 1;
  const kyrWorkID id = pObject->getWorkId();
  const kyrWorkID& container = command->PreviewContainerId();
  // The null test keeps a command without a preview container from matching an object whose id is
  // null too.
  if (!kyrIsNullWorkID(container) && id == container) {
    if (gp3dServer)
      gp3dServer->hideTransient(command->PreviewSpaceId());
    command->ClearGraphics();
  }
  return 0;
}

HRESULT KyRouteEvents::OnHostCommand(const WCHAR* pszCommand, int nFlag) {
  // Tested before the flag, so a running command or a null name gives 1 even when nFlag is set.
  if (gpActiveRoutingCommand || !pszCommand)
    return 1;
  if (nFlag)
    return 0;
  if (SameCommand(pszCommand, u"edit") || SameCommand(pszCommand, u"matchProperties")) {
    ApplyPendingChanges();
    return 0;
  }
  if (SameCommand(pszCommand, u"update")) {
    // Other hosts get 0 here, before the document is looked for.
    if (HostSubtype != kModellingHost)
      return 0;
    // The document is fetched only to learn that one is active; it is released unused before the
    // routes are walked.
    IKyDocument* document = nullptr;
    if (!gpKyDocManager || FAILED(gpKyDocManager->getActiveDocument(&document)) || !document)
      return 1;
    document->Release();
    UpdateRoutes();
  }
  return 0;
}
