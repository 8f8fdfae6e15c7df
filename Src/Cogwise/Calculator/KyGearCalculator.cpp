#include "Calculator/KyGearCalculator.h"

#include "Accuracy/AccuracyGrade.h"
#include "Accuracy/GearTolerances.h"
#include "Calculator/CalculatorDebugMode.h"
#include "Frame/CogwiseModule.h"
#include "Frame/GearDialogs.h"
#include "Resources/resource.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <numeric>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Exact, case-sensitive equality of two wide texts (script names are no locale words), for the
// table read row by row; compared only up to the first differing character.
bool SameName(const WCHAR* a, const WCHAR* b) {
  if (!a || !b)
    return false;
  while (*a != 0 && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

// The value kinds a parameter is exchanged in (kyr_ParentID is an object id); a stream
// holding any other kind was not written by a calculator. An empty value is what save
// writes for a row that getValue leaves unanswered.
bool IsParamValueType(int type) {
  return type == KYRVT_INT || type == KYRVT_DOUBLE || type == KYRVT_BOOL || type == KYRVT_STRING ||
         type == KYRVT_WORKID;
}

} // namespace

HRESULT CKyGearCalculator::QueryInterface(REFIID iid, void** out) {
  if (!out)
    return E_POINTER;
  *out = nullptr;
  if (iid == IID_IKyGearCalculator)
    *out = static_cast<IKyGearCalculator*>(this);
  else if (iid == IID_IKyCalculator)
    *out = static_cast<IKyCalculator*>(this);
  else
    return IKyObject::QueryInterface(iid, out);
  AddRef();
  return S_OK;
}

HRESULT CKyGearCalculator::QueryOwnInterface(REFIID own, void* self, REFIID iid, void** out) {
  if (out && iid == own) {
    *out = self;
    AddRef();
    return S_OK;
  }
  return CKyGearCalculator::QueryInterface(iid, out);
}

void CKyGearCalculator::AppendAllParams(KyrArray<int>& ids) const {
  for (int i = 0; i < m_nParams; ++i)
    ids.Add(m_pParams[i].id);
}

void CKyGearCalculator::IndexParams() const noexcept {
  if (m_indexed == m_pParams && m_rowsById.size() == static_cast<size_t>(m_nParams))
    return;
  m_indexed = nullptr;
  try {
    std::vector<int> byId(static_cast<size_t>(m_nParams));
    std::iota(byId.begin(), byId.end(), 0);
    std::vector<int> byName;
    byName.reserve(byId.size());
    for (const int row : byId)
      if (m_pParams[row].name)
        byName.push_back(row);
    // Stable, so that among rows of one id or one name the first in the table is found first,
    // as the table read row by row finds it.
    std::stable_sort(byId.begin(), byId.end(), [this](int a, int b) { return m_pParams[a].id < m_pParams[b].id; });
    std::stable_sort(byName.begin(), byName.end(), [this](int a, int b) {
      return std::u16string_view(m_pParams[a].name) < std::u16string_view(m_pParams[b].name);
    });
    m_rowsById = std::move(byId);
    m_rowsByName = std::move(byName);
    m_indexed = m_pParams;
  } catch (const std::bad_alloc&) {
    // Without the orders the table is read row by row.
  }
}

const KyCalcParam* CKyGearCalculator::FindParam(int id) const noexcept {
  IndexParams();
  if (m_indexed != m_pParams) {
    for (int i = 0; i < m_nParams; ++i)
      if (m_pParams[i].id == id)
        return &m_pParams[i];
    return nullptr;
  }
  const auto at = std::lower_bound(m_rowsById.begin(), m_rowsById.end(), id,
                                   [this](int row, int wanted) { return m_pParams[row].id < wanted; });
  return at != m_rowsById.end() && m_pParams[*at].id == id ? &m_pParams[*at] : nullptr;
}

const KyCalcParam* CKyGearCalculator::FindParamByName(const WCHAR* name) const noexcept {
  if (!name)
    return nullptr;
  IndexParams();
  if (m_indexed != m_pParams) {
    for (int i = 0; i < m_nParams; ++i)
      if (SameName(m_pParams[i].name, name))
        return &m_pParams[i];
    return nullptr;
  }
  const std::u16string_view wanted(name);
  const auto at =
      std::lower_bound(m_rowsByName.begin(), m_rowsByName.end(), wanted,
                       [this](int row, std::u16string_view w) { return std::u16string_view(m_pParams[row].name) < w; });
  return at != m_rowsByName.end() && std::u16string_view(m_pParams[*at].name) == wanted ? &m_pParams[*at] : nullptr;
}

// ---------------------------------------------------------------------------------
// Values by name, table lookups, texts

HRESULT CKyGearCalculator::setValueByName(const KYRVariant& value, const WCHAR* name) {
  const KyCalcParam* row = FindParamByName(name);
  if (!row)
    return E_INVALIDARG;
  m_refusal.Empty();
  // A text for a number or a flag must read as one: a script's "abc" is no module.
  if (value.GetType() == KYRVT_STRING) {
    KYRVariant current;
    getValue(&current, row->id);
    const int type = current.GetType();
    if (type == KYRVT_DOUBLE || type == KYRVT_INT || type == KYRVT_BOOL) {
      KYRVariant typed;
      const KyrStringW text = value.ToString();
      if (!typed.FromString(type, text))
        return Refuse(IDS_ERR_PARAM_TEXT, row->id, text);
      return setValue(typed, row->id);
    }
  }
  const HRESULT hr = setValue(value, row->id);
  // A value not taken (1) says why, unless the calculator did: a text such as an accuracy
  // grade that does not read, or the read-only title.
  if (hr == S_FALSE && m_refusal.IsEmpty())
    Refuse(IDS_ERR_PARAM_TEXT, row->id, value.ToString());
  return hr;
}

HRESULT CKyGearCalculator::Refuse(UINT format, int id, const KyrStringW& detail, const KyrStringW& detail2) {
  const KyCalcParam* row = FindParam(id);
  const KyrStringW name = row ? KyrStringW(row->name) : KyrStringW();
  KyrStringW why;
  why.Format(LoadKyrString(format), static_cast<const WCHAR*>(name), static_cast<const WCHAR*>(detail),
             static_cast<const WCHAR*>(detail2));
  m_refusedId = id;
  m_refusal = LoadKyrString(IDS_ERR_INCORRECT_DATA);
  m_refusal += u" ";
  m_refusal += why;
  return E_INVALIDARG;
}

HRESULT CKyGearCalculator::CheckRanges(const KyInputRange* ranges, int count) {
  constexpr double kDegree = 3.14159265358979323846 / 180;
  for (int i = 0; i < count; ++i) {
    const KyInputRange& r = ranges[i];
    KYRVariant value;
    getValue(&value, r.id);
    const double x = value.GetDouble();
    if (x == KYRCLC_UNDEFINED) {
      if (r.mayBeUnset)
        continue;
      return Refuse(IDS_ERR_PARAM_NO_VALUE, r.id); // an input cleared, not a number to judge
    }
    const bool inside = std::isfinite(x) && (r.lowOpen ? x > r.low : x >= r.low) && x <= r.high;
    if (inside)
      continue;
    const double unit = r.angle ? 1 / kDegree : 1;
    // The value as typed, with the digits that tell it from the bound (100000.001 is not 100000).
    KyrStringW shown = ExactText(x * unit);
    if (r.angle)
      shown += u"°";
    KyrStringW range;
    range.Format(r.angle ? u"%c%g°, %g°]" : u"%c%g, %g]", r.lowOpen ? u'(' : u'[', r.low * unit, r.high * unit);
    return Refuse(IDS_ERR_PARAM_RANGE, r.id, shown, range);
  }
  return S_OK;
}

HRESULT CKyGearCalculator::CheckChoices(const KyInputChoice* choices, int count) {
  for (int i = 0; i < count; ++i) {
    const KyInputChoice& c = choices[i];
    KYRVariant value;
    getValue(&value, c.id);
    const double x = value.GetDouble();
    if (x >= 0 && x < 32 && x == std::floor(x) && (c.allowed >> static_cast<int>(x) & 1u) != 0)
      continue;
    const KyrStringW shown = ExactText(x);
    KyrStringW allowed;
    for (int v = 0; v < 32; ++v) {
      if ((c.allowed >> v & 1u) == 0)
        continue;
      KyrStringW one;
      one.Format(allowed.IsEmpty() ? u"%d" : u", %d", v);
      allowed += one;
    }
    return Refuse(IDS_ERR_PARAM_CHOICE, c.id, shown, allowed);
  }
  return S_OK;
}

bool CKyGearCalculator::ReportReads(int id) {
  const KyCalcParam* row = FindParam(id);
  KYRVariant report;
  if (!row || getValue(&report, KYRCLC_ID_COMMENT) != S_OK || report.GetType() != KYRVT_STRING)
    return false;
  return report.ToString().Find(KyrStringW(u"[") + row->name + u"]") >= 0;
}

HRESULT CKyGearCalculator::CheckReportedChoices(const KyInputChoice* choices, int count) {
  for (int i = 0; i < count; ++i) {
    if (!ReportReads(choices[i].id))
      continue;
    const HRESULT hr = CheckChoices(&choices[i], 1);
    if (FAILED(hr))
      return hr;
  }
  return S_OK;
}

HRESULT CKyGearCalculator::CheckAboveZero(const int* ids, int count) {
  for (int i = 0; i < count; ++i) {
    KYRVariant value;
    getValue(&value, ids[i]);
    const double x = value.GetDouble();
    if (x == KYRCLC_UNDEFINED)
      return Refuse(IDS_ERR_PARAM_NO_VALUE, ids[i]);
    if (!(std::isfinite(x) && x > 0))
      return Refuse(IDS_ERR_PARAM_NOT_POSITIVE, ids[i], ExactText(x));
  }
  return S_OK;
}

HRESULT CKyGearCalculator::CheckWhole(const int* ids, int count) {
  for (int i = 0; i < count; ++i) {
    KYRVariant value;
    getValue(&value, ids[i]);
    const double x = value.GetDouble();
    if (std::isfinite(x) && x == std::floor(x))
      continue;
    return Refuse(IDS_ERR_PARAM_WHOLE, ids[i], ExactText(x));
  }
  return S_OK;
}

HRESULT CKyGearCalculator::JudgeInput(int id) {
  const KyInputRules rules = InputRules();
  for (const KyInputChoice& c : rules.choices)
    if (c.id == id)
      return CheckChoices(&c, 1);
  for (const KyInputRange& r : rules.ranges)
    if (r.id == id) {
      const HRESULT range = CheckRanges(&r, 1);
      if (FAILED(range))
        return range;
      break;
    }
  for (const int whole : rules.whole)
    if (whole == id)
      return CheckWhole(&id, 1);
  for (const int above : rules.aboveZero)
    if (above == id)
      return CheckAboveZero(&id, 1);
  return S_OK;
}

void CKyGearCalculator::ReadInput(int id) {
  if (!m_running)
    return; // a value shown, or the steps worked again outside a run
  if (id < 0 || static_cast<size_t>(id) >= kReadIds) {
    if (FAILED(JudgeInput(id)))
      throw KyCalcRefused{};
    return;
  }
  if (m_runReads.test(static_cast<size_t>(id)))
    return; // judged at its first read of this run
  m_runReads.set(static_cast<size_t>(id));
  if (FAILED(JudgeInput(id)))
    throw KyCalcRefused{};
}

bool CKyGearCalculator::ResultsRead(int id) const {
  if (!m_resultReadsKnown || id < 0 || static_cast<size_t>(id) >= kReadIds)
    return true;
  return m_resultReads.test(static_cast<size_t>(id));
}

std::vector<std::pair<int, KYRVariant>> CKyGearCalculator::KeepComputed() {
  std::vector<std::pair<int, KYRVariant>> kept;
  kept.reserve(static_cast<size_t>(m_nParams) + 1);
  for (int i = 0; i < m_nParams; ++i) {
    KYRVariant value;
    if (getValue(&value, m_pParams[i].id) == S_OK)
      kept.emplace_back(m_pParams[i].id, value);
  }
  return kept;
}

void CKyGearCalculator::PutBack(const std::vector<std::pair<int, KYRVariant>>& kept) {
  // The run's refusal stands, whatever a value put back would say of itself.
  const KyrStringW refusal = m_refusal;
  const int refusedId = m_refusedId;
  for (const auto& [id, value] : kept)
    setValue(value, id);
  m_refusal = refusal;
  m_refusedId = refusedId;
}

void CKyGearCalculator::EndReads(int fromId, HRESULT hr) {
  m_running = false;
  if (FAILED(hr)) {
    m_resultReadsKnown = false;
    return;
  }
  if (fromId == 0) {
    m_resultReads.reset();
    m_resultValues.clear();
    m_resultReadsKnown = true;
  }
  std::vector<std::pair<int, KYRVariant>> values;
  values.reserve(m_runReads.count() + m_resultValues.size());
  for (const auto& [id, value] : m_resultValues) {
    if (m_runReads.test(static_cast<size_t>(id)))
      continue;
    KYRVariant now;
    if (getValue(&now, id) == S_OK && now == value)
      values.emplace_back(id, value);
    else
      m_resultReads.reset(static_cast<size_t>(id));
  }
  for (size_t id = 0; id < kReadIds; ++id) {
    if (!m_runReads.test(id))
      continue;
    KYRVariant now;
    if (getValue(&now, static_cast<int>(id)) == S_OK)
      values.emplace_back(static_cast<int>(id), now);
    m_resultReads.set(id);
  }
  m_resultValues = std::move(values);
}

KyrStringW CKyGearCalculator::ExactText(double x) {
  char buffer[40] = "";
  for (int digits = 6; digits <= 17; ++digits) {
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, x);
    if (!std::isfinite(x) || std::strtod(buffer, nullptr) == x)
      break;
  }
  KyrStringW text;
  for (const char* p = buffer; *p; ++p)
    text += static_cast<WCHAR>(*p);
  return text;
}

