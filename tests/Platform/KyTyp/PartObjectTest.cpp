// The host's part object: made empty by the object manager, its fields in place and
// through their setters, named parameters replaced or added, every call recorded, and
// the fields kept through a document's image.

#include <KyManagers.h>
#include <KyPartObject.h>
#include <KyTypHost.h>
#include <KyTypHostParts.h>
#include <KyrGeometry.h>
#include <KyrPtr.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using PartPtr = MComQIPtr<IKyPartObject, &IID_IKyPartObject>;

class PartObject : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    kytyp::ResetHost();
    kytyp::NewDocument(u"parts");
  }
  void TearDown() override {
    kytyp::ResetHost();
    kywin::ResetAll();
  }
  static PartPtr Created(MObjPtr<IKyObject>& object) {
    EXPECT_EQ(gpKyObjManager->createObject(object, CLSID_KyPartObject, 0), S_OK);
    return PartPtr(static_cast<IKyObject*>(object));
  }
};

TEST_F(PartObject, CreatedEmpty) {
  MObjPtr<IKyObject> object;
  PartPtr part = Created(object);
  ASSERT_TRUE(static_cast<bool>(part));
  EXPECT_TRUE(object->getClassId() == CLSID_KyPartObject);
  KyGePoint3d origin(9, 9, 9);
  KyGeVector3d direction, normal;
  EXPECT_EQ(part->getPlacement(origin, direction, normal), S_OK);
  EXPECT_TRUE(origin.isEqualTo(KyGePoint3d(0, 0, 0)));
  EXPECT_TRUE(direction.isEqualTo(KyGeVector3d(1, 0, 0)));
  EXPECT_TRUE(normal.isEqualTo(KyGeVector3d(0, 1, 0)));
  EXPECT_EQ(part->getExData().GetSize(), 0);
  EXPECT_EQ(part->getLinks().GetSize(), 0);
  EXPECT_EQ(part->getEndMarker(), 0u);
  EXPECT_EQ(part->getFlags(), 0u);
  EXPECT_EQ(part->getScale(), 1.0);
  KyGeMatrix3d matrix;
  matrix(0, 3) = 5;
  EXPECT_EQ(part->getMatrix(matrix), S_OK);
  EXPECT_TRUE(matrix.isEqualTo(KyGeMatrix3d::kIdentity));
  KyrStringW view(u"x");
  part->getViewName(view);
  EXPECT_TRUE(view.IsEmpty());
  KyrNamedValueList params;
  EXPECT_EQ(part->getParams(params, 1), S_OK);
  EXPECT_EQ(params.GetSize(), 0);
}

TEST_F(PartObject, FieldsInPlaceAndBySetters) {
  MObjPtr<IKyObject> object;
  PartPtr part = Created(object);
  KyrArray<BYTE>& data = part->getExData();
  data.SetSize(3);
  data[2] = 0xAB;
  KyrArray<BYTE> other;
  other.Add(1);
  part->getExData().Swap(other);
  EXPECT_EQ(part->getExData().GetSize(), 1);
  EXPECT_EQ(other.GetSize(), 3);
  EXPECT_EQ(other[2], 0xAB);
  part->getLinks().Add(kyrWorkID());
  part->getEndMarker() = KYPART_MARKER_DOWN;
  part->getFlags() |= KYPART_FLAG_CHANGED;
  EXPECT_EQ(part->setPlacement({1, 2, 3}, {0, 0, 1}, {1, 0, 0}), S_OK);
  EXPECT_EQ(part->setViewName(u"Fill"), S_OK);
  EXPECT_EQ(part->setScale(0.5), S_OK);
  KyGeMatrix3d moved;
  moved(1, 3) = 4;
  EXPECT_EQ(part->setMatrix(moved), S_OK);

  EXPECT_EQ(part->getLinks().GetSize(), 1);
  EXPECT_EQ(part->getEndMarker(), KYPART_MARKER_DOWN);
  EXPECT_EQ(part->getFlags(), KYPART_FLAG_CHANGED);
  EXPECT_EQ(part->getScale(), 0.5);
  KyGeMatrix3d matrix;
  part->getMatrix(matrix);
  EXPECT_EQ(matrix(1, 3), 4);
  KyrStringW view;
  part->getViewName(view);
  EXPECT_TRUE(view == u"Fill");
}

