// Joints at a straight-through point of a weld route (pipeline type 4, 57 x 3): points 0
// (1000,0,0), 1 = P (1000,600,0), 3 (1000,1200,0); lines 2 (0->1) and 4 (1->3). The first
// segment at P is line 2, so u0 = (0,-1,0) and u1 = (0,1,0).
//
// The joint of tubes (ports, flags, the butt strap's and insert's part, the dialog, the
// rebuild), the flange joint made by the host's flange-joint editor (the fixture flange: "WP1"
// at its origin facing -X, "WP2" 50 along X facing +X) and its rebuild, and the cutting-in
// with its branch route.
#include "DuctoraModule.h"
#include "PipeTools/PipeTools.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "kyrCmdPipingTestAccess.h"
#include "RouteCmd/kyrCmdPipingJoints.h"
#include "PlaceTestUtil.h"
#include "RouteTools/TubeJointCatalogue.h"
#include "RouteTools/PartDialogWindow.h"
#include "RouteTools/TubeJointDialog.h"
#include "RouteCmd/RouteUtils.h"

#include <3dRoute.h>
#include <CommonImageLists.h>
#include <KyFlangeData.h>
#include <KyPartObject.h>
#include <KyTypHostParts.h>
#include <kywin/testing.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace jointstest {

using namespace placetest;

constexpr ULONGLONG kTubeElement = 0x901;
constexpr ULONGLONG kFlange = 0xF1;
constexpr ULONGLONG kFlatFlange = 0xF2;
const KyGePoint3d kP(1000, 600, 0);

kytyp::ParamImage Num(const char16_t* name, double value) {
  kytyp::ParamImage image;
  image.name = name;
  image.type = KYRPARAM_NUMBER;
  image.number = value;
  return image;
}
kytyp::ParamImage Txt(const char16_t* name, const char16_t* text) {
  kytyp::ParamImage image;
  image.name = name;
  image.type = KYRPARAM_TEXT;
  image.text = text;
  return image;
}
kytyp::ParamImage Pnt(const char16_t* name, const KyGePoint3d& at) {
  kytyp::ParamImage image;
  image.name = name;
  image.type = KYRPARAM_POINT;
  image.point[0] = at.x, image.point[1] = at.y, image.point[2] = at.z;
  return image;
}
kytyp::ParamImage Vec(const char16_t* name, double x, double y, double z) {
  kytyp::ParamImage image;
  image.name = name;
  image.type = KYRPARAM_VECTOR;
  image.vector[0] = x, image.vector[1] = y, image.vector[2] = z;
  return image;
}
kytyp::ParamImage Plane(const char16_t* name, const KyGePoint3d& at, const KyGeVector3d& normal) {
  kytyp::ParamImage image;
  image.name = name;
  image.type = KYRPARAM_POINT_DIRECTION;
  image.point[0] = at.x, image.point[1] = at.y, image.point[2] = at.z;
  image.vector[0] = normal.x, image.vector[1] = normal.y, image.vector[2] = normal.z;
  return image;
}
DbId Key(ULONGLONG bits) { return kytyp::DbIdFromBits(bits); }

PipePartPtr PartOf(const kyrWorkID& id) {
  IKyObject* object = nullptr;
  if (!gpKyObjManager || FAILED(gpKyObjManager->getObject(&object, id)) || !object)
    return PipePartPtr();
  PipePartPtr part(object);
  object->Release();
  return part;
}
std::optional<double> Number(const kyrWorkID& id, const char16_t* name) {
  PipePartPtr part = PartOf(id);
  EntityParamArray params;
  EntityParam p;
  if (!part || FAILED(part->getParameters(params, 0)) || !params.Lookup(name, p))
    return std::nullopt;
  return p.m_dValue;
}
std::vector<KyGePoint3d> PathOf(const kyrWorkID& id) {
  std::vector<KyGePoint3d> path;
  PipePartPtr part = PartOf(id);
  if (!part)
    return path;
  MObjPtr<CManipulationTools> tools;
  tools.Attach(new CManipulationTools(part));
  if (FAILED(tools->SetupCoordinateSystem()) || FAILED(tools->LoadPath()))
    return path;
  for (int i = 0; i < tools->m_points.GetSize(); ++i)
    path.push_back(tools->m_points[i]);
  return path;
}
int ObjectCount() {
  kytyp::DocumentImage image;
  EXPECT_TRUE(kytyp::ExportDocument(*kytyp::ActiveDocument(), image));
  return static_cast<int>(image.entities.size());
}
bool Exists(const kyrWorkID& id) { return kytyp::HostObjectImage(id).has_value(); }

// ---- The doubles of the seams ----

// The dialog: what it was given, and what the user does (a kind chosen, then OK or Cancel).
struct DialogScript {
  int answer = IDCANCEL;
  int chooseKind = 0;
  int runs = 0;
  KyGePoint3d point;
  KyGeVector3d direction;
  TubeJointRecord given;
};
DialogScript gDialog;
int RunDialog(TubeJointDialog& dialog, HWND, const KyGePoint3d& point, const KyGeVector3d& direction) {
  ++gDialog.runs;
  gDialog.point = point;
  gDialog.direction = direction;
  dialog.GetRecord(gDialog.given);
  if (gDialog.chooseKind)
    dialog.ChangeKind(gDialog.chooseKind);
  return gDialog.answer;
}

// The branch route's command: fills the new route's ids.
struct BranchScript {
  HRESULT result = S_OK;
  int runs = 0;
  int settingsPages = 0;
  RouteStartRecord start;
};
BranchScript gBranch;
const kyrWorkID kNewRoute = Object(70);
const kyrWorkID kNewRoutePart = Object(71);
class BranchDouble : public BranchRouteCommand {
public:
  HRESULT Execute(RouteStartRecord& start) override {
    ++gBranch.runs;
    gBranch.start = start;
    if (SUCCEEDED(gBranch.result)) {
      start.m_idNewRoute = kNewRoute;
      start.m_idBuiltPart = kNewRoutePart;
    }
    return gBranch.result;
  }
  void ApplySettingsPage(kyrCmdPiping&) override { ++gBranch.settingsPages; }
};
std::unique_ptr<BranchRouteCommand> MakeBranch(kyrCmdPiping&) { return std::make_unique<BranchDouble>(); }

// The pipeline commander: records setConnection.
struct CommanderCall {
  kyrWorkID route;
  int kind = 0;
  kyrWorkID object;
  kyrWorkID second;
  int point = -1;
};
std::vector<CommanderCall> gConnections;
HRESULT gConnectionResult = S_OK;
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
  HRESULT setConnection(const kyrWorkID& route, int kind, const kyrWorkID& object, const kyrWorkID& second, int pointId,
                        int, const kyrWorkID&, IKyrStream*) override {
    gConnections.push_back({route, kind, object, second, pointId});
    return gConnectionResult;
  }
  HRESULT removeConnection(const kyrWorkID&, int) override { return E_NOTIMPL; }
  HRESULT setCuttingIn(const kyrWorkID&, int, const kyrWorkID&, int, const kyrWorkID&, const kyrWorkID&,
                       IKyrStream*) override {
    return E_NOTIMPL;
  }
  HRESULT removeCuttingIn(const kyrWorkID&, int) override { return E_NOTIMPL; }
  HRESULT getRouteInfo(const kyrWorkID&, RouteStartParameters&) override { return E_NOTIMPL; }
  HRESULT updateRoute(const kyrWorkID&, const RouteStartParameters&) override { return E_NOTIMPL; }
  static HRESULT Create(IUnknown** out) {
    *out = static_cast<IKyObject*>(new RecordingCommander);
    return S_OK;
  }
};

