// The routing command's choice of what goes at the route points: a fitting at every point
// where the route turns or branches, and a joint of tubes at every point that split a tube run
// that was too long. The placement itself is the placement steps' work.
#include "PipeVocabulary.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "RouteTools/TubeJointCatalogue.h"
#include "resource.h"

#include <KyrDebug.h>

#include <algorithm>

namespace {

constexpr int kVirtualKind = 27;
constexpr int kAssembledBendKind = 38;
// The assembled bend that trims the tubes themselves.
constexpr int kMitre = 3;
constexpr int kJointKind = 39;
constexpr DWORD kFittingBits = 0x23F40;
constexpr DWORD kSplitPoint = 0x20000;

void Trace(const WCHAR* text, int line) {
  KyrTraceW(text, KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, "kyrCmdPipingPoints", line);
}

} // namespace

bool kyrCmdPiping::PlacePointFittings() {
  m_bareCorners.clear();
  KyrIntArray ids;
  if (!m_routeManager.CollectPointsWithoutFitting(ids))
    return true;
  const PipelineSettings& settings = m_routeManager.GetPipelineSettings();
  for (int i = 0; i < ids.GetSize(); ++i) {
    const int pointId = ids[i];
    KyRoutePoint point;
    if (!m_routeManager.GetPoint(pointId, point) || point.m_fittingKinds.GetSize() == 0)
      continue;
    const int kind = point.m_fittingKinds[0];
    // The entries the user chose come before those the user added.
    KyrArray<DbId, const DbId&> candidates, added;
    FindCategoryEntries(settings, kind, 1, candidates);
    FindCategoryEntries(settings, kind, 2, added);
    candidates.Append(added);
    bool placed = false;
    for (int c = 0; c < candidates.GetSize() && !placed; ++c)
      placed = FittingFitsPoint(kind, pointId, candidates[c]) && PlaceFitting(candidates[c], kind, pointId, false);
    if (placed)
      continue;
    // Nothing placed: where the pipeline allows an assembled bend, the tubes are cut to meet
    // each other at the point (a mitre, no parts of its own).
    bool mitreTried = false;
    if (std::find(point.m_fittingKinds.GetData(), point.m_fittingKinds.GetData() + point.m_fittingKinds.GetSize(),
                  kAssembledBendKind) != point.m_fittingKinds.GetData() + point.m_fittingKinds.GetSize()) {
      AssembledBendRecord mitre;
      mitre.m_nValue = kMitre;
      mitreTried = true;
      if (PlaceAssembledBend(pointId, nullptr, &mitre, true))
        continue;
      // The tubes must still break at the turn.
      Trace(u"The mitre could not be placed: virtual fitting", __LINE__);
    }
    // A point that needs a fitting and is left with none (the tubes only break there) is said,
    // with why: a mitre that found no section template, or no fitting at all.
    if (kind != kVirtualKind) {
      KyrStringW why;
      LoadResString(why,
                    mitreTried && !m_pBendSectionTemplate ? IDS_BARE_CORNER_NO_TEMPLATE : IDS_BARE_CORNER_NO_FITTING);
      m_bareCorners.emplace_back(pointId, why);
    }
    // Else a virtual fitting breaks the tubes at the point.
    PlaceFitting(DbId(), kVirtualKind, pointId, false);
  }
  return true;
}

bool kyrCmdPiping::PlaceTubeJoints() {
  // The split points, lowest id first.
  KyrIntArray points;
  {
    KyRoutePointArray all;
    m_routeManager.GetAllPoints(all);
    for (int i = 0; i < all.GetSize(); ++i)
      if (all[i].m_dwFlags & kSplitPoint)
        points.Add(all[i].m_nId);
    std::sort(points.GetData(), points.GetData() + points.GetSize());
  }

  // The first chosen joint entry whose parameters read; an entry that holds nothing or does
  // not read is passed over.
  const PipelineSettings& settings = m_routeManager.GetPipelineSettings();
  TubeJointRecord record;
  bool found = false;
  for (int c = 0; c < settings.m_categories.GetSize() && !found; ++c) {
    const FittingCategory& category = settings.m_categories[c];
    if (category.m_nId != kJointKind)
      continue;
    for (int e = 0; e < category.m_entries.GetSize() && !found; ++e) {
      const FittingEntry& entry = category.m_entries[e];
      IKyrStream* stream = entry.m_pParams;
      if (entry.m_nState != 1 || !stream || FAILED(stream->seek(0, KYRSTM_SEEK_START)) || stream->isEnd())
        continue;
      TubeJointRecord read;
      if (FAILED(read.Read(stream))) {
        Trace(u"The joint of tubes entry does not read", __LINE__);
        continue;
      }
      record = read;
      found = true;
    }
    break;
  }

  for (int i = 0; i < points.GetSize(); ++i) {
    KyRoutePoint point;
    if (!m_routeManager.GetPoint(points[i], point))
      continue;
    if (!found) {
      // Without a joint the split point still breaks the tube, so that no tube runs past the
      // maximal length.
      Trace(u"No joint of tubes for a split point: virtual fitting", __LINE__);
      PlaceFitting(DbId(), kVirtualKind, points[i], false);
      continue;
    }
    point.m_dwFlags &= ~(kFittingBits | kSplitPoint);
    m_routeManager.SetPoint(points[i], point);
    TubeJointRecord joint = record;
    PlaceTubeJoint(points[i], nullptr, &joint, true);
  }
  return found;
}
