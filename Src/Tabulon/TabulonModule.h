// Small services of the whole plug-in: its module handle, its string texts, the tests for the
// native-specification mode, and the switch of the resource module around dialogs. Every
// folder of the plug-in may use them; the frame defines them.
#pragma once

#include <windows.h>

#include <KyrString.h>
#include <afx.h>

// The plug-in's own module, kept when the process attaches.
extern HINSTANCE gTabulonModule;

// The body of the module's entry routine; always TRUE.
BOOL TabulonModuleEntry(HINSTANCE instance, DWORD reason);

// The string-table text of id from module, at most 511 characters; empty for an unknown id.
CString& LoadResString(CString& out, HINSTANCE module, int id);

// True when the specification lives in the host's native specification objects: by the host
// type alone, or (checkDocument) when the active drawing was made from an assembly of the 3D
// platform, which also sets documentHasNative.
bool IsNativeSpecificationMode(bool* documentHasNative, bool checkDocument);
bool UsesNativeSpecification(bool checkDocument);

// Makes the plug-in's module the current resource module for the life of the scope and puts the
// previous one back on every way out.
class TabulonResourceScope {
public:
  TabulonResourceScope() : m_previous(AfxGetResourceHandle()) { AfxSetResourceHandle(gTabulonModule); }
  ~TabulonResourceScope() { AfxSetResourceHandle(m_previous); }
  TabulonResourceScope(const TabulonResourceScope&) = delete;
  TabulonResourceScope& operator=(const TabulonResourceScope&) = delete;

private:
  HINSTANCE m_previous;
};
