// The pipeline settings of the wizard's pages carried into what was built on route L (the elbow
// at the corner and the two tubes of pipeline type 1, 10/1): the changes found against the
// wizard's snapshot and what each does, the synchronisation of a modified route, the point
// flags, the part catalogue, and the warnings listed for them.
#include "SyncTestUtil.h"

#include "RouteDlg/RouteWizardRecorder.h"
#include "kyrCmdPipingTestAccess.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <numbers>

namespace {

using namespace synctest;

class SettingsApply : public SyncHost {
protected:
  void SetUp() override {
    SyncHost::SetUp();
    RouteWizardRecording().Reset();
    RoutingCommandStandIn().Reset();
    TestFields(command).m_pWizard = std::make_unique<RouteWizardRecorder>(RouteWizardRecording());
    TestFields(command).m_pWizard->CreateWizard(nullptr, 0);
  }
  void TearDown() override {
    RouteWizardRecording().Reset();
    RoutingCommandStandIn().Reset();
    kytyp::SetFixedPartParams({});
    SyncHost::TearDown();
  }
  // Route L with the elbow (in size 10 only when fixed) and the tubes; the snapshot taken, the
  // header's bits cleared.
  void Build(bool fixed) {
    TubePipeline(1, 10, 1);
    Catalogue(0x41, 4, Elbow90(u"rDnE", 10));
    if (fixed)
      kytyp::SetFixedPartParams({u"rDnE1", u"rDnE2"});
    PlaceAt(0x41, 4, 1);
    BuildTubesAndKeep();
    RouteElement element;
    ASSERT_TRUE(m().GetElement(1, element, true));
    elbow = element.m_part.m_idObject;
    ASSERT_TRUE(command->LoadSettingsPage());
    m().GetHeader().m_dwFlags = 0;
    RoutingCommandStandIn().calls.clear();
    RouteWizardRecording().calls.clear();
  }
  PipelineSettings& S() { return m().GetPipelineSettings(); }
  bool Called(const char* name) {
    const auto& calls = RoutingCommandStandIn().calls;
    return std::find(calls.begin(), calls.end(), name) != calls.end();
  }
  bool Logged(const char* line) {
    const auto& calls = RouteWizardRecording().calls;
    return std::find(calls.begin(), calls.end(), line) != calls.end();
  }
  bool ElbowThere() { return static_cast<bool>(PartOf(elbow)); }
  int ArcCount() {
    KyRouteSegmentArray all;
    m().GetAllSegments(all);
    int arcs = 0;
    for (int i = 0; i < all.GetSize(); ++i)
      arcs += all[i].m_geometry.getType() == KYRGEOM_ARC ? 1 : 0;
    return arcs;
  }
  // A quarter arc of radius 100 beside the route, between two points of its own.
  void AddArc() {
    const int a = AddPointAt(m(), P(0, -500));
    const int b = AddPointAt(m(), P(100, -400));
    const KyGeCircArc3d arc(P(0, -400), KyGeVector3d(0, 0, 1), KyGeVector3d(1, 0, 0), 100.0, 1.5 * std::numbers::pi,
                            2.0 * std::numbers::pi);
    routetest::AddArc(m(), a, arc, b);
  }
  static kyrWorkID Sketch() { return Object(900); }
  kyrWorkID elbow;
};

// One change at a time against the snapshot: what ApplyPipelineType answers, the bits it leaves,
// and what it did to the built parts.
TEST_F(SettingsApply, EachChangeIsMarkedAndCarriedThrough) {
  const struct {
    const char* name;
    DWORD before; // header bits before the call
    std::function<void(PipelineSettings&)> change;
    DWORD after;        // header bits after it
    const char* update; // the builder step that must run (or none)
    bool elbowKept;
    int arcsLeft; // of the one arc added
  } cases[] = {
      {"nothing changed", 0, [](PipelineSettings&) {}, 0, nullptr, true, 1},
      {"wall only, test due: reference pipes, no reload bits, 0x400 kept", 0x400,
       [](PipelineSettings& s) { s.m_dWall = 1.5; }, 0x400, "UpdateReferencePipes", true, 1},
      {"wall only, test not due: 0x400 stays clear", 0, [](PipelineSettings& s) { s.m_dWall = 1.5; }, 0,
       "UpdateReferencePipes", true, 1},
      {"a wall inside the tolerance is no change", 0, [](PipelineSettings& s) { s.m_dWall = 1.00005; }, 0, nullptr,
       true, 1},
      {"minimal straight length: categories reloaded, test due, its warning and the pending change gone", 0x48000000,
       [](PipelineSettings& s) { s.m_dMinStraight += 5; }, 0x480, nullptr, true, 1},
      {"maximal pipe length", 0, [](PipelineSettings& s) { s.m_dMaxPipeLength += 100; }, 0x480, nullptr, true, 1},
      {"a fitting chosen off: categories", 0,
       [](PipelineSettings& s) {
         auto& categories = s.m_categories;
         for (int i = 0; i < categories.GetSize(); ++i)
           if (categories[i].m_nId == 4)
             categories[i].m_entries[0].m_nState = 0;
       },
       0x480, nullptr, true, 1},
      {"diameter 12, taken by the elbow", 0, [](PipelineSettings& s) { s.m_dDiameter = 12; }, 0x480, "UpdateFittings",
       true, 1},
      // Erasing the fittings marks the point flags out of date (0x800); deleting arcs
      // modifies the route (0x100).
      {"pipeline type: fittings erased, everything reloaded", 0, [](PipelineSettings& s) { s.m_nPipelineType = 2; },
       0x4C0 | 0x800, nullptr, false, 1},
      {"pipeline type with bending switched off: the arcs go too", 0,
       [](PipelineSettings& s) {
         s.m_nPipelineType = 2;
         s.m_dMinBendRadius = 0;
       },
       0x4C0 | 0x800 | 0x100, nullptr, false, 0},
      {"bending switched off alone keeps the arcs", 0, [](PipelineSettings& s) { s.m_dMinBendRadius = 0; }, 0x480,
       nullptr, true, 1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    TearDown();
    SetUp();
    Build(false);
    S().m_dMinBendRadius = 50;
    ASSERT_TRUE(command->LoadSettingsPage());
    AddArc();
    TestFields(command).m_undoStack.Add(RoutingEditStep());
    TestFields(command).m_nUndoPosition = 1;
    m().GetHeader().m_dwFlags = k.before;
    RoutingCommandStandIn().calls.clear();
    k.change(S());
    EXPECT_TRUE(command->ApplyPipelineType(true));
    EXPECT_EQ(m().GetHeader().m_dwFlags, k.after);
    for (const char* step : {"UpdateFittings", "UpdateReferencePipes"})
      EXPECT_EQ(Called(step), k.update && std::string(k.update) == step) << step;
    EXPECT_EQ(ElbowThere(), k.elbowKept);
    EXPECT_EQ(ArcCount(), k.arcsLeft);
    const bool typeChanged = k.after & 0x40;
    EXPECT_EQ(command->GetUndoStepCount(), typeChanged ? 0 : 1) << "the undo stack emptied on a type change";
    // The snapshot now holds the applied settings: a second call finds nothing new.
    RoutingCommandStandIn().calls.clear();
    m().GetHeader().m_dwFlags = 0;
    EXPECT_TRUE(command->ApplyPipelineType(true));
    EXPECT_EQ(m().GetHeader().m_dwFlags, 0u);
    EXPECT_TRUE(RoutingCommandStandIn().calls.empty());
  }
  // The wall reached the tubes.
  TearDown();
  SetUp();
  Build(false);
  S().m_dWall = 1.5;
  EXPECT_TRUE(command->ApplyPipelineType(false));
  EXPECT_DOUBLE_EQ(Tube(TubeOn(2)).s, 1.5);
  EXPECT_DOUBLE_EQ(Tube(TubeOn(4)).s, 1.5);
}

// Another chosen tube sets the tube bit, which the application clears again.
TEST_F(SettingsApply, AnotherChosenTubeIsATubeChange) {
  Build(false);
  AddEntry(1, Key(0x902), 1);
  auto& categories = S().m_categories;
  for (int i = 0; i < categories.GetSize(); ++i)
    if (categories[i].m_nId == 1)
      for (int e = 0; e < categories[i].m_entries.GetSize(); ++e)
        categories[i].m_entries[e].m_nState = categories[i].m_entries[e].m_idReference == Key(0x902) ? 1 : 0;
  PipelineSettings snapshot;
  RouteWizardRecording().snapshotSet = true;
  TestFields(command).m_pWizard->GetSettingsSnapshot(snapshot);
  DbId chosen;
  ASSERT_TRUE(command->FindCategoryFittings(chosen) == Key(0x902));
  m().GetHeader().m_dwFlags = 0;
  // Watch the bits as the type step sees them: the categories and the tube both changed.
  EXPECT_TRUE(command->ApplyPipelineType(false));
  EXPECT_EQ(m().GetHeader().m_dwFlags & 0x22, 0u) << "both handled";
  EXPECT_EQ(m().GetHeader().m_dwFlags & 0x480, 0x480u) << "a category change reloads";
  EXPECT_TRUE(command->AcknowledgeTubeChange());
  m().GetHeader().m_dwFlags = 0x2;
  EXPECT_TRUE(command->ApplyRouteHeader(false));
  EXPECT_EQ(m().GetHeader().m_dwFlags, 0u);
}

// On the pipeline settings page a reference that is no tube refuses the application before
// anything is compared; on another page it does not stop it. The page also resets the bend radius.
TEST_F(SettingsApply, AReferenceThatIsNoTubeRefusesOnTheSettingsPage) {
  for (int page : {1, 2}) {
    SCOPED_TRACE(page);
    TearDown();
    SetUp();
    Build(false);
    S().m_dMinBendRadius = 35;
    TestFields(command).m_dBendRadius = 10;
    RouteWizardRecording().activePage = page;
    m().GetHeader().m_dwFlags = 0x20000000;
    S().m_dWall = 1.5;
    EXPECT_EQ(command->ApplyPipelineType(false), page != 1);
    EXPECT_EQ(Called("UpdateReferencePipes"), page != 1);
    EXPECT_EQ(m().GetHeader().m_dwFlags & 0x10, 0u) << "refused before anything was marked";
    EXPECT_DOUBLE_EQ(TestFields(command).m_dBendRadius, 10.0) << "refused or not on the settings page: radius kept";
    // Without the warning the settings page resets the bend radius to the route's minimal one.
    m().GetHeader().m_dwFlags = 0;
    EXPECT_TRUE(command->ApplyPipelineType(false));
    EXPECT_DOUBLE_EQ(TestFields(command).m_dBendRadius, page == 1 ? 35.0 : 10.0);
    EXPECT_EQ(Logged("ShowLength 35"), page == 1);
    m().GetHeader().m_dwFlags = 0x20000000;
    // The OK of the page: the warning listed, the route committed all the same.
    kytyp::TakeHostCalls();
    RouteWizardRecording().activePage = 1;
    EXPECT_TRUE(command->ApplySettingsPage());
    EXPECT_EQ(Messages(), (std::vector<std::string>{"4|top|Referenced object is not a tube!"}));
    EXPECT_EQ(TestFields(command).m_bCommit, 1);
    EXPECT_EQ(m().GetHeader().m_nState, 1);
  }
}

// A diameter the elbow is not made in: the step fails, 0x8 stays, the warning lists the elbow;
// the next OK tries again and, the elbow now taking the size, succeeds.
TEST_F(SettingsApply, ADiameterAFittingDoesNotTakeIsTriedAgainAtTheNextOk) {
  Build(true);
  for (int i = 0; i < S().m_categories.GetSize(); ++i)
    if (S().m_categories[i].m_nId == 4)
      S().m_categories[i].m_strName = u"Bends";
  S().m_dDiameter = 12;
  m().GetHeader().m_dwFlags = 0x100; // modified: its synchronisation must wait
  m().GetHeader().m_idSketch = Sketch();
  kytyp::TakeHostCalls();
  EXPECT_TRUE(command->ApplySettingsPage());
  const DWORD flags = m().GetHeader().m_dwFlags;
  EXPECT_EQ(flags & 0x8, 0x8u) << "the diameter still to apply";
  EXPECT_EQ(flags & 0x80000000, 0x80000000u);
  EXPECT_EQ(flags & 0x100, 0x100u) << "the later steps did not run";
  EXPECT_FALSE(Called("SyncWithHost"));
  EXPECT_EQ(Messages(), (std::vector<std::string>{"4|top|New pipeline diameter is not supported by some fittings",
                                                  "-1|child|Bends", "1|child|Elbow 90"}));
  EXPECT_DOUBLE_EQ(Param(elbow, u"rDnE1"), 10.0);

  kytyp::SetFixedPartParams({});
  RoutingCommandStandIn().calls.clear();
  EXPECT_TRUE(command->ApplySettingsPage());
  EXPECT_EQ(m().GetHeader().m_dwFlags & 0x80000108u, 0u) << "applied, warning gone, synchronised";
  EXPECT_TRUE(Called("UpdateFittings"));
  EXPECT_TRUE(Called("SyncWithHost"));
  EXPECT_DOUBLE_EQ(Param(elbow, u"rDnE1"), 12.0);
  EXPECT_TRUE(Messages().empty());
}

// SyncModifiedRoute for every combination of force, the route modified (M) and no sketch yet (E).
TEST_F(SettingsApply, AModifiedRouteIsSynchronisedAsForceSays) {
  const struct {
    bool force, modified, noSketch;
    bool syncs;
  } cases[] = {
      {false, false, false, false}, {false, false, true, false}, {false, true, false, true}, {false, true, true, false},
      {true, false, false, false},  {true, false, true, true},   {true, true, false, true},  {true, true, true, true},
  };
  Build(false);
  KyrArray<RoutePointEntry> routePoints;
  KyrArray<RouteSegmentEntry> routeSegments;
  m().GetPointsAndSegments(routePoints, routeSegments);
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string("force ") + (k.force ? "1" : "0") + " M " + (k.modified ? "1" : "0") + " E " +
                 (k.noSketch ? "1" : "0"));
    RouteHeader& header = m().GetHeader();
    header.m_dwFlags = (k.modified ? 0x100u : 0u) | 0x40000000u;
    header.m_idSketch = k.noSketch ? kyrWorkID() : Sketch();
    TestFields(command).m_pointsAfter.Add(RoutePointEntry());
    RoutingCommandStandIn().calls.clear();
    EXPECT_TRUE(command->SyncModifiedRoute(k.force));
    EXPECT_EQ(Called("SyncWithHost"), k.syncs);
    EXPECT_EQ(header.m_dwFlags & 0x100, 0u) << "never left modified";
    // A synchronisation starts from empty lists of what was built and changed: the stale
    // entry is gone and the list holds the route's points as handed to the host.
    EXPECT_EQ(header.m_dwFlags & 0x40000000, k.syncs ? 0u : 0x40000000u);
    EXPECT_EQ(TestFields(command).m_pointsAfter.GetSize(), k.syncs ? routePoints.GetSize() : 1);
    TestFields(command).m_pointsAfter.RemoveAll();
    EXPECT_EQ(command->ApplyPipelineSizes(k.force), true) << "the wizard's name of the same step";
  }
  // A failing synchronisation answers false and keeps the route modified.
  kytyp::SetAssemblyAnswer("syncRouteSketch", std::nullopt, E_FAIL);
  m().GetHeader().m_dwFlags = 0x100;
  m().GetHeader().m_idSketch = Sketch();
  EXPECT_FALSE(command->SyncModifiedRoute(false));
  EXPECT_EQ(m().GetHeader().m_dwFlags & 0x100, 0x100u);
  kytyp::SetAssemblyAnswer("syncRouteSketch", std::nullopt, S_OK);
}

