#include "GearMath/GearMath.h"

#include <cmath>
#include <limits>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kHalfPi = kPi / 2;
constexpr double kDegree = kPi / 180;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Distances to two neighbours of a series that differ by less than this are a tie,
// so that a value written halfway in decimals (0.225 between 0.2 and 0.25) takes the
// side the series' rule names whatever its binary rounding.
constexpr double kTieTolerance = 1e-9;

// Cubic c3 x³ + c2 x² + c1 x + c0 with its coefficients in that order.
double Cubic(const double (&c)[4], double x) { return ((c[0] * x + c[1]) * x + c[2]) * x + c[3]; }

// Index of the nearest value of an ascending series; ties go up or down by the series' rule.
template <size_t N> int NearestIndex(const std::array<double, N>& series, double value, bool tieTakesLarger) {
  if (value <= series[0])
    return 0;
  if (value >= series[N - 1])
    return static_cast<int>(N - 1);
  size_t upper = 1;
  while (series[upper] < value)
    ++upper;
  const double below = value - series[upper - 1];
  const double above = series[upper] - value;
  if (std::fabs(below - above) <= kTieTolerance)
    return static_cast<int>(tieTakesLarger ? upper : upper - 1);
  return static_cast<int>(below < above ? upper - 1 : upper);
}

// Integer part of a grade as a table column, or -1 when it is not a number.
int GradeIndex(double grade, int first, int last) {
  if (std::isnan(grade))
    return -1;
  const double whole = std::trunc(grade);
  if (whole < first)
    return first;
  if (whole > last)
    return last;
  return static_cast<int>(whole);
}

bool BothAbove350(double HV1, double HV2) { return HV1 > 350 && HV2 > 350; }

// ---- Tables ----

constexpr double kMuH[5] = {0.5, 0.25, 0.18, 0.125, 0.063};
constexpr double kMuF[2][5] = {{0.3, 0.143, 0.065, 0.038, 0.013}, {0.2, 0.1, 0.063, 0.016, 0.004}};

// Rows: not both above 350 HV, both above. Columns: straight, straight modified, helical.
constexpr double kToothError[2][3] = {{0.06, 0.04, 0.02}, {0.14, 0.10, 0.04}};

// Rows: module band m < 3.55, 3.55 to 10, above 10. Columns: grades 5 to 10.
constexpr double kG0[3][6] = {
    {2.8, 3.8, 4.7, 5.6, 7.3, 10.0}, {3.1, 4.2, 5.3, 6.1, 8.2, 11.0}, {3.7, 4.8, 6.4, 7.3, 10.0, 13.5}};
constexpr double kMaxDynamicForce[3][6] = {
    {85, 160, 240, 380, 700, 1200}, {105, 194, 310, 410, 880, 1500}, {150, 250, 450, 590, 1050, 1800}};

// K_Ha = v·A + B by grade class 0 to 5.
constexpr double kKHa[6][2] = {{0.001, 0.996}, {0.00256, 1.0}, {0.005, 1.02},
                               {0.008, 1.052}, {0.012, 1.1},   {0.017, 1.165}};

// Base pitch deviation limits in µm. Rows: d ≤ 125, 125 < d ≤ 400, d > 400, each with
// m < 3.5, 3.5 ≤ m < 6.3, m ≥ 6.3. Columns: grades 4 to 11.
constexpr double kPitchDeviation[9][8] = {
    {4, 6, 10, 14, 20, 28, 40, 56},   {5, 8, 13, 18, 25, 36, 50, 71},   {5.5, 10, 14, 20, 28, 40, 56, 80},
    {4.5, 7, 11, 16, 22, 32, 45, 63}, {5.5, 9, 14, 20, 28, 40, 56, 80}, {6, 10, 16, 22, 32, 45, 63, 90},
    {5, 8, 13, 18, 25, 36, 50, 71},   {5.5, 9, 14, 20, 28, 40, 56, 80}, {7, 11, 18, 25, 36, 50, 71, 100}};

