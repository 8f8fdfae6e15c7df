// The 3D pipe command against logging dialogs: how it starts and refuses to start, what each
// pick mode asks and hands to the dialogs, the point limit of version-2 paths; and its preview
// in the host's 3D view: the fourteen arrays, the triad, the compass and the highlight.
#include "Pipe2DTestUtil.h"

#include "Commands/kyrCmd4Inv_Pipe.h"
#include "Pipe3DDlg/Pipe3DDialogs.h"

#include <KYR4I.h>
#include <KyTypHostParts.h>
#include <kywin/testing.h>

#include <stdexcept>
#include <utility>

namespace {

using namespace pipe2dtest;

std::vector<std::string> gLog;
int gAddingMode = 1;
int gRows = 2;
int gUcsAnswer = 0;
int gConnectAnswer = 0;
bool gInitialize = true;
bool gThrow = false;
int gToolOnMove = 0; // a tool button pressed at the next cursor move

std::string P(const KyGePoint3d& p) {
  char text[96];
  std::snprintf(text, sizeof text, "(%g,%g,%g)", p.x, p.y, p.z);
  return text;
}
std::string V(const KyGeVector3d& v) { return P(KyGePoint3d(v.x, v.y, v.z)); }

class LogCreate final : public CUniCreatePipe3DDialog {
public:
  bool Create(HWND) override {
    if (gThrow)
      throw std::runtime_error("no window");
    return true;
  }
  bool Initialize(const KyGeVector3d&, const KyGePoint3d&) override { return true; }
  void Show() override {}
  void DestroyWindow() override { gLog.push_back("destroy"); }
  void Close() override {
    gLog.push_back("IDOK");
    gPipe3DCommand.finish = 1;
  }
  int GetAddingMode() override { return gAddingMode; }
  bool IsExtendingLast() override { return false; }
  int GetRowCount() override { return gRows; }
  void OnPickInput(const KyGePoint3d& c, const KyGeVector3d& v) override {
    gLog.push_back("move " + P(c) + V(v));
    if (gToolOnMove) {
      gPipe3DCommand.pickMode = std::exchange(gToolOnMove, 0);
      gPipe3DCommand.restart = 1;
      gPipe3DCommand.monitor->cancelPick();
    }
  }
  void SnapToPlane(const KyGePlane&) override { gLog.push_back("snap"); }
  int AddPoint(const KyGePoint3d& p) override {
    gLog.push_back("AddPoint " + P(p));
    return 1;
  }
  void PopLastRow() override { gLog.push_back("PopLastRow"); }
  void ReplaceLastRow() override { gLog.push_back("ReplaceLastRow"); }
  void PushKeptRow() override { gLog.push_back("PushKeptRow"); }
  int SetUcsAxes(const KyGeVector3d& l, const KyGeVector3d& n) override {
    gLog.push_back("SetUcsAxes " + V(l) + V(n));
    return gUcsAnswer;
  }
  int ConnectToFitting() override {
    gLog.push_back("ConnectToFitting");
    return gConnectAnswer;
  }
  void UncheckOtherTools(int t) override { gLog.push_back("UncheckOtherTools " + std::to_string(t)); }
  void EnableCoordinateEdits(bool e) override {
    gLog.push_back(std::string("EnableCoordinateEdits ") + (e ? "1" : "0"));
  }
  int ExtendAlongAxis(const KyGeVector3d& d, const KyGePoint3d& p) override {
    gLog.push_back("ExtendAlongAxis " + V(d) + P(p));
    return 1;
  }
};

bool gStartsEntry = false;

class LogModify final : public CPipe3DModifyDialog {
public:
  bool Create(HWND) override { return true; }
  bool Initialize(const KyGeVector3d&) override { return gInitialize; }
  void Show() override {}
  void DestroyWindow() override { gLog.push_back("destroy"); }
  void Close() override {
    gLog.push_back("IDOK");
    gPipe3DCommand.finish = 1;
  }
  void OnPickInput(const KyGePoint3d& c, const KyGeVector3d&) override { gLog.push_back("move " + P(c)); }
  void AlignToFace(const KyGePoint3d& p, const KyGeVector3d& v, int kind) override {
    gLog.push_back("AlignToFace " + P(p) + V(v) + " " + std::to_string(kind));
    // The dialog's distance alignment starts the entry itself.
    if (gStartsEntry)
      gPipe3DCommand.distanceOrAlign = 1;
  }
  void SetUcsAxes(const KyGePlane&, const KyGeVector3d& l) override { gLog.push_back("SetUcsAxes " + V(l)); }
  void CheckAlignButton() override { gLog.push_back("CheckAlignButton"); }
  void EnableControl(int id, bool e) override {
    gLog.push_back("EnableControl " + std::to_string(id) + (e ? " on" : " off"));
  }
  void Refresh() override {}
};

class Pipe3D : public Pipe2D {
protected:
  void SetUp() override {
    Pipe2D::SetUp();
    Host(1, 8192);
    HostKind = 1;
    HostSubtype = 8192;
    kytyp::NewDocument(u"model");
    gPipe3DDialogFactory = {[]() -> CUniCreatePipe3DDialog* { return new LogCreate; },
                            []() -> CPipe3DModifyDialog* { return new LogModify; }};
    gLog.clear();
    gAddingMode = 1, gRows = 2, gUcsAnswer = 0, gConnectAnswer = 0, gInitialize = true, gThrow = false;
    gToolOnMove = 0;
    settings_ = PipeDisplaySettings;
    compassVisible_ = gPipe3DCommand.compass.visible;
  }
  void TearDown() override {
    // The settings and the command are the plug-in's globals: a case that shows the compass
    // must not leave it shown for the next.
    PipeDisplaySettings = settings_;
    gPipe3DCommand.compass.visible = compassVisible_;
    gPipe3DCommand.ClearGraphics();
    gPipe3DCommand.tools.Release();
    gPipe3DDialogFactory = {nullptr, nullptr};
    Pipe2D::TearDown();
  }
  HRESULT RunOn(const kyrWorkID& pipe, std::initializer_list<kytyp::PickAnswer> answers, int mode = 1) {
    gPipe3DCommand.tools = Ready(pipe);
    Queue(answers);
    (void)mode;
    return gPipe3DCommand.Run();
  }
  static kytyp::PickAnswer At(KyGePoint3d p, int geometry = 0) {
    kytyp::PickAnswer a;
    a.kind = kytyp::PickAnswer::Point;
    a.point = p;
    a.geometryType = geometry;
    return a;
  }

private:
  PipeDisplaySettingsData settings_{};
  BYTE compassVisible_ = 0;
};

// How a run starts, and the ways it refuses to.
TEST_F(Pipe3D, Start) {
  const kyrWorkID pipe = NewPipe();
  // The creation dialog; Escape at once ends the loop and the dialog.
  EXPECT_EQ(RunOn(pipe, {KindAnswer(kytyp::PickAnswer::Cancel)}), 0);
  EXPECT_EQ(gLog, std::vector<std::string>{"destroy"});
  EXPECT_EQ(gPipe3DCommand.tools->m_dialogResult, 2);

  // A pipe whose end is linked goes to the edit dialog; refused there: 1532 and 0.
  Links(pipe, {kyrWorkID(), AddPart({Text(u"strTheType", u"X")})});
  gInitialize = false;
  kytyp::TakeHostMessages();
  EXPECT_EQ(RunOn(pipe, {}), 0);
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Narrow(Shown()[0]), "\"Automatic connection impossible.\"");

