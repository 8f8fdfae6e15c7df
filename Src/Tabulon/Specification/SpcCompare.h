// The orders in which a specification section lists its standard items.
//
// Both comparators are strict weak orders (antisymmetric and transitive), so any sort may use
// them. Numbers in texts are read with a decimal comma or point (ParseNumberAt).
#pragma once

#include <afx.h>

#include <kyrspecification.h>

#include <vector>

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

// ---- Records ----
// The comparators of records answer a negative number, 0 or a positive number; a sort swaps a pair
// (earlier, later) when the answer is above 0.

// By Position (field 3): the difference of two integer Positions (kept within the int range);
// a record without an integer Position sorts first. A missing record sorts before a present one.
int ComparePositions(IRecord* a, IRecord* b);
// By Mark (field 4): variants of one base designation («X.001-01», «X.001-02»; for documents of
// partition 0 with a suffix, «X.001-01 SB») by Position, others by Mark and then by Name
// (field 5), both in the user's collation. Variants are grouped under their base («X.001»,
// «X.001 SB»), which sorts as that text and comes before its variants, so the order is a
// strict weak order whichever record comes first.
int CompareMarks(IRecord* a, IRecord* b);
// By Name (field 5) in the standard-items order (CompareStandardItemNames); -1, 0 or 1.
int CompareStandardItems(IRecord* a, IRecord* b);

// ---- Sort keys ----

// The order in which the stable sort of the lists by CompareStandardItems (standardItems) or by
// CompareMarks puts the records (null allowed): the indices of the records. Each record is read
// once into a key that compares as the comparator does, so the order is the same. Texts that
// the comparators compare are ranked once among the distinct texts: for Marks each distinct
// designation is collated (lstrcmpW) about log(distinct ones) times, and a Name only where
// everything before it ties.
std::vector<size_t> SortedByDesignation(const std::vector<IRecord*>& records, bool standardItems);
