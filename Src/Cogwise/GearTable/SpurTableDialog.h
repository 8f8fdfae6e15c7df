// CdlgSpurTable (171): the parameter table of one wheel of a spur pair, from its validation
// analysis. It shows what the table will hold, lets the user choose the teeth control method,
// the tooth direction, the basic rack text and whether the tooth thickness row is added, and on
// OK builds the host table object and hands it to the caller.
#pragma once

#include "GearTable/GearTableFrame.h"

#include <afxext.h>
#include <afxwin.h>
#include <kycalculator.h>

#include <CxTreeListCtrl.h>

class CdlgSpurTable : public CDialog {
public:
  // holder receives the finished table with one reference; the analysis is kept referenced.
  CdlgSpurTable(IKyTable** holder, IKyGearCalculator* analysis, bool pinion, CWnd* parent);
  ~CdlgSpurTable() override;

  BOOL OnInitDialog() override;

protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
  double Value(int pinionId, int gearId) const;
  CString Text(UINT id) const;

  CxTreeListCtrl m_list;
  IKyGearCalculator* m_analysis;
  bool m_bPinion;
  IKyTable** m_ppResult;
  CToolBar m_toolBar;
};

// The text a gear dialog shows for a value: "%g", or "-" when the value does not apply
// (KYRCLC_UNDEFINED or not finite).
KyrStringW GearValueText(double value);
// Whether a value does not apply.
bool IsUndefinedGearValue(double value);
// A calculator's value as a number (a flag as 0 or 1; a text or nothing as undefined).
double GearCalculatorValue(IKyCalculator* calculator, int id);
