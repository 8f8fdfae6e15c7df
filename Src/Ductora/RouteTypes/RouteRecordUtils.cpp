/*
 * Converts part-link records to text keys and back, and answers small questions about element
 * kinds, tube walls and segments. The functions share no state, and the two key functions must
 * keep the same field order, since a key holds bare numbers without names.
 */
#include "RouteTypes/RouteRecordUtils.h"

#include <climits>

namespace {

bool IsBlank(WCHAR c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

} // namespace

KyrStringW FormatPartLinkKey(const PartLinkRecord& record) {
  KyrStringW key;
  key.Format(u"%d %d %d %d %d %d", record.m_nFirstPoint, record.m_nLastPoint, record.m_nFirstSegment,
             record.m_nLastSegment, record.m_nFirstEnd, record.m_nLastEnd);
  return key;
}

bool ParsePartLinkKey(const WCHAR* text, PartLinkRecord& record) {
  if (!text)
    return false;
  // The numbers are collected here first, so a text that fails at the sixth one has not changed
  // the record.
  int values[6];
  const WCHAR* p = text;
  for (int i = 0; i < 6; ++i) {
    const WCHAR* const before = p;
    while (IsBlank(*p))
      ++p;
    // Numbers are separated by blanks: "1-2" is no pair.
    if (i > 0 && p == before)
      return false;
    bool negative = false;
    if (*p == u'+' || *p == u'-')
      negative = *p++ == u'-';
    if (*p < u'0' || *p > u'9')
      return false;
    long long value = 0;
    while (*p >= u'0' && *p <= u'9') {
      value = value * 10 + (*p++ - u'0');
      // Stopping here keeps the sum from overflowing on long digit runs. One above INT_MAX still
      // passes because -2147483648 needs it; without the minus sign the range test below refuses
      // it.
      if (value > static_cast<long long>(INT_MAX) + 1)
        return false;
    }
    if (negative)
      value = -value;
    if (value < INT_MIN || value > INT_MAX)
      return false;
    values[i] = static_cast<int>(value);
  }
  while (IsBlank(*p))
    ++p;
  if (*p)
    return false;
  record.m_nFirstPoint = values[0];
  record.m_nLastPoint = values[1];
  record.m_nFirstSegment = values[2];
  record.m_nLastSegment = values[3];
  record.m_nFirstEnd = values[4];
  record.m_nLastEnd = values[5];
  return true;
}

HRESULT RewindStream(IKyrStream* stream) { return stream ? stream->seek(0, KYRSTM_SEEK_START) : E_POINTER; }

int GetElementPortCount(int kind) {
  switch (kind) {
  case 2: return 4;
  case 3:
  case 28: return 3;
  case 4:
  case 5:
  case 6:
  case 25:
  case 26:
  case 29:
  case 38:
  case 39:
  case 40: return 2;
  case 30: return 1;
  default: return 0;
  }
}

// Must list the same kinds that GetElementPortCount gives a count above 0, which includes kind 30
// with its single port.
bool IsMultiPortElement(int kind) {
  switch (kind) {
  case 2:
  case 3:
  case 4:
  case 5:
  case 6:
  case 25:
  case 26:
  case 28:
  case 29:
  case 30:
  case 38:
  case 39:
  case 40: return true;
  default: return false;
  }
}

// Tubes 60 x 4 and 56 x 3 overlap, as 52 < 56 and 50 < 60. With b = 52 the rings only touch and
// the first test fails.
bool TubeWallsOverlap(double dn, double s, double b, double s2) {
  return dn - 2.0 * s < b - 1e-4 && b - 2.0 * s2 < dn - 1e-4;
}

RouteSegmentEntry SegmentEntry(const KyRouteSegment& segment) {
  RouteSegmentEntry entry;
  entry.m_nId = segment.m_nId;
  entry.m_nFlags = static_cast<int>(segment.m_dwFlags);
  entry.m_idRefA = segment.m_idRefA;
  entry.m_idRefB = segment.m_idRefB;
  entry.m_geometry = segment.m_geometry;
  entry.m_nStart = segment.m_nStart;
  entry.m_nEnd = segment.m_nEnd;
  return entry;
}
