// The native-code utilities: the host-visible service that answers which specification entity of
// a document is the active one, and converts a document once into the current form (outside the
// native mode, where specifications live in specification entities).
#pragma once

#include <KYRTypes.h>
#include <kyrWorkID.h>

class IKySpecificationObject;

// {CF4A0C7D-316F-4387-9CE7-EF6D6CBFB578}: the class, and the interface of the same id.
inline constexpr CLSID CLSID_KySpecNativeCodeUtilities = {
    0xCF4A0C7D, 0x316F, 0x4387, {0x9C, 0xE7, 0xEF, 0x6D, 0x6C, 0xBF, 0xB5, 0x78}};
inline constexpr IID IID_IKySpecNativeCodeUtilities = CLSID_KySpecNativeCodeUtilities;

class IKySpecNativeCodeUtilities : public IKyObject {
public:
  // Whether the specification lives in the host's native objects (the active drawing checked).
  virtual bool IsNativeMode() = 0;
  // False in the native mode or for a document that is not open; true otherwise. A document is
  // converted once per load.
  virtual bool ConvertDocument(const kyrWorkID& document) = 0;
  // The document's first specification entity whose active flag is set, with a reference; null
  // for none (and for a null id).
  virtual IKySpecificationObject* GetActiveSpecificationObject(const kyrWorkID& document) = 0;
  // When the document has no active specification entity, every entity of it becomes active.
  virtual void EnsureActiveSpecificationObject(const kyrWorkID& document) = 0;
};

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
// entities get their owner links repaired when it is converted.
void NoteDocumentToConvert(const kyrWorkID& document);

// The class factory KYRInit registers: the new object's IKyObject (one reference) through out;
// null (and still 0) without memory.
HRESULT CreateNativeCodeUtilitiesObject(IUnknown** out);
