// String-table ids of the pipe plug-in (texts in Resources/DuctoraStrings.cpp).
#pragma once

#include <windows.h>

// The end reset of a pipe path: the path does not suit a larger diameter; the end could
// not be moved.
constexpr UINT IDS_GROW_BENDS_FIRST = 57680;
constexpr UINT IDS_CANNOT_RESET_PATH = 1606;

// Display name of the route entity class.
constexpr UINT IDS_ROUTE = 57794;
// The routing command: a stored pipeline type the catalogue lacks; a route's lost sketch.
constexpr UINT IDS_UNKNOWN_PIPELINE_TYPE = 57795;
constexpr UINT IDS_SKETCH_LOST = 57872;

// The rows of the pipeline parameter list and their value texts.
constexpr UINT IDS_DIAMETER = 57756;
constexpr UINT IDS_WALL_THICKNESS = 57757;
constexpr UINT IDS_MIN_BEND_RADIUS = 57758;
constexpr UINT IDS_MIN_STRAIGHT = 57759;
constexpr UINT IDS_MIN_PIPE_LENGTH = 57760;
constexpr UINT IDS_MAX_PIPE_LENGTH = 57761;
constexpr UINT IDS_TUBE_MAKING = 57798;
constexpr UINT IDS_ENVIRONMENT = 57799;
constexpr UINT IDS_MAKING_DRAWN = 57800;
constexpr UINT IDS_MAKING_PRESSED = 57801;
constexpr UINT IDS_MAKING_HOT_ROLLED = 57802;
constexpr UINT IDS_MAKING_COLD_SHAPED = 57803;
constexpr UINT IDS_ENV_AGGRESSIVE = 57804;
constexpr UINT IDS_ENV_NOT_AGGRESSIVE = 57805;
constexpr UINT IDS_NIPPLE_SPHERICAL = 57806;
constexpr UINT IDS_NIPPLE_HALF_SPHERICAL = 57807;
constexpr UINT IDS_NIPPLE_SHAPE = 57808;
constexpr UINT IDS_MAKING_HOT_SHAPED = 57814;
constexpr UINT IDS_FITTING_POSITION_FAILED = 57817;
constexpr UINT IDS_MOUNTING_AXIAL = 57828;
constexpr UINT IDS_MOUNTING_RADIAL = 57829;
constexpr UINT IDS_MOUNTING = 57830;
constexpr UINT IDS_GROUP = 57831;
constexpr UINT IDS_CONIC_NIPPLE = 57833;
constexpr UINT IDS_NIPPLE_NO_GROOVE = 57834;
constexpr UINT IDS_NIPPLE_GROOVE = 57835;
constexpr UINT IDS_SERIES_LIGHT = 57844;
constexpr UINT IDS_SERIES_NORMAL = 57845;
constexpr UINT IDS_SERIES_FORCED = 57846;
constexpr UINT IDS_TUBE_SERIES = 57847;
constexpr UINT IDS_FITTING_DESIGN = 57849;
constexpr UINT IDS_PASSAGE_DIAMETER = 57850;
constexpr UINT IDS_SERIES_THREAD = 57851;
constexpr UINT IDS_ROUTE_CAPTION = 57873;
constexpr UINT IDS_CANT_ERASE_READONLY = 57867;
// The build's grouped message of what could not be built, and its lines (a point id).
constexpr UINT IDS_BUILD_ITEMS_FAILED = 57871;
constexpr UINT IDS_BUILD_FAILED_POINT = 58391;
// A run the build left without a tube: its first and last point and why; the reasons, and a
// fault the check of the whole build found.
constexpr UINT IDS_BUILD_GAP = 58400;
constexpr UINT IDS_GAP_RUN_MISSING = 58401;
constexpr UINT IDS_GAP_FITTING_NO_PART = 58402;
constexpr UINT IDS_GAP_NO_PORT = 58403;
constexpr UINT IDS_GAP_END_NOT_PLACEABLE = 58404;
constexpr UINT IDS_GAP_NO_TEMPLATE = 58405;
constexpr UINT IDS_GAP_NOT_COMMITTED = 58406;
constexpr UINT IDS_GAP_NO_PARAMETERS = 58407;
constexpr UINT IDS_GAP_NOT_BOUND = 58408;
constexpr UINT IDS_GAP_BEND_OFF_END = 58409;
constexpr UINT IDS_GAP_HALF_CIRCLE = 58410;
constexpr UINT IDS_GAP_FOLDS_BACK = 58411;
constexpr UINT IDS_GAP_NOT_TANGENT = 58412;
constexpr UINT IDS_GAP_NOT_FINITE = 58413;
constexpr UINT IDS_GAP_BAD_GEOMETRY = 58414;
constexpr UINT IDS_GAP_TOO_MANY_POINTS = 58415;
constexpr UINT IDS_GAP_PATH_REFUSED = 58416;
constexpr UINT IDS_GAP_END_CODES = 58417;
constexpr UINT IDS_GAP_OFF_ROUTE = 58418;
constexpr UINT IDS_GAP_NO_TUBE_KIND = 58419;
constexpr UINT IDS_GAP_REFUSED = 58420;
constexpr UINT IDS_BUILD_FAULT = 58421;
constexpr UINT IDS_GAP_SHAPE_COLLAPSED = 58422;
constexpr UINT IDS_GAP_SHAPE_TOGETHER = 58423;
constexpr UINT IDS_GAP_SHAPE_MISSHAPEN = 58424;
constexpr UINT IDS_GAP_SHAPE_MALFORMED = 58425;
constexpr UINT IDS_GAP_SHAPE_BEYOND_REACH = 58426;
// A corner the build left without its fitting (the tubes meet there, cut square), and why.
constexpr UINT IDS_BUILD_BARE_CORNER = 58427;
constexpr UINT IDS_BARE_CORNER_NO_TEMPLATE = 58428;
constexpr UINT IDS_BARE_CORNER_NO_FITTING = 58429;
// What an edit of a built route did to its tubes: each erased or left on its earlier path, and why.
constexpr UINT IDS_REPATH_ITEMS = 58430;
constexpr UINT IDS_REPATH_ERASED = 58431;
constexpr UINT IDS_REPATH_KEPT = 58432;
constexpr UINT IDS_ERASED_SEGMENT_GONE = 58433;
constexpr UINT IDS_ERASED_BEND_AT = 58434;
constexpr UINT IDS_ERASED_SEGMENTS_AT = 58435;
constexpr UINT IDS_ERASED_JOIN_AT = 58436;
constexpr UINT IDS_REPATH_TUBE_GONE = 58437;
constexpr UINT IDS_REPATH_STORED_PATH = 58438;
constexpr UINT IDS_GAP_SHAPE_TIGHT = 58439;
constexpr UINT IDS_CUTTING_IN_NEEDS_TUBE = 59952;
constexpr UINT IDS_DIVIDE_LONG = 59953;
constexpr UINT IDS_YES = 59954;
constexpr UINT IDS_NO = 59955;

