// The route manager's frame: a new manager, the base coordinate system, the id counter,
// the sketch scale and the update of the route's sketch points, and the warning lists.
#include "RouteManagerTestUtil.h"

#include <string>
#include <vector>

namespace {

using namespace routetest;

class RouteManagerFrame : public RouteHost {};

TEST_F(RouteManagerFrame, ANewManagerIsEmptyWithTheHeaderDefaults) {
  KyRouteManager m;
  EXPECT_TRUE(m.IsEmpty());
  EXPECT_EQ(m.GetHeader().m_dwFlags, 0u);
  EXPECT_EQ(m.GetHeader().m_nCurrentPoint, -1);
  EXPECT_EQ(m.GetHeader().m_nCurrentSegment, -1);
  EXPECT_EQ(m.GetHeader().m_nState, 1);
  EXPECT_EQ(m.GetSubrouteMode(), 5);
  EXPECT_EQ(m.GetDimensionOffset(), 20.0);
  EXPECT_EQ(m.GetUndoStepCount(), 0);
  EXPECT_EQ(m.GetUndoPosition(), 0);
  EXPECT_EQ(m.GetPreview(), nullptr);
  KyGePoint3d origin(1, 1, 1);
  KyGeVector3d x, y, z;
  m.GetBaseCoordinateSystem(origin, x, y, z);
  EXPECT_TRUE(Same(origin, P(0, 0)));
  EXPECT_TRUE(x == KyGeVector3d(1, 0, 0) && y == KyGeVector3d(0, 1, 0) && z == KyGeVector3d(0, 0, 1));
}

// Origin (10,20,30), axes (0,1,0), (-1,0,0), (0,0,1): the world point (100,0,0) is 90 along
// -Y of the route and -20 along its X: route coordinates (-20,-90,-30).
TEST_F(RouteManagerFrame, PointsAreStoredInRouteCoordinatesAndReadBackInWorldCoordinates) {
  KyRouteManager m;
  m.SetBaseCoordinateSystem(P(10, 20, 30), KyGeVector3d(0, 1, 0), KyGeVector3d(-1, 0, 0), KyGeVector3d(0, 0, 1));
  const int id = AddPointAt(m, P(100, 0, 0));
  KyGePoint3d stored;
  ASSERT_TRUE(m.FindPoint(id)->m_geometry.getPoint(stored));
  EXPECT_TRUE(Near(stored, P(-20, -90, -30), 1e-9));
  EXPECT_TRUE(Near(WorldPosition(m, id), P(100, 0, 0), 1e-9));
  // The point's axes are kept relative to the base system as well: world X is route -Y.
  EXPECT_TRUE(Near(m.FindPoint(id)->m_xAxis, KyGeVector3d(0, -1, 0), 1e-12));
}

// A base as a stored route may hold it: axes not of unit length, far from orthonormal, with an
// inverse beyond doubles, or spanning no space. A point added, read back and stored again with new
// flags keeps its world position: the way into the route and the way out agree.
TEST_F(RouteManagerFrame, APointStoredAgainKeepsItsWorldPositionWhateverTheBaseAxes) {
  struct Case {
    const char* name;
    KyGeVector3d x, y, z;
    KyGePoint3d at;
  };
  const Case cases[] = {
      {"longer X axis", KyGeVector3d(1.0022, 0, 0), KyGeVector3d(0, 1, 0), KyGeVector3d(0, 0, 1), P(1000, 0, 0)},
      {"far from orthonormal", KyGeVector3d(1.0022, 0, 0), KyGeVector3d(0, 1, 0),
       KyGeVector3d(0, -5.48612e303, 3.05176e-05), P(1000, 0, 0)},
      {"inverse beyond doubles", KyGeVector3d(0.5, 0, 0), KyGeVector3d(0, 1, 0),
       KyGeVector3d(0, -5.50755e303, 3.05176e-05), P(1000, 0, 0)},
      {"no Z axis", KyGeVector3d(1, 0, 0), KyGeVector3d(0, 1, 0), KyGeVector3d(0, 0, 0), P(1000, 0, 50)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KyRouteManager m;
    ASSERT_TRUE(m.SetBaseCoordinateSystem(P(0, 0), c.x, c.y, c.z));
    const int id = AddPointAt(m, c.at);
    EXPECT_TRUE(Near(WorldPosition(m, id), c.at, 1e-6));
    KyRoutePoint point;
    ASSERT_TRUE(m.GetPoint(id, point));
    point.m_dwFlags ^= KYRROUTE_CUTTING_IN;
    ASSERT_TRUE(m.SetPoint(id, point));
    EXPECT_TRUE(Near(WorldPosition(m, id), c.at, 1e-6));
  }
}

TEST_F(RouteManagerFrame, MovingTheBaseSystemKeepsWorldPositionsAndMarksNothing) {
  KyRouteManager m;
  BuildL(m);
  m.GetHeader().m_dwFlags = 0;
  m.SetBaseCoordinateSystem(P(-5, 7, 2), KyGeVector3d(0, 0, 1), KyGeVector3d(1, 0, 0), KyGeVector3d(0, 1, 0));
  EXPECT_TRUE(Near(WorldPosition(m, 1), P(1000, 0), 1e-9));
  EXPECT_TRUE(Near(WorldPosition(m, 3), P(1000, 1000), 1e-9));
  KyRouteSegment line;
  ASSERT_TRUE(m.GetSegment(4, line));
  KyGePoint3d a, b;
  ASSERT_TRUE(line.m_geometry.getLine(a, b));
  EXPECT_TRUE(Near(a, P(1000, 0), 1e-9));
  EXPECT_TRUE(Near(b, P(1000, 1000), 1e-9));
  KyGePoint3d stored;
  m.FindPoint(1)->m_geometry.getPoint(stored);
  EXPECT_TRUE(Near(stored, P(-2, 1005, -7), 1e-9)); // (1005,-7,-2) on the axes Z, X, Y
  EXPECT_EQ(m.GetHeader().m_dwFlags, 0u);
  EXPECT_EQ(m.GetUndoStepCount(), 0);
}

TEST_F(RouteManagerFrame, PointsAndSegmentsShareOneCounterThatNeverGoesBack) {
  KyRouteManager m;
  EXPECT_EQ(AddPointAt(m, P(0, 0)), 0);
  EXPECT_EQ(AddPointAt(m, P(10, 0)), 1);
  EXPECT_EQ(AddLine(m, 0, 1), 2);
  EXPECT_TRUE(m.DeleteSegment(2));
  EXPECT_EQ(AddLine(m, 0, 1), 3);
  EXPECT_TRUE(m.DeletePoint(0));
  EXPECT_EQ(AddPointAt(m, P(0, 5)), 4);
  EXPECT_EQ(m.GetIdCounter(), 5);
  EXPECT_FALSE(m.IsEmpty());
  EXPECT_TRUE(m.GetHeader().m_dwFlags & KYRROUTE_MODIFIED);
}

TEST_F(RouteManagerFrame, TheSketchScaleFollowsTheActiveDocument) {
  EXPECT_EQ(RouteSketchScale(), 0.1);
  kytyp::SetScaledModels(false);
  EXPECT_EQ(RouteSketchScale(), 1.0);
  kytyp::SetScaledModels(true);
  kytyp::CloseAllDocuments();
  EXPECT_EQ(RouteSketchScale(), 1.0);
}

class SketchUpdate : public RouteHost {
protected:
  IKy3dAssembly* Assembly() {
    kytyp::Set3dSiteAvailable(true);
    IUnknown* unknown = nullptr;
    EXPECT_EQ(gp3dSite->getActiveAssembly(&unknown), S_OK);
    IKy3dAssembly* assembly = nullptr;
    unknown->QueryInterface(IID_IKy3dAssembly, reinterpret_cast<void**>(&assembly));
    unknown->Release();
    return assembly;
  }
  static kyrWorkID SketchId() { return kyrWorkID(GUID{0x5CE7C400, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}}); }
  static std::string Lines() {
    std::string text;
    for (const std::u16string& line : kytyp::AssemblyLines()) {
      for (char16_t c : line)
        text += static_cast<char>(c);
      text += '\n';
    }
    return text;
  }
};

TEST_F(SketchUpdate, WithoutAnAdapterNothingHappens) {
  KyRouteManager m;
  BuildL(m);
  KyrIntArray ids;
  ids.Add(1);
  kytyp::ClearHostCalls();
  EXPECT_FALSE(m.UpdateSketchPoints(ids));
  EXPECT_TRUE(kytyp::HostCalls().empty());
  EXPECT_FALSE(m.SetSketch(nullptr));
}

// Point 1 of L lies at (1000,0,0); a scaled model's sketch takes it at a tenth.
TEST_F(SketchUpdate, PointsGoToTheSketchAtTheDocumentsScaleAndTheirReferencesComeBack) {
  struct Case {
    bool scaled;
    const char* line;
  } cases[] = {{true, "  point 1 (100 0 0)"}, {false, "  point 1 (1000 0 0)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scaled);
    kytyp::ResetHost();
    kytyp::NewDocument(u"Model");
    kytyp::SetScaledModels(c.scaled);
    ASSERT_TRUE(kytyp::AddAssemblySketch(SketchId()));
    IKy3dAssembly* assembly = Assembly();
    ASSERT_NE(assembly, nullptr);
    KyRouteManager m;
    BuildL(m);
    m.GetHeader().m_idSketch = SketchId();
    EXPECT_TRUE(m.SetSketch(assembly));
    assembly->Release();
    KyrIntArray ids;
    ids.Add(1);
    ids.Add(77); // no such point: left out
    ASSERT_TRUE(m.UpdateSketchPoints(ids));
    const std::string lines = Lines();
    EXPECT_NE(lines.find(c.line), std::string::npos) << lines;
    EXPECT_NE(lines.find("1 points"), std::string::npos) << lines;
    // The assembly gave the moved point references B and A; the manager keeps them.
    EXPECT_FALSE(kyrIsNullWorkID(m.FindPoint(1)->m_idRefA));
    EXPECT_FALSE(kyrIsNullWorkID(m.FindPoint(1)->m_idRefB));
    // Nothing moved the second time: the references stay.
    const kyrWorkID refA = m.FindPoint(1)->m_idRefA;
    ASSERT_TRUE(m.UpdateSketchPoints(ids));
    EXPECT_EQ(m.FindPoint(1)->m_idRefA, refA);
  }
}

TEST_F(SketchUpdate, AFailingAssemblyLeavesTheReferencesAlone) {
  ASSERT_TRUE(kytyp::AddAssemblySketch(SketchId()));
  kytyp::SetAssemblyAnswer("updateSketchPoints", std::nullopt, static_cast<long>(E_FAIL));
  IKy3dAssembly* assembly = Assembly();
  KyRouteManager m;
  BuildL(m);
  m.GetHeader().m_idSketch = SketchId();
  m.SetSketch(assembly);
  assembly->Release();
  KyrIntArray ids;
  ids.Add(1);
  EXPECT_FALSE(m.UpdateSketchPoints(ids));
  EXPECT_TRUE(kyrIsNullWorkID(m.FindPoint(1)->m_idRefA));
}

class Warnings : public RouteHost {
protected:
  static WarningEntry Entry(const kyrWorkID& id) {
    WarningEntry entry;
    entry.m_idObject = id;
    return entry;
  }
};

TEST_F(Warnings, StaleBitsAreClearedAndBitsWithEntriesStay) {
  struct Case {
    int a, b, c, runs;
    DWORD expected;
  } cases[] = {
      {1, 0, 0, 0, 0x80000000u}, // list A alone keeps the diameter warning
      {0, 1, 0, 0, 0x80000000u}, // list B alone as well
      {0, 0, 1, 0, 0x10000000u}, // list C keeps the position warning
      {0, 0, 0, 1, 0x4000000u},  // a long path keeps its warning
      {0, 0, 0, 0, 0u},          // nothing left
      {1, 1, 1, 1, 0x80000000u | 0x10000000u | 0x4000000u},
  };
  for (const Case& c : cases) {
    KyRouteManager m;
    const DWORD other = 0x8000000u | 0x1000u; // bits the manager does not clear
    m.GetHeader().m_dwFlags = 0x80000000u | 0x10000000u | 0x4000000u | other;
    RouteWarningLists& lists = m.GetWarningLists();
    for (int i = 0; i < c.a; ++i)
      lists.m_lists[0].Add(Entry(kyrGenerateWorkID()));
    for (int i = 0; i < c.b; ++i)
      lists.m_lists[1].Add(Entry(kyrGenerateWorkID()));
    for (int i = 0; i < c.c; ++i)
      lists.m_lists[2].Add(Entry(kyrGenerateWorkID()));
    for (int i = 0; i < c.runs; ++i)
      lists.m_runs.Add(IdList());
    EXPECT_TRUE(m.ClearStaleWarnings());
    EXPECT_EQ(m.GetHeader().m_dwFlags, c.expected | other) << c.a << c.b << c.c << c.runs;
  }
}

TEST_F(Warnings, PruningDropsEntriesOfErasedObjectsOnly) {
  IKyPreview* preview = nullptr;
  ASSERT_EQ(gpKyContext->createPreview(&preview, nullptr), S_OK);
  IKyPreviewEntity* kept = nullptr;
  ASSERT_EQ(preview->createEntity(KYRGEOM_POINT, &kept), S_OK);
  ASSERT_EQ(gpKyObjManager->addObject(kept), S_OK);
  KyRouteManager m;
  RouteWarningLists& lists = m.GetWarningLists();
  lists.m_lists[0].Add(Entry(kyrGenerateWorkID()));
  lists.m_lists[0].Add(Entry(kyrGenerateWorkID())); // two erased in a row: the walk must not skip one
  lists.m_lists[1].Add(Entry(kyrGenerateWorkID()));
  lists.m_lists[1].Add(Entry(kept->getWorkId()));
  lists.m_lists[2].Add(Entry(kyrGenerateWorkID()));
  EXPECT_TRUE(m.PruneWarningLists());
  EXPECT_EQ(lists.m_lists[0].GetSize(), 0);
  ASSERT_EQ(lists.m_lists[1].GetSize(), 1);
  EXPECT_EQ(lists.m_lists[1].GetData()[0].m_idObject, kept->getWorkId());
  EXPECT_EQ(lists.m_lists[2].GetSize(), 0);
  kept->Release();
  preview->Release();
}

} // namespace
