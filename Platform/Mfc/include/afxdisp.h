// MFC's automation client: a dispatch pointer wrapped for late-bound calls, and the
// exceptions those calls throw.
#pragma once

#include <afx.h>
#include <oleauto.h>

// A failed COM call (CreateDispatch excepted, which reports through its argument).
class KYMFC_API COleException : public CException {
public:
  ~COleException() override;
  SCODE m_sc = S_OK;
};

// An exception the automation server raised inside a member (DISP_E_EXCEPTION).
class KYMFC_API COleDispatchException : public CException {
public:
  ~COleDispatchException() override;
  WORD m_wCode = 0;
  CString m_strDescription;
  SCODE m_scError = S_OK;
};

[[noreturn]] KYMFC_API void AfxThrowOleException(SCODE sc);
[[noreturn]] KYMFC_API void AfxThrowOleDispatchException(WORD code, LPCTSTR description, SCODE error);

// The argument type strings of InvokeHelper, one byte per argument; they concatenate
// (static BYTE params[] = VTS_I4 VTS_I4;).
#define VTS_I2 "\x02"
#define VTS_I4 "\x03"
#define VTS_R8 "\x05"
#define VTS_BSTR "\x08"
#define VTS_DISPATCH "\x09"
#define VTS_BOOL "\x0B"
#define VTS_VARIANT "\x0C"
#define VTS_NONE ""

class KYMFC_API COleDispatchDriver {
public:
  COleDispatchDriver() = default;
  // Takes the pointer over (released on destruction when autoRelease).
  explicit COleDispatchDriver(LPDISPATCH dispatch, BOOL autoRelease = TRUE);
  COleDispatchDriver(const COleDispatchDriver& other);
  COleDispatchDriver& operator=(const COleDispatchDriver& other);
  virtual ~COleDispatchDriver();

  // A new object of the class registered under the program id; false (and the code in error
  // when given) when it cannot be made.
  BOOL CreateDispatch(LPCTSTR progId, COleException* error = nullptr);
  void AttachDispatch(LPDISPATCH dispatch, BOOL autoRelease = TRUE);
  void ReleaseDispatch();

  // Calls the member: the arguments follow as paramInfo lists their types (VTS_I2 and VTS_I4
  // as int, VTS_R8 as double, VTS_BSTR as LPCOLESTR, VTS_DISPATCH as LPDISPATCH, VTS_BOOL as
  // BOOL, VTS_VARIANT as const VARIANT*); the result converted to returnType lands in result
  // (VT_BSTR as CString, VT_DISPATCH as LPDISPATCH with one reference, VT_VARIANT as VARIANT,
  // VT_BOOL as BOOL, VT_I4 as long, VT_I2 as short, VT_R8 as double). Throws COleException or
  // COleDispatchException on failure.
  void InvokeHelper(DISPID member, WORD flags, VARTYPE returnType, void* result, const BYTE* paramInfo, ...);
  void GetProperty(DISPID member, VARTYPE type, void* value);
  // The value goes as InvokeHelper takes an argument of that type.
  template <class T> void SetProperty(DISPID member, VARTYPE type, T value) {
    const BYTE info[2] = {static_cast<BYTE>(type), 0};
    InvokeHelper(member, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, info, value);
  }

  LPDISPATCH m_lpDispatch = nullptr;
  BOOL m_bAutoRelease = TRUE;

private:
  void InvokeHelperV(DISPID member, WORD flags, VARTYPE returnType, void* result, const BYTE* paramInfo, va_list args);
};
