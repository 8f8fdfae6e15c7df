// What the two spur gear analyses (design and validation) share: the material
// parameters of the two gears, the display words of their enumerations, the default
// steel, the report texts and the rounding of measures.
#pragma once

#include "CogwiseModule.h"
#include "GearMaterial.h"
#include "KyCalculator.h"

#include <cmath>

inline constexpr UINT kGearTypeWords[] = {IDS_GEAR_TYPE_STRAIGHT, IDS_GEAR_TYPE_HELICAL, IDS_GEAR_TYPE_HERRING_BONE,
                                          IDS_GEAR_TYPE_CIRCULAR};
inline constexpr UINT kLoadingRegimeWords[] = {IDS_LOADING_HARD, IDS_LOADING_AVERAGE_EQUAL, IDS_LOADING_AVERAGE_NORMAL,
                                               IDS_LOADING_LIGHT, IDS_LOADING_VERY_LIGHT};

// The profile angle of the initial contour, 20 degrees.
inline constexpr double kSpurProfileAngle = 0.3490658503988659;
inline constexpr double kSpurPi = 3.14159265358979323846;

// The material parameters: the pinion's record holds ids 189-201 and the comment 305,
// the gear's 202-214 and 306, in the order of the record's fields.
bool IsSpurMaterialParam(int id);
// S_OK, or S_FALSE when id is no material parameter.
HRESULT GetSpurMaterialParam(const GearMaterial (&materials)[2], int id, KYRVariant* value);
HRESULT SetSpurMaterialParam(GearMaterial (&materials)[2], int id, const KYRVariant& value);
// The display word of a material enumeration (heat treatment, hardness unit,
// half-product); false for any other id.
bool SpurMaterialWord(const GearMaterial (&materials)[2], int id, KYRVariant* display);

// The built-in steel of both gears: 12Х2Н4ВА, carburized to 58 HRC.
void SetDefaultSpurMaterial(GearMaterial& material);
// Each record that the host's gear-steel table does not hold as it is becomes the
// table's first row; without a material manager, a table or rows nothing changes.
void LookUpSpurMaterials(GearMaterial (&materials)[2]);

// The report template of two string-table texts, with line feeds made CR LF.
KyrStringW SpurReportTemplate(UINT first, UINT second);
// "kyr_IsTTValid": the heat treatment warning for a module below 3.5 mm when a gear
// with its root included is hardened by high frequency current; empty otherwise.
KyrStringW SpurHeatTreatmentNote(double module, const GearMaterial (&materials)[2], const bool (&rootIncluded)[2]);

// The display form of a real that has no usable value: "Error" when it is not finite,
// "-" when it is KYRCLC_UNDEFINED. False (display untouched) for any other value.
bool SpurUnusableReal(double value, KYRVariant* display);
inline void SetDashText(KYRVariant* display) { display->SetString(LoadKyrString(IDS_VALUE_UNDEFINED)); }

// The kinematic scheme as the user counts it, from 1; a stored number without a
// successor (a stream may bring any) shows as it is.
inline LONG SchemeNumber(LONG scheme) { return scheme < 0x7FFFFFFF ? scheme + 1 : scheme; }

// A measure rounded to 0.001 mm.
inline double RoundTo0001(double x) { return std::floor(x / 0.001 + 0.5) * 0.001; }
