// Comparators of standard references and standard-item names.
//
// Each comparison is a chain of keys taken from each text on its own, so that the order is
// the same whichever text comes first and sorting can rely on it.

#include "Specification/SpcCompare.h"

#include "Specification/SpcFields.h"
#include "Specification/SpcMergeSort.h"
#include "Specification/SpcTextUtils.h"
#include "resource.h"

#include <kyrtempl.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

enum Family { kGost = 0, kOst = 1, kOther = 2 };

// The reference words in the UI language.
struct Words {
  CString gost;
  CString ost;
  CString gostR;
  CString gostRIso;
};

Words LoadWords() {
  Words w;
  w.gost.LoadString(IDS_STD_GOST);
  w.ost.LoadString(IDS_STD_OST);
  w.gostR.LoadString(IDS_STD_GOST_R);
  w.gostRIso.LoadString(IDS_STD_GOST_R_ISO);
  return w;
}

bool Begins(const CString& text, const CString& prefix) {
  return !prefix.IsEmpty() && text.Left(prefix.GetLength()) == prefix;
}

template <class T> int Order(T a, T b) { return a < b ? -1 : (b < a ? 1 : 0); }

// Numbers of standards are equal within 1e-5. Compared on that grid, equality stays transitive
// (a chain of values each within the tolerance of the next would not be); decimals written with
// up to five places compare exactly as with the tolerance.
int OrderWithinTolerance(double a, double b) { return Order(std::round(a * 1e5), std::round(b * 1e5)); }

double NumberOf(LPCWSTR text) { return ParseNumberAt(text, 0, nullptr); }

Family FamilyOf(const CString& text, const Words& w) {
  if (Begins(text, w.gost))
    return kGost;
  if (Begins(text, w.ost))
    return kOst;
  return kOther;
}

int CompareGost(const CString& a, const CString& b, const Words& w) {
  auto rank = [&w](const CString& t) { return Begins(t, w.gostRIso) ? 0 : Begins(t, w.gostR) ? 1 : 2; };
  const int ra = rank(a);
  const int rb = rank(b);
  if (ra != rb)
    return Order(ra, rb);
  const int prefix = (ra == 0 ? w.gostRIso : ra == 1 ? w.gostR : w.gost).GetLength();
  CString restA = a.Mid(prefix);
  CString restB = b.Mid(prefix);
  restA.Trim();
  restB.Trim();
  const bool dashA = restA.Find(u'-') >= 0;
  const bool dashB = restB.Find(u'-') >= 0;
  if (dashA != dashB)
    return dashA ? -1 : 1;
  if (!dashA)
    return OrderWithinTolerance(NumberOf(restA), NumberOf(restB));

  KyrArray<KyrStringW, const WCHAR*> partsA;
  KyrArray<KyrStringW, const WCHAR*> partsB;
  KyrStringW(restA).Split(u"-", partsA);
  KyrStringW(restB).Split(u"-", partsB);
  if (partsA.GetSize() != partsB.GetSize())
    return Order(partsA.GetSize(), partsB.GetSize());
  for (int i = 0; i < partsA.GetSize(); ++i) {
    const bool emptyA = partsA[i].IsEmpty();
    const bool emptyB = partsB[i].IsEmpty();
    if (emptyA != emptyB)
      return emptyA ? -1 : 1;
    if (emptyA)
      continue;
    if (const int c = OrderWithinTolerance(NumberOf(partsA[i]), NumberOf(partsB[i])))
      return c;
  }
  return 0;
}

// Up to three numbers of an OST reference from position p: "12-80" gives 12, 80, 0.
struct OstNumbers {
  double n[3];
};

OstNumbers ReadOstNumbers(const CString& text, int p) {
  OstNumbers numbers{};
  numbers.n[0] = ParseNumberAt(text, p, nullptr);
  for (int round = 1; round < 3; ++round) {
    SkipNumber(text, p);
    SkipBlanks(text, p);
    if (p < text.GetLength() && text[p] == u'-') {
      ++p;
      numbers.n[round] = ParseNumberAt(text, p, nullptr);
    }
  }
  return numbers;
}

