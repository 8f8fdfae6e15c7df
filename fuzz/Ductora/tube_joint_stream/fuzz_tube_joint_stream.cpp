// The input is a stream that a joint record reads. A refused read must leave the record
// as it was; an accepted one must hold a kind 1 to 5 and sizes that are finite and not
// negative, and must write a chunk that reads back to the same values.

#include "RouteTypes/RouteTypes.h"

#include <KyTypHost.h>
#include <KyrStream.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_tube_joint_stream {

namespace {

void Check(bool ok) {
  if (!ok)
    std::abort();
}

TubeJointRecord Marked() {
  TubeJointRecord r;
  r.m_nIds[0] = 11;
  r.m_nValue = 2;
  for (int i = 0; i < 7; ++i)
    r.m_dValues[i] = 7.0 + i;
  return r;
}

bool SameBits(const TubeJointRecord& a, const TubeJointRecord& b) {
  return a.m_nValue == b.m_nValue && a.m_nIds[0] == b.m_nIds[0] &&
         std::memcmp(a.m_dValues, b.m_dValues, sizeof(a.m_dValues)) == 0;
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_tube_joint_stream, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  IKyrStream* stream = nullptr;
  Check(SUCCEEDED(kyrCreateStream(&stream, 0)));
  Check(SUCCEEDED(kytyp::StreamSetBytes(stream, data, size)));
  TubeJointRecord r = Marked();
  const HRESULT hr = r.Read(stream);
  stream->Release();
  if (FAILED(hr)) {
    Check(SameBits(r, Marked()));
    return 0;
  }
  Check(r.m_nValue >= 1 && r.m_nValue <= 5);
  for (int i = 0; i < 3; ++i)
    Check(std::isfinite(r.m_dValues[i]) && r.m_dValues[i] >= 0.0);
  IKyrStream* again = nullptr;
  Check(SUCCEEDED(kyrCreateStream(&again, 0)));
  Check(r.Write(again) == S_OK);
  Check(again->seek(0, KYRSTM_SEEK_START) == S_OK);
  TubeJointRecord copy;
  Check(copy.Read(again) == S_OK);
  again->Release();
  Check(copy.m_nValue == r.m_nValue && std::memcmp(copy.m_dValues, r.m_dValues, 3 * sizeof(double)) == 0);
  return 0;
}

} // namespace fuzz_tube_joint_stream
