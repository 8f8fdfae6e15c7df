// Cuts and fixes at a point: the tubes t0 and t1 at the element's ports 0 and 1 beside an
// assembled bend (cut by its end planes, fixed to its sections or to each other) or a joint of
// tubes (fixed to each other or to the joint's part), their removal, and the clean-up of the
// tubes built through a point after a fitting was placed there.
#include "PlaceTestUtil.h"

#include "RouteCmd/RouteUtils.h"
#include "kyrCmdPipingTestAccess.h"

#include <algorithm>

#include <optional>

namespace {

using namespace placetest;

// Degrees to radians: 10 * kDeg is about 0.1745, far above the 1e-4 below which the tests expect
// no cut.
constexpr double kDeg = 3.14159265358979323846 / 180.0;

// Fixture for the cuts and fixes at point 1. It makes two tubes and three further parts, then
// stores an element record whose two ends name the tubes. The bend and joint records built by the
// tests hold no tube ids of their own, so the command has to reach the tubes through that element,
// and the tests check the logged host calls and the ids written back to the record.
class CutsAndFixes : public PlaceHost {
protected:
  void SetUp() override {
    PlaceHost::SetUp();
    t0 = Part(1);
    t1 = Part(2);
    s0 = Part(3);
    s1 = Part(4);
    strap = Part(5);
    // Must come after t0 and t1 are assigned, since Element copies their ids into the element's
    // ends.
    Element(2, 4);
    // Empties the host log so that calls made while building the fixture are not counted by a
    // test.
    kytyp::ClearHostCalls();
  }
  // The element at the corner: port 0 on segment port0, port 1 on port1, tubes t0 and t1.
  void Element(int port0, int port1) {
    // Port 0 holds t0 and port 1 holds t1 whatever the segments are. Swapping the two arguments
    // therefore moves each tube to the other segment, which is how a test checks that tubes are
    // matched by segment and not by port number.
    RouteElement element;
    element.m_part.m_idObject = Object(9);
    element.m_part.m_nKind = 38;
    element.m_part.m_nPoint = 1;
    element.m_ends[0].m_nValue = port0;
    element.m_ends[0].m_idObject = t0;
    element.m_ends[1].m_nValue = port1;
    element.m_ends[1].m_idObject = t1;
    m().AddElement(element, true);
  }
  // A bend at the corner from segment 2 to 4: start plane at (960,0,0), end plane at (1000,40,0).
  AssembledBendRecord Bend(int kind, double startAngle, double endAngle,
                           const std::vector<std::pair<kyrWorkID, kyrWorkID>>& sections) {
    // The ids are the point (1) and then the first and second segment (2 and 4). The angles are in
    // radians, the start angle in slot 4 and the end angle in slot 5. The cut ids and fix lists
    // are left unset, so a new record counts as not yet applied.
    AssembledBendRecord bend;
    bend.m_nIds[0] = 1;
    bend.m_nIds[1] = 2;
    bend.m_nIds[2] = 4;
    bend.m_nValue = kind;
    bend.m_dValues[4] = startAngle;
    bend.m_dValues[5] = endAngle;
    bend.m_planes[0] = KyGePlane(P(960, 0), KyGeVector3d(1, 0, 0));
    bend.m_planes[1] = KyGePlane(P(1000, 40), KyGeVector3d(0, 1, 0));
    // The count is stored beside the array and must match the number of records added below.
    bend.m_nSections = static_cast<int>(sections.size());
    for (const auto& [inside, inAssembly] : sections) {
      BendSectionRecord section;
      section.m_idSection = inside;
      section.m_idSecond = inAssembly;
      bend.m_sections.Add(section);
    }
    return bend;
  }
  static std::string Plane(double x, double y, double nx, double ny) {
    // The cast drops any fraction, so this expected text only fits planes with whole coordinates
    // and normals, such as "(960 0 0) (1 0 0)".
    auto n = [](double v) { return std::to_string(static_cast<int>(v)); };
    return "(" + n(x) + " " + n(y) + " 0) (" + n(nx) + " " + n(ny) + " 0)";
  }
  std::string Trim(const kyrWorkID& tube, const std::string& plane) {
    // The middle argument is the cut's id, expected to be null because no cut exists yet when the
    // host is asked to make one.
    return IdArg(tube) + " " + IdArg(kyrWorkID()) + " " + plane;
  }
  static std::string FixArgs(const kyrWorkID& a, const kyrWorkID& b) { return IdArg(a) + " " + IdArg(b); }

