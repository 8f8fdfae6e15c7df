// The routing command's connection parts and point fittings over a zigzag route of n corners
// (n = 1 000 and 2 000). Connection parts: an elbow at every corner of a conic-nipple pipeline
// (nipple, ring and nut at both ports, each copied, sized, committed and bound). Point fittings:
// a catalogue elbow copied to every corner and turned onto its segments. Every corner costs
// the same, so twice the corners should take at most 2.5 times as long.
#include "BenchRatios.h"
#include "DuctoraModule.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "kyrCmdPipingTestAccess.h"
#include "RouteTools/TubeJointCatalogue.h"

#include <KyPartObject.h>
#include <KyTypHost.h>
#include <KyTypHostParts.h>
#include <KyrTolerance.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr double kPortOffset = 40.0;
constexpr ULONGLONG kElbow = 0x441;

kytyp::ParamImage Number(const char16_t* name, double value) {
  kytyp::ParamImage image;
  image.name = name;
  image.type = KYRPARAM_NUMBER;
  image.number = value;
  return image;
}

kytyp::ParamImage Plane(const char16_t* name, const KyGePoint3d& at, const KyGeVector3d& normal) {
  kytyp::ParamImage image;
  image.name = name;
  image.type = KYRPARAM_POINT_DIRECTION;
  image.point[0] = at.x, image.point[1] = at.y, image.point[2] = at.z;
  image.vector[0] = normal.x, image.vector[1] = normal.y, image.vector[2] = normal.z;
  return image;
}

// A catalogue element with its description in the command's cache, the chosen entry of the kind.
void Catalogue(kyrCmdPiping& command, ULONGLONG id, int kind, const std::vector<kytyp::ParamImage>& params) {
  kytyp::DbElementImage element;
  element.id = id;
  element.folder = u"Parts";
  // The letter keeps the names of the kinds used here apart: 35, 33 and 8 give "Part J", "Part H"
  // and "Part I". Two kinds that differ by 26 would share a name.
  element.name = u"Part " + std::u16string(1, char16_t(u'A' + kind % 26));
  element.stamp = 1;
  kytyp::AddDbElement(element);
  // One column and one row are enough: the description is read from this table and from the
  // browser node added below, so both must exist before FindPartInfo runs.
  kytyp::AddDbTable(id, 1);
  kytyp::SetDbTableColumns(id, {u"x"});
  kytyp::DbCell cell;
  cell.number = 1;
  kytyp::AddDbTableRow(id, {cell});
  kytyp::AddBrowserNode(element.name, kytyp::DbIdFromBits(id), params);
  // Reading the description here, while the timing is paused, keeps that cost out of the measured
  // call. The result is not checked; the counts taken after the measured call decide whether the
  // run was complete.
  command.FindPartInfo(kytyp::DbIdFromBits(id), kind, false);
  FittingCategory category;
  category.m_nId = kind;
  FittingEntry entry;
  entry.m_idReference = kytyp::DbIdFromBits(id);
  entry.m_nState = 1;
  category.m_entries.Add(entry);
  TestFields(command).m_routeManager.GetPipelineSettings().m_categories.Add(category);
}

// Starts from an empty host, a new document and new process-wide caches, so nothing placed or read
// in one iteration makes the next one cheaper. The caches are raw global pointers: each call frees
// the previous pair, and Finish frees the last.
std::unique_ptr<kyrCmdPiping> NewCommand(int type, int design) {
  kytyp::ResetHost();
  kytyp::NewDocument(u"Model");
  kytyp::AddDbFolder(u"Parts", u"Parts", 0);
  delete gPartInfoCache;
  delete gTubeTypeCache;
  gPartInfoCache = new PartInfoCache;
  gTubeTypeCache = new TubeTypeCache;
  auto command = std::make_unique<kyrCmdPiping>();
  PipelineSettings& settings = TestFields(command).m_routeManager.GetPipelineSettings();
  FillJointDefaults(type, settings);
  // The joint defaults are filled in first and then overridden, so the allowed kinds are exactly 1
  // to 41 and the size and design below are the ones that count.
  settings.m_elementKinds.RemoveAll();
  for (int kind = 1; kind <= 41; ++kind)
    settings.m_elementKinds.Add(kind);
  settings.m_dDiameter = 10;
  settings.m_dWall = 1;
  settings.m_nDesign = design;
  return command;
}

// Integer division makes the steps alternate: points 0 to 3 are (0,0), (1000,0), (1000,1000) and
// (2000,1000). An odd i is reached along +X and an even i above 0 along +Y, so every run is 1000
// long and every corner a right angle.
KyGePoint3d Corner(int i) { return KyGePoint3d(1000.0 * ((i + 1) / 2), 1000.0 * (i / 2), 0.0); }

