// Typed texts reach KyrStringW's readers from dialogs and files: the number parsers,
// the natural order and the search and trim operations. The input is UTF-16LE text;
// its first half and second half are compared with each other.

#include <KyrString.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The header's length must always match the text.
void Check(const KyrStringW& s) {
  const WCHAR* text = s;
  if (!text || std::char_traits<char16_t>::length(text) != static_cast<size_t>(s.GetLength()))
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string units(size / 2, u'\0');
  if (!units.empty())
    std::memcpy(units.data(), data, units.size() * 2);
  // The strings hold no zeros inside; a zero ends the text as it would in a buffer.
  units.resize(std::char_traits<char16_t>::length(units.c_str()));

  const KyrStringW text(units.c_str());
  Check(text);
  const KyrStringW first(units.c_str(), static_cast<int>(units.size() / 2));
  const KyrStringW second(units.c_str() + units.size() / 2);

  (void)text.ToInt();
  (void)text.ToDouble();
  (void)text.ToDoubleAnySeparator(u".,");
  const int ab = first.CompareNumeric(second);
  const int ba = second.CompareNumeric(first);
  if ((ab < 0) != (ba > 0) || (ab == 0) != (ba == 0))
    std::abort();

  const int n = text.GetLength();
  (void)text.Find(second, n / 3);
  (void)text.FindOneOf(second);
  const WCHAR ch = n > 0 ? static_cast<const WCHAR*>(text)[0] : u'x';
  (void)text.ReverseFind(ch);
  Check(text.Mid(n / 4, n / 2));
  Check(text.Left(n / 3));
  Check(text.Right(n / 5));

  KyrStringW work(text);
  work.Trim();
  Check(work);
  work.TrimRight(second);
  Check(work);
  work.MakeLower();
  Check(work);
  work.Remove(ch);
  Check(work);
  work.Delete(n / 7, n / 3);
  Check(work);
  work += first;
  Check(work);
  work.Format(u"%s|%.*s|%10s", static_cast<const WCHAR*>(first), n / 2, static_cast<const WCHAR*>(second),
              static_cast<const WCHAR*>(text));
  Check(work);
  Check(text); // the shared original is untouched by all of the above
  if (text != units.c_str())
    std::abort();
  return 0;
}
