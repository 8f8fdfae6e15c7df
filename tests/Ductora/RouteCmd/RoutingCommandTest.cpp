// The routing command's run: refusals before anything is made, the question about a pipeline
// type the catalogue lacks, a new route given up at its start, a stored route without and
// with commit, the two mends (a failing writer, a chunk that cannot be read), the catalogue
// merge and the lost sketch.
//
// Fixtures: L (RouteManagerTestUtil.h) of pipeline type 4, D 20, s 2, sketch shown in the
// active assembly; the catalogue knows type 4 only, so a type-7 copy is one it lacks.

#include "RouteCommandsTestUtil.h"

#include "RouteCmd/kyrCmdPiping.h"
#include "kyrCmdPipingTestAccess.h"

#include <KyTypHost.h>
#include <kywin/testing.h>

#include <algorithm>

namespace routingcommand {

using namespace routecmdtest;

// The catalogue's joint kind 4 "Catalogue steel" in the database: tubes 5 and 7 (5 first),
// bends with 9. The weld joint's own category of joints of tubes (39) is read after them.
void AddCatalogueSteel() {
  // The last part of the path is the joint kind, so 4 is the type that stored L routes can match.
  // Below it, the folder names 1 and 26 are the category ids that the merge test gives its own
  // categories.
  const std::u16string steel = u"KYR System/Pipe_Route_Fittings_References/4";
  ASSERT_TRUE(kytyp::AddDbFolder(steel, u"Catalogue steel", 0));
  ASSERT_TRUE(kytyp::AddDbFolder(steel + u"/1", u"Tubes", 0));
  ASSERT_TRUE(kytyp::AddDbFolder(steel + u"/26", u"Bends", 0));
  // Row order matters: 5 goes in before 7, and the merge test expects the merged tubes in that
  // order although its route lists 7 first.
  const struct {
    const char16_t* folder;
    int key;
  } elements[] = {{u"/1", 5}, {u"/1", 7}, {u"/26", 9}};
  for (const auto& e : elements) {
    kytyp::DbElementImage element;
    // Made with the same KeyOf that the tests put into their entries, so a route entry with
    // KeyOf(5) and this element refer to the same tube.
    element.id = KeyOf(e.key).AsBits();
    element.folder = steel + e.folder;
    // One character is added to the name, so a key must lie between 0 and 9: key 5 gives "Part 5",
    // while 12 would give the character 12 places after '0', which is no digit.
    element.name = u"Part " + std::u16string(1, static_cast<char16_t>(u'0' + e.key));
    element.stamp = 1;
    ASSERT_TRUE(kytyp::AddDbElement(element));
  }
}

// A builder in the form StoreRoute takes. It calls BuildL alone, whereas StoreSteelL7 adds
// SteelPipeline itself and stores the chunks directly.
void SteelL(KyRouteManager& m) { BuildL(m); }

// L stored with pipeline type 7, which the catalogue lacks.
kyrWorkID StoreSteelL7() {
  KyRouteManager m;
  BuildL(m);
  SteelPipeline(m);
  // Set after SteelPipeline, so that 7 stands whatever type that helper leaves in the settings.
  // The chunks are taken afterwards and therefore carry 7.
  m.GetPipelineSettings().m_nPipelineType = 7;
  return StoreChunks(ChunksOf(m));
}

// Tests drive a command through Execute and judge it by three traces: the host call log, the
// chunks stored for the route and the script's list of steps. The script's commit flag decides
// whether a run ends in a write-back or a rollback.
class RoutingCommandTest : public CommandsHost {
protected:
  void SetUp() override {
    CommandsHost::SetUp();
    kytyp::Set3dSiteAvailable(true);
    kytyp::AddAssemblySketch(SketchId());
    // With the sketch reported as shown, a run has something to hide at its start and to show
    // again at its end. The tests that expect two setSketchShown calls depend on this answer.
    kytyp::SetAssemblyAnswer("isSketchShown", std::nullopt, 1);
    AddCatalogueSteel();
  }

