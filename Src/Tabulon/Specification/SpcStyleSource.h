// Where the specification takes its styles from. The style folder above makes and loads them and
// hands the two routines over in a SpcStyleSource, which the frame installs when the module
// attaches and takes back when it detaches; the specification reaches styles only through
// ISpecificationStyle and these calls.
#pragma once

#include <windows.h>

#include <ISpecificationStyle.h>

// The routines of the style folder: a new style, and the named style from the document's style
// storage (null when there is none), each with one reference the caller owns.
struct SpcStyleSource {
  ISpecificationStyle* (*create)();
  ISpecificationStyle* (*load)(const WCHAR* name);
};

// Installs the source the two calls below use (null takes it back). The table is not copied: it
// must stay valid while installed.
void InstallSpcStyleSource(const SpcStyleSource* source);

// A new style with one reference, or null (also while no source is installed).
ISpecificationStyle* CallCreateSpcStyle(HINSTANCE module);
// The named style from the document's style storage with one reference, or null when there is no
// style of that name or no source is installed. The style has not been through
// ApplyHostModeDefaults.
ISpecificationStyle* CallLoadStyle(const WCHAR* name, HINSTANCE module);

// Adjusts a style to the host's mode: the drafting-standard mode turns on sorted zone lists, the
// 3D modelling host has no wiring documents and its own zone and Excel settings. False for a null
// style or when anything inside fails.
bool ApplyHostModeDefaults(ISpecificationStyle* style);
