// The host stream's geometry fields: points, vectors, geometry items and arrays and
// object id arrays. Their encoding, round trips, and reads of truncated, non-finite,
// unknown and wrongly counted data.

#include <KyTypHost.h>
#include <KyrArray.h>
#include <KyrEntityGeometry.h>
#include <KyrStream.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace geomstream_test {

// One reference to a new stream, released at the end of the scope.
class OwnedStream {
public:
  // Creation is checked with EXPECT because a constructor cannot use gtest's ASSERT macros, which
  // return from the function. If creation leaves p_ null, the destructor's null check skips the
  // release.
  OwnedStream() { EXPECT_EQ(kyrCreateStream(&p_, 0), S_OK); }
  // The destructor gives back one reference, so a copied pointer would be released twice.
  OwnedStream(const OwnedStream&) = delete;
  OwnedStream& operator=(const OwnedStream&) = delete;
  ~OwnedStream() {
    if (p_)
      p_->Release();
  }
  IKyrStream* operator->() const { return p_; }
  // Lends the pointer to calls that take an IKyrStream*, without adding a reference, so it must
  // not be kept beyond this object's scope.
  operator IKyrStream*() const { return p_; }

private:
  IKyrStream* p_ = nullptr;
};

std::vector<BYTE> BytesOf(IKyrStream* stream) {
  std::vector<BYTE> bytes;
  EXPECT_EQ(kytyp::StreamGetBytes(stream, bytes), S_OK);
  return bytes;
}

// Copies the bits into an integer and shifts them out lowest byte first, so the expected bytes do
// not depend on the byte order of the machine. 1.0 has the bits 0x3FF0000000000000 and gives six
// zeros, then F0 3F.
void PushDouble(std::vector<BYTE>& out, double d) {
  uint64_t bits = 0;
  std::memcpy(&bits, &d, sizeof bits);
  for (int k = 0; k < 8; ++k)
    out.push_back(static_cast<BYTE>(bits >> (8 * k)));
}

void PushU32(std::vector<BYTE>& out, uint32_t v) {
  for (int k = 0; k < 4; ++k)
    out.push_back(static_cast<BYTE>(v >> (8 * k)));
}

// The value initialisation zeroes the fields not set here. The last byte of Data4 is set so that
// an encoding that drops or shifts the end of the id is noticed.
kyrWorkID GeomId(uint32_t data1, LONG subId) {
  kyrWorkID id{};
  id.id.Data1 = data1;
  id.id.Data4[7] = 0x5A;
  id.subId = subId;
  return id;
}

// Every stored geometry type, with colour, attributes, visibility and properties.
std::vector<KyrEntityGeometry> StoredItems() {
  // One object is refilled for each entry, and push_back copies it, so later setters do not alter
  // stored entries. The order matters: TruncatedFieldsFailAtEveryCut takes the arc as items[3].
  std::vector<KyrEntityGeometry> items;
  KyrEntityGeometry g;
  items.push_back(g); // no type
  g.setPoint(KyGePoint3d(1, -2, 3.5));
  g.setColor(0x404080);
  items.push_back(g);
  g.setLine(KyGePoint3d(0, 0, 0), KyGePoint3d(100, 0.1, -7));
  g.setAttributes(0x12);
  g.setVisible(false);
  items.push_back(g);
  g.setArc(KyGeCircArc3d(KyGePoint3d(900, 100, 0), KyGeVector3d(0, 0, 1), KyGeVector3d(1, 0, 0), 100, 0.25, 1.5));
  g.setIProperty(KYRGEOM_PROP_TRANSPARENCY, 100);
  // A small key with a negative value stands beside the named property, so the sign of a property
  // value has to survive too.
  g.setIProperty(7, -3);
  items.push_back(g);
  g.setPlane(KyGePoint3d(1, 2, 3), KyGeVector3d(0, 1, 0));
  items.push_back(g);
  g.setCylinder(KyGePoint3d(1, 2, 3), KyGeVector3d(0, 0, 40), 10);
  items.push_back(g);
  g.setCone(KyGePoint3d(1, 2, 3), KyGeVector3d(0, 0, 40), 10, 5);
  items.push_back(g);
  g.setTorus(KyGePoint3d(1, 2, 3), KyGeVector3d(0, 0, 1), 50, 10);
  items.push_back(g);
  g.setSphere(KyGePoint3d(-1, 0, 0), 15);
  items.push_back(g);
  g.setTriangle(KyGePoint3d(0, 0, 0), KyGePoint3d(1, 0, 0), KyGePoint3d(0, 1, 0));
  items.push_back(g);
  g.setArrow(KyGePoint3d(0, 0, 0), KyGeVector3d(25, 0, 0), 25, 5);
  items.push_back(g);
  return items;
}

