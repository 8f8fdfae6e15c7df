// Where the specification takes its styles from: the plug-in's style exports, bound without a
// library lookup, and the host-mode adjustment of a style made or loaded. The style folder above
// defines them; the specification reaches styles only through ISpecificationStyle.
#pragma once

#include <windows.h>

#include <ISpecificationStyle.h>

// A new style with one reference, or null.
ISpecificationStyle* CallCreateSpcStyle(HINSTANCE module);
// The named style from the document's style storage with one reference, or null when there is no
// style of that name. The style has not been through ApplyHostModeDefaults.
ISpecificationStyle* CallLoadStyle(const WCHAR* name, HINSTANCE module);

// Adjusts a style to the host's mode: the drafting-standard mode turns on sorted zone lists, the
// 3D modelling host has no wiring documents and its own zone and Excel settings. False for a null
// style or when anything inside fails.
bool ApplyHostModeDefaults(ISpecificationStyle* style);
