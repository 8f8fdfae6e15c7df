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