// psi_bd by scheme 0 to 8: [hardness set][first, second][scheme]; set 0 when either
// gear is below 350 HV, set 1 when both are at least 350 HV.
constexpr double kWidthRatio[2][2][9] = {
    {{0.55, 0.6, 0.9, 0.8, 0.8, 1.1, 0.25, 1.0, 1.1}, {0.7, 0.8, 1.025, 1.25, 1.25, 1.6, 1.25, 1.6, 1.6}},
    {{0.4, 0.45, 0.65, 0.55, 0.6, 0.8, 0.25, 0.7, 0.8}, {0.55, 0.55, 0.8, 0.8, 0.8, 1.0, 1.0, 0.8, 1.0}}};

// Spur K_Hbeta cubics (c3, c2, c1, c0) by scheme: set 0 when either gear is at most
// 350 HV, set 1 when both are above.
constexpr double kSpurKHbeta[2][9][4] = {{{0.1010703, 0.1036486, 0.3990022, 1.0002255},
                                          {0.0201745, 0.0990103, 0.2532484, 0.9999292},
                                          {0.0109606, 0.0203315, 0.123492, 0.9993332},
                                          {0.0149357, 0.0018677, 0.0587402, 1.0000066},
                                          {0.0109606, 0.0203315, 0.123492, 0.9993332},
                                          {0.0146911, -0.0179335, 0.0364357, 0.9992738},
                                          {0.0149357, 0.0018677, 0.0587402, 1.0000066},
                                          {0.0181097, -0.005069, 0.0876017, 0.999841},
                                          {0.0028695, 0.0251805, 0.0231131, 1.0003431}},
                                         {{0, 0, 1.1111111, 1.0},
                                          {0.3209718, 0.3462574, 0.4107682, 1.0002761},
                                          {-0.023421, 0.165837, 0.2404394, 0.9992628},
                                          {-0.0400707, 0.1750278, 0.0573566, 1.0002366},
                                          {-0.023421, 0.165837, 0.2404394, 0.9992628},
                                          {0.0086531, 0.0434957, 0.0083341, 0.9998402},
                                          {-0.0400707, 0.1750278, 0.0573566, 1.0002366},
                                          {-0.0035273, 0.1170966, 0.1609764, 0.9997154},
                                          {-0.0060269, 0.097581, 0.0252749, 0.9999549}}};

constexpr double kBevelKHbeta[6][4] = {
    {-0.6481481, 0.8789683, 0.6626323, 1.0001587}, {-0.2119883, 0.4066416, 0.3474206, 1.0005263},
    {0.0328283, 0.0522727, 0.1539899, 1.0006364},  {-0.1287879, 0.3108225, 0.334881, 1.0003939},
    {-0.0530417, 0.1842315, 0.1576009, 1.0022756}, {-0.0042278, 0.0535171, 0.0673315, 1.000429}};

constexpr double kBevelKFbeta[12][4] = {
    {0.0138889, 0.1928571, 0.6550992, 0.9991667},  {-0.0107257, 0.1312953, 0.3460379, 0.999238},
    {-0.0399241, 0.1516728, 0.071924, 1.001273},   {0.0580808, 0.0467532, 0.3332937, 0.9993485},
    {-0.0429293, 0.1159091, 0.1527778, 0.9999091}, {0.0269094, 0.0159845, 0.0473145, 1.0000976},
    {0.1388889, 0.5297619, 1.1742063, 1.0008333},  {0.0816498, 0.1181457, 0.6844901, 0.9978889},
    {-0.0463915, 0.2206157, 0.1820613, 1.0012361}, {0, 0.125, 0.6334524, 0.9971667},
    {0.1069024, 0.0310245, 0.3382528, 0.9984949},  {-0.0444947, 0.1730426, 0.0559187, 1.0007884}};

} // namespace

