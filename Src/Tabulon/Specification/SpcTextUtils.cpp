// Text helpers of the specification.

#include "Specification/SpcTextUtils.h"

#include "resource.h"

#include <KyrBytes.h>
#include <KyrTolerance.h>
#include <kyrtempl.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A null text counts as empty here, so the index checks built on this length need no separate case
// for it.
int Length(LPCWSTR text) { return text ? static_cast<int>(std::char_traits<WCHAR>::length(text)) : 0; }

bool IsDigit(WCHAR c) { return c >= u'0' && c <= u'9'; }

// The bounds are tested first, left to right: the length left over may be turned into an unsigned
// size only once at is known not to exceed length. Callers can therefore pass i + 4 near the end
// of a text and get false.
bool StartsWith(LPCWSTR text, int length, int at, std::u16string_view word) {
  return at >= 0 && at <= length && static_cast<size_t>(length - at) >= word.size() &&
         std::u16string_view(text + at, word.size()) == word;
}

CString LoadText(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

// The pieces between occurrences of the whole word, empty pieces left out; the text as one
// piece when the word is empty.
std::vector<KyrStringW> SplitAtWord(const WCHAR* text, const WCHAR* word) {
  // Blanks around the word stay in the pieces: "B1 sheet 2" split at "sheet" gives "B1 " and " 2",
  // so callers trim what they use.
  std::vector<KyrStringW> pieces;
  const std::u16string_view t = text ? text : u"";
  const std::u16string_view w = word ? word : u"";
  size_t from = 0;
  while (from <= t.size()) {
    size_t at = w.empty() ? std::u16string_view::npos : t.find(w, from);
    if (at == std::u16string_view::npos)
      at = t.size();
    if (at > from)
      pieces.emplace_back(KyrStringW(t.data() + from, static_cast<int>(at - from)));
    // When no further word is found, at is the text's size, and this step moves from beyond it,
    // which ends the loop. An empty word needs the 1 for that: adding its size of 0 would leave
    // from at the end and loop for ever.
    from = at + (w.empty() ? 1 : w.size());
  }
  return pieces;
}

KyrStringW LoadKyrText(UINT id) {
  KyrStringW text;
  text.LoadString(AfxGetResourceHandle(), id);
  return text;
}

// A C-library decimal of digits and points: the longest prefix that reads as one.
double ToDecimal(const std::string& digits) {
  double value = 0.0;
  const char* first = digits.data();
  const char* last = first + digits.size();
  // from_chars ignores the locale, so the point is the decimal separator on every system. It stops
  // at a second point: "1.2.3" reads as 1.2.
  const auto [end, error] = std::from_chars(first, last, value, std::chars_format::fixed);
  if (error == std::errc::result_out_of_range) {
    // Too large, or too small to hold: as the C library answers, infinity or zero.
    const auto nonZero = std::find_if(first, end, [](char c) { return c >= '1' && c <= '9'; });
    const auto point = std::find(first, end, '.');
    return nonZero < point ? HUGE_VAL : 0.0;
  }
  return error == std::errc() ? value : 0.0;
}

// The bytes a field reader was given; none for a negative count.
KyrByteReader FieldBytes(const void* bytes, int available) {
  // Without the test a negative count would turn into a huge unsigned size and the reader would
  // run past the buffer.
  return KyrByteReader(bytes, available > 0 ? static_cast<size_t>(available) : 0);
}

// The bytes of a zero-terminated ANSI text within the bound, converted; -1 when the zero is
// not within the bound.
int UnpackAnsi(std::u16string& out, const char* bytes, int available) {
  out.clear();
  if (!bytes || available <= 0)
    return -1;
  // The search for the zero is bounded by available, so a field cut off before its zero is refused
  // instead of being read into the bytes behind it.
  const void* zero = std::memchr(bytes, 0, static_cast<size_t>(available));
  if (!zero)
    return -1;
  const int n = static_cast<int>(static_cast<const char*>(zero) - bytes);
  if (n > 0) {
    // The first call only measures. As n is given without the zero, neither call counts or writes
    // a terminator, and the string's size is exactly the converted text.
    const int wide = ::MultiByteToWideChar(CP_ACP, 0, bytes, n, nullptr, 0);
    if (wide > 0) {
      out.resize(static_cast<size_t>(wide));
      const int written = ::MultiByteToWideChar(CP_ACP, 0, bytes, n, out.data(), wide);
      out.resize(written > 0 ? static_cast<size_t>(written) : 0);
    }
  }
  // The count includes the zero: "AB" takes 3 bytes, an empty text 1. It is returned even when the
  // conversion gave nothing, so a caller stepping through a buffer still lands on the next field.
  return n + 1;
}

// Length of the root at the front of a folder text: "C:\" 3, "C:" 2, "\\server\share\" up to
// and including the share's separator, "\" 1, a relative folder 0.
bool IsSeparator(WCHAR c) { return c == u'\\' || c == u'/'; }

int RootLength(const CString& folder) {
  const int length = folder.GetLength();
  // Tested before the single separator below, which would otherwise take "\\server\share\" for a
  // root of length 1. The loop passes two names, server and share, each with its separator if
  // there is one.
  if (length >= 2 && IsSeparator(folder[0]) && IsSeparator(folder[1])) {
    int i = 2;
    for (int part = 0; part < 2; ++part) {
      while (i < length && !IsSeparator(folder[i]))
        ++i;
      if (i < length)
        ++i;
    }
    return i;
  }
  if (length >= 2 && folder[1] == u':')
    return length >= 3 && IsSeparator(folder[2]) ? 3 : 2;
  if (length >= 1 && IsSeparator(folder[0]))
    return 1;
  return 0;
}

} // namespace

