// Any bytes as a Windows Installer package: setup's reading answers yes or no, the texts it
// keeps fit their buffers, and the installed-product test stays within its answers.
#include "MsiBinding.h"
#include "ProductInfo.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzHost.h"

// libmsi, refusing some malformed packages in libmsi_database_new, does not free two strings it
// converted from the package's code page; nothing of ours holds them, so nothing of ours can free
// them. The suppression names the conversion, which only libmsi calls here. Leaks are unwound in
// full, as glib keeps no frame pointers: a fast unwind stops at g_malloc, above the conversion.
extern "C" const char* __lsan_default_suppressions() { return "leak:g_convert_with_iconv\n"; }
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const kyfuzz::HostRecordsClear clearRecords;
  static const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("kyfuzz-msi-" + std::to_string(getpid()) + ".msi");
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const std::u16string path(file.u16string());
  GetProductInfo() = ProductInfo{};
  (void)ReadMsiProperties(path);
  const ProductInfo& info = GetProductInfo();
  if (info.templateText.size() > 127 || info.productName.size() > 259 || info.productCode.size() > 259)
    __builtin_trap();
  bool advertised = false;
  int relation = 5;
  if (QueryInstalledProduct(path, advertised, relation) && (relation < -1 || relation > 1))
    __builtin_trap();
  return 0;
}
