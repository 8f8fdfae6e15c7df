// The texts of an export cell (SpcExportText.h).

#include "Export/SpcExportText.h"

#include "Export/SpcFormattedText.h"
#include "Specification/SpcTextUtils.h"

#include <algorithm>
#include <utility>

namespace {

constexpr char16_t kBar = u'|';
constexpr size_t kNone = static_cast<size_t>(-1);

// A span of the text that a line must not end inside: [start, end).
struct Range {
  size_t start;
  size_t end;
};

bool Inside(const std::vector<Range>& ranges, size_t at) {
  for (const Range& range : ranges)
    if (at >= range.start && at < range.end)
      return true;
  return false;
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// The stacked groups that count (closed ones, and an open last one with both parts) as ranges from
// the first '|' through the third (or to the end).
std::vector<StackedGroup> CountedGroups(const std::u16string& text) {
  std::vector<StackedGroup> groups = ParseStackedText(text);
  if (!groups.empty() && !groups.back().closed &&
      (groups.back().UpperLength() == 0 || groups.back().LowerLength() == 0))
    groups.pop_back();
  return groups;
}

// The unbreakable ranges: the stacked groups and every standard reference outside them.
std::vector<Range> UnbreakableRanges(const std::u16string& text, const std::vector<StackedGroup>& groups) {
  std::vector<Range> ranges;
  for (const StackedGroup& group : groups)
    ranges.push_back({group.bars[0], std::min(group.bars[2] + 1, text.size())});
  for (size_t from = 0; from < text.size();) {
    int start = 0;
    int end = 0;
    const std::u16string tail = text.substr(from);
    if (!FindStandardReference(reinterpret_cast<const WCHAR*>(tail.c_str()), &start, &end) || end < start)
      break;
    const size_t s = from + static_cast<size_t>(std::max(start, 0));
    const size_t e = std::min(from + static_cast<size_t>(end) + 1, text.size());
    if (e <= s)
      break;
    ranges.push_back({s, e});
    from = e;
  }
  return ranges;
}

// The first line break mark outside every stacked group; kNone when there is none.
size_t FindBreakMark(const std::u16string& text, const std::vector<StackedGroup>& groups) {
  std::vector<Range> stacked;
  for (const StackedGroup& group : groups)
    stacked.push_back({group.bars[0], std::min(group.bars[2] + 1, text.size())});
  for (size_t at = text.find(u"\\n"); at != std::u16string::npos; at = text.find(u"\\n", at + 1))
    if (!Inside(stacked, at) && !Inside(stacked, at + 1))
      return at;
  return kNone;
}

// The parts at a split point p (a blank, which is dropped, or the start of a range, which goes to
// the rest): both non-empty, or the text stays whole.
int PartsAt(const std::u16string& text, size_t p, std::u16string* first, std::u16string* rest) {
  if (p < 1 || p + 1 >= text.size())
    return 1;
  *first = text.substr(0, p);
  *rest = text.substr(IsBlank(text[p]) ? p + 1 : p);
  if (first->empty() || rest->empty())
    return 1;
  return 0;
}

// The last place at or before limit where a line may end: a blank outside every range, or the
// start of a range; kNone when there is none after the first character.
size_t LastBreakAtOrBefore(const std::u16string& text, const std::vector<Range>& ranges, size_t limit) {
  for (size_t at = std::min(limit, text.size() - 1); at >= 1; --at) {
    if (IsBlank(text[at]) && !Inside(ranges, at))
      return at;
    // Just before a range: on the blank before it when there is one.
    for (const Range& range : ranges)
      if (range.start == at && !Inside(ranges, at - 1))
        return IsBlank(text[at - 1]) ? at - 1 : at;
  }
  return kNone;
}

int SplitMode1(ISpecificationExport* exporter, const WCHAR* key, const WCHAR* display, const std::u16string& text,
               const std::vector<Range>& ranges, std::u16string* first, std::u16string* rest) {
  auto fits = [&](const std::u16string& piece, bool* answer) {
    bool pair = false;
    if (HasStackedText(reinterpret_cast<const WCHAR*>(piece.c_str()), &pair)) {
      const KyrStringW converted = ConvertStackedText(reinterpret_cast<const WCHAR*>(piece.c_str()));
      return exporter->TextFits(key, display, converted, answer);
    }
    return exporter->TextFits(key, display, reinterpret_cast<const WCHAR*>(piece.c_str()), answer);
  };
  // A text of a few words is measured whole first; a longer one only once every part of it up to
  // its last break fits.
  constexpr size_t kMeasuredWholeFirst = 64;
  bool whole = false;
  if (text.size() <= kMeasuredWholeFirst) {
    if (fits(text, &whole) < 0)
      return E_FAIL;
    if (whole)
      return 1;
  }
  // The longest break whose part before it fits. A part that fits is as long as the column, not as
  // the text: the breaks are searched from the start, doubling, then halving between the last that
  // fit and the first that did not, so a long text costs measures of short parts only (walking back
  // from its end measured nearly the whole text at every break, and wrapping it took the square of
  // its length and more).
  const size_t size = text.size();
  if (size < 2)
    return E_FAIL;
  size_t best = kNone; // the longest part found to fit
  // Whether the part before the last break at or before n fits; kNone breaks measure nothing.
  auto fitsUpTo = [&](size_t n, bool& ok) {
    const size_t at = LastBreakAtOrBefore(text, ranges, n);
    if (at == kNone) {
      ok = true;
      return true;
    }
    if (fits(text.substr(0, at), &ok) < 0)
      return false;
    if (ok && (best == kNone || at > best))
      best = at;
    return true;
  };
  size_t good = 0;       // every n up to it fits
  size_t bad = size - 1; // the last n to try
  for (size_t n = 8;; n *= 2) {
    const size_t tried = std::min(n, size - 1);
    bool ok = false;
    if (!fitsUpTo(tried, ok))
      return E_FAIL;
    if (!ok) {
      bad = tried;
      break;
    }
    good = tried;
    if (tried == size - 1) {
      if (size > kMeasuredWholeFirst) {
        if (fits(text, &whole) < 0)
          return E_FAIL;
        if (whole)
          return 1;
      }
      break;
    }
  }
  // The last n that fits lies in [good, bad).
  while (good < bad && good + 1 < bad) {
    const size_t middle = good + (bad - good) / 2;
    bool ok = false;
    if (!fitsUpTo(middle, ok))
      return E_FAIL;
    if (ok)
      good = middle;
    else
      bad = middle;
  }
  if (best == kNone || best >= size)
    return E_FAIL;
  return PartsAt(text, best, first, rest);
}

int SplitMode2(ISpecificationExport* exporter, const WCHAR* key, const WCHAR* display, const std::u16string& text,
               const std::vector<StackedGroup>& groups, const std::vector<Range>& ranges, std::u16string* first,
               std::u16string* rest) {
  // The display text: each stacked group shown by its wider part; fullAt maps its characters back.
  std::u16string shown;
  std::vector<size_t> fullAt;
  size_t from = 0;
  for (const StackedGroup& group : groups) {
    for (size_t i = from; i < group.bars[0]; ++i) {
      shown += text[i];
      fullAt.push_back(i);
    }
    const std::u16string upper = text.substr(group.bars[0] + 1, group.UpperLength());
    const std::u16string lower = text.substr(group.bars[1] + 1, group.LowerLength());
    const int upperFit = upper.empty() ? 0 : exporter->GetFittingLength(key, display, upper.c_str());
    const int lowerFit = lower.empty() ? 0 : exporter->GetFittingLength(key, display, lower.c_str());
    const bool takeUpper = upperFit != lowerFit ? upperFit > lowerFit : upper.size() > lower.size();
    const size_t partStart = takeUpper ? group.bars[0] + 1 : group.bars[1] + 1;
    const size_t partLength = takeUpper ? upper.size() : lower.size();
    for (size_t i = 0; i < partLength; ++i) {
      shown += text[partStart + i];
      fullAt.push_back(partStart + i);
    }
    from = std::min(group.bars[2] + 1, text.size());
  }
  for (size_t i = from; i < text.size(); ++i) {
    shown += text[i];
    fullAt.push_back(i);
  }
  const int fitting = exporter->GetFittingLength(key, display, shown.c_str());
  if (fitting >= static_cast<int>(shown.size()))
    return 1;
  // A negative answer fits nothing; the limit in the full text is capped at its last character.
  const size_t limit = fullAt.empty() ? 0 : fullAt[static_cast<size_t>(std::max(fitting, 0))];
  size_t at = LastBreakAtOrBefore(text, ranges, std::min(limit, text.size() - 1));
  if (at == kNone) {
    // An over-long word stays whole: the first blank or range end after the limit.
    for (size_t i = limit + 1; i < text.size(); ++i) {
      if (IsBlank(text[i]) && !Inside(ranges, i)) {
        at = i;
        break;
      }
      bool rangeEnd = false;
      for (const Range& range : ranges)
        rangeEnd = rangeEnd || (range.end == i && !Inside(ranges, i));
      if (rangeEnd) {
        at = i;
        break;
      }
    }
  }
  if (at == kNone)
    return 1;
  return PartsAt(text, at, first, rest);
}

} // namespace

std::vector<StackedGroup> ParseStackedText(const std::u16string& text) {
  std::vector<StackedGroup> groups;
  StackedGroup group;
  int bars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != kBar)
      continue;
    group.bars[bars++] = i;
    if (bars == 3) {
      group.closed = true;
      groups.push_back(group);
      group = StackedGroup();
      group.baseStart = i + 1;
      bars = 0;
    }
  }
  if (bars == 2) {
    group.bars[2] = text.size();
    groups.push_back(group);
  }
  return groups;
}