// With 0x200 or 0x800 the kept sketch points take the route's fitting bits and the second list
// is their copy; without, nothing is touched.
TEST_F(SettingsApply, StalePointFlagsAreRefreshedIntoBothLists) {
  Build(false);
  const int cornerBits = static_cast<int>(m().FindPoint(1)->m_dwFlags & KYRROUTE_FITTING_MASK);
  ASSERT_NE(cornerBits, 0) << "the elbow's point carries a fitting bit";
  for (DWORD bits : {0x0u, 0x200u, 0x800u, 0xA00u}) {
    SCOPED_TRACE(bits);
    TestFields(command).m_pointsBefore.RemoveAll();
    TestFields(command).m_pointsAfter.RemoveAll();
    RoutePointEntry entry;
    entry.m_nId = 1;
    entry.m_nFlags = 0;
    TestFields(command).m_pointsBefore.Add(entry);
    m().GetHeader().m_dwFlags = bits | 0x1000;
    EXPECT_TRUE(command->ApplyPointFlags());
    EXPECT_EQ(m().GetHeader().m_dwFlags, 0x1000u);
    EXPECT_EQ(TestFields(command).m_pointsBefore[0].m_nFlags, bits ? cornerBits : 0);
    ASSERT_EQ(TestFields(command).m_pointsAfter.GetSize(), bits ? 1 : 0);
    if (bits) {
      EXPECT_EQ(TestFields(command).m_pointsAfter[0].m_nFlags, cornerBits);
    }
  }
}

