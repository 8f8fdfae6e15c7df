// The ODBC installer's list of installed drivers.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#define ADO_API __attribute__((visibility("default")))

// The names of the installed drivers into lpszBuf: each ended by a NUL, the list by an empty
// name. A list longer than cbBufMax characters is cut there, without its ending. pcbBufOut
// (may be null) gets the characters written. FALSE without a buffer.
extern "C" ADO_API BOOL SQLGetInstalledDriversW(LPWSTR lpszBuf, WORD cbBufMax, WORD* pcbBufOut);

namespace kyado {

// The drivers this machine has. By default one Excel driver, whose name is
// kDefaultExcelDriver.
inline constexpr const char16_t* kDefaultExcelDriver = u"Microsoft Excel Driver (*.xls, *.xlsx, *.xlsm, *.xlsb)";
ADO_API void SetInstalledDrivers(const std::vector<std::u16string>& names);
// The list as the installer's buffer holds it, taken as it stands (a test's malformed list).
ADO_API void SetInstalledDriverBuffer(const std::u16string& buffer);
ADO_API void ResetInstalledDrivers();

} // namespace kyado
