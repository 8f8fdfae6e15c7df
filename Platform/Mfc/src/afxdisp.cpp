// The automation client.

#include <afxdisp.h>

#include <cstdarg>
#include <vector>

// Calls automation objects through IDispatch. COleDispatchDriver holds one interface pointer,
// given by a constructor, CreateDispatch or AttachDispatch, and may own a reference to it.
// InvokeHelper and GetProperty both end in InvokeHelperV, which packs the C++ arguments into
// VARIANTs, calls Invoke and converts the answer into the caller's variable. A failed call leaves
// as a thrown COleException with the HRESULT, or as a COleDispatchException when the object raised
// an error of its own; CreateDispatch returns FALSE instead.
COleException::~COleException() = default;
COleDispatchException::~COleDispatchException() = default;

void AfxThrowOleException(SCODE sc) {
  COleException* e = new COleException;
  e->m_sc = sc;
  throw e;
}

void AfxThrowOleDispatchException(WORD code, LPCTSTR description, SCODE error) {
  COleDispatchException* e = new COleDispatchException;
  e->m_wCode = code;
  e->m_strDescription = description ? description : u"";
  e->m_scError = error;
  throw e;
}

COleDispatchDriver::COleDispatchDriver(LPDISPATCH dispatch, BOOL autoRelease)
    : m_lpDispatch(dispatch), m_bAutoRelease(autoRelease) {}

// The copy takes its own reference and so must release it, even when the other driver was attached
// without auto-release.
COleDispatchDriver::COleDispatchDriver(const COleDispatchDriver& other)
    : m_lpDispatch(other.m_lpDispatch), m_bAutoRelease(TRUE) {
  if (m_lpDispatch)
    m_lpDispatch->AddRef();
}

COleDispatchDriver& COleDispatchDriver::operator=(const COleDispatchDriver& other) {
  if (this != &other) {
    // The new object gains its reference before the old one is released: if both drivers hold the
    // same object, releasing first could destroy it.
    if (other.m_lpDispatch)
      other.m_lpDispatch->AddRef();
    ReleaseDispatch();
    m_lpDispatch = other.m_lpDispatch;
    m_bAutoRelease = TRUE;
  }
  return *this;
}

COleDispatchDriver::~COleDispatchDriver() { ReleaseDispatch(); }

BOOL COleDispatchDriver::CreateDispatch(LPCTSTR progId, COleException* error) {
  CLSID clsid;
  HRESULT hr = CLSIDFromProgID(progId, &clsid);
  LPDISPATCH made = nullptr;
  if (SUCCEEDED(hr))
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch, reinterpret_cast<void**>(&made));
  if (FAILED(hr) || !made) {
    if (error)
      error->m_sc = FAILED(hr) ? hr : E_FAIL;
    return FALSE;
  }
  AttachDispatch(made, TRUE);
  return TRUE;
}

// No AddRef here: with autoRelease set, the driver takes over the caller's reference.
void COleDispatchDriver::AttachDispatch(LPDISPATCH dispatch, BOOL autoRelease) {
  ReleaseDispatch();
  m_lpDispatch = dispatch;
  m_bAutoRelease = autoRelease;
}

void COleDispatchDriver::ReleaseDispatch() {
  if (m_lpDispatch && m_bAutoRelease)
    m_lpDispatch->Release();
  m_lpDispatch = nullptr;
}

void COleDispatchDriver::InvokeHelper(DISPID member, WORD flags, VARTYPE returnType, void* result,
                                      const BYTE* paramInfo, ...) {
  va_list args;
  va_start(args, paramInfo);
  try {
    InvokeHelperV(member, flags, returnType, result, paramInfo, args);
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);
}

void COleDispatchDriver::GetProperty(DISPID member, VARTYPE type, void* value) {
  InvokeHelper(member, DISPATCH_PROPERTYGET, type, value, nullptr);
}

namespace {

// The arguments freed however the call ends.
struct Arguments {
  std::vector<VARIANT> items;
  ~Arguments() {
    for (VARIANT& v : items)
      VariantClear(&v);
  }
};

} // namespace

