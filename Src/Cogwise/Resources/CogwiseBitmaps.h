// The plug-in's bitmap resources (KYWIN_BITMAP_TABLE in CogwiseBitmaps.cpp), loaded like any
// bitmap resource from the module the dialogs switch to.
#pragma once

#include <windows.h>

constexpr UINT IDB_TOOLBAR_IMAGES = 225; // 14 pictures of 16 x 15
constexpr UINT IDB_BEVEL_SCHEMES = 226;  // 5 pictures of 75 x 60
constexpr UINT IDB_SPUR_SCHEMES = 227;   // 9 pictures of 45 x 60
// The strength assistant's symbol pictures (beside its five value edits) and the two pairs of
// alternative pictures, one pair shown by the host's standard.
constexpr UINT IDB_SYMBOL_LIMIT = 167; // 48 x 26 each
constexpr UINT IDB_SYMBOL_GRINDING = 168;
constexpr UINT IDB_SYMBOL_STRENGTHENING = 169;
constexpr UINT IDB_SYMBOL_SAFETY = 170;
constexpr UINT IDB_SYMBOL_PEAK = 179;
constexpr UINT IDB_STANDARD_PICTURE_A = 151; // 24 x 26
constexpr UINT IDB_STANDARD_PICTURE_B = 229; // 24 x 26
// The parameters' symbol pictures, 50 pixels wide, in seven strips that the browser loads in
// this order; a parameter's picture index counts through all of them.
constexpr UINT kSymbolStrips[] = {142, 143, 144, 197, 205, 206, 210};
constexpr int kSymbolWidth = 50;
// The set editor's six buttons, 40 pixels wide.
constexpr UINT IDB_SET_EDIT_BUTTONS = 228;
