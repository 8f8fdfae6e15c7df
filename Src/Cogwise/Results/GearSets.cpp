/*
 * Turns the parameter sets of a calculator class into text entries of the host's storage and back.
 * OpenStorage gives LoadGearSets and SaveGearSets an object for one key, which they must release;
 * the list of sets and the active name each get their own. Loading passes every entry through
 * ReadSetEntry and keeps it only when its name is new. Saving clears the key and adds one
 * WriteSetEntry text per set, so the order of the sets lives in the order of the entries.
 */
#include "Results/GearSets.h"

#include <KyManagers.h>
#include <KySetStorage.h>

#include <climits>
#include <cstdio>

namespace {

// Both keys of a calculator class are opened in this section, so sets stored under another section
// name would not be found.
constexpr const WCHAR* kSection = u"Cogwise.dll";

// A whole decimal number ("-" allowed) in int range, and nothing else.
bool ReadId(std::u16string_view token, int& id) {
  size_t i = 0;
  const bool negative = !token.empty() && token[0] == u'-';
  if (negative)
    i = 1;
  // An empty token or a lone "-" has no digits and fails here. Ten digits at most keep value far
  // inside long long: "2147483648" passes this test and fails the range test below, while
  // "-2147483648" is accepted.
  if (i == token.size() || token.size() - i > 10)
    return false;
  long long value = 0;
  for (; i < token.size(); ++i) {
    if (token[i] < u'0' || token[i] > u'9')
      return false;
    value = value * 10 + (token[i] - u'0');
  }
  if (negative)
    value = -value;
  if (value < INT_MIN || value > INT_MAX)
    return false;
  id = static_cast<int>(value);
  return true;
}

std::u16string GuidText(const CLSID& id) {
  // The text needs 39 places: 32 digits, 4 hyphens, 2 braces and the terminating zero. It is plain
  // ASCII, so each char can be widened on its own.
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(id.Data1), id.Data2, id.Data3, id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3],
                id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

bool SameName(const std::u16string& a, const std::u16string& b) { return lstrcmpiW(a.c_str(), b.c_str()) == 0; }

// A fresh storage object opened on the key; null when there is none or the key cannot be used.
IKySetStorage* OpenStorage(const std::u16string& key) {
  if (!gpKyObjManager)
    return nullptr;
  IKyObject* object = nullptr;
  if (FAILED(gpKyObjManager->createObject(&object, CLSID_KySetStorage, 0)) || !object)
    return nullptr;
  void* storage = nullptr;
  const HRESULT hr = object->QueryInterface(IID_IKySetStorage, &storage);
  // QueryInterface took its own reference, so the first one is given up whether or not the
  // interface was found.
  object->Release();
  if (FAILED(hr) || !storage)
    return nullptr;
  IKySetStorage* result = static_cast<IKySetStorage*>(storage);
  if (FAILED(result->open(kSection, key.c_str()))) {
    result->Release();
    return nullptr;
  }
  return result;
}

} // namespace

bool ReadSetEntry(std::u16string_view entry, GearParamSet& set) {
  const size_t end = entry.find(u';');
  if (end == 0 || entry.empty())
    return false;
  GearParamSet read;
  read.name = std::u16string(entry.substr(0, end));
  // Without a ";" the whole entry is the name and the loop has nothing to read. "A;5;x;7;" starts
  // at 2 and gives the ids 5 and 7.
  size_t start = end == std::u16string_view::npos ? entry.size() : end + 1;
  while (start < entry.size()) {
    size_t next = entry.find(u';', start);
    if (next == std::u16string_view::npos)
      next = entry.size();
    int id = 0;
    if (ReadId(entry.substr(start, next - start), id))
      read.ids.push_back(id);
    start = next + 1;
  }
  set = std::move(read);
  return true;
}

// The name is written unchecked; CdlgSetEdit::OnOK refuses one with a ";", where ReadSetEntry
// would cut it. "Box" with the ids 5 and 8 becomes "Box;5;8;".
std::u16string WriteSetEntry(const GearParamSet& set) {
  std::u16string text = set.name + u";";
  for (int id : set.ids) {
    const std::string number = std::to_string(id);
    text.append(number.begin(), number.end());
    text += u';';
  }
  return text;
}

std::u16string GearSetsKey(const CLSID& calculatorClass) { return u"SetsList_" + GuidText(calculatorClass); }
std::u16string GearActiveSetKey(const CLSID& calculatorClass) { return u"Active_" + GuidText(calculatorClass); }

bool LoadGearSets(const CLSID& calculatorClass, const std::vector<std::u16string>& taken,
                  std::vector<GearParamSet>& sets, std::u16string& active) {
  sets.clear();
  active.clear();
  IKySetStorage* storage = OpenStorage(GearSetsKey(calculatorClass));
  if (!storage)
    return false;
  KyrArray<KyrStringW> entries;
  storage->getEntries(entries, -1, 0);
  storage->Release();
  // Grows with each set that is kept, so the first of several equal names wins: "Teeth" followed
  // by "TEETH" leaves "Teeth".
  std::vector<std::u16string> names = taken;
  for (int i = 0; i < entries.GetSize(); ++i) {
    const WCHAR* text = entries[i];
    GearParamSet set;
    if (!ReadSetEntry(text ? std::u16string_view(text) : std::u16string_view(), set))
      continue;
    bool repeated = false;
    for (const std::u16string& name : names)
      repeated = repeated || SameName(name, set.name);
    if (repeated)
      continue;
    names.push_back(set.name);
    sets.push_back(std::move(set));
  }
  // An active key that cannot be opened is no failure: the sets count as loaded and active stays
  // empty.
  if (IKySetStorage* activeStorage = OpenStorage(GearActiveSetKey(calculatorClass))) {
    KyrArray<KyrStringW> stored;
    if (SUCCEEDED(activeStorage->getEntries(stored, -1, 0)) && stored.GetSize() > 0 && stored[0])
      active = static_cast<const WCHAR*>(stored[0]);
    activeStorage->Release();
  }
  return true;
}

bool SaveGearSets(const CLSID& calculatorClass, const std::vector<GearParamSet>& sets, const std::u16string* active) {
  IKySetStorage* storage = OpenStorage(GearSetsKey(calculatorClass));
  if (!storage)
    return false;
  // After a failed clear or addEntry the remaining entries are skipped. The active name is still
  // tried, but the result stays false.
  bool written = SUCCEEDED(storage->clear(0));
  for (const GearParamSet& set : sets)
    written = written && SUCCEEDED(storage->addEntry(WriteSetEntry(set).c_str(), 0));
  storage->Release();
  if (!active)
    return written;
  IKySetStorage* activeStorage = OpenStorage(GearActiveSetKey(calculatorClass));
  if (!activeStorage)
    return false;
  const bool activeWritten =
      SUCCEEDED(activeStorage->clear(0)) && SUCCEEDED(activeStorage->addEntry(active->c_str(), 0));
  activeStorage->Release();
  return written && activeWritten;
}
