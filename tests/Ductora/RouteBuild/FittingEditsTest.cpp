// The place-fittings page's edits on built route L (the elbow at point 1 and its two tubes):
// erasing the selected fitting (with a cutting-in: the record goes and the commander hears of
// it), nothing selected, erasing everything (a read-only part stops it whole), erasing the
// tubes, turning the elbow (the turned-over placement and the original alternate), kinds that
// are never turned, the turn sequences, suppressing, editing a joint of tubes through its
// dialog, and recording bend sections.
#include "BuildTestUtil.h"

#include "RouteCmd/kyrCmdPipingJoints.h"
#include "RouteObj/RouteManagerUtil.h"
#include "RouteTools/TubeJointDialog.h"
#include "kyrCmdPipingTestAccess.h"

#include <3dRoute.h>

namespace {

using namespace buildtest;

struct CommanderCall {
  std::string name;
  int point = -1;
};
std::vector<CommanderCall> gCommanderCalls;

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
  HRESULT removeConnection(const kyrWorkID&, int) override { return E_NOTIMPL; }
  HRESULT setCuttingIn(const kyrWorkID&, int point, const kyrWorkID&, int, const kyrWorkID&, const kyrWorkID&,
                       IKyrStream*) override {
    gCommanderCalls.push_back({"setCuttingIn", point});
    return S_OK;
  }
  HRESULT removeCuttingIn(const kyrWorkID&, int point) override {
    gCommanderCalls.push_back({"removeCuttingIn", point});
    return S_OK;
  }
  HRESULT getRouteInfo(const kyrWorkID&, RouteStartParameters&) override { return E_NOTIMPL; }
  HRESULT updateRoute(const kyrWorkID&, const RouteStartParameters&) override { return E_NOTIMPL; }
  static HRESULT Create(IUnknown** out) {
    *out = static_cast<IKyObject*>(new RecordingCommander);
    return S_OK;
  }
};

int gDialogAnswer = IDCANCEL;
int gDialogKind = 0;
int gDialogRuns = 0;
int RunDialog(TubeJointDialog& dialog, HWND, const KyGePoint3d&, const KyGeVector3d&) {
  ++gDialogRuns;
  if (gDialogKind)
    dialog.ChangeKind(gDialogKind);
  return gDialogAnswer;
}

class FittingEdits : public BuildHost {
protected:
  void SetUp() override {
    BuildHost::SetUp();
    gCommanderCalls.clear();
    gDialogAnswer = IDCANCEL;
    gDialogKind = 0;
    gDialogRuns = 0;
    SetTubeJointDialogRunner(RunDialog);
  }
  void TearDown() override {
    SetTubeJointDialogRunner(nullptr);
    BuildHost::TearDown();
  }
  // Route L built: the elbow at point 1 and its two tubes.
  void BuildL() {
    ASSERT_TRUE(command->BuildAll());
    ASSERT_TRUE(m().GetElement(1, elbow, true));
  }
  void SelectElbow() {
    TestFields(command).m_selectedFitting = elbow.m_part;
    TestFields(command).m_nSelectedPoint = 1;
  }
  // The elbow's two workplanes as they lie now.
  std::pair<KyGePoint3d, KyGePoint3d> Ports() {
    EntityParamArray params;
    PipePartPtr part = PartOf(elbow.m_part.m_idObject);
    EntityParam wp1, wp2;
    if (!part || FAILED(part->getParameters(params, 0)) || !params.Lookup(u"WP1", wp1) || !params.Lookup(u"WP2", wp2))
      return {};
    return {wp1.m_point, wp2.m_point};
  }

  RouteElement elbow;
};

TEST_F(FittingEdits, NothingSelectedAndNoPointErasesNothing) {
  BuildL();
  const std::vector<std::u16string> before = DocumentIds();
  const DWORD flags = Header();
  TestFields(command).m_nSelectedPoint = -1;
  EXPECT_FALSE(command->EraseSelectedPointFitting(true));
  EXPECT_EQ(DocumentIds(), before);
  EXPECT_EQ(Header(), flags);
}

