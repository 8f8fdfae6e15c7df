// Gear math shared by the four gear calculators and the gear dialogs: hardness
// conversion, the involute, the standard series, and the factors of the contact
// and bending strength analyses with their tables. Every function is pure.
//
// Units: angles in radians, lengths in mm, stresses in MPa. Hardness units: 0 HRC,
// 1 HB, 2 HV. Heat treatments: 0 normalizing, 1 martempering, 2 volume hardening,
// 3 carburizing, 4 nitriding, 5 nitriding-carburizing, 6 hardening by high
// frequency current. Loading regimes 0 (hard) to 4 (very light).
//
// A table index that an argument cannot reach (a regime, scheme or grade outside its
// table) gives NaN, so that the calculation's final check of its results reports the
// input as incorrect instead of reading past a table.
#pragma once

#include <KyrString.h>

#include <kycalcundefined.h>

#include <array>
#include <utility>

// ---- Hardness ----
double HrcToHb(double h);
double HrcToHv(double h);
double HvToHrc(double h);
double HvToHb(double h);
double HbToHrc(double h);
double HbToHv(double h);
// From unit `unit` to the target unit; a value already in the target unit, or a unit
// code outside 0-2, comes back unchanged.
double HardnessToHrc(double h, int unit);
double HardnessToHv(double h, int unit);
double HardnessToHb(double h, int unit);

// ---- Involute ----
double Involute(double angle); // tan(angle) - angle
// The angle in (-pi/2, pi/2) whose involute is x, by Newton's method from pi/4 kept
// inside that interval. NaN for an x that is not finite, or when the iteration does
// not converge within its step limit (|x| beyond about 1e4, where the angle cannot be
// resolved to the tolerance).
double InverseInvolute(double x);
// Degrees, minutes and seconds ("30°30'", "12°5'30\"", "-10°15'"); decimals gives the
// places of the seconds (0 to 9). "Error" for an angle that is not finite or whose
// degrees do not fit an int.
void FormatAngleDMS(KyrStringW& out, double angle, int decimals);

// ---- Standard series ----
inline constexpr std::array<double, 21> kStandardModules = {1,  1.25, 1.5, 2,  2.5, 3,  4,  5,  6,  8,  10,
                                                            12, 16,   20,  25, 32,  40, 50, 60, 80, 100};
inline constexpr std::array<double, 36> kCutterPointWidths = {
    0.2, 0.25, 0.32, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.1, 1.3, 1.4, 1.6, 1.8, 2.0, 2.2, 2.6,
    2.8, 3.2,  3.6,  4.0, 4.6, 5.2, 6.0, 6.5, 7.0, 8.0, 9.0, 10,  12,  13,  14,  16,  18,  20};
inline constexpr std::array<double, 40> kMeasuringRollerDiameters = {
    1.302, 1.441, 1.553,  1.591, 1.732,  1.833,  2.02,   2.071,  2.217,  2.311,  2.595,  2.866, 3.106, 3.177,
    3.287, 3.31,  3.468,  3.58,  3.666,  4.091,  4.141,  4.211,  4.4,    4.773,  5.176,  5.493, 6.212, 6.585,
    8.282, 8.767, 10.353, 10.95, 12.423, 13.133, 16.565, 17.362, 20.706, 21.863, 24.287, 26.231};

// The nearest standard module: 1 up to 1, 100 from 100; halfway takes the larger.
double NearestStandardModule(double m);
// The nearest cutter point width: 0.2 below 0.2, 20 above 20; halfway takes the smaller.
double NearestCutterPointWidth(double w);
// Index 0-39 of the nearest measuring roller diameter; halfway takes the larger.
int NearestRollerIndex(double d);

// ---- Strength factors (one gear unless said otherwise) ----
double ContactEnduranceLimitBase(int treatment, double h, int unit);
double ContactLoadFactorMuH(int regime);
// q_F equal to 6 takes the first row, any other value the second.
double BendingLoadFactorMuF(int regime, double qF);
double BendingCurveExponent(int treatment, bool grindingNotOne);
bool IsHomogeneousStructure(int treatment, double m);
// Z_N: within 0.75 to 2.6 for any positive cycle numbers.
double ContactDurabilityFactor(double NHlim, double NHE, bool homogeneous);
// Y_N: at least 1 for any positive cycle numbers.
double BendingDurabilityFactor(double qF, double NFlim, double NFE);
double AllowableContactStress(bool helical, double sigma1, double sigma2);
double BevelAllowableContactStress(bool nonStraight, double sigma1, double sigma2);
double LoadConcentrationFactor(int scheme, double psi, double HV1, double HV2);
// (first, second) recommended face width ratio psi_bd of the scheme.
std::pair<double, double> RecommendedWidthRatio(int scheme, double HV1, double HV2);
int SpurAccuracyBySpeed(bool helical, double v);
int BevelAccuracyBySpeed(bool nonStraight, double v);
double ToothErrorFactor(bool helical, bool modified, double HV1, double HV2);
double AccuracyFactorG0(double m, double grade);
double MaxSpecificDynamicForce(double m, double grade);
// Base pitch deviation limit in µm; grades 4 to 11.
double PitchDeviationLimit(double d, double m, double grade);
double ToothLoadDistributionFactor(double grade, double v, bool helical);
double HalfProductFactor(int halfProduct);
double ReverseLoadFactor(bool reverse, int treatment, double HRC, double T, double YN, double TR, double YNR);
double StressGradientFactor(int treatment, bool rootIncluded, double m, double x, double z, double HRC, double sigmaT);
// Whether StressGradientFactor with these arguments reads sigmaT: only one of its formulas does,
// so a yield stress without a meaning matters only there.
bool StressGradientReadsYieldStress(int treatment, bool rootIncluded, double m, double x, double z, double HRC);
double RootRoughnessFactor(int treatment, bool polished, bool rootIncluded);
double MaxAllowableContactStress(int treatment, double HRC, double sigmaT);
double PeakGrindingFactor(int treatment, double Yg, bool finished, double m);

// ---- Bevel factors (gear type 0 straight teeth, 3 circular teeth) ----
// bearing 1 is a roller bearing, any other value a ball bearing.
double BevelLoadConcentrationFactor(double psi, int gearType, int scheme, int bearing, double HV1, double HV2);
double BevelBendingConcentrationFactor(double psi, int gearType, int scheme, int bearing, double HV1, double HV2);
double BevelContactStrengthFactor(bool nonStraight, double u, double HV1, double HV2);
double BevelBendingStrengthFactor(bool nonStraight, double u, double HV1, double HV2);
double BevelThicknessChangeCoefficient(int gearType, double u, double spiralAngle, bool reducing);
// The least number of gear teeth for a pinion of z1 teeth; 0 when there is none.
int BevelMinGearTeeth(bool nonStraight, double z1, double spiralAngle);
