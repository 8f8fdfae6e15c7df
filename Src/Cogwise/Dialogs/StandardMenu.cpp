/*
 * Forwards the menu object's calls to the handle functions, turning a null module into the current
 * resource module and refusing work without a menu or an edit.
 */
#include "Dialogs/StandardMenu.h"

BOOL CStandardMenu::CreateEditMenu(HINSTANCE module) {
  HMENU menu = CreateEditMenuHandle(module ? module : AfxGetResourceHandle());
  if (!menu)
    return FALSE;
  // Only a successful Attach hands the popup to this object, whose destructor then destroys it.
  if (!Attach(menu)) {
    ::DestroyMenu(menu);
    return FALSE;
  }
  return TRUE;
}

BOOL CStandardMenu::AddStandardValues(HINSTANCE module) {
  return m_hMenu && InsertSeriesMenus(m_hMenu, module ? module : AfxGetResourceHandle());
}

void CStandardMenu::UpdateEditMenu(CWnd* edit) {
  if (m_hMenu && edit)
    UpdateEditMenuHandle(m_hMenu, edit->GetSafeHwnd());
}

BOOL CStandardMenu::ExecuteEditCommand(UINT command, CWnd* edit) {
  return edit && ExecuteEditCommandHandle(command, edit->GetSafeHwnd());
}

BOOL CStandardMenu::ChooseStandardValue(UINT command, CWnd* edit) {
  return m_hMenu && edit && WriteSeriesValue(m_hMenu, command, edit->GetSafeHwnd());
}