  // A dialog that throws: 1533 and 1.
  Links(pipe, {});
  gThrow = true;
  kytyp::ClearHostCalls();
  EXPECT_EQ(RunOn(pipe, {}), 1);
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Narrow(Shown()[0]), "\"Initialization dialog error.\"");

  // Without the dialogs built: not implemented, the run counted cancelled.
  gThrow = false;
  gPipe3DDialogFactory = {nullptr, nullptr};
  EXPECT_EQ(RunOn(pipe, {}), E_NOTIMPL);
  EXPECT_EQ(gPipe3DCommand.tools->m_dialogResult, 2);

  // No 3D view: E_NOTIMPL; no document: E_POINTER.
  gPipe3DDialogFactory = {[]() -> CUniCreatePipe3DDialog* { return new LogCreate; }, nullptr};
  gPipe3DCommand.tools = Ready(pipe);
  kytyp::SetView3dAvailable(false);
  kytyp::NewDocument(u"drawing");
  EXPECT_EQ(gPipe3DCommand.Run(), E_NOTIMPL);
  gPipe3DCommand.ClearGraphics();
  kytyp::CloseAllDocuments();
  EXPECT_EQ(gPipe3DCommand.Run(), E_POINTER);
}

// The picks of the creation dialog's modes.
TEST_F(Pipe3D, CreationPicks) {
  const kyrWorkID pipe = NewPipe();
  // A point goes to AddPoint, Enter sends IDOK, which finishes.
  EXPECT_EQ(RunOn(pipe, {At({10, 20, 30}), KindAnswer(kytyp::PickAnswer::Enter)}), 0);
  // The cursor reaches the dialog as it moves, with the direction of view.
  EXPECT_EQ(gLog, (std::vector<std::string>{"move (10,20,30)(0,0,-1)", "AddPoint (10,20,30)", "IDOK", "destroy"}));
  const std::vector<std::u16string> prompts = kytyp::TakePrompts();
  ASSERT_FALSE(prompts.empty());
  EXPECT_EQ(Narrow(prompts[0]), " ");

  // In the plane modes the point goes in as a replaced last row.
  gLog.clear();
  gAddingMode = 4;
  RunOn(pipe, {At({1, 2, 3}), KindAnswer(kytyp::PickAnswer::Cancel)});
  EXPECT_EQ(gLog, (std::vector<std::string>{"move (1,2,3)(0,0,-1)", "PopLastRow", "AddPoint (1,2,3)", "ReplaceLastRow",
                                            "AddPoint (1,2,3)", "PushKeptRow", "destroy"}));
}

