// The stand-in host's pick answers for arcs, spheres, dimensions and axes of a given length, the
// preview printed at a point of the wait, the object selection, the picked object of an input,
// and what happens when a script gives no more answers. Values worked out by hand.

#include <KyManagers.h>
#include <KyTypHost.h>
#include <KyrGeometry.h>
#include <kyrparserHost.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <regex>
#include <string>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

kyrWorkID IdFilledWith(BYTE fill) {
  kyrWorkID id;
  std::memset(&id.id, fill, sizeof(id.id));
  return id;
}

bool Near(const KyGePoint3d& a, const KyGePoint3d& b) { return a.distanceTo(b) < 1e-9; }
bool Near(const KyGeVector3d& a, const KyGeVector3d& b) { return (a - b).length() < 1e-9; }

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

class PickAnswers : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    kytyp::ResetHost();
    kyrparser::Reset();
  }
  void TearDown() override {
    kytyp::ResetHost();
    kyrparser::Reset();
    kywin::ResetAll();
  }
  static void Queue(kytyp::PickAnswer::Kind kind, const char16_t* text) {
    const std::optional<kytyp::PickAnswer> answer = kytyp::ParsePickAnswer(kind, text);
    ASSERT_TRUE(answer) << Narrow(text);
    kytyp::PushPick(*answer);
  }
  static MObjPtr<IEntityMonitor> Input() {
    IUnknown* unknown = nullptr;
    EXPECT_EQ(gpKyContext->createInput(&unknown), S_OK);
    MObjPtr<IEntityMonitor> monitor;
    monitor = unknown;
    unknown->Release();
    return monitor;
  }
  // One getInput; the picked geometry into pick.
  static HRESULT Pick(IEntityMonitor* monitor, PickResult& pick) {
    return monitor->getInput(u"Pick", 0, &pick, 0, nullptr);
  }
};

// ---- The geometry of an answer ----

TEST_F(PickAnswers, ArcsSpheresDimensionsAndAxisLengthsReachTheSinkAndReadBack) {
  const char16_t* texts[] = {
      u"p=100,0,0 g=512 a=0,0,0 s=100,0,0 e=0,100,0 n=0,0,1",
      u"p=100,0,0 g=512 a=0,0,0 s=100,0,0 e=0,100,0 n=0,0,-1",
      u"p=1,2,13 g=1048576 a=1,2,3 r=10",
      u"p=5,5,0 g=16",
      u"p=0,0,0 g=131072 ax=0,0,0,0,0,1 l=200",
      u"p=0,0,0 g=262144 ax=0,0,0,0,0,4 l=0",
  };
  for (const char16_t* text : texts) {
    SCOPED_TRACE(Narrow(text));
    const std::optional<kytyp::PickAnswer> answer = kytyp::ParsePickAnswer(kytyp::PickAnswer::Point, text);
    ASSERT_TRUE(answer);
    // The queued text reads back as the same answer.
    const std::optional<kytyp::PickAnswer> back =
        kytyp::ParsePickAnswer(kytyp::PickAnswer::Point, kytyp::PickAnswerText(*answer));
    ASSERT_TRUE(back);
    EXPECT_EQ(kytyp::PickAnswerText(*back), kytyp::PickAnswerText(*answer));
    kytyp::PushPick(*answer);
  }
  MObjPtr<IEntityMonitor> monitor = Input();
  PickResult pick;
  KyGeCircArc3d arc;
  // A quarter counter-clockwise about +Z.
  ASSERT_EQ(Pick(monitor, pick), S_OK);
  ASSERT_TRUE(pick.m_geometry.getArc(arc));
  EXPECT_EQ(pick.m_nGeomType, KYRGEOM_ARC);
  EXPECT_NEAR(arc.radius(), 100.0, 1e-9);
  EXPECT_TRUE(Near(arc.startPoint(), KyGePoint3d(100, 0, 0)));
  EXPECT_TRUE(Near(arc.endPoint(), KyGePoint3d(0, 100, 0)));
  EXPECT_NEAR(arc.endAng() - arc.startAng(), kPi / 2, 1e-9);
  // About -Z the same ends make three quarters, through (0,-100,0).
  ASSERT_EQ(Pick(monitor, pick), S_OK);
  ASSERT_TRUE(pick.m_geometry.getArc(arc));
  EXPECT_NEAR(arc.endAng() - arc.startAng(), 1.5 * kPi, 1e-9);
  EXPECT_TRUE(Near(arc.evalPoint(arc.startAng() + kPi / 2), KyGePoint3d(0, -100, 0)));
  ASSERT_EQ(Pick(monitor, pick), S_OK);
  KyGePoint3d centre;
  double radius = 0.0;
  ASSERT_TRUE(pick.m_geometry.getSphere(centre, radius));
  EXPECT_TRUE(Near(centre, KyGePoint3d(1, 2, 3)));
  EXPECT_EQ(radius, 10.0);
  ASSERT_EQ(Pick(monitor, pick), S_OK);
  EXPECT_EQ(pick.m_geometry.getType(), KYRGEOM_DIMENSION);
  EXPECT_EQ(pick.m_nGeomType, KYRGEOM_DIMENSION);
  // l= runs the length along the axis's direction.
  KyGePoint3d base;
  KyGeVector3d axis;
  double r1 = 0.0, r2 = 0.0;
  ASSERT_EQ(Pick(monitor, pick), S_OK);
  ASSERT_TRUE(pick.m_geometry.getCylinder(base, axis, r1));
  EXPECT_TRUE(Near(axis, KyGeVector3d(0, 0, 200)));
  ASSERT_EQ(Pick(monitor, pick), S_OK);
  ASSERT_TRUE(pick.m_geometry.getCone(base, axis, r1, r2));
  EXPECT_TRUE(Near(axis, KyGeVector3d(0, 0, 0)));
}

