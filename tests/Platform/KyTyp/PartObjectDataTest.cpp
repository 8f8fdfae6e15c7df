// The part object's exchanges with the rest of the host: the data it takes from a template
// (a browser node's parameter set or another part), its script events, its whole state as
// one chunk of the host stream (round trip, the chunk's header read by hand, and every bad
// input refused with the part left as it was), moves by a matrix, the id it gets when it
// is added, the failure switch of the host's operations, and a missing bitmap.

#include <KyCore.h>
#include <KyManagers.h>
#include <KyPartObject.h>
#include <KyTypHostParts.h>
#include <KyrGeometry.h>
#include <KyrPtr.h>
#include <KyrStream.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using PartPtr = MComQIPtr<IKyPartObject, &IID_IKyPartObject>;
using StreamPtr = MComQIPtr<IKyrStream, &IID_IKyrStream>;

kytyp::ParamImage Num(const char16_t* name, double value) {
  kytyp::ParamImage p;
  p.name = name;
  p.number = value;
  return p;
}

class PartData : public ::testing::Test {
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
  // A part of the document with a bit of everything.
  static kyrWorkID Full() {
    kytyp::ParamImage text;
    text.name = u"strTheName";
    text.type = KYRPARAM_TEXT;
    text.text = u"Nipple";
    kytyp::ParamImage wp;
    wp.name = u"WP1";
    wp.type = KYRPARAM_POINT_DIRECTION;
    wp.point[0] = 1, wp.point[1] = 2, wp.point[2] = 3;
    wp.vector[2] = -1;
    wp.extra = 7;
    const kyrWorkID id = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject, {text, Num(u"rDn", 20), wp});
    kytyp::EditHostObject(id, [](kytyp::EntityImage& image) {
      image.connections = {kyrGenerateWorkID(), kyrWorkID(), kyrGenerateWorkID()};
      image.extData = {1, 2, 3, 0, 255};
      kytyp::PartImage part;
      part.origin[0] = 10, part.origin[1] = 20, part.origin[2] = 30;
      part.direction[0] = 0, part.direction[1] = 1;
      part.normal[0] = -1, part.normal[1] = 0;
      part.endMarker = 0x40000;
      part.viewName = u"Section view";
      part.flags = 0x2021;
      part.scale = 2.5;
      part.matrix[3] = 100;
      image.part = part;
    });
    return id;
  }
  static PartPtr Part(const kyrWorkID& id) {
    MObjPtr<IKyObject> object;
    gpKyObjManager->getObject(object, id);
    return PartPtr(static_cast<IKyObject*>(object));
  }
  static std::vector<BYTE> Saved(const kyrWorkID& id) {
    StreamPtr stream;
    EXPECT_EQ(kyrCreateStream(stream, 0), S_OK);
    EXPECT_EQ(Part(id)->SaveData(stream), S_OK);
    std::vector<BYTE> bytes;
    EXPECT_EQ(kytyp::StreamGetBytes(stream, bytes), S_OK);
    return bytes;
  }
  // Loads the bytes into the part; the answer.
  static HRESULT Load(const kyrWorkID& id, const std::vector<BYTE>& bytes) {
    StreamPtr stream;
    EXPECT_EQ(kyrCreateStream(stream, 0), S_OK);
    EXPECT_EQ(kytyp::StreamSetBytes(stream, bytes.data(), bytes.size()), S_OK);
    return Part(id)->LoadData(stream, 0);
  }
  // What a load may change of a part.
  static void ExpectSameState(const kyrWorkID& a, const kyrWorkID& b) {
    const kytyp::EntityImage x = *kytyp::HostObjectImage(a), y = *kytyp::HostObjectImage(b);
    EXPECT_EQ(x.params, y.params);
    EXPECT_EQ(x.connections, y.connections);
    EXPECT_EQ(x.extData, y.extData);
    EXPECT_EQ(x.part, y.part);
  }
  static kyrWorkID Empty() { return kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject, {}); }
};

