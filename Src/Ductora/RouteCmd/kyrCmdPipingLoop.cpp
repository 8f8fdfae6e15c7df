// The routing loop: the host input started with the command as its sink, the start of a new
// route, one pick after another as the routing mode says, and the one-shot route from a tube.
#include "RouteCmd/kyrCmdPiping.h"
#include "RouteCmd/kyrCmdPipingInternal.h"

#include "PipeSettings.h"
#include "PipeVocabulary.h"
#include "DuctoraModule.h"
#include "resource.h"

#include <KyManagers.h>
#include <KyrDebug.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// Drives interactive routing as a loop of single host picks that runs until a finish flag is set,
// and builds a one-segment route from start parameters without any pick. RunRouting checks the
// document, connects the input and the graphics, settles the start and then repeats RunLoopStep,
// which chooses a step function by m_state.m_nMode. Apart from the subroute selection, a step
// waits in Pick, reads the command fields filled meanwhile and often moves on by changing the
// mode. InterruptPick and RequestStop break a waiting pick, and the flags they set are tested once
// it returns.
const char kSource[] = "Src/Ductora/RouteCmd";
// Used for lengths and also for cross products of unit vectors, where it stands for an angle of
// about 1e-4 radians.
constexpr double kTol = 1e-4;

void TraceLoopError(int line) { KyrTraceW(u"ERRRET : ", KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, kSource, line); }

bool Finite(const KyGePoint3d& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// A zero, tiny or non-finite vector gives exactly the zero vector instead of a division by nearly
// nothing. Callers rely on this and test the result's length to learn whether there was a
// direction at all.
KyGeVector3d Unit(const KyGeVector3d& v) {
  const double length = v.length();
  if (!std::isfinite(length) || length <= 1e-12)
    return KyGeVector3d(0.0, 0.0, 0.0);
  return v * (1.0 / length);
}

KyrStringW Text(UINT id) {
  KyrStringW text;
  LoadResString(text, id);
  return text;
}

// Modes entered for one action: leaving them returns to the mode the user worked in.
bool IsOneShot(int mode) { return (mode >= 16 && mode <= 22) || mode == 25 || mode == 27 || mode == 28; }

// The active document, with a reference; null when none is open.
IKyDocument* ActiveDocument() {
  IKyDocument* document = nullptr;
  if (gpKyDocManager)
    gpKyDocManager->getActiveDocument(&document);
  return document;
}

// Step 1 of the loop and of the route from a tube: the assembly, the document and its kind.
HRESULT CheckRoutingDocument(kyrCmdPiping& command) {
  kyrCmdPipingFields& fields = PipingState(command);
  if (!fields.m_p3dAssembly) {
    TraceLoopError(__LINE__);
    return E_FAIL;
  }
  IKyDocument* document = ActiveDocument();
  if (!document) {
    ReportError(E_FAIL, u"RETERRIF zozor, expr: !pActiveSheet ", kSource, __LINE__);
    return E_FAIL;
  }
  const int type = document->getDocument3dType(false);
  // From here the result is kept in hr instead of being returned at once, so that the document's
  // reference is released on every path below.
  HRESULT hr = S_OK;
  if (type != 1 && type != 4) {
    ReportError(E_NOTIMPL, u"RETERRIF zozor, expr: type3d != kKyDoc3dType_Auto && type3d != kKyDoc3dType_Asm ", kSource,
                __LINE__);
    hr = E_NOTIMPL;
  } else if (fields.m_nHostType == 8192 && !fields.m_p3dAssembly->isRoutingDocument(document)) {
    hr = E_NOTIMPL;
  }
  document->Release();
  return hr;
}

// The dimension text of a preview item (empty when it holds none).
KyrStringW DimensionText(kyrCmdPiping& command, int item, int index) {
  KyrStringW text;
  const kyrGeomEntArray* array = command.PreviewArray(item, false);
  // A missing preview or an index past its end leaves the text empty, which ReadBranchDistance
  // then refuses, so callers need no test of their own.
  if (array && index < array->GetSize())
    (*array)[index].getDimText(text);
  return text;
}

} // namespace

// ---- Starting the input ----

HRESULT kyrCmdPiping::StartInputMonitor() {
  // The old monitor is dropped first, so that a failed createInput leaves the member null and ends
  // in E_POINTER instead of going on with the earlier input.
  m_pMonitor.Release();
  IUnknown* unknown = nullptr;
  if (gpKyContext && gpKyContext->createInput(&unknown) == S_OK && unknown) {
    m_pMonitor = unknown;
    unknown->Release();
  }
  if (!m_pMonitor)
    return E_POINTER;
  m_pickOptions = PickOptions();
  m_pickOptions.m_wFlags = 0x0101;
  m_pickOptions.m_nMode = 1;
  // The object-pick option is the options' lowest bit.
  m_pickOptions.m_nOptions = (m_pickOptions.m_nOptions & ~0xFF) | 1;
  // Mirrors the lowest option bit set above. RunLoopStep compares against it and sets the sink
  // again only when a mode needs the other value, so the two must change together.
  m_bObjectPick = 1;
  bool large = false;
  if (IKyDocument* document = ActiveDocument()) {
    large = document->getDocument3dType(true) == 4;
    document->Release();
  }
  bool on = false;
  // The parameter is asked only when the document type has not already decided the matter, and a
  // failed read leaves the extra options off.
  if (!large && gpKyDefParamManager && SUCCEEDED(gpKyDefParamManager->getParamBool(1051, &on, 0x8000, 0)))
    large = on;
  // Adding works like setting bits here because the low byte was just reduced to 1: 0x01 becomes
  // 0x31.
  if (large)
    m_pickOptions.m_nOptions += 0x30;
  return m_pMonitor->setSink(this, &m_pickOptions);
}

