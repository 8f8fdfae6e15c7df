// The native-code utilities: the host-visible service that answers which specification entity of
// a document is the active one, and converts a document once into the current form (outside the
// native mode, where specifications live in specification entities). Its interface is a
// contract (Include/KySpecNativeCodeUtilities.h); the class and its helpers are the plug-in's.
#pragma once

#include <KySpecNativeCodeUtilities.h>
#include <kyrWorkID.h>

class CKySpecNativeCodeUtilities : public IKySpecNativeCodeUtilities {
public:
  CKySpecNativeCodeUtilities();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return IKyObject::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return IKyObject::Release(); }
  const IID& getClassId() override { return CLSID_KySpecNativeCodeUtilities; }

  bool IsNativeMode() override;
  bool ConvertDocument(const kyrWorkID& document) override;
  IKySpecificationObject* GetActiveSpecificationObject(const kyrWorkID& document) override;
  void EnsureActiveSpecificationObject(const kyrWorkID& document) override;
};

// The host erased a document: it is converted again when it comes back.
void ForgetConvertedDocument(const kyrWorkID& document);
// A specification of an older layout was read while the document loaded: its specification
// entities get their owner links repaired when it is converted. The frame hands it to the
// specification (SpcModelServices.h).
void NoteDocumentToConvert(const kyrWorkID& document);

// The class factory KYRInit registers: the new object's IKyObject (one reference) through out;
// null (and still 0) without memory.
HRESULT CreateNativeCodeUtilitiesObject(IUnknown** out);