// ---- The stream ----

TEST_F(PartData, SaveThenLoadGivesTheSameState) {
  const kyrWorkID source = Full();
  const kyrWorkID target = Empty();
  ASSERT_EQ(Load(target, Saved(source)), S_OK);
  ExpectSameState(source, target);
}

// The chunk's header by the stream's documented encoding: tag 0x0B, major 1, minor 1, the
// body's length, then the parameter count as an int field (tag 0x01) of 3; the body ends
// with the local working planes flag as an int field (0 for a part made by hand).
TEST_F(PartData, StateIsOneChunkOfMajorOne) {
  const std::vector<BYTE> bytes = Saved(Full());
  ASSERT_GT(bytes.size(), 14u);
  EXPECT_EQ(bytes[0], 0x0B);
  EXPECT_EQ(bytes[1] | bytes[2] << 8, 1);
  EXPECT_EQ(bytes[3] | bytes[4] << 8, 1);
  EXPECT_EQ(std::vector<BYTE>(bytes.end() - 5, bytes.end()), (std::vector<BYTE>{0x01, 0, 0, 0, 0}));
  uint32_t length = 0;
  std::memcpy(&length, &bytes[5], 4);
  EXPECT_EQ(length, bytes.size() - 9);
  EXPECT_EQ(bytes[9], 0x01);
  EXPECT_EQ(bytes[10], 3);
}

// A state built byte by byte from the stream's documented encoding (the seed of the fuzz
// target, made by a script of its own, minor 0): it reads to the fields it spells out, and
// the part writes it back to the same bytes as minor 1 with the flag of a part whose working
// planes are world coordinates.
TEST_F(PartData, HandBuiltStateReadsAndWritesBackTheSame) {
  std::ifstream in(std::string(KY_SOURCE_DIR) + "/fuzz/corpus/fuzz_part_object_stream/state_full", std::ios::binary);
  const std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(bytes.empty());
  const kyrWorkID id = Empty();
  ASSERT_EQ(Load(id, bytes), S_OK);
  const kytyp::EntityImage image = *kytyp::HostObjectImage(id);
  ASSERT_EQ(image.params.size(), 3u);
  EXPECT_EQ(image.params[0].name, u"strTheName");
  EXPECT_EQ(image.params[0].text, u"Nipple");
  EXPECT_EQ(image.params[1].type, KYRPARAM_POINT_DIRECTION);
  EXPECT_EQ(image.params[1].point[2], 3.0);
  EXPECT_EQ(image.params[1].vector[2], -1.0);
  EXPECT_EQ(image.params[1].extra, 7);
  EXPECT_EQ(image.params[2].number, 20.0);
  ASSERT_EQ(image.connections.size(), 2u);
  EXPECT_EQ(image.connections[0].id.Data1, 0x03020100u);
  EXPECT_EQ(image.connections[0].subId, -1);
  EXPECT_EQ(image.extData, (std::vector<BYTE>{1, 2, 3, 0, 255}));
  EXPECT_EQ(image.part->origin[1], 20.0);
  EXPECT_EQ(image.part->direction[1], 1.0);
  EXPECT_EQ(image.part->normal[0], -1.0);
  EXPECT_EQ(image.part->endMarker, 0x40000u);
  EXPECT_EQ(image.part->viewName, u"Section view");
  EXPECT_EQ(image.part->flags, 0x2021u);
  EXPECT_EQ(image.part->scale, 2.5);
  EXPECT_FALSE(image.part->localPorts);
  std::vector<BYTE> minor1 = bytes;
  ASSERT_EQ(minor1[3], 0);
  minor1[3] = 1;
  const BYTE flag[] = {0x01, 0x00, 0x00, 0x00, 0x00};
  minor1.insert(minor1.end(), std::begin(flag), std::end(flag));
  const uint32_t length = static_cast<uint32_t>(minor1.size() - 9);
  std::memcpy(&minor1[5], &length, 4);
  EXPECT_EQ(Saved(id), minor1);
}

