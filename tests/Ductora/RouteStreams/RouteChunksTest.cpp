// The route's stored chunks: header, geometry, pipeline settings and extra. Round trips
// (write, read, write gives equal bytes), old forms built by hand, and refusals of
// truncated, newer and wrongly counted data that leave the manager as it was.

#include "RouteManagerTestUtil.h"

#include "RouteObj/RouteEntity.h"

#include <KyFlangeData.h>
#include <KyPartObject.h>
#include <KyTypHost.h>
#include <KyrStream.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace routechunks {

using namespace routetest;

// One reference to a new stream, released at the end of the scope.
class ChunkStream {
public:
  // A failed creation is reported with EXPECT because an ASSERT cannot return out of a
  // constructor. The pointer then keeps its null initializer, which is the case the destructor
  // tests for before it releases.
  ChunkStream() { EXPECT_EQ(kyrCreateStream(&p_, 0), S_OK); }
  // Copying is barred because each object owns exactly one reference: a second ChunkStream with
  // the same pointer would release it twice. The flange chunk builder further down therefore hands
  // its stream out through a unique_ptr.
  ChunkStream(const ChunkStream&) = delete;
  ChunkStream& operator=(const ChunkStream&) = delete;
  ~ChunkStream() {
    if (p_)
      p_->Release();
  }
  IKyrStream* operator->() const { return p_; }
  // The conversion lets a ChunkStream stand directly where a reader, a writer or the serializer
  // takes an IKyrStream pointer. It lends the pointer without adding a reference, so whoever
  // receives it must not release it.
  operator IKyrStream*() const { return p_; }

private:
  IKyrStream* p_ = nullptr;
};

std::vector<BYTE> ChunkBytes(IKyrStream* stream) {
  std::vector<BYTE> bytes;
  EXPECT_EQ(kytyp::StreamGetBytes(stream, bytes), S_OK);
  return bytes;
}

// The size is passed apart from the vector so that a test can store just the first part of a
// chunk, as the truncation loops do. It must not exceed bytes.size(), since the bytes are read
// straight from the vector's buffer.
void SetChunkBytes(IKyrStream* stream, const std::vector<BYTE>& bytes, size_t size) {
  EXPECT_EQ(kytyp::StreamSetBytes(stream, bytes.data(), size), S_OK);
}

// Builds one fixed moment in which just the minute and the second vary, enough to tell a created
// stamp from a modified one. The 400 milliseconds sit in the last two bytes of a SYSTEMTIME, so a
// stamp that loses its tail does not compare equal.
SYSTEMTIME Clock(WORD minute, WORD second) {
  SYSTEMTIME t{};
  t.wYear = 2024;
  t.wMonth = 3;
  t.wDay = 5;
  t.wHour = 10;
  t.wMinute = minute;
  t.wSecond = second;
  t.wMilliseconds = 400;
  return t;
}

// The weekday is left out on purpose of the comparison: Clock leaves it 0, and a clock that fills
// it in would otherwise make two equal moments differ.
bool SameTime(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
         a.wMinute == b.wMinute && a.wSecond == b.wSecond && a.wMilliseconds == b.wMilliseconds;
}

// Two calls with the same last byte give equal ids, so a check can rebuild an id from its byte
// instead of keeping the object. The tests share one range of bytes, so a new object needs a byte
// that Fill does not use already.
kyrWorkID ChunkId(BYTE last) {
  kyrWorkID id{};
  id.id.Data1 = 0x52;
  id.id.Data4[7] = last;
  return id;
}

// Every field, the database ids and doubles by their bits.
bool SameFlangeData(const FlangeJointData& a, const FlangeJointData& b) {
  // The ids go by bits because 0.0 and -0.0 are equal as doubles. A serializer that turned the
  // -0.0 of FlangeData into 0.0 would pass a plain comparison and fails this one.
  bool same = a.m_id1.AsBits() == b.m_id1.AsBits() && a.m_id2.AsBits() == b.m_id2.AsBits();
  for (unsigned int r = 0; r < 4; ++r)
    for (unsigned int c = 0; c < 4; ++c)
      same = same && std::memcmp(&a.m_matrix.entry[r][c], &b.m_matrix.entry[r][c], sizeof(double)) == 0;
  same = same && a.m_strText1 == b.m_strText1 && a.m_strText2 == b.m_strText2;
  for (int i = 0; i < 3; ++i)
    same = same && a.m_idObjects[i] == b.m_idObjects[i];
  // The position and direction are compared with ==, with no tolerance, so a value such as 0.6 has
  // to come back as the very same double. Unlike the matrix entries, a 0.0 and a -0.0 count as
  // equal here.
  return same && a.m_idFlange1 == b.m_idFlange1 && a.m_idFlange2 == b.m_idFlange2 &&
         KyrArraysEqual(a.m_ids1, b.m_ids1) && KyrArraysEqual(a.m_ids2, b.m_ids2) && a.m_idObject == b.m_idObject &&
         a.m_position.x == b.m_position.x && a.m_position.y == b.m_position.y && a.m_position.z == b.m_position.z &&
         a.m_direction.x == b.m_direction.x && a.m_direction.y == b.m_direction.y &&
         a.m_direction.z == b.m_direction.z && a.m_ullValue1 == b.m_ullValue1 && a.m_ullValue2 == b.m_ullValue2 &&
         a.m_byValue1 == b.m_byValue1 && a.m_byValue2 == b.m_byValue2;
}

// The four chunks this file covers, by writer and reader.
struct ChunkKind {
  const char* name;
  // The second parameter is the stream to write to. Both functions are wrapped to one signature so
  // that the loops can treat the chunks alike, although WriteGeometry takes a further argument.
  std::function<HRESULT(KyRouteManager&, IKyrStream*)> write;
  std::function<HRESULT(KyRouteManager&, IKyrStream*)> read;
  // The lowest major version the reader must refuse, one above the major it still reads: 2 for the
  // header and extra chunks, 3 for geometry, settings and fittings. It has to be raised here when
  // a chunk gets a new major version.
  WORD newerMajor;
};

// The order is part of the contract. Tests take the fittings as index 4, and the seed test pairs
// the same order with the entity's setters and with the byte that picks a reader. Geometry and
// settings must also come before fittings when a whole route is read: the fittings reader clears
// flags on points, and the tube joints are expected to hold sizes from the settings.
std::vector<ChunkKind> ChunkKinds() {
  return {
      {"header", [](KyRouteManager& m, IKyrStream* s) { return m.WriteHeader(s); },
       [](KyRouteManager& m, IKyrStream* s) { return m.ReadHeader(s); }, 2},
      {"geometry",
       [](KyRouteManager& m, IKyrStream* s) {
         // WriteGeometry also hands back the displayed segments. The chunk loops care about the
         // bytes alone, so this array is dropped; a separate test checks its content.
         kyrGeomEntArray shown;
         return m.WriteGeometry(s, shown);
       },
       [](KyRouteManager& m, IKyrStream* s) { return m.ReadGeometry(s); }, 3},
      {"settings", [](KyRouteManager& m, IKyrStream* s) { return m.WritePipelineSettings(s); },
       [](KyRouteManager& m, IKyrStream* s) { return m.ReadPipelineSettings(s); }, 3},
      {"extra", [](KyRouteManager& m, IKyrStream* s) { return m.WriteExtra(s); },
       [](KyRouteManager& m, IKyrStream* s) { return m.ReadExtra(s); }, 2},
      {"fittings", [](KyRouteManager& m, IKyrStream* s) { return m.WriteFittings(s); },
       [](KyRouteManager& m, IKyrStream* s) { return m.ReadFittings(s); }, 3},
  };
}

class RouteChunksTest : public RouteHost {
protected:
  // The clock is frozen after the base set-up because WriteHeader stamps the current time. With a
  // running clock two writes of the same manager could differ in their header bytes, and every
  // byte comparison in this fixture would depend on timing.
  void SetUp() override {
    RouteHost::SetUp();
    kywin::SetClock(Clock(20, 30));
  }
  void TearDown() override {
    kywin::UseRealClock();
    RouteHost::TearDown();
  }

