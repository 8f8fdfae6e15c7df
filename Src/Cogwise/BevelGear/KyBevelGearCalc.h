// CKyBevelGearCalc: the strength analysis of a one-stage bevel gear pair. From the
// loads, speeds, life, shaft angle, tooth kind and materials it designs the pair (outer
// pitch diameter, face width, module, teeth numbers, cone angles, correction
// coefficients) and checks what it designed for contact and bending stress and for
// peak load.
//
// Every parameter is a typed member addressed by its id (KyBevelGearCalcIds.h): reals
// (angles in radians), integers, flags, texts, and the two material records. Two pairs
// of ids name one module field each (51/52 and 53/57), and the displacement
// coefficients have two ids each (83/85, 84/86).
#pragma once

#include "Calculator/KyGearCalculator.h"

#include "BevelGear/KyBevelGearCalcIds.h"
#include "Materials/GearMaterial.h"

class IKyBevelGearCalc : public virtual IKyGearCalculator {
public:
  IKyBevelGearCalc() { addInterface(IID_IKyBevelGearCalc, static_cast<IKyBevelGearCalc*>(this)); }
};

class CKyBevelGearCalc : public IKyBevelGearCalc, public CKyGearCalculator {
public:
  // The class factory: a new calculator with its defaults through out (one reference),
  // null when there is no memory; S_OK.
  static HRESULT CreateInstance(IUnknown** out);

  CKyBevelGearCalc();
  ~CKyBevelGearCalc() override = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  const IID& getClassId() override { return IID_IKyBevelGearCalc; }

  int ShowInitialDataDialog(HWND parent) override;

  HRESULT setValue(const KYRVariant& value, int id) override;
  HRESULT getValue(KYRVariant* value, int id) override;
  // The framework's list plus "kyr_K_bm_test", the warning about a face width too
  // large for the module.
  IKyReportListPtr getReportVariables() override;
  HRESULT calculate(int fromId) override;
  HRESULT CheckInputs() override;
  KyInputRules InputRules() const override;
  bool IsRunInput(int id) override;
  KyrStringW BuildWarnings() override;
  // What a full run resets: the results shown for the current tooth kind and flank, and
  // both final modules; values of the other kind stay as they are.
  void ResetIds(KyrArray<int>& ids) override;
  std::span<const int> HeldResults() const override;
  bool getGroupParams(KyrArray<int>& ids, int group) override;
  bool setValueText(const KYRVariant& display, int id) override;
  bool getValueText(KYRVariant* display, int id) override;
  HRESULT checkEdit(int, const KYRVariant&, const KYRVariant&) override { return S_OK; }
  bool isEditable(int id) override;

  // The step that a calculation from the given id starts with: 1 for 0, the step after
  // the one that computes the id, or 0 when the id starts no step.
  static int StartStep(int fromId) noexcept;
  static constexpr int kStepCount = 117;

private:
  // The member of a real parameter, or null.
  double* Real(int id) noexcept;
  // The member of a flag input, or null.
  bool* Flag(int id) noexcept;
  // The member of a flag result, or null.
  KyResultFlag* ResultFlag(int id) noexcept;
  // The member of an integer parameter (material fields included), or null.
  LONG* Integer(int id) noexcept;
  // The member of a text parameter (material fields included), or null.
  KyrStringW* Text(int id) noexcept;

  double& R(int id) noexcept { return *Real(id); }
  // What a step reads: the value, or KyCalcNoValue when the parameter has none (a
  // value only another tooth kind computes, or one no earlier step has computed yet). An
  // input is recorded as read by the run and judged at its first read (ReadInput).
  double In(int id) {
    if (id >= BevelCalc::P_BETA_n_i && id <= BevelCalc::P_Comment2_i)
      ReadInput(id);
    return Known(*Real(id), id);
  }
  // An enumeration or a flag input as a step reads it, recorded and judged alike.
  LONG Choice(int id) {
    ReadInput(id);
    return *Integer(id);
  }
  bool FlagIn(int id) {
    ReadInput(id);
    return *Flag(id);
  }
  // A steel's field of gear (0 pinion, 1 gear), by the pinion's id of the field.
  double Steel(int gear, int pinionId) { return In(pinionId + gear); }
  int Treatment(int gear) { return Choice(BevelCalc::P_TT1_i + gear); }
  double Hv(int gear);
  double Hrc(int gear);
  double Hb(int gear);
  bool Reversing() const noexcept { return m_flags[BevelCalc::P_Reversing_i - kFirstFlagInput]; }
  bool Straight() const noexcept { return m_gearType == 0; }
  bool Circular() const noexcept { return m_gearType == 3; }
  // The module the factor tables take: m for straight teeth, m_n otherwise.
  double TableModule();

  void Step(int step);
  // The four groups of steps.
  void LifeFactorStep(int step);
  void PairDesignStep(int step);
  void ContactStressStep(int step);
  void BendingStep(int step);
  // The options and the spiral angle as a step reads them: straight teeth have no spiral,
  // whatever the input holds (it keeps its value).
  bool Reverses() { return FlagIn(BevelCalc::P_Reversing_i); }
  bool NonStraight() { return Choice(BevelCalc::P_GearType_i) != 0; }
  double Spiral() { return NonStraight() ? In(BevelCalc::P_BETA_n_i) : 0; }

  // Reals by id: the results 1-186 in slots 1-186, the real inputs 300-311 after them;
  // the material reals live in the records.
  static constexpr int kRealSlots = 187 + 12;
  static constexpr int kFirstFlagInput = BevelCalc::P_Polished1_i; // 316 to 326
  static constexpr int kFlagInputs = 11;

  double m_real[kRealSlots];
  bool m_flags[kFlagInputs];
  KyResultFlag m_z1MinOk;
  KyResultFlag m_z2MinOk;
  LONG m_gearType = 0;
  LONG m_loadingRegime = 2;
  LONG m_bearingType = 1;
  LONG m_scheme = 2;
  GearMaterial m_material[2]; // pinion, gear
  double m_version = KYRCLC_UNDEFINED;
  KyrStringW m_name;
  KyrStringW m_comment;
};
