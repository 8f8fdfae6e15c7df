// Any bytes as a PE image: the version block found lies inside the image, and its fixed version
// is read within the block.
#include <windows.h>

#include <kywin/winsys.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_win_pe_version {

KY_FUZZ_TEST_ONE_INPUT(fuzz_win_pe_version, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  const std::string_view image(reinterpret_cast<const char*>(data), size);
  std::string block;
  const DWORD error = kywin::ReadPeVersionResource(image, block);
  if (error == 0 && (block.empty() || block.size() > size))
    __builtin_trap();
  if (error != 0 && error != ERROR_BAD_EXE_FORMAT && error != ERROR_RESOURCE_DATA_NOT_FOUND &&
      error != ERROR_RESOURCE_TYPE_NOT_FOUND)
    __builtin_trap();
  DWORD high = 0, low = 0;
  (void)kywin::ReadFixedFileVersion(block, high, low);
  (void)kywin::ReadFixedFileVersion(image, high, low);
  return 0;
}

} // namespace fuzz_win_pe_version
