// Segment and angle dimensions of L and LBL (offset 20) against values worked out by hand:
// placement, labels, redundant angles, the lock table, side flips, edit modes, rebuilding
// after edits, and the index kept clean when dimensions go.
#include "RouteDimensionsTestUtil.h"
#include "ShellQuoted.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numbers>

namespace {

using namespace dimtest;

class RouteDimensions : public DimensionHost {};

TEST_F(RouteDimensions, LineDimensionStandsOffByTheOffsetAndMarksTheMovingEnd) {
  KyRouteManager& m = Fresh();
  BuildL(m);
  ASSERT_TRUE(m.ShowDimensions(true, false));
  KyRouteSegment* line = m.FindSegment(2);
  ASSERT_EQ(Items(line->m_pExtGraphics), 2);
  KyGePoint3d a, b;
  ASSERT_TRUE(Item(line->m_pExtGraphics, 0).getLine(a, b));
  EXPECT_TRUE(Near(a, P(0, 0)) && Near(b, P(0, 20)));
  ASSERT_TRUE(Item(line->m_pExtGraphics, 1).getLine(a, b));
  EXPECT_TRUE(Near(a, P(1000, 0)) && Near(b, P(1000, 20)));
  ASSERT_EQ(Items(line->m_pDimGraphics), 2);
  const KyrEntityGeometry& first = Item(line->m_pDimGraphics, 0);
  ASSERT_TRUE(first.getDimLine(a, b));
  EXPECT_TRUE(Near(a, P(0, 20)) && Near(b, P(1000, 20)));
  KyGeVector3d n;
  ASSERT_TRUE(first.getDimDirection(n));
  EXPECT_TRUE(Near(n, KyGeVector3d(0, 0, 1)));
  bool s1 = false, s2 = false, s3 = false;
  first.getDimSwitches(s1, s2, s3);
  EXPECT_TRUE(s1 && s2 && s3);
  EXPECT_EQ(DimText(first), u"1000.000");
  EXPECT_TRUE(line->m_pDimGraphics->isSelectable());
  EXPECT_EQ(first.getColor(), static_cast<DWORD>(PipeDisplaySettings.routeTextColor));
  ASSERT_TRUE(Item(line->m_pDimGraphics, 1).getDimLine(a, b));
  EXPECT_TRUE(Near(a, P(750, 40)) && Near(b, P(1000, 40)));
  Item(line->m_pDimGraphics, 1).getDimSwitches(s1, s2, s3);
  EXPECT_TRUE(s1 && !s2 && s3);

  // The start moves (flag 0x20): the marker goes to the other end.
  KyRouteSegment changed;
  ASSERT_TRUE(m.GetSegment(2, changed));
  changed.m_dwFlags |= KYRROUTE_DIM_BIT;
  ASSERT_TRUE(m.SetSegment(2, changed));
  ASSERT_TRUE(Item(line->m_pDimGraphics, 1).getDimLine(a, b));
  EXPECT_TRUE(Near(a, P(250, 40)) && Near(b, P(0, 40)));

  // Both end points locked: a reference, not to be picked.
  ASSERT_TRUE(m.SetPointLocked(0, true));
  EXPECT_TRUE(line->m_pDimGraphics->isSelectable());
  ASSERT_TRUE(m.SetPointLocked(1, true));
  EXPECT_EQ(DimText(Item(line->m_pDimGraphics, 0)), u"(1000.000)");
  EXPECT_FALSE(line->m_pDimGraphics->isSelectable());

  // Picking the dimension gives the segment.
  RouteGraphicsRef ref;
  ASSERT_TRUE(m.FindObjectByGraphics(line->m_idDimGraphics, ref));
  EXPECT_EQ(ref.m_nKind, 16);
  EXPECT_EQ(ref.m_nObject, 2);
}

TEST_F(RouteDimensions, LineOffsetFollowsThePerpendicularOfItsDirection) {
  const struct {
    KyGePoint3d to;
    KyGeVector3d offset, direction;
  } cases[] = {
      {P(1000, 0), KyGeVector3d(0, 20, 0), KyGeVector3d(0, 0, 1)},
      {P(0, 0, 500), KyGeVector3d(20, 0, 0), KyGeVector3d(0, 1, 0)},
      {P(0, 1000), KyGeVector3d(-20, 0, 0), KyGeVector3d(0, 0, 1)},
  };
  for (const auto& c : cases) {
    KyRouteManager& m = Fresh();
    AddPointAt(m, P(0, 0));
    AddPointAt(m, c.to);
    const int line = AddLine(m, 0, 1);
    ASSERT_TRUE(m.ShowDimensions(true, false));
    const KyRouteSegment* segment = m.FindSegment(line);
    KyGePoint3d a, b;
    KyGeVector3d n;
    ASSERT_TRUE(Item(segment->m_pDimGraphics, 0).getDimLine(a, b));
    Item(segment->m_pDimGraphics, 0).getDimDirection(n);
    EXPECT_TRUE(Near(a, P(0, 0) + c.offset) && Near(b, c.to + c.offset)) << c.to.x << " " << c.to.z;
    EXPECT_TRUE(Near(n, c.direction));
  }
}

TEST_F(RouteDimensions, ArcDimensionPointsAtTheArcsMiddleWhateverItsReference) {
  // LBL's quarter arc, and the same arc described from another reference vector.
  const KyGeCircArc3d arcs[] = {
      LblArc(),
      KyGeCircArc3d(P(900, 100), KyGeVector3d(0, 0, 1), KyGeVector3d(0, -1, 0), 100.0, 0.0, std::numbers::pi / 2),
  };
  for (const KyGeCircArc3d& arc : arcs) {
    KyRouteManager& m = Fresh();
    BuildLBL(m, arc);
    ASSERT_TRUE(m.ShowDimensions(true, false));
    const KyRouteSegment* bend = m.FindSegment(4);
    ASSERT_EQ(Items(bend->m_pDimGraphics), 1);
    EXPECT_EQ(Items(bend->m_pExtGraphics), 0);
    KyGePoint3d a, b;
    ASSERT_TRUE(Item(bend->m_pDimGraphics, 0).getDimLine(a, b));
    EXPECT_TRUE(Near(a, P(970.7106781, 29.2893219), 1e-6));
    EXPECT_TRUE(Near(b, P(984.8528137, 15.1471863), 1e-6));
    EXPECT_EQ(DimText(Item(bend->m_pDimGraphics, 0)), u"100.000");
    // One-sided change of radius: a second arrow from the moving end (point 3) to the centre.
    ASSERT_TRUE(m.SetSubrouteMode(2, 4));
    ASSERT_EQ(Items(bend->m_pDimGraphics), 2);
    ASSERT_TRUE(Item(bend->m_pDimGraphics, 1).getDimLine(a, b));
    EXPECT_TRUE(Near(a, P(1000, 100)) && Near(b, P(900, 100)));
  }
}

TEST_F(RouteDimensions, FlippingAnArcSwapsItsMovingEndAsAnUndoableChange) {
  KyRouteManager& m = Fresh();
  BuildLBL(m);
  ASSERT_TRUE(m.ShowDimensions(true, false));
  // With one arrow (mode 5 left over) there is no end to swap.
  ASSERT_TRUE(m.FlipArcDimension(4));
  EXPECT_FALSE(m.FindSegment(4)->m_dwFlags & KYRROUTE_DIM_BIT);
  ASSERT_TRUE(m.SetSubrouteMode(2, 4));
  RoutingState state;
  ASSERT_TRUE(m.BeginUndoStep(state, false));
  ASSERT_TRUE(m.FlipArcDimension(4));
  ASSERT_TRUE(m.CommitUndoStep());
  const KyRouteSegment* bend = m.FindSegment(4);
  EXPECT_TRUE(bend->m_dwFlags & KYRROUTE_DIM_BIT);
  KyGePoint3d a, b;
  ASSERT_TRUE(Item(bend->m_pDimGraphics, 1).getDimLine(a, b));
  EXPECT_TRUE(Near(a, P(900, 0)) && Near(b, P(900, 100)));
  // The subroute now runs from the arc's start backwards: point 1 and line 2's far end.
  std::vector<int> listed = Ids(m.GetSubrouteIds());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<int>{0, 1, 2}));
  ASSERT_TRUE(m.Undo(state));
  EXPECT_FALSE(m.FindSegment(4)->m_dwFlags & KYRROUTE_DIM_BIT);
  EXPECT_FALSE(KyRouteManager().FlipArcDimension(4));
}

