// The plug-in's dialog table, English (1033); other languages take these.
#include "resource.h"

#include <windows.h>

#include <commctrl.h>

#include <iterator>

namespace {

constexpr DWORD kRadio = BS_RADIOBUTTON | WS_TABSTOP | WS_VISIBLE;

// The coordinate choices sit indented under "Point + Bend Radius", to which they belong.
const KyWinDialogItem kExportBendingDataItems[] = {
    {u"BUTTON", u"Format", IDC_BMD_FORMAT_GROUP, BS_GROUPBOX | WS_VISIBLE, 0, 7, 7, 306, 92, nullptr},
    {u"BUTTON", u"Point + Bend Radius", IDC_BMD_POINT_FORMAT, kRadio | WS_GROUP, 0, 14, 20, 290, 10, nullptr},
    {u"BUTTON", u"Global coordinates", IDC_BMD_WORLD, kRadio, 0, 28, 34, 270, 10, nullptr},
    {u"BUTTON", u"Relational coordinates from start", IDC_BMD_FROM_START, kRadio, 0, 28, 47, 270, 10, nullptr},
    {u"BUTTON", u"Relational coordinates from end", IDC_BMD_FROM_END, kRadio, 0, 28, 60, 270, 10, nullptr},
    {u"BUTTON", u"Length + Rotation Angle of Bend Plane + Rotation Angle in Bend Plane + Bend Radius",
     IDC_BMD_STEP_FORMAT, kRadio, 0, 14, 76, 296, 10, nullptr},
    {u"BUTTON", u"Destination", IDC_BMD_DESTINATION_GROUP, BS_GROUPBOX | WS_VISIBLE, 0, 7, 104, 306, 38, nullptr},
    {u"BUTTON", u"MS Excel", IDC_BMD_WORKBOOK, kRadio | WS_GROUP, 0, 14, 117, 120, 10, nullptr},
    {u"BUTTON", u"Text Editor", IDC_BMD_TEXT_FILE, kRadio, 0, 14, 129, 120, 10, nullptr},
    {u"BUTTON", u"OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP | WS_VISIBLE, 0, 202, 150, 50, 14, nullptr},
    {u"BUTTON", u"Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, 263, 150, 50, 14, nullptr},
};

const KyWinDialogTemplate kExportBendingDataTemplate = {
    DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT,
    0,
    0,
    0,
    320,
    171,
    u"Bending Machine Data",
    u"MS Shell Dlg",
    8,
    kExportBendingDataItems,
    static_cast<int>(sizeof kExportBendingDataItems / sizeof kExportBendingDataItems[0])};

constexpr DWORD kGroupBox = BS_GROUPBOX | WS_VISIBLE;
constexpr DWORD kPush = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;

// The three choices on the left, the picture of the kit and the standards of its parts on
// the right.
const KyWinDialogItem kChooseKitItems[] = {
    {u"BUTTON", u"Environment", IDC_KIT_ENV_GROUP, kGroupBox, 0, 7, 7, 120, 42, nullptr},
    {u"BUTTON", u"Aggressive", IDC_KIT_AGGRESSIVE, kRadio | WS_GROUP, 0, 14, 19, 100, 10, nullptr},
    {u"BUTTON", u"Not Aggressive", IDC_KIT_NOT_AGGRESSIVE, kRadio, 0, 14, 32, 100, 10, nullptr},
    {u"BUTTON", u"Nipple Head", IDC_KIT_HEAD_GROUP, kGroupBox, 0, 7, 53, 120, 42, nullptr},
    {u"BUTTON", u"Spherical", IDC_KIT_SPHERICAL, kRadio | WS_GROUP, 0, 14, 65, 100, 10, nullptr},
    {u"BUTTON", u"Hemispherical", IDC_KIT_HEMISPHERICAL, kRadio, 0, 14, 78, 100, 10, nullptr},
    {u"BUTTON", u"Second end", IDC_KIT_SECOND_GROUP, kGroupBox, 0, 7, 99, 120, 55, nullptr},
    {u"BUTTON", u"Ask for Kit", IDC_KIT_ASK, kRadio | WS_GROUP, 0, 14, 111, 106, 10, nullptr},
    {u"BUTTON", u"Auto build the same Kit", IDC_KIT_SAME, kRadio, 0, 14, 124, 106, 10, nullptr},
    {u"BUTTON", u"Without Kit", IDC_KIT_NONE, kRadio, 0, 14, 137, 106, 10, nullptr},
    {u"STATIC", u"", IDC_KIT_PICTURE, SS_LEFT | WS_VISIBLE, 0, 134, 7, 150, 88, nullptr},
    {u"STATIC", u"GOST List", IDC_KIT_STANDARDS_LABEL, SS_LEFT | WS_VISIBLE, 0, 134, 99, 150, 9, nullptr},
    {u"RichEdit", u"", IDC_KIT_STANDARDS, ES_MULTILINE | ES_READONLY | WS_BORDER | WS_VISIBLE, 0, 134, 110, 150, 44,
     nullptr},
    {u"BUTTON", u"OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP | WS_VISIBLE, 0, 173, 162, 50, 14, nullptr},
    {u"BUTTON", u"Cancel", IDCANCEL, kPush, 0, 234, 162, 50, 14, nullptr},
};

const KyWinDialogTemplate kChooseKitTemplate = {DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT,
                                                0,
                                                0,
                                                0,
                                                291,
                                                183,
                                                u"Equipment Kit",
                                                u"MS Shell Dlg",
                                                8,
                                                kChooseKitItems,
                                                static_cast<int>(sizeof kChooseKitItems / sizeof kChooseKitItems[0])};

constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE;
constexpr DWORD kPlace = SS_LEFT | WS_VISIBLE;

// The segment number between its two step bars, the length and the radius under it; the
// alignment bar and its two radios below, the main bar and the buttons at the bottom.
const KyWinDialogItem kPipe2DModifyItems[] = {
    {u"BUTTON", u"Segment parameters", IDC_P2D_SEGMENT_GROUP, kGroupBox, 0, 7, 7, 150, 62, nullptr},
    {u"STATIC", u"Number", IDC_P2D_NUMBER_LABEL, SS_LEFT | WS_VISIBLE, 0, 14, 21, 50, 8, nullptr},
    {u"STATIC", u"Length", IDC_P2D_LENGTH_LABEL, SS_LEFT | WS_VISIBLE, 0, 14, 37, 50, 8, nullptr},
    {u"STATIC", u"Bend radius", IDC_P2D_RADIUS_LABEL, SS_LEFT | WS_VISIBLE, 0, 14, 53, 50, 8, nullptr},
    {u"STATIC", u"", IDC_P2D_PREVIOUS_BAR, kPlace, 0, 70, 19, 10, 12, nullptr},
    {u"EDIT", u"", IDC_P2D_NUMBER, kEdit | ES_CENTER | ES_NUMBER, 0, 84, 19, 44, 12, nullptr},
    {u"STATIC", u"", IDC_P2D_NEXT_BAR, kPlace, 0, 132, 19, 10, 12, nullptr},
    {u"EDIT", u"", IDC_P2D_LENGTH, kEdit, 0, 70, 35, 72, 12, nullptr},
    {u"EDIT", u"", IDC_P2D_RADIUS, kEdit, 0, 70, 51, 72, 12, nullptr},
    {u"BUTTON", u"Alignment", IDC_P2D_ALIGN_GROUP, kGroupBox, 0, 7, 73, 150, 58, nullptr},
    {u"STATIC", u"", IDC_P2D_ALIGN_BAR, kPlace, 0, 14, 84, 136, 14, nullptr},
    {u"STATIC", u"", IDC_P2D_LINE, SS_ETCHEDFRAME | WS_VISIBLE, 0, 14, 101, 136, 1, nullptr},
    {u"BUTTON", u"Fix beginning of segment", IDC_P2D_FIX_BEGIN, kRadio | WS_GROUP, 0, 14, 105, 130, 10, nullptr},
    {u"BUTTON", u"Fix ending of segment", IDC_P2D_FIX_END, kRadio, 0, 14, 117, 130, 10, nullptr},
    {u"STATIC", u"", IDC_P2D_MAIN_BAR, kPlace, 0, 7, 137, 80, 14, nullptr},
    {u"BUTTON", u"OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP | WS_VISIBLE, 0, 7, 155, 70, 14, nullptr},
    {u"BUTTON", u"Cancel", IDCANCEL, kPush, 0, 87, 155, 70, 14, nullptr},
};

const KyWinDialogTemplate kPipe2DModifyTemplate = {
    DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT,
    0,
    0,
    0,
    164,
    176,
    u"Edit Pipe",
    u"MS Shell Dlg",
    8,
    kPipe2DModifyItems,
    static_cast<int>(sizeof kPipe2DModifyItems / sizeof kPipe2DModifyItems[0])};

// The path list on the left; the segment tools (steps, alignment, aligned end and offset)
// and the tool bar on the right, the pipe length and the buttons under them.
const KyWinDialogItem kPipe3DModifyItems[] = {
    {u"SysListView32", u"", IDC_P3M_LIST,
     LVS_REPORT | LVS_SINGLESEL | LVS_OWNERDRAWFIXED | WS_BORDER | WS_TABSTOP | WS_VISIBLE, WS_EX_CLIENTEDGE, 7, 7, 170,
     136, nullptr},
    {u"BUTTON", u"Align pipe segments", IDC_P3M_ALIGN_GROUP, kGroupBox, 0, 183, 4, 100, 64, nullptr},
    {u"STATIC", u"", IDC_P3M_PREVIOUS_BAR, kPlace, 0, 190, 15, 12, 12, nullptr},
    {u"EDIT", u"", IDC_P3M_SEGMENT, kEdit | ES_CENTER | ES_NUMBER, 0, 206, 15, 50, 12, nullptr},
    {u"STATIC", u"", IDC_P3M_NEXT_BAR, kPlace, 0, 260, 15, 12, 12, nullptr},
    {u"STATIC", u"", IDC_P3M_ALIGN_BAR, kPlace, 0, 190, 31, 70, 14, nullptr},
    {u"STATIC", u"", IDC_P3M_ALIGN_END_BAR, kPlace, 0, 262, 31, 14, 14, nullptr},
    {u"STATIC", u"L", IDC_P3M_OFFSET_LABEL, SS_LEFT | WS_VISIBLE, 0, 190, 51, 10, 8, nullptr},
    {u"EDIT", u"", IDC_P3M_OFFSET, kEdit, 0, 202, 49, 74, 12, nullptr},
    {u"BUTTON", u"Tools", IDC_P3M_TOOLS_GROUP, kGroupBox, 0, 183, 71, 100, 30, nullptr},
    {u"STATIC", u"", IDC_P3M_UCS_BAR, kPlace, 0, 190, 82, 30, 14, nullptr},
    {u"STATIC", u"", IDC_P3M_HELP_BAR, kPlace, 0, 236, 82, 30, 14, nullptr},
    {u"STATIC", u"", IDC_P3M_LENGTH_ICON, SS_ICON | WS_VISIBLE, 0, 183, 107, 14, 12, nullptr},
    {u"EDIT", u"", IDC_P3M_LENGTH, kEdit | WS_DISABLED, 0, 201, 107, 82, 12, nullptr},
    {u"BUTTON", u"OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP | WS_VISIBLE, 0, 183, 129, 48, 14, nullptr},
    {u"BUTTON", u"Cancel", IDCANCEL, kPush, 0, 235, 129, 48, 14, nullptr},
};

const KyWinDialogTemplate kPipe3DModifyTemplate = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT,
    0,
    0,
    0,
    290,
    150,
    u"Edit Pipe",
    u"Microsoft Sans Serif",
    8,
    kPipe3DModifyItems,
    static_cast<int>(sizeof kPipe3DModifyItems / sizeof kPipe3DModifyItems[0])};

constexpr DWORD kNumberEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE;
constexpr DWORD kIcon = SS_ICON | WS_VISIBLE;

// The 3D pipe creation dialog: base plane and direction bars on the left above the UCS
// group and the distance to a face; the typed offset, the polar values and the bend
// radius on the right; the full length, the tool bar, the main bar and the buttons below.
const KyWinDialogItem kPipe3DCreateItems[] = {
    {u"BUTTON", u"OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, 64, 194, 50, 15, nullptr},
    {u"BUTTON", u"Cancel", IDCANCEL, kPush, 0, 118, 194, 50, 15, nullptr},
    {u"BUTTON", u"Plane", IDC_P3C_PLANE_GROUP, kGroupBox, 0, 4, 4, 80, 32, nullptr},
    {u"STATIC", u"", IDC_P3C_PLANE_BAR, kPlace, 0, 10, 15, 70, 16, nullptr},
    {u"BUTTON", u"Direction", IDC_P3C_DIRECTION_GROUP, kGroupBox, 0, 4, 40, 80, 32, nullptr},
    {u"STATIC", u"", IDC_P3C_DIRECTION_BAR, kPlace, 0, 10, 51, 70, 16, nullptr},
    {u"BUTTON", u"", IDC_P3C_OFFSET_GROUP, kGroupBox, 0, 88, 4, 80, 68, nullptr},
    {u"STATIC", u"", IDC_P3C_DX_ICON, kIcon, 0, 94, 14, 11, 11, nullptr},
    {u"EDIT", u"", IDC_P3C_DX, kNumberEdit, 0, 108, 14, 54, 12, nullptr},
    {u"STATIC", u"", IDC_P3C_DY_ICON, kIcon, 0, 94, 32, 11, 11, nullptr},
    {u"EDIT", u"", IDC_P3C_DY, kNumberEdit, 0, 108, 32, 54, 12, nullptr},
    {u"STATIC", u"", IDC_P3C_DZ_ICON, kIcon, 0, 94, 50, 11, 11, nullptr},
    {u"EDIT", u"", IDC_P3C_DZ, kNumberEdit, 0, 108, 50, 54, 12, nullptr},
    {u"BUTTON", u"", IDC_P3C_POLAR_GROUP, kGroupBox, 0, 88, 73, 80, 46, nullptr},
    {u"STATIC", u"", IDC_P3C_LENGTH_ICON, kIcon, 0, 94, 83, 11, 11, nullptr},
    {u"EDIT", u"", IDC_P3C_LENGTH, kNumberEdit, 0, 108, 83, 54, 12, nullptr},
    {u"STATIC", u"", IDC_P3C_ANGLE_ICON, kIcon, 0, 94, 101, 11, 11, nullptr},
    {u"EDIT", u"", IDC_P3C_ANGLE, kNumberEdit, 0, 108, 101, 54, 12, nullptr},
    {u"BUTTON", u"", IDC_P3C_RADIUS_GROUP, kGroupBox, 0, 88, 120, 80, 29, nullptr},
    {u"STATIC", u"", IDC_P3C_RADIUS_ICON, kIcon, 0, 94, 132, 11, 11, nullptr},
    {u"EDIT", u"", IDC_P3C_RADIUS, kNumberEdit, 0, 108, 132, 54, 12, nullptr},
    {u"BUTTON", u"UCS", static_cast<WORD>(-1), kGroupBox, 0, 4, 73, 79, 46, nullptr},
    {u"STATIC", u"", IDC_P3C_PREVIOUS_BAR, kPlace, 0, 10, 85, 12, 12, nullptr},
    {u"EDIT", u"", IDC_P3C_POINT_NUMBER, kNumberEdit | ES_NUMBER, 0, 26, 85, 30, 12, nullptr},
    {u"STATIC", u"", IDC_P3C_NEXT_BAR, kPlace, 0, 60, 85, 12, 12, nullptr},
    {u"STATIC", u"", IDC_P3C_UCS_BAR, kPlace, 0, 10, 100, 60, 14, nullptr},
    {u"BUTTON", u"", IDC_P3C_FACE_GROUP, kGroupBox, 0, 4, 120, 79, 29, nullptr},
    {u"STATIC", u"", IDC_P3C_DISTANCE_ICON, kIcon, 0, 10, 132, 11, 11, nullptr},
    {u"EDIT", u"", IDC_P3C_DISTANCE, kNumberEdit, 0, 24, 132, 54, 12, nullptr},
    {u"STATIC", u"", IDC_P3C_FULL_LENGTH, SS_CENTER | SS_SUNKEN | WS_VISIBLE, 0, 4, 154, 164, 14, nullptr},
    {u"STATIC", u"", IDC_P3C_TOOL_BAR, kPlace, 0, 4, 172, 164, 15, nullptr},
    {u"STATIC", u"", IDC_P3C_MAIN_BAR, kPlace, 0, 4, 194, 50, 15, nullptr},
};

const KyWinDialogTemplate kPipe3DCreateTemplate = {
    DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT,
    0,
    0,
    0,
    172,
    213,
    u"Create Pipe",
    u"Microsoft Sans Serif",
    8,
    kPipe3DCreateItems,
    static_cast<int>(sizeof kPipe3DCreateItems / sizeof kPipe3DCreateItems[0])};
// The builder's part dialogs: the grid on the left, the preview's place on the right, the
// tool bar's place and OK / Cancel below. Sizable: the window keeps its first size as the least.
const KyWinDialogItem kPartDialogItems[] = {
    {u"BUTTON", u"OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, 351, 206, 50, 15, nullptr},
    {u"BUTTON", u"Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, 406, 206, 50, 15, nullptr},
    {u"STATIC", u"", 1292, SS_BITMAP | WS_VISIBLE, 0, 242, 4, 214, 198, nullptr},
    {WC_LISTVIEWW, u"", 1291,
     LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 0, 4, 4,
     233, 198, nullptr},
    {u"STATIC", u"", 1263, SS_LEFT | WS_VISIBLE, 0, 4, 205, 51, 14, nullptr},
};

const KyWinDialogTemplate kPartDialogTemplate = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_SETFONT,
    0,
    0,
    0,
    460,
    225,
    u"",
    u"MS Shell Dlg",
    8,
    kPartDialogItems,
    static_cast<int>(sizeof kPartDialogItems / sizeof kPartDialogItems[0])};
// The route wizard's frame: the title line on top, the page's place, the help and the
// navigation bars' places below.
const KyWinDialogItem kRouteWizardItems[] = {
    {u"STATIC", u"", IDC_RW_TITLE, SS_LEFT | SS_SUNKEN | WS_VISIBLE, 0, 4, 4, 224, 12, nullptr},
    {u"BUTTON", u"", IDC_RW_PAGE_PLACE, BS_GROUPBOX, 0, 4, 18, 224, 236, nullptr},
    {u"STATIC", u"", IDC_RW_HELP_BAR, kPlace, 0, 4, 258, 40, 14, nullptr},
    {u"STATIC", u"", IDC_RW_NAV_BAR, kPlace, 0, 100, 258, 128, 14, nullptr},
};

const KyWinDialogTemplate kRouteWizardTemplate = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_SETFONT,
    0,
    0,
    0,
    232,
    276,
    u"Pipeline designing master",
    u"MS Shell Dlg",
    8,
    kRouteWizardItems,
    static_cast<int>(sizeof kRouteWizardItems / sizeof kRouteWizardItems[0])};

constexpr DWORD kAutoRadio = BS_AUTORADIOBUTTON | WS_TABSTOP | WS_VISIBLE;

// The routing page: the mode bar on top; plane, direction, bending and tools; the two kinds
// of coordinates, each edit with its icon on the left and its measure button's place on the
// right; Enter below with its icon.
const KyWinDialogItem kRoutingPageItems[] = {
    {u"BUTTON", u"Design mode", IDC_RP_MODE_GROUP, kGroupBox, 0, 0, 0, 220, 52, nullptr},
    {u"STATIC", u"", IDC_RP_MODE_BAR, kPlace, 0, 6, 10, 208, 40, nullptr},
    {u"BUTTON", u"Plane", IDC_P3C_PLANE_GROUP, kGroupBox, 0, 0, 54, 70, 28, nullptr},
    {u"STATIC", u"", IDC_RP_PLANE_BAR, kPlace, 0, 6, 64, 60, 15, nullptr},
    {u"BUTTON", u"Direction", IDC_P3C_DIRECTION_GROUP, kGroupBox, 0, 74, 54, 70, 28, nullptr},
    {u"STATIC", u"", IDC_RP_DIRECTION_BAR, kPlace, 0, 80, 64, 60, 15, nullptr},
    {u"BUTTON", u"Bending", 1249, kGroupBox, 0, 148, 54, 72, 46, nullptr},
    {u"BUTTON", u"Enable", IDC_RP_BENDING, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 0, 154, 64, 60, 10, nullptr},
    {u"STATIC", u"", IDC_P3C_RADIUS_ICON, kIcon, 0, 154, 78, 10, 12, nullptr},
    {u"EDIT", u"", IDC_P3C_RADIUS, kEdit, 0, 166, 78, 32, 12, nullptr},
    {u"STATIC", u"", 1290, kPlace, 0, 200, 78, 14, 12, nullptr},
    {u"BUTTON", u"Tools", 1258, kGroupBox, 0, 0, 84, 144, 40, nullptr},
    {u"STATIC", u"", IDC_RP_TOOLS_BAR, kPlace, 0, 6, 94, 132, 28, nullptr},
    {u"BUTTON", u"Coordinates", IDC_P3C_OFFSET_GROUP, kGroupBox, 0, 0, 126, 220, 92, nullptr},
    {u"BUTTON", u"Orthogonal", IDC_RP_ORTHOGONAL, kAutoRadio | WS_GROUP, 0, 6, 136, 100, 10, nullptr},
    {u"STATIC", u"", IDC_P3C_DX_ICON, kIcon, 0, 6, 148, 10, 12, nullptr},
    {u"EDIT", u"", IDC_P3C_DX, kEdit, 0, 18, 148, 68, 12, nullptr},
    {u"STATIC", u"", 1285, kPlace, 0, 88, 148, 14, 12, nullptr},
    {u"STATIC", u"", IDC_P3C_DY_ICON, kIcon, 0, 6, 162, 10, 12, nullptr},
    {u"EDIT", u"", IDC_P3C_DY, kEdit, 0, 18, 162, 68, 12, nullptr},
    {u"STATIC", u"", 1286, kPlace, 0, 88, 162, 14, 12, nullptr},
    {u"STATIC", u"", IDC_P3C_DZ_ICON, kIcon, 0, 6, 176, 10, 12, nullptr},
    {u"EDIT", u"", IDC_P3C_DZ, kEdit, 0, 18, 176, 68, 12, nullptr},
    {u"STATIC", u"", 1287, kPlace, 0, 88, 176, 14, 12, nullptr},
    {u"BUTTON", u"Polar", IDC_RP_POLAR, kAutoRadio, 0, 112, 136, 100, 10, nullptr},
    {u"STATIC", u"", IDC_P3C_LENGTH_ICON, kIcon, 0, 112, 148, 10, 12, nullptr},
    {u"EDIT", u"", IDC_P3C_LENGTH, kEdit, 0, 124, 148, 68, 12, nullptr},
    {u"STATIC", u"", 1288, kPlace, 0, 194, 148, 14, 12, nullptr},
    {u"STATIC", u"", IDC_P3C_ANGLE_ICON, kIcon, 0, 112, 162, 10, 12, nullptr},
    {u"EDIT", u"", IDC_P3C_ANGLE, kEdit, 0, 124, 162, 68, 12, nullptr},
    {u"STATIC", u"", 1289, kPlace, 0, 194, 162, 14, 12, nullptr},
    {u"BUTTON", u"Enter", IDC_RP_ENTER, kPush, 0, 124, 196, 50, 14, nullptr},
    {u"STATIC", u"", IDC_RP_ENTER_ICON, kIcon, 0, 112, 197, 10, 12, nullptr},
};

const KyWinDialogTemplate kRoutingPageTemplate = {
    WS_CHILD | DS_CONTROL | DS_SETFONT,
    0,
    0,
    0,
    220,
    234,
    u"",
    u"MS Shell Dlg",
    8,
    kRoutingPageItems,
    static_cast<int>(sizeof kRoutingPageItems / sizeof kRoutingPageItems[0])};

// The dimension value popup: the tool bar's place and the value edit.
const KyWinDialogItem kDimensionPopupItems[] = {
    {u"STATIC", u"", IDC_DVP_BAR, kPlace, 0, 2, 2, 80, 14, nullptr},
    {u"EDIT", u"", IDC_DVP_VALUE, kEdit, 0, 86, 3, 50, 12, nullptr},
};

const KyWinDialogTemplate kDimensionPopupTemplate = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT,
    0,
    0,
    0,
    140,
    18,
    u"Dimensions",
    u"MS Shell Dlg",
    8,
    kDimensionPopupItems,
    static_cast<int>(sizeof kDimensionPopupItems / sizeof kDimensionPopupItems[0])};

// The route wizard's fitting types page: the tree of the catalogue's folders fills it.
const KyWinDialogItem kFittingTypesPageItems[] = {
    {WC_TREEVIEWW, u"", IDC_FTP_TREE, WS_BORDER | WS_TABSTOP | WS_VISIBLE, 0, 3, 3, 214, 228, nullptr},
};

const KyWinDialogTemplate kFittingTypesPageTemplate = {
    WS_CHILD | DS_CONTROL | DS_SETFONT,
    0,
    0,
    0,
    220,
    234,
    u"",
    u"MS Shell Dlg",
    8,
    kFittingTypesPageItems,
    static_cast<int>(sizeof kFittingTypesPageItems / sizeof kFittingTypesPageItems[0])};

// The fitting preview window: the picture's place; the window squares itself when it opens.
const KyWinDialogItem kFittingPreviewItems[] = {
    {u"STATIC", u"", IDC_FPW_PICTURE, SS_BITMAP | WS_VISIBLE, 0, 3, 3, 94, 94, nullptr},
};

const KyWinDialogTemplate kFittingPreviewTemplate = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_SETFONT,
    WS_EX_TOOLWINDOW,
    0,
    0,
    100,
    100,
    u"Preview",
    u"MS Shell Dlg",
    8,
    kFittingPreviewItems,
    static_cast<int>(sizeof kFittingPreviewItems / sizeof kFittingPreviewItems[0])};

// The pipeline settings page: the type line, the tubes with their tool bar's place, the
// parameters below; the page lays them out when it is sized (sizes ours).
const KyWinDialogItem kPipelineSettingsPageItems[] = {
    {u"STATIC", u"Pipeline type:", IDC_PSP_TYPE_LABEL, SS_LEFT | WS_VISIBLE, 0, 3, 3, 214, 9, nullptr},
    {u"COMBOBOX", u"", IDC_PSP_TYPE, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE, 0, 3, 14, 214, 100,
     nullptr},
    {u"STATIC", u"Tubes:", IDC_PSP_TUBES_LABEL, SS_LEFT | WS_VISIBLE, 0, 3, 35, 160, 9, nullptr},
    {u"STATIC", u"", IDC_PSP_TOOLBAR, kPlace, 0, 167, 31, 50, 14, nullptr},
    {WC_LISTVIEWW, u"", IDC_PSP_TUBES,
     LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 0, 3, 47, 214, 85, nullptr},
    {u"STATIC", u"Parameters:", IDC_PSP_PARAMS_LABEL, SS_LEFT | WS_VISIBLE, 0, 3, 136, 214, 9, nullptr},
    {WC_LISTVIEWW, u"", IDC_PSP_PARAMS,
     LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 0, 3, 147, 214, 84, nullptr},
};
// The place fittings page: the manual bar's three rows, the automatic bar's row and the
// "Tools" box with the suppress switch (sizes ours).
const KyWinDialogItem kPlaceFittingsPageItems[] = {
    {u"BUTTON", u"Manual control", IDC_PFP_MANUAL_GROUP, kGroupBox, 0, 0, 0, 220, 76, nullptr},
    {u"STATIC", u"", IDC_PFP_MANUAL_BAR, kPlace, 0, 6, 10, 208, 62, nullptr},
    {u"BUTTON", u"Auto execution", IDC_PFP_AUTO_GROUP, kGroupBox, 0, 0, 78, 220, 34, nullptr},
    {u"STATIC", u"", IDC_PFP_AUTO_BAR, kPlace, 0, 6, 88, 100, 20, nullptr},
    {u"BUTTON", u"Tools", IDC_PFP_TOOLS_GROUP, kGroupBox, 0, 0, 114, 220, 120, nullptr},
    {u"BUTTON", u"Suppress fittings", IDC_PFP_SUPPRESS, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 0, 6, 126, 196, 10,
     nullptr},
};

// The select armature page: the tree of categories and references with its tool bar's place,
// the parameter list below; the page lays them out when it is sized.
const KyWinDialogItem kSelectArmaturePageItems[] = {
    {u"STATIC", u"Fittings:", IDC_SAP_TREE_LABEL, SS_LEFT | WS_VISIBLE, 0, 3, 5, 140, 9, nullptr},
    {u"STATIC", u"", IDC_SAP_TOOLBAR_PLACE, SS_LEFT | WS_VISIBLE, 0, 150, 2, 66, 14, nullptr},
    {WC_TREEVIEWW, u"", IDC_SAP_TREE, WS_BORDER | WS_TABSTOP | WS_VISIBLE, 0, 3, 18, 214, 140, nullptr},
    {u"STATIC", u"Parameters:", IDC_SAP_LIST_LABEL, SS_LEFT | WS_VISIBLE, 0, 3, 162, 214, 9, nullptr},
    {WC_LISTVIEWW, u"", IDC_SAP_LIST, LVS_REPORT | LVS_OWNERDRAWFIXED | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 0, 3, 174,
     214, 57, nullptr},
};

constexpr KyWinDialogTemplate WizardPageOf(const KyWinDialogItem* items, int count) {
  return {WS_CHILD | DS_CONTROL | DS_SETFONT, 0, 0, 0, 220, 234, u"", u"MS Shell Dlg", 8, items, count};
}
const KyWinDialogTemplate kPlaceFittingsPageTemplate =
    WizardPageOf(kPlaceFittingsPageItems, static_cast<int>(std::size(kPlaceFittingsPageItems)));
const KyWinDialogTemplate kPipelineSettingsPageTemplate =
    WizardPageOf(kPipelineSettingsPageItems, static_cast<int>(std::size(kPipelineSettingsPageItems)));
const KyWinDialogTemplate kSelectArmaturePageTemplate =
    WizardPageOf(kSelectArmaturePageItems, static_cast<int>(std::size(kSelectArmaturePageItems)));
} // namespace

KYWIN_DIALOG_TABLE = {
    {1033, IDD_PART_DIALOG, &kPartDialogTemplate},
    {1033, IDD_EXPORT_BENDING_DATA, &kExportBendingDataTemplate},
    {1033, IDD_CHOOSE_KIT, &kChooseKitTemplate},
    {1033, IDD_PIPE2D_MODIFY, &kPipe2DModifyTemplate},
    {1033, IDD_PIPE3D_MODIFY, &kPipe3DModifyTemplate},
    {1033, IDD_P3C_CREATE, &kPipe3DCreateTemplate},
    {1033, IDD_ROUTE_WIZARD, &kRouteWizardTemplate},
    {1033, IDD_ROUTING_PAGE, &kRoutingPageTemplate},
    {1033, IDD_DIMENSION_POPUP, &kDimensionPopupTemplate},
    {1033, IDD_FITTING_TYPES_PAGE, &kFittingTypesPageTemplate},
    {1033, IDD_PIPELINE_SETTINGS_PAGE, &kPipelineSettingsPageTemplate},
    {1033, IDD_SELECT_ARMATURE_PAGE, &kSelectArmaturePageTemplate},
    {1033, IDD_PLACE_FITTINGS_PAGE, &kPlaceFittingsPageTemplate},
    {1033, IDD_FITTING_PREVIEW, &kFittingPreviewTemplate},
    {0, 0, nullptr},
};

// The pictures of the 2D pipe dialog's bars: the five alignments and undo, the two steps,
// and help, base parameters, copy and extend.
KYWIN_BITMAP_TABLE = {
    {1033, IDB_P2D_ALIGN, 6, 16, 15},
    {1033, IDB_P2D_PREVIOUS, 1, 10, 10},
    {1033, IDB_P2D_NEXT, 1, 10, 10},
    {1033, IDB_P2D_MAIN, 4, 16, 15},
    // The 3D pipe creation dialog's bars and label icons.
    {1033, IDB_P3C_PLANES, 3, 24, 15},
    {1033, IDB_P3C_AXES, 3, 24, 15},
    {1033, IDB_P3C_TOOLS, 9, 20, 20},
    {1033, IDB_P3C_UCS, 2, 18, 18},
    {1033, IDB_P3C_PREVIOUS, 1, 16, 15},
    {1033, IDB_P3C_NEXT, 1, 16, 15},
    {1033, IDB_P3C_MAIN, 2, 16, 15},
    {1033, IDB_P3C_POLAR_LABELS, 3, 16, 16},
    {1033, IDB_P3C_OFFSET_LABELS, 5, 16, 16},
    // The 3D pipe edit dialog's bars and the length icon.
    {1033, IDB_P3M_ALIGN, 4, 20, 20},
    {1033, IDB_P3M_HELP, 2, 16, 15},
    {1033, IDB_P3M_UCS, 2, 20, 20},
    {1033, IDB_P3M_ALIGN_END, 2, 20, 20},
    {1033, IDB_P3M_LENGTH, 1, 20, 16},
    // The part dialogs' bar: help, hidden, display; restore the view.
    {1033, IDB_PART_DIALOG_TOOLS, 3, 16, 16},
    {1033, IDB_PART_DIALOG_VIEW, 1, 16, 16},
    // The route wizard's navigation bar: back, next, OK, cancel.
    {1033, IDB_RW_NAVIGATION, 4, 32, 16},
    // The dimension value popup's tool-bar and edit-mode images (1 to 14 of its list).
    {1033, IDB_DVP_IMAGES, 14, 16, 16},
    // The routing page's bars: seventeen modes, planes and axes greyed, and the six tools.
    {1033, IDB_RP_MODES, 17, 32, 20},
    {1033, IDB_RP_MODES_DISABLED, 17, 32, 20},
    {1033, IDB_RP_PLANES_DISABLED, 3, 24, 15},
    {1033, IDB_RP_AXES_DISABLED, 3, 24, 15},
    {1033, IDB_RP_TOOLS, 6, 24, 20},
    // The place fittings page's bars, normal and disabled.
    {1033, IDB_PFP_MANUAL, 13, 32, 20},
    {1033, IDB_PFP_MANUAL_DISABLED, 13, 32, 20},
    {1033, IDB_PFP_AUTO, 2, 32, 20},
    {1033, IDB_PFP_AUTO_DISABLED, 2, 32, 20},
    // The pictures of fitting kinds and states, also the select armature page's tree images and
    // the pipeline settings page's tube states.
    {1033, IDB_RW_FITTING_KINDS, 18, 15, 15},
    // The tool bar of the pipeline settings and the select armature pages: add, erase, edit and
    // preview, plain and greyed.
    {1033, IDB_PSP_TOOLS, 4, 16, 15},
    {1033, IDB_PSP_TOOLS_DISABLED, 4, 16, 15},
    {0, 0, 0, 0, 0},
};
