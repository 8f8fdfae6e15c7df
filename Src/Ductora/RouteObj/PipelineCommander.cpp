/*
 * Starts, edits and reports pipe routes for callers that hold only the route's id. The start
 * operations fill a start record and run the interactive route command on it. The others fetch the
 * route entity, take its five streams, read the chunks they need into a route manager and change
 * the route there. Those that modify the route then write fresh streams and hand them back to the
 * entity. Every stream is written before the first one is set, so a failed read or write leaves
 * the entity's chunks as they were.
 */
#include "RouteObj/PipelineCommander.h"

#include "DuctoraModule.h"
#include "RouteObj/RoutingCommandAccess.h"
#include "RouteObj/RouteEntity.h"
#include "RouteObj/RouteManager.h"

#include <KYRVariant.h>
#include <KyManagers.h>
#include <KyrDebug.h>
#include <KyrTolerance.h>

#include <cmath>
#include <memory>

namespace {

const char kSource[] = "Src/Ductora/RouteObj";
// Sizes that differ by no more than this count as equal: with a stored diameter of 57, a given
// 57.00005 is no change.
constexpr double kSizeTol = 1e-4;

void TraceCommanderError(int line) {
  KyrTraceW(u"ERRRET : ", KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, kSource, line);
}

// Returns from the function or lambda it stands in, so inside an edit lambda it ends only the
// lambda, whose result is then checked again by the caller. Success codes such as S_FALSE pass
// through without a return. As a macro it traces the line of the failing step, which a helper
// function could not do.
#define COMMANDER_TRY(expr)          \
  do {                               \
    const HRESULT hrStep = (expr);   \
    if (FAILED(hrStep)) {            \
      TraceCommanderError(__LINE__); \
      return hrStep;                 \
    }                                \
  } while (0)

// The route entity of that id in the active document.
HRESULT GetRouteEntity(const kyrWorkID& route, RouteEntityHolder& entity) {
  // The holder is emptied first, so that the check below cannot pass on an entity left from an
  // earlier call. An unknown id, a missing object manager and an object that is no route entity
  // all end as E_INVALIDARG.
  entity = static_cast<IKyRouteEntity*>(nullptr);
  IKyObject* object = nullptr;
  if (gpKyObjManager && SUCCEEDED(gpKyObjManager->getObject(&object, route)) && object) {
    entity = object;
    // The reference that getObject gave is dropped here; the holder keeps the entity alive on its
    // own.
    object->Release();
  }
  if (!entity) {
    TraceCommanderError(__LINE__);
    return E_INVALIDARG;
  }
  return S_OK;
}

// A new, empty stream.
HRESULT NewStream(RouteStreamHolder& stream) {
  stream = static_cast<IKyrStream*>(nullptr);
  const HRESULT hr = kyrCreateStream(stream, 0);
  if (FAILED(hr))
    return hr;
  // A creation that reports success but gives no stream is turned into a failure, so callers need
  // to check only the result.
  return stream ? S_OK : E_OUTOFMEMORY;
}

// A stream of its own for a record, with the content of the given one (empty without one).
HRESULT CopyOfStream(IKyrStream* source, StreamPtr& copy) {
  // The copy is built in a local holder and handed over at the end, so a failed copy leaves the
  // caller's pointer as it was. Without a source the result is an empty stream, not a null
  // pointer.
  RouteStreamHolder stream;
  const HRESULT hr = NewStream(stream);
  if (FAILED(hr))
    return hr;
  if (source) {
    const HRESULT copied = source->copyTo(stream);
    if (FAILED(copied))
      return copied;
    // Both streams stand at their end after copying. The copy is rewound for its first reader, the
    // source so that the caller can read it again.
    stream->seek(0, KYRSTM_SEEK_START);
    source->seek(0, KYRSTM_SEEK_START);
  }
  copy = static_cast<IKyrStream*>(stream);
  return S_OK;
}

// The stored length of the first straight segment: segment 2's line length, 0 when it is
// missing or no line.
double FirstStraightLength(const KyRouteManager& manager) {
  KyRouteSegment segment;
  KyGePoint3d a, b;
  if (manager.GetSegment(2, segment) && segment.m_geometry.getType() == KYRGEOM_LINE &&
      segment.m_geometry.getLine(a, b))
    return a.distanceTo(b);
  return 0.0;
}

// The reference key of the first selected entry of fitting category 1 (tubes); 0 when none.
DbId FirstSelectedTube(const PipelineSettings& settings) {
  // A tubes category without an entry in state 1 does not end the search; a later category with id
  // 1 can still supply the key.
  for (int c = 0; c < settings.m_categories.GetSize(); ++c) {
    const FittingCategory& category = settings.m_categories[c];
    if (category.m_nId != 1)
      continue;
    for (int e = 0; e < category.m_entries.GetSize(); ++e)
      if (category.m_entries[e].m_nState == 1)
        return category.m_entries[e].m_idReference;
  }
  return DbId();
}

// A route command without an assembly is left alone, so callers need not check for one.
void ShowSketch(RoutingCommandAccess& command) {
  if (command.Assembly())
    command.Assembly()->setSketchShown(command.RouteManager().GetHeader(), true);
}

// The graphics object comes with a reference of its own, so the result is kept aside until that is
// released.
HRESULT Redraw(IKyRouteEntity* entity) {
  IKyGraphicsObject* graphics = GetEntityGraphics(entity);
  if (!graphics)
    return E_FAIL;
  const HRESULT hr = graphics->redraw();
  graphics->Release();
  return hr;
}

// The five streams of an entity, in the chunk order header, geometry, settings, fittings, extra.
struct EntityStreams {
  RouteStreamHolder header, geometry, settings, fittings, extra;

