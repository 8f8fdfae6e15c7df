// The command "inshnode". Fixture P: an external-cone pipe of Dn 20 (Lmin 40) along the X
// axis from (0,0,0) to (1000,0,0) (a version-3 path), linked to A at its start and B at its
// end. The catalogue node "Tee" is an angle fitting ("2Angle") of the pipe's cone kind whose
// port 1 is at its origin facing back and port 2 at 60 along its axis (rLE1 = rLE2 = 30).
// Host 4096 unless a case says otherwise.

#include "KitTestUtil.h"

#include "Commands/InsertNode.h"
#include "PipeTools/PipeGeometry.h"
#include "resource.h"

#include <KYR4I.h>
#include <KyUndoGroup.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace {

using namespace kittest;

constexpr ULONGLONG kNodeId = 0x4A11C0DE00000001;
constexpr ULONGLONG kIntNodeId = 0x4A11C0DE00000002;
constexpr ULONGLONG kStraightNodeId = 0x4A11C0DE00000003;
constexpr ULONGLONG kAngledNodeId = 0x4A11C0DE00000004;
constexpr ULONGLONG kThreeNodeId = 0x4A11C0DE00000005;
constexpr ULONGLONG kThreePortNodeId = 0x4A11C0DE00000006;
constexpr double kNippleId = 19074439986691.0;
constexpr double kNutId = 19073422918121.0;
// The inset of an external-cone port (Dn 20, cone 24, wall 2): (24 - 1.54 x 2 sin 57) / 2 x
// tan 53.
const double kInset = (24 - 1.54 * 2 * std::sin(57 * M_PI / 180)) / 2 * std::tan(53 * M_PI / 180);

class InsertNode : public KitHost {
protected:
  void SetUp() override {
    KitHost::SetUp();
    kywin::ClearAnswers();
    Host(1, 4096);
    Build();
  }
  void Build(bool internal = false, bool endLinked = true) {
    a = AddPart({Text(u"strTheName", u"A")});
    b = AddPart({Text(u"strTheName", u"B")});
    p = AddPart(internal ? InternalConePipe(20, 2) : ExternalConePipe(20, 24, 2));
    PathInput in;
    in.diameter = 20;
    in.wall = 2;
    in.arcs = {A(0, 0, 0), A(1000, 0, 0)};
    SetBytes(p, Block(3, in));
    Links(p, endLinked ? std::vector<kyrWorkID>{a, b} : std::vector<kyrWorkID>{a, kyrWorkID()});
    AddNode(kNodeId, u"2ExtCone");
    AddNode(kIntNodeId, u"2IntCone");
    AddNode(kThreeNodeId, u"3ExtCone");
    AddPortNode(kStraightNodeId, u"2ExtCone", {1, 0, 0});
    AddPortNode(kAngledNodeId, u"2ExtCone45", {M_SQRT1_2, M_SQRT1_2, 0});
    // A node that tells no second port: port 3 stands off its axis, (0,30,0) along +Y. A
    // picked port lies inside its working point by the cone's inset.
    kytyp::AddBrowserNode(u"3ExtCone", kytyp::DbIdFromBits(kThreePortNodeId),
                          {Text(u"strTheType", u"2Angle"), Text(u"strTheName", u"3ExtCone"),
                           Text(u"strTheSubType", u"S"), WorkPoint(u"WP1", {-30, 0, 0}, {-1, 0, 0}),
                           WorkPoint(u"WP2", {30, 0, 0}, {1, 0, 0}), WorkPoint(u"WP3", {0, 30 + kInset, 0}, {0, 1, 0}),
                           Num(u"rLE1", 30), Num(u"rLE2", 30), Num(u"rLE3", 30)});
  }
  // P's path and its end values replaced.
  void UsePath(int version, const std::vector<PathVertex>& vertices, const std::vector<PathArcVertex>& arcs,
               KyGePoint3d end, KyGeVector3d into) {
    PathInput in;
    in.diameter = 20;
    in.wall = 2;
    in.vertices = vertices;
    in.arcs = arcs;
    SetBytes(p, Block(version, in));
    Edit(p, [&](kytyp::EntityImage& image) {
      for (kytyp::ParamImage& param : image.params) {
        if (param.name == u"pntEnd")
          param.point[0] = end.x, param.point[1] = end.y, param.point[2] = end.z;
        if (param.name == u"vecEnd")
          param.vector[0] = into.x, param.vector[1] = into.y, param.vector[2] = into.z;
      }
    });
  }
  // A pick of the document's n-th object (from 1) next to the point: the node is the fourth
  // (after A, B and P), though the second pipe was made after it.
  static void NthPick(int n, KyGePoint3d at) {
    kytyp::PickAnswer pick;
    pick.kind = kytyp::PickAnswer::Object;
    pick.objectNumber = n;
    pick.point = at;
    kytyp::PushPick(pick);
  }
  // A node whose second port follows from "rIOitem2" 1: port 1 (-30,0,0) along -X, port 2
  // (30,0,0) along the given direction.
  static void AddPortNode(ULONGLONG id, const char16_t* name, KyGeVector3d port2) {
    kytyp::AddBrowserNode(name, kytyp::DbIdFromBits(id),
                          {Text(u"strTheType", u"2Angle"), Text(u"strTheName", name), Text(u"strTheSubType", u"S"),
                           WorkPoint(u"WP1", {-30, 0, 0}, {-1, 0, 0}), WorkPoint(u"WP2", {30, 0, 0}, port2),
                           Num(u"rLE1", 30), Num(u"rLE2", 30), Num(u"rIOitem2", 1)});
  }
  // The object the run added besides the node: the second pipe (null when there is none).
  kyrWorkID SecondPipe() const {
    for (const kyrWorkID& id : Objects())
      if (id != a && id != b && id != p && id != node)
        return id;
    return kyrWorkID();
  }
  static void AddNode(ULONGLONG id, const char16_t* name) {
    kytyp::AddBrowserNode(name, kytyp::DbIdFromBits(id),
                          {Text(u"strTheType", u"2Angle"), Text(u"strTheName", name), Text(u"strTheSubType", u"S"),
                           WorkPoint(u"WP1", {0, 0, 0}, {-1, 0, 0}), WorkPoint(u"WP2", {60, 0, 0}, {1, 0, 0}),
                           Num(u"rLE1", 30), Num(u"rLE2", 30)});
  }
  // The pick of P's axis line at x with the cursor off it by y.
  void PickAxis(double x, double y = 3.0, double lineEnd = 1000) {
    kytyp::PickAnswer pick;
    pick.kind = kytyp::PickAnswer::Object;
    pick.object = p;
    pick.point = KyGePoint3d(x, 0, 0);
    pick.cursor = KyGePoint3d(x, y, 0);
    pick.geometryType = KYRGEOM_LINE;
    pick.lineStart = KyGePoint3d(0, 0, 0);
    pick.lineEnd = KyGePoint3d(lineEnd, 0, 0);
    kytyp::PushPick(pick);
  }
  // A pick on the node (the object made last) next to one of its ports.
  static void PortPick(KyGePoint3d at) {
    kytyp::PickAnswer pick;
    pick.kind = kytyp::PickAnswer::Object;
    pick.lastObject = true;
    pick.point = at;
    kytyp::PushPick(pick);
  }
  // Stage 4 cancelled: the node tells no second port and the user gives none.
  static void CancelPort() {
    kytyp::PickAnswer cancel;
    cancel.kind = kytyp::PickAnswer::Cancel;
    kytyp::PushPick(cancel);
  }
  static void Typed(const char16_t* text) { kywin::PushAnswer(kywin::AnswerKind::Dialog, 0, text); }
  static void Browse(ULONGLONG id) { kytyp::PushBrowseAnswer(kytyp::DbIdFromBits(id)); }
  static void Box(int button) { kywin::PushAnswer(kywin::AnswerKind::MessageBox, button); }

  // One run of the command, as the handler makes it.
  HRESULT Run() {
    kyrCmd_InsertNodeIntoPipe command;
    const HRESULT hr = command.Execute(nullptr);
    node = command.node;
    insertion = command.insertPoint;
    return hr;
  }
  // The whole command through the handler (parameter 1051 and all).
  static void Handler() { InsertNodeCommand(nullptr); }

  static std::vector<KyGePoint3d> PathOf(const kyrWorkID& id) {
    MObjPtr<CManipulationTools> t = Ready(id);
    EXPECT_EQ(t->LoadPath(), S_OK);
    std::vector<KyGePoint3d> points;
    if (t->m_version == 3)
      for (int i = 0; i < t->m_arcVertices.GetSize(); ++i)
        points.push_back(KyGePoint3d(t->m_arcVertices[i].x, t->m_arcVertices[i].y, t->m_arcVertices[i].z));
    else
      for (int i = 0; i < t->m_points.GetSize(); ++i)
        points.push_back(t->m_points[i]);
    return points;
  }
  static const kytyp::ParamImage* Param(const kytyp::EntityImage& image, const char16_t* name) {
    for (const kytyp::ParamImage& param : image.params)
      if (param.name == name)
        return &param;
    return nullptr;
  }

  kyrWorkID a, b, p, node;
  KyGePoint3d insertion;
};

// ---- The jig of stage 2 ----

struct DrawnItem {
  int type;
  KyGePoint3d from, to; // line ends; arrow start and its start + vector
  std::u16string text;
  DWORD colour;
};
std::vector<DrawnItem> Items(const kyrGeomEntArray& items) {
  std::vector<DrawnItem> out;
  for (int i = 0; i < items.GetSize(); ++i) {
    const KyrEntityGeometry& g = items[i];
    DrawnItem d{g.getType(), {}, {}, u"", g.getColor()};
    KyGeVector3d v;
    double size = 0, head = 0, height = 0;
    KyrStringW text;
    if (g.getLine(d.from, d.to)) {
    } else if (g.getArrow(d.from, v, size, head)) {
      d.to = d.from + v.normal() * size;
    } else if (g.getText(d.from, text, height)) {
      d.text = static_cast<const WCHAR*>(text);
      EXPECT_DOUBLE_EQ(height, 7.0);
    }
    out.push_back(d);
  }
  return out;
}

