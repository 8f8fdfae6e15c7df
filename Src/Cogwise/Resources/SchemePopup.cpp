#include "Resources/CogwiseDialogs.h"

#include "Resources/resource.h"

namespace {

// The placeholder (a static with nothing to show, but visible, since the tool bar is its
// child) only marks where the tool bar goes; the popup takes the tool bar's size when it
// opens, centred on the mouse.
const KyWinDialogItem kSchemePopupItems[] = {
    {u"STATIC", u"", IDC_SCHEME_PLACEHOLDER, WS_VISIBLE, 0, 2, 2, 20, 20, nullptr},
};

} // namespace

const KyWinDialogTemplate kSchemePopupTemplate = {WS_POPUP | WS_BORDER | DS_MODALFRAME | DS_CENTERMOUSE | DS_SETFONT,
                                                  0,
                                                  0,
                                                  0,
                                                  60,
                                                  40,
                                                  u"",
                                                  u"MS Shell Dlg",
                                                  8,
                                                  kSchemePopupItems,
                                                  1};
