// What the two spur gear analyses (design and validation) share: the values both hold
// under the same ids and the steps both compute the same way, the material parameters
// of the two gears, the display words of their enumerations, the default steel, the
// heat treatment note and the rounding of measures.
#pragma once

#include "Calculator/CalcCommon.h"
#include "Calculator/KyCalculator.h"
#include "Calculator/KyGearCalculator.h"
#include "Frame/CogwiseModule.h"
#include "Materials/GearMaterial.h"
#include "SpurGear/KySpurGearIds.h"

#include <array>
#include <cmath>
#include <cstddef>

inline constexpr UINT kGearTypeWords[] = {IDS_GEAR_TYPE_STRAIGHT, IDS_GEAR_TYPE_HELICAL, IDS_GEAR_TYPE_HERRING_BONE,
                                          IDS_GEAR_TYPE_CIRCULAR};
inline constexpr UINT kLoadingRegimeWords[] = {IDS_LOADING_HARD, IDS_LOADING_AVERAGE_EQUAL, IDS_LOADING_AVERAGE_NORMAL,
                                               IDS_LOADING_LIGHT, IDS_LOADING_VERY_LIGHT};

// The profile angle of the initial contour, 20 degrees.
inline constexpr double kSpurProfileAngle = 0.3490658503988659;
inline constexpr double kSpurPi = 3.14159265358979323846;

// The material parameters: the pinion's record holds ids 189-201 and the comment 305,
// the gear's 202-214 and 306, in the order of the record's fields. S_OK, or S_FALSE when id
// is no material parameter.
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

// "kyr_IsTTValid": the heat treatment warning for a module below 3.5 mm when a gear
// with its root included is hardened by high frequency current; empty otherwise.
KyrStringW SpurHeatTreatmentNote(double module, const GearMaterial (&materials)[2], const bool (&rootIncluded)[2]);

// The kinematic scheme as the user counts it, from 1; a stored number without a
// successor (a stream may bring any) shows as it is.
inline LONG SchemeNumber(LONG scheme) { return scheme < 0x7FFFFFFF ? scheme + 1 : scheme; }

// The results both spur analyses give that only exist above zero: the diameters and
// working face width of the pair, and the allowable stresses.
inline constexpr auto kSpurSharedHeld = std::to_array<int>({
    SpurGearIds::P_d_w1,
    SpurGearIds::P_d_w2,
    SpurGearIds::P_b_w,
    SpurGearIds::P_d1,
    SpurGearIds::P_d2,
    SpurGearIds::P_d_a1,
    SpurGearIds::P_d_a2,
    SpurGearIds::P_d_b1,
    SpurGearIds::P_d_b2,
    SpurGearIds::P_SIG_HP1,
    SpurGearIds::P_SIG_HP2,
    SpurGearIds::P_SIG_HP,
    SpurGearIds::P_SIG_FP1,
    SpurGearIds::P_SIG_FP2,
    SpurGearIds::P_SIG_HPmax1,
    SpurGearIds::P_SIG_HPmax2,
    SpurGearIds::P_SIG_FPmax1,
    SpurGearIds::P_SIG_FPmax2,
});
// The shared held results followed by an analysis' own.
template <std::size_t N> constexpr auto SpurHeldWith(const std::array<int, N>& own) {
  std::array<int, kSpurSharedHeld.size() + N> all{};
  for (std::size_t i = 0; i < kSpurSharedHeld.size(); ++i)
    all[i] = kSpurSharedHeld[i];
  for (std::size_t i = 0; i < N; ++i)
    all[kSpurSharedHeld.size() + i] = own[i];
  return all;
}

