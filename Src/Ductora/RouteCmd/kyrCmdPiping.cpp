/*
 * Runs one routing session on a start record and keeps the stored route in step with it. Execute
 * is the spine: it opens or prepares the route entity, loads the joint catalogue and the five
 * route streams into m_routeManager, runs the mode asked for, and then either writes the streams
 * back or undoes what the run did. The catalogue has to be there before the route is loaded,
 * because loading merges the catalogue's categories with the choices stored in the route.
 * m_startRecord, m_bNewRoute, m_bCommit and m_bStartCancelled carry the state between the steps
 * and decide the ending. A script can stand in for the interactive modes; it records each
 * operation and supplies the results.
 */
#include "RouteCmd/kyrCmdPiping.h"
#include "RouteCmd/kyrCmdPipingInternal.h"

#include "PipeSettings.h"
#include "PipeVocabulary.h"
#include "DuctoraModule.h"
#include "RouteObj/RouteManagerUtil.h"
#include "RouteTools/RouteServices.h"
#include "RouteTools/TubeJointCatalogue.h"
#include "resource.h"

#include <KYRPropNames.h>
#include <KYRVariant.h>
#include <KyManagers.h>
#include <KyrDebug.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const char kSource[] = "Src/Ductora/RouteCmd";
// ReadSettingsSection and WriteSettingsSection share this section and its value names; changing
// one of them cuts the command off from settings saved earlier.
const WCHAR kSettingsSection[] = u"KYR_Ductora";
const WCHAR kSettingsValue[] = u"PipelineSettings";
const WCHAR kCaptionValue[] = u"RouteCaption";
// {0000000C-0017-AAAA-AAAA-050B00000000}: the tube service the builder uses.
constexpr CLSID CLSID_KyTubeService = {0x1000000C, 0x0017, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0, 0, 0, 0}};

void TraceRunError(int line) { KyrTraceW(u"ERRRET : ", KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, kSource, line); }
void TraceRunContinue(int line) {
  KyrTraceW(u"ERRCONTINUE : ", KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, kSource, line);
}

// Cuts each UTF-16 unit to one byte, so text beyond that range is garbled: U+0416 becomes 0x16.
// That suits the digits and punctuation of debug lines. Null gives an empty string.
std::string Narrow(const WCHAR* text) {
  std::string out;
  for (const WCHAR* p = text; p && *p; ++p)
    out += static_cast<char>(*p);
  return out;
}

std::string IdText(const kyrWorkID& id) { return Narrow(KYRVariant(id).ToString()); }

// Notes a scripted operation with its debug line and answers its scripted failure, S_OK
// when none.
HRESULT ScriptedStep(RoutingCommandScript& script, kyrCmdPiping& command, const std::string& operation,
                     const std::string& detail) {
  // Recorded before the callback and the failure lookup, so an operation that is scripted to fail
  // still appears in calls.
  script.calls.push_back(operation);
  const std::string line =
      "kyrCmdPiping stand-in: " + operation + (detail.empty() ? std::string() : " " + detail) + "\n";
  OutputDebugStringA(line.c_str());
  if (script.onCall)
    script.onCall(command, operation);
  // Looked up after onCall, so the callback can still set or clear the failure of the very
  // operation it is told about.
  const auto it = script.failures.find(operation);
  return it == script.failures.end() ? S_OK : it->second;
}

// Not owned, and null when no script is set. Whoever sets it keeps the script alive for as long as
// it is current.
RoutingCommandScript* gpRoutingScript = nullptr;

// Moves an entry into a default one: the id lists change hands instead of being copied.
void MoveEntry(RoutePointEntry& to, RoutePointEntry& from) {
  // Assigns the base part alone, since assigning the whole entry would copy the id lists. A field
  // added to RoutePointEntry has to be added here too, or SortById loses it.
  static_cast<RouteItemEntry&>(to) = from;
  to.m_position = from.m_position;
  // The source is left with the target's empty lists, so it is spent afterwards and must not be
  // read again.
  to.m_outgoing.Swap(from.m_outgoing);
  to.m_incoming.Swap(from.m_incoming);
  to.m_nExtra = from.m_nExtra;
}
void MoveEntry(RouteSegmentEntry& to, RouteSegmentEntry& from) { to = from; }

// Sorts a list of indices and then moves each entry once, rather than shifting entries about
// during the sort. Ids 7, 3, 5 give the order 1, 2, 0, and the entries are moved into a new array
// as 3, 5, 7.
template <class Entry> void SortById(KyrArray<Entry, const Entry&>& entries) {
  // The route's lists often come in id order already: nothing to do then.
  const Entry* data = entries.GetData();
  if (std::is_sorted(data, data + entries.GetSize(), [](const Entry& a, const Entry& b) { return a.m_nId < b.m_nId; }))
    return;
  std::vector<int> order(static_cast<size_t>(entries.GetSize()));
  for (size_t i = 0; i < order.size(); ++i)
    order[i] = static_cast<int>(i);
  // Stable, so entries with the same id keep the order they came in.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return entries[a].m_nId < entries[b].m_nId; });
  KyrArray<Entry, const Entry&> sorted;
  sorted.SetSize(entries.GetSize());
  for (size_t i = 0; i < order.size(); ++i)
    MoveEntry(sorted.GetData()[i], entries.GetData()[order[i]]);
  entries.Swap(sorted);
}

