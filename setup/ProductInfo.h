// ProductInfo: the facts of the package that setup installs, read by the Windows Installer
// binding from the package's Property table and summary information.
#pragma once

#include <string>

struct ProductInfo {
  std::u16string productCode;  // the package's ProductCode (a GUID in braces); empty for a patch
  std::u16string templateText; // the summary Template, e.g. "Intel;1033"; empty for a patch
  std::u16string productName;
  std::u16string productNameLangNeutral; // may be missing from the package: empty
  std::u16string productVersion;
  std::u16string productLanguage;
};

// The process-wide facts of the package.
ProductInfo& GetProductInfo();
