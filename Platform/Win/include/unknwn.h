// IUnknown: the base of the reference-counted interfaces of COM and of the host.
#pragma once

#include <kywin/types.h>

// {00000000-0000-0000-C000-000000000046}
inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Slot order: QueryInterface, AddRef, Release. No virtual destructor: an object goes
// away through its own Release.
struct IUnknown {
  // The interface iid of the same object through out, with one reference added; on
  // failure out is null and the answer E_NOINTERFACE.
  virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) = 0;
  virtual ULONG STDMETHODCALLTYPE AddRef() = 0;  // the new count
  virtual ULONG STDMETHODCALLTYPE Release() = 0; // the count left; 0 when the object is gone

protected:
  ~IUnknown() = default;
};
