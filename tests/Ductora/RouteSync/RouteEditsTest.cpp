// Route edits carried into what was built on route L (elbow at the corner, point 1, ports 40
// from it; tubes on lines 2 and 4). A corner moved with its segments straight takes the elbow
// along and re-paths both tubes without a message; a corner turned to 45 degrees gets the
// catalogue's 135-degree angle instead (one message under "Some fittings have been changed:");
// a turn nothing in the catalogue suits leaves the elbow detached where it was, listed as
// misplaced and reported under "Some fittings have been stay at incorrect position:", one group
// however many fittings; an arc at the fitting erases it; a deleted cutting-in point loses
// its record.
#include "SyncTestUtil.h"

#include <3dRoute.h>

#include <numbers>

namespace {

using namespace synctest;

class RouteEdits : public SyncHost {
protected:
  void SetUp() override {
    SyncHost::SetUp();
    TubePipeline(1, 10, 1);
    Catalogue(0x41, 4, Elbow90(u"rDnE", 10));
    PlaceAt(0x41, 4, 1);
  }
  kyrWorkID ElbowId() {
    RouteElement element;
    return m().GetElement(1, element, true) ? element.m_part.m_idObject : kyrWorkID();
  }
  RouteElement Element(int point) {
    RouteElement element;
    EXPECT_TRUE(m().GetElement(point, element, true));
    return element;
  }
};

// Points 1 and 3 moved by (100,0,0): line 2 grows, line 4 moves along. The elbow follows
// (ports (1100,40,0) and (1060,0,0)), its tubes run (0,0,0)-(1060,0,0) and (1100,40,0)-
// (1100,1000,0), and nothing is reported.
TEST_F(RouteEdits, AMovedCornerTakesItsFittingAndTubesAlong) {
  BuildTubesAndKeep();
  const kyrWorkID elbow = ElbowId();
  kytyp::TakeHostCalls();
  Move(1, P(1100, 0));
  Move(3, P(1100, 1000));
  Sync();
  EXPECT_TRUE(Messages().empty());
  const RouteElement element = Element(1);
  EXPECT_EQ(element.m_part.m_idObject, elbow) << "the same part";
  EXPECT_TRUE(Near(element.m_ends[0].m_position, P(1100, 40)));
  EXPECT_TRUE(Near(element.m_ends[1].m_position, P(1060, 0)));
  EXPECT_EQ(element.m_ends[0].m_nValue, 4);
  EXPECT_EQ(element.m_ends[1].m_nValue, 2);
  const TubeView on2 = Tube(TubeOn(2));
  EXPECT_TRUE(Near(on2.start, P(0, 0)) || Near(on2.end, P(0, 0)));
  EXPECT_TRUE(Near(on2.start, P(1060, 0)) || Near(on2.end, P(1060, 0)));
  const TubeView on4 = Tube(TubeOn(4));
  EXPECT_TRUE(Near(on4.start, P(1100, 40)) || Near(on4.end, P(1100, 40)));
  EXPECT_TRUE(Near(on4.start, P(1100, 1000)) || Near(on4.end, P(1100, 1000)));
  EXPECT_EQ(Header() & 0x10000000, 0u);
  EXPECT_FALSE(command->ComputeRouteChanges()) << "the kept state is the new one";
}

// A point that kept the virtual-fitting bit beside its fitting's bit (as older rebuilds left
// it) is handled as the fitting: the elbow follows the moved corner.
TEST_F(RouteEdits, AVirtualBitBesideAFittingBitDoesNotHideTheFitting) {
  BuildTubesAndKeep();
  m().FindPoint(1)->m_dwFlags |= 0x40;
  command->KeepRouteState();
  Move(1, P(1100, 0));
  Move(3, P(1100, 1000));
  Sync();
  EXPECT_TRUE(Near(Element(1).m_ends[1].m_position, P(1060, 0)));
  EXPECT_EQ(Header() & 0x10000000, 0u);
}

// Point 3 to (2000,1000,0): the corner turns 45 degrees, the elbow is no candidate there and
// the 135-degree angle of the catalogue replaces it.
TEST_F(RouteEdits, ATurnTheElbowCannotTakeReplacesItByTheCataloguesAngle) {
  Catalogue(0x45, 5, Angle135(10));
  BuildTubesAndKeep();
  const kyrWorkID elbow = ElbowId();
  kytyp::TakeHostCalls();
  Move(3, P(2000, 1000));
  Sync();
  const RouteElement element = Element(1);
  EXPECT_EQ(element.m_part.m_nKind, 5);
  EXPECT_NE(element.m_part.m_idObject, elbow);
  EXPECT_FALSE(Exists(elbow)) << "the old part is erased";
  const std::vector<std::string> messages = Messages();
  EXPECT_EQ(messages, (std::vector<std::string>{"1|top|Some fittings have been changed:",
                                                "1|child|The fitting <Elbow 90> was changed by <Angle 135>"}));
  PartRecord record;
  EXPECT_TRUE(m().GetPartRecord(element.m_part.m_idObject, record));
  EXPECT_FALSE(m().GetPartRecord(elbow, record));
  // The ports lie 40 from the corner on the two lines, and the tube of line 2 ends at its port.
  const KyGePoint3d onFour = P(1000 + 40 * kSqrtHalf, 40 * kSqrtHalf);
  bool seen[2] = {false, false};
  for (int i = 0; i < 2; ++i) {
    seen[0] |= Near(element.m_ends[i].m_position, P(960, 0));
    seen[1] |= Near(element.m_ends[i].m_position, onFour);
  }
  EXPECT_TRUE(seen[0] && seen[1]);
  const TubeView on2 = Tube(TubeOn(2));
  EXPECT_TRUE(Near(on2.start, P(960, 0)) || Near(on2.end, P(960, 0)));
  EXPECT_EQ(Header() & 0x10000000, 0u);
}

// Point 3 to (1000+125,1000,0) (a turn of 97.125 degrees) with only the elbow in the
// catalogue: the elbow stays where it was, bound to nothing, listed as misplaced with its
// kind, flagged, and reported once; a second such corner adds a child to the same group. The
// tube laid from the elbow left at its old place is off its run, and the update's check says so.
TEST_F(RouteEdits, AFittingNothingSuitsIsDetachedListedAndReportedOncePerGroup) {
  // A U: point 5 (0,1000,0) after point 3, its corner 3 with an elbow too.
  AddPointAt(m(), P(0, 1000));
  AddLine(m(), 3, 5);
  Catalogue(0x42, 4, Elbow90(u"rDnE", 10, u"Elbow at 3"));
  PlaceAt(0x42, 4, 3);
  BuildTubesAndKeep();
  const kyrWorkID elbow1 = ElbowId();
  const kyrWorkID elbow3 = Element(3).m_part.m_idObject;
  const KyGePoint3d before1 = Element(1).m_ends[0].m_position;
  kytyp::TakeHostCalls();
  Move(3, P(1125, 1000));
  Sync();
  EXPECT_EQ(
      Messages(),
      (std::vector<std::string>{
          "4|top|Some fittings have been stay at incorrect position:", "4|child|Can not reposition fitting <Elbow 90>",
          "4|child|Can not reposition fitting <Elbow at 3>", "1|top|Some tubes do not follow the edited route",
          "1|child|The build does not follow the route: the tube recorded as 1 3 4 4 0 1 does not follow its "
          "run: its straight 1 is off the run's line.",
          "1|child|The build does not follow the route: no tube follows segment 4 and no reason is given."}));
  EXPECT_EQ(Header() & 0x10000000, 0x10000000u);
  ASSERT_EQ(List(2).size(), 2u);
  EXPECT_EQ(List(2)[0].m_idObject, elbow1);
  EXPECT_EQ(List(2)[0].m_nValue, 4);
  EXPECT_EQ(List(2)[1].m_idObject, elbow3);
  EXPECT_TRUE(Exists(elbow1));
  EXPECT_TRUE(LinksOf(elbow1).empty()) << "detached";
  EXPECT_TRUE(Near(Element(1).m_ends[0].m_position, before1)) << "left where it was";

  kytyp::TakeHostCalls();
  command->ReportWarnings();
  EXPECT_EQ(Messages(), (std::vector<std::string>{"4|top|Some fittings have been stay at incorrect position:",
                                                  "4|child|Elbow 90", "4|child|Elbow at 3"}));

  // Moved again, still no fit: each stays listed once. Back to square: both follow and leave
  // the list.
  Move(3, P(1130, 1000));
  Sync();
  EXPECT_EQ(List(2).size(), 2u);
  Move(3, P(1000, 1000));
  Sync();
  EXPECT_TRUE(List(2).empty());
  EXPECT_EQ(Header() & 0x10000000, 0u);
  EXPECT_TRUE(Near(Element(1).m_ends[0].m_position, P(1000, 40)));
}

// Line 4 made an arc from the corner: the elbow and the tubes at the corner go.
TEST_F(RouteEdits, AnArcAtAFittingErasesIt) {
  BuildTubesAndKeep();
  const kyrWorkID elbow = ElbowId();
  // The line's record made an arc through (1500,500,0) between the same points, as an edit
  // of the segment's shape leaves it.
  m().FindSegment(4)->m_geometry.setArc(KyGeCircArc3d(P(1000, 500), KyGeVector3d(0, 0, 1), KyGeVector3d(1, 0, 0), 500.0,
                                                      -std::numbers::pi / 2, std::numbers::pi / 2));
  Sync();
  RouteElement element;
  EXPECT_FALSE(m().GetElement(1, element, true));
  EXPECT_FALSE(Exists(elbow));
  EXPECT_EQ(m().FindPoint(1)->m_dwFlags & 0x3BF40, 0u);
}

// The pipeline commander: records what it is told of removed cutting-ins and connections.
std::vector<std::pair<std::string, int>> gRemoved;
class RecordingCommander final : public IKyPipelineCommander {
public:
  DECLARE_KYRMEM_OPERATORS()
  RecordingCommander() { addInterface(IID_IKyPipelineCommander, static_cast<IKyPipelineCommander*>(this)); }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out)
      return E_POINTER;
    *out = nullptr;
    if (iid == IID_IKyPipelineCommander) {
      *out = static_cast<IKyPipelineCommander*>(this);
      AddRef();
      return S_OK;
    }
    return IKyObject::QueryInterface(iid, out);
  }
  const CLSID& getClassId() override { return CLSID_KyPipelineCommander; }
  HRESULT startRouteFromPipe(const RouteStartParameters&, const kyrWorkID&, IKyrStream*) override { return E_NOTIMPL; }
  HRESULT startRoute(const RouteStartParameters&) override { return E_NOTIMPL; }
  HRESULT setConnection(const kyrWorkID&, int, const kyrWorkID&, const kyrWorkID&, int, int, const kyrWorkID&,
                        IKyrStream*) override {
    return E_NOTIMPL;
  }
  HRESULT removeConnection(const kyrWorkID& route, int point) override {
    gRemoved.emplace_back("connection " + IdArg(route), point);
    return S_OK;
  }
  HRESULT setCuttingIn(const kyrWorkID&, int, const kyrWorkID&, int, const kyrWorkID&, const kyrWorkID&,
                       IKyrStream*) override {
    return E_NOTIMPL;
  }
  HRESULT removeCuttingIn(const kyrWorkID& route, int point) override {
    gRemoved.emplace_back("cutting-in " + IdArg(route), point);
    return S_OK;
  }
  HRESULT getRouteInfo(const kyrWorkID&, RouteStartParameters&) override { return E_NOTIMPL; }
  HRESULT updateRoute(const kyrWorkID&, const RouteStartParameters&) override { return E_NOTIMPL; }
  static HRESULT Create(IUnknown** out) {
    *out = static_cast<IKyObject*>(new RecordingCommander);
    return S_OK;
  }
};