class Joints : public FittingsHost {
protected:
  // Also run again by the tables of cases: each case starts on a fresh host and command.
  void SetUp() override {
    Clean();
    FittingsHost::SetUp();
    kywin::ClearAnswers();
    kytyp::Set3dSiteAvailable(true);
    gPartInfoCache = new PartInfoCache;
    gTubeTypeCache = new TubeTypeCache;
    gDialog = DialogScript();
    gBranch = BranchScript();
    gConnections.clear();
    gConnectionResult = S_OK;
    SetTubeJointDialogRunner(RunDialog);
    SetBranchRouteFactory(MakeBranch);
    ASSERT_TRUE(kytyp::AddDbFolder(u"Parts", u"Parts", 0));
  }
  void TearDown() override {
    Clean();
    FittingsHost::TearDown();
  }
  void Clean() {
    // Back to the runner every placement has from the start.
    SetTubeJointDialogRunner(RunTubeJointDialogWindow);
    SetBranchRouteFactory(MakeRoutingBranchCommand);
    command.reset();
    delete gPartInfoCache;
    gPartInfoCache = nullptr;
    delete gTubeTypeCache;
    gTubeTypeCache = nullptr;
  }
  // The command on the weld run (bent: point 3 at (1500,1100,0), a 45 degree turn at P), the
  // pipeline of that wall with its tube type chosen and the straight-tube template.
  void Make(double wall = 3.0, bool bent = false) {
    command = std::make_unique<kyrCmdPiping>();
    AllKinds(m());
    AddPointAt(m(), P(1000, 0));
    AddPointAt(m(), kP);
    AddLine(m(), 0, 1);
    AddPointAt(m(), bent ? P(1500, 1100) : P(1000, 1200));
    AddLine(m(), 1, 3);
    PipelineSettings& settings = m().GetPipelineSettings();
    FillJointDefaults(4, settings);
    settings.m_dDiameter = 57;
    settings.m_dWall = wall;
    AllKinds(m());
    kytyp::DbElementImage element;
    element.id = kTubeElement;
    element.folder = u"Parts";
    element.name = u"Tube";
    element.stamp = 1;
    ASSERT_TRUE(kytyp::AddDbElement(element));
    ASSERT_TRUE(kytyp::AddDbTable(kTubeElement, 2));
    ASSERT_TRUE(kytyp::SetDbTableColumns(kTubeElement, {u"Dn", u"s"}));
    kytyp::DbCell dn, s;
    dn.number = 57;
    s.number = wall;
    ASSERT_TRUE(kytyp::AddDbTableRow(kTubeElement, {dn, s}));
    kytyp::AddBrowserNode(u"Tube", Key(kTubeElement),
                          {Txt(u"strTheName", u"Tube"), Txt(u"strTheType", u"Tube"), Txt(u"strTheSubType", u"Round"),
                           Num(u"B", 57), Num(u"s", wall)});
    FittingCategory category;
    category.m_nId = 1;
    FittingEntry entry;
    entry.m_idReference = Key(kTubeElement);
    entry.m_nState = 1;
    category.m_entries.Add(entry);
    settings.m_categories.Add(category);
    ASSERT_GE(command->FindTubeType(Key(kTubeElement)), 0);
    kytyp::AddBrowserNode(u"Straight tube", Key(kStraightTubeTemplateId),
                          {Txt(u"strTheName", u"Tube"), Txt(u"strTheType", u"Tube"), Txt(u"strTheSubType", u"Round"),
                           Pnt(u"pntEnd", P(100, 0)), Vec(u"vecEnd", -1, 0, 0), Num(u"Dn", 57), Num(u"s", wall)});
    for (const auto& [id, type] : {std::pair{kFlange, u"vaPipeFlange"}, std::pair{kFlatFlange, u"vaFlatFlange"}})
      kytyp::AddBrowserNode(u"Flange", Key(id),
                            {Txt(u"strTheType", type), Plane(u"WP1", P(0, 0), KyGeVector3d(-1, 0, 0)),
                             Plane(u"WP2", P(50, 0), KyGeVector3d(1, 0, 0)), Num(u"rdE2", 57), Num(u"rS2", 3)});
    kytyp::ClearHostCalls();
    monitor::Take();
  }
  KyRouteManager& m() { return TestFields(command).m_routeManager; }
  DWORD Flags(int id) { return m().FindPoint(id)->m_dwFlags; }
  static TubeJointRecord Joint(int kind, double s, double gap, double L) {
    TubeJointRecord joint;
    joint.m_nValue = kind;
    joint.m_dValues[kJointStripWall] = s;
    joint.m_dValues[kJointGap] = gap;
    joint.m_dValues[kJointPartLength] = L;
    return joint;
  }
  std::vector<std::u16string> Messages() {
    std::vector<std::u16string> texts;
    for (const kytyp::HostCall& call : kytyp::HostCalls())
      if (call.call == "IKyContext::showMessage")
        texts.push_back(call.args.at(0));
    return texts;
  }
  // A built tube from point from (leaving by segment) to point to (arriving by last), known to
  // the route by its part link.
  kyrWorkID Tube(unsigned n, int from, int to, int segment, int last, const KyGePoint3d& a, const KyGePoint3d& b) {
    const kyrWorkID id = kytyp::AddHostObject(Object(n), CLSID_KyPartObject, {Pnt(u"pntEnd", b)});
    PipePartPtr part = PartOf(id);
    if (part)
      part->setPlacement(a, (b - a).normal(), (b - a).normal().perpVector());
    PartLinkRecord link;
    link.m_nFirstPoint = from;
    link.m_nLastPoint = to;
    link.m_nFirstSegment = segment;
    link.m_nLastSegment = last;
    link.m_idTube = id;
    EXPECT_TRUE(m().ResolvePartLinkRun(link));
    const KyrStringW key = FormatPartLinkKey(link);
    m().AddPartLink(key, link);
    m().AddPartLinkKey(id, key);
    return id;
  }

  std::unique_ptr<kyrCmdPiping> command;
};

// ---- Joint of tubes ----