  // One run of a fresh command on the entity (a new route for the null id).
  static int Run(const kyrWorkID& entity, int mode = 1) {
    // The command lives for this call alone, so its fields are gone when the result is returned.
    // Tests that check fields after the run build their own command instead.
    kyrCmdPiping command;
    RouteStartRecord start;
    start.m_nMode = mode;
    start.m_idEntity = entity;
    return command.Execute(&start);
  }
  // Gives one string for each call of that name, its arguments joined by commas, so a warning
  // reads "\"Sketch is lost!\",0". Characters are narrowed one by one, which keeps ASCII text
  // intact but no other.
  static std::vector<std::string> Args(const std::vector<kytyp::HostCall>& calls, const std::string& name) {
    std::vector<std::string> out;
    for (const kytyp::HostCall& call : CallsNamed(calls, name)) {
      std::string text;
      for (const std::u16string& arg : call.args)
        text += (text.empty() ? "" : ",") + std::string(arg.begin(), arg.end());
      out.push_back(text);
    }
    return out;
  }
  static size_t Count(const std::vector<kytyp::HostCall>& calls, const std::string& name) {
    return CallsNamed(calls, name).size();
  }
  static size_t RouteEntityCount() {
    // Asks the object manager what exists now instead of reading the call log, so an entity that
    // was made and erased again during a run does not count.
    ObjectQuery query;
    query.m_classIds.Add(CLSID_KyRouteEntity);
    kyrWorkIDArray ids;
    gpKyObjManager->queryObjects(query, ids);
    return static_cast<size_t>(ids.GetSize());
  }
  static KyrStringW SectionText(const WCHAR* name) {
    KyrStringW text;
    IKySettingsSection* section = gpKyContext->getSettingsSection(u"KYR_Ductora");
    // The text is copied into the local string before the section is released, so the result does
    // not depend on the section's lifetime.
    section->getString(name, &text);
    section->release();
    return text;
  }
  static void SetSectionText(const WCHAR* name, const WCHAR* text) {
    IKySettingsSection* section = gpKyContext->getSettingsSection(u"KYR_Ductora");
    section->setString(name, text);
    section->release();
  }
};

// ---- Refusals ----

TEST_F(RoutingCommandTest, AWrongHostOrDocumentKindRefusesBeforeAnEntityIsMade) {
  // The loads column separates two points of refusal that share one result: a wrong host kind ends
  // the run before the catalogue is read, a wrong document type after it.
  const struct {
    const char* name;
    int hostKind;
    int documentType;
    bool loads;
  } cases[] = {
      {"host kind 2", 2, 4, false},
      {"3D document type 2", 1, 2, true},
      {"3D document type 7", 1, 7, true},
  };
  for (const auto& c : cases) {
    // Host kind and document type are both set in each row; otherwise the host kind 2 of the first
    // row would still hold for the document rows.
    kytyp::SetHostKind(c.hostKind);
    kytyp::SetDocument3dType(m_document, c.documentType);
    RoutingCommandStandIn().calls.clear();
    kytyp::ClearHostCalls();
    EXPECT_EQ(Run(kyrWorkID()), static_cast<int>(E_NOTIMPL)) << c.name;
    const auto& calls = RoutingCommandStandIn().calls;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "RunRouting"), 0) << c.name;
    EXPECT_EQ(RouteEntityCount(), 0u) << c.name << ": no entity";
    const auto host = kytyp::TakeHostCalls();
    // The catalogue is read (from the database or, once read, by its entries' ids) or not.
    const bool read = std::any_of(host.begin(), host.end(),
                                  [](const kytyp::HostCall& call) { return call.call.rfind("IKyBrowser::", 0) == 0; });
    EXPECT_EQ(read, c.loads) << c.name;
    // Looks at the creations themselves, because the count of existing entities above would miss
    // one that was made and then erased.
    for (const std::string& made : Args(host, "IKyObjManager::createObject"))
      EXPECT_EQ(made.find("00000001-0015"), std::string::npos) << c.name;
  }
}

// ---- The catalogue ----