int CompareOst(const CString& a, const CString& b, const Words& w) {
  const CString one = w.ost + u" 1 ";
  const int ra = Begins(a, one) ? 0 : 1;
  const int rb = Begins(b, one) ? 0 : 1;
  if (ra != rb)
    return Order(ra, rb);
  const int prefix = (ra == 0 ? one : w.ost).GetLength();
  const OstNumbers na = ReadOstNumbers(a, prefix);
  const OstNumbers nb = ReadOstNumbers(b, prefix);
  for (int i = 0; i < 3; ++i)
    if (const int c = Order(na.n[i], nb.n[i]))
      return c;
  return 0;
}

// Index of the name's standard reference: the first "GOST" word, else the first "OST" word.
int ReferenceIndex(const CString& name, const Words& w) {
  const int gost = w.gost.IsEmpty() ? -1 : name.Find(w.gost);
  if (gost >= 0)
    return gost;
  return w.ost.IsEmpty() ? -1 : name.Find(w.ost);
}

std::u16string_view FirstWord(const CString& name) {
  const int blank = name.Find(u' ');
  return std::u16string_view(name.GetString(), static_cast<size_t>(blank < 0 ? name.GetLength() : blank));
}

bool IsMultiplicationSign(WCHAR c) { return c == u'x' || c == u'X' || c == u'х' || c == u'Х'; }

int FindMultiplicationSign(const CString& text, int from) {
  for (int i = from; i < text.GetLength(); ++i)
    if (IsMultiplicationSign(text[i]))
      return i;
  return -1;
}

// The dimensions of a standard item, read from its name without the reference.
struct Dimensions {
  int parenthesised = 0; // the first number is 0 and '(' follows it: sorts after the others
  double first = 0;
  double second = 0; // usually the diameter
  double length = 1.7e307;
  double middle = 1.7e307;
  double third = 0;
};

Dimensions ReadDimensions(const CString& name) {
  Dimensions d;
  const int length = name.GetLength();
  const int wordEnd = name.Find(u' ') < 0 ? length : name.Find(u' ');
  int p = wordEnd;
  d.first = ParseNumberAt(name, wordEnd, &p);
  const WCHAR next = p < length ? name[p] : 0;
  d.parenthesised = d.first == 0 && next == u'(' ? 1 : 0;

  int q = p;
  const bool separated = next == u' ' || next == u'-' || next == u'#' || next == u'/' || IsMultiplicationSign(next);
  if (separated) {
    d.second = d.first;
    d.third = 0;
  } else {
    // «М12»: the first number is 0 and the diameter follows the letter.
    int digit = p;
    SkipToDigit(name, p, &digit);
    q = digit;
    d.second = ParseNumberAt(name, digit, &q);
    d.third = d.first;
  }

  const int sign1 = FindMultiplicationSign(name, q);
  if (sign1 >= 0) {
    int r = sign1 + 1;
    const double value1 = ParseNumberAt(name, sign1 + 1, &r);
    const int sign2 = FindMultiplicationSign(name, r);
    if (sign2 >= 0) {
      d.length = ParseNumberAt(name, sign2 + 1, nullptr);
      d.middle = value1;
    } else {
      d.length = value1;
    }
  }
  return d;
}

bool CompareStandardNamesWith(const CString& textA, const CString& textB, int* order, const Words& w) {
  const Family fa = FamilyOf(textA, w);
  const Family fb = FamilyOf(textB, w);
  int result = 0;
  bool decided = true;
  if (fa != fb) {
    result = Order(fa, fb);
    decided = false;
  } else if (fa == kGost) {
    result = CompareGost(textA, textB, w);
  } else if (fa == kOst) {
    result = CompareOst(textA, textB, w);
  } else {
    decided = textA == textB;
  }
  if (order)
    *order = result;
  return decided;
}

} // namespace

