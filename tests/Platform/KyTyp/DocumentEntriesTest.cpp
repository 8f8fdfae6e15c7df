// The stand-in host document's list of objects under many additions, look-ups and erasures:
// what stays, in which order, and which object an id finds, checked against a plain list
// kept beside it. An erasure takes the first object whose id is equal (the sub-identifier
// is not compared); a look-up finds the first object with the very same id.

#include <KyManagers.h>
#include <KyTypHost.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr CLSID kEntriesClass = {0x7E57E001, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 9}};

kyrWorkID EntriesId(uint32_t n, LONG subId = -1) {
  kyrWorkID id;
  std::memset(&id.id, 0, sizeof(id.id));
  id.id.Data1 = n + 1;
  id.id.Data4[7] = 0x5A;
  id.subId = subId;
  return id;
}

bool SameIdAndSub(const kyrWorkID& a, const kyrWorkID& b) { return a == b && a.subId == b.subId; }

// The document's objects in order, by id with sub-identifier.
std::vector<kyrWorkID> ListedIds(const kyrWorkID& document) {
  kytyp::DocumentImage image;
  EXPECT_TRUE(kytyp::ExportDocument(document, image));
  std::vector<kyrWorkID> ids;
  for (const kytyp::EntityImage& entity : image.entities)
    ids.push_back(entity.id);
  return ids;
}

void ExpectSameList(const std::vector<kyrWorkID>& listed, const std::vector<kyrWorkID>& expected, int step) {
  ASSERT_EQ(listed.size(), expected.size()) << "after step " << step;
  for (size_t i = 0; i < listed.size(); ++i)
    ASSERT_TRUE(SameIdAndSub(listed[i], expected[i])) << "place " << i << " after step " << step;
}

class DocumentEntries : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    kytyp::ResetHost();
  }
  void TearDown() override {
    kytyp::ResetHost();
    kywin::ResetAll();
  }
};

TEST_F(DocumentEntries, ManyErasuresInMixedOrderKeepTheRestInOrderAndFindable) {
  const kyrWorkID document = kytyp::NewDocument(u"entries");
  std::vector<kyrWorkID> expected;
  uint32_t next = 0;
  for (; next < 2000; ++next) {
    ASSERT_TRUE(SameIdAndSub(kytyp::AddHostObject(EntriesId(next), kEntriesClass, {}), EntriesId(next)));
    expected.push_back(EntriesId(next));
  }
  std::mt19937 random(20261213);
  for (int step = 0; step < 3000; ++step) {
    const unsigned what = random() % 10;
    if (what < 2) {
      // A new object at the end.
      ASSERT_FALSE(kyrIsNullWorkID(kytyp::AddHostObject(EntriesId(next), kEntriesClass, {})));
      expected.push_back(EntriesId(next++));
    } else if (!expected.empty()) {
      // An erasure from the front, the back or anywhere between.
      size_t at = 0;
      if (what == 3)
        at = expected.size() - 1;
      else if (what >= 4)
        at = random() % expected.size();
      const kyrWorkID gone = expected[at];
      ASSERT_EQ(gpKyObjManager->eraseObjectById(gone), S_OK) << "step " << step;
      expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(at));
      EXPECT_FALSE(kytyp::ObjectImage(gone)) << "step " << step;
      EXPECT_EQ(gpKyObjManager->eraseObjectById(gone), E_FAIL) << "step " << step;
    }
    if (!expected.empty()) {
      const kyrWorkID probe = expected[random() % expected.size()];
      const auto image = kytyp::ObjectImage(probe);
      ASSERT_TRUE(image) << "step " << step;
      EXPECT_TRUE(SameIdAndSub(image->id, probe)) << "step " << step;
    }
    if (step % 250 == 0)
      ExpectSameList(ListedIds(document), expected, step);
  }
  ExpectSameList(ListedIds(document), expected, 3000);
  // Down to nothing, then filled again.
  while (!expected.empty()) {
    ASSERT_EQ(gpKyObjManager->eraseObjectById(expected.back()), S_OK);
    expected.pop_back();
  }
  EXPECT_TRUE(ListedIds(document).empty());
  ASSERT_FALSE(kyrIsNullWorkID(kytyp::AddHostObject(EntriesId(next), kEntriesClass, {})));
  EXPECT_TRUE(kytyp::ObjectImage(EntriesId(next)));
  ExpectSameList(ListedIds(document), {EntriesId(next)}, 0);
}

TEST_F(DocumentEntries, ObjectsSharingAnIdGoFirstOneFirst) {
  // A document read with ids given twice: the same id twice, and one id with a sub-identifier.
  kytyp::DocumentImage image;
  image.title = u"shared";
  const std::vector<kyrWorkID> ids = {EntriesId(1), EntriesId(1, 7), EntriesId(2), EntriesId(1), EntriesId(3)};
  for (const kyrWorkID& id : ids) {
    kytyp::EntityImage entity;
    entity.id = id;
    entity.classId = kEntriesClass;
    entity.kind = kytyp::EntityImage::HostObject;
    image.entities.push_back(entity);
  }
  const kyrWorkID document = kytyp::ImportDocument(image);
  ExpectSameList(ListedIds(document), ids, 0);

  // Found by the very same id: the first with sub-identifier 7 is the second object.
  const auto seven = kytyp::ObjectImage(EntriesId(1, 7));
  ASSERT_TRUE(seven);
  EXPECT_EQ(seven->id.subId, 7);

  // Erased by an equal id: the first of the three ids 1 goes, whatever the sub-identifier.
  ASSERT_EQ(gpKyObjManager->eraseObjectById(EntriesId(1, 7)), S_OK);
  ExpectSameList(ListedIds(document), {EntriesId(1, 7), EntriesId(2), EntriesId(1), EntriesId(3)}, 1);
  ASSERT_EQ(gpKyObjManager->eraseObjectById(EntriesId(1)), S_OK);
  ExpectSameList(ListedIds(document), {EntriesId(2), EntriesId(1), EntriesId(3)}, 2);
  // The later id 1 is found now that the earlier ones went.
  const auto later = kytyp::ObjectImage(EntriesId(1));
  ASSERT_TRUE(later);
  EXPECT_EQ(later->id.subId, -1);
  EXPECT_FALSE(kytyp::ObjectImage(EntriesId(1, 7)));
  ASSERT_EQ(gpKyObjManager->eraseObjectById(EntriesId(1, 7)), S_OK);
  ExpectSameList(ListedIds(document), {EntriesId(2), EntriesId(3)}, 3);
  EXPECT_EQ(gpKyObjManager->eraseObjectById(EntriesId(1)), E_FAIL);
  ASSERT_EQ(gpKyObjManager->eraseObjectById(EntriesId(3)), S_OK);
  ExpectSameList(ListedIds(document), {EntriesId(2)}, 4);
  EXPECT_TRUE(kytyp::ObjectImage(EntriesId(2)));
}

} // namespace
