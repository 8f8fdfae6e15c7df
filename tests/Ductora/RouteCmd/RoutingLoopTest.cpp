// The routing loop: one pass per mode with the user's picks queued on the stand-in host, the
// start of a new route, the pick options, the branch distance read from its dimension text
// (with the mend: only a finite number strictly inside the segment splits) and the route
// from a tube.
//
// Unless a case says otherwise: L (points 0 (0,0,0), 1 (1000,0,0), 3 (1000,1000,0), lines 2
// and 4), minimal straight length 40, the wizard's recording double shown, mode 6.

#include "RouteCommandsTestUtil.h"

#include "RouteCmd/kyrCmdPiping.h"
#include "kyrCmdPipingTestAccess.h"
#include "RouteDlg/RouteWizardRecorder.h"
#include "RouteTools/TubeJointCatalogue.h"

#include <KyTypHost.h>
#include <kywin/testing.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace routingloop {

using namespace routecmdtest;

// The recording double, with a hook for the moment the input monitor shows the popup (the
// user then types into the branch dimension).
class HookedWizard final : public RouteWizardCallbacks {
public:
  // Calls pass to an inner recorder that writes into the shared recording, so tests read
  // RouteWizardRecording() and need no access to this object.
  HookedWizard() : m_inner(RouteWizardRecording()) {}
  // Empty unless a test sets it, which is why ShowForDimension tests it before the call.
  std::function<void()> onPopupShown;

  bool CreateWizard(HWND p, int page) override { return m_inner.CreateWizard(p, page); }
  void DestroyWizard() override { m_inner.DestroyWizard(); }
  bool IsWizardVisible() override { return m_inner.IsWizardVisible(); }
  HWND GetWizardWindow() override { return m_inner.GetWizardWindow(); }
  // The one answer that is not passed on. The page is fixed at 2, and the test of the OK button
  // finds this number as the state in the route's header.
  int GetActivePage() override { return 2; }
  int GetWizardState() override { return m_inner.GetWizardState(); }
  void GetSettingsSnapshot(PipelineSettings& s) override { m_inner.GetSettingsSnapshot(s); }
  void SetSettingsSnapshot(const PipelineSettings& s) override { m_inner.SetSettingsSnapshot(s); }
  bool UpdateWarningButton(DWORD f) override { return m_inner.UpdateWarningButton(f); }
  void SetMode(int mode) override { m_inner.SetMode(mode); }
  void ToggleShowAllUcs() override { m_inner.ToggleShowAllUcs(); }
  void ToggleShowAllDimensions() override { m_inner.ToggleShowAllDimensions(); }
  void UpdatePointInfo() override { m_inner.UpdatePointInfo(); }
  void ShowDirection(double x, double y, double z) override { m_inner.ShowDirection(x, y, z); }
  void ShowCoordinates(double l, double a) override { m_inner.ShowCoordinates(l, a); }
  void ShowLength(double l, bool e) override { m_inner.ShowLength(l, e); }
  void UncheckCoordinateButtons() override { m_inner.UncheckCoordinateButtons(); }
  void UpdateOptionButtons() override { m_inner.UpdateOptionButtons(); }
  void UpdateUndoButtons() override { m_inner.UpdateUndoButtons(); }
  void SetBasePlaneXY() override { m_inner.SetBasePlaneXY(); }
  void SetBasePlaneXZ() override { m_inner.SetBasePlaneXZ(); }
  void SetBasePlaneYZ() override { m_inner.SetBasePlaneYZ(); }
  void SetAxisDirectionX() override { m_inner.SetAxisDirectionX(); }
  void SetAxisDirectionY() override { m_inner.SetAxisDirectionY(); }
  void SetAxisDirectionZ() override { m_inner.SetAxisDirectionZ(); }
  bool IsButtonChecked(int id) override { return m_inner.IsButtonChecked(id); }
  void SetButtonChecked(int id, bool c) override { m_inner.SetButtonChecked(id, c); }
  double GetEditValue(int id) override { return m_inner.GetEditValue(id); }
  bool CreatePopup(HWND p) override { return m_inner.CreatePopup(p); }
  bool ShowForDimension(bool show) override {
    // The inner call comes first, so the popup is already recorded as shown when the hook runs.
    // The hook ends before the return, so text it types is in place when the monitor goes on.
    const bool shown = m_inner.ShowForDimension(show);
    if (show && onPopupShown)
      onPopupShown();
    return shown;
  }
  bool IsPopupVisible() override { return m_inner.IsPopupVisible(); }
  void SetPopupPosition(POINT p) override { m_inner.SetPopupPosition(p); }
  void SetValueText(const WCHAR* t) override { m_inner.SetValueText(t); }
  void UpdateLayout() override { m_inner.UpdateLayout(); }
  bool IsMeasureDown() override { return m_inner.IsMeasureDown(); }
  double GetPopupValue() override { return m_inner.GetPopupValue(); }
  void UpdateBendRadius() override { m_inner.UpdateBendRadius(); }
  void FillParameterList() override { m_inner.FillParameterList(); }
  void SetFittingMode(int m) override { m_inner.SetFittingMode(m); }
  bool ChooseFitting(int p, int& k, DbId& key) override { return m_inner.ChooseFitting(p, k, key); }
  void UpdateButtons(bool e) override { m_inner.UpdateButtons(e); }
  void RefreshArmature() override { m_inner.RefreshArmature(); }
  void RefreshArmatureLists() override { m_inner.RefreshArmatureLists(); }

private:
  RouteWizardRecorder m_inner;
};

