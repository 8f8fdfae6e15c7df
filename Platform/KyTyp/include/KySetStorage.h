// The host's set storage: an ordered list of texts kept under a section and a key of the
// settings. Plug-ins keep small lists (named parameter sets, say) there between sessions;
// the host writes them with the other settings.
#pragma once

#include <unknwn.h>
#include <windows.h>

#include <KyrString.h>
#include <kyrtempl.h>

// The class, and its interface of the same id. {3C20CAB2-5FEA-4B89-B81D-87D331DF823E}
inline constexpr CLSID CLSID_KySetStorage = {
    0x3C20CAB2, 0x5FEA, 0x4B89, {0xB8, 0x1D, 0x87, 0xD3, 0x31, 0xDF, 0x82, 0x3E}};
inline constexpr IID IID_IKySetStorage = CLSID_KySetStorage;

// Every call is recorded by the stand-in host.
struct IKySetStorage : IUnknown {
  // Chooses the list under (section, key); S_OK when it can be used. A key that holds
  // another kind of value cannot; a missing one is created empty when first written.
  // E_INVALIDARG for a null or empty section or key.
  virtual HRESULT open(const WCHAR* section, const WCHAR* key) = 0;
  // The entries in order (replacing what entries held): count entries from index first; a
  // negative first starts at the beginning and a count of 0 or less runs to the end, so
  // (-1, 0) gives every entry. E_FAIL before a successful open.
  virtual HRESULT getEntries(KyrArray<KyrStringW>& entries, int first, int count) = 0;
  // Empties the list; E_FAIL before a successful open.
  virtual HRESULT clear(DWORD flags) = 0;
  // Appends an entry (a null text counts as empty); E_FAIL before a successful open.
  virtual HRESULT addEntry(const WCHAR* text, DWORD flags) = 0;

protected:
  ~IKySetStorage() = default;
};
