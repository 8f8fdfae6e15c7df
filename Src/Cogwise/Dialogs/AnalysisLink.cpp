/*
 * Ties a dialog's combo box to the analyses in the host's registry. Open comes first, since the
 * other calls do little or nothing without the registry. Fill copies the registry's ids into m_ids
 * and gives each combo item the index of its id; Selected and Select go back through that index. A
 * combo therefore agrees with m_ids only as long as it is the one filled last.
 */
#include "Dialogs/AnalysisLink.h"

#include "Frame/CogwiseModule.h"
#include "Resources/resource.h"

CAnalysisLink::~CAnalysisLink() {
  if (m_registry)
    m_registry->Release();
}

void CAnalysisLink::Open(const IID& calculatorClass) {
  // A second Open changes nothing; further classes go through AddClass.
  if (m_registry || !gpKyObjManager)
    return;
  IKyObject* object = nullptr;
  gpKyObjManager->createObject(&object, CLSID_KyCalculatorRegistry, 0);
  if (object) {
    // QueryInterface takes a reference of its own, which m_registry holds until the destructor, so
    // the one from createObject is released right away.
    object->QueryInterface(IID_IKyCalculatorRegistry, reinterpret_cast<void**>(&m_registry));
    object->Release();
  }
  if (m_registry)
    m_registry->addCalculatorClass(calculatorClass, true);
}

void CAnalysisLink::AddClass(const IID& calculatorClass) {
  if (m_registry)
    m_registry->addCalculatorClass(calculatorClass, true);
}

void CAnalysisLink::Fill(CWnd& dialog, UINT combo) {
  const int control = static_cast<int>(combo);
  dialog.SendDlgItemMessage(control, CB_RESETCONTENT);
  // Emptied together with the combo, because the old indexes mean nothing for a new list.
  m_ids.clear();
  const auto none = static_cast<WPARAM>(dialog.SendDlgItemMessage(
      control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const WCHAR*>(LoadKyrString(IDS_NO_ANALYSIS)))));
  // The -1 fails the range checks in Selected and Select, so this item stands for no id.
  dialog.SendDlgItemMessage(control, CB_SETITEMDATA, none, static_cast<LPARAM>(-1));
  dialog.SendDlgItemMessage(control, CB_SETCURSEL, none);
  if (!m_registry)
    return;
  KyrArray<kyrWorkID> ids;
  m_registry->listAnalyses(ids);
  // Ids whose object cannot be fetched below are kept too, so that n indexes ids and m_ids alike:
  // if the third of five is skipped, the last item still carries 4.
  for (int n = 0; n < ids.GetSize(); ++n)
    m_ids.push_back(ids[n]);
  // From the last to the first: an unsorted combo shows the newest first.
  for (int n = ids.GetSize() - 1; n >= 0; --n) {
    IKyObject* object = nullptr;
    m_registry->getAnalysis(&object, ids[n]);
    if (!object)
      continue;
    // The smart pointer holds its own reference, so object can be released before the name is
    // read. An object that is no calculator is still listed, with the text of an untouched
    // variant.
    MComQIPtr<IKyCalculator, &IID_IKyCalculator> analysis(object);
    object->Release();
    KYRVariant name;
    if (analysis)
      analysis->getValue(&name, KYRCLC_ID_NAME);
    // CB_ADDSTRING returns where the item landed, which in a sorted combo is not the order of
    // adding; the index must be attached at that position.
    const auto item = static_cast<WPARAM>(dialog.SendDlgItemMessage(
        control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const WCHAR*>(name.ToString()))));
    dialog.SendDlgItemMessage(control, CB_SETITEMDATA, item, n);
  }
}

kyrWorkID CAnalysisLink::Selected(CWnd& dialog, UINT combo) const {
  const auto item = dialog.SendDlgItemMessage(static_cast<int>(combo), CB_GETCURSEL);
  // CB_GETCURSEL gives -1 when nothing is selected.
  if (item < 0)
    return kyrWorkID();
  const auto n =
      static_cast<int>(dialog.SendDlgItemMessage(static_cast<int>(combo), CB_GETITEMDATA, static_cast<WPARAM>(item)));
  return n >= 0 && static_cast<size_t>(n) < m_ids.size() ? m_ids[static_cast<size_t>(n)] : kyrWorkID();
}

bool CAnalysisLink::Select(CWnd& dialog, UINT combo, const kyrWorkID& id) const {
  const int control = static_cast<int>(combo);
  const auto count = static_cast<int>(dialog.SendDlgItemMessage(control, CB_GETCOUNT));
  for (int item = count - 1; item >= 0; --item) {
    const auto n = static_cast<int>(dialog.SendDlgItemMessage(control, CB_GETITEMDATA, static_cast<WPARAM>(item)));
    // The "no analysis" item is passed over here, so an id that is not in the list leaves the
    // selection as it was.
    if (n >= 0 && static_cast<size_t>(n) < m_ids.size() && m_ids[static_cast<size_t>(n)] == id) {
      dialog.SendDlgItemMessage(control, CB_SETCURSEL, static_cast<WPARAM>(item));
      return true;
    }
  }
  return false;
}

bool CAnalysisLink::Pick(CKyrDialog& dialog, UINT combo, kyrWorkID& chosen) {
  if (!m_registry)
    return false;
  dialog.BeginPick();
  dialog.ShowWindow(SW_HIDE);
  const int result = m_registry->selectAnalysis(&chosen, dialog.GetSafeHwnd());
  // Shown again before the result is looked at, so a cancelled pick brings the dialog back too.
  dialog.ShowWindow(SW_SHOW);
  dialog.EndPick();
  if (result != 0)
    return false;
  // Fill has to run first: it reads the current ids and resets the selection to "no analysis",
  // which Select then replaces.
  Fill(dialog, combo);
  Select(dialog, combo, chosen);
  return true;
}

MComQIPtr<IKyCalculator, &IID_IKyCalculator> CAnalysisLink::Analysis(const kyrWorkID& id) const {
  MComQIPtr<IKyCalculator, &IID_IKyCalculator> analysis;
  if (!m_registry)
    return analysis;
  IKyObject* object = nullptr;
  m_registry->getAnalysis(&object, id);
  if (!object)
    return analysis;
  analysis = object;
  object->Release();
  return analysis;
}

HRESULT CAnalysisLink::Add(IKyObject* calculator, kyrWorkID& id) {
  id = kyrWorkID();
  if (!m_registry)
    return E_FAIL;
  const HRESULT hr = m_registry->addAnalysis(calculator, &id);
  // Success with a null id is turned into a failure, so a caller that sees success has an id to
  // link to.
  return SUCCEEDED(hr) && kyrIsNullWorkID(id) ? E_FAIL : hr;
}