// A staircase of n corners: points 0..n+1; with elbows, each corner's element has its ports 40
// along its two segments, facing away from it.
void BuildStaircase(KyRouteManager& m, int corners, bool elbows) {
  std::vector<int> points, segments;
  // The two extra points give the first and last corner a neighbour on both sides: n corners need
  // n + 2 points and n + 1 segments.
  for (int i = 0; i <= corners + 1; ++i) {
    KyRoutePoint point;
    point.m_geometry.setPoint(Corner(i));
    m.AddPoint(point);
    // Segments and elements refer to points by id, so the id is taken from the point after
    // AddPoint and not assumed to equal i.
    points.push_back(point.m_nId);
    if (i > 0) {
      KyRouteSegment segment;
      segment.m_nStart = points[static_cast<size_t>(i - 1)];
      segment.m_nEnd = point.m_nId;
      segment.m_geometry.setLine(Corner(i - 1), Corner(i));
      m.AddSegment(segment);
      // segments[i - 1] joins points i - 1 and i, so corner i lies between segments[i - 1] and
      // segments[i]. The element ends below rely on this order.
      segments.push_back(segment.m_nId);
    }
  }
  // The bare route leaves the elbows to the measured call.
  if (!elbows)
    return;
  for (int i = 1; i <= corners; ++i) {
    RouteElement element;
    element.m_part.m_idObject = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject, {});
    element.m_part.m_nKind = 4;
    element.m_part.m_nPoint = points[static_cast<size_t>(i)];
    const KyGePoint3d at = Corner(i);
    // For corner 1 at (1000,0), back is (-1,0) and ahead is (0,1), which puts the ports at (960,0)
    // and (1000,40).
    const KyGeVector3d back = (Corner(i - 1) - at).normal();
    const KyGeVector3d ahead = (Corner(i + 1) - at).normal();
    element.m_ends[0].m_position = at + back * kPortOffset;
    element.m_ends[0].m_direction = back;
    element.m_ends[0].m_nValue = segments[static_cast<size_t>(i - 1)];
    element.m_ends[1].m_position = at + ahead * kPortOffset;
    element.m_ends[1].m_direction = ahead;
    element.m_ends[1].m_nValue = segments[static_cast<size_t>(i)];
    m.AddElement(element, true);
    m.AddPartRecord(element.m_part);
    m.FindPoint(element.m_part.m_nPoint)->m_dwFlags |= 0x800;
  }
}

// Runs once after the measuring loop, when the last command is already gone. The pointers are set
// to null because the next NewCommand deletes them again.
void Finish(benchmark::State& state, int corners) {
  state.counters["corners"] = corners;
  delete gPartInfoCache;
  gPartInfoCache = nullptr;
  delete gTubeTypeCache;
  gTubeTypeCache = nullptr;
}

void BM_ConnectionParts(benchmark::State& state) {
  const int corners = static_cast<int>(state.range(0));
  gModuleTol = KyGeTol(1e-4, 1e-4);
  bool complete = true;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<kyrCmdPiping> command = NewCommand(8, 2);
    // These three kinds supply the chain at each port. Their ids, 0x723, 0x721 and 0x708, must
    // stay distinct, since the cache is searched by id.
    for (int kind : {35, 33, 8})
      Catalogue(*command, 0x700 + static_cast<ULONGLONG>(kind), kind, {Number(u"x", 1)});
    BuildStaircase(TestFields(command).m_routeManager, corners, true);
    kytyp::ClearHostCalls();
    state.ResumeTiming();
    benchmark::DoNotOptimize(command->PlaceJointPartsBeforeTubes());
    state.PauseTiming();
    int placed = 0;
    // Counts the parts bound to the two ends of every element. Three parts at each of two ports
    // make 6 a corner, so 1 000 corners must give 6 000.
    TestFields(command).m_routeManager.GetFittingData().m_elements.ForEachAhead([&](int, const RouteElement& element) {
      placed += element.m_ends[0].m_objects.GetSize() + element.m_ends[1].m_objects.GetSize();
    });
    complete = complete && placed == 6 * corners;
    command.reset();
    kytyp::ResetHost();
    state.ResumeTiming();
  }
  // A shortfall in any iteration is remembered and reported here, after the loop has ended
  // normally.
  if (!complete)
    state.SkipWithError("not every port got its chain");
  Finish(state, corners);
}

void BM_PointFittings(benchmark::State& state) {
  const int corners = static_cast<int>(state.range(0));
  gModuleTol = KyGeTol(1e-4, 1e-4);
  bool complete = true;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<kyrCmdPiping> command = NewCommand(1, 0);
    // The ports stand at a right angle like the route's corners, but corner 1 needs them facing -X
    // and +Y, so the copy has to be turned. The size 10 at both ports equals the diameter set in
    // NewCommand.
    Catalogue(*command, kElbow, 4,
              {Plane(u"WP1", KyGePoint3d(40, 0, 0), KyGeVector3d(1, 0, 0)),
               Plane(u"WP2", KyGePoint3d(0, 40, 0), KyGeVector3d(0, 1, 0)), Number(u"rDnE1", 10),
               Number(u"rDnE2", 10)});
    BuildStaircase(TestFields(command).m_routeManager, corners, false);
    // The kinds are worked out from the finished route before the clock starts, so only the
    // placing is measured.
    TestFields(command).m_routeManager.UpdatePointFittingKinds();
    kytyp::ClearHostCalls();
    state.ResumeTiming();
    benchmark::DoNotOptimize(command->PlacePointFittings());
    state.PauseTiming();
    // The route began without elements, so the count is what this call added: one for each corner
    // and none for the two end points.
    complete = complete && TestFields(command).m_routeManager.GetFittingData().m_elements.GetCount() == corners;
    command.reset();
    kytyp::ResetHost();
    state.ResumeTiming();
  }
  if (!complete)
    state.SkipWithError("not every corner got its elbow");
  Finish(state, corners);
}

} // namespace

// main finds these results by name and argument, so renaming a function or changing a size means
// changing the strings there too.
BENCHMARK(BM_ConnectionParts)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointFittings)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

// Each bound above, with its verdict beside the figure.
int main(int argc, char** argv) {
  // Linear cost gives a ratio near 2 and quadratic cost one near 4, so 2.5 leaves room for noise
  // and still catches the latter.
  return kybench::RunWithRatios(
      argc, argv,
      {{"connection parts, 2 000 corners against 1 000", "BM_ConnectionParts/2000", "BM_ConnectionParts/1000", 2.5},
       {"point fittings, 2 000 corners against 1 000", "BM_PointFittings/2000", "BM_PointFittings/1000", 2.5}});
}
