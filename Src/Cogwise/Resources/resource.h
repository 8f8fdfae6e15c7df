// String-table ids of the gear plug-in (texts in Resources/CogwiseStrings.cpp).
#pragma once

#include <windows.h>

// The default name of a new analysis.
constexpr UINT IDS_ANALYSIS_NAME = 1;

// Groups and names of the analyses in the host's list of calculators.
constexpr UINT IDS_CALC_GROUP_BEVEL = 45065;
constexpr UINT IDS_CALC_NAME_BEVEL_STRENGTH = 45066;
constexpr UINT IDS_CALC_NAME_BEVEL_GEOMETRY = 45067;

// Display words shared by the calculators.
constexpr UINT IDS_VALUE_UNDEFINED = 45047; // "-"
constexpr UINT IDS_ERROR = 45073;           // "Error": also the error box text without a text of its own
constexpr UINT IDS_UNKNOWN_PARAMETER = 45197;

// Error texts of the calculator framework.
constexpr UINT IDS_ERR_GENERAL = 45480;
constexpr UINT IDS_ERR_INCORRECT_DATA = 45481;
constexpr UINT IDS_ERR_NEWER_VERSION = 45645;

// Half-product making, index 0-3.
// The gear-steel table: the id of its node (hexadecimal digits) and the description of a steel
// by its properties.
constexpr UINT IDS_STEEL_TABLE_NODE = 45648;
constexpr UINT IDS_MATERIAL_DESCRIPTION = 40038; // %s x6: treatment, hardness, unit, hardness, unit, half-product
constexpr UINT IDS_HALF_PRODUCT_FORGING = 45033;
constexpr UINT IDS_HALF_PRODUCT_FORMING = 45034;
constexpr UINT IDS_HALF_PRODUCT_ROLLED = 45035;
constexpr UINT IDS_HALF_PRODUCT_CASTING = 45036;

// Heat treatment, index 0-6.
constexpr UINT IDS_HEAT_NORMALIZING = 45037;
constexpr UINT IDS_HEAT_MARTEMPERING = 45038;
constexpr UINT IDS_HEAT_VOLUME_HARDENING = 45039;
constexpr UINT IDS_HEAT_CARBURIZING = 45040;
constexpr UINT IDS_HEAT_NITRIDING = 45041;
constexpr UINT IDS_HEAT_NITRO_CARBURIZING = 45042;
constexpr UINT IDS_HEAT_HF_HARDENING = 45043;

// Hardness unit, index 0-2.
constexpr UINT IDS_HARDNESS_HRC = 45044;
constexpr UINT IDS_HARDNESS_HB = 45045;
constexpr UINT IDS_HARDNESS_HV = 45046;

// ---- Spur gear calculators (design and validation) ----
// Words shared with the other calculators' display forms.
constexpr UINT IDS_GEAR_TYPE_STRAIGHT = 45017; // gear type, index 0-3
constexpr UINT IDS_GEAR_TYPE_HELICAL = 45018;
constexpr UINT IDS_GEAR_TYPE_HERRING_BONE = 45019;
constexpr UINT IDS_GEAR_TYPE_CIRCULAR = 45020;
constexpr UINT IDS_LOADING_HARD = 45021; // loading regime, index 0-4
constexpr UINT IDS_LOADING_AVERAGE_EQUAL = 45022;
constexpr UINT IDS_LOADING_AVERAGE_NORMAL = 45023;
constexpr UINT IDS_LOADING_LIGHT = 45024;
constexpr UINT IDS_LOADING_VERY_LIGHT = 45025;
constexpr UINT IDS_GRINDING_NONE = 45028;
constexpr UINT IDS_GRINDING_FINISHING = 45029;
constexpr UINT IDS_GRINDING_ROUGHING = 45030;
constexpr UINT IDS_YES = 45031;
constexpr UINT IDS_NO = 45032;
constexpr UINT IDS_NO_DESCRIPTION = 45196; // caption of rows without a description
constexpr UINT IDS_CAPTION_VERSION = 45200;
constexpr UINT IDS_CAPTION_NAME = 45201;
constexpr UINT IDS_CAPTION_TYPE = 45203;
constexpr UINT IDS_CAPTION_COMMENT = 45204;
// Titles of the two analyses.
constexpr UINT IDS_SPUR_DESIGN_TITLE = 45070;
constexpr UINT IDS_SPUR_TEST_TITLE = 45071;
// Report texts: the module warning (one %g) and the report templates.
constexpr UINT IDS_SPUR_HEAT_TREATMENT_NOTE = 45479;
constexpr UINT IDS_SPUR_DESIGN_REPORT_DATA = 45612;
constexpr UINT IDS_SPUR_DESIGN_REPORT_RESULTS = 45613;
constexpr UINT IDS_SPUR_TEST_REPORT_DATA = 45614;
constexpr UINT IDS_SPUR_TEST_REPORT_MATERIALS = 45615;
// The closing line of the validation report when tolerance tables are missing (one %s).
constexpr UINT IDS_SPUR_TEST_TABLES_MISSING = 45700;
// Errors of the design analysis.
constexpr UINT IDS_SPUR_ERR_NO_HELIX_ANGLE = 45482;
constexpr UINT IDS_SPUR_ERR_TEETH_SUM_STEP = 45483;
constexpr UINT IDS_SPUR_ERR_TEETH_SUM_KEPT = 45484;
constexpr UINT IDS_SPUR_ERR_DISPLACEMENT_SUM_KEPT = 45485;
constexpr UINT IDS_SPUR_ERR_NO_PRESSURE_ANGLE = 40005;
// Validity of a measuring method.
constexpr UINT IDS_METHOD_RECOMMENDED = 45521;
constexpr UINT IDS_METHOD_NOT_RECOMMENDED = 45522;
// Row captions of the two analyses are numbered, not named: 45321-45478 and
// 45486-45520 (the parameter tables hold the numbers).