// Bending-machine data.
constexpr UINT IDS_BMD_POINT = 57681;
constexpr UINT IDS_BMD_NUMBER_OF_POINTS = 57682;
constexpr UINT IDS_BMD_NUMBER_OF_STRAIGHTS = 57683;
constexpr UINT IDS_BMD_END_TO_END_LENGTH = 57684;
constexpr UINT IDS_BMD_TITLE = 57685;
constexpr UINT IDS_BMD_EXPORT_FAILED = 57686;
constexpr UINT IDS_BMD_UNIT_OF_LENGTH = 57687;
constexpr UINT IDS_BMD_UNIT_OF_ANGLE = 57688;
constexpr UINT IDS_BMD_DEGREE = 57689;
constexpr UINT IDS_BMD_FORMAT = 57690;
constexpr UINT IDS_BMD_STEP_FORMAT_NAME = 57692;
constexpr UINT IDS_BMD_WCS = 57693;
constexpr UINT IDS_BMD_LOCAL_FROM_START = 57694;
constexpr UINT IDS_BMD_LOCAL_FROM_END = 57695;
constexpr UINT IDS_BMD_LENGTH = 57696;
constexpr UINT IDS_BMD_ANGLE_ROF_BP = 57697;
constexpr UINT IDS_BMD_ANGLE_RIN_BP = 57698;
constexpr UINT IDS_BMD_RADIUS = 1565;
constexpr UINT IDS_BMD_NO_EXCEL_DRIVER = 57701;

// The bending-data export dialog.
constexpr UINT IDD_EXPORT_BENDING_DATA = 1102;
constexpr UINT IDC_BMD_FORMAT_GROUP = 1200;
constexpr UINT IDC_BMD_WORLD = 1201;
constexpr UINT IDC_BMD_FROM_START = 1202;
constexpr UINT IDC_BMD_FROM_END = 1203;
constexpr UINT IDC_BMD_DESTINATION_GROUP = 1204;
constexpr UINT IDC_BMD_POINT_FORMAT = 1209;
constexpr UINT IDC_BMD_STEP_FORMAT = 1210;
constexpr UINT IDC_BMD_WORKBOOK = 1211;
constexpr UINT IDC_BMD_TEXT_FILE = 1212;
constexpr UINT IDI_BMD_HOST_ICON = 101;

// The fitting kit at internal-cone pipe ends: dialog 1103, its texts and the pictures of
// the four choices (which the module does not carry).
constexpr UINT IDD_CHOOSE_KIT = 1103;
constexpr UINT IDC_KIT_ENV_GROUP = 1216;
constexpr UINT IDC_KIT_AGGRESSIVE = 1217;
constexpr UINT IDC_KIT_NOT_AGGRESSIVE = 1218;
constexpr UINT IDC_KIT_HEAD_GROUP = 1219;
constexpr UINT IDC_KIT_SPHERICAL = 1220;
constexpr UINT IDC_KIT_HEMISPHERICAL = 1221;
constexpr UINT IDC_KIT_SECOND_GROUP = 1223;
constexpr UINT IDC_KIT_PICTURE = 1228;
constexpr UINT IDC_KIT_STANDARDS = 1232;
constexpr UINT IDC_KIT_ASK = 1233;
constexpr UINT IDC_KIT_SAME = 1234;
constexpr UINT IDC_KIT_NONE = 1235;
constexpr UINT IDC_KIT_STANDARDS_LABEL = 1236;
constexpr UINT IDB_KIT_NOT_AGGRESSIVE_SPHERICAL = 1620;
constexpr UINT IDB_KIT_AGGRESSIVE_SPHERICAL = 1621;
constexpr UINT IDB_KIT_NOT_AGGRESSIVE_HEMISPHERICAL = 1622;
constexpr UINT IDB_KIT_AGGRESSIVE_HEMISPHERICAL = 1623;
constexpr UINT IDS_KIT_CAPTION = 57704;
constexpr UINT IDS_KIT_GOST = 57705;
constexpr UINT IDS_KIT_NIPPLE = 57706;
constexpr UINT IDS_KIT_SLEEVE_NUT = 57707;
constexpr UINT IDS_KIT_RING = 57708;
constexpr UINT IDS_NODE_DIFFERENT_DIAMETER = 1546;
constexpr UINT IDI_KIT_HOST_ICON = 101;

// The 2D pipe command's prompts, keywords and messages.
constexpr UINT IDS_PIPE2D_DIALOG_REFUSED = 1532;
constexpr UINT IDS_PIPE2D_DIALOG_ERROR = 1533;
constexpr UINT IDS_PIPE_DIFFERENT_DIAMETERS = 1534;
constexpr UINT IDS_PIPE2D_MIN_LENGTH = 1537;
// The route's dimension edits (the minimal straight length is IDS_PIPE2D_MIN_LENGTH, the
// minimal bend radius IDS_PIPE_BEND_RADIUS_LIMIT).
constexpr UINT IDS_ROUTE_INVALID_DIMENSION = 57789;
// The host log line for a pending pipe change its route did not take: route id, part id, result.
constexpr UINT IDS_ROUTE_CHANGE_NOT_APPLIED = 57796;
constexpr UINT IDS_PIPE2D_SELECT_FITTING = 1555;
constexpr UINT IDS_PIPE2D_CONNECT_DIRECTION = 1559;
constexpr UINT IDS_PIPE2D_SELECT_LENGTH = 1576;
constexpr UINT IDS_PIPE2D_SELECT_ANGLE = 1577;
constexpr UINT IDS_PIPE2D_FILLET_RADIUS = 1581;
constexpr UINT IDS_PIPE2D_SELECT_VIEW = 1582;
constexpr UINT IDS_PIPE2D_CONNECT_WAY = 1586;
constexpr UINT IDS_PIPE2D_ALIGN_LINE = 1604;
constexpr UINT IDS_PIPE2D_ALIGN_DISTANCE = 1605;
constexpr UINT IDS_PIPE_DIFFERENT_SCALE = 1615;
constexpr UINT IDS_PIPE_SAME_PORT = 57677;
constexpr UINT IDS_PIPE_DIFFERENT_SERIES = 57711;
constexpr UINT IDS_PIPE_AUTO_NIPPLE = 57714;
constexpr UINT IDK_LIST_LENGTH = 301;
constexpr UINT IDK_LIST_ANGLE = 302;
constexpr UINT IDK_CONNECT = 303;
constexpr UINT IDK_VIEW = 304;
constexpr UINT IDK_RADIUS = 305;
constexpr UINT IDK_VIEW_FRONT = 306;
constexpr UINT IDK_VIEW_SECTION = 307;
constexpr UINT IDK_VIEW_FILL = 308;
constexpr UINT IDK_LIST_RADIUS = 309;
constexpr UINT IDK_LIST_CONNECT_WAY = 310;
constexpr UINT IDK_WAY_3 = 311;
constexpr UINT IDK_WAY_5 = 312;
constexpr UINT IDK_LIST_DISTANCE = 313;
constexpr UINT IDK_LIST_VIEW_KEYWORDS = IDK_VIEW;

