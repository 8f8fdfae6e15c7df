// The plug-in's frame: the library entry routine and the start-up and tear-down exports.
//
// KYRInit registers, in this order: the pipe script functions (two more on the 2D
// drafting hosts), the display settings' parameter reactor, the 3D pipe command's event
// sink, the command "inshnode", the route entity class, the commands "route",
// "testStartPL" and "ImportPDMStubes", the pipeline commander class and the route script
// functions; then it creates the route objects, each only while its global is empty,
// and registers the route event sink when it creates it. On the way it installs the
// services that a lower folder reaches in a higher one (the pipe commands' dialogs, the
// routing command for the route model, the route wizard), and KYRUnInit takes them away. No registration's result is
// looked at, and a missing host service or parser only skips the steps that need it.
//
// The display settings' reactor and the 3D pipe command's sink are registered on every
// start-up; the host keeps one registration per sink, so a repeated start-up delivers
// no event twice, and KYRUnInit removes both. Commands, classes and script functions
// stay with the host.
#include <windows.h>

#include <KyManagers.h>
#include <KyrHostUtils.h>

#include <cstring>
#include <new>

#include "Commands/InsertNode.h"
#include "Commands/PipeScriptFunctions.h"
#include "PipeSettings.h"
#include "PipeVocabulary.h"
#include "Commands/kyrCmd4Inv_Pipe.h"
#include "Pipe2DDlg/Pipe2DModifyDialog.h"
#include "Pipe2DDlg/ToolbarButtons.h"
#include "UniCreatePipe3DDialog/UniCreatePipe3DDialog.h"
#include "DuctoraModule.h"
#include "RouteCmd/RouteCommands.h"
#include "RouteDlg/PdmsImport.h"
#include "RouteDlg/RouteWizardDialog.h"
#include "RouteObj/RouteEntity.h"
#include "RouteObj/PipelineCommander.h"
#include "RouteObj/RouteNotificationReactor.h"
#include "RouteTools/RouteEvents.h"
#include "RouteTools/RouteScriptFunctions.h"
#include "RouteTools/TubeJointCatalogue.h"
#include "RouteTypes/RouteTypes.h"
#include "resource.h"

namespace {

// A command registration: the host copies what it needs from the temporary.
void AddCommand(kyrCmdHandler handler, const WCHAR* name, DWORD flags) {
  if (!gpKyContext)
    return;
  kyrCmd command(handler, name, flags);
  gpKyContext->addCommand(&command);
}

// The route objects' constructors may run out of memory (the caches make their bucket
// tables); the global then stays empty, as after a failed allocation.
template <class T> T* CreateTracked() noexcept {
  try {
    return new T();
  } catch (HRESULT) {
    return nullptr;
  }
}

void CreateRouteObjects() {
  if (!TubeJointCatalogue)
    TubeJointCatalogue = CreateTracked<KyrArray<PipelineSettings>>();
  if (!gPartInfoCache)
    gPartInfoCache = CreateTracked<PartInfoCache>();
  if (!gTubeTypeCache)
    gTubeTypeCache = CreateTracked<TubeTypeCache>();
  if (!gKyRouteEvents) {
    if (void* place = ::operator new(sizeof(KyRouteEvents), std::nothrow)) {
      std::memset(place, 0, sizeof(KyRouteEvents));
      gKyRouteEvents = new (place) KyRouteEvents();
      if (gpKyContext)
        gpKyContext->addEventsSink(gKyRouteEvents, 0, KyCoreGetModuleToken(0));
    }
  }
  if (!gRouteNotificationReactor)
    gRouteNotificationReactor.Attach(CreateTracked<KyRouteNotificationReactor>());
}

void FreeRouteObjects() {
  delete TubeJointCatalogue;
  TubeJointCatalogue = nullptr;
  delete gPartInfoCache;
  gPartInfoCache = nullptr;
  delete gTubeTypeCache;
  gTubeTypeCache = nullptr;
  if (gKyRouteEvents) {
    if (gpKyContext)
      gpKyContext->removeEventsSink(gKyRouteEvents, 0);
    gKyRouteEvents->~KyRouteEvents();
    ::operator delete(gKyRouteEvents);
    gKyRouteEvents = nullptr;
  }
  gRouteNotificationReactor.Release();
}

} // namespace

