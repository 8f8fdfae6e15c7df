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