// The drawing lists live in the object, are kept through its image, and every access is
// recorded; bindObjectId is recorded with the list's size.
TEST_F(PartObject, DrawingListsInPlaceAndThroughTheImage) {
  const kyrWorkID id = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject, {});
  MObjPtr<IKyObject> object;
  ASSERT_EQ(gpKyObjManager->getObject(object, id), S_OK);
  PartPtr part(static_cast<IKyObject*>(object));
  ASSERT_TRUE(static_cast<bool>(part));
  EXPECT_EQ(part->getEntityGeometry().GetSize(), 0);
  EXPECT_EQ(part->getGeometry().GetSize(), 0);
  EXPECT_EQ(part->getOutlines().GetSize(), 0);
  EXPECT_EQ(part->getGripPoints().GetSize(), 0);
  KyrEntityGeometry line;
  line.setLine(KyGePoint3d(0, 0, 0), KyGePoint3d(5, 0, 0));
  line.setColor(7);
  part->getGeometry().Add(line);
  part->getEntityGeometry().Add(line);
  part->getGripPoints().Add(KyGePoint3d(1, 2, 3));
  part->getOutlines().Add(line);
  kytyp::ClearHostCalls();
  // -1: the drawing is made anew, and the outlines with it.
  EXPECT_EQ(part->update(-1), S_OK);
  EXPECT_EQ(part->getOutlines().GetSize(), 0);
  EXPECT_EQ(gpKyObjManager->bindObjectId(part->getGeometry(), object), S_OK);
  const std::vector<kytyp::HostCall> calls = kytyp::TakeHostCalls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].call, "IKyPartObject::update");
  EXPECT_EQ(calls[0].args[1], u"-1");
  EXPECT_EQ(calls[3].call, "IKyObjManager::bindObjectId");
  EXPECT_EQ(calls[3].args[0], u"1");

  const std::optional<kytyp::EntityImage> image = kytyp::HostObjectImage(id);
  ASSERT_TRUE(image && image->part);
  ASSERT_EQ(image->part->geometry.size(), 1u);
  EXPECT_EQ(image->part->geometry[0], line);
  ASSERT_EQ(image->part->grips.size(), 1u);
  EXPECT_EQ(image->part->grips[0].z, 3);
  // An edit of the image leaves the lists as they were.
  ASSERT_TRUE(kytyp::EditHostObject(id, [](kytyp::EntityImage& edited) { edited.part->scale = 2; }));
  EXPECT_EQ(part->getGeometry().GetSize(), 1);
  EXPECT_EQ(part->getEntityGeometry().GetSize(), 1);
  EXPECT_EQ(part->getGripPoints().GetSize(), 1);
}

TEST_F(PartObject, SetParamReplacesTheLastOfTheNameOrAdds) {
  MObjPtr<IKyObject> object;
  PartPtr part = Created(object);
  EntityParam p;
  p.SetName(u"rDn");
  p.SetDouble(20);
  EXPECT_EQ(part->setParam(p), S_OK);
  p.SetDouble(25);
  EXPECT_EQ(part->setParam(p), S_OK);
  EntityParam q;
  q.SetName(u"strTheName");
  q.SetText(u"Pipe");
  EXPECT_EQ(part->setParam(q), S_OK);
  EXPECT_EQ(part->setParam(EntityParam()), E_INVALIDARG);
  KyrNamedValueList params;
  part->getParams(params, 1);
  ASSERT_EQ(params.GetSize(), 2);
  EXPECT_EQ(params[0].m_dValue, 25);
  EXPECT_TRUE(params[1].m_strText == u"Pipe");
  // The parameter object interface reads the same list; connections are the links.
  MComQIPtr<IKyParamObject, &IID_IKyParamObject> paramObject(static_cast<IKyObject*>(object));
  ASSERT_TRUE(static_cast<bool>(paramObject));
  kyrWorkIDArray ids;
  ids.Add(kyrGenerateWorkID());
  paramObject->connectObjects(ids, 0, KyrNamedValueList());
  EXPECT_EQ(part->getLinks().GetSize(), 1);
}

