// The material manager: the plug-in's only access to the gear-steel table. Calculators
// and dialogs each create their own through the host's object manager, open it once
// and address rows by number.
#pragma once

#include <windows.h>

#include <KYRTypes.h>
#include <KyrWorkId.h>

#include "GearMaterial.h"

struct IDBTable;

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
  HRESULT setMaterial(const GearMaterial* material, int row) override;
  HRESULT showMaterialsDialog(int* row, HWND parent) override;
  HRESULT addMaterial(const GearMaterial* material, int* row) override;
  HRESULT deleteMaterial(int row) override;

private:
  bool RowInside(int row);

  IDBTable* m_pTable = nullptr; // one reference to the open table; null until open succeeds
};

// A node id from its text of hexadecimal digits (up to 16, blanks around ignored); the unset
// id (the bytes of -0.12345) for a text that is empty, not wholly hexadecimal or 0.
DbId TableNodeIdFromText(const WCHAR* text);
// The id of the gear-steel table's node, from string 45648.
DbId GearSteelTableId();

// Whether the table may take the record: a name that is not blank, every number finite
// and above 0, every index inside its list and a comment that fits the five comment
// columns (245 characters).
bool IsSoundMaterial(const GearMaterial& material);
