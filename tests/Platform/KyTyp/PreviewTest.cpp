// The stand-in host's previews: entities of every preview kind made, filled, found by id,
// erased through the object manager, redrawn and printed.

#include <KyManagers.h>
#include <KyTypHost.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Each test starts with an emptied host, one open document and one preview attached to nothing.
// The printed lines rely on this: the preview is numbered 1 and the entities count from 1 only
// because both resets come first.
struct PreviewFixture : ::testing::Test {
  void SetUp() override {
    kywin::ResetAll();
    kytyp::ResetHost();
    kytyp::NewDocument(u"Model");
    // A failed assertion in SetUp skips the test body, so the tests use the preview without
    // checking it for null; TearDown still runs and does check.
    ASSERT_EQ(gpKyContext->createPreview(&preview, nullptr), S_OK);
  }
  void TearDown() override {
    // The test's reference goes before the host that made the preview is reset.
    if (preview)
      preview->Release();
    kytyp::ResetHost();
    kywin::ResetAll();
  }
  IKyPreview* preview = nullptr;
};

// {7072E000-0000-0000-0000-0000000000NN}: the n-th entity made since the reset.
std::string EntityIdText(unsigned n) {
  // The id has 38 characters and its terminator, so 48 are enough. Two hexadecimal digits cover n
  // up to 255: 12 gives 0C and 200 gives C8.
  char text[48];
  std::snprintf(text, sizeof text, "{7072E000-0000-0000-0000-0000000000%02X}", n);
  return text;
}