// Settles the start point and the base axes before the loop; any nonzero answer means routing must
// not begin. Start mode 1 waits for a pick, mode 3 takes the point and two directions from the
// start record, and other modes go on with the point and direction the command already holds.
int kyrCmdPiping::SelectRouteStart() {
  if (!m_pMonitor)
    return E_FAIL;
  m_state.m_nMode = 5;
  // Held at 5 only while the start is being settled; the cancel and the normal path below both put
  // it back to 0.
  m_nRoutingState = 5;
  if (m_startRecord.m_nMode == 1) {
    KyrStringW prompt;
    prompt.Format(u"%s (%s)", static_cast<const WCHAR*>(Text(IDS_ROUTE_SELECT_START)),
                  static_cast<const WCHAR*>(Text(IDS_ROUTE_CTRL_REVERSE)));
    m_lastPick = m_pMonitor->getInput(prompt, 0x7FFF03, &m_pick, 1, nullptr);
    ShowPointPreview(false, true);
    // Every answer but 0 is a cancel here, unlike in steps such as BranchStep, where only a
    // negative answer goes back.
    if (m_lastPick != 0) {
      m_nRoutingState = 0;
      m_bStartCancelled = 1;
      return 1;
    }
  }
  const RouteStartParameters& params = m_startRecord.m_params;
  // In mode 3 nobody points at the reference object, so the touch test is run directly; the start
  // connection is taken from its result further down.
  if (m_startRecord.m_nMode == 3 && !kyrIsNullWorkID(params.m_idReference))
    TestTouchObject(params.m_idReference, params.m_start);
  m_nRoutingState = 0;

  // These world axes remain in force when the start gives no usable direction.
  KyGeVector3d x(1.0, 0.0, 0.0), y(0.0, 1.0, 0.0), z(0.0, 0.0, 1.0);
  if (m_startRecord.m_nMode == 3) {
    m_bStartDirectionKnown = true;
    m_startPoint = params.m_start;
    m_startDirection = params.m_firstDirection;
    x = Unit(params.m_firstDirection);
    y = Unit(params.m_secondDirection);
    z = x.crossProduct(y);
  } else if (m_bStartDirectionKnown && Unit(m_startDirection).length() > 0.0) {
    // With a single direction known, a perpendicular serves as Y and the cross product completes a
    // right-handed frame.
    x = Unit(m_startDirection);
    y = x.perpVector();
    z = x.crossProduct(y);
  }
  // What the touch test read is the route's start connection.
  if (!kyrIsNullWorkID(m_startTouch.object)) {
    m_startConnection = TubeReference();
    m_startConnection.m_idObject = m_startTouch.object;
    m_startConnection.m_touch = m_startPoint;
    m_startConnection.m_nPipelineType = m_startTouch.pipelineType;
    m_startConnection.m_dDiameter = m_startTouch.outerDiameter;
    m_startConnection.m_dPassage = m_startTouch.passage;
    m_startConnection.m_dWall = m_startTouch.wall;
    m_startConnection.m_connection = m_startTouch.point;
    m_startConnection.m_direction = m_startTouch.direction;
    m_startConnection.m_nKind = m_startTouch.ioItem;
  }
  m_state.m_ucsOrigin = m_startPoint;
  m_state.m_ucsX = x;
  m_state.m_ucsY = y;
  m_state.m_ucsZ = z;
  m_state.m_currentDirection = x;
  // The route manager and m_state are given the same frame, so later steps may read either one.
  m_routeManager.SetBaseCoordinateSystem(m_startPoint, x, y, z);

  const TubeReference& tube = m_startConnection;
  if (!kyrIsNullWorkID(tube.m_idObject) && tube.m_nPipelineType != 0 &&
      (tube.m_dDiameter > 0.0 || tube.m_dPassage > 0.0)) {
    // Passes the start tube's size on to a settings record. The passage is copied only when the
    // tube and the settings are both of type 9; in other cases the diameter is. A wall of zero
    // counts as not read and leaves the existing wall alone.
    const auto take = [&](PipelineSettings& settings) {
      if (tube.m_nPipelineType == 9 && settings.m_nPipelineType == 9)
        settings.m_referencePipe.m_dPassage = tube.m_dPassage;
      else
        settings.m_dDiameter = tube.m_dDiameter;
      if (tube.m_dWall > 0.0)
        settings.m_dWall = tube.m_dWall;
    };
    for (int i = 0; m_pCatalogue && i < m_pCatalogue->GetSize(); ++i)
      take((*m_pCatalogue)[i]);
    PipelineSettings& route = m_routeManager.GetPipelineSettings();
    // The type must be set before take runs, because take compares it with the tube's. In the
    // other order a type 9 tube would write its diameter, not its passage, into a route still
    // holding another type.
    route.m_nPipelineType = tube.m_nPipelineType;
    take(route);
  }
  if (m_pWizard)
    m_pWizard->UpdatePointInfo();
  DrawCompass(false);
  return 0;
}

// ---- The wizard's requests ----

bool kyrCmdPiping::CanTurnAtCurrentPoint() {
  // Counts the lines and arcs that meet at the current point, whichever way they run. Only a
  // single line without an arc can be turned: one incoming line gives 1 and 0 and passes, two
  // lines give 2 and fail, and a line meeting an arc gives 1 and 1 and fails.
  KyRoutePoint point;
  if (!m_routeManager.GetPoint(m_state.m_nCurrentPoint, point))
    return false;
  int straight = 0, arcs = 0;
  const auto count = [&](const KyrIntArray& ids) {
    for (int i = 0; i < ids.GetSize(); ++i) {
      KyRouteSegment segment;
      if (!m_routeManager.GetSegment(ids[i], segment))
        continue;
      if (segment.m_geometry.getType() == KYRGEOM_LINE)
        ++straight;
      else
        ++arcs;
    }
  };
  count(point.m_outgoing);
  count(point.m_incoming);
  return straight == 1 && arcs == 0;
}

// Changes the mode and remembers the one being left, unless that was a one-shot mode, so that
// chained one-shot modes still lead back to the working mode. Going from 6 to 16 stores 6, going
// on from 16 to 19 keeps the 6, and a cancel in 19 then returns to 6.
void kyrCmdPiping::SetRoutingMode(int mode) {
  if (m_pWizard)
    m_pWizard->ShowForDimension(false);
  // Mode 12 turns the one straight segment at the current point; where there is no such segment
  // the request becomes mode 6 instead.
  if (mode == 12 && !CanTurnAtCurrentPoint())
    mode = 6;
  const int old = m_state.m_nMode;
  if (!IsOneShot(old))
    m_state.m_nPreviousMode = old;
  m_state.m_nMode = mode;
  if (m_pWizard)
    m_pWizard->SetMode(mode);
}

void kyrCmdPiping::InterruptPick() {
  // The flag is set before the pick is cancelled, so that the woken step already sees it and does
  // not take the negative answer for the user's own cancel. RunLoopStep clears it at the start of
  // the next turn.
  m_bInterrupt = 1;
  if (m_pMonitor)
    m_pMonitor->cancelPick();
}

