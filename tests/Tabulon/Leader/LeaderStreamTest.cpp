// The leader's chunk: round trips of the current layouts, the newer version, every older layout
// the reader knows, and damaged chunks, which must leave the leader exactly as it was.

#include "LeaderTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using namespace leadertest;

namespace {

// Record data holding every value type a field can have.
SpcLeaderRecordData EveryValueType() {
  KYRVariant ints, doubles, texts, bytes;
  const LONG i[] = {1, -2, 3};
  const double d[] = {0.5, -1e10};
  const KyrStringW t[] = {KyrStringW(u"a"), KyrStringW(u"")};
  const BYTE b[] = {0, 255, 7};
  ints.SetIntArray(i, 3);
  doubles.SetDoubleArray(d, 2);
  texts.SetStringArray(t, 2);
  bytes.SetByteArray(b, 3);
  SpcLeaderRecordData data;
  data[3] = {{5, KYRVariant(u"Bolt M8")},
             {1, KYRVariant(LONG{-7})},
             {2, KYRVariant(2.25)},
             {25, KYRVariant(true)},
             {7, ints},
             {8, doubles},
             {9, texts},
             {10, bytes},
             {20, KYRVariant(Id(0x99999999, 4))},
             {11, KYRVariant()}};
  data[-1] = {};
  data[12] = {{4, KYRVariant(u"Mark")}};
  return data;
}

// Fills every member and parameter of the leader.
void Fill(CKySpcLeader& leader, bool is3d) {
  leader.SetOriginPoint(KyGePoint3d(1, 2, 0));
  leader.SetBalloonPoint(KyGePoint3d(30, 40, 0));
  leader.SetTextMarginX(1.5);
  leader.SetTextMarginY(2.5);
  SpcLeaderItem a;
  a.m_nStored = 11;
  a.m_nRecordId = 3;
  a.m_linkedObject.SetWorkId(Id(0xAAAA0001, 2));
  a.m_strText = u"3";
  a.m_strObjectName = u"Bolt";
  a.m_nPending = 1;
  a.m_nQuantity = 2;
  SpcLeaderItem b;
  b.m_nRecordId = 12;
  b.m_nVisible = 0;
  b.m_strObjectName = u"Washer";
  leader.AddItem(a);
  leader.AddItem(b);
  KyGeometryParam geometry;
  geometry.m_idObject = Id(0xAAAA0001, -1);
  geometry.m_path.getPath().Add(Id(0xAAAA0002, -1));
  geometry.m_path.getPath().Add(Id(0xAAAA0003, 1));
  geometry.m_idItem = Id(0xAAAA0004, 6);
  leader.SetExtents(14.5, 7.25);
  leader.SetSortItems(false);
  leader.SetOwnerId(Id(0xBBBB0001, -1));
  leader.SetSourceId(Id(0xBBBB0002, 3));
  leader.SetDocumentSpecMode(1);
  leader.SetRecordData(EveryValueType());
  leader.Set3D(is3d ? 1 : 0);
  leader.SetOriginPointSize(1.25);
  leader.SetTextHeight(3.5);
  leader.SetTextColor(6);
  leader.SetTextOblique(12.0);
  leader.SetHeadShape(2);
  leader.SetOriginShape(3);
  leader.SetBalloonOrientation(1);
  leader.SetTextPosition(2);
  leader.SetNumberOrder(1);
  leader.SetHeadDiameter(8.0);
  leader.SetMinItemsForSplit(4);
  leader.SetDelimiter(u";");
  leader.SetTextStyle(u"Standard");
  // The attachment needs the object in the document.
  kytyp::AddHostObject(Id(0xAAAA0001, -1), GUID{0x1234, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}}, {});
  ASSERT_TRUE(leader.AttachToObject(Id(0xAAAA0001, -1), geometry));
}

