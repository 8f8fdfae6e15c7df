// The host's entity base: the IKyEntity operations that every entity inherits from
// the host. The stand-in host's entities carry no group pointers and depend on
// nothing; every call is recorded for the tests.

#include <KyEntity.h>
#include <KyGePoint3d.h>
#include <KyTypHostParts.h>
#include <VelmCtlTesting.h>

#include <mutex>

namespace {

struct CallLog {
  std::mutex lock;
  std::vector<velmctl::EntityCall> calls;
};

CallLog& Log() {
  static CallLog* log = new CallLog; // never destroyed: entities may end in static destructors
  return *log;
}

void Record(velmctl::EntityCall call) {
  CallLog& log = Log();
  const std::lock_guard<std::mutex> guard(log.lock);
  log.calls.push_back(std::move(call));
}

void Record(const char* operation, const IKyEntity* entity) { Record(velmctl::EntityCall{operation, entity}); }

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
    Record(velmctl::EntityCall{"onEdit", this, {pickPoint.x, pickPoint.y, pickPoint.z}, nFlags});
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

std::vector<EntityCall> EntityCalls() {
  CallLog& log = Log();
  const std::lock_guard<std::mutex> guard(log.lock);
  return log.calls;
}

void ResetEntityCalls() {
  CallLog& log = Log();
  const std::lock_guard<std::mutex> guard(log.lock);
  log.calls.clear();
}

} // namespace velmctl

HRESULT IKyEntity::writeEnabled(DWORD /*dwMode*/) {
  Record("writeEnabled", this);
  return S_OK;
}

HRESULT IKyEntity::onEdit(const KyGePoint3d& pickPoint, long nFlags) {
  Record(velmctl::EntityCall{"onEdit", this, {pickPoint.x, pickPoint.y, pickPoint.z}, nFlags});
  return S_OK;
}

HRESULT IKyEntity::getDependsOn(kyrWorkIDArray& /*ids*/) {
  Record("getDependsOn", this);
  return S_OK;
}

HRESULT IKyEntity::getAllDependsOn(KyrHashsetEx<kyrWorkID, const kyrWorkID&>& /*ids*/) {
  Record("getAllDependsOn", this);
  return S_OK;
}

bool IKyEntity::doesDependOn(const kyrWorkID& /*id*/) {
  Record("doesDependOn", this);
  return false;
}

bool IKyEntity::doesDependOn(const kyrWorkIDArray& /*ids*/) {
  Record("doesDependOn", this);
  return false;
}

HRESULT IKyEntity::getDependent(kyrWorkIDArray& /*ids*/) {
  Record("getDependent", this);
  return S_OK;
}

HRESULT IKyEntity::getAllDependent(KyrHashsetEx<kyrWorkID, const kyrWorkID&>& /*ids*/) {
  Record("getAllDependent", this);
  return S_OK;
}

HRESULT IKyEntity::getCriticalDependsOn(kyrWorkIDArray& /*ids*/) {
  Record("getCriticalDependsOn", this);
  return S_OK;
}

HRESULT IKyEntity::getCriticalAllDependsOn(kyrWorkIDArray& /*ids*/) {
  Record("getCriticalAllDependsOn", this);
  return S_OK;
}

HRESULT IKyEntity::_onResetGrpPtrs() {
  Record("_onResetGrpPtrs", this);
  return S_OK;
}

HRESULT IKyEntity::_onAppendGrpObjPtrs(void* /*pGroup*/) {
  Record("_onAppendGrpObjPtrs", this);
  return S_OK;
}

// An entity is of its own kind and of every interface it entered.
bool IKyEntity::isKindOf(REFIID iid) {
  Record("isKindOf", this);
  return iid == getKindId() || IKyObject::isKindOf(iid);
}

void IKyEntity::invalidate() {
  Record("invalidate", this);
  IKyObject::invalidate();
}
