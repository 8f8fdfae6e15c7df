// The plug-in's frame: the library entry routine and the start-up and tear-down exports.
// KYRInit installs the results browser that the calculators open (KYRUnInit takes it away),
// then registers, in this order, the two script functions, the five object classes,
// the four entries of the host's calculator registry and the parser constant
// "KYRCLC_UNDEFINED". No step looks at the result of another, and a host service that
// is missing only skips the step that needs it.
#include <windows.h>

#include <KyManagers.h>
#include <KyrPtr.h>
#include <kyrparser.h>

#include <kycalcundefined.h>
#include "Calculator/KyCalculator.h"
#include "Dialogs/DialogToolbar.h"
#include "Frame/CogwiseFactories.h"
#include "Frame/CogwiseModule.h"
#include "Frame/GearScriptFunctions.h"
#include "Materials/GearMaterialManager.h"
#include "Results/GearsResultDialog.h"
#include "Resources/resource.h"

namespace {

// The parser library is the host's: it is only found, never loaded by the plug-in.
FARPROC ParserEntry(const char* name) {
  HMODULE parser = GetModuleHandleA("kyrparser.dll");
  return parser ? GetProcAddress(parser, name) : nullptr;
}

void RegisterScriptFunction(KyrStdFunction2 callback, const WCHAR* name) {
  if (auto reg = reinterpret_cast<PFN_RegisterStdFunction2>(ParserEntry("RegisterStdFunction2")))
    reg(callback, name);
}

struct ClassEntry {
  const CLSID* classId;
  KyClassFactory factory;
};

// The host's list of analyses: group and name texts (0: none), kind, class.
struct RegistryEntry {
  UINT group;
  UINT name;
  ULONGLONG kind;
  const CLSID* classId;
};

void RegisterCalculators() {
  static const RegistryEntry kEntries[] = {
      {IDS_CALC_GROUP_BEVEL, IDS_CALC_NAME_BEVEL_STRENGTH, 0x49850EA56175CFFDull, &IID_IKyBevelGearCalc},
      {IDS_CALC_GROUP_BEVEL, IDS_CALC_NAME_BEVEL_GEOMETRY, 0x4B63948888925199ull, &IID_IKyBevelGearGeom},
      {0, 0, 0x44F3F69FF83E4F54ull, &IID_IKySpurGearCalc},
      {0, 0, 0x52DDAFC1E7D12E47ull, &IID_IKySpurGearTest},
  };
  MComQIPtr<IKyCalculatorRegistry, &IID_IKyCalculatorRegistry> registry;
  {
    MComQIPtr<IKyObject, &IID_IKyObject> created;
    gpKyObjManager->createObject(created, CLSID_KyCalculatorRegistry, 0);
    registry = static_cast<IKyObject*>(created);
  }
  if (!registry)
    return;
  for (const RegistryEntry& e : kEntries) {
    // The texts live only for the call: the registry copies what it keeps.
    const KyrStringW group = e.group ? LoadKyrString(e.group) : KyrStringW();
    const KyrStringW name = e.name ? LoadKyrString(e.name) : KyrStringW();
    registry->registerCalculator(e.group ? static_cast<const WCHAR*>(group) : nullptr,
                                 e.name ? static_cast<const WCHAR*>(name) : nullptr, &e.kind, e.classId);
  }
}

void DefineParserConstant() {
  auto create = reinterpret_cast<PFN_CreateIParser>(ParserEntry("CreateIParser"));
  if (!create)
    return;
  IKyParser* parser = nullptr;
  create(&parser);
  if (!parser)
    return;
  parser->defineConstant(u"KYRCLC_UNDEFINED", KYRCLC_UNDEFINED);
  parser->Release();
}

} // namespace

extern "C" __declspec(dllexport) BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    gCogwiseModule = instance;
    OutputDebugStringA("COGWISE.DLL process attach\n");
  } else if (reason == DLL_PROCESS_DETACH) {
    OutputDebugStringA("COGWISE.DLL process detach\n");
  }
  return TRUE;
}

extern "C" __declspec(dllexport) void KYRInit() {
  InstallGearsResultDialog(true);
  RegisterScriptFunction(KYRSpurGearDlg, u"KYRSpurGearDlg");
  RegisterScriptFunction(KYRBevelGearDlg, u"KYRBevelGearDlg");

  if (gpKyObjManager) {
    static const ClassEntry kClasses[] = {
        {&CLSID_KyGearMaterialManager, CKyGearMaterialManager::CreateInstance},
        {&IID_IKyBevelGearCalc, CreateKyBevelGearCalc},
        {&IID_IKyBevelGearGeom, CreateKyBevelGearGeom},
        {&IID_IKySpurGearCalc, CreateKySpurGearCalc},
        {&IID_IKySpurGearTest, CreateKySpurGearTest},
    };
    for (const ClassEntry& c : kClasses)
      gpKyObjManager->registerClass(*c.classId, c.factory, nullptr, -1, nullptr, 0);
    RegisterCalculators();
  }

  DefineParserConstant();
}

// Classes, script functions and registry entries stay with the host.
// The shared tool-bar pictures go with the plug-in: nothing of it may stay behind in the host.
// A calculator the host still holds answers E_FAIL for its results once the browser is gone.
extern "C" __declspec(dllexport) void KYRUnInit() {
  FreeSharedToolbarImages();
  InstallGearsResultDialog(false);
}
