// The default bodies of the host's entity interface: interface queries with owner
// delegation and its guard bit, the owner-dependent values, the not-implemented
// defaults in slot order, and the operations that go to the host's entity base.

#include <KyEntity.h>
#include <KyEntityBaseCalls.h>
#include <KyrMemTesting.h>

#include "VtableSlot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// The two ids differ in their last byte alone, so a comparison that stops early would take one for
// the other.
constexpr IID IID_Kind = {0x6A1B0003, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 1}};
constexpr IID IID_Unknown = {0x6A1B0003, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 2}};

// The smallest entity that can be created: it fills the three operations that have no default to
// test, and opens the inherited owner, state word and flags to the tests.
class TestEntity : public IKyEntity {
public:
  const GUID& getKindId() override { return IID_Kind; }
  HRESULT SaveData(IKyrStream*) override { return S_OK; }
  HRESULT LoadData(IKyrStream*, DWORD) override { return S_OK; }

  // The owner is not counted: after SetOwner its reference count is still one, so the owner has to
  // outlive its use by the entity.
  void SetOwner(IKyEntity* owner) { m_pOwner = owner; }
  // The entity keeps the address, not the value, so the caller's word must stay alive until
  // another address or null is set.
  void SetStateWord(DWORD* state) { m_pStateWord = state; }
  DWORD& Flags() { return m_dwFlags; }
  // Reads the count without a net change: AddRef raises it and Release answers the value after
  // taking that reference back. The caller must hold a reference, or this Release would be the
  // last one.
  ULONG Refs() {
    AddRef();
    return Release();
  }
};

// The host object that carries an entity: an entity itself, with a graphics interface
// holding the two factors, and switches for what its query does.
class OwnerEntity final : public TestEntity, public IKyGraphicsObject {
public:
  bool hasGraphics = true;
  bool throwOnQuery = false;
  TestEntity* askBack = nullptr; // asked back with an id the owner does not know
  int queries = 0;
  // A copy of the asking entity's flags, taken while the owner's query is still running; after the
  // query the guard bit is gone again and could not be observed.
  DWORD askBackFlagsSeen = 0;
  double factorA = 2.5;
  double factorB = 0.5;
  kyrWorkID id{};
  std::vector<LONG_PTR> requestArgs;

  // The id must not look like the null id, which has 16 zero bytes and sub-identifier -1; hence
  // the filled bytes and the 7.
  OwnerEntity() {
    std::memset(&id.id, 0x5A, sizeof(id.id));
    id.subId = 7;
  }

  // Counts every call first, even one that throws, so the tests can tell whether the entity
  // delegated. Then come the graphics part, the interfaces of the entity base class, and last the
  // question back to the entity.
  HRESULT QueryInterface(REFIID iid, void** out) override {
    ++queries;
    if (throwOnQuery)
      throw static_cast<HRESULT>(E_FAIL);
    if (hasGraphics && iid == IID_IKyGraphicsObject) {
      *out = static_cast<IKyGraphicsObject*>(this);
      // The caller receives a counted pointer and has to release it, as for any COM query.
      AddRef();
      return S_OK;
    }
    const HRESULT hr = TestEntity::QueryInterface(iid, out);
    // Asking back happens just for an id that the owner's own lookup refused, with the same id and
    // the same out pointer.
    if (hr != S_OK && askBack) {
      askBackFlagsSeen = askBack->Flags();
      return askBack->QueryInterface(iid, out);
    }
    return hr;
  }
  // One override serves both base parts, so a Release through the graphics pointer lowers the same
  // count as one through the entity.
  ULONG AddRef() override { return TestEntity::AddRef(); }
  ULONG Release() override { return TestEntity::Release(); }
  const kyrWorkID& getWorkId() override { return id; }
  // Records the arguments in order and answers 42, where ownerRequestB answers 43. Both differ
  // from each other and from the 0 and 1 given without an owner, so a swapped or missing
  // delegation shows.
  int ownerRequestA(int nCode, LONG_PTR a, LONG_PTR b) override {
    requestArgs = {nCode, a, b};
    return 42;
  }
  int ownerRequestB(int nCode, LONG_PTR a, LONG_PTR b) override {
    requestArgs = {nCode, a, b};
    return 43;
  }