TEST(LeaderStream, CurrentLayoutsRoundTripEveryMemberAndCarryTheParameterCopies) {
  for (const bool is3d : {false, true}) {
    SCOPED_TRACE(is3d ? "3D: version 5" : "version 4");
    LeaderHost host;
    MObjPtr<CKySpcLeader> written = host.NewLeader();
    ASSERT_TRUE(written);
    Fill(*written, is3d);
    Stream stream;
    ASSERT_EQ(written->SaveData(stream), S_OK);

    // The fields in the stored order, read independently of the leader's reader.
    {
      Stream copy;
      copy.SetBytes(stream.Bytes());
      WORD v = 0, s = 0;
      ASSERT_EQ(copy->readChunk(&v, &s, nullptr), S_OK);
      EXPECT_EQ(v, is3d ? 5 : 4);
      EXPECT_EQ(s, 17);
      kyrWorkID id;
      KyGePoint3d p;
      double d = 0;
      LONG n = 0;
      KyrStringW text;
      bool flag = false;
      EXPECT_EQ(copy->readObjectId(&id), S_OK); // 1 document id
      EXPECT_EQ(copy->readPoint(&p), S_OK);     // 2
      EXPECT_EQ(PointText(p), "1,2,0");
      EXPECT_EQ(copy->readPoint(&p), S_OK); // 3
      EXPECT_EQ(copy->readDouble(&d), S_OK);
      EXPECT_EQ(d, 1.25); // 4 origin point size
      EXPECT_EQ(copy->readKyrString(&text), S_OK);
      EXPECT_TRUE(text.IsEmpty()); // 5
      EXPECT_EQ(copy->readDouble(&d), S_OK);
      EXPECT_EQ(d, 12.0); // 6 oblique
      EXPECT_EQ(copy->readDouble(&d), S_OK);
      EXPECT_EQ(d, 3.5); // 7 text height
      EXPECT_EQ(copy->readDouble(&d), S_OK);
      EXPECT_EQ(d, 1.5); // 8
      EXPECT_EQ(copy->readDouble(&d), S_OK);
      EXPECT_EQ(d, 2.5); // 9
      EXPECT_EQ(copy->readInt(&n), S_OK);
      EXPECT_EQ(n, 6); // 10 colour
      EXPECT_EQ(copy->readWorkId(&id), S_OK);
      EXPECT_EQ(id, Id(0xAAAA0001, -1)); // 11
      EXPECT_EQ(copy->readInt(&n), S_OK);
      ASSERT_EQ(n, 2); // 12
      for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(copy->readInt(&n), S_OK);
        EXPECT_EQ(copy->readInt(&n), S_OK);
        EXPECT_EQ(copy->readWorkId(&id), S_OK);
        EXPECT_EQ(copy->readInt(&n), S_OK);
        EXPECT_EQ(copy->readKyrString(&text), S_OK);
        EXPECT_EQ(copy->readKyrString(&text), S_OK);
        EXPECT_EQ(copy->readInt(&n), S_OK);
      }
      const LONG shapes[] = {2, 3, 1, 2}; // 13 to 16
      for (LONG expected : shapes) {
        EXPECT_EQ(copy->readInt(&n), S_OK);
        EXPECT_EQ(n, expected);
      }
      EXPECT_EQ(copy->readDouble(&d), S_OK);
      EXPECT_EQ(d, 8.0); // 17
      EXPECT_EQ(copy->readDouble(&d), S_OK);
      EXPECT_EQ(d, 7.25); // 18 height extent
      EXPECT_EQ(copy->readDouble(&d), S_OK);
      EXPECT_EQ(d, 14.5); // 19 width extent
      EXPECT_EQ(copy->readObjectId(&id), S_OK);
      EXPECT_EQ(id, Id(0xBBBB0001, -1)); // 20
      EXPECT_EQ(copy->readInt(&n), S_OK);
      EXPECT_EQ(n, 3); // 21: three records
      for (int r = 0; r < 3; ++r) {
        LONG fields = 0;
        EXPECT_EQ(copy->readInt(&n), S_OK);
        EXPECT_EQ(copy->readInt(&fields), S_OK);
        for (LONG f = 0; f < fields; ++f) {
          KYRVariant value;
          EXPECT_EQ(copy->readInt(&n), S_OK);
          EXPECT_EQ(copy->readVariant(&value), S_OK);
        }
      }
      EXPECT_EQ(copy->readBool(&flag), S_OK);
      EXPECT_TRUE(flag); // 22
      EXPECT_EQ(copy->readBool(&flag), S_OK);
      EXPECT_FALSE(flag); // 23
      EXPECT_EQ(copy->readInt(&n), S_OK);
      EXPECT_EQ(n, 2); // 24
      EXPECT_EQ(copy->readInt(&n), S_OK);
      EXPECT_EQ(n, 0);
      EXPECT_EQ(copy->readWorkId(&id), S_OK);
      EXPECT_EQ(id, Id(0xBBBB0001, -1)); // 25, the plain form
      EXPECT_EQ(copy->readObjectId(&id), S_OK);
      EXPECT_EQ(id, Id(0xBBBB0002, 3)); // 26
      KyGeometryParam geometry;
      EXPECT_EQ(geometry.read(copy), S_OK); // 27
      EXPECT_EQ(geometry.m_path.getPath().GetSize(), 2);
      EXPECT_EQ(copy->readBool(&flag), S_OK);
      EXPECT_EQ(flag, is3d); // 28
      EXPECT_TRUE(copy->isEnd());
    }

    MObjPtr<CKySpcLeader> read = host.NewLeader();
    stream->seek(0, KYRSTM_SEEK_START);
    ASSERT_EQ(read->LoadData(stream, 0), S_OK);
    // The owner comes back as the owner reference too.
    std::string expected = Dump(*written);
    const std::string noRef = "owner-ref null\n";
    ASSERT_NE(expected.find(noRef), std::string::npos);
    expected.replace(expected.find(noRef), noRef.size(), "owner-ref {BBBB0001-0001-0002-0304-05060708090A}/-1\n");
    EXPECT_EQ(Dump(*read), expected);
    EXPECT_NE(Dump(*read).find("record 3: 5=9:Bolt M8 1=1:-7 2=3:2.25 25=8:1 7=5:1;-2;3 8=6:0.5;-1e+10 9=7:a; "
                               "10=11:00FF07 20=20:{99999999-0001-0002-0304-05060708090A}/4 11=0:\n"),
              std::string::npos)
        << Dump(*read);
  }
}

