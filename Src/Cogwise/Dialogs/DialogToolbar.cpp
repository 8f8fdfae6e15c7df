/*
 * Builds the dialogs' tool bars on MFC's CToolBar, as children of a placeholder control but owned
 * by the dialog. Buttons are first added plainly, then given their styles, and only then measured,
 * since the row breaks and separators decide the size. The shared image list is made on first use
 * and must not be freed while a tool bar still shows it.
 */
#include "Dialogs/DialogToolbar.h"

#include "Resources/CogwiseBitmaps.h"

namespace {

HIMAGELIST gSharedImages = nullptr;

// Gives the window's rectangle in the client coordinates of to, ready for placing a child of to.
CRect RectIn(const CWnd& window, const CWnd& to) {
  CRect r;
  window.GetWindowRect(&r);
  ::MapWindowPoints(nullptr, to.GetSafeHwnd(), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

} // namespace

HIMAGELIST SharedToolbarImages() {
  if (gSharedImages)
    return gSharedImages;
  CBitmap strip;
  // CBitmap deletes the strip on every way out; the image list has copied the pixels by then.
  if (!strip.LoadBitmap(IDB_TOOLBAR_IMAGES))
    return nullptr;
  HIMAGELIST list = ImageList_Create(16, 15, ILC_COLOR24 | ILC_MASK, 0, 50);
  if (list && ImageList_AddMasked(list, strip, RGB(0xC0, 0xC0, 0xC0)) < 0) {
    ImageList_Destroy(list);
    list = nullptr;
  }
  // A failed build stores null, so the next call tries again.
  gSharedImages = list;
  return gSharedImages;
}

void FreeSharedToolbarImages() {
  if (gSharedImages)
    ImageList_Destroy(gSharedImages);
  gSharedImages = nullptr;
}

BOOL CreateDialogToolbar(CToolBar& toolbar, CWnd* dialog, int placeholderId, int count, const int* imageIndexes,
                         const UINT* commands, const DWORD* extraStyles, CImageList* images) {
  HIMAGELIST list = images ? images->GetSafeHandle() : SharedToolbarImages();
  CWnd* placeholder = dialog && dialog->GetSafeHwnd() ? dialog->GetDlgItem(placeholderId) : nullptr;
  if (!list || !placeholder || count < 0 || (count > 0 && (!imageIndexes || !commands)))
    return FALSE;
  if (!toolbar.CreateEx(placeholder, TBSTYLE_FLAT,
                        WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CBRS_TOOLTIPS | CBRS_SIZE_FIXED, CRect(0, 0, 0, 0), 0))
    return FALSE;
  toolbar.SendMessage(TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list));
  int cx = 16, cy = 15;
  if (images)
    images->GetIconSize(cx, cy);
  for (int i = 0; i < count; ++i) {
    TBBUTTON button{};
    // An entry with command 0 is added as a button as well; the second loop makes it a separator.
    button.iBitmap = imageIndexes[i];
    button.idCommand = static_cast<int>(commands[i]);
    button.fsState = TBSTATE_ENABLED;
    button.fsStyle = TBSTYLE_BUTTON;
    if (!toolbar.GetToolBarCtrl().AddButtons(1, &button)) {
      // Destroying the window takes the buttons already added with it.
      toolbar.DestroyWindow();
      return FALSE;
    }
  }
  for (int i = 0; i < count; ++i) {
    // GetButtonStyle returns the style in the low word and the state in the high word, so or-ing
    // in an extra style keeps the enabled state set above. TBBS_WRAPPED lies in the high word and
    // ends the row after its button.
    UINT style = commands[i] ? toolbar.GetButtonStyle(i) : TBBS_SEPARATOR;
    if (extraStyles)
      style |= extraStyles[i];
    toolbar.SetButtonStyle(i, style);
  }
  // SetSizes requires a button at least 7 wider and 6 taller than its image: 23 by 21 for the 16
  // by 15 pictures.
  toolbar.SetSizes(CSize(cx + 7, cy + 6), CSize(cx, cy));
  // Asks for the horizontal layout without stretching, so the size follows the buttons and not the
  // parent's width.
  const CSize size = toolbar.CalcFixedLayout(FALSE, TRUE);
  placeholder->SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  toolbar.SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  // Commands and tool-tip requests go to the dialog, not to the placeholder.
  toolbar.SetOwner(dialog);
  // Aligned once more: the tool bar exactly in the placeholder, the placeholder exactly where
  // the tool bar is.
  const CRect inPlaceholder = RectIn(toolbar, *placeholder);
  toolbar.SetWindowPos(nullptr, inPlaceholder.left, inPlaceholder.top, inPlaceholder.Width(), inPlaceholder.Height(),
                       SWP_NOZORDER | SWP_NOACTIVATE);
  // The tool bar's final place is read back from the screen, and the placeholder is moved under it
  // in the dialog's coordinates.
  const CRect inDialog = RectIn(toolbar, *dialog);
  placeholder->SetWindowPos(nullptr, inDialog.left, inDialog.top, inDialog.Width(), inDialog.Height(),
                            SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}

BOOL CreateSingleButtonToolbar(CToolBar& toolbar, CWnd* dialog, int placeholderId, int imageIndex, UINT command,
                               CImageList* images) {
  // The addresses of the parameters serve as arrays of one, which is enough because they are read
  // only during the call.
  return CreateDialogToolbar(toolbar, dialog, placeholderId, 1, &imageIndex, &command, nullptr, images);
}