  // LBL in a moved base system, with flags, axes, references, pipeline settings and
  // warning lists whose objects exist.
  void Fill(KyRouteManager& m) {
    // The base is turned a quarter about Z as well as moved, so a mix-up of world and base
    // coordinates cannot go unnoticed. Point 3 at world (1000, 100, 0) lies (990, 80, -30) from
    // the origin, which is (80, -990, -30) along the base axes. A failed ASSERT in Fill leaves
    // Fill but not the calling test.
    ASSERT_TRUE(
        m.SetBaseCoordinateSystem(P(10, 20, 30), KyGeVector3d(0, 1, 0), KyGeVector3d(-1, 0, 0), KyGeVector3d(0, 0, 1)));
    BuildLBL(m);
    KyRoutePoint* point = m.FindPoint(1);
    ASSERT_NE(point, nullptr);
    // Neither of the two edit bits may be set here. The reader drops them, so the copy would write
    // other flags than the source and the byte comparison of the round trip would fail.
    point->m_dwFlags = KYRROUTE_LOCKED | KYRROUTE_VIRTUAL_FITTING;
    point->m_xAxis = KyGeVector3d(0, 0, 1);
    point->m_idRefA = ChunkId(1);
    point->m_idRefB = ChunkId(2);
    KyRouteSegment* arc = m.FindSegment(4);
    ASSERT_NE(arc, nullptr);
    arc->m_dwFlags = KYRROUTE_DIM_BIT;
    arc->m_idRefA = ChunkId(3);
    arc->m_idRefB = ChunkId(4);

    RouteHeader& header = m.GetHeader();
    header.m_idSketch = ChunkId(9);
    header.m_dwFlags = KYRROUTE_MODIFIED | 0x1000;
    header.m_nCurrentPoint = 5;
    header.m_nCurrentSegment = 6;
    // State 2 differs from the 1 that a reset header holds. The test of major 0 relies on this to
    // tell a header that was reset from one that was left alone.
    header.m_nState = 2;

    PipelineSettings& s = m.GetPipelineSettings();
    s.m_nPipelineType = 3;
    // The diameter 20, the wall 2 and the minimal straight length 6 turn up again in the tube
    // joint after reading, as its values 3, 4 and both 5 and 6. Changing them here means changing
    // those expectations too.
    s.m_dDiameter = 20;
    s.m_dWall = 2;
    s.m_dMinBendRadius = 40;
    s.m_dMinStraight = 6;
    s.m_dMinPipeLength = 50;
    s.m_dMaxPipeLength = 6000;
    s.m_nMaking = 1;
    s.m_nSeries = 2;
    s.m_nMounting = 1;
    s.m_nEnvironment = 2;
    s.m_nNippleShape = 1;
    s.m_nGroup = 3;
    s.m_nDesign = 2;
    FittingCategory category;
    category.m_nId = 7;
    // The states run from 0 to 3 so that the writer has something to leave out: it stores states 1
    // and 2. Entry 1 carries reference 101 and parameter 11, entry 2 carries 102 and 22, and these
    // pairs are what the settings test looks for.
    for (int state = 0; state < 4; ++state) {
      FittingEntry entry;
      entry.m_nCategory = 7;
      entry.m_nState = state;
      entry.m_idReference = DbId(100.0 + state);
      entry.m_pParams->writeInt(state * 11);
      category.m_entries.Add(entry);
    }
    s.m_categories.Add(category);
    // A category without entries must survive too: it is stored with an entry count of zero and is
    // not skipped, so the reader still finds two categories.
    FittingCategory empty;
    empty.m_nId = 8;
    s.m_categories.Add(empty);

    RouteWarningLists& w = m.GetWarningLists();
    for (int list = 0; list < 3; ++list) {
      // The extra reader leaves out entries whose host object does not exist. The objects are
      // therefore registered before the entries are added, or the copy would hold shorter lists
      // and write fewer bytes than the source.
      const kyrWorkID object = ChunkId(static_cast<BYTE>(0x40 + list));
      kytyp::AddHostObject(object, CLSID_KyPartObject, {}); // already there for a second route
      w.m_lists[list].Add(WarningEntry{object, 10 + list});
    }
    // The ids go in as 3 and then 1, out of numeric order, so a list that was sorted on the way
    // would change the second write. The same holds for the empty run added last, which must stay
    // as a run of its own.
    w.m_ids.m_ids.Add(3);
    w.m_ids.m_ids.Add(1);
    IdList path;
    path.m_ids.Add(0);
    path.m_ids.Add(2);
    w.m_runs.Add(path);
    w.m_runs.Add(IdList());
    FillFittings(m);
  }

  // A host object that exists, under a fixed id.
  static kyrWorkID Present(BYTE last) {
    const kyrWorkID id = ChunkId(last);
    kytyp::AddHostObject(id, CLSID_KyPartObject, {});
    return id;
  }

  // One record of every kind; every object named exists.
  void FillFittings(KyRouteManager& m) {
    RouteFittingData& f = m.GetFittingData();
    // Kinds and points are matched by index: kind 4 sits at point 0, kind 3 at point 1 and kind 27
    // at point 3. The kinds were chosen for their different numbers of ports, which are two, three
    // and four.
    const int kinds[3] = {4, 3, 27};
    const int points[3] = {0, 1, 3};
    for (int e = 0; e < 3; ++e) {
      RouteElement element;
      element.m_part.m_idObject = Present(static_cast<BYTE>(0x10 + e));
      element.m_part.m_nKind = kinds[e];
      element.m_part.m_nPoint = points[e];
      // All four ends are filled even where the kind has fewer ports, so that the test can see the
      // surplus ends come back empty. The object byte is 0x20 + 4 * e + end: end 2 of the element
      // at point 1 gets 0x26, and end 3 of the last element gets 0x2B.
      for (int end = 0; end < 4; ++end) {
        element.m_ends[end].m_position = P(end, e, 1);
        element.m_ends[end].m_direction = KyGeVector3d(0, 1, 0);
        element.m_ends[end].m_dValue = 2.5 * end;
        element.m_ends[end].m_nValue = end;
        element.m_ends[end].m_idObject = Present(static_cast<BYTE>(0x20 + 4 * e + end));
        element.m_ends[end].m_objects.Add(WarningEntry{Present(0x30), end});
      }
      element.m_ids.Add(Present(0x31));
      // An element is found by its point and its part record by the host object, so both maps have
      // to be filled together. The flange parts are deliberately not entered here: the reader is
      // expected to add those two records itself, which makes five after the round trip.
      f.m_elements.SetAt(element.m_part.m_nPoint, element);
      f.m_partRecords.SetAt(element.m_part.m_idObject, element.m_part);
    }
    PartLinkRecord link;
    link.m_idTube = Present(0x32);
    link.m_nFirstPoint = 0;
    link.m_nLastPoint = 3;
    link.m_nFirstSegment = 2;
    link.m_nLastSegment = 4;
    link.m_nFirstEnd = 0;
    link.m_nLastEnd = 1;
    link.m_ids.Add(Present(0x33));
    // The key is the link's six numbers as text, in the order first and last point, first and last
    // segment, first and last end. The second map leads from the tube back to this key, so the
    // text must be the same in both.
    f.m_partLinks.SetAt(u"0 3 2 4 0 1", link);
    f.m_partLinkKeys.SetAt(link.m_idTube, u"0 3 2 4 0 1");
    PortConnection port;
    port.m_idPart = Present(0x34);
    port.m_nKind = 4;
    port.m_nPoint = 5;
    port.m_nPort = 2;
    port.m_end.m_position = P(1000, 1000, 0);
    port.m_end.m_direction = KyGeVector3d(0, -1, 0);
    port.m_end.m_objects.Add(WarningEntry{Present(0x35), 1});
    port.m_end.m_idObject = Present(0x36);
    f.m_ports.Add(port);
    f.m_bStored = 1;
    AssembledBendRecord bend;
    // The bend belongs to arc 4 with its start point 1 and end point 3, and the map key is the
    // arc's id. Ids that do not match the route built by BuildLBL would describe a bend the route
    // does not have.
    bend.m_nIds[0] = 4;
    bend.m_nIds[1] = 1;
    bend.m_nIds[2] = 3;
    bend.m_nValue = 7;
    bend.m_idBend = Present(0x37);
    bend.m_strName = u"Bend";
    for (int v = 0; v < 6; ++v)
      bend.m_dValues[v] = v * 1.25;
    // One object id is set and the rest of the array keeps its default, so the round trip covers
    // both a used and an unused slot.
    bend.m_idObjects[0] = Present(0x38);
    bend.m_planes[0].set(P(900, 0), KyGeVector3d(1, 0, 0));
    bend.m_planes[1].set(P(1000, 100), KyGeVector3d(0, 1, 0));
    for (int sec = 0; sec < 2; ++sec) {
      BendSectionRecord section;
      section.m_idSection = Present(static_cast<BYTE>(0x39 + sec));
      section.m_dValues[0] = 45.0;
      section.m_dValues[1] = sec;
      bend.m_sections.Add(section);
    }
    bend.m_nSections = 2;
    f.m_bends.SetAt(4, bend);
    TubeJointRecord joint;
    // The joint stands at point 1, where segments 2 and 4 meet, and is keyed by that point. Values
    // 0 to 2 are set here; values 3 to 6 are left alone because the reader's result is expected to
    // hold the pipeline settings there.
    joint.m_nIds[0] = 1;
    joint.m_nIds[1] = 2;
    joint.m_nIds[2] = 4;
    joint.m_idJoint = Present(0x3B);
    joint.m_dValues[0] = 1.5;
    joint.m_dValues[1] = 2.5;
    joint.m_dValues[2] = 3.5;
    f.m_tubeJoints.SetAt(1, joint);
    FlangeJointRecord flange;
    // Just the two flanges are registered as host objects. The other ids inside the data, bytes
    // 0x60 to 0x66, name objects that Fill does not create, and the round trip still expects them
    // back unchanged.
    flange.m_data = FlangeData(Present(0x52), Present(0x53));
    flange.m_nPoint = 3;
    flange.m_nValues[0] = 8;
    flange.m_nValues[1] = 9;
    f.m_flangeJoints.SetAt(3, flange);
    ConnectionRecord connection;
    connection.m_nPoint = 0;
    connection.m_nSegment = 2;
    connection.m_idConnected = Present(0x3C);
    connection.m_idThird = Present(0x3D);
    connection.m_pData->writeInt(5);
    connection.m_nKind = 2;
    connection.m_idSecond = Present(0x3E);
    f.m_connections.SetAt(0, connection);
    CuttingInRecord cutting;
    cutting.m_nPoint = 5;
    cutting.m_idObject = Present(0x3F);
    cutting.m_idSecond = Present(0x50);
    cutting.m_pData->writeDouble(6.5);
    cutting.m_nValue = 3;
    cutting.m_idThird = Present(0x51);
    f.m_cuttingIns.SetAt(5, cutting);
    // The point flags go together with the two records above. When the reader drops a record it
    // must clear the flag on the point as well, and the test of gone objects would show nothing if
    // the bits had not been set here.
    m.FindPoint(0)->m_dwFlags |= KYRROUTE_CONNECTION;
    m.FindPoint(5)->m_dwFlags |= KYRROUTE_CUTTING_IN;
  }