// ---- Bevel gear calculators (strength and geometry) ----
// Words of the display forms.
constexpr UINT IDS_BEVEL_BEARING_BALL = 45026; // bearing kind, index 0-1
constexpr UINT IDS_BEVEL_BEARING_ROLLER = 45027;
constexpr UINT IDS_BEVEL_CHECK_EXECUTED = 45049;
constexpr UINT IDS_BEVEL_CHECK_NOT_EXECUTED = 45050;
constexpr UINT IDS_BEVEL_CHECK_NOT_REQUIRED = 45051;
constexpr UINT IDS_BEVEL_FINISHING_ONE_SIDE = 45055; // finishing method 0, 1, else
constexpr UINT IDS_BEVEL_FINISHING_TWO_SIDE = 45056;
constexpr UINT IDS_BEVEL_FINISHING_ROTARY = 45057;
constexpr UINT IDS_BEVEL_NOT_LIMITED = 45622;
// Captions chosen by the tooth kind (angles of circular teeth are shown in minutes).
constexpr UINT IDS_BEVEL_ROOT_ANGLE_MINUTES = 45205;
constexpr UINT IDS_BEVEL_HEAD_ANGLE_MINUTES = 45206;
// Report texts: warnings and the report templates.
constexpr UINT IDS_BEVEL_KBM_WARNING = 45048;
constexpr UINT IDS_BEVEL_W2_TEST = 45077; // two %g: outer pitch, cutter point width
constexpr UINT IDS_BEVEL_STRENGTH_REPORT_1 = 45616;
constexpr UINT IDS_BEVEL_STRENGTH_REPORT_2 = 45617;
constexpr UINT IDS_BEVEL_GEOMETRY_REPORT_1 = 45618;
constexpr UINT IDS_BEVEL_GEOMETRY_REPORT_2 = 45619;
// Why a tooth thickness deviation lies outside the tolerance tables (one line each).
constexpr UINT IDS_BEVEL_TOLERANCE_MODULE = 45710;     // %g: the module
constexpr UINT IDS_BEVEL_TOLERANCE_DIAMETER = 45711;   // %g: the pitch diameter
constexpr UINT IDS_BEVEL_TOLERANCE_CONE_ANGLE = 45712; // %g: the pitch cone angle in degrees
constexpr UINT IDS_BEVEL_TOLERANCE_GRADE = 45713;      // %c: mating letter, %d: smoothness grade
constexpr UINT IDS_BEVEL_TOLERANCE_NO_TABLE = 45714;
// Row captions are numbered, not named: 45078-45199, 45525-45527 (geometry) and 45198,
// 45207-45319 (strength).
// Named refusals and warnings of a run (one line each). A refusal is "Incorrect data." (45481)
// followed by one of the IDS_ERR_PARAM_ or IDS_ERR_RESULT_ texts (English only).
constexpr UINT IDS_ERR_PARAM_NO_VALUE = 45740;    // %s: the parameter's script name
constexpr UINT IDS_ERR_PARAM_RANGE = 45741;       // %s name, %s value, %s the allowed range
constexpr UINT IDS_ERR_PARAM_TEXT = 45742;        // %s name, %s the text it was given
constexpr UINT IDS_WARN_POINTED_TIP = 45743;      // %s: the parameter of the tip thickness, %g its value
constexpr UINT IDS_WARN_NEGATIVE_HEAD = 45744;    // %s: the parameter of the head height, %g its value
constexpr UINT IDS_WARN_CONTACT_RATIO = 45745;    // %s: the parameter of the contact ratio, %g its value
constexpr UINT IDS_ERR_PARAM_CHOICE = 45746;      // %s name, %s value, %s the values it may take
constexpr UINT IDS_ERR_PARAM_WHOLE = 45753;       // %s name, %s value
constexpr UINT IDS_ERR_PARAM_ABOVE = 45754;       // %s name, %s value, %s the bound and where it comes from
constexpr UINT IDS_ERR_PARAM_ACCURACY = 45755;    // %s name, %s the text that is no accuracy grade
constexpr UINT IDS_ERR_PARAM_SPIRAL = 45758;      // %s name, %s value, %s the spiral angle's sine
constexpr UINT IDS_ERR_RESULT_NOT_FINITE = 45756; // %s the result's script name, %s its value
constexpr UINT IDS_ERR_RESULT_SEARCH = 45757; // %s the result's script name, %s its value, %s the most sums searched
constexpr UINT IDS_ERR_RESULT_NOT_POSITIVE = 45759; // %s the result's script name, %s its value
constexpr UINT IDS_ERR_PARAM_GRADE = 45760;         // %s name, %s the grade text, %s the grade and the tables' grades
constexpr UINT IDS_ERR_PARAM_NOT_POSITIVE = 45768;  // %s name, %s value
constexpr UINT IDS_WARN_NO_THICKNESS = 45770;       // %s the tooth thickness's script name, %s its value
constexpr UINT IDS_ERR_RESULT_NO_VALUE = 45771;     // %s the result's script name
constexpr UINT IDS_ERR_RESULT_WHOLE = 45772;        // %s the result's script name, %s its value, %s the relation
constexpr UINT IDS_ERR_PARAM_SECTION = 45773;       // %s name, %s value, %s where it puts the measured section
constexpr UINT IDS_WARN_NO_VALUE = 45774;           // %s the results' script names, %s why
constexpr UINT IDS_WHY_NO_HEAD_ANGLE_COEFFICIENTS = 45775;     // the cause of IDS_WARN_NO_VALUE for axial form II
constexpr UINT IDS_WHY_PINION_ROLLERS_NOT_RECOMMENDED = 45776; // the cause for the pinion's size over rollers
constexpr UINT IDS_WHY_GEAR_ROLLERS_NOT_RECOMMENDED = 45777;   // the cause for the gear's size over rollers

