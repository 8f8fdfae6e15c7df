// The routing command's tubes against the stand-in host: the runs of route L between an elbow
// and the route ends made into tube parts from the straight-tube template, their paths read
// back through the pipe engine, what they are bound to, the part links and the tube ids in
// the elbow's ports; weld joints that flare a tube end, cylinder threads, connection parts,
// a tube re-pathed after its run moved, and tubes that cannot be bound.
//
// Route L: points 0 (0,0,0), 1 (1000,0,0), 3 (1000,1000,0); lines 2 (0->1) and 4 (1->3). The
// elbow at point 1 as its placement leaves it: port 0 at (1000,40,0) facing +Y on line 4,
// port 1 at (960,0,0) facing -X on line 2.
#include "DuctoraModule.h"
#include "PipeTools/PipeTools.h"
#include "RouteCmd/RouteCommands.h"
#include "RouteCmd/RouteUtils.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "kyrCmdPipingTestAccess.h"
#include "RouteCmd/kyrCmdPipingJoints.h"
#include "RouteManagerTestUtil.h"
#include "RouteObj/RouteEntity.h"
#include "RouteTools/RouteServices.h"
#include "RouteTools/TubeJointCatalogue.h"

#include <KyPartObject.h>
#include <KyTypHost.h>
#include <KyTypHostParts.h>
#include <KyrTolerance.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace buildtubestest {

using routetest::AddLine;
using routetest::AddPointAt;
using routetest::Near;
using routetest::P;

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

kytyp::ParamImage Pnt(const char16_t* name, double x, double y, double z) {
  kytyp::ParamImage image;
  image.name = name;
  image.type = KYRPARAM_POINT;
  image.point[0] = x, image.point[1] = y, image.point[2] = z;
  return image;
}

kytyp::ParamImage Vec(const char16_t* name, double x, double y, double z) {
  kytyp::ParamImage image;
  image.name = name;
  image.type = KYRPARAM_VECTOR;
  image.vector[0] = x, image.vector[1] = y, image.vector[2] = z;
  return image;
}

DbId Key(ULONGLONG bits) { return kytyp::DbIdFromBits(bits); }

constexpr ULONGLONG kTubeElement = 0x901;

// What the test reads of a built tube.
struct Tube {
  kyrWorkID id;
  std::vector<KyGePoint3d> path;
  int startCode = 0;
  int endCode = 0;
  kyrWorkID startLink;
  kyrWorkID endLink;
  EntityParamArray params;

  std::optional<double> Number(const char16_t* name) const {
    EntityParam p;
    if (!params.Lookup(name, p) || p.m_nType != KYRPARAM_NUMBER)
      return std::nullopt;
    return p.m_dValue;
  }
  std::optional<std::u16string> Text(const char16_t* name) const {
    EntityParam p;
    if (!params.Lookup(name, p) || p.m_nType != KYRPARAM_TEXT)
      return std::nullopt;
    return std::u16string(static_cast<const WCHAR*>(p.m_strText));
  }
  std::optional<KyGePoint3d> Point(const char16_t* name) const {
    EntityParam p;
    if (!params.Lookup(name, p) || p.m_nType != KYRPARAM_POINT)
      return std::nullopt;
    return p.m_point;
  }
};

PipePartPtr PartOf(const kyrWorkID& id) {
  MObjPtr<IKyObject> object;
  if (FAILED(gpKyObjManager->getObject(object, id)) || !object)
    return PipePartPtr();
  return PipePartPtr(static_cast<IKyObject*>(object));
}

Tube ReadTube(const kyrWorkID& id) {
  Tube tube;
  tube.id = id;
  PipePartPtr part = PartOf(id);
  EXPECT_TRUE(part) << "the tube is in the document";
  if (!part)
    return tube;
  MObjPtr<CManipulationTools> tools;
  tools.Attach(new CManipulationTools(part));
  EXPECT_EQ(tools->SetupCoordinateSystem(), S_OK);
  EXPECT_EQ(tools->LoadPath(), S_OK);
  for (int i = 0; i < tools->m_points.GetSize(); ++i)
    tube.path.push_back(tools->m_points[i]);
  tube.startCode = tools->m_startCode;
  tube.endCode = tools->m_endCode;
  const kyrWorkIDArray& links = part->getLinks();
  if (links.GetSize() > 0)
    tube.startLink = links[0];
  if (links.GetSize() > 1)
    tube.endLink = links[1];
  part->getParameters(tube.params, 0);
  return tube;
}

bool SamePath(const std::vector<KyGePoint3d>& a, const std::vector<KyGePoint3d>& b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!Near(a[i], b[i], 1e-6))
      return false;
  return true;
}

std::string Text(const std::vector<KyGePoint3d>& path) {
  std::string out;
  for (const KyGePoint3d& p : path)
    out += "(" + std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z) + ")";
  return out;
}

int HostCallCount(const char* name) {
  int n = 0;
  for (const kytyp::HostCall& call : kytyp::HostCalls())
    n += call.call == name;
  return n;
}

class BuildTubes : public ::testing::Test {
protected:
  // Also run again by the tables of cases: each case starts on a fresh host and command.
  void SetUp() override {
    TearDown();
    kywin::ResetAll();
    kytyp::ResetHost();
    kytyp::NewDocument(u"Model");
    gModuleTol = KyGeTol(1e-4, 1e-4);
    InitPipeSettings();
    ASSERT_TRUE(kytyp::AddDbFolder(u"Parts", u"Parts", 0));
    gPartInfoCache = new PartInfoCache;
    gTubeTypeCache = new TubeTypeCache;
    command = std::make_unique<kyrCmdPiping>();
    // As the module's start-up does: the route services reach the command through it.
    InstallRoutingCommand(true);
  }
  void TearDown() override {
    InstallRoutingCommand(false);
    command.reset();
    delete gPartInfoCache;
    gPartInfoCache = nullptr;
    delete gTubeTypeCache;
    gTubeTypeCache = nullptr;
    kytyp::ResetHost();
    gModuleTol = KyGeTol();
  }