class InsertNodeJig : public InsertNode {
protected:
  // The jig at a cursor on P's axis, on a command in stage 2 with a host preview.
  std::vector<DrawnItem> JigAt(const kyrWorkID& object, double x, double y = 3.0) {
    command = std::make_unique<kyrCmd_InsertNodeIntoPipe>();
    gpKyContext->createPreview(command->preview, nullptr);
    command->stage = 2;
    PickResult pick;
    pick.m_idObject = object;
    pick.m_pntPick = KyGePoint3d(x, 0, 0);
    pick.m_pntCursor = KyGePoint3d(x, y, 0);
    pick.m_geometry.setLine(KyGePoint3d(0, 0, 0), KyGePoint3d(1000, 0, 0));
    pick.m_nGeomType = pick.m_geometry.getType();
    BYTE draw = 0;
    command->OnMonitorInput(&pick, &draw);
    drew = draw;
    return Items(command->preview2D);
  }
  std::unique_ptr<kyrCmd_InsertNodeIntoPipe> command;
  BYTE drew = 0;
};

void ExpectItem(const DrawnItem& item, int type, KyGePoint3d from, KyGePoint3d to, DWORD colour) {
  EXPECT_EQ(item.type, type);
  ExpectPoint(item.from, from.x, from.y, from.z, 1e-9);
  ExpectPoint(item.to, to.x, to.y, to.z, 1e-9);
  EXPECT_EQ(item.colour, colour);
}

TEST_F(InsertNodeJig, DimensionOfBothDistances) {
  for (const bool coloured : {false, true}) {
    SCOPED_TRACE(coloured ? "parameters 5 and 4 set" : "parameters missing");
    if (coloured) {
      ASSERT_EQ(kytyp::SetHostParam(5, KYRVariant(LONG(0x123456))), S_OK);
      ASSERT_EQ(kytyp::SetHostParam(4, KYRVariant(LONG(0xABCDEF))), S_OK);
    }
    const DWORD line = coloured ? 0x123456 : 0, start = coloured ? 0xABCDEF : 0xFFFF, back = coloured ? 0x123456 : 255;
    const std::vector<DrawnItem> items = JigAt(p, 400);
    EXPECT_EQ(drew, 1);
    ExpectPoint(command->segStart, 0, 0, 0);
    ExpectPoint(command->segEnd, 1000, 0, 0);
    ExpectPoint(command->insertPoint, 400, 0, 0);
    ASSERT_EQ(items.size(), 12u);
    // Extension lines to y 50, then the dimension lines.
    ExpectItem(items[0], KYRGEOM_LINE, {0, 0, 0}, {0, 50, 0}, line);
    ExpectItem(items[1], KYRGEOM_LINE, {400, 0, 0}, {400, 50, 0}, line);
    ExpectItem(items[2], KYRGEOM_LINE, {1000, 0, 0}, {1000, 50, 0}, line);
    ExpectItem(items[3], KYRGEOM_LINE, {0, 50, 0}, {400, 50, 0}, line);
    ExpectItem(items[4], KYRGEOM_LINE, {400, 50, 0}, {1000, 50, 0}, line);
    // Arrowheads with their tips at both ends of both dimension lines.
    ExpectItem(items[5], KYRGEOM_ARROW, {5, 50, 0}, {0, 50, 0}, line);
    ExpectItem(items[6], KYRGEOM_ARROW, {395, 50, 0}, {400, 50, 0}, line);
    ExpectItem(items[7], KYRGEOM_ARROW, {405, 50, 0}, {400, 50, 0}, line);
    ExpectItem(items[8], KYRGEOM_ARROW, {995, 50, 0}, {1000, 50, 0}, line);
    // The one 10 from the insertion point, pointing back at it.
    ExpectItem(items[9], KYRGEOM_ARROW, {410, 0, 0}, {400, 0, 0}, back);
    ExpectItem(items[10], KYRGEOM_TEXT, {200, 54, 0}, {}, start);
    EXPECT_EQ(items[10].text, u"400.0");
    ExpectItem(items[11], KYRGEOM_TEXT, {700, 54, 0}, {}, line);
    EXPECT_EQ(items[11].text, u"600.0");
  }
  // The host preview holds the same three entities: lines, arrowheads, texts.
  const std::vector<std::string> shown = kytyp::PreviewLines();
  ASSERT_FALSE(shown.empty());
  EXPECT_NE(shown[0].find("3 entities"), std::string::npos) << shown[0];
}

TEST_F(InsertNodeJig, NothingDrawnBelowLminOrOnOtherObjects) {
  const kyrWorkID plain = AddPart(PipeBase(u"PlainPipe"));
  const kyrWorkID notPipe = AddPart({Text(u"strTheType", u"Valve"), Text(u"strTheName", u"PipeWithExternalCone")});
  const struct {
    const char* name;
    kyrWorkID object;
    double x, y;
  } cases[] = {{"30 from the start", p, 30, 3},
               {"30 from the end", p, 970, 3},
               {"no cone pipe", plain, 400, 3},
               {"no pipe", notPipe, 400, 3},
               {"nothing", kyrWorkID(), 400, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(JigAt(c.object, c.x, c.y).empty());
    EXPECT_EQ(drew, 0);
  }
}

TEST(InsertNodeGeometry, DistanceAlongAPolyline) {
  KyrArray<KyGePoint3d> line;
  for (const KyGePoint3d& q : {KyGePoint3d(0, 0, 0), KyGePoint3d(300, 0, 0), KyGePoint3d(300, 300, 0)})
    line.Add(q);
  const KyGeTol tol(1e-4, 1e-4);
  EXPECT_DOUBLE_EQ(DistanceAlongPolyline(line, {100, 0, 0}, tol), 100.0);
  EXPECT_DOUBLE_EQ(DistanceAlongPolyline(line, {300, 150, 0}, tol), 450.0);
  EXPECT_DOUBLE_EQ(DistanceAlongPolyline(line, {100, 0.01, 0}, tol), 0.0) << "off the line";
  EXPECT_DOUBLE_EQ(DistanceAlongPolyline(line, {100, 0.01, 0}, KyGeTol(0.1, 0.1)), 100.0);
  EXPECT_DOUBLE_EQ(DistanceAlongPolyline(KyrArray<KyGePoint3d>(), {0, 0, 0}, tol), 0.0);
}

// ---- Whole runs ----

TEST_F(InsertNode, TypedDistance) {
  const struct {
    const char16_t* typed;
    double x;
  } cases[] = {{u"250", 250},   {u"250,5", 250.5}, {u"30", 400},  {u"abc", 400},
               {u"1e999", 400}, {u"990", 400},     {u"960", 960}, {u"250 5", 250}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed, c.typed + std::char_traits<char16_t>::length(c.typed)));
    PickAxis(400);
    Typed(c.typed);
    kytyp::PushBrowseAnswer(std::nullopt); // the run ends at the browser
    EXPECT_EQ(Run(), E_FAIL);
    ExpectPoint(insertion, c.x, 0, 0, 1e-9);
    kywin::ClearAnswers();
  }
}

TEST_F(InsertNode, APickThatDrewNothingStillTakesATypedDistance) {
  for (const auto& [typed, x] : {std::pair{u"250", 250.0}, std::pair{u"abc", 30.0}}) {
    PickAxis(30);
    Typed(typed);
    kytyp::PushBrowseAnswer(std::nullopt);
    EXPECT_EQ(Run(), E_FAIL);
    ExpectPoint(insertion, x, 0, 0, 1e-9);
    kywin::ClearAnswers();
  }
}

TEST_F(InsertNode, CancelledPickOrBrowserRollsBackEverything) {
  for (const bool atBrowser : {false, true}) {
    SCOPED_TRACE(atBrowser ? "browser cancelled" : "pick cancelled");
    const kytyp::DocumentImage before = Document();
    kytyp::ClearHostCalls();
    if (atBrowser) {
      PickAxis(400);
      Typed(u"250");
      kytyp::PushBrowseAnswer(std::nullopt);
    }
    EXPECT_EQ(Run(), E_FAIL);
    const kytyp::DocumentImage after = Document();
    ASSERT_EQ(after.entities.size(), before.entities.size());
    for (size_t i = 0; i < after.entities.size(); ++i) {
      EXPECT_EQ(after.entities[i].params, before.entities[i].params);
      EXPECT_EQ(after.entities[i].connections, before.entities[i].connections);
      EXPECT_EQ(after.entities[i].extData, before.entities[i].extData);
    }
    EXPECT_EQ(CallsOf("IKyUndoGroup::begin").size(), 1u);
    EXPECT_EQ(CallsOf("IKyUndoGroup::rollBack").size(), 1u);
    EXPECT_TRUE(CallsOf("IKyUndoGroup::end").empty());
    kywin::ClearAnswers();
  }
}

