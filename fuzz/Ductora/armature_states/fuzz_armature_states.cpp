// The input is a pipeline and a list of steps on it. The pipeline: its type (a byte, 1 to 10),
// up to eight categories, each an element kind (a byte, 0 to 41) and up to eight references
// (a state byte: 0, 1, 2 or 4, a key byte); a second default of a category is read as reserved,
// as the catalogue keeps it. Then the part descriptions of the keys 0 to 15, each with up to
// four angles taken bit for bit (NaN and infinities come in), and the pipeline's stored angle
// list. Each step is a byte (its value modulo 3) and what it reads: a state chosen for a
// reference (category, reference, state), a reference added (category, key) or erased
// (category, reference). After every step no category has two defaults, and once the angles
// are refreshed the list is the sorted distinct finite angles of the bends in states 1 and 2.

#include "../../FuzzBytes.h"

#include "RouteDlg/SelectArmaturePage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_armature_states {

namespace {

using kyfuzz::Check;

DbId Key(int n) { return DbId(static_cast<double>(n + 1)); }

void CheckDefaults(const PipelineSettings& settings) {
  for (int c = 0; c < settings.m_categories.GetSize(); ++c) {
    int defaults = 0;
    for (int e = 0; e < settings.m_categories[c].m_entries.GetSize(); ++e)
      defaults += settings.m_categories[c].m_entries[e].m_nState == 1 ? 1 : 0;
    Check(defaults <= 1);
  }
}

// The angles the bends in states 1 and 2 list, as the refresh should leave them.
std::vector<double> ExpectedAngles(const PipelineSettings& settings, const PartInfoCache& parts) {
  std::vector<double> angles;
  const int c = FindArmatureCategory(settings, 26);
  if (c < 0)
    return angles;
  const FittingCategory& bends = settings.m_categories[c];
  for (int e = 0; e < bends.m_entries.GetSize(); ++e) {
    PartInfo info;
    const int state = bends.m_entries[e].m_nState;
    if ((state != 1 && state != 2) || !parts.Lookup(bends.m_entries[e].m_idReference, info))
      continue;
    for (int a = 0; a < info.m_angles.GetSize(); ++a)
      if (std::isfinite(info.m_angles[a]))
        angles.push_back(info.m_angles[a]);
  }
  std::sort(angles.begin(), angles.end());
  angles.erase(std::unique(angles.begin(), angles.end()), angles.end());
  return angles;
}

void CheckAngles(PipelineSettings& settings, const PartInfoCache& parts) {
  const KyrArray<double, double> before = settings.m_bendAngles;
  const bool changed = RefreshArmatureBendAngles(settings, parts);
  if (settings.m_nPipelineType != 4 || FindArmatureCategory(settings, 26) < 0) {
    Check(!changed);
    return;
  }
  const std::vector<double> expected = ExpectedAngles(settings, parts);
  const KyrArray<double, double>& list = settings.m_bendAngles;
  if (changed) {
    Check(list.GetSize() == static_cast<int>(expected.size()));
    for (int i = 0; i < list.GetSize(); ++i)
      Check(list[i] == expected[static_cast<size_t>(i)]);
  } else {
    // Left alone only when it holds the same angles.
    Check(list.GetSize() == before.GetSize() && list.GetSize() == static_cast<int>(expected.size()));
    std::vector<double> kept(list.GetData(), list.GetData() + list.GetSize());
    std::sort(kept.begin(), kept.end());
    Check(kept == expected);
  }
  // A second refresh finds nothing to change.
  Check(!RefreshArmatureBendAngles(settings, parts));
  FormatArmatureBendAngles(settings.m_bendAngles);
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_armature_states, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  kyfuzz::Bytes in{data, size};
  PipelineSettings settings;
  settings.m_nPipelineType = 1 + in.Byte() % 10;
  settings.m_dwParamFlags = 0x200;
  const int categories = in.Byte() % 9;
  for (int c = 0; c < categories; ++c) {
    FittingCategory category;
    category.m_nId = in.Byte() % 42;
    const int references = in.Byte() % 9;
    bool hasDefault = false;
    for (int e = 0; e < references; ++e) {
      static const int kStates[4] = {0, 1, 2, 4};
      FittingEntry entry;
      entry.m_nState = kStates[in.Byte() % 4];
      if (entry.m_nState == 1 && hasDefault)
        entry.m_nState = 0;
      hasDefault = hasDefault || entry.m_nState == 1;
      entry.m_idReference = Key(in.Byte() % 16);
      entry.m_nCategory = category.m_nId;
      category.m_entries.Add(entry);
    }
    settings.m_categories.Add(category);
  }
  PartInfoCache parts;
  for (int k = 0; k < 16; ++k) {
    const int angles = in.Byte() % 5;
    if (angles == 0)
      continue;
    PartInfo info;
    info.m_key = Key(k);
    info.m_nKind = 26;
    for (int a = 1; a < angles; ++a)
      info.m_angles.Add(in.Raw());
    parts.Add(info);
  }
  const int stored = in.Byte() % 4;
  for (int a = 0; a < stored; ++a)
    settings.m_bendAngles.Add(in.Raw());
  CheckDefaults(settings);

  while (in.at < in.size) {
    const int step = in.Byte() % 3;
    const int count = settings.m_categories.GetSize();
    const int c = count ? in.Byte() % count : 0;
    if (count == 0)
      break;
    FittingCategory& category = settings.m_categories[c];
    const int references = category.m_entries.GetSize();
    if (step == 0) {
      const int e = references ? in.Byte() % references : -1;
      const int state = in.Byte() % 3;
      const bool allowed = CanChooseArmatureState(category, e);
      const bool done = ChooseArmatureState(category, e, state);
      Check(done == allowed);
      if (done)
        Check(category.m_entries[e].m_nState == state);
    } else if (step == 1) {
      FittingEntry entry;
      entry.m_nState = 2;
      entry.m_idReference = Key(in.Byte() % 16);
      entry.m_nCategory = category.m_nId;
      category.m_entries.Add(entry);
    } else {
      const int e = references ? in.Byte() % references : -1;
      if (references <= 1)
        continue; // the last reference is never erased
      const bool wasDefault = category.m_entries[e].m_nState == 1;
      const bool moved = RemoveArmatureReference(category, e);
      Check(category.m_entries.GetSize() == references - 1);
      Check(moved == wasDefault);
      if (moved)
        Check(category.m_entries[0].m_nState == 1);
    }
    CheckDefaults(settings);
    CheckAngles(settings, parts);
  }
  return 0;
}

} // namespace fuzz_armature_states