// Each test gets a command with graphics, input monitor and wizard ready and the route L loaded. A
// test queues picks, runs RunLoopStep for one pass and then looks at the mode, the route and the
// recorded calls.
class RoutingLoopTest : public CommandsHost {
protected:
  void SetUp() override {
    CommandsHost::SetUp();
    RouteWizardRecording().Reset();
    // These settings are global to the process and are put back to the same values in TearDown, so
    // that one test's step does not change the next one's picks.
    PipeDisplaySettings.routingSwitch = false;
    PipeDisplaySettings.routingStep = 0.0;
    c = std::make_unique<kyrCmdPiping>();
    auto wizard = std::make_unique<HookedWizard>();
    // The plain pointer is taken before the move, since the command owns the wizard from then on.
    // It is good for as long as the command keeps that wizard.
    hooked = wizard.get();
    TestFields(c).m_pWizard = std::move(wizard);
    TestFields(c).m_pWizard->CreateWizard(nullptr, 0);
    ASSERT_EQ(c->InitGraphics(), S_OK);
    ASSERT_EQ(c->StartInputMonitor(), S_OK);
    BuildL(M());
    ASSERT_TRUE(M().ShowAll(true));
    PipelineSettings& settings = M().GetPipelineSettings();
    settings.m_dMinStraight = 40.0;
    settings.m_dMinBendRadius = 20.0;
    TestFields(c).m_dBendRadius = 20.0;
    RoutingState& s = TestFields(c).m_state;
    s.m_ucsX = KyGeVector3d(1, 0, 0);
    s.m_ucsY = KyGeVector3d(0, 1, 0);
    s.m_ucsZ = KyGeVector3d(0, 0, 1);
    // Point 3 is the end of L at (1000,1000,0) and segment 4 leads to it, so routing would go on
    // from the free end.
    s.m_nCurrentPoint = 3;
    s.m_nCurrentSegment = 4;
    s.m_nMode = 6;
    s.m_nPreviousMode = 6;
    // The set-up registers the monitor and draws the route; clearing the log here lets the tests
    // count calls from zero.
    kytyp::ClearHostCalls();
  }
  void TearDown() override {
    // Picks that a test queued but did not use are taken out, or the next test would receive them
    // as its own answers.
    while (kywin::TakeAnswer(kywin::AnswerKind::Pick))
      ;
    // The command goes before the host is torn down, because its graphics and monitor belong to
    // that host.
    c.reset();
    PipeDisplaySettings.routingSwitch = false;
    PipeDisplaySettings.routingStep = 0.0;
    CommandsHost::TearDown();
  }
  void Renew() {
    // A full tear-down and set-up between table rows. Whatever a row changes has to be set after
    // this call, and the hooked pointer then refers to the new wizard.
    TearDown();
    SetUp();
  }
  // Goes through the present command, so after Renew it gives the new command's route; a reference
  // kept from before would refer to a destroyed one.
  KyRouteManager& M() { return TestFields(c).m_routeManager; }
  kyrWorkID SegmentGraphics(int id) { return M().FindSegment(id)->m_idGraphics; }
  static void Queue(kytyp::PickAnswer::Kind kind, const std::u16string& text) {
    const std::optional<kytyp::PickAnswer> answer = kytyp::ParsePickAnswer(kind, text);
    // A failed assertion leaves this helper but not the test, so a text that does not parse queues
    // nothing and the checks after the pass show the loss.
    ASSERT_TRUE(answer.has_value()) << std::string(text.begin(), text.end());
    kytyp::PushPick(*answer);
  }
  static void QueueCancel() { Queue(kytyp::PickAnswer::Cancel, u""); }
  // The branch segment 2 under the cursor at x, then picked there.
  void QueueBranchPick(double x) {
    const std::u16string object = std::u16string(static_cast<const WCHAR*>(KYRVariant(SegmentGraphics(2)).ToString()));
    // The cursor point lies 30 above the segment's line, so the place on the segment has to be
    // worked out from the pick and is not simply the picked point.
    const std::u16string at = u"p=" + Num(x) + u",30,0";
    Queue(kytyp::PickAnswer::Object, u"o=" + object + u" g=256 s=0,0,0 e=1000,0,0 " + at);
  }
  static std::u16string Num(double v) {
    // The fraction is cut off, so 512.0 gives "512" and 12.5 would give "12". The picks here use
    // whole coordinates.
    const std::string s = std::to_string(static_cast<int>(v));
    return std::u16string(s.begin(), s.end());
  }
  size_t PointCount() { return static_cast<size_t>(M().GetPointCount()); }
  std::vector<std::string> Prompts() {
    std::vector<std::string> out;
    // Taking the calls empties the host log: a second call reports newer prompts alone, and other
    // calls from the same pass are gone as well.
    for (const kytyp::HostCall& call : CallsNamed(kytyp::TakeHostCalls(), "IEntityMonitor::getInput"))
      out.push_back(std::string(call.args[0].begin(), call.args[0].end()));
    return out;
  }

