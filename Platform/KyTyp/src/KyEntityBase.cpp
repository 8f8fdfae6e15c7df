// The host's entity base: the IKyEntity operations that every entity inherits from the host.
// They live with the interface, so the library that declares it links alone. The stand-in
// host's entities carry no group pointers and depend on nothing; every call is recorded for the
// tests.

#include <KyEntity.h>
#include <KyEntityBaseCalls.h>
#include <KyGePoint3d.h>

#include <mutex>
#include <utility>

namespace {

struct CallLog {
  std::mutex lock;
  std::vector<kytyp::EntityCall> calls;
};

CallLog& Log() {
  static CallLog* log = new CallLog; // never destroyed: entities may end in static destructors
  return *log;
}

void Record(const char* operation, const IKyEntity* entity) {
  kytyp::RecordEntityCall(kytyp::EntityCall{operation, entity});
}

} // namespace

namespace kytyp {

void RecordEntityCall(EntityCall call) {
  CallLog& log = Log();
  const std::lock_guard<std::mutex> guard(log.lock);
  log.calls.push_back(std::move(call));
}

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

} // namespace kytyp

HRESULT IKyEntity::writeEnabled(DWORD /*dwMode*/) {
  Record("writeEnabled", this);
  return S_OK;
}

HRESULT IKyEntity::onEdit(const KyGePoint3d& pickPoint, long nFlags) {
  kytyp::RecordEntityCall(kytyp::EntityCall{"onEdit", this, {pickPoint.x, pickPoint.y, pickPoint.z}, nFlags});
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