// The active document, with a reference; null when none is open.
IKyDocument* ActiveDocument() {
  IKyDocument* document = nullptr;
  if (gpKyDocManager)
    gpKyDocManager->getActiveDocument(&document);
  return document;
}

// The 3D type of the host's current model: the document of its current object, or the
// active document itself when it has no current object (a model without sheets). 0 without
// a document.
int ActiveModel3dType() {
  if (!gpKyDocManager)
    return 0;
  IKyObject* model = nullptr;
  IKyDocument* document = nullptr;
  if (gpKyDocManager->getActiveModel(&model) == S_OK && model)
    gpKyDocManager->getDocumentOf(model, &document);
  // Tested on the pointer and not on the call's result, so an object handed out with another
  // result than S_OK is released too.
  if (model)
    model->Release();
  // Also reached when there is a current object but no document was found for it.
  if (!document)
    gpKyDocManager->getActiveDocument(&document);
  if (!document)
    return 0;
  const int type = document->getDocument3dType(false);
  document->Release();
  return type;
}

bool IsEmptyStream(IKyrStream* stream) { return !stream || stream->isEmpty(); }

// Whether the route has built parts (part records) or built objects (placed element parts).
bool HasBuiltElements(KyRouteManager& manager) {
  if (manager.GetPartRecords().GetCount() > 0)
    return true;
  bool built = false;
  // The visitor runs on after a hit, so the flag is accumulated with "or"; a later element without
  // an object cannot clear it.
  ForEachValue(manager.GetFittingData().m_elements,
               [&](int, const RouteElement& element) { built = built || !kyrIsNullWorkID(element.m_part.m_idObject); });
  return built;
}

// The entity's five streams: header, geometry, settings, fittings and extra.
void ReadRouteStreams(IKyRouteEntity* entity, RouteStreamHolder (&streams)[5]) {
  // The index is a contract: Execute hands the streams to LoadRoute by position, OpenStartRoute
  // puts saved settings into slot 2, and WriteRouteToEntity fills its own array in the same order.
  entity->getHeaderStream(streams[0]);
  entity->getGeometryStream(streams[1]);
  entity->getSettingsStream(streams[2]);
  entity->getFittingsStream(streams[3]);
  entity->getExtraStream(streams[4]);
}

// The host objects of the elements and of the part links of every route entity in the
// document; a route that cannot be read is passed over.
void CollectRouteFittingObjects(kyrWorkIDArray& elementObjects, kyrWorkIDArray& linkObjects) {
  ObjectQuery query;
  query.m_classIds.Add(CLSID_KyRouteEntity);
  kyrWorkIDArray routes;
  gpKyObjManager->queryObjects(query, routes);
  for (int i = 0; i < routes.GetSize(); ++i) {
    RouteEntityHolder other;
    IKyObject* object = nullptr;
    if (FAILED(gpKyObjManager->getObject(&object, routes[i])) || !object)
      continue;
    // The holder keeps a reference of its own, so the one from getObject is dropped at once. It
    // stays null when the object is not a route entity, hence the second test.
    other = object;
    object->Release();
    if (!other)
      continue;
    RouteStreamHolder chunks[5];
    ReadRouteStreams(other, chunks);
    KyRouteManager stored;
    if (FAILED(stored.ReadHeader(chunks[0])) || FAILED(stored.ReadGeometry(chunks[1])) ||
        FAILED(stored.ReadPipelineSettings(chunks[2])) || FAILED(stored.ReadFittings(chunks[3])) ||
        FAILED(stored.ReadExtra(chunks[4]))) {
      TraceRunContinue(__LINE__);
      continue;
    }
    stored.GetFittingData().m_elements.ForEachAhead([&](const int&, const RouteElement& element) {
      for (int k = 0; k < element.m_ids.GetSize(); ++k)
        elementObjects.Add(element.m_ids[k]);
    });
    stored.CollectPartLinkObjects(linkObjects);
  }
}

// PrepareStoredRoute sets 0.0 for the length of the run and Execute puts 1.0 back at its end. An
// entity without graphics is passed over.
void SetDisplayFactor(IKyRouteEntity* entity, double factor) {
  if (!entity)
    return;
  if (IKyGraphicsObject* graphics = GetEntityGraphics(entity)) {
    graphics->setDisplayFactor(factor);
    graphics->redraw();
    graphics->Release();
  }
}

} // namespace

void SortRoutePoints(RoutePointEntryArray& points) { SortById(points); }
void SortRouteSegments(RouteSegmentEntryArray& segments) { SortById(segments); }

RoutingCommandScript* RoutingCommandRecorder() { return gpRoutingScript; }

void SetRoutingCommandRecorder(RoutingCommandScript* script) { gpRoutingScript = script; }

// Each call makes the static script the current one again, even after SetRoutingCommandRecorder
// was given null or another script. Being static, it outlives the commands that use it.
RoutingCommandScript& RoutingCommandStandIn() {
  static RoutingCommandScript script;
  gpRoutingScript = &script;
  return script;
}