// The order of the cases matters: case i becomes entity i + 1, and the same index is used again
// for its printed lines and its id.
TEST_F(PreviewFixture, EveryKindIsMadeFilledFoundErasedAndPrinted) {
  const KyGePoint3d p(1, 2, 3);
  const KyGePoint3d q(4, 5, 6);
  const KyGeVector3d z(0, 0, 1);
  struct Case {
    int type;
    std::function<void(KyrEntityGeometry&)> fill;
    std::string printed; // the item's line after "0: "
  } cases[] = {
      {KYRGEOM_POINT, [&](KyrEntityGeometry& g) { g.setPoint(p); }, "point (1 2 3)"},
      {KYRGEOM_DIMENSION,
       [&](KyrEntityGeometry& g) {
         g.setDimLine(p, q, z);
         g.setDimText(u"12.500");
         g.setDimTextHeight(20);
         // The three switches are printed as one digit each, so true, false, true reads 101.
         g.setDimSwitches(true, false, true);
       },
       "dimension (1 2 3) (4 5 6) direction (0 0 1) \"12.500\" height 20 switches 101"},
      {KYRGEOM_LINE, [&](KyrEntityGeometry& g) { g.setLine(p, q); }, "line (1 2 3) (4 5 6)"},
      {KYRGEOM_ARC, [&](KyrEntityGeometry& g) { g.setArc(KyGeCircArc3d(p, z, KyGeVector3d(1, 0, 0), 5, 0, 1)); },
       "arc centre (1 2 3) normal (0 0 1) ref (1 0 0) radius 5 angles 0 rad 1 rad"},
      {KYRGEOM_FACE, [&](KyrEntityGeometry& g) { g.setPlane(p, z); }, "plane (1 2 3) normal (0 0 1)"},
      {KYRGEOM_CYLINDER, [&](KyrEntityGeometry& g) { g.setCylinder(p, z, 2); },
       "cylinder (1 2 3) axis (0 0 1) radius 2"},
      {KYRGEOM_CONE, [&](KyrEntityGeometry& g) { g.setCone(p, z, 3, 1); }, "cone (1 2 3) axis (0 0 1) radii 3 1"},
      {KYRGEOM_TORUS, [&](KyrEntityGeometry& g) { g.setTorus(p, z, 75, 2); },
       "torus (1 2 3) normal (0 0 1) radii 75 2"},
      {KYRGEOM_SPHERE, [&](KyrEntityGeometry& g) { g.setSphere(p, 15); }, "sphere (1 2 3) radius 15"},
      {KYRGEOM_TRIANGLE, [&](KyrEntityGeometry& g) { g.setTriangle(p, q, KyGePoint3d()); },
       "triangle (1 2 3) (4 5 6) (0 0 0)"},
      {KYRGEOM_TEXT,
       [&](KyrEntityGeometry& g) {
         g.setText(p, u"-170", 20);
         g.setTextStyle(u"kyRouting_TextStyle_Drawing");
       },
       "text (1 2 3) direction (1 0 0) \"-170\" style \"kyRouting_TextStyle_Drawing\" height 20"},
      {KYRGEOM_ARROW, [&](KyrEntityGeometry& g) { g.setArrow(p, z, 1000, 50); }, "arrow (1 2 3) (0 0 1) size 1000 50"},
  };
  // The ids outlive the loop's references, and the second half of the test reaches the entities
  // through them alone.
  std::vector<kyrWorkID> ids;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    IKyPreviewEntity* entity = nullptr;
    ASSERT_EQ(preview->createEntity(c.type, &entity), S_OK);
    EXPECT_EQ(entity->getGeometryType(), c.type);
    kyrGeomEntArray& items = entity->geometry(true);
    // The item has to exist before the case's function runs, since that function writes into
    // items[0].
    items.init(1, c.type);
    c.fill(items[0]);
    items.setColor(0xFF);
    EXPECT_EQ(items[0].getType(), c.type);
    EXPECT_EQ(entity->setSelectable(true), S_OK);
    EXPECT_EQ(entity->setAnchor(p), S_OK);
    EXPECT_EQ(gpKyObjManager->addObject(entity), S_OK);
    ids.push_back(entity->getWorkId());
    // The test gives up its own reference here. The entity has to live on through the document and
    // the preview, or the lookups by id further down would find nothing.
    entity->Release();
  }
  const std::vector<std::string> lines = kytyp::PreviewLines();
  // One line for the preview, then an entity line and an item line for each case: 1 + 2 * 12 = 25.
  // The check is an assertion because the loop below indexes the lines by this layout.
  ASSERT_EQ(lines.size(), 1 + 2 * std::size(cases));
  EXPECT_EQ(lines[0], "preview 1: not attached (0, 0), shown, updates 0, 12 entities");
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The first 48 characters are the 9 of the leading words, the 38 of the id and the space after
    // it.
    EXPECT_EQ(lines[1 + 2 * i].substr(0, 48), "  entity " + EntityIdText(static_cast<unsigned>(i + 1)) + " ");
    EXPECT_NE(lines[1 + 2 * i].find(", 1 items, selectable, anchor (1 2 3)"), std::string::npos) << lines[1 + 2 * i];
    EXPECT_EQ(lines[2 + 2 * i], "    0: " + cases[i].printed + ", colour 0xFF, visible");
  }

  // Found by id, and gone once erased (from the document and the preview).
  for (size_t i = 0; i < ids.size(); ++i) {
    IKyPreviewEntity* found = nullptr;
    ASSERT_EQ(preview->findEntity(ids[i], &found), S_OK);
    EXPECT_EQ(found->getGeometryType(), cases[i].type);
    EXPECT_EQ(gpKyObjManager->eraseObject(found), S_OK);
    // The reference in found keeps the object alive, so a second erase of the same object can be
    // tried; it is refused and does not count as done.
    EXPECT_EQ(gpKyObjManager->eraseObject(found), E_FAIL);
    found->Release();
    // The start value is not null on purpose: a failed lookup has to write null over it, not just
    // leave the pointer alone.
    IKyPreviewEntity* again = reinterpret_cast<IKyPreviewEntity*>(1);
    EXPECT_EQ(preview->findEntity(ids[i], &again), E_FAIL);
    EXPECT_EQ(again, nullptr);
    IKyObject* inDocument = nullptr;
    EXPECT_EQ(gpKyObjManager->getObject(&inDocument, ids[i]), E_FAIL);
  }
  EXPECT_EQ(kytyp::PreviewLines(),
            std::vector<std::string>{"preview 1: not attached (0, 0), shown, updates 0, 0 entities"});
}

