// Subroutes: what each mode collects on L, LBL, a tee, a locked run, a loop and a half
// circle; the chains' points, segments, direction flags, oriented geometry and patterns;
// the colours and flags of the shown subroute; and a long route walked without recursion.
#include "RouteDimensionsTestUtil.h"

#include <algorithm>
#include <numbers>

namespace {

using namespace dimtest;

class Subroutes : public DimensionHost {
protected:
  // Points 0 (0,0), 1 (1000,0), 3 (1000,200), 5 (0,200): line 2, half circle 4, line 6.
  static void BuildHairpin(KyRouteManager& m) {
    AddPointAt(m, P(0, 0));
    AddPointAt(m, P(1000, 0));
    AddLine(m, 0, 1);
    AddPointAt(m, P(1000, 200));
    AddArc(m, 1,
           KyGeCircArc3d(P(1000, 100), KyGeVector3d(0, 0, 1), KyGeVector3d(1, 0, 0), 100.0, 1.5 * std::numbers::pi,
                         2.5 * std::numbers::pi),
           3);
    AddPointAt(m, P(0, 200));
    AddLine(m, 3, 5);
  }
  // The mode's subroute of the segment, also when the mode is the current one.
  static bool Select(KyRouteManager& m, int mode, int segment) {
    return mode == m.GetSubrouteMode() ? m.SelectSegmentSubroute(segment, false) : m.SetSubrouteMode(mode, segment);
  }
  static std::vector<int> Directions(const SubrouteChain& chain) { return Ids(chain.m_directions); }
  static std::vector<int> Listed(const KyRouteManager& m) {
    std::vector<int> ids = Ids(m.GetSubrouteIds());
    std::sort(ids.begin(), ids.end());
    return ids;
  }
};

TEST_F(Subroutes, MovingThePointOfLineTwoOfL) {
  KyRouteManager& m = Fresh();
  BuildL(m);
  ASSERT_TRUE(m.ShowAll(true));
  ASSERT_TRUE(m.SetSubrouteMode(3, 2));
  EXPECT_EQ(Listed(m), (std::vector<int>{1, 4}));
  ASSERT_EQ(m.GetSubrouteChains().GetSize(), 1);
  const SubrouteChain& chain = m.GetSubrouteChains().GetData()[0];
  EXPECT_EQ(ChainPoints(chain), (std::vector<int>{1}));
  EXPECT_EQ(ChainSegments(chain), (std::vector<int>{2, 4}));
  EXPECT_EQ(Pattern(chain), u"LL");
  EXPECT_EQ(Directions(chain), (std::vector<int>{1, 1}));
  // Flag 0x10 on the copies of point 1 and line 4 only.
  EXPECT_TRUE(chain.m_points.GetData()[0].m_dwFlags & KYRROUTE_SUBROUTE);
  EXPECT_FALSE(chain.m_segments.GetData()[0].m_dwFlags & KYRROUTE_SUBROUTE);
  EXPECT_TRUE(chain.m_segments.GetData()[1].m_dwFlags & KYRROUTE_SUBROUTE);
  // In the model both are drawn in the subroute colour; the others are not.
  const DWORD subroute = static_cast<DWORD>(PipeDisplaySettings.routeFlag10Color);
  EXPECT_EQ(Colour(m.FindPoint(1)), subroute);
  EXPECT_EQ(Colour(m.FindSegment(4)), subroute);
  EXPECT_NE(Colour(m.FindPoint(0)), subroute);
  EXPECT_NE(Colour(m.FindSegment(2)), subroute);
  EXPECT_FALSE(m.FindPoint(0)->m_dwFlags & KYRROUTE_SUBROUTE);
  // A new selection takes the old one's colour and flag away.
  ASSERT_TRUE(m.SetSubrouteMode(5, 4));
  EXPECT_EQ(Colour(m.FindSegment(4)), static_cast<DWORD>(PipeDisplaySettings.routeColor));
  EXPECT_FALSE(m.FindSegment(4)->m_dwFlags & KYRROUTE_SUBROUTE);
}

TEST_F(Subroutes, ABendBeyondTheMovingEndIsTakenWithTheLineAfterIt) {
  KyRouteManager& m = Fresh();
  BuildLBL(m);
  ASSERT_TRUE(m.SetSubrouteMode(3, 2));
  ASSERT_EQ(m.GetSubrouteChains().GetSize(), 1);
  const SubrouteChain& chain = m.GetSubrouteChains().GetData()[0];
  EXPECT_EQ(Pattern(chain), u"LBL");
  EXPECT_EQ(ChainPoints(chain), (std::vector<int>{1, 3}));
  EXPECT_EQ(ChainSegments(chain), (std::vector<int>{2, 4, 6}));
  EXPECT_EQ(Listed(m), (std::vector<int>{1, 3, 4, 6}));
}

TEST_F(Subroutes, ATeeGivesOneChainPerBranch) {
  KyRouteManager& m = Fresh();
  AddPointAt(m, P(0, 0));
  AddPointAt(m, P(1000, 0));
  AddLine(m, 0, 1);
  AddPointAt(m, P(2000, 0));
  AddLine(m, 1, 3);
  AddPointAt(m, P(1000, 1000));
  AddLine(m, 1, 5);
  AddPointAt(m, P(1000, 2000));
  AddLine(m, 5, 7);
  ASSERT_TRUE(Select(m, 5, 2));
  ASSERT_EQ(m.GetSubrouteChains().GetSize(), 2);
  const SubrouteChain& first = m.GetSubrouteChains().GetData()[0];
  const SubrouteChain& second = m.GetSubrouteChains().GetData()[1];
  EXPECT_EQ(ChainPoints(first), (std::vector<int>{1, 3}));
  EXPECT_EQ(ChainSegments(first), (std::vector<int>{2, 4}));
  EXPECT_EQ(ChainPoints(second), (std::vector<int>{1, 5, 7}));
  EXPECT_EQ(ChainSegments(second), (std::vector<int>{2, 6, 8}));
  EXPECT_EQ(Pattern(second), u"LLL");
}

TEST_F(Subroutes, ALockedPointEndsTheWalkAndTheFixedEndIsNeverTaken) {
  // 0 - 1 - 3 - 5 in a row, point 3 locked.
  KyRouteManager& m = Fresh();
  AddPointAt(m, P(0, 0));    // 0
  AddPointAt(m, P(1000, 0)); // 1
  AddLine(m, 0, 1);          // 2
  AddPointAt(m, P(2000, 0)); // 3
  AddLine(m, 1, 3);          // 4
  AddPointAt(m, P(3000, 0)); // 5
  AddLine(m, 3, 5);          // 6
  ASSERT_TRUE(m.SetPointLocked(3, true));
  ASSERT_TRUE(m.SelectSegmentSubroute(2, false)); // mode 5
  EXPECT_EQ(Listed(m), (std::vector<int>{1, 4}));
  EXPECT_EQ(ChainPoints(m.GetSubrouteChains().GetData()[0]), (std::vector<int>{1}));

  // A square loop 0 - 1 - 3 - 5 - 0: the walk from 1 comes round to 0 and stops there.
  for (int mode : {5, 4, 3}) {
    KyRouteManager& loop = Fresh();
    AddPointAt(loop, P(0, 0));
    AddPointAt(loop, P(1000, 0));
    AddLine(loop, 0, 1);
    AddPointAt(loop, P(1000, 1000));
    AddLine(loop, 1, 3);
    AddPointAt(loop, P(0, 1000));
    AddLine(loop, 3, 5);
    AddLine(loop, 5, 0);
    ASSERT_TRUE(Select(loop, mode, 2));
    const std::vector<int> listed = Listed(loop);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), 0), 0) << mode;
    for (int c = 0; c < loop.GetSubrouteChains().GetSize(); ++c) {
      const std::vector<int> points = ChainPoints(loop.GetSubrouteChains().GetData()[c]);
      EXPECT_EQ(std::count(points.begin(), points.end(), 0), 0) << mode;
    }
  }
}

