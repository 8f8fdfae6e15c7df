// Automation strings and variants.
#include <oleauto.h>

#include <cstdlib>
#include <cstring>

// Allocates, measures and frees length-prefixed strings, and resets the variants that own them.
// The pointer handed out lies just past the prefix, so freeing and measuring both step back over
// it to the block's start.
BSTR SysAllocStringLen(const WCHAR* text, UINT length) {
  // Keeps the byte count within 32 bits: 0x3FFFFFF0 characters make 0x7FFFFFE0 bytes.
  if (length > 0x3FFFFFF0u)
    return nullptr;
  // The length prefix, the characters and a terminating zero.
  auto* block = static_cast<BYTE*>(std::malloc(sizeof(UINT) + (static_cast<size_t>(length) + 1) * sizeof(WCHAR)));
  if (!block)
    return nullptr;
  const UINT bytes = length * static_cast<UINT>(sizeof(WCHAR));
  // The stored count leaves out the terminating zero: three characters store 6.
  std::memcpy(block, &bytes, sizeof bytes);
  BSTR result = reinterpret_cast<BSTR>(block + sizeof(UINT));
  if (text)
    std::memcpy(result, text, static_cast<size_t>(length) * sizeof(WCHAR));
  else
    std::memset(result, 0, static_cast<size_t>(length) * sizeof(WCHAR));
  result[length] = 0;
  return result;
}

BSTR SysAllocString(const WCHAR* text) {
  if (!text)
    return nullptr;
  UINT length = 0;
  while (text[length])
    ++length;
  return SysAllocStringLen(text, length);
}

void SysFreeString(BSTR text) {
  if (text)
    std::free(reinterpret_cast<BYTE*>(text) - sizeof(UINT));
}

UINT SysStringLen(BSTR text) {
  if (!text)
    return 0;
  UINT bytes = 0;
  std::memcpy(&bytes, reinterpret_cast<BYTE*>(text) - sizeof(UINT), sizeof bytes);
  return bytes / static_cast<UINT>(sizeof(WCHAR));
}

void VariantInit(VARIANT* value) {
  if (value) {
    value->vt = VT_EMPTY;
    value->lVal = 0;
  }
}

HRESULT VariantClear(VARIANT* value) {
  if (!value)
    return E_INVALIDARG;
  if (value->vt == VT_BSTR)
    SysFreeString(value->bstrVal);
  // Resetting the type after the free keeps a second clear from freeing the same string again.
  VariantInit(value);
  return S_OK;
}
