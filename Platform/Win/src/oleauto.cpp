// Counted strings, tagged values and arrays of values.
#include <oleauto.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A string keeps its length in code units in the four bytes before its text.
struct BstrHead {
  // Counts code units, not bytes, and excludes the terminator.
  uint32_t length;
};

// Product of the dimension sizes, so one empty dimension makes the whole array empty.
size_t Total(const SAFEARRAY* a) {
  size_t n = 1;
  for (USHORT d = 0; d < a->cDims; ++d)
    n *= a->rgsabound[d].cElements;
  return n;
}

// The element offset of the indices, or -1 outside the bounds. Indices come first dimension
// first; bounds are kept last dimension first.
long Offset(const SAFEARRAY* a, const LONG* indices) {
  // The last index varies fastest. With 2 by 3 elements and lower bounds of 1, indices (2, 3)
  // become 1 and 2 after the bounds are taken off, giving 1 * 3 + 2 = 5.
  long offset = 0;
  for (int d = 0; d < a->cDims; ++d) {
    const SAFEARRAYBOUND& b = a->rgsabound[a->cDims - 1 - d];
    const long i = static_cast<long>(indices[d]) - b.lLbound;
    if (i < 0 || i >= static_cast<long>(b.cElements))
      return -1;
    offset = offset * static_cast<long>(b.cElements) + i;
  }
  return offset;
}

} // namespace

BSTR WINAPI SysAllocStringLen(const OLECHAR* text, UINT len) {
  // Room for the head, the text and one terminating unit: three units of text take 4 + 4 * 2 = 12
  // bytes.
  void* block = std::malloc(sizeof(BstrHead) + (static_cast<size_t>(len) + 1) * sizeof(OLECHAR));
  if (!block)
    return nullptr;
  static_cast<BstrHead*>(block)->length = len;
  // Callers hold a pointer to the text, not to the block; SysFreeString and SysStringLen step back
  // over the head to reach it.
  BSTR out = reinterpret_cast<BSTR>(static_cast<char*>(block) + sizeof(BstrHead));
  if (text)
    std::memcpy(out, text, len * sizeof(OLECHAR));
  else
    std::memset(out, 0, len * sizeof(OLECHAR));
  out[len] = 0;
  return out;
}

BSTR WINAPI SysAllocString(const OLECHAR* text) {
  if (!text)
    return nullptr;
  // Stops at the first zero unit; text with embedded zeros has to go through SysAllocStringLen.
  UINT len = 0;
  while (text[len])
    ++len;
  return SysAllocStringLen(text, len);
}

// Takes only pointers made by SysAllocStringLen or SysAllocString, as it frees the block that
// starts one head earlier.
void WINAPI SysFreeString(BSTR text) {
  if (text)
    std::free(reinterpret_cast<char*>(text) - sizeof(BstrHead));
}

UINT WINAPI SysStringLen(BSTR text) {
  return text ? reinterpret_cast<const BstrHead*>(reinterpret_cast<const char*>(text) - sizeof(BstrHead))->length : 0;
}

void WINAPI VariantInit(VARIANTARG* v) {
  if (!v)
    return;
  std::memset(v, 0, sizeof(*v));
  v->vt = VT_EMPTY;
}

// Releases what the value owns. A VT_BYREF value only points at storage held elsewhere, so nothing
// is freed for it.
HRESULT WINAPI VariantClear(VARIANTARG* v) {
  if (!v)
    return E_INVALIDARG;
  if (!(v->vt & VT_BYREF)) {
    // VT_ARRAY is a flag combined with the element type, hence the bit test before the exact
    // comparisons.
    if (v->vt & VT_ARRAY)
      SafeArrayDestroy(v->parray);
    else if (v->vt == VT_BSTR)
      SysFreeString(v->bstrVal);
    else if (v->vt == VT_DISPATCH && v->pdispVal)
      v->pdispVal->Release();
  }
  // Left empty, so that a second clear finds nothing to release.
  VariantInit(v);
  return S_OK;
}

