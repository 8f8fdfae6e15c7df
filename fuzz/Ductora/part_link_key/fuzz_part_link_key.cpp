// The input is a part-link key as stored: UTF-16 units, little-endian byte pairs (an odd last
// byte is dropped), ended where the first zero unit is. The reader must stay inside the
// text and never overflow; a key it takes must format back to a text it reads to the same
// six numbers, and a refused key must leave the record as it was.

#include "RouteCmd/RouteUtils.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_part_link_key {

namespace {

void Check(bool ok) {
  if (!ok)
    std::abort();
}

void Numbers(const PartLinkRecord& r, int out[6]) {
  out[0] = r.m_nFirstPoint;
  out[1] = r.m_nLastPoint;
  out[2] = r.m_nFirstSegment;
  out[3] = r.m_nLastSegment;
  out[4] = r.m_nFirstEnd;
  out[5] = r.m_nLastEnd;
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_part_link_key, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  std::vector<WCHAR> text(size / 2 + 1, 0);
  for (size_t i = 0; i + 1 < size; i += 2)
    text[i / 2] = static_cast<WCHAR>(data[i] | (data[i + 1] << 8));
  PartLinkRecord record;
  record.m_nFirstPoint = 123;
  if (!ParsePartLinkKey(text.data(), record)) {
    Check(record.m_nFirstPoint == 123 && record.m_nLastEnd == -1);
    return 0;
  }
  int first[6];
  Numbers(record, first);
  const KyrStringW key = FormatPartLinkKey(record);
  PartLinkRecord back;
  Check(ParsePartLinkKey(key, back));
  int second[6];
  Numbers(back, second);
  for (int i = 0; i < 6; ++i)
    Check(first[i] == second[i]);
  return 0;
}

} // namespace fuzz_part_link_key
