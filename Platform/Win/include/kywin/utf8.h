// The one UTF-8 <-> UTF-16 conversion of the tree. The Windows stand-in's CP_UTF8 code page
// converts through it, and so does every library, program and host action that keeps text in
// UTF-8 (files, scripts, the outside libraries' strings) and hands it on in UTF-16.
//
// Well-formed input converts exactly, in both directions. Ill-formed input follows the policy:
//   Replace  (the default, what MultiByteToWideChar and WideCharToMultiByte do with CP_UTF8):
//            UTF-8 -> UTF-16: each maximal ill-formed subpart (the longest start of a sequence
//            that could still have been well-formed, at least one byte) becomes one U+FFFD;
//            overlong forms, encoded surrogates and values above U+10FFFF are ill-formed.
//            UTF-16 -> UTF-8: a lone surrogate becomes U+FFFD (EF BF BD).
//   Keep     nothing is lost, for texts that go back where they came from:
//            UTF-16 -> UTF-8: a lone surrogate is written as its own three bytes (D800 as
//            ED A0 80).
//            UTF-8 -> UTF-16: such three bytes (ED A0..BF 80..BF) read back as the surrogate;
//            any other byte that starts no well-formed sequence reads as the unit of the same
//            value (C0 as U+00C0).
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace kywin {

enum class BadText { Replace, Keep };

KYWIN_API std::u16string Utf8ToUtf16(std::string_view bytes, BadText bad = BadText::Replace);
KYWIN_API std::string Utf16ToUtf8(std::u16string_view text, BadText bad = BadText::Replace);

} // namespace kywin
