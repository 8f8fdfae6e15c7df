// The fitting kit at the connected ends of an internal-cone pipe. Fixture: a pipe of Dn 20
// from pntKit1 (0,0,0) along vecKit1 (1,0,0) to pntKit2 (500,0,0), whose end direction
// vecKit2 is (-1,0,0); at its start a fitting S, at its end a fitting E whose working point
// WP1 (505,0,0) is nearest and takes Dn 20 (rDnE1). "KitAction2" 1, "KitTypeEnv1" 1 and
// "KitTypeHead1" 1 unless a case says otherwise: the aggressive spherical kit (nipple
// 16043, ring 16048, nut 16047) at both ends.

#include "KitTestUtil.h"

#include "resource.h"

namespace {

using namespace kittest;

class ChooseKit : public KitHost {
protected:
  void SetUp() override {
    KitHost::SetUp();
    AddEnds();
  }
  void Again() {
    Fresh();
    AddEnds();
  }
  void AddEnds() {
    start = AddPart({Text(u"strTheName", u"Angle"), Num(u"rDnE1", 20)});
    end = AddPart({Text(u"strTheName", u"Angle"), WorkPoint(u"WP1", {505, 0, 0}, {1, 0, 0}),
                   WorkPoint(u"WP2", {700, 0, 0}, {0, 1, 0}), Num(u"rDnE1", 20), Num(u"rDnE2", 32)});
  }
  // The pipe with its kit parameters, edited by the case.
  kyrWorkID Pipe(const std::function<void(std::vector<kytyp::ParamImage>&)>& edit = nullptr) {
    std::vector<kytyp::ParamImage> p = InternalConePipe(20, 2);
    const std::vector<kytyp::ParamImage> kit = {
        Num(u"KitSelected", 1),   Num(u"KitTypeEnv1", 1),    Num(u"KitTypeEnv2", 0),    Num(u"KitTypeHead1", 1),
        Num(u"KitTypeHead2", 0),  Num(u"KitAction2", 1),     Pt(u"pntKit1", 0, 0, 0),   Pt(u"pntKit2", 500, 0, 0),
        Vec(u"vecKit1", 1, 0, 0), Vec(u"vecKit2", -1, 0, 0), Num(u"rManualConnect", 0),
    };
    p.insert(p.end(), kit.begin(), kit.end());
    if (edit)
      edit(p);
    pipe = AddPart(p);
    Links(pipe, {start, end});
    return pipe;
  }
  static void Set(std::vector<kytyp::ParamImage>& p, const char16_t* name, double value) {
    for (kytyp::ParamImage& param : p)
      if (param.name == name)
        param.number = value;
  }
  static void Drop(std::vector<kytyp::ParamImage>& p, const char16_t* name) {
    p.erase(std::remove_if(p.begin(), p.end(), [&](const kytyp::ParamImage& x) { return x.name == name; }), p.end());
  }
  HRESULT Choose(int flags = 0, bool startConnected = true, bool endConnected = true) {
    MObjPtr<CManipulationTools> tools = Ready(pipe);
    const kyrWorkID startId = startConnected ? start : kyrWorkID();
    const kyrWorkID endId = endConnected ? end : kyrWorkID();
    before = Objects();
    kytyp::ClearHostCalls();
    monitor::Take();
    return tools->ChooseKit(&startId, endId, flags, -1);
  }
  // The parts made by the last Choose, in the order they were made.
  std::vector<kyrWorkID> Made() const {
    std::vector<kyrWorkID> now = Objects(), made;
    for (const kyrWorkID& id : now)
      if (std::find(before.begin(), before.end(), id) == before.end())
        made.push_back(id);
    return made;
  }
  static std::vector<kyrWorkID> LinksOf(const kyrWorkID& id) { return kytyp::HostObjectImage(id)->connections; }
  static kytyp::PartImage PartOf(const kyrWorkID& id) { return *kytyp::HostObjectImage(id)->part; }
  std::vector<std::u16string> Names(const std::vector<kyrWorkID>& ids) const {
    std::vector<std::u16string> names;
    for (const kyrWorkID& id : ids)
      names.push_back(NameOf(id));
    return names;
  }