// ---- Numbers and blanks ----

void SkipBlanks(LPCWSTR text, int& index) {
  // An index equal to the length is allowed: it points at the terminating zero, which stops the
  // loop.
  if (!text || index < 0 || index > Length(text))
    return;
  while (text[index] == u' ')
    ++index;
}

// Moves index behind a number with at most one comma or point: in "12,5x" from 0 to 4, in "1.2.3"
// to the second point. Leading blanks are passed even when no number follows, so after false the
// index may still have moved.
bool SkipNumber(LPCWSTR text, int& index) {
  if (!text || index < 0 || index > Length(text))
    return false;
  SkipBlanks(text, index);
  // Taken after the blanks, so that blanks alone do not count as a number.
  const int first = index;
  bool separator = false;
  for (;; ++index) {
    const WCHAR c = text[index];
    if (IsDigit(c))
      continue;
    if ((c == u',' || c == u'.') && !separator) {
      separator = true;
      continue;
    }
    break;
  }
  return index > first;
}

void SkipToDigit(LPCWSTR text, int index, int* outIndex) {
  if (!outIndex)
    return;
  const int length = Length(text);
  // An index outside the text is pulled to its nearer end. With no digit ahead the result is the
  // text's length, and for a null text 0.
  index = std::clamp(index, 0, length);
  while (index < length && !IsDigit(text[index]))
    ++index;
  *outIndex = index;
}

// Reads the number at index, with a comma taken as a point. The early return for a null text or an
// index outside it leaves outIndex untouched, so callers should set it beforehand.
double ParseNumberAt(LPCWSTR text, int index, int* outIndex) {
  const int length = Length(text);
  if (!text || index < 0 || index >= length)
    return 0.0;
  if (text[index] == u' ')
    SkipBlanks(text, index);
  std::string digits;
  for (; index < length; ++index) {
    const WCHAR c = text[index];
    if (IsDigit(c) || c == u'.')
      digits += static_cast<char>(c);
    else if (c == u',')
      digits += '.';
    else
      break;
  }
  // This is the end of the whole run of digits, commas and points, which can lie beyond what was
  // converted: "1.2.3" returns 1.2 but an index of 5.
  if (outIndex)
    *outIndex = index;
  return ToDecimal(digits);
}

// Signs, commas and points make the text non-numeric, while an empty text or one of blanks passes.
bool IsNumericText(CString text) {
  for (int i = 0; i < text.GetLength(); ++i)
    if (!IsDigit(text[i]) && text[i] != u' ')
      return false;
  return true;
}

// ---- Standard references, names and designations ----