  // Flange-joint data with every field set; the database ids have bit patterns that compare
  // equal as numbers (0.0 and -0.0) and must stay apart.
  static FlangeJointData FlangeData(const kyrWorkID& flange1, const kyrWorkID& flange2) {
    FlangeJointData d;
    d.m_id1.SetFromDouble(-0.0);
    d.m_id2 = DbId(4711.25);
    // Every entry gets its own value, from 0.5 at (0, 0) to 15.5 at (3, 3). A matrix read back
    // transposed would have 1.5 and 4.5 exchanged and would not compare equal.
    for (unsigned int r = 0; r < 4; ++r)
      for (unsigned int c = 0; c < 4; ++c)
        d.m_matrix(r, c) = r * 4.0 + c + 0.5;
    d.m_strText1 = u"PN16";
    // This text holds letters outside Latin-1, so storing just one byte for each character would
    // damage it, while the plain text above would come through.
    d.m_strText2 = u"Фланец";
    for (int i = 0; i < 3; ++i)
      d.m_idObjects[i] = ChunkId(static_cast<BYTE>(0x60 + i));
    d.m_idFlange1 = flange1;
    d.m_idFlange2 = flange2;
    d.m_ids1.Add(ChunkId(0x63));
    d.m_ids2.Add(ChunkId(0x64));
    d.m_ids2.Add(ChunkId(0x65));
    d.m_idObject = ChunkId(0x66);
    d.m_position = P(1000, 100, 7);
    d.m_direction = KyGeVector3d(0, 0.6, 0.8);
    // The values aim at lost width and wrong order. All 64 bits set would not survive a passage
    // through a double or a 32-bit integer, the next value has eight different bytes, so swapped
    // halves show, and 0xFE is above the range of a signed byte.
    d.m_ullValue1 = 0xFFFFFFFFFFFFFFFFull;
    d.m_ullValue2 = 0x0123456789ABCDEFull;
    d.m_byValue1 = 0xFE;
    d.m_byValue2 = 1;
    return d;
  }

  // The four chunks of a manager, in one stream each.
  std::vector<std::vector<BYTE>> WriteAll(KyRouteManager& m) {
    // Writing is not free of effects on the manager, since WriteHeader stamps its times. Comparing
    // two results of this function works because the clock stands still. Failures are reported
    // with EXPECT because a function that returns a value cannot use ASSERT.
    std::vector<std::vector<BYTE>> out;
    for (const ChunkKind& kind : ChunkKinds()) {
      ChunkStream s;
      EXPECT_EQ(kind.write(m, s), S_OK) << kind.name;
      out.push_back(ChunkBytes(s));
    }
    return out;
  }
};

TEST_F(RouteChunksTest, WriteReadWriteGivesEqualBytes) {
  KyRouteManager source;
  Fill(source);
  const std::vector<std::vector<BYTE>> first = WriteAll(source);

  KyRouteManager copy;
  const std::vector<ChunkKind> kinds = ChunkKinds();
  // One copy takes all chunks in turn, as a stored route would be read. The fittings come last,
  // when the points and the settings they refer to are already there.
  for (size_t k = 0; k < kinds.size(); ++k) {
    ChunkStream s;
    SetChunkBytes(s, first[k], first[k].size());
    ASSERT_EQ(kinds[k].read(copy, s), S_OK) << kinds[k].name;
  }
  // The second write stamps the modified time afresh: the clock is fixed.
  const std::vector<std::vector<BYTE>> second = WriteAll(copy);
  for (size_t k = 0; k < kinds.size(); ++k) {
    // The size is settled first and ends the test on a difference, so the byte loop cannot run
    // past the shorter vector. Comparing byte by byte then names the chunk and the offset of the
    // first difference.
    ASSERT_EQ(second[k].size(), first[k].size()) << kinds[k].name;
    for (size_t b = 0; b < first[k].size(); ++b)
      ASSERT_EQ(second[k][b], first[k][b]) << kinds[k].name << " byte " << b;
  }

  // What was read, against what was put in.
  KyGePoint3d origin;
  KyGeVector3d x, y, z;
  copy.GetBaseCoordinateSystem(origin, x, y, z);
  EXPECT_TRUE(Same(origin, P(10, 20, 30)));
  EXPECT_TRUE(Near(x, KyGeVector3d(0, 1, 0)) && Near(y, KyGeVector3d(-1, 0, 0)));
  EXPECT_TRUE(Near(WorldPosition(copy, 3), P(1000, 100)));
  EXPECT_EQ(copy.GetIdCounter(), source.GetIdCounter());
  const KyRoutePoint* point = copy.FindPoint(1);
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->m_dwFlags, static_cast<DWORD>(KYRROUTE_LOCKED | KYRROUTE_VIRTUAL_FITTING));
  EXPECT_TRUE(point->m_xAxis == KyGeVector3d(0, 0, 1));
  EXPECT_TRUE(point->m_idRefA == ChunkId(1) && point->m_idRefB == ChunkId(2));
  EXPECT_EQ(Ids(point->m_incoming), std::vector<int>{2});
  EXPECT_EQ(Ids(point->m_outgoing), std::vector<int>{4});
  EXPECT_EQ(Ids(copy.FindPoint(0)->m_outgoing), std::vector<int>{2});
  EXPECT_TRUE(copy.FindPoint(0)->m_incoming.GetSize() == 0);
  EXPECT_EQ(Ids(copy.FindPoint(5)->m_incoming), std::vector<int>{6});
  const KyRouteSegment* arc = copy.FindSegment(4);
  ASSERT_NE(arc, nullptr);
  EXPECT_EQ(arc->m_dwFlags, static_cast<DWORD>(KYRROUTE_DIM_BIT));
  EXPECT_TRUE(arc->m_idRefB == ChunkId(4));
  EXPECT_EQ(arc->m_nStart, 1);
  EXPECT_EQ(arc->m_nEnd, 3);
  EXPECT_EQ(copy.GetHeader().m_nState, 2);
  EXPECT_TRUE(copy.GetHeader().m_idSketch == ChunkId(9));
  EXPECT_EQ(copy.GetWarningLists().m_runs.GetSize(), 2);
  EXPECT_EQ(copy.GetWarningLists().m_lists[2].GetData()[0].m_nValue, 12);

  // Fittings: ends by the kind's ports, part records, tube-joint sizes from the settings.
  RouteFittingData& f = copy.GetFittingData();
  EXPECT_EQ(f.m_elements.GetCount(), 3);
  const RouteElement* tee = f.m_elements.Lookup(1);
  ASSERT_NE(tee, nullptr);
  EXPECT_EQ(tee->m_part.m_nKind, 3);
  EXPECT_TRUE(tee->m_ends[2].m_idObject == ChunkId(0x26));
  EXPECT_TRUE(tee->m_ends[3].m_idObject == kyrWorkID()); // kind 3 has three ports
  const RouteElement* elbow = f.m_elements.Lookup(0);
  ASSERT_NE(elbow, nullptr);
  EXPECT_EQ(elbow->m_ends[1].m_dValue, 2.5);
  EXPECT_TRUE(elbow->m_ends[2].m_idObject == kyrWorkID());                    // kind 4 has two
  EXPECT_TRUE(f.m_elements.Lookup(3)->m_ends[3].m_idObject == ChunkId(0x2B)); // kind 27: four ends
  // Three elements and the flange joint's two flanges.
  EXPECT_EQ(f.m_partRecords.GetCount(), 5);
  // These two records were not put into the source. The reader derives them from the joint's two
  // flange ids, with kind 40 and the joint's own point 3.
  for (BYTE last : {BYTE(0x52), BYTE(0x53)}) {
    const PartRecord* flangePart = f.m_partRecords.Lookup(ChunkId(last));
    ASSERT_NE(flangePart, nullptr);
    EXPECT_EQ(flangePart->m_nKind, 40);
    EXPECT_EQ(flangePart->m_nPoint, 3);
  }
  ASSERT_NE(f.m_partRecords.Lookup(ChunkId(0x11)), nullptr);
  EXPECT_EQ(f.m_partRecords.Lookup(ChunkId(0x11))->m_nPoint, 1);
  const TubeJointRecord* joint = f.m_tubeJoints.Lookup(1);
  ASSERT_NE(joint, nullptr);
  EXPECT_EQ(joint->m_dValues[2], 3.5);
  EXPECT_EQ(joint->m_dValues[3], 20.0);
  EXPECT_EQ(joint->m_dValues[4], 2.0);
  EXPECT_EQ(joint->m_dValues[5], 6.0);
  EXPECT_EQ(joint->m_dValues[6], 6.0);
  const AssembledBendRecord* bend = f.m_bends.Lookup(4);
  ASSERT_NE(bend, nullptr);
  EXPECT_EQ(bend->m_sections.GetSize(), 2);
  EXPECT_EQ(bend->m_nSections, 2);
  EXPECT_TRUE(bend->m_strName == u"Bend");
  EXPECT_NE(f.m_partLinks.Lookup(u"0 3 2 4 0 1"), nullptr);
  EXPECT_NE(f.m_partLinkKeys.Lookup(ChunkId(0x32)), nullptr);
  EXPECT_EQ(f.m_ports.GetSize(), 1);
  EXPECT_EQ(f.m_bStored, 1);
  EXPECT_EQ(f.m_flangeJoints.Lookup(3)->m_nValues[1], 9);
  EXPECT_TRUE(SameFlangeData(f.m_flangeJoints.Lookup(3)->m_data, FlangeData(ChunkId(0x52), ChunkId(0x53))));
  const ConnectionRecord* connection = f.m_connections.Lookup(0);
  ASSERT_NE(connection, nullptr);
  EXPECT_EQ(connection->m_nKind, 2);
  // The position inside a stored data stream is not relied on: the test goes back to the start
  // before it reads the integer that Fill wrote there.
  ASSERT_EQ(connection->m_pData->seek(0, KYRSTM_SEEK_START), S_OK);
  LONG data = 0;
  EXPECT_EQ(connection->m_pData->readInt(&data), S_OK);
  EXPECT_EQ(data, 5);
  EXPECT_EQ(f.m_cuttingIns.Lookup(5)->m_nValue, 3);
}

