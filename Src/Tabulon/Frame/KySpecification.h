// The specification of one host document, kept as the document's named data, and the four
// exports through which the plug-in and other plug-ins reach it.
#pragma once

#include "Specification/Specification.h"

#include <KYRVariant.h>
#include <kyrWorkID.h>

class IKyDocument;

// The names of the document's named data.
inline constexpr const WCHAR* kSpcDataName = u"KYRSpecification";
inline constexpr const WCHAR* kSpcDataName3D = u"KYRSpecification_3D_VESP";

// Store(0) when the document holds no data of the name, or empty data.
constexpr HRESULT SPC_S_NO_DATA = 1;

class CKySpecification : public CSpecification {
public:
  CKySpecification() = default;

  // Binds the specification to the document; 0.
  int SetDocument(IKyDocument* document);
  const kyrWorkID& GetDocumentId() const { return m_documentId; }

  // 1: write to the document; 0: read from it (SPC_S_NO_DATA when there is nothing to read). A
  // specification whose load failed keeps that failure and refuses to write over the data it
  // could not read.
  HRESULT Store(int save) override;
  // Runs the editor on the specification and stores it once on OK: 0 after OK, 1 when the
  // editor was left otherwise, E_FAIL when it cannot be reached.
  HRESULT Edit(KYRVariant owner, int editFlag);
  HRESULT Edit(KYRVariant argument) override { return Edit(argument, 0); }
  // The failure of the last load from the document; S_OK when none failed.
  HRESULT GetLoadFailure() const { return m_loadFailure; }
  // A new host-bound manager on every call; the caller owns it.
  CLinkedFileManager* GetLinkedFileManager() override;
  // The update from the drawing with the synchronisation around it (in the native mode the 3D
  // platform's object list): refresh after the synchronisation, write-back before it.
  int UpdateFromDrawing(int mode) override;

private:
  kyrWorkID m_documentId;
  HRESULT m_loadFailure = S_OK;
};

// The document's specification (null: the active document), new and empty when it stored none;
// null without a document or when its stored data cannot be read (logged).
CKySpecification* GetDocSpecification(IKyDocument* document, bool is3D);
// Only when the document holds "KYRSpecification" and it reads; else null.
CKySpecification* GetDocSpecificationWithoutCreate(IKyDocument* document);

// The exports answer the same objects by the type other modules call them through
// (KyrSpcExports.h); a call through any other type is undefined.
extern "C" {
// A new unbound specification with one reference; null without memory.
__declspec(dllexport) CKySpecification* CreateKySpecification();
// What GetDocSpecification answers.
__declspec(dllexport) ISpcBase* KYR_GetDocSpecification(IKyDocument* document, bool is3D);
// What GetDocSpecificationWithoutCreate answers.
__declspec(dllexport) ISpcBase* KYR_GetDocSpecificationWithoutCreate(IKyDocument* document);
// Removes "KYRSpecification" from the document; the 3D data stays.
__declspec(dllexport) HRESULT KYR_EraseDocSpecification(IKyDocument* document);
}
