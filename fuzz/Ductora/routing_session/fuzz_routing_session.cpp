// The input is a routing session on route L with the wizard's stand-in shown on its routing
// page: each operation is a byte (its value modulo 12) followed by what it reads. It queues one
// of the user's answers (a point with its cursor from three raw doubles, a pick over a route
// point or segment, a move, Ctrl with a pick, Enter, cancel) and runs one pass of the loop, or
// plays what the user does in the wizard's windows (a mode button, any other button of the
// wizard, the page or the popup, OK, Cancel or the close box, the bytes' own text typed into
// any edit or into the popup and set as the branch dimension, time passing for the popup's
// timer), or interrupts the pick. Doubles are taken bit for bit. After every pass every point
// and segment is finite and passes the store's test of the whole shape; the run ends within its
// passes, and the route it leaves reads back from its stored geometry finite.

#include "PipeSettings.h"
#include "../../FuzzBytes.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "kyrCmdPipingTestAccess.h"
#include "RouteDlg/RouteWizardDialog.h"

#include <KyTypHost.h>
#include <KyrTolerance.h>
#include <kywin/testing.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "../FuzzShape.h"
#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_routing_session {

namespace {

using kyfuzz::Check;

bool Finite(const KyGePoint3d& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

void CheckGeometry(const KyrEntityGeometry& geometry) {
  KyGePoint3d a, b;
  KyGeCircArc3d arc;
  if (geometry.getPoint(a))
    Check(Finite(a));
  else if (geometry.getLine(a, b))
    Check(Finite(a) && Finite(b));
  else if (geometry.getArc(arc))
    Check(Finite(arc.center()) && std::isfinite(arc.radius()));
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

void CheckFinite(kyrCmdPiping& c) {
  CheckFinite(TestFields(c).m_routeManager);
  Check(Finite(TestFields(c).m_state.m_ucsOrigin));
}

// What the run leaves is what a commit stores: it reads back into a fresh manager, finite.
void CheckReadsBack(KyRouteManager& m) {
  IKyrStream* stream = nullptr;
  Check(kyrCreateStream(&stream, 0) == S_OK && stream);
  kyrGeomEntArray shown;
  Check(m.WriteGeometry(stream, shown) == S_OK);
  KyRouteManager copy;
  Check(copy.ReadGeometry(stream) == S_OK);
  CheckFinite(copy);
  stream->Release();
}

std::u16string Num(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", v);
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

void Queue(kytyp::PickAnswer::Kind kind, const std::u16string& text) {
  if (const std::optional<kytyp::PickAnswer> answer = kytyp::ParsePickAnswer(kind, text))
    kytyp::PushPick(*answer);
}

void Play(kywin::UiKind kind, UINT dialog, int control, int command, std::u16string text = {}, int value = 0) {
  kywin::UiAction a;
  a.kind = kind;
  a.target.dialog = dialog;
  a.target.control = control;
  a.target.toolbarCommand = command;
  a.text = std::move(text);
  a.value = value;
  kywin::QueueUi(a);
  kywin::PumpUi();
}

std::u16string BytesText(kyfuzz::Bytes& in) {
  std::u16string text;
  for (uint8_t n = in.Byte() % 16; n > 0; --n)
    text += static_cast<char16_t>(in.Byte());
  return text;
}

std::u16string IdText(const kyrWorkID& id) {
  return std::u16string(static_cast<const WCHAR*>(KYRVariant(id).ToString()));
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_routing_session, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  kytyp::ResetHost();
  kytyp::NewDocument(u"Model");
  static const bool once = [] {
    gModuleTol = KyGeTol(1e-4, 1e-4);
    gModuleFineTol = KyGeTol(1e-8, 1e-8);
    InitPipeSettings();
    InstallRouteWizardDialog(true);
    return true;
  }();
  (void)once;
  kywin::ResetWindows();
  while (kywin::TakeAnswer(kywin::AnswerKind::Pick))
    ;

  kyrCmdPiping c;
  Check(c.InitGraphics() == S_OK);
  Check(TestFields(c).m_pWizard && TestFields(c).m_pWizard->CreateWizard(nullptr, 2));
  Check(TestFields(c).m_pWizard->CreatePopup(nullptr));
  Check(c.StartInputMonitor() == S_OK);
  KyRouteManager& m = TestFields(c).m_routeManager;
  KyRoutePoint p0, p1, p3;
  p0.m_geometry.setPoint(KyGePoint3d(0, 0, 0));
  p1.m_geometry.setPoint(KyGePoint3d(1000, 0, 0));
  p3.m_geometry.setPoint(KyGePoint3d(1000, 1000, 0));
  Check(m.AddPoint(p0) && m.AddPoint(p1));
  KyRouteSegment s2;
  s2.m_nStart = p0.m_nId;
  s2.m_nEnd = p1.m_nId;
  s2.m_geometry.setLine(KyGePoint3d(0, 0, 0), KyGePoint3d(1000, 0, 0));
  Check(m.AddSegment(s2) && m.AddPoint(p3));
  KyRouteSegment s4;
  s4.m_nStart = p1.m_nId;
  s4.m_nEnd = p3.m_nId;
  s4.m_geometry.setLine(KyGePoint3d(1000, 0, 0), KyGePoint3d(1000, 1000, 0));
  Check(m.AddSegment(s4));
  m.ShowAll(true);
  PipelineSettings& settings = m.GetPipelineSettings();
  settings.m_dMinStraight = 40.0;
  settings.m_dMinBendRadius = 50.0;
  TestFields(c).m_dBendRadius = 50.0;
  RoutingState& s = TestFields(c).m_state;
  s.m_nMode = 6;
  s.m_nCurrentPoint = p3.m_nId;
  s.m_nCurrentSegment = s4.m_nId;
  s.m_currentSegment = s4.m_geometry;
  s.m_ucsOrigin = KyGePoint3d(1000, 1000, 0);
  s.m_ucsX = KyGeVector3d(0, 1, 0);
  s.m_ucsY = KyGeVector3d(-1, 0, 0);
  s.m_ucsZ = KyGeVector3d(0, 0, 1);
  s.m_bOrthogonalInput = 1;
  c.UpdateStepDialog();

  kyfuzz::Bytes in{data, size};
  for (int step = 0; step < 48 && in.at < in.size && !TestFields(c).m_bFinish; ++step) {
    bool pass = true;
    switch (in.Byte() % 12) {
    case 0: {
      const KyGePoint3d p = in.RawPoint();
      Queue(kytyp::PickAnswer::Point, u"p=" + Num(p.x) + u"," + Num(p.y) + u"," + Num(p.z));
      break;
    }
    case 1: {
      // Over a route point or segment, at a point along the route.
      const uint8_t which = in.Byte();
      KyRouteSegment* segment = m.FindSegment(which & 1 ? s4.m_nId : s2.m_nId);
      KyRoutePoint* point = m.FindPoint(which % 3 == 0 ? p0.m_nId : p1.m_nId);
      const kyrWorkID object =
          which & 2 ? (point ? point->m_idGraphics : kyrWorkID()) : (segment ? segment->m_idGraphics : kyrWorkID());
      const double t = (which >> 2) * 1000.0 / 63.0;
      const std::u16string at = u" p=" + Num(t) + u",30,0";
      const std::u16string geometry = which & 2 ? u" g=1" : u" g=256 s=0,0,0 e=1000,0,0";
      Queue(kytyp::PickAnswer::Object, u"o=" + IdText(object) + geometry + at);
      break;
    }
    case 2: {
      const KyGePoint3d p = in.RawPoint();
      Queue(kytyp::PickAnswer::Move, u"p=" + Num(p.x) + u"," + Num(p.y) + u"," + Num(p.z));
      Queue(kytyp::PickAnswer::Point, u"p=" + Num(p.x) + u"," + Num(p.y) + u"," + Num(p.z) + u" k=ctrl");
      break;
    }
    case 3: Queue(kytyp::PickAnswer::Enter, u""); break;
    case 4: Queue(kytyp::PickAnswer::Cancel, u""); break;
    case 5: {
      static const int kModes[] = {1647, 1648, 1661, 1649, 1652, 1654, 1068, 1644, 1750,
                                   1751, 1752, 1754, 1657, 1665, 1666, 1662, 59964};
      Play(kywin::UiKind::Click, 1107, 0, kModes[in.Byte() % 17]);
      pass = false;
      break;
    }
    case 6: {
      // Any other button of the page, the popup or the wizard's Next and Back.
      static const struct {
        UINT dialog;
        int control;
        int command;
      } kButtons[] = {{1107, 0, 1061}, {1107, 0, 1062}, {1107, 0, 1063}, {1107, 0, 1064}, {1107, 0, 1065},
                      {1107, 0, 1066}, {1107, 0, 1645}, {1107, 0, 1658}, {1107, 0, 1723}, {1107, 0, 1724},
                      {1107, 0, 1725}, {1107, 0, 1285}, {1107, 0, 1286}, {1107, 0, 1287}, {1107, 0, 1288},
                      {1107, 0, 1289}, {1107, 0, 1290}, {1107, 1245, 0}, {1107, 1246, 0}, {1107, 1247, 0},
                      {1107, 1248, 0}, {1118, 0, 1671}, {1118, 0, 1673}, {1122, 0, 1656}, {1122, 0, 1659},
                      {1122, 0, 57842}};
      const auto& b = kButtons[in.Byte() % (sizeof kButtons / sizeof kButtons[0])];
      Play(kywin::UiKind::Click, b.dialog, b.control, b.command);
      pass = false;
      break;
    }
    case 7: {
      const uint8_t which = in.Byte() % 3;
      if (which == 2)
        Play(kywin::UiKind::Close, 1118, 0, 0);
      else
        Play(kywin::UiKind::Click, 1118, 0, which ? 1675 : 1674);
      pass = false;
      break;
    }
    case 8: {
      // The bytes' own text typed into an edit of the page or the popup.
      static const struct {
        UINT dialog;
        int control;
      } kEdits[] = {{1107, 1013}, {1107, 1016}, {1107, 1022}, {1107, 1025}, {1107, 1028}, {1107, 1031}, {1122, 1267}};
      const auto& e = kEdits[in.Byte() % 7];
      Play(kywin::UiKind::Set, e.dialog, e.control, 0, BytesText(in));
      pass = false;
      break;
    }
    case 9: {
      // The bytes' own text as the branch dimension, read as the branch distance.
      const std::u16string text = BytesText(in);
      c.ShowMarkerPreview();
      if (kyrGeomEntArray* dimensions = c.PreviewArray(RPI_MEASURE_DIMENSIONS))
        for (int i = 0; i < dimensions->GetSize(); ++i)
          (*dimensions)[i].setDimText(text.c_str());
      double distance = 0.0;
      if (kyrCmdPiping::ReadBranchDistance(text.c_str(), distance))
        Check(std::isfinite(distance));
      break;
    }
    case 10:
      c.InterruptPick();
      pass = false;
      break;
    default:
      Play(kywin::UiKind::Wait, 0, 0, 0, {}, in.Byte());
      pass = false;
      break;
    }
    if (pass && !TestFields(c).m_bFinish)
      c.RunLoopStep();
    CheckFinite(c);
  }
  c.RequestStop();
  while (kywin::TakeAnswer(kywin::AnswerKind::Pick))
    ;
  kywin::TakeLeftoverUi();
  CheckFinite(c);
  CheckReadsBack(m);
  return 0;
}

} // namespace fuzz_routing_session
