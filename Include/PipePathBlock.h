// The pipe path block: the bytes a pipe entity keeps in its extended data for the axis
// of the pipe, in four versions, and the two record kinds it holds.
//
// The block is little-endian with no padding: a header of 32 bytes (version 1) or 52
// bytes (versions 2 to 4), then `count` records right after it, not aligned. Versions
// 1, 2 and 4 hold PathVertex records (36 bytes), version 3 PathArcVertex records (68
// bytes). Only the path block manager reads and writes these bytes, field by field.
#pragma once

#include <windows.h>

#include <cstdint>

// Byte offsets and sizes of the stored block.
struct PipePathBlock {
  static constexpr size_t kStartEndCode = 0;   // int32, 0 to 8; 1 for a free end
  static constexpr size_t kFinishEndCode = 4;  // int32, 0 to 8
  static constexpr size_t kCount = 8;          // uint32, number of records, at least 1
  static constexpr size_t kByteSize = 12;      // int32, the size rule below
  static constexpr size_t kDiameter = 16;      // double, not negative
  static constexpr size_t kWallThickness = 24; // double, not negative
  static constexpr size_t kVersion = 32;       // int32 2, 3 or 4; a version-1 block has none
  static constexpr size_t kTimeStamp = 36;     // SYSTEMTIME (UTC) of the last write, 8 x 16 bits

  static constexpr size_t kHeaderSizeV1 = 32;
  static constexpr size_t kHeaderSize = 52; // versions 2, 3 and 4
  static constexpr size_t kVertexSize = 36;
  static constexpr size_t kArcVertexSize = 68;

  // Versions 1 and 2 hold at most this many records; 3 and 4 have no limit of their own.
  static constexpr UINT kMaxCountV1V2 = 21;

  // Where the records start and how long one is, for versions 1 to 4; false otherwise.
  static constexpr bool Layout(int version, size_t& header, size_t& record) noexcept {
    switch (version) {
    case 1:
      header = kHeaderSizeV1;
      record = kVertexSize;
      return true;
    case 2:
    case 4:
      header = kHeaderSize;
      record = kVertexSize;
      return true;
    case 3:
      header = kHeaderSize;
      record = kArcVertexSize;
      return true;
    default: return false;
    }
  }

  // The size rule (also the version test): version 1 = 32 + 36 x count, versions 2 and
  // 4 = 52 + 36 x count, version 3 = 52 + 68 x count. -1 for another version. Computed
  // in 64 bits, so no count overflows it; whether it fits the 32-bit size field is the
  // caller's test.
  static constexpr LONGLONG SizeRule(int version, ULONGLONG count) noexcept {
    size_t header = 0;
    size_t record = 0;
    if (!Layout(version, header, record) || count > 0xFFFFFFFFull)
      return -1;
    return static_cast<LONGLONG>(header + record * count);
  }
};

#pragma pack(push, 1)

// One vertex of the path: the polyline runs through the vertices, each interior corner
// rounded with its bend radius (0 at the first and the last vertex). A new record is all
// zero. Stored as x, y, z, radius (doubles) and the UCS link (int32).
struct PathVertex {
  PathVertex() noexcept : x(0.0), y(0.0), z(0.0), radius(0.0), ucsLink(0) {}

  double x;
  double y;
  double z;
  double radius;
  int32_t ucsLink; // the coordinate system the vertex is linked to; below 1 not linked
};

// One point of a path with its fillet arcs: a record with a non-zero bulge begins an arc
// that ends at the next record's point, with the given centre and radius. The bulge is
// tan of a quarter of the arc's sweep (negative for a clockwise bend about the pipe's
// normal). A new record is all zero. Stored as x, y, z, radius, bulge, centre x, y, z
// (doubles) and the UCS link (int32).
struct PathArcVertex {
  PathArcVertex() noexcept : x(0.0), y(0.0), z(0.0), radius(0.0), bulge(0.0), cx(0.0), cy(0.0), cz(0.0), ucsLink(0) {}
  PathArcVertex(const PathArcVertex& src) noexcept = default;
  PathArcVertex& operator=(const PathArcVertex& src) noexcept {
    if (this == &src)
      return *this;
    x = src.x;
    y = src.y;
    z = src.z;
    radius = src.radius;
    bulge = src.bulge;
    cx = src.cx;
    cy = src.cy;
    cz = src.cz;
    ucsLink = src.ucsLink;
    return *this;
  }

  double x;
  double y;
  double z;
  double radius;
  double bulge;
  double cx; // the arc's centre
  double cy;
  double cz;
  int32_t ucsLink;
};

#pragma pack(pop)

static_assert(sizeof(PathVertex) == PipePathBlock::kVertexSize, "a stored vertex is 36 bytes");
static_assert(sizeof(PathArcVertex) == PipePathBlock::kArcVertexSize, "a stored arc record is 68 bytes");
static_assert(sizeof(SYSTEMTIME) == 16, "the time stamp is eight 16-bit fields");
static_assert(PipePathBlock::kTimeStamp + sizeof(SYSTEMTIME) == PipePathBlock::kHeaderSize);
