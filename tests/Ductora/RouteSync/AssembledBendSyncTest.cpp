// Assembled bends on route L (weld pipeline 57/3, corner point 1) kept in step with route
// edits. A corner moved with its lines square is re-placed: the bend record is made anew and
// reported under "Some fittings have been changed:" with the old and the new name. A corner
// made straight cannot take any bend: the bend is listed as misplaced and reported; a trimming
// of tubes (kind 3), whose cuts and fixes were taken off for the re-placement, gets them back.
#include "SyncTestUtil.h"

#include "RouteCmd/kyrCmdPiping.h"
#include "RouteTools/AssembledBendDialog.h"

namespace {

using namespace synctest;

constexpr ULONGLONG kSectionTemplate = 0x55B54AE73CF29752ull;
constexpr ULONGLONG kStandardBends = 0x49B23509CB5DFBA9ull;

class BendSync : public SyncHost {
protected:
  void SetUp() override {
    SyncHost::SetUp();
    TubePipeline(4, 57, 3);
    m().GetPipelineSettings().m_dMinStraight = 50;
    kytyp::AddBrowserNode(u"Bend section", kytyp::DbIdFromBits(kSectionTemplate),
                          {Num(u"Dn", 57), Num(u"S", 3), Num(u"H", 10), Num(u"ang1", 0), Num(u"ang2", 0)});
    installed = AssembledBendDialogRunner();
    AssembledBendDialogRunner() = [](kyrCmdPiping&, AssembledBendDialog&, const KyGePoint3d&, const KyGeVector3d&,
                                     const KyGeVector3d&, HWND) { return IDOK; };
    ASSERT_TRUE(kytyp::AddDbFolder(u"KYR System", u"System", 0));
    kytyp::DbElementImage element;
    element.id = kStandardBends;
    element.folder = u"KYR System";
    element.name = u"Standard bends";
    ASSERT_TRUE(kytyp::AddDbElement(element));
    ASSERT_TRUE(kytyp::AddDbItem({kStandardBends, u"std90x3", 8, 8}));
  }
  void TearDown() override {
    AssembledBendDialogRunner() = installed;
    SyncHost::TearDown();
  }
  // The bend of the kind at the corner, the tubes built and bound to it (cut and fixed), and
  // the state the next synchronisation compares with.
  void PlaceAndBuild(int kind) {
    if (kind == 3) {
      AssembledBendRecord given;
      given.m_nValue = 3;
      ASSERT_TRUE(command->PlaceAssembledBend(1, nullptr, &given, true));
    } else {
      ASSERT_TRUE(command->PlaceAssembledBend(1, nullptr, nullptr, false));
    }
    ASSERT_TRUE(command->BuildTubes());
    ASSERT_TRUE(command->FindTubes());
    command->KeepRouteState();
  }
  AssembledBendRecord Bend() {
    AssembledBendRecord bend;
    EXPECT_TRUE(m().GetAssembledBend(1, bend));
    return bend;
  }
  RouteElement Element() {
    RouteElement element;
    EXPECT_TRUE(m().GetElement(1, element, true));
    return element;
  }

  BendDialogRunner installed;
};

// Points 1 and 3 moved by (100,0,0): the standard bend (three sections of the 90-degree entry)
// is placed anew at the moved corner, every port moved by the same (100,0,0), the tubes ending
// at them, and the change reported once with the bend's old and new name.
TEST_F(BendSync, AMovedSquareCornerReplacesTheBendAndReportsTheChange) {
  PlaceAndBuild(1);
  const AssembledBendRecord before = Bend();
  ASSERT_EQ(before.m_nValue, 1);
  ASSERT_EQ(before.m_sections.GetSize(), 3);
  const RouteElement placed = Element();
  kytyp::TakeHostCalls();
  Move(1, P(1100, 0));
  Move(3, P(1100, 1000));
  Sync();
  EXPECT_EQ(Messages(), (std::vector<std::string>{"1|top|Some fittings have been changed:",
                                                  "1|child|The fitting <Bend 57x3> was changed by <Bend 57x3>"}));
  const AssembledBendRecord after = Bend();
  EXPECT_EQ(after.m_nValue, 1);
  EXPECT_EQ(after.m_sections.GetSize(), 3);
  EXPECT_FALSE(after.m_idBend == before.m_idBend) << "a new sub-assembly";
  const RouteElement element = Element();
  EXPECT_EQ(element.m_part.m_idObject, after.m_idBend);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(element.m_ends[i].m_nValue, placed.m_ends[i].m_nValue);
    EXPECT_TRUE(Near(element.m_ends[i].m_position, placed.m_ends[i].m_position + KyGeVector3d(100, 0, 0)));
    const TubeView tube = Tube(TubeOn(element.m_ends[i].m_nValue));
    EXPECT_TRUE(Near(tube.start, element.m_ends[i].m_position) || Near(tube.end, element.m_ends[i].m_position));
  }
  EXPECT_TRUE(List(2).empty());
  EXPECT_EQ(Header() & 0x10000000, 0u);
}