TEST_F(InsertNode, NodeAcceptedPlacedAndPipeCut) {
  kytyp::TakeHostMessages();
  PickAxis(400);
  Typed(u"400");
  Browse(kNodeId);
  PortPick({400, 0, 0}); // stage 3: port 1 of the node, which stays where it is
  Box(IDNO);
  kytyp::ClearHostCalls();
  ASSERT_EQ(Run(), S_OK);
  ASSERT_FALSE(kyrIsNullWorkID(node));
  const kytyp::EntityImage image = *kytyp::HostObjectImage(node);
  for (const char16_t* name : {u"rDnE1", u"rDnE2", u"rDnE3", u"rDnE4"}) {
    const kytyp::ParamImage* dn = Param(image, name);
    ASSERT_NE(dn, nullptr);
    EXPECT_DOUBLE_EQ(dn->number, 20.0);
  }
  ASSERT_TRUE(image.part);
  EXPECT_EQ(image.part->origin[0], 400.0);
  EXPECT_EQ(image.part->direction[0], 1.0);
  EXPECT_EQ(image.part->normal[1], 1.0);
  EXPECT_TRUE(image.part->flags & 0x2000);
  bool fired = false;
  for (const kytyp::HostCall& call : CallsOf("IKyPartObject::fireScriptEvent"))
    fired = fired || (call.args[0] == IdText(node) && call.args[1].find(u"OnChangeParameters") != std::u16string::npos);
  EXPECT_TRUE(fired);
  // P ends at the node, linked to it at its end; B is no longer linked.
  const std::vector<KyGePoint3d> path = PathOf(p);
  ASSERT_EQ(path.size(), 2u);
  ExpectPoint(path[0], 0, 0, 0);
  ExpectPoint(path[1], 400, 0, 0);
  EXPECT_EQ(kytyp::HostObjectImage(p)->connections, (std::vector<kyrWorkID>{a, node}));
  bool connected = false;
  for (const kytyp::HostCall& call : CallsOf("IKyParamObject::connectObjects"))
    connected = connected || (call.args[0] == IdText(p) && call.args[3].find(u"rPart=1") != std::u16string::npos &&
                              call.args[3].find(u"bConnect=1") != std::u16string::npos &&
                              call.args[3].find(u"pntConnect=(400") != std::u16string::npos);
  EXPECT_TRUE(connected);
  EXPECT_EQ(CallsOf("IKyUndoGroup::end").size(), 1u);
}

TEST_F(InsertNode, RefusedNodeIsErasedAndTheBrowserOpensAgain) {
  PickAxis(400);
  Typed(u"400");
  Browse(kIntNodeId);
  Box(IDOK); // the message that refuses it
  Browse(kNodeId);
  PortPick({400, 0, 0});
  Box(IDNO);
  kytyp::ClearHostCalls();
  ASSERT_EQ(Run(), S_OK);
  EXPECT_EQ(CallsOf("IKyBrowser::openNodeByName").size(), 2u);
  const std::vector<kytyp::HostCall> shown = CallsOf("IKyContext::showMessage");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].args[0].find(u"Selected element can not be inserted into selected pipe."), std::u16string::npos);
  // One node stays: the refused one was erased.
  int nodes = 0;
  for (const kyrWorkID& id : Objects())
    nodes += NameOf(id) == u"2ExtCone" || NameOf(id) == u"2IntCone";
  EXPECT_EQ(nodes, 1);
  EXPECT_EQ(NameOf(node), u"2ExtCone");
}

TEST_F(InsertNode, SecondPortFirstTurnsTheNode) {
  PickAxis(400);
  Typed(u"400");
  Browse(kNodeId);
  kytyp::PickAnswer port;
  port.kind = kytyp::PickAnswer::Object;
  port.lastObject = true;
  port.point = KyGePoint3d(459, 0, 0); // next to port 2 at 60 along the node's axis
  kytyp::PushPick(port);
  Box(IDNO);
  ASSERT_EQ(Run(), S_OK);
  const kytyp::EntityImage image = *kytyp::HostObjectImage(node);
  // Turned by pi about -Z around (430,0,0): port 2 now sits at the insertion point.
  EXPECT_NEAR(image.part->origin[0], 460.0, 1e-9);
  EXPECT_NEAR(image.part->origin[1], 0.0, 1e-9);
  EXPECT_NEAR(image.part->direction[0], -1.0, 1e-9);
  EXPECT_NEAR(image.part->direction[1], 0.0, 1e-9);
}

TEST_F(InsertNode, UndoQuestion) {
  for (const int answer : {IDYES, IDNO}) {
    SCOPED_TRACE(answer == IDYES ? "yes" : "no");
    Fresh();
    Host(1, 4096);
    Build();
    const kytyp::DocumentImage before = Document();
    PickAxis(400);
    Typed(u"400");
    Browse(kNodeId);
    PortPick({400, 0, 0});
    Box(answer);
    const HRESULT hr = Run();
    const kytyp::DocumentImage after = Document();
    if (answer == IDYES) {
      EXPECT_EQ(hr, E_UNEXPECTED);
      ASSERT_EQ(after.entities.size(), before.entities.size());
      for (size_t i = 0; i < after.entities.size(); ++i) {
        EXPECT_EQ(after.entities[i].id, before.entities[i].id);
        EXPECT_EQ(after.entities[i].params, before.entities[i].params);
        EXPECT_EQ(after.entities[i].connections, before.entities[i].connections);
        EXPECT_EQ(after.entities[i].extData, before.entities[i].extData);
        ASSERT_TRUE(after.entities[i].part && before.entities[i].part);
        EXPECT_EQ(after.entities[i].part->flags, before.entities[i].part->flags);
      }
    } else {
      // The node tells no second port: the source stays cut and linked to the node, and the
      // second pipe keeps the rest of the path, unconnected at its start.
      EXPECT_EQ(hr, S_OK);
      EXPECT_EQ(after.entities.size(), before.entities.size() + 2);
      EXPECT_EQ(kytyp::HostObjectImage(p)->connections, (std::vector<kyrWorkID>{a, node}));
      const kyrWorkID second = SecondPipe();
      ASSERT_FALSE(kyrIsNullWorkID(second));
      const std::vector<KyGePoint3d> path = PathOf(second);
      ASSERT_EQ(path.size(), 2u);
      ExpectPoint(path[0], 400, 0, 0);
      ExpectPoint(path[1], 1000, 0, 0);
      EXPECT_EQ(kytyp::HostObjectImage(second)->connections, (std::vector<kyrWorkID>{kyrWorkID(), b}));
    }
  }
}

// Port 2 of the node looks along the second pipe's start: the start moves there.
TEST_F(InsertNode, SecondPipeStartsAtTheSecondPort) {
  PickAxis(400);
  Typed(u"400");
  Browse(kStraightNodeId);
  PortPick({370, 0, 0}); // port 1 meets the first part
  kytyp::ClearHostCalls();
  ASSERT_EQ(Run(), S_OK);
  EXPECT_TRUE(CallsOf("IKyContext::askMessageBox").empty());
  const kyrWorkID second = SecondPipe();
  ASSERT_FALSE(kyrIsNullWorkID(second));
  const std::vector<KyGePoint3d> path = PathOf(second);
  ASSERT_EQ(path.size(), 2u);
  ExpectPoint(path[0], 430, 0, 0);
  ExpectPoint(path[1], 1000, 0, 0);
  const kytyp::EntityImage image = *kytyp::HostObjectImage(second);
  EXPECT_EQ(image.connections, (std::vector<kyrWorkID>{node, b}));
  ASSERT_TRUE(image.part);
  EXPECT_EQ(image.part->flags & 0x2040, 0x2040u);
  bool atNode = false, atOldEnd = false;
  for (const kytyp::HostCall& call : CallsOf("IKyParamObject::connectObjects")) {
    if (call.args[0] != IdText(second))
      continue;
    atNode = atNode || (call.args[1].find(IdText(node)) != std::u16string::npos &&
                        call.args[3].find(u"rPart=0") != std::u16string::npos);
    atOldEnd = atOldEnd || (call.args[1].find(IdText(b)) != std::u16string::npos &&
                            call.args[3].find(u"rPart=1") != std::u16string::npos &&
                            call.args[3].find(u"pntConnect=(1000") != std::u16string::npos);
  }
  EXPECT_TRUE(atNode);
  EXPECT_TRUE(atOldEnd);
  EXPECT_EQ(CallsOf("IKyUndoGroup::end").size(), 1u);
}

// A second pipe of two records turns to a port that looks elsewhere, keeping its length
// (600): (430,0,0) + (0.707107,0.707107,0) x 600. With a linked far end it cannot.
TEST_F(InsertNode, TwoRecordSecondPipeTurnsToThePort) {
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "end linked" : "end free");
    Fresh();
    Host(1, 4096);
    Build(false, linked);
    PickAxis(400);
    Typed(u"400");
    Browse(kAngledNodeId);
    PortPick({370, 0, 0});
    if (linked)
      Box(IDNO);
    kytyp::ClearHostCalls();
    ASSERT_EQ(Run(), S_OK);
    EXPECT_EQ(CallsOf("IKyContext::askMessageBox").size(), linked ? 1u : 0u);
    const kyrWorkID second = SecondPipe();
    ASSERT_FALSE(kyrIsNullWorkID(second));
    const std::vector<KyGePoint3d> path = PathOf(second);
    ASSERT_EQ(path.size(), 2u);
    if (linked) {
      ExpectPoint(path[0], 400, 0, 0);
      ExpectPoint(path[1], 1000, 0, 0);
    } else {
      ExpectPoint(path[0], 430, 0, 0);
      ExpectPoint(path[1], 430 + 600 * M_SQRT1_2, 600 * M_SQRT1_2, 0);
      EXPECT_EQ(kytyp::HostObjectImage(second)->connections[0], node);
    }
  }
}

// A node without a told second port asks for it (stage 4); a cancel there is answered by the
// undo question.
TEST_F(InsertNode, CancelAtTheSecondPortAsks) {
  PickAxis(400);
  Typed(u"400");
  Browse(kThreeNodeId);
  PortPick({400, 0, 0});
  CancelPort();
  Box(IDNO);
  kytyp::ClearHostCalls();
  ASSERT_EQ(Run(), S_OK);
  bool asked = false;
  for (const kytyp::HostCall& call : CallsOf("IEntityMonitor::getInput"))
    for (const std::u16string& arg : call.args)
      asked = asked || arg.find(u"Select port for start second pipe") != std::u16string::npos;
  EXPECT_TRUE(asked);
  EXPECT_EQ(CallsOf("IKyContext::askMessageBox").size(), 1u);
  EXPECT_FALSE(kyrIsNullWorkID(SecondPipe()));
}

