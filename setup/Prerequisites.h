// The components setup installs before and after the product: the record a settings section
// becomes, reading the sections, and the decision whether a component must be run.
#pragma once

#include "Utilities.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

enum PrerequisiteChoice {
  ChoiceChecked = 0,   // optional, chosen by default
  ChoiceUnchecked = 1, // optional, not chosen by default
  ChoiceFixed = 2,     // not optional
};

struct RegCondition {
  std::u16string path;      // "RegPath"
  std::u16string condition; // "RegCond"
};

struct PrerequisiteItem {
  std::u16string name;
  std::u16string url;
  std::u16string instPath;
  std::u16string instParams;
  std::u16string updateParams;
  int isUninstall = 0;
  int adminNeed = 0;
  int runAs = 0;
  int osBit = 0;
  std::u16string filePath;
  Version fileVer = 0;
  int fileTryLoad = 0;
  std::u16string msiProd;
  std::vector<RegCondition> regConditions;
  std::u16string chooseDownload;
  std::u16string runExeCond;
  int key64 = 0;
  bool found = false;
  int choice = ChoiceChecked;
  std::u16string description;
  std::u16string skipIfFoundInPath;
  int pgCustomize = 0;
  bool selected = true;
  bool updateMode = false;
  // The SHA-256 (hex) the installer file must have before it runs; empty: not checked.
  std::u16string instSha256;
  // The options copy holding the password that this run made for the component; empty when none.
  std::u16string passwordFile;
};

using PrerequisiteList = std::vector<PrerequisiteItem>;

// ---- Reading ----
void ReadPrerequisites(const char16_t* sectionFormat, PrerequisiteList& list);
void ReadPostrequisites(const char16_t* sectionFormat, PrerequisiteList& list);
void ReadRegConditions(const char16_t* section, std::vector<RegCondition>& conditions);
// "#System#", "#CommonProgramFiles#" and "#Root#" in that order.
void ExpandFolderMacros(std::u16string& text);
// root\key...\value: 0 and the text, or a system error code (3 for a malformed path, 1629 for a
// value that is no text).
LONG ReadRegistryPathValue(const std::u16string& path, bool view64, std::u16string& value);

// ---- The decision ----
// True when the component must be run; updates `found`, may set `description` and `updateMode`.
bool IsPrerequisiteInstalled(PrerequisiteItem& item);
// Whether one of the ';'-separated file names lies in an absolute folder of the "Path" variable.
bool IsFoundInPath(const std::u16string& fileNames);
// The file's version is at least `lowest`; with `tryLoad`, the file must also be a sound
// library image (checked as data: none of its code runs).
bool IsValidFileVersion(const std::u16string& path, Version lowest, bool tryLoad);
bool CheckRegConditions(const std::vector<RegCondition>& conditions, bool view64);
bool IsValidRegCond(const std::u16string& path, const std::u16string& condition, bool view64);

// ---- Registry comparers ----
class CRegComparer {
public:
  CRegComparer(HKEY root, std::u16string keyPath, std::u16string valueName, bool view64)
      : root_(root), keyPath_(std::move(keyPath)), valueName_(std::move(valueName)), view64_(view64) {}
  virtual ~CRegComparer() = default;
  // `op` is "=" or ">=".
  virtual bool Compare(const std::u16string& op, const std::u16string& expected) = 0;

protected:
  // Reads the value into the buffer, which must hold a value of `type`; logs a failure. A value
  // of another type than asked is a failure (ERROR_INVALID_DATATYPE-like: 13), never compared.
  bool GetRegValue(DWORD type, void* buffer, DWORD size);
  HKEY root_;
  std::u16string keyPath_;
  std::u16string valueName_;
  bool view64_;
};

class CRegComparerDword : public CRegComparer {
public:
  using CRegComparer::CRegComparer;
  bool Compare(const std::u16string& op, const std::u16string& expected) override;
};
class CRegComparerString : public CRegComparer {
public:
  using CRegComparer::CRegComparer;
  bool Compare(const std::u16string& op, const std::u16string& expected) override;
};
class CRegComparerVersion : public CRegComparer {
public:
  using CRegComparer::CRegComparer;
  bool Compare(const std::u16string& op, const std::u16string& expected) override;
};

// A version text split at "." into at most five signed numbers (missing ones 0); false when the
// text is empty ("no version"). Numbers beyond 32 bits saturate.
bool SplitVersion(const std::u16string& text, int parts[5]);
// The C runtime's wide decimal conversion: blanks, a sign, digits; saturates at the int range.
int WideToInt(const std::u16string& text);

// The shell library, loaded by name, and its SHGetFolderPathW when present.
class CShell32 {
public:
  CShell32();
  ~CShell32();
  CShell32(const CShell32&) = delete;
  CShell32& operator=(const CShell32&) = delete;
  using GetFolderPath = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
  GetFolderPath getFolderPath = nullptr;

private:
  HMODULE module_ = nullptr;
};
