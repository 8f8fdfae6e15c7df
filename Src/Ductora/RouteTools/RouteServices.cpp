/*
 * Serves the routing command and its dialogs with four separate jobs that share no state beyond
 * the host's global managers. Saving a route runs in strict stages: the route manager writes five
 * streams, the new entity takes them over, and only then is the entity updated and redrawn.
 * Reloading copies host parameters into the global display settings. The file name search derives
 * a folder from the active document's path and probes numbered names in it. The drawing helpers
 * put back the pen they found in the device context.
 */
#include "RouteTools/RouteServices.h"

#include "PipeSettings.h"
#include "DuctoraModule.h"
#include "RouteObj/RoutingCommandAccess.h"
#include "RouteObj/RouteEntity.h"

#include <KYRPropNames.h>
#include <KYRVariant.h>
#include <KyManagers.h>
#include <KyrDebug.h>
#include <commctrl.h>

namespace {

const char kSource[] = "Src/Ductora/RouteTools";
// Where the host keeps the route display settings among its default parameters.
constexpr DWORD kDefaultParams = 0x8000;
constexpr int kPartFolderParam = 22608;
// Paths are joined with the platform's separator.
#define ROUTE_PATH_JOIN u"%s/%s"

void TraceServiceError(int line) {
  KyrTraceW(u"ERRRET : ", KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, kSource, line);
}

// Evaluates the expression once and leaves the calling function on failure, so a raw reference
// still held at that point would not be released. The traced line is that of the use, not of this
// macro.
#define SERVICE_TRY(expr)          \
  do {                             \
    const HRESULT hrStep = (expr); \
    if (FAILED(hrStep)) {          \
      TraceServiceError(__LINE__); \
      return hrStep;               \
    }                              \
  } while (0)

// A part folder name that stays one folder below the document's: not empty, not "." or
// "..", and without a separator or a drive colon.
bool IsPlainFolderName(const KyrStringW& name) {
  const WCHAR* text = name;
  if (!text || !*text)
    return false;
  // Only the exact names "." and ".." are refused here; ".parts" passes.
  if ((text[0] == u'.' && !text[1]) || (text[0] == u'.' && text[1] == u'.' && !text[2]))
    return false;
  for (const WCHAR* p = text; *p; ++p)
    if (*p == u'/' || *p == u'\\' || *p == u':')
      return false;
  return true;
}

} // namespace

// Builds everything the entity needs before touching its contents: a route manager that fails to
// write leaves the new entity without any of the five streams.
HRESULT SaveRouteToEntity(kyrCmdPiping* piping) {
  if (!piping) {
    TraceServiceError(__LINE__);
    return E_FAIL;
  }
  const std::unique_ptr<RoutingCommandAccess> command = AccessRoutingCommand(*piping);
  if (!command) {
    TraceServiceError(__LINE__);
    return E_FAIL;
  }
  IKyRouteEntity* entity = command->MakeRouteEntity();
  if (!entity) {
    TraceServiceError(__LINE__);
    return E_FAIL;
  }
  KyRouteManager& manager = command->RouteManager();
  // The index fixes the content: 0 header, 1 geometry, 2 pipeline settings, 3 fittings, 4 extra.
  // The setters below must use the same order.
  RouteStreamHolder streams[5];
  for (RouteStreamHolder& stream : streams) {
    // A call that succeeds but hands back no stream is turned into E_OUTOFMEMORY, so the writers
    // get a stream each.
    SERVICE_TRY(kyrCreateStream(stream, 0));
    if (!stream)
      SERVICE_TRY(E_OUTOFMEMORY);
  }
  kyrGeomEntArray geometry;
  SERVICE_TRY(manager.WriteHeader(streams[0]));
  SERVICE_TRY(manager.WriteGeometry(streams[1], geometry));
  SERVICE_TRY(manager.WritePipelineSettings(streams[2]));
  SERVICE_TRY(manager.WriteFittings(streams[3]));
  SERVICE_TRY(manager.WriteExtra(streams[4]));
  SERVICE_TRY(entity->setHeaderStream(streams[0]));
  SERVICE_TRY(entity->setGeometryStream(streams[1]));
  SERVICE_TRY(entity->setSettingsStream(streams[2]));
  SERVICE_TRY(entity->setFittingsStream(streams[3]));
  SERVICE_TRY(entity->setExtraStream(streams[4]));
  SERVICE_TRY(entity->setGeometry(geometry));
  KYRVariant name;
  name.SetString(manager.GetPipelineSettings().m_strName);
  SERVICE_TRY(entity->SetProperty(kyrPropName, name));
  // Comes after all setters and the name, so the update sees the complete route.
  SERVICE_TRY(gpKyObjManager->updateObject(entity, 0));
  IKyGraphicsObject* graphics = GetEntityGraphics(entity);
  if (!graphics)
    SERVICE_TRY(E_FAIL);
  graphics->setDisplayFactor(1.0);
  // The result is kept rather than tested at once, because the graphics reference must be released
  // before SERVICE_TRY may return.
  const HRESULT redrawn = graphics->redraw();
  graphics->Release();
  SERVICE_TRY(redrawn);
  if (!kyrIsNullWorkID(manager.GetHeader().m_idSketch) && command->Assembly())
    command->Assembly()->setSketchShown(manager.GetHeader(), true);
  return S_OK;
}

