// Pipes made from a template and copies of pipes. A template is a catalogue node of the host
// database with a parameter set; the new part takes the set, sits at the placement with
// unit axes, carries the flags 0x2021 and has "OnChangeParameters" fired with the caller's
// parameters. Each host call on the way can be made to fail: the part is erased again and
// the caller gets nothing.

#include "KitTestUtil.h"

#include "PipeTools/PipeTemplate.h"

namespace {

using namespace kittest;

constexpr ULONGLONG kNipple = 0x573B92FDCF07DA68;

class PipeTemplate : public KitHost {
protected:
  void SetUp() override {
    KitHost::SetUp();
    AddTemplates();
    node.Attach(gpKyBrowser->openNodeById(nullptr, kytyp::DbIdFromBits(kNipple), 4096));
    ASSERT_TRUE(static_cast<bool>(node));
    params.Add(EntityParam());
    params.Add(EntityParam());
    params.Add(EntityParam());
  }
  HRESULT Create(int flags, PipePartPtr& out) {
    return CreatePipeFromTemplate(node, KyGePoint3d(1, 2, 3), KyGeVector3d(3, 4, 0), KyGeVector3d(0, 0, 2), params, out,
                                  flags);
  }
  MObjPtr<IKyDbNode> node;
  EntityParamArray params;
};

TEST_F(PipeTemplate, MadeAddedPlacedAndToldByFlags) {
  const struct {
    int flags;
    size_t commits, refreshes;
  } cases[] = {{0, 0, 0}, {1, 1, 0}, {3, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    const size_t before = Objects().size();
    kytyp::ClearHostCalls();
    PipePartPtr part;
    ASSERT_EQ(Create(c.flags, part), S_OK);
    ASSERT_TRUE(static_cast<bool>(part));
    ASSERT_EQ(Objects().size(), before + 1);
    const kyrWorkID id = Objects().back();
    const kytyp::EntityImage image = *kytyp::HostObjectImage(id);
    EXPECT_EQ(NameOf(id), u"Nipple 16043");
    ExpectPoint({image.part->origin[0], image.part->origin[1], image.part->origin[2]}, 1, 2, 3);
    ExpectVector({image.part->direction[0], image.part->direction[1], image.part->direction[2]}, 0.6, 0.8, 0);
    ExpectVector({image.part->normal[0], image.part->normal[1], image.part->normal[2]}, 0, 0, 1);
    EXPECT_EQ(image.part->flags, 0x2021u);
    const std::vector<kytyp::HostCall> events = CallsOf("IKyPartObject::fireScriptEvent");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].args, (std::vector<std::u16string>{IdText(id), u"\"OnChangeParameters\"", u"3", u"0x1FF"}));
    const std::vector<kytyp::HostCall> commits = CallsOf("IKyObjManager::updateObject");
    ASSERT_EQ(commits.size(), c.commits);
    if (!commits.empty()) {
      EXPECT_EQ(commits[0].args, (std::vector<std::u16string>{IdText(id), u"0x0"}));
    }
    EXPECT_EQ(CallsOf("IKyPartObject::refresh").size(), c.refreshes);
    EXPECT_TRUE(CallsOf("IKyObjManager::eraseObjectById").empty());
  }
}

// A failing step: "ERRBREAK : " traced, the new part erased by its id, no part for the
// caller and none left in the document. The data exchange is one of the steps.
TEST_F(PipeTemplate, AFailingStepErasesThePart) {
  const struct {
    const char* operation;
    int flags;
    bool added; // whether the part had its id in the document when it failed
  } cases[] = {
      {"IKyPartObject::takeData", 0, false},       {"IKyObjManager::addObject", 0, false},
      {"IKyPartObject::fireScriptEvent", 0, true}, {"IKyObjManager::updateObject", 1, true},
      {"IKyPartObject::refresh", 3, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.operation);
    const std::vector<kyrWorkID> before = Objects();
    kytyp::ClearHostCalls();
    monitor::Take();
    kytyp::FailCall(c.operation, 1, E_ACCESSDENIED);
    PipePartPtr part;
    EXPECT_EQ(Create(c.flags, part), E_ACCESSDENIED);
    EXPECT_FALSE(static_cast<bool>(part));
    EXPECT_EQ(Objects(), before);
    EXPECT_TRUE(Traced(Traces(), "ERRBREAK : "));
    const std::vector<kytyp::HostCall> erased = CallsOf("IKyObjManager::eraseObjectById");
    ASSERT_EQ(erased.size(), 1u);
    if (c.added) {
      const std::vector<kytyp::HostCall> placed = CallsOf("IKyPartObject::setPlacement");
      ASSERT_FALSE(placed.empty());
      EXPECT_EQ(erased[0].args[0], placed[0].args[0]) << "the id the part got in the document";
    }
  }
}