// ---- Hardness ----

double HrcToHb(double h) { return ((0.00021945085 * h + 0.0127655) * h + 8.4828542) * h + 0.5666733; }
double HrcToHv(double h) { return ((0.0032022 * h - 0.1742675) * h + 11.462433) * h - 0.9952241; }
double HvToHrc(double h) { return ((1.4613406e-8 * h - 8.062854e-5) * h + 0.1328943) * h - 0.3066936; }
double HvToHb(double h) { return ((-4.4063365e-8 * h - 0.00038752319) * h + 1.1228112) * h - 1.5445227; }
double HbToHrc(double h) { return ((3.0230039e-9 * h - 3.5291608e-5) * h + 0.1198371) * h - 0.0814382; }
double HbToHv(double h) { return ((1.8947984e-6 * h - 0.00092865265) * h + 1.118381) * h - 0.5889094; }

double HardnessToHrc(double h, int unit) {
  switch (unit) {
  case 1: return HbToHrc(h);
  case 2: return HvToHrc(h);
  default: return h;
  }
}

double HardnessToHv(double h, int unit) {
  switch (unit) {
  case 0: return HrcToHv(h);
  case 1: return HbToHv(h);
  default: return h;
  }
}

double HardnessToHb(double h, int unit) {
  switch (unit) {
  case 0: return HrcToHb(h);
  case 2: return HvToHb(h);
  default: return h;
  }
}

// ---- Involute ----

double Involute(double angle) { return std::tan(angle) - angle; }

double InverseInvolute(double x) {
  if (!std::isfinite(x))
    return kNaN;
  // The involute is odd with a triple zero at 0, where Newton's method only creeps.
  if (x == 0)
    return 0;
  // The root lies in (-pi/2, pi/2), where the involute rises monotonically. A Newton
  // step that leaves the bracket of the root would land on another branch of tan, so
  // the bracket's middle is taken instead.
  constexpr int kMaxSteps = 100;
  double lower = -kHalfPi;
  double upper = kHalfPi;
  double angle = kPi / 4;
  for (int step = 0; step < kMaxSteps; ++step) {
    const double residual = Involute(angle) - x;
    if (residual == 0)
      return angle;
    const double slope = std::tan(angle) * std::tan(angle);
    const double change = residual / slope;
    // The residual tolerance alone leaves up to 1e-7 rad of error at small angles,
    // so the iteration also runs until the step has become negligible.
    if (std::fabs(residual) <= 1e-8 && std::fabs(change) <= 1e-12) {
      const double last = angle - change;
      return last > lower && last < upper ? last : angle;
    }
    if (residual > 0)
      upper = angle;
    else
      lower = angle;
    const double next = angle - change;
    angle = next > lower && next < upper ? next : 0.5 * (lower + upper);
  }
  return kNaN;
}

void FormatAngleDMS(KyrStringW& out, double angle, int decimals) {
  out.Empty();
  double degrees = angle * 180 / kPi;
  if (!std::isfinite(degrees) || std::fabs(degrees) >= 2147483648.0) {
    out = u"Error";
    return;
  }
  if (decimals < 0)
    decimals = 0;
  if (decimals > 9)
    decimals = 9;
  if (degrees < 0) {
    out += u'-';
    degrees = -degrees;
  }
  const double scale = std::pow(10.0, decimals);
  double limit = 1.0 / 3600;
  if (decimals != 0)
    limit /= scale;

  KyrStringW field;
  const double wholeDegrees = std::floor(degrees);
  field.Format(u"%d\u00B0", static_cast<int>(wholeDegrees));
  out += field;
  const double degreeFraction = degrees - wholeDegrees;
  if (degreeFraction <= limit)
    return;
  const double minutes = degreeFraction * 60;
  const double wholeMinutes = std::floor(minutes);
  field.Format(u"%d'", static_cast<int>(wholeMinutes));
  out += field;
  const double minuteFraction = minutes - wholeMinutes;
  if (minuteFraction / 60 <= limit)
    return;
  const double seconds = minuteFraction * 60;
  const double wholeSeconds = std::floor(seconds);
  field.Format(u"%d", static_cast<int>(wholeSeconds));
  out += field;
  const double secondFraction = seconds - wholeSeconds;
  if (decimals != 0 && secondFraction / 3600 > limit) {
    field.Format(u".%d", static_cast<int>(std::floor(scale * secondFraction)));
    out += field;
  }
  out += u'"';
}

