// The specification editor: the dialog CTabulon (3001) with its menu (3011), tool bar (3009), the
// specification grid and, outside the native-specification mode, the host's tree of the
// specifications of the assembly units; and EditTabulon, the plug-in's export that brings a
// specification up to date with the drawing and runs the position editor and the full editor
// on it. The editors apply every edit to the specification as it is made, and every way of
// closing them ends as OK, so no way out loses an edit.
#pragma once

#include "Editor/EditorSupport.h"
#include "Editor/SpecificationTable.h"

#include <CxToolBar.h>
#include <KySpecObjectsTree.h>
#include <KyrDialog.h>

class CSpecification;
class ISpcDlgReactor;
struct SpcSelection;

class CTabulon : public CKyrDialog, public IKySpecObjectsTreeCallback {
public:
  explicit CTabulon(CWnd* parent);
  ~CTabulon() override;

  CSpecificationTable& Grid() { return m_grid; }
  IKySpecObjectsTree* Tree() const { return m_tree; }
  HMENU Menu() const { return m_hMenu; }
  CxToolBar& ToolBar() { return m_toolBar; }
  bool GatewayConnected() const { return m_gatewayConnected != 0; }

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

  void OnSpecificationSelected(const kyrWorkID& id) override;

  // The command states by the grid's selection (the answer to WM_TABLE_SELCHANGE).
  void UpdateCommandStates();
  // One popup item per partition in place of "Change Partition" in the second menu.
  void RebuildPartitionMenu();
  // Shows the grid and the tools for a specification, or the warning without one; the grid
  // rebuilds its rows for the document type unless they were just made for it.
  void EnableForSpecification(bool has, bool rebuildGrid = true);

protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
  bool SetUpToolBar();
  void SetUpMenu();
  void Layout();
  void Close();
  void ShowHelp();
  void ReadUpdateMass();
  void OnRecordInserted(int id);
  void OnCellEdited(int row, int column);
  void OnRecordDeleting(int id);
  void OnRecordDeleted(int id);
  void OnRecordMoved(int id, int previousPartition);
  kyrWorkID GridOwner();

  CSpecificationTable m_grid;
  CxToolBar m_toolBar;
  CToolTipCtrl m_toolTip;
  HMENU m_hMenu = nullptr;
  IKySpecObjectsTree* m_tree = nullptr;
  spc_editor::BeepOff m_beep;
  spc_editor::HostModalState m_modal;
  int m_gatewayConnected = 0;
  bool m_closing = false;
};

// The editor export: 1 when the editor was closed (every way out), 2 when the update from the
// drawing was cancelled before any dialog opened; otherwise the modal result (-1 when a dialog
// could not run). specification and selection may be null.
extern "C" __declspec(dllexport) int EditTabulon(CSpecification* specification, SpcSelection* selection,
                                                 ISpcDlgReactor* reactor);