// The version-2 point limit: 21 rows in modes 1 to 3, 20 in modes 4 to 6; version 4 has none.
// The free mode 0 keeps the limit of modes 1 to 3: a 22nd point would make the path one
// that a version-2 block cannot store (see FreeModeKeepsTheVersionTwoPointLimit).
TEST_F(Pipe3D, PointLimit) {
  struct Case {
    int version, mode, rows;
    bool added;
  } cases[] = {{2, 1, 21, true},  {2, 1, 22, false}, {2, 0, 22, false}, {2, 4, 20, true},
               {2, 4, 21, false}, {4, 1, 22, true},  {4, 4, 30, true}};
  const kyrWorkID pipe = NewPipe();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.version) + " " + std::to_string(c.mode) + " " + std::to_string(c.rows));
    gLog.clear();
    gAddingMode = c.mode, gRows = c.rows;
    kytyp::ClearHostCalls();
    gPipe3DCommand.tools = Ready(pipe);
    gPipe3DCommand.tools->m_version = c.version;
    Queue({At({5, 0, 0}), KindAnswer(kytyp::PickAnswer::Cancel)});
    gPipe3DCommand.Run();
    const bool added = std::find(gLog.begin(), gLog.end(), "AddPoint (5,0,0)") != gLog.end();
    EXPECT_EQ(added, c.added);
    if (!c.added) {
      ASSERT_EQ(Shown().size(), 1u);
      EXPECT_EQ(Narrow(Shown()[0]), "\"Too many points in Pipe's path. Now supported 21 points.\"");
    }
  }
}

