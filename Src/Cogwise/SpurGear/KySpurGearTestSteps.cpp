// The validation calculation: the run protocol and the strength steps 1 to 99
// (speeds, cycle numbers and life factors, the geometry of the pair, the contact and
// bending checks and the peak-load checks). The measurement steps 100 to 127 follow
// in KySpurGearTestMeasure.cpp; both form one sequence.
//
// No step tests its arguments: a zero divisor or an angle out of its domain makes
// results that are not finite, the later steps still run, and the final check of the
// results reports the data as incorrect.
#include "SpurGear/KySpurGearTest.h"

#include "GearMath/GearMath.h"
#include "SpurGear/SpurGearCommon.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// The ids after which each step starts (those the step before it computes).
constexpr SpurStepStart kStarts[] = {
    {2, {59}},
    {3, {60}},
    {4, {222}},
    {5, {3, 4}},
    {6, {5, 6}},
    {7, {224, 225}},
    {8, {7, 8}},
    {9, {9}},
    {10, {10}},
    {11, {11, 12}},
    {12, {13, 14}},
    {13, {15, 16}},
    {14, {17, 18}},
    {15, {19, 20}},
    {16, {21, 22}},
    {17, {23, 24}},
    {18, {28, 29}},
    {19, {215, 216}},
    {20, {220}},
    {21, {61}},
    {22, {227}},
    {23, {51}},
    {24, {47}},
    {25, {53}},
    {26, {56}},
    {27, {62, 63}},
    {28, {64}},
    {29, {65}},
    {30, {66}},
    {31, {69, 70}},
    {32, {48}},
    {33, {71}},
    {34, {72, 73}},
    {35, {74, 75}},
    {36, {76, 77}},
    {37, {80}},
    {38, {81}},
    {39, {82}},
    {40, {83}},
    {41, {84}},
    {42, {85}},
    {43, {86}},
    {44, {87, 88}},
    {45, {89}},
    {46, {90}},
    {47, {91}},
    {48, {92}},
    {49, {93}},
    {50, {94}},
    {51, {300}},
    {52, {301}},
    {53, {95}},
    {54, {96}},
    {55, {97}},
    {56, {98}},
    {57, {99, 100}},
    {58, {101}},
    {59, {102}},
    {60, {103}},
    {61, {104}},
    {62, {302}},
    {63, {105}},
    {64, {106}},
    {65, {107}},
    {66, {108}},
    {67, {109, 110}},
    {68, {111, 112}},
    {69, {113, 114}},
    {70, {115}},
    {71, {116}},
    {72, {117}},
    {73, {303}},
    {74, {304}},
    {75, {118}},
    {76, {119}},
    {77, {120}},
    {78, {121}},
    {79, {122}},
    {80, {123, 124}},
    {81, {125}},
    {82, {126}},
    {83, {127, 128}},
    {84, {129, 130}},
    {85, {131, 132}},
    {86, {133, 134}},
    {87, {135, 136}},
    {88, {137, 138}},
    {89, {139, 140}},
    {90, {141, 142}},
    {91, {143}},
    {92, {144, 145}},
    {93, {146, 147}},
    {94, {148, 149}},
    {95, {150, 151}},
    {96, {152, 153}},
    {97, {154, 155}},
    {98, {156, 157}},
    {99, {158, 159}},
    {100, {309}},
    {101, {310}},
    {102, {311}},
    {103, {312, 313}},
    {104, {314, 315}},
    {105, {316, 317}},
    {106, {318, 319}},
    {107, {320, 321}},
    {108, {372, 373}},
    {109, {374, 375}},
    {110, {322, 333}},
    {111, {334, 335}},
    {112, {336, 337}},
    {113, {338, 339}},
    {114, {340, 341}},
    {115, {342, 343}},
    {116, {346, 347, 348, 349, 352, 353, 380, 381}},
    {117, {376, 377}},
    {118, {382, 383}},
    {119, {378, 379}},
    {120, {384, 385}},
    {121, {354, 369}},
    {122, {355, 370}},
    {123, {356, 357}},
    {124, {358, 359, 360, 361, 362, 363, 364, 371}},
    {125, {365, 366}},
    {126, {367, 368}},
    {127, {386, 387}},
};