TEST_F(PipeTemplate, NoTemplateFails) {
  PipePartPtr part;
  const size_t before = Objects().size();
  EXPECT_EQ(
      CreatePipeFromTemplate(nullptr, KyGePoint3d(), KyGeVector3d(1, 0, 0), KyGeVector3d(0, 1, 0), params, part, 0),
      E_FAIL);
  EXPECT_FALSE(static_cast<bool>(part));
  EXPECT_EQ(Objects().size(), before);
}

// ---- Copies ----

class PipeCopy : public KitHost {
protected:
  void SetUp() override {
    KitHost::SetUp();
    source = AddPart(InternalConePipe(20, 2));
    Links(source, {kyrGenerateWorkID(), kyrWorkID()});
    SetBytes(source, {9, 8, 7, 6, 5});
  }
  kyrWorkID source;
};

TEST_F(PipeCopy, ToItsOwnPlacementIsAnExactDuplicate) {
  Place(source, {5, 6, 7}, {0, 0, 1}, {1, 0, 0});
  PipePartPtr copy;
  ASSERT_EQ(
      CopyPipeToPlacement(PipePartPtr(static_cast<IKyObject*>(Object(source))), {5, 6, 7}, {0, 0, 1}, {1, 0, 0}, copy),
      S_OK);
  ASSERT_TRUE(static_cast<bool>(copy));
  const kyrWorkID copied = Objects().back();
  ASSERT_FALSE(copied == source);
  const kytyp::EntityImage a = *kytyp::HostObjectImage(source), b = *kytyp::HostObjectImage(copied);
  EXPECT_EQ(b.params, a.params);
  EXPECT_EQ(b.connections, a.connections);
  EXPECT_EQ(b.extData, a.extData);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(b.part->origin[i], a.part->origin[i], 1e-12);
    EXPECT_NEAR(b.part->direction[i], a.part->direction[i], 1e-12);
    EXPECT_NEAR(b.part->normal[i], a.part->normal[i], 1e-12);
  }
}

// From (0,0,0), X (1,0,0), Y (0,1,0) to (100,0,0), X (0,1,0), Y (-1,0,0): a quarter turn
// about Z and a shift; the copy's placement is the target's.
TEST_F(PipeCopy, MovedToTheNewPlacement) {
  PipePartPtr copy;
  ASSERT_EQ(CopyPipeToPlacement(PipePartPtr(static_cast<IKyObject*>(Object(source))), {100, 0, 0}, {0, 1, 0},
                                {-1, 0, 0}, copy),
            S_OK);
  KyGePoint3d origin;
  KyGeVector3d x, y;
  ASSERT_EQ(copy->getPlacement(origin, x, y), S_OK);
  ExpectPoint(origin, 100, 0, 0);
  ExpectVector(x, 0, 1, 0);
  ExpectVector(y, -1, 0, 0);
  // The source stays where it was.
  const kytyp::PartImage part = *kytyp::HostObjectImage(source)->part;
  ExpectPoint({part.origin[0], part.origin[1], part.origin[2]}, 0, 0, 0);
}

TEST_F(PipeCopy, EmptySourceFails) {
  PipePartPtr copy;
  const size_t before = Objects().size();
  EXPECT_EQ(CopyPipeToPlacement(PipePartPtr(), {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, copy), E_FAIL);
  EXPECT_FALSE(static_cast<bool>(copy));
  EXPECT_EQ(Objects().size(), before);
}

// The function holds its own reference to the source: the caller's count is as it was.
TEST_F(PipeCopy, CallersReferenceStays) {
  PipePartPtr held(static_cast<IKyObject*>(Object(source)));
  held->AddRef();
  const ULONG before = held->Release();
  PipePartPtr copy;
  ASSERT_EQ(CopyPipeToPlacement(held, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}, copy), S_OK);
  held->AddRef();
  EXPECT_EQ(held->Release(), before);
}

TEST_F(PipeCopy, AFailingStepErasesTheCopy) {
  for (const char* operation : {"IKyPartObject::SaveData", "IKyObjManager::addObject", "IKyPartObject::LoadData",
                                "IKyPartObject::transformBy"}) {
    SCOPED_TRACE(operation);
    const std::vector<kyrWorkID> before = Objects();
    monitor::Take();
    kytyp::FailCall(operation, 1, E_ACCESSDENIED);
    PipePartPtr copy;
    EXPECT_EQ(CopyPipeToPlacement(PipePartPtr(static_cast<IKyObject*>(Object(source))), {1, 0, 0}, {1, 0, 0}, {0, 1, 0},
                                  copy),
              E_ACCESSDENIED);
    EXPECT_FALSE(static_cast<bool>(copy));
    EXPECT_EQ(Objects(), before);
    EXPECT_TRUE(Traced(Traces(), "ERRBREAK : "));
  }
}

} // namespace
