// The results browser of a gear analysis (CdlgGearsResult, 105) with the user's parameter sets,
// and its two editors: the parameter-set editor (CdlgSetEdit, 106) and the parameter editor
// (CdlgEditParam, 154). Sets live in the browser while it is open and go to the host's set
// storage on OK and "Back"; a parameter edit goes into the calculator at once.
#pragma once

#include <afxcmn.h>
#include <afxext.h>
#include <afxwin.h>

#include <CxTreeListCtrl.h>
#include <kycalculator.h>

#include "Results/GearSets.h"

#include <string>
#include <vector>

// The browser over parent, as ShowGearsResultDialog (Frame/GearDialogs.h) answers: 0 after OK,
// KYRCLC_RESULT_BACK after "Back", 1 for any other end; E_POINTER without a calculator.
int RunGearsResultDialog(IKyGearCalculator* calculator, HWND parent);
// Makes it the browser the calculators open (false: none); the start-up installs it, the
// unload takes it away.
void InstallGearsResultDialog(bool install);

// The seven symbol strips in one list of 50-pixel pictures; false, with the list empty, when a
// strip is missing.
bool LoadGearSymbolImages(CImageList& images);

// The text a value shows in the browser's columns: a text as it is, any other value "%g" of its
// number.
KyrStringW GearValueColumnText(const KYRVariant& value);

class CdlgGearsResult : public CDialog {
public:
  CdlgGearsResult(IKyGearCalculator* calculator, CWnd* parent);

  BOOL OnInitDialog() override;

protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
  void OnCancel() override;

private:
  void LoadSets();
  void SaveSets();
  // The set of the combo's selection (its item data), or -1.
  int SelectedSet() const;
  void SelectSet(int index);
  void ShowSet(int index);
  // Columns 2 and 3 of a line from the current values: the lower id of a pair in column 2.
  void ShowValues(CxTreeListItem* item, int id);
  void UpdateEditButton();
  void EditParameter();
  void Rename();
  void NewSet();
  void EditSet();
  void DeleteSet();
  void Report();
  void Back();

  IKyGearCalculator* m_calculator;
  CxTreeListCtrl m_list;
  std::vector<GearParamSet> m_sets; // set 0: the base set
  CImageList m_symbols;
  CToolBar m_setBar;
  CToolBar m_helpBar;
  KyrStringW m_name; // the analysis name last set
};

class CdlgSetEdit : public CDialog {
public:
  // sets: the browser's sets (set 0 the base set); name and ids: in, the edited set; out on OK.
  CdlgSetEdit(const std::vector<GearParamSet>& sets, IKyGearCalculator* calculator, std::u16string& name,
              std::vector<int>& ids, CWnd* parent);

  BOOL OnInitDialog() override;

protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
  void OnCancel() override;

private:
  void Fill(CListCtrl& list, const std::vector<int>& ids);
  void Add(bool all);
  void Remove(bool all);
  void Move(int step);
  int Paired(int id) const;

  const std::vector<GearParamSet>& m_sets;
  IKyGearCalculator* m_calculator;
  std::u16string& m_name;
  std::vector<int>& m_ids;
  std::vector<int> m_working;
  CListCtrl m_source;
  CListCtrl m_target;
  CImageList m_symbols;
  CImageList m_buttons;
  CToolBar m_editBar;
  CToolBar m_helpBar;
};

class CdlgEditParam : public CDialog {
public:
  CdlgEditParam(IKyGearCalculator* calculator, int id, CWnd* parent);

  BOOL OnInitDialog() override;

protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
  void OnCancel() override;

private:
  // The text of edit into a value of the kind of current; false after telling the user why the
  // text is none.
  bool ReadValue(UINT edit, const KYRVariant& current, KYRVariant& value);

  IKyGearCalculator* m_calculator;
  int m_id;
  int m_paired;
  KyrStringW m_caption;
  CToolBar m_helpBar;
};