// ---- Standard series ----

double NearestStandardModule(double m) {
  if (std::isnan(m))
    return kNaN;
  return kStandardModules[NearestIndex(kStandardModules, m, true)];
}

double NearestCutterPointWidth(double w) {
  if (std::isnan(w))
    return kNaN;
  return kCutterPointWidths[NearestIndex(kCutterPointWidths, w, false)];
}

int NearestRollerIndex(double d) {
  // A diameter that is not a number has no nearest roller; the first one stands in.
  if (std::isnan(d))
    return 0;
  return NearestIndex(kMeasuringRollerDiameters, d, true);
}

// ---- Strength factors ----

double ContactEnduranceLimitBase(int treatment, double h, int unit) {
  switch (treatment) {
  case 0:
  case 1: return 2 * HardnessToHb(h, unit) + 70;
  case 2:
  case 6: return 17 * HardnessToHrc(h, unit) + 200;
  case 3:
  case 5: return 23 * HardnessToHrc(h, unit);
  default: return 1050;
  }
}

double ContactLoadFactorMuH(int regime) {
  if (regime < 0 || regime > 4)
    return kNaN;
  return kMuH[regime];
}

double BendingLoadFactorMuF(int regime, double qF) {
  if (regime < 0 || regime > 4)
    return kNaN;
  return kMuF[qF == 6 ? 0 : 1][regime];
}

double BendingCurveExponent(int treatment, bool grindingNotOne) {
  if (treatment == 6)
    return 9;
  if (treatment >= 3 && treatment <= 5 && !grindingNotOne)
    return 9;
  return 6;
}

bool IsHomogeneousStructure(int treatment, double m) {
  if (treatment >= 0 && treatment <= 2)
    return true;
  if (treatment == 6)
    return m < 4 && m != -1;
  return false;
}

double ContactDurabilityFactor(double NHlim, double NHE, bool homogeneous) {
  const double ratio = NHlim / NHE;
  if (NHE <= NHlim) {
    double z = std::pow(ratio, 0.166667);
    const double cap = homogeneous ? 2.6 : 1.8;
    if (z > cap)
      z = cap;
    return z;
  }
  double z = std::pow(ratio, 0.05);
  if (z < 0.75)
    z = 0.75;
  return z;
}

double BendingDurabilityFactor(double qF, double NFlim, double NFE) {
  double y = std::pow(NFlim / NFE, 1 / qF);
  const double cap = qF == 6 ? 4 : 2.5;
  if (y > cap)
    y = cap;
  if (y < 1)
    y = 1;
  return y;
}

namespace {

double AllowableContact(bool oblique, double sigma1, double sigma2, double factor) {
  const double s = sigma1 < sigma2 ? sigma1 : sigma2;
  if (!oblique)
    return s;
  const double t = 0.45 * (sigma1 + sigma2);
  if (s > t)
    return s;
  const double high = factor * s;
  return t < high ? t : high;
}

} // namespace

double AllowableContactStress(bool helical, double sigma1, double sigma2) {
  return AllowableContact(helical, sigma1, sigma2, 1.25);
}

double BevelAllowableContactStress(bool nonStraight, double sigma1, double sigma2) {
  return AllowableContact(nonStraight, sigma1, sigma2, 1.15);
}

