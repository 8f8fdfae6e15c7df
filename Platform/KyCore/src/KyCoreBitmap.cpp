// Bitmaps of a module's resources.
#include <KyCore.h>

HBITMAP KyCoreLoadBitmap(HINSTANCE module, UINT id) {
  if (!module)
    return nullptr;
  return LoadBitmapW(module, MAKEINTRESOURCEW(id));
}