// Unlike ScriptedStep this writes no debug line and looks up no failure; without a current script
// it does nothing.
void RecordRoutingCall(kyrCmdPiping& command, const char* operation) {
  RoutingCommandScript* script = gpRoutingScript;
  if (!script)
    return;
  script->calls.emplace_back(operation);
  if (script->onCall)
    script->onCall(command, operation);
}

// ---- Wizard factory ----

namespace {
// Read once in the command's constructor, so a factory set later has no effect on a command that
// already exists.
RouteWizardFactory gWizardFactory = nullptr;
}

void SetRouteWizardFactory(RouteWizardFactory factory) { gWizardFactory = factory; }
RouteWizardFactory GetRouteWizardFactory() { return gWizardFactory; }

// ---- Construction ----

kyrCmdPiping::kyrCmdPiping() {
  // Each host service is tested on its own; one that is absent leaves the members it would fill at
  // their defaults, and construction goes on.
  if (gpKyContext) {
    m_nHostType = gpKyContext->getHostType();
    m_nHostKind = gpKyContext->getHostKind();
  }
  LoadResString(m_caption, IDS_ROUTE);
  if (gpKyStyleManager) {
    IKyTextStyle* style = nullptr;
    if (m_nHostType == 8192) {
      if (SUCCEEDED(gpKyStyleManager->createTextStyle(KYRROUTE_TEXT_STYLE, &style)) && style)
        style->setFont(u"GOST 2.304 type A", 0, 0, 1, 0);
    } else {
      gpKyStyleManager->getTextStyle(nullptr, &style);
    }
    // Attach takes over the reference the style manager handed out, so no Release follows. The
    // assembly below is assigned instead, which adds a reference, and the original is released.
    m_pTextStyle.Attach(style);
  }
  if (gp3dSite) {
    IUnknown* assembly = nullptr;
    if (SUCCEEDED(gp3dSite->getActiveAssembly(&assembly)) && assembly) {
      m_p3dAssembly = assembly;
      assembly->Release();
    }
  }
  if (gpKyObjManager) {
    IKyObject* object = nullptr;
    if (SUCCEEDED(gpKyObjManager->createObject(&object, CLSID_KyPipelineCommander, 0)) && object)
      m_pCommander.Attach(object);
    // Cleared because the commander already owns this pointer: if the second call left it
    // untouched, it would otherwise be attached twice and released twice.
    object = nullptr;
    if (SUCCEEDED(gpKyObjManager->createObject(&object, CLSID_KyTubeService, 0)) && object)
      m_pTubeService.Attach(object);
  }
  // Made last, because the factory receives this command and may use the members set above.
  // Without a factory there is no wizard.
  if (const RouteWizardFactory factory = GetRouteWizardFactory())
    m_pWizard = factory(*this);
}

kyrCmdPiping::~kyrCmdPiping() {
  // The seven items the object manager keeps apart from the container.
  static const int kErased[] = {RPI_AXIS_X,       RPI_AXIS_Y,        RPI_AXIS_Z,
                                RPI_TARGET_PLANE, RPI_MEASURE_LINES, RPI_MEASURE_DIMENSIONS,
                                RPI_MEASURE_POINT};
  for (int item : kErased)
    if (m_previewItems[item]) {
      if (gpKyObjManager)
        gpKyObjManager->eraseObject(m_previewItems[item]);
      m_previewItems[item].Release();
    }
  ReleaseBuilderParts();
  // Done here rather than left to member destruction: the wizard was made with a reference to this
  // command, so it goes while the other members still exist.
  m_pWizard.reset();
}

// ---- The run ----