bool FindStandardReference(LPCWSTR text, int* start, int* end) {
  // Both positions are zeroed first, so they are defined when nothing is found. On success end is
  // the last character of the reference itself, not the one behind it.
  if (start)
    *start = 0;
  if (end)
    *end = 0;
  const int length = Length(text);
  // The leftmost reference wins. As «ГОСТ» is met one character before the «ОСТ» inside it, the
  // shorter word does not take its place.
  for (int i = 0; i < length; ++i) {
    // The reference word at i and how its number is read: 1 GOST, 2 OST, 3 DIN and ISO.
    int word = 0;
    int kind = 0;
    if (StartsWith(text, length, i, u"ГОСТ")) {
      kind = 1;
      // The longer forms are tried first, since the short one matches them too; otherwise the
      // number would be looked for at « Р» and not found.
      word = StartsWith(text, length, i, u"ГОСТ Р ИСО") ? 10 : StartsWith(text, length, i + 4, u" Р") ? 6 : 4;
    } else if (StartsWith(text, length, i, u"ОСТ")) {
      kind = 2;
      word = StartsWith(text, length, i + 3, u" 1") ? 5 : 3;
    } else if (StartsWith(text, length, i, u"GOST")) {
      kind = 1;
      word = StartsWith(text, length, i, u"GOST R ISO") ? 10 : StartsWith(text, length, i + 4, u" R") ? 6 : 4;
    } else if (StartsWith(text, length, i, u"DIN") || StartsWith(text, length, i, u"ISO")) {
      kind = 3;
      word = 3;
    } else {
      continue;
    }

    // last grows only when a part has been read completely, while p runs ahead. A reference word
    // without a number therefore ends with the word itself.
    int last = i + word - 1;
    int p = i + word;
    SkipBlanks(text, p);
    if (SkipNumber(text, p))
      last = p - 1;
    // GOST and OST numbers may carry a year ("7798-70"); OST ones a second part too.
    for (int round = 0; round < (kind == 1 ? 1 : kind == 2 ? 2 : 0); ++round) {
      SkipBlanks(text, p);
      if (p >= length)
        break;
      const WCHAR c = text[p++];
      // A dash with no number behind it stays outside the reference: «ГОСТ 7798-» ends at the 8.
      if (c == u'-' && SkipNumber(text, p))
        last = p - 1;
    }
    if (start)
      *start = i;
    if (end)
      *end = last;
    return last > 0;
  }
  return false;
}

// The text comes by value, so emptying the outputs cannot harm it even if the caller passes one of
// them as the text. Without a standard reference all four outputs stay empty, the name included.
void SplitNameAndStandard(CString text, CString& name, CString& designation, CString& standard, CString& rest) {
  name.Empty();
  designation.Empty();
  standard.Empty();
  rest.Empty();
  int start = 0;
  int end = 0;
  if (!FindStandardReference(text, &start, &end))
    return;

  // end is inclusive, hence the + 1 here and the end + 1 where the text behind the standard
  // begins.
  standard = text.Mid(start, end - start + 1);
  const CString isoWord = LoadText(IDS_STD_GOST_R_ISO_NAME);
  // The test for an empty word matters: if the resource text were missing, the empty prefix would
  // match every standard and send «Болт М12х60 ГОСТ 7798-70» down the wrong branch.
  const bool standaloneNumber = (!isoWord.IsEmpty() && standard.Left(isoWord.GetLength()) == isoWord) ||
                                standard.Left(3) == u"DIN" || standard.Left(3) == u"ISO";
  if (standaloneNumber) {
    // The dimensions follow the standard: «Винт ГОСТ Р ИСО 4762 М6х20».
    name = text.Left(start);
    designation = text.Mid(end + 1);
    // Blanks, then dashes, then the blanks the dashes were hiding: « - М6х20» becomes «М6х20».
    designation.Trim().Trim(u'-').Trim();
    return;
  }

  // The dimensions stand before the standard: «Болт М12х60 ГОСТ 7798-70».
  const CString before = text.Left(start);
  rest = text.Mid(end + 1);
  TrimTrailingBlanks(rest);
  int index = 0;
  CString word;
  // The first word belongs to the name whatever it looks like; the conditions in the loop apply
  // from the second word on.
  name = NextWord(word, before, index);
  for (;;) {
    // The next word is read with a copy of the index, which is taken over only when the word joins
    // the name. A refused word thus stays in the designation: after «Болт» index is 4, «М12х60»
    // has digits, and the designation is cut from 4.
    int next = index;
    NextWord(word, before, next);
    // At the end of the text the word is empty, so the length test also ends the loop.
    if (word.GetLength() < 3 || word.FindOneOf(u"0123456789") >= 0)
      break;
    name += u' ';
    name += word;
    index = next;
  }
  designation = before.Mid(index);
  designation.Trim().Trim(u'-').Trim();
}