void CKyGearCalculator::NeedValue(int id) {
  KYRVariant value;
  getValue(&value, id);
  if (value.GetType() == KYRVT_DOUBLE)
    Known(value.GetDouble(), id);
}

HRESULT CKyGearCalculator::getValueByName(KYRVariant* value, const WCHAR* name) {
  const KyCalcParam* row = FindParamByName(name);
  return row ? getValue(value, row->id) : E_INVALIDARG;
}

bool CKyGearCalculator::getParamImage(int* image, int id) {
  const KyCalcParam* row = FindParam(id);
  if (image)
    *image = row ? row->image : 0;
  return row != nullptr;
}

bool CKyGearCalculator::getParamCaption(KyrStringW* caption, int id) {
  const KyCalcParam* row = FindParam(id);
  if (caption)
    *caption = LoadKyrString(row ? static_cast<UINT>(row->caption) : IDS_UNKNOWN_PARAMETER);
  return row != nullptr;
}

bool CKyGearCalculator::getPairedParam(int id, int* paired) {
  const KyCalcParam* row = FindParam(id);
  const int pair = row ? row->paired : 0;
  if (paired)
    *paired = pair;
  return pair != 0;
}

bool CKyGearCalculator::getErrorText(KyrStringW* text, HRESULT code) {
  if (text)
    text->Empty();
  if (SUCCEEDED(code))
    return false;
  if (code == E_INVALIDARG && !m_refusal.IsEmpty()) {
    if (text)
      *text = m_refusal;
    return true;
  }
  UINT id = IDS_ERR_GENERAL;
  if (code == KYRCLC_E_NEWER_VERSION)
    id = IDS_ERR_NEWER_VERSION;
  else if (code == E_INVALIDARG)
    id = IDS_ERR_INCORRECT_DATA;
  if (text)
    *text = LoadKyrString(id);
  return true;
}

