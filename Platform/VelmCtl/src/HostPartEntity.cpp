// The entity face of the host's own parts, and the entity base's test control. The entity base
// itself, with the record of its calls, lives with the interface in the type library
// (KyEntity.h, KyEntityBaseCalls.h).

#include <KyEntity.h>
#include <KyEntityBaseCalls.h>
#include <KyGePoint3d.h>
#include <KyTypHostParts.h>
#include <VelmCtlTesting.h>

namespace {

// The entity face of one of the host's own part objects: the host's part edit works on the
// part; every other interface is the part's.
class HostPartEntity final : public IKyEntity {
public:
  explicit HostPartEntity(IKyObject* part) : m_part(part) { m_part->AddRef(); }
  ~HostPartEntity() override { m_part->Release(); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    const HRESULT hr = IKyEntity::QueryInterface(iid, out);
    if (hr == S_OK || !out)
      return hr;
    return m_part->QueryInterface(iid, out);
  }
  const GUID& getKindId() override { return IID_IKyEntity; }
  HRESULT SaveData(IKyrStream* /*pStream*/) override { return E_NOTIMPL; }
  HRESULT LoadData(IKyrStream* /*pStream*/, DWORD /*dwFlags*/) override { return E_NOTIMPL; }
  // The host moves its parts through the part itself; a move of the face is no move.
  HRESULT transformBy(const KyGeMatrix3d& /*xform*/) override { return S_OK; }
  HRESULT onEdit(const KyGePoint3d& pickPoint, long nFlags) override {
    kytyp::RecordEntityCall(kytyp::EntityCall{"onEdit", this, {pickPoint.x, pickPoint.y, pickPoint.z}, nFlags});
    return kytyp::EditHostPart(m_part);
  }

private:
  IKyObject* m_part;
};

void* MakeHostPartEntity(IKyObject* part) {
  if (!part)
    return nullptr;
  // Created with its one reference, which goes to the caller.
  return static_cast<IKyEntity*>(new HostPartEntity(part));
}

// Installed when the library loads: the host's parts answer their entity face through it.
const bool gPartEntityMakerSet = (kytyp::SetPartEntityMaker(&MakeHostPartEntity), true);

} // namespace

namespace velmctl {

std::vector<EntityCall> EntityCalls() { return kytyp::EntityCalls(); }

void ResetEntityCalls() { kytyp::ResetEntityCalls(); }

} // namespace velmctl