// The material dialogs: the list of steels (119), the properties of one (152); their controls,
// commands and texts.
constexpr UINT IDD_MATERIALS = 119;
constexpr UINT IDD_MATERIAL_PROPERTIES = 152;
constexpr UINT IDC_MATERIAL_LIST = 1334;
constexpr UINT IDC_MATERIAL_BAR = 1335;
constexpr UINT IDC_MATERIALS_HELP = 1438;
constexpr UINT IDC_MATPROP_NAME = 1348;
constexpr UINT IDC_MATPROP_HEAT = 1349;
constexpr UINT IDC_MATPROP_SURFACE = 1350;
constexpr UINT IDC_MATPROP_SURFACE_UNIT = 1351;
constexpr UINT IDC_MATPROP_CORE = 1352;
constexpr UINT IDC_MATPROP_CORE_UNIT = 1353;
constexpr UINT IDC_MATPROP_LIMIT = 1354;
constexpr UINT IDC_MATPROP_PEAK = 1355;
constexpr UINT IDC_MATPROP_COMMENT = 1356;
constexpr UINT IDC_MATPROP_HALF = 1357;
constexpr UINT IDC_MATPROP_YIELD = 1358;
constexpr UINT IDC_MATPROP_SAFETY = 1020;
constexpr UINT IDC_MATPROP_STRENGTHENING = 1019;
constexpr UINT IDC_MATPROP_GRINDING = 1018;
constexpr UINT IDC_MATPROP_NO_GRINDING = 1427;
constexpr UINT IDC_MATPROP_NO_TREATMENT = 1428;
constexpr UINT IDC_MATPROP_CLEAR = 1022;
constexpr UINT IDC_MATPROP_SELECT = 1386;
constexpr UINT IDC_MATPROP_HELP = 1439;
constexpr UINT IDC_MATPROP_AUTO_PLACE = 1429;
constexpr UINT ID_MATERIAL_AUTOMATIC = 35001;
constexpr UINT ID_MATERIAL_EDIT = 35006;
constexpr UINT ID_MATERIAL_NEW = 35008;
constexpr UINT ID_MATERIAL_DELETE = 35009;
constexpr UINT IDS_MATERIALS_TITLE = 45559;
constexpr UINT IDS_MATPROP_TITLE = 45560;
constexpr UINT IDS_MATERIAL_DELETE_QUESTION = 45610;
constexpr UINT IDS_TIP_HELP = 45623;
constexpr UINT IDS_TIP_AUTOMATIC = 45625;
constexpr UINT IDS_TIP_EDIT = 45630;
constexpr UINT IDS_TIP_NEW_MATERIAL = 45632;
constexpr UINT IDS_TIP_DELETE_MATERIAL = 45633;
constexpr UINT IDS_STEEL_SORT = 40004;
constexpr UINT IDS_FIELD_NOT_A_NUMBER = 45720; // %s: the label or column caption
constexpr UINT IDS_FIELD_NOT_POSITIVE = 45721; // %s: the label or column caption
constexpr UINT IDS_ENTER_STEEL_SORT = 45722;
constexpr UINT IDS_MATERIAL_NOT_WRITTEN = 45723;

// The strength assistant (165): treatment classes and steel groups, the options, the five value
// edits with their recommendation labels and symbol pictures, and the alternative picture pairs.
constexpr UINT IDD_CREATE_MATERIAL = 165;
constexpr UINT IDC_CREATEMAT_CLASSES = 1387;
constexpr UINT IDC_CREATEMAT_GROUPS = 1388;
constexpr UINT IDC_CREATEMAT_NO_BURNS = 1389;
constexpr UINT IDC_CREATEMAT_AFTER_GRINDING = 1390;
constexpr UINT IDC_CREATEMAT_AUTOMATIC = 1395;
constexpr UINT IDC_CREATEMAT_SHOT = 1396;
constexpr UINT IDC_CREATEMAT_ELECTRO = 1397;
constexpr UINT IDC_CREATEMAT_LIMIT = 1391;
constexpr UINT IDC_CREATEMAT_GRINDING = 1392;
constexpr UINT IDC_CREATEMAT_STRENGTHENING = 1393;
constexpr UINT IDC_CREATEMAT_SAFETY = 1394;
constexpr UINT IDC_CREATEMAT_PEAK = 1407;
constexpr UINT IDC_CREATEMAT_LIMIT_HINT = 1402;
constexpr UINT IDC_CREATEMAT_GRINDING_HINT = 1403;
constexpr UINT IDC_CREATEMAT_STRENGTHENING_HINT = 1404;
constexpr UINT IDC_CREATEMAT_SAFETY_HINT = 1405;
constexpr UINT IDC_CREATEMAT_PEAK_HINT = 1408;
constexpr UINT IDC_CREATEMAT_LIMIT_PICTURE = 1398;
constexpr UINT IDC_CREATEMAT_GRINDING_PICTURE = 1399;
constexpr UINT IDC_CREATEMAT_STRENGTHENING_PICTURE = 1400;
constexpr UINT IDC_CREATEMAT_SAFETY_PICTURE = 1401;
constexpr UINT IDC_CREATEMAT_PEAK_PICTURE = 1406;
constexpr UINT IDC_CREATEMAT_RECOMMEND = 1843;
constexpr UINT IDC_CREATEMAT_PAIR_A_FIRST = 1847; // bitmap 151, beside the first and the last edit
constexpr UINT IDC_CREATEMAT_PAIR_A_LAST = 1848;
constexpr UINT IDC_CREATEMAT_PAIR_B_FIRST = 1959; // bitmap 229, in the same places
constexpr UINT IDC_CREATEMAT_PAIR_B_LAST = 1960;
constexpr UINT IDC_CREATEMAT_HELP = 1432;
constexpr UINT IDS_CREATEMAT_TITLE = 45556;
constexpr UINT IDS_TREATMENT_CLASS_FIRST = 40039; // 40039-40042: the four treatment classes
constexpr UINT IDS_STEEL_GROUP_FIRST = 40043;     // 40043-40066: the 24 steel groups
constexpr UINT IDS_TIP_LIMIT_SYMBOL = 40067;
constexpr UINT IDS_TIP_GRINDING_SYMBOL = 40068;
constexpr UINT IDS_TIP_STRENGTHENING_SYMBOL = 40069;
constexpr UINT IDS_TIP_SAFETY_SYMBOL = 40070;
constexpr UINT IDS_TIP_PEAK_SYMBOL = 45638;

