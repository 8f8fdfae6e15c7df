// The initial-data dialogs of the strength and design analyses (the bevel strength analysis's
// 193, the spur design analysis's 211) share their devices: every input read from the calculator
// and written back on "Analysis", the two steels from the gear-steel table, the fold of the lower
// part with the reverse-side mirroring, and the kinematic scheme chosen from its picture. A layout
// names each dialog's controls and parameters.
#pragma once

#include <KyrDialog.h>
#include <afxext.h>
#include <afxwin.h>

#include "Materials/GearMaterial.h"
#include "Materials/GearMaterialManager.h"

#include <kycalculator.h>

// A numeric edit: its label (which names a field the user must correct), its parameter and the
// factor from the dialog's unit to the calculator's.
struct GearInitNumber {
  UINT edit;
  const WCHAR* label;
  int id;
  double factor;
};
struct GearInitCheck {
  UINT box;
  int id;
};

struct GearInitLayout {
  UINT templateId;
  UINT titleId;
  const WCHAR* placementKey;
  const WCHAR* statusKey;
  const WCHAR* helpTopic;
  // Gear type: the combo's words; with twoTypes item 1 stores 3 and any non-zero value loads as
  // item 1, else the item index is stored as it is.
  UINT gearType;
  const UINT* gearTypeWords;
  int gearTypeCount;
  bool twoTypes;
  int gearTypeId;
  UINT helixEdit; // shows "0" and is disabled for straight teeth
  int helixId;
  // The numeric edits in the order they are stored (the helix angle among them).
  const GearInitNumber* numbers;
  int numberCount;
  UINT loading;
  int loadingId;
  UINT bearings; // 0 when the dialog has none
  int bearingsId;
  const GearInitCheck* checks;
  int checkCount;
  UINT steel[2];
  UINT steelBar[2];
  UINT steelText[2];
  UINT clean[2];
  int cleanId[2];
  UINT more;
  UINT help;
  UINT schemePlace;
  UINT schemeCommand;
  int schemeKind;
  UINT schemeBitmap;
  int schemeWidth;
  int schemeId;
  UINT reversing;
  UINT forward[3]; // mirrored into reverse[k] while the dialog mirrors
  UINT reverse[3];
  UINT roots[4]; // enabled by the fold
  // Material parameters per side: name, surface and core hardness, bending limit, Y_g, Y_d, S_F,
  // maximum-load stress, yield stress, half-product, heat treatment, the two units, comment.
  int material[2][14];
};

class CGearInitDialog : public CKyrDialog {
public:
  CGearInitDialog(const GearInitLayout& layout, IKyGearCalculator* calculator, CWnd* parent);
  ~CGearInitDialog() override;

  BOOL OnInitDialog() override;

protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
  void OnCancel() override;

  // Hooks of a dialog with more to it: whether the reverse side follows the forward one while
  // folded; whether the data are locked by a linked analysis (the lower part then stays
  // disabled); the dialog's own checks after the numbers' (false: it told the user); what it
  // stores after the shared inputs.
  virtual bool Mirrors() const { return true; }
  virtual bool Linked() { return false; }
  virtual bool CheckInitialData() { return true; }
  virtual HRESULT StoreMore() { return S_OK; }

  bool ReadSelected(UINT combo, GearMaterial& material);
  void SelectMaterial(UINT combo, const GearMaterial& material);
  void OnSelchangeSteel(int side);
  void UpdateControls();
  // The scheme button shows picture index (its image index is the stored scheme).
  void ShowScheme(int index);
  void OnSelchangeGearType();
  KYRVariant Value(int id);

  const GearInitLayout& m_layout;
  IKyGearCalculator* m_calculator; // one reference for the dialog's life
  IKyGearMaterialManager* m_manager = nullptr;
  CString m_savedHelix;
  CToolBar m_pinionBar;
  CToolBar m_gearBar;
  CToolBar m_schemeBar;
  int m_scheme = 0;
  bool m_expanded = false;

private:
  void FillMaterialCombo(UINT combo);
  void RefillKeepingSelection(UINT combo);
  int SelectedRow(UINT combo);
  void SelectRow(UINT combo, int row);
  void OnSteelList(int side);
  void OnMore();
  void OnKinematicScheme();
  // Every numeric edit holds a number: otherwise the user is told and the field selected.
  bool CheckNumbers();
  HRESULT StoreInitialData();
  void SaveDialogPlacement();
  GearMaterial MaterialFromParams(int side);
  void MaterialToParams(const GearMaterial& m, int side, HRESULT& hr);

  CToolBar m_helpBar;
  CImageList m_schemes;
  bool m_mirroring = true;
};