// Kinds placed from a record (the build's way, no dialog): where the ports lie, the flag, and
// the butt strap's or insert's own part. Values worked out by hand from P and u0 = (0,-1,0).
TEST_F(Joints, AJointOfTubesPutsItsPortsTheGapOrTheFlareAwayAndMakesTheStrapOrInsert) {
  const double flare2 = std::sqrt(5.0) * 2.0; // 4.4721
  const struct {
    const char* name;
    double wall;
    TubeJointRecord joint;
    KyGePoint3d port0, port1;
    DWORD flag;
    double dn; // the own part's "Dn"; 0 none
  } cases[] = {
      {"simple, gap 2", 3, Joint(1, 0, 2, 0), P(1000, 598), P(1000, 602), 0x400, 0},
      {"flared forward, wall 2", 2, Joint(4, 0, 1, 10), P(1000, 600 - flare2), P(1000, 601), 0x400, 0},
      {"flared backward, wall 2", 2, Joint(5, 0, 1, 10), P(1000, 599), P(1000, 600 + flare2), 0x400, 0},
      {"butt strap s 3, L 114", 3, Joint(2, 3, 3, 114), P(1000, 597), P(1000, 603), 0x1000, 63},
      {"insert s 3, L 114", 3, Joint(3, 3, 3, 114), P(1000, 597), P(1000, 603), 0x1000, 51},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Make(c.wall);
    TubeJointRecord joint = c.joint;
    ASSERT_TRUE(command->PlaceTubeJoint(1, nullptr, &joint, true));
    EXPECT_EQ(gDialog.runs, 0);
    RouteElement element;
    ASSERT_TRUE(m().GetElement(1, element, true));
    EXPECT_EQ(element.m_part.m_nKind, 39);
    EXPECT_TRUE(Near(element.m_ends[0].m_position, c.port0, 1e-4));
    EXPECT_TRUE(Near(element.m_ends[1].m_position, c.port1, 1e-4));
    EXPECT_TRUE(Near(element.m_ends[0].m_direction, KyGeVector3d(0, -1, 0)));
    EXPECT_TRUE(Near(element.m_ends[1].m_direction, KyGeVector3d(0, 1, 0)));
    EXPECT_EQ(element.m_ends[0].m_nValue, 2);
    EXPECT_EQ(element.m_ends[1].m_nValue, 4);
    EXPECT_DOUBLE_EQ(element.m_ends[0].m_dValue, 57);
    EXPECT_EQ(Flags(1) & 0x23F40, c.flag);
    EXPECT_TRUE(m().GetHeader().m_dwFlags & 0x200);
    TubeJointRecord stored;
    ASSERT_TRUE(m().GetTubeJoint(1, stored));
    EXPECT_EQ(stored.m_nValue, c.joint.m_nValue);
    EXPECT_EQ(stored.m_nIds[1], 2);
    EXPECT_EQ(stored.m_nIds[2], 4);
    EXPECT_DOUBLE_EQ(stored.m_dValues[kJointTubeD], 57);
    EXPECT_DOUBLE_EQ(stored.m_dValues[5], 3 * c.wall);
    EXPECT_DOUBLE_EQ(stored.m_dValues[6], 600 - m().GetPipelineSettings().m_dMinStraight);
    EXPECT_EQ(element.m_part.m_idObject, stored.m_idJoint);
    if (c.dn == 0) {
      EXPECT_TRUE(IsNullId(stored.m_idJoint));
      continue;
    }
    ASSERT_FALSE(IsNullId(stored.m_idJoint));
    EXPECT_EQ(Number(stored.m_idJoint, u"Dn"), c.dn);
    EXPECT_EQ(Number(stored.m_idJoint, u"s"), 3.0);
    const std::vector<KyGePoint3d> path = PathOf(stored.m_idJoint);
    ASSERT_EQ(path.size(), 2u);
    EXPECT_TRUE(Near(path.front(), P(1000, 657), 1e-4));
    EXPECT_TRUE(Near(path.back(), P(1000, 543), 1e-4));
    PartRecord record;
    ASSERT_TRUE(m().GetPartRecord(stored.m_idJoint, record));
    EXPECT_EQ(record.m_nKind, 39);
    EXPECT_EQ(record.m_nPoint, 1);
  }
}

