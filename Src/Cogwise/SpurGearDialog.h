// CdlgSpurGear (215): the object dialog of a spur gear drawn in the host, opened by the script
// function "KYRSpurGearDlg" with the part's arguments. The user edits the gear's parameters or
// takes them from a spur analysis of the drawing, links the gear to other gears or unlinks it,
// and builds and places the gear's parameter table; OK writes the arguments back and links the
// part object to the chosen analysis.
#pragma once

#include "AnalysisLink.h"
#include "StandardMenu.h"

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
  bool CountIsSound() const { return m_argc >= 8 && m_argc % 2 == 0 && m_args; }
  void SelectAnalysis(const kyrWorkID& id);
  void OnSelchangeAnalysis();
  void TakeFromAnalysis(bool pinion);
  void OnPickAnalysis();
  bool PickGears(kyrWorkIDArray& ids);
  void OnLink();
  void OnUnlink();
  void OnTable();
  // Whether argument index is shown in a writable way: a number or a text; a number that
  // does not apply shows "-" and stays as it came unless the user types another text.
  bool Writable(int index) const;
  bool Unchanged(int index, const CString& text) const;
  // The checks of OK: every number text must read as one (the field is named), else false.
  bool CheckNumbers();

  int m_argc;
  EntityParam* m_args;
  kyrWorkID m_object;
  CxTreeListCtrl m_list;
  CToolBar m_bar;
  CToolBar m_pickBar;
  CStandardMenu m_menu;
  UINT m_menuEdit = 0; // the edit whose menu is open
  CAnalysisLink m_link;
};

// The script function's body: the dialog over the host's main window; IDOK, IDCANCEL, or -1
// when the dialog cannot be made.
int ShowSpurGearDialog(int argc, EntityParam* args, const kyrWorkID& object);