  KyRouteManager& Route() { return TestFields(command).m_routeManager; }
  PipelineSettings& Settings() { return Route().GetPipelineSettings(); }

  // The pipeline of the type with its tube chosen and read, and the straight-tube template
  // (withEnd: it carries the end point and direction every pipe has).
  void Pipeline(int type, double diameter, double wall, bool withEnd = true) {
    FillJointDefaults(type, Settings());
    Settings().m_dDiameter = diameter;
    Settings().m_dWall = wall;
    kytyp::DbElementImage element;
    element.id = kTubeElement;
    element.folder = u"Parts";
    element.name = u"Tube";
    element.stamp = 1;
    ASSERT_TRUE(kytyp::AddDbElement(element));
    ASSERT_TRUE(kytyp::AddDbTable(kTubeElement, 2));
    ASSERT_TRUE(kytyp::SetDbTableColumns(kTubeElement, {u"Dn", u"s"}));
    kytyp::DbCell dn, s;
    dn.number = diameter;
    s.number = wall;
    ASSERT_TRUE(kytyp::AddDbTableRow(kTubeElement, {dn, s}));
    kytyp::AddBrowserNode(u"Tube", Key(kTubeElement),
                          {Txt(u"strTheName", u"Tube"), Txt(u"strTheType", u"Tube"), Txt(u"strTheSubType", u"Round"),
                           Num(u"B", diameter), Num(u"s", wall)});
    FittingCategory category;
    category.m_nId = 1;
    FittingEntry entry;
    entry.m_idReference = Key(kTubeElement);
    entry.m_nState = 1;
    category.m_entries.Add(entry);
    Settings().m_categories.Add(category);
    ASSERT_GE(command->FindTubeType(Key(kTubeElement)), 0);
    std::vector<kytyp::ParamImage> straight = {Txt(u"strTheName", u"Tube"), Txt(u"strTheType", u"Tube"),
                                               Txt(u"strTheSubType", u"Round")};
    if (withEnd) {
      straight.push_back(Pnt(u"pntEnd", 100, 0, 0));
      straight.push_back(Vec(u"vecEnd", -1, 0, 0));
    }
    kytyp::AddBrowserNode(u"Straight tube", Key(kStraightTubeTemplateId), straight);
  }

  // A part of the document standing for a placed fitting or connection part.
  static kyrWorkID NewPart() { return kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject, {}); }

  // Route L with the elbow at point 1 (a catalogue fitting, flag 0x800); its ports carry the
  // connection parts given (element kind, part) when any.
  void RouteLWithElbow(std::vector<std::pair<int, kyrWorkID>> atPort0 = {},
                       std::vector<std::pair<int, kyrWorkID>> atPort1 = {}) {
    routetest::BuildL(Route());
    elbow = NewPart();
    RouteElement element;
    element.m_part.m_idObject = elbow;
    element.m_part.m_nKind = 4;
    element.m_part.m_nPoint = 1;
    element.m_ends[0].m_position = P(1000, 40);
    element.m_ends[0].m_direction = KyGeVector3d(0, 1, 0);
    element.m_ends[0].m_nValue = 4;
    element.m_ends[1].m_position = P(960, 0);
    element.m_ends[1].m_direction = KyGeVector3d(-1, 0, 0);
    element.m_ends[1].m_nValue = 2;
    for (const auto& [kind, part] : atPort0)
      element.m_ends[0].m_objects.Add(WarningEntry{part, kind});
    for (const auto& [kind, part] : atPort1)
      element.m_ends[1].m_objects.Add(WarningEntry{part, kind});
    ASSERT_TRUE(Route().AddElement(element, true));
    Route().FindPoint(1)->m_dwFlags |= 0x800;
  }

  // The straight route 0 (0,0,0), 1 (500,0,0), 3 (1000,0,0) (or at the xs given) with a joint
  // of tubes of the kind at point 1 (flag 0x400, no part of its own): side 0 on line 2, side 1
  // on line 4, each the gap away from the point.
  void RouteWithJoint(int jointKind, double flare, double gap = 0.0, const double (&xs)[3] = {0, 500, 1000}) {
    AddPointAt(Route(), P(xs[0], 0));
    AddPointAt(Route(), P(xs[1], 0));
    AddLine(Route(), 0, 1);
    AddPointAt(Route(), P(xs[2], 0));
    AddLine(Route(), 1, 3);
    RouteElement element;
    element.m_part.m_nKind = 39;
    element.m_part.m_nPoint = 1;
    element.m_ends[0].m_position = P(xs[1] - gap, 0);
    element.m_ends[0].m_direction = KyGeVector3d(-1, 0, 0);
    element.m_ends[0].m_nValue = 2;
    element.m_ends[1].m_position = P(xs[1] + gap, 0);
    element.m_ends[1].m_direction = KyGeVector3d(1, 0, 0);
    element.m_ends[1].m_nValue = 4;
    ASSERT_TRUE(Route().AddElement(element, true));
    TubeJointRecord joint;
    joint.m_nIds[0] = 1;
    joint.m_nIds[1] = 2;
    joint.m_nIds[2] = 4;
    joint.m_nValue = jointKind;
    joint.m_dValues[2] = flare;
    ASSERT_TRUE(Route().AddTubeJoint(joint));
    Route().FindPoint(1)->m_dwFlags |= 0x400;
  }

  // The tube of the part link with that key; a null id when there is none.
  kyrWorkID TubeOf(const char16_t* key) {
    PartLinkRecord link;
    return Route().FindPartLink(key, link) ? link.m_idTube : kyrWorkID();
  }
  int PartLinkCount() { return Route().GetFittingData().m_partLinks.GetCount(); }
  static int ObjectCount() {
    kytyp::DocumentImage image;
    EXPECT_TRUE(kytyp::ExportDocument(*kytyp::ActiveDocument(), image));
    return static_cast<int>(image.entities.size());
  }

  std::unique_ptr<kyrCmdPiping> command;
  kyrWorkID elbow;
};