bool CompareStandardNames(LPCWSTR a, LPCWSTR b, int* order) {
  return CompareStandardNamesWith(CString(a), CString(b), order, LoadWords());
}

int CompareStandardItemNames(LPCWSTR nameA, LPCWSTR nameB) {
  const CString a(nameA);
  const CString b(nameB);
  const Words w = LoadWords();
  const int refA = ReferenceIndex(a, w);
  const int refB = ReferenceIndex(b, w);
  if ((refA < 0) != (refB < 0))
    return refA < 0 ? 1 : -1;

  int standardOrder = 0;
  if (refA >= 0) {
    const bool sameKind = CompareStandardNamesWith(a.Mid(refA), b.Mid(refB), &standardOrder, w);
    // GOST items before OST items, whatever their words.
    if (!sameKind && standardOrder != 0)
      return standardOrder;
  }

  const std::u16string_view wordA = FirstWord(a);
  const std::u16string_view wordB = FirstWord(b);
  if (const int c = wordA.compare(wordB))
    return c < 0 ? -1 : 1;
  if (standardOrder != 0)
    return standardOrder;

  const Dimensions da = ReadDimensions(refA >= 0 ? a.Left(refA) : a);
  const Dimensions db = ReadDimensions(refB >= 0 ? b.Left(refB) : b);
  if (const int c = Order(da.parenthesised, db.parenthesised))
    return c;
  if (const int c = Order(da.first, db.first))
    return c;
  if (const int c = Order(da.second, db.second))
    return c;
  if (const int c = Order(da.length, db.length))
    return c;
  if (const int c = Order(da.middle, db.middle))
    return c;
  return Order(da.third, db.third);
}

// ---- Records ----

namespace {

// The field as text; empty when the record or the field is missing.
KyrStringW FieldText(IRecord* record, int fieldId) {
  KYRVariant value;
  if (!record || !record->GetValue(fieldId, value))
    return KyrStringW();
  return value.ToString();
}

// The Position when it is an integer.
bool IntegerPosition(IRecord* record, LONG& position) {
  KYRVariant value;
  if (!record->GetValue(SPC_FIELD_POSITION, value) || value.GetType() != KYRVT_INT)
    return false;
  position = value.GetInt();
  return true;
}

bool IsDocumentRecord(IRecord* record) {
  KYRVariant value;
  return record && record->GetValue(SPC_FIELD_PARTITION, value) && value.GetType() == KYRVT_INT && value.GetInt() == 0;
}

// The rest of a Mark from index c on, without its leading variant characters.
KyrStringW VariantSuffix(const KyrStringW& mark, int c) {
  KyrStringW rest = mark.GetLength() > c ? mark.Mid(c) : KyrStringW();
  rest.TrimLeft(u" -0123456789");
  return rest;
}

// A Mark's place among the variants of one base designation. A Mark whose rest behind its
// last '-' is a variant number is a variant of the base before that '-': for documents
// (Partition 0) a suffix such as "SB" must follow the number and belongs to the group, for
// other records nothing may follow it. Every other Mark stands for itself.
struct MarkKey {
  bool variant = false;
  KyrStringW group;  // the base designation, with a document's suffix: "X.001 SB"
  KyrStringW suffix; // what follows a document's variant number
};

MarkKey KeyOfMark(IRecord* record, const KyrStringW& mark) {
  MarkKey key;
  const int c = mark.ReverseFind(u'-');
  if (c <= 0)
    return key;
  key.suffix = VariantSuffix(mark, c);
  if (IsDocumentRecord(record) == key.suffix.IsEmpty())
    return key;
  key.variant = true;
  key.group = mark.Left(c);
  if (!key.suffix.IsEmpty()) {
    key.group += u' ';
    key.group += key.suffix;
  }
  return key;
}

} // namespace