// The catalogue is read with the wait cursor shown; one that cannot be read ends the run
// before anything changed: without the root folder silently, without the fittings folder
// with the message naming it.
TEST_F(RoutingCommandTest, ACatalogueThatCannotBeReadEndsTheRunBeforeAnythingChanges) {
  const kyrWorkID route = StoreRoute(SteelL);
  const auto before = StoredChunks(route);
  // Emptied after the route is stored, so the cursor lines collected below come from the run
  // alone.
  kywin::ClearUiLog();
  EXPECT_EQ(Run(route), 0);
  std::vector<std::u16string> cursors;
  for (const std::u16string& line : kywin::TakeUiLog())
    if (line.rfind(u"cursor ", 0) == 0)
      cursors.push_back(line);
  EXPECT_EQ(cursors, (std::vector<std::u16string>{u"cursor wait", u"cursor none"})) << "shown, then the one before";

  // A null message means that the host must show nothing at all; the argument list is then
  // compared with an empty one.
  const struct {
    const char* name;
    std::vector<kytyp::DbFolderImage> folders;
    const char* message;
  } cases[] = {
      {"no root folder", {}, nullptr},
      {"no fittings folder",
       {{u"KYR System", u"KYR System", 0}},
       "\"There is not special folder <Pipe_Route_Fittings_References> in connected database!\",0"},
  };
  for (const auto& c : cases) {
    // The catalogue is kept for the whole process and the run above has already filled it. Without
    // freeing it, the next run would use the entries in memory and not notice the changed
    // database.
    FreeProcessTubeJointCatalogue();
    ASSERT_TRUE(kytyp::SetDbFolders(c.folders, {})) << c.name;
    // Commit is asked for on purpose: if the run went on in spite of the failure, it would write
    // the route back and the comparison with the earlier chunks would show it.
    RoutingCommandStandIn().commit = true;
    RoutingCommandStandIn().calls.clear();
    kytyp::ClearHostCalls();
    monitor::Take();
    EXPECT_EQ(Run(route), static_cast<int>(E_FAIL)) << c.name;
    const auto calls = kytyp::TakeHostCalls();
    EXPECT_EQ(Args(calls, "IKyContext::showMessage"),
              c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{})
        << c.name;
    // A display factor call would mean that the route had already been hidden when the failure was
    // found.
    EXPECT_EQ(Count(calls, "IKyGraphicsObject::setDisplayFactor"), 0u) << c.name;
    EXPECT_EQ(StoredChunks(route), before) << c.name;
    const auto& steps = RoutingCommandStandIn().calls;
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "RunRouting"), 0) << c.name;
    EXPECT_TRUE(HasTrace(MonitorTraces(), "ERRRET : ")) << c.name;
  }
}

// ---- A pipeline type the catalogue lacks ----

TEST_F(RoutingCommandTest, AnUnknownPipelineTypeAsksAndNoLeavesTheDrawingAlone) {
  const kyrWorkID route = StoreSteelL7();
  const auto before = StoredChunks(route);
  // The answer has to be queued before the run, since the message box takes it while Execute is
  // still working.
  kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDNO);
  kytyp::ClearHostCalls();
  EXPECT_EQ(Run(route), 1);
  const auto calls = kytyp::TakeHostCalls();
  EXPECT_EQ(Count(calls, "IKyGraphicsObject::setDisplayFactor"), 0u) << "factor untouched";
  // A No leaves with result 1 and without the rollback that a stored route goes through when its
  // run ends uncommitted.
  EXPECT_EQ(Count(calls, "IKyTransManager::abortTransaction"), 0u);
  EXPECT_EQ(StoredChunks(route), before);
  const auto boxes = kywin::MessageBoxLog();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().text, u"In your database there is not Pipeline type that stored in opening route!\nAll "
                               u"settings will be ignored!\nContinue?");

  // Yes: the run goes on with empty pipeline settings.
  kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDYES);
  // A named command instead of Run, because the settings are read from its fields after Execute
  // has returned.
  kyrCmdPiping command;
  RouteStartRecord start;
  start.m_idEntity = route;
  EXPECT_EQ(command.Execute(&start), 0);
  // Type 0 is also the value for which MergePipelineSettings returns false, so the catalogue adds
  // no categories and the list stays empty.
  EXPECT_EQ(TestFields(command).m_routeManager.GetPipelineSettings().m_nPipelineType, 0);
  EXPECT_EQ(TestFields(command).m_routeManager.GetPipelineSettings().m_categories.GetSize(), 0);
}