int kyrCmdPiping::Execute(const RouteStartRecord* start) {
  if (m_nHostKind != 1)
    return E_NOTIMPL;
  ReloadRouteSettings();
  // Lives until Execute returns. Its two flags are read after a commit to decide whether the model
  // needs an update.
  RoutingSuspendGuard guard;
  m_bNewRoute = 1;
  LoadResString(m_caption, IDS_ROUTE);
  // A copy, so the run can change the record without touching the caller's; no record means a
  // default one.
  m_startRecord = start ? *start : RouteStartRecord();

  RouteStreamHolder streams[5];
  OpenStartRoute(streams);
  // A plain pointer into what m_pRouteEntity holds. Whenever the holder lets go, this one must be
  // cleared or left unused.
  IKyRouteEntity* entity = m_pRouteEntity;

  // Before LoadRoute, which merges the route's settings with this catalogue; PrepareStoredRoute
  // also looks the pipeline type up in it.
  HRESULT hr = LoadJointCatalogue();
  if (FAILED(hr)) {
    TraceRunError(__LINE__);
    return hr;
  }
  // A stored chunk that cannot be read ends the run before anything changed: writing the
  // route back would lose what was not understood.
  hr = LoadRoute(streams[0], streams[1], streams[2], streams[3], streams[4]);
  if (FAILED(hr)) {
    TraceRunError(__LINE__);
    if (gpKyTransManager)
      gpKyTransManager->abortTransaction();
    return hr;
  }
  int result = S_OK;

  m_bFittingsSuppressed = 0;
  bool sketchWasShown = false;
  RouteHeader& header = m_routeManager.GetHeader();
  // False means the user declined to go on with an unknown pipeline type. The question comes
  // before the entity's display or its sketch is touched, so there is nothing to restore here.
  if (entity && !PrepareStoredRoute(entity, sketchWasShown))
    return 1;
  // Kept for the end of the run: the assembly is told about suppression only when the run has
  // changed it.
  const BYTE suppressedBefore = m_bFittingsSuppressed;

  // The document's kind is tested before a new entity is made: a part or a drawing gets
  // no route entity at all.
  const int documentType = ActiveModel3dType();
  // ActiveModel3dType answers 0 without a document, so that case ends as E_NOTIMPL as well.
  const bool routable = documentType == 1 || documentType == 4;
  if (routable && !entity && m_bNewRoute) {
    entity = CreateRouteEntity();
    if (!entity) {
      TraceRunError(__LINE__);
      return E_FAIL;
    }
  }

  if (!routable)
    result = E_NOTIMPL;
  else if (m_startRecord.m_nMode == 1 || m_startRecord.m_nMode == 3)
    result = RunRouting();
  else if (m_startRecord.m_nMode == 2)
    result = RouteFromTube();

  // A routing mode hid the built parts (the flag is clear): they are shown again, unless the
  // route's fittings are suppressed anyway.
  if (!m_bFittingsSuppressed && !m_bBuiltPartsShown && HasBuiltElements(m_routeManager))
    ReleaseBuiltState(true);

  bool committed = false;
  // SUCCEEDED lets through every result that is not negative, so a mode that answers 1 is not
  // stopped here; m_bCommit decides whether the route is written.
  if (SUCCEEDED(result) && m_bCommit && entity) {
    const HRESULT writeFailure = WriteRouteToEntity(entity);
    if (FAILED(writeFailure)) {
      // The entity keeps its old streams; the rest ends as a run without commit.
      TraceRunError(__LINE__);
      result = writeFailure;
    } else {
      committed = true;
    }
  }

  // An entity made for this run must not stay behind without a route. Its id is fetched first,
  // because the entity is needed for that, and the cleared pointer makes the display step below
  // pass it over.
  if (!committed && m_bNewRoute && entity) {
    const kyrWorkID id = entity->getWorkId();
    if (gpKyObjManager)
      gpKyObjManager->eraseObjectById(id);
    m_pRouteEntity = static_cast<IKyRouteEntity*>(nullptr);
    entity = nullptr;
  }

  // Mode 1 saves its settings whether or not the route was committed; OpenStartRoute reads them
  // back when the next new route starts in that mode.
  if (m_startRecord.m_nMode == 1)
    WriteSettingsSection();

  if (entity) {
    SetDisplayFactor(entity, 1.0);
    // Shown again only if PrepareStoredRoute hid it; a sketch the user had hidden stays hidden.
    if (sketchWasShown && !kyrIsNullWorkID(header.m_idSketch) && m_p3dAssembly)
      m_p3dAssembly->setSketchShown(header, true);
  }

  if (committed) {
    if (m_bFittingsSuppressed != suppressedBefore && !ApplyFittingsSuppression(entity))
      return 1;
    if ((guard.m_bFirst || guard.m_bSecond) && gpKyContext)
      gpKyContext->runCommand(u"update", true, 0, 0, 0);
  } else if (!(m_bNewRoute && m_bStartCancelled) && gpKyTransManager) {
    // Reached by uncommitted runs, except for a new route cancelled before it got its start point,
    // which leaves the transaction as it is.
    gpKyTransManager->abortTransaction();
  }
  return result;
}

// Decides between a stored and a new route. When the record's entity is found, m_bNewRoute is
// cleared and its streams and name are read. Otherwise mode 1 puts the last saved settings into
// the settings slot, where LoadRoute reads them just like stored ones; the other slots stay empty.
void kyrCmdPiping::OpenStartRoute(RouteStreamHolder (&streams)[5]) {
  m_pRouteEntity = static_cast<IKyRouteEntity*>(nullptr);
  if (!kyrIsNullWorkID(m_startRecord.m_idEntity) && gpKyObjManager) {
    IKyObject* object = nullptr;
    if (SUCCEEDED(gpKyObjManager->getObject(&object, m_startRecord.m_idEntity)) && object) {
      m_pRouteEntity = object;
      object->Release();
    }
  }
  IKyRouteEntity* entity = m_pRouteEntity;
  if (entity) {
    m_bNewRoute = 0;
    ReadRouteStreams(entity, streams);
    KYRVariant name;
    // A name that is not a string is ignored, and the caption stays the default text Execute
    // loaded.
    if (SUCCEEDED(entity->GetProperty(kyrPropName, name)) && name.GetType() == KYRVT_STRING)
      m_caption = name.ToString();
  } else if (m_startRecord.m_nMode == 1) {
    ReadSettingsSection(streams[2]);
  }
}

void kyrCmdPiping::ReadSettingsSection(RouteStreamHolder& settings) {
  if (!gpKyContext)
    return;
  IKySettingsSection* section = gpKyContext->getSettingsSection(kSettingsSection);
  if (!section)
    return;
  KyrStringW text, caption;
  section->getString(kSettingsValue, &text);
  section->getString(kCaptionValue, &caption);
  section->release();
  if (caption.GetLength() > 0)
    m_caption = caption;
  RouteStreamHolder stream;
  // The caller's stream is replaced only once the text has been decoded completely. In every other
  // case it stays empty, and LoadRoute takes that as nothing stored.
  if (SUCCEEDED(kyrCreateStream(stream, 0)) && stream && text.GetLength() > 0 && SUCCEEDED(stream->loadFromText(text)))
    settings = stream;
}