// The UCS tool: a face, then an edge; a non-face is refused under the cursor; a line out of
// the plane asks for the edge again; Escape in mode 2 goes back to points.
TEST_F(Pipe3D, UcsAndAxisModes) {
  const kyrWorkID pipe = NewPipe();
  gPipe3DCommand.tools = Ready(pipe);
  kytyp::PickAnswer face = At({0, 0, 5}, KYRGEOM_FACE);
  face.normal.set(0, 0, 1);
  kytyp::PickAnswer edge = At({0, 0, 5}, KYRGEOM_LINE);
  edge.lineStart = {0, 0, 5}, edge.lineEnd = {10, 0, 5};
  kytyp::PickAnswer notFace = At({1, 1, 1}, KYRGEOM_LINE);
  notFace.lineStart = {0, 0, 0}, notFace.lineEnd = {1, 0, 0};
  gUcsAnswer = -1;
  // The dialog's tool sets mode 2 as the dialog opens.
  gLog.clear();
  kytyp::TakePrompts();
  gPipe3DCommand.tools = Ready(pipe);
  gPipe3DDialogFactory.create = []() -> CUniCreatePipe3DDialog* {
    gPipe3DCommand.pickMode = 2;
    return new LogCreate;
  };
  kytyp::PickAnswer overNotFace = notFace, overFace = face;
  overNotFace.kind = overFace.kind = kytyp::PickAnswer::Move;
  kytyp::TakeHostMessages();
  Queue({overNotFace, overFace, notFace, face, edge, edge, KindAnswer(kytyp::PickAnswer::Cancel)});
  gPipe3DCommand.Run();
  // The host hears the refusal of the line both as the cursor passes over it and as it is
  // picked; the face passes.
  std::vector<std::string> notes;
  for (const kytyp::HostMessage& m : kytyp::TakeHostMessages())
    if (m.kind == "note")
      notes.push_back(Narrow(m.text));
  EXPECT_EQ(notes,
            (std::vector<std::string>{"move refused: p=1,1,1 g=256 s=0,0,0 e=1,0,0",
                                      "pick refused: p=1,1,1 g=256 s=0,0,0 e=1,0,0 (prompt \"Select new XY-plane\")"}));
  std::vector<std::string> prompts;
  for (const std::u16string& p : kytyp::TakePrompts())
    prompts.push_back(Narrow(p));
  // The non-face is refused while the face pick waits; -1 asks for the edge again.
  EXPECT_EQ(prompts, (std::vector<std::string>{"Select new XY-plane", "Select new X-axis", "Select new X-axis",
                                               "Select new X-axis"}));
  EXPECT_EQ(gLog, (std::vector<std::string>{"SetUcsAxes (1,0,0)(0,0,1)", "SetUcsAxes (1,0,0)(0,0,1)", "destroy"}));
  // Escape in mode 2 goes back to points.
  gLog.clear();
  Queue({KindAnswer(kytyp::PickAnswer::Cancel), At({7, 7, 7}), KindAnswer(kytyp::PickAnswer::Cancel)});
  gPipe3DCommand.Run();
  EXPECT_EQ(gLog, (std::vector<std::string>{"move (7,7,7)(0,0,-1)", "AddPoint (7,7,7)", "destroy"}));
}

