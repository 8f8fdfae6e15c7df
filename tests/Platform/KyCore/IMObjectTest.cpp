// IMObject: the count after the interface pointer, addRef and release of the core library.
// IKyObject: its count and interface table, kept through the core library.

#include <KYRTypes.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

class Probe : public IMObject {
public:
  explicit Probe(int* destroyed) : destroyed_(destroyed) {}
  ~Probe() override { ++*destroyed_; }

private:
  int* destroyed_;
};

// The count as the host reads it: the 32-bit field right after the interface pointer.
int32_t CountField(const IMObject* object) {
  int32_t count;
  std::memcpy(&count, reinterpret_cast<const BYTE*>(object) + sizeof(void*), sizeof(count));
  return count;
}

TEST(IMObject, StartsAtOneAndCountsFollowTheInterfacePointer) {
  int destroyed = 0;
  IMObject* object = new Probe(&destroyed);
  EXPECT_EQ(CountField(object), 1);
  EXPECT_EQ(object->addRef(), 2);
  EXPECT_EQ(object->addRef(), 3);
  EXPECT_EQ(CountField(object), 3);
  EXPECT_EQ(object->release(), 2);
  EXPECT_EQ(object->release(), 1);
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(object->release(), 0);
  EXPECT_EQ(destroyed, 1) << "release at zero destroys through the virtual destructor";
}

TEST(IMObject, ReleaseOfTheOnlyReferenceDestroysAtOnce) {
  int destroyed = 0;
  Probe* object = new Probe(&destroyed);
  EXPECT_EQ(object->release(), 0);
  EXPECT_EQ(destroyed, 1);
}

TEST(IMObject, LayoutIsInterfacePointerThenCount) {
  EXPECT_EQ(sizeof(IMObject), sizeof(void*) + 8) << "pointer, 32-bit count, padding";
}

// An object entering more interfaces than the table's first block holds (4), one of them twice.
class ManyInterfaces : public IKyObject {
public:
  static IID Id(BYTE n) { return IID{0x12345678, 0x1, 0x2, {0, 0, 0, 0, 0, 0, 0, n}}; }
  ManyInterfaces() {
    for (BYTE n = 1; n <= 6; ++n)
      addInterface(Id(n), this);
    addInterface(Id(3), this);
  }
};

TEST(IKyObject, KnowsEveryInterfaceItEnteredPastTheFirstBlock) {
  auto* object = new ManyInterfaces;
  EXPECT_TRUE(object->isKindOf(IID_IKyObject)) << "entered by the base constructor";
  for (BYTE n = 1; n <= 6; ++n)
    EXPECT_TRUE(object->isKindOf(ManyInterfaces::Id(n))) << int(n);
  EXPECT_FALSE(object->isKindOf(ManyInterfaces::Id(7)));
  EXPECT_EQ(object->AddRef(), 2u);
  EXPECT_EQ(object->Release(), 1u);
  EXPECT_EQ(object->Release(), 0u) << "and the table goes with the object (the sanitizer build checks)";
}

} // namespace
