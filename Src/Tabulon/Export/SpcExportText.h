// The texts of an export cell: the stacked-index notation (base|upper|lower|tail) and the
// splitting of a long text over several lines of its column, as the exporter measures it.
#pragma once

#include "Export/SpecificationExport.h"

#include <cstddef>
#include <string>
#include <vector>

// One group of the stacked notation: the base before its first '|', the upper part between the
// first and second '|', the lower part after the second up to the third '|' or the end. closed:
// the third '|' exists. Positions are indices into the text; bars[2] is the text's length when
// the group is open.
struct StackedGroup {
  size_t baseStart = 0;
  size_t bars[3] = {0, 0, 0};
  bool closed = false;
  size_t UpperLength() const { return bars[1] - bars[0] - 1; }
  size_t LowerLength() const { return bars[2] - bars[1] - 1; }
};

// The groups of a text: every run of three '|', and a last group ended by the text after its
// second '|'. A group's base is the text after the previous group's third '|'. Any text is taken:
// '|' at either end, runs of '|' and empty parts give groups with empty parts.
std::vector<StackedGroup> ParseStackedText(const std::u16string& text);

// Whether the text holds an index: true at once with *hasPair when a closed group has both parts,
// or an open group at the end has both; otherwise true when a closed group has exactly one part.
bool HasStackedText(const WCHAR* text, bool* hasPair);

// Splits a text for the column of the given key and display name. mode 1: shortened at blanks
// until TextFits says it fits; mode 2: at the last blank within GetFittingLength; mode 3: at the
// first line break mark ("\n" as two characters). Stacked groups and standard references are never
// broken. 0: split into two parts in *first and *rest; 1: the text stays whole; E_INVALIDARG for a
// missing exporter or output, mode 0 or an empty text; E_FAIL when mode 1 cannot answer or find
// a place to break.
int SplitCellTextFor(int mode, ISpecificationExport* exporter, const WCHAR* key, const WCHAR* display,
                     const std::u16string& text, std::u16string* first, std::u16string* rest);
// The lines of a text split again and again for the column: at line break marks only when
// marksOnly, else at a mark while the rest holds one and by width otherwise (mode 1, mode 2 where
// mode 1 cannot answer), each split as SplitCellTextFor makes it on the rest. A split that leaves no
// shorter rest ends the splitting; the text is one line without an exporter. The text is read once,
// so its lines cost about its length, not its length times their number.
std::vector<std::u16string> SplitCellTextLines(ISpecificationExport* exporter, const WCHAR* key, const WCHAR* display,
                                               const std::u16string& text, bool marksOnly);
