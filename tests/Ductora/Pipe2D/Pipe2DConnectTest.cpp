// Ending a 2D pipe at a port: the one-bend, straight and two-bend connections worked out by
// hand, the refusals and their messages, taking another pipe over, and that a refusal or a
// failing host call leaves the path, the records and the block as they were.
#include "Pipe2DTestUtil.h"

#include "resource.h"

#include <KyTypHostParts.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using namespace pipe2dtest;

const double kT = std::tan(kPi / 8); // the bulge of a quarter bend

struct Rec {
  double x, y, z, r = 0, cx = 0, cy = 0, cz = 0, b = 0;
};

class Pipe2DConnection : public Pipe2D {
protected:
  // An external-cone pipe Dn 20 (Lmin 40, Rmin 40, R 50) drawn from the origin along +X,
  // its straight at (100, 0, 0) and drawn no further.
  void Start(Drawing& d, bool external = true) {
    Start(d, external ? ExternalConePipe(20, 24, 2) : InternalConePipe(20, 2));
  }
  void Start(Drawing& d, const std::vector<kytyp::ParamImage>& params) {
    pipe = AddPart(params);
    Begin(d, pipe);
    d.tools->m_sections[1].x = 100;
    d.cmd.returnState = 2;
    d.cmd.state = 8;
  }
  // A fitting of that type and name with one working plane, and its port as the pick of
  // the fitting left it in the tools.
  kyrWorkID Port(Drawing& d, KyGePoint3d point, KyGeVector3d dir, const char16_t* type = u"2Angle",
                 const char16_t* name = u"2ExtCone", bool planes = true) {
    std::vector<kytyp::ParamImage> params = {Text(u"strTheType", type), Text(u"strTheName", name),
                                             Text(u"strTheSubType", u"S"), Num(u"rDnE1", 20)};
    if (planes)
      params.push_back(WorkPoint(u"WP1", point, dir));
    const kyrWorkID id = AddPart(params);
    Aim(d, id, point, dir, type, name);
    return id;
  }
  static void Aim(Drawing& d, const kyrWorkID& id, KyGePoint3d point, KyGeVector3d dir, const char16_t* type,
                  const char16_t* name) {
    d.tools->m_fitType = type;
    d.tools->m_fitName = name;
    d.tools->m_endLink = id;
    d.tools->m_portPoint = point;
    d.tools->m_portDir = dir;
    d.tools->m_portDiameter = 20;
  }
  static void ExpectRecords(const KyrArray<PathArcVertex>& got, const std::vector<Rec>& want) {
    ASSERT_EQ(got.GetSize(), static_cast<int>(want.size()));
    for (size_t i = 0; i < want.size(); ++i) {
      SCOPED_TRACE(i);
      const PathArcVertex& g = got[static_cast<int>(i)];
      const Rec& w = want[i];
      EXPECT_NEAR(g.x, w.x, 1e-6);
      EXPECT_NEAR(g.y, w.y, 1e-6);
      EXPECT_NEAR(g.z, w.z, 1e-6);
      EXPECT_NEAR(g.radius, w.r, 1e-6);
      EXPECT_NEAR(g.cx, w.cx, 1e-6);
      EXPECT_NEAR(g.cy, w.cy, 1e-6);
      EXPECT_NEAR(g.bulge, w.b, 1e-7);
    }
  }
  static std::vector<std::string> Messages() {
    std::vector<std::string> m;
    for (const std::u16string& s : Shown())
      m.push_back(Narrow(s.size() > 1 && s.front() == u'"' ? s.substr(1, s.size() - 2) : s));
    return m;
  }
  kyrWorkID pipe;
};

// The sizes every case below rests on.
TEST_F(Pipe2DConnection, PipeSizes) {
  Drawing d;
  Start(d);
  EXPECT_DOUBLE_EQ(d.tools->m_minStraight, 40);
  EXPECT_DOUBLE_EQ(d.tools->m_minBendInner, 40);
  EXPECT_DOUBLE_EQ(d.tools->m_minBendRadius, 50);
}