TEST_F(InsertNode, HostParameter1051IsOffDuringTheRun) {
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "failing run" : "kept run");
    ASSERT_EQ(kytyp::SetHostParam(1051, KYRVariant(true)), S_OK);
    kytyp::ClearHostCalls();
    if (!fails) {
      PickAxis(400);
      Typed(u"400");
      Browse(kNodeId);
      PortPick({400, 0, 0});
      Box(IDNO);
    }
    Handler();
    const std::vector<kytyp::HostCall> sets = CallsOf("IKyDefParamManager::setParam");
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].args[0], u"1051");
    EXPECT_EQ(sets[0].args[1], u"bool:0");
    EXPECT_EQ(sets[1].args[0], u"1051");
    EXPECT_EQ(sets[1].args[1], u"bool:1");
    bool on = false;
    ASSERT_EQ(gpKyDefParamManager->getParamBool(1051, &on, 0x8000, 0), S_OK);
    EXPECT_TRUE(on);
    kywin::ClearAnswers();
  }
  // Off at the start: nothing is switched.
  ASSERT_EQ(kytyp::SetHostParam(1051, KYRVariant(false)), S_OK);
  kytyp::ClearHostCalls();
  Handler();
  EXPECT_TRUE(CallsOf("IKyDefParamManager::setParam").empty());
}

// ---- The second pipe's start refitted onto a later straight ----

// One record of the second pipe's stored path (link -1: not looked at).
struct Rec {
  Rec(KyGePoint3d at_, double radius_ = 0, double bulge_ = 0, KyGePoint3d centre_ = {}, int link_ = -1)
      : at(at_), radius(radius_), bulge(bulge_), centre(centre_), link(link_) {}
  KyGePoint3d at;
  double radius;
  double bulge;
  KyGePoint3d centre;
  int link;
};

PathArcVertex Bend(double x, double y, double r, double cx, double cy, double bulge) {
  PathArcVertex v;
  v.x = x, v.y = y, v.radius = r, v.cx = cx, v.cy = cy, v.bulge = bulge;
  return v;
}

struct RefitRow {
  const char* name;
  int hostType;
  int version;
  std::vector<PathVertex> vertices;
  std::vector<PathArcVertex> arcs;
  KyGePoint3d end;
  KyGeVector3d into; // "vecEnd": from the end into the pipe
  bool endLinked;
  double at, lineEnd; // the insertion point and the picked straight's end, on the X axis
  ULONGLONG nodeId;
  KyGePoint3d firstPort;                 // the stage-3 pick
  std::optional<KyGePoint3d> secondPort; // the stage-4 pick on the node
  std::vector<Rec> expected;             // empty: the start is not rebuilt (57703, No)
};

class InsertNodeRefit : public InsertNode {
protected:
  // A fresh document on the host type, A, B and P, and P's path.
  void Start(const RefitRow& r) {
    kytyp::ResetHost();
    kywin::ClearAnswers();
    Host(1, r.hostType);
    InitPipeSettings();
    kytyp::NewDocument(u"pipes");
    Build(false, r.endLinked);
    UsePath(r.version, r.vertices, r.arcs, r.end, r.into);
  }
  HRESULT Play(const RefitRow& r) {
    PickAxis(r.at, 3.0, r.lineEnd);
    const std::string typed = std::to_string(static_cast<int>(r.at));
    Typed(std::u16string(typed.begin(), typed.end()).c_str());
    Browse(r.nodeId);
    PortPick(r.firstPort);
    if (r.secondPort)
      NthPick(4, *r.secondPort);
    if (r.expected.empty())
      Box(IDNO);
    return Run();
  }
  // The second pipe's stored records, whatever the path's version.
  static std::vector<Rec> Records(const kyrWorkID& id) {
    MObjPtr<CManipulationTools> t = Ready(id);
    EXPECT_EQ(t->LoadPath(), S_OK);
    std::vector<Rec> out;
    if (t->m_version == 3) {
      for (int i = 0; i < t->m_arcVertices.GetSize(); ++i) {
        const PathArcVertex& v = t->m_arcVertices[i];
        // The records are packed: their fields go by value.
        out.push_back(Rec(KyGePoint3d(v.x, v.y, v.z), v.radius, v.bulge, KyGePoint3d(v.cx, v.cy, v.cz), v.ucsLink));
      }
    } else {
      for (int i = 0; i < t->m_vertices.GetSize(); ++i) {
        const PathVertex& v = t->m_vertices[i];
        out.push_back(Rec(KyGePoint3d(v.x, v.y, v.z), v.radius, 0, KyGePoint3d(), v.ucsLink));
      }
    }
    return out;
  }
  static void ExpectRecords(const std::vector<Rec>& got, const std::vector<Rec>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      SCOPED_TRACE("record " + std::to_string(i));
      ExpectPoint(got[i].at, want[i].at.x, want[i].at.y, want[i].at.z, 1e-6);
      EXPECT_NEAR(got[i].radius, want[i].radius, 1e-9);
      EXPECT_NEAR(got[i].bulge, want[i].bulge, 1e-8);
      if (want[i].bulge != 0)
        ExpectPoint(got[i].centre, want[i].centre.x, want[i].centre.y, want[i].centre.z, 1e-6);
      if (want[i].link >= 0) {
        EXPECT_EQ(got[i].link, want[i].link);
      }
    }
  }
};

// Worked by hand (R 50, Lmin 40):
// - 45 degrees: the port line from (230,0,0) meets x = 500 at F (500,270,0); the legs make
//   135 degrees, so the tangent length is 50 tan(22.5) = 20.710678: T1 = F - (0.707107,
//   0.707107,0) x 20.710678, T2 = (500, 290.710678, 0), the centre 50 left of T2, the bulge
//   tan(45/4) = 0.19891237 (counter-clockwise about +Z).
// - The S: no fillet onto x = 500 (parallel to the port) and too few records for an S onto
//   the next straight; pass 1 fits the S onto the last straight with the end length 500: the
//   start straight grows from 40 to 0.1 x 40 + 40 + 50 tan(atan(300 / 430) / 2) = 59.718178.
// - Two records keep their length 600 from the port (400,30,0) along +Y.
TEST_F(InsertNodeRefit, SecondPipeFromThePortOntoALaterStraight) {
  const double t = std::tan(M_PI / 8);
  const RefitRow rows[] = {
      {"pass 0 fillet, arc path",
       4096,
       3,
       {},
       {A(0, 0, 0), Bend(450, 0, 50, 450, 50, t), A(500, 50, 0), A(500, 500, 0)},
       {500, 500, 0},
       {0, -1, 0},
       false,
       200,
       450,
       kAngledNodeId,
       {170, 0, 0},
       std::nullopt,
       {{{230, 0, 0}},
        {{485.355339, 255.355339, 0}, 50, 0.19891237, {450, 290.710678, 0}},
        {{500, 290.710678, 0}},
        {{500, 500, 0}}}},
      {"pass 1 S-shape, point path, 3D host",
       8192,
       4,
       {V(0, 0, 0), V(500, 0, 0, 50, 1), V(500, 500, 0, 50, 1), V(1000, 500, 0)},
       {},
       {1000, 500, 0},
       {-1, 0, 0},
       false,
       200,
       450,
       kThreePortNodeId,
       {170, 0, 0},
       KyGePoint3d(200, 31, 0),
       {{{200, 30, 0}, 0, 0, {}, 0},
        {{200, 89.718178, 0}, 50, 0, {}, 1},
        {{500, 500, 0}, 50, 0, {}, 4},
        {{1000, 500, 0}, 0}}},
      {"two records, free end",
       4096,
       3,
       {},
       {A(0, 0, 0), A(1000, 0, 0)},
       {1000, 0, 0},
       {-1, 0, 0},
       false,
       400,
       1000,
       kThreePortNodeId,
       {370, 0, 0},
       KyGePoint3d(401, 31, 0),
       {{{400, 30, 0}}, {{400, 630, 0}}}},
      {"two records, end linked: not rebuilt",
       4096,
       3,
       {},
       {A(0, 0, 0), A(1000, 0, 0)},
       {1000, 0, 0},
       {-1, 0, 0},
       true,
       400,
       1000,
       kThreePortNodeId,
       {370, 0, 0},
       KyGePoint3d(401, 31, 0),
       {}},
  };
  for (const RefitRow& r : rows) {
    SCOPED_TRACE(r.name);
    Start(r);
    kytyp::ClearHostCalls();
    ASSERT_EQ(Play(r), S_OK);
    EXPECT_EQ(CallsOf("IKyContext::askMessageBox").size(), r.expected.empty() ? 1u : 0u);
    const kyrWorkID second = SecondPipe();
    ASSERT_FALSE(kyrIsNullWorkID(second));
    const kytyp::EntityImage image = *kytyp::HostObjectImage(second);
    if (r.expected.empty()) {
      // Kept with the rest of the path, where it was, unconnected at the node.
      ExpectRecords(Records(second), {{{400, 0, 0}}, {{1000, 0, 0}}});
      EXPECT_EQ(image.connections, (std::vector<kyrWorkID>{kyrWorkID(), b}));
      continue;
    }
    ExpectRecords(Records(second), r.expected);
    // Placed at the port, linked to the node there, finished by step 14.
    ExpectPoint(KyGePoint3d(image.part->origin[0], image.part->origin[1], image.part->origin[2]), r.expected[0].at.x,
                r.expected[0].at.y, r.expected[0].at.z, 1e-9);
    ASSERT_FALSE(image.connections.empty());
    EXPECT_EQ(image.connections[0], node);
    EXPECT_EQ(image.part->flags & 0x2040, 0x2040u);
  }
}

