// String-table ids of the plug-in (texts in Resources/TabulonStrings.cpp) and the ids of its
// dialogs and their controls (Resources/TabulonDialogs.cpp).
#pragma once

#include <windows.h>

// Standard references and the zone-list sheet word.
constexpr UINT IDS_STD_GOST_R_ISO_NAME = 21; // "GOST R ISO", as the name splitter reads it
constexpr UINT IDS_STD_GOST_R = 35;
constexpr UINT IDS_STD_GOST_R_ISO = 36;
constexpr UINT IDS_STD_GOST = 57751;
constexpr UINT IDS_STD_OST = 57752;
constexpr UINT IDS_SHEET = 57698;

// Messages of linked files.
constexpr UINT IDS_CANT_LINK_FILE = 57780;
constexpr UINT IDS_NO_FILE_LINKS_HERE = 57901;
constexpr UINT IDS_CANT_VIEW_FILE = 57781;

// The broken-link question (Resources/TabulonDialogs.cpp) and its controls.
constexpr UINT IDD_BREAKED_LINK = 27738;
constexpr int IDC_BROKEN_LINK_PATH = 30037;
constexpr int IDC_BREAK_LINK = 27715;
constexpr int IDC_LEAVE_LINK = 27716;
constexpr int IDC_LEAVE_LINK_ASK_NO_MORE = 27717;

// The question about a record whose drawing objects are gone (dialog 27760) and its controls.
constexpr UINT IDD_REMOVE_SPC_ITEM = 27760;
constexpr int IDC_REMOVE_MESSAGE = 27760;
constexpr int IDC_REMOVE_ITEM = 27715;
constexpr int IDC_REMOVE_ALL_ITEMS = 27716;
constexpr int IDC_KEEP_ITEM = 27717;
constexpr int IDC_KEEP_ALL_ITEMS = 27718;

// The document-header dialog of the export (30025): three group boxes; the check boxes and edits
// of the title-block items are listed with their system names in Export/SpecNameDlg.cpp.
constexpr UINT IDD_SPEC_NAME = 30025;
constexpr int IDC_STAMP_TITLE_GROUP = 27787;
constexpr int IDC_STAMP_REFERENCE_GROUP = 27800;
constexpr int IDC_STAMP_INVENTORY_GROUP = 27803;

// The one-switch export-fields dialog (27768).
constexpr UINT IDD_EXPORT_FIELDS = 27768;
constexpr int IDC_EXPORT_FIELDS = 27784;

// The question about a record whose drawing objects are gone, without and with its position.
constexpr UINT IDS_ITEM_OBJECTS_NOT_FOUND = 9;
constexpr UINT IDS_ITEM_OBJECTS_NOT_FOUND_POSITION = 10;

// Title-block property captions.
constexpr UINT IDS_TITLE_ENTERPRISE = 29;
constexpr UINT IDS_TITLE_FIRST_USE = 30;
constexpr UINT IDS_TITLE_VERSION = 32;
constexpr UINT IDS_TITLE_AUTHOR_DATE = 45;
constexpr UINT IDS_TITLE_CONTROL_DATE = 46;
constexpr UINT IDS_TITLE_TECHCONTROL_DATE = 47;
constexpr UINT IDS_TITLE_NORMCONTROL_DATE = 48;
constexpr UINT IDS_TITLE_ADDSUBJECT_DATE = 49;
constexpr UINT IDS_TITLE_APPROVE_DATE = 50;
constexpr UINT IDS_TITLE_ORIGINAL = 51;
constexpr UINT IDS_TITLE_SIGNDATE1 = 52;
constexpr UINT IDS_TITLE_INSTEAD = 53;
constexpr UINT IDS_TITLE_DUPLICATE = 54;
constexpr UINT IDS_TITLE_SIGNDATE2 = 55;
constexpr UINT IDS_TITLE_REFERENCE = 56;
constexpr UINT IDS_TITLE_AUTHOR = 57782;
constexpr UINT IDS_TITLE_CONTROL = 57783;
constexpr UINT IDS_TITLE_TECHCONTROL = 57784;
constexpr UINT IDS_TITLE_NORMCONTROL = 57785;
constexpr UINT IDS_TITLE_ADDSUBJECT = 57786;
constexpr UINT IDS_TITLE_APPROVE = 57787;
constexpr UINT IDS_TITLE_ADDTEXT = 57788;
constexpr UINT IDS_TITLE_DRAWINGNAME = 57791;
constexpr UINT IDS_TITLE_DESIGNATION = 57792;
constexpr UINT IDS_TITLE_TECHCONTROL_SHORT = 57793;
constexpr UINT IDS_TITLE_NORMCONTROL_SHORT = 57815;
constexpr UINT IDS_TITLE_APPROVE_SHORT = 57822;