double Cube(double value) { return value * value * value; }

// The measures a full run may leave without a value: p_x, p_z1, p_z2, the spans W1, W2
// and their copies W_m1, W_m2, d_D1, d_D2, M1, M2 and every limit deviation.
bool MayHaveNoValue(int id) {
  return (id >= 311 && id <= 313) || id == 348 || id == 349 || (id >= 365 && id <= 368) || (id >= 372 && id <= 389);
}

} // namespace

int CKySpurGearTest::FirstStep(int fromId) { return SpurFirstStep(kStarts, fromId); }

HRESULT CKySpurGearTest::calculate(int fromId) {
  return RunCalculation(fromId, [this](int from) { return RunSteps(from); });
}

HRESULT CKySpurGearTest::RunSteps(int fromId) {
  m_version = 4;
  m_normalLooked[0] = m_normalLooked[1] = false;
  const int first = FirstStep(fromId);
  if (first == 0)
    return S_OK;
  // A chain from a later step reads what the steps before it computed: without a value
  // (a new object, a result cleared) the run stops naming it. Some measures have none by
  // design (the axial pitches of straight teeth, a span or roller that fits nowhere, a
  // tolerance table lacking the case); no step reads them.
  NeedEarlierResults(
      kStarts, first, [this](int id) { NeedValue(id); }, MayHaveNoValue);
  for (int step = first; step <= kLastStep; ++step)
    Step(step);
  return S_OK;
}

void CKySpurGearTest::Step(int step) {
  if (step < 100)
    StrengthStep(step);
  else
    MeasurementStep(step);
}

void CKySpurGearTest::StrengthStep(int step) {
  // The steps that the design analysis computes the same way.
  if (step >= 4 && step <= 18) {
    LifeStep(step - 4, n1, n_R1);
    return;
  }
  if (step >= 44) {
    StressStep(step - 44, Mesh());
    if (step == 99)
      h_a_star = 1;
    return;
  }
  const bool helical = Helical();
  const bool reverse = Reversing_i;
  switch (step) {
  // Speeds, cycles and life factors.
  case 1: u = z_i[1] / z_i[0]; break;
  case 2: n1 = n2_i * u; break;
  case 3: n_R1 = reverse ? n_R2_i * u : 0; break;

  // Geometry of the pair.
  case 19: a = kSpurProfileAngle; break;
  case 20: T1 = T2_i / u; break;
  case 21: T_R1 = reverse ? T_R2_i / u : 0; break;
  case 22: x_SUM = x_i[0] + x_i[1]; break;
  case 23: z_SUM = z_i[0] + z_i[1]; break;
  case 24: BETA_b = std::asin(std::cos(a) * std::sin(HelixAngle())); break;
  case 25: a_t = std::atan(std::tan(a) / std::cos(HelixAngle())); break;
  case 26:
    d_w[0] = 2 * a_w_i / (u + 1);
    d_w[1] = u * d_w[0];
    break;
  case 27: b_w = std::min(b_i[0], b_i[1]); break;
  case 28: PSI_bd = b_w / d_w[0]; break;
  case 29: EPS_BETA = std::sin(HelixAngle()) * b_w / (kSpurPi * m_i); break;
  case 30:
    for (int i = 0; i < 2; ++i)
      d[i] = m_i * z_i[i] / std::cos(HelixAngle());
    break;
  case 31: a_tw = std::acos(std::cos(a_t) * (d[0] + d[1]) * 0.5 / a_w_i); break;
  case 32: DELTAy = x_SUM - (std::cos(a_t) / std::cos(a_tw) - 1) * z_SUM / (2 * std::cos(HelixAngle())); break;
  case 33:
    for (int i = 0; i < 2; ++i)
      d_a[i] = d[i] + 2 * m_i * (x_i[i] + 1 - DELTAy);
    break;
  case 34:
    for (int i = 0; i < 2; ++i)
      d_b[i] = d[i] * std::cos(a_t);
    break;
  case 35:
    for (int i = 0; i < 2; ++i)
      a_ta[i] = std::acos(d_b[i] / d_a[i]);
    break;
  case 36:
    EPS_a =
        (z_i[0] * (std::tan(a_ta[0]) - std::tan(a_tw)) + z_i[1] * (std::tan(a_ta[1]) - std::tan(a_tw))) / (2 * kSpurPi);
    break;
  case 37: EPS_y = EPS_BETA + EPS_a; break;
  case 38: v = kSpurPi * d[0] * n1 / 60000; break;
  case 39:
    Acc = AutoAcc_i ? SpurAccuracyBySpeed(helical, v) : static_cast<double>(Accuracy_i.grade1);
    // The measurement tolerances take the grade used here as their first grade.
    FullAcc = Accuracy_i;
    FullAcc.grade1 = static_cast<BYTE>(std::trunc(Acc));
    break;
  case 40: F_t = 2000 * T2_i / d_w[1]; break;
  // a_tw is already the transverse angle: the helix is not counted a second time.
  case 41: F_r = std::tan(a_tw) * F_t; break;
  case 42: F_a = std::tan(HelixAngle()) * F_t; break;
  case 43:
    for (int i = 0; i < 2; ++i)
      z_v[i] = z_i[i] / Cube(std::cos(HelixAngle()));
    break;
  default: break;
  }
}

