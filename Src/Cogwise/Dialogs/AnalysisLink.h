// CAnalysisLink: what the geometry and validation dialogs share to link their analysis to another
// analysis of the drawing: the host's calculator registry, narrowed to one calculator class, and
// the ids in the registry's order, whose indexes the link combo's items carry ("no analysis": -1).
#pragma once

#include <KyManagers.h>
#include <KyrDialog.h>
#include <kycalculator.h>

#include <vector>

class CAnalysisLink {
public:
  CAnalysisLink() = default;
  CAnalysisLink(const CAnalysisLink&) = delete;
  CAnalysisLink& operator=(const CAnalysisLink&) = delete;
  ~CAnalysisLink();

  // Makes the registry and lists the analyses of calculatorClass only. Without a registry the
  // combo offers "no analysis" alone.
  void Open(const IID& calculatorClass);
  // Lists the analyses of one more calculator class too.
  void AddClass(const IID& calculatorClass);
  // Refills the combo: "no analysis" selected, then the analyses by name, newest first (a sorted
  // combo orders them by text; the item data leads to the id either way).
  void Fill(CWnd& dialog, UINT combo);
  kyrWorkID Selected(CWnd& dialog, UINT combo) const;
  // Selects the item of id; false when the combo does not list it.
  bool Select(CWnd& dialog, UINT combo, const kyrWorkID& id) const;
  // The user picks an analysis in the drawing while the dialog is hidden; on success the combo is
  // refilled with the chosen one selected, and chosen holds it. False when cancelled.
  bool Pick(CKyrDialog& dialog, UINT combo, kyrWorkID& chosen);
  // Puts a new analysis into the drawing; its id in id. The registry's failure, or E_FAIL
  // without a registry.
  HRESULT Add(IKyObject* calculator, kyrWorkID& id);
  // The linked analysis' calculator, or null.
  MComQIPtr<IKyCalculator, &IID_IKyCalculator> Analysis(const kyrWorkID& id) const;

private:
  IKyCalculatorRegistry* m_registry = nullptr;
  std::vector<kyrWorkID> m_ids;
};