  // Stops at the first stream that fails, which leaves the later holders unfilled; the streams may
  // be used only after a success.
  HRESULT Take(IKyRouteEntity* entity) {
    HRESULT hr = entity->getHeaderStream(header);
    if (SUCCEEDED(hr))
      hr = entity->getGeometryStream(geometry);
    if (SUCCEEDED(hr))
      hr = entity->getSettingsStream(settings);
    if (SUCCEEDED(hr))
      hr = entity->getFittingsStream(fittings);
    if (SUCCEEDED(hr))
      hr = entity->getExtraStream(extra);
    return hr;
  }
};

// Reads the route's header and fittings, lets `edit` change the fittings and writes both back.
// A failed read ends it before anything is written, so a chunk the reader could not take (a
// newer fittings chunk, say) is never written back empty.
template <class Edit> HRESULT EditHeaderAndFittings(const kyrWorkID& route, Edit edit) {
  RouteEntityHolder entity;
  COMMANDER_TRY(GetRouteEntity(route, entity));
  EntityStreams streams;
  COMMANDER_TRY(streams.Take(entity));
  std::unique_ptr<KyRouteManager> manager(new KyRouteManager);
  COMMANDER_TRY(manager->ReadHeader(streams.header));
  COMMANDER_TRY(manager->ReadFittings(streams.fittings));
  // An edit that fails ends the call here, before any stream is written, so half-made changes
  // exist only in the temporary manager.
  COMMANDER_TRY(edit(*manager));

  RouteStreamHolder header, fittings;
  COMMANDER_TRY(NewStream(header));
  COMMANDER_TRY(manager->WriteHeader(header));
  COMMANDER_TRY(NewStream(fittings));
  // The success code of this write is what the caller finally gets, even when it is not S_OK; the
  // setters below only contribute failures.
  const HRESULT written = manager->WriteFittings(fittings);
  COMMANDER_TRY(written);
  COMMANDER_TRY(entity->setHeaderStream(header));
  COMMANDER_TRY(entity->setFittingsStream(fittings));
  return written;
}

} // namespace

