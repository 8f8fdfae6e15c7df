// The plug-in's bitmap resources by id: a strip of `images` pictures of width x height.
#pragma once

#include <windows.h>

constexpr UINT IDB_TOOLBAR_IMAGES = 225;
constexpr UINT IDB_BEVEL_SCHEMES = 226;
constexpr UINT IDB_SPUR_SCHEMES = 227;

struct CogwiseBitmap {
  UINT id;
  WORD images;
  WORD width;
  WORD height;
};
// Ended by an entry of id 0.
extern const CogwiseBitmap kCogwiseBitmaps[];

// The entry of id, or null.
const CogwiseBitmap* FindCogwiseBitmap(UINT id);
// A new bitmap of the resource's whole strip (a GDI object: DeleteObject it), or null.
HBITMAP LoadCogwiseBitmap(UINT id);