// A later minor number may append fields: they are skipped.
TEST_F(PartData, TrailingFieldsOfALaterMinorAreSkipped) {
  std::vector<BYTE> bytes = Saved(Full());
  bytes[3] = 2;                                        // minor 2
  const BYTE extra[] = {0x01, 0x2A, 0x00, 0x00, 0x00}; // one more int field
  bytes.insert(bytes.end(), std::begin(extra), std::end(extra));
  uint32_t length = static_cast<uint32_t>(bytes.size() - 9);
  std::memcpy(&bytes[5], &length, 4);
  const kyrWorkID target = Empty();
  ASSERT_EQ(Load(target, bytes), S_OK);
  EXPECT_EQ(kytyp::HostObjectImage(target)->extData, (std::vector<BYTE>{1, 2, 3, 0, 255}));
}

TEST_F(PartData, BadStreamsAreRefusedAndChangeNothing) {
  const std::vector<BYTE> good = Saved(Full());
  auto with = [&](size_t at, std::vector<BYTE> patch) {
    std::vector<BYTE> bytes = good;
    std::copy(patch.begin(), patch.end(), bytes.begin() + static_cast<long>(at));
    return bytes;
  };
  const struct {
    const char* name;
    std::vector<BYTE> bytes;
    HRESULT answer;
  } cases[] = {
      {"empty", {}, KYRSTM_E_END},
      {"a newer major", with(1, {2, 0}), KYPART_E_NEWER_VERSION},
      {"major 0", with(1, {0, 0}), KYRSTM_E_CORRUPT},
      {"a negative parameter count", with(10, {0xFF, 0xFF, 0xFF, 0xFF}), KYRSTM_E_CORRUPT},
      {"more parameters than the chunk holds", with(10, {0xFF, 0xFF, 0xFF, 0x7F}), KYRSTM_E_TYPE},
      {"a chunk longer than the data", with(5, {0xFF, 0xFF, 0x00, 0x00}), KYRSTM_E_END},
      {"a text where the count should be", with(9, {0x04}), KYRSTM_E_TYPE},
      {"not a chunk", with(0, {0x01}), KYRSTM_E_TYPE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const kyrWorkID target = Full();
    const kytyp::EntityImage before = *kytyp::HostObjectImage(target);
    EXPECT_EQ(Load(target, c.bytes), c.answer);
    const kytyp::EntityImage after = *kytyp::HostObjectImage(target);
    EXPECT_EQ(after.params, before.params);
    EXPECT_EQ(after.connections, before.connections);
    EXPECT_EQ(after.extData, before.extData);
    EXPECT_EQ(after.part, before.part);
  }
}

// Cut at every length, the chunk is refused with an error and the part stays as it was.
TEST_F(PartData, EveryTruncationIsRefused) {
  const std::vector<BYTE> good = Saved(Full());
  const kyrWorkID target = Empty();
  const kytyp::EntityImage before = *kytyp::HostObjectImage(target);
  for (size_t size = 0; size < good.size(); ++size) {
    SCOPED_TRACE(size);
    EXPECT_TRUE(FAILED(Load(target, std::vector<BYTE>(good.begin(), good.begin() + static_cast<long>(size)))));
    EXPECT_EQ(kytyp::HostObjectImage(target)->params, before.params);
    EXPECT_EQ(kytyp::HostObjectImage(target)->part, before.part);
  }
}

// ---- Templates ----

TEST_F(PartData, TakesTheParameterSetOfABrowserNode) {
  kytyp::AddBrowserNode(u"Nipple", kytyp::DbIdFromBits(0x48B2D96B9840AFC7), {Num(u"rDn", 20), Num(u"rL", 35)});
  kytyp::AddBrowserNode(u"Bare", kytyp::DbIdFromBits(0x1234), {});
  kytyp::AddBrowserNode(u"Unset", kytyp::DbIdFromBits(0x5678));
  const struct {
    ULONGLONG node;
    HRESULT answer;
    size_t params;
  } cases[] = {{0x48B2D96B9840AFC7, S_OK, 2}, {0x1234, S_OK, 0}, {0x5678, S_FALSE, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.node);
    const kyrWorkID id = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject, {Num(u"old", 1)});
    MObjPtr<IKyDbNode> node;
    node.Attach(gpKyBrowser->openNodeById(nullptr, kytyp::DbIdFromBits(c.node), 4096));
    ASSERT_TRUE(static_cast<bool>(node));
    EXPECT_EQ(Part(id)->takeData(node), c.answer);
    EXPECT_EQ(kytyp::HostObjectImage(id)->params.size(), c.params);
  }
}