// Registers the commander's own interface with the base object under the same id that
// QueryInterface answers directly.
CKyPipelineCommander::CKyPipelineCommander() {
  addInterface(IID_IKyPipelineCommander, static_cast<IKyPipelineCommander*>(this));
}

HRESULT STDMETHODCALLTYPE CKyPipelineCommander::QueryInterface(REFIID iid, void** out) {
  if (!out)
    return E_POINTER;
  *out = nullptr;
  // The own interface is answered here with a new reference for the caller; other ids go to the
  // base class. The out pointer is already null by then, so a refused id does not leave a stale
  // value behind.
  if (iid == IID_IKyPipelineCommander) {
    *out = static_cast<IKyPipelineCommander*>(this);
    AddRef();
    return S_OK;
  }
  return IKyObject::QueryInterface(iid, out);
}

namespace {

// The start operations' check of their parameters.
bool StartParametersValid(const RouteStartParameters& params) {
  // Pipeline types 0 and 11 cannot be started, and diameter and wall must both exceed zero by more
  // than the tolerance. NaN or unit checks are not made here.
  return params.m_nPipelineType != 0 && params.m_nPipelineType != 11 &&
         IsGreaterTol(params.m_dDiameter, 0.0, kSizeTol) && IsGreaterTol(params.m_dWall, 0.0, kSizeTol);
}

} // namespace

// Runs the route command on m_startRecord, which the caller must have filled. The command gets
// only a number as its argument, so the record is registered under that handle first and
// unregistered on success and failure alike. S_FALSE and failures reach the caller unchanged, and
// other success codes become S_OK.
HRESULT CKyPipelineCommander::RunStartRecord() {
  // The handler finds the record through its handle, live only for the call.
  const LONGLONG handle = RegisterRouteStartRecord(&m_startRecord);
  KYRVariant argument(handle);
  const HRESULT hr = RunRouteCommandWithResult(&argument);
  UnregisterRouteStartRecord(handle);
  if (hr == S_FALSE || FAILED(hr))
    return hr;
  return S_OK;
}

HRESULT CKyPipelineCommander::startRouteFromPipe(const RouteStartParameters& params, const kyrWorkID& tube,
                                                 IKyrStream* settings) {
  // The first straight must be longer than the wall is thick: with a wall of 3.5, a first length
  // of 3.5 is refused and 50 is accepted. The settings stream is required here, unlike the
  // optional data streams of the connection calls.
  if (!StartParametersValid(params) || !settings || !IsGreaterTol(params.m_dFirstLength, params.m_dWall, kSizeTol))
    return E_INVALIDARG;
  // The record is a member that outlives the call, so it is reset before filling; otherwise a tube
  // or settings stream from an earlier start would stay in it.
  m_startRecord = RouteStartRecord();
  m_startRecord.m_nMode = 2;
  m_startRecord.m_params = params;
  m_startRecord.m_idTube = tube;
  // The record gets its own copy of the settings, so the command does not depend on the position
  // or lifetime of the caller's stream.
  COMMANDER_TRY(CopyOfStream(settings, m_startRecord.m_pSettings));
  return RunStartRecord();
}

HRESULT CKyPipelineCommander::startRoute(const RouteStartParameters& params) {
  if (!StartParametersValid(params))
    return E_INVALIDARG;
  m_startRecord = RouteStartRecord();
  // Mode 3 starts from the parameters alone; the tube and the settings stream keep their defaults
  // from the reset above, and the first length is not checked.
  m_startRecord.m_nMode = 3;
  m_startRecord.m_params = params;
  return RunStartRecord();
}

