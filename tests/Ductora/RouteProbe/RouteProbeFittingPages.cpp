// RouteProbe's route wizard pages played on their own, without the wizard frame:
//
//   RP_FittingTypes                  the fitting types page (1123) of the probe's routing command
//                                    (RP_Command) in a window of its own, made at the first call;
//                                    each call plays the `ui` actions queued before it
//   RP_FittingTypes "close"          closes the page and its window
//   RP_FittingPreview                the fitting preview window (1126), made hidden at the first
//                                    call; "show" shows it, "picture" w h hands it a picture of
//                                    that size (0 0: the empty one), "close" closes it
// Each answers 1 when done, 2 when refused, 0 for arguments it does not take.
#include "RouteCmd/kyrCmdPiping.h"
#include "RouteDlg/FittingPreviewWindow.h"
#include "RouteDlg/FittingTypesPage.h"

#include <KyManagers.h>
#include <KyrGeometry.h>
#include <KyrHostUtils.h>
#include <kywin/testing.h>

#include <memory>
#include <string>

class kyrCmdPiping;
kyrCmdPiping* RouteProbeCommand();
void RouteProbeLog(const std::string& line);
void RegisterRouteProbeFittingPages();

namespace {
namespace probe_fitting_pages {

std::unique_ptr<FittingTypesPage> gPage;
HWND gPageHost = nullptr;
std::unique_ptr<FittingPreviewWindow> gPreview;

bool IsText(const EntityParam& arg, const char16_t* text) {
  return arg.m_nType == KYRPARAM_TEXT && std::u16string(static_cast<const WCHAR*>(arg.m_strText)) == text;
}

void ClosePage() {
  gPage.reset();
  if (gPageHost && IsWindow(gPageHost))
    DestroyWindow(gPageHost);
  gPageHost = nullptr;
}

int RP_FittingTypes(int argc, EntityParam* args, const kyrWorkID&, void*) {
  if (argc == 1 && IsText(args[0], u"close")) {
    ClosePage();
    return 1;
  }
  if (argc != 0)
    return 0;
  if (!gPage) {
    kyrCmdPiping* command = RouteProbeCommand();
    if (!command)
      return 2;
    gPageHost = CreateWindowExW(0, u"STATIC", u"Fitting types", WS_POPUP | WS_CAPTION | WS_VISIBLE, 20, 20, 400, 500,
                                gpKyContext ? gpKyContext->getMainWindow() : nullptr, nullptr, nullptr, nullptr);
    gPage = std::make_unique<FittingTypesPage>();
    if (gPage->Create(command, gPageHost) != 0 || !gPage->m_hWnd) {
      ClosePage();
      return 2;
    }
    RECT client{};
    GetClientRect(gPageHost, &client);
    SetWindowPos(gPage->m_hWnd, nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER | SWP_SHOWWINDOW);
    RouteProbeLog("fitting types page: " + std::to_string(gPage->m_records.GetSize()) + " folders");
  }
  kywin::PumpUi();
  return 1;
}

int RP_FittingPreview(int argc, EntityParam* args, const kyrWorkID&, void*) {
  if (argc == 1 && IsText(args[0], u"close")) {
    if (gPreview && gPreview->m_hWnd)
      SendMessageW(gPreview->m_hWnd, WM_CLOSE, 0, 0);
    RouteProbeLog(std::string("preview closed, window ") + (gPreview && gPreview->m_hWnd ? "kept" : "cleared"));
    return 1;
  }
  if (!gPreview)
    gPreview = std::make_unique<FittingPreviewWindow>();
  if (!gPreview->m_hWnd && gPreview->Create(gpKyContext ? gpKyContext->getMainWindow() : nullptr, gPageHost) != 0)
    return 2;
  if (argc == 0)
    return 1;
  if (argc == 1 && IsText(args[0], u"show")) {
    ShowWindow(gPreview->m_hWnd, SW_SHOWNA);
    return 1;
  }
  if (argc == 3 && IsText(args[0], u"picture") && args[1].m_nType == KYRPARAM_NUMBER &&
      args[2].m_nType == KYRPARAM_NUMBER) {
    CxImage picture;
    picture.Create(static_cast<DWORD>(args[1].m_dValue), static_cast<DWORD>(args[2].m_dValue));
    RouteProbeLog(std::string("preview picture: ") + (gPreview->ShowImage(picture) ? "shown" : "no view"));
    return 1;
  }
  return 0;
}

} // namespace probe_fitting_pages
} // namespace

void RegisterRouteProbeFittingPages() {
  using namespace probe_fitting_pages;
  RegisterParserFunction(RP_FittingTypes, u"RP_FittingTypes");
  RegisterParserFunction(RP_FittingPreview, u"RP_FittingPreview");
}

// The windows go with the module.
void DropRouteProbeFittingPages() {
  using namespace probe_fitting_pages;
  gPreview.reset();
  ClosePage();
}