// Bits 0x1 and 0x2 belong to a running edit: they are written but not read back.
TEST_F(RouteChunksTest, EditBitsAreNotReadBack) {
  KyRouteManager source;
  BuildL(source);
  source.FindPoint(1)->m_dwFlags = KYRROUTE_HOLD | KYRROUTE_MARK | KYRROUTE_LOCKED;
  source.FindSegment(4)->m_dwFlags = KYRROUTE_MARK | KYRROUTE_DIM_BIT;
  ChunkStream s;
  kyrGeomEntArray shown;
  ASSERT_EQ(source.WriteGeometry(s, shown), S_OK);
  KyRouteManager copy;
  // No seek comes between the write and this read, unlike in the serializer tests, which rewind by
  // hand. The route readers are expected to find the chunk in a stream that was just written.
  ASSERT_EQ(copy.ReadGeometry(s), S_OK);
  EXPECT_EQ(copy.FindPoint(1)->m_dwFlags, static_cast<DWORD>(KYRROUTE_LOCKED));
  EXPECT_EQ(copy.FindSegment(4)->m_dwFlags, static_cast<DWORD>(KYRROUTE_DIM_BIT));
}

// The route entity shows the segments as written: world coordinates, the route colour.
TEST_F(RouteChunksTest, GeometryWriterHandsBackWorldSegmentsInTheRouteColour) {
  KyRouteManager m;
  Fill(m);
  PipeDisplaySettings.routeColor = 0x404080;
  kyrGeomEntArray shown;
  // The array starts with one item of rubbish. The writer must replace the content and not append
  // to it, so three segments are expected afterwards and not four.
  shown.Add(KyrEntityGeometry());
  ChunkStream s;
  ASSERT_EQ(m.WriteGeometry(s, shown), S_OK);
  ASSERT_EQ(shown.GetSize(), 3);
  int lines = 0;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(shown[i].getColor(), 0x404080u);
    KyGePoint3d a, b;
    if (shown[i].getLine(a, b)) {
      ++lines;
      // The two lines may come in either order, so each one is accepted against both expected
      // segments. Near is used because the coordinates go through the moved base and back. The
      // third item is the arc, which getLine refuses, and so the count of lines ends at 2.
      EXPECT_TRUE((Near(a, P(0, 0)) && Near(b, P(900, 0))) || (Near(a, P(1000, 100)) && Near(b, P(1000, 1000))));
    }
  }
  EXPECT_EQ(lines, 2);
}

TEST_F(RouteChunksTest, SettingsStoreOnlyEntriesInStatesOneAndTwo) {
  KyRouteManager source;
  Fill(source);
  ChunkStream s;
  ASSERT_EQ(source.WritePipelineSettings(s), S_OK);
  KyRouteManager copy;
  ASSERT_EQ(copy.ReadPipelineSettings(s), S_OK);
  const PipelineSettings& read = copy.GetPipelineSettings();
  ASSERT_EQ(read.m_categories.GetSize(), 2);
  const FittingCategory& category = read.m_categories.GetData()[0];
  EXPECT_EQ(category.m_nId, 7);
  ASSERT_EQ(category.m_entries.GetSize(), 2);
  for (int e = 0; e < 2; ++e) {
    const FittingEntry& entry = category.m_entries.GetData()[e];
    EXPECT_EQ(entry.m_nState, e + 1);
    EXPECT_EQ(entry.m_nCategory, 7);
    // The kept entries move up: index 0 holds the former state 1 with reference 101 and parameter
    // 11, index 1 the former state 2 with 102 and 22.
    EXPECT_EQ(entry.m_idReference.AsDouble(), 101.0 + e);
    ASSERT_EQ(entry.m_pParams->seek(0, KYRSTM_SEEK_START), S_OK);
    LONG value = 0;
    ASSERT_EQ(entry.m_pParams->readInt(&value), S_OK);
    EXPECT_EQ(value, (e + 1) * 11);
  }
  EXPECT_EQ(read.m_categories.GetData()[1].m_entries.GetSize(), 0);
  EXPECT_EQ(read.m_dMaxPipeLength, 6000.0);
  EXPECT_EQ(read.m_nDesign, 2);
  EXPECT_EQ(read.m_nPipelineType, 3);
}

TEST_F(RouteChunksTest, TheHeaderIsStampedOnceCreatedThenModified) {
  KyRouteManager m;
  ChunkStream first;
  ASSERT_EQ(m.WriteHeader(first), S_OK);
  EXPECT_TRUE(SameTime(m.GetHeader().m_timeCreated, Clock(20, 30)));
  EXPECT_TRUE(SameTime(m.GetHeader().m_timeModified, Clock(20, 30)));
  // One minute passes between the two writes. A second write that stamped the created time again
  // would give minute 21 there, where 20 is expected.
  kywin::SetClock(Clock(21, 30));
  ChunkStream second;
  ASSERT_EQ(m.WriteHeader(second), S_OK);
  EXPECT_TRUE(SameTime(m.GetHeader().m_timeCreated, Clock(20, 30)));
  EXPECT_TRUE(SameTime(m.GetHeader().m_timeModified, Clock(21, 30)));

  KyRouteManager copy;
  ASSERT_EQ(copy.ReadHeader(second), S_OK);
  EXPECT_TRUE(SameTime(copy.GetHeader().m_timeCreated, Clock(20, 30)));
  EXPECT_TRUE(SameTime(copy.GetHeader().m_timeModified, Clock(21, 30)));

  // Stamps of 15 bytes read as zero.
  ChunkStream shortStamps;
  const SYSTEMTIME stamp = Clock(20, 30);
  shortStamps->beginChunk(1, 1, 0);
  shortStamps->writeObjectId(kyrWorkID());
  for (int i = 0; i < 4; ++i)
    shortStamps->writeInt(1);
  // A SYSTEMTIME has 16 bytes, so each stamp is one byte short. It must be taken whole or not at
  // all: the year would still lie within the 15 bytes, yet it is expected to read as 0.
  shortStamps->writeBytes(&stamp, 15);
  shortStamps->writeBytes(&stamp, 15);
  shortStamps->endChunk();
  // The copy already holds real stamps from the read before, so the zeros checked below come from
  // this read and are not left over from a new manager. The state is 1 because all four integers
  // were written as 1.
  ASSERT_EQ(copy.ReadHeader(shortStamps), S_OK);
  EXPECT_EQ(copy.GetHeader().m_timeCreated.wYear, 0);
  EXPECT_EQ(copy.GetHeader().m_timeModified.wMinute, 0);
  EXPECT_EQ(copy.GetHeader().m_nState, 1);
}

