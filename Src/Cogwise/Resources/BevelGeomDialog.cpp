// Template of the bevel geometric analysis's input dialog (199): the link to a strength
// analysis, the gearing and the initial contour above the row of "More...", "Analysis" and
// "Cancel"; below it the measured section, which the fold cuts off.
#include "Resources/CogwiseDialogs.h"

#include "Resources/resource.h"

#include <iterator>

namespace {

// Nothing here restricts the input to numbers, so a field can hold any text, or none, when it is
// read.
constexpr DWORD kEdit = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
// The 90-unit labels of the right column are narrow. The profile angle's label is therefore 16
// units high, giving its wrapped text a second line, and the rows after it start lower.
constexpr DWORD kLabel = WS_VISIBLE | SS_LEFT;
// Without CBS_SORT the entries keep the order in which they were given, so a selected index can be
// matched with a position in the item arrays below.
constexpr DWORD kDropList = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
// BS_AUTOCHECKBOX toggles its own mark between two states on each click. The dialog only has to
// read the state and react, for example by enabling fields.
constexpr DWORD kCheck = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
// Only the two pitch radios share a group: it starts at "Average normal pitch" and ends at the
// edit beside "Outer face pitch", which has WS_GROUP. The three radios of the measured section
// each open a group of their own, so Windows does not clear one when another is clicked; that is
// left to the dialog's code.
constexpr DWORD kRadio = WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON;

// The template's own items; the dialog replaces those of 1561 and 1574 from the string table.
const char16_t* const kGearTypeItems[] = {u"Прямозубые", u"С круговыми зубьями", nullptr};
// One-sided, two-sided and rotary, at indexes 0, 1 and 2. The position is what identifies the
// method, so a translated list must keep this order.
const char16_t* const kFinishingItems[] = {u"Односторонний", u"Двухсторонний", u"Поворотный", nullptr};
// The numerals need no translation, and the index is one less than the form's number.
const char16_t* const kCogFormItems[] = {u"I", u"II", u"III", nullptr};

// Two columns share the dialog: the left has its edits at 160 in steps of 14, the right ends at
// 364. Paired values stand side by side, as with the teeth at 290 and 328, and follow each other
// in the table so that Tab goes from the first to the second. The button row ends at 170 + 14 =
// 184 and the first item below it starts at 186, so a fold has just two units to fall into.
// Anything added above must keep that gap, and anything meant to be folded away must start below
// it.
const KyWinDialogItem kBevelGeomItems[] = {
    {u"STATIC", u"Take from analysis", 0xFFFF, kLabel, 0, 6, 8, 70, 8, nullptr},
    {u"COMBOBOX", u"", IDC_BG_ANALYSIS, kDropList, 0, 80, 6, 110, 80, nullptr},
    {u"STATIC", u"", IDC_BG_PICK_BAR, WS_VISIBLE, 0, 194, 5, 14, 14, nullptr},
    {u"STATIC", u"", IDC_BG_HELP_BAR, WS_VISIBLE, 0, 350, 5, 14, 14, nullptr},
    {u"STATIC", u"Type of gears", 0xFFFF, kLabel, 0, 6, 24, 100, 8, nullptr},
    {u"COMBOBOX", u"", IDC_BG_GEAR_TYPE, kDropList | WS_GROUP, 0, 120, 22, 90, 60, kGearTypeItems},
    {u"STATIC", u"Average angle of teeth inclination (deg)", 0xFFFF, kLabel, 0, 6, 38, 140, 8, nullptr},
    {u"EDIT", u"", IDC_BG_BETA, kEdit, 0, 160, 36, 50, 12, nullptr},
    {u"STATIC", u"Angle between axes (deg)", 0xFFFF, kLabel, 0, 6, 52, 140, 8, nullptr},
    {u"EDIT", u"", IDC_BG_SUM, kEdit, 0, 160, 50, 50, 12, nullptr},
    {u"STATIC", u"Outer pitch", 0xFFFF, kLabel, 0, 6, 66, 140, 8, nullptr},
    {u"EDIT", u"", IDC_BG_M_E, kEdit, 0, 160, 64, 50, 12, nullptr},
    {u"BUTTON", u"Average normal pitch", IDC_BG_NORMAL_PITCH, kRadio | WS_GROUP, 0, 6, 80, 140, 10, nullptr},
    {u"EDIT", u"", IDC_BG_M_N, kEdit, 0, 160, 78, 50, 12, nullptr},
    {u"BUTTON", u"Outer face pitch", IDC_BG_FACE_PITCH, kRadio, 0, 6, 94, 140, 10, nullptr},
    {u"EDIT", u"", IDC_BG_M_TE, kEdit | WS_GROUP, 0, 160, 92, 50, 12, nullptr},
    {u"STATIC", u"Tooth ring width", 0xFFFF, kLabel, 0, 6, 108, 140, 8, nullptr},
    {u"EDIT", u"", IDC_BG_WIDTH, kEdit, 0, 160, 106, 50, 12, nullptr},
    {u"STATIC", u"Degree of accuracy by GOST 1758-81", 0xFFFF, kLabel, 0, 6, 122, 140, 8, nullptr},
    {u"EDIT", u"", IDC_BG_ACCURACY, kEdit, 0, 160, 120, 50, 12, nullptr},
    {u"STATIC", u"Method of finishing of gear teeth", 0xFFFF, kLabel, 0, 6, 136, 110, 8, nullptr},
    {u"COMBOBOX", u"", IDC_BG_FINISHING, kDropList, 0, 120, 134, 90, 60, kFinishingItems},
    {u"STATIC", u"Nominal diameter of tooth-cutting head", 0xFFFF, kLabel, 0, 6, 150, 140, 8, nullptr},
    {u"EDIT", u"", IDC_BG_D_0, kEdit, 0, 160, 148, 50, 12, nullptr},
    {u"STATIC", u"Axial tooth form", 0xFFFF, kLabel, 0, 220, 24, 90, 8, nullptr},
    {u"COMBOBOX", u"", IDC_BG_COG_FORM, kDropList, 0, 314, 22, 50, 60, kCogFormItems},
    {u"BUTTON", u"Standard initial contour", IDC_BG_STANDARD, kCheck, 0, 220, 38, 144, 10, nullptr},
    {u"STATIC", u"Angle of profile of initial contour (deg)", 0xFFFF, kLabel, 0, 220, 52, 90, 16, nullptr},
    {u"EDIT", u"", IDC_BG_ALPHA, kEdit, 0, 314, 50, 50, 12, nullptr},
    {u"STATIC", u"Coefficient of tooth head height", 0xFFFF, kLabel, 0, 220, 70, 90, 8, nullptr},
    {u"EDIT", u"", IDC_BG_HEAD, kEdit, 0, 314, 68, 50, 12, nullptr},
    {u"STATIC", u"Coefficient of radial gap", 0xFFFF, kLabel, 0, 220, 84, 90, 8, nullptr},
    {u"EDIT", u"", IDC_BG_GAP, kEdit, 0, 314, 82, 50, 12, nullptr},
    {u"BUTTON", u"Reduction transmission", IDC_BG_REDUCING, kCheck, 0, 220, 98, 144, 10, nullptr},
    {u"STATIC", u"Number of teeth", 0xFFFF, kLabel, 0, 220, 114, 70, 8, nullptr},
    {u"EDIT", u"", IDC_BG_Z1, kEdit, 0, 290, 112, 36, 12, nullptr},
    {u"EDIT", u"", IDC_BG_Z2, kEdit, 0, 328, 112, 36, 12, nullptr},
    {u"BUTTON", u"Coefficient of displacement", IDC_BG_DISPLACEMENT, kCheck, 0, 220, 128, 68, 18, nullptr},
    {u"EDIT", u"", IDC_BG_X1, kEdit, 0, 290, 130, 36, 12, nullptr},
    {u"EDIT", u"", IDC_BG_X2, kEdit, 0, 328, 130, 36, 12, nullptr},
    {u"BUTTON", u"Coefficient of calculated thickness of tooth change", IDC_BG_THICKNESS, kCheck, 0, 220, 148, 68, 18,
     nullptr},
    {u"EDIT", u"", IDC_BG_XT1, kEdit, 0, 290, 150, 36, 12, nullptr},
    {u"EDIT", u"", IDC_BG_XT2, kEdit, 0, 328, 150, 36, 12, nullptr},
    {u"BUTTON", u"More...", IDC_BG_MORE, WS_VISIBLE | WS_TABSTOP, 0, 6, 170, 50, 14, nullptr},
    {u"BUTTON", u"Analysis", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 258, 170, 50, 14, nullptr},
    {u"BUTTON", u"Cancel", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 0, 314, 170, 50, 14, nullptr},
    {u"BUTTON", u"Outer section (recommended)", IDC_BG_OUTER_SECTION, kCheck, 0, 6, 186, 200, 10, nullptr},
    {u"STATIC", u"", 0xFFFF, WS_VISIBLE, 0, 6, 198, 358, 1, nullptr},
    {u"BUTTON", u"Distance from vertex of pitch cone to measured section", IDC_BG_BY_R_X, kRadio | WS_GROUP, 0, 6, 201,
     270, 10, nullptr},
    {u"EDIT", u"", IDC_BG_R_X1, kEdit | WS_GROUP, 0, 280, 200, 40, 11, nullptr},
    {u"EDIT", u"", IDC_BG_R_X2, kEdit, 0, 324, 200, 40, 11, nullptr},
    {u"BUTTON", u"Outer addendum diameter of teeth after edge facing", IDC_BG_BY_D_AE, kRadio | WS_GROUP, 0, 6, 213,
     270, 10, nullptr},
    {u"EDIT", u"", IDC_BG_D_AE1, kEdit | WS_GROUP, 0, 280, 212, 40, 11, nullptr},
    {u"EDIT", u"", IDC_BG_D_AE2, kEdit, 0, 324, 212, 40, 11, nullptr},
    {u"BUTTON", u"Distance from outer advanced cone to measured section", IDC_BG_BY_L_X, kRadio | WS_GROUP, 0, 6, 225,
     270, 10, nullptr},
    {u"EDIT", u"", IDC_BG_L_X1, kEdit | WS_GROUP, 0, 280, 224, 40, 11, nullptr},
    {u"EDIT", u"", IDC_BG_L_X2, kEdit, 0, 324, 224, 40, 11, nullptr},
};

} // namespace

// This is the unfolded size: the right column ends at 364 and 6 units of margin make 370, while
// the last edits end at 224 + 11 = 235, just within 237. There is no WS_THICKFRAME, so the user
// cannot drag the border to uncover the lower part. "Analysis" carries IDOK and is the default
// button, so Enter starts it and Escape arrives as IDCANCEL.
const KyWinDialogTemplate kBevelGeomTemplate = {
    DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT,
    0,
    0,
    0,
    370,
    237,
    u"Geometric parameters and elements of gearing of bevel transmission analysis",
    u"Microsoft Sans Serif",
    8,
    kBevelGeomItems,
    static_cast<int>(std::size(kBevelGeomItems))};
