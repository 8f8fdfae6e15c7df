#include "DuctoraModule.h"

// The shared property names are built at load in every plug-in, this one included.
#include <KYRPropNames.h>
#include <KyrAlloc.h>
#include <KyrTolerance.h>

#include <new>
#include <string>

HINSTANCE ModuleInstance = GetModuleHandleW(u"Ductora.dll");
int HostKind = 0;
int HostSubtype = 0;
ModuleGraphicsHolder* ModuleGraphics = nullptr;

KyrArray<PipelineSettings>* TubeJointCatalogue = nullptr;
PartInfoCache* gPartInfoCache = nullptr;
TubeTypeCache* gTubeTypeCache = nullptr;
KyRouteEvents* gKyRouteEvents = nullptr;

// The "kyrassert" switch is asked once at load, which fixes it for the life of the module.
[[maybe_unused]] static const bool gKyrAssertAtLoad = IsKyrAssertEnabled();

ModuleGraphicsHolder* CreateModuleGraphics(void* place) {
  auto* holder = new (place) ModuleGraphicsHolder();
  gModuleTol.setEqualPoint(1e-4);
  gModuleTol.setEqualVector(1e-4);
  gModuleFineTol.setEqualPoint(1e-8);
  gModuleFineTol.setEqualVector(1e-8);
  return holder;
}

void DestroyModuleGraphics(ModuleGraphicsHolder* holder) {
  if (holder)
    holder->Release();
}

HRESULT DuctoraNotImplemented(const char* what) {
  const std::string line = std::string("Ductora: ") + (what ? what : "?") + " is not implemented yet\n";
  OutputDebugStringA(line.c_str());
  return E_NOTIMPL;
}