int ComparePositions(IRecord* a, IRecord* b) {
  if (!a)
    return b ? -1 : 0;
  if (!b)
    return 1;
  LONG positionA = 0;
  LONG positionB = 0;
  const bool integerA = IntegerPosition(a, positionA);
  const bool integerB = IntegerPosition(b, positionB);
  if (!integerA)
    return integerB ? -1 : 0;
  if (!integerB)
    return 1;
  // The difference of two 32-bit numbers needs 33 bits; its sign is what sorting reads.
  const LONGLONG difference = static_cast<LONGLONG>(positionA) - positionB;
  return difference > INT_MAX ? INT_MAX : difference < INT_MIN ? INT_MIN : static_cast<int>(difference);
}

int CompareMarks(IRecord* a, IRecord* b) {
  const KyrStringW markA = FieldText(a, SPC_FIELD_MARK);
  const KyrStringW markB = FieldText(b, SPC_FIELD_MARK);
  const MarkKey keyA = KeyOfMark(a, markA);
  const KyrStringW& groupA = keyA.variant ? keyA.group : markA;
  const MarkKey keyB = KeyOfMark(b, markB);
  const KyrStringW& groupB = keyB.variant ? keyB.group : markB;
  if (const int order = lstrcmpW(groupA, groupB))
    return order;
  if (keyA.variant != keyB.variant)
    return keyA.variant ? 1 : -1; // the base designation before its variants
  if (keyA.variant) {
    if (const int order = lstrcmpW(keyA.suffix, keyB.suffix))
      return order;
    if (const int order = ComparePositions(a, b))
      return order;
  }
  if (const int order = lstrcmpW(markA, markB))
    return order;
  return lstrcmpW(FieldText(a, SPC_FIELD_NAME), FieldText(b, SPC_FIELD_NAME));
}

int CompareStandardItems(IRecord* a, IRecord* b) {
  return CompareStandardItemNames(FieldText(a, SPC_FIELD_NAME), FieldText(b, SPC_FIELD_NAME));
}

// ---- Sort keys ----
//
// Each key holds what one side of the comparator works out for its record before it compares,
// and the key comparisons follow the comparators step by step.

namespace {

// The standard reference of a GOST form: its rank ("GOST R ISO", "GOST R", "GOST") and the
// numbers behind the word on the tolerance grid (one without a '-', part by part with one).
struct GostKey {
  int rank = 2;
  bool dash = false;
  std::vector<std::pair<bool, double>> parts; // (empty, number on the grid)
};

GostKey KeyOfGost(const CString& text, const Words& w) {
  GostKey key;
  key.rank = Begins(text, w.gostRIso) ? 0 : Begins(text, w.gostR) ? 1 : 2;
  const int prefix = (key.rank == 0 ? w.gostRIso : key.rank == 1 ? w.gostR : w.gost).GetLength();
  CString rest = text.Mid(prefix);
  rest.Trim();
  key.dash = rest.Find(u'-') >= 0;
  if (!key.dash) {
    key.parts.emplace_back(false, std::round(NumberOf(rest) * 1e5));
    return key;
  }
  KyrArray<KyrStringW, const WCHAR*> parts;
  KyrStringW(rest).Split(u"-", parts);
  for (int i = 0; i < parts.GetSize(); ++i)
    key.parts.emplace_back(parts[i].IsEmpty(), parts[i].IsEmpty() ? 0.0 : std::round(NumberOf(parts[i]) * 1e5));
  return key;
}

int CompareGostKeys(const GostKey& a, const GostKey& b) {
  if (a.rank != b.rank)
    return Order(a.rank, b.rank);
  if (a.dash != b.dash)
    return a.dash ? -1 : 1;
  if (!a.dash)
    return Order(a.parts[0].second, b.parts[0].second);
  if (a.parts.size() != b.parts.size())
    return Order(a.parts.size(), b.parts.size());
  for (size_t i = 0; i < a.parts.size(); ++i) {
    if (a.parts[i].first != b.parts[i].first)
      return a.parts[i].first ? -1 : 1;
    if (a.parts[i].first)
      continue;
    if (const int c = Order(a.parts[i].second, b.parts[i].second))
      return c;
  }
  return 0;
}

struct OstKey {
  int rank = 1;
  OstNumbers numbers{};
};

OstKey KeyOfOst(const CString& text, const Words& w) {
  const CString one = w.ost + u" 1 ";
  OstKey key;
  key.rank = Begins(text, one) ? 0 : 1;
  key.numbers = ReadOstNumbers(text, (key.rank == 0 ? one : w.ost).GetLength());
  return key;
}

int CompareOstKeys(const OstKey& a, const OstKey& b) {
  if (a.rank != b.rank)
    return Order(a.rank, b.rank);
  for (int i = 0; i < 3; ++i)
    if (const int c = Order(a.numbers.n[i], b.numbers.n[i]))
      return c;
  return 0;
}

// Handles of distinct texts, turned into ranks once all are in.
class TextPool {
public:
  int Add(std::u16string_view text) {
    // A text seen before is found without being copied.
    const auto found = m_handles.find(text);
    if (found != m_handles.end())
      return found->second;
    const auto entry = m_handles.emplace(std::u16string(text), static_cast<int>(m_texts.size())).first;
    m_texts.push_back(&entry->first);
    return entry->second;
  }
  int Add(const WCHAR* text) { return Add(std::u16string_view(text ? text : u"")); }
  size_t Size() const { return m_texts.size(); }
  const std::u16string& Text(int handle) const { return *m_texts[static_cast<size_t>(handle)]; }

