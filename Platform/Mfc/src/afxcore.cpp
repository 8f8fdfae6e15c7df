// Exceptions and the resource module.

#include <afx.h>

#include <kywin/testing.h>

// Throws exceptions as heap objects that the catcher frees through Delete, and passes the resource
// module straight to and from kywin, keeping no copy here.
CException::~CException() = default;
void CException::Delete() noexcept { delete this; }
CMemoryException::~CMemoryException() = default;
CInvalidArgException::~CInvalidArgException() = default;

void AfxThrowMemoryException() { throw new CMemoryException; }

void AfxThrowInvalidArgException() { throw new CInvalidArgException; }

HINSTANCE AfxGetResourceHandle() { return kywin::GetResourceModule(); }
void AfxSetResourceHandle(HINSTANCE hInstResource) { kywin::SetResourceModule(hInstResource); }