  std::unique_ptr<kyrCmdPiping> c;
  HookedWizard* hooked = nullptr;
};

// ---- One pass per mode ----

TEST_F(RoutingLoopTest, CancelsGoWhereTheModeSays) {
  // Previous is the mode a cancel may return to and expected the mode after one pass. Mode 30
  // shows that the two can differ: it goes to 4 although the mode before was 6.
  const struct {
    const char* name;
    int mode;
    int previous;
    int expected;
  } cases[] = {
      {"6: nothing", 6, 15, 6},
      {"12: the mode before", 12, 15, 15},
      {"7: back", 7, 6, 6},
      {"9: back", 9, 6, 6},
      {"10: nothing", 10, 6, 10},
      {"13: back", 13, 6, 6},
      {"14: back", 14, 6, 6},
      {"15: back", 15, 6, 6},
      {"19: back", 19, 6, 6},
      {"20: back", 20, 6, 6},
      {"21: back", 21, 6, 6},
      {"22: back", 22, 6, 6},
      {"25: back", 25, 6, 6},
      {"27: back", 27, 6, 6},
      {"28: back", 28, 6, 6},
      {"30: fittings page", 30, 6, 4},
      {"24: nothing", 24, 6, 24},
      {"2: nothing", 2, 6, 2},
      {"23: back, adjusted", 23, 8, 6},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Renew();
    // Set straight into the state, without the steps that normally lead to the mode, so the row
    // tests the cancel and nothing before it.
    TestFields(c).m_state.m_nMode = k.mode;
    TestFields(c).m_state.m_nPreviousMode = k.previous;
    QueueCancel();
    c->RunLoopStep();
    EXPECT_EQ(TestFields(c).m_state.m_nMode, k.expected);
    EXPECT_EQ(PointCount(), 3u) << "the route as it was";
    // The opposite of WithoutAWizardACancelEndsTheLoop, where the same cancel sets the finish
    // flag.
    EXPECT_EQ(TestFields(c).m_bFinish, 0) << "the wizard is shown: a cancel does not end the loop";
  }
}

TEST_F(RoutingLoopTest, EachModeAsksWithItsPrompt) {
  // The host log writes text arguments in quotes, so the expected prompts carry them too.
  const struct {
    int mode;
    const char* prompt;
  } cases[] = {
      {6, "\"Select length\""},
      {7, "\"Select point that route should be pass through\""},
      {8, "\"Move point along selected axis\""},
      {9, "\"Select plane that route should be pass along\""},
      {10, "\"Move plane at needed distance from selected plane\""},
      {11, "\"Build route to selected plane\""},
      {12, "\"Select turn angle\""},
      {13, "\"Select straight route segment\""},
      {14, "\"Select direction\""},
      {15, "\"Select route point\""},
      {20, "\"Select arc route segment\""},
      {23, "\"Select Sketch3D\""},
      {24, "\"Build Coil segment\""},
      {25, "\"Select new XY-plane\""},
      {26, "\"Select new X-axis\""},
      {28, "\"Select dimension\""},
      {35, "\"Select fitting at route point\""},
      {3, "\" XYZ\""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.mode);
    Renew();
    TestFields(c).m_state.m_nMode = k.mode;
    // A cancel is a valid answer in each of these modes, so the pass ends after its first question
    // and the log holds one prompt.
    QueueCancel();
    c->RunLoopStep();
    const std::vector<std::string> prompts = Prompts();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0], k.prompt);
  }
}

TEST_F(RoutingLoopTest, Mode7GoesTo8OnlyAfterAValidPick) {
  // A bare point with nothing under it is no valid target.
  TestFields(c).m_state.m_nMode = 7;
  // The pick has a place but no kind of hit and no normal, so the mode stays at 7 and asks again
  // on the next pass.
  Queue(kytyp::PickAnswer::Point, u"p=500,500,0");
  c->RunLoopStep();
  EXPECT_EQ(TestFields(c).m_state.m_nMode, 7);
  // A face is: its hit and its normal.
  Queue(kytyp::PickAnswer::Point, u"p=1500,500,0 g=65536 n=0,0,1");
  c->RunLoopStep();
  EXPECT_EQ(TestFields(c).m_state.m_nMode, 8);
  // The mode left behind is kept as the previous one, which is where a later cancel can find it.
  EXPECT_EQ(TestFields(c).m_state.m_nPreviousMode, 7);
}