// Chunks of the older forms, written field by field.
TEST_F(RouteChunksTest, OldFormsRead) {
  // Geometry major 1: a point has an int and a double after its flags, and both kinds
  // only reference A.
  {
    ChunkStream s;
    s->beginChunk(1, 0, 0);
    s->writePoint(P(0, 0, 0));
    s->writeVector(KyGeVector3d(1, 0, 0));
    s->writeVector(KyGeVector3d(0, 1, 0));
    s->writeVector(KyGeVector3d(0, 0, 1));
    s->writeInt(3);
    s->writeInt(2);
    for (int id : {0, 1}) {
      KyrEntityGeometry g;
      g.setPoint(P(id * 100.0, 0));
      s->writeInt(id);
      s->writeGeometry(g);
      // Bit 0x1 is one of the edit bits and is dropped in the old form as well, so 0x4 alone is
      // expected below.
      s->writeInt(0x4 | 0x1);
      // The integer and the double exist in the old form alone and have no member to go to. The
      // reader still has to step over both, or the axes and the id after them would be read from
      // the wrong place.
      s->writeInt(77);
      s->writeDouble(7.5);
      s->writeVector(KyGeVector3d(1, 0, 0));
      s->writeVector(KyGeVector3d(0, 1, 0));
      s->writeVector(KyGeVector3d(0, 0, 1));
      s->writeObjectId(ChunkId(static_cast<BYTE>(id)));
    }
    s->writeInt(1);
    KyrEntityGeometry line;
    line.setLine(P(0, 0), P(100, 0));
    s->writeInt(2);
    s->writeGeometry(line);
    s->writeInt(0);
    s->writeInt(0);
    s->writeInt(1);
    s->writeObjectId(ChunkId(5));
    s->endChunk();
    KyRouteManager m;
    ASSERT_EQ(m.ReadGeometry(s), S_OK);
    const KyRoutePoint* point = m.FindPoint(1);
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->m_dwFlags, 0x4u);
    EXPECT_TRUE(point->m_idRefA == ChunkId(1));
    EXPECT_TRUE(point->m_idRefB == kyrWorkID());
    EXPECT_TRUE(m.FindSegment(2)->m_idRefB == kyrWorkID());
    EXPECT_EQ(Ids(point->m_incoming), std::vector<int>{2});
    EXPECT_EQ(m.GetIdCounter(), 3);
  }
  // Settings major 1: no parameter stream per entry.
  {
    ChunkStream s;
    s->beginChunk(1, 0, 0);
    s->writeInt(2);
    // The values follow from the position: the last of the six doubles is 5 + 0.5 = 5.5 and lands
    // in the maximal pipe length, and the last of the seven integers is 7 and lands in the design.
    // A reader that is off by one field gives other numbers.
    for (int i = 0; i < 6; ++i)
      s->writeDouble(i + 0.5);
    for (int i = 0; i < 7; ++i)
      s->writeInt(i + 1);
    s->writeInt(1);
    s->writeInt(4);
    s->writeInt(1);
    s->writeInt(2);
    s->writeDouble(55.0);
    s->endChunk();
    KyRouteManager m;
    ASSERT_EQ(m.ReadPipelineSettings(s), S_OK);
    const PipelineSettings& read = m.GetPipelineSettings();
    EXPECT_EQ(read.m_dMaxPipeLength, 5.5);
    EXPECT_EQ(read.m_nDesign, 7);
    ASSERT_EQ(read.m_categories.GetSize(), 1);
    ASSERT_EQ(read.m_categories.GetData()[0].m_entries.GetSize(), 1);
    EXPECT_EQ(read.m_categories.GetData()[0].m_entries.GetData()[0].m_idReference.AsDouble(), 55.0);
    EXPECT_TRUE(read.m_categories.GetData()[0].m_entries.GetData()[0].m_pParams->isEmpty());
  }
  // Extra minors 1, 2 and 3: the id list from 2 on, the paths from 3 on.
  const kyrWorkID object = kytyp::AddHostObject(ChunkId(0x60), CLSID_KyPartObject, {});
  // Each pass adds what its minor version brought. For minor 3 the tail is one id, 42, and then
  // one path of the two ids 0 and 2. A reader that asks for more than its minor version holds
  // would run out of the chunk.
  for (WORD minor : {1, 2, 3}) {
    SCOPED_TRACE(minor);
    ChunkStream s;
    s->beginChunk(1, minor, 0);
    for (int list = 0; list < 3; ++list) {
      s->writeInt(2);
      s->writeObjectId(object);
      s->writeInt(list);
      s->writeObjectId(ChunkId(0x61)); // gone: left out
      s->writeInt(9);
    }
    if (minor > 1) {
      s->writeInt(1);
      s->writeInt(42);
    }
    if (minor > 2) {
      s->writeInt(1);
      s->writeInt(2);
      s->writeInt(0);
      s->writeInt(2);
    }
    s->endChunk();
    KyRouteManager m;
    ASSERT_EQ(m.ReadExtra(s), S_OK);
    const RouteWarningLists& w = m.GetWarningLists();
    for (int list = 0; list < 3; ++list) {
      ASSERT_EQ(w.m_lists[list].GetSize(), 1);
      EXPECT_EQ(w.m_lists[list].GetData()[0].m_nValue, list);
    }
    EXPECT_EQ(w.m_ids.m_ids.GetSize(), minor > 1 ? 1 : 0);
    EXPECT_EQ(w.m_runs.GetSize(), minor > 2 ? 1 : 0);
  }
}

// Major 0 of any chunk reads as success with the chunk's members reset; an empty extra
// stream as success with empty lists.
TEST_F(RouteChunksTest, MajorZeroAndAnEmptyExtraStreamReset) {
  for (const ChunkKind& kind : ChunkKinds()) {
    SCOPED_TRACE(kind.name);
    KyRouteManager m;
    Fill(m);
    ChunkStream s;
    s->beginChunk(0, 0, 0);
    // The content of a chunk of major 0 is not interpreted: this number fits no field, and the
    // reader is expected to step past it and succeed.
    s->writeInt(123);
    s->endChunk();
    ASSERT_EQ(kind.read(m, s), S_OK);
    // Reading one chunk must touch that chunk's members alone. Fill sets state 2, so the header
    // kind has to show the reset value 1, while the four other kinds have to leave the 2 in place.
    EXPECT_EQ(m.GetHeader().m_nState, std::string(kind.name) == "header" ? 1 : 2);
  }
  KyRouteManager m;
  Fill(m);
  ChunkStream s;
  // An empty stream means different things to the readers. For the geometry it is an error that
  // leaves the route as it is, while the extra reader takes it as a route that stored no extra
  // data.
  ASSERT_EQ(m.ReadGeometry(s), KYRSTM_E_END);
  EXPECT_FALSE(m.IsEmpty());
  ASSERT_EQ(m.ReadExtra(s), S_OK);
  EXPECT_EQ(m.GetWarningLists().m_lists[0].GetSize(), 0);
  EXPECT_EQ(m.GetWarningLists().m_runs.GetSize(), 0);

  ChunkStream zero;
  zero->beginChunk(0, 0, 0);
  zero->endChunk();
  KyRouteManager g;
  Fill(g);
  ASSERT_EQ(g.ReadGeometry(zero), S_OK);
  EXPECT_TRUE(g.IsEmpty());
  KyRouteManager p;
  Fill(p);
  ASSERT_EQ(p.ReadPipelineSettings(zero), S_OK);
  EXPECT_EQ(p.GetPipelineSettings().m_categories.GetSize(), 0);
  EXPECT_EQ(p.GetPipelineSettings().m_dDiameter, 0.0);
}

// Every non-empty proper prefix, a newer major and a huge count: refused, and the
// manager writes the same bytes as before.
TEST_F(RouteChunksTest, RefusalsLeaveTheManagerAsItWas) {
  KyRouteManager source;
  Fill(source);
  const std::vector<std::vector<BYTE>> stored = WriteAll(source);
  const std::vector<ChunkKind> kinds = ChunkKinds();

  KyRouteManager target;
  Fill(target);
  // State 3 against the stored 2 makes the target's header differ from the data it is offered. If
  // a refused header were taken over in part, the comparison at the end would show it.
  target.GetHeader().m_nState = 3;
  const std::vector<std::vector<BYTE>> before = WriteAll(target);

  for (size_t k = 0; k < kinds.size(); ++k) {
    SCOPED_TRACE(kinds[k].name);
    // The cuts start at 1 because an empty stream is valid for the extra chunk, and they stop one
    // byte before the full size, which would read with success.
    for (size_t cut = 1; cut < stored[k].size(); ++cut) {
      ChunkStream s;
      SetChunkBytes(s, stored[k], cut);
      ASSERT_TRUE(FAILED(kinds[k].read(target, s))) << cut;
      // The same cut inside a chunk whose length fits it: the fields run out.
      if (cut < 9)
        continue;
      std::vector<BYTE> closed(stored[k].begin(), stored[k].begin() + static_cast<std::ptrdiff_t>(cut));
      // The chunk head takes 9 bytes, and its bytes 5 to 8 hold the body length with the lowest
      // byte first. A cut at 300 leaves a body of 291, or 0x123, stored as 0x23, 0x01, 0, 0. With
      // the length corrected the chunk itself is whole, so the reader must notice that the fields
      // end too early and return exactly the end code.
      const uint32_t body = static_cast<uint32_t>(cut - 9);
      for (int b = 0; b < 4; ++b)
        closed[5 + b] = static_cast<BYTE>(body >> (8 * b));
      ChunkStream c;
      SetChunkBytes(c, closed, closed.size());
      ASSERT_EQ(kinds[k].read(target, c), KYRSTM_E_END) << cut;
    }
    ChunkStream newer;
    newer->beginChunk(kinds[k].newerMajor, 0, 0);
    newer->writeInt(1);
    newer->endChunk();
    EXPECT_EQ(kinds[k].read(target, newer), static_cast<HRESULT>(0x80004005));
    // The chunk must be closed even when its version is refused, which leaves the stream behind it
    // so that a caller could go on with what follows.
    EXPECT_TRUE(newer->isEnd()); // the chunk was closed
    EXPECT_EQ(kinds[k].read(target, nullptr), E_INVALIDARG);
    EXPECT_EQ(kinds[k].write(target, nullptr), static_cast<HRESULT>(0x80004005));
  }

  // A count of 0x7FFFFFFF before three items, in each counted list.
  auto huge = [](IKyrStream* s, const std::function<void()>& item) {
    s->writeInt(0x7FFFFFFF);
    for (int i = 0; i < 3; ++i)
      item();
  };
  {
    ChunkStream s;
    s->beginChunk(2, 1, 0);
    s->writePoint(P(0, 0));
    for (int i = 0; i < 3; ++i)
      s->writeVector(KyGeVector3d(1, 0, 0));
    s->writeInt(0);
    huge(s, [&] {
      KyrEntityGeometry g;
      g.setPoint(P(0, 0));
      s->writeInt(0);
      s->writeGeometry(g);
      s->writeInt(0);
      for (int i = 0; i < 3; ++i)
        s->writeVector(KyGeVector3d(1, 0, 0));
      s->writeObjectId(kyrWorkID());
      s->writeObjectId(kyrWorkID());
    });
    s->endChunk();
    EXPECT_EQ(target.ReadGeometry(s), KYRSTM_E_END);
  }
  {
    ChunkStream s;
    s->beginChunk(1, 3, 0);
    huge(s, [&] {
      s->writeObjectId(kyrWorkID());
      s->writeInt(0);
    });
    s->endChunk();
    EXPECT_EQ(target.ReadExtra(s), KYRSTM_E_END);
  }
  // One comparison covers every refusal above: each chunk kind is written again and must match the
  // bytes taken before the first failed read.
  EXPECT_EQ(WriteAll(target), before);
}