// Point 3 moved to (2000,0,0): the corner is straight and no bend can be placed there. The
// bend is listed with kind 38, flagged and reported under the misplaced group. A trimming of
// tubes had its two cuts and its fix taken off for the attempt: they are made again and the
// record keeps the new ones; a bend of sections is let go of by the assembly instead.
TEST_F(BendSync, ABendThatCannotBeReplacedIsListedAndATrimmingGetsItsCutsBack) {
  const struct {
    const char* name;
    int kind;
    size_t cutsTaken, cutsMadeAgain, fixesMadeAgain;
  } cases[] = {{"trimming of tubes", 3, 2, 2, 1}, {"standard bend (no cuts)", 1, 0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (&c != cases) {
      TearDown();
      SetUp();
    }
    PlaceAndBuild(c.kind);
    const AssembledBendRecord before = Bend();
    for (int k = 0; k < 2; ++k)
      ASSERT_EQ(IsNullId(before.m_idObjects[k]), c.cutsTaken == 0) << k;
    ASSERT_TRUE(before.m_ids1.GetSize() == 3 && !IsNullId(before.m_ids1[0]));
    const RouteElement placed = Element();
    kytyp::TakeHostCalls();
    Move(3, P(2000, 0));
    ASSERT_TRUE(command->ComputeRouteChanges());
    EXPECT_TRUE(command->UpdateBuiltParts());
    const std::vector<kytyp::HostCall> calls = kytyp::TakeHostCalls();
    EXPECT_EQ(AssemblyCalls(calls, "UnTrimPipeByPlane").size(), c.cutsTaken);
    EXPECT_EQ(AssemblyCalls(calls, "UnFixObjects").size(), c.kind == 3 ? 1u : 2u);
    EXPECT_EQ(AssemblyCalls(calls, "TrimPipeByPlane").size(), c.cutsMadeAgain);
    EXPECT_EQ(AssemblyCalls(calls, "FixObjects").size(), c.fixesMadeAgain);
    const AssembledBendRecord after = Bend();
    if (c.kind == 3) {
      for (int k = 0; k < 2; ++k) {
        EXPECT_FALSE(IsNullId(after.m_idObjects[k])) << k;
        EXPECT_FALSE(after.m_idObjects[k] == before.m_idObjects[k]) << "the cut made again: " << k;
      }
      ASSERT_EQ(after.m_ids1.GetSize(), 3);
      EXPECT_FALSE(IsNullId(after.m_ids1[0]));
      EXPECT_FALSE(after.m_ids1[0] == before.m_ids1[0]);
    } else {
      EXPECT_EQ(AssemblyCalls(calls, "notifyRoutePart").size(), 1u) << "its constraints let go of";
      EXPECT_EQ(Element().m_ids.GetSize(), 0);
    }
    EXPECT_EQ(Element().m_part.m_idObject, placed.m_part.m_idObject);
    EXPECT_TRUE(Near(Element().m_ends[0].m_position, placed.m_ends[0].m_position)) << "left where it was";
    ASSERT_EQ(List(2).size(), 1u);
    EXPECT_EQ(List(2)[0].m_idObject, placed.m_part.m_idObject);
    EXPECT_EQ(List(2)[0].m_nValue, 38);
    EXPECT_EQ(Header() & 0x10000000, 0x10000000u);
    std::vector<std::string> messages;
    for (const kytyp::HostCall& call : calls)
      if (call.call == "IKyNotificator::addMessage")
        messages.push_back(Utf8(call.args.at(0)));
    // The tube laid from the bend left at its old place is off its run: the update's check says so.
    EXPECT_EQ(messages,
              (std::vector<std::string>{
                  "\"Some fittings have been stay at incorrect position:\"",
                  "\"Can not reposition fitting <Bend 57x3>\"", "\"Some tubes do not follow the edited route\"",
                  "\"The build does not follow the route: the tube recorded as 1 3 4 4 1 -1 does not follow its run: "
                  "its straight 1 is off the run's line.\"",
                  "\"The build does not follow the route: no tube follows segment 4 and no reason is given.\""}));
    // The warnings name it by its record (a trimming of tubes has no part of its own).
    command->ReportWarnings();
    EXPECT_EQ(Messages(), (std::vector<std::string>{"4|top|Some fittings have been stay at incorrect position:",
                                                    "4|child|Bend 57x3"}));
  }
}

} // namespace