// The axis extension: a cylinder along Z through the origin, then a point above its foot.
TEST_F(Pipe3D, ExtendAlongAxis) {
  const kyrWorkID pipe = NewPipe();
  gPipe3DDialogFactory.create = []() -> CUniCreatePipe3DDialog* {
    gPipe3DCommand.pickMode = 7;
    return new LogCreate;
  };
  kytyp::PickAnswer cylinder = At({10, 0, 50}, KYRGEOM_CYLINDER);
  cylinder.axisPoint = {0, 0, 0};
  cylinder.axisDirection.set(0, 0, 1);
  RunOn(pipe, {cylinder, At({30, 0, 80}), KindAnswer(kytyp::PickAnswer::Cancel)});
  EXPECT_EQ(gLog, (std::vector<std::string>{"ExtendAlongAxis (0,0,1)(0,0,50)", "destroy"}));
  // Mode 5: a face for the distance locks the coordinate edits.
  gLog.clear();
  gPipe3DDialogFactory.create = []() -> CUniCreatePipe3DDialog* {
    gPipe3DCommand.pickMode = 5;
    return new LogCreate;
  };
  kytyp::PickAnswer face = At({0, 0, 5}, KYRGEOM_FACE);
  face.normal.set(0, 0, 1);
  RunOn(pipe, {face, KindAnswer(kytyp::PickAnswer::Cancel)});
  EXPECT_EQ(gLog, (std::vector<std::string>{"EnableCoordinateEdits 0", "destroy"}));
  EXPECT_EQ(gPipe3DCommand.distanceOrAlign, 1);
}