// A stored id counter at or below a stored id becomes one above the largest id.
TEST_F(RouteChunksTest, ALowIdCounterIsRaisedAboveTheLargestId) {
  KyRouteManager source;
  BuildL(source);
  ChunkStream s;
  kyrGeomEntArray shown;
  ASSERT_EQ(source.WriteGeometry(s, shown), S_OK);
  std::vector<BYTE> bytes = ChunkBytes(s);
  // The counter is the int field after the origin and the three axes: chunk head 9,
  // point 25, three vectors 75.
  const size_t at = 9 + 25 + 75;
  ASSERT_EQ(bytes[at], 0x01);
  ASSERT_EQ(bytes[at + 1], 5); // L's next id
  // The largest id of the L is 4, so 0 stands for a counter below it and 4 for one equal to it,
  // which would hand out an id in use. Patching one byte is enough because the value 5 leaves the
  // upper bytes zero.
  for (BYTE counter : {0, 4}) {
    bytes[at + 1] = counter;
    ChunkStream low;
    SetChunkBytes(low, bytes, bytes.size());
    KyRouteManager m;
    ASSERT_EQ(m.ReadGeometry(low), S_OK);
    EXPECT_EQ(m.GetIdCounter(), 5) << int{counter};
  }
}

// A route read with its base beyond the drawing's reach (as a damaged drawing may hold it) keeps
// its base as read, but takes no new point on it, every position being kept relative to the
// base: at 1e99 the point's position would be lost (a point at (100, 2, 3) would read back at
// (0, 2, 3)); at 2e11 the doubles carry it back exactly, and the base alone is at fault. A base
// at the reach (1e11) takes the point.
TEST_F(RouteChunksTest, APointAddedToARouteReadWithItsBaseBeyondTheReachIsRefused) {
  const struct {
    double x;
    bool added;
  } cases[] = {{1e99, false}, {2e11, false}, {1e11, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    KyRouteManager source;
    ChunkStream s;
    kyrGeomEntArray shown;
    ASSERT_EQ(source.WriteGeometry(s, shown), S_OK);
    std::vector<BYTE> bytes = ChunkBytes(s);
    // The origin follows the chunk head (9 bytes): its tag byte, then X as 8 bytes.
    std::memcpy(&bytes[10], &c.x, sizeof c.x);
    ChunkStream far;
    SetChunkBytes(far, bytes, bytes.size());
    KyRouteManager m;
    ASSERT_EQ(m.ReadGeometry(far), S_OK);
    KyGePoint3d origin;
    KyGeVector3d x, y, z;
    ASSERT_TRUE(m.GetBaseCoordinateSystem(origin, x, y, z));
    ASSERT_EQ(origin.x, c.x);
    KyRoutePoint point;
    point.m_geometry.setPoint(P(100, 2, 3));
    EXPECT_EQ(m.AddPoint(point), c.added);
    EXPECT_EQ(m.GetPointCount(), c.added ? 1 : 0);
    if (c.added) {
      KyRoutePoint back;
      KyGePoint3d at;
      ASSERT_TRUE(m.GetPoint(point.m_nId, back) && back.m_geometry.getPoint(at));
      // The comparison is exact. At 1e11 neighbouring doubles lie about 0.000015 apart, so whole
      // numbers such as 100 - 1e11 are held without rounding and the way to the base and back
      // loses nothing.
      EXPECT_EQ(at, P(100, 2, 3));
    }
  }
}

// A stored point or segment id of the highest int leaves no next id: the chunk is refused and
// the manager stays as it was; one below it reads, and the next id is the highest int.
TEST_F(RouteChunksTest, AnIdOfTheHighestIntIsRefused) {
  KyRouteManager m;
  Fill(m);
  const std::vector<std::vector<BYTE>> before = WriteAll(m);
  const struct {
    LONG pointId;
    LONG segmentId;
    // The next id has to be one above the largest, and 0x7FFFFFFF + 1 does not fit an int. The
    // first two rows place that id on a point and on a segment in turn, because both kinds draw
    // from one counter. The last row leaves just enough room.
    bool read;
  } cases[] = {
      {0x7FFFFFFF, 0, false},
      {0, 0x7FFFFFFF, false},
      {0x7FFFFFFE, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.pointId) + " " + std::to_string(c.segmentId));
    ChunkStream s;
    s->beginChunk(2, 1, 0);
    s->writePoint(P(0, 0));
    for (int i = 0; i < 3; ++i)
      s->writeVector(KyGeVector3d(1, 0, 0));
    // The stored counter is 0 in every case, so the next id has to come from the largest id read
    // and not from this field.
    s->writeInt(0); // the counter
    s->writeInt(1);
    KyrEntityGeometry g;
    g.setPoint(P(0, 0));
    s->writeInt(c.pointId);
    s->writeGeometry(g);
    s->writeInt(0);
    for (int i = 0; i < 3; ++i)
      s->writeVector(KyGeVector3d(1, 0, 0));
    s->writeObjectId(kyrWorkID());
    s->writeObjectId(kyrWorkID());
    s->writeInt(1);
    s->writeInt(c.segmentId);
    s->writeGeometry(g);
    s->writeInt(0);
    s->writeInt(c.pointId);
    s->writeInt(c.pointId);
    s->writeObjectId(kyrWorkID());
    s->writeObjectId(kyrWorkID());
    s->endChunk();
    if (c.read) {
      KyRouteManager fresh;
      ASSERT_EQ(fresh.ReadGeometry(s), S_OK);
      EXPECT_EQ(fresh.GetIdCounter(), 0x7FFFFFFF);
    } else {
      EXPECT_EQ(m.ReadGeometry(s), static_cast<HRESULT>(0x80004005));
      EXPECT_EQ(WriteAll(m), before);
    }
  }
}

// A stored id counter one below the highest int hands out that id, and then none: adding or
// splitting points and adding segments fail and change nothing.
TEST_F(RouteChunksTest, ACounterAtTheHighestIntHandsOutNoId) {
  ChunkStream s;
  s->beginChunk(2, 1, 0);
  s->writePoint(P(0, 0));
  for (int i = 0; i < 3; ++i)
    s->writeVector(KyGeVector3d(1, 0, 0));
  s->writeInt(0x7FFFFFFE); // the counter
  s->writeInt(1);
  KyrEntityGeometry g;
  g.setPoint(P(0, 0));
  s->writeInt(0);
  s->writeGeometry(g);
  s->writeInt(0);
  for (int i = 0; i < 3; ++i)
    s->writeVector(KyGeVector3d(1, 0, 0));
  s->writeObjectId(kyrWorkID());
  s->writeObjectId(kyrWorkID());
  s->writeInt(0);
  s->endChunk();
  KyRouteManager m;
  ASSERT_EQ(m.ReadGeometry(s), S_OK);
  KyRoutePoint point;
  point.m_geometry.setPoint(P(10, 0));
  ASSERT_TRUE(m.AddPoint(point));
  EXPECT_EQ(point.m_nId, 0x7FFFFFFE);
  EXPECT_EQ(m.GetIdCounter(), 0x7FFFFFFF);
  // The picture is taken after the last id has been handed out. The three refused calls below must
  // not change these bytes, nor move the counter.
  const std::vector<std::vector<BYTE>> before = WriteAll(m);
  KyRoutePoint another;
  another.m_geometry.setPoint(P(20, 0));
  EXPECT_FALSE(m.AddPoint(another));
  KyRouteSegment segment;
  // Both ends name points that exist, so the lack of a free id is the one reason left for this
  // segment to be refused.
  segment.m_nStart = 0;
  segment.m_nEnd = 0x7FFFFFFE;
  EXPECT_FALSE(m.AddSegment(segment));
  int newId = -1;
  EXPECT_FALSE(m.SplitPoint(0, newId, KyrIntArray()));
  EXPECT_EQ(m.GetIdCounter(), 0x7FFFFFFF);
  EXPECT_EQ(WriteAll(m), before);
}

// Host objects that are gone: each rule of the fittings reader.
TEST_F(RouteChunksTest, ObjectsThatAreGoneAreDroppedOrCleared) {
  KyRouteManager source;
  Fill(source);
  RouteFittingData& f = source.GetFittingData();
  // No test registers this byte as a host object. The ids are planted in the source's records and
  // not taken away from the host, so each rule can be checked while the neighbouring objects still
  // exist.
  const kyrWorkID gone = ChunkId(0x7F);
  f.m_elements.Lookup(1)->m_ends[0].m_idObject = gone;
  f.m_elements.Lookup(1)->m_ends[0].m_objects.GetData()[0].m_idObject = gone;
  f.m_ports.GetData()[0].m_end.m_idObject = gone;
  f.m_connections.Lookup(0)->m_idSecond = gone;
  f.m_cuttingIns.Lookup(5)->m_idThird = gone;
  f.m_partLinks.Lookup(u"0 3 2 4 0 1")->m_idTube = gone;
  std::vector<std::vector<BYTE>> stored = WriteAll(source);

  KyRouteManager copy;
  const std::vector<ChunkKind> kinds = ChunkKinds();
  for (size_t k = 0; k < kinds.size(); ++k) {
    ChunkStream s;
    SetChunkBytes(s, stored[k], stored[k].size());
    ASSERT_EQ(kinds[k].read(copy, s), S_OK) << kinds[k].name;
  }
  RouteFittingData& read = copy.GetFittingData();
  EXPECT_TRUE(read.m_elements.Lookup(1)->m_ends[0].m_idObject == kyrWorkID());
  // The entry stays in the end's list with its id cleared. This differs from the three warning
  // lists of the extra chunk, where an entry whose object is gone is left out.
  EXPECT_EQ(read.m_elements.Lookup(1)->m_ends[0].m_objects.GetSize(), 1);
  EXPECT_TRUE(read.m_elements.Lookup(1)->m_ends[0].m_objects.GetData()[0].m_idObject == kyrWorkID());
  ASSERT_EQ(read.m_ports.GetSize(), 1);
  EXPECT_TRUE(read.m_ports.GetData()[0].m_end.m_idObject == kyrWorkID());
  // One object that is gone is enough to drop the whole connection, though its other objects
  // exist. The flag on point 0 has to go with it, or the point would claim a connection that has
  // no record. The cutting-in at point 5 follows the same rule.
  EXPECT_EQ(read.m_connections.GetCount(), 0);
  EXPECT_EQ(copy.FindPoint(0)->m_dwFlags & KYRROUTE_CONNECTION, 0u);
  EXPECT_EQ(read.m_cuttingIns.GetCount(), 0);
  EXPECT_EQ(copy.FindPoint(5)->m_dwFlags & KYRROUTE_CUTTING_IN, 0u);
  EXPECT_EQ(read.m_partLinks.GetCount(), 0);

  // A port whose part is gone is dropped.
  f.m_ports.GetData()[0].m_idPart = gone;
  stored = WriteAll(source);
  ChunkStream s;
  SetChunkBytes(s, stored[4], stored[4].size());
  ASSERT_EQ(copy.ReadFittings(s), S_OK);
  EXPECT_EQ(copy.GetFittingData().m_ports.GetSize(), 0);
}

