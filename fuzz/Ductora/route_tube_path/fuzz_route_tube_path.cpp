// The input is a run of up to 16 legs: a first byte of the leg count, then per leg a kind byte
// (even: a line, odd: an arc) and doubles as raw 8-byte values (any bit pattern: infinities,
// NaN, radii down to 1e-9 and below): a line's two ends, or an arc's centre, radius, start
// angle and sweep (a sweep byte near 0x80 makes a half circle) and its normal; the run's start
// and end follow. The path builder must end, and a path it answers holds only finite numbers
// (the pipe engine must never see another); a refused run leaves no path.

#include "RouteCmd/TubeRunPath.h"

#include <KyGeCircArc3d.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../../FuzzBytes.h"

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_route_tube_path {

namespace {

constexpr double kPi = 3.14159265358979323846;

using kyfuzz::Check;

bool Finite(const PathArcVertex& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.bulge) &&
         std::isfinite(v.radius) && std::isfinite(v.cx) && std::isfinite(v.cy) && std::isfinite(v.cz);
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_route_tube_path, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  kyfuzz::Bytes in{data, size};
  const int count = in.Byte() % 17;
  std::vector<TubeRunLeg> legs;
  for (int i = 0; i < count; ++i) {
    TubeRunLeg leg;
    const uint8_t kind = in.Byte();
    if (kind % 2 == 0) {
      const KyGePoint3d a = in.RawPoint(), b = in.RawPoint();
      leg.start = a;
      leg.geometry.setLine(a, b);
    } else {
      const KyGePoint3d centre = in.RawPoint();
      const double radius = in.Raw();
      const double start = in.Raw();
      // The sweep byte: 0x80 is a half circle exactly, others a fraction of a turn.
      const uint8_t sweepByte = in.Byte();
      const double sweep = sweepByte == 0x80 ? kPi : sweepByte * (2.0 * kPi / 256.0);
      const KyGePoint3d n = in.RawPoint();
      KyGeVector3d normal(n.x, n.y, n.z);
      if (kind & 2)
        normal = KyGeVector3d(0, 0, 1);
      const KyGeCircArc3d arc(centre, normal, normal.perpVector(), radius, start, start + sweep);
      leg.geometry.setArc(arc);
      leg.start = (kind & 4) ? arc.endPoint() : arc.startPoint();
    }
    legs.push_back(leg);
  }
  const KyGePoint3d runStart = in.RawPoint(), runEnd = in.RawPoint();
  KyrArray<PathArcVertex> out;
  TubeRunPathError error = TubeRunPathError::None;
  const bool built = BuildTubeRunPath(runStart, runEnd, legs, out, &error);
  if (!built) {
    Check(out.GetSize() == 0);
    Check(error != TubeRunPathError::None);
    return 0;
  }
  Check(error == TubeRunPathError::None);
  Check(out.GetSize() >= 2);
  for (int i = 0; i < out.GetSize(); ++i)
    Check(Finite(out[i]));
  return 0;
}

} // namespace fuzz_route_tube_path