TEST_F(RouteDimensions, CornerAndBendAnglesAreLaidThroughTheirThreePoints) {
  const struct {
    bool lbl;
    DimensionKey key;
    int kind;
    KyGePoint3d a, b, c;
  } cases[] = {
      {false, Key(2, 4, 1), 1, P(750, 0), P(823.2233047, 176.7766953), P(1000, 250)},
      {true, Key(2, 6, 4), 2, P(675, 0), P(770.1902961, 229.8097039), P(1000, 325)},
  };
  for (const auto& c : cases) {
    KyRouteManager& m = Fresh();
    c.lbl ? BuildLBL(m) : BuildL(m);
    ASSERT_TRUE(m.ShowDimensions(true, false));
    EXPECT_EQ(m.GetDimensionCount(), 1);
    const RouteDimension* dimension = m.FindDimension(c.key);
    ASSERT_NE(dimension, nullptr);
    EXPECT_EQ(dimension->m_nKind, c.kind);
    KyGeCircArc3d arc;
    ASSERT_TRUE(Item(dimension->m_pGraphics, 0).getDimArc(arc));
    EXPECT_TRUE(Near(arc.startPoint(), c.a, 1e-6));
    const KyGePoint3d middle = arc.evalPoint((arc.startAng() + arc.endAng()) / 2);
    EXPECT_TRUE(Near(middle, c.b, 1e-6)) << middle.x << " " << middle.y << " " << middle.z << " angles "
                                         << arc.startAng() << " " << arc.endAng();
    EXPECT_TRUE(Near(arc.endPoint(), c.c, 1e-6));
    EXPECT_EQ(DimText(Item(dimension->m_pGraphics, 0)), u"90\u00B0");
    EXPECT_EQ(DimText(Item(dimension->m_pGraphics, 1)), u"");
    RouteGraphicsRef ref;
    ASSERT_TRUE(m.FindObjectByGraphics(dimension->m_idGraphics, ref));
    EXPECT_EQ(ref.m_nKind, 16);
    EXPECT_EQ(ref.m_nObject, -1);
    EXPECT_TRUE(ref.m_key == c.key);
  }
}

