// Templates of the bevel gear object dialog (219) and of its parameter table dialogs for straight
// (223) and circular teeth (224).
#include "Resources/CogwiseDialogs.h"

#include "Resources/resource.h"

#include <commctrl.h>

#include <iterator>

namespace {

// ES_AUTOHSCROLL lets typed text run past the right edge of the box. Without it, typing would stop
// once the 60-unit width was full.
constexpr DWORD kEdit = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
// ES_READONLY stops only the user's typing, so the program can still set the text. The tab stop
// inherited from kEdit stays, which lets the user reach a value, select it and copy it.
constexpr DWORD kReadOnly = kEdit | ES_READONLY;
// SS_LEFT wraps words that do not fit the width, and a label 8 units high has room for one line
// only. A longer caption therefore needs more width or more height.
constexpr DWORD kLabel = WS_VISIBLE | SS_LEFT;
// With CBS_DROPDOWNLIST the user can pick an entry but not type one. The height given in an item
// of this style is that of the opened list, such as 60 or 80, not of the closed box.
constexpr DWORD kDropList = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
// Windows clears the other radio buttons of the same group on a click. A group runs from one item
// with WS_GROUP up to the next such item, so the order of the items decides which buttons exclude
// each other.
constexpr DWORD kRadio = WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON;
// An ordinary push button has type value 0, so no BS_ flag is needed here. The OK items add
// BS_DEFPUSHBUTTON, which makes Enter press them.
constexpr DWORD kButton = WS_VISIBLE | WS_TABSTOP;
// A group box is only a drawn frame and takes no tab stop. The controls inside it are its
// siblings, so hiding or disabling the box leaves them as they are.
constexpr DWORD kGroup = WS_VISIBLE | BS_GROUPBOX;
// LVS_REPORT shows nothing useful until columns have been inserted at run time.
// LVS_SHAREIMAGELISTS means the control does not destroy its image lists, so whoever creates one
// must free it. LVS_SHOWSELALWAYS keeps the chosen line marked while the focus is on another
// control.
constexpr DWORD kList =
    WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS | LVS_SINGLESEL;
// WS_THICKFRAME makes the window resizable, although the positions in the item tables are fixed.
// DS_SETFONT is what makes the font name and size of the template count; all coordinates are in
// units derived from that font.
constexpr DWORD kFrame = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_SETFONT;

// The closing nullptr marks the end, as an item stores no count beside its list. The combo boxes
// using this list have no CBS_SORT, so index 0 is "I" and index 2 is "III"; reordering the entries
// would change what a stored index means.
const char16_t* const kForms[] = {u"I", u"II", u"III", nullptr};

// A field: its label on the left, its read-only edit on the right.
#define KY_FIELD(label, id, y)                                          \
  {u"STATIC", label, 0xFFFF, kLabel, 0, 6, (y) + 2, 150, 8, nullptr}, { \
    u"EDIT", u"", id, kReadOnly, 0, 160, y, 60, 12, nullptr             \
  }
// A control method: radio, nominal with its upper and lower deviations, height label and height.
#define KY_METHOD(radio, caption, nominal, upper, lower, label, heightCaption, height, y)               \
  {u"BUTTON", caption, radio,  kRadio | ((radio) == 1708 || (radio) == 1724 ? WS_GROUP : 0), 0, 236, y, \
   170,       10,      nullptr},                                                                        \
      {u"EDIT", u"", nominal, kReadOnly, 0, 410, (y)-2, 40, 12, nullptr},                               \
      {u"EDIT", u"", upper, kReadOnly, 0, 454, (y)-6, 30, 10, nullptr},                                 \
      {u"EDIT", u"", lower, kReadOnly, 0, 454, (y) + 5, 30, 10, nullptr},                               \
      {u"STATIC", heightCaption, label, kLabel, 0, 246, (y) + 16, 160, 8, nullptr}, {                   \
    u"EDIT", u"", height, kReadOnly, 0, 410, (y) + 14, 40, 12, nullptr                                  \
  }

// Item order is also tab order. Rows lie 14 units apart, from 6 to 216, each label 2 units below
// the top of its edit so that the text lines up. KY_METHOD adds six items per control method, 34
// units apart: for y = 50 the deviations stand at 44 and 55, the nominal at 48 and the height at
// 64. Only radio 1708 gets WS_GROUP, and the help item's WS_GROUP ends the group, so 1708 to 1712
// exclude each other although edits lie between them.
const KyWinDialogItem kBevelSTableItems[] = {
    KY_FIELD(u"Outer tangent pitch", IDC_BST_OUTER_MODULE, 6),
    KY_FIELD(u"Number of teeth", IDC_BST_TEETH, 20),
    KY_FIELD(u"Type of tooth", IDC_BST_TOOTH_TYPE, 34),
    {u"STATIC", u"Initial contour", 0xFFFF, kLabel, 0, 6, 50, 150, 8, nullptr},
    {u"EDIT", u"", IDC_BST_RACK, kEdit, 0, 160, 48, 60, 12, nullptr},
    KY_FIELD(u"Coefficient of displacement", IDC_BST_DISPLACEMENT, 62),
    KY_FIELD(u"Coefficient of tooth thickness change", IDC_BST_THICKNESS, 76),
    KY_FIELD(u"Angle of pitch cone", IDC_BST_PITCH_CONE, 90),
    KY_FIELD(u"Degree of accuracy", IDC_BST_ACCURACY, 104),
    KY_FIELD(u"Angle between axes", IDC_BST_SHAFT_ANGLE, 118),
    KY_FIELD(u"Average tangent pitch", IDC_BST_MEAN_MODULE, 132),
    KY_FIELD(u"Outer cone distance", IDC_BST_OUTER_CONE, 146),
    KY_FIELD(u"Average cone distance", IDC_BST_MEAN_CONE, 160),
    KY_FIELD(u"Average pitch diameter", IDC_BST_MEAN_DIAMETER, 174),
    KY_FIELD(u"Angle of dedendum cone", IDC_BST_ROOT_CONE, 188),
    KY_FIELD(u"Outer tooth height", IDC_BST_TOOTH_HEIGHT, 202),
    {u"STATIC", u"Part number of adjacent gear drawing", 0xFFFF, kLabel, 0, 6, 218, 150, 8, nullptr},
    {u"EDIT", u"", IDC_BST_PART_NUMBER, kEdit, 0, 160, 216, 60, 12, nullptr},
    {u"BUTTON", u"Data for teeth control", 0xFFFF, kGroup, 0, 230, 4, 260, 190, nullptr},
    KY_METHOD(1708, u"Constant tooth chord", 1714, 1426, 1715, 1716, u"Height to constant chord", 1425, 16),
    KY_METHOD(1709, u"Pitch thickness of tooth by chord", 1428, 1430, 1431, 1717, u"Height to pitch chord of tooth",
              1429, 50),
    KY_METHOD(1710, u"Thickness of tooth by chord in measured section", 1432, 1434, 1435, 1718,
              u"Tooth height to chord in measured section", 1433, 84),
    KY_METHOD(1711, u"Chord on concentric circle of diameter %g", 1440, 1442, 1443, 1719,
              u"Height to chord on circle of diameter %g", 1441, 118),
    KY_METHOD(1712, u"Chord on concentric circle of diameter %g in measured section", 1444, 1446, 1447, 1720,
              u"Height to chord on circle of diameter %g in measured section", 1445, 152),
    {u"STATIC", u"", IDC_BST_HELP, WS_VISIBLE | WS_GROUP, 0, 6, 236, 14, 14, nullptr},
    {u"BUTTON", u"OK", IDOK, kButton | BS_DEFPUSHBUTTON, 0, 384, 236, 50, 14, nullptr},
    {u"BUTTON", u"Cancel", IDCANCEL, kButton, 0, 440, 236, 50, 14, nullptr},
};

// Radio 1724 opens the group here, and KY_METHOD tests for that id by number, so renumbering the
// button means changing the macro too. The ids 1724, 1730, 1763, 1736 and 1744 neither follow each
// other nor rise steadily, so the method cannot be computed from an id. The axial form is shown
// but disabled, while the direction list starts empty and has to be filled at run time. Captions
// with %g are plain text to the template: the diameter must be formatted into both the radio
// caption and the height label.
const KyWinDialogItem kBevelCTableItems[] = {
    KY_FIELD(u"Average normal pitch", IDC_BCT_NORMAL_MODULE, 6),
    KY_FIELD(u"Number of teeth", IDC_BCT_TEETH, 20),
    KY_FIELD(u"Type of tooth", IDC_BCT_TOOTH_TYPE, 34),
    {u"STATIC", u"Axial form of tooth", 0xFFFF, kLabel, 0, 6, 50, 150, 8, nullptr},
    {u"COMBOBOX", u"", IDC_BCT_AXIAL_FORM, kDropList | WS_DISABLED, 0, 160, 48, 60, 60, kForms},
    KY_FIELD(u"Average angle of tooth inclination", IDC_BCT_HELIX, 62),
    {u"STATIC", u"Direction of tooth line", 0xFFFF, kLabel, 0, 6, 78, 150, 8, nullptr},
    {u"COMBOBOX", u"", IDC_BCT_DIRECTION, kDropList, 0, 160, 76, 60, 60, nullptr},
    {u"STATIC", u"Initial contour", 0xFFFF, kLabel, 0, 6, 92, 150, 8, nullptr},
    {u"EDIT", u"", IDC_BCT_RACK, kEdit, 0, 160, 90, 60, 12, nullptr},
    KY_FIELD(u"Coefficient of displacement", IDC_BCT_DISPLACEMENT, 104),
    KY_FIELD(u"Coefficient of tooth thickness change", IDC_BCT_THICKNESS, 118),
    KY_FIELD(u"Angle of pitch cone", IDC_BCT_PITCH_CONE, 132),
    KY_FIELD(u"Nominal diameter of tooth-cutting head", IDC_BCT_CUTTER, 146),
    KY_FIELD(u"Degree of accuracy", IDC_BCT_ACCURACY, 160),
    KY_FIELD(u"Angle between axes", IDC_BCT_SHAFT_ANGLE, 174),
    KY_FIELD(u"Outer tangent pitch", IDC_BCT_OUTER_MODULE, 188),
    KY_FIELD(u"Outer cone distance", IDC_BCT_OUTER_CONE, 202),
    KY_FIELD(u"Average cone distance", IDC_BCT_MEAN_CONE, 216),
    KY_FIELD(u"Average pitch diameter", IDC_BCT_MEAN_DIAMETER, 230),
    KY_FIELD(u"Angle of dedendum cone", IDC_BCT_ROOT_CONE, 244),
    KY_FIELD(u"Outer tooth height", IDC_BCT_TOOTH_HEIGHT, 258),
    {u"STATIC", u"Part number of adjacent gear drawing", 0xFFFF, kLabel, 0, 6, 274, 150, 8, nullptr},
    {u"EDIT", u"", IDC_BCT_PART_NUMBER, kEdit, 0, 160, 272, 60, 12, nullptr},
    {u"BUTTON", u"Data for teeth control", 0xFFFF, kGroup, 0, 230, 4, 260, 190, nullptr},
    KY_METHOD(1724, u"Constant tooth chord", 1726, 1728, 1729, 1725, u"Height to constant chord", 1727, 16),
    KY_METHOD(1730, u"Pitch thickness of tooth by chord", 1733, 1734, 1735, 1731, u"Height to pitch chord of tooth",
              1732, 50),
    KY_METHOD(1763, u"Thickness of tooth by chord in measured section", 1765, 1766, 1767, 1764,
              u"Tooth height to chord in measured section", 1768, 84),
    KY_METHOD(1736, u"Chord on concentric circle of diameter %g", 1737, 1738, 1739, 1741,
              u"Height to chord on circle of diameter %g", 1740, 118),
    KY_METHOD(1744, u"Chord on concentric circle of diameter %g in measured section", 1745, 1746, 1747, 1742,
              u"Height to chord on circle of diameter %g in measured section", 1743, 152),
    {u"STATIC", u"", IDC_BCT_HELP, WS_VISIBLE | WS_GROUP, 0, 6, 292, 14, 14, nullptr},
    {u"BUTTON", u"OK", IDOK, kButton | BS_DEFPUSHBUTTON, 0, 384, 292, 50, 14, nullptr},
    {u"BUTTON", u"Cancel", IDCANCEL, kButton, 0, 440, 292, 50, 14, nullptr},
};

#undef KY_FIELD
#undef KY_METHOD

// SysListView32 is a common control, so its class must be registered before the dialog is created,
// or the creation fails. CBS_SORT orders the analyses by text: the index of an entry is not the
// order in which it was added, and it can shift as others join. "Pinion" opens the radio group and
// the WS_GROUP on the label after "Gear" closes it, which keeps the arrow keys from moving on into
// the fields below. The entry rows run in steps of 14 from 24 to 164, with the list beneath them
// at 182.
const KyWinDialogItem kBevelGearItems[] = {
    {u"STATIC", u"Take from analysis", 0xFFFF, kLabel, 0, 6, 8, 70, 8, nullptr},
    {u"COMBOBOX", u"", IDC_BGR_ANALYSIS, kDropList | CBS_SORT, 0, 80, 6, 130, 80, nullptr},
    {u"STATIC", u"", IDC_BGR_PICK_BAR, WS_VISIBLE, 0, 214, 5, 14, 14, nullptr},
    {u"BUTTON", u"Pinion", IDC_BGR_PINION, kRadio | WS_GROUP, 0, 236, 8, 50, 10, nullptr},
    {u"BUTTON", u"Gear", IDC_BGR_GEAR, kRadio, 0, 290, 8, 50, 10, nullptr},
    {u"STATIC", u"Axial form of tooth", 0xFFFF, kLabel | WS_GROUP, 0, 6, 26, 150, 8, nullptr},
    {u"COMBOBOX", u"", IDC_BGR_FORM, kDropList, 0, 160, 24, 60, 60, kForms},
    {u"STATIC", u"Angle between axes", 0xFFFF, kLabel, 0, 6, 40, 150, 8, nullptr},
    {u"EDIT", u"", IDC_BGR_SUM, kEdit, 0, 160, 38, 60, 12, nullptr},
    {u"STATIC", u"Average angle of teeth inclination", 0xFFFF, kLabel, 0, 6, 54, 150, 8, nullptr},
    {u"EDIT", u"", IDC_BGR_HELIX, kEdit, 0, 160, 52, 60, 12, nullptr},
    {u"STATIC", u"Pitch", 0xFFFF, kLabel, 0, 6, 68, 150, 8, nullptr},
    {u"EDIT", u"", IDC_BGR_PITCH, kEdit, 0, 160, 66, 60, 12, nullptr},
    {u"STATIC", u"Number of teeth", 0xFFFF, kLabel, 0, 6, 82, 150, 8, nullptr},
    {u"EDIT", u"", IDC_BGR_TEETH, kEdit, 0, 160, 80, 60, 12, nullptr},
    {u"STATIC", u"Ring width", 0xFFFF, kLabel, 0, 6, 96, 150, 8, nullptr},
    {u"EDIT", u"", IDC_BGR_WIDTH, kEdit, 0, 160, 94, 60, 12, nullptr},
    {u"STATIC", u"Coefficient of displacement", 0xFFFF, kLabel, 0, 6, 110, 150, 8, nullptr},
    {u"EDIT", u"", IDC_BGR_DISPLACEMENT, kEdit, 0, 160, 108, 60, 12, nullptr},
    {u"STATIC", u"Teeth of adjacent gear", 0xFFFF, kLabel, 0, 6, 124, 150, 8, nullptr},
    {u"EDIT", u"", IDC_BGR_ADJACENT_TEETH, kEdit, 0, 160, 122, 60, 12, nullptr},
    {u"STATIC", u"Displacement of adjacent gear", 0xFFFF, kLabel, 0, 6, 138, 150, 8, nullptr},
    {u"EDIT", u"", IDC_BGR_ADJACENT_DISPLACEMENT, kEdit, 0, 160, 136, 60, 12, nullptr},
    {u"STATIC", u"Coefficient of tooth head angle", 0xFFFF, kLabel, 0, 6, 152, 150, 8, nullptr},
    {u"EDIT", u"", IDC_BGR_HEAD_ANGLE, kEdit, 0, 160, 150, 60, 12, nullptr},
    {u"STATIC", u"Nominal diameter of tooth-cutting head", 0xFFFF, kLabel, 0, 6, 166, 150, 8, nullptr},
    {u"EDIT", u"", IDC_BGR_CUTTER, kEdit, 0, 160, 164, 60, 12, nullptr},
    {u"SysListView32", u"", IDC_BGR_LIST, kList, 0, 6, 182, 340, 70, nullptr},
    {u"STATIC", u"", IDC_BGR_BAR, WS_VISIBLE, 0, 6, 258, 14, 14, nullptr},
    {u"BUTTON", u"Table...", IDC_BGR_TABLE, kButton, 0, 180, 258, 50, 14, nullptr},
    {u"BUTTON", u"OK", IDOK, kButton | BS_DEFPUSHBUTTON, 0, 240, 258, 50, 14, nullptr},
    {u"BUTTON", u"Cancel", IDCANCEL, kButton, 0, 296, 258, 50, 14, nullptr},
};

} // namespace

