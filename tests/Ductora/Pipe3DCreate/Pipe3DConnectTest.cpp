// "Connect to fitting" of the 3D pipe creation dialog on the pipe of the examples (Lmin 40,
// bend axis radius 50), from (0,0,0) along +X and mostly after (300,0,0): the straight and
// two-bend endings at a port, joining another pipe, the refusals, the kit of an
// internal-cone end, and that a refusal or a failing host call leaves the rows as they were.
// The two-bend rows are the hand-worked values, those of the axis extension onto
// the same end: bends of 50 at (300,0,0) and (600,233.168556,0) before the port
// (600,300,0), or at (533.168556,300,0) before a port (600,300,0) facing -X.
#include "Pipe3DCreateTestUtil.h"

#include "KitTestUtil.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using namespace p3ctest;

const char kConnected[] = "Connection successfully completed.";

class Connect3D : public Create3DHost {
protected:
  // A fitting of that type and name with one working point (none when planes is false), and
  // its port as the command's pick of it leaves the engine.
  kyrWorkID Fitting(KyGePoint3d point, KyGeVector3d dir, const char16_t* type = u"Pipe2Pipe",
                    const char16_t* name = u"X", bool planes = true) {
    std::vector<kytyp::ParamImage> params = {Text(u"strTheType", type), Text(u"strTheName", name),
                                             Text(u"strTheSubType", u"S"), Num(u"rDtr1", 20), Num(u"rDnE1", 20)};
    if (planes)
      params.push_back(WorkPoint(u"WP1", point, dir));
    const kyrWorkID fitting = AddPart(params);
    Aim(fitting, point, dir, type, name, planes ? 1 : 0);
    return fitting;
  }
  void Aim(const kyrWorkID& object, KyGePoint3d point, KyGeVector3d dir, const char16_t* type, const char16_t* name,
           int port) {
    tools->m_fitType = type;
    tools->m_fitName = name;
    tools->m_endLink = object;
    tools->m_portPoint = point;
    tools->m_portDir = dir;
    tools->m_portDiameter = 20;
    tools->m_portIndex = port;
  }
  // Pipe W: (900,600,0); (900,300,0) r 50; (600,300,0) (or n points along a zigzag when
  // asked), its start linked to a valve K.
  kyrWorkID OtherPipe(kyrWorkID& valve, int zigzag = 0) {
    valve = AddPart({Text(u"strTheType", u"Valve")});
    const kyrWorkID w = AddPart(InternalConePipe(20, 2));
    Place(w, {}, {1, 0, 0}, {0, 1, 0});
    PathInput in;
    in.diameter = 20, in.wall = 2;
    if (zigzag == 0) {
      in.vertices = {V(900, 600, 0), V(900, 300, 0, 50), V(600, 300, 0)};
    } else {
      for (int i = 0; i < zigzag; ++i)
        in.vertices.push_back(
            V(900 + 300.0 * (zigzag - 1 - i), i % 2 ? 300 : 600, 0, i == 0 || i == zigzag - 1 ? 0 : 50));
      in.vertices.back() = V(600, 300, 0);
    }
    SetBytes(w, Block(4, in));
    Links(w, {valve});
    return w;
  }
  // A new pipe and dialog for the next case.
  void Reopen() {
    Close();
    id = kyrWorkID();
    gPipe3DCommand.finish = 0;
    Open();
  }
  void After300() {
    ASSERT_TRUE(Pick(300, 0, 0));
    Shown();
  }
  // The rows as the dialog holds them, with point, axes and current direction.
  struct State {
    KyrArray<PathRow> rows;
    int count;
    KyGePoint3d point;
    KyGeVector3d dir, x, y, z;
  };
  State Now() const {
    return {tools->m_rows,   dialog->m_rowCount, dialog->m_curPoint, dialog->m_curDir,
            dialog->m_xAxis, dialog->m_yAxis,    dialog->m_zAxis};
  }
  void ExpectUnchanged(const State& before) const {
    ASSERT_EQ(dialog->m_rowCount, before.count);
    ASSERT_EQ(tools->m_rows.GetSize(), before.rows.GetSize());
    for (int i = 0; i < before.rows.GetSize(); ++i) {
      EXPECT_EQ(tools->m_rows[i].x, before.rows[i].x) << i;
      EXPECT_EQ(tools->m_rows[i].y, before.rows[i].y) << i;
      EXPECT_EQ(tools->m_rows[i].z, before.rows[i].z) << i;
      EXPECT_EQ(tools->m_rows[i].radius, before.rows[i].radius) << i;
    }
    EXPECT_EQ(dialog->m_curPoint.distanceTo(before.point), 0.0);
    for (const auto& [got, want] : {std::pair{dialog->m_curDir, before.dir}, std::pair{dialog->m_xAxis, before.x},
                                    std::pair{dialog->m_yAxis, before.y}, std::pair{dialog->m_zAxis, before.z}})
      EXPECT_EQ((got - want).length(), 0.0);
    EXPECT_EQ(dialog->m_connectedAtEnd, 0);
    EXPECT_EQ(gPipe3DCommand.finish, 0);
  }
  // The stored path, read back by a new engine.
  std::vector<RowOf> Stored(std::vector<int>* links = nullptr) const {
    MObjPtr<CManipulationTools> back = Ready(id);
    EXPECT_EQ(back->LoadPath(), S_OK);
    std::vector<RowOf> rows;
    for (int i = 0; i < back->m_rows.GetSize(); ++i) {
      const PathRow& r = back->m_rows[i];
      rows.push_back({r.x, r.y, r.z, r.radius});
      if (links)
        links->push_back(r.ucsLink);
    }
    return rows;
  }
  static void ExpectSame(const std::vector<RowOf>& got, const std::vector<RowOf>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_NEAR(got[i].x, want[i].x, 1e-6) << i;
      EXPECT_NEAR(got[i].y, want[i].y, 1e-6) << i;
      EXPECT_NEAR(got[i].z, want[i].z, 1e-6) << i;
      EXPECT_NEAR(got[i].r, want[i].r, 1e-6) << i;
    }
  }
  static std::vector<std::string> LinkCalls() {
    std::vector<std::string> lines;
    for (const kytyp::HostCall& call : kytyp::HostCalls())
      if (call.call == "IKyParamObject::connectObjects")
        lines.emplace_back(call.args.at(3).begin(), call.args.at(3).end());
    return lines;
  }
  static std::vector<kytyp::EntityImage> Entities() {
    kytyp::DocumentImage image;
    EXPECT_TRUE(kytyp::ExportDocument(*kytyp::ActiveDocument(), image));
    return image.entities;
  }
  void Check(int command) { SetToolbarButtonChecked(dialog->BarOf(command), command, true); }
};