extern "C" {

__declspec(dllexport) BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    OutputDebugStringA("DUCTORA.DLL process attach\n");
    ModuleInstance = instance;
  } else if (reason == DLL_PROCESS_DETACH) {
    ModuleInstance = nullptr;
    OutputDebugStringA("DUCTORA.DLL process detach\n");
  }
  return TRUE;
}

__declspec(dllexport) void KYRInit() {
  ModuleResourceScope resources;

  if (!ModuleGraphics) {
    if (void* place = ::operator new(sizeof(ModuleGraphicsHolder), std::nothrow))
      ModuleGraphics = CreateModuleGraphics(place);
  }
  if (gpKyContext) {
    if (ModuleGraphics)
      ModuleGraphics->Attach(gpKyContext->getGraphics());
    HostKind = gpKyContext->getHostKind();
    HostSubtype = gpKyContext->getHostType();
  }

  RegisterParserFunction(ExecuteCreatePipeDialog, u"ExecuteCreatePipeDialog");
  RegisterParserFunction(ResetPipePathEnd, u"ResetPipePathEnd");
  RegisterParserFunction(GetPipeEnd, u"GetPipeEnd");
  RegisterParserFunction(ChooseICEquipmentKit, u"ChooseICEquipmentKit");
  if (IsDraftingHost()) {
    RegisterParserFunction(UpdatePipeDraw, u"UpdatePipeDraw");
    RegisterParserFunction(MovePipePathPoint, u"MovePipePathPoint");
  }

  InitPipeSettings();
  InstallPipe2DModifyDialog(true);
  InstallPipe3DDialogs(true);
  if (gpKyContext)
    gpKyContext->addEventsSink(&gPipe3DCommand, 0, KyCoreGetModuleToken(0));

  AddCommand(InsertNodeCommand, u"inshnode", 0);

  if (gpKyObjManager) {
    KyrStringW routeName;
    LoadResString(routeName, IDS_ROUTE);
    gpKyObjManager->registerClass(CLSID_KyRouteEntity, CreateRouteEntity, routeName, 62, u"RouteEntity", 0);
  }

  AddCommand(RunRouteCommand, u"route", 0);
  InstallRoutingCommand(true);
  InstallRouteWizardDialog(true);
  AddCommand(TestStartPipelineCommand, u"testStartPL", 0x1000000);
  AddCommand(ImportPdmsTubes, u"ImportPDMStubes", 0);

  if (gpKyObjManager)
    gpKyObjManager->registerClass(CLSID_KyPipelineCommander, CreatePipelineCommander, nullptr, -1, nullptr, 0);

  RegisterParserFunction(URP_ChangeParametersEx, u"URP_ChangeParametersEx");
  RegisterParserFunction(URP_MakeParameters, u"URP_MakeParameters");
  RegisterParserFunction(URP_IsExternalCone, u"URP_IsExternalCone");
  RegisterParserFunction(URP_ModifyRoute, u"URP_ModifyRoute");

  CreateRouteObjects();
}

__declspec(dllexport) void KYRUnInit() {
  ModuleResourceScope resources;

  if (ModuleGraphics) {
    DestroyModuleGraphics(ModuleGraphics);
    ModuleGraphics->~ModuleGraphicsHolder();
    ::operator delete(ModuleGraphics);
    ModuleGraphics = nullptr;
  }
  UnregisterPipeParamReactor();
  InstallRouteWizardDialog(false);
  InstallRoutingCommand(false);
  InstallPipe3DDialogs(false);
  InstallPipe2DModifyDialog(false);
  if (gpKyContext)
    gpKyContext->removeEventsSink(&gPipe3DCommand, 0);
  // The host's 3D server holds the pipe preview's arrays by address and they live in this
  // module: left shown, the host would draw from the module's memory after unload.
  gPipe3DCommand.ClearGraphics();
  FreeProcessTubeJointCatalogue();
  FreeRouteObjects();
  // The tool bars' shared tooltip text, made on first use, is freed at unload.
  FreeToolTipText();
}

} // extern "C"