// Adds a connection at the point, or updates the one already there; a point has one record looked
// up by its id. An update replaces only the connected object and the data, and the kind, second
// object, segment and third object passed in are then ignored. If point 7 has a record of kind 2
// and the call passes kind 3, the record keeps kind 2.
HRESULT CKyPipelineCommander::setConnection(const kyrWorkID& route, int kind, const kyrWorkID& object,
                                            const kyrWorkID& second, int pointId, int segmentId, const kyrWorkID& third,
                                            IKyrStream* data) {
  return EditHeaderAndFittings(route, [&](KyRouteManager& manager) -> HRESULT {
    ConnectionRecord record;
    if (manager.GetConnection(pointId, record)) {
      record.m_idConnected = object;
      // Copied before the record is stored, so a failed copy leaves the manager's record
      // unchanged.
      COMMANDER_TRY(CopyOfStream(data, record.m_pData));
      manager.SetConnection(pointId, record);
      return S_OK;
    }
    record.m_nKind = kind;
    record.m_idConnected = object;
    record.m_idSecond = second;
    record.m_nPoint = pointId;
    record.m_nSegment = segmentId;
    record.m_idThird = third;
    COMMANDER_TRY(CopyOfStream(data, record.m_pData));
    manager.AddConnection(record);
    return S_OK;
  });
}

// Works like setConnection, but an update of an existing record replaces the second object and the
// data. The object, value and third object count only when the record is new.
HRESULT CKyPipelineCommander::setCuttingIn(const kyrWorkID& route, int pointId, const kyrWorkID& object, int value,
                                           const kyrWorkID& second, const kyrWorkID& third, IKyrStream* data) {
  return EditHeaderAndFittings(route, [&](KyRouteManager& manager) -> HRESULT {
    CuttingInRecord record;
    if (manager.GetCuttingIn(pointId, record)) {
      record.m_idSecond = second;
      COMMANDER_TRY(CopyOfStream(data, record.m_pData));
      manager.SetCuttingIn(pointId, record);
      return S_OK;
    }
    record.m_nPoint = pointId;
    record.m_idObject = object;
    record.m_nValue = value;
    record.m_idSecond = second;
    record.m_idThird = third;
    COMMANDER_TRY(CopyOfStream(data, record.m_pData));
    manager.AddCuttingIn(record);
    return S_OK;
  });
}