// Route ends that carried a cutting-in and a connection are deleted with their lines: both
// records go and the commander is told of each (the other route and its point).
TEST_F(RouteEdits, DeletedCuttingInAndConnectionPointsTellTheCommander) {
  gRemoved.clear();
  gpKyObjManager->registerClass(CLSID_KyPipelineCommander, RecordingCommander::Create, nullptr, -1, nullptr, 0);
  command = std::make_unique<kyrCmdPiping>();
  AllKinds(m());
  AddPointAt(m(), P(0, 0));
  AddPointAt(m(), P(1000, 0));
  AddLine(m(), 0, 1);
  const int cut = AddPointAt(m(), P(1000, 2000), 0x8004);
  const int cutLine = AddLine(m(), 1, cut);
  const int joined = AddPointAt(m(), P(-1000, 0), 0x10000);
  const int joinedLine = AddLine(m(), 0, joined);
  CuttingInRecord cutting;
  cutting.m_nPoint = cut;
  cutting.m_idObject = Object(90);
  cutting.m_idSecond = Object(91);
  cutting.m_nValue = 7;
  ASSERT_TRUE(m().AddCuttingIn(cutting));
  ConnectionRecord connection;
  connection.m_nPoint = joined;
  connection.m_idConnected = Object(92);
  ASSERT_TRUE(m().AddConnection(connection));
  command->KeepRouteState();
  ASSERT_TRUE(m().DeleteSegment(cutLine));
  ASSERT_TRUE(m().DeletePoint(cut));
  ASSERT_TRUE(m().DeleteSegment(joinedLine));
  ASSERT_TRUE(m().DeletePoint(joined));
  Sync();
  CuttingInRecord goneCut;
  EXPECT_FALSE(m().GetCuttingIn(cut, goneCut));
  ConnectionRecord goneConnection;
  EXPECT_FALSE(m().GetConnection(joined, goneConnection));
  EXPECT_EQ(gRemoved, (std::vector<std::pair<std::string, int>>{{"cutting-in " + IdArg(Object(91)), 7},
                                                                {"connection " + IdArg(Object(92)), joined}}));
}