// The enumeration inputs both spur analyses hold, with the stored values each may take
// (bit v for value v), judged where a step reads them. The gear type is not among them: every
// value but 0 is worked as helical.
inline constexpr KyInputChoice kSpurInputChoices[] = {
    {SpurGearIds::P_LoadingRegime_i, 0x1F}, // LoadingRegime_i: 0-4
    {SpurGearIds::P_Scheme_i, 0x1FF},       // Scheme_i: 0-8
    {SpurGearIds::P_TT1_i, 0x7F},
    {SpurGearIds::P_TT2_i, 0x7F}, // TT1_i, TT2_i: heat treatment 0-6
    {SpurGearIds::P_H_0U1_i, 0x7},
    {SpurGearIds::P_H_0U2_i, 0x7}, // surface hardness units 0-2
    {SpurGearIds::P_BM1_i, 0xF},
    {SpurGearIds::P_BM2_i, 0xF}, // BM1_i, BM2_i: half-product 0-3
};
// The units of the core hardness, 0-2: no step reads them, a report that prints them beside the
// core hardness does.
inline constexpr KyInputChoice kSpurCoreHardnessUnits[] = {
    {SpurGearIds::P_H_KU1_i, 0x7},
    {SpurGearIds::P_H_KU2_i, 0x7},
};
// The ranges of the inputs both analyses hold (id, low, high, low refused, angle, may be unset),
// each judged where a step reads it: the load on the opposite flank only while the pair works on
// it, the helix angle (at most 45°) only for helical teeth.
inline constexpr auto kSpurSharedRanges = std::to_array<KyInputRange>({
    {SpurGearIds::P_n2_i, 0, 1e6, true, false, false},          // n2_i: speed, 1/min
    {SpurGearIds::P_T2_i, 0, 1e9, true, false, false},          // T2_i: torque, N m
    {SpurGearIds::P_L_h_i, 0, 1e7, true, false, false},         // L_h_i: life, h
    {SpurGearIds::P_c1_i, 0, 1000, true, false, false},         // c1_i
    {SpurGearIds::P_c2_i, 0, 1000, true, false, false},         // c2_i
    {SpurGearIds::P_x1_i, -10, 10, false, false, false},        // x1_i
    {SpurGearIds::P_x2_i, -10, 10, false, false, false},        // x2_i
    {SpurGearIds::P_T_max_T_nom_i, 0, 100, true, false, false}, // T_max_T_nom_i
    {SpurGearIds::P_n_R2_i, 0, 1e6, false, false, false},       // n_R2_i: speed, 1/min
    {SpurGearIds::P_T_R2_i, 0, 1e9, false, false, false},       // T_R2_i: torque, N m
    {SpurGearIds::P_L_hR_i, 0, 1e7, false, false, false},       // L_hR_i: life, h
    {SpurGearIds::P_BETA_i, 0, 45 * (3.14159265358979323846 / 180), false, true, false},
});
// The shared ranges followed by an analysis' own.
template <std::size_t N> constexpr auto SpurRangesWith(const std::array<KyInputRange, N>& own) {
  std::array<KyInputRange, kSpurSharedRanges.size() + N> all{};
  for (std::size_t i = 0; i < kSpurSharedRanges.size(); ++i)
    all[i] = kSpurSharedRanges[i];
  for (std::size_t i = 0; i < N; ++i)
    all[kSpurSharedRanges.size() + i] = own[i];
  return all;
}
// The steel values the steps read, each only existing above zero: the surface hardness, the
// bending endurance limit, the grinding and strengthening factors, the bending safety factor, the
// peak-load bending limit and the yield stress (read for some heat treatments only).
inline constexpr int kSpurSteelAboveZero[] = {
    SpurGearIds::P_H_01_i,   SpurGearIds::P_H_02_i,   SpurGearIds::P_SIG_Flimb1_i, SpurGearIds::P_SIG_Flimb2_i,
    SpurGearIds::P_Y_g1_i,   SpurGearIds::P_Y_g2_i,   SpurGearIds::P_Y_d1_i,       SpurGearIds::P_Y_d2_i,
    SpurGearIds::P_S_F1_i,   SpurGearIds::P_S_F2_i,   SpurGearIds::P_SIG_FSt1_i,   SpurGearIds::P_SIG_FSt2_i,
    SpurGearIds::P_SIG_T1_i, SpurGearIds::P_SIG_T2_i,
};
// Whether id is an input a spur analysis' steps may read, judged where they read it (not a text,
// nor the core hardness and its unit, which only describe the steel).
bool IsSpurRunInput(int id);