void TrimTrailingBlanks(CString& text) { text.TrimRight(u' '); }

// Leaves index on the blank or zero behind the word, ready for the next call; an empty word means
// the end. The text must not lie in out's own buffer, as out is emptied before the text is read.
CString& NextWord(CString& out, LPCWSTR text, int& index) {
  out.Empty();
  if (!text || index < 0 || index > Length(text))
    return out;
  SkipBlanks(text, index);
  const int first = index;
  while (text[index] && text[index] != u' ')
    ++index;
  out = CString(text + first, index - first);
  return out;
}

// The text is a copy, so out may be the very string that was passed.
CString& RemoveCharacter(CString& out, CString text, WCHAR ch) {
  text.Remove(ch);
  out = text;
  return out;
}

// Fills each # of the template with the next part that stands between two # in the source, marks
// included. Template "A # B #" with source "x#12#y#7#" gives "A #12# B #7#". With keepSource the
// template is not used.
CString& MergeNameTemplate(CString& out, LPCWSTR templateText, LPCWSTR source, int keepSource) {
  if (keepSource) {
    out = source;
    return out;
  }
  const std::u16string_view src = source ? source : u"";
  const std::u16string_view tpl = templateText ? templateText : u"";
  // Built apart from out, so the inputs stay readable to the end even if they point into it.
  CString result;
  size_t pos = 0;
  for (const WCHAR c : tpl) {
    if (c != u'#') {
      result += c;
      continue;
    }
    const size_t open = src.find(u'#', pos);
    if (open == std::u16string_view::npos) {
      // The source has no further part: this # and those after it become empty pairs, so the
      // result keeps as many marked places as the template.
      result += u"##";
      pos = src.size();
      continue;
    }
    size_t close = src.find(u'#', open + 1);
    // A part whose closing mark is missing runs to the end of the source.
    if (close == std::u16string_view::npos)
      close = src.size();
    result += u'#';
    result += CString(src.data() + open + 1, static_cast<int>(close - open - 1));
    result += u'#';
    pos = std::min(close + 1, src.size());
  }
  out = result;
  return out;
}

// Groups the zones by sheet, drops repeats and sorts within the sheet: "B2, A1 sheet 2, A1, B2"
// becomes "A1, B2, A1 sheet 2". With fewer than two parts it returns false and leaves result
// alone.
bool SortZoneList(const KyrStringW& zones, KyrStringW& result) {
  KyrArray<KyrStringW, const WCHAR*> parts;
  if (zones.Split(u",", parts) < 2)
    return false;

  KyrStringW sheetWord = LoadKyrText(IDS_SHEET);
  sheetWord.MakeLower();
  // The map keeps the sheets in ascending order; zones without a sheet number are under 0 and so
  // come before those of sheet 1 and up.
  std::map<int, std::vector<KyrStringW>> bySheet;
  for (int i = 0; i < parts.GetSize(); ++i) {
    const KyrStringW& part = parts[i];
    // «B1 sheet 2»: the zone, the word, the sheet number. The whole word separates them, so
    // zones written with its letters («E5», «h3») stay whole.
    const std::vector<KyrStringW> pieces = SplitAtWord(part, sheetWord);
    // Unless the split gives exactly two pieces, the whole part is taken as a zone without a
    // sheet.
    KyrStringW zone = part;
    int sheet = 0;
    if (pieces.size() == 2) {
      zone = pieces[0];
      sheet = pieces[1].ToInt();
    }
    zone.Trim(u' ');
    if (!zone.IsEmpty())
      bySheet[sheet].push_back(zone);
  }

  KyrStringW out;
  for (auto& [sheet, list] : bySheet) {
    std::vector<KyrStringW> distinct;
    for (const KyrStringW& zone : list)
      if (std::find(distinct.begin(), distinct.end(), zone) == distinct.end())
        distinct.push_back(zone);
    std::sort(distinct.begin(), distinct.end(), [](const KyrStringW& a, const KyrStringW& b) { return a < b; });
    for (const KyrStringW& zone : distinct) {
      if (!out.IsEmpty())
        out += u", ";
      out += zone;
      if (sheet != 0) {
        KyrStringW suffix;
        // The number is repeated behind every zone of the sheet, so each entry of the list can be
        // read alone and split again. The cast is needed because Format takes variable arguments
        // and %s expects a plain pointer.
        suffix.Format(u" %s %i", static_cast<const WCHAR*>(sheetWord), sheet);
        out += suffix;
      }
    }
  }
  result = out;
  return true;
}

