// The position editor (3000): the records of one position leader (or other drawing object) in a
// specification grid in leader mode, with its menu (3010) and tool bar (3008). EditTabulon runs
// it in a loop: "Add standard parts" and "Specification dialog" close it and tell the loop what
// to do next.
#pragma once

#include "Editor/EditorSupport.h"
#include "Editor/SpecificationTable.h"

#include <CxToolBar.h>

struct SpcSelection;

class CPositionEditDlg : public CDialog {
public:
  explicit CPositionEditDlg(CWnd* parent);
  ~CPositionEditDlg() override;

  CSpecificationTable& Grid() { return m_grid; }
  HMENU Menu() const { return m_hMenu; }
  CxToolBar& ToolBar() { return m_toolBar; }
  // The selection the dialog edits (its object, new-leader flag and the picker switch).
  void SetSelection(SpcSelection* selection) { m_selection = selection; }

  int m_openFullEditor = 0;
  int m_addStandardParts = 0;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

  void UpdateCommandStates();
  void Layout();

protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
  void Close();
  void ShowHelp();
  void ToggleAutoSort();
  bool AutoSortOn();

  CSpecificationTable m_grid;
  CxToolBar m_toolBar;
  CToolTipCtrl m_toolTip;
  HMENU m_hMenu = nullptr;
  SpcSelection* m_selection = nullptr;
  spc_editor::BeepOff m_beep;
  spc_editor::HostModalState m_modal;
  int m_gatewayConnected = 0;
};
