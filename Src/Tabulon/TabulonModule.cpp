// The module handle, string texts, the plug-in library and the native-specification mode tests.
//
// The library is never looked for by its bare name, and the current folder is never changed: a
// library of that name planted in the current folder (or anywhere on the search path) must not
// be loaded into the host.

#include "TabulonModule.h"

#include <KyManagers.h>
#include <KyrPtr.h>

#include <string>

HINSTANCE gTabulonModule = nullptr;

CString& LoadResString(CString& out, HINSTANCE module, int id) {
  WCHAR buffer[512] = {};
  ::LoadStringW(module, static_cast<UINT>(id), buffer, 512);
  out = buffer;
  return out;
}

namespace {

constexpr const WCHAR* kLibraryName = u"Tabulon.dll";

// The full file name of a module, however long.
std::u16string ModuleFileName(HINSTANCE module) {
  std::u16string name(260, u'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(module, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0)
      return {};
    if (length < name.size()) {
      name.resize(length);
      return name;
    }
    if (name.size() > 0x10000)
      return {};
    name.resize(name.size() * 2);
  }
}

} // namespace

HMODULE FindTabulonLibrary(HINSTANCE module) {
  if (HMODULE loaded = ::GetModuleHandleW(kLibraryName))
    return loaded;
  if (!module)
    return nullptr;
  const std::u16string file = ModuleFileName(module);
  const size_t slash = file.find_last_of(u"\\/");
  if (slash == std::u16string::npos)
    return nullptr;
  const std::u16string path = file.substr(0, slash + 1) + kLibraryName;
  return ::LoadLibraryW(path.c_str());
}

namespace {
using DocumentPtr = MComQIPtr<IKyDocument, &IID_IKyDocument>;
constexpr int kPlatformAssemblyModel = 4;
} // namespace

bool IsNativeSpecificationMode(bool* documentHasNative, bool checkDocument) {
  if (documentHasNative)
    *documentHasNative = false;
  // Without a host there is no native mode (and no 3D site to ask).
  if (!gpKyContext)
    return false;
  const int hostType = gpKyContext->getHostType();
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