// Captions of the standard record fields; the English texts of 57730 to 57743 begin with '.',
// which the caption lookup drops.
constexpr UINT IDS_FIELD_PARTITION = 57730;
constexpr UINT IDS_FIELD_POSITION = 57732;
constexpr UINT IDS_FIELD_MARK = 57733;
constexpr UINT IDS_FIELD_NAME = 57734;
constexpr UINT IDS_FIELD_PERFORMANCE = 57735;
constexpr UINT IDS_FIELD_FORMAT = 57736;
constexpr UINT IDS_FIELD_ZONE = 57737;
constexpr UINT IDS_FIELD_COUNT = 57738;
constexpr UINT IDS_FIELD_NOTE = 57739;
constexpr UINT IDS_FIELD_MASS = 57740;
constexpr UINT IDS_FIELD_PURCHASE = 57741;
constexpr UINT IDS_FIELD_MATERIAL = 57742;
constexpr UINT IDS_FIELD_FILE = 57743;
constexpr UINT IDS_FIELD_SHOWCOUNT = 5;
constexpr UINT IDS_FIELD_ADDITIONAL_PARTITION = 25;
constexpr UINT IDS_FIELD_COMPREF = 59;

// Names of the standard partitions.
constexpr UINT IDS_PARTITION_DOCUMENTATION = 57767;
constexpr UINT IDS_PARTITION_COMPLEXES = 57768;
constexpr UINT IDS_PARTITION_ASSEMBLY = 57769;
constexpr UINT IDS_PARTITION_PARTS = 57770;
constexpr UINT IDS_PARTITION_STANDARD_PARTS = 57771;
constexpr UINT IDS_PARTITION_OTHERS = 57772;
constexpr UINT IDS_PARTITION_MATERIALS = 57773;
constexpr UINT IDS_PARTITION_PART_SETS = 57774;

// Style names by document type, and the header line of an additional partition.
constexpr UINT IDS_STYLE_SIMPLE = 57707;
constexpr UINT IDS_STYLE_GROUP_A = 57708;
constexpr UINT IDS_STYLE_GROUP_B = 57709;
constexpr UINT IDS_STYLE_WIRING = 27;
constexpr UINT IDS_HEADER_ITEM_TEXT = 23;
// The drafting font of table exports that older styles did not name.
constexpr UINT IDS_FONT_GOST = 61;

// Messages of record administration.
constexpr UINT IDS_DEFINE_NUMBERING = 57749; // "Define position numbering settings"

// Choices of the position leader's orientation and sort properties, loaded at start-up.
constexpr UINT IDS_HORIZONTAL = 57803;
constexpr UINT IDS_VERTICAL = 57804;
constexpr UINT IDS_AUTO = 57806;
constexpr UINT IDS_BOTTOM_RIGHT = 57807;
constexpr UINT IDS_TOP_LEFT = 57808;
constexpr UINT IDS_ASCENDING = 16;
constexpr UINT IDS_DESCENDING = 17;
// The Name of a drawing's own document record when its title block names no drawing type.
constexpr UINT IDS_ASSEMBLY_DRAWING = 19;
// The Format text of a part without a drawing.
constexpr UINT IDS_FORMAT_WITHOUT_DRAWING = 57;

// The position leader.
constexpr UINT IDS_SORT_ORDER = 15;
constexpr UINT IDS_LEADER_TEXT_STYLE = 31;
constexpr UINT IDS_LEADER_POSITION_N = 33;
constexpr UINT IDS_LEADER_MIN_SPLIT = 58;
constexpr UINT IDS_LEADER_ORIGIN_POINT_SIZE = 57675;
constexpr UINT IDS_LEADER_TEXT_HEIGHT = 57676;
constexpr UINT IDS_LEADER_TEXT_COLOR = 57681;
constexpr UINT IDS_LEADER_TEXT_OBLIQUE = 57684;
constexpr UINT IDS_SELECT_FIRST_POINT = 57776;
constexpr UINT IDS_SELECT_NEXT_POINT = 57777;
constexpr UINT IDS_SPECIFICATION_LEADER = 57778;
constexpr UINT IDS_SELECT_STANDARD_PARTS = 57789;
constexpr UINT IDS_SELECT_LEADER_FOR_RECORD = 57790;
constexpr UINT IDS_SELECT_ENTITIES = 57810;
constexpr UINT IDS_POSALIGN_OPTIONS = 32772; // the option list of "PosAlign"; %i: the current mode
constexpr UINT IDS_MULTI_BALLOON_ORIENTATION = 57802;
constexpr UINT IDS_TEXT_POSITION = 57805;