// The encoding is stored in drawings: these bytes must not change.
TEST(KyrStreamGeometryTest, EncodingOfPointsIdsAndItems) {
  OwnedStream s;
  ASSERT_EQ(s->writePoint(KyGePoint3d(1, 2, 3)), S_OK);
  ASSERT_EQ(s->writeVector(KyGeVector3d(0, 0, -1)), S_OK);
  kyrWorkIDArray ids;
  ids.Add(GeomId(0x01020304, 9));
  ASSERT_EQ(s->writeObjectIdArray(ids), S_OK);
  KyrEntityGeometry point;
  point.setPoint(KyGePoint3d(4, 5, 6));
  point.setColor(0x404080);
  point.setIProperty(259, 100);
  ASSERT_EQ(s->writeGeometry(point), S_OK);
  kyrGeomEntArray array;
  array.Add(KyrEntityGeometry());
  ASSERT_EQ(s->writeGeometryArray(array), S_OK);

  // The expected bytes are put together by hand rather than with the stream, so a change made
  // alike in writer and reader, which a round trip would miss, still fails here.
  std::vector<BYTE> expected = {0x0C};
  for (double d : {1.0, 2.0, 3.0})
    PushDouble(expected, d);
  expected.push_back(0x0D);
  for (double d : {0.0, 0.0, -1.0})
    PushDouble(expected, d);
  expected.push_back(0x10);
  PushU32(expected, 1);
  // The 16 bytes are Data1 lowest byte first, Data2 and Data3 as zeros, then Data4 ending in 0x5A.
  // The sub id follows as four more bytes.
  expected.insert(expected.end(), {0x04, 0x03, 0x02, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x5A});
  PushU32(expected, 9);
  expected.push_back(0x0E);
  PushU32(expected, 1);        // type point
  PushU32(expected, 0x404080); // colour
  PushU32(expected, 0);        // attributes
  expected.push_back(1);       // visible
  for (double d : {4.0, 5.0, 6.0})
    PushDouble(expected, d);
  // The property count comes first, then a 32-bit key and a 32-bit value for the one property.
  PushU32(expected, 1);
  PushU32(expected, 259);
  PushU32(expected, 100);
  expected.push_back(0x0F);
  PushU32(expected, 1);
  // Items in an array carry no 0x0E tag of their own. An item without a type takes 17 bytes: 12
  // zeros for type, colour and attributes, 1 for visible, and a zero property count, with no shape
  // values between.
  expected.insert(expected.end(), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0});
  EXPECT_EQ(BytesOf(s), expected);
}