bool StripTwoDigitSuffix(KyrStringW& text) {
  const int length = text.GetLength();
  const WCHAR* t = text;
  // The length is tested first, which keeps the three indexes from going negative. A text that is
  // just "-01" becomes empty.
  if (length < 3 || t[length - 3] != u'-' || !IsDigit(t[length - 2]) || !IsDigit(t[length - 1]))
    return false;
  text.RemoveRight(3);
  return true;
}

// Blanks are trimmed before the test so that the letters are found at the very end, and again
// after it for the blank before them: «АБВ.001 СБ » becomes «АБВ.001».
void TrimDesignationSuffix(KyrStringW& designation) {
  designation.TrimRight(u' ');
  const int length = designation.GetLength();
  const WCHAR* t = designation;
  if (length >= 2 && t[length - 2] == u'С' && t[length - 1] == u'Б') {
    designation.RemoveRight(2);
    designation.TrimRight(u' ');
  }
}

// ---- Paths of linked files ----

CString& GetFolderOfPath(CString& out, LPCWSTR path) {
  // The trailing separator is kept, which lets callers append a name directly. Without a separator
  // last is -1 and the folder comes out empty.
  const CString text(path);
  int last = text.ReverseFind(u'\\');
  if (last < 0)
    last = text.ReverseFind(u'/');
  out = text.Left(last + 1);
  return out;
}

// Resolves path against the folder of base, which is a file's path: "..\lib\a.x" with base
// "C:\work\doc\b.x" gives "C:\work\lib\a.x". Only the climbs at the front are resolved; later ones
// stay in the text.
CString& MakeAbsolutePath(CString& out, LPCWSTR path, LPCWSTR base) {
  const CString text(path);
  if (text.IsEmpty()) {
    out.Empty();
    return out;
  }
  // On this host a path from the root ("/home/...") is absolute as well.
  if (!base || (text.GetLength() >= 2 && text[1] == u':') || text.Left(2) == u"\\\\" || text[0] == u'/') {
    out = text;
    return out;
  }
  CString folder;
  GetFolderOfPath(folder, base);
  // Measured once: the folder is never cut below its root, so the value holds through the loop.
  const int root = RootLength(folder);
  int from = 0;
  while (text.Mid(from, 3) == u"..\\" || text.Mid(from, 3) == u"../") {
    const int length = folder.GetLength();
    if (length <= root) {
      // Nothing above a root: "C:\..\x" is "C:\x". A relative folder keeps the climb.
      if (root == 0)
        break;
      from += 3;
      continue;
    }
    // Drop the last folder: cut behind the separator before the trailing one.
    int cut = root;
    // Starts at length - 2 to pass over the trailing separator. If no other is found, cut stays at
    // the root: "a\" becomes empty, "C:\a\" becomes "C:\".
    for (int j = length - 2; j >= root; --j)
      if (IsSeparator(folder[j])) {
        cut = j + 1;
        break;
      }
    folder = folder.Left(cut);
    from += 3;
  }
  out = folder + text.Mid(from);
  return out;
}

// Counterpart of MakeAbsolutePath, with base again a file's path: "C:\work\lib\a.x" from
// "C:\work\doc\b.x" gives "..\lib\a.x".
CString& MakeRelativePath(CString& out, LPCWSTR path, LPCWSTR base) {
  const CString text(path);
  if (text.IsEmpty() || !base) {
    out = text;
    return out;
  }
  const CString from(base);
  int common = 0;
  // The comparison is exact, so folders that differ in letter case or in the kind of slash do not
  // count as common.
  while (common < text.GetLength() && common < from.GetLength() && text[common] == from[common])
    ++common;
  int position = -1;
  // Goes back to the last common separator, as the equal run may end inside a name: "doc1\" and
  // "doc2\" share "doc", which is no folder.
  for (int i = common - 1; i >= 0; --i)
    if (IsSeparator(text[i])) {
      position = i + 1;
      break;
    }
  // No common folder, as with two different drives: the path is returned unchanged.
  if (position < 0) {
    out = text;
    return out;
  }
  CString result;
  // One climb for each folder of base below the common one; its file name has no separator and
  // adds none.
  for (int i = position; i < from.GetLength(); ++i)
    if (IsSeparator(from[i]))
      result += u"..\\";
  out = result + text.Mid(position);
  return out;
}

