// RouteProbe's dimension value popup on the probe's routing command (RP_Command):
//
//   RP_Popup mode segment   the wizard (page 2) and its popup made for the command when they
//   RP_Popup mode id id     are not up yet; the routing mode set, the segment (or the angular
//                           dimension keyed by two ids) picked and highlighted, the popup shown
//                           for it (in mode 28 the pick then becomes the edited one, as while
//                           the command waits for the next pick); the queued `ui` actions
//                           played; the popup's state printed before and after. The windows
//                           stay up for the next lines of the script.
//   RP_Popup 0              the queued `ui` actions played, the popup's state printed, the
//                           wizard and the popup taken down and the recording double put back.
// Answers 1 when done, 2 when refused, 0 for arguments it does not take.
#include "RouteCmd/RouteCommands.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "kyrCmdPipingTestAccess.h"
#include "RouteDlg/DimensionValuePopup.h"
#include "RouteDlg/RouteWizardDialog.h"
#include "RouteDlg/RouteWizardUtils.h"
#include "resource.h"

#include <KyManagers.h>
#include <KyrHostUtils.h>
#include <kywin/testing.h>

#include <memory>
#include <string>

kyrCmdPiping* RouteProbeCommand();
void RouteProbeLog(const std::string& line);
void RegisterRouteProbePopup();

namespace {
namespace probe_popup {

std::unique_ptr<RouteWizardCallbacks> gRecorder; // the command's double while the wizard is up
kyrCmdPiping* gPopupCommand = nullptr;
kyrCmdPiping* gActiveBefore = nullptr;

std::string Narrow(const WCHAR* text) {
  std::string out;
  for (const WCHAR* p = text; p && *p; ++p)
    out += *p < 0x80 ? static_cast<char>(*p) : '?';
  return out;
}

RouteWizardDialog* Wizard(kyrCmdPiping& c) { return dynamic_cast<RouteWizardDialog*>(TestFields(c).m_pWizard.get()); }

void PrintPopup(kyrCmdPiping& c, const char* when) {
  RouteWizardDialog* wizard = Wizard(c);
  if (!wizard)
    return;
  DimensionValuePopup& popup = wizard->Popup();
  const HWND window = popup.GetWindow();
  const HWND bar = popup.GetToolbar();
  WCHAR caption[128] = {}, value[128] = {}, mode[128] = {};
  if (window) {
    GetWindowTextW(window, caption, 127);
    GetDlgItemTextW(window, IDC_DVP_VALUE, value, 127);
  }
  TBBUTTONINFOW info{};
  info.cbSize = sizeof info;
  info.dwMask = TBIF_TEXT;
  info.pszText = mode;
  info.cchText = 127;
  if (bar)
    SendMessageW(bar, TB_GETBUTTONINFOW, ID_DVP_NEXT_MODE, reinterpret_cast<LPARAM>(&info));
  const auto button = [&](int command) {
    if (!bar || !IsToolbarButtonVisible(bar, command))
      return std::string("hidden");
    return std::string(SendMessageW(bar, TB_ISBUTTONENABLED, command, 0) ? "on" : "off");
  };
  RouteProbeLog(std::string("popup ") + when + ": " + (popup.IsVisible() ? "shown" : "hidden") + ", \"" +
                Narrow(caption) + "\", value \"" + Narrow(value) + "\", typed " + (popup.IsMeasureDown() ? "1" : "0") +
                ", side " + button(ID_DVP_SIDE) + ", mode " + button(ID_DVP_NEXT_MODE) + " \"" + Narrow(mode) +
                "\", subroute " + std::to_string(TestFields(c).m_routeManager.GetSubrouteMode()));
}

void TakeDown(kyrCmdPiping& c) {
  if (RouteWizardDialog* wizard = Wizard(c))
    wizard->DestroyWizard();
  TestFields(c).m_pWizard = std::move(gRecorder);
  gpActiveRoutingCommand = gActiveBefore;
  gPopupCommand = nullptr;
  RouteProbeLog("popup gone: hooks " + std::to_string(kywin::Live().hooks) + ", timers " +
                std::to_string(kywin::Live().timers));
}

int RP_Popup(int argc, EntityParam* args, const kyrWorkID&, void*) {
  kyrCmdPiping* command = RouteProbeCommand();
  if (!command || argc < 1 || argc > 3)
    return 0;
  for (int i = 0; i < argc; ++i)
    if (args[i].m_nType != KYRPARAM_NUMBER)
      return 0;
  kyrCmdPiping& c = *command;
  const int mode = static_cast<int>(args[0].m_dValue);
  if (gPopupCommand && gPopupCommand != &c) {
    // The probe dropped that command, and its wizard with it: start afresh.
    gpActiveRoutingCommand = gActiveBefore;
    gPopupCommand = nullptr;
    gRecorder.reset();
  }
  if (mode == 0) {
    if (argc != 1 || !gPopupCommand)
      return argc == 1 ? 2 : 0;
    kywin::PumpUi();
    PrintPopup(c, "after");
    TakeDown(c);
    return 1;
  }
  if (argc == 1)
    return 0;
  if (!gPopupCommand) {
    gRecorder = std::move(TestFields(c).m_pWizard);
    TestFields(c).m_pWizard = MakeRouteWizardDialog(c);
    gActiveBefore = gpActiveRoutingCommand;
    gpActiveRoutingCommand = &c;
    gPopupCommand = &c;
    const HWND main = gpKyContext ? gpKyContext->getMainWindow() : nullptr;
    if (!TestFields(c).m_pWizard->CreateWizard(main, 2) || !TestFields(c).m_pWizard->CreatePopup(main)) {
      TakeDown(c);
      return 2;
    }
  }
  RoutingState& s = TestFields(c).m_state;
  KyRouteManager& m = TestFields(c).m_routeManager;
  s.m_nMode = mode;
  s.m_nPickedSegment = -1;
  s.m_dimension = DimensionKey();
  if (argc == 2) {
    s.m_nPickedSegment = static_cast<int>(args[1].m_dValue);
    KyRouteSegment segment;
    if (m.GetSegment(s.m_nPickedSegment, segment)) {
      s.m_branchSegment = segment.m_geometry;
      if (mode == 28)
        m.HighlightSegment(s.m_nPickedSegment, true);
    }
  } else {
    // The angular dimension between the two segments (its key's third id is their point).
    const int first = static_cast<int>(args[1].m_dValue), second = static_cast<int>(args[2].m_dValue);
    s.m_dimension.m_nFirst = first;
    s.m_dimension.m_nSecond = second;
    if (const auto* keys = m.GetDimensionKeysOf(first))
      for (int i = 0; i < keys->GetSize(); ++i)
        if (keys->GetData()[i].m_nFirst == first && keys->GetData()[i].m_nSecond == second)
          s.m_dimension = keys->GetData()[i];
    m.HighlightDimension(s.m_dimension, true);
  }
  TestFields(c).m_pWizard->ShowForDimension(true);
  if (mode == 28) {
    s.m_nPreviousPickedSegment = s.m_nPickedSegment;
    s.m_previousDimension = s.m_dimension;
    s.m_nPickedSegment = -1;
    s.m_dimension = DimensionKey();
  }
  PrintPopup(c, "shown");
  kywin::PumpUi();
  PrintPopup(c, "after");
  return 1;
}

} // namespace probe_popup
} // namespace

void RegisterRouteProbePopup() { RegisterParserFunction(probe_popup::RP_Popup, u"RP_Popup"); }
