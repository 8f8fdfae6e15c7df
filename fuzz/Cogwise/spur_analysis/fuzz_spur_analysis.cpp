// A spur analysis comes back from a drawing as a parameter stream and is calculated
// again, from the start or from an overridden value: whatever the stream held (any
// number, enumerations out of range, texts for grades), loading, calculating from any
// id, showing every value and saving again must stay within bounds and end. Every run is
// checked (FullRunCheck.h): a refusal names what broke, and a full run leaves nothing of an
// earlier run readable.
//
// Input: byte 0 picks the analysis (bit 0: validation), byte 1 the row whose id the
// second calculation starts from; the rest is the stream.
//
// KY_WRITE_SEEDS=FOLDER writes the seeds of the refusals through the analyses' own writer and
// exits (the other seeds of the corpus stay as they are).

#include "SpurGear/KySpurGearCalc.h"
#include "SpurGear/KySpurGearTest.h"

#include "Frame/CogwiseModule.h"

#include <KyTypHost.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "../FullRunCheck.h"
#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_spur_analysis {

namespace {

bool SameValue(const KYRVariant& a, const KYRVariant& b) {
  if (a.GetType() == KYRVT_DOUBLE && b.GetType() == KYRVT_DOUBLE && a.GetDouble() != a.GetDouble())
    return b.GetDouble() != b.GetDouble();
  return a.GetType() == b.GetType() && a == b;
}

IKyGearCalculator* NewAnalysis(bool validation) {
  if (validation)
    return static_cast<IKySpurGearTest*>(new CKySpurGearTest);
  return static_cast<IKySpurGearCalc*>(new CKySpurGearCalc);
}

// ---- Seeds ----

struct Seed {
  const char* name;
  bool validation;
  std::vector<std::pair<const WCHAR*, KYRVariant>> before; // set, then a full run
  std::vector<std::pair<const WCHAR*, KYRVariant>> after;  // set after the run (results stay)
};

void WriteSeed(const std::string& path, bool validation, const std::vector<BYTE>& stream) {
  std::ofstream file(path, std::ios::binary);
  file.put(static_cast<char>(validation ? 1 : 0)).put(0);
  file.write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
  if (!file)
    std::abort();
}

void WriteSeeds(const std::string& folder) {
  const Seed seeds[] = {
      // 1000 teeth on 95 mm: the final test finds the working pressure angle not finite.
      {"test_z1_1000", true, {{u"kyr_z1_i", KYRVariant(1000.0)}}, {}},
      // A grade the tolerance tables do not hold, refused by name.
      {"test_accuracy_99B", true, {{u"kyr_Accuracy_i", KYRVariant(u"99-B")}}, {}},
      // Refused by name before the steps: an endurance limit below zero, a hardness without a
      // value; a nitrided pinion's yield stress of 0, where the stress gradient formula reads it.
      {"design_bending_limit_below_zero", false, {{u"kyr_SIG_Flimb1_i", KYRVariant(-100.0)}}, {}},
      {"test_hardness_no_value", true, {{u"kyr_H_01_i", KYRVariant(KYRCLC_UNDEFINED)}}, {}},
      {"test_nitrided_module_12_yield_stress_0",
       true,
       {{u"kyr_TT1_i", KYRVariant(4.0)},
        {u"kyr_x1_i", KYRVariant(0.0)},
        {u"kyr_m_i", KYRVariant(12.0)},
        {u"kyr_a_w_i", KYRVariant(378.0)},
        {u"kyr_SIG_T1_i", KYRVariant(0.0)}},
       {}},
      // Grades no table is looked up by: the first where the speed's grade replaces it, the third.
      {"test_accuracy_3_8_8_automatic", true, {{u"kyr_Accuracy_i", KYRVariant(u"3-8-8-B")}}, {}},
      {"test_accuracy_7_7_12_chosen",
       true,
       {{u"kyr_AutoAcc_i", KYRVariant(false)}, {u"kyr_Accuracy_i", KYRVariant(u"7-7-12-B")}},
       {}},
      // Its results stored with an input the next run refuses before any step.
      {"test_z1_1000_then_refused", true, {{u"kyr_z1_i", KYRVariant(1000.0)}}, {{u"kyr_z1_i", KYRVariant(-3.0)}}},
      // The mating tip below the base circle: the span searches of the pinion and of the gear
      // reach a count of no tooth.
      {"test_span_over_no_tooth_pinion",
       true,
       {{u"kyr_z1_i", KYRVariant(8.0)},
        {u"kyr_z2_i", KYRVariant(16.0)},
        {u"kyr_m_i", KYRVariant(3.0)},
        {u"kyr_a_w_i", KYRVariant(36.0)},
        {u"kyr_x1_i", KYRVariant(-1.0)},
        {u"kyr_x2_i", KYRVariant(1.0)}},
       {}},
      {"test_span_over_no_tooth_gear",
       true,
       {{u"kyr_z1_i", KYRVariant(20.0)},
        {u"kyr_z2_i", KYRVariant(16.0)},
        {u"kyr_m_i", KYRVariant(3.0)},
        {u"kyr_a_w_i", KYRVariant(54.0)},
        {u"kyr_x1_i", KYRVariant(0.0)},
        {u"kyr_x2_i", KYRVariant(-1.5)}},
       {}},
      // A material value given no value: the refusal must name an input.
      {"design_hardness_without_value", false, {{u"kyr_H_01_i", KYRVariant(KYRCLC_UNDEFINED)}}, {}},
      {"test_hardness_without_value", true, {{u"kyr_H_01_i", KYRVariant(KYRCLC_UNDEFINED)}}, {}},
      // Inputs no step reads: the modification height of teeth not modified, the core hardness unit.
      {"test_unmodified_height_5",
       true,
       {{u"kyr_Modified_i", KYRVariant(false)}, {u"kyr_h*_g_i", KYRVariant(5.0)}},
       {}},
      {"design_core_hardness_unit_7", false, {{u"kyr_H_KU1_i", KYRVariant(7.0)}}, {}},
      // The core hardness unit the test gear's report prints, of no unit: refused by name.
      {"test_core_hardness_unit_7", true, {{u"kyr_H_KU1_i", KYRVariant(7.0)}}, {}},
      // The load on the opposite flank while the pair works on one flank only, a helix angle of
      // straight teeth: not read; read while reversed, it is judged.
      {"test_one_flank_reverse_load_unread",
       true,
       {{u"kyr_T_R2_i", KYRVariant(-300.0)}, {u"kyr_n_R2_i", KYRVariant(-1.0)}, {u"kyr_L_hR_i", KYRVariant(1e300)}},
       {}},
      {"design_reversed_torque_below_zero",
       false,
       {{u"kyr_Reversing_i", KYRVariant(true)}, {u"kyr_T_R2_i", KYRVariant(-300.0)}},
       {}},
      {"design_straight_helix_1_rad",
       false,
       {{u"kyr_GearType_i", KYRVariant(0.0)}, {u"kyr_BETA_i", KYRVariant(1.0)}},
       {}},
  };
  for (const Seed& seed : seeds) {
    IKyGearCalculator* calc = NewAnalysis(seed.validation);
    for (const auto& [name, value] : seed.before)
      if (calc->setValueByName(value, name) != S_OK)
        std::abort();
    calc->calculate(0);
    for (const auto& [name, value] : seed.after)
      if (FAILED(calc->setValueByName(value, name)))
        std::abort();
    IKyrStreamPtr stream;
    kyrCreateStream(stream, 0);
    std::vector<BYTE> bytes;
    if (!stream || calc->save(stream) != S_OK || FAILED(kytyp::StreamGetBytes(stream, bytes)))
      std::abort();
    calc->Release();
    WriteSeed(folder + "/" + seed.name, seed.validation, bytes);
  }
  // A stream whose only pair is a grade text that does not read (the calculator answers 1 and
  // keeps its grade, so its own writer never writes one).
  IKyrStreamPtr stream;
  kyrCreateStream(stream, 0);
  std::vector<BYTE> bytes;
  if (!stream || FAILED(stream->beginChunk(KYRCLC_STREAM_VERSION, KYRCLC_STREAM_KIND, 0)) ||
      FAILED(stream->writeInt(1)) || FAILED(stream->writeInt(235)) ||
      FAILED(stream->writeVariant(KYRVariant(u"99-Z"))) || FAILED(stream->endChunk()) ||
      FAILED(kytyp::StreamGetBytes(stream, bytes)))
    std::abort();
  WriteSeed(folder + "/test_accuracy_99Z", true, bytes);
}

} // namespace

KY_FUZZ_INITIALIZE(fuzz_spur_analysis) {
  // The plug-in's texts come from the program itself, as its module: a refusal's text is
  // checked, and the seeds carry the report template.
  gCogwiseModule = ::GetModuleHandleW(nullptr);
  if (const char* folder = std::getenv("KY_WRITE_SEEDS")) {
    WriteSeeds(folder);
    std::exit(0);
  }
  return 0;
}

KY_FUZZ_TEST_ONE_INPUT(fuzz_spur_analysis, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  if (size < 2)
    return 0;
  IKyrStreamPtr stream;
  kyrCreateStream(stream, 0);
  if (!stream || FAILED(kytyp::StreamSetBytes(stream, data + 2, size - 2)))
    return 0;
  const bool validation = data[0] & 1;
  IKyGearCalculator* calc = NewAnalysis(validation);
  if (SUCCEEDED(calc->load(stream))) {
    KyrArray<int> ids;
    calc->getGroupParams(ids, KYRCLC_GROUP_ALL);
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
      IKyGearCalculator* copy = NewAnalysis(validation);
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
  return 0;
}

} // namespace fuzz_spur_analysis