// ---- A new route ----

TEST_F(RoutingCommandTest, ANewRouteGivenUpAtItsStartIsErasedAndItsSettingsKept) {
  // Stored before the run so that the new route starts with this caption; the run must leave the
  // same text in the section although the route itself is given up.
  SetSectionText(u"RouteCaption", u"Line 4");
  kytyp::ClearHostCalls();
  EXPECT_EQ(Run(kyrWorkID()), 1);
  const auto calls = kytyp::TakeHostCalls();
  EXPECT_EQ(Count(calls, "IKyObjManager::eraseObjectById"), 1u) << "the new entity is erased";
  // The new entity goes by an erase and not by a rollback, unlike a stored route without commit,
  // which is rolled back once.
  EXPECT_EQ(Count(calls, "IKyTransManager::abortTransaction"), 0u);
  EXPECT_EQ(RouteEntityCount(), 0u);
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(SectionText(u"RouteCaption"))), u"Line 4");
  EXPECT_GT(SectionText(u"PipelineSettings").GetLength(), 0) << "the settings chunk as text";

  // An empty stored caption keeps the route's own.
  SetSectionText(u"RouteCaption", u"");
  EXPECT_EQ(Run(kyrWorkID()), 1);
  // The section held an empty text before this run and holds "Route" after it, which shows that
  // the caption is written back even by a route given up at its start.
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(SectionText(u"RouteCaption"))), u"Route");
}

// ---- A stored route ----

TEST_F(RoutingCommandTest, AStoredRouteWithoutCommitIsShownAgainAndRolledBack) {
  const kyrWorkID route = StoreRoute(SteelL);
  const auto before = StoredChunks(route);
  // Cleared after storing the route, so that the counts below cover the run and not the calls that
  // made the fixture.
  kytyp::ClearHostCalls();
  EXPECT_EQ(Run(route), 0);
  const auto calls = kytyp::TakeHostCalls();
  const std::vector<std::string> factors = Args(calls, "IKyGraphicsObject::setDisplayFactor");
  // Two calls are demanded before either is looked at: the first hides the route with factor 0,
  // the second shows it again with 1.
  ASSERT_EQ(factors.size(), 2u);
  EXPECT_NE(factors[0].find(",0"), std::string::npos) << factors[0];
  EXPECT_NE(factors[1].find(",1"), std::string::npos) << factors[1];
  const std::vector<std::string> shown = Args(calls, "IKy3dAssembly::setSketchShown");
  ASSERT_EQ(shown.size(), 2u);
  // The flag is the last argument, so the last character of the joined text tells hiding from
  // showing.
  EXPECT_EQ(shown[0].back(), '0');
  EXPECT_EQ(shown[1].back(), '1');
  EXPECT_EQ(Count(calls, "IKyTransManager::abortTransaction"), 1u);
  EXPECT_EQ(StoredChunks(route), before);
}