// Mode 35 keeps the picked fitting as the selected one and hands the page back to mode 4
// with its buttons; a cancelled pick keeps the selection as it was.
TEST_F(RoutingLoopTest, Mode35SelectsThePickedFitting) {
  PartRecord fitting;
  fitting.m_idObject.id.Data1 = 0x51;
  fitting.m_nKind = 4;
  fitting.m_nPoint = 1;
  // The record has to be in the route before the pick: the pick brings an object id, and kind and
  // point are found through it.
  ASSERT_TRUE(M().AddPartRecord(fitting));
  // A point selection is planted so that the check for -1 proves the fitting pick clears it.
  TestFields(c).m_nSelectedPoint = 7;
  TestFields(c).m_state.m_nMode = 35;
  RouteWizardRecording().Reset();
  const std::u16string object = std::u16string(static_cast<const WCHAR*>(KYRVariant(fitting.m_idObject).ToString()));
  Queue(kytyp::PickAnswer::Object, u"o=" + object + u" p=1000,0,0");
  c->RunLoopStep();
  EXPECT_TRUE(TestFields(c).m_selectedFitting.m_idObject == fitting.m_idObject);
  EXPECT_EQ(TestFields(c).m_selectedFitting.m_nKind, 4);
  EXPECT_EQ(TestFields(c).m_selectedFitting.m_nPoint, 1);
  EXPECT_EQ(TestFields(c).m_nSelectedPoint, -1);
  EXPECT_EQ(TestFields(c).m_state.m_nMode, 4);
  // Bound to the recorder's own list, so after the second Reset the same name shows the calls of
  // the cancelled pass.
  const auto& calls = RouteWizardRecording().calls;
  EXPECT_NE(std::find(calls.begin(), calls.end(), "UpdateButtons true"), calls.end());

  TestFields(c).m_state.m_nMode = 35;
  RouteWizardRecording().Reset();
  QueueCancel();
  c->RunLoopStep();
  EXPECT_TRUE(TestFields(c).m_selectedFitting.m_idObject == fitting.m_idObject);
  EXPECT_EQ(TestFields(c).m_state.m_nMode, 4);
  // A cancel returns to mode 4 as well, but passes false for the buttons, while the selected
  // fitting stays what the first pick made it.
  EXPECT_NE(std::find(calls.begin(), calls.end(), "UpdateButtons false"), calls.end());
}

TEST_F(RoutingLoopTest, TheObjectPickOptionFollowsTheMode) {
  // The on column is the lowest bit of the pick options. SetUp has already registered the monitor
  // with it on, so the modes that want it need no new registration and the others need one.
  const struct {
    int mode;
    bool on;
  } cases[] = {{3, true}, {4, true}, {7, true}, {35, true}, {6, false}, {13, false}, {28, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.mode);
    Renew();
    // Registered with the option on at the start.
    TestFields(c).m_state.m_nMode = k.mode;
    QueueCancel();
    c->RunLoopStep();
    const std::vector<kytyp::HostCall> sinks = CallsNamed(kytyp::TakeHostCalls(), "IEntityMonitor::setSink");
    EXPECT_EQ(sinks.size(), k.on ? 0u : 1u) << "registered again only when the option changes";
    EXPECT_EQ(TestFields(c).m_pickOptions.m_nOptions & 1, k.on ? 1 : 0);
  }
}

TEST_F(RoutingLoopTest, LargeModelsAddOptions) {
  // A type-4 model, or the host parameter 1051 on: +0x30 on the host's 0x101.
  const struct {
    // The two conditions are tested apart: 0x101 + 0x30 gives 0x131 for a type-4 model as well as
    // for the host parameter alone.
    const char* name;
    int type;
    bool param;
    int options;
  } cases[] = {{"type 1", 1, false, 0x101}, {"type 4", 4, false, 0x131}, {"1051 on", 1, true, 0x131}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Renew();
    kytyp::SetDocument3dType(m_document, k.type);
    kytyp::SetHostParam(1051, KYRVariant(k.param));
    // SetUp has started the monitor once with the default document, and the options are worked out
    // at the start. It is started again here so that they follow the type and parameter just set.
    ASSERT_EQ(c->StartInputMonitor(), S_OK);
    EXPECT_EQ(TestFields(c).m_pickOptions.m_nOptions, k.options);
    EXPECT_EQ(TestFields(c).m_pickOptions.m_wFlags, 0x0101);
  }
}

// ---- Modes 13 and 22: the branch distance ----

TEST_F(RoutingLoopTest, BranchDistanceTexts) {
  // A comma counts as a decimal point and blanks around the number are dropped, but the rest must
  // be one finite number: 1e999 overflows and is refused. A negative value is read, since the
  // range is judged when the segment is split.
  const struct {
    const char16_t* text;
    bool read;
    double value;
  } cases[] = {
      {u"490.0", true, 490.0}, {u"490,0", true, 490.0}, {u" 12.5 ", true, 12.5}, {u"-3", true, -3.0},
      {u"abc", false, 0},      {u"", false, 0},         {u"12abc", false, 0},    {u"1e999", false, 0},
      {u"nan", false, 0},      {u"inf", false, 0},      {u"1,2,3", false, 0},
  };
  for (const auto& k : cases) {
    double value = 0.0;
    const std::u16string text = k.text;
    EXPECT_EQ(kyrCmdPiping::ReadBranchDistance(text.c_str(), value), k.read) << std::string(text.begin(), text.end());
    // The value has a meaning only after a successful read, so refused texts are checked by the
    // result alone.
    if (k.read) {
      EXPECT_DOUBLE_EQ(value, k.value);
    }
  }
}

