// The module's entry routine and the services the frame hands to the specification.

#include "Frame/TabulonStartup.h"

#include "Export/SpcExportEntries.h"
#include "Export/SpcFormattedText.h"
#include "Frame/SpcNativeCodeUtilities.h"
#include "KYRSpcLeader/KYRSpcLeader.h"
#include "Specification/SpcExportService.h"
#include "Specification/SpcModelServices.h"
#include "Specification/SpcStyleSource.h"
#include "Style/SpcStyleExports.h"
#include "Style/SpcStyleStorage.h"
#include "TabulonModule.h"

namespace {

// Ties the services to the life of the module: attach keeps the handle and installs them, detach
// takes them back and then releases the hidden edit. The two tables have static storage, so the
// pointers handed out stay valid until the detach replaces them with null.
constexpr SpcStyleSource kStyleSource = {&CreateSpcStyle, &LoadStyle};
constexpr SpcModelServices kModelServices = {&RefreshSpecificationLeaders, &NoteDocumentToConvert};

} // namespace

// One flag drives all three services, so they are installed or withdrawn together; a null pointer
// is what withdraws each of them.
void InstallTabulonServices(bool install) {
  InstallSpcStyleSource(install ? &kStyleSource : nullptr);
  InstallSpcModelServices(install ? &kModelServices : nullptr);
  InstallSpcExportService(install ? &SpcExport::Service() : nullptr);
}

BOOL TabulonModuleEntry(HINSTANCE instance, DWORD reason) {
  if (reason == DLL_PROCESS_ATTACH) {
    OutputDebugStringA("TABULON.DLL process attach\n");
    gTabulonModule = instance;
    InstallTabulonServices(true);
  } else if (reason == DLL_PROCESS_DETACH) {
    OutputDebugStringA("TABULON.DLL process detach\n");
    InstallTabulonServices(false);
    // The export's hidden formatted-text edit lives as long as the module.
    ReleaseHiddenFormattedEdit();
  }
  return TRUE;
}