TEST_F(PartObject, CallsAreRecorded) {
  MObjPtr<IKyObject> object;
  PartPtr part = Created(object);
  kytyp::ClearHostCalls();
  part->getScale();
  part->setViewName(u"Front");
  part->getExData();
  const std::vector<kytyp::HostCall> calls = kytyp::TakeHostCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].call, "IKyPartObject::getScale");
  EXPECT_EQ(calls[1].call, "IKyPartObject::setViewName");
  EXPECT_EQ(calls[1].args[1], u"\"Front\"");
  EXPECT_EQ(calls[2].call, "IKyPartObject::getExData");
}

// The fields go into the document's image and come back from it.
TEST_F(PartObject, FieldsSurviveTheDocumentImage) {
  const kyrWorkID id = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject, {});
  {
    MObjPtr<IKyObject> object;
    gpKyObjManager->getObject(object, id);
    PartPtr part(static_cast<IKyObject*>(object));
    part->setPlacement({1, 2, 3}, {0, 1, 0}, {-1, 0, 0});
    part->getExData().Add(7);
    part->getLinks().Add(id);
    part->getEndMarker() = KYPART_MARKER_UP;
    part->setViewName(u"V-2");
    part->setScale(3);
  }
  kytyp::DocumentImage image;
  ASSERT_TRUE(kytyp::ExportDocument(*kytyp::ActiveDocument(), image));
  ASSERT_EQ(image.entities.size(), 1u);
  const kytyp::EntityImage& stored = image.entities[0];
  ASSERT_TRUE(stored.part.has_value());
  EXPECT_EQ(stored.part->origin[2], 3);
  EXPECT_EQ(stored.part->normal[0], -1);
  EXPECT_EQ(stored.part->endMarker, KYPART_MARKER_UP);
  EXPECT_EQ(stored.part->viewName, u"V-2");
  EXPECT_EQ(stored.part->scale, 3);
  EXPECT_EQ(stored.extData, std::vector<BYTE>{7});
  ASSERT_EQ(stored.connections.size(), 1u);

  kytyp::CloseAllDocuments();
  kytyp::ImportDocument(image);
  MObjPtr<IKyObject> object;
  gpKyObjManager->getObject(object, id);
  PartPtr part(static_cast<IKyObject*>(object));
  ASSERT_TRUE(static_cast<bool>(part));
  EXPECT_EQ(part->getScale(), 3);
  EXPECT_EQ(part->getEndMarker(), KYPART_MARKER_UP);
  EXPECT_EQ(part->getExData().GetSize(), 1);
  // A stored part without its fields (an older file) takes the defaults.
  image.entities[0].part.reset();
  kytyp::CloseAllDocuments();
  kytyp::ImportDocument(image);
  gpKyObjManager->getObject(object, id);
  part = static_cast<IKyObject*>(object);
  EXPECT_EQ(part->getScale(), 1);
  EXPECT_EQ(part->getEndMarker(), 0u);
}

} // namespace

