// RouteProbe's wizard frame on the probe's routing command (RP_Command):
//
//   RP_Wizard page   the real wizard (dialog 1118, the stand-in routing page and popup) made
//                    on that page over the host's main window, with the command active for
//                    the keyboard hook; the queued `ui` actions played; then the wizard's page,
//                    previous page, title, mode, Back/Next/warning states, the finish and
//                    commit flags and the live hooks printed; the wizard taken down and the
//                    recording double put back.
// Answers 1 when done, 2 when refused, 0 for arguments it does not take.
#include "RouteCmd/RouteCommands.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "kyrCmdPipingTestAccess.h"
#include "RouteDlg/RouteWizardDialog.h"
#include "RouteDlg/RouteWizardRecorder.h"
#include "RouteDlg/RouteWizardUtils.h"
#include "resource.h"

#include <KyManagers.h>
#include <KyrHostUtils.h>
#include <kyrparser.h>
#include <kywin/testing.h>

#include <string>

kyrCmdPiping* RouteProbeCommand();
void RouteProbeLog(const std::string& line);
void RegisterRouteProbeWizard();

namespace {
namespace probe_wizard {

std::string Narrow(const WCHAR* text) {
  std::string out;
  for (const WCHAR* p = text; p && *p; ++p)
    out += *p < 0x80 ? static_cast<char>(*p) : '?';
  return out;
}

int RP_Wizard(int argc, EntityParam* args, const kyrWorkID&, void*) {
  kyrCmdPiping* command = RouteProbeCommand();
  if (!command || argc != 1 || args[0].m_nType != KYRPARAM_NUMBER)
    return 0;
  kyrCmdPiping& c = *command;
  std::unique_ptr<RouteWizardCallbacks> recorder = std::move(TestFields(c).m_pWizard);
  auto owned = MakeRouteWizardDialog(c);
  auto* wizard = static_cast<RouteWizardDialog*>(owned.get());
  TestFields(c).m_pWizard = std::move(owned);
  kyrCmdPiping* active = gpActiveRoutingCommand;
  gpActiveRoutingCommand = &c;
  TestFields(c).m_bFinish = TestFields(c).m_bCommit = 0;
  const bool made =
      wizard->CreateWizard(gpKyContext ? gpKyContext->getMainWindow() : nullptr, static_cast<int>(args[0].m_dValue));
  if (made) {
    kywin::PumpUi();
    const HWND window = wizard->GetWizardWindow();
    WCHAR title[256] = {};
    if (window)
      GetDlgItemTextW(window, IDC_RW_TITLE, title, 255);
    const HWND nav = wizard->GetNavigationBar();
    const auto enabled = [&](int id) {
      return nav && SendMessageW(nav, TB_ISBUTTONENABLED, static_cast<WPARAM>(id), 0) ? "on" : "off";
    };
    RouteProbeLog("wizard: page " + std::to_string(wizard->GetActivePage()) + ", previous " +
                  std::to_string(wizard->GetPreviousPage()) + ", title \"" + Narrow(title) + "\", mode " +
                  std::to_string(TestFields(c).m_state.m_nMode) + ", back " + enabled(ID_RW_BACK) + ", next " +
                  enabled(ID_RW_NEXT) + ", warning " +
                  (wizard->GetHelpBar() && IsToolbarButtonVisible(wizard->GetHelpBar(), ID_RW_WARNING) ? "on" : "off") +
                  ", finish " + std::to_string(TestFields(c).m_bFinish) + ", commit " +
                  std::to_string(TestFields(c).m_bCommit) + (window ? "" : ", closed") + ", hooks " +
                  std::to_string(kywin::Live().hooks));
  }
  wizard->DestroyWizard();
  gpActiveRoutingCommand = active;
  TestFields(c).m_pWizard = std::move(recorder);
  RouteProbeLog("wizard gone: hooks " + std::to_string(kywin::Live().hooks));
  return made ? 1 : 2;
}

} // namespace probe_wizard
} // namespace

void RegisterRouteProbeWizard() { RegisterParserFunction(probe_wizard::RP_Wizard, u"RP_Wizard"); }
