// The binding to Windows Installer: its sixteen functions looked up by name in the system's
// "msi.dll" when an operation needs them, the package's product facts, the installed-product
// test, the guarded install and patch calls and the choice of the language transform.
#pragma once

#include "SetupContext.h"

#include <windows.h>

#include <string>

using MSIHANDLE = unsigned long;

class MsiLibrary {
public:
  MsiLibrary();
  ~MsiLibrary();
  MsiLibrary(const MsiLibrary&) = delete;
  MsiLibrary& operator=(const MsiLibrary&) = delete;
  // The library was loaded and all sixteen functions were found.
  bool complete() const { return complete_; }

  using SetInternalUI = int(WINAPI*)(int, HWND*);
  using InstallProduct = UINT(WINAPI*)(LPCWSTR, LPCWSTR);
  using ApplyPatch = UINT(WINAPI*)(LPCWSTR, LPCWSTR, int, LPCWSTR);
  using ReinstallProduct = UINT(WINAPI*)(LPCWSTR, DWORD);
  using QueryProductState = int(WINAPI*)(LPCWSTR);
  using OpenDatabase = UINT(WINAPI*)(LPCWSTR, LPCWSTR, MSIHANDLE*);
  using DatabaseOpenView = UINT(WINAPI*)(MSIHANDLE, LPCWSTR, MSIHANDLE*);
  using ViewExecute = UINT(WINAPI*)(MSIHANDLE, MSIHANDLE);
  using ViewFetch = UINT(WINAPI*)(MSIHANDLE, MSIHANDLE*);
  using RecordGetString = UINT(WINAPI*)(MSIHANDLE, UINT, LPWSTR, DWORD*);
  using CloseHandleFn = UINT(WINAPI*)(MSIHANDLE);
  using GetProductInfo = UINT(WINAPI*)(LPCWSTR, LPCWSTR, LPWSTR, DWORD*);
  using EnableLog = UINT(WINAPI*)(DWORD, LPCWSTR, DWORD);
  using GetSummaryInformation = UINT(WINAPI*)(MSIHANDLE, LPCWSTR, UINT, MSIHANDLE*);
  using SummaryInfoGetProperty = UINT(WINAPI*)(MSIHANDLE, UINT, UINT*, INT*, FILETIME*, LPWSTR, DWORD*);
  using RecordReadStream = UINT(WINAPI*)(MSIHANDLE, UINT, char*, DWORD*);

  SetInternalUI setInternalUI = nullptr;
  InstallProduct installProduct = nullptr;
  ApplyPatch applyPatch = nullptr;
  ReinstallProduct reinstallProduct = nullptr;
  QueryProductState queryProductState = nullptr;
  OpenDatabase openDatabase = nullptr;
  DatabaseOpenView databaseOpenView = nullptr;
  ViewExecute viewExecute = nullptr;
  ViewFetch viewFetch = nullptr;
  RecordGetString recordGetString = nullptr;
  CloseHandleFn closeHandle = nullptr;
  GetProductInfo getProductInfo = nullptr;
  EnableLog enableLog = nullptr;
  GetSummaryInformation getSummaryInformation = nullptr;
  SummaryInfoGetProperty summaryInfoGetProperty = nullptr;
  RecordReadStream recordReadStream = nullptr;

private:
  HMODULE module_ = nullptr;
  bool complete_ = false;
};

bool ReadMsiProperties(const std::u16string& packagePath);
bool ReadMsiProperty(const MsiLibrary& library, MSIHANDLE database, const char16_t* query, std::u16string& value);
// Whether the package's product is installed; `relation` compares the installed version with the
// package's (-1 older, 0 same, 1 newer). An installed version that cannot be read counts as older
// (-1) and sets *versionUnreadable when asked.
bool QueryInstalledProduct(const std::u16string& packagePath, bool& advertised, int& relation,
                           bool* versionUnreadable = nullptr);
UINT GuardedMsiInstallProduct(const MsiLibrary& library, const std::u16string& packagePath,
                              const std::u16string& commandLine);
UINT GuardedMsiApplyPatch(const MsiLibrary& library, const std::u16string& patchPath, const char16_t* installPackage,
                          int installType, const std::u16string& commandLine);
void SelectLanguageTransform(SetupContext& context);
// The identifier whose transform is tried when the user's own has none; 0 for none.
LANGID GetPrimaryLanguage(LANGID language);
