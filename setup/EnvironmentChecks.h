// The checks that the machine fits the package: Windows version and service pack of the
// settings file, processor, Administrators membership, one setup per product, and the shutdown
// privilege before a restart.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// String ids of the checks.
constexpr UINT IDS_INTERNAL_ERROR = 142;
constexpr UINT IDS_LOG_FILE = 162;
constexpr UINT IDS_WINDOWS_TOO_OLD = 163;

bool CheckWinVersion();
// "'Windows 7' (Serviсe Pack 1)" (the "с" of "Serviсe" is Cyrillic, as the program has it).
std::u16string WindowsDisplayName(DWORD major, DWORD minor, WORD servicePackMajor, WORD servicePackMinor);
// Decimal parts only; false (invalid) on any other character or a part beyond 32 bits.
bool ParseVersionNumbers(const std::vector<std::u16string>& parts, std::vector<DWORD>& numbers);
bool IsNativeX86();
std::u16string GetPackagePlatform();
bool IsUserAdmin();
// True when another setup of the product runs (or the lock cannot be made); the handle stays
// open until the run ends.
bool AcquireSetupMutex(HANDLE& handle);
bool EnableShutdownPrivilege();
