// The input is a list of operations on one routing command with the wizard's recording double
// shown: each operation is a byte (its value modulo 12) followed by what it reads: a switch of
// the routing state (two bytes), a cursor move (point and view direction: six doubles of eight
// bytes), typed coordinates (five doubles), a click, undo, redo, the UCS along the segment,
// the UCS stored at the point, the compass switch (two bytes), the UCS from a picked line and
// plane (six doubles), the routing page's held values (a byte and a double) and the bend
// radius (a double). Doubles are taken bit for bit, so that NaN, infinities and huge values
// come in. After every operation each point, segment and UCS value is a finite number, and each
// point and segment passes the store's test of the whole shape; a step made with bending on (a
// bend radius above 0.01, in a mode that bends: not 14) that leaves a corner sharp (two lines
// that turn at a point, no bend between them) says so in the host's message list, a notice for
// each such corner it made: a corner is never silent; at the end, undoing every step leaves the
// empty route and the state the command started with.

#include "DuctoraModule.h"
#include "PipeSettings.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "kyrCmdPipingTestAccess.h"
#include "RouteDlg/RouteWizardRecorder.h"

#include <KyTypHost.h>
#include <KyrTolerance.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "../FuzzShape.h"
#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_routing_steps {

namespace {

void Check(bool ok) {
  if (!ok)
    std::abort();
}

bool Finite(const KyGePoint3d& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
bool Finite(const KyGeVector3d& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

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
  KyGePoint3d point() {
    const double x = number(), y = number(), z = number();
    return KyGePoint3d(x, y, z);
  }
  KyGeVector3d vector() {
    const double x = number(), y = number(), z = number();
    return KyGeVector3d(x, y, z);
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

void CheckFinite(kyrCmdPiping& c) {
  // Every point and segment of the route passes the store's test of the whole shape.
  fuzzshape::RequireSoundRoute(TestFields(c).m_routeManager);
  KyRoutePointArray points;
  TestFields(c).m_routeManager.GetAllPoints(points);
  for (int i = 0; i < points.GetSize(); ++i) {
    CheckGeometry(points[i].m_geometry);
    Check(Finite(points[i].m_xAxis) && Finite(points[i].m_yAxis) && Finite(points[i].m_zAxis));
  }
  KyRouteSegmentArray segments;
  TestFields(c).m_routeManager.GetAllSegments(segments);
  for (int i = 0; i < segments.GetSize(); ++i)
    CheckGeometry(segments[i].m_geometry);
  const RoutingState& s = TestFields(c).m_state;
  Check(Finite(s.m_ucsOrigin) && Finite(s.m_ucsX) && Finite(s.m_ucsY) && Finite(s.m_ucsZ));
  Check(Finite(s.m_currentDirection));
  CheckGeometry(s.m_currentSegment);
}

// The route's sharp corners: each point where two lines meet and turn, with the ids of the two.
std::vector<std::array<int, 3>> SharpCorners(const KyRouteManager& route) {
  std::vector<std::array<int, 3>> corners;
  KyRoutePointArray points;
  route.GetAllPoints(points);
  KyRouteSegmentArray segments;
  route.GetAllSegments(segments);
  for (int i = 0; i < points.GetSize(); ++i) {
    KyGePoint3d at;
    if (!points[i].m_geometry.getPoint(at))
      continue;
    std::vector<std::pair<int, KyGeVector3d>> lines; // id, direction away from the point
    bool other = false;
    for (int k = 0; k < segments.GetSize(); ++k) {
      const KyRouteSegment& g = segments[k];
      if (g.m_nStart != points[i].m_nId && g.m_nEnd != points[i].m_nId)
        continue;
      KyGePoint3d a, b;
      if (!g.m_geometry.getLine(a, b)) {
        other = true;
        continue;
      }
      const KyGeVector3d away = g.m_nStart == points[i].m_nId ? b - a : a - b;
      lines.emplace_back(g.m_nId, away);
    }
    if (other || lines.size() != 2 || lines[0].second.length() <= 1e-4 || lines[1].second.length() <= 1e-4)
      continue;
    // Two lines that run on in one line make no corner; the angle between their ways away from
    // the point is pi less the turn.
    const double angle = lines[0].second.angleTo(lines[1].second);
    if (angle < 3.14159265358979323846 - 1e-4 && angle > 1e-4)
      corners.push_back(
          {points[i].m_nId, std::min(lines[0].first, lines[1].first), std::max(lines[0].first, lines[1].first)});
  }
  return corners;
}

size_t SharpCornerNotices() {
  size_t count = 0;
  for (const kytyp::HostMessage& message : kytyp::HostMessages())
    count += message.kind == "notice" && message.text.find(u"stays sharp") != std::u16string::npos ? 1 : 0;
  return count;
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
KY_FUZZ_INITIALIZE(fuzz_routing_steps) {
  kytyp::ResetHost();
  // The plug-in's strings, which the notices of sharp corners are made of, are in this program.
  ModuleInstance = GetModuleHandleW(nullptr);
  gModuleTol = KyGeTol(1e-4, 1e-4);
  gModuleFineTol = KyGeTol(1e-8, 1e-8);
  InitPipeSettings();
  InstallRouteWizardRecorder(true);
  gStartSettings = PipeDisplaySettings;
  kyfuzz::ClearHostRecords();
  return 0;
}

KY_FUZZ_TEST_ONE_INPUT(fuzz_routing_steps, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  const InputDocument document;
  RouteWizardRecording().Reset();
  PipeDisplaySettings = gStartSettings;
  PipeDisplaySettings.routingSwitch = false;
  PipeDisplaySettings.routingStep = 0.0;

  kyrCmdPiping c;
  Check(TestFields(c).m_pWizard && TestFields(c).m_pWizard->CreateWizard(nullptr, 0));
  Check(c.InitGraphics() == S_OK);
  PipelineSettings& settings = TestFields(c).m_routeManager.GetPipelineSettings();
  settings.m_dMinStraight = 40.0;
  settings.m_dMinBendRadius = 50.0;
  TestFields(c).m_dBendRadius = 50.0;
  RoutingState& s = TestFields(c).m_state;
  s.m_nMode = 6;
  s.m_bOrthogonalInput = 1;
  s.m_ucsX = KyGeVector3d(1, 0, 0);
  s.m_ucsY = KyGeVector3d(0, 1, 0);
  s.m_ucsZ = KyGeVector3d(0, 0, 1);
  c.UpdateStepDialog();
  const RoutingState first = s;

  static const int kModes[] = {6, 8, 11, 12, 14};
  static const int kButtons[] = {1285, 1286, 1287, 1288, 1289};
  static const int kEdits[] = {RWC_EDIT_X, RWC_EDIT_Y, RWC_EDIT_Z, RWC_EDIT_LENGTH, RWC_EDIT_ANGLE};
  Reader in{data, size};
  for (int step = 0; step < 64 && in.more(); ++step) {
    const std::vector<std::array<int, 3>> cornersBefore = SharpCorners(TestFields(c).m_routeManager);
    const size_t noticesBefore = SharpCornerNotices();
    // A bend of 0.01 or less is no bend (the commit adds no arc for it): none is asked for. Mode
    // 14 draws the straight that starts a branch, and no bend: a branch leaves its segment at a
    // tee, not at a corner.
    const bool bending = s.m_bBendingOn != 0 && !(TestFields(c).m_dBendRadius <= 0.01) && s.m_nMode != 14;
    const int operation = in.byte() % 12;
    switch (operation) {
    case 0: {
      const uint8_t field = in.byte(), value = in.byte();
      switch (field % 6) {
      case 0: s.m_nMode = kModes[value % 5]; break;
      case 1: s.m_nAxisChoice = value % 7; break;
      case 2: s.m_nBasePlane = value % 4; break;
      case 3: s.m_bBendingOn = value & 1; break;
      case 4:
        s.m_bOrthogonalInput = value & 1;
        s.m_bPolarInput = (value >> 1) & 1;
        break;
      default:
        PipeDisplaySettings.routingSwitch = value & 1;
        PipeDisplaySettings.routingStep = value / 8.0;
        break;
      }
      c.UpdateStepDialog();
      break;
    }
    case 1: {
      const KyGePoint3d cursor = in.point();
      const KyGeVector3d view = in.vector();
      c.ComputeNextSegment(cursor, view, kyrWorkID());
      break;
    }
    case 2: {
      const double x = in.number(), y = in.number(), z = in.number(), length = in.number(), angle = in.number();
      c.ApplyTypedCoordinates(x, y, z, length, angle);
      break;
    }
    case 3: c.RunEditStep(); break;
    case 4: c.Undo(); break;
    case 5: c.Redo(); break;
    case 6: c.AlignUcsToSegment(false); break;
    case 7: c.StoreUcsAtPoint(); break;
    case 8: {
      s.m_nBasePlane = in.byte() % 4;
      s.m_nAxisChoice = in.byte() % 7;
      c.SwitchCoordinateMode(false, false);
      break;
    }
    case 9:
      TestFields(c).m_pickedLineDirection = in.vector();
      TestFields(c).m_planeNormal = in.vector();
      c.SetAxisFromLine();
      break;
    case 10: {
      const uint8_t which = in.byte();
      RouteWizardRecording().buttons[kButtons[which % 5]] = (which & 0x80) != 0;
      RouteWizardRecording().values[kEdits[which % 5]] = in.number();
      break;
    }
    default: TestFields(c).m_dBendRadius = in.number(); break;
    }
    CheckFinite(c);
    // A step made with bending on names each corner it leaves sharp.
    if (bending && (operation == 2 || operation == 3)) {
      size_t made = 0;
      for (const auto& corner : SharpCorners(TestFields(c).m_routeManager))
        made += std::find(cornersBefore.begin(), cornersBefore.end(), corner) == cornersBefore.end() ? 1 : 0;
      Check(SharpCornerNotices() - noticesBefore >= made);
    }
  }
  while (c.Undo())
    CheckFinite(c);
  Check(c.GetUndoPosition() == 0);
  Check(TestFields(c).m_routeManager.IsEmpty());
  Check(TestFields(c).m_state.m_nCurrentPoint == first.m_nCurrentPoint);
  Check(TestFields(c).m_state.m_nCurrentSegment == first.m_nCurrentSegment);
  Check(TestFields(c).m_state.m_ucsOrigin.isEqualTo(first.m_ucsOrigin, KyGeTol(0, 0)));
  Check(TestFields(c).m_state.m_ucsX.isEqualTo(first.m_ucsX, KyGeTol(0, 0)));
  Check(TestFields(c).m_state.m_ucsY.isEqualTo(first.m_ucsY, KyGeTol(0, 0)));
  Check(TestFields(c).m_state.m_ucsZ.isEqualTo(first.m_ucsZ, KyGeTol(0, 0)));
  Check(TestFields(c).m_state.m_currentSegment.isNull());
  return 0;
}

} // namespace fuzz_routing_steps
