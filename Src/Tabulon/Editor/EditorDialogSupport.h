// What the specification editor and the position editor do alike around their grid.
#pragma once

#include "Editor/SpecificationTable.h"

#include <KyManagers.h>

// Keeps the dialog's placement under key in the settings section, for the next opening.
inline void SaveEditorPlacement(const WCHAR* section, const WCHAR* key, CWnd* dialog) {
  if (IKySettingsSection* settings = gpKyContext ? gpKyContext->getSettingsSection(section) : nullptr) {
    settings->saveWindowPlacement(key, dialog);
    settings->release();
  }
}

// Before the dialog ends: a cell still being typed in ends as confirmed while the grid can take
// its text, and a record cut but never pasted goes.
inline void FinishGridEditing(CSpecificationTable& grid) {
  if (grid.GetSafeHwnd())
    grid.SetFocus();
  if (grid.GetSpecification())
    grid.DeletePendingRecord();
}

// Tab and Enter belong to the grid and its editors, never to the dialog's navigation: their key
// messages are dispatched straight away (true) instead of going through the dialog.
inline bool DispatchGridKey(MSG* msg) {
  if (msg->wParam != VK_TAB && msg->wParam != VK_RETURN)
    return false;
  if (msg->message != WM_KEYDOWN && msg->message != WM_CHAR && msg->message != WM_KEYUP)
    return false;
  ::TranslateMessage(msg);
  ::DispatchMessageW(msg);
  return true;
}
