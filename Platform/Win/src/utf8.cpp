// The UTF-8 <-> UTF-16 conversion (kywin/utf8.h), by the well-formed byte sequences of the
// Unicode standard (its table 3-7), so that the replacement of ill-formed input is the one ICU
// and Windows make.
#include "internal.h"

#include <kywin/utf8.h>

namespace kywin {
namespace {

// Converts between UTF-8 and UTF-16 and tests text in either for ill-formed parts. Sequence
// decodes one character at the front of the bytes, and both Utf8ToUtf16 and IsWellFormedUtf8
// advance by the length it gives. BadText decides what becomes of bad input: Replace puts U+FFFD
// in its place, while otherwise lone surrogates pass through in their three-byte form and other
// bad bytes become units of the same value.
bool IsLead(char32_t c) { return c >= 0xD800 && c < 0xDC00; }
bool IsTrail(char32_t c) { return c >= 0xDC00 && c < 0xE000; }

// The sequence at the start of `bytes`: its length and value when well-formed; otherwise 0,
// and in `subpart` the length of its maximal ill-formed subpart (at least 1).
size_t Sequence(std::string_view bytes, char32_t& code, size_t& subpart) {
  // Reads the first byte unchecked, so the bytes must not be empty; the callers loop only while
  // some are left.
  const unsigned char lead = static_cast<unsigned char>(bytes[0]);
  subpart = 1;
  if (lead < 0x80) {
    code = lead;
    return 1;
  }
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF; // the range of the second byte
  // C0 and C1 are left out as leads: they could only spell values below 0x80, which take one byte.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0Fu;
    // After E0 a second byte below A0 would spell a value under 0x800, too small for three bytes;
    // after ED one above 9F would spell a surrogate.
    if (lead == 0xE0)
      low = 0xA0;
    else if (lead == 0xED)
      high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07u;
    // F0 needs 90 or more to reach 0x10000, and F4 at most 8F to stay within 0x10FFFF.
    if (lead == 0xF0)
      low = 0x90;
    else if (lead == 0xF4)
      high = 0x8F;
  } else {
    return 0;
  }
  for (size_t k = 1; k < length; ++k) {
    if (k >= bytes.size())
      return 0;
    const unsigned char next = static_cast<unsigned char>(bytes[k]);
    if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
      return 0;
    code = (code << 6) | (next & 0x3Fu);
    // Counts the bytes accepted so far. E2 82 41 fails at 41 with subpart 2, so one U+FFFD stands
    // for E2 82 and 41 is then read by itself.
    subpart = k + 1;
  }
  return length;
}

void Append(std::u16string& out, char32_t code) {
  if (code >= 0x10000) {
    // U+1F600 leaves 0xF600: the upper ten bits, 0x3D, give D83D and the lower ten, 0x200, give
    // DE00.
    code -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (code >> 10));
    out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
  } else {
    out += static_cast<char16_t>(code);
  }
}

// An encoded surrogate, ED A0..BF 80..BF, as its unit; 0 when the bytes are none.
char16_t EncodedSurrogate(std::string_view bytes) {
  if (bytes.size() < 3 || static_cast<unsigned char>(bytes[0]) != 0xED)
    return 0;
  const unsigned char second = static_cast<unsigned char>(bytes[1]), third = static_cast<unsigned char>(bytes[2]);
  if (second < 0xA0 || second > 0xBF || third < 0x80 || third > 0xBF)
    return 0;
  // ED A0 80 gives 0xD000 | 0x800 | 0, which is D800. A surrogate is never 0, so 0 can mean none.
  return static_cast<char16_t>(0xD000 | (second & 0x3Fu) << 6 | (third & 0x3Fu));
}

} // namespace

std::u16string Utf8ToUtf16(std::string_view bytes, BadText bad) {
  std::u16string out;
  // Enough for any input: no sequence yields more units than it has bytes.
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    char32_t code = 0;
    size_t subpart = 1;
    size_t length = Sequence(bytes, code, subpart);
    if (length > 0) {
      Append(out, code);
    } else if (bad == BadText::Replace) {
      out += u'\uFFFD';
      length = subpart;
    } else if (const char16_t unit = EncodedSurrogate(bytes)) {
      out += unit;
      length = 3;
    } else {
      // Takes one byte, not the whole subpart, so no byte is lost: E2 82 41 becomes the units
      // 00E2, 0082, 0041.
      out += static_cast<char16_t>(static_cast<unsigned char>(bytes[0]));
      length = 1;
    }
    bytes.remove_prefix(length);
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text, BadText bad) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t code = text[i];
    // A pair is joined into one value, and the ++i inside the sum consumes its trail unit.
    if (IsLead(code) && i + 1 < text.size() && IsTrail(text[i + 1]))
      code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
    else if ((IsLead(code) || IsTrail(code)) && bad == BadText::Replace)
      code = 0xFFFD;
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | code >> 6);
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      // A lone surrogate that was not replaced is encoded here too: D800 becomes ED A0 80, the
      // form EncodedSurrogate reads back.
      out += static_cast<char>(0xE0 | code >> 12);
      out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | code >> 18);
      out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return out;
}

namespace detail {

// Empty input is well-formed; an encoded surrogate is not, nor is a sequence cut off at the end.
bool IsWellFormedUtf8(std::string_view bytes) {
  while (!bytes.empty()) {
    char32_t code = 0;
    size_t subpart = 1;
    const size_t length = Sequence(bytes, code, subpart);
    if (length == 0)
      return false;
    bytes.remove_prefix(length);
  }
  return true;
}

// A lead followed by a trail is skipped as a pair; a lead at the very end counts as lone.
bool HasLoneSurrogate(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsLead(text[i]) && i + 1 < text.size() && IsTrail(text[i + 1]))
      ++i;
    else if (IsLead(text[i]) || IsTrail(text[i]))
      return true;
  }
  return false;
}

} // namespace detail
} // namespace kywin