TEST_F(PickAnswers, GeometryThatDoesNotHoldTogetherIsRefused) {
  const char16_t* bad[] = {
      u"p=0,0,0 g=512 a=0,0,0 s=100,0,0 e=0,100,0",         // an arc without its normal
      u"p=0,0,0 g=512 s=100,0,0 e=0,100,0 n=0,0,1",         // without its centre
      u"p=0,0,0 g=512 a=0,0,0 s=100,0,0 e=0,90,0 n=0,0,1",  // ends at two distances
      u"p=0,0,0 g=512 a=0,0,0 s=100,0,0 e=0,0,100 n=0,0,1", // an end off the arc's plane
      u"p=0,0,0 g=512 a=0,0,0 s=100,0,0 e=100,0,0 n=0,0,1", // no sweep
      u"p=0,0,0 g=512 a=0,0,0 s=0,0,0 e=0,0,0 n=0,0,1",     // no radius
      u"p=0,0,0 g=512 a=0,0,0 s=100,0,0 e=0,100,0 n=0,0,0", // no normal
      u"p=0,0,0 g=1048576 a=1,2,3",                         // a sphere without its radius
      u"p=0,0,0 g=1048576 a=1,2,3 r=0",                     // of radius 0
      u"p=0,0,0 g=1048576 a=1,2,3 r=-1",                    //
      u"p=0,0,0 g=1048576 r=1",                             // without its centre
      u"p=0,0,0 g=1048576 a=1,2,3 r=1 s=0,0,0 e=1,0,0",     // with ends
      u"p=0,0,0 g=256 s=0,0,0 e=1,0,0 a=0,0,0",             // a line with a centre
      u"p=0,0,0 g=1 l=5",                                   // a length without an axis
      u"p=0,0,0 g=131072 ax=0,0,0,0,0,1 l=-5",              // a negative length
      u"p=0,0,0 g=131072 ax=0,0,0,0,0,0 l=5",               // along no direction
      u"p=0,0,0 g=16 r=3",                                  // a dimension with a radius
  };
  for (const char16_t* text : bad)
    EXPECT_FALSE(kytyp::ParsePickAnswer(kytyp::PickAnswer::Point, text)) << Narrow(text);
}