// The size leaves a margin of 6 around the last buttons: 440 + 50 + 6 = 496 wide and 236 + 14 + 6
// = 256 high. std::size takes the count from the array itself, so an added item is counted without
// further change. A const at namespace scope is visible to other files only if an extern
// declaration precedes it, so the include must stay.
const KyWinDialogTemplate kBevelSTableTemplate = {kFrame,
                                                  0,
                                                  0,
                                                  0,
                                                  496,
                                                  256,
                                                  u"Table of parameters of bevel straight-teeth ring",
                                                  u"Microsoft Sans Serif",
                                                  8,
                                                  kBevelSTableItems,
                                                  static_cast<int>(std::size(kBevelSTableItems))};

// This table has 20 rows on the left against 16 for straight teeth, and 4 rows of 14 units make
// the 56 by which it is higher: 256 + 56 = 312. A further row has to move the help item and both
// buttons down as well.
const KyWinDialogTemplate kBevelCTableTemplate = {kFrame,
                                                  0,
                                                  0,
                                                  0,
                                                  496,
                                                  312,
                                                  u"Table of parameters of bevel ring with circular teeth",
                                                  u"Microsoft Sans Serif",
                                                  8,
                                                  kBevelCTableItems,
                                                  static_cast<int>(std::size(kBevelCTableItems))};

// The same margin of 6 applies here: "Cancel" ends at 296 + 50 = 346 across and 258 + 14 = 272
// down, which gives 352 by 278. The item table has static storage, so the pointer kept here stays
// valid for the whole run.
const KyWinDialogTemplate kBevelGearTemplate = {kFrame,
                                                0,
                                                0,
                                                0,
                                                352,
                                                278,
                                                u"Bevel gear",
                                                u"Microsoft Sans Serif",
                                                8,
                                                kBevelGearItems,
                                                static_cast<int>(std::size(kBevelGearItems))};