// The two runs of L become two tubes from the route ends to the elbow's ports, each bound by
// the end that meets the elbow and recorded under its key.
TEST_F(BuildTubes, TheRunsOfLBecomeTubesBoundToTheElbow) {
  Pipeline(1, 10, 1);
  RouteLWithElbow();
  const int objects = ObjectCount();
  ASSERT_TRUE(command->BuildTubes());
  EXPECT_EQ(ObjectCount(), objects + 2);
  EXPECT_EQ(PartLinkCount(), 2);
  EXPECT_TRUE(Route().GetHeader().m_dwFlags & 0x200) << "parts were added";

  // Key: start point, end point, first and last segment, start and end port.
  const struct {
    const char16_t* key;
    std::vector<KyGePoint3d> path;
    bool startBound, endBound;
    int startCode, endCode; // a free end 1, an end bound on a cone pipeline 2
    int port;               // the elbow's port the tube ends at
  } cases[] = {
      {u"0 1 2 2 -1 1", {P(0, 0), P(960, 0)}, false, true, 1, 2, 1},
      {u"1 3 4 4 0 -1", {P(1000, 40), P(1000, 1000)}, true, false, 2, 1, 0},
  };
  RouteElement element;
  ASSERT_TRUE(Route().GetElement(1, element, true));
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key, c.key + std::char_traits<char16_t>::length(c.key)));
    const kyrWorkID id = TubeOf(c.key);
    ASSERT_FALSE(kyrIsNullWorkID(id));
    const Tube tube = ReadTube(id);
    EXPECT_TRUE(SamePath(tube.path, c.path)) << Text(tube.path);
    EXPECT_EQ(tube.startLink == elbow, c.startBound);
    EXPECT_EQ(tube.endLink == elbow, c.endBound);
    EXPECT_EQ(tube.startCode, c.startCode);
    EXPECT_EQ(tube.endCode, c.endCode);
    EXPECT_EQ(element.m_ends[c.port].m_idObject, id) << "the port knows its tube";
    KyrStringW key;
    ASSERT_TRUE(Route().FindPartLinkKey(id, key));
    EXPECT_EQ(key, KyrStringW(c.key));
    PartLinkRecord link;
    ASSERT_TRUE(Route().FindPartLink(c.key, link));
    EXPECT_EQ(link.m_run.m_segments.GetSize(), 1);
    EXPECT_EQ(link.m_run.m_points.GetSize(), 2);
  }
  // The end bound to the elbow was moved onto its port.
  const std::optional<KyGePoint3d> end = ReadTube(TubeOf(u"0 1 2 2 -1 1")).Point(u"pntEnd");
  ASSERT_TRUE(end.has_value());
  EXPECT_TRUE(Near(*end, P(960, 0)));
  EXPECT_EQ(HostCallCount("IKyObjManager::regenerateObject"), 0) << "nothing erased";

  // Built again: every run has its tube already.
  ASSERT_TRUE(command->BuildTubes());
  EXPECT_EQ(ObjectCount(), objects + 2);
  EXPECT_EQ(PartLinkCount(), 2);
}

// Every tube names the route it was built for by the route entity's id in its braced
// upper-case registry form; a command without a route entity leaves the name out.
TEST_F(BuildTubes, TheTubesNameTheirRouteEntity) {
  for (const bool saved : {true, false}) {
    SCOPED_TRACE(saved);
    SetUp();
    Pipeline(1, 10, 1);
    RouteLWithElbow();
    std::optional<std::u16string> expected;
    if (saved) {
      gpKyObjManager->registerClass(CLSID_KyRouteEntity, CreateRouteEntity, u"Route", 62, u"RouteEntity", 0);
      ASSERT_EQ(SaveRouteToEntity(command.get()), S_OK);
      ASSERT_TRUE(TestFields(command).m_pRouteEntity);
      const GUID& g = static_cast<IKyRouteEntity*>(TestFields(command).m_pRouteEntity)->getWorkId().id;
      char text[40];
      std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                    static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3],
                    g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
      expected = std::u16string(text, text + 38);
      ASSERT_NE(*expected, u"{00000000-0000-0000-0000-000000000000}") << "the entity was given an id";
    }
    ASSERT_TRUE(command->BuildTubes());
    ASSERT_EQ(PartLinkCount(), 2);
    for (const char16_t* key : {u"0 1 2 2 -1 1", u"1 3 4 4 0 -1"})
      EXPECT_EQ(ReadTube(TubeOf(key)).Text(u"widRoute"), expected);
    TearDown();
  }
}