TEST_F(RoutingCommandTest, ACommittedRunWritesTheFiveStreamsAndUpdatesOnlyWhenTheHostWasUpdating) {
  // The param column names the host parameter that is on during the row, and 0 stands for none.
  // One of the two being on is enough to expect the update command after the write-back.
  const struct {
    const char* name;
    int param;
    bool update;
  } cases[] = {{"neither on", 0, false}, {"22604 on", 22604, true}, {"22607 on", 22607, true}};
  // Raised before use, so the three rows run on 2, 3 and 4 January 2025. Each run then has its own
  // time to put into the header.
  WORD day = 1;
  for (const auto& c : cases) {
    const kyrWorkID route = StoreRoute(SteelL);
    const auto before = StoredChunks(route);
    // Both parameters are set in each row, the one that does not match to false, so that nothing
    // is left on from the row before.
    kytyp::SetHostParam(22604, KYRVariant(c.param == 22604));
    kytyp::SetHostParam(22607, KYRVariant(c.param == 22607));
    SYSTEMTIME later{};
    later.wYear = 2025;
    later.wMonth = 1;
    later.wDay = ++day;
    // The clock moves after the route was stored and its chunks were read. The modified time in
    // the written header can therefore differ from the stored one.
    kywin::SetClock(later);
    RoutingCommandStandIn().commit = true;
    kytyp::ClearHostCalls();
    EXPECT_EQ(Run(route), 0) << c.name;
    const auto calls = kytyp::TakeHostCalls();
    EXPECT_EQ(Count(calls, "IKyTransManager::abortTransaction"), 0u) << c.name;
    const std::vector<std::string> commands = Args(calls, "IKyContext::runCommand");
    EXPECT_EQ(commands.size(), c.update ? 1u : 0u) << c.name;
    if (c.update) {
      EXPECT_EQ(commands[0], "\"update\",1,0,0,0") << c.name;
    }
    // The host parameter switched off for the run is on again.
    if (c.param) {
      // Read after the run has ended, so it sees the restored value. The row with 0 has no
      // parameter to restore and is left out.
      EXPECT_TRUE(kytyp::HostParam(c.param)->GetBool()) << c.name;
    }
    const auto after = StoredChunks(route);
    ASSERT_EQ(after.size(), 5u);
    // Chunk 0 is the header and the one compared here, since its modified time must change even
    // when the route's content does not.
    EXPECT_NE(after[0], before[0]) << c.name << ": a new header (modified time)";
    KyRouteManager back;
    ASSERT_TRUE(ReadBack(route, back)) << c.name;
    EXPECT_EQ(back.GetPipelineSettings().m_categories.GetSize(), 3)
        << c.name << ": the catalogue's bends and joints of tubes merged in";
    IKyRouteEntity* entity = FindRouteEntity(route);
    KYRVariant name;
    ASSERT_EQ(entity->GetProperty(u"Name", name), S_OK);
    EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(name.ToString())), u"Route") << c.name;
    // FindRouteEntity hands out a reference, which is given back here once the name has been read.
    entity->Release();
  }
}

// ---- The mends ----

TEST_F(RoutingCommandTest, AFailingWriterEndsAsARunWithoutCommit) {
  const kyrWorkID route = StoreRoute(SteelL);
  const auto before = StoredChunks(route);
  // The run must want to commit, or it would not reach the writer that is made to fail.
  RoutingCommandStandIn().commit = true;
  // The first stream of the write-back cannot be made.
  RoutingCommandStandIn().duringExecute = [](kyrCmdPiping&) { kytyp::StreamFailFromCreation(1); };
  kytyp::ClearHostCalls();
  monitor::Take();
  EXPECT_EQ(Run(route), static_cast<int>(E_OUTOFMEMORY));
  // Creation is allowed again before the checks, so that reading the route back is not hit by the
  // same failure.
  kytyp::StreamFailFromCreation(0);
  const auto calls = kytyp::TakeHostCalls();
  const std::vector<std::string> factors = Args(calls, "IKyGraphicsObject::setDisplayFactor");
  ASSERT_EQ(factors.size(), 2u);
  EXPECT_NE(factors[1].find(",1"), std::string::npos) << "the route is shown again";
  const std::vector<std::string> shown = Args(calls, "IKy3dAssembly::setSketchShown");
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].back(), '1') << "the sketch is shown again";
  // The rollback is what keeps the stored chunks equal to the earlier ones; the result code alone
  // would not prove it.
  EXPECT_EQ(Count(calls, "IKyTransManager::abortTransaction"), 1u);
  EXPECT_EQ(StoredChunks(route), before);
  EXPECT_TRUE(HasTrace(MonitorTraces(), "ERRRET : "));
}

