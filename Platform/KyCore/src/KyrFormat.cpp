// KyrStringW::Format: printf-style formatting over UTF-16 through the C runtime's wide
// formatting, as on the library's own platform (the meanings are listed in wchar_crt.h).

#include "KyrStringBuffer.h"

#include <KyrString.h>
#include <wchar_crt.h>

#include <cstdarg>
#include <vector>

void KyrStringW::Format(const WCHAR* format, ...) {
  std::vector<WCHAR> text(1, 0);
  if (format) {
    // The length first, then the text: the arguments are read twice.
    va_list args, counting;
    va_start(args, format);
    va_copy(counting, args);
    try {
      const int length = _vscwprintf(format, counting);
      if (length < 0)
        kycore_detail::ThrowOutOfMemory(); // longer than a string can hold
      text.resize(static_cast<size_t>(length) + 1);
      _vsnwprintf(text.data(), text.size(), format, args);
    } catch (...) {
      va_end(counting);
      va_end(args);
      throw;
    }
    va_end(counting);
    va_end(args);
  }
  // The text of a string ends at its first zero (a %c of 0 ends it there).
  kycore_detail::Buffer<WCHAR>::Assign(KyrStringAccess::Text(*this), text.data(),
                                       kycore_detail::TextLength(text.data()));
}