// Ports after (300,0,0): straight ahead the last point moves onto the port; elsewhere two
// bends of 50. The path is linked at its end, stored as OK stores it (the row before the
// last carries the count of rows as its UCS link) and the dialog is finished.
TEST_F(Connect3D, EndsAtAPort) {
  const struct {
    const char* name;
    KyGePoint3d port;
    KyGeVector3d dir;
    std::vector<RowOf> stored;
    std::vector<int> links;
  } cases[] = {
      {"straight ahead", {500, 0, 0}, {-1, 0, 0}, {{0, 0, 0, 0}, {500, 0, 0, 0}}, {0, 1}},
      {"two bends",
       {600, 300, 0},
       {0, -1, 0},
       {{0, 0, 0, 0}, {300, 0, 0, 50}, {600, 233.168556, 0, 50}, {600, 300, 0, 0}},
       {0, 1, 4, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reopen();
    After300();
    const kyrWorkID fitting = Fitting(c.port, c.dir);
    Check(ID_P3C_CONNECT);
    kytyp::ClearHostCalls();
    EXPECT_EQ(dialog->ConnectToFitting(), 0);
    const std::vector<std::string> links = LinkCalls();
    EXPECT_EQ(Shown(), std::vector<std::string>{kConnected});
    char expected[96];
    std::snprintf(expected, sizeof expected, "[rPart=1 bConnect=1 pntConnect=(%g, %g, 0)]", c.port.x, c.port.y);
    EXPECT_EQ(links, std::vector<std::string>{expected});
    const kyrWorkIDArray& pipeLinks = tools->m_pPipe->getLinks();
    ASSERT_EQ(pipeLinks.GetSize(), 2);
    EXPECT_TRUE(pipeLinks[1] == fitting);
    EXPECT_TRUE(tools->m_pPipe->getFlags() & 0x2000);
    EXPECT_FALSE(ToolChecked(ID_P3C_CONNECT));
    EXPECT_EQ(tools->m_dialogResult, 1);
    EXPECT_EQ(gPipe3DCommand.finish, 1);
    EXPECT_EQ(dialog->m_connectedAtEnd, 1);
    std::vector<int> ucs;
    ExpectSame(Stored(&ucs), c.stored);
    EXPECT_EQ(ucs, c.links);
  }
}

// Joining pipe W, whose end is the port (600,300,0) facing -X: two bends onto W's last
// straight, then W's path reversed without its end; the pipe ends where W started, at the
// valve W's start was linked to, and W goes only after the path is stored.
TEST_F(Connect3D, JoinsAnotherPipe) {
  Open();
  After300();
  kyrWorkID valve;
  const kyrWorkID w = OtherPipe(valve);
  Aim(w, {600, 300, 0}, {-1, 0, 0}, u"Pipe", u"PipeWithInternalCone", 0);
  kytyp::ClearHostCalls();
  EXPECT_EQ(dialog->ConnectToFitting(), 0);
  std::vector<std::string> order;
  for (const kytyp::HostCall& call : kytyp::HostCalls())
    if (call.call == "IKyParamObject::connectObjects" || call.call == "IKyObjManager::eraseObjectById")
      order.push_back(call.call);
  EXPECT_EQ(order, (std::vector<std::string>{"IKyParamObject::connectObjects", "IKyObjManager::eraseObjectById"}));
  EXPECT_EQ(LinkCalls(), std::vector<std::string>{"[rPart=1 bConnect=1 pntConnect=(900, 600, 0)]"});
  EXPECT_EQ(Shown(), std::vector<std::string>{kConnected});
  std::vector<int> ucs;
  ExpectSame(Stored(&ucs),
             {{0, 0, 0, 0}, {300, 0, 0, 50}, {533.168556, 300, 0, 50}, {900, 300, 0, 50}, {900, 600, 0, 0}});
  EXPECT_EQ(ucs[3], 5);
  const kyrWorkIDArray& links = tools->m_pPipe->getLinks();
  ASSERT_EQ(links.GetSize(), 2);
  EXPECT_TRUE(links[1] == valve);
  EXPECT_FALSE(kytyp::HostObjectImage(w).has_value());
  EXPECT_EQ(tools->m_dialogResult, 1);
}

// Joining pipe W by an end port that lies away from the end of W's stored path (a drawing whose
// pipe's port and path disagree), at (0,0,110) facing -Y: two bends of 50 at (300,0,0) and
// (0,-112.17,110), then W's path reversed from (900,300,0). At the second corner the legs meet at
// 13.2 degrees, and its bend reaches 50 / tan(6.6 degrees) = 432 along the straight of 338.6 back
// to (300,0,0), where the first bend (legs at 27.6 degrees) takes 203 more: no pipe bends so. The connection is refused
// as no fit is, with the dialog open and nothing changed; before, the store refused the path and the dialog ended with
// nothing stored.
TEST_F(Connect3D, AJoinWhoseBendsDoNotFitIsRefused) {
  Open();
  After300();
  kyrWorkID valve;
  const kyrWorkID w = OtherPipe(valve);
  Aim(w, {0, 0, 110}, {0, -1, 0}, u"Pipe", u"PipeWithInternalCone", 0);
  Check(ID_P3C_CONNECT);
  const State before = Now();
  const std::vector<BYTE> block = Bytes(id);
  kytyp::ClearHostCalls();
  EXPECT_EQ(dialog->ConnectToFitting(), 1);
  EXPECT_EQ(Shown(), std::vector<std::string>{"Automatic connection impossible."});
  EXPECT_TRUE(LinkCalls().empty());
  ExpectUnchanged(before);
  EXPECT_EQ(Bytes(id), block);
  EXPECT_TRUE(kytyp::HostObjectImage(w).has_value());
  EXPECT_FALSE(ToolChecked(ID_P3C_CONNECT));
  EXPECT_EQ(gPipe3DCommand.finish, 0);
}

// Every refusal answers 1 and leaves rows, current point, direction and axes as they were.
TEST_F(Connect3D, Refusals) {
  const struct {
    const char* name;
    bool atStart;
    KyGePoint3d port;
    KyGeVector3d dir;
    const char16_t* type;
    bool planes;
    double portDiameter;
    bool startLinked;
    bool voss;
    std::vector<std::string> messages;
    bool uncheck;
  } cases[] = {
      {"not a connectable kind", false, {600, 300, 0}, {0, -1, 0}, u"Valve", true, 20, false, false, {}, false},
      {"angle fitting of no cone", false, {600, 300, 0}, {0, -1, 0}, u"2Angle", true, 20, false, false, {}, false},
      {"no working point",
       false,
       {600, 300, 0},
       {0, -1, 0},
       u"Pipe2Pipe",
       false,
       20,
       false,
       false,
       {"Cannot find working planes."},
       true},
      {"start linked, other diameter",
       false,
       {600, 300, 0},
       {0, -1, 0},
       u"Pipe2Pipe",
       true,
       25,
       true,
       false,
       {"The node to connect has different diameter."},
       true},
      {"VOSS, other series",
       false,
       {600, 300, 0},
       {0, -1, 0},
       u"Pipe2Pipe",
       true,
       20,
       true,
       true,
       {"The node to connect has different series."},
       false},
      {"no fit",
       false,
       {330, 40, 0},
       {-1, 0, 0},
       u"Pipe2Pipe",
       true,
       20,
       false,
       false,
       {"Automatic connection impossible."},
       true},
      {"straight shorter than Lmin",
       true,
       {30, 0, 0},
       {-1, 0, 0},
       u"Pipe2Pipe",
       true,
       20,
       false,
       false,
       {"The length of linear segment is less than limit."},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reopen();
    if (!c.atStart)
      After300();
    Fitting(c.port, c.dir, c.type, u"X", c.planes);
    tools->m_portDiameter = c.portDiameter;
    if (c.startLinked)
      tools->m_startLink = AddPart({Text(u"strTheType", u"X")});
    if (c.voss) {
      tools->m_pipeKind = PIPE_KIND_VOSS;
      tools->m_pipeSeries = u"L";
      tools->m_fitSeries = u"S";
    }
    Check(ID_P3C_CONNECT);
    const State before = Now();
    const std::vector<BYTE> block = Bytes(id);
    kytyp::ClearHostCalls();
    kywin::ClearMessageBoxLog();
    EXPECT_EQ(dialog->ConnectToFitting(), 1);
    EXPECT_TRUE(LinkCalls().empty());
    EXPECT_EQ(Shown(), c.messages);
    ExpectUnchanged(before);
    EXPECT_EQ(Bytes(id), block);
    EXPECT_EQ(ToolChecked(ID_P3C_CONNECT), !c.uncheck);
    // The short straight is told in the dialog's own box ("Velmara") first, then by the
    // host (whose message service shows a box of its own).
    std::vector<std::string> boxes;
    for (const kywin::MessageBoxCall& b : kywin::MessageBoxLog())
      boxes.push_back(std::string(b.caption.begin(), b.caption.end()) + ": " +
                      std::string(b.text.begin(), b.text.end()) + (b.type & MB_ICONWARNING ? " (warning)" : ""));
    if (c.atStart) {
      ASSERT_EQ(boxes.size(), 2u);
      EXPECT_EQ(boxes[0], "Velmara: " + c.messages[0] + " (warning)");
      EXPECT_NE(boxes[1].find(c.messages[0]), std::string::npos);
    } else {
      EXPECT_EQ(boxes.size(), c.messages.size());
    }
  }

  // With the start free, a port of another diameter is taken.
  Reopen();
  After300();
  Fitting({600, 300, 0}, {0, -1, 0});
  tools->m_portDiameter = 25;
  EXPECT_EQ(dialog->ConnectToFitting(), 0);
}

// In the plane mode XY a refusal puts the corner row back; a connection drops both the
// corner and the moving row.
TEST_F(Connect3D, PlaneModeKeepsItsCornerRow) {
  Open();
  After300();
  dialog->LockStartTools(false);
  Click(ID_P3C_AXIS_Y);
  ASSERT_EQ(dialog->m_inputMode, 4);
  Move(300, 100, 0);
  Fitting({330, 40, 0}, {-1, 0, 0});
  const State before = Now();
  ASSERT_EQ(before.count, 4);
  EXPECT_EQ(dialog->ConnectToFitting(), 1);
  EXPECT_EQ(Shown(), std::vector<std::string>{"Automatic connection impossible."});
  ExpectUnchanged(before);

  Fitting({600, 300, 0}, {0, -1, 0});
  EXPECT_EQ(dialog->ConnectToFitting(), 0);
  ExpectSame(Stored(), {{0, 0, 0, 0}, {300, 0, 0, 50}, {600, 233.168556, 0, 50}, {600, 300, 0, 0}});
}

// A version-2 path holds 21 points: W of 20 points does not fit after (300,0,0).
TEST_F(Connect3D, JoiningBeyondTheVersionTwoLimit) {
  Open();
  After300();
  tools->m_version = 2;
  kyrWorkID valve;
  const kyrWorkID w = OtherPipe(valve, 20);
  Aim(w, {600, 300, 0}, {-1, 0, 0}, u"Pipe", u"PipeWithInternalCone", 0);
  const State before = Now();
  EXPECT_EQ(dialog->ConnectToFitting(), 1);
  EXPECT_EQ(Shown(), std::vector<std::string>{"Too many points in Pipe's path. Now supported 21 points."});
  ExpectUnchanged(before);
  EXPECT_TRUE(kytyp::HostObjectImage(w).has_value());
}

// Failing host calls: nothing of the connection stays, and the joined pipe is kept.
TEST_F(Connect3D, FailuresPutEverythingBack) {
  // The link call fails after the rows were rewritten: the dialog stays open on the old rows.
  Open();
  After300();
  Fitting({600, 300, 0}, {0, -1, 0});
  State before = Now();
  kytyp::FailCall("IKyParamObject::connectObjects", 1, E_ACCESSDENIED);
  EXPECT_EQ(dialog->ConnectToFitting(), E_ACCESSDENIED);
  ExpectUnchanged(before);
  EXPECT_TRUE(Shown().empty());
  EXPECT_TRUE(Bytes(id).empty());
  EXPECT_EQ(tools->m_pPipe->getLinks().GetSize(), 0);

  // The save fails (a block version the manager cannot write): the link goes again, the
  // joined pipe and the rows stay, and the run ends with nothing stored.
  Reopen();
  After300();
  kyrWorkID valve;
  const kyrWorkID w = OtherPipe(valve);
  Aim(w, {600, 300, 0}, {-1, 0, 0}, u"Pipe", u"PipeWithInternalCone", 0);
  before = Now();
  tools->m_version = 9;
  kytyp::ClearHostCalls();
  EXPECT_LT(dialog->ConnectToFitting(), 0);
  EXPECT_TRUE(kytyp::HostObjectImage(w).has_value());
  EXPECT_TRUE(Bytes(id).empty());
  bool disconnected = false;
  for (const kytyp::HostCall& call : kytyp::HostCalls())
    disconnected = disconnected || call.call == "IKyParamObject::disconnectObject";
  EXPECT_TRUE(disconnected);
  const kyrWorkIDArray& links = tools->m_pPipe->getLinks();
  for (int i = 0; i < links.GetSize(); ++i)
    EXPECT_FALSE(links[i] == valve || links[i] == w) << i;
  // The failed store is said, not only traced.
  EXPECT_EQ(Shown(), std::vector<std::string>{"The pipe's path could not be stored."});
  EXPECT_EQ(tools->m_dialogResult, 2);
  ASSERT_EQ(dialog->m_rowCount, before.count);
  for (int i = 0; i < before.count; ++i)
    EXPECT_EQ(tools->m_rows[i].y, before.rows[i].y) << i;

  // W cannot be read (the picked object is gone): its error, nothing changed.
  Reopen();
  After300();
  Aim(AddPart({Text(u"strTheType", u"Valve")}), {600, 300, 0}, {-1, 0, 0}, u"Pipe", u"PipeWithInternalCone", 0);
  gpKyObjManager->eraseObjectById(tools->m_endLink);
  before = Now();
  EXPECT_LT(dialog->ConnectToFitting(), 0);
  ExpectUnchanged(before);
}

// An internal-cone pipe whose kit is chosen ("KitSelected" 1, "KitAction2" 1: the start's
// kit, nipple 16043, nut 16047 and ring 16048) ending at an internal-cone angle fitting: the
// kit is made only once the checks and the geometry passed; a failing choice (no kit
// templates) leaves rows and the kit point and direction as they were and links nothing.
TEST_F(Connect3D, KitOfAnInternalConeEnd) {
  const struct {
    const char* name;
    KyGePoint3d port;
    KyGeVector3d dir;
    bool templates;
    HRESULT result;
    std::vector<std::u16string> parts;
    std::vector<std::string> messages;
  } cases[] = {
      // The host keeps templates once added: the case without them comes first.
      {"no kit templates", {600, 300, 0}, {0, -1, 0}, false, E_UNEXPECTED, {}, {}},
      {"refused by the geometry first", {330, 40, 0}, {-1, 0, 0}, true, 1, {}, {"Automatic connection impossible."}},
      {"kit made", {600, 300, 0}, {0, -1, 0}, true, 0, {u"Nipple 16043", u"Nut 16047", u"Ring 16048"}, {kConnected}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Close();
    gPipe3DCommand.finish = 0;
    if (c.templates)
      for (const kittest::KitTemplate& t : kittest::kTemplates)
        kytyp::AddBrowserNode(t.name, kytyp::DbIdFromBits(t.id), {Text(u"strTheName", t.name), Num(u"rDn", 20)});
    std::vector<kytyp::ParamImage> params = InternalConePipe(20, 2);
    for (const kytyp::ParamImage& p :
         {Num(u"KitSelected", 1), Num(u"KitTypeEnv1", 1), Num(u"KitTypeEnv2", 0), Num(u"KitTypeHead1", 1),
          Num(u"KitTypeHead2", 0), Num(u"KitAction2", 1), Pt(u"pntKit1", 0, 0, 0), Pt(u"pntKit2", 0, 0, 0),
          Vec(u"vecKit1", 1, 0, 0), Vec(u"vecKit2", -1, 0, 0), Num(u"rManualConnect", 0)})
      params.push_back(p);
    id = AddPart(params);
    Place(id, {}, {1, 0, 0}, {0, 1, 0});
    Open();
    After300();
    Fitting(c.port, c.dir, u"2Angle", u"2IntCone");
    std::vector<kyrWorkID> objects;
    for (const kytyp::EntityImage& e : Entities())
      objects.push_back(e.id);
    const State before = Now();
    kytyp::ClearHostCalls();
    EXPECT_EQ(dialog->ConnectToFitting(), c.result);
    const std::vector<std::string> links = LinkCalls();
    EXPECT_EQ(Shown(), c.messages);
    std::vector<std::u16string> made;
    for (const kytyp::EntityImage& e : Entities())
      if (std::find(objects.begin(), objects.end(), e.id) == objects.end())
        for (const kytyp::ParamImage& p : e.params)
          if (p.name == u"strTheName")
            made.push_back(p.text);
    EXPECT_EQ(made, c.parts);
    const kytyp::EntityImage image = *kytyp::HostObjectImage(id);
    const auto param = [&](const char16_t* name) {
      for (const kytyp::ParamImage& p : image.params)
        if (p.name == name)
          return p;
      return kytyp::ParamImage();
    };
    if (c.result != 0) {
      ExpectUnchanged(before);
      EXPECT_TRUE(links.empty());
      ExpectPoint(KyGePoint3d(param(u"pntKit2").point[0], param(u"pntKit2").point[1], param(u"pntKit2").point[2]), 0, 0,
                  0);
      ExpectVector(KyGeVector3d(param(u"vecKit2").vector[0], param(u"vecKit2").vector[1], param(u"vecKit2").vector[2]),
                   -1, 0, 0);
      continue;
    }
    ExpectPoint(KyGePoint3d(param(u"pntKit2").point[0], param(u"pntKit2").point[1], param(u"pntKit2").point[2]), 600,
                300, 0);
    ExpectSame(Stored(), {{0, 0, 0, 0}, {300, 0, 0, 50}, {600, 233.168556, 0, 50}, {600, 300, 0, 0}});
  }
}

} // namespace
