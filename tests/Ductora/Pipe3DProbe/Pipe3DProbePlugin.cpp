// Pipe3DProbe: a test plug-in that runs the 3D pipe command on a pipe of the session's
// document with logging stand-ins of both pipe dialogs, so that kyhost sessions drive the
// command's pick loop and preview end to end with their queued answers. Every call the
// command makes to a dialog comes out as a host log line.
//
// Script functions:
//   P3_Dialog adding rows ucs connect [initialize]
//                          what the dialogs answer: the adding mode, the row count, the
//                          answers of SetUcsAxes and ConnectToFitting, and whether the edit
//                          dialog takes the pipe (1) or refuses it (0)
//   P3_Tool n mode         at the creation dialog's n-th cursor move of the next run, the
//                          tool button of that pick mode is pressed (n 0: as the dialog
//                          opens, either dialog)
//   P3_Run on <pipe>       the command's result (tools pressed are forgotten afterwards)
#include "DuctoraModule.h"
#include "PipeSettings.h"
#include "PipeVocabulary.h"
#include "Pipe3DLogDialogs.h"
#include "PipeTools/PipeTools.h"

#include <KyrHostUtils.h>
#include <KyrTolerance.h>

// The plug-in's dialog and string tables are found by name at run time; naming them here
// links them in from the archive.
KYWIN_DIALOG_TABLE;
KYWIN_STRING_TABLE;

namespace {

[[maybe_unused]] __attribute__((used)) const void* const kResourceTables[] = {KyWinDialogs, KyWinStringTables};

void HostLog(const std::string& line) {
  if (!gpKyContext)
    return;
  const std::u16string text(line.begin(), line.end());
  gpKyContext->logMessage(reinterpret_cast<const WCHAR*>(text.c_str()));
}

bool Numbers(int argc, EntityParam* args) {
  for (int i = 0; i < argc; ++i)
    if (args[i].m_nType != KYRPARAM_NUMBER)
      return false;
  return true;
}

int P3_Dialog(int argc, EntityParam* args, const kyrWorkID&, void*) {
  if ((argc != 4 && argc != 5) || !Numbers(argc, args))
    return 0;
  pipe3dprobe::Script& s = pipe3dprobe::TheScript();
  s.addingMode = static_cast<int>(args[0].m_dValue);
  s.rows = static_cast<int>(args[1].m_dValue);
  s.ucsAnswer = static_cast<int>(args[2].m_dValue);
  s.connectAnswer = static_cast<int>(args[3].m_dValue);
  s.initialize = argc < 5 || args[4].m_dValue != 0;
  return 1;
}

int P3_Tool(int argc, EntityParam* args, const kyrWorkID&, void*) {
  if (argc != 2 || !Numbers(argc, args))
    return 0;
  pipe3dprobe::TheScript().tools.emplace_back(static_cast<int>(args[0].m_dValue), static_cast<int>(args[1].m_dValue));
  return 1;
}

int P3_Run(int argc, EntityParam*, const kyrWorkID& object, void*) {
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
  if (FAILED(hr))
    return hr;
  pipe3dprobe::TheScript().moves = 0;
  gPipe3DCommand.tools = tools;
  hr = gPipe3DCommand.Run();
  HostLog("run: pick mode " + std::to_string(gPipe3DCommand.pickMode) + ", dialog result " +
          std::to_string(tools->m_dialogResult));
  gPipe3DCommand.tools.Release();
  pipe3dprobe::TheScript().tools.clear();
  return hr;
}

} // namespace

extern "C" {

__declspec(dllexport) BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  ModuleInstance = reason == DLL_PROCESS_ATTACH ? instance : nullptr;
  return TRUE;
}

__declspec(dllexport) void KYRInit() {
  gModuleTol = KyGeTol(1e-4, 1e-4);
  gModuleFineTol = KyGeTol(1e-8, 1e-8);
  InitPipeSettings();
  pipe3dprobe::TheScript().log = HostLog;
  pipe3dprobe::InstallLogDialogs();
  RegisterParserFunction(P3_Dialog, u"P3_Dialog");
  RegisterParserFunction(P3_Tool, u"P3_Tool");
  RegisterParserFunction(P3_Run, u"P3_Run");
}

// The preview holds host objects: it goes while the host is still there.
__declspec(dllexport) void KYRUnInit() {
  gPipe3DCommand.ClearGraphics();
  gPipe3DCommand.tools.Release();
  gPipe3DDialogFactory = {nullptr, nullptr};
  pipe3dprobe::TheScript().log = nullptr;
  UnregisterPipeParamReactor();
}

} // extern "C"
