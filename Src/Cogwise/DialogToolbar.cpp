/*
 * Builds rows of picture buttons over a placeholder control of a dialog with plain Win32 calls.
 * The tool bar is created as a child of the placeholder, given its image list and buttons, and
 * measured; then both windows are fitted to each other. Unless the caller brings its own list, the
 * pictures come from one list for the whole process, made on first use, which has to outlive the
 * tool bars that show it.
 */
#include "DialogToolbar.h"

#include "Resources/CogwiseBitmaps.h"

#include <algorithm>

namespace {

// Null means not built, so a build that failed is tried again at the next request.
HIMAGELIST gSharedImages = nullptr;

// Maps both corners of the screen rectangle into the client coordinates of to, the coordinates
// SetWindowPos takes for a child of to.
RECT RectIn(HWND window, HWND to) {
  RECT r{};
  ::GetWindowRect(window, &r);
  ::MapWindowPoints(nullptr, to, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The tool bar's size with every button laid out: the widest row by the rows' height.
SIZE FixedLayout(HWND toolbar) {
  SIZE size{0, 0};
  const int count = static_cast<int>(::SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0));
  // Item rectangles start from the tool bar's own origin, so the largest right and bottom edges
  // are the extent: rows ending at 46 and 69 give a width of 69. Without buttons the size stays 0
  // by 0.
  for (int i = 0; i < count; ++i) {
    RECT r{};
    ::SendMessageW(toolbar, TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
    size.cx = std::max<LONG>(size.cx, r.right);
    size.cy = std::max<LONG>(size.cy, r.bottom);
  }
  return size;
}

} // namespace

HIMAGELIST SharedToolbarImages() {
  if (gSharedImages)
    return gSharedImages;
  HBITMAP strip = LoadCogwiseBitmap(IDB_TOOLBAR_IMAGES);
  if (!strip)
    return nullptr;
  HIMAGELIST list = ImageList_Create(16, 15, ILC_COLOR24 | ILC_MASK, 0, 50);
  // The strip is cut into images 16 pixels wide, its C0C0C0 pixels becoming transparent. The list
  // keeps its own copy of the pixels, so the bitmap can go whether or not this succeeds.
  if (list && ImageList_AddMasked(list, strip, RGB(0xC0, 0xC0, 0xC0)) < 0) {
    ImageList_Destroy(list);
    list = nullptr;
  }
  ::DeleteObject(strip);
  gSharedImages = list;
  return gSharedImages;
}

void FreeSharedToolbarImages() {
  if (gSharedImages)
    ImageList_Destroy(gSharedImages);
  gSharedImages = nullptr;
}

HWND CreateDialogToolbar(HWND dialog, int placeholderId, int count, const int* imageIndexes, const UINT* commands,
                         const DWORD* extraStyles, HIMAGELIST images) {
  HIMAGELIST list = images ? images : SharedToolbarImages();
  HWND placeholder = dialog ? ::GetDlgItem(dialog, placeholderId) : nullptr;
  // The arrays may be null only when no buttons are asked for.
  if (!list || !placeholder || count < 0 || (count > 0 && (!imageIndexes || !commands)))
    return nullptr;
  HWND toolbar = ::CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr,
                                   WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_NORESIZE |
                                       CCS_NOPARENTALIGN | CCS_NODIVIDER,
                                   0, 0, 0, 0, placeholder, nullptr, nullptr, nullptr);
  if (!toolbar)
    return nullptr;
  ::SendMessageW(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  ::SendMessageW(toolbar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list));
  // The shared list's image size; a caller's list reports its own. Buttons become 7 wider and 6
  // taller than the image, here 23 by 21.
  int cx = 16, cy = 15;
  if (images)
    ImageList_GetIconSize(images, &cx, &cy);
  ::SendMessageW(toolbar, TB_SETBITMAPSIZE, 0, MAKELPARAM(cx, cy));
  for (int i = 0; i < count; ++i) {
    const DWORD extra = extraStyles ? extraStyles[i] : 0;
    TBBUTTON button{};
    // For a separator this field is a width and not a picture, so the image index is kept out of
    // it.
    button.iBitmap = commands[i] ? imageIndexes[i] : 0;
    button.idCommand = static_cast<int>(commands[i]);
    // An extra style packs two values: the low word joins the button's style, the high word its
    // state. For example, 0x00200000 adds state 0x20, TBSTATE_WRAP, which ends the row after this
    // button.
    button.fsState = static_cast<BYTE>(TBSTATE_ENABLED | HIWORD(extra));
    button.fsStyle = static_cast<BYTE>((commands[i] ? TBSTYLE_BUTTON : TBSTYLE_SEP) | LOWORD(extra));
    if (!::SendMessageW(toolbar, TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&button))) {
      ::DestroyWindow(toolbar);
      return nullptr;
    }
  }
  ::SendMessageW(toolbar, TB_SETBUTTONSIZE, 0, MAKELPARAM(cx + 7, cy + 6));
  // Commands and tool-tip requests go to the dialog, not to the placeholder.
  ::SendMessageW(toolbar, TB_SETPARENT, reinterpret_cast<WPARAM>(dialog), 0);
  // Measured only now, because the item rectangles depend on the button size and the row breaks
  // set above.
  const SIZE size = FixedLayout(toolbar);
  ::SetWindowPos(placeholder, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ::SetWindowPos(toolbar, nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  // Aligned once more, so that the tool bar sits exactly in the placeholder and the placeholder
  // exactly where the tool bar is.
  const RECT inPlaceholder = RectIn(toolbar, placeholder);
  ::SetWindowPos(toolbar, nullptr, inPlaceholder.left, inPlaceholder.top, inPlaceholder.right - inPlaceholder.left,
                 inPlaceholder.bottom - inPlaceholder.top, SWP_NOZORDER | SWP_NOACTIVATE);
  const RECT inDialog = RectIn(toolbar, dialog);
  ::SetWindowPos(placeholder, nullptr, inDialog.left, inDialog.top, inDialog.right - inDialog.left,
                 inDialog.bottom - inDialog.top, SWP_NOZORDER | SWP_NOACTIVATE);
  return toolbar;
}

HWND CreateSingleButtonToolbar(HWND dialog, int placeholderId, int imageIndex, UINT command, HIMAGELIST images) {
  return CreateDialogToolbar(dialog, placeholderId, 1, &imageIndex, &command, nullptr, images);
}
