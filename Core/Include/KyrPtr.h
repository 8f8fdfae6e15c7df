// Smart pointers for the host's interfaces and the plug-ins' own objects, and the
// reference helpers they are built on.
//
// Every held pointer owns exactly one reference of its object; only MObjPtr::Attach
// takes over a reference the caller already owns. The held objects count in one of
// two ways: the plug-ins' IMObject family (addRef, release) and the COM family of the
// host's interfaces (QueryInterface, AddRef, Release, with IUnknown as a plain or as a
// virtual base; a call through a virtual base reaches the object's one IUnknown).
// The helpers pick the form from the held type. The accessors never test for null:
// callers test first (operator!, operator bool).
#pragma once

#include <type_traits>

#include <windows.h>
#include <unknwn.h>

namespace kyrptr_detail {
// The plug-ins' own objects (IMObject and what is built on it).
template <class T>
concept MObjectCounted = requires(T* p) {
  p->addRef();
  p->release();
};
} // namespace kyrptr_detail

// Adds a reference when p is not null; always true.
template <class T> inline bool SafeAddRef(T* p) {
  if (p) {
    if constexpr (kyrptr_detail::MObjectCounted<T>)
      p->addRef();
    else
      p->AddRef();
  }
  return true;
}

// Gives back a reference when p is not null; always true.
template <class T> inline bool SafeRelease(T* p) {
  if (p) {
    if constexpr (kyrptr_detail::MObjectCounted<T>)
      p->release();
    else
      p->Release();
  }
  return true;
}

namespace kyrptr_detail {
// The copy assignment of the smart pointers: held takes p. Its reference is added before
// the held one is given back, so self-assignment and assigning the object already held
// are safe.
template <class T> inline T* Hold(T*& held, T* p) {
  SafeAddRef(p);
  T* old = held;
  held = p;
  SafeRelease(old);
  return held;
}
// The move assignment: held takes over source's reference (nothing on self-move).
template <class T> inline T* Take(T*& held, T*& source) {
  if (&held != &source) {
    T* old = held;
    held = source;
    source = nullptr;
    SafeRelease(old);
  }
  return held;
}
// Gives back the held reference; held is null afterwards.
template <class T> inline void Drop(T*& held) {
  if (T* p = held) {
    held = nullptr;
    SafeRelease(p);
  }
}
} // namespace kyrptr_detail

// The interface iid of object, with one reference added, or null. The result code goes
// through pResult when one is given: E_POINTER for a null object, otherwise the
// object's answer.
template <class T> inline void* QueryInterfacePtr(T* object, REFIID iid, HRESULT* pResult = nullptr) {
  if (!object) {
    if (pResult)
      *pResult = E_POINTER;
    return nullptr;
  }
  void* pInterface = nullptr;
  const HRESULT hr = object->QueryInterface(iid, &pInterface);
  if (pResult)
    *pResult = hr;
  // A failed query hands out nothing, whatever it left in the pointer.
  return SUCCEEDED(hr) ? pInterface : nullptr;
}

// The assignment of MComQIPtr: *held becomes the interface iid of source. The new
// reference is taken before the old one is given back, so assigning another interface
// of the same object never lets its count reach 0 in between. Assigning what is held
// already changes nothing.
template <class T, class Q> inline T* ComQIPtrAssign(T** held, Q* source, REFIID iid) {
  if constexpr (std::is_convertible_v<T*, Q*>) {
    if (static_cast<Q*>(*held) == source)
      return *held;
  }
  T* old = *held;
  *held = nullptr;
  if constexpr (std::is_same_v<std::remove_cv_t<Q>, T>) {
    *held = source; // already the target interface
    SafeAddRef(source);
  } else {
    *held = static_cast<T*>(QueryInterfacePtr(source, iid));
  }
  SafeRelease(old);
  return *held;
}

