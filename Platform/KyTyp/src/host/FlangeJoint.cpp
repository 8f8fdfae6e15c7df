// The host's flange-joint object: the flange-data serializer (KyFlangeData.h).

#include "HostState.h"

#include <KyFlangeData.h>

namespace kytyp::host {
namespace {

constexpr WORD kMajor = 1;
constexpr WORD kMinor = 1;

#define FLANGE_TRY(expr)           \
  do {                             \
    const HRESULT hrStep = (expr); \
    if (FAILED(hrStep))            \
      return hrStep;               \
  } while (0)

// Eight raw bytes, so ids and values come back bit for bit.
HRESULT WriteRaw8(IKyrStream* stream, const void* value) { return stream->writeBytes(value, 8); }

HRESULT ReadRaw8(IKyrStream* stream, void* value) {
  BYTE buffer[8] = {};
  int length = 0;
  FLANGE_TRY(stream->readBytes(buffer, sizeof(buffer), &length));
  if (length != 8)
    return KYRSTM_E_CORRUPT;
  std::memcpy(value, buffer, 8);
  return S_OK;
}

HRESULT WriteJoint(IKyrStream* stream, const FlangeJointData& joint) {
  const double id1 = joint.m_id1.AsDouble();
  const double id2 = joint.m_id2.AsDouble();
  FLANGE_TRY(WriteRaw8(stream, &id1));
  FLANGE_TRY(WriteRaw8(stream, &id2));
  for (unsigned int row = 0; row < 4; ++row)
    for (unsigned int column = 0; column < 4; ++column)
      FLANGE_TRY(stream->writeDouble(joint.m_matrix(row, column)));
  FLANGE_TRY(stream->writeKyrString(joint.m_strText1));
  FLANGE_TRY(stream->writeKyrString(joint.m_strText2));
  for (const kyrWorkID& id : joint.m_idObjects)
    FLANGE_TRY(stream->writeObjectId(id));
  FLANGE_TRY(stream->writeObjectId(joint.m_idFlange1));
  FLANGE_TRY(stream->writeObjectId(joint.m_idFlange2));
  FLANGE_TRY(stream->writeObjectIdArray(joint.m_ids1));
  FLANGE_TRY(stream->writeObjectIdArray(joint.m_ids2));
  FLANGE_TRY(stream->writeObjectId(joint.m_idObject));
  FLANGE_TRY(stream->writePoint(joint.m_position));
  FLANGE_TRY(stream->writeVector(joint.m_direction));
  FLANGE_TRY(WriteRaw8(stream, &joint.m_ullValue1));
  FLANGE_TRY(WriteRaw8(stream, &joint.m_ullValue2));
  FLANGE_TRY(stream->writeByte(joint.m_byValue1));
  FLANGE_TRY(stream->writeByte(joint.m_byValue2));
  return S_OK;
}

HRESULT ReadJoint(IKyrStream* stream, FlangeJointData& joint) {
  double id = 0.0;
  FLANGE_TRY(ReadRaw8(stream, &id));
  joint.m_id1.SetFromDouble(id);
  FLANGE_TRY(ReadRaw8(stream, &id));
  joint.m_id2.SetFromDouble(id);
  for (unsigned int row = 0; row < 4; ++row)
    for (unsigned int column = 0; column < 4; ++column)
      FLANGE_TRY(stream->readDouble(&joint.m_matrix(row, column)));
  FLANGE_TRY(stream->readKyrString(&joint.m_strText1));
  FLANGE_TRY(stream->readKyrString(&joint.m_strText2));
  for (kyrWorkID& objectId : joint.m_idObjects)
    FLANGE_TRY(stream->readObjectId(&objectId));
  FLANGE_TRY(stream->readObjectId(&joint.m_idFlange1));
  FLANGE_TRY(stream->readObjectId(&joint.m_idFlange2));
  FLANGE_TRY(stream->readObjectIdArray(&joint.m_ids1));
  FLANGE_TRY(stream->readObjectIdArray(&joint.m_ids2));
  FLANGE_TRY(stream->readObjectId(&joint.m_idObject));
  FLANGE_TRY(stream->readPoint(&joint.m_position));
  FLANGE_TRY(stream->readVector(&joint.m_direction));
  FLANGE_TRY(ReadRaw8(stream, &joint.m_ullValue1));
  FLANGE_TRY(ReadRaw8(stream, &joint.m_ullValue2));
  FLANGE_TRY(stream->readByte(&joint.m_byValue1));
  FLANGE_TRY(stream->readByte(&joint.m_byValue2));
  return S_OK;
}

class FlangeJoint final : public IKyObject, public IKyFlangeDataSerializer {
public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out)
      return E_POINTER;
    if (iid == IID_IKyFlangeDataSerializer) {
      *out = static_cast<IKyFlangeDataSerializer*>(this);
      AddRef();
      return S_OK;
    }
    return IKyObject::QueryInterface(iid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return IKyObject::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return IKyObject::Release(); }
  const IID& getClassId() override { return CLSID_KyFlangeJoint; }

  HRESULT write(IKyrStream* stream, const FlangeJointDataArray& list) override {
    if (!stream)
      return E_INVALIDARG;
    FLANGE_TRY(stream->beginChunk(kMajor, kMinor, 0));
    FLANGE_TRY(stream->writeInt(list.GetSize()));
    for (int i = 0; i < list.GetSize(); ++i)
      FLANGE_TRY(WriteJoint(stream, list.GetData()[i]));
    return stream->endChunk();
  }

  HRESULT read(IKyrStream* stream, FlangeJointDataArray& list) override {
    if (!stream)
      return E_INVALIDARG;
    WORD major = 0;
    WORD minor = 0;
    FLANGE_TRY(stream->readChunk(&major, &minor, nullptr));
    if (major != kMajor) {
      stream->seek(0, KYRSTM_SEEK_CHUNK_END);
      return KYRSTM_E_CORRUPT;
    }
    LONG count = 0;
    FLANGE_TRY(stream->readInt(&count));
    if (count < 0)
      return KYRSTM_E_CORRUPT;
    // The count only drives the loop: the list grows as joints are read.
    FlangeJointDataArray scratch;
    for (LONG i = 0; i < count; ++i) {
      FlangeJointData joint;
      FLANGE_TRY(ReadJoint(stream, joint));
      scratch.Add(joint);
    }
    FLANGE_TRY(stream->endReadChunk());
    list.Copy(scratch);
    return S_OK;
  }
};

} // namespace

HRESULT CreateFlangeJoint(IKyObject** out) {
  *out = nullptr;
  if (!GetState().setup.flangeSerializerAvailable)
    return REGDB_E_CLASSNOTREG;
  FlangeJoint* joint = new FlangeJoint;
  *out = joint;
  return joint ? S_OK : E_OUTOFMEMORY;
}

} // namespace kytyp::host