TEST_F(RoutingLoopTest, ABranchSplitsWhereItsDimensionReads) {
  // The branch dimension measured from the end (switch off): at x 510 it reads "490.0"; the user
  // may type over it.
  const struct {
    // The typed length counts back from the end at x 1000: 250 splits at 750. Lengths of 0, 1000
    // and 1500 leave no two parts of the segment. After a split mode 13 moves on to 14, while 22
    // stays for the next branch.
    const char* name;
    int mode;
    const char16_t* typed; // null: as the monitor wrote it
    bool split;
    double at;
    int after;
  } cases[] = {
      {"as shown", 13, nullptr, true, 510, 14},
      {"490,0 as 490.0", 13, u"490,0", true, 510, 14},
      {"250 from the end", 22, u"250", true, 750, 22},
      {"abc: no pick", 13, u"abc", false, 0, 13},
      {"not finite", 22, u"1e400", false, 0, 22},
      {"on the end", 13, u"0", false, 0, 13},
      {"the whole segment", 13, u"1000", false, 0, 13},
      {"past the start", 13, u"1500", false, 0, 13},
      {"strictly inside by less than the tolerance", 13, u"0.00005", false, 0, 13},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Renew();
    TestFields(c).m_state.m_nMode = k.mode;
    TestFields(c).m_state.m_nPreviousMode = 6;
    if (k.typed) {
      const std::u16string typed = k.typed;
      // Set after Renew, because the wizard of the row before is gone. The text is captured by
      // value, so the hook does not depend on the local that holds it.
      hooked->onPopupShown = [this, typed] {
        kyrGeomEntArray& dims = *c->PreviewArray(RPI_MEASURE_DIMENSIONS);
        // Stands in for the user typing: the dimension's text is replaced while the popup is
        // shown, and the loop reads its distance from this text and not from the cursor.
        dims[1].setDimText(typed.c_str());
      };
    }
    PipeDisplaySettings.routingSwitch = true;
    // With a step of 5 the cursor at 512 is taken to 510, so the dimension shows 1000 - 510 = 490
    // when nothing is typed.
    PipeDisplaySettings.routingStep = 5.0;
    QueueBranchPick(512);
    c->RunLoopStep();
    EXPECT_EQ(TestFields(c).m_state.m_nMode, k.after);
    // A split adds one point to the three of L; a refused distance must leave the route unchanged,
    // not just the mode.
    EXPECT_EQ(PointCount(), k.split ? 4u : 3u);
    if (k.split) {
      KyRouteSegment first;
      // Segment 2 keeps its id for the part from the start to the new point, so its end b is where
      // the split was made.
      ASSERT_TRUE(M().GetSegment(2, first));
      KyGePoint3d a, b;
      ASSERT_TRUE(first.m_geometry.getLine(a, b));
      EXPECT_TRUE(Near(b, P(k.at, 0))) << b.x;
    }
  }
}

// ---- The start of a new route and the whole run ----

TEST_F(RoutingLoopTest, TheStartPickTakesThePointAndTheBaseSystem) {
  // The old command is destroyed before the new one is built; a plain assignment would have both
  // alive for a moment. The new one has neither route nor wizard, as at the start of a new route.
  c.reset();
  c = std::make_unique<kyrCmdPiping>();
  ASSERT_EQ(c->InitGraphics(), S_OK);
  ASSERT_EQ(c->StartInputMonitor(), S_OK);
  Queue(kytyp::PickAnswer::Point, u"p=10,20,30");
  EXPECT_EQ(c->SelectRouteStart(), 0);
  EXPECT_TRUE(Near(TestFields(c).m_state.m_ucsOrigin, P(10, 20, 30)));
  KyGePoint3d origin;
  KyGeVector3d x, y, z;
  M().GetBaseCoordinateSystem(origin, x, y, z);
  EXPECT_TRUE(Near(origin, P(10, 20, 30)));
  // The axes are added to the zero point because the comparison is made between points; each sum
  // is the tip of its axis.
  EXPECT_TRUE(Near(KyGePoint3d() + x, P(1, 0, 0)) && Near(KyGePoint3d() + z, P(0, 0, 1)));
  const std::vector<std::string> prompts = Prompts();
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0], "\"Select route start (Press CTRL for reverse direction)\"");

  QueueCancel();
  EXPECT_EQ(c->SelectRouteStart(), 1);
  // The flag lets the caller tell a cancelled start from other ends of the run; the result 1 goes
  // with it.
  EXPECT_EQ(TestFields(c).m_bStartCancelled, 1);
  // Without its monitor the command cannot ask, and the failure must come back as E_FAIL and not
  // as a cancel.
  TestFields(c).m_pMonitor.Release();
  EXPECT_EQ(c->SelectRouteStart(), static_cast<int>(E_FAIL)) << "no monitor";
}

TEST_F(RoutingLoopTest, RequestStopAndOkEndTheLoop) {
  // OK: the header takes the page, point and segment; commit and finish are set.
  EXPECT_TRUE(c->ApplySettingsPage());
  EXPECT_EQ(TestFields(c).m_bCommit, 1);
  EXPECT_EQ(TestFields(c).m_bFinish, 1);
  // The page comes from the wizard's fixed answer 2; point 3 and segment 4 come from the state
  // that SetUp filled.
  EXPECT_EQ(M().GetHeader().m_nState, 2);
  EXPECT_EQ(M().GetHeader().m_nCurrentPoint, 3);
  EXPECT_EQ(M().GetHeader().m_nCurrentSegment, 4);
  // A pick may still be waiting when OK is pressed, and the loop sees the finish flag after that
  // pick has been ended.
  EXPECT_EQ(CallsNamed(kytyp::TakeHostCalls(), "IEntityMonitor::cancelPick").size(), 1u);

  Renew();
  c->RequestStop();
  // Stopping sets the finish flag as OK does, but leaves commit at 0, so the run ends without
  // writing the route back.
  EXPECT_EQ(TestFields(c).m_bFinish, 1);
  EXPECT_EQ(TestFields(c).m_bCommit, 0);

  // A pick ended by Enter applies the settings before the next pick.
  Renew();
  Queue(kytyp::PickAnswer::Enter, u"");
  // Enter is only noted in this pass. The settings are applied at the start of the next one, which
  // is why that pass needs no queued answer.
  c->RunLoopStep();
  EXPECT_EQ(TestFields(c).m_bFinish, 0);
  c->RunLoopStep();
  EXPECT_EQ(TestFields(c).m_bCommit, 1);
  EXPECT_EQ(TestFields(c).m_bFinish, 1);
}