// No shape reaches a later straight: from the port (230, 0, 0) along 45 degrees, the last
// straight on x = 330 from y = 50 to 100 is met at (330, 100), where a fillet of 50 has no room,
// and no S of two such bends fits before it. The start is not rebuilt, and the kept second pipe
// keeps its placement, so its path stays where it was (a refit that moved the placement first
// would have moved the stored path with it).
TEST_F(InsertNodeRefit, NoShapeFitsAndTheKeptPipeStaysPut) {
  const double t = std::tan(M_PI / 8);
  const RefitRow r{"a last straight too near the port",
                   4096,
                   3,
                   {},
                   {A(0, 0, 0), Bend(280, 0, 50, 280, 50, t), A(330, 50, 0), A(330, 100, 0)},
                   {330, 100, 0},
                   {0, -1, 0},
                   false,
                   200,
                   280,
                   kAngledNodeId,
                   {170, 0, 0},
                   std::nullopt,
                   {}};
  Start(r);
  ASSERT_EQ(Play(r), S_OK);
  const kyrWorkID second = SecondPipe();
  ASSERT_FALSE(kyrIsNullWorkID(second));
  const kytyp::PartImage part = *kytyp::HostObjectImage(second)->part;
  ExpectPoint(KyGePoint3d(part.origin[0], part.origin[1], part.origin[2]), 200, 0, 0, 1e-12);
  ExpectVector(KyGeVector3d(part.direction[0], part.direction[1], part.direction[2]), 1, 0, 0, 1e-12);
  ExpectRecords(Records(second), {{{200, 0, 0}}, {{280, 0, 0}, 50, t, {280, 50, 0}}, {{330, 50, 0}}, {{330, 100, 0}}});
  const std::vector<std::string> traces = Traces();
  EXPECT_TRUE(Traced(traces, "no fillet or S-shape reaches a later straight"));
  // The run keeps what the user chose to keep.
  EXPECT_TRUE(Traced(traces, "the second pipe is kept without its start at the node"));
  EXPECT_EQ(kytyp::HostObjectImage(p)->connections[1], node);
}

// ---- The refit shapes, from a port given directly ----

// P is the second pipe; its start is refitted to the port without the run around it.
struct ShapeRow {
  const char* name;
  int version;
  std::vector<PathVertex> vertices;
  std::vector<PathArcVertex> arcs;
  KyGePoint3d end;
  KyGeVector3d into; // "vecEnd"
  KyGePoint3d port;
  KyGeVector3d portDir;
  std::vector<Rec> expected;
};

class InsertNodeRefitShapes : public InsertNodeRefit {
protected:
  HRESULT Refit(const ShapeRow& r) {
    UsePath(r.version, r.vertices, r.arcs, r.end, r.into);
    kyrCmd_InsertNodeIntoPipe command;
    command.secondPipe = p;
    command.secondTools = Ready(p);
    command.extCone = 1;
    return command.RefitSecondStart(r.port, r.portDir);
  }
  static PathArcVertex Arc(double x, double y, double z, double r, KyGePoint3d centre, double bulge) {
    PathArcVertex v = A(x, y, z);
    v.radius = r, v.bulge = bulge, v.cx = centre.x, v.cy = centre.y, v.cz = centre.z;
    return v;
  }
};

// Worked by hand (R 50, Lmin 40). The S-shape's start straight: the first trial corner B =
// ptA + dirA x 40 turns by th towards C = ptB + dirB x (end length); that bend needs the
// tangent length 50 tan(th / 2) plus 40, which is more than 40, so the straight grows to
// 0.1 x 40 + 40 + 50 tan(th / 2). With it the second trial fits at both corners (worked for
// each row below), so C1 = ptA + dirA x that length and C2 = C.
// - Point path, pass 0 S (six records, the fillet onto records 1-2 is parallel to the port):
//   ptA (0,30,0) along +Y, target records 2-3, end length |r2 - r3| = 300, C = (200,300,0);
//   th = atan(200 / 230), length 62.698753 (second trial: 50 tan(atan(200 / 207.301247) / 2)
//   + 40 = 60.19 <= 62.70), C1 = (0,92.698753,0). Record 3 keeps Q's radius and link; the
//   vertex before the last gets the link 6 (the count), vertex 1 the link 1.
// - Point path, pass 2 fillet (five records): ptA (0,0,0) along +X; the fillet onto records
//   1-2 is parallel to the port and there are too few records for the pass-0 S. The last
//   straight comes down from P (500,300,0) to Q (500,-100,0). Pass 1's S: with the short
//   straights of 40 the path would turn right twice ((40,0,0), (500,-60,0)), but the fit
//   with the end length |P - Q| = 400 has its second corner at P: left at the first corner
//   (turn atan(300 / 460), start straight 4 + 40 + 50 tan(atan(300 / 460) / 2) = 58.87,
//   which fits on the second trial), right at P; the turns differ, so no S. Pass 2's fillet: F = (500,0,0)
//   ahead of both points, T1 = (450,0,0) 450 from ptA, T2 = (500,-50,0) 50 from Q, both at
//   least 40; records 2 and 3 go (three are left): ptA, F (R, link 1 as vertex 1), Q with
//   the last record's fields.
// - Arc path whose end runs along Z (vecEnd (0,0,-1)), pass 0 S onto records 4-5: ptA
//   (0,0,0) along +Z, ptB (0,300,1000), dirB -Z, end length 2 x 40 + 3 x 50 = 230, C2 =
//   (0,300,770); th = atan(300 / 730), length 53.873357 (second trial 50.05 <= 53.87). Both
//   bends turn by th1 = atan(300 / 716.126643): tangent length 50 tan(th1 / 2) = 10.049897;
//   the first bend from +Z towards +Y has its centre 50 along +Y of a1 and is clockwise about
//   the pipe normal +X (Z x -Y), bulge -tan(th1 / 4) = -0.09950392; the second turns back,
//   centre 50 along -Y of c2, bulge +0.09950392. The last record is plain (six records).
// - Arc path whose end is raised (vecEnd (0,-1,0), end at z 600): end length 3 x 40 + 4 x 50
//   = 320, C2 = (0,680,600); th = atan(680 / 560), length 67.596222 (second trial 64.35 <=
//   67.60); first bend by th1 = atan(680 / 532.403778), tangent 24.354742, centre 50 along
//   +Y of a1, bulge -tan(th1 / 4) = -0.23059681; second bend by pi/2 - th1, tangent 17.245207,
//   centre 50 below c2, clockwise as well: bulge -0.16760750.
TEST_F(InsertNodeRefitShapes, PassesAndEndsWorkedByHand) {
  const double q = std::tan(M_PI / 8);
  const ShapeRow rows[] = {
      {"point path, pass 0 S-shape",
       2,
       {V(0, 0, 0), V(200, 0, 0, 50, 0), V(200, 300, 0, 50, 0), V(500, 300, 0, 50, 3), V(500, 600, 0, 50, 0),
        V(800, 600, 0)},
       {},
       {800, 600, 0},
       {-1, 0, 0},
       {0, 30, 0},
       {0, 1, 0},
       {{{0, 30, 0}, 0, 0, {}, 0},
        {{0, 92.698753, 0}, 50, 0, {}, 1},
        {{200, 300, 0}, 50, 0, {}, 1},
        {{500, 300, 0}, 50, 0, {}, 3},
        {{500, 600, 0}, 50, 0, {}, 6},
        {{800, 600, 0}, 0, 0, {}, 0}}},
      {"point path, pass 2 fillet onto the last straight",
       4,
       {V(0, 0, 0), V(0, 300, 0, 50, 0), V(300, 300, 0, 50, 0), V(500, 300, 0, 50, 0), V(500, -100, 0, 0, 0)},
       {},
       {500, -100, 0},
       {0, 1, 0},
       {0, 0, 0},
       {1, 0, 0},
       {{{0, 0, 0}, 0, 0, {}, 0}, {{500, 0, 0}, 50, 0, {}, 1}, {{500, -100, 0}, 0, 0, {}, 0}}},
      {"arc path, end along Z, S-shape",
       3,
       {},
       {A(0, 0, 0), Arc(0, 250, 0, 50, {0, 250, 50}, q), A(0, 300, 50), A(0, 300, 300), A(0, 300, 600),
        A(0, 300, 1000)},
       {0, 300, 1000},
       {0, 0, -1},
       {0, 0, 0},
       {0, 0, 1},
       {{{0, 0, 0}},
        {{0, 0, 43.823460}, 50, -0.09950392, {0, 50, 43.823460}},
        {{0, 3.883137, 63.142751}},
        {{0, 296.116863, 760.730606}, 50, 0.09950392, {0, 250, 780.049897}},
        {{0, 300, 780.049897}},
        {{0, 300, 1000}}}},
      {"arc path, raised end, S-shape",
       3,
       {},
       {A(0, 0, 0), Arc(0, 250, 0, 50, {0, 250, 50}, q), A(0, 300, 50), Arc(0, 300, 550, 50, {0, 350, 550}, -q),
        A(0, 350, 600), A(0, 1000, 600)},
       {0, 1000, 600},
       {0, -1, 0},
       {0, 0, 0},
       {0, 0, 1},
       {{{0, 0, 0}},
        {{0, 0, 43.241480}, 50, -0.23059681, {0, 50, 43.241480}},
        {{0, 19.176334, 82.610271}},
        {{0, 666.421541, 589.368790}, 50, -0.16760750, {0, 697.245207, 550}},
        {{0, 697.245207, 600}},
        {{0, 1000, 600}}}},
  };
  for (const ShapeRow& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_EQ(Refit(r), S_OK);
    ExpectRecords(Records(p), r.expected);
    // The pipe is placed at the port, looking along it.
    const kytyp::PartImage part = *kytyp::HostObjectImage(p)->part;
    ExpectPoint(KyGePoint3d(part.origin[0], part.origin[1], part.origin[2]), r.port.x, r.port.y, r.port.z, 1e-9);
    ExpectVector(KyGeVector3d(part.direction[0], part.direction[1], part.direction[2]), r.portDir.x, r.portDir.y,
                 r.portDir.z, 1e-12);
  }
}

