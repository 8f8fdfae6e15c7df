// CdlgSpurGear (215): the object dialog of a spur gear drawn in the host, opened by the script
// function "KYRSpurGearDlg" with the part's arguments. The user edits the gear's parameters or
// takes them from a spur analysis of the drawing, links the gear to other gears or unlinks it,
// and builds and places the gear's parameter table; OK writes the arguments back and links the
// part object to the chosen analysis.
#pragma once

#include "Dialogs/AnalysisLink.h"
#include "GearObject/GearObjectDialog.h"

#include <afxext.h>
#include <KyrDialog.h>
#include <KyrGeometry.h>

#include <CxTreeListCtrl.h>

#include <vector>

class CdlgSpurGear : public CKyrDialog {
public:
  // The arguments are the caller's and are written on OK only.
  CdlgSpurGear(int argc, EntityParam* args, const kyrWorkID& object, CWnd* parent);
  ~CdlgSpurGear() override;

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
  bool CountIsSound() const { return m_arguments.Sound(); }
  void SelectAnalysis(const kyrWorkID& id);
  void OnSelchangeAnalysis();
  void TakeFromAnalysis(bool pinion);
  void OnPickAnalysis();
  bool PickGears(kyrWorkIDArray& ids);
  void OnLink();
  void OnUnlink();
  void OnTable();
  // The checks of OK: every number text must read as one (the field is named), else false.
  bool CheckNumbers();

  CGearArguments m_arguments;
  kyrWorkID m_object;
  CxTreeListCtrl m_list;
  CToolBar m_bar;
  CToolBar m_pickBar;
  CGearEditMenu m_menu;
  CAnalysisLink m_link;
};

// The script function's body: the dialog over the host's main window; IDOK, IDCANCEL, or -1
// when the dialog cannot be made.
int ShowSpurGearDialog(int argc, EntityParam* args, const kyrWorkID& object);