// The bevel strength analysis's initial-data dialog (193) and what the initial-data dialogs share:
// the material pair, the fold and the scheme button.
constexpr UINT IDD_BEVEL_INIT = 193;
constexpr UINT IDC_BEVEL_INIT_GEAR_TYPE = 1522;
constexpr UINT IDC_BEVEL_INIT_BETA = 1523;
constexpr UINT IDC_BEVEL_INIT_SUM = 1466;
constexpr UINT IDC_BEVEL_INIT_RATIO = 1524;
constexpr UINT IDC_BEVEL_INIT_N2 = 1525;
constexpr UINT IDC_BEVEL_INIT_T2 = 1526;
constexpr UINT IDC_BEVEL_INIT_LIFE = 1527;
constexpr UINT IDC_BEVEL_INIT_TMAX = 1528;
constexpr UINT IDC_BEVEL_INIT_LOADING = 1551;
constexpr UINT IDC_BEVEL_INIT_BEARINGS = 1467;
constexpr UINT IDC_BEVEL_INIT_SCHEME = 1529;
constexpr UINT IDC_BEVEL_INIT_MODIFIED = 1530;
constexpr UINT IDC_BEVEL_INIT_REVERSING = 1531;
constexpr UINT IDC_BEVEL_INIT_ALTITUDE = 1520;
constexpr UINT IDC_BEVEL_INIT_TANGENTIAL = 1521;
constexpr UINT IDC_BEVEL_INIT_REDUCING = 1552;
constexpr UINT IDC_BEVEL_INIT_C1 = 1532;
constexpr UINT IDC_BEVEL_INIT_C2 = 1533;
constexpr UINT IDC_BEVEL_INIT_STEEL1 = 1534;
constexpr UINT IDC_BEVEL_INIT_STEEL1_BAR = 1535;
constexpr UINT IDC_BEVEL_INIT_STEEL2 = 1536;
constexpr UINT IDC_BEVEL_INIT_STEEL2_BAR = 1537;
constexpr UINT IDC_BEVEL_INIT_STEEL2_TEXT = 1538;
constexpr UINT IDC_BEVEL_INIT_STEEL1_TEXT = 1539;
constexpr UINT IDC_BEVEL_INIT_MORE = 1540;
constexpr UINT IDC_BEVEL_INIT_HELP = 1541;
constexpr UINT IDC_BEVEL_INIT_N_R2 = 1542;
constexpr UINT IDC_BEVEL_INIT_T_R2 = 1543;
constexpr UINT IDC_BEVEL_INIT_L_HR = 1544;
constexpr UINT IDC_BEVEL_INIT_POLISHED1 = 1545;
constexpr UINT IDC_BEVEL_INIT_SWEEP1 = 1546;
constexpr UINT IDC_BEVEL_INIT_POLISHED2 = 1547;
constexpr UINT IDC_BEVEL_INIT_SWEEP2 = 1548;
constexpr UINT IDC_BEVEL_INIT_CLEAN1 = 1549;
constexpr UINT IDC_BEVEL_INIT_CLEAN2 = 1550;
constexpr UINT ID_SCHEME_BUTTON = 35100;
constexpr UINT ID_PINION_STEEL_LIST = 35016;
constexpr UINT ID_GEAR_STEEL_LIST = 35017;
constexpr UINT IDS_NOT_SELECTED = 45002;
constexpr UINT IDS_MATERIAL_NOT_SELECTED = 45003;
constexpr UINT IDS_MORE = 45053;
constexpr UINT IDS_LESS = 45054;
constexpr UINT IDS_BEVEL_INIT_TITLE = 45552;
constexpr UINT IDS_ADD_MISSING_MATERIAL = 45609;
constexpr UINT IDS_TIP_SELECT_FROM_DATABASE = 45635;
constexpr UINT IDS_NO_MATERIAL_DATABASE = 45747; // 45336 holds a calculator caption
constexpr int kImageSteelList = 11;              // the shared tool-bar picture of the steel buttons

// The spur design analysis's initial-data dialog (211) and its ratio popup.
constexpr UINT IDD_SPUR_CALC = 211;
constexpr UINT IDC_SPUR_CALC_GEAR_TYPE = 1606;
constexpr UINT IDC_SPUR_CALC_BETA = 1607;
constexpr UINT IDC_SPUR_CALC_RATIO = 1608;
constexpr UINT IDC_SPUR_CALC_N2 = 1609;
constexpr UINT IDC_SPUR_CALC_T2 = 1610;
constexpr UINT IDC_SPUR_CALC_LIFE = 1611;
constexpr UINT IDC_SPUR_CALC_TMAX = 1612;
constexpr UINT IDC_SPUR_CALC_SCHEME = 1613;
constexpr UINT IDC_SPUR_CALC_LOADING = 1614;
constexpr UINT IDC_SPUR_CALC_MODIFIED = 1615;
constexpr UINT IDC_SPUR_CALC_REVERSING = 1616;
constexpr UINT IDC_SPUR_CALC_X1 = 1617;
constexpr UINT IDC_SPUR_CALC_X2 = 1618;
constexpr UINT IDC_SPUR_CALC_C1 = 1619;
constexpr UINT IDC_SPUR_CALC_C2 = 1620;
constexpr UINT IDC_SPUR_CALC_STEEL1 = 1621;
constexpr UINT IDC_SPUR_CALC_STEEL1_BAR = 1622;
constexpr UINT IDC_SPUR_CALC_STEEL2 = 1623;
constexpr UINT IDC_SPUR_CALC_STEEL2_BAR = 1624;
constexpr UINT IDC_SPUR_CALC_STEEL1_TEXT = 1625;
constexpr UINT IDC_SPUR_CALC_STEEL2_TEXT = 1626;
constexpr UINT IDC_SPUR_CALC_HELP = 1627;
constexpr UINT IDC_SPUR_CALC_MORE = 1628;
constexpr UINT IDC_SPUR_CALC_N_R2 = 1629;
constexpr UINT IDC_SPUR_CALC_T_R2 = 1630;
constexpr UINT IDC_SPUR_CALC_L_HR = 1631;
constexpr UINT IDC_SPUR_CALC_POLISHED1 = 1632;
constexpr UINT IDC_SPUR_CALC_POLISHED2 = 1633;
constexpr UINT IDC_SPUR_CALC_SWEEP1 = 1634;
constexpr UINT IDC_SPUR_CALC_SWEEP2 = 1635;
constexpr UINT IDC_SPUR_CALC_CLEAN1 = 1636;
constexpr UINT IDC_SPUR_CALC_CLEAN2 = 1637;
constexpr UINT ID_SPUR_SCHEME_BUTTON = 35105;
constexpr UINT ID_RATIO_SERIES1_FIRST = 26300; // 21 values
constexpr UINT ID_RATIO_SERIES2_FIRST = 26400; // 20 values
constexpr UINT IDS_SPUR_CALC_TITLE = 45565;

