// The plug-in's bitmaps: strips of pictures side by side, kept by their sizes and counts (the
// windows layer keeps no pixels).
#include "resource.h"

KYWIN_BITMAP_TABLE = {
    {1033, IDB_SPC_PICTURES, kSpcPictureCount, 12, 12}, // rows, column headers and cells of the editors
    {0, 0, 0, 0, 0},
};
