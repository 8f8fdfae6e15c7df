// CdlgBevelInit: the initial data of the bevel strength analysis (dialog 193). It reads every
// input parameter from the calculator, lets the user edit them, choose both steels from the
// gear-steel table and the kinematic scheme from its picture, and on "Analysis" writes them all
// back; it never computes.
#pragma once

#include <afxext.h>
#include <afxwin.h>

#include "GearMaterial.h"
#include "GearMaterialManager.h"
#include "KyBevelGearCalc.h"

class CdlgBevelInit : public CDialog {
public:
  CdlgBevelInit(IKyBevelGearCalc* calculator, CWnd* parent);
  ~CdlgBevelInit() override;

  BOOL OnInitDialog() override;

protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
  void OnCancel() override;

private:
  // The material pair: sorted drop lists whose item data are table rows (-1 "-= Not selected =-").
  void FillMaterialCombo(UINT combo);
  void RefillKeepingSelection(UINT combo);
  int SelectedRow(UINT combo);
  void SelectRow(UINT combo, int row);
  bool ReadSelected(UINT combo, GearMaterial& material);
  void SelectMaterial(UINT combo, const GearMaterial& material);
  void OnSelchangeSteel(UINT combo);
  void OnSteelList(UINT combo);

  void OnSelchangeGearType();
  void OnMore();
  void UpdateControls();
  void OnKinematicScheme();
  // The scheme button shows picture index (its image index is the stored scheme).
  void ShowScheme(int index);
  // Every numeric edit holds a number: otherwise the user is told and the field selected.
  bool CheckNumbers();
  HRESULT StoreInitialData();
  void SaveDialogPlacement();

  double Real(int id);
  LONG Integer(int id);
  bool Flag(int id);
  void ShowReal(UINT edit, int id, double factor = 1);

  IKyBevelGearCalc* m_calculator; // one reference for the dialog's life
  IKyGearMaterialManager* m_manager = nullptr;
  CString m_savedBeta;
  CToolBar m_pinionBar;
  CToolBar m_gearBar;
  CToolBar m_helpBar;
  CToolBar m_schemeBar;
  CImageList m_schemes;
  int m_scheme = 0;
  bool m_expanded = false;
  bool m_mirroring = true;
};