// A tool button pressed while a point is picked: the pick ends and the next one is asked in
// the tool's mode; the ended pick is not taken as a cancel of that mode.
TEST_F(Pipe3D, ToolRestartsThePick) {
  const kyrWorkID pipe = NewPipe();
  kytyp::PickAnswer move = At({1, 1, 0});
  move.kind = kytyp::PickAnswer::Move;
  kytyp::PickAnswer cylinder = At({10, 0, 50}, KYRGEOM_CYLINDER);
  cylinder.axisPoint = {0, 0, 0};
  cylinder.axisDirection.set(0, 0, 1);
  kytyp::PickAnswer face = At({0, 0, 5}, KYRGEOM_FACE);
  face.normal.set(0, 0, 1);
  struct Case {
    int tool;
    kytyp::PickAnswer pick;
    std::string done;
  } cases[] = {{7, cylinder, "ExtendAlongAxis (0,0,1)(0,0,50)"}, {5, face, "EnableCoordinateEdits 0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    gLog.clear();
    gToolOnMove = c.tool;
    RunOn(pipe, {move, c.pick, At({30, 0, 80}), KindAnswer(kytyp::PickAnswer::Cancel)});
    EXPECT_EQ(gLog.at(0), "move (1,1,0)(0,0,-1)");
    EXPECT_EQ(gLog.at(1), c.done);
  }
}

// The edit dialog's alignment picks: a face, then a point while the face is kept.
TEST_F(Pipe3D, ModifyAlignment) {
  const kyrWorkID pipe = NewPipe();
  Links(pipe, {kyrWorkID(), AddPart({Text(u"strTheType", u"X")})});
  gPipe3DDialogFactory.modify = []() -> CPipe3DModifyDialog* {
    gPipe3DCommand.pickMode = 6;
    return new LogModify;
  };
  kytyp::PickAnswer face = At({0, 0, 5}, KYRGEOM_FACE);
  face.normal.set(0, 1, 0);
  // Aligned once: the point pick after it is an ordinary one.
  gStartsEntry = false;
  RunOn(pipe, {face, At({3, 3, 3}), KindAnswer(kytyp::PickAnswer::Cancel)});
  EXPECT_EQ(gLog, (std::vector<std::string>{"AlignToFace (0,0,5)(0,1,0) 65536", "destroy"}));
  // A distance alignment: the entry lasts past the face pick and the next point pick ends it.
  gLog.clear();
  gStartsEntry = true;
  RunOn(pipe, {face, At({3, 3, 3}), KindAnswer(kytyp::PickAnswer::Cancel)});
  gStartsEntry = false;
  EXPECT_EQ(gLog, (std::vector<std::string>{"AlignToFace (0,0,5)(0,1,0) 65536", "move (3,3,3)", "CheckAlignButton",
                                            "EnableControl 1253 off", "destroy"}));
  EXPECT_EQ(gPipe3DCommand.distanceOrAlign, 0);
}

// The preview: fourteen arrays in the view, hidden after set-up, reused by a second run.
TEST_F(Pipe3D, PreviewArrays) {
  const kyrWorkID pipe = NewPipe();
  RunOn(pipe, {KindAnswer(kytyp::PickAnswer::Cancel)});
  const std::vector<std::string> lines = kytyp::View3dLines();
  std::vector<std::string> arrays;
  for (const std::string& line : lines)
    if (line.rfind("  array ", 0) == 0)
      arrays.push_back(line.substr(line.find('}') + 2));
  EXPECT_EQ(arrays,
            (std::vector<std::string>{"line, hidden, 22 items", "arrow, hidden, 3 items", "arrow, hidden, 3 items",
                                      "arrow, hidden, 1 items", "arc, hidden, 22 items", "text, hidden, 3 items",
                                      "text, hidden, 22 items", "point, hidden, 22 items", "point, hidden, 1 items",
                                      "torus, hidden, 22 items", "cylinder, hidden, 22 items", "torus, hidden, 1 items",
                                      "cylinder, hidden, 24 items", "text, hidden, 24 items"}));
  EXPECT_EQ(gPipe3DCommand.arrays[P3A_UCS_ARROWS][0].getColor(), 255u);
  EXPECT_EQ(gPipe3DCommand.arrays[P3A_UCS_ARROWS][1].getColor(), 65280u);
  EXPECT_EQ(gPipe3DCommand.arrays[P3A_UCS_ARROWS][2].getColor(), 0xFF0000u);
  KyGePoint3d at;
  KyrStringW text;
  double h = 0;
  ASSERT_TRUE(gPipe3DCommand.arrays[P3A_PATH_LABELS][21].getText(at, text, h));
  EXPECT_TRUE(text == u"22");
  const kyrWorkID firstView = gPipe3DCommand.arrayIds[0];
  RunOn(pipe, {KindAnswer(kytyp::PickAnswer::Cancel)});
  EXPECT_TRUE(gPipe3DCommand.arrayIds[0] == firstView);
  EXPECT_EQ(kytyp::View3dLines().size(), lines.size());
}

// The compass from the settings, worked out by hand: diameter 150, tick size 1; tick i at
// i tick angles from the X axis, so the first is labelled "0" and, for 7 degrees, the last
// (the 51st, at 350) "-10".
TEST_F(Pipe3D, Compass) {
  struct Case {
    int tick;
    int ticks;
    std::vector<std::string> labels; // all, or the last one
  } cases[] = {{90, 4, {"0", "90", "180", "-90"}},
               {15, 24, {"-15"}},
               {7, 51, {"-10"}},
               {0, 360, {"-1"}},
               {500, 2, {"0", "180"}}};
  const kyrWorkID pipe = NewPipe();
  RunOn(pipe, {KindAnswer(kytyp::PickAnswer::Cancel)});
  kyrCmd4Inv_Pipe& cmd = gPipe3DCommand;
  cmd.compass.visible = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tick);
    PipeDisplaySettings.compassTickAngle = c.tick;
    PipeDisplaySettings.compassDiameter = 150;
    PipeDisplaySettings.compassLabels = true;
    PipeDisplaySettings.compassSwitch = true;
    ASSERT_EQ(cmd.BuildCompassPreview(false), 0);
    ASSERT_EQ(cmd.arrays[P3A_COMPASS_TICKS].GetSize(), c.ticks);
    std::vector<std::string> labels;
    for (int i = 0; i < cmd.arrays[P3A_COMPASS_LABELS].GetSize(); ++i) {
      KyGePoint3d at;
      KyrStringW text;
      double h = 0;
      cmd.arrays[P3A_COMPASS_LABELS][i].getText(at, text, h);
      labels.push_back(Narrow(std::u16string(static_cast<const WCHAR*>(text))));
    }
    if (c.labels.size() == 1)
      labels.erase(labels.begin(), labels.end() - 1);
    EXPECT_EQ(labels, c.labels);
  }
  // Tick 90: the ring r 75 tube 1, the ticks from 72 to 78, the labels at 80; the first
  // tick on the X axis, and the tick angles 0, 90, 180 and 270 degrees in radians.
  PipeDisplaySettings.compassTickAngle = 90;
  cmd.BuildCompassPreview(false);
  ASSERT_EQ(cmd.compass.ticks.GetSize(), 4);
  for (int i = 0; i < 4; ++i)
    EXPECT_DOUBLE_EQ(cmd.compass.ticks[i], i * 3.14159265358979323846 / 2) << i;
  KyGePoint3d c;
  KyGeVector3d v;
  double r1 = 0, r2 = 0;
  ASSERT_TRUE(cmd.arrays[P3A_COMPASS_RING][0].getTorus(c, v, r1, r2));
  EXPECT_EQ(r1, 75);
  EXPECT_EQ(r2, 1);
  ASSERT_TRUE(cmd.arrays[P3A_COMPASS_TICKS][0].getCylinder(c, v, r1));
  ExpectPoint(c, 72, 0, 0);
  ExpectVector(v, 6, 0, 0);
  ASSERT_TRUE(cmd.arrays[P3A_COMPASS_TICKS][1].getCylinder(c, v, r1));
  ExpectPoint(c, 0, 72, 0);
  ExpectVector(v, 0, 6, 0);
  KyrStringW text;
  ASSERT_TRUE(cmd.arrays[P3A_COMPASS_LABELS][0].getText(c, text, r1));
  ExpectPoint(c, 80, 0, 0);
  EXPECT_TRUE(cmd.arrays[P3A_COMPASS_LABELS][0].isVisible());
  PipeDisplaySettings.compassLabels = false;
  cmd.BuildCompassPreview(false);
  EXPECT_FALSE(cmd.arrays[P3A_COMPASS_LABELS][0].isVisible());
  EXPECT_TRUE(cmd.arrays[P3A_COMPASS_TICKS][0].isVisible());
}

