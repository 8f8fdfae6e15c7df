// The user parameter sets come back from the settings, which anyone may edit: any list of
// entries must load without a crash, every loaded set must have a name that no other set
// (nor the base set) has, and a set written back must read as the same set.

#include "Results/GearSets.h"

#include <KyManagers.h>
#include <KyTypHost.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_gear_sets {

namespace {

constexpr CLSID kClass = {0x00000008, 0x000A, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0, 0, 0, 0}};

bool SameName(const std::u16string& a, const std::u16string& b) { return lstrcmpiW(a.c_str(), b.c_str()) == 0; }

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_gear_sets, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  // Pairs of bytes are UTF-16 code units; a line feed ends an entry.
  std::vector<std::u16string> entries(1);
  for (size_t i = 0; i + 1 < size; i += 2) {
    const char16_t unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (unit == u'\n')
      entries.emplace_back();
    else if (unit != 0)
      entries.back() += unit;
  }
  for (const std::u16string& entry : entries) {
    GearParamSet set;
    if (!ReadSetEntry(entry, set))
      continue;
    if (set.name.empty() || set.name.find(u';') != std::u16string::npos)
      std::abort();
    GearParamSet again;
    if (!ReadSetEntry(WriteSetEntry(set), again) || !(again == set))
      std::abort();
  }

  kytyp::ResetHost();
  kytyp::ImportSettings(
      {kytyp::SectionImage{u"Cogwise.dll", {kytyp::SettingImage{GearSetsKey(kClass), false, 0, {}, true, entries}}}});
  const std::vector<std::u16string> taken{u"All parameters"};
  std::vector<GearParamSet> sets;
  std::u16string active;
  if (!LoadGearSets(kClass, taken, sets, active) || sets.size() > entries.size())
    std::abort();
  for (size_t i = 0; i < sets.size(); ++i) {
    if (sets[i].name.empty() || SameName(sets[i].name, taken[0]))
      std::abort();
    for (size_t j = 0; j < i; ++j)
      if (SameName(sets[i].name, sets[j].name))
        std::abort();
  }
  // Saved and loaded again, the sets come back as they were.
  std::vector<GearParamSet> reread;
  if (!SaveGearSets(kClass, sets, &active) || !LoadGearSets(kClass, taken, reread, active) || !(reread == sets))
    std::abort();
  return 0;
}

} // namespace fuzz_gear_sets