bool ReloadRouteSettings() {
  PipeDisplaySettingsData& s = PipeDisplaySettings;
  struct Setting {
    int id;
    int* value;
  };
  const Setting settings[] = {
      {PIPEPRM_ROUTE_COLOR, &s.routeColor},
      {PIPEPRM_ROUTE_PREVIEW_COLOR, &s.routePreviewColor},
      {PIPEPRM_ROUTE_FLAG4_COLOR, &s.routeFlag4Color},
      {PIPEPRM_ROUTE_FLAG8_COLOR, &s.routeFlag8Color},
      {PIPEPRM_ROUTE_FLAG10_COLOR, &s.routeFlag10Color},
      {PIPEPRM_ROUTE_TEXT_COLOR, &s.routeTextColor},
      {PIPEPRM_ROUTE_ARROW_COLOR, &s.routeArrowColor},
      {PIPEPRM_ROUTE_ARROW2_COLOR, &s.routeArrow2Color},
      {PIPEPRM_ROUTE_PREVIEW2_COLOR, &s.routePreview2Color},
      {PIPEPRM_FITTING_MARKER_COLOR, &s.fittingMarkerColor},
      {PIPEPRM_FITTING_MARKER2_COLOR, &s.fittingMarker2Color},
      {PIPEPRM_ROUTE_TEXT_HEIGHT, &s.routeTextHeight},
  };
  if (!gpKyDefParamManager)
    return false;
  bool changed = false;
  for (const Setting& setting : settings) {
    // Starts from the present value, so a read that succeeds without a difference does not count
    // as a change.
    int value = *setting.value;
    if (FAILED(gpKyDefParamManager->getParamInt(setting.id, &value, kDefaultParams, 0)))
      continue;
    if (value != *setting.value) {
      *setting.value = value;
      changed = true;
    }
  }
  double step = s.routingStep;
  if (SUCCEEDED(gpKyDefParamManager->getParamDouble(PIPEPRM_ROUTING_STEP, &step, kDefaultParams, 0)))
    s.routingStep = step;
  bool snap = s.routingSwitch;
  if (SUCCEEDED(gpKyDefParamManager->getParamBool(PIPEPRM_ROUTING_SWITCH, &snap, kDefaultParams, 0)))
    s.routingSwitch = snap;
  return changed;
}