// ---- Legacy buffer fields ----

int UnpackAnsiString(KyrStringW& out, const char* bytes, int available) {
  // When the field is damaged the helper leaves the text empty, so out is emptied as well and -1
  // is returned.
  std::u16string text;
  const int consumed = UnpackAnsi(text, bytes, available);
  out = text.c_str();
  return consumed;
}

int AnsiToCString(CString& out, const char* bytes, int available) {
  std::u16string text;
  const int consumed = UnpackAnsi(text, bytes, available);
  out = text.c_str();
  return consumed;
}

// Returns the bytes used, or -1 with out unchanged when fewer than 4 are there. A null out just
// skips the field.
int UnpackInt(int* out, const void* bytes, int available) {
  KyrByteReader in = FieldBytes(bytes, available);
  int32_t value = 0;
  if (!in.Read(value))
    return -1;
  if (out)
    *out = value;
  return 4;
}

int UnpackBlob(void* out, int outSize, const void* bytes, int available) {
  KyrByteReader in = FieldBytes(bytes, available);
  // The stored length must fit in what is left; a negative one is damage.
  int32_t n = 0;
  if (!in.ReadCount(n, 1))
    return -1;
  // Copies no more than the caller has room for. If 80 bytes are stored for an 88-byte block, the
  // last 8 bytes of out keep what the caller put there.
  const int copied = std::min(n, outSize);
  if (out && copied > 0 && !in.ReadBytes(out, static_cast<size_t>(copied)))
    return -1;
  // Counts the whole stored field with its 4-byte length, not just the bytes copied: 100 stored
  // bytes read into 88 still return 104, which keeps the next field in step.
  return n + 4;
}

// ---- Title-block properties ----

namespace {

// The name is the fixed key; both captions are resource ids, loaded when asked for. They differ
// where the display uses a short form.
struct TitleProperty {
  const WCHAR* name;
  UINT caption;
  UINT displayCaption;
};

// If two captions have the same text in the resources, the earlier row wins in
// FindTitlePropertyByCaption.
const TitleProperty kTitleProperties[] = {
    {u"Designation", IDS_TITLE_DESIGNATION, IDS_TITLE_DESIGNATION},
    {u"DrawingName", IDS_TITLE_DRAWINGNAME, IDS_TITLE_DRAWINGNAME},
    {u"Author", IDS_TITLE_AUTHOR, IDS_TITLE_AUTHOR},
    {u"Control", IDS_TITLE_CONTROL, IDS_TITLE_CONTROL},
    {u"TechControl", IDS_TITLE_TECHCONTROL, IDS_TITLE_TECHCONTROL_SHORT},
    {u"NormControl", IDS_TITLE_NORMCONTROL, IDS_TITLE_NORMCONTROL_SHORT},
    {u"Add.subject", IDS_TITLE_ADDSUBJECT, IDS_TITLE_ADDSUBJECT},
    {u"Approve", IDS_TITLE_APPROVE, IDS_TITLE_APPROVE_SHORT},
    {u"Add.text", IDS_TITLE_ADDTEXT, IDS_TITLE_ADDTEXT},
    {u"Enterprise", IDS_TITLE_ENTERPRISE, IDS_TITLE_ENTERPRISE},
    {u"First use", IDS_TITLE_FIRST_USE, IDS_TITLE_FIRST_USE},
    {u"Version", IDS_TITLE_VERSION, IDS_TITLE_VERSION},
    {u"Author(date)", IDS_TITLE_AUTHOR_DATE, IDS_TITLE_AUTHOR_DATE},
    {u"Control(date)", IDS_TITLE_CONTROL_DATE, IDS_TITLE_CONTROL_DATE},
    {u"TechControl(date)", IDS_TITLE_TECHCONTROL_DATE, IDS_TITLE_TECHCONTROL_DATE},
    {u"NormControl(date)", IDS_TITLE_NORMCONTROL_DATE, IDS_TITLE_NORMCONTROL_DATE},
    {u"Add.subject(date)", IDS_TITLE_ADDSUBJECT_DATE, IDS_TITLE_ADDSUBJECT_DATE},
    {u"Approve(date)", IDS_TITLE_APPROVE_DATE, IDS_TITLE_APPROVE_DATE},
    {u"Original#", IDS_TITLE_ORIGINAL, IDS_TITLE_ORIGINAL},
    {u"Sign&date 1", IDS_TITLE_SIGNDATE1, IDS_TITLE_SIGNDATE1},
    {u"Instead#", IDS_TITLE_INSTEAD, IDS_TITLE_INSTEAD},
    {u"Duplicate#", IDS_TITLE_DUPLICATE, IDS_TITLE_DUPLICATE},
    {u"Sign&date 2", IDS_TITLE_SIGNDATE2, IDS_TITLE_SIGNDATE2},
    {u"Reference#", IDS_TITLE_REFERENCE, IDS_TITLE_REFERENCE},
};

// Names must match in letter case too; null means there is no such property.
const TitleProperty* FindTitleProperty(LPCWSTR name) {
  if (!name)
    return nullptr;
  for (const TitleProperty& p : kTitleProperties)
    if (::lstrcmpW(p.name, name) == 0)
      return &p;
  return nullptr;
}

} // namespace

