// The plug-in's bitmap resources (KYWIN_BITMAP_TABLE in CogwiseBitmaps.cpp), loaded like any
// bitmap resource from the module the dialogs switch to.
#pragma once

#include <windows.h>

constexpr UINT IDB_TOOLBAR_IMAGES = 225; // 14 pictures of 16 x 15
constexpr UINT IDB_BEVEL_SCHEMES = 226;  // 5 pictures of 75 x 60
constexpr UINT IDB_SPUR_SCHEMES = 227;   // 9 pictures of 45 x 60
