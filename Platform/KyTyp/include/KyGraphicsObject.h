// IKyGraphicsObject: the graphics interface of the host object that carries an entity in the
// drawing. The host's objects (a table) answer it and the entity base (KyEntity.h) calls it.
#pragma once

#include <windows.h>
#include <unknwn.h>

class KYRVariant;

// {00000003-0001-AAAA-AAAA-050B00000000}
inline constexpr IID IID_IKyGraphicsObject = {
    0x00000003, 0x0001, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0x00, 0x00, 0x00, 0x00}};

// The graphics interface of the host object that carries an entity: the two factors
// that the entity's owner-factor operations pass on (1.0 is neutral). The setter of
// each pair comes before its getter, the first pair before the second.
struct IKyGraphicsObject : public IUnknown {
  virtual void setFactorA(double value) = 0;
  virtual double getFactorA() = 0;
  virtual void setFactorB(double value) = 0;
  virtual double getFactorB() = 0;
  // Named properties of the object (flags 0x4000): 0 when done; E_NOTIMPL for an object
  // without properties, E_FAIL for a property it does not have.
  virtual HRESULT getProperty(const WCHAR* /*name*/, KYRVariant* /*value*/, DWORD /*flags*/) { return E_NOTIMPL; }
  virtual HRESULT setProperty(const WCHAR* /*name*/, const KYRVariant& /*value*/, DWORD /*flags*/) { return E_NOTIMPL; }
  // How much of the object the host shows (1.0 all of it, 0.0 nothing), and a redraw of the
  // object; E_NOTIMPL for an object that cannot.
  virtual HRESULT setDisplayFactor(double /*factor*/) { return E_NOTIMPL; }
  virtual HRESULT redraw() { return E_NOTIMPL; }

protected:
  ~IKyGraphicsObject() = default;
};
