// The plug-in's dialog table, English (1033); other languages take these.
#include "Resources/CogwiseDialogs.h"

#include "Resources/resource.h"

#include <kywin/module.h>

// Pairs language and dialog number with the address of a template defined in the other resource
// files, so a dialog can be found by its number. The row of zeros with a null pointer ends the
// table, so new rows go above it. Nothing checks that a number and its template belong together.
KYWIN_DIALOG_TABLE = {
    {1033, IDD_SCHEME_POPUP, &kSchemePopupTemplate},
    {1033, IDD_MATERIALS, &kMaterialsTemplate},
    {1033, IDD_MATERIAL_PROPERTIES, &kMaterialPropertiesTemplate},
    {1033, IDD_CREATE_MATERIAL, &kCreateMaterialTemplate},
    {1033, IDD_BEVEL_INIT, &kBevelInitTemplate},
    {1033, IDD_SPUR_CALC, &kSpurCalcTemplate},
    {1033, IDD_BEVEL_GEOM, &kBevelGeomTemplate},
    {1033, IDD_SPUR_TEST, &kSpurTestTemplate},
    {1033, IDD_SPUR_INIT_TEST, &kSpurInitTestTemplate},
    {1033, IDD_GEARS_RESULT, &kGearsResultTemplate},
    {1033, IDD_SET_EDIT, &kSetEditTemplate},
    {1033, IDD_EDIT_PARAM, &kEditParamTemplate},
    {1033, IDD_SPUR_TABLE, &kSpurTableTemplate},
    {1033, IDD_SPUR_GEAR, &kSpurGearTemplate},
    {1033, IDD_BEVEL_GEAR, &kBevelGearTemplate},
    {1033, IDD_BEVEL_STABLE, &kBevelSTableTemplate},
    {1033, IDD_BEVEL_CTABLE, &kBevelCTableTemplate},
    {0, 0, nullptr},
};