// After the turn of a two-record pipe its end values follow the path: the end and the
// direction from it into the pipe.
TEST_F(InsertNodeRefit, TurnedPipeTellsItsNewEnd) {
  const RefitRow r{"two records",
                   4096,
                   3,
                   {},
                   {A(0, 0, 0), A(1000, 0, 0)},
                   {1000, 0, 0},
                   {-1, 0, 0},
                   false,
                   400,
                   1000,
                   kThreePortNodeId,
                   {370, 0, 0},
                   KyGePoint3d(401, 31, 0),
                   {{{400, 30, 0}}, {{400, 630, 0}}}};
  Start(r);
  ASSERT_EQ(Play(r), S_OK);
  const kytyp::EntityImage image = *kytyp::HostObjectImage(SecondPipe());
  const kytyp::ParamImage* end = Param(image, u"pntEnd");
  const kytyp::ParamImage* into = Param(image, u"vecEnd");
  ASSERT_TRUE(end && into);
  ExpectPoint(KyGePoint3d(end->point[0], end->point[1], end->point[2]), 400, 630, 0, 1e-9);
  ExpectVector(KyGeVector3d(into->vector[0], into->vector[1], into->vector[2]), 0, -1, 0, 1e-12);
}

// Stage 4 offers no port that was taken in stage 3; a cancel then asks the undo question.
TEST_F(InsertNodeRefit, TheFirstPortIsNotOfferedAgain) {
  RefitRow r{"first port again",
             4096,
             3,
             {},
             {A(0, 0, 0), A(1000, 0, 0)},
             {1000, 0, 0},
             {-1, 0, 0},
             false,
             400,
             1000,
             kThreePortNodeId,
             {370, 0, 0},
             std::nullopt,
             {}};
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "yes" : "no");
    Start(r);
    const kytyp::DocumentImage before = Document();
    PickAxis(r.at, 3.0, r.lineEnd);
    Typed(u"400");
    Browse(r.nodeId);
    PortPick(r.firstPort);
    NthPick(4, {371, 0, 0}); // port 1 again: refused, the input goes on
    CancelPort();
    Box(yes ? IDYES : IDNO);
    kytyp::ClearHostCalls();
    const HRESULT hr = Run();
    EXPECT_EQ(CallsOf("IKyContext::askMessageBox").size(), 1u);
    if (yes) {
      EXPECT_EQ(hr, E_UNEXPECTED);
      EXPECT_EQ(Document().entities.size(), before.entities.size());
      EXPECT_EQ(Bytes(p), before.entities[2].extData);
    } else {
      EXPECT_EQ(hr, S_OK);
      const kyrWorkID second = SecondPipe();
      ASSERT_FALSE(kyrIsNullWorkID(second));
      const std::vector<kyrWorkID> links = kytyp::HostObjectImage(second)->connections;
      for (const kyrWorkID& id : links)
        EXPECT_TRUE(kyrIsNullWorkID(id));
    }
  }
}

// The pipes' display value is 0.01 while the run works on them and 1.0 once it ends.
TEST_F(InsertNode, DisplayValueDuringTheRun) {
  Edit(p, [](kytyp::EntityImage& image) { image.part->display = true; });
  PickAxis(400);
  Typed(u"400");
  Browse(kStraightNodeId);
  PortPick({370, 0, 0});
  kytyp::ClearHostCalls();
  ASSERT_EQ(Run(), S_OK);
  const kyrWorkID second = SecondPipe();
  std::vector<std::pair<std::u16string, std::u16string>> set;
  for (const kytyp::HostCall& call : CallsOf("IKyDisplayObject::setDisplayValue"))
    set.emplace_back(call.args[0], call.args[1]);
  const std::vector<std::pair<std::u16string, std::u16string>> expected = {
      {IdText(p), u"0.01"}, {IdText(second), u"0.01"}, {IdText(p), u"1"}, {IdText(second), u"1"}};
  EXPECT_EQ(set, expected);
}

// ---- Nipple and sleeve nut at the second pipe's free end ----

class InsertNodeNipple : public InsertNodeRefit {
protected:
  void StartAngled(bool nipple = true, bool nut = true) {
    Start(kAngled);
    if (nipple)
      kytyp::AddBrowserNode(u"Nipple", DbId(kNippleId), {Text(u"strTheName", u"Nipple")});
    if (nut)
      kytyp::AddBrowserNode(u"Nut", DbId(kNutId), {Text(u"strTheName", u"Nut")});
  }
  static std::vector<kyrWorkID> Named(const std::u16string& name) {
    std::vector<kyrWorkID> found;
    for (const kyrWorkID& id : Objects())
      if (NameOf(id) == name)
        found.push_back(id);
    return found;
  }
  const RefitRow kAngled{"45 degrees",
                         4096,
                         3,
                         {},
                         {A(0, 0, 0), Bend(450, 0, 50, 450, 50, std::tan(M_PI / 8)), A(500, 50, 0), A(500, 500, 0)},
                         {500, 500, 0},
                         {0, -1, 0},
                         false,
                         200,
                         450,
                         kAngledNodeId,
                         {170, 0, 0},
                         std::nullopt,
                         {{{230, 0, 0}}}};
};

TEST_F(InsertNodeNipple, AnsweredYesAtTheFreeEnd) {
  StartAngled();
  kytyp::ClearHostCalls();
  Box(IDYES);
  ASSERT_EQ(Play(kAngled), S_OK);
  const std::vector<kytyp::HostCall> asked = CallsOf("IKyContext::askMessageBox");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].args[1].find(u"Build nipple and nut at ends of pipe automatically?"), std::u16string::npos);
  const kyrWorkID second = SecondPipe();
  const std::vector<kyrWorkID> nipples = Named(u"Nipple"), nuts = Named(u"Nut");
  ASSERT_EQ(nipples.size(), 1u);
  ASSERT_EQ(nuts.size(), 1u);
  // At the free end (500,500,0), along the direction from there into the pipe.
  const kytyp::PartImage nipple = *kytyp::HostObjectImage(nipples[0])->part;
  ExpectPoint(KyGePoint3d(nipple.origin[0], nipple.origin[1], nipple.origin[2]), 500, 500, 0, 1e-9);
  ExpectVector(KyGeVector3d(nipple.direction[0], nipple.direction[1], nipple.direction[2]), 0, -1, 0, 1e-12);
  EXPECT_EQ(kytyp::HostObjectImage(nipples[0])->connections, (std::vector<kyrWorkID>{second}));
  EXPECT_EQ(kytyp::HostObjectImage(nuts[0])->connections, (std::vector<kyrWorkID>{nipples[0]}));
  EXPECT_TRUE(nipple.flags & 0x1000);
  EXPECT_TRUE(kytyp::HostObjectImage(nuts[0])->part->flags & 0x1000);
}

