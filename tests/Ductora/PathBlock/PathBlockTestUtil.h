// A manager made through the export, the module tolerances as start-up sets them, sample
// paths, and reading and writing single fields of a block's bytes.
#pragma once

#include "PathBlockWriter.h"
#include <IDuctoraExDataManager.h>

#include <KyrTolerance.h>

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

// Little-endian fields of a block, for building corrupt blocks and checking the layout.
inline void PutI32(std::vector<BYTE>& bytes, size_t offset, int32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes.at(offset + i) = static_cast<BYTE>(static_cast<uint32_t>(value) >> (8 * i));
}
inline int32_t GetI32(const std::vector<BYTE>& bytes, size_t offset) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i)
    value |= static_cast<uint32_t>(bytes.at(offset + i)) << (8 * i);
  return static_cast<int32_t>(value);
}
inline void PutF64(std::vector<BYTE>& bytes, size_t offset, double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, 8);
  for (int i = 0; i < 8; ++i)
    bytes.at(offset + i) = static_cast<BYTE>(bits >> (8 * i));
}
inline double GetF64(const std::vector<BYTE>& bytes, size_t offset) {
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i)
    bits |= static_cast<uint64_t>(bytes.at(offset + i)) << (8 * i);
  double value = 0;
  std::memcpy(&value, &bits, 8);
  return value;
}

inline PathVertex Vertex(double x, double y, double z, double radius = 0.0, int32_t ucs = 0) {
  PathVertex v;
  v.x = x;
  v.y = y;
  v.z = z;
  v.radius = radius;
  v.ucsLink = ucs;
  return v;
}

inline PathArcVertex ArcRecord(double x, double y, double z, double radius = 0.0, double bulge = 0.0, double cx = 0.0,
                               double cy = 0.0, double cz = 0.0, int32_t ucs = 0) {
  PathArcVertex r;
  r.x = x;
  r.y = y;
  r.z = z;
  r.radius = radius;
  r.bulge = bulge;
  r.cx = cx;
  r.cy = cy;
  r.cz = cz;
  r.ucsLink = ucs;
  return r;
}

inline SYSTEMTIME Stamp(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second, WORD ms) {
  SYSTEMTIME t{};
  t.wYear = year;
  t.wMonth = month;
  t.wDayOfWeek = 3;
  t.wDay = day;
  t.wHour = hour;
  t.wMinute = minute;
  t.wSecond = second;
  t.wMilliseconds = ms;
  return t;
}

// A sound path of n vertices (a zigzag in space, bend radius 5 at the corners) for
// versions 1, 2 and 4, or its records for version 3.
inline PathInput SamplePath(int version, int n) {
  PathInput in;
  in.startCode = 1;
  in.finishCode = 2;
  in.diameter = 25.0;
  in.wall = 2.5;
  in.stamp = Stamp(2024, 5, 17, 9, 30, 15, 250);
  for (int i = 0; i < n; ++i) {
    const bool end = i == 0 || i == n - 1;
    const double radius = end ? 0.0 : 5.0;
    const double x = 100.0 * i;
    const double y = (i % 2) * 60.0;
    const double z = (i % 3) * 10.0 - 7.5;
    if (version == 3)
      in.arcs.push_back(ArcRecord(x, y, z, radius, end ? 0.0 : 0.25 + 0.01 * i, x - 1, y + 2, z + 3, i + 1));
    else
      in.vertices.push_back(Vertex(x, y, z, radius, i + 1));
  }
  return in;
}

inline bool SameVertex(const PathVertex& a, const PathVertex& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; }
inline bool SameRecord(const PathArcVertex& a, const PathArcVertex& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; }

// A manager made through the export, with the module tolerances of start-up.
class PathBlockTest : public testing::Test {
protected:
  void SetUp() override {
    gModuleTol = KyGeTol(1e-4, 1e-4);
    gModuleFineTol = KyGeTol(1e-8, 1e-8);
    ASSERT_EQ(CreateIExDataManager(&m_manager), S_OK);
    ASSERT_NE(m_manager, nullptr);
  }
  void TearDown() override {
    if (m_manager) {
      EXPECT_EQ(m_manager->release(), 0);
    }
    gModuleTol = KyGeTol();
    gModuleFineTol = KyGeTol();
  }

  // Attaches bytes with their real length.
  HRESULT Attach(std::vector<BYTE>& bytes, int type = -1) {
    BYTE* block = bytes.data();
    return m_manager->SetExDataPtr(&block, type, bytes.size());
  }
  std::vector<BYTE> Write(int version, const PathInput& in) {
    std::vector<BYTE> bytes;
    EXPECT_EQ(WritePath(*m_manager, version, in, bytes), S_OK) << "version " << version;
    return bytes;
  }
  int Version() {
    int version = -99;
    m_manager->GetVersion(&version);
    return version;
  }

  IDuctoraExDataManager* m_manager = nullptr;
};
