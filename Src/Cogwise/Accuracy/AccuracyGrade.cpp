/*
 * Converts gear accuracy grades between text and record. Parsing reads dash-terminated numbers
 * first, then a mating letter and an optional tolerance letter; formatting writes the shortest
 * form that parsing accepts. Both rely on the same default tolerance letter, so a letter left out
 * in writing comes back in reading.
 */
#include "Accuracy/AccuracyGrade.h"

namespace {

bool IsDigit(WCHAR c) { return c >= u'0' && c <= u'9'; }

bool IsMatingLetter(WCHAR c) { return c == u'A' || c == u'B' || c == u'C' || c == u'D' || c == u'E' || c == u'H'; }

bool IsToleranceLetter(WCHAR c) { return c == u'a' || c == u'b' || c == u'c' || c == u'd' || c == u'h'; }

// A grade of one or two digits ended by '-'; moves past the dash.
bool ReadGrade(const WCHAR*& p, BYTE& grade) {
  if (!IsDigit(p[0]))
    return false;
  // A third digit fails the dash test below, so the value stays within 0 to 99 and fits a BYTE.
  int value = p[0] - u'0';
  int length = 1;
  if (IsDigit(p[1])) {
    value = value * 10 + (p[1] - u'0');
    length = 2;
  }
  if (p[length] != u'-')
    return false;
  grade = static_cast<BYTE>(value);
  p += length + 1;
  return true;
}

} // namespace

WCHAR DefaultToleranceLetter(WCHAR mating) {
  switch (mating) {
  case u'A': return u'a';
  case u'B': return u'b';
  case u'C': return u'c';
  case u'D': return u'd';
  case u'E':
  case u'H': return u'h';
  default: return 0;
  }
}

bool ParseAccuracyGrade(const WCHAR* text, AccuracyGrade& record) {
  if (!text)
    return false;
  // Filled separately and copied out only at the end, so a failure halfway leaves the caller's
  // record alone.
  AccuracyGrade parsed{};
  const WCHAR* p = text;
  if (!ReadGrade(p, parsed.grade1))
    return false;
  // A letter right after the first dash means the short form: "7-B" gives 7, 7, 7, B and the
  // default b.
  if (IsMatingLetter(*p)) {
    parsed.grade2 = parsed.grade3 = parsed.grade1;
  } else if (!ReadGrade(p, parsed.grade2) || !ReadGrade(p, parsed.grade3) || !IsMatingLetter(*p)) {
    return false;
  }
  parsed.mating = *p++;
  if (*p == 0) {
    parsed.tolerance = DefaultToleranceLetter(parsed.mating);
  } else {
    if (!IsToleranceLetter(*p) || p[1] != 0)
      return false;
    parsed.tolerance = *p;
  }
  record = parsed;
  return true;
}

KyrStringW FormatAccuracyGrade(const AccuracyGrade& record) {
  KyrStringW text;
  if (record.grade1 == record.grade2 && record.grade2 == record.grade3)
    text.Format(u"%d-", record.grade1);
  else
    text.Format(u"%d-%d-%d-", record.grade1, record.grade2, record.grade3);
  text += record.mating;
  if (record.tolerance != DefaultToleranceLetter(record.mating))
    text += record.tolerance;
  return text;
}
