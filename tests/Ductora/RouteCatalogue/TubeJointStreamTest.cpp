// The joint-of-tubes stream: the chunk's bytes, the round trip, the chunks a reader must refuse,
// and the guards against outside data (kinds and sizes out of range, chunks cut short) that keep
// a refused chunk's values out of the record.
#include "RouteTypes/RouteTypes.h"

#include <KyTypHost.h>
#include <KyrStream.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

class StreamHolder {
public:
  StreamHolder() { EXPECT_EQ(kyrCreateStream(&m_stream, 0), S_OK); }
  explicit StreamHolder(const std::vector<BYTE>& bytes) : StreamHolder() {
    EXPECT_EQ(kytyp::StreamSetBytes(m_stream, bytes.data(), bytes.size()), S_OK);
  }
  StreamHolder(const StreamHolder&) = delete;
  StreamHolder& operator=(const StreamHolder&) = delete;
  ~StreamHolder() { m_stream->Release(); }
  IKyrStream* get() const { return m_stream; }
  std::vector<BYTE> Bytes() const {
    std::vector<BYTE> bytes;
    EXPECT_EQ(kytyp::StreamGetBytes(m_stream, bytes), S_OK);
    return bytes;
  }

private:
  IKyrStream* m_stream = nullptr;
};

void AppendDouble(std::vector<BYTE>& out, double value) {
  out.push_back(0x02);
  BYTE bytes[8];
  std::memcpy(bytes, &value, 8);
  out.insert(out.end(), bytes, bytes + 8);
}

// A joint chunk as the stream's encoding lays it out: chunk tag, major, minor, body length,
// then an int field and three double fields.
std::vector<BYTE> JointChunk(WORD major, WORD minor, LONG kind, double s, double gap, double length) {
  std::vector<BYTE> out = {0x0B, BYTE(major), BYTE(major >> 8), BYTE(minor), BYTE(minor >> 8), 32, 0, 0, 0};
  out.push_back(0x01);
  for (int i = 0; i < 4; ++i)
    out.push_back(BYTE(static_cast<DWORD>(kind) >> (8 * i)));
  AppendDouble(out, s);
  AppendDouble(out, gap);
  AppendDouble(out, length);
  return out;
}

// A record with every field set, so that any change shows.
TubeJointRecord Filled() {
  TubeJointRecord r;
  r.m_nIds[0] = 7;
  r.m_nIds[1] = 8;
  r.m_nIds[2] = 9;
  r.m_nValue = 2;
  for (int i = 0; i < 7; ++i)
    r.m_dValues[i] = 100.0 + i;
  return r;
}

bool SameJoint(const TubeJointRecord& a, const TubeJointRecord& b) {
  if (a.m_nValue != b.m_nValue)
    return false;
  for (int i = 0; i < 3; ++i)
    if (a.m_nIds[i] != b.m_nIds[i])
      return false;
  for (int i = 0; i < 7; ++i)
    if (std::memcmp(&a.m_dValues[i], &b.m_dValues[i], sizeof(double)) != 0)
      return false;
  return true;
}

class TubeJointStream : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    kytyp::ResetHost();
  }
};

TEST_F(TubeJointStream, WritesTheChunkFieldByField) {
  TubeJointRecord r;
  r.m_nValue = 3;
  r.m_dValues[0] = 2.5;
  r.m_dValues[1] = 1;
  r.m_dValues[2] = 40;
  r.m_dValues[3] = 57; // a size of the route: not stored
  StreamHolder stream;
  ASSERT_EQ(r.Write(stream.get()), S_OK);
  const std::vector<BYTE> golden = {0x0B, 1, 0,    1,    0,    32, 0, 0,    0,    0x01, 3, 0,    0,   0,
                                    0x02, 0, 0,    0,    0,    0,  0, 0x04, 0x40, 0x02, 0, 0,    0,   0,
                                    0,    0, 0xF0, 0x3F, 0x02, 0,  0, 0,    0,    0,    0, 0x44, 0x40};
  EXPECT_EQ(stream.Bytes(), golden);
  EXPECT_EQ(JointChunk(1, 1, 3, 2.5, 1, 40), golden);
}