TEST(LeaderStream, ANewerVersionIsReportedAndChangesNothing) {
  LeaderHost host;
  MObjPtr<CKySpcLeader> leader = host.NewLeader();
  leader->SetOriginPoint(KyGePoint3d(5, 5, 0));
  leader->SetTextHeight(2.0);
  const std::string before = Dump(*leader) + Params(*leader);
  Stream stream;
  WriteChunk(stream, 6, 17, ChunkValues());
  stream->writeInt(4242);
  kytyp::ClearHostCalls();
  EXPECT_EQ(leader->LoadData(stream, 0), static_cast<HRESULT>(0x8004BA10u));
  EXPECT_EQ(Dump(*leader) + Params(*leader), before);
  bool reported = false;
  for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
    reported =
        reported || kytyp::FormatHostCall(call) == "IKyContext::reportNewerVersion(\"Specification leader\", 0x60011)";
  EXPECT_TRUE(reported);
  // The chunk was passed over.
  LONG next = 0;
  EXPECT_EQ(stream->readInt(&next), S_OK);
  EXPECT_EQ(next, 4242);
}

struct LayoutCase {
  WORD v, s;
  const char* params;  // the parameters after the load (all preset to the values of Preset)
  const char* extents; // the extents line
  const char* owner;   // the owner line
  const char* threeD;  // the 3D line
  bool attachmentRead;
};

// Parameters set before each load, so that applied old values show.
void Preset(CKySpcLeader& leader) {
  leader.SetOriginPointSize(0.5);
  leader.SetTextHeight(2.5);
  leader.SetTextColor(1);
  leader.SetTextOblique(0.0);
  leader.SetHeadShape(0);
  leader.SetOriginShape(0);
  leader.SetBalloonOrientation(0);
  leader.SetTextPosition(0);
  leader.SetHeadDiameter(5.0);
  leader.SetMinItemsForSplit(5);
  leader.Set3D(1);
}

