// Text helpers of the specification: numbers, standard references, names and designations,
// zone lists, linked-file paths, the legacy buffer readers and the title-block property table.
//
// Texts follow Russian drafting practice: a decimal comma reads as a point; "ГОСТ", "ГОСТ Р",
// "ГОСТ Р ИСО", "ОСТ" and Latin "GOST", "DIN", "ISO" are standard references. A blank is the
// character U+0020 only, a digit '0' to '9'; an index is a 0-based character position. None of
// these functions reports errors: null texts and bad indexes give empty or zero results.
#pragma once

#include <afx.h>

#include <KyrString.h>

#include <SpcTypes.h>

// ---- Numbers and blanks ----

// Moves index over blanks.
void SkipBlanks(LPCWSTR text, int& index);
// Skips blanks, then digits with at most one ',' or '.' among them; true when the index moved
// past the first non-blank position.
bool SkipNumber(LPCWSTR text, int& index);
// Stores in *outIndex the position of the next digit from index on (the end when none).
void SkipToDigit(LPCWSTR text, int index, int* outIndex);
// The decimal number at index (blanks before it skipped when the index is on a blank): digits,
// ',' and '.' are collected, ',' read as '.', and converted as a C-library decimal ("1.2.3"
// gives 1.2, nothing gives 0). *outIndex is set behind the collected characters. A null text
// or an index outside the text gives 0 and leaves *outIndex alone.
double ParseNumberAt(LPCWSTR text, int index, int* outIndex);
// True when every character is a digit or a blank (the empty text too).
bool IsNumericText(CString text);

// ---- Standard references, names and designations ----

// The first standard reference with the number behind it: *start at its first character,
// *end at its last. False (both 0) when there is none.
bool FindStandardReference(LPCWSTR text, int* start, int* end);
// Splits a standard item's name, e.g. «Болт М12х60 ГОСТ 7798-70» into the name «Болт», the
// designation «М12х60», the standard «ГОСТ 7798-70» and the rest behind it. All four are empty
// when the text has no standard reference.
void SplitNameAndStandard(CString text, CString& name, CString& designation, CString& standard, CString& rest);
// Deletes blanks at the end.
void TrimTrailingBlanks(CString& text);
// The word at index (blanks skipped first) up to the next blank; index ends on that blank.
CString& NextWord(CString& out, LPCWSTR text, int& index);
// The text without any occurrence of ch.
CString& RemoveCharacter(CString& out, CString text, WCHAR ch);
// The template with each '#' replaced by the source's next part written between '#' (kept
// with its '#' marks); with keepSource non-zero the source itself.
CString& MergeNameTemplate(CString& out, LPCWSTR templateText, LPCWSTR source, int keepSource);
// Rewrites a zone list such as «A2 sheet 2, A1, B1 sheet 2, A1» as «A1, A2 sheet 2, B1 sheet 2»:
// zones grouped by sheet (ascending), repeats dropped, sorted. False, with result untouched,
// when the list has fewer than two entries.
bool SortZoneList(const KyrStringW& zones, KyrStringW& result);
// Removes a trailing '-' with two digits («АБВГ.123456.001-01» becomes «АБВГ.123456.001»).
bool StripTwoDigitSuffix(KyrStringW& text);
// Removes the assembly-drawing suffix «СБ» from a designation, with the blanks around it:
// «АБВГ.123456.001 СБ» becomes «АБВГ.123456.001». Only the two letters together count.
void TrimDesignationSuffix(KyrStringW& designation);

// ---- Paths of linked files (Windows path texts; the file system is not asked) ----

// The text up to and including the last '\' (else the last '/'); empty when there is neither.
CString& GetFolderOfPath(CString& out, LPCWSTR path);
// A relative path resolved against the folder of base; each leading "..\" climbs one folder,
// never above the root of base. Drive-letter and "\\" paths come back unchanged.
CString& MakeAbsolutePath(CString& out, LPCWSTR path, LPCWSTR base);
// The path relative to the folder of base when the two share a folder ("..\" per folder of
// base below the shared one); otherwise the path unchanged.
CString& MakeRelativePath(CString& out, LPCWSTR path, LPCWSTR base);

// ---- Legacy buffer fields ----
// Each reader takes the bytes at the current position and how many bytes are left there, and
// answers how many to advance, or -1 when the field does not fit in what is left (outputs
// then empty or untouched). Integers are 32-bit little-endian at any alignment.

// A zero-terminated text in the system's ANSI code page; counts the zero.
int UnpackAnsiString(KyrStringW& out, const char* bytes, int available);
int AnsiToCString(CString& out, const char* bytes, int available);
// 4 bytes.
int UnpackInt(int* out, const void* bytes, int available);
// A 32-bit length n and n bytes: copies min(n, outSize) bytes to out (nothing when out is null
// or outSize is 0 or less) and answers n + 4.
int UnpackBlob(void* out, int outSize, const void* bytes, int available);

// ---- Title-block properties ----

// The caption of a title-block property name ("Designation" -> "Mark"), empty for other names.
KyrStringW& GetTitlePropertyCaption(KyrStringW& out, LPCWSTR name);
// The caption shown in the title-block dialog ("TechControl" -> "T.contr.").
KyrStringW& GetTitlePropertyDisplayCaption(KyrStringW& out, LPCWSTR name);
// The property name whose caption equals the text (case-sensitive), empty when none does.
KyrStringW& FindTitlePropertyByCaption(KyrStringW& out, LPCWSTR caption);
// The record field a property fills: "Designation" 4 (Mark), "DrawingName" 5 (Name), else -1.
int TitlePropertyFieldId(LPCWSTR name);
// The text without the two-character marks backslash-n.
KyrStringW& RemoveLineBreakMarks(KyrStringW& out, KyrStringW text);

// A property entry of the name: the name, its caption, its display caption and the value.
SpcProperty& MakeSpcProperty(SpcProperty& out, LPCWSTR name, LPCWSTR value);

// ---- Values ----

// The count as "%i", with the mass as "%i(%g)" when show is non-zero and the mass (0 when empty)
// is above 0 by more than 1e-5; empty when the count (as an integer) is 0 or less.
KyrStringW& FormatCountWithMass(KyrStringW& out, const KYRVariant& count, const KYRVariant& mass,
                                const KYRVariant& show);
