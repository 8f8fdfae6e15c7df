// Templates of the spur gear object dialog (215) and of its parameter table dialog (171).
#include "Resources/CogwiseDialogs.h"

#include "Resources/resource.h"

#include <commctrl.h>

#include <iterator>

namespace {

// Describes two dialogs as constant data: a table of mostly read-only values with a choice of
// tooth measurement, and a form where the gear's values are typed. The style constants come first
// and build on each other, the arrays of controls combine them with extra bits for single
// controls, and the templates at the end expose the arrays to other modules. Radio buttons depend
// on the order of the rows, because a group runs from one WS_GROUP to the next.
constexpr DWORD kEdit = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
// Keeps WS_TABSTOP, so the value can still be focused, selected and copied, which a disabled field
// would not allow. Code can still set the text.
constexpr DWORD kReadOnly = kEdit | ES_READONLY;
// Labels with fixed text use the number 0xFFFF; those with their own number can be found and
// changed at run time.
constexpr DWORD kLabel = WS_VISIBLE | SS_LEFT;
// Leaves out CBS_SORT, so entries keep the order of adding; a box that should be sorted adds the
// style in its own row.
constexpr DWORD kDropList = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
// Holds no WS_GROUP: the first button of a group adds it. If each button had it, each would be a
// group of its own and choosing one would not clear the others.
constexpr DWORD kRadio = WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON;
// Plain push button; OR in only BS_DEFPUSHBUTTON, since the BS_ types are values of one field and
// not independent bits.
constexpr DWORD kButton = WS_VISIBLE | WS_TABSTOP;
// One row can be selected at a time, and it stays marked when the focus moves elsewhere. With
// LVS_SHAREIMAGELISTS the list leaves its image list to its owner to free.
constexpr DWORD kList =
    WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS | LVS_SINGLESEL;

// Of the edits only the initial contour can be typed in. The four measurement radio buttons form
// one group, opened by WS_GROUP on the first; the group box around them is only a frame. Each
// measurement has its value at 360 and two limits at 404, 4 units above and 7 below: for a value
// at 88, the limits are at 84 and 95. Keep that spacing, as the 10-unit limits leave a gap of just
// 1.
const KyWinDialogItem kSpurTableItems[] = {
    {u"STATIC", u"Pitch", 0xFFFF, kLabel, 0, 6, 8, 150, 8, nullptr},
    {u"EDIT", u"", IDC_STB_MODULE, kReadOnly, 0, 160, 6, 60, 12, nullptr},
    {u"STATIC", u"Number of teeth", 0xFFFF, kLabel, 0, 6, 22, 150, 8, nullptr},
    {u"EDIT", u"", IDC_STB_TEETH, kReadOnly, 0, 160, 20, 60, 12, nullptr},
    {u"STATIC", u"Angle of teeth inclination", 0xFFFF, kLabel, 0, 6, 36, 150, 8, nullptr},
    {u"EDIT", u"", IDC_STB_HELIX, kReadOnly, 0, 160, 34, 60, 12, nullptr},
    {u"STATIC", u"Direction of tooth line", 0xFFFF, kLabel, 0, 6, 50, 150, 8, nullptr},
    {u"COMBOBOX", u"", IDC_STB_DIRECTION, kDropList, 0, 160, 48, 60, 60, nullptr},
    {u"STATIC", u"Normal initial contour", 0xFFFF, kLabel, 0, 6, 64, 150, 8, nullptr},
    {u"EDIT", u"", IDC_STB_RACK, kEdit, 0, 160, 62, 60, 12, nullptr},
    {u"STATIC", u"Coefficient of displacement", 0xFFFF, kLabel, 0, 6, 78, 150, 8, nullptr},
    {u"EDIT", u"", IDC_STB_DISPLACEMENT, kReadOnly, 0, 160, 76, 60, 12, nullptr},
    {u"STATIC", u"Degree of accuracy", 0xFFFF, kLabel, 0, 6, 92, 150, 8, nullptr},
    {u"EDIT", u"", IDC_STB_ACCURACY, kReadOnly, 0, 160, 90, 60, 12, nullptr},
    {u"STATIC", u"Pitch diameter", 0xFFFF, kLabel, 0, 6, 106, 150, 8, nullptr},
    {u"EDIT", u"", IDC_STB_PITCH_DIAMETER, kReadOnly, 0, 160, 104, 60, 12, nullptr},
    {u"BUTTON", u"Data for teeth control", 0xFFFF, WS_VISIBLE | BS_GROUPBOX, 0, 230, 4, 250, 130, nullptr},
    {u"BUTTON", u"Constant tooth chord", IDC_STB_CHORD_RADIO, kRadio | WS_GROUP, 0, 236, 16, 120, 10, nullptr},
    {u"EDIT", u"", IDC_STB_CHORD, kReadOnly, 0, 360, 14, 40, 12, nullptr},
    {u"EDIT", u"", IDC_STB_CHORD_MAX, kReadOnly, 0, 404, 10, 30, 10, nullptr},
    {u"EDIT", u"", IDC_STB_CHORD_MIN, kReadOnly, 0, 404, 21, 30, 10, nullptr},
    {u"STATIC", u"Height to constant chord", IDC_STB_CHORD_HEIGHT_LABEL, kLabel, 0, 246, 34, 110, 8, nullptr},
    {u"EDIT", u"", IDC_STB_CHORD_HEIGHT, kReadOnly, 0, 360, 32, 40, 12, nullptr},
    {u"BUTTON", u"Average length of common normal", IDC_STB_MEAN_NORMAL_RADIO, kRadio, 0, 236, 50, 120, 10, nullptr},
    {u"EDIT", u"", IDC_STB_MEAN_NORMAL, kReadOnly, 0, 360, 48, 40, 12, nullptr},
    {u"EDIT", u"", IDC_STB_MEAN_NORMAL_MAX, kReadOnly, 0, 404, 44, 30, 10, nullptr},
    {u"EDIT", u"", IDC_STB_MEAN_NORMAL_MIN, kReadOnly, 0, 404, 55, 30, 10, nullptr},
    {u"BUTTON", u"Length of common normal", IDC_STB_NORMAL_RADIO, kRadio, 0, 236, 70, 120, 10, nullptr},
    {u"EDIT", u"", IDC_STB_NORMAL, kReadOnly, 0, 360, 68, 40, 12, nullptr},
    {u"EDIT", u"", IDC_STB_NORMAL_MAX, kReadOnly, 0, 404, 64, 30, 10, nullptr},
    {u"EDIT", u"", IDC_STB_NORMAL_MIN, kReadOnly, 0, 404, 75, 30, 10, nullptr},
    {u"BUTTON", u"Face dimension by rollers", IDC_STB_ROLLERS_RADIO, kRadio, 0, 236, 90, 120, 10, nullptr},
    {u"EDIT", u"", IDC_STB_ROLLERS, kReadOnly, 0, 360, 88, 40, 12, nullptr},
    {u"EDIT", u"", IDC_STB_ROLLERS_MAX, kReadOnly, 0, 404, 84, 30, 10, nullptr},
    {u"EDIT", u"", IDC_STB_ROLLERS_MIN, kReadOnly, 0, 404, 95, 30, 10, nullptr},
    {u"STATIC", u"Roller diameter", IDC_STB_ROLLER_LABEL, kLabel, 0, 246, 110, 110, 8, nullptr},
    {u"EDIT", u"", IDC_STB_ROLLER_DIAMETER, kReadOnly, 0, 360, 108, 40, 12, nullptr},
    {u"STATIC", u"Advanced parameters", 0xFFFF, kLabel, 0, 6, 140, 150, 8, nullptr},
    {u"SysListView32", u"", IDC_STB_LIST, kList, 0, 6, 150, 474, 50, nullptr},
    {u"STATIC", u"", IDC_STB_HELP, WS_VISIBLE, 0, 6, 206, 14, 14, nullptr},
    {u"BUTTON", u"OK", IDOK, kButton | BS_DEFPUSHBUTTON, 0, 374, 206, 50, 14, nullptr},
    {u"BUTTON", u"Cancel", IDCANCEL, kButton, 0, 430, 206, 50, 14, nullptr},
};

// The analysis box adds CBS_SORT, so an index there does not tell the order of adding. Pinion and
// Gear are the only radio buttons and exclude each other. The value rows are 14 units apart, and a
// further one would run into the list at 126.
const KyWinDialogItem kSpurGearItems[] = {
    {u"STATIC", u"Take from analysis", 0xFFFF, kLabel, 0, 6, 8, 70, 8, nullptr},
    {u"COMBOBOX", u"", IDC_SG_ANALYSIS, kDropList | CBS_SORT, 0, 80, 6, 130, 80, nullptr},
    {u"STATIC", u"", IDC_SG_PICK_BAR, WS_VISIBLE, 0, 214, 5, 14, 14, nullptr},
    {u"BUTTON", u"Pinion", IDC_SG_PINION, kRadio | WS_GROUP, 0, 236, 8, 50, 10, nullptr},
    {u"BUTTON", u"Gear", IDC_SG_GEAR, kRadio, 0, 290, 8, 50, 10, nullptr},
    {u"STATIC", u"Pitch", 0xFFFF, kLabel, 0, 6, 26, 150, 8, nullptr},
    {u"EDIT", u"", IDC_SG_MODULE, kEdit, 0, 160, 24, 60, 12, nullptr},
    {u"STATIC", u"Ring width", 0xFFFF, kLabel, 0, 6, 40, 150, 8, nullptr},
    {u"EDIT", u"", IDC_SG_WIDTH, kEdit, 0, 160, 38, 60, 12, nullptr},
    {u"STATIC", u"Number of teeth", 0xFFFF, kLabel, 0, 6, 54, 150, 8, nullptr},
    {u"EDIT", u"", IDC_SG_TEETH, kEdit, 0, 160, 52, 60, 12, nullptr},
    {u"STATIC", u"Angle of teeth inclination", 0xFFFF, kLabel, 0, 6, 68, 150, 8, nullptr},
    {u"EDIT", u"", IDC_SG_HELIX, kEdit, 0, 160, 66, 60, 12, nullptr},
    {u"STATIC", u"Angle of gearing", 0xFFFF, kLabel, 0, 6, 82, 150, 8, nullptr},
    {u"EDIT", u"", IDC_SG_GEARING_ANGLE, kEdit, 0, 160, 80, 60, 12, nullptr},
    {u"STATIC", u"Displacement of adjacent gear", 0xFFFF, kLabel, 0, 6, 96, 150, 8, nullptr},
    {u"EDIT", u"", IDC_SG_ADJACENT_DISPLACEMENT, kEdit, 0, 160, 94, 60, 12, nullptr},
    {u"STATIC", u"Teeth of adjacent gear", 0xFFFF, kLabel, 0, 6, 110, 150, 8, nullptr},
    {u"EDIT", u"", IDC_SG_ADJACENT_TEETH, kEdit, 0, 160, 108, 60, 12, nullptr},
    {u"SysListView32", u"", IDC_SG_LIST, kList, 0, 6, 126, 340, 80, nullptr},
    {u"STATIC", u"", IDC_SG_BAR, WS_VISIBLE, 0, 6, 212, 60, 14, nullptr},
    {u"BUTTON", u"Table...", IDC_SG_TABLE, kButton, 0, 180, 212, 50, 14, nullptr},
    {u"BUTTON", u"OK", IDOK, kButton | BS_DEFPUSHBUTTON, 0, 240, 212, 50, 14, nullptr},
    {u"BUTTON", u"Cancel", IDCANCEL, kButton, 0, 296, 212, 50, 14, nullptr},
};

} // namespace

// The group box, the list and Cancel all end at 480 of 486 units, which leaves the 6-unit margin
// used on the left.
const KyWinDialogTemplate kSpurTableTemplate = {DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                                                    DS_SETFONT,
                                                0,
                                                0,
                                                0,
                                                486,
                                                226,
                                                u"Table of parameters of spur gear ring",
                                                u"Microsoft Sans Serif",
                                                8,
                                                kSpurTableItems,
                                                static_cast<int>(std::size(kSpurTableItems))};

// Resizable, with the list and Cancel ending at 346 of 352 units. The array must be defined above,
// because std::size needs its full type.
const KyWinDialogTemplate kSpurGearTemplate = {DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                                                   DS_SETFONT,
                                               0,
                                               0,
                                               0,
                                               352,
                                               232,
                                               u"Spur gear",
                                               u"Microsoft Sans Serif",
                                               8,
                                               kSpurGearItems,
                                               static_cast<int>(std::size(kSpurGearItems))};
