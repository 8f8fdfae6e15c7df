// Making styles: the plug-in's export CreateSpcStyle and the two binders through which the
// plug-in's own code asks for a new or a named style.
#pragma once

#include <ISpecificationStyle.h>

// Export of the plug-in: a new empty style with one reference that the caller owns; null without
// memory.
extern "C" __declspec(dllexport) ISpecificationStyle* CreateSpcStyle();

// A new style with one reference, or null.
ISpecificationStyle* CallCreateSpcStyle(HINSTANCE module);
// The named style from the document's style storage with one reference, or null when there is no
// style of that name. The style has not been through ApplyHostModeDefaults.
ISpecificationStyle* CallLoadStyle(const WCHAR* name, HINSTANCE module);