// ---- The style settings dialog (27718), its pages and the dialogs they open ----
constexpr UINT IDD_SPC_STYLE = 27718;
constexpr UINT IDD_CHANGE_NAME = 27737;
constexpr UINT IDD_SPC_STYLE_DOC = 27720;
constexpr UINT IDD_SPC_STYLE_PARTITIONS = 27731;
constexpr UINT IDD_SPC_STYLE_HEADER = 27723;
constexpr UINT IDD_SPC_STYLE_NUMBERING = 27729;
constexpr UINT IDD_SPC_STYLE_EXPORT = 27726;
constexpr UINT IDD_SPC_STYLE_TABLES = 30033;
constexpr UINT IDD_SPC_STYLE_MAPPING = 27777;
constexpr UINT IDD_INSERT_PERFORMANCE = 30031;
constexpr UINT IDD_WIRING_PARTITION = 27778;
constexpr UINT IDD_SELECT_SPEC_TEMPLATE = 27736;
constexpr UINT IDD_INSERT_FIELD = 27734;
constexpr UINT IDD_INSERT_PARTITION = 27732;
// Tool-bar resource of the dialogs' help button (a tool bar, not dialog 30033).
constexpr UINT IDR_SPC_HELP_BAR = 30033;
constexpr UINT ID_SPC_HELP = 57670;

// Frame 27718.
constexpr int IDC_STYLE_TABS = 27708;
constexpr int IDC_STYLE_HELP_PLACE = 9306;
constexpr int IDC_STYLE_SAVE = 27713;
// ChangeNameDlg 27737.
constexpr int IDC_NAME_EDIT = 30039;
constexpr int IDC_NAME_LABEL = 27733;
// Document page 27720.
constexpr int IDC_DOC_SIMPLE = 27715;
constexpr int IDC_DOC_GROUP_A = 27716;
constexpr int IDC_DOC_GROUP_B = 27717;
constexpr int IDC_DOC_WIRING = 27771;
constexpr int IDC_DOC_LIST_LABEL = 27730;
constexpr int IDC_DOC_LIST = 30040;
constexpr int IDC_DOC_ADD = 8;
constexpr int IDC_DOC_DELETE = 9;
constexpr int IDC_DOC_NOTE = 27739;
// Performance dialog 30031 and wiring partition dialog 27778.
constexpr int IDC_PERF_NUMBER = 30038;
constexpr int IDC_PERF_LETTER = 30039;
constexpr int IDC_WIRING_NUMBER = 27842;
constexpr int IDC_WIRING_TEXT = 27841;
// Export page 27726.
constexpr int IDC_EXP_EMPTY_LINES = 27728;
constexpr int IDC_EXP_GROUP_GOST = 27707;
constexpr int IDC_EXP_THROUGH_LINE = 27719;
constexpr int IDC_EXP_PARTITION_NAMES = 27746;
constexpr int IDC_EXP_UNCLASSIFIED = 27747;
constexpr int IDC_EXP_SKIP_BREAK = 27721;
constexpr int IDC_EXP_SKIP_BREAK_MODE = 27761;
constexpr int IDC_EXP_SKIP_AFTER_GROUP = 27724;
constexpr int IDC_EXP_ZONE_LABEL = 27753;
constexpr int IDC_EXP_ZONE = 27755;
constexpr int IDC_EXP_FORMAT = 27751;
constexpr int IDC_EXP_ROUND_LABEL = 27752;
constexpr int IDC_EXP_ROUND = 27754;
constexpr int IDC_EXP_SKIP_FIRST_LAST = 27748;
constexpr int IDC_EXP_WRAP = 27749;
constexpr int IDC_EXP_SKIP_AFTER_NAME = 27756;
constexpr int IDC_EXP_SAME_LEVEL = 27767;
constexpr int IDC_EXP_AUTOFILL_ZONE = 27768;
constexpr int IDC_EXP_SORT_ZONES = 27769;
constexpr int IDC_EXP_ZONE_SHEET = 27770;
constexpr int IDC_EXP_GROUP_COMPREF = 27837;
constexpr int IDC_EXP_COMPREF_NOTE = 27838;
constexpr int IDC_EXP_ASSEMBLY_RECORD = 27845;
constexpr int IDC_EXP_FRACTIONS = 27847;
constexpr int IDC_EXP_MERGE_CELLS = 27846;

