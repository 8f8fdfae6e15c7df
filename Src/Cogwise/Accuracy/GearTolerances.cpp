#include "Accuracy/GearTolerances.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180;

constexpr GearTableSection kRunoutSections[] = {{"values", 72}};
constexpr GearTableSection kChordSections[] = {{"d_limits", 8}, {"E", 23 * 9}, {"runout_limits", 14}, {"T", 15 * 8}};
constexpr GearTableSection kNormalSections[] = {{"d_limits", 8}, {"o1", 23 * 9}, {"runout_limits", 15},
                                                {"o2", 16},      {"o3", 8 * 16}, {"o4", 8 * 16}};
constexpr GearTableSection kBevelThicknessSections[] = {
    {"E_base", 27}, {"E_factor", 36}, {"runout", 72}, {"runout_limits", 14}, {"T", 5 * 15}};
constexpr GearTableSection kHeadAngleSections[] = {
    {"z_limits_below15", 6}, {"z_limits_above29", 7}, {"z_limits_between", 8}, {"K_a1", 24 * 5}, {"K_a2", 24 * 5}};

// Section numbers, in the order of the layouts above.
enum { kChordDLimits, kChordE, kChordRunoutLimits, kChordT };
enum { kNormalDLimits, kNormalO1, kNormalRunoutLimits, kNormalO2, kNormalO3, kNormalO4 };
enum { kBevelEBase, kBevelEFactor, kBevelRunout, kBevelRunoutLimits, kBevelT };
enum { kHeadBelow15, kHeadAbove29, kHeadBetween, kHeadKa1, kHeadKa2 };

int ModuleBand(double m) { return m < 3.5 ? 0 : (m < 6.3 ? 1 : 2); }
int DiameterBand(double d) { return d <= 125 ? 0 : (d <= 400 ? 1 : 2); }
int ConeAngleBand(double delta) { return delta <= 20 * kDegree ? 0 : (delta <= 45 * kDegree ? 1 : 2); }

int Clamp(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }

// Place of a letter in a list of letters; -1 when it is not there.
int LetterPlace(WCHAR letter, const char16_t* letters) {
  for (int i = 0; letters[i]; ++i) {
    if (letters[i] == letter)
      return i;
  }
  return -1;
}

// The band of `value` by `count` limits of a table section: the first limit that the
// value does not exceed, `count` when it exceeds them all; -1 when a limit or the
// value is missing.
int LimitBand(const GearTable& table, int section, int count, double value) {
  if (std::isnan(value) || value == KYRCLC_UNDEFINED)
    return -1;
  for (int i = 0; i < count; ++i) {
    const double limit = table.Value(section, i);
    if (std::isnan(limit))
      return -1;
    if (value <= limit)
      return i;
  }
  return count;
}

// A table cell scaled to mm, or KYRCLC_UNDEFINED when there is no cell.
double Cell(const GearTable& table, int section, int row, int column, int columns, double scale) {
  if (row < 0 || column < 0 || column >= columns)
    return KYRCLC_UNDEFINED;
  const double value = table.Value(section, row * columns + column);
  return std::isnan(value) ? KYRCLC_UNDEFINED : value * scale;
}

constexpr const char16_t* kSpurToleranceLetters = u"hdcbazyx";

} // namespace

const GearTableLayout kRunoutToleranceBaseLayout = {"RunoutToleranceBase.txt", kRunoutSections, 1};
const GearTableLayout kConstantChordDeviationsLayout = {"ConstantChordDeviations.txt", kChordSections, 4};
const GearTableLayout kCommonNormalDeviationsLayout = {"CommonNormalDeviations.txt", kNormalSections, 6};
const GearTableLayout kBevelToothThicknessTolerancesLayout = {"BevelToothThicknessTolerances.txt",
                                                              kBevelThicknessSections, 5};
const GearTableLayout kBevelHeadAngleCoefficientsLayout = {"BevelHeadAngleCoefficients.txt", kHeadAngleSections, 5};

// ---- Spur gears ----

int MatingLetterClass(WCHAR mating, int g, int other) {
  switch (mating) {
  case u'A': return g < 6 ? 17 : (g < 12 ? g + 11 : 22);
  case u'B': return g < 6 ? 11 : (g < 12 ? g + 5 : 16);
  case u'C': return g <= 5 ? 7 : (g <= 9 ? g + 1 : 10);
  case u'D': return g <= 6 ? 4 : (g == 7 ? 5 : 6);
  case u'E': return g > 6 ? 3 : 2;
  case u'H': return g > 6 ? 1 : 0;
  default: return other;
  }
}

double RunoutToleranceBase(const AccuracyGrade& record, double m, double d) {
  const GearTable& table = GetGearTable(kRunoutToleranceBaseLayout);
  const int grade = Clamp(record.grade1, 4, 11);
  return Cell(table, 0, DiameterBand(d) * 3 + ModuleBand(m), grade - 4, 8, 1);
}

void ConstantChordDeviations(double& E, double& T, const AccuracyGrade& record, double m, double d) {
  const GearTable& table = GetGearTable(kConstantChordDeviationsLayout);
  const int dBand = LimitBand(table, kChordDLimits, 8, d);
  E = Cell(table, kChordE, MatingLetterClass(record.mating, record.grade2, 0), dBand, 9, 0.001);
  const int runoutBand = LimitBand(table, kChordRunoutLimits, 14, RunoutToleranceBase(record, m, d));
  T = Cell(table, kChordT, runoutBand, LetterPlace(record.tolerance, kSpurToleranceLetters), 8, 0.001);
}

