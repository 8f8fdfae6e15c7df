// Tubes between points (part links): the run a link resolves to along the route, the
// link's two maps, and the removal that erases the tube and brings the sketch along.
#include "RouteFittingsTestUtil.h"

#include "RouteCmd/RouteUtils.h"

#include <functional>

namespace {

using namespace fittingstest;

class PartLinks : public FittingsHost {};

// Resolving a run needs just these four ids. The tube's id and the two end indices stay at their
// defaults until a test sets them.
PartLinkRecord Link(int firstPoint, int lastPoint, int firstSegment, int lastSegment) {
  PartLinkRecord link;
  link.m_nFirstPoint = firstPoint;
  link.m_nLastPoint = lastPoint;
  link.m_nFirstSegment = firstSegment;
  link.m_nLastSegment = lastSegment;
  return link;
}

// Points 0, 1, 3, 5 along X; lines 2 (0->1), 4 (1->3), 6 (3->5).
void BuildLongChain(KyRouteManager& m) {
  BuildChain(m);
  AddPointAt(m, P(3000, 0));
  AddLine(m, 3, 5);
}

TEST_F(PartLinks, ALinkResolvesAlongTheRoute) {
  const struct Case {
    const char* name;
    std::function<void(KyRouteManager&)> build;
    PartLinkRecord link;
    bool ok;
    std::vector<int> points, segments;
  } cases[] = {
      {"first segment is the last", BuildLongChain, Link(0, 1, 2, 2), true, {0, 1}, {2}},
      {"along a chain to the last segment", BuildLongChain, Link(0, 5, 2, 6), true, {0, 1, 3, 5}, {2, 4, 6}},
      {"backwards along the chain", BuildLongChain, Link(5, 0, 6, 2), true, {5, 3, 1, 0}, {6, 4, 2}},
      {"stopped at the last segment inside the chain", BuildLongChain, Link(0, 3, 2, 4), true, {0, 1, 3}, {2, 4}},
      {"into a tee point: stops there with the last point", BuildTee, Link(0, 5, 2, 6), true, {0, 1, 5}, {2}},
      {"to a route end before the last segment", BuildLongChain, Link(0, 5, 2, 99), true, {0, 1, 3, 5, 5}, {2, 4, 6}},
      // Line 2 runs 1->0, so point 1 lists it first among its segments: the walk must not
      // turn back along it.
      {"a first segment that points back",
       [](KyRouteManager& m) {
         AddPointAt(m, P(0, 0));
         AddPointAt(m, P(1000, 0));
         AddLine(m, 1, 0);
         AddPointAt(m, P(2000, 0));
         AddLine(m, 1, 3);
         AddPointAt(m, P(3000, 0));
         AddLine(m, 3, 5);
       },
       Link(0, 5, 2, 6),
       true,
       {0, 1, 3, 5},
       {2, 4, 6}},
      {"a loop that never meets the last segment", BuildRing, Link(0, 5, 2, 99), false, {}, {}},
      {"an unset first segment", BuildLongChain, Link(0, 5, -1, 6), false, {}, {}},
      {"an unset last point", BuildLongChain, Link(0, -1, 2, 6), false, {}, {}},
      {"a first point off the first segment", BuildLongChain, Link(3, 5, 2, 6), false, {}, {}},
      {"a missing first segment", BuildLongChain, Link(0, 5, 40, 6), false, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KyRouteManager m;
    c.build(m);
    // Resolving writes the run into the record, and the case is const.
    PartLinkRecord link = c.link;
    link.m_run.m_points.Add(77); // what was there goes
    EXPECT_EQ(m.ResolvePartLinkRun(link), c.ok);
    EXPECT_EQ(Ids(link.m_run.m_points), c.points);
    EXPECT_EQ(Ids(link.m_run.m_segments), c.segments);
  }
}

// One map leads from key to link, the other from tube to key. They are filled by separate calls
// and must agree, or a tube leads to a key that has no link.
class PartLinkMaps : public FittingsHost {
protected:
  // The tube of 0-1 (object 1) and that of 1-3-5 (object 2) on the long chain, registered
  // both ways, with resolved runs.
  void SetUp() override {
    FittingsHost::SetUp();
    BuildLongChain(m);
    // Taken by value because the elements of an initializer list are const and the loop completes
    // each link.
    for (PartLinkRecord link : {Link(0, 1, 2, 2), Link(1, 5, 4, 6)}) {
      link.m_idTube = Object(link.m_nFirstPoint == 0 ? 1 : 2);
      link.m_nFirstEnd = 1;
      link.m_nLastEnd = 0;
      ASSERT_TRUE(m.ResolvePartLinkRun(link));
      // The key lists first and last point, first and last segment, first and last end, so the
      // ends must be set before it is formed: the second link gives "1 5 4 6 1 0".
      const KyrStringW key = FormatPartLinkKey(link);
      EXPECT_TRUE(m.AddPartLink(key, link));
      EXPECT_TRUE(m.AddPartLinkKey(link.m_idTube, key));
    }
  }
  KyRouteManager m;
};

TEST_F(PartLinkMaps, LinksAreFoundByKeyObjectPointAndSegment) {
  EXPECT_TRUE(m.HasPartLinks());
  EXPECT_TRUE(m.HasPartLink(u"1 5 4 6 1 0"));
  EXPECT_FALSE(m.HasPartLink(u"1 5 4 6 1 1"));
  PartLinkRecord found;
  ASSERT_TRUE(m.FindPartLink(u"1 5 4 6 1 0", found));
  EXPECT_EQ(found.m_idTube, Object(2));
  EXPECT_EQ(Ids(found.m_run.m_points), (std::vector<int>{1, 3, 5}));
  EXPECT_FALSE(m.FindPartLink(u"0 0 0 0 0 0", found));
  KyrStringW key;
  ASSERT_TRUE(m.FindPartLinkKey(Object(1), key));
  EXPECT_EQ(std::u16string(key), u"0 1 2 2 1 0");
  EXPECT_FALSE(m.FindPartLinkKey(Object(9), key));

  // One list serves all three calls and must hold just the latest result. Point 1 starts the
  // second tube and ends the first; point 3, inside the second run, is neither and leaves the list
  // empty.
  PartLinkRecordArray links;
  EXPECT_TRUE(m.CollectPartLinksByFirstId(1, links));
  ASSERT_EQ(links.GetSize(), 1);
  EXPECT_EQ(links.GetData()[0].m_idTube, Object(2));
  EXPECT_TRUE(m.CollectPartLinksBySecondId(1, links));
  ASSERT_EQ(links.GetSize(), 1);
  EXPECT_EQ(links.GetData()[0].m_idTube, Object(1));
  EXPECT_FALSE(m.CollectPartLinksByFirstId(3, links));
  EXPECT_EQ(links.GetSize(), 0);

  const struct {
    std::vector<int> segments;
    std::vector<std::u16string> keys;
  } byRun[] = {
      {{6}, {u"1 5 4 6 1 0"}},
      {{4, 6}, {u"1 5 4 6 1 0"}}, // once per link
      {{9, 2}, {u"0 1 2 2 1 0"}},
      {{1, 3}, {}}, // point ids are no segments
  };
  for (const auto& c : byRun) {
    KyrIntArray segments;
    for (int id : c.segments)
      segments.Add(id);
    PartLinkKeyArray keys;
    EXPECT_EQ(m.CollectPartLinksOf(segments, keys), !c.keys.empty());
    std::vector<std::u16string> texts;
    for (int i = 0; i < keys.GetSize(); ++i)
      texts.emplace_back(keys.GetData()[i]);
    EXPECT_EQ(texts, c.keys);
  }
  kyrWorkIDArray tubes;
  EXPECT_TRUE(m.CollectPartLinkObjects(tubes));
  EXPECT_EQ(tubes.GetSize(), 2);
}

TEST_F(PartLinkMaps, RemovingALinkErasesItsTubeAndUpdatesTheSketchAtBothEnds) {
  const kyrWorkID sketch(GUID{0x5CE7C400, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}});
  ASSERT_TRUE(kytyp::AddAssemblySketch(sketch));
  kytyp::Set3dSiteAvailable(true);
  IUnknown* unknown = nullptr;
  ASSERT_EQ(gp3dSite->getActiveAssembly(&unknown), S_OK);
  SketchAdapterPtr assembly(unknown);
  // getActiveAssembly hands out a reference that the caller must release; the adapter keeps its
  // own.
  unknown->Release();
  m.GetHeader().m_idSketch = sketch;
  m.SetSketch(assembly);

  // The first round removes tube 0-1 by its key, the second tube 1-3-5 by its object, so both ways
  // are tried on a link that is still there.
  for (bool byObject : {false, true}) {
    SCOPED_TRACE(byObject);
    kytyp::ClearHostCalls();
    const kyrWorkID tube = byObject ? Object(2) : Object(1);
    EXPECT_TRUE(byObject ? m.RemovePartLinkByObject(tube) : m.RemovePartLink(u"0 1 2 2 1 0"));
    EXPECT_EQ(Erased(), std::vector<std::u16string>{IdText(tube)});
    // The argument kept is the number of points sent. It is 2 in the second round too, where the
    // run has three points, so point 3 in the middle is not updated.
    std::vector<std::u16string> sketchCalls;
    for (const kytyp::HostCall& call : kytyp::HostCalls())
      if (call.call == "IKy3dAssembly::updateSketchPoints")
        sketchCalls.push_back(call.args.at(1));
    EXPECT_EQ(sketchCalls, std::vector<std::u16string>{u"2"}); // first and last point, one call
    KyrStringW key;
    EXPECT_FALSE(m.FindPartLinkKey(tube, key));
  }
  EXPECT_FALSE(m.HasPartLinks());
  kytyp::ClearHostCalls();
  // A tube already removed, one never added and a key already removed: each gives false and must
  // not reach the host, so nothing is erased twice.
  EXPECT_FALSE(m.RemovePartLinkByObject(Object(1)));
  EXPECT_FALSE(m.RemovePartLinkByObject(Object(9)));
  EXPECT_FALSE(m.RemovePartLink(u"0 1 2 2 1 0"));
  EXPECT_TRUE(kytyp::HostCalls().empty());
}

} // namespace