void kyrCmdPiping::RequestStop() {
  // Ends the loop once the current step returns. The interrupt flag is not set here, so that step
  // may still handle the broken pick as a cancel and change the mode first.
  m_bFinish = 1;
  if (m_pMonitor)
    m_pMonitor->cancelPick();
}

// Reads the whole text as one number, with a decimal comma and surrounding blanks allowed: " 12,5
// " gives 12.5, while "12 mm" and an empty text are refused. The distance is written only on
// success. Sign and range are not looked at here; BranchStep compares the value with the segment's
// length.
bool kyrCmdPiping::ReadBranchDistance(const WCHAR* text, double& distance) {
  if (!text)
    return false;
  std::string narrow;
  for (const WCHAR* p = text; *p; ++p) {
    // Characters beyond ASCII are refused before the narrowing cast, which could otherwise turn
    // one into a digit, and the size test bounds the copy.
    if (*p >= 0x80 || narrow.size() > 64)
      return false;
    narrow += *p == u',' ? '.' : static_cast<char>(*p);
  }
  const size_t first = narrow.find_first_not_of(' ');
  if (first == std::string::npos)
    return false;
  const char* begin = narrow.c_str() + first;
  char* end = nullptr;
  const double value = std::strtod(begin, &end);
  // When strtod consumes nothing it returns the start pointer, and a text such as "inf" or "1e999"
  // gives an infinite value; both are refused.
  if (end == begin || !std::isfinite(value))
    return false;
  for (; *end; ++end)
    if (*end != ' ')
      return false;
  distance = value;
  return true;
}

// ---- The loop ----

namespace {

// One pick of the loop: the answer, and whether the UCS glyph took it.
HRESULT Pick(kyrCmdPiping& c, const WCHAR* prompt, DWORD filter, int last = 1) {
  kyrCmdPipingFields& fields = PipingState(c);
  // Cleared before every wait, since Stopped reads it afterwards and would otherwise see the
  // previous pick's result.
  fields.m_bPickConsumed = false;
  fields.m_lastPick = fields.m_pMonitor->getInput(prompt, filter, &fields.m_pick, last, nullptr);
  if (fields.m_lastPick == 0) {
    fields.m_idPicked = fields.m_pMonitor->getPickedObject();
    if (!kyrIsNullWorkID(fields.m_idPicked)) {
      // The loop needs the UCS items to be numbered consecutively from the first arrow to the last
      // square. A hit is applied to the UCS right here while the answer stays 0, so steps must
      // also test the consumed flag before they act on a 0.
      for (int item = RPI_UCS_ARROW_X; item <= RPI_UCS_SQUARE_YZ; ++item)
        if (fields.m_previewItems[item] && fields.m_previewItems[item]->getWorkId() == fields.m_idPicked)
          fields.m_bPickConsumed = true;
      if (fields.m_bPickConsumed)
        c.ApplyPickedUcsMarker();
    }
  }
  return fields.m_lastPick;
}

HRESULT Pick(kyrCmdPiping& c, UINT prompt, DWORD filter, int last = 1) { return Pick(c, Text(prompt), filter, last); }

// Back to the mode before this one, or the current mode again when the wizard switched.
void Back(kyrCmdPiping& c, int mode) {
  kyrCmdPipingFields& fields = PipingState(c);
  // If mode 7 was entered from 6 and is cancelled, the state still says 7 and 6 comes back. If the
  // wizard switched to 9 during the wait, 9 is set again and not overwritten by the old mode.
  c.SetRoutingMode(fields.m_state.m_nMode == mode ? fields.m_state.m_nPreviousMode : fields.m_state.m_nMode);
}

// A cancelled selection of modes 16 to 18 and 23 goes back to a mode that can still run.
void AdjustPreviousMode(kyrCmdPiping& c) {
  kyrCmdPipingFields& fields = PipingState(c);
  // Mode 8 moves a snapped point, so without one the return goes to mode 6. The test for a current
  // point comes last and overrides this: with no point to go on from, mode 15 asks for one.
  if (fields.m_state.m_nPreviousMode == 8 && fields.m_state.m_nSnappedPoint < 0)
    fields.m_state.m_nPreviousMode = 6;
  if (fields.m_state.m_nCurrentPoint < 0)
    fields.m_state.m_nPreviousMode = 15;
}

// True when the answer is not the step's to handle. Steps test it before the sign of the answer,
// because an interrupted pick is often negative too and would otherwise send them back from a mode
// the wizard has just set.
bool Stopped(kyrCmdPiping& c) { return PipingState(c).m_bInterrupt || PipingState(c).m_bPickConsumed; }

// Offers the host only the graphics the route manager collects for this kind of edit, then maps
// the chosen ids back to route points and segments. Ids that are not found, or belong to another
// kind of geometry, are dropped. The choice goes through selectObject instead of Pick, so this
// step does not set m_lastPick.
void SubrouteStep(kyrCmdPiping& c, int mode) {
  kyrCmdPipingFields& fields = PipingState(c);
  const int kind = mode - 15; // 1 erase, 2 lock, 3 unlock
  KyrHashsetEx<kyrWorkID> visible;
  fields.m_routeManager.CollectVisibleObjects(kind, visible);
  kyrWorkIDArray choices, chosen;
  visible.ForEachAhead([&](const kyrWorkID& id, const KyrSetValue&) { choices.Add(id); });
  const HRESULT hr =
      gpKyObjManager ? gpKyObjManager->selectObject(Text(IDS_ROUTE_SELECT_SUBROUTE), choices, chosen) : E_FAIL;
  // Tested before the result, so that a selection broken off by an interrupt does not go back over
  // the mode set meanwhile.
  if (fields.m_bInterrupt)
    return;
  if (hr != S_OK) {
    AdjustPreviousMode(c);
    Back(c, mode);
    return;
  }
  KyrIntArray points, segments;
  for (int i = 0; i < chosen.GetSize(); ++i) {
    RouteGraphicsRef ref;
    if (!fields.m_routeManager.FindObjectByGraphics(chosen[i], ref))
      continue;
    if (ref.m_nKind == KYRGEOM_POINT)
      points.Add(ref.m_nObject);
    else if (ref.m_nKind == KYRGEOM_LINE || ref.m_nKind == KYRGEOM_ARC)
      segments.Add(ref.m_nObject);
  }
  if (mode == 16)
    c.EraseSubroute(points, segments);
  else
    c.LockSubroute(mode == 17, points, segments);
  if (fields.m_pPreview)
    fields.m_pPreview->update(0, 1);
}

// The measuring preview holds two texts: index 0 is the distance from the segment's start and
// index 1 the one from its end.
bool ReadBranchDistanceOf(kyrCmdPiping& c, bool fromStart, double& distance) {
  return kyrCmdPiping::ReadBranchDistance(DimensionText(c, RPI_MEASURE_DIMENSIONS, fromStart ? 0 : 1), distance);
}

// Modes 13 and 22: splits a picked straight segment at the distance its dimension shows. After a
// split, mode 13 goes on to 14 for the branch's direction, while 22 stays where it is. The place
// comes from the dimension's text, so a typed value and a pointed one take the same path.
void BranchStep(kyrCmdPiping& c, int mode) {
  kyrCmdPipingFields& fields = PipingState(c);
  RoutingState& s = fields.m_state;
  c.ShowMarkerPreview();
  c.ResetArrowColours();
  s.m_nPreviousPickedSegment = s.m_nPickedSegment;
  // The last pick is wiped before the wait, so that an answer without a segment cannot split the
  // one picked a turn earlier.
  s.m_nPickedSegment = -1;
  s.m_branchSegment.setNull();
  s.m_dBranchDistance = 0.0;
  HRESULT r = Pick(c, IDS_ROUTE_SELECT_STRAIGHT, 0x101);
  // A value typed in the popup can reach this point as an interrupt. It is turned into a plain
  // pick before the interrupt test below, which would otherwise throw it away.
  if (fields.m_bValueTyped) {
    fields.m_bValueTyped = 0;
    fields.m_bInterrupt = 0;
    r = 0;
  }
  if (fields.m_bInterrupt) {
    if (fields.m_pWizard)
      fields.m_pWizard->ShowForDimension(false);
    return;
  }
  if (fields.m_bPickConsumed)
    return;
  if (r < 0) {
    Back(c, mode);
    return;
  }
  // A positive answer is neither a pick nor a cancel; the step ends and the loop asks again in the
  // same mode.
  if (r != 0)
    return;
  KyGePoint3d start, end;
  if (s.m_nPickedSegment < 0 || s.m_branchSegment.getType() != KYRGEOM_LINE || !s.m_branchSegment.getLine(start, end))
    return;
  const double length = start.distanceTo(end);
  const KyGeVector3d u = Unit(end - start);
  // The distance is what the branch dimension reads: the one measured from the switch's end.
  const bool fromStart = s.m_bBranchFromStart != 0;
  double distance = 0.0;
  if (!ReadBranchDistanceOf(c, fromStart, distance))
    return;
  // Only a place strictly inside the segment splits it; anything else is no pick.
  if (!(distance > kTol && distance < length - kTol))
    return;
  // On a segment 100 long with 30 in the text, the point lies 30 from the start, or 30 before the
  // end when measured from there. The stored distance always counts from the start, so it becomes
  // 30 in the first case and 70 in the second.
  const KyGePoint3d at = fromStart ? start + u * distance : end - u * distance;
  if (!Finite(at))
    return;
  s.m_branchPoint = at;
  s.m_dBranchDistance = fromStart ? distance : length - distance;
  c.SplitSegmentAt(s.m_nPickedSegment, at, mode == 13);
  c.ShowBranchPreview(false, true);
  if (fields.m_pWizard)
    fields.m_pWizard->ShowForDimension(false);
  if (mode == 13)
    c.SetRoutingMode(14);
}

} // namespace