// One bend or straight on, with the records worked out by hand: the corner of the two
// lines takes a fillet of R 50; a port that looks the pipe's way makes a U-turn of the
// width the port lies off the pipe's line.
TEST_F(Pipe2DConnection, ConnectionShapes) {
  struct Case {
    const char* name;
    int way;
    KyGePoint3d port;
    KyGeVector3d dir;
    int result;
    std::vector<Rec> records; // when connected
    std::vector<std::string> messages;
  } cases[] = {
      {"one bend",
       3,
       {300, 200, 0},
       {0, -1, 0},
       0,
       {{0, 0, 0}, {250, 0, 0, 50, 250, 50, 0, kT}, {300, 50, 0}, {300, 200, 0}},
       {}},
      {"anti-parallel", 3, {300, 0, 0}, {-1, 0, 0}, 1, {}, {"Impossible connection."}},
      {"u-turn",
       3,
       {300, 120, 0},
       {1, 0, 0},
       0,
       {{0, 0, 0}, {340, 0, 0, 60, 340, 60, 0, 1}, {340, 120, 0}, {300, 120, 0}},
       {}},
      {"u-turn too narrow", 3, {300, 90, 0}, {1, 0, 0}, 1, {}, {"Bend radius must be not less than 40.0000 ."}},
      {"corner behind the pipe", 3, {-100, 200, 0}, {0, -1, 0}, 1, {}, {"Impossible connection."}},
      {"straight on", 5, {300, 0, 0}, {-1, 0, 0}, 0, {{0, 0, 0}, {300, 0, 0}}, {}},
      // The rows the pipe dialog opens a new pipe between these ends with: an S of two bends
      // of 35.22 degrees (tan 8.80 deg = 0.1548923) through (200,100).
      {"two bends",
       5,
       {400, 200, 0},
       {-1, 0, 0},
       0,
       {{0, 0, 0},
        {42.469835, 0, 0, 50, 42.469835, 50, 0, 0.1548923},
        {71.304875, 9.152228, 0},
        {328.695125, 190.847772, 0, 50, 357.530165, 150, 0, -0.1548923},
        {357.530165, 200, 0},
        {400, 200, 0}},
       {}},
      {"straight too short", 5, {30, 0, 0}, {-1, 0, 0}, 1, {}, {"The length of linear segment is less than limit."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshDrafting();
    Drawing d;
    Start(d);
    const kyrWorkID fitting = Port(d, c.port, c.dir);
    d.cmd.connectWay = c.way;
    const std::vector<BYTE> before = Bytes(pipe);
    const KyrArray<PathArcVertex> sections(d.tools->m_sections);
    kytyp::TakeHostMessages();
    kytyp::ClearHostCalls();
    EXPECT_EQ(d.cmd.ConnectToFitting(), c.result);
    EXPECT_EQ(Messages(), c.messages);
    if (c.result != 0) {
      EXPECT_EQ(Bytes(pipe), before);
      ASSERT_EQ(d.tools->m_sections.GetSize(), sections.GetSize());
      EXPECT_EQ(static_cast<double>(d.tools->m_sections[1].x), 100); // a packed field, read by value
      continue;
    }
    ExpectRecords(d.tools->m_arcVertices, c.records);
    // Connected at the end: link entry 1, the port point handed over.
    const std::vector<std::string> connects = [&] {
      std::vector<std::string> lines;
      for (const kytyp::HostCall& call : CallsOf("IKyParamObject::connectObjects"))
        lines.push_back(Narrow(call.args.at(3)));
      return lines;
    }();
    ASSERT_EQ(connects.size(), 1u);
    const Rec& last = c.records.back();
    char expected[128];
    std::snprintf(expected, sizeof expected, "[rPart=1 bConnect=1 pntConnect=(%g, %g, 0)]", last.x, last.y);
    EXPECT_EQ(connects[0], expected);
    const kyrWorkIDArray& links = d.tools->m_pPipe->getLinks();
    ASSERT_EQ(links.GetSize(), 2);
    EXPECT_TRUE(IsEmptyWorkID(links[0]));
    EXPECT_TRUE(links[1] == fitting);
    EXPECT_NE(Bytes(pipe), before);
    EXPECT_TRUE(d.tools->m_pPipe->getFlags() & 0x2000);
  }
}

// Two bends from a bend being drawn after a straight of 100: the first corner is placed
// again so that the bend starts on the straight drawn.
TEST_F(Pipe2DConnection, TwoBendsFromTheTurnPrompt) {
  Drawing d;
  Start(d);
  d.tools->m_sections[1].x = 0;
  d.cmd.state = 2;
  EXPECT_TRUE(Type(d, u"100")); // the straight, then the turn prompt
  ASSERT_EQ(d.cmd.state, 3);
  d.cmd.returnState = 3;
  d.cmd.connectWay = 5;
  Port(d, {400, 200, 0}, {-1, 0, 0});
  EXPECT_EQ(d.cmd.ConnectToFitting(), 0);
  ExpectRecords(d.tools->m_arcVertices, {{0, 0, 0},
                                         {99.935527, 0, 0, 50, 99.935527, 50, 0, 0.18674492},
                                         {133.593526, 13.025156, 0},
                                         {324.685176, 186.974844, 0, 50, 358.343175, 150, 0, -0.18674492},
                                         {358.343175, 200, 0},
                                         {400, 200, 0}});
}

// Straight on from the turn prompt after a straight of 100: the bend being drawn goes and
// the straight runs on to the port, or back to it when the port lies on the straight.
TEST_F(Pipe2DConnection, StraightOnFromTheTurnPrompt) {
  struct Case {
    double portX;
    int result;
    std::vector<Rec> records;
    std::vector<std::string> messages;
  } cases[] = {
      {300, 0, {{0, 0, 0}, {300, 0, 0}}, {}},
      {60, 0, {{0, 0, 0}, {60, 0, 0}}, {}},
      {30, 1, {}, {"The length of linear segment is less than limit."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.portX);
    FreshDrafting();
    Drawing d;
    Start(d);
    d.tools->m_sections[1].x = 0;
    d.cmd.state = 2;
    EXPECT_TRUE(Type(d, u"100"));
    ASSERT_EQ(d.cmd.state, 3);
    d.cmd.returnState = 3;
    d.cmd.connectWay = 5;
    const kyrWorkID fitting = Port(d, {c.portX, 0, 0}, {-1, 0, 0});
    const std::vector<BYTE> before = Bytes(pipe);
    const int sections = d.tools->m_sections.GetSize();
    kytyp::TakeHostMessages();
    EXPECT_EQ(d.cmd.ConnectToFitting(), c.result);
    EXPECT_EQ(Messages(), c.messages);
    if (c.result != 0) {
      EXPECT_EQ(Bytes(pipe), before);
      EXPECT_EQ(d.tools->m_sections.GetSize(), sections);
      continue;
    }
    ExpectRecords(d.tools->m_arcVertices, c.records);
    const kyrWorkIDArray& links = d.tools->m_pPipe->getLinks();
    ASSERT_EQ(links.GetSize(), 2);
    EXPECT_TRUE(links[1] == fitting);
  }
}

// The checks before any geometry: silent refusals, messages, and a picked object that is
// gone. Each leaves the block as it was.
TEST_F(Pipe2DConnection, Refusals) {
  struct Case {
    const char* name;
    const char16_t* type;
    const char16_t* fitName;
    bool planes;
    bool startLinked;
    double portDiameter;
    bool vossSeries;
    double scale;
    bool erased;
    HRESULT result;
    std::vector<std::string> messages;
  } cases[] = {
      {"wrong type", u"Valve", u"2ExtCone", true, false, 20, false, 1, false, 1, {}},
      {"angle fitting without cone", u"2Angle", u"Plain", true, false, 20, false, 1, false, 1, {}},
      {"no working plane", u"Pipe2Pipe", u"X", false, false, 20, false, 1, false, 1, {"Cannot find working planes."}},
      {"other diameter, start linked",
       u"Pipe2Pipe",
       u"X",
       true,
       true,
       25,
       false,
       1,
       false,
       1,
       {"The node to connect has different diameter."}},
      {"other diameter, start free", u"Pipe2Pipe", u"X", true, false, 25, false, 1, false, 0, {}},
      {"other scale",
       u"Pipe2Pipe",
       u"X",
       true,
       false,
       20,
       false,
       2,
       false,
       1,
       {"The node to connect has different scale."}},
      {"object gone", u"Pipe", u"PipeWithExternalCone", true, false, 20, false, 1, true, E_FAIL, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshDrafting();
    Drawing d;
    Start(d);
    const kyrWorkID fitting = Port(d, {300, 200, 0}, {0, -1, 0}, c.type, c.fitName, c.planes);
    d.tools->m_portDiameter = c.portDiameter;
    if (c.startLinked)
      d.tools->m_startLink = AddPart({Text(u"strTheType", u"X")});
    if (c.scale != 1)
      Edit(fitting, [&](kytyp::EntityImage& image) { image.part->scale = c.scale; });
    if (c.erased)
      gpKyObjManager->eraseObjectById(fitting);
    d.cmd.connectWay = 3;
    const std::vector<BYTE> before = Bytes(pipe);
    kytyp::TakeHostMessages();
    EXPECT_EQ(d.cmd.ConnectToFitting(), c.result);
    EXPECT_EQ(Messages(), c.messages);
    if (c.result != 0) {
      EXPECT_EQ(Bytes(pipe), before);
      EXPECT_EQ(static_cast<double>(d.tools->m_sections[1].x), 100); // a packed field, read by value
    }
  }
}

// A VOSS pipe with its start linked refuses a node of another series.
TEST_F(Pipe2DConnection, VossSeries) {
  std::vector<kytyp::ParamImage> params = PipeBase(u"PipeVOSS");
  params.push_back(Num(u"rDn", 20));
  params.push_back(Num(u"s", 2));
  params.push_back(Num(u"Dtr", 20));
  params.push_back(Text(u"Series", u"L"));
  pipe = AddPart(params);
  Drawing d;
  Begin(d, pipe);
  ASSERT_EQ(d.tools->m_pipeKind, PIPE_KIND_VOSS);
  d.tools->m_sections[1].x = 100;
  d.cmd.returnState = 2;
  Port(d, {300, 200, 0}, {0, -1, 0}, u"Pipe2Pipe", u"X");
  d.tools->m_fitSeries = u"S";
  d.tools->m_startLink = AddPart({Text(u"strTheType", u"X")});
  kytyp::TakeHostMessages();
  EXPECT_EQ(d.cmd.ConnectToFitting(), 1);
  EXPECT_EQ(Messages(), std::vector<std::string>{"The node to connect has different series."});
}

// A port along Z asks which way the pipe comes in; Escape makes it come along +X.
TEST_F(Pipe2DConnection, PortAlongZAsksTheDirection) {
  Drawing d;
  Start(d);
  Port(d, {300, 200, 0}, {0, 0, 1}, u"Pipe2Pipe", u"X");
  d.cmd.connectWay = 5;
  kytyp::TakePrompts();
  Queue({KindAnswer(kytyp::PickAnswer::Cancel)});
  d.cmd.ConnectToFitting();
  std::vector<std::string> prompts;
  for (const std::u16string& p : kytyp::TakePrompts())
    prompts.push_back(Narrow(p));
  EXPECT_EQ(prompts, std::vector<std::string>{"Set direction for pipe connection"});
}

// Taking another pipe over: this pipe runs on along the other one to its start, ends at
// what the other one's start was linked to, and the other pipe is erased.
TEST_F(Pipe2DConnection, TakesAnotherPipeOver) {
  Drawing d;
  Start(d);
  const kyrWorkID k = AddPart({Text(u"strTheType", u"Valve")});
  const kyrWorkID w = AddPart(ExternalConePipe(20, 24, 2));
  PathInput in;
  in.diameter = 20, in.wall = 2;
  PathArcVertex bend = A(500, 50, 0);
  bend.radius = 50, bend.cx = 450, bend.cy = 50, bend.bulge = -kT;
  in.arcs = {A(500, 200, 0), bend, A(450, 0, 0), A(300, 0, 0)};
  SetBytes(w, Block(3, in));
  Links(w, {k});
  Aim(d, w, {300, 0, 0}, {-1, 0, 0}, u"Pipe", u"PipeWithExternalCone");
  d.cmd.connectWay = 5;
  ASSERT_EQ(d.cmd.ConnectToFitting(), 0);
  ExpectRecords(d.tools->m_arcVertices, {{0, 0, 0}, {450, 0, 0, 50, 450, 50, 0, kT}, {500, 50, 0}, {500, 200, 0}});
  const kyrWorkIDArray& links = d.tools->m_pPipe->getLinks();
  ASSERT_EQ(links.GetSize(), 2);
  EXPECT_TRUE(links[1] == k);
  EXPECT_FALSE(kytyp::HostObjectImage(w).has_value());
  ASSERT_EQ(CallsOf("IKyParamObject::connectObjects").size(), 1u);
  EXPECT_EQ(Narrow(CallsOf("IKyParamObject::connectObjects")[0].args.at(3)),
            "[rPart=1 bConnect=1 pntConnect=(500, 200, 0)]");
}

// An internal-cone pipe whose kit is chosen ("KitSelected" 1): the end's kit point and
// direction become the port's and the kit is made at the end, once the connection is sure.
// "KitAction2" 1 takes the start's kit (aggressive, spherical: nipple 16043, nut 16047,
// ring 16048) without asking, 0 asks (answered OK), any other value makes no end kit.
// Refused before the kit, nothing of it is written; a failing kit choice saves nothing.
TEST_F(Pipe2DConnection, InternalConeKit) {
  struct Case {
    const char* name;
    double selected, action2;
    const char16_t *type, *fitName;
    KyGePoint3d port;
    KyGeVector3d dir;
    bool templates;
    HRESULT result;
    std::vector<std::u16string> parts; // made at the end
    std::vector<std::string> messages;
  } cases[] = {
      {"same kit",
       1,
       1,
       u"2Angle",
       u"2IntCone",
       {300, 200, 0},
       {0, -1, 0},
       true,
       0,
       {u"Nipple 16043", u"Nut 16047", u"Ring 16048"},
       {}},
      {"asked, OK",
       1,
       0,
       u"2Angle",
       u"2IntCone",
       {300, 200, 0},
       {0, -1, 0},
       true,
       0,
       {u"Nipple 16043", u"Nut 16047", u"Ring 16048"},
       {}},
      {"kit not chosen", 0, 1, u"2Angle", u"2IntCone", {300, 200, 0}, {0, -1, 0}, true, 1, {}, {}},
      {"external-cone fitting", 1, 1, u"2Angle", u"2ExtCone", {300, 200, 0}, {0, -1, 0}, true, 1, {}, {}},
      {"angle fitting, no end kit", 1, 2, u"2Angle", u"2IntCone", {300, 200, 0}, {0, -1, 0}, true, 1, {}, {}},
      {"nipple, no end kit", 1, 2, u"Nipple", u"Nipple IntCone FullSphere", {300, 200, 0}, {0, -1, 0}, true, 0, {}, {}},
      {"refused by the geometry",
       1,
       1,
       u"2Angle",
       u"2IntCone",
       {300, 0, 0},
       {-1, 0, 0},
       true,
       1,
       {},
       {"Impossible connection."}},
      {"no kit templates", 1, 1, u"2Angle", u"2IntCone", {300, 200, 0}, {0, -1, 0}, false, E_UNEXPECTED, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshDrafting();
    if (c.templates)
      AddTemplates();
    std::vector<kytyp::ParamImage> params = InternalConePipe(20, 2);
    for (const kytyp::ParamImage& p :
         {Num(u"KitSelected", c.selected), Num(u"KitTypeEnv1", 1), Num(u"KitTypeEnv2", 0), Num(u"KitTypeHead1", 1),
          Num(u"KitTypeHead2", 0), Num(u"KitAction2", c.action2), Pt(u"pntKit1", 0, 0, 0), Pt(u"pntKit2", 0, 0, 0),
          Vec(u"vecKit1", 1, 0, 0), Vec(u"vecKit2", -1, 0, 0), Num(u"rManualConnect", 0)})
      params.push_back(p);
    Drawing d;
    Start(d, params);
    Port(d, c.port, c.dir, c.type, c.fitName);
    d.cmd.connectWay = 3;
    if (c.action2 == 0) {
      kywin::UiAction ok;
      ok.kind = kywin::UiKind::Click;
      ok.target.dialog = IDD_CHOOSE_KIT;
      ok.target.control = IDOK;
      kywin::QueueUi(ok);
    }
    const std::vector<BYTE> block = Bytes(pipe);
    const std::vector<kyrWorkID> before = Objects();
    kytyp::TakeHostMessages();
    EXPECT_EQ(d.cmd.ConnectToFitting(), c.result);
    EXPECT_EQ(Messages(), c.messages);
    std::vector<std::u16string> made;
    for (const kyrWorkID& id : Objects())
      if (std::find(before.begin(), before.end(), id) == before.end())
        made.push_back(NameOf(id));
    EXPECT_EQ(made, c.parts);
    const kytyp::EntityImage image = *kytyp::HostObjectImage(pipe);
    const auto param = [&](const char16_t* name) {
      for (const kytyp::ParamImage& p : image.params)
        if (p.name == name)
          return p;
      return kytyp::ParamImage();
    };
    const KyGePoint3d kitPoint(param(u"pntKit2").point[0], param(u"pntKit2").point[1], param(u"pntKit2").point[2]);
    const KyGeVector3d kitDir(param(u"vecKit2").vector[0], param(u"vecKit2").vector[1], param(u"vecKit2").vector[2]);
    if (c.result != 0) {
      EXPECT_EQ(Bytes(pipe), block);
      ExpectPoint(kitPoint, 0, 0, 0);
      ExpectVector(kitDir, -1, 0, 0);
      continue;
    }
    ExpectPoint(kitPoint, 300, 200, 0);
    ExpectVector(kitDir, 0, -1, 0);
    ExpectRecords(d.tools->m_arcVertices, {{0, 0, 0}, {250, 0, 0, 50, 250, 50, 0, kT}, {300, 50, 0}, {300, 200, 0}});
  }
}

// A failing connection puts the old block back and keeps the other pipe.
TEST_F(Pipe2DConnection, FailedConnectionKeepsTheBlock) {
  Drawing d;
  Start(d);
  Port(d, {300, 200, 0}, {0, -1, 0});
  d.cmd.connectWay = 3;
  const std::vector<BYTE> before = Bytes(pipe);
  kytyp::FailCall("IKyParamObject::connectObjects", 1, E_ACCESSDENIED);
  EXPECT_EQ(d.cmd.ConnectToFitting(), E_ACCESSDENIED);
  EXPECT_EQ(Bytes(pipe), before);
  EXPECT_EQ(d.tools->m_sections.GetSize(), 2);
  EXPECT_EQ(d.tools->m_arcVertices.GetSize(), 0);
  EXPECT_EQ(d.tools->m_pPipe->getLinks().GetSize(), 0);
}

} // namespace