// Written, read and written again: equal items and equal bytes.
TEST(KyrStreamGeometryTest, EveryStoredKindRoundTrips) {
  const std::vector<KyrEntityGeometry> items = StoredItems();
  OwnedStream first;
  kyrGeomEntArray array;
  for (const KyrEntityGeometry& g : items) {
    ASSERT_EQ(first->writeGeometry(g), S_OK) << g.getType();
    array.Add(g);
  }
  ASSERT_EQ(first->writeGeometryArray(array), S_OK);
  ASSERT_EQ(first->writeGeometryArray(kyrGeomEntArray()), S_OK);
  kyrWorkIDArray ids;
  // The sub ids run -1, 0, 1, so a negative one is covered.
  for (uint32_t k = 0; k < 3; ++k)
    ids.Add(GeomId(k + 1, static_cast<LONG>(k) - 1));
  ASSERT_EQ(first->writeObjectIdArray(ids), S_OK);
  ASSERT_EQ(first->writeObjectIdArray(kyrWorkIDArray()), S_OK);
  ASSERT_EQ(first->writePoint(KyGePoint3d(-0.0, 1e300, -1e-300)), S_OK);
  ASSERT_EQ(first->writeVector(KyGeVector3d(3, 4, 0)), S_OK);

  // What is read from the first stream is written here at once and in the same order, which is
  // what lets the byte comparison at the end hold.
  OwnedStream second;
  for (const KyrEntityGeometry& g : items) {
    KyrEntityGeometry back;
    ASSERT_EQ(first->readGeometry(&back), S_OK);
    EXPECT_TRUE(back == g) << g.getType();
    // Colour and visibility are compared on their own, so the test does not depend on operator==
    // covering them.
    EXPECT_EQ(back.getColor(), g.getColor());
    EXPECT_EQ(back.isVisible(), g.isVisible());
    ASSERT_EQ(second->writeGeometry(back), S_OK);
  }
  kyrGeomEntArray arrayBack;
  arrayBack.Add(KyrEntityGeometry()); // replaced, not appended to
  ASSERT_EQ(first->readGeometryArray(&arrayBack), S_OK);
  ASSERT_EQ(arrayBack.GetSize(), array.GetSize());
  for (int k = 0; k < array.GetSize(); ++k)
    EXPECT_TRUE(arrayBack[k] == array[k]) << k;
  ASSERT_EQ(second->writeGeometryArray(arrayBack), S_OK);
  // arrayBack still holds the items of the first array, so the stored empty array has to clear it.
  ASSERT_EQ(first->readGeometryArray(&arrayBack), S_OK);
  EXPECT_EQ(arrayBack.GetSize(), 0);
  ASSERT_EQ(second->writeGeometryArray(arrayBack), S_OK);

  kyrWorkIDArray idsBack;
  ASSERT_EQ(first->readObjectIdArray(&idsBack), S_OK);
  ASSERT_EQ(idsBack.GetSize(), 3);
  for (int k = 0; k < 3; ++k)
    EXPECT_TRUE(idsBack[k] == ids[k] && idsBack[k].subId == ids[k].subId) << k;
  ASSERT_EQ(second->writeObjectIdArray(idsBack), S_OK);
  ASSERT_EQ(first->readObjectIdArray(&idsBack), S_OK);
  EXPECT_EQ(idsBack.GetSize(), 0);
  ASSERT_EQ(second->writeObjectIdArray(idsBack), S_OK);

  KyGePoint3d p;
  ASSERT_EQ(first->readPoint(&p), S_OK);
  // -0.0 compares equal to 0.0, so only the sign bit shows that it was kept.
  EXPECT_TRUE(std::signbit(p.x));
  EXPECT_EQ(p.y, 1e300);
  EXPECT_EQ(p.z, -1e-300);
  KyGeVector3d v;
  ASSERT_EQ(first->readVector(&v), S_OK);
  EXPECT_EQ(v.length(), 5.0);
  EXPECT_TRUE(first->isEnd());
  ASSERT_EQ(second->writePoint(p), S_OK);
  ASSERT_EQ(second->writeVector(v), S_OK);
  EXPECT_EQ(BytesOf(second), BytesOf(first));
}

TEST(KyrStreamGeometryTest, ItemsOfUnstoredTypesAreNotWritten) {
  KyrEntityGeometry text;
  text.setText(KyGePoint3d(0, 0, 0), u"A", 2.5);
  kyrGeomEntArray array;
  // A storable item stands before the text, so a writer that emitted items as it checked them
  // would leave bytes behind and fail the isEmpty check below.
  array.Add(KyrEntityGeometry());
  array.Add(text);
  OwnedStream s;
  EXPECT_EQ(s->writeGeometry(text), E_INVALIDARG);
  EXPECT_EQ(s->writeGeometryArray(array), E_INVALIDARG);
  EXPECT_TRUE(s->isEmpty());
}

// Bytes of one item after its tag, with the shape values given.
std::vector<BYTE> ItemBytes(uint32_t type, const std::vector<double>& values, uint32_t properties) {
  // The layout has to match the one spelled out in EncodingOfPointsIdsAndItems. Only the property
  // count is written, no properties, so a count above zero promises more than this item holds.
  std::vector<BYTE> out;
  PushU32(out, type);
  PushU32(out, 0);
  PushU32(out, 0);
  out.push_back(1);
  for (double d : values)
    PushDouble(out, d);
  PushU32(out, properties);
  return out;
}

