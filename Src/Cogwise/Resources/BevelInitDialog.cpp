// Template of the bevel strength analysis's initial-data dialog (193): the transmission's data
// and the two steels above the row of "More...", "Analysis" and "Cancel"; below the separator the
// reverse run and the tooth roots, which the fold cuts off.
#include "Resources/CogwiseDialogs.h"

#include "Resources/resource.h"

#include <iterator>

namespace {

// The border and the tab stop belong to the entry fields; the steel descriptions use kDescription
// instead, which shares neither the tab stop nor the sideways scrolling.
constexpr DWORD kEdit = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
// Most labels here are a single line of 8 units. The one for the number of gearings is 120 wide
// and 16 high, so its long text wraps to a second line beside the two edits.
constexpr DWORD kLabel = WS_VISIBLE | SS_LEFT;
// No combo box of this dialog brings its entries with it: each item ends in nullptr, so the lists
// are empty until they are filled at run time, and a selection can only be set after that.
constexpr DWORD kDropList = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
// Meant for the two steel lists. Sorting places an added name by its text, so the index of a line
// is not the steel's place in its source; the link back must be kept with the entry or found by
// name. CB_INSERTSTRING would bypass the sorting.
constexpr DWORD kSortedDropList = kDropList | CBS_SORT;
// Check boxes do not exclude each other, so any combination of the corrections and other options
// can be set at the same time.
constexpr DWORD kCheck = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
// Leaving out ES_AUTOHSCROLL makes the multiline edit wrap at its right edge, and the scroll bar
// reaches text beyond the 38-unit height. Line breaks in the text must be CR LF pairs, as a
// multiline edit expects. Without WS_TABSTOP, Tab passes over it.
constexpr DWORD kDescription = WS_VISIBLE | WS_BORDER | ES_MULTILINE | ES_READONLY | WS_VSCROLL;

// The left column's fields run from 6 to 132 in steps of 14. On the right, the second steel's
// block repeats the first 58 units lower: the list moves from 6 to 64 and the description from 22
// to 80, so a change to one block should be made to both. The buttons end at 189 + 14 = 203 and
// the separator follows at 205, which leaves two units for the fold. The "Reverse transmission"
// frame has id 0xFFFF like the labels, so it cannot be told apart by id, unlike the check box with
// the same caption.
const KyWinDialogItem kBevelInitItems[] = {
    {u"STATIC", u"Type of gears", 0xFFFF, kLabel, 0, 6, 8, 150, 8, nullptr},
    {u"COMBOBOX", u"", IDC_BEVEL_INIT_GEAR_TYPE, kDropList, 0, 160, 6, 50, 60, nullptr},
    {u"STATIC", u"Average angle of teeth inclination (deg)", 0xFFFF, kLabel, 0, 6, 22, 150, 8, nullptr},
    {u"EDIT", u"", IDC_BEVEL_INIT_BETA, kEdit, 0, 160, 20, 50, 12, nullptr},
    {u"STATIC", u"Angle between axes (deg)", 0xFFFF, kLabel, 0, 6, 36, 150, 8, nullptr},
    {u"EDIT", u"", IDC_BEVEL_INIT_SUM, kEdit, 0, 160, 34, 50, 12, nullptr},
    {u"STATIC", u"Ratio of gear transmission", 0xFFFF, kLabel, 0, 6, 50, 150, 8, nullptr},
    {u"EDIT", u"", IDC_BEVEL_INIT_RATIO, kEdit, 0, 160, 48, 50, 12, nullptr},
    {u"STATIC", u"Rotation frequency of driven gear shaft (1/min)", 0xFFFF, kLabel, 0, 6, 64, 150, 8, nullptr},
    {u"EDIT", u"", IDC_BEVEL_INIT_N2, kEdit, 0, 160, 62, 50, 12, nullptr},
    {u"STATIC", u"Torque moment on driven gear shaft (Nm)", 0xFFFF, kLabel, 0, 6, 78, 150, 8, nullptr},
    {u"EDIT", u"", IDC_BEVEL_INIT_T2, kEdit, 0, 160, 76, 50, 12, nullptr},
    {u"STATIC", u"Required resource (hour)", 0xFFFF, kLabel, 0, 6, 92, 150, 8, nullptr},
    {u"EDIT", u"", IDC_BEVEL_INIT_LIFE, kEdit, 0, 160, 90, 50, 12, nullptr},
    {u"STATIC", u"Divisibly of max moment of motor", 0xFFFF, kLabel, 0, 6, 106, 150, 8, nullptr},
    {u"EDIT", u"", IDC_BEVEL_INIT_TMAX, kEdit, 0, 160, 104, 50, 12, nullptr},
    {u"STATIC", u"Load conditions", 0xFFFF, kLabel, 0, 6, 120, 150, 8, nullptr},
    {u"COMBOBOX", u"", IDC_BEVEL_INIT_LOADING, kDropList, 0, 110, 118, 100, 80, nullptr},
    {u"STATIC", u"Type of bearings in supports", 0xFFFF, kLabel, 0, 6, 134, 150, 8, nullptr},
    {u"COMBOBOX", u"", IDC_BEVEL_INIT_BEARINGS, kDropList, 0, 160, 132, 50, 60, nullptr},
    {u"STATIC", u"Number of gearings per one revolution of pinion/gear", 0xFFFF, kLabel, 0, 6, 148, 120, 16, nullptr},
    {u"EDIT", u"", IDC_BEVEL_INIT_C1, kEdit, 0, 130, 148, 38, 12, nullptr},
    {u"EDIT", u"", IDC_BEVEL_INIT_C2, kEdit, 0, 172, 148, 38, 12, nullptr},
    {u"BUTTON", u"With tooth head modification", IDC_BEVEL_INIT_MODIFIED, kCheck, 0, 6, 166, 104, 10, nullptr},
    {u"BUTTON", u"Reverse transmission", IDC_BEVEL_INIT_REVERSING, kCheck, 0, 112, 166, 100, 10, nullptr},
    {u"BUTTON", u"With height correction of teeth", IDC_BEVEL_INIT_ALTITUDE, kCheck, 0, 6, 177, 104, 10, nullptr},
    {u"BUTTON", u"With tangent correction of teeth", IDC_BEVEL_INIT_TANGENTIAL, kCheck, 0, 112, 177, 100, 10, nullptr},
    {u"STATIC", u"Steel sort", 0xFFFF, kLabel, 0, 220, 8, 40, 8, nullptr},
    {u"COMBOBOX", u"", IDC_BEVEL_INIT_STEEL1, kSortedDropList, 0, 262, 6, 86, 100, nullptr},
    {u"STATIC", u"", IDC_BEVEL_INIT_STEEL1_BAR, WS_VISIBLE, 0, 352, 6, 14, 14, nullptr},
    {u"EDIT", u"", IDC_BEVEL_INIT_STEEL1_TEXT, kDescription, 0, 220, 22, 147, 38, nullptr},
    {u"STATIC", u"Steel sort", 0xFFFF, kLabel, 0, 220, 66, 40, 8, nullptr},
    {u"COMBOBOX", u"", IDC_BEVEL_INIT_STEEL2, kSortedDropList, 0, 262, 64, 86, 100, nullptr},
    {u"STATIC", u"", IDC_BEVEL_INIT_STEEL2_BAR, WS_VISIBLE, 0, 352, 64, 14, 14, nullptr},
    {u"EDIT", u"", IDC_BEVEL_INIT_STEEL2_TEXT, kDescription, 0, 220, 80, 147, 38, nullptr},
    {u"STATIC", u"Kinematical scheme", 0xFFFF, kLabel, 0, 220, 124, 80, 8, nullptr},
    {u"STATIC", u"", IDC_BEVEL_INIT_SCHEME, WS_VISIBLE, 0, 220, 134, 54, 44, nullptr},
    {u"BUTTON", u"Reduction transmission", IDC_BEVEL_INIT_REDUCING, kCheck, 0, 280, 134, 87, 10, nullptr},
    {u"BUTTON", u"More...", IDC_BEVEL_INIT_MORE, WS_VISIBLE | WS_TABSTOP, 0, 6, 189, 50, 14, nullptr},
    {u"STATIC", u"", IDC_BEVEL_INIT_HELP, WS_VISIBLE, 0, 62, 189, 14, 14, nullptr},
    {u"BUTTON", u"Analysis", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 261, 189, 50, 14, nullptr},
    {u"BUTTON", u"Cancel", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 0, 317, 189, 50, 14, nullptr},
    {u"STATIC", u"", 0xFFFF, WS_VISIBLE, 0, 6, 205, 361, 1, nullptr},
    {u"BUTTON", u"Reverse transmission", 0xFFFF, WS_VISIBLE | BS_GROUPBOX, 0, 6, 210, 206, 62, nullptr},
    {u"STATIC", u"Rotation frequenct of driven gear shaft", 0xFFFF, kLabel, 0, 12, 224, 140, 8, nullptr},
    {u"EDIT", u"", IDC_BEVEL_INIT_N_R2, kEdit, 0, 156, 222, 50, 12, nullptr},
    {u"STATIC", u"Torque moment on driven gear shaft (Nm)", 0xFFFF, kLabel, 0, 12, 240, 140, 8, nullptr},
    {u"EDIT", u"", IDC_BEVEL_INIT_T_R2, kEdit, 0, 156, 238, 50, 12, nullptr},
    {u"STATIC", u"Required resource (hour)", 0xFFFF, kLabel, 0, 12, 256, 140, 8, nullptr},
    {u"EDIT", u"", IDC_BEVEL_INIT_L_HR, kEdit, 0, 156, 254, 50, 12, nullptr},
    {u"BUTTON", u"Transitional surface is polished", IDC_BEVEL_INIT_POLISHED1, kCheck, 0, 220, 212, 72, 18, nullptr},
    {u"BUTTON", u"Transitional surface is polished", IDC_BEVEL_INIT_POLISHED2, kCheck, 0, 296, 212, 72, 18, nullptr},
    {u"BUTTON", u"With tooth root inclusion", IDC_BEVEL_INIT_SWEEP1, kCheck, 0, 220, 232, 72, 10, nullptr},
    {u"BUTTON", u"With tooth root inclusion", IDC_BEVEL_INIT_SWEEP2, kCheck, 0, 296, 232, 72, 10, nullptr},
    {u"STATIC", u"Grinding of transitional surface conditins", 0xFFFF, kLabel, 0, 220, 246, 147, 8, nullptr},
    {u"COMBOBOX", u"", IDC_BEVEL_INIT_CLEAN1, kDropList, 0, 220, 258, 72, 12, nullptr},
    {u"COMBOBOX", u"", IDC_BEVEL_INIT_CLEAN2, kDropList, 0, 296, 258, 72, 12, nullptr},
};

} // namespace

// The height covers the folded part as well: the group box ends at 210 + 62 = 272, and a margin of
// 6 gives 278. The width follows from the steel descriptions, 220 + 147 + 6 = 373. Another font or
// size would scale the whole layout, because dialog units come from the font's average character
// size, so the proportions hold but the pixel size changes.
const KyWinDialogTemplate kBevelInitTemplate = {DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT,
                                                0,
                                                0,
                                                0,
                                                373,
                                                278,
                                                u"Bevel gear transmission analysis",
                                                u"Microsoft Sans Serif",
                                                8,
                                                kBevelInitItems,
                                                static_cast<int>(std::size(kBevelInitItems))};