TEST_F(RoutingCommandTest, AStoredChunkThatCannotBeReadEndsTheRunBeforeAnythingChanges) {
  KyRouteManager m;
  BuildL(m);
  SteelPipeline(m);
  std::vector<std::vector<BYTE>> chunks = ChunksOf(m);
  RouteStreamHolder newer = StreamWith({});
  // The chunk is opened with 3 and holds a single integer. The loader refuses it, which gives
  // E_FAIL instead of a route with part of its data.
  newer->beginChunk(3, 0, 0);
  newer->writeInt(1);
  newer->endChunk();
  // Index 1 is the geometry chunk; the other four stay readable, so the refusal can be traced to
  // this one.
  chunks[1] = BytesOf(newer);
  const kyrWorkID route = StoreChunks(chunks);
  RoutingCommandStandIn().commit = true;
  kytyp::ClearHostCalls();
  EXPECT_EQ(Run(route), static_cast<int>(E_FAIL));
  const auto calls = kytyp::TakeHostCalls();
  EXPECT_EQ(Count(calls, "IKyGraphicsObject::setDisplayFactor"), 0u);
  // Loading fails inside the transaction, so there is one abort although the route was not yet
  // hidden and no display factor was set.
  EXPECT_EQ(Count(calls, "IKyTransManager::abortTransaction"), 1u);
  EXPECT_EQ(StoredChunks(route), chunks) << "nothing written back, the newer chunk kept";
  const auto& steps = RoutingCommandStandIn().calls;
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "RunRouting"), 0);

  // An empty chunk is nothing stored: the route loads without its geometry.
  chunks[1].clear();
  const kyrWorkID bare = StoreChunks(chunks);
  // The script still has the commit flag from the run above; it is cleared so that the route
  // without geometry is loaded but not written back.
  RoutingCommandStandIn().commit = false;
  EXPECT_EQ(Run(bare), 0);
}

TEST_F(RoutingCommandTest, ALostSketchIsClearedAndReported) {
  KyRouteManager m;
  BuildL(m);
  SteelPipeline(m);
  kyrWorkID gone{};
  // An id that no object in the fixture was given, so the header refers to a sketch that cannot be
  // found.
  gone.id.Data1 = 0xDEAD;
  m.GetHeader().m_idSketch = gone;
  const kyrWorkID route = StoreChunks(ChunksOf(m));
  kyrCmdPiping command;
  RouteStartRecord start;
  start.m_idEntity = route;
  kytyp::ClearHostCalls();
  EXPECT_EQ(command.Execute(&start), 0);
  // The id is cleared in the loaded route and the run still ends with 0: a lost sketch is reported
  // but does not stop the work.
  EXPECT_TRUE(kyrIsNullWorkID(TestFields(command).m_routeManager.GetHeader().m_idSketch));
  const std::vector<std::string> shown = Args(kytyp::TakeHostCalls(), "IKyContext::showMessage");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "\"Sketch is lost!\",0") << "a warning";
}

// ---- Merging the catalogue's settings ----