// The parameter-table rows both analyses hold alike (id, name, caption, image, paired id),
// each run in the order both tables list it.
// The recommendations for a pair that is over- or under-loaded (no caption of their own).
inline constexpr KyCalcParam kSpurAdviceRows[] = {
    {SpurGearIds::P_a_w_a, u"kyr_a_w_a", 45196, 0, 0},     {SpurGearIds::P_b_w_a, u"kyr_b_w_a", 45196, 0, 0},
    {SpurGearIds::P_R_max_a, u"kyr_R_max_a", 45196, 0, 0}, {SpurGearIds::P_m_a, u"kyr_m_a", 45196, 0, 0},
    {SpurGearIds::P_b_w_a2, u"kyr_b_w_a2", 45196, 0, 0},
};
// The load and life inputs, the displacements and the helix angle.
inline constexpr KyCalcParam kSpurLoadInputRows[] = {
    {SpurGearIds::P_n2_i, u"kyr_n2_i", 45446, 0, 0},
    {SpurGearIds::P_n_R2_i, u"kyr_n_R2_i", 45447, 0, 0},
    {SpurGearIds::P_T2_i, u"kyr_T2_i", 45448, 0, 0},
    {SpurGearIds::P_T_R2_i, u"kyr_T_R2_i", 45449, 0, 0},
    {SpurGearIds::P_L_h_i, u"kyr_L_h_i", 45450, 0, 0},
    {SpurGearIds::P_L_hR_i, u"kyr_L_hR_i", 45451, 0, 0},
    {SpurGearIds::P_c1_i, u"kyr_c1_i", 45452, 0, SpurGearIds::P_c2_i},
    {SpurGearIds::P_c2_i, u"kyr_c2_i", 45452, 0, SpurGearIds::P_c1_i},
    {SpurGearIds::P_x1_i, u"kyr_x1_i", 45453, 0, SpurGearIds::P_x2_i},
    {SpurGearIds::P_x2_i, u"kyr_x2_i", 45453, 0, SpurGearIds::P_x1_i},
    {SpurGearIds::P_BETA_i, u"kyr_BETA_i", 45454, 0, 0},
};
// The ratio of the peak torque to the nominal one.
inline constexpr KyCalcParam kSpurPeakTorqueRow[] = {
    {SpurGearIds::P_T_max_T_nom_i, u"kyr_T_max_T_nom_i", 45455, 0, 0},
};
// The loading, gear type and scheme, the finishing flags and the two gears' steels.
inline constexpr KyCalcParam kSpurOptionAndSteelRows[] = {
    {SpurGearIds::P_LoadingRegime_i, u"kyr_LoadingRegime_i", 45456, 0, 0},
    {SpurGearIds::P_GearType_i, u"kyr_GearType_i", 45457, 0, 0},
    {SpurGearIds::P_Scheme_i, u"kyr_Scheme_i", 45458, 0, 0},
    {SpurGearIds::P_Reversing_i, u"kyr_Reversing_i", 45459, 0, 0},
    {SpurGearIds::P_Modified_i, u"kyr_Modified_i", 45460, 0, 0},
    {SpurGearIds::P_Sweep1_i, u"kyr_Sweep1_i", 45461, 0, SpurGearIds::P_Sweep2_i},
    {SpurGearIds::P_Sweep2_i, u"kyr_Sweep2_i", 45461, 0, SpurGearIds::P_Sweep1_i},
    {SpurGearIds::P_Polished1_i, u"kyr_Polished1_i", 45462, 0, SpurGearIds::P_Polished2_i},
    {SpurGearIds::P_Polished2_i, u"kyr_Polished2_i", 45462, 0, SpurGearIds::P_Polished1_i},
    {SpurGearIds::P_Clean1_i, u"kyr_Clean1_i", 45463, 0, SpurGearIds::P_Clean2_i},
    {SpurGearIds::P_Clean2_i, u"kyr_Clean2_i", 45463, 0, SpurGearIds::P_Clean1_i},
    {SpurGearIds::P_Quality1_i, u"kyr_Quality1_i", 45464, 0, SpurGearIds::P_Quality2_i},
    {SpurGearIds::P_Quality2_i, u"kyr_Quality2_i", 45464, 0, SpurGearIds::P_Quality1_i},
    {SpurGearIds::P_TT1_i, u"kyr_TT1_i", 45465, 0, SpurGearIds::P_TT2_i},
    {SpurGearIds::P_TT2_i, u"kyr_TT2_i", 45465, 0, SpurGearIds::P_TT1_i},
    {SpurGearIds::P_H_01_i, u"kyr_H_01_i", 45466, 0, SpurGearIds::P_H_02_i},
    {SpurGearIds::P_H_02_i, u"kyr_H_02_i", 45466, 0, SpurGearIds::P_H_01_i},
    {SpurGearIds::P_H_0U1_i, u"kyr_H_0U1_i", 45467, 0, SpurGearIds::P_H_0U2_i},
    {SpurGearIds::P_H_0U2_i, u"kyr_H_0U2_i", 45467, 0, SpurGearIds::P_H_0U1_i},
    {SpurGearIds::P_H_K1_i, u"kyr_H_K1_i", 45468, 0, SpurGearIds::P_H_K2_i},
    {SpurGearIds::P_H_K2_i, u"kyr_H_K2_i", 45468, 0, SpurGearIds::P_H_K1_i},
    {SpurGearIds::P_H_KU1_i, u"kyr_H_KU1_i", 45469, 0, SpurGearIds::P_H_KU2_i},
    {SpurGearIds::P_H_KU2_i, u"kyr_H_KU2_i", 45469, 0, SpurGearIds::P_H_KU1_i},
    {SpurGearIds::P_SIG_Flimb1_i, u"kyr_SIG_Flimb1_i", 45470, 0, SpurGearIds::P_SIG_Flimb2_i},
    {SpurGearIds::P_SIG_Flimb2_i, u"kyr_SIG_Flimb2_i", 45470, 0, SpurGearIds::P_SIG_Flimb1_i},
    {SpurGearIds::P_Y_g1_i, u"kyr_Y_g1_i", 45471, 0, SpurGearIds::P_Y_g2_i},
    {SpurGearIds::P_Y_g2_i, u"kyr_Y_g2_i", 45471, 0, SpurGearIds::P_Y_g1_i},
    {SpurGearIds::P_Y_d1_i, u"kyr_Y_d1_i", 45472, 0, SpurGearIds::P_Y_d2_i},
    {SpurGearIds::P_Y_d2_i, u"kyr_Y_d2_i", 45472, 0, SpurGearIds::P_Y_d1_i},
    {SpurGearIds::P_S_F1_i, u"kyr_S_F1_i", 45473, 0, SpurGearIds::P_S_F2_i},
    {SpurGearIds::P_S_F2_i, u"kyr_S_F2_i", 45473, 0, SpurGearIds::P_S_F1_i},
    {SpurGearIds::P_SIG_FSt1_i, u"kyr_SIG_FSt1_i", 45474, 0, SpurGearIds::P_SIG_FSt2_i},
    {SpurGearIds::P_SIG_FSt2_i, u"kyr_SIG_FSt2_i", 45474, 0, SpurGearIds::P_SIG_FSt1_i},
    {SpurGearIds::P_BM1_i, u"kyr_BM1_i", 45475, 0, SpurGearIds::P_BM2_i},
    {SpurGearIds::P_BM2_i, u"kyr_BM2_i", 45475, 0, SpurGearIds::P_BM1_i},
    {SpurGearIds::P_SIG_T1_i, u"kyr_SIG_T1_i", 45476, 0, SpurGearIds::P_SIG_T2_i},
    {SpurGearIds::P_SIG_T2_i, u"kyr_SIG_T2_i", 45476, 0, SpurGearIds::P_SIG_T1_i},
    {SpurGearIds::P_Comment1_i, u"kyr_Comment1_i", 45477, 0, SpurGearIds::P_Comment2_i},
    {SpurGearIds::P_Comment2_i, u"kyr_Comment2_i", 45477, 0, SpurGearIds::P_Comment1_i},
};
// The framework rows every calculator has.
inline constexpr KyCalcParam kSpurFrameworkRows[] = {
    {KYRCLC_ID_VERSION, u"kyr_Version", 45200, 0, 0},
    {KYRCLC_ID_NAME, u"kyr_Name", 45201, 0, 0},
    {KYRCLC_ID_STRING_TYPE, u"kyr_StringType", 45203, 0, 0},
    {KYRCLC_ID_COMMENT, u"kyr_Comment", 45204, 0, 0},
};

