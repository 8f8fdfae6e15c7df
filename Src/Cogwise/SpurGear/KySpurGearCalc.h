// CKySpurGearCalc: the design analysis of a one-stage cylindrical gear pair (straight,
// helical or herring-bone teeth). From the load, the ratio, the life, the kinematic
// scheme and the two gears' steels it chooses the module, the centre distance, the
// numbers of teeth, the displacements, the helix angle and the face widths, and
// checks the pair for contact and bending strength, also under peak load.
//
// Every parameter is a typed member, those the validation analysis has too in
// SpurPairStrength; the pinion's and the gear's values of one quantity are the two
// elements of an array ([0] pinion, [1] gear). Reals without a value hold
// KYRCLC_UNDEFINED until the first calculation.
#pragma once

#include "Calculator/KyGearCalculator.h"
#include "SpurGear/SpurGearCommon.h"

class IKySpurGearCalc : public virtual IKyGearCalculator {
public:
  IKySpurGearCalc() { addInterface(IID_IKySpurGearCalc, static_cast<IKySpurGearCalc*>(this)); }
};

// Result codes of the design calculation and of its edit checks.
inline constexpr HRESULT KYRCLC_E_SPUR_NO_HELIX_ANGLE = static_cast<HRESULT>(0x8004BA18u);
inline constexpr HRESULT KYRCLC_E_SPUR_TEETH_SUM_STEP = static_cast<HRESULT>(0x8004BA19u);
inline constexpr HRESULT KYRCLC_E_SPUR_TEETH_SUM_KEPT = static_cast<HRESULT>(0x8004BA1Au);
inline constexpr HRESULT KYRCLC_E_SPUR_DISPLACEMENT_SUM_KEPT = static_cast<HRESULT>(0x8004BA1Bu);
inline constexpr HRESULT KYRCLC_E_SPUR_NO_PRESSURE_ANGLE = static_cast<HRESULT>(0x8004BA22u);

class CKySpurGearCalc : public IKySpurGearCalc, public CKyGearCalculator, private SpurPairStrength {
public:
  // The class factory: a new calculator with its defaults through out (null without
  // memory); always S_OK.
  static HRESULT CreateInstance(IUnknown** out);

  CKySpurGearCalc();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  const IID& getClassId() override { return IID_IKySpurGearCalc; }

  int ShowInitialDataDialog(HWND parent) override;
  HRESULT setValue(const KYRVariant& value, int id) override;
  HRESULT getValue(KYRVariant* value, int id) override;
  IKyReportListPtr getReportVariables() override;
  HRESULT calculate(int fromId) override;
  HRESULT CheckInputs() override;
  KyInputRules InputRules() const override;
  KyrStringW BuildWarnings() override;
  std::span<const int> HeldResults() const override;
  bool getGroupParams(KyrArray<int>& ids, int group) override;
  bool setValueText(const KYRVariant& display, int id) override;
  bool getValueText(KYRVariant* display, int id) override;
  HRESULT checkEdit(int id, const KYRVariant& value, const KYRVariant& second) override;
  bool getErrorText(KyrStringW* text, HRESULT code) override;
  bool isEditable(int id) override;

  // The working pressure angle and the working centre distance of a pair with teeth
  // sum z, displacement sum x, helix angle beta and module m, on the current profile
  // angle (id 220).
  void ComputeWorkingCenterDistance(double z, double x, double beta, double m, double& alphaTw, double& a) const;

  // The step at which calculate(fromId) starts: 1 for 0, 0 for an id that starts no
  // step (an input, 160 to 164, a reserved id, an unknown id).
  static int FirstStep(int fromId);
  static constexpr int kLastStep = 125;

protected:
  bool IsRunInput(int id) override;
  void ReadSpurInput(int id) override { ReadInput(id); }

private:
  // The member of a real parameter; null for another id.
  double* RealParam(int id);

  // The mesh the shared strength steps work on: the results the steps before worked out.
  double MeshModule() const override { return m; }
  double MeshAccuracy() const override { return Accuracy; }
  double MeshCentreDistance() const override { return a_w; }
  double MeshHelix() const override { return BETA; }
  double MeshShift(int i) const override { return x[i]; }
  double MeshTeeth(int i) const override { return z[i]; }
  double MeshWidth(int i) const override { return b[i]; }
  HRESULT RunSteps(int fromId);
  HRESULT Step(int step, int fromId);
  HRESULT TeethSumAndMesh();        // step 37
  HRESULT ContinueMesh(int fromId); // step 38
  // Bisection of the helix angle from start within [8°, 40°] until the centre
  // distance of teeth sum z and displacement sum x is a_w.
  HRESULT FindHelixAngle(double z, double x, double start, double& beta, double& alphaTw) const;

  // ---- Inputs of its own ----
  SpurInput<double> u_i{this, SpurGearIds::P_u_i, 2.0};
  SpurInput<double> x_i[2] = {{this, SpurGearIds::P_x1_i, 0}, {this, SpurGearIds::P_x2_i, 0}};

  // ---- Results of its own ----
  double n1_f = U, n_R1_f = U, SIG_HPi_f[2] = {U, U}, SIG_HP_f = U, SIG_FPi_f[2] = {U, U};
  double K_d = U, PSI_bd_f = U, K_HBETA_f = U, d_w1_f = U, K_m = U, T1_f = U, T_R1_f = U, b_w_f = U;
  double m_f = U, m = U, EPS_BETA_f = U, BETA_f = U, a_w_f = U, a_w = U, x_SUM_f = U;
  double x[2] = {U, U}, BETA = U, z[2] = {U, U}, x_min[2] = {U, U}, b[2] = {U, U}, S_ta[2] = {U, U};
  double Accuracy = U;

  // ---- Framework rows ----
  double m_version = U; // 1000
  KyrStringW m_name;    // 1001
  KyrStringW m_comment; // 1006

  // The helix angle that step 37 hands to step 38.
  double m_stepBeta = U;
};