bool kyrCmdPiping::PrepareStoredRoute(IKyRouteEntity* entity, bool& sketchWasShown) {
  bool known = false;
  const int type = m_routeManager.GetPipelineSettings().m_nPipelineType;
  // Without a catalogue the loop does not run, so the type counts as unknown and the user is
  // asked.
  for (int i = 0; m_pCatalogue && i < m_pCatalogue->GetSize() && !known; ++i)
    known = (*m_pCatalogue)[i].m_nPipelineType == type;
  if (!known) {
    KyrStringW question;
    LoadResString(question, IDS_UNKNOWN_PIPELINE_TYPE);
    if (gpKyContext && gpKyContext->askMessageBox(52, question) == IDNO)
      return false;
    // Going on gives up the stored pipeline settings as a whole, not just the type.
    m_routeManager.GetPipelineSettings() = PipelineSettings();
  }
  SetDisplayFactor(entity, 0.0);
  const RouteHeader& header = m_routeManager.GetHeader();
  if (!kyrIsNullWorkID(header.m_idSketch) && m_p3dAssembly) {
    // Remembered for Execute, which uses it to put the sketch back as the user had it.
    if (m_p3dAssembly->isSketchShown(header)) {
      sketchWasShown = true;
      m_p3dAssembly->setSketchShown(header, false);
    }
    m_bFittingsSuppressed = m_p3dAssembly->areFittingsSuppressed(header) ? 1 : 0;
  }
  return true;
}

IKyRouteEntity* kyrCmdPiping::CreateRouteEntity() {
  IKyObject* object = nullptr;
  if (gpKyObjManager && SUCCEEDED(gpKyObjManager->createObject(&object, CLSID_KyRouteEntity, 0)) && object) {
    m_pRouteEntity = object;
    object->Release();
  }
  IKyRouteEntity* entity = m_pRouteEntity;
  // Only a successfully created entity is registered. Null goes back to Execute, which ends the
  // run with E_FAIL.
  if (entity)
    gpKyObjManager->updateObject(entity, 0);
  return entity;
}

HRESULT kyrCmdPiping::WriteRouteToEntity(IKyRouteEntity* entity) {
  RouteStreamHolder out[5];
  kyrGeomEntArray preview;
  HRESULT writeFailure = S_OK;
  // Creates the five streams and stops at the first failure. A call that succeeds but gives no
  // stream is turned into E_OUTOFMEMORY, so the writes below never get a null stream.
  for (RouteStreamHolder& stream : out)
    if (SUCCEEDED(writeFailure) && (FAILED(writeFailure = kyrCreateStream(stream, 0)) || !stream))
      writeFailure = FAILED(writeFailure) ? writeFailure : E_OUTOFMEMORY;
  if (SUCCEEDED(writeFailure))
    writeFailure = m_routeManager.WriteHeader(out[0]);
  if (SUCCEEDED(writeFailure))
    writeFailure = m_routeManager.WriteGeometry(out[1], preview);
  if (SUCCEEDED(writeFailure))
    writeFailure = m_routeManager.WritePipelineSettings(out[2]);
  if (SUCCEEDED(writeFailure))
    writeFailure = m_routeManager.WriteFittings(out[3]);
  if (SUCCEEDED(writeFailure))
    writeFailure = m_routeManager.WriteExtra(out[4]);
  if (FAILED(writeFailure))
    return writeFailure;
  // Up to here nothing has reached the entity: all five chunks are written to fresh streams first,
  // so a failure in one cannot leave it with a mix of old and new.
  entity->setHeaderStream(out[0]);
  entity->setGeometryStream(out[1]);
  entity->setSettingsStream(out[2]);
  entity->setFittingsStream(out[3]);
  entity->setExtraStream(out[4]);
  // The preview was filled by WriteGeometry, so the displayed geometry and the stored geometry
  // come from the same write.
  entity->setGeometry(preview);
  KYRVariant name;
  name.SetString(m_caption);
  entity->SetProperty(kyrPropName, name);
  return S_OK;
}

void kyrCmdPiping::WriteSettingsSection() {
  if (!gpKyContext)
    return;
  IKySettingsSection* section = gpKyContext->getSettingsSection(kSettingsSection);
  if (!section)
    return;
  RouteStreamHolder stream;
  KyrStringW text;
  if (SUCCEEDED(kyrCreateStream(stream, 0)) && stream && SUCCEEDED(m_routeManager.WritePipelineSettings(stream)) &&
      SUCCEEDED(stream->saveToText(&text))) {
    // Both values are written together, and only when the settings could be turned into text; a
    // failure keeps the earlier pair.
    section->setString(kSettingsValue, text);
    section->setString(kCaptionValue, m_caption);
  }
  section->release();
}

