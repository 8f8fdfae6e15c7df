// Texts of the gear dialogs to numbers and script arguments, and back. Reals are shown with
// "%g"; "." and "," both count as the decimal separator, whatever the user's locale.
#pragma once

#include <KyrString.h>

struct EntityParam;

// The "%g" text of x.
KyrStringW FormatNumberG(double x);
// The same text in a buffer of its own, for a list that shows thousands of numbers.
struct NumberGText {
  WCHAR text[32];
};
NumberGText FormatNumberGText(double x);
// The real a dialog text reads as ("2,5" and "2.5" alike); 0 for a text that is no number.
double ParseReal(const WCHAR* text);
// Whether the whole text, blanks around it aside, is one finite number with "." or "," as the
// decimal separator ("2,5" yes; "", "abc", "1.2.3", "5x", "1e999" no).
bool IsRealText(const WCHAR* text);
// The integer a dialog text reads as; 0 for a text that is no number.
int ParseInteger(const WCHAR* text);
// Stores a dialog text into a script argument: a number argument takes ParseReal(text), a text
// argument the text itself; an argument of any other type becomes the unset number
// (KYRPARAM_UNSET) and the text is dropped.
void StringToParserValue(const WCHAR* text, EntityParam& value);
// The dialog text of a script argument: "%g" of a number, a text as it is, "" for any other type.
KyrStringW ParserValueToString(const EntityParam& value);
