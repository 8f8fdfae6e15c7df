// The route's preview graphics: the entities of L and LBL, their colours by flags, the
// lock markers' anchors, the axes and fitting markers, picking back, the operations
// without a preview, and the release of everything.
#include "RouteManagerTestUtil.h"

#include <cmath>
#include <functional>
#include <string>

namespace {

using namespace routetest;

class RouteGraphics : public RouteHost {
protected:
  void SetUp() override {
    RouteHost::SetUp();
    ASSERT_EQ(gpKyContext->createPreview(&preview, nullptr), S_OK);
  }
  void TearDown() override {
    if (preview)
      preview->Release();
    RouteHost::TearDown();
  }
  static const KyrEntityGeometry& Item(IKyPreviewEntity* entity, int i = 0) {
    return entity->geometry(false).GetData()[i];
  }
  static int DocumentObjects() {
    ObjectQuery query;
    kyrWorkIDArray ids;
    gpKyObjManager->queryObjects(query, ids);
    return ids.GetSize();
  }
  static int PreviewEntities() {
    const std::vector<std::string> lines = kytyp::PreviewLines();
    int count = 0;
    for (const std::string& line : lines)
      if (line.rfind("  entity ", 0) == 0)
        ++count;
    return count;
  }

  IKyPreview* preview = nullptr;
};

TEST_F(RouteGraphics, ShowingLGivesAMainEntityAndALockMarkerPerObject) {
  PipeDisplaySettings.routeTextHeight = 33;
  KyRouteManager m;
  BuildL(m);
  ASSERT_TRUE(m.AttachGraphics(preview));
  ASSERT_TRUE(m.ShowAll(true));
  struct Expect {
    int id;
    int type;
  } objects[] = {{0, KYRGEOM_POINT}, {1, KYRGEOM_POINT}, {3, KYRGEOM_POINT}, {2, KYRGEOM_LINE}, {4, KYRGEOM_LINE}};
  for (const Expect& e : objects) {
    SCOPED_TRACE(e.id);
    const KyRouteObject* object =
        e.type == KYRGEOM_POINT ? static_cast<const KyRouteObject*>(m.FindPoint(e.id)) : m.FindSegment(e.id);
    ASSERT_TRUE(object->m_pGraphics);
    EXPECT_EQ(object->m_pGraphics->getGeometryType(), e.type);
    EXPECT_EQ(object->m_pGraphics->geometry(false).GetSize(), 1);
    EXPECT_TRUE(object->m_pGraphics->isSelectable());
    EXPECT_TRUE(Item(object->m_pGraphics).isVisible());
    EXPECT_EQ(object->m_idGraphics, object->m_pGraphics->getWorkId());
    ASSERT_TRUE(object->m_pLabel);
    EXPECT_EQ(object->m_pLabel->getGeometryType(), KYRGEOM_TEXT);
    EXPECT_FALSE(object->m_pLabel->isSelectable());
    KyGePoint3d at;
    KyrStringW text, style;
    double height = 0;
    ASSERT_TRUE(Item(object->m_pLabel).getText(at, text, height));
    EXPECT_TRUE(text == u"\uE738");
    ASSERT_TRUE(Item(object->m_pLabel).getTextStyle(style));
    EXPECT_TRUE(style == u"kyRouting_TextStyle_Drawing");
    EXPECT_EQ(height, 33.0);
    EXPECT_FALSE(Item(object->m_pLabel).isVisible()); // not locked
  }
  // Only the main entities are in the document: five.
  EXPECT_EQ(DocumentObjects(), 5);
  EXPECT_EQ(PreviewEntities(), 13); // and the points' axes, hidden
  EXPECT_FALSE(Item(m.FindPoint(0)->m_pAxesGraphics).isVisible());
  // The main entities are drawn in world coordinates.
  KyGePoint3d a, b;
  ASSERT_TRUE(Item(m.FindSegment(4)->m_pGraphics).getLine(a, b));
  EXPECT_TRUE(Same(a, P(1000, 0)) && Same(b, P(1000, 1000)));
}

TEST_F(RouteGraphics, ColoursFollowTheFlagsInTheirOrder) {
  struct Case {
    DWORD flags;
    DWORD colour;
  } cases[] = {{0x10 | 0x8, 0x4080FF}, {0x10, 0x4080FF}, {0x8 | 0x4, 0xFF00FF}, {0x4, 0},
               {0, 0x404080},          {0x40, 0x404080}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    KyRouteManager m;
    BuildL(m);
    m.FindPoint(1)->m_dwFlags = c.flags;
    m.FindSegment(2)->m_dwFlags = c.flags;
    ASSERT_TRUE(m.AttachGraphics(preview));
    ASSERT_TRUE(m.ShowAll(true));
    EXPECT_EQ(Item(m.FindPoint(1)->m_pGraphics).getColor(), c.colour);
    EXPECT_EQ(Item(m.FindPoint(1)->m_pLabel).getColor(), c.colour);
    EXPECT_EQ(Item(m.FindSegment(2)->m_pGraphics).getColor(), c.colour);
    EXPECT_EQ(Item(m.FindSegment(2)->m_pLabel).getColor(), c.colour);
  }
}

TEST_F(RouteGraphics, FittingMarkersAreSpheresColouredByTheirFittingFlags) {
  struct Case {
    DWORD flags;
    DWORD colour;
  } cases[] = {{0, 0xFF}, {0x40, 0xFF0000}, {0x8000, 0xFF0000}, {0x140, 0xFF00FF}, {0x400, 0xFF00FF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    KyRouteManager m;
    BuildL(m);
    m.FindPoint(1)->m_fittingKinds.Add(38);
    m.FindPoint(1)->m_dwFlags = c.flags;
    ASSERT_TRUE(m.AttachGraphics(preview));
    ASSERT_TRUE(m.ShowFittingMarkers(true, true, 1));
    const KyRoutePoint* point = m.FindPoint(1);
    ASSERT_TRUE(point->m_pMarkerGraphics);
    KyGePoint3d centre;
    double radius = 0;
    ASSERT_TRUE(Item(point->m_pMarkerGraphics).getSphere(centre, radius));
    EXPECT_TRUE(Same(centre, P(1000, 0)));
    EXPECT_EQ(radius, 15.0);
    EXPECT_EQ(Item(point->m_pMarkerGraphics).getColor(), c.colour);
    EXPECT_TRUE(Item(point->m_pMarkerGraphics).isVisible());
    // Points without fitting kinds get none, whatever is asked.
    EXPECT_FALSE(m.FindPoint(0)->m_pMarkerGraphics);
    EXPECT_TRUE(m.ShowPointFittingMarker(0, true));
    EXPECT_FALSE(m.FindPoint(0)->m_pMarkerGraphics);
  }
}

TEST_F(RouteGraphics, FittingMarkersShowByPlacementKind) {
  struct Case {
    int fitting;
    bool end; // at point 0 (one segment) rather than point 1 (two)
    int kind;
    bool visible;
  } cases[] = {
      {38, false, 2, true}, {38, true, 2, false}, {39, false, 3, true},  {41, false, 5, true}, {41, true, 5, false},
      {40, true, 4, true},  {40, false, 4, true}, {38, false, 4, false}, {12, false, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fitting << " kind " << c.kind << " end " << c.end);
    KyRouteManager m;
    BuildL(m);
    const int id = c.end ? 0 : 1;
    m.FindPoint(id)->m_fittingKinds.Add(c.fitting);
    ASSERT_TRUE(m.AttachGraphics(preview));
    ASSERT_TRUE(m.ShowFittingMarkers(true, false, c.kind));
    EXPECT_EQ(Item(m.FindPoint(id)->m_pMarkerGraphics).isVisible(), c.visible);
  }
  KyRouteManager m;
  BuildL(m);
  m.FindPoint(1)->m_fittingKinds.Add(38);
  m.FindPoint(1)->m_dwFlags = 0x200; // a flag of 0x3A00 hides it
  ASSERT_TRUE(m.AttachGraphics(preview));
  ASSERT_TRUE(m.ShowFittingMarkers(true, false, 1));
  EXPECT_FALSE(Item(m.FindPoint(1)->m_pMarkerGraphics).isVisible());
}

// The lock marker sits on the point, halfway along a line, or halfway along an arc's
// sweep, and points away from the segment.
TEST_F(RouteGraphics, LockMarkersAreAnchoredOnTheirObjects) {
  const double h = std::sqrt(0.5);
  // The LBL arc once with reference vector X (angles 3pi/2 to 2pi) and once with -Y (0 to pi/2).
  const KyGeCircArc3d arcs[] = {LblArc(), KyGeCircArc3d(P(900, 100), KyGeVector3d(0, 0, 1), KyGeVector3d(0, -1, 0),
                                                        100.0, 0.0, std::numbers::pi / 2)};
  for (const KyGeCircArc3d& arc : arcs) {
    KyRouteManager m;
    BuildLBL(m, arc);
    ASSERT_TRUE(m.AttachGraphics(preview));
    struct Case {
      int id;
      bool point;
      KyGePoint3d at;
      KyGeVector3d direction;
    } cases[] = {
        {1, true, P(900, 0), {1, 0, 0}},
        {2, false, P(450, 0), {0, 1, 0}},
        {4, false, P(900 + 100 * h, 100 - 100 * h), {h, -h, 0}},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.id);
      const KyRouteObject* object =
          c.point ? static_cast<const KyRouteObject*>(m.FindPoint(c.id)) : m.FindSegment(c.id);
      KyGePoint3d at;
      KyrStringW text;
      double height = 0;
      KyGeVector3d direction;
      ASSERT_TRUE(Item(object->m_pLabel).getText(at, text, height));
      ASSERT_TRUE(Item(object->m_pLabel).getTextDirection(direction));
      EXPECT_TRUE(Near(at, c.at, 1e-9)) << at.x << " " << at.y;
      EXPECT_TRUE(Near(direction, c.direction, 1e-9));
    }
    KyGePoint3d at;
    KyrStringW text;
    double height = 0;
    Item(m.FindSegment(4)->m_pLabel).getText(at, text, height);
    EXPECT_NEAR(at.x, 970.711, 1e-3);
    EXPECT_NEAR(at.y, 29.289, 1e-3);
  }
  // L's line 2 from (0,0,0) to (1000,0,0): at (500,0,0), turned to +Y.
  KyRouteManager m;
  BuildL(m);
  ASSERT_TRUE(m.AttachGraphics(preview));
  KyGePoint3d at;
  KyrStringW text;
  double height = 0;
  KyGeVector3d direction;
  Item(m.FindSegment(2)->m_pLabel).getText(at, text, height);
  Item(m.FindSegment(2)->m_pLabel).getTextDirection(direction);
  EXPECT_TRUE(Same(at, P(500, 0)));
  EXPECT_TRUE(Near(direction, KyGeVector3d(0, 1, 0), 0));
}

TEST_F(RouteGraphics, ALockedPointShowsItsLockMarkerOnlyWhileShown) {
  KyRouteManager m;
  BuildL(m);
  ASSERT_TRUE(m.AttachGraphics(preview));
  ASSERT_TRUE(m.SetPointLocked(1, true));
  EXPECT_TRUE(Item(m.FindPoint(1)->m_pLabel).isVisible());
  ASSERT_TRUE(m.ShowAll(false));
  EXPECT_FALSE(Item(m.FindPoint(1)->m_pLabel).isVisible());
  EXPECT_FALSE(Item(m.FindPoint(1)->m_pGraphics).isVisible());
  ASSERT_TRUE(m.ShowPoint(1, true));
  EXPECT_TRUE(Item(m.FindPoint(1)->m_pLabel).isVisible());
  EXPECT_EQ(Item(m.FindPoint(1)->m_pGraphics).getColor(), 0u); // the locked colour
  ASSERT_TRUE(m.SetPointLocked(1, false));
  EXPECT_FALSE(Item(m.FindPoint(1)->m_pLabel).isVisible());
}

TEST_F(RouteGraphics, AxesStartAtThePointAlongItsWorldAxesAndAreBuiltHidden) {
  KyRouteManager m;
  m.SetBaseCoordinateSystem(P(10, 20, 30), KyGeVector3d(0, 1, 0), KyGeVector3d(-1, 0, 0), KyGeVector3d(0, 0, 1));
  const int id = AddPointAt(m, P(10, 20, 30));
  ASSERT_TRUE(m.AttachGraphics(preview));
  ASSERT_TRUE(m.ShowAll(true)); // the state's axes toggle is off: built, not shown
  const KyRoutePoint* point = m.FindPoint(id);
  ASSERT_TRUE(point->m_pAxesGraphics);
  EXPECT_EQ(point->m_pAxesGraphics->getGeometryType(), KYRGEOM_ARROW);
  EXPECT_FALSE(point->m_pAxesGraphics->isSelectable());
  EXPECT_TRUE(Same(point->m_pAxesGraphics->getAnchor(), P(10, 20, 30)));
  const KyGeVector3d world[3] = {{25, 0, 0}, {0, 25, 0}, {0, 0, 25}};
  const DWORD colours[3] = {0xFF, 0xFF00, 0xFF0000};
  ASSERT_EQ(point->m_pAxesGraphics->geometry(false).GetSize(), 3);
  for (int i = 0; i < 3; ++i) {
    KyGePoint3d start;
    KyGeVector3d vector;
    double size = 0, head = 0;
    ASSERT_TRUE(Item(point->m_pAxesGraphics, i).getArrow(start, vector, size, head));
    EXPECT_TRUE(Near(start, P(10, 20, 30), 1e-12));
    EXPECT_TRUE(Near(vector, world[i], 1e-12)) << i;
    EXPECT_EQ(size, 25.0);
    EXPECT_EQ(Item(point->m_pAxesGraphics, i).getColor(), colours[i]);
    EXPECT_FALSE(Item(point->m_pAxesGraphics, i).isVisible());
  }
  ASSERT_TRUE(m.ShowPointAxes(true, true));
  EXPECT_TRUE(Item(point->m_pAxesGraphics, 2).isVisible());
}

TEST_F(RouteGraphics, PicksFindPointsSegmentsAndMarkersOnly) {
  KyRouteManager m;
  BuildL(m);
  m.FindPoint(1)->m_fittingKinds.Add(38);
  ASSERT_TRUE(m.AttachGraphics(preview));
  ASSERT_TRUE(m.ShowAll(true));
  ASSERT_TRUE(m.ShowFittingMarkers(true, false, 1));
  RouteGraphicsRef ref;
  ASSERT_TRUE(m.FindObjectByGraphics(m.FindPoint(1)->m_idGraphics, ref));
  EXPECT_EQ(ref.m_nKind, 1);
  EXPECT_EQ(ref.m_nObject, 1);
  ASSERT_TRUE(m.FindObjectByGraphics(m.FindSegment(4)->m_idGraphics, ref));
  EXPECT_EQ(ref.m_nKind, 256);
  EXPECT_EQ(ref.m_nObject, 4);
  EXPECT_EQ(ref.m_key, DimensionKey());
  ASSERT_TRUE(m.FindObjectByGraphics(m.FindPoint(1)->m_idMarkerGraphics, ref));
  EXPECT_EQ(ref.m_nKind, 0x100000);
  EXPECT_EQ(ref.m_nObject, 1);
  EXPECT_FALSE(m.FindObjectByGraphics(m.FindPoint(1)->m_pLabel->getWorkId(), ref));
  EXPECT_FALSE(m.FindObjectByGraphics(m.FindPoint(1)->m_idAxesGraphics, ref));
  // A deleted point is no longer found.
  const kyrWorkID gone = m.FindPoint(3)->m_idGraphics;
  ASSERT_TRUE(m.DeletePoint(3));
  EXPECT_FALSE(m.FindObjectByGraphics(gone, ref));
}

TEST_F(RouteGraphics, WithoutAPreviewEveryGraphicsOperationFails) {
  KyRouteManager m;
  BuildL(m);
  m.FindPoint(1)->m_fittingKinds.Add(38);
  KyRoutePoint* point = m.FindPoint(1);
  EXPECT_FALSE(m.AttachGraphics(nullptr));
  EXPECT_FALSE(m.BindGraphics(nullptr));
  EXPECT_FALSE(m.ShowAll(true));
  EXPECT_FALSE(m.ShowPointAxes(true, true));
  EXPECT_FALSE(m.ShowFittingMarkers(true, true, 1));
  EXPECT_FALSE(m.ShowPointFittingMarker(1, true));
  EXPECT_FALSE(m.UpdatePointGraphics(point, true));
  EXPECT_FALSE(m.UpdateSegmentGraphics(m.FindSegment(2), true));
  EXPECT_FALSE(m.ShowPointAxesGraphics(point, true));
  EXPECT_FALSE(m.ShowFittingMarkerGraphics(point, true, 1));
  EXPECT_FALSE(m.CreateObjectGraphics(point));
  EXPECT_FALSE(m.CreatePointAxesGraphics(point));
  EXPECT_FALSE(m.CreateFittingMarkerGraphics(point));
  EXPECT_FALSE(m.UpdateObjectGeometry(point));
  EXPECT_FALSE(m.UpdatePointAxesGeometry(point));
  EXPECT_FALSE(m.UpdateFittingMarkerGeometry(point));
  EXPECT_FALSE(m.UpdateObjectColour(point));
  EXPECT_FALSE(m.UpdateFittingMarkerColour(point));
  EXPECT_FALSE(m.CreateObjectGraphics(nullptr));
  EXPECT_FALSE(point->m_pGraphics);
  EXPECT_EQ(PreviewEntities(), 0);
}

TEST_F(RouteGraphics, ReleasingLeavesNoEntityInTheDocumentOrThePreview) {
  // LBL with a fitting at point 1, everything but the dimensions shown.
  auto showAll = [this](KyRouteManager& m) {
    BuildLBL(m);
    m.FindPoint(1)->m_fittingKinds.Add(38);
    ASSERT_TRUE(m.AttachGraphics(preview));
    ASSERT_TRUE(m.ShowAll(true));
    ASSERT_TRUE(m.ShowPointAxes(true, false));
    ASSERT_TRUE(m.ShowFittingMarkers(true, false, 1));
  };
  {
    KyRouteManager m;
    showAll(m);
    EXPECT_EQ(DocumentObjects(), 8); // 4 points, 3 segments, 1 marker
    ASSERT_TRUE(m.ReleaseGraphics());
    EXPECT_EQ(DocumentObjects(), 0);
    EXPECT_EQ(PreviewEntities(), 0);
    EXPECT_EQ(m.GetPreview(), nullptr);
    EXPECT_FALSE(m.FindPoint(1)->m_pGraphics);
    EXPECT_EQ(m.GetPointCount(), 4); // the records stay
    // Attached again, everything is made anew.
    ASSERT_TRUE(m.AttachGraphics(preview));
    EXPECT_EQ(DocumentObjects(), 7);
  }
  // The destructor releases as well.
  EXPECT_EQ(DocumentObjects(), 0);
  EXPECT_EQ(PreviewEntities(), 0);
  {
    KyRouteManager m;
    showAll(m);
    ASSERT_TRUE(m.ShowDimensions(true, false));
    EXPECT_GT(PreviewEntities(), 8);
  }
  // With axes, markers and dimensions shown, the destructor lets every one of them go.
  EXPECT_EQ(DocumentObjects(), 0);
  EXPECT_EQ(PreviewEntities(), 0);
}

TEST_F(RouteGraphics, MovingAPointMovesItsGraphicsAndKeepsThemShownOrHidden) {
  KyRouteManager m;
  BuildL(m);
  m.FindPoint(1)->m_fittingKinds.Add(38);
  ASSERT_TRUE(m.AttachGraphics(preview));
  ASSERT_TRUE(m.ShowAll(true));
  ASSERT_TRUE(m.ShowPointAxes(true, false));
  ASSERT_TRUE(m.ShowPointFittingMarker(1, true));
  ASSERT_TRUE(MovePoint(m, 1, P(1000, 300)));
  const KyRoutePoint* point = m.FindPoint(1);
  KyGePoint3d at, centre, start;
  KyGeVector3d vector;
  double radius = 0, size = 0, head = 0;
  ASSERT_TRUE(Item(point->m_pGraphics).getPoint(at));
  EXPECT_TRUE(Same(at, P(1000, 300)));
  EXPECT_TRUE(Item(point->m_pGraphics).isVisible());
  ASSERT_TRUE(Item(point->m_pMarkerGraphics).getSphere(centre, radius));
  EXPECT_TRUE(Same(centre, P(1000, 300)));
  EXPECT_TRUE(Item(point->m_pMarkerGraphics).isVisible());
  ASSERT_TRUE(Item(point->m_pAxesGraphics, 0).getArrow(start, vector, size, head));
  EXPECT_TRUE(Same(start, P(1000, 300)));
  EXPECT_TRUE(Item(point->m_pAxesGraphics, 0).isVisible());
}

TEST_F(RouteGraphics, BindingFindsTheEntitiesOfALoadedRoute) {
  KyRouteManager first;
  BuildL(first);
  ASSERT_TRUE(first.AttachGraphics(preview));
  // A second manager with the same records (as read from the stored route) binds to them.
  KyRouteManager second;
  BuildL(second);
  for (int id : {0, 1, 3}) {
    second.FindPoint(id)->m_idGraphics = first.FindPoint(id)->m_idGraphics;
    second.FindPoint(id)->m_idAxesGraphics = kyrWorkID();
  }
  for (int id : {2, 4})
    second.FindSegment(id)->m_idGraphics = first.FindSegment(id)->m_idGraphics;
  ASSERT_TRUE(second.BindGraphics(preview));
  EXPECT_EQ(second.FindPoint(1)->m_pGraphics, first.FindPoint(1)->m_pGraphics);
  EXPECT_EQ(second.FindSegment(4)->m_pGraphics, first.FindSegment(4)->m_pGraphics);
  RouteGraphicsRef ref;
  ASSERT_TRUE(second.FindObjectByGraphics(first.FindSegment(4)->m_idGraphics, ref));
  EXPECT_EQ(ref.m_nObject, 4);
  // Only the first manager erases what it made.
  second.FindPoint(1)->m_pGraphics.Release();
}

} // namespace

