#include "GearMaterialManager.h"

#include "GearSteelTable.h"

#include <cmath>
#include <limits>
#include <string_view>

namespace {

// Columns of the gear-steel table.
enum Column {
  kColName = 0,
  kColHeatTreatment = 1,
  kColSurfaceHardness = 2,
  kColCoreHardness = 3,
  kColBendingLimit = 4,
  kColGrinding = 5,
  kColStrengthening = 6,
  kColSafety = 7,
  kColPeakBending = 8,
  kColHalfProduct = 9,
  kColYieldStress = 10,
  kColCommentFirst = 11,
  kColCommentLast = 15,
  kColSurfaceUnit = 16,
  kColCoreUnit = 17,
};

// An integer cell: the number truncated toward zero. The table is outside data, so a
// number that no int can hold saturates and NaN reads as 0 instead of being converted
// blindly.
LONG TruncatedInt(double value) {
  if (std::isnan(value))
    return 0;
  if (value <= static_cast<double>(std::numeric_limits<LONG>::min()))
    return std::numeric_limits<LONG>::min();
  if (value >= static_cast<double>(std::numeric_limits<LONG>::max()))
    return std::numeric_limits<LONG>::max();
  return static_cast<LONG>(value);
}

// Character by character, case counting (not the locale's comparison).
bool SameText(const WCHAR* a, const WCHAR* b) {
  return std::u16string_view(a ? a : u"") == std::u16string_view(b ? b : u"");
}

bool SameSteel(const GearSteelTable& t, int r, const GearMaterial& m) {
  if (!SameText(m.name, t.getText(r, kColName)))
    return false;
  if (TruncatedInt(t.getNumber(r, kColHeatTreatment)) != m.heatTreatment ||
      TruncatedInt(t.getNumber(r, kColHalfProduct)) != m.halfProduct)
    return false;
  if (t.getNumber(r, kColSurfaceHardness) != m.surfaceHardness || t.getNumber(r, kColCoreHardness) != m.coreHardness ||
      t.getNumber(r, kColBendingLimit) != m.bendingEnduranceLimit || t.getNumber(r, kColGrinding) != m.grindingFactor ||
      t.getNumber(r, kColStrengthening) != m.strengtheningFactor ||
      t.getNumber(r, kColSafety) != m.bendingSafetyFactor || t.getNumber(r, kColPeakBending) != m.peakBendingLimit ||
      t.getNumber(r, kColYieldStress) != m.yieldStress)
    return false;
  return TruncatedInt(t.getNumber(r, kColSurfaceUnit)) == m.surfaceUnit &&
         TruncatedInt(t.getNumber(r, kColCoreUnit)) == m.coreUnit;
}

} // namespace

HRESULT CKyGearMaterialManager::CreateInstance(IUnknown** out) {
  if (!out)
    return E_POINTER;
  CKyGearMaterialManager* manager = new CKyGearMaterialManager;
  *out = manager ? static_cast<IKyObject*>(manager) : nullptr; // none without memory: the host sees no object
  return S_OK;
}

CKyGearMaterialManager::~CKyGearMaterialManager() { m_pTable = nullptr; }

HRESULT CKyGearMaterialManager::QueryInterface(REFIID iid, void** out) {
  if (!out)
    return E_POINTER;
  if (iid == IID_IKyGearMaterialManager) {
    *out = static_cast<IKyGearMaterialManager*>(this);
    AddRef();
    return S_OK;
  }
  return IKyObject::QueryInterface(iid, out);
}

HRESULT CKyGearMaterialManager::open() {
  if (m_pTable)
    return E_FAIL;
  GearSteelTable& table = GearSteelTable::Instance();
  if (!table.isValid())
    return E_FAIL;
  m_pTable = &table;
  return S_OK;
}

int CKyGearMaterialManager::getCount() { return m_pTable ? m_pTable->getRowCount() : 0; }

HRESULT CKyGearMaterialManager::getMaterial(GearMaterial* material, int row) {
  if (!m_pTable || row < 0 || row >= m_pTable->getRowCount())
    return E_FAIL;
  if (!material)
    return E_POINTER;
  const GearSteelTable& t = *m_pTable;
  material->name = t.getText(row, kColName);
  material->heatTreatment = TruncatedInt(t.getNumber(row, kColHeatTreatment));
  material->halfProduct = TruncatedInt(t.getNumber(row, kColHalfProduct));
  material->surfaceUnit = TruncatedInt(t.getNumber(row, kColSurfaceUnit));
  material->coreUnit = TruncatedInt(t.getNumber(row, kColCoreUnit));
  material->surfaceHardness = t.getNumber(row, kColSurfaceHardness);
  material->coreHardness = t.getNumber(row, kColCoreHardness);
  material->bendingEnduranceLimit = t.getNumber(row, kColBendingLimit);
  material->grindingFactor = t.getNumber(row, kColGrinding);
  material->strengtheningFactor = t.getNumber(row, kColStrengthening);
  material->bendingSafetyFactor = t.getNumber(row, kColSafety);
  material->peakBendingLimit = t.getNumber(row, kColPeakBending);
  material->yieldStress = t.getNumber(row, kColYieldStress);
  material->comment.Empty();
  for (int column = kColCommentFirst; column <= kColCommentLast; ++column)
    material->comment += t.getText(row, column);
  return S_OK;
}

HRESULT CKyGearMaterialManager::findMaterial(int* row, const GearMaterial* material, int startRow) {
  if (!m_pTable || startRow < 0)
    return E_FAIL;
  if (!row || !material)
    return E_POINTER;
  // The count is read again at each step: the table is the host's and may change.
  for (int r = startRow; r < m_pTable->getRowCount(); ++r)
    if (SameSteel(*m_pTable, r, *material)) {
      *row = r;
      return S_OK;
    }
  return E_FAIL;
}