TEST_F(Subroutes, HalfCirclesAndArcsRefuseTheModesThatDoNotFitThem) {
  KyRouteManager& m = Fresh();
  BuildHairpin(m);
  EXPECT_FALSE(m.SetSubrouteMode(1, 4));
  EXPECT_EQ(m.GetSubrouteMode(), 5);
  EXPECT_TRUE(m.SetSubrouteMode(2, 4));
  EXPECT_FALSE(m.SelectSegmentSubroute(4, true)); // 2 -> 1 on a half circle
  EXPECT_FALSE(m.SetSubrouteMode(3, 4));
  EXPECT_EQ(m.GetSubrouteMode(), 2);
  // A one-sided change of radius moves everything beyond the arc's end, rigidly.
  ASSERT_TRUE(m.SelectSegmentSubroute(4, false));
  EXPECT_EQ(Listed(m), (std::vector<int>{3, 5, 6}));

  KyRouteManager& lbl = Fresh();
  BuildLBL(lbl);
  EXPECT_FALSE(lbl.SetSubrouteMode(3, 4));
  ASSERT_TRUE(lbl.SetSubrouteMode(1, 4));
  // Symmetrical change of radius: both ends and the segments at them.
  EXPECT_EQ(Listed(lbl), (std::vector<int>{1, 2, 3, 4, 4, 6}));
  ASSERT_TRUE(lbl.SelectSegmentSubroute(4, true));
  EXPECT_EQ(lbl.GetSubrouteMode(), 2);
  EXPECT_FALSE(lbl.SelectSegmentSubroute(-1, false));
}

