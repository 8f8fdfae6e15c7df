// Placing a position leader interactively: the maker's prompts, highlights and cancels, the
// "Position" command in both specification modes, the editor reactor's leader pick, and the
// native-code utilities that keep a document's active specification entity.

#include "Frame/KySpecification.h"
#include "Frame/SpcEditorBridge.h"
#include "Frame/SpcNativeCodeUtilities.h"
#include "Frame/TabulonCommands.h"
#include "KYRSpcLeader/KYRSpcLeaderMaker.h"
#include "Specification/SpcEntity.h"

#include "LeaderTestSupport.h"

#include <KyPartObject.h>
#include <KyHostRecords.h>
#include <KyrGeometry.h>
#include <SpcEntityObject.h>

#include <gtest/gtest.h>

#include <functional>

using namespace leadertest;

namespace {

// The runs of the specification editor's dialogs (the position editor and the full editor).
int EditorsOpened() {
  int opened = 0;
  for (const std::u16string& line : kywin::UiLog())
    opened += line == u"modal #32770 3000" || line == u"modal #32770 3001";
  return opened;
}

constexpr int kDraftingHost = 4096; // specifications in specification entities
constexpr int kNativeHost = 8192;   // specifications as named document data

const kyrWorkID kPart = Id(0xB0000001, -1);
const kyrWorkID kOtherObject = Id(0xB0000002, -1);
// {11111111-...}: a class that is neither a part nor a 3D object.
constexpr CLSID kOtherClass = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};

std::string MakerGuid(const kyrWorkID& id) { return Narrow(kytyp::ArgGuid(id.id).c_str()); }

void Answer(kytyp::PickAnswer::Kind kind, const std::string& text = std::string()) {
  const std::optional<kytyp::PickAnswer> answer =
      kytyp::ParsePickAnswer(kind, std::u16string(text.begin(), text.end()));
  ASSERT_TRUE(answer) << text;
  kytyp::PushPick(*answer);
}

kyrWorkIDArray LeaderIds() {
  ObjectQuery query;
  query.m_classIds.Add(CLSID_KySpcLeader);
  kyrWorkIDArray ids;
  gpKyObjManager->queryObjects(query, ids);
  return ids;
}

// The highlight calls of the object manager, in order: "set ID MASK" and "reset ID".
std::vector<std::string> Highlights() {
  std::vector<std::string> lines;
  for (const kytyp::HostCall& call : kytyp::TakeHostCalls()) {
    if (call.call == "IKyObjManager::setObjectState")
      lines.push_back("set " + Narrow(call.args[0].c_str()) + " " + Narrow(call.args[1].c_str()));
    else if (call.call == "IKyObjManager::resetObjectState")
      lines.push_back("reset " + Narrow(call.args[0].c_str()));
  }
  return lines;
}

class LeaderMaker : public ::testing::Test {
protected:
  void SetUp() override {
    kytyp::SetHostType(kDraftingHost);
    KYRInit(); // the classes, the texts and the commands
    kytyp::AddHostObject(kPart, CLSID_KyPartObject, {});
    kytyp::AddHostObject(kOtherObject, kOtherClass, {});
    kytyp::ClearHostCalls();
  }
  void TearDown() override { KYRUnInit(); }
  std::string Part() const { return MakerGuid(kPart); }
  LeaderHost m_host;
};

