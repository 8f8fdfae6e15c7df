// Splitting texts into pieces, shared by the text helpers and the comparators.
#pragma once

#include <KyrString.h>

#include <string_view>
#include <vector>

// The pieces between occurrences of any of the separator characters, empty pieces left out.
inline std::vector<KyrStringW> SplitAtAnyOf(const WCHAR* text, const WCHAR* separators) {
  std::vector<KyrStringW> pieces;
  const std::u16string_view t = text ? text : u"";
  const std::u16string_view set = separators ? separators : u"";
  size_t from = 0;
  while (from <= t.size()) {
    size_t at = set.empty() ? std::u16string_view::npos : t.find_first_of(set, from);
    if (at == std::u16string_view::npos) at = t.size();
    if (at > from) pieces.emplace_back(KyrStringW(t.data() + from, static_cast<int>(at - from)));
    from = at + 1;
  }
  return pieces;
}

// The pieces between occurrences of the whole word, empty pieces left out; the text as one
// piece when the word is empty.
inline std::vector<KyrStringW> SplitAtWord(const WCHAR* text, const WCHAR* word) {
  std::vector<KyrStringW> pieces;
  const std::u16string_view t = text ? text : u"";
  const std::u16string_view w = word ? word : u"";
  size_t from = 0;
  while (from <= t.size()) {
    size_t at = w.empty() ? std::u16string_view::npos : t.find(w, from);
    if (at == std::u16string_view::npos) at = t.size();
    if (at > from) pieces.emplace_back(KyrStringW(t.data() + from, static_cast<int>(at - from)));
    from = at + (w.empty() ? 1 : w.size());
  }
  return pieces;
}
