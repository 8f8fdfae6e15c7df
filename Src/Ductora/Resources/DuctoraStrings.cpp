// The plug-in's string table: English (1033), with Russian (1049) and Spanish (3082)
// where a text has one. LoadString falls back to English for a language without a
// text. A module has exactly one table, so every text the plug-in loads is listed here.

#include "resource.h"

#include <kywin/module.h>

// Holds the texts the plug-in loads by number. Each text row pairs a Windows language id and an
// IDS_ constant from resource.h with a UTF-16 literal, so the language and the constant together
// pick the row. English covers each constant listed here, which is what the fallback relies on: a
// text with no 1033 row would leave other languages nothing to fall back to. For example,
// IDS_ROUTE under 1049 gives the Russian word, while IDS_DIAMETER under 1049 has no row and comes
// out as "Diameter".
KYWIN_STRING_TABLE = {
    {1033, IDS_GROW_BENDS_FIRST, u"You should grow bend radiuses on the pipe and lengths of linear segments at first."},
    {1033, IDS_CANNOT_RESET_PATH, u"Cannot reset pipe's path."},

    {1033, IDS_ROUTE, u"Route"},
    {1049, IDS_ROUTE, u"Трасса"},

    {1033, IDS_DIAMETER, u"Diameter"},
    {1033, IDS_WALL_THICKNESS, u"Wall thickness"},
    {1033, IDS_MIN_BEND_RADIUS, u"Minimal bending radius"},
    {1033, IDS_MIN_STRAIGHT, u"Minimal straight segment length"},
    {1033, IDS_MIN_PIPE_LENGTH, u"Minimal pipe length"},
    {1033, IDS_MAX_PIPE_LENGTH, u"Maximal pipe length"},
    {1033, IDS_TUBE_MAKING, u"Type of tubes making"},
    {1033, IDS_ENVIRONMENT, u"Environment"},
    {1033, IDS_MAKING_DRAWN, u"Drawn or cold-rolled"},
    {1033, IDS_MAKING_PRESSED, u"Pressed"},
    {1033, IDS_MAKING_HOT_ROLLED, u"Hot-rolled"},
    {1033, IDS_MAKING_COLD_SHAPED, u"Cold-shaped"},
    {1033, IDS_ENV_AGGRESSIVE, u"Aggressive"},
    {1033, IDS_ENV_NOT_AGGRESSIVE, u"Not aggressive"},
    {1033, IDS_NIPPLE_SPHERICAL, u"Spherical"},
    {1033, IDS_NIPPLE_HALF_SPHERICAL, u"Half-Spherical"},
    {1033, IDS_NIPPLE_SHAPE, u"Nipple shape factor"},
    {1033, IDS_MAKING_HOT_SHAPED, u"Hot-shaped"},
    {1033, IDS_MOUNTING_AXIAL, u"Axial"},
    {1033, IDS_MOUNTING_RADIAL, u"Radial"},
    {1033, IDS_MOUNTING, u"Mounting"},
    {1033, IDS_GROUP, u"Group"},
    {1033, IDS_CONIC_NIPPLE, u"Conic nipple design"},
    {1033, IDS_NIPPLE_NO_GROOVE, u"No groove for rubber ring"},
    {1033, IDS_NIPPLE_GROOVE, u"With groove for rubber ring"},
    {1033, IDS_SERIES_LIGHT, u"Light"},
    {1033, IDS_SERIES_NORMAL, u"Normal"},
    {1033, IDS_SERIES_FORCED, u"Forced"},
    {1033, IDS_TUBE_SERIES, u"Series of tubes"},
    {1033, IDS_FITTING_DESIGN, u"Design of fittings by GOST 8944-75"},
    {1033, IDS_PASSAGE_DIAMETER, u"Passage diameter"},
    {1033, IDS_SERIES_THREAD, u"Rolled thread"},
    {1033, IDS_ROUTE_CAPTION, u"Route caption"},
    {1033, IDS_DIVIDE_LONG, u"Divide long segments"},
    {1033, IDS_YES, u"Yes"},
    {1033, IDS_NO, u"No"},

    {1033, IDS_BMD_POINT, u"Point"},
    {1033, IDS_BMD_NUMBER_OF_POINTS, u"Number of points"},
    {1033, IDS_BMD_NUMBER_OF_STRAIGHTS, u"Number of straights"},
    {1033, IDS_BMD_END_TO_END_LENGTH, u"End to End Length"},
    {1033, IDS_BMD_TITLE, u"Bending Machine Data"},
    {1033, IDS_BMD_EXPORT_FAILED, u"Export of Bending Machine Data failed."},
    {1033, IDS_BMD_UNIT_OF_LENGTH, u"Unit of Length"},
    {1033, IDS_BMD_UNIT_OF_ANGLE, u"Unit of Angle"},
    {1033, IDS_BMD_DEGREE, u"degree"},
    {1033, IDS_BMD_FORMAT, u"Format"},
    {1033, IDS_BMD_STEP_FORMAT_NAME,
     u"Length (of Linear Segment) + Angle (of Rotation of Plane) + Angle  (of Rotation in Plane) + Bend Radius (at the "
     u"pipe axis)"},
    {1033, IDS_BMD_WCS, u"WCS"},
    {1033, IDS_BMD_LOCAL_FROM_START, u"Local UCS from Pipe Start"},
    {1033, IDS_BMD_LOCAL_FROM_END, u"Local UCS from Pipe End"},
    {1033, IDS_BMD_LENGTH, u"Length"},
    {1033, IDS_BMD_ANGLE_ROF_BP, u"Angle RofBP"},
    {1033, IDS_BMD_ANGLE_RIN_BP, u"Angle RinBP"},
    {1033, IDS_BMD_RADIUS, u"Radius"},
    {1033, IDS_BMD_NO_EXCEL_DRIVER, u"No Microsoft Excel ODBC driver found."},

    {1033, IDS_KIT_CAPTION, u"Equipment Kit"},
    {1033, IDS_KIT_GOST, u"GOST"},
    {1033, IDS_KIT_NIPPLE, u"Nipple"},
    {1033, IDS_KIT_SLEEVE_NUT, u"Sleeve Nut"},
    {1033, IDS_KIT_RING, u"Ring"},
    {1033, IDS_NODE_DIFFERENT_DIAMETER, u"The node to connect has different diameter."},

    {0, 0, nullptr},
};