// The first byte of the data is the field's tag. The test uses it to pick the one read that must
// return the expected code; the other reads must report a wrong type.
struct BadCase {
  const char* name;
  std::vector<BYTE> bytes;
  HRESULT expected;
};

std::vector<BadCase> BadCases() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<BadCase> cases;
  auto tagged = [](BYTE tag, std::vector<BYTE> body) {
    body.insert(body.begin(), tag);
    return body;
  };
  std::vector<BYTE> nanPoint;
  for (double d : {1.0, nan, 3.0})
    PushDouble(nanPoint, d);
  cases.push_back({"point with NaN", tagged(0x0C, nanPoint), KYRSTM_E_CORRUPT});
  std::vector<BYTE> infVector;
  for (double d : {0.0, 0.0, -inf})
    PushDouble(infVector, d);
  cases.push_back({"vector with infinity", tagged(0x0D, infVector), KYRSTM_E_CORRUPT});
  // Type 256 takes six doubles, two points; the infinity is the fourth, the x of the second point.
  cases.push_back({"line end with infinity", tagged(0x0E, ItemBytes(256, {0, 0, 0, inf, 0, 0}, 0)), KYRSTM_E_CORRUPT});
  cases.push_back(
      {"arc radius NaN", tagged(0x0E, ItemBytes(512, {0, 0, 0, 0, 0, 1, 1, 0, 0, nan, 0, 1}, 0)), KYRSTM_E_CORRUPT});
  cases.push_back({"unknown type 2", tagged(0x0E, ItemBytes(2, {}, 0)), KYRSTM_E_CORRUPT});
  cases.push_back({"text type (not stored)", tagged(0x0E, ItemBytes(KYRGEOM_TEXT, {}, 0)), KYRSTM_E_CORRUPT});
  // Three is a possible count, so the answer is the end of the data and not corruption. The next
  // case, 2^31, does not fit a signed 32-bit count and is corrupt by itself.
  cases.push_back({"property count past the data", tagged(0x0E, ItemBytes(1, {0, 0, 0}, 3)), KYRSTM_E_END});
  cases.push_back(
      {"property count above 2^31-1", tagged(0x0E, ItemBytes(1, {0, 0, 0}, 0x80000000u)), KYRSTM_E_CORRUPT});
  std::vector<BYTE> manyIds;
  // The largest signed 32-bit count is still a possible one. At 20 stored bytes an id it would
  // mean some 43 GB, so the reader must find the data too short without first making room for the
  // count.
  PushU32(manyIds, 0x7FFFFFFF);
  cases.push_back({"id count 0x7FFFFFFF before no ids", tagged(0x10, manyIds), KYRSTM_E_END});
  std::vector<BYTE> manyItems;
  PushU32(manyItems, 0x7FFFFFFF);
  const std::vector<BYTE> one = ItemBytes(0, {}, 0);
  for (int k = 0; k < 3; ++k)
    manyItems.insert(manyItems.end(), one.begin(), one.end());
  cases.push_back({"item count 0x7FFFFFFF before three items", tagged(0x0F, manyItems), KYRSTM_E_END});
  // The first item is sound and the failure comes at the second, so a reader that filled the
  // caller's array as it went would be caught by the unchanged check.
  std::vector<BYTE> badSecond;
  PushU32(badSecond, 2);
  badSecond.insert(badSecond.end(), one.begin(), one.end());
  const std::vector<BYTE> unknown = ItemBytes(3, {}, 0);
  badSecond.insert(badSecond.end(), unknown.begin(), unknown.end());
  cases.push_back({"array whose second item is unknown", tagged(0x0F, badSecond), KYRSTM_E_CORRUPT});
  cases.push_back({"an int where a point is asked", {0x01, 1, 0, 0, 0}, KYRSTM_E_TYPE});
  return cases;
}

// Each read of every field kind, on a stream: its result.
struct GeometryReads {
  HRESULT point, vector, geometry, array, ids;
};