double LoadConcentrationFactor(int scheme, double psi, double HV1, double HV2) {
  if (scheme < 0 || scheme > 8)
    return kNaN;
  const int set = (HV1 <= 350 || HV2 <= 350) ? 0 : 1;
  return Cubic(kSpurKHbeta[set][scheme], psi);
}

std::pair<double, double> RecommendedWidthRatio(int scheme, double HV1, double HV2) {
  if (scheme < 0 || scheme > 8)
    return {kNaN, kNaN};
  const int set = (HV1 < 350 || HV2 < 350) ? 0 : 1;
  return {kWidthRatio[set][0][scheme], kWidthRatio[set][1][scheme]};
}

int SpurAccuracyBySpeed(bool helical, double v) {
  if (helical) {
    if (v < 5)
      return 9;
    if (v < 10)
      return 8;
    if (v < 20)
      return 7;
    if (v < 30)
      return 6;
    return 5;
  }
  if (v < 3)
    return 9;
  if (v < 6)
    return 8;
  if (v < 12)
    return 7;
  if (v < 20)
    return 6;
  return 5;
}

int BevelAccuracyBySpeed(bool nonStraight, double v) {
  if (nonStraight) {
    if (v > 16)
      return 6;
    if (v > 8)
      return 7;
    if (v > 4)
      return 8;
    return 9;
  }
  if (v > 10)
    return 6;
  if (v > 5)
    return 7;
  if (v > 2)
    return 8;
  return 9;
}

double ToothErrorFactor(bool helical, bool modified, double HV1, double HV2) {
  const int column = helical ? 2 : (modified ? 1 : 0);
  return kToothError[BothAbove350(HV1, HV2) ? 1 : 0][column];
}

namespace {

int DynamicModuleBand(double m) {
  if (m < 3.55)
    return 0;
  if (m <= 10)
    return 1;
  return 2;
}

double DynamicTable(const double (&table)[3][6], double m, double grade) {
  const int g = GradeIndex(grade, 5, 10);
  if (g < 0)
    return kNaN;
  return table[DynamicModuleBand(m)][g - 5];
}

} // namespace

double AccuracyFactorG0(double m, double grade) { return DynamicTable(kG0, m, grade); }

double MaxSpecificDynamicForce(double m, double grade) { return DynamicTable(kMaxDynamicForce, m, grade); }

double PitchDeviationLimit(double d, double m, double grade) {
  if (std::isnan(grade))
    return kNaN;
  const double whole = std::trunc(grade);
  if (whole < 4 || whole > 11)
    return kNaN;
  const int dBand = d <= 125 ? 0 : (d <= 400 ? 1 : 2);
  const int mBand = m < 3.5 ? 0 : (m < 6.3 ? 1 : 2);
  return kPitchDeviation[dBand * 3 + mBand][static_cast<int>(whole) - 4];
}

double ToothLoadDistributionFactor(double grade, double v, bool helical) {
  if (!helical)
    return 1;
  int line;
  if (grade >= 10)
    line = 5;
  else if (grade <= 5)
    line = 0;
  else if (std::isnan(grade))
    return kNaN;
  else
    line = static_cast<int>(std::trunc(grade)) - 5;
  return v * kKHa[line][0] + kKHa[line][1];
}

double HalfProductFactor(int halfProduct) {
  if (halfProduct == 2)
    return 0.9;
  if (halfProduct == 3)
    return 0.8;
  return 1;
}

double ReverseLoadFactor(bool reverse, int treatment, double HRC, double T, double YN, double TR, double YNR) {
  if (!reverse || TR <= 0.6 * T)
    return 1;
  double gamma;
  if (treatment == 4)
    gamma = 0.1;
  else if (HRC > 45)
    gamma = 0.25;
  else if (HrcToHv(HRC) >= 350)
    gamma = 0.3;
  else
    gamma = 0.35;
  const double a = T / YN;
  const double b = TR / YNR;
  const double low = a < b ? a : b;
  const double high = a < b ? b : a;
  return 1 - gamma * low / high;
}

