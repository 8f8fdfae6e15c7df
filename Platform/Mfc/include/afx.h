// The core of the MFC stand-in: exceptions, the resource module and the string class.
// Further parts (windows, dialogs, controls) get headers of their own as they arrive.
#pragma once

#include <afxver_.h>

// MFC throws pointers to exception objects; the catcher calls Delete on them:
//   try { ... } catch (CException* e) { e->Delete(); }
class KYMFC_API CException {
public:
  CException() noexcept = default;
  virtual ~CException();
  // Frees the exception object. Every exception of this layer lives on the heap.
  void Delete() noexcept;

  CException(const CException&) = delete;
  CException& operator=(const CException&) = delete;
};

// Out of memory (also a request too large to be represented).
class KYMFC_API CMemoryException : public CException {
public:
  ~CMemoryException() override;
};

// An argument out of range: an index outside a string or array, a negative size.
class KYMFC_API CInvalidArgException : public CException {
public:
  ~CInvalidArgException() override;
};

[[noreturn]] KYMFC_API void AfxThrowMemoryException();
[[noreturn]] KYMFC_API void AfxThrowInvalidArgException();

// The module whose string table CString::LoadString reads: the Windows stand-in's resource
// module (kywin::GetResourceModule), which the host or a plug-in sets.
KYMFC_API HINSTANCE AfxGetResourceHandle();
KYMFC_API void AfxSetResourceHandle(HINSTANCE hInstResource);

#include <afxstr.h>
