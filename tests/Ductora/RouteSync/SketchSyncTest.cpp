// The route's 3D sketch kept in step with route L (points 0 (0,0,0), 1 (1000,0,0),
// 3 (1000,1000,0); lines 2 (0->1), 4 (1->3)): a first synchronisation lists everything as added
// and takes the sketch's references back into the route; later ones list what moved, what only
// changed its lock bit, what was renumbered or deleted. Host units follow the scaled model; the
// caption and the parent window are those the assembly is to show; a failing assembly keeps
// the last good snapshot.
#include "SyncTestUtil.h"
#include "kyrCmdPipingTestAccess.h"

namespace {

using namespace synctest;

constexpr DWORD kLock = 0x80000000;

template <class Array> std::vector<int> Ids(const Array& entries) {
  std::vector<int> ids;
  for (int i = 0; i < entries.GetSize(); ++i)
    ids.push_back(entries.GetData()[i].m_nId);
  return ids;
}

template <class Array> int FlagsOf(const Array& entries, int id) {
  for (int i = 0; i < entries.GetSize(); ++i)
    if (entries.GetData()[i].m_nId == id)
      return entries.GetData()[i].m_nFlags & 7;
  return -1;
}

class SketchSync : public SyncHost {
protected:
  const RouteSketchSnapshot& Snap() { return TestFields(command).m_sketch; }
  // The arguments of the last IKy3dAssembly::syncRouteSketch call.
  std::vector<std::u16string> LastSyncArgs() {
    std::vector<std::u16string> args;
    for (const kytyp::HostCall& call : kytyp::HostCalls())
      if (call.call == "IKy3dAssembly::syncRouteSketch")
        args = call.args;
    return args;
  }
  std::vector<int> Ints(std::initializer_list<int> ids) { return std::vector<int>(ids); }
};

// The first synchronisation: every point and segment added with flag 1, the references the
// assembly gave written back, the sketch hidden, and the snapshot taken in host units: a tenth
// on a scaled model.
TEST_F(SketchSync, AFirstSyncAddsEverythingInHostUnitsAndTakesTheReferencesBack) {
  for (const bool scaled : {true, false}) {
    SCOPED_TRACE(scaled);
    kytyp::SetScaledModels(scaled);
    TestFields(command).m_pointsBefore.RemoveAll();
    TestFields(command).m_segmentsBefore.RemoveAll();
    m().GetHeader().m_idSketch = kyrWorkID();
    ASSERT_EQ(command->SyncWithHost(), S_OK);

    EXPECT_EQ(Ids(Snap().m_addedPoints), Ints({0, 1, 3}));
    EXPECT_EQ(Ids(Snap().m_addedSegments), Ints({2, 4}));
    EXPECT_TRUE(Snap().m_removedPoints.GetSize() == 0 && Snap().m_changedPoints.GetSize() == 0 &&
                Snap().m_removedSegments.GetSize() == 0 && Snap().m_changedSegments.GetSize() == 0);
    for (int id : {0, 1, 3})
      EXPECT_EQ(FlagsOf(Snap().m_pointsAfter, id), 1) << id;
    for (int id : {2, 4})
      EXPECT_EQ(FlagsOf(Snap().m_segmentsAfter, id), 1) << id;

    // Each point and segment holds the two references its sketch item was given, all distinct.
    std::vector<kyrWorkID> seen;
    for (int i = 0; i < Snap().m_pointsAfter.GetSize(); ++i) {
      const RoutePointEntry& entry = Snap().m_pointsAfter[i];
      KyRoutePoint point;
      ASSERT_TRUE(m().GetPoint(entry.m_nId, point));
      EXPECT_FALSE(kyrIsNullWorkID(point.m_idRefA));
      EXPECT_EQ(point.m_idRefA, entry.m_idRefA);
      EXPECT_EQ(point.m_idRefB, entry.m_idRefB);
      seen.push_back(point.m_idRefA);
      seen.push_back(point.m_idRefB);
    }
    for (int id : {2, 4}) {
      KyRouteSegment segment;
      ASSERT_TRUE(m().GetSegment(id, segment));
      EXPECT_FALSE(kyrIsNullWorkID(segment.m_idRefB));
      seen.push_back(segment.m_idRefA);
      seen.push_back(segment.m_idRefB);
    }
    ASSERT_EQ(seen.size(), 10u);
    for (size_t a = 0; a < seen.size(); ++a)
      for (size_t b = a + 1; b < seen.size(); ++b)
        EXPECT_FALSE(seen[a] == seen[b]) << a << " " << b << ": two new references for each of five items";

    EXPECT_FALSE(kyrIsNullWorkID(m().GetHeader().m_idSketch));
    EXPECT_FALSE(TestFields(command).m_p3dAssembly->isSketchShown(m().GetHeader()));
    EXPECT_EQ(Ids(TestFields(command).m_pointsBefore), Ints({0, 1, 3}));
    EXPECT_EQ(Ids(TestFields(command).m_segmentsBefore), Ints({2, 4}));
    const double f = scaled ? 0.1 : 1.0;
    const KyGePoint3d expected[] = {P(0, 0), P(1000 * f, 0), P(1000 * f, 1000 * f)};
    for (int i = 0; i < 3; ++i)
      EXPECT_TRUE(Near(TestFields(command).m_pointsBefore[i].m_position, expected[i])) << i;
    KyGePoint3d s, e;
    ASSERT_TRUE(TestFields(command).m_segmentsBefore[1].m_geometry.getLine(s, e));
    EXPECT_TRUE(Near(s, P(1000 * f, 0)) && Near(e, P(1000 * f, 1000 * f)));
    // The route itself stays in model units.
    KyRoutePoint corner;
    ASSERT_TRUE(m().GetPoint(3, corner));
    KyGePoint3d at;
    corner.m_geometry.getPoint(at);
    EXPECT_TRUE(Near(at, P(1000, 1000)));
  }
}

// After the first synchronisation: a move, a lock bit alone, an end renumbered and a point
// deleted, each listed as the sketch has to take it.
TEST_F(SketchSync, LaterSyncsListMovesLockBitsRenumberedEndsAndDeletions) {
  kytyp::SetScaledModels(false);
  ASSERT_EQ(command->SyncWithHost(), S_OK);

  Move(1, P(1000, 500));
  ASSERT_EQ(command->SyncWithHost(), S_OK);
  EXPECT_EQ(Ids(Snap().m_changedPoints), Ints({1}));
  EXPECT_EQ(FlagsOf(Snap().m_pointsAfter, 1), 2);
  EXPECT_EQ(FlagsOf(Snap().m_pointsAfter, 0), 0);
  EXPECT_EQ(Ids(Snap().m_changedSegments), Ints({2, 4})) << "both lines end at the moved point";
  EXPECT_EQ(FlagsOf(Snap().m_segmentsAfter, 2), 2);
  EXPECT_TRUE(Snap().m_addedPoints.GetSize() == 0 && Snap().m_addedSegments.GetSize() == 0);

  // Only the lock bit of point 3 and of line 2: flag 4.
  KyRoutePoint point;
  ASSERT_TRUE(m().GetPoint(3, point));
  point.m_dwFlags |= kLock;
  ASSERT_TRUE(m().SetPoint(3, point));
  KyRouteSegment line;
  ASSERT_TRUE(m().GetSegment(2, line));
  line.m_dwFlags |= kLock;
  ASSERT_TRUE(m().SetSegment(2, line));
  ASSERT_EQ(command->SyncWithHost(), S_OK);
  EXPECT_EQ(Ids(Snap().m_changedPoints), Ints({3}));
  EXPECT_EQ(FlagsOf(Snap().m_pointsAfter, 3), 4);
  EXPECT_EQ(Ids(Snap().m_changedSegments), Ints({2}));
  EXPECT_EQ(FlagsOf(Snap().m_segmentsAfter, 2), 4);

  // Line 4 re-ended on a new point 5 in the same place, point 3 deleted: line 4 is removed and
  // added again (its sketch item is made anew), not changed; point 3 is removed, 5 added.
  const int five = AddPointAt(m(), P(1000, 1000));
  ASSERT_TRUE(m().GetSegment(4, line));
  line.m_nEnd = five;
  ASSERT_TRUE(m().SetSegment(4, line));
  ASSERT_TRUE(m().DeletePoint(3));
  ASSERT_EQ(command->SyncWithHost(), S_OK);
  EXPECT_EQ(Ids(Snap().m_removedPoints), Ints({3}));
  EXPECT_EQ(Ids(Snap().m_addedPoints), Ints({five}));
  EXPECT_EQ(Ids(Snap().m_removedSegments), Ints({4}));
  EXPECT_EQ(Ids(Snap().m_addedSegments), Ints({4}));
  EXPECT_EQ(Snap().m_changedSegments.GetSize(), 0);
  EXPECT_EQ(FlagsOf(Snap().m_segmentsAfter, 4), 1);
  KyRoutePoint made;
  ASSERT_TRUE(m().GetPoint(five, made));
  EXPECT_FALSE(kyrIsNullWorkID(made.m_idRefA)) << "the new point got its references";
}

// The caption goes to the assembly only when it is not the plain "Route"; the parent window is
// the host's main window in start mode 2 (no wizard here otherwise: none).
TEST_F(SketchSync, CaptionAndParentWindow) {
  const struct {
    const char16_t* caption;
    int mode;
    std::u16string captionArg;
    bool mainWindow;
  } cases[] = {
      {u"Route", 1, u"null", false},
      {u"Steam line", 1, u"\"Steam line\"", false},
      {u"Route", 2, u"null", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    TestFields(command).m_caption = c.caption;
    TestFields(command).m_startRecord.m_nMode = c.mode;
    kytyp::ClearHostCalls();
    ASSERT_EQ(command->SyncWithHost(), S_OK);
    const std::vector<std::u16string> args = LastSyncArgs();
    ASSERT_EQ(args.size(), 7u);
    EXPECT_EQ(args[6], c.captionArg);
    EXPECT_EQ(args[0] != u"null", c.mainWindow);
  }
}

// A failing assembly is answered and leaves the before arrays: the next synchronisation still
// lists the move made before the failure. Without an assembly: E_FAIL, nothing handed over.
TEST_F(SketchSync, AFailedSyncKeepsTheLastGoodSnapshot) {
  kytyp::SetScaledModels(false);
  ASSERT_EQ(command->SyncWithHost(), S_OK);
  Move(3, P(1000, 1200));
  kytyp::SetAssemblyAnswer("syncRouteSketch", std::nullopt, E_ACCESSDENIED);
  EXPECT_EQ(command->SyncWithHost(), E_ACCESSDENIED);
  EXPECT_TRUE(Near(TestFields(command).m_pointsBefore[2].m_position, P(1000, 1000))) << "the last good snapshot";
  kytyp::SetAssemblyAnswer("syncRouteSketch", std::nullopt, S_OK);
  ASSERT_EQ(command->SyncWithHost(), S_OK);
  EXPECT_EQ(Ids(Snap().m_changedPoints), Ints({3}));
  EXPECT_TRUE(Near(TestFields(command).m_pointsBefore[2].m_position, P(1000, 1200)));

  TestFields(command).m_p3dAssembly = static_cast<IKy3dAssembly*>(nullptr);
  kytyp::ClearHostCalls();
  EXPECT_EQ(command->SyncWithHost(), E_FAIL);
  EXPECT_TRUE(LastSyncArgs().empty());
}

} // namespace