bool kyrCmdPiping::ApplyFittingsSuppression(IKyRouteEntity* entity) {
  if (IKyGraphicsObject* graphics = GetEntityGraphics(entity)) {
    graphics->redraw();
    graphics->Release();
  }
  // The redraw above still needed the entity. From here the caller's plain pointer may no longer
  // be valid, so Execute does not use it after this call.
  m_pRouteEntity = static_cast<IKyRouteEntity*>(nullptr);
  // Fetched only to learn whether a document is open, and released straight away.
  IKyDocument* document = ActiveDocument();
  if (!document)
    return false;
  document->Release();
  kyrWorkIDArray elementObjects, linkObjects;
  // The objects of the routes are gathered only for suppressing; when fittings are shown again,
  // both lists go out empty.
  if (m_bFittingsSuppressed && gpKyObjManager)
    CollectRouteFittingObjects(elementObjects, linkObjects);
  if (m_p3dAssembly)
    m_p3dAssembly->suppressRouteFittings(m_routeManager.GetHeader(), elementObjects, linkObjects,
                                         m_bFittingsSuppressed != 0);
  return true;
}

// True when the script sets a result, commit, cancel, action or follow-up. Scripted failures or an
// onCall callback do not count by themselves.
bool RoutingCommandScript::Scripted() const {
  return loopResult.has_value() || commit || cancelAtOnce || static_cast<bool>(duringExecute) || !followUps.empty();
}

int RunScriptedRouting(kyrCmdPiping& command, const char* operation) {
  kyrCmdPipingFields& fields = PipingState(command);
  RoutingCommandScript& script = RoutingCommandStandIn();
  // Copied before a follow-up is put into the record, so runs shows what each run was started
  // with.
  script.runs.push_back(fields.m_startRecord);
  ScriptedStep(script, command, operation,
               "mode " + std::to_string(fields.m_startRecord.m_nMode) + " entity " +
                   IdText(fields.m_startRecord.m_idEntity));
  if (script.duringExecute)
    script.duringExecute(command);
  // Each run uses up one follow-up, first in, first out.
  if (!script.followUps.empty()) {
    fields.m_startRecord.m_idFollowUp = script.followUps.front();
    script.followUps.pop_front();
  }
  if (script.commit)
    fields.m_bCommit = 1;
  // A scripted result wins over the defaults below, but the commit flag and the follow-up have
  // taken effect by then.
  if (script.loopResult)
    return *script.loopResult;
  // Compared as a string, because two char pointers would be compared by address.
  if (std::string(operation) == "RouteFromTube")
    return static_cast<int>(E_NOTIMPL);
  // A user who cancels at once: a new route never got its start point.
  if (fields.m_bNewRoute) {
    // Tells Execute that the new route never started, so it leaves the transaction alone; the 1
    // returned is not a failure code.
    fields.m_bStartCancelled = 1;
    return 1;
  }
  return 0;
}

HRESULT kyrCmdPiping::LoadJointCatalogue() {
  // A full read of a large database takes a while: the user sees the wait cursor meanwhile.
  const HCURSOR previous = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
  // The result is looked at only after the cursor is back, so a failed load does not leave the
  // wait cursor showing.
  const HRESULT hr = LoadTubeJointCatalogueChecked(&m_pCatalogue, &m_catalogue);
  ::SetCursor(previous);
  if (FAILED(hr))
    TraceRunError(__LINE__);
  return hr;
}