  // The rank of each handle in the order of compare (negative, 0 or positive; a strict weak
  // order): texts that compare equal share a rank.
  template <class COMPARE> std::vector<int> Ranks(COMPARE compare) const {
    std::vector<int> order(m_texts.size());
    for (size_t i = 0; i < order.size(); ++i)
      order[i] = static_cast<int>(i);
    SpcMergeSort(order, [&](int earlier, int later) { return compare(earlier, later) > 0; });
    std::vector<int> ranks(m_texts.size(), 0);
    int rank = 0;
    for (size_t i = 0; i < order.size(); ++i) {
      if (i > 0 && compare(order[i - 1], order[i]) != 0)
        ++rank;
      ranks[static_cast<size_t>(order[i])] = rank;
    }
    return ranks;
  }

private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::u16string_view text) const { return std::hash<std::u16string_view>()(text); }
  };
  std::unordered_map<std::u16string, int, Hash, std::equal_to<>> m_handles;
  std::vector<const std::u16string*> m_texts;
};

// CompareStandardItemNames, one name's side: the standard reference and the first word by their
// ranks among the names sorted.
struct StandardItemKey {
  bool reference = false;
  Family family = kOther;
  int standard = 0; // rank in the family's order
  int word = 0;     // rank in the order of character codes
  Dimensions dimensions;
};

int CompareStandardItemKeys(const StandardItemKey& a, const StandardItemKey& b) {
  if (a.reference != b.reference)
    return a.reference ? -1 : 1;
  int standardOrder = 0;
  if (a.reference) {
    // GOST items before OST items, whatever their words.
    if (a.family != b.family)
      return Order(a.family, b.family);
    standardOrder = Order(a.standard, b.standard);
  }
  if (const int c = Order(a.word, b.word))
    return c;
  if (standardOrder != 0)
    return standardOrder;
  const Dimensions& da = a.dimensions;
  const Dimensions& db = b.dimensions;
  if (const int c = Order(da.parenthesised, db.parenthesised))
    return c;
  if (const int c = Order(da.first, db.first))
    return c;
  if (const int c = Order(da.second, db.second))
    return c;
  if (const int c = Order(da.length, db.length))
    return c;
  if (const int c = Order(da.middle, db.middle))
    return c;
  return Order(da.third, db.third);
}

