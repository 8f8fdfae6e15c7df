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
    if (!FindStandardReference(reinterpret_cast<const WCHAR*>(text.c_str() + from), &start, &end) || end < start)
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

// A text to split for one column, read once: its counted stacked groups, its unbreakable ranges
// and, for each character, whether a range holds it, starts or ends there, and whether a stacked
// group holds it. Each split reads the rest from an offset `from` that no range holds inside it (a
// line ends only outside every range or at a range's start), and the groups and ranges of that rest
// are the whole text's from there on: splitting a text into its lines reads it once, and each line
// costs about its own length, not the length of the rest behind it.
class TextSplitter {
public:
  TextSplitter(ISpecificationExport* exporter, const WCHAR* key, const WCHAR* display, const std::u16string& text)
      : m_exporter(exporter), m_key(key), m_display(display), m_text(text), m_groups(CountedGroups(text)),
        m_ranges(UnbreakableRanges(text, m_groups)), m_inside(text.size() + 1, 0), m_starts(text.size() + 1, 0),
        m_ends(text.size() + 1, 0), m_stacked(text.size() + 1, 0) {
    for (const Range& range : m_ranges) {
      for (size_t i = range.start; i < range.end; ++i)
        m_inside[i] = 1;
      m_starts[range.start] = 1;
      m_ends[range.end] = 1;
    }
    for (const StackedGroup& group : m_groups)
      for (size_t i = group.bars[0]; i < std::min(group.bars[2] + 1, text.size()); ++i)
        m_stacked[i] = 1;
    for (size_t at = text.find(u"\\n"); at != std::u16string::npos; at = text.find(u"\\n", at + 1))
      m_marks.push_back(at);
  }

  // Whether the rest from `from` holds a line break mark (inside a stacked group or not).
  bool HasMark(size_t from) {
    while (m_nextMark < m_marks.size() && m_marks[m_nextMark] < from)
      ++m_nextMark;
    return m_nextMark < m_marks.size();
  }

  // SplitCellTextFor's answer for the rest from `from` (not empty); the parts as offsets: the first
  // line is [from, *firstEnd), the rest begins at *restFrom.
  int Split(int mode, size_t from, size_t* firstEnd, size_t* restFrom) {
    switch (mode) {
    case 3: return SplitAtMark(from, firstEnd, restFrom);
    case 1: return SplitByFit(from, firstEnd, restFrom);
    case 2: return SplitByLength(from, firstEnd, restFrom);
    default: return 1;
    }
  }

private:
  size_t Size(size_t from) const { return m_text.size() - from; }

  // The parts at a split point p of the rest (a blank, which is dropped, or the start of a range,
  // which goes to the rest): both non-empty, or the text stays whole.
  int PartsAt(size_t from, size_t p, size_t* firstEnd, size_t* restFrom) const {
    if (p < 1 || p + 1 >= Size(from))
      return 1;
    *firstEnd = from + p;
    *restFrom = from + (IsBlank(m_text[from + p]) ? p + 1 : p);
    return 0;
  }

  // The first line break mark of the rest outside every stacked group.
  int SplitAtMark(size_t from, size_t* firstEnd, size_t* restFrom) {
    size_t mark = kNone;
    for (size_t k = m_nextMark; k < m_marks.size(); ++k) {
      const size_t at = m_marks[k];
      if (at >= from && !m_stacked[at] && !m_stacked[at + 1]) {
        mark = at - from;
        break;
      }
    }
    if (mark == kNone || mark < 2 || mark + 2 >= Size(from))
      return 1;
    *firstEnd = from + mark;
    *restFrom = from + mark + 2;
    return 0;
  }

  // The last place at or before limit in the rest where a line may end: a blank outside every
  // range, or the start of a range (on the blank before it when there is one); kNone when there is
  // none after its first character.
  size_t LastBreakAtOrBefore(size_t from, size_t limit) const {
    for (size_t at = std::min(limit, Size(from) - 1); at >= 1; --at) {
      const size_t i = from + at;
      if (IsBlank(m_text[i]) && !m_inside[i])
        return at;
      if (m_starts[i] && !m_inside[i - 1])
        return IsBlank(m_text[i - 1]) ? at - 1 : at;
    }
    return kNone;
  }

  // TextFits for `length` characters of the text from `from`; a stacked index measured as shown.
  int Fits(size_t from, size_t length, bool* answer) const {
    const std::u16string piece = m_text.substr(from, length);
    bool pair = false;
    if (HasStackedText(reinterpret_cast<const WCHAR*>(piece.c_str()), &pair)) {
      const KyrStringW converted = ConvertStackedText(reinterpret_cast<const WCHAR*>(piece.c_str()));
      return m_exporter->TextFits(m_key, m_display, converted, answer);
    }
    return m_exporter->TextFits(m_key, m_display, reinterpret_cast<const WCHAR*>(piece.c_str()), answer);
  }

