// A bevel analysis comes back from a drawing as a parameter stream and is calculated again,
// from the start or from an overridden value: whatever the stream held (any number, tooth
// forms and enumerations out of range, texts for grades), loading, calculating from any id,
// showing every value and saving again must stay within bounds and end. The kind of teeth
// (straight or circular) is one of the stream's values, so both geometry chains are reached.
// Every run is checked (FullRunCheck.h): a refusal names what broke, and a full run leaves
// nothing of an earlier run readable.
//
// Input: byte 0 picks the analysis (bit 0: geometry), byte 1 the row whose id the second
// calculation starts from; the rest is the stream.
//
// KY_WRITE_SEEDS=FOLDER writes the seed corpus through the analyses' own writer and exits.

#include "BevelGear/KyBevelGearCalc.h"
#include "BevelGear/KyBevelGearGeom.h"

#include "Frame/CogwiseModule.h"

#include <KyTypHost.h>
#include <kywin/testing.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "../FullRunCheck.h"
#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_bevel_analysis {

namespace {

bool SameValue(const KYRVariant& a, const KYRVariant& b) {
  if (a.GetType() == KYRVT_DOUBLE && b.GetType() == KYRVT_DOUBLE && a.GetDouble() != a.GetDouble())
    return b.GetDouble() != b.GetDouble();
  return a.GetType() == b.GetType() && a == b;
}

IKyGearCalculator* NewAnalysis(bool geometry) {
  if (geometry)
    return static_cast<IKyBevelGearGeom*>(new CKyBevelGearGeom);
  return static_cast<IKyBevelGearCalc*>(new CKyBevelGearCalc);
}

// ---- Seeds ----

struct Seed {
  const char* name;
  bool geometry;
  bool calculated;
  std::vector<std::pair<const WCHAR*, double>> values;
};

void WriteSeeds(const std::string& folder) {
  const Seed seeds[] = {
      {"strength_defaults", false, false, {}},
      {"strength_straight_calculated", false, true, {{u"kyr_T2_i", 450}}},
      {"strength_circular_calculated", false, true, {{u"kyr_GearType_i", 3}, {u"kyr_T2_i", 900}}},
      {"geometry_straight_defaults", true, false, {}},
      {"geometry_straight_calculated", true, true, {}},
      {"geometry_circular_calculated",
       true,
       true,
       {{u"kyr_GearType_i", 3}, {u"kyr_CogForm_i", 2}, {u"kyr_FinishingMethod_i", 1}, {u"kyr_d_0_i", 250}}},
      {"geometry_circular_form1", true, true, {{u"kyr_GearType_i", 3}, {u"kyr_CogForm_i", 1}}},
      // Refused at calculate: a form II cutter not wider than 2 R sin β, half a tooth.
      {"geometry_circular_form2_small_cutter", true, true, {{u"kyr_GearType_i", 3}, {u"kyr_CogForm_i", 2}}},
      {"geometry_half_tooth", true, true, {{u"kyr_z1_i", 20.5}}},
      // The tooth kinds 1 and 2, worked as circular teeth.
      {"geometry_kind_1", true, true, {{u"kyr_GearType_i", 1}}},
      {"geometry_kind_2_outer_module",
       true,
       true,
       {{u"kyr_GearType_i", 2}, {u"kyr_m_n_i", -7777777}, {u"kyr_m_te_i", 3}}},
      // A cutter of 30 mm in forms I and III: the spiral angle at the outer end has no value.
      {"geometry_form1_cutter_30", true, true, {{u"kyr_GearType_i", 3}, {u"kyr_CogForm_i", 1}, {u"kyr_d_0_i", 30}}},
      {"geometry_form3_cutter_30", true, true, {{u"kyr_GearType_i", 3}, {u"kyr_CogForm_i", 4}, {u"kyr_d_0_i", 30}}},
      // Refused by the final test: a face width beyond the cone distance gives a mean cone
      // distance below zero. Refused by name: an endurance limit below zero, a hardness without a
      // value, a nitrided pinion's yield stress of 0 where the stress gradient formula reads it
      // (module 40).
      {"geometry_face_width_1e5", true, true, {{u"kyr_b_i", 1e5}}},
      {"strength_bending_limit_below_zero", false, true, {{u"kyr_SIG_Flimb2_i", -100}}},
      {"strength_hardness_no_value", false, true, {{u"kyr_H_01_i", KYRCLC_UNDEFINED}}},
      {"strength_nitrided_module_40_yield_stress_0",
       false,
       true,
       {{u"kyr_TT1_i", 4}, {u"kyr_T2_i", 1e6}, {u"kyr_SIG_T1_i", 0}}},
      // Calculated with 1000 teeth, then refused (-3 teeth) with those results stored.
      {"geometry_z1_1000_then_refused", true, true, {{u"kyr_z1_i", 1000}}},
      // Two-side finishing: the gear's tooth thickness at the outer end below zero, a warning;
      // with a smaller cutter more thicknesses below zero.
      {"geometry_two_side_circular", true, true, {{u"kyr_GearType_i", 3}, {u"kyr_FinishingMethod_i", 1}}},
      {"geometry_two_side_cutter_85",
       true,
       true,
       {{u"kyr_GearType_i", 3}, {u"kyr_FinishingMethod_i", 1}, {u"kyr_d_0_i", 85}}},
      // A blunted tip diameter below zero; tip diameters that put the measured section near the
      // apex while the section is not shown.
      {"geometry_blunted_tip_minus_300", true, true, {{u"kyr_d'_ae1_i", -300}, {u"kyr_d'_ae2_i", 360}}},
      {"geometry_blunted_tip_100", true, true, {{u"kyr_d'_ae1_i", 100}, {u"kyr_d'_ae2_i", 100}}},
      // A whole tooth height below zero.
      {"geometry_whole_height_below_zero",
       true,
       true,
       {{u"kyr_z1_i", 21},
        {u"kyr_z2_i", 43},
        {u"kyr_m_e_i", 4},
        {u"kyr_b_i", 30},
        {u"kyr_x1_i", 0},
        {u"kyr_x2_i", -8}}},
      // A material value given no value: the refusal must name an input.
      {"strength_hardness_without_value", false, true, {{u"kyr_H_01_i", -7777777}}},
      // Measured sections off the tooth: tips blunted above the tip diameters, a cone distance past
      // the inner end, circular tips blunted far below; on it: a lone cone distance not read.
      {"geometry_blunted_above_tip", true, true, {{u"kyr_d'_ae1_i", 155.366563146}, {u"kyr_d'_ae2_i", 281.788854382}}},
      {"geometry_section_past_inner_end", true, true, {{u"kyr_R_x1_i", 100}, {u"kyr_R_x2_i", 140}}},
      {"geometry_circular_blunted_far_below",
       true,
       true,
       {{u"kyr_GearType_i", 3}, {u"kyr_d'_ae1_i", 140}, {u"kyr_d'_ae2_i", 270}}},
      {"geometry_lone_cone_distance", true, true, {{u"kyr_R_x1_i", -5}}},
      // Axial form II: the head-angle coefficients have no value, and the run names what it lacks.
      {"geometry_form2_one_side", true, true, {{u"kyr_GearType_i", 3}, {u"kyr_CogForm_i", 2}, {u"kyr_d_0_i", 250}}},
      // On the outer module's road the corrections that do not run leave their values without one.
      {"geometry_form2_outer_module",
       true,
       true,
       {{u"kyr_GearType_i", 3},
        {u"kyr_CogForm_i", 2},
        {u"kyr_d_0_i", 250},
        {u"kyr_m_n_i", -7777777},
        {u"kyr_m_te_i", 3}}},
      // The form II cutter 1e-7 below its bound 2 R sin β, refused with both in full.
      {"geometry_form2_cutter_just_below_bound",
       true,
       true,
       {{u"kyr_GearType_i", 3}, {u"kyr_CogForm_i", 2}, {u"kyr_d_0_i", 203.54251489331002}}},
      // Tips typed as the tip diameters show (6 digits): the unblunted tips; one beyond the tolerance.
      {"geometry_tips_typed_as_shown",
       true,
       true,
       {{u"kyr_z1_i", 23},
        {u"kyr_z2_i", 61},
        {u"kyr_m_e_i", 3.5},
        {u"kyr_b_i", 24},
        {u"kyr_x1_i", 0.3},
        {u"kyr_x2_i", -0.3},
        {u"kyr_d'_ae1_i", 89.0148},
        {u"kyr_d'_ae2_i", 215.229}}},
      {"geometry_tip_beyond_tolerance", true, true, {{u"kyr_d'_ae1_i", 135.36656314599949}, {u"kyr_d'_ae2_i", 261.8}}},
      // Inputs no step reads: the circular inputs of straight teeth, straight teeth's module in
      // circular ones with the outer module where the mean one is given, a lone tip of no number.
      {"geometry_straight_unread_circular_inputs",
       true,
       true,
       {{u"kyr_d_0_i", -100},
        {u"kyr_BETA_n_i", -0.1},
        {u"kyr_m_n_i", 1e300},
        {u"kyr_m_te_i", -3},
        {u"kyr_FinishingMethod_i", 7}}},
      {"geometry_circular_unread_modules",
       true,
       true,
       {{u"kyr_GearType_i", 3}, {u"kyr_m_e_i", -4}, {u"kyr_m_te_i", -3}}},
      {"geometry_lone_tip_nan", true, true, {{u"kyr_l_x1_i", 1}, {u"kyr_d'_ae1_i", std::nan("")}}},
      // The circle of the gear's chord in a measured section near the apex, below zero; a least
      // distance of circular teeth beyond a face of 1 mm.
      {"geometry_chord_circle_near_apex", true, true, {{u"kyr_b_i", 145}, {u"kyr_R_x1_i", 0.5}, {u"kyr_R_x2_i", 0.5}}},
      {"geometry_circular_chord_circle_near_apex",
       true,
       true,
       {{u"kyr_GearType_i", 3},
        {u"kyr_CogForm_i", 4},
        {u"kyr_z1_i", 104},
        {u"kyr_z2_i", 9},
        {u"kyr_BETA_n_i", 0},
        {u"kyr_b_i", 234},
        {u"kyr_d_0_i", 100000},
        {u"kyr_R_x1_i", 14},
        {u"kyr_R_x2_i", 14}}},
      {"geometry_circular_face_width_1", true, true, {{u"kyr_GearType_i", 3}, {u"kyr_b_i", 1}}},
      // The strength analysis: a core hardness unit its report prints, of no unit; the spiral angle
      // of straight teeth and the load on an opposite flank it does not work on, not read.
      {"strength_core_hardness_unit_9", false, true, {{u"kyr_H_KU2_i", 9}}},
      {"strength_straight_unread_spiral_and_reverse_load",
       false,
       true,
       {{u"kyr_BETA_n_i", -0.1}, {u"kyr_T_R2_i", -300}, {u"kyr_n_R2_i", -1}, {u"kyr_L_hR_i", std::nan("")}}},
  };
  for (const Seed& seed : seeds) {
    IKyGearCalculator* calc = NewAnalysis(seed.geometry);
    for (const auto& [name, value] : seed.values)
      if (calc->setValueByName(KYRVariant(value), name) != S_OK)
        std::abort();
    if (seed.calculated)
      calc->calculate(0);
    // The results of the run above stay in the stream with an input the next run refuses.
    if (std::string(seed.name).find("then_refused") != std::string::npos &&
        calc->setValueByName(KYRVariant(-3.0), u"kyr_z1_i") != S_OK)
      std::abort();
    IKyrStreamPtr stream;
    kyrCreateStream(stream, 0);
    std::vector<BYTE> bytes;
    if (!stream || calc->save(stream) != S_OK || FAILED(kytyp::StreamGetBytes(stream, bytes)))
      std::abort();
    calc->Release();
    std::ofstream file(folder + "/" + seed.name, std::ios::binary);
    file.put(static_cast<char>(seed.geometry ? 1 : 0)).put(0);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file)
      std::abort();
  }
}

} // namespace

