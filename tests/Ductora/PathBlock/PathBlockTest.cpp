// The path block through its manager: writing and reading every version, version
// detection, validity, count limits, bad and truncated blocks, the compares and the
// export.
#include "PathBlockTestUtil.h"

#include <KyrMemTesting.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>

namespace {

// The tests build path blocks as byte vectors with a writer helper, attach the manager to those
// bytes and check each answer, often after spoiling single fields at known offsets. The manager
// works on the caller's memory in place, so a setter changes the vector under test and a byte
// edited after attaching is seen by the next call. Attaching therefore comes first, and the vector
// must outlive the calls that use it. The two compares are the exception: they take pointers and
// lengths and need no attached block. Every block follows one size rule: 32 + 36n bytes for
// version 1, 52 + 36n for versions 2 and 4, and 52 + 68n for version 3.
constexpr int kVersions[] = {1, 2, 3, 4};

TEST_F(PathBlockTest, EveryVersionRoundTrips) {
  for (int version : kVersions) {
    SCOPED_TRACE(version);
    const PathInput in = SamplePath(version, 5);
    std::vector<BYTE> bytes = Write(version, in);
    // For five records the rule gives 212 bytes for version 1, 232 for versions 2 and 4, and 392
    // for version 3.
    ASSERT_EQ(bytes.size(), static_cast<size_t>(PipePathBlock::SizeRule(version, 5)));

    // Read back as the pipe tools do: detect the version from the bytes alone.
    ASSERT_EQ(Attach(bytes), S_OK);
    EXPECT_TRUE(m_manager->IsValid());
    int read = 0;
    PathInput out;
    ASSERT_EQ(ReadPath(*m_manager, read, out), S_OK);
    // The version comes from the count and the byte size, with the version field telling 2 from 4,
    // so reading needs no hint from the writer.
    EXPECT_EQ(read, version);
    EXPECT_EQ(out.startCode, 1);
    EXPECT_EQ(out.finishCode, 2);
    EXPECT_EQ(out.diameter, 25.0);
    EXPECT_EQ(out.wall, 2.5);
    // The sizes are asserted, not just expected, because the loops below index both arrays by the
    // input's length.
    ASSERT_EQ(out.vertices.size(), in.vertices.size());
    ASSERT_EQ(out.arcs.size(), in.arcs.size());
    for (size_t i = 0; i < in.vertices.size(); ++i)
      EXPECT_TRUE(SameVertex(out.vertices[i], in.vertices[i])) << i;
    for (size_t i = 0; i < in.arcs.size(); ++i)
      EXPECT_TRUE(SameRecord(out.arcs[i], in.arcs[i])) << i;
    SYSTEMTIME stamp{};
    if (version == 1) {
      // Version 1 has no room for a stamp, so the getter answers S_FALSE, which is a success code
      // in COM terms; a caller testing only for failure would take the untouched structure for a
      // real stamp.
      EXPECT_EQ(m_manager->GetTimeStamp(&stamp), S_FALSE);
    } else {
      EXPECT_EQ(std::memcmp(&out.stamp, &in.stamp, sizeof(SYSTEMTIME)), 0);
    }

    // Writing what was read gives the same bytes.
    std::vector<BYTE> again;
    ASSERT_EQ(WritePath(*m_manager, version, out, again), S_OK);
    // Comparing whole blocks also covers fields that are not checked one by one above, such as the
    // byte size and the version field.
    EXPECT_EQ(again, bytes);
  }
}

// The stored form is little-endian, field by field, records packed right after the header.
TEST_F(PathBlockTest, BytesAreLaidOutFieldByField) {
  PathInput in = SamplePath(2, 3);
  in.vertices[1] = Vertex(1.5, -2.0, 3.25, 7.0, -3);
  std::vector<BYTE> v2 = Write(2, in);
  // The expected header is 52 bytes: four 32-bit integers, two doubles, the version at offset 32
  // and the 16-byte stamp at offset 36. Low bytes come first, so 0xE8, 0x07 is the year 2024 and
  // 250, 0 the milliseconds.
  const BYTE header[] = {
      1,    0,    0, 0, 2, 0, 0,    0,    3, 0, 0,  0, 160, 0, 0,   0, // end codes, count, byte size
      0,    0,    0, 0, 0, 0, 0x39, 0x40,                              // diameter 25
      0,    0,    0, 0, 0, 0, 0x04, 0x40,                              // wall 2.5
      2,    0,    0, 0,                                                // version
      0xE8, 0x07, 5, 0, 3, 0, 17,   0,    9, 0, 30, 0, 15,  0, 250, 0, // time stamp
  };
  ASSERT_EQ(v2.size(), 160u);
  EXPECT_EQ(std::memcmp(v2.data(), header, sizeof(header)), 0);
  // The first record starts at 52 and takes 36 bytes, four doubles and a 32-bit link, so the
  // second starts at 88 and its link lies at 88 + 32 = 120.
  const size_t second = 52 + 36; // records are not aligned
  EXPECT_EQ(GetF64(v2, second), 1.5);
  EXPECT_EQ(GetF64(v2, second + 8), -2.0);
  EXPECT_EQ(GetF64(v2, second + 16), 3.25);
  EXPECT_EQ(GetF64(v2, second + 24), 7.0);
  EXPECT_EQ(GetI32(v2, second + 32), -3);

  std::vector<BYTE> v1 = Write(1, in);
  ASSERT_EQ(v1.size(), 140u);
  // Only the first 12 bytes can be shared with version 2: the end codes and the count agree, but
  // the byte size that follows is 140 here and 160 there.
  EXPECT_EQ(std::memcmp(v1.data(), header, 12), 0);
  EXPECT_EQ(GetI32(v1, 12), 140);
  EXPECT_EQ(GetF64(v1, 32 + 36), 1.5); // no version field, no stamp

  PathInput arcs = SamplePath(3, 3);
  // The fifth value is the bulge, which must be zero in the last record of a sound block. The
  // other values count up so that two swapped fields would show.
  arcs.arcs[2] = ArcRecord(1, 2, 3, 4, 0, 6, 7, 8, 9);
  std::vector<BYTE> v3 = Write(3, arcs);
  ASSERT_EQ(v3.size(), 256u);
  // The third record starts at 52 + 136 = 188. Its eight doubles should read 1, 2, 3, 4, 0, 6, 7,
  // 8, and the integer after them ends at byte 256, the end of the block.
  for (int field = 0; field < 8; ++field)
    EXPECT_EQ(GetF64(v3, 52 + 2 * 68 + 8 * field), field == 4 ? 0.0 : field + 1.0) << field;
  EXPECT_EQ(GetI32(v3, 52 + 2 * 68 + 64), 9);
}

// Three points: 140 bytes are version 1, 160 versions 2 or 4 (by the version field),
// 256 version 3.
TEST_F(PathBlockTest, VersionDetectedBySize) {
  // Each case pairs the version written with its size for three records; 160 appears twice,
  // because size alone cannot separate versions 2 and 4.
  struct Case {
    int written;
    size_t size;
  };
  for (const Case c : {Case{1, 140}, Case{2, 160}, Case{4, 160}, Case{3, 256}}) {
    SCOPED_TRACE(c.written);
    std::vector<BYTE> bytes = Write(c.written, SamplePath(c.written, 3));
    ASSERT_EQ(bytes.size(), c.size);
    EXPECT_EQ(GetI32(bytes, 12), static_cast<int32_t>(c.size));
    ASSERT_EQ(Attach(bytes), S_OK);
    EXPECT_EQ(Version(), c.written);
    EXPECT_TRUE(m_manager->IsValid());
  }
  // Versions 2 and 4 share the layout: the same bytes with the other version field.
  std::vector<BYTE> bytes = Write(2, SamplePath(2, 3));
  // Offset 32 holds the version field in the 52-byte header. Changing it alone turns the block
  // into a sound version 4.
  PutI32(bytes, 32, 4);
  ASSERT_EQ(Attach(bytes), S_OK);
  EXPECT_EQ(Version(), 4);
  EXPECT_TRUE(m_manager->IsValid());
}

TEST_F(PathBlockTest, ForcedTypes) {
  std::vector<BYTE> bytes = Write(4, SamplePath(4, 3));
  // Forcing is taken as given (the writer forces the version it is about to write).
  ASSERT_EQ(Attach(bytes, 1), S_OK);
  EXPECT_EQ(Version(), 1);
  EXPECT_FALSE(m_manager->IsValid());
  // Type 2 chooses the layout that versions 2 and 4 share, and the version field still decides
  // which of the two is reported.
  ASSERT_EQ(Attach(bytes, 2), S_OK);
  EXPECT_EQ(Version(), 4); // the field says 4
  EXPECT_TRUE(m_manager->IsValid());
  ASSERT_EQ(Attach(bytes, 3), S_OK);
  EXPECT_EQ(Version(), 4); // records of 68 bytes, but the field says 4: not sound
  EXPECT_FALSE(m_manager->IsValid());
  PathArcVertex record;
  EXPECT_EQ(m_manager->GetArcVertex(2, &record), E_BOUNDS); // 52 + 3 x 68 > 160

  // An unknown type is refused only after the header has been attached. Count and end codes can
  // then be read, while the version getter leaves its argument alone. The value -1 is missing here
  // because it asks for detection.
  for (int type : {0, 5, -2, 100}) {
    EXPECT_EQ(Attach(bytes, type), E_NOTIMPL) << type;
    UINT count = 0;
    EXPECT_EQ(m_manager->GetCount(&count), S_OK); // the header stays attached
    EXPECT_EQ(count, 3u);
    int version = -99;
    EXPECT_EQ(m_manager->GetVersion(&version), S_FALSE);
    EXPECT_EQ(version, -99);
    EXPECT_FALSE(m_manager->IsValid());
  }
}

// Versions 1 and 2 hold at most 21 records; 3 and 4 have no limit.
TEST_F(PathBlockTest, CountLimitOfVersionsOneAndTwo) {
  for (int version : kVersions) {
    SCOPED_TRACE(version);
    // 21 is the largest count that all four versions accept, so this checks the limit from the
    // inside.
    std::vector<BYTE> bytes = Write(version, SamplePath(version, 21));
    ASSERT_EQ(Attach(bytes), S_OK);
    EXPECT_TRUE(m_manager->IsValid());

    // The vector lives outside the call because the manager stays attached to it and the count is
    // read from it afterwards.
    std::vector<BYTE> more;
    const HRESULT hr = WritePath(*m_manager, version, SamplePath(version, 22), more);
    const bool limited = version == 1 || version == 2;
    EXPECT_EQ(hr, limited ? E_INVALIDARG : S_OK);
    UINT count = 0;
    m_manager->GetCount(&count);
    EXPECT_EQ(count, limited ? 0u : 22u); // refused counts are not written
  }
  // The same 22 records in a version-4 block are sound, marked as version 2 they are not.
  std::vector<BYTE> bytes = Write(4, SamplePath(4, 22));
  ASSERT_EQ(Attach(bytes), S_OK);
  EXPECT_TRUE(m_manager->IsValid());
  // Only the version field changes: the size of 844 bytes is right for both versions, so the
  // refusal can come only from the count limit.
  PutI32(bytes, 32, 2);
  ASSERT_EQ(Attach(bytes), S_OK);
  EXPECT_EQ(Version(), 2);
  EXPECT_FALSE(m_manager->IsValid());
  // A version-1 block of 22 records, made by hand, is detected but not sound.
  std::vector<BYTE> v1(32 + 22 * 36, 0);
  PutI32(v1, 0, 1);
  PutI32(v1, 4, 1);
  PutI32(v1, 8, 22);
  PutI32(v1, 12, static_cast<int32_t>(v1.size()));
  ASSERT_EQ(Attach(v1), S_OK);
  EXPECT_EQ(Version(), 1);
  EXPECT_FALSE(m_manager->IsValid());
}

// One field of a sound block spoilt at a time: each is caught by IsValid.
TEST_F(PathBlockTest, IsValidRefusesEachBadField) {
  // Offsets are absolute within the block. The value is stored as a double or, after conversion,
  // as a 32-bit integer, as isDouble says.
  struct Case {
    const char* name;
    int version;
    size_t offset; // within the block
    bool isDouble;
    double value;
    bool valid;
  };
  const size_t first2 = 52;         // the first record of versions 2, 3 and 4
  const size_t last2 = 52 + 2 * 36; // the last of three vertices
  const size_t last3 = 52 + 2 * 68; // the last of three arc records
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The pairs mark the borders of the rules: an end radius of 1e-4 still passes as zero and 0.001
  // does not, and end code 8 passes while 9 and -1 do not. Radii inside the path are free, and in
  // version 3 the bulge at the ends must be zero instead of the radius. The NaN case matters
  // because every ordered comparison with NaN is false, so a plain test for a negative diameter
  // would let it through.
  const Case cases[] = {
      {"first radius 0.001", 2, first2 + 24, true, 0.001, false},
      {"first radius 1e-4", 2, first2 + 24, true, 1e-4, true},
      {"last radius -0.001", 4, last2 + 24, true, -0.001, false},
      {"version 1 first radius 0.001", 1, 32 + 24, true, 0.001, false},
      {"interior radius 0.001", 2, first2 + 36 + 24, true, 0.001, true},
      {"first bulge 0.001", 3, first2 + 32, true, 0.001, false},
      {"last bulge -0.5", 3, last3 + 32, true, -0.5, false},
      {"first radius of an arc record", 3, first2 + 24, true, 3.0, true},
      {"start end code 9", 2, 0, false, 9, false},
      {"finish end code 9", 3, 4, false, 9, false},
      {"start end code -1", 1, 0, false, -1, false},
      {"finish end code 8", 2, 4, false, 8, true},
      {"count 0", 2, 8, false, 0, false},
      {"count 2", 2, 8, false, 2, false},
      {"byte size off by one", 3, 12, false, 257, false},
      {"negative diameter", 2, 16, true, -25.0, false},
      {"negative wall", 3, 24, true, -0.5, false},
      {"zero diameter", 1, 16, true, 0.0, true},
      {"zero wall", 3, 24, true, 0.0, true},
      {"NaN diameter", 2, 16, true, nan, false},
      {"version field 3 in a vertex block", 2, 32, false, 3, false},
      {"version field 7", 4, 32, false, 7, false},
      {"version field 2 in an arc block", 3, 32, false, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> bytes = Write(c.version, SamplePath(c.version, 3));
    if (c.isDouble)
      PutF64(bytes, c.offset, c.value);
    else
      PutI32(bytes, c.offset, static_cast<int32_t>(c.value));
    // Forced, so that blocks whose size no longer matches are still looked at.
    ASSERT_EQ(Attach(bytes, c.version == 4 ? 2 : c.version), S_OK);
    EXPECT_EQ(m_manager->IsValid(), c.valid);
  }
}

// The header's byte size must agree with the bytes the block really has.
TEST_F(PathBlockTest, SizeFieldMustMatchTheRealLength) {
  for (int version : kVersions) {
    SCOPED_TRACE(version);
    std::vector<BYTE> bytes = Write(version, SamplePath(version, 4));
    std::vector<BYTE> longer = bytes;
    // The header still describes four records correctly, so detection succeeds; only the
    // comparison with the real length exposes the extra byte.
    longer.push_back(0);
    ASSERT_EQ(Attach(longer), S_OK);
    EXPECT_EQ(Version(), version);
    EXPECT_FALSE(m_manager->IsValid());

    // A header that claims more records than the bytes hold: the size field matches
    // the rule, the real length does not.
    std::vector<BYTE> claims = bytes;
    // Count and byte size are raised together so that the header agrees with itself. For version 2
    // it claims 232 bytes, while the vector holds 196.
    PutI32(claims, 8, 5);
    PutI32(claims, 12, static_cast<int32_t>(PipePathBlock::SizeRule(version, 5)));
    ASSERT_EQ(Attach(claims), S_OK);
    EXPECT_EQ(Version(), version);
    EXPECT_FALSE(m_manager->IsValid());
    PathVertex vertex;
    PathArcVertex record;
    const PathVertex zeroVertex;
    const PathArcVertex zeroRecord;
    const std::vector<BYTE> before = claims;
    // Index 3 is the last record really present. Index 4 is below the claimed count but past the
    // bytes, which gives E_BOUNDS and not the E_INVALIDARG of an index beyond the count.
    if (version == 3) {
      EXPECT_EQ(m_manager->GetArcVertex(3, &record), S_OK);
      EXPECT_EQ(m_manager->GetArcVertex(4, &record), E_BOUNDS);
      EXPECT_EQ(m_manager->SetArcVertex(4, zeroRecord), E_BOUNDS);
    } else {
      EXPECT_EQ(m_manager->GetVertex(3, &vertex), S_OK);
      EXPECT_EQ(m_manager->GetVertex(4, &vertex), E_BOUNDS);
      EXPECT_EQ(m_manager->SetVertex(4, zeroVertex), E_BOUNDS);
    }
    // A refused setter must not write part of a record before it finds the end of the bytes.
    EXPECT_EQ(claims, before);
  }
}

// Every prefix of a sound block, in a buffer of exactly that length: a clear answer
// from every operation and no access past the end (the sanitizer build checks that).
TEST_F(PathBlockTest, TruncatedBlocks) {
  for (int version : kVersions) {
    const std::vector<BYTE> full = Write(version, SamplePath(version, 3));
    for (size_t length = 1; length < full.size(); ++length) {
      SCOPED_TRACE(testing::Message() << "version " << version << ", " << length << " bytes");
      // A separate heap array of exactly this length puts the end of the allocation at the end of
      // the data. A vector could have spare capacity that hides an overrun.
      std::unique_ptr<BYTE[]> cut(new BYTE[length]);
      std::memcpy(cut.get(), full.data(), length);
      BYTE* block = cut.get();
      const HRESULT hr = m_manager->SetExDataPtr(&block, -1, length);
      // 32 bytes is the shortest header of any version. Below that nothing is attached, and the
      // block of the previous round is dropped too.
      if (length < 32) {
        EXPECT_EQ(hr, E_BOUNDS);
        UINT count = 0;
        EXPECT_EQ(m_manager->GetCount(&count), S_FALSE); // nothing attached
      } else {
        // A version-1 header is complete at 32 bytes, but the other versions need 52, so 32 to 51
        // bytes are enough only for version 1.
        EXPECT_EQ(hr, version == 1 || length >= 52 ? S_OK : E_BOUNDS);
      }
      EXPECT_FALSE(m_manager->IsValid());
      int version2 = 0;
      PathInput out;
      EXPECT_NE(ReadPath(*m_manager, version2, out), S_OK);
      // Writing goes no further than the bytes either.
      m_manager->SetVertex(2, PathVertex());
      m_manager->SetArcVertex(2, PathArcVertex());
      m_manager->SetTimeStamp(Stamp(2000, 1, 1, 0, 0, 0, 0));
      m_manager->SetVersion(9);
      m_manager->SetCount(3);
      m_manager->UpdateSize();
      // Both argument orders are used across the two compares, so the short block is met once as
      // the first and once as the second operand. Even a tolerance of 1.0 must not make it equal.
      EXPECT_FALSE(m_manager->EqualGeometry(cut.get(), length, full.data(), full.size(), 1.0));
      EXPECT_FALSE(m_manager->EqualPathOtherStamp(full.data(), full.size(), cut.get(), length));
    }
  }
}

TEST_F(PathBlockTest, IndexOutOfRange) {
  for (int version : kVersions) {
    SCOPED_TRACE(version);
    std::vector<BYTE> bytes = Write(version, SamplePath(version, 3));
    ASSERT_EQ(Attach(bytes), S_OK);
    const std::vector<BYTE> before = bytes;
    PathVertex vertex;
    PathArcVertex record;
    // The count is 3, so index 3 is the first one outside. The largest UINT guards against
    // wrap-around: index + 1 would become 0 in 32 bits and could pass a careless bounds check.
    for (UINT index : {3u, 4u, 0xFFFFFFFFu}) {
      if (version == 3) {
        EXPECT_EQ(m_manager->GetArcVertex(index, &record), E_INVALIDARG);
        EXPECT_EQ(m_manager->SetArcVertex(index, record), E_INVALIDARG);
      } else {
        EXPECT_EQ(m_manager->GetVertex(index, &vertex), E_INVALIDARG);
        EXPECT_EQ(m_manager->SetVertex(index, vertex), E_INVALIDARG);
      }
    }
    // The other record kind is not there at all.
    if (version == 3) {
      // A wrong record kind gives S_FALSE even for a valid index, which keeps it apart from a bad
      // index. Treating 36-byte records as 68-byte ones would mix fields of neighbouring records.
      EXPECT_EQ(m_manager->GetVertex(0, &vertex), S_FALSE);
      EXPECT_EQ(m_manager->SetVertex(0, vertex), S_FALSE);
    } else {
      EXPECT_EQ(m_manager->GetArcVertex(0, &record), S_FALSE);
      EXPECT_EQ(m_manager->SetArcVertex(0, record), S_FALSE);
    }
    EXPECT_EQ(bytes, before);
  }
}

TEST_F(PathBlockTest, EndCodeSelector) {
  std::vector<BYTE> bytes = Write(2, SamplePath(2, 3));
  ASSERT_EQ(Attach(bytes), S_OK);
  const std::vector<BYTE> before = bytes;
  // Only 1 (start) and 2 (finish) select an end code. Any other selector leaves both the output
  // and the block unchanged.
  for (int which : {0, 3, -1, 100}) {
    int code = -99;
    EXPECT_EQ(m_manager->GetEndCode(which, &code), E_INVALIDARG) << which;
    EXPECT_EQ(code, -99);
    EXPECT_EQ(m_manager->SetEndCode(which, 5), E_INVALIDARG) << which;
  }
  EXPECT_EQ(bytes, before);
  EXPECT_EQ(m_manager->SetEndCode(2, 7), S_OK);
  // Selector 2 writes the second integer of the header, at offset 4, directly into the attached
  // vector.
  EXPECT_EQ(GetI32(bytes, 4), 7);
}

TEST_F(PathBlockTest, SetCountRefusesWhatTheBlockCannotHold) {
  struct Case {
    int version;
    UINT count;
    HRESULT result;
  };
  // Each block has room for three records. A count gives E_INVALIDARG when it is zero, over the
  // version's limit or too large for a signed 32-bit byte size, and E_BOUNDS when only the room is
  // lacking. For version 3, 31580641 records need 2147483640 bytes, which still fits; one more
  // passes 2147483647. For version 4 the last fitting count is 59652322, at 2147483644 bytes.
  const Case cases[] = {
      {1, 0, E_INVALIDARG},
      {2, 0, E_INVALIDARG},
      {3, 0, E_INVALIDARG},
      {1, 21, E_BOUNDS},
      {1, 22, E_INVALIDARG},
      {2, 22, E_INVALIDARG},
      {4, 22, E_BOUNDS},
      {3, 22, E_BOUNDS},
      {4, 3, S_OK},
      {3, 2, S_OK},
      {4, 0xFFFFFFFFu, E_INVALIDARG},
      {3, 0xFFFFFFFFu, E_INVALIDARG},
      {3, 31580642u, E_INVALIDARG},
      {3, 31580641u, E_BOUNDS},
      {4, 59652322u, E_BOUNDS},
      {4, 59652323u, E_INVALIDARG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << ", count " << c.count);
    std::vector<BYTE> bytes = Write(c.version, SamplePath(c.version, 3));
    ASSERT_EQ(Attach(bytes), S_OK);
    EXPECT_EQ(m_manager->SetCount(c.count), c.result);
    UINT count = 0;
    m_manager->GetCount(&count);
    // A refused count leaves the old 3 in the header; an accepted one may be smaller than what the
    // block holds.
    EXPECT_EQ(count, c.result == S_OK ? c.count : 3u);
  }
}

TEST_F(PathBlockTest, BlockSizeRule) {
  struct Case {
    int version;
    UINT count;
    HRESULT result;
    int size;
  };
  // This is arithmetic without a block, so the limit of 21 does not apply and version 2 with 22
  // records gives 844. Count 0 is refused before the version is looked at: version 5 gives
  // E_INVALIDARG with count 0 but E_NOTIMPL with count 3.
  const Case cases[] = {
      {1, 3, S_OK, 140},
      {2, 3, S_OK, 160},
      {4, 3, S_OK, 160},
      {3, 3, S_OK, 256},
      {1, 1, S_OK, 68},
      {2, 22, S_OK, 844},
      {3, 0, E_INVALIDARG, 0},
      {5, 0, E_INVALIDARG, 0},
      {0, 3, E_NOTIMPL, 0},
      {5, 3, E_NOTIMPL, 0},
      {-1, 3, E_NOTIMPL, 0},
      {3, 31580641u, S_OK, 2147483640},
      {3, 31580642u, E_INVALIDARG, 0},
      {4, 0xFFFFFFFFu, E_INVALIDARG, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << ", count " << c.count);
    int size = -1;
    EXPECT_EQ(m_manager->GetBlockSize(c.version, c.count, &size), c.result);
    // The output starts at -1, a value no size can have, to show that a refusal does not touch it.
    EXPECT_EQ(size, c.result == S_OK ? c.size : -1);
  }
}

TEST_F(PathBlockTest, UpdateSizeWritesTheRule) {
  std::vector<BYTE> bytes = Write(3, SamplePath(3, 3));
  ASSERT_EQ(Attach(bytes), S_OK);
  // The size is cleared after attaching, because detection relies on it and would refuse the block
  // otherwise.
  PutI32(bytes, 12, 0);
  EXPECT_EQ(m_manager->UpdateSize(), S_OK);
  EXPECT_EQ(GetI32(bytes, 12), 256);
  // A version field the manager does not know: no size to write.
  m_manager->SetVersion(9);
  EXPECT_EQ(m_manager->UpdateSize(), S_FALSE);
  EXPECT_EQ(GetI32(bytes, 12), 256);
}

TEST_F(PathBlockTest, NothingAttached) {
  // The same checks run for a new manager and for one that lost its block, so both states must
  // behave alike.
  const auto expectAllFalse = [&] {
    int i = 0;
    UINT u = 0;
    double d = 0;
    PathVertex vertex;
    PathArcVertex record;
    SYSTEMTIME stamp{};
    EXPECT_EQ(m_manager->GetVersion(&i), S_FALSE);
    EXPECT_EQ(m_manager->GetEndCode(1, &i), S_FALSE);
    EXPECT_EQ(m_manager->GetCount(&u), S_FALSE);
    EXPECT_EQ(m_manager->GetDiameter(&d), S_FALSE);
    EXPECT_EQ(m_manager->GetWallThickness(&d), S_FALSE);
    EXPECT_EQ(m_manager->GetVertex(0, &vertex), S_FALSE);
    EXPECT_EQ(m_manager->GetArcVertex(0, &record), S_FALSE);
    EXPECT_EQ(m_manager->GetTimeStamp(&stamp), S_FALSE);
    // SetVersion is the one setter that reports S_OK without a block; its result does not tell
    // whether anything was stored.
    EXPECT_EQ(m_manager->SetVersion(3), S_OK);
    EXPECT_EQ(m_manager->SetEndCode(1, 1), S_FALSE);
    // Selector 5 would be E_INVALIDARG on an attached block. S_FALSE here shows that the missing
    // block is noticed first.
    EXPECT_EQ(m_manager->SetEndCode(5, 1), S_FALSE);
    EXPECT_EQ(m_manager->SetCount(3), S_FALSE);
    EXPECT_EQ(m_manager->SetDiameter(1), S_FALSE);
    EXPECT_EQ(m_manager->SetWallThickness(1), S_FALSE);
    EXPECT_EQ(m_manager->SetTimeStamp(stamp), S_FALSE);
    EXPECT_EQ(m_manager->SetVertex(0, vertex), S_FALSE);
    EXPECT_EQ(m_manager->SetArcVertex(0, record), S_FALSE);
    EXPECT_EQ(m_manager->UpdateSize(), S_FALSE);
    EXPECT_FALSE(m_manager->IsValid());
  };
  {
    SCOPED_TRACE("new manager");
    expectAllFalse();
  }
  std::vector<BYTE> bytes = Write(2, SamplePath(2, 3));
  const std::vector<BYTE> before = bytes;
  {
    SCOPED_TRACE("after a block too short for a header");
    // A good block is attached first, so that the failed attach of 31 bytes has something to drop.
    // The setters that follow must then leave these bytes alone.
    ASSERT_EQ(Attach(bytes), S_OK);
    BYTE* block = bytes.data();
    EXPECT_EQ(m_manager->SetExDataPtr(&block, -1, 31), E_BOUNDS);
    expectAllFalse();
    EXPECT_EQ(bytes, before);
  }
  // A null block is refused and leaves the attached one in place.
  ASSERT_EQ(Attach(bytes), S_OK);
  BYTE* null = nullptr;
  // A null block differs from a short one: the short one detaches, while this call changes
  // nothing, whether the pointer itself or what it points to is null.
  EXPECT_EQ(m_manager->SetExDataPtr(&null, -1, 160), E_INVALIDARG);
  EXPECT_EQ(m_manager->SetExDataPtr(nullptr, 2, 160), E_INVALIDARG);
  EXPECT_EQ(Version(), 2);
  EXPECT_TRUE(m_manager->IsValid());
}

TEST_F(PathBlockTest, DetectionRefusals) {
  // Count 0: nothing to detect.
  std::vector<BYTE> bytes = Write(2, SamplePath(2, 3));
  PutI32(bytes, 8, 0);
  // With no records, 52 is the size of versions 2, 3 and 4 alike, so the size could not tell the
  // record kinds apart even if it were consulted.
  PutI32(bytes, 12, 52);
  EXPECT_EQ(Attach(bytes), E_NOTIMPL);
  UINT count = 1;
  EXPECT_EQ(m_manager->GetCount(&count), S_OK);
  EXPECT_EQ(count, 0u);
  EXPECT_FALSE(m_manager->IsValid());
  // A size of no version.
  PutI32(bytes, 8, 3);
  // For three records only 140, 160 and 256 are possible. The list has near misses of these, the
  // negative of one, zero and the largest signed integer.
  for (int32_t size : {0, 159, 161, -160, 139, 255, 0x7FFFFFFF}) {
    PutI32(bytes, 12, size);
    EXPECT_EQ(Attach(bytes), E_NOTIMPL) << size;
    EXPECT_EQ(Version(), -99);
  }
  // A size that says version 3 on bytes too short for the 52-byte header.
  std::vector<BYTE> shortBlock(40, 0);
  PutI32(shortBlock, 8, 1);
  PutI32(shortBlock, 12, 52 + 68);
  EXPECT_EQ(Attach(shortBlock), E_BOUNDS);
  EXPECT_EQ(Version(), -99);
  EXPECT_EQ(Attach(shortBlock, 4), E_BOUNDS);
  SYSTEMTIME stamp{};
  // The stamp would occupy bytes 36 to 51 and run past the 40 available, so the setter must find
  // nothing to write to.
  EXPECT_EQ(m_manager->SetTimeStamp(stamp), S_FALSE);
}

TEST_F(PathBlockTest, EqualGeometry) {
  const PathInput in = SamplePath(2, 4);
  const std::vector<BYTE> a = Write(2, in);
  // The first operand stays the unchanged version-2 block; each case alters only the copy passed
  // as the second.
  const auto compare = [&](const std::vector<BYTE>& b, double tol) {
    return m_manager->EqualGeometry(a.data(), a.size(), b.data(), b.size(), tol);
  };
  struct Case {
    const char* name;
    size_t offset;
    double value;
    bool isDouble;
    double tolerance;
    bool equal;
  };
  const size_t v1 = 52 + 36; // the second vertex
  // The identical case writes the start code 1 that is already there. The tolerance applies to
  // coordinates: 100.001 differs at 1e-4 but passes at 0.01. An interior radius does not benefit
  // from it, since 5.001 is refused even at 1.0. First radius, UCS link and diameter are ignored,
  // while the end codes must match.
  const Case cases[] = {
      {"identical", 0, 1, false, 1e-4, true},
      {"x moved within tolerance", v1, 100.00005, true, 1e-4, true},
      {"x moved beyond tolerance", v1, 100.001, true, 1e-4, false},
      {"x moved, wide tolerance", v1, 100.001, true, 0.01, true},
      {"z moved", v1 + 16, 3, true, 1e-4, false},
      {"interior radius", v1 + 24, 5.001, true, 1.0, false},
      {"first radius", 52 + 24, 5.0, true, 1e-4, true},
      {"UCS link", v1 + 32, 77, false, 1e-4, true},
      {"diameter", 16, 99, true, 1e-4, true},
      {"start end code", 0, 3, false, 1e-4, false},
      {"finish end code", 4, 3, false, 1e-4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> b = a;
    if (c.isDouble)
      PutF64(b, c.offset, c.value);
    else
      PutI32(b, c.offset, static_cast<int32_t>(c.value));
    EXPECT_EQ(compare(b, c.tolerance), c.equal);
  }
  // Versions 1 and 4 of the same path differ in size; version 3 compares bulges and centres.
  EXPECT_FALSE(compare(Write(1, in), 1.0));
  const std::vector<BYTE> arcs = Write(3, SamplePath(3, 4));
  std::vector<BYTE> arcs2 = arcs;
  EXPECT_TRUE(m_manager->EqualGeometry(arcs.data(), arcs.size(), arcs2.data(), arcs2.size(), 1e-4));
  PutF64(arcs2, 52 + 68 + 32, 0.26005); // the bulge, within 1e-4
  EXPECT_TRUE(m_manager->EqualGeometry(arcs.data(), arcs.size(), arcs2.data(), arcs2.size(), 1e-4));
  PutF64(arcs2, 52 + 68 + 32, 0.262);
  EXPECT_FALSE(m_manager->EqualGeometry(arcs.data(), arcs.size(), arcs2.data(), arcs2.size(), 1e-4));
  // The copy is restored first, so that the changed bulge cannot be the cause of the next refusal.
  arcs2 = arcs;
  PutF64(arcs2, 52 + 68 + 48, 1.0); // the centre's y
  EXPECT_FALSE(m_manager->EqualGeometry(arcs.data(), arcs.size(), arcs2.data(), arcs2.size(), 1e-4));
  // Blocks the bytes do not hold, and no block at all.
  std::vector<BYTE> longer = a;
  // One byte is cut off, so the header claims 196 bytes and only 195 are there. The contents that
  // remain are identical, and the answer is still false.
  longer.resize(a.size() - 1);
  EXPECT_FALSE(compare(longer, 1.0));
  EXPECT_FALSE(m_manager->EqualGeometry(nullptr, 0, a.data(), a.size(), 1.0));
  // Even a block compared with itself is not equal when the stated length is too short for a
  // header.
  EXPECT_FALSE(m_manager->EqualGeometry(a.data(), 31, a.data(), 31, 1.0));
}

TEST_F(PathBlockTest, EqualPathOtherStamp) {
  for (int version : kVersions) {
    SCOPED_TRACE(version);
    PathInput in = SamplePath(version, 3);
    const std::vector<BYTE> a = Write(version, in);
    const std::vector<BYTE> copy = a;
    // An identical copy is the same write; version 1 has no stamp to tell.
    EXPECT_EQ(m_manager->EqualPathOtherStamp(a.data(), a.size(), copy.data(), copy.size()), version == 1);
    in.stamp.wMilliseconds += 1;
    std::vector<BYTE> later = Write(version, in);
    EXPECT_EQ(m_manager->EqualPathOtherStamp(a.data(), a.size(), later.data(), later.size()), true);
    // UCS links, diameter and wall must match exactly.
    const size_t records = version == 1 ? 32 : 52;
    // The link is the last field of a record, after eight doubles in version 3 and after four in
    // the others.
    const size_t linkOffset = version == 3 ? 64 : 32;
    const size_t recordSize = version == 3 ? 68 : 36;
    // Each variant starts from the later block, whose stamp already differs where there is one. A
    // false answer can then come only from the field changed here.
    std::vector<BYTE> b = later;
    PutI32(b, records + recordSize + linkOffset, 42);
    EXPECT_FALSE(m_manager->EqualPathOtherStamp(a.data(), a.size(), b.data(), b.size()));
    b = later;
    // A difference of 1e-7 is enough to refuse, unlike EqualGeometry, which does not look at the
    // diameter.
    PutF64(b, 16, 25.0000001);
    EXPECT_FALSE(m_manager->EqualPathOtherStamp(a.data(), a.size(), b.data(), b.size()));
    b = later;
    PutF64(b, 24, 2.4);
    EXPECT_FALSE(m_manager->EqualPathOtherStamp(a.data(), a.size(), b.data(), b.size()));
  }
}

TEST_F(PathBlockTest, NullOutArguments) {
  std::vector<BYTE> bytes = Write(3, SamplePath(3, 3));
  // A sound block is attached so that E_POINTER can come only from the null argument and not from
  // a missing block, which would answer S_FALSE.
  ASSERT_EQ(Attach(bytes), S_OK);
  EXPECT_EQ(m_manager->GetVersion(nullptr), E_POINTER);
  EXPECT_EQ(m_manager->GetEndCode(1, nullptr), E_POINTER);
  EXPECT_EQ(m_manager->GetCount(nullptr), E_POINTER);
  EXPECT_EQ(m_manager->GetDiameter(nullptr), E_POINTER);
  EXPECT_EQ(m_manager->GetWallThickness(nullptr), E_POINTER);
  EXPECT_EQ(m_manager->GetArcVertex(0, nullptr), E_POINTER);
  EXPECT_EQ(m_manager->GetTimeStamp(nullptr), E_POINTER);
  EXPECT_EQ(m_manager->GetBlockSize(3, 3, nullptr), E_POINTER);
  EXPECT_EQ(CreateIExDataManager(nullptr), E_POINTER);
}

TEST(PathBlockExport, NullWithoutMemory) {
  kycore::MemResetRecords();
  // The first memory request from here on fails. The setting is put back to 0 right after the
  // call, before the checks, so that a failing check cannot leave it active for later tests.
  kycore::MemFailFromRequest(1);
  // The pointer starts as a non-null dummy that is never dereferenced, so a null afterwards proves
  // that the export wrote it.
  IDuctoraExDataManager* manager = reinterpret_cast<IDuctoraExDataManager*>(1);
  const HRESULT hr = CreateIExDataManager(&manager);
  kycore::MemFailFromRequest(0);
  // Lack of memory is reported through the pointer alone: the result is S_OK, so callers must test
  // the manager for null as well.
  EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(manager, nullptr);
}

// The pipe tools bind the export by name from the plug-in's file.
TEST(PathBlockExport, BoundByNameFromThePlugIn) {
  HMODULE module = GetModuleHandleA("ductora.dll");
  if (!module)
    module = LoadLibraryA("ductora.dll");
  ASSERT_NE(module, nullptr);
  // Taking the type from the declaration keeps the cast in step with the export's signature, which
  // a lookup by name cannot check.
  const auto create = reinterpret_cast<decltype(&CreateIExDataManager)>(GetProcAddress(module, "CreateIExDataManager"));
  ASSERT_NE(create, nullptr);
  IDuctoraExDataManager* manager = nullptr;
  ASSERT_EQ(create(&manager), S_OK);
  ASSERT_NE(manager, nullptr);
  // All bytes are zero, including count and size, so detection would refuse the block. Type 1 is
  // forced, and the reported version comes from that.
  std::vector<BYTE> bytes(140, 0);
  BYTE* block = bytes.data();
  EXPECT_EQ(manager->SetExDataPtr(&block, 1, bytes.size()), S_OK);
  int version = 0;
  EXPECT_EQ(manager->GetVersion(&version), S_OK);
  EXPECT_EQ(version, 1);
  // A new manager already carries one reference, owned by the caller. addRef makes it 2, and two
  // releases bring it to 0, after which the pointer must not be used.
  EXPECT_EQ(manager->addRef(), 2);
  EXPECT_EQ(manager->release(), 1);
  EXPECT_EQ(manager->release(), 0);
}

// The fuzz seeds are blocks of every version as the writer makes them. Set
// KY_UPDATE_SEEDS=1 to write them afresh.
TEST_F(PathBlockTest, FuzzSeedsAreWriterOutput) {
  struct Seed {
    const char* name;
    int version;
    int count;
    bool fillets; // version 3: the fillet records of the vertex path, not the sample records
  };
  const Seed seeds[] = {
      {"v1_three_points", 1, 3, false},  {"v1_21_points", 1, 21, false},  {"v2_three_points", 2, 3, false},
      {"v3_three_records", 3, 3, false}, {"v3_two_records", 3, 2, false}, {"v3_fillets", 3, 6, true},
      {"v4_22_points", 4, 22, false},
  };
  const std::string folder = std::string(KY_SOURCE_DIR) + "/fuzz/corpus/fuzz_pipe_path_block/";
  // Only the presence of the variable counts: any value turns updating on, even 0.
  const bool update = std::getenv("KY_UPDATE_SEEDS") != nullptr;
  for (const Seed& seed : seeds) {
    SCOPED_TRACE(seed.name);
    // The fillet seed starts from version-4 vertices, because they are the input that
    // ConvertToArcs turns into arc records.
    PathInput in = SamplePath(seed.fillets ? 4 : seed.version, seed.count);
    if (seed.fillets) {
      KyrArray<PathVertex> vertices;
      for (const PathVertex& v : in.vertices)
        vertices.Add(v);
      KyrArray<PathArcVertex> arcs;
      ASSERT_EQ(m_manager->ConvertToArcs(&vertices, &arcs), S_OK);
      for (int i = 0; i < arcs.GetSize(); ++i)
        in.arcs.push_back(arcs[i]);
      // The vertices are cleared once converted, so that the input for the version-3 writer holds
      // arc records only.
      in.vertices.clear();
    }
    const std::vector<BYTE> bytes = Write(seed.version, in);
    const std::string path = folder + seed.name;
    if (update) {
      // The temporary stream is closed at the end of the statement. Binary mode keeps line-end
      // bytes from being translated.
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      // In update mode nothing is compared, so a second run without the variable is needed to
      // check the new files.
      continue;
    }
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file.good()) << path;
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<BYTE> stored((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The comparison is byte for byte, so a change to the writer or to the sample paths makes the
    // stored seeds fail until they are written again.
    EXPECT_EQ(stored, bytes);
    ASSERT_EQ(Attach(stored), S_OK);
    EXPECT_EQ(Version(), seed.version);
    EXPECT_TRUE(m_manager->IsValid());
  }
}

} // namespace