TEST_F(RouteDimensions, UTurnsAndStraightRunsGetNoAngle) {
  {
    // Lines 2 and 6 parallel, joined by a half circle.
    KyRouteManager& m = Fresh();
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
    ASSERT_TRUE(m.ShowDimensions(true, false));
    EXPECT_EQ(m.GetDimensionCount(), 0);
  }
  {
    KyRouteManager& m = Fresh();
    AddPointAt(m, P(0, 0));
    AddPointAt(m, P(1000, 0));
    AddLine(m, 0, 1);
    AddPointAt(m, P(2500, 0));
    AddLine(m, 1, 3);
    ASSERT_TRUE(m.ShowDimensions(true, false));
    EXPECT_EQ(m.GetDimensionCount(), 0);
  }
}

TEST_F(RouteDimensions, AnAngleThatIsTheSumOfTwoOthersIsDropped) {
  KyRouteManager& m = Fresh();
  AddPointAt(m, P(0, 0));
  AddPointAt(m, P(1000, 0));
  const int east = AddLine(m, 0, 1);
  AddPointAt(m, P(0, 1000));
  const int north = AddLine(m, 0, 3);
  AddPointAt(m, P(707.1067812, 707.1067812));
  const int diagonal = AddLine(m, 0, 5);
  ASSERT_TRUE(m.CreatePointDimensions(0));
  EXPECT_EQ(m.FindDimension(Key(east, north, 0)), nullptr);
  const RouteDimension* first = m.FindDimension(Key(east, diagonal, 0));
  const RouteDimension* second = m.FindDimension(Key(north, diagonal, 0));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_DOUBLE_EQ(first->m_dScale, 1.0);
  EXPECT_DOUBLE_EQ(second->m_dScale, 1.1);
  EXPECT_EQ(m.GetDimensionCount(), 2);
}