// The stable order of the records by the ranks given (0 to ranks - 1) to each of them: a counting
// sort, which keeps records of one rank in their order, as the stable sort by a comparator that
// ranks them so does.
std::vector<size_t> OrderByRank(const std::vector<uint32_t>& rankOf, size_t ranks) {
  std::vector<uint32_t> starts(ranks + 1, 0);
  for (const uint32_t rank : rankOf)
    ++starts[rank + 1];
  for (size_t r = 1; r < starts.size(); ++r)
    starts[r] += starts[r - 1];
  std::vector<size_t> order(rankOf.size());
  for (size_t i = 0; i < rankOf.size(); ++i)
    order[starts[rankOf[i]]++] = i;
  return order;
}

std::vector<size_t> StandardItemOrder(const std::vector<IRecord*>& records) {
  const Words w = LoadWords();
  // The names of a bill of materials repeat: each distinct name is read into its key once and
  // ranked among the distinct names, and the records follow the ranks of their names.
  TextPool names;
  std::vector<uint32_t> nameOf(records.size());
  for (size_t i = 0; i < records.size(); ++i)
    nameOf[i] = static_cast<uint32_t>(names.Add(FieldText(records[i], SPC_FIELD_NAME)));

  std::vector<StandardItemKey> keys(names.Size());
  TextPool standards;
  TextPool words;
  for (size_t i = 0; i < keys.size(); ++i) {
    const CString name(names.Text(static_cast<int>(i)).c_str());
    StandardItemKey& key = keys[i];
    const int reference = ReferenceIndex(name, w);
    key.reference = reference >= 0;
    if (key.reference) {
      const CString standard = name.Mid(reference);
      key.family = FamilyOf(standard, w);
      key.standard = standards.Add(standard);
    }
    key.word = words.Add(FirstWord(name));
    key.dimensions = ReadDimensions(key.reference ? name.Left(reference) : name);
  }

  // Each distinct standard is read once and ranked within its family.
  struct Standard {
    Family family = kOther;
    GostKey gost;
    OstKey ost;
  };
  std::vector<Standard> read(standards.Size());
  for (size_t i = 0; i < read.size(); ++i) {
    const CString text(standards.Text(static_cast<int>(i)).c_str());
    read[i].family = FamilyOf(text, w);
    if (read[i].family == kGost)
      read[i].gost = KeyOfGost(text, w);
    else if (read[i].family == kOst)
      read[i].ost = KeyOfOst(text, w);
  }
  const std::vector<int> standardRanks = standards.Ranks([&read](int a, int b) {
    const Standard& sa = read[static_cast<size_t>(a)];
    const Standard& sb = read[static_cast<size_t>(b)];
    if (sa.family != sb.family)
      return Order(sa.family, sb.family);
    return sa.family == kGost  ? CompareGostKeys(sa.gost, sb.gost)
           : sa.family == kOst ? CompareOstKeys(sa.ost, sb.ost)
                               : 0;
  });
  const std::vector<int> wordRanks = words.Ranks([&words](int a, int b) {
    const int c = words.Text(a).compare(words.Text(b));
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  });
  for (StandardItemKey& key : keys) {
    key.word = wordRanks[static_cast<size_t>(key.word)];
    if (key.reference)
      key.standard = standardRanks[static_cast<size_t>(key.standard)];
  }

  const std::vector<int> nameRanks = names.Ranks([&keys](int a, int b) {
    return CompareStandardItemKeys(keys[static_cast<size_t>(a)], keys[static_cast<size_t>(b)]);
  });
  for (uint32_t& name : nameOf)
    name = static_cast<uint32_t>(nameRanks[name]);
  return OrderByRank(nameOf, names.Size());
}