// Many entities erased in creation order (as a long subroute's copies go), with some kept
// among them and one from the back: the rest stay listed, found and numbered in creation
// order, whatever gaps the erasing left; a kept one is not added twice.
TEST_F(PreviewFixture, EntitiesErasedInCreationOrderLeaveTheRestInOrder) {
  constexpr unsigned kMade = 200;
  // Holds one reference to each entity, erased or not, so that the erased ones can still be asked
  // for their id and added back. They are released at the very end.
  std::vector<IKyPreviewEntity*> made;
  for (unsigned n = 1; n <= kMade; ++n) {
    IKyPreviewEntity* entity = nullptr;
    ASSERT_EQ(preview->createEntity(KYRGEOM_SPHERE, &entity), S_OK);
    made.push_back(entity);
  }
  // Erased: 1..150 except every tenth, and the last one.
  std::vector<unsigned> kept;
  for (unsigned n = 1; n <= kMade; ++n) {
    // Of the first 150 the 15 tens stay, and 151 to 199 stay too, so 64 are kept and 136 erased.
    const bool erase = (n <= 150 && n % 10 != 0) || n == kMade;
    if (erase)
      EXPECT_EQ(gpKyObjManager->eraseObject(made[n - 1]), S_OK) << n;
    else
      kept.push_back(n);
  }
  std::vector<std::string> listed;
  const std::vector<std::string> lines = kytyp::PreviewLines();
  // Only entity lines are picked out. The id begins after the 9 characters of the prefix and is 38
  // long.
  for (const std::string& line : lines)
    if (line.rfind("  entity ", 0) == 0)
      listed.push_back(line.substr(9, 38));
  std::vector<std::string> expected;
  for (const unsigned n : kept)
    expected.push_back(EntityIdText(n));
  EXPECT_EQ(listed, expected);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "preview 1: not attached (0, 0), shown, updates 0, " + std::to_string(kept.size()) + " entities");
  // One sample from each group: 1 was erased from the front, 10 was kept between erased ones, 151
  // is the first of the untouched run, and 200 was erased from the back.
  for (const unsigned n : {1u, 10u, 151u, kMade}) {
    IKyPreviewEntity* found = nullptr;
    const bool wanted = std::find(kept.begin(), kept.end(), n) != kept.end();
    EXPECT_EQ(preview->findEntity(made[n - 1]->getWorkId(), &found), wanted ? S_OK : E_FAIL) << n;
    if (found)
      found->Release();
  }
  // Index 9 is entity 10, one of the kept tens.
  EXPECT_EQ(preview->add(made[9]), S_FALSE);
  // An erased entity still held comes back at the end.
  EXPECT_EQ(preview->add(made[0]), S_OK);
  // These entities were given no items, so the last printed line is an entity line and holds an id
  // at this place.
  EXPECT_EQ(kytyp::PreviewLines().back().substr(9, 38), EntityIdText(1));
  for (IKyPreviewEntity* entity : made)
    entity->Release();
}

TEST_F(PreviewFixture, AttachUpdateShowAndClearAreKept) {
  IKyPreviewEntity* entity = nullptr;
  EXPECT_EQ(preview->createEntity(0x40000000, &entity), E_INVALIDARG);
  EXPECT_EQ(entity, nullptr);
  // A kind can have a name and still be refused as a preview entity, just like the unknown number
  // above.
  EXPECT_EQ(preview->createEntity(KYRGEOM_HATCH, &entity), E_INVALIDARG);
  ASSERT_EQ(preview->createEntity(KYRGEOM_SPHERE, &entity), S_OK);
  EXPECT_FALSE(entity->isSelectable());
  // createEntity has already put the entity into the preview, so adding it again changes nothing
  // and says so with S_FALSE.
  EXPECT_EQ(preview->add(entity), S_FALSE);
  EXPECT_EQ(preview->attach(preview, -1, -1), S_OK);
  EXPECT_EQ(preview->update(0, 1), S_OK);
  // Equal updates are not folded together: both are counted, hence "updates 2" below.
  EXPECT_EQ(preview->update(0, 1), S_OK);
  EXPECT_EQ(preview->show(false), S_OK);
  EXPECT_EQ(kytyp::PreviewLines()[0], "preview 1: attached (-1, -1), hidden, updates 2, 1 entities");
  // Clearing drops the entities only. The attachment, the hidden state and the update count stay
  // as they were.
  EXPECT_EQ(preview->clear(), S_OK);
  EXPECT_EQ(kytyp::PreviewLines()[0], "preview 1: attached (-1, -1), hidden, updates 2, 0 entities");
  // An entity let go by its preview lives on while held, and can be added back.
  EXPECT_EQ(preview->add(entity), S_OK);
  // The preview's line and the entity's line; the entity has no items to print.
  EXPECT_EQ(kytyp::PreviewLines().size(), 2u);
  entity->Release();
}

