/*
 * Carries steels between GearMaterial records and the rows of the host's gear-steel table. open
 * finds the table and keeps it in m_pTable; until it has succeeded the row methods fail and the
 * count is 0. A record to be stored must pass IsSoundMaterial, is split by CellsOf into one value
 * per column and is then written cell by cell, with the cells already written put back if the host
 * refuses one. addMaterial makes a row at the end and fills it through setMaterial, so both ways
 * of storing keep the same rules. The description the dialogs show for a record is put together at
 * the end, from the words of its indices.
 */
#include "Materials/GearMaterialManager.h"

#include "Frame/CogwiseModule.h"
#include "Materials/MaterialDialogs.h"

#include <KyDbTypes.h>
#include <KyManagers.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>
#include <string_view>

namespace {

// Columns of the gear-steel table.
enum Column {
  // These numbers go straight to getText, getNumber and setCell, so they must follow the table's
  // own column order; the order in which CellsOf lists the cells is free.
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
  // Columns 11 to 15 hold one comment in five pieces. The 5 in kMaterialCommentMax counts the same
  // columns, so the two change together.
  kColCommentFirst = 11,
  kColCommentLast = 15,
  kColSurfaceUnit = 16,
  kColCoreUnit = 17,
};

// An integer cell: the number truncated toward zero. The table is outside data, so a
// number that no int can hold saturates and NaN reads as 0 instead of being converted
// blindly.
LONG TruncatedInt(double value) {
  // NaN is tested first because each comparison with it is false: it would slip past both limits
  // and reach the cast, whose result is undefined for it.
  if (std::isnan(value))
    return 0;
  // Both limits of a 32-bit LONG are exact as doubles, so the comparison loses nothing: 3e9 gives
  // 2147483647, while 2.9 gives 2 and -2.7 gives -2.
  if (value <= static_cast<double>(std::numeric_limits<LONG>::min()))
    return std::numeric_limits<LONG>::min();
  if (value >= static_cast<double>(std::numeric_limits<LONG>::max()))
    return std::numeric_limits<LONG>::max();
  return static_cast<LONG>(value);
}

// Character by character, case counting (not the locale's comparison).
bool SameText(const WCHAR* a, const WCHAR* b) {
  // A string view may not be built from a null pointer, so null counts as the empty text and
  // equals it.
  return std::u16string_view(a ? a : u"") == std::u16string_view(b ? b : u"");
}

// The comment takes no part: two rows that differ only in it are the same steel. Indices are
// truncated just as getMaterial truncates them, so a record read from a row matches that row
// again.
bool SameSteel(IDBTable& t, int r, const GearMaterial& m) {
  if (!SameText(m.name, t.getText(r, kColName)))
    return false;
  if (TruncatedInt(t.getNumber(r, kColHeatTreatment)) != m.heatTreatment ||
      TruncatedInt(t.getNumber(r, kColHalfProduct)) != m.halfProduct)
    return false;
  // Exact equality, without a tolerance: a value that was rounded on the way, say through a
  // displayed text, no longer matches, and neither does a cell holding NaN.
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

// The table is closed while the reference is still held and only then released. m_pTable is null
// unless open succeeded, so a manager that was never opened has nothing to give back.
CKyGearMaterialManager::~CKyGearMaterialManager() {
  if (m_pTable) {
    m_pTable->close();
    m_pTable->Release();
    m_pTable = nullptr;
  }
}

HRESULT CKyGearMaterialManager::QueryInterface(REFIID iid, void** out) {
  if (!out)
    return E_POINTER;
  if (iid == IID_IKyGearMaterialManager) {
    *out = static_cast<IKyGearMaterialManager*>(this);
    // The caller receives a reference of its own and must release it.
    AddRef();
    return S_OK;
  }
  return IKyObject::QueryInterface(iid, out);
}

DbId GearSteelTableId() { return TableNodeIdFromText(LoadKyrString(IDS_STEEL_TABLE_NODE)); }

DbId TableNodeIdFromText(const WCHAR* source) {
  // The whole text must be hexadecimal digits: a text that only starts with some is no id.
  KyrStringW text = source ? source : u"";
  text.Trim();
  ULONGLONG bits = 0;
  const int length = text.GetLength();
  // Sixteen digits of four bits fill the 64 bits exactly; with a seventeenth the first digit would
  // be shifted out unnoticed.
  bool sound = length > 0 && length <= 16;
  for (int k = 0; sound && k < length; ++k) {
    const WCHAR c = text[k];
    int digit = -1;
    if (c >= u'0' && c <= u'9')
      digit = c - u'0';
    else if (c >= u'A' && c <= u'F')
      digit = c - u'A' + 10;
    else if (c >= u'a' && c <= u'f')
      digit = c - u'a' + 10;
    sound = digit >= 0;
    // Each digit moves the earlier ones up by four bits: "1F" gives 1, then 1 * 16 + 15 = 31. For
    // a wrong character 0 is shifted in, and the loop ends because sound is now false.
    bits = bits << 4 | static_cast<ULONGLONG>(digit < 0 ? 0 : digit);
  }
  DbId id;
  if (!sound || bits == 0) {
    id.SetFromDouble(-0.12345);
    return id;
  }
  double value = 0;
  // The digits are the bit pattern of a double, not its value, so the bytes are copied:
  // "3FF0000000000000" becomes 1.0, where a cast would give about 4.6e18.
  std::memcpy(&value, &bits, sizeof value);
  id.SetFromDouble(value);
  return id;
}

// Works once per manager: with a table already held it fails and leaves that table alone, since
// overwriting m_pTable would lose the reference.
HRESULT CKyGearMaterialManager::open() {
  if (m_pTable)
    return E_FAIL;
  if (!gpKyBrowser)
    return E_FAIL;
  IKyDbNode* node = gpKyBrowser->openNodeById(nullptr, GearSteelTableId(), 4096);
  if (!node)
    return E_FAIL;
  IDBElement* element = nullptr;
  // The element is needed only to reach the table and is released at once; the pointer from
  // getTable is kept as a reference that this class must release.
  if (SUCCEEDED(node->QueryInterface(IID_IDBElement, reinterpret_cast<void**>(&element))) && element) {
    m_pTable = element->getTable(0, 0, 0);
    element->Release();
  }
  // prepare is called only on a valid table, and before a row is read. The node is released on
  // both ways out.
  if (m_pTable && m_pTable->isValid()) {
    m_pTable->prepare(0, 0, 0);
    node->Release();
    return S_OK;
  }
  // m_pTable goes back to null with the release, so the other methods see no table and open may be
  // tried again.
  if (m_pTable) {
    m_pTable->Release();
    m_pTable = nullptr;
  }
  node->Release();
  return E_FAIL;
}

// The null test comes first and guards the call behind it. The row count is asked for at each
// call, not remembered.
bool CKyGearMaterialManager::RowInside(int row) { return m_pTable && row >= 0 && row < m_pTable->getRowCount(); }

int CKyGearMaterialManager::getCount() { return m_pTable ? m_pTable->getRowCount() : 0; }

// Both checks come before the first assignment, so on failure the record keeps what it held.
// Indices are taken over even if they lie outside their lists; whoever shows them must test them.
HRESULT CKyGearMaterialManager::getMaterial(GearMaterial* material, int row) {
  if (!RowInside(row))
    return E_FAIL;
  if (!material)
    return E_POINTER;
  IDBTable& t = *m_pTable;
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
  // Emptied first because the pieces are appended: a record used a second time would otherwise
  // keep its former comment in front. Joining them without a separator reverses the cutting in
  // CellsOf.
  material->comment.Empty();
  for (int column = kColCommentFirst; column <= kColCommentLast; ++column)
    material->comment += t.getText(row, column);
  return S_OK;
}

namespace {

// One cell as the record writes it: a text, or a number with no text.
struct CellValue {
  // isText decides which of number and text counts; the other one is only a filler.
  int column;
  double number;
  std::u16string text;
  bool isText;
};

// The record's cells in the order they are written: name, heat treatment, half-product,
// surface hardness and unit, core hardness and unit, the other numbers, then the comment in
// pieces of at most 49 characters, the columns it does not reach emptied.
std::vector<CellValue> CellsOf(const GearMaterial& m) {
  std::vector<CellValue> cells = {
      {kColName, 0, std::u16string(static_cast<const WCHAR*>(m.name)), true},
      {kColHeatTreatment, static_cast<double>(m.heatTreatment), {}, false},
      {kColHalfProduct, static_cast<double>(m.halfProduct), {}, false},
      {kColSurfaceHardness, m.surfaceHardness, {}, false},
      {kColSurfaceUnit, static_cast<double>(m.surfaceUnit), {}, false},
      {kColCoreHardness, m.coreHardness, {}, false},
      {kColCoreUnit, static_cast<double>(m.coreUnit), {}, false},
      {kColBendingLimit, m.bendingEnduranceLimit, {}, false},
      {kColGrinding, m.grindingFactor, {}, false},
      {kColStrengthening, m.strengtheningFactor, {}, false},
      {kColSafety, m.bendingSafetyFactor, {}, false},
      {kColPeakBending, m.peakBendingLimit, {}, false},
      {kColYieldStress, m.yieldStress, {}, false},
  };
  const std::u16string comment(static_cast<const WCHAR*>(m.comment));
  size_t at = 0;
  for (int column = kColCommentFirst; column <= kColCommentLast; ++column) {
    // The position advances by what was taken and so stops at the end of the comment. 100
    // characters give 49, 49 and 2, then two empty pieces that clear what a longer comment left in
    // the row.
    const std::u16string piece = at < comment.size() ? comment.substr(at, kMaterialCommentPiece) : u"";
    at += piece.size();
    cells.push_back({column, 0, piece, true});
  }
  return cells;
}

// What the row holds now in the cells the record writes.
std::vector<CellValue> RowCells(IDBTable& t, int row, const std::vector<CellValue>& layout) {
  // The list has the order of layout, so entry k means the same column in both; setMaterial relies
  // on this when it puts cells back.
  std::vector<CellValue> cells;
  for (const CellValue& cell : layout)
    if (cell.isText)
      cells.push_back({cell.column, 0, std::u16string(t.getText(row, cell.column)), true});
    else
      cells.push_back({cell.column, t.getNumber(row, cell.column), {}, false});
  return cells;
}

HRESULT WriteCell(IDBTable& t, int row, const CellValue& cell) {
  // A null text marks a number cell. An empty comment piece is still passed as a text, by a
  // pointer to an empty string.
  return t.setCell(row, cell.column, cell.isText ? 0.0 : cell.number, cell.isText ? cell.text.c_str() : nullptr);
}

} // namespace

bool IsSoundMaterial(const GearMaterial& m) {
  // Trimmed on a copy: blanks around a name do not prevent storing it, and they are stored as
  // typed.
  KyrStringW name = m.name;
  name.Trim();
  if (name.IsEmpty())
    return false;
  // Infinity is above 0, hence the separate test for finite. A default record fails here, as its
  // hardnesses are 0.
  for (double v : {m.surfaceHardness, m.coreHardness, m.bendingEnduranceLimit, m.grindingFactor, m.strengtheningFactor,
                   m.bendingSafetyFactor, m.peakBendingLimit, m.yieldStress})
    if (!std::isfinite(v) || v <= 0)
      return false;
  // The lengths come from the word lists themselves, so a word added to a list is accepted here
  // without another change.
  auto inList = [](LONG value, size_t size) { return value >= 0 && static_cast<size_t>(value) < size; };
  return inList(m.heatTreatment, std::size(kHeatTreatmentWords)) &&
         inList(m.halfProduct, std::size(kHalfProductWords)) && inList(m.surfaceUnit, std::size(kHardnessUnitWords)) &&
         inList(m.coreUnit, std::size(kHardnessUnitWords)) && m.comment.GetLength() <= kMaterialCommentMax;
}

HRESULT CKyGearMaterialManager::setMaterial(const GearMaterial* material, int row) {
  if (!RowInside(row))
    return E_FAIL;
  if (!material)
    return E_POINTER;
  if (!IsSoundMaterial(*material))
    return E_INVALIDARG;
  IDBTable& t = *m_pTable;
  const std::vector<CellValue> cells = CellsOf(*material);
  // The old cells are read before the first write, as afterwards they could no longer be
  // recovered.
  const std::vector<CellValue> before = RowCells(t, row, cells);
  for (size_t k = 0; k < cells.size(); ++k) {
    if (SUCCEEDED(WriteCell(t, row, cells[k])))
      continue;
    // A row half old, half new would be a steel nobody entered: put back what was written.
    for (size_t undo = 0; undo < k; ++undo)
      WriteCell(t, row, before[undo]);
    return E_FAIL;
  }
  return S_OK;
}

// startRow itself is searched too, so to find the next equal steel pass the found row plus 1. When
// none matches, *row stays as it was.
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

HRESULT CKyGearMaterialManager::addMaterial(const GearMaterial* material, int* row) {
  if (!m_pTable)
    return E_FAIL;
  if (!material || !row)
    return E_POINTER;
  // Checked before the row is inserted, so that a record the table may not take never creates one.
  if (!IsSoundMaterial(*material))
    return E_INVALIDARG;
  if (m_pTable->insertRow(-1) == -1)
    return E_FAIL;
  // The new row is taken to be the last: a table of 40 rows now has 41, and the steel goes into
  // row 40.
  const int added = m_pTable->getRowCount() - 1;
  if (FAILED(setMaterial(material, added))) {
    m_pTable->deleteRow(added); // no empty row is left behind
    return E_FAIL;
  }
  *row = added;
  return S_OK;
}

HRESULT CKyGearMaterialManager::deleteMaterial(int row) {
  if (!m_pTable)
    return E_FAIL;
  return m_pTable->deleteRow(row) ? S_OK : E_FAIL;
}

HRESULT CKyGearMaterialManager::showMaterialsDialog(int* row, HWND parent) {
  if (!m_pTable)
    return E_FAIL;
  if (!row)
    return E_POINTER;
  // The dialog takes its own reference to this manager for as long as it lives.
  return RunMaterialsDialog(this, row, parent);
}

namespace {

// The word of an index; "-" for one outside its list, which a table row may hold.
template <size_t N> KyrStringW MaterialWord(LONG value, const UINT (&words)[N]) {
  return value >= 0 && static_cast<size_t>(value) < N ? LoadKyrString(words[value])
                                                      : LoadKyrString(IDS_VALUE_UNDEFINED);
}

} // namespace

HRESULT GearMaterial::FormatDescription(KyrStringW& text, bool properties) const {
  text.Empty();
  if (!properties && !comment.IsEmpty()) {
    text = comment;
    return S_OK;
  }
  const KyrStringW treatment = MaterialWord(heatTreatment, kHeatTreatmentWords);
  KyrStringW surface, core;
  // %g writes up to six significant digits without trailing zeros: 45.5 becomes "45.5" and 240.0
  // becomes "240".
  surface.Format(u"%g", surfaceHardness);
  core.Format(u"%g", coreHardness);
  const KyrStringW surfaceUnitWord = MaterialWord(surfaceUnit, kHardnessUnitWords);
  const KyrStringW coreUnitWord = MaterialWord(coreUnit, kHardnessUnitWords);
  const KyrStringW half = MaterialWord(halfProduct, kHalfProductWords);
  // The arguments must keep the order of the placeholders in the resource string: treatment,
  // surface hardness and unit, core hardness and unit, half-product. They pass through a variable
  // argument list, which needs plain pointers, so each string object is cast.
  text.Format(LoadKyrString(IDS_MATERIAL_DESCRIPTION), static_cast<const WCHAR*>(treatment),
              static_cast<const WCHAR*>(surface), static_cast<const WCHAR*>(surfaceUnitWord),
              static_cast<const WCHAR*>(core), static_cast<const WCHAR*>(coreUnitWord),
              static_cast<const WCHAR*>(half));
  return S_OK;
}
