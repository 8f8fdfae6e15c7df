// ProductInfo: the facts of the package that setup installs. Only the two that the environment
// checks read are here yet; the Windows Installer binding reads and fills the rest.
#pragma once

#include <string>

struct ProductInfo {
  std::u16string productCode;  // the package's ProductCode (a GUID in braces); empty for a patch
  std::u16string templateText; // the summary Template, e.g. "Intel;1033"; empty for a patch
};

// The process-wide facts of the package.
ProductInfo& GetProductInfo();