void CommonNormalDeviations(double& o1, double& o2, double& o3, double& o4, const AccuracyGrade& record, double m,
                            double d) {
  const GearTable& table = GetGearTable(kCommonNormalDeviationsLayout);
  const int dBand = LimitBand(table, kNormalDLimits, 8, d);
  o1 = Cell(table, kNormalO1, MatingLetterClass(record.mating, record.grade2, 22), dBand, 9, 0.001);
  const int runoutBand = LimitBand(table, kNormalRunoutLimits, 15, RunoutToleranceBase(record, m, d));
  o2 = Cell(table, kNormalO2, 0, runoutBand, 16, 0.001);
  const int letter = LetterPlace(record.tolerance, kSpurToleranceLetters);
  o3 = Cell(table, kNormalO3, letter, runoutBand, 16, 0.001);
  o4 = Cell(table, kNormalO4, letter, runoutBand, 16, 0.001);
}

// ---- Bevel gears ----

namespace {

bool MatingLetterAllowed(WCHAR mating, int grade) {
  switch (mating) {
  case u'A': return true;
  case u'B': return grade < 11;
  case u'C': return grade < 10;
  case u'D': return grade < 9;
  case u'E':
  case u'H': return grade < 8;
  default: return false;
  }
}

int RangeStatus(double m, double d) {
  if (m > 10 || m < 1)
    return -1;
  if (d > 800)
    return -2;
  return 0;
}

} // namespace

int BevelToothThicknessTolerances(double& E, const AccuracyGrade& record, double m, double d, double delta) {
  const GearTable& table = GetGearTable(kBevelToothThicknessTolerancesLayout);
  const int grade = record.grade2;
  const double base = Cell(table, kBevelEBase, ModuleBand(m) * 3 + DiameterBand(d), ConeAngleBand(delta), 3, 1);
  const int gradeClass = grade <= 5 ? 0 : (grade <= 11 ? grade - 6 : 5);
  const double factor = Cell(table, kBevelEFactor, gradeClass, LetterPlace(record.mating, u"HEDCBA"), 6, 1);
  E = (base == KYRCLC_UNDEFINED || factor == KYRCLC_UNDEFINED) ? KYRCLC_UNDEFINED : 0.001 * base * factor;

  int status = RangeStatus(m, d);
  if (status == 0 && delta > 45 * kDegree)
    status = -3;
  if (status == 0 && (grade < 4 || grade > 11 || !MatingLetterAllowed(record.mating, grade)))
    status = -4;
  if (status == 0 && E == KYRCLC_UNDEFINED)
    status = kGearToleranceNoValue;
  return status;
}

int BevelToothThicknessTolerances(double& T, const AccuracyGrade& record, double m, double d) {
  const GearTable& table = GetGearTable(kBevelToothThicknessTolerancesLayout);
  const int grade = Clamp(record.grade2, 4, 11);
  const double runout = Cell(table, kBevelRunout, grade - 4, ModuleBand(m) * 3 + DiameterBand(d), 9, 1);
  const int runoutClass = LimitBand(table, kBevelRunoutLimits, 14, runout);
  T = Cell(table, kBevelT, LetterPlace(record.tolerance, u"hdcba"), runoutClass, 15, 0.001);

  int status = RangeStatus(m, d);
  if (status == 0 && T == KYRCLC_UNDEFINED)
    status = kGearToleranceNoValue;
  return status;
}

bool BevelHeadAngleCoefficients(double& Ka1, double& Ka2, double uvb, double spiralAngle, double zvb1) {
  const GearTable& table = GetGearTable(kBevelHeadAngleCoefficientsLayout);
  int limits;
  int count;
  int firstRow;
  if (spiralAngle < 15 * kDegree) {
    limits = kHeadBelow15, count = 6, firstRow = 0;
  } else if (spiralAngle > 29 * kDegree) {
    limits = kHeadAbove29, count = 7, firstRow = 7;
  } else {
    limits = kHeadBetween, count = 8, firstRow = 15;
  }
  int reached = 0;
  bool thresholdsKnown = true;
  for (int i = 0; i < count; ++i) {
    const double threshold = table.Value(limits, i);
    if (std::isnan(threshold))
      thresholdsKnown = false;
    else if (zvb1 >= threshold)
      ++reached;
  }
  int column;
  if (uvb < 1.25)
    column = 0;
  else if (uvb < 1.6)
    column = 1;
  else if (uvb < 2.5)
    column = 2;
  else if (uvb < 4)
    column = 3;
  else
    column = 4;
  const int row = thresholdsKnown ? firstRow + reached : -1;
  const double a1 = Cell(table, kHeadKa1, row, column, 5, 1);
  const double a2 = Cell(table, kHeadKa2, row, column, 5, 1);
  if (a1 == KYRCLC_UNDEFINED || a2 == KYRCLC_UNDEFINED) {
    Ka1 = Ka2 = KYRCLC_UNDEFINED;
    return false;
  }
  if (a1 != 0 && a2 != 0) {
    Ka1 = a1;
    Ka2 = a2;
    return true;
  }
  Ka1 = Ka2 = 1;
  return false;
}