// The 2D pipe edit dialog: template 1090, its controls, bars, bitmaps, tools and texts.
constexpr UINT IDD_PIPE2D_MODIFY = 1090;
constexpr UINT IDC_P2D_SEGMENT_GROUP = 1090;
constexpr UINT IDC_P2D_NUMBER_LABEL = 1091;
constexpr UINT IDC_P2D_LENGTH_LABEL = 1092;
constexpr UINT IDC_P2D_RADIUS_LABEL = 1093;
constexpr UINT IDC_P2D_NUMBER = 1094;
constexpr UINT IDC_P2D_LENGTH = 1095;
constexpr UINT IDC_P2D_RADIUS = 1096;
constexpr UINT IDC_P2D_MAIN_BAR = 1097;
constexpr UINT IDC_P2D_ALIGN_BAR = 1098;
constexpr UINT IDC_P2D_PREVIOUS_BAR = 1099;
constexpr UINT IDC_P2D_NEXT_BAR = 1100;
constexpr UINT IDC_P2D_ALIGN_GROUP = 1212;
constexpr UINT IDC_P2D_FIX_BEGIN = 1213;
constexpr UINT IDC_P2D_FIX_END = 1214;
constexpr UINT IDC_P2D_LINE = 1215;
constexpr UINT IDB_P2D_ALIGN = 1093;
constexpr UINT IDB_P2D_PREVIOUS = 1095;
constexpr UINT IDB_P2D_NEXT = 1097;
constexpr UINT IDB_P2D_MAIN = 1250;
constexpr UINT IDI_P2D_HOST_ICON = 101;
constexpr int ID_P2D_BASE = 1587;
constexpr int ID_P2D_COPY = 1588;
constexpr int ID_P2D_EXTEND = 1589;
constexpr int ID_P2D_HELP = 1590;
constexpr int ID_P2D_PERPENDICULAR = 1593;
constexpr int ID_P2D_PARALLEL = 1594;
constexpr int ID_P2D_DISTANCE = 1595;
constexpr int ID_P2D_HORIZONTAL = 1596;
constexpr int ID_P2D_VERTICAL = 1597;
constexpr int ID_P2D_PREVIOUS = 1598;
constexpr int ID_P2D_NEXT = 1599;
constexpr int ID_P2D_UNDO = 1619;
constexpr UINT IDS_P2D_CAPTION = 1608;
// Ending a pipe at a fitting, and the 3D pipe command's prompts and messages.
constexpr UINT IDS_PIPE_BEND_RADIUS_LIMIT = 1536;
constexpr UINT IDS_PIPE_NO_WORKING_PLANES = 1542;
constexpr UINT IDS_PIPE_SHORT_STRAIGHT = 1548;
constexpr UINT IDS_PIPE_IMPOSSIBLE_CONNECTION = 1602;
constexpr UINT IDS_NODE_DIFFERENT_SERIES = 57710;
constexpr UINT IDS_PIPE3D_SELECT_PLANE = 1553;
constexpr UINT IDS_PIPE3D_SELECT_AXIS = 1554;
constexpr UINT IDS_PIPE3D_SELECT_DISTANCE_FACE = 1556;
constexpr UINT IDS_PIPE3D_SELECT_ALIGN_FACE = 1557;
constexpr UINT IDS_PIPE3D_SELECT_CYLINDER = 1558;
constexpr UINT IDS_PIPE3D_TOO_MANY_POINTS = 1610;
constexpr UINT IDS_PIPE3D_SELECT_ALIGN_EDGE = 1611;
constexpr UINT IDS_PIPE3D_EXTEND_LAST = 1614;