// The scheme picture popup: its template, the placeholder of its tool bar, and the commands of
// the pictures (bevel schemes 35100-35104, spur schemes 35105-35113).
constexpr UINT IDD_SCHEME_POPUP = 129;
constexpr UINT IDC_SCHEME_PLACEHOLDER = 1343;
constexpr UINT ID_BEVEL_SCHEME_FIRST = 35100;
constexpr UINT ID_SPUR_SCHEME_FIRST = 35105;

// The results browser (105), the parameter-set editor (106) and the parameter editor (154).
constexpr UINT IDD_GEARS_RESULT = 105;
constexpr UINT IDC_RESULT_LIST = 1312;
constexpr UINT IDC_RESULT_SETS = 1317;
constexpr UINT IDC_RESULT_BAR = 1318;
constexpr UINT IDC_RESULT_HELP = 1440;
constexpr UINT IDC_RESULT_NAME = 1430;
constexpr UINT IDC_RESULT_BACK = 1023;
constexpr UINT ID_RESULT_NEW_SET = 35003;
constexpr UINT ID_RESULT_EDIT_SET = 35006;
constexpr UINT ID_RESULT_DELETE_SET = 35007;
constexpr UINT ID_RESULT_EDIT_PARAM = 35010;
constexpr UINT ID_RESULT_REPORT = 35001;
constexpr INT_PTR kResultBack = 3; // the browser's end code of "Back"
constexpr UINT IDD_SET_EDIT = 106;
constexpr UINT IDC_SETEDIT_SETS = 1314;
constexpr UINT IDC_SETEDIT_NAME = 1315;
constexpr UINT IDC_SETEDIT_BAR = 1320;
constexpr UINT IDC_SETEDIT_SOURCE = 1321;
constexpr UINT IDC_SETEDIT_TARGET = 1322;
constexpr UINT IDC_SETEDIT_HELP = 1441;
constexpr UINT ID_SETEDIT_ADD_ALL = 36000;
constexpr UINT ID_SETEDIT_ADD = 36001;
constexpr UINT ID_SETEDIT_REMOVE = 36002;
constexpr UINT ID_SETEDIT_REMOVE_ALL = 36003;
constexpr UINT ID_SETEDIT_UP = 36004;
constexpr UINT ID_SETEDIT_DOWN = 36005;
constexpr UINT IDD_EDIT_PARAM = 154;
constexpr UINT IDC_EDITPARAM_FIRST = 1358;
constexpr UINT IDC_EDITPARAM_SECOND = 1359;
constexpr UINT IDC_EDITPARAM_CAPTION = 1363;
constexpr UINT IDC_EDITPARAM_HELP = 1958;
constexpr UINT IDS_PARAMETER_NAME = 45004;
constexpr UINT IDS_PINION_COMMON = 45005;
constexpr UINT IDS_GEAR_COLUMN = 45006;
constexpr UINT IDS_ALL_PARAMETERS = 45007;
constexpr UINT IDS_SET_NAME_EXISTS = 45008;
constexpr UINT IDS_NEW_SET = 45009;
constexpr UINT IDS_BASE_SET = 45528;
constexpr UINT IDS_BASE_SET_NO_EDIT = 45529;
constexpr UINT IDS_BASE_SET_NO_DELETE = 45530;
constexpr UINT IDS_EDIT_PARAM_TITLE = 45557;
constexpr UINT IDS_RESULT_TITLE = 45562;
constexpr UINT IDS_SET_EDIT_TITLE = 45563;
constexpr UINT IDS_TIP_REPORT = 45624;
constexpr UINT IDS_TIP_CREATE = 45627;
constexpr UINT IDS_TIP_DELETE = 45631;
constexpr UINT IDS_TIP_CHANGE_PARAMETER = 45634;
constexpr UINT IDS_TIP_ADD_ALL = 45639; // 45639-45644: the set editor's six buttons
constexpr UINT IDS_SET_NAME_INVALID = 45730;
constexpr UINT IDS_PARAM_NOT_BOOLEAN = 45731; // %s: the parameter's caption
constexpr UINT IDS_ANALYSIS_NAME_EMPTY = 45732;

// The analysis links of the geometry and validation dialogs: the pick of an analysis in the
// drawing, the link combos' "no analysis" item and the tool tip of the pick button.
constexpr UINT ID_PICK_ANALYSIS = 35002;
constexpr UINT IDS_NO_ANALYSIS = 45061;
constexpr UINT IDS_TIP_ANALYSIS_WIZARD = 45626;
// The checks of the teeth numbers and of the accuracy grade on "Analysis". The accuracy text
// and the centre-distance series caption take ids of their own: 45487 and 45488 hold
// calculator captions.
constexpr UINT IDS_TEETH_NUMBERS = 45064;
constexpr UINT IDS_TEETH_NOT_WHOLE = 45748; // %s: the label of the field
constexpr UINT IDS_ACCURACY_FORM = 45749;
constexpr UINT IDS_CENTRE_SERIES = 45750;