// A fittings chunk of minor 1 has no connections or cutting-ins; minor 2 has them without
// their last two fields; major 1 has warning lists A and B and drops elements of parts
// that are gone.
TEST_F(RouteChunksTest, OldFittingsForms) {
  const kyrWorkID part = Present(0x70);
  // Writes one element with the smallest content: part, point, kind 4, an end count of 2 and then
  // the ends, each with an empty warning list and no object. The order of the calls is the stored
  // layout, so a field cannot be moved here without breaking the old form.
  auto element = [&](IKyrStream* s, const kyrWorkID& id, int point) {
    s->writeObjectId(id);
    s->writeInt(point);
    s->writeInt(4);
    s->writeInt(2);
    for (int e = 0; e < 2; ++e) {
      s->writePoint(P(0, 0));
      s->writeVector(KyGeVector3d(1, 0, 0));
      s->writeDouble(0);
      s->writeInt(0);
      s->writeInt(0);
      s->writeObjectId(kyrWorkID());
    }
    s->writeObjectIdArray(kyrWorkIDArray());
  };
  for (WORD minor : {1, 2}) {
    SCOPED_TRACE(minor);
    ChunkStream s;
    s->beginChunk(2, minor, 0);
    s->writeInt(1);
    element(s, part, 0);
    s->writeInt(0); // links
    s->writeInt(0); // ports
    s->writeBool(false);
    s->writeInt(0); // bends
    s->writeInt(0); // tube joints
    s->writeInt(0); // flange joints
    if (minor == 2) {
      s->writeInt(1);
      s->writeInt(3);
      s->writeInt(4);
      s->writeObjectId(part);
      s->writeObjectId(part);
      s->writeStream(nullptr);
      s->writeInt(1);
      s->writeInt(5);
      s->writeObjectId(part);
      s->writeObjectId(part);
      s->writeStream(nullptr);
    }
    s->endChunk();
    KyRouteManager m;
    BuildLBL(m);
    ASSERT_EQ(m.ReadFittings(s), S_OK);
    EXPECT_EQ(m.GetFittingData().m_elements.GetCount(), 1);
    EXPECT_EQ(m.GetFittingData().m_connections.GetCount(), minor == 2 ? 1 : 0);
    EXPECT_EQ(m.GetFittingData().m_cuttingIns.GetCount(), minor == 2 ? 1 : 0);
    if (minor == 2) {
      // The older form has no value for these two fields, so the reader must give -1 to mark them
      // as not stored. A zero could be taken for a real kind or value.
      EXPECT_EQ(m.GetFittingData().m_connections.Lookup(3)->m_nKind, -1);
      EXPECT_EQ(m.GetFittingData().m_cuttingIns.Lookup(5)->m_nValue, -1);
    }
  }
  ChunkStream s;
  s->beginChunk(1, 0, 0);
  s->writeInt(2);
  element(s, part, 0);
  element(s, ChunkId(0x71), 1); // its part is gone
  s->writeInt(0);
  s->writeInt(0);
  s->writeBool(true);
  for (int list = 0; list < 2; ++list) {
    s->writeInt(2);
    s->writeObjectId(part);
    s->writeInt(list);
    s->writeObjectId(ChunkId(0x71));
    s->writeInt(9);
  }
  s->endChunk();
  KyRouteManager m;
  BuildLBL(m);
  // The entry is put into list C before the read. The chunk carries lists A and B alone, so those
  // two must be replaced while this one has to survive.
  m.GetWarningLists().m_lists[2].Add(WarningEntry{part, 33});
  ASSERT_EQ(m.ReadFittings(s), S_OK);
  EXPECT_EQ(m.GetFittingData().m_elements.GetCount(), 1);
  EXPECT_EQ(m.GetFittingData().m_bStored, 1);
  EXPECT_EQ(m.GetWarningLists().m_lists[0].GetSize(), 1);
  EXPECT_EQ(m.GetWarningLists().m_lists[1].GetData()[0].m_nValue, 1);
  EXPECT_EQ(m.GetWarningLists().m_lists[2].GetSize(), 1); // list C is not the chunk's
}

// An element stores at most four ends.
TEST_F(RouteChunksTest, AnEndCountOutsideZeroToFourIsRefused) {
  KyRouteManager m;
  Fill(m);
  const std::vector<std::vector<BYTE>> before = WriteAll(m);
  // The chunk ends right after the count, yet the plain failure code is expected and not the end
  // code. The count must therefore be judged before any end is read. The value 5 is the first one
  // beyond the four slots of an element.
  for (LONG k : {5, -1, 0x7FFFFFFF}) {
    SCOPED_TRACE(k);
    ChunkStream s;
    s->beginChunk(2, 3, 0);
    s->writeInt(1);
    s->writeObjectId(kyrWorkID());
    s->writeInt(0);
    s->writeInt(4);
    s->writeInt(k);
    s->endChunk();
    EXPECT_EQ(m.ReadFittings(s), static_cast<HRESULT>(0x80004005));
  }
  EXPECT_EQ(WriteAll(m), before);
}

// The host's flange serializer, made as the route code makes it; null when the host has none.
IKyFlangeDataSerializer* MakeFlangeSerializer() {
  IKyObject* object = nullptr;
  if (gpKyObjManager->createObject(&object, CLSID_KyFlangeJoint, 0) != S_OK || !object)
    return nullptr;
  void* serializer = nullptr;
  object->QueryInterface(IID_IKyFlangeDataSerializer, &serializer);
  // QueryInterface gave the serializer its own reference, so the object's first one can go here.
  // The caller owns what is returned and must release it. If the interface is refused, the pointer
  // is null and the result as well.
  object->Release();
  return static_cast<IKyFlangeDataSerializer*>(serializer);
}

// The serializer alone: a list written reads back field for field and byte for byte; cut,
// newer or miscounted data is refused with the list as it was; without the class the host
// makes nothing.
TEST_F(RouteChunksTest, FlangeSerializerKeepsAListAndRefusesDamagedData) {
  IKyFlangeDataSerializer* serializer = MakeFlangeSerializer();
  ASSERT_NE(serializer, nullptr);
  FlangeJointDataArray two;
  two.Add(FlangeData(ChunkId(0x52), ChunkId(0x53)));
  two.Add(FlangeJointData());
  for (int size : {0, 1, 2}) {
    SCOPED_TRACE(size);
    FlangeJointDataArray list;
    for (int i = 0; i < size; ++i)
      list.Add(two.GetData()[i]);
    ChunkStream s;
    ASSERT_EQ(serializer->write(s, list), S_OK);
    // The serializer is given the stream as it stands after writing, so the test has to rewind it
    // before reading.
    ASSERT_EQ(s->seek(0, KYRSTM_SEEK_START), S_OK);
    FlangeJointDataArray read;
    read.Add(FlangeJointData()); // replaced, not appended to
    ASSERT_EQ(serializer->read(s, read), S_OK);
    ASSERT_EQ(read.GetSize(), size);
    for (int i = 0; i < size; ++i)
      EXPECT_TRUE(SameFlangeData(read.GetData()[i], list.GetData()[i])) << i;
    ChunkStream again;
    ASSERT_EQ(serializer->write(again, read), S_OK);
    EXPECT_EQ(ChunkBytes(again), ChunkBytes(s));
  }

  ChunkStream whole;
  ASSERT_EQ(serializer->write(whole, two), S_OK);
  const std::vector<BYTE> bytes = ChunkBytes(whole);
  FlangeJointDataArray kept;
  kept.Add(FlangeData(ChunkId(0x54), ChunkId(0x55)));
  // Here the cuts begin at 0: an empty stream is refused by the serializer, unlike by the extra
  // reader. The kept list is checked after each failed read, so the first cut that damages it is
  // the one reported.
  for (size_t size = 0; size < bytes.size(); ++size) {
    ChunkStream s;
    SetChunkBytes(s, bytes, size);
    ASSERT_TRUE(FAILED(serializer->read(s, kept))) << size;
    ASSERT_EQ(kept.GetSize(), 1);
    ASSERT_TRUE(SameFlangeData(kept.GetData()[0], FlangeData(ChunkId(0x54), ChunkId(0x55))));
  }
  struct Bad {
    const char* name;
    WORD major;
    LONG count;
  };
  // The first two rows have a count of 0, so the version alone can be the cause of the failure.
  // Major 0 is an error here, while the route's own readers take it as a reset.
  for (const Bad& bad : {Bad{"newer major", 2, 0}, Bad{"major 0", 0, 0}, Bad{"negative count", 1, -1},
                         Bad{"huge count", 1, 0x7FFFFFFF}}) {
    SCOPED_TRACE(bad.name);
    ChunkStream s;
    s->beginChunk(bad.major, 1, 0);
    s->writeInt(bad.count);
    s->endChunk();
    ASSERT_EQ(s->seek(0, KYRSTM_SEEK_START), S_OK);
    EXPECT_TRUE(FAILED(serializer->read(s, kept)));
    EXPECT_EQ(kept.GetSize(), 1);
  }
  EXPECT_EQ(serializer->write(nullptr, two), E_INVALIDARG);
  EXPECT_EQ(serializer->read(nullptr, kept), E_INVALIDARG);
  serializer->Release();

  kytyp::SetFlangeSerializerAvailable(false);
  // The pointer starts with a value that is neither null nor usable. The check below then proves
  // that a failed creation sets it to null and does not merely leave it untouched.
  IKyObject* object = reinterpret_cast<IKyObject*>(1);
  EXPECT_EQ(gpKyObjManager->createObject(&object, CLSID_KyFlangeJoint, 0), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);
}

