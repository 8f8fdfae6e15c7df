// The host's companion object of a plug-in entity that lies in a document: what the host keeps
// for the entity beside the entity's own data. The entity base (KyEntity.h) holds a pointer to
// it while the entity lies in a document; the host sets and clears it.
//
// The companion keeps the entity's parameter set (values by number, saved with the document
// together with the entity's layer and drawing scale), the entity's id in the document and the
// document itself.
#pragma once

#include <unknwn.h>
#include <windows.h>

#include <KYRVariant.h>
#include <KyrString.h>
#include <kyrWorkID.h>

class IKyDocument;

// {0000001C-0002-AAAA-AAAA-050B00000000}
inline constexpr IID IID_IKyEntityCompanion = {0x0000001C, 0x0002, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0, 0, 0, 0}};

struct IKyEntityCompanion : IUnknown {
  // The entity's id in its document.
  virtual const kyrWorkID& getObjectId() = 0;
  // A parameter of the set: S_OK with the value, E_FAIL (value untouched) when the set has none.
  virtual HRESULT getParam(int id, KYRVariant* value) = 0;
  virtual HRESULT setParam(int id, const KYRVariant& value) = 0;
  // S_FALSE when the set had none.
  virtual HRESULT removeParam(int id) = 0;
  // The scale the entity is drawn at (1.0 at first).
  virtual double getDrawingScale() = 0;
  virtual HRESULT setDrawingScale(double scale) = 0;
  // The entity's layer (empty at first).
  virtual HRESULT getLayer(KyrStringW* layer) = 0;
  virtual HRESULT setLayer(const WCHAR* layer) = 0;
  // The document the entity lies in, with a reference.
  virtual HRESULT getDocument(IKyDocument** out) = 0;

protected:
  ~IKyEntityCompanion() = default;
};
