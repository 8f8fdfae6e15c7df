// String-table ids of the pipe plug-in (texts in Resources/DuctoraStrings.cpp).
#pragma once

#include <windows.h>

// The end reset of a pipe path: the path does not suit a larger diameter; the end could
// not be moved.
constexpr UINT IDS_GROW_BENDS_FIRST = 57680;
constexpr UINT IDS_CANNOT_RESET_PATH = 1606;

// Display name of the route entity class.
constexpr UINT IDS_ROUTE = 57794;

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
