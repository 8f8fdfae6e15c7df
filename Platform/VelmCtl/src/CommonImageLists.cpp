#include <CommonImageLists.h>

#include <dlfcn.h>

namespace {

constexpr UINT kCommonBitmap = 30101;
constexpr UINT kCommonDisabledBitmap = 30102;

// The library's own module: its bitmaps are looked up there, whatever module is current.
HMODULE ThisModule() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<const void*>(&ThisModule), &info))
    return nullptr;
  return static_cast<HMODULE>(info.dli_fbase);
}

struct Shared {
  HIMAGELIST normal = nullptr;
  HIMAGELIST disabled = nullptr;
  ~Shared() {
    if (normal)
      ImageList_Destroy(normal);
    if (disabled)
      ImageList_Destroy(disabled);
  }
};
Shared gShared;

HIMAGELIST Get(HIMAGELIST& slot, UINT bitmap) {
  // A list the windows layer no longer knows (it was reset) is made again.
  int cx = 0, cy = 0;
  if (slot && ImageList_GetIconSize(slot, &cx, &cy))
    return slot;
  slot = ImageList_LoadImageW(ThisModule(), MAKEINTRESOURCEW(bitmap), 16, 1, RGB(192, 192, 192), IMAGE_BITMAP,
                              LR_CREATEDIBSECTION);
  return slot;
}

} // namespace

HIMAGELIST GetCommonImageList16x16() { return Get(gShared.normal, kCommonBitmap); }
HIMAGELIST GetCommonImageListDisabled16x16() { return Get(gShared.disabled, kCommonDisabledBitmap); }

// The pictures themselves are not kept here: a strip of the count of 16 x 16 pictures each.
KYWIN_BITMAP_TABLE = {
    {1033, kCommonBitmap, kCommonImageCount, 16, 16},
    {1033, kCommonDisabledBitmap, kCommonImageCount, 16, 16},
    {0, 0, 0, 0, 0},
};
