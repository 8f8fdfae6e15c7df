// Names, standard references, zone lists and paths reach the specification's text readers
// from stored records and drawings. The input is UTF-16LE text; its two halves also serve as a
// pair (template and source, path and base, two names). Results must stay inside the texts,
// and the comparators must answer opposite orders for a pair taken either way.

#include "Specification/SpcCompare.h"
#include "Specification/SpcTextUtils.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_tabulon_text {

namespace {

void Check(bool ok) {
  if (!ok)
    std::abort();
}

int Sign(int v) { return (v > 0) - (v < 0); }

} // namespace

KY_FUZZ_INITIALIZE(fuzz_tabulon_text) {
  AfxSetResourceHandle(::GetModuleHandleW(nullptr));
  return 0;
}

KY_FUZZ_TEST_ONE_INPUT(fuzz_tabulon_text, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  std::u16string units(size / 2, u'\0');
  if (!units.empty())
    std::memcpy(units.data(), data, units.size() * 2);
  // A zero ends the text as it would in a stored string.
  units.resize(std::char_traits<char16_t>::length(units.c_str()));
  const int n = static_cast<int>(units.size());
  const std::u16string first = units.substr(0, units.size() / 2);
  const std::u16string second = units.substr(units.size() / 2);
  const WCHAR* text = units.c_str();

  int start = -1;
  int end = -1;
  if (FindStandardReference(text, &start, &end))
    Check(start >= 0 && start <= end && end < n);
  for (int index : {-1, 0, n / 3, n - 1, n, n + 1}) {
    int out = -5;
    (void)ParseNumberAt(text, index, &out);
    Check(out == -5 || (out >= 0 && out <= n));
    int moved = index;
    (void)SkipNumber(text, moved);
    Check(moved == index || (moved >= 0 && moved <= n));
    int digit = -5;
    SkipToDigit(text, index, &digit);
    Check(digit >= 0 && digit <= n);
  }

  CString name, designation, standard, rest;
  SplitNameAndStandard(text, name, designation, standard, rest);
  Check(name.GetLength() + designation.GetLength() + standard.GetLength() + rest.GetLength() <= n);
  CString merged;
  MergeNameTemplate(merged, first.c_str(), second.c_str(), 0);
  CString path;
  MakeAbsolutePath(path, first.c_str(), second.c_str());
  MakeRelativePath(path, first.c_str(), second.c_str());

  KyrStringW zones;
  (void)SortZoneList(KyrStringW(text), zones);
  KyrStringW work(text);
  (void)StripTwoDigitSuffix(work);
  TrimDesignationSuffix(work);
  RemoveLineBreakMarks(work, KyrStringW(text));
  Check(work.GetLength() <= n);

  int ab = 0;
  int ba = 0;
  const bool decidedAb = CompareStandardNames(first.c_str(), second.c_str(), &ab);
  const bool decidedBa = CompareStandardNames(second.c_str(), first.c_str(), &ba);
  Check(ab == -ba && decidedAb == decidedBa);
  Check(Sign(CompareStandardItemNames(first.c_str(), second.c_str())) ==
        -Sign(CompareStandardItemNames(second.c_str(), first.c_str())));
  return 0;
}

} // namespace fuzz_tabulon_text