// A measure rounded to 0.001 mm.
inline double RoundTo0001(double x) { return std::floor(x / 0.001 + 0.5) * 0.001; }

// The ids after which a step starts (those the step before it computes); unused
// places are 0.
struct SpurStepStart {
  int step;
  int ids[8];
};
// The step at which a calculation from fromId starts: 1 for 0, the step that starts
// after fromId, 0 for an id that starts no step.
template <size_t N> int SpurFirstStep(const SpurStepStart (&starts)[N], int fromId) {
  if (fromId == 0)
    return 1;
  for (const SpurStepStart& start : starts)
    for (int id : start.ids)
      if (id != 0 && id == fromId)
        return start.step;
  return 0;
}

// Calls need(id) for every result that the steps before first compute, except those
// skip(id) names: a chain that starts at first takes them over from the earlier run
// instead of computing them, so each must have a value before any step reads it.
template <size_t N, class Need, class Skip>
void NeedEarlierResults(const SpurStepStart (&starts)[N], int first, Need need, Skip skip) {
  for (const SpurStepStart& start : starts)
    if (start.step <= first)
      for (int id : start.ids)
        if (id != 0 && !skip(id))
          need(id);
}

// What a spur analysis does as a step reads one of its inputs: the calculator records the read
// and judges the value at its first read in a run (CKyGearCalculator::ReadInput).
class SpurInputReader {
public:
  virtual void ReadSpurInput(int id) = 0;

protected:
  ~SpurInputReader() = default;
};

