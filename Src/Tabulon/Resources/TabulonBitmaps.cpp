// The plug-in's bitmaps: strips of pictures side by side, kept by their sizes and counts (the
// windows layer keeps no pixels).
#include "resource.h"

KYWIN_BITMAP_TABLE = {
    {1033, IDB_SPC_PICTURES, kSpcPictureCount, 12, 12}, // rows, column headers and cells of the editors
    // The editors' tool bars: one 16 x 16 picture per button, separators left out.
    {1033, IDR_POSITION_TB, 16, 16, 16},
    {1033, IDB_POSITION_TB_DISABLED, 16, 16, 16},
    {1033, IDR_SPECIFICATION_TB, 20, 16, 16},
    {1033, IDB_SPECIFICATION_TB_DISABLED, 20, 16, 16},
    {1033, IDB_MASS, 1, 16, 16},
    {0, 0, 0, 0, 0},
};