// The bevel geometric analysis's input dialog (199).
constexpr UINT IDD_BEVEL_GEOM = 199;
constexpr UINT IDS_BEVEL_GEOM_TITLE = 45554;
constexpr UINT IDC_BG_L_X2 = 1553;
constexpr UINT IDC_BG_NORMAL_PITCH = 1554;
constexpr UINT IDC_BG_FACE_PITCH = 1555;
constexpr UINT IDC_BG_BY_R_X = 1556;
constexpr UINT IDC_BG_BY_L_X = 1557;
constexpr UINT IDC_BG_BY_D_AE = 1558;
constexpr UINT IDC_BG_OUTER_SECTION = 1559;
constexpr UINT IDC_BG_REDUCING = 1560;
constexpr UINT IDC_BG_GEAR_TYPE = 1561;
constexpr UINT IDC_BG_SUM = 1562;
constexpr UINT IDC_BG_BETA = 1563;
constexpr UINT IDC_BG_PICK_BAR = 1564;
constexpr UINT IDC_BG_ANALYSIS = 1568;
constexpr UINT IDC_BG_M_E = 1569;
constexpr UINT IDC_BG_M_N = 1570;
constexpr UINT IDC_BG_MORE = 1571;
constexpr UINT IDC_BG_M_TE = 1572;
constexpr UINT IDC_BG_WIDTH = 1573;
constexpr UINT IDC_BG_FINISHING = 1574;
constexpr UINT IDC_BG_COG_FORM = 1575;
constexpr UINT IDC_BG_HEAD = 1576;
constexpr UINT IDC_BG_GAP = 1577;
constexpr UINT IDC_BG_ACCURACY = 1579;
constexpr UINT IDC_BG_Z1 = 1581;
constexpr UINT IDC_BG_Z2 = 1582;
constexpr UINT IDC_BG_D_0 = 1583;
constexpr UINT IDC_BG_X1 = 1585;
constexpr UINT IDC_BG_X2 = 1586;
constexpr UINT IDC_BG_XT1 = 1587;
constexpr UINT IDC_BG_XT2 = 1588;
constexpr UINT IDC_BG_R_X1 = 1589;
constexpr UINT IDC_BG_R_X2 = 1590;
constexpr UINT IDC_BG_D_AE1 = 1591;
constexpr UINT IDC_BG_D_AE2 = 1592;
constexpr UINT IDC_BG_L_X1 = 1593;
constexpr UINT IDC_BG_ALPHA = 1594;
constexpr UINT IDC_BG_HELP_BAR = 1595;
constexpr UINT IDC_BG_DISPLACEMENT = 1596;
constexpr UINT IDC_BG_THICKNESS = 1597;
constexpr UINT IDC_BG_STANDARD = 1605;

// The spur validation's input dialog (213) and its centre-distance question (221).
constexpr UINT IDD_SPUR_TEST = 213;
constexpr UINT IDS_SPUR_TEST_INPUT_TITLE = 45568;
constexpr UINT IDC_ST_Z1 = 1638;
constexpr UINT IDC_ST_Z2 = 1639;
constexpr UINT IDC_ST_X1 = 1640;
constexpr UINT IDC_ST_X2 = 1641;
constexpr UINT IDC_ST_B1 = 1642;
constexpr UINT IDC_ST_B2 = 1643;
constexpr UINT IDC_ST_C1 = 1644;
constexpr UINT IDC_ST_C2 = 1645;
constexpr UINT IDC_ST_GEAR_TYPE = 1646;
constexpr UINT IDC_ST_BETA = 1647;
constexpr UINT IDC_ST_A_W = 1648;
constexpr UINT IDC_ST_M = 1649;
constexpr UINT IDC_ST_T2 = 1650;
constexpr UINT IDC_ST_SCHEME = 1651;
constexpr UINT IDC_ST_REVERSING = 1652;
constexpr UINT IDC_ST_MODIFIED = 1653;
constexpr UINT IDC_ST_LOADING = 1654;
constexpr UINT IDC_ST_N2 = 1655;
constexpr UINT IDC_ST_LIFE = 1656;
constexpr UINT IDC_ST_TMAX = 1657;
constexpr UINT IDC_ST_ACCURACY = 1658;
constexpr UINT IDC_ST_AUTO_ACC = 1659;
constexpr UINT IDC_ST_STEEL1 = 1660;
constexpr UINT IDC_ST_H_G = 1661;
constexpr UINT IDC_ST_STEEL1_BAR = 1662;
constexpr UINT IDC_ST_STEEL2 = 1663;
constexpr UINT IDC_ST_STEEL2_BAR = 1664;
constexpr UINT IDC_ST_STEEL1_TEXT = 1665;
constexpr UINT IDC_ST_STEEL2_TEXT = 1666;
constexpr UINT IDC_ST_HELP = 1667;
constexpr UINT IDC_ST_MORE = 1668;
constexpr UINT IDC_ST_N_R2 = 1669;
constexpr UINT IDC_ST_T_R2 = 1670;
constexpr UINT IDC_ST_L_HR = 1671;
constexpr UINT IDC_ST_POLISHED1 = 1672;
constexpr UINT IDC_ST_POLISHED2 = 1673;
constexpr UINT IDC_ST_SWEEP1 = 1674;
constexpr UINT IDC_ST_SWEEP2 = 1675;
constexpr UINT IDC_ST_CLEAN1 = 1676;
constexpr UINT IDC_ST_CLEAN2 = 1677;
constexpr UINT IDC_ST_ANALYSIS = 1705;
constexpr UINT IDC_ST_PICK_BAR = 1706;
constexpr UINT ID_MODULE_SERIES1_FIRST = 26000; // 21 values
constexpr UINT ID_MODULE_SERIES2_FIRST = 26100; // 20 values
constexpr UINT ID_CENTRE_SERIES_FIRST = 26200;  // 32 values
constexpr UINT IDD_SPUR_INIT_TEST = 221;
constexpr UINT IDS_SPUR_INIT_TEST_TITLE = 45564;
constexpr UINT IDS_CENTRE_DISTANCE_MISMATCH = 45550; // %g entered, %g computed
constexpr UINT IDS_HELIX_NOT_REACHABLE = 45551;
constexpr UINT IDC_IT_BY_HELIX = 1700;
constexpr UINT IDC_IT_BY_CENTRE = 1701;
constexpr UINT IDC_IT_AS_ENTERED = 1702;
constexpr UINT IDC_IT_TEXT = 1703;
constexpr UINT IDC_IT_HELP = 1704;

