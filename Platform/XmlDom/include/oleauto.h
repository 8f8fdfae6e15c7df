// Automation strings and variants, as far as the XML interfaces pass them.
//
// A BSTR is a 16-bit text with its byte length kept in the four bytes before it; null is the
// empty text. A VARIANT here holds nothing (VT_EMPTY), null (VT_NULL), a BSTR (VT_BSTR, owned by
// the variant) or a 32-bit integer (VT_I4).
#pragma once

#include <windows.h>

#define XMLDOM_API __attribute__((visibility("default")))

typedef WCHAR* BSTR;
typedef unsigned short VARTYPE;
typedef short VARIANT_BOOL;

inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

enum : VARTYPE { VT_EMPTY = 0, VT_NULL = 1, VT_I4 = 3, VT_BSTR = 8 };

struct VARIANT {
  VARTYPE vt;
  union {
    BSTR bstrVal;
    LONG lVal;
  };
};

// A new BSTR holding the text (null for a null text); null without memory.
XMLDOM_API BSTR SysAllocString(const WCHAR* text);
XMLDOM_API BSTR SysAllocStringLen(const WCHAR* text, UINT length);
XMLDOM_API void SysFreeString(BSTR text);
// Its length in characters; 0 for null.
XMLDOM_API UINT SysStringLen(BSTR text);

XMLDOM_API void VariantInit(VARIANT* value);
// Frees what the variant owns and leaves it empty.
XMLDOM_API HRESULT VariantClear(VARIANT* value);
