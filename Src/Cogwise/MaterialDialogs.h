// The material dialogs: the list of the gear-steel table's steels with in-place editing
// (CdlgMaterials, 119) and the form of one steel (CdlgMatProp, 152). The list writes every
// change through the material manager at once; the form changes its record only on OK.
#pragma once

#include <afxext.h>
#include <afxwin.h>

#include <CxTreeListCtrl.h>

#include "GearMaterial.h"
#include "GearMaterialManager.h"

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
  std::u16string Text(int id) const;

  GearMaterial* m_material;
  CToolBar m_helpBar;
  CToolBar m_autoBar;
};

// The texts "Automatic" made in this process: a comment equal to one of them is a generated
// description, not the user's.
std::set<std::u16string>& GeneratedDescriptions();

// Runs the material list modally over parent (or the host's main window) with the plug-in's
// resources: S_OK on OK with *row the chosen line, S_FALSE otherwise.
HRESULT RunMaterialsDialog(IKyGearMaterialManager* manager, int* row, HWND parent);
