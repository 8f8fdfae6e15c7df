// Templates of the spur validation's input dialog (213), laid out like 211 with the link to a
// design analysis and the pair's geometry added, and of its centre-distance question (221).
#include "Resources/CogwiseDialogs.h"

#include "Resources/resource.h"

#include <iterator>

namespace {

// Describes two Win32 dialogs as constant data: shared style sets, text lists for drop-down
// combos, one item array per dialog, and a template that joins an array with the window's style,
// size, title and font. Each template refers to its item array instead of containing it, so the
// arrays must live as long as the program, as they do at namespace scope. Positions and sizes are
// in dialog units, which scale with the template's font. ES_AUTOHSCROLL lets a number longer than
// its narrow box be typed, and no style here restricts an edit to digits, so the text needs
// checking when it is read.
constexpr DWORD kEdit = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
constexpr DWORD kLabel = WS_VISIBLE | SS_LEFT;
// CBS_DROPDOWNLIST permits only a choice from the list, never typed text. Without CBS_SORT the
// entries keep the order in which they were added, so a selection index can stand for a value.
constexpr DWORD kDropList = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
// Sorting moves entries as they are added, so a position says nothing about insertion order. Code
// that fills such a combo has to use the index returned by the add, or data attached to the entry.
constexpr DWORD kSortedDropList = kDropList | CBS_SORT;
// The automatic style toggles the mark on a click by itself; a handler needs to act only on the
// consequences.
constexpr DWORD kCheck = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
// Read-only text can still be selected and copied. Without ES_AUTOHSCROLL long lines wrap, and
// WS_VSCROLL reaches what does not fit. WS_TABSTOP is left out so that Tab passes over the box.
constexpr DWORD kDescription = WS_VISIBLE | WS_BORDER | ES_MULTILINE | ES_READONLY | WS_VSCROLL;
// BS_MULTILINE lets the long captions wrap. Checking one automatic radio button clears the others
// of its group, so the group's limits, set by WS_GROUP in the item list, matter.
constexpr DWORD kRadio = WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON | BS_MULTILINE;

// The template's own items; the dialog fills these combos from the string table.
const char16_t* const kGearTypeItems[] = {u"Прямозубые", u"Косозубые", u"Шевронные", nullptr};
// The order matches the loading regime index 0-4 of the string ids, from IDS_LOADING_HARD to
// IDS_LOADING_VERY_LIGHT. The closing nullptr marks the end, since no count is stored.
const char16_t* const kLoadingItems[] = {u"Тяжелый", u"Средний равновероятный", u"Средний нормальный",
                                         u"Легкий",  u"Особо легкий",           nullptr};
// The order here is none, rough, finish, while the ids run IDS_GRINDING_NONE 45028,
// IDS_GRINDING_FINISHING 45029, IDS_GRINDING_ROUGHING 45030. Adding the index to the first id
// therefore does not follow this list.
const char16_t* const kGrindingItems[] = {u"Без шлифования", u"Черновой", u"Чистовой", nullptr};

// Array order is also the Tab order: left column, right column, buttons, then the part below the
// line at y 278. Captions share the id 0xFFFF because nothing needs to find them; empty statics
// with an id of their own reserve a rectangle for the dialog code. Paired edits sit at x 130 and
// 172, each 38 wide: 172 + 38 = 210, the same right edge as the single edits at 160 + 50. The
// sorted combos have no list here and start empty.
const KyWinDialogItem kSpurTestItems[] = {
    {u"STATIC", u"Link with analysis", 0xFFFF, kLabel, 0, 6, 8, 70, 8, nullptr},
    {u"COMBOBOX", u"", IDC_ST_ANALYSIS, kSortedDropList, 0, 80, 6, 110, 80, nullptr},
    {u"STATIC", u"", IDC_ST_PICK_BAR, WS_VISIBLE, 0, 194, 5, 14, 14, nullptr},
    {u"STATIC", u"Type of gears", 0xFFFF, kLabel, 0, 6, 24, 100, 8, nullptr},
    {u"COMBOBOX", u"", IDC_ST_GEAR_TYPE, kDropList, 0, 140, 22, 70, 60, kGearTypeItems},
    {u"STATIC", u"Angle of teeth inclination", 0xFFFF, kLabel, 0, 6, 38, 150, 8, nullptr},
    {u"EDIT", u"", IDC_ST_BETA, kEdit, 0, 160, 36, 50, 12, nullptr},
    {u"STATIC", u"Distance between axes", 0xFFFF, kLabel, 0, 6, 52, 150, 8, nullptr},
    {u"EDIT", u"", IDC_ST_A_W, kEdit, 0, 160, 50, 50, 12, nullptr},
    {u"STATIC", u"Pitch", 0xFFFF, kLabel, 0, 6, 66, 150, 8, nullptr},
    {u"EDIT", u"", IDC_ST_M, kEdit, 0, 160, 64, 50, 12, nullptr},
    {u"STATIC", u"Numbers of teeth", 0xFFFF, kLabel, 0, 6, 80, 120, 8, nullptr},
    {u"EDIT", u"", IDC_ST_Z1, kEdit, 0, 130, 78, 38, 12, nullptr},
    {u"EDIT", u"", IDC_ST_Z2, kEdit, 0, 172, 78, 38, 12, nullptr},
    {u"STATIC", u"Rings width", 0xFFFF, kLabel, 0, 6, 94, 120, 8, nullptr},
    {u"EDIT", u"", IDC_ST_B1, kEdit, 0, 130, 92, 38, 12, nullptr},
    {u"EDIT", u"", IDC_ST_B2, kEdit, 0, 172, 92, 38, 12, nullptr},
    {u"STATIC", u"Coefficients of initial operating contour displacement", 0xFFFF, kLabel, 0, 6, 108, 120, 16, nullptr},
    {u"EDIT", u"", IDC_ST_X1, kEdit, 0, 130, 108, 38, 12, nullptr},
    {u"EDIT", u"", IDC_ST_X2, kEdit, 0, 172, 108, 38, 12, nullptr},
    {u"STATIC", u"Number of teeth gearings per one revolution of gear", 0xFFFF, kLabel, 0, 6, 128, 120, 16, nullptr},
    {u"EDIT", u"", IDC_ST_C1, kEdit, 0, 130, 128, 38, 12, nullptr},
    {u"EDIT", u"", IDC_ST_C2, kEdit, 0, 172, 128, 38, 12, nullptr},
    {u"STATIC", u"Degree of accuracy GOST 1643-81", 0xFFFF, kLabel, 0, 6, 148, 150, 8, nullptr},
    {u"EDIT", u"", IDC_ST_ACCURACY, kEdit, 0, 160, 146, 50, 12, nullptr},
    {u"BUTTON", u"Define degree of accuracy by kinematical norms automatic", IDC_ST_AUTO_ACC, kCheck, 0, 6, 162, 204,
     10, nullptr},
    {u"BUTTON", u"Reverse transmission", IDC_ST_REVERSING, kCheck, 0, 6, 176, 100, 10, nullptr},
    {u"BUTTON", u"With tooth head modification", IDC_ST_MODIFIED, kCheck, 0, 110, 176, 104, 10, nullptr},
    {u"STATIC", u"Coefficient of modification height", 0xFFFF, kLabel, 0, 6, 192, 150, 8, nullptr},
    {u"EDIT", u"", IDC_ST_H_G, kEdit, 0, 160, 190, 50, 12, nullptr},
    {u"STATIC", u"Kinematical scheme", 0xFFFF, kLabel, 0, 6, 206, 80, 8, nullptr},
    {u"STATIC", u"", IDC_ST_SCHEME, WS_VISIBLE, 0, 6, 216, 34, 38, nullptr},
    {u"STATIC", u"Steel sort", 0xFFFF, kLabel, 0, 220, 8, 40, 8, nullptr},
    {u"COMBOBOX", u"", IDC_ST_STEEL1, kSortedDropList, 0, 262, 6, 86, 100, nullptr},
    {u"STATIC", u"", IDC_ST_STEEL1_BAR, WS_VISIBLE, 0, 352, 6, 14, 14, nullptr},
    {u"EDIT", u"", IDC_ST_STEEL1_TEXT, kDescription, 0, 220, 22, 147, 38, nullptr},
    {u"STATIC", u"Steel sort", 0xFFFF, kLabel, 0, 220, 66, 40, 8, nullptr},
    {u"COMBOBOX", u"", IDC_ST_STEEL2, kSortedDropList, 0, 262, 64, 86, 100, nullptr},
    {u"STATIC", u"", IDC_ST_STEEL2_BAR, WS_VISIBLE, 0, 352, 64, 14, 14, nullptr},
    {u"EDIT", u"", IDC_ST_STEEL2_TEXT, kDescription, 0, 220, 80, 147, 38, nullptr},
    {u"STATIC", u"Torque moment on driven gear shaft (Nm)", 0xFFFF, kLabel, 0, 220, 126, 92, 16, nullptr},
    {u"EDIT", u"", IDC_ST_T2, kEdit, 0, 316, 126, 50, 12, nullptr},
    {u"STATIC", u"Rotation frequency of driven gear shaft (1/min)", 0xFFFF, kLabel, 0, 220, 146, 92, 16, nullptr},
    {u"EDIT", u"", IDC_ST_N2, kEdit, 0, 316, 146, 50, 12, nullptr},
    {u"STATIC", u"Required resource (hour)", 0xFFFF, kLabel, 0, 220, 166, 92, 8, nullptr},
    {u"EDIT", u"", IDC_ST_LIFE, kEdit, 0, 316, 164, 50, 12, nullptr},
    {u"STATIC", u"Divisibly of max moment of motor", 0xFFFF, kLabel, 0, 220, 180, 92, 16, nullptr},
    {u"EDIT", u"", IDC_ST_TMAX, kEdit, 0, 316, 180, 50, 12, nullptr},
    {u"STATIC", u"Load conditions", 0xFFFF, kLabel, 0, 220, 200, 60, 8, nullptr},
    {u"COMBOBOX", u"", IDC_ST_LOADING, kDropList, 0, 282, 198, 84, 80, kLoadingItems},
    {u"BUTTON", u"More...", IDC_ST_MORE, WS_VISIBLE | WS_TABSTOP, 0, 6, 260, 50, 14, nullptr},
    {u"STATIC", u"", IDC_ST_HELP, WS_VISIBLE, 0, 62, 260, 14, 14, nullptr},
    {u"BUTTON", u"Analysis", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 261, 260, 50, 14, nullptr},
    {u"BUTTON", u"Cancel", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 0, 317, 260, 50, 14, nullptr},
    {u"STATIC", u"", 0xFFFF, WS_VISIBLE, 0, 6, 278, 361, 1, nullptr},
    {u"BUTTON", u"Reverse transmission", 0xFFFF, WS_VISIBLE | BS_GROUPBOX, 0, 6, 283, 206, 62, nullptr},
    {u"STATIC", u"Rotation frequenct of driven gear shaft", 0xFFFF, kLabel, 0, 12, 297, 140, 8, nullptr},
    {u"EDIT", u"", IDC_ST_N_R2, kEdit, 0, 156, 295, 50, 12, nullptr},
    {u"STATIC", u"Torque moment on driven gear shaft (Nm)", 0xFFFF, kLabel, 0, 12, 313, 140, 8, nullptr},
    {u"EDIT", u"", IDC_ST_T_R2, kEdit, 0, 156, 311, 50, 12, nullptr},
    {u"STATIC", u"Required resource (hour)", 0xFFFF, kLabel, 0, 12, 329, 140, 8, nullptr},
    {u"EDIT", u"", IDC_ST_L_HR, kEdit, 0, 156, 327, 50, 12, nullptr},
    {u"BUTTON", u"Transitional surface is polished", IDC_ST_POLISHED1, kCheck, 0, 220, 285, 72, 18, nullptr},
    {u"BUTTON", u"Transitional surface is polished", IDC_ST_POLISHED2, kCheck, 0, 296, 285, 72, 18, nullptr},
    {u"BUTTON", u"With tooth root inclusion", IDC_ST_SWEEP1, kCheck, 0, 220, 305, 72, 10, nullptr},
    {u"BUTTON", u"With tooth root inclusion", IDC_ST_SWEEP2, kCheck, 0, 296, 305, 72, 10, nullptr},
    {u"STATIC", u"Grinding of transitional surface conditins", 0xFFFF, kLabel, 0, 220, 319, 147, 8, nullptr},
    {u"COMBOBOX", u"", IDC_ST_CLEAN1, kDropList, 0, 220, 331, 72, 12, kGrindingItems},
    {u"COMBOBOX", u"", IDC_ST_CLEAN2, kDropList, 0, 296, 331, 72, 12, kGrindingItems},
};

// WS_GROUP on the first radio button opens the group and WS_GROUP on OK closes it, so the three
// choices exclude one another. Their ids run from 1700 to 1702 in the same order. A template
// cannot check a button, so a default choice has to be set at run time, as does the empty text at
// the top.
const KyWinDialogItem kSpurInitTestItems[] = {
    {u"STATIC", u"", IDC_IT_TEXT, kLabel, 0, 6, 6, 248, 40, nullptr},
    {u"BUTTON", u"Continue analysis by determined distance between axes with angle of teeth inclination correction",
     IDC_IT_BY_HELIX, kRadio | WS_GROUP, 0, 6, 50, 248, 18, nullptr},
    {u"BUTTON", u"Continue analysis with determined distance between axes correction", IDC_IT_BY_CENTRE, kRadio, 0, 6,
     70, 248, 18, nullptr},
    {u"BUTTON", u"Continue analysis with entered data (results of analysis can be incorrect)", IDC_IT_AS_ENTERED,
     kRadio, 0, 6, 90, 248, 18, nullptr},
    {u"STATIC", u"", IDC_IT_HELP, WS_VISIBLE, 0, 6, 114, 14, 14, nullptr},
    {u"BUTTON", u"OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON | WS_GROUP, 0, 148, 114, 50, 14, nullptr},
    {u"BUTTON", u"Cancel", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 0, 204, 114, 50, 14, nullptr},
};

} // namespace

// The height covers the part below the line as well: the group box ends at 283 + 62 = 345, inside
// 350. DS_SETFONT makes the font name and size part of the template, and changing either rescales
// the whole layout. The item count comes from the array, so a new row is counted by itself, but
// one placed lower or further right needs a larger size here.
const KyWinDialogTemplate kSpurTestTemplate = {DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT,
                                               0,
                                               0,
                                               0,
                                               373,
                                               350,
                                               u"Validation test analysis of one-stage spur gear transmission",
                                               u"Microsoft Sans Serif",
                                               8,
                                               kSpurTestItems,
                                               static_cast<int>(std::size(kSpurTestItems))};

// Size follows from the items plus a margin of 6: 6 + 248 + 6 = 260 across and 114 + 14 + 6 = 134
// down. WS_SYSMENU gives the caption a close box which, like Esc, reaches the dialog as IDCANCEL,
// so closing the question counts as Cancel and not as one of the three choices.
const KyWinDialogTemplate kSpurInitTestTemplate = {DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT,
                                                   0,
                                                   0,
                                                   0,
                                                   260,
                                                   134,
                                                   u"Error by entering initial data",
                                                   u"Microsoft Sans Serif",
                                                   8,
                                                   kSpurInitTestItems,
                                                   static_cast<int>(std::size(kSpurInitTestItems))};