namespace {

// Mode 28: a picked segment or, failing that, a picked dimension is highlighted and its text put
// into the wizard's value field. The mode then stays, so the value can be edited or another item
// picked. An answer without a usable item forgets the earlier pick and goes back.
void DimensionStep(kyrCmdPiping& c) {
  kyrCmdPipingFields& fields = PipingState(c);
  RoutingState& s = fields.m_state;
  KyRouteManager& m = fields.m_routeManager;
  // The earlier pick is remembered here because its highlight is removed only after the wait, so
  // it stays visible while the user chooses the next one.
  const int rememberedSegment = s.m_nPickedSegment;
  const DimensionKey rememberedKey = s.m_dimension;
  s.m_nPreviousPickedSegment = rememberedSegment;
  s.m_previousDimension = rememberedKey;
  s.m_nPickedSegment = -1;
  s.m_dimension = DimensionKey();
  const HRESULT r = Pick(c, IDS_ROUTE_SELECT_DIMENSION, 0x2000001);
  if (rememberedSegment >= 0)
    m.HighlightSegment(rememberedSegment, false);
  if (rememberedKey.m_nFirst >= 0)
    m.HighlightDimension(rememberedKey, false);
  if (fields.m_bInterrupt && r < 0)
    return;
  if (fields.m_bPickConsumed)
    return;
  KyrStringW text;
  if (r == 0 && s.m_nPickedSegment >= 0) {
    KyRouteSegment segment;
    if (m.GetSegment(s.m_nPickedSegment, segment) && segment.m_pDimGraphics) {
      kyrGeomEntArray& items = segment.m_pDimGraphics->geometry(false);
      if (items.GetSize() > 0)
        items[0].getDimText(text);
      if (fields.m_pWizard) {
        fields.m_pWizard->SetValueText(text);
        fields.m_pWizard->ShowForDimension(true);
      }
      m.HighlightSegment(s.m_nPickedSegment, true);
      // The highlight selects the subroute in use: the popup's mode button names that one.
      if (fields.m_pWizard)
        fields.m_pWizard->UpdateLayout();
      return;
    }
  }
  if (r == 0 && s.m_dimension.m_nFirst >= 0) {
    if (const RouteDimension* dimension = m.FindDimension(s.m_dimension)) {
      if (dimension->m_pGraphics) {
        kyrGeomEntArray& items = dimension->m_pGraphics->geometry(false);
        if (items.GetSize() > 0)
          items[0].getDimText(text);
      }
      // The last character is cut off before the text is offered as a value; a text of a single
      // character is kept whole, so the cut cannot empty it.
      if (text.GetLength() > 1)
        text = text.Left(text.GetLength() - 1);
      if (fields.m_pWizard) {
        fields.m_pWizard->SetValueText(text);
        fields.m_pWizard->ShowForDimension(true);
      }
      m.HighlightDimension(s.m_dimension, true);
      if (fields.m_pWizard)
        fields.m_pWizard->UpdateLayout();
      return;
    }
  }
  // Reached on a cancel and also when the picked item or its graphics cannot be found. The mode is
  // left alone under an interrupt, since it then belongs to whoever interrupted.
  s.m_nPreviousPickedSegment = -1;
  s.m_previousDimension = DimensionKey();
  if (fields.m_pWizard)
    fields.m_pWizard->ShowForDimension(false);
  if (!fields.m_bInterrupt)
    Back(c, 28);
}

// Modes 30 to 34: a fitting at the marker's point.
void MarkerStep(kyrCmdPiping& c, int mode) {
  kyrCmdPipingFields& fields = PipingState(c);
  const HRESULT r = Pick(c, u"Select fitting marker", 1);
  if (Stopped(c))
    return;
  if (r < 0) {
    if (fields.m_pWizard)
      fields.m_pWizard->SetFittingMode(4);
    // Written directly and not through SetRoutingMode, so this line leaves the remembered previous
    // mode as it was.
    fields.m_state.m_nMode = 4;
    return;
  }
  const int point = fields.m_nHoveredMarker;
  if (r != 0 || point < 0)
    return;
  // Modes 31 to 34 stand for the fixed kinds 38 to 41, while mode 30 lets the wizard fill in kind
  // and key. The switch below looks at the kind and not the mode, so a wizard choice of 39 places
  // a tube joint just as mode 32 does.
  int kind = mode == 31 ? 38 : mode == 32 ? 39 : mode == 33 ? 40 : mode == 34 ? 41 : 0;
  DbId key;
  if (mode == 30 && (!fields.m_pWizard || !fields.m_pWizard->ChooseFitting(point, kind, key)))
    return;
  switch (kind) {
  case 38: c.PlaceAssembledBend(point, nullptr, nullptr, false); break;
  case 39: c.PlaceTubeJoint(point, nullptr, nullptr, false); break;
  case 40: c.PlaceFlangeJoint(point, nullptr, nullptr); break;
  case 41: c.InsertCuttingIn(point, nullptr); break;
  default: c.PlaceFitting(key, kind, point, true); break;
  }
}

// Mode 7: the point to pass through; with a valid pick (a tube touched there becomes the
// route's end connection) the point is moved along an axis next.
void PassPointStep(kyrCmdPiping& c) {
  kyrCmdPipingFields& fields = PipingState(c);
  RoutingState& s = fields.m_state;
  // The end connection and both point numbers are cleared first, so that a pick touching no tube
  // cannot inherit the target of an earlier one.
  fields.m_endConnection = TubeReference();
  s.m_nPickedPoint = -1;
  s.m_nSnappedPoint = -1;
  c.ShowCurrentSegment(false, false);
  c.ShowPreview(false);
  const HRESULT r = Pick(c, IDS_ROUTE_SELECT_PASS_POINT, 0x7F0201);
  // The previews switched off for the pick come back before any answer is looked at, so the early
  // returns below cannot leave them hidden.
  c.ShowPreview(true);
  c.ShowPlanePreview(false, false);
  c.ShowCurrentSegment(true, true);
  if (Stopped(c))
    return;
  if (r < 0) {
    Back(c, 7);
  } else if (r == 0 && fields.m_bPickValid) {
    if (!kyrIsNullWorkID(fields.m_targetTouch.object)) {
      TubeReference& end = fields.m_endConnection;
      end.m_idObject = fields.m_targetTouch.object;
      end.m_nPipelineType = fields.m_targetTouch.pipelineType;
      end.m_dDiameter = fields.m_targetTouch.outerDiameter;
      end.m_dPassage = fields.m_targetTouch.passage;
      end.m_dWall = fields.m_targetTouch.wall;
      end.m_connection = fields.m_targetTouch.point;
      // Connection and touch are the same point here, whereas the start connection keeps the
      // route's start point as its touch.
      end.m_touch = fields.m_targetTouch.point;
      end.m_direction = fields.m_targetTouch.direction;
      end.m_nKind = fields.m_targetTouch.ioItem;
    }
    c.SetRoutingMode(8);
  }
}

// Whether the route now ends at the end connection: the current point on its connection point
// and the current segment along its direction.
bool ReachedEndConnection(kyrCmdPipingFields& fields) {
  // The direction test uses the cross product of unit vectors, whose length is the sine of the
  // angle between them. A segment running along the connection or exactly against it therefore
  // passes, and one off by more than about 0.006 degrees does not.
  const RoutingState& s = fields.m_state;
  KyRoutePoint current;
  KyGePoint3d at, a, b;
  return !kyrIsNullWorkID(fields.m_endConnection.m_idObject) &&
         fields.m_routeManager.GetPoint(s.m_nCurrentPoint, current) && current.m_geometry.getPoint(at) &&
         at.distanceTo(fields.m_endConnection.m_connection) <= kTol && s.m_currentSegment.getLine(a, b) &&
         Unit(b - a).crossProduct(Unit(fields.m_endConnection.m_direction)).length() <= kTol;
}

// Mode 8: the point moved along the chosen axis as an edit step; a move onto a route point
// goes on serially, one onto the end connection goes on from a point. The snap is kept only
// while it still holds the picked point.
void MovePointStep(kyrCmdPiping& c) {
  kyrCmdPipingFields& fields = PipingState(c);
  RoutingState& s = fields.m_state;
  c.ShowMarkerPreview();
  c.ResetArrowColours();
  c.ShowPlanePreview(true, true);
  const HRESULT r = Pick(c, IDS_ROUTE_MOVE_POINT, 0x101);
  if (!Stopped(c) && r == 0 && c.RunEditStep()) {
    // A snapped route point is tested first and wins over the end connection when the move reaches
    // both.
    if (s.m_nSnappedPoint >= 0) {
      c.SetRoutingMode(6);
    } else if (ReachedEndConnection(fields)) {
      // Once reached, the connection is forgotten, so that later moves are not measured against
      // it; mode 15 then asks for a route point to go on from.
      fields.m_endConnection = TubeReference();
      c.SetRoutingMode(15);
    }
  }
  // Runs after every answer, cancels and interrupts included. Leaving mode 8 also drops the snap,
  // so a successful move onto a route point ends in mode 6 with the snapped point back at -1.
  if (!(s.m_nMode == 8 && s.m_nSnappedPoint >= 0 && s.m_nSnappedPoint == s.m_nPickedPoint)) {
    s.m_nSnappedPoint = -1;
    fields.m_bSnapped = 0;
  }
}

// Mode 9: the plane to pass along; its object's bounding block sizes the plane grid, and the
// plane is moved to its offset next.
void PassPlaneStep(kyrCmdPiping& c) {
  kyrCmdPipingFields& fields = PipingState(c);
  const HRESULT r = Pick(c, IDS_ROUTE_SELECT_PASS_PLANE, 0x10001);
  if (Stopped(c))
    return;
  if (r < 0) {
    Back(c, 9);
  } else if (r == 0 && fields.m_bPlanePicked && fields.m_p3dAssembly &&
             SUCCEEDED(fields.m_p3dAssembly->getObjectBoundingBlock(fields.m_pMonitor->getPickedObject(),
                                                                    &fields.m_pickedBlock))) {
    // The grid is drawn only once the bounding block has been read into m_pickedBlock. If that
    // fails the mode stays 9 and the plane is asked for again.
    c.DrawPlaneGrid(0.0, true);
    c.SetRoutingMode(10);
  }
}

// Modes 14 and 23: the direction after a branch, or the sketch to build from; a value typed
// in the popup counts as a pick. Either goes on serially.
void DirectionOrSketchStep(kyrCmdPiping& c, int mode) {
  kyrCmdPipingFields& fields = PipingState(c);
  HRESULT r = mode == 14 ? Pick(c, IDS_ROUTE_SELECT_DIRECTION, 1) : Pick(c, IDS_ROUTE_SELECT_SKETCH, 0xF01);
  // As in BranchStep, this must come before Stopped, which would return on the interrupt the typed
  // value may have raised.
  if (fields.m_bValueTyped) {
    fields.m_bValueTyped = 0;
    fields.m_bInterrupt = 0;
    r = 0;
  }
  if (Stopped(c))
    return;
  if (r < 0) {
    if (mode == 23)
      AdjustPreviousMode(c);
    // When mode 14 was reached from 13, a cancel leads back to 13 and the choice of the segment to
    // branch from.
    Back(c, mode);
  } else if (r == 0) {
    if (mode == 14)
      c.StoreUcsAtPoint();
    else
      c.BuildFromSketch();
    c.SetRoutingMode(6);
  }
}

// Modes 15 and 27: the UCS taken from a route point; in mode 15 routing goes on from that
// point and its first segment.
void RoutePointStep(kyrCmdPiping& c, int mode) {
  kyrCmdPipingFields& fields = PipingState(c);
  RoutingState& s = fields.m_state;
  const HRESULT r = Pick(c, IDS_ROUTE_SELECT_POINT, 1);
  if (Stopped(c))
    return;
  if (r < 0) {
    Back(c, mode);
    return;
  }
  if (r != 0 || s.m_nPickedPoint < 0)
    return;
  // Copied at once, so that the lines after TakeUcsFromPoint do not depend on the picked number
  // staying unchanged.
  const int picked = s.m_nPickedPoint;
  if (!c.TakeUcsFromPoint(mode == 15))
    return;
  if (mode != 15) {
    Back(c, 27);
    return;
  }
  KyRoutePoint point;
  s.m_nCurrentPoint = picked;
  // Cleared first, so that a point with no segments goes on with no current segment instead of the
  // one from the old place.
  s.m_nCurrentSegment = -1;
  s.m_currentSegment.setNull();
  if (fields.m_routeManager.GetPoint(picked, point)) {
    // An incoming segment is preferred to an outgoing one, and only the first of either list is
    // looked at.
    const int first = point.m_incoming.GetSize() > 0   ? point.m_incoming[0]
                      : point.m_outgoing.GetSize() > 0 ? point.m_outgoing[0]
                                                       : -1;
    KyRouteSegment segment;
    if (first >= 0 && fields.m_routeManager.GetSegment(first, segment)) {
      s.m_nCurrentSegment = first;
      s.m_currentSegment = segment.m_geometry;
    }
  }
  c.SetRoutingMode(6);
}

// Modes 19 to 21: a bend made at a point, a bend removed, or two collinear segments combined;
// the mode stays. A pick without its point or arc is a cancel.
void ShapeEditStep(kyrCmdPiping& c, int mode) {
  kyrCmdPipingFields& fields = PipingState(c);
  RoutingState& s = fields.m_state;
  const HRESULT r = mode == 20 ? Pick(c, IDS_ROUTE_SELECT_ARC, 0x201) : Pick(c, IDS_ROUTE_SELECT_POINT, 1);
  if (Stopped(c))
    return;
  // A positive answer also goes back here, whereas BranchStep ignores it and asks again.
  const bool picked = r == 0 && (mode == 20 ? s.m_nPickedSegment >= 0 : s.m_nPickedPoint >= 0);
  if (!picked) {
    Back(c, mode);
    return;
  }
  if (mode == 19)
    c.MakeBending(s.m_nPickedPoint);
  else if (mode == 20)
    c.RemoveBending(s.m_nPickedSegment);
  else
    c.CombineCollinearSegments(s.m_nPickedPoint);
  if (fields.m_pPreview)
    fields.m_pPreview->update(0, 1);
}

// Mode 25: the new XY plane of the UCS; its normal is kept and the X axis is asked for next.
void UcsPlaneStep(kyrCmdPiping& c) {
  kyrCmdPipingFields& fields = PipingState(c);
  const HRESULT r = Pick(c, IDS_PIPE3D_SELECT_PLANE, 0x10000);
  if (Stopped(c))
    return;
  if (r < 0) {
    Back(c, 25);
  } else if (r == 0 && fields.m_pick.m_geometry.getType() == KYRGEOM_FACE) {
    fields.m_planeNormal = Unit(fields.m_pick.m_vecNormal);
    // The remembered previous mode stays the one stored on entering 25, so the sequence 6, 25, 26
    // ends in 6 when step 26 goes back.
    fields.m_state.m_nMode = 26; // straight on, without the page
    if (fields.m_pWizard)
      fields.m_pWizard->SetMode(26);
  }
}

// Mode 26: the new X axis along a picked line; the UCS is set from the plane and the line.
void UcsAxisStep(kyrCmdPiping& c) {
  kyrCmdPipingFields& fields = PipingState(c);
  const HRESULT r = Pick(c, IDS_PIPE3D_SELECT_AXIS, 0x100);
  if (Stopped(c))
    return;
  KyGePoint3d a, b;
  if (r < 0) {
    Back(c, 26);
  } else if (r == 0 && fields.m_pick.m_geometry.getLine(a, b)) {
    // The direction is stored before SetAxisFromLine is called. If that refuses the line, the mode
    // stays 26 and another line can be picked.
    fields.m_pickedLineDirection = Unit(b - a);
    if (c.SetAxisFromLine())
      Back(c, 26);
  }
}

// Mode 35: a placed fitting (or marked point) picked for the place-fittings page's buttons.
void FittingAtPointStep(kyrCmdPiping& c) {
  kyrCmdPipingFields& fields = PipingState(c);
  if (gpKyObjManager)
    gpKyObjManager->flushUpdates();
  // Reset so that an answer over empty space cannot report the marker hovered earlier.
  fields.m_nHoveredMarker = -1;
  const HRESULT r = Pick(c, IDS_ROUTE_SELECT_FITTING_AT_POINT, 1);
  // The picked fitting (or marked point) becomes the one the page's buttons work on.
  if (!fields.m_bInterrupt && r == 0) {
    fields.m_selectedFitting = fields.m_hoveredFitting;
    fields.m_nSelectedPoint = fields.m_nHoveredFittingPoint;
  }
  // The page returns to mode 4 after a pick and after a cancel alike, and only the argument of
  // UpdateButtons tells them apart. The selection is stored above first, so it is in place when
  // the buttons are updated.
  if (!fields.m_bInterrupt && fields.m_pWizard) {
    fields.m_pWizard->SetFittingMode(4);
    fields.m_state.m_nMode = 4;
    fields.m_pWizard->UpdateButtons(r == 0);
  }
}

// The routing mode's pick and what it does.
void RunModeStep(kyrCmdPiping& c) {
  // The mode is copied before the wait because the wizard may change the state during it. Steps
  // work with the mode they were started in, and Back compares the two to notice a switch.
  const int mode = PipingState(c).m_state.m_nMode;
  HRESULT r = 0;
  switch (mode) {
  // A cancel changes nothing in modes 6, 10 and 11: the same prompt comes again, unless
  // RunLoopStep ends the loop because no wizard is visible.
  case 6:
    r = Pick(c, IDS_PIPE2D_SELECT_LENGTH, 1);
    if (!Stopped(c) && r == 0)
      c.RunEditStep();
    break;
  case 7: PassPointStep(c); break;
  case 8: MovePointStep(c); break;
  case 9: PassPlaneStep(c); break;
  case 10:
    r = Pick(c, IDS_ROUTE_MOVE_PLANE, 1);
    if (!Stopped(c) && r == 0)
      c.SetRoutingMode(11);
    break;
  case 11:
    r = Pick(c, IDS_ROUTE_BUILD_TO_PLANE, 0x10001, 0);
    if (!Stopped(c) && r == 0)
      c.RunEditStep();
    break;
  case 12:
    r = Pick(c, IDS_PIPE2D_SELECT_ANGLE, 1);
    if (Stopped(c))
      break;
    if (r < 0)
      Back(c, 12);
    else if (r == 0 && c.RunEditStep())
      c.SetRoutingMode(6);
    break;
  case 13:
  case 22: BranchStep(c, mode); break;
  case 14:
  case 23: DirectionOrSketchStep(c, mode); break;
  case 15:
  case 27: RoutePointStep(c, mode); break;
  case 16:
  case 17:
  case 18: SubrouteStep(c, mode); break;
  case 19:
  case 20:
  case 21: ShapeEditStep(c, mode); break;
  case 24: Pick(c, u"Build Coil segment", 1); break;
  case 25: UcsPlaneStep(c); break;
  case 26: UcsAxisStep(c); break;
  case 28: DimensionStep(c); break;
  case 30:
  case 31:
  case 32:
  case 33:
  case 34: MarkerStep(c, mode); break;
  case 35: FittingAtPointStep(c); break;
  default:
    // Modes that only keep the host input alive until the wizard changes the mode.
    Pick(c, u" XYZ", 1);
    break;
  }
}

} // namespace