// Once the tubes exist, the build's re-binding fixes the joint: a gap or flare fixes the two
// tubes to each other, a butt strap or insert fixes each tube to its own part; a second pass
// fixes nothing again.
TEST_F(Joints, TheBuildsReBindingFixesTheJointToItsTubesOnce) {
  const struct {
    const char* name;
    double wall;
    TubeJointRecord joint;
    bool ownPart;
  } cases[] = {
      {"simple, gap 2", 3, Joint(1, 0, 2, 0), false},
      {"flared forward, wall 2", 2, Joint(4, 0, 1, 10), false},
      {"butt strap s 3, L 114", 3, Joint(2, 3, 3, 114), true},
      {"insert s 3, L 114", 3, Joint(3, 3, 3, 114), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Make(c.wall);
    TubeJointRecord joint = c.joint;
    ASSERT_TRUE(command->PlaceTubeJoint(1, nullptr, &joint, true));
    kytyp::ClearHostCalls();
    EXPECT_TRUE(command->FindTubes());
    EXPECT_TRUE(AssemblyCalls(kytyp::TakeHostCalls(), "FixObjects").empty()) << "no tubes yet";
    ASSERT_TRUE(command->BuildTubes());
    RouteElement element;
    ASSERT_TRUE(m().GetElement(1, element, true));
    const kyrWorkID t0 = element.m_ends[0].m_idObject;
    const kyrWorkID t1 = element.m_ends[1].m_idObject;
    ASSERT_FALSE(IsNullId(t0));
    ASSERT_FALSE(IsNullId(t1));
    ASSERT_NE(t0, t1);
    ASSERT_TRUE(m().GetTubeJoint(1, joint));
    kytyp::ClearHostCalls();
    EXPECT_TRUE(command->FindTubes());
    const std::vector<std::string> fixes = AssemblyCalls(kytyp::TakeHostCalls(), "FixObjects");
    if (c.ownPart) {
      EXPECT_EQ(fixes, (std::vector<std::string>{IdArg(t0) + " " + IdArg(joint.m_idJoint),
                                                 IdArg(t1) + " " + IdArg(joint.m_idJoint)}));
    } else {
      EXPECT_EQ(fixes, (std::vector<std::string>{IdArg(t0) + " " + IdArg(t1)}));
    }
    EXPECT_TRUE(command->FindTubes());
    EXPECT_TRUE(AssemblyCalls(kytyp::TakeHostCalls(), "FixObjects").empty());
  }
}

// A turn at the point refuses all three fittings; nothing is asked or made.
TEST_F(Joints, APointWhereTheRouteTurnsRefusesEveryJoint) {
  Make(3, true);
  const int before = ObjectCount();
  TubeJointRecord joint = Joint(1, 0, 2, 0);
  EXPECT_FALSE(command->PlaceTubeJoint(1, nullptr, &joint, true));
  EXPECT_FALSE(command->PlaceTubeJoint(1, nullptr, nullptr, false));
  kytyp::PushFlangeAnswer(kytyp::FlangeAnswer{Key(kFlange), std::nullopt, 0});
  EXPECT_FALSE(command->PlaceFlangeJoint(1, nullptr, nullptr));
  Tube(20, 0, 1, 2, 2, P(1000, 0), kP);
  kywin::PushAnswer(kywin::AnswerKind::Dialog, IDOK);
  EXPECT_FALSE(command->InsertCuttingIn(1, nullptr));
  EXPECT_EQ(gDialog.runs, 0);
  EXPECT_EQ(gBranch.runs, 0);
  EXPECT_EQ(ObjectCount(), before + 1) << "only the tube the test made";
  RouteElement element;
  EXPECT_FALSE(m().GetElement(1, element, true));
  EXPECT_EQ(Flags(1) & 0x3BF44, 0u);
}

// The user's dialog: kind 1 offered with the pipeline's sizes, placed at P along u0; a kind
// chosen there is placed; Cancel (or no dialog at all) changes nothing.
TEST_F(Joints, TheDialogOffersASimpleJointAndItsCancelChangesNothing) {
  Make();
  const int before = ObjectCount();
  for (const bool installed : {true, false}) {
    SCOPED_TRACE(installed);
    SetTubeJointDialogRunner(installed ? RunDialog : nullptr);
    EXPECT_FALSE(command->PlaceTubeJoint(1, nullptr, nullptr, false));
    EXPECT_EQ(ObjectCount(), before);
    RouteElement element;
    EXPECT_FALSE(m().GetElement(1, element, true));
    TubeJointRecord joint;
    EXPECT_FALSE(m().GetTubeJoint(1, joint));
    EXPECT_EQ(Flags(1) & 0x23F40, 0u);
    EXPECT_FALSE(m().GetHeader().m_dwFlags & 0x200);
  }
  EXPECT_EQ(gDialog.runs, 1);
  EXPECT_EQ(gDialog.given.m_nValue, 1);
  EXPECT_DOUBLE_EQ(gDialog.given.m_dValues[kJointTubeD], 57);
  EXPECT_DOUBLE_EQ(gDialog.given.m_dValues[kJointTubeWall], 3);
  EXPECT_TRUE(Near(gDialog.point, kP));
  EXPECT_TRUE(Near(gDialog.direction, KyGeVector3d(0, -1, 0)));

  SetTubeJointDialogRunner(RunDialog);
  gDialog.answer = IDOK;
  gDialog.chooseKind = 2; // the dialog's defaults: s 3, gap 3, L 2 D = 114
  ASSERT_TRUE(command->PlaceTubeJoint(1, nullptr, nullptr, false));
  TubeJointRecord joint;
  ASSERT_TRUE(m().GetTubeJoint(1, joint));
  EXPECT_EQ(joint.m_nValue, 2);
  EXPECT_EQ(Number(joint.m_idJoint, u"Dn"), 63.0);
  EXPECT_EQ(Flags(1) & 0x23F40, 0x1000u);
}

// A butt strap that cannot be made fails the joint and leaves nothing of it (it used to be
// placed without its strap).
TEST_F(Joints, AButtStrapThatCannotBeMadeFailsTheJointAndLeavesNothing) {
  const struct {
    const char* name;
    std::function<void()> breakIt;
  } cases[] = {
      {"commit refused", [] { kytyp::FailCall("IKyObjManager::updateObject", 1, E_FAIL); }},
      {"parameters refused", [] { kytyp::FailCall("IKyPartObject::setParameters", 1, E_FAIL); }},
      {"script refused", [] { kytyp::FailCall("IKyPartObject::fireScriptEvent", 2, E_FAIL); }},
      {"no tube type", [] {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Make();
    if (std::string(c.name) == "no tube type")
      TestFields(command).m_tubeTypes.RemoveAll();
    const int before = ObjectCount();
    c.breakIt();
    TubeJointRecord joint = Joint(2, 3, 3, 114);
    EXPECT_FALSE(command->PlaceTubeJoint(1, nullptr, &joint, true));
    EXPECT_EQ(ObjectCount(), before);
    RouteElement element;
    EXPECT_FALSE(m().GetElement(1, element, true));
    EXPECT_FALSE(m().HasPartRecords());
    EXPECT_EQ(Flags(1) & 0x23F40, 0u);
  }
}

// A rebuild takes the new kind and sizes, places the joint again and drops the old part; the
// point is no virtual fitting afterwards (0x40 used to stay, so route edits skipped it).
TEST_F(Joints, ARebuiltJointTakesTheNewKindAndIsNoVirtualFittingAfterwards) {
  Make();
  TubeJointRecord joint = Joint(2, 3, 3, 114);
  ASSERT_TRUE(command->PlaceTubeJoint(1, nullptr, &joint, true));
  TubeJointRecord stored;
  ASSERT_TRUE(m().GetTubeJoint(1, stored));
  const kyrWorkID strap = stored.m_idJoint;
  const struct {
    TubeJointRecord values;
    DWORD flag;
    double dn;
  } steps[] = {{Joint(3, 3, 3, 114), 0x1000, 51}, {Joint(1, 0, 2, 0), 0x400, 0}};
  kyrWorkID previous = strap;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.values.m_nValue);
    ASSERT_TRUE(command->RebuildTubeJoint(&stored, step.values));
    EXPECT_EQ(stored.m_nValue, step.values.m_nValue);
    EXPECT_EQ(Flags(1) & 0x23F40, step.flag);
    EXPECT_FALSE(Exists(previous)) << "the old part is erased";
    PartRecord record;
    EXPECT_FALSE(m().GetPartRecord(previous, record));
    RouteElement element;
    ASSERT_TRUE(m().GetElement(1, element, true));
    EXPECT_EQ(element.m_part.m_idObject, stored.m_idJoint);
    TubeJointRecord kept;
    ASSERT_TRUE(m().GetTubeJoint(1, kept));
    EXPECT_EQ(kept.m_nValue, step.values.m_nValue);
    if (step.dn)
      EXPECT_EQ(Number(stored.m_idJoint, u"Dn"), step.dn);
    else
      EXPECT_TRUE(IsNullId(stored.m_idJoint));
    EXPECT_TRUE(Near(element.m_ends[0].m_position, P(1000, 600 - stored.m_dValues[kJointGap]), 1e-4));
    previous = stored.m_idJoint;
  }
  EXPECT_FALSE(command->RebuildTubeJoint(nullptr, Joint(1, 0, 0, 0)));
}

// ---- Flange joint ----

// The fixture flange at P: ports at its "WP2", 50 from P each way; a flat flange uses "WP1"
// (both ports on P). The first flange is the element's object, both are part records.
TEST_F(Joints, AFlangeJointTakesItsPortsFromTheFlangesWorkplanes) {
  const struct {
    ULONGLONG node;
    KyGePoint3d port0, port1;
  } cases[] = {{kFlange, P(1000, 550), P(1000, 650)}, {kFlatFlange, kP, kP}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.node);
    SetUp();
    Make();
    const int before = ObjectCount();
    kytyp::PushFlangeAnswer(kytyp::FlangeAnswer{Key(c.node), std::nullopt, 2});
    ASSERT_TRUE(command->PlaceFlangeJoint(1, nullptr, nullptr));
    EXPECT_EQ(ObjectCount(), before + 4) << "two flanges and two other parts";
    FlangeJointRecord flange;
    ASSERT_TRUE(m().GetFlangeJoint(1, flange));
    EXPECT_EQ(flange.m_nValues[0], 2);
    EXPECT_EQ(flange.m_nValues[1], 4);
    EXPECT_EQ(flange.m_data.m_ids1.GetSize(), 2);
    EXPECT_DOUBLE_EQ(FlangeJointDiameter(flange.m_data), 57);
    EXPECT_DOUBLE_EQ(FlangeJointWall(flange.m_data), 3);
    RouteElement element;
    ASSERT_TRUE(m().GetElement(1, element, true));
    EXPECT_EQ(element.m_part.m_nKind, 40);
    EXPECT_EQ(element.m_part.m_idObject, flange.m_data.m_idFlange1);
    EXPECT_TRUE(Near(element.m_ends[0].m_position, c.port0, 1e-4));
    EXPECT_TRUE(Near(element.m_ends[1].m_position, c.port1, 1e-4));
    EXPECT_TRUE(Near(element.m_ends[0].m_direction, KyGeVector3d(0, -1, 0)));
    EXPECT_TRUE(Near(element.m_ends[1].m_direction, KyGeVector3d(0, 1, 0)));
    EXPECT_EQ(element.m_ends[0].m_nValue, 2);
    EXPECT_EQ(element.m_ends[1].m_nValue, 4);
    EXPECT_DOUBLE_EQ(element.m_ends[1].m_dValue, 57);
    PartRecordArray records;
    ASSERT_TRUE(m().GetAllPartRecords(records));
    EXPECT_EQ(records.GetSize(), 2);
    for (int i = 0; i < records.GetSize(); ++i)
      EXPECT_EQ(records[i].m_nKind, 40);
    EXPECT_EQ(Flags(1) & 0x23F40, 0x2000u);
    EXPECT_TRUE(m().GetHeader().m_dwFlags & 0x200);
  }
}