  int SplitByFit(size_t from, size_t* firstEnd, size_t* restFrom) const {
    const size_t size = Size(from);
    // A text of a few words is measured whole first; a longer one only once every part of it up to
    // its last break fits.
    constexpr size_t kMeasuredWholeFirst = 64;
    bool whole = false;
    if (size <= kMeasuredWholeFirst) {
      if (Fits(from, size, &whole) < 0)
        return E_FAIL;
      if (whole)
        return 1;
    }
    // The longest break whose part before it fits. A part that fits is as long as the column, not
    // as the text: the breaks are searched from the start, doubling, then halving between the last
    // that fit and the first that did not, so a long text costs measures of short parts only.
    if (size < 2)
      return E_FAIL;
    size_t best = kNone; // the longest part found to fit
    // Whether the part before the last break at or before n fits; kNone breaks measure nothing.
    auto fitsUpTo = [&](size_t n, bool& ok) {
      const size_t at = LastBreakAtOrBefore(from, n);
      if (at == kNone) {
        ok = true;
        return true;
      }
      if (Fits(from, at, &ok) < 0)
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
          if (Fits(from, size, &whole) < 0)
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
    return PartsAt(from, best, firstEnd, restFrom);
  }

  // The display text of the whole text, made at the first split by length: each stacked group shown
  // by its wider part; m_fullAt maps its characters back. The rest from an offset shows the same
  // characters from the first that maps to the offset or after it.
  void MakeShown() {
    if (m_shownMade)
      return;
    m_shownMade = true;
    size_t from = 0;
    for (const StackedGroup& group : m_groups) {
      for (size_t i = from; i < group.bars[0]; ++i) {
        m_shown += m_text[i];
        m_fullAt.push_back(i);
      }
      const std::u16string upper = m_text.substr(group.bars[0] + 1, group.UpperLength());
      const std::u16string lower = m_text.substr(group.bars[1] + 1, group.LowerLength());
      const int upperFit = upper.empty() ? 0 : m_exporter->GetFittingLength(m_key, m_display, upper.c_str());
      const int lowerFit = lower.empty() ? 0 : m_exporter->GetFittingLength(m_key, m_display, lower.c_str());
      const bool takeUpper = upperFit != lowerFit ? upperFit > lowerFit : upper.size() > lower.size();
      const size_t partStart = takeUpper ? group.bars[0] + 1 : group.bars[1] + 1;
      const size_t partLength = takeUpper ? upper.size() : lower.size();
      for (size_t i = 0; i < partLength; ++i) {
        m_shown += m_text[partStart + i];
        m_fullAt.push_back(partStart + i);
      }
      from = std::min(group.bars[2] + 1, m_text.size());
    }
    for (size_t i = from; i < m_text.size(); ++i) {
      m_shown += m_text[i];
      m_fullAt.push_back(i);
    }
  }

  int SplitByLength(size_t from, size_t* firstEnd, size_t* restFrom) {
    MakeShown();
    while (m_shownFrom < m_fullAt.size() && m_fullAt[m_shownFrom] < from)
      ++m_shownFrom;
    const size_t shownSize = m_fullAt.size() - m_shownFrom;
    const int fitting =
        m_exporter->GetFittingLength(m_key, m_display, reinterpret_cast<const WCHAR*>(m_shown.c_str() + m_shownFrom));
    if (fitting >= static_cast<int>(shownSize))
      return 1;
    // A negative answer fits nothing; the limit in the full text is capped at its last character.
    const size_t size = Size(from);
    const size_t limit = shownSize == 0 ? 0 : m_fullAt[m_shownFrom + static_cast<size_t>(std::max(fitting, 0))] - from;
    size_t at = LastBreakAtOrBefore(from, std::min(limit, size - 1));
    if (at == kNone) {
      // An over-long word stays whole: the first blank or range end after the limit.
      for (size_t i = limit + 1; i < size; ++i) {
        const size_t j = from + i;
        if ((IsBlank(m_text[j]) || m_ends[j]) && !m_inside[j]) {
          at = i;
          break;
        }
      }
    }
    if (at == kNone)
      return 1;
    return PartsAt(from, at, firstEnd, restFrom);
  }

  ISpecificationExport* m_exporter;
  const WCHAR* m_key;
  const WCHAR* m_display;
  const std::u16string& m_text;
  std::vector<StackedGroup> m_groups;
  std::vector<Range> m_ranges;
  std::vector<char> m_inside;  // a range holds the character
  std::vector<char> m_starts;  // a range starts at it
  std::vector<char> m_ends;    // a range ends just before it
  std::vector<char> m_stacked; // a stacked group holds it
  std::vector<size_t> m_marks; // where each line break mark starts
  size_t m_nextMark = 0;       // the first mark at or after the last offset asked
  bool m_shownMade = false;
  std::u16string m_shown;
  std::vector<size_t> m_fullAt;
  size_t m_shownFrom = 0; // the first shown character at or after the last offset split by length
};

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
  TextSplitter splitter(exporter, key, display, text);
  size_t firstEnd = 0;
  size_t restFrom = 0;
  const int result = splitter.Split(mode, 0, &firstEnd, &restFrom);
  if (result == 0) {
    *first = text.substr(0, firstEnd);
    *rest = text.substr(restFrom);
  }
  return result;
}

std::vector<std::u16string> SplitCellTextLines(ISpecificationExport* exporter, const WCHAR* key, const WCHAR* display,
                                               const std::u16string& text, bool marksOnly) {
  std::vector<std::u16string> lines;
  if (!exporter || text.empty()) {
    lines.push_back(text);
    return lines;
  }
  TextSplitter splitter(exporter, key, display, text);
  size_t from = 0;
  while (from < text.size()) {
    size_t firstEnd = 0;
    size_t restFrom = 0;
    int result = 1;
    if (marksOnly || splitter.HasMark(from))
      result = splitter.Split(3, from, &firstEnd, &restFrom);
    if (!marksOnly && result != 0) {
      result = splitter.Split(1, from, &firstEnd, &restFrom);
      if (result < 0)
        result = splitter.Split(2, from, &firstEnd, &restFrom);
    }
    // Both parts are not empty and the rest is shorter (PartsAt and the mark's split see to it).
    if (result != 0 || firstEnd <= from || restFrom <= from || restFrom >= text.size())
      break;
    lines.push_back(text.substr(from, firstEnd - from));
    from = restFrom;
  }
  lines.push_back(text.substr(from));
  return lines;
}