TEST_F(TubeJointStream, RoundTripKeepsIdsAndSizesOfTheReader) {
  TubeJointRecord written;
  written.m_nValue = 3;
  written.m_dValues[0] = 2.5;
  written.m_dValues[1] = 1;
  written.m_dValues[2] = 40;
  StreamHolder stream;
  ASSERT_EQ(written.Write(stream.get()), S_OK);
  ASSERT_EQ(stream.get()->seek(0, KYRSTM_SEEK_START), S_OK);
  TubeJointRecord read = Filled();
  ASSERT_EQ(read.Read(stream.get()), S_OK);
  EXPECT_EQ(read.m_nValue, 3);
  EXPECT_EQ(read.m_dValues[0], 2.5);
  EXPECT_EQ(read.m_dValues[1], 1.0);
  EXPECT_EQ(read.m_dValues[2], 40.0);
  for (int i = 3; i < 7; ++i)
    EXPECT_EQ(read.m_dValues[i], 100.0 + i);
  EXPECT_EQ(read.m_nIds[0], 7);
  EXPECT_EQ(read.m_nIds[2], 9);
}

TEST_F(TubeJointStream, AnyChunkKindOfVersionOneReads) {
  for (WORD kind : {0, 1, 7}) {
    StreamHolder stream(JointChunk(1, kind, 5, 0, 0.5, 12));
    TubeJointRecord r = Filled();
    EXPECT_EQ(r.Read(stream.get()), S_OK) << kind;
    EXPECT_EQ(r.m_nValue, 5);
    EXPECT_EQ(r.m_dValues[2], 12.0);
  }
}

// A chunk of a later version, an empty stream and no stream at all are refused before anything
// is read; the record stays as it was.
TEST_F(TubeJointStream, RefusedChunksLeaveTheRecordUnchanged) {
  const struct Case {
    const char* name;
    std::vector<BYTE> bytes;
    HRESULT expected;
  } cases[] = {
      {"version 2", JointChunk(2, 1, 3, 2.5, 1, 40), E_UNEXPECTED},
      {"empty stream", {}, KYRSTM_E_END},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StreamHolder stream(c.bytes);
    TubeJointRecord r = Filled();
    EXPECT_EQ(r.Read(stream.get()), c.expected);
    EXPECT_TRUE(SameJoint(r, Filled()));
  }
  TubeJointRecord r = Filled();
  EXPECT_EQ(r.Read(nullptr), E_FAIL);
  EXPECT_EQ(r.Write(nullptr), E_FAIL);
  EXPECT_TRUE(SameJoint(r, Filled()));
}

// The stream comes from the drawing, outside our control. Unchecked, a joint kind outside 1 to 5
// would pick the port geometry and the joint's name for a kind that does not exist, and a
// negative or non-finite wall, gap or length would give the strap or insert an impossible size.
// Such a chunk is refused as corrupt and none of its values reach the record.
TEST_F(TubeJointStream, OutOfRangeKindOrSizeIsRefusedAsCorruptWithoutReachingTheRecord) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct Case {
    const char* name;
    std::vector<BYTE> bytes;
  } cases[] = {
      {"joint kind 0", JointChunk(1, 1, 0, 2.5, 1, 40)},      {"joint kind 6", JointChunk(1, 1, 6, 2.5, 1, 40)},
      {"joint kind -1", JointChunk(1, 1, -1, 2.5, 1, 40)},    {"strap wall -1", JointChunk(1, 1, 3, -1, 1, 40)},
      {"strap wall NaN", JointChunk(1, 1, 3, nan, 1, 40)},    {"gap infinite", JointChunk(1, 1, 3, 2.5, inf, 40)},
      {"length negative", JointChunk(1, 1, 3, 2.5, 1, -0.5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StreamHolder stream(c.bytes);
    TubeJointRecord r = Filled();
    EXPECT_EQ(r.Read(stream.get()), KYRSTM_E_CORRUPT);
    EXPECT_TRUE(SameJoint(r, Filled()));
  }
  // The bounds themselves read: kinds 1 and 5, sizes 0.
  for (LONG kind : {1, 5}) {
    StreamHolder stream(JointChunk(1, 1, kind, 0, 0, 0));
    TubeJointRecord r = Filled();
    EXPECT_EQ(r.Read(stream.get()), S_OK) << kind;
    EXPECT_EQ(r.m_nValue, kind);
  }
}

// A chunk cut short anywhere is refused, and the values read before the cut are not kept: a
// record holding the new kind with the old sizes would be a joint nobody chose.
TEST_F(TubeJointStream, ATruncatedChunkLeavesNoHalfReadValuesInTheRecord) {
  const std::vector<BYTE> whole = JointChunk(1, 1, 4, 1.5, 2, 30);
  for (size_t n = 0; n < whole.size(); ++n) {
    SCOPED_TRACE(n);
    StreamHolder stream(std::vector<BYTE>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n)));
    TubeJointRecord r = Filled();
    EXPECT_TRUE(FAILED(r.Read(stream.get())));
    EXPECT_TRUE(SameJoint(r, Filled()));
  }
}

} // namespace