  kyrWorkID start, end, pipe;
  std::vector<kyrWorkID> before;
};

TEST_F(ChooseKit, NothingToDo) {
  AddTemplates();
  struct Case {
    const char* name;
    std::vector<kytyp::ParamImage> params;
    bool startConnected, endConnected;
  };
  std::vector<kytyp::ParamImage> external = ExternalConePipe(20, 24, 2);
  for (const Case& c : {Case{"external-cone pipe", external, true, true}, Case{"no end connected", {}, false, false}}) {
    SCOPED_TRACE(c.name);
    if (c.params.empty()) {
      Pipe();
    } else {
      pipe = AddPart(c.params);
      Links(pipe, {start, end});
    }
    EXPECT_EQ(Choose(0, c.startConnected, c.endConnected), 1);
    EXPECT_TRUE(Made().empty());
  }
}

TEST_F(ChooseKit, MissingTemplateOrParameterMakesNothing) {
  const struct {
    const char* name;
    int leftOutTemplate;
    const char16_t* leftOutParam;
  } cases[] = {{"the ring template", 4, nullptr},
               {"the first nipple template", 0, nullptr},
               {"vecKit2", -1, u"vecKit2"},
               {"rManualConnect", -1, u"rManualConnect"},
               {"KitSelected", -1, u"KitSelected"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Again();
    AddTemplates(c.leftOutTemplate);
    Pipe([&](std::vector<kytyp::ParamImage>& p) {
      if (c.leftOutParam)
        Drop(p, c.leftOutParam);
    });
    EXPECT_EQ(Choose(), E_UNEXPECTED);
    EXPECT_TRUE(Made().empty());
  }
}

// Both ends, the same kit at the end without a dialog: nipple, ring and nut at each end,
// linked nipple to the end's object, ring to nipple, nut to ring; the pipe re-linked to
// the two nipples and placed at the start nipple; "OnManualConnect" fired for end 1 then 2;
// the six parts committed and flagged 0x1000; one regeneration.
TEST_F(ChooseKit, BothEndsGetTheSameKitWithoutADialog) {
  AddTemplates();
  Pipe();
  ASSERT_EQ(Choose(), S_OK);
  const std::vector<kyrWorkID> made = Made();
  ASSERT_EQ(made.size(), 6u);
  EXPECT_EQ(Names(made), (std::vector<std::u16string>{u"Nipple 16043", u"Nut 16047", u"Ring 16048", u"Nipple 16043",
                                                      u"Nut 16047", u"Ring 16048"}));
  const kyrWorkID startNipple = made[0], startNut = made[1], startRing = made[2];
  const kyrWorkID endNipple = made[3], endNut = made[4], endRing = made[5];
  EXPECT_EQ(LinksOf(startNipple), std::vector<kyrWorkID>{start});
  EXPECT_EQ(LinksOf(startRing), std::vector<kyrWorkID>{startNipple});
  EXPECT_EQ(LinksOf(startNut), std::vector<kyrWorkID>{startRing});
  EXPECT_EQ(LinksOf(endNipple), std::vector<kyrWorkID>{end});
  EXPECT_EQ(LinksOf(endRing), std::vector<kyrWorkID>{endNipple});
  EXPECT_EQ(LinksOf(endNut), std::vector<kyrWorkID>{endRing});
  EXPECT_EQ(LinksOf(pipe), (std::vector<kyrWorkID>{startNipple, endNipple}));

  // Nipples at the kit points along the kit directions, normal the perpendicular.
  const kytyp::PartImage sn = PartOf(startNipple), en = PartOf(endNipple), p = PartOf(pipe);
  ExpectPoint({sn.origin[0], sn.origin[1], sn.origin[2]}, 0, 0, 0);
  ExpectVector({sn.direction[0], sn.direction[1], sn.direction[2]}, 1, 0, 0);
  ExpectPoint({en.origin[0], en.origin[1], en.origin[2]}, 500, 0, 0);
  ExpectVector({en.direction[0], en.direction[1], en.direction[2]}, -1, 0, 0);
  const KyGeVector3d perpendicular = KyGeVector3d(1, 0, 0).perpVector().normal();
  ExpectVector({sn.normal[0], sn.normal[1], sn.normal[2]}, perpendicular.x, perpendicular.y, perpendicular.z);
  ExpectPoint({p.origin[0], p.origin[1], p.origin[2]}, 0, 0, 0);
  ExpectVector({p.direction[0], p.direction[1], p.direction[2]}, 1, 0, 0);
  EXPECT_EQ(p.flags & 0x2001u, 0x2001u);
  for (const kyrWorkID& id : made)
    EXPECT_EQ(PartOf(id).flags & 0x1000u, 0x1000u);

  std::vector<std::u16string> manual;
  for (const kytyp::HostCall& call : kytyp::HostCalls()) {
    if (call.call == "IKyPartObject::setParam" && call.args[1] == u"\"rManualConnect\"")
      manual.push_back(u"set");
    if (call.call == "IKyPartObject::fireScriptEvent" && call.args[1] == u"\"OnManualConnect\"") {
      EXPECT_EQ(call.args[0], IdText(pipe));
      manual.push_back(u"fired");
    }
  }
  EXPECT_EQ(manual, (std::vector<std::u16string>{u"set", u"fired", u"set", u"fired"}));
  const kytyp::EntityImage pipeImage = *kytyp::HostObjectImage(pipe);
  for (const kytyp::ParamImage& param : pipeImage.params) {
    if (param.name == u"rManualConnect") {
      EXPECT_EQ(param.number, 2.0);
    }
  }
  const std::vector<kytyp::HostCall> commits = CallsOf("IKyObjManager::updateObject");
  ASSERT_EQ(commits.size(), 6u);
  for (size_t i = 0; i < 6; ++i)
    EXPECT_EQ(commits[i].args[0], IdText(made[i]));
  EXPECT_EQ(CallsOf("IKyObjManager::regenerateAll").size(), 1u);
  EXPECT_EQ(kytyp::ModalDialogDepth(), 0);
}

TEST_F(ChooseKit, ChoicesOfTheParameters) {
  const struct {
    const char* name;
    const char16_t* param;
    double value;
    std::vector<std::u16string> names;
  } cases[] = {
      {"KitAction2 2: the start only", u"KitAction2", 2, {u"Nipple 16043", u"Nut 16047", u"Ring 16048"}},
      {"KitTypeHead1 0: no ring, the hemispherical nut",
       u"KitTypeHead1",
       0,
       {u"Nipple 16042", u"Nut 16046", u"Nipple 16042", u"Nut 16046"}},
      {"KitTypeEnv1 0: not aggressive",
       u"KitTypeEnv1",
       0,
       {u"Nipple 16041", u"Nut 16047", u"Ring 16048", u"Nipple 16041", u"Nut 16047", u"Ring 16048"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Again();
    AddTemplates();
    Pipe([&](std::vector<kytyp::ParamImage>& p) { Set(p, c.param, c.value); });
    ASSERT_EQ(Choose(), S_OK);
    EXPECT_EQ(Names(Made()), c.names);
  }
}

TEST_F(ChooseKit, NutWithoutRingIsLinkedToTheNipple) {
  AddTemplates();
  Pipe([](std::vector<kytyp::ParamImage>& p) { Set(p, u"KitTypeHead1", 0); });
  ASSERT_EQ(Choose(), S_OK);
  const std::vector<kyrWorkID> made = Made();
  ASSERT_EQ(made.size(), 4u);
  EXPECT_EQ(LinksOf(made[1]), std::vector<kyrWorkID>{made[0]});
  EXPECT_EQ(LinksOf(made[3]), std::vector<kyrWorkID>{made[2]});
}

TEST_F(ChooseKit, EndNodeOfAnotherDiameterGetsNoKit) {
  AddTemplates();
  Edit(end, [](kytyp::EntityImage& image) {
    for (kytyp::ParamImage& p : image.params)
      if (p.name == u"rDnE1")
        p.number = 25;
  });
  Pipe();
  ASSERT_EQ(Choose(), S_OK);
  EXPECT_EQ(Made().size(), 3u);
  const std::vector<kytyp::HostCall> shown = CallsOf("IKyContext::showMessage");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].args, (std::vector<std::u16string>{u"\"The node to connect has different diameter.\"", u"0"}));
  EXPECT_EQ(LinksOf(pipe), std::vector<kyrWorkID>{Made()[0]});
}

// A reversed "2IntCone" at the end: insertion (500,0,0) along (1,0,0); WP2 (515,0,0) runs
// with the node, WP1 (450,0,0) against it and lies farther from the insertion. The kit
// point moves along vecKit2 (-1,0,0) by rDnE1 (30), or by 20 without it, the direction
// turns to (1,0,0), and the farthest working point from the moved point is WP2 (Dn 20).
TEST_F(ChooseKit, FlippedTwoPortNodeAtTheEnd) {
  const struct {
    const char* name;
    bool withSize1;
    double x;
  } cases[] = {{"rDnE1 30", true, 470}, {"no rDnE1", false, 480}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Again();
    AddTemplates();
    std::vector<kytyp::ParamImage> node = {Text(u"strTheName", u"2IntCone"), WorkPoint(u"WP1", {450, 0, 0}, {-1, 0, 0}),
                                           WorkPoint(u"WP2", {515, 0, 0}, {1, 0, 0}), Num(u"rDnE2", 20)};
    if (c.withSize1)
      node.push_back(Num(u"rDnE1", 30));
    end = AddPart(node);
    Place(end, {500, 0, 0}, {1, 0, 0}, {0, 1, 0});
    Pipe();
    MObjPtr<CManipulationTools> tools = Ready(pipe);
    ASSERT_EQ(Choose(), S_OK);
    const std::vector<kyrWorkID> made = Made();
    ASSERT_EQ(made.size(), 6u);
    const kytyp::PartImage nipple = PartOf(made[3]);
    ExpectPoint({nipple.origin[0], nipple.origin[1], nipple.origin[2]}, c.x, 0, 0);
    ExpectVector({nipple.direction[0], nipple.direction[1], nipple.direction[2]}, 1, 0, 0);
  }
}

// The end's commit fails: its parts go again, the pipe is linked as it was after the start,
// the start's kit stays and the failure comes back.
TEST_F(ChooseKit, FailingCommitOfTheEndErasesOnlyItsParts) {
  AddTemplates();
  Pipe();
  kytyp::FailCall("IKyObjManager::updateObject", 5, E_ACCESSDENIED);
  EXPECT_EQ(Choose(), E_ACCESSDENIED);
  const std::vector<kyrWorkID> made = Made();
  ASSERT_EQ(made.size(), 3u);
  EXPECT_EQ(Names(made), (std::vector<std::u16string>{u"Nipple 16043", u"Nut 16047", u"Ring 16048"}));
  EXPECT_EQ(LinksOf(pipe), std::vector<kyrWorkID>{made[0]});
  EXPECT_EQ(CallsOf("IKyObjManager::eraseObjectById").size(), 3u);
  EXPECT_TRUE(CallsOf("IKyObjManager::regenerateAll").empty());
}

// A failure while the end's parts are made: E_FAIL, the end's parts erased.
TEST_F(ChooseKit, FailureWhileMakingTheEndErasesItsParts) {
  AddTemplates();
  Pipe();
  // The start fires one event per part and one on the pipe (4); the end's ring is the
  // third part made there.
  kytyp::FailCall("IKyPartObject::fireScriptEvent", 4 + 3, E_ACCESSDENIED);
  EXPECT_EQ(Choose(), E_FAIL);
  EXPECT_EQ(Made().size(), 3u);
  EXPECT_TRUE(Traced(Traces(), "ERRBREAK : "));
}

// With flag 1 the start asks; a dialog closed without an answer is cancelled: that end
// gets no kit and the cancel is traced.
TEST_F(ChooseKit, CancelledDialogsDropTheirEnd) {
  const struct {
    const char* name;
    int flags;
    double action;
    const char* trace;
    size_t parts;
  } cases[] = {
      {"the start", 1, 1, "Cancel of Choose Armature Kit for start !", 3},
      {"the end", 0, 0, "Cancel of Choose Armature Kit !", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Again();
    AddTemplates();
    Pipe([&](std::vector<kytyp::ParamImage>& p) { Set(p, u"KitAction2", c.action); });
    kywin::UiAction cancel;
    cancel.kind = kywin::UiKind::Click;
    cancel.target.dialog = IDD_CHOOSE_KIT;
    cancel.target.control = IDCANCEL;
    kywin::QueueUi(cancel);
    ASSERT_EQ(Choose(c.flags), S_OK);
    EXPECT_EQ(Made().size(), c.parts);
    EXPECT_TRUE(Traced(Traces(), c.trace));
  }
}

// Ends that are skipped: the end's object is gone or has no working point ("ERRBREAK : "),
// or the start's choice is neither 0 nor 1 ("ERRCONTINUE : ", both ends take it). What
// is left is done, and the answer is 0.
TEST_F(ChooseKit, SkippedEnds) {
  const struct {
    const char* name;
    int edit; // 0 end object gone, 1 no working point, 2 environment 2
    size_t parts;
    const char* trace;
  } cases[] = {
      {"end object gone", 0, 3, "ERRBREAK : "},
      {"no working point", 1, 3, "ERRBREAK : "},
      {"environment neither 0 nor 1", 2, 0, "ERRCONTINUE : "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Again();
    AddTemplates();
    if (c.edit == 0)
      end = kyrGenerateWorkID();
    if (c.edit == 1)
      end = AddPart({Text(u"strTheName", u"Angle"), Num(u"rDnE1", 20)});
    Pipe([&](std::vector<kytyp::ParamImage>& p) {
      if (c.edit == 2)
        Set(p, u"KitTypeEnv1", 2);
    });
    EXPECT_EQ(Choose(), S_OK);
    EXPECT_EQ(Made().size(), c.parts);
    EXPECT_TRUE(Traced(Traces(), c.trace));
  }
}

} // namespace