// The selected elbow goes with the tubes at its ends; the point loses its fitting bits and the
// header records the erase.
TEST_F(FittingEdits, ErasingTheSelectedElbowTakesItsTubesAndFlags) {
  BuildL();
  SelectElbow();
  EXPECT_TRUE(command->EraseSelectedPointFitting(true));
  RouteElement element;
  EXPECT_FALSE(m().GetElement(1, element, true));
  EXPECT_EQ(Tubes().size(), 0u);
  EXPECT_TRUE(Built().empty());
  EXPECT_EQ(m().FindPoint(1)->m_dwFlags & 0x3BF40, 0u);
  EXPECT_TRUE(Header() & 0x800);
  PartRecord record;
  EXPECT_FALSE(m().GetPartRecord(elbow.m_part.m_idObject, record));
  // Built again, the corner and both runs are made anew.
  EXPECT_TRUE(command->BuildAll());
  EXPECT_EQ(Tubes().size(), 2u);
  ExpectEveryPartKnownOnce();
}

// The corner chosen as a point, not as its elbow, after the tubes are gone: nothing is erased
// and the elbow keeps its bits, so the next build makes the tubes and no second elbow.
TEST_F(FittingEdits, ErasingAtAPointWhoseFittingIsNotSelectedKeepsTheFitting) {
  BuildL();
  ASSERT_TRUE(command->EraseAllTubes());
  const DWORD bits = m().FindPoint(1)->m_dwFlags & 0x3BF40;
  ASSERT_NE(bits, 0u);
  const DWORD header = Header();
  TestFields(command).m_selectedFitting = PartRecord();
  TestFields(command).m_nSelectedPoint = 1;
  EXPECT_FALSE(command->EraseSelectedPointFitting(true));
  EXPECT_EQ(m().FindPoint(1)->m_dwFlags & 0x3BF40, bits);
  EXPECT_EQ(Header() & 0x800, header & 0x800);
  RouteElement element;
  ASSERT_TRUE(m().GetElement(1, element, true));
  EXPECT_EQ(element.m_part.m_idObject, elbow.m_part.m_idObject);
  EXPECT_TRUE(command->BuildAll());
  ASSERT_TRUE(m().GetElement(1, element, true));
  EXPECT_EQ(element.m_part.m_idObject, elbow.m_part.m_idObject);
  EXPECT_EQ(Tubes().size(), 2u);
  ExpectEveryPartKnownOnce();
}

// A point with a cutting-in: erasing its fitting deletes the cutting-in record and tells the
// commander.
TEST_F(FittingEdits, ErasingAtACuttingInDeletesItAndTellsTheCommander) {
  ASSERT_EQ(
      gpKyObjManager->registerClass(CLSID_KyPipelineCommander, RecordingCommander::Create, nullptr, -1, nullptr, 0),
      S_OK);
  command = std::make_unique<kyrCmdPiping>();
  routetest::BuildL(m());
  AllKinds(m());
  Settings();
  BuildL();
  CuttingInRecord cuttingIn;
  cuttingIn.m_nPoint = 1;
  ASSERT_TRUE(m().AddCuttingIn(cuttingIn));
  m().FindPoint(1)->m_dwFlags |= 0x8004;
  SelectElbow();
  EXPECT_TRUE(command->EraseSelectedPointFitting(false));
  EXPECT_FALSE(m().GetCuttingIn(1, cuttingIn));
  ASSERT_EQ(gCommanderCalls.size(), 1u);
  EXPECT_EQ(gCommanderCalls[0].name, "removeCuttingIn");
  EXPECT_EQ(gCommanderCalls[0].point, 1);
  EXPECT_EQ(m().FindPoint(1)->m_dwFlags & 0x3BF40, 0u);
}