TEST(LeaderStream, OlderLayoutsReadWhatTheyHoldAndApplyOldStyleValues) {
  const char* kPreset = "size 0.5 height 2.5 color 1 oblique 0 head 0 origin 0 orientation 0 textpos 0 order 0 "
                        "diameter 5 split 5 delimiter \"\" style \"\"";
  const LayoutCase cases[] = {
      // Version 0: only items 1 to 12; the shape locals stay 2 and apply as 1.
      {0, 0,
       "size 1.5 height 3.5 color 4 oblique 15 head 1 origin 1 orientation 1 textpos 1 order 0 diameter 5 split 0 "
       "delimiter \"\" style \"\"",
       "extents 0 0", "owner null", "3d 0", false},
      // Version 1, sub-version 5: every old value, minus 1.
      {1, 5,
       "size 1.5 height 3.5 color 4 oblique 15 head 2 origin 3 orientation 1 textpos 2 order 0 diameter 9 split 0 "
       "delimiter \"\" style \"\"",
       "extents 12.25 6.5", "owner null", "3d 0", false},
      // Sub-version 4 stops after the per-position integers: nothing applied, nothing reset.
      {1, 4, kPreset, "extents 12.25 6.5", "owner null", "3d 1", false},
      {1, 6,
       "size 0.5 height 2.5 color 1 oblique 0 head 0 origin 0 orientation 0 textpos 0 order 0 diameter 5 split 0 "
       "delimiter \"\" style \"\"",
       "extents 12.25 6.5", "owner null", "3d 0", false},
      {3, 13,
       "size 0.5 height 2.5 color 1 oblique 0 head 0 origin 0 orientation 0 textpos 0 order 0 diameter 5 split 0 "
       "delimiter \"\" style \"\"",
       "extents 12.25 6.5", "owner {55555555-0001-0002-0304-05060708090A}/-1", "3d 0", false},
      {4, 14,
       "size 0.5 height 2.5 color 1 oblique 0 head 0 origin 0 orientation 0 textpos 0 order 0 diameter 5 split 0 "
       "delimiter \"\" style \"\"",
       "extents 12.25 6.5", "owner {55555555-0001-0002-0304-05060708090A}/-1", "3d 0", false},
      {4, 16, kPreset, "extents 12.25 6.5", "owner {55555555-0001-0002-0304-05060708090A}/-1", "3d 0", true},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.v) + "." + std::to_string(c.s));
    LeaderHost host;
    MObjPtr<CKySpcLeader> leader = host.NewLeader();
    Preset(*leader);
    Stream stream;
    WriteChunk(stream, c.v, c.s, ChunkValues());
    stream->writeInt(4242);
    ASSERT_EQ(leader->LoadData(stream, 0), S_OK);
    EXPECT_EQ(Params(*leader), c.params);
    const std::string dump = Dump(*leader);
    EXPECT_NE(dump.find(std::string(c.extents) + "\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find(std::string(c.owner) + "\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find(std::string(c.threeD) + "\n"), std::string::npos) << dump;
    // Both points lose their z.
    EXPECT_NE(dump.find("origin 10,20,0\nballoon 40,50,0\n"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("geometry {22222222") != std::string::npos, c.attachmentRead) << dump;
    // The chunk is closed whatever was read of it.
    LONG next = 0;
    EXPECT_EQ(stream->readInt(&next), S_OK);
    EXPECT_EQ(next, 4242);
  }
}

// An old layout stores each shape choice plus 1, with 0 for "not set". Not set keeps the
// parameter, a known choice is applied, and a choice the leader does not know (the lowest int
// too, whose minus 1 would overflow) refuses the chunk and changes nothing.
TEST(LeaderStream, OldShapeChoicesOutsideTheirRangesAreRefused) {
  struct Field {
    const char* name;
    LONG ChunkValues::*stored;
    LONG choices;
    int (CKySpcLeader::*get)();
  };
  const Field fields[] = {
      {"head shape", &ChunkValues::headShape, 4, &CKySpcLeader::GetHeadShape},
      {"origin shape", &ChunkValues::originShape, 4, &CKySpcLeader::GetOriginShape},
      {"balloon orientation", &ChunkValues::orientation, 2, &CKySpcLeader::GetBalloonOrientation},
      {"text position", &ChunkValues::textPosition, 3, &CKySpcLeader::GetTextPosition},
  };
  // A preset no load gives, so that a kept parameter shows.
  constexpr int kKept = 7;
  for (const Field& field : fields) {
    struct Case {
      LONG stored;
      bool loads;
      int expected;
    };
    const Case cases[] = {
        {std::numeric_limits<LONG>::min(), false, 0},
        {0, true, kKept},
        {1, true, 0},
        {field.choices, true, field.choices - 1},
        {field.choices + 1, false, 0},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(field.name) + " " + std::to_string(c.stored));
      LeaderHost host;
      MObjPtr<CKySpcLeader> leader = host.NewLeader();
      Preset(*leader);
      leader->SetHeadShape(kKept);
      leader->SetOriginShape(kKept);
      leader->SetBalloonOrientation(kKept);
      leader->SetTextPosition(kKept);
      const std::string before = Dump(*leader) + Params(*leader);
      ChunkValues values;
      values.*field.stored = c.stored;
      Stream stream;
      WriteChunk(stream, 1, 5, values);
      if (c.loads) {
        ASSERT_EQ(leader->LoadData(stream, 0), S_OK);
        EXPECT_EQ(((*leader).*field.get)(), c.expected);
      } else {
        EXPECT_EQ(leader->LoadData(stream, 0), KYRSTM_E_CORRUPT);
        EXPECT_EQ(Dump(*leader) + Params(*leader), before);
      }
    }
  }
}

