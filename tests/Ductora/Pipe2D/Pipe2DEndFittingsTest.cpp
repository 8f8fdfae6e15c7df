// ExecuteCreatePipeDialog's automatic nipple and nut at the connected ends of a drawn
// external-cone pipe: when they are offered, what is made and connected, the pairs an
// end already has, and what a failing build leaves.
#include "Pipe2DDlg/Pipe2DModifyDialog.h"
#include "Pipe2DTestUtil.h"

namespace {

using namespace pipe2dtest;

constexpr double kNippleId = 19074439986691.0;
constexpr double kNutId = 19073422918121.0;

// The edit dialog of a pipe that already has its path: it accepts the pipe and links it
// to the ends the test gives (the user connected them in the dialog).
struct AcceptScript {
  std::vector<kyrWorkID> links;
};
AcceptScript* gAccept = nullptr;

class AcceptingDialog final : public CPipe2DModifyDialog {
public:
  bool Initialize(const KyGeVector3d&, bool, bool) override { return true; }
  INT_PTR DoModal() override {
    CManipulationTools& t = *gPipe2DCommand.tools;
    kyrWorkIDArray& links = t.m_pPipe->getLinks();
    links.RemoveAll();
    for (const kyrWorkID& id : gAccept->links)
      links.Add(id);
    t.m_dialogResult = 1;
    return IDOK;
  }
  void Show(bool) override {}
  int RebuildSegment() override { return 0; }
  void SaveVertices(KyrArray<PathArcVertex>*) override {}
  void RestoreVertices(void*, KyrArray<PathArcVertex>*) override {}
  void EnableUndo(bool) override {}
};
CPipe2DModifyDialog* MakeAccepting(HWND) { return new AcceptingDialog; }

class EndFittings : public Pipe2D {
protected:
  void SetUp() override {
    Pipe2D::SetUp();
    gAccept = &accept;
    previous = SetPipe2DModifyDialogFactory(&MakeAccepting);
  }
  void TearDown() override {
    SetPipe2DModifyDialogFactory(previous);
    gAccept = nullptr;
    Pipe2D::TearDown();
  }
  static void AddTemplates(bool nipple = true, bool nut = true) {
    if (nipple)
      kytyp::AddBrowserNode(u"Nipple", DbId(kNippleId), {Text(u"strTheName", u"Nipple")});
    if (nut)
      kytyp::AddBrowserNode(u"Nut", DbId(kNutId), {Text(u"strTheName", u"Nut")});
  }
  static kyrWorkID ConePipe() {
    const kyrWorkID id = AddPart(ExternalConePipe(20, 24, 2));
    Place(id, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    return id;
  }
  // Draws the pipe from (0,0,0) to (100,0,0) through ExecuteCreatePipeDialog.
  static int Draw(const kyrWorkID& id, Args& args) {
    Queue({TextAnswer(u"100"), KindAnswer(kytyp::PickAnswer::Enter)});
    return Execute(id, args);
  }
  // The parts named after a template, in the document's order.
  static std::vector<kyrWorkID> Named(const std::u16string& name) {
    std::vector<kyrWorkID> found;
    for (const kyrWorkID& id : Objects())
      if (NameOf(id) == name)
        found.push_back(id);
    return found;
  }
  static std::vector<kyrWorkID> LinksOf(const kyrWorkID& id) { return kytyp::HostObjectImage(id)->connections; }
  static KyGePoint3d Origin(const kyrWorkID& id) {
    const kytyp::PartImage part = *kytyp::HostObjectImage(id)->part;
    return KyGePoint3d(part.origin[0], part.origin[1], part.origin[2]);
  }
  static KyGeVector3d Direction(const kyrWorkID& id) {
    const kytyp::PartImage part = *kytyp::HostObjectImage(id)->part;
    return KyGeVector3d(part.direction[0], part.direction[1], part.direction[2]);
  }
  static DWORD Flags(const kyrWorkID& id) { return kytyp::HostObjectImage(id)->part->flags; }
  static int Dependents(const kyrWorkID& id) {
    MObjPtr<IKyObject> object;
    gpKyObjManager->getObject(object, id);
    PipePartPtr part(static_cast<IKyObject*>(object));
    KyrArray<ParamObjectConnection> list;
    part->getDependents(list);
    int count = 0;
    for (int i = 0; i < list.GetSize(); ++i)
      count += (list[i].m_flags & KYPART_CONNECTION_DEPENDENT) ? 1 : 0;
    return count;
  }

  AcceptScript accept;
  Pipe2DModifyDialogFactory previous = nullptr;
};

// A drawn pipe with one end connected: asked once, and on Yes a nipple at that end (its
// direction into the pipe) connected to the pipe and a nut on the nipple, both committed
// and flagged, then the document rebuilt.
TEST_F(EndFittings, NippleAndNutAtTheConnectedEnd) {
  struct Case {
    const char* name;
    bool startConnected;
    KyGePoint3d at;
    KyGeVector3d direction;
  } cases[] = {{"start", true, {0, 0, 0}, {1, 0, 0}}, {"end", false, {100, 0, 0}, {-1, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshDrafting();
    kywin::ClearAnswers();
    AddTemplates();
    const kyrWorkID fitting = AddPart({Text(u"strTheName", u"Node")});
    const kyrWorkID pipe = ConePipe();
    if (c.startConnected)
      Links(pipe, {fitting});
    else
      Links(pipe, {kyrWorkID(), fitting});
    kytyp::ClearHostCalls();
    Args args;
    EXPECT_EQ(Draw(pipe, args), 1);
    EXPECT_EQ(args.a[4].m_dValue, 0.0);

    const std::vector<kytyp::HostCall> asked = CallsOf("IKyContext::askMessageBox");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(Narrow(asked[0].args.at(0)), "0x24");
    EXPECT_EQ(Narrow(asked[0].args.at(1)), "\"Build nipple and nut at ends of pipe automatically?\"");
    const std::vector<kytyp::HostCall> opened = CallsOf("IKyBrowser::openNodeById");
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(Narrow(opened[0].args.at(1)), "19074439986691");
    EXPECT_EQ(Narrow(opened[1].args.at(1)), "19073422918121");
    EXPECT_EQ(Narrow(opened[0].args.at(2)), "0x1000");

    const std::vector<kyrWorkID> nipples = Named(u"Nipple"), nuts = Named(u"Nut");
    ASSERT_EQ(nipples.size(), 1u);
    ASSERT_EQ(nuts.size(), 1u);
    ExpectPoint(Origin(nipples[0]), c.at.x, c.at.y, c.at.z);
    ExpectVector(Direction(nipples[0]), c.direction.x, c.direction.y, c.direction.z);
    ExpectPoint(Origin(nuts[0]), c.at.x, c.at.y, c.at.z);
    EXPECT_EQ(LinksOf(nipples[0]), std::vector<kyrWorkID>{pipe});
    EXPECT_EQ(LinksOf(nuts[0]), std::vector<kyrWorkID>{nipples[0]});
    for (const kyrWorkID& part : {nipples[0], nuts[0]})
      EXPECT_TRUE(Flags(part) & 0x1000);
    EXPECT_EQ(CallsOf("IKyObjManager::updateObject").size(), 2u);
    EXPECT_EQ(CallsOf("IKyObjManager::regenerateAll").size(), 1u);
    EXPECT_EQ(Flags(pipe) & 0x2001u, 0x2001u);
    EXPECT_EQ(Dependents(pipe), 2);
  }
}

// Nothing is offered or made: No, a template missing, an internal-cone pipe, no end
// connected, a cancelled drawing.
TEST_F(EndFittings, NotOfferedOrDeclined) {
  struct Case {
    const char* name;
    bool nipple, nut;  // templates in the host database
    bool externalCone; // else internal cone
    bool connected;
    bool cancel;
    int asked;
  } cases[] = {
      {"answered No", true, true, true, true, false, 1},
      {"no nipple template", false, true, true, true, false, 0},
      {"no nut template", true, false, true, true, false, 0},
      {"internal cone", true, true, false, true, false, 0},
      {"no end connected", true, true, true, false, false, 0},
      {"drawing cancelled", true, true, true, true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshDrafting();
    kywin::ClearAnswers();
    AddTemplates(c.nipple, c.nut);
    const kyrWorkID fitting = AddPart({Text(u"strTheName", u"Node")});
    kyrWorkID pipe;
    if (c.externalCone) {
      pipe = ConePipe();
    } else {
      pipe = NewPipe();
    }
    if (c.connected)
      Links(pipe, {fitting});
    if (c.asked)
      kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDNO);
    const std::vector<kyrWorkID> before = Objects();
    kytyp::ClearHostCalls();
    Args args;
    if (c.cancel) {
      Queue({KindAnswer(kytyp::PickAnswer::Cancel)});
      EXPECT_EQ(Execute(pipe, args), 1);
    } else {
      EXPECT_EQ(Draw(pipe, args), 1);
    }
    EXPECT_EQ(CallsOf("IKyContext::askMessageBox").size(), static_cast<size_t>(c.asked));
    EXPECT_EQ(Objects(), before);
    EXPECT_TRUE(CallsOf("IKyObjManager::regenerateAll").empty());
  }
}

// The pipe's dependents tell which pairs exist: two are the first end's, so a second end
// connected later gets its own pair only; four are both, so a later change of links adds
// none.
TEST_F(EndFittings, PairsAnEndAlreadyHasAreNotBuiltAgain) {
  AddTemplates();
  const kyrWorkID f1 = AddPart({Text(u"strTheName", u"Node")});
  const kyrWorkID f2 = AddPart({Text(u"strTheName", u"Node")});
  const kyrWorkID f3 = AddPart({Text(u"strTheName", u"Node")});
  const kyrWorkID pipe = ConePipe();
  Links(pipe, {f1});
  Args args;
  ASSERT_EQ(Draw(pipe, args), 1);
  ASSERT_EQ(Named(u"Nipple").size(), 1u);
  ASSERT_EQ(Dependents(pipe), 2);

  // The dialog connects the second end.
  accept.links = {f1, f2};
  EXPECT_EQ(Execute(pipe, args), 1);
  std::vector<kyrWorkID> nipples = Named(u"Nipple");
  ASSERT_EQ(nipples.size(), 2u);
  ExpectPoint(Origin(nipples[1]), 100, 0, 0);
  ExpectVector(Direction(nipples[1]), -1, 0, 0);
  EXPECT_EQ(Named(u"Nut").size(), 2u);
  EXPECT_EQ(Dependents(pipe), 4);

  // Another fitting at the second end: both ends have their pairs. Four dependents skip
  // the first end as well, which would otherwise get a duplicate nipple and nut.
  kytyp::ClearHostCalls();
  accept.links = {f1, f3};
  EXPECT_EQ(Execute(pipe, args), 1);
  EXPECT_EQ(CallsOf("IKyContext::askMessageBox").size(), 1u);
  EXPECT_EQ(Named(u"Nipple").size(), 2u);
  EXPECT_EQ(Named(u"Nut").size(), 2u);

  // Links as they were: not offered.
  kytyp::ClearHostCalls();
  EXPECT_EQ(Execute(pipe, args), 1);
  EXPECT_TRUE(CallsOf("IKyContext::askMessageBox").empty());
}

// A step that fails ends the build: what was made before it stays, also the parts of
// the end being built, and the document is not rebuilt.
TEST_F(EndFittings, FailingStepKeepsWhatWasMade) {
  struct Case {
    const char* name;
    const char* call;
    int n;         // which call of it fails, counted from the second end's build
    size_t nuts;   // nuts in the document afterwards
    int committed; // parts of the second end flagged 0x1000
  } cases[] = {
      {"nut not made", "IKyPartObject::fireScriptEvent", 2, 1, 0},
      {"nut not committed", "IKyObjManager::updateObject", 2, 2, 1},
      {"nipple not committed", "IKyObjManager::updateObject", 1, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshDrafting();
    kywin::ClearAnswers();
    AddTemplates();
    const kyrWorkID f1 = AddPart({Text(u"strTheName", u"Node")});
    const kyrWorkID f2 = AddPart({Text(u"strTheName", u"Node")});
    const kyrWorkID pipe = ConePipe();
    Links(pipe, {f1});
    Args args;
    ASSERT_EQ(Draw(pipe, args), 1);
    const std::vector<kyrWorkID> firstEnd = Named(u"Nipple");
    ASSERT_EQ(firstEnd.size(), 1u);
    const std::vector<kyrWorkID> firstNut = Named(u"Nut");

    accept.links = {f1, f2};
    kytyp::FailCall(c.call, c.n, E_FAIL);
    kytyp::ClearHostCalls();
    monitor::Take();
    EXPECT_EQ(Execute(pipe, args), 1); // the pipe itself is done
    EXPECT_EQ(CallsOf("IKyContext::askMessageBox").size(), 1u);
    const std::vector<kyrWorkID> nipples = Named(u"Nipple"), nuts = Named(u"Nut");
    ASSERT_EQ(nipples.size(), 2u);
    EXPECT_EQ(nipples[0], firstEnd[0]);
    ExpectPoint(Origin(nipples[1]), 100, 0, 0);
    EXPECT_EQ(LinksOf(nipples[1]), std::vector<kyrWorkID>{pipe});
    ASSERT_EQ(nuts.size(), c.nuts);
    int committed = (Flags(nipples[1]) & 0x1000) ? 1 : 0;
    if (c.nuts == 2) {
      EXPECT_EQ(LinksOf(nuts[1]), std::vector<kyrWorkID>{nipples[1]});
      committed += (Flags(nuts[1]) & 0x1000) ? 1 : 0;
    }
    EXPECT_EQ(committed, c.committed);
    EXPECT_EQ(Dependents(pipe), 3 + static_cast<int>(c.nuts) - 1);
    EXPECT_TRUE(CallsOf("IKyObjManager::regenerateAll").empty());
    EXPECT_TRUE(Traced(Traces(), "ERRRET : "));
  }
}

} // namespace
