// The accuracy grade of a gear pair and its text form ("7-B", "7-8-9-Ab").
#pragma once

#include <KyrString.h>

// Copied by value; the calculators keep it as a member.
struct AccuracyGrade {
  BYTE grade1;     // kinematic accuracy
  BYTE grade2;     // smoothness
  BYTE grade3;     // contact
  WCHAR mating;    // kind of mating: one of "ABCDEH"
  WCHAR tolerance; // tolerance of the side clearance: one of "abcdh"
};

// The tolerance letter that goes with a mating letter when the text leaves it out
// (A a, B b, C c, D d, E h, H h); 0 for any other letter.
WCHAR DefaultToleranceLetter(WCHAR mating);

// Reads "g-M", "g-Mt", "g1-g2-g3-M" or "g1-g2-g3-Mt" (grades of one or two digits,
// M a mating letter, t a tolerance letter). Any other form, or a null text, gives
// false and leaves the record unchanged.
bool ParseAccuracyGrade(const WCHAR* text, AccuracyGrade& record);

// The short form when the three grades are equal; the tolerance letter only when it
// differs from the mating letter's default.
KyrStringW FormatAccuracyGrade(const AccuracyGrade& record);