TEST(LeaderStream, TheItemsOfEachLayout) {
  LeaderHost host;
  MObjPtr<CKySpcLeader> leader = host.NewLeader();
  Stream stream;
  WriteChunk(stream, 2, 11, ChunkValues());
  ASSERT_EQ(leader->LoadData(stream, 0), S_OK);
  EXPECT_EQ(Dump(*leader), "origin 10,20,0\n"
                           "balloon 40,50,0\n"
                           "margins 1.25 0.75\n"
                           "item 7 3 20:{33333333-0001-0002-0304-05060708090A}/2 \"3\" \"Bolt\" v1 p0 q2\n"
                           "item -1 5 0: \"\" \"Nut\" v0 p1 q0\n"
                           "attached {22222222-0001-0002-0304-05060708090A}/-1\n"
                           "document {11111111-0001-0002-0304-05060708090A}/5\n"
                           "extents 12.25 6.5\n"
                           "geometry null [] null\n"
                           "sort 0\n"
                           "owner null\n"
                           "owner-ref {44444444-0001-0002-0304-05060708090A}/1\n"
                           "source null\n"
                           "document-spec 1\n"
                           "record 3: 5=9:Bolt M8 4=9:GOST 7798 6=1:4\n"
                           "3d 0\n");
  // Version 1, sub-version 7 carries the record data and the flag without the owner reference.
  MObjPtr<CKySpcLeader> old = host.NewLeader();
  Stream oldStream;
  WriteChunk(oldStream, 1, 7, ChunkValues());
  ASSERT_EQ(old->LoadData(oldStream, 0), S_OK);
  const std::string dump = Dump(*old);
  EXPECT_NE(dump.find("owner-ref null\nsource null\ndocument-spec 1\nrecord 3: 5=9:Bolt M8"), std::string::npos)
      << dump;
  // Sub-versions up to 2 take the document the leader lies in.
  MObjPtr<CKySpcLeader> first = host.NewLeader();
  Stream firstStream;
  WriteChunk(firstStream, 1, 2, ChunkValues());
  ASSERT_EQ(first->LoadData(firstStream, 0), S_OK);
  EXPECT_EQ(first->GetStoredDocumentId(), host.Document());
}

struct ListCase {
  WORD v, s;
  bool stateBit;
  bool attached;
  size_t ownerRepair, relink, replace;
};

TEST(LeaderStream, OlderLayoutsEnterTheConversionListsOfTheirDocument) {
  const ListCase cases[] = {
      {2, 9, true, true, 1, 1, 1},  {2, 11, true, false, 1, 1, 0}, {2, 12, true, true, 0, 1, 1},
      {3, 13, true, true, 0, 1, 1}, {4, 14, true, true, 0, 0, 1},  {4, 16, true, true, 0, 0, 0},
      {4, 17, true, true, 0, 0, 0}, {2, 9, false, true, 0, 0, 0},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.v) + "." + std::to_string(c.s) + (c.stateBit ? " state 0x20" : ""));
    LeaderHost host;
    LeaderConversionLists() = SpcLeaderConversionLists();
    const kyrWorkID id = Id(0xCCCC0001, -1);
    MObjPtr<CKySpcLeader> leader = host.NewLeader(id);
    if (c.stateBit)
      kytyp::SetObjectState(id, 0x21);
    ChunkValues values;
    if (!c.attached)
      values.attached = kyrWorkID();
    Stream stream;
    WriteChunk(stream, c.v, c.s, values);
    ASSERT_EQ(leader->LoadData(stream, 0), S_OK);
    const SpcLeaderConversionLists& lists = LeaderConversionLists();
    auto count = [&](const auto& list) {
      size_t n = 0;
      for (const auto& [document, ids] : list) {
        EXPECT_EQ(document, host.Document());
        EXPECT_EQ(ids, std::vector<kyrWorkID>{id});
        n += ids.size();
      }
      return n;
    };
    EXPECT_EQ(count(lists.ownerRepair), c.ownerRepair);
    EXPECT_EQ(lists.ownerRepairDocuments.size(), c.ownerRepair);
    EXPECT_EQ(count(lists.relink), c.relink);
    EXPECT_EQ(count(lists.replace), c.replace);
  }
  LeaderConversionLists() = SpcLeaderConversionLists();
}

