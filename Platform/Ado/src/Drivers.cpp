// The ODBC installer's driver list, set by tests; by default one Excel driver.
#include <odbcinst.h>

#include <algorithm>
#include <mutex>

namespace {

std::mutex gDriverMutex;

std::u16string DefaultBuffer() {
  std::u16string buffer(kyado::kDefaultExcelDriver);
  buffer += u'\0';
  buffer += u'\0';
  return buffer;
}

std::u16string& Buffer() {
  static std::u16string buffer = DefaultBuffer();
  return buffer;
}

} // namespace

extern "C" BOOL SQLGetInstalledDriversW(LPWSTR lpszBuf, WORD cbBufMax, WORD* pcbBufOut) {
  if (!lpszBuf || cbBufMax == 0)
    return FALSE;
  std::lock_guard lock(gDriverMutex);
  const std::u16string& buffer = Buffer();
  const size_t n = std::min<size_t>(buffer.size(), cbBufMax);
  std::copy(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n), lpszBuf);
  if (pcbBufOut)
    *pcbBufOut = static_cast<WORD>(n);
  return TRUE;
}

namespace kyado {

void SetInstalledDrivers(const std::vector<std::u16string>& names) {
  std::u16string buffer;
  for (const std::u16string& name : names) {
    buffer += name;
    buffer += u'\0';
  }
  buffer += u'\0';
  SetInstalledDriverBuffer(buffer);
}

void SetInstalledDriverBuffer(const std::u16string& buffer) {
  std::lock_guard lock(gDriverMutex);
  Buffer() = buffer;
}

void ResetInstalledDrivers() { SetInstalledDriverBuffer(DefaultBuffer()); }

// Whether the driver is in the list (read up to its end or the first empty name).
bool IsDriverInstalled(const std::u16string& name) {
  std::lock_guard lock(gDriverMutex);
  const std::u16string& buffer = Buffer();
  size_t at = 0;
  while (at < buffer.size()) {
    const size_t end = std::min(buffer.find(u'\0', at), buffer.size());
    if (end == at)
      return false;
    if (buffer.compare(at, end - at, name) == 0)
      return true;
    at = end + 1;
  }
  return false;
}

} // namespace kyado