// A part made from a catalogue node keeps its working planes in its own axes: its lists hand
// them out in world coordinates where it stands and take world coordinates back; a copy
// through the stream (at another placement) does the same. Part at (100, 0, 0) turned a
// quarter about Z: WP1 (40, 0, 0) facing +X lies at (100, 40, 0) facing +Y.
TEST_F(PartData, WorkingPlanesOfACataloguePartFollowItsPlacement) {
  kytyp::ParamImage wp;
  wp.name = u"WP1";
  wp.type = KYRPARAM_POINT_DIRECTION;
  wp.point[0] = 40;
  wp.vector[0] = 1;
  kytyp::ParamImage wp12 = wp;
  wp12.name = u"WP12";
  kytyp::ParamImage other = wp;
  other.name = u"WPX";
  kytyp::AddBrowserNode(u"Elbow", kytyp::DbIdFromBits(0x4001), {wp, wp12, other});
  const kyrWorkID id = Empty();
  MObjPtr<IKyDbNode> node;
  node.Attach(gpKyBrowser->openNodeById(nullptr, kytyp::DbIdFromBits(0x4001), 4096));
  ASSERT_EQ(Part(id)->takeData(node), S_OK);
  ASSERT_EQ(Part(id)->setPlacement(KyGePoint3d(100, 0, 0), KyGeVector3d(0, 1, 0), KyGeVector3d(-1, 0, 0)), S_OK);
  auto expectPlane = [](const EntityParamArray& list, const WCHAR* name, const KyGePoint3d& at,
                        const KyGeVector3d& facing) {
    EntityParam p;
    ASSERT_TRUE(list.Lookup(name, p));
    EXPECT_TRUE(p.m_point.isEqualTo(at, KyGeTol(1e-9, 1e-9))) << p.m_point.x << " " << p.m_point.y;
    EXPECT_TRUE(p.m_vector.isEqualTo(facing, KyGeTol(1e-9, 1e-9)));
  };
  EntityParamArray list;
  ASSERT_EQ(Part(id)->getParameters(list, 0), S_OK);
  expectPlane(list, u"WP1", KyGePoint3d(100, 40, 0), KyGeVector3d(0, 1, 0));
  expectPlane(list, u"WP12", KyGePoint3d(100, 40, 0), KyGeVector3d(0, 1, 0));
  expectPlane(list, u"WPX", KyGePoint3d(40, 0, 0), KyGeVector3d(1, 0, 0)); // no working plane
  // Written back as read, nothing moves; a plane written in world coordinates is kept locally.
  ASSERT_EQ(Part(id)->setParameters(list, 1), S_OK);
  EXPECT_EQ(kytyp::HostObjectImage(id)->params[0].point[0], 40.0);
  EXPECT_NEAR(kytyp::HostObjectImage(id)->params[0].point[1], 0.0, 1e-12);
  EXPECT_TRUE(kytyp::HostObjectImage(id)->part->localPorts);

  // The copy through the stream, moved a quarter turn further about Z through (100, 0, 0).
  const kyrWorkID copy = Empty();
  ASSERT_EQ(Load(copy, Saved(id)), S_OK);
  EXPECT_TRUE(kytyp::HostObjectImage(copy)->part->localPorts);
  KyGeMatrix3d turn = KyGeMatrix3d::rotation(3.14159265358979323846 / 2, KyGeVector3d(0, 0, 1), KyGePoint3d(100, 0, 0));
  ASSERT_EQ(Part(copy)->transformBy(turn), S_OK);
  ASSERT_EQ(Part(copy)->getParameters(list, 0), S_OK);
  expectPlane(list, u"WP1", KyGePoint3d(60, 0, 0), KyGeVector3d(-1, 0, 0));
}