// At the route's end the second port faces -u0 and meets no segment; the editor is told so.
TEST_F(Joints, AFlangeJointAtARouteEndHasItsSecondPortFacingBack) {
  Make();
  kytyp::PushFlangeAnswer(kytyp::FlangeAnswer{Key(kFlange), std::nullopt, 0});
  ASSERT_TRUE(command->PlaceFlangeJoint(3, nullptr, nullptr));
  RouteElement element;
  ASSERT_TRUE(m().GetElement(3, element, true));
  EXPECT_EQ(element.m_ends[0].m_nValue, 4);
  EXPECT_EQ(element.m_ends[1].m_nValue, -1);
  EXPECT_TRUE(Near(element.m_ends[0].m_direction, KyGeVector3d(0, -1, 0)));
  EXPECT_TRUE(Near(element.m_ends[1].m_direction, KyGeVector3d(0, 1, 0)));
  EXPECT_TRUE(Near(element.m_ends[0].m_position, P(1000, 1150), 1e-4));
  bool told = false;
  for (const kytyp::HostCall& call : kytyp::HostCalls())
    if (call.call == "IKyFlangeJointEditor::editFlangeJoint")
      told = call.args.at(4) == u"1";
  EXPECT_TRUE(told);
}

// Cancel, an editor refused, or one without a second flange: false and nothing changed.
TEST_F(Joints, ACancelledFlangeEditorChangesNothing) {
  Make();
  const int before = ObjectCount();
  kytyp::PushFlangeAnswer(std::nullopt);
  EXPECT_FALSE(command->PlaceFlangeJoint(1, nullptr, nullptr));               // cancel
  EXPECT_FALSE(command->PlaceFlangeJoint(1, nullptr, nullptr));               // nothing queued
  kytyp::PushFlangeAnswer(kytyp::FlangeAnswer{Key(0x7777), std::nullopt, 1}); // no such flange
  EXPECT_FALSE(command->PlaceFlangeJoint(1, nullptr, nullptr));
  kytyp::SetFlangeSerializerAvailable(false);
  kytyp::PushFlangeAnswer(kytyp::FlangeAnswer{Key(kFlange), std::nullopt, 0});
  EXPECT_FALSE(command->PlaceFlangeJoint(1, nullptr, nullptr)); // no editor
  EXPECT_EQ(ObjectCount(), before);
  RouteElement element;
  EXPECT_FALSE(m().GetElement(1, element, true));
  EXPECT_FALSE(m().HasPartRecords());
  EXPECT_EQ(Flags(1) & 0x23F40, 0u);
  EXPECT_FALSE(m().GetHeader().m_dwFlags & 0x200);
}

class FlangeRebuild : public Joints {
protected:
  void Place() {
    Make();
    kytyp::PushFlangeAnswer(kytyp::FlangeAnswer{Key(kFlange), std::nullopt, 1});
    ASSERT_TRUE(command->PlaceFlangeJoint(1, nullptr, nullptr));
    // The tubes are built after the joint: they sit at its ports.
    tube0 = Tube(20, 0, 1, 2, 2, P(1000, 0), P(1000, 550));
    tube1 = Tube(21, 1, 3, 4, 4, P(1000, 650), P(1000, 1200));
    RouteElement element;
    ASSERT_TRUE(m().GetElement(1, element, true));
    element.m_ends[0].m_idObject = tube0;
    element.m_ends[1].m_idObject = tube1;
    ASSERT_TRUE(m().SetElement(1, element, true));
    ASSERT_TRUE(m().GetFlangeJoint(1, stored));
  }
  kyrWorkID tube0, tube1;
  FlangeJointRecord stored;
};

// A change of size only: the flanges' "rdE2" and "rS2" and the tubes' "Dn" and "s" take it,
// nothing moves, the flanges stay.
TEST_F(FlangeRebuild, ADiameterChangeRewritesSizesAndMovesNothing) {
  Place();
  const kytyp::PartImage before = *kytyp::HostObjectImage(stored.m_data.m_idFlange1)->part;
  FlangeJointRecord values = stored;
  SetFlangeJointSizes(values.m_data, 60, 4);
  ASSERT_TRUE(command->RebuildFlangeJoint(&stored, values));
  for (const kyrWorkID& flange : {stored.m_data.m_idFlange1, stored.m_data.m_idFlange2}) {
    EXPECT_EQ(Number(flange, u"rdE2"), 60.0);
    EXPECT_EQ(Number(flange, u"rS2"), 4.0);
  }
  for (const kyrWorkID& tube : {tube0, tube1}) {
    EXPECT_EQ(Number(tube, u"Dn"), 60.0);
    EXPECT_EQ(Number(tube, u"s"), 4.0);
  }
  const kytyp::PartImage after = *kytyp::HostObjectImage(stored.m_data.m_idFlange1)->part;
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(after.origin[i], before.origin[i], 1e-9);
  RouteElement element;
  ASSERT_TRUE(m().GetElement(1, element, true));
  EXPECT_TRUE(Near(element.m_ends[0].m_position, P(1000, 550), 1e-4));
  EXPECT_TRUE(Near(element.m_ends[1].m_position, P(1000, 650), 1e-4));
  EXPECT_DOUBLE_EQ(element.m_ends[0].m_dValue, 60);
  EXPECT_DOUBLE_EQ(FlangeJointDiameter(stored.m_data), 60);
  EXPECT_FALSE(command->RebuildFlangeJoint(nullptr, values));
}

