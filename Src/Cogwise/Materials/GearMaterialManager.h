// The material manager: the plug-in's only access to the gear-steel table. Calculators
// and dialogs each create their own through the host's object manager, open it once
// and address rows by number.
#pragma once

#include <windows.h>

#include <KYRTypes.h>
#include <KyrWorkId.h>

#include <KyGearMaterialManager.h>

#include "Materials/GearMaterial.h"

struct IDBTable;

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