// ---------------------------------------------------------------------------------
// The report list

IKyReportListPtr CKyGearCalculator::getReportVariables() {
  IKyReportListPtr list;
  CreateHostObject(list, CLSID_KyReportList);
  if (!list)
    return list;
  const KyrStringW dash = LoadKyrString(IDS_VALUE_UNDEFINED);
  for (int i = 0; i < m_nParams; ++i) {
    const int id = m_pParams[i].id;
    // An input the run did not read had no part in its results: the report shows none, and where
    // a step chose among inputs, the one it used. Before a run ended ok, the inputs as they are.
    const int shown = IsRunInput(id) && m_resultReadsKnown ? ReportedInput(id) : id;
    if (IsRunInput(id) && !ResultsRead(shown)) {
      list->add(m_pParams[i].name, dash);
      continue;
    }
    KYRVariant display;
    getValueText(&display, shown);
    KyrStringW text;
    switch (display.GetType()) {
    case KYRVT_INT: text.Format(u"%d", static_cast<int>(display.GetInt())); break;
    case KYRVT_DOUBLE: text.Format(u"%g", display.GetDouble()); break;
    default: text = display.ToString(); break;
    }
    list->add(m_pParams[i].name, text);
  }
  // The report's warning lines: why the last run was refused, what makes the result
  // unbuildable, and which results the run could not give and why.
  KyrStringW warnings = m_refusal;
  if (!warnings.IsEmpty())
    warnings += u"\r\n";
  warnings += BuildWarnings();
  warnings += NoValueWarnings();
  list->add(u"kyr_Warnings", warnings);
  return list;
}