bool MakeUniquePartFileName(const WCHAR* base, const WCHAR* extension, KyrStringW& name) {
  // The name is filled only on the path that returns true, so every refusal leaves it empty.
  name.Empty();
  IKyDocument* document = nullptr;
  if (!gpKyDocManager || FAILED(gpKyDocManager->getActiveDocument(&document)) || !document) {
    TraceServiceError(__LINE__); // E_POINTER
    return false;
  }
  KyrStringW path;
  const HRESULT hr = document->getPathName(&path);
  // Released before the path is tested, so the early returns below need no clean-up.
  document->Release();
  // A document never stored has no folder to put part files beside.
  if (FAILED(hr) || path.IsEmpty()) {
    TraceServiceError(__LINE__);
    return false;
  }
  // Finds the last separator of either kind: for "C:\work\plant.dwg" cut is 7 and the folder
  // becomes "C:\work".
  const WCHAR* text = path;
  int cut = -1;
  for (int i = 0; text[i]; ++i)
    if (text[i] == u'\\' || text[i] == u'/')
      cut = i;
  KyrStringW folder = path;
  if (cut > 0)
    folder = path.Left(cut);

  // Without a parameter manager this stays empty and is refused by the test below.
  KyrStringW partFolder;
  if (gpKyDefParamManager)
    gpKyDefParamManager->getParamText(kPartFolderParam, &partFolder, kDefaultParams, 0);
  // The name comes from the user's settings: it must not lead out of the document's folder.
  if (!IsPlainFolderName(partFolder)) {
    TraceServiceError(__LINE__);
    return false;
  }
  KyrStringW partPath;
  partPath.Format(ROUTE_PATH_JOIN, static_cast<const WCHAR*>(folder), static_cast<const WCHAR*>(partFolder));
  // The result is not tested, since the call also fails in the normal case of a folder that exists
  // already.
  CreateDirectoryW(partPath, nullptr);

  for (int i = 1; i <= 999; ++i) {
    KyrStringW candidate;
    candidate.Format(u"%s_%03d.%s", base ? base : u"", i, extension ? extension : u"");
    KyrStringW candidatePath;
    candidatePath.Format(ROUTE_PATH_JOIN, static_cast<const WCHAR*>(partPath), static_cast<const WCHAR*>(candidate));
    // OPEN_EXISTING creates nothing. With "valve_001.dwg" present the answer is "valve_002.dwg",
    // and a second call repeats it until the caller has stored that file.
    const HANDLE file = CreateFileW(candidatePath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      name = candidate;
      return true;
    }
    CloseHandle(file);
  }
  return false;
}

// LineTo leaves out its end pixel, which the next side then draws; the last side ends at the
// starting corner and closes the outline.
int DrawRectangleOutline(HDC dc, const RECT& rect, HPEN pen) {
  const HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, rect.left, rect.top, nullptr);
  LineTo(dc, rect.right, rect.top);
  LineTo(dc, rect.right, rect.bottom);
  LineTo(dc, rect.left, rect.bottom);
  LineTo(dc, rect.left, rect.top);
  SelectObject(dc, old);
  return 0;
}

// Two strokes of two sides each, both starting or continuing at a shared corner. A rectangle (0,
// 0, 100, 50) gives a frame with corners (1, 1) and (99, 49).
int DrawPreviewFrame(HDC dc, BOOL sunken, const RECT& rect) {
  const HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  const HPEN highlight = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  const HPEN topLeft = sunken ? shadow : highlight;
  const HPEN bottomRight = sunken ? highlight : shadow;
  const int left = rect.left + 1, top = rect.top + 1, right = rect.right - 1, bottom = rect.bottom - 1;
  const HGDIOBJ old = SelectObject(dc, topLeft);
  MoveToEx(dc, left, bottom, nullptr);
  LineTo(dc, left, top);
  LineTo(dc, right, top);
  SelectObject(dc, bottomRight);
  LineTo(dc, right, bottom);
  LineTo(dc, left, bottom);
  // The old pen must be selected again before the deletions, as GDI does not delete a pen that is
  // still selected.
  SelectObject(dc, old);
  DeleteObject(shadow);
  DeleteObject(highlight);
  return 0;
}

bool GetListCellRect(HWND listView, int first, int second, RECT& rect) {
  // The message reads its request from the rectangle, the area code in left and the sub-item in
  // top, and then overwrites it with the answer.
  rect.left = first == 0 ? LVIR_LABEL : LVIR_BOUNDS;
  rect.top = second;
  const WPARAM item = first == 0 ? 0 : static_cast<WPARAM>(first);
  return SendMessageW(listView, LVM_GETSUBITEMRECT, item, reinterpret_cast<LPARAM>(&rect)) != 0;
}