// The 3D pipe edit dialog: template 1000, its controls, bars, bitmaps, tools and texts, and
// its path list with the in-place editor and context menu. The caption is IDS_P2D_CAPTION,
// "Base parameters change" ID_P2D_BASE, the point limit IDS_PIPE3D_TOO_MANY_POINTS, the
// failed export IDS_BMD_EXPORT_FAILED and the refused connection IDS_PIPE2D_DIALOG_REFUSED.
constexpr UINT IDD_PIPE3D_MODIFY = 1000;
constexpr UINT IDC_P3M_LIST = 1238;
constexpr UINT IDC_P3M_ALIGN_GROUP = 1041;
constexpr UINT IDC_P3M_PREVIOUS_BAR = 1045;
constexpr UINT IDC_P3M_SEGMENT = 1044;
constexpr UINT IDC_P3M_NEXT_BAR = 1047;
constexpr UINT IDC_P3M_ALIGN_BAR = 1048;
constexpr UINT IDC_P3M_ALIGN_END_BAR = 1052;
constexpr UINT IDC_P3M_OFFSET_LABEL = 1032;
constexpr UINT IDC_P3M_OFFSET = 1253;
constexpr UINT IDC_P3M_TOOLS_GROUP = 1056;
constexpr UINT IDC_P3M_UCS_BAR = 1055;
constexpr UINT IDC_P3M_HELP_BAR = 1050;
constexpr UINT IDC_P3M_LENGTH_ICON = 1053;
constexpr UINT IDC_P3M_LENGTH = 1054;
constexpr UINT IDB_P3M_ALIGN = 1030;
constexpr UINT IDB_P3M_PREVIOUS = 1024;
constexpr UINT IDB_P3M_NEXT = 1027;
constexpr UINT IDB_P3M_HELP = 1033;
constexpr UINT IDB_P3M_UCS = 1051;
constexpr UINT IDB_P3M_ALIGN_END = 1046;
constexpr UINT IDB_P3M_LENGTH = 1049;
constexpr UINT IDI_P3M_HOST_ICON = 101;
constexpr int ID_P3M_PREVIOUS = 1071;
constexpr int ID_P3M_NEXT = 1072;
constexpr int ID_P3M_PERPENDICULAR = 1078;
constexpr int ID_P3M_PARALLEL = 1077;
constexpr int ID_P3M_DISTANCE = 1079;
constexpr int ID_P3M_EDGE = 1088;
constexpr int ID_P3M_ALIGN_END = 1086;
constexpr int ID_P3M_ALIGN_START = 1087;
constexpr int ID_P3M_UCS = 1068;
constexpr int ID_P3M_EXPORT = 1617;
constexpr int ID_P3M_HELP = 57670;
constexpr UINT IDS_P3M_SHORT_RADIUS = 57671;
constexpr UINT IDS_P3M_SHARP_CORNER = 1573;
constexpr UINT IDS_P3M_SHORT_STRAIGHT = 1574;
constexpr UINT IDS_P3M_PIPE_LENGTH = 1612;
constexpr UINT IDS_P3M_ALIGN_OFFSET = 1613;
constexpr UINT IDS_P3M_NOT_PERPENDICULAR = 1535;
constexpr UINT IDC_PATHLIST_EDITOR = 1002;
constexpr int ID_PATHLIST_INSERT = 1057;
constexpr int ID_PATHLIST_DELETE = 1058;
constexpr int ID_PATHLIST_SET_LINK = 1059;
constexpr int ID_PATHLIST_DELETE_LINK = 1060;
constexpr UINT IDS_PATHLIST_UCS = 1563;
constexpr UINT IDS_PATHLIST_DISTANCE = 1564;
constexpr UINT IDS_PATHLIST_RADIUS = IDS_BMD_RADIUS;
constexpr UINT IDS_PATHLIST_DELETE = 1566;
constexpr UINT IDS_PATHLIST_INSERT = 1567;
constexpr UINT IDS_PATHLIST_SET_LINK = 1568;
constexpr UINT IDS_PATHLIST_DELETE_LINK = 1569;
constexpr UINT IDS_PATHLIST_NUMBER = 1570;
// Inserting a node into a pipe.
constexpr UINT IDS_INSERT_NODE_UNDO = 57703;
constexpr UINT IDS_INSERT_NODE_REFUSED = 57709;
// The 3D pipe creation dialog: template 1006, its controls, bars, bitmaps, tools and texts.
constexpr UINT IDD_P3C_CREATE = 1006;
constexpr UINT IDC_P3C_PLANE_GROUP = 1008;
constexpr UINT IDC_P3C_DIRECTION_GROUP = 1010;
constexpr UINT IDC_P3C_OFFSET_GROUP = 1011;
constexpr UINT IDC_P3C_POLAR_GROUP = 1017;
constexpr UINT IDC_P3C_RADIUS_GROUP = 1019;
constexpr UINT IDC_P3C_FACE_GROUP = 1032;
constexpr UINT IDC_P3C_PLANE_BAR = 1004;
constexpr UINT IDC_P3C_DIRECTION_BAR = 1005;
constexpr UINT IDC_P3C_TOOL_BAR = 1034;
constexpr UINT IDC_P3C_MAIN_BAR = 1050;
constexpr UINT IDC_P3C_PREVIOUS_BAR = 1037;
constexpr UINT IDC_P3C_NEXT_BAR = 1038;
constexpr UINT IDC_P3C_UCS_BAR = 1035;
constexpr UINT IDC_P3C_DX = 1013;
constexpr UINT IDC_P3C_DY = 1016;
constexpr UINT IDC_P3C_DZ = 1022;
constexpr UINT IDC_P3C_LENGTH = 1025;
constexpr UINT IDC_P3C_ANGLE = 1028;
constexpr UINT IDC_P3C_RADIUS = 1031;
constexpr UINT IDC_P3C_DISTANCE = 1043;
constexpr UINT IDC_P3C_POINT_NUMBER = 1252;
constexpr UINT IDC_P3C_DX_ICON = 1012;
constexpr UINT IDC_P3C_DY_ICON = 1015;
constexpr UINT IDC_P3C_DZ_ICON = 1020;
constexpr UINT IDC_P3C_LENGTH_ICON = 1023;
constexpr UINT IDC_P3C_ANGLE_ICON = 1026;
constexpr UINT IDC_P3C_RADIUS_ICON = 1029;
constexpr UINT IDC_P3C_DISTANCE_ICON = 1040;
constexpr UINT IDC_P3C_FULL_LENGTH = 1237;
constexpr UINT IDB_P3C_PLANES = 1009;
constexpr UINT IDB_P3C_AXES = 1014;
constexpr UINT IDB_P3C_TOOLS = 1018;
constexpr UINT IDB_P3C_UCS = 1021;
constexpr UINT IDB_P3C_PREVIOUS = IDB_P3M_PREVIOUS; // the edit dialog's pictures and texts
constexpr UINT IDB_P3C_NEXT = IDB_P3M_NEXT;
constexpr UINT IDB_P3C_MAIN = 1036;
constexpr UINT IDB_P3C_POLAR_LABELS = 1110;
constexpr UINT IDB_P3C_OFFSET_LABELS = 1140;
constexpr UINT IDI_P3C_HOST_ICON = 101;
constexpr int ID_P3C_PLANE_XY = 1061;
constexpr int ID_P3C_PLANE_XZ = 1062;
constexpr int ID_P3C_PLANE_YZ = 1063;
constexpr int ID_P3C_AXIS_X = 1064;
constexpr int ID_P3C_AXIS_Y = 1065;
constexpr int ID_P3C_AXIS_Z = 1066;
constexpr int ID_P3C_CHANGE_UCS = ID_P3M_UCS;
constexpr int ID_P3C_CONNECT = 1069;
constexpr int ID_P3C_INSERT_POINT = 1070;
constexpr int ID_P3C_PREVIOUS = ID_P3M_PREVIOUS;
constexpr int ID_P3C_NEXT = ID_P3M_NEXT;
constexpr int ID_P3C_SHOW_UCS = 1073;
constexpr int ID_P3C_SET_UCS = 1075;
constexpr int ID_P3C_DISTANCE = 1076;
constexpr int ID_P3C_EXTEND = 1080;
constexpr int ID_P3C_DELETE_LAST = 1081;
constexpr int ID_P3C_COMPASS = 1616;
constexpr int ID_P3C_EXPORT = ID_P3M_EXPORT;
constexpr int ID_P3C_COMPASS_SETTINGS = 1627;
constexpr int ID_P3C_HELP = ID_P3M_HELP;
constexpr int ID_P3C_BASE = 1587; // the text of ID_P2D_BASE
constexpr UINT IDS_P3C_CAPTION = 1609;
constexpr UINT IDS_P3C_FULL_LENGTH = 57712;
constexpr UINT IDS_P3C_NO_FILLET_ANGLE = 1538;
constexpr UINT IDS_P3C_FILLET_ANGLE_LIMIT = 1572;
constexpr UINT IDS_P3C_LINE_OUT_OF_PLANE = 1550;
constexpr UINT IDS_P3C_DELETE_LAST = 1551;
constexpr UINT IDS_P3C_FACE_NOT_HIT = 1539;
constexpr UINT IDS_P3C_ANTI_ALIGNED = 1540;
constexpr UINT IDS_P3C_TYPED_NO_FILLET_ANGLE = 1541;
constexpr UINT IDS_PIPE3D_CONNECTED = 1549;
// A typed text the creation dialog cannot read as a number, and a typed point beyond the
// drawing's reach.
constexpr UINT IDS_P3C_NOT_A_NUMBER = 57896;
constexpr UINT IDS_P3C_BEYOND_REACH = 57897;
// A path refused because two rows of one of its bends lie at one point.
constexpr UINT IDS_PIPE_BEND_COLLAPSED = 57905;
// A path that could not be stored for another reason.
constexpr UINT IDS_PIPE_PATH_NOT_STORED = 57906;
// A path refused for its shape: two points of a straight at one place, a bend that is no arc of
// its radius between its straights, rows that do not pair into straights and bends.
constexpr UINT IDS_PIPE_POINTS_TOGETHER = 57930;
constexpr UINT IDS_PIPE_BEND_MISSHAPEN = 57931;
constexpr UINT IDS_PIPE_PATH_MALFORMED = 57932;
// Messages of the creation dialog shared with other texts: 1536, 1537, 1610, 57686.
// The tube-joint catalogue: the prefix of kind names, the ten joint kinds (first + kind - 1),
// the 37 named element kinds (first + kind - 1), the weld joint's category of joints of
// tubes and its four sub-kinds (first + sub-kind - 1, their own block), and the missing-folder
// message.
constexpr UINT IDS_TJC_CODE = 58300;
constexpr UINT IDS_TJC_JOINT_KIND_FIRST = 58301;
constexpr UINT IDS_TJC_ELEMENT_KIND_FIRST = 58311;
constexpr UINT IDS_TJC_JOINTS_OF_TUBES = 58348;
constexpr UINT IDS_TJC_JOINT_SUBKIND_FIRST = 59916;
constexpr UINT IDS_TJC_NO_FITTINGS_FOLDER = 58353;
// The builder's part dialogs (assembled bend, joint of tubes): the dialog, the tool bar's
// pictures (help, hidden, display; restore view) and the grid's column titles.
constexpr UINT IDD_PART_DIALOG = 1150;
constexpr UINT IDB_PART_DIALOG_TOOLS = 1138;
constexpr UINT IDB_PART_DIALOG_VIEW = 1151;
constexpr UINT IDS_PART_PARAMETER = 57754;
constexpr UINT IDS_PART_VALUE = 57755;
// The name of an assembled welded bend's sub-assembly (and the base of its file name).
constexpr UINT IDS_ASSEMBLED_BEND = 59915;
// Carrying route edits and size changes into the built parts: the two group messages with
// their children, and the route warnings' texts.
constexpr UINT IDS_FITTING_NOT_REPOSITIONED = 57876;
constexpr UINT IDS_FITTING_REPLACED = 57877;
constexpr UINT IDS_FITTINGS_MISPLACED = 57878;
constexpr UINT IDS_FITTINGS_CHANGED = 57879;
constexpr UINT IDS_WARN_DIAMETER = 58360;
constexpr UINT IDS_WARN_NOT_A_TUBE = 58361;
constexpr UINT IDS_WARN_LONG_PATHS = 58362;
constexpr UINT IDS_WARN_LONG_PATH = 58363;
constexpr UINT IDS_WARN_NO_THROUGH_PASS = 58364;
constexpr UINT IDS_WARN_NO_THROUGH_PASS_KIND = 58365;
// A new diameter whose rollback failed too (host log; the route id).
constexpr UINT IDS_NEW_DIAMETER_ROLLBACK_FAILED = 58390;
// The routing loop's prompts.
constexpr UINT IDS_ROUTE_SELECT_START = 57723;
constexpr UINT IDS_ROUTE_SELECT_POINT = 57724;
constexpr UINT IDS_ROUTE_SELECT_PASS_POINT = 57725;
constexpr UINT IDS_ROUTE_MOVE_POINT = 57726;
constexpr UINT IDS_ROUTE_SELECT_STRAIGHT = 57727;
constexpr UINT IDS_ROUTE_SELECT_DIRECTION = 57728;
constexpr UINT IDS_ROUTE_SELECT_DIMENSION = 57729;
constexpr UINT IDS_ROUTE_SELECT_PASS_PLANE = 57734;
constexpr UINT IDS_ROUTE_BUILD_TO_PLANE = 57735;
constexpr UINT IDS_ROUTE_MOVE_PLANE = 57736;
constexpr UINT IDS_ROUTE_SELECT_SUBROUTE = 57738;
constexpr UINT IDS_ROUTE_SELECT_FITTING_AT_POINT = 57797;
constexpr UINT IDS_ROUTE_CTRL_REVERSE = 57841;
constexpr UINT IDS_ROUTE_SELECT_ARC = 59947;
constexpr UINT IDS_ROUTE_SELECT_SKETCH = 59963;
// OK on a route with nothing routed: no route object is kept.
constexpr UINT IDS_ROUTE_NOTHING_ROUTED = 57921;
// A pipe whose Dn and wall leave no bore: the pipe command makes none.
constexpr UINT IDS_PIPE_NO_BORE = 57922;
// A pipe whose Dn or wall parameter holds no number (a text): named, with what it holds.
constexpr UINT IDS_PIPE_SIZE_NOT_NUMBER = 57923;
constexpr UINT IDS_PIPE_SIZE_MISSING = 58130;
// Enter at the 2D pipe's length prompt where its last straight cannot be drawn: beyond the
// drawing's reach, or with no direction in the drawing's plane yet.
constexpr UINT IDS_PIPE2D_LAST_STRAIGHT_BEYOND_REACH = 57933;
constexpr UINT IDS_PIPE2D_LAST_STRAIGHT_NO_DIRECTION = 57934;
// "Build all" on a run with more corner points than the host's pipe version holds.
constexpr UINT IDS_ROUTE_RUN_TOO_MANY_POINTS = 57961;
// Dialog 1090's alignment by distance refused: why the straight stays where it was.
constexpr UINT IDS_P2D_ALIGN_REFUSED = 57962;
constexpr UINT IDS_P2D_ALIGN_PARALLEL_BEFORE = 57963;
constexpr UINT IDS_P2D_ALIGN_DOES_NOT_FIT = 57964;
// The routing command's corner left sharp where the bend of the radius in use does not fit
// between its straights.
constexpr UINT IDS_ROUTE_BEND_DOES_NOT_FIT = 57965;
// Why a step typed on the routing page or in the dimension popup is not made.
constexpr UINT IDS_ROUTE_STEP_ON_POINT = 57980;
constexpr UINT IDS_ROUTE_STEP_FOLDS_BACK = 57981;
constexpr UINT IDS_ROUTE_STEP_NOT_TAKEN = 57982;
constexpr UINT IDS_ROUTE_STEP_NOT_NUMBER = 57983;
constexpr UINT IDS_DVP_VALUE_NOT_NUMBER = 57984;
constexpr UINT IDS_ROUTE_STEP_BACK_AT_START = 57997;
// Dialog 1090: a typed length, radius or segment number not applied as typed, and why.
constexpr UINT IDS_P2D_LENGTH_NOT_NUMBER = 57985;
constexpr UINT IDS_P2D_RADIUS_NOT_NUMBER = 57986;
constexpr UINT IDS_P2D_LENGTH_RAISED = 57987;
constexpr UINT IDS_P2D_RADIUS_RAISED = 57988;
constexpr UINT IDS_P2D_LENGTH_MIDDLE = 57989;
constexpr UINT IDS_P2D_LENGTH_CONNECTED = 57990;
constexpr UINT IDS_P2D_LENGTH_NOT_FITTED = 57991;
constexpr UINT IDS_P2D_RADIUS_NOT_FITTED = 57992;
constexpr UINT IDS_P2D_SEGMENT_WRAPPED = 57993;
constexpr UINT IDS_P2D_SEGMENT_NOT_NUMBER = 57994;
constexpr UINT IDS_P2D_LENGTH_BEYOND_REACH = 57995;
constexpr UINT IDS_P2D_ALIGN_LAST_SHORT = 57996;
constexpr UINT IDS_P2D_ALIGN_PAST_LAST = 58131;
constexpr UINT IDS_P2D_LENGTH_REFITTED = 58132;
// A stored pipe path that is not used, and why: its block, its sizes or its shape.
constexpr UINT IDS_STORED_PATH_SIZES = 58107;
constexpr UINT IDS_STORED_PATH_TOO_FEW = 58108;
// Why an end reset is refused, each a sentence after "Cannot reset pipe's path."
constexpr UINT IDS_RESET_NO_PATH = 58110;
constexpr UINT IDS_RESET_NO_DIRECTION = 58111;
constexpr UINT IDS_RESET_BEYOND_REACH = 58112;
constexpr UINT IDS_RESET_STRAIGHT_DIRECTION = 58113;
constexpr UINT IDS_RESET_STRAIGHT_OFF_LINE = 58114;
constexpr UINT IDS_RESET_SHORT_STRAIGHT = 58115;
constexpr UINT IDS_RESET_NO_CORNER = 58116;
constexpr UINT IDS_RESET_CORNER_BEHIND = 58117;
constexpr UINT IDS_RESET_BEND_NO_FIT = 58118;
constexpr UINT IDS_RESET_NO_CONNECTION = 58119;
constexpr UINT IDS_RESET_FACING = 58120;
constexpr UINT IDS_RESET_BENDS_OVERLAP = 58121;
constexpr UINT IDS_RESET_NO_WINDOW = 58122;
constexpr UINT IDS_RESET_RISER = 58123;
constexpr UINT IDS_RESET_HALF_TURN = 58124;
constexpr UINT IDS_RESET_APART = 58125;
constexpr UINT IDS_RESET_LARGER = 58126;
constexpr UINT IDS_RESET_ARGUMENT_TYPE = 58127;
constexpr UINT IDS_STORED_PATH_BEYOND_REACH = 58100;
constexpr UINT IDS_STORED_PATH_BEND_COLLAPSED = 58101;
constexpr UINT IDS_STORED_PATH_POINTS_TOGETHER = 58102;
constexpr UINT IDS_STORED_PATH_BEND_MISSHAPEN = 58103;
constexpr UINT IDS_STORED_PATH_MALFORMED = 58104;
constexpr UINT IDS_STORED_PATH_TOO_MANY = 58105;
constexpr UINT IDS_STORED_PATH_UNREADABLE = 58106;
// A bend whose axis radius is below half the pipe's Dn, stored or to be stored.
constexpr UINT IDS_STORED_PATH_BEND_TIGHT = 58133;
constexpr UINT IDS_PIPE_BEND_TIGHT = 58134;
// The route wizard's frame, the routing page and the dimension value popup, with the controls
// the routing command is driven by.
constexpr UINT IDD_ROUTE_WIZARD = 1118;
constexpr UINT IDD_ROUTING_PAGE = 1107;
constexpr UINT IDD_DIMENSION_POPUP = 1122;
constexpr UINT IDC_RW_HELP_BAR = 1263;
constexpr UINT IDC_RW_PAGE_PLACE = 1264;
constexpr UINT IDC_RW_TITLE = 1265;
constexpr UINT IDC_RW_NAV_BAR = 1266;
constexpr int ID_RW_NEXT = 1671;
constexpr int ID_RW_BACK = 1673;
constexpr int ID_RW_CANCEL = 1674;
constexpr int ID_RW_OK = 1675;
constexpr int ID_RW_WARNING = 1705;
constexpr int ID_RW_HELP = 57670;
// The route wizard's other pages, the fitting preview window, its navigation images and
// texts (RouteDlg/RouteWizardDialog.cpp, RouteDlg/RouteWizardPages.cpp).
constexpr UINT IDD_FITTING_TYPES_PAGE = 1123;
constexpr UINT IDD_PIPELINE_SETTINGS_PAGE = 1104;
constexpr UINT IDD_SELECT_ARMATURE_PAGE = 1137;
constexpr UINT IDD_PLACE_FITTINGS_PAGE = 1119;
constexpr UINT IDD_FITTING_PREVIEW = 1126;
constexpr UINT IDB_RW_NAVIGATION = 1120;
constexpr UINT IDB_RW_HELP = 1138; // shared with the part dialogs' bar: help and warning come first
constexpr UINT IDS_RW_CAPTION = 57730;
constexpr UINT IDS_RW_PAGE_SETTINGS = 57731;
constexpr UINT IDS_RW_PAGE_ROUTING = 57732;
constexpr UINT IDS_RW_PAGE_PLACE = 57733;
constexpr UINT IDS_RW_PAGE_TYPES = 57762;
constexpr UINT IDS_RW_PAGE_ARMATURE = 57818;
constexpr UINT IDS_RW_STEP = 57820;
constexpr UINT IDS_RW_UNLOCK_FITTINGS = 57870;
constexpr UINT IDS_RW_UNSUPPRESS_FIRST = 57875;
constexpr UINT IDC_RP_MODE_GROUP = 1254;
constexpr UINT IDC_RP_MODE_BAR = 1257;
constexpr UINT IDC_RP_PLANE_BAR = 1004;
constexpr UINT IDC_RP_DIRECTION_BAR = 1005;
constexpr UINT IDC_RP_TOOLS_BAR = 1034;
constexpr UINT IDC_RP_ORTHOGONAL = 1245;
constexpr UINT IDC_RP_POLAR = 1246;
constexpr UINT IDC_RP_BENDING = 1247;
constexpr UINT IDC_RP_ENTER = 1248;
constexpr int ID_RP_SHOW_ALL_UCS = 1645;
constexpr int ID_RP_SHOW_ALL_DIMENSIONS = 1658;
constexpr int ID_RP_GENERATE_SKETCH = 1660;
constexpr int ID_RP_SETTINGS = 1723;
constexpr int ID_RP_UNDO = 1724;
constexpr int ID_RP_REDO = 1725;
constexpr UINT IDC_DVP_VALUE = 1267;
constexpr UINT IDC_DVP_BAR = 1269;
constexpr int ID_DVP_MEASURE = 57842;
constexpr int ID_DVP_APPLY = 1656;
constexpr int ID_DVP_SIDE = 1659;
constexpr int ID_DVP_NEXT_MODE = 1676;
// The route wizard's fitting types page (page 0) and the fitting preview window.
constexpr UINT IDC_FTP_TREE = 1270;
constexpr UINT IDC_FPW_PICTURE = 1271;
constexpr UINT IDS_FITTING_PREVIEW = 57787;
// The dimension value popup (RouteDlg/DimensionValuePopup.cpp): its images, caption, texts of
// the edit modes and the message on a locked angular dimension. Its tooltips are the strings
// of the commands 57842, 1656, 1659 and 1676.
constexpr UINT IDB_DVP_IMAGES = 1116;
constexpr UINT IDS_DVP_CAPTION = 57737;
constexpr UINT IDS_DVP_UNLOCK_ANGULAR = 57881;
constexpr UINT IDS_DVP_MODE = 57882;
constexpr UINT IDS_DVP_SIDE = 57883;
// The measure texts are the routing page's (one string table row each).
constexpr UINT IDS_DVP_MEASURE_DISTANCE = 57842;
constexpr UINT IDS_DVP_MEASURE_ANGLE = 57843;
constexpr UINT IDS_DVP_MEASURE = 59931;
constexpr UINT IDS_DVP_APPLY = 59932;
constexpr UINT IDS_DVP_MOVE_POINT = 57884;
constexpr UINT IDS_DVP_MOVE_SEGMENT = 57885;
constexpr UINT IDS_DVP_MOVE_BRANCH = 57886;
constexpr UINT IDS_DVP_OFFSET_CENTER = 57887;
constexpr UINT IDS_DVP_TURN_BOUND = 57888;
constexpr UINT IDS_DVP_RADIUS_SYMMETRICAL = 57893;
constexpr UINT IDS_DVP_RADIUS_ONE_SIDED = 59934;
constexpr UINT IDS_DVP_DYNAMICAL_DOUBLE = 57894;
constexpr UINT IDS_DVP_TURN_BRANCH = 59933;
constexpr UINT IDS_DVP_LINEAR = 57889;
constexpr UINT IDS_DVP_ANGULAR = 57890;
constexpr UINT IDS_DVP_RADIAL = 57891;
constexpr UINT IDS_DVP_DYNAMIC = 57892;
constexpr UINT IDS_DVP_POINT = 59935;
constexpr UINT IDS_DVP_SEGMENT = 59936;
constexpr UINT IDS_DVP_BRANCH = 59937;
constexpr UINT IDS_DVP_CENTER_POINT = 59938;
constexpr UINT IDS_DVP_TERMINAL_POINT = 59939;
constexpr UINT IDS_DVP_TERMINAL_BRANCH = 59940;
constexpr UINT IDS_DVP_SYMMETRICAL = 59941;
constexpr UINT IDS_DVP_ONE_SIDED = 59942;
constexpr UINT IDS_DVP_DYNAMICAL = 59943;
// The routing page (RouteDlg/RoutingPage.cpp): its bars' pictures, the icon beside "Enter",
// the mode buttons' commands and the measure buttons' texts.
constexpr UINT IDB_RP_MODES = 1114;
constexpr UINT IDB_RP_MODES_DISABLED = 1146;
constexpr UINT IDB_RP_PLANES_DISABLED = 1144;
constexpr UINT IDB_RP_AXES_DISABLED = 1142;
constexpr UINT IDB_RP_TOOLS = 1108;
constexpr UINT IDC_RP_ENTER_ICON = 1251;
constexpr int ID_RP_MODE_SERIAL = 1647;
constexpr int ID_RP_MODE_TO_POINT = 1648;
constexpr int ID_RP_MODE_TO_PLANE = 1661;
constexpr int ID_RP_MODE_TURN = 1649;
constexpr int ID_RP_MODE_BRANCH = 1652;
constexpr int ID_RP_MODE_CONTINUE = 1654;
constexpr int ID_RP_MODE_CHANGE_UCS = 1068;
constexpr int ID_RP_MODE_UCS_FROM_POINT = 1644;
constexpr int ID_RP_MODE_MAKE_BEND = 1750;
constexpr int ID_RP_MODE_REMOVE_BEND = 1751;
constexpr int ID_RP_MODE_COMBINE = 1752;
constexpr int ID_RP_MODE_SEPARATE = 1754;
constexpr int ID_RP_MODE_DIMENSIONS = 1657;
constexpr int ID_RP_MODE_LOCK = 1665;
constexpr int ID_RP_MODE_UNLOCK = 1666;
constexpr int ID_RP_MODE_ERASE = 1662;
constexpr int ID_RP_MODE_SKETCH = 59964;
constexpr int ID_RP_MODE_COIL = 59965; // mode 24: no button on the bar
constexpr UINT IDS_RP_MEASURE_DISTANCE = 57842;
constexpr UINT IDS_RP_MEASURE_ANGLE = 57843;
// The route wizard's place fittings page (page 4, RouteDlg/PlaceFittingsPage.cpp): the controls
// of dialog 1119, the commands of its two bars (each also the id of its tooltip text), their
// pictures, the 15x15 pictures of fitting kinds and states, and the fitting menu's texts.
constexpr UINT IDC_PFP_MANUAL_GROUP = 1274;
constexpr UINT IDC_PFP_AUTO_GROUP = 1275;
constexpr UINT IDC_PFP_MANUAL_BAR = 1276;
constexpr UINT IDC_PFP_AUTO_BAR = 1277;
constexpr UINT IDC_PFP_TOOLS_GROUP = 1278;
constexpr UINT IDC_PFP_SUPPRESS = 1280;
constexpr int ID_PFP_UPDATE_MARKERS = 1682;
constexpr int ID_PFP_INSERT_FITTING = 1685;
constexpr int ID_PFP_INSERT_BEND = 1741;
constexpr int ID_PFP_INSERT_TUBE_JOINT = 1747;
constexpr int ID_PFP_INSERT_FLANGE_JOINT = 1746;
constexpr int ID_PFP_INSERT_CUTTING_IN = 1755;
constexpr int ID_PFP_HIDE_MARKERS = 1719;
constexpr int ID_PFP_ERASE_FITTINGS = 1720;
constexpr int ID_PFP_ERASE_TUBES = 1753;
constexpr int ID_PFP_SELECT_FITTING = 1711;
constexpr int ID_PFP_ERASE_SELECTED = 1693;
constexpr int ID_PFP_CHANGE_PLACEMENT = 1712;
constexpr int ID_PFP_EDIT_PARAMETERS = 1742;
constexpr int ID_PFP_BUILD_FITTINGS = 1698;
constexpr int ID_PFP_BUILD_ALL = 1694;
constexpr UINT IDB_PFP_MANUAL = 1127;
constexpr UINT IDB_PFP_MANUAL_DISABLED = 1148;
constexpr UINT IDB_PFP_AUTO = 1132;
constexpr UINT IDB_PFP_AUTO_DISABLED = 1149;
constexpr UINT IDB_RW_FITTING_KINDS = 1124; // shared with the select armature page's tree
constexpr UINT IDS_PFP_APPLY_ON_OK = 57869;
constexpr UINT IDS_PFP_VIRTUAL_FITTING = 57811;
constexpr UINT IDS_PFP_ASSEMBLED_BEND = 57895;
constexpr UINT IDS_PFP_TUBE_JOINT = 59929;
constexpr UINT IDS_PFP_FLANGE_JOINT = 59930;
constexpr UINT IDS_PFP_CUTTING_IN = 59951;
// The route wizard's pipeline settings page (page 1): its controls, tube tool bar, pictures,
// the editor's menu and its texts.
constexpr UINT IDC_PSP_TYPE_LABEL = 1239;
constexpr UINT IDC_PSP_TYPE = 1240;
constexpr UINT IDC_PSP_TUBES_LABEL = 1241;
constexpr UINT IDC_PSP_PARAMS_LABEL = 1243;
constexpr UINT IDC_PSP_PARAMS = 1244;
constexpr UINT IDC_PSP_TUBES = 1281;
constexpr UINT IDC_PSP_TOOLBAR = 1282;
constexpr int ID_PSP_ADD_REFERENCE = 1700;
constexpr int ID_PSP_ERASE_REFERENCE = 1721;
constexpr int ID_PSP_EDIT_PARAMETERS = 1726;
constexpr UINT IDB_PSP_TUBE_STATES = 1124;
constexpr UINT IDB_PSP_TOOLS = 1135;
constexpr UINT IDB_PSP_TOOLS_DISABLED = 1147;
constexpr int ID_PSP_CUT = 50001;
constexpr int ID_PSP_COPY = 50002;
constexpr int ID_PSP_PASTE = 50003;
constexpr int ID_PSP_STANDARD_FIRST = 50004;
constexpr int ID_PSP_STANDARD_LAST = 50104;
constexpr UINT IDS_PSP_ERASE_REFERENCE = 1721;
constexpr UINT IDS_PSP_COMMENT = 57700;
constexpr UINT IDS_PSP_LAST_REFERENCE = 57848;
constexpr UINT IDS_PSP_ARE_YOU_SURE = 57864;
constexpr UINT IDS_PSP_REFERENCE_EXISTS = 57874;
constexpr UINT IDS_PSP_CUT = 59959;
constexpr UINT IDS_PSP_COPY = 59960;
constexpr UINT IDS_PSP_PASTE = 59961;
constexpr UINT IDS_PSP_STANDARD_VALUES = 59962;
// The route wizard's select armature page (page 3, RouteDlg/SelectArmaturePage.cpp): its
// controls, the tree's state images and the tool bar's pictures, commands and texts.
constexpr UINT IDC_SAP_TREE_LABEL = 1241;
constexpr UINT IDC_SAP_TREE = 1242;
constexpr UINT IDC_SAP_LIST_LABEL = 1243;
constexpr UINT IDC_SAP_LIST = 1244;
constexpr UINT IDC_SAP_TOOLBAR_PLACE = 1284;
constexpr UINT IDB_SAP_TREE = 1124;
constexpr UINT IDB_SAP_TOOLS = 1135;
constexpr UINT IDB_SAP_TOOLS_DISABLED = 1147;
constexpr int ID_SAP_ADD = 1700;
constexpr int ID_SAP_SHOW_PREVIEW = 1702;
constexpr int ID_SAP_ERASE = 1721;
constexpr int ID_SAP_EDIT = 1726;
constexpr UINT IDS_SAP_STATE_DEFAULT = 57784;
constexpr UINT IDS_SAP_STATE_EXCHANGE = 57785;
constexpr UINT IDS_SAP_STATE_RESERVED = 57786;
constexpr UINT IDS_SAP_BEND_ANGLES = 57812;
constexpr UINT IDS_SAP_CUSTOM_ANGLES = 57813;
constexpr UINT IDS_SAP_CANT_ERASE_LAST = 57848;
constexpr UINT IDS_SAP_ARE_YOU_SURE = 57864;
constexpr UINT IDS_SAP_REFERENCE_EXISTS = 57874;
constexpr UINT IDS_SAP_SPECIFICATION = 57880;
constexpr UINT IDS_SAP_OUTER_DIAMETER = 59926;
constexpr UINT IDS_SAP_WALL = 59927;