// An input the steps read by its value: each read goes through the reader that holds it, so that
// the inputs a run judges are those its steps read. The parameter table, the dialogs and the
// streams use the value as it is stored (Raw), which records nothing.
template <class T> class SpurInput {
public:
  SpurInput(SpurInputReader* reader, int id, T value) : m_reader(reader), m_id(id), m_value(value) {}
  SpurInput(const SpurInput&) = delete;
  SpurInput& operator=(const SpurInput&) = delete;
  operator T() const {
    m_reader->ReadSpurInput(m_id);
    return m_value;
  }
  T& Raw() { return m_value; }
  const T& Raw() const { return m_value; }

private:
  SpurInputReader* m_reader;
  int m_id;
  T m_value;
};

// The values the two spur analyses hold alike, under the same ids and with the same
// defaults: the load, life and finishing inputs, the two gears' steels, and the results
// from the speeds to the checks under peak load. The pinion's and the gear's values of
// one quantity are the two elements of an array ([0] pinion, [1] gear). Each analysis
// derives from it and adds its own inputs, geometry and framework rows.
class SpurPairStrength : protected SpurInputReader {
protected:
  bool Helical() const { return GearType_i != 0; }
  // The helix angle the teeth are cut at: none for straight teeth, whatever the input
  // holds (it keeps its value, so that switching back to helical teeth restores it).
  double HelixAngle() const { return Helical() ? static_cast<double>(BETA_i) : 0; }
  // A gear's surface hardness in a scale, read with its unit.
  double SurfaceHb(int i) const;
  double SurfaceHrc(int i) const;
  double SurfaceHv(int i) const;
  // The surface hardness in its own unit (its unit read with it).
  double SurfaceHardness(int i) const;
  // A field of gear i's steel as a step reads it: the read is recorded under the field's id.
  LONG Treatment(int i) const;
  LONG HalfProduct(int i) const;
  double BendingLimit(int i) const;
  double Grinding(int i) const;
  double Strengthening(int i) const;
  double BendingSafety(int i) const;
  double PeakBendingLimit(int i) const;
  double YieldStress(int i) const;