TEST_F(LeaderMaker, TwoPicksPlaceALeaderOnTheHighlightedPart) {
  Answer(kytyp::PickAnswer::Object, "o=" + Part() + " p=10,20,0 g=1");
  Answer(kytyp::PickAnswer::Point, "p=50,60,0");
  CSpcLeaderMaker maker{kyrWorkID()};
  ASSERT_TRUE(maker.Run(0));
  const kyrWorkIDArray ids = LeaderIds();
  ASSERT_EQ(ids.GetSize(), 1);
  EXPECT_EQ(maker.GetPickedId(), ids[0]);
  MObjPtr<CKySpcLeader> leader = LeaderHost::Leader(ids[0]);
  ASSERT_TRUE(leader);
  KyGePoint3d origin, balloon;
  leader->GetOriginPoint(origin);
  leader->GetBalloonPoint(balloon);
  EXPECT_EQ(PointText(origin), "10,20,0");
  EXPECT_EQ(PointText(balloon), "50,60,0");
  kyrWorkID attached;
  leader->GetAttachedObjectId(attached);
  EXPECT_EQ(attached, kPart);
  EXPECT_EQ(leader->Is3D(), 0);
  EXPECT_EQ(leader->GetDocumentSpecMode(), 0); // not the native mode
  // Highlighted while under the cursor, let go once picked; the prompts in order.
  EXPECT_EQ(Highlights(), (std::vector<std::string>{"set " + Part() + " 0xFA000000", "reset " + Part()}));
  EXPECT_EQ(gpKyObjManager->getObjectState(kPart), 0u);
  EXPECT_EQ(kytyp::TakePrompts(), (std::vector<std::u16string>{u"Select first point", u"Select next point"}));
}

TEST_F(LeaderMaker, TheLeaderFollowsTheCursorAfterTheFirstPick) {
  Answer(kytyp::PickAnswer::Point, "p=1,2,0 g=1");
  Answer(kytyp::PickAnswer::Move, "p=7,8,0 c=30,40,0");
  Answer(kytyp::PickAnswer::Cancel);
  CSpcLeaderMaker maker{kyrWorkID()};
  // The balloon followed the cursor (c=) and the host redrew the leader; the cancel then
  // erased it.
  EXPECT_FALSE(maker.Run(0));
  int redraws = 0;
  for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
    redraws += call.call == "IKyHostRecord::redraw";
  EXPECT_EQ(redraws, 1);
  EXPECT_EQ(LeaderIds().GetSize(), 0);
}

