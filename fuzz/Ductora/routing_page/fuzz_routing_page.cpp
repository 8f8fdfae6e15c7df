// The input drives the route wizard's routing page on route L (current point 3, R 50): each
// operation is a byte (its value modulo 8) followed by what it reads: a page command (a mode,
// plane, direction, radio, bending, Enter, measure, toggle, undo or redo), the bytes' own text
// put into one of the six edits, a key from the wizard's hook (typed outside or in an edit),
// a mode set by the command, a measure answer queued, a tool-bar button flipped as a click
// does, a read-out with raw doubles, or a point info update. After every operation the
// constraint is 0 to 6, the base plane 0 to 3, and the bend radius and the routing state's
// vectors are finite, and every point and segment of the route passes the store's test of the
// whole shape (RouteGeometrySound: none beyond the drawing's reach, no line of no length, no arc
// whose ends lie off its radius); an Enter the user can press adds a step or says why in a box;
// after the last one nothing is left.

#include "../../FuzzBytes.h"
#include "../FuzzShape.h"
#include "PipeSettings.h"
#include "Pipe2DDlg/ToolbarButtons.h"
#include "RouteCmd/RouteCommands.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "kyrCmdPipingTestAccess.h"
#include "RouteDlg/RouteWizardDialog.h"
#include "PipeTools/PipeGeometry.h"
#include "resource.h"

#include <CommonImageLists.h>
#include <KyTypHost.h>
#include <KyrTolerance.h>
#include <kywin/testing.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_routing_page {

