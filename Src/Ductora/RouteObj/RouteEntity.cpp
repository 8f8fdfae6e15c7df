/*
 * Holds one route's data in memory and carries it to and from the host's chunk format. SaveData
 * and LoadData follow one sequence (streams, preview geometry, caption), so a change to either
 * needs its counterpart in the other. Other code exchanges streams with the entity through CopyOut
 * and CopyIn, while m_preview is the saved geometry that gets assigned to m_displayedGeometry. The
 * header stream is also parsed here for a route id, which lets QueryInterface forward unanswered
 * interfaces to the active 3D assembly.
 */
#include "RouteObj/RouteEntity.h"

#include "PipeVocabulary.h"
#include "DuctoraModule.h"
#include "RouteObj/RoutingCommandAccess.h"
#include "RouteObj/RouteManager.h"
#include "RouteTypes/RouteTypes.h"
#include "resource.h"

#include <KYRPropNames.h>
#include <KYRVariant.h>
#include <KyManagers.h>
#include <KyRouteAssembly.h>
#include <KyEntityCompanion.h>
#include <KyrDebug.h>

#include <memory>

namespace {

void TraceEntityError(int line) {
  KyrTraceW(u"ERRRET : ", KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, "Src/Ductora/RouteObj", line);
}

// Returns from the calling function on a failure code; success codes other than S_OK pass through.
// The expression is evaluated once, and the traced line is that of the macro's use.
#define ROUTE_ENTITY_TRY(expr)     \
  do {                             \
    const HRESULT hrStep = (expr); \
    if (FAILED(hrStep)) {          \
      TraceEntityError(__LINE__);  \
      return hrStep;               \
    }                              \
  } while (0)

// Case-sensitive, and a null matches only another null. For "ab" and "abc" the loop stops at the
// end of a, where 0 differs from 'c', so the answer is false.
bool SameText(const WCHAR* a, const WCHAR* b) {
  if (!a || !b)
    return a == b;
  while (*a && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

// Streams 1 to 5 of a chunk of this version.
int StoredStreamCount(WORD major) { return major == 3 ? 4 : 5; }

} // namespace

CKyRouteEntity::CKyRouteEntity() {
  addInterface(IID_IKyRouteEntity, static_cast<IKyRouteEntity*>(this));
  // Creation results are not checked, so a slot can stay null; the methods that use m_streams test
  // for that or create the stream again.
  for (RouteStreamHolder& stream : m_streams)
    kyrCreateStream(stream, 0);
  LoadResString(m_caption, IDS_ROUTE);
}

CKyRouteEntity::~CKyRouteEntity() {
  for (RouteStreamHolder& stream : m_streams)
    stream = static_cast<IKyrStream*>(nullptr);
}

// Tries the entity's own interface, then the base class, then the object in the active assembly
// that has the stored route id. On every failure after the null check, *out is null.
HRESULT STDMETHODCALLTYPE CKyRouteEntity::QueryInterface(REFIID iid, void** out) {
  if (!out)
    return E_POINTER;
  *out = nullptr;
  if (iid == IID_IKyRouteEntity) {
    *out = static_cast<IKyRouteEntity*>(this);
    AddRef();
    return S_OK;
  }
  if (IKyEntity::QueryInterface(iid, out) == S_OK)
    return S_OK;
  *out = nullptr;
  // An entity whose header was never set has no route id to look up.
  if (!m_streams[0] || m_streams[0]->isEmpty())
    return E_NOINTERFACE;
  const kyrWorkID routeId = StoredRouteId();
  if (routeId == kyrWorkID() || !gp3dSite)
    return E_NOINTERFACE;
  IUnknown* unknown = nullptr;
  if (FAILED(gp3dSite->getActiveAssembly(&unknown)) || !unknown)
    return E_NOINTERFACE;
  void* assemblyInterface = nullptr;
  const HRESULT found = unknown->QueryInterface(IID_IKy3dAssembly, &assemblyInterface);
  // The assembly pointer carries its own reference, so this one is released whether or not the
  // query succeeded.
  unknown->Release();
  if (FAILED(found) || !assemblyInterface)
    return E_NOINTERFACE;
  IKy3dAssembly* assembly = static_cast<IKy3dAssembly*>(assemblyInterface);
  const HRESULT hr = assembly->queryObjectInterface(routeId, iid, out);
  assembly->Release();
  if (hr == S_OK && *out)
    return S_OK;
  *out = nullptr;
  return E_NOINTERFACE;
}

// Parses a private copy, so the manager never works on the stored header itself.
kyrWorkID CKyRouteEntity::StoredRouteId() {
  RouteStreamHolder copy;
  if (FAILED(CopyOut(m_streams[0], copy)) || !copy)
    return kyrWorkID();
  std::unique_ptr<KyRouteManager> manager(new KyRouteManager);
  if (!manager || manager->ReadHeader(copy) != S_OK)
    return kyrWorkID();
  return manager->GetHeader().m_idSketch;
}

HRESULT CKyRouteEntity::updateGeometry(IKyrGraphics*) {
  m_displayedGeometry = m_preview;
  return S_OK;
}

HRESULT CKyRouteEntity::setGeometry(const kyrGeomEntArray& geometry) {
  writeEnabled(0);
  m_preview = geometry;
  m_displayedGeometry = m_preview;
  return S_OK;
}

// A null stored stream yields an empty stream and S_OK. A creation call that reports success
// without giving a stream is turned into E_OUTOFMEMORY, so callers never see success with an empty
// holder.
HRESULT CKyRouteEntity::CopyOut(const RouteStreamHolder& stored, RouteStreamHolder& holder) {
  holder = static_cast<IKyrStream*>(nullptr);
  const HRESULT hr = kyrCreateStream(holder, 0);
  if (hr != S_OK || !holder) {
    holder = static_cast<IKyrStream*>(nullptr);
    return FAILED(hr) ? hr : E_OUTOFMEMORY;
  }
  if (stored) {
    const HRESULT copied = stored->copyTo(holder);
    if (FAILED(copied)) {
      holder = static_cast<IKyrStream*>(nullptr);
      return copied;
    }
  }
  holder->seek(0, KYRSTM_SEEK_START);
  return S_OK;
}

HRESULT CKyRouteEntity::CopyIn(RouteStreamHolder& stored, IKyrStream* stream) {
  writeEnabled(0);
  if (!stream)
    return E_INVALIDARG;
  if (!stored)
    ROUTE_ENTITY_TRY(kyrCreateStream(stored, 0));
  // A stream handed back to its own entity is copied before the stored one is emptied.
  if (stream == static_cast<IKyrStream*>(stored))
    return stored->seek(0, KYRSTM_SEEK_START);
  stored->clear(0);
  ROUTE_ENTITY_TRY(stream->copyTo(stored));
  stored->seek(0, KYRSTM_SEEK_START);
  return S_OK;
}

HRESULT CKyRouteEntity::SaveData(IKyrStream* stream) {
  if (!stream)
    return E_INVALIDARG;
  ROUTE_ENTITY_TRY(stream->beginChunk(KYRROUTE_ENTITY_MAJOR, KYRROUTE_ENTITY_MINOR, 0));
  for (RouteStreamHolder& stored : m_streams)
    ROUTE_ENTITY_TRY(stream->writeStream(stored));
  ROUTE_ENTITY_TRY(stream->writeGeometryArray(m_preview));
  ROUTE_ENTITY_TRY(stream->writeText(m_caption, 0, true));
  ROUTE_ENTITY_TRY(stream->endChunk());
  return S_OK;
}

HRESULT CKyRouteEntity::LoadData(IKyrStream* stream, DWORD) {
  // The host calls in from outside the plug-in: its texts come from its own module.
  const ModuleResourceScope resources;
  writeEnabled(0);
  if (!stream)
    return E_INVALIDARG;
  WORD major = 0;
  WORD minor = 0;
  ROUTE_ENTITY_TRY(stream->readChunk(&major, &minor, nullptr));
  // Checked before anything is cleared, so a chunk that is too new leaves the streams, preview and
  // caption as they were.
  if (major > KYRROUTE_ENTITY_MAJOR) {
    // Closed so that the host's stream stays usable for the objects after this one.
    stream->endReadChunk();
    KyrStringW name;
    LoadResString(name, IDS_ROUTE);
    // Major goes in the high word and minor in the low one: version 5.2 is passed as 0x00050002.
    if (gpKyContext)
      gpKyContext->reportNewerVersion(name, static_cast<DWORD>(major) << 16 | minor);
    return KYRROUTE_E_NEWER_ENTITY;
  }
  // Old contents go first, so a stream the chunk does not supply ends up empty rather than keeping
  // data from an earlier load.
  m_preview.RemoveAll();
  for (RouteStreamHolder& stored : m_streams) {
    if (!stored)
      kyrCreateStream(stored, 0);
    if (stored)
      stored->clear(0);
  }
  if (major < 3) {
    if (gpKyContext)
      gpKyContext->showMessage(u"Трасса создана в отладочной версии. Отныне недоступна!", 0);
    stream->endReadChunk();
    return E_FAIL;
  }
  // A version 3 chunk fills m_streams[0] to m_streams[3] and leaves m_streams[4] empty; version 4
  // fills all five.
  for (int n = 0; n < StoredStreamCount(major); ++n) {
    if (!m_streams[n])
      ROUTE_ENTITY_TRY(E_OUTOFMEMORY);
    ROUTE_ENTITY_TRY(stream->readStream(m_streams[n], 0));
    m_streams[n]->seek(0, KYRSTM_SEEK_START);
  }
  ROUTE_ENTITY_TRY(stream->readGeometryArray(&m_preview));
  // Read into a local, so a failed read keeps the previous caption.
  KyrStringW caption;
  ROUTE_ENTITY_TRY(stream->readText(&caption));
  m_caption = caption;
  ROUTE_ENTITY_TRY(stream->endReadChunk());
  // Reached only after the whole chunk was read, so a failed load does not change the displayed
  // geometry.
  m_displayedGeometry = m_preview;
  return S_OK;
}

HRESULT CKyRouteEntity::onEdit(const KyGePoint3d&, long) {
  // The 1 is a success code (S_FALSE): FAILED does not catch it, and no second command is started.
  if (gpActiveRoutingCommand)
    return 1;
  RouteStartRecord start;
  start.m_nMode = 1;
  start.m_idEntity = getWorkId();
  // The handler gets a handle to the record, which is live only for the call.
  const LONGLONG handle = RegisterRouteStartRecord(&start);
  KYRVariant argument(handle);
  RunRouteCommand(&argument);
  // The registered address is that of a local, so the handle must be withdrawn before this
  // function returns.
  UnregisterRouteStartRecord(handle);
  return S_OK;
}

HRESULT CKyRouteEntity::GetProperty(const WCHAR* name, KYRVariant& value) {
  // Emptied first, so an unknown name leaves no stale value beside E_NOTIMPL.
  value.SetType(KYRVT_EMPTY);
  if (SameText(name, kyrPropName)) {
    value.SetString(m_caption);
    return S_OK;
  }
  return E_NOTIMPL;
}

HRESULT CKyRouteEntity::SetProperty(const WCHAR* name, const KYRVariant& value) {
  if (SameText(name, kyrPropName)) {
    m_caption = value.ToString();
    return S_OK;
  }
  return E_NOTIMPL;
}

HRESULT CreateRouteEntity(IUnknown** ppObject) {
  if (!ppObject)
    return S_OK;
  *ppObject = nullptr;
  CKyRouteEntity* entity = new CKyRouteEntity;
  if (entity)
    *ppObject = static_cast<IKyObject*>(entity);
  return S_OK;
}

// A null entity, a missing companion and a refused query all give null. The reference obtained by
// the query passes to the caller, who must release it.
IKyGraphicsObject* GetEntityGraphics(IKyEntity* entity) {
  IKyEntityCompanion* companion = entity ? entity->getCompanion() : nullptr;
  void* graphics = nullptr;
  if (!companion || FAILED(companion->QueryInterface(IID_IKyGraphicsObject, &graphics)))
    return nullptr;
  return static_cast<IKyGraphicsObject*>(graphics);
}
