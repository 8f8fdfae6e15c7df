// Making styles: the plug-in's export CreateSpcStyle. With LoadStyle (SpcStyleStorage.h) it is
// the source of styles the specification is handed (SpcStyleSource.h).
#pragma once

#include "Specification/SpcStyleSource.h"

#include <ISpecificationStyle.h>

// Export of the plug-in: a new empty style with one reference that the caller owns; null without
// memory.
extern "C" __declspec(dllexport) ISpecificationStyle* CreateSpcStyle();