// Highlighting (with the edit dialog open) and entity events.
TEST_F(Pipe3D, HighlightAndEvents) {
  const kyrWorkID pipe = NewPipe();
  RunOn(pipe, {KindAnswer(kytyp::PickAnswer::Cancel)});
  kyrCmd4Inv_Pipe& cmd = gPipe3DCommand;
  LogModify dialog;
  cmd.modifyDialog = &dialog;
  cmd.HighlightPathPoint(3);
  cmd.HighlightPathPoint(5);
  cmd.modifyDialog = nullptr;
  EXPECT_EQ(cmd.arrays[P3A_PATH_POINTS][3].getColor(), 0xFFFFu);
  EXPECT_EQ(cmd.arrays[P3A_PATH_POINTS][5].getColor(), 0u);
  EXPECT_EQ(cmd.arrays[P3A_PATH_LABELS][5].getColor(), 0u);

  EXPECT_EQ(cmd.OnEntityEvent(nullptr, 0, 0), E_INVALIDARG);
  MObjPtr<IKyObject> other = Object(pipe);
  EXPECT_EQ(cmd.OnEntityEvent(other, 0, 0), 0);
  EXPECT_FALSE(kyrIsNullWorkID(cmd.previewId));
  MObjPtr<IKyDocument> document;
  gpKyDocManager->getActiveDocument(document);
  EXPECT_EQ(cmd.OnEntityEvent(static_cast<IKyDocument*>(document), 0, 0), 0);
  EXPECT_TRUE(kyrIsNullWorkID(cmd.previewId));
  EXPECT_EQ(cmd.arrays[P3A_PATH_LINES].GetSize(), 0);
  EXPECT_TRUE(kytyp::View3dLines().size() == 1u); // the view alone, no arrays
}

