// Making styles: the plug-in's export CreateSpcStyle, and the two binders through which the
// plug-in's own code asks for a new or a named style (declared with the specification).
#pragma once

#include "Specification/SpcStyleSource.h"

#include <ISpecificationStyle.h>

// Export of the plug-in: a new empty style with one reference that the caller owns; null without
// memory.
extern "C" __declspec(dllexport) ISpecificationStyle* CreateSpcStyle();