// The snapshot holds the route's type, sizes, options, categories and reference pipe; what else
// the wizard keeps in it stays.
TEST_F(SettingsApply, TheSnapshotTakesTheRoutesSettings) {
  Build(false);
  RouteWizardRecording().snapshot.m_strName = u"kept by the page";
  S().m_dMinPipeLength = 250;
  S().m_nSeries = 3;
  S().m_referencePipe.m_dPassage = 7.5;
  EXPECT_TRUE(command->LoadSettingsPage());
  const PipelineSettings& snapshot = RouteWizardRecording().snapshot;
  EXPECT_EQ(snapshot.m_nPipelineType, 1);
  EXPECT_DOUBLE_EQ(snapshot.m_dDiameter, 10.0);
  EXPECT_DOUBLE_EQ(snapshot.m_dWall, 1.0);
  EXPECT_DOUBLE_EQ(snapshot.m_dMinPipeLength, 250.0);
  EXPECT_EQ(snapshot.m_nSeries, 3);
  EXPECT_DOUBLE_EQ(snapshot.m_referencePipe.m_dPassage, 7.5);
  EXPECT_EQ(snapshot.m_categories.GetSize(), S().m_categories.GetSize());
  KyrArray<DbId, const DbId&> tubes;
  ASSERT_TRUE(FindCategoryEntries(snapshot, 1, 1, tubes));
  EXPECT_TRUE(tubes[0] == Key(kTubeElement)) << "the chosen tube";
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(snapshot.m_strName)), u"kept by the page");
}

