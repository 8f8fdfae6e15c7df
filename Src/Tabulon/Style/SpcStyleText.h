// The text of a style record in the host's style storage, and the small parts of that storage
// that need no host: node ids in hexadecimal text and which records suit the current drafting
// standard.
#pragma once

#include <ISpecificationStyle.h>

#include <vector>

// Prefix of the current text form: the style's stream in the stream's own text form follows.
inline constexpr const WCHAR* kStyleStreamPrefix = u"KYSTREAM:";

// A 64-bit node id from hexadecimal text (leading blanks and "0x" allowed, at most 16 digits,
// reading stops at the first other character); false for a null text, no digits, too many digits
// or the id 0.
bool ParseNodeIdHex(ULONGLONG* out, const WCHAR* text);

// Whether a record stored for the standard record suits the current standard.
bool StyleMatchesStandard(int current, int record);

// The bytes of the older hex form: three characters that are skipped, the decimal byte count, a
// space, two hexadecimal digits per byte, then at most one closing character. False (out empty)
// for a text shorter than three characters, a count that is not a plain decimal number, digits
// that are not hexadecimal or whose number disagrees with the count.
bool DecodeLegacyStyleText(const WCHAR* text, std::vector<BYTE>& out);

// The style a record text holds, with one reference; null, after the host log line "Error!
// Specification style doesn't contain stream data.", when the text is empty or cannot be read.
ISpecificationStyle* StyleFromRecordText(const WCHAR* text);
