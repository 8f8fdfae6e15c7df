// The text hash of the Windows stand-in's locale-aware compare, for the core library's hash
// maps: Windows has no such call (there a hash would be taken over the LCMapStringW sort key).
#pragma once

#include <windows.h>

namespace kywin {

// A hash that is the same for any two texts lstrcmpW calls equal: h = h * 33 + unit, from 0,
// over the text without the characters the compare ignores (control and format characters
// such as the zero-width space and the soft hyphen) and with canonical equivalents composed
// (NFC); hyphens and apostrophes, which the word sort compares by position, are left out
// there and folded in after with their positions. Text of printable ASCII and basic Cyrillic
// hashes over its own units without ICU. NULL hashes as the empty text, 0. The ignored
// characters are those of the current collation locale: a map keyed by text must not
// outlive a change of that locale.
KYWIN_API UINT CollationHash(LPCWSTR text);

} // namespace kywin