// A read-only elbow: the message with its name under it, nothing erased. Otherwise everything
// goes and the records are empty; 0x800 is set, 0x200 and the warning bits are clear.
TEST_F(FittingEdits, EraseAllStopsAtAReadOnlyPartElseEmptiesTheRoute) {
  BuildL();
  const std::vector<std::u16string> before = DocumentIds();
  ASSERT_EQ(gpKyObjManager->setObjectState(elbow.m_part.m_idObject, 0x200), S_OK);
  ASSERT_EQ(PartOf(elbow.m_part.m_idObject)->setPartName(u"Elbow 10"), S_OK);
  kytyp::ClearHostCalls();
  EXPECT_FALSE(command->EraseAllFittings(true));
  EXPECT_EQ(DocumentIds(), before);
  // The host writes the line break escaped.
  EXPECT_EQ(Messages(), (std::vector<std::u16string>{u"\"Can't erase read-only object!\\nElbow 10\""}));
  ASSERT_EQ(gpKyObjManager->resetObjectState(elbow.m_part.m_idObject), S_OK);

  m().GetHeader().m_dwFlags |= 0x80000000 | 0x10000000;
  EXPECT_TRUE(command->EraseAllFittings(true));
  EXPECT_TRUE(Built().empty());
  const RouteFittingData& data = m().GetFittingData();
  EXPECT_TRUE(data.m_partRecords.IsEmpty() && data.m_elements.IsEmpty() && data.m_partLinks.IsEmpty() &&
              data.m_partLinkKeys.IsEmpty() && data.m_tubeJoints.IsEmpty());
  EXPECT_EQ(Header() & (0x800 | 0x200 | 0x80000000 | 0x10000000), 0x800u);
  EXPECT_EQ(m().FindPoint(1)->m_dwFlags & 0x3BF40, 0u);
  ExpectEveryPartKnownOnce();
}

// Erasing the tubes keeps the elbow and its record, and a build makes the tubes again.
TEST_F(FittingEdits, EraseAllTubesKeepsTheFittings) {
  BuildL();
  EXPECT_TRUE(command->EraseAllTubes());
  EXPECT_EQ(Tubes().size(), 0u);
  EXPECT_EQ(Built(), (std::vector<std::u16string>{IdText(elbow.m_part.m_idObject)}));
  EXPECT_TRUE(command->BuildAll());
  EXPECT_EQ(Tubes().size(), 2u);
  ExpectEveryPartKnownOnce();
}

// The elbow at the corner of L: the first turn finds the turned-over placement (its ports
// exchanged), the next the original, and so on.
TEST_F(FittingEdits, TurningTheElbowAlternatesTheTurnedOverAndTheOriginalPlacement) {
  BuildL();
  SelectElbow();
  const auto original = Ports();
  ASSERT_LE(original.first.distanceTo(P(1000, 40)), 1e-6);
  ASSERT_LE(original.second.distanceTo(P(960, 0)), 1e-6);
  for (int click = 1; click <= 4; ++click) {
    SCOPED_TRACE(click);
    EXPECT_TRUE(command->ChangeFittingPlacement());
    const auto now = Ports();
    const bool exchanged = click % 2 == 1;
    EXPECT_LE(now.first.distanceTo(exchanged ? original.second : original.first), 1e-6);
    EXPECT_LE(now.second.distanceTo(exchanged ? original.first : original.second), 1e-6);
  }
}

// Bends, assembled bends and joints are never turned: true, nothing changed; a selection
// without a record cannot be turned.
TEST_F(FittingEdits, KindsThatAreNeverTurnedAnswerTrueUnchanged) {
  BuildL();
  const auto before = Ports();
  for (int kind : {26, 38, 39, 40, 41}) {
    SCOPED_TRACE(kind);
    PartRecord record = elbow.m_part;
    record.m_nKind = kind;
    ASSERT_TRUE(m().AddPartRecord(record));
    SelectElbow();
    EXPECT_TRUE(command->ChangeFittingPlacement());
    const auto now = Ports();
    EXPECT_LE(now.first.distanceTo(before.first), 1e-9);
  }
  TestFields(command).m_selectedFitting = PartRecord();
  EXPECT_FALSE(command->ChangeFittingPlacement());
}

// k(k+1)/2 steps: 90, 270, 180 for 90-degree steps; 45, 135, 270, 90, 315, 225, 180 for the
// 135-degree angle.
TEST(FittingTurns, TheTurnSequencesFollowTheTriangularSteps) {
  EXPECT_EQ(FittingTurnSequence(4), (std::vector<int>{90, 270, 180}));
  EXPECT_EQ(FittingTurnSequence(5), (std::vector<int>{45, 135, 270, 90, 315, 225, 180}));
}

