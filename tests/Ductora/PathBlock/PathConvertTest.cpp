// Vertices with bend radii to fillet records and back.
#include "MonitorWindow.h"
#include "PathBlockTestUtil.h"

#include <KyrMemTesting.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace {

// The trace of a refused conversion must reach a monitor that runs from the start.
class MonitorEnvironment : public testing::Environment {
public:
  void SetUp() override { monitor::Start(); }
};
const testing::Environment* const gMonitorEnvironment = testing::AddGlobalTestEnvironment(new MonitorEnvironment);

template <class T> KyrArray<T> ArrayOf(std::initializer_list<T> list) {
  KyrArray<T> array;
  for (const T& item : list)
    array.Add(item);
  return array;
}

testing::AssertionResult NearVertex(const PathVertex& a, const PathVertex& b, double tol = 1e-9) {
  if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol &&
      std::fabs(a.radius - b.radius) <= tol && a.ucsLink == b.ucsLink)
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << " r " << a.radius << " ucs "
                                     << a.ucsLink << ") is not (" << b.x << ", " << b.y << ", " << b.z << " r "
                                     << b.radius << " ucs " << b.ucsLink << ")";
}

testing::AssertionResult NearRecord(const PathArcVertex& a, const PathArcVertex& b, double tol = 1e-9) {
  const double fa[] = {a.x, a.y, a.z, a.radius, a.bulge, a.cx, a.cy, a.cz};
  const double fb[] = {b.x, b.y, b.z, b.radius, b.bulge, b.cx, b.cy, b.cz};
  for (int i = 0; i < 8; ++i)
    if (!(std::fabs(fa[i] - fb[i]) <= tol))
      return testing::AssertionFailure() << "field " << i << ": " << fa[i] << " is not " << fb[i];
  if (a.ucsLink != b.ucsLink)
    return testing::AssertionFailure() << "UCS link " << a.ucsLink << " is not " << b.ucsLink;
  return testing::AssertionSuccess();
}

using PathConvertTest = PathBlockTest;

TEST_F(PathConvertTest, TwoVerticesGiveTwoPlainRecords) {
  const auto vertices = ArrayOf({Vertex(0, 0, 0, 0, 1), Vertex(10, 5, 2, 3, 2)});
  KyrArray<PathArcVertex> arcs = ArrayOf({ArcRecord(9, 9, 9)}); // emptied first
  ASSERT_EQ(m_manager->ConvertToArcs(&vertices, &arcs), S_OK);
  ASSERT_EQ(arcs.GetSize(), 2);
  EXPECT_TRUE(NearRecord(arcs[0], ArcRecord(0, 0, 0, 0, 0, 0, 0, 0, 1), 0));
  EXPECT_TRUE(NearRecord(arcs[1], ArcRecord(10, 5, 2, 3, 0, 0, 0, 0, 2), 0));
}

TEST_F(PathConvertTest, ThreeVerticesGiveFourRecords) {
  const auto vertices = ArrayOf({Vertex(0, 0, 0), Vertex(10, 0, 0, 2, 7), Vertex(10, 10, 0, 0, 8)});
  KyrArray<PathArcVertex> arcs;
  ASSERT_EQ(m_manager->ConvertToArcs(&vertices, &arcs), S_OK);
  ASSERT_EQ(arcs.GetSize(), 4);
  const double quarterTurn = std::tan(std::numbers::pi / 8); // tan of a quarter of 90 degrees
  EXPECT_TRUE(NearRecord(arcs[0], ArcRecord(0, 0, 0)));
  EXPECT_TRUE(NearRecord(arcs[1], ArcRecord(8, 0, 0, 2, quarterTurn, 8, 2, 0, 7)));
  EXPECT_TRUE(NearRecord(arcs[2], ArcRecord(10, 2, 0, 0, 0, 0, 0, 0, 7)));
  EXPECT_TRUE(NearRecord(arcs[3], ArcRecord(10, 10, 0, 0, 0, 0, 0, 0, 8)));
}