// The 3D server as the clearing meets it: what the bridge's transaction byte held when the
// preview was taken away.
class ServerSpy final : public IKy3dServer {
public:
  explicit ServerSpy(IKy3dServer* server) : inner(server) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT showTransient(const kyrGeomEntArray& geometry, kyrWorkID* id) override {
    return inner->showTransient(geometry, id);
  }
  HRESULT hideTransient(const kyrGeomEntArray& geometry) override {
    flagWhileHiding.push_back(g_fInTransactionReactor);
    if (fail)
      throw std::runtime_error("server gone");
    return inner->hideTransient(geometry);
  }
  HRESULT hideTransient(const kyrWorkID& id) override { return inner->hideTransient(id); }
  IKy3dServer* inner;
  bool fail = false;
  std::vector<int> flagWhileHiding;
};

// The preview's document goes: the preview is cleared with the bridge's byte raised, and
// the byte is down again afterwards; on a host without the bridge the clearing runs all
// the same, with no byte to raise.
TEST_F(Pipe3D, ClearingRaisesTheBridgeFlag) {
  const kyrWorkID pipe = NewPipe();
  IKy3dServer* const server = gp3dServer;
  for (const bool bridge : {true, false}) {
    SCOPED_TRACE(bridge ? "bridge" : "no bridge");
    kywin::SetModuleAbsent(u"KYR4I", !bridge);
    ASSERT_EQ(GetModuleHandleW(u"KYR4I.DLL") != nullptr, bridge);
    RunOn(pipe, {KindAnswer(kytyp::PickAnswer::Cancel)});
    ASSERT_FALSE(kyrIsNullWorkID(gPipe3DCommand.previewId));
    ServerSpy spy(server);
    gp3dServer = &spy;
    MObjPtr<IKyDocument> document;
    gpKyDocManager->getActiveDocument(document);
    const HRESULT result = gPipe3DCommand.OnEntityEvent(static_cast<IKyDocument*>(document), 0, 0);
    gp3dServer = server;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(spy.flagWhileHiding, std::vector<int>{bridge ? 1 : 0});
    EXPECT_EQ(g_fInTransactionReactor, 0);
    EXPECT_TRUE(kyrIsNullWorkID(gPipe3DCommand.previewId));
    EXPECT_EQ(gPipe3DCommand.arrays[P3A_PATH_LINES].GetSize(), 0);
  }
  kywin::SetModuleAbsent(u"KYR4I", false);
}

// A clearing that meets an exception still clears everything and lowers the byte, and says
// it failed.
TEST_F(Pipe3D, ClearingAfterAnException) {
  const kyrWorkID pipe = NewPipe();
  RunOn(pipe, {KindAnswer(kytyp::PickAnswer::Cancel)});
  ASSERT_FALSE(kyrIsNullWorkID(gPipe3DCommand.previewId));
  IKy3dServer* const server = gp3dServer;
  ServerSpy spy(server);
  spy.fail = true;
  gp3dServer = &spy;
  Traces();
  const HRESULT result = gPipe3DCommand.ClearGraphics();
  gp3dServer = server;
  EXPECT_EQ(result, E_FAIL);
  EXPECT_TRUE(Traced(Traces(), "EXCEPTION in kyrCmd4Inv_Pipe::ClearGraphics"));
  EXPECT_EQ(spy.flagWhileHiding, std::vector<int>{1});
  EXPECT_EQ(g_fInTransactionReactor, 0);
  EXPECT_TRUE(kyrIsNullWorkID(gPipe3DCommand.previewId));
  for (int i = 0; i < P3A_COUNT; ++i)
    EXPECT_EQ(gPipe3DCommand.arrays[i].GetSize(), 0) << i;
  EXPECT_EQ(kytyp::View3dLines().size(), 1u);                   // the view alone, no arrays
  server->hideTransient(gPipe3DCommand.arrays[P3A_PATH_LINES]); // what the failed hiding left shown
}

} // namespace