// A fittings chunk of one flange joint, built by hand: its nested stream is exactly what
// the serializer writes for a one-joint list. The writer gives these bytes, and the reader
// takes the joint and its two flange parts from them.
TEST_F(RouteChunksTest, AFlangeJointsNestedStreamIsTheSerializersList) {
  IKyFlangeDataSerializer* serializer = MakeFlangeSerializer();
  ASSERT_NE(serializer, nullptr);
  const FlangeJointData data = FlangeData(Present(0x52), Present(0x53));
  // Builds the expected chunk around whatever nested stream it is given, so the same layout serves
  // for the proper list and for the damaged one. The values after the nested stream are the
  // joint's point 3 and its two numbers, 8 and 9.
  auto chunk = [&](IKyrStream* nestedContent) {
    auto s = std::make_unique<ChunkStream>();
    (*s)->beginChunk(2, 3, 0);
    for (int empty = 0; empty < 3; ++empty) // elements, links, ports
      (*s)->writeInt(0);
    (*s)->writeBool(false);
    (*s)->writeInt(0); // bends
    (*s)->writeInt(0); // tube joints
    (*s)->writeInt(1);
    (*s)->writeStream(nestedContent);
    (*s)->writeInt(3);
    (*s)->writeInt(8);
    (*s)->writeInt(9);
    (*s)->writeInt(0); // connections
    (*s)->writeInt(0); // cutting-ins
    (*s)->endChunk();
    return s;
  };
  ChunkStream nested;
  FlangeJointDataArray one;
  one.Add(data);
  ASSERT_EQ(serializer->write(nested, one), S_OK);
  // The route code does not depend on this instance: the writing and reading below happen after it
  // has been released.
  serializer->Release();
  const std::unique_ptr<ChunkStream> expected = chunk(nested);

  KyRouteManager m;
  BuildLBL(m);
  FlangeJointRecord joint;
  joint.m_data = data;
  joint.m_nPoint = 3;
  joint.m_nValues[0] = 8;
  joint.m_nValues[1] = 9;
  m.GetFittingData().m_flangeJoints.SetAt(3, joint);
  ChunkStream written;
  ASSERT_EQ(m.WriteFittings(written), S_OK);
  EXPECT_EQ(ChunkBytes(written), ChunkBytes(*expected));

  KyRouteManager copy;
  BuildLBL(copy);
  ASSERT_EQ(copy.ReadFittings(*expected), S_OK);
  const RouteFittingData& f = copy.GetFittingData();
  ASSERT_NE(f.m_flangeJoints.Lookup(3), nullptr);
  EXPECT_TRUE(SameFlangeData(f.m_flangeJoints.Lookup(3)->m_data, data));
  // The chunk has no elements, so the two flanges are the only source of part records.
  EXPECT_EQ(f.m_partRecords.GetCount(), 2);

  // A nested stream that is not the serializer's list is damaged data: refused, manager
  // unchanged.
  ChunkStream foreign;
  foreign->writeInt(7);
  const std::unique_ptr<ChunkStream> damaged = chunk(foreign);
  const std::vector<BYTE> before = ChunkBytes(written);
  EXPECT_TRUE(FAILED(m.ReadFittings(*damaged)));
  ChunkStream after;
  ASSERT_EQ(m.WriteFittings(after), S_OK);
  EXPECT_EQ(ChunkBytes(after), before);
}

// A host that cannot make the serializer writes each joint's nested stream empty and reads
// past it: the joint keeps empty data and names no flange parts. An empty nested stream
// (from such a host) reads the same way where the serializer exists.
TEST_F(RouteChunksTest, WithoutTheFlangeSerializerNestedStreamsAreEmpty) {
  KyRouteManager m;
  Fill(m);
  const std::vector<BYTE> withSerializer = WriteAll(m)[4];
  kytyp::SetFlangeSerializerAvailable(false);
  const std::vector<BYTE> without = WriteAll(m)[4];
  EXPECT_LT(without.size(), withSerializer.size());

  struct Case {
    const char* name;
    const std::vector<BYTE>* bytes;
    bool available;
  };
  // The bytes are held by pointer and the availability is switched in each pass, because writing
  // and reading may happen on different hosts. In the first row the chunk does hold full flange
  // data, and the joint must still come out with default data.
  for (const Case& c :
       {Case{"written with, read without", &withSerializer, false},
        Case{"written without, read without", &without, false}, Case{"written without, read with", &without, true}}) {
    SCOPED_TRACE(c.name);
    kytyp::SetFlangeSerializerAvailable(c.available);
    KyRouteManager copy;
    BuildLBL(copy);
    ChunkStream s;
    SetChunkBytes(s, *c.bytes, c.bytes->size());
    ASSERT_EQ(copy.ReadFittings(s), S_OK);
    const RouteFittingData& f = copy.GetFittingData();
    const FlangeJointRecord* joint = f.m_flangeJoints.Lookup(3);
    ASSERT_NE(joint, nullptr);
    EXPECT_TRUE(SameFlangeData(joint->m_data, FlangeJointData()));
    EXPECT_EQ(joint->m_nValues[0], 8);
    EXPECT_EQ(joint->m_nValues[1], 9);
    EXPECT_EQ(f.m_partRecords.GetCount(), 3); // the elements' only
    // The connections are stored behind the joints. Finding the one connection proves that the
    // reader skipped the whole nested stream and not just part of it.
    EXPECT_EQ(f.m_connections.GetCount(), 1); // what follows the joints still reads
  }
}

// The fuzz target's seeds are the real writers' chunks behind the byte that picks the
// reader. KY_UPDATE_SEEDS=1 writes them afresh.
TEST_F(RouteChunksTest, FuzzSeedsAreTheWritersChunks) {
  KyRouteManager m;
  Fill(m);
  std::vector<std::vector<BYTE>> chunks = WriteAll(m);
  ASSERT_EQ(chunks.size(), 5u);
  // The route entity holding those five chunks and the displayed geometry.
  {
    IUnknown* object = nullptr;
    ASSERT_EQ(CreateRouteEntity(&object), S_OK);
    IKyRouteEntity* entity = dynamic_cast<CKyRouteEntity*>(static_cast<IKyObject*>(object));
    ASSERT_NE(entity, nullptr);
    // The setters stand in the order of ChunkKinds, since the loop pairs them with the chunks by
    // position. A new chunk kind has to be added in both places and in the names and picks below.
    const auto setters = {&IKyRouteEntity::setHeaderStream, &IKyRouteEntity::setGeometryStream,
                          &IKyRouteEntity::setSettingsStream, &IKyRouteEntity::setExtraStream,
                          &IKyRouteEntity::setFittingsStream};
    size_t k = 0;
    for (const auto setter : setters) {
      ChunkStream s;
      SetChunkBytes(s, chunks[k], chunks[k].size());
      ASSERT_EQ((entity->*setter)(s), S_OK);
      ++k;
    }
    // The geometry chunk is written a second time just to obtain the displayed segments, which
    // WriteAll drops. The bytes of this stream are not used.
    kyrGeomEntArray shown;
    ChunkStream geometry;
    ASSERT_EQ(m.WriteGeometry(geometry, shown), S_OK);
    ASSERT_EQ(entity->setGeometry(shown), S_OK);
    ChunkStream saved;
    ASSERT_EQ(entity->SaveData(saved), S_OK);
    chunks.push_back(ChunkBytes(saved));
    // The entity pointer is merely another view of the same object and holds no reference, so this
    // single release ends it. The saved bytes have been copied out before.
    static_cast<IKyObject*>(object)->Release();
  }
  const char* names[] = {"header", "geometry", "settings", "extra", "fittings", "entity"};
  const BYTE pick[] = {0, 1, 2, 3, 4, 5};
  const std::string folder = std::string(KY_SOURCE_DIR) + "/fuzz/corpus/fuzz_route_chunks/";
  // It is enough that the variable exists; its value is not looked at, so 0 also writes. In that
  // mode nothing is compared, and a second run without the variable is needed to check the files.
  const bool update = std::getenv("KY_UPDATE_SEEDS") != nullptr;
  for (size_t k = 0; k < chunks.size(); ++k) {
    SCOPED_TRACE(names[k]);
    std::vector<BYTE> seed{pick[k]};
    seed.insert(seed.end(), chunks[k].begin(), chunks[k].end());
    const std::string path = folder + names[k];
    if (update) {
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
      continue;
    }
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file.good()) << path;
    // The extra parentheses around the first iterator keep this from being parsed as the
    // declaration of a function.
    const std::vector<BYTE> stored((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The stored files can match byte for byte because the fixture's fixed clock makes the header
    // stamps the same in every run.
    EXPECT_EQ(stored, seed);
  }
}

} // namespace routechunks