KyrStringW& GetTitlePropertyCaption(KyrStringW& out, LPCWSTR name) {
  const TitleProperty* p = FindTitleProperty(name);
  out = p ? LoadKyrText(p->caption) : KyrStringW();
  return out;
}

KyrStringW& GetTitlePropertyDisplayCaption(KyrStringW& out, LPCWSTR name) {
  const TitleProperty* p = FindTitleProperty(name);
  out = p ? LoadKyrText(p->displayCaption) : KyrStringW();
  return out;
}

// The caption is compared with the resource texts as loaded now, so it must be in the same
// language. The short display captions are not tried. It must not point into out, which is emptied
// first.
KyrStringW& FindTitlePropertyByCaption(KyrStringW& out, LPCWSTR caption) {
  out.Empty();
  if (!caption || !*caption)
    return out;
  for (const TitleProperty& p : kTitleProperties)
    if (::lstrcmpW(LoadKyrText(p.caption), caption) == 0) {
      out = p.name;
      break;
    }
  return out;
}

int TitlePropertyFieldId(LPCWSTR name) {
  if (!name)
    return -1;
  if (::lstrcmpW(name, u"Designation") == 0)
    return 4;
  if (::lstrcmpW(name, u"DrawingName") == 0)
    return 5;
  return -1;
}

KyrStringW& RemoveLineBreakMarks(KyrStringW& out, KyrStringW text) {
  const std::u16string_view t = static_cast<const WCHAR*>(text);
  std::u16string kept;
  kept.reserve(t.size());
  for (size_t i = 0; i < t.size(); ++i) {
    // The mark is two characters, a backslash and an n, not a real line break. Both are dropped
    // with nothing put in their place; a backslash at the very end is kept.
    if (t[i] == u'\\' && i + 1 < t.size() && t[i + 1] == u'n') {
      ++i;
      continue;
    }
    kept += t[i];
  }
  out = kept.c_str();
  return out;
}

// For a name outside the title table both captions come out empty, while key and value are still
// set.
SpcProperty& MakeSpcProperty(SpcProperty& out, LPCWSTR name, LPCWSTR value) {
  out.strKey = name;
  GetTitlePropertyCaption(out.strCaption, name);
  GetTitlePropertyDisplayCaption(out.strDisplayCaption, name);
  out.strValue = value;
  return out;
}

KyrStringW& FormatCountWithMass(KyrStringW& out, const KYRVariant& count, const KYRVariant& mass,
                                const KYRVariant& show) {
  out.Empty();
  const LONG pieces = count.GetInt();
  if (pieces <= 0)
    return out;
  const double massValue = mass.IsEmpty() ? 0.0 : mass.GetDouble();
  // A mass within the tolerance of zero counts as none. With show set, 3 pieces and a mass of 1.25
  // give "3(1.25)"; otherwise just "3".
  if (show.GetBool() && IsGreaterTol(massValue, 0.0, 1e-5)) {
    out.Format(u"%i(%g)", pieces, massValue);
    return out;
  }
  // "%i" of a positive number, without the formatter: a write-back gives one per record.
  char digits[16];
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof(digits), pieces);
  // to_chars writes no terminating zero; the zero-filled array supplies it, as a 32-bit count has
  // at most 10 digits and leaves room in the 16.
  WCHAR text[16] = {};
  std::copy(digits, end.ptr, text);
  out = text;
  return out;
}
