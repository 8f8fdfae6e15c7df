// The host's flange-joint object: the flange-data serializer and the flange-joint editor
// (KyFlangeData.h).

#include "HostState.h"
#include "PartServices.h"

#include <KyFlangeData.h>
#include <KyPartObject.h>
#include <KyrGeometry.h>

namespace kytyp::host {
namespace {

// Written at the start of the chunk by write. A different major number makes read refuse the data,
// while the minor number is read but not compared.
constexpr WORD kMajor = 1;
constexpr WORD kMinor = 1;

// Leaves the enclosing function with the first failing HRESULT, so it fits only functions that
// return one. Success codes other than S_OK pass. The do/while makes it a single statement, which
// lets it stand under a for without braces.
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
  // A read can succeed and still deliver fewer bytes. The local buffer keeps the caller's value
  // untouched in that case.
  if (length != 8)
    return KYRSTM_E_CORRUPT;
  std::memcpy(value, buffer, 8);
  return S_OK;
}

// The order of the calls is the format: no field is tagged, so ReadJoint has to read the same
// fields in the same order and with the same types. A change here needs the same change there.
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
  // No count is written for these ids; both sides walk the elements the joint itself holds, so the
  // number of them is part of the format.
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

// A failure part way leaves the joint half filled. The caller, read, passes a fresh joint each
// time and drops it on failure.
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

std::u16string PointText(const KyGePoint3d& p) {
  return u"(" + ArgDouble(p.x) + u" " + ArgDouble(p.y) + u" " + ArgDouble(p.z) + u")";
}

// A part of the active document made from the database node, placed at the point with X along
// the direction; null when it cannot be made (what was made is erased).
IKyPartObject* MakePart(const DbId* node, const KyGePoint3d& at, const KyGeVector3d& x) {
  IKyObjManager* objects = ObjManagerService();
  IKyObject* object = nullptr;
  if (FAILED(objects->createObject(&object, CLSID_KyPartObject, 0)) || !object)
    return nullptr;
  IKyPartObject* part = nullptr;
  // This is a second reference beside the one in object, so each way out has to account for both.
  object->QueryInterface(IID_IKyPartObject, reinterpret_cast<void**>(&part));
  bool made = part != nullptr;
  // From here made carries the result: each step runs only if the ones before it succeeded, and a
  // failure falls through to the common cleanup below.
  if (made && node) {
    IKyDbNode* source = BrowserService()->openNodeById(nullptr, *node, 0);
    made = source && SUCCEEDED(part->takeData(source));
    if (source)
      source->Release();
  }
  made = made && SUCCEEDED(objects->addObject(object));
  made = made && SUCCEEDED(part->setPlacement(at, x.normal(), x.perpVector().normal()));
  if (made && node) {
    // The flange's "WP1" onto the point.
    EntityParamArray params;
    EntityParam plane;
    // Read after setPlacement, so the shift starts from the placed part. With the point at (10, 0,
    // 0) and WP1 at (10, 0, 5), the part moves by (0, 0, -5).
    made = SUCCEEDED(part->getParameters(params, 0)) && params.Lookup(u"WP1", plane) &&
           SUCCEEDED(part->transformBy(KyGeMatrix3d::translation(at - plane.m_point)));
  }
  made = made && SUCCEEDED(objects->updateObject(object, 0));
  if (!made) {
    // The id is taken while the object is still held, as it is needed after both references are
    // gone. It is null if the part never got one, and then there is nothing to erase.
    const kyrWorkID id = object->getWorkId();
    if (part)
      part->Release();
    object->Release();
    if (!kyrIsNullWorkID(id))
      objects->eraseObjectById(id);
    return nullptr;
  }
  // Only the part's reference is left, and it passes to the caller, who must release it.
  object->Release();
  return part;
}

// Gives a default id for a null part, so editFlangeJoint can call it without knowing whether both
// flanges were made.
kyrWorkID IdOfPart(IKyPartObject* part) {
  IKyObject* object = nullptr;
  if (!part || FAILED(part->QueryInterface(IID_IKyObject, reinterpret_cast<void**>(&object))) || !object)
    return kyrWorkID();
  const kyrWorkID id = object->getWorkId();
  object->Release();
  return id;
}

// One object serves two separate jobs and keeps no data between calls. The serializer turns a list
// of joints into one versioned chunk and back; the editor stands in for a dialog by taking the
// next queued answer, building the parts and putting their ids into the record.
class FlangeJoint final : public IKyObject, public IKyFlangeDataSerializer, public IKyFlangeJointEditor {
public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out)
      return E_POINTER;
    if (iid == IID_IKyFlangeDataSerializer) {
      *out = static_cast<IKyFlangeDataSerializer*>(this);
      AddRef();
      return S_OK;
    }
    if (iid == IID_IKyFlangeJointEditor) {
      *out = static_cast<IKyFlangeJointEditor*>(this);
      AddRef();
      return S_OK;
    }
    return IKyObject::QueryInterface(iid, out);
  }

  HRESULT editFlangeJoint(FlangeJointData& record, bool oneSegment, HWND parent) override {
    Record("IKyFlangeJointEditor::editFlangeJoint",
           {PointText(record.m_position),
            u"(" + ArgDouble(record.m_direction.x) + u" " + ArgDouble(record.m_direction.y) + u" " +
                ArgDouble(record.m_direction.z) + u")",
            ArgDouble(FlangeJointDiameter(record)), ArgDouble(FlangeJointWall(record)), ArgInt(oneSegment ? 1 : 0),
            ArgPointer(parent)});
    // Asked before the queue is touched, so a call that fails here leaves the next answer in
    // place. The call has been recorded by then.
    const HRESULT failure = TakeCallFailure("IKyFlangeJointEditor::editFlangeJoint");
    if (FAILED(failure))
      return failure;
    std::deque<std::optional<FlangeAnswer>>& answers = GetState().flangeAnswers;
    if (answers.empty())
      return E_ABORT;
    // Copied before it is popped. An empty queue and an entry without an answer both end in
    // E_ABORT, but the entry is used up.
    const std::optional<FlangeAnswer> answer = answers.front();
    answers.pop_front();
    if (!answer)
      return E_ABORT;
    const KyGeVector3d along = record.m_direction.normal();
    // Without a direction there is no X axis to place the parts along. The answer has already been
    // taken from the queue at this point.
    if (along.isZeroLength())
      return E_INVALIDARG;
    IKyPartObject* first = MakePart(&answer->first, record.m_position, along);
    // The second flange sits at the same point but faces the other way, and uses the first one's
    // node when the answer names no second. It is not tried if the first failed.
    IKyPartObject* second =
        first ? MakePart(answer->second ? &*answer->second : &answer->first, record.m_position, -along) : nullptr;
    kyrWorkIDArray parts;
    bool made = first && second;
    for (int i = 0; made && i < answer->parts; ++i) {
      // No node means no database data and no shift to WP1; the part is only placed at the joint's
      // position. Its id is kept for the record or for the cleanup.
      IKyPartObject* part = MakePart(nullptr, record.m_position, along);
      made = part != nullptr;
      if (part) {
        parts.Add(IdOfPart(part));
        part->Release();
      }
    }
    // Taken before the releases, because both the cleanup and the record need the ids afterwards.
    const kyrWorkID firstId = IdOfPart(first);
    const kyrWorkID secondId = IdOfPart(second);
    if (first)
      first->Release();
    if (second)
      second->Release();
    // All or nothing: if one part fails, those already made are erased and the record keeps its
    // old ids. MakePart has cleaned up after the one that failed.
    if (!made) {
      for (const kyrWorkID& id : {firstId, secondId})
        if (!kyrIsNullWorkID(id))
          ObjManagerService()->eraseObjectById(id);
      for (int i = 0; i < parts.GetSize(); ++i)
        ObjManagerService()->eraseObjectById(parts[i]);
      return E_FAIL;
    }
    record.m_idFlange1 = firstId;
    record.m_idFlange2 = secondId;
    record.m_ids1.Copy(parts);
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return IKyObject::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return IKyObject::Release(); }
  const IID& getClassId() override { return CLSID_KyFlangeJoint; }

  HRESULT write(IKyrStream* stream, const FlangeJointDataArray& list) override {
    if (!stream)
      return E_INVALIDARG;
    FLANGE_TRY(stream->beginChunk(kMajor, kMinor, 0));
    // The count comes before the joints, so an empty list is a chunk holding just 0.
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
      // Moves past the data of the unknown version, so the stream does not stay in the middle of
      // the chunk.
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
    // The caller's list is replaced only once each joint and the end of the chunk have been read;
    // a failure before this leaves it as it was.
    list.Copy(scratch);
    return S_OK;
  }
};

} // namespace

HRESULT CreateFlangeJoint(IKyObject** out) {
  *out = nullptr;
  // With the serializer switched off in the setup, the result looks like a class that is not
  // registered, and the output stays null.
  if (!GetState().setup.flangeSerializerAvailable)
    return REGDB_E_CLASSNOTREG;
  FlangeJoint* joint = new FlangeJoint;
  *out = joint;
  return joint ? S_OK : E_OUTOFMEMORY;
}

} // namespace kytyp::host
