// The input is a 3D sketch as the host's assembly would hand it over: a byte of the point
// count and one of the segment count (each up to 8), a scale byte (0: 1, 1: 0.1, else a raw
// double), an axes byte (even: the identity, odd: raw X and Y axes), then per point an id byte
// and its position, per segment an id byte, start and end id bytes, a kind byte (bit 0: arc,
// bit 1: ends taken from the named points) and its shape. A coordinate is a byte (times 50),
// or, when the byte's high bit is set, a raw 8-byte value. The sketch goes into a route L; it
// is added whole, every segment ending on the points its ids name, or the route stays as it was;
// and every point and segment of the route passes the store's test of the whole shape.

#include "RouteCmd/kyrCmdPiping.h"

#include <KyGeCircArc3d.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>

#include "../../FuzzBytes.h"

#include "../FuzzShape.h"
#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_sketch_import {

namespace {

using kyfuzz::Check;

// A coordinate is a byte times 50, or a raw value after a byte with its high bit set.
struct Reader : kyfuzz::Bytes {
  double Coordinate() {
    const uint8_t b = Byte();
    return (b & 0x80) ? Raw() : b * 50.0;
  }
  KyGePoint3d Point() {
    const double x = Coordinate(), y = Coordinate(), z = Coordinate();
    return KyGePoint3d(x, y, z);
  }
};

bool Finite(const KyGePoint3d& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

KyGePoint3d At(const KyRouteManager& m, int id) {
  KyGePoint3d p;
  const KyRoutePoint* point = m.FindPoint(id);
  Check(point && point->m_geometry.getPoint(p));
  return p;
}

void AddL(KyRouteManager& m) {
  const KyGePoint3d at[3] = {KyGePoint3d(0, 0, 0), KyGePoint3d(1000, 0, 0), KyGePoint3d(1000, 1000, 0)};
  int ids[3];
  for (int i = 0; i < 3; ++i) {
    KyRoutePoint p;
    p.m_geometry.setPoint(at[i]);
    Check(m.AddPoint(p));
    ids[i] = p.m_nId;
    if (i > 0) {
      KyRouteSegment s;
      s.m_nStart = ids[i - 1];
      s.m_nEnd = ids[i];
      s.m_geometry.setLine(at[i - 1], at[i]);
      Check(m.AddSegment(s));
    }
  }
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_sketch_import, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  Reader in{{data, size}};
  const int pointCount = in.Byte() % 9;
  const int segmentCount = in.Byte() % 9;
  const uint8_t scaleByte = in.Byte();
  const double scale = scaleByte == 0 ? 1.0 : scaleByte == 1 ? 0.1 : in.Raw();
  KyGeMatrix3d matrix;
  if (in.Byte() % 2) {
    const KyGePoint3d x = in.Point(), y = in.Point();
    matrix(0, 0) = x.x, matrix(1, 0) = x.y, matrix(2, 0) = x.z;
    matrix(0, 1) = y.x, matrix(1, 1) = y.y, matrix(2, 1) = y.z;
  }
  RoutePointEntryArray points;
  std::map<int, KyGePoint3d> positions;
  for (int i = 0; i < pointCount; ++i) {
    RoutePointEntry entry;
    entry.m_nId = static_cast<int8_t>(in.Byte());
    entry.m_position = in.Point();
    positions.emplace(entry.m_nId, entry.m_position);
    points.Add(entry);
  }
  RouteSegmentEntryArray segments;
  for (int i = 0; i < segmentCount; ++i) {
    RouteSegmentEntry entry;
    entry.m_nId = static_cast<int8_t>(in.Byte());
    entry.m_nStart = static_cast<int8_t>(in.Byte());
    entry.m_nEnd = static_cast<int8_t>(in.Byte());
    const uint8_t kind = in.Byte();
    const bool named = (kind & 2) && positions.count(entry.m_nStart) && positions.count(entry.m_nEnd);
    if (kind & 1) {
      // An arc: its centre, radius, start angle and sweep, about Z; with named ends the arc
      // is the half circle between them.
      KyGePoint3d centre = in.Point();
      double radius = in.Coordinate();
      double start = in.Raw();
      double sweep = in.Byte() * (6.283185307179586 / 256.0);
      if (named) {
        const KyGePoint3d a = positions[entry.m_nStart], b = positions[entry.m_nEnd];
        centre = KyGePoint3d((a.x + b.x) / 2, (a.y + b.y) / 2, a.z);
        radius = a.distanceTo(b) / 2;
        start = std::atan2(a.y - centre.y, a.x - centre.x);
        sweep = 3.141592653589793;
      }
      entry.m_geometry.setArc(
          KyGeCircArc3d(centre, KyGeVector3d(0, 0, 1), KyGeVector3d(1, 0, 0), radius, start, start + sweep));
    } else if (named)
      entry.m_geometry.setLine(positions[entry.m_nStart], positions[entry.m_nEnd]);
    else {
      const KyGePoint3d a = in.Point(), b = in.Point();
      entry.m_geometry.setLine(a, b);
    }
    segments.Add(entry);
  }

  KyRouteManager manager;
  AddL(manager);
  const int counter = manager.GetIdCounter();
  const fuzzshape::RouteShapes before = fuzzshape::StoredShapes(manager);
  std::map<int, int> ids;
  const bool added = AddSketchToRoute(manager, matrix, points, segments, scale, &ids);
  // Whatever the import added passes the store's test of the whole shape; a refused sketch
  // changed nothing.
  fuzzshape::RequireSoundRoute(manager);
  if (!added) {
    Check(manager.GetIdCounter() == counter && manager.GetSegmentCount() == 2);
    Check(fuzzshape::StoredShapes(manager) == before);
    return 0;
  }
  Check(manager.GetIdCounter() == counter + pointCount + segmentCount);
  Check(manager.GetSegmentCount() == 2 + segmentCount);
  Check(static_cast<int>(ids.size()) == pointCount);
  for (const auto& [sketchId, routeId] : ids) {
    Check(routeId >= counter && routeId < counter + pointCount);
    Check(Finite(At(manager, routeId)));
  }
  for (int id = counter + pointCount; id < manager.GetIdCounter(); ++id) {
    const KyRouteSegment* segment = manager.FindSegment(id);
    Check(segment != nullptr);
    KyGePoint3d a, b;
    KyGeCircArc3d arc;
    if (!segment->m_geometry.getLine(a, b)) {
      Check(segment->m_geometry.getArc(arc));
      a = arc.startPoint();
      b = arc.endPoint();
    }
    Check(a.distanceTo(At(manager, segment->m_nStart)) <= 1e-3 && b.distanceTo(At(manager, segment->m_nEnd)) <= 1e-3);
    const KyRoutePoint* start = manager.FindPoint(segment->m_nStart);
    const KyRoutePoint* end = manager.FindPoint(segment->m_nEnd);
    bool listed = false;
    for (int k = 0; k < start->m_outgoing.GetSize(); ++k)
      listed = listed || start->m_outgoing.GetData()[k] == id;
    Check(listed);
    listed = false;
    for (int k = 0; k < end->m_incoming.GetSize(); ++k)
      listed = listed || end->m_incoming.GetData()[k] == id;
    Check(listed);
  }
  return 0;
}

} // namespace fuzz_sketch_import