// Texts of the style dialog.
constexpr UINT IDS_SPC_SETTINGS_TITLE = 32784;
constexpr UINT IDS_SPC_TYPE_TITLE = 57710;
constexpr UINT IDS_TAB_DOCUMENT = 57711;
constexpr UINT IDS_TAB_PARTITIONS = 57712;
constexpr UINT IDS_TAB_HEADER = 57713;
constexpr UINT IDS_TAB_NUMBERING = 57714;
constexpr UINT IDS_TAB_EXPORT = 57715;
constexpr UINT IDS_TAB_TABLES = 39;
constexpr UINT IDS_ASK_CONVERT_OLD_SPECIFICATIONS = 38;
constexpr UINT IDS_TAB_MAPPING = 34;
constexpr UINT IDS_STYLE_EXISTS = 57812;
constexpr UINT IDS_STYLE_NOT_SAVED = 57899; // 48 and 62 already name other texts
constexpr UINT IDS_NAME_IN_USE = 57818;
constexpr UINT IDS_PERFORMANCES = 40;
constexpr UINT IDS_LETTER = 57706;
// The export driver's texts.
constexpr UINT IDS_EXPORT_ERROR = 57748; // "Error exporting specification"
constexpr UINT IDS_EXCEL_NOT_CREATED = 6;
constexpr UINT IDS_EXPORT_SUCCESS = 57747;               // "Specification exported successfully"
constexpr UINT IDS_PDM_ADD_ITEM_FAILED = 57819;          // "Create record in document failed."
constexpr UINT IDS_DESIGNATION_NOT_FILLED = 20;          // "Designation of the document is not filled!"
constexpr UINT IDS_PERMANENT_PERFORMANCE_DATA = 57755;   // heading name of the common records
constexpr UINT IDS_ALTERNATING_PERFORMANCE_DATA = 57746; // heading of the performances' records
constexpr UINT IDS_SET_HEADING = 24;                     // heading of an additional partition
// What an export left out, and why.
constexpr UINT IDS_EXPORT_LEFT_OUT = 58160;
constexpr UINT IDS_EXPORT_RECORD_NUMBER = 58161;
constexpr UINT IDS_LEFT_OUT_NO_PARTITION = 58162;
constexpr UINT IDS_LEFT_OUT_SIMPLE_PERFORMANCE = 58163;
constexpr UINT IDS_LEFT_OUT_PERFORMANCE_NOT_IN_STYLE = 58164;
constexpr UINT IDS_LEFT_OUT_SET_NOT_IN_STYLE = 58165;
constexpr UINT IDS_LEFT_OUT_NO_NAME_OR_MARK = 58166;
constexpr UINT IDS_LEFT_OUT_TREE_COMMON_ONLY = 58167;
constexpr UINT IDS_LEFT_OUT_NO_DOCUMENT = 58168;
constexpr UINT IDS_LEFT_OUT_NOT_WRITTEN = 58169;
constexpr UINT IDS_LEFT_OUT_NOT_IN_FINAL = 58170;
constexpr UINT IDS_LEFT_OUT_MORE = 58171;
constexpr UINT IDS_LEFT_OUT_NOT_WRITTEN_AT_ALL = 58172;
constexpr UINT IDS_LEFT_OUT_UNSOUND_ITEM = 58173;
constexpr UINT IDS_LEFT_OUT_CELL_REFUSED = 58174;
constexpr UINT IDS_PARTITION_HOLDS_RECORDS = 58175;
constexpr UINT IDS_LEFT_OUT_COUNT_NO_CELL = 58176;
constexpr UINT IDS_LEFT_OUT_BASE_COUNT_NO_CELL = 58177;
constexpr UINT IDS_LEFT_OUT_COUNT_REPLACED = 58178;
constexpr UINT IDS_TEMPLATE_LACKS_PARTITION = 58179;
constexpr UINT IDS_TEMPLATE_NOT_TAKEN = 58180;
constexpr UINT IDS_EXPORT_FILE_LACKS = 58181;
constexpr UINT IDS_LEFT_OUT_NOT_PLACED = 58182;
constexpr UINT IDS_PERF_NUMBER_RANGE = 57703;
constexpr UINT IDS_PERF_NUMBER_MAX = 57704;
constexpr UINT IDS_PERF_EXISTS = 57705;
constexpr UINT IDS_ONE_LINE = 14;
constexpr UINT IDS_LINES_AS_BREAK = 27761;
constexpr UINT IDS_TO_NOTE = 57823;
constexpr UINT IDS_TO_ZONE = 57825;
constexpr UINT IDS_DONT_EXPORT = 57827;
constexpr UINT IDS_TO_FORMAT = 57828;
constexpr UINT IDS_NO_ROUND = 7;
constexpr UINT IDS_FONT_ARIAL = 60;
// Tables page 30033.
constexpr int IDC_TAB_SHEETS_GROUP = 27740;
constexpr int IDC_TAB_FIRST_LABEL = 27742;
constexpr int IDC_TAB_FIRST_NAME = 27848;
constexpr int IDC_TAB_FIRST_BROWSE = 27722;
constexpr int IDC_TAB_NEXT_LABEL = 27744;
constexpr int IDC_TAB_NEXT_NAME = 30041;
constexpr int IDC_TAB_NEXT_BROWSE = 27725;
constexpr int IDC_TAB_UPDATE = 27850;
constexpr int IDC_TAB_BY_RECTANGLE = 27851;
constexpr int IDC_TAB_ON_CLOSE = 27852;
constexpr int IDC_TAB_SEPARATE = 27849;
constexpr int IDC_TAB_EXCEL_GROUP = 27778;
constexpr int IDC_TAB_EXCEL_NONE = 27780;
constexpr int IDC_TAB_EXCEL_SIMPLE = 27781;
constexpr int IDC_TAB_EXCEL_FORM5 = 27783;
constexpr int IDC_TAB_EXCEL_GROUP_B = 27779;
constexpr int IDC_TAB_EXCEL_PLAZ = 27782;
constexpr int IDC_TAB_MATERIAL_WD = 27785;
constexpr int IDC_TAB_CUT = 27834;
constexpr int IDC_TAB_CUT_LABEL = 27835;
constexpr int IDC_TAB_CUT_TABS = 27727;
constexpr int IDC_TAB_FONT_LABEL = 27843;
constexpr int IDC_TAB_FONT = 27844;
// Template picker 27736.
constexpr int IDC_PICK_LIST = 30040;
constexpr int IDC_PICK_EDIT = 27728;
constexpr int IDC_PICK_DELETE = 27701;
constexpr int IDC_PICK_SHOW_ALL = 27765;
constexpr int IDC_PICK_HELP_PLACE = 9306;
constexpr UINT IDS_SELECT_SPEC_TYPE = 57726;
constexpr UINT IDS_SYSTEM_TYPE = 57727;
constexpr UINT IDS_REMOVE_SPEC = 57728;
constexpr UINT IDS_STYLE_GROUP_A_2 = 57775;
// Header page 27723 and partitions page 27731: the list and its buttons.
constexpr int IDC_LIST_FIELDS = 3004;
constexpr int IDC_LIST_ADD = 27700;
constexpr int IDC_LIST_RENAME = 27748;
constexpr int IDC_LIST_DELETE = 27701;
constexpr int IDC_LIST_UP = 27703;
constexpr int IDC_LIST_DOWN = 27704;
// Field dialog 27734 and partition dialog 27732.
constexpr int IDC_INS_STANDARD = 27715;
constexpr int IDC_INS_USER = 27716;
constexpr int IDC_INS_LIST = 30040;
constexpr int IDC_INS_NAME = 30039;
constexpr int IDC_INS_NAME_LABEL = 27733;
constexpr int IDC_INS_TYPE = 30038;
constexpr int IDC_INS_TYPE_LABEL = 27735;
constexpr int IDC_INS_SHOW_SPEC = 27707;
constexpr int IDC_INS_SHOW_LEADER = 27719;
constexpr int IDC_INS_HAS_LEADERS = 27707;
// Numbering page 27729.
constexpr int IDC_NUM_FIRST_SHEET = 30019;
constexpr int IDC_NUM_START = 30018;
constexpr int IDC_NUM_AUTOSORT = 27836;
constexpr int IDC_NUM_LIST = 30040;
constexpr int IDC_NUM_CONTINUOUS = 30020;
constexpr int IDC_NUM_INCREASE = 30021;
constexpr int IDC_NUM_INCREASE_AFTER = 30023;
// Mapping page 27777.
constexpr int IDC_MAP_DESIGNATION = 27775;
constexpr int IDC_MAP_NAME = 27776;
// Texts of the field, partition and numbering pages.
constexpr UINT IDS_TYPE_UNKNOWN = 57716;
constexpr UINT IDS_TYPE_UNDEFINED = 57717;
constexpr UINT IDS_TYPE_BOOL = 57686;
constexpr UINT IDS_TYPE_INTEGER = 57687;
constexpr UINT IDS_TYPE_REAL = 57688;
constexpr UINT IDS_TYPE_STRING = 57689;
constexpr UINT IDS_COL_TYPE = 57718;
constexpr UINT IDS_COL_SHOW_SPEC = 57719;
constexpr UINT IDS_COL_SHOW_LEADER = 57720;
constexpr UINT IDS_COL_HAS_LEADER = 57721;
constexpr UINT IDS_COL_QUANTITY_SYMBOL = 44;
constexpr UINT IDS_COL_PARTITION = 57794;
constexpr UINT IDS_COL_FIELD_NAME = 57817;
constexpr UINT IDS_INPUT_PARTITION_NAME = 57722;
constexpr UINT IDS_INPUT_FIELD_NAME = 57723;
constexpr UINT IDS_SET_FIELD_TYPE = 57724;
constexpr UINT IDS_SELECT_FIELD = 57725;
constexpr UINT IDS_FIELD_EXISTS = 57690;
constexpr UINT IDS_PARTITION_EXISTS = 57701;
constexpr UINT IDS_CHANGE_FIELD_NAME = 57814;
constexpr UINT IDS_FIELD_NAME_CHANGED = 57816;
constexpr UINT IDS_UNCLASSIFIED = 57813;