// ---------------------------------------------------------------------------------
// Calculation frame

void CKyGearCalculator::ResetComputed() {
  KyrArray<int> ids;
  ResetIds(ids);
  const KYRVariant undefined(KYRCLC_UNDEFINED);
  for (int i = 0; i < ids.GetSize(); ++i)
    setValue(undefined, ids[i]);
}

bool CKyGearCalculator::IsReset(int id) {
  KyrArray<int> ids;
  ResetIds(ids);
  for (int i = 0; i < ids.GetSize(); ++i)
    if (ids[i] == id)
      return true;
  return false;
}

bool CKyGearCalculator::RefusedAnInput() { return !m_refusal.IsEmpty() && !IsReset(m_refusedId); }

HRESULT CKyGearCalculator::CheckResults(bool fullRun) {
  KyrArray<int> ids;
  getGroupParams(ids, KYRCLC_GROUP_RESULTS); // without the group, only the held results are read
  KyrArray<int> resetIds;
  ResetIds(resetIds);
  std::vector<int> reset(resetIds.GetData(), resetIds.GetData() + resetIds.GetSize());
  std::sort(reset.begin(), reset.end());
  std::vector<double> values(static_cast<size_t>(ids.GetSize()), KYRCLC_UNDEFINED);
  for (int i = 0; i < ids.GetSize(); ++i) {
    KYRVariant value;
    // An input the results list shows (the blunted tips beside the section they place) is no
    // result: it is judged by name where a step reads it, and not at all where none does.
    if (std::binary_search(reset.begin(), reset.end(), ids[i]) && getValue(&value, ids[i]) == S_OK &&
        value.GetType() == KYRVT_DOUBLE)
      values[static_cast<size_t>(i)] = value.GetDouble();
  }
  for (int i = 0; i < ids.GetSize(); ++i) {
    const double x = values[static_cast<size_t>(i)];
    if (!std::isfinite(x))
      return Refuse(IDS_ERR_RESULT_NOT_FINITE, ids[i], ExactText(x));
  }
  // Then the results that only exist above zero, shown or not: one the results dialog hides
  // is still part of the result (it hides the measured section of straight teeth whenever no
  // distance is given, though the blunted tip diameters may place it). Those it shows come
  // first, in its order, so that the refusal names the first the user meets there. One without
  // a value (KYRCLC_UNDEFINED) is no length: after a full run it is a fault unless the run says
  // why it could not give it, as the report then does (NoValueWarnings).
  const std::span<const int> held = HeldResults();
  const auto isHeld = [held](int id) { return std::find(held.begin(), held.end(), id) != held.end(); };
  std::vector<int> order;
  for (const int id : ResultsShownAndHeld())
    if (isHeld(id))
      order.push_back(id);
  for (const int id : order) {
    KYRVariant value;
    if (getValue(&value, id) != S_OK || value.GetType() != KYRVT_DOUBLE)
      continue;
    const double x = value.GetDouble();
    if (x == KYRCLC_UNDEFINED) {
      if (fullRun && NoValueReason(id) == 0)
        return Refuse(IDS_ERR_RESULT_NO_VALUE, id);
      continue;
    }
    if (!std::isfinite(x))
      return Refuse(IDS_ERR_RESULT_NOT_FINITE, id, ExactText(x));
    if (x <= 0)
      return Refuse(IDS_ERR_RESULT_NOT_POSITIVE, id, ExactText(x));
  }
  if (const int id = WholeResultFault()) {
    KYRVariant value;
    getValue(&value, id);
    return Refuse(IDS_ERR_RESULT_WHOLE, id, ExactText(value.GetDouble()), WholeResultRule(id));
  }
  return S_OK;
}