TEST_F(InsertNodeNipple, NotBuilt) {
  const struct {
    const char* name;
    bool nipple, nut;
    std::optional<int> answer;
  } cases[] = {{"answered No", true, true, IDNO},
               {"no nipple template", false, true, std::nullopt},
               {"no nut template", true, false, std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartAngled(c.nipple, c.nut);
    if (c.answer)
      Box(*c.answer);
    kytyp::ClearHostCalls();
    ASSERT_EQ(Play(kAngled), S_OK);
    EXPECT_EQ(CallsOf("IKyContext::askMessageBox").size(), c.answer ? 1u : 0u);
    EXPECT_TRUE(Named(u"Nipple").empty());
    EXPECT_TRUE(Named(u"Nut").empty());
  }
}

// Both ends linked (the node and B): nothing is asked.
TEST_F(InsertNode, NoNippleQuestionWhenBothEndsAreLinked) {
  kytyp::AddBrowserNode(u"Nipple", DbId(kNippleId), {Text(u"strTheName", u"Nipple")});
  kytyp::AddBrowserNode(u"Nut", DbId(kNutId), {Text(u"strTheName", u"Nut")});
  PickAxis(400);
  Typed(u"400");
  Browse(kStraightNodeId);
  PortPick({370, 0, 0});
  kytyp::ClearHostCalls();
  ASSERT_EQ(Run(), S_OK);
  EXPECT_TRUE(CallsOf("IKyContext::askMessageBox").empty());
  EXPECT_TRUE(CallsOf("IKyBrowser::openNodeById").empty());
}

// The nut cannot be made: the build stops there, the nipple made before it stays
// connected to the second pipe, and the run keeps its result.
TEST_F(InsertNodeNipple, AFailingNutKeepsItsNipple) {
  // A run that builds both counts the objects made up to the nut, the last one made.
  StartAngled();
  Box(IDYES);
  kytyp::ClearHostCalls();
  ASSERT_EQ(Play(kAngled), S_OK);
  const size_t made = CallsOf("IKyObjManager::createObject").size();
  ASSERT_EQ(Named(u"Nut").size(), 1u);

  StartAngled();
  Box(IDYES);
  kytyp::ClearHostCalls();
  kytyp::FailCall("IKyObjManager::createObject", static_cast<int>(made), E_FAIL);
  ASSERT_EQ(Play(kAngled), S_OK);
  const std::vector<kyrWorkID> nipples = Named(u"Nipple");
  ASSERT_EQ(nipples.size(), 1u);
  EXPECT_TRUE(Named(u"Nut").empty());
  EXPECT_FALSE(kyrIsNullWorkID(SecondPipe()));
  EXPECT_EQ(kytyp::HostObjectImage(nipples[0])->connections, (std::vector<kyrWorkID>{SecondPipe()}));
  EXPECT_TRUE(CallsOf("IKyObjManager::eraseObjectById").empty());
  EXPECT_TRUE(Traced(Traces(), "the nipple and nut could not be built"));
}

// ---- The cut ----

struct CutCase {
  const char* name;
  int version;
  std::vector<PathVertex> vertices;
  std::vector<PathArcVertex> arcs;
  KyGePoint3d at;
  HRESULT result;
  std::vector<std::pair<KyGePoint3d, double>> after; // point and radius
};

PathArcVertex Arc(double x, double y, double r = 0, double cx = 0, double cy = 0) {
  PathArcVertex v;
  v.x = x, v.y = y, v.radius = r, v.cx = cx, v.cy = cy;
  return v;
}

TEST_F(InsertNode, CutOfPointAndArcPaths) {
  const CutCase cases[] = {
      {"straight arc path at 400",
       3,
       {},
       {Arc(0, 0), Arc(1000, 0)},
       {400, 0, 0},
       S_OK,
       {{{0, 0, 0}, 0}, {{400, 0, 0}, 0}}},
      {"arc path at 50",
       3,
       {},
       {Arc(0, 0), Arc(100, 0, 50, 100, 50), Arc(140, 20), Arc(260, 180, 50, 300, 150), Arc(300, 200), Arc(400, 200)},
       {50, 0, 0},
       S_OK,
       {{{0, 0, 0}, 0}, {{50, 0, 0}, 0}}},
      {"point path at 450",
       4,
       {V(0, 0, 0), V(300, 0, 0, 50, 1), V(300, 300, 0, 50, 1), V(600, 300, 0)},
       {},
       {300, 150, 0},
       S_OK,
       {{{0, 0, 0}, 0}, {{300, 0, 0}, 50}, {{300, 150, 0}, 0}}},
      {"at the start", 3, {}, {Arc(0, 0), Arc(1000, 0)}, {0, 0, 0}, E_FAIL, {}},
      {"at the end", 3, {}, {Arc(0, 0), Arc(1000, 0)}, {1000, 0, 0}, E_FAIL, {}},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Host(1, 4096);
    Build();
    PathInput in;
    in.diameter = 20;
    in.wall = 2;
    in.vertices = c.vertices;
    in.arcs = c.arcs;
    SetBytes(p, Block(c.version, in));
    const std::vector<BYTE> before = Bytes(p);
    const KyGeTol tol = gPipeTol, fine = gPipeFineTol;
    kyrCmd_InsertNodeIntoPipe command;
    command.sourcePipe = p;
    command.extCone = 1;
    command.node = a;
    command.insertPoint = c.at;
    EXPECT_EQ(command.CutSourcePipe(), c.result);
    EXPECT_EQ(gPipeTol.equalPoint(), tol.equalPoint());
    EXPECT_EQ(gPipeTol.equalVector(), tol.equalVector());
    EXPECT_EQ(gPipeFineTol.equalPoint(), fine.equalPoint());
    if (FAILED(c.result)) {
      EXPECT_EQ(Bytes(p), before);
      continue;
    }
    MObjPtr<CManipulationTools> t = Ready(p);
    ASSERT_EQ(t->LoadPath(), S_OK);
    const bool arcs = c.version == 3;
    ASSERT_EQ(static_cast<size_t>(arcs ? t->m_arcVertices.GetSize() : t->m_points.GetSize()), c.after.size());
    for (size_t i = 0; i < c.after.size(); ++i) {
      const KyGePoint3d q = arcs ? KyGePoint3d(t->m_arcVertices[i].x, t->m_arcVertices[i].y, t->m_arcVertices[i].z)
                                 : t->m_points[static_cast<int>(i)];
      ExpectPoint(q, c.after[i].first.x, c.after[i].first.y, c.after[i].first.z, 1e-6);
      EXPECT_NEAR(arcs ? t->m_arcVertices[i].radius : t->m_rows[static_cast<int>(i)].radius, c.after[i].second, 1e-9);
    }
  }
}

// ---- Internal-cone pipes ----

TEST_F(InsertNode, InternalConeOldEndKitMovesToTheNode) {
  Fresh();
  Host(1, 4096);
  Build(true);
  const kyrWorkID x = AddPart({Text(u"strTheName", u"X")});
  Links(b, {x});
  PickAxis(400);
  Typed(u"400");
  Browse(kIntNodeId);
  PortPick({400, 0, 0});
  Box(IDNO);
  ASSERT_EQ(Run(), S_OK);
  const kytyp::EntityImage kit = *kytyp::HostObjectImage(b);
  EXPECT_EQ(kit.connections, (std::vector<kyrWorkID>{node}));
  ASSERT_TRUE(kit.part);
  ExpectPoint(KyGePoint3d(kit.part->origin[0], kit.part->origin[1], kit.part->origin[2]), 400, 0, 0);
  ExpectVector(KyGeVector3d(kit.part->direction[0], kit.part->direction[1], kit.part->direction[2]), -1, 0, 0);
  ExpectVector(KyGeVector3d(kit.part->normal[0], kit.part->normal[1], kit.part->normal[2]), 0, -1, 0);
  EXPECT_TRUE(kit.part->flags & 0x1000);
  // The pipe keeps its links: an internal-cone pipe is not connected to the node here.
  EXPECT_EQ(kytyp::HostObjectImage(p)->connections, (std::vector<kyrWorkID>{a, b}));
}

// The second pipe of an internal-cone pipe (kit types Env1 1, Env2 -1, Head1 0, Head2 1; the
// old end's kit B, which has no kit object beyond it, saved at (1000,0,0) along -X): its kit
// at the node's picked port 2 (460,0,0) along +X, at the far end the saved placement, both
// environments 1 (Env2 is missing), both heads 1.
TEST_F(InsertNode, InternalConeSecondPipeKit) {
  Fresh();
  Host(1, 4096);
  Build(true);
  Edit(p, [](kytyp::EntityImage& image) {
    for (const auto& [name, value] : {std::pair{u"KitTypeEnv1", 1.0}, std::pair{u"KitTypeEnv2", -1.0},
                                      std::pair{u"KitTypeHead1", 0.0}, std::pair{u"KitTypeHead2", 1.0}})
      image.params.push_back(Num(name, value));
  });
  Place(b, {1000, 0, 0}, {-1, 0, 0}, {0, -1, 0});
  PickAxis(400);
  Typed(u"400");
  Browse(kIntNodeId);
  PortPick({400, 0, 0});
  NthPick(4, {459, 0, 0});
  Box(IDNO); // the kit cannot be chosen here (no templates): the second pipe is kept
  ASSERT_EQ(Run(), S_OK);
  const kytyp::EntityImage image = *kytyp::HostObjectImage(SecondPipe());
  const auto point = [&](const char16_t* name) {
    const kytyp::ParamImage* q = Param(image, name);
    return q ? KyGePoint3d(q->point[0], q->point[1], q->point[2]) : KyGePoint3d(-1, -1, -1);
  };
  const auto vector = [&](const char16_t* name) {
    const kytyp::ParamImage* q = Param(image, name);
    return q ? KyGeVector3d(q->vector[0], q->vector[1], q->vector[2]) : KyGeVector3d();
  };
  ExpectPoint(point(u"pntKit1"), 460, 0, 0, 1e-9);
  ExpectVector(vector(u"vecKit1"), 1, 0, 0, 1e-12);
  ExpectPoint(point(u"pntKit2"), 1000, 0, 0, 1e-9);
  ExpectVector(vector(u"vecKit2"), -1, 0, 0, 1e-12);
  for (const char16_t* name : {u"KitTypeEnv1", u"KitTypeEnv2", u"KitTypeHead1", u"KitTypeHead2"}) {
    const kytyp::ParamImage* q = Param(image, name);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->number, 1.0);
  }
}

// With the kit templates in the database the kit at the node is built. The kit is chosen for
// the start (linked to the node; no kit object at the old end) with flags 15 and the
// environment 1: flag 1 asks with the dialog, flag 2 leaves its environment choice out, the
// preset 1 makes it aggressive, and "KitTypeHead" 1 spherical: nipple 16043, nut 16047 and
// ring 16048 at the port (460,0,0) along +X, the nipple linked to the node and the second
// pipe to the nipple. Nothing else is asked, and the run ends with 0.
TEST_F(InsertNode, InternalConeSecondPipeKitIsChosenAtTheNode) {
  Fresh();
  Host(1, 4096);
  Build(true);
  AddTemplates();
  Edit(p, [](kytyp::EntityImage& image) {
    for (const auto& [name, value] :
         {std::pair{u"KitTypeEnv1", 1.0}, std::pair{u"KitTypeEnv2", -1.0}, std::pair{u"KitTypeHead1", 0.0},
          std::pair{u"KitTypeHead2", 1.0}, std::pair{u"rManualConnect", 0.0}})
      image.params.push_back(Num(name, value));
  });
  Place(b, {1000, 0, 0}, {-1, 0, 0}, {0, -1, 0});
  PickAxis(400);
  Typed(u"400");
  Browse(kIntNodeId);
  PortPick({400, 0, 0});
  NthPick(4, {459, 0, 0});
  kywin::UiAction print;
  print.kind = kywin::UiKind::Print;
  print.target.dialog = IDD_CHOOSE_KIT;
  kywin::QueueUi(print);
  kywin::UiAction ok;
  ok.kind = kywin::UiKind::Click;
  ok.target.dialog = IDD_CHOOSE_KIT;
  ok.target.control = IDOK;
  kywin::QueueUi(ok);
  const std::vector<kyrWorkID> before = Objects();
  kytyp::ClearHostCalls();
  kywin::ClearUiLog();
  ASSERT_EQ(Run(), S_OK);
  EXPECT_TRUE(kywin::TakeLeftoverUi().empty());
  EXPECT_TRUE(CallsOf("IKyContext::askMessageBox").empty());
  // One dialog, for the start: the environment left out but preset, the second end open.
  const std::vector<std::u16string> log = kywin::TakeUiLog();
  for (const char16_t* line :
       {u"print   1216 BUTTON \"Environment\" disabled", u"print   1217 BUTTON \"Aggressive\" disabled checked",
        u"print   1220 BUTTON \"Spherical\" focus checked", u"print   1233 BUTTON \"Ask for Kit\" checked"})
    EXPECT_EQ(std::count(log.begin(), log.end(), line), 1)
        << std::string(line, line + std::char_traits<char16_t>::length(line));
  const kyrWorkID second = SecondPipe();
  std::vector<kyrWorkID> made;
  for (const kyrWorkID& id : Objects())
    if (std::find(before.begin(), before.end(), id) == before.end() && id != node && id != second)
      made.push_back(id);
  ASSERT_EQ(made.size(), 3u);
  EXPECT_EQ(NameOf(made[0]), u"Nipple 16043");
  EXPECT_EQ(NameOf(made[1]), u"Nut 16047");
  EXPECT_EQ(NameOf(made[2]), u"Ring 16048");
  EXPECT_EQ(kytyp::HostObjectImage(made[0])->connections, std::vector<kyrWorkID>{node});
  EXPECT_EQ(kytyp::HostObjectImage(made[2])->connections, std::vector<kyrWorkID>{made[0]});
  EXPECT_EQ(kytyp::HostObjectImage(made[1])->connections, std::vector<kyrWorkID>{made[2]});
  const kytyp::PartImage nipple = *kytyp::HostObjectImage(made[0])->part;
  ExpectPoint(KyGePoint3d(nipple.origin[0], nipple.origin[1], nipple.origin[2]), 460, 0, 0, 1e-9);
  ExpectVector(KyGeVector3d(nipple.direction[0], nipple.direction[1], nipple.direction[2]), 1, 0, 0, 1e-12);
  const kytyp::EntityImage pipe = *kytyp::HostObjectImage(second);
  ASSERT_FALSE(pipe.connections.empty());
  EXPECT_EQ(pipe.connections[0], made[0]);
}