// Removes the connection at the point together with its segment, the element at the segment's
// other end and the part links of that segment. A route that consists of this one segment is
// erased altogether. The result is 1 when the point has no connection; the entity is then left
// untouched.
HRESULT CKyPipelineCommander::removeConnection(const kyrWorkID& route, int pointId) {
  RouteEntityHolder entity;
  COMMANDER_TRY(GetRouteEntity(route, entity));
  EntityStreams streams;
  COMMANDER_TRY(streams.Take(entity));
  // A full routing command is needed here instead of a bare manager, because the sketch and the
  // host must follow the deletion. It is released on every return path.
  std::unique_ptr<RoutingCommandAccess> command = NewRoutingCommand();
  COMMANDER_TRY(command ? S_OK : E_UNEXPECTED);
  KyRouteManager& manager = command->RouteManager();
  COMMANDER_TRY(manager.ReadHeader(streams.header));
  COMMANDER_TRY(manager.ReadGeometry(streams.geometry));
  COMMANDER_TRY(manager.ReadPipelineSettings(streams.settings));
  COMMANDER_TRY(manager.ReadExtra(streams.extra));
  const HRESULT fittingsRead = manager.ReadFittings(streams.fittings);
  COMMANDER_TRY(fittingsRead);
  COMMANDER_TRY(command->LoadJointCatalogue());

  // Counted before anything is deleted, since the count decides later between erasing the whole
  // route and storing the rest.
  const bool singleSegment = manager.GetSegmentCount() == 1;
  if (!singleSegment) {
    // The baseline must be kept while the segment is still in place, ahead of the deletions that
    // SyncWithHost carries over.
    command->KeepSketchBaseline();
  }

  ConnectionRecord connection;
  if (!manager.GetConnection(pointId, connection))
    return 1;

  KyRouteSegment segment;
  // The connection sits at one end of its segment, so the element to delete is at the opposite
  // one: for a segment from 4 to 7 and a connection at 7, that is point 4.
  if (manager.GetSegment(connection.m_nSegment, segment))
    manager.DeleteElement(segment.m_nStart == pointId ? segment.m_nEnd : segment.m_nStart);
  KyrIntArray segments;
  segments.Add(connection.m_nSegment);
  PartLinkKeyArray keys;
  // The links are collected into an array of keys first and then removed, so the removal does not
  // disturb the collecting. This has to happen while the segment still exists.
  manager.CollectPartLinksOf(segments, keys);
  for (int i = 0; i < keys.GetSize(); ++i)
    manager.RemovePartLink(keys[i]);

  // Nothing would remain to be stored, so the sketch and the route object are erased. The sketch
  // id is read from the header beforehand, and the entity holder lets go before its object is
  // erased.
  if (singleSegment) {
    const kyrWorkID routeObject = manager.GetHeader().m_idSketch;
    entity = static_cast<IKyRouteEntity*>(nullptr);
    if (gpKyObjManager) {
      gpKyObjManager->eraseObjectById(routeObject);
      gpKyObjManager->eraseObjectById(route);
    }
    return fittingsRead;
  }

  // The records go first and the segment last; its id comes from the local copy of the connection,
  // which stays valid after the manager's own record is deleted.
  manager.DeleteConnection(pointId);
  manager.DeletePoint(pointId);
  manager.DeleteSegment(connection.m_nSegment);
  // Runs before the streams are written, so that they hold the route as it stands after the sync.
  command->SyncWithHost();
  ShowSketch(*command);

  RouteStreamHolder header, geometry, fittings;
  kyrGeomEntArray preview;
  COMMANDER_TRY(NewStream(header));
  COMMANDER_TRY(manager.WriteHeader(header));
  COMMANDER_TRY(NewStream(geometry));
  COMMANDER_TRY(manager.WriteGeometry(geometry, preview));
  COMMANDER_TRY(NewStream(fittings));
  const HRESULT written = manager.WriteFittings(fittings);
  COMMANDER_TRY(written);
  COMMANDER_TRY(entity->setHeaderStream(header));
  COMMANDER_TRY(entity->setGeometryStream(geometry));
  COMMANDER_TRY(entity->setFittingsStream(fittings));
  COMMANDER_TRY(entity->setGeometry(preview));
  COMMANDER_TRY(Redraw(entity));
  return written;
}

// Removes the cutting-in record and the point's flag for it, while the point and its segments
// stay. Settings and extra data are neither read nor written, and a point without a record still
// leads to the route being stored again.
HRESULT CKyPipelineCommander::removeCuttingIn(const kyrWorkID& route, int pointId) {
  RouteEntityHolder entity;
  COMMANDER_TRY(GetRouteEntity(route, entity));
  EntityStreams streams;
  COMMANDER_TRY(streams.Take(entity));
  std::unique_ptr<RoutingCommandAccess> command = NewRoutingCommand();
  COMMANDER_TRY(command ? S_OK : E_UNEXPECTED);
  KyRouteManager& manager = command->RouteManager();
  COMMANDER_TRY(manager.ReadHeader(streams.header));
  COMMANDER_TRY(manager.ReadGeometry(streams.geometry));
  COMMANDER_TRY(manager.ReadFittings(streams.fittings));

  manager.DeleteCuttingIn(pointId);
  KyRoutePoint point;
  if (manager.GetPoint(pointId, point)) {
    // Only this bit is cleared; the point's other flags must survive.
    point.m_dwFlags &= ~static_cast<DWORD>(KYRROUTE_CUTTING_IN);
    manager.SetPoint(pointId, point);
  }

  RouteStreamHolder header, geometry, fittings;
  kyrGeomEntArray preview;
  COMMANDER_TRY(NewStream(header));
  COMMANDER_TRY(manager.WriteHeader(header));
  COMMANDER_TRY(NewStream(geometry));
  COMMANDER_TRY(manager.WriteGeometry(geometry, preview));
  COMMANDER_TRY(NewStream(fittings));
  const HRESULT written = manager.WriteFittings(fittings);
  COMMANDER_TRY(written);
  COMMANDER_TRY(entity->setHeaderStream(header));
  COMMANDER_TRY(entity->setGeometryStream(geometry));
  COMMANDER_TRY(entity->setFittingsStream(fittings));
  COMMANDER_TRY(Redraw(entity));
  return written;
}

