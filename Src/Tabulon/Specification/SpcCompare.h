// The orders in which a specification section lists its standard items.
//
// Both comparators are strict weak orders (antisymmetric and transitive), so any sort may use
// them. Numbers in texts are read with a decimal comma or point (ParseNumberAt).
#pragma once

#include <afx.h>

// Orders two standard references taken from the reference word on ("GOST 7798-70",
// "ГОСТ Р ИСО 4762", "OST 1 12-80"): all GOST forms before all OST forms before any other text;
// among GOST forms "GOST R ISO", then "GOST R", then plain "GOST"; then by the numbers behind
// the word (part by part for "7798-70" forms, equal within 1e-5; a text with a '-' part before
// one without). Other texts are all equal to each other.
// Writes -1, 0 or 1 to *order (null allowed) and answers true when both texts are of one kind
// (both GOST forms, both OST forms, or equal texts): order 0 with true means the same standard.
bool CompareStandardNames(LPCWSTR a, LPCWSTR b, int* order);

// The order of two names in the standard-items partition (-1, 0 or 1): names with a standard
// reference ("GOST"/"OST" words of the UI language) first, GOST items before OST items; then
// by the first word (character codes); then by the standard (CompareStandardNames); then by
// the dimensions of the text before the reference: the first number, the second (diameter),
// the length and the middle value written after multiplication signs (x, X, х, Х).
// «Bolt M12x1,25x60 GOST 7798-70» < «Bolt M12x1,25x80 GOST 7798-70» < «Bolt M16x1,5x50 GOST 7798-70».
int CompareStandardItemNames(LPCWSTR nameA, LPCWSTR nameB);