KY_FUZZ_INITIALIZE(fuzz_bevel_analysis) {
  // The plug-in's texts come from the program itself, as its module: a refusal's text is
  // checked, and the seeds carry the report template.
  gCogwiseModule = ::GetModuleHandleW(nullptr);
  if (const char* folder = std::getenv("KY_WRITE_SEEDS")) {
    WriteSeeds(folder);
    std::exit(0);
  }
  return 0;
}

KY_FUZZ_TEST_ONE_INPUT(fuzz_bevel_analysis, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  if (size < 2)
    return 0;
  IKyrStreamPtr stream;
  kyrCreateStream(stream, 0);
  if (!stream || FAILED(kytyp::StreamSetBytes(stream, data + 2, size - 2)))
    return 0;
  const bool geometry = data[0] & 1;
  IKyGearCalculator* calc = NewAnalysis(geometry);
  if (SUCCEEDED(calc->load(stream))) {
    KyrArray<int> ids;
    calc->getGroupParams(ids, KYRCLC_GROUP_ALL);
    if (ids.GetSize() > 0)
      kyfuzz::CheckedRun(calc, ids[data[1] % ids.GetSize()]);
    // The full run checked: nothing of an earlier run survives it, a refusal names what broke.
    kyfuzz::CheckedRun(calc, 0);
    for (int i = 0; i < ids.GetSize(); ++i) {
      KYRVariant display;
      calc->getValueText(&display, ids[i]);
    }
    // What the calculation left saves and loads back unchanged.
    IKyrStreamPtr saved;
    kyrCreateStream(saved, 0);
    if (saved && calc->save(saved) == S_OK && saved->seek(0, KYRSTM_SEEK_START) == S_OK) {
      IKyGearCalculator* copy = NewAnalysis(geometry);
      if (copy->load(saved) != S_OK)
        std::abort();
      for (int i = 0; i < ids.GetSize(); ++i) {
        KYRVariant a, b;
        calc->getValue(&a, ids[i]);
        copy->getValue(&b, ids[i]);
        if (!SameValue(a, b))
          std::abort();
      }
      copy->Release();
    }
  }
  calc->Release();
  // What the host recorded of the run is dropped, so that one run keeps nothing for the next.
  kytyp::ClearHostCalls();
  (void)kytyp::TakeHostMessages();
  kywin::ClearDebugOutput();
  return 0;
}

} // namespace fuzz_bevel_analysis
