// The plug-in's bitmaps: strips of pictures side by side, kept by their sizes and counts (the
// pictures themselves are not drawn anywhere here).
#include "CogwiseBitmaps.h"

const CogwiseBitmap kCogwiseBitmaps[] = {
    {IDB_TOOLBAR_IMAGES, 14, 16, 15}, // the dialogs' tool-bar buttons
    {IDB_BEVEL_SCHEMES, 5, 75, 60},   // the bevel gear schemes
    {IDB_SPUR_SCHEMES, 9, 45, 60},    // the spur gear schemes
    {0, 0, 0, 0},
};

const CogwiseBitmap* FindCogwiseBitmap(UINT id) {
  for (const CogwiseBitmap* b = kCogwiseBitmaps; b->id; ++b)
    if (b->id == id)
      return b;
  return nullptr;
}

HBITMAP LoadCogwiseBitmap(UINT id) {
  const CogwiseBitmap* b = FindCogwiseBitmap(id);
  return b ? CreateCompatibleBitmap(nullptr, b->images * b->width, b->height) : nullptr;
}