// Two lines leaving point 0 at the angle: the label of the angle dimension between them.
std::u16string AngleLabel(KyRouteManager& m, double degrees) {
  const double radians = degrees * std::numbers::pi / 180.0;
  AddPointAt(m, P(0, 0));
  AddPointAt(m, P(1000, 0));
  AddLine(m, 0, 1);
  AddPointAt(m, P(1000 * std::cos(radians), 1000 * std::sin(radians)));
  AddLine(m, 0, 3);
  m.ShowDimensions(true, false);
  const RouteDimension* dimension = m.FindDimension(Key(2, 4, 0));
  return dimension ? DimText(dimension->m_pGraphics->geometry(false).GetData()[0]) : u"none";
}

TEST_F(RouteDimensions, LabelsLoseTrailingZerosAndTheTrailingDecimalPoint) {
  const struct {
    double degrees;
    const char16_t* label;
  } cases[] = {{45.5, u"45.5\u00B0"}, {30.0, u"30\u00B0"}, {120.125, u"120.125\u00B0"}, {90.0, u"90\u00B0"}};
  for (const auto& c : cases)
    EXPECT_EQ(AngleLabel(Fresh(), c.degrees), c.label) << c.degrees;
}

// The length label of a single line from the origin along x.
std::u16string LengthLabel(KyRouteManager& m, double length) {
  AddPointAt(m, P(0, 0));
  AddPointAt(m, P(length, 0));
  AddLine(m, 0, 1);
  m.ShowDimensions(true, false);
  const KyRouteSegment* line = m.FindSegment(2);
  return line && line->m_pDimGraphics ? DimText(line->m_pDimGraphics->geometry(false).GetData()[0]) : u"none";
}

TEST_F(RouteDimensions, LengthLabelsRoundToThreeDecimalsAsPrintfDoes) {
  // Worked by hand from the binary values: 2.0625 and 0.0625 are exact halves and go to
  // the even digit; 1234.5665 is stored just below its half; 999.9996 carries over.
  const struct {
    double length;
    const char16_t* label;
  } cases[] = {{2.0625, u"2.062"},      {0.0625, u"0.062"}, {1234.5665, u"1234.566"},
               {999.9996, u"1000.000"}, {7.1, u"7.100"},    {123456789.0, u"123456789.000"}};
  for (const auto& c : cases)
    EXPECT_EQ(LengthLabel(Fresh(), c.length), c.label) << c.length;
}

// A locale with a decimal comma, compiled for this run when none is installed.
bool UseCommaLocale() {
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"})
    if (std::setlocale(LC_NUMERIC, name))
      return true;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("ky-route-dims-locale-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string command =
      "localedef -i de_DE -f UTF-8 " + kytest::ShellQuoted((folder / "de_DE.UTF-8").string()) + " >/dev/null 2>&1";
  bool set = false;
  if (std::system(command.c_str()) == 0) {
    ::setenv("LOCPATH", folder.c_str(), 1);
    set = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    ::unsetenv("LOCPATH");
  }
  // The locale's data is read in as it is set, so its files may go now.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return set;
}

TEST_F(RouteDimensions, UnderADecimalCommaTheCommaIsTrimmed) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = previous ? previous : "C";
  if (!UseCommaLocale())
    GTEST_SKIP() << "no locale with a decimal comma could be had";
  ASSERT_EQ(GetDecimalPoint(), u',');
  const std::u16string whole = AngleLabel(Fresh(), 30.0);
  const std::u16string half = AngleLabel(Fresh(), 45.5);
  const std::u16string length = LengthLabel(Fresh(), 1234.5665);
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(whole, u"30\u00B0");
  EXPECT_EQ(half, u"45,5\u00B0");
  EXPECT_EQ(length, u"1234,566");
}