TEST_F(RoutingLoopTest, WithoutAWizardACancelEndsTheLoop) {
  // This destroys the hooked wizard too, so the fixture's pointer to it must not be used for the
  // rest of the test.
  TestFields(c).m_pWizard.reset();
  QueueCancel();
  c->RunLoopStep();
  EXPECT_EQ(TestFields(c).m_bFinish, 1);
}

} // namespace routingloop

namespace routingloop {

// ---- Through-pass categories ----

TEST_F(RoutingLoopTest, ThroughPassCategoriesNeedAFittingWithAllPortsOfOneSize) {
  // Each fitting is listed by its port sizes (NaN: the port has no size).
  const double none = std::nan("");
  const struct {
    const char* name;
    int kind;
    // One inner list is one fitting. A category passes as soon as one of its chosen fittings has
    // equal sizes at its ports, so 20/16 followed by 20/20 passes although the first does not.
    std::vector<std::vector<double>> fittings; // chosen entries in order
    bool due;
    bool passes;
  } cases[] = {
      {"angle 20/16", 5, {{20, 16}}, true, false},
      {"angle 20/16, then 20/20", 5, {{20, 16}, {20, 20}}, true, true},
      {"cross tee 20 x4", 2, {{20, 20, 20, 20}}, true, true},
      {"cross tee with a port 16", 2, {{20, 20, 16, 20}}, true, false},
      {"bend within the tolerance", 26, {{20, 20.00005}}, true, true},
      {"no port sizes (mend: absent never matches)", 5, {{none, none}}, true, false},
      {"the second port without a size", 5, {{0, none}}, true, false},
      {"the test not due", 5, {{20, 16}}, false, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Renew();
    PipelineSettings& settings = M().GetPipelineSettings();
    settings.m_nPipelineType = 4;
    const KyrStringW key = GetPortDiameterKey(4);
    // The port names are built from this key; an empty one would reduce them to bare numbers and
    // the sizes would not be found.
    ASSERT_GT(key.GetLength(), 0);
    FittingCategory category;
    category.m_nId = k.kind;
    int n = 100;
    for (const std::vector<double>& ports : k.fittings) {
      FittingEntry entry;
      // The counter is raised first, so the chosen fittings get the keys 101, 102 and so on, clear
      // of the 99 used for the entry that is switched off.
      entry.m_idReference = KeyOf(++n);
      entry.m_nState = 1;
      category.m_entries.Add(entry);
      PartInfo info;
      info.m_key = entry.m_idReference;
      for (size_t p = 0; p < ports.size(); ++p) {
        if (std::isnan(ports[p]))
          continue;
        KyrStringW name;
        // Ports are numbered from 1 while the list counts from 0, so the first size is stored
        // under the key followed by 1.
        name.Format(u"%s%d", static_cast<const WCHAR*>(key), static_cast<int>(p + 1));
        EntityParam param;
        param.SetName(name);
        param.SetDouble(ports[p]);
        info.m_params.Add(param);
      }
      // The part information is tied to its entry by the key alone; the test reads the sizes from
      // here, not from the category.
      TestFields(c).m_partInfos.Add(info);
    }
    // A chosen-off entry that would pass is not looked at.
    FittingEntry off;
    off.m_idReference = KeyOf(99);
    off.m_nState = 0;
    category.m_entries.Add(off);
    settings.m_categories.Add(category);
    DWORD& flags = M().GetHeader().m_dwFlags;
    // The warning bit is set beforehand in each row, so a pass has to clear it. In the row where
    // the test is not due the bit must end clear as well.
    flags = (k.due ? 0x400u : 0u) | 0x8000000u;
    EXPECT_EQ(c->CheckThroughPassFittings(), k.passes);
    const KyrIntArray& ids = M().GetWarningLists().m_ids.m_ids;
    if (k.passes) {
      EXPECT_EQ(flags & 0x8000400u, 0u) << "the test done and no warning";
      EXPECT_EQ(ids.GetSize(), 0);
    } else {
      // The due bit stays on after a failure, so the next call tests the fittings again instead of
      // relying on the old verdict.
      EXPECT_EQ(flags & 0x8000400u, 0x8000400u) << "the test still due and the warning set";
      ASSERT_EQ(ids.GetSize(), 1);
      EXPECT_EQ(ids[0], k.kind);
    }
  }
}

// The host's messages since the last take, as "kind|top or child|sink|text".
std::vector<std::string> TakeMessages() {
  std::vector<std::string> out;
  // Taking the calls empties the log, so two uses in a row do not report the same message twice.
  for (const kytyp::HostCall& call : kytyp::TakeHostCalls()) {
    if (call.call != "IKyNotificator::addMessage")
      continue;
    std::string text(call.args.at(0).begin(), call.args.at(0).end());
    // The outer quotes written by the host log are removed; the length test keeps a text of a
    // single quote character from being cut.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
      text = text.substr(1, text.size() - 2);
    const std::string kind(call.args.at(1).begin(), call.args.at(1).end());
    const std::string sink(call.args.at(3).begin(), call.args.at(3).end());
    // A third argument of 0 marks a message without a parent and is written as "top", other values
    // as "child".
    out.push_back(kind + "|" + (call.args.at(2) == u"0" ? "top" : "child") + "|" + sink + "|" + text);
  }
  return out;
}

TEST_F(RoutingLoopTest, CategoriesWithoutAThroughPassFittingAreListedByTheirKindsLastWord) {
  const double none = std::nan("");
  using Fittings = std::vector<std::vector<double>>;
  const std::string top = "1|top|null|There are not through-pass fittings";
  // Builds the line expected below the heading; the name in brackets is the last word of the
  // category's kind, as in "T-Joints" or "tees".
  const auto child = [](const char* name) {
    return std::string("1|child|null|There are not selected through-pass fitting in category [") + name + "].";
  };
  const struct {
    const char* name;
    // The last row mixes results: the tee 20/16/20 and the bend 20/25 fail while the angle 20/20
    // passes. Two child lines follow the heading, in the order of the categories, and the angle is
    // not named.
    std::vector<std::pair<int, Fittings>> categories; // element kind, chosen fittings' port sizes
    std::vector<std::string> messages;
  } cases[] = {
      {"135 angle 20/16", {{5, {{20, 16}}}}, {top, child("Angles")}},
      {"a second angle 20/20 passes", {{5, {{20, 16}, {20, 20}}}}, {}},
      {"cross tee", {{2, {{20, 20, 16, 20}}}}, {top, child("tees")}},
      {"no port sizes", {{5, {{none, none}}}}, {top, child("Angles")}},
      {"tee and bend both missing, the angle passing",
       {{3, {{20, 16, 20}}}, {4, {{20, 20}}}, {26, {{20, 25}}}},
       {top, child("T-Joints"), child("Bends")}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Renew();
    PipelineSettings& settings = M().GetPipelineSettings();
    settings.m_nPipelineType = 4;
    const KyrStringW key = GetPortDiameterKey(4);
    int n = 100;
    for (const auto& [kind, fittings] : k.categories) {
      FittingCategory category;
      category.m_nId = kind;
      for (const std::vector<double>& ports : fittings) {
        FittingEntry entry;
        entry.m_idReference = KeyOf(++n);
        // State 2 counts as chosen just as state 1 does in the test before; an entry is left out
        // when its state is 0.
        entry.m_nState = 2;
        category.m_entries.Add(entry);
        PartInfo info;
        info.m_key = entry.m_idReference;
        for (size_t p = 0; p < ports.size(); ++p) {
          if (std::isnan(ports[p]))
            continue;
          KyrStringW name;
          name.Format(u"%s%d", static_cast<const WCHAR*>(key), static_cast<int>(p + 1));
          EntityParam param;
          param.SetName(name);
          param.SetDouble(ports[p]);
          info.m_params.Add(param);
        }
        TestFields(c).m_partInfos.Add(info);
      }
      settings.m_categories.Add(category);
    }
    // The test is due and no warning is set yet, so the messages below come from this call and not
    // from an earlier finding.
    M().GetHeader().m_dwFlags = 0x400;
    kytyp::ClearHostCalls();
    // An empty list of messages stands for a pass: the result must be true when nothing is
    // reported and false when something is.
    EXPECT_EQ(c->CheckThroughPassFittings(), k.messages.empty());
    EXPECT_EQ(TakeMessages(), k.messages);
  }
}

// Applying the page lights the warning button for any warning bit and lists the warnings then;
// the bit of changed objects has no message of its own.
TEST_F(RoutingLoopTest, ApplyingThePageListsThePendingWarnings) {
  const struct {
    const char* name;
    DWORD flags;
    // Kinds planted in the warning list by hand. The message is built from these ids, so the row
    // needs no categories and no fittings.
    std::vector<int> kindsWithout;
    std::vector<std::string> messages;
  } cases[] = {
      {"no warning", 0u, {}, {}},
      {"changed objects alone", 0x40000000u, {}, {}},
      {"no through-pass angle",
       0x8000000u,
       {5},
       {"1|top|null|There are not through-pass fittings",
        "1|child|null|There are not selected through-pass fitting in category [Angles]."}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Renew();
    // The bit 0x400 is not among the flags, so the warnings shown are those planted here and not
    // the outcome of a fresh test.
    M().GetHeader().m_dwFlags = k.flags;
    for (int kind : k.kindsWithout)
      M().GetWarningLists().m_ids.m_ids.Add(kind);
    RouteWizardRecording().Reset();
    kytyp::ClearHostCalls();
    EXPECT_TRUE(c->ApplySettingsPage());
    EXPECT_EQ(TakeMessages(), k.messages);
    const auto& log = RouteWizardRecording().calls;
    // The button is brought up to date once in each row, also without a warning, so that a light
    // from an earlier state can go out.
    EXPECT_EQ(std::count(log.begin(), log.end(), "UpdateWarningButton"), 1);
    // Warnings inform the user but do not hold the page back: the commit is set in each row.
    EXPECT_EQ(TestFields(c).m_bCommit, 1);
  }
}

} // namespace routingloop

namespace routingloop {

// A new route whose start pick is cancelled: result 1, no wizard made, the new entity erased,
// the transaction not aborted, no preview item left shown.
TEST_F(RoutingLoopTest, ANewRouteCancelledAtItsStartLeavesNothing) {
  // The fixture's command is not needed, since this test runs a whole command through Execute. It
  // is removed first so that its graphics and monitor do not mix with the new one's.
  c.reset();
  kytyp::Set3dSiteAvailable(true);
  kytyp::SetDocument3dType(m_document, 4);
  RouteWizardRecording().Reset();
  // Installed so that a wizard made by the run would leave a CreateWizard line in the log; without
  // the recorder the count of 0 below would say little. It is removed again after the run.
  InstallRouteWizardRecorder(true);
  kytyp::ClearHostCalls();
  int result = 0;
  {
    kyrCmdPiping command;
    RouteStartRecord start;
    // The start pick is the first question of the run, so a single cancel is enough, and no
    // further answer is queued.
    QueueCancel();
    result = command.Execute(&start);
    EXPECT_EQ(TestFields(command).m_bStartCancelled, 1);
    for (int item = 0; item < RPI_COUNT; ++item) {
      const kyrGeomEntArray* array = command.PreviewArray(item, false);
      // An item that was not drawn may have no array, and the loop condition then skips it. Items
      // that exist must all be hidden.
      for (int i = 0; array && i < array->GetSize(); ++i) {
        EXPECT_FALSE((*array)[i].isVisible()) << "item " << item;
      }
    }
  }
  InstallRouteWizardRecorder(false);
  EXPECT_EQ(result, 1);
  const auto& log = RouteWizardRecording().calls;
  // Log lines can carry arguments behind the name, so the beginning of the line is compared and
  // not the whole line.
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("CreateWizard", 0) == 0; }),
            0);
  // Read after the command has been destroyed, so the counts include what its destructor asks of
  // the host.
  const auto calls = kytyp::TakeHostCalls();
  EXPECT_EQ(CallsNamed(calls, "IKyObjManager::eraseObjectById").size(), 1u);
  EXPECT_EQ(CallsNamed(calls, "IKyTransManager::abortTransaction").size(), 0u);
  const auto prompts = CallsNamed(calls, "IEntityMonitor::getInput");
  ASSERT_EQ(prompts.size(), 1u) << "the start pick only";
}

} // namespace routingloop

