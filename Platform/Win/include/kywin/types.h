// Basic Windows types, sized as on 64-bit Windows (LONG and DWORD are 32-bit, WCHAR is 16-bit).
#pragma once

#include <cstddef>
#include <cstdint>

// Exports: a module's exports are the symbols it makes visible.
#define __declspec(x) KYWIN_DECLSPEC_##x
// The argument of __declspec is pasted onto KYWIN_DECLSPEC_, so __declspec(dllexport) becomes this
// attribute. Any other argument needs a KYWIN_DECLSPEC_ macro of its own, or the pasted name
// reaches the compiler as an unknown identifier.
#define KYWIN_DECLSPEC_dllexport __attribute__((visibility("default")))

#define WINAPI
#define CALLBACK
#define STDMETHODCALLTYPE
#define __cdecl

// Entry points of the Win library stay visible whatever visibility preset a user compiles with.
#define KYWIN_API __attribute__((visibility("default")))

typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
typedef uint32_t DWORD;
// A fixed 32-bit type, because long has 64 bits on 64-bit POSIX systems and would double the size
// of structs such as RECT and POINT.
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef int INT;
typedef unsigned int UINT;
typedef short SHORT;
typedef unsigned short USHORT;
typedef char CHAR;
// Not wchar_t, which is usually 32 bits wide on POSIX: text literals passed as LPCWSTR must be
// written u"...", since L"..." does not convert.
typedef char16_t WCHAR;
typedef WCHAR TCHAR;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef size_t SIZE_T;
typedef int32_t HRESULT;
typedef WORD LANGID;
typedef DWORD LCID;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;

typedef void* LPVOID;
typedef const void* LPCVOID;
typedef CHAR* LPSTR;
typedef const CHAR* LPCSTR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef const WCHAR* LPCTSTR;
typedef const WCHAR* PCWSTR;
typedef BYTE* LPBYTE;
typedef DWORD* LPDWORD;
typedef BOOL* LPBOOL;
typedef void* PVOID;
typedef WORD ATOM;
typedef WCHAR OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;

#define TRUE 1
#define FALSE 0
#ifndef NULL
#define NULL nullptr
#endif
#define MAX_PATH 260
#define INFINITE 0xFFFFFFFFu

// The handle structs are only declared, so each handle is a pointer type of its own and the
// compiler refuses an HWND where an HMENU is expected. HANDLE is a plain void* and takes any of
// them, but converting back needs a cast.
struct HINSTANCE__;
typedef HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
struct HWND__;
typedef HWND__* HWND;
typedef void* HANDLE;
struct HMENU__;
typedef HMENU__* HMENU;
struct HICON__;
typedef HICON__* HICON;
typedef HICON HCURSOR;
struct HBRUSH__;
typedef HBRUSH__* HBRUSH;
// All bits set, not null: a failed CreateFileW is found by comparing with this value, and a test
// against NULL misses it.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))

// Exported functions are handed out untyped; callers cast to the real type. (A function
// type without parameters or result casts cleanly under -Wcast-function-type.)
typedef void (*FARPROC)();

// Reasons of a module's entry routine (DllMain).
#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1

// Both halves are cut to 16 bits first, so a negative low half cannot spill into the high one:
// MAKELONG(-1, 2) is 0x0002FFFF. The high half is widened to DWORD before the shift, which keeps
// its top bit out of signed arithmetic.
#define MAKELONG(a, b) (static_cast<LONG>((static_cast<WORD>(a)) | (static_cast<DWORD>(static_cast<WORD>(b)) << 16)))
#define LOWORD(l) (static_cast<WORD>(static_cast<DWORD_PTR>(l) & 0xffff))
// Takes bits 16 to 31 and drops the rest of a 64-bit value. The result is unsigned: a packed
// coordinate of -1 comes out as 65535 until the caller casts it to short.
#define HIWORD(l) (static_cast<WORD>((static_cast<DWORD_PTR>(l) >> 16) & 0xffff))

// Ordinals travel in the low word of a name pointer, as on Windows.
#define IS_INTRESOURCE(r) ((reinterpret_cast<ULONG_PTR>(r) >> 16) == 0)
// Id 101 becomes the pointer value 0x65, which IS_INTRESOURCE recognises because nothing is left
// after the shift by 16. Such a pointer must never be read through. Ids are cut to 16 bits, so
// 65537 turns into 1.
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;
typedef CLSID* LPCLSID;
// 4 + 2 + 2 + 8 bytes without padding, the size other code expects of a binary GUID.
static_assert(sizeof(GUID) == 16);

inline bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
    return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i])
      return false;
  return true;
}
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
inline BOOL IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }
#define IsEqualIID IsEqualGUID

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  // The day of the week stands between month and day, so a positional initialiser that goes year,
  // month, day puts the day here.
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};
typedef SYSTEMTIME* LPSYSTEMTIME;

struct RECT {
  LONG left, top, right, bottom;
};
typedef RECT* LPRECT;
typedef const RECT* LPCRECT;
struct POINT {
  LONG x, y;
};
typedef POINT* LPPOINT;
struct SIZE {
  LONG cx, cy;
};

// Result codes.
#define S_OK (static_cast<HRESULT>(0))
// A success code, though not zero: SUCCEEDED(S_FALSE) holds while a comparison with S_OK fails.
#define S_FALSE (static_cast<HRESULT>(1))
// The failure codes have the top bit set, so the cast to the signed HRESULT makes them negative
// (this one is -2147467263). SUCCEEDED and FAILED test nothing but that sign.
#define E_NOTIMPL (static_cast<HRESULT>(0x80004001u))
#define E_NOINTERFACE (static_cast<HRESULT>(0x80004002u))
#define E_POINTER (static_cast<HRESULT>(0x80004003u))
#define E_ABORT (static_cast<HRESULT>(0x80004004u))
#define E_FAIL (static_cast<HRESULT>(0x80004005u))
#define E_UNEXPECTED (static_cast<HRESULT>(0x8000FFFFu))
#define E_ACCESSDENIED (static_cast<HRESULT>(0x80070005u))
#define E_OUTOFMEMORY (static_cast<HRESULT>(0x8007000Eu))
#define E_INVALIDARG (static_cast<HRESULT>(0x80070057u))
#define E_BOUNDS (static_cast<HRESULT>(0x8000000Bu))
#define CO_E_CLASSSTRING (static_cast<HRESULT>(0x800401F3u))
#define CLASS_E_NOAGGREGATION (static_cast<HRESULT>(0x80040110u))
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)
