// Making styles.

#include "Style/SpcStyleExports.h"

#include "Style/SpcStyleStorage.h"
#include "Style/SpecificationStyle.h"

ISpecificationStyle* CreateSpcStyle() {
  try {
    return new CSpecificationStyle();
  } catch (...) {
    // Out of memory while the new style built its first header item: no style.
    return nullptr;
  }
}

// The binders serve code of this library, where both exports live: they call them directly and
// so never look a library up by name or load one, whatever module they are given.
ISpecificationStyle* CallCreateSpcStyle(HINSTANCE /*module*/) { return CreateSpcStyle(); }

ISpecificationStyle* CallLoadStyle(const WCHAR* name, HINSTANCE /*module*/) { return LoadStyle(name); }
