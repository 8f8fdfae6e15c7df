// Record texts of the style storage and the storage's host-free parts.
//
// A record text that cannot be read gives no style at all rather than an empty one: an empty
// style would be taken for the stored one and saved over it.

#include "Style/SpcStyleText.h"

#include "Specification/SpcHost.h"
#include "Style/SpcStyleExports.h"

#include <KyrPtr.h>
#include <KyrStream.h>

#include <cstring>

namespace {

constexpr int kAnyStandard = 0x10000;

int HexDigit(WCHAR c) {
  if (c >= u'0' && c <= u'9')
    return c - u'0';
  if (c >= u'A' && c <= u'F')
    return c - u'A' + 10;
  if (c >= u'a' && c <= u'f')
    return c - u'a' + 10;
  return -1;
}

size_t Length(const WCHAR* text) {
  size_t n = 0;
  while (text[n])
    ++n;
  return n;
}

void LogUnreadable() { SpcHostLog(u"Error! Specification style doesn't contain stream data."); }

} // namespace

bool ParseNodeIdHex(ULONGLONG* out, const WCHAR* text) {
  if (!out || !text)
    return false;
  while (*text == u' ' || *text == u'\t')
    ++text;
  if (text[0] == u'0' && (text[1] == u'x' || text[1] == u'X') && HexDigit(text[2]) >= 0)
    text += 2;
  ULONGLONG id = 0;
  int digits = 0;
  for (; HexDigit(*text) >= 0; ++text, ++digits) {
    if (digits == 16)
      return false;
    id = (id << 4) | static_cast<ULONGLONG>(HexDigit(*text));
  }
  if (digits == 0 || id == 0)
    return false;
  *out = id;
  return true;
}

bool StyleMatchesStandard(int current, int record) {
  if (current == record)
    return true;
  const bool currentIsFirstPair = current == 1 || current == 2;
  if (record == kAnyStandard)
    return currentIsFirstPair;
  return (record == 0 || record == 2) && !currentIsFirstPair;
}

bool DecodeLegacyStyleText(const WCHAR* text, std::vector<BYTE>& out) {
  out.clear();
  if (!text)
    return false;
  const size_t length = Length(text);
  if (length < 3)
    return false;
  size_t pos = 3;
  // The count: decimal digits up to the space.
  size_t count = 0;
  size_t countDigits = 0;
  for (; pos < length && text[pos] >= u'0' && text[pos] <= u'9'; ++pos, ++countDigits) {
    count = count * 10 + static_cast<size_t>(text[pos] - u'0');
    if (count > length)
      return false; // more bytes than the text could hold
  }
  if (countDigits == 0 || pos >= length || text[pos] != u' ')
    return false;
  ++pos;
  if (length - pos < 2 * count || length - pos > 2 * count + 1)
    return false;
  std::vector<BYTE> bytes(count);
  for (size_t i = 0; i < count; ++i) {
    const int high = HexDigit(text[pos + 2 * i]);
    const int low = HexDigit(text[pos + 2 * i + 1]);
    if (high < 0 || low < 0)
      return false;
    bytes[i] = static_cast<BYTE>(high * 16 + low);
  }
  out.swap(bytes);
  return true;
}

namespace {

// Fills the new style from the text; false when the text cannot be read.
bool ReadRecordText(ISpecificationStyle* style, const WCHAR* text) {
  const size_t prefix = Length(kStyleStreamPrefix);
  if (Length(text) >= prefix && std::memcmp(text, kStyleStreamPrefix, prefix * sizeof(WCHAR)) == 0) {
    MComQIPtr<IKyrStream, &IID_IKyrStream> stream;
    return SUCCEEDED(kyrCreateStream(stream, 0)) && stream && SUCCEEDED(stream->loadFromText(text + prefix)) &&
           style->Read(stream) == S_OK;
  }
  std::vector<BYTE> bytes;
  return DecodeLegacyStyleText(text, bytes) && !bytes.empty() &&
         style->ReadLegacy(bytes.data(), static_cast<int>(bytes.size())) > 0;
}

} // namespace

ISpecificationStyle* StyleFromRecordText(const WCHAR* text) {
  if (!text || !*text) {
    LogUnreadable();
    return nullptr;
  }
  ISpecificationStyle* style = CallCreateSpcStyle(nullptr);
  if (!style)
    return nullptr;
  if (!ReadRecordText(style, text)) {
    style->release();
    LogUnreadable();
    return nullptr;
  }
  return style;
}