  // Records the read of input id by a step (a const step reads as much as any).
  void Read(int id) const { const_cast<SpurPairStrength*>(this)->ReadSpurInput(id); }

  // The member of a shared real parameter, of a shared flag input (170, 171, 183-188),
  // of a shared integer input (165, 172, 174); null for another id.
  double* SharedReal(int id);
  bool* SharedFlag(int id);
  LONG* SharedInteger(int id);

  // The allowable stress steps, k 0 to 14: the contact endurance limits, the cycle
  // numbers (from the pinion's speeds n1 and nR1) and the life factors.
  void LifeStep(int k, double n1Pinion, double nR1Pinion);
  // The strength steps, k 0 to 55: the contact stress, the bending stress, the checks
  // under peak load and the recommendations for a pair that is over- or under-loaded.
  void StressStep(int k);
  // Its three groups: contact stress, bending stress, peak load.
  void ContactStressStep(int k);
  void BendingStressStep(int k);
  void PeakLoadStep(int k);

  // The mesh the strength steps work on: what the design analysis worked out, or what the
  // validation analysis was given. Each value is asked for where a step uses it, so that a step
  // reads only the inputs it uses, and a run only those its steps use.
  virtual double MeshModule() const = 0;
  virtual double MeshAccuracy() const = 0; // grade of accuracy
  virtual double MeshCentreDistance() const = 0;
  virtual double MeshHelix() const = 0;      // helix angle
  virtual double MeshShift(int i) const = 0; // displacement, 0 pinion, 1 gear
  virtual double MeshTeeth(int i) const = 0; // number of teeth
  virtual double MeshWidth(int i) const = 0; // face width

  // ---- Inputs ----
  SpurInput<double> n2_i{this, SpurGearIds::P_n2_i, 200};
  SpurInput<double> n_R2_i{this, SpurGearIds::P_n_R2_i, 200};
  SpurInput<double> T2_i{this, SpurGearIds::P_T2_i, 600};
  SpurInput<double> T_R2_i{this, SpurGearIds::P_T_R2_i, 600};
  SpurInput<double> L_h_i{this, SpurGearIds::P_L_h_i, 10000};
  SpurInput<double> L_hR_i{this, SpurGearIds::P_L_hR_i, 10000};
  SpurInput<double> c_i[2] = {{this, SpurGearIds::P_c1_i, 1.0}, {this, SpurGearIds::P_c2_i, 1.0}};
  SpurInput<double> BETA_i{this, SpurGearIds::P_BETA_i, 0.2617993877991494}; // 15°
  SpurInput<double> T_max_T_nom_i{this, SpurGearIds::P_T_max_T_nom_i, 1.0};
  SpurInput<LONG> LoadingRegime_i{this, SpurGearIds::P_LoadingRegime_i, 1};
  SpurInput<LONG> GearType_i{this, SpurGearIds::P_GearType_i, 0};
  SpurInput<LONG> Scheme_i{this, SpurGearIds::P_Scheme_i, 8}; // zero-based
  SpurInput<bool> Reversing_i{this, SpurGearIds::P_Reversing_i, false};
  SpurInput<bool> Modified_i{this, SpurGearIds::P_Modified_i, true};
  SpurInput<bool> Sweep_i[2] = {{this, SpurGearIds::P_Sweep1_i, false},
                                {this, SpurGearIds::P_Sweep2_i, false}}; // root included
  SpurInput<bool> Polished_i[2] = {{this, SpurGearIds::P_Polished1_i, false},
                                   {this, SpurGearIds::P_Polished2_i, false}};
  SpurInput<bool> Clean_i[2] = {{this, SpurGearIds::P_Clean1_i, false},
                                {this, SpurGearIds::P_Clean2_i, false}}; // finishing grinding
  GearMaterial m_materials[2];                                           // 189-214, 305, 306

