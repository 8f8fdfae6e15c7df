// The material dialogs: the list of the gear-steel table's steels with in-place editing
// (CdlgMaterials, 119), the form of one steel (CdlgMatProp, 152) and the assistant that
// recommends its strength values (CdlgCreateMat, 165). The list writes every change through the
// material manager at once; the form and the assistant change their record only on OK.
#pragma once

#include <afxext.h>
#include <afxwin.h>

#include <CxTreeListCtrl.h>

#include "Materials/GearMaterial.h"
#include "Materials/GearMaterialManager.h"

#include <deque>
#include <map>
#include <set>
#include <string>

class CdlgMaterials : public CDialog {
public:
  // row: in, the line to select first; out on OK, the chosen line.
  CdlgMaterials(IKyGearMaterialManager* manager, int* row, CWnd* parent);
  ~CdlgMaterials() override;

  BOOL OnInitDialog() override;

protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
  void OnCancel() override;

private:
  void LoadLines();
  void ShowLine(int line, const GearMaterial& material);
  // A word of the list's drop-down columns; a few words stand in every line, so each is
  // loaded once per reading of the list.
  const KyrStringW& CachedWord(UINT id);
  // After a write the host refused: says so and reads the list again, so that line i stays row i.
  void WriteFailed();
  int SelectedLine() const;
  // The in-place edit of a cell: 0 when the row took the text, 1 when it was refused.
  LRESULT EndEdit(int line, int column, const WCHAR* text);
  void Edit();
  void NewMaterial();
  void Delete();

  IKyGearMaterialManager* m_manager; // one reference for the dialog's life
  int* m_row;
  CxTreeListCtrl m_list;
  CToolBar m_helpBar;
  CToolBar m_materialBar;
  // A dozen at most, so a walk beats a tree; a deque keeps the texts in place as words join.
  std::deque<std::pair<UINT, KyrStringW>> m_words;
};

class CdlgMatProp : public CDialog {
public:
  CdlgMatProp(GearMaterial* material, CWnd* parent);

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
  void OnCancel() override;

private:
  // The form into record without checks (what "Automatic" describes).
  void ReadForm(GearMaterial& record) const;
  // The form into record, or false after telling the user what is wrong (nothing changed).
  bool ReadCheckedForm(GearMaterial& record);
  void OnWithoutGrinding();
  void OnWithoutTreatment();
  void OnClear();
  void OnSelectCoefficients();
  std::u16string Text(int id) const;

  GearMaterial* m_material;
  CToolBar m_helpBar;
  CToolBar m_autoBar;
};

// The treatment classes of the assistant and their steel groups: groups are numbered 0-23 over
// all classes, class c holding kSteelGroupCount[c] of them from FirstSteelGroup(c).
constexpr int kTreatmentClassCount = 4;
constexpr int kSteelGroupCount[kTreatmentClassCount] = {7, 2, 7, 8};
constexpr int kSteelGroupTotal = 24;
int FirstSteelGroup(int treatmentClass);

// The assistant's choices that the recommendation depends on besides the group.
struct StrengthOptions {
  bool noGrindingBurns = false;      // 1389: burns and a sharp grinding step are ruled out
  bool treatedAfterGrinding = false; // 1390: shot, rollers or electro-chemistry after grinding
  bool electroChemical = false;      // 1397 rather than 1396 "Shot, rollers"
};

// What the assistant recommends for a steel group: the bending fatigue limit and the
// maximum-load bending stress (MPa), Y_g, the range of Y_d (low = high for one value) and S_F.
struct StrengthRecommendation {
  double bendingLimit;
  double grinding;
  double strengtheningLow;
  double strengtheningHigh;
  double safety;
  double peakLimit;
};

// The recommendation for group (0-23) of a steel with the hardnesses and units of record (some
// groups compute their stresses from them); every value NaN for a group outside 0-23.
StrengthRecommendation RecommendStrength(int group, const GearMaterial& record, const StrengthOptions& options);

class CdlgCreateMat : public CDialog {
public:
  // material: the hardnesses and units are read; on OK the five strength fields are set.
  CdlgCreateMat(GearMaterial* material, CWnd* parent);

  BOOL OnInitDialog() override;

protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
  void OnCancel() override;
  void OnMeasureItem(int id, LPMEASUREITEMSTRUCT item);
  void OnDrawItem(int id, LPDRAWITEMSTRUCT item);

private:
  void OnSelchangeClass();
  void OnSelchangeGroup();
  void OnAutomaticFilling();
  void UpdateRecommendation();
  // The text of an item of the class or group list.
  KyrStringW ItemText(int id, int item) const;
  int SelectedClass() const;
  int SelectedGroup() const;

  GearMaterial* m_material;
  CToolBar m_helpBar;
  CBitmap m_pictures[9];
};

// The texts "Automatic" made in this process: a comment equal to one of them is a generated
// description, not the user's.
std::set<std::u16string>& GeneratedDescriptions();

// Runs the material list modally over parent (or the host's main window) with the plug-in's
// resources: S_OK on OK with *row the chosen line, S_FALSE otherwise.
HRESULT RunMaterialsDialog(IKyGearMaterialManager* manager, int* row, HWND parent);