// Showing and hiding the built parts: false without any; else every placed fitting gets the
// display factor 1.0 (shown) or 0.0 (hidden) inside the host's batch mode, and the choice is
// kept in the built-parts-shown flag.
TEST_F(FittingEdits, BuiltPartsAreShownOrHiddenInsideBatchMode) {
  EXPECT_FALSE(command->ReleaseBuiltState(false));
  EXPECT_EQ(TestFields(command).m_bBuiltPartsShown, 0);
  EXPECT_EQ(TestFields(command).m_bFittingsSuppressed, 0) << "the route's suppression is another matter";
  BuildL();
  std::vector<kyrWorkID> parts;
  ForEachValue(TestFields(command).m_routeManager.GetFittingData().m_elements,
               [&](int, const RouteElement& element) { parts.push_back(element.m_part.m_idObject); });
  ASSERT_FALSE(parts.empty());
  for (const kyrWorkID& part : parts)
    ASSERT_TRUE(kytyp::EditHostObject(part, [](kytyp::EntityImage& image) { image.part->display = true; }));
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on);
    kytyp::ClearHostCalls();
    EXPECT_TRUE(command->ReleaseBuiltState(on));
    EXPECT_EQ(TestFields(command).m_bBuiltPartsShown, on ? 1 : 0);
    std::vector<std::string> calls;
    for (const kytyp::HostCall& call : kytyp::HostCalls())
      if (call.call == "IKyNativeGate::setBatchMode" || call.call == "IKyDisplayObject::setDisplayValue")
        calls.push_back(call.call + " " + Utf8(call.args.back()));
    std::vector<std::string> expected{"IKyNativeGate::setBatchMode 1"};
    for (size_t i = 0; i < parts.size(); ++i)
      expected.push_back(std::string("IKyDisplayObject::setDisplayValue ") + (on ? "1" : "0"));
    expected.push_back("IKyNativeGate::setBatchMode 0");
    EXPECT_EQ(calls, expected);
    for (const kyrWorkID& part : parts)
      EXPECT_EQ(kytyp::HostObjectImage(part)->part->displayValue, on ? 1.0 : 0.0);
  }
}

// A joint of tubes edited through its dialog: Cancel changes nothing, OK with another kind
// rebuilds it.
TEST_F(FittingEdits, AJointEditedThroughItsDialogIsRebuiltOnlyOnOk) {
  StraightRoute({0, 500, 1000});
  TubeJointRecord values;
  values.m_nValue = 1;
  ASSERT_TRUE(command->PlaceTubeJoint(1, nullptr, &values, true));
  ASSERT_TRUE(command->BuildAll());
  TestFields(command).m_nSelectedPoint = 1;
  TubeJointRecord joint;
  ASSERT_TRUE(m().GetTubeJoint(1, joint));
  const std::vector<std::u16string> before = DocumentIds();
  EXPECT_FALSE(command->EditPointFittingParameters());
  EXPECT_EQ(gDialogRuns, 1);
  EXPECT_EQ(DocumentIds(), before);

  gDialogAnswer = IDOK;
  gDialogKind = 4;
  EXPECT_TRUE(command->EditPointFittingParameters());
  ASSERT_TRUE(m().GetTubeJoint(1, joint));
  EXPECT_EQ(joint.m_nValue, 4);
  ExpectEveryPartKnownOnce();
}

// A read-only fitting is not erased: the message, false, nothing changed.
TEST_F(FittingEdits, AReadOnlySelectedFittingIsNotErased) {
  BuildL();
  SelectElbow();
  const std::vector<std::u16string> before = DocumentIds();
  ASSERT_EQ(gpKyObjManager->setObjectState(elbow.m_part.m_idObject, 0x200), S_OK);
  kytyp::ClearHostCalls();
  EXPECT_FALSE(command->EraseSelectedPointFitting(true));
  EXPECT_EQ(Messages(), (std::vector<std::u16string>{u"\"Can't erase read-only object!\""}));
  EXPECT_EQ(DocumentIds(), before);
  RouteElement element;
  EXPECT_TRUE(m().GetElement(1, element, true));
  EXPECT_EQ(Header() & 0x800, 0u);
}

