// The plug-in's bitmaps: strips of pictures side by side, kept by their sizes and counts (the
// windows layer keeps no pixels).
#include "Resources/CogwiseBitmaps.h"

KYWIN_BITMAP_TABLE = {
    {1033, IDB_TOOLBAR_IMAGES, 14, 16, 15}, // the dialogs' tool-bar buttons
    {1033, IDB_BEVEL_SCHEMES, 5, 75, 60},   // the bevel gear schemes
    {1033, IDB_SPUR_SCHEMES, 9, 45, 60},    // the spur gear schemes
    {1033, IDB_SYMBOL_LIMIT, 1, 48, 26},    // the assistant's symbols, of its picture controls' size
    {1033, IDB_SYMBOL_GRINDING, 1, 48, 26},
    {1033, IDB_SYMBOL_STRENGTHENING, 1, 48, 26},
    {1033, IDB_SYMBOL_SAFETY, 1, 48, 26},
    {1033, IDB_SYMBOL_PEAK, 1, 48, 26},
    {1033, IDB_STANDARD_PICTURE_A, 1, 24, 26},
    {1033, IDB_STANDARD_PICTURE_B, 1, 24, 26},
    // The symbol strips (kSymbolStrips): together they hold more pictures than the calculators'
    // largest picture index.
    {1033, 142, 40, 50, 20},
    {1033, 143, 40, 50, 20},
    {1033, 144, 40, 50, 20},
    {1033, 197, 40, 50, 20},
    {1033, 205, 40, 50, 20},
    {1033, 206, 40, 50, 20},
    {1033, 210, 40, 50, 20},
    {1033, IDB_SET_EDIT_BUTTONS, 6, 40, 20}, // the set editor's tool bar
    {0, 0, 0, 0, 0},
};