HRESULT kyrCmdPiping::LoadRoute(IKyrStream* header, IKyrStream* geometry, IKyrStream* settings, IKyrStream* fittings,
                                IKyrStream* extra) {
  m_routeManager.SetSketch(m_p3dAssembly);
  // An empty stream is nothing stored; a stored chunk that cannot be read is answered.
  struct Chunk {
    IKyrStream* stream;
    HRESULT (KyRouteManager::*read)(IKyrStream*);
  };
  // The order of reading: extra comes before fittings, although the parameters are listed the
  // other way round. The first chunk that fails stops the loop, and the caller must then drop the
  // route.
  const Chunk chunks[] = {{header, &KyRouteManager::ReadHeader},
                          {geometry, &KyRouteManager::ReadGeometry},
                          {settings, &KyRouteManager::ReadPipelineSettings},
                          {extra, &KyRouteManager::ReadExtra},
                          {fittings, &KyRouteManager::ReadFittings}};
  for (const Chunk& chunk : chunks) {
    if (IsEmptyStream(chunk.stream))
      continue;
    const HRESULT hr = (m_routeManager.*chunk.read)(chunk.stream);
    if (FAILED(hr)) {
      TraceRunError(__LINE__);
      return hr;
    }
  }
  m_routeManager.CheckEndConnections();
  // The route as it was before the run, taken once all chunks are in; ToSketchUnits below brings
  // the copy to the sketch's scale.
  m_pointsBefore.RemoveAll();
  m_segmentsBefore.RemoveAll();
  m_routeManager.GetPointsAndSegments(m_pointsBefore, m_segmentsBefore);

  PipelineSettings& pipeline = m_routeManager.GetPipelineSettings();
  // A new route in mode 2 or 3 takes its tube from the start record. A stored route keeps its own
  // dimensions.
  if (!m_pRouteEntity && (m_startRecord.m_nMode == 2 || m_startRecord.m_nMode == 3)) {
    const RouteStartParameters& params = m_startRecord.m_params;
    pipeline.m_nPipelineType = params.m_nPipelineType;
    // Type 9 keeps its size in the reference pipe's passage; the other types use the plain
    // diameter.
    if (params.m_nPipelineType == 9)
      pipeline.m_referencePipe.m_dPassage = params.m_dDiameter;
    else
      pipeline.m_dDiameter = params.m_dDiameter;
    pipeline.m_dWall = params.m_dWall;
    // Asked for only after type, diameter and wall are set, since the limits below scale with it:
    // an outer diameter of 20 and a bend ratio of 1.5 would give a least radius of 30.
    const double outer = pipeline.GetOuterDiameter();
    pipeline.m_dMinBendRadius = PipeDisplaySettings.minBendRatio * outer;
    pipeline.m_dMinStraight = PipeDisplaySettings.minStraightRatio * outer;
  }
  // The order matters: the merge finds the catalogue entry by the pipeline type set above, and
  // SelectStartTube then searches the categories the merge has put in place.
  MergePipelineSettings();
  SelectStartTube();
  KyGeVector3d x, y, z;
  m_routeManager.GetBaseCoordinateSystem(m_state.m_ucsOrigin, x, y, z);
  m_state.m_ucsX = x;
  m_state.m_ucsY = y;
  m_state.m_ucsZ = z;
  m_state.m_currentDirection = x;
  // A stored route goes on from its current point instead of the base system. If that point or
  // segment no longer exists, the values set above stay.
  if (m_pRouteEntity) {
    const RouteHeader& h = m_routeManager.GetHeader();
    m_state.m_nCurrentPoint = h.m_nCurrentPoint;
    m_state.m_nCurrentSegment = h.m_nCurrentSegment;
    KyRoutePoint point;
    if (m_routeManager.GetPoint(h.m_nCurrentPoint, point)) {
      point.m_geometry.getPoint(m_state.m_ucsOrigin);
      m_state.m_ucsX = point.m_xAxis;
      m_state.m_ucsY = point.m_yAxis;
      m_state.m_ucsZ = point.m_zAxis;
      m_state.m_currentDirection = point.m_xAxis;
    }
    KyRouteSegment segment;
    if (m_routeManager.GetSegment(h.m_nCurrentSegment, segment))
      m_state.m_currentSegment = segment.m_geometry;
  }

  // Sketch positions are always in the sketch's scale (0.1 on a scaled model).
  ToSketchUnits(m_pointsBefore, m_segmentsBefore);
  RouteHeader& h = m_routeManager.GetHeader();
  if (!kyrIsNullWorkID(h.m_idSketch) && m_p3dAssembly && !m_p3dAssembly->sketchExists(h.m_idSketch)) {
    // With the id cleared, the later sketch steps, which test for a null id, are skipped. The user
    // is told, and loading still succeeds.
    h.m_idSketch = kyrWorkID();
    KyrStringW message;
    LoadResString(message, IDS_SKETCH_LOST);
    if (gpKyContext)
      gpKyContext->showMessage(message, 0);
  }
  return S_OK;
}

bool kyrCmdPiping::MergePipelineSettings() {
  RouteHeader& header = m_routeManager.GetHeader();
  header.m_dwFlags |= 0x4C0;
  PipelineSettings& route = m_routeManager.GetPipelineSettings();
  for (int c = 0; m_pCatalogue && c < m_pCatalogue->GetSize(); ++c) {
    const PipelineSettings& entry = (*m_pCatalogue)[c];
    if (entry.m_nPipelineType != route.m_nPipelineType)
      continue;
    // Copied before the catalogue's categories replace the route's; the old states and parameters
    // are carried over from this copy, and "before" points into it.
    const KyrArray<FittingCategory, const FittingCategory&> old = route.m_categories;
    route.m_strName = entry.m_strName;
    route.m_elementKinds = entry.m_elementKinds;
    route.m_kindCombinations = entry.m_kindCombinations;
    route.m_nReserved = entry.m_nReserved;
    route.m_dwParamFlags = entry.m_dwParamFlags;
    route.m_categories = entry.m_categories;
    for (int n = 0; n < route.m_categories.GetSize(); ++n) {
      FittingCategory& category = route.m_categories[n];
      const FittingCategory* before = nullptr;
      for (int o = 0; o < old.GetSize() && !before; ++o)
        if (old[o].m_nId == category.m_nId)
          before = &old[o];
      // A category the route did not have keeps the states the catalogue gives it.
      if (!before)
        continue;
      // The catalogue's own preselection is wiped so that only the route's earlier states count.
      for (int e = 0; e < category.m_entries.GetSize(); ++e)
        category.m_entries[e].m_nState = 0;
      // At most one entry carried over keeps state 1. If the old entries A and B both had 1 and
      // both still exist, A keeps 1 and B gets 0. States other than 1 are carried over unchanged.
      bool chosen = false;
      bool oldChosen = false;
      for (int o = 0; o < before->m_entries.GetSize(); ++o) {
        const FittingEntry& was = before->m_entries[o];
        oldChosen = oldChosen || was.m_nState == 1;
        for (int e = 0; e < category.m_entries.GetSize(); ++e) {
          FittingEntry& now = category.m_entries[e];
          if (!(now.m_idReference == was.m_idReference))
            continue;
          int state = was.m_nState;
          if (state == 1) {
            state = chosen ? 0 : 1;
            chosen = true;
          }
          now.m_nState = state;
          if (!IsEmptyStream(was.m_pParams)) {
            RouteStreamHolder copy;
            // The parameters are copied, so the merged entry does not share a stream with the old
            // one. The seek is needed because the source may have been left at any position. If no
            // stream can be made, the catalogue's parameters stay.
            if (SUCCEEDED(kyrCreateStream(copy, 0)) && copy) {
              was.m_pParams->seek(0, KYRSTM_SEEK_START);
              was.m_pParams->copyTo(copy);
              now.m_pParams = static_cast<IKyrStream*>(copy);
            }
          }
          break;
        }
      }
      // The first entry is the fallback only when the route had chosen nothing. If it had a choice
      // that the catalogue no longer offers, the category is left without one.
      if (!oldChosen && category.m_entries.GetSize() > 0)
        category.m_entries[0].m_nState = 1;
    }
  }
  m_routeManager.ClearStaleWarnings();
  // The reset is carried out once: the flag is cleared with it, so the next merge does not drop a
  // newer pending change.
  if (header.m_dwFlags & KYRROUTE_PENDING_RESET) {
    m_pendingChange = PendingPipelineChange();
    header.m_dwFlags &= ~static_cast<DWORD>(KYRROUTE_PENDING_RESET);
  }
  // Says whether the route has a pipeline type at all, not whether the catalogue had an entry for
  // it.
  return route.m_nPipelineType != 0;
}