std::vector<int> CKyGearCalculator::ResultsShownAndHeld() {
  KyrArray<int> shown;
  getGroupParams(shown, KYRCLC_GROUP_RESULTS);
  std::vector<int> ids;
  const auto add = [&ids](int id) {
    if (std::find(ids.begin(), ids.end(), id) == ids.end())
      ids.push_back(id);
  };
  for (int i = 0; i < shown.GetSize(); ++i)
    add(shown[i]);
  for (const int id : HeldResults())
    add(id);
  return ids;
}

KyrStringW CKyGearCalculator::NoValueWarnings() {
  std::vector<std::pair<UINT, KyrStringW>> reasons; // each reason with the names it leaves without a value
  for (const int id : ResultsShownAndHeld()) {
    KYRVariant value;
    if (getValue(&value, id) != S_OK || value.GetType() != KYRVT_DOUBLE || value.GetDouble() != KYRCLC_UNDEFINED)
      continue;
    const UINT reason = NoValueReason(id);
    const KyCalcParam* row = FindParam(id);
    if (reason == 0 || !row)
      continue;
    auto it = std::find_if(reasons.begin(), reasons.end(), [reason](const auto& r) { return r.first == reason; });
    if (it == reasons.end()) {
      reasons.emplace_back(reason, KyrStringW());
      it = reasons.end() - 1;
    } else {
      it->second += u", ";
    }
    it->second += row->name;
  }
  KyrStringW lines;
  for (const auto& [reason, names] : reasons) {
    KyrStringW line;
    line.Format(LoadKyrString(IDS_WARN_NO_VALUE), static_cast<const WCHAR*>(names),
                static_cast<const WCHAR*>(LoadKyrString(reason)));
    lines += line;
    lines += u"\r\n";
  }
  return lines;
}

