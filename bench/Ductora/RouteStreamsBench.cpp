// The route's stored chunks on a straight route of n points, at 1 000 and 10 000 points:
// all five chunks written and read back by the route manager, set against the same stream
// primitives (the geometry chunk's fields per point and segment) written and read directly
// into plain vectors. The manager's time should grow with n and stay within a small factor
// of the primitives; the second is the least any reader of these fields costs.

#include "PipeSettings.h"
#include "RouteObj/RouteManager.h"

#include <KyTypHost.h>
#include <KyrStream.h>
#include <KyrTolerance.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Times two round trips over the same straight route. One goes through KyRouteManager, which
// writes five chunks from a source built before timing and reads them into a fresh manager. The
// other makes the stream calls by hand, from prepared vectors into empty ones. Both start with
// TheStreamsHost, since tolerance, pipe settings and an open document are set up there, and both
// take their streams from NewStream and release them in the same iteration.
struct StreamsHost {
  StreamsHost() {
    gModuleTol = KyGeTol(1e-4, 1e-4);
    InitPipeSettings();
    kytyp::NewDocument(u"bench");
  }
};

// The static local runs the setup on the first call only, so both benchmarks and their repeated
// runs share one document.
const StreamsHost& TheStreamsHost() {
  static const StreamsHost host;
  return host;
}

// Point i at (100 i, 0, 0), line i from point i - 1 to point i.
void BuildStraight(KyRouteManager& m, int n) {
  int previous = -1;
  for (int i = 0; i < n; ++i) {
    KyRoutePoint point;
    point.m_geometry.setPoint(KyGePoint3d(100.0 * i, 0.0, 0.0));
    m.AddPoint(point);
    if (previous != -1) {
      KyRouteSegment segment;
      segment.m_nStart = previous;
      segment.m_nEnd = point.m_nId;
      segment.m_geometry.setLine(KyGePoint3d(100.0 * (i - 1), 0.0, 0.0), KyGePoint3d(100.0 * i, 0.0, 0.0));
      m.AddSegment(segment);
    }
    previous = point.m_nId;
  }
}

// The caller owns the returned stream and must Release it.
IKyrStream* NewStream() {
  IKyrStream* s = nullptr;
  kyrCreateStream(&s, 0);
  return s;
}

void BM_RouteChunksWriteRead(benchmark::State& state) {
  TheStreamsHost();
  const int n = static_cast<int>(state.range(0));
  KyRouteManager source;
  BuildStraight(source, n);
  for (auto _ : state) {
    // Stream creation, the target manager's construction and its destruction all fall inside the
    // timed loop; only building the source stays outside.
    IKyrStream* streams[5] = {NewStream(), NewStream(), NewStream(), NewStream(), NewStream()};
    kyrGeomEntArray shown;
    bool ok = source.WriteHeader(streams[0]) == S_OK && source.WriteGeometry(streams[1], shown) == S_OK &&
              source.WritePipelineSettings(streams[2]) == S_OK && source.WriteFittings(streams[3]) == S_OK &&
              source.WriteExtra(streams[4]) == S_OK;
    std::unique_ptr<KyRouteManager> target(new KyRouteManager);
    // The && chain stops at the first failed chunk. The extra chunk is read before the fittings,
    // unlike the order of writing.
    ok = ok && target->ReadHeader(streams[0]) == S_OK && target->ReadGeometry(streams[1]) == S_OK &&
         target->ReadPipelineSettings(streams[2]) == S_OK && target->ReadExtra(streams[4]) == S_OK &&
         target->ReadFittings(streams[3]) == S_OK;
    // SkipWithError does not leave the loop body, so the streams below are still released after a
    // failure.
    if (!ok)
      state.SkipWithError("a chunk failed");
    benchmark::DoNotOptimize(target.get());
    for (IKyrStream* s : streams)
      s->Release();
  }
  state.SetComplexityN(n);
}

// The geometry chunk's fields, written and read with the stream's primitives alone.
struct PlainPoint {
  // Only id and geometry are filled in; flags, axes and refs are written with their defaults,
  // since they count for their cost and not their values.
  LONG id = 0;
  KyrEntityGeometry geometry;
  LONG flags = 0;
  KyGeVector3d axes[3];
  kyrWorkID refs[2];
};
struct PlainSegment {
  LONG id = 0;
  KyrEntityGeometry geometry;
  LONG flags = 0;
  LONG start = 0;
  LONG end = 0;
  kyrWorkID refs[2];
};

