// BendProbe: a test plug-in that stands where the 3D pipe dialogs will call the
// bending-data export, so that kyhost sessions reach it end to end: the pipe's path is
// loaded into the engine and the export runs with the host's main window as parent, its
// dialog answered from the session's ui queue.
//
// Script functions:
//   BP_ExportBendingData on <pipe>   the export's result (1 cancelled, 0 done, negative
//                                    failed: the host then shows 57686, as the dialogs do)
//   BP_ExcelDrivers 0|1              no ODBC driver / the machine's default Excel driver
#include "DuctoraModule.h"
#include "PipeSettings.h"
#include "PipeVocabulary.h"
#include "PipeTools/PipeTools.h"
#include "resource.h"

#include <KyrHostUtils.h>
#include <KyrTolerance.h>
#include <odbcinst.h>

// The plug-in's dialog and string tables are found by name at run time; naming them here
// links them in from the archive.
KYWIN_DIALOG_TABLE;
KYWIN_STRING_TABLE;

namespace {

[[maybe_unused]] __attribute__((used)) const void* const kResourceTables[] = {KyWinDialogs, KyWinStringTables};

int BP_ExportBendingData(int argc, EntityParam*, const kyrWorkID& object, void*) {
  if (argc != 0 || IsEmptyWorkID(object))
    return 0;
  MObjPtr<IKyObject> pipe;
  if (gpKyObjManager)
    gpKyObjManager->getObject(pipe, object);
  if (!pipe)
    return E_POINTER;
  MObjPtr<CManipulationTools> tools;
  tools.Attach(new CManipulationTools(static_cast<IKyObject*>(pipe)));
  HRESULT hr = tools->SetupCoordinateSystem();
  if (SUCCEEDED(hr))
    hr = tools->ReadPipeParameters(0.0, 0.0, 0.0);
  if (SUCCEEDED(hr))
    hr = tools->LoadPath();
  if (FAILED(hr))
    return hr;
  hr = tools->ExportBendingData(gpKyContext ? gpKyContext->getMainWindow() : nullptr);
  if (FAILED(hr) && gpKyContext) {
    KyrStringW text;
    text.LoadString(ModuleInstance, IDS_BMD_EXPORT_FAILED);
    gpKyContext->showMessage(text, 0);
  }
  return hr;
}

int BP_ExcelDrivers(int argc, EntityParam* args, const kyrWorkID&, void*) {
  if (argc != 1 || args[0].m_nType != KYRPARAM_NUMBER)
    return 0;
  if (args[0].m_dValue != 0)
    kyado::ResetInstalledDrivers();
  else
    kyado::SetInstalledDrivers({});
  return 1;
}

} // namespace

extern "C" {

__declspec(dllexport) BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  // The plug-in's string table and dialogs are linked into this module.
  ModuleInstance = reason == DLL_PROCESS_ATTACH ? instance : nullptr;
  return TRUE;
}

__declspec(dllexport) void KYRInit() {
  gModuleTol = KyGeTol(1e-4, 1e-4);
  gModuleFineTol = KyGeTol(1e-8, 1e-8);
  InitPipeSettings();
  RegisterParserFunction(BP_ExportBendingData, u"BP_ExportBendingData");
  RegisterParserFunction(BP_ExcelDrivers, u"BP_ExcelDrivers");
}

__declspec(dllexport) void KYRUnInit() { UnregisterPipeParamReactor(); }

} // extern "C"