// Flanges that no longer sit on the point are moved back with the joint's other parts: the
// first flange's "WP1" onto P.
TEST_F(FlangeRebuild, FlangesOffThePointAreMovedBackWithTheOtherParts) {
  Place();
  const KyGeMatrix3d away = KyGeMatrix3d::translation(KyGeVector3d(0, 0, 25));
  const kyrWorkID other = stored.m_data.m_ids1[0];
  for (const kyrWorkID& id : {stored.m_data.m_idFlange1, stored.m_data.m_idFlange2, other})
    ASSERT_EQ(PartOf(id)->transformBy(away), S_OK);
  ASSERT_TRUE(command->RebuildFlangeJoint(&stored, stored));
  for (const kyrWorkID& id : {stored.m_data.m_idFlange1, stored.m_data.m_idFlange2, other}) {
    const kytyp::PartImage part = *kytyp::HostObjectImage(id)->part;
    EXPECT_NEAR(part.origin[2], 0.0, 1e-9);
    EXPECT_NEAR(part.origin[1], 600.0, 1e-9);
  }
  RouteElement element;
  ASSERT_TRUE(m().GetElement(1, element, true));
  EXPECT_TRUE(Near(element.m_ends[0].m_position, P(1000, 550), 1e-4));
  EXPECT_TRUE(Near(element.m_ends[1].m_position, P(1000, 650), 1e-4));
}

// Flanges turned about the joint's axis square to the route are turned back, either way.
TEST_F(FlangeRebuild, TurnedFlangesAreTurnedBackOntoTheRoute) {
  for (const double degrees : {30.0, -50.0}) {
    SCOPED_TRACE(degrees);
    SetUp();
    Place();
    const KyGeMatrix3d turn =
        KyGeMatrix3d::rotation(degrees * 3.14159265358979323846 / 180.0, KyGeVector3d(0, 0, 1), kP);
    for (const kyrWorkID& id : {stored.m_data.m_idFlange1, stored.m_data.m_idFlange2})
      ASSERT_EQ(PartOf(id)->transformBy(turn), S_OK);
    ASSERT_TRUE(command->RebuildFlangeJoint(&stored, stored));
    const kytyp::PartImage first = *kytyp::HostObjectImage(stored.m_data.m_idFlange1)->part;
    EXPECT_TRUE(Near(P(first.direction[0], first.direction[1], first.direction[2]), P(0, -1), 1e-6));
    RouteElement element;
    ASSERT_TRUE(m().GetElement(1, element, true));
    EXPECT_TRUE(Near(element.m_ends[0].m_position, P(1000, 550), 1e-4));
    EXPECT_TRUE(Near(element.m_ends[1].m_position, P(1000, 650), 1e-4));
    EXPECT_TRUE(Near(element.m_ends[0].m_direction, KyGeVector3d(0, -1, 0), 1e-6));
  }
}

// New flanges: the tubes let go of the old ones and are bound to the new (the tube coming in
// on line 2 by its end, "rPart" 1; the one going out on line 4 by its start, "rPart" 0); the
// old flanges' records go, the new ones' come.
TEST_F(FlangeRebuild, NewFlangesAreBoundToTheTubesAndReplaceTheOldRecords) {
  Place();
  PipePartPtr in = PartOf(tube0);
  in->getLinks().SetAtGrow(1, stored.m_data.m_idFlange1);
  PipePartPtr out = PartOf(tube1);
  out->getLinks().SetAtGrow(0, stored.m_data.m_idFlange2);
  RouteElement element;
  ASSERT_TRUE(m().GetElement(1, element, true));
  FlangeJointRecord values = stored;
  kytyp::PushFlangeAnswer(kytyp::FlangeAnswer{Key(kFlange), std::nullopt, 1});
  ASSERT_TRUE(command->PlaceFlangeJoint(1, &element, &values));
  ASSERT_NE(values.m_data.m_idFlange1, stored.m_data.m_idFlange1);
  const FlangeJointData old = stored.m_data;
  kytyp::ClearHostCalls();
  ASSERT_TRUE(command->RebuildFlangeJoint(&stored, values));
  std::vector<std::u16string> bound;
  for (const kytyp::HostCall& call : kytyp::HostCalls())
    if (call.call == "IKyPartObject::setPartReferences")
      bound.push_back(call.args.at(0) + u" " + call.args.at(1) + u" " + call.args.at(3));
  EXPECT_EQ(bound, (std::vector<std::u16string>{
                       IdText(tube0) + u" [" + IdText(values.m_data.m_idFlange1) + u"] rPart=1",
                       IdText(tube1) + u" [" + IdText(values.m_data.m_idFlange2) + u"] rPart=0",
                   }));
  EXPECT_EQ(PartOf(tube0)->getLinks()[1], values.m_data.m_idFlange1);
  EXPECT_EQ(PartOf(tube1)->getLinks()[0], values.m_data.m_idFlange2);
  PartRecord record;
  EXPECT_FALSE(m().GetPartRecord(old.m_idFlange1, record));
  EXPECT_FALSE(m().GetPartRecord(old.m_idFlange2, record));
  EXPECT_FALSE(Exists(old.m_idFlange1));
  EXPECT_TRUE(m().GetPartRecord(values.m_data.m_idFlange1, record));
  EXPECT_TRUE(m().GetPartRecord(values.m_data.m_idFlange2, record));
  ASSERT_TRUE(m().GetElement(1, element, true));
  EXPECT_EQ(element.m_part.m_idObject, values.m_data.m_idFlange1);
  EXPECT_EQ(stored.m_data.m_idFlange2, values.m_data.m_idFlange2);
}

// ---- Cutting-in ----

class CuttingIn : public Joints {
protected:
  void SetUp() override {
    Joints::SetUp();
    gpKyObjManager->registerClass(CLSID_KyPipelineCommander, RecordingCommander::Create, nullptr, -1, nullptr, 0);
    Make();
  }
  // The tube built through P along lines 2 and 4.
  kyrWorkID Through() { return Tube(20, 0, 3, 2, 4, P(1000, 0), P(1000, 1200)); }
  int Showed(const char* name) {
    int n = 0;
    for (const kytyp::HostCall& call : kytyp::HostCalls())
      n += call.call == name;
    return n;
  }
};

TEST_F(CuttingIn, WithoutABuiltTubeTheUserIsToldAndWithTwoNothingIsSaid) {
  kywin::PushAnswer(kywin::AnswerKind::Dialog, IDOK);
  EXPECT_FALSE(command->InsertCuttingIn(1, nullptr));
  EXPECT_EQ(Messages(),
            (std::vector<std::u16string>{u"\"Before insert cutting-in you need build tube through selected point.\""}));
  kytyp::ClearHostCalls();
  Through();
  Tube(21, 0, 1, 2, 2, P(1000, 0), kP);
  EXPECT_FALSE(command->InsertCuttingIn(1, nullptr));
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(Showed("IKyConnectionService::runCuttingInDialog"), 0);
  CuttingInRecord record;
  EXPECT_FALSE(m().GetCuttingIn(1, record));
  EXPECT_EQ(gBranch.runs, 0);
}