// CompareMarks, one record's side; the texts by their ranks in the user's collation.
struct MarkSortKey {
  int group = 0; // the base designation of a variant, else the Mark
  bool variant = false;
  int suffix = 0;
  int position = 0; // as ComparePositions: 0 no record, 1 no integer Position, 2 an integer one
  LONG positionValue = 0;
  int mark = 0;
  int name = 0;     // the Name's handle
  size_t index = 0; // of the record
};

int CompareMarkKeys(const MarkSortKey& a, const MarkSortKey& b, const TextPool& names) {
  if (const int c = Order(a.group, b.group))
    return c;
  if (a.variant != b.variant)
    return a.variant ? 1 : -1;
  if (a.variant) {
    if (const int c = Order(a.suffix, b.suffix))
      return c;
    if (const int c = Order(a.position, b.position))
      return c;
    if (const int c = Order(a.positionValue, b.positionValue))
      return c;
  }
  if (const int c = Order(a.mark, b.mark))
    return c;
  // The Name, the last tie-breaker, is collated only here: most Marks are told apart before.
  if (a.name == b.name)
    return 0;
  return lstrcmpW(names.Text(a.name).c_str(), names.Text(b.name).c_str());
}

std::vector<size_t> MarkOrder(const std::vector<IRecord*>& records) {
  std::vector<MarkSortKey> keys(records.size());
  // Marks and Names repeat: each distinct text is held once, and a Mark is split into its base
  // and variant once for documents and once for the other records.
  TextPool texts;
  TextPool names;
  struct Parts {
    bool read = false;
    bool variant = false;
    int group = 0;
    int suffix = 0;
  };
  std::vector<Parts> parts; // by Mark handle * 2 + (a document's Mark)
  for (size_t i = 0; i < records.size(); ++i) {
    IRecord* record = records[i];
    MarkSortKey& key = keys[i];
    key.index = i;
    const KyrStringW markText = FieldText(record, SPC_FIELD_MARK);
    key.mark = texts.Add(std::u16string_view(markText, static_cast<size_t>(markText.GetLength())));
    const size_t kind = static_cast<size_t>(key.mark) * 2 + (IsDocumentRecord(record) ? 1 : 0);
    if (parts.size() <= kind)
      parts.resize(std::max(kind + 1, parts.size() * 2));
    Parts& split = parts[kind];
    if (!split.read) {
      const MarkKey read = KeyOfMark(record, markText);
      split.read = true;
      split.variant = read.variant;
      split.group = read.variant ? texts.Add(read.group) : key.mark;
      split.suffix = read.variant ? texts.Add(read.suffix) : 0;
    }
    key.variant = split.variant;
    key.group = split.group;
    key.suffix = split.suffix;
    if (record && IntegerPosition(record, key.positionValue))
      key.position = 2;
    else
      key.position = record ? 1 : 0;
    if (key.position != 2)
      key.positionValue = 0;
    key.name = names.Add(FieldText(record, SPC_FIELD_NAME));
  }
  // Each distinct text is collated against others about log(distinct texts) times.
  const std::vector<int> ranks =
      texts.Ranks([&texts](int a, int b) { return lstrcmpW(texts.Text(a).c_str(), texts.Text(b).c_str()); });
  for (MarkSortKey& key : keys) {
    key.mark = ranks[static_cast<size_t>(key.mark)];
    key.group = ranks[static_cast<size_t>(key.group)];
    key.suffix = key.variant ? ranks[static_cast<size_t>(key.suffix)] : 0;
  }
  SpcMergeSort(keys, [&names](const MarkSortKey& earlier, const MarkSortKey& later) {
    return CompareMarkKeys(earlier, later, names) > 0;
  });
  std::vector<size_t> order(keys.size());
  for (size_t i = 0; i < keys.size(); ++i)
    order[i] = keys[i].index;
  return order;
}

} // namespace

std::vector<size_t> SortedByDesignation(const std::vector<IRecord*>& records, bool standardItems) {
  return standardItems ? StandardItemOrder(records) : MarkOrder(records);
}
