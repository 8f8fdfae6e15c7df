// The pipeline settings of the wizard's pages carried into the route: the changes against
// the wizard's snapshot, the route's synchronisation, the part catalogue, the check of the
// through-pass categories, and the host's page of the route display settings.
#include "RouteCmd/kyrCmdPiping.h"

#include "PipeSettings.h"
#include "PipeVocabulary.h"
#include "RouteCmd/RouteUtils.h"
#include "RouteTools/RouteServices.h"
#include "RouteTools/TubeJointCatalogue.h"
#include "resource.h"

#include <KyrTolerance.h>

#include <cmath>

namespace {

// Header bits: what changed on the settings pages, what the part catalogue must reload, the
// route modified since its last synchronisation, the point fitting flags out of date, the
// through-pass test due; the warnings of a reference that is no tube and of a category
// without a through-pass fitting.
constexpr DWORD kTypeChanged = 0x1;
constexpr DWORD kTubeChanged = 0x2;
constexpr DWORD kLimitChanged = 0x4;
constexpr DWORD kDiameterChanged = 0x8;
constexpr DWORD kWallChanged = 0x10;
constexpr DWORD kCategoriesChanged = 0x20;
constexpr DWORD kReloadAll = 0x40;
constexpr DWORD kReloadCategories = 0x80;
constexpr DWORD kModified = 0x100;
constexpr DWORD kPointFlagsStale = 0x200 | 0x800;
constexpr DWORD kThroughPassDue = 0x400;
constexpr DWORD kDiameterNotTaken = 0x80000000;
constexpr DWORD kNotATube = 0x20000000;
constexpr DWORD kNoThroughPass = 0x8000000;
constexpr double kSizeTolerance = 1e-4;
constexpr int kPipelineSettingsPage = 1;

// The chosen tube of the settings (the tube type the route is built of); 0 when none.
DbId ChosenTube(const PipelineSettings& settings) {
  KyrArray<DbId, const DbId&> ids;
  return FindCategoryEntries(settings, 1, 1, ids) && ids.GetSize() > 0 ? ids[0] : DbId();
}

// Whether the fitting choice differs: other categories, or other entries or states in one.
bool CategoriesDiffer(const PipelineSettings& a, const PipelineSettings& b) {
  if (a.m_categories.GetSize() != b.m_categories.GetSize())
    return true;
  for (int c = 0; c < a.m_categories.GetSize(); ++c) {
    const FittingCategory& x = a.m_categories[c];
    const FittingCategory& y = b.m_categories[c];
    if (x.m_nId != y.m_nId || x.m_entries.GetSize() != y.m_entries.GetSize())
      return true;
    for (int e = 0; e < x.m_entries.GetSize(); ++e)
      if (!(x.m_entries[e].m_idReference == y.m_entries[e].m_idReference) ||
          x.m_entries[e].m_nState != y.m_entries[e].m_nState)
        return true;
  }
  return false;
}

bool Differs(double a, double b) { return IsNotEqualTol(a, b, kSizeTolerance); }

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

// ---- Applying the settings pages ----

bool kyrCmdPiping::ApplySettingsPage() {
  // In the wizard a route with no segment is no route: OK and Enter are refused with a word, and
  // the wizard stays for routing or Cancel (an empty route object was kept without one).
  if (m_pWizard && m_routeManager.IsEmpty()) {
    if (gpKyContext) {
      KyrStringW text;
      LoadResString(text, IDS_ROUTE_NOTHING_ROUTED);
      gpKyContext->showMessage(text, 0);
    }
    return true;
  }
  const bool applied =
      ApplyPipelineType(false) && SyncModifiedRoute(false) && AcknowledgeTubeChange() && ApplyPointFlags();
  // The button lights for any pending warning bit; those are then listed again.
  const bool pending = m_pWizard && m_pWizard->UpdateWarningButton(m_routeManager.GetHeader().m_dwFlags);
  if (!applied || pending)
    ReportWarnings();
  RouteHeader& header = m_routeManager.GetHeader();
  if (m_pWizard)
    header.m_nState = m_pWizard->GetActivePage();
  header.m_nCurrentPoint = m_state.m_nCurrentPoint;
  header.m_nCurrentSegment = m_state.m_nCurrentSegment;
  m_bCommit = 1;
  m_bFinish = 1;
  if (m_pMonitor)
    m_pMonitor->cancelPick();
  return true;
}

bool kyrCmdPiping::ApplyPipelineType(bool /*fromWizard*/) {
  DWORD& flags = m_routeManager.GetHeader().m_dwFlags;
  const PipelineSettings& route = m_routeManager.GetPipelineSettings();
  if (m_pWizard && m_pWizard->GetActivePage() == kPipelineSettingsPage) {
    // The reference picked on the page is no tube: nothing can be applied until it is.
    if (flags & kNotATube)
      return false;
    m_dBendRadius = route.m_dMinBendRadius;
    m_pWizard->ShowLength(route.m_dMinBendRadius, false);
  }

  // Without a snapshot nothing counts as changed; bits left by an earlier call still apply.
  PipelineSettings snapshot = route;
  if (m_pWizard)
    m_pWizard->GetSettingsSnapshot(snapshot);
  if (snapshot.m_nPipelineType != route.m_nPipelineType)
    flags |= kTypeChanged;
  if (CategoriesDiffer(snapshot, route))
    flags |= kCategoriesChanged;
  DbId tube;
  FindCategoryFittings(tube);
  if (!(ChosenTube(snapshot) == tube))
    flags |= kTubeChanged;
  if (Differs(snapshot.m_dDiameter, route.m_dDiameter) ||
      Differs(snapshot.GetOuterDiameter(), route.GetOuterDiameter()))
    flags |= kDiameterChanged;
  if (Differs(snapshot.m_dWall, route.m_dWall))
    flags |= kWallChanged;
  if (Differs(snapshot.m_dMinBendRadius, route.m_dMinBendRadius) ||
      Differs(snapshot.m_dMinStraight, route.m_dMinStraight) ||
      Differs(snapshot.m_dMinPipeLength, route.m_dMinPipeLength) ||
      Differs(snapshot.m_dMaxPipeLength, route.m_dMaxPipeLength))
    flags |= kLimitChanged;
  const bool bendingOff = IsGreaterTol(snapshot.m_dMinBendRadius, 0.0, kSizeTolerance) &&
                          IsEqualTol(route.m_dMinBendRadius, 0.0, kSizeTolerance);

  if (flags & kTypeChanged)
    flags |= kReloadAll | kReloadCategories | kThroughPassDue;
  else if (flags & (kLimitChanged | kDiameterChanged | kCategoriesChanged))
    flags |= kReloadCategories | kThroughPassDue;
  if (flags & kThroughPassDue)
    flags &= ~kNoThroughPass;

  if (flags & kTypeChanged) {
    // Fittings of another pipeline type never fit: they all go, with the steps that made them.
    ClearUndoStack();
    EraseAllFittings(false);
    if (bendingOff)
      m_routeManager.DeleteArcSegments();
    flags &= ~kTypeChanged;
  }
  flags &= ~kTubeChanged;
  if (flags & kDiameterChanged) {
    // The update answers true and lists the fittings that do not take the new size under the
    // diameter warning: the step has failed then, and the next application tries again.
    if (!UpdateFittings(false) || (flags & kDiameterNotTaken))
      return false;
    flags &= ~kDiameterChanged;
  }
  if (flags & kWallChanged) {
    if (!UpdateReferencePipes())
      return false;
    flags &= ~kWallChanged;
  }
  if (flags & kLimitChanged) {
    if (!m_routeManager.ResetPendingRecord(m_pendingChange))
      return false;
    flags &= ~kLimitChanged;
  }
  flags &= ~kCategoriesChanged;
  LoadSettingsPage();
  return true;
}

bool kyrCmdPiping::SyncModifiedRoute(bool force) {
  RouteHeader& header = m_routeManager.GetHeader();
  const bool modified = (header.m_dwFlags & kModified) != 0;
  const bool noObject = kyrIsNullWorkID(header.m_idSketch);
  if (force) {
    if (!modified && !noObject)
      return true;
  } else {
    if (!modified)
      return true;
    if (noObject) {
      header.m_dwFlags &= ~kModified;
      return true;
    }
  }
  m_pointsAfter.RemoveAll();
  m_segmentsAfter.RemoveAll();
  if (!m_routeManager.ResetPendingRecord(m_pendingChange))
    return false;
  if (FAILED(SyncWithHost()))
    return false;
  if (modified)
    header.m_dwFlags &= ~kModified;
  return true;
}

bool kyrCmdPiping::AcknowledgeTubeChange() {
  m_routeManager.GetHeader().m_dwFlags &= ~kTubeChanged;
  return true;
}

bool kyrCmdPiping::ApplyPointFlags() {
  DWORD& flags = m_routeManager.GetHeader().m_dwFlags;
  if (!(flags & kPointFlagsStale))
    return true;
  m_routeManager.RefreshPointFlags(m_pointsBefore);
  m_pointsAfter.Copy(m_pointsBefore);
  flags &= ~kPointFlagsStale;
  return true;
}

bool kyrCmdPiping::LoadSettingsPage() {
  if (!m_pWizard)
    return true;
  const PipelineSettings& route = m_routeManager.GetPipelineSettings();
  PipelineSettings snapshot;
  m_pWizard->GetSettingsSnapshot(snapshot);
  snapshot.m_nPipelineType = route.m_nPipelineType;
  snapshot.m_dDiameter = route.m_dDiameter;
  snapshot.m_dWall = route.m_dWall;
  snapshot.m_dMinBendRadius = route.m_dMinBendRadius;
  snapshot.m_dMinStraight = route.m_dMinStraight;
  snapshot.m_dMinPipeLength = route.m_dMinPipeLength;
  snapshot.m_dMaxPipeLength = route.m_dMaxPipeLength;
  snapshot.m_nMaking = route.m_nMaking;
  snapshot.m_nSeries = route.m_nSeries;
  snapshot.m_nMounting = route.m_nMounting;
  snapshot.m_nEnvironment = route.m_nEnvironment;
  snapshot.m_nNippleShape = route.m_nNippleShape;
  snapshot.m_nGroup = route.m_nGroup;
  snapshot.m_nDesign = route.m_nDesign;
  // The categories carry the chosen tube: the snapshot's tube type is theirs.
  snapshot.m_categories.Copy(route.m_categories);
  snapshot.m_referencePipe = route.m_referencePipe;
  m_pWizard->SetSettingsSnapshot(snapshot);
  return true;
}

bool kyrCmdPiping::RefreshPartCatalogue() {
  const HCURSOR previous = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
  DWORD& flags = m_routeManager.GetHeader().m_dwFlags;
  const bool reload = m_partInfos.GetSize() == 0 || (flags & kReloadAll);
  if (reload)
    ReloadPartInfos();
  int missing = 0;
  if (!reload && !(flags & kReloadCategories)) {
    missing = LoadCategoryParts(false);
    if (m_pWizard)
      m_pWizard->RefreshArmatureLists();
  } else {
    missing = LoadCategoryParts(true);
    if (m_pWizard)
      m_pWizard->RefreshArmature();
    flags &= ~(kReloadAll | kReloadCategories);
  }
  if (m_pWizard)
    m_pWizard->UpdateWarningButton(flags);
  ::SetCursor(previous);
  return missing == 0;
}

int kyrCmdPiping::EditRouteSettings() {
  const int answer = EditDefaultParamPage(m_pWizard ? m_pWizard->GetWizardWindow() : nullptr, u"15003", 0);
  if (answer != 1)
    return answer;
  if (ReloadRouteSettings())
    ApplyPreviewColours();
  if (PipeDisplaySettings.compassSwitch)
    DrawCompass(false);
  return m_pPreview ? static_cast<int>(m_pPreview->update(0, 1)) : static_cast<int>(E_POINTER);
}