// Preselects the tube the run starts from in category 1. A default key or a tube the category does
// not list changes nothing, so the merge's choice stands.
bool kyrCmdPiping::SelectStartTube() {
  const DbId& key = m_startRecord.m_params.m_tubeKey;
  if (key == DbId())
    return false;
  PipelineSettings& route = m_routeManager.GetPipelineSettings();
  for (int c = 0; c < route.m_categories.GetSize(); ++c) {
    FittingCategory& category = route.m_categories[c];
    if (category.m_nId != 1)
      continue;
    int found = -1;
    for (int e = 0; e < category.m_entries.GetSize() && found < 0; ++e)
      if (category.m_entries[e].m_idReference == key)
        found = e;
    if (found < 0)
      return false;
    // Sets the other entries to 0 in the same pass, so exactly one tube is selected afterwards.
    for (int e = 0; e < category.m_entries.GetSize(); ++e)
      category.m_entries[e].m_nState = e == found ? 1 : 0;
    return true;
  }
  return false;
}

// ---- Builder steps ----

bool kyrCmdPiping::TransformPointsAndSegments(const KyGeMatrix3d& matrix, RoutePointEntryArray& points,
                                              RouteSegmentEntryArray& segments) {
  // False means there was nothing to transform. Otherwise both lists are changed in place; of each
  // entry only the position or the geometry is touched.
  if (points.GetSize() == 0 && segments.GetSize() == 0)
    return false;
  for (int i = 0; i < points.GetSize(); ++i)
    points[i].m_position.transformBy(matrix);
  for (int i = 0; i < segments.GetSize(); ++i)
    segments[i].m_geometry.transformBy(matrix);
  return true;
}

void kyrCmdPiping::MakeRouteName() {
  std::vector<std::u16string> taken;
  if (gpKyObjManager) {
    ObjectQuery query;
    query.m_classIds.Add(CLSID_KyRouteEntity);
    kyrWorkIDArray routes;
    if (SUCCEEDED(gpKyObjManager->queryObjects(query, routes)))
      for (int i = 0; i < routes.GetSize(); ++i) {
        // The route being edited is left out, or its own name would count as taken and it would be
        // renamed each time.
        if (routes[i] == m_startRecord.m_idEntity)
          continue;
        IKyObject* object = nullptr;
        if (FAILED(gpKyObjManager->getObject(&object, routes[i])) || !object)
          continue;
        RouteEntityHolder other;
        other = object;
        object->Release();
        KYRVariant name;
        if (other && SUCCEEDED(other->GetProperty(kyrPropName, name)) && name.GetType() == KYRVT_STRING)
          taken.emplace_back(static_cast<const WCHAR*>(name.ToString()));
      }
  }
  // An exact comparison: names that differ only in case are different names.
  const auto isTaken = [&](const KyrStringW& text) {
    return std::find(taken.begin(), taken.end(), std::u16string(static_cast<const WCHAR*>(text))) != taken.end();
  };
  if (m_caption.GetLength() > 0 && !isTaken(m_caption))
    return;
  // The number is added to the whole caption. With "Pipe" and "Pipe1" taken, "Pipe" becomes
  // "Pipe2"; a taken "Pipe1" becomes "Pipe11", not "Pipe2".
  KyrStringW base = m_caption;
  if (base.GetLength() == 0)
    LoadResString(base, IDS_ROUTE);
  // One more number than there are other routes always finds a free one.
  for (int n = 1; n <= static_cast<int>(taken.size()) + 1; ++n) {
    KyrStringW candidate;
    candidate.Format(u"%s%d", static_cast<const WCHAR*>(base), n);
    if (!isTaken(candidate)) {
      m_caption = candidate;
      return;
    }
  }
}