namespace {

// The relative stress gradient of the stress gradient factor, and which of its formulas the
// arguments choose: one decision for the factor and for whether it reads the yield stress.
enum class GradientFormula { kSmallGradient, kHardSurface, kYieldStress, kCaseHardened };
double StressGradient(double m, double x, double z) {
  return m * (x * (0.036 * x - 0.071 + (6.03 * x - 10.34) / z) + 4.32 / z + 0.417);
}
GradientFormula StressGradientFormula(int treatment, bool rootIncluded, double m, double g, double HRC) {
  if (g <= 7)
    return GradientFormula::kSmallGradient;
  const bool homogeneous = IsHomogeneousStructure(treatment, m);
  if (treatment != 3 && treatment != 5 && (homogeneous || !rootIncluded)) {
    if (HrcToHv(HRC) > 350 && (homogeneous || rootIncluded))
      return GradientFormula::kHardSurface;
    return GradientFormula::kYieldStress;
  }
  return GradientFormula::kCaseHardened;
}

} // namespace

double StressGradientFactor(int treatment, bool rootIncluded, double m, double x, double z, double HRC, double sigmaT) {
  const double g = StressGradient(m, x, z);
  const double r = 2.3 / g;
  switch (StressGradientFormula(treatment, rootIncluded, m, g, HRC)) {
  case GradientFormula::kSmallGradient:
  case GradientFormula::kHardSurface: return 1.082 - 0.172 * std::log10(m);
  case GradientFormula::kYieldStress:
    return (1 + std::pow(r, 0.55) * std::pow(10.0, -(sigmaT / 875 + 0.47))) * (1 - 0.07 * std::log10(m));
  case GradientFormula::kCaseHardened: break;
  }
  return (1 + std::pow(r, 0.55) * std::pow(10.0, -0.72)) * 0.84;
}

bool StressGradientReadsYieldStress(int treatment, bool rootIncluded, double m, double x, double z, double HRC) {
  return StressGradientFormula(treatment, rootIncluded, m, StressGradient(m, x, z), HRC) ==
         GradientFormula::kYieldStress;
}

double RootRoughnessFactor(int treatment, bool polished, bool rootIncluded) {
  if (!polished)
    return 1;
  if (treatment >= 3 && treatment <= 5)
    return 1.05;
  if (treatment == 6 && rootIncluded)
    return 1.05;
  return 1.2;
}

double MaxAllowableContactStress(int treatment, double HRC, double sigmaT) {
  if (treatment >= 0 && treatment <= 2)
    return 2.8 * sigmaT;
  if (treatment == 4)
    return 3 * HrcToHv(HRC);
  return 44 * HRC;
}

double PeakGrindingFactor(int treatment, double Yg, bool finished, double m) {
  if (Yg == 1)
    return 1;
  if (treatment == 3)
    return finished ? 1.05 : 1;
  if (treatment == 5)
    return finished ? 0.95 : 0.9;
  if (IsHomogeneousStructure(treatment, m))
    return finished ? 1.1 : 0.95;
  return 1;
}

// ---- Bevel factors ----

double BevelLoadConcentrationFactor(double psi, int gearType, int scheme, int bearing, double HV1, double HV2) {
  if (BothAbove350(HV1, HV2)) {
    int row = (scheme == 4 || scheme == 5) ? 5 : (bearing == 1 ? 4 : 3);
    if (gearType == 0)
      row -= 3;
    return Cubic(kBevelKHbeta[row], psi);
  }
  if (gearType == 3)
    return 1;
  if (scheme >= 1 && scheme <= 3) {
    if (bearing == 1)
      return 1.0000596 + 0.17425 * psi + 0.0659529 * psi * psi - 0.0063971 * psi * psi * psi;
    return 1.0001412 + 0.3173177 * psi + 0.0735477 * psi * psi + 0.0651215 * psi * psi * psi;
  }
  if (scheme == 4 || scheme == 5)
    return 0.9998333 + 0.0416865 * psi + 0.0619048 * psi * psi - 0.0034722 * psi * psi * psi;
  return 1;
}