  void setFactorA(double value) override { factorA = value; }
  double getFactorA() override { return factorA; }
  void setFactorB(double value) override { factorB = value; }
  double getFactorB() override { return factorB; }
};

// Entities come from the tracked allocator and end with their last reference; the
// fixture checks that none is left behind.
class IKyEntityTest : public testing::Test {
protected:
  // The records are cleared before the mark is taken, so the leak check in TearDown looks at the
  // blocks requested by this test.
  void SetUp() override {
    kycore::MemResetRecords();
    mark_ = kycore::MemRequestCount();
    kytyp::ResetEntityCalls();
  }
  // Each Release must be the last one. A test that obtains a further reference has to give it back
  // before it ends, otherwise the count here is not 0 and the block is still live.
  void TearDown() override {
    for (IKyObject* object : objects_)
      EXPECT_EQ(object->Release(), 0u);
    EXPECT_TRUE(kycore::MemLiveBlocks(mark_).empty()) << "an entity was left behind";
    kycore::MemResetRecords();
  }
  // A new object starts with one reference, and the fixture owns it. Tests must not release that
  // one, because TearDown does.
  template <class T> T* Make() {
    T* object = new T;
    objects_.push_back(object);
    return object;
  }

  std::vector<IKyObject*> objects_;
  uint64_t mark_ = 0;
};

TEST_F(IKyEntityTest, QueryWithoutOwnerAnswersTheEntitysOwnInterfaces) {
  struct Case {
    const char* name;
    const IID* iid;
    HRESULT expected;
    bool entityPart; // else the IKyObject part
  };
  const Case cases[] = {
      {"IUnknown", &IID_IUnknown, S_OK, false},
      {"IKyObject", &IID_IKyObject, S_OK, false},
      {"IKyEntity", &IID_IKyEntity, S_OK, true},
      {"unknown id", &IID_Unknown, E_NOINTERFACE, false},
      {"graphics id (the owner's)", &IID_IKyGraphicsObject, E_NOINTERFACE, false},
  };
  TestEntity* entity = Make<TestEntity>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The out pointer starts as 1 rather than null, so a failed query that leaves it alone is told
    // from one that clears it.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(entity->QueryInterface(*c.iid, &out), c.expected);
    if (c.expected == S_OK) {
      // The entity has two base parts that can lie at different addresses. Casting to the part
      // first and to void* second keeps the address the query has to give: IUnknown and IKyObject
      // both answer the IKyObject part.
      void* expected = c.entityPart ? static_cast<void*>(static_cast<IKyEntity*>(entity))
                                    : static_cast<void*>(static_cast<IKyObject*>(entity));
      EXPECT_EQ(out, expected);
      EXPECT_EQ(entity->Refs(), 2u);
      // Returns the reference the query added, so the next case starts from a count of one again.
      entity->Release();
    } else {
      EXPECT_EQ(out, nullptr);
      EXPECT_EQ(entity->Refs(), 1u);
    }
  }
  // A null out pointer is refused even for an id the entity supports.
  EXPECT_EQ(entity->QueryInterface(IID_IKyEntity, nullptr), E_POINTER);
}

