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

namespace {

using namespace kittest;

constexpr ULONGLONG kNodeId = 0x4A11C0DE00000001;
constexpr ULONGLONG kIntNodeId = 0x4A11C0DE00000002;
constexpr ULONGLONG kStraightNodeId = 0x4A11C0DE00000003;
constexpr ULONGLONG kAngledNodeId = 0x4A11C0DE00000004;
constexpr ULONGLONG kThreeNodeId = 0x4A11C0DE00000005;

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
  void PickAxis(double x, double y = 3.0) {
    kytyp::PickAnswer pick;
    pick.kind = kytyp::PickAnswer::Object;
    pick.object = p;
    pick.point = KyGePoint3d(x, 0, 0);
    pick.cursor = KyGePoint3d(x, y, 0);
    pick.geometryType = KYRGEOM_LINE;
    pick.lineStart = KyGePoint3d(0, 0, 0);
    pick.lineEnd = KyGePoint3d(1000, 0, 0);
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