TEST_F(PreviewFixture, ADocumentWithPreviewEntitiesSavesWithoutThem) {
  IKyPreviewEntity* entity = nullptr;
  ASSERT_EQ(preview->createEntity(KYRGEOM_LINE, &entity), S_OK);
  ASSERT_EQ(gpKyObjManager->addObject(entity), S_OK);
  entity->Release();
  kytyp::DocumentImage image;
  ASSERT_TRUE(kytyp::ExportDocument(*kytyp::ActiveDocument(), image));
  // The entity was added to the document, yet the export succeeds and leaves it out instead of
  // failing on it.
  EXPECT_TRUE(image.entities.empty());
}

TEST(PreviewGeometry, ShapesOfAnotherKindAreNotReadAndMoveWithTheirItem) {
  KyrEntityGeometry item;
  item.setSphere(KyGePoint3d(1, 0, 0), 10);
  KyGePoint3d centre;
  KyGeVector3d vector;
  // The -1 shows whether a refused getter writes to its results: a must still be -1 after getArrow
  // was asked of a sphere.
  double a = -1, b = -1;
  EXPECT_FALSE(item.getArrow(centre, vector, a, b));
  EXPECT_FALSE(item.setDimText(u"x"));
  EXPECT_FALSE(item.setTextStyle(u"x"));
  EXPECT_EQ(a, -1);
  KyGeMatrix3d move;
  // A move by (0, 5, 0) takes the centre (1, 0, 0) to (1, 5, 0) and leaves the radius at 10.
  move.setToTranslation(KyGeVector3d(0, 5, 0));
  item.transformBy(move);
  ASSERT_TRUE(item.getSphere(centre, a));
  EXPECT_EQ(centre, KyGePoint3d(1, 5, 0));
  EXPECT_EQ(a, 10);

  // A dimension arrow keeps its text, height and switches when it moves.
  KyrEntityGeometry dim;
  dim.setDimArc(KyGeCircArc3d(KyGePoint3d(), KyGeVector3d(0, 0, 1), KyGeVector3d(1, 0, 0), 5, 0, 1),
                KyGeVector3d(0, 0, 1));
  // The shape has to be set before the text, since an item that is not a dimension refuses it, as
  // the sphere above did.
  dim.setDimText(u"(5.000)");
  dim.setDimTextHeight(7);
  dim.setDimSwitches(true, true, false);
  dim.transformBy(move);
  KyGeCircArc3d arc;
  ASSERT_TRUE(dim.getDimArc(arc));
  EXPECT_EQ(arc.center(), KyGePoint3d(0, 5, 0));
  KyGePoint3d p1, p2;
  // Both are dimensions, but one made from an arc cannot be read back as one made from a line.
  EXPECT_FALSE(dim.getDimLine(p1, p2));
  KyrStringW text;
  BYTE height = 0;
  // Each start value is the opposite of what is expected, so a getter that returned true without
  // writing would be noticed.
  bool s1 = false, s2 = false, s3 = true;
  ASSERT_TRUE(dim.getDimText(text));
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(text)), u"(5.000)");
  ASSERT_TRUE(dim.getDimTextHeight(height));
  EXPECT_EQ(height, 7);
  ASSERT_TRUE(dim.getDimSwitches(s1, s2, s3));
  EXPECT_TRUE(s1 && s2 && !s3);
}

} // namespace