TEST_F(Subroutes, HighlightingASegmentPicksTheModeOfItsGeometry) {
  const struct {
    int route; // 0 L, 1 LBL, 2 hairpin
    int segment;
    int mode;
    bool listed; // the segment is in its own subroute (mode 1 lists the arc with its ends)
  } cases[] = {{0, 2, 5, false}, {1, 4, 1, true}, {2, 4, 2, false}};
  for (const auto& c : cases) {
    KyRouteManager& m = Fresh();
    if (c.route == 0)
      BuildL(m);
    else if (c.route == 1)
      BuildLBL(m);
    else
      BuildHairpin(m);
    ASSERT_TRUE(m.ShowAll(true));
    ASSERT_TRUE(m.SetSubrouteMode(3, 2));
    ASSERT_TRUE(m.HighlightSegment(c.segment, true));
    EXPECT_EQ(m.GetSubrouteMode(), c.mode) << c.route;
    EXPECT_TRUE(m.FindSegment(c.segment)->m_dwFlags & KYRROUTE_HIGHLIGHT);
    // The subroute colour wins over the highlight colour.
    EXPECT_EQ(Colour(m.FindSegment(c.segment)), static_cast<DWORD>(c.listed ? PipeDisplaySettings.routeFlag10Color
                                                                            : PipeDisplaySettings.routeFlag8Color));
    ASSERT_TRUE(m.HighlightSegment(c.segment, false));
    EXPECT_FALSE(m.FindSegment(c.segment)->m_dwFlags & KYRROUTE_HIGHLIGHT);
  }
  EXPECT_FALSE(Fresh().HighlightSegment(2, true));
}