namespace {

using namespace routetest;

// What the preview shows of every point and segment (ids 0 to 19): the main entity, the lock
// marker, the axes and the fitting marker, each shown or hidden and its colour.
std::string Shown(KyRouteManager& m) {
  std::string out;
  const auto entity = [&out](const char* name, IKyPreviewEntity* e) {
    out += std::string(" ") + name + "=";
    if (!e) {
      out += "none";
      return;
    }
    const kyrGeomEntArray& items = e->geometry(false);
    for (int i = 0; i < items.GetSize(); ++i)
      out += (items.GetData()[i].isVisible() ? "v" : "h") + std::to_string(items.GetData()[i].getColor()) + ",";
  };
  for (int id = 0; id < 20; ++id) {
    if (KyRoutePoint* p = m.FindPoint(id)) {
      out += "point " + std::to_string(id);
      entity("main", p->m_pGraphics);
      entity("lock", p->m_pLabel);
      entity("axes", p->m_pAxesGraphics);
      entity("marker", p->m_pMarkerGraphics);
      out += "\n";
    } else if (KyRouteSegment* s = m.FindSegment(id)) {
      out += "segment " + std::to_string(id);
      entity("main", s->m_pGraphics);
      entity("lock", s->m_pLabel);
      out += "\n";
    }
  }
  return out;
}

// The route shown again after a step redoes only what changed since it was last shown whole,
// yet leaves every object as showing it whole does: after each edit, a route shown with
// ShowChanged stands as a twin route shown with ShowAll(true), and its fitting markers shown
// with ShowChangedFittingMarkers as the twin's shown with ShowFittingMarkers(true, ..., 1).
TEST_F(RouteGraphics, ShowingWhatChangedLeavesTheRouteAsShowingItWholeDoes) {
  RoutingState state;
  const struct {
    const char* name;
    std::function<void(KyRouteManager&)> edit;
  } cases[] = {
      {"nothing", [](KyRouteManager&) {}},
      {"a point and a segment added", [](KyRouteManager& m) { AddLine(m, 3, AddPointAt(m, P(2000, 1000))); }},
      {"a point locked", [](KyRouteManager& m) { m.SetPointLocked(1, true); }},
      {"a segment's flags set",
       [](KyRouteManager& m) {
         KyRouteSegment s;
         m.GetSegment(4, s);
         s.m_dwFlags |= KYRROUTE_LOCKED;
         m.SetSegment(4, s);
       }},
      {"a point's fitting bits set",
       [](KyRouteManager& m) {
         KyRoutePoint p;
         m.GetPoint(1, p);
         p.m_dwFlags |= 0x100;
         m.SetPoint(1, p);
       }},
      {"a point hidden", [](KyRouteManager& m) { m.ShowPoint(1, false); }},
      {"a marker hidden", [](KyRouteManager& m) { m.ShowPointFittingMarker(1, false); }},
      {"the whole route hidden", [](KyRouteManager& m) { m.ShowAll(false); }},
      {"the axes shown", [](KyRouteManager& m) { m.ShowPointAxes(true, false); }},
      {"a segment highlighted", [](KyRouteManager& m) { m.HighlightSegment(2, true); }},
      {"a segment deleted", [](KyRouteManager& m) { m.DeleteSegment(4); }},
      {"a flag written in place",
       [](KyRouteManager& m) {
         m.FindPoint(3)->m_dwFlags |= KYRROUTE_LOCKED;
         m.ForgetShownState();
       }},
      // The end connection's check drops a connection that no longer holds, writing the point's
      // flags in place (its note asks the next showing to redo the point; the port bit itself
      // colours and hides nothing today).
      {"a port connection dropped in place",
       [](KyRouteManager& m) {
         KyRoutePoint p;
         m.GetPoint(0, p);
         p.m_dwFlags |= KYRROUTE_PORT_CONNECTION;
         m.SetPoint(0, p);
         m.UpdatePointFittingKinds();
         m.ShowChanged();
         m.ShowChangedFittingMarkers(false);
         m.CheckEndConnections();
       }},
      {"a step undone",
       [&state](KyRouteManager& m) {
         m.BeginUndoStep(state, false);
         m.SetPointLocked(3, true);
         AddLine(m, 3, AddPointAt(m, P(1000, 2000)));
         m.CommitUndoStep();
         m.ShowChanged();
         m.Undo(state);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IKyPreview* other = nullptr;
    ASSERT_EQ(gpKyContext->createPreview(&other, nullptr), S_OK);
    KyRouteManager changed, whole;
    KyRouteManager* both[2] = {&changed, &whole};
    IKyPreview* previews[2] = {preview, other};
    for (int i = 0; i < 2; ++i) {
      BuildL(*both[i]);
      for (int kind = 1; kind <= 41; ++kind)
        both[i]->GetPipelineSettings().m_elementKinds.Add(kind);
      ASSERT_TRUE(both[i]->AttachGraphics(previews[i]));
      both[i]->UpdatePointFittingKinds();
      both[i]->ShowAll(true);
      both[i]->ShowFittingMarkers(true, false, 1);
      c.edit(*both[i]);
    }
    EXPECT_TRUE(changed.ShowChanged());
    EXPECT_TRUE(changed.ShowChangedFittingMarkers(false));
    EXPECT_TRUE(whole.ShowAll(true));
    EXPECT_TRUE(whole.ShowFittingMarkers(true, false, 1));
    ASSERT_NE(changed.FindPoint(1)->m_pMarkerGraphics, nullptr) << "the corner has a marker";
    EXPECT_EQ(Shown(changed), Shown(whole));
    EXPECT_EQ(changed.AreFittingMarkersShown(), whole.AreFittingMarkersShown());
    whole.ReleaseGraphics();
    other->Release();
  }
}

} // namespace