void COleDispatchDriver::InvokeHelperV(DISPID member, WORD flags, VARTYPE returnType, void* result,
                                       const BYTE* paramInfo, va_list args) {
  if (!m_lpDispatch)
    AfxThrowOleException(E_POINTER);
  // Own copies of the arguments, last first as DISPPARAMS wants them.
  size_t count = 0;
  // paramInfo is a list of VT_ bytes ended by a zero; a null list means no arguments.
  for (const BYTE* p = paramInfo; p && *p; ++p)
    ++count;
  Arguments arguments;
  arguments.items.resize(count);
  // All set to VT_EMPTY before any is filled, so a throw halfway lets Arguments clear the whole
  // vector.
  for (VARIANT& v : arguments.items)
    VariantInit(&v);
  size_t i = 0;
  for (const BYTE* p = paramInfo; p && *p; ++p, ++i) {
    // With three parameters the first goes to items[2] and the last to items[0].
    VARIANT& v = arguments.items[count - 1 - i];
    switch (*p) {
    case VT_I2: v.vt = VT_I2, v.iVal = static_cast<SHORT>(va_arg(args, int)); break;
    case VT_I4: v.vt = VT_I4, v.lVal = static_cast<LONG>(va_arg(args, int)); break;
    case VT_R8: v.vt = VT_R8, v.dblVal = va_arg(args, double); break;
    case VT_BOOL: v.vt = VT_BOOL, v.boolVal = va_arg(args, int) ? VARIANT_TRUE : VARIANT_FALSE; break;
    case VT_BSTR: {
      const OLECHAR* text = va_arg(args, const OLECHAR*);
      v.bstrVal = SysAllocString(text ? text : u"");
      if (!v.bstrVal)
        AfxThrowOleException(E_OUTOFMEMORY);
      v.vt = VT_BSTR;
      break;
    }
    case VT_DISPATCH:
      v.vt = VT_DISPATCH, v.pdispVal = va_arg(args, LPDISPATCH);
      // The clean-up will Release this pointer, so it needs a reference besides the caller's.
      if (v.pdispVal)
        v.pdispVal->AddRef();
      break;
    case VT_VARIANT: {
      const VARIANT* given = va_arg(args, const VARIANT*);
      const HRESULT hr = given ? VariantCopy(&v, given) : E_POINTER;
      if (FAILED(hr))
        AfxThrowOleException(hr);
      break;
    }
    default: AfxThrowOleException(DISP_E_BADVARTYPE);
    }
  }
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params{arguments.items.empty() ? nullptr : arguments.items.data(), nullptr,
                    static_cast<UINT>(arguments.items.size()), 0};
  // A property put must name its new value DISPID_PROPERTYPUT; that value is the last argument,
  // which sits in items[0], where named ones come first.
  if (flags & DISPATCH_PROPERTYPUT) {
    params.rgdispidNamedArgs = &named;
    params.cNamedArgs = 1;
  }
  VARIANT answer;
  VariantInit(&answer);
  EXCEPINFO info{};
  UINT argErr = 0;
  const HRESULT hr = m_lpDispatch->Invoke(member, IID_NULL, 0, flags, &params,
                                          returnType == VT_EMPTY ? nullptr : &answer, &info, &argErr);
  if (FAILED(hr)) {
    VariantClear(&answer);
    if (hr == DISP_E_EXCEPTION) {
      // Copied before the BSTRs are freed, since the throw below still needs the text.
      const CString description(info.bstrDescription ? info.bstrDescription : u"");
      SysFreeString(info.bstrSource);
      SysFreeString(info.bstrDescription);
      SysFreeString(info.bstrHelpFile);
      AfxThrowOleDispatchException(info.wCode, description, info.scode);
    }
    AfxThrowOleException(hr);
  }
  if (returnType == VT_EMPTY || !result) {
    VariantClear(&answer);
    return;
  }
  // The VARIANT is handed over bit for bit, so the caller now owns its contents and has to clear
  // it.
  if (returnType == VT_VARIANT) {
    *static_cast<VARIANT*>(result) = answer;
    return;
  }
  VARIANT converted;
  VariantInit(&converted);
  // The reference in the answer passes to the caller, so it is not cleared; an empty answer gives
  // a null pointer.
  if (returnType == VT_DISPATCH) {
    if (answer.vt != VT_DISPATCH && answer.vt != VT_EMPTY) {
      VariantClear(&answer);
      AfxThrowOleException(DISP_E_TYPEMISMATCH);
    }
    *static_cast<LPDISPATCH*>(result) = answer.vt == VT_DISPATCH ? answer.pdispVal : nullptr;
    return;
  }
  const HRESULT changed = VariantChangeType(&converted, &answer, 0, returnType);
  VariantClear(&answer);
  if (FAILED(changed))
    AfxThrowOleException(changed);
  switch (returnType) {
  case VT_I2: *static_cast<short*>(result) = converted.iVal; break;
  case VT_I4: *static_cast<long*>(result) = converted.lVal; break;
  case VT_R8: *static_cast<double*>(result) = converted.dblVal; break;
  // VARIANT_TRUE is -1; the comparison turns it into 1.
  case VT_BOOL: *static_cast<BOOL*>(result) = converted.boolVal != 0; break;
  // For VT_BSTR the result points to a CString, not a BSTR, so the caller has no BSTR to free.
  case VT_BSTR: *static_cast<CString*>(result) = CString(converted.bstrVal ? converted.bstrVal : u""); break;
  default: VariantClear(&converted); AfxThrowOleException(DISP_E_BADVARTYPE);
  }
  VariantClear(&converted);
}
