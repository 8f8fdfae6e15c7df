// CdlgBevelGeom: the input dialog of the bevel geometric analysis (dialog 199). Besides the
// gearing's values it links the analysis to a bevel strength analysis of the drawing, chosen in
// a combo or picked in the drawing while the dialog waits, whose values it copies and locks.
#pragma once

#include "BevelGear/KyBevelGearGeom.h"
#include "Dialogs/AnalysisLink.h"
#include "Dialogs/StandardMenu.h"

#include <KyManagers.h>
#include <KyrDialog.h>
#include <afxext.h>

#include <map>

class CdlgBevelGeom : public CKyrDialog {
public:
  CdlgBevelGeom(IKyBevelGearGeom* calculator, CWnd* parent);
  ~CdlgBevelGeom() override;

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
  void OnCancel() override;

private:
  void LoadControls();
  HRESULT StoreControls();
  void SelectAnalysisById(const kyrWorkID& id);
  // The id behind the combo's selection; null for "-= No analysis =-".
  kyrWorkID SelectedAnalysis();
  void OnSelchangeGearType();
  void OnSelchangeAnalysis();
  void OnPitchKind();
  void OnPairCheck(UINT box, UINT first, UINT second);
  void OnStandardContour();
  void OnMeasuredSectionKind();
  void OnOuterSection();
  void UpdateMoreControls();
  void OnMore();
  void OnPickAnalysis();
  void SaveDialogPlacement();
  bool CheckValues();

  // Helpers of the edits: text, enabling and the read-only state with the saved texts.
  CString Text(UINT id);
  void SetText(UINT id, const WCHAR* text);
  void Enable(UINT id, bool on);
  bool IsWritable(UINT id);
  void SetWritable(UINT id, bool on);
  // Keeps the edit's text (when writable), empties it and makes it read-only.
  void SaveAndLock(UINT id);
  // Puts the kept text back and makes the edit writable.
  void RestoreAndUnlock(UINT id);
  bool Checked(UINT id);
  KYRVariant Value(int id);
  CString DisplayText(int id);
  bool CircularTeeth();

  IKyGearCalculator* m_calculator; // one reference for the dialog's life
  CAnalysisLink m_link;            // the link combo's analyses
  std::map<UINT, CString> m_saved;
  int m_savedForm = 0;
  bool m_expanded = false;
  UINT m_popupEdit = 0;
  CToolBar m_pickBar;
  CToolBar m_helpBar;
  CStandardMenu m_moduleMenu;
};