// ---- Printing the previews, the picked object ----

TEST_F(PickAnswers, PrintPreviewPrintsThePreviewsWhereTheInputTakesIt) {
  EXPECT_FALSE(kytyp::ParsePickAnswer(kytyp::PickAnswer::Print, u"previews"));
  EXPECT_FALSE(kytyp::ParsePickAnswer(kytyp::PickAnswer::Print, u""));
  kytyp::NewDocument(u"picks");
  IKyPreview* preview = nullptr;
  ASSERT_EQ(gpKyContext->createPreview(&preview, nullptr), S_OK);
  IKyPreviewEntity* entity = nullptr;
  ASSERT_EQ(preview->createEntity(KYRGEOM_LINE, &entity), S_OK);
  Queue(kytyp::PickAnswer::Print, u"preview");
  Queue(kytyp::PickAnswer::Object, u"o=preview:1 p=1,2,3");
  Queue(kytyp::PickAnswer::Point, u"p=4,5,6");
  MObjPtr<IEntityMonitor> monitor = Input();
  EXPECT_TRUE(kyrIsNullWorkID(monitor->getPickedObject())) << "nothing picked yet";
  kytyp::TakeHostMessages();
  PickResult pick;
  ASSERT_EQ(Pick(monitor, pick), S_OK);
  std::vector<std::string> printed;
  for (const kytyp::HostMessage& message : kytyp::TakeHostMessages())
    if (message.kind == "print")
      printed.push_back(Narrow(message.text));
  EXPECT_EQ(printed, kytyp::PreviewLines());
  ASSERT_FALSE(printed.empty());
  EXPECT_EQ(printed[0].rfind("preview 1:", 0), 0u) << printed[0];
  EXPECT_EQ(monitor->getPickedObject(), entity->getWorkId());
  // A pick with nothing under the cursor leaves no picked object.
  ASSERT_EQ(Pick(monitor, pick), S_OK);
  EXPECT_TRUE(kyrIsNullWorkID(monitor->getPickedObject()));
  entity->Release();
  preview->Release();
}

// A refused pick that named a preview entity says which entity that was: K counts the entities
// as `preview print` lists them, so once one is erased the K-th is no longer the one whose id ends
// in K, and a label beside a line was taken for the line with no word of it.
class RefusingSink : public IUniEntMonitorSink {
public:
  void OnMonitorInput(PickResult*, BYTE* accept) override { *accept = 0; }
};

TEST_F(PickAnswers, ARefusedPickOfAPreviewEntityNamesIt) {
  kytyp::NewDocument(u"picks");
  IKyPreview* preview = nullptr;
  ASSERT_EQ(gpKyContext->createPreview(&preview, nullptr), S_OK);
  IKyPreviewEntity* entities[3] = {};
  const int kinds[3] = {KYRGEOM_POINT, KYRGEOM_LINE, KYRGEOM_TEXT};
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(preview->createEntity(kinds[i], &entities[i]), S_OK);
  entities[1]->setSelectable(true);
  // The point goes: the line is now the first entity, the text the second.
  ASSERT_EQ(gpKyObjManager->eraseObject(entities[0]), S_OK);
  Queue(kytyp::PickAnswer::Object, u"o=preview:2 p=1,2,3");
  Queue(kytyp::PickAnswer::Object, u"o=preview:1 p=1,2,3");
  Queue(kytyp::PickAnswer::Object, u"o=preview:7 p=1,2,3");
  Queue(kytyp::PickAnswer::Point, u"p=1,2,3");
  Queue(kytyp::PickAnswer::Cancel, u"");
  MObjPtr<IEntityMonitor> monitor = Input();
  RefusingSink sink;
  monitor->setSink(&sink, nullptr);
  kytyp::TakeHostMessages();
  PickResult pick;
  EXPECT_LT(Pick(monitor, pick), 0);
  // The ids as braced text: their digits are the host's own.
  std::vector<std::string> notes;
  for (const kytyp::HostMessage& message : kytyp::TakeHostMessages())
    notes.push_back(
        std::regex_replace(message.kind + ": " + Narrow(message.text), std::regex("\\{[0-9A-F-]+\\}"), "ID"));
  EXPECT_EQ(notes,
            (std::vector<std::string>{
                "note: pick refused: o=preview:2 p=1,2,3 (preview:2 is ID, a text, not selectable) (prompt \"Pick\")",
                "note: pick refused: o=preview:1 p=1,2,3 (preview:1 is ID, a line, selectable) (prompt \"Pick\")",
                "note: pick refused: o=preview:7 p=1,2,3 (the newest preview has no entity 7) (prompt \"Pick\")",
                "note: pick refused: p=1,2,3 (prompt \"Pick\")"}));
  monitor->setSink(nullptr, nullptr);
  for (IKyPreviewEntity* entity : entities)
    entity->Release();
  preview->Release();
}