// Rebuilds start parameters from a stored route without changing it. The output is reset only
// after all reads have succeeded, so a failed call leaves the caller's structure as it was.
HRESULT CKyPipelineCommander::getRouteInfo(const kyrWorkID& route, RouteStartParameters& out) {
  RouteEntityHolder entity;
  COMMANDER_TRY(GetRouteEntity(route, entity));
  EntityStreams streams;
  COMMANDER_TRY(streams.Take(entity));
  std::unique_ptr<RoutingCommandAccess> command = NewRoutingCommand();
  COMMANDER_TRY(command ? S_OK : E_UNEXPECTED);
  KyRouteManager& manager = command->RouteManager();
  COMMANDER_TRY(manager.ReadGeometry(streams.geometry));
  COMMANDER_TRY(manager.ReadPipelineSettings(streams.settings));
  COMMANDER_TRY(manager.ReadFittings(streams.fittings));
  COMMANDER_TRY(command->LoadJointCatalogue());
  // The settings must be merged before they are read below, and the joint catalogue has to be
  // loaded by then.
  command->MergePipelineSettings();

  const PipelineSettings& settings = manager.GetPipelineSettings();
  out = RouteStartParameters();
  out.m_nPipelineType = settings.m_nPipelineType;
  out.m_dDiameter = settings.GetOuterDiameter();
  out.m_dWall = settings.m_dWall;
  KyGeVector3d zAxis;
  manager.GetBaseCoordinateSystem(out.m_start, out.m_firstDirection, out.m_secondDirection, zAxis);
  out.m_tubeKey = FirstSelectedTube(settings);
  out.m_dFirstLength = FirstStraightLength(manager);
  return S_OK;
}

// Sets the length of the first straight, segment 2, through its dimension, inside one undo step.
// That step is committed when the value is taken and rolled back when it is not. False means that
// the segment is missing, a step was refused or the commit failed.
bool CKyPipelineCommander::ApplyRouteLengthChange(RoutingCommandAccess& command, double length) {
  KyRouteManager& manager = command.RouteManager();
  KyRouteSegment straight;
  if (!manager.GetSegment(2, straight))
    return false;
  // The straight's dimension moves its far end, so the route grows away from the start.
  if (straight.m_dwFlags & 0x20) {
    // Flag 0x20 is taken off and the segment stored back before the subroute is selected, as
    // GetSegment gave only a copy.
    straight.m_dwFlags &= ~static_cast<DWORD>(0x20);
    if (!manager.SetSegment(2, straight))
      return false;
  }
  // A stored route usually comes back in mode 5 already, and setting the mode it has selects
  // nothing: select the straight's subroute then, or the value would move its end alone.
  const bool selected =
      manager.GetSubrouteMode() == 5 ? manager.SelectSegmentSubroute(2, false) : manager.SetSubrouteMode(5, 2);
  if (!selected)
    return false;
  const RoutingState state;
  if (!manager.BeginUndoStep(state, false))
    return false;
  if (manager.SetSegmentDimensionValue(2, length))
    return manager.CommitUndoStep();
  manager.RollbackUndoStep(state);
  return false;
}