HRESULT CKyGearCalculator::CheckGrade(int id, const AccuracyGrade& record, unsigned lookedUp) {
  KYRVariant text;
  getValue(&text, id);
  const struct {
    int grade;
    unsigned bit;
  } grades[] = {{record.grade1, kLooksUpGrade1}, {record.grade2, kLooksUpGrade2}, {record.grade3, kLooksUpGrade3}};
  for (const auto& [grade, bit] : grades) {
    if ((lookedUp & bit) == 0 || (grade >= kTolerancesFirstGrade && grade <= kTolerancesLastGrade))
      continue;
    KyrStringW outside;
    outside.Format(u"%d lies outside the grades %d to %d", grade, kTolerancesFirstGrade, kTolerancesLastGrade);
    return Refuse(IDS_ERR_PARAM_GRADE, id, text.ToString(), outside);
  }
  return S_OK;
}

HRESULT CKyGearCalculator::CheckGradeTakenOver(int id, double grade) {
  const double whole = std::trunc(grade);
  if (whole >= kTolerancesFirstGrade && whole <= kTolerancesLastGrade)
    return S_OK;
  const KyrStringW text = ExactText(grade);
  KyrStringW outside;
  outside.Format(u"%s lies outside the grades %d to %d", static_cast<const WCHAR*>(text), kTolerancesFirstGrade,
                 kTolerancesLastGrade);
  return Refuse(IDS_ERR_PARAM_GRADE, id, text, outside);
}

// ---------------------------------------------------------------------------------
// The parameter stream
//
// One chunk (version 1, kind 1): the count of parameters, then count pairs of id (int)
// and value (variant).

HRESULT CKyGearCalculator::save(IKyrStream* stream) {
  if (!stream)
    return E_POINTER;
  KyrArray<int> ids;
  try {
    if (!getGroupParams(ids, KYRCLC_GROUP_ALL))
      return E_FAIL;
  } catch (HRESULT hr) {
    return hr;
  }
  HRESULT hr = stream->beginChunk(KYRCLC_STREAM_VERSION, KYRCLC_STREAM_KIND, 0);
  if (FAILED(hr))
    return hr;
  // A write that fails (no memory) fails the save, and the chunk is still closed so
  // that the stream stays whole.
  hr = stream->writeInt(ids.GetSize());
  for (int i = 0; i < ids.GetSize() && SUCCEEDED(hr); ++i) {
    KYRVariant value;
    getValue(&value, ids[i]);
    hr = stream->writeInt(ids[i]);
    if (SUCCEEDED(hr))
      hr = stream->writeVariant(value);
  }
  const HRESULT end = stream->endChunk();
  if (FAILED(hr))
    return hr;
  return FAILED(end) ? end : S_OK;
}