// A part made in one size only keeps that size whatever is written into its first list; other
// values and the second list take what is written. A reset forgets the names.
TEST_F(PartData, AFixedSizeStaysWhatItIs) {
  const kyrWorkID id = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject, {Num(u"rDnE1", 12), Num(u"rL", 35)});
  kytyp::SetFixedPartParams({u"rDnE1"});
  EntityParamArray list;
  ASSERT_EQ(Part(id)->getParameters(list, 0), S_OK);
  list[0].SetDouble(10);
  list[1].SetDouble(40);
  ASSERT_EQ(Part(id)->setParameters(list, 1), S_OK);
  EXPECT_EQ(kytyp::HostObjectImage(id)->params[0].number, 12.0);
  EXPECT_EQ(kytyp::HostObjectImage(id)->params[1].number, 40.0);
  kytyp::SetFixedPartParams({});
  ASSERT_EQ(Part(id)->setParameters(list, 1), S_OK);
  EXPECT_EQ(kytyp::HostObjectImage(id)->params[0].number, 10.0);
}

// A part made from a database element follows the element's table. Table of element 0x4261
// (columns Dn, s, wpEnd): 45 2.5 (0,0,50 along Z); 57 3 (0,0,80 along X); 57 4 (0,0,99
// along Y). Its template set: Dn 45, s 2.5, wpEnd as row 1, rL 10 (no column).
TEST_F(PartData, APartMadeFromAnElementFollowsItsTable) {
  ASSERT_TRUE(kytyp::AddDbFolder(u"Bends", u"Bends", 0));
  kytyp::DbElementImage element;
  element.id = 0x4261;
  element.folder = u"Bends";
  element.name = u"Bend 57";
  ASSERT_TRUE(kytyp::AddDbElement(element));
  const auto plane = [](double z, double dx, double dy, double dz) {
    kytyp::ParamImage p;
    p.name = u"wpEnd";
    p.type = KYRPARAM_POINT_DIRECTION;
    p.point[2] = z;
    p.vector[0] = dx, p.vector[1] = dy, p.vector[2] = dz;
    return p;
  };
  const auto cellText = [](const char16_t* text) {
    kytyp::DbCell c;
    c.isText = true;
    c.text = text;
    return c;
  };
  const auto cellNumber = [](double value) {
    kytyp::DbCell c;
    c.number = value;
    return c;
  };
  ASSERT_TRUE(kytyp::SetDbElementParams(0x4261, {Num(u"Dn", 45), Num(u"s", 2.5), plane(50, 0, 0, 1), Num(u"rL", 10)}));
  ASSERT_TRUE(kytyp::AddDbTable(0x4261, 3));
  ASSERT_TRUE(kytyp::AddDbTableRow(0x4261, {cellNumber(45), cellNumber(2.5), cellText(u"pointdir:0,0,50,0,0,1")}));
  ASSERT_TRUE(kytyp::AddDbTableRow(0x4261, {cellNumber(57), cellNumber(3), cellText(u"pointdir:0,0,80,1,0,0")}));
  ASSERT_TRUE(kytyp::AddDbTableRow(0x4261, {cellNumber(57), cellNumber(4), cellText(u"pointdir:0,0,99,0,1,0")}));
  ASSERT_TRUE(kytyp::SetDbTableColumns(0x4261, {u"Dn", u"s", u"wpEnd"}));

  const std::vector<kytyp::ParamImage> start = {Num(u"Dn", 45), Num(u"s", 2.5), plane(50, 0, 0, 1), Num(u"rL", 10)};
  const struct {
    const char* what;
    const char16_t* name;
    double value;
    std::vector<kytyp::ParamImage> expected;
  } cases[] = {
      {"Dn 57.00005: the first row of 57",
       u"Dn",
       57.00005,
       {Num(u"Dn", 57), Num(u"s", 3), plane(80, 1, 0, 0), Num(u"rL", 10)}},
      {"Dn 57.0002: no row, the parameter stays", u"Dn", 57.0002, start},
      {"s 4: the row holding it", u"s", 4, {Num(u"Dn", 57), Num(u"s", 4), plane(99, 0, 1, 0), Num(u"rL", 10)}},
      {"rL: no column, an ordinary write",
       u"rL",
       12,
       {Num(u"Dn", 45), Num(u"s", 2.5), plane(50, 0, 0, 1), Num(u"rL", 12)}},
  };
  MObjPtr<IKyDbNode> node;
  node.Attach(gpKyBrowser->openNodeById(nullptr, kytyp::DbIdFromBits(0x4261), 0));
  ASSERT_TRUE(static_cast<bool>(node));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (int way = 0; way < 2; ++way) {
      const kyrWorkID id = Empty();
      ASSERT_EQ(Part(id)->takeData(node), S_OK);
      EntityParam written;
      written.m_strName = c.name;
      written.SetDouble(c.value);
      if (way == 0) {
        EXPECT_EQ(Part(id)->setParam(written), S_OK);
      } else {
        EntityParamArray list;
        list.Add(written);
        EXPECT_EQ(Part(id)->setParameters(list, 1), S_OK);
      }
      EXPECT_EQ(kytyp::HostObjectImage(id)->params, c.expected) << (way ? "setParameters" : "setParam");
    }
  }

  // The second list and a part not made from the element take the value as written.
  const kyrWorkID made = Empty();
  ASSERT_EQ(Part(made)->takeData(node), S_OK);
  EntityParamArray list;
  EntityParam dn;
  dn.m_strName = u"Dn";
  dn.SetDouble(57.0002);
  list.Add(dn);
  EXPECT_EQ(Part(made)->setParameters(list, 2), S_OK);
  EXPECT_EQ(kytyp::HostObjectImage(made)->part->secondParams, std::vector<kytyp::ParamImage>{Num(u"Dn", 57.0002)});
  EXPECT_EQ(kytyp::HostObjectImage(made)->params, start);
  const kyrWorkID loose = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject, {Num(u"Dn", 45)});
  EXPECT_EQ(Part(loose)->setParam(dn), S_OK);
  EXPECT_EQ(kytyp::HostObjectImage(loose)->params, std::vector<kytyp::ParamImage>{Num(u"Dn", 57.0002)});
}

