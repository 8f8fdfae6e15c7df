// The host flag words the drafting-standard callers are tried with: which of them have the mode's
// bit 0x400000, and which are the bit alone. Callers that test the bit take the first three;
// callers that test the whole word take only the first.
#pragma once

#include <windows.h>

namespace draftingstandard {

struct Word {
  DWORD flags;
  bool bit;   // the word has the bit 0x400000
  bool alone; // the word is exactly 0x400000
};

inline constexpr Word kWords[] = {
    {0x400000, true, true},   {0x400001, true, false}, {0x80400010, true, false},
    {0x800000, false, false}, {0, false, false},
};

} // namespace draftingstandard
