// Any bytes as a Windows Installer package: setup's reading answers yes or no, the texts it
// keeps fit their buffers, and the installed-product test stays within its answers.
#include "MsiBinding.h"
#include "ProductInfo.h"

#include <kywin/machine.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_msi_package {

namespace {

// A machine of this process's own (no products file: nothing is installed), made once; the
// package goes there, rewritten for each input.
const std::string& PackagePath() {
  static const std::string path = [] {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kyfuzz-msi-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    kywin::SetMachineFolder(folder.string());
    return (folder / "package.msi").string();
  }();
  return path;
}

void WritePackage(const uint8_t* data, size_t size) {
  const int fd = open(PackagePath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0)
    __builtin_trap();
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n <= 0)
      __builtin_trap();
    data += n;
    size -= static_cast<size_t>(n);
  }
  close(fd);
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_msi_package, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  WritePackage(data, size);
  const std::u16string path = std::filesystem::path(PackagePath()).u16string();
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

} // namespace fuzz_msi_package