// Brings a stored route in line with the given parameters. The start is moved first, then the
// first length is set, then the host is synchronised, and diameter and wall follow before
// everything is written back. The result is 1, with nothing written, when no compared value
// differs. The pipeline type, second direction and tube key in the parameters are not looked at.
HRESULT CKyPipelineCommander::updateRoute(const kyrWorkID& route, const RouteStartParameters& params) {
  RouteEntityHolder entity;
  COMMANDER_TRY(GetRouteEntity(route, entity));
  EntityStreams streams;
  COMMANDER_TRY(streams.Take(entity));
  std::unique_ptr<RoutingCommandAccess> command = NewRoutingCommand();
  COMMANDER_TRY(command ? S_OK : E_UNEXPECTED);
  KyRouteManager& manager = command->RouteManager();
  COMMANDER_TRY(manager.ReadHeader(streams.header));
  COMMANDER_TRY(manager.ReadGeometry(streams.geometry));
  COMMANDER_TRY(manager.ReadPipelineSettings(streams.settings));
  COMMANDER_TRY(manager.ReadExtra(streams.extra));
  COMMANDER_TRY(manager.ReadFittings(streams.fittings));
  COMMANDER_TRY(command->LoadJointCatalogue());
  // The reads above have moved the streams forward, and LoadRoute reads the same ones again, so
  // each must be back at its start.
  for (RouteStreamHolder* stream :
       {&streams.header, &streams.geometry, &streams.settings, &streams.fittings, &streams.extra})
    (*stream)->seek(0, KYRSTM_SEEK_START);
  COMMANDER_TRY(
      command->LoadRoute(streams.header, streams.geometry, streams.settings, streams.fittings, streams.extra));

  KyRoutePoint first, second;
  KyRouteSegment straight;
  // The code below relies on this layout: the first straight is segment 2 and runs from point 0 to
  // point 1.
  if (!manager.GetPoint(0, first) || !manager.GetPoint(1, second) || !manager.GetSegment(2, straight)) {
    TraceCommanderError(__LINE__);
    return E_FAIL;
  }

  KyGePoint3d origin;
  KyGeVector3d xAxis, yAxis, zAxis;
  manager.GetBaseCoordinateSystem(origin, xAxis, yAxis, zAxis);
  // A reference into the manager, so the sizes assigned further down are what
  // WritePipelineSettings stores.
  PipelineSettings& settings = manager.GetPipelineSettings();
  const bool startMoved = !params.m_start.isEqualTo(origin, gModuleTol);
  const bool directionChanged = !params.m_firstDirection.isEqualTo(xAxis, gModuleTol);
  const bool diameterChanged = IsNotEqualTol(params.m_dDiameter, settings.GetOuterDiameter(), kSizeTol);
  const bool wallChanged = IsNotEqualTol(params.m_dWall, settings.m_dWall, kSizeTol);
  const bool lengthChanged = IsNotEqualTol(params.m_dFirstLength, FirstStraightLength(manager), kSizeTol);
  if (!startMoved && !directionChanged && !diameterChanged && !wallChanged && !lengthChanged)
    return 1;

  if (startMoved) {
    // The whole route is shifted by the same vector, which keeps its shape: moving the start from
    // (0,0,0) to (100,0,0) takes a point at (500,0,0) to (600,0,0).
    const KyGeVector3d shift = params.m_start - origin;
    const KyGeMatrix3d move = KyGeMatrix3d::translation(shift);
    bool stored = true;
    KyRoutePointArray points;
    manager.GetAllPoints(points);
    // The array only supplies the ids; each point is read afresh, moved and stored. The first
    // failure stops this loop and also keeps the segment loop from running.
    for (int i = 0; i < points.GetSize() && stored; ++i) {
      KyRoutePoint point;
      stored = manager.GetPoint(points[i].m_nId, point);
      if (stored) {
        point.m_geometry.transformBy(move);
        stored = manager.SetPoint(point.m_nId, point);
      }
    }
    KyRouteSegmentArray segments;
    manager.GetAllSegments(segments);
    for (int i = 0; i < segments.GetSize() && stored; ++i) {
      KyRouteSegment segment;
      stored = manager.GetSegment(segments[i].m_nId, segment);
      if (stored) {
        segment.m_geometry.transformBy(move);
        stored = manager.SetSegment(segment.m_nId, segment);
      }
    }
    if (stored) {
      // The route's frame follows its start, so that the stored start is the new one.
      manager.SetBaseCoordinateSystem(params.m_start, xAxis, yAxis, zAxis);
    } else {
      // Some points may already have moved, so the geometry is read again from the rewound stream
      // to drop the partial shift. Then only point 0 and the near end of the straight go to the
      // new start, and the far end stays.
      streams.geometry->seek(0, KYRSTM_SEEK_START);
      manager.ReadGeometry(streams.geometry);
      KyRoutePoint start, end;
      KyRouteSegment line;
      bool relaid = manager.GetPoint(0, start) && manager.GetPoint(1, end) && manager.GetSegment(2, line);
      if (relaid) {
        start.m_geometry.setPoint(params.m_start);
        KyGePoint3d endAt;
        end.m_geometry.getPoint(endAt);
        line.m_geometry.setLine(params.m_start, endAt);
        relaid = manager.SetPoint(0, start) && manager.SetSegment(2, line);
      }
      if (!relaid) {
        TraceCommanderError(__LINE__);
        return E_FAIL;
      }
    }
  }

  // Comes after the move, so that the length is measured from the new start.
  if (lengthChanged)
    ApplyRouteLengthChange(*command, params.m_dFirstLength);

  if (startMoved || lengthChanged) {
    COMMANDER_TRY(command->SyncWithHost());
    // The tube type has to be known before BuildTubes makes the tubes, and the document is
    // regenerated before FindTubes looks for them.
    command->FindTubeType(FirstSelectedTube(settings));
    manager.UpdatePointFittingKinds();
    command->BuildTubes();
    if (gpKyObjManager)
      gpKyObjManager->regenerateAll();
    command->FindTubes();
    ShowSketch(*command);
  }

  if (diameterChanged) {
    // Type 9 takes the given diameter as the passage of its reference pipe; the other types hold
    // it in the settings directly.
    if (settings.m_nPipelineType == 9)
      settings.m_referencePipe.m_dPassage = params.m_dDiameter;
    else
      settings.m_dDiameter = params.m_dDiameter;
    // The new wall is set along with the diameter, so UpdateFittings works with the matching pair
    // and not with the new diameter and the old wall.
    settings.m_dWall = params.m_dWall;
    command->UpdateFittings(true);
  }
  if (wallChanged) {
    settings.m_dWall = params.m_dWall;
    command->UpdateReferencePipes();
  }

  // All five chunks are written here, because a size change reaches the settings and fittings as
  // well as the geometry.
  RouteStreamHolder header, geometry, settingsStream, fittings, extra;
  kyrGeomEntArray preview;
  COMMANDER_TRY(NewStream(header));
  COMMANDER_TRY(manager.WriteHeader(header));
  COMMANDER_TRY(NewStream(geometry));
  COMMANDER_TRY(manager.WriteGeometry(geometry, preview));
  COMMANDER_TRY(NewStream(settingsStream));
  COMMANDER_TRY(manager.WritePipelineSettings(settingsStream));
  COMMANDER_TRY(NewStream(fittings));
  COMMANDER_TRY(manager.WriteFittings(fittings));
  COMMANDER_TRY(NewStream(extra));
  const HRESULT written = manager.WriteExtra(extra);
  COMMANDER_TRY(written);
  COMMANDER_TRY(entity->setHeaderStream(header));
  COMMANDER_TRY(entity->setGeometryStream(geometry));
  COMMANDER_TRY(entity->setSettingsStream(settingsStream));
  COMMANDER_TRY(entity->setFittingsStream(fittings));
  COMMANDER_TRY(entity->setExtraStream(extra));
  COMMANDER_TRY(entity->setGeometry(preview));
  return written;
}

// Hands out a new commander as its IKyObject base, from which the caller queries the commander
// interface. Without an out pointer nothing is created and the result is still S_OK.
HRESULT CreatePipelineCommander(IUnknown** ppObject) {
  if (!ppObject)
    return S_OK;
  *ppObject = nullptr;
  CKyPipelineCommander* commander = new CKyPipelineCommander;
  if (commander)
    *ppObject = static_cast<IKyObject*>(commander);
  return S_OK;
}
