// The input is a list of operations on the wizard's dimension value popup over route L of one
// routing command, each a byte (its value modulo 8) followed by what it reads: a text put into
// the value edit (a length byte, then one character a byte), time passing (the delayed preview),
// Set new dimension value, Change side of dimension, the next edit mode, a choice from the
// mode drop-down, a key typed from elsewhere, or a new selection (routing mode 13, 22 or 28, a
// segment or an angle dimension) shown in the popup. After every operation each point and
// segment of the route is a finite number that passes the store's test of the whole shape, and
// no edit step is left open.

#include "PipeSettings.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "kyrCmdPipingTestAccess.h"
#include "RouteDlg/RouteWizardDialog.h"
#include "resource.h"

#include <KyTypHost.h>
#include <KyrTolerance.h>
#include <kywin/testing.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../FuzzShape.h"
#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_dimension_popup {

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
};

void CheckFinite(KyRouteManager& m) {
  // Every point and segment of the route passes the store's test of the whole shape.
  fuzzshape::RequireSoundRoute(m);
  KyRoutePointArray points;
  m.GetAllPoints(points);
  for (int i = 0; i < points.GetSize(); ++i) {
    KyGePoint3d at;
    if (points[i].m_geometry.getPoint(at))
      Check(Finite(at));
  }
  KyRouteSegmentArray segments;
  m.GetAllSegments(segments);
  for (int i = 0; i < segments.GetSize(); ++i) {
    KyGePoint3d a, b;
    if (segments[i].m_geometry.getLine(a, b))
      Check(Finite(a) && Finite(b));
  }
}

void AddPoint(KyRouteManager& m, const KyGePoint3d& at) {
  KyRoutePoint point;
  point.m_geometry.setPoint(at);
  Check(m.AddPoint(point));
}

void AddLine(KyRouteManager& m, int start, int end, const KyGePoint3d& a, const KyGePoint3d& b) {
  KyRouteSegment segment;
  segment.m_nStart = start;
  segment.m_nEnd = end;
  segment.m_geometry.setLine(a, b);
  Check(m.AddSegment(segment));
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_dimension_popup, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  // A fresh host and window layer for every input: both keep what they were given.
  kywin::ResetWindows();
  kytyp::ResetHost();
  kytyp::NewDocument(u"Model");
  static const bool once = [] {
    gModuleTol = KyGeTol(1e-4, 1e-4);
    gModuleFineTol = KyGeTol(1e-8, 1e-8);
    InitPipeSettings();
    return true;
  }();
  (void)once;
  PipeDisplaySettings.routingSwitch = false;
  PipeDisplaySettings.routingStep = 0.0;

  Reader in{data, size};
  {
    kyrCmdPiping c;
    TestFields(c).m_pWizard = MakeRouteWizardDialog(c);
    Check(TestFields(c).m_pWizard->CreateWizard(nullptr, 2));
    Check(TestFields(c).m_pWizard->CreatePopup(nullptr));
    Check(c.InitGraphics() == S_OK);
    auto* wizard = static_cast<RouteWizardDialog*>(TestFields(c).m_pWizard.get());
    const HWND popup = wizard->Popup().GetWindow();
    Check(popup != nullptr);
    KyRouteManager& m = TestFields(c).m_routeManager;
    PipelineSettings& settings = m.GetPipelineSettings();
    settings.m_dMinStraight = 40.0;
    settings.m_dMinBendRadius = 50.0;
    // L: 0 (0,0,0), 1 (1000,0,0), 3 (1000,1000,0), lines 2 and 4.
    AddPoint(m, KyGePoint3d(0, 0, 0));
    AddPoint(m, KyGePoint3d(1000, 0, 0));
    AddLine(m, 0, 1, KyGePoint3d(0, 0, 0), KyGePoint3d(1000, 0, 0));
    AddPoint(m, KyGePoint3d(1000, 1000, 0));
    AddLine(m, 1, 3, KyGePoint3d(1000, 0, 0), KyGePoint3d(1000, 1000, 0));
    Check(m.ShowAll(true));
    Check(m.ShowDimensions(true, false));
    RoutingState& s = TestFields(c).m_state;
    s.m_ucsX = KyGeVector3d(1, 0, 0);
    s.m_ucsY = KyGeVector3d(0, 1, 0);
    s.m_ucsZ = KyGeVector3d(0, 0, 1);
    s.m_nCurrentPoint = 3;
    s.m_nCurrentSegment = 4;
    s.m_nMode = 28;

    static const int kModes[] = {13, 22, 28};
    for (int step = 0; step < 48 && in.more(); ++step) {
      switch (in.byte() % 8) {
      case 0: {
        std::u16string text;
        for (int n = in.byte() % 24; n > 0; --n)
          text += static_cast<char16_t>(in.byte());
        SetDlgItemTextW(popup, IDC_DVP_VALUE, text.c_str());
        break;
      }
      case 1:
        kywin::AdvanceClock(in.byte());
        kywin::PumpUi();
        break;
      case 2: SendMessageW(popup, WM_COMMAND, MAKEWPARAM(ID_DVP_APPLY, 0), 0); break;
      case 3: SendMessageW(popup, WM_COMMAND, MAKEWPARAM(ID_DVP_SIDE, 0), 0); break;
      case 4: SendMessageW(popup, WM_COMMAND, MAKEWPARAM(ID_DVP_NEXT_MODE, 0), 0); break;
      case 5: {
        kywin::QueueUi(kywin::UiAction{kywin::UiKind::Menu, {}, {}, in.byte() % 16, 0});
        NMTOOLBARW nm{};
        nm.hdr = {wizard->Popup().GetToolbar(), IDC_DVP_BAR, TBN_DROPDOWN};
        nm.iItem = ID_DVP_NEXT_MODE;
        SendMessageW(popup, WM_NOTIFY, IDC_DVP_BAR, reinterpret_cast<LPARAM>(&nm));
        kywin::TakeLeftoverUi();
        break;
      }
      case 6: SendMessageW(popup, WM_ROUTE_TYPED_KEY, in.byte(), 0); break;
      default: {
        const uint8_t which = in.byte(), how = in.byte();
        s.m_nMode = kModes[how % 3];
        const int id = which % 6 - 1; // -1 .. 4
        KyRouteSegment segment;
        const bool found = m.GetSegment(id, segment);
        s.m_nPickedSegment = found ? id : -1;
        s.m_nPreviousPickedSegment = s.m_nPickedSegment;
        s.m_branchSegment = found ? segment.m_geometry : KyrEntityGeometry();
        s.m_dimension = DimensionKey();
        const auto* keys = m.GetDimensionKeysOf(id);
        if ((which & 0x80) && keys && keys->GetSize() > 0) {
          s.m_nPickedSegment = s.m_nPreviousPickedSegment = -1;
          s.m_dimension = keys->GetData()[(how >> 4) % keys->GetSize()];
        }
        s.m_previousDimension = s.m_dimension;
        if (found && s.m_nMode == 28)
          m.HighlightSegment(id, true);
        TestFields(c).m_pWizard->ShowForDimension(true);
        break;
      }
      }
      Check(!m.IsStepOpen());
      CheckFinite(m);
    }
    TestFields(c).m_pWizard->DestroyWizard();
  }
  kywin::TakeLeftoverUi();
  return 0;
}

} // namespace fuzz_dimension_popup
