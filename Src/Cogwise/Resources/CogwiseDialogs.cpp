// The plug-in's dialog templates, English (1033); other languages take these.
#include "resource.h"

#include <kywin/module.h>
#include <windows.h>

namespace {

// 129: the scheme picture popup. The placeholder (a static with nothing to show, but visible,
// since the tool bar is its child) only marks where the tool bar goes; the popup
// takes the tool bar's size when it opens, centred on the mouse.
const KyWinDialogItem kSchemePopupItems[] = {
    {u"STATIC", u"", IDC_SCHEME_PLACEHOLDER, WS_VISIBLE, 0, 2, 2, 20, 20, nullptr},
};
const KyWinDialogTemplate kSchemePopup = {
    WS_POPUP | WS_BORDER | DS_MODALFRAME | DS_CENTERMOUSE | DS_SETFONT, 0, 0, 0, 60, 40, u"", u"MS Shell Dlg", 8,
    kSchemePopupItems, 1};

} // namespace

KYWIN_DIALOG_TABLE = {
    {1033, IDD_SCHEME_POPUP, &kSchemePopup},
    {0, 0, nullptr},
};
