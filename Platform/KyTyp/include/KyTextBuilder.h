// The host's text object, class and interface {00000001-0007-AAAA-AAAA-050B00000000}
// (IKyObjManager::createObject, then QueryInterface for IID_IKyTextBuilder): builds one
// formatted text piece by piece (a table cell's text with a lowered index or deviations), and
// reads a formatted text back as plain text.
//
// The stand-in host's formatted text is a text whose first character that is not a blank is '{'.
// Inside it:
//   { ... }             a group; the braces show nothing
//   \\  \{  \}  \|      the character after the backslash
//   {\i TEXT}           TEXT as a lowered index
//   {\d UPPER|LOWER}    the upper and lower deviations
//   \WORD               any other control word (ASCII letters, an optional number such as -2 or
//                       20, then one optional blank) shows nothing
// Read as plain text, an index is its text and deviations are "|UPPER|LOWER" (so "20{\d +0.1|-0.2}"
// reads "20|+0.1|-0.2"); every other character stands as it is. A formatted text whose braces do
// not pair or that ends inside an escape is not one: setText refuses it.
#pragma once

#include <KYRTypes.h>
#include <KyrString.h>

inline constexpr CLSID CLSID_KyTextBuilder = {0x00000001, 0x0007, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0, 0, 0, 0}};
inline constexpr IID IID_IKyTextBuilder = CLSID_KyTextBuilder;

struct IKyTextBuilder : IUnknown {
  // Adds text as it stands (shown as typed; markup characters are escaped).
  virtual HRESULT appendText(const WCHAR* text) = 0;
  // Adds text as a lowered index after the text so far.
  virtual HRESULT appendIndex(const WCHAR* text) = 0;
  // Adds the upper and lower deviation after the text so far; flags 0.
  virtual HRESULT appendDeviations(const WCHAR* upper, const WCHAR* lower, int flags) = 0;
  // The formatted text built since the previous getText or getPlainText (empty when nothing was
  // added), which starts the next one.
  virtual HRESULT getText(KyrStringW* text) = 0;
  // Replaces what was built by a text: a formatted text (E_INVALIDARG, nothing changed, when it
  // is malformed), or a plain one, taken as appendText takes it.
  virtual HRESULT setText(const WCHAR* text) = 0;
  // What getText would answer, read as plain text; it starts the next text too.
  virtual HRESULT getPlainText(KyrStringW* text) = 0;

protected:
  ~IKyTextBuilder() = default;
};