void kyrCmdPiping::RunLoopStep() {
  // A turn begins with the interrupt flag down, so only an interrupt raised from here on can stop
  // its step. The input monitor must already exist, as the code below uses it without a test;
  // RunRouting sees to that.
  m_bInterrupt = 0;
  // Handles the answer left by the previous turn. It is set to 0 before the settings page is
  // applied, so that one confirmation is not applied again on the next turn. When
  // ApplySettingsPage answers true, this turn ends without a pick.
  if (m_lastPick == KYRINPUT_BROKEN || m_lastPick == KYRINPUT_ENTER) {
    m_lastPick = 0;
    if (ApplySettingsPage())
      return;
  }
  if (m_pWizard)
    m_pWizard->UpdatePointInfo();
  const int mode = m_state.m_nMode;
  const BYTE objectPick = mode == 3 || mode == 4 || mode == 7 || mode == 35 ? 1 : 0;
  // The sink is set again only when the option really changes: going from mode 6 to 7 turns the
  // bit on, while going from 3 to 4 leaves everything as it is.
  if (objectPick != m_bObjectPick) {
    m_bObjectPick = objectPick;
    m_pickOptions.m_nOptions = (m_pickOptions.m_nOptions & ~1) | objectPick;
    m_pMonitor->setSink(this, &m_pickOptions);
  }
  RunModeStep(*this);
  // Without a wizard on the screen a cancel is the only way out: nothing else could end
  // the loop.
  if (m_lastPick < 0 && !m_bInterrupt && !(m_pWizard && m_pWizard->IsWizardVisible()))
    m_bFinish = 1;
}

