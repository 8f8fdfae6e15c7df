// The document's specification in its named data.
//
// Only missing or empty data means "no specification". Data that is there but cannot be read (a
// newer version, damage) is not taken for an empty specification: the getters answer null and
// log it, and a specification whose load failed refuses to store, so the data stays as it was
// for a version that can read it.

#include "Frame/KySpecification.h"

#include "Specification/LinkedFileManager.h"

#include "Frame/SpcEditorBridge.h"
#include "Frame/SpcTitleBlock.h"
#include "TabulonModule.h"
#include "Specification/SpcHost.h"

#include <KyManagers.h>
#include <KyrPtr.h>
#include <KyrSpcExports.h>
#include <KyrStream.h>

#include <type_traits>

namespace {

using DocumentPtr = MComQIPtr<IKyDocument, &IID_IKyDocument>;
using StreamPtr = MComQIPtr<IKyrStream, &IID_IKyrStream>;

constexpr int kDraftingHostType = 4096;

// The given document, else the active one.
DocumentPtr ResolveDocument(IKyDocument* document) {
  DocumentPtr held;
  if (document)
    held = document;
  else if (gpKyDocManager)
    gpKyDocManager->getActiveDocument(held);
  return held;
}

void LogLoadFailure(IKyDocument* document, HRESULT result) {
  WCHAR id[40] = {};
  ::StringFromGUID2(document->getWorkId().id, id, 40);
  KyrStringW text;
  text.Format(u"Error: the specification stored in document %s cannot be read (0x%08X); it is left as it is.", id,
              static_cast<unsigned>(result));
  SpcHostLog(text);
}

// Binds and loads a new specification; null (logged) when the stored data cannot be read.
CKySpecification* LoadFor(IKyDocument* document, bool is3D, bool initialize, bool needData) {
  CKySpecification* specification = CreateKySpecification();
  if (!specification)
    return nullptr;
  specification->SetDocument(document);
  specification->Set3D(is3D ? 1 : 0);
  if (initialize)
    specification->Initialize();
  const HRESULT result = specification->Store(0);
  if (result == S_OK || (result == SPC_S_NO_DATA && !needData))
    return specification;
  if (result != SPC_S_NO_DATA)
    LogLoadFailure(document, result);
  specification->release();
  return nullptr;
}

} // namespace

int CKySpecification::SetDocument(IKyDocument* document) {
  m_documentId = document ? document->getWorkId() : kyrWorkID();
  return 0;
}

HRESULT CKySpecification::Store(int save) {
  if (m_documentId == kyrWorkID() || !gpKyDocManager)
    return E_FAIL;
  DocumentPtr document;
  gpKyDocManager->getDocumentById(m_documentId, document);
  if (!document)
    return E_FAIL;
  StreamPtr stream;
  if (FAILED(kyrCreateStream(stream, 0)) || !stream)
    return E_FAIL;
  const WCHAR* name = Is3D() ? kSpcDataName3D : kSpcDataName;
  if (save) {
    if (FAILED(m_loadFailure))
      return m_loadFailure;
    const HRESULT saved = Save(stream);
    if (saved < 0)
      return saved;
    return document->writeNamedData(name, stream, 1);
  }
  if (document->readNamedData(name, stream, 1) < 0 || stream->isEmpty())
    return SPC_S_NO_DATA;
  const HRESULT loaded = Load(stream, nullptr, nullptr);
  m_loadFailure = FAILED(loaded) ? loaded : S_OK;
  return loaded;
}

HRESULT CKySpecification::Edit(KYRVariant owner, int editFlag) {
  SpcSelection selection;
  selection.owner = owner;
  selection.nEditFlag = editFlag;
  selection.bDrafting = gpKyContext && gpKyContext->getHostType() == kDraftingHostType ? 1 : 0;
  CSpcDlgReactor* reactor = CreateSpcDlgReactor();
  const int answer = OpenSpecificationEditor(this, &selection, reactor, gTabulonModule);
  if (reactor)
    reactor->release();
  if (answer == 0) {
    Store(1);
    return 0;
  }
  return answer == -2 ? 1 : E_FAIL;
}

CKySpecification* CreateKySpecification() {
  try {
    return new CKySpecification();
  } catch (...) {
    return nullptr;
  }
}

// The exports load texts and styles from the plug-in's own module, whoever calls them.

CKySpecification* GetDocSpecification(IKyDocument* document, bool is3D) {
  const TabulonResourceScope resources;
  const DocumentPtr held = ResolveDocument(document);
  if (!held)
    return nullptr;
  return LoadFor(held, is3D, true, false);
}

CKySpecification* GetDocSpecificationWithoutCreate(IKyDocument* document) {
  const TabulonResourceScope resources;
  const DocumentPtr held = ResolveDocument(document);
  if (!held)
    return nullptr;
  KyrArray<KyrStringW, const WCHAR*> names;
  if (FAILED(held->getNamedDataNames(names, 1)))
    return nullptr;
  bool found = false;
  for (int i = 0; i < names.GetSize() && !found; ++i)
    found = names[i] == kSpcDataName;
  if (!found)
    return nullptr;
  return LoadFor(held, false, false, true);
}

// The host and the other plug-ins bind these by name through the contract's types.
static_assert(std::is_same_v<decltype(&KYR_GetDocSpecification), PFN_KYR_GetDocSpecification>);
static_assert(
    std::is_same_v<decltype(&KYR_GetDocSpecificationWithoutCreate), PFN_KYR_GetDocSpecificationWithoutCreate>);
static_assert(std::is_same_v<decltype(&KYR_EraseDocSpecification), PFN_KYR_EraseDocSpecification>);

ISpcBase* KYR_GetDocSpecification(IKyDocument* document, bool is3D) { return GetDocSpecification(document, is3D); }

ISpcBase* KYR_GetDocSpecificationWithoutCreate(IKyDocument* document) {
  return GetDocSpecificationWithoutCreate(document);
}

HRESULT KYR_EraseDocSpecification(IKyDocument* document) {
  const DocumentPtr held = ResolveDocument(document);
  if (!held) {
    SpcHostLog(u"Error: cant get active doc while erase specification.");
    return E_FAIL;
  }
  return held->writeNamedData(kSpcDataName, nullptr, 1);
}

CLinkedFileManager* CKySpecification::GetLinkedFileManager() { return new CLinkedFileManager; }

int CKySpecification::UpdateFromDrawing(int mode) {
  // Outside the native mode a document's specification is old data waiting to be converted into
  // entities: the leaders' synchronisation would strip the links the conversion carries over, so
  // it runs in the native mode only.
  if (!UsesNativeSpecification(true))
    return CSpecification::UpdateFromDrawing(mode);
  if (mode) {
    UpdateSpcLinks(this, mode, 1);
    return CSpecification::UpdateFromDrawing(mode);
  }
  CSpecification::UpdateFromDrawing(0);
  return UpdateSpcLinks(this, 0, 1);
}
