// Automation: counted strings (BSTR), tagged values (VARIANT), arrays of values (SAFEARRAY)
// and late-bound calls by member number (IDispatch), as far as a plug-in drives an automation
// server with them.
#pragma once

#include <objbase.h>

typedef OLECHAR* BSTR;
typedef LONG DISPID;
typedef LONG SCODE;
typedef SHORT VARIANT_BOOL;
typedef USHORT VARTYPE;

#define VARIANT_TRUE (static_cast<VARIANT_BOOL>(-1))
#define VARIANT_FALSE (static_cast<VARIANT_BOOL>(0))

enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R8 = 5,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
};

struct IDispatch;
struct SAFEARRAY;

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1, wReserved2, wReserved3;
  union {
    LONG lVal;
    SHORT iVal;
    double dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    BSTR bstrVal;
    IDispatch* pdispVal;
    SAFEARRAY* parray;
    VARIANT* pvarVal;
  };
};
typedef VARIANT VARIANTARG;

struct SAFEARRAYBOUND {
  ULONG cElements;
  LONG lLbound;
};

// Only arrays of VARIANT are made here (the elements an automation server answers with).
struct SAFEARRAY {
  USHORT cDims;
  USHORT fFeatures;
  ULONG cbElements;
  ULONG cLocks;
  void* pvData;
  SAFEARRAYBOUND rgsabound[2]; // the last dimension first, as COM keeps them
};

struct DISPPARAMS {
  VARIANTARG* rgvarg; // the arguments in reverse order
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
};

struct EXCEPINFO {
  WORD wCode;
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  void* pvReserved;
  void* pfnDeferredFillIn;
  SCODE scode;
};

#define DISPATCH_METHOD 0x1
#define DISPATCH_PROPERTYGET 0x2
#define DISPATCH_PROPERTYPUT 0x4
#define DISPID_PROPERTYPUT (-3)

#define DISP_E_MEMBERNOTFOUND (static_cast<HRESULT>(0x80020003u))
#define DISP_E_PARAMNOTFOUND (static_cast<HRESULT>(0x80020004u))
#define DISP_E_TYPEMISMATCH (static_cast<HRESULT>(0x80020005u))
#define DISP_E_UNKNOWNNAME (static_cast<HRESULT>(0x80020006u))
#define DISP_E_EXCEPTION (static_cast<HRESULT>(0x80020009u))
#define DISP_E_BADINDEX (static_cast<HRESULT>(0x8002000Bu))
#define DISP_E_BADVARTYPE (static_cast<HRESULT>(0x80020008u))

// {00020400-0000-0000-C000-000000000046}
inline constexpr IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

// Slot order after IUnknown: GetTypeInfoCount, GetTypeInfo, GetIDsOfNames, Invoke. Type
// information is not offered here (the caller knows its member numbers).
struct IDispatch : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, void** info) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) = 0;
  virtual HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                                           VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) = 0;

protected:
  ~IDispatch() = default;
};
typedef IDispatch* LPDISPATCH;

extern "C" {

// A string of the text's length (or of len units from the text, which may be null); null on a
// null text for SysAllocString. Freed by SysFreeString (null is fine).
KYWIN_API BSTR WINAPI SysAllocString(const OLECHAR* text);
KYWIN_API BSTR WINAPI SysAllocStringLen(const OLECHAR* text, UINT len);
KYWIN_API void WINAPI SysFreeString(BSTR text);
KYWIN_API UINT WINAPI SysStringLen(BSTR text);

KYWIN_API void WINAPI VariantInit(VARIANTARG* v);
// Frees what the value owns (string, array, reference) and leaves it VT_EMPTY.
KYWIN_API HRESULT WINAPI VariantClear(VARIANTARG* v);
// A deep copy of the source into the cleared destination.
KYWIN_API HRESULT WINAPI VariantCopy(VARIANTARG* dest, const VARIANTARG* src);
// Converts between VT_EMPTY, VT_I2, VT_I4, VT_R8, VT_BOOL and VT_BSTR (numbers as decimal text
// and back); DISP_E_TYPEMISMATCH for text that is no number or any other type.
KYWIN_API HRESULT WINAPI VariantChangeType(VARIANTARG* dest, const VARIANTARG* src, USHORT flags, VARTYPE vt);

// One- or two-dimensional arrays of VT_VARIANT; null for any other type or dimension count.
KYWIN_API SAFEARRAY* WINAPI SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds);
KYWIN_API HRESULT WINAPI SafeArrayDestroy(SAFEARRAY* array);
KYWIN_API UINT WINAPI SafeArrayGetDim(SAFEARRAY* array);
// The upper bound of a 1-based dimension.
KYWIN_API HRESULT WINAPI SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound);
// The element at the indices (first dimension first), copied into (or from) the variant.
KYWIN_API HRESULT WINAPI SafeArrayGetElement(SAFEARRAY* array, LONG* indices, void* value);
KYWIN_API HRESULT WINAPI SafeArrayPutElement(SAFEARRAY* array, LONG* indices, void* value);

} // extern "C"