  // ---- Results ----
  static constexpr double U = KYRCLC_UNDEFINED;
  double u = U, n1 = U, n_R1 = U, SIG_Hlim[2] = {U, U}, N_K[2] = {U, U}, N_KR[2] = {U, U};
  double N_Hlim[2] = {U, U}, N_Flim = U, MU_H = U, q_F[2] = {U, U}, MU_F[2] = {U, U}, N_FE[2] = {U, U};
  double N_FER[2] = {U, U}, N_HE[2] = {U, U}, Z_N[2] = {U, U}, S_H[2] = {U, U}, Y_N[2] = {U, U};
  double Y_NR[2] = {U, U}, a = U, T1 = U, T_R1 = U, x_SUM = U, z_SUM = U, BETA_b = U, a_t = U;
  double d_w[2] = {U, U}, b_w = U, PSI_bd = U, EPS_BETA = U, d[2] = {U, U}, a_tw = U, DELTAy = U;
  double d_a[2] = {U, U}, d_b[2] = {U, U}, a_ta[2] = {U, U}, EPS_a = U, EPS_y = U, v = U;
  double F_t = U, F_r = U, F_a = U, z_v[2] = {U, U}, Z_E = U, Z_H = U, Z_EPS = U, K_A = U, DEL_H = U;
  double g_0 = U, w_Hvmax = U, w_Hv_f = U, w_Hv = U, K_Hv = U, c = U, c_y = U, f_pb[2] = {U, U};
  double f_pbe = U, y_a = U, a_a = U, K_HBETA = U, K_Ha_f = U, K_Ha = U, K_H = U, SIG_H = U, Z_R = U;
  double Z_v[2] = {U, U}, Z_X[2] = {U, U}, SIG_HP[2] = {U, U}, SIG_HP_pair = U, D_H = U, DEL_F = U;
  double w_Fvmax = U, w_Fv_f = U, w_Fv = U, K_Fv = U, K_FBETA = U, K_Fa = U, K_F = U, Y_FS[2] = {U, U};
  double Y_BETA = U, Y_EPS = U, SIG_F[2] = {U, U}, Y_z[2] = {U, U}, Y_A[2] = {U, U}, Y_DEL[2] = {U, U};
  double Y_R[2] = {U, U}, Y_X[2] = {U, U}, SIG_FP[2] = {U, U}, D_F[2] = {U, U}, SIG_Hmax = U;
  double SIG_HPmax[2] = {U, U}, D_Hmax[2] = {U, U}, SIG_Fmax[2] = {U, U}, Y_gSt[2] = {U, U};
  double Y_dSt[2] = {U, U}, S_FSt[2] = {U, U}, SIG_FPmax[2] = {U, U}, D_Fmax[2] = {U, U};
  double a_w_a = U, b_w_a = U, R_max_a = U, m_a = U, b_w_a2 = U;
};