// ---- Inputs without a physical meaning are refused by name ----

namespace {
constexpr double kRangeDegree = 3.14159265358979323846 / 180;
// id, low, high, low refused, angle, may be unset
constexpr KyInputRange kInputRanges[] = {
    {230, 1, 1000, false, false, false},             // z1_i: teeth
    {231, 1, 1000, false, false, false},             // z2_i
    {233, 0, 1e5, true, false, false},               // b1_i: width, mm
    {234, 0, 1e5, true, false, false},               // b2_i
    {232, 0, 100, true, false, false},               // m_i: module, mm
    {229, 0, 1e6, true, false, false},               // a_w_i: centre distance, mm
    {390, 0, 2, false, false, false},                // h*_g_i
    {168, 0, 1e6, true, false, false},               // n2_i: speed, 1/min
    {181, 0, 1e6, false, false, false},              // n_R2_i
    {173, 0, 1e9, true, false, false},               // T2_i: torque, N m
    {175, 0, 1e9, false, false, false},              // T_R2_i
    {169, 0, 1e7, true, false, false},               // L_h_i: life, h
    {182, 0, 1e7, false, false, false},              // L_hR_i
    {178, 0, 1000, true, false, false},              // c1_i
    {179, 0, 1000, true, false, false},              // c2_i
    {176, -10, 10, false, false, false},             // x1_i
    {177, -10, 10, false, false, false},             // x2_i
    {166, 0, 45 * kRangeDegree, false, true, false}, // BETA_i
    {180, 0, 100, true, false, false},               // T_max_T_nom_i
};
} // namespace

HRESULT CKySpurGearTest::CheckInputs() {
  const HRESULT choices = CheckChoices(kSpurInputChoices, static_cast<int>(std::size(kSpurInputChoices)));
  return FAILED(choices) ? choices : CheckRanges(kInputRanges, static_cast<int>(std::size(kInputRanges)));
}

KyrStringW CKySpurGearTest::BuildWarnings() {
  KyrStringW lines;
  AddBuildWarning(lines, EPS_a < 1, IDS_WARN_CONTACT_RATIO, u"kyr_EPS_a", EPS_a);
  return lines;
}