TEST_F(LeaderMaker, CancelledOrEmptyPromptsEraseTheNewLeader) {
  const struct {
    const char* what;
    std::vector<std::pair<kytyp::PickAnswer::Kind, std::string>> answers;
    size_t prompts;
  } cases[] = {
      {"cancel at the first prompt", {{kytyp::PickAnswer::Cancel, ""}}, 1},
      {"nobody answers", {}, 1},
      // Mend: Enter answers a positive code, not a negative one; taken for a pick it would place
      // the leader at a point the user never gave.
      {"Enter with nothing picked", {{kytyp::PickAnswer::Enter, ""}}, 1},
      {"cancel at the second prompt", {{kytyp::PickAnswer::Point, "p=1,2,0 g=1"}, {kytyp::PickAnswer::Cancel, ""}}, 2},
      {"Enter at the second prompt", {{kytyp::PickAnswer::Point, "p=1,2,0 g=1"}, {kytyp::PickAnswer::Enter, ""}}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kytyp::TakePrompts();
    for (const auto& [kind, text] : c.answers)
      Answer(kind, text);
    CSpcLeaderMaker maker{kyrWorkID()};
    EXPECT_FALSE(maker.Run(0));
    EXPECT_EQ(LeaderIds().GetSize(), 0);
    EXPECT_EQ(kytyp::TakePrompts().size(), c.prompts);
  }
}

TEST_F(LeaderMaker, WithoutALeaderLineOnePointPlacesIt) {
  MObjPtr<CKySpcLeader> leader = m_host.NewLeader(Id(0x4C000001, -1));
  leader->SetOriginShape(2);
  Answer(kytyp::PickAnswer::Point, "p=5,6,0 g=1");
  CSpcLeaderMaker maker(leader->getWorkId());
  ASSERT_TRUE(maker.Run(0));
  EXPECT_EQ(maker.GetPickedId(), leader->getWorkId());
  KyGePoint3d origin, balloon;
  leader->GetOriginPoint(origin);
  leader->GetBalloonPoint(balloon);
  EXPECT_EQ(PointText(origin), "5,6,0");
  EXPECT_EQ(PointText(balloon), "5,6,0");
  EXPECT_EQ(kytyp::TakePrompts(), (std::vector<std::u16string>{u"Select first point"}));
  // A leader id the document does not have places nothing.
  CSpcLeaderMaker missing(Id(0x4C000099, -1));
  EXPECT_FALSE(missing.Run(0));
  // Mend: cancelled, a leader placed again keeps its place and data; erasing it as a new one is
  // erased would lose a leader the user only meant to move, with its records' links.
  Answer(kytyp::PickAnswer::Cancel);
  CSpcLeaderMaker again(leader->getWorkId());
  EXPECT_FALSE(again.Run(0));
  ASSERT_EQ(LeaderIds().GetSize(), 1);
  leader->GetOriginPoint(origin);
  EXPECT_EQ(PointText(origin), "5,6,0");
}

TEST_F(LeaderMaker, OnlyPartsAndHeldCandidatesAreHighlighted) {
  const std::string set = "set " + Part() + " 0xFA000000";
  const std::string reset = "reset " + Part();
  const struct {
    const char* what;
    std::vector<std::string> moves; // cursor moves before the first pick
    std::string pick;
    std::vector<std::string> highlights;
    bool attached;
  } cases[] = {
      {"another kind of object", {"o=" + MakerGuid(kOtherObject) + " p=1,1,0"}, "p=3,3,0 g=1", {}, false},
      {"a part, then nothing", {"o=" + Part() + " p=1,1,0"}, "p=3,3,0 g=1", {set, reset}, false},
      // Held (state bit 0x10), the part stays highlighted away from it and is attached.
      {"a part, then nothing while held",
       {"o=" + Part() + " p=1,1,0", "p=2,2,0 f=16"},
       "p=3,3,0 g=1 f=16",
       {set, set, set, reset},
       true},
      {"nothing under the cursor", {"p=1,1,0"}, "p=3,3,0 g=1", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& move : c.moves)
      Answer(kytyp::PickAnswer::Move, move);
    Answer(kytyp::PickAnswer::Point, c.pick);
    Answer(kytyp::PickAnswer::Point, "p=9,9,0");
    kytyp::ClearHostCalls();
    CSpcLeaderMaker maker{kyrWorkID()};
    ASSERT_TRUE(maker.Run(0));
    EXPECT_EQ(Highlights(), c.highlights);
    MObjPtr<CKySpcLeader> leader = LeaderHost::Leader(maker.GetPickedId());
    ASSERT_TRUE(leader);
    kyrWorkID attached;
    leader->GetAttachedObjectId(attached);
    EXPECT_EQ(attached == kPart, c.attached);
    EXPECT_EQ(gpKyObjManager->getObjectState(kPart), 0u);
    gpKyObjManager->eraseObjectById(maker.GetPickedId());
  }
}

TEST_F(LeaderMaker, SelectionModePicksALeaderOfTheSameKindOnly) {
  MObjPtr<CKySpcLeader> flat = m_host.NewLeader(Id(0x4C000001, -1));
  MObjPtr<CKySpcLeader> solid = m_host.NewLeader(Id(0x4C000002, -1));
  solid->Set3D(1);
  const std::string flatId = MakerGuid(flat->getWorkId());
  const std::string solidId = MakerGuid(solid->getWorkId());
  // Over the 3D leader nothing is highlighted; over the other one it is, and the pick takes it.
  Answer(kytyp::PickAnswer::Move, "o=" + solidId + " p=1,1,0");
  Answer(kytyp::PickAnswer::Object, "o=" + flatId + " p=2,2,0 g=1");
  kytyp::ClearHostCalls();
  CSpcLeaderMaker maker{kyrWorkID()};
  ASSERT_TRUE(maker.Run(1));
  EXPECT_EQ(maker.GetPickedId(), flat->getWorkId());
  EXPECT_EQ(Highlights(), (std::vector<std::string>{"set " + flatId + " 0xFA000000", "reset " + flatId}));
  // The new leader of the run is gone again; the two stay.
  EXPECT_EQ(LeaderIds().GetSize(), 2);
}

TEST_F(LeaderMaker, PositionOutsideTheNativeModeOwnsTheLeaderByTheActiveEntity) {
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    Answer(kytyp::PickAnswer::Object, "o=" + Part() + " p=10,20,0 g=1");
    Answer(kytyp::PickAnswer::Point, "p=50,60,0");
    PositionCommand(nullptr);
  }
  // The first run made an active entity; the second found it. Both leaders are its own.
  ObjectQuery query;
  query.m_classIds.Add(IID_IKySpecificationObject);
  kyrWorkIDArray entities;
  gpKyObjManager->queryObjects(query, entities);
  ASSERT_EQ(entities.GetSize(), 1);
  IKySpecificationObject* entity = GetOwnerEntity(entities[0]);
  ASSERT_NE(entity, nullptr);
  EXPECT_EQ(entity->IsActive(), 1);
  entity->Release();
  const kyrWorkIDArray leaders = LeaderIds();
  ASSERT_EQ(leaders.GetSize(), 2);
  for (int i = 0; i < leaders.GetSize(); ++i) {
    kyrWorkID owner;
    LeaderHost::Leader(leaders[i])->GetOwnerId(owner);
    EXPECT_EQ(owner, entities[0]);
  }
  // The editor was opened twice.
  EXPECT_EQ(EditorsOpened(), 2);
}