namespace {

using kyfuzz::Check;

constexpr int kCommands[] = {1647, 1648, 1661, 1649,  1652,  1654, 1068, 1644, 1750, 1751, 1752, 1754, 1657,
                             1665, 1666, 1662, 59964, 59965, 1061, 1062, 1063, 1064, 1065, 1066, 1245, 1246,
                             1247, 1248, 1285, 1286,  1287,  1288, 1289, 1290, 1645, 1658, 1724, 1725};
constexpr int kEdits[] = {RWC_EDIT_X, RWC_EDIT_Y, RWC_EDIT_Z, RWC_EDIT_LENGTH, RWC_EDIT_ANGLE, RWC_EDIT_RADIUS};
constexpr int kButtons[] = {1061, 1062, 1063, 1064, 1065, 1066, 1285, 1286, 1287, 1288, 1289, 1645, 1658};

bool Finite(const KyGeVector3d& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const KyGePoint3d& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

void CheckState(kyrCmdPiping& c) {
  const RoutingState& s = TestFields(c).m_state;
  Check(s.m_nAxisChoice >= 0 && s.m_nAxisChoice <= 6);
  Check(s.m_nBasePlane >= 0 && s.m_nBasePlane <= 3);
  Check(s.m_nMode >= 0 && s.m_nMode <= 37);
  Check(std::isfinite(TestFields(c).m_dBendRadius));
  Check(Finite(s.m_currentDirection) && Finite(s.m_ucsX) && Finite(s.m_ucsY) && Finite(s.m_ucsZ));
  Check(Finite(s.m_ucsOrigin));
  // Every point and segment of the route passes the store's test of the whole shape.
  fuzzshape::RequireSoundRoute(TestFields(c).m_routeManager);
}

// The message boxes the host was asked to show so far.
size_t Boxes() {
  size_t count = 0;
  for (const kytyp::HostCall& call : kytyp::HostCalls())
    count += call.call == "IKyContext::showMessage" ? 1 : 0;
  return count;
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_routing_page, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  kytyp::ResetHost();
  kytyp::NewDocument(u"Model");
  static const bool once = [] {
    gModuleTol = KyGeTol(1e-4, 1e-4);
    gModuleFineTol = KyGeTol(1e-8, 1e-8);
    InitPipeSettings();
    return true;
  }();
  (void)once;
  kywin::ResetWindows();
  kywin::ClearAnswers();
  // The host's own windows and image lists live on past the page.
  const HWND main = kytyp::HostMainWindow();
  GetCommonImageList16x16();
  GetCommonImageListDisabled16x16();
  const kywin::LiveCounts before = kywin::Live();
  {
    kyrCmdPiping c;
    TestFields(c).m_pWizard = MakeRouteWizardDialog(c);
    auto& wizard = static_cast<RouteWizardDialog&>(*TestFields(c).m_pWizard);
    Check(c.InitGraphics() == S_OK);
    KyRouteManager& m = TestFields(c).m_routeManager;
    const KyGePoint3d corners[3] = {{0, 0, 0}, {1000, 0, 0}, {1000, 1000, 0}};
    int ids[3] = {};
    for (int i = 0; i < 3; ++i) {
      KyRoutePoint point;
      point.m_geometry.setPoint(corners[i]);
      Check(m.AddPoint(point));
      ids[i] = point.m_nId;
      if (i > 0) {
        KyRouteSegment s;
        s.m_nStart = ids[i - 1];
        s.m_nEnd = ids[i];
        s.m_geometry.setLine(corners[i - 1], corners[i]);
        Check(m.AddSegment(s));
      }
    }
    PipelineSettings& settings = m.GetPipelineSettings();
    settings.m_nPipelineType = 4;
    settings.m_dMinBendRadius = 50.0;
    settings.m_dMinStraight = 40.0;
    RoutingState& s = TestFields(c).m_state;
    s.m_ucsX = KyGeVector3d(1, 0, 0);
    s.m_ucsY = KyGeVector3d(0, 1, 0);
    s.m_ucsZ = KyGeVector3d(0, 0, 1);
    s.m_ucsOrigin = corners[2];
    s.m_nCurrentPoint = ids[2];
    gpActiveRoutingCommand = &c;
    Check(wizard.CreateWizard(main, 2));
    Check(wizard.CreatePopup(main));
    RoutingPage& page = wizard.GetRoutingPage();
    const HWND window = page.m_hWnd;
    Check(window != nullptr);
    CheckState(c);

    kyfuzz::Bytes in{data, size};
    for (int step = 0; step < 48 && in.at < in.size; ++step) {
      switch (in.Byte() % 8) {
      case 0: {
        const int id = kCommands[in.Byte() % (sizeof kCommands / sizeof kCommands[0])];
        // Enter as the user can press it (enabled, the wizard shown) adds a step or says in a
        // box why it does not; a mode-14 Enter turns the new branch and adds nothing yet.
        const bool pressed = id == IDC_RP_ENTER && IsWindowEnabled(GetDlgItem(window, id)) &&
                             wizard.IsWizardVisible() && TestFields(c).m_state.m_nMode != 14;
        const int stepsBefore = c.GetUndoPosition();
        const size_t boxesBefore = Boxes();
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, 0), 0);
        if (pressed)
          Check(c.GetUndoPosition() != stepsBefore || Boxes() > boxesBefore);
        break;
      }
      case 1: {
        const int id = kEdits[in.Byte() % 6];
        const size_t length = in.Byte() % 24;
        std::u16string text;
        for (size_t i = 0; i < length && in.at < in.size; ++i)
          text += static_cast<char16_t>(in.Byte());
        // An edit the user cannot reach takes no typing.
        if (IsWindowEnabled(GetDlgItem(window, id)))
          SetDlgItemTextW(window, id, text.c_str());
        break;
      }
      case 2: {
        const UINT msg = in.Byte() % 2 ? WM_ROUTE_TYPED_KEY : WM_ROUTE_EDIT_KEY;
        SendMessageW(window, msg, in.Byte(), 0);
        break;
      }
      case 3: page.SetMode(in.Byte() % 38); break;
      case 4: {
        const uint8_t kind = in.Byte(); // a cancel, or any bit pattern as the measured value
        if (kind % 3 == 0)
          kytyp::PushMeasureAnswer(std::nullopt);
        else
          kytyp::PushMeasureAnswer(in.Raw());
        break;
      }
      case 5: {
        const int id = kButtons[in.Byte() % (sizeof kButtons / sizeof kButtons[0])];
        page.SetButtonChecked(id, !page.IsButtonChecked(id));
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, 0), 0);
        break;
      }
      case 6: {
        const double a = in.Raw(), b = in.Raw(), d = in.Raw();
        page.ShowDirection(a, b, d);
        page.ShowCoordinates(a, b);
        page.ShowLength(d);
        break;
      }
      default: page.UpdatePointInfo(); break;
      }
      CheckState(c);
    }
    gpActiveRoutingCommand = nullptr;
    wizard.DestroyWizard();
  }
  kywin::ClearAnswers();
  kywin::TakeLeftoverUi();
  Check(kywin::Live() == before);
  return 0;
}

} // namespace fuzz_routing_page
