// The host's flange-joint object, class {00000019-0017-AAAA-AAAA-050B00000000}
// (IKyObjManager::createObject, then QueryInterface for IID_IKyFlangeDataSerializer): writes a
// list of flange joints into a stream and reads one back, so a route can keep its flange
// joints inside its own chunks.
//
// The stand-in host's form inside the stream: a chunk (1, 1) holding the count (int), then per
// joint: both database ids and both 64-bit values as 8 raw bytes each (bit for bit), the
// matrix as sixteen doubles by rows, both texts, the five object ids, both id arrays, the
// object id, the position (point), the direction (vector) and the two bytes.
#pragma once

#include <KyRouteAssembly.h>
#include <KyrStream.h>
#include <kyrtempl.h>

#include <cstring>

inline constexpr CLSID CLSID_KyFlangeJoint = {0x00000019, 0x0017, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0, 0, 0, 0}};
inline constexpr IID IID_IKyFlangeDataSerializer = CLSID_KyFlangeJoint;

typedef KyrArray<FlangeJointData, const FlangeJointData&> FlangeJointDataArray;

struct IKyFlangeDataSerializer : IUnknown {
  // Appends the list to the stream at its position.
  virtual HRESULT write(IKyrStream* stream, const FlangeJointDataArray& list) = 0;
  // Reads a list written by write from the stream's position into list (replaced). On failure
  // (cut or damaged data, a newer chunk) the list is as it was.
  virtual HRESULT read(IKyrStream* stream, FlangeJointDataArray& list) = 0;

protected:
  ~IKyFlangeDataSerializer() = default;
};

// The same object's flange-joint editor (QueryInterface for IID_IKyFlangeJointEditor): the
// user makes the flanges of a joint at the record's point (m_position) facing its direction
// (m_direction), with the diameter and wall the record carries (FlangeJointSizes). On success
// both flange ids and the list of the joint's other parts (m_ids1) are filled; a cancel
// answers E_ABORT and leaves the record as it was. oneSegment: the point ends the route.
//
// The stand-in host answers from its queue (kytyp::PushFlangeAnswer): two flanges made from
// the answer's database element(s), the first with X along the direction, the second along
// its opposite, each moved until its "WP1" lies on the point, then the other parts asked for.
inline constexpr IID IID_IKyFlangeJointEditor = {0x00000019, 0x0017, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0, 0, 0, 1}};

struct IKyFlangeJointEditor : IUnknown {
  virtual HRESULT editFlangeJoint(FlangeJointData& record, bool oneSegment, HWND parent) = 0;

protected:
  ~IKyFlangeJointEditor() = default;
};

// The diameter and the wall sit in the record's two 8-byte values, bit for bit, where the
// editor reads them.
inline double FlangeJointDiameter(const FlangeJointData& record) {
  double value = 0.0;
  std::memcpy(&value, &record.m_ullValue1, sizeof value);
  return value;
}
inline double FlangeJointWall(const FlangeJointData& record) {
  double value = 0.0;
  std::memcpy(&value, &record.m_ullValue2, sizeof value);
  return value;
}
inline void SetFlangeJointSizes(FlangeJointData& record, double diameter, double wall) {
  std::memcpy(&record.m_ullValue1, &diameter, sizeof diameter);
  std::memcpy(&record.m_ullValue2, &wall, sizeof wall);
}