TEST_F(RoutingCommandTest, TheMergeKeepsTheRoutesChoicesAndTheirParameters) {
  kyrCmdPiping command;
  // Loaded by hand, because MergePipelineSettings is called here without Execute and takes its
  // entries from the catalogue.
  command.LoadJointCatalogue();
  // A reference to the command's own settings, so the checks after the merge see the merged state
  // and not a copy from before.
  PipelineSettings& route = TestFields(command).m_routeManager.GetPipelineSettings();
  route.m_nPipelineType = 4;
  FittingCategory tubes;
  tubes.m_nId = 1;
  // The route lists 7 before 5, the catalogue 5 before 7. After the merge the order is the
  // catalogue's, but the choice follows the route: 7 was met first and keeps state 1, 5 falls to
  // 0.
  for (int key : {7, 5}) {
    FittingEntry e;
    e.m_idReference = KeyOf(key);
    e.m_nState = 1; // both chosen: only the first keeps it
    tubes.m_entries.Add(e);
  }
  // Parameters go into entry 7 before the category is added to the route. The local category stays
  // at hand for the byte comparison after the merge.
  tubes.m_entries[0].m_pParams->beginChunk(1, 0, 0);
  tubes.m_entries[0].m_pParams->writeInt(42);
  tubes.m_entries[0].m_pParams->endChunk();
  route.m_categories.Add(tubes);
  FittingCategory elbows;
  elbows.m_nId = 26; // no entry chosen
  FittingEntry other;
  other.m_idReference = KeyOf(9);
  other.m_nState = 0;
  elbows.m_entries.Add(other);
  route.m_categories.Add(elbows);
  // The reset flag and a pending change are planted so that the merge has something to clear; with
  // both empty the later checks would prove nothing.
  TestFields(command).m_routeManager.GetHeader().m_dwFlags |= KYRROUTE_PENDING_RESET;
  TestFields(command).m_pendingChange.m_lists[0].Add(3);

  EXPECT_TRUE(command.MergePipelineSettings());
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(route.m_strName)), u"Catalogue steel");
  ASSERT_EQ(route.m_categories.GetSize(), 3) << "tubes, bends, joints of tubes";
  const FittingCategory& merged = route.m_categories[0];
  ASSERT_EQ(merged.m_entries.GetSize(), 2);
  EXPECT_EQ(merged.m_entries[0].m_idReference, KeyOf(5));
  EXPECT_EQ(merged.m_entries[0].m_nState, 0) << "5 was chosen second";
  EXPECT_EQ(merged.m_entries[1].m_nState, 1) << "7 was chosen first";
  EXPECT_EQ(BytesOf(merged.m_entries[1].m_pParams), BytesOf(tubes.m_entries[0].m_pParams)) << "parameters copied";
  EXPECT_EQ(route.m_categories[1].m_entries[0].m_nState, 1) << "none chosen: the first";
  EXPECT_EQ(TestFields(command).m_routeManager.GetHeader().m_dwFlags & KYRROUTE_PENDING_RESET, 0u);
  EXPECT_EQ(TestFields(command).m_pendingChange.m_lists[0].GetSize(), 0) << "the pending change is dropped";
  // The mask joins 0x400, 0x80 and 0x40, and comparing with the full mask requires all three bits.
  // Of these, 0x400 is the one that makes the through-pass test due.
  EXPECT_EQ(TestFields(command).m_routeManager.GetHeader().m_dwFlags & 0x4C0u, 0x4C0u);

  route.m_nPipelineType = 0;
  EXPECT_FALSE(command.MergePipelineSettings());
}

TEST_F(RoutingCommandTest, AStartTubeIsTheOneChosenEntry) {
  kyrCmdPiping command;
  SteelPipeline(TestFields(command).m_routeManager);
  // The chosen tube comes in through the start record. SelectStartTube turns it into states, 1 for
  // the matching entry and 0 for its neighbour.
  TestFields(command).m_startRecord.m_params.m_tubeKey = KeyOf(5);
  EXPECT_TRUE(command.SelectStartTube());
  const FittingCategory& tubes = TestFields(command).m_routeManager.GetPipelineSettings().m_categories[0];
  EXPECT_EQ(tubes.m_entries[0].m_nState, 1);
  EXPECT_EQ(tubes.m_entries[1].m_nState, 0);
  TestFields(command).m_startRecord.m_params.m_tubeKey = KeyOf(8);
  EXPECT_FALSE(command.SelectStartTube()) << "a key the category lacks";
}

