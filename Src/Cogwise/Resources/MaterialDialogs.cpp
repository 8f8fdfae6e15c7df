// Templates of the material dialogs: the list of steels (119), the properties of one (152) and the
// strength assistant (165).
#include "Resources/CogwiseDialogs.h"

#include "Resources/resource.h"

#include <commctrl.h>

#include <iterator>

namespace {

// Describes three dialogs as constant data: a list of steels, a form for the properties of one,
// and an assistant with choices, values and hints. Each array of controls is private to the file
// and is reached through the template that points to it, which is what other modules see. Rows are
// placed by hand in dialog units, so moving one means moving those below it and the template's
// height. The list here has no LVS_SHAREIMAGELISTS, so it destroys an image list given to it; do
// not hand it one that others still use. It also allows several rows to be selected.
const KyWinDialogItem kMaterialsItems[] = {
    {u"STATIC", u"", IDC_MATERIAL_BAR, WS_VISIBLE, 0, 4, 4, 80, 14, nullptr},
    {u"SysListView32", u"", IDC_MATERIAL_LIST, WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS, 0,
     4, 22, 392, 170, nullptr},
    {u"STATIC", u"", IDC_MATERIALS_HELP, WS_VISIBLE, 0, 4, 198, 14, 14, nullptr},
    {u"BUTTON", u"OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 290, 198, 50, 14, nullptr},
    {u"BUTTON", u"Cancel", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 0, 346, 198, 50, 14, nullptr},
};

// CBS_DROPDOWNLIST allows a choice but no typing. Without CBS_SORT the entries stay in the order
// they are added, so an index can stand for a value; adding the sort style would break such a use.
constexpr DWORD kDropList = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
// ES_AUTOHSCROLL lets a text longer than the field scroll sideways; without it typing would stop
// at the right edge.
constexpr DWORD kEdit = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
// Left-aligned statics wrap at words, so a long label only needs more height: 8 units for each
// line.
constexpr DWORD kLabel = WS_VISIBLE | SS_LEFT;

// Most rows are 16 units apart, with the label 2 units below the top of its field: a label at 8 to
// 16 is centred on a field at 6 to 18. Longer labels take two or three lines, 16 or 24 units, and
// push the next row down. A combo box's height includes its dropped list, so 80 units overlap
// later rows only while it is open. In the commentary field ES_WANTRETURN makes Enter start a new
// line instead of pressing OK. The check boxes toggle themselves, so code only has to read their
// state.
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

// Treatment classes and steel groups are owner-drawn lists of word-wrapped texts of their own
// heights; the symbol pictures are 32 x 16 units (48 x 26 pixels), the alternative ones 16 x 16.
constexpr DWORD kTextList =
    WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS | LBS_NOTIFY;
// BS_MULTILINE wraps the long texts into the two lines that the 20-unit height allows; without it
// they would be cut off on one line.
constexpr DWORD kCheck = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX | BS_MULTILINE;
// SS_BITMAP makes the static show a bitmap handed to it at run time, which the static does not
// take over. SS_NOTIFY makes it report clicks to the dialog; a static without it lets the mouse
// through to the window behind.
constexpr DWORD kPicture = WS_VISIBLE | SS_BITMAP | SS_NOTIFY;

// WS_GROUP on the shot button opens the radio group and WS_GROUP on the check box after the two
// buttons closes it; keep these rows together, since choosing one button clears the others of its
// group. Each value row is 20 units high: with its picture at 160, the edit is at 162 and the hint
// at 164. The A and B pictures of a pair share one place, beside the first and the last value row,
// and all start visible, so they overlap until one pair is hidden.
const KyWinDialogItem kCreateMaterialItems[] = {
    {u"LISTBOX", u"", IDC_CREATEMAT_CLASSES, kTextList, 0, 6, 6, 150, 80, nullptr},
    {u"LISTBOX", u"", IDC_CREATEMAT_GROUPS, kTextList, 0, 6, 90, 150, 110, nullptr},
    {u"BUTTON", u"Grinding burns and sharp grinding step on transitional surface absence are guaranteed",
     IDC_CREATEMAT_NO_BURNS, kCheck, 0, 164, 6, 160, 20, nullptr},
    {u"BUTTON",
     u"Shot (roller) reinforcement or electric-chemical treatment are carried out after transitional surface "
     u"grinding",
     IDC_CREATEMAT_AFTER_GRINDING, kCheck, 0, 164, 28, 160, 20, nullptr},
    {u"BUTTON", u"Shot, rollers", IDC_CREATEMAT_SHOT, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 164,
     50, 160, 10, nullptr},
    {u"BUTTON", u"Electric-chemical treatment", IDC_CREATEMAT_ELECTRO, WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 164, 62, 160,
     10, nullptr},
    {u"BUTTON", u"Automatic filling", IDC_CREATEMAT_AUTOMATIC, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 0,
     164, 76, 160, 10, nullptr},
    {u"STATIC", u"Recommend", IDC_CREATEMAT_RECOMMEND, kLabel, 0, 256, 90, 50, 8, nullptr},
    {u"STATIC", u"", IDC_CREATEMAT_LIMIT_PICTURE, kPicture, 0, 164, 100, 32, 16, nullptr},
    {u"EDIT", u"", IDC_CREATEMAT_LIMIT, kEdit, 0, 200, 102, 50, 12, nullptr},
    {u"STATIC", u"", IDC_CREATEMAT_LIMIT_HINT, kLabel, 0, 256, 104, 50, 8, nullptr},
    {u"STATIC", u"", IDC_CREATEMAT_PAIR_A_FIRST, kPicture, 0, 308, 100, 16, 16, nullptr},
    {u"STATIC", u"", IDC_CREATEMAT_PAIR_B_FIRST, kPicture, 0, 308, 100, 16, 16, nullptr},
    {u"STATIC", u"", IDC_CREATEMAT_GRINDING_PICTURE, kPicture, 0, 164, 120, 32, 16, nullptr},
    {u"EDIT", u"", IDC_CREATEMAT_GRINDING, kEdit, 0, 200, 122, 50, 12, nullptr},
    {u"STATIC", u"", IDC_CREATEMAT_GRINDING_HINT, kLabel, 0, 256, 124, 50, 8, nullptr},
    {u"STATIC", u"", IDC_CREATEMAT_STRENGTHENING_PICTURE, kPicture, 0, 164, 140, 32, 16, nullptr},
    {u"EDIT", u"", IDC_CREATEMAT_STRENGTHENING, kEdit, 0, 200, 142, 50, 12, nullptr},
    {u"STATIC", u"", IDC_CREATEMAT_STRENGTHENING_HINT, kLabel, 0, 256, 144, 50, 8, nullptr},
    {u"STATIC", u"", IDC_CREATEMAT_SAFETY_PICTURE, kPicture, 0, 164, 160, 32, 16, nullptr},
    {u"EDIT", u"", IDC_CREATEMAT_SAFETY, kEdit, 0, 200, 162, 50, 12, nullptr},
    {u"STATIC", u"", IDC_CREATEMAT_SAFETY_HINT, kLabel, 0, 256, 164, 50, 8, nullptr},
    {u"STATIC", u"", IDC_CREATEMAT_PEAK_PICTURE, kPicture, 0, 164, 180, 32, 16, nullptr},
    {u"EDIT", u"", IDC_CREATEMAT_PEAK, kEdit, 0, 200, 182, 50, 12, nullptr},
    {u"STATIC", u"", IDC_CREATEMAT_PEAK_HINT, kLabel, 0, 256, 184, 50, 8, nullptr},
    {u"STATIC", u"", IDC_CREATEMAT_PAIR_A_LAST, kPicture, 0, 308, 180, 16, 16, nullptr},
    {u"STATIC", u"", IDC_CREATEMAT_PAIR_B_LAST, kPicture, 0, 308, 180, 16, 16, nullptr},
    {u"STATIC", u"", IDC_CREATEMAT_HELP, WS_VISIBLE, 0, 6, 208, 14, 14, nullptr},
    {u"BUTTON", u"OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 218, 208, 50, 14, nullptr},
    {u"BUTTON", u"Cancel", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 0, 274, 208, 50, 14, nullptr},
};

} // namespace

// The only one of the three with WS_THICKFRAME, so its window can be resized. The size matches the
// controls: the list and the Cancel button both end at 396 of 400 units, and the buttons at 212 of
// 216.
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

// The check boxes and the commentary field end at 306 of 312 units, and the buttons at 278 of 282,
// so a longer check box text or a further row needs a larger size here.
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

// The font matters to the pictures: at this size a unit is a quarter of 6 pixels across and an
// eighth of 13 down, so 32 x 16 units give 48 x 26 pixels. Another font or size scales the
// controls but not the bitmaps, and the two would no longer match.
const KyWinDialogTemplate kCreateMaterialTemplate = {DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT,
                                                     0,
                                                     0,
                                                     0,
                                                     330,
                                                     228,
                                                     u"Filling of material properties",
                                                     u"MS Shell Dlg",
                                                     8,
                                                     kCreateMaterialItems,
                                                     static_cast<int>(std::size(kCreateMaterialItems))};
