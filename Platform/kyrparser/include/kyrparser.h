// kyrparser: the host's script parser. Scripts of parametric objects call functions that
// plug-ins register by name, and test calculator parameters against named constants.
//
// A plug-in never loads the library itself: it binds the entries by name in a library
// the host has already loaded (GetModuleHandleA "kyrparser.dll", then GetProcAddress),
// and goes without script functions when it is not there.
#pragma once

#include <unknwn.h>
#include <windows.h>

#include <kyrWorkID.h>

// Entry points of the library stay visible whatever visibility preset a user compiles with.
#define KYRPARSER_API __attribute__((visibility("default")))

struct EntityParam;

// A script function: (argument count, the arguments, the object the script runs on, a
// further pointer of the host's). The function reads its arguments and writes its
// answers into the same records. Result: 0 not handled, 1 done, or a failure code (or
// what the function documents).
typedef int (*KyrStdFunction2)(int argc, EntityParam* args, const kyrWorkID& object, void* extra);

// {00000001-0003-AAAA-AAAA-050B00000000}
inline constexpr IID IID_IKyParser = {0x00000001, 0x0003, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0x00, 0x00, 0x00, 0x00}};

// The parser object of CreateIParser: reference-counted, answers IID_IKyParser and
// IID_IUnknown.
struct IKyParser : IUnknown {
  // Defines (or redefines) a named real constant; E_INVALIDARG for a null or empty name.
  virtual HRESULT defineConstant(const WCHAR* name, double value) = 0;

protected:
  ~IKyParser() = default;
};

#include <KyrString.h>

// {00000002-0003-AAAA-AAAA-050B00000000}
inline constexpr IID IID_IKyMaterial = {0x00000002, 0x0003, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0x00, 0x00, 0x00, 0x00}};

// A material of the host's material list, as KyCreateMaterial hands it out.
struct IKyMaterial : IUnknown {
  virtual HRESULT getName(KyrStringW* name) = 0;

protected:
  ~IKyMaterial() = default;
};

extern "C" {
// Registers a script function under a name; a later registration of the same name
// replaces the earlier one. Answers a non-null registration handle, or null for a null
// callback or a null or empty name.
KYRPARSER_API void* RegisterStdFunction2(KyrStdFunction2 callback, const WCHAR* name);
// A new parser object with one reference, or E_POINTER for a null out.
KYRPARSER_API HRESULT CreateIParser(IKyParser** out);
// The user picks a material in the host's material list over parent: 0 with the material (one
// reference for the caller), 1 with null when the user cancelled, E_POINTER for a null out.
KYRPARSER_API HRESULT KyCreateMaterial(IKyMaterial** material, HWND parent);
}

// The types the plug-ins bind the entries with.
typedef void* (*PFN_RegisterStdFunction2)(KyrStdFunction2 callback, const WCHAR* name);
typedef HRESULT (*PFN_CreateIParser)(IKyParser** out);
typedef HRESULT (*PFN_KyCreateMaterial)(IKyMaterial** material, HWND parent);
