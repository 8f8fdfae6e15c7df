// The host's generic object: reference count, interface table and the operations of
// IKyObject that the core library supplies, and the shared IMObject bodies. Both classes are
// declared in the core header library (KYRTypes.h) with its tracked allocator, which is why
// this one file of the library reads a header from above it (scripts/layers.txt).

#include <KYRTypes.h>

#include <cstdlib>

LONG IMObject::addRef() { return __atomic_add_fetch(&m_nRefCount, 1, __ATOMIC_RELAXED); }

LONG IMObject::release() {
  const LONG count = __atomic_sub_fetch(&m_nRefCount, 1, __ATOMIC_ACQ_REL);
  if (count == 0)
    delete this;
  return count;
}

IKyObject::IKyObject() : m_nRefCount(1), m_interfaces{nullptr, 0, 0} { addInterface(IID_IKyObject, this); }

IKyObject::~IKyObject() {
  std::free(m_interfaces.pEntries);
  m_interfaces = KyrInterfaceTable{nullptr, 0, 0};
}

ULONG IKyObject::AddRef() { return static_cast<ULONG>(__atomic_add_fetch(&m_nRefCount, 1, __ATOMIC_RELAXED)); }

ULONG IKyObject::Release() {
  const LONG count = __atomic_sub_fetch(&m_nRefCount, 1, __ATOMIC_ACQ_REL);
  if (count == 0)
    delete this;
  return static_cast<ULONG>(count);
}

HRESULT IKyObject::addInterface(REFIID iid, void* pInterface) {
  const LONG_PTR offset = reinterpret_cast<BYTE*>(pInterface) - reinterpret_cast<BYTE*>(this);
  for (LONG i = 0; i < m_interfaces.nCount; ++i)
    if (m_interfaces.pEntries[i].iid == iid) {
      m_interfaces.pEntries[i].offset = offset; // the most derived constructor's place holds
      return S_OK;
    }
  if (m_interfaces.nCount == m_interfaces.nCapacity) {
    const LONG capacity = m_interfaces.nCapacity ? m_interfaces.nCapacity * 2 : 4;
    void* entries = std::realloc(m_interfaces.pEntries, sizeof(KyrInterfaceEntry) * capacity);
    if (!entries)
      return E_OUTOFMEMORY;
    m_interfaces.pEntries = static_cast<KyrInterfaceEntry*>(entries);
    m_interfaces.nCapacity = capacity;
  }
  m_interfaces.pEntries[m_interfaces.nCount++] = KyrInterfaceEntry{iid, offset};
  return S_OK;
}

bool IKyObject::isKindOf(REFIID iid) {
  for (LONG i = 0; i < m_interfaces.nCount; ++i)
    if (m_interfaces.pEntries[i].iid == iid)
      return true;
  return false;
}

void IKyObject::invalidate() {}

// The core library's defaults that no plug-in class overrides.
HRESULT IKyObject::_coreOp6() { return E_NOTIMPL; }
HRESULT IKyObject::_coreOp7() { return E_NOTIMPL; }
HRESULT IKyObject::_coreOp8() { return E_NOTIMPL; }
HRESULT IKyObject::_coreOp9() { return E_NOTIMPL; }
HRESULT IKyObject::_coreOp10() { return E_NOTIMPL; }
HRESULT IKyObject::_coreOp11() { return E_NOTIMPL; }
HRESULT IKyObject::_coreOp14() { return E_NOTIMPL; }