// The drawing-table export: its notices, the marker words of table templates and the list of
// performances by sheet.
constexpr UINT IDS_MISSING_EXPORT_TABLE = 4;
constexpr UINT IDS_PERFORMANCES_SHEETS = 41;
constexpr UINT IDS_SEE_SHEET = 42;
constexpr UINT IDS_SEE_SHEETS = 43;
constexpr UINT IDS_SEPARATE_SHEET = 63;
constexpr UINT IDS_MARKER_HEADER = 57693;
constexpr UINT IDS_MARKER_STAMP = 57694;
constexpr UINT IDS_MARKER_END = 57695;
constexpr UINT IDS_EXPORT_TABLE_NOT_DEFINED = 57696;
constexpr UINT IDS_EXPORT_TABLE_NOT_FOUND = 57697;
constexpr UINT IDS_SHEETS = 57699;
constexpr UINT IDS_SHEET_AREA_KEYWORDS = 57731;
constexpr UINT IDS_PROMPT_TOP_POINT_FIRST = 57824;
constexpr UINT IDS_PROMPT_FIRST_CORNER = 57826;
constexpr UINT IDS_PROMPT_SECOND_CORNER = 57829;
constexpr UINT IDS_PROMPT_TOP_POINT_COLUMN = 57830;

// The Performance text of the base performance (-1).
constexpr UINT IDS_BASE_PERFORMANCE = 57750;

