// The check of the pipeline settings' through-pass categories.
#include "RouteCmd/kyrCmdPiping.h"

#include "RouteTools/TubeJointCatalogue.h"

#include <cmath>

namespace {

// Header bits: the through-pass test is due; the warning that a category has no through-pass fitting.
constexpr DWORD kThroughPassDue = 0x400;
constexpr DWORD kNoThroughPass = 0x8000000;

// The number of a part parameter; false when the part has none of that name or it is no
// finite number.
bool PortSize(const KyrNamedValueList& params, const KyrStringW& name, double& size) {
  EntityParam param;
  if (!params.Lookup(name, param) || param.m_nType != KYRPARAM_NUMBER || !std::isfinite(param.m_dValue))
    return false;
  size = param.m_dValue;
  return true;
}

} // namespace

bool kyrCmdPiping::CheckThroughPassFittings() {
  const HCURSOR previous = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
  RouteHeader& header = m_routeManager.GetHeader();
  KyrIntArray& missing = m_routeManager.GetWarningLists().m_ids.m_ids;
  header.m_dwFlags &= ~static_cast<DWORD>(kNoThroughPass);
  missing.RemoveAll();
  if (!(header.m_dwFlags & kThroughPassDue)) {
    ::SetCursor(previous);
    return true;
  }
  const PipelineSettings& settings = m_routeManager.GetPipelineSettings();
  const KyrStringW key = GetPortDiameterKey(settings.m_nPipelineType);
  for (int c = 0; c < settings.m_categories.GetSize(); ++c) {
    const FittingCategory& category = settings.m_categories[c];
    const int kind = category.m_nId;
    if (!((kind >= 2 && kind <= 6) || kind == 26))
      continue;
    const int ports = GetElementPortCount(kind);
    bool passes = false;
    for (int e = 0; e < category.m_entries.GetSize() && !passes; ++e) {
      const FittingEntry& entry = category.m_entries[e];
      PartInfo info;
      if ((entry.m_nState != 1 && entry.m_nState != 2) || !m_partInfos.Lookup(entry.m_idReference, info))
        continue;
      // A port without its size never matches: a fitting that gives none is no through-pass.
      KyrStringW name;
      name.Format(u"%s1", static_cast<const WCHAR*>(key));
      double first = 0.0;
      if (ports < 1 || !PortSize(info.m_params, name, first))
        continue;
      int matching = 1;
      for (int k = 2; k <= ports; ++k) {
        name.Format(u"%s%d", static_cast<const WCHAR*>(key), k);
        double size = 0.0;
        if (PortSize(info.m_params, name, size) && std::fabs(size - first) <= 1e-4)
          ++matching;
      }
      passes = matching == ports;
    }
    if (!passes)
      missing.Add(kind);
  }
  ::SetCursor(previous);
  if (missing.GetSize() == 0) {
    header.m_dwFlags &= ~static_cast<DWORD>(kThroughPassDue);
    return true;
  }
  header.m_dwFlags |= kNoThroughPass;
  ReportWarning(kNoThroughPass);
  return false;
}