// L with some of its objects locked: the corner dimension's modes and label.
TEST_F(RouteDimensions, LocksDecideTheAllowedAndTheDefaultModes) {
  const struct {
    std::vector<int> locked; // points 0, 1 (corner), 3; lines 2, 4
    int allowed, active;
    const char16_t* label;
  } cases[] = {
      {{}, 0x3F, 0x100, u"90\u00B0"},  {{1}, 0x3C, 0x400, u"90\u00B0"}, {{1, 0, 3}, 0, 0, u"(90\u00B0)"},
      {{2}, 0x2A, 0x200, u"90\u00B0"}, {{2, 4}, 0, 0, u"(90\u00B0)"},   {{2, 3}, 0x2, 0x200, u"90\u00B0"},
  };
  for (const auto& c : cases) {
    KyRouteManager& m = Fresh();
    BuildL(m);
    ASSERT_TRUE(m.ShowDimensions(true, false));
    for (int id : c.locked)
      ASSERT_TRUE(m.FindPoint(id) ? m.SetPointLocked(id, true) : m.SetSegmentLocked(id, true));
    RouteDimension dimension;
    ASSERT_TRUE(m.GetDimension(Key(2, 4, 1), dimension));
    SCOPED_TRACE(testing::PrintToString(c.locked));
    EXPECT_EQ(dimension.m_nFlags & 0x3F, c.allowed);
    EXPECT_EQ(dimension.m_nFlags & 0xFF00, c.active);
    EXPECT_EQ(DimText(Item(dimension.m_pGraphics, 0)), c.label);
    EXPECT_EQ(dimension.m_pGraphics->isSelectable(), c.allowed != 0);
  }
}

TEST_F(RouteDimensions, FlippingTheSideNeedsTheOtherSideAllowed) {
  const struct {
    int lockedLine;
    int after;
  } cases[] = {{-1, 0x200}, {4, 0x100}};
  for (const auto& c : cases) {
    KyRouteManager& m = Fresh();
    BuildL(m);
    ASSERT_TRUE(m.ShowDimensions(true, false));
    if (c.lockedLine != -1)
      m.SetSegmentLocked(c.lockedLine, true);
    RouteDimension dimension;
    ASSERT_TRUE(m.GetDimension(Key(2, 4, 1), dimension));
    ASSERT_EQ(dimension.m_nFlags & 0xFF00, 0x100);
    ASSERT_TRUE(m.FlipDimensionSide(Key(2, 4, 1)));
    EXPECT_EQ(m.FindDimension(Key(2, 4, 1))->m_nFlags & 0xFF00, c.after) << c.lockedLine;
    EXPECT_FALSE(m.FlipDimensionSide(Key(2, 4, 3)));
  }
}

TEST_F(RouteDimensions, AnEditModeNeedsItsAllowedBit) {
  {
    KyRouteManager& m = Fresh();
    BuildL(m);
    ASSERT_TRUE(m.ShowDimensions(true, false));
    m.SetSegmentLocked(2, true); // allowed 0x2A: no 0x4
    RouteDimension dimension;
    m.GetDimension(Key(2, 4, 1), dimension);
    EXPECT_FALSE(m.SetDimensionEditMode(8, Key(2, 4, 1)));
    EXPECT_EQ(m.FindDimension(Key(2, 4, 1))->m_nFlags & 0xFF00, 0x200);
    EXPECT_EQ(m.GetSubrouteMode(), 5);
  }
  {
    KyRouteManager& m = Fresh();
    BuildL(m);
    ASSERT_TRUE(m.ShowDimensions(true, false));
    EXPECT_TRUE(m.SetDimensionEditMode(8, Key(2, 4, 1)));
    EXPECT_EQ(m.FindDimension(Key(2, 4, 1))->m_nFlags & 0xFF00, 0x400);
    EXPECT_EQ(m.GetSubrouteMode(), 8);
    EXPECT_FALSE(m.SetDimensionEditMode(9, Key(9, 9, 9)));
  }
}