// A flange joint edited through the host's editor: a cancel changes nothing; other flanges
// rebuild the joint, and its tubes stay bound and known.
TEST_F(FittingEdits, AFlangeJointEditedThroughTheEditorIsRebuiltWithOtherFlanges) {
  for (ULONGLONG id : {0xF1ull, 0xF3ull})
    kytyp::AddBrowserNode(u"Flange", Key(id),
                          {Txt(u"strTheType", u"vaPipeFlange"), Plane(u"WP1", P(0, 0), KyGeVector3d(-1, 0, 0)),
                           Plane(u"WP2", P(50, 0), KyGeVector3d(1, 0, 0)), Num(u"rDnE2", 10)});
  StraightRoute({0, 500, 1000});
  kytyp::PushFlangeAnswer(kytyp::FlangeAnswer{Key(0xF1), std::nullopt, 0});
  ASSERT_TRUE(command->PlaceFlangeJoint(1, nullptr, nullptr));
  ASSERT_TRUE(command->BuildAll());
  FlangeJointRecord before;
  ASSERT_TRUE(m().GetFlangeJoint(1, before));
  TestFields(command).m_nSelectedPoint = 1;
  const std::vector<std::u16string> ids = DocumentIds();
  kytyp::PushFlangeAnswer(std::nullopt);
  EXPECT_FALSE(command->EditPointFittingParameters());
  EXPECT_EQ(DocumentIds(), ids);

  kytyp::PushFlangeAnswer(kytyp::FlangeAnswer{Key(0xF3), std::nullopt, 0});
  EXPECT_TRUE(command->EditPointFittingParameters());
  FlangeJointRecord after;
  ASSERT_TRUE(m().GetFlangeJoint(1, after));
  EXPECT_FALSE(after.m_data.m_idFlange1 == before.m_data.m_idFlange1);
  EXPECT_EQ(Tubes().size(), 2u);
  ExpectEveryPartKnownOnce();
}

// The elbow edited through the host's part edit. Longer legs (ports 60 from the corner, not
// 40) go back onto the route: ports (1000,60,0) and (940,0,0), both tubes re-pathed to them.
// A cancel changes nothing. An elbow of another bore (rDnE1 12 on a 10 pipeline) cannot go
// back: it is listed as misplaced under its kind and the header gets 0x10000000.
TEST_F(FittingEdits, ACatalogueFittingEditedByTheHostGoesBackOntoTheRoute) {
  BuildL();
  SelectElbow();
  const auto tubes = Tubes();
  const std::vector<std::u16string> ids = DocumentIds();
  const DWORD flags = Header();
  kytyp::QueuePartEditAnswer(std::nullopt);
  EXPECT_FALSE(command->EditPointFittingParameters());
  EXPECT_EQ(Tubes(), tubes);
  EXPECT_EQ(DocumentIds(), ids);
  EXPECT_EQ(Header(), flags);

  kytyp::QueuePartEditAnswer(std::vector<kytyp::ParamImage>{Plane(u"WP1", P(60, 0), KyGeVector3d(1, 0, 0)),
                                                            Plane(u"WP2", P(0, 60), KyGeVector3d(0, 1, 0))});
  EXPECT_TRUE(command->EditPointFittingParameters());
  RouteElement element;
  ASSERT_TRUE(m().GetElement(1, element, true));
  const struct {
    int segment;
    KyGePoint3d port;
    std::vector<KyGePoint3d> tube;
  } expected[] = {{4, P(1000, 60), {P(1000, 60), P(1000, 1000)}}, {2, P(940, 0), {P(0, 0), P(940, 0)}}};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(element.m_ends[i].m_nValue, expected[i].segment);
    EXPECT_TRUE(Near(element.m_ends[i].m_position, expected[i].port, 1e-4));
    const std::vector<KyGePoint3d> path = TubePath(element.m_ends[i].m_idObject);
    ASSERT_EQ(path.size(), 2u);
    for (size_t k = 0; k < 2; ++k)
      EXPECT_TRUE(Near(path[k], expected[i].tube[k], 1e-4));
  }
  EXPECT_EQ(m().GetWarningLists().m_lists[2].GetSize(), 0);
  EXPECT_EQ(Header() & 0x10000000, 0u);
  ExpectEveryPartKnownOnce();

  kytyp::QueuePartEditAnswer(std::vector<kytyp::ParamImage>{Num(u"rDnE1", 12)});
  EXPECT_FALSE(command->EditPointFittingParameters());
  const auto& misplaced = m().GetWarningLists().m_lists[2];
  ASSERT_EQ(misplaced.GetSize(), 1);
  EXPECT_TRUE(misplaced[0].m_idObject == elbow.m_part.m_idObject);
  EXPECT_EQ(misplaced[0].m_nValue, 4);
  EXPECT_EQ(Header() & 0x10000000, 0x10000000u);
  // A second failed edit lists it once.
  kytyp::QueuePartEditAnswer(std::vector<kytyp::ParamImage>{Num(u"rDnE2", 12)});
  EXPECT_FALSE(command->EditPointFittingParameters());
  EXPECT_EQ(m().GetWarningLists().m_lists[2].GetSize(), 1);
}