int kyrCmdPiping::RunRouting() {
  // A scripted recorder answers the run itself before the document or the input is touched. A
  // recorder without a script only notes the start record, and the real run goes on.
  if (RoutingCommandScript* script = RoutingCommandRecorder()) {
    if (script->Scripted())
      return RunScriptedRouting(*this, "RunRouting");
    script->runs.push_back(m_startRecord);
  }
  HRESULT hr = CheckRoutingDocument(*this);
  if (FAILED(hr))
    return hr;
  if (FAILED(hr = StartInputMonitor()) || FAILED(hr = InitGraphics()) || FAILED(hr = ShowAllPreview(false))) {
    TraceLoopError(__LINE__);
    m_pMonitor.Release();
    return hr;
  }
  const RouteHeader& header = m_routeManager.GetHeader();
  const bool neverStored = header.m_timeCreated.wYear == 0 && header.m_timeCreated.wMonth == 0 &&
                           header.m_timeCreated.wDay == 0 && header.m_timeCreated.wMilliseconds == 0 &&
                           header.m_timeCreated.wSecond == 0;
  // Only an empty route that was never stored asks for a start. SelectRouteStart stands last
  // because it may wait for the user, and the short circuit skips it in every other case; its
  // error code ends the run just as a cancel does.
  if (m_routeManager.IsEmpty() && neverStored && SelectRouteStart() != 0) {
    ShowAllPreview(false);
    ClearGraphics();
    m_pMonitor.Release();
    return 1;
  }
  // The wizard's windows are created only after the start is settled, so a cancelled start above
  // has none to destroy.
  if (m_pWizard) {
    m_pWizard->CreateWizard(gpKyContext ? gpKyContext->getMainWindow() : nullptr, header.m_nState);
    m_pWizard->CreatePopup(gpKyContext ? gpKyContext->getMainWindow() : nullptr);
  }
  if (!m_routeManager.IsEmpty())
    m_routeManager.ShowAll(true);
  if (m_state.m_nMode == 6)
    ShowPickPreview(true, true);

  // A flag left over from an earlier run would keep the loop from starting at all.
  m_bFinish = 0;
  while (!m_bFinish)
    RunLoopStep();

  if (m_pWizard)
    m_pWizard->DestroyWizard();
  // Previews are hidden before the graphics are cleared, and the input is released last, in the
  // same order as after a cancelled start.
  ShowAllPreview(false);
  ClearGraphics();
  m_pMonitor.Release();
  return 0;
}