TEST_F(CuttingIn, ACancelledDialogOrAFailedBranchChangesNothing) {
  Through();
  const struct {
    const char* name;
    std::function<void()> set;
  } cases[] = {
      {"cancel", [] { kywin::PushAnswer(kywin::AnswerKind::Dialog, IDCANCEL); }},
      {"nobody answers", [] {}},
      {"branch not made",
       [] {
         kywin::PushAnswer(kywin::AnswerKind::Dialog, IDOK);
         gBranch.result = E_FAIL;
       }},
      {"no routing run yet",
       [] {
         kywin::PushAnswer(kywin::AnswerKind::Dialog, IDOK);
         SetBranchRouteFactory(nullptr);
       }},
      {"connection not written",
       [] {
         kywin::PushAnswer(kywin::AnswerKind::Dialog, IDOK);
         kytyp::FailCall("IKyConnectionService::writeConnection", 1, E_FAIL);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.set();
    EXPECT_FALSE(command->InsertCuttingIn(1, nullptr));
    CuttingInRecord record;
    EXPECT_FALSE(m().GetCuttingIn(1, record));
    EXPECT_EQ(Flags(1) & 0x3BF44, 0u);
    KyRouteSegment segment;
    ASSERT_TRUE(m().GetSegment(2, segment));
    EXPECT_EQ(segment.m_dwFlags & 4, 0u);
    EXPECT_TRUE(gConnections.empty());
    EXPECT_EQ(gBranch.settingsPages, 0);
  }
}

// A new cutting-in: the branch starts at P square to the tube, the record keeps the tube, the
// new route's ids and the dialog's data, the point and both segments are marked, and the new
// route hears of the connection.
TEST_F(CuttingIn, ANewCuttingInStartsTheBranchAndRecordsItsConnection) {
  const kyrWorkID tube = Through();
  kywin::PushAnswer(kywin::AnswerKind::Dialog, IDOK);
  ASSERT_TRUE(command->InsertCuttingIn(1, nullptr));
  ASSERT_EQ(gBranch.runs, 1);
  EXPECT_EQ(gBranch.start.m_nMode, 2);
  EXPECT_EQ(gBranch.start.m_params.m_nPipelineType, 4);
  EXPECT_DOUBLE_EQ(gBranch.start.m_params.m_dDiameter, 57);
  EXPECT_TRUE(Near(gBranch.start.m_params.m_start, kP));
  EXPECT_NEAR(gBranch.start.m_params.m_firstDirection.dotProduct(KyGeVector3d(0, -1, 0)), 0.0, 1e-9);
  EXPECT_TRUE(Near(gBranch.start.m_params.m_secondDirection, KyGeVector3d(0, -1, 0)));
  CuttingInRecord record;
  ASSERT_TRUE(m().GetCuttingIn(1, record));
  EXPECT_EQ(record.m_nPoint, 1);
  EXPECT_EQ(record.m_idObject, tube);
  EXPECT_EQ(record.m_nValue, 0);
  EXPECT_EQ(record.m_idSecond, kNewRoute);
  EXPECT_EQ(record.m_idThird, kNewRoutePart);
  ASSERT_TRUE(record.m_pData);
  EXPECT_FALSE(record.m_pData->isEmpty()) << "the dialog's data";
  EXPECT_EQ(Flags(1) & 0x3BF44, 0x8004u);
  for (const int id : {2, 4}) {
    KyRouteSegment segment;
    ASSERT_TRUE(m().GetSegment(id, segment));
    EXPECT_EQ(segment.m_dwFlags & 4, 4u);
  }
  ASSERT_EQ(gConnections.size(), 1u);
  EXPECT_EQ(gConnections[0].route, kNewRoute);
  EXPECT_EQ(gConnections[0].object, tube);
  EXPECT_EQ(gConnections[0].point, 1);
  EXPECT_EQ(TestFields(command).m_idBranchRoute, kNewRoute);
  EXPECT_EQ(gBranch.settingsPages, 1);
  EXPECT_TRUE(m().GetHeader().m_dwFlags & 0x200);
  EXPECT_EQ(Showed("IKyConnectionService::writeConnection"), 1);
}

// An edit of a stored cutting-in asks the user again and keeps the new data; the branch route
// stays (its start did not change) and nothing is added.
TEST_F(CuttingIn, AnEditKeepsTheBranchAndTakesTheNewData) {
  const kyrWorkID tube = Through();
  kywin::PushAnswer(kywin::AnswerKind::Dialog, IDOK);
  ASSERT_TRUE(command->InsertCuttingIn(1, nullptr));
  CuttingInRecord stored;
  ASSERT_TRUE(m().GetCuttingIn(1, stored));
  StreamPtr before = stored.m_pData;
  kytyp::ClearHostCalls();
  kywin::PushAnswer(kywin::AnswerKind::Dialog, IDOK);
  ASSERT_TRUE(command->InsertCuttingIn(1, &stored));
  EXPECT_EQ(gBranch.runs, 1) << "no second branch";
  EXPECT_EQ(gConnections.size(), 1u);
  EXPECT_NE(static_cast<IKyrStream*>(stored.m_pData), static_cast<IKyrStream*>(before));
  EXPECT_EQ(stored.m_idObject, tube);
  EXPECT_EQ(stored.m_idSecond, kNewRoute);
  for (const kytyp::HostCall& call : kytyp::HostCalls()) {
    if (call.call == "IKyConnectionService::writeConnection") {
      EXPECT_EQ(call.args.at(0), IdText(kNewRoute));
    }
  }
  kywin::PushAnswer(kywin::AnswerKind::Dialog, IDCANCEL);
  EXPECT_FALSE(command->InsertCuttingIn(1, &stored));
}

// The new route refusing the connection is only traced.
TEST_F(CuttingIn, ANewRouteThatCannotSaveTheConnectionIsTraced) {
  Through();
  gConnectionResult = E_FAIL;
  kywin::PushAnswer(kywin::AnswerKind::Dialog, IDOK);
  monitor::Take();
  ASSERT_TRUE(command->InsertCuttingIn(1, nullptr));
  const std::vector<std::string> traces = Traces();
  EXPECT_NE(std::find(traces.begin(), traces.end(), "Save CuttingIn-data in new route failed!"), traces.end())
      << ::testing::PrintToString(traces);
  CuttingInRecord record;
  EXPECT_TRUE(m().GetCuttingIn(1, record));
}

// After a rebuild the cutting-in is bound to the new tube through P: the assembly is asked for
// the tube on the line between the far ends of lines 2 and 4, the service writes the cutting-in
// again for the branch route, and the branch route hears of the new tube; a failed search or a
// refused write tells nobody.
TEST_F(CuttingIn, ARebuiltTubeIsTakenWrittenAndToldToTheBranch) {
  const struct {
    const char* name;
    std::function<void()> breakIt;
    int writes, told;
    bool traced;
  } cases[] = {
      {"re-bound", [] {}, 1, 1, false},
      {"search fails", [] { kytyp::SetAssemblyAnswer("findTubeAtPoint", std::nullopt, E_FAIL); }, 0, 0, true},
      {"write refused", [] { kytyp::FailCall("IKyConnectionService::writeConnection", 1, E_FAIL); }, 1, 0, true},
      {"branch refuses", [] { gConnectionResult = E_FAIL; }, 1, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    const kyrWorkID old = Through();
    kywin::PushAnswer(kywin::AnswerKind::Dialog, IDOK);
    ASSERT_TRUE(command->InsertCuttingIn(1, nullptr));
    ASSERT_FALSE(IsNullId(kytyp::AddHostObject(kNewRoutePart, CLSID_KyPartObject, {})));
    // The rebuild: the old tube and its link go, a new tube runs through P.
    KyrStringW key;
    ASSERT_TRUE(m().FindPartLinkKey(old, key));
    ASSERT_TRUE(m().RemovePartLink(key));
    gpKyObjManager->regenerateObject(old);
    ASSERT_FALSE(Exists(old));
    const kyrWorkID tube = Tube(22, 0, 3, 2, 4, P(1000, 0), P(1000, 1200));
    gConnections.clear();
    c.breakIt();
    kytyp::ClearHostCalls();
    monitor::Take();
    EXPECT_TRUE(command->FindTubes());
    CuttingInRecord record;
    ASSERT_TRUE(m().GetCuttingIn(1, record));
    EXPECT_EQ(record.m_idObject, tube);
    EXPECT_EQ(AssemblyCalls(kytyp::HostCalls(), "findTubeAtPoint"),
              (std::vector<std::string>{IdArg(tube) + " (1000 600 0) (1000 0 0)-(1000 1200 0)"}));
    int writes = 0;
    for (const kytyp::HostCall& call : kytyp::HostCalls())
      if (call.call == "IKyConnectionService::writeConnection") {
        ++writes;
        EXPECT_EQ(call.args.at(0), IdText(kNewRoute));
        EXPECT_EQ(call.args.at(1), IdText(tube));
        EXPECT_EQ(call.args.at(2), IdText(tube)) << "the tube the assembly found";
      }
    EXPECT_EQ(writes, c.writes);
    ASSERT_EQ(static_cast<int>(gConnections.size()), c.told);
    if (c.told) {
      EXPECT_EQ(gConnections[0].route, kNewRoute);
      EXPECT_EQ(gConnections[0].kind, 41);
      EXPECT_EQ(gConnections[0].object, tube);
      EXPECT_EQ(gConnections[0].second, TestFields(command).m_startRecord.m_idEntity);
      EXPECT_EQ(gConnections[0].point, 1);
    }
    const std::vector<std::string> traces = Traces();
    EXPECT_EQ(std::any_of(traces.begin(), traces.end(),
                          [](const std::string& t) { return t.find("ERRBREAK") != std::string::npos; }),
              c.traced)
        << ::testing::PrintToString(traces);
    gConnectionResult = S_OK;
  }
}

// ---- The joint's own dialog ----

// The placement with the runner it has from the start: the dialog's window, its preview also
// placed in the 3D model, played by the user's actions queued before it.
class JointInWindow : public Joints {
protected:
  void SetUp() override {
    Joints::SetUp();
    SetTubeJointDialogRunner(RunTubeJointDialogWindow);
    savedInstance = ModuleInstance;
    ModuleInstance = GetModuleHandleW(nullptr);
    scope = new ModuleResourceScope;
    Make();
    // The host's icon and the shared pictures live on: not the dialog's.
    gpKyContext->getIcon(101);
    GetCommonImageList16x16();
    before = kywin::Live();
  }
  void TearDown() override {
    kywin::TakeLeftoverUi();
    delete scope;
    ModuleInstance = savedInstance;
    Joints::TearDown();
  }
  static void Queue(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      const kywin::UiParse parsed = kywin::ParseUi(line);
      ASSERT_TRUE(parsed.action) << line << ": " << parsed.error;
      kywin::QueueUi(*parsed.action);
    }
  }
  HINSTANCE savedInstance = nullptr;
  ModuleResourceScope* scope = nullptr;
  kywin::LiveCounts before;
};

// The butt strap chosen from the kind popup takes its defaults (s 3, gap 3, L 2 D = 114); a
// gap of 5 typed in the grid puts the ports 5 from P; the strap is a tube of D + 2 s = 63 centred
// on P: from 600 + 57 to 600 - 57 along -Y.
TEST_F(JointInWindow, OkInTheWindowPlacesTheJointTheGridShows) {
  const int objects = ObjectCount();
  Queue({"cell 1150/1291 0 2", "menu \"Joint with butt strap\"", "cell 1150/1291 1 2", "set 1150/1001 5", "key return",
         "click 1150/1"});
  ASSERT_TRUE(command->PlaceTubeJoint(1, nullptr, nullptr, false));
  EXPECT_EQ(gDialog.runs, 0) << "the window, not a scripted dialog";
  EXPECT_EQ(kywin::PendingUi(), 0u);
  int modelAsked = 0;
  for (const kytyp::HostCall& call : kytyp::HostCalls())
    modelAsked += call.call == "IKy3dSite::getModelObject";
  EXPECT_GE(modelAsked, 1) << "the joint is drawn in the model while edited";
  TubeJointRecord stored;
  ASSERT_TRUE(m().GetTubeJoint(1, stored));
  EXPECT_EQ(stored.m_nValue, 2);
  EXPECT_DOUBLE_EQ(stored.m_dValues[kJointStripWall], 3);
  EXPECT_DOUBLE_EQ(stored.m_dValues[kJointGap], 5);
  EXPECT_DOUBLE_EQ(stored.m_dValues[kJointPartLength], 114);
  RouteElement element;
  ASSERT_TRUE(m().GetElement(1, element, true));
  EXPECT_TRUE(Near(element.m_ends[0].m_position, P(1000, 595), 1e-4));
  EXPECT_TRUE(Near(element.m_ends[1].m_position, P(1000, 605), 1e-4));
  EXPECT_EQ(Flags(1) & 0x23F40, 0x1000u);
  EXPECT_EQ(Number(stored.m_idJoint, u"Dn"), 63.0);
  const std::vector<KyGePoint3d> path = PathOf(stored.m_idJoint);
  ASSERT_EQ(path.size(), 2u);
  EXPECT_TRUE(Near(path.front(), P(1000, 657), 1e-4));
  EXPECT_TRUE(Near(path.back(), P(1000, 543), 1e-4));
  EXPECT_EQ(ObjectCount(), objects + 1) << "the strap";
  EXPECT_EQ(ActivePartDialogWindow(), nullptr);
  EXPECT_EQ(kywin::Live(), before) << "nothing of the window is left";
}

// Cancel, or no answer at all, places nothing, also after a kind was chosen.
TEST_F(JointInWindow, EveryOtherEndingOfTheWindowLeavesNothing) {
  const struct {
    const char* name;
    std::vector<std::string> actions;
  } cases[] = {
      {"Cancel pressed", {"cell 1150/1291 0 2", "menu \"Joint with butt strap\"", "click 1150/2"}},
      {"the user does nothing (input runs out)", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int objects = ObjectCount();
    Queue(c.actions);
    EXPECT_FALSE(command->PlaceTubeJoint(1, nullptr, nullptr, false));
    EXPECT_EQ(kywin::PendingUi(), 0u);
    EXPECT_EQ(ObjectCount(), objects);
    RouteElement element;
    EXPECT_FALSE(m().GetElement(1, element, true));
    TubeJointRecord joint;
    EXPECT_FALSE(m().GetTubeJoint(1, joint));
    EXPECT_EQ(Flags(1) & 0x23F40, 0u);
    EXPECT_EQ(kywin::Live(), before);
  }
}

} // namespace jointstest