// With nothing queued the host's part edit is a cancel.
TEST_F(FittingEdits, AnUnansweredPartEditChangesNothing) {
  BuildL();
  SelectElbow();
  const auto tubes = Tubes();
  EXPECT_FALSE(command->EditPointFittingParameters());
  EXPECT_EQ(Tubes(), tubes);
}

// Nothing selected and no point: no edit.
TEST_F(FittingEdits, AnEditWithoutSelectionIsRefused) {
  BuildL();
  TestFields(command).m_nSelectedPoint = -1;
  EXPECT_FALSE(command->EditPointFittingParameters());
}

} // namespace

namespace {

using namespace buildtest;

class RecordParts : public BuildHost {};

// The sections of a bend with two or more are recorded (kind 38, the bend's point) by their
// ids in the assembly; one the assembly does not know is passed over, and the answer tells
// whether the last one was known. A bend of one section records nothing.
TEST_F(RecordParts, SectionsAreRecordedAndAnUnknownOneIsSkipped) {
  const struct {
    const char* name;
    int failing; // the section the assembly does not know, -1 none
    bool answer;
  } cases[] = {{"all known", -1, true}, {"the middle one unknown", 1, true}, {"the last one unknown", 2, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    std::vector<kyrWorkID> sections;
    AssembledBendRecord bend;
    bend.m_nIds[0] = 1;
    for (int i = 0; i < 3; ++i) {
      sections.push_back(Part(90 + i));
      BendSectionRecord section;
      section.m_idSection = sections.back();
      bend.m_sections.Add(section);
    }
    ASSERT_TRUE(m().AddAssembledBend(bend));
    AssembledBendRecord single;
    single.m_nIds[0] = 3;
    BendSectionRecord alone;
    alone.m_idSection = Part(99);
    single.m_sections.Add(alone);
    ASSERT_TRUE(m().AddAssembledBend(single));
    if (c.failing >= 0)
      kytyp::SetAssemblyAnswer("getPartInstance", sections[static_cast<size_t>(c.failing)], E_FAIL);
    EXPECT_EQ(command->RecordPlacedParts(), c.answer);
    for (int i = 0; i < 3; ++i) {
      PartRecord record;
      const bool recorded = m().GetPartRecord(sections[static_cast<size_t>(i)], record);
      EXPECT_EQ(recorded, i != c.failing) << i;
      if (recorded) {
        EXPECT_EQ(record.m_nKind, 38);
        EXPECT_EQ(record.m_nPoint, 1);
      }
    }
    PartRecord record;
    EXPECT_FALSE(m().GetPartRecord(alone.m_idSection, record));
    TearDown();
  }
}

// With no fitting selected, erasing at the selected point takes the tubes that start or end
// there and keeps the fitting.
TEST_F(RecordParts, ErasingAtAPointWithoutAFittingTakesItsTubes) {
  ASSERT_TRUE(command->BuildAll());
  RouteElement elbow;
  ASSERT_TRUE(m().GetElement(1, elbow, true));
  TestFields(command).m_selectedFitting = PartRecord();
  TestFields(command).m_nSelectedPoint = 3;
  EXPECT_TRUE(command->EraseSelectedPointFitting(false));
  const auto tubes = Tubes();
  ASSERT_EQ(tubes.size(), 1u);
  EXPECT_EQ(tubes.begin()->first, u"0 1 2 2 -1 1");
  EXPECT_TRUE(m().GetElement(1, elbow, true));
  ExpectEveryPartKnownOnce();
}

} // namespace
