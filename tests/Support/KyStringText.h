// A host string as a standard UTF-16 string, so tests compare and print it as text.
#pragma once

#include <KyrString.h>

#include <string>

inline std::u16string Text(const KyrStringW& s) { return std::u16string(static_cast<const WCHAR*>(s)); }
