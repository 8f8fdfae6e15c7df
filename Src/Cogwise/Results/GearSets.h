// The user's parameter sets of one calculator kind, kept in the host's set storage under
// the settings section "Cogwise.dll": one entry per set, "Name;id;id;" (a ";" after every
// id), and the name of the set last shown under a second key.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

struct GearParamSet {
  std::u16string name;
  std::vector<int> ids;
  bool operator==(const GearParamSet&) const = default;
};

// Reads one stored entry: the name is the text before the first ";", every further
// token that is a whole decimal number in int range is an id in order; any other token
// (the empty one after the last ";", say) is skipped. False, and set untouched, when the
// name is empty.
bool ReadSetEntry(std::u16string_view entry, GearParamSet& set);
// The entry of a set: its name, ";", then "%d;" of every id.
std::u16string WriteSetEntry(const GearParamSet& set);

// The keys of a calculator class: "SetsList_" and "Active_" followed by its id as a GUID
// text in braces with upper-case digits.
std::u16string GearSetsKey(const CLSID& calculatorClass);
std::u16string GearActiveSetKey(const CLSID& calculatorClass);

// Loads the user sets of a calculator class in the storage's order (replacing sets) and
// the active name (empty when none is stored). Entries that do not read, and entries whose
// name repeats (case ignored) one in taken or an earlier entry's, are skipped. False, with
// nothing loaded, when there is no set storage or the sets key cannot be opened.
bool LoadGearSets(const CLSID& calculatorClass, const std::vector<std::u16string>& taken,
                  std::vector<GearParamSet>& sets, std::u16string& active);
// Writes the user sets in order, and the active name unless it is null; each key on a
// fresh storage object, a key that cannot be opened left as it was. False when the
// storage or a key could not be used.
bool SaveGearSets(const CLSID& calculatorClass, const std::vector<GearParamSet>& sets, const std::u16string* active);
