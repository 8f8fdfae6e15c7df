// Making styles.

#include "Style/SpcStyleExports.h"

#include "Style/SpecificationStyle.h"

ISpecificationStyle* CreateSpcStyle() {
  try {
    return new CSpecificationStyle();
  } catch (...) {
    // Out of memory while the new style built its first header item: no style.
    return nullptr;
  }
}

ISpecificationStyle* CallCreateSpcStyle(HINSTANCE /*module*/) { return CreateSpcStyle(); }

// Named styles are kept in the host database; this plug-in does not read that storage yet, so no
// name finds a stored style and callers build the defaults.
ISpecificationStyle* CallLoadStyle(const WCHAR* /*name*/, HINSTANCE /*module*/) { return nullptr; }
