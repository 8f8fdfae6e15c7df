// CStandardMenu: the edit context menu of the gear dialogs' edit fields (Undo, Cut, Copy,
// Paste, Delete, Select all) with the two series of standard module values. Dialogs keep one,
// made in OnInitDialog and destroyed in OnDestroy; the work is done on handles (EditMenu.h).
#pragma once

#include "Dialogs/EditMenu.h"

#include <afxwin.h>

class CStandardMenu : public CMenu {
public:
  // Makes the popup: Undo, separator, Cut, Copy, Paste, Delete, separator, Select all, with
  // texts from module (null: the current resource module).
  BOOL CreateEditMenu(HINSTANCE module = nullptr);
  // Inserts "First series" and "Second series" at positions 2 and 3 and a separator at 4.
  BOOL AddStandardValues(HINSTANCE module = nullptr);
  // Greys what cannot be done to the edit now.
  void UpdateEditMenu(CWnd* edit);
  // Carries out an edit command on the edit; FALSE for any other command, so that the caller
  // can go on with its own.
  BOOL ExecuteEditCommand(UINT command, CWnd* edit);
  // Writes the chosen series value into the edit, a read-only one too; FALSE for a command
  // that is no series value.
  BOOL ChooseStandardValue(UINT command, CWnd* edit);
};
