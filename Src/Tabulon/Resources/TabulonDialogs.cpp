// The plug-in's dialog templates and its tool-bar resource. Positions and sizes are dialog units
// (x, y, width, height), so a test can measure a moved control against these numbers.

#include "resource.h"

#include <commctrl.h>

#include <iterator>

namespace {

constexpr DWORD kLabel = SS_LEFT;
constexpr DWORD kCheck = WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD kRadio = WS_TABSTOP | BS_AUTORADIOBUTTON;
constexpr DWORD kPush = WS_TABSTOP;
constexpr DWORD kEdit = WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
constexpr DWORD kDropList = WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
constexpr DWORD kDropDown = WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN;
constexpr DWORD kModal = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT;
// A page lives inside the settings dialog: a child that takes part in its keyboard handling.
constexpr DWORD kPage = WS_CHILD | DS_CONTROL | DS_SETFONT;
constexpr WORD kNoId = 0xFFFF;

#define KY_ITEMS(items) items, static_cast<int>(std::size(items))

// 27718: the frame. The pages are placed inside the tab control at run time.
const KyWinDialogItem kStyleItems[] = {
    {u"SysTabControl32", u"", IDC_STYLE_TABS, WS_VISIBLE | WS_TABSTOP, 0, 4, 4, 322, 222, nullptr},
    {u"STATIC", u"", IDC_STYLE_HELP_PLACE, WS_VISIBLE, 0, 4, 232, 14, 14, nullptr},
    {u"BUTTON", u"Save", IDC_STYLE_SAVE, WS_VISIBLE | kPush, 0, 160, 232, 50, 14, nullptr},
    {u"BUTTON", u"OK", IDOK, WS_VISIBLE | kPush | BS_DEFPUSHBUTTON, 0, 216, 232, 50, 14, nullptr},
    {u"BUTTON", u"Cancel", IDCANCEL, WS_VISIBLE | kPush, 0, 272, 232, 50, 14, nullptr},
};
const KyWinDialogTemplate kStyleTemplate = {
    kModal, 0, 0, 0, 330, 252, u"Specification style settings", u"MS Shell Dlg", 8, KY_ITEMS(kStyleItems)};
const KyWinDialogTemplate kStyleTemplateRu = {
    kModal, 0, 0, 0, 330, 252, u"Настройки типа спецификации", u"MS Shell Dlg", 8, KY_ITEMS(kStyleItems)};

// 27737: a new name.
const KyWinDialogItem kNameItems[] = {
    {u"STATIC", u"Description:", IDC_NAME_LABEL, WS_VISIBLE | kLabel, 0, 6, 6, 200, 8, nullptr},
    {u"EDIT", u"", IDC_NAME_EDIT, WS_VISIBLE | kEdit, 0, 6, 18, 200, 12, nullptr},
    {u"BUTTON", u"OK", IDOK, WS_VISIBLE | kPush | BS_DEFPUSHBUTTON, 0, 100, 38, 50, 14, nullptr},
    {u"BUTTON", u"Cancel", IDCANCEL, WS_VISIBLE | kPush, 0, 156, 38, 50, 14, nullptr},
};
const KyWinDialogTemplate kNameTemplate = {
    kModal, 0, 0, 0, 212, 58, u"Input", u"MS Shell Dlg", 8, KY_ITEMS(kNameItems)};

// 27720: the document page.
const KyWinDialogItem kDocItems[] = {
    {u"BUTTON", u"Simple", IDC_DOC_SIMPLE, WS_VISIBLE | kRadio | WS_GROUP, 0, 6, 6, 150, 10, nullptr},
    {u"BUTTON", u"Group type A", IDC_DOC_GROUP_A, WS_VISIBLE | kRadio, 0, 6, 18, 150, 10, nullptr},
    {u"BUTTON", u"Group type B", IDC_DOC_GROUP_B, WS_VISIBLE | kRadio, 0, 6, 30, 150, 10, nullptr},
    {u"BUTTON", u"Wiring with add. partitions", IDC_DOC_WIRING, WS_VISIBLE | kRadio, 0, 6, 42, 150, 10, nullptr},
    {u"STATIC", u"Performances", IDC_DOC_LIST_LABEL, WS_VISIBLE | kLabel, 0, 6, 58, 150, 8, nullptr},
    {u"LISTBOX", u"", IDC_DOC_LIST, WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 0, 6, 68, 200, 100,
     nullptr},
    {u"BUTTON", u"Add", IDC_DOC_ADD, WS_VISIBLE | kPush, 0, 212, 68, 50, 14, nullptr},
    {u"BUTTON", u"Delete", IDC_DOC_DELETE, WS_VISIBLE | kPush, 0, 212, 86, 50, 14, nullptr},
    {u"STATIC", u"Attention! After change type of the document you need to change export settings, also.", IDC_DOC_NOTE,
     WS_VISIBLE | kLabel, 0, 6, 172, 300, 16, nullptr},
};
const KyWinDialogTemplate kDocTemplate = {kPage, 0, 0, 0, 312, 196, nullptr, u"MS Shell Dlg", 8, KY_ITEMS(kDocItems)};

// 30031: a performance.
const KyWinDialogItem kPerformanceItems[] = {
    {u"STATIC", u"Performance", kNoId, WS_VISIBLE | kLabel, 0, 6, 8, 50, 8, nullptr},
    {u"COMBOBOX", u"", IDC_PERF_NUMBER, WS_VISIBLE | kDropDown, 0, 58, 6, 40, 100, nullptr},
    {u"STATIC", u"Lit:", kNoId, WS_VISIBLE | kLabel, 0, 104, 8, 18, 8, nullptr},
    {u"EDIT", u"", IDC_PERF_LETTER, WS_VISIBLE | kEdit, 0, 124, 6, 30, 12, nullptr},
    {u"BUTTON", u"OK", IDOK, WS_VISIBLE | kPush | BS_DEFPUSHBUTTON, 0, 48, 28, 50, 14, nullptr},
    {u"BUTTON", u"Cancel", IDCANCEL, WS_VISIBLE | kPush, 0, 104, 28, 50, 14, nullptr},
};
const KyWinDialogTemplate kPerformanceTemplate = {
    kModal, 0, 0, 0, 160, 48, u"Add performance", u"MS Shell Dlg", 8, KY_ITEMS(kPerformanceItems)};

// 27778: a partition of a wiring document.
const KyWinDialogItem kWiringItems[] = {
    {u"STATIC", u"Partition", kNoId, WS_VISIBLE | kLabel, 0, 6, 8, 40, 8, nullptr},
    {u"COMBOBOX", u"", IDC_WIRING_NUMBER, WS_VISIBLE | kDropDown, 0, 48, 6, 40, 100, nullptr},
    {u"STATIC", u"Set", kNoId, WS_VISIBLE | kLabel, 0, 6, 24, 40, 8, nullptr},
    {u"EDIT", u"", IDC_WIRING_TEXT, WS_VISIBLE | kEdit, 0, 48, 22, 150, 12, nullptr},
    {u"BUTTON", u"OK", IDOK, WS_VISIBLE | kPush | BS_DEFPUSHBUTTON, 0, 92, 42, 50, 14, nullptr},
    {u"BUTTON", u"Cancel", IDCANCEL, WS_VISIBLE | kPush, 0, 148, 42, 50, 14, nullptr},
};
const KyWinDialogTemplate kWiringTemplate = {
    kModal, 0, 0, 0, 204, 62, u"Add partition", u"MS Shell Dlg", 8, KY_ITEMS(kWiringItems)};

// 27726: the export page. Left column x 6, right column x 160. The right column keeps "Output at
// the same level" (27767) directly above "Sort zones" (27769) and the controls that move up in
// drafting-standard mode below "Show zone location sheet" (27770); on the 3D host 27845, 27724,
// 27761 and 27846 take the places of 27768, 27769, 27770 and 27847.
const KyWinDialogItem kExportItems[] = {
    {u"STATIC", u"Number of empty lines between partitions", kNoId, WS_VISIBLE | kLabel, 0, 6, 8, 110, 8, nullptr},
    {u"EDIT", u"", IDC_EXP_EMPTY_LINES, WS_VISIBLE | kEdit, 0, 118, 6, 30, 12, nullptr},
    {u"BUTTON", u"Group by GOST", IDC_EXP_GROUP_GOST, WS_VISIBLE | kCheck, 0, 6, 22, 150, 10, nullptr},
    {u"BUTTON", u"Output through line", IDC_EXP_THROUGH_LINE, WS_VISIBLE | kCheck, 0, 6, 34, 150, 10, nullptr},
    {u"BUTTON", u"Show partition names", IDC_EXP_PARTITION_NAMES, WS_VISIBLE | kCheck, 0, 6, 46, 150, 10, nullptr},
    {u"BUTTON", u"Skip line after partition name", IDC_EXP_SKIP_AFTER_NAME, WS_VISIBLE | kCheck, 0, 6, 58, 150, 10,
     nullptr},
    {u"BUTTON", u"Export unclassified items", IDC_EXP_UNCLASSIFIED, WS_VISIBLE | kCheck, 0, 6, 70, 150, 10, nullptr},
    {u"BUTTON", u"Skip line if break in numeration", IDC_EXP_SKIP_BREAK, WS_VISIBLE | kCheck, 0, 6, 82, 150, 10,
     nullptr},
    {u"BUTTON", u"Skip first and last lines", IDC_EXP_SKIP_FIRST_LAST, WS_VISIBLE | kCheck, 0, 6, 94, 150, 10, nullptr},
    {u"BUTTON", u"Wrap to next line", IDC_EXP_WRAP, WS_VISIBLE | kCheck, 0, 6, 106, 150, 10, nullptr},
    {u"BUTTON", u"Fractions takes two rows", IDC_EXP_FRACTIONS, WS_VISIBLE | kCheck, 0, 6, 118, 150, 10, nullptr},
    {u"BUTTON", u"Merge preset cells", IDC_EXP_MERGE_CELLS, WS_VISIBLE | kCheck, 0, 6, 130, 150, 10, nullptr},
    {u"STATIC", u"Export field \"Zone\" to:", IDC_EXP_ZONE_LABEL, WS_VISIBLE | kLabel, 0, 6, 146, 140, 8, nullptr},
    {u"COMBOBOX", u"", IDC_EXP_ZONE, WS_VISIBLE | kDropList, 0, 6, 156, 140, 60, nullptr},
    {u"STATIC", u"Export field \"Format\" to:", kNoId, WS_VISIBLE | kLabel, 0, 6, 172, 140, 8, nullptr},
    {u"COMBOBOX", u"", IDC_EXP_FORMAT, WS_VISIBLE | kDropList, 0, 6, 182, 140, 60, nullptr},
    {u"BUTTON", u"Autofill field \"Zone\"", IDC_EXP_AUTOFILL_ZONE, WS_VISIBLE | kCheck, 0, 160, 6, 150, 10, nullptr},
    {u"BUTTON", u"Output at the same level", IDC_EXP_SAME_LEVEL, WS_VISIBLE | kCheck, 0, 160, 18, 150, 10, nullptr},
    {u"BUTTON", u"Sort zones", IDC_EXP_SORT_ZONES, WS_VISIBLE | kCheck, 0, 160, 30, 150, 10, nullptr},
    {u"BUTTON", u"Show zone location sheet", IDC_EXP_ZONE_SHEET, WS_VISIBLE | kCheck, 0, 160, 42, 150, 10, nullptr},
    {u"BUTTON", u"Skip line after group", IDC_EXP_SKIP_AFTER_GROUP, WS_VISIBLE | kCheck, 0, 160, 54, 150, 10, nullptr},
    {u"COMBOBOX", u"", IDC_EXP_SKIP_BREAK_MODE, WS_VISIBLE | kDropList, 0, 160, 66, 140, 60, nullptr},
    {u"BUTTON", u"Export assembly drawing record in \"Documentation\" partition", IDC_EXP_ASSEMBLY_RECORD,
     WS_VISIBLE | kCheck, 0, 160, 82, 150, 10, nullptr},
    {u"BUTTON", u"Export component references to \"Note\" field", IDC_EXP_COMPREF_NOTE, WS_VISIBLE | kCheck, 0, 160, 94,
     150, 10, nullptr},
    {u"BUTTON", u"Group component references", IDC_EXP_GROUP_COMPREF, WS_VISIBLE | kCheck, 0, 160, 106, 150, 10,
     nullptr},
    {u"STATIC", u"Round mass(digits after point):", IDC_EXP_ROUND_LABEL, WS_VISIBLE | kLabel, 0, 160, 146, 140, 8,
     nullptr},
    {u"COMBOBOX", u"", IDC_EXP_ROUND, WS_VISIBLE | kDropList, 0, 160, 156, 140, 80, nullptr},
};
const KyWinDialogTemplate kExportTemplate = {
    kPage, 0, 0, 0, 312, 200, nullptr, u"MS Shell Dlg", 8, KY_ITEMS(kExportItems)};

// 30033: the tables page. In drafting-standard mode "Simple", "Form 5" and "Group type B" take the
// places of "None", "Simple" and "Form 5"; "Cut designations", its label and the tabs edit move up
// by the distance of 27785 and 27834; the font combo takes the place of 27851, its label beside it.
const KyWinDialogItem kTablesItems[] = {
    {u"BUTTON", u"Specification sheets", IDC_TAB_SHEETS_GROUP, WS_VISIBLE | BS_GROUPBOX, 0, 6, 4, 300, 46, nullptr},
    {u"STATIC", u"First sheet", IDC_TAB_FIRST_LABEL, WS_VISIBLE | kLabel, 0, 12, 18, 50, 8, nullptr},
    {u"EDIT", u"", IDC_TAB_FIRST_NAME, WS_VISIBLE | kEdit | ES_READONLY, 0, 64, 16, 200, 12, nullptr},
    {u"BUTTON", u"...", IDC_TAB_FIRST_BROWSE, WS_VISIBLE | kPush, 0, 268, 16, 20, 12, nullptr},
    {u"STATIC", u"Next sheets", IDC_TAB_NEXT_LABEL, WS_VISIBLE | kLabel, 0, 12, 34, 50, 8, nullptr},
    {u"EDIT", u"", IDC_TAB_NEXT_NAME, WS_VISIBLE | kEdit | ES_READONLY, 0, 64, 32, 200, 12, nullptr},
    {u"BUTTON", u"...", IDC_TAB_NEXT_BROWSE, WS_VISIBLE | kPush, 0, 268, 32, 20, 12, nullptr},
    {u"BUTTON", u"Update exported sheets", IDC_TAB_UPDATE, WS_VISIBLE | kCheck, 0, 6, 60, 150, 10, nullptr},
    {u"BUTTON", u"Select sheet position by rectangle", IDC_TAB_BY_RECTANGLE, WS_VISIBLE | kCheck, 0, 6, 72, 150, 10,
     nullptr},
    {u"BUTTON", u"Export to drawing on dialog close", IDC_TAB_ON_CLOSE, kCheck, 0, 6, 84, 150, 10, nullptr},
    {u"BUTTON", u"Export to separate sheets", IDC_TAB_SEPARATE, WS_VISIBLE | kCheck, 0, 6, 96, 150, 10, nullptr},
    {u"BUTTON", u"Excel", IDC_TAB_EXCEL_GROUP, WS_VISIBLE | BS_GROUPBOX, 0, 160, 58, 146, 76, nullptr},
    {u"BUTTON", u"None", IDC_TAB_EXCEL_NONE, WS_VISIBLE | kRadio | WS_GROUP, 0, 166, 70, 130, 10, nullptr},
    {u"BUTTON", u"Simple", IDC_TAB_EXCEL_SIMPLE, WS_VISIBLE | kRadio, 0, 166, 82, 130, 10, nullptr},
    {u"BUTTON", u"Form 5", IDC_TAB_EXCEL_FORM5, WS_VISIBLE | kRadio, 0, 166, 94, 130, 10, nullptr},
    {u"BUTTON", u"Group type B", IDC_TAB_EXCEL_GROUP_B, WS_VISIBLE | kRadio, 0, 166, 106, 130, 10, nullptr},
    {u"BUTTON", u"Plaz", IDC_TAB_EXCEL_PLAZ, WS_VISIBLE | kRadio, 0, 166, 118, 130, 10, nullptr},
    {u"BUTTON", u"Export \"Material\" only for WD details", IDC_TAB_MATERIAL_WD, WS_VISIBLE | kCheck | WS_GROUP, 0, 6,
     144, 200, 10, nullptr},
    {u"BUTTON", u"Cut designations", IDC_TAB_CUT, WS_VISIBLE | kCheck, 0, 6, 158, 150, 10, nullptr},
    {u"STATIC", u"Tabs count for cut designation", IDC_TAB_CUT_LABEL, WS_VISIBLE | kLabel, 0, 6, 172, 110, 8, nullptr},
    {u"EDIT", u"", IDC_TAB_CUT_TABS, WS_VISIBLE | kEdit, 0, 120, 170, 30, 12, nullptr},
    {u"STATIC", u"Font", IDC_TAB_FONT_LABEL, WS_VISIBLE | kLabel, 0, 6, 188, 40, 8, nullptr},
    {u"COMBOBOX", u"", IDC_TAB_FONT, WS_VISIBLE | kDropList, 0, 50, 186, 120, 60, nullptr},
};
const KyWinDialogTemplate kTablesTemplate = {
    kPage, 0, 0, 0, 312, 200, nullptr, u"MS Shell Dlg", 8, KY_ITEMS(kTablesItems)};

// 27723 (fields) and 27731 (partitions): a list with columns, its buttons on the right.
constexpr DWORD kColumnList = WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS;
const KyWinDialogItem kHeaderItems[] = {
    {u"SysListView32", u"", IDC_LIST_FIELDS, kColumnList, 0, 6, 6, 240, 186, nullptr},
    {u"BUTTON", u"Add", IDC_LIST_ADD, WS_VISIBLE | kPush, 0, 252, 6, 54, 14, nullptr},
    {u"BUTTON", u"Change name", IDC_LIST_RENAME, WS_VISIBLE | kPush, 0, 252, 24, 54, 14, nullptr},
    {u"BUTTON", u"Delete", IDC_LIST_DELETE, WS_VISIBLE | kPush, 0, 252, 42, 54, 14, nullptr},
    {u"BUTTON", u"Up", IDC_LIST_UP, WS_VISIBLE | kPush, 0, 252, 60, 54, 14, nullptr},
    {u"BUTTON", u"Down", IDC_LIST_DOWN, WS_VISIBLE | kPush, 0, 252, 78, 54, 14, nullptr},
};
const KyWinDialogTemplate kHeaderTemplate = {
    kPage, 0, 0, 0, 312, 200, nullptr, u"MS Shell Dlg", 8, KY_ITEMS(kHeaderItems)};
const KyWinDialogTemplate kPartitionsTemplate = {
    kPage, 0, 0, 0, 312, 200, nullptr, u"MS Shell Dlg", 8, KY_ITEMS(kHeaderItems)};

// 27734: a field to add, standard (several at once) or the user's own.
const KyWinDialogItem kInsertFieldItems[] = {
    {u"BUTTON", u"Standard", IDC_INS_STANDARD, WS_VISIBLE | kRadio | WS_GROUP, 0, 6, 6, 150, 10, nullptr},
    {u"LISTBOX", u"", IDC_INS_LIST, WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_MULTIPLESEL, 0,
     6, 18, 150, 90, nullptr},
    {u"BUTTON", u"User field", IDC_INS_USER, WS_VISIBLE | kRadio, 0, 162, 6, 130, 10, nullptr},
    {u"STATIC", u"Name: ", IDC_INS_NAME_LABEL, WS_VISIBLE | kLabel, 0, 162, 20, 130, 8, nullptr},
    {u"EDIT", u"", IDC_INS_NAME, WS_VISIBLE | kEdit | WS_GROUP, 0, 162, 30, 130, 12, nullptr},
    {u"STATIC", u"Field type:", IDC_INS_TYPE_LABEL, WS_VISIBLE | kLabel, 0, 162, 48, 130, 8, nullptr},
    {u"COMBOBOX", u"", IDC_INS_TYPE, WS_VISIBLE | kDropList, 0, 162, 58, 130, 60, nullptr},
    {u"BUTTON", u"Show in specification dialog", IDC_INS_SHOW_SPEC, WS_VISIBLE | kCheck, 0, 6, 114, 200, 10, nullptr},
    {u"BUTTON", u"Show in position dialog", IDC_INS_SHOW_LEADER, WS_VISIBLE | kCheck, 0, 6, 126, 200, 10, nullptr},
    {u"BUTTON", u"OK", IDOK, WS_VISIBLE | kPush | BS_DEFPUSHBUTTON, 0, 186, 142, 50, 14, nullptr},
    {u"BUTTON", u"Cancel", IDCANCEL, WS_VISIBLE | kPush, 0, 242, 142, 50, 14, nullptr},
};
const KyWinDialogTemplate kInsertFieldTemplate = {
    kModal, 0, 0, 0, 298, 162, u"Add field", u"MS Shell Dlg", 8, KY_ITEMS(kInsertFieldItems)};

// 27732: a partition to add, standard or the user's own.
const KyWinDialogItem kInsertPartitionItems[] = {
    {u"BUTTON", u"Standard", IDC_INS_STANDARD, WS_VISIBLE | kRadio | WS_GROUP, 0, 6, 6, 150, 10, nullptr},
    {u"LISTBOX", u"", IDC_INS_LIST, WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 0, 6, 18, 150, 90,
     nullptr},
    {u"BUTTON", u"User partition", IDC_INS_USER, WS_VISIBLE | kRadio, 0, 162, 6, 130, 10, nullptr},
    {u"STATIC", u"Partition:", IDC_INS_NAME_LABEL, WS_VISIBLE | kLabel, 0, 162, 20, 130, 8, nullptr},
    {u"EDIT", u"", IDC_INS_NAME, WS_VISIBLE | kEdit | WS_GROUP, 0, 162, 30, 130, 12, nullptr},
    {u"BUTTON", u"Has leaders", IDC_INS_HAS_LEADERS, WS_VISIBLE | kCheck, 0, 162, 48, 130, 10, nullptr},
    {u"BUTTON", u"OK", IDOK, WS_VISIBLE | kPush | BS_DEFPUSHBUTTON, 0, 186, 114, 50, 14, nullptr},
    {u"BUTTON", u"Cancel", IDCANCEL, WS_VISIBLE | kPush, 0, 242, 114, 50, 14, nullptr},
};
const KyWinDialogTemplate kInsertPartitionTemplate = {
    kModal, 0, 0, 0, 298, 134, u"Add partition", u"MS Shell Dlg", 8, KY_ITEMS(kInsertPartitionItems)};

// 27729: the numbering page.
const KyWinDialogItem kNumberingItems[] = {
    {u"STATIC", u"Specification sheets start numbering at", kNoId, WS_VISIBLE | kLabel, 0, 6, 8, 150, 8, nullptr},
    {u"EDIT", u"", IDC_NUM_FIRST_SHEET, WS_VISIBLE | kEdit, 0, 160, 6, 40, 12, nullptr},
    {u"BUTTON", u"Position numbering", kNoId, WS_VISIBLE | BS_GROUPBOX, 0, 6, 22, 300, 40, nullptr},
    {u"STATIC", u"Start numbering at", kNoId, WS_VISIBLE | kLabel, 0, 12, 36, 140, 8, nullptr},
    {u"EDIT", u"", IDC_NUM_START, WS_VISIBLE | kEdit, 0, 160, 34, 40, 12, nullptr},
    {u"BUTTON", u"Auto sorting and numbering on open dialog", IDC_NUM_AUTOSORT, WS_VISIBLE | kCheck, 0, 12, 48, 200, 10,
     nullptr},
    {u"BUTTON", u"Partition settings", kNoId, WS_VISIBLE | BS_GROUPBOX, 0, 6, 66, 300, 128, nullptr},
    {u"LISTBOX", u"", IDC_NUM_LIST, WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 0, 12, 78, 120, 110,
     nullptr},
    {u"STATIC", u"Continuous positions count", kNoId, WS_VISIBLE | kLabel, 0, 138, 80, 110, 8, nullptr},
    {u"EDIT", u"", IDC_NUM_CONTINUOUS, WS_VISIBLE | kEdit, 0, 252, 78, 40, 12, nullptr},
    {u"STATIC", u"Increase position by", kNoId, WS_VISIBLE | kLabel, 0, 138, 96, 110, 8, nullptr},
    {u"EDIT", u"", IDC_NUM_INCREASE, WS_VISIBLE | kEdit, 0, 252, 94, 40, 12, nullptr},
    {u"STATIC", u"Increase position after partition by", kNoId, WS_VISIBLE | kLabel, 0, 138, 112, 110, 8, nullptr},
    {u"EDIT", u"", IDC_NUM_INCREASE_AFTER, WS_VISIBLE | kEdit, 0, 252, 110, 40, 12, nullptr},
};
const KyWinDialogTemplate kNumberingTemplate = {
    kPage, 0, 0, 0, 312, 200, nullptr, u"MS Shell Dlg", 8, KY_ITEMS(kNumberingItems)};

// 27777: the column mapping page.
const KyWinDialogItem kMappingItems[] = {
    {u"STATIC", u"SW specification column for:", kNoId, WS_VISIBLE | kLabel, 0, 6, 8, 200, 8, nullptr},
    {u"STATIC", u"\"Designation\" column", kNoId, WS_VISIBLE | kLabel, 0, 12, 24, 100, 8, nullptr},
    {u"EDIT", u"", IDC_MAP_DESIGNATION, WS_VISIBLE | kEdit, 0, 116, 22, 40, 12, nullptr},
    {u"STATIC", u"\"Name\" column", kNoId, WS_VISIBLE | kLabel, 0, 12, 40, 100, 8, nullptr},
    {u"EDIT", u"", IDC_MAP_NAME, WS_VISIBLE | kEdit, 0, 116, 38, 40, 12, nullptr},
};
const KyWinDialogTemplate kMappingTemplate = {
    kPage, 0, 0, 0, 312, 200, nullptr, u"MS Shell Dlg", 8, KY_ITEMS(kMappingItems)};

// 27736: the template picker.
const KyWinDialogItem kPickerItems[] = {
    {u"STATIC", u"Specification templates", kNoId, WS_VISIBLE | kLabel, 0, 6, 6, 150, 8, nullptr},
    {u"LISTBOX", u"", IDC_PICK_LIST, WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 0, 6, 16, 150, 120,
     nullptr},
    {u"BUTTON", u"Edit", IDC_PICK_EDIT, WS_VISIBLE | kPush, 0, 162, 16, 50, 14, nullptr},
    {u"BUTTON", u"Delete", IDC_PICK_DELETE, WS_VISIBLE | kPush, 0, 162, 34, 50, 14, nullptr},
    {u"BUTTON", u"Show all templates", IDC_PICK_SHOW_ALL, WS_VISIBLE | kCheck, 0, 6, 140, 150, 10, nullptr},
    {u"STATIC", u"", IDC_PICK_HELP_PLACE, WS_VISIBLE, 0, 6, 156, 14, 14, nullptr},
    {u"BUTTON", u"OK", IDOK, WS_VISIBLE | kPush | BS_DEFPUSHBUTTON, 0, 106, 156, 50, 14, nullptr},
    {u"BUTTON", u"Cancel", IDCANCEL, WS_VISIBLE | kPush, 0, 162, 156, 50, 14, nullptr},
};
const KyWinDialogTemplate kPickerTemplate = {
    kModal, 0, 0, 0, 218, 176, u"Select specification template", u"MS Shell Dlg", 8, KY_ITEMS(kPickerItems)};

// Broken-link question 27738.
constexpr DWORD kAutoRadio = BS_AUTORADIOBUTTON | WS_TABSTOP | WS_VISIBLE;

// The file's path on one line between the two questions; the three answers in one group.
#define KY_BREAKED_LINK_ITEMS(cantLink, question, breakLink, leaveLink, leaveAskNoMore, ok, cancel)                 \
  {                                                                                                                 \
    {u"STATIC", cantLink, kNoId, SS_LEFT | WS_VISIBLE, 0, 7, 7, 226, 9, nullptr},                                   \
        {u"STATIC", u"", IDC_BROKEN_LINK_PATH, SS_LEFT | WS_VISIBLE, 0, 7, 19, 226, 9, nullptr},                    \
        {u"STATIC", question, kNoId, SS_LEFT | WS_VISIBLE, 0, 7, 33, 226, 9, nullptr},                              \
        {u"BUTTON", u"", kNoId, BS_GROUPBOX | WS_VISIBLE, 0, 7, 44, 226, 50, nullptr},                              \
        {u"BUTTON", breakLink, IDC_BREAK_LINK, kAutoRadio | WS_GROUP, 0, 14, 54, 210, 10, nullptr},                 \
        {u"BUTTON", leaveLink, IDC_LEAVE_LINK, kAutoRadio, 0, 14, 67, 210, 10, nullptr},                            \
        {u"BUTTON", leaveAskNoMore, IDC_LEAVE_LINK_ASK_NO_MORE, kAutoRadio, 0, 14, 80, 210, 10, nullptr},           \
        {u"BUTTON", ok, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP | WS_VISIBLE, 0, 122, 101, 50, 14, nullptr}, \
        {u"BUTTON", cancel, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, 183, 101, 50, 14, nullptr},       \
  }

const KyWinDialogItem kBreakedLinkItems[] =
    KY_BREAKED_LINK_ITEMS(u"Can't link file", u"Break link?", u"Break link", u"Leave link",
                          u"Leave link (don't ask again)", u"OK", u"Cancel");
const KyWinDialogItem kBreakedLinkItemsRu[] =
    KY_BREAKED_LINK_ITEMS(u"Не удаётся связать файл", u"Разорвать связь?", u"Разорвать связь", u"Оставить связь",
                          u"Оставить связь (больше не спрашивать)", u"ОК", u"Отмена");
const KyWinDialogItem kBreakedLinkItemsEs[] = KY_BREAKED_LINK_ITEMS(
    u"No se puede vincular el archivo", u"¿Romper el vínculo?", u"Romper el vínculo", u"Conservar el vínculo",
    u"Conservar el vínculo (no volver a preguntar)", u"Aceptar", u"Cancelar");
#undef KY_BREAKED_LINK_ITEMS

const KyWinDialogTemplate kBreakedLinkTemplate = {
    kModal, 0, 0, 0, 240, 122, u"Warning", u"MS Shell Dlg", 8, KY_ITEMS(kBreakedLinkItems)};
const KyWinDialogTemplate kBreakedLinkTemplateRu = {
    kModal, 0, 0, 0, 240, 122, u"Предупреждение", u"MS Shell Dlg", 8, KY_ITEMS(kBreakedLinkItemsRu)};
const KyWinDialogTemplate kBreakedLinkTemplateEs = {
    kModal, 0, 0, 0, 240, 122, u"Advertencia", u"MS Shell Dlg", 8, KY_ITEMS(kBreakedLinkItemsEs)};

// 27760: the question about a record whose drawing objects are gone. The message takes two lines
// above the four answers.
#define KY_REMOVE_ITEMS(question, removeOne, removeAll, keepOne, keepAll, ok, cancel)                               \
  {                                                                                                                 \
    {u"STATIC", u"", IDC_REMOVE_MESSAGE, SS_LEFT | WS_VISIBLE, 0, 7, 7, 266, 18, nullptr},                          \
        {u"STATIC", question, kNoId, SS_LEFT | WS_VISIBLE, 0, 7, 29, 266, 9, nullptr},                              \
        {u"BUTTON", u"", kNoId, BS_GROUPBOX | WS_VISIBLE, 0, 7, 40, 266, 62, nullptr},                              \
        {u"BUTTON", removeOne, IDC_REMOVE_ITEM, kAutoRadio | WS_GROUP, 0, 14, 50, 250, 10, nullptr},                \
        {u"BUTTON", removeAll, IDC_REMOVE_ALL_ITEMS, kAutoRadio, 0, 14, 63, 250, 10, nullptr},                      \
        {u"BUTTON", keepOne, IDC_KEEP_ITEM, kAutoRadio, 0, 14, 76, 250, 10, nullptr},                               \
        {u"BUTTON", keepAll, IDC_KEEP_ALL_ITEMS, kAutoRadio, 0, 14, 89, 250, 10, nullptr},                          \
        {u"BUTTON", ok, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP | WS_VISIBLE, 0, 162, 109, 50, 14, nullptr}, \
        {u"BUTTON", cancel, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, 223, 109, 50, 14, nullptr},       \
  }

const KyWinDialogItem kRemoveItems[] =
    KY_REMOVE_ITEMS(u"Remove specification item?", u"Remove specification item", u"Remove same items (don't ask again)",
                    u"Leave string and break link", u"Leave same strings (don't ask again)", u"OK", u"Cancel");
const KyWinDialogItem kRemoveItemsRu[] =
    KY_REMOVE_ITEMS(u"Удалить позицию спецификации?", u"Удалить позицию спецификации",
                    u"Удалять такие же позиции (больше не спрашивать)", u"Оставить строку и разорвать связь",
                    u"Оставлять такие же строки (больше не спрашивать)", u"ОК", u"Отмена");
const KyWinDialogItem kRemoveItemsEs[] =
    KY_REMOVE_ITEMS(u"¿Eliminar el elemento de la especificación?", u"Eliminar el elemento de la especificación",
                    u"Eliminar los elementos iguales (no volver a preguntar)", u"Conservar la fila y romper el vínculo",
                    u"Conservar las filas iguales (no volver a preguntar)", u"Aceptar", u"Cancelar");
#undef KY_REMOVE_ITEMS

const KyWinDialogTemplate kRemoveTemplate = {
    kModal, 0, 0, 0, 280, 130, u"Remove item question", u"MS Shell Dlg", 8, KY_ITEMS(kRemoveItems)};
const KyWinDialogTemplate kRemoveTemplateRu = {
    kModal, 0, 0, 0, 280, 130, u"Удаление позиции", u"MS Shell Dlg", 8, KY_ITEMS(kRemoveItemsRu)};
const KyWinDialogTemplate kRemoveTemplateEs = {
    kModal, 0, 0, 0, 280, 130, u"Eliminar elemento", u"MS Shell Dlg", 8, KY_ITEMS(kRemoveItemsEs)};

// 30025: the document header. Each item is a check box with its edit to the right; the dates sit
// in a second column beside the person they belong to (the inventory's two signatures beside the
// first two inventory numbers).
struct StampTexts {
  const char16_t* titleGroup;
  const char16_t* referenceGroup;
  const char16_t* inventoryGroup;
  const char16_t* denomination;
  const char16_t* designation;
  const char16_t* author;
  const char16_t* control;
  const char16_t* techControl;
  const char16_t* normControl;
  const char16_t* addControl;
  const char16_t* addText;
  const char16_t* approve;
  const char16_t* enterprise;
  const char16_t* reference;
  const char16_t* firstUse;
  const char16_t* original;
  const char16_t* instead;
  const char16_t* duplicate;
  const char16_t* date;
  const char16_t* ok;
  const char16_t* cancel;
};

constexpr StampTexts kStampEn = {u"Title block",
                                 u"Reference inscription",
                                 u"Inventory inscription",
                                 u"Denomination",
                                 u"Designation",
                                 u"Author",
                                 u"Control",
                                 u"Tech.Control",
                                 u"Norm.Control",
                                 u"Add.Control",
                                 u"Add.Text",
                                 u"Approve",
                                 u"Enterprise",
                                 u"Reference No.",
                                 u"First Use",
                                 u"Orig. Inventory No",
                                 u"Inst. Inventory No",
                                 u"Dupl. Inventory No",
                                 u"Date",
                                 u"OK",
                                 u"Cancel"};
constexpr StampTexts kStampRu = {u"Основная надпись",
                                 u"Справочная графа",
                                 u"Инвентарная графа",
                                 u"Наименование",
                                 u"Обозначение",
                                 u"Разраб.",
                                 u"Пров.",
                                 u"Т.контр.",
                                 u"Н.контр.",
                                 u"Доп. контр.",
                                 u"Доп. текст",
                                 u"Утв.",
                                 u"Предприятие",
                                 u"Справ. №",
                                 u"Перв. примен.",
                                 u"Инв. № подл.",
                                 u"Взам. инв. №",
                                 u"Инв. № дубл.",
                                 u"Дата",
                                 u"ОК",
                                 u"Отмена"};
constexpr StampTexts kStampEs = {u"Cuadro de rotulación",
                                 u"Inscripción de referencia",
                                 u"Inscripción de inventario",
                                 u"Denominación",
                                 u"Designación",
                                 u"Autor",
                                 u"Control",
                                 u"Control técn.",
                                 u"Control norm.",
                                 u"Control adic.",
                                 u"Texto adic.",
                                 u"Aprobado",
                                 u"Empresa",
                                 u"Referencia n.º",
                                 u"Primer uso",
                                 u"N.º inv. original",
                                 u"N.º inv. sustituido",
                                 u"N.º inv. duplicado",
                                 u"Fecha",
                                 u"Aceptar",
                                 u"Cancelar"};

constexpr int kStampRow = 14;
constexpr int kStampCheckX = 12;
constexpr int kStampEditX = 92;
constexpr int kStampDateCheckX = 218;
constexpr int kStampDateEditX = 254;

#define KY_STAMP_ROW(label, check, edit, y)                                              \
  {u"BUTTON", label, check, WS_VISIBLE | kCheck, 0, kStampCheckX, y, 78, 10, nullptr}, { \
    u"EDIT", u"", edit, WS_VISIBLE | kEdit, 0, kStampEditX, (y)-1, 120, 12, nullptr      \
  }
#define KY_STAMP_DATE(label, check, edit, y)                                                 \
  {u"BUTTON", label, check, WS_VISIBLE | kCheck, 0, kStampDateCheckX, y, 34, 10, nullptr}, { \
    u"EDIT", u"", edit, WS_VISIBLE | kEdit, 0, kStampDateEditX, (y)-1, 64, 12, nullptr       \
  }
#define KY_STAMP_ITEMS(t)                                                                                             \
  {                                                                                                                   \
    {u"BUTTON", t.titleGroup, IDC_STAMP_TITLE_GROUP, WS_VISIBLE | BS_GROUPBOX, 0, 6, 4, 318, 158, nullptr},           \
        KY_STAMP_ROW(t.denomination, 27789, 30024, 16), KY_STAMP_ROW(t.designation, 27788, 30027, 16 + kStampRow),    \
        KY_STAMP_ROW(t.author, 27790, 27813, 16 + 2 * kStampRow),                                                     \
        KY_STAMP_DATE(t.date, 27798, 27821, 16 + 2 * kStampRow),                                                      \
        KY_STAMP_ROW(t.control, 27791, 27814, 16 + 3 * kStampRow),                                                    \
        KY_STAMP_DATE(t.date, 27799, 27822, 16 + 3 * kStampRow),                                                      \
        KY_STAMP_ROW(t.techControl, 27792, 27815, 16 + 4 * kStampRow),                                                \
        KY_STAMP_DATE(t.date, 27807, 27828, 16 + 4 * kStampRow),                                                      \
        KY_STAMP_ROW(t.normControl, 27793, 27816, 16 + 5 * kStampRow),                                                \
        KY_STAMP_DATE(t.date, 27808, 27829, 16 + 5 * kStampRow),                                                      \
        KY_STAMP_ROW(t.addControl, 27795, 27818, 16 + 6 * kStampRow),                                                 \
        KY_STAMP_DATE(t.date, 27809, 27830, 16 + 6 * kStampRow),                                                      \
        KY_STAMP_ROW(t.addText, 27796, 27819, 16 + 7 * kStampRow),                                                    \
        KY_STAMP_ROW(t.approve, 27794, 27817, 16 + 8 * kStampRow),                                                    \
        KY_STAMP_DATE(t.date, 27810, 27831, 16 + 8 * kStampRow),                                                      \
        KY_STAMP_ROW(t.enterprise, 27797, 27820, 16 + 9 * kStampRow), {u"BUTTON",                                     \
                                                                       t.referenceGroup,                              \
                                                                       IDC_STAMP_REFERENCE_GROUP,                     \
                                                                       WS_VISIBLE | BS_GROUPBOX,                      \
                                                                       0,                                             \
                                                                       6,                                             \
                                                                       166,                                           \
                                                                       318,                                           \
                                                                       44,                                            \
                                                                       nullptr},                                      \
        KY_STAMP_ROW(t.reference, 27801, 27823, 178),                                                                 \
        KY_STAMP_ROW(t.firstUse, 27802, 27824, 178 + kStampRow), {u"BUTTON",                                          \
                                                                  t.inventoryGroup,                                   \
                                                                  IDC_STAMP_INVENTORY_GROUP,                          \
                                                                  WS_VISIBLE | BS_GROUPBOX,                           \
                                                                  0,                                                  \
                                                                  6,                                                  \
                                                                  214,                                                \
                                                                  318,                                                \
                                                                  58,                                                 \
                                                                  nullptr},                                           \
        KY_STAMP_ROW(t.original, 27804, 27825, 226), KY_STAMP_DATE(t.date, 27811, 27832, 226),                        \
        KY_STAMP_ROW(t.instead, 27805, 27826, 226 + kStampRow), KY_STAMP_DATE(t.date, 27812, 27833, 226 + kStampRow), \
        KY_STAMP_ROW(t.duplicate, 27806, 27827, 226 + 2 * kStampRow),                                                 \
        {u"BUTTON", t.ok, IDOK, WS_VISIBLE | kPush | BS_DEFPUSHBUTTON, 0, 218, 278, 50, 14, nullptr},                 \
        {u"BUTTON", t.cancel, IDCANCEL, WS_VISIBLE | kPush, 0, 274, 278, 50, 14, nullptr},                            \
  }

const KyWinDialogItem kStampItems[] = KY_STAMP_ITEMS(kStampEn);
const KyWinDialogItem kStampItemsRu[] = KY_STAMP_ITEMS(kStampRu);
const KyWinDialogItem kStampItemsEs[] = KY_STAMP_ITEMS(kStampEs);
#undef KY_STAMP_ITEMS
#undef KY_STAMP_DATE
#undef KY_STAMP_ROW

const KyWinDialogTemplate kStampTemplate = {
    kModal, 0, 0, 0, 330, 298, u"Document header", u"MS Shell Dlg", 8, KY_ITEMS(kStampItems)};
const KyWinDialogTemplate kStampTemplateRu = {
    kModal, 0, 0, 0, 330, 298, u"Заголовок документа", u"MS Shell Dlg", 8, KY_ITEMS(kStampItemsRu)};
const KyWinDialogTemplate kStampTemplateEs = {
    kModal, 0, 0, 0, 330, 298, u"Encabezado del documento", u"MS Shell Dlg", 8, KY_ITEMS(kStampItemsEs)};

// 27768: one switch.
const KyWinDialogItem kExportFieldsItems[] = {
    {u"BUTTON", u"Export fields", IDC_EXPORT_FIELDS, WS_VISIBLE | kCheck, 0, 7, 7, 120, 10, nullptr},
    {u"BUTTON", u"OK", IDOK, WS_VISIBLE | kPush | BS_DEFPUSHBUTTON, 0, 77, 24, 50, 14, nullptr},
};
const KyWinDialogItem kExportFieldsItemsRu[] = {
    {u"BUTTON", u"Экспортировать поля", IDC_EXPORT_FIELDS, WS_VISIBLE | kCheck, 0, 7, 7, 120, 10, nullptr},
    {u"BUTTON", u"ОК", IDOK, WS_VISIBLE | kPush | BS_DEFPUSHBUTTON, 0, 77, 24, 50, 14, nullptr},
};
const KyWinDialogItem kExportFieldsItemsEs[] = {
    {u"BUTTON", u"Exportar campos", IDC_EXPORT_FIELDS, WS_VISIBLE | kCheck, 0, 7, 7, 120, 10, nullptr},
    {u"BUTTON", u"Aceptar", IDOK, WS_VISIBLE | kPush | BS_DEFPUSHBUTTON, 0, 77, 24, 50, 14, nullptr},
};
const KyWinDialogTemplate kExportFieldsTemplate = {
    kModal, 0, 0, 0, 134, 44, u"Document header", u"MS Shell Dlg", 8, KY_ITEMS(kExportFieldsItems)};
const KyWinDialogTemplate kExportFieldsTemplateRu = {
    kModal, 0, 0, 0, 134, 44, u"Заголовок документа", u"MS Shell Dlg", 8, KY_ITEMS(kExportFieldsItemsRu)};
const KyWinDialogTemplate kExportFieldsTemplateEs = {
    kModal, 0, 0, 0, 134, 44, u"Encabezado del documento", u"MS Shell Dlg", 8, KY_ITEMS(kExportFieldsItemsEs)};

// 30032: the position record picker. WM_SIZE lays the lists and buttons out again from the
// client area; these places are where they start.
constexpr DWORD kPickList = WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS;
const KyWinDialogItem kPositionItems[] = {
    {u"SysListView32", u"", IDC_POSITION_LIST, kPickList, 0, 4, 4, 292, 120, nullptr},
    {u"SysListView32", u"", IDC_POSITION_PERFORMANCES, kPickList, 0, 4, 128, 292, 56, nullptr},
    {u"STATIC", u"", IDC_POSITION_HELP_PLACE, WS_VISIBLE, 0, 4, 188, 14, 14, nullptr},
    {u"BUTTON", u"OK", IDOK, WS_VISIBLE | kPush | BS_DEFPUSHBUTTON, 0, 186, 188, 50, 14, nullptr},
    {u"BUTTON", u"Cancel", IDCANCEL, WS_VISIBLE | kPush, 0, 242, 188, 50, 14, nullptr},
};
const KyWinDialogTemplate kPositionTemplate = {
    kModal | WS_THICKFRAME, 0, 0, 0, 300, 206, u"Select position record", u"MS Shell Dlg", 8, KY_ITEMS(kPositionItems)};

// 3001: the specification editor. The tree of the assembly units' specifications lies left of the
// splitter 27763; the grid takes the place of 27774 (hidden once laid out).
constexpr DWORD kEditorFrame = kModal | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
#define KY_EDITOR_ITEMS(update, warning)                                                                    \
  {                                                                                                         \
    {u"STATIC", u"", IDC_VERT_SPLITTER, WS_VISIBLE, 0, 120, 24, 2, 214, nullptr},                           \
        {u"STATIC", u"", IDC_EDITOR_TOOLBAR, WS_VISIBLE, 0, 2, 2, 320, 16, nullptr},                        \
        {u"EDIT", u"", IDC_TOTAL_MASS, WS_VISIBLE | WS_BORDER | ES_READONLY | ES_AUTOHSCROLL, 0, 344, 4,    \
         60,      12,  nullptr},                                                                            \
        {u"STATIC", u"", IDC_MASS_PICTURE, WS_VISIBLE | SS_BITMAP, 0, 328, 4, 12, 12, nullptr},             \
        {u"BUTTON", update, IDC_UPDATE_MASS, WS_VISIBLE | kCheck, 0, 408, 5, 48, 10, nullptr},              \
        {u"STATIC", u"", IDC_EDITOR_TOOLBAR_LINE, WS_VISIBLE | SS_ETCHEDFRAME, 0, 0, 20, 460, 2, nullptr},  \
        {u"SysListView32",                                                                                  \
         u"",                                                                                               \
         IDC_EDITOR_GRID,                                                                                   \
         WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS,              \
         0,                                                                                                 \
         126,                                                                                               \
         24,                                                                                                \
         330,                                                                                               \
         214,                                                                                               \
         nullptr},                                                                                          \
        {u"STATIC", u"", IDC_VERT_SPLITTER_LINE, WS_VISIBLE | SS_ETCHEDFRAME, 0, 123, 24, 2, 214, nullptr}, \
        {u"STATIC", warning, IDC_NO_SPEC_WARNING, WS_VISIBLE | kLabel, 0, 130, 40, 320, 24, nullptr},       \
        {u"STATIC", u"", IDC_EDITOR_HIDDEN, WS_VISIBLE, 0, 0, 0, 1, 1, nullptr},                            \
        {u"STATIC", u"", IDC_GRID_PLACE, WS_VISIBLE, 0, 126, 24, 330, 214, nullptr},                        \
  }
const KyWinDialogItem kEditorItems[] = KY_EDITOR_ITEMS(
    u"Update", u"Warning! No specification to show. No one assembly unit is selected or selected assembly unit "
               u"hasn't specification.");
const KyWinDialogItem kEditorItemsRu[] = KY_EDITOR_ITEMS(
    u"Обновлять", u"Внимание! Нет спецификации для показа. Не выбрана ни одна сборочная единица или у выбранной "
                  u"сборочной единицы нет спецификации.");
const KyWinDialogItem kEditorItemsEs[] = KY_EDITOR_ITEMS(
    u"Actualizar", u"¡Atención! No hay especificación que mostrar. No se ha seleccionado ninguna unidad de montaje "
                   u"o la unidad seleccionada no tiene especificación.");
const KyWinDialogTemplate kEditorTemplate = {
    kEditorFrame, 0, 0, 0, 460, 240, u"Specification edit", u"MS Shell Dlg", 8, KY_ITEMS(kEditorItems)};
const KyWinDialogTemplate kEditorTemplateRu = {
    kEditorFrame, 0, 0, 0, 460, 240, u"Редактирование спецификации", u"MS Shell Dlg", 8, KY_ITEMS(kEditorItemsRu)};
const KyWinDialogTemplate kEditorTemplateEs = {
    kEditorFrame, 0, 0, 0, 460, 240, u"Edición de la especificación", u"MS Shell Dlg", 8, KY_ITEMS(kEditorItemsEs)};

// 3000: the position editor. WM_SIZE lays the bar, the line and the grid out from the client area.
const KyWinDialogItem kPositionEditItems[] = {
    {u"STATIC", u"", IDC_EDITOR_TOOLBAR, WS_VISIBLE, 0, 2, 2, 296, 16, nullptr},
    {u"SysListView32", u"", IDC_EDITOR_GRID,
     WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 0, 0, 24, 300, 136, nullptr},
    {u"STATIC", u"", IDC_EDITOR_TOOLBAR_LINE, WS_VISIBLE | SS_ETCHEDFRAME, 0, 0, 20, 300, 2, nullptr},
};
const KyWinDialogTemplate kPositionEditTemplate = {
    kModal | WS_THICKFRAME,      0, 0, 0, 300, 160, u"Position leader edit", u"MS Shell Dlg", 8,
    KY_ITEMS(kPositionEditItems)};

const WORD kPositionBar[] = {32779, 32780, 32812, 0,     32781, 32782, 32783, 0, 32775, 32776, 0,
                             32777, 32778, 27760, 27761, 0,     32801, 32784, 0, 32828, 0,     57670};
const WORD kSpecificationBar[] = {32786, 32787, 0,     32813, 32808, 32809, 0,     32781, 32782,
                                  32783, 0,     32775, 32776, 32909, 0,     32777, 32778, 32800,
                                  32910, 0,     32900, 32901, 32789, 0,     32784, 0,     57670};

const WORD kHelpBar[] = {ID_SPC_HELP};

} // namespace