// The start of line 2 moved onto the elbow's port side: a re-path the route no longer leaves
// room for ends the update as a build ends, with the check of the whole, and the host's message
// list names what does not follow the route (before, both were silent). At (980,0,0) the tube is
// laid back from 980 to the port at 960, against its line; at (960,0,0) its path would have two
// points at one place, so the tube keeps its earlier path, named with why.
TEST_F(RouteEdits, ATubeTheEditLeavesOffTheRouteIsNamed) {
  const std::string top = "1|top|Some tubes do not follow the edited route";
  const std::string uncovered =
      "1|child|The build does not follow the route: no tube follows segment 2 and no reason is given.";
  const struct {
    const char* name;
    double x;
    std::vector<std::string> messages;
  } cases[] = {
      {"laid against its line",
       980,
       {top,
        "1|child|The build does not follow the route: the tube recorded as 0 1 2 2 -1 1 does not follow its run: "
        "its straight 1 is off the run's line.",
        uncovered}},
      {"kept on its earlier path",
       960,
       {top,
        "1|child|The tube from point 0 to point 1 keeps its earlier path: the pipe cannot hold its path (point 1 "
        "of it: two points would lie at one place).",
        "1|child|The build does not follow the route: the tube recorded as 0 1 2 2 -1 1 does not follow its run: "
        "its straight 1 begins off the run's point (960 from it).",
        uncovered}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (&c != cases) {
      TearDown();
      SetUp();
    }
    BuildTubesAndKeep();
    Move(0, P(c.x, 0));
    Sync();
    EXPECT_EQ(Messages(), c.messages);
  }
}

} // namespace