// The position record picker (30032): the positions and the chosen position's records.
constexpr UINT IDD_POSITION_CONNECTION = 30032;
constexpr int IDC_POSITION_LIST = 3004;
constexpr int IDC_POSITION_PERFORMANCES = 3006;
constexpr int IDC_POSITION_HELP_PLACE = 9306;
// The editors' 12 x 12 pictures: rows, column headers and cells.
constexpr UINT IDB_SPC_PICTURES = 3002;
constexpr int kSpcPictureCount = 27;
// "Change template" on a 3D specification offered a template that is not of the simple type.
constexpr UINT IDS_ONLY_SIMPLE_TEMPLATES = 62;

// The specification editor (3001) and the position editor (3000): dialogs, menus, tool bars and
// their pictures, controls and commands.
constexpr UINT IDD_POSITION_EDIT = 3000;
constexpr UINT IDD_SPECIFICATION_EDIT = 3001;
constexpr UINT IDR_POSITION_TB = 3008;
constexpr UINT IDR_SPECIFICATION_TB = 3009;
constexpr UINT IDR_POSITION_MENU = 3010;
constexpr UINT IDR_SPECIFICATION_MENU = 3011;
constexpr UINT IDB_SPECIFICATION_TB_DISABLED = 3012;
constexpr UINT IDB_POSITION_TB_DISABLED = 3013;
constexpr UINT IDB_MASS = 30026;
constexpr int IDC_EDITOR_TOOLBAR = 3003;
constexpr int IDC_EDITOR_GRID = 3004;
constexpr int IDC_EDITOR_TOOLBAR_LINE = 3005;
constexpr int IDC_TOTAL_MASS = 30028;
constexpr int IDC_MASS_PICTURE = 30030;
constexpr int IDC_UPDATE_MASS = 27749;
constexpr int IDC_VERT_SPLITTER_LINE = 27762;
constexpr int IDC_VERT_SPLITTER = 27763;
constexpr int IDC_NO_SPEC_WARNING = 27764;
constexpr int IDC_EDITOR_HIDDEN = 27766;
constexpr int IDC_GRID_PLACE = 27774;
constexpr UINT IDS_NO_SPEC_WARNING = 27764;
constexpr UINT IDS_CHANGE_PARTITION = 57821;
constexpr UINT IDS_ALL_PERFORMANCES_EXIST = 57766;
constexpr UINT IDS_CUT_RECORD_NOT_LINKED = 57900;
constexpr UINT ID_ADD_STANDARD_PARTS = 32771;
constexpr UINT ID_SELECT_FROM_FBV = 32773;
constexpr UINT ID_LINK_FILE = 32779;
constexpr UINT ID_BREAK_FILE_LINK = 32780;
constexpr UINT ID_SPC_SETTINGS_TB = 32784;
constexpr UINT ID_EDITOR_CLOSE = 32785;
constexpr UINT ID_REFRESH = 32786;
constexpr UINT ID_DO_NUMBERING = 32787;
constexpr UINT ID_FIND_IN_DRAWING = 32789;
constexpr UINT ID_EXPORT_DBF = 32798;
constexpr UINT ID_SORT = 32800;
constexpr UINT ID_SPECIFICATION_DIALOG = 32801;
constexpr UINT ID_EXPORT_EXCEL = 32808;
constexpr UINT ID_EXPORT_FABRIVO = 32809;
constexpr UINT ID_EXPORT_PROJECT = 32810;
constexpr UINT ID_FILE_LINK_INFO = 32812;
constexpr UINT ID_EXPORT_DRAWING = 32813;
constexpr UINT ID_ADD_POSITION = 32828;
constexpr UINT ID_ADD_LEADER = 32900;
constexpr UINT ID_ADD_TO_LEADER = 32901;
constexpr UINT ID_CHANGE_TEMPLATE = 32905;
constexpr UINT ID_SPC_SETTINGS = 32906;
constexpr UINT ID_ADD_MATERIAL = 32909;
constexpr UINT ID_SORT_PICTURE = 32910;
constexpr UINT ID_NEW_SHEET_YES = 32914;
constexpr UINT ID_NEW_SHEET_NO = 32915;
constexpr UINT ID_MAIN_PERFORMANCE_YES = 32917;
constexpr UINT ID_MAIN_PERFORMANCE_NO = 32918;
constexpr UINT ID_MERGE_YES = 32920;
constexpr UINT ID_MERGE_NO = 32921;
constexpr UINT ID_CHANGE_PARTITION_ITEM = 27743;
constexpr UINT ID_AUTOSORT = 27760;
constexpr UINT ID_AUTOSORT_PICTURE = 27761;
constexpr UINT ID_PARTITION_FIRST = 33000;
constexpr UINT ID_PARTITION_LAST = 33100;
// Inside the tree host component (not a template control): the id of its tree view.
constexpr int IDC_SPEC_OBJECTS_TREE = 1000;
// The grid's own record commands.
constexpr UINT ID_CMD_ADD_RECORD = 32775;
constexpr UINT ID_CMD_DELETE_RECORD = 32776;
constexpr UINT ID_CMD_MOVE_DOWN = 32777;
constexpr UINT ID_CMD_MOVE_UP = 32778;
constexpr UINT ID_CMD_CUT = 32781;
constexpr UINT ID_CMD_COPY = 32782;
constexpr UINT ID_CMD_PASTE = 32783;