namespace routingloop {

// The host's page "15003" over the wizard: a cancel (any answer but 1) comes back as it is and
// reads nothing; after OK a changed preview colour (16011) recolours the current segment.
TEST_F(RoutingLoopTest, TheRouteSettingsPageRecoloursAfterAChange) {
  // The display settings are global and this test changes the preview colour in them, so a copy is
  // kept and put back at the end.
  const PipeDisplaySettingsData saved = PipeDisplaySettings;
  // One line is made in the preview so that there is something whose colour can be read; the
  // lambda below looks at this first line.
  c->PreviewArray(RPI_SEGMENT_LINES)->init(1, KYRGEOM_LINE);
  PipeDisplaySettings.routePreviewColor = 0x112233;
  ASSERT_EQ(c->ApplyPreviewColours(), S_OK);
  const auto colour = [&] { return c->PreviewArray(RPI_SEGMENT_LINES, false)->GetAt(0).getColor(); };
  ASSERT_EQ(colour(), 0x112233u);
  // The host's value changes before the page is opened, but the preview keeps 0x112233 until an OK
  // makes the command read the parameter.
  ASSERT_EQ(kytyp::SetHostParam(16011, KYRVariant(static_cast<int>(0x445566))), S_OK);

  // The rows build on each other without a new set-up: the two cancels must come first, because
  // the OK changes the colour for good.
  const struct {
    const char* name;
    int answer;
    int result;
    DWORD colour;
  } cases[] = {
      {"cancelled", 2, 2, 0x112233},
      {"no answer", IDCANCEL, IDCANCEL, 0x112233},
      {"OK with 16011 changed", 1, S_OK, 0x445566},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    kytyp::ClearHostCalls();
    if (k.answer != IDCANCEL)
      kywin::PushAnswer(kywin::AnswerKind::Dialog, k.answer);
    EXPECT_EQ(c->EditRouteSettings(), k.result);
    const auto calls = kytyp::TakeHostCalls();
    const auto pages = CallsNamed(calls, "IKyDefParamManager::editParamPage");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(std::string(pages[0].args[1].begin(), pages[0].args[1].end()).find("15003"), std::string::npos);
    EXPECT_EQ(colour(), k.colour);
    // Both sides are truth values: the stored colour must have changed after answer 1 and must not
    // have changed after the others.
    EXPECT_EQ(PipeDisplaySettings.routePreviewColor == 0x445566, k.answer == 1) << "read only after OK";
  }
  PipeDisplaySettings = saved;
}

} // namespace routingloop