TEST_F(PartData, TakesAnotherPartsDataButKeepsItsPlaceAndLinks) {
  const kyrWorkID source = Full();
  const kyrWorkID target = Empty();
  const kytyp::EntityImage before = *kytyp::HostObjectImage(target);
  EXPECT_EQ(Part(target)->takeData(Part(source)), S_OK);
  const kytyp::EntityImage s = *kytyp::HostObjectImage(source), t = *kytyp::HostObjectImage(target);
  EXPECT_EQ(t.params, s.params);
  EXPECT_EQ(t.extData, s.extData);
  EXPECT_EQ(t.part->viewName, u"Section view");
  EXPECT_EQ(t.part->scale, 2.5);
  EXPECT_EQ(t.connections, before.connections);
  EXPECT_EQ(t.part->origin[0], 0.0);
  EXPECT_EQ(t.part->flags, 0u);
  EXPECT_EQ(Part(target)->takeData(nullptr), E_POINTER);
  MObjPtr<IKyObject> registry;
  gpKyObjManager->createObject(registry, CLSID_KyCalculatorRegistry, 0);
  EXPECT_EQ(Part(target)->takeData(static_cast<IKyObject*>(registry)), E_INVALIDARG);
}

TEST_F(PartData, ScriptEventsAreRecorded) {
  const kyrWorkID id = Empty();
  EntityParamArray params;
  params.Add(EntityParam());
  params.Add(EntityParam());
  kytyp::ClearHostCalls();
  EXPECT_EQ(Part(id)->fireScriptEvent(u"OnChangeParameters", &params, 0x1FF), S_OK);
  const std::vector<kytyp::HostCall> calls = kytyp::TakeHostCalls();
  bool found = false;
  for (const kytyp::HostCall& call : calls)
    if (call.call == "IKyPartObject::fireScriptEvent") {
      found = true;
      EXPECT_EQ(call.args[1], u"\"OnChangeParameters\"");
      EXPECT_EQ(call.args[2], u"2");
      EXPECT_EQ(call.args[3], u"0x1FF");
    }
  EXPECT_TRUE(found);
}

