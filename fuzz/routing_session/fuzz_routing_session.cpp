// The input is a routing session on route L with the wizard's recording double shown: each
// operation is a byte (its value modulo 10) followed by what it reads. It queues one of the
// user's answers (a point with its cursor from three raw doubles, a pick over a route point or
// segment, a move, Ctrl with a pick, Enter, cancel) and runs one pass of the loop, or does what
// the wizard does (a mode from a byte, an interrupt, Cancel, OK, a measure value typed in the
// popup from a raw double, the bytes' own text read as a branch distance). Doubles are taken bit
// for bit. After every pass every point and segment is finite; the run ends within its passes.

#include "Commands/PipeSettings.h"
#include "../FuzzBytes.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "RouteDlg/RouteWizardRecorder.h"

#include <KyTypHost.h>
#include <KyrTolerance.h>
#include <kywin/testing.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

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

void CheckFinite(kyrCmdPiping& c) {
  KyRoutePointArray points;
  c.m_routeManager.GetAllPoints(points);
  for (int i = 0; i < points.GetSize(); ++i)
    CheckGeometry(points[i].m_geometry);
  KyRouteSegmentArray segments;
  c.m_routeManager.GetAllSegments(segments);
  for (int i = 0; i < segments.GetSize(); ++i)
    CheckGeometry(segments[i].m_geometry);
  Check(Finite(c.m_state.m_ucsOrigin));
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

std::u16string IdText(const kyrWorkID& id) {
  return std::u16string(static_cast<const WCHAR*>(KYRVariant(id).ToString()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kytyp::ResetHost();
  kytyp::NewDocument(u"Model");
  static const bool once = [] {
    gModuleTol = KyGeTol(1e-4, 1e-4);
    gModuleFineTol = KyGeTol(1e-8, 1e-8);
    InitPipeSettings();
    InstallRouteWizardRecorder(true);
    return true;
  }();
  (void)once;
  RouteWizardRecording().Reset();
  while (kywin::TakeAnswer(kywin::AnswerKind::Pick))
    ;

  kyrCmdPiping c;
  Check(c.m_pWizard && c.m_pWizard->CreateWizard(nullptr, 0));
  Check(c.InitGraphics() == S_OK);
  Check(c.StartInputMonitor() == S_OK);
  KyRouteManager& m = c.m_routeManager;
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
  c.m_dBendRadius = 50.0;
  RoutingState& s = c.m_state;
  s.m_nMode = 6;
  s.m_nCurrentPoint = p3.m_nId;
  s.m_nCurrentSegment = s4.m_nId;
  s.m_currentSegment = s4.m_geometry;
  s.m_ucsOrigin = KyGePoint3d(1000, 1000, 0);
  s.m_ucsX = KyGeVector3d(0, 1, 0);
  s.m_ucsY = KyGeVector3d(-1, 0, 0);
  s.m_ucsZ = KyGeVector3d(0, 0, 1);
  s.m_bOrthogonalInput = 1;
  c.ResetCandidateSegments();

  kyfuzz::Bytes in{data, size};
  for (int step = 0; step < 48 && in.at < in.size && !c.m_bFinish; ++step) {
    bool pass = true;
    switch (in.Byte() % 10) {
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
    case 5:
      c.SetRoutingMode(in.Byte() % 40);
      pass = false;
      break;
    case 6:
      c.InterruptPick();
      pass = false;
      break;
    case 7:
      if (in.Byte() & 1)
        c.RequestStop();
      else
        c.ApplySettingsPage();
      pass = false;
      break;
    case 8: {
      RouteWizardRecording().measureDown = (in.Byte() & 1) != 0;
      RouteWizardRecording().values[RWC_POPUP_VALUE] = in.Raw();
      pass = false;
      break;
    }
    default: {
      // The bytes' own text as a typed branch distance.
      std::u16string text;
      for (uint8_t n = in.Byte() % 16; n > 0; --n)
        text += static_cast<char16_t>(in.Byte());
      double distance = 0.0;
      if (kyrCmdPiping::ReadBranchDistance(text.c_str(), distance))
        Check(std::isfinite(distance));
      pass = false;
      break;
    }
    }
    if (pass && !c.m_bFinish)
      c.RunLoopStep();
    CheckFinite(c);
  }
  c.RequestStop();
  while (kywin::TakeAnswer(kywin::AnswerKind::Pick))
    ;
  CheckFinite(c);
  return 0;
}