  kyrWorkID t0, t1, s0, s1, strap;
};

// The start cut goes to the tube on the bend's first segment; a zero angle makes no cut.
TEST_F(CutsAndFixes, EachEndPlaneCutsTheTubeOnItsSegmentWhenItsAngleIsNotZero) {
  const std::string start = Plane(960, 0, 1, 0);
  const std::string end = Plane(1000, 40, 0, 1);
  // In the last case port 0 lies on segment 4, so the start plane at (960,0,0) must cut t1 and the
  // end plane t0. The third case has 0.00009 at the start, just under the 1e-4 limit, and 0 at the
  // end, so nothing is cut.
  const struct {
    const char* name;
    double startAngle, endAngle;
    int port0Segment;
    std::vector<std::string> trims; // tube, cut, plane
  } cases[] = {
      {"both angles", 10 * kDeg, 20 * kDeg, 2, {Trim(t0, start), Trim(t1, end)}},
      {"start angle 0", 0.0, 20 * kDeg, 2, {Trim(t1, end)}},
      {"start angle within the tolerance", 0.00009, 0.0, 2, {}},
      {"port 0 on the second segment", 10 * kDeg, 20 * kDeg, 4, {Trim(t1, start), Trim(t0, end)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Stores the element again with port 1 on whichever of segments 2 and 4 port 0 does not use.
    Element(c.port0Segment, c.port0Segment == 2 ? 4 : 2);
    kytyp::ClearHostCalls();
    // Kind 3 needs no sections, so the record can stay without any while only the cuts are
    // examined.
    AssembledBendRecord bend = Bend(3, c.startAngle, c.endAngle, {});
    ASSERT_TRUE(command->TrimAndFix(&bend, true));
    EXPECT_EQ(AssemblyCalls(kytyp::TakeHostCalls(), "TrimPipeByPlane"), c.trims);
    // A cut id is set exactly when its angle is above the tolerance, so a null id means that the
    // end was left uncut.
    EXPECT_EQ(IsNullId(bend.m_idObjects[0]), c.startAngle <= 1e-4);
    EXPECT_EQ(IsNullId(bend.m_idObjects[1]), c.endAngle <= 1e-4);
  }
}

TEST_F(CutsAndFixes, ApplyingTwiceMakesEachCutAndFixOnce) {
  // Two angles and two sections give two cuts and two fixes, so every slot the second call could
  // fill again is already in use.
  AssembledBendRecord bend = Bend(2, 10 * kDeg, 20 * kDeg, {{s0, Object(13)}, {s1, Object(14)}});
  ASSERT_TRUE(command->TrimAndFix(&bend, true));
  const std::vector<kytyp::HostCall> first = kytyp::TakeHostCalls();
  EXPECT_EQ(AssemblyCalls(first, "TrimPipeByPlane").size(), 2u);
  EXPECT_EQ(AssemblyCalls(first, "FixObjects").size(), 2u);
  // Copy of the record after the first call. The second call must leave the ids as they are, or
  // the removal would later work on the wrong cuts and fixes.
  const AssembledBendRecord made = bend;
  ASSERT_TRUE(command->TrimAndFix(&bend, true));
  const std::vector<kytyp::HostCall> second = kytyp::TakeHostCalls();
  EXPECT_TRUE(AssemblyCalls(second, "TrimPipeByPlane").empty());
  EXPECT_TRUE(AssemblyCalls(second, "FixObjects").empty());
  EXPECT_EQ(bend.m_idObjects[0], made.m_idObjects[0]);
  EXPECT_EQ(bend.m_idObjects[1], made.m_idObjects[1]);
  EXPECT_TRUE(KyrArraysEqual(bend.m_ids1, made.m_ids1));
  EXPECT_TRUE(KyrArraysEqual(bend.m_ids2, made.m_ids2));
}

// Kind 3 fixes tube to tube; other kinds fix each tube to the section at its end, a single
// section without its inside part by its part in the assembly.
TEST_F(CutsAndFixes, ABendFixesTubeToTubeOrEachTubeToItsEndSection) {
  const kyrWorkID none;
  // With one section both tubes go to that same section. In the third case the inside part s0 is
  // used and Object(13) is ignored; in the fourth the inside id is null, so the assembly's part s1
  // takes its place.
  const struct {
    const char* name;
    int kind;
    std::vector<std::pair<kyrWorkID, kyrWorkID>> sections;
    std::vector<std::string> fixes;
    int fixedLists; // how many lists hold a fix
  } cases[] = {
      {"trimming of tubes", 3, {}, {FixArgs(t0, t1)}, 1},
      {"standard bend, two sections", 1, {{s0, Object(13)}, {s1, Object(14)}}, {FixArgs(t0, s0), FixArgs(t1, s1)}, 2},
      {"custom bend, one section", 2, {{s0, Object(13)}}, {FixArgs(t0, s0), FixArgs(t1, s0)}, 2},
      {"one section without its inside part", 2, {{none, s1}}, {FixArgs(t0, s1), FixArgs(t1, s1)}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both angles are zero, so no cut is made and the fixes stand alone.
    AssembledBendRecord bend = Bend(c.kind, 0.0, 0.0, c.sections);
    ASSERT_TRUE(command->TrimAndFix(&bend, true));
    EXPECT_EQ(AssemblyCalls(kytyp::TakeHostCalls(), "FixObjects"), c.fixes);
    // Both lists get three entries even when only one holds a fix: for kind 3 the second list is
    // there but its first id is null.
    ASSERT_EQ(bend.m_ids1.GetSize(), 3);
    ASSERT_EQ(bend.m_ids2.GetSize(), 3);
    // Adds two booleans: 1 for the single tube to tube fix, 2 when each tube has its own.
    EXPECT_EQ(!IsNullId(bend.m_ids1[0]) + !IsNullId(bend.m_ids2[0]), c.fixedLists);
    ASSERT_TRUE(command->TrimAndFix(&bend, false));
    // The host is asked once for each list holding a fix, so the null list of kind 3 causes no
    // call, yet both lists are emptied.
    EXPECT_EQ(AssemblyCalls(kytyp::TakeHostCalls(), "UnFixObjects").size(), static_cast<size_t>(c.fixedLists));
    EXPECT_EQ(bend.m_ids1.GetSize() + bend.m_ids2.GetSize(), 0);
  }
}

// Kinds 1, 4 and 5 tie the tubes to each other with one fix; kinds 2 and 3 tie each tube to the
// joint's part with two.
TEST_F(CutsAndFixes, AJointOfTubesFixesTubeToTubeOrEachTubeToItsPart) {
  const struct {
    int kind;
    std::vector<std::string> fixes;
  } cases[] = {
      {1, {FixArgs(t0, t1)}},
      {2, {FixArgs(t0, strap), FixArgs(t1, strap)}},
      {3, {FixArgs(t0, strap), FixArgs(t1, strap)}},
      {4, {FixArgs(t0, t1)}},
      {5, {FixArgs(t0, t1)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    TubeJointRecord joint;
    joint.m_nIds[0] = 1;
    joint.m_nValue = c.kind;
    // Set for every kind, which also shows that kinds 1, 4 and 5 do not use the part even when it
    // is present.
    joint.m_idJoint = strap;
    ASSERT_TRUE(command->FixObjects(&joint, true));
    ASSERT_TRUE(command->FixObjects(&joint, true)) << "the second time makes nothing";
    // The log covers both calls above, so a repeated fix would show up as extra entries.
    EXPECT_EQ(AssemblyCalls(kytyp::TakeHostCalls(), "FixObjects"), c.fixes);
    ASSERT_TRUE(command->FixObjects(&joint, false));
    EXPECT_EQ(AssemblyCalls(kytyp::TakeHostCalls(), "UnFixObjects").size(), c.fixes.size());
    EXPECT_EQ(joint.m_ids1.GetSize() + joint.m_ids2.GetSize(), 0);
  }
}

// A cut or fix the host does not take back keeps its ids, and the next removal tries again;
// what was removed is forgotten.
TEST_F(CutsAndFixes, ARefusedRemovalKeepsItsIdsForTheNextRemoval) {
  AssembledBendRecord bend = Bend(2, 10 * kDeg, 20 * kDeg, {{s0, Object(13)}, {s1, Object(14)}});
  ASSERT_TRUE(command->TrimAndFix(&bend, true));
  const AssembledBendRecord made = bend;
  // Reading the traces also empties them, so this drops whatever came before the refused removal.
  Traces();
  kytyp::ClearHostCalls();

  kytyp::SetAssemblyAnswer("UnTrimPipeByPlane", std::nullopt, E_FAIL);
  // The call still succeeds when the host refuses. The failure shows only in the traces, one for
  // each of the two cuts, and in the ids that stay in the record.
  ASSERT_TRUE(command->TrimAndFix(&bend, false));
  EXPECT_EQ(bend.m_idObjects[0], made.m_idObjects[0]);
  EXPECT_EQ(bend.m_idObjects[1], made.m_idObjects[1]);
  EXPECT_EQ(bend.m_ids1.GetSize() + bend.m_ids2.GetSize(), 0) << "the fixes were released";
  const std::vector<std::string> traces = Traces();
  EXPECT_EQ(std::count(traces.begin(), traces.end(), "UnTrimPipeByPlane Failed!"), 2);

  kytyp::SetAssemblyAnswer("UnTrimPipeByPlane", std::nullopt, S_OK);
  kytyp::ClearHostCalls();
  ASSERT_TRUE(command->TrimAndFix(&bend, false));
  // The retry passes the kept ids, start cut first. Had they been cleared after the refusal, the
  // cuts could no longer be named to the host.
  EXPECT_EQ(AssemblyCalls(kytyp::TakeHostCalls(), "UnTrimPipeByPlane"),
            (std::vector<std::string>{IdArg(made.m_idObjects[0]), IdArg(made.m_idObjects[1])}));
  EXPECT_TRUE(IsNullId(bend.m_idObjects[0]) && IsNullId(bend.m_idObjects[1]));
  EXPECT_TRUE(Traces().empty());

  // The same for a joint's fix.
  TubeJointRecord joint;
  joint.m_nIds[0] = 1;
  joint.m_nValue = 1;
  ASSERT_TRUE(command->FixObjects(&joint, true));
  kytyp::SetAssemblyAnswer("UnFixObjects", std::nullopt, E_FAIL);
  ASSERT_TRUE(command->FixObjects(&joint, false));
  // After a refusal the list stays whole with its id, unlike the bend's lists above, whose fixes
  // the host did release.
  ASSERT_EQ(joint.m_ids1.GetSize(), 3);
  EXPECT_FALSE(IsNullId(joint.m_ids1[0]));
  kytyp::SetAssemblyAnswer("UnFixObjects", std::nullopt, S_OK);
  kytyp::ClearHostCalls();
  ASSERT_TRUE(command->FixObjects(&joint, false));
  EXPECT_EQ(AssemblyCalls(kytyp::TakeHostCalls(), "UnFixObjects").size(), 1u);
  EXPECT_EQ(joint.m_ids1.GetSize(), 0);
}

TEST_F(CutsAndFixes, AFailedFixIsTracedAndItsEmptyListsAreDroppedOnRemoval) {
  // Both kinds of call fail. The start angle asks for one cut and the two sections for two fixes,
  // which gives the three traces expected below, the cut first.
  kytyp::SetAssemblyAnswer("FixObjects", std::nullopt, E_FAIL);
  kytyp::SetAssemblyAnswer("TrimPipeByPlane", std::nullopt, E_FAIL);
  Traces();
  AssembledBendRecord bend = Bend(1, 10 * kDeg, 0.0, {{s0, Object(13)}, {s1, Object(14)}});
  ASSERT_TRUE(command->TrimAndFix(&bend, true));
  EXPECT_EQ(Traces(),
            (std::vector<std::string>{"TrimPipeByPlane Failed!", "FixObjects Failed!", "FixObjects Failed!"}));
  EXPECT_TRUE(IsNullId(bend.m_idObjects[0]));
  // The lists are created even though the host refused the fix, so a list of three entries does
  // not prove that a fix exists; its first id must be checked.
  ASSERT_EQ(bend.m_ids1.GetSize(), 3);
  EXPECT_TRUE(IsNullId(bend.m_ids1[0]));
  kytyp::ClearHostCalls();
  ASSERT_TRUE(command->TrimAndFix(&bend, false));
  EXPECT_TRUE(AssemblyCalls(kytyp::TakeHostCalls(), "UnFixObjects").empty()) << "nothing was fixed";
  EXPECT_EQ(bend.m_ids1.GetSize() + bend.m_ids2.GetSize(), 0);
  EXPECT_TRUE(Traces().empty());
}

// A null record, or a point without an element record, returns false for making and for removing
// alike.
TEST_F(CutsAndFixes, NoRecordOrNoElementRecordIsRefused) {
  EXPECT_FALSE(command->TrimAndFix(nullptr, true));
  EXPECT_FALSE(command->FixObjects(nullptr, true));
  AssembledBendRecord bend = Bend(3, 10 * kDeg, 10 * kDeg, {});
  bend.m_nIds[0] = 3; // no element there
  EXPECT_FALSE(command->TrimAndFix(&bend, true));
  TubeJointRecord joint;
  joint.m_nIds[0] = 0;
  joint.m_nValue = 1;
  EXPECT_FALSE(command->FixObjects(&joint, false));
  // Both angles of the bend are above the tolerance, so an empty list shows that the refusal comes
  // before any cut is tried.
  EXPECT_TRUE(AssemblyCalls(kytyp::TakeHostCalls(), "TrimPipeByPlane").empty());
}

// ---- The tubes built through a point ----

class ClearPoint : public CutsAndFixes {
protected:
  // The tubes of both segments at the corner with the element's end parts, registered as the
  // builder registers them: 0-1 on segment 2 (end 0 at point 1) and 1-3 on segment 4 (end 1).
  void Links() {
    // An end of -1 marks the link's end away from the corner. The tube ids are the same t0 and t1
    // that the element's ends hold.
    for (PartLinkRecord link : {Link(0, 1, 2, 2, -1, 0, t0), Link(1, 3, 4, 4, 1, -1, t1)}) {
      ASSERT_TRUE(m().ResolvePartLinkRun(link));
      // The key is formed once, after the run is resolved, and used for both the link and the
      // tube's own key list, so the two entries agree.
      const KyrStringW key = FormatPartLinkKey(link);
      ASSERT_TRUE(m().AddPartLink(key, link));
      ASSERT_TRUE(m().AddPartLinkKey(link.m_idTube, key));
    }
    RouteElement element;
    // The end parts are added to a copy of the stored element, which only takes effect when it is
    // written back with SetElement.
    ASSERT_TRUE(m().GetElement(1, element, true));
    element.m_ends[0].m_objects.Add(WarningEntry{nipple0, 0});
    element.m_ends[1].m_objects.Add(WarningEntry{nipple1, 0});
    ASSERT_TRUE(m().SetElement(1, element, true));
  }
  static PartLinkRecord Link(int first, int last, int firstSegment, int lastSegment, int firstEnd, int lastEnd,
                             const kyrWorkID& tube) {
    PartLinkRecord link;
    link.m_idTube = tube;
    link.m_nFirstPoint = first;
    link.m_nLastPoint = last;
    link.m_nFirstSegment = firstSegment;
    link.m_nLastSegment = lastSegment;
    link.m_nFirstEnd = firstEnd;
    link.m_nLastEnd = lastEnd;
    return link;
  }
  void SetUp() override {
    // The base set-up runs first. Links is left to each test, because one of them needs a point
    // without tubes.
    CutsAndFixes::SetUp();
    nipple0 = Part(6);
    nipple1 = Part(7);
  }
  kyrWorkID nipple0, nipple1;
};

// With no links registered the call succeeds at once, even for point 77, which does not exist. The
// same point is refused once tubes are registered.
TEST_F(ClearPoint, WithoutTubesNothingIsRead) {
  EXPECT_TRUE(command->FixPlacedPart(77, 4)) << "no such point, but no tubes either";
  EXPECT_EQ(TestFields(command).m_pointFittings.GetSize(), 0);
}

TEST_F(ClearPoint, TheTubesThroughThePointGoWithTheirEndPartsAndTheTrimmingBendsCuts) {
  Links();
  AssembledBendRecord bend = Bend(3, 10 * kDeg, 20 * kDeg, {});
  ASSERT_TRUE(command->TrimAndFix(&bend, true));
  // Stored only after the cuts and the fix were made, so that the stored record carries the ids
  // the clean-up has to remove.
  ASSERT_TRUE(m().AddAssembledBend(bend));
  EXPECT_FALSE(command->FixPlacedPart(77, 4)) << "tubes, but no such point";
  kytyp::ClearHostCalls();

  ASSERT_TRUE(command->FixPlacedPart(1, 4));
  EXPECT_FALSE(m().HasPartLinks());
  for (const kyrWorkID& gone : {t0, t1, nipple0, nipple1})
    EXPECT_FALSE(Exists(gone)) << IdArg(gone);
  EXPECT_EQ(AssemblyCalls(kytyp::TakeHostCalls(), "UnTrimPipeByPlane").size(), 2u);
  // The clean-up changes the stored record and not the local bend, so the result has to be read
  // back.
  AssembledBendRecord stored;
  ASSERT_TRUE(m().GetAssembledBend(1, stored));
  EXPECT_TRUE(IsNullId(stored.m_idObjects[0]) && IsNullId(stored.m_idObjects[1]));
  EXPECT_EQ(stored.m_ids1.GetSize() + stored.m_ids2.GetSize(), 0);
  EXPECT_EQ(TestFields(command).m_pointFittings.GetSize(), 0);
}

// The counterpart of the kind 3 test: with kind 2 the clean-up through the same point leaves the
// stored cut ids and fix lists in place.
TEST_F(ClearPoint, ABendOfAnotherKindKeepsItsCuts) {
  Links();
  AssembledBendRecord bend = Bend(2, 10 * kDeg, 20 * kDeg, {{s0, Object(13)}});
  ASSERT_TRUE(command->TrimAndFix(&bend, true));
  ASSERT_TRUE(m().AddAssembledBend(bend));
  ASSERT_TRUE(command->FixPlacedPart(1, 4));
  AssembledBendRecord stored;
  ASSERT_TRUE(m().GetAssembledBend(1, stored));
  EXPECT_FALSE(IsNullId(stored.m_idObjects[0]));
  EXPECT_EQ(stored.m_ids1.GetSize(), 3);
}

} // namespace
