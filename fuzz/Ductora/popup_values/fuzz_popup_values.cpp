// The input is a route choice (L, LBL or a tee beyond a bend: the first byte modulo 3) and a
// list of operations on one routing command with the wizard's recording double shown, each a
// byte (its value modulo 6) followed by what it reads: the routing mode (a byte: 6, 8, 10, 13,
// 22 or 28), a selection (two bytes: a segment or one of its angle dimensions with a subroute
// or edit mode, the side switch, the moved point and its axis), a preview of a value, the
// value applied, the side switch, undo or redo. Values are eight bytes taken bit for bit, so
// that NaN, infinities and huge values come in. A preview leaves the route and both undo
// histories bit for bit as they were, and so does every value that is refused; after every
// operation each point and segment is a finite number that passes the store's test of the
// whole shape.

#include "PipeSettings.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "kyrCmdPipingTestAccess.h"
#include "RouteDlg/RouteWizardRecorder.h"

#include <KyTypHost.h>
#include <KyrTolerance.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <vector>

#include "../FuzzShape.h"
#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_popup_values {

namespace {

void Check(bool ok) {
  if (!ok)
    std::abort();
}

bool Finite(const KyGePoint3d& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool more() const { return at < size; }
  uint8_t byte() { return at < size ? data[at++] : 0; }
  double number() {
    uint8_t bytes[8] = {};
    for (uint8_t& b : bytes)
      b = byte();
    double value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
  }
};

void CheckGeometry(const KyrEntityGeometry& geometry) {
  KyGePoint3d a, b;
  KyGeCircArc3d arc;
  if (geometry.getPoint(a))
    Check(Finite(a));
  else if (geometry.getLine(a, b))
    Check(Finite(a) && Finite(b));
  else if (geometry.getArc(arc))
    Check(Finite(arc.center()) && std::isfinite(arc.radius()) && Finite(arc.startPoint()) && Finite(arc.endPoint()));
}

void CheckFinite(KyRouteManager& m) {
  // Every point and segment of the route passes the store's test of the whole shape.
  fuzzshape::RequireSoundRoute(m);
  KyRoutePointArray points;
  m.GetAllPoints(points);
  for (int i = 0; i < points.GetSize(); ++i)
    CheckGeometry(points[i].m_geometry);
  KyRouteSegmentArray segments;
  m.GetAllSegments(segments);
  for (int i = 0; i < segments.GetSize(); ++i)
    CheckGeometry(segments[i].m_geometry);
}

// The route as it is stored, and both undo histories.
struct Picture {
  std::vector<BYTE> geometry;
  int commandSteps, commandPosition, managerSteps, managerPosition;
  bool operator==(const Picture&) const = default;
};

Picture Take(kyrCmdPiping& c) {
  Picture picture{{},
                  TestFields(c).m_undoStack.GetSize(),
                  TestFields(c).m_nUndoPosition,
                  TestFields(c).m_routeManager.GetUndoStepCount(),
                  TestFields(c).m_routeManager.GetUndoPosition()};
  IKyrStream* stream = nullptr;
  Check(kyrCreateStream(&stream, 0) == S_OK && stream);
  kyrGeomEntArray shown;
  Check(TestFields(c).m_routeManager.WriteGeometry(stream, shown) == S_OK);
  Check(kytyp::StreamGetBytes(stream, picture.geometry) == S_OK);
  stream->Release();
  return picture;
}

void AddPoint(KyRouteManager& m, const KyGePoint3d& at) {
  KyRoutePoint point;
  point.m_geometry.setPoint(at);
  Check(m.AddPoint(point));
}

void AddSegment(KyRouteManager& m, int start, int end, const KyrEntityGeometry& geometry) {
  KyRouteSegment segment;
  segment.m_nStart = start;
  segment.m_nEnd = end;
  segment.m_geometry = geometry;
  Check(m.AddSegment(segment));
}

// A straight segment between two stored points.
void AddLine(KyRouteManager& m, int start, int end) {
  KyRoutePoint a, b;
  KyGePoint3d p, q;
  Check(m.GetPoint(start, a) && m.GetPoint(end, b) && a.m_geometry.getPoint(p) && b.m_geometry.getPoint(q));
  KyrEntityGeometry g;
  g.setLine(p, q);
  AddSegment(m, start, end, g);
}

void AddArc(KyRouteManager& m, int start, const KyGeCircArc3d& arc, int end) {
  KyrEntityGeometry g;
  g.setArc(arc);
  AddSegment(m, start, end, g);
}

enum class Shape { kL, kLBL, kTee };

// L: 0 (0,0,0), 1 (1000,0,0), 3 (1000,1000,0), lines 2 and 4. LBL: 0 (0,0,0), 1 (900,0,0),
// 3 (1000,100,0), 5 (1000,1000,0); line 2, the quarter arc 4 about (900,100,0), line 6.
// The tee: 0 (0,0,0), 1 (1000,0,0), 3 (1000,900,0), 5 (1100,1000,0), 7 (2000,1000,0);
// lines 2, 4 and 8, the quarter arc 6 about (1100,900,0), and line 10 from 5 up to
// 9 (1100,2000,0): a point beyond a bend that a line's chains take only in part.
void Build(KyRouteManager& m, Shape shape) {
  AddPoint(m, KyGePoint3d(0, 0, 0));
  switch (shape) {
  case Shape::kL:
    AddPoint(m, KyGePoint3d(1000, 0, 0));
    AddLine(m, 0, 1);
    AddPoint(m, KyGePoint3d(1000, 1000, 0));
    AddLine(m, 1, 3);
    return;
  case Shape::kLBL:
    AddPoint(m, KyGePoint3d(900, 0, 0));
    AddLine(m, 0, 1);
    AddPoint(m, KyGePoint3d(1000, 100, 0));
    AddArc(m, 1,
           KyGeCircArc3d(KyGePoint3d(900, 100, 0), KyGeVector3d(0, 0, 1), KyGeVector3d(1, 0, 0), 100.0,
                         1.5 * std::numbers::pi, 2.0 * std::numbers::pi),
           3);
    AddPoint(m, KyGePoint3d(1000, 1000, 0));
    AddLine(m, 3, 5);
    return;
  case Shape::kTee:
    AddPoint(m, KyGePoint3d(1000, 0, 0));
    AddLine(m, 0, 1);
    AddPoint(m, KyGePoint3d(1000, 900, 0));
    AddLine(m, 1, 3);
    AddPoint(m, KyGePoint3d(1100, 1000, 0));
    AddArc(m, 3,
           KyGeCircArc3d(KyGePoint3d(1100, 900, 0), KyGeVector3d(0, 0, -1), KyGeVector3d(-1, 0, 0), 100.0, 0.0,
                         0.5 * std::numbers::pi),
           5);
    AddPoint(m, KyGePoint3d(2000, 1000, 0));
    AddLine(m, 5, 7);
    AddPoint(m, KyGePoint3d(1100, 2000, 0));
    AddLine(m, 5, 9);
    return;
  }
}

// The display settings as the module set them up; each input starts from them.
PipeDisplaySettingsData gStartSettings;

// An input's document, closed with what the input left in it when the input ends, and the
// host's message list cleared; so every input starts alike.
struct InputDocument {
  InputDocument() : id(kytyp::NewDocument(u"Model")) {}
  InputDocument(const InputDocument&) = delete;
  InputDocument& operator=(const InputDocument&) = delete;
  ~InputDocument() {
    kytyp::CloseDocument(id);
    kytyp::ClearNotifications();
  }
  kyrWorkID id;
};

} // namespace