double BevelBendingConcentrationFactor(double psi, int gearType, int scheme, int bearing, double HV1, double HV2) {
  int row = BothAbove350(HV1, HV2) ? 6 : 0;
  if (gearType == 3)
    row += 3;
  if (scheme == 4 || scheme == 5)
    row += 2;
  else if (bearing == 1)
    row += 1;
  return Cubic(kBevelKFbeta[row], psi);
}

namespace {

double BevelStrengthFactor(bool nonStraight, double u, double HV1, double HV2, const double (&lines)[3][2]) {
  if (!nonStraight)
    return 0.85;
  int line;
  if (HV1 <= 350 && HV2 <= 350)
    line = 0;
  else if (HvToHrc(HV1) >= 45 && HV2 <= 350)
    line = 1;
  else
    line = 2;
  return lines[line][0] + lines[line][1] * u;
}

} // namespace

double BevelContactStrengthFactor(bool nonStraight, double u, double HV1, double HV2) {
  static constexpr double kLines[3][2] = {{1.22, 0.21}, {1.13, 0.13}, {0.81, 0.15}};
  return BevelStrengthFactor(nonStraight, u, HV1, HV2, kLines);
}

double BevelBendingStrengthFactor(bool nonStraight, double u, double HV1, double HV2) {
  static constexpr double kLines[3][2] = {{0.94, 0.08}, {0.85, 0.043}, {0.65, 0.11}};
  return BevelStrengthFactor(nonStraight, u, HV1, HV2, kLines);
}

double BevelThicknessChangeCoefficient(int gearType, double u, double spiralAngle, bool reducing) {
  if (u < 2.5)
    return 0;
  if (!reducing && (gearType == 3 || (gearType == 0 && u > 3.15)))
    return 0;
  const double w = u - 2.5;
  if (gearType == 0 || spiralAngle <= 15 * kDegree)
    return 0.03 + 0.008 * w;
  if (spiralAngle <= 29 * kDegree)
    return 0.07 + 0.01 * w;
  if (spiralAngle <= 40 * kDegree)
    return 0.11 + 0.01 * w;
  return 0.15 + 0.12 * w;
}

int BevelMinGearTeeth(bool nonStraight, double z1, double spiralAngle) {
  const double beta = spiralAngle;
  if (nonStraight) {
    if (z1 == 6 && beta >= 42 * kDegree)
      return 34;
    if (z1 == 7 && beta >= 40 * kDegree)
      return 33;
    if (z1 == 8 && beta >= 38 * kDegree)
      return 32;
    if (z1 == 9 && beta >= 35 * kDegree)
      return 31;
    if (z1 == 10 && beta >= 28 * kDegree)
      return beta < 32 * kDegree ? 32 : 30;
    if (z1 == 11 && beta >= 25 * kDegree && beta < 29 * kDegree)
      return 30;
    if (z1 == 11 && beta >= 29 * kDegree && beta < 45 * kDegree)
      return 28;
    if (beta > 45 * kDegree)
      return 0;
    if (z1 == 12)
      return beta < 15 * kDegree ? 30 : (beta >= 29 * kDegree ? 26 : 28);
    if (z1 == 13)
      return beta < 15 * kDegree ? 26 : (beta < 29 * kDegree ? 24 : 22);
  } else {
    if (z1 == 12)
      return 30;
    if (z1 == 13)
      return 26;
  }
  if (z1 == 14)
    return 20;
  if (z1 == 15)
    return 19;
  if (z1 == 16)
    return 18;
  if (z1 == 17)
    return 17;
  return 0;
}
