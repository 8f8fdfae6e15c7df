// Small shared types of the plug-ins.
#pragma once

#include <windows.h>

#include <KyCore.h>

// The light reference-counted base of the plug-ins' own objects. The count follows
// the interface pointer and starts at 1, held by the creator. addRef and release are
// the core library's; release destroys the object through its virtual destructor
// when the count reaches 0.
class KYCORE_API IMObject {
public:
  IMObject() noexcept : m_nRefCount(1) {}
  virtual ~IMObject() {}
  virtual LONG addRef();  // returns the new count
  virtual LONG release(); // returns the new count; 0 means the object is gone

protected:
  LONG m_nRefCount;
};
