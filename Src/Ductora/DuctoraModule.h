// The pipe plug-in's module state: its own module handle, what the host told start-up
// about itself, the graphics holder, and the route objects that start-up creates.
// Everything here is built by the static initialisers at load and is empty or zero
// until KYRInit runs; KYRInit and KYRUnInit (DuctoraMain.cpp) fill and empty it.
#pragma once

#include <windows.h>

#include <KYRTypes.h>
#include <KyManagers.h>
#include <KyrDialogUtils.h>
#include <KyrPtr.h>
#include <kyrtempl.h>

class KyRouteEvents;
class PartInfoCache;
class TubeTypeCache;
struct PipelineSettings;

// The plug-in's own module: string tables and dialog templates are loaded from it. Taken
// by file name at load ("Ductora.dll"), set again by the entry routine at attach and
// cleared at detach.
extern HINSTANCE ModuleInstance;

// IKyContext::getHostKind and getHostType, read once by KYRInit; zero before.
extern int HostKind;
extern int HostSubtype;

// The 2D drafting hosts: kind 1 with type 4096 (0x1000) or 0x4000.
inline bool IsDraftingHost() { return HostKind == 1 && (HostSubtype == 0x1000 || HostSubtype == 0x4000); }

// The host graphics object, held for the life of the module (the 2D pipe command and the
// node insertion draw their jigs with it). Null until KYRInit; null again after KYRUnInit.
using ModuleGraphicsHolder = MObjPtr<IKyrGraphics>;
extern ModuleGraphicsHolder* ModuleGraphics;

// Constructs an empty holder in place (storage for one pointer) and gives the module
// tolerances their values: gModuleTol 1e-4, gModuleFineTol 1e-8, for points and vectors.
ModuleGraphicsHolder* CreateModuleGraphics(void* place);
// Releases the interface the holder holds; the holder stays, empty.
void DestroyModuleGraphics(ModuleGraphicsHolder* holder);

// The route objects that KYRInit creates while their global is null and KYRUnInit frees (and
// the route notification reactor, gRouteNotificationReactor, which the route model holds:
// RouteObj/RouteNotificationReactor.h).
extern KyrArray<PipelineSettings>* TubeJointCatalogue; // one record per joint kind
extern PartInfoCache* gPartInfoCache;
extern TubeTypeCache* gTubeTypeCache;
extern KyRouteEvents* gKyRouteEvents;

// MFC's resource module is the plug-in's own for the life of the object; the module that
// was current before comes back at the end, also when the scope is left by an exception.
class ModuleResourceScope {
public:
  ModuleResourceScope() : m_hPrevious(GetResourceHandle()) { SetResourceHandle(ModuleInstance); }
  ~ModuleResourceScope() { SetResourceHandle(m_hPrevious); }
  ModuleResourceScope(const ModuleResourceScope&) = delete;
  ModuleResourceScope& operator=(const ModuleResourceScope&) = delete;

private:
  HINSTANCE m_hPrevious;
};

// The answer of an entry point whose work is not built yet: a debug line naming it, and
// E_NOTIMPL.
HRESULT DuctoraNotImplemented(const char* what);
