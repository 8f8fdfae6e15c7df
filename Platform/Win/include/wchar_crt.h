// The wide formatting of the C runtime (on the real platform it comes with <stdio.h> and
// <wchar.h>), over WCHAR text, with the meanings the plug-ins and the host's libraries were
// written for:
//
//   %s %ls %ws   UTF-16 text (null prints "(null)")    %S %hs %hhs  narrow text (system code page)
//   %c %lc %wc   UTF-16 character                      %C %hc %hhc  narrow character (%lC, %wC: UTF-16)
//   %d %i %u %o %x %X  int; with l also 32 bits (long is 32-bit there); with ll or I64 64 bits;
//                      with I32 32 bits; with I, z, t, j pointer-sized; with h short, hh char
//   %f %F %e %E %g %G %a %A  double (l and L accepted); the decimal point of the C locale
//   %p           pointer as 16 upper-case hex digits     %%  a percent sign
// Flags - + blank # 0, width and precision (also '*') as in printf; widths and precisions are cut
// to 1 << 20, so that a stray number in a format cannot ask for gigabytes. An unknown or unfinished
// conversion is copied as it stands; %n is refused and copied too. A zero character (a %c of 0)
// is written like any other; it is the caller's to end or drop the text there.
// Running out of memory throws std::bad_alloc, as elsewhere in the Win library.
#pragma once

#include <kywin/types.h>

#include <cstdarg>

extern "C" {

// The number of characters the format gives (the terminator not counted); -1 for a NULL format
// or a text longer than INT_MAX.
KYWIN_API int __cdecl _vscwprintf(const WCHAR* format, va_list argptr);

// Writes at most count characters to buffer, and the terminator when there is room for it.
// Answers the number of characters of the text when it fits in count (without a terminator when
// it is exactly count long), else -1 with the first count characters written. A count of 0 answers
// the length of the text and writes nothing. -1 for a NULL format, or a NULL buffer with count > 0.
KYWIN_API int __cdecl _vsnwprintf(WCHAR* buffer, size_t count, const WCHAR* format, va_list argptr);

// The int at the start of the text: leading blanks (space, tab, line ends), an optional sign, then
// decimal digits up to the first other character; 0 without digits or for NULL. A value past int
// gives INT_MAX or INT_MIN, as the C runtime's _wtoi does.
KYWIN_API int __cdecl _wtoi(const WCHAR* text);

} // extern "C"