// A routing mode hides the built parts of the route and clears the built-parts-shown flag;
// the end of the run shows them again (display factor 1.0) inside the host's batch mode,
// unless the route's fittings are suppressed. Parts never hidden are left alone.
TEST_F(RoutingCommandTest, TheEndOfARunShowsTheBuiltPartsARoutingModeHid) {
  // The values column lists the display values given to the part in order: 0.0 when a routing mode
  // hides it, 1.0 when the end of the run shows it again.
  const struct {
    const char* name;
    bool hide, suppressed;
    std::vector<double> values; // given to the part, in order
  } cases[] = {
      {"hidden by a routing mode", true, false, {0.0, 1.0}},
      {"never hidden", false, false, {}},
      {"fittings suppressed", true, true, {0.0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const kyrWorkID part = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject, {});
    ASSERT_TRUE(kytyp::EditHostObject(part, [](kytyp::EntityImage& image) {
      kytyp::PartImage face = image.part.value_or(kytyp::PartImage());
      face.display = true;
      // Neither 0 nor 1, so a part that no call touched can be told from one that was hidden or
      // shown again.
      face.displayValue = 0.5;
      image.part = face;
    }));
    KyRouteManager m;
    BuildL(m);
    RouteElement element;
    element.m_part.m_nPoint = 1;
    element.m_part.m_nKind = 4;
    element.m_part.m_idObject = part;
    // The part is entered both as a part record and as an element at point 1, and both name the
    // same host object.
    ASSERT_TRUE(m.AddPartRecord(element.m_part));
    ASSERT_TRUE(m.AddElement(element, true));
    const kyrWorkID route = StoreChunks(ChunksOf(m));
    RoutingCommandScript& script = RoutingCommandStandIn();
    script.Reset();
    script.loopResult = 0;
    script.duringExecute = [&](kyrCmdPiping& command) {
      EXPECT_EQ(TestFields(command).m_bBuiltPartsShown, 1);
      if (c.hide) {
        EXPECT_TRUE(command.ReleaseBuiltState(false));
        EXPECT_EQ(TestFields(command).m_bBuiltPartsShown, 0);
      }
      // Set after the hiding, so the suppressed row still gets its 0.0 and then lacks the 1.0 at
      // the end.
      TestFields(command).m_bFittingsSuppressed = c.suppressed ? 1 : 0;
    };
    kytyp::ClearHostCalls();
    EXPECT_EQ(Run(route), 0);
    std::vector<double> values;
    std::vector<std::string> batch;
    for (const kytyp::HostCall& call : kytyp::TakeHostCalls()) {
      if (call.call == "IKyDisplayObject::setDisplayValue")
        values.push_back(std::stod(std::string(call.args.back().begin(), call.args.back().end())));
      // Batch switches and display values share one list, because their order is what the check
      // below needs.
      if (call.call == "IKyNativeGate::setBatchMode" || call.call == "IKyDisplayObject::setDisplayValue")
        batch.push_back(call.call);
    }
    EXPECT_EQ(values, c.values);
    // One value takes three calls: batch on, the value, batch off. Values therefore stand at 3 * i
    // + 1, that is at index 1 for the first and 4 for the second.
    for (size_t i = 0; i < values.size(); ++i)
      EXPECT_EQ(batch.at(3 * i + 1), "IKyDisplayObject::setDisplayValue") << "inside batch mode";
    EXPECT_EQ(kytyp::HostObjectImage(part)->part->displayValue, c.values.empty() ? 0.5 : c.values.back());
    // The installed function refers to this row's locals, so it is dropped before the row ends.
    script.Reset();
  }
}

// A run with no script installed keeps nothing for tests: the loops, the synchronisations,
// the size updates and the applied changes leave no record behind.
TEST_F(RoutingCommandTest, WithoutAScriptTheStepsKeepNoRecords) {
  // The reference is taken while the script is at hand, so its lists can still be read after the
  // recorder has been removed.
  RoutingCommandScript& script = RoutingCommandStandIn();
  script.Reset();
  SetRoutingCommandRecorder(nullptr);
  {
    kyrCmdPiping command;
    // With no assembly the loops and the host synchronisation have nothing to work on and give
    // E_FAIL, yet each step is entered and could have left a record.
    TestFields(command).m_p3dAssembly = static_cast<IKy3dAssembly*>(nullptr);
    EXPECT_EQ(command.RunRouting(), static_cast<int>(E_FAIL)) << "no assembly";
    EXPECT_EQ(command.RouteFromTube(), static_cast<int>(E_FAIL));
    EXPECT_EQ(command.SyncWithHost(), E_FAIL);
    command.UpdateFittings(false);
    command.UpdateReferencePipes();
    PendingPipeChange change;
    command.ApplyNewDiameter(&change);
  }
  EXPECT_EQ(RoutingCommandRecorder(), nullptr);
  RoutingCommandStandIn();
  EXPECT_TRUE(script.runs.empty());
  EXPECT_TRUE(script.calls.empty());
  EXPECT_TRUE(script.syncedPoints.empty());
  EXPECT_TRUE(script.appliedChanges.empty());
}

} // namespace routingcommand