// What every input shares, made once: the host, the module's globals and settings and the
// wizard's recording double.
KY_FUZZ_INITIALIZE(fuzz_popup_values) {
  kytyp::ResetHost();
  gModuleTol = KyGeTol(1e-4, 1e-4);
  gModuleFineTol = KyGeTol(1e-8, 1e-8);
  InitPipeSettings();
  InstallRouteWizardRecorder(true);
  gStartSettings = PipeDisplaySettings;
  kyfuzz::ClearHostRecords();
  return 0;
}

KY_FUZZ_TEST_ONE_INPUT(fuzz_popup_values, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  const InputDocument document;
  RouteWizardRecording().Reset();
  PipeDisplaySettings = gStartSettings;
  PipeDisplaySettings.routingSwitch = false;
  PipeDisplaySettings.routingStep = 0.0;

  Reader in{data, size};
  kyrCmdPiping c;
  Check(TestFields(c).m_pWizard && TestFields(c).m_pWizard->CreateWizard(nullptr, 0));
  Check(c.InitGraphics() == S_OK);
  KyRouteManager& m = TestFields(c).m_routeManager;
  PipelineSettings& settings = m.GetPipelineSettings();
  settings.m_dMinStraight = 40.0;
  settings.m_dMinBendRadius = 50.0;
  TestFields(c).m_dBendRadius = 50.0;
  const Shape shape = static_cast<Shape>(in.byte() % 3);
  Build(m, shape);
  Check(m.ShowAll(true));
  RoutingState& s = TestFields(c).m_state;
  s.m_bShowAllDimensions = 1;
  Check(m.ShowDimensions(true, false));
  s.m_ucsX = KyGeVector3d(1, 0, 0);
  s.m_ucsY = KyGeVector3d(0, 1, 0);
  s.m_ucsZ = KyGeVector3d(0, 0, 1);
  s.m_nCurrentPoint = shape == Shape::kL ? 3 : shape == Shape::kLBL ? 5 : 7;
  s.m_nCurrentSegment = shape == Shape::kL ? 4 : shape == Shape::kLBL ? 6 : 8;
  s.m_ucsOrigin = shape == Shape::kTee ? KyGePoint3d(2000, 1000, 0) : KyGePoint3d(1000, 1000, 0);
  KyRouteSegment current;
  Check(m.GetSegment(s.m_nCurrentSegment, current));
  s.m_currentSegment = current.m_geometry;
  s.m_nMode = 28;
  TestFields(c).m_bPlanePicked = 1;
  TestFields(c).m_planeOrigin = KyGePoint3d(0, 0, 0);
  TestFields(c).m_planeNormal = KyGeVector3d(0, 0, 1);
  TestFields(c).m_pickedBlock.set(KyGePoint3d(-100, -100, 0), KyGePoint3d(100, 100, 0));
  RouteWizardRecording().popupShown = true;
  c.UpdateStepDialog();

  // The ids the route's objects take: 0 .. 7, and 0 .. 10 on the tee.
  const int ids = shape == Shape::kTee ? 11 : 8;
  static const int kModes[] = {6, 8, 10, 13, 22, 28};
  static const KyGeVector3d kAxes[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}};
  for (int step = 0; step < 48 && in.more(); ++step) {
    switch (in.byte() % 6) {
    case 0: {
      s.m_nMode = kModes[in.byte() % 6];
      c.UpdateStepDialog();
      break;
    }
    case 1: {
      const uint8_t which = in.byte(), how = in.byte();
      const int id = which % (ids + 1) - 1; // -1 .. the highest
      KyRouteSegment segment;
      const bool found = m.GetSegment(id, segment);
      s.m_nPreviousPickedSegment = id;
      s.m_nPickedSegment = found ? id : -1;
      s.m_branchSegment = found ? segment.m_geometry : KyrEntityGeometry();
      s.m_previousDimension = DimensionKey();
      s.m_bBranchFromStart = how & 1;
      if (found) {
        m.HighlightSegment(id, true);
        if (how & 2)
          m.SetSubrouteMode(1 + (how >> 2) % 5, id);
      }
      const auto* keys = m.GetDimensionKeysOf(id);
      if ((which & 0x80) && keys && keys->GetSize() > 0) {
        const DimensionKey key = keys->GetData()[(how >> 4) % keys->GetSize()];
        s.m_previousDimension = key;
        m.SetDimensionEditMode(6 + (how >> 2) % 6, key);
      }
      // Mode 8's moved point: on a route point (snapped) or beside it, along an axis.
      KyRoutePoint point;
      KyGePoint3d at(1500, 1000, 0);
      s.m_nSnappedPoint = -1;
      if ((how & 0x40) && m.GetPoint(which % (ids - 1), point) && point.m_geometry.getPoint(at))
        s.m_nSnappedPoint = which % (ids - 1);
      if (kyrGeomEntArray* sphere = c.PreviewArray(RPI_MOVED_SPHERE)) {
        sphere->init(1, KYRGEOM_SPHERE);
        (*sphere)[0].setSphere(at, 10.0);
      }
      TestFields(c).m_offsetDirection = kAxes[(how >> 3) % 6];
      break;
    }
    case 2: {
      const double value = in.number();
      const Picture before = Take(c);
      c.PreviewDimensionValue(value);
      Check(Take(c) == before);
      Check(!m.IsStepOpen());
      break;
    }
    case 3: {
      const double value = in.number();
      const Picture before = Take(c);
      if (!c.ApplyPopupValue(value))
        Check(Take(c) == before);
      Check(TestFields(c).m_bPopupValueActive == 0 && TestFields(c).m_dPopupValue == kNoPopupValue);
      Check(!m.IsStepOpen());
      break;
    }
    case 4: c.ChangeDimensionSide(); break;
    default:
      if (in.byte() & 1)
        c.Undo();
      else
        c.Redo();
      break;
    }
    CheckFinite(m);
  }
  return 0;
}

} // namespace fuzz_popup_values