// The gear parameter tables: the frame's error and placement prompt.
constexpr UINT IDS_TABLE_CREATION_ERROR = 45576;
constexpr UINT IDS_TABLE_PLACEMENT_PROMPT = 45647;

// The spur gear table dialog (171).
constexpr UINT IDD_SPUR_TABLE = 171;
constexpr UINT IDC_STB_MODULE = 1407;
constexpr UINT IDC_STB_TEETH = 1408;
constexpr UINT IDC_STB_HELIX = 1409;
constexpr UINT IDC_STB_RACK = 1411;
constexpr UINT IDC_STB_DISPLACEMENT = 1412;
constexpr UINT IDC_STB_ACCURACY = 1413;
constexpr UINT IDC_STB_CHORD_RADIO = 1414;
constexpr UINT IDC_STB_MEAN_NORMAL_RADIO = 1415;
constexpr UINT IDC_STB_ROLLERS_RADIO = 1416;
constexpr UINT IDC_STB_CHORD = 1417;
constexpr UINT IDC_STB_CHORD_HEIGHT = 1418;
constexpr UINT IDC_STB_MEAN_NORMAL = 1419;
constexpr UINT IDC_STB_ROLLERS = 1420;
constexpr UINT IDC_STB_ROLLER_DIAMETER = 1421;
constexpr UINT IDC_STB_PITCH_DIAMETER = 1422;
constexpr UINT IDC_STB_DIRECTION = 1423;
constexpr UINT IDC_STB_CHORD_MAX = 1424;
constexpr UINT IDC_STB_CHORD_HEIGHT_LABEL = 1425;
constexpr UINT IDC_STB_ROLLER_LABEL = 1426;
constexpr UINT IDC_STB_CHORD_MIN = 1427;
constexpr UINT IDC_STB_MEAN_NORMAL_MAX = 1428;
constexpr UINT IDC_STB_MEAN_NORMAL_MIN = 1429;
constexpr UINT IDC_STB_NORMAL_RADIO = 1430;
constexpr UINT IDC_STB_NORMAL = 1431;
constexpr UINT IDC_STB_NORMAL_MAX = 1432;
constexpr UINT IDC_STB_HELP = 1433;
constexpr UINT IDC_STB_NORMAL_MIN = 1434;
constexpr UINT IDC_STB_ROLLERS_MAX = 1435;
constexpr UINT IDC_STB_ROLLERS_MIN = 1436;
constexpr UINT IDC_STB_LIST = 1699;
constexpr UINT IDS_SPUR_TABLE_TITLE = 45567;
constexpr UINT IDS_TABLE_PARAMETER_NAME = 45532;
constexpr UINT IDS_TABLE_VALUE = 45533;
constexpr UINT IDS_TABLE_ADD = 45534;
constexpr UINT IDS_RACK_SPUR = 45535;
constexpr UINT IDS_ROW_PITCH = 45536; // 45536-45549: the captions of the table's rows
constexpr UINT IDS_ROW_PITCH_DIAMETER = 45549;
constexpr UINT IDS_DIRECTION_RIGHT = 45569; // 45569-45571: right, left, herring-bone

// The spur gear object dialog (215).
constexpr UINT IDD_SPUR_GEAR = 215;
constexpr UINT IDC_SG_MODULE = 1300;
constexpr UINT IDC_SG_PINION = 1301;
constexpr UINT IDC_SG_GEAR = 1302;
constexpr UINT IDC_SG_TEETH = 1303;
constexpr UINT IDC_SG_WIDTH = 1305;
constexpr UINT IDC_SG_LIST = 1307;
constexpr UINT IDC_SG_HELIX = 1309;
constexpr UINT IDC_SG_GEARING_ANGLE = 1310;
constexpr UINT IDC_SG_ADJACENT_DISPLACEMENT = 1311;
constexpr UINT IDC_SG_ADJACENT_TEETH = 1312;
constexpr UINT IDC_SG_TABLE = 1424;
constexpr UINT IDC_SG_ANALYSIS = 1431;
constexpr UINT IDC_SG_BAR = 1437;
constexpr UINT IDC_SG_PICK_BAR = 1678;
constexpr UINT ID_LINK_GEARS = 35012;
constexpr UINT ID_UNLINK_GEARS = 35013;
constexpr UINT IDS_SPUR_GEAR_TITLE = 45566;
constexpr UINT IDS_GEAR_PARAMETER = 45523;
constexpr UINT IDS_GEAR_VALUE = 45524;
constexpr UINT IDS_TABLE_NEEDS_VALIDATION = 45620;
constexpr UINT IDS_TIP_LINK_GEARS = 45636;
constexpr UINT IDS_TIP_UNLINK_GEARS = 45637;
constexpr UINT IDS_SELECT_GEAR = 45646;

