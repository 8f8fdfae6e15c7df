// What the gear object dialogs (spur 215, bevel 219) share: the script arguments they show and
// write back, the list of additional parameters, the part object and its link to the chosen
// analysis, the edit menu of the pitch edit, and placing a finished parameter table.
#pragma once

#include "Dialogs/StandardMenu.h"

#include <KyManagers.h>
#include <KyPartObject.h>
#include <KyTable.h>
#include <KyrDialog.h>
#include <KyrPtr.h>
#include <KyrGeometry.h>

#include <CxTreeListCtrl.h>

using GearPartPtr = MComQIPtr<IKyParametricPart, &IID_IKyPartObject>;

// The caller's argument array: fixed arguments first, then value/caption pairs of additional
// parameters. Only numbers and texts are the dialog's values: any other type is shown as an
// empty, disabled field and stays as it came; a number that does not apply (KYRCLC_UNDEFINED or
// not finite) shows "-", and a number argument whose field shows "-" (its own or an analysis's
// value that does not apply) stays as it came.
class CGearArguments {
public:
  CGearArguments(int argc, EntityParam* args, int fixed) : m_argc(argc), m_args(args), m_fixed(fixed) {}

  // At least the fixed arguments, and pairs after them.
  bool Sound() const { return m_args && m_argc >= m_fixed && m_argc % 2 == 0; }
  bool Writable(int index) const;
  bool IsUndefinedNumber(int index) const;
  // Whether OK leaves argument index as it came when the field shows text.
  bool Unchanged(int index, const WCHAR* text) const;
  KyrStringW Shown(int index) const;
  // The argument in an edit (disabled for another type).
  void Show(CWnd& dialog, int index, UINT edit) const;
  // The additional parameters in the list: caption in column 1, value in column 2.
  void FillList(CxTreeListCtrl& list) const;
  // The number check of OK: false, with 45720 naming the label, when a number argument's text
  // is no number.
  bool CheckEdit(CWnd& dialog, int index, UINT edit, const WCHAR* label) const;
  bool CheckList(CWnd& dialog, CxTreeListCtrl& list) const;
  void WriteEdit(CWnd& dialog, int index, UINT edit);
  void WriteList(CxTreeListCtrl& list);
  // The pinion/gear argument from the dialog's two radios: 0 when "Gear" is checked, else 1; its
  // number only (a text argument keeps its type). With neither checked it stays as it came.
  void WriteChoice(CWnd& dialog, int index, UINT pinionRadio, UINT gearRadio);

  int Count() const { return m_argc; }
  const EntityParam& operator[](int index) const { return m_args[index]; }
  EntityParam& operator[](int index) { return m_args[index]; }

private:
  bool CheckText(CWnd& dialog, int index, const WCHAR* text, const WCHAR* label) const;

  int m_argc;
  EntityParam* m_args;
  int m_fixed;
};

// The list of additional parameters: "Parameter" and an editable "Value" column.
void SetupGearArgumentList(CxTreeListCtrl& list, CWnd* notify);

// The part object of a gear drawn in the host; null when there is none.
GearPartPtr GearPartOf(const kyrWorkID& id);
// Entry 0 of the part object's links: its analysis (null when none).
kyrWorkID GearLinkedAnalysis(const kyrWorkID& object);
// What OK does to the part object when it has links: constraints removed from the analysis it
// was linked to, then entry 0 cleared (no analysis chosen) or "isGear" set and the chosen
// analysis linked; the part marked changed.
void UpdateGearPart(const kyrWorkID& object, const kyrWorkID& chosen, bool pinion);

// Selects the "no analysis" entry of an analysis combo.
void SelectNoAnalysis(CWnd& dialog, UINT combo);

// Places a table a table dialog built while the object dialog waits hidden, then drops the
// caller's reference. Nothing for a null table.
void PlaceGearTable(CKyrDialog& dialog, IKyTable*& table);

// The edit menu of one edit: opened by a right button press on it (true: the message is taken),
// and its commands and standard values applied to it.
class CGearEditMenu {
public:
  explicit CGearEditMenu(UINT edit) : m_edit(edit) {}
  void Create();
  void Destroy() { m_menu.DestroyMenu(); }
  bool PreTranslate(CWnd& dialog, MSG* pMsg);
  bool Command(CWnd& dialog, UINT id);

private:
  CStandardMenu m_menu;
  UINT m_edit;
  UINT m_open = 0; // the edit whose menu is open
};