// ---- The object selection ----

TEST_F(PickAnswers, SelectionTakesOfferedObjectsOnlyAndCanBeCancelled) {
  for (const char16_t* text : {u"o=preview:1,preview:2", u"o={42424242-4242-4242-4242-424242424242}", u"cancel"}) {
    const std::optional<kytyp::PickAnswer> answer = kytyp::ParsePickAnswer(kytyp::PickAnswer::Select, text);
    ASSERT_TRUE(answer) << Narrow(text);
    EXPECT_EQ(kytyp::PickAnswerText(*answer), text);
  }
  for (const char16_t* text : {u"", u"o=", u"o=preview:0", u"o=preview:1,", u"o={42}", u"p=1,2,3", u"cancel now"})
    EXPECT_FALSE(kytyp::ParsePickAnswer(kytyp::PickAnswer::Select, text)) << Narrow(text);

  kytyp::NewDocument(u"select");
  IKyPreview* preview = nullptr;
  ASSERT_EQ(gpKyContext->createPreview(&preview, nullptr), S_OK);
  IKyPreviewEntity* entities[3] = {};
  for (IKyPreviewEntity*& entity : entities)
    ASSERT_EQ(preview->createEntity(KYRGEOM_POINT, &entity), S_OK);
  kyrWorkIDArray offered, chosen;
  offered.Add(entities[0]->getWorkId());
  offered.Add(entities[1]->getWorkId());
  // Entity 3 is not offered: the answer is refused and the host waits on; a pick is no choice.
  Queue(kytyp::PickAnswer::Select, u"o=preview:1,preview:3");
  Queue(kytyp::PickAnswer::Point, u"p=1,2,3");
  Queue(kytyp::PickAnswer::Select, u"o=preview:2,preview:1,preview:2");
  kytyp::TakeHostMessages();
  chosen.Add(IdFilledWith(0x11));
  ASSERT_EQ(gpKyObjManager->selectObject(u"Select route objects", offered, chosen), S_OK);
  ASSERT_EQ(chosen.GetSize(), 2);
  EXPECT_EQ(chosen[0], entities[1]->getWorkId());
  EXPECT_EQ(chosen[1], entities[0]->getWorkId());
  std::vector<std::string> notes;
  for (const kytyp::HostMessage& message : kytyp::TakeHostMessages())
    notes.push_back(message.kind + ": " + Narrow(message.text));
  EXPECT_EQ(notes, (std::vector<std::string>{
                       "note: selection refused: o=preview:1,preview:3 (prompt \"Select route objects\")",
                       "note: answer not taken: p=1,2,3 (prompt \"Select route objects\")"}));
  EXPECT_EQ(kytyp::TakePrompts().back(), u"Select route objects");
  // Cancelled, by the selection's own cancel or the plain one; input running out cancels too.
  Queue(kytyp::PickAnswer::Select, u"cancel");
  Queue(kytyp::PickAnswer::Cancel, u"");
  for (int i = 0; i < 3; ++i) {
    chosen.Add(IdFilledWith(0x11));
    EXPECT_EQ(gpKyObjManager->selectObject(u"Select", offered, chosen), S_FALSE);
    EXPECT_EQ(chosen.GetSize(), 0);
  }
  // Nothing offered: any object may be chosen.
  Queue(kytyp::PickAnswer::Select, u"o={42424242-4242-4242-4242-424242424242}");
  ASSERT_EQ(gpKyObjManager->selectObject(u"Select", kyrWorkIDArray(), chosen), S_OK);
  ASSERT_EQ(chosen.GetSize(), 1);
  EXPECT_EQ(chosen[0], IdFilledWith(0x42));
  // getInput does not take a selection's answer.
  Queue(kytyp::PickAnswer::Select, u"o=preview:1");
  Queue(kytyp::PickAnswer::Point, u"p=7,0,0");
  PickResult pick;
  ASSERT_EQ(Pick(Input(), pick), S_OK);
  EXPECT_EQ(pick.m_pntPick.x, 7);
  for (IKyPreviewEntity* entity : entities)
    entity->Release();
  preview->Release();
}