TEST_F(LeaderMaker, PositionInTheNativeModeOpensTheDocumentSpecification) {
  kytyp::SetHostType(kNativeHost);
  Answer(kytyp::PickAnswer::Object, "o=" + Part() + " p=10,20,0 g=1");
  Answer(kytyp::PickAnswer::Point, "p=50,60,0");
  PositionCommand(nullptr);
  const kyrWorkIDArray leaders = LeaderIds();
  ASSERT_EQ(leaders.GetSize(), 1);
  EXPECT_EQ(LeaderHost::Leader(leaders[0])->GetDocumentSpecMode(), 1);
  ObjectQuery query;
  query.m_classIds.Add(IID_IKySpecificationObject);
  kyrWorkIDArray entities;
  gpKyObjManager->queryObjects(query, entities);
  EXPECT_EQ(entities.GetSize(), 0);
  // A cancelled placement opens nothing.
  const size_t boxes = kywin::MessageBoxLog().size();
  Answer(kytyp::PickAnswer::Cancel);
  PositionCommand(nullptr);
  EXPECT_EQ(kywin::MessageBoxLog().size(), boxes);
  EXPECT_EQ(LeaderIds().GetSize(), 1);
}

// The object manager of a host that tells its event sinks of an object while adding it, as the
// host does; everything else goes to the stand-in's.
class SinksToldOnAdd final : public IKyObjManager {
public:
  explicit SinksToldOnAdd(IKyObjManager* inner) : m_inner(inner) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return m_inner->QueryInterface(iid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT registerClass(REFCLSID classId, KyClassFactory factory, const WCHAR* displayName, int flags,
                        const WCHAR* typeName, DWORD reserved) override {
    return m_inner->registerClass(classId, factory, displayName, flags, typeName, reserved);
  }
  HRESULT createObject(IKyObject** out, REFCLSID classId, DWORD reserved) override {
    return m_inner->createObject(out, classId, reserved);
  }
  HRESULT addObject(IKyObject* object) override {
    const HRESULT added = m_inner->addObject(object);
    if (SUCCEEDED(added))
      kytyp::RaiseObjectAppended(object->getWorkId());
    return added;
  }
  HRESULT getObject(IKyObject** out, const kyrWorkID& id) override { return m_inner->getObject(out, id); }
  HRESULT updateObject(IKyObject* object, DWORD flags) override { return m_inner->updateObject(object, flags); }
  HRESULT eraseObjectById(const kyrWorkID& id) override { return m_inner->eraseObjectById(id); }
  HRESULT regenerateObject(const kyrWorkID& id) override { return m_inner->regenerateObject(id); }
  HRESULT regenerateAll() override { return m_inner->regenerateAll(); }
  DWORD getObjectState(const kyrWorkID& id) override { return m_inner->getObjectState(id); }
  HRESULT queryObjects(const ObjectQuery& query, kyrWorkIDArray& ids) override {
    return m_inner->queryObjects(query, ids);
  }
  HRESULT bindObjectId(kyrGeomEntArray& list, IKyObject* object) override {
    return m_inner->bindObjectId(list, object);
  }
  HRESULT eraseObject(IKyObject* object) override { return m_inner->eraseObject(object); }
  bool isInOperation(const kyrWorkID& id, int flags) override { return m_inner->isInOperation(id, flags); }
  HRESULT setObjectState(const kyrWorkID& id, DWORD mask) override { return m_inner->setObjectState(id, mask); }
  HRESULT resetObjectState(const kyrWorkID& id) override { return m_inner->resetObjectState(id); }
  HRESULT flushUpdates() override { return m_inner->flushUpdates(); }
  HRESULT selectObjects(kyrWorkIDArray& ids, int single, const WCHAR* prompt, REFCLSID classFilter) override {
    return m_inner->selectObjects(ids, single, prompt, classFilter);
  }
  HRESULT selectObject(const WCHAR* prompt, const kyrWorkIDArray& choices, kyrWorkIDArray& chosen) override {
    return m_inner->selectObject(prompt, choices, chosen);
  }
  DWORD getFlags() override { return m_inner->getFlags(); }

private:
  IKyObjManager* m_inner;
};

// In the native mode the new leader carries the document-specification flag before it enters the
// drawing: the event sink hears of it while it is added, clears the flag and leaves the document
// specification alone (without the flag the sink would write the leader into it and store it).
TEST_F(LeaderMaker, ANewLeaderIsFlaggedBeforeTheHostTellsItsSinks) {
  kytyp::SetHostType(kNativeHost);
  IKyObjManager* const standIn = gpKyObjManager;
  SinksToldOnAdd telling(standIn);
  gpKyObjManager = &telling;
  struct Restore {
    IKyObjManager* manager;
    ~Restore() { gpKyObjManager = manager; }
  } restore{standIn};
  Answer(kytyp::PickAnswer::Object, "o=" + Part() + " p=10,20,0 g=1");
  Answer(kytyp::PickAnswer::Point, "p=50,60,0");
  CSpcLeaderMaker maker{kyrWorkID()};
  ASSERT_TRUE(maker.Run(0));
  MObjPtr<CKySpcLeader> leader = LeaderHost::Leader(maker.GetPickedId());
  ASSERT_TRUE(leader);
  EXPECT_EQ(leader->GetDocumentSpecMode(), 0) << "the sink saw the flag";
  CKySpecification* stored = GetDocSpecificationWithoutCreate(nullptr);
  EXPECT_EQ(stored, nullptr) << "nothing was stored in the document";
  if (stored)
    stored->release();
}

// In the native mode the command stores the document specification when the editor ends with OK
// (closing the position editor in any way is its OK), after the editor's own store.
TEST_F(LeaderMaker, PositionInTheNativeModeStoresAfterTheEditor) {
  kytyp::SetHostType(kNativeHost);
  Answer(kytyp::PickAnswer::Object, "o=" + Part() + " p=10,20,0 g=1");
  Answer(kytyp::PickAnswer::Point, "p=50,60,0");
  kytyp::ClearHostCalls();
  PositionCommand(nullptr);
  EXPECT_EQ(EditorsOpened(), 1);
  int writes = 0;
  for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
    writes += kytyp::FormatHostCall(call).rfind("IKyDocument::writeNamedData(\"KYRSpecification\"", 0) == 0;
  EXPECT_EQ(writes, 2);
}

TEST_F(LeaderMaker, TheReactorPicksALeaderOrPlacesOne) {
  MObjPtr<CKySpcLeader> existing = m_host.NewLeader(Id(0x4C000001, -1));
  CSpcDlgReactor* reactor = CreateSpcDlgReactor();
  ASSERT_NE(reactor, nullptr);
  // Picking: the part is refused, the leader taken.
  Answer(kytyp::PickAnswer::Object, "o=" + Part() + " p=1,1,0");
  Answer(kytyp::PickAnswer::Object, "o=" + MakerGuid(existing->getWorkId()) + " p=2,2,0");
  KYRVariant picked;
  EXPECT_EQ(reactor->PickLeader(nullptr, 3, picked, 0), 0);
  ASSERT_EQ(picked.GetType(), KYRVT_WORKID);
  EXPECT_EQ(picked.GetWorkId(), existing->getWorkId());
  EXPECT_EQ(kytyp::TakePrompts(), (std::vector<std::u16string>{u"Select leader to add record"}));
  // Nothing picked.
  KYRVariant none;
  Answer(kytyp::PickAnswer::Enter);
  EXPECT_EQ(reactor->PickLeader(nullptr, 3, none, 0), -1);
  EXPECT_TRUE(none.IsEmpty());
  // Placing: a new leader without a specification to write into.
  Answer(kytyp::PickAnswer::Point, "p=4,4,0 g=1");
  Answer(kytyp::PickAnswer::Point, "p=8,8,0");
  KYRVariant placed;
  EXPECT_EQ(reactor->PickLeader(nullptr, 3, placed, 1), 0);
  ASSERT_EQ(placed.GetType(), KYRVT_WORKID);
  EXPECT_NE(placed.GetWorkId(), existing->getWorkId());
  EXPECT_EQ(LeaderIds().GetSize(), 2);
  // A cancelled placement answers -1.
  Answer(kytyp::PickAnswer::Cancel);
  KYRVariant cancelled;
  EXPECT_EQ(reactor->PickLeader(nullptr, 3, cancelled, 1), -1);
  EXPECT_EQ(LeaderIds().GetSize(), 2);
  // "Add leader" places the new leader on the part picked first, as "Position" does: the part is
  // attached (it was not: the maker ran in the mode that takes only an existing leader).
  Answer(kytyp::PickAnswer::Object, "o=" + Part() + " p=10,20,0 g=1");
  Answer(kytyp::PickAnswer::Point, "p=50,60,0");
  KYRVariant onPart;
  EXPECT_EQ(reactor->PickLeader(nullptr, 3, onPart, 1), 0);
  ASSERT_EQ(onPart.GetType(), KYRVT_WORKID);
  EXPECT_EQ(LeaderIds().GetSize(), 3);
  MObjPtr<CKySpcLeader> leader = LeaderHost::Leader(onPart.GetWorkId());
  ASSERT_TRUE(leader);
  kyrWorkID attached;
  leader->GetAttachedObjectId(attached);
  EXPECT_EQ(attached, kPart);
  // Over an existing leader the new one is still placed, not exchanged for it.
  Answer(kytyp::PickAnswer::Move, "o=" + MakerGuid(existing->getWorkId()) + " p=2,2,0");
  Answer(kytyp::PickAnswer::Point, "p=3,3,0 g=1");
  Answer(kytyp::PickAnswer::Point, "p=9,9,0");
  KYRVariant beside;
  EXPECT_EQ(reactor->PickLeader(nullptr, 3, beside, 1), 0);
  EXPECT_NE(beside.GetWorkId(), existing->getWorkId());
  EXPECT_EQ(LeaderIds().GetSize(), 4);
  reactor->release();
}

// A new specification entity of the document, with a reference.
IKySpecificationObject* NewEntity() {
  IKyObject* object = nullptr;
  gpKyObjManager->createObject(&object, IID_IKySpecificationObject, 0);
  if (!object)
    return nullptr;
  gpKyObjManager->addObject(object);
  void* entity = nullptr;
  object->QueryInterface(IID_IKySpecificationObject, &entity);
  object->Release();
  return static_cast<IKySpecificationObject*>(entity);
}

IKySpecNativeCodeUtilities* NewUtilities() {
  IKyObject* object = nullptr;
  gpKyObjManager->createObject(&object, CLSID_KySpecNativeCodeUtilities, 0);
  void* utilities = nullptr;
  if (object)
    object->QueryInterface(IID_IKySpecNativeCodeUtilities, &utilities);
  if (object)
    object->Release();
  return static_cast<IKySpecNativeCodeUtilities*>(utilities);
}

TEST_F(LeaderMaker, TheUtilitiesAnswerAndKeepTheActiveEntity) {
  IKySpecNativeCodeUtilities* utilities = NewUtilities();
  ASSERT_NE(utilities, nullptr);
  const kyrWorkID document = m_host.Document();
  EXPECT_FALSE(utilities->IsNativeMode());
  EXPECT_TRUE(utilities->ConvertDocument(document));
  EXPECT_FALSE(utilities->ConvertDocument(Id(0xD0C00099, -1))); // not open
  EXPECT_EQ(utilities->GetActiveSpecificationObject(kyrWorkID()), nullptr);
  EXPECT_EQ(utilities->GetActiveSpecificationObject(document), nullptr);

  IKySpecificationObject* first = NewEntity();
  IKySpecificationObject* second = NewEntity();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // Without an active one, every entity becomes active; the first answers.
  utilities->EnsureActiveSpecificationObject(document);
  EXPECT_EQ(first->IsActive(), 1);
  EXPECT_EQ(second->IsActive(), 1);
  IKySpecificationObject* active = utilities->GetActiveSpecificationObject(document);
  EXPECT_EQ(active, first);
  if (active)
    active->Release();
  // With one active, nothing changes.
  first->SetActive(0);
  utilities->EnsureActiveSpecificationObject(document);
  EXPECT_EQ(first->IsActive(), 0);
  active = utilities->GetActiveSpecificationObject(document);
  EXPECT_EQ(active, second);
  if (active)
    active->Release();

  // The native mode converts nothing but still answers from the entities.
  kytyp::SetHostType(kNativeHost);
  EXPECT_TRUE(utilities->IsNativeMode());
  EXPECT_FALSE(utilities->ConvertDocument(document));
  active = utilities->GetActiveSpecificationObject(document);
  EXPECT_EQ(active, second);
  if (active)
    active->Release();
  first->Release();
  second->Release();
  utilities->Release();
}

TEST_F(LeaderMaker, RemovingTheActiveChildOfARecordMakesTheOthersActive) {
  IKySpecificationObject* parent = NewEntity();
  IKySpecificationObject* child = NewEntity();
  ASSERT_NE(parent, nullptr);
  ASSERT_NE(child, nullptr);
  child->SetParentId(parent->getWorkId());
  child->SetParentRecordId(7);
  child->SetActive(1);
  const kyrWorkID childId = child->getWorkId();
  child->Release();
  EXPECT_EQ(parent->IsActive(), 0);
  EXPECT_EQ(parent->RemoveChildOfRecord(7), S_OK);
  IKyObject* gone = nullptr;
  EXPECT_NE(gpKyObjManager->getObject(&gone, childId), S_OK);
  // The document keeps an active entity.
  EXPECT_EQ(parent->IsActive(), 1);
  EXPECT_EQ(parent->RemoveChildOfRecord(7), S_FALSE);
  parent->Release();
}

// A position leader the host made but did not add to the document yet, with a reference.
MObjPtr<CKySpcLeader> UnplacedLeader() {
  MObjPtr<IKyObject> object;
  gpKyObjManager->createObject(object, CLSID_KySpcLeader, 0);
  void* leader = nullptr;
  if (!object || object->QueryInterface(IID_IKySpcLeader, &leader) != S_OK)
    return MObjPtr<CKySpcLeader>();
  MObjPtr<CKySpcLeader> held(static_cast<CKySpcLeader*>(static_cast<IKySpcLeader*>(leader)));
  static_cast<IKySpcLeader*>(leader)->Release();
  return held;
}

int EditorsAsked() { return EditorsOpened(); }

TEST_F(LeaderMaker, EditingInteractivelyAddsPlacesAndOpensTheEditorByFlags) {
  const struct {
    const char* what;
    int flags;
    bool answered;  // both points are given
    HRESULT result; // with the editor: its answer (every way out of it confirms)
    size_t prompts;
    int editors;
    int leaders; // in the document afterwards
  } cases[] = {
      {"placed, then the editor", 0, true, S_OK, 2, 1, 1},
      {"placed, no editor", 2, true, S_OK, 2, 0, 1},
      {"no placing, the editor", 1, false, S_OK, 0, 1, 1},
      {"neither: only added", 3, false, S_OK, 0, 0, 1},
      {"cancelled: the new leader goes, no editor", 0, false, 1, 1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kytyp::TakePrompts();
    if (c.answered) {
      Answer(kytyp::PickAnswer::Object, "o=" + Part() + " p=10,20,0 g=1");
      Answer(kytyp::PickAnswer::Point, "p=50,60,0");
    } else if (c.prompts > 0) {
      Answer(kytyp::PickAnswer::Cancel);
    }
    MObjPtr<CKySpcLeader> leader = UnplacedLeader();
    ASSERT_TRUE(leader);
    ASSERT_TRUE(kyrIsNullWorkID(leader->getWorkId()));
    const int editorsBefore = EditorsAsked();
    const HRESULT hr = leader->EditInteractive(c.flags);
    if (c.result == S_FALSE)
      EXPECT_NE(hr, S_OK);
    else
      EXPECT_EQ(hr, c.result);
    EXPECT_EQ(kytyp::TakePrompts().size(), c.prompts);
    EXPECT_EQ(EditorsAsked() - editorsBefore, c.editors);
    EXPECT_EQ(LeaderIds().GetSize(), c.leaders);
    if (c.answered) {
      kyrWorkID attached;
      leader->GetAttachedObjectId(attached);
      EXPECT_EQ(attached, kPart);
      KyGePoint3d balloon;
      leader->GetBalloonPoint(balloon);
      EXPECT_EQ(PointText(balloon), "50,60,0");
    }
    const kyrWorkIDArray ids = LeaderIds();
    for (int i = 0; i < ids.GetSize(); ++i)
      gpKyObjManager->eraseObjectById(ids[i]);
  }
}

TEST_F(LeaderMaker, EditingALeaderOfTheDocumentAgainKeepsItOnCancel) {
  MObjPtr<CKySpcLeader> leader = m_host.NewLeader(Id(0x4C000001, -1));
  leader->SetOriginShape(2);
  Answer(kytyp::PickAnswer::Point, "p=5,6,0 g=1");
  EXPECT_EQ(leader->EditInteractive(2), S_OK);
  EXPECT_EQ(leader->getWorkId(), Id(0x4C000001, -1)); // not added a second time
  KyGePoint3d origin;
  leader->GetOriginPoint(origin);
  EXPECT_EQ(PointText(origin), "5,6,0");
  Answer(kytyp::PickAnswer::Cancel);
  EXPECT_EQ(leader->EditInteractive(0), 1);
  EXPECT_EQ(LeaderIds().GetSize(), 1);
  leader->GetOriginPoint(origin);
  EXPECT_EQ(PointText(origin), "5,6,0");
}

} // namespace

namespace {

int SpecificationWrites() {
  int writes = 0;
  for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
    writes += kytyp::FormatHostCall(call).rfind("IKyDocument::writeNamedData(\"KYRSpecification\"", 0) == 0;
  return writes;
}

// In the native mode each way into the editor stores the document's specification twice when the
// editor is confirmed: once inside CKySpecification::Edit, once more by its caller after Edit
// answered 0. The editor of these tests confirms on every way out.
TEST_F(LeaderMaker, AConfirmedEditorIsStoredByEditAndAgainByItsCaller) {
  kytyp::SetHostType(kNativeHost);
  const struct {
    const char* what;
    std::function<void(LeaderHost&, const std::string&)> run;
  } cases[] = {
      {"the \"Specification\" command", [](LeaderHost&, const std::string&) { SpecificationCommand(nullptr); }},
      {"the \"Position\" command",
       [](LeaderHost&, const std::string& part) {
         Answer(kytyp::PickAnswer::Object, "o=" + part + " p=10,20,0 g=1");
         Answer(kytyp::PickAnswer::Point, "p=50,60,0");
         PositionCommand(nullptr);
       }},
      {"a leader's edit",
       [](LeaderHost& host, const std::string&) {
         MObjPtr<CKySpcLeader> leader = host.NewLeader(Id(0x4C000011, -1));
         kytyp::ClearHostCalls();
         EXPECT_EQ(leader->onEdit(KyGePoint3d(), 0), S_OK);
       }},
      {"a leader's interactive edit without placing",
       [](LeaderHost& host, const std::string&) {
         MObjPtr<CKySpcLeader> leader = host.NewLeader(Id(0x4C000012, -1));
         kytyp::ClearHostCalls();
         EXPECT_EQ(leader->EditInteractive(1), S_OK);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kytyp::ClearHostCalls();
    const int editors = EditorsOpened();
    c.run(m_host, Part());
    EXPECT_EQ(EditorsOpened() - editors, 1);
    EXPECT_EQ(SpecificationWrites(), 2);
  }
}

} // namespace