HRESULT WINAPI VariantCopy(VARIANTARG* dest, const VARIANTARG* src) {
  if (!dest || !src)
    return E_INVALIDARG;
  // Clearing the destination first would destroy the source when both are the same value.
  if (dest == src)
    return S_OK;
  // The destination must already hold a valid value, since its old content is released here.
  VariantClear(dest);
  if (src->vt & VT_BYREF) {
    *dest = *src;
    return S_OK;
  }
  if (src->vt & VT_ARRAY) {
    const SAFEARRAY* a = src->parray;
    if (!a)
      return E_INVALIDARG;
    SAFEARRAYBOUND bounds[2];
    // SafeArrayCreate expects the first dimension first and reverses the bounds itself, so the
    // stored order is turned back here.
    for (USHORT d = 0; d < a->cDims; ++d)
      bounds[d] = a->rgsabound[a->cDims - 1 - d];
    SAFEARRAY* copy = SafeArrayCreate(VT_VARIANT, a->cDims, bounds);
    if (!copy)
      return E_OUTOFMEMORY;
    const VARIANT* from = static_cast<const VARIANT*>(a->pvData);
    VARIANT* to = static_cast<VARIANT*>(copy->pvData);
    // Each element is copied in depth, so strings and nested arrays get their own storage.
    for (size_t i = 0; i < Total(a); ++i)
      VariantCopy(&to[i], &from[i]);
    dest->vt = src->vt;
    dest->parray = copy;
    return S_OK;
  }
  *dest = *src;
  if (src->vt == VT_BSTR) {
    // The stored length is used, which keeps embedded zeros; a null source string becomes an
    // allocated empty one.
    dest->bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
    if (src->bstrVal && !dest->bstrVal) {
      VariantInit(dest);
      return E_OUTOFMEMORY;
    }
  } else if (src->vt == VT_DISPATCH && src->pdispVal) {
    src->pdispVal->AddRef();
  }
  return S_OK;
}

HRESULT WINAPI VariantChangeType(VARIANTARG* dest, const VARIANTARG* src, USHORT, VARTYPE vt) {
  if (!dest || !src)
    return E_INVALIDARG;
  if (src->vt == vt) {
    // Copied to a local first, so the destination may be the source itself and stays untouched if
    // the copy fails.
    VARIANT copy;
    VariantInit(&copy);
    const HRESULT hr = VariantCopy(&copy, src);
    if (FAILED(hr))
      return hr;
    VariantClear(dest);
    *dest = copy;
    return S_OK;
  }
  double number = 0;
  bool isText = false;
  std::u16string text;
  switch (src->vt) {
  case VT_EMPTY: number = 0; break;
  case VT_I2: number = src->iVal; break;
  case VT_I4: number = src->lVal; break;
  case VT_R8: number = src->dblVal; break;
  // True counts as -1 in numeric conversions, while conversion to text writes the word.
  case VT_BOOL: number = src->boolVal ? -1 : 0; break;
  case VT_BSTR:
    isText = true;
    text.assign(src->bstrVal ? src->bstrVal : u"", SysStringLen(src->bstrVal));
    break;
  default: return DISP_E_TYPEMISMATCH;
  }
  VARIANT out;
  VariantInit(&out);
  if (vt == VT_BSTR) {
    if (!isText) {
      char buffer[64];
      if (src->vt == VT_BOOL)
        std::snprintf(buffer, sizeof buffer, "%s", src->boolVal ? "True" : "False");
      else if (src->vt == VT_EMPTY)
        buffer[0] = 0;
      else
        std::snprintf(buffer, sizeof buffer, "%.15g", number);
      text.assign(buffer, buffer + std::strlen(buffer));
    }
    out.vt = VT_BSTR;
    out.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  } else {
    if (isText) {
      std::string narrow;
      for (char16_t c : text) {
        if (c > 0x7F)
          return DISP_E_TYPEMISMATCH;
        narrow += static_cast<char>(c);
      }
      char* end = nullptr;
      number = std::strtod(narrow.c_str(), &end);
      // The number must reach the end of the text: "12" converts, while "12x", empty text and
      // infinities are refused.
      if (narrow.empty() || !end || *end != 0 || !std::isfinite(number))
        return DISP_E_TYPEMISMATCH;
    }
    switch (vt) {
    case VT_I2:
      // lround takes halves away from zero, so 2.5 gives 3; 32767.5 would give 32768, which no
      // longer fits.
      if (number < -32768.5 || number >= 32767.5)
        return DISP_E_TYPEMISMATCH;
      out.vt = VT_I2, out.iVal = static_cast<SHORT>(std::lround(number));
      break;
    case VT_I4:
      if (number < -2147483648.5 || number >= 2147483647.5)
        return DISP_E_TYPEMISMATCH;
      out.vt = VT_I4, out.lVal = static_cast<LONG>(std::lround(number));
      break;
    case VT_R8: out.vt = VT_R8, out.dblVal = number; break;
    case VT_BOOL: out.vt = VT_BOOL, out.boolVal = number != 0 ? VARIANT_TRUE : VARIANT_FALSE; break;
    default: return DISP_E_TYPEMISMATCH;
    }
  }
  // The old value is released only once the conversion has succeeded; earlier returns leave the
  // destination as it was.
  VariantClear(dest);
  *dest = out;
  return S_OK;
}

