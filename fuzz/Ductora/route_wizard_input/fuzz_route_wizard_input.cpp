// The input drives the route wizard's frame on route L over a routing command that is the
// active one (so the keyboard hook acts): each operation is a byte (its value modulo 10)
// followed by what it reads: a key with modifiers played as the user's, the focus put on one
// of the wizard's windows, the host window or a foreign popup, a click on a bar button, Next
// or Back called directly, the close box, the popup shown or hidden, the bytes' own text typed
// into an edit, the route header's warning bits changed, or a new wizard on any page number.
// After every operation at most one hook is installed, exactly one while a wizard lives, and
// the page on the screen is the wizard's current page, and every point and segment of the route
// passes the store's test of the whole shape; after the last one nothing is left.

#include "../../FuzzBytes.h"
#include "../FuzzShape.h"
#include "PipeSettings.h"
#include "RouteCmd/RouteCommands.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "kyrCmdPipingTestAccess.h"
#include "RouteDlg/RouteWizardDialog.h"
#include "PipeTools/PipeGeometry.h"
#include "resource.h"

#include <KyTypHost.h>
#include <KyrTolerance.h>
#include <kywin/testing.h>

#include <cstdint>
#include <string>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_route_wizard_input {

namespace {

using kyfuzz::Check;

void Play(const kywin::UiAction& action) {
  kywin::QueueUi(action);
  kywin::PumpUi();
}

void CheckShownPage(RouteWizardDialog& wizard) {
  const HWND window = wizard.GetWizardWindow();
  Check(kywin::Live().hooks == (window ? 1 : 0));
  if (!window)
    return;
  for (int p = 0; p < 5; ++p) {
    const HWND page = wizard.GetPageWindow(p);
    if (page && GetParent(page) == window && (GetWindowLongPtrW(page, GWL_STYLE) & WS_VISIBLE))
      Check(p == wizard.GetActivePage());
  }
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_route_wizard_input, data, size) {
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
  const kywin::LiveCounts before = kywin::Live();
  {
    kyrCmdPiping c;
    TestFields(c).m_pWizard = MakeRouteWizardDialog(c);
    auto& wizard = static_cast<RouteWizardDialog&>(*TestFields(c).m_pWizard);
    Check(c.InitGraphics() == S_OK);
    KyRouteManager& m = TestFields(c).m_routeManager;
    KyRoutePoint p0, p1;
    p0.m_geometry.setPoint(KyGePoint3d(0, 0, 0));
    p1.m_geometry.setPoint(KyGePoint3d(1000, 0, 0));
    Check(m.AddPoint(p0) && m.AddPoint(p1));
    KyRouteSegment s;
    s.m_nStart = p0.m_nId;
    s.m_nEnd = p1.m_nId;
    s.m_geometry.setLine(KyGePoint3d(0, 0, 0), KyGePoint3d(1000, 0, 0));
    Check(m.AddSegment(s));
    m.GetPipelineSettings().m_nPipelineType = 4;
    PipelineSettings entry;
    entry.m_nPipelineType = 4;
    TestFields(c).m_catalogue.Add(entry);
    TestFields(c).m_pCatalogue = &TestFields(c).m_catalogue;
    const HWND main = kytyp::HostMainWindow();
    ShowWindow(main, SW_SHOW);
    gpActiveRoutingCommand = &c;
    Check(wizard.CreateWizard(main, 2));
    Check(wizard.CreatePopup(main));
    CheckShownPage(wizard);

    kyfuzz::Bytes in{data, size};
    HWND foreign = nullptr;
    for (int step = 0; step < 64 && in.at < in.size; ++step) {
      const HWND page = wizard.GetPageWindow(2);
      const HWND popup = wizard.Popup().GetWindow();
      switch (in.Byte() % 10) {
      case 0: {
        kywin::UiAction a;
        a.kind = kywin::UiKind::Key;
        a.value = 1 + in.Byte() % 0xFE;
        a.value2 = in.Byte() % 8;
        Play(a);
        break;
      }
      case 1: {
        const int which = in.Byte() % 7;
        HWND target = which == 0   ? wizard.GetWizardWindow()
                      : which == 1 ? GetDlgItem(page, RWC_EDIT_X)
                      : which == 2 ? GetDlgItem(page, RWC_EDIT_RADIUS)
                      : which == 3 ? GetDlgItem(page, IDC_RP_BENDING)
                      : which == 4 ? main
                      : which == 5 ? GetDlgItem(popup, RWC_POPUP_VALUE)
                                   : nullptr;
        if (which == 6) {
          if (!foreign)
            foreign = CreateWindowExW(0, u"EDIT", u"", WS_POPUP | WS_VISIBLE, 5, 5, 50, 12, nullptr, nullptr, nullptr,
                                      nullptr);
          target = foreign;
        }
        if (target && IsWindow(target))
          SetFocus(target);
        break;
      }
      case 2: {
        constexpr int kButtons[] = {ID_RW_NEXT, ID_RW_BACK, ID_RW_CANCEL, ID_RW_OK, ID_RW_WARNING, ID_RW_HELP};
        kywin::UiAction a;
        a.kind = kywin::UiKind::Click;
        a.target.dialog = IDD_ROUTE_WIZARD;
        a.target.toolbarCommand = kButtons[in.Byte() % 6];
        Play(a);
        break;
      }
      case 3:
        if (wizard.GetWizardWindow())
          wizard.GoNext();
        break;
      case 4:
        if (wizard.GetWizardWindow())
          wizard.GoBack();
        break;
      case 5: {
        kywin::UiAction a;
        a.kind = kywin::UiKind::Close;
        a.target.dialog = IDD_ROUTE_WIZARD;
        Play(a);
        break;
      }
      case 6: wizard.ShowForDimension(in.Byte() % 2 != 0); break;
      case 7: {
        kywin::UiAction a;
        a.kind = kywin::UiKind::Set;
        a.target.dialog = in.Byte() % 2 ? IDD_ROUTING_PAGE : IDD_DIMENSION_POPUP;
        a.target.control = a.target.dialog == IDD_ROUTING_PAGE ? RWC_EDIT_X : RWC_POPUP_VALUE;
        for (uint8_t n = in.Byte() % 16; n > 0; --n)
          a.text += static_cast<char16_t>(in.Byte());
        Play(a);
        break;
      }
      case 8: {
        RouteHeader& header = m.GetHeader();
        header.m_dwFlags = (header.m_dwFlags & 0x3FFFFFFu) | (static_cast<DWORD>(in.Byte()) << 24 & 0xFC000000u);
        wizard.UpdateWarningButton(header.m_dwFlags);
        break;
      }
      case 9:
        if (!wizard.GetWizardWindow()) {
          TestFields(c).m_bFinish = 0;
          wizard.CreateWizard(main, static_cast<int>(in.Byte() % 7) - 1);
        }
        break;
      }
      CheckShownPage(wizard);
      // Every point and segment of the route passes the store's test of the whole shape.
      fuzzshape::RequireSoundRoute(m);
    }
    if (foreign)
      DestroyWindow(foreign);
    gpActiveRoutingCommand = nullptr;
    wizard.DestroyWizard();
    Check(kywin::Live().hooks == 0);
  }
  kywin::TakeLeftoverUi();
  Check(kywin::Live().hooks == before.hooks);
  return 0;
}

} // namespace fuzz_route_wizard_input