// The body of a chunk cut after n bytes, with the chunk's length made to fit: a consistent chunk
// whose fields end early.
std::vector<BYTE> CutChunk(const std::vector<BYTE>& whole, size_t bodyBytes) {
  constexpr size_t kHeader = 9; // tag, major, minor, length
  std::vector<BYTE> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(kHeader + bodyBytes));
  const uint32_t length = static_cast<uint32_t>(bodyBytes);
  std::memcpy(cut.data() + 5, &length, 4);
  return cut;
}

TEST(LeaderStream, CutChunksAndHugeCountsAreRefusedAndChangeNothing) {
  LeaderHost host;
  MObjPtr<CKySpcLeader> source = host.NewLeader();
  Fill(*source, false);
  Stream whole;
  ASSERT_EQ(source->SaveData(whole), S_OK);
  const std::vector<BYTE> bytes = whole.Bytes();

  MObjPtr<CKySpcLeader> leader = host.NewLeader();
  leader->SetOriginPoint(KyGePoint3d(3, 3, 0));
  leader->SetTextHeight(2.0);
  leader->SetMinItemsForSplit(7);
  const std::string before = Dump(*leader) + Params(*leader);
  // Every cut inside the body, and the raw data cut short.
  for (size_t body = 0; body + 9 < bytes.size(); ++body) {
    Stream cut;
    cut.SetBytes(CutChunk(bytes, body));
    EXPECT_NE(leader->LoadData(cut, 0), S_OK) << body;
    ASSERT_EQ(Dump(*leader) + Params(*leader), before) << body;
    Stream raw;
    raw.SetBytes(std::vector<BYTE>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(body)));
    EXPECT_NE(leader->LoadData(raw, 0), S_OK) << body;
    ASSERT_EQ(Dump(*leader) + Params(*leader), before) << body;
  }
  // A huge position count, a huge record count and a negative count.
  for (const LONG count : {LONG{0x7FFFFFFF}, LONG{-1}}) {
    ChunkValues values;
    Stream huge;
    huge->beginChunk(4, 17, 0);
    huge->writeObjectId(values.document);
    huge->writePoint(values.origin);
    huge->writePoint(values.balloon);
    for (int i = 0; i < 2; ++i)
      huge->writeDouble(1.0);
    huge->writeText(u"");
    for (int i = 0; i < 4; ++i)
      huge->writeDouble(1.0);
    huge->writeInt(1);
    huge->writeWorkId(values.attached);
    huge->writeInt(count);
    huge->writeInt(1);
    huge->endChunk();
    EXPECT_NE(leader->LoadData(huge, 0), S_OK);
    EXPECT_EQ(Dump(*leader) + Params(*leader), before);
  }
  ChunkValues values;
  values.items.clear();
  Stream records;
  WriteChunk(records, 2, 8, values);
  std::vector<BYTE> recordBytes = records.Bytes();
  // The record count sits after the owner reference: find the int field of value 1 (one record)
  // and make it huge.
  Stream check;
  for (size_t i = 0; i + 5 <= recordBytes.size(); ++i)
    if (recordBytes[i] == 0x01 && recordBytes[i + 1] == 1 && recordBytes[i + 2] == 0 && recordBytes[i + 3] == 0 &&
        recordBytes[i + 4] == 0 && i + 10 <= recordBytes.size() && recordBytes[i + 5] == 0x01 &&
        recordBytes[i + 6] == 3) {
      recordBytes[i + 1] = 0xFF;
      recordBytes[i + 2] = 0xFF;
      recordBytes[i + 3] = 0xFF;
      recordBytes[i + 4] = 0x7F;
      break;
    }
  check.SetBytes(recordBytes);
  EXPECT_NE(leader->LoadData(check, 0), S_OK);
  EXPECT_EQ(Dump(*leader) + Params(*leader), before);
}

} // namespace