namespace {

// ---- The connection list and opening for writing ----

class PartConnections : public PartObject {
protected:
  static kyrWorkID Add(std::initializer_list<kyrWorkID> links) {
    const kyrWorkID id = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject, {});
    PartPtr part = Part(id);
    for (const kyrWorkID& link : links)
      part->getLinks().Add(link);
    return id;
  }
  static PartPtr Part(const kyrWorkID& id) {
    MObjPtr<IKyObject> object;
    gpKyObjManager->getObject(object, id);
    return PartPtr(static_cast<IKyObject*>(object));
  }
  struct Entry {
    kyrWorkID first, second;
    int flags;
  };
  static std::vector<Entry> Entries(const kyrWorkID& id) {
    KyrArray<ParamObjectConnection> list;
    // What the list held before goes.
    list.Add(ParamObjectConnection());
    EXPECT_EQ(Part(id)->getDependents(list), S_OK);
    std::vector<Entry> entries;
    for (int i = 0; i < list.GetSize(); ++i)
      entries.push_back({list[i].m_object1, list[i].m_object2, list[i].m_flags});
    return entries;
  }
  static void ExpectEntries(const std::vector<Entry>& got, const std::vector<Entry>& expected) {
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_TRUE(got[i].first == expected[i].first);
      EXPECT_TRUE(got[i].second == expected[i].second);
      EXPECT_EQ(got[i].flags, expected[i].flags);
    }
  }
};

// A pipe between two fittings, a nipple on the pipe and a nut on the nipple, a part on
// both the nut and the pipe, a ring of two parts hanging from the pipe, and a part on a
// fitting only: the pipe's own links first, then its dependents ring by ring.
TEST_F(PartConnections, OwnLinksThenDependentsNearestFirst) {
  const kyrWorkID f1 = Add({}), f2 = Add({});
  const kyrWorkID pipe = Add({f1, kyrWorkID(), f2});
  const kyrWorkID bId = kyrGenerateWorkID();
  // The nut is added before the nipple it hangs on: the order of the document does not
  // make it nearer.
  const kyrWorkID nut = Add({});
  const kyrWorkID nipple = Add({pipe});
  Part(nut)->getLinks().Add(nipple);
  const kyrWorkID both = Add({nut, pipe});
  const kyrWorkID a = Add({pipe, bId});
  const kyrWorkID b = kytyp::AddHostObject(bId, CLSID_KyPartObject, {});
  Part(b)->getLinks().Add(a);
  Add({f1});
  constexpr int D = KYPART_CONNECTION_DEPENDENT;
  ExpectEntries(
      Entries(pipe),
      {{pipe, f1, 0}, {pipe, f2, 0}, {nipple, pipe, D}, {both, pipe, D}, {a, pipe, D}, {nut, nipple, D}, {b, a, D}});
  // A fitting's dependents are everything that hangs on the pipe, and the part on it.
  EXPECT_EQ(Entries(f1).size(), 7u);

  // An erased part takes its place in the others' lists with it.
  ASSERT_EQ(gpKyObjManager->eraseObjectById(nipple), S_OK);
  ExpectEntries(Entries(pipe), {{pipe, f1, 0}, {pipe, f2, 0}, {both, pipe, D}, {a, pipe, D}, {b, a, D}});
}

TEST_F(PartConnections, PartInNoDocumentHasItsOwnLinksOnly) {
  const kyrWorkID other = Add({});
  MObjPtr<IKyObject> object;
  PartPtr part = Created(object);
  part->getLinks().Add(other);
  KyrArray<ParamObjectConnection> list;
  EXPECT_EQ(part->getDependents(list), S_OK);
  ASSERT_EQ(list.GetSize(), 1);
  EXPECT_TRUE(list[0].m_object2 == other);
  EXPECT_EQ(list[0].m_flags, 0);
}

TEST_F(PartConnections, WriteEnabledIsRecordedAndCanFail) {
  const kyrWorkID id = Add({});
  kytyp::ClearHostCalls();
  EXPECT_EQ(Part(id)->writeEnabled(0), S_OK);
  kytyp::FailCall("IKyPartObject::writeEnabled", 1, E_ACCESSDENIED);
  EXPECT_EQ(Part(id)->writeEnabled(0), E_ACCESSDENIED);
  std::vector<kytyp::HostCall> calls;
  for (const kytyp::HostCall& c : kytyp::TakeHostCalls())
    if (c.call == "IKyPartObject::writeEnabled")
      calls.push_back(c);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].args.at(1), u"0x0");
}

} // namespace
