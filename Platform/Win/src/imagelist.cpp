// Image lists: their image count and size, drawing recorded, drag recorded.
#include "ui.h"

#include <commctrl.h>

#include <map>

namespace kywin::detail {

// Models image lists by image size and count alone, without keeping pixels. Adding a bitmap raises
// the count by the number of images its width holds, and drawing writes a line into the target DC
// through RecordLine. A drag is one global flag: ImageList_BeginDrag sets it, the enter, move and
// leave calls log while it is set, and ImageList_EndDrag clears it.
void RecordLine(HDC hdc, std::u16string line); // gdi.cpp

namespace {

struct ImageList {
  int cx, cy;
  UINT flags;
  int count = 0;
};
std::map<HIMAGELIST, ImageList> gLists;
// Raised by 4 before use, so the first handle is 0x50004. It is not reset with the lists, so old
// handles stay unknown.
uintptr_t gNext = 0x50000;
bool gDragging = false;

ImageList* L(HIMAGELIST h) {
  auto it = gLists.find(h);
  return it == gLists.end() ? nullptr : &it->second;
}

// Returns the index of the first new image, or -1. Only the bitmap's size is read, so the caller
// keeps the bitmap and may delete it afterwards.
int AddStrip(HIMAGELIST himl, HBITMAP bitmap) {
  ImageList* l = L(himl);
  BITMAP bm{};
  if (!l || !GetObjectW(bitmap, sizeof bm, &bm) || l->cx <= 0)
    return -1;
  const int first = l->count;
  // A bitmap 64 wide in a list of 16 adds 4 images; one narrower than an image still adds 1.
  l->count += std::max<int>(1, bm.bmWidth / l->cx);
  return first;
}

} // namespace

int LiveImageLists() { return static_cast<int>(gLists.size()); }
void ResetImageLists() {
  gLists.clear();
  gDragging = false;
}

} // namespace kywin::detail

using namespace kywin::detail;

extern "C" {

HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int, int) {
  if (cx <= 0 || cy <= 0)
    return nullptr;
  HIMAGELIST h = reinterpret_cast<HIMAGELIST>(gNext += 4);
  gLists[h] = ImageList{cx, cy, flags};
  return h;
}

BOOL WINAPI ImageList_Destroy(HIMAGELIST himl) { return gLists.erase(himl) ? TRUE : FALSE; }
int WINAPI ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP) { return AddStrip(himl, hbmImage); }
// The mask colour plays no part in the count, so this gives the same result as ImageList_Add.
int WINAPI ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF) { return AddStrip(himl, hbmImage); }

int WINAPI ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON) {
  ImageList* l = L(himl);
  if (!l || i >= l->count || i < -1)
    return -1;
  // Index -1 appends and returns the new index; an existing index is returned with the count
  // unchanged.
  return i == -1 ? l->count++ : i;
}

BOOL WINAPI ImageList_Remove(HIMAGELIST himl, int i) {
  ImageList* l = L(himl);
  if (!l || i < -1 || i >= l->count)
    return FALSE;
  // Index -1 removes all images. Otherwise only the count drops, so the valid indices again run
  // from 0 to count - 1.
  l->count = i == -1 ? 0 : l->count - 1;
  return TRUE;
}

// Each call makes a new icon with the list's image size.
HICON WINAPI ImageList_GetIcon(HIMAGELIST himl, int i, UINT) {
  const ImageList* l = L(himl);
  if (!l || i < 0 || i >= l->count)
    return nullptr;
  return kywin::detail::NewOwnIcon(l->cx, l->cy);
}

int WINAPI ImageList_GetImageCount(HIMAGELIST himl) {
  ImageList* l = L(himl);
  return l ? l->count : 0;
}

BOOL WINAPI ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy) {
  ImageList* l = L(himl);
  if (!l || !cx || !cy)
    return FALSE;
  *cx = l->cx;
  *cy = l->cy;
  return TRUE;
}

BOOL WINAPI ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle) {
  ImageList* l = L(himl);
  if (!l || i < 0 || i >= l->count)
    return FALSE;
  // Image 2 of a list of four reads, for example, "image 2 of 4 (16x16) at 5,6".
  RecordLine(hdcDst, u"image " + N(i) + u" of " + N(l->count) + u" (" + N(l->cx) + u"x" + N(l->cy) + u") at " + N(x) +
                         u"," + N(y) + ((fStyle & ILD_SELECTED) ? u" selected" : u""));
  return TRUE;
}

BOOL WINAPI ImageList_BeginDrag(HIMAGELIST himlTrack, int iTrack, int, int) {
  ImageList* l = L(himlTrack);
  // Only one drag can run at a time; a second begin fails until ImageList_EndDrag.
  if (!l || iTrack < 0 || iTrack >= l->count || gDragging)
    return FALSE;
  gDragging = true;
  Log(u"drag begins with image " + N(iTrack));
  return TRUE;
}

BOOL WINAPI ImageList_DragEnter(HWND, int x, int y) {
  if (gDragging)
    Log(u"drag enters at " + N(x) + u"," + N(y));
  return gDragging ? TRUE : FALSE;
}

BOOL WINAPI ImageList_DragMove(int x, int y) {
  if (gDragging)
    Log(u"drag moves to " + N(x) + u"," + N(y));
  return gDragging ? TRUE : FALSE;
}

BOOL WINAPI ImageList_DragLeave(HWND) {
  if (gDragging)
    Log(u"drag leaves");
  return gDragging ? TRUE : FALSE;
}

// Loads a bitmap, makes a list from its measurements and adds it as a strip. The list keeps no
// bitmap, so the loaded one is deleted whether or not this succeeds.
HIMAGELIST WINAPI ImageList_LoadImageW(HINSTANCE hi, LPCWSTR lpbmp, int cx, int cGrow, COLORREF crMask, UINT uType,
                                       UINT uFlags) {
  if (uType != IMAGE_BITMAP || cx < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HBITMAP bitmap = static_cast<HBITMAP>(LoadImageW(hi, lpbmp, IMAGE_BITMAP, 0, 0, uFlags));
  BITMAP bm{};
  if (!bitmap || !GetObjectW(bitmap, sizeof bm, &bm) || bm.bmHeight <= 0) {
    if (bitmap)
      DeleteObject(bitmap);
    return nullptr;
  }
  const bool masked = crMask != CLR_NONE;
  // A width of 0 means square images as high as the bitmap: a strip of 64x16 becomes four images
  // of 16x16.
  HIMAGELIST list =
      ImageList_Create(cx ? cx : bm.bmHeight, bm.bmHeight, ILC_COLORDDB | (masked ? ILC_MASK : 0), 0, cGrow);
  // A list that could not take the bitmap is destroyed, so the caller gets either a filled list or
  // null.
  if (list && (masked ? ImageList_AddMasked(list, bitmap, crMask) : ImageList_Add(list, bitmap, nullptr)) < 0) {
    ImageList_Destroy(list);
    list = nullptr;
  }
  DeleteObject(bitmap);
  return list;
}

void WINAPI ImageList_EndDrag() {
  if (gDragging)
    Log(u"drag ends");
  // Cleared even if no drag was running, so a stray call does no harm and logs nothing.
  gDragging = false;
}

} // extern "C"