// The entity looks among its own interfaces first and asks the owner when that fails. The owner's
// query counter shows which of the two happened.
TEST_F(IKyEntityTest, AQueryTheEntityCannotAnswerGoesToTheOwner) {
  TestEntity* entity = Make<TestEntity>();
  OwnerEntity* owner = Make<OwnerEntity>();
  entity->SetOwner(owner);

  void* out = nullptr;
  EXPECT_EQ(entity->QueryInterface(IID_IKyGraphicsObject, &out), S_OK);
  EXPECT_EQ(out, static_cast<IKyGraphicsObject*>(owner));
  EXPECT_EQ(owner->queries, 1);
  EXPECT_EQ(owner->Refs(), 2u) << "the owner's answer carries its reference";
  EXPECT_EQ(entity->Refs(), 1u);
  EXPECT_EQ(entity->Flags() & IKyEntity::kQueryGuard, 0u) << "the guard bit is cleared again";
  // The reference belongs to the owner, so it goes back through the interface that was handed out,
  // which leaves the owner with the fixture's one.
  static_cast<IKyGraphicsObject*>(out)->Release();

  // What the entity answers itself never reaches the owner.
  EXPECT_EQ(entity->QueryInterface(IID_IKyEntity, &out), S_OK);
  // Still 1 from the first query, since the entity found this id itself.
  EXPECT_EQ(owner->queries, 1);
  entity->Release();

  // What the owner cannot answer either.
  owner->hasGraphics = false;
  out = reinterpret_cast<void*>(1);
  EXPECT_EQ(entity->QueryInterface(IID_IKyGraphicsObject, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  // The count has risen to 2: the owner was asked, and its refusal became the entity's answer.
  EXPECT_EQ(owner->queries, 2);
}

// Delegation needs the guard bit clear in both objects. The owner's bit means that it is already
// inside a query of its own, the entity's bit that it has already asked its owner.
TEST_F(IKyEntityTest, TheGuardBitOnEitherSideStopsTheDelegation) {
  struct Case {
    const char* name;
    bool ownerGuard;
    bool entityGuard;
    bool asked;
  };
  const Case cases[] = {
      {"no guard", false, false, true},
      {"owner's guard", true, false, false},
      {"entity's guard", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // New objects for each case keep flags and query counts from carrying over; the fixture
    // releases all of them at the end.
    TestEntity* entity = Make<TestEntity>();
    OwnerEntity* owner = Make<OwnerEntity>();
    entity->SetOwner(owner);
    owner->Flags() = c.ownerGuard ? IKyEntity::kQueryGuard : 0;
    // Bit 0x1 is set beside the guard to show that setting and clearing the guard leaves its
    // neighbours alone. A guard that was set before the call must also still be set after it.
    entity->Flags() = c.entityGuard ? IKyEntity::kQueryGuard | 0x1 : 0x1;

    void* out = nullptr;
    EXPECT_EQ(entity->QueryInterface(IID_IKyGraphicsObject, &out), c.asked ? S_OK : E_NOINTERFACE);
    EXPECT_EQ(owner->queries, c.asked ? 1 : 0);
    EXPECT_EQ(entity->Flags(), c.entityGuard ? IKyEntity::kQueryGuard | 0x1 : 0x1u) << "other bits untouched";
    // In the "no guard" case alone there is an interface, and with it a reference to return.
    if (out)
      static_cast<IKyGraphicsObject*>(out)->Release();
  }
}

// The path is entity, owner, entity. The entity sets its guard and asks the owner; the owner does
// not know the id and asks the entity with it; the entity finds its guard set and answers
// E_NOINTERFACE instead of asking again.
TEST_F(IKyEntityTest, AnOwnerThatAsksTheEntityBackEndsAfterOneRound) {
  TestEntity* entity = Make<TestEntity>();
  OwnerEntity* owner = Make<OwnerEntity>();
  entity->SetOwner(owner);
  owner->askBack = entity;

  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(entity->QueryInterface(IID_Unknown, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(owner->queries, 1) << "the entity's guard stopped the second round";
  // Read inside the owner's query, so this shows that the bit is set before the owner is called,
  // not merely at some time during the query.
  EXPECT_NE(owner->askBackFlagsSeen & IKyEntity::kQueryGuard, 0u) << "held during the owner's query";
  EXPECT_EQ(entity->Flags(), 0u);
}

// The first entity sets its guard and asks the second. The second would turn to its own owner, the
// first, but finds the guard set there and stops. Without the guard the two would call each other
// until the stack ran out.
TEST_F(IKyEntityTest, TwoEntitiesOwningEachOtherDoNotRecurse) {
  TestEntity* first = Make<TestEntity>();
  TestEntity* second = Make<TestEntity>();
  first->SetOwner(second);
  second->SetOwner(first);
  void* out = nullptr;
  EXPECT_EQ(first->QueryInterface(IID_Unknown, &out), E_NOINTERFACE);
  // The same ring entered from the other side. A refusal alone could also come from a guard left
  // set by the first query, which is why the flags of both are checked below.
  EXPECT_EQ(second->QueryInterface(IID_Unknown, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(first->Flags(), 0u);
  EXPECT_EQ(second->Flags(), 0u);
}

// The owner throws an HRESULT in the middle of the delegated query. The entity must catch it,
// clear the out pointer and take its guard bit back; a bit left behind would block delegation from
// then on, which the second query here would reveal.
TEST_F(IKyEntityTest, AnExceptionOfTheOwnersQueryCountsAsNoInterface) {
  TestEntity* entity = Make<TestEntity>();
  OwnerEntity* owner = Make<OwnerEntity>();
  entity->SetOwner(owner);
  owner->throwOnQuery = true;
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(entity->QueryInterface(IID_IKyGraphicsObject, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(entity->Flags(), 0u) << "the guard bit is cleared after the exception";
  owner->throwOnQuery = false;
  EXPECT_EQ(entity->QueryInterface(IID_IKyGraphicsObject, &out), S_OK) << "and the next query is delegated";
  static_cast<IKyGraphicsObject*>(out)->Release();
}

// Three entities cover the ways to an owner value: no owner, an owner that refuses the graphics
// interface, and an owner that has it. Work id and requests need just an owner; the factors need
// its graphics interface as well.
TEST_F(IKyEntityTest, OwnerValuesAndTheirDefaultsWithoutOwner) {
  TestEntity* alone = Make<TestEntity>();
  TestEntity* carried = Make<TestEntity>();
  TestEntity* plainCarried = Make<TestEntity>(); // its owner has no graphics object
  OwnerEntity* owner = Make<OwnerEntity>();
  OwnerEntity* plainOwner = Make<OwnerEntity>();
  plainOwner->hasGraphics = false;
  carried->SetOwner(owner);
  plainCarried->SetOwner(plainOwner);

  // Work id: the owner's, or the null id (16 zero bytes, sub-identifier -1).
  const kyrWorkID& nullId = alone->getWorkId();
  const BYTE zeros[16] = {};
  EXPECT_EQ(std::memcmp(&nullId.id, zeros, 16), 0);
  EXPECT_EQ(nullId.subId, -1);
  // Compares addresses, not contents: the entity hands out a reference to the owner's id itself
  // rather than a copy.
  EXPECT_EQ(&carried->getWorkId(), &owner->id);
  IKyObject* asObject = carried;
  EXPECT_EQ(&asObject->getWorkId(), &owner->id) << "through the IKyObject part too";

  // Owner requests: passed on unchanged, 0 and 1 without an owner.
  EXPECT_EQ(alone->ownerRequestA(5, 6, 7), 0);
  EXPECT_EQ(alone->ownerRequestB(5, 6, 7), 1);
  // The negative value checks that the sign survives the way through the pointer-sized arguments.
  EXPECT_EQ(carried->ownerRequestA(5, -6, 7), 42);
  EXPECT_EQ(owner->requestArgs, (std::vector<LONG_PTR>{5, -6, 7}));
  EXPECT_EQ(carried->ownerRequestB(8, 9, -10), 43);
  EXPECT_EQ(owner->requestArgs, (std::vector<LONG_PTR>{8, 9, -10}));

  // Factors: through the owner's graphics object, 1.0 without one.
  struct Case {
    const char* name;
    TestEntity* entity;
    double a;
    double b;
  };
  const Case cases[] = {
      {"without owner", alone, 1.0, 1.0},
      {"owner without graphics", plainCarried, 1.0, 1.0},
      {"owner with graphics", carried, 2.5, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The getters run before the setters in each round, so they still see the owner's starting
    // values 2.5 and 0.5. The setters then write 3.0 and 4.0, which reach an owner in the third
    // case alone.
    EXPECT_EQ(c.entity->getOwnerFactorA(), c.a);
    EXPECT_EQ(c.entity->getOwnerFactorB(), c.b);
    c.entity->setOwnerFactorA(3.0);
    c.entity->setOwnerFactorB(4.0);
  }
  EXPECT_EQ(owner->factorA, 3.0);
  EXPECT_EQ(owner->factorB, 4.0);
  // Reads back through the entity what the setter stored in the owner, which shows that the entity
  // keeps no copy of the factor.
  EXPECT_EQ(carried->getOwnerFactorA(), 3.0);
  EXPECT_EQ(plainOwner->factorA, 2.5) << "an owner without the interface is left alone";
  // The entity queries the owner's graphics interface anew for each factor call; a missing release
  // would show here as a higher count.
  EXPECT_EQ(owner->Refs(), 1u) << "each factor call released the interface it asked for";
  EXPECT_EQ(plainOwner->Refs(), 1u);
}

// The bit is tested by mask, not by comparing the whole word: 0x1FF has all nine lower bits set
// and is still false, and 0xFFFFFFFF is true despite the other bits.
TEST_F(IKyEntityTest, StateBit200) {
  TestEntity* entity = Make<TestEntity>();
  EXPECT_FALSE(entity->isStateBit200()) << "no state word";
  struct Case {
    DWORD state;
    bool set;
  };
  const Case cases[] = {{0x200, true}, {0x1FF, false}, {0xFFFFFFFF, true}, {0, false}};
  for (const Case& c : cases) {
    // Lives for one round of the loop; the next round gives the entity a new address before it is
    // read again.
    DWORD state = c.state;
    entity->SetStateWord(&state);
    EXPECT_EQ(entity->isStateBit200(), c.set) << std::hex << c.state;
  }
  // Takes the address of the ended local away from the entity before the fixture releases it.
  entity->SetStateWord(nullptr);
}

// The flags pointer is optional: it is set to 0 when given and skipped when null. The name stays
// as the caller passed it, unlike the lists and the value that other defaults empty first.
TEST_F(IKyEntityTest, IndexedPropertyNameClearsTheFlagsAndAnswersNotImplemented) {
  TestEntity* entity = Make<TestEntity>();
  KyrStringW name(u"kept");
  int flags = 77;
  EXPECT_EQ(entity->getIndexedPropertyName(3, name, &flags), E_NOTIMPL);
  EXPECT_EQ(flags, 0);
  EXPECT_EQ(name, u"kept");
  EXPECT_EQ(entity->getIndexedPropertyName(3, name, nullptr), E_NOTIMPL);
}

// These defaults answer E_NOTIMPL but still empty their output, so a caller that ignores the
// result finds no old contents. How they empty it differs: the names give up their memory, the ids
// keep it.
TEST_F(IKyEntityTest, OutputsAreEmptiedBeforeNotImplemented) {
  TestEntity* entity = Make<TestEntity>();
  // The capacity as the host reads it: the third field of the array.
  auto capacity = [](const void* array) {
    int value;
    // The offset skips the data pointer and one four-byte field, which is byte 12 with 8-byte
    // pointers. Copying the bytes checks the layout itself, without help from a member of the
    // array.
    std::memcpy(&value, static_cast<const BYTE*>(array) + sizeof(void*) + 4, sizeof(value));
    return value;
  };

  KyrArray<KyrStringW, const WCHAR*> names;
  names.Add(u"Text style");
  names.Add(u"Text height");
  EXPECT_EQ(entity->getPropertyNames(names, nullptr), E_NOTIMPL);
  EXPECT_EQ(names.GetSize(), 0);
  EXPECT_EQ(names.GetData(), nullptr) << "the names' block is given back";
  EXPECT_EQ(capacity(&names), 0);

  KyrIntArray ids;
  ids.Add(5055);
  ids.Add(5056);
  ids.Add(5057);
  // Address and capacity are noted before the call, because the default must reset the size to 0
  // and leave both of these as they are.
  const int* block = ids.GetData();
  const int slots = capacity(&ids);
  ASSERT_GT(slots, 0);
  EXPECT_EQ(entity->getParameterIds(ids, nullptr), E_NOTIMPL);
  EXPECT_EQ(ids.GetSize(), 0);
  EXPECT_EQ(ids.GetData(), block) << "the ids keep their block";
  EXPECT_EQ(capacity(&ids), slots);

  KYRVariant value(u"Route 1");
  EXPECT_EQ(entity->GetProperty(u"Name", value), E_NOTIMPL);
  EXPECT_TRUE(value.IsEmpty());
  // Type 0 is the empty variant, so the text is gone together with its type.
  EXPECT_EQ(value.GetType(), 0);
}

// References the defaults receive but never look at.
template <class T> T& Unused() {
  // Each T gets one zeroed block, and no constructor of T runs. That is enough where a default
  // merely receives the reference; defaults that empty their argument get a real object in the
  // slot table instead.
  alignas(16) static unsigned char storage[256] = {};
  return *reinterpret_cast<T*>(storage);
}

// One row of the table that EntityPartDefaultsInSlotOrder walks: where the operation has to sit,
// how to call it, what it answers and whether it goes on to the entity base.
struct EntitySlot {
  const char* name;
  std::ptrdiff_t slot;
  std::function<long long(IKyEntity&)> call; // empty for the operations each entity supplies
  // Wide enough for the different result types: HRESULT, bool and int convert to it, and the
  // factor 1.0 becomes 1.
  long long expected;
  const char* base; // the entity base's operation the call goes to, or null
};

// Builds a row for a default that must not reach the entity base, hence the null at the end. The
// call argument is written without an object, as the macro puts "e." in front of it.
#define KY_SLOT(op, call, expected)                                                                                   \
  {                                                                                                                   \
#op, VirtualSlot(&IKyEntity::op), [](IKyEntity & e) { return static_cast<long long>(e.call); }, expected, nullptr \
  }
// Like KY_SLOT, but the operation's name also fills the base field, so the call recorded by the
// entity base must carry the method's own name.
#define KY_BASE(op, call, expected)                                                                               \
  {                                                                                                               \
#op, VirtualSlot(&IKyEntity::op), [](IKyEntity & e) { return static_cast<long long>(e.call); }, expected, #op \
  }
// Joins the number to the name: KY_NOTIMPL(3) makes the row for _entityOp3, which answers
// E_NOTIMPL.
#define KY_NOTIMPL(n) KY_SLOT(_entityOp##n, _entityOp##n(), E_NOTIMPL)

// The order of the rows is itself the expectation: a row's index is the slot its operation must
// have. A virtual method added or moved in the interface shifts all later slots and needs the same
// change here.
std::vector<EntitySlot> EntitySlots() {
  typedef KyrHashsetEx<kyrWorkID, const kyrWorkID&> IdSet;
  // doesDependOn has two overloads, so its address is ambiguous until a cast to one of these two
  // types picks one. The macros have no place for the cast, so these rows are written out.
  typedef bool (IKyEntity::*DependsOnId)(const kyrWorkID&);
  typedef bool (IKyEntity::*DependsOnIds)(const kyrWorkIDArray&);
  return {
      {"getKindId", VirtualSlot(&IKyEntity::getKindId), nullptr, 0, nullptr},
      KY_BASE(writeEnabled, writeEnabled(0), S_OK),
      KY_SLOT(updateGeometry, updateGeometry(nullptr), E_NOTIMPL),
      KY_NOTIMPL(3),
      {"SaveData", VirtualSlot(&IKyEntity::SaveData), nullptr, 0, nullptr},
      {"LoadData", VirtualSlot(&IKyEntity::LoadData), nullptr, 0, nullptr},
      KY_SLOT(draw, draw(nullptr), E_NOTIMPL),
      KY_NOTIMPL(7),
      KY_SLOT(transformBy, transformBy(Unused<KyGeMatrix3d>()), E_NOTIMPL),
      KY_NOTIMPL(9),
      KY_BASE(onEdit, onEdit(Unused<KyGePoint3d>(), 0), S_OK),
      KY_NOTIMPL(11),
      KY_NOTIMPL(12),
      KY_NOTIMPL(13),
      KY_NOTIMPL(14),
      KY_NOTIMPL(15),
      KY_SLOT(onObjectEvent, onObjectEvent(nullptr, 1), E_NOTIMPL),
      KY_SLOT(onNotify, onNotify(1, 2, 3), E_NOTIMPL),
      KY_SLOT(onNotifyCode, onNotifyCode(1), E_NOTIMPL),
      KY_SLOT(EditInteractive, EditInteractive(0), E_NOTIMPL),
      KY_SLOT(OnCopied, OnCopied(1), E_NOTIMPL),
      KY_NOTIMPL(21),
      KY_SLOT(getGripPoints, getGripPoints((Unused<KyrArray<KyGePoint3d, const KyGePoint3d&>>()), false), E_NOTIMPL),
      KY_NOTIMPL(23),
      KY_SLOT(moveGripPointsAt, moveGripPointsAt(Unused<KyrIntArray>(), Unused<KyGeVector3d>()), E_NOTIMPL),
      KY_NOTIMPL(25),
      KY_NOTIMPL(26),
      {"getPropertyNames", VirtualSlot(&IKyEntity::getPropertyNames),
       [](IKyEntity& e) {
         // A real array, because this default empties its argument and frees the block.
         KyrArray<KyrStringW, const WCHAR*> names;
         return static_cast<long long>(e.getPropertyNames(names, nullptr));
       },
       E_NOTIMPL, nullptr},
      {"GetProperty", VirtualSlot(&IKyEntity::GetProperty),
       [](IKyEntity& e) {
         KYRVariant value;
         return static_cast<long long>(e.GetProperty(u"Name", value));
       },
       E_NOTIMPL, nullptr},
      {"SetProperty", VirtualSlot(&IKyEntity::SetProperty),
       [](IKyEntity& e) { return static_cast<long long>(e.SetProperty(u"Name", KYRVariant(u"Route"))); }, E_NOTIMPL,
       nullptr},
      KY_SLOT(getPropertyInfo, getPropertyInfo(u"Name", nullptr), E_NOTIMPL),
      KY_NOTIMPL(31),
      KY_SLOT(ownerRequestA, ownerRequestA(1, 2, 3), 0),
      {"getParameterIds", VirtualSlot(&IKyEntity::getParameterIds),
       [](IKyEntity& e) {
         KyrIntArray ids;
         return static_cast<long long>(e.getParameterIds(ids, nullptr));
       },
       E_NOTIMPL, nullptr},
      KY_SLOT(ownerRequestB, ownerRequestB(1, 2, 3), 1),
      KY_SLOT(getIndexedPropertyName, getIndexedPropertyName(0, Unused<KyrStringW>(), nullptr), E_NOTIMPL),
      {"setOwnerFactorA", VirtualSlot(&IKyEntity::setOwnerFactorA),
       [](IKyEntity& e) {
         // The setter returns nothing that could be converted to a number, so the row calls it and
         // answers 0 itself.
         e.setOwnerFactorA(2.0);
         return 0LL;
       },
       0, nullptr},
      KY_SLOT(getOwnerFactorA, getOwnerFactorA(), 1),
      {"setOwnerFactorB", VirtualSlot(&IKyEntity::setOwnerFactorB),
       [](IKyEntity& e) {
         e.setOwnerFactorB(2.0);
         return 0LL;
       },
       0, nullptr},
      KY_SLOT(getOwnerFactorB, getOwnerFactorB(), 1),
      KY_NOTIMPL(40),
      KY_NOTIMPL(41),
      KY_SLOT(_entityOp42, _entityOp42(), 0),
      KY_NOTIMPL(43),
      KY_NOTIMPL(44),
      KY_NOTIMPL(45),
      KY_SLOT(isStateBit200, isStateBit200(), false),
      KY_SLOT(_entityOp47, _entityOp47(), true),
      KY_SLOT(refersToName, refersToName(u"Name", 0, 0), false),
      KY_SLOT(renameReference, renameReference(u"Old", u"New", 0), E_NOTIMPL),
      KY_BASE(getDependsOn, getDependsOn(Unused<kyrWorkIDArray>()), S_OK),
      KY_BASE(getAllDependsOn, getAllDependsOn(Unused<IdSet>()), S_OK),
      {"doesDependOn(id)", VirtualSlot(static_cast<DependsOnId>(&IKyEntity::doesDependOn)),
       [](IKyEntity& e) { return static_cast<long long>(e.doesDependOn(gNullWorkId)); }, false, "doesDependOn"},
      {"doesDependOn(ids)", VirtualSlot(static_cast<DependsOnIds>(&IKyEntity::doesDependOn)),
       [](IKyEntity& e) { return static_cast<long long>(e.doesDependOn(Unused<kyrWorkIDArray>())); }, false,
       "doesDependOn"},
      KY_BASE(getDependent, getDependent(Unused<kyrWorkIDArray>()), S_OK),
      KY_BASE(getAllDependent, getAllDependent(Unused<IdSet>()), S_OK),
      KY_BASE(getCriticalDependsOn, getCriticalDependsOn(Unused<kyrWorkIDArray>()), S_OK),
      KY_BASE(getCriticalAllDependsOn, getCriticalAllDependsOn(Unused<kyrWorkIDArray>()), S_OK),
      KY_NOTIMPL(58),
      KY_NOTIMPL(59),
      KY_SLOT(_entityOp60, _entityOp60(), true),
  };
}

// Checks position and behaviour together, from getKindId in slot 0 to _entityOp60 in slot 60. The
// entity has no owner and no state word, so the owner-dependent rows expect their fallback values.
TEST_F(IKyEntityTest, EntityPartDefaultsInSlotOrder) {
  TestEntity* entity = Make<TestEntity>();
  const std::vector<EntitySlot> slots = EntitySlots();
  ASSERT_EQ(slots.size(), 61u);
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const EntitySlot& s = slots[i];
    SCOPED_TRACE(s.name);
    // Comes before the skip below, so the operations without a call still have their position
    // checked.
    EXPECT_EQ(s.slot, static_cast<std::ptrdiff_t>(i)) << "slot order";
    if (!s.call)
      continue;
    // Clears the record for each row, so what is read after the call belongs to this operation
    // alone.
    kytyp::ResetEntityCalls();
    EXPECT_EQ(s.call(*entity), s.expected);
    const std::vector<kytyp::EntityCall> calls = kytyp::EntityCalls();
    if (s.base) {
      // An ASSERT, since the next lines read the first element.
      ASSERT_EQ(calls.size(), 1u) << "goes to the entity base";
      EXPECT_EQ(calls[0].operation, s.base);
      EXPECT_EQ(calls[0].entity, static_cast<IKyEntity*>(entity));
    } else {
      EXPECT_TRUE(calls.empty()) << "a header body, not the entity base";
    }
  }
}

// Called through the IKyObject part, these operations still reach the entity base, and the base
// receives the IKyEntity pointer. A plain IKyObject answers E_NOTIMPL to the first two, so S_OK
// also shows that the entity overrides them.
TEST_F(IKyEntityTest, ObjectPartOperationsGoToTheEntityBase) {
  TestEntity* entity = Make<TestEntity>();
  IKyObject* object = entity;
  EXPECT_EQ(object->_onResetGrpPtrs(), S_OK);
  EXPECT_EQ(object->_onAppendGrpObjPtrs(nullptr), S_OK);
  object->invalidate();
  EXPECT_TRUE(object->isKindOf(IID_Kind)) << "its own kind";
  EXPECT_TRUE(object->isKindOf(IID_IKyEntity)) << "entered by the IKyEntity constructor";
  EXPECT_TRUE(object->isKindOf(IID_IKyObject));
  EXPECT_FALSE(object->isKindOf(IID_Unknown));

  // Taken before getClassId is called, so the list holds the seven calls above in their order,
  // with one entry for each isKindOf, the refused one included.
  const std::vector<kytyp::EntityCall> calls = kytyp::EntityCalls();
  const std::vector<std::string> expected = {
      "_onResetGrpPtrs", "_onAppendGrpObjPtrs", "invalidate", "isKindOf", "isKindOf", "isKindOf", "isKindOf"};
  ASSERT_EQ(calls.size(), expected.size());
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].operation, expected[i]);
    EXPECT_EQ(calls[i].entity, static_cast<IKyEntity*>(entity));
  }
  EXPECT_EQ(object->getClassId(), IID_IKyObject) << "kept from IKyObject";
}

TEST_F(IKyEntityTest, TheLastReleaseFreesTheEntityThroughTheTrackedAllocator) {
  // Created without Make, because this test gives up the last reference itself; the fixture would
  // otherwise release a freed object.
  TestEntity* entity = new TestEntity;
  const auto live = kycore::MemLiveBlocks(mark_);
  ASSERT_EQ(live.size(), 1u);
  EXPECT_EQ(live[0].path, "Core/Include/KYRTypes.h") << "IKyObject's class-scope new";
  // Both parts share one count. The last Release comes through the entity part and must still free
  // the block of the whole object.
  IKyEntity* part = entity;
  EXPECT_EQ(part->AddRef(), 2u);
  EXPECT_EQ(part->Release(), 1u);
  EXPECT_EQ(part->Release(), 0u);
  EXPECT_TRUE(kycore::MemLiveBlocks(mark_).empty());
}

} // namespace
