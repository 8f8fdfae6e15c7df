// The plug-in's dialog table, English (1033); other languages take these.
#include "resource.h"

#include <windows.h>

namespace {

constexpr WORD kStatic = 0xFFFF;
constexpr DWORD kAutoRadio = BS_AUTORADIOBUTTON | WS_TABSTOP | WS_VISIBLE;

// The file's path on one line between the two questions; the three answers in one group.
const KyWinDialogItem kBreakedLinkItems[] = {
    {u"STATIC", u"Can't link file", kStatic, SS_LEFT | WS_VISIBLE, 0, 7, 7, 226, 9, nullptr},
    {u"STATIC", u"", IDC_BROKEN_LINK_PATH, SS_LEFT | WS_VISIBLE, 0, 7, 19, 226, 9, nullptr},
    {u"STATIC", u"Break link?", kStatic, SS_LEFT | WS_VISIBLE, 0, 7, 33, 226, 9, nullptr},
    {u"BUTTON", u"", kStatic, BS_GROUPBOX | WS_VISIBLE, 0, 7, 44, 226, 50, nullptr},
    {u"BUTTON", u"Break link", IDC_BREAK_LINK, kAutoRadio | WS_GROUP, 0, 14, 54, 210, 10, nullptr},
    {u"BUTTON", u"Leave link", IDC_LEAVE_LINK, kAutoRadio, 0, 14, 67, 210, 10, nullptr},
    {u"BUTTON", u"Leave link (don't ask again)", IDC_LEAVE_LINK_ASK_NO_MORE, kAutoRadio, 0, 14, 80, 210, 10, nullptr},
    {u"BUTTON", u"OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP | WS_VISIBLE, 0, 122, 101, 50, 14, nullptr},
    {u"BUTTON", u"Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, 183, 101, 50, 14, nullptr},
};

const KyWinDialogTemplate kBreakedLinkTemplate = {
    DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT,
    0,
    0,
    0,
    240,
    122,
    u"Warning",
    u"MS Shell Dlg",
    8,
    kBreakedLinkItems,
    static_cast<int>(sizeof kBreakedLinkItems / sizeof kBreakedLinkItems[0])};

} // namespace

KYWIN_DIALOG_TABLE = {
    {1033, IDD_BREAKED_LINK, &kBreakedLinkTemplate},
    {0, 0, nullptr},
};