// The part catalogue: a full reload with an empty cache or 0x40, a recheck with 0x80, else the
// lists only; the answer says whether every joint-end category has a fitting.
TEST_F(SettingsApply, ThePartCatalogueReloadsAsTheBitsAsk) {
  const struct {
    const char* name;
    bool emptyCache;
    DWORD flags;
    const char* page; // the select-armature page's refresh
  } cases[] = {
      {"nothing due", false, 0x0, "RefreshArmatureLists"},
      {"empty cache", true, 0x0, "RefreshArmature"},
      {"reload all", false, 0x40, "RefreshArmature"},
      {"reload the categories", false, 0x80, "RefreshArmature"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    TearDown();
    SetUp();
    Build(false);
    if (k.emptyCache)
      TestFields(command).m_partInfos.RemoveAll();
    m().GetHeader().m_dwFlags = k.flags | 0x4000000;
    EXPECT_TRUE(command->RefreshPartCatalogue()) << "the elbow fits";
    EXPECT_EQ(m().GetHeader().m_dwFlags, 0x4000000u) << "0x40 and 0x80 done";
    EXPECT_TRUE(Logged(k.page));
    EXPECT_TRUE(Logged("UpdateWarningButton"));
    EXPECT_GT(TestFields(command).m_partInfos.GetSize(), 0);
  }
}

// The warning lists: two fittings of one kind give one category message with both below it, each
// with its notification; too long tube paths are numbered from 1, with their segments.
TEST_F(SettingsApply, WarningsListTheirObjectsUnderOneMessagePerCategory) {
  Build(false);
  for (int i = 0; i < S().m_categories.GetSize(); ++i)
    if (S().m_categories[i].m_nId == 4)
      S().m_categories[i].m_strName = u"Bends";
  RouteWarningLists& lists = m().GetWarningLists();
  WarningEntry first, second;
  first.m_idObject = elbow;
  first.m_nValue = 4;
  second.m_idObject = Object(777); // a part that no longer exists: its id's text
  second.m_nValue = 4;
  lists.m_lists[0].Add(first);
  lists.m_lists[1].Add(second);
  IdList run1, run2;
  run1.m_ids.Add(2);
  run2.m_ids.Add(4);
  run2.m_ids.Add(6);
  lists.m_runs.Add(run1);
  lists.m_runs.Add(run2);
  m().GetHeader().m_dwFlags = 0x80000000u | 0x4000000u;
  gRouteNotificationReactor->QueueNotification(RouteNotification()); // an old one, dropped
  kytyp::TakeHostCalls();
  command->ReportWarnings();
  const std::string gone = Utf8(std::u16string(static_cast<const WCHAR*>(KYRVariant(Object(777)).ToString())));
  EXPECT_EQ(Messages(),
            (std::vector<std::string>{"4|top|New pipeline diameter is not supported by some fittings", "-1|child|Bends",
                                      "1|child|Elbow 90", "1|child|" + gone, "1|top|There are too long tube paths",
                                      "1|child|Long tube path 1", "1|child|Long tube path 2"}));
  const auto& queue = gRouteNotificationReactor->GetQueue();
  ASSERT_EQ(queue.GetSize(), 4);
  EXPECT_EQ(queue[0].m_idObject, elbow);
  EXPECT_EQ(queue[1].m_idObject, Object(777));
  for (int i : {0, 1}) {
    EXPECT_EQ(queue[i].m_dwKind, 0x80000000u);
    EXPECT_EQ(queue[i].m_nElementKind, 4);
  }
  EXPECT_EQ(queue[2].m_dwKind, 0x4000000u);
  ASSERT_EQ(queue[2].m_segments.GetSize(), 1);
  EXPECT_EQ(queue[2].m_segments[0], 2);
  ASSERT_EQ(queue[3].m_segments.GetSize(), 2);
  EXPECT_EQ(queue[3].m_segments[1], 6);
}

} // namespace
