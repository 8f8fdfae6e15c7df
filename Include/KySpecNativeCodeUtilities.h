// IKySpecNativeCodeUtilities: the host-visible service of the specification plug-in that answers
// which specification entity of a document is the active one and converts a document once into
// the current form. The host and other plug-ins create it by its class id through the object
// manager; the plug-in registers the class at start-up.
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