void BM_PrimitivesWriteRead(benchmark::State& state) {
  TheStreamsHost();
  const int n = static_cast<int>(state.range(0));
  std::vector<PlainPoint> points(static_cast<size_t>(n));
  // The guard keeps n = 0 from turning -1 into a huge size_t.
  std::vector<PlainSegment> segments(static_cast<size_t>(n > 0 ? n - 1 : 0));
  for (int i = 0; i < n; ++i) {
    // Repeats the numbering the manager gives: point 3 gets id 5 and the segment leading to it id
    // 6, running from 3 to 5.
    points[static_cast<size_t>(i)].id = i == 0 ? 0 : 2 * i - 1;
    points[static_cast<size_t>(i)].geometry.setPoint(KyGePoint3d(100.0 * i, 0.0, 0.0));
    if (i > 0) {
      PlainSegment& s = segments[static_cast<size_t>(i - 1)];
      s.id = 2 * i;
      s.start = points[static_cast<size_t>(i - 1)].id;
      s.end = points[static_cast<size_t>(i)].id;
      s.geometry.setLine(KyGePoint3d(100.0 * (i - 1), 0.0, 0.0), KyGePoint3d(100.0 * i, 0.0, 0.0));
    }
  }
  for (auto _ : state) {
    IKyrStream* s = NewStream();
    // Each count precedes its records, because the reader has no other way to know where the
    // points end and the segments begin.
    bool ok = s->beginChunk(2, 1, 0) == S_OK && s->writeInt(n) == S_OK;
    for (const PlainPoint& p : points)
      ok = ok && s->writeInt(p.id) == S_OK && s->writeGeometry(p.geometry) == S_OK && s->writeInt(p.flags) == S_OK &&
           s->writeVector(p.axes[0]) == S_OK && s->writeVector(p.axes[1]) == S_OK &&
           s->writeVector(p.axes[2]) == S_OK && s->writeObjectId(p.refs[0]) == S_OK &&
           s->writeObjectId(p.refs[1]) == S_OK;
    ok = ok && s->writeInt(static_cast<LONG>(segments.size())) == S_OK;
    for (const PlainSegment& g : segments)
      ok = ok && s->writeInt(g.id) == S_OK && s->writeGeometry(g.geometry) == S_OK && s->writeInt(g.flags) == S_OK &&
           s->writeInt(g.start) == S_OK && s->writeInt(g.end) == S_OK && s->writeObjectId(g.refs[0]) == S_OK &&
           s->writeObjectId(g.refs[1]) == S_OK;
    // The same stream is read next, so it must go back to its start once the chunk is closed.
    ok = ok && s->endChunk() == S_OK && s->seek(0, KYRSTM_SEEK_START) == S_OK;
    std::vector<PlainPoint> readPoints;
    std::vector<PlainSegment> readSegments;
    LONG count = 0;
    ok = ok && s->readChunk(nullptr, nullptr, nullptr) == S_OK && s->readInt(&count) == S_OK;
    // The reads must follow the order of the writes field by field. Testing ok in the condition
    // ends the loop at the first failed read, whatever count says.
    for (LONG i = 0; ok && i < count; ++i) {
      PlainPoint p;
      ok = s->readInt(&p.id) == S_OK && s->readGeometry(&p.geometry) == S_OK && s->readInt(&p.flags) == S_OK &&
           s->readVector(&p.axes[0]) == S_OK && s->readVector(&p.axes[1]) == S_OK &&
           s->readVector(&p.axes[2]) == S_OK && s->readObjectId(&p.refs[0]) == S_OK &&
           s->readObjectId(&p.refs[1]) == S_OK;
      // Nothing is reserved, so the vector's growth is part of the measured time.
      readPoints.push_back(p);
    }
    // count is reused for the segments, which is sound only because the point loop is done with
    // it.
    ok = ok && s->readInt(&count) == S_OK;
    for (LONG i = 0; ok && i < count; ++i) {
      PlainSegment g;
      ok = s->readInt(&g.id) == S_OK && s->readGeometry(&g.geometry) == S_OK && s->readInt(&g.flags) == S_OK &&
           s->readInt(&g.start) == S_OK && s->readInt(&g.end) == S_OK && s->readObjectId(&g.refs[0]) == S_OK &&
           s->readObjectId(&g.refs[1]) == S_OK;
      readSegments.push_back(g);
    }
    ok = ok && s->endReadChunk() == S_OK;
    if (!ok)
      state.SkipWithError("a primitive failed");
    benchmark::DoNotOptimize(readPoints.data());
    benchmark::DoNotOptimize(readSegments.data());
    s->Release();
  }
  state.SetComplexityN(n);
}

BENCHMARK(BM_RouteChunksWriteRead)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrimitivesWriteRead)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