// A weld joint of tubes flares the tube end that meets it on its own side: kind 4 side 0 (the
// first tube's end), kind 5 side 1 (the second tube's start). That end gets code 8 and the
// joint's flare length; the other tube keeps its free ends.
TEST_F(BuildTubes, AFlaredJointOfTubesFlaresTheTubeEndThatMeetsItsSide) {
  const struct {
    int kind;
    const char16_t* flared;
    const char16_t* plain;
    bool atEnd;
  } cases[] = {{4, u"0 1 2 2 -1 0", u"1 3 4 4 1 -1", true}, {5, u"1 3 4 4 1 -1", u"0 1 2 2 -1 0", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    SetUp();
    Pipeline(4, 57, 3);
    RouteWithJoint(c.kind, 12);
    ASSERT_TRUE(command->BuildTubes());
    ASSERT_EQ(PartLinkCount(), 2);
    const Tube flared = ReadTube(TubeOf(c.flared));
    const Tube plain = ReadTube(TubeOf(c.plain));
    EXPECT_EQ(c.atEnd ? flared.endCode : flared.startCode, 8);
    EXPECT_EQ(c.atEnd ? flared.startCode : flared.endCode, 1);
    EXPECT_EQ(flared.Number(c.atEnd ? u"ExFlare2_Length" : u"ExFlare1_Length"), std::optional<double>(12));
    EXPECT_FALSE(flared.Number(c.atEnd ? u"ExFlare1_Length" : u"ExFlare2_Length").has_value());
    EXPECT_EQ(plain.startCode, 1);
    EXPECT_EQ(plain.endCode, 1);
    EXPECT_FALSE(plain.Number(u"ExFlare1_Length").has_value());
    EXPECT_FALSE(plain.Number(u"ExFlare2_Length").has_value());
    EXPECT_TRUE(SamePath(flared.path, c.atEnd ? std::vector{P(0, 0), P(500, 0)} : std::vector{P(500, 0), P(1000, 0)}));
    TearDown();
  }
}

// A cylinder-thread pipeline threads the ends that reference a part, with the pipeline's two
// thread lengths; a tube free at both ends gets no thread values.
TEST_F(BuildTubes, ACylinderThreadTubeIsThreadedWhereItReferencesAPart) {
  Pipeline(9, 10, 1);
  Settings().m_referencePipe.m_values.RemoveAll();
  for (double v : {8.0, 14.0, 16.0}) // thread diameter, lengths 1 and 2
    Settings().m_referencePipe.m_values.Add(v);
  RouteLWithElbow();
  ASSERT_TRUE(command->BuildTubes());
  const struct {
    const char16_t* key;
    double on1, on2;
  } cases[] = {{u"0 1 2 2 -1 1", 0, 1}, {u"1 3 4 4 0 -1", 1, 0}};
  for (const auto& c : cases) {
    const Tube tube = ReadTube(TubeOf(c.key));
    EXPECT_EQ(tube.Number(u"Thread1_On"), std::optional<double>(c.on1));
    EXPECT_EQ(tube.Number(u"Thread2_On"), std::optional<double>(c.on2));
    EXPECT_EQ(tube.Number(u"Thread1_Length"), std::optional<double>(14));
    EXPECT_EQ(tube.Number(u"Thread2_Length"), std::optional<double>(16));
  }

  // Three collinear points without a fitting: one tube, one straight leg, no threads.
  SetUp();
  Pipeline(9, 10, 1);
  AddPointAt(Route(), P(0, 0));
  AddPointAt(Route(), P(300, 0));
  AddLine(Route(), 0, 1);
  AddPointAt(Route(), P(600, 0));
  AddLine(Route(), 1, 3);
  ASSERT_TRUE(command->BuildTubes());
  ASSERT_EQ(PartLinkCount(), 1);
  const Tube free = ReadTube(TubeOf(u"0 3 2 4 -1 -1"));
  EXPECT_TRUE(SamePath(free.path, {P(0, 0), P(600, 0)})) << Text(free.path);
  EXPECT_FALSE(free.Number(u"Thread1_On").has_value());
  EXPECT_FALSE(free.Number(u"Thread2_On").has_value());
}

// Where the joint chain puts a connection part between fitting and tube (the nipple of a
// conic-nipple pipeline), the tube is bound to that part, not to the fitting.
TEST_F(BuildTubes, ATubeIsBoundToTheConnectionPartAtThePort) {
  Pipeline(8, 10, 1);
  Settings().m_nDesign = 1; // nipples without groove (34)
  const kyrWorkID nipple0 = NewPart(), nipple1 = NewPart(), ring = NewPart();
  RouteLWithElbow({{33, ring}, {34, nipple0}}, {{34, nipple1}});
  ASSERT_TRUE(command->BuildTubes());
  const Tube first = ReadTube(TubeOf(u"0 1 2 2 -1 1"));
  const Tube second = ReadTube(TubeOf(u"1 3 4 4 0 -1"));
  EXPECT_EQ(first.endLink, nipple1);
  EXPECT_EQ(second.startLink, nipple0);
  RouteElement element;
  ASSERT_TRUE(Route().GetElement(1, element, true));
  EXPECT_EQ(element.m_ends[1].m_idObject, first.id);
  EXPECT_EQ(element.m_ends[0].m_idObject, second.id);
}

// After its run moved, a tube follows it from the joint's port: the far point of the straight
// route at (1200,0,0) gives the second tube the path from the port at (505,0,0) to there, and
// its end point; its flared start stays flared.
TEST_F(BuildTubes, ARepathedTubeFollowsItsRun) {
  Pipeline(4, 57, 3);
  RouteWithJoint(5, 12, 5);
  ASSERT_TRUE(command->BuildTubes());
  const int objects = ObjectCount();
  EXPECT_FALSE(command->BuildTubeRun(u"9 9 9 9 -1 -1")) << "no such part link";
  EXPECT_FALSE(command->BuildTubeRun(u""));

  KyRoutePoint far;
  ASSERT_TRUE(Route().GetPoint(3, far));
  far.m_geometry.setPoint(P(1200, 0));
  ASSERT_TRUE(Route().SetPoint(3, far));
  KyRouteSegment line;
  ASSERT_TRUE(Route().GetSegment(4, line));
  line.m_geometry.setLine(P(500, 0), P(1200, 0));
  ASSERT_TRUE(Route().SetSegment(4, line));

  const kyrWorkID id = TubeOf(u"1 3 4 4 1 -1");
  const Tube before = ReadTube(id);
  EXPECT_TRUE(SamePath(before.path, {P(505, 0), P(1000, 0)})) << Text(before.path);
  EXPECT_EQ(before.startCode, 8);
  ASSERT_TRUE(command->BuildTubeRun(u"1 3 4 4 1 -1"));
  const Tube after = ReadTube(id);
  EXPECT_TRUE(SamePath(after.path, {P(505, 0), P(1200, 0)})) << Text(after.path);
  EXPECT_EQ(after.Point(u"pntEnd").value_or(P(0, 0)), P(1200, 0));
  EXPECT_EQ(after.startCode, 8);
  EXPECT_EQ(after.endCode, 1);
  EXPECT_EQ(ObjectCount(), objects);
}

// A tube that cannot be bound or read back is erased again, so that the next build does not
// make a second one beside it; the other run still gets its tube.
TEST_F(BuildTubes, ATubeThatCannotBeBoundOrReadIsNotLeftBehind) {
  const struct {
    const char* name;
    bool templateWithEnd;
    const char* failing;
    int links;
  } cases[] = {
      {"the first bind fails", true, "IKyPartObject::setPartReferences", 1},
      {"a tube without an end point cannot be read", false, nullptr, 0},
      {"the commit fails", true, "IKyObjManager::updateObject", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Pipeline(1, 10, 1, c.templateWithEnd);
    RouteLWithElbow();
    const int objects = ObjectCount();
    if (c.failing)
      kytyp::FailCall(c.failing, 1, E_FAIL);
    ASSERT_TRUE(command->BuildTubes());
    EXPECT_EQ(PartLinkCount(), c.links);
    EXPECT_EQ(ObjectCount(), objects + c.links) << "no tube without its part link";
    TearDown();
  }
}

// A port stored with a position that is no number makes no tube for its runs: nothing is made
// and nothing is erased; the run to the good port gets its tube.
TEST_F(BuildTubes, APortThatIsNoNumberMakesNoTube) {
  Pipeline(1, 10, 1);
  RouteLWithElbow();
  RouteElement element;
  ASSERT_TRUE(Route().GetElement(1, element, true));
  element.m_ends[1].m_position = P(std::nan(""), 0);
  ASSERT_TRUE(Route().SetElement(1, element, true));
  const int objects = ObjectCount();
  kytyp::ClearHostCalls();
  ASSERT_TRUE(command->BuildTubes());
  EXPECT_EQ(PartLinkCount(), 1);
  EXPECT_TRUE(kyrIsNullWorkID(TubeOf(u"0 1 2 2 -1 1")));
  EXPECT_FALSE(kyrIsNullWorkID(TubeOf(u"1 3 4 4 0 -1")));
  EXPECT_EQ(ObjectCount(), objects + 1);
  EXPECT_EQ(HostCallCount("IKyObjManager::regenerateObject"), 0) << "no tube was made for it";
}

// An end needs a direction of unit length: the tube's frame is built on it. A route segment
// or a stored port direction next to nothing in size (normalising leaves such a vector as it
// is) is refused before anything is made, and the run gets no tube; a port direction of any
// other length is taken as its unit vector. The first row is the stored route the fuzz target
// found, whose first line is 4.3e-38 long and whose joint port lies at -7.8e298. The route's
// store takes no line of no length: such a line comes from a stored drawing, read as it stands,
// and is planted here in the stored records.
TEST_F(BuildTubes, AnEndWithoutADirectionMakesNoTube) {
  const double far = -7.845911676394542e+298;
  const struct {
    const char* name;
    KyGePoint3d from, to;               // line 2 from point 0 to point 1
    KyGeVector3d port0, port1;          // the joint's sides at point 1
    KyGePoint3d portAt;                 // where side 0 lies
    std::vector<KyGePoint3d> firstPath; // the tube of the run 0-1; empty: none
  } cases[] = {
      {"a first line 4.3e-38 long",
       KyGePoint3d(8.353804e-317, 0, 4.3015341312796694e-38),
       KyGePoint3d(0, 0, 3.4767309538123e-310),
       KyGeVector3d(-2.315841793305842e+77, 0, 0),
       KyGeVector3d(),
       KyGePoint3d(far, far, far),
       {}},
      {"a first line 1e-13 long", P(0, 0), P(1e-13, 0), KyGeVector3d(-1, 0, 0), KyGeVector3d(1, 0, 0), P(0, 0), {}},
      {"a side facing nowhere", P(0, 0), P(500, 0), KyGeVector3d(), KyGeVector3d(1, 0, 0), P(500, 0), {}},
      {"a side 1e-13 long", P(0, 0), P(500, 0), KyGeVector3d(-1e-13, 0, 0), KyGeVector3d(1, 0, 0), P(500, 0), {}},
      {"a side 3 long",
       P(0, 0),
       P(500, 0),
       KyGeVector3d(-3, 0, 0),
       KyGeVector3d(1, 0, 0),
       P(495, 0),
       {P(0, 0), P(495, 0)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Pipeline(4, 10, 1);
    AddPointAt(Route(), P(0, 0));
    AddPointAt(Route(), P(500, 0));
    AddLine(Route(), 0, 1);
    // As a stored drawing holds them (the route's base system is the world's here).
    Route().FindPoint(0)->m_geometry.setPoint(c.from);
    Route().FindPoint(1)->m_geometry.setPoint(c.to);
    Route().FindSegment(2)->m_geometry.setLine(c.from, c.to);
    RouteElement element;
    element.m_part.m_nKind = 39;
    element.m_part.m_nPoint = 1;
    element.m_ends[0].m_position = c.portAt;
    element.m_ends[0].m_direction = c.port0;
    element.m_ends[0].m_nValue = 2;
    element.m_ends[1].m_position = c.to;
    element.m_ends[1].m_direction = c.port1;
    element.m_ends[1].m_nValue = -1;
    ASSERT_TRUE(Route().AddElement(element, true));
    TubeJointRecord joint;
    joint.m_nIds[0] = 1;
    joint.m_nValue = 1;
    ASSERT_TRUE(Route().AddTubeJoint(joint));
    Route().FindPoint(1)->m_dwFlags |= 0x400;
    const int objects = ObjectCount();
    kytyp::ClearHostCalls();
    ASSERT_TRUE(command->BuildTubes());
    const bool built = !c.firstPath.empty();
    EXPECT_EQ(PartLinkCount(), built ? 1 : 0);
    EXPECT_EQ(ObjectCount(), objects + (built ? 1 : 0));
    EXPECT_EQ(HostCallCount("IKyObjManager::regenerateObject"), 0) << "refused before a tube was made";
    if (built) {
      const Tube tube = ReadTube(TubeOf(u"0 1 2 2 -1 0"));
      EXPECT_TRUE(SamePath(tube.path, c.firstPath)) << Text(tube.path);
    }
    TearDown();
  }
}

// A stored port can lie so far from the run's start that the tube's own frame cannot hold the
// distance (2.4e308 along the diagonal): its path reads back as infinities, and the tube made
// for it is erased again without a part link.
TEST_F(BuildTubes, APathTheTubesFrameCannotHoldIsNotKept) {
  Pipeline(1, 10, 1);
  AddPointAt(Route(), P(0, 0));
  AddPointAt(Route(), P(1000, 1000));
  AddLine(Route(), 0, 1);
  RouteElement element;
  element.m_part.m_idObject = NewPart();
  element.m_part.m_nKind = 4;
  element.m_part.m_nPoint = 1;
  element.m_ends[0].m_position = P(1.7e308, 1.7e308);
  element.m_ends[0].m_direction = KyGeVector3d(-1, -1, 0);
  element.m_ends[0].m_nValue = 2;
  ASSERT_TRUE(Route().AddElement(element, true));
  Route().FindPoint(1)->m_dwFlags |= 0x800;
  const int objects = ObjectCount();
  kytyp::ClearHostCalls();
  ASSERT_TRUE(command->BuildTubes());
  EXPECT_EQ(PartLinkCount(), 0);
  EXPECT_EQ(ObjectCount(), objects) << "no tube left behind";
  EXPECT_EQ(HostCallCount("IKyObjManager::regenerateObject"), 1) << "the tube made was erased";

  // The same run to a port at a sound distance gets its tube.
  element.m_ends[0].m_position = P(960, 960);
  ASSERT_TRUE(Route().SetElement(1, element, true));
  ASSERT_TRUE(command->BuildTubes());
  ASSERT_EQ(PartLinkCount(), 1);
  const Tube tube = ReadTube(TubeOf(u"0 1 2 2 -1 0"));
  EXPECT_TRUE(SamePath(tube.path, {P(0, 0), P(960, 960)})) << Text(tube.path);
}

// A tube whose path its store refuses is not kept, and its run gets no part link (the whole
// build names such a run): a run from the elbow to a route end stored beyond the drawing's
// reach (as a stored drawing may hold it) is not bound to the elbow on the refused path; a
// flared start whose path, at the reach's edge, reads back a rounding beyond it cannot have its
// end code stored, and the tube is not kept with a plain end in its place.
TEST_F(BuildTubes, ATubeWhosePathTheStoreRefusesIsNotKept) {
  const struct {
    const char* name;
    bool elbow;
    const char16_t* refused; // the run's key
    int binds;               // the tube ends bound: the other run's only
  } cases[] = {
      {"a route end beyond the reach, the start at the elbow", true, u"1 3 4 4 0 -1", 1},
      {"a flared start whose path reads back beyond the reach", false, u"1 3 4 4 1 -1", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    if (c.elbow) {
      Pipeline(1, 10, 1);
      RouteLWithElbow();
      Route().FindPoint(3)->m_geometry.setPoint(P(1000, 2e11));
      Route().FindSegment(4)->m_geometry.setLine(P(1000, 0), P(1000, 2e11));
    } else {
      Pipeline(4, 57, 3);
      RouteWithJoint(5, 12, 0, {-5e10, -40000000000.2, 1e11});
    }
    const int objects = ObjectCount();
    kytyp::ClearHostCalls();
    ASSERT_TRUE(command->BuildTubes());
    EXPECT_EQ(PartLinkCount(), 1);
    EXPECT_TRUE(kyrIsNullWorkID(TubeOf(c.refused)));
    EXPECT_EQ(ObjectCount(), objects + 1) << "the refused run's tube is erased";
    EXPECT_EQ(HostCallCount("IKyPartObject::setPartReferences"), c.binds);
  }
}

// The flared start of the test above, whose path at the reach's edge reads back a rounding
// beyond it: the path's store judges the reach as the path reads back, so it refuses the path by
// its point before any end code is written, and the run is named for that point.
TEST_F(BuildTubes, ATubeWhosePathWouldReadBackBeyondTheReachIsNamedForItsPoint) {
  Pipeline(4, 57, 3);
  RouteWithJoint(5, 12, 0, {-5e10, -40000000000.2, 1e11});
  ASSERT_TRUE(command->BuildTubes());
  const std::vector<BuildGap>& gaps = TestFields(command).m_buildGaps;
  ASSERT_EQ(gaps.size(), 1u);
  EXPECT_EQ(gaps[0].firstPoint, 1);
  EXPECT_EQ(gaps[0].lastPoint, 3);
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(gaps[0].reason)),
            u"the pipe cannot hold its path (point 2 of it: it would reach beyond the drawing's reach)");
}

// A re-pathed tube whose new path its store refuses (an end of its run moved beyond the
// drawing's reach, as a stored drawing may hold it) stays as it stood: its placement, path, end
// point and end codes; the re-path answers false and the store's reason is shown.
TEST_F(BuildTubes, ARepathedTubeKeepsItsPathWhereTheStoreRefusesTheNewOne) {
  const struct {
    const char* name;
    const char16_t* key;
    int point, segment; // the route point moved, and its line
    KyGePoint3d to, lineFrom, lineTo;
  } cases[] = {
      {"the start", u"0 1 2 2 -1 0", 0, 2, P(-2e11, 0), P(-2e11, 0), P(500, 0)},
      {"the end, after a flared start", u"1 3 4 4 1 -1", 3, 4, P(2e11, 0), P(500, 0), P(2e11, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Pipeline(4, 57, 3);
    RouteWithJoint(5, 12, 5);
    ASSERT_TRUE(command->BuildTubes());
    const kyrWorkID id = TubeOf(c.key);
    const Tube before = ReadTube(id);
    Route().FindPoint(c.point)->m_geometry.setPoint(c.to);
    Route().FindSegment(c.segment)->m_geometry.setLine(c.lineFrom, c.lineTo);
    kytyp::ClearHostCalls();
    EXPECT_FALSE(command->BuildTubeRun(c.key));
    const Tube after = ReadTube(id);
    EXPECT_TRUE(SamePath(after.path, before.path)) << Text(after.path);
    EXPECT_EQ(after.Point(u"pntEnd"), before.Point(u"pntEnd"));
    EXPECT_EQ(after.startCode, before.startCode);
    EXPECT_EQ(after.endCode, before.endCode);
    std::vector<std::u16string> boxes;
    for (const kytyp::HostCall& call : kytyp::HostCalls())
      if (call.call == "IKyContext::showMessage")
        boxes.push_back(call.args.at(0));
    EXPECT_EQ(boxes, std::vector<std::u16string>{
                         u"\"The point would lie more than 100000000000 from the origin on an axis.\""});
  }
}

// A tube whose stored path is no path the store writes (its block stored for Dn 0, as a file
// from outside may hold it) is not re-pathed over: the re-path answers false, the block stays as
// stored, and a box says why (before, it answered false without a word).
TEST_F(BuildTubes, ATubeWhoseStoredPathIsNotUsedIsNamedWhenRepathed) {
  Pipeline(4, 57, 3);
  RouteWithJoint(5, 12, 5);
  ASSERT_TRUE(command->BuildTubes());
  const kyrWorkID id = TubeOf(u"1 3 4 4 1 -1");
  std::vector<BYTE> stored;
  ASSERT_TRUE(kytyp::EditHostObject(id, [&](kytyp::EntityImage& image) {
    IDuctoraExDataManager* manager = nullptr;
    ASSERT_EQ(CreateIExDataManager(&manager), S_OK);
    BYTE* block = image.extData.data();
    EXPECT_EQ(manager->SetExDataPtr(&block, -1, image.extData.size()), S_OK);
    EXPECT_EQ(manager->SetDiameter(0.0), S_OK);
    manager->release();
    stored = image.extData;
  }));
  kytyp::ClearHostCalls();
  EXPECT_FALSE(command->BuildTubeRun(u"1 3 4 4 1 -1"));
  EXPECT_EQ(kytyp::HostObjectImage(id)->extData, stored);
  std::vector<std::u16string> boxes;
  for (const kytyp::HostCall& call : kytyp::HostCalls())
    if (call.call == "IKyContext::showMessage")
      boxes.push_back(call.args.at(0));
  EXPECT_EQ(boxes,
            std::vector<std::u16string>{
                u"\"The pipe's stored path is not used: it is stored for Dn 0 and wall 3, which make no pipe.\""});
}

TEST_F(BuildTubes, APipelineWithoutTubesBuildsNothing) {
  routetest::BuildL(Route());
  const int objects = ObjectCount();
  EXPECT_FALSE(command->BuildTubes()) << "pipeline type 0: no joint chain holds a tube";
  EXPECT_EQ(ObjectCount(), objects);
  EXPECT_EQ(PartLinkCount(), 0);
}

// The route from a tube (mode 2): one straight segment of the first length along X from the
// start, its tube built and the run ready to be written back.
TEST_F(BuildTubes, ARouteFromATubeIsOneStraightSegmentWithItsTube) {
  const struct {
    const char* name;
    ULONGLONG key;
  } cases[] = {{"the tube's key", kTubeElement}, {"a key the database lacks", 0x7777}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    SetUp();
    kytyp::Set3dSiteAvailable(true);
    kytyp::SetDocument3dType(kytyp::NewDocument(u"Assembly"), 4);
    command = std::make_unique<kyrCmdPiping>(); // takes the active assembly
    Pipeline(4, 20, 2);
    RouteStartRecord& start = TestFields(command).m_startRecord;
    start.m_nMode = 2;
    start.m_params.m_tubeKey = Key(k.key);
    start.m_params.m_start = P(0, 0);
    start.m_params.m_firstDirection = KyGeVector3d(1, 0, 0);
    start.m_params.m_secondDirection = KyGeVector3d(0, 1, 0);
    start.m_params.m_dFirstLength = 500;
    kytyp::ClearHostCalls();
    const int result = command->RouteFromTube();
    if (k.key != kTubeElement) {
      EXPECT_EQ(result, static_cast<int>(E_INVALIDARG));
      EXPECT_EQ(Route().GetPointCount(), 0) << "nothing added";
      EXPECT_EQ(TestFields(command).m_bCommit, 0);
      continue;
    }
    ASSERT_EQ(result, 0);
    KyRoutePoint first, last;
    ASSERT_TRUE(Route().GetPoint(0, first));
    ASSERT_TRUE(Route().GetPoint(1, last));
    KyGePoint3d a, b;
    ASSERT_TRUE(first.m_geometry.getPoint(a));
    ASSERT_TRUE(last.m_geometry.getPoint(b));
    EXPECT_TRUE(Near(a, P(0, 0)));
    EXPECT_TRUE(Near(b, P(500, 0)));
    EXPECT_EQ(first.m_dwFlags & 0x10004, 0x10004u);
    EXPECT_EQ(last.m_dwFlags & 0x10004, 0u);
    KyRouteSegment line;
    ASSERT_TRUE(Route().GetSegment(2, line));
    EXPECT_EQ(line.m_dwFlags & 4, 4u);
    EXPECT_EQ(line.m_nStart, 0);
    EXPECT_EQ(line.m_nEnd, 1);
    EXPECT_EQ(Route().GetHeader().m_nCurrentPoint, 1);
    EXPECT_EQ(Route().GetHeader().m_nCurrentSegment, 2);
    EXPECT_EQ(Route().GetHeader().m_nState, 2);
    EXPECT_EQ(HostCallCount("IKyObjManager::regenerateAll"), 1);
    EXPECT_EQ(TestFields(command).m_bCommit, 1);
    EXPECT_FALSE(kyrIsNullWorkID(start.m_idBuiltPart)) << "the tube that begins at the start";
    EXPECT_EQ(PartLinkCount(), 1);
  }
}

} // namespace buildtubestest

namespace buildtubestest {

// The cutting-in's second command: a routing command of its own runs on the start record in
// mode 2. A run that fails (here: the database holds no joint catalogue) answers its failure and
// no ids, and leaves no route entity; the owner's settings are applied as its OK would. (The
// route it makes from the tube is played end to end in RouteProbe's route_settings.kys.)
TEST_F(BuildTubes, TheSecondCommandOfACuttingInAnswersAFailedRun) {
  kytyp::Set3dSiteAvailable(true);
  kytyp::SetDocument3dType(kytyp::NewDocument(u"Assembly"), 4);
  gpKyObjManager->registerClass(CLSID_KyRouteEntity, CreateRouteEntity, u"Route", 62, u"RouteEntity", 0);
  command = std::make_unique<kyrCmdPiping>();
  Pipeline(4, 20, 2);
  RouteStartRecord start;
  start.m_nMode = 2;
  start.m_params.m_nPipelineType = 4;
  start.m_params.m_dDiameter = 20;
  start.m_params.m_dWall = 2;
  start.m_params.m_tubeKey = Key(kTubeElement);
  start.m_params.m_start = P(0, 0);
  start.m_params.m_firstDirection = KyGeVector3d(1, 0, 0);
  start.m_params.m_secondDirection = KyGeVector3d(0, 1, 0);
  start.m_params.m_dFirstLength = 500;
  const kyrWorkID held(GUID{0x0B1EC705u, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}});
  start.m_idNewRoute = held; // what the record held is not taken for a new route
  const std::unique_ptr<BranchRouteCommand> branch = GetBranchRouteFactory()(*command);
  ASSERT_TRUE(branch);
  EXPECT_TRUE(FAILED(branch->Execute(start)));
  EXPECT_EQ(start.m_idNewRoute, held) << "the record keeps what it had";
  EXPECT_TRUE(kyrIsNullWorkID(start.m_idBuiltPart));
  ObjectQuery query;
  query.m_classIds.Add(CLSID_KyRouteEntity);
  kyrWorkIDArray routes;
  gpKyObjManager->queryObjects(query, routes);
  EXPECT_EQ(routes.GetSize(), 0) << "no route entity left";
  EXPECT_EQ(TestFields(command).m_bCommit, 0);
  branch->ApplySettingsPage(*command);
  EXPECT_EQ(TestFields(command).m_bCommit, 1);
  EXPECT_EQ(TestFields(command).m_bFinish, 1);
}

} // namespace buildtubestest
