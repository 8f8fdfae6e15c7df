// IMObject: the count after the interface pointer, addRef and release of the core library.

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

} // namespace
