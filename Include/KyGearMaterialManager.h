// The gear plug-in's material manager as its users see it: the interface of the objects of
// class {00000004-000A-AAAA-AAAA-050B00000000}, which the host's object manager makes once the
// plug-in registered the class. Rows of the gear-steel table are GearMaterial records (the
// plug-in's GearMaterial.h).
#pragma once

#include <windows.h>

#include <KYRTypes.h>

struct GearMaterial;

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
  // Row into the record as the table holds it; E_FAIL for a row outside the table (the
  // record unchanged).
  virtual HRESULT getMaterial(GearMaterial* material, int row) = 0;
  // The record into an existing row: E_FAIL for a row outside the table; E_INVALIDARG for
  // a record IsSoundMaterial refuses (nothing written); E_FAIL when the host refuses a
  // cell, the row then put back as it was.
  virtual HRESULT setMaterial(const GearMaterial* material, int row) = 0;
  // The first row at or after startRow that holds the same steel: the name, every
  // integer and every real equal (reals exactly); the comment takes no part. S_OK and
  // the row, or E_FAIL with *row untouched.
  virtual HRESULT findMaterial(int* row, const GearMaterial* material, int startRow) = 0;
  // The material list, modal: S_OK with the chosen row in *row, S_FALSE (row unchanged)
  // when it ended another way.
  virtual HRESULT showMaterialsDialog(int* row, HWND parent) = 0;
  // Appends a row holding the record: S_OK and its number; E_INVALIDARG for a record
  // IsSoundMaterial refuses; E_FAIL when the host refuses the row or a cell (no row left).
  virtual HRESULT addMaterial(const GearMaterial* material, int* row) = 0;
  // S_OK when the host deleted the row (the later rows move up by one), else E_FAIL.
  virtual HRESULT deleteMaterial(int row) = 0;
};