SAFEARRAY* WINAPI SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds) {
  // Only arrays of VARIANT with one or two dimensions exist here, which lets the other functions
  // treat pvData as VARIANT elements.
  if (vt != VT_VARIANT || dims < 1 || dims > 2 || !bounds)
    return nullptr;
  SAFEARRAY* a = static_cast<SAFEARRAY*>(std::calloc(1, sizeof(SAFEARRAY)));
  if (!a)
    return nullptr;
  a->cDims = static_cast<USHORT>(dims);
  a->cbElements = sizeof(VARIANT);
  for (UINT d = 0; d < dims; ++d)
    a->rgsabound[dims - 1 - d] = bounds[d];
  const size_t n = Total(a);
  if (n > (1u << 24)) {
    std::free(a);
    return nullptr;
  }
  // An empty array still gets one element of storage, because calloc may return null for a size of
  // zero. Zeroed elements read as VT_EMPTY.
  a->pvData = std::calloc(n ? n : 1, sizeof(VARIANT));
  if (!a->pvData) {
    std::free(a);
    return nullptr;
  }
  return a;
}

HRESULT WINAPI SafeArrayDestroy(SAFEARRAY* a) {
  if (!a)
    return S_OK;
  VARIANT* items = static_cast<VARIANT*>(a->pvData);
  // Elements release their strings, objects and nested arrays before the storage goes.
  for (size_t i = 0; i < Total(a); ++i)
    VariantClear(&items[i]);
  std::free(a->pvData);
  std::free(a);
  return S_OK;
}

UINT WINAPI SafeArrayGetDim(SAFEARRAY* a) { return a ? a->cDims : 0; }

HRESULT WINAPI SafeArrayGetUBound(SAFEARRAY* a, UINT dim, LONG* bound) {
  if (!a || !bound)
    return E_INVALIDARG;
  if (dim < 1 || dim > a->cDims)
    return DISP_E_BADINDEX;
  // Dimensions are numbered from 1 and stored in reverse. A lower bound of 1 with 3 elements gives
  // 3; an empty dimension gives one less than its lower bound.
  const SAFEARRAYBOUND& b = a->rgsabound[a->cDims - dim];
  *bound = b.lLbound + static_cast<LONG>(b.cElements) - 1;
  return S_OK;
}

HRESULT WINAPI SafeArrayGetElement(SAFEARRAY* a, LONG* indices, void* value) {
  if (!a || !indices || !value)
    return E_INVALIDARG;
  const long at = Offset(a, indices);
  if (at < 0)
    return DISP_E_BADINDEX;
  VARIANT* out = static_cast<VARIANT*>(value);
  // The output is overwritten without being released, so the caller may pass uninitialised storage
  // but must clear any value it held.
  VariantInit(out);
  return VariantCopy(out, &static_cast<VARIANT*>(a->pvData)[at]);
}

HRESULT WINAPI SafeArrayPutElement(SAFEARRAY* a, LONG* indices, void* value) {
  if (!a || !indices || !value)
    return E_INVALIDARG;
  const long at = Offset(a, indices);
  if (at < 0)
    return DISP_E_BADINDEX;
  // Stores a copy and releases the element's previous value; the caller still owns the value
  // passed in.
  return VariantCopy(&static_cast<VARIANT*>(a->pvData)[at], static_cast<VARIANT*>(value));
}
