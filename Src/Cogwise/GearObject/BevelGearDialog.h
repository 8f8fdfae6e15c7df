// CdlgBevelGear (219): the object dialog of a bevel gear drawn in the host, opened by the script
// function "KYRBevelGearDlg" with the part's arguments. Built like the spur gear's dialog: the
// user edits the gear's parameters or takes them from a bevel strength or geometric analysis of
// the drawing, and OK writes the arguments back and links the part object to the chosen
// analysis. It adds the axial tooth form, and a "Table..." that can first create the geometric
// analysis a table needs from a strength analysis.
#pragma once

#include "Dialogs/AnalysisLink.h"
#include "GearObject/GearObjectDialog.h"

#include <afxext.h>
#include <KyrDialog.h>
#include <KyrGeometry.h>

#include <CxTreeListCtrl.h>

class CdlgBevelGear : public CKyrDialog {
public:
  // The arguments are the caller's and are written on OK only.
  CdlgBevelGear(int argc, EntityParam* args, const kyrWorkID& object, CWnd* parent);
  ~CdlgBevelGear() override;

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
  void SelectAnalysis(const kyrWorkID& id);
  void OnSelchangeAnalysis();
  void TakeFromAnalysis(bool pinion);
  void OnToothForm();
  void OnSpiralAngle();
  void OnPickAnalysis();
  void OnTable();
  // From a strength analysis: the geometric analysis the table needs, made from the dialog's
  // values, run by the user and put into the drawing; null when the user declines, a value is
  // refused, or the run or the registry fails (nothing is left behind then).
  MComQIPtr<IKyCalculator, &IID_IKyCalculator> CreateGeometry(const kyrWorkID& strength);
  // 0, 1, 2 for the forms I, II, III.
  int Form() const;
  void SetForm(int form);
  void SetWritable(UINT edit, bool on);
  CString Text(UINT edit) const;
  bool CheckNumbers();

  CGearArguments m_arguments;
  kyrWorkID m_object;
  CxTreeListCtrl m_list;
  CToolBar m_bar;
  CToolBar m_pickBar;
  CGearEditMenu m_menu;
  CAnalysisLink m_link;
  // What edits 1691 and 1690 showed last while form II was chosen.
  CString m_keptHeadAngle;
  CString m_keptCutter;
};

// The script function's body: the dialog over the host's main window; IDOK, IDCANCEL, or -1
// when the dialog cannot be made.
int ShowBevelGearDialog(int argc, EntityParam* args, const kyrWorkID& object);