// ---- Moves and ids ----

// A quarter turn about Z and a shift of (100, 0, 0): (10, 20, 30) goes to (80, 10, 30), X
// (0, 1, 0) to (-1, 0, 0), Y (-1, 0, 0) to (0, -1, 0); the matrix is applied after the
// part's own (a shift of 100 along X), so the part's X origin lands on (100, 100, 0).
TEST_F(PartData, TransformMovesThePlacementAndTheMatrix) {
  const kyrWorkID id = Full();
  KyGeMatrix3d turn;
  turn(0, 0) = 0, turn(0, 1) = -1, turn(1, 0) = 1, turn(1, 1) = 0, turn(0, 3) = 100;
  ASSERT_EQ(Part(id)->transformBy(turn), S_OK);
  const kytyp::PartImage part = *kytyp::HostObjectImage(id)->part;
  EXPECT_NEAR(part.origin[0], 80, 1e-12);
  EXPECT_NEAR(part.origin[1], 10, 1e-12);
  EXPECT_NEAR(part.origin[2], 30, 1e-12);
  EXPECT_NEAR(part.direction[0], -1, 1e-12);
  EXPECT_NEAR(part.direction[1], 0, 1e-12);
  EXPECT_NEAR(part.normal[0], 0, 1e-12);
  EXPECT_NEAR(part.normal[1], -1, 1e-12);
  EXPECT_NEAR(part.matrix[3], 100, 1e-12); // row 0: -y + 100
  EXPECT_NEAR(part.matrix[7], 100, 1e-12); // row 1: x (the part's own 100)
}

TEST_F(PartData, AddedPartAnswersItsDocumentId) {
  MObjPtr<IKyObject> object;
  ASSERT_EQ(gpKyObjManager->createObject(object, CLSID_KyPartObject, 0), S_OK);
  EXPECT_TRUE(kyrIsNullWorkID(object->getWorkId()));
  ASSERT_EQ(gpKyObjManager->addObject(object), S_OK);
  const kyrWorkID id = object->getWorkId();
  EXPECT_FALSE(kyrIsNullWorkID(id));
  MObjPtr<IKyObject> found;
  gpKyObjManager->getObject(found, id);
  EXPECT_EQ(static_cast<IKyObject*>(found), static_cast<IKyObject*>(object));
}

// ---- Parameters read from a stream ----

