// Small services of the whole plug-in: its module handle, its string texts, its library, the
// tests for the native-specification mode, and the switch of the resource module around dialogs.
// Every folder of the plug-in may use them; they need nothing of the folders (TabulonModule.cpp).
#pragma once

#include <windows.h>

#include <KyrString.h>
#include <afx.h>

// The plug-in's own module, kept when the process attaches.
extern HINSTANCE gTabulonModule;

// Host types that use the host's native specification objects.
constexpr int KY_HOST_NATIVE_SPECIFICATION_TYPES = 0x10A000;

// The string-table text of id from module, at most 511 characters; empty for an unknown id.
CString& LoadResString(CString& out, HINSTANCE module, int id);

// The plug-in library: the one already in the process, else the one in the folder of module
// (loaded by its full path). Never a library found by its bare name or in the current folder.
HMODULE FindTabulonLibrary(HINSTANCE module);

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
