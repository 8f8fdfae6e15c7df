// The module handle, string texts and the native-specification mode tests.

#include "TabulonModule.h"

#include "Export/SpcFormattedText.h"
#include "Specification/SpcHost.h"

#include <KyManagers.h>
#include <KyrPtr.h>

// Keeps the module handle, reads string resources through it and decides whether the native
// specification applies. The entry routine stores the handle at process attach, and LoadText in
// the frame and in the leader hands it to LoadResString. The mode test is a chain of refusals: the
// host type is asked first, and the documents related to the active one only when the type alone
// does not settle it.
HINSTANCE gTabulonModule = nullptr;

BOOL TabulonModuleEntry(HINSTANCE instance, DWORD reason) {
  if (reason == DLL_PROCESS_ATTACH) {
    OutputDebugStringA("TABULON.DLL process attach\n");
    gTabulonModule = instance;
  } else if (reason == DLL_PROCESS_DETACH) {
    OutputDebugStringA("TABULON.DLL process detach\n");
    // The export's hidden formatted-text edit lives as long as the module.
    ReleaseHiddenFormattedEdit();
  }
  return TRUE;
}

// The zeroed buffer makes a missing id give an empty text; a text longer than 511 characters is
// cut.
CString& LoadResString(CString& out, HINSTANCE module, int id) {
  WCHAR buffer[512] = {};
  ::LoadStringW(module, static_cast<UINT>(id), buffer, 512);
  out = buffer;
  return out;
}

namespace {
using DocumentPtr = MComQIPtr<IKyDocument, &IID_IKyDocument>;
constexpr int kPlatformAssemblyModel = 4;
} // namespace

// True by two routes. Through the host type the out flag stays false; through a related assembly
// model it becomes true, and SpecificationCommand takes that flag as its is3D.
bool IsNativeSpecificationMode(bool* documentHasNative, bool checkDocument) {
  if (documentHasNative)
    *documentHasNative = false;
  // Without a host there is no native mode (and no 3D site to ask).
  if (!gpKyContext)
    return false;
  const int hostType = SpcHostType();
  if ((hostType & KY_HOST_NATIVE_SPECIFICATION_TYPES) != 0)
    return true;
  if (!gp3dSite || !gp3dSite->isAvailable())
    return false;
  if ((hostType & 0x4000) == 0 || !checkDocument)
    return false;
  if (!gpKyDocManager)
    return false;
  DocumentPtr active;
  gpKyDocManager->getActiveDocument(active);
  if (!active)
    return false;
  KyrArray<kyrWorkID> related;
  if (FAILED(active->getRelatedDocuments(related, 1)))
    return false;
  bool found = false;
  for (int i = 0; i < related.GetSize(); ++i) {
    DocumentPtr document;
    gpKyDocManager->getDocumentById(related[i], document);
    if (!document || !document->isModelDocument())
      continue;
    // The first related model document decides: another model type ends the search with false,
    // even if an assembly follows.
    if (document->getModelType(1) != kPlatformAssemblyModel)
      return false;
    found = true;
    break;
  }
  if (!found)
    return false;
  if (documentHasNative)
    *documentHasNative = true;
  return true;
}

bool UsesNativeSpecification(bool checkDocument) {
  bool documentHasNative = false;
  return IsNativeSpecificationMode(&documentHasNative, checkDocument);
}
