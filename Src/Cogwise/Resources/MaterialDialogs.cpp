// Templates of the material dialogs: the list of steels (119) and the properties of one (152).
#include "CogwiseDialogs.h"

#include "resource.h"

#include <commctrl.h>

#include <iterator>

namespace {

const KyWinDialogItem kMaterialsItems[] = {
    {u"STATIC", u"", IDC_MATERIAL_BAR, WS_VISIBLE, 0, 4, 4, 80, 14, nullptr},
    {u"SysListView32", u"", IDC_MATERIAL_LIST, WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS, 0,
     4, 22, 392, 170, nullptr},
    {u"STATIC", u"", IDC_MATERIALS_HELP, WS_VISIBLE, 0, 4, 198, 14, 14, nullptr},
    {u"BUTTON", u"OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 290, 198, 50, 14, nullptr},
    {u"BUTTON", u"Cancel", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 0, 346, 198, 50, 14, nullptr},
};

constexpr DWORD kDropList = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
constexpr DWORD kEdit = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
constexpr DWORD kLabel = WS_VISIBLE | SS_LEFT;

const KyWinDialogItem kPropertiesItems[] = {
    {u"STATIC", u"Steel sort", 0xFFFF, kLabel, 0, 6, 8, 150, 8, nullptr},
    {u"EDIT", u"", IDC_MATPROP_NAME, kEdit, 0, 160, 6, 130, 12, nullptr},
    {u"STATIC", u"Half product making", 0xFFFF, kLabel, 0, 6, 24, 150, 8, nullptr},
    {u"COMBOBOX", u"", IDC_MATPROP_HALF, kDropList, 0, 160, 22, 130, 80, nullptr},
    {u"STATIC", u"Heat treatment method", 0xFFFF, kLabel, 0, 6, 40, 150, 8, nullptr},
    {u"COMBOBOX", u"", IDC_MATPROP_HEAT, kDropList, 0, 160, 38, 130, 80, nullptr},
    {u"STATIC", u"Teeth surface hardness", 0xFFFF, kLabel, 0, 6, 56, 150, 8, nullptr},
    {u"EDIT", u"", IDC_MATPROP_SURFACE, kEdit, 0, 160, 54, 60, 12, nullptr},
    {u"COMBOBOX", u"", IDC_MATPROP_SURFACE_UNIT, kDropList, 0, 226, 54, 64, 60, nullptr},
    {u"STATIC", u"Teeth heart hardness", 0xFFFF, kLabel, 0, 6, 72, 150, 8, nullptr},
    {u"EDIT", u"", IDC_MATPROP_CORE, kEdit, 0, 160, 70, 60, 12, nullptr},
    {u"COMBOBOX", u"", IDC_MATPROP_CORE_UNIT, kDropList, 0, 226, 70, 64, 60, nullptr},
    {u"STATIC", u"Base value of fatigue bend stress, MPa", 0xFFFF, kLabel, 0, 6, 88, 150, 8, nullptr},
    {u"EDIT", u"", IDC_MATPROP_LIMIT, kEdit, 0, 160, 86, 60, 12, nullptr},
    {u"STATIC", u"Safety factor by bend fatigue analysis", 0xFFFF, kLabel, 0, 6, 104, 150, 8, nullptr},
    {u"EDIT", u"", IDC_MATPROP_SAFETY, kEdit, 0, 160, 102, 60, 12, nullptr},
    {u"STATIC", u"Base value of allowable stress by maximal load bending, MPa", 0xFFFF, kLabel, 0, 6, 120, 150, 16,
     nullptr},
    {u"EDIT", u"", IDC_MATPROP_PEAK, kEdit, 0, 160, 120, 60, 12, nullptr},
    {u"STATIC", u"Yield stress, MPa", 0xFFFF, kLabel, 0, 6, 140, 150, 8, nullptr},
    {u"EDIT", u"", IDC_MATPROP_YIELD, kEdit, 0, 160, 138, 60, 12, nullptr},
    {u"STATIC", u"Influence coefficient of tooth transitional surface grinding", 0xFFFF, kLabel, 0, 6, 156, 150, 16,
     nullptr},
    {u"EDIT", u"", IDC_MATPROP_GRINDING, kEdit, 0, 160, 156, 60, 12, nullptr},
    {u"BUTTON", u"Without grinding", IDC_MATPROP_NO_GRINDING, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 226, 156,
     80, 12, nullptr},
    {u"STATIC",
     u"Influence coefficient of deform reinforcement or electric-chemical treatment of tooth transitional surface",
     0xFFFF, kLabel, 0, 6, 176, 150, 24, nullptr},
    {u"EDIT", u"", IDC_MATPROP_STRENGTHENING, kEdit, 0, 160, 176, 60, 12, nullptr},
    {u"BUTTON", u"Without treatment", IDC_MATPROP_NO_TREATMENT, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 226, 176,
     80, 12, nullptr},
    {u"STATIC", u"Commentary", 0xFFFF, kLabel, 0, 6, 204, 60, 8, nullptr},
    {u"STATIC", u"", IDC_MATPROP_AUTO_PLACE, WS_VISIBLE, 0, 70, 202, 14, 14, nullptr},
    {u"EDIT", u"", IDC_MATPROP_COMMENT, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_MULTILINE | ES_WANTRETURN, 0, 6, 218,
     300, 40, nullptr},
    {u"BUTTON", u"Select...", IDC_MATPROP_SELECT, WS_VISIBLE | WS_TABSTOP, 0, 6, 264, 50, 14, nullptr},
    {u"BUTTON", u"Clear", IDC_MATPROP_CLEAR, WS_VISIBLE | WS_TABSTOP, 0, 62, 264, 50, 14, nullptr},
    {u"STATIC", u"", IDC_MATPROP_HELP, WS_VISIBLE, 0, 118, 264, 14, 14, nullptr},
    {u"BUTTON", u"OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 200, 264, 50, 14, nullptr},
    {u"BUTTON", u"Cancel", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 0, 256, 264, 50, 14, nullptr},
};

} // namespace

const KyWinDialogTemplate kMaterialsTemplate = {DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                                                    DS_SETFONT,
                                                0,
                                                0,
                                                0,
                                                400,
                                                216,
                                                u"Materials",
                                                u"MS Shell Dlg",
                                                8,
                                                kMaterialsItems,
                                                static_cast<int>(std::size(kMaterialsItems))};

const KyWinDialogTemplate kMaterialPropertiesTemplate = {DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU |
                                                             DS_SETFONT,
                                                         0,
                                                         0,
                                                         0,
                                                         312,
                                                         282,
                                                         u"Material properties",
                                                         u"MS Shell Dlg",
                                                         8,
                                                         kPropertiesItems,
                                                         static_cast<int>(std::size(kPropertiesItems))};