KYWIN_DIALOG_TABLE = {
    {1033, IDD_SPC_STYLE, &kStyleTemplate},
    {1049, IDD_SPC_STYLE, &kStyleTemplateRu},
    {1033, IDD_CHANGE_NAME, &kNameTemplate},
    {1033, IDD_SPC_STYLE_DOC, &kDocTemplate},
    {1033, IDD_INSERT_PERFORMANCE, &kPerformanceTemplate},
    {1033, IDD_WIRING_PARTITION, &kWiringTemplate},
    {1033, IDD_SPC_STYLE_EXPORT, &kExportTemplate},
    {1033, IDD_SPC_STYLE_TABLES, &kTablesTemplate},
    {1033, IDD_SPC_STYLE_HEADER, &kHeaderTemplate},
    {1033, IDD_SPC_STYLE_PARTITIONS, &kPartitionsTemplate},
    {1033, IDD_INSERT_FIELD, &kInsertFieldTemplate},
    {1033, IDD_INSERT_PARTITION, &kInsertPartitionTemplate},
    {1033, IDD_SPC_STYLE_NUMBERING, &kNumberingTemplate},
    {1033, IDD_SPC_STYLE_MAPPING, &kMappingTemplate},
    {1033, IDD_SELECT_SPEC_TEMPLATE, &kPickerTemplate},
    {1033, IDD_BREAKED_LINK, &kBreakedLinkTemplate},
    {1049, IDD_BREAKED_LINK, &kBreakedLinkTemplateRu},
    {3082, IDD_BREAKED_LINK, &kBreakedLinkTemplateEs},
    {1033, IDD_REMOVE_SPC_ITEM, &kRemoveTemplate},
    {1049, IDD_REMOVE_SPC_ITEM, &kRemoveTemplateRu},
    {3082, IDD_REMOVE_SPC_ITEM, &kRemoveTemplateEs},
    {1033, IDD_SPEC_NAME, &kStampTemplate},
    {1049, IDD_SPEC_NAME, &kStampTemplateRu},
    {3082, IDD_SPEC_NAME, &kStampTemplateEs},
    {1033, IDD_EXPORT_FIELDS, &kExportFieldsTemplate},
    {1049, IDD_EXPORT_FIELDS, &kExportFieldsTemplateRu},
    {3082, IDD_EXPORT_FIELDS, &kExportFieldsTemplateEs},
    {1033, IDD_POSITION_CONNECTION, &kPositionTemplate},
    {1033, IDD_SPECIFICATION_EDIT, &kEditorTemplate},
    {1049, IDD_SPECIFICATION_EDIT, &kEditorTemplateRu},
    {3082, IDD_SPECIFICATION_EDIT, &kEditorTemplateEs},
    {1033, IDD_POSITION_EDIT, &kPositionEditTemplate},
    {0, 0, nullptr},
};

KYWIN_TOOLBAR_TABLE = {
    {1033, IDR_SPC_HELP_BAR, 16, 15, kHelpBar, 1},
    {1033, IDR_POSITION_TB, 16, 16, kPositionBar, static_cast<WORD>(std::size(kPositionBar))},
    {1033, IDR_SPECIFICATION_TB, 16, 16, kSpecificationBar, static_cast<WORD>(std::size(kSpecificationBar))},
    {0, 0, 0, 0, nullptr, 0},
};