// The bevel gear table dialogs: straight teeth (223) and circular teeth (224).
constexpr UINT IDD_BEVEL_STABLE = 223;
constexpr UINT IDD_BEVEL_CTABLE = 224;
constexpr UINT IDS_BEVEL_STABLE_TITLE = 45572;
constexpr UINT IDS_BEVEL_CTABLE_TITLE = 45573;
constexpr UINT IDS_TOOTH_STRAIGHT = 45574;
constexpr UINT IDS_RACK_BEVEL_STRAIGHT = 45575;
constexpr UINT IDS_TOOTH_CIRCULAR = 45599;
constexpr UINT IDS_RACK_BEVEL_CIRCULAR = 45600;
// Captions of the table rows: 45577-45598 and 45601-45608; the rows of the concentric circle.
constexpr UINT IDS_BROW_OUTER_PITCH = 45577;
constexpr UINT IDS_BROW_TEETH = 45578;
constexpr UINT IDS_BROW_TOOTH_TYPE = 45579;
constexpr UINT IDS_BROW_RACK = 45580;
constexpr UINT IDS_BROW_DISPLACEMENT = 45581;
constexpr UINT IDS_BROW_THICKNESS = 45582;
constexpr UINT IDS_BROW_PITCH_CONE = 45583;
constexpr UINT IDS_BROW_ACCURACY = 45584;
constexpr UINT IDS_BROW_SHAFT_ANGLE = 45585;
constexpr UINT IDS_BROW_MEAN_PITCH = 45586;
constexpr UINT IDS_BROW_OUTER_CONE = 45587;
constexpr UINT IDS_BROW_MEAN_CONE = 45588;
constexpr UINT IDS_BROW_MEAN_DIAMETER = 45589;
constexpr UINT IDS_BROW_ROOT_CONE = 45590;
constexpr UINT IDS_BROW_TOOTH_HEIGHT = 45591;
constexpr UINT IDS_BROW_PART_NUMBER = 45592;
constexpr UINT IDS_BROW_CHORD = 45593;
constexpr UINT IDS_BROW_CHORD_HEIGHT = 45594;
constexpr UINT IDS_BROW_PITCH_CHORD = 45595;
constexpr UINT IDS_BROW_PITCH_CHORD_HEIGHT = 45596;
constexpr UINT IDS_BROW_SECTION_CHORD = 45597;
constexpr UINT IDS_BROW_SECTION_HEIGHT = 45598;
constexpr UINT IDS_BROW_NORMAL_PITCH = 45601;
constexpr UINT IDS_BROW_AXIAL_FORM = 45602;
constexpr UINT IDS_BROW_HELIX = 45603;
constexpr UINT IDS_BROW_NORMAL_CHORD = 45604;
constexpr UINT IDS_BROW_NORMAL_CHORD_HEIGHT = 45605;
constexpr UINT IDS_BROW_DIRECTION = 45607;
constexpr UINT IDS_BROW_CUTTER = 45608;
constexpr UINT IDS_BROW_CIRCLE_DIAMETER = 45751;
constexpr UINT IDS_BROW_SECTION_DISTANCE = 45752;
// Straight teeth (223).
constexpr UINT IDC_BST_TEETH = 1408;
constexpr UINT IDC_BST_TOOTH_TYPE = 1409;
constexpr UINT IDC_BST_RACK = 1410;
constexpr UINT IDC_BST_DISPLACEMENT = 1411;
constexpr UINT IDC_BST_THICKNESS = 1412;
constexpr UINT IDC_BST_PITCH_CONE = 1413;
constexpr UINT IDC_BST_ACCURACY = 1414;
constexpr UINT IDC_BST_SHAFT_ANGLE = 1416;
constexpr UINT IDC_BST_MEAN_MODULE = 1418;
constexpr UINT IDC_BST_OUTER_CONE = 1419;
constexpr UINT IDC_BST_MEAN_CONE = 1420;
constexpr UINT IDC_BST_MEAN_DIAMETER = 1421;
constexpr UINT IDC_BST_ROOT_CONE = 1422;
constexpr UINT IDC_BST_TOOTH_HEIGHT = 1423;
constexpr UINT IDC_BST_PART_NUMBER = 1424;
constexpr UINT IDC_BST_HELP = 1436;
constexpr UINT IDC_BST_OUTER_MODULE = 1713;
// Circular teeth (224).
constexpr UINT IDC_BCT_HELIX = 1417;
constexpr UINT IDC_BCT_CUTTER = 1436;
constexpr UINT IDC_BCT_DIRECTION = 1721;
constexpr UINT IDC_BCT_AXIAL_FORM = 1722;
constexpr UINT IDC_BCT_NORMAL_MODULE = 1723;
constexpr UINT IDC_BCT_TEETH = 1748;
constexpr UINT IDC_BCT_TOOTH_TYPE = 1749;
constexpr UINT IDC_BCT_RACK = 1750;
constexpr UINT IDC_BCT_DISPLACEMENT = 1751;
constexpr UINT IDC_BCT_THICKNESS = 1752;
constexpr UINT IDC_BCT_PITCH_CONE = 1753;
constexpr UINT IDC_BCT_ACCURACY = 1754;
constexpr UINT IDC_BCT_SHAFT_ANGLE = 1755;
constexpr UINT IDC_BCT_OUTER_MODULE = 1756;
constexpr UINT IDC_BCT_OUTER_CONE = 1757;
constexpr UINT IDC_BCT_MEAN_CONE = 1758;
constexpr UINT IDC_BCT_MEAN_DIAMETER = 1759;
constexpr UINT IDC_BCT_ROOT_CONE = 1760;
constexpr UINT IDC_BCT_TOOTH_HEIGHT = 1761;
constexpr UINT IDC_BCT_PART_NUMBER = 1762;
constexpr UINT IDC_BCT_HELP = 1769;

// The bevel gear object dialog (219).
constexpr UINT IDD_BEVEL_GEAR = 219;
constexpr UINT IDC_BGR_FORM = 1682;
constexpr UINT IDC_BGR_SUM = 1683;
constexpr UINT IDC_BGR_HELIX = 1684;
constexpr UINT IDC_BGR_TEETH = 1685;
constexpr UINT IDC_BGR_WIDTH = 1686;
constexpr UINT IDC_BGR_DISPLACEMENT = 1687;
constexpr UINT IDC_BGR_ADJACENT_TEETH = 1688;
constexpr UINT IDC_BGR_ADJACENT_DISPLACEMENT = 1689;
constexpr UINT IDC_BGR_CUTTER = 1690;
constexpr UINT IDC_BGR_HEAD_ANGLE = 1691;
constexpr UINT IDC_BGR_ANALYSIS = 1692;
constexpr UINT IDC_BGR_PICK_BAR = 1693;
constexpr UINT IDC_BGR_PINION = 1694;
constexpr UINT IDC_BGR_GEAR = 1695;
constexpr UINT IDC_BGR_TABLE = 1696;
constexpr UINT IDC_BGR_LIST = 1697;
constexpr UINT IDC_BGR_BAR = 1698;
constexpr UINT IDC_BGR_PITCH = 1699;
constexpr UINT IDS_BEVEL_GEAR_TITLE = 45553;
constexpr UINT IDS_TABLE_NEEDS_GEOMETRY = 45621;