// Every pair goes to setValue as it is: unknown ids and the read-only title are the
// calculator's to refuse. The pairs are read in full before any is applied, so a stream
// that turns out to be cut short, or to hold a value no calculator writes, fails and
// changes nothing: applied pair by pair it would leave a half-loaded analysis behind a
// result of success. The count does not size anything: the loop ends at the first read
// that finds no more data, so a count beyond what the chunk holds costs no more than the
// chunk itself.
HRESULT CKyGearCalculator::load(IKyrStream* stream) {
  if (!stream)
    return E_POINTER;
  WORD version = 0;
  WORD kind = 0;
  HRESULT hr = stream->readChunk(&version, &kind, nullptr);
  if (FAILED(hr))
    return hr;
  if (version > KYRCLC_STREAM_VERSION) {
    stream->seek(0, KYRSTM_SEEK_CHUNK_END);
    return KYRCLC_E_NEWER_VERSION;
  }
  LONG count = 0;
  hr = stream->readInt(&count);
  if (SUCCEEDED(hr) && count < 0)
    hr = KYRSTM_E_CORRUPT;
  std::vector<std::pair<int, KYRVariant>> pairs;
  try {
    for (LONG i = 0; i < count && SUCCEEDED(hr); ++i) {
      LONG id = 0;
      KYRVariant value;
      hr = stream->readInt(&id);
      if (SUCCEEDED(hr))
        hr = stream->readVariant(&value);
      if (SUCCEEDED(hr) && !value.IsEmpty() && !IsParamValueType(value.GetType()))
        hr = E_INVALIDARG;
      if (SUCCEEDED(hr))
        pairs.emplace_back(static_cast<int>(id), std::move(value));
    }
  } catch (const std::bad_alloc&) {
    hr = E_OUTOFMEMORY;
  } catch (HRESULT thrown) {
    hr = thrown;
  }
  // Past the chunk whatever happened, so that the stream stays in step for its reader.
  stream->seek(0, KYRSTM_SEEK_CHUNK_END);
  if (FAILED(hr))
    return hr;
  for (const auto& [id, value] : pairs)
    setValue(value, id);
  m_resultReadsKnown = false; // the results come from a run that did not record its reads here
  return S_OK;
}

// ---------------------------------------------------------------------------------
// The user loops

int CKyGearCalculator::ShowResultsDialog(HWND parent) { return ShowGearsResultDialog(this, parent); }

void CKyGearCalculator::ShowCalcError(HWND parent, HRESULT code) {
  KyrStringW text;
  if (!getErrorText(&text, code) || text.IsEmpty())
    text = LoadKyrString(IDS_ERROR);
  const KyrStringW caption = HostAppTitle();
  MessageBoxW(parent, text, caption, MB_ICONERROR);
}

int CKyGearCalculator::runAnalysis(HWND parent) {
  for (;;) {
    const int input = ShowInitialDataDialog(parent);
    if (input != 0)
      return input;
    const HRESULT hr = calculate(0);
    if (FAILED(hr)) {
      ShowCalcError(parent, hr);
      if (!IsCalculatorDebugMode())
        continue;
    }
    const int result = ShowResultsDialog(parent);
    if (result != KYRCLC_RESULT_BACK)
      return result;
  }
}

int CKyGearCalculator::showResults(HWND parent) {
  IKyrStreamPtr saved;
  kyrCreateStream(saved, 0);
  if (!saved)
    return E_FAIL;
  const HRESULT hrSave = save(saved);
  if (FAILED(hrSave))
    return hrSave;
  int last;
  for (;;) {
    last = ShowResultsDialog(parent);
    if (last == 0)
      return 0;
    if (last != KYRCLC_RESULT_BACK)
      break;
    const int input = ShowInitialDataDialog(parent);
    if (input == 1)
      continue;
    if (input != 0) {
      last = input;
      break;
    }
    const HRESULT hr = calculate(0);
    if (SUCCEEDED(hr))
      continue;
    ShowCalcError(parent, hr);
    if (IsCalculatorDebugMode()) {
      last = hr;
      break;
    }
  }
  // Cancelled, or ended by a failure: the values of the start come back.
  saved->seek(0, KYRSTM_SEEK_START);
  load(saved);
  return last;
}