TEST_F(RouteDimensions, RebuildRelabelsAMovedCornerAndForgetsADeletedOne) {
  KyRouteManager& m = Fresh();
  BuildL(m);
  ASSERT_TRUE(m.ShowDimensions(true, false));
  ASSERT_TRUE(m.RebuildGraphics()); // takes up the segments of the build
  for (int round = 0; round < 5; ++round) {
    const double x = round % 2 ? 1000 : 2000;
    ASSERT_TRUE(MovePoint(m, 3, P(x, 1000)));
    ASSERT_TRUE(RelayLine(m, 4, P(1000, 0), P(x, 1000)));
    ASSERT_TRUE(m.RebuildGraphics());
    const RouteDimension* dimension = m.FindDimension(Key(2, 4, 1));
    ASSERT_NE(dimension, nullptr);
    EXPECT_EQ(DimText(Item(dimension->m_pGraphics, 0)), x == 2000 ? u"135\u00B0" : u"90\u00B0");
    // One dimension, listed once under each of its three ids, however many rebuilds.
    EXPECT_EQ(m.GetDimensionCount(), 1);
    EXPECT_EQ(m.GetDimensionIndexCount(), 3);
    for (int id : {1, 2, 4})
      EXPECT_EQ(m.GetDimensionKeysOf(id)->GetSize(), 1) << id;
  }
  const int entities = preview ? static_cast<int>(kytyp::PreviewLines().size()) : 0;
  ASSERT_TRUE(m.DeleteSegment(4));
  ASSERT_TRUE(m.RebuildGraphics());
  EXPECT_EQ(m.FindDimension(Key(2, 4, 1)), nullptr);
  EXPECT_EQ(m.GetDimensionCount(), 0);
  EXPECT_EQ(m.GetDimensionIndexCount(), 0);
  for (int id : {1, 2, 4})
    EXPECT_EQ(m.GetDimensionKeysOf(id), nullptr) << id;
  EXPECT_LT(static_cast<int>(kytyp::PreviewLines().size()), entities);
}

TEST_F(RouteDimensions, RemovingTheDimensionsOfAnIdCleansTheOtherIdsLists) {
  KyRouteManager& m = Fresh();
  AddPointAt(m, P(0, 0));
  AddPointAt(m, P(1000, 0));
  const int east = AddLine(m, 0, 1);
  AddPointAt(m, P(0, 1000));
  const int north = AddLine(m, 0, 3);
  AddPointAt(m, P(-1000, 1000));
  const int back = AddLine(m, 0, 5);
  ASSERT_TRUE(m.CreatePointDimensions(0));
  ASSERT_EQ(m.GetDimensionCount(), 2); // east-north 90 and north-back 45; east-back 135 is their sum
  EXPECT_FALSE(m.RemoveDimensionsOf(77));
  ASSERT_TRUE(m.RemoveDimensionsOf(north));
  EXPECT_EQ(m.GetDimensionCount(), 0);
  EXPECT_EQ(m.GetDimensionKeysOf(east), nullptr);
  EXPECT_EQ(m.GetDimensionKeysOf(back), nullptr);
  EXPECT_EQ(m.GetDimensionKeysOf(0), nullptr);
  EXPECT_EQ(m.GetDimensionIndexCount(), 0);
}

TEST_F(RouteDimensions, HidingHidesEveryDimensionAndShowingBringsThemBack) {
  KyRouteManager& m = Fresh();
  BuildLBL(m);
  EXPECT_FALSE(KyRouteManager().ShowDimensions(true, false)); // no preview
  ASSERT_TRUE(m.ShowDimensions(true, true));
  const RouteDimension* bend = m.FindDimension(Key(2, 6, 4));
  ASSERT_NE(bend, nullptr);
  EXPECT_TRUE(Item(bend->m_pGraphics, 0).isVisible());
  EXPECT_TRUE(Item(m.FindSegment(4)->m_pDimGraphics, 0).isVisible());
  ASSERT_TRUE(m.ShowDimensions(false, true));
  EXPECT_FALSE(Item(bend->m_pGraphics, 0).isVisible());
  EXPECT_FALSE(Item(m.FindSegment(2)->m_pDimGraphics, 0).isVisible());
  EXPECT_FALSE(Item(m.FindSegment(2)->m_pExtGraphics, 0).isVisible());
  // Highlighting a segment colours its dimension in the highlight colour.
  ASSERT_TRUE(m.HighlightSegment(2, true));
  EXPECT_EQ(Item(m.FindSegment(2)->m_pDimGraphics, 0).getColor(),
            static_cast<DWORD>(PipeDisplaySettings.routeArrowColor));
  ASSERT_TRUE(m.HighlightSegment(2, false));
  EXPECT_EQ(Item(m.FindSegment(2)->m_pDimGraphics, 0).getColor(),
            static_cast<DWORD>(PipeDisplaySettings.routeTextColor));
}

} // namespace