bool HasStackedText(const WCHAR* text, bool* hasPair) {
  if (hasPair)
    *hasPair = false;
  if (!text)
    return false;
  const std::u16string value(text);
  bool single = false;
  for (const StackedGroup& group : ParseStackedText(value)) {
    const bool upper = group.UpperLength() > 0;
    const bool lower = group.LowerLength() > 0;
    if (upper && lower) {
      if (hasPair)
        *hasPair = true;
      return true;
    }
    if (group.closed && upper != lower)
      single = true;
  }
  return single;
}

int SplitCellTextFor(int mode, ISpecificationExport* exporter, const WCHAR* key, const WCHAR* display,
                     const std::u16string& text, std::u16string* first, std::u16string* rest) {
  if (!exporter || !first || !rest || mode == 0 || text.empty())
    return E_INVALIDARG;
  const std::vector<StackedGroup> groups = CountedGroups(text);
  const std::vector<Range> ranges = UnbreakableRanges(text, groups);
  switch (mode) {
  case 3: {
    const size_t mark = FindBreakMark(text, groups);
    if (mark == kNone || mark < 2 || mark + 2 >= text.size())
      return 1;
    *first = text.substr(0, mark);
    *rest = text.substr(mark + 2);
    return 0;
  }
  case 1: return SplitMode1(exporter, key, display, text, ranges, first, rest);
  case 2: return SplitMode2(exporter, key, display, text, groups, ranges, first, rest);
  default: return 1;
  }
}