// A corner that takes no fillet stays a corner with its radius.
TEST_F(PathConvertTest, CornersWithoutFillet) {
  struct Case {
    const char* name;
    PathVertex corner;
    PathVertex next;
  };
  const Case cases[] = {
      {"zero radius", Vertex(10, 0, 0, 0, 4), Vertex(10, 10, 0)},
      {"collinear legs", Vertex(10, 0, 0, 2, 4), Vertex(20, 0, 0)},
      {"legs shorter than the tangent length", Vertex(10, 0, 0, 12, 4), Vertex(10, 10, 0)},
      {"folded back", Vertex(10, 0, 0, 2, 4), Vertex(0, 0, 0.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto vertices = ArrayOf({Vertex(0, 0, 0), c.corner, c.next});
    KyrArray<PathArcVertex> arcs;
    ASSERT_EQ(m_manager->ConvertToArcs(&vertices, &arcs), S_OK);
    ASSERT_EQ(arcs.GetSize(), 3);
    EXPECT_TRUE(NearRecord(arcs[1], ArcRecord(10, 0, 0, c.corner.radius, 0, 0, 0, 0, 4), 0));
  }
}

// ConvertToArcs then ConvertToVertices gives back the vertices, also where a corner
// took no fillet.
TEST_F(PathConvertTest, RoundTrip) {
  struct Case {
    const char* name;
    std::vector<PathVertex> vertices;
    int arcs; // records ConvertToArcs makes
  };
  const double c170 = std::cos(170 * std::numbers::pi / 180) * 50;
  const double s170 = std::sin(170 * std::numbers::pi / 180) * 50;
  const double c20 = std::cos(20 * std::numbers::pi / 180) * 50;
  const double s20 = std::sin(20 * std::numbers::pi / 180) * 50;
  const Case cases[] = {
      {"right angle", {Vertex(0, 0, 0), Vertex(10, 0, 0, 2, 3), Vertex(10, 10, 0)}, 4},
      {"shallow corner", {Vertex(0, 0, 0), Vertex(50, 0, 0, 4, 1), Vertex(50 - c170, s170, 0)}, 4},
      {"sharp corner", {Vertex(0, 0, 0), Vertex(50, 0, 0, 3, 1), Vertex(50 - c20, s20, 0)}, 4},
      {"corners in space",
       {Vertex(0, 0, 0, 0, 1), Vertex(100, 0, 0, 10, 2), Vertex(100, 80, 30, 5, 3), Vertex(-20, 90, 60, 7.5, 0),
        Vertex(-20, 90, 200, 0, 5)},
       8},
      {"a corner without fillet between two with",
       {Vertex(0, 0, 0), Vertex(100, 0, 0, 10, 2), Vertex(100, 100, 0, 0, 3), Vertex(0, 100, 0, 10, 4),
        Vertex(0, 200, 0)},
       7},
      {"two corners without fillet",
       {Vertex(0, 0, 0), Vertex(10, 0, 0, 0, 1), Vertex(10, 10, 0, 0, 2), Vertex(20, 10, 0)},
       4},
      {"first vertex with a radius", {Vertex(0, 0, 0, 3, 9), Vertex(10, 0, 0, 2, 3), Vertex(10, 10, 0)}, 4},
      // The S of R 150: the two bends touch at (650,150,0), with no straight between them.
      {"two bends that touch",
       {Vertex(0, 0, 0), Vertex(650, 0, 0, 150, 1), Vertex(650, 300, 0, 150, 2), Vertex(1500, 300, 0)},
       6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KyrArray<PathVertex> vertices;
    for (const PathVertex& v : c.vertices)
      vertices.Add(v);
    KyrArray<PathArcVertex> arcs;
    ASSERT_EQ(m_manager->ConvertToArcs(&vertices, &arcs), S_OK);
    EXPECT_EQ(arcs.GetSize(), c.arcs);
    KyrArray<PathVertex> back;
    ASSERT_EQ(m_manager->ConvertToVertices(&arcs, &back), S_OK);
    ASSERT_EQ(back.GetSize(), vertices.GetSize());
    for (int i = 0; i < back.GetSize(); ++i)
      EXPECT_TRUE(NearVertex(back[i], vertices[i])) << i;
  }
}

TEST_F(PathConvertTest, MissingOrShortInput) {
  const auto one = ArrayOf({Vertex(1, 2, 3)});
  KyrArray<PathArcVertex> arcs = ArrayOf({ArcRecord(9, 9, 9)});
  KyrArray<PathVertex> vertices = ArrayOf({Vertex(9, 9, 9)});
  EXPECT_EQ(m_manager->ConvertToArcs(nullptr, &arcs), E_INVALIDARG);
  EXPECT_EQ(m_manager->ConvertToArcs(&one, nullptr), E_INVALIDARG);
  EXPECT_EQ(m_manager->ConvertToVertices(nullptr, &vertices), E_INVALIDARG);
  EXPECT_EQ(m_manager->ConvertToVertices(&arcs, nullptr), E_INVALIDARG);
  // Nothing to convert: the output stays as it was.
  EXPECT_EQ(m_manager->ConvertToArcs(&one, &arcs), S_FALSE);
  const KyrArray<PathVertex> none;
  EXPECT_EQ(m_manager->ConvertToArcs(&none, &arcs), S_FALSE);
  ASSERT_EQ(arcs.GetSize(), 1);
  EXPECT_EQ(arcs[0].x, 9);
  const KyrArray<PathArcVertex> noArcs;
  EXPECT_EQ(m_manager->ConvertToVertices(&noArcs, &vertices), S_FALSE);
  ASSERT_EQ(vertices.GetSize(), 1);
  EXPECT_EQ(vertices[0].x, 9);
  // A single record is a single vertex.
  const auto single = ArrayOf({ArcRecord(1, 2, 3, 0, 0, 0, 0, 0, 4)});
  EXPECT_EQ(m_manager->ConvertToVertices(&single, &vertices), S_OK);
  ASSERT_EQ(vertices.GetSize(), 1);
  EXPECT_TRUE(NearVertex(vertices[0], Vertex(1, 2, 3, 0, 4), 0));
}

// An arc of 180 degrees or more has no corner: refused while a version-3 block is attached.
TEST_F(PathConvertTest, HalfCircleRefusedWithVersionThreeAttached) {
  std::vector<BYTE> v3 = Write(3, SamplePath(3, 3));
  std::vector<BYTE> v2 = Write(2, SamplePath(2, 3));
  struct Case {
    double bulge;
    bool refused;
  };
  for (const Case c : {Case{1.0, true}, Case{-1.0, true}, Case{0.99991, true}, Case{3.0, true}, Case{0.9999, false},
                       Case{-0.5, false}}) {
    SCOPED_TRACE(c.bulge);
    // A half circle from (0,0) to (0,10), then on along -x.
    const auto arcs = ArrayOf(
        {ArcRecord(10, 0, 0), ArcRecord(0, 0, 0, 5, c.bulge, 0, 5, 0, 1), ArcRecord(0, 10, 0), ArcRecord(10, 10, 0)});
    KyrArray<PathVertex> vertices;
    monitor::Take();
    ASSERT_EQ(Attach(v3), S_OK);
    EXPECT_EQ(m_manager->ConvertToVertices(&arcs, &vertices) == E_NOTIMPL, c.refused);
    const std::vector<ReceivedRecord> lines = monitor::Take();
    if (c.refused) {
      EXPECT_EQ(vertices.GetSize(), 0);
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0].text, u"Convert M2->M1 : Found arc (180 and more degrees)!");
      EXPECT_EQ(lines[0].path.rfind("Src/Ductora/PipeExDataManager/", 0), 0u) << lines[0].path;
      EXPECT_EQ(lines[0].record.flags, KYR_TRACE_WARNING_FLAGS | 0x100u);
    } else {
      EXPECT_TRUE(lines.empty());
    }
    // Without a version-3 block the records are converted as they are.
    ASSERT_EQ(Attach(v2), S_OK);
    EXPECT_NE(m_manager->ConvertToVertices(&arcs, &vertices), E_NOTIMPL);
  }
  // Nothing attached at all: the half circle is taken as it is, and its straights
  // have no crossing.
  std::vector<BYTE> tooShort(8, 0);
  EXPECT_EQ(Attach(tooShort), E_BOUNDS);
  const auto arcs =
      ArrayOf({ArcRecord(10, 0, 0), ArcRecord(0, 0, 0, 5, 1.0, 0, 5, 0), ArcRecord(0, 10, 0), ArcRecord(10, 10, 0)});
  KyrArray<PathVertex> vertices;
  EXPECT_EQ(m_manager->ConvertToVertices(&arcs, &vertices), E_FAIL);
}

TEST_F(PathConvertTest, NoCornerToFind) {
  struct Case {
    const char* name;
    KyrArray<PathArcVertex> arcs;
  };
  const Case cases[] = {
      // The straights before and after the arc run side by side.
      {"parallel straights",
       ArrayOf({ArcRecord(0, 0, 0), ArcRecord(5, 0, 0, 1, 0.5, 5, 1, 0), ArcRecord(5, 2, 0), ArcRecord(10, 2, 0)})},
      // A bend with no straight after it whose ends lie across its centre from each other.
      {"a half circle at the end",
       ArrayOf({ArcRecord(0, 0, 0), ArcRecord(5, 0, 0, 2, 1.0, 5, 2, 0), ArcRecord(5, 4, 0)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KyrArray<PathVertex> vertices;
    EXPECT_EQ(m_manager->ConvertToVertices(&c.arcs, &vertices), E_FAIL);
  }
}

// A bend with no straight on one side has its corner where its own tangents meet: a path that
// ends or begins with a bend, two bends that touch (the second turning back, or out of the
// first one's plane), and a bend so large that its straights' lines miss each other by more
// than the fine tolerance through rounding alone.
TEST_F(PathConvertTest, BendsWithoutAStraightOnOneSideTakeTheirOwnCorner) {
  const double q = std::tan(std::numbers::pi / 8); // a quarter turn's bulge
  const double big = 4e10;
  const struct {
    const char* name;
    KyrArray<PathArcVertex> arcs;
    std::vector<PathVertex> vertices;
  } cases[] = {
      {"a bend at the end",
       ArrayOf({ArcRecord(0, 0, 0), ArcRecord(5, 0, 0, 2, q, 5, 2, 0, 3), ArcRecord(7, 2, 0)}),
       {Vertex(0, 0, 0), Vertex(7, 0, 0, 2, 3), Vertex(7, 2, 0)}},
      {"a bend at the start",
       ArrayOf({ArcRecord(0, 0, 0), ArcRecord(0, 0, 0, 2, q, 0, 2, 0, 3), ArcRecord(2, 2, 0), ArcRecord(2, 9, 0)}),
       {Vertex(0, 0, 0), Vertex(2, 0, 0, 2, 3), Vertex(2, 9, 0)}},
      // From (500,0,0) about (500,150,0) to (650,150,0), then about (800,150,0) to (800,300,0):
      // the corners (650,0,0) and (650,300,0).
      {"an S of two bends that touch",
       ArrayOf({ArcRecord(0, 0, 0), ArcRecord(500, 0, 0, 150, q, 500, 150, 0, 1),
                ArcRecord(650, 150, 0, 150, -q, 800, 150, 0, 2), ArcRecord(800, 300, 0), ArcRecord(1500, 300, 0)}),
       {Vertex(0, 0, 0), Vertex(650, 0, 0, 150, 1), Vertex(650, 300, 0, 150, 2), Vertex(1500, 300, 0)}},
      // The second bend about (650,150,150) turns up out of the first one's plane.
      {"two bends that touch in two planes",
       ArrayOf({ArcRecord(0, 0, 0), ArcRecord(500, 0, 0, 150, q, 500, 150, 0, 1),
                ArcRecord(650, 150, 0, 150, q, 650, 150, 150, 2), ArcRecord(650, 300, 150), ArcRecord(650, 300, 800)}),
       {Vertex(0, 0, 0), Vertex(650, 0, 0, 150, 1), Vertex(650, 300, 0, 150, 2), Vertex(650, 300, 800)}},
      // A quarter bend of R 4e10 from (1000,0,0) about (1000,4e10,0): the corner (1000+4e10,0,0).
      {"a bend of R 4e10",
       ArrayOf({ArcRecord(0, 0, 0), ArcRecord(1000, 0, 0, big, q, 1000, big, 0, 1), ArcRecord(1000 + big, big, 0),
                ArcRecord(1000 + big, big + 1000, 0)}),
       {Vertex(0, 0, 0), Vertex(1000 + big, 0, 0, big, 1), Vertex(1000 + big, big + 1000, 0)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KyrArray<PathVertex> vertices;
    ASSERT_EQ(m_manager->ConvertToVertices(&c.arcs, &vertices), S_OK);
    ASSERT_EQ(vertices.GetSize(), static_cast<int>(c.vertices.size()));
    const double tol = std::string(c.name) == "a bend of R 4e10" ? 1e-4 : 1e-9;
    for (int i = 0; i < vertices.GetSize(); ++i)
      EXPECT_TRUE(NearVertex(vertices[i], c.vertices[static_cast<size_t>(i)], tol)) << i;
  }
}

TEST_F(PathConvertTest, OutOfMemory) {
  const auto vertices = ArrayOf({Vertex(0, 0, 0), Vertex(10, 0, 0, 2, 7), Vertex(10, 10, 0)});
  KyrArray<PathArcVertex> arcs;
  kycore::MemFailFromRequest(1);
  const HRESULT toArcs = m_manager->ConvertToArcs(&vertices, &arcs);
  kycore::MemFailFromRequest(0);
  EXPECT_EQ(toArcs, E_OUTOFMEMORY);

  const auto records = ArrayOf({ArcRecord(0, 0, 0), ArcRecord(10, 10, 0)});
  KyrArray<PathVertex> back;
  kycore::MemFailFromRequest(1);
  const HRESULT toVertices = m_manager->ConvertToVertices(&records, &back);
  kycore::MemFailFromRequest(0);
  EXPECT_EQ(toVertices, E_OUTOFMEMORY);
}

} // namespace
