// The material manager: the plug-in's only access to the gear-steel table. Calculators
// and dialogs each create their own through the host's object manager, open it once
// and address rows by number.
#pragma once

#include <windows.h>

#include <KYRTypes.h>

#include "GearMaterial.h"

class GearSteelTable;

// {00000004-000A-AAAA-AAAA-050B00000000}: the interface and the class.
inline constexpr IID IID_IKyGearMaterialManager = {
    0x00000004, 0x000A, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0x00, 0x00, 0x00, 0x00}};
inline constexpr CLSID CLSID_KyGearMaterialManager = IID_IKyGearMaterialManager;

// The operations follow IKyObject's in this order; callers reach them through the
// interface, so the order is part of the contract. Every operation but open fails with
// E_FAIL (getCount answers 0) until open has succeeded.
class IKyGearMaterialManager : public IKyObject {
public:
  IKyGearMaterialManager() { addInterface(IID_IKyGearMaterialManager, this); }

  // Opens the table: S_OK; E_FAIL when a table is open already or cannot be reached.
  virtual HRESULT open() = 0;
  virtual int getCount() = 0;
  // Row into the record; E_FAIL for a row outside the table (the record unchanged).
  virtual HRESULT getMaterial(GearMaterial* material, int row) = 0;
  virtual HRESULT setMaterial(const GearMaterial* material, int row) = 0;
  // The first row at or after startRow that holds the same steel: the name, every
  // integer and every real equal (reals exactly); the comment takes no part. S_OK and
  // the row, or E_FAIL with *row untouched.
  virtual HRESULT findMaterial(int* row, const GearMaterial* material, int startRow) = 0;
  virtual HRESULT showMaterialsDialog(int* row, HWND parent) = 0;
  virtual HRESULT addMaterial(const GearMaterial* material, int* row) = 0;
  virtual HRESULT deleteMaterial(int row) = 0;
};

class CKyGearMaterialManager : public IKyGearMaterialManager {
public:
  // The class factory: a new manager without a table through out, S_OK; null through
  // out when there is no memory.
  static HRESULT CreateInstance(IUnknown** out);

  CKyGearMaterialManager() = default;
  ~CKyGearMaterialManager() override;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  const IID& getClassId() override { return CLSID_KyGearMaterialManager; }

  HRESULT open() override;
  int getCount() override;
  HRESULT getMaterial(GearMaterial* material, int row) override;
  HRESULT findMaterial(int* row, const GearMaterial* material, int startRow) override;
  // Writing rows and the material list dialog arrive with the material dialogs.
  HRESULT setMaterial(const GearMaterial*, int) override { return E_NOTIMPL; }
  HRESULT showMaterialsDialog(int*, HWND) override { return E_NOTIMPL; }
  HRESULT addMaterial(const GearMaterial*, int*) override { return E_NOTIMPL; }
  HRESULT deleteMaterial(int) override { return E_NOTIMPL; }

private:
  GearSteelTable* m_pTable = nullptr; // the open table; null until open succeeds
};