GeometryReads ReadEveryKind(IKyrStream* s, bool& unchanged) {
  // The outputs get recognisable contents before the reads, so that a failed read that writes to
  // them is noticed.
  KyGePoint3d p(7, 7, 7);
  KyGeVector3d v(7, 7, 7);
  KyrEntityGeometry g;
  g.setSphere(KyGePoint3d(7, 7, 7), 7);
  const KyrEntityGeometry gBefore = g;
  kyrGeomEntArray array;
  array.Add(gBefore);
  kyrWorkIDArray ids;
  ids.Add(GeomId(7, 7));
  // A braced list is evaluated from left to right, so the reads run in this order. A failed read
  // keeps the position, and so the five look at the same field.
  GeometryReads r{s->readPoint(&p), s->readVector(&v), s->readGeometry(&g), s->readGeometryArray(&array),
                  s->readObjectIdArray(&ids)};
  unchanged = p == KyGePoint3d(7, 7, 7) && v == KyGeVector3d(7, 7, 7) && g == gBefore && array.GetSize() == 1 &&
              ids.GetSize() == 1;
  return r;
}

TEST(KyrStreamGeometryTest, BadDataIsRefusedWithTheOutputsAndPositionKept) {
  for (const BadCase& c : BadCases()) {
    SCOPED_TRACE(c.name);
    OwnedStream s;
    ASSERT_EQ(kytyp::StreamSetBytes(s, c.bytes.data(), c.bytes.size()), S_OK);
    bool unchanged = false;
    const GeometryReads r = ReadEveryKind(s, unchanged);
    EXPECT_TRUE(unchanged);
    const HRESULT results[] = {r.point, r.vector, r.geometry, r.array, r.ids};
    const BYTE tag = c.bytes[0];
    for (int k = 0; k < 5; ++k) {
      // Tags 0x0C, 0x0D and 0x0E belong to reads 0, 1 and 2, then 0x0F to the array and 0x10 to
      // the ids. For the int case no read matches, and all five must report a wrong type.
      const bool ownKind = (k < 3 && tag == 0x0C + k) || (k == 3 && tag == 0x0F) || (k == 4 && tag == 0x10);
      EXPECT_EQ(results[k], ownKind ? c.expected : KYRSTM_E_TYPE) << k;
    }
    // The position did not move: the field is still there to be read as an int or not.
    LONG i = 0;
    EXPECT_EQ(s->readInt(&i) == S_OK, tag == 0x01);
  }
}

// Every proper prefix of a stream of all kinds: reads end in an error, never a crash.
TEST(KyrStreamGeometryTest, TruncatedFieldsFailAtEveryCut) {
  OwnedStream whole;
  const std::vector<KyrEntityGeometry> items = StoredItems();
  kyrGeomEntArray array;
  for (const KyrEntityGeometry& g : items)
    array.Add(g);
  kyrWorkIDArray ids;
  ids.Add(GeomId(1, 1));
  ids.Add(GeomId(2, 2));
  ASSERT_EQ(whole->writePoint(KyGePoint3d(1, 2, 3)), S_OK);
  ASSERT_EQ(whole->writeVector(KyGeVector3d(1, 2, 3)), S_OK);
  // The arc is used because it was given two properties, so cuts also fall inside a property list.
  ASSERT_EQ(whole->writeGeometry(items[3]), S_OK);
  ASSERT_EQ(whole->writeGeometryArray(array), S_OK);
  ASSERT_EQ(whole->writeObjectIdArray(ids), S_OK);
  const std::vector<BYTE> bytes = BytesOf(whole);
  // Cut 0 is an empty stream, and the full length is left out because nothing would fail there.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    OwnedStream s;
    ASSERT_EQ(kytyp::StreamSetBytes(s, bytes.data(), cut), S_OK);
    KyGePoint3d p;
    KyGeVector3d v;
    KyrEntityGeometry g;
    kyrGeomEntArray a;
    kyrWorkIDArray i;
    const std::function<HRESULT()> reads[] = {
        [&] { return s->readPoint(&p); },         [&] { return s->readVector(&v); },
        [&] { return s->readGeometry(&g); },      [&] { return s->readGeometryArray(&a); },
        [&] { return s->readObjectIdArray(&i); },
    };
    // Fields wholly before the cut read with S_OK, and the loop stops at the first failure. If no
    // read failed, the value would stay S_OK and the check below would report it.
    HRESULT first = S_OK;
    for (const auto& read : reads) {
      first = read();
      if (FAILED(first))
        break;
    }
    EXPECT_EQ(first, KYRSTM_E_END) << cut;
  }
}

} // namespace geomstream_test