TEST_F(InsertNode, InternalConeFreeEndAsksForTheKitAtTheNode) {
  Fresh();
  Host(1, 4096);
  Build(true, false);
  PickAxis(400);
  Typed(u"400");
  Browse(kIntNodeId);
  PortPick({400, 0, 0});
  Box(IDNO);
  kytyp::ClearHostCalls();
  Run(); // the kit templates are missing: the kit fails and the run is rolled back
  std::vector<std::u16string> names;
  for (const kytyp::HostCall& call : CallsOf("IKyPartObject::setParam"))
    if (call.args[0] == IdText(p))
      names.push_back(call.args[1]);
  // Step 9 sets the kit at the insertion point for the second pipe, then the free end asks
  // for a kit there (action 0).
  ASSERT_GE(names.size(), 8u);
  EXPECT_NE(names[4].find(u"KitSelected"), std::u16string::npos);
  EXPECT_NE(names[5].find(u"KitAction2"), std::u16string::npos);
  EXPECT_NE(names[6].find(u"pntKit2"), std::u16string::npos);
  EXPECT_NE(names[7].find(u"vecKit2"), std::u16string::npos);
}

// ---- The 3D host ----

class InsertNode3D : public InsertNode {
protected:
  void SetUp() override {
    KitHost::SetUp();
    kywin::ClearAnswers();
    kytyp::ResetHost();
    Host(1, 8192);
    InitPipeSettings();
    kytyp::NewDocument(u"pipes");
    Build();
  }
};

TEST_F(InsertNode3D, PreviewArraysAndAbort) {
  kyrCmd_InsertNodeIntoPipe command;
  ASSERT_EQ(command.PrepareGraphics(), S_OK);
  command.stage = 2;
  PickResult pick;
  pick.m_idObject = p;
  pick.m_pntPick = KyGePoint3d(400, 0, 0);
  pick.m_pntCursor = KyGePoint3d(400, 3, 0);
  pick.m_geometry.setLine(KyGePoint3d(0, 0, 0), KyGePoint3d(1000, 0, 0));
  pick.m_nGeomType = pick.m_geometry.getType();
  BYTE draw = 1;
  command.OnMonitorInput(&pick, &draw);
  const std::vector<DrawnItem> lines = Items(command.arrays[INA_LINES]);
  const std::vector<DrawnItem> arrows = Items(command.arrays[INA_ARROWS]);
  const std::vector<DrawnItem> texts = Items(command.arrays[INA_TEXTS]);
  ASSERT_EQ(lines.size(), 5u);
  for (const DrawnItem& line : lines)
    EXPECT_EQ(line.colour, 0u);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].colour, 0xFFFFu);
  EXPECT_EQ(texts[0].text, u"400.0");
  EXPECT_EQ(texts[1].colour, 0u);
  ASSERT_FALSE(arrows.empty());
  ExpectItem(arrows[0], KYRGEOM_ARROW, {400, 0, 0}, {420, 0, 0}, 255);
  EXPECT_EQ(command.ClearGraphics(), S_OK);
  EXPECT_EQ(g_fInTransactionReactor, 0);

  // A failing run aborts the host's transaction, which puts the document back.
  const kytyp::DocumentImage before = Document();
  PickAxis(400);
  Typed(u"400");
  Browse(kNodeId);
  PortPick({400, 0, 0});
  Box(IDYES);
  kytyp::ClearHostCalls();
  EXPECT_EQ(Run(), E_UNEXPECTED);
  EXPECT_EQ(CallsOf("IKyTransManager::abortTransaction").size(), 1u);
  EXPECT_EQ(Document().entities.size(), before.entities.size());
  EXPECT_EQ(kytyp::HostObjectImage(p)->extData, before.entities[2].extData);
  EXPECT_EQ(g_fInTransactionReactor, 0);
}

// ---- The host's undo group ----

TEST_F(InsertNode, UndoGroupPutsTheDocumentBack) {
  MObjPtr<IKyObject> object;
  ASSERT_EQ(gpKyObjManager->createObject(object, CLSID_KyUndoGroup, 0), S_OK);
  MComQIPtr<IKyUndoGroup, &IID_IKyUndoGroup> group(static_cast<IKyObject*>(object));
  ASSERT_TRUE(group);
  EXPECT_EQ(group->end(), E_FAIL) << "not begun";
  const kytyp::DocumentImage before = Document();
  ASSERT_EQ(group->begin(), S_OK);
  EXPECT_EQ(group->begin(), E_FAIL) << "open already";
  // Changes of every kind: an edited part, an erased one, a new one, a document parameter.
  Edit(p, [](kytyp::EntityImage& image) {
    image.params.clear();
    image.connections.clear();
    image.extData.clear();
    image.part->origin[0] = 99;
  });
  ASSERT_EQ(gpKyObjManager->eraseObjectById(a), S_OK);
  AddPart({Text(u"strTheName", u"New")});
  ASSERT_TRUE(kytyp::SetDocumentParam(*kytyp::ActiveDocument(), 77, KYRVariant(LONG(5))));
  ASSERT_EQ(group->rollBack(true), S_OK);
  const kytyp::DocumentImage after = Document();
  ASSERT_EQ(after.entities.size(), before.entities.size());
  for (size_t i = 0; i < after.entities.size(); ++i) {
    EXPECT_EQ(after.entities[i].id, before.entities[i].id);
    EXPECT_EQ(after.entities[i].params, before.entities[i].params);
    EXPECT_EQ(after.entities[i].connections, before.entities[i].connections);
    EXPECT_EQ(after.entities[i].extData, before.entities[i].extData);
    EXPECT_EQ(after.entities[i].part->origin[0], before.entities[i].part->origin[0]);
  }
  EXPECT_EQ(after.params.size(), before.params.size());
  EXPECT_EQ(group->rollBack(true), E_FAIL) << "closed by the roll back";
  // Without an open group the transaction manager has nothing to abort; with one it puts the
  // document back and leaves the group open.
  EXPECT_EQ(gpKyTransManager->abortTransaction(), S_FALSE);
  ASSERT_EQ(group->begin(), S_OK);
  ASSERT_EQ(gpKyObjManager->eraseObjectById(b), S_OK);
  EXPECT_EQ(gpKyTransManager->abortTransaction(), S_OK);
  EXPECT_EQ(Document().entities.size(), before.entities.size());
  EXPECT_EQ(group->end(), S_OK);
}

TEST_F(InsertNode3D, CylinderPickEndsTheStraightWhereTheNextBendStarts) {
  const struct {
    const char* name;
    std::vector<PathVertex> vertices;
    double end;
  } cases[] = {{"straight", {V(0, 0, 0), V(1000, 0, 0)}, 1000},
               {"bend of radius 50 at (300,0,0)", {V(0, 0, 0), V(300, 0, 0, 50, 1), V(300, 300, 0)}, 250}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PathInput in;
    in.diameter = 20;
    in.wall = 2;
    in.vertices = c.vertices;
    SetBytes(p, Block(4, in));
    kyrCmd_InsertNodeIntoPipe command;
    ASSERT_EQ(command.PrepareGraphics(), S_OK);
    command.stage = 2;
    PickResult pick;
    pick.m_idObject = p;
    pick.m_pntPick = KyGePoint3d(100, 10, 0);
    pick.m_pntCursor = KyGePoint3d(100, 10, 0);
    pick.m_geometry.setCylinder(KyGePoint3d(0, 0, 0), KyGeVector3d(1, 0, 0), 10);
    pick.m_nGeomType = pick.m_geometry.getType();
    BYTE draw = 1;
    command.OnMonitorInput(&pick, &draw);
    ExpectPoint(command.segStart, 0, 0, 0);
    ExpectPoint(command.segEnd, c.end, 0, 0, 1e-6);
    ExpectPoint(command.insertPoint, 100, 0, 0, 1e-9);
    EXPECT_NEAR(command.endDistance, c.end - 100, 1e-6);
    EXPECT_EQ(command.ClearGraphics(), S_OK);
  }
}

} // namespace
