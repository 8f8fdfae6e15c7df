// The tool bars of the gear dialogs: a row (or rows) of picture buttons built over a placeholder
// control (a static with nothing to show), its commands and tool-tip requests going to the
// dialog. The buttons' pictures come from one image list shared by every dialog of the process,
// or from the caller's own.
#pragma once

#include <afxext.h>
#include <commctrl.h>

// Indexes of the shared images.
enum GearToolbarImage {
  kImageHelp = 0,
  kImageReport = 1,
  kImagePickAnalysis = 2,
  kImageNewSet = 3,
  kImageEditSet = 6,
  kImageDeleteSet = 7,
  kImageChangeParameter = 10,
  kImageLinkGears = 12,
  kImageUnlinkGears = 13,
};

// The shared 16x15 image list, built from bitmap 225 on first use and then kept; null when it
// cannot be built.
HIMAGELIST SharedToolbarImages();
// Frees the shared list (the plug-in's unload); the next use builds it anew.
void FreeSharedToolbarImages();

// Builds toolbar over the placeholder control of dialog: count buttons with the image indexes
// and commands given (command 0: a separator), each with the extra style given (TBBS_WRAPPED
// breaks the row after it; null: none); the pictures from images, or the shared list when null.
// The placeholder takes the tool bar's size and the tool bar fills it. FALSE, with no window
// left behind, when the shared list cannot be built, the placeholder is missing or the tool bar
// cannot be made.
BOOL CreateDialogToolbar(CToolBar& toolbar, CWnd* dialog, int placeholderId, int count, const int* imageIndexes,
                         const UINT* commands, const DWORD* extraStyles, CImageList* images);
// The same with one button.
BOOL CreateSingleButtonToolbar(CToolBar& toolbar, CWnd* dialog, int placeholderId, int imageIndex, UINT command,
                               CImageList* images);
