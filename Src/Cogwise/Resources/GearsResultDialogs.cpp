// Templates of the results browser (105), the parameter-set editor (106) and the parameter
// editor (154). Their lists share the dialogs' symbol pictures, which the dialogs free themselves.
#include "Resources/CogwiseDialogs.h"

#include "Resources/resource.h"

#include <commctrl.h>

#include <iterator>

namespace {

// Lays out three dialogs as constant data. Each array lists the controls of one dialog with class,
// text, number, style, place and size, and the template after it adds frame, title and font and
// points to that array. The style constants are shared by the arrays, so a change to one reaches
// all three dialogs. Places and sizes are dialog units, which follow the template's font. The
// order of the rows is also the order in which Tab visits the controls.
constexpr DWORD kEdit = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
// SS_LEFT is zero, so this has the same bits as kPlaceholder; the two names only tell the reader
// which statics carry text.
constexpr DWORD kLabel = WS_VISIBLE | SS_LEFT;
// Must stay visible: a window created as a child of a hidden static would not appear either.
constexpr DWORD kPlaceholder = WS_VISIBLE;
// With no BS_ type this is a plain push button, so OK can add BS_DEFPUSHBUTTON to become the one
// that Enter presses.
constexpr DWORD kButton = WS_VISIBLE | WS_TABSTOP;

// Labels that code need not find share the number 0xFFFF; a control to be looked up needs its own.
// The set box is CBS_DROPDOWN, so a name can also be typed, and its height of 100 includes the
// dropped list. CBS_SORT means that an index need not follow the order of adding.
// LVS_SHAREIMAGELISTS keeps the list from destroying the pictures, which would otherwise be freed
// twice.
const KyWinDialogItem kResultItems[] = {
    {u"STATIC", u"Name of analysis", 0xFFFF, kLabel, 0, 6, 8, 60, 8, nullptr},
    {u"EDIT", u"", IDC_RESULT_NAME, kEdit, 0, 70, 6, 170, 12, nullptr},
    {u"STATIC", u"Set of parameters", 0xFFFF, kLabel, 0, 6, 26, 60, 8, nullptr},
    {u"COMBOBOX", u"", IDC_RESULT_SETS, WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_SORT, 0, 70, 24, 170,
     100, nullptr},
    {u"STATIC", u"", IDC_RESULT_BAR, kPlaceholder, 0, 250, 24, 100, 14, nullptr},
    {u"SysListView32", u"", IDC_RESULT_LIST,
     WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS | LVS_SINGLESEL, 0, 6,
     42, 388, 180, nullptr},
    {u"STATIC", u"", IDC_RESULT_HELP, kPlaceholder, 0, 6, 228, 14, 14, nullptr},
    {u"BUTTON", u"< Back", IDC_RESULT_BACK, kButton, 0, 232, 228, 50, 14, nullptr},
    {u"BUTTON", u"OK", IDOK, kButton | BS_DEFPUSHBUTTON, 0, 288, 228, 50, 14, nullptr},
    {u"BUTTON", u"Cancel", IDCANCEL, kButton, 0, 344, 228, 50, 14, nullptr},
};

// The lists lack LVS_SINGLESEL, so several rows can be selected at once. They have no header, yet
// a report list still needs a column before it shows rows. The strip between them is 30 units
// wide, about 45 pixels at this font, enough for the 40-pixel button pictures.
const KyWinDialogItem kSetEditItems[] = {
    {u"STATIC", u"Name of set", 0xFFFF, kLabel, 0, 6, 8, 50, 8, nullptr},
    {u"EDIT", u"", IDC_SETEDIT_NAME, kEdit, 0, 60, 6, 140, 12, nullptr},
    {u"STATIC", u"Parameters of set", 0xFFFF, kLabel, 0, 6, 26, 60, 8, nullptr},
    {u"COMBOBOX", u"", IDC_SETEDIT_SETS, WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_SORT, 0, 70, 24,
     130, 100, nullptr},
    {u"SysListView32", u"", IDC_SETEDIT_SOURCE,
     WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS | LVS_NOCOLUMNHEADER, 0,
     6, 42, 170, 170, nullptr},
    {u"STATIC", u"", IDC_SETEDIT_BAR, kPlaceholder, 0, 182, 42, 30, 120, nullptr},
    {u"SysListView32", u"", IDC_SETEDIT_TARGET,
     WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS | LVS_NOCOLUMNHEADER, 0,
     218, 42, 170, 170, nullptr},
    {u"STATIC", u"", IDC_SETEDIT_HELP, kPlaceholder, 0, 6, 218, 14, 14, nullptr},
    {u"BUTTON", u"OK", IDOK, kButton | BS_DEFPUSHBUTTON, 0, 282, 218, 50, 14, nullptr},
    {u"BUTTON", u"Cancel", IDCANCEL, kButton, 0, 338, 218, 50, 14, nullptr},
};

// The caption has its own number so that its text can be set at run time, and its 16 units hold
// two lines.
const KyWinDialogItem kEditParamItems[] = {
    {u"STATIC", u"", IDC_EDITPARAM_CAPTION, kLabel, 0, 6, 6, 208, 16, nullptr},
    {u"STATIC", u"Pinion/Common", 0xFFFF, kLabel, 0, 6, 28, 60, 8, nullptr},
    {u"EDIT", u"", IDC_EDITPARAM_FIRST, kEdit, 0, 70, 26, 80, 12, nullptr},
    {u"STATIC", u"Gear", 0xFFFF, kLabel, 0, 6, 44, 60, 8, nullptr},
    {u"EDIT", u"", IDC_EDITPARAM_SECOND, kEdit, 0, 70, 42, 80, 12, nullptr},
    {u"STATIC", u"", IDC_EDITPARAM_HELP, kPlaceholder, 0, 6, 62, 14, 14, nullptr},
    {u"BUTTON", u"OK", IDOK, kButton | BS_DEFPUSHBUTTON, 0, 108, 62, 50, 14, nullptr},
    {u"BUTTON", u"Cancel", IDCANCEL, kButton, 0, 164, 62, 50, 14, nullptr},
};

} // namespace

// std::size counts the array at compile time, so a row added above needs no change here.
// WS_THICKFRAME lets the user resize the window, but Windows moves no control by itself when that
// happens.
const KyWinDialogTemplate kGearsResultTemplate = {DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                                                      DS_SETFONT,
                                                  0,
                                                  0,
                                                  0,
                                                  400,
                                                  248,
                                                  u"Analysis results",
                                                  u"Microsoft Sans Serif",
                                                  8,
                                                  kResultItems,
                                                  static_cast<int>(std::size(kResultItems))};

// The header's extern declaration gives this constant external linkage; without that include it
// would be private to the file and the dialog table could not link to it.
const KyWinDialogTemplate kSetEditTemplate = {DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                                                  DS_SETFONT,
                                              0,
                                              0,
                                              0,
                                              394,
                                              238,
                                              u"Set of parameter",
                                              u"Microsoft Sans Serif",
                                              8,
                                              kSetEditItems,
                                              static_cast<int>(std::size(kSetEditItems))};

// Fixed in size, having no WS_THICKFRAME. The font name and size count only because DS_SETFONT is
// set.
const KyWinDialogTemplate kEditParamTemplate = {DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT,
                                                0,
                                                0,
                                                0,
                                                220,
                                                82,
                                                u"Change of parameter",
                                                u"Microsoft Sans Serif",
                                                8,
                                                kEditParamItems,
                                                static_cast<int>(std::size(kEditParamItems))};