// Builds the first tube straight from the start record, without the input monitor or the loop:
// settings, frame, two points and a line, the host's copy, then the tubes. The ids of the result
// are written back into the start record for the caller. The answer is 0 on success.
int kyrCmdPiping::RouteFromTube() {
  if (RoutingCommandScript* script = RoutingCommandRecorder()) {
    if (script->Scripted())
      return RunScriptedRouting(*this, "RouteFromTube");
    script->runs.push_back(m_startRecord);
  }
  HRESULT hr = CheckRoutingDocument(*this);
  if (FAILED(hr))
    return hr;
  const RouteStartParameters& params = m_startRecord.m_params;
  // An unknown tube key is refused before the route or its settings are changed.
  if (FindTubeType(params.m_tubeKey) < 0)
    return E_INVALIDARG;
  SelectStartTube();
  if (m_pWizard)
    m_pWizard->UpdateBendRadius();
  PipelineSettings& settings = m_routeManager.GetPipelineSettings();
  // Raises the shortest straight to the smallest bend radius: with a radius of 50, a straight of
  // 30 becomes 50, while 49.99995 is within the tolerance and stays.
  if (settings.m_dMinStraight < settings.m_dMinBendRadius - kTol)
    settings.m_dMinStraight = settings.m_dMinBendRadius;

  const KyGeVector3d x = Unit(params.m_firstDirection), y = Unit(params.m_secondDirection);
  const KyGeVector3d z = x.crossProduct(y);
  const KyGePoint3d start = params.m_start;
  const KyGePoint3d end = start + x * params.m_dFirstLength;
  // The exact comparison with zero works because Unit returns a true zero vector for a missing
  // direction. The length of z is the sine of the angle between the axes, so parallel directions
  // are refused too. The last test is negated so that a length that is not a number also fails.
  if (x.length() == 0.0 || y.length() == 0.0 || z.length() <= kTol || !Finite(start) || !Finite(end) ||
      !(params.m_dFirstLength > kTol)) {
    TraceLoopError(__LINE__);
    return E_INVALIDARG;
  }
  m_state.m_ucsOrigin = start;
  m_state.m_ucsX = x;
  m_state.m_ucsY = y;
  m_state.m_ucsZ = z;
  m_state.m_currentDirection = x;
  m_routeManager.SetBaseCoordinateSystem(start, x, y, z);

  KyRoutePoint first, last;
  for (KyRoutePoint* point : {&first, &last}) {
    point->m_xAxis = x;
    point->m_yAxis = y;
    point->m_zAxis = z;
  }
  first.m_geometry.setPoint(start);
  first.m_dwFlags = 0x10004;
  last.m_geometry.setPoint(end);
  last.m_dwFlags = 0;
  // Both points are added before the segment is filled in, because it refers to them by the ids
  // they hold afterwards.
  if (!m_routeManager.AddPoint(first) || !m_routeManager.AddPoint(last)) {
    TraceLoopError(__LINE__);
    return E_FAIL;
  }
  KyRouteSegment segment;
  segment.m_nStart = first.m_nId;
  segment.m_nEnd = last.m_nId;
  segment.m_geometry.setLine(start, end);
  segment.m_dwFlags = 4;
  if (!m_routeManager.AddSegment(segment)) {
    TraceLoopError(__LINE__);
    return E_FAIL;
  }
  m_pointsAfter.RemoveAll();
  m_segmentsAfter.RemoveAll();
  if (FAILED(hr = SyncWithHost())) {
    TraceLoopError(__LINE__);
    return hr;
  }
  if (!BuildTubes())
    return E_FAIL;
  // Only the first link's tube is reported. Finding no link is not a failure and leaves
  // m_idBuiltPart as it was.
  PartLinkRecordArray links;
  if (m_routeManager.CollectPartLinksByFirstId(first.m_nId, links) && links.GetSize() > 0)
    m_startRecord.m_idBuiltPart = links[0].m_idTube;
  if (m_pRouteEntity)
    m_startRecord.m_idNewRoute = static_cast<IKyRouteEntity*>(m_pRouteEntity)->getWorkId();
  RouteHeader& header = m_routeManager.GetHeader();
  // The header names the far end and the new segment as current, so that the route can be
  // continued from there.
  header.m_nCurrentPoint = last.m_nId;
  header.m_nCurrentSegment = segment.m_nId;
  header.m_nState = 2;
  if (gpKyObjManager)
    gpKyObjManager->regenerateAll();
  // Set last, so that none of the failure returns above marks the command for a commit.
  m_bCommit = 1;
  return 0;
}
