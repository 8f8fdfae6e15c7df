// The undo group host class: a snapshot of the active document taken at begin, put back by a
// roll back or by the transaction manager's abort, dropped at end.
#include "HostState.h"

#include <KyUndoGroup.h>

#include <algorithm>

namespace kytyp::host {

namespace {

class UndoGroup;
// The open groups, innermost last.
std::vector<UndoGroup*>& OpenGroups() {
  static std::vector<UndoGroup*> groups;
  return groups;
}

class UndoGroup final : public IKyObject, public IKyUndoGroup {
public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out)
      return E_POINTER;
    if (iid == IID_IKyUndoGroup) {
      *out = static_cast<IKyUndoGroup*>(this);
      AddRef();
      return S_OK;
    }
    return IKyObject::QueryInterface(iid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return IKyObject::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return IKyObject::Release(); }
  const IID& getClassId() override { return CLSID_KyUndoGroup; }

  HRESULT begin() override {
    Record("IKyUndoGroup::begin", {});
    if (m_snapshot)
      return E_FAIL;
    m_snapshot = SnapshotActiveDocument();
    if (!m_snapshot)
      return E_FAIL;
    OpenGroups().push_back(this);
    return S_OK;
  }
  HRESULT rollBack(bool discard) override {
    Record("IKyUndoGroup::rollBack", {discard ? u"true" : u"false"});
    if (!m_snapshot)
      return E_FAIL;
    const bool restored = !discard || RestoreSnapshot(*m_snapshot);
    Close();
    return restored ? S_OK : E_FAIL;
  }
  HRESULT end() override {
    Record("IKyUndoGroup::end", {});
    if (!m_snapshot)
      return E_FAIL;
    Close();
    return S_OK;
  }

  // The abort's roll back: the document goes back, the group stays open until its owner
  // ends or rolls it back.
  HRESULT Abort() { return m_snapshot && RestoreSnapshot(*m_snapshot) ? S_OK : E_FAIL; }

private:
  ~UndoGroup() override { Close(); }
  void Close() {
    m_snapshot.reset();
    auto& groups = OpenGroups();
    groups.erase(std::remove(groups.begin(), groups.end(), this), groups.end());
  }

  std::shared_ptr<DocumentSnapshot> m_snapshot;
};

} // namespace

HRESULT CreateUndoGroup(IKyObject** out) {
  UndoGroup* group = new UndoGroup;
  *out = static_cast<IKyObject*>(group);
  return S_OK;
}

HRESULT AbortInnermostUndoGroup() {
  auto& groups = OpenGroups();
  return groups.empty() ? S_FALSE : groups.back()->Abort();
}

} // namespace kytyp::host
