// The host's object interface: the header's default bodies over the core library's
// reference count and interface table.

#include <KYRTypes.h>
#include <KyrMemTesting.h>

#include "VtableSlot.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr IID IID_Other = {0x6A1B0002, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 9}};

TEST(IKyObject, QueryInterfaceAnswersIUnknownAndItsOwnId) {
  struct Case {
    const char* name;
    const IID* iid;
    HRESULT expected;
  };
  const Case cases[] = {
      {"IUnknown", &IID_IUnknown, S_OK},
      {"IKyObject", &IID_IKyObject, S_OK},
      {"unknown id", &IID_Other, E_NOINTERFACE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IKyObject* object = new IKyObject;
    // A value other than null, so the failed query below proves that it clears the pointer.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(object->QueryInterface(*c.iid, &out), c.expected);
    if (c.expected == S_OK) {
      EXPECT_EQ(out, object);
      // 3 is the reference from construction, the one from the query and this probing AddRef. The
      // two releases that follow take back the last two and leave one for the end of the loop.
      EXPECT_EQ(object->AddRef(), 3u) << "the query added one reference";
      object->Release();
      object->Release();
    } else {
      EXPECT_EQ(out, nullptr);
      // Here 2 is the construction reference plus the probe, so the query itself added none.
      EXPECT_EQ(object->AddRef(), 2u) << "a failed query adds nothing";
      object->Release();
    }
    EXPECT_EQ(object->Release(), 0u);
  }
}

TEST(IKyObject, NullOutPointerIsRefused) {
  IKyObject* object = new IKyObject;
  EXPECT_EQ(object->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
  // Reaching 0 at once shows that the refused query left no reference behind.
  EXPECT_EQ(object->Release(), 0u);
}

TEST(IKyObject, CountStartsAtOneAndTheLastReleaseFreesTheObject) {
  kycore::MemResetRecords();
  // Live blocks are counted from this mark on, so earlier allocations do not disturb the sizes
  // checked below.
  const uint64_t mark = kycore::MemRequestCount();
  IKyObject* object = new IKyObject;
  ASSERT_EQ(kycore::MemLiveBlocks(mark).size(), 1u);
  EXPECT_EQ(object->AddRef(), 2u);
  EXPECT_EQ(object->Release(), 1u);
  // Release to 1 must not free anything yet; the block goes with the step to 0.
  EXPECT_EQ(kycore::MemLiveBlocks(mark).size(), 1u);
  EXPECT_EQ(object->Release(), 0u);
  EXPECT_TRUE(kycore::MemLiveBlocks(mark).empty());
  kycore::MemResetRecords();
}

TEST(IKyObject, DefaultBodies) {
  IKyObject* object = new IKyObject;
  EXPECT_EQ(object->getClassId(), IID_IKyObject);
  EXPECT_EQ(object->_onResetGrpPtrs(), E_NOTIMPL);
  EXPECT_EQ(object->_onAppendGrpObjPtrs(nullptr), E_NOTIMPL);

  const kyrWorkID& id = object->getWorkId();
  const BYTE zeros[16] = {};
  // The null id: zero bytes with sub-identifier -1, not 0.
  EXPECT_EQ(std::memcmp(&id.id, zeros, 16), 0);
  EXPECT_EQ(id.subId, -1);

  // The interface table: the object's own id, and what a constructor enters.
  EXPECT_TRUE(object->isKindOf(IID_IKyObject));
  EXPECT_FALSE(object->isKindOf(IID_Other));
  // The same id was refused just before, so this entry alone turns the next answer to true.
  EXPECT_EQ(object->addInterface(IID_Other, object), S_OK);
  EXPECT_TRUE(object->isKindOf(IID_Other));
  // Twenty more ids with Data1 from 0 to 19, none equal to IID_Other. The check after the loop
  // shows that the earlier entry survives the growth.
  for (int i = 0; i < 20; ++i) { // the table grows
    IID id = IID_Other;
    id.Data1 = static_cast<DWORD>(i);
    EXPECT_EQ(object->addInterface(id, object), S_OK);
  }
  EXPECT_TRUE(object->isKindOf(IID_Other));
  object->invalidate();
  EXPECT_EQ(object->Release(), 0u);
}

// Binary callers reach these methods by position, so the order must not change. Slots 7 to 10 are
// covered indirectly: _coreOp6 in 6 and _coreOp11 in 11 leave room for exactly four methods
// between them.
TEST(IKyObject, SlotOrder) {
  EXPECT_EQ(VirtualSlot(&IKyObject::QueryInterface), 0);
  EXPECT_EQ(VirtualSlot(&IKyObject::AddRef), 1);
  EXPECT_EQ(VirtualSlot(&IKyObject::Release), 2);
  EXPECT_EQ(VirtualSlot(&IKyObject::getClassId), 3);
  EXPECT_EQ(VirtualSlot(&IKyObject::_onResetGrpPtrs), 4);
  EXPECT_EQ(VirtualSlot(&IKyObject::_onAppendGrpObjPtrs), 5);
  EXPECT_EQ(VirtualSlot(&IKyObject::_coreOp6), 6);
  EXPECT_EQ(VirtualSlot(&IKyObject::_coreOp11), 11);
  EXPECT_EQ(VirtualSlot(&IKyObject::getWorkId), 12);
  EXPECT_EQ(VirtualSlot(&IKyObject::isKindOf), 13);
  EXPECT_EQ(VirtualSlot(&IKyObject::_coreOp14), 14);
  EXPECT_EQ(VirtualSlot(&IKyObject::invalidate), 15);
}

} // namespace
