// Tolerance lookups of the gear accuracy standards (spur gears: the spur validation
// analysis; bevel gears: the bevel geometry analysis) and the head angle
// coefficients of circular-tooth bevel gears of axial form II.
//
// Their values are read from the table files of GearTables.h; the layouts below fix
// how a file's sections are indexed. A value that a lookup needs and cannot find (no
// file, a refused file, a "-" cell, a letter that has no column) comes back as
// KYRCLC_UNDEFINED, with the status that the lookup gives for "no value".
//
// Bands used by the layouts:
//   m band:  0 m < 3.5,   1 3.5 ≤ m < 6.3,   2 m ≥ 6.3
//   d band:  0 d ≤ 125,   1 125 < d ≤ 400,   2 d > 400
//   δ band:  0 δ ≤ 20°,   1 20° < δ ≤ 45°,   2 δ > 45°
//   a band by a list of limits: the first limit that the value does not exceed; the
//   list's length when it exceeds them all.
#pragma once

#include "Accuracy/AccuracyGrade.h"
#include "Accuracy/GearTables.h"
#include "GearMath/GearMath.h"

// RunoutToleranceBase.txt
//   [values] 72: rows d band × m band (d band first), columns grades 4-11; µm.
extern const GearTableLayout kRunoutToleranceBaseLayout;
// ConstantChordDeviations.txt
//   [d_limits] 8: upper limits (mm) of the diameter bands 0-7; above the last, band 8.
//   [E] 207: rows mating class 0-22, columns diameter band 0-8; µm.
//   [runout_limits] 14: limits (µm) of the runout base classes 0-14.
//   [T] 120: rows runout class 0-14, columns tolerance letter "hdcbazyx"; µm.
extern const GearTableLayout kConstantChordDeviationsLayout;
// CommonNormalDeviations.txt
//   [d_limits] 8, [o1] 207: as [d_limits] and [E] above.
//   [runout_limits] 15: limits (µm) of the runout base classes 0-15.
//   [o2] 16: by runout class; µm.
//   [o3] 128, [o4] 128: rows tolerance letter "hdcbazyx", columns runout class 0-15; µm.
extern const GearTableLayout kCommonNormalDeviationsLayout;
// BevelToothThicknessTolerances.txt
//   [E_base] 27: rows m band × d band (m band first), columns δ band; µm.
//   [E_factor] 36: rows grade class 0-5, columns mating letter "HEDCBA".
//   [runout] 72: rows grades 4-11, columns m band × d band (m band first); µm.
//   [runout_limits] 14: limits (µm) of the runout classes 0-14.
//   [T] 75: rows tolerance letter "hdcba", columns runout class 0-14; µm.
extern const GearTableLayout kBevelToothThicknessTolerancesLayout;
// BevelHeadAngleCoefficients.txt
//   [z_limits_below15] 6, [z_limits_above29] 7, [z_limits_between] 8: the z_vb1
//   thresholds of the spiral angle bands β < 15°, β > 29° and 15° ≤ β ≤ 29°.
//   [K_a1] 120, [K_a2] 120: rows 0-23 (rows 0-6 β < 15°, 7-14 β > 29°, 15-23 between,
//   each band's first row plus the number of its thresholds that z_vb1 reaches),
//   columns u_vb < 1.25, < 1.6, < 2.5, < 4, else.
extern const GearTableLayout kBevelHeadAngleCoefficientsLayout;

// The grades the tolerance tables hold, spur and bevel alike: the runout and base pitch
// rows of the spur tables and the runout rows of the bevel tables run from 4 to 11.
inline constexpr int kTolerancesFirstGrade = 4;
inline constexpr int kTolerancesLastGrade = 11;

// Status of the bevel lookups when the table has no value for in-range arguments.
inline constexpr int kGearToleranceNoValue = -5;

// ---- Spur gears (GOST 1643-81) ----

// Class of the mating letter by grade 2, as the deviation tables index it; `other` is
// the class of a letter that is not one of "ABCDEH".
int MatingLetterClass(WCHAR mating, int grade2, int other);

// Runout tolerance base (µm) for grade 1 (below 4 counts as 4, above 11 as 11).
double RunoutToleranceBase(const AccuracyGrade& record, double m, double d);
// Constant chord: smallest thinning E and thickness tolerance T, mm.
void ConstantChordDeviations(double& E, double& T, const AccuracyGrade& record, double m, double d);
// Common normal: the four deviations o1 to o4, mm.
void CommonNormalDeviations(double& o1, double& o2, double& o3, double& o4, const AccuracyGrade& record, double m,
                            double d);

// ---- Bevel gears (GOST 1758-81) ----

// Smallest tooth thinning E (mm) for the pitch cone angle delta. Status 0; -1 m above
// 10 or below 1; -2 d above 800; -3 delta above 45°; -4 grade 2 outside 4-11 or a
// mating letter not allowed for it; else kGearToleranceNoValue when the table has no
// value. E is looked up whatever the status.
int BevelToothThicknessTolerances(double& E, const AccuracyGrade& record, double m, double d, double delta);
// Tooth thickness tolerance T (mm). Status 0; -1 m above 10 or below 1; -2 d above
// 800; else kGearToleranceNoValue when the table has no value.
int BevelToothThicknessTolerances(double& T, const AccuracyGrade& record, double m, double d);

// Head angle coefficients K_a1, K_a2 of axial tooth form II. True when both are
// non-zero; a table pair with a zero gives 1, 1 and false; a missing value gives
// KYRCLC_UNDEFINED twice and false.
bool BevelHeadAngleCoefficients(double& Ka1, double& Ka2, double uvb, double spiralAngle, double zvb1);