TEST_F(Subroutes, AngleModesOnTheCornerOfL) {
  const struct {
    int mode;
    std::vector<int> points, segments, directions, listed;
    const char16_t* pattern;
    KyGePoint3d from, to; // the oriented geometry of segment 0
  } cases[] = {
      {6, {1}, {4, 2}, {1, 0}, {1, 2, 4}, u"LL", P(1000, 0), P(1000, 1000)},
      {7, {1}, {2, 4}, {0, 1}, {1, 2, 4}, u"LL", P(1000, 0), P(0, 0)},
      {8, {0}, {2}, {0}, {0, 2}, u"L", P(1000, 0), P(0, 0)},
      {9, {3}, {4}, {1}, {3, 4}, u"L", P(1000, 0), P(1000, 1000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    KyRouteManager& m = Fresh();
    BuildL(m);
    ASSERT_TRUE(m.ShowDimensions(true, false));
    ASSERT_TRUE(m.SetDimensionEditMode(c.mode, Key(2, 4, 1)));
    EXPECT_EQ(m.GetSubrouteMode(), c.mode);
    ASSERT_EQ(m.GetSubrouteChains().GetSize(), 1);
    const SubrouteChain& chain = m.GetSubrouteChains().GetData()[0];
    EXPECT_EQ(ChainPoints(chain), c.points);
    EXPECT_EQ(ChainSegments(chain), c.segments);
    EXPECT_EQ(Directions(chain), c.directions);
    EXPECT_EQ(Pattern(chain), c.pattern);
    EXPECT_EQ(Listed(m), c.listed);
    KyGePoint3d a, b;
    ASSERT_TRUE(chain.m_geometry.GetData()[0].getLine(a, b));
    EXPECT_TRUE(Near(a, c.from) && Near(b, c.to));
  }
}

TEST_F(Subroutes, TurningAcrossTheBendOfLBLPutsTheBendInFront) {
  KyRouteManager& m = Fresh();
  BuildLBL(m);
  ASSERT_TRUE(m.ShowDimensions(true, false));
  ASSERT_TRUE(m.SetPointLocked(1, true));
  ASSERT_TRUE(m.SetPointLocked(3, true));
  RouteDimension dimension;
  ASSERT_TRUE(m.GetDimension(Key(2, 6, 4), dimension));
  EXPECT_EQ(dimension.m_nFlags & 0x3F, 0x3C);
  ASSERT_TRUE(m.SetDimensionEditMode(8, Key(2, 6, 4)));
  ASSERT_EQ(m.GetSubrouteChains().GetSize(), 1);
  const SubrouteChain& chain = m.GetSubrouteChains().GetData()[0];
  EXPECT_EQ(ChainPoints(chain), (std::vector<int>{3, 1, 0}));
  EXPECT_EQ(ChainSegments(chain), (std::vector<int>{6, 4, 2}));
  EXPECT_EQ(Pattern(chain), u"LBL");
  // Read from line 6's far end over the bend into line 2: each element runs backwards.
  EXPECT_EQ(Directions(chain), (std::vector<int>{0, 0, 0}));
  KyGeCircArc3d arc;
  ASSERT_TRUE(chain.m_geometry.GetData()[1].getArc(arc));
  EXPECT_TRUE(Near(arc.startPoint(), P(1000, 100)));
  EXPECT_TRUE(Near(arc.endPoint(), P(900, 0)));
  EXPECT_TRUE(Near(arc.evalPoint((arc.startAng() + arc.endAng()) / 2), P(970.7106781, 29.2893219)));
  EXPECT_EQ(Listed(m), (std::vector<int>{0, 1, 2, 3, 4, 6}));
  for (int c = 0; c < chain.m_segments.GetSize(); ++c)
    EXPECT_TRUE(chain.m_segments.GetData()[c].m_dwFlags & KYRROUTE_SUBROUTE);
  // Cycling moves on to another allowed mode: 8 -> 10.
  ASSERT_TRUE(m.SelectDimensionSubroute(Key(2, 6, 4), true));
  EXPECT_EQ(m.GetSubrouteMode(), 10);
  EXPECT_EQ(m.FindDimension(Key(2, 6, 4))->m_nFlags & 0xFF00, 0x1000);
}

TEST_F(Subroutes, ALongRouteIsWalkedWithoutDeepRecursion) {
  // A zigzag of 10 000 points: mode 5 on its first line takes everything beyond point 1.
  KyRouteManager& m = Fresh();
  const int n = 10000;
  int previous = AddPointAt(m, P(0, 0));
  int first = -1;
  for (int i = 1; i < n; ++i) {
    const int point = AddPointAt(m, P(100.0 * i, (i % 2) * 50.0));
    const int line = AddLine(m, previous, point);
    if (first == -1)
      first = line;
    previous = point;
  }
  ASSERT_TRUE(m.SelectSegmentSubroute(first, false));
  ASSERT_EQ(m.GetSubrouteChains().GetSize(), 1);
  const SubrouteChain& chain = m.GetSubrouteChains().GetData()[0];
  EXPECT_EQ(chain.m_points.GetSize(), n - 1);
  EXPECT_EQ(chain.m_segments.GetSize(), n - 1);
  EXPECT_EQ(chain.m_points.GetData()[n - 2].m_nId, previous);
  EXPECT_EQ(m.GetSubrouteIds().GetSize(), 2 * (n - 1) - 1);
}

// A run of 1 500 points along x with an arm of 1 100 points along y from its point 700: ids
// of the run's lines, the line into the arm's second point and the run's line beyond the tee.
struct TeeRun {
  std::vector<int> runLines;
  int armFirst = -1;
};
TeeRun BuildTeeRun(KyRouteManager& m) {
  TeeRun tee;
  int previous = AddPointAt(m, P(0, 0));
  int teePoint = -1;
  for (int i = 1; i < 1500; ++i) {
    const int point = AddPointAt(m, P(100.0 * i, 0));
    tee.runLines.push_back(AddLine(m, previous, point));
    if (i == 700)
      teePoint = point;
    previous = point;
  }
  previous = teePoint;
  for (int i = 1; i <= 1100; ++i) {
    const int point = AddPointAt(m, P(70000, 100.0 * i));
    const int line = AddLine(m, previous, point);
    if (tee.armFirst == -1)
      tee.armFirst = line;
    previous = point;
  }
  return tee;
}

void ExpectSameChains(KyRouteManager& got, KyRouteManager& want, const char* step) {
  SCOPED_TRACE(step);
  ASSERT_EQ(got.GetSubrouteChains().GetSize(), want.GetSubrouteChains().GetSize());
  EXPECT_EQ(Ids(got.GetSubrouteIds()), Ids(want.GetSubrouteIds()));
  for (int c = 0; c < got.GetSubrouteChains().GetSize(); ++c) {
    const SubrouteChain& a = got.GetSubrouteChains().GetData()[c];
    const SubrouteChain& b = want.GetSubrouteChains().GetData()[c];
    EXPECT_EQ(ChainPoints(a), ChainPoints(b));
    EXPECT_EQ(ChainSegments(a), ChainSegments(b));
    EXPECT_EQ(Pattern(a), Pattern(b));
    EXPECT_EQ(Ids(a.m_directions), Ids(b.m_directions));
    ASSERT_EQ(a.m_points.GetSize(), b.m_points.GetSize());
    for (int i = 0; i < a.m_points.GetSize(); ++i) {
      KyGePoint3d pa, pb;
      ASSERT_TRUE(a.m_points.GetData()[i].m_geometry.getPoint(pa));
      ASSERT_TRUE(b.m_points.GetData()[i].m_geometry.getPoint(pb));
      ASSERT_TRUE(pa.isEqualTo(pb, KyGeTol(0.0, 0.0))) << "point " << i;
      ASSERT_EQ(a.m_points.GetData()[i].m_dwFlags, b.m_points.GetData()[i].m_dwFlags) << "point " << i;
      ASSERT_EQ(Ids(a.m_points.GetData()[i].m_outgoing), Ids(b.m_points.GetData()[i].m_outgoing)) << "point " << i;
      ASSERT_EQ(Ids(a.m_points.GetData()[i].m_incoming), Ids(b.m_points.GetData()[i].m_incoming)) << "point " << i;
      // A snapshot written over a kept one owns no graphics, as a new one.
      ASSERT_FALSE(a.m_points.GetData()[i].m_pGraphics) << "point " << i;
      ASSERT_EQ(a.m_points.GetData()[i].m_idGraphics, kyrWorkID()) << "point " << i;
    }
    for (int i = 0; i < a.m_segments.GetSize(); ++i) {
      ASSERT_EQ(a.m_segments.GetData()[i].m_dwFlags, b.m_segments.GetData()[i].m_dwFlags) << "segment " << i;
      ASSERT_EQ(a.m_segments.GetData()[i].m_geometry, b.m_segments.GetData()[i].m_geometry) << "segment " << i;
      ASSERT_EQ(a.m_segments.GetData()[i].m_nStart, b.m_segments.GetData()[i].m_nStart) << "segment " << i;
      ASSERT_FALSE(a.m_segments.GetData()[i].m_pGraphics) << "segment " << i;
    }
  }
}

TEST_F(Subroutes, ALongChainSelectedAgainAndAfterOthersEqualsAFreshSelection) {
  // The blocks of a long first chain are filled again by the next selection: long, short,
  // branching and single-point selections one after the other each equal the same selection
  // made once on a manager of its own.
  KyRouteManager& m = Fresh();
  const TeeRun tee = BuildTeeRun(m);
  const struct {
    int mode;
    int segment;
    const char* step;
  } selections[] = {
      {5, tee.runLines[0], "the whole run and its arm"},
      {5, tee.runLines[0], "the same again"},
      {5, tee.runLines[900], "the run beyond the tee (shorter)"},
      {5, tee.armFirst, "the arm"},
      {3, tee.runLines[0], "one point"},
      {5, tee.runLines[0], "the whole again after one point"},
      {4, tee.runLines[10], "two lines deep"},
      {5, tee.runLines[0], "the whole once more"},
  };
  for (const auto& selection : selections) {
    ASSERT_TRUE(Select(m, selection.mode, selection.segment)) << selection.step;
    KyRouteManager alone;
    BuildTeeRun(alone);
    ASSERT_TRUE(Select(alone, selection.mode, selection.segment)) << selection.step;
    ExpectSameChains(m, alone, selection.step);
  }
}

} // namespace

namespace {

// The shown subroute of a run longer than HighlightSubroute looks ahead: every listed object
// in the subroute colour with the flag, the first and last listed included; a new selection
// gives every one of them back its own colour.
TEST_F(Subroutes, EveryObjectOfALongShownSubrouteTakesAndGivesBackTheColour) {
  KyRouteManager& m = Fresh();
  const int n = 50;
  int previous = AddPointAt(m, P(0, 0));
  std::vector<int> lines;
  for (int i = 1; i < n; ++i) {
    const int point = AddPointAt(m, P(100.0 * i, 0));
    lines.push_back(AddLine(m, previous, point));
    previous = point;
  }
  ASSERT_TRUE(m.ShowAll(true));
  ASSERT_TRUE(Select(m, 5, lines.front()));
  const std::vector<int> listed = Listed(m);
  // Everything beyond point 0 and the first line: n - 1 points and n - 2 lines.
  ASSERT_EQ(listed.size(), static_cast<size_t>(2 * n - 3));
  const DWORD subroute = static_cast<DWORD>(PipeDisplaySettings.routeFlag10Color);
  for (const int id : listed) {
    const KyRouteObject* object = m.FindSegment(id);
    if (!object)
      object = m.FindPoint(id);
    ASSERT_NE(object, nullptr) << id;
    EXPECT_EQ(Colour(object), subroute) << id;
    EXPECT_TRUE(object->m_dwFlags & KYRROUTE_SUBROUTE) << id;
  }
  // Mode 3 on the last line: only its end point stays in the subroute.
  ASSERT_TRUE(Select(m, 3, lines.back()));
  EXPECT_EQ(Listed(m), (std::vector<int>{previous}));
  for (const int id : listed) {
    if (id == previous)
      continue;
    const KyRouteObject* object = m.FindSegment(id);
    if (!object)
      object = m.FindPoint(id);
    EXPECT_NE(Colour(object), subroute) << id;
    EXPECT_FALSE(object->m_dwFlags & KYRROUTE_SUBROUTE) << id;
  }
  EXPECT_EQ(Colour(m.FindSegment(lines[1])), static_cast<DWORD>(PipeDisplaySettings.routeColor));
}

} // namespace
