// A size change made outside the routing command (a property edit on a built tube) applied
// to the stored route: the route is loaded without the user, its pipeline takes the new sizes
// and its fittings follow, or everything goes back to the old sizes.
#include "RouteCmd/kyrCmdPiping.h"

#include "PipeVocabulary.h"
#include "resource.h"

#include <KYRVariant.h>
#include <KyManagers.h>
#include <KyrDebug.h>

namespace {

const char kSource[] = "Src/Ductora/RouteCmd";

void TraceText(const WCHAR* text, int line) {
  KyrTraceW(text, KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, kSource, line);
}

struct Sizes {
  double diameter;
  double wall;
  double passage;
};

void SetSizes(PipelineSettings& settings, const Sizes& sizes) {
  settings.m_dDiameter = sizes.diameter;
  settings.m_dWall = sizes.wall;
  settings.m_referencePipe.m_dPassage = sizes.passage;
}

} // namespace

// The fitting update lists and flags what does not take the size and still goes on; for a
// size change that must be all or nothing, a flagged route is a failed update.
static bool FittingsFollow(kyrCmdPiping& command) {
  return command.UpdateFittings(false) &&
         !(command.RouteManager().GetHeader().m_dwFlags & static_cast<DWORD>(KYRROUTE_WARN_DIAMETER));
}

int kyrCmdPiping::ApplyNewDiameter(const PendingPipeChange* change) {
  if (RoutingCommandScript* script = RoutingCommandRecorder(); script && change)
    script->appliedChanges.push_back(*change);
  RecordRoutingCall(*this, "ApplyNewDiameter");

  if (m_nHostKind != 1)
    return E_NOTIMPL;
  if (!change) {
    TraceText(u"ERRRET : ", __LINE__);
    return E_POINTER;
  }
  IKyObject* object = nullptr;
  if (gpKyObjManager && !kyrIsNullWorkID(change->m_idRoute) &&
      SUCCEEDED(gpKyObjManager->getObject(&object, change->m_idRoute)) && object) {
    m_pRouteEntity = object;
    object->Release();
  }
  IKyRouteEntity* entity = m_pRouteEntity;
  if (!entity) {
    TraceText(u"ERRRET : ", __LINE__);
    return E_FAIL;
  }
  m_bNewRoute = 0;
  RouteStreamHolder streams[5];
  entity->getHeaderStream(streams[0]);
  entity->getGeometryStream(streams[1]);
  entity->getSettingsStream(streams[2]);
  entity->getFittingsStream(streams[3]);
  entity->getExtraStream(streams[4]);
  HRESULT hr = LoadJointCatalogue();
  if (SUCCEEDED(hr))
    hr = LoadRoute(streams[0], streams[1], streams[2], streams[3], streams[4]);
  if (FAILED(hr)) {
    // Nothing was changed yet: a route that cannot be read is not touched.
    TraceText(u"ERRRET : ", __LINE__);
    return hr;
  }

  PipelineSettings& settings = m_routeManager.GetPipelineSettings();
  const Sizes kept{settings.m_dDiameter, settings.m_dWall, settings.m_referencePipe.m_dPassage};
  if (change->m_nFlags & KYRPIPE_CHANGED_SIZE) {
    SetSizes(settings, Sizes{change->m_dDiameter, change->m_dWall, change->m_dPassage});
    if (FittingsFollow(*this)) {
      RouteStreamHolder header, pipeline;
      if (FAILED(hr = kyrCreateStream(header, 0)) || FAILED(hr = kyrCreateStream(pipeline, 0)) ||
          FAILED(hr = m_routeManager.WriteHeader(header)) ||
          FAILED(hr = m_routeManager.WritePipelineSettings(pipeline))) {
        TraceText(u"ERRRET : ", __LINE__);
        return hr;
      }
      if (FAILED(hr = entity->setHeaderStream(header)) || FAILED(hr = entity->setSettingsStream(pipeline))) {
        TraceText(u"ERRRET : ", __LINE__);
        return hr;
      }
      return 0;
    }
    TraceText(u"Apply New Diameter from external action failed! Rollback to previous state!", __LINE__);
    SetSizes(settings, kept);
    if (FittingsFollow(*this))
      return 1;
    // The fittings may now hold neither size: the user has to know which route to look at.
    TraceText(u"ERRRET : ", __LINE__);
    if (gpKyContext) {
      KyrStringW format, text;
      LoadResString(format, IDS_NEW_DIAMETER_ROLLBACK_FAILED);
      const KyrStringW route = KYRVariant(change->m_idRoute).ToString();
      text.Format(format, static_cast<const WCHAR*>(route));
      gpKyContext->logMessage(text);
    }
    return E_FAIL;
  }
  if (change->m_nFlags & KYRPIPE_MOVED_FIRST)
    RepositionAllFittings();
  return 0;
}