// A part and the host's other parametric objects take the parameters of a saved state and
// nothing else of it; a stream that does not read soundly leaves them as they were.
TEST_F(PartData, ReadParamsTakesOnlyTheParametersOfASavedState) {
  const std::vector<BYTE> good = Saved(Full());
  const kytyp::EntityImage full = *kytyp::HostObjectImage(Full());
  const struct {
    const char* name;
    CLSID classId;
  } kinds[] = {{"a part", CLSID_KyPartObject}, {"another parametric object", GUID{0x5EED, 0, 0, {0}}}};
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    const kyrWorkID target = kytyp::AddHostObject(kyrWorkID(), kind.classId, {Num(u"old", 1)});
    MObjPtr<IKyObject> object;
    gpKyObjManager->getObject(object, target);
    MComQIPtr<IKyParamObject, &IID_IKyParamObject> params(static_cast<IKyObject*>(object));
    ASSERT_NE(static_cast<IKyParamObject*>(params), nullptr);
    StreamPtr stream;
    ASSERT_EQ(kyrCreateStream(stream, 0), S_OK);
    std::vector<BYTE> cut(good.begin(), good.end() - 1);
    ASSERT_EQ(kytyp::StreamSetBytes(stream, cut.data(), cut.size()), S_OK);
    EXPECT_EQ(params->readParams(stream), KYRSTM_E_END);
    EXPECT_EQ(kytyp::HostObjectImage(target)->params, std::vector<kytyp::ParamImage>{Num(u"old", 1)});
    EXPECT_EQ(params->readParams(nullptr), E_POINTER);
    ASSERT_EQ(kytyp::StreamSetBytes(stream, good.data(), good.size()), S_OK);
    kytyp::ClearHostCalls();
    EXPECT_EQ(params->readParams(stream), S_OK);
    const kytyp::EntityImage after = *kytyp::HostObjectImage(target);
    EXPECT_EQ(after.params, full.params);
    EXPECT_TRUE(after.connections.empty());
    EXPECT_TRUE(after.extData.empty());
    if (after.part) {
      EXPECT_EQ(after.part->origin[0], 0.0); // the placement stays
    }
    ASSERT_EQ(kytyp::HostCalls().size(), 1u);
    EXPECT_EQ(kytyp::HostCalls()[0].call, "IKyParamObject::readParams");
    // The failure switch reaches the read and the list query.
    kytyp::FailCall("IKyParamObject::readParams", 1, E_ACCESSDENIED);
    EXPECT_EQ(params->readParams(stream), E_ACCESSDENIED);
    kytyp::FailCall(kind.classId == CLSID_KyPartObject ? "IKyPartObject::getParams" : "IKyParamObject::getParams", 1,
                    E_FAIL);
    KyrNamedValueList list;
    EXPECT_EQ(params->getParams(list, 1), E_FAIL);
    EXPECT_EQ(params->getParams(list, 1), S_OK);
    EXPECT_EQ(list.GetSize(), 3);
  }
}

// ---- The failure switch ----

TEST_F(PartData, TheNthCallFailsOnce) {
  const kyrWorkID id = Empty();
  kytyp::FailCall("IKyPartObject::refresh", 2, E_ACCESSDENIED);
  EXPECT_EQ(Part(id)->refresh(), S_OK);
  EXPECT_EQ(Part(id)->refresh(), E_ACCESSDENIED);
  EXPECT_EQ(Part(id)->refresh(), S_OK);
  // Off again, and forgotten by a reset.
  kytyp::FailCall("IKyObjManager::regenerateAll", 1, E_FAIL);
  kytyp::FailCall("IKyObjManager::regenerateAll", 0, E_FAIL);
  EXPECT_EQ(gpKyObjManager->regenerateAll(), S_OK);
  kytyp::FailCall("IKyObjManager::regenerateAll", 1, E_FAIL);
  kytyp::ResetHost();
  kytyp::NewDocument(u"again");
  EXPECT_EQ(gpKyObjManager->regenerateAll(), S_OK);
}

TEST_F(PartData, AFailingCreationGivesNoObject) {
  kytyp::FailCall("IKyObjManager::createObject", 1, E_OUTOFMEMORY);
  IKyObject* object = reinterpret_cast<IKyObject*>(0x1);
  EXPECT_EQ(gpKyObjManager->createObject(&object, CLSID_KyPartObject, 0), E_OUTOFMEMORY);
  EXPECT_EQ(object, nullptr);
}

// ---- Bitmaps ----

TEST(KyCoreBitmap, MissingBitmapIsNull) {
  EXPECT_EQ(KyCoreLoadBitmap(GetModuleHandleW(nullptr), 1620), nullptr);
  EXPECT_EQ(KyCoreLoadBitmap(nullptr, 1620), nullptr);
}

} // namespace