// Holds one of the plug-ins' own objects (IMObject or a class built on it) or a host
// interface.
template <class T> class MObjPtr {
public:
  MObjPtr() noexcept : m_p(nullptr) {}
  MObjPtr(T* p) : m_p(p) { SafeAddRef(p); }
  MObjPtr(const MObjPtr& other) : m_p(other.m_p) { SafeAddRef(m_p); }
  MObjPtr(MObjPtr&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
  ~MObjPtr() { Release(); }

  // Holds the other's object; its reference is added before the held one is given back.
  T* operator=(const MObjPtr& other) { return kyrptr_detail::Hold(m_p, other.m_p); }
  T* operator=(MObjPtr&& other) { return kyrptr_detail::Take(m_p, other.m_p); }
  // The cast assignment, where a host call hands back a plain IUnknown of a known
  // class: holds the source as a T (checked with run-time type information) with a
  // reference added to the source, or null without one when it is no T.
  T* operator=(IUnknown* source) {
    T* p = source ? dynamic_cast<T*>(source) : nullptr;
    if (p)
      source->AddRef();
    T* old = m_p;
    m_p = p;
    SafeRelease(old);
    return m_p;
  }

  // Gives back the held reference; the pointer is null afterwards.
  void Release() { kyrptr_detail::Drop(m_p); }
  // Gives back the held reference and takes over one the caller owns.
  void Attach(T* p) {
    Release();
    m_p = p;
  }

  T* GetInterfacePtr() const noexcept { return m_p; }
  operator T*() const noexcept { return m_p; }
  T* operator->() const noexcept { return m_p; }
  explicit operator bool() const noexcept { return m_p != nullptr; }
  bool operator!() const noexcept { return m_p == nullptr; }
  bool operator==(T* p) const noexcept { return m_p == p; }
  // Two holders compare by what they hold (without it, C++20's reversed candidates make a == b ambiguous).
  bool operator==(const MObjPtr& other) const noexcept { return m_p == other.m_p; }

private:
  T* m_p;
};

// Holds a host interface pointer.
template <class T> class MComPtr {
public:
  MComPtr() noexcept : m_p(nullptr) {}
  MComPtr(T* p) : m_p(p) { SafeAddRef(p); }
  MComPtr(const MComPtr& other) : m_p(other.m_p) { SafeAddRef(m_p); }
  MComPtr(MComPtr&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
  ~MComPtr() { Release(); }

  // The new reference first, as for MObjPtr.
  T* operator=(const MComPtr& other) { return kyrptr_detail::Hold(m_p, other.m_p); }
  T* operator=(MComPtr&& other) { return kyrptr_detail::Take(m_p, other.m_p); }

  void Release() { kyrptr_detail::Drop(m_p); }

  operator T*() const noexcept { return m_p; }
  T* operator->() const noexcept { return m_p; }

private:
  T* m_p;
};

// Holds the interface T (identifier *piid) of an object; assignment from a pointer of
// another interface asks the object for T. The host's own functions take and return
// this type, so its layout (one interface pointer) and its release on destruction
// are fixed.
template <class T, const IID* piid> class MComQIPtr {
public:
  MComQIPtr() noexcept : m_p(nullptr) {}
  // The object's T, or null when the object is null or has no T.
  template <class Q> MComQIPtr(Q* object) : m_p(static_cast<T*>(QueryInterfacePtr(object, *piid))) {}
  MComQIPtr(const MComQIPtr& other) : m_p(other.m_p) { SafeAddRef(m_p); }
  MComQIPtr(MComQIPtr&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
  ~MComQIPtr() { Release(); }

  template <class Q> T* operator=(Q* source) { return ComQIPtrAssign(&m_p, source, *piid); }
  T* operator=(const MComQIPtr& other) { return ComQIPtrAssign(&m_p, other.m_p, *piid); }
  template <class Q, const IID* qiid> T* operator=(const MComQIPtr<Q, qiid>& other) {
    return ComQIPtrAssign(&m_p, static_cast<Q*>(other), *piid);
  }
  T* operator=(MComQIPtr&& other) { return kyrptr_detail::Take(m_p, other.m_p); }

  void Release() { kyrptr_detail::Drop(m_p); }

  operator T*() const noexcept { return m_p; }
  T* operator->() const noexcept { return m_p; }

private:
  T* m_p;
};

static_assert(sizeof(MComQIPtr<IUnknown, &IID_IUnknown>) == sizeof(void*), "one interface pointer");
static_assert(sizeof(MObjPtr<IUnknown>) == sizeof(void*), "one pointer");
static_assert(sizeof(MComPtr<IUnknown>) == sizeof(void*), "one pointer");