// ---- Input running out ----

std::vector<UINT> gClosed; // WM_CLOSE by window id (the control id of the top-level window)

LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    gClosed.push_back(static_cast<UINT>(GetWindowLongPtrW(window, GWLP_ID)));
    return 0; // kept open: the second run-out must not close it again
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(PickAnswers, InputRunningOutClosesEachVisibleWindowOnceAndCancels) {
  gClosed.clear();
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = CountingProc;
  windowClass.lpszClassName = u"RunOutWindow";
  RegisterClassW(&windowClass);
  const auto make = [](int id, DWORD style) {
    HWND window = CreateWindowExW(0, u"RunOutWindow", u"w", style, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtrW(window, GWLP_ID, id);
    return window;
  };
  make(1, WS_OVERLAPPED | WS_VISIBLE);
  make(2, WS_OVERLAPPED); // hidden: left alone
  make(3, WS_POPUP | WS_VISIBLE);
  kywin::TakeUiLog();
  MObjPtr<IEntityMonitor> monitor = Input();
  PickResult pick;
  EXPECT_EQ(Pick(monitor, pick), KYRINPUT_CANCELLED);
  std::sort(gClosed.begin(), gClosed.end());
  EXPECT_EQ(gClosed, (std::vector<UINT>{1, 3}));
  std::vector<std::u16string> log = kywin::TakeUiLog();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], u"input ran out");
  EXPECT_EQ(log[1].rfind(u"input ran out: close ", 0), 0u);
  EXPECT_EQ(kytyp::InputRunOutsInARow(), 1);
  // Once each: the next run-out only records itself.
  gClosed.clear();
  EXPECT_EQ(Pick(monitor, pick), KYRINPUT_CANCELLED);
  EXPECT_TRUE(gClosed.empty());
  EXPECT_EQ(kywin::TakeUiLog(), (std::vector<std::u16string>{u"input ran out"}));
  EXPECT_EQ(kytyp::InputRunOutsInARow(), 2);
  // An answer taken starts the count again.
  Queue(kytyp::PickAnswer::Point, u"p=1,0,0");
  EXPECT_EQ(Pick(monitor, pick), S_OK);
  EXPECT_EQ(kytyp::InputRunOutsInARow(), 0);
}

TEST_F(PickAnswers, AHundredRunOutsInARowEndTheScript) {
  MObjPtr<IEntityMonitor> monitor = Input();
  PickResult pick;
  for (int i = 0; i < 99; ++i)
    ASSERT_EQ(Pick(monitor, pick), KYRINPUT_CANCELLED) << i;
  kyrWorkIDArray chosen;
  EXPECT_THROW(gpKyObjManager->selectObject(u"Select", kyrWorkIDArray(), chosen), kytyp::InputExhausted);
  // The count starts again after it.
  EXPECT_EQ(kytyp::InputRunOutsInARow(), 0);
  EXPECT_EQ(Pick(monitor, pick), KYRINPUT_CANCELLED);
}

} // namespace
